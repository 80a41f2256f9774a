// SPDX-License-Identifier: GPL-3.0-or-later
#include "accounttemplate.h"

#include "server/admin/accountsets.h"
#include "server/core/appserver.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <QUuid>
#include <map>
#include <mutex>
#include <unistd.h>

namespace vendrel::server::testing {

namespace {

const QString kTemplateAccountName = QStringLiteral("测试模板");
const QString kTemplateDbName = QStringLiteral("vtpl_account");

struct Templates {
    QString account; // SQLite: a file; PostgreSQL: a database
    QString system;
};

QString templateFolder()
{
    const QString given = qEnvironmentVariable("VENDREL_TEST_TEMPLATES");
    const QString dir = given.isEmpty()
        ? QDir::tempPath() + QStringLiteral("/vendrel-templates-%1").arg(::geteuid())
        : given;
    QDir().mkpath(dir);
    return dir;
}

// The templates belong to this build of this test binary (its schema steps) and, on
// PostgreSQL, to the cluster they were made on.
QString templateKey(const db::ConnectionSettings &server)
{
    const QFileInfo self(QCoreApplication::applicationFilePath());
    QByteArray id = self.absoluteFilePath().toUtf8();
    id += '|' + QByteArray::number(self.size()) + '|' + QByteArray::number(self.lastModified().toMSecsSinceEpoch());
    if (server.backend == db::Backend::PostgreSQL)
        id += "|pg|" + server.host.toUtf8() + ':' + QByteArray::number(server.port);
    else
        id += "|sqlite";
    return QString::fromLatin1(QCryptographicHash::hash(id, QCryptographicHash::Sha1).toHex().left(16));
}

db::ConnectionSettings maintenance(const db::ConnectionSettings &server)
{
    return db::forDatabase(server, QStringLiteral("postgres"));
}

// What a released copy's database comment says.
const QString kReleased = QStringLiteral("vendrel test copy: released");

bool pgDatabaseExists(db::Connection &c, const QString &name)
{
    return c.scalar(QStringLiteral("select count(*) from pg_database where datname = ?"), {name}).toInt() > 0;
}

// The pool copies of a template are named after it: vq_<template>_<random>.
QString poolPrefix(const QString &templateName) { return QStringLiteral("vq_") + templateName + QLatin1Char('_'); }

QString quoted(db::Connection &c, const QString &name) { return c.dialect().quoteIdent(name); }

// Makes both templates in a scratch server: the system database as the server
// prepares it, and an account set made by the server's creation of an account set.
// Answers the scratch databases' names (SQLite: their files).
Templates makeScratch(const db::ConnectionSettings &server, const QString &home, const QString &tag)
{
    ServerOptions opt;
    opt.home = home;
    opt.dbServer = server;
    Templates made;
    {
        opt.systemDbName = QStringLiteral("vtsys_") + tag;
        AppServer plain(opt);
        plain.prepareSystemDatabase();
        plain.resetSystemConnection();
        made.system = opt.systemDbName;
    }
    opt.systemDbName = QStringLiteral("vtscr_") + tag;
    AppServer app(opt);
    app.prepareSystemDatabase();
    app.resetSystemConnection();
    admin::AccountSetAdmin accounts(admin::AdminEnv::fromApp(app));
    const QString dbName = QStringLiteral("vtacc_") + tag;
    const auto o = accounts.create(
        {kTemplateAccountName, dbName, kTemplateAdminLogin, kTemplateAdminPassword, kTemplateAdminPassword});
    if (!o.result.ok) {
        const QStringList log = [&] {
            QStringList lines;
            QDir dir(app.errorLog().folder());
            for (const QString &f : dir.entryList({QStringLiteral("*.txt")}, QDir::Files)) {
                QFile file(dir.filePath(f));
                if (file.open(QIODevice::ReadOnly))
                    lines << QString::fromUtf8(file.readAll());
            }
            return lines;
        }();
        throw db::DbError(db::DbError::Kind::Other,
                          QStringLiteral("the template account set was not created: %1 %2").arg(o.result.message, log.join(' ')));
    }
    made.account = dbName;
    if (server.backend == db::Backend::PostgreSQL)
        db::dropDatabase(server, opt.systemDbName);
    return made;
}

Templates makeSqliteTemplates(const QString &folder, const QString &key)
{
    const Templates final{QDir(folder).filePath(key + QStringLiteral("-account.db")),
                          QDir(folder).filePath(key + QStringLiteral("-system.db"))};
    if (QFile::exists(final.account) && QFile::exists(final.system))
        return final;
    QTemporaryDir scratch(QDir(folder).filePath(QStringLiteral("scratch-XXXXXX")));
    if (!scratch.isValid())
        throw db::DbError(db::DbError::Kind::Other, QStringLiteral("no folder for the test templates"));
    db::ConnectionSettings server;
    server.backend = db::Backend::SQLite;
    server.path = scratch.filePath(QStringLiteral("data"));
    QDir().mkpath(server.path);
    const Templates made = makeScratch(server, scratch.filePath(QStringLiteral("home")), QStringLiteral("t"));
    // Published by a rename, so that a template file is always whole.
    for (const auto &[from, to] : {std::pair{made.system, final.system}, std::pair{made.account, final.account}}) {
        const QString file = db::forDatabase(server, from).path;
        if (QFile::exists(file + QStringLiteral("-wal")) && QFileInfo(file + QStringLiteral("-wal")).size() > 0)
            throw db::DbError(db::DbError::Kind::Other, QStringLiteral("the template %1 was left open").arg(from));
        QFile::remove(to);
        if (!QFile::rename(file, to) && !(QFile::copy(file, to + QStringLiteral(".part")) &&
                                          QFile::rename(to + QStringLiteral(".part"), to)))
            throw db::DbError(db::DbError::Kind::Other, QStringLiteral("cannot keep the template %1").arg(to));
    }
    return final;
}

Templates makePgTemplates(const db::ConnectionSettings &server, const QString &folder, const QString &key,
                          db::Connection &c)
{
    const Templates final{QStringLiteral("vtpla_") + key, QStringLiteral("vtpls_") + key};
    if (pgDatabaseExists(c, final.account) && pgDatabaseExists(c, final.system))
        return final;
    QTemporaryDir home(QDir(folder).filePath(QStringLiteral("scratch-XXXXXX")));
    const QString tag = key + QStringLiteral("_%1").arg(::getpid());
    const Templates made = makeScratch(server, home.path(), tag);
    const auto q = [&](const QString &n) { return quoted(c, n); };
    for (const auto &[from, to] : {std::pair{made.system, final.system}, std::pair{made.account, final.account}}) {
        c.exec(QStringLiteral("drop database if exists %1 with (force)").arg(q(to)));
        c.exec(QStringLiteral("alter database %1 rename to %2").arg(q(from), q(to)));
    }
    return final;
}

std::unique_ptr<db::Connection> openPgMaintenance(const db::ConnectionSettings &server)
{
    return db::Connection::open(maintenance(server), db::uniqueConnectionName(QStringLiteral("tplmaint")));
}

// The templates of this binary on server's backend, made on first use. maint: a
// connection to the maintenance database of the calling thread (PostgreSQL), or null.
Templates templates(const db::ConnectionSettings &server, db::Connection *maint = nullptr)
{
    static std::mutex mutex;
    static std::map<QString, Templates> known;
    std::lock_guard guard(mutex);
    const QString key = templateKey(server);
    if (auto it = known.find(key); it != known.end())
        return it->second;
    const QString folder = templateFolder();
    QLockFile lock(QDir(folder).filePath(key + QStringLiteral(".lock")));
    lock.setStaleLockTime(0); // only the death of its holder frees it
    if (!lock.lock())
        throw db::DbError(db::DbError::Kind::Other, QStringLiteral("cannot lock the test templates in %1").arg(folder));
    Templates t;
    if (server.backend == db::Backend::PostgreSQL) {
        std::unique_ptr<db::Connection> own;
        if (!maint) {
            own = openPgMaintenance(server);
            maint = own.get();
        }
        t = makePgTemplates(server, folder, key, *maint);
    } else {
        t = makeSqliteTemplates(folder, key);
    }
    known.emplace(key, t);
    return t;
}

// Creates dbName as a copy of the template `from`. A file copy of a small database is
// quicker than writing each page to the log (the default from PostgreSQL 15 on).
void createFromTemplate(db::Connection &c, const QString &from, const QString &dbName)
{
    static const bool fileCopy = c.scalar(QStringLiteral("show server_version_num")).toInt() >= 150000;
    c.exec(QStringLiteral("create database %1 template %2%3")
               .arg(quoted(c, dbName), quoted(c, from), fileCopy ? QStringLiteral(" strategy file_copy") : QString()));
}

// Takes a ready copy of the template from the pool under the name dbName. False when the
// pool is empty. A rename is the taking: of two tests after the same copy, the second
// finds the name gone and tries another.
bool takeFromPool(db::Connection &c, const QString &from, const QString &dbName)
{
    const QString prefix = poolPrefix(from);
    for (int attempt = 0; attempt < 4; ++attempt) {
        const QVariant ready =
            c.scalar(QStringLiteral("select datname from pg_database where left(datname, ?) = ? order by random() limit 1"),
                     {int(prefix.size()), prefix});
        if (ready.isNull())
            return false;
        try {
            c.exec(QStringLiteral("alter database %1 rename to %2").arg(quoted(c, ready.toString()), quoted(c, dbName)));
            return true;
        } catch (const db::DbError &) {
            // Another test took that copy first: the next look finds the ones left.
        }
    }
    return false;
}

void copyTemplate(const db::ConnectionSettings &server, const QString &from, const QString &dbName,
                  db::Connection *maint, PoolRefill *refill)
{
    if (!db::isSafeDatabaseName(dbName))
        throw db::DbError(db::DbError::Kind::Other, QStringLiteral("invalid database name"));
    if (server.backend == db::Backend::SQLite) {
        const QString to = db::forDatabase(server, dbName).path;
        QDir().mkpath(server.path);
        if (QFile::exists(to) || !QFile::copy(from, to))
            throw db::DbError(db::DbError::Kind::Other, QStringLiteral("cannot copy the template to %1").arg(to));
        QFile(to).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return;
    }
    std::unique_ptr<db::Connection> own;
    if (!maint) {
        own = openPgMaintenance(server);
        maint = own.get();
    }
    if (!takeFromPool(*maint, from, dbName))
        createFromTemplate(*maint, from, dbName);
    if (refill)
        refill->add(from);
}

} // namespace

QString randomTag(int length)
{
    QString tag = QUuid::createUuid().toString(QUuid::Id128).left(length);
    for (QChar &c : tag)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
            c = QChar(c.unicode() + 6);
    return tag;
}

std::unique_ptr<db::Connection> openMaintenance(const db::ConnectionSettings &server)
{
    if (server.backend != db::Backend::PostgreSQL)
        return nullptr;
    return openPgMaintenance(server);
}

PoolRefill::PoolRefill(const db::ConnectionSettings &server) : m_server(server) {}

PoolRefill::~PoolRefill() { wait(); }

void PoolRefill::add(const QString &templateName)
{
    std::lock_guard lock(m_mutex);
    m_work.push_back(std::async(std::launch::async, [server = m_server, templateName] {
        try {
            auto c = openPgMaintenance(server);
            const QString name = poolPrefix(templateName) + randomTag(10);
            createFromTemplate(*c, templateName, name);
            // Up to two drops for each copy made, so that released copies never pile
            // up while the pool grows to the run's concurrency.
            dropReleasedCopies(*c, 2);
        } catch (...) {
            // Work ahead only: a test that finds no pool copy copies the template
            // itself, and a released copy left here goes with the throwaway cluster.
        }
    }));
}

void PoolRefill::wait()
{
    std::vector<std::future<void>> work;
    {
        std::lock_guard lock(m_mutex);
        work.swap(m_work);
    }
    for (auto &w : work)
        w.wait();
}

void releaseCopy(db::Connection &maintenance, const QString &dbName)
{
    if (!db::isSafeDatabaseName(dbName))
        throw db::DbError(db::DbError::Kind::Other, QStringLiteral("invalid database name"));
    try {
        maintenance.exec(QStringLiteral("comment on database %1 is '%2'").arg(quoted(maintenance, dbName), kReleased));
    } catch (const db::DbError &) {
        maintenance.exec(QStringLiteral("drop database if exists %1 with (force)").arg(quoted(maintenance, dbName)));
    }
}

int dropReleasedCopies(db::Connection &maintenance, int most, const QString &containing)
{
    const RowPacket p = maintenance.query(
        QStringLiteral("select d.datname from pg_database d join pg_shdescription s on s.objoid = d.oid "
                       "and s.classoid = 'pg_database'::regclass where s.description = ? and strpos(d.datname, ?) > 0 "
                       "order by random() limit ?"),
        {kReleased, containing.isEmpty() ? QStringLiteral("") : containing, most});
    int dropped = 0;
    for (const auto &row : p.rows) {
        const QString name = row.at(0).toString();
        if (!db::isSafeDatabaseName(name))
            continue;
        // Another process may drop the same copy first: "if exists" lets either go on.
        // The copies are picked at random: processes that all took the first ones in
        // the catalogue's order dropped the same few, and released copies piled up by
        // the thousand over one run of the tests.
        maintenance.exec(QStringLiteral("drop database if exists %1 with (force)").arg(quoted(maintenance, name)));
        ++dropped;
    }
    return dropped;
}

CopyState copyState(db::Connection &maintenance, const QString &dbName)
{
    const RowPacket p = maintenance.query(
        QStringLiteral("select coalesce(shobj_description(oid, 'pg_database'), '') from pg_database where datname = ?"),
        {dbName});
    CopyState s;
    s.exists = !p.rows.isEmpty();
    s.released = s.exists && p.rows.at(0).at(0).toString() == kReleased;
    return s;
}

QStringList poolCopies(db::Connection &maintenance, const QString &templateName)
{
    const QString prefix = poolPrefix(templateName);
    const RowPacket p = maintenance.query(
        QStringLiteral("select datname from pg_database where left(datname, ?) = ? order by datname"),
        {int(prefix.size()), prefix});
    QStringList out;
    for (const auto &row : p.rows)
        out << row.at(0).toString();
    return out;
}

QString accountTemplateName(const db::ConnectionSettings &server, db::Connection *maintenance)
{
    return templates(server, maintenance).account;
}

QString systemTemplateName(const db::ConnectionSettings &server, db::Connection *maintenance)
{
    return templates(server, maintenance).system;
}

void copyAccountTemplate(const db::ConnectionSettings &server, const QString &dbName, db::Connection *maintenance,
                         PoolRefill *refill)
{
    copyTemplate(server, templates(server, maintenance).account, dbName, maintenance, refill);
}

void copyTemplateDatabase(const db::ConnectionSettings &server, const QString &templateName, const QString &dbName,
                          db::Connection *maintenance, PoolRefill *refill)
{
    copyTemplate(server, templateName, dbName, maintenance, refill);
}

void nameAccountCopy(db::Connection &copy, const QString &dbName)
{
    copy.exec(QStringLiteral("update xt_accountset set databasename = ?"), {dbName});
}

void copySystemTemplate(const db::ConnectionSettings &server, const QString &dbName, db::Connection *maintenance,
                        PoolRefill *refill)
{
    copyTemplate(server, templates(server, maintenance).system, dbName, maintenance, refill);
}

} // namespace vendrel::server::testing
