// The process-wide part of the server: its settings, the system database, the error
// log and the connected-client count. Calls of different connections run at once on
// the threads of a worker pool; each thread keeps its own database connections (a
// Connection belongs to the thread that opened it), one per database it has used.
#pragma once

#include "clock.h"
#include "errorlog.h"
#include "platform/db/checkpointer.h"
#include "platform/db/database.h"
#include "platform/net/awake.h"
#include "requestkeys.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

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
    // Every statement of a call fails when it runs longer (0: kDefaultStatementTimeoutMs).
    int statementTimeoutMs = 0;
    // SQLite: when the server's own connections have their write-ahead logs copied into
    // their files, on a thread of the server's (see platform/db/checkpointer.h).
    db::CheckpointOptions checkpoints;
    // Threads that run calls (0: by the machine's processors, 4 to 16).
    int workers = 0;
    // After an answer, how long the network thread looks for the connection's next call,
    // and a worker for its next job, before sleeping (microseconds; 0: never; see
    // platform/net/awake.h).
    int lookAfterAnswerUs = net::lookUsIfSpare(300);
    // Connections served at once in all and from one address (0: the defaults, and
    // never more than the process's descriptors allow).
    int maxConnections = 0;
    int maxConnectionsPerAddress = 0;
    // Before an operator has logged in: time to do so, and the largest request.
    int loginTimeoutMs = 30 * 1000;
    qint64 loginFrameBytes = 8 * 1024;
    // Runs once, before the first connection to the system database is opened (null:
    // nothing); when it throws, the next connection runs it again. Test servers make
    // their system database there, so that a test that never reaches it costs none.
    std::function<void()> beforeSystemConnection;
};

inline constexpr int kDefaultStatementTimeoutMs = 30 * 1000;

class Session;

// The error-log code of a checkpoint of the server's SQLite files that failed.
inline constexpr int kCheckpointErrorCode = 20008;

// What the server does with each of its checkpoints: one that failed for another reason
// than a reader or a writer in its way (a disk full or failing, a file that cannot be
// opened) is written to log as one line, once for a file until one of its checkpoints
// succeeds, since its log then grows by every commit; then also's (null: nothing).
std::function<void(const db::CheckpointOptions::Done &)>
checkpointObserver(ErrorLog &log, std::function<void(const db::CheckpointOptions::Done &)> also);

class AppServer {
public:
    explicit AppServer(ServerOptions options);
    ~AppServer();

    const ServerOptions &options() const { return m_options; }
    ErrorLog &errorLog() { return m_log; }
    const Clock &clock() const { return *m_clock; }
    std::shared_ptr<const Clock> sharedClock() const { return m_clock; }
    int statementTimeoutMs() const;
    // The answers of keyed calls that wrote (requestkeys.h).
    RequestAnswers &requestAnswers() { return m_answers; }

    // The calling thread's connection to a database, opened on first use and again
    // after it was lost, with the settings every call runs under: the statement time
    // limit and write transactions that wait for one another; on SQLite its commits
    // leave their log to the server's checkpoints. Throws db::DbError.
    db::Connection &connection(const db::ConnectionSettings &s);
    // The same for a database that must be there already (an account set's): a SQLite
    // file that is missing or empty (the set was deleted meanwhile) is not made anew, as
    // opening it would; that fails with the db::DbError of a connection instead.
    db::Connection &existingConnection(const db::ConnectionSettings &s);
    // The system database on the calling thread's connection.
    db::Connection &system();
    // Creates the system database and brings its schema up to date. Throws db::DbError
    // with the failing step's text.
    void prepareSystemDatabase();
    // Settings of one account-set database on the configured server, with the set's
    // own login when srvlocal.db in home keeps one (PostgreSQL).
    db::ConnectionSettings databaseSettings(const QString &dbName) const;
    // Closes the calling thread's system connection (after a failure or a change of
    // settings); the next system() opens a new one.
    void resetSystemConnection();
    // After a call on the calling thread: rolls back what it left open and closes the
    // connections it replaced (a replaced connection stays open until then, so that
    // no reference of the call dangles).
    void finishThreadCall();
    // Closes every connection of the calling thread (a worker that ends).
    void releaseThreadConnections();
    // Any thread: the database was deleted or replaced (an account set deleted, made
    // again, restored, attached). The connections the threads keep to it go so that
    // none of them still reaches the old one: at once on a thread between its calls
    // (an idle worker may wait days for its next), else at the end of its call.
    void forgetConnections(const db::ConnectionSettings &settings);
    // Any thread: the running statements of the given threads fail at once, and so
    // does every later statement on their connections (the server is stopping).
    void interruptThreads(const std::vector<quint64> &threads);
    // A number for the calling thread, never given to another thread.
    static quint64 currentThread();

