// A server process killed (SIGKILL) in the middle of a long bill save leaves the
// account set with the whole bill or none of it, on both backends, and the database
// goes on serving. The save runs in a child process: this test executable started
// again with the child test below, which finds its database in the environment. The
// child holds its save in the middle and says so; the kill follows that word, never
// a guess at how long a save takes.
#include "bill_fixture.h"
#include "platform/testing/childtest.h"

#include "server/core/appserver.h"
#include "server/core/dispatcher.h"
#include "server/core/session.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>

using namespace billtest;

namespace {

const char *const kChildEnv = "VENDREL_BILL_CRASH_CHILD";
constexpr int kRows = 200;

// The child: one save of kRows rows on the database named in the environment,
// announced on stdout before it starts; the row in the middle holds the save.
TEST(BillCrashChild, SaveSlowly)
{
    const QStringList env = qEnvironmentVariable(kChildEnv).split(QLatin1Char('\n'));
    if (env.size() < 8)
        GTEST_SKIP() << "runs only as the child of the kill test";
    QTemporaryDir home;
    ServerOptions opt;
    opt.home = home.path();
    opt.dbServer.backend = env[0] == QLatin1String("pg") ? db::Backend::PostgreSQL : db::Backend::SQLite;
    opt.dbServer.path = env[1];
    opt.dbServer.host = env[2];
    opt.dbServer.port = env[3].toInt();
    opt.dbServer.user = env[4];
    opt.dbServer.password = env[5];
    opt.systemDbName = env[7];
    AppServer app(opt);
    Dispatcher dispatcher(app);
    Session s(app, 1, QStringLiteral("127.0.0.1"), 40000);
    s.objectCreated = true;
    s.openAccount(app.databaseSettings(env[6]), 1, env[6]);
    s.stage = Session::Stage::OperatorIn;
    s.operatorId = 1;
    registerTestKinds();
    QStringList rows;
    for (int i = 0; i < kRows; ++i)
        rows << insertedRow("goods,qty", QStringLiteral("'%1',%2").arg(i == kRows / 2 ? "HOLD" : "G").arg(i));
    QVariantList args{texts(header(bills::Purchasing, kTestKind, 1, 0, "name", "'长单'", kRows, 0, 0, 0)),
                      texts(rows << QString()), texts({QString()}), texts({QString()}), QVariant()};
    std::printf("SAVING\n");
    std::fflush(stdout);
    dispatcher.invoke(s, AA_EditBill, args);
    std::printf("SAVED\n");
    std::fflush(stdout);
}

class BillCrashTest : public BillFixture {};

TEST_P(BillCrashTest, KilledMidSaveLeavesTheWholeBillOrNone)
{
    const db::ConnectionSettings &srv = fx->app().options().dbServer;
    const QStringList env = {srv.backend == db::Backend::PostgreSQL ? QStringLiteral("pg") : QStringLiteral("sqlite"),
                             srv.path, srv.host, QString::number(srv.port), srv.user, srv.password, fx->accountDbName(),
                             fx->app().options().systemDbName};
    QProcess child;
    ASSERT_TRUE(vendrel::testing::startChildTest(child, QStringLiteral("BillCrashChild.SaveSlowly"),
                                                 {{QString::fromLatin1(kChildEnv), env.join(QLatin1Char('\n'))}}));
    QByteArray out = vendrel::testing::readUntil(child, "HOLDING", 120000);
    ASSERT_TRUE(out.contains("HOLDING")) << out.toStdString() << child.readAllStandardError().toStdString();
    ASSERT_EQ(child.state(), QProcess::Running) << "the save ended before the kill";
    ::kill(pid_t(child.processId()), SIGKILL);
    child.waitForFinished(10000);
    out += child.readAllStandardOutput();
    EXPECT_FALSE(out.contains("SAVED"));

    const qint64 bills = count("select count(*) from tb_bill");
    const qint64 rows = count("select count(*) from tb_billrow");
    EXPECT_TRUE((bills == 0 && rows == 0) || (bills == 1 && rows == kRows)) << bills << " bills, " << rows << " rows";
    // The database serves the next save.
    const Answer a = save(header(bills::Purchasing, kTestKind, 1, 0, "name", "'下一张'", 1, 0, 0, 0),
                          insertedRow("goods,qty", "'A',1"));
    EXPECT_EQ(a.status, S_OK_) << dump().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, BillCrashTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
