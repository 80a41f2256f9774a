#include "client/common/clientcontext.h"
#include "client/login/dialogs.h"
#include "client/main/notices.h"
#include "client/main/sessionsettings.h"
#include "client/testing/screenguard.h"
#include "mainfixture.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

using namespace vendrel;
using namespace vendrel::client;
using namespace vendrel::client::testing;

namespace {

// The tab of a child window other than the navigation page carries its caption followed by these
// six spaces; the window title stays without them. Expectations on f.tabs() therefore add it where
// those on f.children() do not.
const QString kSix = QStringLiteral("      ");

// Needs no body: MainTest::SetUp has already written the company record that the first case reads
// back.
class MainWindowTest : public MainTest {};

// The fixture's constructor has already logged in 张三 of 维修组 without any right codes and set the
// clock to 2013-11-13 09:00:00, so the status texts can be compared whole.
TEST_P(MainWindowTest, OpensAfterLoginWithStatusAndNavigationPage)
{
    MainFixture f(*server);
    TForm_main &w = f.open();
    EXPECT_EQ(w.statusText(0), QStringLiteral("现在是：2013-11-13 星期三 癸巳(蛇)年十月十一 09:00:00"));
    EXPECT_EQ(w.statusText(1), QStringLiteral("帐套：演示帐套"));
    EXPECT_EQ(w.statusText(2), QStringLiteral("操作员：张三"));
    EXPECT_EQ(w.statusText(3), QStringLiteral("权限：维修组"));
    EXPECT_EQ(f.children(), QStringList{QStringLiteral("业务导航")});
    EXPECT_EQ(f.tabs(), QStringList{QStringLiteral("业务导航")});
    EXPECT_TRUE(w.showTimer()->isActive());
    EXPECT_TRUE(w.mailTimer()->isActive());
    EXPECT_TRUE(w.lockTimer()->isActive());
    EXPECT_FALSE(w.telTimer()->isActive()); // the device is switched off
    EXPECT_EQ(welcomeButton(w)->text(), QStringLiteral("欢迎使用"));
    // The global accessor must point at the window just opened, since other forms reach the main
    // window through it.
    EXPECT_EQ(MainWindow(), &w);
    // The work date is today: no AA_UpdateDate.
    EXPECT_EQ(f.calls.count(AA_UpdateDate), 0);
    // The name comes from the row that MainTest::SetUp updated, so this shows that opening the
    // window loads the company record from the server.
    EXPECT_EQ(companyRecord().username, QStringLiteral("诺维尔家电"));
    // HasRight and every helper see the logged-in operator.
    EXPECT_EQ(clientContext().currentStaffId(), f.operatorId());
}

// TestChild::made counts the forms constructed, which tells a window that was found again from one
// made anew. It goes 1 after N34 twice, 2 after N58, stays 2 when N58 is asked for again, and
// rises to 3 and 4 after the goods window was closed and then destroyed.
TEST_P(MainWindowTest, TabsMirrorChildrenOnePerCaption)
{
    MainFixture f(*server);
    f.child(QStringLiteral("TForm_AA_CustomerItem"));
    f.child(QStringLiteral("TForm_AA_GoodsItem"));
    f.rights({QStringLiteral("0200202"), QStringLiteral("2200202")});
    TForm_main &w = f.open();
    w.runCommand(QStringLiteral("N34"));
    w.runCommand(QStringLiteral("N34"));
    EXPECT_EQ(TestChild::made, 1);
    w.runCommand(QStringLiteral("N58"));
    EXPECT_EQ(f.children(), (QStringList{QStringLiteral("业务导航"), QStringLiteral("客户目录"), QStringLiteral("产品目录")}));
    EXPECT_EQ(f.tabs(), (QStringList{QStringLiteral("业务导航"), QStringLiteral("客户目录") + kSix,
                                     QStringLiteral("产品目录") + kSix}));
    // The newest child is current: index 0 is the navigation page, 1 the customers and 2 the
    // goods.
    EXPECT_EQ(tabStrip(w)->currentIndex(), 2);

    // Selecting a tab brings its child to the front.
    tabStrip(w)->setCurrentIndex(1);
    EXPECT_EQ(mdiArea(w)->currentSubWindow()->windowTitle(), QStringLiteral("客户目录"));
    // Asking again for an open caption selects its tab and child.
    w.runCommand(QStringLiteral("N58"));
    EXPECT_EQ(tabStrip(w)->currentIndex(), 2);
    EXPECT_EQ(mdiArea(w)->currentSubWindow()->windowTitle(), QStringLiteral("产品目录"));
    EXPECT_EQ(TestChild::made, 2);

    // Closing a child (however it is closed) removes its tab.
    mdiArea(w)->currentSubWindow()->widget()->close();
    // The close leaves work in the event queue; without this the lists below could still hold the
    // window that is going away.
    MainFixture::settle();
    EXPECT_EQ(f.tabs(), (QStringList{QStringLiteral("业务导航"), QStringLiteral("客户目录") + kSix}));
    EXPECT_EQ(f.children(), (QStringList{QStringLiteral("业务导航"), QStringLiteral("客户目录")}));
    // After the close the command opens the window again.
    w.runCommand(QStringLiteral("N58"));
    // A new form was constructed. Had a stale entry for the caption survived the close, the
    // command would have tried to select it and the count would still be 2.
    EXPECT_EQ(TestChild::made, 3);

    // A child window destroyed without being closed takes its tab along too, and the
    // command opens it again.
    delete mdiArea(w)->currentSubWindow();
    MainFixture::settle();
    EXPECT_EQ(f.tabs(), (QStringList{QStringLiteral("业务导航"), QStringLiteral("客户目录") + kSix}));
    w.runCommand(QStringLiteral("N58"));
    // The same holds after a plain delete, where no close event runs, so the tab's removal cannot
    // depend on that event.
    EXPECT_EQ(TestChild::made, 4);
    EXPECT_EQ(f.children(),
              (QStringList{QStringLiteral("业务导航"), QStringLiteral("客户目录"), QStringLiteral("产品目录")}));
    // The tab strip's close button outlived the tab it stood on.
    MainFixture::settle();
    // QTabBar schedules the buttons of a removed tab for deletion. The button is looked up only
    // after the deferred deletes have run, so one that was left on the removed tab would be gone
    // by now.
    auto *spdClose = w.findChild<QToolButton *>(QStringLiteral("SpdClose"));
    ASSERT_NE(spdClose, nullptr);
    EXPECT_EQ(tabStrip(w)->tabButton(tabStrip(w)->currentIndex(), QTabBar::RightSide), spdClose);
}

// The child has to lose the front before it is minimised, so that picking its tab is a real change
// of selection.
TEST_P(MainWindowTest, MinimisedChildComesBackMaximisedFromItsTab)
{
    MainFixture f(*server);
    f.child(QStringLiteral("TForm_AA_CustomerItem"));
    f.rights({QStringLiteral("0200202")});
    TForm_main &w = f.open();
    w.runCommand(QStringLiteral("N34"));
    // Kept because the area's current window is a different one once the navigation page has been
    // activated.
    QMdiSubWindow *sub = mdiArea(w)->currentSubWindow();
    // Brings tab 0 to the front. QTabBar reports a selection only when the index changes, so
    // choosing tab 1 below would do nothing if it were still current.
    w.ActivateOrCloseTab(1, QStringLiteral("业务导航"));
    sub->showMinimized();
    tabStrip(w)->setCurrentIndex(1);
    EXPECT_TRUE(sub->isMaximized());
}

// Each pass builds its own fixture, so the window opens with the setting already stored and the
// counters start from zero.
TEST_P(MainWindowTest, TabSelectionRefreshesOnlyWhenTheAccountSetSaysSo)
{
    for (const bool on : {false, true}) {
        MainFixture f(*server);
        // settingsRow adds today's work date to whatever it is given, so changing this one column
        // does not leave the work date behind the clock.
        f.settingsRow({{QStringLiteral("autorefreshdata"), on ? QStringLiteral("1") : QStringLiteral("0")}});
        f.child(QStringLiteral("TForm_AA_CustomerItem"));
        f.rights({QStringLiteral("0200202")});
        TForm_main &w = f.open();
        w.runCommand(QStringLiteral("N34"));
        // The cast holds because the factory registered by f.child() makes a TestChild for this
        // form class.
        auto *child = static_cast<TestChild *>(mdiArea(w)->currentSubWindow()->widget());
        tabStrip(w)->setCurrentIndex(0);
        tabStrip(w)->setCurrentIndex(1);
        w.runCommand(QStringLiteral("N34"));
        // The counter rises when the form's own 刷新 menu action is triggered. Two is the total over
        // opening the window, coming back to its tab and asking for the caption that is already
        // open; with the setting off none of them refreshes.
        EXPECT_EQ(child->refreshed, on ? 2 : 0) << on;
    }
}

// Tries each way of closing or minimising on the navigation page alone first, then with two more
// children open, where the commands for all windows must pass over it.
TEST_P(MainWindowTest, NavigationPageIsNeverClosedOrMinimised)
{
    MainFixture f(*server);
    f.child(QStringLiteral("TForm_AA_CustomerItem"));
    f.child(QStringLiteral("TForm_AA_GoodsItem"));
    f.rights({QStringLiteral("0200202"), QStringLiteral("2200202")});
    TForm_main &w = f.open();
    // Double click on the strip with the navigation page active closes nothing.
    w.ActivateOrCloseTab(1, QStringLiteral("业务导航"));
    // The event goes to the centre of tab 0, the active tab, because a double click on the strip
    // is one of the ways to close a child.
    QTest::mouseDClick(tabStrip(w), Qt::LeftButton, {}, tabStrip(w)->tabRect(0).center());
    w.CloseActiveChild();
    // Even its own window's close button leaves it open.
    mdiArea(w)->subWindowList().first()->close();
    MainFixture::settle();
    EXPECT_EQ(f.children(), QStringList{QStringLiteral("业务导航")});
    EXPECT_EQ(f.tabs(), QStringList{QStringLiteral("业务导航")});

    w.runCommand(QStringLiteral("N34"));
    w.runCommand(QStringLiteral("N58"));
    w.runCommand(QStringLiteral("N100")); // 全部最小化
    int minimised = 0;
    // Counts the minimised windows and at the same time checks that the navigation page is not
    // among them; two of the three children must be down.
    for (QMdiSubWindow *s : mdiArea(w)->subWindowList())
        if (s->isMinimized()) {
            ++minimised;
            EXPECT_NE(s->windowTitle(), QStringLiteral("业务导航"));
        }
    EXPECT_EQ(minimised, 2);
    EXPECT_EQ(tabStrip(w)->tabText(tabStrip(w)->currentIndex()), QStringLiteral("业务导航"));

    // One No is queued. The first N101 uses it up, and the second finds the queue empty, which the
    // message handler answers with Yes.
    f.msgs.answers = {false};
    w.runCommand(QStringLiteral("N101")); // 全部关闭, answered No
    // The navigation page and both forms are still there, since the No came before anything was
    // closed.
    EXPECT_EQ(f.children().size(), 3);
    EXPECT_EQ(f.msgs.last(), QStringLiteral("是否确定全部关闭当前子窗口？"));
    w.runCommand(QStringLiteral("N101"));
    MainFixture::settle();
    EXPECT_EQ(f.children(), QStringList{QStringLiteral("业务导航")});
    EXPECT_EQ(f.tabs(), QStringList{QStringLiteral("业务导航")});
}

// The right is granted, so the message can only come from the form class having no entry in the
// registry. Neither an empty child nor a tab may be left behind.
TEST_P(MainWindowTest, CommandWithoutItsFormSaysSo)
{
    MainFixture f(*server);
    f.rights({QStringLiteral("0300102")});
    TForm_main &w = f.open();
    w.runCommand(QStringLiteral("N46")); // 采购订单, not built
    EXPECT_EQ(f.msgs.last(), NotAvailableText(QStringLiteral("采购订单")));
    EXPECT_EQ(f.children(), QStringList{QStringLiteral("业务导航")});
    EXPECT_EQ(f.tabs(), QStringList{QStringLiteral("业务导航")});
}

// The fixture's default operator holds no codes. The form is registered all the same, so that a
// count of zero shows the refusal came first and not that there was nothing to make.
TEST_P(MainWindowTest, MissingRightIsRefusedBeforeAnythingIsMade)
{
    MainFixture f(*server);
    f.child(QStringLiteral("TForm_AA_CustomerItem"));
    TForm_main &w = f.open();
    w.runCommand(QStringLiteral("N34"));
    EXPECT_EQ(f.msgs.last(), kNoRightText);
    EXPECT_EQ(TestChild::made, 0);
}

// Both commands use one form class and differ in caption, and windows are kept one per caption, so
// two windows stand side by side.
TEST_P(MainWindowTest, ReceiptAndPaymentAreTwoWindowsOfOneForm)
{
    MainFixture f(*server);
    f.child(QStringLiteral("TForm_AC_Cash"));
    f.rights({QStringLiteral("2300102"), QStringLiteral("2300202")});
    TForm_main &w = f.open();
    w.runCommand(QStringLiteral("N107"));
    // The kind is set when a form is made: 0 for N107 and 1 for N108. Selecting a window that is
    // already open leaves it alone, so the last N107 still reads 1.
    EXPECT_EQ(CashFormKind(), 0);
    w.runCommand(QStringLiteral("N108"));
    EXPECT_EQ(CashFormKind(), 1);
    w.runCommand(QStringLiteral("N107"));
    EXPECT_EQ(CashFormKind(), 1); // found, not made again
    EXPECT_EQ(TestChild::made, 2);
    EXPECT_EQ(f.children(), (QStringList{QStringLiteral("业务导航"), QStringLiteral("收款开单"), QStringLiteral("付款开单")}));
}

// The second run must look the window up by the caption the child really carries, 物流公司. Looking
// for the menu's own caption would find nothing and open a second window.
TEST_P(MainWindowTest, ChildCaptionDiffersFromMenuCaption)
{
    MainFixture f(*server);
    f.child(QStringLiteral("TForm_AA_ExpressItem"));
    f.rights({QStringLiteral("0200702")});
    TForm_main &w = f.open();
    w.runCommand(QStringLiteral("N237"));
    w.runCommand(QStringLiteral("N237"));
    EXPECT_EQ(f.children(), (QStringList{QStringLiteral("业务导航"), QStringLiteral("物流公司")}));
}

// The dialogs are gone when the command returns, so the request is read from TestDialog::last, a
// static copy that each construction overwrites. It has to be checked before the next command
// runs.
TEST_P(MainWindowTest, TreeCommandsHandTheirArgumentsToOneForm)
{
    MainFixture f(*server);
    f.dialog(QStringLiteral("TForm_AA_Tree"));
    f.rights({QStringLiteral("0101202"), QStringLiteral("0200102")});
    TForm_main &w = f.open();
    w.runCommand(QStringLiteral("N18"));
    EXPECT_EQ(TestDialog::last.args.value(QStringLiteral("treeKind")).toString(), QStringLiteral("29"));
    EXPECT_EQ(TestDialog::last.args.value(QStringLiteral("tableName")).toString(), QStringLiteral("aa_servicetype"));
    EXPECT_EQ(TestDialog::last.args.value(QStringLiteral("pickMode")).toString(), QStringLiteral("0"));
    w.runCommand(QStringLiteral("N33"));
    EXPECT_EQ(TestDialog::last.args.value(QStringLiteral("treeKind")).toString(), QStringLiteral("26"));
    EXPECT_EQ(TestDialog::last.args.value(QStringLiteral("caption")).toString(), QStringLiteral("客户分类"));
    // Each command ran its dialog modally once; a dialog made but not run would leave this lower.
    EXPECT_EQ(TestDialog::runs, 2);
}

// Covers three kinds of check: a command for the administrator alone (N225), a command that
// holding a code closes (N72 with 2700602), and commands open to an operator without codes (N13
// and N151).
TEST_P(MainWindowTest, AdministratorAndRestrictionChecks)
{
    struct Case {
        QStringList codes;
        bool admin;
        const char *item;
        const char *form;
        bool opens;
    } cases[] = {
        {{}, false, "N225", "TForm_XT_CompanyInfo", false},
        {{}, true, "N225", "TForm_XT_CompanyInfo", true},
        {{QStringLiteral("2700602")}, false, "N72", "TForm_XT_Gridconfig", false},
        {{}, false, "N72", "TForm_XT_Gridconfig", true},
        {{QStringLiteral("2700602")}, true, "N72", "TForm_XT_Gridconfig", true},
        {{}, false, "N13", "TForm_XT_UserChangePWD", true},
        {{}, false, "N151", "TForm_About", true},
    };
    for (const Case &c : cases) {
        MainFixture f(*server);
        if (QLatin1String(c.form) != QLatin1String("TForm_About"))
            f.dialog(QString::fromLatin1(c.form));
        f.rights(c.codes, c.admin);
        TForm_main &w = f.open();
        const int before = TestDialog::runs;
        // The real about box is modal and blocks runCommand, so the closing of it must be queued
        // beforehand. The timer fires inside the dialog's own event loop, notes the object name
        // and closes it.
        bool aboutShown = false;
        if (QLatin1String(c.form) == QLatin1String("TForm_About"))
            QTimer::singleShot(0, [&] {
                if (QWidget *m = QApplication::activeModalWidget()) {
                    aboutShown = m->objectName() == QLatin1String("TForm_About");
                    m->close();
                }
            });
        w.runCommand(QString::fromLatin1(c.item));
        const bool opened = TestDialog::runs > before || aboutShown;
        EXPECT_EQ(opened, c.opens) << c.item << " admin " << c.admin;
        // The two outcomes exclude each other: the refusal text appears exactly when the form did
        // not open.
        EXPECT_EQ(f.msgs.texts().contains(kNoRightText), !c.opens) << c.item;
    }
}

// Follows the command from the question to the result: answered No, run, refused by the server,
// and lost at three different points on the way.
TEST_P(MainWindowTest, InitialisationAsksThenCallsTheServer)
{
    {
        // Lives in a block of its own, so that this login, its window and the global hooks it sets
        // are gone before the second fixture is made.
        MainFixture f(*server);
        f.rights({}, true); // the server re-keys for administrators only
        TForm_main &w = f.open();
        // Lists the first argument of each initialisation call sent so far. An empty list means
        // that nothing left the client.
        auto kinds = [&] {
            QVector<qint64> out;
            for (const ScriptedCalls::Call &c : f.calls.callsOf(AA_InitData))
                out << c.args.value(0).toLongLong();
            return out;
        };
        // Only the first question is answered No. The later ones find the queue empty and count as
        // Yes.
        f.msgs.answers = {false};
        w.runCommand(QStringLiteral("N69"));
        EXPECT_TRUE(kinds().isEmpty());
        EXPECT_EQ(f.msgs.texts().size(), 1);
        w.runCommand(QStringLiteral("N300"));
        // Only N300 has reached the server up to here, with kind 3; the declined N69 left no call.
        EXPECT_EQ(kinds(), QVector<qint64>{3});
        EXPECT_EQ(f.msgs.last(), QStringLiteral("初始化成功！"));
        EXPECT_TRUE(f.calls.callsOf(AA_InitData).last().busy) << "a whole-table job runs under the wait cursor";
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "and the cursor comes back";
        // An empty error text makes the window fall back on its own wording, which the next check
        // expects.
        f.calls.refuse(AA_InitData, QString());
        w.runCommand(QStringLiteral("N69"));
        EXPECT_EQ(f.msgs.last(), QStringLiteral("初始化失败！"));
        // One whose answer never came (a long job, a time-out) may have run: it is told
        // as such; one that never reached the server failed.
        using Loss = ScriptedCalls::Loss;
        // Pairs the point where the connection breaks with the text shown. Only a request that
        // never arrived may be called a failure, because after the other two the data may already
        // have been changed.
        const struct {
            Loss loss;
            QString shown;
        } losses[] = {{Loss::Request, QStringLiteral("初始化失败！")},
                      {Loss::Answer, lostAnswerText()},
                      {Loss::AfterRun, lostAnswerText()}};
        for (const auto &l : losses) {
            SCOPED_TRACE(l.shown.toStdString());
            f.calls.breakOn(AA_InitData, 1, l.loss);
            w.runCommand(QStringLiteral("N300"));
            EXPECT_EQ(f.msgs.last(), l.shown);
        }
    }
    // 初始化分仓库 needs the right to change goods.
    MainFixture f(*server);
    TForm_main &w = f.open();
    // This fixture's operator has no codes, so the command ends at the right check.
    w.runCommand(QStringLiteral("N301"));
    EXPECT_EQ(f.msgs.last(), kNoRightText);
}

TEST_P(MainWindowTest, ClearDataNeedsOnlyTheNavigationPageOpen)
{
    MainFixture f(*server);
    f.dialog(QStringLiteral("TForm_XT_Init"));
    f.child(QStringLiteral("TForm_AA_CustomerItem"));
    f.rights({QStringLiteral("0200202")}, true);
    TForm_main &w = f.open();
    w.runCommand(QStringLiteral("N2"));
    EXPECT_EQ(TestDialog::runs, 1);
    w.runCommand(QStringLiteral("N34"));
    w.runCommand(QStringLiteral("N2"));
    EXPECT_EQ(TestDialog::runs, 1);
    EXPECT_EQ(f.msgs.last(), QStringLiteral("请先关闭除【业务导航】外的所有子窗口！"));
}

TEST_P(MainWindowTest, SavedDialogsReloadSettingsAndToolbar)
{
    for (const bool saved : {false, true}) {
        MainFixture f(*server);
        f.dialog(QStringLiteral("TForm_XT_Config"), saved);
        f.dialog(QStringLiteral("TForm_XT_Toolsbarconfig"), saved);
        f.rights({}, true);
        TForm_main &w = f.open();
        // Taken after open(), which already reads the settings (107) and the tool-bar rows (109).
        // Only the difference made by the two dialogs counts.
        const int q107 = int(f.calls.queryNumbers().count(107));
        const int q109 = int(f.calls.queryNumbers().count(109));
        w.runCommand(QStringLiteral("N3"));
        w.runCommand(QStringLiteral("N50"));
        // One more query each and no more, so a saved dialog reloads just what it changed, and a
        // cancelled one costs no query.
        EXPECT_EQ(f.calls.queryNumbers().count(107), q107 + (saved ? 1 : 0));
        EXPECT_EQ(f.calls.queryNumbers().count(109), q109 + (saved ? 1 : 0));
    }
}

// The timers have to stand still before the wizard is made, and come back after it has ended.
TEST_P(MainWindowTest, ImportWizardPausesTheTimers)
{
    MainFixture f(*server);
    bool pausedDuringRun = false;
    TForm_main *win = nullptr;
    // Registered by hand because the timers must be read at the moment the form is constructed;
    // after runCommand they are running again. The clock's timer is expected to go on meanwhile.
    FormRegistry::registerForm(QStringLiteral("TForm_AA_InToData_Excel3"), [&](const FormRequest &r, QWidget *o) -> QWidget * {
        pausedDuringRun = win && !win->mailTimer()->isActive() && !win->lockTimer()->isActive() &&
                          win->showTimer()->isActive();
        return new TestDialog(r, o, false);
    });
    // Lets the fixture take the entry out again. The factory refers to locals of this test and
    // must not stay in the registry after it.
    f.registered << QStringLiteral("TForm_AA_InToData_Excel3");
    TForm_main &w = f.open();
    win = &w;
    w.runCommand(QStringLiteral("N128"));
    EXPECT_TRUE(pausedDuringRun);
    EXPECT_TRUE(w.mailTimer()->isActive());
    EXPECT_TRUE(w.lockTimer()->isActive());
    EXPECT_FALSE(w.telTimer()->isActive()); // the device is off
}

// Asks for a size below the limits in both directions. The window may end up larger than 835 by
// 500, never smaller.
TEST_P(MainWindowTest, WindowNeverSmallerThanItsMinimum)
{
    MainFixture f(*server);
    TForm_main &w = f.open();
    w.resize(500, 300);
    EXPECT_GE(w.width(), 835);
    EXPECT_GE(w.height(), 500);
}

// Needs neither server nor window because the function is static. The first two calls show that an
// empty name and a missing folder are accepted quietly.
TEST(MainWindow, DeleteFolderTreeKeepsOnlyTheEmptyTop)
{
    QTemporaryDir dir;
    TForm_main::DeleteFolderTree(QString());
    TForm_main::DeleteFolderTree(dir.filePath(QStringLiteral("missing")));
    const QString top = dir.filePath(QStringLiteral("Tmp"));
    QDir().mkpath(top + QStringLiteral("/a/b/c"));
    // One file at the top, one in a folder and a hidden one three levels down. Each QFile closes
    // at the end of its turn, so none is open when the tree is deleted.
    for (const QString &p : {top + QStringLiteral("/x.txt"), top + QStringLiteral("/a/y"), top + QStringLiteral("/a/b/c/.z")}) {
        QFile file(p);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    TForm_main::DeleteFolderTree(top);
    EXPECT_TRUE(QDir(top).exists());
    // Hidden entries are listed as well; without that flag a dot file left behind would go
    // unnoticed.
    EXPECT_TRUE(QDir(top).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

// The fixture hands its clock member to the window's clock, so setting f.clock and calling the
// timer slot is enough to cross midnight.
TEST_P(MainWindowTest, ClockRollsOverAtMidnight)
{
    MainFixture f(*server);
    TForm_main &w = f.open();
    f.session.state().welcomeText1 = QStringLiteral("changed");
    f.clock = QDateTime(QDate(2013, 11, 13), QTime(23, 59, 59));
    w.ShowTMTimer();
    EXPECT_EQ(w.statusText(0), QStringLiteral("现在是：2013-11-13 星期三 癸巳(蛇)年十月十一 23:59:59"));
    f.clock = QDateTime(QDate(2013, 11, 14), QTime(0, 0, 0));
    w.ShowTMTimer();
    // One second later the date, the weekday and the lunar day have all moved on, from 十月十一 to
    // 十月十二, so the date part of the line is not kept over from the day before.
    EXPECT_EQ(w.statusText(0), QStringLiteral("现在是：2013-11-14 星期四 癸巳(蛇)年十月十二 00:00:00"));
    // The button keeps its text over midnight, although the session's welcome text was altered
    // above.
    EXPECT_EQ(welcomeButton(w)->text(), QStringLiteral("欢迎使用"));
}

// Runs two real notices through the whole path: poll, pop-up, mark as read, queue, next pop-up. A
// repeated answer, a failed poll and the window's destruction come in between.
TEST_P(MainWindowTest, NoticesPopOneAtATimeAreMarkedReadAndNeverQueuedTwice)
{
    MainFixture f(*server);
    // Two notices from 王五 wait for the operator.
    const qint64 wang = server->addOperator(QStringLiteral("王五"), QStringLiteral("pw"), {});
    // Stores an unread notice (state 0) and returns its id as text, the form in which the calls
    // carry it.
    auto notice = [&](const QString &title, const QString &content, const QString &sent) {
        return QString::number(server->insert(
            QStringLiteral("insert into oa_notice (flag, senderid, recerid, title, content, senddate, state) "
                           "values (1, ?, ?, ?, ?, ?, 0)"),
            {wang, f.operatorId(), title, content, QDateTime::fromString(sent, Qt::ISODate)},
            QStringLiteral("noticeid")));
    };
    const QString first = notice(QStringLiteral("第一条"), QStringLiteral("<b>内容</b>"), "2013-11-13T08:00:00");
    const QString second = notice(QStringLiteral("第二条"), QStringLiteral("内容2"), "2013-11-13T08:01:00");
    // The ids of the notices marked read, in order.
    auto marked = [&] {
        QStringList out;
        // One dispid serves several purposes, told apart by the first element of the first
        // argument: "1" marks a notice as read, with its id at index 5. The polls have to be left
        // out here.
        for (const ScriptedCalls::Call &c : f.calls.callsOf(OA_OPnotice))
            if (c.args.value(0).toList().value(0).toString() == QLatin1String("1"))
                out << c.args.value(0).toList().value(5).toString();
        return out;
    };
    TForm_main &w = f.open();
    pollNotices(w);
    auto *shown = qobject_cast<NoticePrompt *>(w.notices()->openPrompt());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->notice().title, QStringLiteral("第一条"));
    // The content is shown as it is, never as mark-up.
    EXPECT_EQ(shown->contentView()->toPlainText(), QStringLiteral("<b>内容</b>"));
    // Opened is read: mode 1 for the operator's own copy.
    EXPECT_EQ(marked(), QStringList{first});
    const QString op = QString::number(f.operatorId());
    // The whole request is compared, because the elements are read by position; a shifted field
    // would mark another notice or none.
    EXPECT_EQ(f.calls.lastRequest(OA_OPnotice, 0),
              (QStringList{QStringLiteral("1"), op, QString(), QString(), QStringLiteral("1"), first}));
    EXPECT_EQ(f.calls.lastRequest(OA_OPnotice, 1), QStringList{op});

    // The same message again, as a server answers it until the mark reaches it: not queued.
    f.calls.answer(OA_OPnotice, {QStringLiteral("第一条"), QStringLiteral("<b>内容</b>"), QString::number(wang),
                                 QStringLiteral("王五"), QStringLiteral("2013-11-13 08:00:00"), first, QString()});
    // The scripted answer repeats the notice that is already on the screen, so the pop-up stays
    // the same object and the queue stays empty.
    pollNotices(w);
    EXPECT_EQ(w.notices()->openPrompt(), shown);
    EXPECT_EQ(w.notices()->queued(), 0);
    // With no answer scripted, the call goes through to the server, where the first notice is
    // marked by now. It returns the second, which waits in the queue because a pop-up is open.
    pollNotices(w);
    EXPECT_EQ(w.notices()->queued(), 1);
    // A failed poll shows nothing and asks nothing.
    f.calls.refuse(OA_OPnotice, QString());
    pollNotices(w);
    EXPECT_TRUE(f.msgs.shown.isEmpty());
    // Closing the pop-up brings up the queued notice without another poll, and this one too is
    // marked as read as it opens, after the first.
    shown->findChild<QPushButton *>(QStringLiteral("BtnKnown"))->click();
    MainFixture::settle();
    auto *next = qobject_cast<NoticePrompt *>(w.notices()->openPrompt());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->notice().title, QStringLiteral("第二条"));
    EXPECT_EQ(w.notices()->queued(), 0);
    EXPECT_EQ(marked(), (QStringList{first, second}));
    // The pop-up goes with the main window, also with one destroyed without a close, and
    // so does a reply a pop-up opened, which no window owns.
    const QPointer<QWidget> left = next;
    const QPointer<QDialog> reply = new QDialog;
    reply->setObjectName(QStringLiteral("TForm_OA_Notice_SendReply"));
    reply->show();
    // Destroys the window without a close(), so the clean-up cannot rely on the close event.
    f.w.reset();
    EXPECT_TRUE(left.isNull());
    EXPECT_TRUE(reply.isNull());
    // Deletes nothing when the window has already taken the reply along, and frees it if the check
    // above failed.
    delete reply.data();
}

namespace {
// The window's calls, with the notice polls held on the server's side until the test
// lets them go (a server slow to answer).
class HeldPolls : public ServerCalls {
public:
    // Must not outlive the calls it wraps, as only a reference is kept.
    explicit HeldPolls(ServerCalls &to) : m_to(to) {}
    CallStatus call(int dispid, QVariantList &args, QString *error = nullptr) override
    {
        // The first element "2" is the poll. Marking as read and the other calls pass at once, so
        // the window can go on working while a poll is held.
        if (dispid == OA_OPnotice && args.value(0).toList().value(0).toString() == QLatin1String("2")) {
            std::unique_lock lock(m_mutex);
            ++m_polls;
            // Set and announced under the lock, which wakes holding() once the poll has really
            // arrived here.
            m_inside = true;
            m_cv.notify_all();
            // The time limit keeps the polling thread from hanging for good when a test ends
            // before it calls release().
            m_cv.wait_for(lock, std::chrono::seconds(20), [this] { return m_released; });
            // One release lets one poll through; clearing the flag here makes the next poll wait
            // again. The lock is dropped before the call below, so a scripted answer is fetched
            // after the release and not when the poll came in.
            m_released = false;
            m_inside = false;
        }
        return m_to.call(dispid, args, error);
    }
    // Passed on without holding, since notice polls go through call().
    bool fetch(const QString &provider, RowPacket *out, QString *error = nullptr) override
    {
        return m_to.fetch(provider, out, error);
    }
    // Whether a poll is held now, waiting for it to come a while.
    bool holding()
    {
        std::unique_lock lock(m_mutex);
        // Returns false when no poll arrives in time. Tests call it before release(), because a
        // release given while no poll waits would let the next one straight through.
        return m_cv.wait_for(lock, std::chrono::seconds(20), [this] { return m_inside; });
    }
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_cv.notify_all();
    }
    int polls()
    {
        std::lock_guard lock(m_mutex);
        return m_polls;
    }

private:
    // The mutex guards the three values below. The poll runs on a thread of its own, while the
    // test reads and releases from the main thread.
    ServerCalls &m_to;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_inside = false, m_released = false;
    int m_polls = 0;
};
} // namespace

// A server slow to answer the notice poll holds the window up no longer: the timer's
// question goes out and the window goes on; no further poll goes while it is out, and
// the message shows when the answer comes. An answer that brings a message the operator
// closed while it was out, or that comes after the login it was asked for was torn down,
// shows nothing.
TEST_P(MainWindowTest, ASlowNoticePollNeitherHoldsTheWindowNorStacks)
{
    MainFixture f(*server);
    TForm_main &w = f.open();
    HeldPolls held(f.calls);
    // Done after open(), which gave the window the scripted calls. The polls take their server
    // from the client context when they go out, so they now pass through the holder.
    clientContext().server = &held;
    const QString op = QString::number(f.operatorId());
    const QVariantList notice{QStringLiteral("盘点"),
                              QStringLiteral("下午三点"),
                              op,
                              QStringLiteral("张三"),
                              QStringLiteral("2013-11-13 08:00:00"),
                              QStringLiteral("77"),
                              QString()};
    // Runs the event loop, where the main thread takes the answer in, until the poll is over or a
    // minute has passed, and says whether it ended.
    auto answered = [&] {
        for (QDeadlineTimer patience(60000); w.notices()->polling() && !patience.hasExpired();)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        return !w.notices()->polling();
    };

    // The answer is scripted before the poll starts but used only when the holder lets the call
    // through.
    f.calls.answer(OA_OPnotice, notice);
    w.MailTMTimer();
    ASSERT_TRUE(held.holding()) << "the timer came back while the server still holds the poll";
    EXPECT_TRUE(w.notices()->polling());
    // Two more ticks while the first poll is out. They must be dropped and not kept for later, as
    // the total of 3 further down confirms.
    w.MailTMTimer();
    w.MailTMTimer();
    EXPECT_EQ(held.polls(), 1) << "no poll stacked behind the one out";
    EXPECT_EQ(w.notices()->openPrompt(), nullptr);
    held.release();
    ASSERT_TRUE(answered());
    auto *shown = qobject_cast<NoticePrompt *>(w.notices()->openPrompt());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->notice().title, QStringLiteral("盘点"));
    EXPECT_TRUE(f.msgs.shown.isEmpty());
    // A poll that goes out while the pop-up is open fetches the message before the
    // operator's 我知道啦 has marked it read: the late answer does not show it again.
    f.calls.answer(OA_OPnotice, notice);
    w.MailTMTimer();
    ASSERT_TRUE(held.holding());
    // Closes the pop-up while the poll is inside the holder, so the answer that arrives next is
    // older than the closing.
    shown->findChild<QPushButton *>(QStringLiteral("BtnKnown"))->click();
    MainFixture::settle();
    ASSERT_EQ(w.notices()->openPrompt(), nullptr);
    held.release();
    ASSERT_TRUE(answered());
    MainFixture::settle();
    EXPECT_EQ(w.notices()->openPrompt(), nullptr) << "the message already read came again";
    EXPECT_EQ(w.notices()->queued(), 0);

