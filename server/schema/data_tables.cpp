// Account-set tables of the server's own data methods: bill-number rules and their
// running numbers, remembered search fields, grid layouts and an operator's column
// choices and tool bar, pictures and documents, the member-points ledger; and the
// business tables that the numbered queries of this release read (service orders,
// open items, visit reminders, project progress, waybill prints), created with their
// main columns and extended by their own areas.
#include "common/text.h"
#include "common/waybill.h"
#include "server/core/insertstamps.h"
#include "server/core/openitems.h"
#include "server/core/procedures.h"
#include "server/core/schema.h"
#include "server/core/tableregistry.h"

#include <QStringList>
#include <array>
#include <iterator>

using vendrel::db::Connection;

// Bill-number rules, one row per bill kind or numbering series (the key is the kind),
// and the last running number per kind, date part and department.
VENDREL_SCHEMA_STEP(acc_0320_numbering, AccountSet, "0320-data-numbering")
{
    vendrel::server::execTypedSql(db, {
        "create table xt_billconfig (billconfigid integer primary key, billtype varchar(50) not null, "
        "billmark varchar(10), codetype varchar(10) not null default '年月日', separator varchar(1), "
        "startno varchar(10) not null default '0001', example varchar(50), "
        "departmentlimit integer not null default 0, supplycode integer not null default 0)",
        "create table xt_billno (billnoid {id}, billconfigid integer not null, datepart varchar(20) not null, "
        "departmentid integer not null default 0, lastno integer not null default 0)",
        "create unique index xt_billno_key on xt_billno (billconfigid, datepart, departmentid)",
    });
    const QList<std::tuple<int, const char *, const char *, const char *>> rules = {
        {3, "物流公司", "WL", "自定义"},   {6, "采购订单", "CD", "年月日"},  {7, "采购单", "CG", "年月日"},
        {9, "销售订单", "XD", "年月日"},   {10, "销售单", "XS", "年月日"},   {11, "收款单", "SK", "年月日"},
        {12, "付款单", "FK", "年月日"},    {13, "常见故障", "GZ", "自定义"}, {14, "服务项目", "FW", "自定义"},
        {15, "配送单", "PS", "年月日"},    {16, "回访单", "HF", "年月日"},   {17, "销售对账单", "DZ", "年月日"},
        {18, "安装单", "AZ", "年月日"},    {19, "出入库单", "CR", "年月日"}, {20, "调拨单", "DB", "年月日"},
        {22, "维修单", "WX", "年月日"},    {23, "盘点单", "PD", "年月日"},   {24, "拆装单", "CZ", "年月日"},
        {25, "翻新单", "FX", "年月日"},    {26, "成本调价单", "TJ", "年月日"}, {27, "报损单", "BS", "年月日"},
        {28, "缺货单", "QH", "年月日"},    {29, "任务单", "RW", "年月日"},   {30, "领料单", "LL", "年月日"},
        {31, "返利单", "FL", "年月日"},    {32, "资产入库单", "ZR", "年月日"}, {33, "安装机器序列号", "AS", "年月日"},
        {34, "维修机器序列号", "WS", "年月日"}, {35, "资产借用单", "ZJ", "年月日"}, {36, "促销拜访", "CB", "年月日"},
        {37, "工程单", "GC", "年月日"},    {38, "促销方案", "FA", "年月日"}, {39, "合同", "HT", "年月日"},
        {41, "调拨申请单", "SQ", "年月日"},
    };
    for (const auto &[id, type, mark, codetype] : rules)
        db.exec(QStringLiteral("insert into xt_billconfig (billconfigid, billtype, billmark, codetype, startno) "
                               "values (?, ?, ?, ?, ?)"),
                {id, QString::fromUtf8(type), QString::fromLatin1(mark), QString::fromUtf8(codetype),
                 QStringLiteral("0001")});
}

