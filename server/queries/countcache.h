// SPDX-License-Identifier: GPL-3.0-or-later
// The record counts of the numbered queries' lists, kept so that the next page, a
// refresh or a second operator with the same list does not count a large table again.
// A count is kept under its database, count statement, parameters and viewer, with the
// change counters (platform/db/changes.h) of every table the statement names read
// before counting; it is answered again only while those counters are unchanged, so
// the count stays exact. A count of a list that depends on who asks is kept for that
// viewer alone. Inside a transaction nothing is kept or answered (its snapshot may be
// older than the counters).
#pragma once

#include "platform/db/database.h"
#include "server/gate/gate.h"

#include <QString>
#include <QVariantList>
#include <functional>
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

} // namespace vendrel::server::queries::countcache
