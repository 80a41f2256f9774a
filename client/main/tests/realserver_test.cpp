// The main window over a real login to the server core on loopback: the settings and
// company reads, the tool bar query, the notice poll and the reminders go over the
// wire as the window sends them.
#include "client/common/clock.h"
#include "client/common/queryhelpers.h"
#include "client/login/dialogs.h"
#include "client/login/idlelock.h"
#include "client/login/shell.h"
#include "client/main/mainwindow.h"
#include "client/main/navigationpage.h"
#include "client/main/notices.h"
#include "client/main/sessionsettings.h"
#include "client/print/printreport.h"
#include "client/session/clientsession.h"
#include "client/session/localfiles.h"
#include "client/session/netutil.h"
#include "common/protocol.h"
#include "mainfixture.h"
#include "platform/net/callrecorder.h"
#include "platform/net/socketconnection.h"
#include "server/core/testing/serverfixture.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::client;
using namespace vendrel::client::testing;

namespace {
class MainWindowRealServer : public RealMainTest {};
} // namespace

TEST_P(MainWindowRealServer, OpensAfterARealLogin)
{
    vendrel::client::testing::Messages msgs;
    {
        auto w = open();
        // The settings row and the company record were read; nothing was shown.
        EXPECT_TRUE(msgs.texts().isEmpty()) << msgs.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(w->statusText(1), QStringLiteral("帐套：") + session->state().accountSetName);
        ASSERT_NE(w->navigationPage(), nullptr);
        EXPECT_TRUE(w->itemVisible(QStringLiteral("N225")));
        // No message waits: the poll is silent.
        pollNotices(*w);
        EXPECT_TRUE(msgs.texts().isEmpty());
        EXPECT_EQ(session->checkConnection(), true);
    }
    session->logout();
    const QStringList errors = server->fixture().errorLogLines();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_P(MainWindowRealServer, ANoticeIsShownOnceAndMarkedRead)
{
    vendrel::client::testing::Messages msgs;
    auto w = open();
    QVariantList request{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("盘点"), QStringLiteral("下午三点"),
                         QStringLiteral("1"), QStringLiteral("0")};
    QVariantList send{QVariant(request), QVariant(QVariantList{QStringLiteral("1")}), QVariant()};
    ASSERT_EQ(session->call(OA_OPnotice, send), CallStatus::Ok);
    db::Connection &db = server->account();
    auto unread = [&] {
        return db.scalar(QStringLiteral("select count(*) from oa_notice where recerid=1 and flag=1 and state=0"))
            .toInt();
    };
    ASSERT_EQ(unread(), 1);

    pollNotices(*w);
    QWidget *prompt = w->notices()->openPrompt();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(unread(), 0) << "marked read when it opened";
    for (int i = 0; i < 3; ++i)
        pollNotices(*w);
    EXPECT_EQ(w->notices()->openPrompt(), prompt);
    EXPECT_EQ(w->notices()->queued(), 0);
    EXPECT_TRUE(msgs.texts().isEmpty());
}

namespace {
// A list form that remembers its search mode when it closes, as list forms do.
class SavingChild : public QWidget {
public:
    using QWidget::QWidget;
    static inline int saved = -1;

protected:
    void closeEvent(QCloseEvent *e) override
    {
        saved = LoadOrSaveSearchMode(1, QStringLiteral("测试列表"), 3);
        QWidget::closeEvent(e);
    }
};

// Calls `handle` with the modal dialog of type T once it shows.
template <typename T>
struct WhenShown {
    QTimer poll;
    explicit WhenShown(std::function<void(T *)> handle)
    {
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [this, handle] {
            auto *d = qobject_cast<T *>(QApplication::activeModalWidget());
            if (!d || !d->isVisible())
                return;
            poll.stop();
            handle(d);
        });
        poll.start();
    }
};
} // namespace

