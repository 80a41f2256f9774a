// SPDX-License-Identifier: GPL-3.0-or-later
// The goods range: the goods record with its prices, flags and stock figures, the
// per-store stock rows, the parts of a dismantled goods, the stored price rules, and
// who writes them through the generic methods (the goods editor, its store and parts
// grids, the price batches and the rule editor).
//
// Stock and cost (aa_goods.goodstock, wastestock, costprice; aa_partstore.stock,
// costprice) are the stock ledger's alone (server/core/stockledger.h): no client list
// names them.
#include "server/core/schema.h"
#include "server/core/stockledger.h"
#include "server/core/tableregistry.h"
#include "server/procs/goods_rules.h"

#include <QStringList>

using vendrel::db::Connection;

namespace {

// Builds a table anew with its final columns and copies the rows of the old one
// (columns mapped by `copy`: target column -> expression over the old row), so that
// both backends end with the same declared types and sizes. Keys keep their values;
// the key counter continues after them.
void rebuild(Connection &db, const QString &table, const QString &create, const QList<QPair<QString, QString>> &copy,
             const QStringList &indexes)
{
    const QString fresh = table + QStringLiteral("_new");
    db.exec(vendrel::server::typedSql(db, create.arg(fresh)));
    QStringList targets, sources;
    for (const auto &[target, source] : copy) {
        targets << target;
        sources << source;
    }
    db.exec(QStringLiteral("insert into %1 (%2) select %3 from %4")
                .arg(fresh, targets.join(QStringLiteral(", ")), sources.join(QStringLiteral(", ")), table));
    db.exec(QStringLiteral("drop table ") + table);
    db.exec(QStringLiteral("alter table %1 rename to %2").arg(fresh, table));
    if (db.dialect().isPostgres()) {
        const QString key = copy.first().first;
        db.scalar(QStringLiteral("select setval(pg_get_serial_sequence('%1', '%2'), coalesce((select max(%2) from %1), 0) + 1, "
                                 "false)")
                      .arg(table, key));
    }
    for (const QString &i : indexes)
        db.exec(i);
}

// Adds a column unless an earlier step of another area added it already.
void addColumn(Connection &db, const QString &table, const QString &column, const QString &type)
{
    if (!db.columns(table).contains(column, Qt::CaseInsensitive))
        db.exec(vendrel::server::typedSql(db, QStringLiteral("alter table %1 add column %2 %3").arg(table, column, type)));
}

const char *const kGoods =
    "create table %1 (goodsid {id}, tablecode varchar(50), name varchar(100), namecode varchar(50), "
    "fullname varchar(100), providerno varchar(50), goodsflag integer not null default 0, "
    "dispatchflag integer not null default 0, goodstypeid integer, producingarea varchar(100), "
    "goodsmodal varchar(100), unitid integer, brandid integer, gradeid integer, colorid integer, "
    "dispatchamount {money} not null default 0, dispatchrate {money} not null default 0, "
    "prebatesflag integer not null default 0, prebatesamount {money} not null default 0, "
    "prebatesrate {money} not null default 0, srebatesflag integer not null default 0, "
    "srebatesamount {money} not null default 0, srebatesrate {money} not null default 0, "
    "providerdays integer not null default 0, providerid integer, storeid integer, barcode varchar(50), "
    "usedevice varchar(500), remark varchar(500), pprice {money} not null default 0, "
    "sprice {money} not null default 0, highprice {money} not null default 0, lowprice {money} not null default 0, "
    "lprice1 {money} not null default 0, lprice2 {money} not null default 0, lprice3 {money} not null default 0, "
    "lprice4 {money} not null default 0, lprice5 {money} not null default 0, "
    "providerprice {money} not null default 0, expressprice1 {money} not null default 0, "
    "expressprice2 {money} not null default 0, highsubsidy {money} not null default 0, "
    "highchange {money} not null default 0, highenvironmental {money} not null default 0, "
    "warningdays integer not null default 0, userdef1 varchar(50), userdef2 varchar(50), userdef3 varchar(50), "
    "userdef4 varchar(50), userdef5 varchar(50), useflag integer not null default 0, "
    "losestock integer not null default 0, dismounting integer not null default 0, pull integer not null default 0, "
    "deliver integer not null default 0, install integer not null default 0, qift integer not null default 0, "
    "checksn integer not null default 0, updatetime {dt}, updateopid integer, "
    "goodstock numeric(18,2) not null default 0, wastestock numeric(18,2) not null default 0, "
    "costprice numeric(18,4) not null default 0, costprice2 numeric(18,4) not null default 0)";

const char *const kPartStore =
    "create table %1 (partstoreid {id}, goodsid integer not null, storeid integer not null, storeareaid integer, "
    "stock numeric(18,2) not null default 0, minstock numeric(18,2) not null default 0, "
    "maxstock numeric(18,2) not null default 0, costprice numeric(18,4) not null default 0, "
    "startcost numeric(18,4) not null default 0, startstock numeric(18,2) not null default 0, "
    "startstate integer not null default 0, startbilldate {dt})";

} // namespace

