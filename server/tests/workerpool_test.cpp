// SPDX-License-Identifier: GPL-3.0-or-later
// The pool that runs the calls: an exclusive task waits for the running calls and
// holds back the next ones; a stop that cannot wait for a call says so.
#include "server/core/workerpool.h"

#include <QStringList>

#include <gtest/gtest.h>
#include <future>
#include <mutex>
#include <thread>

using namespace vendrel::server;

TEST(WorkerPool, AnExclusiveTaskRunsBetweenCallsNeverBesideOne)
{
    WorkerPool pool(4, QStringLiteral("test"));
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

TEST(WorkerPool, AStopThatCannotWaitSaysSo)
{
    WorkerPool pool(2, QStringLiteral("test"));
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
