// SPDX-License-Identifier: GPL-3.0-or-later
// A bill save whose database fails under it, on both backends: SQLite's file full (the
// connection may not grow the file, as a full disk would leave it) and PostgreSQL's
// connection ended by the database in the middle of the save (the database restarted,
// the network dropped). The save fails, writes nothing, leaves one error-log line, and
// the next save goes through (a lost connection is opened again). A connection ended
// between two calls gives way to a new one before the next call, which goes through.
// A backup the disk cannot hold, or of a file emptied under the server, leaves no file
// that looks like a backup; one that meets a lock another program holds gives up as
// busy. A set's SQLite file that is no database or whose pages are damaged is refused
// by the login, skipped by the start-up upgrade and given no backup, the other sets
// served as before; a call that meets a damaged page writes nothing.
#include "bill_fixture.h"
#include "server/admin/backup.h"
#include "server/core/schema.h"
#include "server/core/testing/lockwaits.h"
#include "server/core/upgrade.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <csignal>
#include <functional>
#include <future>
#include <random>
#include <thread>
#include <vector>

#include <linux/capability.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace billtest;

namespace {

// While it lives, this process and the programs it starts may make files no larger
// than the given size, as a disk with that much room left: a write past it fails
// (EFBIG) in place of ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit l = m_old;
        l.rlim_cur = rlim_t(bytes);
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &l), 0);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldSignal);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_old{};
    void (*m_oldSignal)(int) = SIG_DFL;
};

// While it lives, this thread is held to the files' modes as any user but root is: a
// test run as root otherwise writes a file whatever its mode says.
class ModesHoldThisThread {
public:
    ModesHoldThisThread()
    {
        m_ok = ::syscall(SYS_capget, &m_header, m_old) == 0;
        __user_cap_data_struct held[2] = {m_old[0], m_old[1]};
        held[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
        m_ok = m_ok && ::syscall(SYS_capset, &m_header, held) == 0;
        EXPECT_TRUE(m_ok);
    }
    ~ModesHoldThisThread()
    {
        if (m_ok)
            ::syscall(SYS_capset, &m_header, m_old);
    }
    ModesHoldThisThread(const ModesHoldThisThread &) = delete;
    ModesHoldThisThread &operator=(const ModesHoldThisThread &) = delete;

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_old[2]{};
    bool m_ok = false;
};

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("missing");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The size of a SQLite file's pages, from its header.
int pageSize(const QByteArray &file)
{
    const int v = (uchar(file.at(16)) << 8) | uchar(file.at(17));
    return v == 1 ? 65536 : v;
}

// Overwrites page n (counted from 1) of a SQLite file from the given byte of the page on
// with bytes no page holds.
void overwritePage(const QString &path, qint64 page, int from = 0)
{
    QByteArray bytes = fileBytes(path);
    const int size = pageSize(bytes);
    ASSERT_GT(page, 0);
    ASSERT_LE(page * size, bytes.size());
    for (qint64 i = (page - 1) * size + from; i < page * size; ++i)
        bytes[i] = char(0xff);
    writeFile(path, bytes);
}

QByteArray randomBytes(qsizetype n)
{
    std::mt19937 gen(92);
    QByteArray out(n, Qt::Uninitialized);
    for (char &c : out)
        c = char(gen() & 0xff);
    return out;
}

class StorageFailureTest : public BillFixture {
protected:
    QStringList manyRows(int n)
    {
        QStringList rows;
        for (int i = 0; i < n; ++i)
            rows << insertedRow("goods,qty", QStringLiteral("'%1',%2").arg(QString(40, QLatin1Char('g'))).arg(i));
        return rows;
    }
    Answer saveNext()
    {
        return save(header(bills::Purchasing, kTestKind, 1, 0, "name", "'下一张'", 1, 0, 0, 0),
                    insertedRow("goods,qty", "'A',1"));
    }
};

TEST_P(StorageFailureTest, ASaveTheDatabaseFailsUnderWritesNothingAndTheNextSaveGoesThrough)
{
    Answer failed;
    if (GetParam() == db::Backend::SQLite) {
        // The file may not grow: the header fits, the rows do not.
        acc().exec(QStringLiteral("pragma max_page_count=%1").arg(acc().scalar("pragma page_count").toLongLong()));
        failed = save(header(bills::Purchasing, kTestKind, 1, 0, "name", "'满'", 300, 0, 0, 0), manyRows(300));
        acc().exec(QStringLiteral("pragma max_page_count=1073741823"));
    } else {
        // Another connection holds the rows' table; once the save waits for it, the
        // database ends the save's connection.
        const qint64 pid = acc().scalar("select pg_backend_pid()").toLongLong();
        std::atomic<bool> holding{false}, ended{false};
        std::thread holder([&] {
            auto c = db::Connection::open(fx->app().databaseSettings(fx->accountDbName()), "holder");
            c->begin();
            c->exec("lock table tb_billrow in access exclusive mode");
            holding = true;
            vendrel::server::testing::waitsForALock(*c, pid);
            c->exec("select pg_terminate_backend(?)", {pid});
            ended = true;
            c->rollback();
        });
        while (!holding)
            QThread::yieldCurrentThread();
        failed = save(header(bills::Purchasing, kTestKind, 1, 0, "name", "'断开'", 3, 0, 0, 0), manyRows(3));
        holder.join();
        EXPECT_TRUE(ended);
        EXPECT_EQ(failed.result.value(0), QStringLiteral("保存失败！"));
    }
    EXPECT_EQ(failed.status, E_FAIL_);
    EXPECT_TRUE(failed.result.value(1).isEmpty()); // no bill code
    EXPECT_EQ(failed.result.value(2), QStringLiteral("0"));
    const QStringList lines = fx->errorLogLines();
    ASSERT_EQ(lines.size(), 1) << dump().toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("错误代码：10011\t错误信息："))) << lines[0].toStdString();

    const Answer next = saveNext();
    EXPECT_EQ(next.status, S_OK_) << dump().toStdString();
    EXPECT_EQ(count("select count(*) from tb_bill"), 1);
    EXPECT_EQ(count("select count(*) from tb_billrow"), 1);
    EXPECT_EQ(count("select count(*) from tb_bill where name = '下一张'"), 1);
}

