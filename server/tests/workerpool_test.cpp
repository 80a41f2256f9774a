// SPDX-License-Identifier: GPL-3.0-or-later
// The pool that runs the calls: a call goes to the thread that became idle last; an
// exclusive task waits for the running calls and holds back the next ones; a stop that
// cannot wait for a call says so; one owner's calls neither take every thread nor keep
// the others' calls waiting behind them; all of it the same whether idle threads look
// for their next call a while before sleeping or sleep at once; a call that waits for
// what another holds (the write lock) lets the calls behind it start meanwhile.
#include "server/core/workerpool.h"

#include "platform/testing/waitfor.h"
#include "server/core/appserver.h"

#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <thread>

using namespace vendrel::server;

namespace {
// How long an idle thread looks for its next call (microseconds): never, or longer
// than any of these tests waits for a call.
class WorkerPoolTest : public ::testing::TestWithParam<int> {};

// Calls that note when they start and run until released, by name.
class HeldCalls {
public:
    std::function<void()> call(const QString &name)
    {
        std::shared_future<void> release = m_releases[name].get_future().share();
        return [this, name, release] {
            {
                std::lock_guard lock(m_mutex);
                m_started << name;
            }
            m_changed.notify_all();
            release.wait();
        };
    }
    // A call that, once started, waits (WaitScope) until released.
    std::function<void()> waitingCall(const QString &name)
    {
        const std::function<void()> held = call(name);
        return [held] {
            const WorkerPool::WaitScope waiting;
            held();
        };
    }
    void release(const QString &name) { m_releases.at(name).set_value(); }
    // The names of the calls started, once count have started (or a minute passed).
    QStringList started(int count)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::minutes(1), [&] { return m_started.size() >= count; });
        return m_started;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    QStringList m_started;
    std::map<QString, std::promise<void>> m_releases;
};
} // namespace

TEST_P(WorkerPoolTest, AnExclusiveTaskRunsBetweenCallsNeverBesideOne)
{
    WorkerPool pool(4, QStringLiteral("test"), {}, GetParam());
    std::mutex m;
    QStringList seen;
    auto note = [&](const QString &s) {
        std::lock_guard lock(m);
        seen << s;
    };
    std::promise<void> callRuns, releaseCall;
    std::shared_future<void> release = releaseCall.get_future().share();
    pool.post([&] {
        note(QStringLiteral("call starts"));
        callRuns.set_value();
        release.wait();
        note(QStringLiteral("call ends"));
    });
    callRuns.get_future().wait();

    std::promise<void> taskRuns, releaseTask;
    std::shared_future<void> taskRelease = releaseTask.get_future().share();
    std::thread admin([&] {
        pool.runExclusive([&] {
            note(QStringLiteral("task starts"));
            taskRuns.set_value();
            taskRelease.wait();
            note(QStringLiteral("task ends"));
        });
    });
    releaseCall.set_value();
    taskRuns.get_future().wait();
    // A call that arrives while the task runs starts after it.
    std::promise<void> laterDone;
    pool.post([&] {
        note(QStringLiteral("later call"));
        laterDone.set_value();
    });
    releaseTask.set_value();
    laterDone.get_future().wait();
    admin.join();
    EXPECT_EQ(seen, (QStringList{"call starts", "call ends", "task starts", "task ends", "later call"}));
}

