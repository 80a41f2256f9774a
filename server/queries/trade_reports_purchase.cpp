// SPDX-License-Identifier: GPL-3.0-or-later
// The purchase receipt and return reports (RE_AllReport family 0): the goods lines of
// purchase bills summed per goods (4 receipts, 6 returns) or per maker (5, 7), and
// listed line by line (8 receipts, 9 returns; 10 both, 11 receipts, the lines the
// month and price analyses drill into). The report forms' conditions name a the
// purchase bill (pp_purchase), b its goods line (pp_purchasedetail), c the maker
// (aa_company) and f the goods (aa_goods), and pass the fragment gate against those.
//
// Business rules:
// - Only audited bills (billstate 1) count, and only bills of the report's side: the
//   report number fixes billtype (0 receipts, 1 returns, or both for report 10)
//   whatever the condition says.
// - The operator's data scope is the purchase bill list's (query 41): under 2700202 his
//   own bills as salesman, else the bills of his departments; never for administrators.
//   That list shows the purchase amounts to every operator, and so do these reports.
// - 金额 is the lines' amount before tax, 价税合计 their goods amount with tax.
// - Summary rows carry by_id: the goods id by goods, the bill's maker id by maker (one
//   row of 0 for the bills whose maker is empty or 0).
//   Detail rows carry by_id: the purchase bill's purchaseid, by_billtype its side as
//   text (采购入库, 采购退货) and by_purchaseoutin_taxprice the line's price with tax
//   (价税合计 over 数量).
// - The lines of both sides (10, the month analysis' drill-down) count a return's 数量,
//   金额 and 价税合计 negative, as the month analysis does, so that they add up to the
//   figures of the row they were opened from; its price stays positive. The lines of one
//   side (8, 9, 11) show every figure as the bill holds it.
#include "stock_scopes.h"
#include "trade_reports.h"

