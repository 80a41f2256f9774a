// SPDX-License-Identifier: GPL-3.0-or-later
// The date ranges of the day and month reports as the report requests send them: a day
// as "yyyy-mm-dd", a month as the year's digits followed by the month's without a
// leading zero (20135 for May 2013, 201311 for November 2013), of the years 1 to 9999.
// Anything else (the year 0 of "00001" among them) is refused (FragmentRefused) before
// a report reads a row.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace vendrel::server::queries {

QDate reportDay(const QString &text);
// The first day of the month.
QDate reportMonth(const QString &text);

// The condition of a range of days [from, to] or of months [from, bound) over a date
// column, written as literals of the days the server made: "expr >= 'd1' and expr < 'd2'"
// with expr the column's date text. Refused when the range runs backwards.
enum class RangeKind { Days, Months };
QString rangeCondition(const QString &dayExpression, RangeKind kind, const QString &from, const QString &to);

// The same condition of the days [first, bound) the server made. A bound past the last
// day a date text holds (9999-12-31) bounds nothing: its text, "10000-01-01", sorts
// before every date, and a range up to the last day would hold no row at all.
QString rangeCondition(const QString &dayExpression, const QDate &first, const QDate &bound);
// "expr < 'bound'" over a date or its text; for a bound past 9999-12-31 "expr is not
// null", which every dated row meets.
QString beforeDay(const QString &dayExpression, const QDate &bound);

// The days a client's condition holds a date column to, so that a report can bound the
// date its index serves by them: from each comparison of one of columns (as the
// condition writes it, "a.billdate", or its day text "convert(varchar,a.billdate,23)")
// with a day ('yyyy-mm-dd') that the condition joins to the rest by a top-level "and",
// or by an "and" within parentheses that hold a term of their own (>= and > give first,
// <= and < give bound, the first day after the range). The range is never narrower
// than the condition's own, which still decides: a condition with an "or", a "between"
// or a "case" outside parentheses (or within the parentheses of the comparison),
// a comment or a quoted name bounds nothing, and neither does any other form of date.
// Invalid dates stand for no bound.
struct ConditionDays {
    QDate first, bound;
};
ConditionDays conditionDays(QStringView condition, const QStringList &columns);
// The days [first, bound) of a range the report request sends, refused as
// rangeCondition refuses it.
ConditionDays reportRange(RangeKind kind, const QString &from, const QString &to);
// " and expr >= 'first' and expr < 'bound'" for the ends that days has; empty for none.
QString daysBound(const QString &expression, const ConditionDays &days);
// The days a client's condition holds a bill's date (billed) and its audit date (audited)
// to, for the reports whose rows come through a union of parts that each bound their own
// dates.
struct Periods {
    ConditionDays billed, audited;
    // Whether either has an end.
    bool bounded() const
    {
        return billed.first.isValid() || billed.bound.isValid() || audited.first.isValid() || audited.bound.isValid();
    }
};
// " and billDate >= ... and auditDate < ..." for the ends that periods has; empty for none.
QString periodsBound(const QString &billDate, const QString &auditDate, const Periods &periods);

// The bounds of each of columns (dates with an index) by the days the client's condition
// holds that column to: daysBound(column, conditionDays(condition, {column})) for each.
QString conditionBounds(QStringView condition, const QStringList &columns);

// Whether each of terms ("b.escqty=0", spaces and case aside) is a term that the
// condition joins to the rest by a top-level "and", so that every row it keeps meets
// them; false for a condition with an "or", a "between" or a "case" at its top level, or
// that this reading does not know (as for conditionDays).
bool conditionHolds(QStringView condition, const QStringList &terms);

} // namespace vendrel::server::queries
