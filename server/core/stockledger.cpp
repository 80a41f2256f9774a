// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/core/stockledger.h"

#include "common/datetext.h"
#include "server/core/accountsettings.h"
#include "server/core/admission.h"
#include "server/core/frame.h"
#include "server/core/openlines.h"
#include "server/core/procedures.h"
#include "server/core/session.h"
#include "server/core/tableregistry.h"

#include <QHash>
#include <QSet>

namespace vendrel::server::stock {

namespace {

const QString kZeroQuantity = QStringLiteral("出入库数量不能为零！");
const QString kNoStore = QStringLiteral("仓库不存在！");
const QString kStoreStopped = QStringLiteral("仓库【%1】已停用！");
const QString kNoGoods = QStringLiteral("产品不存在！");
const QString kNotAssigned = QStringLiteral("您没有该仓库的操作权限！");
const QString kShort = QStringLiteral("【%1】库存不足！");
const QString kStockTooLarge = QStringLiteral("【%1】库存数量太大！");
const QString kValueTooLarge = QStringLiteral("【%1】库存金额太大！");
const QString kShortReversal = QStringLiteral("库存不足，不能反审核！");
const QString kRevaluedSince = QStringLiteral("该产品调价后已有库存变动，不能反审核！");
const QString kNegativeCost = QStringLiteral("调后单价不能小于零！");
const QString kLocked = QStringLiteral("产品【%1】在仓库【%2】的可用库存(%3)不足，占用库存已锁定！");

thread_local LockedStock *t_locked = nullptr;

QHash<QString, ReversalGuard> &guards()
{
    static QHash<QString, ReversalGuard> g;
    return g;
}

// The journal's totals of a goods in a store (st_stocktotal; none yet: stored false).
struct Totals {
    bool stored = false;
    Decimal qty, amount;
    qint64 lines = 0;
};

// The totals read as the columns qty, amount, lines from column `at` on (null: none).
Totals totalsOf(const QVector<QVariant> &row, int at)
{
    if (row.value(at + 2).isNull())
        return {};
    return {true, Decimal::fromVariant(row.value(at)), Decimal::fromVariant(row.value(at + 1)),
            row.value(at + 2).toLongLong()};
}

// The totals t moved by a line written (lines 1) or taken back (-1), or by a revaluation
// line that moves no value (0).
void moveTotals(db::Connection &db, qint64 goods, qint64 store, Totals &t, const Decimal &qty, const Decimal &amount,
                int lines)
{
    t.qty += qty;
    t.amount += amount;
    t.lines += lines;
    const QVariantList values = {t.qty.toVariant(), t.amount.toVariant(), t.lines, goods, store};
    if (t.stored)
        db.exec(
            QStringLiteral("update st_stocktotal set qty = ?, amount = ?, lines = ? where goodsid = ? and storeid = ?"),
            values);
    else
        db.exec(
            QStringLiteral("insert into st_stocktotal (qty, amount, lines, goodsid, storeid) values (?, ?, ?, ?, ?)"),
            values);
    t.stored = true;
}

// The same where the totals are not read yet.
void total(db::Connection &db, qint64 goods, qint64 store, const Decimal &qty, const Decimal &amount, int lines)
{
    const RowPacket rows =
        db.query(QStringLiteral("select qty, amount, lines from st_stocktotal where goodsid = ? and storeid = ?"),
                 {goods, store});
    Totals t = rows.rows.isEmpty() ? Totals{} : totalsOf(rows.rows.first(), 0);
    moveTotals(db, goods, store, t, qty, amount, lines);
}

// The goods with its row in one store (none yet: partstoreid 0) and the journal's totals
// there.
struct Position {
    QString name;
    bool negativeAllowed = false;
    Decimal goodStock, wasteStock, goodsCost;
    qint64 partStoreId = 0;
    Decimal stock, cost;
    Totals totals;
};

std::optional<Position> position(db::Connection &db, qint64 goods, qint64 store)
{
    const RowPacket rows = db.query(
        QStringLiteral("select coalesce(g.fullname, g.name), g.losestock, g.goodstock, g.wastestock, g.costprice, "
                       "p.partstoreid, p.stock, p.costprice, t.qty, t.amount, t.lines from aa_goods g "
                       "left join aa_partstore p on p.goodsid = g.goodsid and p.storeid = ? "
                       "left join st_stocktotal t on t.goodsid = g.goodsid and t.storeid = ? where g.goodsid = ?"),
        {store, store, goods});
    if (rows.rows.isEmpty())
        return std::nullopt;
    const auto &r = rows.rows.first();
    Position p;
    p.name = r.value(0).toString();
    p.negativeAllowed = r.value(1).toLongLong() != 0;
    p.goodStock = Decimal::fromVariant(r.value(2));
    p.wasteStock = Decimal::fromVariant(r.value(3));
    p.goodsCost = Decimal::fromVariant(r.value(4));
    p.partStoreId = r.value(5).toLongLong();
    p.stock = Decimal::fromVariant(r.value(6));
    p.cost = Decimal::fromVariant(r.value(7));
    p.totals = totalsOf(r, 8);
    return p;
}

// The goods' cost: the average over its stores of good goods that hold stock (a store
// below zero would pull the average down, even below zero); the given cost of the moved
// store when none holds any.
Decimal goodsCost(db::Connection &db, qint64 goods, Decimal fallback)
{
    Decimal value, qty;
    for (const auto &r : db.query(QStringLiteral("select a.stock, a.costprice from aa_partstore a join aa_store b on "
                                                 "b.storeid = a.storeid where a.goodsid = ? and b.typeflag = 0 and a.stock > 0"),
                                  {goods})
                             .rows) {
        const Decimal q = Decimal::fromVariant(r.value(0));
        value += q.times(Decimal::fromVariant(r.value(1)));
        qty += q;
    }
    if (!qty.isPositive())
        return fallback;
    return value.divided(qty, Decimal::kPricePlaces).value_or(fallback);
}

// The new stock and cost of a store row and the goods after a change of qty with
// the given value (signed) that left the store at newCost. The goods' cost, when no good
// store holds stock, is goodsFallback where given (a reversal: the goods' cost before
// the line), else newCost.
void book(db::Connection &db, qint64 goods, qint64 store, bool waste, Position &pos, Decimal qty, Decimal newCost,
          const std::optional<Decimal> &goodsFallback = std::nullopt)
{
    const Decimal newStock = pos.stock + qty;
    if (pos.partStoreId == 0)
        pos.partStoreId = db.insert(QStringLiteral("insert into aa_partstore (goodsid, storeid, stock, costprice) values (?, ?, ?, ?)"),
                                    {goods, store, newStock.toVariant(), newCost.toVariant()},
                                    QStringLiteral("partstoreid"));
    else
        db.exec(QStringLiteral("update aa_partstore set stock = ?, costprice = ? where partstoreid = ?"),
                {newStock.toVariant(), newCost.toVariant(), pos.partStoreId});
    pos.stock = newStock;
    pos.cost = newCost;
    if (waste) {
        pos.wasteStock += qty;
        db.exec(QStringLiteral("update aa_goods set wastestock = ? where goodsid = ?"), {pos.wasteStock.toVariant(), goods});
    } else {
        pos.goodStock += qty;
        pos.goodsCost = goodsCost(db, goods, goodsFallback.value_or(newCost));
        db.exec(QStringLiteral("update aa_goods set goodstock = ?, costprice = ? where goodsid = ?"),
                {pos.goodStock.toVariant(), pos.goodsCost.toVariant(), goods});
    }
}

struct Store {
    QString name;
    bool waste = false;
    bool stopped = false;
};

std::optional<Store> storeOf(db::Connection &db, qint64 id)
{
    const RowPacket rows = db.query(QStringLiteral("select name, typeflag, useflag from aa_store where storeid = ?"), {id});
    if (rows.rows.isEmpty())
        return std::nullopt;
    return Store{rows.rows.first().value(0).toString(), rows.rows.first().value(1).toLongLong() != 0,
                 rows.rows.first().value(2).toLongLong() != 0};
}

Actor actorOf(Session *s, db::Connection &db, QDateTime now)
{
    Actor a;
    a.now = now;
    if (!s) {
        a.administrator = true;
        return a;
    }
    a.operatorId = actingOperator(*s);
    a.administrator = a.operatorId > 0 && tables::operatorOf(s, db).administrator;
    return a;
}

} // namespace

Ledger::Ledger(db::Connection &db, Actor actor) : m_db(db), m_actor(std::move(actor)) {}

bool Ledger::storeAllowed(qint64 storeId)
{
    if (m_actor.administrator || m_actor.operatorId <= 0)
        return m_actor.administrator;
    if (m_assigned < 0)
        m_assigned = m_db.scalar(QStringLiteral("select count(*) from aa_staffstore where staffid = ?"), {m_actor.operatorId})
                             .toLongLong() > 0
                         ? 1
                         : 0;
    if (m_assigned == 0)
        return true;
    return m_db.scalar(QStringLiteral("select count(*) from aa_staffstore where staffid = ? and storeid = ?"),
                       {m_actor.operatorId, storeId})
               .toLongLong() > 0;
}

QString Ledger::post(const Movement &m, Booking *booked)
{
    const Decimal qty = m.qty.rounded(Decimal::kQuantityPlaces);
    if (qty.isZero())
        return kZeroQuantity;
    const auto store = storeOf(m_db, m.storeId);
    if (!store)
        return kNoStore;
    if (store->stopped)
        return kStoreStopped.arg(store->name);
    if (!storeAllowed(m.storeId))
        return kNotAssigned;
    auto pos = position(m_db, m.goodsId, m.storeId);
    if (!pos)
        return kNoGoods;
    // The stocks the move leaves are figures their columns hold (each below 10^14, so the
    // sums never wrap in 64 bits).
    const Decimal goodsStock = (store->waste ? pos->wasteStock : pos->goodStock) + qty;
    if (!Decimal::storable(qty) || !Decimal::storable(pos->stock + qty) || !Decimal::storable(goodsStock))
        return kStockTooLarge.arg(pos->name);
    const Decimal before = pos->cost;
    Decimal price, cost;
    std::optional<Decimal> amount;
    if (qty.isPositive()) {
        price = m.price.rounded(Decimal::kPricePlaces);
        if (m.value) {
            amount = m.value->rounded(Decimal::kPricePlaces);
            price = amount->divided(qty, Decimal::kPricePlaces).value_or(Decimal());
        }
        // Every bill refuses a negative price itself; a caller that let one through (the
        // opening cost of a store row) would give the store a cost below zero.
        if (price.isNegative())
            return kNegativePrice.arg(pos->name);
        // Stock at or below zero has no value to average with: the incoming price is the cost
        // (mixing a negative quantity's value in would give a cost of any sign).
        const Decimal total = pos->stock + qty;
        if (pos->stock.isPositive()) {
            const std::optional<Decimal> held = pos->stock.storedTimes(before),
                                         brought = m.value ? amount : qty.storedTimes(price);
            if (!held || !brought || !Decimal::storable(*held + *brought))
                return kValueTooLarge.arg(pos->name);
            cost = (*held + *brought).divided(total, Decimal::kPricePlaces).value_or(price);
        } else {
            cost = price;
        }
    } else {
        price = before;
        cost = before;
        // Negative stock is a leave of good goods (sold before their receipt is booked);
        // waste is what came back, and no store hands out waste it does not hold.
        if ((pos->stock + qty).isNegative() && (!pos->negativeAllowed || store->waste))
            return kShort.arg(pos->name);
        // The move that empties a store takes out what its lines left there: the rounded
        // averages of the receipts (and a reversal that found too little value to take
        // out) leave that value apart from stock × cost, and it would stay with no stock.
        // A value below 0 (stock that was owed) is no value to take out.
        const Totals &t = pos->totals;
        if ((pos->stock + qty).isZero() && t.stored && t.qty == pos->stock && !t.amount.isNegative() &&
            Decimal::storable(t.amount)) {
            amount = -t.amount;
            price = t.amount.divided(-qty, Decimal::kPricePlaces).value_or(before);
        }
    }
    if (!amount)
        amount = qty.storedTimes(price, Decimal::kPricePlaces);
    if (!amount)
        return kValueTooLarge.arg(pos->name);
    if (qty.isNegative() && !m.counted)
        LockedStock::noteFall(m.goodsId, m.storeId, pos->stock);
    // The goods' cost before a move of good goods, which its reversal gives back when it
    // leaves no good store holding stock (the store's cost before may be none: a row the
    // move made, or one at nothing).
    const QVariant goodsCostBefore = store->waste ? QVariant() : pos->goodsCost.toVariant();
    book(m_db, m.goodsId, m.storeId, store->waste, *pos, qty, cost);
    m_db.exec(
        QStringLiteral("insert into st_stockjournal (family, kind, billid, detailid, goodsid, storeid, typeflag, qty, "
                       "price, amount, costbefore, stockafter, costafter, goodscostbefore, opid, optime) "
                       "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {m.family, m.kind, m.billId, m.rowId, m.goodsId, m.storeId, store->waste ? 1 : 0, qty.toVariant(),
         price.toVariant(), amount->toVariant(), before.toVariant(), pos->stock.toVariant(), cost.toVariant(),
         goodsCostBefore, m_actor.operatorId > 0 ? QVariant(m_actor.operatorId) : QVariant(),
         dateTimeText(m_actor.now)});
    moveTotals(m_db, m.goodsId, m.storeId, pos->totals, qty, *amount, 1);
    if (booked)
        *booked = {price, *amount};
    return QString();
}

QString Ledger::reverse(int family, int kind, qint64 billId)
{
    for (ReversalGuard g : std::as_const(guards()))
        if (const QString why = g(m_db, family, kind, billId); !why.isEmpty())
            return why;
    const RowPacket lines = m_db.query(
        QStringLiteral(
            "select goodsid, storeid, typeflag, qty, amount, stockjournalid, costbefore, stockafter, costafter, "
            "goodscostbefore from st_stockjournal where family = ? and kind = ? and billid = ? order by "
            "stockjournalid desc"),
        {family, kind, billId});
    for (const auto &r : lines.rows) {
        const qint64 goods = r.value(0).toLongLong(), store = r.value(1).toLongLong();
        const bool waste = r.value(2).toLongLong() != 0;
        const Decimal qty = Decimal::fromVariant(r.value(3)), amount = Decimal::fromVariant(r.value(4));
        if (qty.isZero()) {
            if (store != 0 && !storeAllowed(store))
                return kNotAssigned;
            if (const QString why = undoRevaluation(r.value(5).toLongLong(), family, kind, billId, goods, store,
                                                    Decimal::fromVariant(r.value(6)), Decimal::fromVariant(r.value(7)));
                !why.isEmpty())
                return why;
            if (store != 0)
                total(m_db, goods, store, Decimal(), -amount, amount.isZero() ? 0 : -1);
            continue;
        }
        if (!storeAllowed(store))
            return kNotAssigned;
        auto pos = position(m_db, goods, store);
        if (!pos)
            return kNoGoods;
        const Decimal left = pos->stock - qty;
        if (left.isNegative() && left < pos->stock && (!pos->negativeAllowed || waste))
            return kShortReversal;
        // A store that still holds the stock and cost the line left gets the cost it had
        // before the line back: nothing moved it since (or what moved it came to nothing),
        // and working the cost back from a rounded average drifts (1 at 7, then 2 at 0 in
        // and taken back, left 6.9999). Otherwise the line's value leaves the average;
        // what is left keeps its cost when it is no positive stock (or when later moves
        // left too little value to take out). Stock at or below zero has no value: a
        // returning quantity that lifts it above zero comes back at the line's own price.
        // Lines written before the journal kept the cost after a move take the average.
        Decimal cost = pos->cost;
        if (!r.value(8).isNull() && pos->stock == Decimal::fromVariant(r.value(7)) &&
            pos->cost == Decimal::fromVariant(r.value(8))) {
            cost = Decimal::fromVariant(r.value(6));
        } else if (left.isPositive()) {
            const Decimal rest = pos->stock.isPositive()
                                     ? (pos->stock.times(pos->cost) - amount).divided(left, Decimal::kPricePlaces).value_or(pos->cost)
                                     : amount.divided(qty, Decimal::kPricePlaces).value_or(pos->cost);
            if (!rest.isNegative())
                cost = rest;
        }
        if (qty.isPositive())
            LockedStock::noteFall(goods, store, pos->stock);
        // Left with no good store holding stock, the goods take back the cost they had
        // before the line (lines written before the journal kept it: the store's cost).
        const std::optional<Decimal> goodsBefore =
            r.value(9).isNull() ? std::nullopt : std::optional<Decimal>(Decimal::fromVariant(r.value(9)));
        book(m_db, goods, store, waste, *pos, -qty, cost, goodsBefore);
        moveTotals(m_db, goods, store, pos->totals, -qty, -amount, -1);
    }
    if (!lines.rows.isEmpty())
        m_db.exec(QStringLiteral("delete from st_stockjournal where family = ? and kind = ? and billid = ?"),
                  {family, kind, billId});
    return QString();
}

// A revaluation line comes back only while nothing moved its goods since: the cost it
// replaced is put back (store 0: the goods' own cost). Nothing moved means no later
// line of another bill, and the stock still what the revaluation left: the un-audit of
// a bill posted before it moves stock too, and leaves no line behind.
QString Ledger::undoRevaluation(qint64 lineId, int family, int kind, qint64 billId, qint64 goods, qint64 store,
                                Decimal before, Decimal stockAfter)
{
    if (m_db.scalar(QStringLiteral("select count(*) from st_stockjournal where goodsid = ? and stockjournalid > ? and "
                                   "not (family = ? and kind = ? and billid = ?)"),
                    {goods, lineId, family, kind, billId})
            .toLongLong() > 0)
        return kRevaluedSince;
    const QVariant now =
        store == 0 ? m_db.scalar(QStringLiteral("select goodstock from aa_goods where goodsid = ?"), {goods})
                   : m_db.scalar(QStringLiteral("select stock from aa_partstore where goodsid = ? and storeid = ?"),
                                 {goods, store});
    if (Decimal::fromVariant(now) != stockAfter)
        return kRevaluedSince;
    if (store == 0)
        m_db.exec(QStringLiteral("update aa_goods set costprice = ? where goodsid = ?"), {before.toVariant(), goods});
    else
        m_db.exec(QStringLiteral("update aa_partstore set costprice = ? where goodsid = ? and storeid = ?"),
                  {before.toVariant(), goods, store});
    return QString();
}

QString Ledger::revalue(const Revaluation &r, Decimal *change)
{
    const Decimal price = r.price.rounded(Decimal::kPricePlaces);
    if (price.isNegative())
        return kNegativeCost;
    const RowPacket g = m_db.query(
        QStringLiteral("select costprice, goodstock, coalesce(fullname, name) from aa_goods where goodsid = ?"),
        {r.goodsId});
    if (g.rows.isEmpty())
        return kNoGoods;
    // The goods' cost is that of their good stock: the stores of good goods take the new
    // cost, a waste store keeps the value its waste came in at (the bill's quantity, the
    // goods' goodstock, counts no waste).
    const RowPacket stores =
        m_db.query(QStringLiteral("select a.storeid, b.typeflag, a.costprice, a.stock from aa_partstore a "
                                  "join aa_store b on b.storeid = a.storeid where a.goodsid = ? "
                                  "and b.typeflag = 0 order by a.storeid"),
                   {r.goodsId});
    // Each store's value at the new cost, and its change, are figures a column holds, as
    // a movement leaves them.
    QList<Decimal> changes;
    Decimal changed;
    for (const auto &s : stores.rows) {
        // The new cost is every store's: one outside the operator's stores keeps him out.
        if (!storeAllowed(s.value(0).toLongLong()))
            return kNotAssigned;
        const Decimal before = Decimal::fromVariant(s.value(2)), stock = Decimal::fromVariant(s.value(3));
        const std::optional<Decimal> value = stock.storedTimes(price), change = stock.storedTimes(price - before);
        if (!value || !change)
            return kValueTooLarge.arg(g.rows.first().value(2).toString());
        changes << *change;
        changed += *change;
    }
    if (!Decimal::storable(changed))
        return kValueTooLarge.arg(g.rows.first().value(2).toString());
    const auto line = [&](qint64 store, int typeflag, const Decimal &before, const Decimal &stock, const Decimal &amount) {
        m_db.exec(QStringLiteral("insert into st_stockjournal (family, kind, billid, detailid, goodsid, storeid, typeflag, "
                                 "qty, price, amount, costbefore, stockafter, opid, optime) "
                                 "values (?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?)"),
                  {r.family, r.kind, r.billId, r.rowId, r.goodsId, store, typeflag, price.toVariant(),
                   amount.toVariant(), before.toVariant(), stock.toVariant(),
                   m_actor.operatorId > 0 ? QVariant(m_actor.operatorId) : QVariant(),
                   dateTimeText(m_actor.now)});
    };
    // The goods' own line first, so that a reversal (newest first) puts it back last.
    line(0, 0, Decimal::fromVariant(g.rows.first().value(0)), Decimal::fromVariant(g.rows.first().value(1)), Decimal());
    for (qsizetype i = 0; i < stores.rows.size(); ++i) {
        const auto &s = stores.rows[i];
        line(s.value(0).toLongLong(), s.value(1).toInt(), Decimal::fromVariant(s.value(2)),
             Decimal::fromVariant(s.value(3)), changes[i]);
        total(m_db, r.goodsId, s.value(0).toLongLong(), Decimal(), changes[i], changes[i].isZero() ? 0 : 1);
    }
    m_db.exec(QStringLiteral("update aa_partstore set costprice = ? where goodsid = ? and storeid in (select storeid "
                             "from aa_store where typeflag = 0)"),
              {price.toVariant(), r.goodsId});
    m_db.exec(QStringLiteral("update aa_goods set costprice = ? where goodsid = ?"), {price.toVariant(), r.goodsId});
    if (change)
        *change = changed;
    return QString();
}

void post(WriteTx &tx, const Movement &m)
{
    Ledger l(tx.db(), actorOf(&tx.call().session, tx.db(), tx.call().now()));
    if (const QString why = l.post(m); !why.isEmpty()) {
        tx.call().message = why;
        throw Refusal();
    }
}

void reverse(WriteTx &tx, int family, int kind, qint64 billId)
{
    Ledger l(tx.db(), actorOf(&tx.call().session, tx.db(), tx.call().now()));
    if (const QString why = l.reverse(family, kind, billId); !why.isEmpty()) {
        tx.call().message = why;
        throw Refusal();
    }
}

void revalue(WriteTx &tx, const Revaluation &r)
{
    Ledger l(tx.db(), actorOf(&tx.call().session, tx.db(), tx.call().now()));
    if (const QString why = l.revalue(r); !why.isEmpty()) {
        tx.call().message = why;
        throw Refusal();
    }
}

QString revalue(ProcCall &p, const Revaluation &r, Decimal *change)
{
    Ledger l(p.db, actorOf(p.session, p.db, p.now()));
    return l.revalue(r, change);
}

QString post(ProcCall &p, const Movement &m, Booking *booked)
{
    Ledger l(p.db, actorOf(p.session, p.db, p.now()));
    return l.post(m, booked);
}

QString reverse(ProcCall &p, int family, int kind, qint64 billId)
{
    Ledger l(p.db, actorOf(p.session, p.db, p.now()));
    return l.reverse(family, kind, billId);
}

QString storeRefusal(ProcCall &p, qint64 storeId)
{
    Ledger l(p.db, actorOf(p.session, p.db, p.now()));
    return l.storeAllowed(storeId) ? QString() : kNotAssigned;
}

bool storeAllowed(db::Connection &db, Session *s, qint64 storeId)
{
    Ledger l(db, actorOf(s, db, QDateTime()));
    return l.storeAllowed(storeId);
}

LockedStock::LockedStock() : m_outer(t_locked) { t_locked = this; }

LockedStock::~LockedStock() { t_locked = m_outer; }

void LockedStock::noteFall(qint64 goods, qint64 store, const Decimal &before)
{
    if (!t_locked)
        return;
    const std::pair<qint64, qint64> k{goods, store};
    if (t_locked->m_before.contains(k))
        return;
    t_locked->m_before.insert(k, before);
    t_locked->m_order << k;
}

QString LockedStock::refusal(db::Connection &db) const
{
    if (m_order.isEmpty() || accountSetting(db, QStringLiteral("fixedusedstock")).toInt() == 0)
        return {};
    QList<qint64> goods;
    for (const auto &k : m_order)
        if (!goods.contains(k.first))
            goods << k.first;
    const auto reserved = openlines::perGoodsAndStore(db, openlines::Kind::Reserved, goods);
    for (const auto &k : m_order) {
        const RowPacket r =
            db.query(QStringLiteral("select g.name, g.losestock, coalesce(p.stock, 0), s.name from "
                                    "aa_goods g join aa_store s on s.storeid = ? left join aa_partstore p "
                                    "on p.goodsid = g.goodsid and p.storeid = s.storeid where g.goodsid = ?"),
                     {k.second, k.first});
        if (r.rows.isEmpty() || r.rows.first().value(1).toInt() != 0)
            continue;
        const Decimal before = m_before.value(k), now = Decimal::fromVariant(r.rows.first().value(2));
        const Decimal held = reserved.value(k);
        if (now < before && now < held)
            return kLocked.arg(r.rows.first().value(0).toString(), r.rows.first().value(3).toString(),
                               (before - held).toString());
    }
    return {};
}

void addReversalGuard(const QString &name, ReversalGuard guard) { guards().insert(name, guard); }

void removeReversalGuard(const QString &name) { guards().remove(name); }

namespace {

// The journal's totals per goods and store against its lines.
void checkTotals(db::Connection &db, QStringList &out)
{
    struct Figures {
        Decimal qty, amount;
        qint64 lines = 0;
        bool operator==(const Figures &) const = default;
    };
    const auto read = [&](const QString &sql) {
        QHash<std::pair<qint64, qint64>, Figures> t;
        for (const auto &r : db.query(sql).rows)
            t.insert({r.value(0).toLongLong(), r.value(1).toLongLong()},
                     {Decimal::fromVariant(r.value(2)), Decimal::fromVariant(r.value(3)), r.value(4).toLongLong()});
        return t;
    };
    const auto journal = read(QStringLiteral(
        "select goodsid, storeid, sum(qty), sum(amount), sum(case when qty <> 0 or amount <> 0 then 1 else 0 end) "
        "from st_stockjournal where storeid <> 0 group by goodsid, storeid"));
    auto kept = read(QStringLiteral("select goodsid, storeid, qty, amount, lines from st_stocktotal"));
    for (auto it = journal.cbegin(); it != journal.cend(); ++it) {
        const Figures k = kept.take(it.key());
        if (!(k == it.value()))
            out << QStringLiteral("goods %1, store %2: totals %3 / %4 / %5 lines, journal %6 / %7 / %8 lines")
                       .arg(it.key().first)
                       .arg(it.key().second)
                       .arg(k.qty.toString(), k.amount.toString())
                       .arg(k.lines)
                       .arg(it.value().qty.toString(), it.value().amount.toString())
                       .arg(it.value().lines);
    }
    for (auto it = kept.cbegin(); it != kept.cend(); ++it)
        if (!(it.value() == Figures{}))
            out << QStringLiteral("goods %1, store %2: totals %3 / %4 / %5 lines without journal lines")
                       .arg(it.key().first)
                       .arg(it.key().second)
                       .arg(it.value().qty.toString(), it.value().amount.toString())
                       .arg(it.value().lines);
}

} // namespace

QStringList check(db::Connection &db)
{
    QStringList out;
    // The journal's quantities per goods and store.
    QHash<std::pair<qint64, qint64>, Decimal> moved;
    for (const auto &r : db.query(QStringLiteral("select goodsid, storeid, sum(qty) from st_stockjournal "
                                                 "group by goodsid, storeid"))
                             .rows)
        moved.insert({r.value(0).toLongLong(), r.value(1).toLongLong()}, Decimal::fromVariant(r.value(2)));
    struct Sums {
        Decimal good, waste, value, held;
    };
    QHash<qint64, Sums> goods;
    QSet<std::pair<qint64, qint64>> seen;
    for (const auto &r : db.query(QStringLiteral("select a.partstoreid, a.goodsid, a.storeid, a.stock, a.costprice, "
                                                 "b.typeflag from aa_partstore a left join aa_store b on "
                                                 "b.storeid = a.storeid order by a.partstoreid"))
                             .rows) {
        const qint64 id = r.value(0).toLongLong(), g = r.value(1).toLongLong(), s = r.value(2).toLongLong();
        const Decimal stock = Decimal::fromVariant(r.value(3)), cost = Decimal::fromVariant(r.value(4));
        if (seen.contains({g, s}))
            out << QStringLiteral("store row %1: a second row of goods %2 in store %3").arg(id).arg(g).arg(s);
        seen.insert({g, s});
        const Decimal journal = moved.take({g, s});
        if (stock != journal)
            out << QStringLiteral("store row %1 (goods %2, store %3): stock %4, journal %5")
                       .arg(id)
                       .arg(g)
                       .arg(s)
                       .arg(stock.toString(), journal.toString());
        Sums &sum = goods[g];
        if (r.value(5).toLongLong() != 0) {
            sum.waste += stock;
        } else {
            sum.good += stock;
            if (stock.isPositive()) {
                sum.value += stock.times(cost);
                sum.held += stock;
            }
        }
    }
    for (auto it = moved.cbegin(); it != moved.cend(); ++it)
        if (!it.value().isZero() && it.key().second != 0)
            out << QStringLiteral("goods %1, store %2: journal %3 without a store row")
                       .arg(it.key().first)
                       .arg(it.key().second)
                       .arg(it.value().toString());
    for (const auto &r : db.query(QStringLiteral("select goodsid, goodstock, wastestock, costprice from aa_goods")).rows) {
        const qint64 g = r.value(0).toLongLong();
        const Sums sum = goods.value(g);
        const Decimal good = Decimal::fromVariant(r.value(1)), waste = Decimal::fromVariant(r.value(2));
        if (good != sum.good || waste != sum.waste)
            out << QStringLiteral("goods %1: goodstock %2 wastestock %3, store rows %4 / %5")
                       .arg(g)
                       .arg(good.toString(), waste.toString(), sum.good.toString(), sum.waste.toString());
        if (!sum.held.isPositive())
            continue;
        const Decimal cost = Decimal::fromVariant(r.value(3));
        const Decimal average = sum.value.divided(sum.held, Decimal::kPricePlaces).value_or(cost);
        if (cost != average)
            out << QStringLiteral("goods %1: costprice %2, its stores' average %3").arg(g).arg(cost.toString(), average.toString());
    }
    for (const auto &r : db.query(QStringLiteral("select j.stockjournalid, j.typeflag, j.qty, j.price, j.amount, b.typeflag, "
                                                 "b.storeid, g.goodsid from st_stockjournal j "
                                                 "left join aa_store b on b.storeid = j.storeid "
                                                 "left join aa_goods g on g.goodsid = j.goodsid where j.qty <> 0"))
                             .rows) {
        const QString id = r.value(0).toString();
        if (r.value(6).isNull() || r.value(7).isNull()) {
            out << QStringLiteral("journal line %1: its goods or store is gone").arg(id);
            continue;
        }
        if (r.value(1).toLongLong() != r.value(5).toLongLong())
            out << QStringLiteral("journal line %1: typeflag %2, the store's %3").arg(id, r.value(1).toString(), r.value(5).toString());
        const Decimal qty = Decimal::fromVariant(r.value(2)), price = Decimal::fromVariant(r.value(3));
        const Decimal amount = Decimal::fromVariant(r.value(4));
        // A line that took a store's whole value out, or brought in a value another move
        // answered, has a price that is its amount per unit instead.
        if (amount != qty.times(price, Decimal::kPricePlaces) &&
            price != amount.divided(qty, Decimal::kPricePlaces).value_or(Decimal()))
            out << QStringLiteral("journal line %1: amount %2, qty %3 × price %4")
                       .arg(id, amount.toString(), qty.toString(), price.toString());
    }
    checkTotals(db, out);
    return out;
}

void clearAll(db::Connection &db)
{
    // The opening figures too: they are an opening movement of the journal, which a
    // store row left holding them would post again at its next change.
    db.exec(QStringLiteral("update aa_partstore set stock = 0, costprice = 0, startstock = 0, startcost = 0, "
                           "startstate = 0"));
    db.exec(QStringLiteral("update aa_goods set goodstock = 0, wastestock = 0, costprice = 0"));
    db.exec(QStringLiteral("delete from st_stockjournal"));
    db.exec(QStringLiteral("delete from st_stocktotal"));
}

void dropTotalsOfDeleted(db::Connection &db)
{
    db.exec(QStringLiteral("delete from st_stocktotal where qty = 0 and amount = 0 and lines = 0 and (not exists "
                           "(select 1 from aa_goods g where g.goodsid = st_stocktotal.goodsid) or (storeid <> 0 and "
                           "not exists (select 1 from aa_store s where s.storeid = st_stocktotal.storeid)))"));
}

} // namespace vendrel::server::stock
