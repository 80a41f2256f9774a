// Tables of the service area's own server code: the address blocks of the courier
// waybills that the waybill templates print.
#include "server/core/procedures.h"
#include "server/core/schema.h"
#include "server/core/tableregistry.h"

using vendrel::db::Connection;

// One waybill row: the template's report number, the shipment bill, the day of
// printing and the receiver's and sender's address blocks.
VENDREL_SCHEMA_STEP(acc_0510_service_waybill, AccountSet, "0510-service-waybill-columns")
{
    const auto &d = db.dialect();
    db.exec(QStringLiteral("alter table aa_expressprint add column recid integer"));
    db.exec(QStringLiteral("alter table aa_expressprint add column billdate %1").arg(d.dateTime()));
    for (const char *side : {"collection", "mailing"}) {
        const QString s = QString::fromLatin1(side);
        for (const char *c : {"country varchar(20)", "province varchar(20)", "city varchar(20)",
                              "district varchar(20)", "adr varchar(100)", "linkman varchar(50)", "zip varchar(20)",
                              "phone varchar(50)"})
            db.exec(QStringLiteral("alter table aa_expressprint add column ") + s + QString::fromLatin1(c));
    }
}

namespace {

using vendrel::server::execTypedSql;
using vendrel::server::typedSql;

// Adds the columns a table does not have yet (another area may have added one of
// them first): each entry is "name type".
void addColumns(Connection &db, const QString &table, const QStringList &columns)
{
    const QStringList have = db.columns(table);
    for (const QString &c : columns) {
        const QString name = c.section(QLatin1Char(' '), 0, 0);
        if (!have.contains(name, Qt::CaseInsensitive))
            db.exec(typedSql(db, QStringLiteral("alter table %1 add column %2").arg(table, c)));
    }
}

// The settlement, progress, quality-check and cancel columns that repair and
// installation orders share.
const QStringList kOrderColumns = {
    "billtype integer not null default 0", "brandid integer", "repairtypeid integer", "face varchar(500)",
    "affix varchar(500)", "trouble varchar(500)", "buyinvoiceno varchar(50)", "producedate {dt}",
    "installdate {dt}", "shopno varchar(50)", "myno varchar(50)", "ordertime {dt}",
    "timelimit {qty} not null default 0", "performancepoint {qty} not null default 0",
    "needvisit integer not null default 0", "needdelivery integer not null default 0",
    "deliveryed integer not null default 0", "repeatrepair integer not null default 0",
    "visited integer not null default 0", "priorityid integer", "sourceid integer", "salesmanid integer",
    "serviceplanid integer", "serviceplanremark varchar(200)", "cancelid integer not null default 0",
    "uncomment varchar(200)", "qcid integer", "qcdate {dt}", "qcadvice varchar(500)", "empid integer",
    "empdate {dt}", "enddate {dt}", "repairenddate {dt}", "repairendremark varchar(200)",
    "road {qty} not null default 0", "othercostamount {money} not null default 0",
    "goodscostamount {money} not null default 0", "profitamount {money} not null default 0",
    "customerchargeflag integer not null default 0", "customertotalamount {money} not null default 0",
    "customerserviceamount {money} not null default 0", "customergoodsamount {money} not null default 0",
    "customerotheramount {money} not null default 0", "customerpayamount {money} not null default 0",
    "customerdiscamount {money} not null default 0", "invoiceid integer", "invoiceno varchar(50)",
    "chargetypeid integer", "chargedate {dt}", "batchchargeid integer",
    "providerchargeflag integer not null default 0", "providertotalamount {money} not null default 0",
    "providerserviceamount {money} not null default 0", "providergoodsamount {money} not null default 0",
    "providerotheramount {money} not null default 0", "providerroadsubsidyamount {money} not null default 0",
    "providercarfareamount {money} not null default 0", "providerdiscamount {money} not null default 0",
    "providerchargedate {dt}", "strongcharge integer not null default 0", "providerinfoid integer",
    "providerinfoamount {money} not null default 0", "providerinfoamountchargeflag integer not null default 0",
    "providerinfochargedate {dt}", "chargeobject1 integer not null default 0",
    "chargeobject2 integer not null default 0", "auditid integer", "auditdate {dt}"};

} // namespace

