// The start-up from the local files to the main window, headless, against a real
// server on loopback: a fresh and a configured client, a wrong connection password, a
// stopped service, newer and older clients, several account sets, a cancelled login,
// the lock and unlock, the exit with the logout, the settings dialog and the operator
// preselected in the login dialog.
#include "client/login/dialogs.h"
#include "client/login/shell.h"
#include "client/login/tests/dialogdriver.h"
#include "client/testing/liveserver.h"
#include "client/testing/scriptedcalls.h"
#include "common/protocol.h"
#include "server/core/testing/serverfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>

using namespace vendrel;
using namespace vendrel::client;
using vendrel::client::testing::LiveServer;
using vendrel::client::testing::LiveServerTest;
using vendrel::client::testing::ScriptedSession;
using vendrel::testing::as;
using vendrel::testing::MessageRecorder;
using vendrel::testing::ModalDriver;

namespace {

// A real server with the connection password "secret" and the administrator as its
// only operator; the start-up runs on a session of the test's own.
class Startup : public LiveServerTest {
protected:
    void SetUp() override
    {
        LiveServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        server->setConnectionPassword(QStringLiteral("secret"));
        files = std::make_unique<LocalFiles>(dir.path() + "/clt", dir.path() + "/secrets");
        s.setTimeouts(5000, 60000);
    }
    void TearDown() override
    {
        delete main;
        setMainWindowFactory({});
        setMainWindow(nullptr);
        LiveServerTest::TearDown();
    }
    // A client whose config.db already points at the test server.
    void configure(const QString &pwd = QStringLiteral("secret"))
    {
        files->open();
        SrvConfigRow row;
        row.srvAdr = QStringLiteral("127.0.0.1");
        row.port = server->port();
        row.connPwd = pwd;
        files->writeSrvConfig(row);
    }
    StartupEnd run(int graceMs = 0)
    {
        StartupOptions o;
        o.showSplash = splash;
        o.firstConnectGraceMs = graceMs;
        o.pauseBeforeRetry = pauseBeforeRetry;
        o.post = [](const QString &) { return QString(); };
        return RunStartup(s, *files, o, &main);
    }
    static ModalDriver::Handler login(qint64 id, const QString &pwd)
    {
        return [id, pwd](QWidget *w) {
            auto *d = as<UserLoginDialog>(w);
            if (!d)
                return false;
            if (d->operatorBox()->isEnabled())
                d->operatorBox()->setCurrentIndex(d->operatorBox()->findData(id));
            d->passwordEdit()->setText(pwd);
            d->okButton()->click();
            return !d->isVisible();
        };
    }
    static ModalDriver::Handler loginAdministrator()
    {
        return login(LiveServer::kAdministrator, LiveServer::kAdminPassword);
    }
    static ModalDriver::Handler cancel()
    {
        return [](QWidget *w) {
            for (auto *b : w->findChildren<QPushButton *>())
                if (b->text().startsWith(QStringLiteral("取消"))) {
                    b->click();
                    return true;
                }
            return false;
        };
    }

    QTemporaryDir dir;
    std::unique_ptr<LocalFiles> files;
    ScriptedSession s;
    MessageRecorder msgs;
    ModalDriver drive;
    QWidget *main = nullptr;
    std::function<void()> pauseBeforeRetry; // the client's pause between its first connection's attempts
    bool splash = false;
};

bool splashShown()
{
    for (const QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowFlags().testFlag(Qt::SplashScreen))
            return true;
    return false;
}

} // namespace

TEST_P(Startup, ConfiguredClientReachesTheMainWindow)
{
    configure();
    drive.then(loginAdministrator());
    ASSERT_EQ(run(), StartupEnd::MainWindow) << msgs.texts().join("|").toStdString();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->windowTitle(), "Norvale客户端v3.3");
    EXPECT_TRUE(msgs.shown.isEmpty()) << msgs.texts().join("|").toStdString();
    const auto &st = s.state();
    EXPECT_TRUE(st.serverConnected);
    EXPECT_TRUE(st.mainWindowUp);
    EXPECT_EQ(st.accountSetName, "演示帐套");
    EXPECT_EQ(st.op.name, "系统管理员");
    EXPECT_EQ(st.welcomeText1, "欢迎使用");
    EXPECT_EQ(dialogOwner(s), main);
}

