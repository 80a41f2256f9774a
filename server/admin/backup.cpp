#include "backup.h"

#include "platform/db/changes.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUuid>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <sqlite3.h>

namespace vendrel::server::admin {

namespace {
std::atomic<int> g_copyBusyLimitMs{30000};
}

void setCopyBusyLimitForTests(int ms) { g_copyBusyLimitMs = ms; }

namespace {
std::function<void()> g_restoreSwapHook;
}

void setRestoreSwapHookForTests(std::function<void()> hook) { g_restoreSwapHook = std::move(hook); }

namespace {
std::function<void(const QString &)> g_backupPlacingHook;
std::function<void()> g_restoreRenamedHook;
} // namespace

void setRestoreRenamedHookForTests(std::function<void()> hook) { g_restoreRenamedHook = std::move(hook); }

void setBackupPlacingHookForTests(std::function<void(const QString &copy)> hook)
{
    g_backupPlacingHook = std::move(hook);
}

QString findPgTool(const QString &name)
{
    const QString onPath = QStandardPaths::findExecutable(name);
    if (!onPath.isEmpty())
        return onPath;
    QDir lib(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(versions.begin(), versions.end(), [](const QString &a, const QString &b) { return a.toInt() > b.toInt(); });
    for (const QString &v : versions) {
        const QString p = lib.filePath(v + QStringLiteral("/bin/") + name);
        if (QFileInfo(p).isExecutable())
            return p;
    }
    return {};
}

namespace {

QString tempBeside(const QString &target)
{
    return target + QStringLiteral(".tmp-") + QUuid::createUuid().toString(QUuid::Id128).left(8);
}

// A temporary copy that a backup or restore left beside its file (tempBeside, with the
// logs SQLite keeps beside a copy) when it never finished: the server was stopped or the
// machine switched off while it wrote, a copy as large as the database each time. One
// that nothing has written for an hour is no copy still being made (a copy is written all
// along, and waits at most 30 s for a lock) and goes before the next copy of that folder.
constexpr qint64 kLeftoverSecs = 3600;

// Only copies made for a file of the kind this one is (its suffix: a ".db" beside a live
// set) or for a backup (".bak") go: a file of someone else's that looks alike ("报表.xlsx"
// + ".tmp-" and eight hex digits) in a folder a backup is made into is not ours, as the
// start's clean-up does not take it either.
void removeLeftoverCopies(const QString &besideFile, const QDateTime &now)
{
    if (!now.isValid())
        return;
    const QString suffix = QFileInfo(besideFile).suffix();
    removeUnfinishedCopies(
        QFileInfo(besideFile).absolutePath(),
        [&suffix](const QString &target) {
            const QString theirs = QFileInfo(target).suffix();
            return theirs.compare(QLatin1String("bak"), Qt::CaseInsensitive) == 0 ||
                   (!suffix.isEmpty() && theirs.compare(suffix, Qt::CaseInsensitive) == 0);
        },
        kLeftoverSecs, now);
}

// Empty when the database checks out, else why not.
QString quickCheck(sqlite3 *h, const QString &what)
{
    QString err;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(h, "pragma quick_check", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
        if (!t || qstrcmp(t, "ok") != 0)
            err = QStringLiteral("%1 does not check out: %2").arg(what, QString::fromUtf8(t ? t : ""));
    } else {
        err = QString::fromUtf8(sqlite3_errmsg(h));
    }
    sqlite3_finalize(st);
    return err;
}

// Whether the SQLite file at path is there and is no sound database: SQLite cannot read
// it as one (damaged, no database at all) or it does not check out (cut short). A file
// another program holds locked is no unsound one.
bool unsoundFile(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return false;
    sqlite3 *h = nullptr;
    const QByteArray f = QFile::encodeName(path);
    bool unsound = false;
    if (sqlite3_open_v2(f.constData(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(h, 5000);
        sqlite3_stmt *st = nullptr;
        int rc = sqlite3_prepare_v2(h, "pragma quick_check", -1, &st, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
            unsound = !t || qstrcmp(t, "ok") != 0;
        } else {
            unsound = (rc & 0xff) == SQLITE_NOTADB || (rc & 0xff) == SQLITE_CORRUPT;
        }
        sqlite3_finalize(st);
    } else {
        unsound = true;
    }
    sqlite3_close_v2(h);
    return unsound;
}

// A rollback journal left beside the live file by a program stopped in the middle of a
// write holds what that write changed: the copy, which reads the file read-only, could
// neither roll it back nor read past it. The file is opened for writing once, as the
// server's next connection would, and SQLite rolls the journal back.
void rollBackLeftJournal(const QString &live)
{
    if (!QFileInfo::exists(live + QStringLiteral("-journal")))
        return;
    sqlite3 *h = nullptr;
    const QByteArray f = QFile::encodeName(live);
    if (sqlite3_open_v2(f.constData(), &h, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(h, std::min(5000, g_copyBusyLimitMs.load()));
        sqlite3_exec(h, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
    }
    sqlite3_close_v2(h);
}

const QString kBackupCutShort = QStringLiteral("备份文件不完整（文件被截断），请重新复制备份文件：%1");

// The size of the pages of the SQLite file at path, from its header; 0 when it is no
// SQLite file.
qint64 headerPageSize(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray head = f.read(100);
    if (head.size() < 100 || !head.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return 0;
    const int size = (uchar(head.at(16)) << 8) | uchar(head.at(17));
    return size == 1 ? 65536 : size;
}

// Empty when the SQLite file at path ends on a page boundary, else why not. SQLite reads
// a last page that the file ends inside of as zeros, and neither quick_check nor
// integrity_check sees that where only the values in the page's tail were lost: a
// backup cut short there (a copy that ran out of room or was broken off) would put a
// set whose texts and numbers end in zeros in the place of a sound one. A file that
// cannot be read or is no database is left to the copy, which says why.
QString partialPageProblem(const QString &path)
{
    const qint64 page = headerPageSize(path);
    if (page < 512 || QFileInfo(path).size() % page == 0)
        return {};
    return kBackupCutShort.arg(path);
}

// Rewrites the SQLite file at path (no write-ahead log) with the pages of the live
// file, when theirs differ: SQLite copies pages into a database in write-ahead-log
// mode, as every live set is, only from a database of its page size, and a backup
// made where SQLite used other pages would otherwise never restore.
QString matchPageSize(const QString &path, const QString &live)
{
    const qint64 wanted = headerPageSize(live);
    if (wanted < 512 || headerPageSize(path) == wanted)
        return {};
    sqlite3 *h = nullptr;
    QString err;
    const QByteArray f = QFile::encodeName(path);
    const QByteArray sql = QByteArrayLiteral("pragma page_size=") + QByteArray::number(wanted) + "; vacuum";
    if (sqlite3_open_v2(f.constData(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_exec(h, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        err = QString::fromUtf8(h ? sqlite3_errmsg(h) : "cannot open");
    sqlite3_close_v2(h);
    if (err.isEmpty() && headerPageSize(path) != wanted)
        err = QStringLiteral("the pages of %1 stay of another size").arg(path);
    return err;
}

// Copies every page of src into dst (both SQLite files) in one step. Into an existing
// database (a restore) only a source that checks out is copied: a damaged backup
// would otherwise replace a sound set and be found out only afterwards.
QString sqliteCopy(const QString &src, const QString &dst, bool dstMustExist)
{
    sqlite3 *from = nullptr, *to = nullptr;
    QString err;
    const QByteArray s = QFile::encodeName(src), d = QFile::encodeName(dst);
    if (sqlite3_open_v2(s.constData(), &from, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        err = QString::fromUtf8(from ? sqlite3_errmsg(from) : "cannot open");
    } else if (dstMustExist && !(err = quickCheck(from, QStringLiteral("the backup"))).isEmpty()) {
        // Nothing is copied.
    } else if (sqlite3_open_v2(d.constData(), &to, SQLITE_OPEN_READWRITE | (dstMustExist ? 0 : SQLITE_OPEN_CREATE), nullptr)
               != SQLITE_OK) {
        err = QString::fromUtf8(to ? sqlite3_errmsg(to) : "cannot open");
    } else {
        // Another program holding either file's lock is waited for up to the limit, and
        // the copy then fails as busy: it never waits for ever.
        const int limit = g_copyBusyLimitMs.load();
        sqlite3_busy_timeout(to, std::min(5000, limit));
        sqlite3_busy_timeout(from, std::min(5000, limit));
        sqlite3_backup *b = sqlite3_backup_init(to, "main", from, "main");
        if (!b) {
            err = QString::fromUtf8(sqlite3_errmsg(to));
        } else {
            QElapsedTimer waited;
            waited.start();
            int rc;
            do {
                rc = sqlite3_backup_step(b, -1);
                if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
                    if (waited.elapsed() >= limit)
                        break;
                    sqlite3_sleep(50);
                }
            } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
            sqlite3_backup_finish(b);
            if (rc != SQLITE_DONE)
                err = QString::fromUtf8(sqlite3_errstr(rc));
        }
    }
    if (err.isEmpty() && to) {
        // The copy must be a whole, readable database before anyone relies on it.
        err = quickCheck(to, QStringLiteral("the copy"));
        if (err.isEmpty())
            sqlite3_exec(to, "pragma wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
        // A new file (a backup) is one plain file with no write-ahead log: a WAL file
        // is read only where its -wal and -shm can be made beside it, which a backup on
        // a read-only disk or share cannot, and reading it leaves them in the backup's
        // folder.
        if (err.isEmpty() && !dstMustExist) {
            char *msg = nullptr;
            if (sqlite3_exec(to, "pragma journal_mode=delete", nullptr, nullptr, &msg) != SQLITE_OK)
                err = QString::fromUtf8(msg ? msg : sqlite3_errmsg(to));
            sqlite3_free(msg);
        }
    }
    sqlite3_close_v2(from);
    sqlite3_close_v2(to);
    return err;
}

// Whether a restore may copy the backup's pages into the live file, so that the
// server's connections to it read the restored set at once: false when the file is
// not there, or is no database SQLite can read (damaged, cut short). A file another
// program holds locked, or that fails for any other reason, is left to the copy, which
// says why it cannot write it.
bool takesPages(const QString &live)
{
    if (!QFileInfo(live).isFile())
        return false;
    sqlite3 *h = nullptr;
    const QByteArray f = QFile::encodeName(live);
    int rc = sqlite3_open_v2(f.constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(h, std::min(5000, g_copyBusyLimitMs.load()));
        sqlite3_stmt *st = nullptr;
        rc = sqlite3_prepare_v2(h, "select count(*) from sqlite_master", -1, &st, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_step(st);
        sqlite3_finalize(st);
    }
    sqlite3_close_v2(h);
    return (rc & 0xff) != SQLITE_NOTADB && (rc & 0xff) != SQLITE_CORRUPT;
}

// Puts the readied copy in the place of a live file that is gone or damaged: the logs
// beside the old file go first (SQLite would apply them to the new one), then the copy
// takes its name in one step, readable by the server alone.
QString putInPlace(const QString &copy, const QString &live)
{
    for (const char *suffix : {"-wal", "-shm", "-journal"})
        if (QFile::exists(live + QLatin1String(suffix)) && !QFile::remove(live + QLatin1String(suffix)))
            return QStringLiteral("cannot remove %1%2").arg(live, QLatin1String(suffix));
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(live).constData()) != 0)
        return QStringLiteral("cannot write %1: %2").arg(live, QString::fromLocal8Bit(std::strerror(errno)));
    return {};
}

struct ToolRun {
    bool started = false;
    int exitCode = -1;
    QString errors;
};

// The name of a database a restore works with beside the set's own: the '-' keeps
// it apart from every account set's name (letters, digits and '_' only).
QString swapName(const QString &dbName, const char *what)
{
    return dbName.left(50) + QLatin1Char('-') + QLatin1String(what);
}

void onMaintenance(const db::ConnectionSettings &server, const std::function<void(db::Connection &)> &work)
{
    db::ConnectionSettings m = server;
    m.database = QStringLiteral("postgres");
    auto c = db::Connection::open(m, db::uniqueConnectionName(QStringLiteral("restore")));
    work(*c);
}

ToolRun runTool(const QString &program, const QStringList &args, const db::ConnectionSettings &login, int timeoutMs = 3600 * 1000)
{
    ToolRun r;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), login.password);
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
    p.setProcessEnvironment(env);
    p.setProgram(program);
    p.setArguments(args);
    p.start();
    if (!p.waitForStarted(10000))
        return r;
    r.started = true;
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        r.errors = QStringLiteral("timed out");
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.errors = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    return r;
}

QStringList loginArgs(const db::ConnectionSettings &s)
{
    return {QStringLiteral("--host=") + s.host, QStringLiteral("--port=") + QString::number(s.port),
            QStringLiteral("--username=") + s.user, QStringLiteral("--no-password")};
}

BackupOutcome unsupported(const QString &tool)
{
    BackupOutcome o;
    o.unsupported = true;
    o.error = QStringLiteral("%1 不存在，PostgreSQL 数据库无法备份或恢复（请安装 postgresql-client）").arg(tool);
    o.detail = QStringLiteral("%1 not found or could not be started").arg(tool);
    return o;
}

// The administrator's words for the common ways a backup fails, by the raw reason the
// copy, pg_dump or the system gave.
const QString kFolderMissing = QStringLiteral("备份文件夹不存在：%1");
const QString kFolderNotWritable = QStringLiteral("备份文件夹不能写入：%1");
const QString kDiskFull = QStringLiteral("磁盘空间不足，备份文件没有写完：%1");
const QString kDatabaseBusy = QStringLiteral("数据库正忙，请稍后再备份！");
const QString kPgDumpFailed = QStringLiteral("pg_dump 备份失败，详细原因见服务器的错误日志");
const QString kCopyFailed = QStringLiteral("数据库复制失败，详细原因见服务器的错误日志");

// What a raw reason's words name: the backup's folder, its file, or nothing.
enum class Names { Folder, File, Nothing };
struct RawReason {
    const char *text; // as SQLite, pg_dump or strerror word it (case ignored)
    const QString *words;
    Names names;
};
const RawReason kRawReasons[] = {
    {"no space left on device", &kDiskFull, Names::File},
    {"database or disk is full", &kDiskFull, Names::File},
    {"disk quota exceeded", &kDiskFull, Names::File},
    {"database is locked", &kDatabaseBusy, Names::Nothing},
    {"database table is locked", &kDatabaseBusy, Names::Nothing},
    // pg_dump's wait for a table's lock ended (--lock-wait-timeout, as a statement's time
    // limit or a lock's, by the version of pg_dump).
    {"canceling statement due to statement timeout", &kDatabaseBusy, Names::Nothing},
    {"canceling statement due to lock timeout", &kDatabaseBusy, Names::Nothing},
    {"permission denied", &kFolderNotWritable, Names::Folder},
    {"read-only file system", &kFolderNotWritable, Names::Folder},
    {"attempt to write a readonly database", &kFolderNotWritable, Names::Folder},
    {"unable to open database file", &kFolderNotWritable, Names::Folder},
    {"no such file or directory", &kFolderMissing, Names::Folder},
};

} // namespace

BackupOutcome backupFailure(const QString &raw, const QString &target, bool pgDump)
{
    BackupOutcome o;
    o.detail = raw;
    // pg_dump says the same of its connection's socket as of its output file.
    const bool aboutTheFile = !pgDump || raw.contains(QLatin1String("output file"), Qt::CaseInsensitive);
    for (const RawReason &r : kRawReasons)
        if (raw.contains(QLatin1String(r.text), Qt::CaseInsensitive) && (r.names != Names::Folder || aboutTheFile)) {
            switch (r.names) {
            case Names::Folder:
                o.error = r.words->arg(QFileInfo(target).absolutePath());
                break;
            case Names::File:
                o.error = r.words->arg(target);
                break;
            case Names::Nothing:
                o.error = *r.words;
                break;
            }
            return o;
        }
    o.error = pgDump ? kPgDumpFailed : kCopyFailed;
    return o;
}

namespace {

// The target's folder as the backup needs it: there and writable; else the failure.
std::optional<BackupOutcome> folderProblem(const QString &target)
{
    const QFileInfo folder(QFileInfo(target).absolutePath());
    BackupOutcome o;
    if (!folder.isDir())
        o.error = kFolderMissing.arg(folder.filePath());
    else if (!folder.isWritable())
        o.error = kFolderNotWritable.arg(folder.filePath());
    else
        return std::nullopt;
    o.detail = o.error;
    return o;
}

} // namespace

BackupOutcome backupDatabase(const db::ConnectionSettings &settings, const QString &target, const QDateTime &now)
{
    const auto refused = [](const QString &why) {
        BackupOutcome o;
        o.error = o.detail = why;
        return o;
    };
    if (QFileInfo(target).isDir()) // replacing it would move the folder aside with everything in it
        return refused(QStringLiteral("%1 是文件夹，请选择备份文件").arg(target));
    if (auto problem = folderProblem(target))
        return *problem;
    removeLeftoverCopies(target, now);
    const QString tmp = tempBeside(target);
    QString raw;
    bool pgDump = false;
    if (settings.backend == db::Backend::SQLite) {
        if (!QFile::exists(settings.path))
            return refused(QStringLiteral("数据库文件不存在：%1").arg(settings.path));
        // An emptied file would give a backup of an empty database that looks like one.
        if (!db::existingFileProblem(settings).isEmpty())
            return refused(QStringLiteral("数据库文件是空的：%1").arg(settings.path));
        rollBackLeftJournal(settings.path);
        raw = sqliteCopy(settings.path, tmp, false);
    } else {
        const QString tool = findPgTool(QStringLiteral("pg_dump"));
        if (tool.isEmpty())
            return unsupported(QStringLiteral("pg_dump"));
        QStringList args = loginArgs(settings);
        // A table another program holds (a maintenance left in its transaction) is
        // waited for as long as a locked SQLite file is, then the backup fails as busy:
        // the daily backup's timer, and with it the window and the server's stop, is
        // never held up for as long as the lock stands.
        args << QStringLiteral("--format=custom") << QStringLiteral("--file=") + tmp
             << QStringLiteral("--lock-wait-timeout=%1").arg(g_copyBusyLimitMs.load()) << QStringLiteral("--")
             << settings.database;
        const ToolRun r = runTool(tool, args, settings);
        if (!r.started)
            return unsupported(QStringLiteral("pg_dump"));
        pgDump = true;
        if (r.exitCode != 0)
            raw = r.errors.isEmpty() ? QStringLiteral("pg_dump failed with exit code %1").arg(r.exitCode) : r.errors;
    }
    // rename(2) puts the complete backup in the place of an older file of that name in
    // one step: there is always one whole file under the name, and no other file beside
    // it is touched.
    if (raw.isEmpty() && g_backupPlacingHook)
        g_backupPlacingHook(tmp);
    if (raw.isEmpty() && std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(target).constData()) != 0) {
        raw = QStringLiteral("cannot write %1: %2").arg(target, QString::fromLocal8Bit(std::strerror(errno)));
        pgDump = false;
    }
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(tmp + QLatin1String(suffix));
    if (!raw.isEmpty())
        return backupFailure(raw, target, pgDump);
    BackupOutcome o;
    o.ok = true;
    return o;
}

QString backupDatabaseName(const db::ConnectionSettings &server, const QString &file)
{
    if (!QFile::exists(file))
        throw db::DbError(db::DbError::Kind::Other, QStringLiteral("文件不存在：%1").arg(file));
    if (server.backend == db::Backend::SQLite) {
        sqlite3 *h = nullptr;
        const QByteArray f = QFile::encodeName(file);
        QString name, err;
        if (sqlite3_open_v2(f.constData(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            err = QStringLiteral("cannot open");
        } else {
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(h, "select databasename from xt_accountset", -1, &st, nullptr) != SQLITE_OK) {
                // Not a database, or no account set in it.
                err = QString::fromUtf8(sqlite3_errmsg(h));
            } else if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0)) {
                name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            }
            sqlite3_finalize(st);
        }
        sqlite3_close_v2(h);
        if (!err.isEmpty())
            throw db::DbError(db::DbError::Kind::Other, QStringLiteral("不是帐套备份文件：%1").arg(err));
        return name;
    }
    const QString tool = findPgTool(QStringLiteral("pg_restore"));
    if (tool.isEmpty())
        throw db::DbError(db::DbError::Kind::Other, unsupported(QStringLiteral("pg_restore")).error);
    QProcess p;
    p.start(tool, {QStringLiteral("--list"), QStringLiteral("--"), file});
    if (!p.waitForStarted(10000) || !p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw db::DbError(db::DbError::Kind::Other, QStringLiteral("不是帐套备份文件：%1")
                                                        .arg(QString::fromLocal8Bit(p.readAllStandardError()).trimmed()));
    static const QRegularExpression re(QStringLiteral("^;\\s*dbname:\\s*(\\S+)\\s*$"), QRegularExpression::MultilineOption);
    const auto m = re.match(QString::fromLocal8Bit(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1) : QString();
}

BackupOutcome restoreDatabase(const db::ConnectionSettings &server, const QString &dbName, const QString &file,
                              const RestorePreparation &prepare, const QDateTime &now)
{
    BackupOutcome o;
    if (!db::isSafeDatabaseName(dbName)) {
        o.error = QStringLiteral("invalid database name");
        return o;
    }
    // Whatever was worked out from the database's tables (counts, kept lists and rules
    // under the change counters) goes with its old content: a restore writes past every
    // connection.
    const auto restored = [&] {
        db::ChangeCounters::instance().bump(db::databaseKey(db::forDatabase(server, dbName)), {QStringLiteral("*")});
    };
    // Why the restored copy may not replace the live database (empty: it may).
    const auto ready = [&](const db::ConnectionSettings &copy) -> QString {
        if (!prepare)
            return {};
        try {
            auto c = db::Connection::open(copy, db::uniqueConnectionName(QStringLiteral("restore")));
            return prepare(*c);
        } catch (const std::exception &e) {
            const auto *dbe = dynamic_cast<const db::DbError *>(&e);
            return dbe ? dbe->text() : QString::fromUtf8(e.what());
        }
    };
    if (server.backend == db::Backend::SQLite) {
        const db::ConnectionSettings liveSettings = db::forDatabase(server, dbName);
        const QString live = liveSettings.path;
        db::ConnectionSettings staging = liveSettings;
        removeLeftoverCopies(live, now);
        staging.path = tempBeside(live);
        const bool inPlace = takesPages(live);
        o.error = partialPageProblem(file);
        if (o.error.isEmpty())
            o.error = sqliteCopy(file, staging.path, false);
        if (o.error.isEmpty() && inPlace)
            o.error = matchPageSize(staging.path, live);
        if (o.error.isEmpty())
            o.error = ready(staging);
        if (o.error.isEmpty())
            o.error = inPlace ? sqliteCopy(staging.path, live, true) : putInPlace(staging.path, live);
        for (const char *suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(staging.path + QLatin1String(suffix));
        o.ok = o.error.isEmpty();
        if (o.ok)
            restored();
        return o;
    }
    const QString tool = findPgTool(QStringLiteral("pg_restore"));
    if (tool.isEmpty())
        return unsupported(QStringLiteral("pg_restore"));
    // Into a new database first; the old one goes only when the new one is complete.
    const QString staging = swapName(dbName, "rst");
    try {
        onMaintenance(server, [&](db::Connection &c) {
            const QString q = c.dialect().quoteIdent(staging);
            c.exec(QStringLiteral("drop database if exists %1 with (force)").arg(q));
            c.exec(QStringLiteral("create database %1 %2").arg(q, db::newDatabaseOptions()));
        });
    } catch (const db::DbError &e) {
        o.error = e.text();
        return o;
    }
    db::ConnectionSettings target = db::forDatabase(server, staging);
    QStringList args = loginArgs(target);
    args << QStringLiteral("--no-owner") << QStringLiteral("--exit-on-error") << QStringLiteral("--single-transaction")
         << QStringLiteral("--dbname=") + staging << QStringLiteral("--") << file;
    const ToolRun r = runTool(tool, args, target);
    if (r.started && r.exitCode == 0)
        o.error = ready(target);
    if (!r.started || r.exitCode != 0 || !o.error.isEmpty()) {
        if (o.error.isEmpty())
            o.error = !r.started ? unsupported(QStringLiteral("pg_restore")).error
                                 : (r.errors.isEmpty() ? QStringLiteral("pg_restore failed") : r.errors);
        o.unsupported = !r.started;
        try {
            onMaintenance(server, [&](db::Connection &c) {
                c.exec(QStringLiteral("drop database if exists %1 with (force)").arg(c.dialect().quoteIdent(staging)));
            });
        } catch (const db::DbError &) {
            // The staging database is dropped again before the next restore of this set.
        }
        return o;
    }
    try {
        db::ConnectionSettings m = server;
        m.database = QStringLiteral("postgres");
        auto c = db::Connection::open(m, db::uniqueConnectionName(QStringLiteral("restore")));
        const auto &d = c->dialect();
        const QString old = swapName(dbName, "old");
        c->exec(QStringLiteral("drop database if exists %1 with (force)").arg(d.quoteIdent(old)));
        // A set whose database is gone (dropped, lost with its cluster) takes the
        // restored one under its name: that is what its backup is kept for.
        const bool live =
            c->scalar(QStringLiteral("select count(*) from pg_database where datname=?"), {dbName}).toInt() > 0;
        const auto allowConnections = [&](const QString &name, bool allow) {
            c->exec(QStringLiteral("alter database %1 allow_connections %2")
                        .arg(d.quoteIdent(name), allow ? QStringLiteral("true") : QStringLiteral("false")));
        };
        if (live) {
            // The set's sessions are ended and none may come back before the rename: a
            // client reconnecting at once (as a clerk's next save does) would otherwise
            // hold the database and fail the restore. A session ended still takes a
            // moment to go, which the rename waits for; a few more tries cover a busy
            // machine.
            allowConnections(dbName, false);
            try {
                for (int attempt = 1;; ++attempt) {
                    c->exec(QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity where datname=? "
                                           "and pid<>pg_backend_pid()"),
                            {dbName});
                    if (g_restoreSwapHook)
                        g_restoreSwapHook();
                    try {
                        c->exec(QStringLiteral("alter database %1 rename to %2")
                                    .arg(d.quoteIdent(dbName), d.quoteIdent(old)));
                        break;
                    } catch (const db::DbError &) {
                        if (attempt == 5)
                            throw;
                    }
                }
            } catch (const db::DbError &) {
                allowConnections(dbName, true);
                throw;
            }
        }
        if (live && g_restoreRenamedHook)
            g_restoreRenamedHook();
        try {
            c->exec(QStringLiteral("alter database %1 rename to %2").arg(d.quoteIdent(staging), d.quoteIdent(dbName)));
        } catch (const db::DbError &) {
            if (live) {
                c->exec(QStringLiteral("alter database %1 rename to %2").arg(d.quoteIdent(old), d.quoteIdent(dbName)));
                allowConnections(dbName, true);
            }
            throw;
        }
        c->exec(QStringLiteral("drop database if exists %1 with (force)").arg(d.quoteIdent(old)));
    } catch (const db::DbError &e) {
        restored(); // the swap may have been made before the failure
        o.error = e.text();
        return o;
    }
    restored();
    o.ok = true;
    return o;
}

QString recoverCutOffRestore(const db::ConnectionSettings &server, const QString &dbName)
{
    if (server.backend != db::Backend::PostgreSQL || !db::isSafeDatabaseName(dbName))
        return {};
    const QString staging = swapName(dbName, "rst"), old = swapName(dbName, "old");
    try {
        onMaintenance(server, [&](db::Connection &c) {
            const auto &d = c.dialect();
            const auto exists = [&](const QString &name) {
                return c.scalar(QStringLiteral("select count(*) from pg_database where datname=?"), {name}).toInt() > 0;
            };
            // A restore readies its copy under the staging name before it touches the
            // set's database, and the copy keeps that name until the set's is away.
            if (!exists(staging))
                return;
            bool changed = false;
            if (!exists(dbName) && exists(old)) {
                c.exec(QStringLiteral("alter database %1 rename to %2").arg(d.quoteIdent(old), d.quoteIdent(dbName)));
                changed = true;
            }
            if (exists(dbName) &&
                !c.scalar(QStringLiteral("select datallowconn from pg_database where datname=?"), {dbName}).toBool()) {
                c.exec(QStringLiteral("alter database %1 allow_connections true").arg(d.quoteIdent(dbName)));
                changed = true;
            }
            c.exec(QStringLiteral("drop database if exists %1 with (force)").arg(d.quoteIdent(staging)));
            if (changed)
                db::ChangeCounters::instance().bump(db::databaseKey(db::forDatabase(server, dbName)),
                                                    {QStringLiteral("*")});
        });
    } catch (const db::DbError &e) {
        return e.text();
    }
    return {};
}

int removeUnfinishedCopies(const QString &folder, const std::function<bool(const QString &target)> &ours,
                           qint64 idleSecs, const QDateTime &now)
{
    // As tempBeside names them, with SQLite's journals of the copy.
    static const QRegularExpression copy(QStringLiteral("^(.+)\\.tmp-[0-9a-f]{8}(-wal|-shm|-journal)?$"));
    int removed = 0;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
        const QRegularExpressionMatch m = copy.match(name);
        if (!m.hasMatch() || !ours(m.captured(1)))
            continue;
        if (idleSecs > 0 && QFileInfo(dir.filePath(name)).lastModified().secsTo(now) <= idleSecs)
            continue;
        if (QFile::remove(dir.filePath(name)))
            ++removed;
    }
    return removed;
}

QString backupBeforeReplacing(const db::ConnectionSettings &settings, const QString &home, const QString &dbName,
                              const QString &task, const QDateTime &now, BackupOutcome *failure)
{
    const auto fail = [&](const QString &why) {
        if (failure) {
            *failure = BackupOutcome();
            failure->error = failure->detail = why;
        }
        return QString();
    };
    if (!db::isSafeDatabaseName(dbName))
        return fail(QStringLiteral("not an account-set database name"));
    if (home.isEmpty())
        return fail(QStringLiteral("the server has no folder of its own for the backup"));
    const QString folder = home + QStringLiteral("/backup");
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("备份文件夹不能创建：%1").arg(folder));
    const QString stem = folder + QLatin1Char('/') + dbName + QLatin1Char('_') +
                         now.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QLatin1Char('_') + task;
    QString file = stem + QStringLiteral(".bak");
    for (int n = 2; QFileInfo::exists(file); ++n)
        file = stem + QStringLiteral("-%1.bak").arg(n);
    const BackupOutcome b = backupDatabase(settings, file, now);
    if (!b.ok) {
        // An SQLite file that is no sound database (damaged, cut short) cannot be backed
        // up, and a task that replaces it is what mends it: the file is kept as it is, so
        // that what it still holds is not lost with it.
        if (settings.backend == db::Backend::SQLite && unsoundFile(settings.path) && QFile::copy(settings.path, file))
            return file;
        QFile::remove(file);
        if (failure)
            *failure = b;
        return QString();
    }
    return file;
}

QString backupBeforeClearing(AppServer &app, const QString &dbName, QString *error)
{
    BackupOutcome failure;
    const QString file = backupBeforeReplacing(app.databaseSettings(dbName), app.options().home, dbName,
                                               QStringLiteral("clear"), app.clock().now(), &failure);
    if (file.isEmpty() && error) // the clearing's refusal writes it to the error log
        *error = failure.detail;
    return file;
}

void installClearingBackup(AppServer &app)
{
    app.setAccountBackup([&app](const QString &dbName, QString *error) { return backupBeforeClearing(app, dbName, error); });
}

} // namespace vendrel::server::admin
