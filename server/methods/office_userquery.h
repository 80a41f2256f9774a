// The saved statements of the user-defined statistics: client-written SQL that may
// run only as one read-only select over the business tables.
//
// Accepted form (SQL Server's dialect as the client writes it):
//   select [distinct] [top n] item {, item}
//   from table [[as] alias] { [left [outer] | inner] join table [[as] alias] on condition }
//   [where condition] [group by value {, value}] [order by column|value [asc|desc] {, ...}]
// An item is *, alias.*, a value or count(*) / count|sum|avg|min|max([distinct]
// value), with an optional name (value [as] name, or name = value); a value may be a
// scalar subquery, as in a condition. A value without a name, other than a column, is
// named by its text as written (blanks made one, within 63 bytes), alike on both backends. Every table, column,
// condition and value passes the fragment gate (names resolved against the account set's catalogue and deny list,
// literals bound as parameters, functions translated for the backend); * stands for the
// columns the deny list does not hide. "order by n" counts each column a star stands
// for; a value the select list shows (its sum, say) is ordered, and a grouped value with
// literals grouped, by its place there; nulls sort first (last when descending) on both
// backends. One semicolon may end the statement. Anything else (union, having,
// aggregates inside expressions, comments, several statements) is refused.
#pragma once

#include "server/gate/gate.h"

namespace vendrel::db {
class Connection;
}

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace vendrel::server::office {

struct UserQuery {
    QString sql;          // rendered for the connection's backend, "?" for parameters
    QVariantList params;
    QStringList tables;   // the tables the statement reads
    qint64 top = -1;      // "top n" of the statement, -1 without
};

// Throws FragmentRefused with a short reason (never the client's whole text).
UserQuery checkUserQuery(const gate::Gate &g, const QString &text);

// Whether a statement may be saved: one that no operator could run (a write, a second
// statement, a table or column the deny list hides from everyone, anything outside the
// accepted form) is refused when it is written, against the account set's catalogue as
// an administrator reads it. What one operator's lists keep from him is his run's
// check, not the writer's. Empty when it may; otherwise the short reason.
QString statementRefusal(db::Connection &db, const QString &text);

} // namespace vendrel::server::office
