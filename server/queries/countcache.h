// SPDX-License-Identifier: GPL-3.0-or-later
// The record counts of the numbered queries' lists, kept so that the next page, a
// refresh or a second operator with the same list does not count a large table again.
// A count is kept under its database, count statement, parameters and viewer, with the
// change counters (platform/db/changes.h) of every table the statement names (or a
// database function it calls reads) read before counting; it is answered again only while those counters are unchanged,
// so the count stays exact. A count of a list that depends on who asks is kept for that viewer alone. Inside a
// transaction nothing is kept or answered (its snapshot may be older than the counters).
//
// Beside the counts, the page boundaries of long lists (boundaries()): the sort key of
// every kBoundaryEvery-th row of a list in its order, kept under the same terms (the
// statement that walks the list, its parameters, the viewer and the counters of its
// tables), so that a jump to a deep page seeks from the nearest kept key instead of
// walking the list from an end.
//
// What is kept is bounded in entries and in the characters of their keys, which hold a
// client's conditions and literals: a client that varies them without end makes the
// cache start again, never grow.
#pragma once

#include "platform/db/database.h"
#include "server/gate/gate.h"

#include <QString>
#include <QVariantList>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

namespace vendrel::server::queries::countcache {

// The count of sql with params: the kept one, or compute()'s, kept from now on.
// viewer: the operator the list depends on, -1 for a list every operator sees alike.
qint64 count(db::Connection &db, const gate::Catalogue &tables, const QString &sql, const QVariantList &params,
             qint64 viewer, const std::function<qint64()> &compute);
// The count kept for sql with params while its tables are unchanged; nothing when none
// is kept (nothing is counted here).
std::optional<qint64> kept(db::Connection &db, const gate::Catalogue &tables, const QString &sql,
                           const QVariantList &params, qint64 viewer);

// A count read with the rows themselves (a first page that holds the whole list): the
// key and the counters of its tables read before the rows, so that what is kept is
// never newer than what was read. None inside a transaction.
struct ReadCount {
    QString key;
    QVector<quint64> versions;
};
std::optional<ReadCount> beforeReading(db::Connection &db, const gate::Catalogue &tables, const QString &sql,
                                       const QVariantList &params, qint64 viewer);
// Keeps n as the count of what was read after beforeReading().
void keepRead(const ReadCount &read, qint64 n);

// Rows between two kept boundaries of a list.
constexpr qint64 kBoundaryEvery = 1024;

// The boundaries of one list: keys[j] holds the sort key's values (as the database
// answers them) of the row at 0-based position (j + 1) * kBoundaryEvery - 1, for every
// such row of the list.
struct Boundaries {
    QVector<QVariantList> keys;
};

// The boundaries of the list walked by sql with params for a deep jump into it: the
// kept ones; else, when a deep jump into the list was noted already while its tables
// are unchanged, walk()'s, kept from now on; else null, and this jump noted. Inside a
// transaction null, and nothing noted.
std::shared_ptr<const Boundaries> boundariesForJump(db::Connection &db, const gate::Catalogue &tables,
                                                    const QString &sql, const QVariantList &params, qint64 viewer,
                                                    const std::function<Boundaries()> &walk);
// The boundaries kept for that list while its tables are unchanged; null when none are
// kept (nothing is walked here).
std::shared_ptr<const Boundaries> keptBoundaries(db::Connection &db, const gate::Catalogue &tables, const QString &sql,
                                                 const QVariantList &params, qint64 viewer);

} // namespace vendrel::server::queries::countcache
