// The client session against a server on loopback: the connection check and its
// outcomes, account-set and operator logins, logout, the lost connection and the
// resume of the operator's login on a new connection.
#include "client/session/clientsession.h"
#include "client/session/tests/fakeserver.h"
#include "common/protocol.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace vendrel;
using namespace vendrel::client;
using vendrel::testing::FakeServer;

namespace {
std::unique_ptr<FakeServer> makeServer()
{
    auto s = std::make_unique<FakeServer>();
    s->accountSets = {{1, QStringLiteral("总公司"), 93}};
    s->staff = {
        {1, QStringLiteral("管理员"), QStringLiteral("admin"), true, {}, {}, true, 3, QStringLiteral("办公室"), 0.8, 0.7},
        {2, QStringLiteral("张三"), QStringLiteral("it's"), false, QStringLiteral("销售"), QStringLiteral("2700202-0101002"),
         true, 5, QStringLiteral("销售部"), 0.9, 0.85},
        {3, QStringLiteral("离职"), std::nullopt, false, {}, {}, false},
    };
    EXPECT_TRUE(s->start());
    return s;
}

void pointAt(ClientSession &s, const FakeServer &srv, const QString &pwd = QStringLiteral("secret"))
{
    s.state().serverAddress = QStringLiteral("127.0.0.1");
    s.state().serverPort = srv.port();
    s.state().connectionPassword = pwd;
    s.setTimeouts(2000, 5000);
}

bool loginAs(ClientSession &s, qint64 id, const QString &pwd)
{
    s.state().op.sessionToken = QStringLiteral("{TOKEN-%1}").arg(id);
    const auto a = s.loginOperator(s.loginRequest(LoginAction::Login, id, pwd, QStringLiteral("x"), {}));
    if (a.status != S_OK_)
        return false;
    s.state().op.staffId = id;
    s.state().op.administrator = a.administrator;
    s.state().op.resumeSecret = a.resumeSecret;
    return true;
}
} // namespace

TEST(ClientSession, ConnectionCheckOutcomes)
{
    auto srv = makeServer();
    ClientSession s;
    pointAt(s, *srv);
    EXPECT_EQ(s.connectAndCheck(), ClientSession::ConnectOutcome::Ok);
    EXPECT_TRUE(s.connected());
    EXPECT_EQ(s.state().serverVersion, 2013111301);
    EXPECT_EQ(s.state().serverStarted, 1);
    ASSERT_EQ(srv->callsOf(XT_CheckSrvState).size(), 1);
    EXPECT_EQ(srv->callsOf(XT_CheckSrvState)[0].args[0].toList().size(), 2) << "request bounds 0..1";

    // Each failure has its own outcome and leaves an unconnected session behind.
    pointAt(s, *srv, QStringLiteral("SECRET"));
    EXPECT_EQ(s.connectAndCheck(), ClientSession::ConnectOutcome::BadPassword);
    EXPECT_FALSE(s.connected());
    EXPECT_FALSE(s.disp().bound());

    pointAt(s, *srv);
    {
        std::lock_guard l(srv->lock());
        srv->started = false;
    }
    EXPECT_EQ(s.connectAndCheck(), ClientSession::ConnectOutcome::ServiceStopped);
    EXPECT_FALSE(s.connected());
    {
        std::lock_guard l(srv->lock());
        srv->started = true;
    }
    const quint16 port = srv->port();
    srv->stop();
    s.state().serverPort = port;
    QString why;
    EXPECT_EQ(s.connectAndCheck(&why), ClientSession::ConnectOutcome::Unreachable);
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(s.connected());

    EXPECT_TRUE(ClientSession::connectMessage(ClientSession::ConnectOutcome::Unreachable).startsWith("连接服务器失败！\t\t\t\r\n"));
    EXPECT_EQ(ClientSession::connectMessage(ClientSession::ConnectOutcome::BadPassword), "您填写的服务器密码不正确，请重新输入！");
    EXPECT_EQ(ClientSession::connectMessage(ClientSession::ConnectOutcome::ServiceStopped), "服务器还未开启服务，请先开启！");
}

