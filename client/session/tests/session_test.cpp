// The client session against a real server on loopback: the connection check and its
// outcomes, account-set and operator logins, the discount authorisation, logout, the
// liveness probe, the lost connection and the resume of the operator's login on a new
// connection, and a write whose answer comes after the client stopped waiting for it.
#include "client/session/clientsession.h"
#include "client/testing/liveserver.h"
#include "client/testing/scriptedcalls.h"
#include "common/protocol.h"
#include "server/core/appserver.h"
#include "server/core/frame.h"
#include "server/core/requestkeys.h"
#include "server/core/testing/serverfixture.h"

#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace vendrel;
using namespace vendrel::client;
using namespace vendrel::client::testing;

namespace {

// The server's staff: the administrator (1), 张三 of 销售部 in the group 销售 (whose
// password holds a quote) and 离职, who may not log in. The client's own session
// records what it sends.
class SessionTest : public LiveServerTest {
protected:
    void SetUp() override
    {
        LiveServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        sales = server->insert(QStringLiteral("insert into aa_department (name) values ('销售部')"), {},
                               QStringLiteral("departmentid"));
        zhang = server->addOperator(QStringLiteral("张三"), QStringLiteral("it's"),
                                    {QStringLiteral("2700202"), QStringLiteral("0101002")}, QStringLiteral("销售"));
        server->exec(QStringLiteral("update aa_staff set departmentid=?, lowdisc1=0.9, lowdisc2=0.85 where staffid=?"),
                     {sales, zhang});
        server->exec(QStringLiteral("insert into aa_staff (tablecode, name, loginflag) values ('9', '离职', 0)"));
        pointAt();
    }
    void pointAt(const QString &password = QString())
    {
        server->pointAt(s);
        s.state().connectionPassword = password;
    }
    bool loginAs(qint64 id, const QString &pwd)
    {
        s.state().op.sessionToken = QStringLiteral("{TOKEN-%1}").arg(id);
        const auto a = s.loginOperator(s.loginRequest(LoginAction::Login, id, pwd, QStringLiteral("x"), {}));
        lastLogin = a;
        if (a.status != S_OK_)
            return false;
        s.state().op.staffId = id;
        s.state().op.administrator = a.administrator;
        s.state().op.resumeSecret = a.resumeSecret;
        return true;
    }
    // Connected, into the first account set and logged in as 张三.
    void logInAsZhang()
    {
        ASSERT_EQ(s.connectAndCheck(), ClientSession::ConnectOutcome::Ok);
        const auto a = s.loginAccount(0);
        ASSERT_EQ(a.kind, 1);
        s.state().accountSetName = a.name;
        s.state().op.name = QStringLiteral("张三");
        ASSERT_TRUE(loginAs(zhang, QStringLiteral("it's")));
    }
    QVariantList lastSent(int dispid) { return s.calls().callsOf(dispid).last().args[0].toList(); }
    int closedLogins(const QString &token)
    {
        return server->system()
            .scalar(
                QStringLiteral("select count(*) from xt_log where guid=? and loginstate=0 and logouttime is not null"),
                {token})
            .toInt();
    }

