// SPDX-License-Identifier: GPL-3.0-or-later
// A clerk's long day in the program's own main window, against a real server: forms
// opened, used and closed again and again or kept open and used all day, the operator
// changed, the window locked and the tool bar saved, messages answered, the server lost
// and the connection made again.
// After many rounds the program holds what it held after the first: its widgets and
// windows, the main window's objects, its running timers, its connections to the server
// and the files it keeps open in its folder.
#include "client/common/datagrid.h"
#include "client/frames/framecore.h"
#include "client/login/dialogs.h"
#include "client/login/shell.h"
#include "client/main/formcheck.h"
#include "client/main/formregistry.h"
#include "client/main/mainwindow.h"
#include "client/main/menutable.h"
#include "client/main/notices.h"
#include "client/testing/headless.h"
#include "client/testing/liveserver.h"
#include "common/protocol.h"
#include "programfolder.h"
#include "server/core/testing/serverfixture.h"
#include "walkrows.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

using namespace vendrel;
using namespace vendrel::client;
using namespace vendrel::client::frames;
using vendrel::client::testing::Headless;
using vendrel::client::testing::LiveServer;
using vendrel::client::testing::plainCaption;
using vendrel::client::testing::Use;
using vendrel::client::testing::useOf;

namespace {

// What the program holds, by what it shows of itself: every widget, the top-level ones,
// the main window's objects (its actions among them), the timers running in its windows,
// its open connections to the server and the files it keeps open in its program folder.
struct Held {
    int widgets = 0, topLevels = 0, mainObjects = 0, runningTimers = 0, connections = 0, folderFiles = 0;
    bool operator==(const Held &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Held &h)
{
    return os << "widgets " << h.widgets << ", top-level " << h.topLevels << ", main window's objects " << h.mainObjects
              << ", running timers " << h.runningTimers << ", connections to the server " << h.connections
              << ", files open in the program folder " << h.folderFiles;
}

// What the event loop does between two of the clerk's actions: the events waiting are
// handled and what was closed goes (the deferred deletes run).
void settle()
{
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Whether the process's descriptor fd is a TCP socket connected to this port of the
// server. Asked of the descriptor itself: the kernel's socket table (/proc/net/tcp) is
// read in pieces while the other tests on the machine open and close their sockets, and
// a line can slip between two pieces, so that a connection open all along went uncounted.
bool connectedTo(int fd, quint16 port)
{
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &size) != 0)
        return false;
    if (peer.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in &>(peer).sin_port) == port;
    if (peer.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 &>(peer).sin6_port) == port;
    return false;
}

Held held(TForm_main &main, const QString &folder, quint16 serverPort)
{
    settle();
    Held h;
    h.widgets = int(QApplication::allWidgets().size());
    h.topLevels = int(QApplication::topLevelWidgets().size());
    h.mainObjects = int(main.findChildren<QObject *>().size());
    QSet<QTimer *> timers{main.showTimer(), main.mailTimer(), main.telTimer(), main.lockTimer()};
    for (QWidget *top : QApplication::topLevelWidgets())
        for (QTimer *t : top->findChildren<QTimer *>())
            timers.insert(t);
    for (QTimer *t : timers)
        h.runningTimers += t->isActive();
    const QString inFolder = QFileInfo(folder).canonicalFilePath() + QLatin1Char('/');
    for (const QFileInfo &fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::AllEntries | QDir::System)) {
        const QString target = fd.symLinkTarget();
        h.connections += target.contains(u"socket:[") && connectedTo(fd.fileName().toInt(), serverPort);
        h.folderFiles += target.startsWith(inFolder);
    }
    return h;
}

class LongDay : public vendrel::client::testing::ProgramFolderTest {
protected:
    // The program's main window as main() opens it after the login, shown.
    void openMain()
    {
        ClientState &st = session->state();
        st.programFolder = dir.path();
        st.serverConnected = true;
        main.reset(createMainWindow(*session, *files));
        w = qobject_cast<TForm_main *>(main.get());
        ASSERT_NE(w, nullptr);
        w->show();
        mdi = w->findChild<QMdiArea *>(QStringLiteral("MDIClient"));
        ASSERT_NE(mdi, nullptr);
    }
    void TearDown() override
    {
        main.reset();
        QApplication::processEvents();
        ProgramFolderTest::TearDown();
    }
    Held now() { return held(*w, dir.path(), server->port()); }

    std::unique_ptr<QWidget> main;
    TForm_main *w = nullptr;
    QMdiArea *mdi = nullptr;
};

