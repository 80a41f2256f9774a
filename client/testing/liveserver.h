// SPDX-License-Identifier: GPL-3.0-or-later
// A real server for client tests: a fresh account set on SQLite or PostgreSQL, the
// server core listening on a loopback port of its own thread, and client sessions
// logged in over the wire as the administrator or as an operator with given right
// codes, published to clientContext() as the login shell does.
//
//   class ListTest : public LiveServerTest {};
//   TEST_P(ListTest, Opens) { server->exec("insert into aa_worktype (name) values ('x')"); ... }
//   VENDREL_LIVE_BACKENDS(ListTest);
#pragma once

#include "client/session/clientsession.h"
#include "platform/db/database.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <gtest/gtest.h>
#include <memory>

namespace vendrel::server {
class ManualClock;
}
namespace vendrel::server::testing {
class ServerFixture;
}
namespace vendrel::testing {
class ServerThread;
}

namespace vendrel::client::testing {

class LiveServer {
public:
    static inline const QString kAdminPassword = QStringLiteral("admin-pw");
    static constexpr qint64 kAdministrator = 1;

    // Null (with the reason) when the backend is not available here.
    static std::unique_ptr<LiveServer> start(db::Backend backend, QString *why);
    ~LiveServer();
    LiveServer(const LiveServer &) = delete;
    LiveServer &operator=(const LiveServer &) = delete;

    db::Backend backend() const { return m_backend; }
    quint16 port() const;
    server::testing::ServerFixture &fixture() { return *m_fx; }
    // The server's clock: the machine's until a test sets it.
    server::ManualClock &clock();

    // Seeding and reading the account set directly (a connection of the test's thread).
    db::Connection &account();
    void exec(const QString &sql, const QVariantList &params = {});
    QVariant scalar(const QString &sql, const QVariantList &params = {});
    qint64 insert(const QString &sql, const QVariantList &params, const QString &keyColumn);
    // The system database (account sets, login records, company record), through a
    // connection of the test's thread.
    db::Connection &system();
    // A further account set listed under name: a database of its own with the full
    // schema at the given version (the current one by default). Answers its sysinfoid.
    int addAccountSet(const QString &name, int version = -1);
    // The connection password the server checks from now on (empty: none); none again
    // when the server goes.
    void setConnectionPassword(const QString &password);

    // A new operator who may log in with the password, in a rights group of his own
    // (named group, or after him) holding exactly these right codes; answers his staff id.
    qint64 addOperator(const QString &name, const QString &password, const QStringList &rightCodes,
                       const QString &group = QString());

    // A session connected, logged in to the account set and as the operator; null
    // with the reason on failure. publish: the session becomes clientContext()'s.
    std::unique_ptr<ClientSession> login(qint64 staffId, const QString &password, QString *why, bool publish = true);
    std::unique_ptr<ClientSession> loginAdministrator(QString *why, bool publish = true)
    {
        return login(kAdministrator, kAdminPassword, why, publish);
    }
    // The same into a session of the test's own (pointed at this server first).
    bool login(ClientSession &s, qint64 staffId, const QString &password, QString *why, bool publish = true);
    // The administrator into a session of the test's own, pointed at this server again
    // (its clients' port): a login after a connection that broke.
    bool loginAdministrator(ClientSession &s)
    {
        QString why;
        pointAt(s);
        return login(s, kAdministrator, kAdminPassword, &why);
    }
    // Points a session at this server: address, port and generous time-outs.
    void pointAt(ClientSession &s) const;
    // Sessions are pointed at this port of the loopback from now on (a relay in front of
    // the server; 0: the server's own).
    void pointClientsAt(quint16 port) { m_clientPort = port; }

    // Stops the listening side: the clients' connections break, new ones are refused.
    void stop();
    // Stops (when running) and starts the listening side again, on the port it had
    // when that is still free (else on a new one: read port() again). The clients'
    // connections break. May be called from another thread while the test waits.
    void restart();

private:
    LiveServer() = default;
    db::Backend m_backend = db::Backend::SQLite;
    std::unique_ptr<server::testing::ServerFixture> m_fx;
    std::unique_ptr<vendrel::testing::ServerThread> m_host;
    quint16 m_port = 0;
    std::unique_ptr<db::Connection> m_account;
    std::unique_ptr<db::Connection> m_system;
    bool m_connectionPassword = false;
    quint16 m_clientPort = 0;
};

// Base of the client tests over a real server: SetUp starts the server on the
// parameter's backend (or skips) and logs the administrator in; TearDown logs out
// and clears clientContext() (its session, operator and shared row sets).
class LiveServerTest : public ::testing::TestWithParam<db::Backend> {
protected:
    void SetUp() override;
    void TearDown() override;
    // Replaces the published session by one of an operator with these right codes
    // (in a rights group named group, or after him).
    void loginOperator(const QStringList &rightCodes, const QString &name = QStringLiteral("操作员"),
                       const QString &group = QString());

    std::unique_ptr<LiveServer> server;
    std::unique_ptr<ClientSession> session;
};

// Logs the session out and clears clientContext() (its session, operator and shared row
// sets), as a test over a real server ends.
void endClientSession(std::unique_ptr<ClientSession> &session);

std::string backendTestName(const ::testing::TestParamInfo<db::Backend> &info);

} // namespace vendrel::client::testing

#define VENDREL_LIVE_BACKENDS(Suite)                                                                                   \
    INSTANTIATE_TEST_SUITE_P(Backends, Suite,                                                                          \
                             ::testing::Values(::vendrel::db::Backend::SQLite, ::vendrel::db::Backend::PostgreSQL),    \
                             ::vendrel::client::testing::backendTestName)