// The older backup under the name stays whole, and nothing is left beside it; once there
// is room again the backup goes through.
TEST_P(StorageFailureTest, ABackupTheDiskCannotHoldFailsAndLeavesTheOlderBackupAsItWas)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(
            save(header(bills::Purchasing, kTestKind, 1, 0, "name", "'备份'", 300, 0, 0, 0), manyRows(300)).status,
            S_OK_)
            << dump().toStdString();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("set.bak"));
    const db::ConnectionSettings settings = fx->app().databaseSettings(fx->accountDbName());
    const admin::BackupOutcome first = admin::backupDatabase(settings, file);
    ASSERT_TRUE(first.ok) << first.error.toStdString();
    const QByteArray older = fileBytes(file);
    ASSERT_GT(older.size(), 8192);

    admin::BackupOutcome full;
    {
        const FileSizeLimit limit(older.size() / 2);
        full = admin::backupDatabase(settings, file);
    }
    EXPECT_FALSE(full.ok);
    EXPECT_FALSE(full.error.isEmpty());
    EXPECT_EQ(fileBytes(file), older);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("set.bak")});

    const admin::BackupOutcome again = admin::backupDatabase(settings, file);
    EXPECT_TRUE(again.ok) << again.error.toStdString();
}

// SQLite opens an empty file as an empty database: its backup would be a whole, sound
// file of no account set, which a later restore would put in the set's place.
TEST(EmptiedDatabaseFile, GivesNoBackup)
{
    QTemporaryDir dir;
    db::ConnectionSettings settings;
    settings.backend = db::Backend::SQLite;
    settings.path = dir.filePath(QStringLiteral("Sample.db"));
    ASSERT_TRUE(QFile(settings.path).open(QIODevice::WriteOnly));
    const QString file = dir.filePath(QStringLiteral("set.bak"));
    {
        QFile older(file);
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write("older backup");
    }

    const admin::BackupOutcome b = admin::backupDatabase(settings, file);
    EXPECT_FALSE(b.ok);
    EXPECT_EQ(b.error, QStringLiteral("数据库文件是空的：") + settings.path);
    EXPECT_EQ(fileBytes(file), QByteArray("older backup"));
    EXPECT_EQ(QFileInfo(settings.path).size(), 0);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({QStringLiteral("Sample.db"), QStringLiteral("set.bak")}));
}

