// SPDX-License-Identifier: GPL-3.0-or-later
// Stock conversions: scrap/refurbish bills (family 2, kind 4) and dismantle/assemble
// bills (kind 3), written only through the bill save (server/procs/stock_conversions.cpp);
// the one generic change is the print count.
#include "server/core/billregistry.h"
#include "server/core/schema.h"
#include "server/core/tableregistry.h"
#include "server/procs/printcounts.h"

// billtype 0 scrap (outstoreid → instoreid), 1 refurbish (back); outstoreid is always the
// good-goods store, instoreid the waste store. billstate 0 open, 1 audited.
VENDREL_SCHEMA_STEP(acc_0872_stock_recondition, AccountSet, "0872-stock-recondition")
{
    vendrel::server::execTypedSql(
        db,
        {
            "create table st_disrecondition (disreconditionid {id}, billcode varchar(50), billdate {dt}, "
            "billtype integer not null default 0, outstoreid integer, instoreid integer, departmentid integer, "
            "salesmanid integer, remark varchar(100), billstate integer not null default 0, opid integer, empid "
            "integer, "
            "empdate {dt}, printqty integer not null default 0)",
            "create index st_disrecondition_billdate on st_disrecondition (billdate)",
            "create table st_disreconditiondetail (disreconditiondetailid {id}, disreconditionid integer not null, "
            "goodsid integer not null, qty numeric(18,2) not null default 0, price numeric(18,4) not null default 0, "
            "goodsamount numeric(18,4) not null default 0, remark varchar(100))",
            "create index st_disreconditiondetail_bill on st_disreconditiondetail (disreconditionid)",
        });
}

// billtype 0 拆卸 (the head goods into its components), 1 组装 (the components into the
// head); the head's price and goodsamount and the rows' are written by the audit.
VENDREL_SCHEMA_STEP(acc_0873_stock_combine, AccountSet, "0873-stock-combine")
{
    vendrel::server::execTypedSql(
        db, {
                "create table st_discombin (discombinid {id}, billcode varchar(50), billdate {dt}, "
                "billtype integer not null default 0, storeid integer, goodsid integer, qty numeric(18,2) not null "
                "default 0, "
                "price numeric(18,4) not null default 0, goodsamount numeric(18,4) not null default 0, departmentid "
                "integer, "
                "salesmanid integer, remark varchar(100), billstate integer not null default 0, opid integer, empid "
                "integer, "
                "empdate {dt}, printqty integer not null default 0)",
                "create index st_discombin_billdate on st_discombin (billdate)",
                "create table st_discombindetail (discombindetailid {id}, discombinid integer not null, goodsid "
                "integer not null, "
                "storeid integer, qty numeric(18,2) not null default 0, price numeric(18,4) not null default 0, "
                "goodsamount numeric(18,4) not null default 0, remark varchar(100))",
                "create index st_discombindetail_bill on st_discombindetail (discombinid)",
            });
}

namespace {

using vendrel::server::tables::BillRule;
using vendrel::server::tables::ReferenceRegistrar;
using vendrel::server::tables::Registrar;
namespace bills = vendrel::server::bills;

// Each kind's entry adds (..03), changes (..04) and audits (..07); its list audits,
// un-audits (..08) and deletes (..05): 2201 1xx/2xx dismantle/assemble, 3xx/4xx
// scrap/refurbish.
// The forms' 审核 saves and audits with the entry audit right alone (auditedSave): 2201107
// dismantle/assemble, 2201307 scrap/refurbish.
const Registrar conversionBills({BillRule{.family = bills::Stock,
                                          .kind = 3,
                                          .add = {"2201103"},
                                          .change = {"2201104"},
                                          .remove = {"2201205"},
                                          .audit = {"2201107", "2201207"},
                                          .unaudit = {"2201208"},
                                          .auditedSave = {"2201107"},
                                          .list = 101,
                                          .listKey = "discombinid"},
                                 BillRule{.family = bills::Stock,
                                          .kind = 4,
                                          .add = {"2201303"},
                                          .change = {"2201304"},
                                          .remove = {"2201405"},
                                          .audit = {"2201307", "2201407"},
                                          .unaudit = {"2201408"},
                                          .auditedSave = {"2201307"},
                                          .list = 105,
                                          .listKey = "disreconditionid"}});

// A done print counts on a bill its list shows: 打印单据 of the entries (2201106, 2201306)
// and 打印 of the lists (2201206, 2201406).
const Registrar conversionPrintCounts({
    {.table = "st_discombin",
     .setReader = vendrel::server::tables::readPrintCount,
     .checkBefore = bills::printCountOnOneListed<101>,
     .stateColumns = {"printqty"},
     .stateChange = {"2201106", "2201206"}},
    {.table = "st_disrecondition",
     .setReader = vendrel::server::tables::readPrintCount,
     .checkBefore = bills::printCountOnOneListed<105>,
     .stateColumns = {"printqty"},
     .stateChange = {"2201306", "2201406"}},
});

const ReferenceRegistrar conversionReferences({
    {.table = "aa_goods", .by = "st_disreconditiondetail", .column = "goodsid", .use = "报废翻新单"},
    {.table = "aa_store", .by = "st_disrecondition", .column = "outstoreid", .use = "报废翻新单"},
    {.table = "aa_store", .by = "st_disrecondition", .column = "instoreid", .use = "报废翻新单"},
    {.table = "aa_department", .by = "st_disrecondition", .column = "departmentid", .use = "报废翻新单"},
    {.table = "aa_goods", .by = "st_discombin", .column = "goodsid", .use = "拆卸组装单"},
    {.table = "aa_goods", .by = "st_discombindetail", .column = "goodsid", .use = "拆卸组装单"},
    {.table = "aa_store", .by = "st_discombin", .column = "storeid", .use = "拆卸组装单"},
    {.table = "aa_department", .by = "st_discombin", .column = "departmentid", .use = "拆卸组装单"},
    {.table = "aa_store", .by = "st_discombindetail", .column = "storeid", .use = "拆卸组装单"},
    {.table = "aa_staff", .by = "st_discombin", .column = "salesmanid", .use = "拆卸组装单"},
    {.table = "aa_staff", .by = "st_discombin", .column = "opid", .use = "拆卸组装单"},
    {.table = "aa_staff", .by = "st_disrecondition", .column = "salesmanid", .use = "报废翻新单"},
    {.table = "aa_staff", .by = "st_disrecondition", .column = "opid", .use = "报废翻新单"},
});

} // namespace