// Repair and installation orders with their settlements, progress, quality check,
// factory-return road (repairs) and cancel columns; engineering orders with their
// machines and settlement records.
VENDREL_SCHEMA_STEP(acc_0520_service_orders, AccountSet, "0520-service-orders")
{
    addColumns(db, QStringLiteral("rp_repair"), kOrderColumns);
    addColumns(db, QStringLiteral("rp_repair"),
               {"repairmodeid integer", "backstate integer not null default 0",
                "backchargeflag integer not null default 0", "backamount {money} not null default 0"});
    addColumns(db, QStringLiteral("is_install"), kOrderColumns);
    addColumns(db, QStringLiteral("is_install"), {"installmodeid integer"});
    execTypedSql(db, {
        "create table ep_engineering (engineeringid {id}, billcode varchar(50), billdate {dt}, "
        "billstate integer not null default 0, name varchar(100), customerid integer, linkman varchar(50), "
        "phone varchar(50), adr varchar(200), remark varchar(500), departmentid integer, salesmanid integer, "
        "opid integer, factamount {money} not null default 0, pastsettlementamount {money} not null default 0, "
        "customerchargeflag integer not null default 0, customertotalamount {money} not null default 0, "
        "customerserviceamount {money} not null default 0, customergoodsamount {money} not null default 0, "
        "customerotheramount {money} not null default 0, customerpayamount {money} not null default 0, "
        "customerdiscamount {money} not null default 0, batchchargeid integer, providerinfoid integer, "
        "providerinfoamount {money} not null default 0, providerinfoamountchargeflag integer not null default 0, "
        "providerinfochargedate {dt}, chargeobject2 integer not null default 0, road {qty} not null default 0, "
        "othercostamount {money} not null default 0, guarantee {money} not null default 0, guaranteedate {dt}, "
        "serviceplanid integer, serviceplanremark varchar(200), cancelid integer not null default 0, "
        "uncomment varchar(200), enddate {dt}, auditid integer, auditdate {dt})",
        "create index ep_engineering_billcode on ep_engineering (billcode)",
        "create index ep_engineering_state on ep_engineering (billstate, billdate)",
        "create index ep_engineering_customer on ep_engineering (customerid)",
        "create table ep_engineeringdetail (engineeringdetailid {id}, engineeringid integer not null, "
        "brandid integer, repairtypeid integer, repairmodalid integer, sn1 varchar(50), sn2 varchar(50), "
        "qty {qty} not null default 1, remark varchar(200))",
        "create index ep_engineeringdetail_order on ep_engineeringdetail (engineeringid)",
        "create table ep_engineeringsettlement (engineeringsettlementid {id}, engineeringid integer not null, "
        "billdate {dt}, invoiceid integer, invoiceno varchar(50), chargetypeid integer, chargedate {dt}, "
        "customerotheramount {money} not null default 0, customerpayamount {money} not null default 0, "
        "customerdiscamount {money} not null default 0, opid integer, batchchargeid integer)",
        "create index ep_engineeringsettlement_order on ep_engineeringsettlement (engineeringid)",
        "create table aa_batchcharge (batchchargeid {id}, billtype integer not null default 0, billdate {dt}, "
        "opid integer, closeflag integer not null default 0)",
        "create table aa_roadsubsidy (roadsubsidyid {id}, providerid integer not null, "
        "startroad {qty} not null default 0, endroad {qty} not null default 0, "
        "subsidyamount {money} not null default 0, dispatchamount {money} not null default 0)",
        "create index aa_roadsubsidy_provider on aa_roadsubsidy (providerid)",
    });
}

