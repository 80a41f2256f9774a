// SPDX-License-Identifier: GPL-3.0-or-later
// A web server for tests on 127.0.0.1: answers every request with the answer set last
// (200 with an empty body at first).
// It lives in the test's thread; a sender that waits in a local event loop of that
// thread (as the programs' web requests do) lets it answer meanwhile.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

namespace vendrel::testing {

class HttpStub : public QObject {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        // A body that never ends: the stub writes on for as long as the peer reads.
        bool endless = false;
    };

    HttpStub()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection())
                serve(s);
        });
    }

    void setAnswer(Answer a) { m_answer = std::move(a); }
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    // The head and body of every request answered so far.
    const QList<QByteArray> &requests() const { return m_requests; }

private:
    void serve(QTcpSocket *s)
    {
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        auto *buf = new QByteArray;
        QObject::connect(s, &QObject::destroyed, this, [buf] { delete buf; });
        QObject::connect(s, &QTcpSocket::readyRead, this, [this, s, buf] {
            *buf += s->readAll();
            const qsizetype end = buf->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            qsizetype length = 0;
            for (const QByteArray &line : buf->left(end).split('\n'))
                if (line.trimmed().toLower().startsWith("content-length:"))
                    length = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
            if (buf->size() < end + 4 + length)
                return;
            m_requests << *buf;
            buf->clear();
            respond(s);
        });
    }

    void respond(QTcpSocket *s)
    {
        // An endless body announces no length: it runs until the connection closes.
        const QByteArray length =
            m_answer.endless ? QByteArray() : "Content-Length: " + QByteArray::number(m_answer.body.size()) + "\r\n";
        s->write("HTTP/1.1 " + QByteArray::number(m_answer.status) +
                 " Answer\r\nContent-Type: text/plain\r\nConnection: close\r\n" + length + "\r\n");
        if (!m_answer.endless) {
            s->write(m_answer.body);
            s->disconnectFromHost();
            return;
        }
        const QByteArray chunk(64 * 1024, 'x');
        s->write(chunk);
        QObject::connect(s, &QTcpSocket::bytesWritten, s, [s, chunk] {
            if (s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() < 4 * chunk.size())
                s->write(chunk);
        });
    }

    Answer m_answer;
    QTcpServer m_server;
    QList<QByteArray> m_requests;
};

} // namespace vendrel::testing