TEST_P(Startup, FreshClientGetsTheSettingsDialogAndSavesWhatPassed)
{
    // Nothing stored: the client looks for a server on this computer's port 3002;
    // whatever answers there, the test server is then entered in the dialog.
    files->open();
    files->ensurePort();
    SrvConfigRow row;
    row.srvAdr = QStringLiteral("127.0.0.1");
    row.port = 1; // nothing listens on port 1
    files->writeSrvConfig(row);
    drive.then([this](QWidget *w) {
        auto *d = as<SrvConfigDialog>(w);
        if (!d)
            return false;
        d->addressEdit()->setText("127.0.0.1");
        d->passwordEdit()->setText("secret");
        d->portEdit()->setText(QString::number(server->port()));
        d->okButton()->click();
        return true;
    });
    drive.then(loginAdministrator());
    ASSERT_EQ(run(), StartupEnd::MainWindow) << msgs.texts().join("|").toStdString();
    ASSERT_FALSE(msgs.shown.isEmpty());
    EXPECT_TRUE(msgs.shown.first().text.startsWith("连接服务器失败！"));
    EXPECT_EQ(msgs.shown.first().caption, "提示");
    EXPECT_EQ(files->readSrvConfig()->port.value_or(0), server->port());
    EXPECT_EQ(files->readSrvConfig()->connPwd, "secret");
}

TEST_P(Startup, AServerStillStartingIsWaitedFor)
{
    configure();
    server->stop();
    // The server starts listening once the client's first attempt found nothing there.
    // The splash ("正在连接服务器......") stays up while the client waits, and is gone
    // before the login.
    splash = true;
    int pauses = 0;
    bool splashWhileWaiting = false, splashAtLogin = true;
    pauseBeforeRetry = [&] {
        splashWhileWaiting = splashShown();
        if (pauses++ == 0)
            server->restart();
    };
    drive.then([&](QWidget *w) {
        splashAtLogin = splashShown();
        return loginAdministrator()(w);
    });
    const StartupEnd end = run(60000);
    EXPECT_EQ(end, StartupEnd::MainWindow) << msgs.texts().join("|").toStdString();
    EXPECT_EQ(pauses, 1) << "the first attempt failed, the second reached the server";
    EXPECT_TRUE(msgs.shown.isEmpty());
    EXPECT_TRUE(splashWhileWaiting);
    EXPECT_FALSE(splashAtLogin);
}

TEST_P(Startup, EmptySettingsGetPort3002)
{
    files->open();
    ReadSettingsAndLocateServer(s, *files, [](const QString &) { return QString(); });
    EXPECT_EQ(s.state().serverPort, 3002);
    EXPECT_EQ(files->readSrvConfig()->port.value_or(0), 3002);
    EXPECT_EQ(s.state().serverAddress, "127.0.0.1") << "no address: the server on this computer";
    EXPECT_FALSE(s.state().localHostName.isEmpty());
}

TEST_P(Startup, WrongPasswordOrStoppedServiceOfferTheSettingsAndEndOnCancel)
{
    configure(QStringLiteral("old-password"));
    drive.then(cancel());
    EXPECT_EQ(run(), StartupEnd::Ended);
    EXPECT_EQ(msgs.shown.value(0).text, "您填写的服务器密码不正确，请重新输入！");
    EXPECT_FALSE(s.connected());
    EXPECT_EQ(main, nullptr);

    msgs.shown.clear();
    configure();
    server->fixture().app().setServiceStarted(false);
    drive.then(cancel());
    EXPECT_EQ(run(), StartupEnd::Ended);
    EXPECT_EQ(msgs.shown.value(0).text, "服务器还未开启服务，请先开启！");
    EXPECT_FALSE(s.connected());
}

