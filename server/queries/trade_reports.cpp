// SPDX-License-Identifier: GPL-3.0-or-later
#include "trade_reports.h"

#include "report_ranges.h"
#include "server/core/gatecache.h"

#include <QRegularExpression>

namespace vendrel::server::queries {

namespace {

// The report's group by and order by, its rows without a value in a sort column placed
// as on SQLite (placeNulls over the tables the condition may name).
QString placedTail(const gate::Gate &g, const TradeReport &r)
{
    // The last " order by " is sought, so the text before it stays as it is. A tail without one,
    // such as the empty tail of a ranked statement, gives -1 and is returned unchanged.
    const qsizetype at = r.tail.lastIndexOf(QLatin1String(" order by "), -1, Qt::CaseInsensitive);
    if (!g.dialect().isPostgres() || at < 0)
        return r.tail;
    // Derived relations, whose table is empty, are left out, and the aliases are keyed in lower
    // case.
    QHash<QString, QString> tables;
    for (const gate::Relation &rel : r.relations)
        if (!rel.table.isEmpty())
            tables.insert(rel.alias.toLower(), rel.table);
    // The length counts both outer blanks: the left part keeps the group by and the words
    // themselves, and placeNulls gets just the sort terms.
    constexpr qsizetype kWords = 10; // " order by "
    return r.tail.left(at + kWords) + placeNulls(g, tables, r.tail.mid(at + kWords));
}

// The time stamps of a derived relation as PostgreSQL answers them. SQLite declares a
// column of a derived union by one of its parts only (the last), and a part that computes
// the column (a bill's day, billDay) leaves it undeclared: its time stamps then come as text,
// which the grids show and export as text rather than as dates. A field that is a plain
// column of such a relation ("a.billdate as by_billdate") and came as text takes the
// type the relation declares for the column.
void typeDerivedTimes(const TradeReport &r, RowPacket &rows)
{
    // The captures are alias, column and the optional output name: "a.billdate as by_billdate"
    // gives a, billdate and by_billdate, while a computed term such as "sum(b.qty) as by_qty" does
    // not match and is passed over.
    static const QRegularExpression plain(
        QStringLiteral("^([a-z_][a-z0-9_]*)\\.([a-z_][a-z0-9_]*)(?:\\s+as\\s+([a-z_][a-z0-9_]*))?$"),
        QRegularExpression::CaseInsensitiveOption);
    for (const QString &term : topLevelTerms(r.select)) {
        const QRegularExpressionMatch m = plain.match(term);
        if (!m.hasMatch())
            continue;
        const int f = rows.fieldIndex(m.captured(3).isEmpty() ? m.captured(2) : m.captured(3));
        // A field the database already typed keeps its type, and a term without a field of its
        // name in the answer is skipped.
        if (f < 0 || rows.fields[f].type != FieldType::String)
            continue;
        for (const gate::Relation &rel : r.relations) {
            if (!rel.table.isEmpty() || rel.alias.compare(m.captured(1), Qt::CaseInsensitive) != 0)
                continue;
            // Just the field's type changes here; the values in the rows stay as the query gave
            // them.
            for (const gate::Column &c : rel.extraColumns)
                if (c.name.compare(m.captured(2), Qt::CaseInsensitive) == 0 &&
                    (c.type == gate::ValueType::DateTime || c.type == gate::ValueType::Date))
                    rows.fields[f].type = c.type == gate::ValueType::DateTime ? FieldType::DateTime : FieldType::Date;
        }
    }
}

} // namespace

Viewer reportViewer(db::Connection &db, const Entry &bills, const servicerules::ReportRequest &q)
{
    if (needsWholeViewer(q.condition1) || needsWholeViewer(q.condition2) || mayNameWithheldColumn(q.condition1) ||
        mayNameWithheldColumn(q.condition2))
        return viewerOf(db, q.operatorId, q.administrator, q.codes);
    return viewerOf(db, bills, q.operatorId, q.administrator, q.codes);
}

gate::Fragment reportCondition(const gate::Gate &g, const Viewer &viewer, const QString &condition,
                               const gate::Scope &scope, const char *what)
{
    // The closed table is checked first, so a condition that names both a closed table and a
    // closed column ends in ReportClosed and not in FragmentRefused. All three checks read the
    // client's raw text, before the gate turns it into a fragment.
    if (!closedSubqueryTable(g, viewer, condition).isEmpty())
        throw servicerules::ReportClosed();
    if (namesClosedColumn(g, scope, viewer, condition))
        throw FragmentRefused(
            QStringLiteral("%1 refused: it names a column closed to the operator").arg(QString::fromLatin1(what)));
    if (namesWithheldColumn(g, scope, viewer, condition))
        throw FragmentRefused(
            QStringLiteral("%1 refused: it names a column hidden from the operator").arg(QString::fromLatin1(what)));
    return gatecache::require(g.condition(condition, scope, subqueryOptions(viewer)), what);
}

RowPacket runTradeReport(db::Connection &db, const gate::Gate &g, const servicerules::ReportRequest &q,
                         const TradeReport &r)
{
    const Viewer viewer = reportViewer(db, r.bills, q);
    // One list serves both ends: it refuses a condition naming such a column here, and blanks the
    // column in the answer below. Blanking alone would not do, since a filter on the column would
    // tell its value by which rows come back.
    const QStringList masked = maskedFor(r.bills, viewer);
    if (namesMasked(masked, q.condition1))
        throw FragmentRefused(QStringLiteral("condition refused: it names a withheld column"));
    gate::Scope scope;
    for (const gate::Relation &rel : r.relations)
        scope.append(rel);
    const gate::Fragment w = reportCondition(g, viewer, q.condition1, scope);
    const QString where = forOperator(r.bills, viewer).where;
    // The fixed condition comes first because the client's part is appended with andClause;
    // r.bills.where must therefore not be empty. The client's fragment is the sole source of bound
    // values, so anything else a report puts into its texts has to be written out as literals.
    const QString statement = QStringLiteral("select ") + r.select + QStringLiteral(" from ") + r.from +
                              QStringLiteral(" where ") + where + w.andClause() + placedTail(g, r);
    // QString::arg with one argument does not scan the inserted text again, so a percent sign in
    // the statement is kept. An outer text needs %1 as its place for the statement.
    RowPacket rows = db.query(r.outer.isEmpty() ? statement : r.outer.arg(statement), w.params);
    if (!db.dialect().isPostgres())
        typeDerivedTimes(r, rows);
    maskRows(masked, rows);
    return rows;
}

QList<gate::Relation> billLineRelations(const QString &header, const QString &lines)
{
    // The order matters: saleLineRelations changes the lines' entry by its index, 1.
    return {{QStringLiteral("a"), header, {}},
            {QStringLiteral("b"), lines, {}},
            {QStringLiteral("c"), QStringLiteral("aa_company"), {}},
            {QStringLiteral("f"), QStringLiteral("aa_goods"), {}}};
}

QList<gate::Relation> saleLineRelations()
{
    QList<gate::Relation> out = billLineRelations(QStringLiteral("ss_sale"), QStringLiteral("ss_saledetail"));
    // nullif turns 0 into null, so both kinds of missing salesman fall through to the subquery: a
    // line with 0 on a bill of salesman 7 counts as 7. The subquery reads the bill under its own
    // alias x and so does not lean on how the report joins a.
    out[1].columnsAs.insert(QStringLiteral("salesmanid"),
                            QStringLiteral("coalesce(nullif(b.salesmanid, 0), (select x.salesmanid from ss_sale x "
                                           "where x.saleid = b.saleid))"));
    return out;
}

BillLines billLines(const QString &header, const QString &lines, const QString &key, QStringView condition)
{
    return billLines(header, lines, key,
                     {conditionDays(condition, {QStringLiteral("a.billdate")}),
                      conditionDays(condition, {QStringLiteral("a.empdate")})});
}

BillLines billLines(const QString &header, const QString &lines, const QString &key, const Periods &days,
                    const QString &billAlias)
{
    // With pp_purchasedetail, pp_purchase and purchaseid this gives "pp_purchasedetail b join
    // pp_purchase a on a.purchaseid = b.purchaseid". The empty where part also tells orderLines
    // that no period was found.
    if (!days.bounded())
        return {QStringLiteral("%1 b join %2 %4 on %4.%3 = b.%3").arg(lines, header, key, billAlias), QString()};
    // A cross join has no on clause, so the key's equality travels in where. A caller that uses
    // from must append where too, or each bill meets the lines of all the others.
    return {QStringLiteral("%1 %3 cross join %2 b").arg(header, lines, billAlias),
            QStringLiteral(" and b.%1 = %2.%1").arg(key, billAlias)};
}

BillLines billLines(const db::Dialect &dialect, const QString &header, const QString &lines, const QString &key,
                    QStringView condition)
{
    const Periods days{conditionDays(condition, {QStringLiteral("a.billdate")}),
                       conditionDays(condition, {QStringLiteral("a.empdate")})};
    BillLines out = billLines(header, lines, key, days);
    if (!dialect.isPostgres() || !days.bounded())
        return out;
    // Only from is replaced; the key's equality in out.where still holds because the subquery
    // carries the alias a again. "1 = 1" gives the appended bounds a condition to follow.
    out.from = QStringLiteral("(select * from %1 a where 1 = 1%3 offset 0) a cross join %2 b")
                   .arg(header, lines, periodsBound(QStringLiteral("a.billdate"), QStringLiteral("a.empdate"), days));
    return out;
}

BillLines orderLines(const QString &header, const QString &lines, QStringView condition)
{
    BillLines head = billLines(header, lines, QStringLiteral("orderid"), condition);
    if (head.where.isEmpty() &&
        conditionHolds(condition, {QStringLiteral("b.notqty>0"), QStringLiteral("b.escqty=0")})) {
        // The roles are swapped against billLines: the lines stand first in the cross join, and
        // the key's equality again moves to where.
        head = {QStringLiteral("%1 b cross join %2 a").arg(lines, header),
                QStringLiteral(" and a.orderid = b.orderid")};
        // Of audited orders alone: those holding due lines (server/core/openorders.h), so
        // that PostgreSQL, which guesses a third of the lines due, reads the few orders
        // by their index before it meets them with the lines.
        if (conditionHolds(condition, {QStringLiteral("a.billstate=1")}))
            head.where += QStringLiteral(" and a.duelines > 0");
    }
    return head;
}

void summaryByDay(TradeReport &t, const QString &dayText, const QString &sums)
{
    t.select = dayText + QStringLiteral(" as by_curdate, ") + sums;
    // The whole expression is repeated in both clauses, and text of the form yyyy-mm-dd sorts in
    // the order of the days.
    t.tail = QStringLiteral(" group by %1 order by %1").arg(dayText);
}

void summaryByMonth(TradeReport &t, const db::Dialect &d, const QString &dayText, const QString &sums)
{
    // Positions count from 1: "2024-03-15" gives "2024" and "03", joined to "202403", which sorts
    // as text in the order of the months.
    const QString month = d.substring(dayText, QStringLiteral("1"), QStringLiteral("4")) + QStringLiteral(" || ") +
                          d.substring(dayText, QStringLiteral("6"), QStringLiteral("2"));
    t.select = month + QStringLiteral(" as by_curmonth, ") + sums;
    t.tail = QStringLiteral(" group by %1 order by %1").arg(month);
}

void summaryByGroup(TradeReport &t, const QString &column, const QString &groupTable, const QString &groupKey,
                    const QString &sums)
{
    // The join is appended, so t.from must be set before this call, whereas select and tail are
    // overwritten. The left join keeps the rows that find no group.
    t.from += QStringLiteral(" left join %1 g on g.%2 = %3").arg(groupTable, groupKey, column);
    t.select = QStringLiteral("coalesce(%1, 0) as by_id, g.name as by_name, ").arg(column) + sums;
    // Grouping by id as well as name keeps two groups of the same name apart, and the id then
    // settles their order. The empty text for a missing name sorts before the other names.
    t.tail =
        QStringLiteral(" group by coalesce(%1, 0), g.name order by coalesce(g.name, ''), coalesce(%1, 0)").arg(column);
}

QString periodCondition(const db::Dialect &d, RangeKind kind, const QString &dateColumn,
                        const servicerules::ReportRequest &q)
{
    const ConditionDays range = reportRange(kind, q.dateFrom, q.dateTo);
    // The result starts with " and ", so it can only follow a condition that is already there.
    return QStringLiteral(" and ") + rangeCondition(d.formatDate(dateColumn, 23), range.first, range.bound) +
           daysBound(dateColumn, range);
}

QString summaryPeriod(const db::Dialect &d, const SummaryReport &r, const servicerules::ReportRequest &q,
                      const QStringList &boundedDates)
{
    // A group report does not read dateFrom and dateTo; its days come from the client's condition
    // alone.
    if (r.shape == SummaryShape::Group)
        return conditionBounds(q.condition1, boundedDates);
    return periodCondition(d, r.shape == SummaryShape::Day ? RangeKind::Days : RangeKind::Months,
                           QString::fromLatin1(r.dateColumn), q);
}

void summaryRows(TradeReport &t, const db::Dialect &d, const SummaryReport &r, const QString &sums)
{
    switch (r.shape) {
    case SummaryShape::Day:
        // The day text is made by the same formatDate call as in periodCondition, so rows are
        // grouped by the text their range was tested on.
        summaryByDay(t, d.formatDate(QString::fromLatin1(r.dateColumn), 23), sums);
        break;
    case SummaryShape::Month:
        summaryByMonth(t, d, d.formatDate(QString::fromLatin1(r.dateColumn), 23), sums);
        break;
    case SummaryShape::Group:
        // The group column gets the alias a here, while dateColumn is used as written and has to
        // bring its own alias where one is needed.
        summaryByGroup(t, QStringLiteral("a.") + QString::fromLatin1(r.groupColumn), QString::fromLatin1(r.groupTable),
                       QString::fromLatin1(r.groupKey), sums);
        break;
    }
}

} // namespace vendrel::server::queries
