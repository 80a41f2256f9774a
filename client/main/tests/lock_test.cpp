// The lock of the main window over a real login: the unlock reads the operator's
// rights again, and what the window offers him follows them.
#include "client/login/dialogs.h"
#include "client/login/shell.h"
#include "client/main/formregistry.h"
#include "client/main/mainwindow.h"
#include "client/main/navigationpage.h"
#include "client/session/clientsession.h"
#include "mainfixture.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::client;
using namespace vendrel::client::testing;

namespace {

class MainWindowLock : public RealMainTest {
protected:
    static QStringList toolButtons(TForm_main &w)
    {
        QStringList out;
        for (QAction *a : toolBar(w)->actions())
            if (!a->objectName().isEmpty())
                out << a->objectName();
        return out;
    }
    // Runs the lock command and unlocks with the password as soon as the dialog shows.
    void lockAndUnlock(TForm_main &w, const QString &password)
    {
        bool unlocked = false;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *u = qobject_cast<UserLoginDialog *>(QApplication::activeModalWidget());
            if (unlocked || !u || !u->isVisible())
                return;
            unlocked = true;
            poll.stop();
            u->passwordEdit()->setText(password);
            u->okButton()->click();
        });
        poll.start();
        w.runCommand(QStringLiteral("N15"));
        ASSERT_TRUE(unlocked) << "the lock asked for the password";
    }
};

} // namespace

// While the operator was away (locked, or cut off by a restart of the server) the
// administrator gave his group the codes that hide 基础信息 (0100107) and the
// navigation page's 维修管理 (2600702), and took back the one that hid 结算项目
// (0100207); once he is in again the menu and the page show what his rights now say,
// and the status bar his group's role text.
TEST_P(MainWindowLock, OnceInAgainTheWindowShowsWhatTheOperatorsRightsNowAllow)
{
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "logged in again after a reconnect" : "unlocked");
        loginOperator({QStringLiteral("0100207")}, restart ? QStringLiteral("赵六") : QStringLiteral("王五"),
                      restart ? QStringLiteral("售后") : QStringLiteral("前台"));
        ClientState &st = session->state();
        st.programFolder = dir.path();
        st.serverConnected = true;
        st.mainWindowUp = true;
        db::Connection &db = server->account();
        for (const auto &[slot, item] : {std::pair{0, "N7"}, std::pair{1, "N25"}})
            db.exec(QStringLiteral("insert into xt_toolsbar (opid, btnno, imageno, menuitem, btnflag) "
                                   "values (?, ?, 0, ?, 0)"),
                    {st.op.staffId, slot, QString::fromLatin1(item)});
        vendrel::client::testing::Messages msgs;
        auto w = open();
        EXPECT_EQ(toolButtons(*w), QStringList{QStringLiteral("ToolButton_N7")});
        ASSERT_TRUE(w->itemVisible(QStringLiteral("N7")));
        ASSERT_FALSE(w->itemVisible(QStringLiteral("N25")));
        ASSERT_NE(w->navigationPage(), nullptr);
        ASSERT_TRUE(w->navigationPage()->sectionShown(2));

        const QVariant group =
            db.scalar(QStringLiteral("select authorityid from aa_staffauthority where staffid=?"), {st.op.staffId});
        ASSERT_TRUE(group.isValid());
        db.exec(QStringLiteral("insert into xt_authoritydetail (authorityid, tablecode) values (?, '0100107')"),
                {group});
        db.exec(QStringLiteral("insert into xt_authoritydetail (authorityid, tablecode) values (?, '2600702')"),
                {group});
        db.exec(QStringLiteral("delete from xt_authoritydetail where authorityid=? and tablecode='0100207'"), {group});
        db.exec(QStringLiteral("update xt_authority set name=? where authorityid=?"),
                {restart ? QStringLiteral("库管") : QStringLiteral("仓管"), group});

        if (restart) {
            server->restart();
            st.serverPort = server->port();
            // The login cannot be continued: he logs in again with his password.
            server->system().exec(QStringLiteral("update xt_log set resumekey=null"));
            bool loggedIn = false;
            QTimer poll;
            poll.setInterval(5);
            QObject::connect(&poll, &QTimer::timeout, [&] {
                QWidget *m = QApplication::activeModalWidget();
                if (auto *d = qobject_cast<ReconnectDialog *>(m); d && d->isVisible()) {
                    QMetaObject::invokeMethod(
                        d,
                        [d] {
                            for (int i = 0; i < 66 && d->isVisible(); ++i)
                                d->tick();
                        },
                        Qt::QueuedConnection);
                } else if (auto *u = qobject_cast<UserLoginDialog *>(m); u && u->isVisible() && !loggedIn) {
                    loggedIn = true;
                    u->passwordEdit()->setText(QStringLiteral("op-pw"));
                    u->okButton()->click();
                }
            });
            poll.start();
            EXPECT_TRUE(CheckServerConnection(*session, true, w.get()));
            EXPECT_TRUE(loggedIn);
        } else {
            lockAndUnlock(*w, QStringLiteral("op-pw"));
        }
        EXPECT_FALSE(w->itemVisible(QStringLiteral("N7"))) << "hidden by the code given meanwhile";
        EXPECT_TRUE(w->itemVisible(QStringLiteral("N25"))) << "shown again, its code taken back";
        EXPECT_EQ(toolButtons(*w), QStringList{QStringLiteral("ToolButton_N25")}) << "the tool bar as the menus";
        ASSERT_NE(w->navigationPage(), nullptr);
        EXPECT_FALSE(w->navigationPage()->sectionShown(2)) << "维修管理 hidden by its code";
        EXPECT_TRUE(w->navigationPage()->sectionShown(1));
        EXPECT_EQ(w->statusText(3), QStringLiteral("权限：") + st.op.roleText);
        EXPECT_TRUE(st.op.roleText.contains(restart ? QStringLiteral("库管") : QStringLiteral("仓管")))
            << st.op.roleText.toStdString();
        EXPECT_TRUE(msgs.texts().isEmpty()) << msgs.texts().join(QLatin1Char('|')).toStdString();
    }
}