    f.calls.answer(OA_OPnotice, notice);
    w.MailTMTimer();
    ASSERT_TRUE(held.holding());
    // Drops the notice state while a poll is out. Its answer still has to be taken in for
    // polling() to end, but it belongs to the old login and may not open or queue anything.
    w.notices()->reset(); // the re-login tear-down
    held.release();
    ASSERT_TRUE(answered());
    MainFixture::settle();
    EXPECT_EQ(w.notices()->openPrompt(), nullptr);
    EXPECT_EQ(w.notices()->queued(), 0);
    // The first poll, the one crossed by the click and the one crossed by the reset. The two extra
    // ticks added none.
    EXPECT_EQ(held.polls(), 3);
    // A later poll brings a message again as the server answers it (one closed unread).
    f.calls.answer(OA_OPnotice, notice);
    w.MailTMTimer();
    ASSERT_TRUE(held.holding());
    held.release();
    ASSERT_TRUE(answered());
    // The same notice, id 77, shows again: closing it earlier held back only the answer that was
    // under way at the time.
    EXPECT_NE(w.notices()->openPrompt(), nullptr);
    // Put back before the holder goes out of scope, as the fixture still has to take down the
    // window and log out.
    clientContext().server = &f.calls;
}

// The device switch is read when the window opens, so the ini values have to be written before it.
TEST_P(MainWindowTest, CallerDeviceRunsWhenSwitchedOnAndOpensTheDesk)
{
    MainFixture f(*server);
    f.files->ini().setValue(QStringLiteral("Device/Start"), true);
    f.files->ini().setValue(QStringLiteral("Device/Type"), 1);
    QStringList captions;
    FormRegistry::registerForm(QStringLiteral("TForm_OA_TelReg"), [&](const FormRequest &r, QWidget *o) -> QWidget * {
        // Joins the caption and the call's record id, so that one comparison covers both.
        captions << r.caption + QLatin1Char('|') + r.args.value(QStringLiteral("teldetailid")).toString();
        return new QWidget(o);
    });
    f.registered << QStringLiteral("TForm_OA_TelReg");
    TForm_main &w = f.open();
    // Filled by the fixture's makeDevice hook. The window owns the device, so the pointer is good
    // only while the window lives.
    ASSERT_NE(f.device, nullptr);
    EXPECT_TRUE(w.telTimer()->isActive());
    f.device->line[0].numbers.enqueue("05718888");
    w.TelTMTimer();
    // The desk is handed the id of the newest call record, so the call must have been stored
    // before the desk was opened.
    const QString stored = server->scalar(QStringLiteral("select max(teldetailid) from oa_teldetail")).toString();
    EXPECT_EQ(captions, QStringList{QStringLiteral("来电受理--05718888|") + stored});
    // Stopped with the other timers and started again only while the device runs.
    w.stopTimers(false);
    EXPECT_FALSE(w.telTimer()->isActive());
    w.startTimers(false);
    EXPECT_TRUE(w.telTimer()->isActive());
}

