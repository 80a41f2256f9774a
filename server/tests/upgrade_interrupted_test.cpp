// SPDX-License-Identifier: GPL-3.0-or-later
// A start-up upgrade cut off in the middle of a data step, on both backends: the
// server's process killed (SIGKILL), or on PostgreSQL its connection to the set ended by
// the database server. The set is left at its last whole step (the step's rows as they
// were, the step not recorded, neither version number stamped, so that no login enters
// it), and the next start runs the step again and finishes the upgrade. The upgrade runs
// in a child process, this test program started again with the child test below: it
// holds the step once the step's statements have run and before its commit, and says
// so; the parent acts on that word, never on a guess at how long a step takes.
#include "common/protocol.h"
#include "platform/testing/backends.h"
#include "platform/testing/childtest.h"
#include "platform/testing/pgcluster.h"
#include "platform/testing/waitfor.h"
#include "server/core/appserver.h"
#include "server/core/schema.h"
#include "server/core/testing/serverfixture.h"
#include "server/core/upgrade.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace vendrel;
using namespace vendrel::server;

namespace {

const char *const kChildEnv = "VENDREL_UPGRADE_CUT_CHILD";
// The step held: it fills the parties of the stock bills generated for sales.
const QLatin1String kHeldStep("1481-stock-generated-bill-parties");
// Where the set was made: the steps from here to the held one run whole in the child.
const QLatin1String kMadeBefore("1470-stock-draw-audit-date-index");
constexpr int kBills = 300;

ServerOptions optionsOf(const db::ConnectionSettings &server, const QString &home, const QString &systemDb)
{
    ServerOptions opt;
    opt.home = home;
    opt.dbServer = server;
    opt.systemDbName = systemDb;
    return opt;
}

// Every account-set step of this server, the held one made to stop after its statements:
// it says "HOLDING" and waits for a line on its standard input (or for its kill).
SchemaRegistry holdingRegistry()
{
    SchemaRegistry reg;
    for (const SchemaStep *step : SchemaRegistry::instance().steps(SchemaTarget::AccountSet)) {
        SchemaStep s = *step;
        if (s.id == kHeldStep)
            s.apply = [real = step->apply](db::Connection &db) {
                real(db);
                std::printf("HOLDING\n");
                std::fflush(stdout);
                char line[16];
                if (!std::fgets(line, sizeof line, stdin))
                    return;
            };
        reg.add(std::move(s));
    }
    return reg;
}

// The child: the start-up upgrade of the system database named in the environment, with
// the held step; prints what became of the set when the upgrade ends.
TEST(UpgradeCutChild, UpgradeAndHold)
{
    const QStringList env = qEnvironmentVariable(kChildEnv).split(QLatin1Char('\n'));
    if (env.size() < 8)
        GTEST_SKIP() << "runs only as the child of the upgrade cut tests";
    db::ConnectionSettings server;
    server.backend = env[0] == QLatin1String("pg") ? db::Backend::PostgreSQL : db::Backend::SQLite;
    server.path = env[1];
    server.host = env[2];
    server.port = env[3].toInt();
    server.user = env[4];
    server.password = env[5];
    AppServer app(optionsOf(server, env[6], env[7]));
    const SchemaRegistry reg = holdingRegistry();
    UpgradeEnv e;
    e.system = &app.system();
    e.settingsFor = [&app](const QString &n) { return app.databaseSettings(n); };
    e.log = &app.errorLog();
    e.targetVersion = kSchemaVersion;
    e.registry = &reg;
    const UpgradeReport r = upgradeAccountSets(e);
    for (const SetUpgrade &s : r.sets)
        std::printf("%s %s\n", s.failed ? "FAILED" : "UPGRADED", qPrintable(s.error));
    std::fflush(stdout);
}

class UpgradeCutTest : public ::testing::TestWithParam<db::Backend> {
protected:
    void SetUp() override
    {
        QString why;
        db::ConnectionSettings server;
        if (!vendrel::testing::freshServer(GetParam(), &server, &why))
            VENDREL_SKIP_OR_FAIL(GetParam(), why);
        const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(10);
        m_app = std::make_unique<AppServer>(optionsOf(server, m_home.path(), QStringLiteral("cutsys_") + tag));
        m_app->prepareSystemDatabase();
        m_setDb = QStringLiteral("cut_") + tag;
        db::createDatabase(server, m_setDb);
        makeSetBeforeTheHeldStep();
        m_setId = int(m_app->system().insert(
            QStringLiteral(
                "insert into xt_sysinfo (accountname, databasename, versionno, useflag) values (?, ?, ?, 0)"),
            {QStringLiteral("断点帐套"), m_setDb, kSchemaVersion - 1}, QStringLiteral("sysinfoid")));
        // The child opens its own connections; this one would hold the system file's
        // pages meanwhile.
        m_app->resetSystemConnection();
    }
    void TearDown() override
    {
        if (!m_app)
            return;
        m_app->resetSystemConnection();
        if (GetParam() == db::Backend::PostgreSQL) {
            db::dropDatabase(m_app->options().dbServer, m_setDb);
            db::dropDatabase(m_app->options().dbServer, m_app->options().systemDbName);
        }
    }