// Work orders of service orders (billtype 0 installation, 1 repair, 2 engineering)
// with their pause and completion columns, technicians, service lines and goods
// lines; commission (billtype 0) and reward (billtype 1) lines of any bill.
VENDREL_SCHEMA_STEP(acc_0521_service_work, AccountSet, "0521-service-work")
{
    addColumns(db, QStringLiteral("aa_workdetail"),
               {"billcode varchar(50)", "billdate {dt}", "worktypeid integer", "remark varchar(500)",
                "checktrouble varchar(500)", "repairmeasure varchar(500)", "printqty integer not null default 0",
                "pauseflag integer not null default 0", "pausedate {dt}", "restartdate {dt}", "pause varchar(200)",
                "pauseqty integer not null default 0", "pausehours {qty} not null default 0", "enddate {dt}",
                "cancelid integer not null default 0", "uncomment varchar(200)", "opid integer"});
    execTypedSql(db, {
        "create table aa_servicedetail (servicedetailid {id}, workdetailid integer not null, serviceid integer, "
        "oldamount {money} not null default 0, disc {qty} not null default 1, "
        "newamount {money} not null default 0, remark varchar(200), chargeflag integer not null default 0)",
        "create index aa_servicedetail_work on aa_servicedetail (workdetailid)",
        "create table aa_goodsdetail (goodsdetailid {id}, workdetailid integer not null, storeid integer, "
        "goodsid integer, qty {qty} not null default 0, oldprice {qty} not null default 0, "
        "disc {qty} not null default 1, newprice {qty} not null default 0, amount {money} not null default 0, "
        "taxrate {qty}, taxamount {money} not null default 0, remark varchar(200), "
        "goodsamount {money} not null default 0, costprice {qty} not null default 0, "
        "chargeflag integer not null default 0, outbuy integer not null default 0, warningdate {dt}, "
        "outflag integer not null default 0)",
        "create index aa_goodsdetail_work on aa_goodsdetail (workdetailid)",
        "create table aa_dispatchdetail (dispatchdetailid {id}, billtype integer not null default 0, "
        "referbilltype integer, referbillid integer, staffid integer, roletypeid integer, billdate {dt}, "
        "amount {money} not null default 0, remark varchar(200), opid integer, autoflag integer not null default 0)",
        "create index aa_dispatchdetail_refer on aa_dispatchdetail (referbillid, referbilltype)",
        "create index aa_dispatchdetail_staff on aa_dispatchdetail (staffid)",
    });
}

// Who finished the dispatch of a repair or installation order (完工审核人 of the
// order lists): written with enddate when dispatch is done, cleared by the moves
// back to dispatch.
VENDREL_SCHEMA_STEP(acc_0525_service_order_completion, AccountSet, "0525-service-order-completion")
{
    for (const char *t : {"rp_repair", "is_install"})
        addColumns(db, QString::fromLatin1(t), {"endempid integer"});
}

// The bill a repair or installation order was made from (referbilltype 5: a service
// contract, whose service type then prices the order's work-order lines).
VENDREL_SCHEMA_STEP(acc_0526_service_order_source, AccountSet, "0526-service-order-source")
{
    for (const char *t : {"rp_repair", "is_install"})
        addColumns(db, QString::fromLatin1(t), {"referbilltype integer not null default 0", "referbillid integer"});
}

// Engineering orders as the order entry writes them: contract, invoice, prepayment and
// confirm columns of the header; the goods columns of the rows, with what deliveries
// and stock bills have moved of each.
VENDREL_SCHEMA_STEP(acc_0920_engineering_orders, AccountSet, "0920-engineering-orders")
{
    addColumns(db, QStringLiteral("ep_engineering"),
               {"contract varchar(50)", "invoiceid integer", "invoiceno varchar(50)",
                "discamount {money} not null default 0", "payamount {money} not null default 0",
                "totalamount {money} not null default 0", "chargetypeid integer", "chargedate {dt}",
                "startdate {dt}", "shopno varchar(50)", "subsidyamount {money} not null default 0",
                "empid integer", "empdate {dt}"});
    addColumns(db, QStringLiteral("ep_engineeringdetail"),
               {"ordertime {dt}", "storeid integer", "goodsid integer", "newprice {qty} not null default 0",
                "amount {money} not null default 0", "taxrate {qty} not null default 0",
                "taxamount {money} not null default 0", "goodsamount {money} not null default 0",
                "discamount {money} not null default 0", "subsidy {money} not null default 0",
                "deliver integer not null default 0", "install integer not null default 0",
                "qift integer not null default 0", "face varchar(200)", "affix varchar(200)",
                "expressqty {qty} not null default 0", "outinqty {qty} not null default 0"});
}

// Who writes the service tables through the generic methods: the settlement records of
// engineering orders (the road-subsidy bands are the manufacturers', partners_tables.cpp),
// which only a settlement batch inserts (工期结算 3000104; the batch is open only
// inside the settlement call). Orders, work orders and their lines are written by the
// service rules alone.
namespace {

using vendrel::server::tables::Registrar;
using vendrel::server::tables::RowWrite;

QString insertedIntoOpenBatch(const RowWrite &w)
{
    for (const QVariant &key : w.keys) {
        const qint64 open = w.p.db
                                .scalar(QStringLiteral("select count(*) from ep_engineeringsettlement s join "
                                                       "aa_batchcharge b on b.batchchargeid = s.batchchargeid where "
                                                       "s.engineeringsettlementid = ? and b.closeflag = 0"),
                                        {key})
                                .toLongLong();
        if (open == 0)
            return QStringLiteral("结算记录只能在结算时新增！");
    }
    return QString();
}

const Registrar serviceRules({
    {.table = "ep_engineeringsettlement", .add = {"3000104"}, .stamps = {"opid"},
     .checkAfter = insertedIntoOpenBatch},
});

} // namespace

