// The server program's start-up: the order of its steps, the first account set with
// its administrator, one server per folder and per set of data, the stopped service over
// the wire, and a second start that finds everything in place.
#include "platform/db/changes.h"
#include "platform/net/socketconnection.h"
#include "platform/testing/backends.h"
#include "platform/testing/childtest.h"
#include "platform/testing/pgcluster.h"
#include "platform/testing/waitfor.h"
#include "server/admin/backup.h"
#include "server/admin/hostruntime.h"
#include "server/admin/querydebugger.h"
#include "server/admin/servingclaim.h"
#include "server/core/clock.h"
#include "server/core/localconfig.h"
#include "server/core/passwords.h"
#include "server/core/storage.h"
#include "server/core/testing/serverfixture.h"

#include "common/protocol.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <limits>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace vendrel;
using namespace vendrel::server;
using namespace vendrel::server::admin;

namespace {

class HostAppTest : public ::testing::TestWithParam<db::Backend> {
protected:
    void SetUp() override
    {
        if (GetParam() == db::Backend::PostgreSQL) {
            QString why;
            db::ConnectionSettings pg;
            if (!vendrel::testing::freshServer(db::Backend::PostgreSQL, &pg, &why))
                VENDREL_SKIP_OR_FAIL(db::Backend::PostgreSQL, why);
            m_pg = pg;
            // The system database and the first set get names of their own on the
            // shared cluster.
            LocalConfig local(m_home.path());
            DbConfig c;
            c.backend = db::Backend::PostgreSQL;
            c.server = pg.host;
            c.port = pg.port;
            c.user = pg.user;
            c.password = pg.password;
            local.saveDbConfig(c);
        }
    }
    void TearDown() override
    {
        if (GetParam() == db::Backend::PostgreSQL && !m_pg.host.isEmpty()) {
            for (const QString &n : {m_sample, m_system, m_otherSample, m_otherSystem})
                try {
                    db::dropDatabase(m_pg, n);
                } catch (...) {
                }
        }
    }

    HostRuntime::Options options()
    {
        HostRuntime::Options o;
        o.home = m_home.path();
        o.port = 0; // any free port
        o.listen = QHostAddress::LocalHost;
        o.systemDbName = m_system;
        o.firstSetDbName = m_sample;
        return o;
    }

    // The options of a server in another folder whose settings name the same data: the
    // same PostgreSQL server, or the embedded files of this test's folder.
    HostRuntime::Options sameData(const QString &home)
    {
        DbConfig c;
        if (GetParam() == db::Backend::PostgreSQL) {
            c = *LocalConfig(m_home.path()).dbConfig();
        } else {
            c.dataDir = QDir(m_home.path()).filePath(QStringLiteral("data"));
        }
        LocalConfig(home).saveDbConfig(c);
        HostRuntime::Options o = options();
        o.home = home;
        return o;
    }
    // The options of a server in another folder with data of its own.
    HostRuntime::Options otherData(const QString &home)
    {
        HostRuntime::Options o = sameData(home);
        if (GetParam() == db::Backend::PostgreSQL) {
            o.systemDbName = m_otherSystem;
            o.firstSetDbName = m_otherSample;
        } else {
            LocalConfig(home).saveDbConfig(DbConfig{});
        }
        return o;
    }
    // The error log's lines of a server folder, every day's.
    static QString errorLogOf(const QString &home)
    {
        QString out;
        const QDir dir(QDir(home).filePath(QStringLiteral("ErrorLog")));
        for (const QString &f : dir.entryList(QDir::Files)) {
            QFile file(dir.filePath(f));
            if (file.open(QIODevice::ReadOnly))
                out += QString::fromUtf8(file.readAll());
        }
        return out;
    }
    // Another server holding the data of the system database at system, until reset:
    // on PostgreSQL a session that locks it once the claim's session has ended; on
    // SQLite a lock on the file made again after the claim's was removed by hand. Null
    // when it could not be taken.
    struct OtherServer {
        std::unique_ptr<db::Connection> pg;
        int fd = -1;
        ~OtherServer()
        {
            if (pg)
                pg->scalar(QStringLiteral("select pg_advisory_unlock(%1, %2)")
                               .arg(ServingClaim::kLockClass)
                               .arg(ServingClaim::kLockObject));
            if (fd >= 0)
                ::close(fd);
        }
    };
    std::unique_ptr<OtherServer> takeOver(const db::ConnectionSettings &system)
    {
        auto other = std::make_unique<OtherServer>();
        if (GetParam() == db::Backend::PostgreSQL) {
            endClaimSession(system);
            other->pg = db::Connection::open(system, db::uniqueConnectionName(QStringLiteral("other")));
            other->pg->scalar(
                QStringLiteral("select set_config('application_name', 'VendrelSrv@other-machine:4242', false)"));
            if (!other->pg->scalar(QStringLiteral("select pg_try_advisory_lock(%1, %2)")
                                       .arg(ServingClaim::kLockClass)
                                       .arg(ServingClaim::kLockObject))
                     .toBool())
                other->pg.reset();
            return other->pg ? std::move(other) : nullptr;
        }
        const QString path = servingLockFile(system);
        if (!QFile::remove(path))
            return nullptr;
        other->fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        const QByteArray note("VendrelSrv@other-machine:4242\n");
        if (other->fd < 0 || ::flock(other->fd, LOCK_EX | LOCK_NB) != 0 ||
            ::write(other->fd, note.constData(), size_t(note.size())) != note.size())
            return nullptr;
        return other;
    }
    // Ends the PostgreSQL session that holds the claim (a restart of the database
    // server, or an administrator's pg_terminate_backend), and waits until it is gone.
    static void endClaimSession(const db::ConnectionSettings &system)
    {
        auto c = db::Connection::open(system, db::uniqueConnectionName(QStringLiteral("killer")));
        // Of this system database only: the tests of other processes hold the same keys
        // in their own databases of the cluster.
        const QString holders = QStringLiteral("from pg_locks where locktype = 'advisory' and objsubid = 2 "
                                               "and classid = %1 and objid = %2 and database = (select oid "
                                               "from pg_database where datname = current_database())")
                                    .arg(ServingClaim::kLockClass)
                                    .arg(ServingClaim::kLockObject);
        c->scalar(QStringLiteral("select count(pg_terminate_backend(pid)) ") + holders);
        // The session ends a moment after it is told to.
        ASSERT_TRUE(vendrel::testing::waitFor(
            [&] { return c->scalar(QStringLiteral("select count(*) ") + holders).toInt() == 0; }));
    }
    int loggedOn(HostRuntime &rt)
    {
        return rt.adminEnv().openAccount(m_sample)->scalar(QStringLiteral("select count(*) from aa_staff where loginstate<>0")).toInt();
    }

