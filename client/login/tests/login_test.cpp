// The login dialogs headless against a server on loopback: choice of account set,
// operator login, change of operator, lock, reconnect, server settings, discount
// authorisation, logout and the idle lock.
#include "client/common/clientcontext.h"
#include "client/login/dialogs.h"
#include "client/login/idlelock.h"
#include "client/login/shell.h"
#include "client/login/tests/dialogdriver.h"
#include "client/testing/liveserver.h"
#include "client/testing/scriptedcalls.h"
#include "common/protocol.h"
#include "platform/testing/filelimit.h"
#include "server/core/admission.h"
#include "server/core/testing/serverfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::client;
using vendrel::client::testing::LiveServer;
using vendrel::client::testing::LiveServerTest;
using vendrel::client::testing::ScriptedSession;
using vendrel::testing::MessageRecorder;
using vendrel::testing::ModalDriver;

namespace {

// A real server with a connection password and three who may log in: the
// administrator (办公室), 张三 of 销售 (password with a quote) and 李四 of 仓库; the
// dialogs work on a session of the test's own, which records what it sends.
class LoginFixture : public LiveServerTest {
protected:
    void SetUp() override
    {
        LiveServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        fixtureToken = session->state().op.sessionToken;
        server->setConnectionPassword(QStringLiteral("secret"));
        const qint64 office = department(QStringLiteral("办公室"));
        server->exec(QStringLiteral("update aa_staff set departmentid=?, lowdisc1=0.8, lowdisc2=0.7 where staffid=1"),
                     {office});
        zhang = staff(QStringLiteral("张三"), QStringLiteral("it's"), QStringLiteral("销售"),
                      {QStringLiteral("2700202"), QStringLiteral("2702402")}, QStringLiteral("销售部"), 0.8, 0.8);
        li = staff(QStringLiteral("李四"), QStringLiteral("pw4"), QStringLiteral("仓库"), {QStringLiteral("2702502")},
                   QStringLiteral("仓库"), 0.95, 0.9);
        files = std::make_unique<LocalFiles>(dir.path() + "/clt", dir.path() + "/secrets");
        files->open();
        server->pointAt(s);
        s.state().connectionPassword = QStringLiteral("secret");
        shellHooks().stopTimers = [this](bool) { ++timersStopped; };
        shellHooks().startTimers = [this](bool) { ++timersStarted; };
        shellHooks().endApplication = [this] { ++ended; };
    }
    void TearDown() override
    {
        shellHooks() = ShellHooks{};
        LiveServerTest::TearDown();
    }

    qint64 department(const QString &name)
    {
        return server->insert(QStringLiteral("insert into aa_department (name) values (?)"), {name},
                              QStringLiteral("departmentid"));
    }
    qint64 staff(const QString &name, const QString &pwd, const QString &group, const QStringList &codes,
                 const QString &dept, double disc1, double disc2)
    {
        const qint64 id = server->addOperator(name, pwd, codes, group);
        server->exec(QStringLiteral("update aa_staff set departmentid=?, lowdisc1=?, lowdisc2=? where staffid=?"),
                     {department(dept), disc1, disc2, id});
        return id;
    }

    // Connected, account set entered, operator `id` logged in through the dialog.
    void loginAs(qint64 id, const QString &pwd)
    {
        ASSERT_EQ(s.connectAndCheck(), ClientSession::ConnectOutcome::Ok);
        ASSERT_TRUE(LoginAccountAtStartup(s, *files));
        UserLoginDialog d(s, *files, UserLoginDialog::Login);
        d.show();
        d.operatorBox()->setCurrentIndex(d.operatorBox()->findData(id));
        d.passwordEdit()->setText(pwd);
        d.okButton()->click();
        ASSERT_EQ(d.result(), QDialog::Accepted) << msgs.last().toStdString();
    }
    QVector<QVariantList> loginOps()
    {
        QVector<QVariantList> out;
        for (const auto &c : s.calls().callsOf(XT_LoginOP))
            out.append(c.args[0].toList());
        return out;
    }
    // The server's login records of the dialogs' logins, oldest first.
    struct LoginRecord {
        QString token;
        bool open = false;
    };
    QVector<LoginRecord> loginRecords()
    {
        QVector<LoginRecord> out;
        const RowPacket rows = server->system().query(
            QStringLiteral("select guid, loginstate, logouttime from xt_log where guid<>? order by logid"),
            {fixtureToken});
        for (const auto &r : rows.rows)
            out.append({r[0].toString(), r[1].toInt() == 1 && r[2].isNull()});
        return out;
    }

    QTemporaryDir dir;
    std::unique_ptr<LocalFiles> files;
    ScriptedSession s;
    MessageRecorder msgs;
    QString fixtureToken;
    qint64 zhang = 0, li = 0;
    int timersStopped = 0, timersStarted = 0, ended = 0;
};

} // namespace

TEST_P(LoginFixture, AccountSetDialogRemembersTheTickedSetOnly)
{
    const int branch = server->addAccountSet(QStringLiteral("分公司"));
    ASSERT_EQ(s.connectAndCheck(), ClientSession::ConnectOutcome::Ok);
    EXPECT_FALSE(LoginAccountAtStartup(s, *files)) << "several sets and none remembered: the dialog is needed";

    AccountLoginDialog d(s, *files);
    d.show();
    ASSERT_EQ(d.grid()->rowCount(), 2);
    EXPECT_EQ(d.grid()->item(1, 0)->text(), "分公司");
    EXPECT_FALSE(d.defaultBox()->isChecked());
    // The window's close and Esc do nothing.
    d.close();
    EXPECT_TRUE(d.isVisible());

    d.grid()->setCurrentCell(1, 0);
    d.defaultBox()->click();
    EXPECT_EQ(files->dbid(), branch);
    d.grid()->setCurrentCell(0, 0);
    EXPECT_FALSE(d.defaultBox()->isChecked());
    EXPECT_EQ(files->dbid(), branch) << "moving does not change the remembered set";
    d.grid()->setCurrentCell(1, 0);
    EXPECT_TRUE(d.defaultBox()->isChecked());
    d.defaultBox()->click();
    EXPECT_EQ(files->dbid(), 0);
    // A tick config.ini does not take whole is told, and the box shows what is remembered.
    {
        const vendrel::testing::FilesLimitedTo limit(4);
        d.defaultBox()->click();
    }
    EXPECT_EQ(msgs.last(), "保存失败！");
    EXPECT_FALSE(d.defaultBox()->isChecked());
    EXPECT_EQ(files->dbid(), 0);
    EXPECT_EQ(QSettings(files->iniPath(), QSettings::IniFormat).value("Other/dbid", 0).toInt(), 0);

    d.okButton()->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(s.state().currentAccountSetId, branch);
    EXPECT_EQ(s.state().accountSetName, "分公司");
    EXPECT_TRUE(s.state().accountSetLoggedIn);

    // A remembered set is entered at start-up without the dialog.
    files->setDbid(branch);
    s.state().accountSetName.clear();
    EXPECT_TRUE(LoginAccountAtStartup(s, *files));
    EXPECT_EQ(s.state().accountSetName, "分公司");
}

