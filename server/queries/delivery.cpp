// SPDX-License-Identifier: GPL-3.0-or-later
// Numbered queries of delivery orders: the orders (61) with their lookups, their goods
// rows (63), the shops (148) and logistics companies (149) with orders to settle, and the machine data
// of a delivery row that an installation registration takes over (166). Every one of
// them lies inside the order scope (own orders under 2700202, else the departments').
#include "catalogue.h"
#include "service_rows.h"

#include "server/procs/install_sources.h"

namespace {

using vendrel::server::queries::Entry;
using vendrel::server::queries::orderScopes;
using vendrel::server::queries::Registrar;

// Delivery orders: b the operator who registered it, c the customer, d the shop, e the
// logistics company, f the priority, g the department, h the salesman, i the auditor,
// j the service progress, k the cancel reason, l the signer; m, n, o, p are the machine
// model, staff and manufacturer columns the customer history read before. 已处理时间
// (by_workhours) is filled for the answer's rows (service_rows.h).
Entry orders()
{
    Entry e;
    e.number = 61;
    e.select = QStringLiteral(
        "a.*, 0 as by_selectflag, b.name as by_op, c.name as by_customer, c.tablecode as by_customerno, "
        "c.ar as by_customerbalance, d.name as by_shop, e.name as by_delivery, f.name as by_priority, "
        "g.name as by_department, h.name as by_salesman, i.name as by_emp, j.name as by_serviceplan, "
        "k.name as by_cancel, l.name as by_signman, m.name as by_repairmodal, n.name as by_staff, "
        "p.name as by_provider, ee.name as by_endemp, "
        "case a.billtype when 0 then '送货' when 1 then '拉货' else '' end as by_billtype, "
        "case a.billstate when 0 then '调度' when 1 then '审核' when 2 then '结束' when 20 then '取消' "
        "else '' end as by_billstate, cast(null as varchar(20)) as by_workhours");
    e.from = QStringLiteral("ex_express a left join aa_staff b on b.staffid = a.opid "
                            "left join aa_company c on c.companyid = a.customerid "
                            "left join aa_company d on d.companyid = a.shopid "
                            "left join aa_company e on e.companyid = a.deliveryid "
                            "left join aa_priority f on f.priorityid = a.priorityid "
                            "left join aa_department g on g.departmentid = a.departmentid "
                            "left join aa_staff h on h.staffid = a.salesmanid "
                            "left join aa_staff i on i.staffid = a.empid "
                            "left join aa_serviceplan j on j.serviceplanid = a.serviceplanid "
                            "left join aa_cancel k on k.cancelid = a.cancelid "
                            "left join aa_staff l on l.staffid = a.signmanid "
                            "left join aa_repairmodal m on m.repairmodalid = a.repairmodalid "
                            "left join aa_staff n on n.staffid = a.staffid "
                            "left join aa_company p on p.companyid = a.providerid "
                            "left join aa_staff ee on ee.staffid = a.endempid");
    e.aliases = {{"a", "ex_express"}, {"b", "aa_staff"},       {"c", "aa_company"},    {"d", "aa_company"},
                 {"e", "aa_company"}, {"f", "aa_priority"},    {"g", "aa_department"}, {"h", "aa_staff"},
                 {"i", "aa_staff"},   {"j", "aa_serviceplan"}, {"k", "aa_cancel"},     {"l", "aa_staff"}};
    e.sortKey = QStringLiteral("a.billdate desc, a.expressid desc");
    e.columns = {"expressid", "billcode", "billtype", "billstate", "customerid", "by_customer", "linkman", "phone",
                 "adr", "by_customerbalance", "shopid", "by_shop", "shopno", "invoiceno", "deliveryid", "by_delivery",
                 "replaceamount", "carno", "myno", "priorityid", "by_priority", "departmentid", "by_department",
                 "salesmanid", "by_salesman", "by_op", "remark", "vehicleid", "billdate", "deliverytime", "ordertime",
                 "buydate", "signflag", "shopchargeflag", "shopamount", "deliverychargeflag", "deliveryamount",
                 "needvisit", "visited", "cancelid", "printqty1", "serviceplanid", "by_serviceplan",
                 "serviceplanremark", "by_selectflag", "by_billtype", "by_billstate", "by_workhours", "by_signman",
                 "signmanid", "signtime", "checktime", "by_emp", "empdate", "by_cancel", "uncomment", "providerid",
                 "sn1", "sn2", "by_repairmodal", "by_staff", "by_provider", "by_endemp", "enddate"};
    e.scopes = orderScopes();
    e.completeRows = vendrel::server::queries::servicerows::completeDeliveries;
    return e;
}

// The goods rows of delivery orders: b the goods, c the store, u the unit, e the order
// (its scope). A quoted row shows the code of the bill its source row belongs to: a
// sale-out (1) or sale-return (3) row its sale bill's, a purchase-receipt (2) or
// purchase-return (4) row its purchase bill's, an engineering line (5) its order's.
Entry rows()
{
    Entry e;
    e.number = 63;
    e.select = QStringLiteral(
        "a.*, 0 as by_selectflag, b.tablecode as by_goodsno, b.name as by_goodsname, b.goodsmodal as by_goodsmodal, "
        "u.name as by_goodsunit, c.name as by_goodsstore, "
        "case when a.referbilltype in (1, 3) then (select s.billcode from ss_sale s join ss_saledetail sd on "
        "sd.saleid = s.saleid where sd.saledetailid = a.referbillid) "
        "when a.referbilltype in (2, 4) then (select s.billcode from pp_purchase s join pp_purchasedetail sd on "
        "sd.purchaseid = s.purchaseid where sd.purchasedetailid = a.referbillid) "
        "when a.referbilltype = 5 then (select s.billcode from ep_engineering s join ep_engineeringdetail sd on "
        "sd.engineeringid = s.engineeringid where sd.engineeringdetailid = a.referbillid) "
        "else cast(null as varchar(50)) end as by_referbillcode");
    e.from = QStringLiteral("ex_expressdetail a join ex_express e on e.expressid = a.expressid "
                            "left join aa_goods b on b.goodsid = a.goodsid "
                            "left join aa_store c on c.storeid = a.storeid left join aa_unit u on u.unitid = b.unitid");
    e.aliases = {{"a", "ex_expressdetail"}, {"b", "aa_goods"}, {"c", "aa_store"}, {"e", "ex_express"}};
    e.orderBy = QStringLiteral("a.expressdetailid");
    e.paged = false;
    e.columns = {"expressdetailid", "expressid", "storeid", "goodsid", "qty", "referbilltype", "referbillid",
                 "remark", "outinflag", "outqty", "inqty", "factqty", "by_goodsno", "by_goodsname", "by_goodsmodal",
                 "by_goodsunit", "by_goodsstore", "by_referbillcode", "by_selectflag"};
    e.scopes = {{vendrel::server::queries::ScopeKind::OwnBusiness, QStringLiteral("e.salesmanid = {op}")},
                {vendrel::server::queries::ScopeKind::Departments,
                 QStringLiteral("exists (select 1 from aa_staffdepartment sd where "
                                "sd.departmentid = e.departmentid and sd.staffid = {op})")}};
    return e;
}

// The logistics companies (b) of the orders the condition selects: one row each.
Entry logisticsCompanies()
{
    Entry e;
    e.number = 149;
    e.select = QStringLiteral("distinct a.deliveryid, b.name as by_delivery");
    e.from = QStringLiteral("ex_express a join aa_company b on b.companyid = a.deliveryid");
    e.aliases = {{"a", "ex_express"}, {"b", "aa_company"}};
    e.orderBy = QStringLiteral("a.deliveryid");
    e.paged = false;
    e.columns = {"deliveryid", "by_delivery"};
    e.scopes = orderScopes();
    return e;
}

// The shops (d) with audited orders that are neither shop-settled nor cancelled: one
// row each, narrowed further by the client's condition on those orders.
Entry shopsToSettle()
{
    Entry e;
    e.number = 148;
    e.select = QStringLiteral("distinct a.shopid, d.name as by_shop");
    e.from = QStringLiteral("ex_express a join aa_company d on d.companyid = a.shopid");
    e.where = QStringLiteral("a.billstate = 1 and a.shopchargeflag = 0 and coalesce(a.cancelid, 0) = 0");
    e.aliases = {{"a", "ex_express"}, {"d", "aa_company"}};
    e.orderBy = QStringLiteral("a.shopid");
    e.paged = false;
    e.columns = {"shopid", "by_shop"};
    e.scopes = orderScopes();
    return e;
}

// The machine data of a delivery row (b) of order a: c the goods, d its brand, e the
// machine model of the goods' model, f its type, g the shop; by_registeredqty counts
// the row's machines not to be registered: those the live installation orders quoting
// the row hold, those the customer sent back at the sign-in and, of a row that
// delivered a sale row, those the sale row's other orders leave it short.
Entry rowMachine()
{
    Entry e;
    e.number = 166;
    e.select =
        QStringLiteral(
            "b.expressdetailid, b.goodsid, c.goodsflag, c.goodsmodal as by_goodsmodal, d.name as by_brand, "
            "c.brandid as by_brandid, e.name as by_repairmodal, coalesce(e.repairmodalid, 0) as repairmodalid, "
            "f.name as by_repairtype, e.repairtypeid as by_repairtypeid, g.name as by_shop, a.shopid, a.invoiceno, "
            "a.buydate, %1 as by_registeredqty")
            .arg(vendrel::server::install::rowTakenSql(4));
    e.from = QStringLiteral(
        "ex_express a join ex_expressdetail b on b.expressid = a.expressid join aa_goods c on c.goodsid = b.goodsid "
        "left join aa_brand d on d.brandid = c.brandid "
        "left join aa_repairmodal e on e.repairmodalid = (select min(m.repairmodalid) from aa_repairmodal m "
        "where m.name = c.goodsmodal) "
        "left join aa_repairtype f on f.repairtypeid = e.repairtypeid left join aa_company g on g.companyid = a.shopid");
    e.aliases = {{"a", "ex_express"},     {"b", "ex_expressdetail"}, {"c", "aa_goods"}, {"d", "aa_brand"},
                 {"e", "aa_repairmodal"}, {"f", "aa_repairtype"},    {"g", "aa_company"}};
    e.orderBy = QStringLiteral("b.expressdetailid");
    e.paged = false;
    e.columns = {"expressdetailid", "goodsid",  "goodsflag", "by_goodsmodal", "by_brand",        "by_brandid",
                 "by_repairmodal",  "repairmodalid", "by_repairtype", "by_repairtypeid", "by_shop", "shopid",
                 "invoiceno",       "buydate",  "by_registeredqty"};
    e.scopes = orderScopes();
    return e;
}

const Registrar reg({orders(), rows(), logisticsCompanies(), rowMachine()});
const Registrar shops({shopsToSettle()});

} // namespace
