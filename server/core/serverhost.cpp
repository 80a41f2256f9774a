#include "serverhost.h"

#include "session.h"

#include <QTimer>
#include <chrono>
#include <utility>

namespace vendrel::server {

ServerHost::ServerHost(AppServer &app, QObject *parent) : QObject(parent), m_app(app), m_dispatcher(app)
{
    m_thread.setObjectName(QStringLiteral("executor"));
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

ServerHost::~ServerHost() { stop(); }

bool ServerHost::listen(const QHostAddress &address, quint16 port, QString *error)
{
    bool ok = false;
    runOnExecutor([&] {
        if (!m_wire) {
            m_wire = new net::WireServer(this);
            m_wire->setIdleTimeout(m_app.options().idleTimeoutMs);
        }
        ok = m_wire->listen(address, port, error);
    });
    return ok;
}

quint16 ServerHost::port() const { return m_wire ? m_wire->port() : 0; }

void ServerHost::stop()
{
    if (!m_thread.isRunning())
        return;
    runOnExecutor([this] {
        delete m_wire; // closes every connection and so ends their sessions
        m_wire = nullptr;
        qDeleteAll(m_sessions);
        m_sessions.clear();
    });
    m_thread.quit();
    m_thread.wait();
}

void ServerHost::runOnExecutor(const std::function<void()> &fn)
{
    if (QThread::currentThread() == &m_thread || !m_thread.isRunning())
        fn();
    else
        QMetaObject::invokeMethod(m_worker, fn, Qt::BlockingQueuedConnection);
}

void ServerHost::connectionOpened(quint64 id, const QHostAddress &peer, quint16 peerPort)
{
    m_sessions.insert(id, new Session(m_app, id, peer.toString(), peerPort));
}

void ServerHost::message(quint64 id, const QCborValue &msg, Reply reply)
{
    Session *s = m_sessions.value(id);
    if (!s) {
        reply(wire::faultMessage(QStringLiteral("No server object on this connection")), true);
        return;
    }
    bool closeAfter = false;
    const QCborValue answer = m_dispatcher.handle(*s, msg, &closeAfter);
    // A slowed-down login answers later without holding this thread; the connection
    // takes no further message until then.
    if (const qint64 delay = std::exchange(s->answerDelayMs, 0); delay > 0) {
        answerAt(m_app.clock().steadyMs() + delay, std::move(reply), answer, closeAfter);
        return;
    }
    reply(answer, closeAfter);
}

void ServerHost::answerAt(qint64 due, Reply reply, const QCborValue &answer, bool closeAfter)
{
    // Due by the server's clock: a timer wakes when it should be due and looks again.
    const qint64 left = due - m_app.clock().steadyMs();
    if (left <= 0) {
        reply(answer, closeAfter);
        return;
    }
    QTimer::singleShot(std::chrono::milliseconds(left), m_worker,
                       [this, due, reply, answer, closeAfter] { answerAt(due, reply, answer, closeAfter); });
}

void ServerHost::connectionClosed(quint64 id) { delete m_sessions.take(id); }

} // namespace vendrel::server
