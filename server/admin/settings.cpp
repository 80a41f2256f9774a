/*
 * Checks what the settings dialogs hand over and stores it in one of two places: window and
 * network preferences go to config.ini through HostPrefs, while the port, passwords,
 * address-service identity and database login go to LocalConfig. The form savers check field by
 * field and return at the first bad one, with a message and the box to focus, so nothing is stored
 * from a form that is refused. A database login must also work before it is kept. Callers read the
 * outcome from saved and result.
 */
#include "settings.h"

#include "server/core/schema.h"

#include "common/inifile.h"
#include "platform/net/serviceurl.h"

#include <QDir>
#include <QHostAddress>
#include <QSettings>

namespace vendrel::server::admin {

namespace {
QString iniPath(const QString &home) { return QDir(home).filePath(QStringLiteral("config.ini")); }

// A text of config.ini. One written by hand with a comma and without quotes (an
// address such as "https://host/a,b") reads as a list of its parts: they are joined
// again, or the address would read as empty.
QString iniText(const QSettings &ini, const QString &key)
{
    const QVariant v = ini.value(key);
    if (v.metaType().id() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    // A missing key gives an invalid QVariant, which reads as an empty string, so an absent
    // address means the same as an empty one.
    return v.toString();
}
} // namespace

HostPrefs HostPrefs::load(const QString &home)
{
    QSettings ini(iniPath(home), QSettings::IniFormat);
    HostPrefs p;
    // Only the number 1 switches this on; a missing key, text or 2 reads as off.
    p.startMinimised = ini.value(QStringLiteral("Other/MinForm"), 0).toInt() == 1;
    // A value edited by hand is forced into the three known modes: 7 becomes 2, -1 becomes 0, and
    // text that is no number becomes 0.
    p.autoUpdate = std::clamp(ini.value(QStringLiteral("Other/Autoupdate"), 0).toInt(), 0, 2);
    p.directoryUrl = iniText(ini, QStringLiteral("Network/DirectoryUrl"));
    p.updateInfoUrl = iniText(ini, QStringLiteral("Network/UpdateInfoUrl"));
    p.servicePageUrl = iniText(ini, QStringLiteral("Network/ServicePageUrl"));
    p.defaultUserId = iniText(ini, QStringLiteral("Network/DefaultUserId"));
    return p;
}

bool HostPrefs::save(const QString &home) const
{
    // All six keys are written on each save, so a caller that changes one preference must start
    // from load(), or the others are overwritten with defaults.
    return saveIniValues(iniPath(home), {{QStringLiteral("Other/MinForm"), startMinimised ? 1 : 0},
                                         {QStringLiteral("Other/Autoupdate"), autoUpdate},
                                         {QStringLiteral("Network/DirectoryUrl"), directoryUrl},
                                         {QStringLiteral("Network/UpdateInfoUrl"), updateInfoUrl},
                                         {QStringLiteral("Network/ServicePageUrl"), servicePageUrl},
                                         {QStringLiteral("Network/DefaultUserId"), defaultUserId}});
}

bool acceptableServiceUrl(const QUrl &u) { return net::isPrivateServiceUrl(u); }

PortSave savePortSettings(LocalConfig &local, const PortForm &f)
{
    PortSave s;
    // Works on s by reference and returns a copy of it; saved is still false at that point.
    auto refuse = [&](PortSave::Focus focus, const QString &m) {
        s.focus = focus;
        s.result = AdminResult::failure(m);
        return s;
    };
    if (f.port.trimmed().isEmpty())
        return refuse(PortSave::Focus::Port, QStringLiteral("服务端口号不能为空！"));
    bool ok = false;
    // Parsed as 64 bits so that 3000000000, too large for an int, still counts as a number and
    // gets the range message below instead of the "not an integer" one. The range checks then make
    // int(port) lossless.
    const qlonglong port = f.port.trimmed().toLongLong(&ok);
    if (!ok)
        return refuse(PortSave::Focus::Port, QStringLiteral("服务端口号应为整数！"));
    if (port <= 0)
        return refuse(PortSave::Focus::Port, QStringLiteral("服务端口号应为大于【0】的整数！"));
    if (port > 65535)
        return refuse(PortSave::Focus::Port, QStringLiteral("服务端口号应为1到65535之间的整数！"));
    if (f.password != f.repeat)
        return refuse(PortSave::Focus::Password, QStringLiteral("密码不一致，请重新输入！"));
    if (f.password.isEmpty() && !f.clearPassword) {
        // Empty boxes keep the password that is set.
        SrvConfig c = local.srvConfig();
        c.port = int(port);
        local.saveSrvConfig(c);
    } else {
        // Reached with a new password, or with empty boxes and clearPassword set, which stores an
        // empty password. The flag has no effect when a password was typed.
        local.savePortAndPassword(int(port), f.password);
    }
    s.saved = true;
    s.result = AdminResult::success({});
    return s;
}

AddressSave enableAddressService(LocalConfig &local, const QString &userId, const QString &authCode)
{
    AddressSave s;
    // Only the identity is required; an empty code is accepted and stored.
    if (userId.trimmed().isEmpty()) {
        s.result = AdminResult::failure(QStringLiteral("识别码不能为空，请重新输入！"));
        return s;
    }
    local.saveAddressService(userId.trimmed(), authCode.trimmed());
    s.saved = true;
    s.result = AdminResult::success({});
    return s;
}

AddressSave disableAddressService(LocalConfig &local)
{
    local.saveAddressService({}, {});
    return {AdminResult::success({}), true};
}

bool saveUpdateMode(const QString &home, int mode)
{
    // Loaded first because save() writes every preference: a fresh HostPrefs would blank the
    // stored addresses.
    HostPrefs p = HostPrefs::load(home);
    p.autoUpdate = std::clamp(mode, 0, 2);
    return p.save(home);
}

DbForm currentDbForm(LocalConfig &local)
{
    DbForm f;
    // With no stored configuration the form keeps its defaults, SQLite and port 5432.
    if (auto c = local.dbConfig()) {
        f.backend = c->backend;
        f.dataDir = c->dataDir;
        f.host = c->server;
        f.port = QString::number(c->port);
        f.user = c->user;
        f.password = c->password;
    }
    return f;
}

DbSave saveDbSettings(LocalConfig &local, const DbForm &f, const QString &systemDbName)
{
    DbSave s;
    auto refuse = [&](DbSave::Focus focus, const QString &m) {
        s.focus = focus;
        s.result = AdminResult::failure(m);
        return s;
    };
    DbConfig c;
    c.backend = f.backend;
    // Only the chosen backend's fields are checked and copied; what was typed for the other is
    // neither validated nor stored.
    if (f.backend == db::Backend::PostgreSQL) {
        c.server = f.host.trimmed();
        if (c.server.isEmpty())
            return refuse(DbSave::Focus::Host, QStringLiteral("数据库服务器地址不能为空，请重新输入！"));
        bool ok = false;
        c.port = f.port.trimmed().toInt(&ok);
        if (!ok || c.port < 1 || c.port > 65535)
            return refuse(DbSave::Focus::Port, QStringLiteral("数据库端口号应为1到65535之间的整数！"));
        c.user = f.user.trimmed();
        if (c.user.isEmpty())
            return refuse(DbSave::Focus::User, QStringLiteral("数据库登陆帐号不能为空，请重新输入！"));
        c.password = f.password.trimmed();
    } else {
        c.dataDir = f.dataDir.trimmed();
        // An empty folder passes, as it stands for the default one.
        if (!c.dataDir.isEmpty() && !QDir::isAbsolutePath(c.dataDir))
            return refuse(DbSave::Focus::DataDir, QStringLiteral("数据文件夹必须是完整路径，请重新输入！"));
    }
    const db::ConnectionSettings server = local.serverLogin(c);
    try {
        // The login first, then the system database on it; nothing is stored before
        // both worked.
        if (server.backend == db::Backend::PostgreSQL)
            db::Connection::open(server, db::uniqueConnectionName(QStringLiteral("dbtest")));
        // Must come before the open below, which connects to this database by name.
        db::createDatabase(server, systemDbName);
        auto sys = db::Connection::open(db::forDatabase(server, systemDbName), db::uniqueConnectionName(QStringLiteral("dbtest")));
        const SchemaReport rep = applySchema(*sys, SchemaTarget::System);
        // applySchema reports a failed step in its return value; throwing it as a DbError sends it
        // through the same refusal as a failed connection.
        if (!rep.ok())
            throw db::DbError(db::DbError::Kind::Statement, rep.failedStep + QStringLiteral(": ") + rep.error);
    } catch (const db::DbError &e) {
        const QString t = e.text();
        // Recognised by the English wording of PostgreSQL's messages. Any other text, a translated
        // one included, falls through to the general refusal, which shows the details and focuses
        // no box.
        if (t.contains(QLatin1String("password authentication failed"))
            || t.contains(QLatin1String("no password supplied")))
            return refuse(DbSave::Focus::Password, QStringLiteral("数据库登陆密码错误，请重新输入！"));
        return refuse(DbSave::Focus::None, QStringLiteral("连接数据库失败！详细信息：") + t);
    }
    local.saveDbConfig(c);
    s.saved = true;
    s.server = server;
    s.result = AdminResult::success({});
    return s;
}

} // namespace vendrel::server::admin