    QTemporaryDir m_home;
    db::ConnectionSettings m_pg;
    const QString m_tag = QUuid::createUuid().toString(QUuid::Id128).left(10);
    const QString m_system = QStringLiteral("hsys_") + m_tag;
    const QString m_sample = QStringLiteral("Sample_") + m_tag;
    const QString m_otherSystem = QStringLiteral("hsys2_") + m_tag;
    const QString m_otherSample = QStringLiteral("Sample2_") + m_tag;
};

TEST_P(HostAppTest, StartsInOrderWithAFirstAccountSetAndItsAdministrator)
{
    HostRuntime::Options o = options();
    o.adminPassword = QStringLiteral("first-pw");
    HostRuntime rt(o);
    ASSERT_TRUE(rt.start()) << rt.error().toStdString();
    EXPECT_EQ(rt.steps(), (QStringList{"settings", "system-database", "first-account-set", "upgrade", "reset-login-states",
                                       "address", "listen", "service"}));
    EXPECT_TRUE(rt.serviceStarted());
    EXPECT_GT(rt.port(), 0);
    const FirstSet &f = rt.firstSet();
    ASSERT_TRUE(f.created) << f.error.toStdString();
    EXPECT_EQ(f.accountName, QStringLiteral("试用帐套"));
    EXPECT_FALSE(f.passwordGenerated);
    {
        AccountSetAdmin admin(rt.adminEnv());
        const auto sets = admin.list();
        ASSERT_EQ(sets.size(), 1);
        EXPECT_EQ(sets[0].dbName, m_sample);
        auto acc = admin.env().openAccount(m_sample);
        const QVariant pwd = acc->scalar(QStringLiteral("select loginpwd from aa_staff where name=?"), {f.adminLogin});
        EXPECT_TRUE(passwords::verify(pwd, QStringLiteral("first-pw")).ok);
    }

    // One server per folder.
    {
        SingleInstance first(m_home.path());
        EXPECT_TRUE(first.acquired());
        SingleInstance second(m_home.path());
        EXPECT_FALSE(second.acquired());
        EXPECT_TRUE(second.heldElsewhere());
    }

    // Stopped: the connection check is served, other calls are refused.
    QString refusal;
    ASSERT_TRUE(rt.setServiceStarted(false, &refusal));
    {
        net::SocketConnection conn;
        net::SocketConnection::Options co;
        co.port = rt.port();
        QString err;
        std::atomic<bool> done{false};
        bool opened = false;
        qint32 checkStatus = -1, noticeStatus = 0;
        QVariantList notice{QVariant(QStringList{QStringLiteral("0")}), QVariant(), QVariant()};
        // The client blocks; the server's socket side runs on this thread's loop.
        QThread *client = QThread::create([&] {
            opened = conn.open(co, &err);
            if (opened) {
                QVariantList none;
                conn.invoke(AA_CheckConn, none, &checkStatus, &err);
                conn.invoke(OA_OPnotice, notice, &noticeStatus, &err);
                conn.close();
            }
            done = true;
        });
        client->start();
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        client->wait();
        delete client;
        ASSERT_TRUE(opened) << err.toStdString();
        EXPECT_EQ(checkStatus, 0);
        EXPECT_EQ(noticeStatus, E_FAIL_);
        EXPECT_EQ(notice[2].toList().value(0).toString(), kServiceStoppedText);
    }
    ASSERT_TRUE(rt.setServiceStarted(true, &refusal));
    // An operator whose client died stays marked as logged on until the next start.
    rt.adminEnv().openAccount(m_sample)->exec(QStringLiteral("update aa_staff set loginstate=1"));
    rt.stop();

    // A second start finds the set in place, creates nothing and marks everyone off.
    HostRuntime again(options());
    ASSERT_TRUE(again.start()) << again.error().toStdString();
    EXPECT_FALSE(again.firstSet().created);
    EXPECT_TRUE(again.upgradeReport().ok());
    EXPECT_EQ(again.adminEnv()
                  .openAccount(m_sample)
                  ->scalar(QStringLiteral("select count(*) from aa_staff where loginstate<>0"))
                  .toInt(),
              0);
}

TEST_P(HostAppTest, GeneratedPasswordAndBusyPort)
{
    HostRuntime first(options());
    ASSERT_TRUE(first.start()) << first.error().toStdString();
    EXPECT_TRUE(first.firstSet().passwordGenerated);
    EXPECT_EQ(first.firstSet().adminPassword.size(), 12);

    // A server of other data on the same port (one on the same data ends before the port).
    QTemporaryDir home2;
    HostRuntime::Options o = otherData(home2.path());
    o.port = first.port();
    HostRuntime second(o);
    EXPECT_FALSE(second.start());
    EXPECT_EQ(second.failure(), HostRuntime::Failure::Port);
}

// A second server on the same data (another folder whose settings name the same
// databases, or the same embedded files) ends its start before it writes anything: it
// would log off the first one's operators, upgrade their sets and run their daily
// backups a second time, and each process would keep counts, settings and rights the
// other's writes leave behind. Its text names the data and the server that holds it;
// once the first one stops, it starts.
TEST_P(HostAppTest, ASecondServerOnTheSameDataIsRefusedAtItsStartUntilTheFirstStops)
{
    HostRuntime first(options());
    ASSERT_TRUE(first.start()) << first.error().toStdString();
    first.adminEnv().openAccount(m_sample)->exec(QStringLiteral("update aa_staff set loginstate=1"));
    const int on = loggedOn(first);
    ASSERT_GT(on, 0);

    QTemporaryDir home2;
    const HostRuntime::Options o = sameData(home2.path());
    {
        HostRuntime second(o);
        EXPECT_FALSE(second.start());
        EXPECT_EQ(second.failure(), HostRuntime::Failure::Served);
        EXPECT_EQ(second.steps(), QStringList{QStringLiteral("settings")});
        const QString e = second.error();
        EXPECT_TRUE(e.startsWith(QStringLiteral("系统数据库【%1】及其帐套（试用帐套(%2)）已由另一个服务器程序（").arg(m_system, m_sample)))
            << e.toStdString();
        EXPECT_TRUE(e.contains(QStringLiteral(":%1").arg(QCoreApplication::applicationPid()))) << e.toStdString();
        EXPECT_TRUE(e.endsWith(QStringLiteral("服务，同一套数据只能由一个服务器服务，请先停止那个服务器！"))) << e.toStdString();
        EXPECT_TRUE(errorLogOf(home2.path()).contains(QStringLiteral("20007"))) << errorLogOf(home2.path()).toStdString();
        EXPECT_TRUE(errorLogOf(home2.path()).contains(m_system));
    }
    EXPECT_EQ(loggedOn(first), on) << "the first server's operators stay logged on";

    ASSERT_TRUE(first.stop());
    HostRuntime second(o);
    ASSERT_TRUE(second.start()) << second.error().toStdString();
    EXPECT_FALSE(second.firstSet().created);
    EXPECT_EQ(loggedOn(second), 0);
}

// The claim's connection dropped (a restart of the database server): the next check
// takes it again. Taken meanwhile by another server: this one stops serving, its
// administration and scheduled backups stop with it, and it starts again only once
// the other has let go. Whatever it had worked out from the data before is not taken
// under a claim taken again: the other server may have written meanwhile.
TEST_P(HostAppTest, AClaimLostToAnotherServerStopsTheServiceUntilItIsFreeAgain)
{
    HostRuntime rt(options());
    ASSERT_TRUE(rt.start()) << rt.error().toStdString();
    EXPECT_TRUE(rt.keepClaim());
    const db::ConnectionSettings system = rt.app().databaseSettings(m_system);
    const QString sample = db::databaseKey(rt.adminEnv().accountSettings(m_sample));
    const QStringList staff{QStringLiteral("aa_staff")};
    QVector<quint64> counters = db::ChangeCounters::instance().versions(sample, staff);
    const auto countersMoved = [&] {
        const QVector<quint64> now = db::ChangeCounters::instance().versions(sample, staff);
        const bool moved = now != counters;
        counters = now;
        return moved;
    };

    if (GetParam() == db::Backend::PostgreSQL) {
        endClaimSession(system);
        EXPECT_TRUE(rt.keepClaim()) << "taken again";
        EXPECT_TRUE(rt.serviceStarted());
        EXPECT_TRUE(countersMoved()) << "kept under the claim taken again";
        EXPECT_TRUE(rt.keepClaim());
        EXPECT_FALSE(countersMoved()) << "forgotten at every check";
    }
    auto other = takeOver(system);
    ASSERT_TRUE(other);

    EXPECT_FALSE(rt.keepClaim());
    EXPECT_FALSE(rt.serviceStarted());
    const QString lost = QStringLiteral("系统数据库【%1】已由另一个服务器程序（VendrelSrv@other-machine:4242").arg(m_system);
    EXPECT_TRUE(rt.administrationRefusal().startsWith(lost)) << rt.administrationRefusal().toStdString();
    EXPECT_TRUE(errorLogOf(m_home.path()).contains(lost));
    QString refusal;
    EXPECT_FALSE(rt.setServiceStarted(true, &refusal));
    EXPECT_TRUE(refusal.contains(QStringLiteral("VendrelSrv@other-machine:4242"))) << refusal.toStdString();
    EXPECT_FALSE(rt.serviceStarted());
    countersMoved();

    // The other server ends.
    other.reset();
    ASSERT_TRUE(rt.setServiceStarted(true, &refusal)) << refusal.toStdString();
    EXPECT_TRUE(rt.serviceStarted());
    EXPECT_TRUE(countersMoved()) << "kept while the other server served";
    EXPECT_TRUE(rt.keepClaim());
    EXPECT_EQ(rt.administrationRefusal(), QStringLiteral("当前服务已开启，请先停止服务！"));
    EXPECT_EQ(rt.scheduler().armedCount(), 0); // the schedule is read again (no set has a daily backup)
}

// The account sets' window, opened under the claim, stays open when the claim goes to
// another server: its commands that replace or remove a set's data check the claim first
// and touch nothing of the data the other server serves.
TEST_P(HostAppTest, AWindowOpenWhenTheClaimWentReplacesNoSetsData)
{
    HostRuntime rt(options());
    ASSERT_TRUE(rt.start()) << rt.error().toStdString();
    ASSERT_TRUE(rt.setServiceStarted(false, nullptr));
    const AdminEnv env = rt.adminEnv(); // the window's
    AccountSetAdmin admin(env);
    const QList<AccountSetRow> sets = admin.list(true);
    ASSERT_EQ(sets.size(), 1);
    const int id = sets[0].id;
    const QString file = QDir(m_home.path()).filePath(QStringLiteral("sample.bak"));
    ASSERT_TRUE(admin.backup(id, file).ok);

    auto other = takeOver(rt.app().databaseSettings(m_system));
    ASSERT_TRUE(other);
    struct Case {
        const char *what;
        std::function<AdminResult()> run;
    };
    for (const Case &c :
         std::vector<Case>{{"restore", [&] { return admin.restore(id, file); }},
                           {"delete", [&] { return admin.remove(id); }},
                           {"attach", [&] { return admin.attach(id); }},
                           {"a confirmed debugger batch", [&] {
                                const QueryRun q =
                                    QueryDebugger(env).run(id, QStringLiteral("delete from aa_staff"), true);
                                return q.ok ? AdminResult::success(q.message) : AdminResult::failure(q.message);
                            }}}) {
        SCOPED_TRACE(c.what);
        const AdminResult r = c.run();
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.message.contains(QStringLiteral("VendrelSrv@other-machine:4242"))) << r.message.toStdString();
        EXPECT_TRUE(admin.find(id).has_value());
        EXPECT_TRUE(env.databaseExists(m_sample));
        EXPECT_GT(env.openAccount(m_sample)->scalar(QStringLiteral("select count(*) from aa_staff")).toInt(), 0);
    }
    EXPECT_FALSE(QDir(QDir(m_home.path()).filePath(QStringLiteral("backup"))).exists()) << "a backup was taken";
    EXPECT_FALSE(rt.administrationRefusal().isEmpty());
}

