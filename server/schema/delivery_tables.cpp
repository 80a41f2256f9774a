// SPDX-License-Identifier: GPL-3.0-or-later
// Delivery orders (ex_express) with their goods rows (ex_expressdetail), and who may do
// each step of bill family 4: one rule per step kind, so that the bill save tests the
// right of the desk command that sends it. The steps themselves, their states and
// their checks are the delivery procedures' (server/procs/delivery.cpp).
#include "server/core/billregistry.h"
#include "server/core/schema.h"
#include "server/core/tableregistry.h"
#include "server/schema/layoutcolumns.h"

namespace {

namespace tables = vendrel::server::tables;
using vendrel::server::bills::Delivery;

} // namespace

// The columns the delivery desks read: the order's kind (0 送货, 1 拉货), shop, logistics
// company and vehicle, appointment and delivery times, the sign-in, both settlements, the
// visit flags, the cancel, the print count, the progress and who finished and audited it.
VENDREL_SCHEMA_STEP(acc_1120_delivery_orders, AccountSet, "1120-delivery-orders")
{
    const QStringList columns = {
        "billtype integer not null default 0", "shopno varchar(50)", "invoiceno varchar(50)", "deliveryid integer",
        "replaceamount {money} not null default 0", "carno varchar(50)", "myno varchar(50)", "priorityid integer",
        "salesmanid integer", "deliverytime {dt}", "ordertime {dt}",
        "signflag integer not null default 0", "signmanid integer", "signtime {dt}", "checktime {dt}",
        "shopchargeflag integer not null default 0", "shopamount {money} not null default 0",
        "deliverychargeflag integer not null default 0", "deliveryamount {money} not null default 0",
        "needvisit integer not null default 0", "visited integer not null default 0", "cancelid integer",
        "uncomment varchar(200)", "printqty1 integer not null default 0", "serviceplanid integer",
        "serviceplanremark varchar(200)", "endempid integer", "enddate {dt}", "empid integer", "empdate {dt}"};
    for (const QString &c : columns)
        db.exec(vendrel::server::typedSql(db, QStringLiteral("alter table ex_express add column ") + c));
    if (!db.columns(QStringLiteral("ex_express")).contains(QStringLiteral("vehicleid"), Qt::CaseInsensitive))
        db.exec(QStringLiteral("alter table ex_express add column vehicleid integer"));
    vendrel::server::execTypedSql(db, {
        "create table ex_expressdetail (expressdetailid {id}, expressid integer not null, storeid integer, "
        "goodsid integer not null, qty {qty} not null default 0, referbilltype integer not null default 0, "
        "referbillid integer not null default 0, remark varchar(100), outinflag integer not null default 1, "
        "outqty {qty} not null default 0, inqty {qty} not null default 0, factqty {qty} not null default 0)",
        "create index ex_expressdetail_order on ex_expressdetail (expressid)",
        "create index ex_expressdetail_refer on ex_expressdetail (referbilltype, referbillid)",
        "create index ex_expressdetail_goods on ex_expressdetail (goodsid)",
        "create index ex_express_datekey on ex_express (billdate, expressid)",
        "create index ex_express_statekey on ex_express (billstate, billdate, expressid)",
    });
}

namespace {

tables::BillRule step(int kind, QStringList change, QStringList audit, QStringList add = {})
{
    return {.family = Delivery, .kind = kind, .add = add, .change = change, .audit = audit};
}

// The registration adds (0500103) and may finish dispatch with its save (0500104); the
// dispatch desk changes (0600103), finishes (0600104) and cancels (0600105); the audit
// desk signs in (0700104/05), settles the shop (0700106/07) and the logistics company
// (0700108/09), passes (0700110), sends back (0700111) and deletes a return visit
// (0700103); the query desk un-audits (0800103) and deletes (0800104). The progress has
// no right of its own.
const tables::Registrar deliveryBills({
    step(0, {"0600103"}, {}, {"0500103"}),
    step(1, {}, {"0600104", "0500104"}, {"0500104"}),
    step(2, {"0600105"}, {"0600105"}),
    step(3, {"0700104"}, {"0700104"}),
    step(4, {}, {"0700105"}),
    step(5, {"0700106"}, {"0700106"}),
    step(6, {}, {"0700107"}),
    step(7, {"0700108"}, {"0700108"}),
    step(8, {}, {"0700109"}),
    step(9, {}, {"0700110"}),
    step(10, {}, {"0800104"}),
    step(11, {tables::kAnyOperator}, {tables::kAnyOperator}),
    step(12, {}, {"0700111"}),
    step(13, {}, {"0800103"}),
    step(14, {tables::kAnyOperator}, {tables::kAnyOperator}),
    step(15, {}, {"0700103"}),
});

const tables::ReferenceRegistrar deliveryRefs({
    {.table = "aa_goods", .by = "ex_expressdetail", .column = "goodsid", .use = "配送单"},
    {.table = "aa_store", .by = "ex_expressdetail", .column = "storeid", .use = "配送单"},
    {.table = "aa_company", .by = "ex_express", .column = "shopid", .use = "配送单"},
    {.table = "aa_company", .by = "ex_express", .column = "deliveryid", .use = "配送单"},
    {.table = "aa_company", .by = "ex_express", .column = "providerid", .use = "配送单"},
    {.table = "aa_staff", .by = "ex_express", .column = "salesmanid", .use = "配送单"},
    {.table = "aa_staff", .by = "ex_express", .column = "signmanid", .use = "配送单"},
    {.table = "aa_priority", .by = "ex_express", .column = "priorityid", .use = "配送单"},
    {.table = "aa_cancel", .by = "ex_express", .column = "cancelid", .use = "配送单"},
    {.table = "aa_serviceplan", .by = "ex_express", .column = "serviceplanid", .use = "配送单"},
});

} // namespace