// The catalogue and lookup rows that documents name stay while they do: the service
// orders, their work orders and lines, the cash bills, the promotion plans and the
// call log (the staff, companies and goods they name: their own areas' references).
namespace {

using vendrel::server::tables::ReferenceRegistrar;

// A class of a tree is refused with the whole text its reference carries (the trees'
// rule), not with the use of the rows that name it.
const QString kClassInUse = QStringLiteral("该类别已被使用，不能删除！");

const ReferenceRegistrar documentReferences({
    {.table = "aa_brand", .by = "rp_repair", .column = "brandid", .use = "维修单"},
    {.table = "aa_cancel", .by = "rp_repair", .column = "cancelid", .use = "维修单"},
    {.table = "aa_chargetype", .by = "rp_repair", .column = "chargetypeid", .use = "维修单"},
    {.table = "aa_department", .by = "rp_repair", .column = "departmentid", .use = "维修单"},
    {.table = "aa_invoice", .by = "rp_repair", .column = "invoiceid", .use = "维修单"},
    {.table = "aa_priority", .by = "rp_repair", .column = "priorityid", .use = "维修单"},
    {.table = "aa_repairmode", .by = "rp_repair", .column = "repairmodeid", .use = "维修单"},
    {.table = "aa_repairtype", .by = "rp_repair", .column = "repairtypeid", .use = "维修单"},
    {.table = "aa_serviceplan", .by = "rp_repair", .column = "serviceplanid", .use = "维修单"},
    {.table = "aa_servicetype", .by = "rp_repair", .column = "servicetypeid", .use = kClassInUse},
    {.table = "aa_source", .by = "rp_repair", .column = "sourceid", .use = "维修单"},
    {.table = "aa_worktype", .by = "rp_repair", .column = "worktypeid", .use = "维修单"},
    {.table = "aa_brand", .by = "is_install", .column = "brandid", .use = "安装单"},
    {.table = "aa_cancel", .by = "is_install", .column = "cancelid", .use = "安装单"},
    {.table = "aa_chargetype", .by = "is_install", .column = "chargetypeid", .use = "安装单"},
    {.table = "aa_department", .by = "is_install", .column = "departmentid", .use = "安装单"},
    {.table = "aa_installmode", .by = "is_install", .column = "installmodeid", .use = "安装单"},
    {.table = "aa_invoice", .by = "is_install", .column = "invoiceid", .use = "安装单"},
    {.table = "aa_priority", .by = "is_install", .column = "priorityid", .use = "安装单"},
    {.table = "aa_repairtype", .by = "is_install", .column = "repairtypeid", .use = "安装单"},
    {.table = "aa_serviceplan", .by = "is_install", .column = "serviceplanid", .use = "安装单"},
    {.table = "aa_servicetype", .by = "is_install", .column = "servicetypeid", .use = kClassInUse},
    {.table = "aa_source", .by = "is_install", .column = "sourceid", .use = "安装单"},
    {.table = "aa_worktype", .by = "is_install", .column = "worktypeid", .use = "安装单"},
    {.table = "aa_department", .by = "ex_express", .column = "departmentid", .use = "配送单"},
    {.table = "aa_servicetype", .by = "ex_express", .column = "servicetypeid", .use = kClassInUse},
    {.table = "aa_worktype", .by = "ex_express", .column = "worktypeid", .use = "配送单"},
    {.table = "aa_cancel", .by = "ep_engineering", .column = "cancelid", .use = "工程单"},
    {.table = "aa_department", .by = "ep_engineering", .column = "departmentid", .use = "工程单"},
    {.table = "aa_serviceplan", .by = "ep_engineering", .column = "serviceplanid", .use = "工程单"},
    {.table = "aa_brand", .by = "ep_engineeringdetail", .column = "brandid", .use = "工程单"},
    {.table = "aa_repairmodal", .by = "ep_engineeringdetail", .column = "repairmodalid", .use = "工程单"},
    {.table = "aa_repairtype", .by = "ep_engineeringdetail", .column = "repairtypeid", .use = "工程单"},
    {.table = "aa_chargetype", .by = "ep_engineeringsettlement", .column = "chargetypeid", .use = "工程结算"},
    {.table = "aa_invoice", .by = "ep_engineeringsettlement", .column = "invoiceid", .use = "工程结算"},
    {.table = "aa_cancel", .by = "aa_workdetail", .column = "cancelid", .use = "派工单"},
    {.table = "aa_worktype", .by = "aa_workdetail", .column = "worktypeid", .use = "派工单"},
    {.table = "aa_service", .by = "aa_servicedetail", .column = "serviceid", .use = "派工单"},
    {.table = "aa_roletype", .by = "aa_dispatchdetail", .column = "roletypeid", .use = "提成明细"},
    {.table = "aa_department", .by = "ac_cash", .column = "departmentid", .use = "收付款单"},
    {.table = "aa_invoice", .by = "ac_cash", .column = "invoiceid", .use = "收付款单"},
    {.table = "aa_brand", .by = "sp_promotionplan", .column = "brandid", .use = "促销方案"},
    {.table = "aa_department", .by = "sp_promotionplan", .column = "departmentid", .use = "促销方案"},
    {.table = "aa_teltype", .by = "oa_teldetail", .column = "teltypeid", .use = "来电记录"},
    {.table = "aa_staff", .by = "rp_repair", .column = "auditid", .use = "维修单"},
    {.table = "aa_staff", .by = "is_install", .column = "auditid", .use = "安装单"},
});

} // namespace

