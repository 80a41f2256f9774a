// SPDX-License-Identifier: GPL-3.0-or-later
// Numbered queries of the sale bills: the bill headers (59) with the names of what
// they name, their goods lines (60), the same headers with their subsidy for the
// reconciliation bills (172), the promotion plans (204, their rows 205) and the plans
// whose running period a retail bill shows (1204). The bills and the plans are scoped as
// the orders are: his own under 2700202 (the plans whose salesman he is), else his
// departments'.
#include "catalogue.h"
#include "stock_scopes.h"
#include "subsidy.h"

namespace {

using vendrel::server::queries::Entry;
using vendrel::server::queries::orderScopes;
using vendrel::server::queries::Registrar;
using vendrel::server::queries::stockRowScopes;

// The sale bill headers: b maker, c auditor, d customer, e settlement method, f freight
// mode, g department, h salesman, j invoice kind, k shop.
Entry saleBills()
{
    Entry e;
    e.number = 59;
    e.select =
        QStringLiteral("a.*, "
                       "case a.billstate when 0 then '未审核' when 1 then '已审核' else '' end as by_billstate, "
                       "case a.billtype when 0 then '销售出库' when 1 then '销售退货' else '' end as by_billtype, "
                       "case a.saletype when 0 then '普通销售' when 1 then '家电下乡' when 2 then '以旧换新' "
                       "when 5 then '节能补贴' else '' end as by_saletype, "
                       "case a.typeflag when 0 then '零售' when 1 then '批发' else '' end as by_typeflag, "
                       "b.name as by_op, c.name as by_emp, d.name as by_customer, d.membercode as by_membercode, "
                       "d.balance as by_balance, d.sprice as by_sprice, e.name as by_chargetype, f.name as by_traffic, "
                       "g.name as by_department, h.name as by_salesman, j.name as by_invoice, k.name as by_shop");
    e.from = QStringLiteral(
        "ss_sale a left join aa_staff b on b.staffid = a.opid left join aa_staff c on c.staffid = a.empid "
        "left join aa_company d on d.companyid = a.customerid "
        "left join aa_chargetype e on e.chargetypeid = a.chargetypeid "
        "left join aa_traffic f on f.trafficid = a.trafficid "
        "left join aa_department g on g.departmentid = a.departmentid "
        "left join aa_staff h on h.staffid = a.salesmanid left join aa_invoice j on j.invoiceid = a.invoiceid "
        "left join aa_company k on k.companyid = a.shopid");
    e.aliases = {{"a", "ss_sale"},       {"b", "aa_staff"},   {"c", "aa_staff"},      {"d", "aa_company"},
                 {"e", "aa_chargetype"}, {"f", "aa_traffic"}, {"g", "aa_department"}, {"h", "aa_staff"},
                 {"j", "aa_invoice"},    {"k", "aa_company"}};
    e.sortKey = QStringLiteral("a.billdate, a.saleid");
    e.scopes = orderScopes();
    e.columns = {"saleid",      "billcode",    "billdate",      "billtype",   "saletype",      "typeflag",
                 "billstate",   "customerid",  "invoiceid",     "invoiceno",  "discamount",    "payamount",
                 "factamount",  "totalamount", "chargetypeid",  "chargedate", "disc",          "trafficid",
                 "shopid",      "linkman",     "phone",         "adr",        "departmentid",  "salesmanid",
                 "remark",      "printqty",    "empid",         "empdate",    "by_billstate",  "by_billtype",
                 "by_saletype", "by_typeflag", "by_op",         "by_emp",     "by_customer",   "by_membercode",
                 "by_balance",  "by_sprice",   "by_chargetype", "by_traffic", "by_department", "by_salesman",
                 "by_invoice",  "by_shop"};
    return e;
}

// The goods lines of sale bills: the goods (b) with its unit (c) and colour (i), the
// store (d), the salesman (e) and the source bill's code of a quoted line (引用单号): a
// sales-order row (1) its order's, a sale-out row (2) its bill's, a sales contract (5,
// quoted whole) its own.
Entry saleLines()
{
    Entry e;
    e.number = 60;
    e.select = QStringLiteral("a.*, b.tablecode as by_goodsno, b.name as by_goodsname, b.goodsmodal as by_goodsmodal, "
                              "0 as by_selectflag, c.name as by_goodsunit, d.name as by_goodsstore, "
                              "case a.referbilltype when 1 then (select o.billcode from ss_orderdetail od join "
                              "ss_order o on o.orderid = od.orderid where od.orderdetailid = a.referbillid) "
                              "when 2 then (select s.billcode from ss_saledetail sd join ss_sale s on "
                              "s.saleid = sd.saleid where sd.saledetailid = a.referbillid) "
                              "when 5 then (select k.billcode from oa_draftcontract k where k.draftcontractid = "
                              "a.referbillid) else cast(null as varchar(50)) end as by_referbillcode, "
                              "e.name as by_salesman, "
                              "b.srebatesflag as by_srebatesflag, b.srebatesamount as by_srebatesamount, "
                              "b.srebatesrate as by_srebatesrate, b.deliver as by_deliver, b.install as by_install, "
                              "b.qift as by_qift, b.highsubsidy as by_highsubsidy, b.highchange as by_highchange, "
                              "i.name as by_goodscolor, b.highenvironmental as by_highenvironmental");
    e.from = QStringLiteral("ss_saledetail a left join aa_goods b on b.goodsid = a.goodsid "
                            "left join aa_unit c on c.unitid = b.unitid "
                            "left join aa_store d on d.storeid = a.storeid "
                            "left join aa_staff e on e.staffid = a.salesmanid "
                            "left join aa_color i on i.colorid = b.colorid");
    e.aliases = {{"a", "ss_saledetail"}, {"b", "aa_goods"}, {"c", "aa_unit"},
                 {"d", "aa_store"},      {"e", "aa_staff"}, {"i", "aa_color"}};
    e.scopes = vendrel::server::queries::stockRowScopes(QStringLiteral("ss_sale"), QStringLiteral("saleid"));
    // The goods' cost at the save (the audit values commissions and returns at it) is
    // withheld under 2702602; every save writes it anew from the goods, whatever comes back.
    e.masked = {{QStringLiteral("2702602"), {"costprice"}}};
    e.orderBy = QStringLiteral("a.saledetailid");
    e.paged = false;
    e.columns = {"saledetailid",
                 "saleid",
                 "storeid",
                 "goodsid",
                 "qty",
                 "oldprice",
                 "disc",
                 "newprice",
                 "amount",
                 "taxrate",
                 "taxamount",
                 "remark",
                 "goodsamount",
                 "referbillid",
                 "referbilltype",
                 "referqty",
                 "costprice",
                 "subsidy",
                 "deliver",
                 "install",
                 "qift",
                 "integral",
                 "salesmanid",
                 "typeflag",
                 "by_goodsno",
                 "by_goodsname",
                 "by_goodsmodal",
                 "by_selectflag",
                 "by_goodsunit",
                 "by_goodsstore",
                 "by_referbillcode",
                 "by_salesman",
                 "outinqty",
                 "rebatesamount",
                 "by_srebatesflag",
                 "by_srebatesamount",
                 "by_srebatesrate",
                 "shopdisc",
                 "shopsubsidy",
                 "expressprice",
                 "expressqty",
                 "by_deliver",
                 "by_install",
                 "by_qift",
                 "by_highsubsidy",
                 "by_highchange",
                 "by_goodscolor",
                 "discamount",
                 "by_highenvironmental"};
    return e;
}

// The promotion plans: b maker, c auditor, d department, e salesman, f brand.
Entry promotionPlans()
{
    Entry e;
    e.number = 204;
    e.select = QStringLiteral(
        "a.*, case a.billstate when 0 then '未审核' when 1 then '已审核' else '' end as by_billstate, "
        "case a.billtype when 0 then '按单价' when 1 then '按折扣' else '' end as by_billtype, "
        "case a.promotiontype when 0 then '按产品' when 1 then '按品牌' else '' end as by_promotiontype, "
        "b.name as by_op, c.name as by_emp, d.name as by_department, e.name as by_salesman, "
        "f.name as by_brand, f.name as by_band");
    e.from = QStringLiteral("sp_promotionplan a left join aa_staff b on b.staffid = a.opid "
                            "left join aa_staff c on c.staffid = a.empid "
                            "left join aa_department d on d.departmentid = a.departmentid "
                            "left join aa_staff e on e.staffid = a.salesmanid "
                            "left join aa_brand f on f.brandid = a.brandid");
    e.scopes = orderScopes();
    e.aliases = {{"a", "sp_promotionplan"}, {"b", "aa_staff"}, {"c", "aa_staff"},
                 {"d", "aa_department"},    {"e", "aa_staff"}, {"f", "aa_brand"}};
    e.sortKey = QStringLiteral("a.billdate, a.promotionplanid");
    e.columns = {"promotionplanid",  "billcode",   "billdate", "billtype",      "promotiontype",
                 "startdate",        "enddate",    "brandid",  "price",         "disc",
                 "departmentid",     "salesmanid", "remark",   "opid",          "billstate",
                 "useflag",          "empid",      "empdate",  "by_billstate",  "by_billtype",
                 "by_promotiontype", "by_op",      "by_emp",   "by_department", "by_salesman",
                 "by_brand",         "by_band"};
    return e;
}

// The plans a retail bill of the operator may be priced by, latest end first: the client
// asks for those in use, audited and running now, and reads the first row's end. A plan
// for no department applies to every sale bill, one for a department to that
// department's; an operator bound to departments makes his bills in them, so that he
// is offered the plans of no department or of one of his; one who keeps to his own
// business (2700202) makes his bills in any department, and every plan may price them.
Entry promotionPeriod()
{
    Entry e;
    e.number = 1204;
    e.select = QStringLiteral("a.promotionplanid, a.enddate");
    e.from = QStringLiteral("sp_promotionplan a");
    e.scopes = {{vendrel::server::queries::ScopeKind::Departments,
                 QStringLiteral("(a.departmentid is null or a.departmentid = 0 or exists (select 1 from "
                                "aa_staffdepartment sd where sd.departmentid = a.departmentid and sd.staffid = {op}))"),
                 {QStringLiteral("2700202")}}};
    e.aliases = {{"a", "sp_promotionplan"}};
    e.orderBy = QStringLiteral("a.enddate desc, a.promotionplanid desc");
    e.paged = false;
    e.columns = {"promotionplanid", "enddate"};
    return e;
}

// The goods rows of the promotion plans: the goods (b) with its unit (c).
Entry promotionRows()
{
    Entry e;
    e.number = 205;
    e.select = QStringLiteral("a.*, b.tablecode as by_goodsno, b.name as by_goodsname, b.goodsmodal as by_goodsmodal, "
                              "c.name as by_goodsunit");
    e.from = QStringLiteral("sp_promotionplandetail a left join aa_goods b on b.goodsid = a.goodsid "
                            "left join aa_unit c on c.unitid = b.unitid");
    // The rows of the plans the plan list (204) shows the operator.
    e.scopes = stockRowScopes(QStringLiteral("sp_promotionplan"), QStringLiteral("promotionplanid"));
    e.aliases = {{"a", "sp_promotionplandetail"}, {"b", "aa_goods"}, {"c", "aa_unit"}};
    e.orderBy = QStringLiteral("a.promotionplandetailid");
    e.paged = false;
    e.columns = {"promotionplandetailid", "promotionplanid", "goodsid",      "price",
                 "disc",                  "by_goodsno",      "by_goodsname", "by_goodsmodal", "by_goodsunit"};
    return e;
}

// The sale bills a reconciliation bill claims (its picker): the headers of 59 with the
// subsidy still to claim of the bill, that of its rows for the quantity not returned.
Entry subsidisedSaleBills()
{
    Entry e = saleBills();
    e.number = 172;
    e.select += QStringLiteral(", ") + vendrel::server::queries::subsidyLeftOf(QStringLiteral("a.saleid")) +
                QStringLiteral(" as by_subsidyamount, 0 as by_selectflag");
    e.columns << QStringLiteral("by_subsidyamount") << QStringLiteral("by_selectflag");
    return e;
}

const Registrar reg({saleBills(), saleLines(), promotionPlans(), promotionPeriod(), promotionRows(),
                     subsidisedSaleBills()});

} // namespace
