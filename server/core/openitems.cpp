// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/core/openitems.h"

#include "common/datetext.h"
#include "server/core/admission.h"
#include "server/core/frame.h"
#include "server/core/movedfigures.h"
#include "server/core/procedures.h"
#include "server/core/session.h"
#include "server/core/tableregistry.h"
#include "server/queries/catalogue.h"

#include <QHash>

#include <optional>

namespace vendrel::server::openitems {

namespace {

const QString kPaidAboveTotal = QStringLiteral("单据的已付金额不能大于单据金额！");
const QString kTotalBelowSettled = QStringLiteral("单据金额不能小于已结算金额！");
const QString kPartnerChange = QStringLiteral("该单据已结算，不能修改往来单位！");
const QString kWrittenOff = QStringLiteral("该单据已注销！");
const QString kSettledNoUndo = QStringLiteral("该单据已结算，不能反审核！");
const QString kNoItem = QStringLiteral("结算的往来单据不存在！");
const QString kAboveOpen = QStringLiteral("本次结算金额超过未结金额！");
const QString kBelowSettled = QStringLiteral("撤销的结算金额超过已结算金额！");
const QString kAlreadyOff = QStringLiteral("该单据已注销！");
const QString kNotOff = QStringLiteral("该单据未注销！");
const QString kSettledNoOff = QStringLiteral("该单据已结清，不能注销！");
const QString kNoAccount = QStringLiteral("结算账户不存在！");
const QString kAccountStopped = QStringLiteral("结算账户【%1】已停用！");
const QString kNoMethodAccount = QStringLiteral("结算方式没有指定结算账户！");
const QString kNoMethod = QStringLiteral("结算方式不存在！");
const QString kNoPartner = QStringLiteral("往来单位不存在！");
const QString kItemTooLarge = QStringLiteral("单据金额太大！");
const QString kPartnerTooLarge = QStringLiteral("往来单位【%1】的应收应付金额太大！");
const QString kAccountTooLarge = QStringLiteral("结算账户【%1】的金额太大！");

constexpr SourceKind kKinds[] = {
    {Side::Receivable, 0, "预付款"},
    {Side::Receivable, 1, "采购退货"},
    {Side::Receivable, 2, "采购返利"},
    {Side::Receivable, 3, "零售出库"},
    {Side::Receivable, 4, "批发出库"},
    {Side::Receivable, 5, "网点送货"},
    {Side::Receivable, 6, "对账单"},
    {Side::Receivable, 8, "期初应收"},
    {Side::Receivable, 9, "安装收费"},
    {Side::Receivable, 10, "安装保内"},
    {Side::Receivable, 11, "维修收费"},
    {Side::Receivable, 12, "维修保内"},
    {Side::Receivable, 13, "工程款"},
    {Side::Receivable, 14, "废品处理"},
    {Side::Receivable, 16, "返利单"},
    {Side::Receivable, 17, "返利单"},
    {Side::Receivable, 44, "物流代收"},
    {Side::Payable, 20, "预收款"},
    {Side::Payable, 21, "采购入库"},
    {Side::Payable, 22, "采购返利"},
    {Side::Payable, 23, "零售退货"},
    {Side::Payable, 24, "批发退货"},
    {Side::Payable, 25, "物流费"},
    {Side::Payable, 27, "安装信息费"},
    {Side::Payable, 28, "维修信息费"},
    {Side::Payable, 29, "返厂费"},
    {Side::Payable, 30, "期初应付"},
    {Side::Payable, 35, "返利单"},
    {Side::Payable, 36, "返利单"},
    {Side::Payable, 37, "工程信息费"},
};

Decimal money(const QVariant &v) { return Decimal::fromVariant(v).rounded(kMoneyPlaces); }

// A money column moved by the delta bound after it, rounded to the cent in the statement
// (movedfigures.h): else a partner whose items are all settled would keep a remainder
// such as 5.6e-17 on SQLite (listed as owing, missed by a search for his amount).
QString movedMoney(const QString &column) { return movedFigure(column, kMoneyPlaces); }

Decimal magnitude(Decimal d) { return d.isNegative() ? -d : d; }

// Whether part lies between 0 and total (either sign of total).
bool within(Decimal part, Decimal total)
{
    return total.isNegative() ? (part <= Decimal() && part >= total) : (part >= Decimal() && part <= total);
}

// Whether counteracting amount of an item whose source left range open may take the
// partner's figures further from 0: a settled part taken back (an un-audit), or any move
// on an item of a negative amount. Settling an item of a positive amount only lowers them.
bool mayGrow(Decimal amount, Decimal range) { return !amount.isZero() && (amount.isNegative() || range.isNegative()); }

struct Stored {
    qint64 id = 0;
    Side side = Side::Receivable;
    qint64 partner = 0;
    Decimal total, settled, paid;
    bool writtenOff = false;
    Decimal open() const { return writtenOff ? Decimal() : total - settled; }
    Decimal counteracted() const { return settled - paid; }
};

const QString kItemTable = QStringLiteral("ac_counteract");
const QString kItemColumns =
    QStringLiteral("select ") + Ledger::itemColumns(QString()) + QStringLiteral(" from ac_counteract ");

Stored storedOf(const QVariantList &row)
{
    Stored s;
    s.id = row.value(0).toLongLong();
    s.side = row.value(1).toInt() == 1 ? Side::Payable : Side::Receivable;
    s.partner = row.value(2).toLongLong();
    s.total = money(row.value(3));
    s.settled = money(row.value(4));
    s.paid = money(row.value(5));
    s.writtenOff = row.value(6).toInt() != 0;
    return s;
}

std::optional<Stored> stored(db::Connection &db, const QString &where, const QVariantList &params)
{
    const RowPacket r = db.query(kItemColumns + where, params);
    if (r.rows.isEmpty())
        return std::nullopt;
    return storedOf(r.rows.first());
}

// Why amount (signed, to the cent) may not be counteracted on the item as stored: a
// written-off item takes none, and what is counteracted lies between nothing and what
// the source left open. Empty when it may.
QString settlingRefusal(const Stored &old, Decimal amount)
{
    if (old.writtenOff)
        return kWrittenOff;
    const Decimal range = old.total - old.paid;
    if (!within(old.settled + amount - old.paid, range))
        return amount.isNegative() == range.isNegative() ? kAboveOpen : kBelowSettled;
    return QString();
}

std::optional<Stored> bySource(db::Connection &db, Side side, int chargeType, qint64 sourceId)
{
    return stored(db, QStringLiteral("where billtype = ? and chargetype = ? and referbillid = ?"),
                  {int(side), chargeType, sourceId});
}

QVariant opOf(const Actor &a) { return a.operatorId > 0 ? QVariant(a.operatorId) : QVariant(); }

QString stamp(const QDateTime &t) { return dateTimeText(t); }

// The account journal's line of a booking (the account's amount moves beside it).
void journalLine(db::Connection &db, const Actor &actor, qint64 accountId, Decimal amount, int family, int kind,
                 qint64 sourceId)
{
    db.exec(QStringLiteral("insert into ac_accountjournal (chargeaccountid, amount, family, kind, billid, opid, opdate) "
                           "values (?, ?, ?, ?, ?, ?, ?)"),
            {accountId, amount.toVariant(), family, kind, sourceId, opOf(actor), stamp(actor.now)});
}

// An item's settled part and state after a settlement.
struct Settled {
    qint64 itemId;
    Decimal settled;
    bool closed;
};

// Writes the settled parts and states of items in their order. SQLite runs the kept
// update of one item for each (a CASE over many items costs it more than the updates it
// saves). PostgreSQL writes up to 64 items a statement, in chunks of powers of two so
// that a few statement texts serve every batch and stay prepared, the values a CASE
// answers cast to the columns' types: a round trip saved an item. An item settled twice
// is written there once, with what its last settlement left.
void writeSettled(db::Connection &db, const QList<Settled> &changes)
{
    static const QString one = QStringLiteral("update ac_counteract set referamount = ?, billstate = ? where counteractid = ?");
    if (!db.dialect().isPostgres()) {
        for (const Settled &c : changes)
            db.exec(one, {c.settled.toVariant(), c.closed ? 1 : 0, c.itemId});
        return;
    }
    QHash<qint64, qsizetype> last;
    for (qsizetype i = 0; i < changes.size(); ++i)
        last.insert(changes[i].itemId, i);
    QList<Settled> items;
    items.reserve(last.size());
    for (qsizetype i = 0; i < changes.size(); ++i)
        if (last.value(changes[i].itemId) == i)
            items.append(changes[i]);
    constexpr qsizetype kMostItems = 64;
    for (qsizetype i = 0; i < items.size();) {
        qsizetype n = kMostItems;
        while (n > items.size() - i)
            n /= 2;
        if (n == 1) {
            db.exec(one, {items[i].settled.toVariant(), items[i].closed ? 1 : 0, items[i].itemId});
            ++i;
            continue;
        }
        const QString amount = QStringLiteral(" then cast(? as ") + db.dialect().decimal(18, kMoneyPlaces) + QLatin1Char(')');
        const QString state = QStringLiteral(" then cast(? as integer)");
        QString referamount = QStringLiteral("update ac_counteract set referamount = case counteractid");
        QString billstate = QStringLiteral(" else referamount end, billstate = case counteractid");
        QString keys = QStringLiteral(" else billstate end where counteractid in (");
        QVariantList amounts, states, ids;
        for (qsizetype k = 0; k < n; ++k) {
            const Settled &c = items[i + k];
            referamount += QStringLiteral(" when ?") + amount;
            billstate += QStringLiteral(" when ?") + state;
            keys += k ? QStringLiteral(", ?") : QStringLiteral("?");
            amounts << c.itemId << c.settled.toVariant();
            states << c.itemId << (c.closed ? 1 : 0);
            ids << c.itemId;
        }
        db.exec(referamount + billstate + keys + QLatin1Char(')'), amounts + states + ids);
        i += n;
    }
}

} // namespace

std::span<const SourceKind> sourceKinds() { return kKinds; }

bool keepsToTheCent(Decimal d)
{
    constexpr qint64 limit = 10000000000000LL * Decimal::kUnit;
    return d.units() < limit && d.units() > -limit;
}

QString captionSql(const QString &kindColumn)
{
    QString sql = QStringLiteral("case ") + kindColumn;
    for (const SourceKind &k : sourceKinds())
        sql += QStringLiteral(" when %1 then '%2'").arg(k.chargeType).arg(QString::fromUtf8(k.caption));
    return sql + QStringLiteral(" else '' end");
}

QString captionOf(Side side, int chargeType)
{
    for (const SourceKind &k : sourceKinds())
        if (k.side == side && k.chargeType == chargeType)
            return QString::fromUtf8(k.caption);
    return QString();
}

Ledger::Ledger(db::Connection &db, Actor actor) : m_db(db), m_actor(std::move(actor)) {}

bool Ledger::shift(qint64 partner, Side side, Decimal delta)
{
    if (delta.isZero())
        return true;
    // Each side's statement is made once.
    static const QString receivable = QStringLiteral("update aa_company set ar = %1, balance = %2 where companyid = ?")
                                          .arg(movedMoney(QStringLiteral("ar")), movedMoney(QStringLiteral("balance")));
    static const QString payable = QStringLiteral("update aa_company set ap = %1, balance = %2 where companyid = ?")
                                       .arg(movedMoney(QStringLiteral("ap")), movedMoney(QStringLiteral("balance")));
    const Decimal toBalance = side == Side::Receivable ? delta : -delta;
    return m_db.exec(side == Side::Receivable ? receivable : payable,
                     {delta.toVariant(), toBalance.toVariant(), partner}) > 0;
}

// The refusal when moving the partner's side (and balance) by delta leaves a figure the
// ledger does not keep to the cent (10^13 and more) further from 0 than it was; empty otherwise (a
// partner not on file included: the caller finds it).
QString Ledger::partnerRoom(qint64 partner, Side side, Decimal delta)
{
    if (delta.isZero())
        return QString();
    const RowPacket r = m_db.query(QStringLiteral("select name, %1, balance from aa_company where companyid = ?")
                                       .arg(side == Side::Receivable ? QStringLiteral("ar") : QStringLiteral("ap")),
                                   {partner});
    if (r.rows.isEmpty())
        return QString();
    const Decimal toBalance = side == Side::Receivable ? delta : -delta;
    const auto grows = [](Decimal before, Decimal moved) {
        const Decimal after = before + moved;
        return !keepsToTheCent(after) && magnitude(after) > magnitude(before);
    };
    if (grows(Decimal::fromVariant(r.rows.first().value(1)), delta) ||
        grows(Decimal::fromVariant(r.rows.first().value(2)), toBalance))
        return kPartnerTooLarge.arg(r.rows.first().value(0).toString());
    return QString();
}

bool Ledger::partnerExists(qint64 partner)
{
    return m_db.scalar(QStringLiteral("select count(*) from aa_company where companyid = ?"), {partner}).toLongLong() > 0;
}

QString Ledger::post(const Item &item)
{
    const Decimal total = item.total.rounded(kMoneyPlaces), paid = item.paid.rounded(kMoneyPlaces);
    if (!keepsToTheCent(total) || !keepsToTheCent(paid))
        return kItemTooLarge;
    if (!within(paid, total))
        return kPaidAboveTotal;
    const QString date = stamp(item.date.isValid() ? item.date : m_actor.now);
    const std::optional<Stored> old = bySource(m_db, item.side, item.chargeType, item.sourceId);
    if (!old) {
        if (const QString why = partnerRoom(item.partnerId, item.side, total - paid); !why.isEmpty())
            return why;
        const qint64 id = m_db.insert(
            QStringLiteral(
                "insert into ac_counteract (billtype, chargetype, referbillid, companyid, billcode, billdate, "
                "totalamount, referamount, payamount, billstate, opid) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {int(item.side), item.chargeType, item.sourceId, item.partnerId, item.code, date, total.toVariant(),
             paid.toVariant(), paid.toVariant(), (total - paid).isZero() ? 1 : 0,
             item.maker > 0 ? QVariant(item.maker) : opOf(m_actor)},
            QStringLiteral("counteractid"));
        // The partner's row takes the open part; without one the item goes again (a
        // caller that carries on without rolling back keeps nothing of the refusal).
        const bool known = (total - paid).isZero() ? partnerExists(item.partnerId)
                                                   : shift(item.partnerId, item.side, total - paid);
        if (!known) {
            m_db.exec(QStringLiteral("delete from ac_counteract where counteractid = ?"), {id});
            return kNoPartner;
        }
        return QString();
    }
    if (old->writtenOff)
        return kWrittenOff;
    const Decimal settled = paid + old->counteracted();
    if (!within(settled, total))
        return kTotalBelowSettled;
    if (item.partnerId != old->partner && !old->counteracted().isZero())
        return kPartnerChange;
    if (item.partnerId != old->partner && !partnerExists(item.partnerId))
        return kNoPartner;
    if (const QString why = item.partnerId == old->partner
                                ? partnerRoom(old->partner, item.side, (total - settled) - old->open())
                                : partnerRoom(item.partnerId, item.side, total - settled);
        !why.isEmpty())
        return why;
    m_db.exec(QStringLiteral("update ac_counteract set companyid = ?, billcode = ?, billdate = ?, totalamount = ?, "
                             "referamount = ?, payamount = ?, billstate = ? where counteractid = ?"),
              {item.partnerId, item.code, date, total.toVariant(), settled.toVariant(), paid.toVariant(),
               (total - settled).isZero() ? 1 : 0, old->id});
    // A re-post keeps the item's maker unless the source names one.
    if (item.maker > 0)
        m_db.exec(QStringLiteral("update ac_counteract set opid = ? where counteractid = ?"), {item.maker, old->id});
    if (item.partnerId == old->partner) {
        shift(old->partner, item.side, (total - settled) - old->open());
    } else {
        shift(old->partner, item.side, -old->open());
        shift(item.partnerId, item.side, total - settled);
    }
    return QString();
}

QString Ledger::withdraw(Side side, int chargeType, qint64 sourceId)
{
    const std::optional<Stored> old = bySource(m_db, side, chargeType, sourceId);
    if (!old)
        return QString();
    if (old->writtenOff)
        return kWrittenOff;
    if (!old->counteracted().isZero())
        return kSettledNoUndo;
    m_db.exec(QStringLiteral("delete from ac_counteract where counteractid = ?"), {old->id});
    shift(old->partner, old->side, -old->open());
    return QString();
}

QString Ledger::counteract(qint64 itemId, Decimal signedAmount)
{
    const std::optional<Stored> old = stored(m_db, QStringLiteral("where counteractid = ?"), {itemId});
    if (!old)
        return kNoItem;
    const Decimal amount = signedAmount.rounded(kMoneyPlaces);
    if (const QString why = settlingRefusal(*old, amount); !why.isEmpty())
        return why;
    const Decimal settled = old->settled + amount;
    const Decimal range = old->total - old->paid;
    // Taken back, the amount is owed again: the partner may have no room for it by now.
    if (mayGrow(amount, range))
        if (const QString why = partnerRoom(old->partner, old->side, -amount); !why.isEmpty())
            return why;
    m_db.exec(QStringLiteral("update ac_counteract set referamount = ?, billstate = ? where counteractid = ?"),
              {settled.toVariant(), (old->total - settled).isZero() ? 1 : 0, itemId});
    shift(old->partner, old->side, -amount);
    return QString();
}

QString Ledger::settlementRefusal(const QVector<QVariant> &item, Decimal signedAmount)
{
    return settlingRefusal(storedOf(item), signedAmount.rounded(kMoneyPlaces));
}

QString Ledger::itemColumns(const QString &alias)
{
    QString out;
    const QString prefix = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    for (const char *column :
         {"counteractid", "billtype", "companyid", "totalamount", "referamount", "payamount", "baddebt"})
        out += (out.isEmpty() ? QString() : QStringLiteral(", ")) + prefix + QLatin1String(column);
    return out;
}

quint64 Ledger::itemWrites(const db::Connection &db) { return db.writesOf(kItemTable); }

QString Ledger::counteract(const QList<Settlement> &settlements, const ReadItems *known)
{
    // Items are read a chunk at a time, up to 64 a statement in chunks of powers of two,
    // so that a few statement texts serve every batch and stay prepared (one item reads
    // by its key alone, a short batch binds few keys).
    constexpr qsizetype kChunk = 64;
    static const QList<QString> readChunks = [] {
        QList<QString> texts;
        for (qsizetype n = 1; n <= kChunk; n *= 2) {
            QString sql = kItemColumns + (n == 1 ? QStringLiteral("where counteractid = ?") : QStringLiteral("where counteractid in (?"));
            for (qsizetype i = 1; i < n; ++i)
                sql += QStringLiteral(", ?");
            texts << (n == 1 ? sql : sql + QLatin1Char(')'));
        }
        return texts;
    }();
    QHash<qint64, Stored> items;
    items.reserve(settlements.size());
    // The items the caller read while nothing has written them since; the rest are read.
    QList<qint64> unread;
    const bool fresh = known && known->writes == itemWrites(m_db);
    for (const Settlement &s : settlements) {
        if (fresh)
            if (const auto row = known->rows.constFind(s.itemId);
                row != known->rows.constEnd() && !row->value(0).isNull()) {
                items.insert(s.itemId, storedOf(*row));
                continue;
            }
        unread << s.itemId;
    }
    for (qsizetype from = 0; from < unread.size();) {
        // The smallest chunk that holds the rest, its last key repeated to fill it.
        qsizetype n = 1, text = 0;
        while (n < kChunk && n < unread.size() - from)
            n *= 2, ++text;
        QVariantList keys;
        keys.reserve(n);
        for (qsizetype i = from; i < from + n; ++i)
            keys << unread[std::min(i, unread.size() - 1)];
        for (const auto &row : m_db.query(readChunks[text], keys).rows) {
            const Stored s = storedOf(row);
            items.insert(s.id, s);
        }
        from += n;
    }
    // Every settlement is checked before anything is written, so that a refusal leaves
    // nothing behind.
    using Change = Settled;
    QList<Change> changes;
    QMap<std::pair<qint64, int>, Decimal> shifts;
    bool growing = false;
    for (const Settlement &s : settlements) {
        const auto it = items.find(s.itemId);
        if (it == items.end())
            return kNoItem;
        Stored &old = *it;
        const Decimal amount = s.signedAmount.rounded(kMoneyPlaces);
        if (const QString why = settlingRefusal(old, amount); !why.isEmpty())
            return why;
        const Decimal settled = old.settled + amount;
        const Decimal range = old.total - old.paid;
        changes.append({old.id, settled, (old.total - settled).isZero()});
        old.settled = settled;
        shifts[{old.partner, int(old.side)}] -= amount;
        growing = growing || mayGrow(amount, range);
    }
    // What is taken back is owed again: a partner may have no room for it by now.
    if (growing)
        for (auto it = shifts.cbegin(); it != shifts.cend(); ++it)
            if (const QString why = partnerRoom(it.key().first, Side(it.key().second), it.value()); !why.isEmpty())
                return why;
    writeSettled(m_db, changes);
    for (auto it = shifts.cbegin(); it != shifts.cend(); ++it)
        shift(it.key().first, Side(it.key().second), it.value());
    return QString();
}

QString Ledger::writeOff(qint64 itemId, bool on)
{
    const std::optional<Stored> old = stored(m_db, QStringLiteral("where counteractid = ?"), {itemId});
    if (!old)
        return kNoItem;
    if (on == old->writtenOff)
        return on ? kAlreadyOff : kNotOff;
    const Decimal open = old->total - old->settled;
    if (on && open.isZero())
        return kSettledNoOff;
    // Taking it back owes the open part again: other items posted meanwhile may leave the
    // partner no room for it within what the ledger keeps to the cent.
    if (const QString why = partnerRoom(old->partner, old->side, on ? -open : open); !why.isEmpty())
        return why;
    // The day of the write-off, for the ageing on an earlier cut-off; none once taken back.
    const QVariant day = on && m_actor.now.isValid() ? QVariant(stamp(m_actor.now)) : QVariant();
    m_db.exec(QStringLiteral("update ac_counteract set baddebt = ?, baddebtdate = ? where counteractid = ?"),
              {on ? 1 : 0, day, itemId});
    shift(old->partner, old->side, on ? -open : open);
    return QString();
}

QString Ledger::book(qint64 accountId, Decimal signedAmount, int family, int kind, qint64 sourceId)
{
    // An account in use takes the money in one statement; the read below only tells why
    // it did not (an account gone or stopped, nothing to book, or an amount it would be
    // left with beyond what the ledger keeps).
    const Decimal amount = signedAmount.rounded(kMoneyPlaces);
    if (!keepsToTheCent(amount))
        return kItemTooLarge;
    if (!amount.isZero() && moveAccount(accountId, amount, true)) {
        journalLine(m_db, m_actor, accountId, amount, family, kind, sourceId);
        return QString();
    }
    const RowPacket r = m_db.query(QStringLiteral("select name, useflag from aa_chargeaccount where chargeaccountid = ?"),
                                   {accountId});
    if (r.rows.isEmpty())
        return kNoAccount;
    if (r.rows.first().value(1).toInt() != 0)
        return kAccountStopped.arg(r.rows.first().value(0).toString());
    if (!amount.isZero())
        return kAccountTooLarge.arg(r.rows.first().value(0).toString());
    return QString();
}

QString Ledger::bookOnMethod(qint64 chargeTypeId, Decimal signedAmount, int family, int kind, qint64 sourceId)
{
    const RowPacket r = m_db.query(QStringLiteral("select t.chargeaccountid, a.name, a.useflag from aa_chargetype t "
                                                  "left join aa_chargeaccount a on a.chargeaccountid = t.chargeaccountid "
                                                  "where t.chargetypeid = ?"),
                                   {chargeTypeId});
    if (r.rows.isEmpty())
        return kNoMethod;
    const auto &row = r.rows.first();
    if (row.value(0).toLongLong() <= 0)
        return kNoMethodAccount;
    if (row.value(1).isNull())
        return kNoAccount;
    if (row.value(2).toInt() != 0)
        return kAccountStopped.arg(row.value(1).toString());
    if (!keepsToTheCent(signedAmount.rounded(kMoneyPlaces)))
        return kItemTooLarge;
    return journal(row.value(0).toLongLong(), signedAmount, family, kind, sourceId)
               ? QString()
               : kAccountTooLarge.arg(row.value(1).toString());
}

bool Ledger::journal(qint64 accountId, Decimal signedAmount, int family, int kind, qint64 sourceId)
{
    const Decimal amount = signedAmount.rounded(kMoneyPlaces);
    if (amount.isZero())
        return true;
    if (!moveAccount(accountId, amount, false))
        return false;
    journalLine(m_db, m_actor, accountId, amount, family, kind, sourceId);
    return true;
}

// Moves the account's amount in one statement while it stays below 10^13, what the ledger
// keeps; beyond, once its amount was read and the move found to bring it nearer 0 (a
// figure kept before this rule). False when no account took it: gone, stopped
// (inUseOnly), or left beyond what the ledger keeps.
bool Ledger::moveAccount(qint64 accountId, Decimal amount, bool inUseOnly)
{
    // The statements, made once: [in use only] the move, and the move while it stays kept.
    static const QString any = QStringLiteral("update aa_chargeaccount set amount = ") +
                               movedMoney(QStringLiteral("amount")) + QStringLiteral(" where chargeaccountid = ?");
    static const QString inUse = any + QStringLiteral(" and useflag = 0");
    static const QString kept = QStringLiteral(" and abs(round(amount + ?, 2)) < 10000000000000");
    const QString &move = inUseOnly ? inUse : any;
    if (m_db.exec(move + kept, {amount.toVariant(), accountId, amount.toVariant()}) > 0)
        return true;
    const RowPacket r = m_db.query(
        QStringLiteral("select amount, useflag from aa_chargeaccount where chargeaccountid = ?"), {accountId});
    if (r.rows.isEmpty() || (inUseOnly && r.rows.first().value(1).toInt() != 0))
        return false;
    const Decimal before = money(r.rows.first().value(0)), after = before + amount;
    if (!keepsToTheCent(after) && magnitude(after) > magnitude(before))
        return false;
    return m_db.exec(move, {amount.toVariant(), accountId}) > 0;
}

QString Ledger::unbook(int family, int kind, qint64 sourceId)
{
    const RowPacket lines = m_db.query(QStringLiteral("select chargeaccountid, sum(amount) from ac_accountjournal "
                                                      "where family = ? and kind = ? and billid = ? group by chargeaccountid"),
                                       {family, kind, sourceId});
    // Taken back, the lines may leave an account beyond what the ledger keeps (an account
    // that has paid out since what it took in then): refused by the account's name.
    for (const auto &r : lines.rows)
        if (!moveAccount(r.value(0).toLongLong(), -money(r.value(1)), false)) {
            const QVariant name = m_db.scalar(
                QStringLiteral("select name from aa_chargeaccount where chargeaccountid = ?"), {r.value(0)});
            if (!name.isNull())
                return kAccountTooLarge.arg(name.toString());
        }
    if (!lines.rows.isEmpty())
        m_db.exec(QStringLiteral("delete from ac_accountjournal where family = ? and kind = ? and billid = ?"),
                  {family, kind, sourceId});
    return QString();
}

namespace {
// The month of a cash bill's audit date (an expression) as the cash bills' totals key
// it: "yyyy-mm", '' for none.
QString cashMonth(const db::Dialect &d, const QString &auditDate)
{
    return QStringLiteral("coalesce(substr(%1, 1, 7), '')").arg(d.formatDate(auditDate, 23));
}
// A cash bill c's part of the cash bills' totals: received in, paid out.
const QString kCashAmount = QStringLiteral("case when c.billtype = 0 then c.factaramount else -c.factapamount end");
// The total a cash bill c counts in: account, offset flag and audit month.
QString cashTotalKey(const db::Dialect &d)
{
    return QStringLiteral("coalesce(c.chargeaccountid, 0), c.hedgingflag, %1")
        .arg(cashMonth(d, QStringLiteral("c.empdate")));
}
} // namespace

void Ledger::moveCashTotal(qint64 cashId, int sign)
{
    const QString amount =
        QStringLiteral("(select %1 * (%2) from ac_cash c where c.cashid = ?)").arg(sign).arg(kCashAmount);
    const QString key = cashTotalKey(m_db.dialect());
    if (m_db.exec(
            QStringLiteral("update ac_cashtotal set amount = round(amount + %1, %2) where "
                           "(chargeaccountid, hedgingflag, month) = (select %3 from ac_cash c where c.cashid = ?)")
                .arg(amount)
                .arg(kMoneyPlaces)
                .arg(key),
            {cashId, cashId}) > 0)
        return;
    m_db.exec(QStringLiteral("insert into ac_cashtotal (chargeaccountid, hedgingflag, month, amount) select %1, %2 "
                             "from ac_cash c where c.cashid = ?")
                  .arg(key, amount),
              {cashId, cashId});
}

QString cashTotalsOfBills(const db::Dialect &d)
{
    return QStringLiteral("select %1, sum(%2) from ac_cash c where c.billstate = 1 group by %1")
        .arg(cashTotalKey(d), kCashAmount);
}

QString Ledger::accountOf(qint64 chargeTypeId, qint64 &account)
{
    const RowPacket r = m_db.query(QStringLiteral("select chargeaccountid from aa_chargetype where chargetypeid = ?"),
                                   {chargeTypeId});
    if (r.rows.isEmpty())
        return kNoMethod;
    const qint64 id = r.rows.first().value(0).toLongLong();
    if (id <= 0)
        return kNoMethodAccount;
    account = id;
    return QString();
}

namespace {

Actor actorOf(const Session *s, QDateTime now)
{
    Actor a;
    a.now = std::move(now);
    if (s)
        a.operatorId = actingOperator(*s);
    return a;
}

void orRefuse(WriteTx &tx, const QString &why)
{
    if (why.isEmpty())
        return;
    tx.call().message = why;
    throw Refusal();
}

Ledger ledgerOf(WriteTx &tx) { return Ledger(tx.db(), actorOf(&tx.call().session, tx.call().now())); }

} // namespace

void post(WriteTx &tx, const Item &item) { orRefuse(tx, ledgerOf(tx).post(item)); }

void withdraw(WriteTx &tx, Side side, int chargeType, qint64 sourceId)
{
    orRefuse(tx, ledgerOf(tx).withdraw(side, chargeType, sourceId));
}

void counteract(WriteTx &tx, qint64 itemId, Decimal signedAmount)
{
    orRefuse(tx, ledgerOf(tx).counteract(itemId, signedAmount));
}

void writeOff(WriteTx &tx, qint64 itemId, bool on) { orRefuse(tx, ledgerOf(tx).writeOff(itemId, on)); }

Ledger ledgerOf(ProcCall &p) { return Ledger(p.db, actorOf(p.session, p.now())); }

QList<queries::DataScope> itemScopes()
{
    return {{queries::ScopeKind::OwnBusiness, QStringLiteral("a.opid = {op}")},
            {queries::ScopeKind::Departments, QStringLiteral("exists (select 1 from aa_staffdepartment s where "
                                                             "s.departmentid = bs.departmentid and s.staffid = {op})")}};
}

QString itemsFrom()
{
    return QStringLiteral("ac_counteract a left join aa_company b on b.companyid = a.companyid "
                          "left join aa_staff bs on bs.staffid = b.salesmanid");
}

QString scopeCondition(ProcCall &p)
{
    queries::Entry e;
    e.select = QStringLiteral("a.counteractid");
    e.from = itemsFrom();
    e.aliases = {{QStringLiteral("a"), QStringLiteral("ac_counteract")}, {QStringLiteral("b"), QStringLiteral("aa_company")},
                 {QStringLiteral("bs"), QStringLiteral("aa_staff")}};
    e.scopes = itemScopes();
    const tables::Operator who = tables::operatorOf(p.session, p.db);
    return queries::forOperator(e, queries::viewerOf(p.db, e, who.id, who.administrator, who.codes)).where;
}

bool inScope(ProcCall &p, qint64 itemId)
{
    const QString scope = scopeCondition(p);
    const QString where = scope.isEmpty() ? QString() : QStringLiteral(" and (") + scope + QLatin1Char(')');
    return p.db.scalar(QStringLiteral("select count(*) from ") + itemsFrom() +
                           QStringLiteral(" where a.counteractid = ?") + where,
                       {itemId})
               .toLongLong() > 0;
}

namespace {

// The cash bills' totals against the audited bills.
void checkCashTotals(db::Connection &db, QStringList &out)
{
    const auto read = [&](const QString &sql) {
        QHash<QString, Decimal> t;
        for (const auto &r : db.query(sql).rows)
            t.insert(QStringLiteral("account %1, offset %2, month '%3'")
                         .arg(r.value(0).toString(), r.value(1).toString(), r.value(2).toString()),
                     money(r.value(3)));
        return t;
    };
    const QHash<QString, Decimal> bills = read(cashTotalsOfBills(db.dialect()));
    QHash<QString, Decimal> kept =
        read(QStringLiteral("select chargeaccountid, hedgingflag, month, amount from ac_cashtotal"));
    for (auto it = bills.cbegin(); it != bills.cend(); ++it)
        if (const Decimal k = kept.take(it.key()); k != it.value())
            out << QStringLiteral("cash totals of %1: %2, bills %3").arg(it.key(), k.toString(), it.value().toString());
    for (auto it = kept.cbegin(); it != kept.cend(); ++it)
        if (!it.value().isZero())
            out << QStringLiteral("cash totals of %1: %2 without audited bills").arg(it.key(), it.value().toString());
}

} // namespace

QStringList check(db::Connection &db)
{
    QStringList out;
    // Open remainders of the items not written off, per partner and side.
    QHash<qint64, std::pair<Decimal, Decimal>> owed;
    for (const auto &r : db.query(QStringLiteral("select companyid, billtype, sum(totalamount - referamount) from ac_counteract "
                                                 "where baddebt = 0 group by companyid, billtype"))
                             .rows) {
        auto &o = owed[r.value(0).toLongLong()];
        (r.value(1).toInt() == 1 ? o.second : o.first) += money(r.value(2));
    }
    for (const auto &r : db.query(QStringLiteral("select companyid, ar, ap, balance from aa_company")).rows) {
        const auto o = owed.value(r.value(0).toLongLong());
        const Decimal ar = money(r.value(1)), ap = money(r.value(2)), balance = money(r.value(3));
        if (ar != o.first || ap != o.second || balance != o.first - o.second)
            out << QStringLiteral("partner %1: ar %2 ap %3 balance %4, items %5 / %6")
                       .arg(r.value(0).toString(), ar.toString(), ap.toString(), balance.toString(), o.first.toString(),
                            o.second.toString());
    }
    for (const auto &r : db.query(QStringLiteral("select companyid from ac_counteract a where not exists "
                                                 "(select 1 from aa_company b where b.companyid = a.companyid) "
                                                 "and totalamount <> referamount and baddebt = 0"))
                             .rows)
        out << QStringLiteral("items of partner %1 that is gone").arg(r.value(0).toString());
    for (const auto &r : db.query(QStringLiteral("select counteractid from ac_counteract where "
                                                 "billstate <> case when totalamount = referamount then 1 else 0 end"))
                             .rows)
        out << QStringLiteral("item %1: state does not follow its open part").arg(r.value(0).toString());
    for (const auto &r : db.query(QStringLiteral("select a.chargeaccountid, a.amount, coalesce(sum(j.amount), 0) from "
                                                 "aa_chargeaccount a left join ac_accountjournal j on "
                                                 "j.chargeaccountid = a.chargeaccountid group by a.chargeaccountid, a.amount"))
                             .rows)
        if (money(r.value(1)) != money(r.value(2)))
            out << QStringLiteral("account %1: amount %2, journal %3")
                       .arg(r.value(0).toString(), money(r.value(1)).toString(), money(r.value(2)).toString());
    checkCashTotals(db, out);
    return out;
}

void clearAll(db::Connection &db)
{
    db.exec(QStringLiteral("delete from ac_counteract"));
    db.exec(QStringLiteral("delete from ac_accountjournal"));
    db.exec(QStringLiteral("delete from ac_cashtotal"));
    db.exec(QStringLiteral("update aa_company set ar = 0, ap = 0, balance = 0, startar = 0, startap = 0, startstate = 0"));
    db.exec(QStringLiteral("update aa_chargeaccount set amount = 0"));
}

void dropCashTotalsOfDeleted(db::Connection &db)
{
    db.exec(
        QStringLiteral("delete from ac_cashtotal where amount = 0 and chargeaccountid <> 0 and not exists "
                       "(select 1 from aa_chargeaccount a where a.chargeaccountid = ac_cashtotal.chargeaccountid)"));
}

} // namespace vendrel::server::openitems
