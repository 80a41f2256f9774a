// SPDX-License-Identifier: GPL-3.0-or-later
// Transfer bills (family 2, kind 1): goods moved from an out store to an in store of
// the same stock type; transfer applications (kind 12, un-audit and delete kind 14):
// a department asks for goods to come into or go out of one store; shortage
// applications (kind 7): goods a sale, delivery, installation or repair lacks, for the
// buyer to order. Written only through the bill save (server/procs/stock_transfers.cpp);
// the generic changes are the print counts and the closing (终止) of application rows.
#include "server/core/billregistry.h"
#include "server/core/procedures.h"
#include "server/core/schema.h"
#include "server/core/stockledger.h"
#include "server/core/tableregistry.h"
#include "server/procs/printcounts.h"

#include <QRegularExpression>

// st_allot: billtype 0 good goods, 1 waste (the typeflag of both stores); billstate 0
// open, 1 audited. A row quoted from an application names it: referbilltype 1,
// referbillid the st_applyallotdetail row.
// st_applyallot: billtype 0 good goods, 1 waste; filedtype 0 申请调入 (goods into
// inoutstoreid), 1 申请拨出 (goods out of it). Its rows count what transfers quoted
// (referqty), what is still open (notqty = qty - referqty, not below 0) and what was
// closed by 终止 (escqty).
// st_shortstock: billtype 0 销售缺件, 1 配送缺件, 2 安装缺件, 3 维修缺件; referqty of its
// rows counts what purchase orders quoted.
// Quantities 2 places, prices and amounts 4.
VENDREL_SCHEMA_STEP(acc_1110_stock_transfers, AccountSet, "1110-stock-transfers")
{
    vendrel::server::execTypedSql(
        db, {
                "create table st_allot (allotid {id}, billcode varchar(50), billdate {dt}, billtype integer not null "
                "default 0, outstoreid integer, instoreid integer, departmentid integer, salesmanid integer, "
                "remark varchar(100), billstate integer not null default 0, opid integer, empid integer, empdate {dt}, "
                "printqty integer not null default 0)",
                "create index st_allot_billdate on st_allot (billdate)",
                "create index st_allot_billcode on st_allot (billcode)",
                "create table st_allotdetail (allotdetailid {id}, allotid integer not null, goodsid integer not null, "
                "qty numeric(18,2) not null default 0, price numeric(18,4) not null default 0, "
                "goodsamount numeric(18,4) not null default 0, remark varchar(100), "
                "referbilltype integer not null default 0, referbillid integer not null default 0)",
                "create index st_allotdetail_allot on st_allotdetail (allotid)",
                "create index st_allotdetail_refer on st_allotdetail (referbillid, referbilltype)",
                "create table st_applyallot (applyallotid {id}, billcode varchar(50), billdate {dt}, billtype integer "
                "not null default 0, filedtype integer not null default 0, inoutstoreid integer, departmentid integer, "
                "salesmanid integer, remark varchar(100), billstate integer not null default 0, opid integer, "
                "empid integer, empdate {dt}, printqty integer not null default 0)",
                "create index st_applyallot_billdate on st_applyallot (billdate)",
                "create index st_applyallot_billcode on st_applyallot (billcode)",
                "create table st_applyallotdetail (applyallotdetailid {id}, applyallotid integer not null, "
                "goodsid integer not null, qty numeric(18,2) not null default 0, price numeric(18,4) not null "
                "default 0, goodsamount numeric(18,4) not null default 0, remark varchar(100), "
                "referqty numeric(18,2) not null default 0, notqty numeric(18,2) not null default 0, "
                "escqty numeric(18,2) not null default 0)",
                "create index st_applyallotdetail_bill on st_applyallotdetail (applyallotid)",
                "create table st_shortstock (shortstockid {id}, billcode varchar(50), billdate {dt}, billtype integer "
                "not null default 0, departmentid integer, salesmanid integer, remark varchar(100), billstate integer "
                "not null default 0, opid integer, empid integer, empdate {dt}, printqty integer not null default 0)",
                "create index st_shortstock_billdate on st_shortstock (billdate)",
                "create index st_shortstock_billcode on st_shortstock (billcode)",
                "create table st_shortstockdetail (shortstockdetailid {id}, shortstockid integer not null, "
                "goodsid integer not null, qty numeric(18,2) not null default 0, remark varchar(100), "
                "referbilltype integer not null default 0, referbillid integer not null default 0, "
                "referqty numeric(18,2) not null default 0)",
                "create index st_shortstockdetail_bill on st_shortstockdetail (shortstockid)",
            });
}

