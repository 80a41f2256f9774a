// SPDX-License-Identifier: GPL-3.0-or-later
// The open-item ledger: the one writer of what partners owe and are owed and of the
// money on the settlement accounts. Every open item (ac_counteract, but its warndate
// and remark), every partner balance (aa_company.ar / ap / balance) and every account
// amount (aa_chargeaccount.amount, explained by the journal ac_accountjournal) is
// written here, inside the caller's transaction. docs/open-items.md tells the source
// kinds, the balance rule and how an area posts. A settlement reads the item it writes
// back: it is whole because the write transactions of a database wait for one another
// (docs/server-host.md), never beside another writer.
//
//   openitems::Item i{.side = openitems::Side::Receivable, .chargeType = 11, .sourceId = order,
//                     .partnerId = customer, .code = code, .date = now, .total = total, .paid = paid};
//   openitems::post(tx, i);                          // a refusal sets the call's message and throws Refusal
//   openitems::withdraw(tx, openitems::Side::Receivable, 11, order);
//
// Rules, in short:
// - one item per (side, kind, source); posting again re-posts it: total, paid at the
//   source, partner, code and date change, what was counteracted stays;
// - settled part = paid at the source + counteracted (referamount), always within the
//   total; billstate 1 while nothing is open;
// - ar / ap = the open remainders of the partner's items not written off; balance =
//   ar - ap; changed by deltas only;
// - an item that a cash bill, an offsetting or a write-off touched is not withdrawn,
//   and not moved to another partner;
// - an account's amount is the sum of its journal lines; a stopped account takes none;
// - the cash bills' totals (ac_cashtotal) per account, offset flag and month of audit
//   are the sums of the audited cash bills' received less paid amounts there (a bill
//   without an audit time in the month ''), so that a report reads the balance before a
//   day as the totals of the months before it and the bills of its month;
// - an item's total and paid part, the ar / ap / balance a post leaves, a booking and the
//   account amount it leaves lie below 10^13 (keepsToTheCent), where both backends keep
//   every cent: a post or booking beyond them is refused ("单据金额太大！",
//   "往来单位【name】的应收应付金额太大！", "结算账户【name】的金额太大！").
// Money has 2 places, rounded half up (common/decimal.h).
#pragma once

#include "common/decimal.h"
#include "platform/db/database.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <span>

namespace vendrel::server {
class WriteTx;
class ProcCall;
namespace queries {
struct DataScope;
} // namespace queries
} // namespace vendrel::server

