// SPDX-License-Identifier: GPL-3.0-or-later
// The sale bills: headers in ss_sale (retail typeflag 0, wholesale 1; billtype 0 sale-out,
// 1 return; saletype 0 ordinary, 1 rural, 2 trade-in, 5 energy-saving subsidy) and
// their goods lines in ss_saledetail. Only the bill procedures write them, so they carry
// no table rule; the rows they name (companies, staff, goods, stores, lookups) are kept.
// Prices and amounts hold four decimals, quantities two.
#include "server/core/schema.h"
#include "server/core/tableregistry.h"
#include "server/procs/sales_cost.h"

#include <QStringList>

namespace {

QString withDecimals(const vendrel::db::Connection &db, QString sql)
{
    sql.replace(QStringLiteral("{amount}"), db.dialect().decimal(18, 4));
    sql.replace(QStringLiteral("{count}"), db.dialect().decimal(18, 2));
    return vendrel::server::typedSql(db, sql);
}

} // namespace

VENDREL_SCHEMA_STEP(acc_0700_sales_bills, AccountSet, "0700-sales-bills")
{
    for (const char *s : {
             "create table ss_sale (saleid {id}, billcode varchar(50), billdate {dt}, "
             "billtype integer not null default 0, saletype integer not null default 0, "
             "typeflag integer not null default 0, billstate integer not null default 0, "
             "customerid integer, invoiceid integer, invoiceno varchar(50), "
             "discamount {amount} not null default 0, payamount {amount} not null default 0, "
             "factamount {amount} not null default 0, totalamount {amount} not null default 0, "
             "chargetypeid integer, chargedate {dt}, disc {amount} not null default 1, trafficid integer, "
             "shopid integer, linkman varchar(50), phone varchar(50), adr varchar(200), departmentid integer, "
             "salesmanid integer, remark varchar(200), sprice integer, accreditstaffid integer, "
             "printqty integer not null default 0, opid integer, empid integer, empdate {dt})",
             "create index ss_sale_billdate on ss_sale (billdate, saleid)",
             "create index ss_sale_billcode on ss_sale (billcode)",
             "create index ss_sale_customer on ss_sale (customerid)",
             "create index ss_sale_state on ss_sale (typeflag, billstate)",
             "create index ss_sale_salesman on ss_sale (salesmanid)",
             "create index ss_sale_department on ss_sale (departmentid)",
             "create table ss_saledetail (saledetailid {id}, saleid integer not null, storeid integer, "
             "goodsid integer not null, qty {count} not null default 0, oldprice {amount} not null default 0, "
             "disc {amount} not null default 1, newprice {amount} not null default 0, "
             "amount {amount} not null default 0, taxrate {amount} not null default 0, "
             "taxamount {amount} not null default 0, remark varchar(100), goodsamount {amount} not null default 0, "
             "referbillid integer, referbilltype integer, referqty {count} not null default 0, "
             "costprice {amount} not null default 0, subsidy {amount} not null default 0, "
             "deliver integer not null default 0, install integer not null default 0, "
             "qift integer not null default 0, integral {count} not null default 0, salesmanid integer, "
             "typeflag integer not null default 0, outinqty {count} not null default 0, "
             "rebatesamount {amount} not null default 0, shopdisc {amount} not null default 1, "
             "shopsubsidy {amount} not null default 0, expressprice {amount} not null default 0, "
             "expressqty {count} not null default 0, discamount {amount} not null default 0)",
             "create index ss_saledetail_sale on ss_saledetail (saleid)",
             "create index ss_saledetail_goods on ss_saledetail (goodsid)",
             "create index ss_saledetail_refer on ss_saledetail (referbilltype, referbillid)",
             // The customer's department, proposed to a bill that takes the customer.
             "alter table aa_company add column departmentid integer",
         })
        db.exec(withDecimals(db, QString::fromLatin1(s)));
}

// The sale reports' drill-down behind one customer's row reads his bills of a period:
// the index carries the date after the customer, so that it reads those days only and
// not the bills of all his years.
VENDREL_SCHEMA_STEP(acc_1441_sales_customer_dates, AccountSet, "1441-sales-customer-date-index")
{
    db.exec(QStringLiteral("create index if not exists ss_sale_customerdate on ss_sale (customerid, billdate)"));
}

// The sale and rebate reports read the audited bills of a period of audit dates, also
// those of one customer (the drill-down behind his row): an index of the audit date and
// one of it after the customer, so that they read those days only, not every bill of the
// years or all of his. The state leads neither: the reports by bill date would take it
// for their state's condition alone.
VENDREL_SCHEMA_STEP(acc_1454_sales_audit_date_index, AccountSet, "1454-sales-audit-date-index")
{
    vendrel::server::execTypedSql(
        db, {"create index if not exists ss_sale_auditdate on ss_sale (empdate, saleid)",
             "create index if not exists ss_sale_customerauditdate on ss_sale (customerid, empdate, saleid)"});
}

