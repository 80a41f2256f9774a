// SPDX-License-Identifier: GPL-3.0-or-later
// Numbered queries of the stock bills: the other stock-in and stock-out bills (70)
// and their rows (71). Both are scoped like the business lists: under 2700202 the
// operator's own bills as salesman, else the bills of his departments.
#include "catalogue.h"

#include "server/procs/stock_bills.h"

namespace {

using vendrel::server::queries::DataScope;
using vendrel::server::queries::Entry;
using vendrel::server::queries::Registrar;
using vendrel::server::queries::ScopeKind;

// The scope of a stock bill whose header the expression h names.
QList<DataScope> billScopes(const QString &h)
{
    return {{ScopeKind::OwnBusiness, h + QStringLiteral(".salesmanid = {op}")},
            {ScopeKind::Departments, QStringLiteral("exists (select 1 from aa_staffdepartment sd where "
                                                    "sd.departmentid = %1.departmentid and sd.staffid = {op})")
                                         .arg(h)}};
}

// The rows' scope: through their bill's header.
QList<DataScope> rowScopes()
{
    return {{ScopeKind::OwnBusiness,
             QStringLiteral("exists (select 1 from st_inout x where x.inoutid = a.inoutid and x.salesmanid = {op})")},
            {ScopeKind::Departments,
             QStringLiteral("exists (select 1 from st_inout x join aa_staffdepartment sd on sd.departmentid = "
                            "x.departmentid where x.inoutid = a.inoutid and sd.staffid = {op})")}};
}

// 出入库查询: a the bill, b maker, c auditor, d in/out type, g department, h salesman.
// Search "referbillcode" finds bills by the code of the bill that generated them.
Entry inoutBills()
{
    Entry e;
    e.number = 70;
    e.select = QStringLiteral("a.*, case a.billtype when 0 then '其它入库单' else '其它出库单' end as by_billtype, "
                              "case a.billstate when 0 then '未审核' else '已审核' end as by_billstate, "
                              "b.name as by_op, c.name as by_emp, d.name as by_inouttype, g.name as by_department, "
                              "h.name as by_salesman, %1 as by_referbilltype, a.referbillcode as by_referbillcode")
                   .arg(vendrel::server::stockbills::sourceNameSql(QStringLiteral("a.referbilltype")));
    e.from = QStringLiteral("st_inout a left join aa_staff b on b.staffid = a.opid left join aa_staff c on c.staffid = "
                            "a.empid left join aa_inouttype d on d.inouttypeid = a.inouttypeid left join aa_department g "
                            "on g.departmentid = a.departmentid left join aa_staff h on h.staffid = a.salesmanid");
    e.scopes = billScopes(QStringLiteral("a"));
    e.aliases = {{"a", "st_inout"}, {"b", "aa_staff"}, {"c", "aa_staff"}, {"d", "aa_inouttype"},
                 {"g", "aa_department"}, {"h", "aa_staff"}};
    e.sortKey = QStringLiteral("a.billdate desc, a.inoutid desc");
    e.columns = {"inoutid", "billcode", "billdate", "billtype", "billstate", "referbilltype", "referbillid", "printqty",
                 "empid", "empdate", "remark", "by_billtype", "by_billstate", "by_op", "by_emp", "by_inouttype",
                 "by_department", "by_salesman", "by_referbilltype", "by_referbillcode"};
    e.searches = {{QStringLiteral("referbillcode"), QStringLiteral("a.referbillcode {like}")}};
    return e;
}

// 出入库明细: a the row, s its store, g its goods, u the goods' unit.
Entry inoutRows()
{
    Entry e;
    e.number = 71;
    e.select = QStringLiteral("a.*, s.name as by_goodsstore, g.tablecode as by_goodsno, g.name as by_goodsname, "
                              "g.goodsmodal as by_goodsmodal, u.name as by_goodsunit");
    e.from = QStringLiteral("st_inoutdetail a left join aa_store s on s.storeid = a.storeid left join aa_goods g on "
                            "g.goodsid = a.goodsid left join aa_unit u on u.unitid = g.unitid");
    e.scopes = rowScopes();
    // The audit of an out bill writes each row's price and amount from the ledger (the
    // store's cost), whatever was typed, and an in row's price is the cost its goods
    // enter the store at: withheld under 2702602, as the goods pickers withhold the cost
    // the entry would fill in.
    e.masked = {{QStringLiteral("2702602"), {"price", "goodsamount"}}};
    e.aliases = {{"a", "st_inoutdetail"}, {"s", "aa_store"}, {"g", "aa_goods"}};
    e.orderBy = QStringLiteral("a.inoutdetailid");
    e.columns = {"inoutdetailid", "inoutid", "goodsid", "storeid", "qty", "price", "goodsamount", "remark",
                 "referbilltype", "referbillid", "by_goodsstore", "by_goodsno", "by_goodsname", "by_goodsmodal",
                 "by_goodsunit"};
    return e;
}

const Registrar reg({inoutBills(), inoutRows()});

} // namespace
