// A logged-in main window over a real server: the operator 张三 of 维修组 (or the
// administrator, or an operator with given right codes), the settings row over the
// test's work date and the company record are in the account set; the window's calls
// pass the scripted double; message boxes are recorded and answered; forms of the
// test's own can be registered for commands.
//
//   class MainWindowTest : public MainTest {};
//   TEST_P(MainWindowTest, Opens) { MainFixture f(*server); f.rights({"0200202"}); TForm_main &w = f.open(); ... }
//   VENDREL_LIVE_BACKENDS(MainWindowTest);
#pragma once

#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/messages.h"
#include "client/login/shell.h"
#include "client/main/formregistry.h"
#include "client/main/mainwindow.h"
#include "client/main/notices.h"
#include "client/main/scripteddevice.h"
#include "client/session/clientsession.h"
#include "client/session/localfiles.h"
#include "client/testing/liveserver.h"
#include "client/testing/scriptedcalls.h"
#include "common/protocol.h"
#include "server/core/clock.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <deque>
#include <memory>

namespace vendrel::client::testing {

// Runs the main window's notice poll and lets the event loop run until its answer has
// been taken in (the question goes out on a thread of its own).
inline void pollNotices(TForm_main &w)
{
    w.MailTMTimer();
    QDeadlineTimer patience(60000);
    while (w.notices()->polling() && !patience.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
}

// The main window's controls, by their object names.
inline QMdiArea *mdiArea(const QWidget &w) { return w.findChild<QMdiArea *>(QStringLiteral("MDIClient")); }
inline QTabBar *tabStrip(const QWidget &w) { return w.findChild<QTabBar *>(QStringLiteral("PageControlEx")); }
inline QToolBar *toolBar(const QWidget &w) { return w.findChild<QToolBar *>(QStringLiteral("ToolBar1")); }
inline QToolButton *welcomeButton(const QWidget &w) { return w.findChild<QToolButton *>(QStringLiteral("SpdWeather")); }

class Messages {
public:
    struct Shown {
        QString caption, text;
    };
    QVector<Shown> shown;
    std::deque<bool> answers; // yes/no answers; Yes when empty

    Messages()
    {
        m_old = setMessageHandler([this](QWidget *, QMessageBox::Icon, const QString &caption, const QString &text,
                                         QMessageBox::StandardButtons buttons) {
            shown.append({caption, text});
            if (buttons & QMessageBox::Yes) {
                bool yes = true;
                if (!answers.empty()) {
                    yes = answers.front();
                    answers.pop_front();
                }
                return yes ? QMessageBox::Yes : QMessageBox::No;
            }
            return QMessageBox::Ok;
        });
    }
    ~Messages() { setMessageHandler(m_old); }
    QStringList texts() const
    {
        QStringList l;
        for (const auto &s : shown)
            l << s.text;
        return l;
    }
    QString last() const { return shown.isEmpty() ? QString() : shown.last().text; }

private:
    MessageHandler m_old;
};

// A child form of the tests: counts its refreshes and its imports of call data.
class TestChild : public QWidget {
public:
    explicit TestChild(const FormRequest &r, QWidget *owner) : QWidget(owner), request(r)
    {
        auto *pop = new QMenu(this);
        pop->setObjectName(QStringLiteral("AutoResfreshPop1"));
        QObject::connect(pop->addAction(QStringLiteral("刷新")), &QAction::triggered, [this] { ++refreshed; });
        auto *pop1 = new QMenu(this);
        pop1->setObjectName(QStringLiteral("PopupMenu1"));
        QObject::connect(pop1->addAction(QStringLiteral("导入来电信息")), &QAction::triggered, [this] { ++imported; });
        ++made;
    }
    FormRequest request;
    int refreshed = 0;
    int imported = 0;
    static inline int made = 0;
};

// A modal form of the tests: closes itself at once, with its "saved" flag as told.
class TestDialog : public QDialog {
public:
    TestDialog(const FormRequest &r, QWidget *owner, bool saved) : QDialog(owner), request(r)
    {
        setProperty("saved", saved);
        ++made;
        last = r;
    }
    int exec() override
    {
        ++runs;
        return QDialog::Accepted;
    }
    FormRequest request;
    static inline int made = 0;
    static inline int runs = 0;
    static inline FormRequest last;
};

// The server of the main window's tests: the company record is in the system database.
class MainTest : public LiveServerTest {
protected:
    void SetUp() override
    {
        LiveServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        server->system().exec(QStringLiteral("update xt_userinfo set username='诺维尔家电', phone='0571-1', fax='', "
                                             "zip='310000', adr='杭州', linkman='李四'"));
    }
};

// The main window as the program opens it over the administrator's session of the
// live server: the real connection checks, clock and calls, client files of the
// test's own.
class RealMainTest : public MainTest {
protected:
    QTemporaryDir dir;
    std::unique_ptr<LocalFiles> files;

    void SetUp() override
    {
        MainTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        files = std::make_unique<LocalFiles>(dir.path(), dir.filePath(QStringLiteral("secrets")));
        files->open();
        prepareSession();
    }
    // Logs the administrator in anew (after a change to his record).
    void loginAgain()
    {
        session->logout();
        QString why;
        session = server->loginAdministrator(&why);
        ASSERT_TRUE(session) << why.toStdString();
        prepareSession();
    }
    std::unique_ptr<TForm_main> open()
    {
        TForm_main::Options o;
        o.showLoadingWindow = false;
        auto w = std::make_unique<TForm_main>(*session, *files, o);
        w->show();
        return w;
    }

private:
    void prepareSession()
    {
        ClientState &st = session->state();
        st.programFolder = dir.path();
        st.serverConnected = true;
        st.mainWindowUp = true;
    }
};

struct MainFixture {
    LiveServer &server;
    QTemporaryDir dir;
    std::unique_ptr<LocalFiles> files;
    ClientSession session;
    ScriptedCalls calls{session};
    Messages msgs;
    ScriptedCallerIdDevice *device = nullptr;
    // The workstation's clock reads it while the fixture lives (tests move it across
    // midnight); the server's clock stands on the same moment until a test moves it.
    QDateTime clock{QDate(2013, 11, 13), QTime(9, 0, 0)};
    ClockStandsStill standing{clock};
    QStringList registered;
    std::unique_ptr<TForm_main> w;

    explicit MainFixture(LiveServer &s) : server(s)
    {
        workstationClock() = [this] { return clock; };
        server.clock().set(clock);
        files = std::make_unique<LocalFiles>(dir.path(), dir.filePath(QStringLiteral("secrets")));
        server.pointAt(session);
        settingsRow({});
        rights({});
        TestChild::made = 0;
        TestDialog::made = 0;
        TestDialog::runs = 0;
    }
    ~MainFixture()
    {
        w.reset();
        for (const QString &f : registered)
            FormRegistry::unregisterForm(f);
        session.logout();
    }
    qint64 operatorId() const { return session.state().op.staffId; }

    // The settings row (queries 107 and 133): these columns set, over today's work date
    // unless it is given.
    void settingsRow(QVariantMap values)
    {
        if (!values.contains(QStringLiteral("initializationdate")))
            values.insert(QStringLiteral("initializationdate"), clock.date().toString(QStringLiteral("yyyy-MM-dd")));
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            server.exec(QStringLiteral("update xt_accountset set %1=?").arg(it.key()), {it.value()});
    }
    // Logs in anew: the administrator, or 张三 of 维修组 holding these right codes.
    void rights(const QStringList &codes, bool admin = false)
    {
        if (session.connected())
            session.logout();
        QString why;
        const qint64 id = admin ? LiveServer::kAdministrator
                                : server.addOperator(QStringLiteral("张三"), QStringLiteral("pw"), codes,
                                                     QStringLiteral("维修组"));
        const bool in = server.login(session, id, admin ? LiveServer::kAdminPassword : QStringLiteral("pw"), &why);
        EXPECT_TRUE(in) << why.toStdString();
        auto &st = session.state();
        st.programFolder = dir.path();
        st.welcomeText1 = QStringLiteral("欢迎使用");
        clientContext().server = &calls;
    }
    // The operator's tool-bar rows: (slot, image, menu item, flag).
    void toolbar(const QVector<std::tuple<int, int, QString, int>> &rows)
    {
        for (const auto &[slot, image, item, flag] : rows)
            server.exec(QStringLiteral("insert into xt_toolsbar (opid, btnno, imageno, menuitem, btnflag) "
                                       "values (?, ?, ?, ?, ?)"),
                        {operatorId(), slot, image, item, flag});
    }
    void child(const QString &formClass)
    {
        FormRegistry::registerForm(formClass, [](const FormRequest &r, QWidget *owner) -> QWidget * {
            return new TestChild(r, owner);
        });
        registered << formClass;
    }
    void dialog(const QString &formClass, bool saved = false)
    {
        FormRegistry::registerForm(formClass, [saved](const FormRequest &r, QWidget *owner) -> QWidget * {
            return new TestDialog(r, owner, saved);
        });
        registered << formClass;
    }
    TForm_main &open()
    {
        TForm_main::Options o;
        o.server = &calls;
        o.showLoadingWindow = false;
        o.checkConnection = [] { return true; };
        o.makeDevice = [this](const DeviceSettings &) -> std::unique_ptr<CallerIdDevice> {
            auto d = std::make_unique<ScriptedCallerIdDevice>();
            device = d.get();
            return d;
        };
        w = std::make_unique<TForm_main>(session, *files, o);
        w->show();
        return *w;
    }
    QStringList tabs() const
    {
        QStringList l;
        for (int i = 0; i < tabStrip(*w)->count(); ++i)
            l << tabStrip(*w)->tabText(i);
        return l;
    }
    // Lets closes and deferred deletes run as the event loop would.
    static void settle()
    {
        for (int i = 0; i < 4; ++i) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    QStringList children() const
    {
        QStringList l;
        for (QMdiSubWindow *s : mdiArea(*w)->subWindowList(QMdiArea::CreationOrder))
            l << s->windowTitle();
        return l;
    }
};

} // namespace vendrel::client::testing
