// SPDX-License-Identifier: GPL-3.0-or-later
// The stock reports of service work (RE_AllReport family 2): the goods bought outside
// for installation and repair orders, summed per goods (14) and line by line (15), and
// the staff draws: per goods what a staff member drew and returned, used and still owes
// in waste (10), and the lines behind it (11). The conditions (elements 2 to 5, each a
// run of fragments beginning with " and ") name a the line with its bill, b the goods
// and z the goods class, and pass the fragment gate against those.
//
// Business rules:
// - An outside purchase is a goods line of a work order (aa_goodsdetail) marked outbuy,
//   with a quantity, of a work order and an order that are not cancelled (billstate 20);
//   it moves no stock. Its bill type is 安装使用外购 (installation, by_referbilltype 12)
//   or 维修使用外购 (repair, 13), its date and code the work order's, its department,
//   salesman and auditor the order's, its company the order's customer, its amount the
//   quantity at the outside cost price (costprice).
// - The draws count for one staff store (a.storeid) and one staff member (a.salesmanid):
//   audited requisitions (st_draw, billstate 1): 领良品 into his store (by_d1), 退良品 out
//   of it (by_d2), his bills; 退废品 of the waste of lines used from it (by_d3, the line's
//   store and the line's technician, below, else the bill's staff member); and the goods
//   lines of work orders he works on as technician that left his store (outflag 1): used
//   out of warranty (by_d6, chargeflag 0), under warranty (by_d5, 1) or free (by_d7, any
//   other); by_d4 is what of the in-warranty use audited 退废品 have not taken back yet.
//   A use line left one store once: it counts once, for one technician of its work
//   order, the one bound to the line's store (aa_staffstore), else the first one entered
//   (none: for no one; stockdraw::partLineTechnician). The lines (11) are the requisition
//   and use lines, 入库 what came into his store, 出库 what left it; 单据 opens the
//   requisition (9) or the order (12, 13).
// - A line's billdate is the day of its work order or requisition (billDay): a work
//   order bears the time it was dispatched.
// - The operator's data scope is the service orders' and the stock bills': under
//   2700202 the lines that count for him as staff member (above), else his
//   departments'; never for administrators.
// - Under 2702602 a non-administrator receives the amounts as null and may name neither
//   them nor the cost price.
#include "report_ranges.h"
#include "server/procs/stock_draw.h"
#include "stock_movements.h"
#include "trade_reports.h"

#include <iterator>