// The reply that a message's pop-up opens is a window of its own, without owner: it
// holds the message it answers and sends as whoever is logged in. Under the lock it is
// out of sight and comes back after the unlock; a change of account set (as of the
// operator, or the exit) closes it, where it stayed on the screen for the next login to
// read and send from.
TEST_P(MainWindowRealServer, AMessagesReplyGoesWithTheLoginThatOpenedIt)
{
    vendrel::client::testing::Messages msgs; // the account-set question: yes
    auto w = open();
    QPointer<QDialog> reply = new QDialog;
    reply->setObjectName(QStringLiteral("TForm_OA_Notice_SendReply"));
    reply->setAttribute(Qt::WA_DeleteOnClose);
    reply->show();
    bool shownUnderTheLock = true;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *u = qobject_cast<UserLoginDialog *>(QApplication::activeModalWidget());
        if (!u || !u->isVisible())
            return;
        poll.stop();
        shownUnderTheLock = reply && reply->isVisible();
        u->passwordEdit()->setText(LiveServer::kAdminPassword);
        u->okButton()->click();
    });
    poll.start();
    w->runCommand(QStringLiteral("N15"));
    EXPECT_FALSE(shownUnderTheLock);
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->isVisible()) << "back after the unlock";

    WhenShown<AccountLoginDialog> cancel([](AccountLoginDialog *d) { d->cancelButton()->click(); });
    w->runCommand(QStringLiteral("N227"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return reply.isNull(); }, 5000));
    if (reply)
        delete reply.data();
}

TEST_P(MainWindowRealServer, AtExitChildWindowsCloseWhileTheOperatorIsStillIn)
{
    vendrel::client::testing::Messages msgs; // the exit question: yes
    auto w = open();
    SavingChild::saved = -1;
    w->ShowChild(new SavingChild, QStringLiteral("测试列表"));
    ASSERT_EQ(mdiArea(*w)->subWindowList().size(), 2);
    EXPECT_TRUE(w->close());
    EXPECT_EQ(SavingChild::saved, 3) << "the save on close reached the server";
    db::Connection &db = server->account();
    EXPECT_EQ(db.scalar(QStringLiteral("select indexid from aa_opcustomquery where opid=1 and formname=?"),
                         {QStringLiteral("测试列表")})
                  .toInt(),
              3);
    EXPECT_EQ(db.scalar(QStringLiteral("select loginstate from aa_staff where staffid=1")).toInt(), 0)
        << "logged out after the children";
}

namespace {
// A bill with unsaved changes whose save question the clerk answers Cancel: it stays.
class KeepingChild : public QWidget {
public:
    using QWidget::QWidget;
    bool keep = true;

protected:
    void closeEvent(QCloseEvent *e) override
    {
        if (keep)
            e->ignore();
        else
            QWidget::closeEvent(e);
    }
};
} // namespace

