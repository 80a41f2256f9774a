// SPDX-License-Identifier: GPL-3.0-or-later
// The purchase order reports (RE_AllReport family 0): the order lines summed per goods
// (2) and listed line by line (3), each with what was ordered, what has arrived (the
// lines' referqty, taken by the receipts that quote them) and what is still due. The
// report forms' conditions name a the order (pp_order), b its line (pp_orderdetail), c
// the maker (aa_company) and the goods as f (the summary, and the summary's drill-down
// into the lines) or g (the lines' own form); both pass the fragment gate.
//
// Business rules:
// - Every order counts, open or audited: the forms choose by their conditions (the
//   navigation page's reminder of due orders asks " and a.billstate=1" itself).
// - The operator's data scope is the purchase order list's (query 39): under 2700202
//   his own orders as salesman, else the orders of his departments; never for
//   administrators. That list shows the amounts to every operator, and so do these.
// - 订货金额 is the lines' goods amount with tax; 到货金额 and 未到金额 are the parts of it
//   in proportion to the arrived and the outstanding quantity, to the cent on each line
//   (100 for 3 with 1 arrived: 33.33 and 66.67); 到货比率 is the arrived
//   quantity in per cent of the ordered, two decimals (0 for nothing ordered).
// - Summary rows carry by_goodsid; line rows by_orderid, the order that holds the line.
// - The navigation page's count of due orders (PurOrdersDue) counts the lines its
//   到/过期采购订单明细 lists the operator: of audited orders, with goods outstanding and
//   not closed, expected within ppahead days or before, in the report's scope.
#include "stock_scopes.h"
#include "trade_reports.h"

#include "server/core/reminders.h"
#include "server/core/tableregistry.h"

