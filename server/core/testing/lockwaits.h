// SPDX-License-Identifier: GPL-3.0-or-later
// PostgreSQL: whether another connection waits for a lock, for tests that let it go on
// (or cut it off) only once it stands in the queue.
//
//   holder->exec("lock table tb_billrow in access exclusive mode");
//   EXPECT_TRUE(waitsForALock(*holder, savePid));
#pragma once

#include "platform/db/database.h"

#include <QElapsedTimer>
#include <QThread>

namespace vendrel::server::testing {

// Whether the backend pid waits for a lock within half a minute, as watcher sees it
// (false when it never did). Inside a transaction PostgreSQL answers the list of
// connections from its first read of it: each look drops that list first, so that a
// connection opened since (and holding a lock or queued for one) is seen.
inline bool waitsForALock(db::Connection &watcher, qint64 pid)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 30000) {
        watcher.scalar("select pg_stat_clear_snapshot()");
        if (watcher.scalar("select count(*) from pg_stat_activity where pid = ? and wait_event_type = 'Lock'", {pid})
                .toInt() > 0)
            return true;
        QThread::yieldCurrentThread();
    }
    return false;
}

} // namespace vendrel::server::testing
