// SPDX-License-Identifier: GPL-3.0-or-later
// The stock in and out reports (RE_AllReport family 2) over the stock ledger's journal:
// 5 the incoming lines summed per goods, 6 the incoming lines, 7 and 8 the same for the
// outgoing lines, 9 every line (in and out) of the goods the condition names, the
// value changes of the cost price adjustments among them (the stock summary's 调价入库
// and 调价出库, so that the lines behind a summary row add up to it). The
// report forms' conditions (elements 4 and 5, both fragments beginning with " and ")
// name a the movement line with its bill, b the goods and z the goods class, and pass
// the fragment gate against those.
//
// Business rules:
// - A movement is one journal line with a quantity (a revaluation's lines move none):
//   every bill kind that moves stock posts through the ledger, so the journal holds
//   every movement; its bill's header (code, dates, department, salesman, operator,
//   auditor) is read by the line's family and kind (the goods a work order used: its
//   order's department and salesman). The opening stock of a store row
//   has no bill: its date is the time it was posted.
// - by_billtype is the movement's kind as the stock lists name it, with 入库 or 出库 by
//   the line's sign, always one of the names the reports' type lists offer (the
//   stock summary counts every movement when all of them are ticked): a store row's
//   opening stock, an engineering order's generated bill and the goods of its work
//   orders are 其它入库 / 其它出库, as
//   an in/out bill of no source is; a scrap bill is 报废, a refurbish bill 翻新 and a
//   waste write-off 核销. by_referbilltype / by_referbillid name the bill
//   the 单据 command opens (1, 2, 3, 10, 11 in/out bills, 4 transfers, 5 counts, 6 and 7
//   dismantling and assembly, 8 reconditioning, 9 requisitions, 12 installation and 13
//   repair orders, 14 waste write-offs; 0 none).
// - Quantities and amounts are unsigned; the amount is the ledger's value of the line
//   (the store's cost for an outgoing line).
// - billdate is the day of the movement's bill (its midnight): a generated stock bill,
//   a work order and a store row's opening stock bear the time they were made, and a
//   range of days the forms send (" and a.billdate<='2026-06-20'") takes in the whole
//   of its last day.
// - The operator's data scope is the stock lists': an operator bound to stores sees the
//   movements of those stores; else under 2700202 the bills he is salesman of, else the
//   bills of his departments; never for administrators.
// - Under 2702602 a non-administrator receives 金额 as null and may not name the amount.
#include "stock_movements.h"

#include "report_ranges.h"
#include "server/procs/stock_serial.h"
#include "trade_reports.h"

