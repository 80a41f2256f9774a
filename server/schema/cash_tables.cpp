// Cash bills and their settlement rows; the bad-debt mark of open items; the
// opening receivables and payables of trading partners.
#include "server/core/billregistry.h"
#include "server/core/openitems.h"
#include "server/core/schema.h"
#include "server/core/tableregistry.h"
#include "server/procs/printcounts.h"
#include "server/schema/item_makers.h"

#include <QRegularExpression>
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
        "amount {money} not null, family integer not null, kind integer not null, billid integer not null, "
        "opid integer, opdate {dt})",
        "create index ac_accountjournal_source on ac_accountjournal (family, kind, billid)",
        "create index ac_accountjournal_account on ac_accountjournal (chargeaccountid)",
    });
}

// The time an open item was written off as a bad debt (baddebtdate), written by the
// open-item ledger with the mark and cleared when the write-off is taken back: the
// ageing report on an earlier cut-off day counts the item as still owed then. Nothing
// held the day of the write-offs made before (no bill, no journal line, no log), so
// they keep none and count as written off on every cut-off day, as they did.
VENDREL_SCHEMA_STEP(acc_1483_cash_write_off_day, AccountSet, "1483-cash-write-off-day")
{
    vendrel::server::execTypedSql(db, {"alter table ac_counteract add column baddebtdate {dt}"});
}

// The items of the service orders' settlements are dated by the settlement (the
// customer's by chargedate, the in-warranty one by providerchargedate, the information
// fee by providerinfochargedate); those posted before were dated by the order's
// registration, so the ageing report aged them from a day they were not yet owed and the
// reconciliation statement of their settlement left them out. They take their
// settlement's day now; an item whose settlement holds no day keeps its own, and one
// dated by it already is not written (run again, the step writes no row).
VENDREL_SCHEMA_STEP(acc_1534_service_items_settlement_day, AccountSet, "1534-service-items-settlement-day")
{
    const struct {
        int side, kind;
        const char *table, *key, *day;
    } items[] = {
        {0, 11, "rp_repair", "repairid", "chargedate"},
        {0, 12, "rp_repair", "repairid", "providerchargedate"},
        {1, 28, "rp_repair", "repairid", "providerinfochargedate"},
        {0, 9, "is_install", "installid", "chargedate"},
        {0, 10, "is_install", "installid", "providerchargedate"},
        {1, 27, "is_install", "installid", "providerinfochargedate"},
        {1, 37, "ep_engineering", "engineeringid", "providerinfochargedate"},
    };
    // Each item meets its order once, by the order's key (its day read once, not in the
    // value, the condition and the comparison each).
    for (const auto &i : items)
        db.exec(QStringLiteral("update ac_counteract set billdate = o.day from (select %3 as id, %1 as day from %2) o "
                               "where o.id = ac_counteract.referbillid and ac_counteract.billtype = %4 and "
                               "ac_counteract.chargetype = %5 and o.day >= '1900-01-02' and "
                               "(ac_counteract.billdate is null or ac_counteract.billdate <> o.day)")
                    .arg(QLatin1String(i.day), QLatin1String(i.table), QLatin1String(i.key))
                    .arg(i.side)
                    .arg(i.kind));
}

