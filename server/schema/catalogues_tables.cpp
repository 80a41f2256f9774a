// SPDX-License-Identifier: GPL-3.0-or-later
// The service catalogues of the base data: work-order categories, installation and
// repair modes, installation contents, machine types and models, common troubles,
// service items and stores. Names (codes for troubles and service items) are unique
// in their table, kept by a unique index beside the saves' duplicate conditions;
// trouble names repeat across machine types. A row another table still names is
// never deleted by the generic delete (the references below; later areas add
// theirs beside their own tables).
#include "server/core/procedures.h"
#include "server/core/schema.h"
#include "server/core/stockledger.h"
#include "server/core/tableregistry.h"

VENDREL_SCHEMA_STEP(acc_0350_catalogues, AccountSet, "0350-catalogues")
{
    vendrel::server::execTypedSql(
        db,
        {
            "alter table aa_worktype add column dispatchamount {money} not null default 0",
            "alter table aa_repairtype add column brandid integer",
            "alter table aa_repairtype add column performancepoint {qty} not null default 0",
            "alter table aa_repairmodal add column providerdays integer not null default 0",
            "alter table aa_repairmodal add column infoamount {money} not null default 0",
            "alter table aa_store add column companyflag integer not null default 0",
            "create table aa_installmode (installmodeid {id}, name varchar(50) not null, namecode varchar(50), "
            "visit integer not null default 0, defaultflag integer not null default 0)",
            "create table aa_repairmode (repairmodeid {id}, name varchar(50) not null, namecode varchar(50), "
            "visit integer not null default 0, delivery integer not null default 0, qc integer not null default 0, "
            "defaultflag integer not null default 0)",
            "create table aa_installcontent (installcontentid {id}, name varchar(500) not null, repairtypeid integer)",
            "create table aa_trouble (troubleid {id}, tablecode varchar(50), name varchar(50) not null, "
            "namecode varchar(50), repairmeasure varchar(100), repairtypeid integer, remark varchar(100))",
            "create table aa_service (serviceid {id}, tablecode varchar(50), name varchar(50), namecode varchar(50), "
            "customeramount {money} not null default 0, provideramount {money} not null default 0, "
            "dispatchamount {money} not null default 0, remark varchar(500), servicetypeid integer, "
            "typeflag integer not null default 0, useflag integer not null default 0)",
            "drop index aa_repairmodal_name",
            "create unique index aa_worktype_name on aa_worktype (name)",
            "create unique index aa_installmode_name on aa_installmode (name)",
            "create unique index aa_repairmode_name on aa_repairmode (name)",
            "create unique index aa_installcontent_name on aa_installcontent (name)",
            "create unique index aa_repairtype_name on aa_repairtype (name)",
            "create unique index aa_repairmodal_name on aa_repairmodal (name)",
            "create unique index aa_store_name on aa_store (name)",
            "create unique index aa_trouble_tablecode on aa_trouble (tablecode)",
            "create unique index aa_service_tablecode on aa_service (tablecode)",
            "create index aa_repairmodal_type on aa_repairmodal (repairtypeid)",
            "create index aa_repairmodal_brand on aa_repairmodal (brandid)",
            "create index aa_trouble_type on aa_trouble (repairtypeid)",
            "create index aa_installcontent_type on aa_installcontent (repairtypeid)",
            "create index aa_service_type on aa_service (servicetypeid)",
        });
}

// A model's name is unique within its brand and machine type (none counting as 0),
// so that the same model name serves several brands.
VENDREL_SCHEMA_STEP(acc_0351_catalogues_models, AccountSet, "0351-catalogues-model-names")
{
    vendrel::server::execTypedSql(
        db, {
                "drop index aa_repairmodal_name",
                "create unique index aa_repairmodal_name on aa_repairmodal "
                "(name, coalesce(brandid,0), coalesce(repairtypeid,0))",
            });
}