namespace {

namespace gate = vendrel::gate;
namespace queries = vendrel::server::queries;
namespace servicerules = vendrel::server::servicerules;
using vendrel::RowPacket;
using vendrel::db::Connection;
using vendrel::server::queries::Periods;

constexpr int kStockFamily = 2;
const QString kCostRestriction = QStringLiteral("2702602");

enum class Side { In, Out, Both };
enum class Shape { ByGoods, Lines };

struct StockReport {
    int number;
    Side side;
    Shape shape;
};

const StockReport kReports[] = {
    {5, Side::In, Shape::ByGoods}, {6, Side::In, Shape::Lines},   {7, Side::Out, Shape::ByGoods},
    {8, Side::Out, Shape::Lines},  {9, Side::Both, Shape::Lines},
};

// One bill kind whose lines the journal holds: its header (alias h) and what names it.
struct MovementKind {
    int family, kind;
    QString header, key;
    QString name;       // the kind's name before 入库 / 出库, an SQL text expression
    QString referType;  // by_referbilltype, an SQL integer expression
    QString joins = {}; // further joins (partners)
    QString company = QStringLiteral("cast(null as varchar(100))");
    QString invoiceno = QStringLiteral("cast(null as varchar(50))");
};

const QString kDirection = QStringLiteral("(case when j.qty > 0 then '入库' else '出库' end)");

QList<MovementKind> movementKinds()
{
    const vendrel::server::serials::PartnerColumns partner =
        vendrel::server::serials::partnerColumns(QStringLiteral("p"));
    return {
        {2, 0, "st_inout", "inoutid",
         "case h.referbilltype when 1 then '采购' when 21 then '采购' when 2 then '零售' when 22 then '零售' "
         "when 3 then '批发' when 23 then '批发' when 4 then '配送送货' when 24 then '配送送货' "
         "when 5 then '配送拉货' when 25 then '配送拉货' else '其它' end",
         "case when h.referbilltype = 0 then 10 when h.referbilltype in (1, 21) then 1 "
         "when h.referbilltype in (2, 22) then 2 when h.referbilltype in (3, 23) then 3 else 11 end",
         vendrel::server::serials::partnerJoins(QStringLiteral("h"), QStringLiteral("p")), partner.name,
         partner.invoiceno},
        {2, 1, "st_allot", "allotid", "'调拨'", "4"},
        {2, 2, "st_bal", "balid", "'盘点'", "5"},
        {2, 3, "st_discombin", "discombinid", "case h.billtype when 0 then '拆卸' else '组装' end", "6 + h.billtype"},
        {2, 4, "st_disrecondition", "disreconditionid", "case h.billtype when 0 then '报废' else '翻新' end", "8"},
        {2, 6, "st_wastemanage", "wastemanageid", "'核销'", "14",
         "left join aa_company pc on pc.companyid = h.providerid", "pc.name"},
        {2, 8, "st_draw", "drawid", "case h.billtype when 0 then '领良品' when 1 then '退良品' else '退废品' end", "9"},
    };
}

// The journal line's goods as the parts select it. Within days (when they have an end)
// it is no column of an index (j.goodsid + 0), so that a condition on the goods reads the
// lines of the days' bills by the journal's index of bills or times, not every line of
// the goods of the years by its index of goods; without an end that index serves.
QString goodsOf(const Periods &days)
{
    return days.bounded() ? QStringLiteral("j.goodsid + 0") : QStringLiteral("j.goodsid");
}

// Returns plain text for the journal columns every part selects.
QString journalColumns(const Periods &days)
{
    return QStringLiteral("j.stockjournalid, %2 as goodsid, j.storeid, j.typeflag, abs(j.qty) as qty, "
                          "abs(j.amount) as amount, %1 as inoutflag")
        .arg(kDirection, goodsOf(days));
}

// " and j.billid in (the bills of the days)" and the same days on the part's own header
// (h, the bill of that key), which PostgreSQL reads by its date index and then the
// lines of each bill by the journal's, where it would else read every header of the
// years to hash them against the bills of the days; empty for days without an end.
QString billsOfDays(const QString &header, const QString &key, const Periods &days)
{
    const QString bound = queries::periodsBound(QStringLiteral("x.billdate"), QStringLiteral("x.empdate"), days);
    if (bound.isEmpty())
        return QString();
    return QStringLiteral(" and j.billid in (select x.%1 from %2 x where 1 = 1%3)").arg(key, header, bound) +
           queries::periodsBound(QStringLiteral("h.billdate"), QStringLiteral("h.empdate"), days);
}

// The movements of a bill kind as rows of alias a.
// Within days (when it has an end) only the lines of the bills of those days, which
// the bills' date indexes and the journal's index by bill give.
QString partOf(const vendrel::db::Dialect &d, const MovementKind &k, const Periods &days)
{
    // The returns keep their own names: 采购退货 goes out, 零售退货 and 批发退货 come in.
    const QString billType =
        k.header == QLatin1String("st_inout")
            ? QStringLiteral("case h.referbilltype when 21 then '采购退货' when 22 then '零售退货' "
                             "when 23 then '批发退货' else (%1) || %2 end")
                  .arg(k.name, kDirection)
            : QStringLiteral("(%1) || %2").arg(k.name, kDirection);
    return QStringLiteral("select %1, %11 as billdate, h.empdate, h.billcode, h.departmentid, h.salesmanid, "
                          "h.opid, h.empid, %2 as billtype, %3 as referbilltype, h.%4 as referbillid, %5 as company, "
                          "%6 as invoiceno from st_stockjournal j join %7 h on h.%4 = j.billid %8 "
                          "where j.family = %9 and j.kind = %10 and j.qty <> 0")
               .arg(journalColumns(days), billType, k.referType, k.key, k.company, k.invoiceno, k.header, k.joins)
               .arg(k.family)
               .arg(k.kind)
               .arg(queries::billDay(d, QStringLiteral("h.billdate"))) +
           billsOfDays(k.header, k.key, days);
}

// The goods used by installation (kind 0), repair (kind 1) and engineering (kind 2)
// work orders (family 50): the order is the bill, with its department and salesman, and
// its work order carries the code and date. An engineering order's goods are 其它出库 (as
// its generated bill is), with no bill for the 单据 command.
QString workOrderPart(const vendrel::db::Dialect &d, const Periods &days)
{
    const QString bound = queries::daysBound(QStringLiteral("w.billdate"), days.billed);
    return QStringLiteral(
               "select %1, %3 as billdate, j.optime as empdate, wd.billcode, coalesce(oi.departmentid, "
               "orr.departmentid, oe.departmentid) as departmentid, coalesce(oi.salesmanid, orr.salesmanid, "
               "oe.salesmanid) as salesmanid, j.opid, j.opid as empid, "
               "(case j.kind when 0 then '安装使用' when 1 then '维修使用' else '其它' end) || %2 as billtype, "
               "case when j.kind < 2 then 12 + j.kind else 0 end as referbilltype, case when j.kind < 2 then "
               "j.billid else 0 end as referbillid, cast(null as varchar(100)) as company, "
               "cast(null as varchar(50)) as invoiceno from st_stockjournal j "
               "left join aa_goodsdetail gd on gd.goodsdetailid = j.detailid "
               "left join aa_workdetail wd on wd.workdetailid = gd.workdetailid "
               "left join is_install oi on j.kind = 0 and oi.installid = j.billid "
               "left join rp_repair orr on j.kind = 1 and orr.repairid = j.billid "
               "left join ep_engineering oe on j.kind = 2 and oe.engineeringid = j.billid "
               "where j.family = 50 and j.kind in (0, 1, 2) and j.qty <> 0")
               .arg(journalColumns(days), kDirection, queries::billDay(d, QStringLiteral("wd.billdate"))) +
           queries::daysBound(QStringLiteral("j.optime"), days.audited) +
           (bound.isEmpty() ? QString()
                            : QStringLiteral(" and j.detailid in (select g.goodsdetailid from aa_goodsdetail g join "
                                             "aa_workdetail w on w.workdetailid = g.workdetailid where 1 = 1") +
                                  bound + QStringLiteral(")"));
}

QString openingPart(const vendrel::db::Dialect &d, const Periods &days)
{
    return QStringLiteral(
               "select %1, %3 as billdate, j.optime as empdate, cast(null as varchar(50)) as billcode, "
               "cast(null as integer) as departmentid, cast(null as integer) as salesmanid, j.opid, j.opid as "
               "empid, '其它' || %2 as billtype, 0 as referbilltype, 0 as referbillid, "
               "cast(null as varchar(100)) as company, cast(null as varchar(50)) as invoiceno "
               "from st_stockjournal j where j.family = 0 and j.kind = 0 and j.qty <> 0")
               .arg(journalColumns(days), kDirection, queries::billDay(d, QStringLiteral("j.optime"))) +
           queries::periodsBound(QStringLiteral("j.optime"), QStringLiteral("j.optime"), days);
}

// The value changes of the cost price adjustments (family 2, kind 5) in the stores: no
// quantity, 调价入库 for a rise of the value, 调价出库 for a fall.
QString revaluationPart(const vendrel::db::Dialect &d, const Periods &days)
{
    const QString direction = QStringLiteral("(case when j.amount > 0 then '入库' else '出库' end)");
    return QStringLiteral("select j.stockjournalid, %3 as goodsid, j.storeid, j.typeflag, abs(j.qty) as qty, "
                          "abs(j.amount) as amount, %1 as inoutflag, %2 as billdate, h.empdate, h.billcode, "
                          "h.departmentid, h.salesmanid, h.opid, h.empid, '调价' || %1 as billtype, "
                          "0 as referbilltype, h.adjustid as referbillid, cast(null as varchar(100)) as company, "
                          "cast(null as varchar(50)) as invoiceno from st_stockjournal j join st_adjust h on "
                          "h.adjustid = j.billid where j.family = 2 and j.kind = 5 and j.storeid <> 0 and "
                          "j.amount <> 0")
               .arg(direction, queries::billDay(d, QStringLiteral("h.billdate")), goodsOf(days)) +
           billsOfDays(QStringLiteral("st_adjust"), QStringLiteral("adjustid"), days);
}

QString movements(const vendrel::db::Dialect &d, bool withRevaluations = false, const Periods &days = {})
{
    QStringList parts;
    for (const MovementKind &k : movementKinds())
        parts << partOf(d, k, days);
    parts << workOrderPart(d, days) << openingPart(d, days);
    if (withRevaluations)
        parts << revaluationPart(d, days);
    return QStringLiteral("(") + parts.join(QStringLiteral(" union all ")) + QStringLiteral(") a");
}

QList<gate::Column> movementColumns()
{
    const auto col = [](const char *name, gate::ValueType type) {
        return gate::Column{QString::fromLatin1(name), type};
    };
    QList<gate::Column> c;
    for (const char *n : {"stockjournalid", "goodsid", "storeid", "typeflag", "departmentid", "salesmanid", "opid",
                          "empid", "referbilltype", "referbillid"})
        c << col(n, gate::ValueType::Integer);
    for (const char *n : {"qty", "amount"})
        c << col(n, gate::ValueType::Decimal);
    for (const char *n : {"billdate", "empdate"})
        c << col(n, gate::ValueType::DateTime);
    for (const char *n : {"inoutflag", "billcode", "billtype", "company", "invoiceno"})
        c << col(n, gate::ValueType::Text);
    return c;
}

queries::Entry movementsOf(const StockReport &r)
{
    queries::Entry e;
    e.number = r.number;
    switch (r.side) {
    case Side::In:
        e.where = QStringLiteral("a.inoutflag = '入库'");
        break;
    case Side::Out:
        e.where = QStringLiteral("a.inoutflag = '出库'");
        break;
    case Side::Both:
        e.where = QStringLiteral("1 = 1");
        break;
    }
    e.scopes = queries::stockMovementScopes();
    e.masked = {{kCostRestriction, {QStringLiteral("by_inout_amt"), QStringLiteral("amount")}}};
    return e;
}

const QString kGoodsJoins = QStringLiteral(" join aa_goods b on b.goodsid = a.goodsid left join aa_goodstype z on "
                                           "z.goodstypeid = b.goodstypeid left join aa_unit u on u.unitid = b.unitid");

QString selectOf(Shape shape)
{
    if (shape == Shape::ByGoods)
        return QStringLiteral("b.goodsid as goodsid, b.tablecode as by_name, b.name as by_goodsname, "
                              "b.goodsmodal as by_goodsmodal, u.name as by_goodsunit, sum(a.qty) as by_inout_qty, "
                              "sum(a.amount) as by_inout_amt");
    return QStringLiteral(
        "a.inoutflag as by_inoutflag, a.billtype as by_billtype, a.billdate as by_billdate, a.billcode as by_billcode, "
        "a.company as by_company, d.name as by_department, s.name as by_salesman, o.name as by_op, e.name as by_emp, "
        "a.empdate as by_empdate, a.invoiceno as by_invoiceno, t.name as by_store, b.tablecode as by_goodsno, "
        "b.name as by_goodsname, b.goodsmodal as by_goodsmodal, u.name as by_goodsunit, a.qty as by_inout_qty, "
        "a.amount as by_inout_amt, a.referbilltype as by_referbilltype, a.referbillid as by_referbillid, "
        "a.goodsid as goodsid");
}

QString fromOf(const vendrel::db::Dialect &d, const StockReport &r, const Periods &days)
{
    const Shape shape = r.shape;
    QString from = movements(d, r.side == Side::Both, days) + kGoodsJoins;
    if (shape == Shape::Lines)
        from += QStringLiteral(" left join aa_department d on d.departmentid = a.departmentid "
                               "left join aa_staff s on s.staffid = a.salesmanid "
                               "left join aa_staff o on o.staffid = a.opid left join aa_staff e on e.staffid = a.empid "
                               "left join aa_store t on t.storeid = a.storeid");
    return from;
}

QString tailOf(Shape shape)
{
    if (shape == Shape::ByGoods)
        return QStringLiteral(" group by b.goodsid, b.tablecode, b.name, b.goodsmodal, u.name "
                              "order by b.tablecode, b.goodsid");
    return QStringLiteral(" order by a.billdate, a.stockjournalid");
}

RowPacket stockReport(Connection &db, const gate::Gate &g, const servicerules::ReportRequest &q, const StockReport &r)
{
    // Both conditions are fragments beginning with " and ": the bill's and the goods'
    // pass the gate as one.
    servicerules::ReportRequest both = q;
    both.condition1 = q.condition2 + q.condition1;
    // The days the condition asks for read the movements of the bills of those days.
    const Periods days = {queries::conditionDays(both.condition1, {QStringLiteral("a.billdate")}),
                          queries::conditionDays(both.condition1, {QStringLiteral("a.empdate")})};
    return queries::runTradeReport(db, g, both,
                                   {.bills = movementsOf(r),
                                    .relations = {{QStringLiteral("a"), QString(), movementColumns()},
                                                  {QStringLiteral("b"), QStringLiteral("aa_goods"), {}},
                                                  {QStringLiteral("z"), QStringLiteral("aa_goodstype"), {}}},
                                    .select = selectOf(r.shape),
                                    .from = fromOf(db.dialect(), r, days),
                                    .tail = tailOf(r.shape)});
}

const bool registered = queries::registerReports(kStockFamily, kReports, stockReport);

} // namespace

namespace vendrel::server::queries {

QString stockMovements(const db::Dialect &d, bool withRevaluations) { return movements(d, withRevaluations); }

QString stockMovements(const db::Dialect &d, bool withRevaluations, const Periods &days)
{
    return movements(d, withRevaluations, days);
}

QString billDay(const db::Dialect &d, const QString &expr)
{
    return d.isPostgres() ? QStringLiteral("date_trunc('day', %1)").arg(expr)
                          : QStringLiteral("datetime(date(%1))").arg(expr);
}

QList<gate::Column> stockMovementColumns() { return movementColumns(); }

QList<DataScope> stockMovementScopes()
{
    return {storeScope(QStringLiteral("a.storeid")),
            {ScopeKind::OwnBusiness, QStringLiteral("a.salesmanid = {op}")},
            {ScopeKind::Departments, QStringLiteral("exists (select 1 from aa_staffdepartment sd where "
                                                    "sd.departmentid = a.departmentid and sd.staffid = {op})")}};
}

} // namespace vendrel::server::queries
