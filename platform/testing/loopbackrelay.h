// SPDX-License-Identifier: GPL-3.0-or-later
// A relay on the loopback in front of a server's port, for tests and benchmarks that put
// something between the client and the server (a delay, a lost answer): it listens on a
// port of its own, and for each connection made to it connects to the server and runs
// the given relay of the two sockets on a thread of its own until it returns or the
// relay stops. Both sockets are closed after it.
//
//   LoopbackRelay loop(serverPort, [](int client, int server, const std::atomic<bool> &stop) { ... });
//   client.connectTo(loop.port());
//
// A class that relays through one keeps it as its last member, so that the connections'
// threads end before the rest of it goes.
#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <QtGlobal>

namespace vendrel::testing {

class LoopbackRelay {
public:
    using Relay = std::function<void(int client, int server, const std::atomic<bool> &stop)>;
    struct Options {
        bool noDelay = false; // TCP_NODELAY on both sockets (frames go as they are sent)
        int backlog = 8;
    };
    LoopbackRelay(quint16 serverPort, Relay relay, Options options)
        : m_serverPort(serverPort), m_relay(std::move(relay)), m_options(options)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(m_listen, reinterpret_cast<sockaddr *>(&a), len) != 0 || ::listen(m_listen, options.backlog) != 0 ||
            ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            return;
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    LoopbackRelay(quint16 serverPort, Relay relay) : LoopbackRelay(serverPort, std::move(relay), Options{}) {}
    ~LoopbackRelay()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listen);
    }
    LoopbackRelay(const LoopbackRelay &) = delete;
    LoopbackRelay &operator=(const LoopbackRelay &) = delete;
    // 0 when the relay could not listen.
    quint16 port() const { return m_port; }

    // Sends the whole of the bytes; false when the peer went.
    static bool sendAll(int fd, const char *data, qsizetype size)
    {
        qsizetype done = 0;
        while (done < size) {
            const ssize_t n = ::send(fd, data + done, size_t(size - done), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }

private:
    void noDelay(int fd) const
    {
        if (!m_options.noDelay)
            return;
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    int connectToServer() const
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(m_serverPort);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            ::close(fd);
            return -1;
        }
        noDelay(fd);
        return fd;
    }
    void run()
    {
        std::vector<std::thread> relays; // one a connection
        while (!m_stop) {
            pollfd l{m_listen, POLLIN, 0};
            if (::poll(&l, 1, 50) <= 0)
                continue;
            const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            noDelay(client);
            relays.emplace_back([this, client] {
                const int server = connectToServer();
                if (server >= 0)
                    m_relay(client, server, m_stop);
                ::close(client);
                if (server >= 0)
                    ::close(server);
            });
        }
        for (std::thread &t : relays)
            t.join();
    }

    quint16 m_serverPort;
    Relay m_relay;
    Options m_options;
    quint16 m_port = 0;
    int m_listen = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace vendrel::testing