// Calls one after another stay on one thread (its connections stay open, the other
// threads open none); after calls side by side, the next goes to the thread that ended
// its call last, and calls held back by an exclusive task go there too.
TEST_P(WorkerPoolTest, ACallGoesToTheThreadIdleMostRecently)
{
    WorkerPool pool(4, QStringLiteral("test"), {}, GetParam());
    const auto allIdle = [&] { return vendrel::testing::waitFor([&] { return pool.pending() == 0; }); };
    // Runs a call to its end and answers the thread it ran on.
    const auto threadOfOneCall = [&] {
        std::promise<quint64> ran;
        pool.post([&] { ran.set_value(AppServer::currentThread()); });
        const quint64 id = ran.get_future().get();
        EXPECT_TRUE(allIdle());
        return id;
    };
    const quint64 first = threadOfOneCall();
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(threadOfOneCall(), first) << "call " << i;

    // Two calls side by side; the second one's thread ends last.
    std::promise<quint64> aRuns, bRuns;
    std::promise<void> releaseA, releaseB;
    std::shared_future<void> a = releaseA.get_future().share(), b = releaseB.get_future().share();
    pool.post([&] {
        aRuns.set_value(AppServer::currentThread());
        a.wait();
    });
    pool.post([&] {
        bRuns.set_value(AppServer::currentThread());
        b.wait();
    });
    const quint64 threadA = aRuns.get_future().get(), threadB = bRuns.get_future().get();
    EXPECT_NE(threadA, threadB);
    releaseA.set_value();
    ASSERT_TRUE(vendrel::testing::waitFor([&] { return pool.pending() == 1; }));
    releaseB.set_value();
    ASSERT_TRUE(allIdle());
    EXPECT_EQ(threadOfOneCall(), threadB);

    std::promise<quint64> heldBack;
    std::promise<void> taskRuns, releaseTask;
    std::shared_future<void> task = releaseTask.get_future().share();
    std::thread admin([&] {
        pool.runExclusive([&] {
            taskRuns.set_value();
            task.wait();
        });
    });
    taskRuns.get_future().wait();
    pool.post([&] { heldBack.set_value(AppServer::currentThread()); });
    releaseTask.set_value();
    EXPECT_EQ(heldBack.get_future().get(), threadB);
    admin.join();
}

TEST_P(WorkerPoolTest, AStopThatCannotWaitSaysSo)
{
    WorkerPool pool(2, QStringLiteral("test"), {}, GetParam());
    std::promise<void> runs, release;
    std::shared_future<void> r = release.get_future().share();
    pool.post([&] {
        runs.set_value();
        r.wait();
    });
    runs.get_future().wait();
    EXPECT_FALSE(pool.stop(50));
    release.set_value();
    EXPECT_TRUE(pool.stop(-1));
    bool ran = false;
    pool.post([&] { ran = true; });
    EXPECT_TRUE(pool.stop(-1));
    EXPECT_FALSE(ran) << "a stopped pool takes no more calls";
}

// Owner a keeps posting; b and c post one call now and then. a runs at most two calls
// at once though a thread is free, and a free thread starts the call of the owner that
// runs the fewest, the first posted among equals; a's own calls start in their order.
TEST_P(WorkerPoolTest, OneOwnersCallsNeitherTakeEveryThreadNorQueueAheadOfOthers)
{
    WorkerPool pool(3, QStringLiteral("test"), {}, GetParam(), 2);
    HeldCalls calls;
    const QString a = QStringLiteral("10.0.0.9"), b = QStringLiteral("10.0.0.5"), c = QStringLiteral("10.0.0.7");
    pool.post(calls.call(QStringLiteral("a1")), a);
    ASSERT_EQ(calls.started(1).size(), 1);
    pool.post(calls.call(QStringLiteral("a2")), a);
    ASSERT_EQ(calls.started(2).size(), 2);
    pool.post(calls.call(QStringLiteral("a3")), a);
    pool.post(calls.call(QStringLiteral("b1")), b);
    EXPECT_EQ(calls.started(3).join(' ').toStdString(), "a1 a2 b1") << "a's third call took the last thread";

    pool.post(calls.call(QStringLiteral("a4")), a);
    pool.post(calls.call(QStringLiteral("c1")), c);
    pool.post(calls.call(QStringLiteral("b2")), b);
    EXPECT_EQ(pool.pending(), 7);
    // Each call that ends frees one thread for the next call to start.
    const QStringList ends{"b1", "a1", "c1", "a2"};
    for (int i = 0; i < ends.size(); ++i) {
        calls.release(ends[i]);
        ASSERT_EQ(calls.started(4 + i).size(), 4 + i) << "after " << ends[i].toStdString();
    }
    EXPECT_EQ(calls.started(7).join(' ').toStdString(), "a1 a2 b1 c1 b2 a3 a4");
    for (const char *name : {"a3", "a4", "b2"})
        calls.release(QString::fromLatin1(name));
    EXPECT_TRUE(pool.stop(-1));
}

