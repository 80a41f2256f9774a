// SPDX-License-Identifier: GPL-3.0-or-later
// The sales out and return reports (RE_AllReport family 1): the goods lines of sale
// bills summed per goods (11 sales out, 13 returns) or per customer (12, 14), and
// listed line by line (15 sales out, 16 returns). The report forms' conditions name
// a the sale bill (ss_sale), b its goods line (ss_saledetail), c the customer
// (aa_company) and f the goods (aa_goods), and pass the fragment gate against those.
//
// Business rules:
// - Only audited bills (billstate 1) count, and only bills of the report's side: the
//   report number fixes billtype (0 sales out, 1 returns) whatever the condition says.
// - The operator's data scope is the sale bill list's (query 59): under 2700202 his own
//   bills as salesman, else the bills of his departments; never for administrators.
// - A line's salesman (b.salesmanid in a condition, 业务员 of a line) is its own, else
//   (none, or 0: added before the bill's salesman was chosen) its bill's, as the sales
//   ranking counts it (queries::saleLineRelations).
// - 金额 is the lines' amount before tax, 价税合计 their goods amount with tax, and 毛利
//   the amount less the line's cost (qty × costprice: what the stock ledger booked for
//   the line's goods once they moved, the estimate of the bill's save until then,
//   server/procs/sales_cost.h).
//   Under 2702602 (cost prices hidden) a non-administrator receives 毛利 as null and his
//   conditions may not name it nor the cost price.
// - Summary rows carry by_id: the goods id by goods, the bill's customer id by
//   customer (one row of 0 for the bills whose customer is empty or 0, which the
//   drill-down lists by "is null or =0"). Detail rows carry by_id: the sale bill's saleid, and by_typeflag the
//   bill's kind by name (零售, 批发), which chooses the editor that opens it.
#include "trade_reports.h"

