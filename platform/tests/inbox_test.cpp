// SPDX-License-Identifier: GPL-3.0-or-later
// Work handed to the thread of an event loop: posted work runs there in the order posted,
// a call waits for its work and sees what it did, and work still queued when its inbox
// goes is dropped, never run (so a call waiting for it returns). A thread that started a
// child process hands its work over as before (under ThreadSanitizer, the test main keeps
// the child's start from changing the sanitizer's state of that thread).
#include "platform/net/inbox.h"

#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

using vendrel::net::Inbox;

TEST(Inbox, PostedWorkRunsOnItsThreadInOrderAndACallWaitsForIt)
{
    QThread loop;
    loop.start();
    Inbox inbox;
    inbox.moveToThread(&loop);

    // Posted from several threads at once: each thread's work keeps its order.
    std::vector<int> ran; // the loop's own until the call below
    std::vector<Qt::HANDLE> threads;
    std::vector<std::thread> posters;
    for (int p = 0; p < 3; ++p)
        posters.emplace_back([&, p] {
            for (int i = 0; i < 50; ++i)
                inbox.post([&, p, i] {
                    ran.push_back(p * 1000 + i);
                    threads.push_back(QThread::currentThreadId());
                });
        });
    for (std::thread &t : posters)
        t.join();
    std::vector<int> seen;
    Qt::HANDLE callThread = nullptr;
    inbox.call([&] {
        seen = ran;
        callThread = QThread::currentThreadId();
    });
    ASSERT_EQ(seen.size(), 150u); // every post was made before the call
    for (int p = 0; p < 3; ++p) {
        int last = -1;
        for (int v : seen)
            if (v / 1000 == p) {
                EXPECT_EQ(v % 1000, last + 1);
                last = v % 1000;
            }
    }
    EXPECT_NE(callThread, QThread::currentThreadId());
    for (Qt::HANDLE h : threads)
        EXPECT_EQ(h, callThread);

    loop.quit();
    loop.wait();
}

TEST(Inbox, WorkStillQueuedWhenItsInboxGoesIsDroppedNotRun)
{
    QThread idle; // never started: what is posted to it waits
    auto inbox = std::make_unique<Inbox>();
    inbox->moveToThread(&idle);
    bool ran = false;
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> gone = held;
    inbox->post([&ran, held = std::move(held)] { ran = true; });
    EXPECT_FALSE(gone.expired());
    inbox.reset();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(gone.expired()); // what the work held went with it
}

TEST(Inbox, AThreadThatStartedAChildProcessStillHandsItsWorkOver)
{
    QThread loop;
    loop.start();
    Inbox inbox;
    inbox.moveToThread(&loop);
    // QProcess starts its child as a clone that shares this process's memory until the
    // child runs its program, with the loop's thread running beside.
    QProcess child;
    child.start(QStringLiteral("true"), {});
    ASSERT_TRUE(child.waitForFinished(60000)) << child.errorString().toStdString();
    EXPECT_EQ(child.exitCode(), 0);

    // What this thread wrote before each call is what the loop's thread reads, and what
    // the call did is what this thread reads after it.
    std::vector<int> mine{1, 2, 3};
    std::vector<int> theirs;
    inbox.call([&] {
        theirs = mine;
        theirs.push_back(4);
    });
    EXPECT_EQ(theirs, (std::vector<int>{1, 2, 3, 4}));
    mine.push_back(5);
    inbox.post([&] { theirs = mine; });
    inbox.call([&] { theirs.push_back(6); });
    EXPECT_EQ(theirs, (std::vector<int>{1, 2, 3, 5, 6}));

    loop.quit();
    loop.wait();
}
