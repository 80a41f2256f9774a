// SPDX-License-Identifier: GPL-3.0-or-later
// The stock ledger's journal: one line per movement of stock, written only by the
// ledger (server/core/stockledger.h) and never by a generic write (no table rule).
#include "server/core/billregistry.h"
#include "server/core/procedures.h"
#include "server/core/schema.h"
#include "server/core/tableregistry.h"
#include "server/procs/printcounts.h"

#include <QRegularExpression>

// family, kind, billid, detailid: the bill line that moved; qty signed (in > 0);
// price the unit value (the incoming price, or the store's cost for an outgoing move);
// amount qty × price; costbefore the store's cost before the move; stockafter the
// store's stock after it.
VENDREL_SCHEMA_STEP(acc_0810_stock_journal, AccountSet, "0810-stock-journal")
{
    vendrel::server::execTypedSql(db, {
        "create table st_stockjournal (stockjournalid {id}, family integer not null, kind integer not null, "
        "billid integer not null, detailid integer not null default 0, goodsid integer not null, "
        "storeid integer not null, typeflag integer not null default 0, qty numeric(18,2) not null, "
        "price numeric(18,4) not null default 0, amount numeric(18,4) not null default 0, "
        "costbefore numeric(18,4) not null default 0, stockafter numeric(18,2) not null default 0, opid integer, "
        "optime {dt})",
        "create index st_stockjournal_bill on st_stockjournal (family, kind, billid)",
        "create index st_stockjournal_goods on st_stockjournal (goodsid, storeid)",
    });
}

// costafter: the store's cost after the move, so that the move's un-audit can tell that
// nothing moved the store since and put costbefore back exactly (null on the lines of
// moves made before).
VENDREL_SCHEMA_STEP(acc_1400_stock_journal_costafter, AccountSet, "1400-stock-journal-cost-after")
{
    vendrel::server::execTypedSql(db, {"alter table st_stockjournal add column costafter numeric(18,4)"});
}

// goodscostbefore: the goods' cost before a move of good goods (null for waste stores and
// on the lines of moves made before), which the move's un-audit gives the goods back when
// it leaves no good store holding stock: the store's cost before was none where the move
// made the store's row, and the goods were left at a cost of 0.
VENDREL_SCHEMA_STEP(acc_1505_stock_journal_goods_cost_before, AccountSet, "1505-stock-journal-goods-cost-before")
{
    vendrel::server::execTypedSql(db, {"alter table st_stockjournal add column goodscostbefore numeric(18,4)"});
}

// The stock reports read a period's movements from their bills' dates: the opening
// stock of the store rows (family 0) by the time it was posted, and the goods used by
// the service work orders (family 50) by their goods line. The movements of one goods
// (出入库明细) are read kind by kind, by the goods before the kind.
VENDREL_SCHEMA_STEP(acc_1440_stock_journal_period_indexes, AccountSet, "1440-stock-journal-period-indexes")
{
    vendrel::server::execTypedSql(
        db, {"create index if not exists st_stockjournal_time on st_stockjournal (family, kind, optime)",
             "create index if not exists st_stockjournal_detail on st_stockjournal (family, detailid)",
             "create index if not exists st_stockjournal_goodskind on st_stockjournal (goodsid, family, kind)"});
}

// A set whose period indexes came before the one by goods and kind was added to the step
// above gets it now: without it the movements of one goods read every line of each kind.
VENDREL_SCHEMA_STEP(acc_1487_stock_journal_goods_kind_index, AccountSet, "1487-stock-journal-goods-kind-index")
{
    vendrel::server::createSortIndex(db, QStringLiteral("st_stockjournal_goodskind"), QStringLiteral("st_stockjournal"),
                                     {"goodsid", "family", "kind"});
}

// The journal's totals per goods and store, kept by the ledger with every line it writes
// or takes back: the quantity and the value its lines sum to, and how many of them move
// stock or value (a revaluation of a store holding nothing moves neither). A report reads
// the figures of a day as these totals less the lines since, not as every line before.
// A store row of no stock may be removed; its totals stay, as its journal lines do.
VENDREL_SCHEMA_STEP(acc_1500_stock_journal_totals, AccountSet, "1500-stock-journal-totals")
{
    vendrel::server::execTypedSql(
        db, {"create table if not exists st_stocktotal (goodsid integer not null, storeid integer not null, "
             "qty numeric(18,2) not null default 0, amount numeric(24,4) not null default 0, "
             "lines integer not null default 0)",
             "create unique index if not exists st_stocktotal_goods on st_stocktotal (goodsid, storeid)",
             "delete from st_stocktotal",
             "insert into st_stocktotal (goodsid, storeid, qty, amount, lines) select goodsid, storeid, sum(qty), "
             "sum(amount), sum(case when qty <> 0 or amount <> 0 then 1 else 0 end) from st_stockjournal "
             "where storeid <> 0 group by goodsid, storeid"});
}

