// The start-up against the real server on loopback: from the client's stored
// settings through the account set and the operator login to the main window, then
// the lock and unlock, and the exit with the logout.
#include "client/login/dialogs.h"
#include "client/login/shell.h"
#include "client/login/tests/dialogdriver.h"
#include "common/protocol.h"
#include "platform/testing/serverthread.h"
#include "server/core/localconfig.h"
#include "server/core/testing/serverfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::client;
using vendrel::server::testing::ServerFixture;
using vendrel::testing::as;
using vendrel::testing::MessageRecorder;
using vendrel::testing::ModalDriver;

namespace {
// A server on SQLite whose account set waits for a client's whole login.
std::unique_ptr<ServerFixture> loginServer(QString *why)
{
    ServerFixture::Options o;
    o.openAccount = false;
    o.operatorIn = false;
    return ServerFixture::create(db::Backend::SQLite, o, why);
}
} // namespace

TEST(StartupRealServer, LoginLockUnlockAndExit)
{
    QString why;
    auto fx = loginServer(&why);
    ASSERT_TRUE(fx) << why.toStdString();
    server::AppServer &app = fx->app();
    fx->prepareForLogin(QStringLiteral("pw1"));
    const auto host = fx->startHost();
    vendrel::testing::ServerThread &srv = *host;

    QTemporaryDir dir;
    LocalFiles files(dir.path() + "/clt", dir.path() + "/secrets");
    files.open();
    SrvConfigRow row;
    row.srvAdr = QStringLiteral("127.0.0.1");
    row.port = srv.port();
    files.writeSrvConfig(row);

    ClientSession s;
    s.setTimeouts(2000, 10000);
    MessageRecorder msgs;
    ModalDriver drive;
    auto typePassword = [](const QString &pwd) {
        return [pwd](QWidget *w) {
            auto *d = as<UserLoginDialog>(w);
            if (!d)
                return false;
            if (d->operatorBox()->isEnabled())
                d->operatorBox()->setCurrentIndex(d->operatorBox()->findData(qint64(1)));
            d->passwordEdit()->setText(pwd);
            d->okButton()->click();
            return !d->isVisible();
        };
    };
    drive.then(typePassword("pw1"));
    StartupOptions o;
    o.showSplash = false;
    QWidget *main = nullptr;
    ASSERT_EQ(RunStartup(s, files, o, &main), StartupEnd::MainWindow) << msgs.texts().join("|").toStdString();
    std::unique_ptr<QWidget> owner(main);
    EXPECT_EQ(s.state().accountSetName, "演示帐套");
    EXPECT_TRUE(s.state().op.administrator);
    EXPECT_EQ(s.state().op.staffId, 1);

    // Lock: the wrong password keeps the dialog, the right one unlocks.
    drive.then([](QWidget *w) {
        auto *d = as<UserLoginDialog>(w);
        if (!d)
            return false;
        d->passwordEdit()->setText("nope");
        d->okButton()->click();
        return d->isVisible();
    });
    drive.then(typePassword("pw1"));
    EXPECT_TRUE(LockClient(s, files, main));
    EXPECT_TRUE(msgs.texts().contains("该用户姓名或密码错误，请重新输入！"));
    EXPECT_TRUE(s.checkConnection());

    // Exit: the question, the logout on the server.
    const QString token = s.state().op.sessionToken;
    EXPECT_TRUE(ConfirmAndLogout(s, files, true, main));
    EXPECT_EQ(app.system()
                  .scalar("select count(*) from xt_log where guid=? and loginstate=0 and logouttime is not null", {token})
                  .toInt(),
              1);
}

// The settings dialog saves what the server accepts: an empty password against a
// server that keeps none, and only the right one against a server that keeps one.
TEST(StartupRealServer, SettingsAreSavedWithThePasswordTheServerAccepts)
{
    QString why;
    auto fx = loginServer(&why);
    ASSERT_TRUE(fx) << why.toStdString();
    const auto host = fx->startHost();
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
        server::setActiveConnectionPassword(server::hashConnectionPassword(QString::fromUtf8(c.serverPassword)));
        QTemporaryDir dir;
        LocalFiles files(dir.path() + "/clt", dir.path() + "/secrets");
        files.open();
        ClientSession s;
        s.setTimeouts(2000, 10000);
        s.state().serverPort = host->port();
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
    server::setActiveConnectionPassword(QString());
}

TEST(StartupRealServer, OperatorBoxPreselectsTheRememberedElseTheOnlyOperator)
{
    QString why;
    auto fx = loginServer(&why);
    ASSERT_TRUE(fx) << why.toStdString();
    fx->prepareForLogin(QStringLiteral("pw"));
    const auto host = fx->startHost();
    QTemporaryDir dir;
    LocalFiles files(dir.path() + "/clt", dir.path() + "/secrets");
    files.open();
    ClientSession s;
    s.setTimeouts(2000, 10000);
    s.state().serverAddress = QStringLiteral("127.0.0.1");
    s.state().serverPort = host->port();
    ASSERT_EQ(s.connectAndCheck(&why), ClientSession::ConnectOutcome::Ok) << why.toStdString();
    ASSERT_EQ(s.loginAccount(0).status, S_OK_);
    MessageRecorder msgs;
    auto preselected = [&] {
        UserLoginDialog d(s, files, UserLoginDialog::Login);
        d.show();
        return std::pair{d.operatorBox()->currentData().toLongLong(), d.rememberBox()->isChecked()};
    };

    EXPECT_EQ(preselected(), std::pair(qint64(1), false)) << "the only operator";

    auto acc = db::Connection::open(fx->app().databaseSettings(fx->accountDbName()), db::uniqueConnectionName("pre"));
    acc->exec(QStringLiteral("insert into aa_staff (name, loginflag, useflag) values (?, 1, 0)"), {QStringLiteral("李四")});
    const qint64 second = acc->scalar(QStringLiteral("select max(staffid) from aa_staff")).toLongLong();
    EXPECT_EQ(preselected(), std::pair(qint64(0), false)) << "two operators, none remembered";
    files.setRememberedUser(second);
    EXPECT_EQ(preselected(), std::pair(second, true)) << "the remembered one";
    EXPECT_TRUE(msgs.texts().isEmpty()) << msgs.texts().join("|").toStdString();
}
