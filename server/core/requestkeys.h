// Request keys: a write whose answer was lost is not carried out twice.
//
// A client's call carries a key of 16 random bytes (docs/wire.md); the client sends a
// call again with the same key only when it sends the same call again after its answer
// was lost. The rules:
// - A key counts only on the calls of an operator logged in (or of the SMS agent), never
//   on the login calls, which change the connection itself. Keys are the operator's
//   own: another operator's identical key is another key.
// - The first write transaction of the call that commits writes the key into the
//   request-key table of its database (aa_requestkey of the account set,
//   xt_requestkey of the system database), as its first statement. A refused or failed
//   write rolls its key back with everything else: its call sent again runs again (and
//   is refused again).
// - A write that finds its key written already was carried out before: nothing runs,
//   its transaction rolls back, and the call answers what it answered the first time
//   (the server keeps the answers of keyed calls that wrote, the last kKeptAnswers of
//   them for kAnswerKeptMs, each with a digest of the arguments that call came with).
//   One whose answer the server no longer has (it started again between) answers the
//   failure status with kAnsweredBeforeText, nothing written.
// - A key carried out before that comes with other arguments (a form that lost the
//   answer of its new record's save keeps that save's key for its next save, which the
//   clerk may have changed in between) is not answered the first call's answer, which
//   would not be its own, and is not carried out either, which would write the record
//   twice: nothing runs, and it answers the failure status with kAnsweredBeforeText, so
//   that the clerk looks up what the first save wrote.
// - A call sent again while the first still runs waits for the first's write (the key's
//   insert waits on PostgreSQL, the write lock on SQLite) and then for its answer.
// - Keys older than kKeyKeptDays days by the server's clock are deleted now and then
//   (at most once an hour for each database), inside a keyed write's transaction.
// - A keyed write whose commit fails because the connection to the database was lost
//   (PostgreSQL: the commit may have reached the database and only its confirmation
//   been lost) is looked up on a new connection to the same database: the key's row
//   there means it committed, and the call goes on as a success (its key written, its
//   answer kept, nothing logged); no row, or no new connection to be had, and it fails
//   as any failed write. On SQLite a commit has no connection to lose: it either
//   returns or fails without committing.
// - A write whose body found nothing to change (WriteTx::changedNothing) rolls back, its
//   key with it: a poll of an idle queue sent again looks again.
#pragma once

#include "clock.h"
#include "platform/db/database.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

namespace vendrel::server {

inline const QString kAnsweredBeforeText = QStringLiteral("该操作在连接中断前已经完成，请刷新后查看！");

class RequestAnswers {
public:
    static constexpr int kKeptAnswers = 4000;
    // What the kept answers hold at most, all together and one alone (their changed
    // arguments, as they take memory): an answer larger than one may is kept without
    // them, and a call sent again with its key is told that it was carried out, as
    // after a restart; the oldest go first when together they would hold more.
    static constexpr qint64 kKeptBytes = 64ll * 1024 * 1024;
    static constexpr qint64 kKeptAnswerBytes = 1024 * 1024;
    static constexpr qint64 kAnswerKeptMs = 2 * 3600 * 1000;
    static constexpr int kKeyKeptDays = 2;
    static constexpr qint64 kPurgeEveryMs = 3600 * 1000;
    // How long a call sent again waits for the answer of the first while it runs.
    static constexpr int kWaitMs = 120 * 1000;

    // The answer of a keyed call that wrote: the arguments the call changed, by index.
    struct Answer {
        // The digest of the arguments the call came with (argumentsDigest).
        QByteArray arguments;
        bool fault = false;
        QString faultText;
        qint32 status = 0;
        QList<QPair<int, QVariant>> changed;
        // False when the changed arguments were too large to keep (changed is empty):
        // the answer says only that the call was carried out.
        bool whole = true;
    };
    // The memory a value takes, roughly: texts and bytes by their size, lists by their
    // values and a value's own room each.
    static qint64 heldBytes(const QVariant &v);

    explicit RequestAnswers(const Clock &clock) : m_clock(clock) {}

    // Which key: of the account set, of the operator (-1: the SMS agent).
    static QByteArray identity(int accountId, qint64 operatorId, const QByteArray &key);
    // The digest of a call's arguments as they came: equal for equal arguments.
    static QByteArray argumentsDigest(const QVariantList &args);
    // The same taken from the call's frame as it came (its bytes, which a client that
    // sends the call again sends again), so that a large call is not encoded once more.
    static QByteArray frameDigest(const QByteArray &frame);

    // Writes the key into db's table inside its open transaction: false when it is
    // there already (the call was carried out before). Deletes the old keys now and
    // then. Throws db::DbError.
    bool take(db::Connection &db, bool systemDb, int accountId, qint64 operatorId, const QByteArray &key);
    // Whether the key's row is in db's table, committed: read outside a transaction on a
    // connection other than the one whose commit went unanswered. Throws db::DbError.
    static bool written(db::Connection &db, bool systemDb, int accountId, qint64 operatorId, const QByteArray &key);

    // The key's transaction is about to commit: its answer comes (answered) or not
    // (abandoned, when the commit failed); until then a call sent again waits for it.
    void pending(const QByteArray &id);
    void abandoned(const QByteArray &id);
    void answered(const QByteArray &id, Answer answer);
    // The answer of the call carried out with this key, waiting while it runs; nothing
    // when the server does not have it.
    std::optional<Answer> answerOf(const QByteArray &id, int waitMs = kWaitMs);

    // A keyed write is about to begin its transaction (and to wait there for another
    // write of its database): runs the hook a test set, on the calling thread.
    void beforeKeyedWrite() const
    {
        if (m_beforeKeyedWrite)
            m_beforeKeyedWrite();
    }
    // For tests: set it while no call runs.
    void setBeforeKeyedWrite(std::function<void()> f) { m_beforeKeyedWrite = std::move(f); }

private:
    // Whether db's old keys are due to be deleted now (and counts them deleted).
    bool purgeDue(const QString &database);
    void dropOld();

    struct Entry {
        bool done = false;
        Answer answer;
        qint64 bytes = 0; // of its changed arguments, counted in m_keptBytes
    };
    const Clock &m_clock;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    QHash<QByteArray, Entry> m_entries;
    std::deque<QPair<QByteArray, qint64>> m_order; // answered entries, oldest first
    qint64 m_keptBytes = 0;                        // of the answered entries' changed arguments
    QHash<QString, QDateTime> m_purged;            // by database: when its old keys went last
    std::function<void()> m_beforeKeyedWrite;
};

} // namespace vendrel::server
