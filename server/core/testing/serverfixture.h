// A whole server in-process for tests: a fresh server-level login on the chosen
// backend, the system database prepared (on PostgreSQL made when the test first reaches
// it through the server), one account-set database with the full
// schema, and one connection's Session with that account set open. Calls go through
// the Dispatcher exactly as they come off the wire, without sockets. The server's
// clock follows the machine's until a test sets it (clock()).
#pragma once

#include "server/admin/adminenv.h"
#include "server/core/appserver.h"
#include "server/core/clock.h"
#include "server/core/dispatcher.h"
#include "server/core/session.h"

#include <QTemporaryDir>
#include <atomic>
#include <memory>

namespace vendrel::testing {
class ServerThread;
}

namespace vendrel::server::testing {

class PoolRefill;

class ServerFixture {
public:
    struct Options {
        bool openAccount = true;    // open the account set on the session
        bool operatorIn = true;     // mark an operator (id 1, administrator) as logged in
        int statementTimeoutMs = 0; // ServerOptions::statementTimeoutMs (0: the server's default)
        int workers = 0;            // ServerOptions::workers (0: four, the fewest a server runs)
    };
    // Null (with the reason) when the backend is not available here.
    static std::unique_ptr<ServerFixture> create(db::Backend b, QString *why);
    static std::unique_ptr<ServerFixture> create(db::Backend b, const Options &o, QString *why);
    ~ServerFixture();

    AppServer &app() { return *m_app; }
    Session &session() { return *m_session; }
    Dispatcher &dispatcher() { return *m_dispatcher; }
    ManualClock &clock() { return *m_clock; }
    db::Connection &account() { return m_session->account(); }
    QString accountDbName() const { return m_accountDb; }
    QString home() const { return m_home.path(); }

    // Readies the account set for a client's whole login: listed in xt_sysinfo under
    // accountName, at the current schema version, the first administrator's password
    // set to adminPassword.
    void prepareForLogin(const QString &adminPassword, const QString &accountName = QStringLiteral("演示帐套"));
    // This server on a loopback port (any free one by default) of a thread of its own,
    // login stages enforced.
    std::unique_ptr<vendrel::testing::ServerThread> startHost(quint16 port = 0);

    // The administration's view of this server (its system database made first).
    admin::AdminEnv adminEnv();

    // A second connection's session on the same server (not logged in).
    std::unique_ptr<Session> newSession();

    // Another account-set database with the full schema at the given version; dropped
    // with the fixture. Answers its name.
    QString createAccountDatabase(int version);
    // Lists a database in xt_sysinfo under name (useflag 1: not in use), through the
    // given connection to the system database (the server's own by default). Answers
    // its sysinfoid.
    int listAccountSet(const QString &name, const QString &dbName, int useflag = 0, db::Connection *system = nullptr);

    Dispatcher::Outcome call(int dispid, QVariantList &args) { return m_dispatcher->invoke(*m_session, dispid, args); }
    // The lines of the error log, of every day.
    QStringList errorLogLines() const;

private:
    ServerFixture() = default;
    QTemporaryDir m_home;
    db::Backend m_backend = db::Backend::SQLite;
    QString m_accountDb;
    QStringList m_extraDbs;
    std::shared_ptr<std::atomic<bool>> m_systemMade = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>();
    std::unique_ptr<db::Connection> m_maintenance; // PostgreSQL: the copies and releases of this thread
    std::shared_ptr<PoolRefill> m_refill;          // PostgreSQL: the pool's work ahead, waited for at the end
    std::unique_ptr<AppServer> m_app;
    std::unique_ptr<Dispatcher> m_dispatcher;
    std::unique_ptr<Session> m_session;
    std::atomic<quint64> m_nextSession{1}; // the clerks of a test make their sessions on threads of their own
};

// Every line of an error log, of every day, oldest day first.
QStringList errorLogLines(const ErrorLog &log);

// Both backends, for INSTANTIATE_TEST_SUITE_P.
std::string backendName(db::Backend b);

} // namespace vendrel::server::testing