// Another program holding the database's lock (an SQLite shell left in a transaction)
// makes the backup wait for it a while and then fail as busy, not hang the server's
// window for ever; the older backup stays, and once the lock is let go the backup goes.
TEST(LockedDatabaseFile, GivesUpAsBusyAndTheOlderBackupStays)
{
    QTemporaryDir dir;
    db::ConnectionSettings settings;
    settings.backend = db::Backend::SQLite;
    settings.path = dir.filePath(QStringLiteral("Sample.db"));
    sqlite3 *holder = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(settings.path).constData(), &holder), SQLITE_OK);
    const auto exec = [holder](const char *sql) { return sqlite3_exec(holder, sql, nullptr, nullptr, nullptr); };
    ASSERT_EQ(exec("create table t (a int); insert into t values (1)"), SQLITE_OK);
    const QString file = dir.filePath(QStringLiteral("set.bak"));
    ASSERT_TRUE(admin::backupDatabase(settings, file).ok);
    const QByteArray older = fileBytes(file);

    ASSERT_EQ(exec("begin exclusive; insert into t values (2)"), SQLITE_OK);
    admin::setCopyBusyLimitForTests(200);
    const admin::BackupOutcome busy = admin::backupDatabase(settings, file);
    admin::setCopyBusyLimitForTests(30000);
    EXPECT_FALSE(busy.ok);
    EXPECT_EQ(busy.error, QStringLiteral("数据库正忙，请稍后再备份！"));
    EXPECT_EQ(fileBytes(file), older);

    ASSERT_EQ(exec("commit"), SQLITE_OK);
    sqlite3_close(holder);
    const admin::BackupOutcome again = admin::backupDatabase(settings, file);
    EXPECT_TRUE(again.ok) << again.error.toStdString();
    EXPECT_NE(fileBytes(file), older);
}

// PostgreSQL only: another program holding a table of the set (a maintenance left in
// its transaction) makes the backup wait for it a while and then fail as busy, as the
// embedded file's lock does, not hang the daily backup's timer, and with it the server's
// window and its stop, for as long as the lock stands. The older backup stays; once the
// lock is let go the backup goes.
class LockedTableTest : public StorageFailureTest {};

TEST_P(LockedTableTest, ABackupGivesUpAsBusyOnATableAnotherProgramHoldsAndTheOlderBackupStays)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("set.bak"));
    const db::ConnectionSettings settings = fx->app().databaseSettings(fx->accountDbName());
    ASSERT_TRUE(admin::backupDatabase(settings, file).ok);
    const QByteArray older = fileBytes(file);

    auto holder = db::Connection::open(settings, db::uniqueConnectionName(QStringLiteral("holder")));
    holder->exec(QStringLiteral("begin"));
    holder->exec(QStringLiteral("lock table tb_bill in access exclusive mode"));
    admin::setCopyBusyLimitForTests(200);
    std::future<admin::BackupOutcome> busy =
        std::async(std::launch::async, [&] { return admin::backupDatabase(settings, file); });
    const bool gaveUp = busy.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    holder->exec(QStringLiteral("rollback")); // a backup still waiting goes on from here
    admin::setCopyBusyLimitForTests(30000);
    ASSERT_TRUE(gaveUp) << "the backup waited for the lock";
    const admin::BackupOutcome o = busy.get();
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.error, QStringLiteral("数据库正忙，请稍后再备份！")) << o.detail.toStdString();
    EXPECT_EQ(fileBytes(file), older);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("set.bak")});

    const admin::BackupOutcome again = admin::backupDatabase(settings, file);
    EXPECT_TRUE(again.ok) << again.error.toStdString();
}

