// SPDX-License-Identifier: GPL-3.0-or-later
// Shared by the benchmarks over a set of one year and one of years (the orders, the
// reports): their arguments, the plans of PostgreSQL through auto_explain, and a case run
// beside its bare statement as the arguments ask.
#pragma once

#include "bench/benchplan.h"
#include "bench/benchutil.h"
#include "platform/db/database.h"

#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

namespace vendrel::bench {

// bench_x [years] [--plans] [--runs] [--postgres] [--only TEXT]: years at least 2;
// PostgreSQL also when VENDREL_TEST_PG is set.
struct YearsBenchArgs {
    int years = 0;
    bool plans = false, runs = false, postgres = false;
    QString only;
};
inline YearsBenchArgs yearsBenchArgs(int argc, char **argv, int defaultYears)
{
    YearsBenchArgs a;
    a.years = defaultYears;
    a.postgres = !qEnvironmentVariableIsEmpty("VENDREL_TEST_PG");
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--plans") == 0)
            a.plans = true;
        else if (qstrcmp(argv[i], "--only") == 0 && i + 1 < argc)
            a.only = QString::fromLocal8Bit(argv[++i]);
        else if (qstrcmp(argv[i], "--runs") == 0)
            a.runs = true;
        else if (qstrcmp(argv[i], "--postgres") == 0)
            a.postgres = true;
        else
            a.years = std::max(2, atoi(argv[i]));
    }
    return a;
}

// Runs fn with the plan of every statement it runs on PostgreSQL written to the standard
// error (auto_explain's log lines, which libpq prints as notices), under `title`; with
// analyze, each with its times and buffers.
inline void printPostgresPlans(db::Connection &db, const char *title, const std::function<void()> &fn, bool analyze)
{
    std::fprintf(stderr, "-- %s\n", title);
    try {
        db.exec(QStringLiteral("load 'auto_explain'"));
        db.exec(QStringLiteral("set auto_explain.log_min_duration = 0"));
        if (analyze) {
            db.exec(QStringLiteral("set auto_explain.log_analyze = on"));
            db.exec(QStringLiteral("set auto_explain.log_buffers = on"));
        }
        db.exec(QStringLiteral("set client_min_messages = log"));
    } catch (const db::DbError &e) {
        fail(QStringLiteral("auto_explain: ") + e.text());
    }
    fn();
    db.exec(QStringLiteral("reset client_min_messages"));
    db.exec(QStringLiteral("reset auto_explain.log_min_duration"));
}

// How the cases run: ten times each past the generic plan (runs), their plans printed
// (plans; on PostgreSQL through auto_explain, with times and buffers when analyze), or
// timed.
struct CaseMode {
    bool runs = false, plans = false, postgres = false, analyze = false;
};

// The medians of a case and of its bare statement, in milliseconds.
struct BesideBare {
    double caseMs = 0, bareMs = 0;
};

// One case `name` as `mode` asks: its runs past the generic plan, or the plans of run's
// statements (and of bare's when barePlans), or run once, the benchmark stopped with
// "<name> <whenNone>" unless `rows` is then above 0, and timed in turn with bare, ten runs
// each. Answers the medians when it timed them.
inline std::optional<BesideBare> runBesideBare(db::Connection &db, const CaseMode &mode, const char *name,
                                               const std::function<void()> &run, const std::function<void()> &bare,
                                               bool barePlans, const qint64 &rows, const char *whenNone)
{
    if (mode.runs) {
        printRunsPastTheGenericPlan(db, name, run);
        return std::nullopt;
    }
    if (mode.plans) {
        const auto print = [&](const char *title, const std::function<void()> &fn) {
            if (mode.postgres)
                printPostgresPlans(db, title, fn, mode.analyze);
            else
                printPlans(db, title, fn);
        };
        print(name, run);
        if (barePlans)
            print("  its bare statement", bare);
        return std::nullopt;
    }
    run();
    check(rows > 0, QStringLiteral("%1 %2").arg(QString::fromLatin1(name), QLatin1String(whenNone)));
    const std::vector<Figures> f = measureInTurn(10, {run, bare});
    return BesideBare{f[0].p50ms(), f[1].p50ms()};
}

} // namespace vendrel::bench
