// Shared by the server benchmarks: the server on a loopback port of its own thread,
// and a client connection whose session is already logged into an account set.
#pragma once

#include "bench/benchutil.h"
#include "common/protocol.h"
#include "platform/net/socketconnection.h"
#include "platform/testing/pgcluster.h"
#include "platform/testing/serverthread.h"
#include "server/core/frame.h"
#include "server/core/schema.h"
#include "server/core/serverhost.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>

namespace vendrel::bench {

// A server on the embedded database in home/data.
inline server::ServerOptions embeddedServer(const QString &home)
{
    server::ServerOptions opt;
    opt.home = home;
    opt.dbServer.backend = db::Backend::SQLite;
    opt.dbServer.path = home + QStringLiteral("/data");
    return opt;
}

// Whether a benchmark of one fresh account set runs on PostgreSQL: "--postgres" among
// its arguments (taken out of them, so that the others keep their places) or
// VENDREL_TEST_PG set.
inline bool postgresAsked(int &argc, char **argv)
{
    bool postgres = !qEnvironmentVariableIsEmpty("VENDREL_TEST_PG");
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--postgres") == 0)
            postgres = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return postgres;
}

// A benchmark's server with a fresh, empty account set: on the embedded database in
// home/data, or on the PostgreSQL server of the tests (VENDREL_TEST_PG, or a cluster
// started for the run) with a system database and an account set named for this run,
// both dropped when it goes. The benchmark stops when PostgreSQL cannot be had.
class FreshAccountSet {
public:
    FreshAccountSet(const QString &home, const QString &dbName, bool postgres)
        : m_server(std::make_unique<server::AppServer>(options(home, postgres))), server(*m_server),
          dbName(postgres ? uniqueName(dbName) : dbName)
    {
        if (!postgres)
            QDir().mkpath(server.options().dbServer.path);
        server.prepareSystemDatabase();
        db::createDatabase(server.options().dbServer, this->dbName);
        account = server.databaseSettings(this->dbName);
    }
    ~FreshAccountSet()
    {
        if (!postgres())
            return;
        const server::ServerOptions opt = server.options();
        m_server.reset(); // and its connections with it
        // A drop that fails is no reason to lose the figures printed.
        try {
            db::dropDatabase(opt.dbServer, dbName);
            db::dropDatabase(opt.dbServer, opt.systemDbName);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "the run's databases stay: %s\n", e.what());
        }
    }
    bool postgres() const { return m_server->options().dbServer.backend == db::Backend::PostgreSQL; }
    const char *backendName() const { return postgres() ? "PostgreSQL" : "SQLite"; }

private:
    std::unique_ptr<server::AppServer> m_server;

public:
    server::AppServer &server;
    const QString dbName;
    db::ConnectionSettings account;

private:
    static QString uniqueName(const QString &prefix)
    {
        return QStringLiteral("%1_%2").arg(prefix.toLower()).arg(QCoreApplication::applicationPid());
    }
    static server::ServerOptions options(const QString &home, bool postgres)
    {
        server::ServerOptions opt = embeddedServer(home);
        if (!postgres)
            return opt;
        testing::PgCluster *cluster = testing::PgCluster::shared();
        if (!cluster)
            fail(QStringLiteral("no PostgreSQL: %1").arg(testing::PgCluster::lastError()));
        opt.dbServer = cluster->serverSettings();
        opt.systemDbName = uniqueName(QStringLiteral("bench_sys"));
        return opt;
    }
};

// The account set dbName of `server` (the system database prepared first), built by
// `build` unless an earlier run left one whose bench_marker starts with `size`; build
// writes that marker last.
inline db::ConnectionSettings cachedAccountSet(server::AppServer &server, const QString &dbName, qint64 size,
                                               const std::function<void(db::Connection &)> &build)
{
    QDir().mkpath(server.options().dbServer.path);
    server.prepareSystemDatabase();
    db::createDatabase(server.options().dbServer, dbName);
    const db::ConnectionSettings account = server.databaseSettings(dbName);
    auto db = db::Connection::open(account, QStringLiteral("bench-build"));
    bool ready = false;
    try {
        const RowPacket marker = db->query(QStringLiteral("select * from bench_marker"));
        ready = !marker.rows.empty() && marker.rows.front().value(0).toLongLong() == size;
    } catch (const db::DbError &) {
    }
    if (!ready) {
        build(*db);
        return account;
    }
    // A set kept from an earlier run gets the schema steps added since (new indexes),
    // so that every run measures the schema as it is now.
    const server::SchemaReport rep = server::applySchema(*db, server::SchemaTarget::AccountSet);
    if (!rep.ok())
        throw std::runtime_error((rep.failedStep + QStringLiteral(": ") + rep.error).toStdString());
    if (!rep.applied.isEmpty()) {
        std::printf("applied %lld new schema steps to the kept account set\n", static_cast<long long>(rep.applied.size()));
        db->exec(QStringLiteral("analyze"));
    }
    return account;
}

