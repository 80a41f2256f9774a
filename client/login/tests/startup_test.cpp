// The start-up from the local files to the main window, headless, against a server
// on loopback: a fresh and a configured client, a wrong connection password, a
// stopped service, newer and older clients, several account sets, a cancelled login.
#include "client/login/dialogs.h"
#include "client/login/shell.h"
#include "client/login/tests/dialogdriver.h"
#include "client/session/tests/fakeserver.h"
#include "common/protocol.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

using namespace vendrel;
using namespace vendrel::client;
using vendrel::testing::FakeServer;
using vendrel::testing::MessageRecorder;
using vendrel::testing::ModalDriver;
using vendrel::testing::as;

namespace {

class Startup : public ::testing::Test {
protected:
    void SetUp() override
    {
        srv.accountSets = {{1, QStringLiteral("总公司"), 93}};
        srv.staff = {{1, QStringLiteral("管理员"), QStringLiteral("admin"), true}};
        ASSERT_TRUE(srv.start());
        files = std::make_unique<LocalFiles>(dir.path() + "/clt", dir.path() + "/secrets");
        s.setTimeouts(2000, 5000);
    }
    void TearDown() override
    {
        delete main;
        setMainWindowFactory({});
        setMainWindow(nullptr);
    }
    // A client whose config.db already points at the test server.
    void configure(const QString &pwd = QStringLiteral("secret"))
    {
        files->open();
        SrvConfigRow row;
        row.srvAdr = QStringLiteral("127.0.0.1");
        row.port = srv.port();
        row.connPwd = pwd;
        files->writeSrvConfig(row);
    }
    StartupEnd run(int graceMs = 0)
    {
        StartupOptions o;
        o.showSplash = false;
        o.firstConnectGraceMs = graceMs;
        o.post = [](const QString &) { return QString(); };
        return RunStartup(s, *files, o, &main);
    }
    static ModalDriver::Handler login(qint64 id, const QString &pwd)
    {
        return [id, pwd](QWidget *w) {
            auto *d = as<UserLoginDialog>(w);
            if (!d)
                return false;
            d->operatorBox()->setCurrentIndex(d->operatorBox()->findData(id));
            d->passwordEdit()->setText(pwd);
            d->okButton()->click();
            return !d->isVisible();
        };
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
    FakeServer srv;
    std::unique_ptr<LocalFiles> files;
    ClientSession s;
    MessageRecorder msgs;
    ModalDriver drive;
    QWidget *main = nullptr;
};

} // namespace

TEST_F(Startup, ConfiguredClientReachesTheMainWindow)
{
    configure();
    drive.then(login(1, "admin"));
    ASSERT_EQ(run(), StartupEnd::MainWindow) << msgs.texts().join("|").toStdString();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->windowTitle(), "Norvale客户端v3.3");
    EXPECT_TRUE(msgs.shown.isEmpty()) << msgs.texts().join("|").toStdString();
    const auto &st = s.state();
    EXPECT_TRUE(st.serverConnected);
    EXPECT_TRUE(st.mainWindowUp);
    EXPECT_EQ(st.accountSetName, "总公司");
    EXPECT_EQ(st.op.name, "管理员");
    EXPECT_EQ(st.welcomeText1, "欢迎使用");
    EXPECT_EQ(dialogOwner(s), main);
}

TEST_F(Startup, FreshClientGetsTheSettingsDialogAndSavesWhatPassed)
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
        d->portEdit()->setText(QString::number(srv.port()));
        d->okButton()->click();
        return true;
    });
    drive.then(login(1, "admin"));
    ASSERT_EQ(run(), StartupEnd::MainWindow) << msgs.texts().join("|").toStdString();
    ASSERT_FALSE(msgs.shown.isEmpty());
    EXPECT_TRUE(msgs.shown.first().text.startsWith("连接服务器失败！"));
    EXPECT_EQ(msgs.shown.first().caption, "提示");
    EXPECT_EQ(files->readSrvConfig()->port.value_or(0), srv.port());
    EXPECT_EQ(files->readSrvConfig()->connPwd, "secret");
}

TEST_F(Startup, AServerStillStartingIsWaitedFor)
{
    configure();
    srv.stop();
    std::thread later([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        srv.start();
    });
    drive.then(login(1, "admin"));
    const StartupEnd end = run(5000);
    later.join();
    EXPECT_EQ(end, StartupEnd::MainWindow) << msgs.texts().join("|").toStdString();
    EXPECT_TRUE(msgs.shown.isEmpty());
}

TEST_F(Startup, EmptySettingsGetPort3002)
{
    files->open();
    ReadSettingsAndLocateServer(s, *files, [](const QString &) { return QString(); });
    EXPECT_EQ(s.state().serverPort, 3002);
    EXPECT_EQ(files->readSrvConfig()->port.value_or(0), 3002);
    EXPECT_EQ(s.state().serverAddress, "127.0.0.1") << "no address: the server on this computer";
    EXPECT_FALSE(s.state().localHostName.isEmpty());
}

TEST_F(Startup, WrongPasswordOrStoppedServiceOfferTheSettingsAndEndOnCancel)
{
    configure(QStringLiteral("old-password"));
    drive.then(cancel());
    EXPECT_EQ(run(), StartupEnd::Ended);
    EXPECT_EQ(msgs.shown.value(0).text, "您填写的服务器密码不正确，请重新输入！");
    EXPECT_FALSE(s.connected());
    EXPECT_EQ(main, nullptr);

    msgs.shown.clear();
    configure();
    {
        std::lock_guard l(srv.lock());
        srv.started = false;
    }
    drive.then(cancel());
    EXPECT_EQ(run(), StartupEnd::Ended);
    EXPECT_EQ(msgs.shown.value(0).text, "服务器还未开启服务，请先开启！");
    EXPECT_FALSE(s.connected());
}

TEST_F(Startup, VersionsMustBeEqual)
{
    configure();
    {
        std::lock_guard l(srv.lock());
        srv.version = 2013111300;
    }
    EXPECT_EQ(run(), StartupEnd::Ended);
    EXPECT_EQ(msgs.last(), "您当前使用的客户端版本高于服务器版本，请使用在线升级或下载安装最新的服务器版本！");
    {
        std::lock_guard l(srv.lock());
        srv.version = 2013111302;
    }
    EXPECT_EQ(run(), StartupEnd::Ended);
    EXPECT_TRUE(msgs.last().startsWith("您当前使用的客户端版本过低"));
    EXPECT_TRUE(srv.callsOf(XT_LoginAccount).isEmpty());
    EXPECT_EQ(main, nullptr);
}

TEST_F(Startup, SeveralAccountSetsAndACancelledLogin)
{
    srv.accountSets.append({7, QStringLiteral("分公司"), 93});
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

TEST_F(Startup, RegisteredMainWindowIsUsed)
{
    configure();
    ClientSession *seen = nullptr;
    setMainWindowFactory([&](ClientSession &cs, LocalFiles &) {
        seen = &cs;
        auto *w = new QWidget;
        w->setObjectName("registered");
        return w;
    });
    drive.then(login(1, "admin"));
    ASSERT_EQ(run(), StartupEnd::MainWindow);
    EXPECT_EQ(main->objectName(), "registered");
    EXPECT_EQ(seen, &s);
}
