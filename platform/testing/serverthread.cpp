/*
 * Keeps a WireServer and its handler on a private thread: the constructor builds them there and
 * blocks until listening was tried, later calls cross over through m_inbox, and stop() destroys
 * them there before ending the thread.
 */
#include "serverthread.h"

#include "platform/net/inbox.h"

namespace vendrel::testing {

ServerThread::ServerThread(std::function<std::unique_ptr<net::WireHandler>()> makeHandler, wire::Limits limits,
                           int idleTimeoutMs, quint16 port)
    : m_thread(std::make_unique<QThread>())
{
    m_thread->start();
    // Carries only this first call, as m_inbox needs the server for its parent.
    net::Inbox ctx;
    ctx.moveToThread(m_thread.get());
    ctx.call([&] {
        m_handler = makeHandler();
        m_server = new net::WireServer(m_handler.get(), limits);
        if (idleTimeoutMs > 0)
            m_server->setIdleTimeout(idleTimeoutMs);
        QString err;
        if (m_server->listen(QHostAddress::LocalHost, port, &err))
            m_port = m_server->port();
        m_inbox = new net::Inbox(m_server);
    });
}

ServerThread::~ServerThread() { stop(); }

int ServerThread::connectionCount() const
{
    int n = 0;
    if (!m_server)
        return 0;
    m_inbox->call([&] { n = m_server->connectionCount(); });
    return n;
}

void ServerThread::withServer(const std::function<void(net::WireServer &)> &fn) const
{
    if (m_server)
        m_inbox->call([&] { fn(*m_server); });
}

void ServerThread::stop()
{
    // The destructor's call after an explicit stop() ends here.
    if (!m_thread)
        return;
    if (m_server) {
        m_inbox->call([this] {
            // The server goes first, as it holds a raw pointer to the handler.
            delete m_server; // and its inbox with it
            m_server = nullptr;
            m_handler.reset();
        });
        m_inbox = nullptr;
    }
    m_thread->quit();
    // Destroying a QThread that still runs aborts the program.
    m_thread->wait();
    m_thread.reset();
}

} // namespace vendrel::testing
