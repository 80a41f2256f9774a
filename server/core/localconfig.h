// srvlocal.db: the server's own settings file beside the program (SQLite, readable
// by the server's user only). One row per table:
//   DBConfig  Backend ("sqlite"|"postgresql"), Server (PostgreSQL host), Port, User,
//             PWD, DataDir (SQLite data folder; empty = <home>/data)
//   SrvConfig iPort (3002 when the table is empty), SrvPwd, UserID, AuthCode
#pragma once

#include "platform/db/database.h"

#include <QString>
#include <optional>

namespace vendrel::server {

struct DbConfig {
    db::Backend backend = db::Backend::SQLite;
    QString server;
    int port = 5432;
    QString user;
    QString password;
    QString dataDir;
};

struct SrvConfig {
    int port = 3002;
    QString connectionPassword; // SrvPwd
    QString userId;
    QString authCode;
};

class LocalConfig {
public:
    // Opens (and creates with its tables when missing) <home>/srvlocal.db. Throws db::DbError.
    explicit LocalConfig(const QString &home);
    ~LocalConfig();

    QString path() const { return m_path; }
    std::optional<DbConfig> dbConfig();   // nothing when DBConfig has no row
    SrvConfig srvConfig();                 // defaults when SrvConfig has no row
    void saveDbConfig(const DbConfig &c);
    void saveSrvConfig(const SrvConfig &c);

    // The server-level login the config describes; SQLite's data folder defaults to
    // <home>/data.
    db::ConnectionSettings serverLogin(const DbConfig &c) const;

private:
    QString m_home;
    QString m_path;
    std::unique_ptr<db::Connection> m_db;
};

} // namespace vendrel::server
