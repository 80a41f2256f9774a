// SPDX-License-Identifier: GPL-3.0-or-later
// Waiting in tests for something another thread does: polls a condition with a
// generous bound instead of sleeping for a guessed time.
#pragma once

#include <QElapsedTimer>
#include <QThread>
#include <functional>

namespace vendrel::testing {

// Polls cond every 10 ms until it holds (true) or timeoutMs passed (false).
inline bool waitFor(const std::function<bool()> &cond, int timeoutMs = 30000)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QThread::msleep(10);
    }
    return true;
}

} // namespace vendrel::testing