namespace {
// An import wizard whose run meets a connection that broke (the server started again)
// and reconnects, as a main-thread call of the wizard does; it notes the timers then.
class ReconnectingWizard : public QDialog {
public:
    ReconnectingWizard(ClientSession &s, LiveServer &server, QWidget *owner) : QDialog(owner), m_s(s), m_server(server)
    {
    }
    int exec() override
    {
        m_server.restart();
        m_s.state().serverPort = m_server.port();
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [] {
            if (auto *d = qobject_cast<ReconnectDialog *>(QApplication::activeModalWidget()); d && d->isVisible())
                QMetaObject::invokeMethod(
                    d,
                    [d] {
                        for (int i = 0; i < 66 && d->isVisible(); ++i)
                            d->tick();
                    },
                    Qt::QueuedConnection);
        });
        poll.start();
        reconnected = CheckServerConnection(m_s, true, parentWidget());
        if (auto *w = qobject_cast<TForm_main *>(parentWidget())) {
            lockRanAfter = w->lockTimer()->isActive();
            mailRanAfter = w->mailTimer()->isActive();
            clockRanAfter = w->showTimer()->isActive();
        }
        return QDialog::Accepted;
    }
    static inline bool reconnected = false, lockRanAfter = false, mailRanAfter = false, clockRanAfter = false;

private:
    ClientSession &m_s;
    LiveServer &m_server;
};
} // namespace

// The import wizard keeps the idle lock and the notice poll stopped while it runs (an
// idle lock would replace the connection under its rows); a reconnect within its run
// starts the clock again but leaves them stopped until the wizard has closed.
TEST_P(MainWindowLock, AReconnectWithinTheImportWizardLeavesTheIdleLockStopped)
{
    vendrel::client::testing::Messages msgs;
    auto w = open();
    FormRegistry::registerCommand(QStringLiteral("N128"), [this](const FormRequest &, QWidget *owner) -> QWidget * {
        return new ReconnectingWizard(*session, *server, owner);
    });
    w->runCommand(QStringLiteral("N128")); // 基础数据导入
    FormRegistry::unregisterCommand(QStringLiteral("N128"));
    EXPECT_TRUE(ReconnectingWizard::reconnected);
    EXPECT_FALSE(ReconnectingWizard::lockRanAfter) << "the idle lock waits for the wizard";
    EXPECT_FALSE(ReconnectingWizard::mailRanAfter) << "so does the notice poll";
    EXPECT_TRUE(ReconnectingWizard::clockRanAfter);
    EXPECT_TRUE(w->lockTimer()->isActive()) << "back once the wizard closed";
    EXPECT_TRUE(w->mailTimer()->isActive());
    EXPECT_TRUE(session->checkConnection());
    EXPECT_TRUE(msgs.texts().isEmpty()) << msgs.texts().join(QLatin1Char('|')).toStdString();
}

VENDREL_LIVE_BACKENDS(MainWindowLock);
