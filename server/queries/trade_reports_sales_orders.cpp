// SPDX-License-Identifier: GPL-3.0-or-later
// The sales order reports (RE_AllReport family 1): the order lines summed per goods (2),
// listed line by line (3), and the lines whose goods, bought for them on a purchase
// order, came in on a purchase receipt (25, the navigation page's 销售订货到货明细). The
// report forms' conditions name a the order (ss_order), b its line (ss_orderdetail), c
// the customer (aa_company), the goods as f (the summary, and the summary's drill-down
// into the lines) or g (the lines' own form), and in report 25 t the receipt line
// (pp_purchasedetail); all pass the fragment gate.
//
// Business rules:
// - Every order counts, open or audited: the forms choose by their conditions (the
//   navigation page's reminder of due orders asks " and a.billstate=1" itself).
// - The operator's data scope is the sales order list's (query 50): under 2700202 his
//   own orders as salesman, else the orders of his departments; never for
//   administrators. That list shows the amounts to every operator, and so do these.
// - 订货金额 is the lines' goods amount with tax; 已售金额 and 未售金额 are the parts of
//   it in proportion to the sold (referqty) and the open (notqty) quantity, to the cent
//   on each line (100 for 3 with 1 sold: 33.33 and 66.67); 已售比率 is
//   the sold quantity in per cent of the ordered, two decimals (0 for nothing ordered).
// - Report 25 has one row per receipt line: a line of an audited purchase receipt
//   (billtype 0) that quotes a purchase order line (referbilltype 1) which quotes the
//   sales order line (referbilltype 2). Its orderdetailid is the purchase order line
//   (what 确认提醒 confirms the receipt lines of) and purchaseid the receipt.
// - Summary rows carry by_goodsid; line rows by_orderid, the order that holds the line,
//   and by_orderdetailid, the line: report 25 repeats a line's figures on each receipt
//   row that took it, and the list adds them up once per by_orderdetailid.
// - The navigation page counts what its two lists show the operator, in their scope
//   (docs/reminders.md): the open lines of audited orders due within ssahead days or
//   overdue (SalesOrdersDue), and report 25's receipt lines not yet confirmed
//   (SaleOrderIn).
#include "trade_reports.h"

#include "server/core/reminders.h"
#include "server/core/tableregistry.h"