constexpr int kRounds = 20;

// The clerk's forms: the system log, the retail bill, the sales query, the serial
// numbers, the repair desk and the sales orders as child windows; the work types and
// the basic lists as dialogs.
const QStringList kClerksChildWindows = {QStringLiteral("N8"),  QStringLiteral("N55"), QStringLiteral("N57"),
                                         QStringLiteral("N87"), QStringLiteral("N29"), QStringLiteral("N52")};
const QStringList kClerksDialogs = {QStringLiteral("N143"), QStringLiteral("N7")};

// Runs a command of the form's and closes again what it opened.
void runInForm(QMdiArea *mdi, QAction *a)
{
    if (a && a->isEnabled())
        runClosingWhatOpens(
            mdi, [a] { a->trigger(); }, [](const QWidget *) {});
}

// The form used as over a day: refreshed and paged, each grid sorted by each column and
// a row chosen, its records viewed, a new one begun, its searches and views run, every
// question answered no and every window it opens closed again.
void useForm(QMdiArea *mdi, QWidget *form)
{
    QPointer<QWidget> f = form;
    const auto named = [&](const QString &name) { return f ? f->findChild<QAction *>(name) : nullptr; };
    runInForm(mdi, named(cmd::refresh));
    for (const char *page : {"next", "last", "first"})
        runInForm(mdi, named(QString::fromLatin1(page)));
    if (f)
        for (const QPointer<DataGrid> grid : f->findChildren<DataGrid *>()) {
            if (!grid || !grid->isVisible())
                continue;
            for (int c : grid->visibleColumns())
                if (grid)
                    emit grid->view()->horizontalHeader()->sectionClicked(c);
            if (grid && grid->model()->rowCount() > 0 && !grid->visibleColumns().isEmpty())
                grid->view()->setCurrentIndex(grid->model()->index(0, grid->visibleColumns().first()));
            QApplication::processEvents();
        }
    QVector<QPointer<QAction>> commands;
    if (f)
        for (QAction *a : f->findChildren<QAction *>()) {
            const Use use = useOf(plainCaption(a));
            if (!a->isSeparator() && !a->objectName().isEmpty() && a->objectName() != cmd::refresh &&
                (use == Use::Viewer || use == Use::New || use == Use::Look))
                commands << a;
        }
    for (const QPointer<QAction> &a : commands)
        if (f)
            runInForm(mdi, a);
}

} // namespace

// The clerk's forms, opened from the menu, used and closed twenty times over: the
// program then holds what it held after the first round.
TEST_P(LongDay, FormsUsedAndClosedAllDayLeaveNothingBehind)
{
    vendrel::client::testing::seedFormRows(*server);
    openMain();
    if (HasFatalFailure())
        return;
    Headless clerk;
    clerk.unanswered = QMessageBox::No;
    const QStringList items = kClerksChildWindows + kClerksDialogs;
    Held first;
    int used = 0;
    for (int round = 0; round < kRounds; ++round) {
        for (const QString &item : items) {
            SCOPED_TRACE(item.toStdString());
            QAction *action = w->findChild<QAction *>(item);
            ASSERT_NE(action, nullptr);
            const QList<QMdiSubWindow *> before = mdi->subWindowList();
            // A child window stays open for its use and is closed as the clerk closes it;
            // a dialog is closed at once.
            runClosingWhatOpens(
                nullptr, [action] { action->trigger(); }, [](const QWidget *) {});
            for (QMdiSubWindow *sub : mdi->subWindowList())
                if (!before.contains(sub)) {
                    QPointer<QMdiSubWindow> open = sub;
                    useForm(mdi, sub->widget());
                    ++used;
                    if (open)
                        open->close();
                }
            settle();
        }
        if (round == 0)
            first = now();
    }
    EXPECT_EQ(used, kClerksChildWindows.size() * kRounds) << "each child window opened in each round";
    EXPECT_EQ(now(), first);
    EXPECT_EQ(mdi->subWindowList().size(), 1) << "the navigation page alone";
}