    ScriptedSession s;
    ClientSession::OperatorAnswer lastLogin;
    qint64 sales = 0, zhang = 0;
};

TEST_P(SessionTest, ConnectionCheckOutcomes)
{
    EXPECT_EQ(s.connectAndCheck(), ClientSession::ConnectOutcome::Ok);
    EXPECT_TRUE(s.connected());
    EXPECT_EQ(s.state().serverVersion, kServerVersion);
    EXPECT_EQ(s.state().serverStarted, 1);
    ASSERT_EQ(s.calls().count(XT_CheckSrvState), 1);
    EXPECT_EQ(lastSent(XT_CheckSrvState).size(), 2) << "request bounds 0..1";

    // Each failure has its own outcome and leaves an unconnected session behind.
    server->setConnectionPassword(QStringLiteral("secret"));
    pointAt(QStringLiteral("SECRET"));
    EXPECT_EQ(s.connectAndCheck(), ClientSession::ConnectOutcome::BadPassword);
    EXPECT_FALSE(s.connected());
    EXPECT_FALSE(s.disp().bound());

    pointAt(QStringLiteral("secret"));
    server->fixture().app().setServiceStarted(false);
    EXPECT_EQ(s.connectAndCheck(), ClientSession::ConnectOutcome::ServiceStopped);
    EXPECT_FALSE(s.connected());
    server->fixture().app().setServiceStarted(true);
    server->stop();
    QString why;
    EXPECT_EQ(s.connectAndCheck(&why), ClientSession::ConnectOutcome::Unreachable);
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(s.connected());

    EXPECT_TRUE(ClientSession::connectMessage(ClientSession::ConnectOutcome::Unreachable)
                    .startsWith("连接服务器失败！\t\t\t\r\n"));
    EXPECT_EQ(ClientSession::connectMessage(ClientSession::ConnectOutcome::BadPassword),
              "您填写的服务器密码不正确，请重新输入！");
    EXPECT_EQ(ClientSession::connectMessage(ClientSession::ConnectOutcome::ServiceStopped),
              "服务器还未开启服务，请先开启！");
}

TEST_P(SessionTest, AccountSetsAndOperatorLogin)
{
    const int branch = server->addAccountSet(QStringLiteral("分公司"));
    ASSERT_EQ(s.connectAndCheck(), ClientSession::ConnectOutcome::Ok);

    // Several sets and none named: nothing entered; the list comes through DSPSrv.
    auto a = s.loginAccount(0);
    EXPECT_EQ(a.status, S_OK_);
    EXPECT_EQ(a.kind, 2);
    RowPacket sets;
    ASSERT_TRUE(s.accountSets(&sets));
    ASSERT_EQ(sets.rows.size(), 2);
    EXPECT_EQ(sets.value(1, "accountname").toString(), "分公司");
    a = s.loginAccount(branch);
    EXPECT_EQ(a.kind, 2);
    EXPECT_EQ(a.name, "分公司");
    // On to the first set, where the staff are.
    a = s.loginAccount(sets.value(0, "sysinfoid").toInt());
    ASSERT_EQ(a.status, S_OK_);
    s.state().accountSetName = a.name;

    // The staff list is served before anyone is in; other queries are not.
    QVector<ClientSession::Staff> staff;
    ASSERT_TRUE(s.staffList(&staff));
    ASSERT_EQ(staff.size(), 2);
    EXPECT_EQ(staff[1].name, "张三");
    RowPacket rows;
    EXPECT_FALSE(s.runQuery(20, QString(), &rows));
    // Whatever the condition, the staff query answers only the list's two columns.
    ASSERT_TRUE(s.runQuery(35, QStringLiteral(" a.staffid=%1").arg(zhang), &rows));
    EXPECT_EQ(rows.fields.size(), 2);

    // His work area in the twelve-digit codes of an imported region list.
    server->exec(QStringLiteral("update aa_staff set workproid=330000000000, workcityid=330100000000 where staffid=?"),
                 {zhang});
    // Wrong password, then the right one with a quote (sent doubled).
    EXPECT_FALSE(loginAs(zhang, QStringLiteral("its")));
    EXPECT_EQ(resultText(s.srvResult, 1), "该用户姓名或密码错误，请重新输入！");
    EXPECT_EQ(s.lastSrvResult, E_FAIL_);
    EXPECT_EQ(resultInt(s.srvResult, 0), 2) << "the outcome of a wrong password";
    ASSERT_TRUE(loginAs(zhang, QStringLiteral("it's")));
    const QVariantList sent = lastSent(XT_LoginOP);
    ASSERT_EQ(sent.size(), 10);
    EXPECT_EQ(sent[0].toString(), "1");
    EXPECT_EQ(sent[3].toString(), "it''s");
    EXPECT_EQ(sent[9].toString(), s.state().accountSetName);
    EXPECT_EQ(resultText(s.srvResult, 2), "销售");
    EXPECT_FALSE(s.state().op.administrator);
    EXPECT_EQ(lastLogin.provinceId, 330000000000LL);
    EXPECT_EQ(lastLogin.cityId, 330100000000LL);

    s.readOperatorRecord();
    EXPECT_EQ(s.state().op.departmentId, sales);
    EXPECT_EQ(s.state().op.departmentName, "销售部");
    EXPECT_DOUBLE_EQ(s.state().op.lowDiscount2, 0.85);

    // Discount authorisation by an administrator, password with a quote passed doubled.
    const auto acc = s.discAccredit(LiveServer::kAdministrator, LiveServer::kAdminPassword);
    EXPECT_EQ(acc.status, S_OK_);
    EXPECT_TRUE(acc.administrator);
    EXPECT_EQ(s.discAccredit(zhang, QStringLiteral("it's")).rightCodes, "2700202-0101002");
    EXPECT_EQ(lastSent(XT_DiscAccredit)[1].toString(), "it''s");
    EXPECT_NE(s.discAccredit(zhang, QStringLiteral("nope")).status, S_OK_);

    // Logout closes the login record of the token.
    s.logout();
    EXPECT_EQ(closedLogins(QStringLiteral("{TOKEN-%1}").arg(zhang)), 1);
    const QVariantList out = lastSent(XT_LoginOP);
    EXPECT_EQ(out.size(), 10);
    EXPECT_EQ(out[0].toString(), "-1");
    EXPECT_EQ(out[7].toString(), QStringLiteral("{TOKEN-%1}").arg(zhang));
    EXPECT_EQ(out[3].toString(), "") << "a logout carries no password";
}

TEST_P(SessionTest, LostConnectionAndResumeOnANewConnection)
{
    ASSERT_NO_FATAL_FAILURE(logInAsZhang());
    // The liveness probe answers; a provider the server does not have hands out nothing.
    EXPECT_TRUE(s.checkConnection());
    EXPECT_EQ(s.lastSrvResult, S_OK_);
    EXPECT_FALSE(s.state().connectionLost);
    RowPacket none;
    EXPECT_FALSE(s.fetch(QStringLiteral("DSPNone"), &none));

    // The server goes away and comes back (on a port of its own).
    server->stop();
    EXPECT_FALSE(s.checkConnection());
    EXPECT_TRUE(s.state().connectionLost);
    EXPECT_THROW(s.loginAccount(0), ServerCallError);
    server->restart();
    pointAt();

    ASSERT_EQ(s.connectAndCheck(), ClientSession::ConnectOutcome::Ok);
    ASSERT_EQ(s.loginAccount(s.state().currentAccountSetId).status, S_OK_);
    const auto r = s.resume();
    EXPECT_EQ(r.status, S_OK_) << r.message.toStdString();
    EXPECT_EQ(r.roleText, "销售");
    const QVariantList sent = lastSent(XT_LoginOP);
    EXPECT_EQ(sent[0].toString(), "4");
    EXPECT_EQ(sent[1].toString(), QString::number(zhang));
    EXPECT_EQ(sent[3].toString(), "") << "a resume sends no password";
    EXPECT_EQ(sent[7].toString(), QStringLiteral("{TOKEN-%1}").arg(zhang));
    EXPECT_EQ(sent[8].toString(), s.state().op.resumeSecret);
    // Served again after the resume.
    RowPacket rows;
    EXPECT_TRUE(s.runQuery(35, QStringLiteral(" a.staffid=%1").arg(zhang), &rows));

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

TEST_P(SessionTest, WorkerThreadCallsKeepTheirOwnResult)
{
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

// A write the server is still running when the client stops waiting for it: the caller
// is told the answer never came (not that the write failed, since it may be carried out)
// and the connection is closed, so that the late answer is never read as another call's.
// The operator's login goes on on a new connection while the server still runs the
// write, and the write sent again is carried out once: it waits for the first and
// answers what the first answered.
TEST_P(SessionTest, AWriteAnsweredAfterTheClientsTimeOutIsCarriedOutOnceWhenSentAgain)
{
    // The short wait holds only on the connection of the write that is kept waiting; it
    // is long enough that the login calls before the write meet it on a loaded machine.
    s.setTimeouts(15000, 15000);
    ASSERT_NO_FATAL_FAILURE(logInAsZhang());

    std::promise<void> inside;
    std::promise<void> go;
    std::shared_future<void> released = go.get_future().share();
    std::once_flag entered, opened;
    const auto release = [&] { std::call_once(opened, [&] { go.set_value(); }); };
    std::atomic<int> runs{0};
    auto &methods = server::MethodRegistry::instance();
    const server::MethodFn saved = methods.replace(AA_Insert1, [&](server::CallContext &c) {
        server::Result res(1);
        const qint32 st = server::runWrite(
            c, server::WriteSpec{.errorCode = 1, .defaultText = QStringLiteral("保存失败！")},
            [&](server::WriteTx &tx) {
                ++runs;
                res.set(1, tx.db().insert(QStringLiteral("insert into aa_worktype (name) values ('慢')"), {},
                                          QStringLiteral("worktypeid")));
                std::call_once(entered, [&] { inside.set_value(); });
                released.wait();
            });
        res.set(0, c.message);
        c.answer(1, res);
        return st;
    });
    auto &answers = server->fixture().app().requestAnswers();
    struct Restore {
        std::function<void()> f;
        ~Restore() { f(); }
    } restore{[&] {
        release();
        answers.setBeforeKeyedWrite({});
        methods.replace(AA_Insert1, saved);
    }};

    AppSrvDisp disp(&s);
    const QVariant request = requestArray({QStringLiteral("慢")});
    QVariant in = request, result;
    try {
        disp.AA_Insert1(in, result);
        ADD_FAILURE() << "answered while the server still holds the write";
    } catch (const ServerCallError &e) {
        EXPECT_EQ(e.status(), CallStatus::Broken) << e.text().toStdString();
    }
    EXPECT_FALSE(s.connected());
    ASSERT_EQ(inside.get_future().wait_for(std::chrono::minutes(1)), std::future_status::ready);

    // Connected again while the server still runs the first.
    s.setTimeouts(15000, 60000);
    ASSERT_EQ(s.connectAndCheck(), ClientSession::ConnectOutcome::Ok);
    ASSERT_EQ(s.loginAccount(s.state().currentAccountSetId).status, S_OK_);
    const auto r = s.resume();
    ASSERT_EQ(r.status, S_OK_) << r.message.toStdString();
    EXPECT_EQ(runs.load(), 1);

    // Sent again: the first goes on once the second has begun its write.
    answers.setBeforeKeyedWrite(release);
    in = request;
    result = QVariant();
    EXPECT_EQ(disp.AA_Insert1(in, result), S_OK_) << resultText(result, 0).toStdString();
    EXPECT_EQ(runs.load(), 1);
    const QVariant written = server->scalar(QStringLiteral("select worktypeid from aa_worktype where name='慢'"));
    EXPECT_EQ(resultInt(result, 1), written.toLongLong());
    EXPECT_EQ(server->scalar(QStringLiteral("select count(*) from aa_worktype where name='慢'")).toInt(), 1);
}

VENDREL_LIVE_BACKENDS(SessionTest);

} // namespace
