// SPDX-License-Identifier: GPL-3.0-or-later
// Requisition bills (family 2, kind 8): goods drawn from a company store into a staff
// store, given back, or waste handed in to a company waste store; and waste write-offs
// (kind 6): waste goods written off against a manufacturer. Written only through the
// bill save (server/procs/stock_draw.cpp, stock_waste.cpp); the one generic change of
// either is the print count.
#include "server/core/billregistry.h"
#include "server/core/schema.h"
#include "server/core/tableregistry.h"
#include "server/procs/printcounts.h"

#include <QRegularExpression>

// billtype 0 领良品, 1 退良品, 2 退废品; billstate 0 open, 1 audited, 2 scrapped. A row
// quoted from a service order names its part line: referbilltype 1 installation, 2
// repair, referbillid the aa_goodsdetail row. Quantities 2 places, prices and amounts 4.
VENDREL_SCHEMA_STEP(acc_0870_stock_draw, AccountSet, "0870-stock-draw")
{
    vendrel::server::execTypedSql(
        db, {
                "create table st_draw (drawid {id}, billcode varchar(50), billdate {dt}, billtype integer not null "
                "default 0, "
                "outstoreid integer, instoreid integer, salesmanid integer, departmentid integer, remark varchar(100), "
                "billstate integer not null default 0, opid integer, empid integer, empdate {dt}, "
                "printqty integer not null default 0)",
                "create index st_draw_billdate on st_draw (billdate)",
                "create index st_draw_billcode on st_draw (billcode)",
                "create table st_drawdetail (drawdetailid {id}, drawid integer not null, goodsid integer not null, "
                "qty numeric(18,2) not null default 0, price numeric(18,4) not null default 0, "
                "goodsamount numeric(18,4) not null default 0, remark varchar(100), referbilltype integer not null "
                "default 0, "
                "referbillid integer not null default 0)",
                "create index st_drawdetail_draw on st_drawdetail (drawid)",
                "create index st_drawdetail_refer on st_drawdetail (referbillid, referbilltype)",
            });
}

// Waste write-offs: billstate 0 open, 1 audited; totalamount the rows' amounts, which
// the manufacturer owes once the bill is audited.
VENDREL_SCHEMA_STEP(acc_0871_stock_waste, AccountSet, "0871-stock-waste")
{
    vendrel::server::execTypedSql(
        db,
        {
            "create table st_wastemanage (wastemanageid {id}, billcode varchar(50), billdate {dt}, providerid integer, "
            "storeid integer, salesmanid integer, departmentid integer, remark varchar(100), "
            "totalamount numeric(18,4) not null default 0, billstate integer not null default 0, opid integer, "
            "empid integer, empdate {dt}, printqty integer not null default 0)",
            "create index st_wastemanage_billdate on st_wastemanage (billdate)",
            "create index st_wastemanage_billcode on st_wastemanage (billcode)",
            "create table st_wastemanagedetail (wastemanagedetailid {id}, wastemanageid integer not null, "
            "goodsid integer not null, qty numeric(18,2) not null default 0, price numeric(18,4) not null default 0, "
            "goodsamount numeric(18,4) not null default 0, remark varchar(100))",
            "create index st_wastemanagedetail_bill on st_wastemanagedetail (wastemanageid)",
        });
}