// The sale reports under a bill kind (单据属性, retail or wholesale) and a period of bill
// or audit dates read the bills of that kind of those days: an index of each date after
// the kind, where the kind's and state's index would read every bill of the kind.
VENDREL_SCHEMA_STEP(acc_1479_sales_kind_date_indexes, AccountSet, "1479-sales-kind-date-indexes")
{
    vendrel::server::execTypedSql(
        db, {"create index if not exists ss_sale_typeflagdate on ss_sale (typeflag, billdate, saleid)",
             "create index if not exists ss_sale_typeflagauditdate on ss_sale (typeflag, empdate, saleid)"});
}

// The sale reports of a period read the lines of its bills, also those of one goods (the
// drill-down behind a goods row): an index of the goods after the bill, so that each
// bill's lines of the goods are found by the bill, not by the goods' index, which
// reads the lines of that goods of all the years. It serves every read by the bill, which
// the bill's own index served: that one goes, so that a line's write keeps its cost.
VENDREL_SCHEMA_STEP(acc_1490_sales_line_goods_index, AccountSet, "1490-sales-line-goods-index")
{
    db.exec(QStringLiteral("create index if not exists ss_saledetail_salegoods on ss_saledetail (saleid, goodsid)"));
    db.exec(QStringLiteral("drop index if exists ss_saledetail_sale"));
}

// The steps that index the sale, sales order and purchase order lines by bill and goods
// first left the lines' index by bill in place: a set they ran on then keeps it, and every
// line's write keeps it up for reads the new index serves. It goes where the new index is
// there; on a set those steps have not run on yet, they drop it themselves.
VENDREL_SCHEMA_STEP(acc_1488_line_bill_indexes_gone, AccountSet, "1488-line-bill-indexes-gone")
{
    const struct {
        const char *table, *replacement, *old;
    } lines[] = {{"ss_saledetail", "ss_saledetail_salegoods", "ss_saledetail_sale"},
                 {"ss_orderdetail", "ss_orderdetail_ordergoods", "ss_orderdetail_order"},
                 {"pp_orderdetail", "pp_orderdetail_ordergoods", "pp_orderdetail_order"}};
    const QString exists = db.dialect().isPostgres()
                               ? QStringLiteral("select count(*) from pg_indexes where schemaname = current_schema() "
                                                "and tablename = ? and indexname = ?")
                               : QStringLiteral("select count(*) from sqlite_master where type = 'index' and "
                                                "tbl_name = ? and name = ?");
    for (const auto &l : lines)
        if (db.scalar(exists, {QString::fromLatin1(l.table), QString::fromLatin1(l.replacement)}).toInt() > 0)
            db.exec(QStringLiteral("drop index if exists ") + QString::fromLatin1(l.old));
}

namespace {

using vendrel::server::tables::ReferenceRegistrar;

const ReferenceRegistrar refs({
    {.table = "aa_company", .by = "ss_sale", .column = "customerid", .use = "销售单"},
    {.table = "aa_company", .by = "ss_sale", .column = "shopid", .use = "销售单"},
    {.table = "aa_staff", .by = "ss_sale", .column = "salesmanid", .use = "销售单"},
    {.table = "aa_staff", .by = "ss_sale", .column = "opid", .use = "销售单"},
    {.table = "aa_staff", .by = "ss_sale", .column = "empid", .use = "销售单"},
    {.table = "aa_staff", .by = "ss_saledetail", .column = "salesmanid", .use = "销售单"},
    {.table = "aa_department", .by = "ss_sale", .column = "departmentid", .use = "销售单"},
    {.table = "aa_invoice", .by = "ss_sale", .column = "invoiceid", .use = "销售单"},
    {.table = "aa_chargetype", .by = "ss_sale", .column = "chargetypeid", .use = "销售单"},
    {.table = "aa_traffic", .by = "ss_sale", .column = "trafficid", .use = "销售单"},
    {.table = "aa_goods", .by = "ss_saledetail", .column = "goodsid", .use = "销售单"},
    {.table = "aa_store", .by = "ss_saledetail", .column = "storeid", .use = "销售单"},
    {.table = "aa_department", .by = "aa_company", .column = "departmentid", .use = "客户"},
});

} // namespace

// The cost price of sale rows whose goods the stock ledger has moved is what it booked
// for them (server/procs/sales_cost.h): rows written before were left at the estimate of
// their save, the goods' average over their stores. Each such row's goods are found by the
// journal lines of the stock bill rows (and delivery rows) that name it, so its cost is
// taken from them (by the index of step 1522), a range of rows at a time, a few statements
// a range; a return's row quoting a sale-out row, its own goods not back, follows that
// row; rows whose goods have not moved keep theirs.
VENDREL_SCHEMA_STEP(acc_1523_sale_costs_from_the_ledger, AccountSet, "1523-sale-costs-from-the-ledger")
{
    vendrel::server::salecost::settleAll(db);
}
