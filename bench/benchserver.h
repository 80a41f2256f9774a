// Shared by the server benchmarks: the server on a loopback port of its own thread,
// and a client connection whose session is already logged into an account set.
#pragma once

#include "common/protocol.h"
#include "platform/net/socketconnection.h"
#include "platform/testing/serverthread.h"
#include "server/core/frame.h"
#include "server/core/schema.h"
#include "server/core/serverhost.h"

#include <QDir>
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

// A server over one SQLite account set of `rows` rows kept in `folder` (under the build's
// bench cache): made with the full schema and filled by `fill` the first time, reused
// as long as it holds that many rows.
struct CachedSet {
    std::unique_ptr<server::AppServer> server;
    db::ConnectionSettings account;
};
inline CachedSet cachedAccountSet(const QString &folder, const QString &dbName, qint64 rows,
                                  const std::function<void(db::Connection &)> &fill)
{
    const server::ServerOptions opt = embeddedServer(folder);
    QDir().mkpath(opt.dbServer.path);
    CachedSet out;
    out.server = std::make_unique<server::AppServer>(opt);
    out.server->prepareSystemDatabase();
    db::createDatabase(opt.dbServer, dbName);
    out.account = out.server->databaseSettings(dbName);
    auto db = db::Connection::open(out.account, QStringLiteral("bench-build"));
    try {
        if (db->scalar(QStringLiteral("select rowcount from bench_marker")).toLongLong() == rows)
            return out;
    } catch (const db::DbError &) {
    }
    const server::SchemaReport rep = server::applySchema(*db, server::SchemaTarget::AccountSet);
    if (!rep.ok())
        throw std::runtime_error(rep.error.toStdString());
    fill(*db);
    db->exec(QStringLiteral("create table bench_marker (rowcount integer)"));
    db->exec(QStringLiteral("insert into bench_marker values (?)"), {rows});
    db->exec(QStringLiteral("analyze"));
    return out;
}

} // namespace vendrel::bench