// The clerk's child windows kept open all day and used twenty times each: every one
// holds after the last use what it held after the first, and so does the program.
TEST_P(LongDay, FormsKeptOpenAndUsedAllDayHoldNoMore)
{
    vendrel::client::testing::seedFormRows(*server);
    openMain();
    if (HasFatalFailure())
        return;
    Headless clerk;
    clerk.unanswered = QMessageBox::No;
    for (const QString &item : kClerksChildWindows) {
        SCOPED_TRACE(item.toStdString());
        w->runCommand(item);
        QPointer<QMdiSubWindow> open = mdi->currentSubWindow();
        ASSERT_TRUE(open && open->windowTitle() != TForm_main::kNavigationCaption);
        Held first;
        qsizetype objects = 0;
        for (int round = 0; round < kRounds && open; ++round) {
            useForm(mdi, open->widget());
            settle();
            if (round == 0) {
                first = now();
                objects = open ? open->findChildren<QObject *>().size() : 0;
            }
        }
        ASSERT_TRUE(open) << "still open";
        EXPECT_EQ(open->findChildren<QObject *>().size(), objects);
        EXPECT_EQ(now(), first);
        open->close();
        settle();
    }
}

// Every command of the menu that has a form, run three times (each window it opens
// closed again): the third round holds what the first held.
TEST_P(LongDay, EveryMenuFormOpenedAgainHoldsNoMore)
{
    openMain();
    if (HasFatalFailure())
        return;
    Headless clerk;
    clerk.unanswered = QMessageBox::No;
    Held first;
    for (int round = 0; round < 3; ++round) {
        for (const MenuEntry &e : menuTable()) {
            if (e.kind != MenuKind::Command || e.form.isEmpty() || !FormRegistry::has(e.name, e.form))
                continue;
            QAction *action = w->findChild<QAction *>(e.name);
            ASSERT_NE(action, nullptr) << e.name.toStdString();
            runClosingWhatOpens(
                mdi, [action] { action->trigger(); }, [](const QWidget *) {});
            settle();
        }
        if (round == 0)
            first = now();
    }
    EXPECT_EQ(now(), first);
}

namespace {

// Answers the dialogs of the login's changes as they come up: the operator-login
// dialog with the administrator's password, the tool-bar editor with 保存 (the tool bar
// saved as it is); counts them.
struct LoginAnswers {
    int answered = 0;
    QPointer<QWidget> seen;
    QTimer poll;
    LoginAnswers()
    {
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [this] {
            QWidget *m = QApplication::activeModalWidget();
            if (!m || !m->isVisible() || m == seen)
                return;
            QPushButton *ok = nullptr;
            if (auto *u = qobject_cast<UserLoginDialog *>(m)) {
                u->passwordEdit()->setText(LiveServer::kAdminPassword);
                ok = u->okButton();
            } else if (m->objectName() == u"TForm_XT_Toolsbarconfig") {
                ok = m->findChild<QPushButton *>(QStringLiteral("BitBtn1"));
            }
            if (!ok)
                return;
            seen = m;
            ++answered;
            QMetaObject::invokeMethod(
                ok, [ok] { ok->click(); }, Qt::QueuedConnection);
        });
        poll.start();
    }
};

} // namespace

