// SPDX-License-Identifier: GPL-3.0-or-later
// Stock conversions: scrap/refurbish bills (family 2, kind 4) and dismantle/assemble
// bills (kind 3). Both move stock only at their audit, through the stock ledger, and
// take it back at the un-audit; only open bills change or are deleted.
// - Scrap (billtype 0) moves the rows from the good-goods store (outstoreid) into the
//   waste store (instoreid); refurbish (1) the other way; at the source store's cost.
// - Dismantle (billtype 0) takes the head goods out of the bill's store at its cost and
//   spreads that value over the components by their row amounts, quantity × price (by quantity when the
//   amounts add up to nothing, or one is below 0), each entering its row's store;
//   assemble (1) takes the components out at their stores' costs and brings the head
//   in at their total, refused when that is no value a store holds (10^14 or more).
//   Prices and amounts stored on the bill are the ledger's: each line's, as the journal
//   booked it (a unit price to 4 places may book a value a little off the one meant).
//   No component row is the head goods itself.
// - A conversion takes out of a store only what it holds, also of goods that may go below
//   zero (losestock), and its un-audit takes back out only what is still there.
// - An open bill reserves what its audit takes out (the stock views' kinds 7 dismantle,
//   8 assemble, 9 scrap/refurbish): a dismantle its head in the bill's store, an assembly
//   its components in their stores, a scrap its rows in the good-goods store, a refurbish
//   in the waste store.
// - An operator assigned to stores makes, changes, deletes, audits and un-audits only the
//   bills whose every store is one of his.
#include "server/core/admission.h"
#include "server/core/billregistry.h"
#include "server/core/openlines.h"
#include "server/core/procedures.h"
#include "server/core/session.h"
#include "server/core/stockledger.h"
#include "server/procs/stock_kinds.h"

#include <algorithm>
#include <functional>

