// The start-up upgrade of the account sets on both backends: a failing step of one
// set is logged (30001) and leaves it at its version while the next set is upgraded;
// the next start resumes at the failed step; a failed version stamp (30002) rolls
// both numbers back; sets at the current version and disabled sets are left alone.
// Also the clean-up of the login log at start.
#include "platform/testing/backends.h"
#include "platform/testing/pgcluster.h"
#include "server/core/appserver.h"
#include "server/core/schema.h"
#include "server/core/testing/serverfixture.h"
#include "server/core/upgrade.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace vendrel;
using namespace vendrel::server;

namespace {

class UpgradeTest : public ::testing::TestWithParam<db::Backend> {
protected:
    void SetUp() override
    {
        QString why;
        ServerOptions opt;
        opt.home = m_home.path();
        if (!vendrel::testing::freshServer(GetParam(), &opt.dbServer, &why))
            VENDREL_SKIP_OR_FAIL(GetParam(), why);
        m_tag = QUuid::createUuid().toString(QUuid::Id128).left(10);
        opt.systemDbName = QStringLiteral("usys_") + m_tag;
        m_app = std::make_unique<AppServer>(opt);
        m_app->prepareSystemDatabase();

        // A small schema of three steps; the second fails on a database that holds
        // the table "failme".
        m_reg.add({QStringLiteral("s1"), SchemaTarget::AccountSet,
                   [](db::Connection &db) { db.exec(QStringLiteral("create table t1 (a integer)")); }});
        m_reg.add({QStringLiteral("s2"), SchemaTarget::AccountSet, [](db::Connection &db) {
                       db.exec(QStringLiteral("create table t2 (a integer)"));
                       if (db.tableExists(QStringLiteral("failme")))
                           db.exec(QStringLiteral("insert into no_such_table values (1)"));
                   }});
        m_reg.add({QStringLiteral("s3"), SchemaTarget::AccountSet,
                   [](db::Connection &db) { db.exec(QStringLiteral("create table t3 (a integer)")); }});
    }

    void TearDown() override
    {
        if (!m_app)
            return;
        m_app->resetSystemConnection();
        if (GetParam() == db::Backend::PostgreSQL) {
            for (const QString &n : m_dbs)
                db::dropDatabase(m_app->options().dbServer, n);
            db::dropDatabase(m_app->options().dbServer, m_app->options().systemDbName);
        }
    }

    // An account set at version v, listed in xt_sysinfo.
    int addSet(const QString &name, int version, bool withVersionTable = true, int useflag = 0)
    {
        const QString dbName = QStringLiteral("u%1_%2").arg(m_dbs.size()).arg(m_tag);
        m_dbs << dbName;
        db::createDatabase(m_app->options().dbServer, dbName);
        auto acc = open(dbName);
        if (withVersionTable) {
            acc->exec(QStringLiteral("create table xt_accountset (accountsetid integer, versionno integer)"));
            acc->exec(QStringLiteral("insert into xt_accountset values (1, ?)"), {version});
        }
        return int(m_app->system().insert(QStringLiteral("insert into xt_sysinfo (accountname, databasename, versionno, useflag) "
                                                         "values (?, ?, ?, ?)"),
                                          {name, dbName, version, useflag}, QStringLiteral("sysinfoid")));
    }

    std::unique_ptr<db::Connection> open(const QString &dbName)
    {
        return db::Connection::open(m_app->databaseSettings(dbName), db::uniqueConnectionName(QStringLiteral("ut")));
    }

    UpgradeReport run()
    {
        UpgradeEnv e;
        e.system = &m_app->system();
        e.settingsFor = [this](const QString &n) { return m_app->databaseSettings(n); };
        e.log = &m_app->errorLog();
        e.registry = &m_reg;
        e.progress = [this](const QString &s) { m_progress << s; };
        return upgradeAccountSets(e);
    }

    int accountVersion(const QString &dbName) { return open(dbName)->scalar(QStringLiteral("select versionno from xt_accountset")).toInt(); }
    int systemVersion(int id)
    {
        return m_app->system().scalar(QStringLiteral("select versionno from xt_sysinfo where sysinfoid=?"), {id}).toInt();
    }
    QStringList logLines() { return vendrel::server::testing::errorLogLines(m_app->errorLog()); }

    QTemporaryDir m_home;
    QString m_tag;
    std::unique_ptr<AppServer> m_app;
    SchemaRegistry m_reg;
    QStringList m_dbs;
    QStringList m_progress;
};

TEST_P(UpgradeTest, FailingStepIsLoggedOtherSetsGoOnAndTheNextStartResumes)
{
    const int a = addSet(QStringLiteral("甲帐套"), 90);
    const int b = addSet(QStringLiteral("乙帐套"), 90);
    const int c = addSet(QStringLiteral("丙帐套"), 93);
    const int off = addSet(QStringLiteral("停用帐套"), 50, true, 1);
    open(m_dbs[1])->exec(QStringLiteral("create table failme (a integer)"));

    UpgradeReport r = run();
    ASSERT_EQ(r.sets.size(), 3); // the disabled set is not even looked at
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.sets[0].applied, (QStringList{"s1", "s2", "s3"}));
    EXPECT_TRUE(r.sets[0].stamped);
    EXPECT_EQ(accountVersion(m_dbs[0]), 93);
    EXPECT_EQ(systemVersion(a), 93);