TEST(ClientSession, AccountSetsAndOperatorLogin)
{
    auto srv = makeServer();
    srv->accountSets.append({7, QStringLiteral("分公司"), 93});
    ClientSession s;
    pointAt(s, *srv);
    ASSERT_EQ(s.connectAndCheck(), ClientSession::ConnectOutcome::Ok);

    // Several sets and none named: nothing entered; the list comes through DSPSrv.
    auto a = s.loginAccount(0);
    EXPECT_EQ(a.status, S_OK_);
    EXPECT_EQ(a.kind, 2);
    RowPacket sets;
    ASSERT_TRUE(s.accountSets(&sets));
    ASSERT_EQ(sets.rows.size(), 2);
    EXPECT_EQ(sets.value(1, "accountname").toString(), "分公司");
    a = s.loginAccount(7);
    EXPECT_EQ(a.kind, 2);
    EXPECT_EQ(a.name, "分公司");
    s.state().accountSetName = a.name;

    // The staff list is served before anyone is in; other queries are not.
    QVector<ClientSession::Staff> staff;
    ASSERT_TRUE(s.staffList(&staff));
    ASSERT_EQ(staff.size(), 2);
    EXPECT_EQ(staff[1].name, "张三");
    RowPacket rows;
    EXPECT_FALSE(s.runQuery(35, QStringLiteral(" a.staffid=2"), &rows));

    // Wrong password, then the right one with a quote (sent doubled).
    EXPECT_FALSE(loginAs(s, 2, QStringLiteral("its")));
    EXPECT_EQ(resultText(s.srvResult, 1), "该用户姓名或密码错误，请重新输入！");
    EXPECT_EQ(s.lastSrvResult, E_FAIL_);
    ASSERT_TRUE(loginAs(s, 2, QStringLiteral("it's")));
    const QVariantList sent = srv->callsOf(XT_LoginOP).last().args[0].toList();
    ASSERT_EQ(sent.size(), 10);
    EXPECT_EQ(sent[0].toString(), "1");
    EXPECT_EQ(sent[3].toString(), "it''s");
    EXPECT_EQ(sent[9].toString(), "分公司");
    EXPECT_EQ(resultText(s.srvResult, 2), "销售");
    EXPECT_FALSE(s.state().op.administrator);

    s.readOperatorRecord();
    EXPECT_EQ(s.state().op.departmentId, 5);
    EXPECT_EQ(s.state().op.departmentName, "销售部");
    EXPECT_DOUBLE_EQ(s.state().op.lowDiscount2, 0.85);

    // Discount authorisation by an administrator, password with a quote passed doubled.
    const auto acc = s.discAccredit(1, QStringLiteral("admin"));
    EXPECT_EQ(acc.status, S_OK_);
    EXPECT_TRUE(acc.administrator);
    EXPECT_EQ(s.discAccredit(2, QStringLiteral("it's")).rightCodes, "2700202-0101002");
    EXPECT_EQ(srv->callsOf(XT_DiscAccredit).last().args[0].toList()[1].toString(), "it''s");
    EXPECT_NE(s.discAccredit(2, QStringLiteral("nope")).status, S_OK_);

    // Logout closes the login record of the token.
    s.logout();
    const auto recs = srv->loginRecords();
    ASSERT_EQ(recs.size(), 1);
    EXPECT_FALSE(recs[0].open);
    const QVariantList out = srv->callsOf(XT_LoginOP).last().args[0].toList();
    EXPECT_EQ(out.size(), 10);
    EXPECT_EQ(out[0].toString(), "-1");
    EXPECT_EQ(out[7].toString(), "{TOKEN-2}");
    EXPECT_EQ(out[3].toString(), "") << "a logout carries no password";
}

TEST(ClientSession, LostConnectionAndResumeOnANewConnection)
{
    auto srv = makeServer();
    ClientSession s;
    pointAt(s, *srv);
    ASSERT_EQ(s.connectAndCheck(), ClientSession::ConnectOutcome::Ok);
    const auto a = s.loginAccount(0);
    ASSERT_EQ(a.kind, 1);
    s.state().accountSetName = a.name;
    s.state().op.name = QStringLiteral("张三");
    ASSERT_TRUE(loginAs(s, 2, QStringLiteral("it's")));
    EXPECT_TRUE(s.checkConnection());
    EXPECT_FALSE(s.state().connectionLost);

    // The server goes away and comes back on the same port.
    srv->stop();
    EXPECT_FALSE(s.checkConnection());
    EXPECT_TRUE(s.state().connectionLost);
    EXPECT_THROW(s.loginAccount(0), ServerCallError);
    ASSERT_TRUE(srv->start());

    ASSERT_EQ(s.connectAndCheck(), ClientSession::ConnectOutcome::Ok);
    ASSERT_EQ(s.loginAccount(s.state().currentAccountSetId).status, S_OK_);
    const auto r = s.resume();
    EXPECT_EQ(r.status, S_OK_) << r.message.toStdString();
    EXPECT_EQ(r.roleText, "销售");
    const QVariantList sent = srv->callsOf(XT_LoginOP).last().args[0].toList();
    EXPECT_EQ(sent[0].toString(), "4");
    EXPECT_EQ(sent[1].toString(), "2");
    EXPECT_EQ(sent[3].toString(), "") << "a resume sends no password";
    EXPECT_EQ(sent[7].toString(), "{TOKEN-2}");
    EXPECT_EQ(sent[8].toString(), "resume-1");
    // Served again after the resume.
    RowPacket rows;
    EXPECT_TRUE(s.runQuery(35, QStringLiteral(" a.staffid=2"), &rows));

    // The token alone does not resume a login.
    const QString secret = s.state().op.resumeSecret;
    s.state().op.resumeSecret = QStringLiteral("guessed");
    ASSERT_EQ(s.connectAndCheck(), ClientSession::ConnectOutcome::Ok);
    s.loginAccount(0);
    EXPECT_NE(s.resume().status, S_OK_);
    s.state().op.resumeSecret = secret;
    ASSERT_EQ(s.connectAndCheck(), ClientSession::ConnectOutcome::Ok);
    s.loginAccount(0);
    ASSERT_EQ(s.resume().status, S_OK_);

    // After a logout the token no longer resumes.
    s.logout();
    ASSERT_EQ(s.connectAndCheck(), ClientSession::ConnectOutcome::Ok);
    s.loginAccount(0);
    EXPECT_NE(s.resume().status, S_OK_);
}

TEST(ClientSession, WorkerThreadCallsKeepTheirOwnResult)
{
    auto srv = makeServer();
    ClientSession s;
    pointAt(s, *srv);
    ASSERT_EQ(s.connectAndCheck(), ClientSession::ConnectOutcome::Ok);
    s.lastSrvResult = 12345;
    const QVariant mine = s.srvResult;
    std::atomic<int> ok{0};
    std::thread t([&] {
        AppSrvDisp d(&s);
        for (int i = 0; i < 50; ++i) {
            QVariant result;
            try {
                if (d.XT_LoginAccount(0, result) == S_OK_ && resultInt(result, 0) == 1)
                    ++ok;
            } catch (const ServerCallError &) {
            }
        }
    });
    for (int i = 0; i < 50; ++i)
        s.checkConnection();
    t.join();
    EXPECT_EQ(ok.load(), 50);
    EXPECT_EQ(s.srvResult, mine) << "the worker's calls touched the main thread's result";
}
