// SPDX-License-Identifier: GPL-3.0-or-later
// What the trade reports (RE_AllReport families 0 purchase and 1 sales) share: one
// statement over a bill's lines whose client condition passes the fragment gate
// against the report's aliases, inside the bills the report reads for the operator
// (the fixed condition and the data scope of an Entry, never the client's), with the
// columns an area-27 restriction withholds answered as null and refused in his
// condition.
#pragma once

#include "catalogue.h"
#include "report_ranges.h"

#include "server/core/servicerules.h"

namespace vendrel::server::queries {

struct TradeReport {
    // The bills read: where (the report's own fixed condition, never empty), scopes, masked.
    Entry bills;
    QList<gate::Relation> relations; // what the client's condition may name
    QString select, from;
    QString tail; // group by and order by
    // The statement around the rows, %1 standing for them (select, from, where and tail),
    // such as a filter on a window function of the select list; empty: the rows as they are.
    QString outer;
};

// The operator a report reads for: as its bills need him (viewerOf with the entry), or
// whole when one of the client's conditions may read other lists' tables in a subquery
// or name a column that a list opens with a right (needsWholeViewer) or withholds under a
// restriction (mayNameWithheldColumn).
Viewer reportViewer(db::Connection &db, const Entry &bills, const servicerules::ReportRequest &q);

// A client's condition of a report through the gate, over what it may name. For a
// non-administrator its subqueries read each table only as far as the lists open to him
// show it (subqueryReach): a table closed to him throws servicerules::ReportClosed, and
// a column that a list opens with a right he lacks FragmentRefused, as the lists answer
// both; so does a column that a list withholds under a restriction binding him (the
// stock costs under 2702602), through whatever alias or subquery. what names the
// condition in the refusal.
gate::Fragment reportCondition(const gate::Gate &g, const Viewer &viewer, const QString &condition,
                               const gate::Scope &scope, const char *what = "condition");

// The rows of the report for the request's operator and condition. Throws
// FragmentRefused when the condition is refused or names a withheld column.
RowPacket runTradeReport(db::Connection &db, const gate::Gate &g, const servicerules::ReportRequest &q,
                         const TradeReport &r);

// What a bill report's condition may name: a the bill (header), b its goods line
// (lines), c the partner and f the goods.
QList<gate::Relation> billLineRelations(const QString &header, const QString &lines);
// The same over the sale bills (ss_sale) and their lines (ss_saledetail), where
// b.salesmanid is the line's salesman, else (none, or 0: a row added before the bill's
// salesman was chosen) its bill's, as the sales ranking and the commissions count the
// line: a filter by salesman lists the lines his ranking row counts.
QList<gate::Relation> saleLineRelations();

// The head of a bill report's from clause, the lines (alias b) of the bills (alias a)
// joined on their key, and the key's equality it adds to the where clause (" and ..."
// or nothing). Within a period of bill or audit days (the condition holds a.billdate or
// a.empdate to days) the bills lead, a cross join that SQLite keeps in that order, so
// that the bills of the days are read by their date indexes and each one's lines by its
// key (and its goods): a condition on the lines' goods would else lead the planner to
// the lines' goods index, which holds no date, and every line of the goods of the years.
// The lines need an index of their key and goods: with their key's index alone SQLite
// may read the lines of each bill by the goods' index. Without a period the lines lead,
// as any index of theirs may serve.
struct BillLines {
    QString from, where;
};
BillLines billLines(const QString &header, const QString &lines, const QString &key, QStringView condition);
// The same within the periods given, the bills under the alias billAlias.
BillLines billLines(const QString &header, const QString &lines, const QString &key, const Periods &days,
                    const QString &billAlias = QStringLiteral("a"));
// The same on a database whose plans of a range of days may read every bill: on
// PostgreSQL a generic plan rates a range of two parameters at a fixed fraction of the
// bills, and both its plans may scan all of them in parallel where the month's few lines
// cost nearly as much by the date index. There the bills are those of the days the
// condition holds them to, written as the server's own literals in a subquery the
// planner keeps apart (offset 0), so that every plan reads them by their date indexes;
// the condition still decides within them. Elsewhere (or without days) as billLines.
BillLines billLines(const db::Dialect &dialect, const QString &header, const QString &lines, const QString &key,
                    QStringView condition);
// The head of an order line report (the orders a, keyed orderid, and their lines b):
// billLines', but without a period and with a condition that keeps the lines still to
// come alone (b.notqty>0 and b.escqty=0: the navigation page's due lines) the lines
// lead, read by their index of those lines, not every audited order of the years; of
// audited orders alone (a.billstate=1 too), only the orders holding due lines.
BillLines orderLines(const QString &header, const QString &lines, QStringView condition);

// The rows of a summary (service, engineering, delivery and cash summaries) by day, by
// month or by group, with `sums` after the grouping columns in the select list.
// By day: by_curdate, the text "yyyy-mm-dd" dayText gives, in order of days.
void summaryByDay(TradeReport &t, const QString &dayText, const QString &sums);
// By month: by_curmonth, "yyyymm" of dayText, in order of months.
void summaryByMonth(TradeReport &t, const db::Dialect &d, const QString &dayText, const QString &sums);
// By group: the rows joined to groupTable (alias g) on its groupKey = column, by_id the
// group's id and by_name its name. The rows without a group, whose column is empty or 0,
// make one row of by_id 0, first on both backends (PostgreSQL puts nulls last); the
// others follow by name.
void summaryByGroup(TradeReport &t, const QString &column, const QString &groupTable, const QString &groupKey,
                    const QString &sums);

// A summary report of orders (alias a) by day or by month of one of their dates, or by
// group.
enum class SummaryShape { Day, Month, Group };
struct SummaryReport {
    int number;
    SummaryShape shape;
    const char *dateColumn = nullptr; // day and month reports
    // Group reports: the group's id on a, and the table and key of its name.
    const char *groupColumn = nullptr;
    const char *groupTable = nullptr;
    const char *groupKey = nullptr;
};
// " and " the day text of dateColumn within the request's range of days or months (the
// bounds are days the server made, written as literals), and the date itself within the
// range's days, so that the date's index gives the rows of the period and not every row
// of the years.
QString periodCondition(const db::Dialect &d, RangeKind kind, const QString &dateColumn,
                        const servicerules::ReportRequest &q);
// What a summary adds to its fixed condition: a day or month report the periodCondition
// of its date; a group report the bounds of boundedDates by the days the client's
// condition holds them to.
QString summaryPeriod(const db::Dialect &d, const SummaryReport &r, const servicerules::ReportRequest &q,
                      const QStringList &boundedDates);
// The select list and the tail of the summary's rows (summaryByDay, summaryByMonth or
// summaryByGroup), with sums.
void summaryRows(TradeReport &t, const db::Dialect &d, const SummaryReport &r, const QString &sums);

// Registers run(db, gate, request, report) as report report.number of family, for
// every report of reports.
template <typename Reports, typename Run> bool registerReports(int family, const Reports &reports, Run run)
{
    for (const auto &report : reports)
        servicerules::setReport(family, report.number,
                                [report, run](db::Connection &db, const gate::Gate &g,
                                              const servicerules::ReportRequest &q) { return run(db, g, q, report); });
    return true;
}

} // namespace vendrel::server::queries