namespace vendrel::server::openitems {

enum class Side { Receivable = 0, Payable = 1 };

inline constexpr int kMoneyPlaces = 2;

// Whether the ledger keeps the money figure: below 10^13 in magnitude. Both backends read
// decimal columns back as doubles, and SQLite also stores and adds them so: from 2^46
// (about 7.04 * 10^13) on a double no longer tells every cent apart (a bill's
// 99999999999999.99 comes back as .98, a figure that itself reads back), and SQLite's
// sum of two figures near 2^45 may already miss a cent. Below 10^13 every cent, and every
// move between such figures, comes out exact.
bool keepsToTheCent(Decimal d);

// What an item stands for: its kind (ac_counteract.chargetype) on its side, with the
// caption the item lists show as by_billtype.
struct SourceKind {
    Side side;
    int chargeType;
    const char *caption;
};

// Every kind an area posts today, receivables then payables.
std::span<const SourceKind> sourceKinds();
// The caption of a kind on a side; empty for a kind no area posts.
QString captionOf(Side side, int chargeType);
// The captions as an SQL expression over an item's kind column (the kinds of the two
// sides never share a number): "case a.chargetype when 0 then '预付款' ... else '' end".
QString captionSql(const QString &kindColumn);

// Kinds of the opening balances (AC_StartBalance's initialisation).
inline constexpr int kOpeningReceivable = 8;
inline constexpr int kOpeningPayable = 30;

struct Item {
    Side side = Side::Receivable;
    int chargeType = 0;
    qint64 sourceId = 0;
    qint64 partnerId = 0;
    QString code;    // the source's number (billcode)
    QDateTime date;  // the source's date (billdate); invalid: now
    Decimal total;   // what the source owes or is owed
    Decimal paid;    // settled at the source itself
    // Who made the source (its opid): the item's maker, whose own the item is in the item
    // lists under 2700202, whoever audits the source; 0: the operator who posts.
    qint64 maker = 0;
};

// Who posts: the operator the items record as opid where the source names no maker, and
// the time of the journal.
struct Actor {
    qint64 operatorId = -1;
    QDateTime now;
};

// The ledger on one connection inside its caller's transaction. Each operation
// answers the refusal text, empty when it was done; a refusal leaves partial work
// that the caller's rollback removes (callers roll back on any refusal).
class Ledger {
public:
    Ledger(db::Connection &db, Actor actor);
    QString post(const Item &item);
    // Nothing to withdraw is done.
    QString withdraw(Side side, int chargeType, qint64 sourceId);
    // Settles (amount > 0) or gives back (< 0) part of an item's open remainder.
    QString counteract(qint64 itemId, Decimal signedAmount);
    // The same for several items, in the order given, with the items read in a few
    // statements and each partner's figures moved once. The first refusal is answered
    // and then nothing is written; an item named twice is settled twice, the second
    // time on what the first left.
    struct Settlement {
        qint64 itemId = 0;
        Decimal signedAmount;
    };
    // Items as a caller read them earlier in its transaction, beside its own rows: each
    // row the columns itemColumns() names, by item. writes is the connection's
    // writesOf("ac_counteract") at that read; the rows stand for the items only while it
    // has not moved.
    struct ReadItems {
        quint64 writes = 0;
        QHash<qint64, QVector<QVariant>> rows;
    };
    // The columns of an item a settlement reads, of the item table under alias.
    static QString itemColumns(const QString &alias);
    // The connection's writes of the item table so far (ReadItems::writes).
    static quint64 itemWrites(const db::Connection &db);
    static constexpr int kItemColumnCount = 7;
    // known: items the caller read (an item not among them, or all of them once an item
    // was written since, is read here).
    QString counteract(const QList<Settlement> &settlements, const ReadItems *known = nullptr);
    // What counteract would answer for settling signedAmount of an item as read (a row of
    // the columns itemColumns() names, as in ReadItems), without writing: empty when it
    // would pass. A bill's check step asks it, so that a row over what is open now is
    // refused at the save, not only at the audit.
    static QString settlementRefusal(const QVector<QVariant> &item, Decimal signedAmount);
    // The bad-debt mark (on) with the actor's time as the item's baddebtdate, or its
    // take-back (off), which clears that time and owes the open part again: refused when
    // that would take the partner's figures beyond what the ledger keeps.
    QString writeOff(qint64 itemId, bool on);
    // A journal line of signedAmount on the account, for the source (family, kind, id).
    QString book(qint64 accountId, Decimal signedAmount, int family, int kind, qint64 sourceId);
    // The same on the account of a settlement method (accountOf's refusals too).
    QString bookOnMethod(qint64 chargeTypeId, Decimal signedAmount, int family, int kind, qint64 sourceId);
    // Takes back every journal line of the source; refused where that would leave an
    // account beyond what the ledger keeps.
    QString unbook(int family, int kind, qint64 sourceId);
    // The cash bills' totals (ac_cashtotal) moved by the audit (sign 1) of cash bill
    // cashId, or its reversal (-1), while the bill still holds its audit time: its
    // received amount in, its paid amount out, on its account, offset flag and audit month.
    void moveCashTotal(qint64 cashId, int sign);
    // The settlement account of a settlement method into account (left as it was on a
    // refusal).
    QString accountOf(qint64 chargeTypeId, qint64 &account);

private:
    db::Connection &m_db;
    Actor m_actor;
    // Moves the partner's figures of a side by delta: false when no partner row was there.
    bool shift(qint64 partner, Side side, Decimal delta);
    bool partnerExists(qint64 partner);
    QString partnerRoom(qint64 partner, Side side, Decimal delta);
    // False when the amount the account would hold is beyond what the ledger keeps.
    bool journal(qint64 accountId, Decimal signedAmount, int family, int kind, qint64 sourceId);
    bool moveAccount(qint64 accountId, Decimal amount, bool inUseOnly);
};

// The same from a method's transaction: a refusal sets the call's message and throws
// Refusal (the method rolls back and answers the text).
void post(WriteTx &tx, const Item &item);
void withdraw(WriteTx &tx, Side side, int chargeType, qint64 sourceId);
void counteract(WriteTx &tx, qint64 itemId, Decimal signedAmount);
void writeOff(WriteTx &tx, qint64 itemId, bool on);
// From a procedure or rule: the ledger with the call's operator and clock.
Ledger ledgerOf(ProcCall &p);

// The data scope of the item lists over itemsFrom(): an operator under 2700202 sees
// the items he made (a.opid), one bound to departments the items of partners whose
// salesman (bs) works in one of them (a partner's department is its salesman's).
QList<queries::DataScope> itemScopes();
// The item (a), its partner (b) and the partner's salesman (bs).
QString itemsFrom();
// Whether the call's operator sees the item in the item lists (administrators and the
// server's own work see every item); false for an item that is not there.
bool inScope(ProcCall &p, qint64 itemId);
// The condition over itemsFrom() that keeps the item lists to the call's operator; empty
// for administrators and the server's own work.
QString scopeCondition(ProcCall &p);

// The cash bills' totals as the audited bills give them: a select of account, offset
// flag, month and amount, one row per total.
QString cashTotalsOfBills(const db::Dialect &d);

// What does not add up: one text per partner figure or account amount that its items
// or journal do not explain, or cash bills' total that the audited bills do not; empty
// when all agree.
QStringList check(db::Connection &db);

// Deletes every item and journal line and sets every balance, opening balance and
// account amount back to zero (clearing the business data of an account set).
void clearAll(db::Connection &db);

// Removes the cash bills' totals of settlement accounts that are no longer on file
// (after a delete of accounts, which no cash bill may name, so their totals are all 0);
// the totals of bills without an account (0) and totals that still count stay.
void dropCashTotalsOfDeleted(db::Connection &db);

} // namespace vendrel::server::openitems
