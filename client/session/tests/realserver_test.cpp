// The session against the real server core on loopback: the liveness probe, the
// lost connection, and the logins as far as the server has them.
#include "client/session/clientsession.h"
#include "client/session/netutil.h"
#include "common/protocol.h"
#include "platform/testing/serverthread.h"
#include "server/core/serverhost.h"
#include "server/core/testing/serverfixture.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::client;
using vendrel::server::testing::ServerFixture;

// Drives one ClientSession through connecting, probing and logging in against a server built from
// a ServerFixture. A server object is destroyed in mid-test to break the connection, and the next
// probe has to notice it and set connectionLost. The login test goes on with a second server over
// the same fixture, so login data written before the restart is there for the resume and the
// logout.
TEST(RealServer, ProbeAndLostConnection)
{
    QString why;
    auto fx = ServerFixture::create(db::Backend::SQLite, &why);
    ASSERT_TRUE(fx) << why.toStdString();
    // Held by pointer so that the test can end the server early with reset(). The factory refers
    // to fx, which is declared first and so outlives the thread.
    auto srv = std::make_unique<vendrel::testing::ServerThread>(
        [&] { return std::make_unique<server::ServerHost>(fx->app()); });
    ASSERT_NE(srv->port(), 0);

    ClientSession s;
    s.state().serverAddress = QStringLiteral("127.0.0.1");
    s.state().serverPort = srv->port();
    s.setTimeouts(2000, 10000);
    // No account set or operator is entered in this test: the probe has to answer on a connection
    // that is merely open.
    ASSERT_TRUE(s.open(&why)) << why.toStdString();
    EXPECT_TRUE(s.checkConnection());
    EXPECT_EQ(s.lastSrvResult, S_OK_);
    RowPacket names;
    EXPECT_FALSE(s.fetch(QStringLiteral("DSPNone"), &names));

    srv.reset();
    EXPECT_FALSE(s.checkConnection());
    EXPECT_TRUE(s.state().connectionLost);
}

TEST(RealServer, ConnectionCheckAndAccountSet)
{
    QString why;
    auto fx = ServerFixture::create(db::Backend::SQLite, &why);
    ASSERT_TRUE(fx) << why.toStdString();
    vendrel::testing::ServerThread srv([&] { return std::make_unique<server::ServerHost>(fx->app()); });
    ClientSession s;
    s.state().serverAddress = QStringLiteral("127.0.0.1");
    s.state().serverPort = srv.port();
    s.setTimeouts(2000, 10000);
    ASSERT_TRUE(s.open(&why)) << why.toStdString();
    QVariantList args{requestArray({QString(), QString()}), QVariant()};
    QString err;
    // Only a Fault skips the test. With another failing status it goes on, and the connectAndCheck
    // below reports it.
    if (s.call(XT_CheckSrvState, args, &err) == CallStatus::Fault)
        GTEST_SKIP() << "this server has no connection check yet: " << err.toStdString();

    // A server without a connection password accepts the empty one.
    EXPECT_EQ(s.connectAndCheck(&why), ClientSession::ConnectOutcome::Ok) << why.toStdString();
    EXPECT_EQ(s.state().serverVersion, kServerVersion);
    // The account-set login runs (whatever this fixture's system database lists).
    const auto a = s.loginAccount(0);
    // The fixture's account sets are not fixed here, so only the range of kind is checked, not the
    // status.
    EXPECT_GE(a.kind, 0);
    EXPECT_LE(a.kind, 3);
}

// A whole client login against the server's own login methods: check, account set,
// staff list, operator login, the server restarting (a new connection resumes the
// login without the password), logout.
TEST(RealServer, LoginResumeAfterRestartAndLogout)
{
    QString why;
    ServerFixture::Options o;
    o.openAccount = false;
    o.operatorIn = false;
    auto fx = ServerFixture::create(db::Backend::SQLite, o, &why);
    ASSERT_TRUE(fx) << why.toStdString();
    server::AppServer &app = fx->app();
    fx->prepareForLogin(QStringLiteral("it's"));
    // Called twice. Both hosts come from the same fixture, which keeps the login record across the
    // restart.
    auto startServer = [&] { return fx->startHost(); };
    auto srv = startServer();

    ClientSession s;
    auto &st = s.state();
    st.serverAddress = QStringLiteral("127.0.0.1");
    st.serverPort = srv->port();
    s.setTimeouts(2000, 10000);
    ASSERT_EQ(s.connectAndCheck(&why), ClientSession::ConnectOutcome::Ok) << why.toStdString();
    EXPECT_EQ(st.serverVersion, kServerVersion);
    const auto acc = s.loginAccount(0);
    ASSERT_EQ(acc.status, S_OK_) << acc.message.toStdString();
    EXPECT_EQ(acc.kind, 1);
    st.accountSetName = acc.name;

    QVector<ClientSession::Staff> staff;
    ASSERT_TRUE(s.staffList(&staff));
    ASSERT_FALSE(staff.isEmpty());
    EXPECT_EQ(staff[0].id, 1);

    // The token has to be in the state before loginRequest builds the request. The same token
    // later finds the login's row in xt_log.
    st.op.sessionToken = NewLoginToken();
    // A refused password must leave the connection usable, since the next login goes over the same
    // session.
    auto a = s.loginOperator(s.loginRequest(LoginAction::Login, 1, QStringLiteral("wrong"), staff[0].name, {}));
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.outcome, 2);
    a = s.loginOperator(s.loginRequest(LoginAction::Login, 1, QStringLiteral("it's"), staff[0].name, {}));
    ASSERT_EQ(a.status, S_OK_) << a.message.toStdString();
    EXPECT_TRUE(a.administrator);
    EXPECT_FALSE(a.resumeSecret.isEmpty());
    // loginOperator only returns its answer. resume() and logout() take no arguments, so the id,
    // secret and flag have to be stored in the state first.
    st.op.staffId = 1;
    st.op.name = staff[0].name;
    st.op.resumeSecret = a.resumeSecret;
    st.op.administrator = a.administrator;

    // The server restarts; the client finds the connection gone and comes back.
    srv.reset();
    EXPECT_FALSE(s.checkConnection());
    EXPECT_TRUE(st.connectionLost);
    srv = startServer();
    // The new host may listen on another port, so the address is completed again before
    // connecting.
    st.serverPort = srv->port();
    ASSERT_EQ(s.connectAndCheck(&why), ClientSession::ConnectOutcome::Ok) << why.toStdString();
    // The account set comes before the resume, and it is the set entered earlier rather than 0,
    // which names none.
    ASSERT_EQ(s.loginAccount(st.currentAccountSetId).status, S_OK_);
    const auto r = s.resume();
    EXPECT_EQ(r.status, S_OK_) << r.message.toStdString();
    EXPECT_TRUE(r.administrator);

    s.logout();
    // Exactly one closed row means that neither the refused password nor the resume left another
    // closed login under this token.
    EXPECT_EQ(app.system()
                  .scalar("select count(*) from xt_log where guid=? and loginstate=0 and logouttime is not null",
                          {st.op.sessionToken})
                  .toInt(),
              1);
}