// Changes the settings after the device is running, so a poll that kept the values from the start
// would be noticed.
TEST_P(MainWindowTest, NewDeviceSettingsReachTheRunningPollAndOpenDesksCloseWithTheWindow)
{
    MainFixture f(*server);
    f.files->ini().setValue(QStringLiteral("Device/Start"), true);
    f.files->ini().setValue(QStringLiteral("Device/Type"), 1);
    // A desk that counts its closes; one destroyed without a close writes nothing.
    struct Desk : QWidget {
        using QWidget::QWidget;
        int *closes = nullptr;
        void closeEvent(QCloseEvent *e) override
        {
            ++*closes;
            QWidget::closeEvent(e);
        }
    };
    int closes = 0;
    QStringList numbers;
    FormRegistry::registerForm(QStringLiteral("TForm_OA_TelReg"), [&](const FormRequest &r, QWidget *o) -> QWidget * {
        numbers << r.args.value(QStringLiteral("number")).toString();
        auto *d = new Desk(o);
        d->setObjectName(QStringLiteral("TForm_OA_TelReg"));
        d->closes = &closes;
        return d;
    });
    f.registered << QStringLiteral("TForm_OA_TelReg");
    TForm_main &w = f.open();
    ASSERT_NE(f.device, nullptr);
    DeviceSettings s = w.deviceSettings();
    // Two leading digits are cut from each number: 05718888 arrives as 718888 and 02766668888 as
    // 766668888.
    s.prefixDigits = 2;
    w.setDeviceSettings(s);
    f.device->line[0].numbers.enqueue("05718888");
    w.TelTMTimer();
    f.device->line[0].numbers.enqueue("02766668888");
    w.TelTMTimer();
    EXPECT_EQ(numbers, (QStringList{QStringLiteral("718888"), QStringLiteral("766668888")}));
    // The second call opened a desk of its own and left the first one open.
    EXPECT_EQ(closes, 0);
    w.close();
    // Both desks got a close event with the main window. Being destroyed as its children would
    // have left the count at 0.
    EXPECT_EQ(closes, 2);
}