namespace {

namespace gate = vendrel::gate;
namespace queries = vendrel::server::queries;
namespace servicerules = vendrel::server::servicerules;
namespace stockdraw = vendrel::server::stockdraw;
using vendrel::RowPacket;
using vendrel::db::Connection;
using vendrel::server::queries::Periods;

constexpr int kStockFamily = 2;
constexpr int kDrawSummary = 10, kDrawLines = 11, kOutbuySummary = 14, kOutbuyLines = 15;
const QString kCostRestriction = QStringLiteral("2702602");

// The columns of a: every part selects them in this order.
const char *const kColumns[] = {"lineid",  "goodsid",       "storeid",     "qty",          "amount",     "billdate",
                                "empdate", "billcode",      "billtype",    "departmentid", "salesmanid", "opid",
                                "empid",   "referbilltype", "referbillid", "company",      "inoutflag",  "drawkind"};

QString named(const QStringList &values);

QList<gate::Column> lineColumns()
{
    QList<gate::Column> c;
    for (const char *n : {"lineid", "goodsid", "storeid", "departmentid", "salesmanid", "opid", "empid",
                          "referbilltype", "referbillid", "drawkind"})
        c << gate::Column{QString::fromLatin1(n), gate::ValueType::Integer};
    for (const char *n : {"qty", "amount"})
        c << gate::Column{QString::fromLatin1(n), gate::ValueType::Decimal};
    for (const char *n : {"billdate", "empdate"})
        c << gate::Column{QString::fromLatin1(n), gate::ValueType::DateTime};
    for (const char *n : {"billcode", "billtype", "company", "inoutflag"})
        c << gate::Column{QString::fromLatin1(n), gate::ValueType::Text};
    return c;
}

// The goods lines of the work orders of installation (0) and repair (1) orders, w the
// work order, h the order, g the line.
QString workLines(int kind)
{
    return QStringLiteral(
               "aa_goodsdetail g join aa_workdetail w on w.workdetailid = g.workdetailid and w.billtype = %1 "
               "join %2 h on h.%3 = w.referbillid")
        .arg(kind)
        .arg(kind == 0 ? QStringLiteral("is_install") : QStringLiteral("rp_repair"),
             kind == 0 ? QStringLiteral("installid") : QStringLiteral("repairid"));
}

QString outbuyPart(const vendrel::db::Dialect &d, int kind, const Periods &days)
{
    const QString key = kind == 0 ? QStringLiteral("installid") : QStringLiteral("repairid");
    const QString type = kind == 0 ? QStringLiteral("'安装使用外购'") : QStringLiteral("'维修使用外购'");
    return QStringLiteral("select ") +
           named({"g.goodsdetailid", "g.goodsid", "g.storeid", "g.qty", "g.qty * g.costprice",
                  queries::billDay(d, QStringLiteral("w.billdate")), "h.empdate", "w.billcode", type, "h.departmentid",
                  "h.salesmanid", "w.opid", "h.empid", QString::number(12 + kind), "h." + key, "c.name", "'出库'",
                  "0"}) +
           QStringLiteral(" from %1 left join aa_company c on c.companyid = h.customerid where g.outbuy = 1 and "
                          "g.qty <> 0 and w.billstate <> 20 and h.billstate <> 20%2")
               .arg(workLines(kind),
                    queries::periodsBound(QStringLiteral("w.billdate"), QStringLiteral("h.empdate"), days));
}

// The requisitions: 领良品 (1) into the staff store, 退良品 (2) out of it, 退废品 (3) of
// the waste of a line used from it.
QString requisitionPart(const vendrel::db::Dialect &d, int billType, const Periods &days)
{
    const QString store = billType == 0   ? QStringLiteral("h.instoreid")
                          : billType == 1 ? QStringLiteral("h.outstoreid")
                                          : QStringLiteral("(select x.storeid from aa_goodsdetail x where "
                                                           "x.goodsdetailid = d.referbillid)");
    const QString name = billType == 0   ? QStringLiteral("'领良品'")
                         : billType == 1 ? QStringLiteral("'退良品'")
                                         : QStringLiteral("'退废品'");
    // 退废品 of a line counts for the technician its use counts for (usePart), whom it
    // owes back: else the waste one handed in and the waste he still owes stand on two
    // rows. A line of no technician counts for the bill's staff member.
    const QString staff =
        billType == 2
            ? QStringLiteral(
                  "coalesce((select %1 from aa_goodsdetail q where d.referbilltype > 0 and q.goodsdetailid = "
                  "d.referbillid), "
                  "h.salesmanid)")
                  .arg(stockdraw::partLineTechnician(QStringLiteral("q.storeid"), QStringLiteral("q.workdetailid")))
            : QStringLiteral("h.salesmanid");
    return QStringLiteral("select ") +
           named({"d.drawdetailid", "d.goodsid", store, "d.qty", "d.goodsamount",
                  queries::billDay(d, QStringLiteral("h.billdate")), "h.empdate", "h.billcode", name, "h.departmentid",
                  staff, "h.opid", "h.empid", "9", "h.drawid", "cast(null as varchar(100))",
                  billType == 0 ? QStringLiteral("'入库'") : QStringLiteral("'出库'"), QString::number(billType + 1)}) +
           QStringLiteral(" from st_drawdetail d join st_draw h on h.drawid = d.drawid where h.billstate = 1 and "
                          "h.billtype = %1%2%3")
               .arg(billType)
               .arg(billType == 2 ? QStringLiteral(" and d.referbilltype in (1, 2)") : QString(),
                    queries::periodsBound(QStringLiteral("h.billdate"), QStringLiteral("h.empdate"), days));
}

// The lines used out of the staff store by a work order he works on: 6 out of
// warranty, 5 under warranty, 7 free; with owed, the in-warranty lines (of an
// installation or a repair, as 退废品 quotes either) whose waste no audited 退废品 took
// back (4).
QString usePart(const vendrel::db::Dialect &d, int kind, bool owed, const Periods &days)
{
    const QString key = kind == 0 ? QStringLiteral("installid") : QStringLiteral("repairid");
    const QString drawKind =
        owed ? QStringLiteral("4") : QStringLiteral("case g.chargeflag when 0 then 6 when 1 then 5 else 7 end");
    // What audited 退废品 took back of the line's waste.
    const QString back = QStringLiteral("coalesce((select sum(x.qty) from st_drawdetail x join st_draw y on "
                                        "y.drawid = x.drawid where y.billtype = 2 and y.billstate = 1 and "
                                        "x.referbilltype = %1 and x.referbillid = g.goodsdetailid), 0)")
                             .arg(kind + 1);
    const QString qty = owed ? QStringLiteral("g.qty - ") + back : QStringLiteral("g.qty");
    // The one technician the line counts for: the one bound to its store, else the first.
    const QString technician =
        stockdraw::partLineTechnician(QStringLiteral("g.storeid"), QStringLiteral("w.workdetailid"));
    QString where = QStringLiteral("g.outflag = 1 and g.outbuy = 0 and g.qty <> 0 and w.billstate <> 20");
    if (owed)
        where += QStringLiteral(" and g.chargeflag = 1 and g.qty > ") + back;
    where += queries::periodsBound(QStringLiteral("w.billdate"), QStringLiteral("h.empdate"), days);
    return QStringLiteral("select ") +
           named({"g.goodsdetailid", "g.goodsid", "g.storeid", qty, "(" + qty + ") * g.costprice",
                  queries::billDay(d, QStringLiteral("w.billdate")), "h.empdate", "w.billcode",
                  kind == 0 ? QStringLiteral("'安装使用'") : QStringLiteral("'维修使用'"), "h.departmentid", technician,
                  "w.opid", "h.empid", QString::number(12 + kind), "h." + key, "c.name", "'出库'", drawKind}) +
           QStringLiteral(" from %1 left join aa_company c on c.companyid = h.customerid where %2")
               .arg(workLines(kind), where);
}

QString named(const QStringList &values)
{
    Q_ASSERT(values.size() == int(std::size(kColumns)));
    QStringList items;
    for (int i = 0; i < values.size(); ++i)
        items << values[i] + QStringLiteral(" as ") + QString::fromLatin1(kColumns[i]);
    return items.join(QStringLiteral(", "));
}

QString linesOf(const QStringList &parts)
{
    return QStringLiteral("(") + parts.join(QStringLiteral(" union all ")) + QStringLiteral(") a");
}

// Within days (when they have an end) each part reads only the lines of the bills or
// work orders of those days, by their date indexes, and of the bills or orders audited
// on the audit days.
QString outbuys(const vendrel::db::Dialect &d, const Periods &days)
{
    return linesOf({outbuyPart(d, 0, days), outbuyPart(d, 1, days)});
}

QString draws(const vendrel::db::Dialect &d, bool withOwed, const Periods &days)
{
    QStringList parts = {requisitionPart(d, 0, days), requisitionPart(d, 1, days), requisitionPart(d, 2, days),
                         usePart(d, 0, false, days), usePart(d, 1, false, days)};
    if (withOwed)
        parts << usePart(d, 0, true, days) << usePart(d, 1, true, days);
    return linesOf(parts);
}

queries::Entry linesEntry(int number)
{
    queries::Entry e;
    e.number = number;
    e.where = QStringLiteral("1 = 1");
    e.scopes = queries::orderScopes();
    e.masked = {
        {kCostRestriction, {QStringLiteral("by_inout_amt"), QStringLiteral("amount"), QStringLiteral("costprice")}}};
    return e;
}

const QString kGoodsJoins = QStringLiteral(" join aa_goods b on b.goodsid = a.goodsid left join aa_goodstype z on "
                                           "z.goodstypeid = b.goodstypeid left join aa_unit u on u.unitid = b.unitid");

const QString kLineSelect = QStringLiteral(
    "a.inoutflag as by_inoutflag, a.billtype as by_billtype, a.billdate as by_billdate, a.billcode as by_billcode, "
    "a.company as by_company, d.name as by_department, s.name as by_salesman, o.name as by_op, e.name as by_emp, "
    "a.empdate as by_empdate, cast(null as varchar(50)) as by_invoiceno, t.name as by_store, "
    "b.tablecode as by_goodsno, b.name as by_goodsname, b.goodsmodal as by_goodsmodal, u.name as by_goodsunit, "
    "a.qty as by_inout_qty, a.amount as by_inout_amt, a.referbilltype as by_referbilltype, "
    "a.referbillid as by_referbillid, a.goodsid as goodsid");

const QString kLineJoins = QStringLiteral(
    " left join aa_department d on d.departmentid = a.departmentid left join aa_staff s on s.staffid = a.salesmanid "
    "left join aa_staff o on o.staffid = a.opid left join aa_staff e on e.staffid = a.empid "
    "left join aa_store t on t.storeid = a.storeid");

const QString kGoodsSelect = QStringLiteral("b.goodsid as goodsid, b.tablecode as by_name, b.name as by_goodsname, "
                                            "b.goodsmodal as by_goodsmodal, u.name as by_goodsunit, ");
const QString kGoodsTail =
    QStringLiteral(" group by b.goodsid, b.tablecode, b.name, b.goodsmodal, u.name order by b.tablecode, b.goodsid");

RowPacket serviceReport(Connection &db, const gate::Gate &g, const servicerules::ReportRequest &q, int number)
{
    // Every element is a run of fragments over the same aliases: they pass the gate as
    // one (the draws' store and staff member come as elements 2 and 3).
    servicerules::ReportRequest all = q;
    const bool draw = number == kDrawSummary || number == kDrawLines;
    all.condition1 = (draw ? q.dateFrom + q.dateTo : QString()) + q.condition2 + q.condition1;
    const Periods days = {queries::conditionDays(all.condition1, {QStringLiteral("a.billdate")}),
                          queries::conditionDays(all.condition1, {QStringLiteral("a.empdate")})};
    queries::TradeReport r{.bills = linesEntry(number),
                           .relations = {{QStringLiteral("a"), QString(), lineColumns()},
                                         {QStringLiteral("b"), QStringLiteral("aa_goods"), {}},
                                         {QStringLiteral("z"), QStringLiteral("aa_goodstype"), {}}}};
    switch (number) {
    case kOutbuySummary:
        r.select = kGoodsSelect + QStringLiteral("sum(a.qty) as by_inout_qty, sum(a.amount) as by_inout_amt");
        r.from = outbuys(db.dialect(), days) + kGoodsJoins;
        r.tail = kGoodsTail;
        break;
    case kDrawSummary: {
        QStringList sums;
        for (int k = 1; k <= 7; ++k)
            sums << QStringLiteral("sum(case when a.drawkind = %1 then a.qty else 0 end) as by_d%1").arg(k);
        r.select = kGoodsSelect + sums.join(QStringLiteral(", "));
        r.from = draws(db.dialect(), true, days) + kGoodsJoins;
        r.tail = kGoodsTail;
        break;
    }
    default:
        r.select = kLineSelect;
        r.from = (number == kDrawLines ? draws(db.dialect(), false, days) : outbuys(db.dialect(), days)) + kGoodsJoins +
                 kLineJoins;
        r.tail = QStringLiteral(" order by a.billdate, a.referbillid, a.lineid");
        break;
    }
    return queries::runTradeReport(db, g, all, r);
}

struct ServiceReport {
    int number;
};
const ServiceReport kReports[] = {{kDrawSummary}, {kDrawLines}, {kOutbuySummary}, {kOutbuyLines}};

const bool registered =
    queries::registerReports(kStockFamily, kReports,
                             [](Connection &db, const gate::Gate &g, const servicerules::ReportRequest &q,
                                const ServiceReport &r) { return serviceReport(db, g, q, r.number); });

} // namespace
