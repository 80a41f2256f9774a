// SPDX-License-Identifier: GPL-3.0-or-later
// The reminder counts of the client's navigation page (RE_AllReport, report family
// 100): one row of twenty integer columns in a fixed order. Each business area
// contributes its counts as one line of SQL over its own tables; a column that no area
// has registered answers 0. What each column must count is written down in
// docs/reminders.md.
//
//   const reminders::CountRegistrar lessStore(
//       "LessStore", "select count(*) from aa_partstore a where a.minstock <> 0 and a.minstock > a.stock");
//
// The SQL is portable and may use these placeholders, filled for the day of the call:
//   {today}                    today as the text 'yyyy-mm-dd'
//   {ahead:setting}            today plus the days of an integer column of xt_accountset
//                              (a negative setting counts as 0, one beyond
//                              kMostDaysAhead as that), as 'yyyy-mm-dd'
//   {date:expr}                the date part of a date-time expression as 'yyyy-mm-dd'
//   {birthday:expr:setting}    true when the month and day of expr fall between today and
//                              the setting's days ahead, both included, across the year's
//                              end; a 29 February counts on the 28th in other years
// expr is a column reference such as a.birthday; setting is a column name.
#pragma once

#include "common/rowpacket.h"
#include "platform/db/database.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace vendrel::server::reminders {

// The most days ahead a setting counts for: a hundred years covers every date on file,
// and a day beyond it (a setting near the largest integer) is no date a query can hold.
constexpr int kMostDaysAhead = 36500;

// The twenty columns in the order of the row.
const QStringList &columns();

// Registers (or with an empty text removes) the count of a column. Throws
// std::logic_error for a column that is not one of the twenty or a placeholder it does
// not know: both are faults of the registering code, found at start.
void setCount(const QString &column, const QString &sql);
// The registered SQL of a column; empty when none.
QString count(const QString &column);

// The reminder row for the given day: one row, every column an integer.
RowPacket countRow(db::Connection &db, const QDate &today);

struct CountRegistrar {
    CountRegistrar(const char *column, const char *sql)
    {
        setCount(QString::fromLatin1(column), QString::fromUtf8(sql));
    }
};

} // namespace vendrel::server::reminders
