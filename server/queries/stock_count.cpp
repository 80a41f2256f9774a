// SPDX-License-Identifier: GPL-3.0-or-later
// Numbered queries of the stocktaking bills (98 the bills, 99 their rows) and of the
// cost price adjustments (110, 111). Bills and rows are scoped like the business lists.
// The cost figures of a count (price, plamount) and of an adjustment (oldprice,
// plamount) are masked under 2702602: empty for such an operator and not searchable.
#include "stock_scopes.h"

namespace {

using vendrel::server::queries::Entry;
using vendrel::server::queries::Registrar;
using vendrel::server::queries::stockBillScopes;
using vendrel::server::queries::stockRowScopes;

constexpr const char *kState = "case a.billstate when 0 then '未审核' else '已审核' end as by_billstate";

// 盘点查询: a the bill, b maker, c auditor, d store, g department, h salesman.
Entry countBills()
{
    Entry e;
    e.number = 98;
    e.select = QStringLiteral("a.*, case a.billtype when 0 then '盘点良品' else '盘点废品' end as by_billtype, %1, "
                              "b.name as by_op, c.name as by_emp, d.name as by_store, g.name as by_department, "
                              "h.name as by_salesman")
                   .arg(QString::fromUtf8(kState));
    e.from = QStringLiteral("st_bal a left join aa_staff b on b.staffid = a.opid left join aa_staff c on c.staffid = "
                            "a.empid left join aa_store d on d.storeid = a.storeid left join aa_department g on "
                            "g.departmentid = a.departmentid left join aa_staff h on h.staffid = a.salesmanid");
    e.scopes = stockBillScopes();
    e.aliases = {{"a", "st_bal"},        {"b", "aa_staff"}, {"c", "aa_staff"}, {"d", "aa_store"},
                 {"g", "aa_department"}, {"h", "aa_staff"}};
    e.sortKey = QStringLiteral("a.billdate desc, a.balid desc");
    e.columns = {"balid",       "billcode",     "billdate", "billtype", "storeid",  "departmentid",
                 "salesmanid",  "remark",       "billstate", "printqty", "empid",    "empdate",
                 "by_billtype", "by_billstate", "by_op",    "by_emp",   "by_store", "by_department",
                 "by_salesman"};
    return e;
}

// 盘点明细: a the row, g its goods, u the goods' unit, r the store area.
Entry countRows()
{
    Entry e;
    e.number = 99;
    e.select = QStringLiteral("a.*, r.name as by_storearea, g.tablecode as by_goodsno, g.name as by_goodsname, "
                              "g.goodsmodal as by_goodsmodal, u.name as by_goodsunit");
    e.from = QStringLiteral("st_baldetail a left join aa_goods g on g.goodsid = a.goodsid left join aa_unit u on "
                            "u.unitid = g.unitid left join aa_storearea r on r.storeareaid = a.storeareaid");
    e.scopes = stockRowScopes(QStringLiteral("st_bal"), QStringLiteral("balid"));
    e.aliases = {{"a", "st_baldetail"}, {"g", "aa_goods"}};
    e.orderBy = QStringLiteral("a.baldetailid");
    e.columns = {"baldetailid", "balid",        "storeareaid", "goodsid",      "accqty",        "qty",
                 "plqty",       "price",        "plamount",    "remark",       "by_storearea",  "by_goodsno",
                 "by_goodsname", "by_goodsmodal", "by_goodsunit"};
    e.masked = {{QStringLiteral("2702602"), {"price", "plamount"}}};
    return e;
}

// 调价查询: a the bill, b maker, c auditor, g department, h salesman.
Entry adjustBills()
{
    Entry e;
    e.number = 110;
    e.select = QStringLiteral("a.*, %1, b.name as by_op, c.name as by_emp, g.name as by_department, "
                              "h.name as by_salesman")
                   .arg(QString::fromUtf8(kState));
    e.from = QStringLiteral("st_adjust a left join aa_staff b on b.staffid = a.opid left join aa_staff c on c.staffid = "
                            "a.empid left join aa_department g on g.departmentid = a.departmentid left join aa_staff h "
                            "on h.staffid = a.salesmanid");
    e.scopes = stockBillScopes();
    e.aliases = {{"a", "st_adjust"}, {"b", "aa_staff"}, {"c", "aa_staff"}, {"g", "aa_department"}, {"h", "aa_staff"}};
    e.sortKey = QStringLiteral("a.billdate desc, a.adjustid desc");
    e.columns = {"adjustid",     "billcode", "billdate",  "disc",     "departmentid", "salesmanid",   "remark",
                 "billstate",    "printqty", "empid",     "empdate",  "by_billstate", "by_op",        "by_emp",
                 "by_department", "by_salesman"};
    return e;
}

// 调价明细: a the row, g its goods, u the goods' unit.
Entry adjustRows()
{
    Entry e;
    e.number = 111;
    e.select = QStringLiteral("a.*, g.tablecode as by_goodsno, g.name as by_goodsname, g.goodsmodal as by_goodsmodal, "
                              "u.name as by_goodsunit");
    e.from = QStringLiteral("st_adjustdetail a left join aa_goods g on g.goodsid = a.goodsid left join aa_unit u on "
                            "u.unitid = g.unitid");
    e.scopes = stockRowScopes(QStringLiteral("st_adjust"), QStringLiteral("adjustid"));
    e.aliases = {{"a", "st_adjustdetail"}, {"g", "aa_goods"}};
    // The cost before the adjustment and the profit or loss on it: the audit writes both
    // from the goods' cost, whatever came back. The new cost is the clerk's own figure.
    e.masked = {{QStringLiteral("2702602"), {"oldprice", "plamount"}}};
    e.orderBy = QStringLiteral("a.adjustdetailid");
    e.columns = {"adjustdetailid", "adjustid",   "goodsid",      "accqty",        "oldprice",    "disc", "newprice",
                 "plamount",       "remark",     "by_goodsno",   "by_goodsname",  "by_goodsmodal", "by_goodsunit"};
    return e;
}

const Registrar reg({countBills(), countRows(), adjustBills(), adjustRows()});

} // namespace