namespace {

namespace gate = vendrel::gate;
namespace queries = vendrel::server::queries;
namespace servicerules = vendrel::server::servicerules;
using vendrel::RowPacket;
using vendrel::db::Connection;

constexpr int kPurchaseFamily = 0;
constexpr int kSummary = 2, kLines = 3;

// What every report joins to the orders and their lines.
const QString kJoins =
    QStringLiteral(" join aa_goods f on f.goodsid = b.goodsid "
                   "left join aa_company c on c.companyid = a.providerid left join aa_unit u on u.unitid = f.unitid");

// The arrived and outstanding parts of a line's amount, for sum() or alone: money, to
// the cent on each line, so that a summary row adds up to the lines it drills into.
// (SQLite divides whole numbers to a whole number: the 1.0 keeps the cents.)
const QString kArrived =
    QStringLiteral("case when b.qty <> 0 then round(b.goodsamount * 1.0 * b.referqty / b.qty, 2) else 0 end");
const QString kOutstanding =
    QStringLiteral("case when b.qty <> 0 then round(b.goodsamount * 1.0 * b.notqty / b.qty, 2) else 0 end");

QString rate(const QString &arrived, const QString &ordered)
{
    return QStringLiteral("case when %2 <> 0 then round(100.0 * %1 / %2, 2) else 0 end").arg(arrived, ordered);
}

// The orders (alias a) a report reads: its fixed condition and the order list's scope.
queries::Entry orderBills(int number)
{
    queries::Entry orders;
    orders.number = number;
    orders.where = QStringLiteral("a.orderid > 0");
    orders.scopes = queries::stockBillScopes();
    return orders;
}

RowPacket orderReport(Connection &db, const gate::Gate &g, const servicerules::ReportRequest &q, int number)
{
    const queries::BillLines head =
        queries::orderLines(QStringLiteral("pp_order"), QStringLiteral("pp_orderdetail"), q.condition1);
    queries::Entry orders = orderBills(number);
    orders.where += head.where;
    const bool lines = number == kLines;
    QList<gate::Relation> relations =
        queries::billLineRelations(QStringLiteral("pp_order"), QStringLiteral("pp_orderdetail"));
    if (lines)
        relations.append({QStringLiteral("g"), QStringLiteral("aa_goods"), {}});
    const QString goods = QStringLiteral("f.tablecode as by_goodsno, f.name as by_goodsname, "
                                         "f.goodsmodal as by_goodsmodal, u.name as by_goodsunit, ");
    if (!lines)
        return queries::runTradeReport(
            db, g, q,
            {.bills = orders,
             .relations = relations,
             .select = QStringLiteral("f.goodsid as by_goodsid, ") + goods +
                       QStringLiteral("sum(b.qty) as by_qty, sum(b.goodsamount) as by_goodsamount, "
                                      "sum(b.referqty) as by_referqty, sum(%1) as by_referamount, "
                                      "sum(b.notqty) as by_notqty, sum(%2) as by_notamount, ")
                           .arg(kArrived, kOutstanding) +
                       rate(QStringLiteral("sum(b.referqty)"), QStringLiteral("sum(b.qty)")) +
                       QStringLiteral(" as by_referrate"),
             .from = head.from + kJoins,
             .tail = QStringLiteral(" group by f.goodsid, f.tablecode, f.name, f.goodsmodal, u.name "
                                    "order by f.tablecode, f.goodsid")});
    return queries::runTradeReport(
        db, g, q,
        {.bills = orders,
         .relations = relations,
         .select = QStringLiteral("a.orderid as by_orderid, a.billdate as by_billdate, a.billcode as by_billcode, "
                                  "c.name as by_provider, d.name as by_department, s.name as by_salesman, "
                                  "o.name as by_op, a.revdate as by_revdate, ") +
                   goods +
                   QStringLiteral("b.qty as by_qty, b.goodsamount as by_goodsamount, b.referqty as by_referqty, "
                                  "%1 as by_referamount, b.notqty as by_notqty, %2 as by_notamount, ")
                       .arg(kArrived, kOutstanding) +
                   rate(QStringLiteral("b.referqty"), QStringLiteral("b.qty")) + QStringLiteral(" as by_referrate"),
         .from = head.from + kJoins +
                 QStringLiteral(" join aa_goods g on g.goodsid = b.goodsid "
                                "left join aa_department d on d.departmentid = a.departmentid "
                                "left join aa_staff s on s.staffid = a.salesmanid "
                                "left join aa_staff o on o.staffid = a.opid"),
         .tail = QStringLiteral(" order by a.billdate, a.orderid, b.orderdetailid")});
}

struct OrderReport {
    int number;
};
const OrderReport kReports[] = {{kSummary}, {kLines}};

// The lines' orders as the line report reads them for the operator.
QString dueLinesScope(Connection &db, const vendrel::server::tables::Operator &who)
{
    const queries::Entry orders = orderBills(kLines);
    return queries::forOperator(orders, queries::viewerOf(db, orders, who.id, who.administrator, who.codes)).where;
}

// The orders holding due lines lead (cross join: SQLite keeps the order as written,
// PostgreSQL plans it freely), read by their index (server/core/openorders.h: duelines
// counts the lines outstanding and not closed of an audited order, 0 for any other),
// so that the count reads those orders and their lines, not every audited order of the
// years. The state is not tested again: SQLite, which keeps no statistics, would read
// the audited orders by the state's index instead.
const vendrel::server::reminders::CountRegistrar
    purOrdersDue("PurOrdersDue",
                 "select count(*) from pp_order a cross join pp_orderdetail b where a.duelines > 0 and "
                 "b.orderid = a.orderid and b.notqty > 0 and b.escqty = 0 and a.revdate is not null "
                 "and {date:a.revdate} <= {ahead:ppahead}",
                 dueLinesScope, {kPurchaseFamily, kLines});

const bool registered =
    queries::registerReports(kPurchaseFamily, kReports,
                             [](Connection &db, const gate::Gate &g, const servicerules::ReportRequest &q,
                                const OrderReport &r) { return orderReport(db, g, q, r.number); });

} // namespace
