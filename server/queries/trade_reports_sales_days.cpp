// SPDX-License-Identifier: GPL-3.0-or-later
// The sales day, month, ranking and single-product reports (RE_AllReport family 1):
// the goods lines of audited sale bills summed per business day (0), per month (1), per
// product, brand, goods class, subclass, customer, department or salesman (4 to 10),
// listed line by line behind a row of those (17), and one product's year month by
// month (23). Every report reads one relation of sale lines, alias a (with the goods
// lines of the installation and repair orders), whose columns a client's condition may
// name: the bill's (saleid, billcode, billdate, empdate,
// billtype, typeflag, saletype, customerid, departmentid), salesmanid (the line's
// salesman, else the bill's: a line of 0 has none of its own, as its commission reads
// it), the line's goodsid and storeid, the goods' brandid and
// goodstypeid, by_goodstypeid (the class above the goods' class, or the class itself
// at the top of the tree), and by_billdate and by_empdate, the two days as yyyy-mm-dd.
// A customer, department, salesman, brand or class column that holds 0 is null there,
// as one that holds nothing: the line has none (" and a.brandid is null" finds both).
//
// Business rules:
// - Only audited bills (billstate 1) count. The measures come in the groups 出库
//   (sales out, billtype 0), 退货 (returns, billtype 1), 安装 and 维修 and 合计; each
//   group has 数量, 金额 (before tax), 价税合计 and 毛利 (the amount less qty × the cost
//   the bill's save took). 合计 is 出库 less 退货 plus 安装 and 维修.
// - 安装 (billtype 2) and 维修 (billtype 3) are the goods lines of the work orders of the
//   installation orders ended (state 3) and the repair orders ended (state 4), as the
//   service and turnover reports count those orders, cancelled work orders left out:
//   their quantity, amount and goods amount, on the order's day, customer, department
//   and salesman (saleid the order's id). Their cost is the orders' material cost, as
//   the service reports' 材料成本 counts it: what the stock ledger took a line out of
//   its store at (less what came back), and a line that moved no stock (bought outside)
//   at qty × its cost price. Under 2701902 (installation
//   profit hidden) and 2702002 (repair profit hidden) a non-administrator receives
//   their 毛利, and 合计's, as null. 23 is the sale bills' alone.
// - The operator's data scope is the sale bill list's: under 2700202 the bills he is
//   the salesman of, else the bills of his departments; never for administrators.
// - Under 2702602 (cost prices hidden) a non-administrator receives every 毛利 as null
//   (in 23 the row 毛利), and his conditions may not name it nor the cost price.
// - 0 takes the days [2] .. [3] ("yyyy-mm-dd", both included); 1 the month texts (20135
//   for May 2013) of the first month and of the month after the last (excluded); a day
//   or a month that is none, or a range that runs backwards, is refused before anything
//   is read. The ranking takes its two conditions (the forms send the same text twice)
//   both.
// - The ranking rows carry by_id, the ranked item's id (0 for lines without one, whose
//   column is empty or 0: one row for them all), and are ordered by 合计|价税合计, the
//   largest first. The lines (17) carry by_id, the sale bill's saleid (the order's id
//   for 安装业务 and 维修业务), and by_typeflag 零售出库, 批发出库, 零售退货, 批发退货,
//   安装业务 or 维修业务; a return's figures are negative, so that the lines behind a
//   row add up to its 合计.
// - 23 takes [2] the year, [3] the goods, [4] the goods' class and [5] a department (0
//   every department): the rows 出库数量, 出库金额, 退货数量, 退货金额, 毛利 of the
//   goods and 同类出库数量, 同类出库金额 of its class, with the year's total and the
//   twelve months. No goods (0) answers the rows with nothing in them.
#include "report_figures.h"
#include "report_ranges.h"
#include "stock_movements.h"
#include "trade_reports.h"

#include "server/core/gatecache.h"

#include <QDate>

