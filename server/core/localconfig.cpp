#include "localconfig.h"

#include <QDir>
#include <QFile>

namespace vendrel::server {

LocalConfig::LocalConfig(const QString &home) : m_home(home), m_path(home + QStringLiteral("/srvlocal.db"))
{
    QDir().mkpath(home);
    const bool existed = QFile::exists(m_path);
    db::ConnectionSettings s;
    s.path = m_path;
    m_db = db::Connection::open(s, db::uniqueConnectionName(QStringLiteral("srvlocal")));
    if (!existed)
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    m_db->exec(QStringLiteral("create table if not exists DBConfig (Backend varchar(20), Server varchar(200), "
                              "Port integer, User varchar(100), PWD varchar(200), DataDir varchar(1000))"));
    m_db->exec(QStringLiteral("create table if not exists SrvConfig (iPort integer, SrvPwd varchar(200), "
                              "UserID varchar(100), AuthCode varchar(100))"));
}

LocalConfig::~LocalConfig() = default;

std::optional<DbConfig> LocalConfig::dbConfig()
{
    const RowPacket p = m_db->query(QStringLiteral("select Backend, Server, Port, User, PWD, DataDir from DBConfig"), {}, 1);
    if (p.rows.isEmpty())
        return std::nullopt;
    const auto &r = p.rows[0];
    DbConfig c;
    c.backend = r[0].toString().compare(QLatin1String("postgresql"), Qt::CaseInsensitive) == 0 ? db::Backend::PostgreSQL
                                                                                                : db::Backend::SQLite;
    c.server = r[1].toString();
    c.port = r[2].isNull() ? 5432 : r[2].toInt();
    c.user = r[3].toString();
    c.password = r[4].toString();
    c.dataDir = r[5].toString();
    return c;
}

SrvConfig LocalConfig::srvConfig()
{
    const RowPacket p = m_db->query(QStringLiteral("select iPort, SrvPwd, UserID, AuthCode from SrvConfig"), {}, 1);
    SrvConfig c;
    if (p.rows.isEmpty())
        return c;
    const auto &r = p.rows[0];
    c.port = r[0].isNull() ? 3002 : r[0].toInt();
    c.connectionPassword = r[1].toString();
    c.userId = r[2].toString();
    c.authCode = r[3].toString();
    return c;
}

void LocalConfig::saveDbConfig(const DbConfig &c)
{
    m_db->begin();
    try {
        m_db->exec(QStringLiteral("delete from DBConfig"));
        m_db->exec(QStringLiteral("insert into DBConfig (Backend, Server, Port, User, PWD, DataDir) values (?, ?, ?, ?, ?, ?)"),
                   {c.backend == db::Backend::PostgreSQL ? QStringLiteral("postgresql") : QStringLiteral("sqlite"),
                    c.server, c.port, c.user, c.password, c.dataDir});
        m_db->commit();
    } catch (...) {
        m_db->rollback();
        throw;
    }
}

void LocalConfig::saveSrvConfig(const SrvConfig &c)
{
    m_db->begin();
    try {
        m_db->exec(QStringLiteral("delete from SrvConfig"));
        m_db->exec(QStringLiteral("insert into SrvConfig (iPort, SrvPwd, UserID, AuthCode) values (?, ?, ?, ?)"),
                   {c.port, c.connectionPassword, c.userId, c.authCode});
        m_db->commit();
    } catch (...) {
        m_db->rollback();
        throw;
    }
}

db::ConnectionSettings LocalConfig::serverLogin(const DbConfig &c) const
{
    db::ConnectionSettings s;
    s.backend = c.backend;
    if (c.backend == db::Backend::SQLite) {
        s.path = c.dataDir.isEmpty() ? m_home + QStringLiteral("/data") : c.dataDir;
    } else {
        s.host = c.server;
        s.port = c.port;
        s.user = c.user;
        s.password = c.password;
        s.database = QStringLiteral("postgres");
    }
    return s;
}

} // namespace vendrel::server