// The windows of their own that the login opens (the incoming-call desks, from the menu
// or the caller-ID box, and the sign-in window) hold its customers and staff and act
// in whatever login is in when they are used: a change of operator, of account set or
// of the server, and the clearing, wait until they are closed, as for the child windows.
TEST_P(MainWindowTest, TheLoginsOwnWindowsMustCloseBeforeTheLoginIsReplaced)
{
    MainFixture f(*server);
    f.files->ini().setValue(QStringLiteral("Device/Start"), true);
    f.files->ini().setValue(QStringLiteral("Device/Type"), 1);
    for (const char *form : {"TForm_OA_TelReg", "TForm_OA_Checkingin_sign"}) {
        const QString name = QString::fromLatin1(form);
        FormRegistry::registerForm(name, [name](const FormRequest &, QWidget *o) -> QWidget * {
            auto *w = new QWidget(o);
            w->setObjectName(name);
            return w;
        });
        f.registered << name;
    }
    f.dialog(QStringLiteral("TForm_XT_Init"));
    f.rights({}, true);
    TForm_main &w = f.open();
    // Any login dialog that shows is cancelled and counted.
    int loginDialogs = 0;
    // A login dialog would block runCommand, so a timer that also fires inside a modal loop
    // cancels whatever appears. A refusal that failed to hold thus shows up as a count and not as
    // a hanging test.
    QTimer cancel;
    cancel.setInterval(5);
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        QWidget *m = QApplication::activeModalWidget();
        if (!m || !m->isVisible())
            return;
        ++loginDialogs;
        if (auto *u = qobject_cast<UserLoginDialog *>(m))
            u->cancelButton()->click();
        else if (auto *d = qobject_cast<QDialog *>(m))
            d->reject();
    });
    cancel.start();
    // Looks through the visible top-level windows by object name, since these are not children of
    // the MDI area. The list holds QPointers because closing a window may destroy it.
    const auto ownWindows = [] {
        QList<QPointer<QWidget>> l;
        for (QWidget *t : QApplication::topLevelWidgets())
            if (t->isVisible() && (t->objectName() == QLatin1String("TForm_OA_TelReg") ||
                                   t->objectName() == QLatin1String("TForm_OA_Checkingin_sign")))
                l << t;
        return l;
    };

    const qint64 op = f.operatorId();
    for (const char *opening : {"N255", "N177", "call"}) {
        SCOPED_TRACE(opening);
        if (QLatin1String(opening) == QLatin1String("call")) {
            ASSERT_NE(f.device, nullptr);
            f.device->line[0].numbers.enqueue("05718888");
            w.TelTMTimer();
        } else {
            w.runCommand(QString::fromLatin1(opening));
        }
        ASSERT_EQ(ownWindows().size(), 1);
        const int runs = TestDialog::runs;
        for (const char *command : {"N14", "N227", "N182", "N2"}) {
            SCOPED_TRACE(command);
            // Emptied for each command, so that last() cannot return the refusal of the one
            // before.
            f.msgs.shown.clear();
            w.runCommand(QString::fromLatin1(command));
            EXPECT_EQ(f.msgs.last(), QStringLiteral("请先关闭除【业务导航】外的所有子窗口！"));
            EXPECT_EQ(loginDialogs, 0);
            EXPECT_EQ(TestDialog::runs, runs) << "the clearing did not run";
            EXPECT_EQ(ownWindows().size(), 1) << "the window stays as it was";
            EXPECT_EQ(f.session.state().op.staffId, op);
            EXPECT_TRUE(f.session.state().operatorLoggedIn);
        }
        for (const QPointer<QWidget> &o : ownWindows())
            o->close();
        MainFixture::settle();
    }
    // With them closed the change goes ahead.
    w.runCommand(QStringLiteral("N14"));
    // The same N14 that was refused before now reaches its login dialog once, where the timer
    // cancels it.
    EXPECT_EQ(loginDialogs, 1);
}

