#include "adminenv.h"

#include "server/core/appserver.h"
#include "server/core/localconfig.h"

#include <QFile>

namespace vendrel::server::admin {

AdminEnv AdminEnv::fromApp(AppServer &app)
{
    AdminEnv e;
    e.server = app.options().dbServer;
    e.systemDbName = app.options().systemDbName;
    e.home = app.options().home;
    e.log = &app.errorLog();
    return e;
}

db::ConnectionSettings AdminEnv::accountSettings(const QString &dbName) const
{
    return accountDatabaseSettings(server, home, dbName);
}

std::unique_ptr<db::Connection> AdminEnv::openSystem() const
{
    return db::Connection::open(db::forDatabase(server, systemDbName), db::uniqueConnectionName(QStringLiteral("admsys")));
}

std::unique_ptr<db::Connection> AdminEnv::openAccount(const QString &dbName) const
{
    if (!db::isSafeDatabaseName(dbName))
        throw db::DbError(db::DbError::Kind::Other, QStringLiteral("invalid database name"));
    return db::Connection::open(accountSettings(dbName), db::uniqueConnectionName(QStringLiteral("admacc")));
}

bool AdminEnv::databaseExists(const QString &dbName) const
{
    if (!db::isSafeDatabaseName(dbName))
        return false;
    if (server.backend == db::Backend::SQLite)
        return QFile::exists(dataFile(dbName));
    db::ConnectionSettings m = server;
    m.database = QStringLiteral("postgres");
    auto c = db::Connection::open(m, db::uniqueConnectionName(QStringLiteral("admexists")));
    return c->scalar(QStringLiteral("select count(*) from pg_database where datname=?"), {dbName}).toInt() > 0;
}

QString AdminEnv::dataFile(const QString &dbName) const
{
    return server.backend == db::Backend::SQLite ? db::forDatabase(server, dbName).path : QString();
}

QString errorText(const std::exception &e)
{
    const auto *dbe = dynamic_cast<const db::DbError *>(&e);
    return dbe ? dbe->text() : QString::fromUtf8(e.what());
}

} // namespace vendrel::server::admin