namespace vendrel::server::stockconversions {

namespace {

const QString kNoBill = QStringLiteral("单据不存在，请刷新后重试！");
const QString kBadBillType = QStringLiteral("单据类型错误！");
const QString kNoOutStore = QStringLiteral("良品仓库不能为空，请重新选择！");
const QString kNoInStore = QStringLiteral("废品仓库不能为空，请重新选择！");
const QString kNoStore = QStringLiteral("仓库不能为空，请重新选择！");
const QString kNoGoods = QStringLiteral("产品不存在！");
const QString kGoodsStopped = QStringLiteral("产品【%1】已停用！");
const QString kNotDismountable = QStringLiteral("产品【%1】不是可拆卸组装的产品！");
const QString kBadQty = QStringLiteral("产品【%1】的数量必须大于零！");
const QString kValueTooLarge = QStringLiteral("【%1】库存金额太大！");
const QString kTypeFixed = QStringLiteral("单据类型不能修改！");
const QString kPartIsHead = QStringLiteral("配件【%1】不能是产品本身！");
const QString kShortReversal = QStringLiteral("库存不足，不能反审核！");
// The header remark's width in bytes as the entries count them (a Chinese character two).
constexpr int kRemarkBytes = 100;

// ---------------------------------------------------------------- shared checks

// The bill type stays as the bill was made (its editor shows it and cannot change it):
// each change of a bill notes its type as stored before (beforeChange), and the header's
// check after a change refuses another one.
QString typeKey(const char *header, qint64 id)
{
    return QStringLiteral("%1.type:%2").arg(QLatin1String(header)).arg(id);
}

std::function<void(ProcCall &, qint64)> rememberType(const char *header, const char *key)
{
    return [=](ProcCall &p, qint64 id) {
        stockbills::rememberKept(
            typeKey(header, id),
            {p.db.scalar(
                QStringLiteral("select billtype from %1 where %2 = ?").arg(QLatin1String(header), QLatin1String(key)),
                {id})});
    };
}

void keepType(const char *header, qint64 id, int type)
{
    if (!stockbills::keptAsBefore(typeKey(header, id), {type}))
        throw bills::BillRefused(kTypeFixed);
}

// A bill is changed and deleted only by an operator of every store it names as it stands
// (its audit moves stock in each of them): a clerk kept to other stores neither adds,
// changes nor deletes its rows, nor deletes it. The stores are read by one statement
// over the header (and the rows), each id once, at the first change of the bill in a
// call: the rows a save adds or changes after it are checked by their own store, so
// that a long bill's rows do not read all rows before them.
void storesOfOperator(ProcCall &p, const char *header, const QString &sql, qint64 id)
{
    auto &memo = bills::callMemo();
    const QString key = QStringLiteral("%1.stores:%2").arg(QLatin1String(header)).arg(id);
    if (memo.contains(key))
        return;
    stockbills::refuseOthersStores(p, sql, {id, id});
    memo.insert(key, true);
}

// Before a change: the type as stored and the stores of the operator.
std::function<void(ProcCall &, qint64)> beforeChange(const char *header, const char *key,
                                                     std::function<void(ProcCall &, qint64)> stores)
{
    return [remember = rememberType(header, key), stores](ProcCall &p, qint64 id) {
        stores(p, id);
        remember(p, id);
    };
}

// Goods in use (and dismountable when asked) in a quantity above 0 that its column
// holds; answers their name.
QString checkGoods(ProcCall &p, qint64 goodsId, const QVariant &qty, bool dismountable = false)
{
    const RowPacket r =
        p.db.query(QStringLiteral("select name, useflag, dismounting from aa_goods where goodsid = ?"), {goodsId});
    if (r.rows.isEmpty())
        throw bills::BillRefused(kNoGoods);
    const auto &g = r.rows.first();
    if (g.value(1).toInt() != 0)
        throw bills::BillRefused(kGoodsStopped.arg(g.value(0).toString()));
    if (dismountable && g.value(2).toInt() != 1)
        throw bills::BillRefused(kNotDismountable.arg(g.value(0).toString()));
    const QString name = g.value(0).toString();
    if (!stockbills::rowFigure(qty, name).isPositive())
        throw bills::BillRefused(kBadQty.arg(name));
    return name;
}

// The un-audit takes out again what the bill brought into each store; like the audit it
// takes no more than the store holds, whatever the goods allow.
std::function<void(ProcCall &, qint64)> broughtInIsThere(int kind)
{
    return [kind](ProcCall &p, qint64 id) {
        const RowPacket r = p.db.query(
            QStringLiteral("select j.goodsid, j.storeid, sum(j.qty), coalesce(max(s.stock), 0) from st_stockjournal j "
                           "left join aa_partstore s on s.goodsid = j.goodsid and s.storeid = j.storeid where "
                           "j.family = ? and j.kind = ? and j.billid = ? group by j.goodsid, j.storeid"),
            {bills::Stock, kind, id});
        for (const auto &line : r.rows) {
            const Decimal in = Decimal::fromVariant(line.value(2)).rounded(Decimal::kQuantityPlaces);
            if (in.isPositive() && Decimal::fromVariant(line.value(3)).rounded(Decimal::kQuantityPlaces) < in)
                throw bills::BillRefused(kShortReversal);
        }
    };
}

// What the ledger booked for a line of the bill, out of a store (out) or into one: its
// unit price and its amount (unsigned), which the bill then shows. The lines into a store
// carry the value meant (Movement::value), which a unit price to 4 places does not always
// give (1.2345 over 7 parts is 0.1764 each, 1.2348 for the 7), so the bill shows the
// amount booked and its price per unit.
struct Booked {
    Decimal price, amount;
};
// Posts the move and answers what the ledger booked for it, the amount unsigned.
Booked post(ProcCall &p, const stock::Movement &m)
{
    const stock::Booking b = stockbills::postOrRefuse(p, m);
    return {b.price, b.amount.isNegative() ? -b.amount : b.amount};
}

// ---------------------------------------------------------------- scrap and refurbish

constexpr int kRecondition = 4;

struct Stores {
    int billType;
    qint64 good, waste;
};
Stores reconditionStores(ProcCall &p, qint64 id)
{
    const RowPacket r = p.db.query(
        QStringLiteral("select billtype, outstoreid, instoreid from st_disrecondition where disreconditionid = ?"),
        {id});
    if (r.rows.isEmpty())
        throw bills::BillRefused(kNoBill);
    return {r.rows.first().value(0).toInt(), r.rows.first().value(1).toLongLong(),
            r.rows.first().value(2).toLongLong()};
}

void reconditionStoresOfOperator(ProcCall &p, qint64 id)
{
    storesOfOperator(p, "st_disrecondition",
                     QStringLiteral("select outstoreid from st_disrecondition where disreconditionid = ? union "
                                    "select instoreid from st_disrecondition where disreconditionid = ?"),
                     id);
}

void reconditionHeader(ProcCall &p, qint64 id)
{
    const Stores s = reconditionStores(p, id);
    if (s.billType != 0 && s.billType != 1)
        throw bills::BillRefused(kBadBillType);
    keepType("st_disrecondition", id, s.billType);
    stockbills::checkStore(p, s.good, 0, kNoOutStore);
    stockbills::checkStore(p, s.waste, 1, kNoInStore);
}

// A row: goods in use in a quantity above 0, at a price of at least 0; its amount is
// the server's, quantity × price until the audit writes the ledger's.
void reconditionRow(ProcCall &p, qint64, qint64 rowId)
{
    const RowPacket r = p.db.query(QStringLiteral("select goodsid, qty, price from st_disreconditiondetail where "
                                                  "disreconditiondetailid = ?"),
                                   {rowId});
    if (r.rows.isEmpty())
        throw bills::BillRefused(kNoGoods);
    const auto &row = r.rows.first();
    const QString name = checkGoods(p, row.value(0).toLongLong(), row.value(1));
    const Decimal price = stockbills::rowFigure(row.value(2), name);
    if (price.isNegative())
        throw bills::BillRefused(stock::kNegativePrice.arg(name));
    const Decimal amount = stockbills::rowProduct(stockbills::rowFigure(row.value(1), name), price, name);
    p.db.exec(QStringLiteral("update st_disreconditiondetail set goodsamount = ? where disreconditiondetailid = ?"),
              {amount.toVariant(), rowId});
}

// Each row leaves its source store at its cost and enters the other at that value.
void reconditionMove(ProcCall &p, qint64 id)
{
    const Stores s = reconditionStores(p, id);
    const qint64 from = s.billType == 0 ? s.good : s.waste, to = s.billType == 0 ? s.waste : s.good;
    const RowPacket rows = p.db.query(QStringLiteral("select disreconditiondetailid, goodsid, qty from "
                                                     "st_disreconditiondetail where disreconditionid = ? "
                                                     "order by disreconditiondetailid"),
                                      {id});
    for (const auto &r : rows.rows) {
        const qint64 rowId = r.value(0).toLongLong(), goods = r.value(1).toLongLong();
        const Decimal qty = Decimal::fromVariant(r.value(2));
        stockbills::requireStoreHolds(p, goods, from, qty);
        const Booked left = post(p, {.family = bills::Stock,
                                     .kind = kRecondition,
                                     .billId = id,
                                     .rowId = rowId,
                                     .goodsId = goods,
                                     .storeId = from,
                                     .qty = -qty,
                                     .price = {}});
        post(p, {.family = bills::Stock,
                 .kind = kRecondition,
                 .billId = id,
                 .rowId = rowId,
                 .goodsId = goods,
                 .storeId = to,
                 .qty = qty,
                 .price = left.price,
                 .value = left.amount});
        p.db.exec(QStringLiteral("update st_disreconditiondetail set price = ?, goodsamount = ? where "
                                 "disreconditiondetailid = ?"),
                  {left.price.toVariant(), left.amount.toVariant(), rowId});
    }
}

// ---------------------------------------------------------------- dismantle and assemble

constexpr int kCombine = 3;

struct CombineHead {
    int billType;
    qint64 store, goods;
    QVariant qty, price;
};
CombineHead combineHead(ProcCall &p, qint64 id)
{
    const RowPacket r = p.db.query(
        QStringLiteral("select billtype, storeid, goodsid, qty, price from st_discombin where discombinid = ?"), {id});
    if (r.rows.isEmpty())
        throw bills::BillRefused(kNoBill);
    const auto &h = r.rows.first();
    return {h.value(0).toInt(), h.value(1).toLongLong(), h.value(2).toLongLong(), h.value(3), h.value(4)};
}

void combineStoresOfOperator(ProcCall &p, qint64 id)
{
    storesOfOperator(p, "st_discombin",
                     QStringLiteral("select storeid from st_discombin where discombinid = ? union select storeid from "
                                    "st_discombindetail where discombinid = ?"),
                     id);
}

// A dismountable head in use in a quantity above 0, at a price of at least 0, in a store
// of the operator's. Its amount is the server's: quantity × price while the bill is open
// (the entry shows it, but never sends it), the ledger's from the audit on.
void combineHeader(ProcCall &p, qint64 id)
{
    const CombineHead h = combineHead(p, id);
    if (h.billType != 0 && h.billType != 1)
        throw bills::BillRefused(kBadBillType);
    keepType("st_discombin", id, h.billType);
    stockbills::checkStore(p, h.store, -1, kNoStore);
    const QString name = checkGoods(p, h.goods, h.qty, true);
    // No row is the head itself: taking a set apart into sets (or building one from
    // itself) would make the goods out of nothing, however its value is spread.
    if (p.db.scalar(QStringLiteral("select count(*) from st_discombindetail where discombinid = ? and goodsid = ?"),
                    {id, h.goods})
            .toLongLong() > 0)
        throw bills::BillRefused(kPartIsHead.arg(name));
    const Decimal price = stockbills::rowFigure(h.price, name);
    if (price.isNegative())
        throw bills::BillRefused(stock::kNegativePrice.arg(name));
    const Decimal amount = stockbills::rowProduct(stockbills::rowFigure(h.qty, name), price, name);
    p.db.exec(QStringLiteral("update st_discombin set goodsamount = ? where discombinid = ?"),
              {amount.toVariant(), id});
}

// A component row: goods in use other than the head, in a quantity above 0, a store of
// the operator's, and a price of at least 0. Its amount is the server's, quantity × price
// until the audit writes the ledger's: a dismantle spreads the head's value by the rows'
// amounts, which thus follow what the rows show, never a figure a client sends beside them.
void combineRow(ProcCall &p, qint64, qint64 rowId)
{
    const RowPacket r = p.db.query(QStringLiteral("select d.goodsid, d.qty, d.storeid, d.price, h.goodsid "
                                                  "from st_discombindetail d join st_discombin h on h.discombinid = "
                                                  "d.discombinid where d.discombindetailid = ?"),
                                   {rowId});
    if (r.rows.isEmpty())
        throw bills::BillRefused(kNoGoods);
    const auto &row = r.rows.first();
    const QString name = checkGoods(p, row.value(0).toLongLong(), row.value(1));
    if (row.value(0).toLongLong() == row.value(4).toLongLong())
        throw bills::BillRefused(kPartIsHead.arg(name));
    stockbills::checkStore(p, row.value(2).toLongLong(), -1, kNoStore);
    const Decimal price = stockbills::rowFigure(row.value(3), name);
    if (price.isNegative())
        throw bills::BillRefused(stock::kNegativePrice.arg(name));
    const Decimal amount = stockbills::rowProduct(stockbills::rowFigure(row.value(1), name), price, name);
    p.db.exec(QStringLiteral("update st_discombindetail set goodsamount = ? where discombindetailid = ?"),
              {amount.toVariant(), rowId});
}

// The sum of figures in 128 bits: a bill's many amounts, each below 10^14, may add up
// beyond 64.
__int128 unitsSum(const QList<Decimal> &figures)
{
    __int128 sum = 0;
    for (const Decimal &f : figures)
        sum += f.units();
    return sum;
}

// value × weight ÷ sum (0 <= weight <= sum, sum > 0) rounded half up to the places of
// money. The product of a value and a weight of stored figures lies beyond 64 bits, so it
// is taken in 128; the share itself is no larger than the value.
Decimal shareOf(const Decimal &value, const Decimal &weight, __int128 sum)
{
    const __int128 n = __int128(value.units()) * weight.units();
    __int128 q = n / sum;
    const __int128 r = n % sum;
    if (r != 0 && (r < 0 ? -r : r) * 2 >= sum)
        q += n < 0 ? -1 : 1;
    return Decimal::fromUnits(qint64(q));
}

// The shares of a value of at least 0 over weights of at least 0 with a sum above 0, to
// the places of money, none below 0; the last share takes what rounding left. Where the
// shares before it, each rounded half up, came to more than the value (123.4565 over
// 30, 70 and 0 gives 37.0370 and 86.4196, and the part of weight 0 would enter at
// -0.0001), each share is the value's part rounded down and the units left over go one
// each to the shares that rounding down cut most, the first of equal ones first.
QList<Decimal> spread(const Decimal &value, const QList<Decimal> &weights)
{
    const __int128 sum = unitsSum(weights);
    QList<Decimal> out;
    Decimal given;
    for (qsizetype i = 0; i < weights.size(); ++i) {
        const Decimal share = i + 1 == weights.size() ? value - given : shareOf(value, weights[i], sum);
        out << share;
        given = given + share;
    }
    if (out.isEmpty() || !out.last().isNegative())
        return out;
    QList<qint64> units;
    QList<std::pair<__int128, qsizetype>> cut; // what rounding down cut, by share
    qint64 left = value.units();
    for (qsizetype i = 0; i < weights.size(); ++i) {
        const __int128 n = __int128(value.units()) * weights[i].units();
        units << qint64(n / sum);
        cut.append({n % sum, i});
        left -= units.last();
    }
    std::stable_sort(cut.begin(), cut.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (qsizetype k = 0; k < cut.size() && left > 0; ++k, --left)
        ++units[cut[k].second];
    out.clear();
    for (qint64 u : units)
        out << Decimal::fromUnits(u);
    return out;
}

void combineMove(ProcCall &p, qint64 id)
{
    const CombineHead h = combineHead(p, id);
    const Decimal headQty = Decimal::fromVariant(h.qty);
    const RowPacket rows =
        p.db.query(QStringLiteral("select discombindetailid, goodsid, storeid, qty, goodsamount from "
                                  "st_discombindetail where discombinid = ? order by discombindetailid"),
                   {id});
    for (const auto &r : rows.rows)
        checkGoods(p, r.value(1).toLongLong(), r.value(3));
    // A row keeps the price and value the ledger booked for it.
    const auto keepRow = [&](const QVariant &rowId, const Booked &part) {
        p.db.exec(
            QStringLiteral("update st_discombindetail set price = ?, goodsamount = ? where discombindetailid = ?"),
            {part.price.toVariant(), part.amount.toVariant(), rowId});
    };
    Decimal headValue;
    Booked head;
    if (h.billType == 0) {
        stockbills::requireStoreHolds(p, h.goods, h.store, headQty);
        head = post(p, {.family = bills::Stock,
                        .kind = kCombine,
                        .billId = id,
                        .rowId = 0,
                        .goodsId = h.goods,
                        .storeId = h.store,
                        .qty = -headQty,
                        .price = {}});
        headValue = head.amount;
        // Weights by quantity unless the amounts share a positive total with none below 0
        // (a row saved before its amount was checked): no component enters below 0.
        QList<Decimal> amounts, quantities;
        bool byAmount = true;
        for (const auto &r : rows.rows) {
            amounts << Decimal::fromVariant(r.value(4));
            quantities << Decimal::fromVariant(r.value(3));
            byAmount = byAmount && !amounts.last().isNegative();
        }
        const QList<Decimal> shares = spread(headValue, byAmount && unitsSum(amounts) > 0 ? amounts : quantities);
        for (qsizetype i = 0; i < rows.rows.size(); ++i) {
            const auto &r = rows.rows[i];
            const Decimal qty = quantities[i];
            const Decimal price = shares[i].divided(qty, Decimal::kPricePlaces).value_or(Decimal());
            const Booked part = post(p, {.family = bills::Stock,
                                         .kind = kCombine,
                                         .billId = id,
                                         .rowId = r.value(0).toLongLong(),
                                         .goodsId = r.value(1).toLongLong(),
                                         .storeId = r.value(2).toLongLong(),
                                         .qty = qty,
                                         .price = price,
                                         .value = shares[i]});
            keepRow(r.value(0), part);
        }
    } else {
        for (const auto &r : rows.rows) {
            const qint64 rowId = r.value(0).toLongLong();
            const Decimal qty = Decimal::fromVariant(r.value(3));
            stockbills::requireStoreHolds(p, r.value(1).toLongLong(), r.value(2).toLongLong(), qty);
            const Booked part = post(p, {.family = bills::Stock,
                                         .kind = kCombine,
                                         .billId = id,
                                         .rowId = rowId,
                                         .goodsId = r.value(1).toLongLong(),
                                         .storeId = r.value(2).toLongLong(),
                                         .qty = -qty,
                                         .price = {}});
            headValue = headValue + part.amount;
            // Each part's value lies below 10^14, so two never wrap; the set's value must be
            // one a store holds, as the ledger asks of every value it books.
            if (!Decimal::storable(headValue))
                throw bills::BillRefused(kValueTooLarge.arg(
                    p.db.scalar(QStringLiteral("select coalesce(fullname, name) from aa_goods where goodsid = ?"),
                                {h.goods})
                        .toString()));
            keepRow(rowId, part);
        }
        head = post(p, {.family = bills::Stock,
                        .kind = kCombine,
                        .billId = id,
                        .rowId = 0,
                        .goodsId = h.goods,
                        .storeId = h.store,
                        .qty = headQty,
                        .price = headValue.divided(headQty, Decimal::kPricePlaces).value_or(Decimal()),
                        .value = headValue});
    }
    p.db.exec(QStringLiteral("update st_discombin set price = ?, goodsamount = ? where discombinid = ?"),
              {head.price.toVariant(), head.amount.toVariant(), id});
}

struct Registration {
    Registration()
    {
        stockbills::registerOwnKind(
            {.kind = kRecondition,
             .name = "st_disrecondition",
             .codeSeries = 25,
             .tables = stockbills::ownTables("st_disrecondition", "disreconditionid", "st_disreconditiondetail",
                                             "disreconditiondetailid"),
             .checkHeader = reconditionHeader,
             .checkRow = reconditionRow,
             .beforeChange = beforeChange("st_disrecondition", "disreconditionid", reconditionStoresOfOperator),
             .beforeRemove = reconditionStoresOfOperator,
             .move = reconditionMove,
             .undo = broughtInIsThere(kRecondition),
             .remarkBytes = kRemarkBytes,
             .lookups = {bills::lookups::kDepartment, bills::lookups::kSalesman}});
        // The head's price, like the rows' prices, comes from the client until the audit
        // writes the ledger's (the amounts are quantity × price); a dismantle spreads the
        // head's value by the rows' amounts.
        const bills::BillTables combine =
            stockbills::ownTables("st_discombin", "discombinid", "st_discombindetail", "discombindetailid");
        stockbills::registerOwnKind(
            {.kind = kCombine,
             .name = "st_discombin",
             .codeSeries = 24,
             .tables = combine,
             .checkHeader = combineHeader,
             .checkRow = combineRow,
             .beforeChange = beforeChange("st_discombin", "discombinid", combineStoresOfOperator),
             .beforeRemove = combineStoresOfOperator,
             .move = combineMove,
             .undo = broughtInIsThere(kCombine),
             .remarkBytes = kRemarkBytes,
             .lookups = {bills::lookups::kDepartment, bills::lookups::kSalesman}});
    }
};
const Registration registration;

const openlines::Registrar reserved({
    {.name = QStringLiteral("st_discombin"),
     .kind = openlines::Kind::Reserved,
     .referBillType = 7,
     .from = QStringLiteral("st_discombin h"),
     .where = QStringLiteral("h.billstate = 0 and h.billtype = 0"),
     .goods = QStringLiteral("h.goodsid"),
     .store = QStringLiteral("h.storeid"),
     .qty = QStringLiteral("h.qty"),
     .billId = QStringLiteral("h.discombinid"),
     .billCode = QStringLiteral("h.billcode"),
     .billDate = QStringLiteral("h.billdate"),
     .billType = QStringLiteral("'拆卸单'")},
    {.name = QStringLiteral("st_discombindetail"),
     .kind = openlines::Kind::Reserved,
     .referBillType = 8,
     .from = QStringLiteral("st_discombindetail d join st_discombin h on h.discombinid = d.discombinid"),
     .where = QStringLiteral("h.billstate = 0 and h.billtype = 1"),
     .goods = QStringLiteral("d.goodsid"),
     .store = QStringLiteral("d.storeid"),
     .qty = QStringLiteral("d.qty"),
     .billId = QStringLiteral("h.discombinid"),
     .billCode = QStringLiteral("h.billcode"),
     .billDate = QStringLiteral("h.billdate"),
     .billType = QStringLiteral("'组装单'")},
    {.name = QStringLiteral("st_disrecondition"),
     .kind = openlines::Kind::Reserved,
     .referBillType = 9,
     .from = QStringLiteral("st_disreconditiondetail d join st_disrecondition h on h.disreconditionid = "
                            "d.disreconditionid"),
     .where = QStringLiteral("h.billstate = 0"),
     .goods = QStringLiteral("d.goodsid"),
     .store = QStringLiteral("case h.billtype when 0 then h.outstoreid else h.instoreid end"),
     .qty = QStringLiteral("d.qty"),
     .billId = QStringLiteral("h.disreconditionid"),
     .billCode = QStringLiteral("h.billcode"),
     .billDate = QStringLiteral("h.billdate"),
     .billType = QStringLiteral("case h.billtype when 0 then '报废单' else '翻新单' end")},
});

} // namespace

} // namespace vendrel::server::stockconversions
