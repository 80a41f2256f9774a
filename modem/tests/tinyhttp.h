// SPDX-License-Identifier: GPL-3.0-or-later
// A web SMS gateway played by a local HTTP server: every GET is kept and answered with the next of a list of
// bodies. It answers from the event loop of its thread, which the gateway's own wait runs when both share it.
#pragma once

#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

namespace modem::testing {

// Answers every GET with the next of its bodies (the last repeats); an empty body: no answer at all; kClose: the
// connection closed without an answer; a body beginning with "HTTP/": the whole answer as it stands.
class TinyHttp {
public:
    static inline const QString kClose = QStringLiteral("<close>");
    explicit TinyHttp(QStringList bodies, quint16 port = 0) : m_bodies(std::move(bodies))
    {
        m_server.listen(QHostAddress::LocalHost, port);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection())
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { answer(s); });
        });
    }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()); }
    QStringList targets;

private:
    void answer(QTcpSocket *s)
    {
        const QByteArray head = s->readAll();
        if (!head.startsWith("GET "))
            return;
        targets << QString::fromLatin1(head.mid(4, head.indexOf(' ', 4) - 4));
        const QString body = m_bodies.value(std::min<qsizetype>(m_used++, m_bodies.size() - 1));
        if (body.isEmpty())
            return;
        if (body == kClose || body.startsWith(QLatin1String("HTTP/"))) {
            if (body != kClose)
                s->write(body.toLatin1());
            s->disconnectFromHost();
            return;
        }
        const QByteArray b = body.toLatin1();
        s->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: " +
                 QByteArray::number(b.size()) + "\r\n\r\n" + b);
        s->disconnectFromHost();
    }
    QTcpServer m_server;
    QStringList m_bodies;
    qsizetype m_used = 0;
};

} // namespace modem::testing
