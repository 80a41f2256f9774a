// SPDX-License-Identifier: GPL-3.0-or-later
// Numbered queries of the transfer bills (72, rows 73), the transfer applications (214,
// rows 215) and the shortage applications (114, rows 115). Bills and rows are scoped
// like the other stock bill lists: under 2700202 the operator's own bills as salesman,
// else the bills of his departments.
#include "stock_scopes.h"

namespace {

using vendrel::server::queries::Entry;
using vendrel::server::queries::Registrar;
using vendrel::server::queries::stockBillScopes;
using vendrel::server::queries::stockRowScopes;

// Shared by the three row queries 73, 215 and 115. The text names g and u, so a query that inserts
// it must join aa_goods as g and aa_unit as u, or the SQL fails. It is plain ASCII, which is why
// those queries can wrap it in QLatin1String.
const char *const kGoodsColumns = "g.tablecode as by_goodsno, g.name as by_goodsname, g.goodsmodal as by_goodsmodal, "
                                  "u.name as by_goodsunit";
// Any billtype other than 0, a null included, falls to the else branch and reads 调拨废品. The text
// holds Chinese characters, so it has to go through fromUtf8; Latin-1 would garble it.
const char *const kTypeName = "case a.billtype when 0 then '调拨良品' else '调拨废品' end as by_billtype";
// Also used by the shortage bills, so a change here shows in 72, 214 and 114 alike. Every state
// but 0 reads 已审核.
const char *const kStateName = "case a.billstate when 0 then '未审核' else '已审核' end as by_billstate";

// 调拨查询: a the bill, b maker, c auditor, d out store, e in store, g department, h salesman.
Entry transferBills()
{
    Entry e;
    e.number = 72;
    e.select = QStringLiteral("a.*, %1, %2, b.name as by_op, c.name as by_emp, d.name as by_outstore, "
                              "e.name as by_instore, g.name as by_department, h.name as by_salesman")
                   .arg(QString::fromUtf8(kTypeName), QString::fromUtf8(kStateName));
    // Left joins keep a bill in the list when a lookup finds nothing, for example no auditor yet;
    // the name is then null. Staff is joined three times and stores twice, each under its own
    // alias, because one bill points to several of them.
    e.from =
        QStringLiteral("st_allot a left join aa_staff b on b.staffid = a.opid left join aa_staff c on c.staffid = "
                       "a.empid left join aa_store d on d.storeid = a.outstoreid left join aa_store e on e.storeid = "
                       "a.instoreid left join aa_department g on g.departmentid = a.departmentid left join aa_staff h "
                       "on h.staffid = a.salesmanid");
    e.scopes = stockBillScopes();
    e.aliases = {{"a", "st_allot"}, {"b", "aa_staff"},      {"c", "aa_staff"}, {"d", "aa_store"},
                 {"e", "aa_store"}, {"g", "aa_department"}, {"h", "aa_staff"}};
    // The key settles ties of date, so paging stays stable: of two bills of one day with allotid 7
    // and 9, 9 comes first.
    e.sortKey = QStringLiteral("a.billdate desc, a.allotid desc");
    // The by_ names are made in the select and must be spelled the same in both places; the others
    // are st_allot's own columns, which arrive through a.*.
    e.columns = {"allotid",    "billcode",      "billdate",     "billtype", "billstate", "outstoreid",
                 "instoreid",  "salesmanid",    "departmentid", "printqty", "empid",     "empdate",
                 "remark",     "by_billtype",   "by_billstate", "by_op",    "by_emp",    "by_outstore",
                 "by_instore", "by_department", "by_salesman"};
    return e;
}

// 调拨明细: a the row, g its goods, u the goods' unit; a quoted row shows its application's code.
Entry transferRows()
{
    Entry e;
    e.number = 73;
    // With referbilltype 1, referbillid holds the key of an application row, not of an
    // application. A value of 40 finds applyallotdetailid 40, and that row's applyallotid leads to
    // the header with the billcode. Any other type gives null. As a subquery it cannot multiply
    // the transfer rows, as a join might.
    e.select = QStringLiteral("a.*, %1, 0 as by_selectflag, case a.referbilltype when 1 then (select h.billcode from "
                              "st_applyallotdetail q join st_applyallot h on h.applyallotid = q.applyallotid where "
                              "q.applyallotdetailid = a.referbillid) end as by_referbillcode")
                   .arg(QLatin1String(kGoodsColumns));
    // The unit hangs on the goods record, so a row whose goods are not found still appears, with
    // goods and unit columns both null.
    e.from = QStringLiteral("st_allotdetail a left join aa_goods g on g.goodsid = a.goodsid left join aa_unit u on "
                            "u.unitid = g.unitid");
    // Salesman and department stand on the bill, not on its rows, so the scopes are given the
    // header table and the key that ties a row to it.
    e.scopes = stockRowScopes(QStringLiteral("st_allot"), QStringLiteral("allotid"));
    // The audit writes each row's price and amount from the ledger (the out store's cost),
    // whatever was typed: withheld under 2702602.
    e.masked = {{QStringLiteral("2702602"), {"price", "goodsamount"}}};
    e.aliases = {{"a", "st_allotdetail"}, {"g", "aa_goods"}};
    e.orderBy = QStringLiteral("a.allotdetailid");
    e.columns = {"allotdetailid", "allotid",       "goodsid",       "qty",           "price",
                 "goodsamount",   "remark",        "referbilltype", "referbillid",   "by_goodsno",
                 "by_goodsname",  "by_goodsmodal", "by_goodsunit",  "by_selectflag", "by_referbillcode"};
    return e;
}

// 申请查询: a the application, b maker, c department, d salesman, e auditor, f the store.
Entry applicationBills()
{
    Entry e;
    e.number = 214;
    // An application names a single store, and filedtype tells its side: with 0 by_inoutstore is
    // the store that receives, otherwise the one that gives.
    e.select =
        QStringLiteral("a.*, case a.filedtype when 0 then '申请调入' else '申请拨出' end as by_filedtype, %1, %2, "
                       "b.name as by_op, c.name as by_department, d.name as by_salesman, e.name as by_emp, "
                       "f.name as by_inoutstore")
            .arg(QString::fromUtf8(kTypeName), QString::fromUtf8(kStateName));
    // The letters differ from query 72: here d and e are staff and c the department, while there d
    // and e are the stores. A condition written for one query does not carry over to the other.
    e.from = QStringLiteral(
        "st_applyallot a left join aa_staff b on b.staffid = a.opid left join aa_department c on c.departmentid = "
        "a.departmentid left join aa_staff d on d.staffid = a.salesmanid left join aa_staff e on e.staffid = a.empid "
        "left join aa_store f on f.storeid = a.inoutstoreid");
    e.scopes = stockBillScopes();
    e.aliases = {{"a", "st_applyallot"}, {"b", "aa_staff"}, {"c", "aa_department"},
                 {"d", "aa_staff"},      {"e", "aa_staff"}, {"f", "aa_store"}};
    e.sortKey = QStringLiteral("a.billdate desc, a.applyallotid desc");
    e.columns = {"applyallotid", "billcode",      "billdate",     "billtype",    "filedtype",
                 "inoutstoreid", "salesmanid",    "departmentid", "billstate",   "empid",
                 "empdate",      "remark",        "by_filedtype", "by_billtype", "by_billstate",
                 "by_op",        "by_department", "by_salesman",  "by_emp",      "by_inoutstore"};
    return e;
}

// 申请明细: a the row (its key first), g its goods, u the goods' unit.
Entry applicationRows()
{
    Entry e;
    e.number = 215;
    // Columns are listed one by one instead of a.*, so a column added to the table reaches the
    // client only once it is named here too. notqty is read as stored, unlike by_notqty of query
    // 115, which is computed.
    e.select = QStringLiteral("a.applyallotdetailid, a.applyallotid, a.goodsid, a.qty, a.price, a.goodsamount, "
                              "a.remark, a.referqty, a.notqty, a.escqty, %1, 0 as by_selectflag")
                   .arg(QLatin1String(kGoodsColumns));
    e.from = QStringLiteral("st_applyallotdetail a left join aa_goods g on g.goodsid = a.goodsid left join aa_unit u "
                            "on u.unitid = g.unitid");
    e.scopes = stockRowScopes(QStringLiteral("st_applyallot"), QStringLiteral("applyallotid"));
    e.aliases = {{"a", "st_applyallotdetail"}, {"g", "aa_goods"}};
    e.orderBy = QStringLiteral("a.applyallotdetailid");
    e.columns = {"applyallotdetailid", "applyallotid", "goodsid",       "qty",          "price",
                 "goodsamount",        "remark",       "referqty",      "notqty",       "escqty",
                 "by_goodsno",         "by_goodsname", "by_goodsmodal", "by_goodsunit", "by_selectflag"};
    return e;
}

// 缺件申请查询: a the bill, b maker, c auditor, g department, h salesman.
Entry shortageBills()
{
    Entry e;
    e.number = 114;
    // Shortage bills have four types of their own, so kTypeName does not fit and only the state
    // text is shared. Types 0 to 2 are matched; the rest read 维修缺件.
    e.select =
        QStringLiteral("a.*, case a.billtype when 0 then '销售缺件' when 1 then '配送缺件' when 2 then '安装缺件' else "
                       "'维修缺件' end as by_billtype, %1, b.name as by_op, c.name as by_emp, g.name as by_department, "
                       "h.name as by_salesman")
            .arg(QString::fromUtf8(kStateName));
    // The letters b, c, g and h mean the same as in query 72; d and e are left out because a
    // shortage bill joins no stores.
    e.from = QStringLiteral("st_shortstock a left join aa_staff b on b.staffid = a.opid left join aa_staff c on "
                            "c.staffid = a.empid left join aa_department g on g.departmentid = a.departmentid left "
                            "join aa_staff h on h.staffid = a.salesmanid");
    e.scopes = stockBillScopes();
    e.aliases = {
        {"a", "st_shortstock"}, {"b", "aa_staff"}, {"c", "aa_staff"}, {"g", "aa_department"}, {"h", "aa_staff"}};
    e.sortKey = QStringLiteral("a.billdate desc, a.shortstockid desc");
    e.columns = {"shortstockid", "billcode", "billdate", "billtype",      "billstate",  "salesmanid",
                 "departmentid", "printqty", "empid",    "empdate",       "remark",     "by_billtype",
                 "by_billstate", "by_op",    "by_emp",   "by_department", "by_salesman"};
    return e;
}

// 缺件明细: a the row, g its goods, u the goods' unit; by_notqty what is still to order.
Entry shortageRows()
{
    Entry e;
    e.number = 115;
    // by_referbillcode is the code of the shortage bill the row belongs to, not of what
    // referbillid points to as in query 73. by_notqty never goes below 0: qty 10 with referqty 4
    // gives 6, qty 5 with referqty 8 gives 0.
    e.select = QStringLiteral("a.*, %1, 0 as by_selectflag, h.billcode as by_referbillcode, case when a.qty > "
                              "a.referqty then a.qty - a.referqty else 0 end as by_notqty")
                   .arg(QLatin1String(kGoodsColumns));
    // The header is an inner join, since its billcode is selected: a row without its bill is
    // dropped, while one without goods stays.
    e.from = QStringLiteral("st_shortstockdetail a join st_shortstock h on h.shortstockid = a.shortstockid left join "
                            "aa_goods g on g.goodsid = a.goodsid left join aa_unit u on u.unitid = g.unitid");
    e.scopes = stockRowScopes(QStringLiteral("st_shortstock"), QStringLiteral("shortstockid"));
    e.aliases = {{"a", "st_shortstockdetail"}, {"g", "aa_goods"}};
    e.orderBy = QStringLiteral("a.shortstockdetailid");
    e.columns = {
        "shortstockdetailid", "shortstockid",     "goodsid",    "qty",          "remark",        "referbilltype",
        "referbillid",        "referqty",         "by_goodsno", "by_goodsname", "by_goodsmodal", "by_goodsunit",
        "by_selectflag",      "by_referbillcode", "by_notqty"};
    return e;
}

// The entries are built while the program's static objects are initialised, so the functions above
// may rely only on constants and not on a running application or database. A new entry function
// has to be added to this list, as nothing else here calls it.
const Registrar reg({transferBills(), transferRows(), applicationBills(), applicationRows(), shortageBills(),
                     shortageRows()});

} // namespace
