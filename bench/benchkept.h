// SPDX-License-Identifier: GPL-3.0-or-later
// Shared by the benchmarks that build their data straight on a database: a SQLite file
// kept in the bench cache between runs, built again only when its marker says it holds
// another size.
#pragma once

#include "bench/benchutil.h"
#include "platform/db/database.h"

#include <QString>
#include <functional>
#include <memory>

namespace vendrel::bench {

// A kept database, open, with what opens it again and whether this run built it.
struct KeptDatabase {
    std::unique_ptr<db::Connection> db;
    db::ConnectionSettings settings;
    bool built = false;
};

// The SQLite file benchCache(cacheName)/fileName, opened as connectionName, built by
// `build` unless an earlier run left one whose bench_marker's `markerColumn` holds `size`;
// build writes that marker last.
//
//   auto db = bench::keptDatabase(QStringLiteral("stock-%1").arg(n), QStringLiteral("BenchStock.db"),
//                                 QStringLiteral("bench-stock"), "journal", n, [&](db::Connection &db) { build(db, n);
//                                 }).db;
inline KeptDatabase keptDatabase(const QString &cacheName, const QString &fileName, const QString &connectionName,
                                 const char *markerColumn, qint64 size,
                                 const std::function<void(db::Connection &)> &build)
{
    KeptDatabase kept;
    kept.settings.backend = db::Backend::SQLite;
    kept.settings.path = benchCache(cacheName) + QLatin1Char('/') + fileName;
    kept.db = db::Connection::open(kept.settings, connectionName);
    bool ready = false;
    try {
        ready = kept.db->scalar(QStringLiteral("select %1 from bench_marker").arg(QLatin1String(markerColumn)))
                    .toLongLong() == size;
    } catch (const db::DbError &) {
    }
    if (!ready) {
        build(*kept.db);
        kept.built = true;
    }
    return kept;
}

} // namespace vendrel::bench