// What an operator chose in his windows: the remembered search field per window,
// the own column choice per form and grid, the tool bar; and the grid layouts that
// administrators define and assign.
VENDREL_SCHEMA_STEP(acc_0321_operator_settings, AccountSet, "0321-data-operator-settings")
{
    vendrel::server::execTypedSql(db, {
        "create table aa_opcustomquery (opcustomqueryid {id}, opid integer not null, formname varchar(50) not null, "
        "indexid integer not null default 0)",
        "create unique index aa_opcustomquery_key on aa_opcustomquery (opid, formname)",
        "create table aa_colconfig (colconfigid {id}, opid integer not null, formname varchar(50) not null, "
        "gridname varchar(20) not null, indexid integer not null, length integer not null default 0, "
        "hideflag integer not null default 0)",
        "create unique index aa_colconfig_key on aa_colconfig (opid, formname, gridname, indexid)",
        "create table xt_toolsbar (toolsbarid {id}, opid integer not null, btnno integer not null, "
        "imageno integer not null default 0, menuitem varchar(50), btnflag integer not null default 0)",
        "create index xt_toolsbar_op on xt_toolsbar (opid)",
        "create table xt_grid (gridid {id}, formid integer not null, formname varchar(50), name varchar(50), "
        "fixedcols integer not null default 0, remark varchar(100))",
        "create table xt_griddetail (griddetailid {id}, gridid integer not null, orderno integer not null default 0, "
        "fieldenname varchar(50) not null, fieldcnname varchar(50), userdefname varchar(50), "
        "fielduserwidth integer not null default 80, isvisible integer not null default 1)",
        "create index xt_griddetail_grid on xt_griddetail (gridid)",
        "create table xt_griduser (griduserid {id}, gridid integer not null, opid integer not null)",
        "create index xt_griduser_op on xt_griduser (opid)",
    });
}

// Rows of stored files: pictures (their files are named by picid) and documents
// (stored under their row id, shown by filename).
VENDREL_SCHEMA_STEP(acc_0322_files, AccountSet, "0322-data-files")
{
    vendrel::server::execTypedSql(db, {
        "create table aa_pic (picid {id}, name varchar(50), repairid integer, installid integer, goodsid integer, "
        "staffid integer, opid integer, createdate {dt})",
        "create index aa_pic_repair on aa_pic (repairid)",
        "create index aa_pic_install on aa_pic (installid)",
        "create index aa_pic_goods on aa_pic (goodsid)",
        "create index aa_pic_staff on aa_pic (staffid)",
        "create table oa_sharedoc (sharedocid {id}, name varchar(100), filename varchar(100), opid integer, "
        "createdate {dt}, remark varchar(200))",
        "create table oa_draftcontract (draftcontractid {id}, billcode varchar(50), billdate {dt}, "
        "customerid integer, name varchar(100), filename varchar(100), opid integer, billstate integer not null default 0, "
        "remark varchar(200))",
    });
}

// The member-points ledger.
VENDREL_SCHEMA_STEP(acc_0323_points, AccountSet, "0323-data-points")
{
    vendrel::server::execTypedSql(db, {
        "create table aa_integraldetail (integraldetailid {id}, companyid integer not null, flag integer not null, "
        "referbilltype integer not null default 0, referbillid integer not null default 0, qty {qty} not null, "
        "billcode varchar(50), billdate {dt}, opid integer, createdate {dt})",
        "create index aa_integraldetail_company on aa_integraldetail (companyid)",
    });
}