TEST_P(WorkerPoolTest, AWithdrawnCallNeverRunsAndLetsGoOfWhatItHolds)
{
    WorkerPool pool(1, QStringLiteral("test"), {}, GetParam());
    HeldCalls calls;
    const quint64 running = pool.post(calls.call(QStringLiteral("running")));
    ASSERT_EQ(calls.started(1).size(), 1);
    auto holds = std::make_shared<int>(0);
    std::atomic<bool> ran{false};
    const quint64 queued = pool.post([holds, &ran] { ran = true; });
    pool.post(calls.call(QStringLiteral("next")));
    holds.reset();

    EXPECT_FALSE(pool.withdraw(running)) << "a call that has started runs to its end";
    EXPECT_TRUE(pool.withdraw(queued));
    EXPECT_FALSE(pool.withdraw(queued));
    EXPECT_EQ(pool.pending(), 2);
    calls.release(QStringLiteral("running"));
    EXPECT_EQ(calls.started(2).join(' ').toStdString(), "running next");
    calls.release(QStringLiteral("next"));
    EXPECT_TRUE(pool.stop(-1));
    EXPECT_FALSE(ran);
}

// Calls waiting for the write lock another call holds: while they wait, the calls behind
// them start, their owner's too, on the threads the pool keeps in reserve; once a wait
// ends the call counts again, and the next call waits for a place as before.
TEST_P(WorkerPoolTest, CallsThatWaitForAnotherLetTheCallsBehindThemStart)
{
    WorkerPool pool(1, QStringLiteral("test"), {}, GetParam(), 1);
    HeldCalls calls;
    const QString a = QStringLiteral("10.0.0.9"), b = QStringLiteral("10.0.0.5");
    pool.post(calls.waitingCall(QStringLiteral("a1")), a);
    ASSERT_EQ(calls.started(1).size(), 1);
    pool.post(calls.call(QStringLiteral("a2")), a);
    EXPECT_EQ(calls.started(2).join(' ').toStdString(), "a1 a2") << "a2 waited for a1, which waits itself";
    pool.post(calls.call(QStringLiteral("b1")), b);
    calls.release(QStringLiteral("a2"));
    EXPECT_EQ(calls.started(3).join(' ').toStdString(), "a1 a2 b1") << "b1 waited for a1, which waits itself";
    calls.release(QStringLiteral("a1"));
    calls.release(QStringLiteral("b1"));
    EXPECT_TRUE(pool.stop(-1));
}

// One owner's calls that all wait spare its share once: beyond twice its share they
// queue, and the other owners' calls start on the threads left.
TEST_P(WorkerPoolTest, OneOwnersWaitingCallsHoldAtMostTwiceItsShare)
{
    WorkerPool pool(2, QStringLiteral("test"), {}, GetParam(), 1);
    HeldCalls calls;
    const QString a = QStringLiteral("10.0.0.9"), b = QStringLiteral("10.0.0.5");
    pool.post(calls.waitingCall(QStringLiteral("a1")), a);
    ASSERT_EQ(calls.started(1).size(), 1);
    for (const char *name : {"a2", "a3"})
        pool.post(calls.waitingCall(QString::fromLatin1(name)), a);
    ASSERT_EQ(calls.started(2).size(), 2);
    pool.post(calls.call(QStringLiteral("b1")), b);
    EXPECT_EQ(calls.started(3).join(' ').toStdString(), "a1 a2 b1") << "a3 went ahead of b1";
    calls.release(QStringLiteral("a1"));
    EXPECT_EQ(calls.started(4).join(' ').toStdString(), "a1 a2 b1 a3");
    for (const char *name : {"a2", "a3", "b1"})
        calls.release(QString::fromLatin1(name));
    EXPECT_TRUE(pool.stop(-1));
}

INSTANTIATE_TEST_SUITE_P(Looking, WorkerPoolTest, ::testing::Values(0, 60 * 1000 * 1000),
                         [](const ::testing::TestParamInfo<int> &i) { return i.param ? "Looks" : "SleepsAtOnce"; });
