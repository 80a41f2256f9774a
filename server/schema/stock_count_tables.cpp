// SPDX-License-Identifier: GPL-3.0-or-later
// Stocktaking bills (family 2, kind 2) and cost price adjustments (kind 5), written only
// through the bill save (server/procs/stock_count.cpp); the one generic change is the
// print count.
#include "server/core/billregistry.h"
#include "server/core/schema.h"
#include "server/core/tableregistry.h"
#include "server/procs/printcounts.h"

// billtype 0 counts a good-goods store, 1 a waste store; billstate 0 open, 1 audited.
// Rows: accqty the store's stock, price its cost and plqty = qty − accqty,
// plamount = plqty × price, all taken by the server at the audit.
VENDREL_SCHEMA_STEP(acc_1150_stock_count, AccountSet, "1150-stock-count")
{
    vendrel::server::execTypedSql(
        db, {
                "create table st_bal (balid {id}, billcode varchar(50), billdate {dt}, billtype integer not null "
                "default 0, storeid integer, departmentid integer, salesmanid integer, remark varchar(100), "
                "billstate integer not null default 0, opid integer, empid integer, empdate {dt}, "
                "printqty integer not null default 0)",
                "create index st_bal_billdate on st_bal (billdate)",
                "create index st_bal_billcode on st_bal (billcode)",
                "create table st_baldetail (baldetailid {id}, balid integer not null, storeareaid integer, "
                "goodsid integer not null, accqty numeric(18,2) not null default 0, qty numeric(18,2) not null "
                "default 0, plqty numeric(18,2) not null default 0, price numeric(18,4) not null default 0, "
                "plamount numeric(18,4) not null default 0, remark varchar(100))",
                "create index st_baldetail_bill on st_baldetail (balid)",
            });
}

// disc the whole bill's rate; rows: accqty the goods' stock and oldprice its cost at the
// audit, newprice the cost after it, plamount = (newprice − oldprice) × accqty by the
// server. billstate 0 open, 1 audited.
VENDREL_SCHEMA_STEP(acc_1151_stock_adjust, AccountSet, "1151-stock-adjust")
{
    vendrel::server::execTypedSql(
        db, {
                "create table st_adjust (adjustid {id}, billcode varchar(50), billdate {dt}, disc numeric(18,4), "
                "salesmanid integer, departmentid integer, remark varchar(100), billstate integer not null default 0, "
                "opid integer, empid integer, empdate {dt}, printqty integer not null default 0)",
                "create index st_adjust_billdate on st_adjust (billdate)",
                "create index st_adjust_billcode on st_adjust (billcode)",
                "create table st_adjustdetail (adjustdetailid {id}, adjustid integer not null, goodsid integer not "
                "null, accqty numeric(18,2) not null default 0, oldprice numeric(18,4) not null default 0, "
                "disc numeric(18,4) not null default 1, newprice numeric(18,4) not null default 0, "
                "plamount numeric(18,4) not null default 0, remark varchar(100))",
                "create index st_adjustdetail_bill on st_adjustdetail (adjustid)",
            });
}

// Each row of a count or an adjustment is checked to be its bill's only row of its goods,
// at its save and at the audit: an index of the goods after the bill finds that row by
// both, where the bill's own index read all the bill's rows for each of them, so that a
// count of a whole store took time in the square of its rows. It serves every read by
// the bill, which the bill's own index served: that one goes, so that a row's write
// keeps its cost.
VENDREL_SCHEMA_STEP(acc_1510_stock_count_row_goods_indexes, AccountSet, "1510-stock-count-row-goods-indexes")
{
    vendrel::server::execTypedSql(
        db, {"create index if not exists st_baldetail_billgoods on st_baldetail (balid, goodsid)",
             "drop index if exists st_baldetail_bill",
             "create index if not exists st_adjustdetail_billgoods on st_adjustdetail (adjustid, goodsid)",
             "drop index if exists st_adjustdetail_bill"});
}

namespace {

using vendrel::server::tables::BillRule;
using vendrel::server::tables::ReferenceRegistrar;
using vendrel::server::tables::Registrar;
namespace bills = vendrel::server::bills;

// 盘点开单 adds (2200903) and audits (2200907); the editor changes (2200904); 盘点查询
// deletes (2201005), audits (2201007), un-audits (2201008). 调价开单 and 调价查询 the same
// in 22015xx / 22016xx.
// The forms' 审核 saves and audits with the entry audit right alone (auditedSave): 2200907
// stocktaking, 2201507 cost adjustments.
const Registrar countBills({BillRule{.family = bills::Stock,
                                     .kind = 2,
                                     .add = {"2200903"},
                                     .change = {"2200904"},
                                     .remove = {"2201005"},
                                     .audit = {"2200907", "2201007"},
                                     .unaudit = {"2201008"},
                                     .auditedSave = {"2200907"},
                                     .list = 98,
                                     .listKey = "balid"},
                            BillRule{.family = bills::Stock,
                                     .kind = 5,
                                     .add = {"2201503"},
                                     .change = {"2201504"},
                                     .remove = {"2201605"},
                                     .audit = {"2201507", "2201607"},
                                     .unaudit = {"2201608"},
                                     .auditedSave = {"2201507"},
                                     .list = 110,
                                     .listKey = "adjustid"}});

// A done print counts on a bill its list shows the operator, the list its print data is
// read from: 盘点查询 (98) and 调价查询 (110).
const Registrar countTables({
    {.table = "st_bal",
     .setReader = vendrel::server::tables::readPrintCount,
     .checkBefore = vendrel::server::bills::printCountOnOneListed<98>,
     .stateColumns = {"printqty"},
     .stateChange = {"2200906", "2201006"}},
    {.table = "st_adjust",
     .setReader = vendrel::server::tables::readPrintCount,
     .checkBefore = vendrel::server::bills::printCountOnOneListed<110>,
     .stateColumns = {"printqty"},
     .stateChange = {"2201506", "2201606"}},
});

const ReferenceRegistrar countReferences({
    {.table = "aa_goods", .by = "st_baldetail", .column = "goodsid", .use = "盘点单"},
    {.table = "aa_store", .by = "st_bal", .column = "storeid", .use = "盘点单"},
    {.table = "aa_storearea", .by = "st_baldetail", .column = "storeareaid", .use = "盘点单"},
    {.table = "aa_department", .by = "st_bal", .column = "departmentid", .use = "盘点单"},
    {.table = "aa_goods", .by = "st_adjustdetail", .column = "goodsid", .use = "成本调价单"},
    {.table = "aa_department", .by = "st_adjust", .column = "departmentid", .use = "成本调价单"},
    {.table = "aa_staff", .by = "st_bal", .column = "salesmanid", .use = "盘点单"},
    {.table = "aa_staff", .by = "st_bal", .column = "opid", .use = "盘点单"},
    {.table = "aa_staff", .by = "st_adjust", .column = "salesmanid", .use = "成本调价单"},
    {.table = "aa_staff", .by = "st_adjust", .column = "opid", .use = "成本调价单"},
});

} // namespace
