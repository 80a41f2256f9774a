// SPDX-License-Identifier: GPL-3.0-or-later
// Insert-only stamps of the tables the generic write methods write: columns the server
// fills on insert as it fills a rule's stamps (the author: "opid"; a day column: the
// server's day at midnight; any other column: now) and that no change names afterwards
// (what a client sends for them, on insert or change, is dropped). An area declares
// them beside its table rules:
//
//   static const vendrel::server::tables::InsertStampRegistrar stamps({
//       {.table = "oa_note", .columns = {"opid", "opdate"}},
//       {.table = "aa_company", .columns = {"startdate"}, .days = {"startdate"}},
//   });
#pragma once
#include <QString>
#include <QStringList>
#include <initializer_list>

namespace vendrel::server::tables {

struct InsertStamps {
    QString table{};
    QStringList columns{};
    QStringList days{}; // those of the columns that hold the day the row was made, not its time
};

struct InsertStampRegistrar {
    InsertStampRegistrar(std::initializer_list<InsertStamps> stamps);
};

// The insert-only stamps of a table (empty when it has none).
QStringList insertStamps(const QString &table);
// Whether a stamp of the table holds the server's day rather than the time.
bool dayStamp(const QString &table, const QString &column);

} // namespace vendrel::server::tables