// A daily backup falls due between the loss of the claim and the check that notices
// it: the server that holds the data runs it, this one does not run it a second time,
// and the loss is dealt with at once.
// A server that was down at its daily backup's time makes that day's backup once it has
// started, and a start later that day makes none.
TEST_P(HostAppTest, AStartAfterTheDailyBackupsTimeMakesTheMissedBackup)
{
    auto clock = std::make_shared<ManualClock>();
    const QDate day(2026, 3, 9);
    clock->set(QDateTime(day.addDays(-1), QTime(12, 0)));
    HostRuntime::Options o = options();
    o.clock = clock;
    const QString folder = QDir(m_home.path()).filePath(QStringLiteral("daily/"));
    {
        HostRuntime rt(o);
        ASSERT_TRUE(rt.start()) << rt.error().toStdString();
        const QList<AccountSetRow> sets = AccountSetAdmin(rt.adminEnv()).list(true);
        ASSERT_EQ(sets.size(), 1);
        ASSERT_TRUE(saveSchedule(rt.adminEnv(), sets[0].id, QTime(2, 0), folder, QTime(), QString()).saved);
        rt.stop();
    }
    const QString file = scheduledBackupFile(folder, m_sample, day);
    for (const QTime &at : {QTime(8, 0), QTime(9, 0)}) {
        SCOPED_TRACE(at.toString().toStdString());
        clock->set(QDateTime(day, at));
        HostRuntime rt(o);
        ASSERT_TRUE(rt.start()) << rt.error().toStdString();
        QList<bool> finished;
        QObject::connect(&rt.scheduler(), &BackupScheduler::backupFinished,
                         [&](int, bool ok, const QString &) { finished << ok; });
        rt.scheduler().runDue();
        EXPECT_EQ(finished, at == QTime(8, 0) ? QList<bool>{true} : QList<bool>{});
        EXPECT_TRUE(QFile::exists(file));
        rt.stop();
    }
}