// Serves `server` and connects `conn`; the connection's first check opens the account
// set `dbName` (at `account`) as operator 1 (an administrator if asked), as a finished
// login would. Null (with the reason) when the connection fails.
inline std::unique_ptr<vendrel::testing::ServerThread> serveLoggedIn(server::AppServer &server,
                                                                   const db::ConnectionSettings &account,
                                                                   const QString &dbName, net::SocketConnection &conn,
                                                                   QString *err, bool administrator = false)
{
    server::MethodRegistry::instance().replace(AA_CheckConn, [account, dbName, administrator](server::CallContext &c) {
        if (!c.session.hasAccount()) {
            c.session.openAccount(account, 1, dbName);
            c.session.stage = server::Session::Stage::OperatorIn;
            c.session.operatorId = 1;
            c.session.isAdministrator = administrator;
        }
        return S_OK_;
    });
    auto srv = std::make_unique<vendrel::testing::ServerThread>(
        [&server] { return std::make_unique<server::ServerHost>(server); });
    net::SocketConnection::Options o;
    o.port = srv->port();
    if (!conn.open(o, err))
        return nullptr;
    QVariantList none;
    qint32 st = 0;
    conn.invoke(AA_CheckConn, none, &st, err);
    return srv;
}

// A benchmark's server on its cached account set (built once by `build`, see
// cachedAccountSet) in the cache folder `cacheName`, served on loopback with `conn`
// logged in (serveLoggedIn); the program ends with the reason when it cannot connect.
//
//   bench::ServedAccountSet s(QStringLiteral("goods-%1").arg(n), kDb, n, [&](db::Connection &db) { build(db, n); });
//   s.conn.invoke(...);  auto bare = db::Connection::open(s.account, ...);
class ServedAccountSet {
public:
    // administrator: the operator is one, for benchmarks whose writes need rights that
    // are not what they measure.
    ServedAccountSet(const QString &cacheName, const QString &dbName, qint64 size,
                     const std::function<void(db::Connection &)> &build, bool administrator = false)
        : server(embeddedServer(benchCache(cacheName))), account(cachedAccountSet(server, dbName, size, build))
    {
        QString err;
        m_host = serveLoggedIn(server, account, dbName, conn, &err, administrator);
        if (!m_host) {
            std::fprintf(stderr, "connect failed: %s\n", qPrintable(err));
            std::exit(1);
        }
    }

    server::AppServer server;
    const db::ConnectionSettings account;
    net::SocketConnection conn;

private:
    std::unique_ptr<vendrel::testing::ServerThread> m_host; // stops first
};

// Calls a method over conn; the benchmark stops (fail) unless the call answered S_OK_.
// `what` names the case in the reason, with the server's message when it sent one.
inline void call(net::SocketConnection &conn, int dispid, QVariantList &args, const QString &what)
{
    qint32 status = E_FAIL_;
    QString err;
    if (conn.invoke(dispid, args, &status, &err) == net::SocketConnection::CallResult::Ok && status == S_OK_)
        return;
    // What the call answered in its arguments: the message of most methods is the first
    // element of a list, a report's refusal stands in its request's element 6.
    QStringList said;
    for (const QVariant &a : std::as_const(args))
        if (a.typeId() == QMetaType::QVariantList || a.typeId() == QMetaType::QStringList) {
            QStringList items = a.toStringList();
            items.removeAll(QString());
            if (!items.isEmpty())
                said << items.join(QLatin1Char(',')).left(400);
        }
    fail(QStringLiteral("%1: call %2 failed: %3").arg(what).arg(dispid).arg(err.isEmpty() ? said.join(QLatin1String(" | ")) : err));
}

// The rows the connection's last read left ("DSPClt") as get reads them; the benchmark
// stops when they cannot be fetched.
template <typename Rows>
Rows fetchWith(net::SocketConnection &conn, const QString &what,
               bool (net::SocketConnection::*get)(const QString &, Rows *, QString *))
{
    Rows rows;
    QString err;
    if (!(conn.*get)(QString::fromLatin1(kProviderClt), &rows, &err))
        fail(QStringLiteral("%1: the rows could not be fetched: %2").arg(what, err));
    return rows;
}
// As rows of QVariant cells (as the print library reads them).
inline RowPacket fetchRows(net::SocketConnection &conn, const QString &what)
{
    return fetchWith(conn, what, &net::SocketConnection::getRecords);
}
// Held by column, as the client's lists read them.
inline RowColumns fetchColumns(net::SocketConnection &conn, const QString &what)
{
    return fetchWith(conn, what, &net::SocketConnection::getRecordColumns);
}
// A call (AA_Query) with its rows by column in its answer, as the client's lists call;
// the benchmark stops when the call fails or its rows cannot be fetched.
inline RowColumns callThenColumns(net::SocketConnection &conn, int dispid, QVariantList &args, const QString &what)
{
    qint32 status = 0;
    RowColumns rows;
    bool read = false;
    QString err, rowsErr;
    const auto r = conn.invokeThenRecordColumns(dispid, args, &status, [](qint32) { return true; }, &rows, &read, &err,
                                                &rowsErr);
    if (r != net::SocketConnection::CallResult::Ok || status != S_OK_)
        fail(QStringLiteral("%1: call %2 failed: %3").arg(what).arg(dispid).arg(err));
    if (!read)
        fail(QStringLiteral("%1: the rows could not be fetched: %2").arg(what, rowsErr));
    return rows;
}

} // namespace vendrel::bench