// Service orders, open items, reminders, project progress and waybill prints with
// the columns the lists of this release read; their own areas add the rest.
VENDREL_SCHEMA_STEP(acc_0330_orders, AccountSet, "0330-data-orders")
{
    const QString order = QStringLiteral(
        "create table %1 (%2 {id}, billcode varchar(50), billdate {dt}, billstate integer not null default 0, "
        "customerid integer, linkman varchar(50), phone varchar(50), mobile varchar(50), adr varchar(200), "
        "providerid integer, shopid integer, repairmodalid integer, sn1 varchar(50), sn2 varchar(50), "
        "buydate {dt}, servicetypeid integer, worktypeid integer, departmentid integer, staffid integer, "
        "opid integer, opdate {dt}, finishdate {dt}, totalamount {money} not null default 0, "
        "remark varchar(500))");
    for (const auto &[table, key] : QList<QPair<QString, QString>>{
             {"rp_repair", "repairid"}, {"is_install", "installid"}, {"ex_express", "expressid"}}) {
        db.exec(vendrel::server::typedSql(db, order.arg(table, key)));
        db.exec(QStringLiteral("create index %1_billcode on %1 (billcode)").arg(table));
        db.exec(QStringLiteral("create index %1_billdate on %1 (billdate)").arg(table));
        db.exec(QStringLiteral("create index %1_customer on %1 (customerid)").arg(table));
    }
    vendrel::server::execTypedSql(db, {
        "create table ac_counteract (counteractid {id}, billtype integer not null default 0, "
        "chargetype integer not null default 0, billcode varchar(50), billdate {dt}, billstate integer not null default 0, "
        "companyid integer, referbillid integer, totalamount {money} not null default 0, "
        "referamount {money} not null default 0, warndate {dt}, opid integer, remark varchar(200))",
        "create index ac_counteract_company on ac_counteract (companyid)",
        "create table aa_callconfirm (callconfirmid {id}, billtype integer not null default 0, referbillid integer, "
        "customerid integer, billcode varchar(50), billdate {dt}, opid integer, awoke integer not null default 0, "
        "opinion varchar(500))",
        "create index aa_callconfirm_customer on aa_callconfirm (customerid)",
        "create table ep_engineeringruler (engineeringrulerid {id}, billid integer not null, billcode varchar(50), "
        "opid integer, opdate {dt}, opcontent varchar(50))",
        "create index ep_engineeringruler_bill on ep_engineeringruler (billid)",
        "create table aa_expressprint (expressprintid {id}, reportno integer, backid integer, opid integer, "
        "opdate {dt}, receiver varchar(50), receiverphone varchar(50), receiveradr varchar(200), "
        "sender varchar(50), senderphone varchar(50), senderadr varchar(200), remark varchar(200))",
        "create index aa_expressprint_back on aa_expressprint (backid)",
    });
}

// Lists of service orders filter by state and date: one index serves both.
VENDREL_SCHEMA_STEP(acc_0331_order_state_index, AccountSet, "0331-data-order-state-index")
{
    for (const char *t : {"rp_repair", "is_install", "ex_express"})
        db.exec(QStringLiteral("create index %1_state on %1 (billstate, billdate)").arg(QString::fromLatin1(t)));
}

// Repair and installation order lists read in the order of date and key, newest first:
// the indexes carry the key after the date, so that PostgreSQL walks to a page of the
// list in the index alone and sorts nothing (SQLite keeps the key in every index).
VENDREL_SCHEMA_STEP(acc_0332_order_list_indexes, AccountSet, "0332-data-order-list-indexes")
{
    for (const auto &[table, key] : QList<QPair<QString, QString>>{{"rp_repair", "repairid"}, {"is_install", "installid"}}) {
        db.exec(QStringLiteral("create index %1_datekey on %1 (billdate, %2)").arg(table, key));
        db.exec(QStringLiteral("create index %1_statekey on %1 (billstate, billdate, %2)").arg(table, key));
        db.exec(QStringLiteral("drop index if exists %1_billdate").arg(table));
        db.exec(QStringLiteral("drop index if exists %1_state").arg(table));
    }
}

// Waybill prints (the return-to-factory print, 2000107, and the shipment query's,
// 2100103) and the reminder date and remark of open items (2300604). The visit
// reminders are declared with the promotional visits (visit_promotional.cpp).
namespace {

using vendrel::server::tables::Registrar;
using vendrel::server::tables::RowWrite;

// The reminder date and remark of an open item are changed one item at a time, only
// on items the operator sees in the item lists.
QString itemBefore(const RowWrite &w)
{
    if (w.keys.size() != 1)
        throw vendrel::server::tables::WriteRefused(
            QStringLiteral("ac_counteract: a change names %1 items, not one").arg(w.keys.size()));
    if (!vendrel::server::openitems::inScope(w.p, w.keys.first().toLongLong()))
        return QStringLiteral("往来单据不存在！");
    return QString();
}

// The remark is at most 100 bytes as the client counts them.
QString itemAfter(const RowWrite &w)
{
    for (const QVariant &k : w.keys)
        if (vendrel::textWidth(w.p.db.scalar(QStringLiteral("select remark from ac_counteract where counteractid = ?"), {k})
                                   .toString()) > 100)
            return QStringLiteral("备注太长，请重新输入！");
    return QString();
}

// The address blocks of a waybill, held to the waybill dialog's limits in bytes.
const auto kWaybillTexts = [] {
    std::array<vendrel::server::tables::TextLimit, std::size(vendrel::waybill::kAddressFields)> limits{};
    for (std::size_t i = 0; i < limits.size(); ++i)
        limits[i] = {vendrel::waybill::kAddressFields[i].column, vendrel::waybill::kAddressFields[i].bytes,
                     vendrel::waybill::kAddressFields[i].tooLong};
    return limits;
}();

QString waybillAfter(const RowWrite &w) { return vendrel::server::tables::overTextLimit(w, kWaybillTexts); }

// A waybill's print date is the server's day of the call, whatever day the
// workstation's clock gives the dialog.
const vendrel::server::tables::InsertStampRegistrar waybillStamps({
    {.table = "aa_expressprint", .columns = {"billdate"}, .days = {"billdate"}},
});

const Registrar dataRules({
    // The print time (opdate) is no client's: the dialog never sends one.
    {.table = "aa_expressprint",
     .add = {"2000107", "2100103"},
     .serverColumns = {"opdate"},
     .stamps = {"opid"},
     .checkAfter = waybillAfter},
    {.table = "ac_counteract",
     .change = {"2300604"},
     .writable = {"warndate", "remark"},
     .checkBefore = itemBefore,
     .checkAfter = itemAfter},
});

} // namespace

