// SPDX-License-Identifier: GPL-3.0-or-later
// Numbered queries of the requisition bills: the bills (134), their rows (135) and the
// part lines of a service order a requisition may still quote (208, of the orders the
// operator reaches); and of the waste write-offs: the bills (112) and their rows (113).
// Bills and rows are scoped like the business lists: under 2700202 the operator's own
// bills as salesman, else the bills of his departments.
#include "stock_scopes.h"

namespace {

using vendrel::server::queries::DataScope;
using vendrel::server::queries::Entry;
using vendrel::server::queries::orderScopes;
using vendrel::server::queries::Registrar;
using vendrel::server::queries::stockBillScopes;
using vendrel::server::queries::stockRowScopes;
using vendrel::server::queries::worksOnOrder;

// 领用查询: a the bill, b maker, c auditor, d out store, e in store, g department, h salesman.
Entry drawBills()
{
    Entry e;
    e.number = 134;
    e.select = QStringLiteral(
        "a.*, case a.billtype when 0 then '领良品' when 1 then '退良品' else '退废品' end as by_billtype, "
        "case a.billstate when 0 then '未审核' when 1 then '已审核' else '已折废' end as by_billstate, "
        "b.name as by_op, c.name as by_emp, d.name as by_outstore, e.name as by_instore, "
        "g.name as by_department, h.name as by_salesman");
    e.from =
        QStringLiteral("st_draw a left join aa_staff b on b.staffid = a.opid left join aa_staff c on c.staffid = "
                       "a.empid left join aa_store d on d.storeid = a.outstoreid left join aa_store e on e.storeid = "
                       "a.instoreid left join aa_department g on g.departmentid = a.departmentid left join aa_staff h "
                       "on h.staffid = a.salesmanid");
    e.scopes = stockBillScopes();
    e.aliases = {{"a", "st_draw"},  {"b", "aa_staff"},      {"c", "aa_staff"}, {"d", "aa_store"},
                 {"e", "aa_store"}, {"g", "aa_department"}, {"h", "aa_staff"}};
    e.sortKey = QStringLiteral("a.billdate desc, a.drawid desc");
    e.columns = {"drawid",     "billcode",      "billdate",     "billtype", "billstate", "outstoreid",
                 "instoreid",  "salesmanid",    "departmentid", "printqty", "empid",     "empdate",
                 "remark",     "by_billtype",   "by_billstate", "by_op",    "by_emp",    "by_outstore",
                 "by_instore", "by_department", "by_salesman"};
    return e;
}

// The code of the service order a row's part line belongs to (referbilltype 1
// installation, 2 repair), as a select item over the row alias a.
QString referCode()
{
    return QStringLiteral(
        "case a.referbilltype when 1 then (select i.billcode from aa_goodsdetail q join aa_workdetail w on "
        "w.workdetailid = q.workdetailid join is_install i on i.installid = w.referbillid where q.goodsdetailid = "
        "a.referbillid and w.billtype = 0) when 2 then (select r.billcode from aa_goodsdetail q join aa_workdetail w "
        "on "
        "w.workdetailid = q.workdetailid join rp_repair r on r.repairid = w.referbillid where q.goodsdetailid = "
        "a.referbillid and w.billtype = 1) end");
}

// 领用明细: a the row, g its goods, u the goods' unit.
Entry drawRows()
{
    Entry e;
    e.number = 135;
    e.select = QStringLiteral("a.*, g.tablecode as by_goodsno, g.name as by_goodsname, g.goodsmodal as by_goodsmodal, "
                              "u.name as by_goodsunit, %1 as by_referbillcode")
                   .arg(referCode());
    e.from = QStringLiteral("st_drawdetail a left join aa_goods g on g.goodsid = a.goodsid left join aa_unit u on "
                            "u.unitid = g.unitid");
    e.scopes = stockRowScopes(QStringLiteral("st_draw"), QStringLiteral("drawid"));
    // A row's price and amount are the server's (0 until the audit writes the ledger's
    // cost; the entry neither shows nor sends them): withheld under 2702602.
    e.masked = {{QStringLiteral("2702602"), {"price", "goodsamount"}}};
    e.aliases = {{"a", "st_drawdetail"}, {"g", "aa_goods"}};
    e.orderBy = QStringLiteral("a.drawdetailid");
    e.columns = {"drawdetailid", "drawid",          "goodsid",     "qty",        "price",        "goodsamount",
                 "remark",       "referbilltype",   "referbillid", "by_goodsno", "by_goodsname", "by_goodsmodal",
                 "by_goodsunit", "by_referbillcode"};
    return e;
}

// The part lines (alias a) of the work orders (alias a inside) of one kind
// (workBilltype 0 installation, 1 repair) that meet works.
QString partsOf(int workBilltype, const QString &works)
{
    return QStringLiteral("a.workdetailid in (select a.workdetailid from aa_workdetail a where a.billtype = %1 and "
                          "(%2))")
        .arg(workBilltype)
        .arg(works);
}

// The work orders (alias a) of the orders of table (alias a inside, keyed by key) that
// meet orders.
QString ofOrders(const char *table, const char *key, const QString &orders)
{
    return QStringLiteral("a.referbillid in (select a.%1 from %2 a where %3)")
        .arg(QLatin1String(key), QLatin1String(table), orders);
}

// 领用开单 from a service order: a the part lines of its work orders, b their store. A
// line that an unscrapped 领良品 requisition quotes is drawn already and left out, and so
// are the lines bought outside and those of a cancelled order, which never leave their
// store, and the lines of no quantity, which have nothing to draw (a row of them would
// hold up the save). The lines are those of the orders the operator reaches: one his repair or
// installation order list shows him (his own under 2700202, else his departments', with
// the kind's audit right every order in audit), or on one of whose work orders he is a
// technician, as a 领良品 quote of them asks.
Entry orderParts()
{
    Entry e;
    e.number = 208;
    e.select =
        QStringLiteral("a.goodsdetailid, a.workdetailid, a.goodsid, a.storeid, a.qty, g.tablecode as by_goodsno, "
                       "g.name as by_goodsname, g.goodsmodal as by_goodsmodal, u.name as by_goodsunit, "
                       "case w.billtype when 0 then (select i.billcode from is_install i where i.installid = "
                       "w.referbillid) else (select r.billcode from rp_repair r where r.repairid = w.referbillid) "
                       "end as by_referbillcode");
    e.from =
        QStringLiteral("aa_goodsdetail a join aa_workdetail w on w.workdetailid = a.workdetailid left join aa_store b "
                       "on b.storeid = a.storeid left join aa_goods g on g.goodsid = a.goodsid left join aa_unit u on "
                       "u.unitid = g.unitid");
    e.where = QStringLiteral(
        "a.outbuy = 0 and a.qty > 0 and not exists (select 1 from st_drawdetail q join st_draw qh on qh.drawid = "
        "q.drawid where "
        "q.referbillid = a.goodsdetailid and q.referbilltype = case w.billtype when 0 then 1 else 2 "
        "end and qh.billtype = 0 and qh.billstate <> 2) and not exists (select 1 from rp_repair qr where "
        "w.billtype = 1 and qr.repairid = w.referbillid and (qr.billstate = 20 or coalesce(qr.cancelid, "
        "0) > 0)) and not exists (select 1 from is_install qi where w.billtype = 0 and qi.installid = "
        "w.referbillid and (qi.billstate = 20 or coalesce(qi.cancelid, 0) > 0))");
    for (const DataScope &s : orderScopes()) {
        const QString repairs = ofOrders("rp_repair", "repairid", s.where) + QStringLiteral(" or ") +
                                worksOnOrder(1, QStringLiteral("referbillid"));
        const QString installs = ofOrders("is_install", "installid", s.where) + QStringLiteral(" or ") +
                                 worksOnOrder(0, QStringLiteral("referbillid"));
        e.scopes << DataScope{s.kind, QStringLiteral("(%1 or %2)").arg(partsOf(1, repairs), partsOf(0, installs)),
                              s.liftedBy, s.takesLifts};
    }
    e.scopeLifts = {
        {QStringLiteral("1800103"), partsOf(1, ofOrders("rp_repair", "repairid", QStringLiteral("a.billstate = 3")))},
        {QStringLiteral("1200103"),
         partsOf(0, ofOrders("is_install", "installid", QStringLiteral("a.billstate = 2")))}};
    e.aliases = {{"a", "aa_goodsdetail"}, {"b", "aa_store"}};
    e.orderBy = QStringLiteral("a.goodsdetailid");
    e.columns = {"goodsdetailid", "goodsid",       "qty",          "by_goodsno",
                 "by_goodsname",  "by_goodsmodal", "by_goodsunit", "by_referbillcode"};
    return e;
}

// 核销查询: a the bill, b maker, c auditor, g department, h salesman, i manufacturer, j store.
Entry wasteBills()
{
    Entry e;
    e.number = 112;
    e.select = QStringLiteral("a.*, case a.billstate when 0 then '未审核' else '已审核' end as by_billstate, "
                              "b.name as by_op, c.name as by_emp, g.name as by_department, h.name as by_salesman, "
                              "i.name as by_provider, j.name as by_store");
    e.from =
        QStringLiteral("st_wastemanage a left join aa_staff b on b.staffid = a.opid left join aa_staff c on "
                       "c.staffid = a.empid left join aa_department g on g.departmentid = a.departmentid left join "
                       "aa_staff h on h.staffid = a.salesmanid left join aa_company i on i.companyid = a.providerid "
                       "left join aa_store j on j.storeid = a.storeid");
    e.scopes = stockBillScopes();
    e.aliases = {{"a", "st_wastemanage"}, {"b", "aa_staff"},   {"c", "aa_staff"}, {"g", "aa_department"},
                 {"h", "aa_staff"},       {"i", "aa_company"}, {"j", "aa_store"}};
    e.sortKey = QStringLiteral("a.billdate desc, a.wastemanageid desc");
    e.columns = {"wastemanageid", "billcode",      "billdate",    "providerid",   "storeid",
                 "salesmanid",    "departmentid",  "remark",      "totalamount",  "billstate",
                 "printqty",      "empid",         "empdate",     "by_billstate", "by_op",
                 "by_emp",        "by_department", "by_salesman", "by_provider",  "by_store"};
    return e;
}

// 核销明细: a the row, g its goods, u the goods' unit.
Entry wasteRows()
{
    Entry e;
    e.number = 113;
    e.select = QStringLiteral("a.*, g.tablecode as by_goodsno, g.name as by_goodsname, g.goodsmodal as by_goodsmodal, "
                              "u.name as by_goodsunit");
    e.from =
        QStringLiteral("st_wastemanagedetail a left join aa_goods g on g.goodsid = a.goodsid left join aa_unit u on "
                       "u.unitid = g.unitid");
    e.scopes = stockRowScopes(QStringLiteral("st_wastemanage"), QStringLiteral("wastemanageid"));
    e.aliases = {{"a", "st_wastemanagedetail"}, {"g", "aa_goods"}};
    e.orderBy = QStringLiteral("a.wastemanagedetailid");
    e.columns = {"wastemanagedetailid", "wastemanageid", "goodsid",    "qty",          "price",
                 "goodsamount",         "remark",        "by_goodsno", "by_goodsname", "by_goodsmodal",
                 "by_goodsunit"};
    return e;
}

const Registrar reg({drawBills(), drawRows(), orderParts(), wasteBills(), wasteRows()});

} // namespace
