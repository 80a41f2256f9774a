// SPDX-License-Identifier: GPL-3.0-or-later
// The agent's link to the server: one connection of the client's session, logged into the account set
// by name and then as the set's SMS agent with its key (no operator, no database login). Over it the
// agent takes the next message and reports what became of it, and stores received messages.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace vendrel::client {
class ClientSession;
}

namespace modem {

inline const QString kAgentElsewhere = QStringLiteral("短信代理已在别处登录");
// The server's answer to a login with a key that is not the account set's agent key.
inline const QString kWrongAgentKey = QStringLiteral("短信代理密钥错误！");

struct LinkSettings {
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = 3002;
    QString connectionPassword;
    QString accountSet;  // the account set's name
    QString agentKey;
    int callTimeoutMs = 30000;
};

// One report to the server, as the journal keeps it until the server answered.
struct Report {
    enum class Kind { Sent = 1, Failed = 2, Received = 4, Refused = 6 };
    Kind kind = Kind::Sent;
    qint64 smsId = 0;
    int channel = 0;        // 0 the modem, 1 the web gateway
    QString text;           // references (sent), the reason (failed, refused), the text (received)
    QString from, key;      // received: the sender and the key the server deduplicates by
    QString note;           // sent: why the rest of a message cut off part-way did not go out (else empty)
    QList<int> indexes;     // received: the SIM indexes to delete once stored
};

struct Job {
    qint64 smsId = 0;       // 0: nothing to send
    QString mobile, content;
    int sendTimes = 0;
};

class ServerLink {
public:
    enum class Answer { Done, Refused, Lost };

    explicit ServerLink(LinkSettings settings);
    ~ServerLink();

    // Connects and logs in as the agent; false with the reason.
    bool connect(QString *why);
    bool connected() const;
    void disconnect();

    Answer take(Job *job, QString *why);
    Answer report(const Report &r, QString *why);
    // Whether the connection is still the set's agent (Refused with kAgentElsewhere once a newer one logged in);
    // nothing is taken or written.
    Answer stillAgent(QString *why);

private:
    Answer call(const QVariantList &master, const QStringList &numbers, QStringList *result, QString *why);

    LinkSettings m_s;
    std::unique_ptr<vendrel::client::ClientSession> m_session;
    bool m_in = false;
};

} // namespace modem