// A bill's row grid is named by its rows' table, and the column choices of the longest
// (st_disreconditiondetail, st_assetsborrowdetail) did not fit a grid name of 20.
VENDREL_SCHEMA_STEP(acc_1437_colconfig_grid_names, AccountSet, "1437-data-colconfig-grid-names")
{
    if (!db.dialect().isPostgres())
        return; // SQLite keeps texts of any length
    db.exec(QStringLiteral("alter table aa_colconfig alter column gridname type varchar(50)"));
}

// An own column choice names each column's field, so that it applies to the same
// columns after a list gains or loses one; the choices saved before name none. A build
// numbered the step 1471: the sets it upgraded hold the column already.
VENDREL_SCHEMA_STEP(acc_1495_colconfig_field_names, AccountSet, "1495-data-colconfig-field-names")
{
    if (db.columns(QStringLiteral("aa_colconfig")).contains(QStringLiteral("fieldname"), Qt::CaseInsensitive))
        return;
    db.exec(QStringLiteral("alter table aa_colconfig add column fieldname %1").arg(db.dialect().text(50)));
}
static const vendrel::server::SchemaRenameRegistrar colconfigFieldNamesRenamed("1471-data-colconfig-field-names",
                                                                               "1495-data-colconfig-field-names");

// The bill tables whose codes had no index: a drawn code is looked for among its kind's
// bills before it is given (a changed numbering rule may spell an old code again), and
// that look must not read a whole table of years of visits or jobs.
VENDREL_SCHEMA_STEP(acc_1395_bill_code_indexes, AccountSet, "1395-bill-code-indexes")
{
    for (const char *table : {"aa_visit", "ss_checkaccount", "st_discombin", "st_disrecondition", "oa_jobdetail",
                              "ac_rebate", "sp_promotionplan", "oa_draftcontract", "st_goodssn"})
        db.exec(QStringLiteral("create index if not exists %1_billcode on %1 (billcode)").arg(QLatin1String(table)));
}

// The other holders of drawn codes, looked through in the same way: the promotional
// visits and the visits made without a bill (their codes), the installation and repair
// orders (their automatic machine serials; the devices have their index).
VENDREL_SCHEMA_STEP(acc_1417_drawn_code_indexes, AccountSet, "1417-data-drawn-code-indexes")
{
    for (const auto &[table, column] :
         {std::pair{"aa_visitpromotional", "billcode"}, std::pair{"aa_callconfirm", "billcode"},
          std::pair{"is_install", "sn1"}, std::pair{"rp_repair", "sn1"}})
        db.exec(QStringLiteral("create index if not exists %1_%2 on %1 (%2)")
                    .arg(QLatin1String(table), QLatin1String(column)));
}

// A customer's points history pages by the ledger's key: an index of the customer's rows
// in that order lets a next, previous or last page read the rows it shows rather than
// every row of the customer before them (PostgreSQL kept the rows of one customer in no
// order of the key). It takes the place of the index over the customer alone.
VENDREL_SCHEMA_STEP(acc_1480_points_sort_index, AccountSet, "1480-points-sort-index")
{
    vendrel::server::createSortIndex(db, QStringLiteral("aa_integraldetail_companykey"),
                                     QStringLiteral("aa_integraldetail"), {"companyid", "integraldetailid"});
    db.exec(QStringLiteral("drop index if exists aa_integraldetail_company"));
}