// A set taken out of use while the dialog lists it: the server would enter its only
// other set in its place. The dialog says so and lists the sets in use again.
TEST_P(LoginFixture, ASetTakenOutOfUseUnderTheDialogIsNotEnteredUnderItsName)
{
    const int branch = server->addAccountSet(QStringLiteral("分公司"));
    ASSERT_EQ(s.connectAndCheck(), ClientSession::ConnectOutcome::Ok);
    AccountLoginDialog d(s, *files);
    d.show();
    ASSERT_EQ(d.grid()->rowCount(), 2);
    const QString mainSet = d.grid()->item(0, 0)->text();
    server->system().exec(QStringLiteral("update xt_sysinfo set useflag=1 where sysinfoid<>?"), {branch});
    d.grid()->setCurrentCell(0, 0);
    d.okButton()->click();
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(msgs.last(), kAccountSetGoneText.arg(mainSet));
    ASSERT_EQ(d.grid()->rowCount(), 1);
    EXPECT_EQ(d.grid()->item(0, 0)->text(), "分公司");

    d.okButton()->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(s.state().accountSetName, "分公司");
    EXPECT_EQ(s.state().currentAccountSetId, branch);
}

// The list of sets read while the connection was broken (the server started again
// since, as before a change of account set) is no list of none: 确定 reads it again on
// a new connection; a server still away is told as such.
TEST_P(LoginFixture, AListOfSetsThatCouldNotBeReadIsReadAgainBeforeItCountsAsEmpty)
{
    const QString noSet = QStringLiteral("当前系统没有可使用的帐套，请到服务器上新增！");
    ASSERT_EQ(s.connectAndCheck(), ClientSession::ConnectOutcome::Ok);
    server->stop();
    AccountLoginDialog d(s, *files);
    d.show();
    ASSERT_EQ(d.grid()->rowCount(), 0);
    d.okButton()->click();
    EXPECT_EQ(msgs.last(), ClientSession::connectMessage(ClientSession::ConnectOutcome::Unreachable));
    EXPECT_FALSE(msgs.texts().contains(noSet));
    EXPECT_TRUE(d.isVisible());

    server->restart();
    s.state().serverPort = server->port();
    msgs.shown.clear();
    d.okButton()->click();
    EXPECT_TRUE(msgs.texts().isEmpty()) << msgs.texts().join("|").toStdString();
    ASSERT_EQ(d.grid()->rowCount(), 1);
    EXPECT_TRUE(d.isVisible()) << "the user chooses from the list now shown";
    d.okButton()->click();
    EXPECT_EQ(d.result(), QDialog::Accepted) << msgs.texts().join("|").toStdString();
    EXPECT_TRUE(s.state().accountSetLoggedIn);

    // A list read and empty is the system's own answer.
    server->system().exec(QStringLiteral("update xt_sysinfo set useflag=1"));
    AccountLoginDialog empty(s, *files);
    empty.show();
    empty.okButton()->click();
    EXPECT_EQ(msgs.last(), noSet);
    server->system().exec(QStringLiteral("update xt_sysinfo set useflag=0"));
}

// The keyboard alone: Enter on the list of account sets enters the set of the row.
TEST_P(LoginFixture, EnterOnTheListOfAccountSetsEntersTheSet)
{
    const int branch = server->addAccountSet(QStringLiteral("分公司"));
    ASSERT_EQ(s.connectAndCheck(), ClientSession::ConnectOutcome::Ok);
    AccountLoginDialog d(s, *files);
    d.show();
    QApplication::setActiveWindow(&d);
    ASSERT_EQ(d.grid()->rowCount(), 2);
    d.grid()->setFocus();
    QTest::keyClick(d.grid(), Qt::Key_Down);
    ASSERT_EQ(d.grid()->currentRow(), 1);
    QTest::keyClick(d.grid(), Qt::Key_Return);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(s.state().currentAccountSetId, branch);
    EXPECT_EQ(s.state().accountSetName, "分公司");
}

TEST_P(LoginFixture, AccountSetOutcomesAtStartup)
{
    // Schema too old: the server's text, the start-up ends.
    server->system().exec(QStringLiteral("delete from xt_sysinfo"));
    server->addAccountSet(QStringLiteral("旧帐套"), kSchemaVersion - 1);
    ASSERT_EQ(s.connectAndCheck(), ClientSession::ConnectOutcome::Ok);
    EXPECT_TRUE(LoginAccountAtStartup(s, *files));
    EXPECT_FALSE(s.state().accountSetLoggedIn);
    EXPECT_EQ(msgs.last(), "登陆帐套数据库版本过低，请升级后再使用！");
    // No account set at all.
    server->system().exec(QStringLiteral("delete from xt_sysinfo"));
    s.state().accountSetLoggedIn = true;
    EXPECT_TRUE(LoginAccountAtStartup(s, *files));
    EXPECT_FALSE(s.state().accountSetLoggedIn);
    EXPECT_EQ(msgs.last(), "当前系统还未建立帐套，请到服务器上新增！");
    // The list of sets unreadable: the server's text, not "no set yet".
    server->system().exec(QStringLiteral("alter table xt_sysinfo rename to xt_sysinfo_away"));
    s.state().accountSetLoggedIn = true;
    EXPECT_TRUE(LoginAccountAtStartup(s, *files));
    server->system().exec(QStringLiteral("alter table xt_sysinfo_away rename to xt_sysinfo"));
    EXPECT_FALSE(s.state().accountSetLoggedIn);
    // Which of its two texts the server gives depends on how the database failed.
    EXPECT_TRUE(msgs.last() == "登陆帐套失败！请退出客户端程序，重新登录帐套！" ||
                msgs.last() == "登陆帐套失败！请在服务器【系统】菜单下的【数据库配置】中重新【确定】连接数据库！")
        << msgs.last().toStdString();
    // The dialog with an empty list stays and says so.
    AccountLoginDialog d(s, *files);
    d.show();
    d.okButton()->click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(msgs.last(), "当前系统没有可使用的帐套，请到服务器上新增！");
    d.cancelButton()->click();
    EXPECT_FALSE(s.state().accountSetLoggedIn);
}

