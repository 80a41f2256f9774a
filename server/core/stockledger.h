// SPDX-License-Identifier: GPL-3.0-or-later
// The stock ledger: the one writer of stock and cost on the server. Every change of
// aa_partstore.stock / costprice and aa_goods.goodstock / wastestock / costprice is a
// movement posted here, inside the caller's transaction, with a line in the journal
// st_stockjournal that explains it; a bill's movements are taken back together by
// reverse(). No client fragment names these columns (the table registry keeps them).
// A movement reads the figures it writes back: it is whole because the write
// transactions of a database wait for one another (docs/server-host.md), never beside
// another writer.
// docs/stock-ledger.md tells the kinds, the cost rule and how an area posts.
//
//   stock::Movement m{.family = 9, .kind = 1, .billId = bill, .rowId = line, .goodsId = g, .storeId = s,
//                     .qty = Decimal::parse(QStringLiteral("-2")), .price = {}};
//   stock::post(tx, m);                       // a refusal sets the call's message and throws Refusal
//   stock::reverse(tx, 9, 1, bill);           // un-audit: that bill's lines, newest first
//   stock::revalue(tx, {.family = 2, .kind = 5, .billId = bill, .rowId = line, .goodsId = g, .price = p});
//
// Rules, in short:
// - a movement names a store in use; a zero quantity is refused; the store's row of the
//   goods is made on first use; it books into goodstock (store typeflag 0) or
//   wastestock (typeflag 1);
// - cost is the moving average per store: an incoming move of q at price p onto q0 > 0 at
//   c0 gives (q0·c0 + q·p) / (q0 + q), or p when q0 <= 0; an outgoing move is
//   valued at the store's cost, never at a price the caller sent, except that one that
//   empties a store takes out the value the store's journal lines left there (when it is
//   not below 0), so that no value stays with no stock; the goods' costprice is the same
//   average over its stores of good goods that hold stock (none holding any: the cost of
//   the store just moved, or after a reversal the goods' cost before the line);
// - quantities have 2 places, prices and amounts 4, rounded half up (common/decimal.h);
// - a move that leaves a store below 0 is refused ("【name】库存不足！") unless the goods
//   allows negative stock (losestock 1) and the store is one of good goods; a reversal
//   that would is refused ("库存不足，不能反审核！") likewise: a waste store never goes
//   below 0;
// - a move that leaves a store's or the goods' stock, or a store's stock value, at 10^14 or
//   more (what no stored figure holds) is refused ("【name】库存数量太大！",
//   "【name】库存金额太大！"), and so is a revaluation that would leave a store's value,
//   or its change, there;
// - an operator assigned to stores (aa_staffstore; administrators and operators without
//   rows: every store) moves stock only in those ("您没有该仓库的操作权限！").
// - every line written or taken back moves the journal's totals of its goods and store
//   (st_stocktotal) with it, so that a figure of a past day is the totals less the lines
//   since.
#pragma once

#include "common/decimal.h"
#include "platform/db/database.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vendrel::server {
class WriteTx;
class ProcCall;
class Session;
} // namespace vendrel::server

namespace vendrel::server::stock {

// The family of the opening stock of a store row (the goods editor's opening
// figures); bill id and row id are the aa_partstore row's key.
inline constexpr int kOpeningFamily = 0;

// A price below zero, of goods %1: the bills refuse one as their rows are saved, the
// ledger any that still reaches a move.
inline const QString kNegativePrice = QStringLiteral("产品【%1】的单价不能小于零！");

struct Movement {
    int family = 0;        // the bill family (the bill methods' numbering) or kOpeningFamily
    int kind = 0;          // the bill kind within the family
    qint64 billId = 0;
    qint64 rowId = 0;      // the bill line
    qint64 goodsId = 0;
    qint64 storeId = 0;
    Decimal qty;           // signed: in > 0, out < 0 (2 places)
    Decimal price;         // incoming moves: unit cost (4 places); ignored for outgoing
    // A stocktaking variance: the stock as counted, never held back by the lock of
    // reserved stock (LockedStock).
    bool counted = false;
    // Incoming moves of goods that left another store by the same bill: the value the
    // journal answered for that move out (its amount, unsigned), which the line brings in
    // whole; its price is then that value per unit. A unit price to 4 places does not
    // always carry it (a move out that emptied its store took the store's whole value).
    std::optional<Decimal> value;
};

// What a move was booked at, as its journal line holds it: the unit value (the incoming
// price, or the store's cost for an outgoing move) and the signed value.
struct Booking {
    Decimal price, amount;
};

// A new cost of one goods in every store of good goods (a cost price adjustment): no
// quantity moves, and a waste store keeps its cost. The journal keeps one line for the
// goods' own cost (store 0) and then one per store row of good goods, each with quantity
// 0, the new price, the change of value (stock × (new − before)) and the cost before,
// which a reversal puts back.
struct Revaluation {
    int family = 0;
    int kind = 0;
    qint64 billId = 0;
    qint64 rowId = 0;
    qint64 goodsId = 0;
    Decimal price; // the new cost (4 places), not below 0
};

// Who moves stock: the acting operator, by whose store assignment every move is
// checked, and the time the journal records.
struct Actor {
    qint64 operatorId = -1;
    bool administrator = false;
    QDateTime now;
};

// The ledger on one connection inside its caller's transaction. Each operation
// answers the refusal text, empty when it was done; a refusal leaves partial work
// that the caller's rollback removes (callers roll back on any refusal).
class Ledger {
public:
    Ledger(db::Connection &db, Actor actor);
    // booked, when given, takes what the move was booked at.
    QString post(const Movement &m, Booking *booked = nullptr);
    QString reverse(int family, int kind, qint64 billId);
    // A revaluation is reversed only while no later journal line names its goods and its
    // stock is what it left ("该产品调价后已有库存变动，不能反审核！").
    // change, when given, takes the change of value booked over the stores (the sum of
    // the store lines' amounts).
    QString revalue(const Revaluation &r, Decimal *change = nullptr);
    // Whether the operator may move stock in the store (his store assignment). Bills
    // that hold stock before they move it (open outgoing rows reserve it) ask at save.
    bool storeAllowed(qint64 storeId);

private:
    QString undoRevaluation(qint64 lineId, int family, int kind, qint64 billId, qint64 goods, qint64 store,
                            Decimal before, Decimal stockAfter);

