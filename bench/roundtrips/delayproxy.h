// SPDX-License-Identifier: GPL-3.0-or-later
// A relay on the loopback in front of the server that holds every frame it passes for a
// set time, each way: a branch office's link of that delay, whatever the server's speed.
// Frames sent together stay together (each is held from its own arrival, not from the
// one before it), so that requests that go out in one write cost one wait each way, as
// over a real link.
#pragma once

#include "platform/testing/loopbackrelay.h"

#include <QByteArray>
#include <QtEndian>
#include <atomic>
#include <chrono>
#include <deque>
#include <poll.h>

namespace vendrel::bench {

class DelayProxy {
public:
    DelayProxy(quint16 serverPort, int delayMs)
        : m_delayMs(delayMs),
          m_loop(serverPort,
                 [this](int client, int server, const std::atomic<bool> &stop) { relay(client, server, stop); },
                 {.noDelay = true})
    {
    }
    DelayProxy(const DelayProxy &) = delete;
    DelayProxy &operator=(const DelayProxy &) = delete;
    // 0 when the proxy could not listen.
    quint16 port() const { return m_loop.port(); }
    // The delay of frames that arrive from now on.
    void setDelayMs(int ms) { m_delayMs = ms; }

private:
    using Clock = std::chrono::steady_clock;
    struct Held {
        Clock::time_point due;
        QByteArray bytes;
    };
    // One direction of one connection: the bytes read but not yet a whole frame, and the
    // frames held until they are due.
    struct Way {
        int from, to;
        QByteArray partial;
        std::deque<Held> held;
    };

    // Reads what came on the way's side, holding each whole frame (length-prefixed) from now.
    bool take(Way &w)
    {
        char buf[64 * 1024];
        const ssize_t n = ::recv(w.from, buf, sizeof buf, 0);
        if (n <= 0)
            return false;
        w.partial.append(buf, n);
        const Clock::time_point due = Clock::now() + std::chrono::milliseconds(m_delayMs.load());
        while (w.partial.size() >= 4) {
            const qsizetype len = qsizetype(qFromBigEndian<quint32>(w.partial.constData()));
            if (w.partial.size() < 4 + len)
                break;
            w.held.push_back({due, w.partial.left(4 + len)});
            w.partial.remove(0, 4 + len);
        }
        return true;
    }
    // Sends the frames that are due.
    static bool release(Way &w)
    {
        const Clock::time_point now = Clock::now();
        while (!w.held.empty() && w.held.front().due <= now) {
            if (!testing::LoopbackRelay::sendAll(w.to, w.held.front().bytes.constData(), w.held.front().bytes.size()))
                return false;
            w.held.pop_front();
        }
        return true;
    }
    static int waitMs(const Way &a, const Way &b)
    {
        int ms = 50;
        for (const Way *w : {&a, &b})
            if (!w->held.empty()) {
                const auto left =
                    std::chrono::ceil<std::chrono::milliseconds>(w->held.front().due - Clock::now()).count();
                ms = std::min<int>(ms, std::max<int>(0, int(left)));
            }
        return ms;
    }
    void relay(int client, int server, const std::atomic<bool> &stop)
    {
        Way up{client, server, {}, {}}, down{server, client, {}, {}};
        while (!stop) {
            pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            const int ready = ::poll(p, 2, waitMs(up, down));
            if (ready < 0)
                return;
            if (p[0].revents && !take(up))
                return;
            if (p[1].revents && !take(down))
                return;
            if (!release(up) || !release(down))
                return;
        }
    }

    std::atomic<int> m_delayMs;
    testing::LoopbackRelay m_loop; // last: its connections end before the rest goes
};

} // namespace vendrel::bench
