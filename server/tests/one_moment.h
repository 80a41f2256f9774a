// SPDX-License-Identifier: GPL-3.0-or-later
// Another clerk's commit between two reads of one answer, for the tests that an answer
// made of several statements reads them all at one moment: on SQLite the commit runs as
// soon as a statement of the answer has finished; on PostgreSQL the clerk holds, or
// queues for, a lock on a table the answer reads, and commits once the answer has come
// to it. Nothing sleeps: every wait is for the other connection's state.
//
//   const RowPacket during = onemoment::readWhileAClerkCommits<RowPacket>(
//       acc(), settings, {.after = "as by_auditkey", .table = "ac_cashtotal"},
//       [&](db::Connection &clerk) { takeBack(clerk); }, [&] { return report(...); });
#pragma once

#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "server/core/testing/lockwaits.h"
#include "step_count.h"

#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <thread>

namespace onemoment {

// Runs work once, as soon as a statement of the connection whose text holds marker has
// read its last row (SQLite): between that statement and the connection's next.
class AfterStatement {
public:
    AfterStatement(vendrel::db::Connection &db, const char *marker, std::function<void()> work)
        : m_finished(db, [this, marker, work = std::move(work)](sqlite3_stmt *s) {
              if (!m_ran && strstr(sqlite3_sql(s), marker)) {
                  m_ran = true;
                  work();
              }
          })
    {
    }
    bool ran() const { return m_ran; }

private:
    bool m_ran = false;
    FinishedStatements m_finished;
};

// Where the clerk's commit falls among the answer's reads.
struct Between {
    // SQLite: a part of the text of the answer's statement after which he commits.
    const char *after = nullptr;
    // PostgreSQL: the table he holds or queues for.
    const char *table = nullptr;
    enum class Lock {
        // He holds the table from the start and commits while the answer waits for it. A
        // statement parsed as it runs (one without parameters, or one the connection has
        // not run before) waits before it takes its snapshot and reads what he committed;
        // one the connection runs prepared took its snapshot before it waited and reads
        // what stood before.
        Held,
        // He queues for the table behind the answer's first statement that reads it (one
        // without parameters) and commits once that one is done; the answer's next
        // statement, which reads the table too, waits for his commit. (An answer that
        // reads inside one transaction keeps the table to its end: he commits after it.)
        Queued,
    };
    Lock lock = Lock::Held;
};

inline void waitFor(const std::atomic<bool> &flag)
{
    while (!flag)
        QThread::yieldCurrentThread();
}

// The clerk's work in a transaction of his own on a connection opened with settings,
// committed as soon as the answer's statement holding between.after has finished.
template <typename Answer>
Answer readOnSQLite(vendrel::db::Connection &db, const vendrel::db::ConnectionSettings &settings,
                    const Between &between, const std::function<void(vendrel::db::Connection &)> &work,
                    const std::function<Answer()> &answer)
{
    auto clerk = vendrel::db::Connection::open(settings, vendrel::db::uniqueConnectionName(QStringLiteral("clerk")));
    const AfterStatement committed(db, between.after, [&] {
        vendrel::db::Transaction tx(*clerk);
        work(*clerk);
        tx.commit();
    });
    Answer out = answer();
    EXPECT_TRUE(committed.ran()) << "the answer read no statement holding " << between.after;
    return out;
}

// The same placed by the lock on between.table: the clerk, and for a queued lock a holder
// of the table before him, each on a thread and a connection of his own.
template <typename Answer>
Answer readOnPostgreSQL(vendrel::db::Connection &db, const vendrel::db::ConnectionSettings &settings,
                        const Between &between, const std::function<void(vendrel::db::Connection &)> &work,
                        const std::function<Answer()> &answer)
{
    namespace vdb = vendrel::db;
    const auto open = [&settings] {
        return vdb::Connection::open(settings, vdb::uniqueConnectionName(QStringLiteral("clerk")));
    };
    const bool queued = between.lock == Between::Lock::Queued;
    const QString lock = QStringLiteral("lock table %1 in access exclusive mode").arg(QLatin1String(between.table));
    const qint64 answering = db.scalar("select pg_backend_pid()").toLongLong();
    std::atomic<bool> holding{false}, answerWaited{false}, go{false}, clerkWaited{false};
    std::atomic<qint64> clerkPid{0};
    std::string clerkFailure, holderFailure; // reported once the threads are joined
    // The clerk takes his lock at once, or once the answer waits when he is to queue.
    std::thread clerkThread([&] {
        try {
            auto clerk = open();
            clerkPid = clerk->scalar("select pg_backend_pid()").toLongLong();
            if (queued)
                waitFor(go);
            vdb::Transaction tx(*clerk);
            clerk->exec(lock);
            if (!queued) {
                holding = true;
                answerWaited = vendrel::server::testing::waitsForALock(*clerk, answering);
            }
            work(*clerk);
            tx.commit();
        } catch (const std::exception &e) {
            clerkFailure = e.what();
            if (!clerkPid)
                clerkPid = -1;
            holding = true;
        }
    });
    // The holder lets the table go once the clerk queues behind the answer.
    std::thread holderThread;
    if (queued)
        holderThread = std::thread([&] {
            try {
                auto holder = open();
                vdb::Transaction tx(*holder);
                holder->exec(lock);
                holding = true;
                answerWaited = vendrel::server::testing::waitsForALock(*holder, answering);
                while (!clerkPid)
                    QThread::yieldCurrentThread();
                go = true;
                clerkWaited = clerkPid > 0 && vendrel::server::testing::waitsForALock(*holder, clerkPid);
            } catch (const std::exception &e) {
                holderFailure = e.what();
                holding = true;
                go = true;
            }
        });
    waitFor(holding);
    Answer out = answer();
    clerkThread.join();
    if (holderThread.joinable())
        holderThread.join();
    EXPECT_EQ(clerkFailure, std::string());
    EXPECT_EQ(holderFailure, std::string());
    EXPECT_TRUE(answerWaited) << "the answer did not wait for " << between.table;
    if (queued)
        EXPECT_TRUE(clerkWaited) << "the clerk did not queue for " << between.table;
    return out;
}

// The answer read on db while another clerk (his own connection, opened with settings)
// does work in a transaction of his own and commits it where between places it.
template <typename Answer>
Answer readWhileAClerkCommits(vendrel::db::Connection &db, const vendrel::db::ConnectionSettings &settings,
                              const Between &between, const std::function<void(vendrel::db::Connection &)> &work,
                              const std::function<Answer()> &answer)
{
    if (db.dialect().backend() == vendrel::db::Backend::SQLite)
        return readOnSQLite(db, settings, between, work, answer);
    return readOnPostgreSQL(db, settings, between, work, answer);
}

} // namespace onemoment