// The operator changed, the window locked and unlocked, the tool bar saved, twenty
// times each, with a tool bar of two buttons and a separator: the window shows the same
// tool bar and holds no more than after the first time.
TEST_P(LongDay, TheLoginsChangesAllDayLeaveNoToolbarBehind)
{
    const struct {
        int slot;
        const char *item;
        int separator;
    } toolbar[] = {{0, "N8", 0}, {1, "", 1}, {2, "N87", 0}};
    for (const auto &b : toolbar)
        server->exec(QStringLiteral("insert into xt_toolsbar (opid, btnno, imageno, menuitem, btnflag) "
                                    "values (?, ?, 0, ?, ?)"),
                     {LiveServer::kAdministrator, b.slot, QString::fromLatin1(b.item), b.separator});
    openMain();
    if (HasFatalFailure())
        return;
    Headless clerk; // the questions before the changes: yes
    const struct {
        const char *item, *what;
    } cases[] = {{"N14", "更换操作员"}, {"N15", "离开锁定"}, {"N50", "工具栏配置 保存"}};
    auto *bar = w->findChild<QWidget *>(QStringLiteral("ToolBar1"));
    ASSERT_NE(bar, nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        LoginAnswers answers;
        Held first;
        qsizetype actions = 0, buttons = 0;
        for (int round = 0; round < kRounds; ++round) {
            w->runCommand(QString::fromLatin1(c.item));
            settle();
            if (round == 0) {
                first = now();
                actions = w->findChildren<QAction *>().size();
                buttons = bar->actions().size();
            }
        }
        EXPECT_EQ(answers.answered, kRounds);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(bar->actions().size(), 3) << "the same tool bar";
        EXPECT_EQ(buttons, 3);
        EXPECT_EQ(w->findChildren<QAction *>().size(), actions);
        EXPECT_EQ(now(), first);
    }
    const QStringList errors = server->fixture().errorLogLines();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// The server restarts under the clerk twenty times: each time the next form he opens
// finds the connection gone, the reconnect dialog makes it again and the form opens.
// The program keeps no socket, window or file of the connections it left.
TEST_P(LongDay, ReconnectsAllDayLeaveNoConnectionsBehind)
{
    openMain();
    if (HasFatalFailure())
        return;
    Headless clerk;
    clerk.unanswered = QMessageBox::No;
    int reconnects = 0;
    QPointer<QWidget> seen;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *d = qobject_cast<ReconnectDialog *>(QApplication::activeModalWidget());
        if (!d || !d->isVisible() || d == seen)
            return;
        seen = d;
        ++reconnects;
        // The countdown runs out: the automatic attempt.
        QMetaObject::invokeMethod(
            d,
            [d] {
                for (int i = 0; i < 66 && d->isVisible(); ++i)
                    d->tick();
            },
            Qt::QueuedConnection);
    });
    poll.start();
    Held first;
    for (int round = 0; round < kRounds; ++round) {
        server->restart();
        session->state().serverPort = server->port();
        w->runCommand(QStringLiteral("N8")); // 系统日志 reads the log as it opens
        QMdiSubWindow *sub = mdi->currentSubWindow();
        ASSERT_TRUE(sub && sub->windowTitle() == u"系统日志") << "round " << round;
        sub->close();
        settle();
        if (round == 0)
            first = now();
    }
    EXPECT_EQ(reconnects, kRounds);
    EXPECT_TRUE(session->checkConnection());
    const Held last = now();
    EXPECT_EQ(last.connections, 1) << "the session's one connection";
    EXPECT_EQ(last, first);
}

// Messages come to the clerk all day: each one the notice poll finds pops up and is
// answered, by 我知道啦 or by 回复 with the reply window then closed unsent. Twenty of
// them leave what the first left.
TEST_P(LongDay, MessagesAnsweredAllDayLeaveNoPromptsBehind)
{
    openMain();
    if (HasFatalFailure())
        return;
    Headless clerk;
    const struct {
        const char *button, *what;
        bool reply;
    } cases[] = {{"SpeedButton2", "我知道啦", false}, {"SpeedButton1", "回复", true}};
    int sent = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Held first;
        for (int round = 0; round < kRounds; ++round) {
            // From the administrator to himself, as 发送消息 sends it.
            QVariantList request{QStringLiteral("0"),        QStringLiteral("1"), QStringLiteral("盘点%1").arg(++sent),
                                 QStringLiteral("下午三点"), QStringLiteral("1"), QStringLiteral("0")};
            QVariantList send{QVariant(request), QVariant(QVariantList{QStringLiteral("1")}), QVariant()};
            ASSERT_EQ(session->call(OA_OPnotice, send), CallStatus::Ok);
            const QList<QWidget *> before = QApplication::topLevelWidgets();
            w->MailTMTimer();
            // The poll's question goes out on a thread of its own: its answer comes as an event.
            for (QDeadlineTimer patience(60000); w->notices()->polling() && !patience.hasExpired();)
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
            QWidget *prompt = w->notices()->openPrompt();
            ASSERT_NE(prompt, nullptr) << "round " << round;
            auto *button = prompt->findChild<QPushButton *>(QString::fromLatin1(c.button));
            ASSERT_NE(button, nullptr);
            button->click();
            settle();
            if (c.reply) {
                QWidget *reply = nullptr;
                for (QWidget *top : QApplication::topLevelWidgets())
                    if (top->objectName() == u"TForm_OA_Notice_SendReply" && top->isVisible() && !before.contains(top))
                        reply = top;
                ASSERT_NE(reply, nullptr) << "round " << round;
                auto *quit = reply->findChild<QPushButton *>(QStringLiteral("BitBtn2"));
                ASSERT_NE(quit, nullptr);
                quit->click();
            }
            settle();
            EXPECT_EQ(w->notices()->openPrompt(), nullptr);
            if (round == 0)
                first = now();
        }
        EXPECT_EQ(now(), first);
    }
    EXPECT_EQ(server->account()
                  .scalar(QStringLiteral("select count(*) from oa_notice where recerid=1 and flag=1 and state=0"))
                  .toInt(),
              0)
        << "every message read";
}

VENDREL_LIVE_BACKENDS(LongDay);
