// srvlocal.db: the server's own settings file beside the program (SQLite, mode 0600:
// readable by the server's user only). One row per table:
//   DBConfig     Backend ("sqlite"|"postgresql"), Server (PostgreSQL host), Port, User,
//                PWD, DataDir (SQLite data folder; empty = <home>/data)
//   SrvConfig    iPort (3002 when the table is empty), SrvPwd (the connection password
//                as a salted slow hash; empty = no password), UserID, AuthCode,
//                StorageRoot (pictures and documents; empty = <home>/files),
//                StorageMaxBytes (largest stored file; empty or 0 = 64 MiB),
//                StatementSeconds (time limit of one statement of a call; empty or
//                0 = 30 s)
//   AccountLogin one row per account set reached with a login of its own
//                (databasename, User, PWD); sets without a row use DBConfig's login.
// config.ini beside it holds the window and network preferences (see HostPrefs).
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
    // SrvPwd as stored: a hash made by hashConnectionPassword(), or empty for "no
    // password". Never the password itself.
    QString connectionPasswordHash;
    QString userId;   // identity at the address service; empty = service off
    QString authCode; // its verification code
    QString storageRoot;         // ServerOptions::storageRoot
    qint64 storageMaxBytes = 0;  // ServerOptions::storageMaxBytes
    int statementSeconds = 0;    // ServerOptions::statementTimeoutMs in seconds
    bool hasRow = false;
    // Whether a client's connection password matches (constant time).
    bool acceptsConnectionPassword(const QString &offered) const;
};

// The connection password's stored form: empty stays empty ("no password").
QString hashConnectionPassword(const QString &password);
// Compares an offered password with a stored SrvPwd (a hash, or a plain value left by
// an older settings file) without timing leaks.
bool connectionPasswordMatches(const QString &stored, const QString &offered);

// The connection password the running server checks, held in memory: loaded at start
// and after the port dialog saved (the connection check reads it on every call).
void setActiveConnectionPassword(const QString &storedHash);
bool activeConnectionPasswordMatches(const QString &offered);
// Whether the running server has a connection password at all.
bool activeConnectionPasswordSet();

// The login of one account-set database: the server login, with the set's own user
// and password when <home>/srvlocal.db keeps one (PostgreSQL; SQLite sets have no
// login). A missing or unreadable settings file leaves the server login.
db::ConnectionSettings accountDatabaseSettings(const db::ConnectionSettings &server, const QString &home,
                                               const QString &dbName);

class LocalConfig {
public:
    // Opens (and creates with its tables when missing) <home>/srvlocal.db and makes
    // it readable by the owner only. Throws db::DbError.
    explicit LocalConfig(const QString &home);
    ~LocalConfig();

    QString path() const { return m_path; }
    QString home() const { return m_home; }
    std::optional<DbConfig> dbConfig();   // nothing when DBConfig has no row
    // Defaults when SrvConfig has no row. A plain SrvPwd of an older file is replaced
    // by its hash here.
    SrvConfig srvConfig();
    void saveDbConfig(const DbConfig &c);
    void saveSrvConfig(const SrvConfig &c);
    // Sets only the port and the connection password (stored as its hash).
    void savePortAndPassword(int port, const QString &password);
    // Sets only the address-service identity and code.
    void saveAddressService(const QString &userId, const QString &authCode);
    // The SrvConfig row with iPort 3002 when the table is empty (first refresh).
    SrvConfig ensureSrvConfig();

    // Per-account-set logins (PostgreSQL); nothing = the server login.
    struct AccountLogin {
        QString user;
        QString password;
    };
    std::optional<AccountLogin> accountLogin(const QString &dbName);
    void saveAccountLogin(const QString &dbName, const AccountLogin &l);
    void removeAccountLogin(const QString &dbName);
    void clearAccountLogins();

    // The SMS agent's key of an account set (by its name), kept only as a password hash;
    // a new key replaces the old one. Empty: the set has no agent key.
    QString smsAgentKeyHash(const QString &accountName);
    void saveSmsAgentKeyHash(const QString &accountName, const QString &keyHash);

    // The server-level login the config describes; SQLite's data folder defaults to
    // <home>/data.
    db::ConnectionSettings serverLogin(const DbConfig &c) const;

private:
    void writeSrvConfig(const SrvConfig &c);
    QString m_home;
    QString m_path;
    std::unique_ptr<db::Connection> m_db;
};

// Owner-only modes for what the server keeps (databases, pictures and documents, the
// error log): folders 0700 and files 0600, down the whole tree, also where an older
// version or a restore left them open to others. Only entries owned by the server's
// user change; symbolic links are not followed, and a shared folder (sticky bit, as
// /tmp) is neither changed nor entered. Answers how many entries changed.
int restrictTree(const QString &path);
// A backup folder the administrator chose: the folder itself and the backups in it
// (files ending ".bak"), not whatever else it holds.
int restrictBackupFolder(const QString &path);

} // namespace vendrel::server
