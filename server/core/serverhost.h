// The server's transport side: listens on the port, keeps one Session per
// connection, and runs every call of every connection on one executor thread, in
// the order the calls arrive. The executor thread also does the socket I/O, so a
// call costs no hop between threads; while a call runs, other connections' bytes
// wait in the kernel's buffers, as calls wait for one another anyway.
#pragma once

#include "appserver.h"
#include "dispatcher.h"
#include "platform/net/wireserver.h"

#include <QHash>
#include <QObject>
#include <QThread>
#include <memory>

namespace vendrel::server {

class Session;

class ServerHost : public QObject, public net::WireHandler {
    Q_OBJECT
public:
    explicit ServerHost(AppServer &app, QObject *parent = nullptr);
    ~ServerHost() override;

    bool listen(const QHostAddress &address, quint16 port, QString *error);
    quint16 port() const;
    void stop();
    Dispatcher &dispatcher() { return m_dispatcher; }
    net::WireServer *wireServer() const { return m_wire; }

    // Runs fn on the executor thread and waits for it (administration tasks that
    // must not run beside a call).
    void runOnExecutor(const std::function<void()> &fn);

    // net::WireHandler (called on the thread of the WireServer that serves them)
    void connectionOpened(quint64 id, const QHostAddress &peer, quint16 peerPort) override;
    void message(quint64 id, const QCborValue &msg, Reply reply) override;
    void connectionClosed(quint64 id) override;

private:
    // Sends the answer once the server's clock reaches due (steady milliseconds).
    void answerAt(qint64 due, Reply reply, const QCborValue &answer, bool closeAfter);
    AppServer &m_app;
    Dispatcher m_dispatcher;
    net::WireServer *m_wire = nullptr;
    QThread m_thread;
    QObject *m_worker = nullptr;              // lives on m_thread
    QHash<quint64, Session *> m_sessions;     // touched on the serving thread only
};

} // namespace vendrel::server
