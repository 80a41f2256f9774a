// Shared by the benchmarks of lists: the statements a piece of work runs on an SQLite
// connection, each with its query plan, printed when a benchmark is asked for them
// ("--plans"), so that a slow case shows what the database does with it.
#pragma once

#include "platform/db/database.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sqlite3.h>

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

// The arguments of a list benchmark: the number of rows (at least 1,000) and --plans.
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
        else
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

} // namespace vendrel::bench
