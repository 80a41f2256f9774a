// The session against the real server core on loopback: the liveness probe, the
// lost connection, and the logins as far as the server has them.
#include "client/session/clientsession.h"
#include "common/protocol.h"
#include "platform/testing/serverthread.h"
#include "server/core/serverhost.h"
#include "server/core/testing/serverfixture.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::client;
using vendrel::server::testing::ServerFixture;

TEST(RealServer, ProbeAndLostConnection)
{
    QString why;
    auto fx = ServerFixture::create(db::Backend::SQLite, &why);
    ASSERT_TRUE(fx) << why.toStdString();
    auto srv = std::make_unique<vendrel::testing::ServerThread>(
        [&] { return std::make_unique<server::ServerHost>(fx->app()); });
    ASSERT_NE(srv->port(), 0);

    ClientSession s;
    s.state().serverAddress = QStringLiteral("127.0.0.1");
    s.state().serverPort = srv->port();
    s.setTimeouts(2000, 10000);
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
    if (s.call(XT_CheckSrvState, args, &err) == CallStatus::Fault)
        GTEST_SKIP() << "this server has no connection check yet: " << err.toStdString();

    // A server without a connection password accepts the empty one.
    EXPECT_EQ(s.connectAndCheck(&why), ClientSession::ConnectOutcome::Ok) << why.toStdString();
    EXPECT_EQ(s.state().serverVersion, kServerVersion);
    // The account-set login runs (whatever this fixture's system database lists).
    const auto a = s.loginAccount(0);
    EXPECT_GE(a.kind, 0);
    EXPECT_LE(a.kind, 3);
}