TEST_P(HostAppTest, ADailyBackupDueAfterTheClaimWasLostIsLeftToTheServerThatHoldsIt)
{
    auto clock = std::make_shared<ManualClock>();
    const QDate day(2026, 3, 9);
    clock->set(QDateTime(day, QTime(1, 0)));
    HostRuntime::Options o = options();
    o.clock = clock;
    HostRuntime rt(o);
    ASSERT_TRUE(rt.start()) << rt.error().toStdString();
    const AdminEnv env = rt.adminEnv();
    const QList<AccountSetRow> sets = AccountSetAdmin(env).list(true);
    ASSERT_EQ(sets.size(), 1);
    const QString folder = QDir(m_home.path()).filePath(QStringLiteral("daily/"));
    ASSERT_TRUE(saveSchedule(env, sets[0].id, QTime(2, 0), folder, QTime(), QString()).saved);
    rt.scheduler().reload();
    QList<bool> finished;
    QObject::connect(&rt.scheduler(), &BackupScheduler::backupFinished,
                     [&](int, bool ok, const QString &) { finished << ok; });
    const auto file = [&](const QDate &d) { return scheduledBackupFile(folder, m_sample, d); };

    // Held: the backup runs.
    clock->set(QDateTime(day, QTime(2, 0)));
    rt.scheduler().runDue();
    ASSERT_EQ(finished.size(), 1);
    EXPECT_TRUE(finished[0]);
    EXPECT_TRUE(QFile::exists(file(day)));

    auto other = takeOver(rt.app().databaseSettings(m_system));
    ASSERT_TRUE(other);
    clock->set(QDateTime(day.addDays(1), QTime(2, 0)));
    rt.scheduler().runDue();
    EXPECT_EQ(finished.size(), 1);
    EXPECT_FALSE(QFile::exists(file(day.addDays(1))));
    EXPECT_TRUE(rt.serviceStarted()) << "noticed once the scheduler's run has ended";
    QCoreApplication::processEvents();
    EXPECT_FALSE(rt.serviceStarted());
    EXPECT_TRUE(rt.administrationRefusal().contains(QStringLiteral("VendrelSrv@other-machine:4242")));
}

// The window starts again once the database settings are mended, in the same process:
// the claim its failed start took does not refuse it.
TEST_P(HostAppTest, AStartAgainAfterAFailedOneIsNotRefusedByItsOwnClaim)
{
    const bool pg = GetParam() == db::Backend::PostgreSQL;
    const QString file = QDir(m_home.path()).filePath(QStringLiteral("data/%1.db").arg(m_system));
    // The system database cannot be written: read-only on PostgreSQL, a folder in place
    // of its file on SQLite.
    const auto unwritable = [&](bool on) {
        if (!pg) {
            ASSERT_TRUE(on ? QDir().mkpath(file) : QDir().rmdir(file));
            return;
        }
        db::createDatabase(m_pg, m_system);
        auto c = db::Connection::open(m_pg, db::uniqueConnectionName(QStringLiteral("ro")));
        c->exec(QStringLiteral("alter database \"%1\" set default_transaction_read_only = %2")
                    .arg(m_system, on ? QStringLiteral("on") : QStringLiteral("off")));
    };
    HostRuntime rt(options());
    unwritable(true);
    EXPECT_FALSE(rt.start());
    EXPECT_EQ(rt.failure(), HostRuntime::Failure::SystemDatabase) << rt.error().toStdString();
    unwritable(false);
    EXPECT_TRUE(rt.start()) << rt.error().toStdString();
}

// The database settings changed in the window and the core does not come up on them:
// until a restart works, the administration windows and the start of the service are
// refused with the reason, rather than opened on a core without its port and its
// daily backups.
TEST_P(HostAppTest, AFailedRestartOnNewSettingsRefusesTheAdministrationUntilOneWorks)
{
    // Settings the core cannot come up on: a folder in place of srvlocal.db (the file
    // kept aside).
    const QString file = QDir(m_home.path()).filePath(QStringLiteral("srvlocal.db"));
    const auto broken = [&](bool on) {
        if (!on)
            ASSERT_TRUE(QDir().rmdir(file));
        for (const char *suffix : {"", "-wal", "-shm"}) {
            const QString f = file + QLatin1String(suffix), aside = f + QStringLiteral(".aside");
            if (!on)
                QFile::remove(f);
            if (QFile::exists(on ? f : aside))
                ASSERT_TRUE(on ? QFile::rename(f, aside) : QFile::rename(aside, f));
        }
        if (on)
            ASSERT_TRUE(QDir().mkpath(file));
    };
    HostRuntime rt(options());
    ASSERT_TRUE(rt.start()) << rt.error().toStdString();
    QString refusal;
    ASSERT_TRUE(rt.setServiceStarted(false, &refusal)) << refusal.toStdString();
    EXPECT_EQ(rt.administrationRefusal(), QString());

    broken(true);
    EXPECT_FALSE(rt.restartCore());
    const QString down = coreDownRefusal(rt.error());
    EXPECT_FALSE(rt.error().isEmpty());
    EXPECT_EQ(rt.administrationRefusal(), down);
    EXPECT_FALSE(rt.setServiceStarted(true, &refusal));
    EXPECT_EQ(refusal, down);
    EXPECT_FALSE(rt.serviceStarted());

    broken(false);
    ASSERT_TRUE(rt.restartCore()) << rt.error().toStdString();
    EXPECT_EQ(rt.administrationRefusal(), QString());
    EXPECT_EQ(rt.scheduler().armedCount(), 0);
    ASSERT_TRUE(rt.setServiceStarted(true, &refusal)) << refusal.toStdString();
    EXPECT_TRUE(rt.serviceStarted());
}