// 更换操作员 and 更换帐套 at a shared desk: whoever comes in finds nothing of the
// documents fetched into Tmp for the login that was left; an operator who stays on
// keeps his.
TEST_P(MainWindowTest, ANewLoginAtTheDeskFindsNoDocumentFetchedForTheLastOne)
{
    enum class Next { AnotherOperator, Cancel, SameOperator };
    const struct {
        const char *what, *command;
        Next next;
        bool kept;
    } cases[] = {
        {"another operator", "N14", Next::AnotherOperator, false},
        {"the change of operator cancelled", "N14", Next::Cancel, true},
        {"the account set entered again", "N227", Next::SameOperator, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        MainFixture f(*server);
        const qint64 other = server->addOperator(QStringLiteral("李四"), QStringLiteral("pw2"), {});
        const qint64 first = f.operatorId();
        TForm_main &w = f.open();
        // Written after open(), so that only the change of login can remove it.
        const QString fetched = f.files->tmpFolder() + QStringLiteral("/PLAN.DOC");
        ASSERT_TRUE(QDir().mkpath(f.files->tmpFolder()));
        {
            QFile file(fetched);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("plan");
        }
        bool answered = false;
        QTimer login;
        login.setInterval(5);
        // Plays the person at the desk: accepts the account dialog if one comes, then fills in or
        // cancels the operator's dialog. It has to run from a timer because runCommand does not
        // return while a dialog is open.
        QObject::connect(&login, &QTimer::timeout, [&] {
            QWidget *m = QApplication::activeModalWidget();
            if (!m || !m->isVisible())
                return;
            if (auto *a = qobject_cast<AccountLoginDialog *>(m)) {
                a->okButton()->click();
                return;
            }
            auto *d = qobject_cast<UserLoginDialog *>(m);
            // The operator's dialog may stay visible for further ticks while the login runs;
            // without this flag it would be answered again.
            if (!d || answered)
                return;
            answered = true;
            if (c.next == Next::Cancel) {
                d->cancelButton()->click();
                return;
            }
            const bool another = c.next == Next::AnotherOperator;
            // With the list emptied, the one item added becomes the current one, and its data is
            // the staff id to log in with.
            d->operatorBox()->clear();
            d->operatorBox()->addItem(another ? QStringLiteral("李四") : QStringLiteral("张三"),
                                      another ? other : first);
            d->passwordEdit()->setText(another ? QStringLiteral("pw2") : QStringLiteral("pw"));
            d->okButton()->click();
        });
        login.start();
        w.runCommand(QString::fromLatin1(c.command));
        // Stopped before the events run on, so it cannot act on anything that shows up later.
        login.stop();
        MainFixture::settle();
        ASSERT_TRUE(answered);
        EXPECT_TRUE(f.session.state().operatorLoggedIn) << f.msgs.last().toStdString();
        // After a cancelled change the first operator is still logged in, with his session as it
        // was.
        EXPECT_EQ(f.operatorId(), c.next == Next::AnotherOperator ? other : first);
        EXPECT_EQ(QFile::exists(fetched), c.kept);
        // Only the contents go; the folder stays for the next document.
        EXPECT_TRUE(QDir(f.files->tmpFolder()).exists());
    }
}

// The import is counted by the form's 导入来电信息 menu action, so this shows that the window finds and
// triggers it on the form it has just opened.
TEST_P(MainWindowTest, CallHandOverOpensTheTargetAndImportsTheCall)
{
    MainFixture f(*server);
    f.child(QStringLiteral("TForm_RP_Reg"));
    TForm_main &w = f.open();
    w.OpenRegistrationFormForCall(1); // no right is tested here
    auto *child = static_cast<TestChild *>(mdiArea(w)->currentSubWindow()->widget());
    EXPECT_EQ(mdiArea(w)->currentSubWindow()->windowTitle(), QStringLiteral("维修登记"));
    EXPECT_EQ(child->imported, 1);
    w.OpenRegistrationFormForCall(9);
    // Target 9 is unknown and opens nothing: the navigation page and the registration remain.
    EXPECT_EQ(f.children().size(), 2);
}

// The knowledge base, the last of the call desk's targets, opens for a call only under
// the browse right its menu entry tests; the registrations ask for none.
TEST_P(MainWindowTest, TheKnowledgeBaseOpensForACallUnderItsRight)
{
    const struct {
        QStringList codes;
        bool admin;
        bool opens;
    } cases[] = {
        {{}, false, false},
        {{QStringLiteral("2402003")}, false, false},
        {{QStringLiteral("2402002")}, false, true},
        {{}, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.codes.join(',').toStdString() + (c.admin ? " admin" : ""));
        MainFixture f(*server);
        f.child(QStringLiteral("TForm_OA_StudyItem"));
        f.child(QStringLiteral("TForm_RP_Reg"));
        f.rights(c.codes, c.admin);
        TForm_main &w = f.open();
        w.OpenRegistrationFormForCall(5);
        EXPECT_EQ(f.children().contains(QStringLiteral("知识库目录")), c.opens);
        // Compares the whole list, so a refusal must come exactly once and an allowed opening must
        // bring no message.
        EXPECT_EQ(f.msgs.texts(), c.opens ? QStringList() : QStringList{kNoRightText});
        w.OpenRegistrationFormForCall(1);
        EXPECT_TRUE(f.children().contains(QStringLiteral("维修登记")));
    }
}

TEST_P(MainWindowTest, ToolbarFollowsRowsAndVisibility)
{
    MainFixture f(*server);
    f.rights({QStringLiteral("1400105"), QStringLiteral("2600102")});
    // The rows are stored for the operator logged in at this moment, so they have to come after
    // rights(), which logs in anew.
    f.toolbar({{0, 1, "N29", 0}, {1, 0, "N29", 1}, {2, 2, "N7", 0}, {3, 2, "N37", 0}, {4, 2, "N999", 0},
               {1000, 2, "N92", 0}});
    TForm_main &w = f.open();
    QStringList texts;
    for (QAction *a : toolBar(w)->actions())
        texts << (a->isSeparator() ? QStringLiteral("|") : a->text());
    // N29 is hidden by 1400105; the separator stays; N7 stays though its menu is
    // hidden; a missing item and a slot out of range make nothing.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("|"), QStringLiteral(" 基础信息 "), QStringLiteral(" 维修调度 ")}));
    EXPECT_FALSE(toolBar(w)->isHidden());
    // The line and the tool bar take turns: the line shows only while there is no bar.
    EXPECT_TRUE(w.topLine()->isHidden());
}

// Rows that hold one command twice (written otherwise than the tool-bar dialog saves
// them) give it one button, where its first row stands.
TEST_P(MainWindowTest, AToolbarCommandStoredTwiceGetsOneButton)
{
    MainFixture f(*server);
    f.toolbar({{0, 2, "N7", 0}, {1, -1, "N0", 1}, {2, 3, "N7", 0}, {3, 2, "N37", 0}});
    TForm_main &w = f.open();
    QStringList texts;
    for (QAction *a : toolBar(w)->actions())
        texts << (a->isSeparator() ? QStringLiteral("|") : a->text());
    EXPECT_EQ(texts, (QStringList{QStringLiteral(" 基础信息 "), QStringLiteral("|"), QStringLiteral(" 维修调度 ")}));
}

// Having no rows and failing to read them end the same way: the bar stays hidden and nothing is
// built from an incomplete answer.
TEST_P(MainWindowTest, NoToolbarRowsShowTheTopLine)
{
    MainFixture f(*server);
    TForm_main &w = f.open();
    EXPECT_TRUE(toolBar(w)->isHidden());
    EXPECT_FALSE(w.topLine()->isHidden());
    f.calls.refuseQuery(109, QString());
    w.BuildToolbar();
    EXPECT_TRUE(toolBar(w)->isHidden());
}

TEST_P(MainWindowTest, WebCommandsOpenOnlyWebAddresses)
{
    MainFixture f(*server);
    QStringList opened;
    UrlOpener old = setDesktopUrlOpener([&](const QUrl &u) {
        opened << u.toString();
        return true;
    });
    f.files->ini().setValue(QStringLiteral("Service/WebHost"), QStringLiteral("www.example.com"));
    f.files->ini().setValue(QStringLiteral("Service/OfficeUrl"), QStringLiteral("file:///etc/passwd"));
    TForm_main &w = f.open();
    w.runCommand(QStringLiteral("N134"));
    w.runCommand(QStringLiteral("N135"));
    w.runCommand(QStringLiteral("N141"));
    w.runCommand(QStringLiteral("N1810"));
    // Put back before the checks, because the replacement refers to a local of this test.
    setDesktopUrlOpener(old);
    EXPECT_EQ(opened, (QStringList{QStringLiteral("http://www.example.com"),
                                   QStringLiteral("http://www.example.com/bbsxp/Default.asp"),
                                   QStringLiteral("http://www.example.com/production/OnlineHelp/quenlar/")}));
    EXPECT_EQ(f.msgs.last(), QStringLiteral("网址无效！"));
}

// The message has to name the setting that is absent: WebHost for three of the commands and
// OfficeUrl for N1810.
TEST_P(MainWindowTest, AWebCommandWithoutItsAddressSaysWhereTheAddressIsSet)
{
    // A new installation: config.ini holds no provider addresses.
    MainFixture f(*server);
    QStringList opened;
    UrlOpener old = setDesktopUrlOpener([&](const QUrl &u) {
        opened << u.toString();
        return true;
    });
    TForm_main &w = f.open();
    const QString place = QStringLiteral("请在本程序目录下 config.ini 的 [Service] 一节中设置 %1。");
    const QList<std::pair<const char *, const char *>> cases = {
        {"N134", "WebHost"}, {"N135", "WebHost"}, {"N141", "WebHost"}, {"N1810", "OfficeUrl"}};
    for (const auto &[command, setting] : cases) {
        w.runCommand(QString::fromLatin1(command));
        EXPECT_EQ(f.msgs.last(), QStringLiteral("未设置服务商网址！") + place.arg(QString::fromLatin1(setting)))
            << command;
    }
    setDesktopUrlOpener(old);
    EXPECT_TRUE(opened.isEmpty());
}

// The replaced starter notes the program name and the number of arguments. A setting with spaces
// and a semicolon must arrive as one name with 0 arguments, so nothing in it is split or
// interpreted.
TEST_P(MainWindowTest, CalculatorStartsWithAnArgumentList)
{
    MainFixture f(*server);
    f.files->ini().setValue(QStringLiteral("Service/Calculator"), QStringLiteral("/usr/bin/calc; rm -rf /"));
    QStringList started;
    ProgramStarter old = setProgramStarter([&](const QString &p, const QStringList &a) {
        started << p << QString::number(a.size());
        return true;
    });
    TForm_main &w = f.open();
    w.runCommand(QStringLiteral("N172"));
    setProgramStarter(old);
    // The whole setting is one program name, never a command line.
    EXPECT_EQ(started, (QStringList{QStringLiteral("/usr/bin/calc; rm -rf /"), QStringLiteral("0")}));
}

// The starter reports failure, as a program that is not installed would, and the message then
// names the setting to change.
TEST_P(MainWindowTest, ACalculatorThatCannotStartSaysWhereItIsSet)
{
    MainFixture f(*server);
    f.files->ini().setValue(QStringLiteral("Service/Calculator"), QStringLiteral("/nowhere/calc"));
    ProgramStarter old = setProgramStarter([](const QString &, const QStringList &) { return false; });
    TForm_main &w = f.open();
    w.runCommand(QStringLiteral("N172"));
    setProgramStarter(old);
    EXPECT_EQ(f.msgs.last(),
              QStringLiteral("未找到计算器程序！请在本程序目录下 config.ini 的 [Service] 一节中设置 Calculator。"));
}

// Supplies the parameters for the suite. googletest joins them to the cases at start-up, so those
// written further down run as well.
VENDREL_LIVE_BACKENDS(MainWindowTest);

} // namespace