namespace {

namespace gate = vendrel::gate;
namespace queries = vendrel::server::queries;
namespace servicerules = vendrel::server::servicerules;
using vendrel::FieldDesc;
using vendrel::FieldType;
using vendrel::RowPacket;
using vendrel::db::Connection;
using vendrel::server::FragmentRefused;
using vendrel::server::queries::ConditionDays;
using vendrel::server::queries::Periods;

constexpr int kSalesFamily = 1;
constexpr int kDay = 0, kMonth = 1, kRanking = 4, kLines = 17, kOneProduct = 23;

// The goods lines of the ended installation (kind 0) or repair (1) orders, as sale
// lines of billtype 2 or 3. An order bears the time it was registered: its billdate is
// the order's day, so that a range of days the forms send (the ranking's
// " and a.billdate<='2026-06-20'") takes in the whole of its last day.
QString serviceLinesOf(Connection &db, int kind, const Periods &days)
{
    const auto &d = db.dialect();
    const QString table = kind == 0 ? QStringLiteral("is_install") : QStringLiteral("rp_repair");
    const QString key = kind == 0 ? QStringLiteral("installid") : QStringLiteral("repairid");
    return QStringLiteral(
               "select h.%3 as saleid, h.billcode, %8 as billdate, h.empdate, %1 as by_billdate, %2 as by_empdate, "
               "1 as billstate, %5 as billtype, cast(null as integer) as typeflag, cast(null as integer) as saletype, "
               "nullif(h.customerid, 0) as customerid, nullif(h.departmentid, 0) as departmentid, h.linkman, "
               "h.invoiceno, h.opid, h.empid, h.salesmanid as billsalesmanid, nullif(h.salesmanid, 0) as "
               "salesmanid, g.goodsdetailid as saledetailid, g.goodsid, g.storeid, nullif(f.brandid, 0) as brandid, "
               "nullif(f.goodstypeid, 0) as goodstypeid, case when t.parentid > 0 then t.parentid else "
               "nullif(f.goodstypeid, 0) end as by_goodstypeid, "
               "g.qty, g.amount, g.goodsamount, coalesce((select -sum(j.amount) from st_stockjournal j where "
               "j.family = 50 and j.detailid = g.goodsdetailid and j.kind = %6), g.qty * g.costprice) as costamount "
               "from aa_goodsdetail g join "
               "aa_workdetail w on w.workdetailid = g.workdetailid and w.billtype = %6 join %4 h on h.%3 = "
               "w.referbillid join aa_goods f on f.goodsid = g.goodsid left join aa_goodstype t on t.goodstypeid = "
               "f.goodstypeid where h.billstate = %7 and w.billstate <> 20 and g.qty <> 0%9")
        .arg(d.formatDate(QStringLiteral("h.billdate"), 23), d.formatDate(QStringLiteral("h.empdate"), 23), key, table)
        .arg(2 + kind)
        .arg(kind)
        .arg(kind == 0 ? 3 : 4)
        .arg(queries::billDay(d, QStringLiteral("h.billdate")),
             queries::periodsBound(QStringLiteral("h.billdate"), QStringLiteral("h.empdate"), days));
}

// The sale lines as the reports read them (alias a). A line's billdate is its bill's day,
// as an order's is: a sale bill saved with a time of day ("2026-06-30 18:30") is in the
// ranking's " and a.billdate<='2026-06-30'" as it is in that day's row of the day report
// and in the lines behind it. Within days (when they have an
// end) each part reads only the bills or orders of those days, by their date indexes:
// the sale bills lead (queries::billLines) and their lines' goods is no column of an index
// (b.goodsid + 0), so that a condition on the goods reads the lines of those bills, not
// every line of the goods of the years by the goods' index.
QString linesOf(Connection &db, const Periods &days)
{
    const auto &d = db.dialect();
    const queries::BillLines head = queries::billLines(QStringLiteral("ss_sale"), QStringLiteral("ss_saledetail"),
                                                       QStringLiteral("saleid"), days, QStringLiteral("s"));
    return QStringLiteral(
               "(select s.saleid, s.billcode, %9 as billdate, s.empdate, %1 as by_billdate, %2 as by_empdate, "
               "s.billstate, s.billtype, s.typeflag, s.saletype, nullif(s.customerid, 0) as customerid, "
               "nullif(s.departmentid, 0) as departmentid, s.linkman, s.invoiceno, s.opid, s.empid, "
               "s.salesmanid as billsalesmanid, coalesce(nullif(b.salesmanid, 0), nullif(s.salesmanid, 0)) "
               "as salesmanid, b.saledetailid, %8 as goodsid, b.storeid, nullif(f.brandid, 0) as brandid, "
               "nullif(f.goodstypeid, 0) as goodstypeid, case when t.parentid > 0 then t.parentid else "
               "nullif(f.goodstypeid, 0) end as by_goodstypeid, b.qty, b.amount, b.goodsamount, "
               "b.qty * b.costprice as costamount "
               "from %6 join aa_goods f on f.goodsid = b.goodsid "
               "left join aa_goodstype t on t.goodstypeid = f.goodstypeid where 1 = 1%7%5 union all %3 union all %4) a")
        .arg(d.formatDate(QStringLiteral("s.billdate"), 23), d.formatDate(QStringLiteral("s.empdate"), 23),
             serviceLinesOf(db, 0, days), serviceLinesOf(db, 1, days),
             queries::periodsBound(QStringLiteral("s.billdate"), QStringLiteral("s.empdate"), days))
        .arg(head.from, head.where, days.bounded() ? QStringLiteral("b.goodsid + 0") : QStringLiteral("b.goodsid"),
             queries::billDay(d, QStringLiteral("s.billdate")));
}

// What a client's condition may name of the lines.
gate::Relation linesRelation()
{
    using gate::ValueType;
    QList<gate::Column> columns;
    for (const char *c : {"saleid", "billtype", "typeflag", "saletype", "customerid", "departmentid", "salesmanid",
                          "goodsid", "storeid", "brandid", "goodstypeid", "by_goodstypeid"})
        columns.append({QString::fromLatin1(c), ValueType::Integer});
    columns.append({QStringLiteral("billcode"), ValueType::Text, 50});
    columns.append({QStringLiteral("billdate"), ValueType::DateTime});
    columns.append({QStringLiteral("empdate"), ValueType::DateTime});
    columns.append({QStringLiteral("by_billdate"), ValueType::Text, 10});
    columns.append({QStringLiteral("by_empdate"), ValueType::Text, 10});
    return {QStringLiteral("a"), QString(), columns};
}

const QStringList kGroups = {QStringLiteral("saleout"), QStringLiteral("salein"), QStringLiteral("install"),
                             QStringLiteral("repair"), QStringLiteral("total")};

// The columns withheld under 2702602, and the cost they are made of.
QStringList costColumns()
{
    QStringList out;
    for (const QString &g : kGroups)
        out << QStringLiteral("by_%1_profit").arg(g);
    out << QStringLiteral("by_saleoutin_profit") << QStringLiteral("by_profit") << QStringLiteral("costprice")
        << QStringLiteral("costamount");
    return out;
}

// The service groups' profits withheld by the restrictions on their orders' profit.
QStringList serviceProfits(const char *group)
{
    return {QStringLiteral("by_%1_profit").arg(QString::fromLatin1(group)), QStringLiteral("by_total_profit"),
            QStringLiteral("by_saleoutin_profit")};
}

// The bills a report reads for the operator: audited, within the sale list's scope.
queries::Entry billsOf(int number, const QString &where)
{
    queries::Entry e;
    e.number = number;
    e.where = QStringLiteral("a.billstate = 1") + where;
    e.scopes = {
        {queries::ScopeKind::OwnBusiness, QStringLiteral("a.billsalesmanid = {op}")},
        {queries::ScopeKind::Departments, QStringLiteral("exists (select 1 from aa_staffdepartment sd where "
                                                         "sd.departmentid = a.departmentid and sd.staffid = {op})")}};
    e.masked = {{QStringLiteral("2702602"), costColumns()},
                {QStringLiteral("2701902"), serviceProfits("install")},
                {QStringLiteral("2702002"), serviceProfits("repair")}};
    return e;
}

// The twenty measures: 出库, 退货, 安装, 维修 and 合计, each 数量, 金额, 价税合计, 毛利.
QString measures()
{
    const QStringList expr = {QStringLiteral("a.qty"), QStringLiteral("a.amount"), QStringLiteral("a.goodsamount"),
                              QStringLiteral("a.amount - a.costamount")};
    const QStringList names = {QStringLiteral("qty"), QStringLiteral("amt"), QStringLiteral("total"),
                               QStringLiteral("profit")};
    QStringList out;
    for (int m = 0; m < 4; ++m)
        out << QStringLiteral("sum(case when a.billtype = 0 then %1 else 0 end) as by_saleout_%2")
                   .arg(expr[m], names[m]);
    for (int m = 0; m < 4; ++m)
        out << QStringLiteral("sum(case when a.billtype = 1 then %1 else 0 end) as by_salein_%2")
                   .arg(expr[m], names[m]);
    for (int kind = 0; kind < 2; ++kind)
        for (int m = 0; m < 4; ++m)
            out << QStringLiteral("sum(case when a.billtype = %1 then %2 else 0 end) as by_%3_%4")
                       .arg(2 + kind)
                       .arg(expr[m], kind == 0 ? QStringLiteral("install") : QStringLiteral("repair"), names[m]);
    for (int m = 0; m < 4; ++m)
        out << QStringLiteral("sum(case when a.billtype = 1 then -(%1) else %1 end) as by_total_%2")
                   .arg(expr[m], names[m]);
    return out.join(QStringLiteral(", "));
}

// The fixed range of a day or month report (days the server made, written as literals),
// over the lines' own date, which the sale bills' date index serves: a line's day is in
// [from, bound) exactly when its date is, whatever time it bears.
QString rangeOf(const QDate &from, const QDate &bound)
{
    return QStringLiteral(" and ") + queries::rangeCondition(QStringLiteral("a.billdate"), from, bound);
}

queries::TradeReport reportOver(Connection &db, int number, const QString &where, const Periods &days)
{
    queries::TradeReport t;
    t.bills = billsOf(number, where);
    t.relations = {linesRelation()};
    t.from = linesOf(db, days);
    return t;
}

// The days a client's condition asks for, by the bill's date and audit date or their day
// texts.
Periods daysOf(const QString &condition)
{
    return {queries::conditionDays(condition, {QStringLiteral("a.billdate"), QStringLiteral("a.by_billdate")}),
            queries::conditionDays(condition, {QStringLiteral("a.empdate"), QStringLiteral("a.by_empdate")})};
}

RowPacket dayReport(Connection &db, const gate::Gate &g, const servicerules::ReportRequest &q)
{
    const ConditionDays days{queries::reportDay(q.dateFrom), queries::reportDay(q.dateTo).addDays(1)};
    queries::TradeReport t = reportOver(db, kDay, rangeOf(days.first, days.bound), {days, {}});
    t.select = QStringLiteral("a.by_billdate as by_curdate, ") + measures();
    t.tail = QStringLiteral(" group by a.by_billdate order by a.by_billdate");
    return queries::runTradeReport(db, g, q, t);
}

RowPacket monthReport(Connection &db, const gate::Gate &g, const servicerules::ReportRequest &q)
{
    const ConditionDays days{queries::reportMonth(q.dateFrom), queries::reportMonth(q.dateTo)};
    queries::TradeReport t = reportOver(db, kMonth, rangeOf(days.first, days.bound), {days, {}});
    const auto &d = db.dialect();
    const QString month = d.substring(QStringLiteral("a.by_billdate"), QStringLiteral("1"), QStringLiteral("4")) +
                          QStringLiteral(" || ") +
                          d.substring(QStringLiteral("a.by_billdate"), QStringLiteral("6"), QStringLiteral("2"));
    t.select = month + QStringLiteral(" as by_curmonth, ") + measures();
    t.tail = QStringLiteral(" group by %1 order by %1").arg(month);
    return queries::runTradeReport(db, g, q, t);
}

// A ranking: its key over the lines and the table that names the ranked item.
struct Ranking {
    const char *key, *table, *id, *name;
    bool goods; // the product columns
};
const Ranking kRankings[] = {
    {"a.goodsid", "aa_goods", "goodsid", "g.tablecode", true},
    {"a.brandid", "aa_brand", "brandid", "g.name", false},
    {"a.by_goodstypeid", "aa_goodstype", "goodstypeid", "g.name", false},
    {"a.goodstypeid", "aa_goodstype", "goodstypeid", "g.name", false},
    {"a.customerid", "aa_company", "companyid", "g.name", false},
    {"a.departmentid", "aa_department", "departmentid", "g.name", false},
    {"a.salesmanid", "aa_staff", "staffid", "g.name", false},
};

RowPacket rankingReport(Connection &db, const gate::Gate &g, const servicerules::ReportRequest &q, const Ranking &r)
{
    // The second condition narrows as the first does; each passes the gate.
    servicerules::ReportRequest first = q;
    first.condition1 = q.condition1 + q.condition2;
    queries::TradeReport t = reportOver(db, kRanking, QString(), daysOf(first.condition1));
    const QString key = QString::fromLatin1(r.key), name = QString::fromLatin1(r.name);
    t.from += QStringLiteral(" left join %1 g on g.%2 = %3")
                  .arg(QString::fromLatin1(r.table), QString::fromLatin1(r.id), key);
    QString goods = QStringLiteral("cast(null as varchar(100)) as by_goodsname, cast(null as varchar(100)) as "
                                   "by_goodsmodal, cast(null as varchar(50)) as by_goodsunit");
    // The lines without the item, their column empty or 0, make one row of by_id 0.
    const QString id = QStringLiteral("coalesce(%1, 0)").arg(key);
    QString groupBy = id + QStringLiteral(", ") + name;
    if (r.goods) {
        t.from += QStringLiteral(" left join aa_unit u on u.unitid = g.unitid");
        goods = QStringLiteral("g.name as by_goodsname, g.goodsmodal as by_goodsmodal, u.name as by_goodsunit");
        groupBy += QStringLiteral(", g.name, g.goodsmodal, u.name");
    }
    t.select = QStringLiteral("%1 as by_id, %2 as by_name, ").arg(id, name) + goods + QStringLiteral(", ") + measures();
    t.tail = QStringLiteral(" group by %1 order by by_total_total desc, by_name, by_id").arg(groupBy);
    return queries::runTradeReport(db, g, first, t);
}

RowPacket linesReport(Connection &db, const gate::Gate &g, const servicerules::ReportRequest &q)
{
    queries::TradeReport t = reportOver(db, kLines, QString(), daysOf(q.condition1));
    t.from += QStringLiteral(
        " left join aa_company c on c.companyid = a.customerid "
        "left join aa_department d on d.departmentid = a.departmentid left join aa_staff s on s.staffid = a.salesmanid "
        "left join aa_staff o on o.staffid = a.opid left join aa_staff e on e.staffid = a.empid "
        "left join aa_store k on k.storeid = a.storeid join aa_goods f on f.goodsid = a.goodsid "
        "left join aa_unit u on u.unitid = f.unitid");
    const QString sign = QStringLiteral("case when a.billtype = 1 then -1 else 1 end");
    t.select = QStringLiteral(
                   "a.saleid as by_id, case when a.billtype = 2 then '安装业务' when a.billtype = 3 then '维修业务' "
                   "when a.billtype = 1 then case when a.typeflag = 0 then '零售退货' else "
                   "'批发退货' end else case when a.typeflag = 0 then '零售出库' else '批发出库' end end "
                   "as by_typeflag, case a.saletype when 0 then '普通销售' when 1 then '家电下乡' when 2 then "
                   "'以旧换新' when 5 then '节能补贴' else '' end as by_saletype, a.billdate as by_billdate, "
                   "a.billcode as by_billcode, c.name as by_customer, a.linkman as by_linkman, "
                   "d.name as by_department, s.name as by_salesman, o.name as by_op, e.name as by_emp, "
                   "a.empdate as by_empdate, a.invoiceno as by_invoiceno, k.name as by_store, "
                   "f.tablecode as by_goodsno, f.name as by_goodsname, f.goodsmodal as by_goodsmodal, "
                   "u.name as by_goodsunit, %1 * a.qty as by_saleoutin_qty, %1 * a.amount as by_saleoutin_amt, "
                   "%1 * a.goodsamount as by_saleoutin_total, %1 * (a.amount - a.costamount) as by_saleoutin_profit")
                   .arg(sign);
    t.tail = QStringLiteral(" order by a.billdate, a.saleid, a.saledetailid");
    return queries::runTradeReport(db, g, q, t);
}

// 销售单品分析: the goods' and its class's figures of one year, month by month. The months
// and the year are added up here as binary fractions, on either backend: each cell is
// answered as the decimal it stands for (report_figures.h), so that a year's profit of
// 0.1 + 0.2 - 0.3 is 0, not 5.6e-17 (shown as -0.00 in another order).
RowPacket oneProductReport(Connection &db, const gate::Gate &g, const servicerules::ReportRequest &q)
{
    static const char *const kRows[] = {"出库数量", "出库金额",     "退货数量",    "退货金额",
                                        "毛利",     "同类出库数量", "同类出库金额"};
    RowPacket out;
    out.fields = {{QStringLiteral("by_flag"), FieldType::String, 20}, {QStringLiteral("by_total"), FieldType::Decimal}};
    for (int m = 1; m <= 12; ++m)
        out.fields.append({QStringLiteral("by_month%1").arg(m), FieldType::Decimal});
    QVector<QVector<double>> sums(std::size(kRows), QVector<double>(13, 0.0));
    QVector<bool> nulls(std::size(kRows), false);
    if (q.goodsId > 0) {
        if (q.year < 1900 || q.year > 9999)
            throw FragmentRefused(QStringLiteral("not a year: %1").arg(q.year));
        QString where = rangeOf(QDate(q.year, 1, 1), QDate(q.year + 1, 1, 1)) +
                        QStringLiteral(" and a.billtype in (0, 1)") +
                        QStringLiteral(" and (a.goodsid = %1 or coalesce(a.goodstypeid, 0) = %2)")
                            .arg(q.goodsId)
                            .arg(q.goodsTypeId);
        if (q.departmentId > 0)
            where += QStringLiteral(" and a.departmentid = %1").arg(q.departmentId);
        queries::TradeReport t =
            reportOver(db, kOneProduct, where, {ConditionDays{QDate(q.year, 1, 1), QDate(q.year + 1, 1, 1)}, {}});
        const auto &d = db.dialect();
        const QString month =
            QStringLiteral("cast(%1 as integer)")
                .arg(d.substring(QStringLiteral("a.by_billdate"), QStringLiteral("6"), QStringLiteral("2")));
        t.select = QStringLiteral("%1 as by_month, a.billtype as by_billtype, case when a.goodsid = %2 then 1 else 0 "
                                  "end as by_own, sum(a.qty) as by_qty, sum(a.goodsamount) as by_amt, "
                                  "sum(a.amount - a.costamount) as by_profit")
                       .arg(month)
                       .arg(q.goodsId);
        t.tail = QStringLiteral(" group by %1, a.billtype, case when a.goodsid = %2 then 1 else 0 end")
                     .arg(month)
                     .arg(q.goodsId);
        servicerules::ReportRequest none = q;
        none.condition1.clear();
        const RowPacket rows = queries::runTradeReport(db, g, none, t);
        const QStringList masked =
            queries::maskedFor(t.bills, queries::viewerOf(db, t.bills, q.operatorId, q.administrator, q.codes));
        nulls[4] = masked.contains(QStringLiteral("by_profit"));
        for (int r = 0; r < rows.rows.size(); ++r) {
            const int m = rows.value(r, "by_month").toInt();
            if (m < 1 || m > 12)
                continue;
            const bool own = rows.value(r, "by_own").toInt() == 1, back = rows.value(r, "by_billtype").toInt() == 1;
            const double qty = rows.value(r, "by_qty").toDouble(), amt = rows.value(r, "by_amt").toDouble();
            const double profit = rows.value(r, "by_profit").toDouble();
            auto add = [&](int row, double v) {
                sums[row][m] += v;
                sums[row][0] += v;
            };
            if (own) {
                add(back ? 2 : 0, qty);
                add(back ? 3 : 1, amt);
                add(4, back ? -profit : profit);
            }
            if (!back) {
                add(5, qty);
                add(6, amt);
            }
        }
    }
    for (int r = 0; r < int(std::size(kRows)); ++r) {
        QVector<QVariant> row = {QString::fromUtf8(kRows[r])};
        for (int m = 0; m <= 12; ++m)
            row.append(nulls[r] ? QVariant() : QVariant(queries::exactFigure(sums[r][m])));
        out.rows.append(row);
    }
    return out;
}

const bool registered = [] {
    servicerules::setReport(kSalesFamily, kDay, dayReport);
    servicerules::setReport(kSalesFamily, kMonth, monthReport);
    for (int kind = 0; kind < int(std::size(kRankings)); ++kind)
        servicerules::setReport(kSalesFamily, kRanking + kind,
                                [kind](Connection &db, const gate::Gate &g, const servicerules::ReportRequest &q) {
                                    return rankingReport(db, g, q, kRankings[kind]);
                                });
    servicerules::setReport(kSalesFamily, kLines, linesReport);
    servicerules::setReport(kSalesFamily, kOneProduct, oneProductReport);
    return true;
}();

} // namespace