// The core started again on new database settings reaches data that no server serves
// now (the claim), and whose connections to this one all closed: the logins left open
// there (by a server killed on it, or by this one's own clients) are ended as at a start,
// and no client resumes one of them on the data it then reaches.
TEST_P(HostAppTest, ARestartOnNewSettingsEndsTheLoginsLeftOpenAsAStartDoes)
{
    HostRuntime rt(options());
    ASSERT_TRUE(rt.start()) << rt.error().toStdString();
    QString refusal;
    ASSERT_TRUE(rt.setServiceStarted(false, &refusal)) << refusal.toStdString();
    rt.adminEnv().openAccount(m_sample)->exec(QStringLiteral("update aa_staff set loginstate=1"));
    rt.adminEnv().openSystem()->exec(
        QStringLiteral("insert into xt_log (username, guid, loginstate) values ('zhang', '{left-open}', 1)"));

    ASSERT_TRUE(rt.restartCore()) << rt.error().toStdString();
    EXPECT_EQ(rt.steps(), (QStringList{"settings", "system-database", "first-account-set", "upgrade",
                                       "reset-login-states", "listen"}));
    EXPECT_FALSE(rt.firstSet().created);
    EXPECT_TRUE(rt.upgradeReport().ok());
    EXPECT_EQ(loggedOn(rt), 0);
    EXPECT_EQ(rt.adminEnv()
                  .openSystem()
                  ->scalar(QStringLiteral("select count(*) from xt_log where loginstate<>0 and logouttime is null"))
                  .toInt(),
              0);
    ASSERT_TRUE(rt.setServiceStarted(true, &refusal)) << refusal.toStdString();
}

// The core started again on new database settings listens on the port it had, or,
// when it had none (the restart before failed), on the port of srvlocal.db. One no
// socket can have is not taken as "any free port", where no client would look for the
// server, and one another program holds is told as the port, not as the database.
TEST_P(HostAppTest, ARestartWithoutAPortTakesTheStoredOneOrSaysThePortIsWrong)
{
    quint16 stored = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        stored = probe.serverPort();
    }
    LocalConfig(m_home.path()).savePortAndPassword(stored, QString());
    HostRuntime::Options o = options();
    o.port.reset();
    HostRuntime rt(o);
    ASSERT_TRUE(rt.start()) << rt.error().toStdString();
    ASSERT_EQ(rt.port(), stored);
    QString refusal;
    ASSERT_TRUE(rt.setServiceStarted(false, &refusal)) << refusal.toStdString();

    // A restart that fails before its port (a folder in place of srvlocal.db) leaves none.
    const QString file = QDir(m_home.path()).filePath(QStringLiteral("srvlocal.db"));
    for (const char *suffix : {"", "-wal", "-shm"})
        if (QFile::exists(file + QLatin1String(suffix)))
            ASSERT_TRUE(
                QFile::rename(file + QLatin1String(suffix), file + QLatin1String(suffix) + QStringLiteral(".aside")));
    ASSERT_TRUE(QDir().mkpath(file));
    EXPECT_FALSE(rt.restartCore());
    EXPECT_EQ(rt.port(), 0);
    ASSERT_TRUE(QDir().rmdir(file));
    for (const char *suffix : {"", "-wal", "-shm"})
        if (QFile::exists(file + QLatin1String(suffix) + QStringLiteral(".aside")))
            ASSERT_TRUE(
                QFile::rename(file + QLatin1String(suffix) + QStringLiteral(".aside"), file + QLatin1String(suffix)));

    struct Case {
        const char *what;
        int port;
        bool held;
    };
    for (const Case &c : {Case{"out of range", 70000, false}, Case{"held by another program", stored, true}}) {
        SCOPED_TRACE(c.what);
        LocalConfig(m_home.path()).savePortAndPassword(c.port, QString());
        QTcpServer other;
        if (c.held)
            ASSERT_TRUE(other.listen(QHostAddress::LocalHost, stored));
        EXPECT_FALSE(rt.restartCore());
        EXPECT_EQ(rt.failure(), HostRuntime::Failure::Port);
        EXPECT_EQ(rt.port(), 0);
        const QString said = portDownRefusal(rt.error());
        EXPECT_EQ(rt.administrationRefusal(), said);
        EXPECT_FALSE(rt.setServiceStarted(true, &refusal));
        EXPECT_EQ(refusal, said);
    }
    LocalConfig(m_home.path()).savePortAndPassword(stored, QString());
    ASSERT_TRUE(rt.restartCore()) << rt.error().toStdString();
    EXPECT_EQ(rt.port(), stored);
    EXPECT_EQ(rt.administrationRefusal(), QString());
}

// A port in srvlocal.db that no socket can have (a file edited by hand, or written by an
// older version that took any integer) ends the start as a busy port does; it is not
// cut down to another port, on which no client would look for the server.
// The address refresh of the start also loads the connection password; when it cannot
// read the settings file, the password read at the start of the core is in force, not
// none at all.
TEST_P(HostAppTest, AnAddressRefreshThatCannotReadTheSettingsLeavesThePasswordInForce)
{
    LocalConfig(m_home.path()).savePortAndPassword(3002, QStringLiteral("连接pw"));
    setActiveConnectionPassword({}); // as in a fresh process
    const QString file = QDir(m_home.path()).filePath(QStringLiteral("srvlocal.db"));
    const QString aside = QDir(m_home.path()).filePath(QStringLiteral("aside"));
    QDir().mkpath(aside);
    HostRuntime rt(options());
    QObject::connect(&rt, &HostRuntime::stepStarted, [&](const QString &name) {
        if (name != QLatin1String("address"))
            return;
        // The file is gone and a folder stands in its place: no database opens there.
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::rename(file + QLatin1String(suffix), aside + QStringLiteral("/srvlocal.db") + QLatin1String(suffix));
        QDir().mkpath(file);
    });
    ASSERT_TRUE(rt.start()) << rt.error().toStdString();
    EXPECT_TRUE(errorLogOf(m_home.path()).contains(QStringLiteral("错误代码：20005")));
    EXPECT_FALSE(activeConnectionPasswordMatches(QString()));
    EXPECT_FALSE(activeConnectionPasswordMatches(QStringLiteral("wrong")));
    EXPECT_TRUE(activeConnectionPasswordMatches(QStringLiteral("连接pw")));
    rt.stop();
    QDir(file).removeRecursively();
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::rename(aside + QStringLiteral("/srvlocal.db") + QLatin1String(suffix), file + QLatin1String(suffix));
    setActiveConnectionPassword({});
}