TEST_P(LoginFixture, OperatorLoginRemembersTheOperatorButNeverThePassword)
{
    ASSERT_EQ(s.connectAndCheck(), ClientSession::ConnectOutcome::Ok);
    ASSERT_TRUE(LoginAccountAtStartup(s, *files));
    {
        UserLoginDialog d(s, *files, UserLoginDialog::Login);
        d.show();
        EXPECT_EQ(d.windowTitle(), "选择操作员");
        ASSERT_EQ(d.operatorBox()->count(), 4) << "an empty item and the three operators";
        d.okButton()->click();
        EXPECT_EQ(msgs.last(), "操作员不能为空，请重新选择！");

        d.operatorBox()->setCurrentIndex(d.operatorBox()->findData(zhang));
        d.passwordEdit()->setText("wrong");
        d.okButton()->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(msgs.last(), "该用户姓名或密码错误，请重新输入！");
        EXPECT_TRUE(d.operatorBox()->hasFocus() || !QApplication::focusWidget());

        d.passwordEdit()->setText("it's");
        d.rememberBox()->setChecked(true);
        QTest::keyClick(d.passwordEdit(), Qt::Key_Return);
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    const auto &op = s.state().op;
    EXPECT_EQ(op.staffId, zhang);
    EXPECT_EQ(op.name, "张三");
    EXPECT_EQ(op.roleText, "销售");
    EXPECT_EQ(op.departmentName, "销售部");
    EXPECT_EQ(op.sessionToken.size(), 38);
    EXPECT_TRUE(s.state().operatorLoggedIn);
    EXPECT_EQ(loginOps().last()[7].toString(), op.sessionToken);
    EXPECT_EQ(loginOps().last()[3].toString(), "it''s");

    // The shared helpers see the operator.
    EXPECT_EQ(clientContext().server, &s);
    EXPECT_EQ(clientContext().currentStaffId(), zhang);
    EXPECT_TRUE(clientContext().holdsRightCode("2702402"));
    EXPECT_FALSE(clientContext().op().administrator);

    EXPECT_EQ(files->rememberedUser(), zhang);
    QFile ini(files->iniPath());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray iniText = ini.readAll();
    EXPECT_FALSE(iniText.contains("it's"));
    EXPECT_FALSE(iniText.contains("Pwd"));

    // The next login dialog has the operator chosen and the password to be typed.
    UserLoginDialog again(s, *files, UserLoginDialog::Login);
    again.show();
    EXPECT_EQ(again.operatorBox()->currentData().toLongLong(), zhang);
    EXPECT_TRUE(again.rememberBox()->isChecked());
    EXPECT_TRUE(again.passwordEdit()->text().isEmpty());
    again.cancelButton()->click();
    EXPECT_FALSE(s.state().operatorLoggedIn);
}

TEST_P(LoginFixture, FirstLoginWithoutAnyAdministrator)
{
    // An account set that never had its administrator.
    server->exec(QStringLiteral("delete from aa_staffauthority where authorityid in "
                                "(select authorityid from xt_authority where sysflag=1)"));
    server->exec(QStringLiteral("update xt_adminbootstrap set state=1"));
    loginAs(li, "pw4");
    EXPECT_EQ(msgs.last(), "系统当前还未设置“系统管理员”，请登陆系统后马上设置！");
    EXPECT_EQ(s.state().op.name, "请设置系统管理员！");
    EXPECT_EQ(s.state().op.roleText, "系统管理员");
    EXPECT_TRUE(s.state().op.administrator);
    EXPECT_TRUE(s.state().operatorLoggedIn);
}

TEST_P(LoginFixture, ChangeOfOperator)
{
    loginAs(zhang, "it's");
    const QString firstToken = s.state().op.sessionToken;

    // Choosing the same operator: no password, no new login record.
    s.calls().clear();
    {
        UserLoginDialog d(s, *files, UserLoginDialog::ChangeOperator);
        d.show();
        d.operatorBox()->setCurrentIndex(d.operatorBox()->findData(zhang));
        d.okButton()->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_TRUE(d.continueSession());
    }
    ASSERT_EQ(loginOps().size(), 1);
    EXPECT_EQ(loginOps()[0][0].toString(), "4") << "only the login goes on";
    EXPECT_EQ(loginRecords().size(), 1);

    // A wrong password keeps the old operator; cancelling goes on with him.
    {
        UserLoginDialog d(s, *files, UserLoginDialog::ChangeOperator);
        d.show();
        d.operatorBox()->setCurrentIndex(d.operatorBox()->findData(li));
        d.passwordEdit()->setText("nope");
        d.okButton()->click();
        EXPECT_TRUE(d.isVisible());
        d.cancelButton()->click();
        EXPECT_TRUE(d.continueSession());
    }
    EXPECT_EQ(s.state().op.staffId, zhang);
    EXPECT_EQ(s.state().op.sessionToken, firstToken);
    EXPECT_TRUE(loginRecords()[0].open);
}

// A change of operator whose reads of the new operator's record fail: he does not work
// with the department, scopes and store read for the operator who left.
TEST_P(LoginFixture, AChangeOfOperatorKeepsNothingOfTheOldOperatorsRecord)
{
    const qint64 store = server->insert(QStringLiteral("insert into aa_store (name, typeflag) values (?, 0)"),
                                        {QStringLiteral("一号库")}, QStringLiteral("storeid"));
    server->exec(QStringLiteral("insert into aa_staffstore (staffid, storeid) values (?, ?)"), {zhang, store});
    server->exec(QStringLiteral("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)"),
                 {zhang, department(QStringLiteral("售后"))});
    loginAs(zhang, "it's");
    ASSERT_EQ(s.state().op.departmentName, QStringLiteral("销售部"));
    ASSERT_TRUE(s.state().op.storeScoped);
    ASSERT_EQ(s.state().op.storeId, store);

    UserLoginDialog d(s, *files, UserLoginDialog::ChangeOperator);
    d.show();
    for (const int query : {35, 153, 146})
        s.calls().refuseQuery(query, QString());
    d.operatorBox()->setCurrentIndex(d.operatorBox()->findData(li));
    d.passwordEdit()->setText("pw4");
    d.okButton()->click();
    ASSERT_EQ(d.result(), QDialog::Accepted) << msgs.last().toStdString();
    const OperatorState &op = s.state().op;
    EXPECT_EQ(op.staffId, li);
    EXPECT_EQ(op.departmentId, 0);
    EXPECT_TRUE(op.departmentName.isEmpty());
    EXPECT_EQ(op.lowDiscount1, 0);
    EXPECT_FALSE(op.departmentScoped);
    EXPECT_FALSE(op.storeScoped);
    EXPECT_EQ(op.storeId, 0);
    EXPECT_TRUE(op.storeName.isEmpty());
}

// 更换操作员 after the server started again (it ended the logins open): the list of
// operators is read on a new connection, and the operator who stays (cancelling, or
// choosing himself) logs in again rather than being told his password is wrong and
// put out of the program.
TEST_P(LoginFixture, AChangeOfOperatorAfterTheServerStartedAgain)
{
    const struct {
        const char *name;
        bool cancel;
    } cases[] = {{"cancelled", true}, {"the same operator chosen", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        loginAs(zhang, "it's");
        server->restart();
        s.state().serverPort = server->port();
        server->system().exec(QStringLiteral("update xt_log set loginstate=0 where logouttime is null"));
        int loggedInAgain = 0;
        shellHooks().loginAgain = [&] {
            ++loggedInAgain;
            UserLoginDialog u(s, *files, UserLoginDialog::Unlock);
            u.show();
            u.passwordEdit()->setText("it's");
            u.okButton()->click();
            return u.result() == QDialog::Accepted;
        };
        msgs.shown.clear();
        {
            UserLoginDialog d(s, *files, UserLoginDialog::ChangeOperator);
            d.show();
            EXPECT_GE(d.operatorBox()->findData(li), 1) << "the operators are listed";
            if (c.cancel) {
                d.cancelButton()->click();
            } else {
                d.operatorBox()->setCurrentIndex(d.operatorBox()->findData(zhang));
                d.okButton()->click();
                EXPECT_EQ(d.result(), QDialog::Accepted);
            }
            EXPECT_TRUE(d.continueSession());
        }
        EXPECT_EQ(loggedInAgain, 1);
        EXPECT_TRUE(msgs.texts().isEmpty()) << msgs.texts().join("|").toStdString();
        EXPECT_EQ(s.state().op.staffId, zhang);
        RowPacket rows;
        EXPECT_TRUE(s.runQuery(35, QStringLiteral(" a.staffid=%1").arg(li), &rows)) << "served as an operator again";
        shellHooks().loginAgain = nullptr;
    }
}

TEST_P(LoginFixture, ChangeOfOperatorThroughTheCommand)
{
    loginAs(zhang, "it's");
    const QString firstToken = s.state().op.sessionToken;
    ModalDriver drive;
    drive.then([this](QWidget *w) {
        auto *d = vendrel::testing::as<UserLoginDialog>(w);
        if (!d)
            return false;
        d->operatorBox()->setCurrentIndex(d->operatorBox()->findData(li));
        d->passwordEdit()->setText("pw4");
        d->okButton()->click();
        return true;
    });
    const int stopped = timersStopped;
    EXPECT_TRUE(ChangeOperator(s, *files, nullptr));
    EXPECT_GT(timersStopped, stopped);
    EXPECT_GT(timersStarted, 0);
    EXPECT_EQ(s.state().op.staffId, li);
    EXPECT_EQ(s.state().op.roleText, "仓库");
    EXPECT_NE(s.state().op.sessionToken, firstToken);
    const auto recs = loginRecords();
    ASSERT_EQ(recs.size(), 2);
    EXPECT_FALSE(recs[0].open);
    EXPECT_TRUE(recs[1].open);
    EXPECT_EQ(recs[1].token, s.state().op.sessionToken);
    const QVariantList req = loginOps().last();
    EXPECT_EQ(req[0].toString(), "2");
    EXPECT_EQ(req[1].toString(), QString::number(zhang));
    EXPECT_EQ(req[2].toString(), QString::number(li));
    EXPECT_EQ(req[7].toString(), firstToken);
    EXPECT_EQ(req[8].toString(), s.state().op.sessionToken);
}

TEST_P(LoginFixture, LockAndUnlock)
{
    loginAs(zhang, "it's");
    {
        UserLoginDialog d(s, *files, UserLoginDialog::Unlock);
        d.show();
        EXPECT_EQ(d.windowTitle(), "离开锁定");
        EXPECT_FALSE(d.operatorBox()->isEnabled());
        EXPECT_FALSE(d.rememberBox()->isVisible());
        EXPECT_EQ(d.operatorBox()->currentText(), "张三");
        d.passwordEdit()->setText("bad");
        d.okButton()->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(msgs.last(), "该用户姓名或密码错误，请重新输入！");
        d.passwordEdit()->setText("it's");
        d.okButton()->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_TRUE(d.continueSession());
    }
    EXPECT_EQ(loginOps().last()[0].toString(), "3");
    EXPECT_EQ(loginRecords().size(), 1) << "an unlock writes no login record";

    // Cancel: "No" keeps the dialog, "Yes" ends the work.
    UserLoginDialog d(s, *files, UserLoginDialog::Unlock);
    d.show();
    msgs.answers = {false};
    d.cancelButton()->click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(msgs.last(), "是否确定退出【Norvale客户端v3.3】？");
    EXPECT_EQ(msgs.shown.last().caption, "询问");
    msgs.answers = {true};
    d.cancelButton()->click();
    EXPECT_FALSE(d.continueSession());
}

TEST_P(LoginFixture, ReconnectCountsDownAndResumesTheOperatorsLogin)
{
    loginAs(zhang, "it's");
    server->stop();
    EXPECT_FALSE(CheckServerConnection(s, false));
    EXPECT_TRUE(s.state().connectionLost);
    server->restart();
    s.calls().clear();

    ReconnectDialog d(s);
    EXPECT_GT(timersStopped, 0);
    d.show();
    d.timer()->stop();
    d.tick();
    EXPECT_EQ(d.secondsLabel()->text(), "64");
    for (int i = 0; i < 64; ++i)
        d.tick();
    EXPECT_EQ(d.secondsLabel()->text(), "0");
    EXPECT_TRUE(d.isVisible());
    d.tick(); // the attempt
    EXPECT_EQ(d.result(), QDialog::Accepted) << msgs.last().toStdString();
    EXPECT_FALSE(s.state().connectionLost);
    EXPECT_GT(timersStarted, 0);
    ASSERT_EQ(loginOps().size(), 1);
    EXPECT_EQ(loginOps()[0][0].toString(), "4") << "no new operator login";
    EXPECT_EQ(s.state().op.staffId, zhang);
    RowPacket rows;
    EXPECT_TRUE(s.runQuery(35, QStringLiteral(" a.staffid=%1").arg(zhang), &rows)) << "served again";
}

TEST_P(LoginFixture, ReconnectFailures)
{
    loginAs(zhang, "it's");
    server->stop();
    {
        // Automatic attempt fails; "No" ends the program without the exit question.
        ReconnectDialog d(s);
        d.show();
        d.timer()->stop();
        msgs.answers = {false};
        for (int i = 0; i < 66; ++i)
            d.tick();
        EXPECT_TRUE(d.endedApplication());
        EXPECT_EQ(ended, 1);
        EXPECT_TRUE(msgs.texts().contains("自动连接服务器失败！是否手动连接服务器？"));
        EXPECT_FALSE(s.connected());
    }
    {
        // "Yes" enables the manual button and puts the focus on it, so that Enter tries
        // the connection (not 退出系统); a failed manual attempt ends the program.
        ReconnectDialog d(s);
        d.show();
        d.timer()->stop();
        EXPECT_FALSE(d.manualButton()->isEnabled());
        msgs.answers = {true};
        for (int i = 0; i < 66; ++i)
            d.tick();
        EXPECT_TRUE(d.manualButton()->isEnabled());
        EXPECT_TRUE(d.isVisible());
        d.close();
        EXPECT_TRUE(d.isVisible()) << "no closing while reconnecting";
        ASSERT_EQ(d.focusWidget(), d.manualButton());
        const auto failures = [&] { return msgs.texts().filter(QStringLiteral("连接服务器失败！")).size(); };
        const qsizetype before = failures();
        QTest::keyClick(d.focusWidget(), Qt::Key_Return);
        EXPECT_EQ(failures(), before + 1) << "the manual attempt ran";
        EXPECT_TRUE(d.endedApplication());
        EXPECT_EQ(ended, 2);
    }
}

// The versions are compared at the start, but the server may be replaced by one of
// another version while the client runs (or the user may point it at another server):
// a reconnect, a login's connection and a change of server then refuse it as the start
// does, and nothing more is sent to it.
TEST_P(LoginFixture, AServerOfAnotherVersionIsRefusedAfterTheStartToo)
{
    loginAs(zhang, "it's");
    struct Case {
        qint64 version;
        QString message;
    } cases[] = {
        {kServerVersion + 1, "您当前使用的客户端版本过低，请下载安装最新版本的客户端！"},
        {kServerVersion - 1, "您当前使用的客户端版本高于服务器版本，请使用在线升级或下载安装最新的服务器版本！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        const QVariantList check{QStringLiteral("1"), QStringLiteral("1"), QString::number(c.version)};
        s.calls().answer(XT_CheckSrvState, check);
        EXPECT_FALSE(ConnectAndCheckServer(s));
        EXPECT_EQ(msgs.last(), c.message);
        EXPECT_FALSE(s.connected());

        // A reconnect: the account set is not entered on that server.
        s.calls().clear();
        s.calls().answer(XT_CheckSrvState, check);
        {
            ReconnectDialog d(s);
            d.show();
            d.timer()->stop();
            msgs.answers = {false};
            for (int i = 0; i < 66; ++i)
                d.tick();
            EXPECT_TRUE(msgs.texts().contains(c.message));
            EXPECT_TRUE(d.endedApplication());
        }
        EXPECT_EQ(s.calls().count(XT_LoginAccount), 0);
        EXPECT_EQ(s.calls().count(XT_LoginOP), 0);
        EXPECT_FALSE(s.connected());

        // A change of server: the program ends there, without the account-set dialog.
        ASSERT_TRUE(ConnectAndCheckServer(s)) << msgs.last().toStdString();
        s.calls().clear();
        s.calls().answer(XT_CheckSrvState, check);
        ModalDriver drive;
        drive.then([this](QWidget *w) {
            auto *d = vendrel::testing::as<SrvConfigDialog>(w);
            if (!d)
                return false;
            d->addressEdit()->setText("127.0.0.1");
            d->portEdit()->setText(QString::number(server->port()));
            d->passwordEdit()->setText("secret");
            d->okButton()->click();
            return true;
        });
        // Any dialog after it (the account sets, the operator login) is one too many.
        QStringList after;
        const auto refuse = [&after](QWidget *w) {
            after << w->metaObject()->className();
            if (auto *d = qobject_cast<QDialog *>(w))
                d->QDialog::done(QDialog::Rejected);
            return true;
        };
        drive.then(refuse);
        drive.then(refuse);
        msgs.answers = {true};
        EXPECT_EQ(ChangeServerSettings(s, *files, nullptr), CommandResult::Ended);
        EXPECT_EQ(drive.handled, 1) << after.join(",").toStdString();
        EXPECT_EQ(msgs.last(), c.message);
        EXPECT_EQ(s.calls().count(XT_LoginAccount), 0);
        EXPECT_FALSE(s.connected());
        EXPECT_FALSE(s.state().serverConnected);
    }
    // The server of this client's version is taken up again.
    EXPECT_TRUE(ConnectAndCheckServer(s)) << msgs.last().toStdString();
}

// After a reconnect the login cannot be continued (the server's restart ended it), and
// the operator, asked to log in again, takes the exit instead: the program ends with
// nothing more asked or told.
// A server found through the address directory may come back at another address (its
// line came up again after the network dropped): the directory is asked again when the
// address in use does not answer, and only then.
TEST_P(LoginFixture, AServerFoundThroughTheDirectoryIsLookedUpAgainWhereItDoesNotAnswer)
{
    loginAs(zhang, "it's");
    QStringList asked;
    QString answer = QStringLiteral("127.0.0.1");
    shellHooks().directoryPost = [&](const QString &url) {
        asked << url;
        return answer;
    };
    auto &st = s.state();
    st.ipServiceOn = true;
    st.ipServiceUserId = QStringLiteral("U1");
    st.ipServiceAuthCode = QStringLiteral("c");
    st.directoryUrl = QStringLiteral("https://directory.test");

    EXPECT_TRUE(ConnectAndCheckServer(s));
    EXPECT_TRUE(asked.isEmpty()) << "the address in use answers";

    // The server's old address answers no more.
    st.serverAddress = QStringLiteral("127.0.0.2");
    server->restart();
    st.serverPort = server->port();
    s.calls().clear();
    {
        ReconnectDialog d(s);
        d.show();
        d.timer()->stop();
        for (int i = 0; i < 66 && d.isVisible(); ++i)
            d.tick();
        EXPECT_EQ(d.result(), QDialog::Accepted) << msgs.texts().join("|").toStdString();
    }
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], "https://directory.test/ip/RequestIP.asp?UserID=U1&AuthCode=c");
    EXPECT_EQ(st.serverAddress, "127.0.0.1");
    ASSERT_EQ(loginOps().size(), 1);
    EXPECT_EQ(loginOps()[0][0].toString(), "4") << "the login continued at the new address";

    // A directory that knows no other address: the failure is the connection's.
    st.serverAddress = QStringLiteral("127.0.0.2");
    answer = QStringLiteral("NOIP");
    EXPECT_FALSE(ConnectAndCheckServer(s));
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(st.serverAddress, "127.0.0.2");
    EXPECT_EQ(msgs.last(), ClientSession::connectMessage(ClientSession::ConnectOutcome::Unreachable));
}

TEST_P(LoginFixture, TakingTheExitInsteadOfLoggingInAgainAfterAReconnectEndsTheProgram)
{
    loginAs(zhang, "it's");
    server->restart();
    server->system().exec(QStringLiteral("update xt_log set loginstate=0 where logouttime is null"));
    int asked = 0;
    shellHooks().loginAgain = [&] {
        ++asked;
        return false;
    };
    msgs.shown.clear();
    ReconnectDialog d(s);
    d.show();
    d.timer()->stop();
    for (int i = 0; i < 66 && d.isVisible(); ++i)
        d.tick();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(d.endedApplication());
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(msgs.shown.isEmpty()) << msgs.texts().join("|").toStdString();
    EXPECT_FALSE(s.connected());
}

TEST_P(LoginFixture, ServerSettingsAreSavedOnlyAfterAPassingCheck)
{
    auto stored = [&] { return files->readSrvConfig(); };
    SrvConfigDialog d(s, *files, [](const QString &) { return QStringLiteral("NOIP"); });
    d.show();
    EXPECT_EQ(d.portEdit()->text(), QString::number(server->port())) << "the port in use";
    d.okButton()->click();
    EXPECT_EQ(msgs.last(), "请重新输入服务器地址！");
    d.addressEdit()->setText("127.0.0.1");
    d.okButton()->click();
    EXPECT_EQ(msgs.last(), "请重新输入服务器密码！");
    d.passwordEdit()->setText("wrong");
    d.portEdit()->setText("30x2");
    d.okButton()->click();
    EXPECT_EQ(msgs.last(), "服务器端口应为整数！");
    d.portEdit()->setText(QString::number(server->port()));
    d.okButton()->click();
    EXPECT_EQ(msgs.last(), "您填写的服务器密码不正确，请重新输入！");
    EXPECT_FALSE(stored().has_value()) << "nothing saved after a failed check";
    EXPECT_TRUE(d.isVisible());

    d.serviceBox()->setChecked(true);
    d.okButton()->click();
    EXPECT_EQ(msgs.last(), "请重新输入解析服务识别码！");
    d.serviceBox()->setChecked(false);

    d.passwordEdit()->setText("secret");
    d.okButton()->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(s.state().serverConnected);
    ASSERT_TRUE(stored().has_value());
    EXPECT_EQ(stored()->srvAdr, "127.0.0.1");
    EXPECT_EQ(stored()->port.value_or(0), server->port());
    EXPECT_EQ(stored()->connPwd, "secret");
}

TEST_P(LoginFixture, ServerSettingsWithTheDirectoryService)
{
    files->ini().setValue("Service/DirectoryUrl", "https://dir.example.com");
    QString reply;
    SrvConfigDialog d(s, *files, [&](const QString &) { return reply; });
    d.show();
    d.addressEdit()->setText("old.example.com");
    d.passwordEdit()->setText("secret");
    d.serviceBox()->setChecked(true);
    d.userIdEdit()->setText("shop1");
    struct Case {
        QString reply, message;
    } cases[] = {
        {"Reject", "验证失败，请重新输入解析服务识别码和验证码！"},
        {"NOIP", "获取IP失败！"},
        {"", "获取IP失败！"},
        {"<b>error</b>", "获取IP失败！"},
    };
    for (const auto &c : cases) {
        reply = c.reply;
        d.okButton()->click();
        EXPECT_EQ(msgs.last(), c.message) << c.reply.toStdString();
        EXPECT_EQ(d.addressEdit()->text(), "old.example.com");
    }
    reply = "127.0.0.1";
    d.okButton()->click();
    EXPECT_EQ(d.result(), QDialog::Accepted) << msgs.last().toStdString();
    EXPECT_EQ(files->readSrvConfig()->srvAdr, "127.0.0.1");
    EXPECT_TRUE(files->readSrvConfig()->ipService);
    // Where a reconnect asks again should the server not answer there.
    EXPECT_TRUE(s.state().ipServiceOn);
    EXPECT_EQ(s.state().directoryUrl, "https://dir.example.com");
}

TEST_P(LoginFixture, DiscountAuthorisationModes)
{
    loginAs(zhang, "it's");
    struct Case {
        int mode;
        qint64 who;
        QString pwd;
        double limit;
        int granted;
    } cases[] = {
        {0, 1, LiveServer::kAdminPassword, 0.8, 0},
        {1, 1, LiveServer::kAdminPassword, 0.7, 0},
        {2, 1, LiveServer::kAdminPassword, 0.7, 0}, // the smaller of both
        {2, zhang, "it's", 0.8, 0},                 // equal: lowdisc1
        {3, 1, LiveServer::kAdminPassword, 0, 1},   // an administrator is granted even with 2702402
        {3, zhang, "it's", 0, 0},                   // restricted himself
        {4, zhang, "it's", 0, 0},                   // no 2702502
        {4, li, "pw4", 0, 1},
    };
    for (const auto &c : cases) {
        DiscAccreditDialog d(s, c.mode);
        d.show();
        const char *titles[] = {"折扣授权", "折扣授权", "折扣授权", "授权打印", "授权销售"};
        EXPECT_EQ(d.windowTitle(), QString::fromUtf8(titles[c.mode]));
        d.authoriserBox()->setCurrentIndex(d.authoriserBox()->findData(c.who));
        d.passwordEdit()->setText(c.pwd);
        d.okButton()->click();
        EXPECT_TRUE(d.accredited) << c.mode << " " << c.who;
        EXPECT_EQ(d.authoriserId, c.who);
        EXPECT_DOUBLE_EQ(d.discountLimit, c.limit) << c.mode << " " << c.who;
        EXPECT_EQ(d.accreditGranted, c.granted) << c.mode << " " << c.who;
    }
    DiscAccreditDialog d(s, 0);
    d.show();
    d.okButton()->click();
    EXPECT_EQ(msgs.last(), "授权人不能为空，请重新选择！");
    d.authoriserBox()->setCurrentIndex(d.authoriserBox()->findData(li));
    d.passwordEdit()->setText("bad");
    d.okButton()->click();
    EXPECT_EQ(msgs.last(), "该授权人不存在或者登陆密码错误！");
    EXPECT_FALSE(d.accredited);
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    EXPECT_FALSE(d.accredited);
}

// An authoriser the server holds off after repeated failures is told when to try
// again: his right password too is refused meanwhile, and "wrong password" would send
// him on guessing.
TEST_P(LoginFixture, AnAuthoriserHeldOffIsToldWhenToTryAgain)
{
    loginAs(zhang, "it's");
    server->clock().set(QDateTime(QDate(2010, 3, 1), QTime(9, 0)));
    server::LoginThrottle &throttle = server::loginThrottle(server->fixture().app());
    for (int i = 0; i < server::LoginThrottle::kFreeFailures; ++i)
        throttle.operatorFailed(server->fixture().accountDbName(), li, QStringLiteral("127.0.0.1"),
                                server->clock().steadyMs());
    DiscAccreditDialog d(s, 4);
    d.show();
    d.authoriserBox()->setCurrentIndex(d.authoriserBox()->findData(li));
    d.passwordEdit()->setText("pw4");
    d.okButton()->click();
    EXPECT_EQ(msgs.last(), "登录失败次数过多，请1秒后再试！");
    EXPECT_FALSE(d.accredited);
    EXPECT_TRUE(d.isVisible());
    // Once the wait is over he passes.
    server->clock().advance(1000);
    d.okButton()->click();
    EXPECT_TRUE(d.accredited) << msgs.last().toStdString();
    EXPECT_EQ(d.accreditGranted, 1);
}

TEST_P(LoginFixture, LogoutAtExit)
{
    loginAs(zhang, "it's");
    QDir().mkpath(files->tmpFolder() + "/sub");
    QFile(files->tmpFolder() + "/sub/a.txt").open(QIODevice::WriteOnly);

    msgs.answers = {false};
    EXPECT_FALSE(ConfirmAndLogout(s, *files, true, nullptr));
    EXPECT_EQ(msgs.last(), "是否确定退出【Norvale客户端v3.3】？");
    EXPECT_TRUE(s.connected());

    EXPECT_TRUE(ConfirmAndLogout(s, *files, true, nullptr));
    EXPECT_EQ(loginOps().last()[0].toString(), "-1");
    EXPECT_FALSE(loginRecords()[0].open);
    EXPECT_FALSE(s.connected());
    EXPECT_TRUE(QDir(files->tmpFolder()).exists());
    EXPECT_FALSE(QFile::exists(files->tmpFolder() + "/sub"));
}

TEST_P(LoginFixture, ExitWithABrokenConnectionMakesNoServerCall)
{
    loginAs(zhang, "it's");
    QFile(files->tmpFolder() + "/keep.txt").open(QIODevice::WriteOnly);
    server->stop();
    const int before = int(s.calls().calls.size());
    EXPECT_TRUE(ConfirmAndLogout(s, *files, true, nullptr));
    // Only the probe that finds the connection gone: no logout is sent.
    const auto after = s.calls().calls.mid(before);
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after[0].dispid, AA_CheckConn);
    EXPECT_TRUE(noAnswer(after[0].status));
    EXPECT_TRUE(QFile::exists(files->tmpFolder() + "/keep.txt")) << "nothing deleted when the connection is broken";
}