namespace {

namespace gate = vendrel::gate;
namespace queries = vendrel::server::queries;
namespace servicerules = vendrel::server::servicerules;
using vendrel::RowPacket;
using vendrel::db::Connection;

constexpr int kSalesFamily = 1;

enum class Shape { ByGoods, ByCustomer, Lines };

struct SalesReport {
    int number;
    int billType; // 0 sales out, 1 returns
    Shape shape;
};

const SalesReport kReports[] = {
    {11, 0, Shape::ByGoods},    {12, 0, Shape::ByCustomer}, {13, 1, Shape::ByGoods},
    {14, 1, Shape::ByCustomer}, {15, 0, Shape::Lines},      {16, 1, Shape::Lines},
};

// What every report joins to the bills and their lines.
const QString kJoins =
    QStringLiteral(" join aa_goods f on f.goodsid = b.goodsid "
                   "left join aa_company c on c.companyid = a.customerid left join aa_unit u on u.unitid = f.unitid");

const QString kSums = QStringLiteral("sum(b.qty) as by_saleoutin_qty, sum(b.amount) as by_saleoutin_amt, "
                                     "sum(b.goodsamount) as by_saleoutin_total, "
                                     "sum(b.amount - b.qty * b.costprice) as by_saleoutin_profit");

// The columns withheld under 2702602, and the cost they are made of.
const QStringList kCostColumns = {QStringLiteral("by_saleoutin_profit"), QStringLiteral("costprice")};

// The bills a report reads for the operator: the side, audited, within his scope.
queries::Entry billsOf(const SalesReport &r)
{
    queries::Entry e;
    e.number = r.number;
    e.where = QStringLiteral("a.billstate = 1 and a.billtype = %1").arg(r.billType);
    e.scopes = queries::orderScopes();
    e.masked = {{QStringLiteral("2702602"), kCostColumns}};
    return e;
}

QString selectOf(Shape shape)
{
    switch (shape) {
    case Shape::ByGoods:
        return QStringLiteral("f.goodsid as by_id, f.tablecode as by_name, f.name as by_goodsname, "
                              "f.goodsmodal as by_goodsmodal, u.name as by_goodsunit, ") +
               kSums;
    case Shape::ByCustomer:
        return QStringLiteral(
                   "coalesce(a.customerid, 0) as by_id, c.name as by_name, cast(null as varchar(100)) as by_goodsname, "
                   "cast(null as varchar(100)) as by_goodsmodal, cast(null as varchar(50)) as by_goodsunit, ") +
               kSums;
    case Shape::Lines:
        break;
    }
    return QStringLiteral(
        "a.saleid as by_id, case a.typeflag when 0 then '零售' when 1 then '批发' else '' end as by_typeflag, "
        "case a.saletype when 0 then '普通销售' when 1 then '家电下乡' when 2 then '以旧换新' when 5 then '节能补贴' "
        "else '' end as by_saletype, a.billdate as by_billdate, a.billcode as by_billcode, c.name as by_customer, "
        "a.linkman as by_linkman, a.phone as by_phone, a.adr as by_adr, k.name as by_shop, "
        "d.name as by_department, coalesce(s.name, h.name) as by_salesman, o.name as by_op, e.name as by_emp, "
        "a.empdate as by_empdate, a.invoiceno as by_invoiceno, t.name as by_store, f.tablecode as by_goodsno, "
        "f.name as by_goodsname, f.goodsmodal as by_goodsmodal, u.name as by_goodsunit, b.qty as by_saleoutin_qty, "
        "b.amount as by_saleoutin_amt, b.goodsamount as by_saleoutin_total, "
        "b.amount - b.qty * b.costprice as by_saleoutin_profit, f.lowprice as by_lowprice, "
        "b.outinqty as by_saleoutin_ouinqty, b.referqty as by_saleoutin_referqty, "
        "case b.referbilltype "
        "when 1 then (select x.billcode from ss_order x join ss_orderdetail y on y.orderid = x.orderid "
        "where y.orderdetailid = b.referbillid) "
        "when 2 then (select x.billcode from ss_sale x join ss_saledetail y on y.saleid = x.saleid "
        "where y.saledetailid = b.referbillid) "
        "when 5 then (select x.billcode from oa_draftcontract x where x.draftcontractid = b.referbillid) "
        "else cast(null as varchar(50)) end as by_referbillcode, b.remark as by_remark");
}

QString fromOf(Shape shape)
{
    if (shape != Shape::Lines)
        return kJoins;
    return kJoins +
           QStringLiteral(
               " left join aa_company k on k.companyid = a.shopid "
               "left join aa_department d on d.departmentid = a.departmentid "
               "left join aa_staff s on s.staffid = b.salesmanid left join aa_staff h on h.staffid = a.salesmanid "
               "left join aa_staff o on o.staffid = a.opid left join aa_staff e on e.staffid = a.empid "
               "left join aa_store t on t.storeid = b.storeid");
}

QString groupAndOrderOf(Shape shape)
{
    switch (shape) {
    case Shape::ByGoods:
        return QStringLiteral(" group by f.goodsid, f.tablecode, f.name, f.goodsmodal, u.name "
                              "order by f.tablecode, f.goodsid");
    case Shape::ByCustomer:
        return QStringLiteral(" group by coalesce(a.customerid, 0), c.name order by c.name, coalesce(a.customerid, 0)");
    case Shape::Lines:
        break;
    }
    return QStringLiteral(" order by a.billdate, a.saleid, b.saledetailid");
}

RowPacket salesReport(Connection &db, const gate::Gate &g, const servicerules::ReportRequest &q, const SalesReport &r)
{
    const queries::BillLines head =
        queries::billLines(db.dialect(), QStringLiteral("ss_sale"), QStringLiteral("ss_saledetail"),
                           QStringLiteral("saleid"), q.condition1);
    queries::Entry bills = billsOf(r);
    bills.where += head.where;
    return queries::runTradeReport(db, g, q,
                                   {.bills = bills,
                                    .relations = queries::saleLineRelations(),
                                    .select = selectOf(r.shape),
                                    .from = head.from + fromOf(r.shape),
                                    .tail = groupAndOrderOf(r.shape)});
}

const bool registered = queries::registerReports(kSalesFamily, kReports, salesReport);

} // namespace