// PostgreSQL only: an embedded file has no connection to lose.
class LostConnectionTest : public StorageFailureTest {};

// The connection the calls use is ended while no call runs (the database server
// restarted, an administrator's pg_terminate_backend): the next call finds it ended
// before its first statement and runs on a new connection. Nothing fails, nothing is
// logged, and the calls after it keep the new connection.
TEST_P(LostConnectionTest, AConnectionEndedBetweenCallsGivesWayToANewOneBeforeTheNextCall)
{
    ASSERT_EQ(saveNext().status, S_OK_) << dump().toStdString();
    const qint64 pid = acc().scalar("select pg_backend_pid()").toLongLong();
    {
        auto killer = db::Connection::open(fx->app().databaseSettings(fx->accountDbName()), "killer");
        ASSERT_TRUE(killer->scalar("select pg_terminate_backend(?)", {pid}).toBool());
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 30000 &&
               killer->scalar("select count(*) from pg_stat_activity where pid = ?", {pid}).toInt() > 0)
            QThread::yieldCurrentThread();
    }

    const Answer after = save(header(bills::Purchasing, kTestKind, 1, 0, "name", "'断开后'", 1, 0, 0, 0),
                              insertedRow("goods,qty", "'A',1"));
    EXPECT_EQ(after.status, S_OK_) << dump().toStdString();
    EXPECT_FALSE(after.result.value(1).isEmpty()); // its bill code
    EXPECT_EQ(fx->errorLogLines().size(), 0) << dump().toStdString();
    const qint64 next = acc().scalar("select pg_backend_pid()").toLongLong();
    EXPECT_NE(next, pid);

    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(saveNext().status, S_OK_) << i << dump().toStdString();
    EXPECT_EQ(acc().scalar("select pg_backend_pid()").toLongLong(), next);
    EXPECT_EQ(count("select count(*) from tb_bill"), 4);
    EXPECT_EQ(count("select count(*) from tb_bill where name = '断开后'"), 1);
    EXPECT_EQ(fx->errorLogLines().size(), 0);
}

// SQLite only: another program holds the set's file in a write transaction (an SQLite
// shell left so) for longer than a statement may wait.
class LockedSetFileTest : public StorageFailureTest {
protected:
    ServerFixture::Options fixtureOptions() const override
    {
        ServerFixture::Options o;
        o.statementTimeoutMs = 1000;
        return o;
    }
};

// The save gives up at the time limit with the save's failure and one error-log line,
// writing nothing; reads go on meanwhile; once the other program lets go the next save
// goes through on the same server.
TEST_P(LockedSetFileTest, ASaveThatWaitsPastTheTimeLimitForAnotherProgramsLockFailsAndTheNextGoesThrough)
{
    const QString path = fx->app().databaseSettings(fx->accountDbName()).path;
    sqlite3 *holder = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &holder), SQLITE_OK);
    const auto closeHolder = qScopeGuard([&] { sqlite3_close(holder); });
    const auto exec = [holder](const char *sql) { return sqlite3_exec(holder, sql, nullptr, nullptr, nullptr); };
    ASSERT_EQ(exec("begin immediate; create table held_by_another (a int)"), SQLITE_OK);

    const Answer failed = save(header(bills::Purchasing, kTestKind, 1, 0, "name", "'锁住'", 1, 0, 0, 0),
                               insertedRow("goods,qty", "'A',1"));
    EXPECT_EQ(failed.status, E_FAIL_);
    EXPECT_FALSE(failed.fault) << failed.faultText.toStdString();
    EXPECT_EQ(failed.result.value(0), QStringLiteral("保存失败！"));
    EXPECT_TRUE(failed.result.value(1).isEmpty());
    const QStringList lines = fx->errorLogLines();
    ASSERT_EQ(lines.size(), 1) << dump().toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("错误代码：10011\t错误信息："))) << lines[0].toStdString();
    EXPECT_EQ(count("select count(*) from tb_bill"), 0) << "a read is not held up";

    ASSERT_EQ(exec("rollback"), SQLITE_OK);
    EXPECT_EQ(saveNext().status, S_OK_) << dump().toStdString();
    EXPECT_EQ(count("select count(*) from tb_bill"), 1);
    EXPECT_EQ(count("select count(*) from tb_bill where name = '锁住'"), 0);
    EXPECT_EQ(fx->errorLogLines().size(), 1);
}

