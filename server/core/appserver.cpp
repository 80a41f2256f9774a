#include "appserver.h"

#include "localconfig.h"
#include "schema.h"

#include <QSet>

namespace vendrel::server {

std::function<void(const db::CheckpointOptions::Done &)>
checkpointObserver(ErrorLog &log, std::function<void(const db::CheckpointOptions::Done &)> also)
{
    // The files whose failure is in the log already (the checkpointer's one thread calls
    // this, but a lock costs nothing beside a checkpoint).
    struct Failing {
        std::mutex mutex;
        QSet<QString> paths;
    };
    return [&log, also = std::move(also), failing = std::make_shared<Failing>()](const db::CheckpointOptions::Done &d) {
        const int primary = d.result & 0xff;
        constexpr int kBusy = 5, kLocked = 6; // another connection in the way: tried again later
        if (primary != kBusy && primary != kLocked) {
            bool toLog = false;
            {
                std::lock_guard lock(failing->mutex);
                if (primary == 0) {
                    failing->paths.remove(d.path);
                } else if (!failing->paths.contains(d.path)) {
                    failing->paths.insert(d.path);
                    toLog = true;
                }
            }
            if (toLog)
                log.write(kCheckpointErrorCode,
                          QStringLiteral("数据库日志未能写回数据文件：%1（%2）")
                              .arg(db::CheckpointOptions::resultText(d.result))
                              .arg(d.result),
                          QStringLiteral("\t定位：") + d.path);
        }
        if (also)
            also(d);
    };
}

AppServer::AppServer(ServerOptions options)
    : m_options(std::move(options)), m_clock(clockOrSystem(m_options.clock)),
      m_log(m_options.home + QStringLiteral("/ErrorLog"), m_clock),
      m_systemKey(db::connectionKey(databaseSettings(m_options.systemDbName)))
{
    if (m_options.dbServer.backend == db::Backend::SQLite) {
        db::CheckpointOptions checkpoints = m_options.checkpoints;
        checkpoints.observer = checkpointObserver(m_log, checkpoints.observer);
        m_checkpointer = std::make_unique<db::Checkpointer>(checkpoints);
    }
}

AppServer::~AppServer()
{
    // The logs are copied and cut first, while no call runs: the files are then whole
    // without their logs, whoever copies them next.
    m_checkpointer.reset();
    // Connections of threads that are gone are closed here; their drivers need no
    // particular thread to close.
    std::lock_guard lock(m_connMutex);
    m_threads.clear();
}

int AppServer::statementTimeoutMs() const
{
    return m_options.statementTimeoutMs > 0 ? m_options.statementTimeoutMs : kDefaultStatementTimeoutMs;
}

void AppServer::setLoggedIn(const Session *s, const QString &accountDb, const QString &operatorName)
{
    std::lock_guard lock(m_loggedInMutex);
    m_loggedIn.removeIf([s](const LoggedIn &l) { return l.session == s; });
    m_loggedIn.append({s, accountDb, operatorName});
}

void AppServer::clearLoggedIn(const Session *s)
{
    std::lock_guard lock(m_loggedInMutex);
    m_loggedIn.removeIf([s](const LoggedIn &l) { return l.session == s; });
}

QStringList AppServer::loggedInOperators(const QString &accountDb, const Session *except) const
{
    std::lock_guard lock(m_loggedInMutex);
    QStringList names;
    for (const LoggedIn &l : m_loggedIn)
        if (l.session != except && l.accountDb == accountDb && !names.contains(l.operatorName))
            names << l.operatorName;
    return names;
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

quint64 AppServer::currentThread()
{
    static std::atomic<quint64> next{1};
    thread_local const quint64 mine = next.fetch_add(1);
    return mine;
}

void AppServer::retire(const QString &key)
{
    std::lock_guard lock(m_connMutex);
    auto t = m_threads.find(currentThread());
    if (t == m_threads.end())
        return;
    if (auto c = t->second.open.take(key))
        t->second.retired.push_back(std::move(c));
}

db::Connection &AppServer::connection(const db::ConnectionSettings &settings) { return connectionTo(settings, false); }

db::Connection &AppServer::existingConnection(const db::ConnectionSettings &settings)
{
    return connectionTo(settings, true);
}

db::Connection &AppServer::connectionTo(const db::ConnectionSettings &settings, bool existing)
{
    const QString key = db::connectionKey(settings);
    db::Connection *kept = nullptr;
    {
        std::lock_guard lock(m_connMutex);
        auto t = m_threads.find(currentThread());
        if (t != m_threads.end()) {
            auto c = t->second.open.constFind(key);
            if (c != t->second.open.constEnd() && (*c)->usable()) {
                // Held by the call from here: forgetConnections retires it, never ends it.
                t->second.inCall = true;
                kept = c->get();
            }
        }
    }
    // Outside the lock, as its probe may wait on the database: one the database ended
    // while it was idle gives way to a new one here, not at the call's first statement.
    if (kept && kept->usableAfterIdle())
        return *kept;
    retire(key);
    if (existing)
        if (const QString problem = db::existingFileProblem(settings); !problem.isEmpty())
            throw db::DbError(db::DbError::Kind::Connection, problem);
    if (m_options.beforeSystemConnection && key == m_systemKey)
        std::call_once(m_systemReady, m_options.beforeSystemConnection);
    // Opened outside the lock: other threads go on meanwhile.
    db::ConnectionSettings s = settings;
    s.statementTimeoutMs = statementTimeoutMs();
    s.exclusiveWrites = true;
    std::shared_ptr<db::Connection> c =
        db::Connection::open(s, db::uniqueConnectionName(QStringLiteral("t%1").arg(currentThread())));
    if (m_checkpointer)
        m_checkpointer->adopt(*c);
    db::Connection &ref = *c;
    std::lock_guard lock(m_connMutex);
    ThreadConnections &mine = m_threads[currentThread()];
    mine.open.emplace(key, std::move(c));
    mine.inCall = true;
    return ref;
}

db::Connection &AppServer::system() { return connection(databaseSettings(m_options.systemDbName)); }

void AppServer::resetSystemConnection()
{
    std::shared_ptr<db::Connection> gone;
    std::lock_guard lock(m_connMutex);
    auto t = m_threads.find(currentThread());
    if (t != m_threads.end())
        gone = t->second.open.take(m_systemKey);
}

void AppServer::finishThreadCall()
{
    std::vector<std::shared_ptr<db::Connection>> inTx, retired;
    {
        std::lock_guard lock(m_connMutex);
        auto t = m_threads.find(currentThread());
        if (t == m_threads.end())
            return;
        for (const auto &c : std::as_const(t->second.open))
            if (c->inTransaction())
                inTx.push_back(c);
        retired.swap(t->second.retired);
    }
    for (const auto &c : inTx)
        c->rollback();
    std::lock_guard lock(m_connMutex);
    if (auto t = m_threads.find(currentThread()); t != m_threads.end())
        t->second.inCall = false;
}

void AppServer::releaseThreadConnections()
{
    ThreadConnections mine;
    {
        std::lock_guard lock(m_connMutex);
        auto t = m_threads.find(currentThread());
        if (t == m_threads.end())
            return;
        mine = std::move(t->second);
        m_threads.erase(t);
    }
}

void AppServer::forgetConnections(const db::ConnectionSettings &settings)
{
    const QString key = db::connectionKey(settings);
    if (m_checkpointer && settings.backend == db::Backend::SQLite)
        m_checkpointer->forget(settings.path);
    // The idle threads' go when this returns, after the lock: no call of theirs holds
    // them, and their drivers need no particular thread to close.
    std::vector<std::shared_ptr<db::Connection>> idle;
    std::lock_guard lock(m_connMutex);
    for (auto &[id, t] : m_threads)
        if (std::shared_ptr<db::Connection> c = t.open.take(key))
            (t.inCall ? t.retired : idle).push_back(std::move(c));
}

void AppServer::interruptThreads(const std::vector<quint64> &threads)
{
    std::lock_guard lock(m_connMutex);
    for (quint64 id : threads) {
        auto t = m_threads.find(id);
        if (t == m_threads.end())
            continue;
        for (const auto &c : std::as_const(t->second.open))
            c->interrupt();
        for (const auto &c : t->second.retired)
            c->interrupt();
    }
}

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
