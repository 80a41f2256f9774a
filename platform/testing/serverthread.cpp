#include "serverthread.h"

#include <QMetaObject>
#include <QSemaphore>

namespace vendrel::testing {

ServerThread::ServerThread(std::function<std::unique_ptr<net::WireHandler>()> makeHandler, wire::Limits limits,
                           int idleTimeoutMs, quint16 port)
    : m_thread(std::make_unique<QThread>())
{
    m_thread->start();
    QObject ctx;
    ctx.moveToThread(m_thread.get());
    QMetaObject::invokeMethod(&ctx, [&] {
        m_handler = makeHandler();
        m_server = new net::WireServer(m_handler.get(), limits);
        if (idleTimeoutMs > 0)
            m_server->setIdleTimeout(idleTimeoutMs);
        QString err;
        if (m_server->listen(QHostAddress::LocalHost, port, &err))
            m_port = m_server->port();
    }, Qt::BlockingQueuedConnection);
}

ServerThread::~ServerThread() { stop(); }

int ServerThread::connectionCount() const
{
    int n = 0;
    if (!m_server)
        return 0;
    QMetaObject::invokeMethod(m_server, [&] { n = m_server->connectionCount(); }, Qt::BlockingQueuedConnection);
    return n;
}

void ServerThread::withServer(const std::function<void(net::WireServer &)> &fn) const
{
    if (m_server)
        QMetaObject::invokeMethod(m_server, [&] { fn(*m_server); }, Qt::BlockingQueuedConnection);
}

void ServerThread::stop()
{
    if (!m_thread)
        return;
    if (m_server) {
        QMetaObject::invokeMethod(m_server, [this] {
            delete m_server;
            m_server = nullptr;
            m_handler.reset();
        }, Qt::BlockingQueuedConnection);
    }
    m_thread->quit();
    m_thread->wait();
    m_thread.reset();
}

} // namespace vendrel::testing
