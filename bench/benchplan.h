// Shared by the benchmarks of lists: the statements a piece of work runs on an SQLite
// connection, each with its query plan, printed when a benchmark is asked for them
// ("--plans"), so that a slow case shows what the database does with it.
#pragma once

#include "platform/db/database.h"
#include "platform/testing/pgcluster.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sqlite3.h>
#include <vector>

namespace vendrel::bench {

namespace detail {

inline int collectStatement(unsigned, void *ctx, void *stmt, void *)
{
    auto *out = static_cast<QStringList *>(ctx);
    if (char *sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt *>(stmt))) {
        out->append(QString::fromUtf8(sql));
        sqlite3_free(sql);
    }
    return 0;
}

} // namespace detail

// The arguments of a list benchmark: the number of rows (at least 1,000) and --plans
// (other options, "--runs" and "--postgres", are read by runsAsked).
struct ListBenchArgs {
    qint64 rows = 1000000;
    bool plans = false;
};
inline ListBenchArgs listBenchArgs(int argc, char **argv)
{
    ListBenchArgs a;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--plans") == 0)
            a.plans = true;
        else if (qstrncmp(argv[i], "--", 2) != 0)
            a.rows = std::max<qint64>(1000, atoll(argv[i]));
    }
    return a;
}

// Runs fn and prints every statement it ran on db (parameters filled in) with its
// plan, under the heading `title`. Prints nothing on a backend other than SQLite.
inline void printPlans(db::Connection &db, const char *title, const std::function<void()> &fn)
{
    const QVariant h = db.raw().driver()->handle();
    if (db.dialect().isPostgres() || !h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return;
    sqlite3 *handle = *static_cast<sqlite3 *const *>(h.constData());
    QStringList statements;
    sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, &detail::collectStatement, &statements);
    fn();
    sqlite3_trace_v2(handle, 0, nullptr, nullptr);
    std::printf("-- %s\n", title);
    for (const QString &sql : statements) {
        std::printf("%s\n", qPrintable(sql));
        const RowPacket plan = db.query(QStringLiteral("explain query plan ") + sql);
        for (const auto &row : plan.rows)
            std::printf("    %s\n", qPrintable(row.value(row.size() - 1).toString()));
    }
    std::fflush(stdout);
}

// PostgreSQL: fn run `runs` times on db, as clerks open a list again and again on one of
// the server's connections, printed under `title` as a line of each run's rows read of the
// tables (their statistics' rows scanned and fetched by an index), marked "g" where one of
// its prepared statements ran on its generic plan, which PostgreSQL may take from the sixth
// run on and which knows none of the parameters (the literals of a condition). Ends with
// the medians of the first five runs and of the later ones, and "READS MORE" where a later
// run read more than twice the most of the first five and 1,000 rows more. Returns whether
// it did. Prints nothing on SQLite.
inline bool printRunsPastTheGenericPlan(db::Connection &db, const char *title, const std::function<void()> &fn,
                                        int runs = 10)
{
    if (!db.dialect().isPostgres())
        return false;
    runs = std::max(1, runs);
    const auto rowsRead = [&] {
        db.exec(QStringLiteral("select pg_stat_force_next_flush()"));
        return db
            .scalar(QStringLiteral("select coalesce(sum(seq_tup_read + coalesce(idx_tup_fetch, 0)), 0) from "
                                   "pg_stat_user_tables"))
            .toLongLong();
    };
    const auto genericRuns = [&] {
        return db
            .scalar(QStringLiteral("select coalesce(sum(generic_plans), 0) from pg_prepared_statements where "
                                   "cardinality(parameter_types) > 0"))
            .toLongLong();
    };
    std::vector<qint64> rows;
    std::vector<double> ms;
    QString line;
    for (int i = 0; i < runs; ++i) {
        const qint64 before = rowsRead(), generic = genericRuns();
        const auto t = std::chrono::steady_clock::now();
        fn();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count());
        rows.push_back(rowsRead() - before);
        line += QStringLiteral(" %1%2").arg(rows.back()).arg(genericRuns() > generic ? QStringLiteral("g") : QString());
    }
    const auto median = [](std::vector<double> v) {
        if (v.empty())
            return 0.0;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const size_t first = std::min<size_t>(5, rows.size());
    const qint64 mostFirst = *std::max_element(rows.begin(), rows.begin() + qsizetype(first));
    bool more = false;
    for (size_t i = first; i < rows.size(); ++i)
        more = more || rows[i] > 2 * mostFirst + 1000;
    std::printf("%-50s rows read:%s | %.2f ms, later %.2f ms%s\n", title, qPrintable(line),
                median({ms.begin(), ms.begin() + qsizetype(first)}), median({ms.begin() + qsizetype(first), ms.end()}),
                more ? " READS MORE" : "");
    std::fflush(stdout);
    return more;
}

// PostgreSQL: a connection to a fresh database of the server in VENDREL_TEST_PG (or of a
// cluster started for the run), named after `prefix`; the benchmark stops when there is
// no server. The benches of --runs build their sets in it with their own builders.
inline std::unique_ptr<db::Connection> freshPostgres(const QString &prefix)
{
    vendrel::testing::PgCluster *cluster = vendrel::testing::PgCluster::shared();
    if (!cluster) {
        std::fprintf(stderr, "benchmark stopped: no PostgreSQL: %s\n",
                     qPrintable(vendrel::testing::PgCluster::lastError()));
        std::exit(2);
    }
    return db::Connection::open(cluster->freshDatabase(prefix), prefix);
}

// Whether the arguments ask for the runs past the generic plan ("--runs"), on PostgreSQL
// ("--postgres" or VENDREL_TEST_PG set); the benchmark stops when --runs comes alone.
inline bool runsAsked(int argc, char **argv)
{
    bool runs = false, postgres = !qEnvironmentVariableIsEmpty("VENDREL_TEST_PG");
    for (int i = 1; i < argc; ++i) {
        runs = runs || qstrcmp(argv[i], "--runs") == 0;
        postgres = postgres || qstrcmp(argv[i], "--postgres") == 0;
    }
    if (runs && !postgres) {
        std::fprintf(stderr, "benchmark stopped: --runs counts PostgreSQL's rows read: add --postgres\n");
        std::exit(2);
    }
    return runs;
}

} // namespace vendrel::bench