namespace {

namespace gate = vendrel::gate;
namespace queries = vendrel::server::queries;
namespace servicerules = vendrel::server::servicerules;
using vendrel::RowPacket;
using vendrel::db::Connection;

constexpr int kPurchaseFamily = 0;

enum class Shape { ByGoods, ByMaker, Lines };

struct PurchaseReport {
    int number;
    int billType; // 0 receipts, 1 returns, -1 both
    Shape shape;
};

const PurchaseReport kReports[] = {
    {4, 0, Shape::ByGoods}, {5, 0, Shape::ByMaker}, {6, 1, Shape::ByGoods}, {7, 1, Shape::ByMaker},
    {8, 0, Shape::Lines},   {9, 1, Shape::Lines},   {10, -1, Shape::Lines}, {11, 0, Shape::Lines},
};

const QString kFrom = QStringLiteral(
    "pp_purchasedetail b join pp_purchase a on a.purchaseid = b.purchaseid join aa_goods f on f.goodsid = b.goodsid "
    "left join aa_company c on c.companyid = a.providerid left join aa_unit u on u.unitid = f.unitid");

const QString kSums = QStringLiteral("sum(b.qty) as by_purchaseoutin_qty, sum(b.amount) as by_purchaseoutin_amt, "
                                     "sum(b.goodsamount) as by_purchaseoutin_total");

queries::Entry billsOf(const PurchaseReport &r)
{
    queries::Entry e;
    e.number = r.number;
    e.where = r.billType < 0 ? QStringLiteral("a.billstate = 1")
                             : QStringLiteral("a.billstate = 1 and a.billtype = %1").arg(r.billType);
    e.scopes = queries::stockBillScopes();
    return e;
}

// A line's figure; with the returns negative where the report lists both sides.
QString figure(const char *column, bool netOfReturns)
{
    const QString c = QStringLiteral("b.") + QString::fromLatin1(column);
    return netOfReturns ? QStringLiteral("case when a.billtype = 1 then -%1 else %1 end").arg(c) : c;
}

QString selectOf(Shape shape, bool netOfReturns)
{
    switch (shape) {
    case Shape::ByGoods:
        return QStringLiteral("f.goodsid as by_id, f.tablecode as by_name, f.name as by_goodsname, "
                              "f.goodsmodal as by_goodsmodal, u.name as by_goodsunit, ") +
               kSums;
    case Shape::ByMaker:
        return QStringLiteral(
                   "coalesce(a.providerid, 0) as by_id, c.name as by_name, cast(null as varchar(100)) as by_goodsname, "
                   "cast(null as varchar(100)) as by_goodsmodal, cast(null as varchar(50)) as by_goodsunit, ") +
               kSums;
    case Shape::Lines:
        break;
    }
    const QString lines = QStringLiteral(
        "a.purchaseid as by_id, a.billdate as by_billdate, a.billcode as by_billcode, c.name as by_provider, "
        "d.name as by_department, s.name as by_salesman, o.name as by_op, e.name as by_emp, a.empdate as by_empdate, "
        "a.invoiceno as by_invoiceno, t.name as by_store, f.tablecode as by_goodsno, f.name as by_goodsname, "
        "f.goodsmodal as by_goodsmodal, u.name as by_goodsunit, %1 as by_purchaseoutin_qty, "
        "%2 as by_purchaseoutin_amt, %3 as by_purchaseoutin_total, "
        "b.outinqty as by_purchaseoutin_ouinqty, b.referqty as by_purchaseoutin_referqty, "
        "case b.referbilltype "
        "when 1 then (select x.billcode from pp_order x join pp_orderdetail y on y.orderid = x.orderid "
        "where y.orderdetailid = b.referbillid) "
        "when 2 then (select x.billcode from pp_purchase x join pp_purchasedetail y on y.purchaseid = x.purchaseid "
        "where y.purchasedetailid = b.referbillid) "
        "else cast(null as varchar(50)) end as by_referbillcode, "
        "case a.billtype when 0 then '采购入库' when 1 then '采购退货' else '' end as by_billtype, "
        "case when b.qty <> 0 then round(b.goodsamount * 1.0 / b.qty, 4) else b.newprice end "
        "as by_purchaseoutin_taxprice");
    return lines.arg(figure("qty", netOfReturns), figure("amount", netOfReturns), figure("goodsamount", netOfReturns));
}

QString fromOf(Shape shape)
{
    if (shape != Shape::Lines)
        return kFrom;
    return kFrom +
           QStringLiteral(" left join aa_department d on d.departmentid = a.departmentid "
                          "left join aa_staff s on s.staffid = a.salesmanid "
                          "left join aa_staff o on o.staffid = a.opid left join aa_staff e on e.staffid = a.empid "
                          "left join aa_store t on t.storeid = b.storeid");
}

QString groupAndOrderOf(Shape shape)
{
    switch (shape) {
    case Shape::ByGoods:
        return QStringLiteral(" group by f.goodsid, f.tablecode, f.name, f.goodsmodal, u.name "
                              "order by f.tablecode, f.goodsid");
    case Shape::ByMaker:
        return QStringLiteral(" group by coalesce(a.providerid, 0), c.name order by c.name, coalesce(a.providerid, 0)");
    case Shape::Lines:
        break;
    }
    return QStringLiteral(" order by a.billdate, a.purchaseid, b.purchasedetailid");
}

RowPacket purchaseReport(Connection &db, const gate::Gate &g, const servicerules::ReportRequest &q,
                         const PurchaseReport &r)
{
    return queries::runTradeReport(
        db, g, q,
        {.bills = billsOf(r),
         .relations = queries::billLineRelations(QStringLiteral("pp_purchase"), QStringLiteral("pp_purchasedetail")),
         .select = selectOf(r.shape, r.billType < 0),
         .from = fromOf(r.shape),
         .tail = groupAndOrderOf(r.shape)});
}

const bool registered = queries::registerReports(kPurchaseFamily, kReports, purchaseReport);

} // namespace
