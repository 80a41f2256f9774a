// SPDX-License-Identifier: GPL-3.0-or-later
// A relay on the loopback that loses the answer of one call, for the tests of saves whose
// answer never came although the server carried them out.
#pragma once

#include "client/testing/liveserver.h"
#include "platform/testing/loopbackrelay.h"

#include <QByteArray>
#include <QtEndian>
#include <atomic>
#include <functional>
#include <poll.h>

namespace frametest {

// A relay on the loopback in front of the server that loses one answer: once a call of
// the armed method has gone through to the server, the first bytes the server sends
// back are dropped and both connections closed, so that the server has run the call
// and the client never hears of it.
class AnswerLosingRelay {
public:
    explicit AnswerLosingRelay(quint16 serverPort)
        : m_loop(serverPort,
                 [this](int client, int server, const std::atomic<bool> &stop) { relay(client, server, stop); },
                 {.backlog = 4})
    {
    }
    quint16 port() const { return m_loop.port(); }
    // The answer of the next call of the method is lost.
    void loseAnswerOf(int dispid) { m_armed = dispid; }
    int lost() const { return m_lost; }

private:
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
    void relay(int client, int server, const std::atomic<bool> &stop)
    {
        QByteArray fromClient;
        bool losing = false;
        char buf[64 * 1024];
        while (!stop) {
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

    std::atomic<int> m_armed{-1};
    std::atomic<int> m_lost{0};
    vendrel::testing::LoopbackRelay m_loop; // last: its connections end before the rest goes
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
