/*
 * Builds the administration's settings from the running server and opens databases with them. The
 * options are copied, but the log is a bare pointer and the replacement callback holds the server
 * by reference, so an AdminEnv must not outlive its AppServer. Both open calls share one check of
 * the file before connecting, and guarded turns what they throw into an AdminResult.
 */
#include "adminenv.h"

#include "server/core/appserver.h"
#include "server/core/localconfig.h"
#include "server/core/tableregistry.h"

#include <QFile>

namespace vendrel::server::admin {

// Leaves mayReplace unset, so replaceRefusal answers empty until a caller fills it in.
AdminEnv AdminEnv::fromApp(AppServer &app)
{
    AdminEnv e;
    e.server = app.options().dbServer;
    e.systemDbName = app.options().systemDbName;
    e.home = app.options().home;
    e.storageRoot = app.options().storageRoot;
    e.log = &app.errorLog();
    e.clock = app.sharedClock();
    // The rights the sessions read from the old database (their operators may be other
    // people in the new one) are read again at their next call.
    e.databaseReplaced = [&app](const QString &dbName) {
        app.forgetConnections(app.databaseSettings(dbName));
        tables::rightsChanged();
    };
    return e;
}

db::ConnectionSettings AdminEnv::accountSettings(const QString &dbName) const
{
    return accountDatabaseSettings(server, home, dbName);
}

namespace {
std::unique_ptr<db::Connection> openExisting(const db::ConnectionSettings &s, const QString &name)
{
    if (const QString problem = db::existingFileProblem(s); !problem.isEmpty())
        throw db::DbError(db::DbError::Kind::Connection, problem);
    return db::Connection::open(s, db::uniqueConnectionName(name));
}
} // namespace

std::unique_ptr<db::Connection> AdminEnv::openSystem() const
{
    return openExisting(db::forDatabase(server, systemDbName), QStringLiteral("admsys"));
}

std::unique_ptr<db::Connection> AdminEnv::openAccount(const QString &dbName) const
{
    // Checked before the name goes into any settings; a bad one throws kind Other, a file problem
    // kind Connection.
    if (!db::isSafeDatabaseName(dbName))
        throw db::DbError(db::DbError::Kind::Other, QStringLiteral("invalid database name"));
    return openExisting(accountSettings(dbName), QStringLiteral("admacc"));
}

bool AdminEnv::databaseExists(const QString &dbName) const
{
    if (!db::isSafeDatabaseName(dbName))
        return false;
    // Only the file's presence counts here: a damaged one is still there.
    if (server.backend == db::Backend::SQLite)
        return QFile::exists(dataFile(dbName));
    // Asked through the postgres database, since connecting to a missing one would itself fail. A
    // server that cannot be reached throws instead of answering false.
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

// What the step changed before it threw is not undone here.
AdminResult guarded(ErrorLog *log, int code, const QString &where, const std::function<void()> &step)
{
    try {
        step();
        return AdminResult::success({});
    } catch (const std::exception &e) {
        const QString text = errorText(e);
        // Without a log the failure still reaches the caller in the result.
        if (log)
            log->write(code, text, QStringLiteral("\t定位：") + where);
        return AdminResult::failure(text);
    }
}

} // namespace vendrel::server::admin
