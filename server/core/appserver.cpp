#include "appserver.h"

#include "localconfig.h"
#include "schema.h"

#include <QThread>

namespace vendrel::server {

AppServer::AppServer(ServerOptions options)
    : m_options(std::move(options)), m_clock(clockOrSystem(m_options.clock)),
      m_log(m_options.home + QStringLiteral("/ErrorLog"), m_clock)
{
}

AppServer::~AppServer() = default;

void AppServer::addSession(Session *s)
{
    std::lock_guard lock(m_sessionsMutex);
    m_sessions.append(s);
}

void AppServer::removeSession(Session *s)
{
    std::lock_guard lock(m_sessionsMutex);
    m_sessions.removeOne(s);
}

QList<Session *> AppServer::sessions() const
{
    std::lock_guard lock(m_sessionsMutex);
    return m_sessions;
}

void AppServer::setAccountBackup(AccountBackup fn)
{
    std::lock_guard lock(m_backupMutex);
    m_backup = std::move(fn);
}

QString AppServer::backupAccount(const QString &dbName, QString *error)
{
    AccountBackup fn;
    {
        std::lock_guard lock(m_backupMutex);
        fn = m_backup;
    }
    if (!fn) {
        if (error)
            *error = QStringLiteral("no backup is installed on this server");
        return QString();
    }
    return fn(dbName, error);
}

db::ConnectionSettings AppServer::databaseSettings(const QString &dbName) const
{
    // The system database always goes with the server login; an account set with a
    // login of its own ("修改帐号") is reached with it, as the administration does.
    if (dbName == m_options.systemDbName)
        return db::forDatabase(m_options.dbServer, dbName);
    return accountDatabaseSettings(m_options.dbServer, m_options.home, dbName);
}

db::Connection &AppServer::system()
{
    if (m_system && m_system->isOpen())
        return *m_system;
    m_system = db::Connection::open(databaseSettings(m_options.systemDbName), db::uniqueConnectionName(QStringLiteral("sys")));
    return *m_system;
}

void AppServer::resetSystemConnection() { m_system.reset(); }

void AppServer::prepareSystemDatabase()
{
    db::createDatabase(m_options.dbServer, m_options.systemDbName);
    const SchemaReport rep = applySchema(system(), SchemaTarget::System);
    if (!rep.ok())
        throw db::DbError(db::DbError::Kind::Statement, rep.failedStep + QStringLiteral(": ") + rep.error);
}

void AppServer::addClient(int delta)
{
    const int n = m_clients.fetch_add(delta) + delta;
    std::function<void(int)> fn;
    {
        std::lock_guard lock(m_observerMutex);
        fn = m_observer;
    }
    if (fn)
        fn(n);
}

void AppServer::setClientCountObserver(std::function<void(int)> fn)
{
    std::lock_guard lock(m_observerMutex);
    m_observer = std::move(fn);
}

} // namespace vendrel::server
