// SPDX-License-Identifier: GPL-3.0-or-later
// The reminder counts of the client's navigation page (RE_AllReport, report family
// 100): one row of twenty integer columns in a fixed order. Each business area
// contributes its counts, each one line of portable SQL over its own tables; a column
// that no area has registered answers 0. What each column must count is written down
// in docs/reminders.md.
//
// A count keeps to the data scope of the list behind its link, so that for every
// operator it is the number of rows that list then shows him. A count of a numbered
// query's rows names the query and gives a condition over its aliases; it counts the
// rows the query answers the operator for that condition:
//
//   const reminders::CountRegistrar lessStore("LessStore", 116, "a.minstock <> 0 and a.minstock > a.stock");
//
// The SQL may use these placeholders, filled for the day of the call:
//   {today}                    today as the text 'yyyy-mm-dd'
//   {ahead:setting}            today plus the days of an integer column of xt_accountset
//                              (a negative setting counts as 0, one beyond
//                              kMostDaysAhead as that), as 'yyyy-mm-dd'
//   {date:expr}                the date part of a date-time expression as 'yyyy-mm-dd'
//   {days:expr}                the calendar days from the date of expr to today
//   {birthday:expr:setting}    true when the month and day of expr fall between today and
//                              the setting's days ahead, both included, across the year's
//                              end; a 29 February counts on the 28th in other years
// expr is a column reference such as a.birthday; setting is a column name.
//
// A count of a report's rows gives its statement (ending in its where clause), the
// report's scope (the condition over the statement's aliases that keeps it to the
// report's rows for the operator) and the report itself: the count is 0 for an operator
// who may not run that report, as RE_AllReport refuses it to him.
#pragma once

#include "common/rowpacket.h"
#include "platform/db/database.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

namespace vendrel::server::tables {
struct Operator;
}

namespace vendrel::server::reminders {

// The most days ahead a setting counts for: a hundred years covers every date on file,
// and a day beyond it (a setting near the largest integer) is no date a query can hold.
constexpr int kMostDaysAhead = 36500;

// The twenty columns in the order of the row.
const QStringList &columns();

// The condition over a count's statement that keeps it to the rows of the list behind
// its link for the operator; empty: every row.
using CountScope = QString (*)(db::Connection &db, const tables::Operator &who);

// The report (RE_AllReport family and number) whose rows a count counts.
struct CountedReport {
    int family = -1; // none
    int number = 0;
};

// Registers (or with an empty text removes) the count of a column: its statement, the
// scope it keeps to (none: every row) and the report it counts the rows of (none: the
// count is every operator's). Throws std::logic_error for a column that is not one of
// the twenty or a placeholder it does not know: both are faults of the registering
// code, found at start.
void setCount(const QString &column, const QString &sql, CountScope scope = nullptr, CountedReport report = {});
// Registers the count of a column as the rows of numbered query `query` that the
// condition (over the query's aliases, with the placeholders) selects, as the query
// answers them to the operator: its data scope, its hidden rows, and none when he may
// not read the query. Throws as setCount does.
void setListCount(const QString &column, int query, const QString &condition);
// The registered statement or condition of a column; empty when none.
QString count(const QString &column);

// The day placeholders above in a numbered query's search (queries::Search: a list of
// the rows a count counts, as its link opens it) filled for the day, the days written as
// literals; the search's own braces ({like}, {text}) stay.
QString fillDays(db::Connection &db, const QDate &today, const QString &sql);

// The statement of each column's count for the given day and operator, in the order of
// the row; a column that counts 0 for him (none registered, a list or report he may not
// read) has no statement.
struct CountStatement {
    QString column;
    QString sql;
    QVariantList params;
};
QVector<CountStatement> countStatements(db::Connection &db, const QDate &today, const tables::Operator &who);

// The reminder row for the given day and operator: one row, every column an integer.
RowPacket countRow(db::Connection &db, const QDate &today, const tables::Operator &who);
// The same for an administrator: every row counts.
RowPacket countRow(db::Connection &db, const QDate &today);

struct CountRegistrar {
    CountRegistrar(const char *column, const char *sql, CountScope scope = nullptr, CountedReport report = {})
    {
        setCount(QString::fromLatin1(column), QString::fromUtf8(sql), scope, report);
    }
    CountRegistrar(const char *column, int query, const char *condition)
    {
        setListCount(QString::fromLatin1(column), query, QString::fromUtf8(condition));
    }
};

} // namespace vendrel::server::reminders
