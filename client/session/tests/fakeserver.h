// A small stand-in for VendrelSrv that answers the connection check, the account-set
// and operator logins (with the resume action), the discount authorisation, the
// staff queries of the login dialog and the liveness probe, over the real wire. It
// keeps the server's login gate: before an operator is in, only the login methods and
// the login dialog's staff list are served. It can be stopped and started again on
// the same port to break the clients' connections.
#pragma once

#include "common/rowpacket.h"
#include "platform/net/wireserver.h"

#include <QHash>
#include <QString>
#include <QThread>
#include <QVariantList>
#include <QVector>
#include <memory>
#include <mutex>
#include <optional>

namespace vendrel::testing {

struct FakeStaff {
    qint64 id = 0;
    QString name;
    std::optional<QString> password; // nullopt: no password set
    bool admin = false;
    QString roleText;   // of a non-administrator
    QString rightCodes; // of a non-administrator
    bool mayLogin = true;
    qint64 departmentId = 0;
    QString department;
    double lowdisc1 = 0, lowdisc2 = 0;
};

struct FakeAccountSet {
    int id = 0;
    QString name;
    int version = 93;
};

struct FakeLoginRecord {
    QString token;
    qint64 staffId = 0;
    QString account;
    bool open = true;
    QString resumeSecret;
};

class FakeServer : public net::WireHandler {
public:
    FakeServer();
    ~FakeServer() override;

    // ---- settings (any thread, under the lock)
    bool started = true;
    QString password = QStringLiteral("secret");
    qint64 version = 2013111301;
    QVector<FakeAccountSet> accountSets;
    QVector<FakeStaff> staff;

    // ---- what happened
    struct Call {
        int dispid;
        QVariantList args;
    };
    QVector<Call> calls() const;
    QVector<Call> callsOf(int dispid) const;
    QVector<FakeLoginRecord> loginRecords() const;
    void clearCalls();
    std::mutex &lock() const { return m_mutex; }

    // ---- running: listen on a thread of its own (port 0 = any free port; a restart
    // uses the port of the first start).
    bool start(quint16 port = 0);
    void stop();
    quint16 port() const { return m_port; }

    // net::WireHandler
    void connectionOpened(quint64 id, const QHostAddress &peer, quint16 peerPort) override;
    void message(quint64 id, const QCborValue &msg, Reply reply) override;
    void connectionClosed(quint64 id) override;

private:
    struct Conn {
        bool object = false;
        bool passwordOk = false;
        int account = 0; // 0: none open
        QString accountName;
        qint64 operatorId = -1;
        RowPacket clt, srv; // rows for "DSPClt" and "DSPSrv"
    };
    QCborValue invoke(Conn &c, int dispid, QVariantList &args, qint32 *status);
    qint32 loginOp(Conn &c, const QVariantList &in, QVariantList &res);
    const FakeStaff *findStaff(qint64 id) const;
    bool passwordMatches(const FakeStaff &s, const QString &typed) const;

    mutable std::mutex m_mutex;
    QHash<quint64, Conn> m_conns;
    QVector<Call> m_calls;
    QVector<FakeLoginRecord> m_records;

    std::unique_ptr<QThread> m_thread;
    net::WireServer *m_server = nullptr;
    quint16 m_port = 0;
};

} // namespace vendrel::testing