    std::unique_ptr<db::Connection> openSet()
    {
        return db::Connection::open(m_app->databaseSettings(m_setDb), db::uniqueConnectionName(QStringLiteral("cut")));
    }

    // A set of the steps before kMadeBefore, its version a step below this server's,
    // holding stock bills generated for a sale that name neither its department nor its
    // salesman.
    void makeSetBeforeTheHeldStep()
    {
        SchemaRegistry before;
        for (const SchemaStep *step : SchemaRegistry::instance().steps(SchemaTarget::AccountSet))
            if (step->id < kMadeBefore)
                before.add(*step);
        auto set = openSet();
        const SchemaReport rep = applySchema(*set, SchemaTarget::AccountSet, before);
        ASSERT_TRUE(rep.ok()) << rep.failedStep.toStdString() << ": " << rep.error.toStdString();
        set->exec(QStringLiteral("update xt_accountset set versionno = ?"), {kSchemaVersion - 1});
        const qint64 department =
            set->insert(QStringLiteral("insert into aa_department (name) values ('门店')"), {}, "departmentid");
        const qint64 salesman =
            set->insert(QStringLiteral("insert into aa_staff (name) values ('王五')"), {}, "staffid");
        const qint64 sale =
            set->insert(QStringLiteral("insert into ss_sale (billcode, departmentid, salesmanid) values ('S1', ?, ?)"),
                        {department, salesman}, "saleid");
        m_party = QStringLiteral("%1/%2").arg(department).arg(salesman);
        for (int i = 0; i < kBills; ++i)
            set->exec(QStringLiteral("insert into st_inout (billcode, billtype, referbilltype, referbillid) values "
                                     "(?, 1, 2, ?)"),
                      {QStringLiteral("R%1").arg(i), sale});
    }

    // The child, started and holding in the step.
    void startHeldUpgrade(QProcess &child)
    {
        const db::ConnectionSettings &s = m_app->options().dbServer;
        const QStringList env = {s.backend == db::Backend::PostgreSQL ? QStringLiteral("pg") : QStringLiteral("sqlite"),
                                 s.path,
                                 s.host,
                                 QString::number(s.port),
                                 s.user,
                                 s.password,
                                 m_home.path(),
                                 m_app->options().systemDbName};
        ASSERT_TRUE(vendrel::testing::startChildTest(child, QStringLiteral("UpgradeCutChild.UpgradeAndHold"),
                                                     {{QString::fromLatin1(kChildEnv), env.join(QLatin1Char('\n'))}}));
        m_out = vendrel::testing::readUntil(child, "HOLDING", 300000);
        ASSERT_TRUE(m_out.contains("HOLDING")) << m_out.toStdString() << child.readAllStandardError().toStdString();
        ASSERT_EQ(child.state(), QProcess::Running) << "the upgrade ended before it was cut";
    }

    // The stock bills as the held step found them ("null/null") or left them.
    std::string parties()
    {
        QStringList out;
        for (const auto &r : openSet()
                                 ->query(QStringLiteral("select coalesce(departmentid, -1), coalesce(salesmanid, -1), "
                                                        "count(*) from st_inout group by departmentid, salesmanid"))
                                 .rows)
            out << QStringLiteral("%1/%2 x%3")
                       .arg(r[0].toLongLong() < 0 ? QStringLiteral("null") : r[0].toString(),
                            r[1].toLongLong() < 0 ? QStringLiteral("null") : r[1].toString(), r[2].toString());
        return out.join(QStringLiteral(", ")).toStdString();
    }
    std::string steps() { return appliedSteps(*openSet()).join(QLatin1Char(' ')).toStdString(); }
    int accountVersion() { return openSet()->scalar(QStringLiteral("select versionno from xt_accountset")).toInt(); }
    int systemVersion()
    {
        return m_app->system()
            .scalar(QStringLiteral("select versionno from xt_sysinfo where sysinfoid = ?"), {m_setId})
            .toInt();
    }