// A model's pinyin initials hold as many characters as its name (one initial per
// character): a model of more than 50 characters could not be added at all.
VENDREL_SCHEMA_STEP(acc_1391_catalogues_model_namecode, AccountSet, "1391-catalogues-model-namecode-width")
{
    vendrel::server::widenTextColumn(db, QStringLiteral("aa_repairmodal"), QStringLiteral("namecode"), 100);
}

// Who writes the catalogues through the generic methods: the catalogue forms with
// the right codes of their item in the base-data area (add 03, change 04, delete 05;
// 全部删除 empties the table).
namespace {

using vendrel::server::tables::holdsA;
using vendrel::server::tables::namesAMissingRow;
using vendrel::server::tables::Reference;
using vendrel::server::tables::ReferenceRegistrar;
using vendrel::server::tables::Registrar;
using vendrel::server::tables::RowCheck;
using vendrel::server::tables::RowWrite;
using vendrel::server::tables::Rule;
using vendrel::server::tables::TextLimit;

// The editors' limits of the catalogue texts, in bytes as they count them, with their
// messages: the database's widths count characters on PostgreSQL and nothing on
// SQLite. A model's name is not held here: one is made on the fly from any typed or
// taken-over model up to its column's width.
const TextLimit kWorktypeTexts[] = {{"name", 50, "类别内容太长，请重新输入！"}};
const TextLimit kModeTexts[] = {{"name", 50, "方式内容太长，请重新输入！"}};
const TextLimit kInstallContentTexts[] = {{"name", 500, "内容太长，请重新输入！"}};
const TextLimit kRepairTypeTexts[] = {{"name", 50, "类别内容太长，请重新输入！"}};
const TextLimit kTroubleTexts[] = {{"name", 50, "故障名称太长，请重新输入！"},
                                   {"repairmeasure", 100, "维修措施太长，请重新输入！"},
                                   {"remark", 100, "备注内容太长，请重新输入！"}};
const TextLimit kServiceTexts[] = {{"name", 50, "名称太长，请重新输入！"},
                                   {"remark", 500, "备注内容太长，请重新输入！"}};
const TextLimit kStoreTexts[] = {{"name", 50, "仓库内容太长，请重新输入！"},
                                 {"remark", 100, "备注内容太长，请重新输入！"}};

template <const auto &limits> QString textsHold(const RowWrite &w)
{
    return vendrel::server::tables::overTextLimit(w, limits);
}

// A name the editors require: none and the empty text are no name (blanks are what
// the operator typed).
bool holdsNoName(const RowWrite &w) { return holdsA(w, "name", "%1 is null or %1 = ''"); }
// A code alike, for the catalogues whose codes are required (a drawn one included).
bool holdsNoCode(const RowWrite &w) { return holdsA(w, "tablecode", "%1 is null or %1 = ''"); }
const QString kNoCode = QStringLiteral("编号不能为空！");

const QString kNoMachineType = QStringLiteral("该机器类别不存在，请重新选择！");

// The editors' required names, attributes among their lists' items, and the machine
// types and service-item classes the rows name on file, beside the texts' limits.
QString worktypeHolds(const RowWrite &w)
{
    return holdsNoName(w) ? QStringLiteral("类别不能为空！") : textsHold<kWorktypeTexts>(w);
}
QString modeHolds(const RowWrite &w)
{
    return holdsNoName(w) ? QStringLiteral("方式不能为空！") : textsHold<kModeTexts>(w);
}
QString installContentHolds(const RowWrite &w)
{
    if (holdsNoName(w))
        return QStringLiteral("内容不能为空！");
    if (namesAMissingRow(w, "aa_installcontent", "repairtypeid", "aa_repairtype"))
        return kNoMachineType;
    return textsHold<kInstallContentTexts>(w);
}
QString troubleHolds(const RowWrite &w)
{
    if (holdsNoCode(w))
        return kNoCode;
    if (holdsNoName(w))
        return QStringLiteral("故障名称不能为空！");
    if (namesAMissingRow(w, "aa_trouble", "repairtypeid", "aa_repairtype"))
        return kNoMachineType;
    return textsHold<kTroubleTexts>(w);
}
QString serviceHolds(const RowWrite &w)
{
    if (holdsNoCode(w))
        return kNoCode;
    if (holdsA(w, "typeflag", "%1 is null or %1 not in (0, 1, 2)"))
        return QStringLiteral("业务类型错误，请重新选择！");
    if (namesAMissingRow(w, "aa_service", "servicetypeid", "aa_servicetype"))
        return QStringLiteral("该类别不存在，请重新选择！");
    // An item's charges become the amounts of the work-order lines it is ticked for,
    // which are never below 0.
    if (holdsA(w, "customeramount", "%1 < 0"))
        return QStringLiteral("对客户收费不能小于0！");
    if (holdsA(w, "provideramount", "%1 < 0"))
        return QStringLiteral("对厂商收费不能小于0！");
    return textsHold<kServiceTexts>(w);
}
QString storeHolds(const RowWrite &w)
{
    if (holdsNoName(w))
        return QStringLiteral("仓库不能为空！");
    if (holdsA(w, "typeflag", "%1 is null or %1 not in (0, 1)") ||
        holdsA(w, "companyflag", "%1 is null or %1 not in (0, 1)"))
        return QStringLiteral("仓库属性错误，请重新选择！");
    return textsHold<kStoreTexts>(w);
}

// A machine type's brand and a model's brand and type are rows on file: a model made
// on the fly under a brand or type that is gone would hand its ids to the orders. A
// model's warranty days and information fee are not below 0, and neither are a machine
// type's performance points, which the orders of its devices take over and refuse
// below 0.
QString typeNamesHold(const RowWrite &w)
{
    if (holdsNoName(w))
        return QStringLiteral("类别内容不能为空！");
    if (const QString why = textsHold<kRepairTypeTexts>(w); !why.isEmpty())
        return why;
    // The editor makes negative points 0 when they are left, not when they are saved
    // by a short-cut key with the focus still in their box.
    if (holdsA(w, "performancepoint", "%1 < 0"))
        return QStringLiteral("业绩点不能小于0！");
    return namesAMissingRow(w, "aa_repairtype", "brandid", "aa_brand")
               ? QStringLiteral("该机器品牌不存在，请重新选择！")
               : QString();
}
QString modelNamesHold(const RowWrite &w)
{
    if (holdsNoName(w))
        return QStringLiteral("型号不能为空！");
    // The editor makes a negative warranty or fee 0; an import's or another client's is
    // refused rather than kept.
    if (holdsA(w, "providerdays", "%1 < 0"))
        return QStringLiteral("保修期不能小于0！");
    if (holdsA(w, "infoamount", "%1 < 0"))
        return QStringLiteral("信息费不能小于0！");
    if (namesAMissingRow(w, "aa_repairmodal", "brandid", "aa_brand"))
        return QStringLiteral("该机器品牌不存在，请重新选择！");
    if (namesAMissingRow(w, "aa_repairmodal", "repairtypeid", "aa_repairtype"))
        return kNoMachineType;
    return QString();
}

Rule catalogue(const char *table, const char *item, QStringList flags, QList<QStringList> unique,
               RowCheck texts = nullptr)
{
    const QString i = QString::fromLatin1(item);
    return {.table = QString::fromLatin1(table),
            .add = {i + "03"},
            .change = {i + "04"},
            .remove = {i + "05"},
            .flags = std::move(flags),
            .unique = unique,
            // A name unique by itself is one whatever blanks follow it.
            .names = unique == QList<QStringList>{{QStringLiteral("name")}} ? QStringList{QStringLiteral("name")}
                                                                            : QStringList{},
            .wholeTableDelete = true,
            .checkAfter = texts};
}

const Registrar rules({
    catalogue("aa_worktype", "01011", {"useflag"}, {{"name"}}, worktypeHolds),
    catalogue("aa_installmode", "01010", {"visit", "defaultflag"}, {{"name"}}, modeHolds),
    catalogue("aa_repairmode", "01009", {"visit", "delivery", "qc", "defaultflag"}, {{"name"}}, modeHolds),
    catalogue("aa_installcontent", "01021", {}, {{"name"}}, installContentHolds),
    [] {
        Rule r = catalogue("aa_repairtype", "01006", {"useflag"}, {{"name"}});
        r.checkAfter = typeNamesHold;
        return r;
    }(),
    // A model name repeats under other brands and machine types; within them it is one
    // whatever blanks follow it (a goods' model taken over, a name typed on the fly).
    [] {
        Rule r = catalogue("aa_repairmodal", "01007", {"useflag"},
                           {{"name", "coalesce(brandid,0)", "coalesce(repairtypeid,0)"}});
        r.setNames = {QStringLiteral("name")};
        // The goods a model was made from (AA_InitData 4) is the server's: a model a
        // client tied to a goods would keep that goods from being deleted, or name none.
        r.serverColumns = {QStringLiteral("goodsid")};
        r.checkAfter = modelNamesHold;
        return r;
    }(),
    // Trouble names repeat across machine types: only the code is unique.
    [] {
        Rule r = catalogue("aa_trouble", "01008", {}, {{"tablecode"}}, troubleHolds);
        r.codes = {QStringLiteral("tablecode")};
        return r;
    }(),
    [] {
        Rule r = catalogue("aa_service", "01013", {"useflag"}, {{"tablecode"}}, serviceHolds);
        r.codes = {QStringLiteral("tablecode")};
        return r;
    }(),
    // A store's first attribute (good or waste goods) is fixed once the store is saved.
    [] {
        Rule r = catalogue("aa_store", "01005", {"useflag"}, {{"name"}}, storeHolds);
        r.fixedColumns = {"typeflag"};
        // The journal totals of a deleted store (all 0: no journal line names it) go with it.
        r.follow = [](vendrel::db::Connection &db, vendrel::server::tables::Op op, const QVariantList &) {
            if (op == vendrel::server::tables::Op::Delete)
                vendrel::server::stock::dropTotalsOfDeleted(db);
        };
        return r;
    }(),
});

const ReferenceRegistrar references({
    {.table = "aa_repairmodal", .by = "aa_devicedetail", .column = "repairmodalid", .use = "客户机器"},
    {.table = "aa_repairmodal", .by = "rp_repair", .column = "repairmodalid", .use = "维修单"},
    {.table = "aa_repairmodal", .by = "is_install", .column = "repairmodalid", .use = "安装单"},
    {.table = "aa_repairmodal", .by = "ex_express", .column = "repairmodalid", .use = "配送单"},
    {.table = "aa_repairtype", .by = "aa_repairmodal", .column = "repairtypeid", .use = "机器型号"},
    {.table = "aa_repairtype", .by = "aa_trouble", .column = "repairtypeid", .use = "常见故障"},
    {.table = "aa_repairtype", .by = "aa_installcontent", .column = "repairtypeid", .use = "安装内容"},
    {.table = "aa_store", .by = "aa_partstore", .column = "storeid", .use = "配件库存"},
    {.table = "aa_store", .by = "aa_staffstore", .column = "storeid", .use = "职员仓库"},
    {.table = "aa_store", .by = "aa_storearea", .column = "storeid", .use = "仓库货位"},
    {.table = "aa_store", .by = "aa_goods", .column = "storeid", .use = "商品"},
    {.table = "aa_store", .by = "aa_goodsdetail", .column = "storeid", .use = "派工单用料"},
    {.table = "aa_store", .by = "st_stockjournal", .column = "storeid", .use = "库存流水"},
});

} // namespace