namespace {

// The kinds of open items whose source names its maker (opid): the side, the kinds, the
// source's table and key. The opening balances (receivable 8, payable 30), whose source is
// the partner, name none: their items keep who initialised them.
struct MakerSource {
    int side;
    const char *kinds, *table, *key;
};
const MakerSource kMakerSources[] = {
    {0, "0", "ac_cash", "cashid"},                 // 预付款: the payment bill
    {1, "20", "ac_cash", "cashid"},                // 预收款: the receipt bill
    {0, "1, 2", "pp_purchase", "purchaseid"},      // purchase return and its rebates
    {1, "21, 22", "pp_purchase", "purchaseid"},    // purchase receipt and its rebates
    {0, "3, 4", "ss_sale", "saleid"},              // sale-out, retail and wholesale
    {1, "23, 24", "ss_sale", "saleid"},            // sale returns
    {0, "5, 44", "ex_express", "expressid"},       // shop charge, amount collected
    {1, "25", "ex_express", "expressid"},          // logistics charge
    {0, "6", "ss_checkaccount", "checkaccountid"}, // reconciliation
    {0, "9, 10", "is_install", "installid"},       // installation customer, in warranty
    {1, "27", "is_install", "installid"},          // installation information fee
    {0, "11, 12", "rp_repair", "repairid"},        // repair customer, in warranty
    {1, "28, 29", "rp_repair", "repairid"},        // repair information fee, factory fee
    {0, "13", "ep_engineering", "engineeringid"},  // engineering customer
    {1, "37", "ep_engineering", "engineeringid"},  // engineering information fee
    {0, "14", "st_wastemanage", "wastemanageid"},  // waste write-off
    {0, "16, 17", "ac_rebate", "rebateid"},        // rebate bills
    {1, "35, 36", "ac_rebate", "rebateid"},
};

} // namespace

QStringList vendrel::server::schema::itemMakerStatements()
{
    QStringList out;
    for (const MakerSource &m : kMakerSources) {
        const QString table = QString::fromLatin1(m.table), key = QString::fromLatin1(m.key);
        out << QStringLiteral("update ac_counteract set opid = (select s.opid from %1 s where s.%2 = "
                              "ac_counteract.referbillid) where billtype = %3 and chargetype in (%4) and exists "
                              "(select 1 from %1 s where s.%2 = ac_counteract.referbillid and s.opid > 0 and "
                              "(ac_counteract.opid is null or ac_counteract.opid <> s.opid))")
                   .arg(table, key, QString::number(m.side), QString::fromLatin1(m.kinds));
    }
    return out;
}

// An open item's maker (opid) is its source's: the maker of the bill, or the clerk who
// registered the order, whoever audited, settled or passed it. Items posted before took
// the operator who posted them, the auditor or the settler; each now takes its source's
// maker where the source is still there and names one (one statement per kind of source,
// each item read by its kind and its source by its key). Items whose source is gone or
// names nobody, and the opening balances, keep whom they name.
VENDREL_SCHEMA_STEP(acc_1469_cash_item_makers, AccountSet, "1469-cash-item-makers")
{
    for (const QString &sql : vendrel::server::schema::itemMakerStatements())
        db.exec(sql);
}

// Partners' figures and accounts' amounts to the cent: on SQLite the ledger once added its
// deltas as binary fractions, which left remainders such as 5.6e-17 on partners whose
// items are all settled (PostgreSQL's numeric holds cents exactly).
VENDREL_SCHEMA_STEP(acc_1380_cash_figures_to_the_cent, AccountSet, "1380-cash-figures-to-the-cent")
{
    if (db.dialect().isPostgres())
        return;
    vendrel::server::execByKeyRanges(
        db,
        QStringLiteral("update aa_company set ar = round(ar, 2), ap = round(ap, 2), balance = round(balance, 2) "
                       "where {keys} and (ar <> round(ar, 2) or ap <> round(ap, 2) or balance <> round(balance, 2))"),
        QStringLiteral("aa_company"), QStringLiteral("companyid"));
    db.exec(QStringLiteral("update aa_chargeaccount set amount = round(amount, 2) where amount <> round(amount, 2)"));
}

// Times a cash bill was printed (the cash bill query counts its prints); the list's
// pages read by date and key from an index.
VENDREL_SCHEMA_STEP(acc_0960_cash_printqty, AccountSet, "0960-cash-printqty")
{
    vendrel::server::execTypedSql(db, {"alter table ac_cash add column printqty integer not null default 0",
                                       "create index ac_cash_datekey on ac_cash (billdate, cashid)"});
}

