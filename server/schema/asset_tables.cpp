// SPDX-License-Identifier: GPL-3.0-or-later
// Fixed assets: the asset catalogue (st_assets, classes in the tree st_assetstype), the
// asset receipts (family 2, kind 10) and the borrow/return bills (kind 11). An asset's
// counts in store (instock) and on loan (outstock) are the server's: only the audits of
// those bills move them (server/procs/asset_bills.cpp); the catalogue writes never do.
#include "server/core/billregistry.h"
#include "server/core/procedures.h"
#include "server/core/schema.h"
#include "server/core/tableregistry.h"

// useflag 0 in use, 1 stopped; texts in bytes of the client's code page (a Chinese
// character counts 2). Receipt rows: amount = qty × newprice and the header's
// totalamount their sum, both by the server. Borrow/return: billtype 0 借用, 1 归还;
// salesmanid the applicant. billstate 0 open, 1 audited.
VENDREL_SCHEMA_STEP(acc_1250_asset_tables, AccountSet, "1250-asset-tables")
{
    vendrel::server::execTypedSql(
        db, {
                "create table st_assets (assetsid {id}, tablecode varchar(50) not null, name varchar(100), "
                "namecode varchar(100), fullname varchar(100) not null, assetstypeid integer, "
                "assetsmodal varchar(100), assetsunitid integer, assetsbrandid integer, barcode varchar(50), "
                "remark varchar(500), value numeric(18,4) not null default 0, instock numeric(18,2) not null "
                "default 0, outstock numeric(18,2) not null default 0, useflag integer not null default 0, "
                "updatetime {dt}, updateopid integer)",
                "create unique index st_assets_tablecode on st_assets (tablecode)",
                "create index st_assets_type on st_assets (assetstypeid)",
                "create table st_assetsin (assetsinid {id}, billcode varchar(50), billdate {dt}, providerid integer, "
                "trafficid integer, express varchar(50), departmentid integer, salesmanid integer, "
                "remark varchar(100), totalamount numeric(18,4) not null default 0, billstate integer not null "
                "default 0, opid integer, empid integer, empdate {dt}, printqty integer not null default 0)",
                "create index st_assetsin_billdate on st_assetsin (billdate)",
                "create index st_assetsin_billcode on st_assetsin (billcode)",
                "create table st_assetsindetail (assetsindetailid {id}, assetsinid integer not null, "
                "assetsid integer not null, qty numeric(18,2) not null default 0, newprice numeric(18,4) not null "
                "default 0, amount numeric(18,4) not null default 0, remark varchar(100))",
                "create index st_assetsindetail_bill on st_assetsindetail (assetsinid)",
                "create index st_assetsindetail_asset on st_assetsindetail (assetsid)",
                "create table st_assetsborrow (assetsborrowid {id}, billcode varchar(50), billdate {dt}, "
                "billtype integer not null default 0, departmentid integer, salesmanid integer, remark varchar(100), "
                "billstate integer not null default 0, opid integer, empid integer, empdate {dt}, "
                "printqty integer not null default 0)",
                "create index st_assetsborrow_billdate on st_assetsborrow (billdate)",
                "create index st_assetsborrow_billcode on st_assetsborrow (billcode)",
                "create table st_assetsborrowdetail (assetsborrowdetailid {id}, assetsborrowid integer not null, "
                "assetsid integer not null, qty numeric(18,2) not null default 0, remark varchar(100))",
                "create index st_assetsborrowdetail_bill on st_assetsborrowdetail (assetsborrowid)",
                "create index st_assetsborrowdetail_asset on st_assetsborrowdetail (assetsid)",
            });
    // Asset codes drawn by the catalogue's editor (numbering series 40): ZC0001 ...
    db.exec(QStringLiteral("insert into xt_billconfig (billconfigid, billtype, billmark, codetype, startno) "
                           "select 40, '资产编号', 'ZC', '自定义', '0001' where not exists "
                           "(select 1 from xt_billconfig where billconfigid = 40)"));
}

// The remarks of the asset receipts and the borrow/return bills hold 500 bytes.
VENDREL_SCHEMA_STEP(acc_1251_asset_remarks, AccountSet, "1251-asset-remarks")
{
    for (const char *table : {"st_assetsin", "st_assetsborrow"})
        vendrel::server::widenTextColumn(db, QString::fromLatin1(table), QStringLiteral("remark"), 500);
}