// Other stock-in and stock-out bills (family 2, kind 0): billtype 0 in, 1 out;
// billstate 0 open, 1 audited. A bill generated for another bill names it in
// referbilltype (the source code of server/procs/stock_bills.h), referbillid and
// referbillcode, and each row names its source row. Quantities have 2 places,
// prices and amounts 4.
VENDREL_SCHEMA_STEP(acc_0820_stock_inout, AccountSet, "0820-stock-inout")
{
    vendrel::server::execTypedSql(db, {
        "create table st_inout (inoutid {id}, billcode varchar(50), billdate {dt}, billtype integer not null default 0, "
        "inouttypeid integer, departmentid integer, salesmanid integer, remark varchar(100), "
        "referbilltype integer not null default 0, referbillid integer not null default 0, referbillcode varchar(50), "
        "billstate integer not null default 0, opid integer, empid integer, empdate {dt}, "
        "printqty integer not null default 0)",
        "create index st_inout_billdate on st_inout (billdate)",
        "create index st_inout_billcode on st_inout (billcode)",
        "create index st_inout_refer on st_inout (referbilltype, referbillid)",
        "create table st_inoutdetail (inoutdetailid {id}, inoutid integer not null, goodsid integer not null, "
        "storeid integer not null, qty numeric(18,2) not null default 0, price numeric(18,4) not null default 0, "
        "goodsamount numeric(18,4) not null default 0, remark varchar(100), referbilltype integer not null default 0, "
        "referbillid integer not null default 0)",
        "create index st_inoutdetail_inout on st_inoutdetail (inoutid)",
        "create index st_inoutdetail_goods on st_inoutdetail (goodsid)",
    });
}

namespace {

using vendrel::server::tables::BillRule;
using vendrel::server::tables::Reference;
using vendrel::server::tables::ReferenceRegistrar;
using vendrel::server::tables::Registrar;
using vendrel::server::tables::Rule;
namespace gate = vendrel::gate;

// The in/out bills: 出入库开单 adds (2200503) and changes (2200504); 出入库查询 deletes
// (2200605), audits (2200607, also the entry's 2200507) and un-audits (2200608).
// The forms' 审核 saves and audits with the entry audit right 2200507 alone (auditedSave).
const Registrar inoutBills({BillRule{.family = vendrel::server::bills::Stock,
                                     .kind = 0,
                                     .add = {"2200503"},
                                     .change = {"2200504"},
                                     .remove = {"2200605"},
                                     .audit = {"2200507", "2200607"},
                                     .unaudit = {"2200608"},
                                     .auditedSave = {"2200507"},
                                     .list = 70,
                                     .listKey = "inoutid"}});

// A client writes an in/out bill only through the bill save; the one generic change
// is the print count, raised by one after a print, on a bill the in/out list (70, where
// the print's data is read) shows the operator.
const Registrar inoutTables({
    {.table = "st_inout",
     .setReader = vendrel::server::tables::readPrintCount,
     .checkBefore = vendrel::server::bills::printCountOnOneListed<70>,
     .stateColumns = {"printqty"},
     .stateChange = {"2200506", "2200606"}},
});

// Goods, stores, in/out types and departments that in/out bills name stay.
const ReferenceRegistrar inoutReferences({
    {.table = "aa_goods", .by = "st_inoutdetail", .column = "goodsid", .use = "出入库单"},
    {.table = "aa_store", .by = "st_inoutdetail", .column = "storeid", .use = "出入库单"},
    {.table = "aa_inouttype", .by = "st_inout", .column = "inouttypeid", .use = "出入库单"},
    {.table = "aa_department", .by = "st_inout", .column = "departmentid", .use = "出入库单"},
    {.table = "aa_staff", .by = "st_inout", .column = "salesmanid", .use = "出入库单"},
    {.table = "aa_staff", .by = "st_inout", .column = "opid", .use = "出入库单"},
});

} // namespace

// The stock bill lists (in/out, transfers, transfer applications, shortages, counts,
// adjustments, combinations, refurbishments, requisitions, waste) page by date and key:
// an index in that order, in place of the one over the date alone, lets a next,
// previous or last page read the bills it shows rather than every bill before them.
VENDREL_SCHEMA_STEP(acc_1464_stock_bill_sort_indexes, AccountSet, "1464-stock-bill-sort-indexes")
{
    for (const char *t : {"st_inout", "st_allot", "st_applyallot", "st_shortstock", "st_bal", "st_adjust",
                          "st_discombin", "st_disrecondition", "st_draw", "st_wastemanage"}) {
        const QString table = QString::fromLatin1(t);
        vendrel::server::createSortIndex(db, table + QStringLiteral("_datekey"), table,
                                         {QStringLiteral("billdate"), table.mid(3) + QStringLiteral("id")});
        db.exec(QStringLiteral("drop index if exists ") + table + QStringLiteral("_billdate"));
    }
}