// A child window that stays open keeps the program running: nothing is logged out,
// the connection and the timers go on, and the next exit closes it and leaves.
TEST_P(MainWindowRealServer, AChildThatStaysOpenAtExitKeepsTheProgramRunning)
{
    vendrel::client::testing::Messages msgs; // the exit question: yes
    auto w = open();
    QPointer<KeepingChild> child = new KeepingChild;
    w->ShowChild(child, QStringLiteral("零售单"));
    ASSERT_EQ(mdiArea(*w)->subWindowList().size(), 2);
    db::Connection &db = server->account();
    auto loginState = [&] {
        return db.scalar(QStringLiteral("select loginstate from aa_staff where staffid=1")).toInt();
    };
    ASSERT_EQ(loginState(), 1);

    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    ASSERT_TRUE(child);
    EXPECT_EQ(mdiArea(*w)->subWindowList().size(), 2);
    EXPECT_EQ(loginState(), 1) << "still logged in";
    EXPECT_TRUE(session->checkConnection()) << "still connected";
    EXPECT_TRUE(w->lockTimer()->isActive()) << "the timers run again";

    child->keep = false;
    EXPECT_TRUE(w->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(child);
    EXPECT_EQ(loginState(), 0);
}

// Leaving the lock by its exit while such a child stays open locks the window again:
// whoever is at the desk gets in only with the operator's password.
TEST_P(MainWindowRealServer, AChildThatStaysOpenAfterTheLocksExitLocksAgain)
{
    vendrel::client::testing::Messages msgs; // 是否确定退出: yes
    auto w = open();
    QPointer<KeepingChild> child = new KeepingChild;
    w->ShowChild(child, QStringLiteral("零售单"));
    int locks = 0;
    bool busy = false;
    QPointer<QWidget> seen;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *u = qobject_cast<UserLoginDialog *>(QApplication::activeModalWidget());
        if (busy || !u || !u->isVisible() || u == seen)
            return;
        busy = true;
        seen = u;
        ++locks;
        if (locks == 1) {
            u->cancelButton()->click();
        } else {
            u->passwordEdit()->setText(LiveServer::kAdminPassword);
            u->okButton()->click();
        }
        busy = false;
    });
    poll.start();

    w->runCommand(QStringLiteral("N15"));
    EXPECT_EQ(locks, 2) << "locked again after the exit was refused";
    EXPECT_TRUE(w->isVisible());
    ASSERT_TRUE(child);
    EXPECT_EQ(server->account().scalar(QStringLiteral("select loginstate from aa_staff where staffid=1")).toInt(), 1);
    EXPECT_TRUE(session->checkConnection());
    child->keep = false;
}

namespace {
// An editor with a pending change: its cancel asks whether to save it, as the forms'
// editors do, and counts the ends it went through.
class PendingEditor : public QDialog {
public:
    using QDialog::QDialog;
    int ends = 0;
    void reject() override
    {
        if (AskYesNoCancel(this, QStringLiteral("当前数据已更改，是否保存？")) == QMessageBox::Cancel)
            return;
        ++ends;
        QDialog::reject();
    }
};
} // namespace