// The goods record as the goods editor writes it, and the store rows with their
// opening figures. The names of the first step's placeholders become the editor's:
// model -> goodsmodal, goodskind (text) -> goodsflag (0 配件, 1 整机, 2 材料, 3 工具),
// saleprice -> sprice, wholesaleprice -> lprice1, snflag -> checksn; spec and the
// goods-wide limits (kept per store) go. The unit (unitid) came with the lookup lists.
VENDREL_SCHEMA_STEP(acc_0800_goods_range, AccountSet, "0800-goods-range")
{
    rebuild(db, QStringLiteral("aa_goods"), QString::fromLatin1(kGoods),
            {{"goodsid", "goodsid"},
             {"tablecode", "tablecode"},
             {"name", "name"},
             {"namecode", "namecode"},
             {"fullname", "substr(fullname, 1, 100)"},
             {"goodstypeid", "goodstypeid"},
             {"unitid", "unitid"},
             {"brandid", "brandid"},
             {"goodsmodal", "model"},
             {"barcode", "barcode"},
             {"goodsflag", "case goodskind when '整机' then 1 when '材料' then 2 when '工具' then 3 else 0 end"},
             {"costprice", "costprice"},
             {"sprice", "saleprice"},
             {"lprice1", "wholesaleprice"},
             {"lowprice", "lowprice"},
             {"checksn", "snflag"},
             {"useflag", "useflag"},
             {"remark", "remark"}},
            {"create unique index aa_goods_tablecode on aa_goods (tablecode)",
             "create index aa_goods_name on aa_goods (name)", "create index aa_goods_type on aa_goods (goodstypeid)",
             "create index aa_goods_barcode on aa_goods (barcode)",
             // Lists of goods in use join it without reading the goods' rows.
             "create index aa_goods_useflag on aa_goods (useflag)"});
    rebuild(db, QStringLiteral("aa_partstore"), QString::fromLatin1(kPartStore),
            {{"partstoreid", "partstoreid"},
             {"goodsid", "goodsid"},
             {"storeid", "storeid"},
             {"storeareaid", "storeareaid"},
             {"stock", "stock"},
             {"minstock", "minstock"},
             {"maxstock", "maxstock"},
             {"costprice", "costprice"}},
            {"create unique index aa_partstore_goods on aa_partstore (goodsid, storeid)",
             "create index aa_partstore_store on aa_partstore (storeid)",
             // The few rows with a minimum stock (short stock, the welcome page's reminder).
             "create index aa_partstore_minstock on aa_partstore (goodsid) where minstock <> 0"});
    vendrel::server::execTypedSql(db, {
        // The parts a goods is dismantled into (or assembled from), with the rated
        // quantity of each.
        "create table aa_dismountingconfig (dismountingconfigid {id}, goodsid integer not null, "
        "goodsid2 integer not null, qty numeric(18,2) not null default 1)",
        "create index aa_dismountingconfig_goods on aa_dismountingconfig (goodsid)",
        "create index aa_dismountingconfig_part on aa_dismountingconfig (goodsid2)",
        // Stored price rules: one per adjusted price.
        "create table aa_goodsadjustconfig (goodsadjustconfigid {id}, selectflag integer not null default 0, "
        "pricename1 varchar(20), pricename2 varchar(20), separator varchar(10), "
        "price numeric(18,4) not null default 0, formula varchar(200))",
        "create unique index aa_goodsadjustconfig_price on aa_goodsadjustconfig (pricename1)",
        // Grades and colours of goods (their lists belong to the lookup tables; the
        // goods name them).
        "create table if not exists aa_grade (gradeid {id}, name varchar(50) not null, namecode varchar(50))",
        "create table if not exists aa_color (colorid {id}, name varchar(50) not null, namecode varchar(50))",
    });
    // Goods codes drawn by the goods save (numbering series 8): CP0001, CP0002 ...
    db.exec(QStringLiteral("insert into xt_billconfig (billconfigid, billtype, billmark, codetype, startno) "
                           "select 8, '产品', 'CP', '自定义', '0001' where not exists "
                           "(select 1 from xt_billconfig where billconfigid = 8)"));
    // Company (0) or staff (1) store: the stock views show it.
    addColumn(db, QStringLiteral("aa_store"), QStringLiteral("companyflag"), QStringLiteral("integer not null default 0"));
}

