// What the administration windows work with: the server-level login, the system
// database's name, the server's folder and its error log. Each task opens the
// connections it needs on the calling thread and closes them when done; the
// administration runs only while the service is stopped, so no call of a client
// works on the same databases meanwhile.
#pragma once

#include "platform/db/database.h"
#include "server/core/errorlog.h"

#include <QString>
#include <memory>

namespace vendrel::server {
class AppServer;
}

namespace vendrel::server::admin {

struct AdminEnv {
    db::ConnectionSettings server;
    QString systemDbName = QStringLiteral("Vendrel_System");
    QString home;
    ErrorLog *log = nullptr;

    static AdminEnv fromApp(AppServer &app);

    // One account set's database, with the set's own login when srvlocal.db has one.
    db::ConnectionSettings accountSettings(const QString &dbName) const;
    std::unique_ptr<db::Connection> openSystem() const;
    std::unique_ptr<db::Connection> openAccount(const QString &dbName) const;
    // Whether the database is there (SQLite file, PostgreSQL database).
    bool databaseExists(const QString &dbName) const;
    // Where SQLite keeps a set's file (empty on PostgreSQL).
    QString dataFile(const QString &dbName) const;
};

// The outcome of an administration command: the text for the message box.
struct AdminResult {
    bool ok = false;
    QString message;  // empty: nothing to show
    static AdminResult success(const QString &m) { return {true, m}; }
    static AdminResult failure(const QString &m) { return {false, m}; }
};

QString errorText(const std::exception &e);

} // namespace vendrel::server::admin
