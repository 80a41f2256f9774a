// SPDX-License-Identifier: GPL-3.0-or-later
// Numbered queries of the fixed assets: 182 the asset catalogue (and its picker), 183
// and 184 the asset receipts and their rows, 185 and 186 the borrow/return bills and
// their rows; the bill lists are scoped like the stock bill lists. Reports of family 2:
// 12 the audited receipt rows and 13 the audited borrow and return rows of one asset,
// the condition naming the row as b (" and b.assetsid=7"), within the bill lists' scope
// (under 2700202 the operator's own bills as salesman, else his departments' bills).
#include "server/core/servicerules.h"
#include "server/gate/gate.h"
#include "stock_scopes.h"
#include "trade_reports.h"

namespace {

using vendrel::server::queries::Entry;
using vendrel::server::queries::Registrar;
using vendrel::server::queries::reportCondition;
using vendrel::server::queries::reportViewer;
using vendrel::server::queries::ScopeKind;
using vendrel::server::queries::stockBillScopes;
using vendrel::server::queries::stockRowScopes;
using vendrel::server::queries::Viewer;

constexpr const char *kState = "case a.billstate when 0 then '未审核' else '已审核' end as by_billstate";

// 资产目录: a the asset, b its class, c its unit, d its brand.
Entry assets()
{
    Entry e;
    e.number = 182;
    e.select = QStringLiteral("a.*, b.name as by_assetstype, b.levelcode, c.name as by_goodsunit, "
                              "d.name as by_goodsbrand, 0 as selectflag");
    e.from = QStringLiteral("st_assets a left join st_assetstype b on b.assetstypeid = a.assetstypeid left join "
                            "aa_unit c on c.unitid = a.assetsunitid left join aa_brand d on d.brandid = "
                            "a.assetsbrandid");
    e.aliases = {{"a", "st_assets"}, {"b", "st_assetstype"}, {"c", "aa_unit"}, {"d", "aa_brand"}};
    e.orderBy = QStringLiteral("a.tablecode, a.assetsid");
    e.columns = {"assetsid",      "tablecode", "name",     "namecode",     "fullname",      "assetstypeid",
                 "assetsmodal",   "assetsunitid", "assetsbrandid", "barcode", "remark",   "value",
                 "instock",       "outstock",  "useflag",  "updatetime",   "updateopid",    "by_assetstype",
                 "levelcode",     "by_goodsunit", "by_goodsbrand", "selectflag"};
    return e;
}

// 资产入库查询: a the receipt, b maker, c auditor, d provider, e freight, f department,
// g salesman.
Entry receipts()
{
    Entry e;
    e.number = 183;
    e.select = QStringLiteral("a.*, %1, b.name as by_op, c.name as by_emp, d.name as by_provider, e.name as "
                              "by_traffic, f.name as by_department, g.name as by_salesman")
                   .arg(QString::fromUtf8(kState));
    e.from = QStringLiteral("st_assetsin a left join aa_staff b on b.staffid = a.opid left join aa_staff c on "
                            "c.staffid = a.empid left join aa_company d on d.companyid = a.providerid left join "
                            "aa_traffic e on e.trafficid = a.trafficid left join aa_department f on f.departmentid = "
                            "a.departmentid left join aa_staff g on g.staffid = a.salesmanid");
    e.scopes = stockBillScopes();
    e.aliases = {{"a", "st_assetsin"}, {"b", "aa_staff"},      {"c", "aa_staff"}, {"d", "aa_company"},
                 {"e", "aa_traffic"},  {"f", "aa_department"}, {"g", "aa_staff"}};
    e.sortKey = QStringLiteral("a.billdate desc, a.assetsinid desc");
    e.columns = {"assetsinid",  "billcode",     "billdate", "providerid", "trafficid",   "express",
                 "departmentid", "salesmanid",  "remark",   "totalamount", "billstate",  "printqty",
                 "opid",        "empid",        "empdate",  "by_billstate", "by_op",     "by_emp",
                 "by_provider", "by_traffic",   "by_department", "by_salesman"};
    return e;
}

// The asset columns of a bill row (alias g the asset, u its unit).
constexpr const char *kRowAsset = "g.tablecode as by_goodsno, g.name as by_goodsname, g.assetsmodal as by_goodsmodal, "
                                  "u.name as by_goodsunit";
constexpr const char *kRowAssetJoin = "left join st_assets g on g.assetsid = a.assetsid left join aa_unit u on "
                                      "u.unitid = g.assetsunitid";

Entry receiptRows()
{
    Entry e;
    e.number = 184;
    e.select = QStringLiteral("a.*, ") + QLatin1String(kRowAsset);
    e.from = QStringLiteral("st_assetsindetail a ") + QLatin1String(kRowAssetJoin);
    e.scopes = stockRowScopes(QStringLiteral("st_assetsin"), QStringLiteral("assetsinid"));
    e.aliases = {{"a", "st_assetsindetail"}, {"g", "st_assets"}};
    e.orderBy = QStringLiteral("a.assetsindetailid");
    e.columns = {"assetsindetailid", "assetsinid",   "assetsid",      "qty",         "newprice", "amount",
                 "remark",           "by_goodsno",   "by_goodsname",  "by_goodsmodal", "by_goodsunit"};
    return e;
}

// 借用、归还查询: a the bill, b maker, c auditor, d department, e the applicant.
Entry borrows()
{
    Entry e;
    e.number = 185;
    e.select = QStringLiteral("a.*, case a.billtype when 0 then '借用' else '归还' end as by_billtype, %1, "
                              "b.name as by_op, c.name as by_emp, d.name as by_department, e.name as by_salesman")
                   .arg(QString::fromUtf8(kState));
    e.from = QStringLiteral("st_assetsborrow a left join aa_staff b on b.staffid = a.opid left join aa_staff c on "
                            "c.staffid = a.empid left join aa_department d on d.departmentid = a.departmentid left "
                            "join aa_staff e on e.staffid = a.salesmanid");
    e.scopes = stockBillScopes();
    e.aliases = {{"a", "st_assetsborrow"}, {"b", "aa_staff"}, {"c", "aa_staff"}, {"d", "aa_department"},
                 {"e", "aa_staff"}};
    e.sortKey = QStringLiteral("a.billdate desc, a.assetsborrowid desc");
    e.columns = {"assetsborrowid", "billcode",  "billdate",     "billtype", "departmentid", "salesmanid",
                 "remark",         "billstate", "printqty",     "opid",     "empid",        "empdate",
                 "by_billtype",    "by_billstate", "by_op",     "by_emp",   "by_department", "by_salesman"};
    return e;
}

Entry borrowRows()
{
    Entry e;
    e.number = 186;
    e.select = QStringLiteral("a.*, ") + QLatin1String(kRowAsset);
    e.from = QStringLiteral("st_assetsborrowdetail a ") + QLatin1String(kRowAssetJoin);
    e.scopes = stockRowScopes(QStringLiteral("st_assetsborrow"), QStringLiteral("assetsborrowid"));
    e.aliases = {{"a", "st_assetsborrowdetail"}, {"g", "st_assets"}};
    e.orderBy = QStringLiteral("a.assetsborrowdetailid");
    e.columns = {"assetsborrowdetailid", "assetsborrowid", "assetsid",     "qty",          "remark",
                 "by_goodsno",           "by_goodsname",   "by_goodsmodal", "by_goodsunit"};
    return e;
}

const Registrar reg({assets(), receipts(), receiptRows(), borrows(), borrowRows()});

// ---------------------------------------------------------------- reports

namespace gate = vendrel::gate;
namespace servicerules = vendrel::server::servicerules;
using vendrel::RowPacket;
using vendrel::db::Connection;

// The audited rows of one kind of asset bill: h the header, b the row, g the asset;
// the common columns name the bill's date, code, maker (o) and auditor (e) as the
// drill-down windows read them.
struct AssetReport {
    const char *header, *headerKey, *rows;
    const char *select; // besides the common columns
    const char *join;   // what those name besides h, b, g, u, d, s, o and e
};

RowPacket assetReport(Connection &db, const gate::Gate &g, const servicerules::ReportRequest &q,
                      const AssetReport &r)
{
    gate::Scope scope;
    scope.append(gate::Relation{QStringLiteral("h"), QString::fromLatin1(r.header), {}});
    scope.append(gate::Relation{QStringLiteral("b"), QString::fromLatin1(r.rows), {}});
    scope.append(gate::Relation{QStringLiteral("g"), QStringLiteral("st_assets"), {}});
    // The bills the operator's bill lists show him (their header here is h).
    Entry bills;
    bills.where = QStringLiteral("h.billstate = 1");
    bills.scopes = {
        {ScopeKind::OwnBusiness, QStringLiteral("h.salesmanid = {op}")},
        {ScopeKind::Departments, QStringLiteral("exists (select 1 from aa_staffdepartment sd where "
                                                "sd.departmentid = h.departmentid and sd.staffid = {op})")}};
    const Viewer viewer = reportViewer(db, bills, q);
    const gate::Fragment w = reportCondition(g, viewer, q.condition1, scope);
    const QString shown = vendrel::server::queries::forOperator(bills, viewer).where;
    const QString sql =
        QStringLiteral("select h.%2 as by_referbillid, h.billcode, h.billdate, g.tablecode as by_goodsno, g.name as "
                       "by_goodsname, g.assetsmodal as by_goodsmodal, u.name as by_goodsunit, b.qty, b.remark, "
                       "d.name as by_department, s.name as by_salesman, h.billdate as by_billdate, h.billcode as "
                       "by_billcode, o.name as by_op, e.name as by_emp, h.empdate as by_empdate, %3 from %4 b join "
                       "%1 h on h.%2 = b.%2 join st_assets g on g.assetsid = b.assetsid left join aa_unit u on "
                       "u.unitid = g.assetsunitid left join aa_department d on d.departmentid = h.departmentid left "
                       "join aa_staff s on s.staffid = h.salesmanid left join aa_staff o on o.staffid = h.opid left "
                       "join aa_staff e on e.staffid = h.empid %6 where %7%5 order by h.billdate, h.%2")
            .arg(QString::fromLatin1(r.header), QString::fromLatin1(r.headerKey), QString::fromUtf8(r.select),
                 QString::fromLatin1(r.rows), w.andClause(), QString::fromLatin1(r.join), shown);
    return db.query(sql, w.params);
}

const servicerules::ReportRegistrar
    receiptReport(2, 12, [](Connection &db, const gate::Gate &g, const servicerules::ReportRequest &q) {
        return assetReport(db, g, q,
                           {"st_assetsin", "assetsinid", "st_assetsindetail",
                            "b.newprice, b.amount, p.name as by_provider, p.name as by_company, t.name as "
                            "by_traffic, h.express as by_express, b.qty as by_qty, b.amount as by_amt",
                            "left join aa_company p on p.companyid = h.providerid left join aa_traffic t on "
                            "t.trafficid = h.trafficid"});
    });

// Borrow/return rows in the columns of the stock movement drill-down that shows them
// (单据属性 the bill's type, 数量 the row's quantity); it opens the bill's editor for
// by_referbilltype 100.
const servicerules::ReportRegistrar borrowReport(
    2, 13, [](Connection &db, const gate::Gate &g, const servicerules::ReportRequest &q) {
        return assetReport(db, g, q,
                           {"st_assetsborrow", "assetsborrowid", "st_assetsborrowdetail",
                            "100 as by_referbilltype, h.billtype, case h.billtype when 0 then '借用' else '归还' "
                            "end as by_billtype, case h.billtype when 0 then '借用' else '归还' end as by_inoutflag, "
                            "b.qty as by_inout_qty",
                            ""});
    });

} // namespace