// A server address that cannot be had (a host name that does not resolve, a directory
// service that gives none) fails the connection, although a server listens on this
// computer at the stored port with the stored password.
TEST_P(Startup, NoServerAddressReachesNoServer)
{
    struct Case {
        const char *name;
        QString srvAdr;
        bool directory;
    };
    const Case cases[] = {
        {"name that does not resolve", QStringLiteral("no-such-host.invalid"), false},
        {"directory that knows no address", QStringLiteral("127.0.0.1"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        configure();
        SrvConfigRow row = *files->readSrvConfig();
        row.srvAdr = c.srvAdr;
        row.ipService = c.directory;
        row.userId = QStringLiteral("shop1");
        files->writeSrvConfig(row);
        files->ini().setValue(QStringLiteral("Service/DirectoryUrl"), QStringLiteral("https://ip.example.com"));
        files->ini().sync();
        msgs.shown.clear();
        drive.then(cancel());
        EXPECT_EQ(run(), StartupEnd::Ended);
        EXPECT_TRUE(msgs.shown.value(0).text.startsWith("连接服务器失败！")) << msgs.texts().join("|").toStdString();
        EXPECT_EQ(s.calls().count(XT_CheckSrvState), 0);
        EXPECT_FALSE(s.connected());
        EXPECT_EQ(main, nullptr);
        EXPECT_TRUE(drive.idle());
        EXPECT_EQ(s.state().directoryUrl, "https://ip.example.com") << "where a reconnect would ask";
        s.calls().clear();
    }
}

TEST_P(Startup, VersionsMustBeEqual)
{
    configure();
    // Servers of another version.
    s.calls().answer(XT_CheckSrvState, {QStringLiteral("1"), QStringLiteral("1"), QString::number(kServerVersion - 1)},
                     100);
    EXPECT_EQ(run(), StartupEnd::Ended);
    EXPECT_EQ(msgs.last(), "您当前使用的客户端版本高于服务器版本，请使用在线升级或下载安装最新的服务器版本！");
    s.calls().answer(XT_CheckSrvState, {QStringLiteral("1"), QStringLiteral("1"), QString::number(kServerVersion + 1)},
                     100);
    EXPECT_EQ(run(), StartupEnd::Ended);
    EXPECT_TRUE(msgs.last().startsWith("您当前使用的客户端版本过低"));
    EXPECT_EQ(s.calls().count(XT_LoginAccount), 0);
    EXPECT_EQ(main, nullptr);
}

TEST_P(Startup, SeveralAccountSetsAndACancelledLogin)
{
    server->addAccountSet(QStringLiteral("分公司"));
    configure();
    drive.then([](QWidget *w) {
        auto *d = as<AccountLoginDialog>(w);
        if (!d)
            return false;
        d->grid()->setCurrentCell(1, 0);
        d->okButton()->click();
        return true;
    });
    drive.then(cancel());
    EXPECT_EQ(run(), StartupEnd::Ended);
    EXPECT_EQ(s.state().accountSetName, "分公司");
    EXPECT_FALSE(s.state().operatorLoggedIn);
    EXPECT_FALSE(s.connected());
    EXPECT_EQ(main, nullptr);
    EXPECT_TRUE(drive.idle());
}

TEST_P(Startup, RegisteredMainWindowIsUsed)
{
    configure();
    ClientSession *seen = nullptr;
    setMainWindowFactory([&](ClientSession &cs, LocalFiles &) {
        seen = &cs;
        auto *w = new QWidget;
        w->setObjectName("registered");
        return w;
    });
    drive.then(loginAdministrator());
    ASSERT_EQ(run(), StartupEnd::MainWindow);
    EXPECT_EQ(main->objectName(), "registered");
    EXPECT_EQ(seen, &s);
}

TEST_P(Startup, LoginLockUnlockAndExit)
{
    configure();
    drive.then(loginAdministrator());
    ASSERT_EQ(run(), StartupEnd::MainWindow) << msgs.texts().join("|").toStdString();
    EXPECT_EQ(s.state().accountSetName, "演示帐套");
    EXPECT_TRUE(s.state().op.administrator);
    EXPECT_EQ(s.state().op.staffId, LiveServer::kAdministrator);

    // Lock: the wrong password keeps the dialog, the right one unlocks.
    drive.then([](QWidget *w) {
        auto *d = as<UserLoginDialog>(w);
        if (!d)
            return false;
        d->passwordEdit()->setText("nope");
        d->okButton()->click();
        return d->isVisible();
    });
    drive.then(loginAdministrator());
    EXPECT_TRUE(LockClient(s, *files, main));
    EXPECT_TRUE(msgs.texts().contains("该用户姓名或密码错误，请重新输入！"));
    EXPECT_TRUE(s.checkConnection());

    // Exit: the question, the logout on the server.
    const QString token = s.state().op.sessionToken;
    EXPECT_TRUE(ConfirmAndLogout(s, *files, true, main));
    EXPECT_EQ(
        server->system()
            .scalar("select count(*) from xt_log where guid=? and loginstate=0 and logouttime is not null", {token})
            .toInt(),
        1);
}

// The settings dialog saves what the server accepts: an empty password against a
// server that keeps none, and only the right one against a server that keeps one.
TEST_P(Startup, SettingsAreSavedWithThePasswordTheServerAccepts)
{
    struct Case {
        const char *serverPassword;
        const char *typed;
        const char *message; // nullptr: saved
    } const cases[] = {
        {"", "", nullptr},
        {"", "x", "您填写的服务器密码不正确，请重新输入！"},
        {"pw", "", "请重新输入服务器密码！"},
        {"pw", "px", "您填写的服务器密码不正确，请重新输入！"},
        {"pw", "pw", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.serverPassword) + " / " + c.typed);
        server->setConnectionPassword(QString::fromUtf8(c.serverPassword));
        QTemporaryDir dir;
        LocalFiles files(dir.path() + "/clt", dir.path() + "/secrets");
        files.open();
        ClientSession s;
        s.setTimeouts(5000, 60000);
        s.state().serverPort = server->port();
        MessageRecorder msgs;
        SrvConfigDialog d(s, files, [](const QString &) { return QString(); });
        d.show();
        d.addressEdit()->setText(QStringLiteral("127.0.0.1"));
        d.passwordEdit()->setText(QString::fromUtf8(c.typed));
        d.okButton()->click();
        if (!c.message) {
            EXPECT_EQ(d.result(), QDialog::Accepted) << msgs.texts().join("|").toStdString();
            EXPECT_TRUE(s.state().serverConnected);
            ASSERT_TRUE(files.readSrvConfig().has_value());
            EXPECT_EQ(files.readSrvConfig()->connPwd, QString::fromUtf8(c.typed));
        } else {
            EXPECT_EQ(msgs.last(), QString::fromUtf8(c.message));
            EXPECT_TRUE(d.isVisible());
            EXPECT_FALSE(files.readSrvConfig().has_value()) << "nothing saved";
        }
    }
}

TEST_P(Startup, OperatorBoxPreselectsTheRememberedElseTheOnlyOperator)
{
    files->open();
    server->pointAt(s);
    s.state().connectionPassword = QStringLiteral("secret");
    QString why;
    ASSERT_EQ(s.connectAndCheck(&why), ClientSession::ConnectOutcome::Ok) << why.toStdString();
    ASSERT_EQ(s.loginAccount(0).status, S_OK_);
    auto preselected = [&] {
        UserLoginDialog d(s, *files, UserLoginDialog::Login);
        d.show();
        return std::pair{d.operatorBox()->currentData().toLongLong(), d.rememberBox()->isChecked()};
    };

    EXPECT_EQ(preselected(), std::pair(LiveServer::kAdministrator, false)) << "the only operator";

    const qint64 second =
        server->insert(QStringLiteral("insert into aa_staff (name, loginflag, useflag) values (?, 1, 0)"),
                       {QStringLiteral("李四")}, QStringLiteral("staffid"));
    EXPECT_EQ(preselected(), std::pair(qint64(0), false)) << "two operators, none remembered";
    files->setRememberedUser(second);
    EXPECT_EQ(preselected(), std::pair(second, true)) << "the remembered one";
    EXPECT_TRUE(msgs.texts().isEmpty()) << msgs.texts().join("|").toStdString();
}

VENDREL_LIVE_BACKENDS(Startup);