// A set's file made read-only under the running server (its mode changed by hand, a
// restore from a read-only medium) when a worker opens it: SQLite opens it for reading
// alone. The save fails, writes nothing and logs one line; once the file may be written
// again the next save goes through on the same server, without a restart. SQLite only:
// a PostgreSQL database has no file of the server's own.
class ReadOnlySetFileTest : public StorageFailureTest {};

TEST_P(ReadOnlySetFileTest, ASetFileThatCouldNotBeWrittenWhenItWasOpenedIsOpenedAgainOnceItCan)
{
    ASSERT_EQ(saveNext().status, S_OK_) << dump().toStdString();
    const db::ConnectionSettings settings = fx->app().databaseSettings(fx->accountDbName());
    const QFileDevice::Permissions mode = QFile::permissions(settings.path);
    {
        const ModesHoldThisThread held;
        ASSERT_TRUE(QFile::setPermissions(settings.path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        // The connection goes, as a worker's does when its thread ends: the next call opens the file.
        fx->app().forgetConnections(settings);
        const Answer failed = save(header(bills::Purchasing, kTestKind, 1, 0, "name", "'只读'", 1, 0, 0, 0),
                                   insertedRow("goods,qty", "'A',1"));
        EXPECT_EQ(failed.status, E_FAIL_);
        EXPECT_FALSE(failed.fault) << failed.faultText.toStdString();
        EXPECT_TRUE(failed.result.value(1).isEmpty());
        const QStringList lines = fx->errorLogLines();
        ASSERT_EQ(lines.size(), 1) << dump().toStdString();
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("错误代码：10011\t错误信息："))) << lines[0].toStdString();
        ASSERT_TRUE(QFile::setPermissions(settings.path, mode));
    }

    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(saveNext().status, S_OK_) << i << dump().toStdString();
    EXPECT_EQ(count("select count(*) from tb_bill"), 3);
    EXPECT_EQ(count("select count(*) from tb_bill where name = '只读'"), 0);
    EXPECT_EQ(fx->errorLogLines().size(), 1) << dump().toStdString();
}

// SQLite only: a PostgreSQL database has no file of its own to damage.
class DamagedFileTest : public StorageFailureTest {
protected:
    // The first page of a table's or an index's tree.
    qint64 rootPage(const QString &dbName, const QString &name)
    {
        auto c = db::Connection::open(fx->app().databaseSettings(dbName), db::uniqueConnectionName("root"));
        return c->scalar("select rootpage from sqlite_master where name = ?", {name}).toLongLong();
    }
};

