// SPDX-License-Identifier: GPL-3.0-or-later
// The turnover reports (RE_AllReport family 4): the business of the four lines, sales,
// installation, repair and engineering, summed per day (0 by bill date, 4 by audit
// date) and per month (1 by bill date, 5 by audit date), and the bills and orders one
// by one behind a row of those (3 by bill date, 6 by audit date). Every report reads
// one relation of bills and orders, alias a, one row each, whose columns a client's
// condition may name: by_line (0 sale, 1 installation, 2 repair, 3 engineering),
// by_typeflag, billcode, customerid, departmentid, salesmanid, by_customer (the
// customer's name) and by_billdate, the day of the report's date kind as "yyyy-mm-dd"
// (the bill's day in 0, 1 and 3, the audit day in 4, 5 and 6).
//
// Business rules:
// - Sales are the audited sale bills (billstate 1): 金额 their lines' amounts before
//   tax, 毛利 those less qty × the cost each line's save took, as the sales day report
//   has them; a return (billtype 1) counts negative. by_typeflag is 零售, 零售退货, 批发
//   or 批发退货.
// - Installations (安装业务) are the installation orders ended (state 3), repairs (维修
//   业务) the repair orders ended (state 4), as the service reports count them: 金额
//   what the customer and the maker were charged together, 毛利 the order's gross
//   profit. Engineering (工程业务) is the engineering orders ended (state 4), audited
//   on auditdate: 金额 what the customer was charged, 毛利 the engineering orders' one
//   margin (engineering_margin.h), as the engineering reports show it: that amount less
//   the goods' cost (the goods that left the stores at the stock ledger's cost, audited
//   stock bills only, and those bought outside at their cost price, the goods of
//   cancelled work orders left out), the other costs and the information fee.
// - 合计 is the four lines together.
// - The operator's data scope is the bill and order lists': under 2700202 those he is
//   the salesman of (a sale bill's own salesman), else those of his departments; never
//   for administrators.
// - A non-administrator receives as null the 毛利 of the sales under 2702602, of the
//   installations under 2701902 and of the repairs under 2702002, and then 合计|毛利
//   too; in 3 and 6 the 毛利 of each such bill or order.
// - 0 and 4 take the days [2] .. [3] (both included); 1 and 5 the month texts (20135
//   for May 2013) of the first month and of the month after the last (excluded); a day
//   or a month that is none, or a range that runs backwards, is refused before anything
//   is read. 3 and 6 take the condition alone; the days it holds by_billdate to bound
//   the bills and orders each line reads by their own date column.
// - The rows of 3 and 6 carry by_id, the bill's or order's id, and by_invoiceno its
//   invoice number (an engineering order's too); they are ordered by day, line and id.
#include "engineering_margin.h"
#include "report_ranges.h"
#include "trade_reports.h"

#include "server/core/gatecache.h"

#include <QDate>

