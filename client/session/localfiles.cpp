#include "localfiles.h"

#include "common/inifile.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "secretstore.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace vendrel::client {

namespace {
const QString kConnPwd = QStringLiteral("ConnPwd");
const QString kAuthCode = QStringLiteral("AuthCode");

// iPort as stored, when it is a TCP port: a number beyond one would reach another
// port once cut to 16 bits (70000 is 4464).
std::optional<int> storedPort(const QVariant &v)
{
    bool ok = false;
    const int port = v.toString().trimmed().toInt(&ok);
    if (!ok || port < 1 || port > 65535)
        return std::nullopt;
    return port;
}
} // namespace

LocalFiles::LocalFiles(const QString &programFolder, const QString &secretsPath)
    : m_folder(QDir::cleanPath(programFolder))
{
    m_ini = std::make_unique<QSettings>(iniPath(), QSettings::IniFormat);
    m_secrets = std::make_unique<SecretStore>(secretsPath.isEmpty() ? SecretStore::defaultPath() : secretsPath, m_folder);
}

LocalFiles::~LocalFiles() = default;

void LocalFiles::open()
{
    QDir().mkpath(m_folder);
    QDir().mkpath(tmpFolder());
    db::ConnectionSettings s;
    s.path = configDbPath();
    m_config = db::Connection::open(s, db::uniqueConnectionName(QStringLiteral("configdb")));
    // ConnPwd and AuthCode keep their columns for the table's shape; the values
    // themselves live in the user's secrets file and the columns stay empty.
    m_config->exec(QStringLiteral("create table if not exists SrvConfig (SrvAdr varchar(255), iPort integer, "
                                  "ConnPwd varchar(255), bIPService integer, UserID varchar(100), "
                                  "AuthCode varchar(100))"));
}

std::optional<SrvConfigRow> LocalFiles::readSrvConfig()
{
    const RowPacket p = m_config->query(
        QStringLiteral("select SrvAdr, iPort, bIPService, UserID, rowid from SrvConfig order by rowid"), {}, 1);
    if (p.rows.isEmpty())
        return std::nullopt;
    const auto &r = p.rows[0];
    SrvConfigRow row;
    row.srvAdr = r[0].toString();
    row.port = storedPort(r[1]);
    row.ipService = r[2].toInt() != 0;
    row.userId = r[3].toString();
    row.connPwd = m_secrets->value(kConnPwd);
    row.authCode = m_secrets->value(kAuthCode);
    return row;
}

int LocalFiles::ensurePort()
{
    const RowPacket p = m_config->query(QStringLiteral("select rowid, iPort from SrvConfig order by rowid"), {}, 1);
    if (p.rows.isEmpty()) {
        m_config->exec(QStringLiteral("insert into SrvConfig (SrvAdr, iPort, ConnPwd, bIPService, UserID, AuthCode) "
                                      "values ('', 3002, '', 0, '', '')"));
        return 3002;
    }
    if (const auto port = storedPort(p.rows[0][1]))
        return *port;
    m_config->exec(QStringLiteral("update SrvConfig set iPort = 3002 where rowid = ?"), {p.rows[0][0]});
    return 3002;
}

void LocalFiles::storeServerAddress(const QString &address)
{
    const QVariant id = m_config->scalar(QStringLiteral("select min(rowid) from SrvConfig"));
    if (id.isNull())
        m_config->exec(QStringLiteral("insert into SrvConfig (SrvAdr, iPort, ConnPwd, bIPService, UserID, AuthCode) "
                                      "values (?, 3002, '', 0, '', '')"),
                       {address});
    else
        m_config->exec(QStringLiteral("update SrvConfig set SrvAdr = ? where rowid = ?"), {address, id});
}

void LocalFiles::writeSrvConfig(const SrvConfigRow &row)
{
    // The row and the secrets go together or not at all: the row's change waits in its
    // transaction until the secrets file took both values, and a row that then fails to
    // commit puts the secrets back.
    const QString oldPwd = m_secrets->value(kConnPwd);
    const QString oldCode = m_secrets->value(kAuthCode);
    db::Transaction tx(*m_config);
    const QVariant id = m_config->scalar(QStringLiteral("select min(rowid) from SrvConfig"));
    const QVariantList v{row.srvAdr, row.port.value_or(3002), row.ipService ? 1 : 0, row.userId};
    if (id.isNull())
        m_config->exec(QStringLiteral("insert into SrvConfig (SrvAdr, iPort, ConnPwd, bIPService, UserID, AuthCode) "
                                      "values (?, ?, '', ?, ?, '')"),
                       v);
    else
        m_config->exec(QStringLiteral("update SrvConfig set SrvAdr = ?, iPort = ?, ConnPwd = '', bIPService = ?, "
                                      "UserID = ?, AuthCode = '' where rowid = ?"),
                       v + QVariantList{id});
    if (!m_secrets->setValues({{kConnPwd, row.connPwd}, {kAuthCode, row.authCode}}))
        throw db::DbError(db::DbError::Kind::Other, QStringLiteral("the secrets file cannot be written"));
    try {
        tx.commit();
    } catch (const db::DbError &) {
        m_secrets->setValues({{kConnPwd, oldPwd}, {kAuthCode, oldCode}});
        throw;
    }
}

int LocalFiles::dbid() { return m_ini->value(QStringLiteral("Other/dbid"), 0).toInt(); }

bool LocalFiles::setDbid(int id)
{
    // Written beside the file and put in place whole; the other settings in it stay.
    m_ini->sync(); // what was set through ini() goes first
    if (!saveIniValues(iniPath(), {{QStringLiteral("Other/dbid"), id}}))
        return false;
    m_ini->sync();
    return true;
}

qint64 LocalFiles::rememberedUser() { return m_ini->value(QStringLiteral("Other/user"), 0).toLongLong(); }

bool LocalFiles::setRememberedUser(qint64 staffId)
{
    // A password is never remembered: drop what an older client may have left.
    m_ini->sync(); // what was set through ini() goes first
    if (!saveIniValues(iniPath(), {{QStringLiteral("Other/user"), staffId}, {QStringLiteral("Other/Pwd"), QVariant()}}))
        return false;
    m_ini->sync();
    return true;
}

bool LocalFiles::deviceEnabled() { return m_ini->value(QStringLiteral("Device/Start"), 0).toInt() == 1; }

QString LocalFiles::directoryUrl()
{
    // Written by hand with a comma and without quotes, the address reads as a list of
    // its parts: they are joined again, or it would read as empty.
    const QVariant v = m_ini->value(QStringLiteral("Service/DirectoryUrl"));
    const QString url =
        v.metaType().id() == QMetaType::QStringList ? v.toStringList().join(QLatin1Char(',')) : v.toString();
    return url.trimmed();
}

bool LocalFiles::cleanTmp()
{
    QDir tmp(tmpFolder());
    if (!tmp.exists())
        return true;
    bool ok = true;
    const auto entries = tmp.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &fi : entries) {
        if (fi.isDir() && !fi.isSymLink())
            ok = QDir(fi.absoluteFilePath()).removeRecursively() && ok;
        else
            ok = QFile::remove(fi.absoluteFilePath()) && ok;
    }
    return ok;
}

} // namespace vendrel::client
