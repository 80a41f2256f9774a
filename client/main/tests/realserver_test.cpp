// The main window over a real login to the server core on loopback: the settings and
// company reads, the tool bar query, the notice poll and the reminders go over the
// wire as the window sends them.
#include "client/common/queryhelpers.h"
#include "client/login/dialogs.h"
#include "client/main/mainwindow.h"
#include "client/main/navigationpage.h"
#include "client/main/notices.h"
#include "client/main/sessionsettings.h"
#include "client/session/clientsession.h"
#include "client/session/localfiles.h"
#include "client/session/netutil.h"
#include "common/protocol.h"
#include "mainfixture.h"
#include "reallogin.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::client;
using vendrel::client::testing::RealLogin;

TEST(MainWindowRealServer, OpensAfterARealLogin)
{
    RealLogin r;
    ASSERT_TRUE(r.start()) << r.why.toStdString();
    vendrel::client::testing::Messages msgs;
    {
        auto w = r.open();
        // The settings row and the company record were read; nothing was shown.
        EXPECT_TRUE(msgs.texts().isEmpty()) << msgs.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(w->statusText(1), QStringLiteral("帐套：") + r.account.name);
        ASSERT_NE(w->navigationPage(), nullptr);
        EXPECT_TRUE(w->itemVisible(QStringLiteral("N225")));
        // No message waits: the poll is silent.
        w->MailTMTimer();
        EXPECT_TRUE(msgs.texts().isEmpty());
        EXPECT_EQ(r.s.checkConnection(), true);
    }
    r.s.logout();
    EXPECT_TRUE(r.fx->errorLogLines().isEmpty()) << r.fx->errorLogLines().join(QLatin1Char('\n')).toStdString();
}

TEST(MainWindowRealServer, ANoticeIsShownOnceAndMarkedRead)
{
    RealLogin r;
    ASSERT_TRUE(r.start()) << r.why.toStdString();
    vendrel::client::testing::Messages msgs;
    auto w = r.open();
    QVariantList request{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("盘点"), QStringLiteral("下午三点"),
                         QStringLiteral("1"), QStringLiteral("0")};
    QVariantList send{QVariant(request), QVariant(QVariantList{QStringLiteral("1")}), QVariant()};
    ASSERT_EQ(r.s.call(OA_OPnotice, send), CallStatus::Ok);
    auto db = r.accountDb();
    auto unread = [&] {
        return db->scalar(QStringLiteral("select count(*) from oa_notice where recerid=1 and flag=1 and state=0"))
            .toInt();
    };
    ASSERT_EQ(unread(), 1);

    w->MailTMTimer();
    QWidget *prompt = w->notices()->openPrompt();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(unread(), 0) << "marked read when it opened";
    for (int i = 0; i < 3; ++i)
        w->MailTMTimer();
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

TEST(MainWindowRealServer, AtExitChildWindowsCloseWhileTheOperatorIsStillIn)
{
    RealLogin r;
    ASSERT_TRUE(r.start()) << r.why.toStdString();
    vendrel::client::testing::Messages msgs; // the exit question: yes
    auto w = r.open();
    SavingChild::saved = -1;
    w->ShowChild(new SavingChild, QStringLiteral("测试列表"));
    ASSERT_EQ(w->mdiArea()->subWindowList().size(), 2);
    EXPECT_TRUE(w->close());
    EXPECT_EQ(SavingChild::saved, 3) << "the save on close reached the server";
    auto db = r.accountDb();
    EXPECT_EQ(db->scalar(QStringLiteral("select indexid from aa_opcustomquery where opid=1 and formname=?"),
                         {QStringLiteral("测试列表")})
                  .toInt(),
              3);
    EXPECT_EQ(db->scalar(QStringLiteral("select loginstate from aa_staff where staffid=1")).toInt(), 0)
        << "logged out after the children";
}

TEST(MainWindowRealServer, AChangeOfAccountSetTearsTheOldFrameDownBeforeTheDialog)
{
    RealLogin r;
    ASSERT_TRUE(r.start()) << r.why.toStdString();
    vendrel::client::testing::Messages msgs; // the question: yes
    auto w = r.open();
    ASSERT_NE(w->navigationPage(), nullptr);
    auto db = r.accountDb();
    struct Seen {
        int children = -1, tabs = -1, loginState = -1;
        bool navigationPage = true, toolBarShown = true;
        QString operatorPanel;
    } seen;
    WhenShown<AccountLoginDialog> cancel([&](AccountLoginDialog *d) {
        seen.children = int(w->mdiArea()->subWindowList().size());
        seen.tabs = w->tabStrip()->count();
        seen.navigationPage = w->navigationPage() != nullptr;
        seen.toolBarShown = w->toolBar()->isVisible();
        seen.operatorPanel = w->statusText(2);
        seen.loginState = db->scalar(QStringLiteral("select loginstate from aa_staff where staffid=1")).toInt();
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

// The server restarts under a logged-in client: the next command that calls it finds
// the connection gone and offers the reconnect dialog, which continues the login (or,
// when the login cannot be continued, lets the operator log in again); the command
// repeated then runs.
TEST(MainWindowRealServer, AServerRestartOffersTheReconnectAndTheRepeatedCommandRuns)
{
    for (const bool resumable : {true, false}) {
        SCOPED_TRACE(resumable ? "login continued" : "logged in again");
        RealLogin r;
        ASSERT_TRUE(r.start()) << r.why.toStdString();
        vendrel::client::testing::Messages msgs;
        auto w = r.open();

        r.host.reset();
        r.host = r.fx->startHost(); // here on a port of its own
        r.s.state().serverPort = r.host->port();
        if (!resumable)
            r.fx->app().system().exec(QStringLiteral("update xt_log set resumekey=null"));

        int reconnects = 0, logins = 0;
        bool busy = false;
        QPointer<QWidget> counted;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget *m = QApplication::activeModalWidget();
            if (busy || !m || !m->isVisible() || m == counted)
                return;
            busy = true;
            counted = m;
            if (auto *d = qobject_cast<ReconnectDialog *>(m)) {
                ++reconnects;
                // The countdown runs out: the automatic attempt.
                QMetaObject::invokeMethod(
                    d, [d] { for (int i = 0; i < 66 && d->isVisible(); ++i) d->tick(); }, Qt::QueuedConnection);
            } else if (auto *u = qobject_cast<UserLoginDialog *>(m)) {
                ++logins;
                u->passwordEdit()->setText(QStringLiteral("pw"));
                u->okButton()->click();
            }
            busy = false;
        });
        poll.start();

        w->runCommand(QStringLiteral("N69")); // 初始化首拼码: the call meets the closed connection
        EXPECT_EQ(reconnects, 1);
        EXPECT_EQ(logins, resumable ? 0 : 1);
        EXPECT_FALSE(r.s.state().connectionLost);
        EXPECT_TRUE(r.s.checkConnection());
        EXPECT_EQ(msgs.last(), QStringLiteral("初始化失败！")) << "the command itself did not run";

        w->runCommand(QStringLiteral("N69"));
        EXPECT_EQ(msgs.last(), QStringLiteral("初始化成功！"));
        EXPECT_EQ(reconnects, 1);
    }
}