// The menu's keys run their commands whatever child window is active; a child's own
// close key (Ctrl+F4) gives way to the menu's.
TEST_P(MainWindowTest, MenuKeysRunTheirCommandsWhileAChildIsActive)
{
    MainFixture f(*server);
    f.child(QStringLiteral("TForm_IS_Finish"));
    f.child(QStringLiteral("TForm_RP_Reg"));
    f.rights({QStringLiteral("1200102"), QStringLiteral("1400102")});
    TForm_main &w = f.open();
    // Key events need a focus widget, and under a test run the window does not become active by
    // itself.
    QApplication::setActiveWindow(&w);
    MainFixture::settle();
    auto press = [&](Qt::Key key, Qt::KeyboardModifiers mods) {
        // Looked up for each key, since the focus moves to another child whenever a command opens
        // or selects one.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &w;
        QTest::keyClick(target, key, mods);
        MainFixture::settle();
    };
    press(Qt::Key_F4, Qt::ControlModifier); // the navigation page is active
    EXPECT_EQ(f.children(), (QStringList{QStringLiteral("业务导航"), QStringLiteral("安装审核")}));
    press(Qt::Key_F1, Qt::NoModifier);
    EXPECT_EQ(mdiArea(w)->activeSubWindow()->windowTitle(), QStringLiteral("维修登记"));
    press(Qt::Key_F4, Qt::ControlModifier);
    EXPECT_EQ(f.children().size(), 3) << "the active child stays open";
    EXPECT_EQ(mdiArea(w)->activeSubWindow()->windowTitle(), QStringLiteral("安装审核"));
    // The second Ctrl+F4 found 安装审核 open and selected it; a third form would mean that the caption
    // was not recognised.
    EXPECT_EQ(TestChild::made, 2);
}