// Who writes the goods range through the generic methods: the goods list and editor
// (2200203 add, 2200204 change, 2200205 delete), the price batches (2200307, price
// columns only), and the rule editor of the price batches (2200307).
namespace {

using vendrel::server::tables::Registrar;
namespace goods = vendrel::server::goods;

// A store row's change names no opening cost its writer may not read; a delete leaves
// no stock behind.
QString storeRowBefore(const vendrel::server::tables::RowWrite &w)
{
    if (const QString why = goods::openingCostRefusal(w); !why.isEmpty())
        return why;
    return goods::beforeStoreRowDelete(w);
}

// A store row names no opening cost its writer may not read, and a store and place on
// file; its opening figures are posted.
QString storeRowAfter(const vendrel::server::tables::RowWrite &w)
{
    if (const QString why = goods::openingCostRefusal(w); !why.isEmpty())
        return why;
    if (const QString why = goods::storeRowsHold(w); !why.isEmpty())
        return why;
    return goods::postOpeningStock(w);
}

// After a delete of goods: their journal totals go with them (all 0: the delete is
// refused while a journal line names the goods).
void goodsFollow(Connection &db, vendrel::server::tables::Op op, const QVariantList &)
{
    if (op == vendrel::server::tables::Op::Delete)
        vendrel::server::stock::dropTotalsOfDeleted(db);
}

const Registrar goodsRules({
    {.table = "aa_goods",
     .add = {"2200203"},
     .change = {"2200204", "2200307"},
     .remove = {"2200205"},
     .serverColumns = {"goodstock", "wastestock", "costprice"},
     .stamps = {"updatetime", "updateopid"},
     .flags = {"useflag", "losestock", "dismounting", "pull", "deliver", "install", "qift", "checksn"},
     .unique = {{"tablecode"}},
     .codes = {"tablecode"},
     .setNames = {"barcode"},
     .follow = goodsFollow,
     .setReader = goods::readGoodsSetList,
     .checkBefore = goods::beforeGoodsWrite,
     .checkAfter = goods::goodsNamesHold,
     // A lookup of 7.4 names no row on SQLite and the row 7 on PostgreSQL; days of 1.5
     // were kept as 1.5 in an integer column on SQLite and as 2 on PostgreSQL.
     .wholeKeys = {{.column = "goodstypeid", .refusal = "该类别不存在，请重新选择！"},
                   {.column = "unitid", .refusal = "该单位不存在，请重新选择！"},
                   {.column = "brandid", .refusal = "该品牌不存在，请重新选择！"},
                   {.column = "gradeid", .refusal = "该等级不存在，请重新选择！"},
                   {.column = "colorid", .refusal = "该颜色不存在，请重新选择！"},
                   {.column = "providerid", .refusal = "该默认厂商不存在，请重新选择！"},
                   {.column = "storeid", .refusal = "该仓库不存在，请重新选择！"},
                   {.column = "providerdays", .refusal = "保修期(天)必须是整数，请重新输入！"},
                   {.column = "warningdays", .refusal = "预警天数必须是整数，请重新输入！"}}},
    // The editor's store grid: limits and places; stock and cost are the ledger's, the
    // opening figures go through it as an opening movement. A row's goods and store are
    // fixed: re-pointing it would carry its stock to another goods or store with no
    // journal line.
    {.table = "aa_partstore",
     .add = {"2200203", "2200204"},
     .change = {"2200203", "2200204"},
     .remove = {"2200203", "2200204"},
     .serverColumns = {"stock", "costprice", "startstate"},
     .fixedColumns = {"goodsid", "storeid"},
     .unique = {{"goodsid", "storeid"}},
     .clashText = goods::storeRowClash,
     .checkBefore = storeRowBefore,
     .checkAfter = storeRowAfter},
    {.table = "aa_dismountingconfig",
     .add = {"2200203", "2200204"},
     .change = {"2200203", "2200204"},
     .remove = {"2200203", "2200204"},
     .unique = {{"goodsid", "goodsid2"}},
     .invariant = goods::partsHold,
     .checkAfter = goods::partsWithoutLoop},
    {.table = "aa_goodsadjustconfig",
     .add = {"2200307"},
     .change = {"2200307"},
     .remove = {"2200307"},
     .flags = {"selectflag"},
     .unique = {{"pricename1"}},
     .checkAfter = goods::canonicalPriceRule},
});

} // namespace
