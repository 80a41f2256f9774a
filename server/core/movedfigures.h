// SPDX-License-Identifier: GPL-3.0-or-later
// A stored figure moved by a delta in its own statement ("set x = x + ?"), rounded there
// to the column's places: SQLite adds decimal columns as binary fractions, so that
// without the rounding 0.1 and 0.2 would be kept as 0.30000000000000004 and a figure
// moved back to nothing as 5.6e-17 (listed as left over, missed by a search for its
// value, no longer equal to the figure it should match). PostgreSQL's numeric adds
// exactly either way.
//
//   db.exec(QStringLiteral("update t set qty = %1 where id = ?").arg(movedFigure("coalesce(qty, 0)", 2)),
//           {delta.toVariant(), id});
#pragma once

#include <QString>

namespace vendrel::server {

// The SQL of `column` (any expression) plus the delta bound at its place, rounded to
// `places`.
inline QString movedFigure(const QString &column, int places)
{
    return QStringLiteral("round(%1 + ?, %2)").arg(column).arg(places);
}
inline QString movedFigure(const char *column, int places) { return movedFigure(QString::fromLatin1(column), places); }

} // namespace vendrel::server