// Rebate bills (cash family kind 2): a partner's supplementary rebate, reward,
// penalty or information fee (billtype 0-13), header only; totalamount is what it owes
// or is owed, payamount the part settled in cash at once.
VENDREL_SCHEMA_STEP(acc_0961_rebate_bills, AccountSet, "0961-cash-rebate-bills")
{
    vendrel::server::execTypedSql(db, {
        "create table ac_rebate (rebateid {id}, billcode varchar(50), billdate {dt}, "
        "billtype integer not null default 0, companyid integer, totalamount {money} not null default 0, "
        "payamount {money} not null default 0, chargetypeid integer, invoiceid integer, invoiceno varchar(50), "
        "departmentid integer, salesmanid integer, billstate integer not null default 0, opid integer, "
        "createdate {dt}, empid integer, empdate {dt}, printqty integer not null default 0, remark varchar(100))",
        "create index ac_rebate_datekey on ac_rebate (billdate, rebateid)",
        "create index ac_rebate_company on ac_rebate (companyid)",
    });
}

// Cash bills: receipts (kind 0, 收款开单 2300103 ...) and payments (kind 1, 付款开单
// 2300203 ...) are added, changed and audited by the codes of their item; the cash
// bill query audits too (2300307), un-audits (2300308) and deletes (2300305) both. The
// 审核 of the entry and of the editor saves and audits with the item's audit code alone.
namespace {

using vendrel::server::tables::BillRule;
using vendrel::server::tables::Registrar;
using vendrel::server::tables::Rule;
namespace gate = vendrel::gate;

BillRule cashBill(int kind, const char *item)
{
    const QString i = QString::fromLatin1(item);
    return {.family = vendrel::server::bills::Cash,
            .kind = kind,
            .add = {i + "03"},
            .change = {i + "04"},
            .remove = {"2300305"},
            .audit = {i + "07", "2300307"},
            .unaudit = {"2300308"},
            .auditedSave = {i + "07"},
            .list = 46,
            .listKey = "cashid"};
}

// Rebate bills: 补充返利开单 adds (2300903) and audits (2300907); the editor changes
// (2300904); 补充返利查询 audits (2301007), un-audits (2301008) and deletes (2301005).
// 审核 of the entry and of the editor saves and audits with 2300907 alone.
const Registrar cashBills({cashBill(0, "23001"), cashBill(1, "23002"),
                           BillRule{.family = vendrel::server::bills::Cash,
                                    .kind = 2,
                                    .add = {"2300903"},
                                    .change = {"2300904"},
                                    .remove = {"2301005"},
                                    .audit = {"2300907", "2301007"},
                                    .unaudit = {"2301008"},
                                    .auditedSave = {"2300907"},
                                    .list = 156,
                                    .listKey = "rebateid"}});

// A client writes a cash or rebate bill only through the bill saves; the one generic change is
// the print count, raised by one after a print (打印 of the cash bill and rebate
// queries).
const Registrar cashTables({
    // Cash bills print from the cash bill query (its print data read there): on a bill it
    // shows the operator.
    {.table = "ac_cash",
     .setReader = vendrel::server::tables::readPrintCount,
     .checkBefore = vendrel::server::bills::printCountOnOneListed<46>,
     .stateColumns = {"printqty"},
     .stateChange = {"2300306"}},
    // Rebate bills print from the rebate query alone: on a bill it shows the operator.
    {.table = "ac_rebate",
     .setReader = vendrel::server::tables::readPrintCount,
     .checkBefore = vendrel::server::bills::printCountOnOneListed<156>,
     .stateColumns = {"printqty"},
     .stateChange = {"2301006"}},
});

// An account with journal lines stays: its amount is what they explain.
const vendrel::server::tables::ReferenceRegistrar journalRefs({
    {.table = "aa_chargeaccount", .by = "ac_accountjournal", .column = "chargeaccountid", .use = "账户流水"},
    {.table = "aa_company", .by = "ac_rebate", .column = "companyid", .use = "返利单"},
    {.table = "aa_chargetype", .by = "ac_rebate", .column = "chargetypeid", .use = "返利单"},
    {.table = "aa_invoice", .by = "ac_rebate", .column = "invoiceid", .use = "返利单"},
    {.table = "aa_department", .by = "ac_rebate", .column = "departmentid", .use = "返利单"},
    {.table = "aa_staff", .by = "ac_rebate", .column = "salesmanid", .use = "返利单"},
    {.table = "aa_staff", .by = "ac_rebate", .column = "opid", .use = "返利单"},
});

} // namespace