namespace {

namespace gate = vendrel::gate;
namespace queries = vendrel::server::queries;
namespace servicerules = vendrel::server::servicerules;
using vendrel::RowPacket;
using vendrel::db::Connection;

constexpr int kSalesFamily = 1;
constexpr int kSummary = 2, kLines = 3, kArrivals = 25;

// What every report joins to the orders and their lines.
const QString kJoins =
    QStringLiteral(" join aa_goods f on f.goodsid = b.goodsid "
                   "left join aa_company c on c.companyid = a.customerid left join aa_unit u on u.unitid = f.unitid");

const QString kLineJoins = QStringLiteral(" join aa_goods g on g.goodsid = b.goodsid "
                                          "left join aa_company k on k.companyid = a.shopid "
                                          "left join aa_department d on d.departmentid = a.departmentid "
                                          "left join aa_staff s on s.staffid = a.salesmanid "
                                          "left join aa_staff o on o.staffid = a.opid");

// The receipt lines of the purchase order lines bought for a sales order line.
const QString kArrivalJoins =
    QStringLiteral(" join pp_orderdetail p on p.referbilltype = 2 and p.referbillid = b.orderdetailid "
                   "join pp_purchasedetail t on t.referbilltype = 1 and t.referbillid = p.orderdetailid "
                   "join pp_purchase r on r.purchaseid = t.purchaseid");

// The sold and open parts of a line's amount, for sum() or alone: money, to the cent on
// each line, so that a summary row adds up to the lines it drills into.
// (SQLite divides whole numbers to a whole number: the 1.0 keeps the cents.)
const QString kSold =
    QStringLiteral("case when b.qty <> 0 then round(b.goodsamount * 1.0 * b.referqty / b.qty, 2) else 0 end");
const QString kOpen =
    QStringLiteral("case when b.qty <> 0 then round(b.goodsamount * 1.0 * b.notqty / b.qty, 2) else 0 end");

const QString kGoods = QStringLiteral("f.tablecode as by_goodsno, f.name as by_goodsname, "
                                      "f.goodsmodal as by_goodsmodal, u.name as by_goodsunit, ");

QString rate(const QString &sold, const QString &ordered)
{
    return QStringLiteral("case when %2 <> 0 then round(100.0 * %1 / %2, 2) else 0 end").arg(sold, ordered);
}

QString lineSelect()
{
    return QStringLiteral("a.orderid as by_orderid, b.orderdetailid as by_orderdetailid, a.billdate as by_billdate, "
                          "a.billcode as by_billcode, "
                          "c.name as by_customer, a.linkman as by_linkman, a.phone as by_phone, a.adr as by_adr, "
                          "k.name as by_shop, d.name as by_department, s.name as by_salesman, o.name as by_op, "
                          "a.revdate as by_revdate, ") +
           kGoods +
           QStringLiteral("b.qty as by_qty, b.goodsamount as by_goodsamount, b.referqty as by_referqty, "
                          "%1 as by_referamount, b.notqty as by_notqty, %2 as by_notamount, ")
               .arg(kSold, kOpen) +
           rate(QStringLiteral("b.referqty"), QStringLiteral("b.qty")) + QStringLiteral(" as by_referrate");
}

// The orders (alias a) a report reads: its fixed condition (report 25's over the receipt
// r) and the order list's scope.
queries::Entry orderBills(int number)
{
    queries::Entry orders;
    orders.number = number;
    orders.where =
        number == kArrivals ? QStringLiteral("r.billtype = 0 and r.billstate = 1") : QStringLiteral("a.orderid > 0");
    orders.scopes = queries::orderScopes();
    return orders;
}

RowPacket orderReport(Connection &db, const gate::Gate &g, const servicerules::ReportRequest &q, int number)
{
    const queries::BillLines head =
        queries::orderLines(QStringLiteral("ss_order"), QStringLiteral("ss_orderdetail"), q.condition1);
    queries::Entry orders = orderBills(number);
    orders.where += head.where;
    QList<gate::Relation> relations =
        queries::billLineRelations(QStringLiteral("ss_order"), QStringLiteral("ss_orderdetail"));
    if (number != kSummary)
        relations.append({QStringLiteral("g"), QStringLiteral("aa_goods"), {}});
    if (number == kArrivals)
        relations.append({QStringLiteral("t"), QStringLiteral("pp_purchasedetail"), {}});
    if (number == kSummary)
        return queries::runTradeReport(
            db, g, q,
            {.bills = orders,
             .relations = relations,
             .select = QStringLiteral("f.goodsid as by_goodsid, ") + kGoods +
                       QStringLiteral("sum(b.qty) as by_qty, sum(b.goodsamount) as by_goodsamount, "
                                      "sum(b.referqty) as by_referqty, sum(%1) as by_referamount, "
                                      "sum(b.notqty) as by_notqty, sum(%2) as by_notamount, ")
                           .arg(kSold, kOpen) +
                       rate(QStringLiteral("sum(b.referqty)"), QStringLiteral("sum(b.qty)")) +
                       QStringLiteral(" as by_referrate"),
             .from = head.from + kJoins,
             .tail = QStringLiteral(" group by f.goodsid, f.tablecode, f.name, f.goodsmodal, u.name "
                                    "order by f.tablecode, f.goodsid")});
    if (number == kArrivals)
        return queries::runTradeReport(
            db, g, q,
            {.bills = orders,
             .relations = relations,
             .select = lineSelect() + QStringLiteral(", p.orderdetailid as orderdetailid, t.purchaseid as purchaseid, "
                                                     "r.billcode as by_purchasecode"),
             .from = head.from + kJoins + kLineJoins + kArrivalJoins,
             .tail = QStringLiteral(" order by a.billdate, a.orderid, b.orderdetailid, t.purchasedetailid")});
    return queries::runTradeReport(db, g, q,
                                   {.bills = orders,
                                    .relations = relations,
                                    .select = lineSelect(),
                                    .from = head.from + kJoins + kLineJoins,
                                    .tail = QStringLiteral(" order by a.billdate, a.orderid, b.orderdetailid")});
}

struct OrderReport {
    int number;
};
const OrderReport kReports[] = {{kSummary}, {kLines}, {kArrivals}};

// The orders of report 3's and report 25's rows as they read them for the operator.
template <int number> QString scopeOf(Connection &db, const vendrel::server::tables::Operator &who)
{
    const queries::Entry orders = orderBills(number);
    return queries::forOperator(orders, queries::viewerOf(db, orders, who.id, who.administrator, who.codes)).where;
}

// Report 25's rows as the navigation page's list 销售订货到货明细 shows them: its condition
// asks, in subqueries, for a purchase order line bought for the sales order line and a
// receipt line that took it in, and a subquery reads of those only the rows the purchase
// order and receipt lists show the operator (queries::subqueryReach). The count asks the
// same, so that it is the number of rows the list shows him.
QString arrivalsShown(Connection &db, const vendrel::server::tables::Operator &who)
{
    const QString orders = scopeOf<kArrivals>(db, who);
    if (who.administrator)
        return orders;
    const queries::Viewer viewer = queries::viewerOf(db, who.id, false, who.codes);
    const auto reach = [&viewer](const char *table, const char *key, const char *alias) {
        const queries::SubqueryReach r = queries::subqueryReach(viewer, QString::fromLatin1(table),
                                                                QString::fromLatin1(key), QString::fromLatin1(alias));
        return r.closed ? QStringLiteral("1 = 0") : r.rows.isEmpty() ? QStringLiteral("1 = 1") : r.rows;
    };
    return QStringLiteral(
               "(%1) and exists (select 1 from pp_orderdetail b1 where b1.referbillid = b.orderdetailid "
               "and b1.referbilltype = 2 and (%2) and exists (select 1 from pp_purchasedetail c "
               "left join pp_purchase d on d.purchaseid = c.purchaseid and (%3) "
               "where c.referbillid = b1.orderdetailid and c.referbilltype = 1 and d.billtype = 0 and (%4)))")
        .arg(orders.isEmpty() ? QStringLiteral("1 = 1") : orders, reach("pp_orderdetail", "orderdetailid", "b1"),
             reach("pp_purchase", "purchaseid", "d"), reach("pp_purchasedetail", "purchasedetailid", "c"));
}

// The orders holding due lines lead (cross join: SQLite keeps the order as written,
// PostgreSQL plans it freely), read by their index (server/core/openorders.h: duelines
// counts the lines outstanding and not closed of an audited order, 0 for any other),
// so that the count reads those orders and their lines, not every audited order of the
// years. The state is not tested again: SQLite, which keeps no statistics, would read
// the audited orders by the state's index instead.
const vendrel::server::reminders::CountRegistrar
    salesOrdersDue("SalesOrdersDue",
                   "select count(*) from ss_order a cross join ss_orderdetail b where a.duelines > 0 and "
                   "b.orderid = a.orderid and b.notqty > 0 and b.escqty = 0 and a.revdate is not null "
                   "and {date:a.revdate} <= {ahead:ssahead}",
                   scopeOf<kLines>, {kSalesFamily, kLines});
const vendrel::server::reminders::CountRegistrar
    saleOrderIn("SaleOrderIn",
                "select count(*) from ss_orderdetail b join ss_order a on a.orderid = b.orderid "
                "join pp_orderdetail p on p.referbilltype = 2 and p.referbillid = b.orderdetailid "
                "join pp_purchasedetail t on t.referbilltype = 1 and t.referbillid = p.orderdetailid "
                "join pp_purchase r on r.purchaseid = t.purchaseid "
                "where r.billtype = 0 and r.billstate = 1 and t.awoke = 0",
                arrivalsShown, {kSalesFamily, kArrivals});

const bool registered =
    queries::registerReports(kSalesFamily, kReports,
                             [](Connection &db, const gate::Gate &g, const servicerules::ReportRequest &q,
                                const OrderReport &r) { return orderReport(db, g, q, r.number); });

} // namespace