// An entry of a top menu that the operator's restriction hides is out of reach by its
// key as well: F1 opens 维修登记 for a clerk who may open it (as above), but not when
// the repair menu is hidden from him.
TEST_P(MainWindowTest, TheKeysOfAHiddenMenuDoNothing)
{
    MainFixture f(*server);
    f.child(QStringLiteral("TForm_RP_Reg"));
    f.rights({QStringLiteral("1400102"), QStringLiteral("2600702")});
    TForm_main &w = f.open();
    // Makes sure that the restriction hides the top menu while its entry remains visible on its
    // own; otherwise the key could be dead for another reason.
    ASSERT_FALSE(w.itemVisible(QStringLiteral("N41")));
    ASSERT_TRUE(w.itemVisible(QStringLiteral("N29")));
    QApplication::setActiveWindow(&w);
    MainFixture::settle();
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w, Qt::Key_F1);
    MainFixture::settle();
    EXPECT_EQ(f.children(), QStringList{QStringLiteral("业务导航")});
    EXPECT_EQ(TestChild::made, 0);
    // The key must do nothing at all: not even a refusal is shown.
    EXPECT_EQ(f.msgs.texts(), QStringList());
    // The command itself is open to him (its action runs it): only the way to it is
    // hidden, key and all.
    w.menuItem(QStringLiteral("N29"))->trigger();
    MainFixture::settle();
    EXPECT_EQ(TestChild::made, 1) << f.msgs.texts().join('|').toStdString();
}

