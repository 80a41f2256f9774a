// SPDX-License-Identifier: GPL-3.0-or-later
// Numbered queries of the goods and their stock: the goods catalogue with its stock
// figures (43), the stock of a goods per store (37), its parts (38), the stock rows of
// one store (100), stock by store (116), the open lines behind the on-order and
// reserved figures (154, 155) and the stored price rules (157); the short-stock
// report (RE_AllReport family 9, report 0). The goods labels print over 43 in
// server/methods/goods_print.cpp.
//
// Reserved stock (by_usedstock) and goods on order (by_orderstock) are sums of the open
// bill lines that the areas register (server/core/openlines.h), computed for the rows
// of the answer only, never for the whole table. Lists of stock rows, and of the open
// lines behind them, answer only the stores of an operator bound to stores, whatever
// the client sends; so do the figures of the total stock (1043, the catalogue with the
// figures of his stores) and the short-stock report. The catalogue (43) keeps the
// company's figures for the goods list, the pickers and the cost adjustment.
#include "catalogue.h"

#include "common/decimal.h"
#include "platform/db/transaction.h"
#include "server/core/gatecache.h"
#include "server/core/openlines.h"
#include "server/core/servicerules.h"

#include <QRegularExpression>

namespace {

using vendrel::Decimal;
using vendrel::FieldDesc;
using vendrel::FieldType;
using vendrel::RowPacket;
using vendrel::db::Connection;
using vendrel::server::queries::DataScope;
using vendrel::server::queries::Entry;
using vendrel::server::queries::Registrar;
using vendrel::server::queries::storeScope;
namespace openlines = vendrel::server::openlines;
namespace gate = vendrel::gate;

// The unit of a goods: the lookup table of units, joined on the goods' unitid.
#define VENDREL_UNIT_JOIN(alias, goods) "aa_unit " alias " on " alias ".unitid = " goods ".unitid"

const DataScope kStoreScope = storeScope(QStringLiteral("a.storeid"));
const char *const kStoreType = "case b.typeflag when 0 then '良品' else '废品' end as by_storetype";
const char *const kCompanyFlag = "case b.companyflag when 1 then '员工库' else '公司库' end as by_companyflag";

// ------------------------------------------------------------------ row figures

// Appends a computed field with one value per row.
template <typename F>
void addField(RowPacket &rows, const QString &name, FieldType type, F valueOf)
{
    if (rows.fieldIndex(name) >= 0)
        return;
    rows.fields.append(FieldDesc{name, type, 0});
    for (int i = 0; i < rows.rows.size(); ++i)
        rows.rows[i].append(valueOf(i));
}

QList<qint64> idsOf(const RowPacket &rows, const QString &field)
{
    QList<qint64> ids;
    const int f = rows.fieldIndex(field);
    if (f < 0)
        return ids;
    for (const auto &r : rows.rows)
        ids << r.value(f).toLongLong();
    return ids;
}

QVariant amount(Decimal d) { return d.toDouble(); }

QList<qint64> distinctIds(QList<qint64> ids)
{
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// The ids as lists of at most 500 ("1,2,3"), each handed to fn for its "in (...)".
template <typename Fn> void inIdLists(const QList<qint64> &ids, Fn fn)
{
    for (qsizetype from = 0; from < ids.size(); from += 500) {
        QStringList part;
        for (qint64 id : ids.mid(from, 500))
            part << QString::number(id);
        fn(part.join(QLatin1Char(',')));
    }
}

// The value of a store row as the ledger's journal booked it (st_stocktotal), which the
// stock summary closes with and the last unit to leave takes out; the stock times the
// store's cost, rounded to four places, may stand a cent or more apart from it (1 at 1
// and 299 at 2 hold 599 at 1.9967, which 300 times make 599.01). A row the journal
// never booked keeps stock times cost.
Decimal storeValue(const QVariant &stock, const QVariant &cost, const QVariant &booked)
{
    return booked.isNull() ? Decimal::fromVariant(stock).times(Decimal::fromVariant(cost))
                           : Decimal::fromVariant(booked);
}

// The goods rows of a list: the tick (false), reserved stock and goods on order of all
// stores, the stock value and the latest purchase price. The value of the good stock is
// what its good stores hold, each as the ledger booked it (exact, no floating-point
// sums), as stock by store and the stock distribution show it: the goods' cost is an
// average over the stores holding stock, rounded, that a store owing units has no
// part in.
//
// stores, when not empty, keeps the figures to the stores that meet it, "{store}" the
// store column (the stores of an operator bound to stores, as the total stock shows him
// his own: its drill-downs list only those).
void completeGoodsIn(Connection &db, RowPacket &rows, const QString &stores)
{
    const QList<qint64> goods = idsOf(rows, QStringLiteral("goodsid"));
    const auto used = openlines::perGoods(db, openlines::Kind::Reserved, goods, std::nullopt, false, stores);
    const auto ordered = openlines::perGoods(db, openlines::Kind::OnOrder, goods, std::nullopt, false, stores);
    QString ownStores = stores;
    ownStores.replace(QStringLiteral("{store}"), QStringLiteral("a.storeid"));
    const QString inStores = ownStores.isEmpty() ? QString() : QStringLiteral(" and ") + ownStores;
    QHash<qint64, Decimal> newPrice, value;
    const QString price = openlines::latestPurchasePrice(QStringLiteral("g.goodsid"));
    inIdLists(goods, [&](const QString &in) {
        if (price != QLatin1String("0"))
            for (const auto &r :
                 db.query(QStringLiteral("select g.goodsid, %1 from aa_goods g where g.goodsid in (%2)").arg(price, in))
                     .rows)
                newPrice.insert(r.value(0).toLongLong(), Decimal::fromVariant(r.value(1)));
        for (const auto &r :
             db.query(QStringLiteral("select a.goodsid, a.stock, a.costprice, v.amount from aa_partstore a "
                                     "join aa_store b on b.storeid = a.storeid left join st_stocktotal v "
                                     "on v.goodsid = a.goodsid and v.storeid = a.storeid where "
                                     "b.typeflag = 0 and a.stock <> 0 and a.goodsid in (%1)%2")
                          .arg(in, inStores))
                 .rows)
            value[r.value(0).toLongLong()] += storeValue(r.value(1), r.value(2), r.value(3));
    });
    addField(rows, QStringLiteral("selectflag"), FieldType::Boolean, [](int) { return QVariant(false); });
    addField(rows, QStringLiteral("by_usedstock"), FieldType::Decimal,
             [&](int i) { return amount(used.value(goods.value(i))); });
    addField(rows, QStringLiteral("by_orderstock"), FieldType::Decimal,
             [&](int i) { return amount(ordered.value(goods.value(i))); });
    addField(rows, QStringLiteral("by_total"), FieldType::Decimal,
             [&](int i) { return amount(value.value(goods.value(i))); });
    addField(rows, QStringLiteral("by_newprice"), FieldType::Decimal,
             [&](int i) { return amount(newPrice.value(goods.value(i))); });
}

void completeGoods(Connection &db, RowPacket &rows) { completeGoodsIn(db, rows, QString()); }

// The stock of a goods (alias a) in the stores of operator {op} of one kind (typeflag 0
// good, else waste): the sum of his stores' rows, as its stock per store lists them. It
// reads the goods' row of each of his few stores (the key of aa_partstore), not every
// store row of the goods, so that a condition on it over the whole catalogue (the hiding
// of zero stock, counted) stays a couple of lookups a goods; a store given him twice
// counts once.
QString ownStock(bool good)
{
    return QStringLiteral("select coalesce(sum(p.stock), 0) from aa_store q join aa_partstore p on p.goodsid = "
                          "a.goodsid and p.storeid = q.storeid where q.typeflag %1 0 and q.storeid in (select "
                          "s.storeid from aa_staffstore s where s.staffid = {op})")
        .arg(good ? QStringLiteral("=") : QStringLiteral("<>"));
}

// Stock rows of one goods in a store: reserved stock of that goods in that store.
void addStoreUse(Connection &db, RowPacket &rows)
{
    const QList<qint64> goods = idsOf(rows, QStringLiteral("goodsid"));
    const QList<qint64> stores = idsOf(rows, QStringLiteral("storeid"));
    const auto used = openlines::perGoodsAndStore(db, openlines::Kind::Reserved, distinctIds(goods));
    addField(rows, QStringLiteral("by_usedstock"), FieldType::Decimal,
             [&](int i) { return amount(used.value({goods.value(i), stores.value(i)})); });
}

void completeStoreStock(Connection &db, RowPacket &rows) { addStoreUse(db, rows); }

void completeStockByStore(Connection &db, RowPacket &rows)
{
    addStoreUse(db, rows);
    const QList<qint64> goods = idsOf(rows, QStringLiteral("goodsid"));
    const QList<qint64> stores = idsOf(rows, QStringLiteral("storeid"));
    QHash<QPair<qint64, qint64>, QVariant> booked;
    inIdLists(distinctIds(goods), [&](const QString &in) {
        for (const auto &r :
             db.query(
                   QStringLiteral("select goodsid, storeid, amount from st_stocktotal where goodsid in (%1)").arg(in))
                 .rows)
            booked.insert({r.value(0).toLongLong(), r.value(1).toLongLong()}, r.value(2));
    });
    addField(rows, QStringLiteral("by_total"), FieldType::Decimal, [&](int i) {
        const QVariant stock = rows.rows[i].value(rows.fieldIndex(QStringLiteral("stock")));
        if (Decimal::fromVariant(stock).isZero())
            return amount(Decimal());
        return amount(storeValue(stock, rows.rows[i].value(rows.fieldIndex(QStringLiteral("costprice"))),
                                 booked.value({goods.value(i), stores.value(i)})));
    });
}

void completeStoreRows(Connection &, RowPacket &rows)
{
    addField(rows, QStringLiteral("by_selectflag"), FieldType::Boolean, [](int) { return QVariant(false); });
}

// The stored tick of a price rule as the Boolean the rule list shows.
void completeRules(Connection &, RowPacket &rows)
{
    const int f = rows.fieldIndex(QStringLiteral("selectflag"));
    if (f < 0)
        return;
    rows.fields[f].type = FieldType::Boolean;
    for (auto &r : rows.rows)
        r[f] = r.value(f).toLongLong() != 0;
}

QString reservedLines()
{
    return QStringLiteral("(") + openlines::lines(openlines::Kind::Reserved) +
           QStringLiteral(") a join aa_goods d on d.goodsid = a.goodsid left join " VENDREL_UNIT_JOIN("f", "d"));
}

QString orderedLines()
{
    return QStringLiteral("(") + openlines::lines(openlines::Kind::OnOrder) +
           QStringLiteral(") a join aa_goods d on d.goodsid = a.goodsid left join " VENDREL_UNIT_JOIN("f", "d"));
}

// The columns of the open lines that a condition may name (alias a).
QList<gate::Column> lineColumns()
{
    using V = gate::ValueType;
    return {{QStringLiteral("goodsid"), V::Integer},      {QStringLiteral("storeid"), V::Integer},
            {QStringLiteral("qty"), V::Decimal, 0, 2},    {QStringLiteral("referbilltype"), V::Integer},
            {QStringLiteral("referbillid"), V::Integer},  {QStringLiteral("billcode"), V::Text, 50},
            {QStringLiteral("billdate"), V::DateTime},    {QStringLiteral("billtype"), V::Text, 50}};
}

const char *const kLineSelect =
    "a.billtype as by_billtype, a.billdate as by_billdate, a.billcode as by_billcode, d.tablecode as by_goodsno, "
    "d.name as by_goodsname, d.goodsmodal as by_goodsmodal, f.name as by_goodsunit, a.qty as by_qty, "
    "a.referbilltype as by_referbilltype, a.referbillid as by_referbillid, a.goodsid, a.storeid";
const char *const kLineColumns[] = {"by_billtype", "by_billdate", "by_billcode", "by_goodsno", "by_goodsname",
                                    "by_goodsmodal", "by_goodsunit", "by_qty", "by_referbilltype", "by_referbillid"};

QStringList lineColumnNames()
{
    QStringList l;
    for (const char *c : kLineColumns)
        l << QString::fromLatin1(c);
    return l;
}

Entry openLines(int number, QString (*from)())
{
    Entry e;
    e.number = number;
    e.select = QString::fromLatin1(kLineSelect);
    e.aliases = {{QStringLiteral("a"), QString(), lineColumns()}, {QStringLiteral("d"), QStringLiteral("aa_goods")}};
    e.orderBy = QStringLiteral("a.billdate, a.referbillid");
    // The lines of the stores the operator may see, as the goods' stock per store (37).
    e.scopes = {kStoreScope};
    e.paged = false;
    e.columns = lineColumnNames();
    e.fromText = from;
    return e;
}

// The goods catalogue: a the goods, b its class, c unit, d brand, e the class again
// (the fuzzy search's further names), g default store, h default manufacturer. The
// costs and the stock value at cost are withheld under 2702602.
Entry goodsCatalogue()
{
    return Entry{
        .number = 43,
        .select =
            "a.*, b.name as by_goodstype, c.name as by_goodsunit, d.name as by_goodsbrand, k.name as by_goodsgrade, "
            "l.name as by_goodscolor, h.name as by_goodsprovider, g.name as by_goodsstore, u.name as by_updateop",
        .from = "aa_goods a left join aa_goodstype b on b.goodstypeid = a.goodstypeid left join " VENDREL_UNIT_JOIN(
            "c",
            "a") " left join aa_brand d on d.brandid = a.brandid left join aa_goodstype e on e.goodstypeid = "
                 "a.goodstypeid "
                 "left join aa_store g on g.storeid = a.storeid left join aa_company h on h.companyid = a.providerid "
                 "left join aa_grade k on k.gradeid = a.gradeid left join aa_color l on l.colorid = a.colorid "
                 "left join aa_staff u on u.staffid = a.updateopid",
        .aliases = {{"a", "aa_goods"},
                    {"b", "aa_goodstype"},
                    {"c", "aa_unit"},
                    {"d", "aa_brand"},
                    {"e", "aa_goodstype"},
                    {"g", "aa_store"},
                    {"h", "aa_company"}},
        .orderBy = "a.goodsid",
        .columns = {"goodsid",          "tablecode",     "name",          "fullname",
                    "goodsmodal",       "storeid",       "selectflag",    "by_goodstype",
                    "by_goodsunit",     "by_goodsbrand", "by_goodsgrade", "by_goodscolor",
                    "by_goodsprovider", "by_goodsstore", "by_updateop",   "goodstock",
                    "wastestock",       "costprice",     "by_usedstock",  "by_orderstock",
                    "by_total",         "by_newprice"},
        .masked = {{QStringLiteral("2702602"), {"costprice", "costprice2", "by_total"}}},
        .completeRows = completeGoods};
}

const Registrar reg({
    goodsCatalogue(),
    // The total stock: the catalogue with the figures of an operator bound to stores
    // taken over his stores (the good and waste stock, the reservations, the goods on
    // order and the value), in his condition too (the hiding of zero stock), as the stock
    // per store, stock by store and the lines behind the figures list them to him. The
    // pickers and the cost adjustment read the company's figures of 43.
    [] {
        Entry e = goodsCatalogue();
        e.number = 1043;
        e.storeFigures = {{QStringLiteral("goodstock"), ownStock(true)},
                          {QStringLiteral("wastestock"), ownStock(false)}};
        e.completeRows = nullptr;
        e.completeStoreRows = completeGoodsIn;
        return e;
    }(),
    // The stock of a goods per store (the pickers' store panel, the editor's store grid):
    // a the stock row, b the store, c the storage place. The store's costs (current and
    // opening) are withheld under 2702602; he may not write the opening cost either
    // (aa_partstore's rule).
    {.number = 37,
     .select = QStringLiteral("a.*, b.name as by_store, c.name as by_storearea, %1, %2")
                   .arg(QString::fromUtf8(kStoreType), QString::fromUtf8(kCompanyFlag)),
     .from = "aa_partstore a join aa_store b on b.storeid = a.storeid "
             "left join aa_storearea c on c.storeareaid = a.storeareaid",
     .scopes = {kStoreScope},
     .aliases = {{"a", "aa_partstore"}, {"b", "aa_store"}, {"c", "aa_storearea"}},
     .orderBy = "a.storeid, a.partstoreid",
     .paged = false,
     .columns = {"partstoreid", "goodsid", "storeid", "stock", "maxstock", "minstock", "startcost", "startstock",
                 "startstate", "startbilldate", "storeareaid", "by_store", "by_storearea", "by_storetype",
                 "by_companyflag", "by_usedstock"},
     .masked = {{QStringLiteral("2702602"), {"costprice", "startcost"}}},
     .completeRows = completeStoreStock},
    // The parts of a goods: a the parts row, b the part.
    {.number = 38,
     .select = "a.*, b.tablecode as by_goodsno, b.name as by_goodsname, b.goodsmodal as by_goodsmodal, "
               "c.name as by_goodsunit",
     .from = "aa_dismountingconfig a join aa_goods b on b.goodsid = a.goodsid2 left join " VENDREL_UNIT_JOIN("c", "b"),
     .aliases = {{"a", "aa_dismountingconfig"}, {"b", "aa_goods"}},
     .orderBy = "a.dismountingconfigid",
     .paged = false,
     .columns = {"dismountingconfigid", "goodsid", "goodsid2", "qty", "by_goodsno", "by_goodsname", "by_goodsmodal",
                 "by_goodsunit"}},
    // The stock rows of a store for the stock bills' picker and the bill-row imports: a
    // the stock row, b the store, c the goods, e the goods class. The store's cost is
    // withheld under 2702602.
    {.number = 100,
     .select =
         "a.partstoreid, a.goodsid, a.storeid, a.storeareaid, a.stock, b.name as by_store, "
         "f.name as by_storearea, c.tablecode as by_goodsno, c.name as by_goodsname, c.goodsmodal as by_goodsmodal, "
         "n.name as by_unit, n.name as by_goodsunit, a.costprice as by_costprice, c.goodstock as by_goodstock",
     .from = "aa_partstore a join aa_store b on b.storeid = a.storeid join aa_goods c on c.goodsid = a.goodsid "
             "left join aa_goodstype e on e.goodstypeid = c.goodstypeid "
             "left join aa_storearea f on f.storeareaid = a.storeareaid left join " VENDREL_UNIT_JOIN("n", "c"),
     .scopes = {kStoreScope},
     .aliases = {{"a", "aa_partstore"}, {"b", "aa_store"}, {"c", "aa_goods"}, {"e", "aa_goodstype"}},
     .orderBy = "a.partstoreid",
     .columns = {"goodsid", "storeareaid", "stock", "by_selectflag", "by_store", "by_storearea", "by_goodsno",
                 "by_goodsname", "by_goodsmodal", "by_unit", "by_goodsunit", "by_costprice", "by_goodstock"},
     .masked = {{QStringLiteral("2702602"), {"by_costprice"}}},
     .completeRows = completeStoreRows},
    // Stock by store: a the stock row, b the store, c the storage place, d the goods,
    // e its class, f its unit, g its brand. The store's costs (current and opening) and
    // the stock value at cost are withheld under 2702602.
    {.number = 116,
     .select = QStringLiteral(
                   "a.*, %1, %2, b.name as by_store, c.name as by_storearea, d.tablecode as by_goodsno, "
                   "d.name as by_goodsname, d.providerno as by_providerno, k.name as by_goodscolor, "
                   "a.costprice as by_goodscostprice, d.goodsmodal as by_goodsmodal, e.name as by_goodstype, "
                   "f.name as by_goodsunit, g.name as by_goodsbrand")
                   .arg(QString::fromUtf8(kStoreType), QString::fromUtf8(kCompanyFlag)),
     .from = "aa_partstore a join aa_store b on b.storeid = a.storeid "
             "left join aa_storearea c on c.storeareaid = a.storeareaid join aa_goods d on d.goodsid = a.goodsid "
             "left join aa_goodstype e on e.goodstypeid = d.goodstypeid left join " VENDREL_UNIT_JOIN(
                 "f",
                 "d") " left join aa_brand g on g.brandid = d.brandid left join aa_color k on k.colorid = d.colorid",
     .scopes = {kStoreScope},
     .aliases = {{"a", "aa_partstore"},
                 {"b", "aa_store"},
                 {"c", "aa_storearea"},
                 {"d", "aa_goods"},
                 {"e", "aa_goodstype"},
                 {"f", "aa_unit"},
                 {"g", "aa_brand"}},
     .orderBy = "a.partstoreid",
     .columns = {"partstoreid",   "goodsid",        "storeid",           "stock",        "minstock",     "maxstock",
                 "by_storetype",  "by_companyflag", "by_store",          "by_storearea", "by_goodsno",   "by_goodsname",
                 "by_providerno", "by_goodscolor",  "by_goodscostprice", "by_total",     "by_usedstock", "by_goodstype",
                 "by_goodsmodal", "by_goodsunit",   "by_goodsbrand"},
     .masked = {{QStringLiteral("2702602"), {"costprice", "startcost", "by_goodscostprice", "by_total"}}},
     .completeRows = completeStockByStore},
    openLines(154, orderedLines),
    openLines(155, reservedLines),
    // The stored price rules.
    {.number = 157,
     .select = "a.*",
     .from = "aa_goodsadjustconfig a",
     .aliases = {{"a", "aa_goodsadjustconfig"}},
     .orderBy = "a.goodsadjustconfigid",
     .paged = false,
     .columns = {"goodsadjustconfigid", "selectflag", "pricename1", "pricename2", "separator", "price", "formula"},
     .completeRows = completeRules},
});

// ------------------------------------------------------------------ short stock

// The short-stock list asks for one of the four forms its check boxes build (minimum
// stock counted or not, goods on order counted or not); any other text is refused.
struct ShortForm {
    bool minStock = false;
    bool onOrder = false;
};

std::optional<ShortForm> shortForm(const QString &expression, const QString &condition)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString x = expression, c = condition;
    x.remove(blanks);
    c.remove(blanks);
    x = x.toLower();
    c = c.toLower();
    if (x == QLatin1String("(a.by_usedstock)-(a.goodstock)") && c == QLatin1String("(a.goodstock<a.by_usedstock)"))
        return ShortForm{};
    for (bool m : {false, true})
        for (bool o : {false, true}) {
            const QString ms = m ? QStringLiteral("a.by_minstock") : QStringLiteral("0");
            const QString os = o ? QStringLiteral("a.by_orderstock") : QStringLiteral("0");
            if (x == QStringLiteral("(a.by_usedstock+%1)-(a.goodstock+%2)").arg(ms, os) &&
                c == QStringLiteral("(a.goodstock+%1<a.by_usedstock+%2)").arg(os, ms))
                return ShortForm{m, o};
        }
    return std::nullopt;
}

// The stores of the operator of a report when he is bound to stores: the condition
// that a store "{store}" is one of his; empty for administrators and for operators bound
// to none (every store).
QString boundStores(Connection &db, const vendrel::server::servicerules::ReportRequest &q)
{
    if (q.administrator ||
        db.scalar(QStringLiteral("select count(*) from aa_staffstore where staffid = ?"), {q.operatorId})
                .toLongLong() == 0)
        return QString();
    return storeScope(QStringLiteral("{store}")).where.replace(QStringLiteral("{op}"), QString::number(q.operatorId));
}

RowPacket shortStock(Connection &db, const gate::Gate &, const vendrel::server::servicerules::ReportRequest &q)
{
    const auto form = shortForm(q.condition1, q.condition2);
    if (!form)
        throw vendrel::server::FragmentRefused(
            QStringLiteral("short-stock report refused: not one of the four forms of its list"));
    // The reservations, minimums, stock and goods on order are read at one moment: a sale
    // posted by another clerk between the reservations and the stock would take its goods
    // out of the stock and leave them reserved, short by what never was.
    const vendrel::db::OneMoment oneMoment(db);
    const auto names = {"goodsid",   "tablecode",     "name",         "goodsmodal",  "by_goodsunit",
                        "goodstock", "by_orderstock", "by_usedstock", "by_minstock", "by_shortstock",
                        "by_goodsprovider"};
    RowPacket out;
    out.fields << FieldDesc{QStringLiteral("selectflag"), FieldType::Boolean, 0};
    for (const char *c : names) {
        const QString n = QString::fromLatin1(c);
        const bool text = n == QLatin1String("tablecode") || n == QLatin1String("name") ||
                          n == QLatin1String("goodsmodal") || n == QLatin1String("by_goodsunit") ||
                          n == QLatin1String("by_goodsprovider");
        out.fields << FieldDesc{n, n == QLatin1String("goodsid") ? FieldType::Integer
                                   : text                        ? FieldType::String
                                                                 : FieldType::Decimal,
                                0};
    }
    // Short goods hold less than they need (reservations and, counted, the minimum of
    // the good stores in use) with what they have (good stock and, counted, goods on order;
    // these count only for goods short without them). The stock of every goods decides
    // which are short; only those are read in full. Every row shows its minimum and its
    // goods on order, whether the form counts them or not. Good stock is weighed against
    // what bills take out of it and met by what comes into it: the defective units that
    // waste handling, refurbishing or a waste transfer holds are not good stock's to
    // give, a purchase into a waste store brings none, and a transfer or requisition
    // between good stores holds units that stay in good stock.
    //
    // An operator bound to stores weighs what his stores hold against what they need: the
    // stock, reservations, minimums and goods on order of his good stores only, as the
    // total stock and its drill-downs show them to him.
    const QString stores = boundStores(db, q);
    QString ownStores = stores;
    ownStores.replace(QStringLiteral("{store}"), QStringLiteral("a.storeid"));
    const QString inStores = ownStores.isEmpty() ? QString() : QStringLiteral(" and ") + ownStores;
    const QHash<qint64, Decimal> used = openlines::allGoods(db, openlines::Kind::Reserved, true, stores);
    QHash<qint64, Decimal> minimum;
    for (const auto &r : db.query(QStringLiteral("select a.goodsid, a.minstock from aa_partstore a join aa_store b on "
                                                 "b.storeid = a.storeid where a.minstock <> 0 and b.typeflag = 0 and "
                                                 "b.useflag = 0") +
                                  inStores)
                             .rows)
        minimum[r.value(0).toLongLong()] += Decimal::fromVariant(r.value(1));
    const auto need = [&](qint64 id) { return used.value(id) + (form->minStock ? minimum.value(id) : Decimal()); };
    QList<qint64> candidates;
    QHash<qint64, Decimal> stocks;
    const QString stockOf =
        stores.isEmpty()
            ? QStringLiteral("select a.goodsid, a.goodstock from aa_goods a")
            : QStringLiteral("select g.goodsid, coalesce(sum(a.stock), 0) from aa_goods g left join (aa_partstore a "
                             "join aa_store b on b.storeid = a.storeid and b.typeflag = 0%1) on a.goodsid = g.goodsid "
                             "group by g.goodsid")
                  .arg(inStores);
    for (const auto &r : db.query(stockOf).rows) {
        const qint64 id = r.value(0).toLongLong();
        const Decimal stock = Decimal::fromVariant(r.value(1));
        if (stock < need(id)) {
            candidates << id;
            stocks.insert(id, stock);
        }
    }
    const QHash<qint64, Decimal> ordered =
        openlines::perGoods(db, openlines::Kind::OnOrder, candidates, std::nullopt, true, stores);
    const auto have = [&](qint64 id) {
        return stocks.value(id) + (form->onOrder ? ordered.value(id) : Decimal());
    };
    QVariantList shortIds;
    for (qint64 id : std::as_const(candidates))
        if (have(id) < need(id))
            shortIds << id;
    // The short goods in full, in runs of a bounded number of parameters.
    constexpr int kRun = 500;
    for (qsizetype from = 0; from < shortIds.size(); from += kRun) {
        const QVariantList run = shortIds.mid(from, kRun);
        const QString marks = QStringList(run.size(), QStringLiteral("?")).join(QLatin1Char(','));
        for (const auto &r : db.query(QStringLiteral("select a.goodsid, a.tablecode, a.name, a.goodsmodal, c.name, h.name "
                                                     "from aa_goods a left join " VENDREL_UNIT_JOIN("c", "a") " left join "
                                                     "aa_company h on h.companyid = a.providerid where a.goodsid in (") +
                                          marks + QLatin1Char(')'),
                                      run)
                                 .rows) {
            const qint64 id = r.value(0).toLongLong();
            out.rows.append({false, id, r.value(1), r.value(2), r.value(3), r.value(4), stocks.value(id).toDouble(),
                             ordered.value(id).toDouble(), used.value(id).toDouble(), minimum.value(id).toDouble(),
                             (need(id) - have(id)).toDouble(), r.value(5)});
        }
    }
    // By code, then by id.
    std::vector<std::pair<QString, qint64>> order;
    order.reserve(size_t(out.rows.size()));
    for (qsizetype i = 0; i < out.rows.size(); ++i)
        order.emplace_back(out.rows[i].value(2).toString(), i);
    std::sort(order.begin(), order.end(), [&out](const auto &a, const auto &b) {
        const int c = QString::compare(a.first, b.first);
        return c != 0 ? c < 0 : out.rows[a.second].value(1).toLongLong() < out.rows[b.second].value(1).toLongLong();
    });
    QVector<QVector<QVariant>> sorted;
    sorted.reserve(out.rows.size());
    for (const auto &o : order)
        sorted.append(std::move(out.rows[o.second]));
    out.rows = std::move(sorted);
    return out;
}

const vendrel::server::servicerules::ReportRegistrar shortStockReport(9, 0, shortStock);

} // namespace