// Account sets made before the delivery query desk had its system layout (form 7) get
// it; its standard columns follow with the step after it.
VENDREL_SCHEMA_STEP(acc_1121_delivery_query_layout, AccountSet, "1121-delivery-query-layout")
{
    if (!db.scalar(QStringLiteral("select count(*) from xt_grid where gridid = 7")).toLongLong())
        db.exec(QStringLiteral("insert into xt_grid (gridid, formid, formname, name, fixedcols) values "
                               "(7, 7, '配送查询', '系统默认', 0)"));
}

// An account set whose query desk layout (form 7) came with the step above, after its
// layout columns were written, holds that layout without columns: it gets them now.
VENDREL_SCHEMA_STEP(acc_1270_delivery_query_columns, AccountSet, "1270-delivery-query-layout-columns")
{
    if (!db.scalar(QStringLiteral("select count(*) from xt_griddetail where gridid = 7")).toLongLong())
        vendrel::server::writeStandardLayoutColumns(db);
}

// The delivery list and the engineering order lists of a period of audit days (their
// searches' 审核日期, in any state) read the bills of those days: an index of each one's
// audit date (the engineering reports' index is of the state and the other audit
// date, auditdate), where they read every bill of the years.
VENDREL_SCHEMA_STEP(acc_1494_delivery_engineering_audit_date_indexes, AccountSet,
                    "1494-delivery-engineering-audit-date-indexes")
{
    using vendrel::server::createSortIndex;
    createSortIndex(db, QStringLiteral("ex_express_auditdate"), QStringLiteral("ex_express"), {"empdate", "expressid"});
    createSortIndex(db, QStringLiteral("ep_engineering_anyauditdate"), QStringLiteral("ep_engineering"),
                    {"empdate", "engineeringid"});
}

// What a 送货 order's sign-in sent back is off the quoted row's outinqty once its return
// bill brought it in. Account sets whose return bills were audited before kept those
// units in it: the rows take them off now (the sum of the 送货 rows' inqty quoting them,
// which only those bills raise), so that they are held again and counted out once. The
// step takes the units off what the rows hold, so it must run once: it keeps its number
// (a step renamed runs again on the sets that ran it under the old one).
VENDREL_SCHEMA_STEP(acc_1530_sent_back_units_off_moved, AccountSet, "1530-sent-back-units-off-moved")
{
    const struct {
        int referBillType;
        const char *table, *key;
    } quoted[] = {{1, "ss_saledetail", "saledetailid"},
                  {4, "pp_purchasedetail", "purchasedetailid"},
                  {5, "ep_engineeringdetail", "engineeringdetailid"}};
    const QString back =
        QStringLiteral("(select coalesce(sum(d.inqty), 0) from ex_expressdetail d join ex_express h on "
                       "h.expressid = d.expressid where h.billtype = 0 and d.referbilltype = %1 and "
                       "d.referbillid = %2.%3)");
    for (const auto &q : quoted) {
        const QString table = QString::fromLatin1(q.table), key = QString::fromLatin1(q.key);
        const QString sum = back.arg(q.referBillType).arg(table, key);
        // A range of rows at a time on SQLite: the units are a few rows of every page.
        vendrel::server::execByKeyRanges(
            db,
            QStringLiteral("update %1 set outinqty = round(outinqty - %2, 4) where {keys} and %2 > 0").arg(table, sum),
            table, key);
    }
}