    db::Connection &m_db;
    Actor m_actor;
    int m_assigned = -1; // whether the operator has store rows (-1: not read yet)
};

// The same from a method's transaction: a refusal sets the call's message and throws
// Refusal (the method rolls back and answers the text).
void post(WriteTx &tx, const Movement &m);
void reverse(WriteTx &tx, int family, int kind, qint64 billId);
void revalue(WriteTx &tx, const Revaluation &r);
// From a procedure or table rule: the refusal text, empty when done.
QString post(ProcCall &p, const Movement &m, Booking *booked = nullptr);
QString reverse(ProcCall &p, int family, int kind, qint64 billId);
QString revalue(ProcCall &p, const Revaluation &r, Decimal *change = nullptr);
// The refusal of a store outside the acting operator's assignment
// ("您没有该仓库的操作权限！"), empty when he may use it.
QString storeRefusal(ProcCall &p, qint64 storeId);
// The same rule for the session's operator from a method's transaction: whether he may
// use the store.
bool storeAllowed(db::Connection &db, Session *s, qint64 storeId);

// A guard an area registers against the reversal of its bills (serial numbers already
// sold out of an incoming bill): the refusal text, empty when the reversal may go on.
using ReversalGuard = QString (*)(db::Connection &db, int family, int kind, qint64 billId);
void addReversalGuard(const QString &name, ReversalGuard guard);
void removeReversalGuard(const QString &name);
struct GuardRegistrar {
    GuardRegistrar(const char *name, ReversalGuard guard) { addReversalGuard(QString::fromLatin1(name), guard); }
};

// Reserved stock locked (the account setting fixedusedstock, 锁定占用库存): a call takes
// from a store none of the stock that open bills reserve there (openlines.h). While a
// LockedStock lives on the thread (runWrite holds one around every write call), each
// movement and reversal that lowers a store's stock notes the goods and store with the
// stock it held before the call's first fall. Once the call's work is done, and the
// bills it audited no longer reserve what they moved, refusal() answers the first noted
// goods and store that the call left lower than it began and below what open bills
// still reserve there ("产品【name】在仓库【store】的可用库存(n)不足，占用库存已锁定！",
// n the stock it began with less those reservations); empty with the setting off.
// Goods that may go below zero (losestock) and stocktaking variances (the stock as
// counted) are not held.
class LockedStock {
public:
    LockedStock();
    ~LockedStock();
    LockedStock(const LockedStock &) = delete;
    LockedStock &operator=(const LockedStock &) = delete;
    QString refusal(db::Connection &db) const;

    // The ledger's note of a fall of stock (nothing without a LockedStock).
    static void noteFall(qint64 goods, qint64 store, const Decimal &before);

private:
    LockedStock *m_outer;
    QList<std::pair<qint64, qint64>> m_order;
    QHash<std::pair<qint64, qint64>, Decimal> m_before;
};

// Sets every stock figure and cost of the account set back to zero, the store rows'
// opening figures included, and empties the journal (clearing the business data of an
// account set).
void clearAll(db::Connection &db);

// Removes the journal's totals of goods and stores that are no longer on file (after a
// delete of goods or stores, which no journal line may name, so their totals are all
// 0); totals that still count anything stay, for check() to tell.
void dropTotalsOfDeleted(db::Connection &db);

// What does not add up: one text per figure the journal or the cost rule does not
// explain; empty when all agree. It reads back:
// - one store row per goods and store, its stock the sum of the journal's quantities of
//   that goods and store (no journal quantity without a store row);
// - goodstock / wastestock of a goods: the sums of its rows' stock in good / waste stores;
// - the goods' costprice: Σ stock·cost / Σ stock over its rows in good stores holding
//   stock (4 places; nothing to check while none holds any);
// - every journal line of a movement: the store's kind as typeflag, amount = qty × price
//   (4 places) or, for a line that took a store's value out or brought a value in,
//   price = amount / qty (4 places), a goods and a store that exist;
// - the journal's totals per goods and store (st_stocktotal): the sums of its lines'
//   quantities and amounts, and the count of those that move stock or value.
QStringList check(db::Connection &db);

} // namespace vendrel::server::stock