    EXPECT_TRUE(r.sets[1].failed);
    EXPECT_EQ(r.sets[1].applied, (QStringList{"s1"}));
    EXPECT_EQ(accountVersion(m_dbs[1]), 90);
    EXPECT_EQ(systemVersion(b), 90);
    EXPECT_FALSE(open(m_dbs[1])->tableExists(QStringLiteral("t2"))); // the failed step left nothing

    // A set at 93 still gets the steps it lacks, without a new stamp.
    EXPECT_EQ(r.sets[2].applied.size(), 3);
    EXPECT_FALSE(r.sets[2].stamped);
    EXPECT_EQ(systemVersion(c), 93);
    EXPECT_EQ(systemVersion(off), 50);
    EXPECT_FALSE(open(m_dbs[3])->tableExists(QStringLiteral("t1")));

    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("错误代码：30001\t错误信息："))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("\t定位：s2\t帐套名称：乙帐套\t版本号：90\t时间："))) << lines[0].toStdString();
    EXPECT_TRUE(m_progress.contains(QStringLiteral("s2")));

    // Next start, the cause removed: s1 is not run again (it would fail: t1 exists).
    open(m_dbs[1])->exec(QStringLiteral("drop table failme"));
    r = run();
    ASSERT_EQ(r.sets.size(), 3);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.sets[1].applied, (QStringList{"s2", "s3"}));
    EXPECT_EQ(accountVersion(m_dbs[1]), 93);
    EXPECT_EQ(systemVersion(b), 93);
    // Nothing left to do for the others.
    EXPECT_TRUE(r.sets[0].applied.isEmpty());
    EXPECT_FALSE(r.sets[0].stamped);
}

TEST_P(UpgradeTest, FailedStampRollsBothVersionsBackAndLogs30002)
{
    // A version row that takes no new number: the steps run, the stamp cannot be written.
    const int a = addSet(QStringLiteral("版本受限"), 0, false);
    open(m_dbs[0])->exec(
        QStringLiteral("create table xt_accountset (accountsetid integer, versionno integer check (versionno < 93))"));
    open(m_dbs[0])->exec(QStringLiteral("insert into xt_accountset values (1, 0)"));
    const int b = addSet(QStringLiteral("正常"), 12);
    const UpgradeReport r = run();
    ASSERT_EQ(r.sets.size(), 2);
    EXPECT_TRUE(r.sets[0].failed);
    EXPECT_EQ(r.sets[0].applied.size(), 3);
    EXPECT_EQ(systemVersion(a), 0);
    EXPECT_EQ(systemVersion(b), 93);
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("错误代码：30002\t"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("\t帐套名称：版本受限\t数据库版本：0\t时间：")));
}

TEST_P(UpgradeTest, UnreachableSetIsSkippedAndLogged)
{
    m_app->system().exec(QStringLiteral("insert into xt_sysinfo (accountname, databasename, versionno, useflag) values (?, ?, 1, 0)"),
                         {QStringLiteral("坏名称"), QStringLiteral("bad;name")});
    const int ok = addSet(QStringLiteral("好"), 92);
    const UpgradeReport r = run();
    ASSERT_EQ(r.sets.size(), 2);
    EXPECT_TRUE(r.sets[0].skipped);
    EXPECT_EQ(systemVersion(ok), 93);
}

// A set whose database is gone (a file moved away, a database dropped) stays gone: the
// upgrade never makes an empty database in its place, which would then be stamped and
// offered to the operators as the set.
TEST_P(UpgradeTest, SetWhoseDatabaseIsGoneIsSkippedAndNotMadeAnew)
{
    const int gone = addSet(QStringLiteral("丢失"), 90);
    const int ok = addSet(QStringLiteral("好"), 90);
    db::dropDatabase(m_app->options().dbServer, m_dbs[0]);
    const UpgradeReport r = run();
    ASSERT_EQ(r.sets.size(), 2);
    EXPECT_TRUE(r.sets[0].skipped);
    EXPECT_TRUE(r.sets[0].applied.isEmpty());
    EXPECT_FALSE(r.sets[0].stamped);
    EXPECT_EQ(systemVersion(gone), 90);
    const db::ConnectionSettings s = m_app->databaseSettings(m_dbs[0]);
    if (s.backend == db::Backend::SQLite)
        EXPECT_FALSE(QFile::exists(s.path));
    else
        EXPECT_THROW(open(m_dbs[0]), db::DbError);
    EXPECT_EQ(systemVersion(ok), 93);
    EXPECT_EQ(accountVersion(m_dbs[1]), 93);
}

