// What the administration windows work with: the server-level login, the system
// database's name, the server's folder, its storage setting and its error log. Each task opens the
// connections it needs on the calling thread and closes them when done; the
// administration runs only while the service is stopped, so no call of a client
// works on the same databases meanwhile.
#pragma once

#include "platform/db/database.h"
#include "server/core/clock.h"
#include "server/core/errorlog.h"

#include <QString>
#include <functional>
#include <memory>

namespace vendrel::server {
class AppServer;
}

namespace vendrel::server::admin {

struct AdminEnv {
    db::ConnectionSettings server;
    QString systemDbName = QStringLiteral("Vendrel_System");
    QString home;
    // The server's storage setting for pictures and documents (ServerOptions::storageRoot;
    // storage::root(home, storageRoot) is where they lie).
    QString storageRoot;
    ErrorLog *log = nullptr;
    std::shared_ptr<const Clock> clock; // null: the machine's
    // Tells the server that a set's database was deleted or replaced (null: no server).
    std::function<void(const QString &dbName)> databaseReplaced;
    // Why a set's data may not be replaced, removed or written by the administration now
    // (restore, delete, attach, copy, a confirmed debugger batch; empty: it may; null: always
    // may): the server's claim on the data went to another server while a window was
    // open, and that server serves the sets now.
    std::function<QString()> mayReplace;

    static AdminEnv fromApp(AppServer &app);

    QDateTime now() const { return clockOrSystem(clock)->now(); }

    // One account set's database, with the set's own login when srvlocal.db has one.
    db::ConnectionSettings accountSettings(const QString &dbName) const;
    // Throw db::DbError; a missing SQLite file is an error, never a new empty database.
    std::unique_ptr<db::Connection> openSystem() const;
    std::unique_ptr<db::Connection> openAccount(const QString &dbName) const;
    // Whether the database is there (SQLite file, PostgreSQL database).
    bool databaseExists(const QString &dbName) const;
    // Where SQLite keeps a set's file (empty on PostgreSQL).
    QString dataFile(const QString &dbName) const;
    QString replaceRefusal() const { return mayReplace ? mayReplace() : QString(); }
    void replaced(const QString &dbName) const
    {
        if (databaseReplaced)
            databaseReplaced(dbName);
    }
};

// The outcome of an administration command: the text for the message box.
struct AdminResult {
    bool ok = false;
    QString message;  // empty: nothing to show
    bool logged = false; // a failure whose reason is in the error log already
    static AdminResult success(const QString &m) { return {true, m}; }
    static AdminResult failure(const QString &m) { return {false, m}; }
};

QString errorText(const std::exception &e);

// Runs one step of a window command or a timer that touches a database. An exception
// never leaves it (it would end the server): it is written to the error log as one
// line (code, its text, "\t定位：" + where) and answered as a failure with its text.
AdminResult guarded(ErrorLog *log, int code, const QString &where, const std::function<void()> &step);
inline AdminResult guarded(const AdminEnv &env, int code, const QString &where, const std::function<void()> &step)
{
    return guarded(env.log, code, where, step);
}

// Error-log codes of the administration: a daily backup or its schedule, a window of
// the server program that could not reach a database, and the claim on the data.
inline constexpr int kBackupErrorCode = 20004;
inline constexpr int kWindowErrorCode = 20006;
// The server's claim on its data refused at the start, or lost to another server.
inline constexpr int kServingErrorCode = 20007;

} // namespace vendrel::server::admin