// The idle lock comes over a modal editor and a picker opened from it. Leaving the
// lock by its exit ends both, the picker first, the editor's pending change given up
// without a question, and then the program as an exit does: the operator is logged
// out. When a child window stays open, the window is locked again and goes on after
// the unlock, the dialogs ended all the same.
TEST_P(MainWindowRealServer, TheLocksExitEndsTheModalDialogsUnderItAndThenTheProgram)
{
    for (const bool childStays : {false, true}) {
        SCOPED_TRACE(childStays ? "a child stays open" : "nothing stays open");
        // The exit of the case before logged the administrator out.
        if (childStays)
            loginAgain();
        vendrel::client::testing::Messages msgs; // 是否确定退出: yes
        auto w = open();
        QPointer<KeepingChild> child;
        if (childStays) {
            child = new KeepingChild;
            w->ShowChild(child, QStringLiteral("零售单"));
        }
        auto *idle = w->findChild<IdleWatcher *>();
        ASSERT_NE(idle, nullptr);
        idle->setDesktopIdleTime({});
        idle->setIdleMinutes(5);

        PendingEditor editor(w.get());
        PendingEditor picker(&editor);
        QStringList ended;
        QObject::connect(&editor, &QDialog::finished, [&] { ended << QStringLiteral("editor"); });
        QObject::connect(&picker, &QDialog::finished, [&] { ended << QStringLiteral("picker"); });
        int pickerResult = -1, locks = 0;
        bool pickerOpened = false, idleSeen = false, leftOnScreen = false, busy = false;
        QPointer<QWidget> seen;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget *m = QApplication::activeModalWidget();
            if (busy || !m || !m->isVisible() || m == seen)
                return;
            busy = true;
            seen = m;
            if (m == &editor && !pickerOpened) {
                pickerOpened = true;
                QMetaObject::invokeMethod(
                    &picker, [&] { pickerResult = picker.exec(); }, Qt::QueuedConnection);
            } else if (m == &picker && !idleSeen) {
                idleSeen = true;
                QMetaObject::invokeMethod(
                    idle,
                    [idle] {
                        idle->setLastInputAgo(6 * 60 * 1000);
                        idle->check();
                    },
                    Qt::QueuedConnection);
            } else if (auto *u = qobject_cast<UserLoginDialog *>(m)) {
                if (++locks == 1) {
                    u->cancelButton()->click();
                } else {
                    u->passwordEdit()->setText(LiveServer::kAdminPassword);
                    u->okButton()->click();
                }
            } else if (auto *d = qobject_cast<QDialog *>(m); d && locks > 0) {
                leftOnScreen = true;
                d->QDialog::done(QDialog::Rejected);
            }
            busy = false;
        });
        poll.start();
        const int editorResult = editor.exec();
        poll.stop();

        EXPECT_FALSE(leftOnScreen) << "a dialog stayed up after the lock's exit";
        EXPECT_EQ(editorResult, QDialog::Rejected);
        EXPECT_EQ(pickerResult, QDialog::Rejected);
        EXPECT_EQ(ended, (QStringList{QStringLiteral("picker"), QStringLiteral("editor")}));
        EXPECT_EQ(picker.ends, 1);
        EXPECT_EQ(editor.ends, 1) << "the editor's own end ran";
        EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("是否确定退出【Norvale客户端v3.3】？")})
            << "no question after the exit was confirmed";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        const int loginState =
            server->account().scalar(QStringLiteral("select loginstate from aa_staff where staffid=1")).toInt();
        if (childStays) {
            EXPECT_EQ(locks, 2) << "locked again";
            EXPECT_TRUE(w->isVisible());
            EXPECT_EQ(loginState, 1);
            EXPECT_TRUE(session->checkConnection());
            ASSERT_TRUE(child);
            child->keep = false;
        } else {
            EXPECT_EQ(locks, 1);
            EXPECT_FALSE(w->isVisible()) << "the program ended";
            EXPECT_EQ(loginState, 0) << "logged out";
            EXPECT_FALSE(session->connected());
        }
    }
}

TEST_P(MainWindowRealServer, AChangeOfAccountSetTearsTheOldFrameDownBeforeTheDialog)
{
    vendrel::client::testing::Messages msgs; // the question: yes
    auto w = open();
    ASSERT_NE(w->navigationPage(), nullptr);
    db::Connection &db = server->account();
    struct Seen {
        int children = -1, tabs = -1, loginState = -1;
        bool navigationPage = true, toolBarShown = true;
        QString operatorPanel;
    } seen;
    WhenShown<AccountLoginDialog> cancel([&](AccountLoginDialog *d) {
        seen.children = int(mdiArea(*w)->subWindowList().size());
        seen.tabs = tabStrip(*w)->count();
        seen.navigationPage = w->navigationPage() != nullptr;
        seen.toolBarShown = toolBar(*w)->isVisible();
        seen.operatorPanel = w->statusText(2);
        seen.loginState = db.scalar(QStringLiteral("select loginstate from aa_staff where staffid=1")).toInt();
        d->cancelButton()->click();
    });
    w->runCommand(QStringLiteral("N227"));
    EXPECT_EQ(seen.children, 0);
    EXPECT_EQ(seen.tabs, 0);
    EXPECT_FALSE(seen.navigationPage);
    EXPECT_FALSE(seen.toolBarShown);
    EXPECT_EQ(seen.operatorPanel, QStringLiteral("操作员："));
    EXPECT_EQ(seen.loginState, 0) << "logged out before the dialog";
    // Cancelled: the window closes without the exit question.
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("是否确定更换帐套？更换前将自动关闭当前帐套！")});
}

