// SPDX-License-Identifier: GPL-3.0-or-later
// Purchasing: purchase orders (pp_order, pp_orderdetail) and purchase bills (pp_purchase,
// pp_purchasedetail; billtype 0 receipt, 1 return). Only the purchase procedures write
// them (server/procs/purchase_bills.cpp), besides the counted changes the lists send
// (a print, the closing of an open order row by 终止).
// An order row's referqty is what receipts quote of it, notqty what is still open
// (qty - referqty, never below 0), escqty what 终止 closed. A bill row's referqty is what
// returns quote of a receipt row, outinqty what generated stock bills moved, expressqty
// what delivery orders took; all are the server's, as are the amounts and totalamount.
// Prices and amounts hold four decimals, quantities two.
#include "server/core/schema.h"
#include "server/core/tableregistry.h"

namespace {

QString withDecimals(const vendrel::db::Connection &db, QString sql)
{
    sql.replace(QStringLiteral("{amount}"), db.dialect().decimal(18, 4));
    sql.replace(QStringLiteral("{count}"), db.dialect().decimal(18, 2));
    return vendrel::server::typedSql(db, sql);
}

} // namespace

VENDREL_SCHEMA_STEP(acc_1230_purchase_tables, AccountSet, "1230-purchase-tables")
{
    for (const char *s : {
             "create table pp_order (orderid {id}, billcode varchar(50), billdate {dt}, providerid integer, "
             "chargetypeid integer, trafficid integer, contractno varchar(50), adr varchar(100), "
             "departmentid integer, salesmanid integer, remark varchar(100), revdate {dt}, "
             "billstate integer not null default 0, printqty integer not null default 0, opid integer, "
             "empid integer, empdate {dt})",
             "create index pp_order_billdate on pp_order (billdate, orderid)",
             "create index pp_order_billcode on pp_order (billcode)",
             "create index pp_order_provider on pp_order (providerid)",
             "create index pp_order_state on pp_order (billstate)",
             "create table pp_orderdetail (orderdetailid {id}, orderid integer not null, storeid integer, "
             "goodsid integer not null, qty {count} not null default 0, oldprice {amount} not null default 0, "
             "disc {amount} not null default 1, newprice {amount} not null default 0, "
             "amount {amount} not null default 0, taxrate {amount} not null default 0, "
             "taxamount {amount} not null default 0, goodsamount {amount} not null default 0, "
             "remark varchar(100), referbilltype integer not null default 0, referbillid integer not null default 0, "
             "referqty {count} not null default 0, notqty {count} not null default 0, "
             "escqty {count} not null default 0)",
             "create index pp_orderdetail_order on pp_orderdetail (orderid)",
             "create index pp_orderdetail_goods on pp_orderdetail (goodsid)",
             "create index pp_orderdetail_refer on pp_orderdetail (referbilltype, referbillid)",
             "create table pp_purchase (purchaseid {id}, billcode varchar(50), billdate {dt}, "
             "billtype integer not null default 0, providerid integer, invoiceid integer, invoiceno varchar(50), "
             "payamount {amount} not null default 0, chargetypeid integer, chargedate {dt}, "
             "disc {amount} not null default 1, trafficid integer, departmentid integer, salesmanid integer, "
             "remark varchar(100), totalamount {amount} not null default 0, billstate integer not null default 0, "
             "printqty integer not null default 0, opid integer, empid integer, empdate {dt})",
             "create index pp_purchase_billdate on pp_purchase (billdate, purchaseid)",
             "create index pp_purchase_billcode on pp_purchase (billcode)",
             "create index pp_purchase_provider on pp_purchase (providerid)",
             "create index pp_purchase_state on pp_purchase (billstate)",
             "create table pp_purchasedetail (purchasedetailid {id}, purchaseid integer not null, storeid integer, "
             "goodsid integer not null, qty {count} not null default 0, oldprice {amount} not null default 0, "
             "disc {amount} not null default 1, newprice {amount} not null default 0, "
             "amount {amount} not null default 0, taxrate {amount} not null default 0, "
             "taxamount {amount} not null default 0, goodsamount {amount} not null default 0, "
             "rebatesamount {amount} not null default 0, pull integer not null default 0, remark varchar(100), "
             "referbilltype integer not null default 0, referbillid integer not null default 0, "
             "referqty {count} not null default 0, outinqty {count} not null default 0, "
             "expressqty {count} not null default 0)",
             "create index pp_purchasedetail_bill on pp_purchasedetail (purchaseid)",
             "create index pp_purchasedetail_goods on pp_purchasedetail (goodsid)",
             "create index pp_purchasedetail_refer on pp_purchasedetail (referbilltype, referbillid)",
         })
        db.exec(withDecimals(db, QString::fromLatin1(s)));
}