// Each damage to a set's file of its own, listed beside a sound set. The login reads the
// database's first page, its list of tables, its version row and its upgrade records
// (through their index): where one of these is damaged it fails and says to look at the
// error log, which names the set; the sound set
// is logged into as before. The upgrade logs the damaged set and goes on; its backup
// fails and leaves the older backup as it was. Nothing of it all writes into the file.
TEST_P(DamagedFileTest, ASetWhoseFileIsDamagedIsRefusedSkippedAndGivenNoBackupAndTheOtherSetsAreServed)
{
    struct Damage {
        const char *name;
        std::function<void(const QString &dbName, const QString &path)> apply;
        bool logsIn; // no page the login reads is damaged
    };
    const std::vector<Damage> damages = {
        {"一段文字",
         [](const QString &, const QString &path) {
             writeFile(path, QByteArrayLiteral("这不是数据库，是一封信。\n").repeated(400));
         },
         false},
        {"乱码", [](const QString &, const QString &path) { writeFile(path, randomBytes(QFileInfo(path).size())); },
         false},
        {"截断在页中间",
         [](const QString &, const QString &path) {
             const int page = pageSize(fileBytes(path));
             ASSERT_TRUE(QFile::resize(path, QFileInfo(path).size() / 2 / page * page + page / 2));
         },
         false},
        {"文件头损坏",
         [](const QString &, const QString &path) {
             QByteArray bytes = fileBytes(path);
             bytes.replace(0, 100, randomBytes(100));
             writeFile(path, bytes);
         },
         false},
        {"表目录损坏", [](const QString &, const QString &path) { overwritePage(path, 1, 100); }, false},
        {"版本页损坏",
         [this](const QString &dbName, const QString &path) { overwritePage(path, rootPage(dbName, "xt_accountset")); },
         false},
        {"升级记录页损坏",
         [this](const QString &dbName, const QString &path) {
             overwritePage(path, rootPage(dbName, "xt_schemasteps"));
         },
         true},
        {"升级记录索引页损坏",
         [this](const QString &dbName, const QString &path) {
             overwritePage(path, rootPage(dbName, "sqlite_autoindex_xt_schemasteps_1"));
         },
         false},
    };
    struct Set {
        int id;
        QString dbName, path;
        QByteArray damaged;
    };
    std::vector<Set> sets;
    for (const Damage &d : damages) {
        Set s;
        s.dbName = fx->createAccountDatabase(kSchemaVersion);
        s.path = fx->app().databaseSettings(s.dbName).path;
        // All of it in the file: pages in a write-ahead log would stand in for the damaged ones.
        ASSERT_EQ(QFileInfo(s.path + QStringLiteral("-wal")).size(), 0);
        d.apply(s.dbName, s.path);
        s.damaged = fileBytes(s.path);
        s.id = fx->listAccountSet(QString::fromUtf8(d.name), s.dbName);
        sets.push_back(s);
    }
    const QString soundDb = fx->createAccountDatabase(kSchemaVersion);
    const int sound = fx->listAccountSet(QStringLiteral("完好"), soundDb);
    const auto login = [&](int id) {
        const std::unique_ptr<Session> s = fx->newSession();
        const Answer a = call(*s, XT_LoginAccount, {qint64(id), {}});
        EXPECT_EQ(s->hasAccount(), a.status == S_OK_);
        return a;
    };

    for (size_t i = 0; i < damages.size(); ++i) {
        SCOPED_TRACE(damages[i].name);
        const qsizetype before = fx->errorLogLines().size();
        const Answer a = login(sets[i].id);
        if (damages[i].logsIn) {
            EXPECT_EQ(a.status, S_OK_) << dump().toStdString();
            EXPECT_EQ(fx->errorLogLines().size(), before);
        } else {
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_EQ(a.result.value(2), QStringLiteral("登陆帐套失败！详细信息：请查看服务器的错误日志！"));
            const QStringList lines = fx->errorLogLines();
            ASSERT_EQ(lines.size(), before + 1) << dump().toStdString();
            EXPECT_TRUE(
                lines.last().startsWith(QStringLiteral("错误代码：10023\t错误信息：account set %1: ").arg(sets[i].id)))
                << lines.last().toStdString();
        }
        EXPECT_EQ(login(sound).status, S_OK_) << dump().toStdString();
        EXPECT_EQ(fileBytes(sets[i].path), sets[i].damaged);
    }

    const qsizetype before = fx->errorLogLines().size();
    SchemaRegistry noSteps;
    UpgradeEnv env;
    env.system = &fx->app().system();
    env.settingsFor = [&](const QString &n) { return fx->app().databaseSettings(n); };
    env.log = &fx->app().errorLog();
    env.registry = &noSteps;
    env.targetVersion = kSchemaVersion;
    const UpgradeReport r = upgradeAccountSets(env);
    const QStringList lines = fx->errorLogLines().mid(before);
    ASSERT_EQ(lines.size(), qsizetype(damages.size())) << lines.join('\n').toStdString();
    for (size_t i = 0; i < damages.size(); ++i) {
        SCOPED_TRACE(damages[i].name);
        const auto it =
            std::find_if(r.sets.begin(), r.sets.end(), [&](const SetUpgrade &u) { return u.sysinfoId == sets[i].id; });
        ASSERT_NE(it, r.sets.end());
        EXPECT_TRUE(it->skipped);
        EXPECT_FALSE(it->stamped);
        EXPECT_TRUE(lines[qsizetype(i)].startsWith(QStringLiteral("错误代码：30001\t错误信息：")));
        EXPECT_TRUE(
            lines[qsizetype(i)].contains(QStringLiteral("\t帐套名称：%1\t").arg(QString::fromUtf8(damages[i].name))))
            << lines[qsizetype(i)].toStdString();
    }
    const auto soundRun =
        std::find_if(r.sets.begin(), r.sets.end(), [&](const SetUpgrade &u) { return u.sysinfoId == sound; });
    ASSERT_NE(soundRun, r.sets.end());
    EXPECT_FALSE(soundRun->skipped || soundRun->failed) << soundRun->error.toStdString();
    EXPECT_EQ(fx->app().system().scalar("select versionno from xt_sysinfo where sysinfoid = ?", {sound}).toInt(),
              kSchemaVersion);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("set.bak"));
    writeFile(file, "older backup");
    for (size_t i = 0; i < damages.size(); ++i) {
        SCOPED_TRACE(damages[i].name);
        const admin::BackupOutcome b = admin::backupDatabase(fx->app().databaseSettings(sets[i].dbName), file);
        EXPECT_FALSE(b.ok);
        EXPECT_FALSE(b.error.isEmpty());
        EXPECT_EQ(fileBytes(file), QByteArray("older backup"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("set.bak")});
        EXPECT_EQ(fileBytes(sets[i].path), sets[i].damaged);
    }
    EXPECT_TRUE(admin::backupDatabase(fx->app().databaseSettings(soundDb), file).ok);
}