namespace {

using vendrel::server::tables::BillRule;
using vendrel::server::tables::ReferenceRegistrar;
using vendrel::server::tables::Registrar;
using vendrel::server::tables::RowWrite;
using vendrel::server::tables::Rule;
using vendrel::server::tables::WriteRefused;
namespace gate = vendrel::gate;
namespace bills = vendrel::server::bills;

const QString kNotOpenRow = QStringLiteral("只能终止已审核申请单的未完成明细！");
constexpr int kApplicationList = 214;

// 调拨开单 adds (2200703) and audits (2200707); the editor changes (2200704); 调拨查询
// deletes (2200805), audits (2200807) and un-audits (2200808). An application is
// added (2203103), changed (2203104) and audited (2203107, 2203207) as kind 12 and
// un-audited (2203208) and deleted (2203205) as kind 14. Kind 12 is also the
// requisitions' 折废, under their un-audit right. 缺件申请开单 adds (2201903) and audits
// (2201907); its editor changes (2201904); 缺件申请查询 deletes (2202005), audits (2202007)
// and un-audits (2202008).
// The forms' 审核 saves and audits with the entry audit right alone (auditedSave): 2200707
// transfers, 2203107 applications, 2201907 shortages.
const Registrar transferBills({BillRule{.family = bills::Stock,
                                        .kind = 1,
                                        .add = {"2200703"},
                                        .change = {"2200704"},
                                        .remove = {"2200805"},
                                        .audit = {"2200707", "2200807"},
                                        .unaudit = {"2200808"},
                                        .auditedSave = {"2200707"},
                                        .list = 72,
                                        .listKey = "allotid"},
                               BillRule{.family = bills::Stock,
                                        .kind = 12,
                                        .add = {"2203103"},
                                        .change = {"2203104"},
                                        .audit = {"2203107", "2203207"},
                                        .scrap = {"2202208"},
                                        .auditedSave = {"2203107"},
                                        .list = 214,
                                        .listKey = "applyallotid"},
                               BillRule{.family = bills::Stock,
                                        .kind = 14,
                                        .remove = {"2203205"},
                                        .unaudit = {"2203208"},
                                        .list = 214,
                                        .listKey = "applyallotid"},
                               BillRule{.family = bills::Stock,
                                        .kind = 7,
                                        .add = {"2201903"},
                                        .change = {"2201904"},
                                        .remove = {"2202005"},
                                        .audit = {"2201907", "2202007"},
                                        .unaudit = {"2202008"},
                                        .auditedSave = {"2201907"},
                                        .list = 114,
                                        .listKey = "shortstockid"}});

gate::Fragment readOnly(const Rule &r, const QString &text, const QString &pattern, const QString &sql,
                        const QString &column)
{
    const QRegularExpression form(pattern, QRegularExpression::CaseInsensitiveOption);
    if (!form.match(text).hasMatch())
        throw WriteRefused(r.table + QStringLiteral(": only ") + sql + QStringLiteral(" may be written"));
    gate::Fragment out;
    out.ok = true;
    out.sql = sql;
    out.names = {column};
    return out;
}

// 终止 closes the open rest of a row for good: escqty takes the row's own open quantity.
gate::Fragment readClosing(vendrel::server::ProcCall &, const gate::Gate &, const Rule &r, const QString &text)
{
    return readOnly(r, text, QStringLiteral("^\\s*escqty\\s*=\\s*notqty\\s*$"), QStringLiteral("escqty = notqty"),
                    QStringLiteral("escqty"));
}

// Only open rows (something left, not closed) of audited applications are closed, and
// only of applications the operator's list (申请查询, query 214) shows him, of a store of
// his (an operator kept to other stores never quotes them).
QString closableRows(const RowWrite &w)
{
    for (const QVariant &key : w.keys) {
        const vendrel::RowPacket open = w.p.db.query(
            QStringLiteral("select h.applyallotid, h.inoutstoreid from st_applyallotdetail d join st_applyallot h on "
                           "h.applyallotid = d.applyallotid where d.applyallotdetailid = ? and h.billstate = 1 and "
                           "d.escqty = 0 and d.qty > d.referqty"),
            {key});
        if (open.rows.isEmpty())
            return kNotOpenRow;
        if (!bills::listShows(w.p, kApplicationList, QStringLiteral("applyallotid"),
                              open.rows.first().value(0).toLongLong()))
            return bills::kOutOfScope;
        if (const QString why = vendrel::server::stock::storeRefusal(w.p, open.rows.first().value(1).toLongLong());
            !why.isEmpty())
            return why;
    }
    return {};
}

// A done print counts on a bill its list shows the operator, the list its print data is
// read from: 调拨查询 (72) and 缺件申请查询 (114).
const Registrar transferTables({
    {.table = "st_allot",
     .setReader = vendrel::server::tables::readPrintCount,
     .checkBefore = vendrel::server::bills::printCountOnOneListed<72>,
     .stateColumns = {"printqty"},
     .stateChange = {"2200706", "2200806", "2200802"}}, // 调拨查询 prints for whoever opens it
    {.table = "st_shortstock",
     .setReader = vendrel::server::tables::readPrintCount,
     .checkBefore = vendrel::server::bills::printCountOnOneListed<114>,
     .stateColumns = {"printqty"},
     .stateChange = {"2201906", "2202006"}},
    {.table = "st_applyallotdetail",
     .setReader = readClosing,
     .checkBefore = closableRows,
     .stateColumns = {"escqty"},
     .stateChange = {"2200703", "2200704", "2203104"}},
});

const ReferenceRegistrar transferReferences({
    {.table = "aa_goods", .by = "st_allotdetail", .column = "goodsid", .use = "调拨单"},
    {.table = "aa_store", .by = "st_allot", .column = "outstoreid", .use = "调拨单"},
    {.table = "aa_store", .by = "st_allot", .column = "instoreid", .use = "调拨单"},
    {.table = "aa_department", .by = "st_allot", .column = "departmentid", .use = "调拨单"},
    {.table = "aa_goods", .by = "st_applyallotdetail", .column = "goodsid", .use = "调拨申请单"},
    {.table = "aa_store", .by = "st_applyallot", .column = "inoutstoreid", .use = "调拨申请单"},
    {.table = "aa_department", .by = "st_applyallot", .column = "departmentid", .use = "调拨申请单"},
    {.table = "aa_goods", .by = "st_shortstockdetail", .column = "goodsid", .use = "缺件申请单"},
    {.table = "aa_department", .by = "st_shortstock", .column = "departmentid", .use = "缺件申请单"},
    {.table = "aa_staff", .by = "st_allot", .column = "salesmanid", .use = "调拨单"},
    {.table = "aa_staff", .by = "st_allot", .column = "opid", .use = "调拨单"},
    {.table = "aa_staff", .by = "st_applyallot", .column = "salesmanid", .use = "调拨申请单"},
    {.table = "aa_staff", .by = "st_applyallot", .column = "opid", .use = "调拨申请单"},
    {.table = "aa_staff", .by = "st_shortstock", .column = "salesmanid", .use = "缺件申请单"},
    {.table = "aa_staff", .by = "st_shortstock", .column = "opid", .use = "缺件申请单"},
});

} // namespace

// The transfer applications and the shortage lists searched by a typed audit day, month
// or year read those days' bills.
VENDREL_SCHEMA_STEP(acc_1468_transfer_application_audit_date_indexes, AccountSet,
                    "1468-transfer-application-audit-date-indexes")
{
    db.exec(
        QStringLiteral("create index if not exists st_applyallot_auditdate on st_applyallot (empdate, applyallotid)"));
    db.exec(
        QStringLiteral("create index if not exists st_shortstock_auditdate on st_shortstock (empdate, shortstockid)"));
}
