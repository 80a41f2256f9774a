// A throwaway PostgreSQL cluster for tests: initdb in a temporary folder, loopback
// only, a free port, run as the "postgres" user when the tests run as root.
// When VENDREL_TEST_PG=host:port:user is set (test.sh starts one cluster for the
// whole run), that server is used instead.
//
// A cluster ends with its owner, however the owner ends (a ctest time-out, Ctrl-C, a
// SIGKILL): a watchdog outside the owner's process tree and session waits for the
// owner's end, then stops the cluster and removes its folder. The folder's "owner"
// file records who the owner is; a harness starting its shared cluster first takes
// away the clusters of earlier runs whose owner is gone (sweepAbandoned).
#pragma once

#include "platform/db/database.h"

#include <QString>
#include <memory>

namespace vendrel::testing {

class PgCluster {
public:
    // The shared cluster of this process; started on first use. Null when PostgreSQL
    // cannot be started here (the reason is in lastError()).
    static PgCluster *shared();
    static QString lastError();

    ~PgCluster();
    db::ConnectionSettings serverSettings() const; // login at server level
    // Creates an empty database with a unique name and answers its settings.
    db::ConnectionSettings freshDatabase(const QString &prefix);

    // Whose end ends a cluster, besides stop(): the process that starts it, another
    // process (the owner pid, the caller of the command-line tool), or none (stopAt only).
    enum class EndsWith { ThisProcess, OwnerPid, Nothing };

    // Starts a cluster in dir (created); answers null with err set on failure.
    static std::unique_ptr<PgCluster> start(const QString &dir, QString *err, EndsWith ends = EndsWith::ThisProcess,
                                            qint64 ownerPid = 0);
    void stop();
    // The database server of a cluster this object started, stopped as an administrator
    // stops it (its sessions told and ended), and started again on the same folder and
    // port: what a restart of the database server does to its clients.
    bool stopServer(QString *err);
    bool startServer(QString *err);
    // Leaves the cluster running when this object goes (test.sh's one cluster).
    void detach() { m_owned = false; }
    // Stops a cluster that start() left in dir and removes the folder.
    static void stopAt(const QString &dir);
    // Stops and removes the clusters in parent ("vendrel-pg-*" folders of this user)
    // whose owner process is gone; answers the folders taken away.
    static QStringList sweepAbandoned(const QString &parent);

private:
    PgCluster() = default;
    bool watchOwner(const QString &pgctl, qint64 ownerPid, QString *err);
    int m_watchFd = -1; // the pipe whose end the watchdog waits for (EndsWith::ThisProcess)
    QString m_dir;
    QString m_host = QStringLiteral("127.0.0.1");
    int m_port = 0;
    QString m_options; // the server's, as started (startServer)
    QString m_user = QStringLiteral("vendrel");
    bool m_owned = false;
    bool m_asPostgres = false;
};

// Both backends for parameterised tests.
struct BackendCase {
    db::Backend backend;
    const char *name;
};

// A fresh empty database on the given backend: a temporary SQLite file or a new
// PostgreSQL database. Answers false (with the reason) when the backend is missing.
bool freshDatabase(db::Backend b, const QString &prefix, db::ConnectionSettings *out, QString *why);
// A server-level login on the given backend (SQLite: a new temporary data folder).
bool freshServer(db::Backend b, db::ConnectionSettings *out, QString *why);

// Removes the SQLite folders in parent ("vendrel-sqlite-<pid>-<start>-*" of this user)
// whose test process is gone (killed before it could remove its own); answers them.
// The first SQLite database of a test process does it in the temporary folder.
QStringList sweepAbandonedSqliteFolders(const QString &parent);

// Whether a test of backend b may be skipped when its database cannot be had: only
// PostgreSQL, and only when this run named no server (VENDREL_TEST_PG unset) and none
// could be started here (backends.h).
bool backendMayBeMissing(db::Backend b);

} // namespace vendrel::testing
