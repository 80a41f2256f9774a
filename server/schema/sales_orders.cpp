// SPDX-License-Identifier: GPL-3.0-or-later
// The sales orders: headers in ss_order (billstate 0 open, 1 audited) and their goods
// rows in ss_orderdetail. Only the order procedures write them (server/procs/
// sales_order.cpp), besides two counted changes the lists send: a print
// ("printqty=printqty+1") and the closing of an open row ("escqty=notqty").
// A row's referqty is what sale bills quote of it, notqty what is still open
// (qty - referqty, never below 0) and escqty what was closed by 终止; all three are
// the server's. Prices and amounts hold four decimals, quantities two.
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

VENDREL_SCHEMA_STEP(acc_0750_sales_orders, AccountSet, "0750-sales-orders")
{
    for (const char *s : {
             "create table ss_order (orderid {id}, billcode varchar(50), billdate {dt}, customerid integer, "
             "chargetypeid integer, trafficid integer, contractno varchar(50), linkman varchar(50), "
             "phone varchar(50), adr varchar(100), departmentid integer, salesmanid integer, remark varchar(100), "
             "revdate {dt}, shopid integer, billstate integer not null default 0, accreditstaffid integer, "
             "printqty integer not null default 0, opid integer, empid integer, empdate {dt})",
             "create index ss_order_billdate on ss_order (billdate, orderid)",
             "create index ss_order_billcode on ss_order (billcode)",
             "create index ss_order_customer on ss_order (customerid)",
             "create index ss_order_state on ss_order (billstate)",
             "create index ss_order_salesman on ss_order (salesmanid)",
             "create index ss_order_department on ss_order (departmentid)",
             "create table ss_orderdetail (orderdetailid {id}, orderid integer not null, storeid integer, "
             "goodsid integer not null, qty {count} not null default 0, oldprice {amount} not null default 0, "
             "disc {amount} not null default 1, newprice {amount} not null default 0, "
             "amount {amount} not null default 0, taxrate {amount} not null default 0, "
             "taxamount {amount} not null default 0, goodsamount {amount} not null default 0, "
             "remark varchar(100), referqty {count} not null default 0, notqty {count} not null default 0, "
             "escqty {count} not null default 0)",
             "create index ss_orderdetail_order on ss_orderdetail (orderid)",
             "create index ss_orderdetail_goods on ss_orderdetail (goodsid)",
         })
        db.exec(withDecimals(db, QString::fromLatin1(s)));
}

namespace {

using vendrel::server::tables::ReferenceRegistrar;

const ReferenceRegistrar refs({
    {.table = "aa_company", .by = "ss_order", .column = "customerid", .use = "销售订单"},
    {.table = "aa_company", .by = "ss_order", .column = "shopid", .use = "销售订单"},
    {.table = "aa_staff", .by = "ss_order", .column = "salesmanid", .use = "销售订单"},
    {.table = "aa_staff", .by = "ss_order", .column = "opid", .use = "销售订单"},
    {.table = "aa_staff", .by = "ss_order", .column = "empid", .use = "销售订单"},
    {.table = "aa_department", .by = "ss_order", .column = "departmentid", .use = "销售订单"},
    {.table = "aa_chargetype", .by = "ss_order", .column = "chargetypeid", .use = "销售订单"},
    {.table = "aa_traffic", .by = "ss_order", .column = "trafficid", .use = "销售订单"},
    {.table = "aa_goods", .by = "ss_orderdetail", .column = "goodsid", .use = "销售订单"},
    {.table = "aa_store", .by = "ss_orderdetail", .column = "storeid", .use = "销售订单"},
});

} // namespace

// The sales order reports read the orders of a period of audit dates (an order not
// audited has none) by an index of the audit date, not every order of the years; where
// their condition also asks for the audited orders, by the one that carries the audit
// date after the state, which the state index would otherwise serve alone.
VENDREL_SCHEMA_STEP(acc_1457_sales_order_audit_date_index, AccountSet, "1457-sales-order-audit-date-index")
{
    vendrel::server::execTypedSql(
        db, {"create index if not exists ss_order_auditdate on ss_order (empdate, orderid)",
             "create index if not exists ss_order_stateauditdate on ss_order (billstate, empdate, orderid)"});
}

// The sales order reports of a period read the lines of its orders, also those of one
// goods (the drill-down behind a goods row): an index of the goods after the order, so
// that each order's lines of the goods are found by the order, not by the goods' index,
// which reads the lines of that goods of all the years. It serves every read by the order,
// which the order's own index served: that one goes, so that a line's write keeps its cost.
VENDREL_SCHEMA_STEP(acc_1491_sales_order_line_goods_index, AccountSet, "1491-sales-order-line-goods-index")
{
    db.exec(
        QStringLiteral("create index if not exists ss_orderdetail_ordergoods on ss_orderdetail (orderid, goodsid)"));
    db.exec(QStringLiteral("drop index if exists ss_orderdetail_order"));
}
