// The client's files in its home folder: config.db (table SrvConfig: where the server
// is), config.ini (sections Other and Device) and the Tmp folder. Only these are made
// here: the reference data beside the program (city.db, print.mdb) ships with it.
// The connection password and the directory service's verification code are kept out
// of both files: they live in a secrets file of the user's own (mode 0600, see
// SecretStore).
#pragma once

#include <QSettings>
#include <QString>
#include <memory>
#include <optional>

namespace vendrel::db {
class Connection;
}

namespace vendrel::client {

class SecretStore;

struct SrvConfigRow {
    QString srvAdr;
    std::optional<int> port;   // empty when iPort holds no port (nothing, or not 1 to 65535)
    QString connPwd;           // from the secrets file
    bool ipService = false;
    QString userId;
    QString authCode;          // from the secrets file
};

class LocalFiles {
public:
    // secretsPath: where the user's secrets file lives; empty = the user's private
    // settings folder (SecretStore::defaultPath()).
    explicit LocalFiles(const QString &programFolder, const QString &secretsPath = {});
    ~LocalFiles();

    QString programFolder() const { return m_folder; }
    QString configDbPath() const { return m_folder + QStringLiteral("/config.db"); }
    QString iniPath() const { return m_folder + QStringLiteral("/config.ini"); }
    QString tmpFolder() const { return m_folder + QStringLiteral("/Tmp"); }

    // Creates config.db with SrvConfig and the Tmp folder when missing.
    // Throws db::DbError.
    void open();

    // ---- SrvConfig (first row)
    std::optional<SrvConfigRow> readSrvConfig();
    // Start-up: no row -> one row with iPort 3002; a row without a port, or with one
    // that no TCP port is (not 1 to 65535), -> 3002. Answers the port to use.
    int ensurePort();
    // The directory service's answer becomes SrvAdr.
    void storeServerAddress(const QString &address);
    // The settings dialog saves all six fields (after a passing server check). Throws
    // db::DbError when config.db or the secrets file cannot take them: then neither
    // holds any of them.
    void writeSrvConfig(const SrvConfigRow &row);

    // ---- config.ini
    QSettings &ini() { return *m_ini; }
    // The setters answer false when config.ini could not be written whole: it then holds
    // what it held.
    int dbid();                          // [Other] dbid, 0 when missing
    bool setDbid(int id);
    qint64 rememberedUser();             // [Other] user, 0 = none
    bool setRememberedUser(qint64 staffId);
    bool deviceEnabled();                // [Device] Start
    // The host of the dynamic-address directory ([Service] DirectoryUrl, e.g.
    // "http://ip.example.com"); empty = no directory configured.
    QString directoryUrl();

    // ---- Tmp
    // Deletes everything inside Tmp (files and sub-folders); the folder stays.
    // Answers false when something could not be deleted.
    bool cleanTmp();

    SecretStore &secrets() { return *m_secrets; }

private:
    QString m_folder;
    std::unique_ptr<QSettings> m_ini;
    std::unique_ptr<SecretStore> m_secrets;
    std::unique_ptr<db::Connection> m_config;
};

} // namespace vendrel::client