namespace {

using vendrel::server::tables::BillRule;
using vendrel::server::tables::ReferenceRegistrar;
using vendrel::server::tables::Registrar;
using vendrel::server::tables::Rule;
namespace gate = vendrel::gate;
namespace bills = vendrel::server::bills;

// 领用开单 adds (2202103) and audits (2202107); the editor changes (2202104); 领用查询
// deletes (2202205), audits (2202207) and un-audits (2202208). 折废 (kind 12) and 反折废
// (13) are the un-audit request's scrap steps, under the un-audit right; kind 12 is
// shared with the transfer applications, whose rule (stock_transfer_tables.cpp) holds it.
// The forms' 审核 saves and audits with the entry audit right alone (auditedSave): 2202107
// requisitions, 2201707 write-offs.
const Registrar drawBills({BillRule{.family = bills::Stock,
                                    .kind = 8,
                                    .add = {"2202103"},
                                    .change = {"2202104"},
                                    .remove = {"2202205"},
                                    .audit = {"2202107", "2202207"},
                                    .unaudit = {"2202208"},
                                    .auditedSave = {"2202107"},
                                    .list = 134,
                                    .listKey = "drawid"},
                           // 核销开单 adds (2201703) and audits (2201707); the editor changes
                           // (2201704); 核销查询 deletes (2201805), audits (2201807), un-audits (2201808).
                           BillRule{.family = bills::Stock,
                                    .kind = 6,
                                    .add = {"2201703"},
                                    .change = {"2201704"},
                                    .remove = {"2201805"},
                                    .audit = {"2201707", "2201807"},
                                    .unaudit = {"2201808"},
                                    .auditedSave = {"2201707"},
                                    .list = 112,
                                    .listKey = "wastemanageid"},
                           BillRule{.family = bills::Stock, .kind = 13, .scrap = {"2202208"}}});

const Registrar drawTables({
    // 打印单据 of the entry (2202106) and 打印 of the list (2202206), on a bill the list shows.
    {.table = "st_draw",
     .setReader = vendrel::server::tables::readPrintCount,
     .checkBefore = vendrel::server::bills::printCountOnOneListed<134>,
     .stateColumns = {"printqty"},
     .stateChange = {"2202106", "2202206"}},
    // 打印单据 of the entry (2201706) and 打印 of the list (2201806), on a bill the list shows.
    {.table = "st_wastemanage",
     .setReader = vendrel::server::tables::readPrintCount,
     .checkBefore = vendrel::server::bills::printCountOnOneListed<112>,
     .stateColumns = {"printqty"},
     .stateChange = {"2201706", "2201806"}},
});

const ReferenceRegistrar drawReferences({
    {.table = "aa_goods", .by = "st_drawdetail", .column = "goodsid", .use = "领用单"},
    {.table = "aa_store", .by = "st_draw", .column = "outstoreid", .use = "领用单"},
    {.table = "aa_store", .by = "st_draw", .column = "instoreid", .use = "领用单"},
    {.table = "aa_department", .by = "st_draw", .column = "departmentid", .use = "领用单"},
    {.table = "aa_goods", .by = "st_wastemanagedetail", .column = "goodsid", .use = "废品核销单"},
    {.table = "aa_store", .by = "st_wastemanage", .column = "storeid", .use = "废品核销单"},
    {.table = "aa_company", .by = "st_wastemanage", .column = "providerid", .use = "废品核销单"},
    {.table = "aa_department", .by = "st_wastemanage", .column = "departmentid", .use = "废品核销单"},
    {.table = "aa_staff", .by = "st_draw", .column = "salesmanid", .use = "领用单"},
    {.table = "aa_staff", .by = "st_draw", .column = "opid", .use = "领用单"},
    {.table = "aa_staff", .by = "st_wastemanage", .column = "salesmanid", .use = "废品核销单"},
    {.table = "aa_staff", .by = "st_wastemanage", .column = "opid", .use = "废品核销单"},
});

} // namespace

// The stock in and out reports of a period of audit dates read the movements of the
// requisitions of those days: by an index of the audit date, not every one of the years.
VENDREL_SCHEMA_STEP(acc_1470_stock_draw_audit_date_index, AccountSet, "1470-stock-draw-audit-date-index")
{
    db.exec(QStringLiteral("create index if not exists st_draw_auditdate on st_draw (empdate, drawid)"));
}

// The waste returns a repair's dispatch done made before named no department, so that the
// requisition list and the draw reports of a clerk kept to his departments left them out:
// a 退废品 bill of no department quoting a repair's part lines takes the repair's
// department, else its staff member's. Only what is empty is filled, and only where there
// is a department to give.
VENDREL_SCHEMA_STEP(acc_1485_stock_waste_return_department, AccountSet, "1485-stock-waste-return-department")
{
    const QString department = QStringLiteral(
        "coalesce((select min(r.departmentid) from st_drawdetail d join aa_goodsdetail g on g.goodsdetailid = "
        "d.referbillid join aa_workdetail w on w.workdetailid = g.workdetailid join rp_repair r on r.repairid = "
        "w.referbillid where d.drawid = st_draw.drawid and d.referbilltype = 2 and w.billtype = 1), (select "
        "s.departmentid from aa_staff s where s.staffid = st_draw.salesmanid))");
    vendrel::server::execByKeyRanges(
        db,
        QStringLiteral("update st_draw set departmentid = %1 where {keys} and billtype = 2 and departmentid is null "
                       "and exists (select 1 from st_drawdetail d where d.drawid = st_draw.drawid and "
                       "d.referbilltype = 2) and %1 is not null")
            .arg(department),
        QStringLiteral("st_draw"), QStringLiteral("drawid"));
}
