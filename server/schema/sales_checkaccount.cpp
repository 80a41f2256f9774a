// SPDX-License-Identifier: GPL-3.0-or-later
// The reconciliation bills (对帐单): a claim against one settlement partner for the
// programme subsidies of audited retail sale-out bills. Headers in ss_checkaccount
// (billtype 0 家电下乡, 1 以旧换新, 2 节能补贴; billstate 0 open, 1 audited), one row per
// sale bill in ss_checkaccountdetail. A sale bill belongs to at most one
// reconciliation bill. Only the reconciliation procedures write
// them (server/procs/sales_checkaccount.cpp), besides the counted print of the list.
#include "server/core/schema.h"
#include "server/core/tableregistry.h"

namespace {

QString withDecimals(const vendrel::db::Connection &db, QString sql)
{
    sql.replace(QStringLiteral("{amount}"), db.dialect().decimal(18, 4));
    return vendrel::server::typedSql(db, sql);
}

} // namespace

VENDREL_SCHEMA_STEP(acc_1140_sales_checkaccount, AccountSet, "1140-sales-checkaccount")
{
    for (const char *s : {
             "create table ss_checkaccount (checkaccountid {id}, billcode varchar(50), billdate {dt}, "
             "billtype integer not null default 0, companyid integer, invoiceid integer, invoiceno varchar(50), "
             "payamount {amount} not null default 0, totalamount {amount} not null default 0, chargetypeid integer, "
             "chargedate {dt}, myno varchar(50), departmentid integer, salesmanid integer, remark varchar(100), "
             "billstate integer not null default 0, printqty integer not null default 0, opid integer, "
             "empid integer, empdate {dt})",
             "create index ss_checkaccount_billdate on ss_checkaccount (billdate, checkaccountid)",
             "create index ss_checkaccount_company on ss_checkaccount (companyid)",
             "create index ss_checkaccount_salesman on ss_checkaccount (salesmanid)",
             "create index ss_checkaccount_department on ss_checkaccount (departmentid)",
             "create table ss_checkaccountdetail (checkaccountdetailid {id}, checkaccountid integer not null, "
             "saleid integer not null, amount {amount} not null default 0, idcard varchar(20), "
             "changedocno varchar(50), remark varchar(100))",
             "create index ss_checkaccountdetail_bill on ss_checkaccountdetail (checkaccountid)",
             "create index ss_checkaccountdetail_sale on ss_checkaccountdetail (saleid)",
         })
        db.exec(withDecimals(db, QString::fromLatin1(s)));
    // One reconciliation row per sale bill. The procedures check it right after a row is
    // written, with their own message; PostgreSQL holds it at commit as well, against
    // two saves at once (SQLite has one writer at a time).
    if (db.dialect().isPostgres())
        db.exec(QStringLiteral("alter table ss_checkaccountdetail add constraint ss_checkaccountdetail_onesale "
                               "unique (saleid) deferrable initially deferred"));
}

namespace {

using vendrel::server::tables::ReferenceRegistrar;

const ReferenceRegistrar refs({
    {.table = "aa_company", .by = "ss_checkaccount", .column = "companyid", .use = "对帐单"},
    {.table = "aa_staff", .by = "ss_checkaccount", .column = "salesmanid", .use = "对帐单"},
    {.table = "aa_staff", .by = "ss_checkaccount", .column = "opid", .use = "对帐单"},
    {.table = "aa_staff", .by = "ss_checkaccount", .column = "empid", .use = "对帐单"},
    {.table = "aa_department", .by = "ss_checkaccount", .column = "departmentid", .use = "对帐单"},
    {.table = "aa_invoice", .by = "ss_checkaccount", .column = "invoiceid", .use = "对帐单"},
    {.table = "aa_chargetype", .by = "ss_checkaccount", .column = "chargetypeid", .use = "对帐单"},
    {.table = "ss_sale", .by = "ss_checkaccountdetail", .column = "saleid", .use = "对帐单"},
});

} // namespace

// The check-account reports read the audited bills of a period of audit dates, also
// those of one partner (the lines behind his row): an index of the audit date and one of
// it after the partner, so that they read those days only, not every bill of the years
// or all of his. The state leads neither: the reports by bill date would take it for
// their state's condition alone.
VENDREL_SCHEMA_STEP(acc_1458_checkaccount_audit_date_index, AccountSet, "1458-checkaccount-audit-date-index")
{
    vendrel::server::execTypedSql(
        db, {"create index if not exists ss_checkaccount_auditdate on ss_checkaccount (empdate, checkaccountid)",
             "create index if not exists ss_checkaccount_companyauditdate on ss_checkaccount (companyid, empdate, "
             "checkaccountid)"});
}
