// The process-wide part of the server: its settings, the system database, the error
// log and the connected-client count. Method calls of all connections run one at a
// time on one executor thread, which owns every database connection it opens.
#pragma once

#include "clock.h"
#include "errorlog.h"
#include "platform/db/database.h"

#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace vendrel::server {

struct ServerOptions {
    QString home;                    // the server's folder: ErrorLog/, srvlocal.db, data/
    db::ConnectionSettings dbServer; // server-level login (SQLite: the data folder)
    QString systemDbName = QStringLiteral("Vendrel_System");
    quint16 port = 3002;
    int idleTimeoutMs = 5 * 60 * 1000;
    // Pictures and documents (see storage.h): the storage root (empty: <home>/files; a
    // relative folder lies under home) and the largest file accepted (0: 64 MiB). The
    // environment variables VENDREL_STORAGE_ROOT and VENDREL_STORAGE_MAX_BYTES override
    // both.
    QString storageRoot;
    qint64 storageMaxBytes = 0;
    // The clock every time-dependent part of the server reads (null: the machine's).
    std::shared_ptr<const Clock> clock;
};

class Session;

class AppServer {
public:
    explicit AppServer(ServerOptions options);
    ~AppServer();

    const ServerOptions &options() const { return m_options; }
    ErrorLog &errorLog() { return m_log; }
    const Clock &clock() const { return *m_clock; }
    std::shared_ptr<const Clock> sharedClock() const { return m_clock; }

    // The system database on the calling thread's connection (opened on first use,
    // reopened when it was lost). Throws db::DbError.
    db::Connection &system();
    // Creates the system database and brings its schema up to date. Throws db::DbError
    // with the failing step's text.
    void prepareSystemDatabase();
    // Settings of one account-set database on the configured server, with the set's
    // own login when srvlocal.db in home keeps one (PostgreSQL).
    db::ConnectionSettings databaseSettings(const QString &dbName) const;
    // Drops the cached system connection (after a failure or a change of settings).
    void resetSystemConnection();

    // The connected-client count; the observer runs on the thread that changed it.
    int clientCount() const { return m_clients.load(); }
    void addClient(int delta);
    void setClientCountObserver(std::function<void(int)> fn);

    // "停止服务": a stopped service still answers the connection check, which tells
    // the client so.
    bool serviceStarted() const { return m_serviceStarted.load(); }
    void setServiceStarted(bool on) { m_serviceStarted.store(on); }

    // The sessions of the open connections: each registers itself while it lives. Their
    // login state belongs to the thread that runs the calls; read it there only.
    void addSession(Session *s);
    void removeSession(Session *s);
    QList<Session *> sessions() const;

    // The backup of one account-set database that the host program takes before a task
    // that cannot be undone (the clearing of the business data): answers the file
    // written, or an empty text with the reason. Without a backup installed there is
    // none, and such a task is refused.
    using AccountBackup = std::function<QString(const QString &dbName, QString *error)>;
    void setAccountBackup(AccountBackup fn);
    QString backupAccount(const QString &dbName, QString *error);

private:
    ServerOptions m_options;
    std::shared_ptr<const Clock> m_clock;
    ErrorLog m_log;
    std::unique_ptr<db::Connection> m_system;
    std::atomic<int> m_clients{0};
    std::atomic<bool> m_serviceStarted{true};
    std::mutex m_observerMutex;
    std::function<void(int)> m_observer;
    mutable std::mutex m_sessionsMutex;
    QList<Session *> m_sessions;
    std::mutex m_backupMutex;
    AccountBackup m_backup;
};

} // namespace vendrel::server
