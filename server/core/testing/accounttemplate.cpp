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

bool pgDatabaseExists(const db::ConnectionSettings &server, const QString &name)
{
    auto c = db::Connection::open(maintenance(server), db::uniqueConnectionName(QStringLiteral("tplcheck")));
    return c->scalar(QStringLiteral("select count(*) from pg_database where datname = ?"), {name}).toInt() > 0;
}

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

Templates makePgTemplates(const db::ConnectionSettings &server, const QString &folder, const QString &key)
{
    const Templates final{QStringLiteral("vtpla_") + key, QStringLiteral("vtpls_") + key};
    if (pgDatabaseExists(server, final.account) && pgDatabaseExists(server, final.system))
        return final;
    QTemporaryDir home(QDir(folder).filePath(QStringLiteral("scratch-XXXXXX")));
    const QString tag = key + QStringLiteral("_%1").arg(::getpid());
    const Templates made = makeScratch(server, home.path(), tag);
    auto c = db::Connection::open(maintenance(server), db::uniqueConnectionName(QStringLiteral("tplname")));
    const auto q = [&](const QString &n) { return c->dialect().quoteIdent(n); };
    for (const auto &[from, to] : {std::pair{made.system, final.system}, std::pair{made.account, final.account}}) {
        c->exec(QStringLiteral("drop database if exists %1 with (force)").arg(q(to)));
        c->exec(QStringLiteral("alter database %1 rename to %2").arg(q(from), q(to)));
    }
    return final;
}

// The templates of this binary on server's backend, made on first use.
Templates templates(const db::ConnectionSettings &server)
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
    const Templates t = server.backend == db::Backend::PostgreSQL ? makePgTemplates(server, folder, key)
                                                                  : makeSqliteTemplates(folder, key);
    known.emplace(key, t);
    return t;
}

void copyTemplate(const db::ConnectionSettings &server, const QString &from, const QString &dbName,
                  db::Connection *maintenance)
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
    if (!maintenance) {
        own = openMaintenance(server);
        maintenance = own.get();
    }
    db::Connection &c = *maintenance;
    // A file copy of a small database is quicker than writing each page to the log
    // (the default from PostgreSQL 15 on).
    static const bool fileCopy = c.scalar(QStringLiteral("show server_version_num")).toInt() >= 150000;
    c.exec(QStringLiteral("create database %1 template %2%3")
               .arg(c.dialect().quoteIdent(dbName), c.dialect().quoteIdent(from),
                    fileCopy ? QStringLiteral(" strategy file_copy") : QString()));
}

} // namespace

std::unique_ptr<db::Connection> openMaintenance(const db::ConnectionSettings &server)
{
    if (server.backend != db::Backend::PostgreSQL)
        return nullptr;
    return db::Connection::open(maintenance(server), db::uniqueConnectionName(QStringLiteral("tplmaint")));
}

void dropCopy(db::Connection &maintenance, const QString &dbName)
{
    if (!db::isSafeDatabaseName(dbName))
        throw db::DbError(db::DbError::Kind::Other, QStringLiteral("invalid database name"));
    maintenance.exec(
        QStringLiteral("drop database if exists %1 with (force)").arg(maintenance.dialect().quoteIdent(dbName)));
}

void copyAccountTemplate(const db::ConnectionSettings &server, const QString &dbName, db::Connection *maintenance)
{
    copyTemplate(server, templates(server).account, dbName, maintenance);
    // The creation of an account set writes the set's database name into it.
    auto acc = db::Connection::open(db::forDatabase(server, dbName), db::uniqueConnectionName(QStringLiteral("tplacc")));
    acc->exec(QStringLiteral("update xt_accountset set databasename = ?"), {dbName});
}

void copySystemTemplate(const db::ConnectionSettings &server, const QString &dbName, db::Connection *maintenance)
{
    copyTemplate(server, templates(server).system, dbName, maintenance);
}

} // namespace vendrel::server::testing