// A save whose rows' table has a damaged page fails as any save the database fails: the
// header it wrote first is taken back, one line is logged, and the connection is left
// with no transaction open, so that the calls on the set's sound tables go on.
TEST_P(DamagedFileTest, ASaveThatMeetsADamagedPageWritesNothing)
{
    const db::ConnectionSettings settings = fx->app().databaseSettings(fx->accountDbName());
    const qint64 rows = acc().scalar("select rootpage from sqlite_master where name = 'tb_billrow'").toLongLong();
    acc().exec("pragma wal_checkpoint(truncate)");
    ASSERT_EQ(QFileInfo(settings.path + QStringLiteral("-wal")).size(), 0);
    // The connections that hold the page in their caches are left; the next call opens a new one.
    fx->app().forgetConnections(settings);
    overwritePage(settings.path, rows);

    const Answer failed = save(header(bills::Purchasing, kTestKind, 1, 0, "name", "'坏页'", 1, 0, 0, 0),
                               insertedRow("goods,qty", "'A',1"));
    EXPECT_EQ(failed.status, E_FAIL_);
    EXPECT_FALSE(failed.fault) << failed.faultText.toStdString();
    EXPECT_EQ(failed.result.value(0), QStringLiteral("保存失败！"));
    EXPECT_TRUE(failed.result.value(1).isEmpty());
    const QStringList lines = fx->errorLogLines();
    ASSERT_EQ(lines.size(), 1) << dump().toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("错误代码：10011\t错误信息："))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("malformed"))) << lines[0].toStdString();

    EXPECT_EQ(count("select count(*) from tb_bill"), 0);
    acc().begin();
    acc().exec("insert into tb_bill (name) values ('完好的表')");
    acc().commit();
    EXPECT_EQ(count("select count(*) from tb_bill"), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, DamagedFileTest, ::testing::Values(db::Backend::SQLite),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

INSTANTIATE_TEST_SUITE_P(Backends, ReadOnlySetFileTest, ::testing::Values(db::Backend::SQLite),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });
INSTANTIATE_TEST_SUITE_P(Backends, LockedSetFileTest, ::testing::Values(db::Backend::SQLite),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });
INSTANTIATE_TEST_SUITE_P(Backends, LockedTableTest, ::testing::Values(db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });
INSTANTIATE_TEST_SUITE_P(Backends, LostConnectionTest, ::testing::Values(db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

INSTANTIATE_TEST_SUITE_P(Backends, StorageFailureTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
