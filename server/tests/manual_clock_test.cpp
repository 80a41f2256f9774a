// SPDX-License-Identifier: GPL-3.0-or-later
// The clock tests stand: a moved clock keeps every move, from however many threads.
#include "server/core/clock.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using vendrel::server::ManualClock;

TEST(ManualClock, MovesFromSeveralThreadsAtOnceAllCount)
{
    const QDateTime start(QDate(2026, 12, 31), QTime(23, 0));
    ManualClock clock(start);
    // The steady count's starting value is not assumed, so only its difference is checked below.
    const qint64 steady = clock.steadyMs();
    // 4 threads of 20000 one-millisecond moves make 80000 ms, so the clock must end at 23:01:20;
    // one lost update leaves it short.
    constexpr int kThreads = 4, kMoves = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&clock] {
            for (int i = 0; i < kMoves; ++i)
                clock.advance(1);
        });
    // Both readings are final only after every join.
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(clock.now(), start.addMSecs(qint64(kThreads) * kMoves));
    EXPECT_EQ(clock.steadyMs() - steady, qint64(kThreads) * kMoves);
}

TEST(ManualClock, AnAdvanceNeverGoesBack)
{
    const QDateTime start(QDate(2027, 1, 1), QTime(0, 0));
    ManualClock clock(start);
    clock.advance(-5000);
    EXPECT_EQ(clock.now(), start);
    // The refused -5000 leaves no debt: this lands at start + 1500 ms, not start - 3500.
    clock.advance(1500);
    EXPECT_EQ(clock.now(), start.addMSecs(1500));
}
