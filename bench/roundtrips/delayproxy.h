// SPDX-License-Identifier: GPL-3.0-or-later
// A relay on the loopback in front of the server that holds every frame it passes for a
// set time, each way: a branch office's link of that delay, whatever the server's speed.
// Frames sent together stay together (each is held from its own arrival, not from the
// one before it), so that requests that go out in one write cost one wait each way, as
// over a real link.
#pragma once

#include <QByteArray>
#include <QtEndian>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <deque>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vendrel::bench {

class DelayProxy {
public:
    DelayProxy(quint16 serverPort, int delayMs) : m_serverPort(serverPort), m_delayMs(delayMs)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(m_listen, reinterpret_cast<sockaddr *>(&a), len) != 0 || ::listen(m_listen, 8) != 0 ||
            ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            return;
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~DelayProxy()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listen);
    }
    DelayProxy(const DelayProxy &) = delete;
    DelayProxy &operator=(const DelayProxy &) = delete;
    // 0 when the proxy could not listen.
    quint16 port() const { return m_port; }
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

    // Frames go on as they are due, none waiting for the answer to the one before (as
    // the client and the server send theirs).
    static void noDelay(int fd)
    {
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    static int connectTo(quint16 port)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            ::close(fd);
            return -1;
        }
        noDelay(fd);
        return fd;
    }
    static bool sendAll(int fd, const QByteArray &b)
    {
        qsizetype done = 0;
        while (done < b.size()) {
            const ssize_t n = ::send(fd, b.constData() + done, size_t(b.size() - done), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }
    void run()
    {
        while (!m_stop) {
            pollfd l{m_listen, POLLIN, 0};
            if (::poll(&l, 1, 50) <= 0)
                continue;
            const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            noDelay(client);
            m_relays.emplace_back([this, client] {
                const int server = connectTo(m_serverPort);
                if (server >= 0)
                    relay(client, server);
                ::close(client);
                if (server >= 0)
                    ::close(server);
            });
        }
        for (std::thread &t : m_relays)
            t.join();
    }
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
            if (!sendAll(w.to, w.held.front().bytes))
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
    void relay(int client, int server)
    {
        Way up{client, server, {}, {}}, down{server, client, {}, {}};
        while (!m_stop) {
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

    quint16 m_serverPort;
    std::atomic<int> m_delayMs;
    quint16 m_port = 0;
    int m_listen = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::vector<std::thread> m_relays;
};

} // namespace vendrel::bench
