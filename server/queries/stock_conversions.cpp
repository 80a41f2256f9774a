// SPDX-License-Identifier: GPL-3.0-or-later
// Numbered queries of the stock conversions: dismantle/assemble bills (101) and their
// rows (102), the head products (103) and their components (104); scrap/refurbish bills
// (105) and their rows (106). Bills and rows are scoped like the business lists: under
// 2700202 the operator's own bills as salesman, else the bills of his departments.
#include "stock_scopes.h"

namespace {

using vendrel::server::queries::Entry;
using vendrel::server::queries::Registrar;
using vendrel::server::queries::stockBillScopes;
using vendrel::server::queries::stockRowScopes;
using vendrel::server::queries::storeScope;

// A bill's price and amount (its head's, its rows'): the pickers' cost price while it is
// open, the ledger's cost once its audit wrote them; withheld under 2702602, as the
// pickers withhold the cost (103, 104) and the transfer and requisition rows theirs.
vendrel::server::queries::MaskedColumns ledgerCosts()
{
    return {QStringLiteral("2702602"), {QStringLiteral("price"), QStringLiteral("goodsamount")}};
}

const char *const kState = "case a.billstate when 0 then '未审核' else '已审核' end as by_billstate";

// 拆卸组装单: a the bill, b maker, c auditor, d store, g department, h salesman, i head goods.
Entry combineBills()
{
    Entry e;
    e.number = 101;
    e.select = QStringLiteral("a.*, case a.billtype when 0 then '拆卸单' else '组装单' end as by_billtype, %1, "
                              "b.name as by_op, c.name as by_emp, d.name as by_store, g.name as by_department, "
                              "h.name as by_salesman, i.tablecode as by_goodsno, i.name as by_goodsname, "
                              "i.goodsmodal as by_goodsmodal, u.name as by_goodsunit")
                   .arg(QString::fromUtf8(kState));
    e.from =
        QStringLiteral("st_discombin a left join aa_staff b on b.staffid = a.opid left join aa_staff c on c.staffid = "
                       "a.empid left join aa_store d on d.storeid = a.storeid left join aa_department g on "
                       "g.departmentid = a.departmentid left join aa_staff h on h.staffid = a.salesmanid left join "
                       "aa_goods i on i.goodsid = a.goodsid left join aa_unit u on u.unitid = i.unitid");
    e.scopes = stockBillScopes();
    e.masked = {ledgerCosts()};
    e.aliases = {{"a", "st_discombin"},  {"b", "aa_staff"}, {"c", "aa_staff"}, {"d", "aa_store"},
                 {"g", "aa_department"}, {"h", "aa_staff"}, {"i", "aa_goods"}};
    e.sortKey = QStringLiteral("a.billdate desc, a.discombinid desc");
    e.columns = {"discombinid",  "billcode",      "billdate",    "billtype",      "storeid",     "goodsid",
                 "qty",          "price",         "goodsamount", "billstate",     "printqty",    "by_billtype",
                 "by_store",     "by_op",         "by_emp",      "by_department", "by_salesman", "by_goodsno",
                 "by_goodsname", "by_goodsmodal", "by_goodsunit"};
    return e;
}

Entry combineRows()
{
    Entry e;
    e.number = 102;
    e.select = QStringLiteral("a.*, s.name as by_store, s.name as by_goodsstore, g.tablecode as by_goodsno, "
                              "g.name as by_goodsname, g.goodsmodal as by_goodsmodal, u.name as by_goodsunit");
    e.from =
        QStringLiteral("st_discombindetail a left join aa_store s on s.storeid = a.storeid left join aa_goods g on "
                       "g.goodsid = a.goodsid left join aa_unit u on u.unitid = g.unitid");
    e.scopes = stockRowScopes(QStringLiteral("st_discombin"), QStringLiteral("discombinid"));
    e.masked = {ledgerCosts()};
    e.aliases = {{"a", "st_discombindetail"}, {"s", "aa_store"}, {"g", "aa_goods"}};
    e.orderBy = QStringLiteral("a.discombindetailid");
    e.columns = {"discombindetailid", "discombinid", "goodsid",  "storeid",    "qty",          "price",
                 "goodsamount",       "remark",      "by_store", "by_goodsstore", "by_goodsno", "by_goodsname",
                 "by_goodsmodal",     "by_goodsunit"};
    return e;
}

// Head products: goods that may be dismantled or assembled, one row per store row of
// theirs (a the goods, s the store).
Entry headGoods()
{
    Entry e;
    e.number = 103;
    e.select = QStringLiteral("a.goodsid, a.tablecode, a.name, a.goodsmodal, u.name as by_unit, p.storeid, "
                              "s.name as by_store, p.costprice");
    e.from = QStringLiteral("aa_goods a join aa_partstore p on p.goodsid = a.goodsid join aa_store s on s.storeid = "
                            "p.storeid left join aa_unit u on u.unitid = a.unitid");
    e.where = QStringLiteral("a.dismounting = 1 and a.useflag = 0 and s.useflag = 0");
    // The stock rows of the operator's stores, their costs hidden under 2702602, as the
    // other stock-row lists keep them.
    e.scopes = {storeScope(QStringLiteral("p.storeid"))};
    e.masked = {{QStringLiteral("2702602"), {"costprice"}}};
    e.aliases = {{"a", "aa_goods"}, {"s", "aa_store"}};
    e.orderBy = QStringLiteral("a.tablecode, a.goodsid, p.storeid");
    e.columns = {"goodsid", "tablecode", "name", "goodsmodal", "by_unit", "storeid", "by_store", "costprice"};
    return e;
}

// The components of a head product (a the relation row), each with the first good-goods
// store in use that keeps a stock row of it, and its cost price (withheld under 2702602).
Entry components()
{
    Entry e;
    e.number = 104;
    const QString store =
        QStringLiteral("(select min(p.storeid) from aa_partstore p join aa_store s on s.storeid = "
                       "p.storeid where p.goodsid = a.goodsid2 and s.useflag = 0 and s.typeflag = 0)");
    e.select =
        QStringLiteral("a.*, %1 as by_storeid, (select s.name from aa_store s where s.storeid = %1) as by_store, "
                       "g.tablecode as by_goodsno, g.name as by_goodsname, g.goodsmodal as by_goodsmodal, "
                       "u.name as by_unit, g.costprice as by_costprice")
            .arg(store);
    e.from =
        QStringLiteral("aa_dismountingconfig a left join aa_goods g on g.goodsid = a.goodsid2 left join aa_unit u on "
                       "u.unitid = g.unitid");
    e.aliases = {{"a", "aa_dismountingconfig"}};
    // The components' cost is withheld under 2702602, as the head products' (103).
    e.masked = {{QStringLiteral("2702602"), {"by_costprice"}}};
    e.orderBy = QStringLiteral("a.dismountingconfigid");
    e.columns = {"goodsid2",     "qty",           "by_storeid", "by_store",    "by_goodsno",
                 "by_goodsname", "by_goodsmodal", "by_unit",    "by_costprice"};
    return e;
}

// 报废翻新单: a the bill, b maker, c auditor, d good-goods store, e waste store,
// g department, h salesman.
Entry reconditionBills()
{
    Entry e;
    e.number = 105;
    e.select = QStringLiteral("a.*, case a.billtype when 0 then '报废单' else '翻新单' end as by_billtype, %1, "
                              "b.name as by_op, c.name as by_emp, d.name as by_outstore, e.name as by_instore, "
                              "g.name as by_department, h.name as by_salesman")
                   .arg(QString::fromUtf8(kState));
    e.from =
        QStringLiteral("st_disrecondition a left join aa_staff b on b.staffid = a.opid left join aa_staff c on "
                       "c.staffid = a.empid left join aa_store d on d.storeid = a.outstoreid left join aa_store e on "
                       "e.storeid = a.instoreid left join aa_department g on g.departmentid = a.departmentid left "
                       "join aa_staff h on h.staffid = a.salesmanid");
    e.scopes = stockBillScopes();
    e.aliases = {{"a", "st_disrecondition"}, {"b", "aa_staff"},      {"c", "aa_staff"}, {"d", "aa_store"},
                 {"e", "aa_store"},          {"g", "aa_department"}, {"h", "aa_staff"}};
    e.sortKey = QStringLiteral("a.billdate desc, a.disreconditionid desc");
    e.columns = {"disreconditionid", "billcode",  "billdate", "billtype",      "outstoreid",
                 "instoreid",        "billstate", "printqty", "by_billtype",   "by_outstore",
                 "by_instore",       "by_op",     "by_emp",   "by_department", "by_salesman"};
    return e;
}

Entry reconditionRows()
{
    Entry e;
    e.number = 106;
    e.select = QStringLiteral("a.*, g.tablecode as by_goodsno, g.name as by_goodsname, g.goodsmodal as by_goodsmodal, "
                              "u.name as by_goodsunit");
    e.from =
        QStringLiteral("st_disreconditiondetail a left join aa_goods g on g.goodsid = a.goodsid left join aa_unit u "
                       "on u.unitid = g.unitid");
    e.scopes = stockRowScopes(QStringLiteral("st_disrecondition"), QStringLiteral("disreconditionid"));
    e.masked = {ledgerCosts()};
    e.aliases = {{"a", "st_disreconditiondetail"}, {"g", "aa_goods"}};
    e.orderBy = QStringLiteral("a.disreconditiondetailid");
    e.columns = {"disreconditiondetailid",
                 "disreconditionid",
                 "goodsid",
                 "qty",
                 "price",
                 "goodsamount",
                 "remark",
                 "by_goodsno",
                 "by_goodsname",
                 "by_goodsmodal",
                 "by_goodsunit"};
    return e;
}

const Registrar reg({combineBills(), combineRows(), headGoods(), components(), reconditionBills(), reconditionRows()});

} // namespace