namespace {

namespace gate = vendrel::gate;
namespace queries = vendrel::server::queries;
namespace servicerules = vendrel::server::servicerules;
using vendrel::RowPacket;
using vendrel::db::Connection;

constexpr int kTurnoverFamily = 4;

enum class Shape { Day, Month, Rows };

struct Report {
    int number;
    Shape shape;
    bool audit; // the period by audit date
};
constexpr Report kReports[] = {{0, Shape::Day, false}, {1, Shape::Month, false}, {3, Shape::Rows, false},
                               {4, Shape::Day, true},  {5, Shape::Month, true},  {6, Shape::Rows, true}};

// The four lines and what withholds their gross profit.
struct Line {
    const char *name;
    const char *restriction; // none: shown to all
};
constexpr Line kLines[] = {{"sale", "2702602"}, {"install", "2701902"}, {"repair", "2702002"}, {"engineering", ""}};

// The bills and orders of the four lines (alias a); hidden[i]: line i's profit as null.
// Each line reads only the bills and orders of the days [days.first, days.bound) (an end
// not given: none there), by their own date column, which the database reads through
// its index.
QString businessOf(Connection &db, bool audit, const QVector<bool> &hidden, const queries::ConditionDays &days)
{
    const auto &d = db.dialect();
    const auto day = [&](const char *billDate, const char *auditDate) {
        return d.formatDate(QString::fromLatin1(audit ? auditDate : billDate), 23);
    };
    const auto within = [&](const char *billDate, const char *auditDate) {
        return queries::daysBound(QString::fromLatin1(audit ? auditDate : billDate), days);
    };
    const auto profit = [&](int line, const QString &expr) {
        return hidden.value(line) ? QStringLiteral("cast(null as decimal(18, 2))") : expr;
    };
    const QString sign = QStringLiteral("case when s.billtype = 1 then -1 else 1 end");
    const QString sales =
        QStringLiteral(
            "select 0 as by_line, s.saleid as by_id, case when s.typeflag = 0 then case when s.billtype = 1 then "
            "'零售退货' else '零售' end else case when s.billtype = 1 then '批发退货' else '批发' end end as "
            "by_typeflag, "
            "case s.saletype when 0 then '普通销售' when 1 then '家电下乡' when 2 then '以旧换新' when 5 then "
            "'节能补贴' "
            "else '' end as by_saletype, s.billcode, s.billdate, s.empdate, %1 as by_billdate, s.customerid, "
            "s.departmentid, s.salesmanid, s.linkman, s.opid, s.empid, s.invoiceno, %2 * (select sum(d.amount) "
            "from ss_saledetail d where d.saleid = s.saleid) as amt, %3 as profit from ss_sale s "
            "where s.billstate = 1 and exists (select 1 from ss_saledetail d where d.saleid = s.saleid)")
            .arg(day("s.billdate", "s.empdate"), sign,
                 profit(0, sign + QStringLiteral(" * (select sum(d.amount - d.qty * d.costprice) from ss_saledetail d "
                                                 "where d.saleid = s.saleid)"))) +
        within("s.billdate", "s.empdate");
    const auto order = [&](int line, const char *table, const char *key, const char *caption, int ended) {
        return QStringLiteral(
                   "select %1 as by_line, o.%2 as by_id, '%3' as by_typeflag, '' as by_saletype, o.billcode, "
                   "o.billdate, o.empdate, %4 as by_billdate, o.customerid, o.departmentid, o.salesmanid, "
                   "o.linkman, o.opid, o.empid, o.invoiceno, o.customertotalamount + o.providertotalamount "
                   "as amt, %5 as profit from %6 o where o.billstate = %7")
                   .arg(line)
                   .arg(QString::fromLatin1(key), QString::fromUtf8(caption), day("o.billdate", "o.empdate"),
                        profit(line, QStringLiteral("o.profitamount")), QString::fromLatin1(table))
                   .arg(ended) +
               within("o.billdate", "o.empdate");
    };
    const QString engineering =
        QStringLiteral(
            "select 3 as by_line, o.engineeringid as by_id, '工程业务' as by_typeflag, '' as by_saletype, o.billcode, "
            "o.billdate, o.auditdate as empdate, %1 as by_billdate, o.customerid, o.departmentid, o.salesmanid, "
            "o.linkman, o.opid, o.auditid as empid, o.invoiceno, o.customertotalamount as amt, %2 as profit "
            "from %3 o where o.billstate = 4")
            .arg(day("o.billdate", "o.auditdate"), profit(3, QStringLiteral("o.ep_profit")),
                 queries::engineeringOrders()) +
        within("o.billdate", "o.auditdate");
    return QStringLiteral("(select u.*, c.name as by_customer from (") + sales + QStringLiteral(" union all ") +
           order(1, "is_install", "installid", "安装业务", 3) + QStringLiteral(" union all ") +
           order(2, "rp_repair", "repairid", "维修业务", 4) + QStringLiteral(" union all ") + engineering +
           QStringLiteral(") u left join aa_company c on c.companyid = u.customerid) a");
}

gate::Relation businessRelation()
{
    using gate::ValueType;
    QList<gate::Column> columns;
    for (const char *c : {"by_line", "by_id", "customerid", "departmentid", "salesmanid"})
        columns.append({QString::fromLatin1(c), ValueType::Integer});
    columns.append({QStringLiteral("by_typeflag"), ValueType::Text, 20});
    columns.append({QStringLiteral("billcode"), ValueType::Text, 50});
    columns.append({QStringLiteral("by_customer"), ValueType::Text, 100});
    columns.append({QStringLiteral("by_billdate"), ValueType::Text, 10});
    return {QStringLiteral("a"), QString(), columns};
}

// The sums per line and of all four.
QString sums()
{
    QStringList out;
    for (int i = 0; i < int(std::size(kLines)); ++i) {
        const QString name = QString::fromLatin1(kLines[i].name);
        out << QStringLiteral("sum(case when a.by_line = %1 then a.amt else 0 end) as by_%2_amt").arg(i).arg(name)
            << QStringLiteral("sum(case when a.by_line = %1 then a.profit else 0 end) as by_%2_profit")
                   .arg(i)
                   .arg(name);
    }
    out << QStringLiteral("sum(a.amt) as by_total_amt") << QStringLiteral("sum(a.profit) as by_total_profit");
    return out.join(QStringLiteral(", "));
}

// The period of a day or month report (days the server made, written as literals).
QString periodOf(const Report &r, const servicerules::ReportRequest &q)
{
    return QStringLiteral(" and ") +
           queries::rangeCondition(QStringLiteral("a.by_billdate"),
                                   r.shape == Shape::Day ? queries::RangeKind::Days : queries::RangeKind::Months,
                                   q.dateFrom, q.dateTo);
}

RowPacket turnoverReport(Connection &db, const gate::Gate &g, const servicerules::ReportRequest &q, const Report &r)
{
    queries::TradeReport t;
    t.bills.number = r.number;
    // The lines whose profit the operator may not see.
    for (const Line &l : kLines)
        if (*l.restriction)
            t.bills.masked.append({QString::fromLatin1(l.restriction), {QString::fromLatin1(l.name)}});
    const queries::Viewer viewer = queries::viewerOf(db, t.bills, q.operatorId, q.administrator, q.codes);
    const QStringList withheld = queries::maskedFor(t.bills, viewer);
    QVector<bool> hidden;
    QStringList masked;
    for (const Line &l : kLines) {
        hidden << withheld.contains(QString::fromLatin1(l.name));
        if (hidden.back())
            masked << QStringLiteral("by_%1_profit").arg(QString::fromLatin1(l.name));
    }
    if (!masked.isEmpty())
        masked << QStringLiteral("by_total_profit");
    // The rows' own masks are the null profits written into the relation.
    t.bills.masked.clear();
    t.bills.where = QStringLiteral("1 = 1") + (r.shape == Shape::Rows ? QString() : periodOf(r, q));
    t.bills.scopes = queries::orderScopes();
    t.relations = {businessRelation()};
    // The days of a day or month report; those the condition of 3 and 6 holds by_billdate
    // to (the drill-down's day or month, which bounds every row it lists).
    const queries::ConditionDays days =
        r.shape == Shape::Rows
            ? queries::conditionDays(q.condition1, {QStringLiteral("a.by_billdate")})
            : queries::reportRange(r.shape == Shape::Day ? queries::RangeKind::Days : queries::RangeKind::Months,
                                   q.dateFrom, q.dateTo);
    t.from = businessOf(db, r.audit, hidden, days);
    const auto &d = db.dialect();
    switch (r.shape) {
    case Shape::Day:
        t.select = QStringLiteral("a.by_billdate as by_curdate, ") + sums();
        t.tail = QStringLiteral(" group by a.by_billdate order by a.by_billdate");
        break;
    case Shape::Month: {
        const QString month = d.substring(QStringLiteral("a.by_billdate"), QStringLiteral("1"), QStringLiteral("4")) +
                              QStringLiteral(" || ") +
                              d.substring(QStringLiteral("a.by_billdate"), QStringLiteral("6"), QStringLiteral("2"));
        t.select = month + QStringLiteral(" as by_curmonth, ") + sums();
        t.tail = QStringLiteral(" group by %1 order by %1").arg(month);
        break;
    }
    case Shape::Rows:
        t.from += QStringLiteral(" left join aa_department dp on dp.departmentid = a.departmentid "
                                 "left join aa_staff sm on sm.staffid = a.salesmanid "
                                 "left join aa_staff op on op.staffid = a.opid left join aa_staff em on em.staffid = "
                                 "a.empid");
        t.select = QStringLiteral(
            "a.by_id, a.by_line, a.by_typeflag, a.by_saletype, a.billdate as by_billdate, a.billcode as by_billcode, "
            "a.by_customer, a.linkman as by_linkman, dp.name as by_department, sm.name as by_salesman, "
            "op.name as by_op, em.name as by_emp, a.empdate as by_empdate, a.invoiceno as by_invoiceno, "
            "a.amt as by_amt, a.profit as by_profit");
        t.tail = QStringLiteral(" order by a.by_billdate, a.by_line, a.by_id");
        break;
    }
    RowPacket rows = queries::runTradeReport(db, g, q, t);
    queries::maskRows(masked, rows);
    return rows;
}

const bool registered = queries::registerReports(kTurnoverFamily, kReports, turnoverReport);

} // namespace
