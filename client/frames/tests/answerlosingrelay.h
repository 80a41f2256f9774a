// SPDX-License-Identifier: GPL-3.0-or-later
// A relay on the loopback that loses the answer of one call, for the tests of saves whose
// answer never came although the server carried them out.
#pragma once

#include "client/testing/liveserver.h"

#include <QByteArray>
#include <QtEndian>
#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace frametest {

// A relay on the loopback in front of the server that loses one answer: once a call of
// the armed method has gone through to the server, the first bytes the server sends
// back are dropped and both connections closed, so that the server has run the call
// and the client never hears of it.
class AnswerLosingRelay {
public:
    explicit AnswerLosingRelay(quint16 serverPort) : m_serverPort(serverPort)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(m_listen, reinterpret_cast<sockaddr *>(&a), len) != 0 || ::listen(m_listen, 4) != 0 ||
            ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            return;
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~AnswerLosingRelay()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listen);
    }
    quint16 port() const { return m_port; }
    // The answer of the next call of the method is lost.
    void loseAnswerOf(int dispid) { m_armed = dispid; }
    int lost() const { return m_lost; }

private:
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
        return fd;
    }
    // The method of a call frame's CBOR bytes ([2, dispid, ...]), or -1.
    static int methodOf(const QByteArray &body)
    {
        const auto *b = reinterpret_cast<const quint8 *>(body.constData());
        if (body.size() < 3 || b[0] < 0x83 || b[0] > 0x85 || b[1] != 2)
            return -1;
        if (b[2] < 24)
            return b[2];
        if (b[2] == 24 && body.size() > 3)
            return b[3];
        if (b[2] == 25 && body.size() > 4)
            return b[3] << 8 | b[4];
        return -1;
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
    void relay(int client, int server)
    {
        QByteArray fromClient;
        bool losing = false;
        char buf[64 * 1024];
        while (!m_stop) {
            pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            if (::poll(p, 2, 50) <= 0)
                continue;
            if (p[0].revents) {
                const ssize_t n = ::recv(client, buf, sizeof buf, 0);
                if (n <= 0)
                    return;
                fromClient.append(buf, n);
                // Whole frames go on; the armed method's marks its answer as lost.
                while (fromClient.size() >= 4) {
                    const qsizetype len = qsizetype(qFromBigEndian<quint32>(fromClient.constData()));
                    if (fromClient.size() < 4 + len)
                        break;
                    int armed = methodOf(fromClient.mid(4, len));
                    if (armed >= 0 && m_armed.compare_exchange_strong(armed, -1))
                        losing = true;
                    if (::send(server, fromClient.constData(), size_t(4 + len), MSG_NOSIGNAL) != 4 + len)
                        return;
                    fromClient.remove(0, 4 + len);
                }
            }
            if (p[1].revents) {
                const ssize_t n = ::recv(server, buf, sizeof buf, 0);
                if (n <= 0)
                    return;
                if (losing) {
                    ++m_lost;
                    return;
                }
                if (::send(client, buf, size_t(n), MSG_NOSIGNAL) != n)
                    return;
            }
        }
    }

    quint16 m_serverPort;
    quint16 m_port = 0;
    int m_listen = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_armed{-1};
    std::atomic<int> m_lost{0};
    std::thread m_thread;
    std::vector<std::thread> m_relays; // one a connection, on m_thread's side
};

// A relay in front of a live server, with the test's session logged in again through
// it, for a test that loses the answer of a save: the server's clients are pointed at
// the relay while it lives.
//
//   LostAnswerScene scene(*server, *session);
//   ASSERT_TRUE(scene.ready());
//   ASSERT_TRUE(scene.lose(AA_Insert1, [&] { press(form, "BitBtn1"); }));
class LostAnswerScene {
public:
    LostAnswerScene(vendrel::client::testing::LiveServer &server, vendrel::client::ClientSession &session)
        : relay(server.port()), m_server(server), m_session(session)
    {
        if (relay.port() == 0)
            return;
        server.pointClientsAt(relay.port());
        m_ready = login();
    }
    ~LostAnswerScene() { m_server.pointClientsAt(0); }
    LostAnswerScene(const LostAnswerScene &) = delete;
    LostAnswerScene &operator=(const LostAnswerScene &) = delete;

    // The relay is up and the session logged in through it.
    bool ready() const { return m_ready; }
    // The administrator logged in again (the connection broke with the lost answer).
    bool login() { return m_server.loginAdministrator(m_session); }
    // Runs the step with the answer of its call of the method lost; answers whether
    // that answer was lost and the session logged in again after it.
    bool lose(int dispid, const std::function<void()> &step)
    {
        const int before = relay.lost();
        relay.loseAnswerOf(dispid);
        step();
        relay.loseAnswerOf(-1);
        return relay.lost() == before + 1 && login();
    }

    AnswerLosingRelay relay;

private:
    vendrel::client::testing::LiveServer &m_server;
    vendrel::client::ClientSession &m_session;
    bool m_ready = false;
};

} // namespace frametest