// The engineering reports read the ended orders of a period of audit dates by the state
// and the audit date, as they read those of a period of bill dates: not every ended
// order of the years.
VENDREL_SCHEMA_STEP(acc_1453_engineering_audit_date_index, AccountSet, "1453-engineering-audit-date-index")
{
    db.exec(QStringLiteral("create index if not exists ep_engineering_auditdate on ep_engineering (billstate, "
                           "auditdate, engineeringid)"));
}

// The engineering order lists page by date and key, from an index in that order.
VENDREL_SCHEMA_STEP(acc_1462_engineering_sort_index, AccountSet, "1462-engineering-sort-index")
{
    vendrel::server::createSortIndex(db, QStringLiteral("ep_engineering_datekey"), QStringLiteral("ep_engineering"),
                                     {"billdate", "engineeringid"});
}

// A commission or reward line's date is its business day, which the lists compare with
// day texts: the lines the audits wrote before with their time of day (and a line sent
// without its date) take the midnight of their day, so that they are listed on it.
VENDREL_SCHEMA_STEP(acc_1482_dispatch_line_days, AccountSet, "1482-dispatch-line-days")
{
    const QString sql = db.dialect().isPostgres()
                            ? QStringLiteral("update aa_dispatchdetail set billdate = date_trunc('day', billdate) "
                                             "where {keys} and billdate <> date_trunc('day', billdate)")
                            : QStringLiteral("update aa_dispatchdetail set billdate = substr(billdate, 1, 10) || "
                                             "' 00:00:00' where {keys} and length(billdate) > 10 and "
                                             "substr(billdate, 12) <> '00:00:00'");
    vendrel::server::execByKeyRanges(db, sql, QStringLiteral("aa_dispatchdetail"), QStringLiteral("dispatchdetailid"));
}

// What an engineering order comes to is kept with every change of its contract and its
// work orders' lines (keepSettlementTotals); before, only a settlement wrote it, so an
// order never settled held none and one that took more work since its last settlement
// held the figures of then. Every order takes its customer's service and goods lines
// (of the work orders not cancelled) and the contract's amount due with both.
VENDREL_SCHEMA_STEP(acc_1484_engineering_customer_totals, AccountSet, "1484-engineering-customer-totals")
{
    const auto lines = [](const char *table, const char *amount) {
        return QStringLiteral("round(coalesce((select sum(l.%2) from %1 l join aa_workdetail w on w.workdetailid = "
                              "l.workdetailid where w.billtype = 2 and w.referbillid = o.engineeringid and "
                              "w.billstate <> 20 and l.chargeflag = 0), 0), 2)")
            .arg(QString::fromLatin1(table), QString::fromLatin1(amount));
    };
    // Each order's row written once, a range of orders at a time (execByKeyRanges).
    vendrel::server::execByKeyRanges(
        db,
        QStringLiteral("update ep_engineering set customerserviceamount = c.service, customergoodsamount "
                       "= c.goods, customertotalamount = round(factamount + c.service + c.goods, 2) from "
                       "(select o.engineeringid as id, %1 as service, %2 as goods from ep_engineering o "
                       "where {keys:o.engineeringid}) c where c.id = ep_engineering.engineeringid and {keys}")
            .arg(lines("aa_servicedetail", "newamount"), lines("aa_goodsdetail", "goodsamount")),
        QStringLiteral("ep_engineering"), QStringLiteral("engineeringid"));
}