namespace {

using vendrel::server::tables::BillRule;
using vendrel::server::tables::Op;
using vendrel::server::tables::ReferenceRegistrar;
using vendrel::server::tables::Registrar;
using vendrel::server::tables::Required;
using vendrel::server::tables::RowWrite;
namespace bills = vendrel::server::bills;

const QString kCounted = QStringLiteral("该资产【%1】尚有在库或借用数量，不能删除！");
const QString kAssetUsed = QStringLiteral("该资产已被使用，不能删除！");
const QString kClassInUse = QStringLiteral("该类别已被使用，不能删除！");
const QString kNoClass = QStringLiteral("该类别不存在，请重新选择！");
const QString kNoUnit = QStringLiteral("该单位不存在，请重新选择！");
const QString kNoBrand = QStringLiteral("该品牌不存在，请重新选择！");
const QString kNegativeValue = QStringLiteral("资产价值不能小于0！");
const QString kSaveFailed = QStringLiteral("保存失败！");
const QString kStopOnLoan = QStringLiteral("该资产【%1】尚有借用数量，不能停用！");

// An asset still in store or on loan stays in the catalogue.
QString beforeAssetDelete(const RowWrite &w)
{
    if (w.op != Op::Delete)
        return {};
    for (const QVariant &key : w.keys) {
        const vendrel::RowPacket r = w.p.db.query(
            QStringLiteral("select tablecode, instock, outstock from st_assets where assetsid = ?"), {key});
        if (r.rows.isEmpty())
            continue;
        const auto &row = r.rows.first();
        if (row.value(1).toDouble() != 0 || row.value(2).toDouble() != 0)
            return kCounted.arg(row.value(0).toString());
    }
    return {};
}

// An asset written names a class, unit and brand on file (or none: null or 0) and a
// value not below 0; a new one starts with nothing in store or on loan, as its editor
// sends it ("instock,outstock" 0,0): only the bills' audits move those counts. An
// asset with pieces on loan stays in use.
QString assetRowsHold(const RowWrite &w)
{
    if ((w.op != Op::Add && w.op != Op::Change) || w.keys.isEmpty())
        return {};
    static const struct {
        const char *column;
        const char *wrong; // over the asset row a
        const QString &refusal;
    } kRules[] = {
        {"assetstypeid",
         "a.assetstypeid <> 0 and not exists (select 1 from st_assetstype t where t.assetstypeid = a.assetstypeid)",
         kNoClass},
        {"assetsunitid", "a.assetsunitid <> 0 and not exists (select 1 from aa_unit u where u.unitid = a.assetsunitid)",
         kNoUnit},
        {"assetsbrandid",
         "a.assetsbrandid <> 0 and not exists (select 1 from aa_brand b where b.brandid = a.assetsbrandid)", kNoBrand},
        {"value", "a.value < 0", kNegativeValue},
    };
    const auto any = [&](const char *wrong) {
        return w.p.db
                   .scalar(QStringLiteral("select count(*) from st_assets a where a.assetsid in (%1) and (%2)")
                               .arg(vendrel::server::tables::keyList(w.keys), QString::fromLatin1(wrong)))
                   .toLongLong() > 0;
    };
    for (const auto &r : kRules)
        if (w.names.contains(QString::fromLatin1(r.column), Qt::CaseInsensitive) && any(r.wrong))
            return r.refusal;
    if (w.op == Op::Add && any("a.instock <> 0 or a.outstock <> 0"))
        return kSaveFailed;
    // A piece on loan comes back before its asset is stopped: the borrow/return bills
    // name assets in use only, so a stopped asset's loan could never be returned.
    if (w.names.contains(QStringLiteral("useflag"), Qt::CaseInsensitive)) {
        const vendrel::RowPacket lent = w.p.db.query(
            QStringLiteral("select a.tablecode from st_assets a where a.assetsid in (%1) and a.useflag <> 0 and "
                           "a.outstock <> 0 order by a.tablecode")
                .arg(vendrel::server::tables::keyList(w.keys)),
            {}, 1);
        if (!lent.rows.isEmpty())
            return kStopOnLoan.arg(lent.rows.first().value(0).toString());
    }
    return {};
}

// 资产目录 adds (2202603), changes (2202604) and deletes (2202605) assets.
const Registrar assetTables({
    {.table = "st_assets",
     .add = {"2202603"},
     .change = {"2202604"},
     .remove = {"2202605"},
     .fixedColumns = {"instock", "outstock"},
     .stamps = {"updatetime", "updateopid"},
     .flags = {"useflag"},
     .unique = {{"tablecode"}},
     .codes = {"tablecode"},
     .checkBefore = beforeAssetDelete,
     .checkAfter = assetRowsHold,
     .referencedText = QStringLiteral("%1"),
     .required = {Required{.column = "fullname", .caption = "资产全称"},
                  Required{.column = "tablecode", .caption = "资产编号"}}},
});

// 资产入库开单 adds (2202703) and audits (2202707); the editor changes (2202704);
// 资产入库查询 deletes (2202805), audits (2202807), un-audits (2202808). 借用、归还开单
// and its list the same in 22029xx / 22030xx.
// The forms' 审核 saves and audits with the entry audit right alone (auditedSave): 2202707
// receipts, 2202907 borrow/return.
const Registrar assetBills({BillRule{.family = bills::Stock,
                                     .kind = 10,
                                     .add = {"2202703"},
                                     .change = {"2202704"},
                                     .remove = {"2202805"},
                                     .audit = {"2202707", "2202807"},
                                     .unaudit = {"2202808"},
                                     .auditedSave = {"2202707"}},
                            BillRule{.family = bills::Stock,
                                     .kind = 11,
                                     .add = {"2202903"},
                                     .change = {"2202904"},
                                     .remove = {"2203005"},
                                     .audit = {"2202907", "2203007"},
                                     .unaudit = {"2203008"},
                                     .auditedSave = {"2202907"}}});

const ReferenceRegistrar assetReferences({
    {.table = "st_assets", .by = "st_assetsindetail", .column = "assetsid", .use = kAssetUsed},
    {.table = "st_assets", .by = "st_assetsborrowdetail", .column = "assetsid", .use = kAssetUsed},
    {.table = "st_assetstype", .by = "st_assets", .column = "assetstypeid", .use = kClassInUse},
    {.table = "aa_company", .by = "st_assetsin", .column = "providerid", .use = "资产入库单"},
    {.table = "aa_traffic", .by = "st_assetsin", .column = "trafficid", .use = "资产入库单"},
    {.table = "aa_department", .by = "st_assetsin", .column = "departmentid", .use = "资产入库单"},
    {.table = "aa_department", .by = "st_assetsborrow", .column = "departmentid", .use = "资产借用单"},
    {.table = "aa_unit", .by = "st_assets", .column = "assetsunitid", .use = "资产目录"},
    {.table = "aa_brand", .by = "st_assets", .column = "assetsbrandid", .use = "资产目录"},
    {.table = "aa_staff", .by = "st_assetsin", .column = "salesmanid", .use = "资产入库单"},
    {.table = "aa_staff", .by = "st_assetsin", .column = "opid", .use = "资产入库单"},
    {.table = "aa_staff", .by = "st_assetsborrow", .column = "salesmanid", .use = "资产借用单"},
    {.table = "aa_staff", .by = "st_assetsborrow", .column = "opid", .use = "资产借用单"},
});

} // namespace

// The asset entry and loan lists page by date and key, from an index in that order (in
// place of the one over the date alone).
VENDREL_SCHEMA_STEP(acc_1465_asset_bill_sort_indexes, AccountSet, "1465-asset-bill-sort-indexes")
{
    for (const char *t : {"st_assetsin", "st_assetsborrow"}) {
        const QString table = QString::fromLatin1(t);
        vendrel::server::createSortIndex(db, table + QStringLiteral("_datekey"), table,
                                         {QStringLiteral("billdate"), table.mid(3) + QStringLiteral("id")});
        db.exec(QStringLiteral("drop index if exists ") + table + QStringLiteral("_billdate"));
    }
}

// The asset receipts and loans searched by a typed audit day, month or year read those
// days' bills.
VENDREL_SCHEMA_STEP(acc_1467_asset_audit_date_indexes, AccountSet, "1467-asset-audit-date-indexes")
{
    db.exec(QStringLiteral("create index if not exists st_assetsin_auditdate on st_assetsin (empdate, assetsinid)"));
    db.exec(QStringLiteral(
        "create index if not exists st_assetsborrow_auditdate on st_assetsborrow (empdate, assetsborrowid)"));
}