TEST_P(HostAppTest, AStoredPortOutOfRangeEndsTheStartAtThePort)
{
    for (const int stored : {70000, -1}) {
        SCOPED_TRACE(stored);
        LocalConfig(m_home.path()).savePortAndPassword(stored, QString());
        HostRuntime::Options o = options();
        o.port.reset();
        HostRuntime rt(o);
        EXPECT_FALSE(rt.start());
        EXPECT_EQ(rt.failure(), HostRuntime::Failure::Port);
        EXPECT_EQ(rt.port(), 0);
        EXPECT_TRUE(rt.steps().contains(QStringLiteral("upgrade")));
        EXPECT_TRUE(rt.error().contains(QString::number(stored))) << rt.error().toStdString();
    }
}

const char *const kBackupChildEnv = "VENDREL_BACKUP_KILL_CHILD";

// The child of the test below: a backup of the database named in the environment into
// its target, which says when its copy is finished and then holds it there, before the
// copy takes the target's name, until it is killed.
TEST(BackupKillChild, CopyAndHold)
{
    const QStringList env = qEnvironmentVariable(kBackupChildEnv).split(QLatin1Char('\n'));
    if (env.size() < 8)
        GTEST_SKIP() << "runs only as the child of the kill test";
    db::ConnectionSettings s;
    s.backend = env[0] == QLatin1String("pg") ? db::Backend::PostgreSQL : db::Backend::SQLite;
    s.path = env[1];
    s.host = env[2];
    s.port = env[3].toInt();
    s.user = env[4];
    s.password = env[5];
    s.database = env[6];
    setBackupPlacingHookForTests([](const QString &copy) {
        std::printf("COPIED %s\n", qPrintable(copy));
        std::fflush(stdout);
        // Until the kill: a read of the standard input, which the parent never writes.
        char c;
        while (::read(0, &c, 1) != 0)
            ;
    });
    backupDatabase(s, env[7]);
    std::printf("PLACED\n");
    std::fflush(stdout);
}

// A server killed in the middle of a daily backup (switched off at the evening's
// backup time) leaves the day's last good backup as it was, and the copy it was writing
// beside it, a whole database that is no backup. The next start removes such copies of
// its own: in the daily backups' folder under the daily names, in the clearing backups'
// folder and beside the embedded databases; what others left there stays.
TEST_P(HostAppTest, ACopyLeftByABackupKilledInItsMiddleGoesAtTheNextStart)
{
    auto clock = std::make_shared<ManualClock>();
    const QDate day(2026, 3, 9);
    clock->set(QDateTime(day, QTime(12, 0)));
    HostRuntime::Options o = options();
    o.clock = clock;
    const QString folder = QDir(m_home.path()).filePath(QStringLiteral("daily"));
    const QString target = scheduledBackupFile(folder, m_sample, day);
    db::ConnectionSettings set;
    {
        HostRuntime rt(o);
        ASSERT_TRUE(rt.start()) << rt.error().toStdString();
        const QList<AccountSetRow> sets = AccountSetAdmin(rt.adminEnv()).list(true);
        ASSERT_EQ(sets.size(), 1);
        ASSERT_TRUE(saveSchedule(rt.adminEnv(), sets[0].id, QTime(2, 0), folder, QTime(), QString()).saved);
        set = rt.adminEnv().accountSettings(m_sample);
        rt.stop();
    }
    const BackupOutcome good = backupDatabase(set, target);
    ASSERT_TRUE(good.ok) << good.error.toStdString();
    const auto contents = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray goodBytes = contents(target);

    // A later backup of the same day into the same file, killed once its copy is whole.
    QProcess child;
    ASSERT_TRUE(vendrel::testing::startChildTest(
        child, QStringLiteral("BackupKillChild.CopyAndHold"),
        {{QString::fromLatin1(kBackupChildEnv),
          QStringList{set.backend == db::Backend::PostgreSQL ? QStringLiteral("pg") : QStringLiteral("sqlite"),
                      set.path, set.host, QString::number(set.port), set.user, set.password, set.database, target}
              .join(QLatin1Char('\n'))}}));
    QByteArray out = vendrel::testing::readUntil(child, "COPIED ", 120000);
    ASSERT_TRUE(out.contains("COPIED ")) << out.toStdString() << child.readAllStandardError().toStdString();
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(10000));
    out += child.readAllStandardOutput();
    EXPECT_FALSE(out.contains("PLACED"));
    const QString left = QString::fromUtf8(out.mid(out.indexOf("COPIED ") + 7).split('\n').first());
    EXPECT_TRUE(QFile::exists(left)) << left.toStdString();
    EXPECT_EQ(contents(target), goodBytes) << "the killed backup replaced the day's good one";

    // Copies of ours that other kills left, and files of others that look alike.
    const QString data = QDir(m_home.path()).filePath(QStringLiteral("data"));
    const QString clearing = QDir(m_home.path()).filePath(QStringLiteral("backup"));
    ASSERT_TRUE(QDir().mkpath(clearing));
    const QStringList ours = {
        clearing + QStringLiteral("/") + m_sample + QStringLiteral("_20260309-120000_clear.bak.tmp-0a1b2c3d"),
        clearing + QStringLiteral("/") + m_sample + QStringLiteral("_20260309-120000_clear.bak.tmp-0a1b2c3d-journal"),
        target + QStringLiteral(".tmp-9f8e7d6c-wal"),
    };
    QStringList others = {
        folder + QStringLiteral("/Other_2026-03-09.bak.tmp-0a1b2c3d"),
        folder + QStringLiteral("/notes.txt.tmp-0a1b2c3d"),
        target + QStringLiteral(".tmp-notours"),
        clearing + QStringLiteral("/report.xlsx.tmp-0a1b2c3d"),
    };
    QStringList planted = ours + others;
    if (GetParam() == db::Backend::SQLite) {
        planted << data + QStringLiteral("/") + m_sample + QStringLiteral(".db.tmp-00ff00ff");
        others << data + QStringLiteral("/keep.txt.tmp-00ff00ff");
        planted << others.last();
    }
    for (const QString &p : planted) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << p.toStdString();
        f.write("x");
    }

    HostRuntime rt(o);
    ASSERT_TRUE(rt.start()) << rt.error().toStdString();
    EXPECT_FALSE(QFile::exists(left)) << left.toStdString();
    for (const QString &p : planted)
        EXPECT_EQ(QFile::exists(p), others.contains(p)) << p.toStdString();
    EXPECT_EQ(contents(target), goodBytes);
    EXPECT_EQ(backupDatabaseName(rt.adminEnv().accountSettings(m_sample), target), m_sample);
    rt.stop();
}

