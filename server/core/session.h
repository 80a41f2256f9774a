// One client connection's server object: the account set it opened, the rows its
// last reads left for the providers, its last status and its login state. Its calls
// run one at a time, each on some thread of the worker pool; the account set is
// reached through that thread's own connection to it.
#pragma once

#include "common/rowpacket.h"
#include "platform/db/database.h"

#include <QHash>
#include <QString>
#include <QVariant>

namespace vendrel::server {

class AppServer;

class Session {
public:
    Session(AppServer &app, quint64 id, QString peerAddress, quint16 peerPort);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    AppServer &app;
    const quint64 id;
    const QString peerAddress;
    const quint16 peerPort;

    bool objectCreated = false; // the client named the server object
    qint32 lastStatus = 0;      // status of the last call; what the connection check answers

    // Rows for the providers: "DSPClt" (the last read method's rows) and "DSPSrv"
    // (the system rows of the last XT_LoginSrv).
    RowPacket queryClt;
    RowPacket querySrv;

    // The account set this connection logged into.
    bool hasAccount() const { return m_hasAccount; }
    // The calling thread's connection to it. Throws db::DbError when no account set is
    // open or it cannot be reached.
    db::Connection &account();
    // Opens the account set (a connection to it on the calling thread). Throws db::DbError.
    void openAccount(const db::ConnectionSettings &s, int accountId, const QString &dbName);
    void closeAccount();
    int accountId() const { return m_accountId; }
    QString accountDbName() const { return m_accountDb; }

    // Login state, moved forward by the login methods. AgentIn: the SMS agent of the
    // account set, by its key (no operator; only the queue actions of OA_Mysms).
    enum class Stage { Connected, PasswordChecked, AccountOpen, OperatorIn, AgentIn };
    Stage stage = Stage::Connected;
    bool badConnectionPassword = false;
    qint64 operatorId = -1;
    QString operatorName;
    bool isAdministrator = false; // as the login found him (tables::operatorOf: as his groups say now)
    // The rights generation the login read isAdministrator at (tables::rightsGeneration;
    // 0: as of the session's first rights check).
    quint64 rightsGeneration = 0;
    // Failed password and resume checks on this connection (it is closed after the
    // fifth, see admission.h).
    int loginFailures = 0;

    // How the transport answers the current call: no sooner than answerDelayMs after
    // it ended (a deferred answer, never a wait on a thread; reset for every call),
    // and whether the connection is closed once the answer is sent.
    qint64 answerDelayMs = 0;
    bool closeAfterAnswer = false;

    // Small per-connection values of later subsystems, by name.
    QHash<QString, QVariant> values;

private:
    db::ConnectionSettings m_account;
    bool m_hasAccount = false;
    int m_accountId = -1;
    QString m_accountDb;
};

} // namespace vendrel::server
