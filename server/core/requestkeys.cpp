/*
 * Keeps a keyed write from being carried out twice by two means: a key row written in the write's
 * own transaction, and its answer held in memory. A caller marks the key pending before it
 * commits, then reports it answered or abandoned; answerOf blocks between the two, woken through
 * m_changed. Entries, their queue and the purge times share m_mutex. The row outlives a restart
 * and the answer does not, so a key can be found taken with no answer to give.
 */
#include "requestkeys.h"

#include "common/wire.h"

#include <QCborValue>
#include <QCryptographicHash>
#include <chrono>

namespace vendrel::server {

QByteArray RequestAnswers::identity(int accountId, qint64 operatorId, const QByteArray &key)
{
    // The numbers hold no colon and the raw key comes last, so its bytes may hold one: account 3
    // and operator -1 give "3:-1:" and the key.
    return QByteArray::number(accountId) + ':' + QByteArray::number(operatorId) + ':' + key;
}

QByteArray RequestAnswers::argumentsDigest(const QVariantList &args)
{
    // Their wire form: what a client that sends the same call again sends again.
    return QCryptographicHash::hash(QCborValue(wire::variantsToCbor(args)).toCbor(), QCryptographicHash::Sha256);
}

QByteArray RequestAnswers::frameDigest(const QByteArray &frame)
{
    return QCryptographicHash::hash(frame, QCryptographicHash::Sha256);
}

bool RequestAnswers::purgeDue(const QString &database)
{
    const QDateTime now = m_clock.now();
    std::lock_guard lock(m_mutex);
    const auto it = m_purged.constFind(database);
    // Purged at 10:00, a database is not due at 10:59 and is at 11:00. A noted time later than
    // now, after the clock was set back, counts as due; otherwise purging would stop until the
    // clock caught up.
    if (it != m_purged.constEnd() && it->msecsTo(now) < kPurgeEveryMs && *it <= now)
        return false;
    // Noted under the lock before the caller deletes, so that two calls at once do not both purge.
    m_purged.insert(database, now);
    return true;
}

bool RequestAnswers::take(db::Connection &db, bool systemDb, int accountId, qint64 operatorId, const QByteArray &key)
{
    const QString table = systemDb ? QStringLiteral("xt_requestkey") : QStringLiteral("aa_requestkey");
    const QDateTime now = m_clock.nowSeconds();
    // The key's insert comes first: a call sent again waits here for the first.
    const int written =
        db.exec(QStringLiteral("insert into %1 (rk_set, rk_operator, rk_key, rk_time) values (?, ?, ?, ?) "
                               "on conflict do nothing")
                    .arg(table),
                {accountId, operatorId, QString::fromLatin1(key.toHex()), now});
    // A duplicate shows as zero rows, not as an error, which on PostgreSQL would abort the
    // transaction.
    if (written == 0)
        return false;
    if (purgeDue(db::connectionKey(db.settings())))
        db.exec(QStringLiteral("delete from %1 where rk_time < ?").arg(table), {now.addDays(-kKeyKeptDays)});
    return true;
}

bool RequestAnswers::written(db::Connection &db, bool systemDb, int accountId, qint64 operatorId, const QByteArray &key)
{
    const QString table = systemDb ? QStringLiteral("xt_requestkey") : QStringLiteral("aa_requestkey");
    // The key must be spelled as take stores it: lower-case hex, 32 characters for 16 bytes.
    return db.scalar(QStringLiteral("select count(*) from %1 where rk_set = ? and rk_operator = ? and rk_key = ?")
                         .arg(table),
                     {accountId, operatorId, QString::fromLatin1(key.toHex())})
               .toLongLong() > 0;
}

void RequestAnswers::pending(const QByteArray &id)
{
    std::lock_guard lock(m_mutex);
    m_entries.insert(id, Entry{});
}

void RequestAnswers::abandoned(const QByteArray &id)
{
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_entries.find(id);
        // An entry already answered stays. Erasing a pending one ends the wait in answerOf with no
        // answer.
        if (it != m_entries.end() && !it->done)
            m_entries.erase(it);
    }
    m_changed.notify_all();
}

void RequestAnswers::dropOld()
{
    // The caller holds m_mutex. The front of m_order is the oldest answer, so the loop can stop at
    // the first one within all three limits.
    const qint64 now = m_clock.steadyMs();
    while (!m_order.empty() && (m_order.size() > size_t(kKeptAnswers) || m_keptBytes > kKeptBytes ||
                                now - m_order.front().second > kAnswerKeptMs)) {
        if (const auto it = m_entries.find(m_order.front().first); it != m_entries.end()) {
            m_keptBytes -= it->bytes;
            m_entries.erase(it);
        }
        m_order.pop_front();
    }
}

qint64 RequestAnswers::heldBytes(const QVariant &v)
{
    // A list of the text "abc" and one integer counts 32 + (32 + 6) + 32 = 102.
    constexpr qint64 kValue = 32;
    switch (v.typeId()) {
    case QMetaType::QString:
        return kValue + 2 * qint64(v.toString().size());
    case QMetaType::QByteArray:
        return kValue + qint64(v.toByteArray().size());
    case QMetaType::QStringList: {
        qint64 n = kValue;
        for (const QString &t : v.toStringList())
            n += kValue + 2 * qint64(t.size());
        return n;
    }
    case QMetaType::QVariantList: {
        qint64 n = kValue;
        for (const QVariant &e : v.toList())
            n += heldBytes(e);
        return n;
    }
    default:
        return kValue;
    }
}

void RequestAnswers::answered(const QByteArray &id, Answer answer)
{
    {
        std::lock_guard lock(m_mutex);
        qint64 bytes = 0;
        for (const auto &[i, v] : answer.changed)
            bytes += heldBytes(v);
        if (bytes > kKeptAnswerBytes) {
            answer.changed.clear();
            answer.whole = false;
            bytes = 0;
        }
        Entry &e = m_entries[id];
        const bool again = e.done;
        e.done = true;
        e.answer = std::move(answer);
        // Only the difference is added: an answer of 500 bytes replacing one of 300 adds 200.
        m_keptBytes += bytes - e.bytes;
        e.bytes = bytes;
        // An answer given again keeps its first place and time; a second queue item would outlive
        // the entry.
        if (!again)
            m_order.emplace_back(id, m_clock.steadyMs());
        dropOld();
    }
    m_changed.notify_all();
}

std::optional<RequestAnswers::Answer> RequestAnswers::answerOf(const QByteArray &id, int waitMs)
{
    std::unique_lock lock(m_mutex);
    // Without this an expired answer could still be returned when no other call had come to drop
    // it.
    dropOld();
    // An unknown id ends the wait at once, so pending must come before the key's row can be seen
    // by others.
    const auto found = [&] {
        const auto it = m_entries.constFind(id);
        return it == m_entries.constEnd() || it->done;
    };
    m_changed.wait_for(lock, std::chrono::milliseconds(waitMs), found);
    // Looked up afresh: the wait releases the lock, and it may also have timed out with the entry
    // still pending.
    const auto it = m_entries.constFind(id);
    if (it == m_entries.constEnd() || !it->done)
        return std::nullopt;
    return it->answer;
}

} // namespace vendrel::server