// The due list pages by reminder date and item (query 151): its index ends in the item's
// key, so that the next page and the last one are read from the index on both backends.
VENDREL_SCHEMA_STEP(acc_1410_cash_due_list_key, AccountSet, "1410-cash-due-list-key")
{
    vendrel::server::execTypedSql(db,
                                  {
                                      "drop index if exists ac_counteract_warndate",
                                      "create index ac_counteract_warndate on ac_counteract (warndate, counteractid)",
                                  });
}

// The cash reports and the income and expense journal read the bills of a period of
// audit dates: by an index of the audit date, not by every bill of the years.
VENDREL_SCHEMA_STEP(acc_1452_cash_audit_date_index, AccountSet, "1452-cash-audit-date-index")
{
    db.exec(QStringLiteral("create index if not exists ac_cash_auditdate on ac_cash (empdate, cashid)"));
}

// The rebate bills searched by a typed audit day, month or year read those days' bills.
VENDREL_SCHEMA_STEP(acc_1466_rebate_audit_date_index, AccountSet, "1466-rebate-audit-date-index")
{
    db.exec(QStringLiteral("create index if not exists ac_rebate_auditdate on ac_rebate (empdate, rebateid)"));
}

// The cash bills' totals per account, offset flag and month of audit ("yyyy-mm", '' for
// a bill without an audit time), kept by the open-item ledger with every audit of a cash
// bill and its reversal: the received less paid amounts of the audited bills there. The
// journal reads the balance before its rows as the totals of the months before them
// and the bills of their month, not as every bill of the years before.
VENDREL_SCHEMA_STEP(acc_1501_cash_bill_totals, AccountSet, "1501-cash-bill-totals")
{
    vendrel::server::execTypedSql(
        db, {"create table if not exists ac_cashtotal (chargeaccountid integer not null, "
             "hedgingflag integer not null, month varchar(7) not null, amount {money} not null default 0)",
             "create unique index if not exists ac_cashtotal_key on ac_cashtotal (chargeaccountid, hedgingflag, month)",
             "delete from ac_cashtotal"});
    db.exec(QStringLiteral("insert into ac_cashtotal (chargeaccountid, hedgingflag, month, amount) ") +
            vendrel::server::openitems::cashTotalsOfBills(db.dialect()));
}

// The reports of one partner's money within days read his rows of those days, not all
// of them of the years (a walk-in customer's are half the set):
// - the ageing report and its detail the items open on a day: those open now by an index
//   that leads with the state, then the partner (which the report groups by and the
//   detail's condition may name: the partner's index would else read all his items);
// - the reconciliation statement one partner's items of one side by an index that
//   carries the date after the side (and ends in its order);
// - the cash reports of a partner's row (its 明细) his bills of a period of bill or of
//   audit days by an index of each date after the partner.
VENDREL_SCHEMA_STEP(acc_1502_partner_report_indexes, AccountSet, "1502-partner-report-indexes")
{
    using vendrel::server::createSortIndex;
    createSortIndex(db, QStringLiteral("ac_counteract_open"), QStringLiteral("ac_counteract"),
                    {"billstate", "companyid", "billdate", "counteractid"});
    createSortIndex(db, QStringLiteral("ac_counteract_partnerday"), QStringLiteral("ac_counteract"),
                    {"companyid", "billtype", "billdate", "counteractid"});
    createSortIndex(db, QStringLiteral("ac_cash_companydate"), QStringLiteral("ac_cash"),
                    {"companyid", "billdate", "cashid"});
    createSortIndex(db, QStringLiteral("ac_cash_companyauditdate"), QStringLiteral("ac_cash"),
                    {"companyid", "empdate", "cashid"});
}