// A save of a picture or a document writes the new content under a temporary name
// before its row commits; a server killed then leaves that file, which nothing takes
// afterwards. The next start removes such files from the storage folders, and leaves
// every stored file, also those no row names (kept for the rows of a backup).
TEST_P(HostAppTest, TheNextStartRemovesTheFilesOfSavesCutOffByAKill)
{
    HostRuntime::Options o = options();
    QString root;
    {
        HostRuntime rt(o);
        ASSERT_TRUE(rt.start()) << rt.error().toStdString();
        root = storage::root(rt.app());
        rt.stop();
    }
    const QString folder = QDir(root).filePath(m_sample + QStringLiteral("/repairpic"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString left = folder + QStringLiteral("/.tmp-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QStringList kept = {folder + QStringLiteral("/12.jpg"), folder + QStringLiteral("/.tmp-notasave"),
                              QDir(root).filePath(m_sample + QStringLiteral("/sharedoc/7"))};
    ASSERT_TRUE(QDir().mkpath(QFileInfo(kept.last()).absolutePath()));
    for (const QString &p : kept + QStringList{left}) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << p.toStdString();
        f.write("jpeg");
    }
    HostRuntime rt(o);
    ASSERT_TRUE(rt.start()) << rt.error().toStdString();
    EXPECT_FALSE(QFile::exists(left));
    for (const QString &p : kept)
        EXPECT_TRUE(QFile::exists(p)) << p.toStdString();
    rt.stop();
}

const char *const kRestoreChildEnv = "VENDREL_RESTORE_KILL_CHILD";

// The child of the test below: a restore of the backup named in the environment over a
// live PostgreSQL set, which says when it has come to the step named there and holds it
// there until it is killed.
TEST(RestoreKillChild, RestoreAndHold)
{
    const QStringList env = qEnvironmentVariable(kRestoreChildEnv).split(QLatin1Char('\n'));
    if (env.size() < 7)
        GTEST_SKIP() << "runs only as the child of the kill test";
    db::ConnectionSettings s;
    s.backend = db::Backend::PostgreSQL;
    s.host = env[0];
    s.port = env[1].toInt();
    s.user = env[2];
    s.password = env[3];
    const auto hold = [] {
        std::printf("HOLDING\n");
        std::fflush(stdout);
        char c;
        while (::read(0, &c, 1) != 0)
            ;
    };
    if (env[6] == QLatin1String("renamed"))
        setRestoreRenamedHookForTests(hold);
    else
        setRestoreSwapHookForTests(hold);
    restoreDatabase(s, env[4], env[5]);
    std::printf("RESTORED\n");
    std::fflush(stdout);
}

// A restore over a live PostgreSQL set swaps databases: it turns the set's connections
// away, renames the set's database aside and gives the restored one its name. A server
// killed in the middle of that left the set refusing every connection, or without a
// database of its name, until someone mended it by hand. The next start gives the set
// its database back as it was, as a restore that fails leaves it, and the restored copy
// goes; the backup is there to be restored again.
TEST_P(HostAppTest, ASetWhoseRestoreWasKilledInItsMiddleIsAsBeforeAtTheNextStart)
{
    if (GetParam() != db::Backend::PostgreSQL)
        GTEST_SKIP() << "an SQLite restore copies into the live file in one transaction";
    HostRuntime::Options o = options();
    db::ConnectionSettings set;
    {
        HostRuntime rt(o);
        ASSERT_TRUE(rt.start()) << rt.error().toStdString();
        set = rt.adminEnv().accountSettings(m_sample);
        rt.stop();
    }
    const QString file = QDir(m_home.path()).filePath(QStringLiteral("set.bak"));
    const BackupOutcome b = backupDatabase(set, file);
    ASSERT_TRUE(b.ok) << b.error.toStdString();
    // Written after the backup: the set as it was before the restore holds it.
    {
        auto acc = db::Connection::open(set, db::uniqueConnectionName(QStringLiteral("live")));
        acc->exec(QStringLiteral("create table livemark (n integer)"));
        acc->exec(QStringLiteral("insert into livemark values (7)"));
    }
    const QStringList aside = {m_sample + QStringLiteral("-rst"), m_sample + QStringLiteral("-old")};
    db::ConnectionSettings maintenance = set;
    maintenance.database = QStringLiteral("postgres");
    const auto databases = [&] {
        auto c = db::Connection::open(maintenance, db::uniqueConnectionName(QStringLiteral("dbs")));
        QStringList names;
        for (const auto &r : c->query(QStringLiteral("select datname from pg_database where datname like ?"),
                                      {m_sample + QLatin1Char('%')})
                                 .rows)
            names << r.value(0).toString();
        names.sort();
        return names;
    };
    for (const char *step : {"swap", "renamed"}) {
        SCOPED_TRACE(step);
        QProcess child;
        ASSERT_TRUE(
            vendrel::testing::startChildTest(child, QStringLiteral("RestoreKillChild.RestoreAndHold"),
                                             {{QString::fromLatin1(kRestoreChildEnv),
                                               QStringList{set.host, QString::number(set.port), set.user, set.password,
                                                           m_sample, file, QString::fromLatin1(step)}
                                                   .join(QLatin1Char('\n'))}}));
        const QByteArray out = vendrel::testing::readUntil(child, "HOLDING", 120000);
        ASSERT_TRUE(out.contains("HOLDING")) << out.toStdString() << child.readAllStandardError().toStdString();
        ::kill(pid_t(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(10000));
        EXPECT_FALSE(child.readAllStandardOutput().contains("RESTORED"));

        HostRuntime rt(o);
        ASSERT_TRUE(rt.start()) << rt.error().toStdString();
        try {
            auto acc = db::Connection::open(set, db::uniqueConnectionName(QStringLiteral("after")));
            EXPECT_EQ(acc->scalar(QStringLiteral("select n from livemark")).toInt(), 7);
        } catch (const db::DbError &e) {
            ADD_FAILURE() << "the set does not open: " << e.text().toStdString();
        }
        EXPECT_EQ(databases().join(QLatin1Char(',')).toStdString(), m_sample.toStdString());
        EXPECT_FALSE(errorLogOf(m_home.path()).contains(QStringLiteral("30001")))
            << errorLogOf(m_home.path()).toStdString();
        rt.stop();
    }
    auto c = db::Connection::open(maintenance, db::uniqueConnectionName(QStringLiteral("dbs")));
    for (const QString &n : aside)
        c->exec(QStringLiteral("drop database if exists %1 with (force)").arg(c->dialect().quoteIdent(n)));
}

// The lock of a server killed (SIGKILL, a power cut) stays in its folder and names its
// process number. The next start takes it over when no process of that number runs, and
// also when the number is its own: a server that is its container's first process gets
// the same number at every start, and the lock it left then names a process that runs
// and is called VendrelSrv. A lock held by a server that runs is never taken.
// The PostgreSQL server itself stopped under a serving server and started again (a
// cluster of the test's own). While it is down the claim's check logs one line and the
// service stays started: nobody else can take the data meanwhile. Once it is back the
// next check takes the claim again, and the server's connection that the stop ended
// gives way to a new one at its next use; nothing more is logged.
TEST(DatabaseServerRestart, TheClaimAndTheConnectionsComeBackWithoutARestartOfTheServer)
{
    QTemporaryDir home;
    QString err;
    // Under the temporary folder itself: the cluster's user (postgres, for a run as root)
    // reaches it there, and an abandoned one is swept away by the next run.
    auto cluster = vendrel::testing::PgCluster::start(QDir::tempPath() + QStringLiteral("/vendrel-pg-restart-") +
                                                          QUuid::createUuid().toString(QUuid::Id128).left(12),
                                                      &err);
    if (!cluster)
        VENDREL_SKIP_OR_FAIL(db::Backend::PostgreSQL, err);
    const db::ConnectionSettings pg = cluster->serverSettings();
    {
        LocalConfig local(home.path());
        DbConfig c;
        c.backend = db::Backend::PostgreSQL;
        c.server = pg.host;
        c.port = pg.port;
        c.user = pg.user;
        c.password = pg.password;
        local.saveDbConfig(c);
    }
    const auto logLines = [&] {
        qsizetype n = 0;
        const QDir logs(QDir(home.path()).filePath(QStringLiteral("ErrorLog")));
        for (const QString &f : logs.entryList(QDir::Files)) {
            QFile file(logs.filePath(f));
            if (file.open(QIODevice::ReadOnly))
                n += file.readAll().count('\n');
        }
        return n;
    };
    HostRuntime::Options o;
    o.home = home.path();
    o.port = 0;
    o.listen = QHostAddress::LocalHost;
    o.systemDbName = QStringLiteral("rsys");
    o.firstSetDbName = QStringLiteral("rset");
    HostRuntime rt(o);
    ASSERT_TRUE(rt.start()) << rt.error().toStdString();
    ASSERT_TRUE(rt.keepClaim());
    const db::ConnectionSettings account = rt.adminEnv().accountSettings(o.firstSetDbName);
    const auto staff = [&] {
        return rt.app().connection(account).scalar(QStringLiteral("select count(*) from aa_staff")).toInt();
    };
    const int people = staff();
    ASSERT_GT(people, 0);
    const qsizetype before = logLines();

    ASSERT_TRUE(cluster->stopServer(&err)) << err.toStdString();
    EXPECT_FALSE(rt.keepClaim());
    EXPECT_FALSE(rt.keepClaim());
    EXPECT_TRUE(rt.serviceStarted());
    EXPECT_EQ(logLines(), before + 1) << "logged once while the database is down";

    ASSERT_TRUE(cluster->startServer(&err)) << err.toStdString();
    EXPECT_TRUE(rt.keepClaim());
    EXPECT_TRUE(rt.serviceStarted());
    EXPECT_EQ(rt.administrationRefusal(), QStringLiteral("当前服务已开启，请先停止服务！"));
    EXPECT_EQ(staff(), people);
    EXPECT_EQ(logLines(), before + 1);
    EXPECT_TRUE(rt.stop());
}

TEST(SingleInstanceLock, ALockLeftByAKilledServerIsTakenOverAndALiveOneIsNot)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString lockPath = QDir(home.path()).filePath(QStringLiteral("VendrelSrv.lock"));
    // What a lock file names, as the lock itself writes it for the process that holds it.
    const auto contentsOfThisProcess = [&] {
        QLockFile own(QDir(home.path()).filePath(QStringLiteral("own.lock")));
        EXPECT_TRUE(own.tryLock(0));
        QFile f(own.fileName());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    };
    const QByteArray ours = contentsOfThisProcess();
    QByteArray gone = ours;
    // A process number above every one the system hands out.
    gone.replace(0, gone.indexOf('\n'), QByteArray::number(std::numeric_limits<qint32>::max()));
    const struct {
        const char *name;
        QByteArray left;
    } cases[] = {
        {"left by a process that is gone", gone},
        {"left under the number this process has now", ours},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        {
            QFile f(lockPath);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.left);
        }
        SingleInstance next(home.path());
        EXPECT_TRUE(next.acquired());
        // Taken over, it is held as any lock is.
        SingleInstance another(home.path());
        EXPECT_FALSE(another.acquired());
        EXPECT_TRUE(another.heldElsewhere());
    }
}

TEST(HostAppTexts, WindowRules)
{
    EXPECT_EQ(startedRefusal(true), QStringLiteral("当前服务已开启，请先停止服务！"));
    EXPECT_TRUE(startedRefusal(false).isEmpty());
    EXPECT_EQ(exitRefusal(2), QStringLiteral("当前还有（2）个客户端连接服务器，请先将所有客户端退出！"));
    EXPECT_TRUE(exitRefusal(0).isEmpty());
    EXPECT_EQ(exitQuestion(), QStringLiteral("是否确定退出【Norvale服务器v3.3】？"));
    EXPECT_EQ(versionText(QStringLiteral("3.2.0.311")), QStringLiteral("3.2.0.311(2013111301-93)"));
}

INSTANTIATE_TEST_SUITE_P(Backends, HostAppTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &i) { return vendrel::server::testing::backendName(i.param); });

} // namespace
