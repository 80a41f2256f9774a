// The listening side of the wire: accepts TCP connections, cuts the byte stream into
// frames and hands each message to a handler, one message at a time per connection.
// Lives on the thread of the event loop that created it.
#pragma once

#include "common/wire.h"

#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <functional>

class QTcpServer;
class QTcpSocket;
class QTimer;

namespace vendrel::net {

class WireHandler {
public:
    virtual ~WireHandler() = default;
    // reply may be called from any thread, exactly once per message.
    using Reply = std::function<void(const QCborValue &answer, bool closeAfter)>;
    virtual void connectionOpened(quint64 id, const QHostAddress &peer, quint16 peerPort) = 0;
    virtual void message(quint64 id, const QCborValue &msg, Reply reply) = 0;
    virtual void connectionClosed(quint64 id) = 0;
};

class WireServer : public QObject {
    Q_OBJECT
public:
    struct ConnectionInfo {
        quint64 id;
        QString address;
        quint16 port;
        QDateTime lastActivity;
    };

    explicit WireServer(WireHandler *handler, wire::Limits limits = {}, QObject *parent = nullptr);
    ~WireServer() override;

    bool listen(const QHostAddress &address, quint16 port, QString *error);
    quint16 port() const;
    void close();
    // Connections silent for longer than this are closed (default five minutes).
    void setIdleTimeout(int ms);
    QList<ConnectionInfo> connections() const;
    int connectionCount() const { return m_conns.size(); }

signals:
    void connectionsChanged(int count);

private:
    struct Conn {
        quint64 id = 0;
        QTcpSocket *socket = nullptr;
        wire::FrameReader reader;
        bool busy = false;
        bool closing = false;
        QDateTime lastActivity; // UTC: local-time conversion is too dear for every frame
        QString address;
        quint16 port = 0;
    };
    void onNewConnection();
    void onReadyRead(quint64 id);
    void onDisconnected(quint64 id);
    void pump(Conn &c);
    void deliver(quint64 id, const QCborValue &answer, bool closeAfter, bool pumpNext);
    void sweepIdle();

    WireHandler *m_handler;
    wire::Limits m_limits;
    QTcpServer *m_server;
    QTimer *m_idleTimer;
    int m_idleMs = 5 * 60 * 1000;
    quint64 m_nextId = 1;
    QHash<quint64, Conn *> m_conns;
};

} // namespace vendrel::net