    // The connected-client count; the observer runs on the thread that changed it.
    int clientCount() const { return m_clients.load(); }
    void addClient(int delta);
    void setClientCountObserver(std::function<void(int)> fn);

    // "停止服务": a stopped service still answers the connection check, which tells
    // the client so.
    bool serviceStarted() const { return m_serviceStarted.load(); }
    void setServiceStarted(bool on) { m_serviceStarted.store(on); }

    // The operators logged in on the open connections, for checks across connections (a
    // session's own fields belong to the thread that runs its call and are never read
    // from another). Login and logout keep it; a session leaves it when it ends.
    void setLoggedIn(const Session *s, const QString &accountDb, const QString &operatorName);
    void clearLoggedIn(const Session *s);
    // The names of the operators logged in to accountDb on connections other than
    // except, each once, in the order they logged in.
    QStringList loggedInOperators(const QString &accountDb, const Session *except) const;

    // The backup of one account-set database that the host program takes before a task
    // that cannot be undone (the clearing of the business data): answers the file
    // written, or an empty text with the reason. Without a backup installed there is
    // none, and such a task is refused.
    using AccountBackup = std::function<QString(const QString &dbName, QString *error)>;
    void setAccountBackup(AccountBackup fn);
    QString backupAccount(const QString &dbName, QString *error);

private:
    struct ThreadConnections {
        QHash<QString, std::shared_ptr<db::Connection>> open; // by db::connectionKey
        std::vector<std::shared_ptr<db::Connection>> retired;
        // A connection was handed out since the thread's last finishThreadCall: its call
        // may hold it (a thread that never ends a call, as the main one, always may).
        bool inCall = false;
    };
    void retire(const QString &key);
    db::Connection &connectionTo(const db::ConnectionSettings &s, bool existing);

    ServerOptions m_options;
    std::shared_ptr<const Clock> m_clock;
    RequestAnswers m_answers{*m_clock};
    ErrorLog m_log;
    QString m_systemKey;
    std::once_flag m_systemReady; // ServerOptions::beforeSystemConnection has run
    // SQLite: the checkpoints of every file the connections write (null on PostgreSQL).
    std::unique_ptr<db::Checkpointer> m_checkpointer;
    // Every thread's connections by database key. Only the owning thread opens, uses
    // and drops its connections; the mutex guards the maps, so that interruptThreads
    // never meets a connection being closed.
    mutable std::mutex m_connMutex;
    std::unordered_map<quint64, ThreadConnections> m_threads;
    std::atomic<int> m_clients{0};
    std::atomic<bool> m_serviceStarted{true};
    std::mutex m_observerMutex;
    std::function<void(int)> m_observer;
    struct LoggedIn {
        const Session *session;
        QString accountDb;
        QString operatorName;
    };
    mutable std::mutex m_loggedInMutex;
    QList<LoggedIn> m_loggedIn;
    std::mutex m_backupMutex;
    AccountBackup m_backup;
};

} // namespace vendrel::server