// The main window on each of a dealer's laptops, shown maximised under the title bar and
// above the task bar: its menus, tool bar, tabs and status bar show whole, nothing
// overlaps, and its child area holds the room the forms are laid out for there (a child
// window is shown maximised in it).
TEST_P(MainWindowTest, OnALaptopScreenShowsWholeAndLeavesTheChildrenTheirRoom)
{
    MainFixture f(*server);
    TForm_main &w = f.open();
    // Pictures are written only when this variable names a folder; the checks below run either
    // way.
    const QString pictures = qEnvironmentVariable("VENDREL_LOOK_DIR");
    for (const Screen &screen : kScreens) {
        SCOPED_TRACE(screen.name);
        w.resize(screen.maximised);
        // Lets the layout take the new size before anything is measured or grabbed.
        QApplication::processEvents();
        if (!pictures.isEmpty()) {
            w.grab().save(QDir(pictures).filePath(QStringLiteral("window-TForm_main-%1.png").arg(screen.name)));
            for (QMenu *menu : w.menuBar()->findChildren<QMenu *>(Qt::FindDirectChildrenOnly)) {
                // A menu gets its real size when it pops up. popup() returns at once, so the menu
                // can be grabbed and hidden again here.
                menu->popup(QPoint());
                QApplication::processEvents();
                menu->grab().save(QDir(pictures).filePath(QStringLiteral("menu-%1.png").arg(menu->objectName())));
                menu->hide();
            }
        }
        // Each fault is one line of text, so a failure lists all of them for this screen at once.
        const QStringList faults = faultsOf(w, screen);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        // The viewport is the room left for the children inside the area's frame, which is what a
        // maximised child fills.
        const QSize area = mdiArea(w)->viewport()->size();
        EXPECT_GE(area.width(), screen.childArea.width());
        EXPECT_GE(area.height(), screen.childArea.height());
    }
}