// The purchase reports read the audited bills of a period, also those of one maker: the
// indexes carry the date after the state and after the maker, so that they read the
// days asked for and not the bills of all the years.
VENDREL_SCHEMA_STEP(acc_1442_purchase_state_dates, AccountSet, "1442-purchase-state-date-indexes")
{
    vendrel::server::execTypedSql(
        db, {"create index if not exists pp_purchase_statedate on pp_purchase (billstate, billdate)",
             "create index if not exists pp_purchase_providerdate on pp_purchase (providerid, billdate)"});
}

// The purchase, purchase analysis and rebate reports read the audited bills of a period
// of audit dates: the index carries the audit date after the state, which the state
// index would otherwise serve alone, reading every audited bill of the years.
VENDREL_SCHEMA_STEP(acc_1455_purchase_audit_date_index, AccountSet, "1455-purchase-audit-date-index")
{
    db.exec(QStringLiteral(
        "create index if not exists pp_purchase_auditdate on pp_purchase (billstate, empdate, purchaseid)"));
}

// The purchase order reports read the orders of a period of audit dates (an order not
// audited has none) by an index of the audit date, not every order of the years; where
// their condition also asks for the audited orders, by the one that carries the audit
// date after the state, which the state index would otherwise serve alone.
VENDREL_SCHEMA_STEP(acc_1456_purchase_order_audit_date_index, AccountSet, "1456-purchase-order-audit-date-index")
{
    vendrel::server::execTypedSql(
        db, {"create index if not exists pp_order_auditdate on pp_order (empdate, orderid)",
             "create index if not exists pp_order_stateauditdate on pp_order (billstate, empdate, orderid)"});
}

// The purchase order reports of a period read the lines of its orders, also those of one
// goods (the drill-down behind a goods row): an index of the goods after the order, so
// that each order's lines of the goods are found by the order, not by the goods' index,
// which reads the lines of that goods of all the years. It serves every read by the order,
// which the order's own index served: that one goes, so that a line's write keeps its cost.
VENDREL_SCHEMA_STEP(acc_1492_purchase_order_line_goods_index, AccountSet, "1492-purchase-order-line-goods-index")
{
    db.exec(
        QStringLiteral("create index if not exists pp_orderdetail_ordergoods on pp_orderdetail (orderid, goodsid)"));
    db.exec(QStringLiteral("drop index if exists pp_orderdetail_order"));
}

// The purchase bill list of a period of audit days (its search's 审核日期, in any state)
// reads the bills of those days: an index of the audit date alone, which the reports'
// index of the state and audit date does not give to a list that names no state.
VENDREL_SCHEMA_STEP(acc_1493_purchase_any_state_audit_date_index, AccountSet,
                    "1493-purchase-any-state-audit-date-index")
{
    vendrel::server::createSortIndex(db, QStringLiteral("pp_purchase_anyauditdate"), QStringLiteral("pp_purchase"),
                                     {"empdate", "purchaseid"});
}

namespace {

using vendrel::server::tables::ReferenceRegistrar;

const ReferenceRegistrar refs({
    {.table = "aa_company", .by = "pp_order", .column = "providerid", .use = "采购订单"},
    {.table = "aa_staff", .by = "pp_order", .column = "salesmanid", .use = "采购订单"},
    {.table = "aa_staff", .by = "pp_order", .column = "opid", .use = "采购订单"},
    {.table = "aa_department", .by = "pp_order", .column = "departmentid", .use = "采购订单"},
    {.table = "aa_chargetype", .by = "pp_order", .column = "chargetypeid", .use = "采购订单"},
    {.table = "aa_traffic", .by = "pp_order", .column = "trafficid", .use = "采购订单"},
    {.table = "aa_goods", .by = "pp_orderdetail", .column = "goodsid", .use = "采购订单"},
    {.table = "aa_store", .by = "pp_orderdetail", .column = "storeid", .use = "采购订单"},
    {.table = "aa_company", .by = "pp_purchase", .column = "providerid", .use = "采购单"},
    {.table = "aa_staff", .by = "pp_purchase", .column = "salesmanid", .use = "采购单"},
    {.table = "aa_staff", .by = "pp_purchase", .column = "opid", .use = "采购单"},
    {.table = "aa_department", .by = "pp_purchase", .column = "departmentid", .use = "采购单"},
    {.table = "aa_chargetype", .by = "pp_purchase", .column = "chargetypeid", .use = "采购单"},
    {.table = "aa_traffic", .by = "pp_purchase", .column = "trafficid", .use = "采购单"},
    {.table = "aa_invoice", .by = "pp_purchase", .column = "invoiceid", .use = "采购单"},
    {.table = "aa_goods", .by = "pp_purchasedetail", .column = "goodsid", .use = "采购单"},
    {.table = "aa_store", .by = "pp_purchasedetail", .column = "storeid", .use = "采购单"},
});

} // namespace