// A database listed as a set that holds no set (a file emptied, a database made anew by
// hand, another program's database) is reported and left as it is: the steps and the
// stamp would turn it into an empty set under that name, taken for the set at the next
// login.
TEST_P(UpgradeTest, ADatabaseThatHoldsNoAccountSetIsReportedAndLeftAsItIs)
{
    const bool sqlite = GetParam() == db::Backend::SQLite;
    struct Case {
        const char *name;
        std::function<void(const QString &dbName)> damage;
    };
    const std::vector<Case> cases = {
        {"清空",
         [&](const QString &dbName) {
             db::dropDatabase(m_app->options().dbServer, dbName);
             if (sqlite)
                 QFile(m_app->databaseSettings(dbName).path).open(QIODevice::WriteOnly); // an empty file
             else
                 db::createDatabase(m_app->options().dbServer, dbName);
         }},
        {"别的库",
         [&](const QString &dbName) {
             auto c = open(dbName);
             c->exec(QStringLiteral("drop table xt_accountset"));
             c->exec(QStringLiteral("create table other_program (a integer)"));
         }},
    };
    QList<int> ids;
    for (const Case &k : cases) {
        ids << addSet(QString::fromUtf8(k.name), 90);
        k.damage(m_dbs.last());
    }
    const int ok = addSet(QStringLiteral("好"), 90);
    const auto fileBytes = [&](const QString &dbName) {
        QFile f(m_app->databaseSettings(dbName).path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("missing");
    };
    const QByteArray emptied = sqlite ? fileBytes(m_dbs[0]) : QByteArray();

    const UpgradeReport r = run();
    ASSERT_EQ(r.sets.size(), int(cases.size()) + 1);
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), int(cases.size())) << lines.join(QLatin1Char('\n')).toStdString();
    if (sqlite) {
        EXPECT_EQ(fileBytes(m_dbs[0]), emptied); // still the empty file: nothing was written into it
        EXPECT_TRUE(lines[0].contains(QStringLiteral("is empty"))) << lines[0].toStdString();
    }
    for (int i = 0; i < int(cases.size()); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_TRUE(r.sets[i].skipped);
        EXPECT_TRUE(r.sets[i].applied.isEmpty());
        EXPECT_FALSE(r.sets[i].stamped);
        EXPECT_EQ(systemVersion(ids[i]), 90);
        EXPECT_FALSE(open(m_dbs[i])->tableExists(QStringLiteral("xt_schemasteps")));
        EXPECT_TRUE(lines[i].startsWith(QStringLiteral("错误代码：30001\t错误信息："))) << lines[i].toStdString();
        EXPECT_TRUE(lines[i].contains(QStringLiteral("帐套名称：") + QString::fromUtf8(cases[i].name)));
    }
    EXPECT_TRUE(lines[1].contains(QStringLiteral("holds no account set"))) << lines[1].toStdString();
    EXPECT_EQ(systemVersion(ok), 93);
}

// A set that a newer server already upgraded (it holds a step this server does not
// know, and that server's version number) is left as it is and reported: its numbers
// were put back to this server's, which then served a schema it would misread.
TEST_P(UpgradeTest, ASetOfANewerServerIsLeftAsItIsAndReported)
{
    const int newer = addSet(QStringLiteral("新版"), 95);
    {
        auto acc = open(m_dbs.last());
        appliedSteps(*acc); // makes the table of steps
        for (const char *step : {"s1", "s2", "s3", "s4"})
            acc->exec(QStringLiteral("insert into xt_schemasteps (stepid) values (?)"), {QString::fromLatin1(step)});
    }
    const int ok = addSet(QStringLiteral("好"), 90);

    const UpgradeReport r = run();
    ASSERT_EQ(r.sets.size(), 2);
    EXPECT_TRUE(r.sets[0].skipped);
    EXPECT_TRUE(r.sets[0].applied.isEmpty());
    EXPECT_FALSE(r.sets[0].stamped);
    EXPECT_EQ(accountVersion(m_dbs[0]), 95);
    EXPECT_EQ(systemVersion(newer), 95);
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("错误代码：30001\t错误信息："))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("s4"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("帐套名称：新版"))) << lines[0].toStdString();
    EXPECT_EQ(systemVersion(ok), 93);
    EXPECT_EQ(accountVersion(m_dbs[1]), 93);
}

TEST_P(UpgradeTest, LoginStatesAreResetAtStart)
{
    db::Connection &sys = m_app->system();
    sys.exec(QStringLiteral("insert into xt_log (username, logintime, logouttime, loginstate) values ('a', %1, null, 1)").arg(sys.dialect().now()));
    sys.exec(QStringLiteral("insert into xt_log (username, logintime, logouttime, loginstate) values ('b', %1, %1, 0)").arg(sys.dialect().now()));
    EXPECT_TRUE(resetLoginStates(sys, m_app->errorLog()));
    EXPECT_EQ(sys.scalar(QStringLiteral("select count(*) from xt_log where loginstate<>0")).toInt(), 0);

    sys.exec(QStringLiteral("drop table xt_log"));
    EXPECT_FALSE(resetLoginStates(sys, m_app->errorLog()));
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("错误代码：20003\t错误信息：")));
}

INSTANTIATE_TEST_SUITE_P(Backends, UpgradeTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &i) { return vendrel::server::testing::backendName(i.param); });

} // namespace
