// Cash bills and their settlement rows; the bad-debt mark of open items; the
// opening receivables and payables of trading partners.
#include "server/core/schema.h"
#include "server/core/billregistry.h"
#include "server/core/tableregistry.h"

#include <QStringList>

using vendrel::db::Connection;

// A cash bill is a receipt (billtype 0) or a payment (1); the two bills of an
// offsetting or an account transfer name each other in pairid. Settlement rows
// settle open items (ac_counteract) when the bill is audited.
VENDREL_SCHEMA_STEP(acc_0400_cash_bills, AccountSet, "0400-cash-bills")
{
    for (const char *s : {
             "create table ac_cash (cashid {id}, billcode varchar(50), billdate {dt}, "
             "billtype integer not null default 0, chargetype integer not null default 0, companyid integer, "
             "chargeaccountid integer, chargetypeid integer, chargeitemid integer, invoiceid integer, "
             "invoiceno varchar(50), checkno varchar(50), docno varchar(50), departmentid integer, salesmanid integer, "
             "aramount {money} not null default 0, discamount {money} not null default 0, "
             "factaramount {money} not null default 0, apamount {money} not null default 0, "
             "factapamount {money} not null default 0, hedgingflag integer not null default 0, pairid integer, "
             "billstate integer not null default 0, opid integer, createdate {dt}, empid integer, empdate {dt}, "
             "remark varchar(100))",
             "create index ac_cash_billcode on ac_cash (billcode)",
             "create index ac_cash_billdate on ac_cash (billdate)",
             "create index ac_cash_company on ac_cash (companyid)",
             "create table ac_cashdetail (cashdetailid {id}, cashid integer not null, counteractid integer, "
             "amount {money} not null default 0)",
             "create index ac_cashdetail_cash on ac_cashdetail (cashid)",
             "create index ac_cashdetail_counteract on ac_cashdetail (counteractid)",
         })
        db.exec(vendrel::server::typedSql(db, QString::fromLatin1(s)));
}

// Open items written off as bad debts; partners' opening balances (startstate 1
// once they are initialised and can no longer change).
VENDREL_SCHEMA_STEP(acc_0401_cash_balances, AccountSet, "0401-cash-balances")
{
    for (const char *s : {
             "alter table ac_counteract add column baddebt integer not null default 0",
             "alter table aa_company add column startar {money} not null default 0",
             "alter table aa_company add column startap {money} not null default 0",
             "alter table aa_company add column startstate integer not null default 0",
         })
        db.exec(vendrel::server::typedSql(db, QString::fromLatin1(s)));
}

// The open-item ledger (server/core/openitems.h): payamount is what the source paid
// itself (referamount stays the whole settled part), one item per source, the item
// lists' and reminders' indexes; the journal of the settlement accounts, written
// only by the ledger (no table rule).
VENDREL_SCHEMA_STEP(acc_0402_open_items, AccountSet, "0402-open-items")
{
    vendrel::server::execTypedSql(db, {
        "alter table ac_counteract add column payamount {money} not null default 0",
        "create unique index ac_counteract_source on ac_counteract (billtype, chargetype, referbillid)",
        "create index ac_counteract_companyside on ac_counteract (companyid, billtype)",
        "drop index if exists ac_counteract_company",
        "create index ac_counteract_warndate on ac_counteract (warndate)",
        "create table ac_accountjournal (accountjournalid {id}, chargeaccountid integer not null, "
        "amount {money} not null, family integer not null, kind integer not null, sourceid integer not null, "
        "opid integer, opdate {dt})",
        "create index ac_accountjournal_source on ac_accountjournal (family, kind, sourceid)",
        "create index ac_accountjournal_account on ac_accountjournal (chargeaccountid)",
    });
}

// Cash bills: receipts (kind 0, 收款开单 2300103 ...) and payments (kind 1, 付款开单
// 2300203 ...): add, change, delete, audit and un-audit by the codes of their item.
namespace {

using vendrel::server::tables::BillRule;
using vendrel::server::tables::Registrar;

BillRule cashBill(int kind, const char *item)
{
    const QString i = QString::fromLatin1(item);
    return {.family = vendrel::server::bills::Cash, .kind = kind, .add = {i + "03"}, .change = {i + "04"}, .remove = {i + "05"},
            .audit = {i + "07"}, .unaudit = {i + "08"}};
}

const Registrar cashBills({cashBill(0, "23001"), cashBill(1, "23002")});

} // namespace
