/*
 * Keeps the server's settings in a small SQLite file, hashes and checks the connection password,
 * and narrows the file modes of what the server stores. Opening a LocalConfig creates or extends
 * the tables; the single-row settings are then read whole and saved by replacing the row, so a
 * partial change starts from srvConfig(). Connection checks use a separate in-memory hash guarded
 * by a mutex; saving to the file does not refresh it, so setActiveConnectionPassword must follow
 * for a new password to take effect. accountDatabaseSettings and serverLogin turn stored rows into
 * connection settings, and the restrict functions work on paths alone.
 */
#include "localconfig.h"

#include "passwords.h"
#include "platform/db/transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <mutex>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vendrel::server {

namespace {
bool looksHashed(const QString &stored) { return stored.startsWith(QLatin1String("$argon2")); }

std::mutex g_activeMutex;
QString g_activeHash;
} // namespace

QString hashConnectionPassword(const QString &password)
{
    if (password.isEmpty())
        return {};
    if (sodium_init() < 0)
        throw db::DbError(db::DbError::Kind::Other, QStringLiteral("libsodium cannot be initialised"));
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // The result carries its own random salt and cost limits, so hashing the same password twice
    // gives different texts: check with connectionPasswordMatches, not by comparing hashes.
    if (crypto_pwhash_str(out, pw.constData(), quint64(pw.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw db::DbError(db::DbError::Kind::Other, QStringLiteral("out of memory while hashing a password"));
    return QString::fromLatin1(out);
}

bool connectionPasswordMatches(const QString &stored, const QString &offered)
{
    // With no password stored only an empty offer matches; a client that sends one anyway is
    // turned away.
    if (stored.isEmpty())
        return offered.isEmpty();
    // Without the library nothing can be compared, so the answer is no match rather than an
    // exception.
    if (sodium_init() < 0)
        return false;
    const QByteArray pw = offered.toUtf8();
    if (looksHashed(stored))
        return passwords::matchesHash(stored.toLatin1(), offered);
    // A plain value of an older file: compare digests so that neither the length nor
    // the first differing byte shows in the time taken.
    unsigned char a[crypto_generichash_BYTES], b[crypto_generichash_BYTES];
    const QByteArray s = stored.toUtf8();
    crypto_generichash(a, sizeof a, reinterpret_cast<const unsigned char *>(s.constData()), quint64(s.size()), nullptr, 0);
    crypto_generichash(b, sizeof b, reinterpret_cast<const unsigned char *>(pw.constData()), quint64(pw.size()), nullptr, 0);
    return sodium_memcmp(a, b, sizeof a) == 0;
}

bool SrvConfig::acceptsConnectionPassword(const QString &offered) const
{
    return connectionPasswordMatches(connectionPasswordHash, offered);
}

void setActiveConnectionPassword(const QString &storedHash)
{
    std::lock_guard lock(g_activeMutex);
    g_activeHash = storedHash;
}

bool activeConnectionPasswordMatches(const QString &offered)
{
    QString h;
    {
        // Only the copy is made under the lock: the slow hash check runs outside it, so concurrent
        // checks and a password change do not wait for each other.
        std::lock_guard lock(g_activeMutex);
        h = g_activeHash;
    }
    return connectionPasswordMatches(h, offered);
}

bool activeConnectionPasswordSet()
{
    std::lock_guard lock(g_activeMutex);
    return !g_activeHash.isEmpty();
}

LocalConfig::LocalConfig(const QString &home) : m_home(home), m_path(home + QStringLiteral("/srvlocal.db"))
{
    QDir().mkpath(home);
    db::ConnectionSettings s;
    s.path = m_path;
    m_db = db::Connection::open(s, db::uniqueConnectionName(QStringLiteral("srvlocal")));
    // The file holds database passwords: owner only, also when an older copy or a
    // restore left it readable by others.
    for (const char *suffix : {"", "-wal", "-shm"}) {
        // In WAL mode recent writes, passwords included, may still sit in the -wal file, so it
        // needs the same mode as the database.
        const QString f = m_path + QLatin1String(suffix);
        if (QFile::exists(f))
            QFile::setPermissions(f, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    m_db->exec(QStringLiteral("create table if not exists DBConfig (Backend varchar(20), Server varchar(200), "
                              "Port integer, User varchar(100), PWD varchar(200), DataDir varchar(1000))"));
    m_db->exec(QStringLiteral("create table if not exists SrvConfig (iPort integer, SrvPwd varchar(200), "
                              "UserID varchar(100), AuthCode varchar(100))"));
    m_db->exec(QStringLiteral("create table if not exists AccountLogin (databasename varchar(100) primary key, "
                              "User varchar(100), PWD varchar(200))"));
    m_db->exec(QStringLiteral("create table if not exists SmsAgentKey (accountname varchar(100) primary key, "
                              "KeyHash varchar(200))"));
    // Columns that later versions added to SrvConfig.
    QStringList have;
    // "create table if not exists" leaves an older table as it is, and adding a column that exists
    // fails, so the present columns are read first; names are lowered because SQLite ignores their
    // case.
    for (const auto &r : m_db->query(QStringLiteral("select name from pragma_table_info('SrvConfig')")).rows)
        have << r.value(0).toString().toLower();
    if (!have.contains(QStringLiteral("storageroot")))
        m_db->exec(QStringLiteral("alter table SrvConfig add column StorageRoot varchar(1000)"));
    if (!have.contains(QStringLiteral("storagemaxbytes")))
        m_db->exec(QStringLiteral("alter table SrvConfig add column StorageMaxBytes integer"));
    if (!have.contains(QStringLiteral("statementseconds")))
        m_db->exec(QStringLiteral("alter table SrvConfig add column StatementSeconds integer"));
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
    const RowPacket p = m_db->query(
        QStringLiteral("select iPort, SrvPwd, UserID, AuthCode, StorageRoot, StorageMaxBytes, StatementSeconds "
                       "from SrvConfig"),
        {}, 1);
    SrvConfig c;
    if (p.rows.isEmpty())
        return c;
    const auto &r = p.rows[0];
    c.hasRow = true;
    c.port = r[0].isNull() ? 3002 : r[0].toInt();
    c.connectionPasswordHash = r[1].toString();
    c.userId = r[2].toString();
    c.authCode = r[3].toString();
    c.storageRoot = r[4].toString();
    // Null, zero and negative limits all become 0, which stands for the default: a stored -5 reads
    // as 0.
    c.storageMaxBytes = r[5].isNull() ? 0 : std::max<qint64>(0, r[5].toLongLong());
    c.statementSeconds = r[6].isNull() ? 0 : std::max(0, r[6].toInt());
    // Reading can also write: a plain password is hashed and the whole row rewritten, so this call
    // needs a writable file and can throw.
    if (!c.connectionPasswordHash.isEmpty() && !looksHashed(c.connectionPasswordHash)) {
        c.connectionPasswordHash = hashConnectionPassword(c.connectionPasswordHash);
        writeSrvConfig(c);
    }
    return c;
}

SrvConfig LocalConfig::ensureSrvConfig()
{
    SrvConfig c = srvConfig();
    if (!c.hasRow) {
        c.port = 3002;
        writeSrvConfig(c);
        c.hasRow = true;
    }
    return c;
}

void LocalConfig::saveDbConfig(const DbConfig &c)
{
    db::Transaction tx(*m_db);
    m_db->exec(QStringLiteral("delete from DBConfig"));
    m_db->exec(
        QStringLiteral("insert into DBConfig (Backend, Server, Port, User, PWD, DataDir) values (?, ?, ?, ?, ?, ?)"),
        {c.backend == db::Backend::PostgreSQL ? QStringLiteral("postgresql") : QStringLiteral("sqlite"), c.server,
         c.port, c.user, c.password, c.dataDir});
    tx.commit();
}

void LocalConfig::writeSrvConfig(const SrvConfig &c)
{
    // One transaction around delete and insert, so that a failed insert does not leave the table
    // without its row. The password goes in as given: callers hash it first.
    db::Transaction tx(*m_db);
    m_db->exec(QStringLiteral("delete from SrvConfig"));
    // Limits of 0 or less are stored as null, which srvConfig() reads back as 0.
    m_db->exec(QStringLiteral("insert into SrvConfig (iPort, SrvPwd, UserID, AuthCode, StorageRoot, StorageMaxBytes, "
                              "StatementSeconds) values (?, ?, ?, ?, ?, ?, ?)"),
               {c.port, c.connectionPasswordHash, c.userId, c.authCode, c.storageRoot,
                c.storageMaxBytes > 0 ? QVariant(c.storageMaxBytes) : QVariant(),
                c.statementSeconds > 0 ? QVariant(c.statementSeconds) : QVariant()});
    tx.commit();
}

void LocalConfig::saveSrvConfig(const SrvConfig &c)
{
    SrvConfig s = c;
    // A value that is already a hash passes unchanged, so a config read with srvConfig() can be
    // edited and saved without hashing the hash.
    if (!s.connectionPasswordHash.isEmpty() && !looksHashed(s.connectionPasswordHash))
        s.connectionPasswordHash = hashConnectionPassword(s.connectionPasswordHash);
    writeSrvConfig(s);
}

void LocalConfig::savePortAndPassword(int port, const QString &password)
{
    // Starts from the stored row because writeSrvConfig replaces all columns; a fresh config would
    // wipe the storage settings and the address-service identity.
    SrvConfig c = srvConfig();
    c.port = port;
    // An empty password stays empty here and so removes the password.
    c.connectionPasswordHash = hashConnectionPassword(password);
    writeSrvConfig(c);
}

void LocalConfig::saveAddressService(const QString &userId, const QString &authCode)
{
    SrvConfig c = srvConfig();
    c.userId = userId;
    c.authCode = authCode;
    writeSrvConfig(c);
}

std::optional<LocalConfig::AccountLogin> LocalConfig::accountLogin(const QString &dbName)
{
    const RowPacket p = m_db->query(QStringLiteral("select User, PWD from AccountLogin where databasename=?"), {dbName}, 1);
    if (p.rows.isEmpty())
        return std::nullopt;
    return AccountLogin{p.rows[0][0].toString(), p.rows[0][1].toString()};
}

void LocalConfig::saveAccountLogin(const QString &dbName, const AccountLogin &l)
{
    db::Transaction tx(*m_db);
    m_db->exec(QStringLiteral("delete from AccountLogin where databasename=?"), {dbName});
    m_db->exec(QStringLiteral("insert into AccountLogin (databasename, User, PWD) values (?, ?, ?)"),
               {dbName, l.user, l.password});
    tx.commit();
}

void LocalConfig::removeAccountLogin(const QString &dbName)
{
    m_db->exec(QStringLiteral("delete from AccountLogin where databasename=?"), {dbName});
}

void LocalConfig::clearAccountLogins() { m_db->exec(QStringLiteral("delete from AccountLogin")); }

QString LocalConfig::smsAgentKeyHash(const QString &accountName)
{
    return m_db->scalar(QStringLiteral("select KeyHash from SmsAgentKey where accountname=?"), {accountName}).toString();
}

void LocalConfig::saveSmsAgentKeyHash(const QString &accountName, const QString &keyHash)
{
    db::Transaction tx(*m_db);
    m_db->exec(QStringLiteral("delete from SmsAgentKey where accountname=?"), {accountName});
    // keyHash is written as given, so the caller must pass a hash and not the key.
    m_db->exec(QStringLiteral("insert into SmsAgentKey (accountname, KeyHash) values (?, ?)"), {accountName, keyHash});
    tx.commit();
}

db::ConnectionSettings accountDatabaseSettings(const db::ConnectionSettings &server, const QString &home,
                                               const QString &dbName)
{
    db::ConnectionSettings s = db::forDatabase(server, dbName);
    // The existence test comes before LocalConfig because its constructor would create the file,
    // and a lookup should leave none behind.
    if (server.backend != db::Backend::PostgreSQL || home.isEmpty() ||
        !QFile::exists(QDir(home).filePath(QStringLiteral("srvlocal.db"))))
        return s;
    try {
        LocalConfig local(home);
        if (auto l = local.accountLogin(dbName)) {
            s.user = l->user;
            s.password = l->password;
        }
    } catch (const db::DbError &) {
        // An unreadable settings file: the server login.
    }
    return s;
}

db::ConnectionSettings LocalConfig::serverLogin(const DbConfig &c) const
{
    db::ConnectionSettings s;
    s.backend = c.backend;
    if (c.backend == db::Backend::SQLite) {
        // A relative folder (written by hand; the dialog takes none) is one of the
        // server's folder, whatever folder the program was started from.
        s.path = c.dataDir.isEmpty() ? m_home + QStringLiteral("/data") : QDir(m_home).absoluteFilePath(c.dataDir);
    } else {
        s.host = c.server;
        s.port = c.port;
        s.user = c.user;
        s.password = c.password;
        // A PostgreSQL connection has to name a database; "postgres" exists in a default
        // installation, so it works before any account set does.
        s.database = QStringLiteral("postgres");
    }
    return s;
}

namespace {

enum class Entry { Other, File, Folder, SharedFolder };

// Takes group and other bits off one entry of ours; says what the entry is.
Entry restrictEntry(const QString &path, int *changed)
{
    struct stat st {};
    const QByteArray p = QFile::encodeName(path);
    // lstat looks at a link itself, so a symbolic link ends as Other and chmod, which would follow
    // it, is not reached. Entries of another user are left out too, as is a path that cannot be
    // examined.
    if (::lstat(p.constData(), &st) != 0 || st.st_uid != ::geteuid())
        return Entry::Other;
    const bool folder = S_ISDIR(st.st_mode);
    if (folder && (st.st_mode & S_ISVTX))
        return Entry::SharedFolder;
    if (!folder && !S_ISREG(st.st_mode))
        return Entry::Other;
    const mode_t wanted = folder ? 0700 : 0600;
    // The mask includes the setuid, setgid and sticky bits, so a file of 0644 or 0400 becomes 0600
    // and a folder of 02700 becomes 0700. A failed chmod is not counted, yet the entry's kind is
    // still returned.
    if ((st.st_mode & 07777) != wanted && ::chmod(p.constData(), wanted) == 0)
        ++*changed;
    return folder ? Entry::Folder : Entry::File;
}

void restrictBelow(const QString &path, int *changed)
{
    // The folder's own mode is set before it is listed, so a folder its owner could not read can
    // be listed after.
    if (restrictEntry(path, changed) != Entry::Folder)
        return;
    // Hidden and system entries are asked for so that dot files are reached as well; "." and ".."
    // are left out, or the recursion would not end.
    const QStringList names =
        QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names)
        restrictBelow(path + QLatin1Char('/') + name, changed);
}

} // namespace

int restrictTree(const QString &path)
{
    int changed = 0;
    // cleanPath drops a trailing slash, with which lstat would follow a link instead of seeing it.
    if (!path.isEmpty())
        restrictBelow(QDir::cleanPath(path), &changed);
    return changed;
}

int restrictBackupFolder(const QString &path)
{
    int changed = 0;
    if (path.isEmpty())
        return 0;
    const QString folder = QDir::cleanPath(path);
    // Backups of ours are restricted also in a folder that is not (or is shared).
    if (restrictEntry(folder, &changed) == Entry::Other && !QFileInfo(folder).isDir())
        return changed;
    // Direct entries only, no subfolders. A link ending in .bak may be listed, but restrictEntry
    // passes it over.
    for (const QString &name : QDir(folder).entryList({QStringLiteral("*.bak")}, QDir::Files | QDir::Hidden))
        restrictEntry(folder + QLatin1Char('/') + name, &changed);
    return changed;
}

} // namespace vendrel::server
