#include "wireserver.h"

#include <algorithm>

#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

namespace vendrel::net {

WireServer::WireServer(WireHandler *handler, wire::Limits limits, QObject *parent)
    : QObject(parent), m_handler(handler), m_limits(limits), m_server(new QTcpServer(this)), m_idleTimer(new QTimer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &WireServer::onNewConnection);
    connect(m_idleTimer, &QTimer::timeout, this, &WireServer::sweepIdle);
    m_idleTimer->start(60 * 1000);
}

WireServer::~WireServer()
{
    close();
}

bool WireServer::listen(const QHostAddress &address, quint16 port, QString *error)
{
    if (!m_server->listen(address, port)) {
        if (error)
            *error = m_server->errorString();
        return false;
    }
    return true;
}

quint16 WireServer::port() const { return m_server->serverPort(); }

void WireServer::close()
{
    m_server->close();
    QList<QPointer<QTcpSocket>> all;
    for (Conn *c : std::as_const(m_conns))
        all.append(c->socket);
    for (const auto &s : all)
        if (s)
            s->abort();
}

void WireServer::setIdleTimeout(int ms)
{
    m_idleMs = ms;
    m_idleTimer->start(qBound(10, ms / 5, 60 * 1000));
}

QList<WireServer::ConnectionInfo> WireServer::connections() const
{
    QList<ConnectionInfo> out;
    for (const Conn *c : m_conns)
        out.append({c->id, c->address, c->port, c->lastActivity.toLocalTime()});
    std::sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.id < b.id; });
    return out;
}

void WireServer::onNewConnection()
{
    while (QTcpSocket *s = m_server->nextPendingConnection()) {
        auto *c = new Conn;
        c->id = m_nextId++;
        c->socket = s;
        c->reader = wire::FrameReader(m_limits);
        c->lastActivity = QDateTime::currentDateTimeUtc();
        c->address = s->peerAddress().toString();
        c->port = s->peerPort();
        s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_conns.insert(c->id, c);
        const quint64 id = c->id;
        connect(s, &QTcpSocket::readyRead, this, [this, id] { onReadyRead(id); });
        connect(s, &QTcpSocket::disconnected, this, [this, id] { onDisconnected(id); });
        m_handler->connectionOpened(id, s->peerAddress(), s->peerPort());
        emit connectionsChanged(m_conns.size());
        if (s->bytesAvailable())
            onReadyRead(id);
    }
}

void WireServer::onReadyRead(quint64 id)
{
    Conn *c = m_conns.value(id);
    if (!c || c->closing)
        return;
    // Read only what one frame may need while a call is under way, so a client that
    // floods the connection is held back by TCP instead of by our memory.
    const qint64 cap = m_limits.maxFrame + 4;
    if (c->reader.buffered() < cap) {
        // Ask for what has arrived, not for the cap: read(n) reserves n bytes first.
        const qint64 want = std::min<qint64>(cap - c->reader.buffered(), c->socket->bytesAvailable());
        const QByteArray data = c->socket->read(want);
        c->reader.append(data);
    }
    c->lastActivity = QDateTime::currentDateTimeUtc();
    pump(*c);
}

void WireServer::pump(Conn &c)
{
    if (c.busy || c.closing)
        return;
    QCborValue msg;
    QString err;
    switch (c.reader.next(msg, err)) {
    case wire::FrameReader::Status::NeedMore:
        if (c.socket->bytesAvailable())
            QMetaObject::invokeMethod(this, [this, id = c.id] { onReadyRead(id); }, Qt::QueuedConnection);
        return;
    case wire::FrameReader::Status::Error:
        c.closing = true;
        c.socket->write(wire::encodeFrame(wire::faultMessage(QStringLiteral("Malformed data block: ") + err)));
        c.socket->disconnectFromHost();
        return;
    case wire::FrameReader::Status::Message:
        break;
    }
    c.busy = true;
    QPointer<WireServer> self(this);
    const quint64 id = c.id;
    m_handler->message(id, msg, [self, id](const QCborValue &answer, bool closeAfter) {
        if (!self)
            return;
        if (QThread::currentThread() == self->thread()) {
            // Answered on our own thread: send at once, read the next message later
            // (a pipelining client must not deepen the stack).
            self->deliver(id, answer, closeAfter, false);
            QMetaObject::invokeMethod(self.data(), [self, id] {
                if (self)
                    if (Conn *c = self->m_conns.value(id))
                        self->pump(*c);
            }, Qt::QueuedConnection);
            return;
        }
        QMetaObject::invokeMethod(self.data(), [self, id, answer, closeAfter] {
            if (self)
                self->deliver(id, answer, closeAfter, true);
        }, Qt::QueuedConnection);
    });
}

void WireServer::deliver(quint64 id, const QCborValue &answer, bool closeAfter, bool pumpNext)
{
    Conn *c = m_conns.value(id);
    if (!c)
        return;
    c->busy = false;
    c->lastActivity = QDateTime::currentDateTimeUtc();
    c->socket->write(wire::encodeFrame(answer));
    c->socket->flush();
    if (closeAfter) {
        c->closing = true;
        c->socket->disconnectFromHost();
        return;
    }
    if (pumpNext)
        pump(*c);
}

void WireServer::onDisconnected(quint64 id)
{
    Conn *c = m_conns.take(id);
    if (!c)
        return;
    c->socket->deleteLater();
    delete c;
    m_handler->connectionClosed(id);
    emit connectionsChanged(m_conns.size());
}

void WireServer::sweepIdle()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<QPointer<QTcpSocket>> idle;
    for (Conn *c : std::as_const(m_conns)) {
        if (!c->busy && !c->closing && c->lastActivity.msecsTo(now) > m_idleMs) {
            c->closing = true;
            idle.append(c->socket);
        }
    }
    for (const auto &s : idle)
        if (s)
            s->disconnectFromHost();
}

} // namespace vendrel::net
