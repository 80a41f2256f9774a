// SPDX-License-Identifier: GPL-3.0-or-later
// Numbered queries of the sales orders: the order headers (50) with the names of what
// they name, and their goods rows (51). The orders are scoped as the sale bills are:
// his own under 2700202, else his departments'; the server adds the scope, a client
// never sends it. Beside them the machine data of a sale row (150) that an
// installation registration takes over.
#include "catalogue.h"
#include "stock_scopes.h"

#include "server/procs/install_sources.h"

namespace {

using vendrel::server::queries::Entry;
using vendrel::server::queries::orderScopes;
using vendrel::server::queries::Registrar;

// The order headers: b maker, c auditor, d customer, e settlement method, f freight
// mode, g department, h salesman, i shop.
Entry orderHeaders()
{
    Entry e;
    e.number = 50;
    e.select = QStringLiteral(
        "a.*, case a.billstate when 0 then '未审核' when 1 then '已审核' else '' end as by_billstate, "
        "b.name as by_op, c.name as by_emp, d.name as by_customer, d.balance as by_balance, d.srate2 as by_srate2, "
        "d.sprice as by_sprice, e.name as by_chargetype, f.name as by_traffic, g.name as by_department, "
        "h.name as by_salesman, i.name as by_shop");
    e.from = QStringLiteral(
        "ss_order a left join aa_staff b on b.staffid = a.opid left join aa_staff c on c.staffid = a.empid "
        "left join aa_company d on d.companyid = a.customerid "
        "left join aa_chargetype e on e.chargetypeid = a.chargetypeid "
        "left join aa_traffic f on f.trafficid = a.trafficid "
        "left join aa_department g on g.departmentid = a.departmentid "
        "left join aa_staff h on h.staffid = a.salesmanid left join aa_company i on i.companyid = a.shopid");
    e.aliases = {{"a", "ss_order"},   {"b", "aa_staff"},      {"c", "aa_staff"}, {"d", "aa_company"},
                 {"e", "aa_chargetype"}, {"f", "aa_traffic"}, {"g", "aa_department"}, {"h", "aa_staff"},
                 {"i", "aa_company"}};
    e.sortKey = QStringLiteral("a.billdate, a.orderid");
    e.scopes = orderScopes();
    // The sales orders behind a purchase bill (the text its purchaseid): a row of the
    // bill quotes a purchase-order row (1) that quotes a row of the sales order (2).
    e.searches = {{QStringLiteral("purchaseOrigin"),
                   QStringLiteral("exists (select 1 from ss_orderdetail s join pp_orderdetail c on c.referbilltype = 2 "
                                  "and c.referbillid = s.orderdetailid join pp_purchasedetail d on d.referbilltype = 1 "
                                  "and d.referbillid = c.orderdetailid where s.orderid = a.orderid and "
                                  "cast(d.purchaseid as varchar(20)) {text})")}};
    e.columns = {"orderid",      "billcode",    "billdate",      "customerid", "chargetypeid",  "trafficid",
                 "contractno",   "linkman",     "phone",         "adr",        "departmentid",  "salesmanid",
                 "remark",       "revdate",     "shopid",        "billstate",  "accreditstaffid", "printqty",
                 "opid",         "empid",       "empdate",       "by_billstate", "by_op",       "by_emp",
                 "by_customer",  "by_balance",  "by_srate2",     "by_sprice",  "by_chargetype", "by_traffic",
                 "by_department", "by_salesman", "by_shop"};
    return e;
}

// The goods rows of orders: the goods (b) with its unit (c) and colour (i), the store
// (d); the tick of the pickers starts false in every row. The goods' subsidy caps go with
// a row that a retail sale quotes, whose rules take its subsidy from them.
Entry orderRows()
{
    Entry e;
    e.number = 51;
    e.select = QStringLiteral("a.*, b.tablecode as by_goodsno, b.name as by_goodsname, b.goodsmodal as by_goodsmodal, "
                              "c.name as by_goodsunit, i.name as by_goodscolor, d.name as by_goodsstore, "
                              "0 as by_selectflag, cast(null as varchar(50)) as by_referbillcode, "
                              "b.deliver as by_deliver, b.install as by_install, b.qift as by_qift, "
                              "b.srebatesflag as by_srebatesflag, b.srebatesamount as by_srebatesamount, "
                              "b.srebatesrate as by_srebatesrate, b.highsubsidy as by_highsubsidy, "
                              "b.highchange as by_highchange, b.highenvironmental as by_highenvironmental");
    e.from = QStringLiteral("ss_orderdetail a left join aa_goods b on b.goodsid = a.goodsid "
                            "left join aa_unit c on c.unitid = b.unitid "
                            "left join aa_store d on d.storeid = a.storeid "
                            "left join aa_color i on i.colorid = b.colorid");
    e.aliases = {{"a", "ss_orderdetail"}, {"b", "aa_goods"}, {"c", "aa_unit"}, {"d", "aa_store"}, {"i", "aa_color"}};
    e.scopes = vendrel::server::queries::stockRowScopes(QStringLiteral("ss_order"), QStringLiteral("orderid"));
    e.orderBy = QStringLiteral("a.orderdetailid");
    e.paged = false;
    e.columns = {"orderdetailid",
                 "orderid",
                 "storeid",
                 "goodsid",
                 "qty",
                 "oldprice",
                 "disc",
                 "newprice",
                 "amount",
                 "taxrate",
                 "taxamount",
                 "goodsamount",
                 "remark",
                 "referqty",
                 "notqty",
                 "escqty",
                 "by_goodsno",
                 "by_goodsname",
                 "by_goodsmodal",
                 "by_goodsunit",
                 "by_goodscolor",
                 "by_goodsstore",
                 "by_selectflag",
                 "by_referbillcode",
                 "by_deliver",
                 "by_install",
                 "by_qift",
                 "by_srebatesflag",
                 "by_srebatesamount",
                 "by_srebatesrate",
                 "by_highsubsidy",
                 "by_highchange",
                 "by_highenvironmental"};
    return e;
}

// The machine data of a sale row's goods: a the sale, b the row, c its goods; the brand
// (d), the machine model of the goods' model name when there is one (e) with its
// category (f), the shop (g), and the row's machines the live installation orders
// already hold, made from the row or from the delivery rows that delivered it, or its
// returns took back. The
// rows are those of the sale bills the picker offers: scoped as the sale bills are.
Entry saleRowMachine()
{
    Entry e;
    e.number = 150;
    e.select =
        QStringLiteral(
            "b.saledetailid, b.goodsid, c.goodsflag, c.goodsmodal as by_goodsmodal, d.name as by_brand, "
            "c.brandid as by_brandid, e.name as by_repairmodal, coalesce(e.repairmodalid, 0) as repairmodalid, "
            "f.name as by_repairtype, e.repairtypeid as by_repairtypeid, g.name as by_shop, a.shopid, a.invoiceno, "
            "a.billdate as buydate, %1 as by_registeredqty")
            .arg(vendrel::server::install::rowTakenSql(1));
    e.from = QStringLiteral(
        "ss_sale a join ss_saledetail b on b.saleid = a.saleid join aa_goods c on c.goodsid = b.goodsid "
        "left join aa_brand d on d.brandid = c.brandid "
        "left join aa_repairmodal e on e.repairmodalid = (select min(m.repairmodalid) from aa_repairmodal m "
        "where m.name = c.goodsmodal) "
        "left join aa_repairtype f on f.repairtypeid = e.repairtypeid left join aa_company g on g.companyid = a.shopid");
    e.aliases = {{"a", "ss_sale"},        {"b", "ss_saledetail"}, {"c", "aa_goods"}, {"d", "aa_brand"},
                 {"e", "aa_repairmodal"}, {"f", "aa_repairtype"},  {"g", "aa_company"}};
    e.scopes = orderScopes();
    e.orderBy = QStringLiteral("b.saledetailid");
    e.paged = false;
    e.columns = {"saledetailid",    "goodsid",  "goodsflag", "by_goodsmodal", "by_brand",        "by_brandid",
                 "by_repairmodal",  "repairmodalid", "by_repairtype", "by_repairtypeid", "by_shop", "shopid",
                 "invoiceno",       "buydate",  "by_registeredqty"};
    return e;
}

const Registrar reg({orderHeaders(), orderRows(), saleRowMachine()});

} // namespace