    // The set at its last whole step: every step before the held one (those the child
    // ran among them), nothing of it or after it, both numbers as they were.
    void expectTheSetAtTheStepBefore()
    {
        QStringList before;
        for (const SchemaStep *step : SchemaRegistry::instance().steps(SchemaTarget::AccountSet))
            if (step->id < kHeldStep)
                before << step->id;
        EXPECT_EQ(steps(), before.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(parties(), QStringLiteral("null/null x%1").arg(kBills).toStdString());
        EXPECT_EQ(accountVersion(), kSchemaVersion - 1);
        EXPECT_EQ(systemVersion(), kSchemaVersion - 1);
    }

    // The next start, with this server's steps: the upgrade resumes at the held step and
    // ends with every step recorded and both numbers stamped.
    void expectTheNextStartToFinish()
    {
        UpgradeEnv e;
        e.system = &m_app->system();
        e.settingsFor = [this](const QString &n) { return m_app->databaseSettings(n); };
        e.log = &m_app->errorLog();
        e.targetVersion = kSchemaVersion;
        const UpgradeReport r = upgradeAccountSets(e);
        ASSERT_EQ(r.sets.size(), 1);
        EXPECT_FALSE(r.sets[0].failed || r.sets[0].skipped) << r.sets[0].error.toStdString();
        ASSERT_FALSE(r.sets[0].applied.isEmpty());
        EXPECT_EQ(r.sets[0].applied.first(), kHeldStep);
        EXPECT_TRUE(r.sets[0].stamped);
        QStringList all;
        for (const SchemaStep *step : SchemaRegistry::instance().steps(SchemaTarget::AccountSet))
            all << step->id;
        EXPECT_EQ(steps(), all.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(parties(), QStringLiteral("%1 x%2").arg(m_party).arg(kBills).toStdString());
        EXPECT_EQ(accountVersion(), kSchemaVersion);
        EXPECT_EQ(systemVersion(), kSchemaVersion);
    }

    QTemporaryDir m_home;
    std::unique_ptr<AppServer> m_app;
    QString m_setDb, m_party;
    int m_setId = 0;
    QByteArray m_out;
};

TEST_P(UpgradeCutTest, AServerKilledInADataStepLeavesTheSetAtItsLastWholeStepAndTheNextStartFinishes)
{
    QProcess child;
    startHeldUpgrade(child);
    if (HasFatalFailure())
        return;
    ::kill(pid_t(child.processId()), SIGKILL);
    child.waitForFinished(30000);
    m_out += child.readAllStandardOutput();
    EXPECT_FALSE(m_out.contains("UPGRADED")) << m_out.toStdString();
    if (GetParam() == db::Backend::PostgreSQL) {
        // The database server ends the killed process's sessions once it sees their
        // sockets closed; until then the held step's locks stand.
        auto set = openSet();
        ASSERT_TRUE(vendrel::testing::waitFor([&] {
            return set->scalar(QStringLiteral("select count(*) from pg_stat_activity where datname = "
                                              "current_database() and pid <> pg_backend_pid()"))
                       .toInt() == 0;
        }));
    }
    expectTheSetAtTheStepBefore();
    expectTheNextStartToFinish();
}

// The database server ends the upgrade's session to the set in the middle of the step
// (restarted, or an administrator's pg_terminate_backend): the step fails, is written
// to the error log with its set, and the next start finishes the upgrade.
TEST_P(UpgradeCutTest, AConnectionLostInADataStepIsLoggedAndTheNextStartFinishes)
{
    if (GetParam() != db::Backend::PostgreSQL)
        GTEST_SKIP() << "an embedded database has no connection to lose";
    QProcess child;
    startHeldUpgrade(child);
    if (HasFatalFailure())
        return;
    {
        auto killer = openSet();
        killer->scalar(QStringLiteral("select count(pg_terminate_backend(pid)) from pg_stat_activity where datname = "
                                      "current_database() and pid <> pg_backend_pid()"));
    }
    child.write("go\n");
    child.closeWriteChannel();
    ASSERT_TRUE(child.waitForFinished(120000));
    m_out += child.readAllStandardOutput();
    EXPECT_TRUE(m_out.contains("FAILED")) << m_out.toStdString();
    const QStringList lines = vendrel::server::testing::errorLogLines(m_app->errorLog());
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("错误代码：30001\t错误信息："))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(
        QStringLiteral("\t定位：%1\t帐套名称：断点帐套\t版本号：%2\t时间：").arg(kHeldStep).arg(kSchemaVersion - 1)))
        << lines[0].toStdString();
    expectTheSetAtTheStepBefore();
    expectTheNextStartToFinish();
}

INSTANTIATE_TEST_SUITE_P(Backends, UpgradeCutTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
