// Runs a WireServer with a handler on a thread of its own, for tests and benchmarks
// whose client side blocks.
#pragma once

#include "platform/net/wireserver.h"

#include <QThread>
#include <functional>
#include <memory>

namespace vendrel::net {
class Inbox;
}

namespace vendrel::testing {

class ServerThread {
public:
    // makeHandler runs on the server thread; the handler lives there until stop().
    // port 0: any free port (port() is 0 when it could not listen).
    explicit ServerThread(std::function<std::unique_ptr<net::WireHandler>()> makeHandler, wire::Limits limits = {},
                          int idleTimeoutMs = 0, quint16 port = 0);
    ~ServerThread();
    quint16 port() const { return m_port; }
    int connectionCount() const;
    net::WireHandler *handler() const { return m_handler.get(); }
    // Runs fn on the server thread with the server and waits for it (settings, the
    // clock and the deadlines of the limits tests).
    void withServer(const std::function<void(net::WireServer &)> &fn) const;
    void stop();

private:
    std::unique_ptr<QThread> m_thread;
    net::WireServer *m_server = nullptr;
    net::Inbox *m_inbox = nullptr; // the server's child, for the calls made on its thread
    std::unique_ptr<net::WireHandler> m_handler;
    quint16 m_port = 0;
};

} // namespace vendrel::testing
