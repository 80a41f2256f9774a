// SPDX-License-Identifier: GPL-3.0-or-later
// The month and day of a date as one whole number (12-31 is 1231; null for null), on
// either backend. An index over it is written with this same text, so that a condition
// on it reads the index: anniversaries (birthdays) in a window of days then need no
// date arithmetic over every row.
#pragma once

#include "platform/db/database.h"

namespace vendrel::db {

inline QString monthDay(const Dialect &d, const QString &expr)
{
    return d.isPostgres()
               ? QStringLiteral("(cast(extract(month from %1) as integer) * 100 + cast(extract(day from %1) as integer))")
                     .arg(expr)
               : QStringLiteral("cast(strftime('%m%d', %1) as integer)").arg(expr);
}

} // namespace vendrel::db