// The stock in and out reports of a period of audit dates read the movements of the
// in/out bills of those days: by an index of the audit date, not every bill of the years.
VENDREL_SCHEMA_STEP(acc_1459_stock_inout_audit_date_index, AccountSet, "1459-stock-inout-audit-date-index")
{
    db.exec(QStringLiteral("create index if not exists st_inout_auditdate on st_inout (empdate, inoutid)"));
}

// The stock bills generated before for purchases, sales, delivery orders and engineering
// orders named neither department nor salesman: they take their source bill's, which the
// stock reports and lists show and keep an operator's scope to. Only what is empty is
// filled. The sources by referbilltype, as they were at this step: 1 and 21 purchase
// receipts and returns, 2, 3, 22 and 23 sales and their returns, 4, 5, 24 and 25
// delivery orders, 26 engineering orders.
VENDREL_SCHEMA_STEP(acc_1481_stock_generated_bill_parties, AccountSet, "1481-stock-generated-bill-parties")
{
    const struct {
        const char *types, *table, *key;
    } sources[] = {{"1, 21", "pp_purchase", "purchaseid"},
                   {"2, 3, 22, 23", "ss_sale", "saleid"},
                   {"4, 5, 24, 25", "ex_express", "expressid"},
                   {"26", "ep_engineering", "engineeringid"}};
    for (const auto &s : sources)
        db.exec(QStringLiteral("update st_inout set departmentid = coalesce(departmentid, (select s.departmentid from "
                               "%2 s where s.%3 = st_inout.referbillid)), salesmanid = coalesce(salesmanid, (select "
                               "s.salesmanid from %2 s where s.%3 = st_inout.referbillid)) where referbilltype in "
                               "(%1) and (departmentid is null or salesmanid is null)")
                    .arg(QLatin1String(s.types), QLatin1String(s.table), QLatin1String(s.key)));
}

namespace {

// The index "<table>_auditdate" of a stock bill's audit date and key.
void createAuditDateIndex(vendrel::db::Connection &db, const QString &table)
{
    db.exec(QStringLiteral("create index if not exists %1_auditdate on %1 (empdate, %2id)").arg(table, table.mid(3)));
}

} // namespace

// The stock reports of a period of audit dates read the movements of the transfers,
// counts, dismantlings and assemblies, scraps and refurbishments, waste write-offs and
// cost price adjustments of those days, and the lists of those bills under an audit
// date range read their bills: by an index of each bill's audit date, not every bill of
// the years.
VENDREL_SCHEMA_STEP(acc_1471_stock_transfer_audit_date_index, AccountSet, "1471-stock-transfer-audit-date-index")
{
    createAuditDateIndex(db, QStringLiteral("st_allot"));
}

VENDREL_SCHEMA_STEP(acc_1472_stock_count_audit_date_index, AccountSet, "1472-stock-count-audit-date-index")
{
    createAuditDateIndex(db, QStringLiteral("st_bal"));
}

VENDREL_SCHEMA_STEP(acc_1473_stock_combine_audit_date_index, AccountSet, "1473-stock-combine-audit-date-index")
{
    createAuditDateIndex(db, QStringLiteral("st_discombin"));
}

VENDREL_SCHEMA_STEP(acc_1474_stock_recondition_audit_date_index, AccountSet, "1474-stock-recondition-audit-date-index")
{
    createAuditDateIndex(db, QStringLiteral("st_disrecondition"));
}

VENDREL_SCHEMA_STEP(acc_1475_stock_waste_audit_date_index, AccountSet, "1475-stock-waste-audit-date-index")
{
    createAuditDateIndex(db, QStringLiteral("st_wastemanage"));
}

VENDREL_SCHEMA_STEP(acc_1476_stock_adjust_audit_date_index, AccountSet, "1476-stock-adjust-audit-date-index")
{
    createAuditDateIndex(db, QStringLiteral("st_adjust"));
}

// The rows of generated in/out bills are read by the source row they name: the value at
// which a sale row's goods left (the row's cost price, server/procs/sales_cost.h, taken
// again at every audit and un-audit of its stock bill), the units its returns may bring
// back. By an index of that reference, not every stock bill row of the years.
VENDREL_SCHEMA_STEP(acc_1522_stock_inout_rows_by_source, AccountSet, "1522-stock-inout-rows-by-source")
{
    db.exec(QStringLiteral(
        "create index if not exists st_inoutdetail_refer on st_inoutdetail (referbilltype, referbillid)"));
}
