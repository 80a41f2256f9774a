// The settings dialogs' logic: port and connection password, address-service
// identity, update behaviour, and the system-database connection. config.ini beside
// srvlocal.db holds the window and network preferences (HostPrefs).
#pragma once

#include "adminenv.h"
#include "server/core/localconfig.h"

#include <QUrl>

namespace vendrel::server::admin {

// config.ini: [Other] MinForm, Autoupdate; [Network] DirectoryUrl (the address
// service; empty = off), UpdateInfoUrl (the version file; empty = no check),
// ServicePageUrl (the page behind the address dialog's link), DefaultUserId.
struct HostPrefs {
    bool startMinimised = false;
    int autoUpdate = 0; // 0 never check, 1 check and tell in the tray, 2 check and ask
    QString directoryUrl;
    QString updateInfoUrl;
    QString servicePageUrl;
    QString defaultUserId;

    static HostPrefs load(const QString &home);
    // False when config.ini could not be written: the settings stay as they were.
    [[nodiscard]] bool save(const QString &home) const;
};

// The address service and the update check talk only to https hosts (or loopback).
bool acceptableServiceUrl(const QUrl &u);

// "端口设置".
struct PortForm {
    QString port;
    QString password;
    QString repeat;
    bool clearPassword = false; // empty boxes keep the current password unless set
};
struct PortSave {
    AdminResult result;
    bool saved = false;
    enum class Focus { None, Port, Password } focus = Focus::None;
};
PortSave savePortSettings(LocalConfig &local, const PortForm &f);

// "动态IP解析服务": "开启服务" stores the identity and code, "取消服务" clears them.
struct AddressSave {
    AdminResult result;
    bool saved = false;
};
AddressSave enableAddressService(LocalConfig &local, const QString &userId, const QString &authCode);
AddressSave disableAddressService(LocalConfig &local);

// "在线升级设置"; false when config.ini could not be written.
[[nodiscard]] bool saveUpdateMode(const QString &home, int mode);

// "数据库配置": tests the login, prepares the system database on it, and only then
// stores it. The caller then restarts the server core on the new login.
struct DbForm {
    db::Backend backend = db::Backend::SQLite;
    QString dataDir;  // SQLite; empty = <home>/data
    QString host;     // PostgreSQL
    QString port = QStringLiteral("5432");
    QString user;
    QString password;
};
struct DbSave {
    AdminResult result;
    bool saved = false;
    enum class Focus { None, Host, Port, User, Password, DataDir } focus = Focus::None;
    db::ConnectionSettings server; // the new server login after a save
};
DbForm currentDbForm(LocalConfig &local);
DbSave saveDbSettings(LocalConfig &local, const DbForm &f, const QString &systemDbName);

} // namespace vendrel::server::admin