// A break found while no reconnect was offered (the dialogs replace the connection
// themselves) is over once an operator is in again on a fresh connection: the exit
// then closes his login record like any other.
TEST_P(LoginFixture, ALoginOnAFreshConnectionIsLoggedOutAtExit)
{
    struct Case {
        const char *name;
        UserLoginDialog::Mode mode;
        bool cancel;
        QString password;
    };
    const Case cases[] = {
        {"change of operator cancelled", UserLoginDialog::ChangeOperator, true, {}},
        {"same operator chosen again", UserLoginDialog::ChangeOperator, false, {}},
        {"unlock", UserLoginDialog::Unlock, false, QStringLiteral("it's")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        loginAs(zhang, "it's");
        server->stop();
        EXPECT_FALSE(CheckServerConnection(s, false));
        ASSERT_TRUE(s.state().connectionLost);
        server->restart();
        {
            UserLoginDialog d(s, *files, c.mode);
            d.show();
            if (c.mode == UserLoginDialog::ChangeOperator && !c.cancel) {
                d.operatorBox()->clear();
                d.operatorBox()->addItem(QStringLiteral("张三"), zhang);
            }
            d.passwordEdit()->setText(c.password);
            (c.cancel ? d.cancelButton() : d.okButton())->click();
            ASSERT_TRUE(d.continueSession()) << msgs.last().toStdString();
            ASSERT_FALSE(d.isVisible()) << msgs.last().toStdString();
        }
        EXPECT_EQ(s.state().op.staffId, zhang);
        const QString token = s.state().op.sessionToken;
        EXPECT_TRUE(ConfirmAndLogout(s, *files, false, nullptr));
        ASSERT_FALSE(loginOps().isEmpty());
        EXPECT_EQ(loginOps().last()[0].toString(), "-1");
        EXPECT_EQ(loginOps().last()[7].toString(), token);
        for (const LoginRecord &r : loginRecords())
            EXPECT_FALSE(r.open) << r.token.toStdString();
    }
}

// The server restarted while the client was locked, and its start-up ended the login
// records still open. The unlock on the new connection records a new login under the
// same token: the operator never works without one, a later reconnect continues it,
// and the exit closes it.
TEST_P(LoginFixture, AnUnlockAfterTheServersRestartRecordsANewLogin)
{
    loginAs(zhang, "it's");
    const QString token = s.state().op.sessionToken;
    const QString oldSecret = s.state().op.resumeSecret;
    server->restart();
    server->system().exec(QStringLiteral("update xt_log set loginstate=0 where logouttime is null"));
    ASSERT_FALSE(loginRecords()[0].open);
    {
        UserLoginDialog d(s, *files, UserLoginDialog::Unlock);
        d.show();
        d.passwordEdit()->setText("it's");
        d.okButton()->click();
        ASSERT_EQ(d.result(), QDialog::Accepted) << msgs.last().toStdString();
    }
    auto recs = loginRecords();
    ASSERT_EQ(recs.size(), 2);
    EXPECT_FALSE(recs[0].open);
    EXPECT_TRUE(recs[1].open);
    EXPECT_EQ(recs[1].token, token);
    EXPECT_EQ(s.state().op.sessionToken, token) << "the token stays";
    EXPECT_NE(s.state().op.resumeSecret, oldSecret) << "the new login's secret";

    // A reconnect continues the new login without asking anyone.
    server->restart();
    s.calls().clear();
    {
        ReconnectDialog d(s);
        d.show();
        d.timer()->stop();
        for (int i = 0; i < 66; ++i)
            d.tick();
        EXPECT_EQ(d.result(), QDialog::Accepted) << msgs.last().toStdString();
    }
    ASSERT_EQ(loginOps().size(), 1);
    EXPECT_EQ(loginOps()[0][0].toString(), "4");
    EXPECT_EQ(loginRecords().size(), 2);

    EXPECT_TRUE(ConfirmAndLogout(s, *files, false, nullptr));
    for (const LoginRecord &r : loginRecords())
        EXPECT_FALSE(r.open) << r.token.toStdString();
}

// The wait cursor is up while the dialogs talk to the server (the connection, the
// account set, the operator's login, the unlock, the change of operator, the
// authorisation, the exit), steps aside for every message box, and is gone after
// every way out: success, refusal, failure and cancel.
TEST_P(LoginFixture, TheWaitCursorCoversTheServerWorkAndStepsAsideForMessages)
{
    const auto cursorGone = [] { return QGuiApplication::overrideCursor() == nullptr; };
    s.state().connectionPassword = QStringLiteral("wrong");
    EXPECT_FALSE(ConnectAndCheckServer(s));
    EXPECT_TRUE(cursorGone());
    s.state().connectionPassword = QStringLiteral("secret");
    ASSERT_TRUE(ConnectAndCheckServer(s));
    ASSERT_TRUE(LoginAccountAtStartup(s, *files));
    {
        AccountLoginDialog a(s, *files);
        a.show();
        a.okButton()->click();
        EXPECT_EQ(a.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(cursorGone());
    const struct {
        UserLoginDialog::Mode mode;
        qint64 who;
        bool cancel;
    } logins[] = {{UserLoginDialog::Login, zhang, false},
                  {UserLoginDialog::Unlock, zhang, false},
                  {UserLoginDialog::ChangeOperator, li, true}};
    for (const auto &c : logins) {
        SCOPED_TRACE(int(c.mode));
        UserLoginDialog d(s, *files, c.mode);
        d.show();
        EXPECT_TRUE(cursorGone()) << "the dialog waits for the user";
        if (c.mode != UserLoginDialog::Unlock)
            d.operatorBox()->setCurrentIndex(d.operatorBox()->findData(c.who));
        d.passwordEdit()->setText("wrong");
        d.okButton()->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(msgs.last(), "该用户姓名或密码错误，请重新输入！");
        EXPECT_TRUE(cursorGone());
        if (c.cancel) {
            d.cancelButton()->click();
        } else {
            d.passwordEdit()->setText("it's");
            d.okButton()->click();
        }
        EXPECT_FALSE(d.isVisible()) << msgs.last().toStdString();
        EXPECT_TRUE(cursorGone());
    }
    {
        DiscAccreditDialog d(s, 0);
        d.show();
        d.authoriserBox()->setCurrentIndex(d.authoriserBox()->findData(li));
        d.passwordEdit()->setText("bad");
        d.okButton()->click();
        EXPECT_EQ(msgs.last(), "该授权人不存在或者登陆密码错误！");
        EXPECT_TRUE(cursorGone());
    }
    EXPECT_TRUE(ConfirmAndLogout(s, *files, true, nullptr));
    EXPECT_TRUE(cursorGone());
    // The server gone: the failure is told with the ordinary cursor.
    server->stop();
    EXPECT_FALSE(ConnectAndCheckServer(s));
    EXPECT_TRUE(msgs.last().startsWith(QStringLiteral("连接服务器失败！")));
    EXPECT_FALSE(CheckServerConnection(s, false));
    EXPECT_TRUE(cursorGone());

    const auto &calls = s.calls().calls;
    ASSERT_GT(calls.size(), 10);
    for (const auto &c : calls)
        EXPECT_TRUE(c.busy) << "call " << c.dispid << " without the wait cursor";
    ASSERT_GE(msgs.shown.size(), 6);
    for (const auto &m : msgs.shown)
        EXPECT_FALSE(m.overCursor) << m.text.toStdString();
}

VENDREL_LIVE_BACKENDS(LoginFixture);

TEST(IdleWatcher, LocksAfterTheIdleLimitOnly)
{
    IdleWatcher w;
    QSignalSpy spy(&w, &IdleWatcher::idleLimitReached);
    EXPECT_EQ(w.lockTimer()->interval(), 10000);
    w.setLastInputAgo(3600 * 1000);
    w.setIdleMinutes(0);
    w.check();
    EXPECT_EQ(spy.count(), 0) << "0 minutes: idle locking is off";
    w.setIdleMinutes(5);
    w.setLastInputAgo(299 * 1000);
    w.check();
    EXPECT_EQ(spy.count(), 0);
    w.setLastInputAgo(300 * 1000);
    w.check();
    EXPECT_EQ(spy.count(), 1);
    // Any input starts the idle time again.
    QWidget target;
    target.show();
    QTest::mouseMove(&target, QPoint(5, 5));
    QTest::keyClick(&target, Qt::Key_A);
    EXPECT_LT(w.idleSeconds(), 2);
    w.check();
    EXPECT_EQ(spy.count(), 1);
}

TEST(IdleWatcher, TheDesktopSessionsIdleTimeCountsWhereItIsKnown)
{
    struct Case {
        qint64 ownMs;                  // since this program's last input
        std::optional<qint64> desktop; // the session's idle time, none when unknown
        bool locks;
    } const cases[] = {
        {600 * 1000, 20 * 1000, false},   // working in another program
        {600 * 1000, 300 * 1000, true},   // nobody at the desktop
        {20 * 1000, 600 * 1000, false},   // input in this program always counts
        {600 * 1000, std::nullopt, true}, // no session source: this program's input
        {200 * 1000, std::nullopt, false},
    };
    for (const Case &c : cases) {
        IdleWatcher w;
        QSignalSpy spy(&w, &IdleWatcher::idleLimitReached);
        w.setIdleMinutes(5);
        w.setDesktopIdleTime([&c] { return c.desktop; });
        w.setLastInputAgo(c.ownMs);
        w.check();
        EXPECT_EQ(spy.count(), c.locks ? 1 : 0) << c.ownMs << " " << c.desktop.value_or(-1);
    }
}

// A reconnect enters the account set the client works in, or none: the server enters
// its only set in use whatever the id asked for, and none for the id 0 among several.
// The operator's login, and the forms open under it, are that set's.
TEST_P(LoginFixture, AReconnectEntersTheSetTheClientWorksInOrNone)
{
    const QString mainSet =
        server->system().scalar(QStringLiteral("select accountname from xt_sysinfo order by sysinfoid")).toString();
    const auto reconnect = [&] {
        server->restart();
        s.calls().clear();
        ReconnectDialog d(s);
        d.show();
        d.timer()->stop();
        msgs.answers = {false};
        for (int i = 0; i < 66 && d.isVisible(); ++i)
            d.tick();
        return d.result() == QDialog::Accepted;
    };
    int loggedInAgain = 0;
    shellHooks().loginAgain = [&] {
        ++loggedInAgain;
        UserLoginDialog u(s, *files, UserLoginDialog::Unlock);
        u.show();
        u.passwordEdit()->setText("it's");
        u.okButton()->click();
        return u.result() == QDialog::Accepted;
    };

    // The only set at the start, entered without an id or with the id of a set gone
    // (config.ini's); a second one in use since.
    const int branch = server->addAccountSet(QStringLiteral("分公司"));
    for (const int dbid : {0, branch + 50}) {
        SCOPED_TRACE(dbid);
        server->system().exec(QStringLiteral("update xt_sysinfo set useflag=1 where sysinfoid=?"), {branch});
        files->setDbid(dbid);
        loginAs(zhang, "it's");
        ASSERT_EQ(s.state().currentAccountSetId, dbid);
        ASSERT_EQ(s.state().accountSetName, mainSet);
        server->system().exec(QStringLiteral("update xt_sysinfo set useflag=0 where sysinfoid=?"), {branch});
        EXPECT_TRUE(reconnect()) << msgs.texts().join("|").toStdString();
        EXPECT_EQ(loggedInAgain, 0) << "the login continued";
        EXPECT_EQ(s.state().accountSetName, mainSet);
        RowPacket rows;
        EXPECT_TRUE(s.runQuery(35, QStringLiteral(" a.staffid=%1").arg(zhang), &rows));
        EXPECT_EQ(rows.rows.size(), 1);
        EXPECT_EQ(rows.value(0, QStringLiteral("name")).toString(), "张三");
    }

    // The set no longer in use, the branch (where 张三 has the same id and password) the
    // only one: the branch is not entered, and no login is continued or made in it.
    const QString branchDb =
        server->system()
            .scalar(QStringLiteral("select databasename from xt_sysinfo where sysinfoid=?"), {branch})
            .toString();
    {
        auto b = db::Connection::open(server->fixture().app().databaseSettings(branchDb),
                                      db::uniqueConnectionName("branch"));
        b->exec(QStringLiteral("delete from aa_staff where staffid=?"), {zhang});
        b->exec(QStringLiteral("insert into aa_staff (staffid, name, namecode, loginflag, useflag, loginpwd) "
                               "values (?, ?, 'ZS', 1, 0, ?)"),
                {zhang, QStringLiteral("张三"),
                 server->scalar(QStringLiteral("select loginpwd from aa_staff where "
                                               "staffid=?"),
                                {zhang})});
    }
    msgs.shown.clear();
    server->system().exec(QStringLiteral("update xt_sysinfo set useflag=1 where sysinfoid<>?"), {branch});
    EXPECT_FALSE(reconnect());
    EXPECT_EQ(loggedInAgain, 0);
    EXPECT_TRUE(msgs.texts().contains(kAccountSetGoneText.arg(mainSet))) << msgs.texts().join("|").toStdString();
    EXPECT_EQ(s.calls().count(XT_LoginOP), 0);
    EXPECT_FALSE(s.connected());
    EXPECT_EQ(s.state().accountSetName, mainSet);

    // The unlock likewise: it does not bind the operator in the branch.
    {
        UserLoginDialog u(s, *files, UserLoginDialog::Unlock);
        u.show();
        u.passwordEdit()->setText("it's");
        u.okButton()->click();
        EXPECT_NE(u.result(), QDialog::Accepted);
        EXPECT_EQ(msgs.last(), kAccountSetGoneText.arg(mainSet));
        EXPECT_TRUE(u.isVisible());
    }
    EXPECT_EQ(s.calls().count(XT_LoginOP), 0);
}