namespace {
// Answers the reconnect dialogs (the countdown runs out: the automatic attempt) and the
// operator-login dialogs (the administrator's password) as they come up, counting them.
struct ReconnectAnswerer {
    int reconnects = 0, logins = 0;
    bool busy = false;
    QPointer<QWidget> counted;
    QTimer poll;
    ReconnectAnswerer()
    {
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [this] {
            QWidget *m = QApplication::activeModalWidget();
            if (busy || !m || !m->isVisible() || m == counted)
                return;
            busy = true;
            counted = m;
            if (auto *d = qobject_cast<ReconnectDialog *>(m)) {
                ++reconnects;
                QMetaObject::invokeMethod(
                    d,
                    [d] {
                        for (int i = 0; i < 66 && d->isVisible(); ++i)
                            d->tick();
                    },
                    Qt::QueuedConnection);
            } else if (auto *u = qobject_cast<UserLoginDialog *>(m)) {
                ++logins;
                u->passwordEdit()->setText(LiveServer::kAdminPassword);
                u->okButton()->click();
            }
            busy = false;
        });
        poll.start();
    }
};
} // namespace

// The server restarts under a logged-in client: the next command that calls it finds
// the connection gone and offers the reconnect dialog, which continues the login (or,
// when the login cannot be continued, lets the operator log in again); the command
// repeated then runs.
TEST_P(MainWindowRealServer, AServerRestartOffersTheReconnectAndTheRepeatedCommandRuns)
{
    const struct {
        const char *name;
        bool resumable, loginEnded;
    } cases[] = {{"login continued", true, false},
                 {"logged in again", false, false},
                 {"logged in again after the restart ended the login", false, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const bool resumable = c.resumable;
        vendrel::client::testing::Messages msgs;
        auto w = open();

        server->restart();
        session->state().serverPort = server->port();
        if (!resumable)
            server->system().exec(QStringLiteral("update xt_log set resumekey=null"));
        // As the server's start-up does: the logins still open are ended as abnormal.
        if (c.loginEnded)
            server->system().exec(QStringLiteral("update xt_log set loginstate=0 where logouttime is null"));

        ReconnectAnswerer answer;
        w->runCommand(QStringLiteral("N69")); // 初始化首拼码: the call meets the closed connection
        EXPECT_EQ(answer.reconnects, 1);
        EXPECT_EQ(answer.logins, resumable ? 0 : 1);
        EXPECT_FALSE(session->state().connectionLost);
        EXPECT_TRUE(session->checkConnection());
        EXPECT_EQ(msgs.last(), QStringLiteral("初始化失败！")) << "the command itself did not run";
        EXPECT_EQ(server->system()
                      .scalar(QStringLiteral("select count(*) from xt_log where guid=? and loginstate=1 and "
                                             "logouttime is null"),
                              {session->state().op.sessionToken})
                      .toInt(),
                  1)
            << "the operator works under an open login record";

        w->runCommand(QStringLiteral("N69"));
        EXPECT_EQ(msgs.last(), QStringLiteral("初始化成功！"));
        EXPECT_EQ(answer.reconnects, 1);
    }
}

// The liveness check with the dialog (as the caller-ID device makes it before it records
// a call) after a restart: the broken probe offers the reconnect once, and the check
// answers that the server is back; no second dialog counts down on the new connection.
TEST_P(MainWindowRealServer, TheConnectionCheckAfterARestartReconnectsOnce)
{
    vendrel::client::testing::Messages msgs;
    auto w = open();
    server->restart();
    session->state().serverPort = server->port();
    ReconnectAnswerer answer;
    EXPECT_TRUE(CheckServerConnection(*session, true, w.get()));
    EXPECT_EQ(answer.reconnects, 1);
    EXPECT_EQ(answer.logins, 0);
    EXPECT_FALSE(session->state().connectionLost);
    EXPECT_TRUE(session->connected());
    EXPECT_TRUE(msgs.texts().isEmpty()) << msgs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(session->checkConnection());
}

// The print library's data requests go over the connection the print host hands out:
// after a restart it is the reconnected one, not the one the server ended.
TEST_P(MainWindowRealServer, APrintAfterARestartGoesOverTheReconnectedConnection)
{
    vendrel::client::testing::Messages msgs;
    auto w = open();
    ASSERT_TRUE(printHost().connection);
    server->restart();
    session->state().serverPort = server->port();
    ReconnectAnswerer answer;
    const std::shared_ptr<net::SocketConnection> c = printHost().connection();
    EXPECT_EQ(answer.reconnects, 1);
    ASSERT_TRUE(c);
    QVariantList args;
    qint32 status = -1;
    QString err;
    EXPECT_EQ(c->invoke(AA_CheckConn, args, &status, &err), net::SocketConnection::CallResult::Ok) << err.toStdString();
    EXPECT_TRUE(msgs.texts().isEmpty()) << msgs.texts().join(QLatin1Char('|')).toStdString();
}

// What the window reads as it opens after the login (the settings, the company row, the
// navigation page's reminders and the tool bar) goes in one round trip over a branch
// office's slow link, where each read waited for the one before (6 round trips). A work
// date the server refreshes first (a write) has the reminders and the tool bar read
// after it, not taken from before it.
TEST_P(MainWindowRealServer, OpensInOneRoundTripAndReadsAgainAfterTheWorkDateIsRefreshed)
{
    vendrel::client::testing::Messages msgs;
    const QDate today(2013, 11, 13);
    const ClockStandsStill standing(QDateTime(today, QTime(9, 0)));
    server->clock().set(QDateTime(today, QTime(9, 0)));
    net::CallRecorder &rec = session->callRecorder();
    rec.keepDetail = true;
    struct Case {
        const char *what;
        QDate workDate;
        int rounds;
    } cases[] = {{"the work date is today", today, 1}, {"the work date is yesterday's", today.addDays(-1), 4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        server->exec(QStringLiteral("update xt_accountset set initializationdate=?"),
                     {c.workDate.toString(QStringLiteral("yyyy-MM-dd"))});
        rec.clear();
        auto w = open();
        QApplication::processEvents();
        ASSERT_NE(w->navigationPage(), nullptr);
        EXPECT_EQ(rec.rounds(), c.rounds) << rec.text().toStdString();
        EXPECT_TRUE(msgs.texts().isEmpty()) << msgs.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(companyRecord().username, QStringLiteral("诺维尔家电"));
        EXPECT_TRUE(sessionSettings().initializationdate.startsWith(c.workDate.toString(QStringLiteral("yyyy-MM-dd"))));
        // Every read once; after a refresh of the work date, the reminders and the tool
        // bar again in round trips of their own behind it (those read ahead are stale).
        int refreshed = 0, reminders = 0, toolbar = 0;
        for (const net::CallRecorder::Request &r : rec.recorded()) {
            if (r.method == AA_UpdateDate)
                refreshed = r.round;
            else if (r.method == RE_AllReport)
                reminders = r.round;
            else if (r.method == AA_Query && r.detail.contains(QStringLiteral("opid=")))
                toolbar = r.round;
        }
        const bool again = c.workDate != today;
        EXPECT_EQ(rec.requestsOf(RE_AllReport), again ? 2 : 1) << rec.text().toStdString();
        // The settings, the server's day and the tool bar; the tool bar again after a refresh.
        EXPECT_EQ(rec.requestsOf(AA_Query), again ? 4 : 3) << rec.text().toStdString();
        if (again) {
            EXPECT_GT(refreshed, 1);
            EXPECT_GT(reminders, refreshed);
            EXPECT_GT(toolbar, refreshed);
        } else {
            EXPECT_EQ(refreshed, 0);
        }
        w.reset();
    }
}

VENDREL_LIVE_BACKENDS(MainWindowRealServer);
