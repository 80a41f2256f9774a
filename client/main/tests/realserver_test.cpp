// The main window over a real login to the server core on loopback: the settings and
// company reads, the tool bar query, the notice poll and the reminders go over the
// wire as the window sends them.
#include "client/main/mainwindow.h"
#include "client/main/navigationpage.h"
#include "client/main/sessionsettings.h"
#include "client/session/clientsession.h"
#include "client/session/localfiles.h"
#include "client/session/netutil.h"
#include "common/protocol.h"
#include "mainfixture.h"
#include "platform/testing/serverthread.h"
#include "server/core/testing/serverfixture.h"

#include <QToolBar>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::client;
using vendrel::server::testing::ServerFixture;

TEST(MainWindowRealServer, OpensAfterARealLogin)
{
    QString why;
    ServerFixture::Options o;
    o.openAccount = false;
    o.operatorIn = false;
    auto fx = ServerFixture::create(db::Backend::SQLite, o, &why);
    ASSERT_TRUE(fx) << why.toStdString();
    fx->prepareForLogin(QStringLiteral("pw"));
    const auto host = fx->startHost();
    vendrel::testing::ServerThread &srv = *host;

    QTemporaryDir dir;
    LocalFiles files(dir.path(), dir.filePath(QStringLiteral("secrets")));
    ClientSession s;
    auto &st = s.state();
    st.programFolder = dir.path();
    st.serverAddress = QStringLiteral("127.0.0.1");
    st.serverPort = srv.port();
    s.setTimeouts(2000, 10000);
    ASSERT_EQ(s.connectAndCheck(&why), ClientSession::ConnectOutcome::Ok) << why.toStdString();
    const auto acc = s.loginAccount(0);
    ASSERT_EQ(acc.status, S_OK_) << acc.message.toStdString();
    st.accountSetName = acc.name;
    st.op.sessionToken = NewLoginToken();
    const auto a = s.loginOperator(s.loginRequest(LoginAction::Login, 1, QStringLiteral("pw"), QStringLiteral("x"), {}));
    ASSERT_EQ(a.status, S_OK_) << a.message.toStdString();
    st.op.staffId = 1;
    st.op.name = QStringLiteral("管理员");
    st.op.roleText = a.roleText;
    st.op.rightCodes = a.rightCodes;
    st.op.administrator = a.administrator;
    st.op.resumeSecret = a.resumeSecret;

    vendrel::client::testing::Messages msgs;
    TForm_main::Options opt;
    opt.showLoadingWindow = false;
    {
        TForm_main w(s, files, opt);
        w.show();
        // The settings row and the company record were read; nothing was shown.
        EXPECT_TRUE(msgs.texts().isEmpty()) << msgs.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(w.statusText(1), QStringLiteral("帐套：") + acc.name);
        ASSERT_NE(w.navigationPage(), nullptr);
        EXPECT_TRUE(w.itemVisible(QStringLiteral("N225")));
        // No message waits: the poll is silent.
        w.MailTMTimer();
        EXPECT_TRUE(msgs.texts().isEmpty());
        EXPECT_EQ(s.checkConnection(), true);
    }
    s.logout();
    EXPECT_TRUE(fx->errorLogLines().isEmpty()) << fx->errorLogLines().join(QLatin1Char('\n')).toStdString();
}
