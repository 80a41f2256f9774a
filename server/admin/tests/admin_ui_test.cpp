// The server program's windows, offscreen: the refusals while the service runs, the
// stop and exit rules, account-set creation typed in Chinese, the account sets' window's
// questions before it changes a set, the query debugger's confirmation before a write,
// the login log's marking of abnormal ends, the wait cursor over a window's long step,
// Enter moving through the dialogs' boxes, and a window that stays reachable without a
// tray and without a server core.
#include "platform/db/transaction.h"
#include "server/admin/loginlog.h"
#include "server/admin/servingclaim.h"
#include "server/admin/ui/mainwindow.h"
#include "server/admin/ui/windows.h"
#include "server/core/testing/serverfixture.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimeEdit>
#include <QTimer>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

using namespace vendrel;
using namespace vendrel::server;
using namespace vendrel::server::admin;
using namespace vendrel::server::admin::ui;

namespace {

// The window's options for a server in home, on a free loopback port, the first account
// set's administrator password given.
HostRuntime::Options windowOptions(const QString &home)
{
    HostRuntime::Options o;
    o.home = home;
    o.port = 0;
    o.listen = QHostAddress::LocalHost;
    o.adminPassword = QStringLiteral("pw");
    return o;
}

// The colours a grid's cell shows on screen: its pixels in red text (red over the
// background), its pixels in white text, and its background (the top left pixel).
struct CellColours {
    int red = 0;
    int white = 0;
    QColor background;
};
CellColours cellColours(QTableWidget *grid, int row, int column)
{
    const QImage img = grid->viewport()->grab(grid->visualItemRect(grid->item(row, column))).toImage();
    CellColours c;
    c.background = img.pixelColor(1, 1);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor p = img.pixelColor(x, y);
            if (p.red() > p.green() + 80 && p.red() > p.blue() + 40)
                ++c.red;
            else if (p.red() > 200 && p.green() > 200 && p.blue() > 200 && p != c.background)
                ++c.white;
        }
    return c;
}

class UiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Prompts::info = [this](QWidget *, const QString &, const QString &t) { messages << t; };
        Prompts::ask = [this](QWidget *, const QString &, const QString &t) {
            questions << t;
            return answer;
        };
        window = std::make_unique<MainWindow>(windowOptions(home.path()));
        ASSERT_TRUE(window->startServer()) << window->runtime().error().toStdString();
    }
    void TearDown() override { window.reset(); }

    QTemporaryDir home;
    std::unique_ptr<MainWindow> window;
    QStringList messages, questions;
    bool answer = false;
};

TEST_F(UiTest, AdministrationIsRefusedWhileTheServiceRunsAndOpensWhenStopped)
{
    EXPECT_EQ(window->srvStatus->text(), QStringLiteral("已启动"));
    window->openAccountSets();
    window->openQueryDebugger();
    window->openDbConfig();
    EXPECT_EQ(messages, QStringList(2 + 1, QStringLiteral("当前服务已开启，请先停止服务！")));

    window->toggleService();
    EXPECT_EQ(window->srvStatus->text(), QStringLiteral("已停止"));
    EXPECT_EQ(window->serviceButton->text(), QStringLiteral("开启服务(&R)..."));
    EXPECT_FALSE(window->runtime().serviceStarted());

    // Exit asks first; "no" keeps the program.
    window->confirmExit();
    EXPECT_EQ(questions.value(0), QStringLiteral("是否确定退出【Norvale服务器v3.3】？"));
}

// The texts of the information boxes shown while it stands, in their order; the boxes
// are shown as before once it goes.
struct InfoTexts {
    InfoTexts() : was(Prompts::info)
    {
        Prompts::info = [this](QWidget *, const QString &, const QString &t) { texts << t; };
    }
    ~InfoTexts() { Prompts::info = was; }
    InfoTexts(const InfoTexts &) = delete;
    InfoTexts &operator=(const InfoTexts &) = delete;

    decltype(Prompts::info) was;
    QStringList texts;
};

// A first start whose first account set cannot be made says so and why, once, and the
// service runs on; a start that made one says nothing of it (its password was given).
TEST(UiFirstStart, AFirstAccountSetThatCannotBeMadeIsToldWithItsReason)
{
    InfoTexts shown;
    QStringList &messages = shown.texts;
    QTemporaryDir home;
    HostRuntime::Options o = windowOptions(home.path());
    o.firstSetDbName = QStringLiteral("bad name");
    {
        MainWindow window(o);
        ASSERT_TRUE(window.startServer()) << window.runtime().error().toStdString();
        EXPECT_EQ(window.srvStatus->text(), QStringLiteral("已启动"));
        EXPECT_EQ(messages,
                  QStringList(QStringLiteral("试用帐套未能创建：数据库名称只能包含字母、数字和下划线，请重新输入！\n"
                                             "请停止服务后在“帐套管理”中新增帐套。")));
    }
    messages.clear();
    QTemporaryDir other;
    o.home = other.path();
    o.firstSetDbName = QStringLiteral("Sample");
    MainWindow window(o);
    ASSERT_TRUE(window.startServer()) << window.runtime().error().toStdString();
    EXPECT_TRUE(window.runtime().firstSet().created);
    EXPECT_EQ(messages, QStringList());
}

// A first start that ends at a port another program holds has made the first account
// set: its generated password is shown before the port's message, since no later start
// shows it.
TEST(UiFirstStart, AStartThatEndsAtABusyPortShowsThePasswordOfTheSetItMade)
{
    InfoTexts shown;
    QStringList &messages = shown.texts;
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost, 0));
    QTemporaryDir home;
    HostRuntime::Options o = windowOptions(home.path());
    o.port = other.serverPort();
    o.adminPassword.clear();
    o.firstSetDbName = QStringLiteral("Sample");
    MainWindow window(o);
    EXPECT_FALSE(window.startServer());
    EXPECT_EQ(window.exitCode(), 2);
    const FirstSet &f = window.runtime().firstSet();
    ASSERT_TRUE(f.created && f.passwordGenerated);
    EXPECT_EQ(
        messages,
        (QStringList{QStringLiteral("已创建帐套“%1”，系统管理员：%2，初始密码：%3\n请记下此密码，登录后请立即修改。")
                         .arg(f.accountName, f.adminLogin, f.adminPassword),
                     QStringLiteral("通讯端口错误，请先关闭其他使用该端口的程序！")}));
}

TEST_F(UiTest, CreateDialogTypedInChineseMakesASet)
{
    window->toggleService();
    AccountSetAdmin admin(window->runtime().adminEnv());
    CreateSetDialog d(admin);
    d.nameBox->setText(QStringLiteral("第二帐套"));
    d.dbBox->setText(QStringLiteral("数据"));
    d.pwBox->setText(QStringLiteral("密码1"));
    d.pw2Box->setText(QStringLiteral("密码1"));
    d.accept();
    EXPECT_FALSE(d.saved());
    EXPECT_EQ(messages.value(0), QStringLiteral("数据库名称包含汉字或全角字符，请重新输入！"));
    d.dbBox->setText(QStringLiteral("Second"));
    d.accept();
    EXPECT_TRUE(d.saved());
    EXPECT_EQ(messages.value(1), QStringLiteral("新增帐套成功！"));

    AccountSetWindow w(window->runtime().adminEnv());
    EXPECT_EQ(w.grid->rowCount(), 2);
    EXPECT_EQ(w.grid->item(1, 0)->text(), QStringLiteral("第二帐套"));
}

TEST_F(UiTest, QueryDebuggerAsksBeforeAWrite)
{
    window->toggleService();
    QueryDebuggerWindow w(window->runtime().adminEnv());
    ASSERT_EQ(w.setBox->count(), 1);
    w.editor->setPlainText(QStringLiteral("update aa_staff set name='改'"));
    answer = false;
    w.runBatch();
    ASSERT_EQ(questions.size(), 1);
    w.editor->setPlainText(QStringLiteral("select name from aa_staff"));
    w.runBatch();
    EXPECT_EQ(w.resultGrid->rowCount(), 1);
    EXPECT_EQ(w.resultGrid->item(0, 0)->text(), QStringLiteral("系统管理员")); // the update did not run
    EXPECT_EQ(w.statusText->text(), QStringLiteral("批查询完成。"));

    w.editor->setPlainText(QStringLiteral("select * from no_such_table"));
    w.runBatch();
    EXPECT_EQ(w.tabs->currentWidget(), w.errorMemo);
    EXPECT_EQ(w.statusText->text(), QStringLiteral("批查询出错。"));
}

// The result grid draws its rows as the server program's other grids: every row with an
// even row number on RGB(238,248,248), the selected one on RGB(49,106,197) in white.
TEST_F(UiTest, QueryDebuggerDrawsItsRowsAndTheSelectedOne)
{
    window->toggleService();
    QueryDebuggerWindow w(window->runtime().adminEnv());
    ASSERT_EQ(w.setBox->count(), 1);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.editor->setPlainText(QStringLiteral("select 1000001 as a union all select 1000002 union all select 1000003"));
    w.runBatch();
    ASSERT_EQ(w.resultGrid->rowCount(), 3);
    w.resultGrid->clearSelection();
    w.resultGrid->setCurrentItem(nullptr);
    QApplication::processEvents();
    EXPECT_EQ(cellColours(w.resultGrid, 1, 0).background.rgb(), QColor(238, 248, 248).rgb());
    EXPECT_NE(cellColours(w.resultGrid, 2, 0).background.rgb(), QColor(238, 248, 248).rgb());
    w.resultGrid->selectRow(2);
    QApplication::processEvents();
    const CellColours c = cellColours(w.resultGrid, 2, 0);
    EXPECT_EQ(c.background.rgb(), QColor(49, 106, 197).rgb());
    EXPECT_GT(c.white, 0);
}

// 替换 opens the replace window: 替换 replaces the first occurrence of the whole text,
// matching letter case, once per press, and says 已完成替换文档 when none is left;
// 全部替换 replaces the rest; 查找下一个 selects the next occurrence.
TEST_F(UiTest, QueryDebuggerReplacesOneOccurrenceAtATimeOrAll)
{
    window->toggleService();
    QueryDebuggerWindow w(window->runtime().adminEnv());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.editor->setPlainText(QStringLiteral("select a, A from t where a = 'a'"));
    QAction *replace = nullptr;
    for (QAction *a : w.findChildren<QAction *>())
        if (a->text() == QStringLiteral("替换"))
            replace = a;
    ASSERT_NE(replace, nullptr);
    // A modal question in place of the window would wait for an answer: it is closed.
    QTimer::singleShot(0, &w, [] {
        if (QWidget *m = QApplication::activeModalWidget())
            m->close();
    });
    replace->trigger();
    auto *dialog = w.findChild<QDialog *>(QStringLiteral("ReplaceDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    const auto button = [dialog](const QString &text) {
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            if (b->text() == text)
                return b;
        return static_cast<QPushButton *>(nullptr);
    };
    for (const char *b : {"查找下一个", "替换", "全部替换", "取消"})
        ASSERT_NE(button(QString::fromUtf8(b)), nullptr) << b;
    dialog->findChild<QLineEdit *>(QStringLiteral("findText"))->setText(QStringLiteral("a"));
    dialog->findChild<QLineEdit *>(QStringLiteral("replaceText"))->setText(QStringLiteral("b"));

    button(QStringLiteral("替换"))->click();
    EXPECT_EQ(w.editor->toPlainText(), QStringLiteral("select b, A from t where a = 'a'"));
    button(QStringLiteral("替换"))->click();
    EXPECT_EQ(w.editor->toPlainText(), QStringLiteral("select b, A from t where b = 'a'"));
    EXPECT_TRUE(messages.isEmpty());

    QTextCursor start = w.editor->textCursor();
    start.setPosition(0);
    w.editor->setTextCursor(start);
    button(QStringLiteral("查找下一个"))->click();
    EXPECT_EQ(w.editor->textCursor().selectionStart(), w.editor->toPlainText().indexOf(QStringLiteral("'a'")) + 1);

    button(QStringLiteral("替换"))->click();
    EXPECT_EQ(w.editor->toPlainText(), QStringLiteral("select b, A from t where b = 'b'"));
    button(QStringLiteral("替换"))->click(); // only the capital A is left: it does not match
    EXPECT_EQ(w.editor->toPlainText(), QStringLiteral("select b, A from t where b = 'b'"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("已完成替换文档")});

    messages.clear();
    w.editor->setPlainText(QStringLiteral("x x x"));
    dialog->findChild<QLineEdit *>(QStringLiteral("findText"))->setText(QStringLiteral("x"));
    dialog->findChild<QLineEdit *>(QStringLiteral("replaceText"))->setText(QStringLiteral("yy"));
    button(QStringLiteral("全部替换"))->click();
    EXPECT_EQ(w.editor->toPlainText(), QStringLiteral("yy yy yy"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("已完成替换文档")});
    button(QStringLiteral("取消"))->click();
    EXPECT_FALSE(dialog->isVisible());
}

// The edit menu's items act on the box that holds the focus: Ctrl+C in the result grid
// copies the grid's cell, 复制 in the error memo the memo's text, and 删除, 剪切 and 撤消
// leave the read-only memo and the editor as they are.
TEST_F(UiTest, QueryDebuggerEditItemsActOnTheFocusedBox)
{
    window->toggleService();
    QueryDebuggerWindow w(window->runtime().adminEnv());
    ASSERT_EQ(w.setBox->count(), 1);
    const auto item = [&w](const QString &text) {
        for (QAction *a : w.findChildren<QAction *>())
            if (a->text() == text)
                return a;
        return static_cast<QAction *>(nullptr);
    };
    ASSERT_NE(item(QStringLiteral("复制")), nullptr);
    ASSERT_NE(item(QStringLiteral("删除")), nullptr);
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

    w.editor->setPlainText(QStringLiteral("select name from aa_staff"));
    w.runBatch();
    ASSERT_EQ(w.resultGrid->rowCount(), 1);
    w.editor->selectAll();
    w.resultGrid->setFocus();
    w.resultGrid->setCurrentCell(0, 0);
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(w.resultGrid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("系统管理员"));

    w.editor->setPlainText(QStringLiteral("select * from no_such_table"));
    w.runBatch();
    ASSERT_EQ(w.tabs->currentWidget(), w.errorMemo);
    const QString error = w.errorMemo->toPlainText();
    ASSERT_FALSE(error.isEmpty());
    w.editor->selectAll();
    w.errorMemo->setFocus();
    w.errorMemo->selectAll();
    item(QStringLiteral("复制"))->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), error);
    for (const char16_t *changing : {u"删除", u"剪切", u"撤消"}) {
        EXPECT_FALSE(item(QString::fromUtf16(changing))->isEnabled());
        item(QString::fromUtf16(changing))->trigger();
    }
    EXPECT_EQ(w.errorMemo->toPlainText(), error);
    EXPECT_EQ(w.editor->toPlainText(), QStringLiteral("select * from no_such_table"));

    w.editor->setFocus();
    item(QStringLiteral("删除"))->trigger();
    EXPECT_EQ(w.editor->toPlainText(), QString());
}

// A statement that answers a whole large table shows its first rows and says so: all of
// them held the window, and the server program's memory, for as long as they took.
TEST_F(UiTest, QueryDebuggerShowsTheFirstRowsOfALargeResult)
{
    window->toggleService();
    QueryDebuggerWindow w(window->runtime().adminEnv());
    ASSERT_EQ(w.setBox->count(), 1);
    const QString numbers =
        QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                       "select i from n");
    w.editor->setPlainText(numbers.arg(kDebuggerMaxRows + 15000));
    w.runBatch();
    ASSERT_EQ(w.resultGrid->rowCount(), kDebuggerMaxRows);
    EXPECT_EQ(w.resultGrid->item(kDebuggerMaxRows - 1, 0)->text(), QString::number(kDebuggerMaxRows));
    EXPECT_EQ(w.tabs->currentWidget(), w.resultGrid);
    EXPECT_EQ(w.statusText->text(), QStringLiteral("批查询完成。"));
    EXPECT_EQ(w.errorMemo->toPlainText(), QStringLiteral("结果超过 %1 行，只显示前 %1 行。").arg(kDebuggerMaxRows));

    w.editor->setPlainText(numbers.arg(kDebuggerMaxRows));
    w.runBatch();
    EXPECT_EQ(w.resultGrid->rowCount(), kDebuggerMaxRows);
    EXPECT_EQ(w.errorMemo->toPlainText(), QString());
}

// A file another program wrote in the system code page opens as it reads, and is saved
// back in that code page, also after 新增 (which keeps the file opened before); 另存为
// writes a new file as UTF-8.
TEST_F(UiTest, QueryDebuggerSavesAFileInTheEncodingItWasOpenedIn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString gbkFile = dir.filePath(QStringLiteral("gbk.txt")), newFile = dir.filePath(QStringLiteral("new.txt"));
    {
        QFile f(gbkFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("select '\xCC\xF5\xC2\xEB'\r\n"); // select '条码' in GBK
    }
    QString chosen = gbkFile;
    const auto shown = Prompts::file;
    Prompts::file = [&](QWidget *, const QString &, const QString &, const QString &, bool) { return chosen; };
    struct Restore {
        decltype(Prompts::file) was;
        ~Restore()
        {
            Prompts::file = was;
            QueryDebugger::setRememberedFile(QString());
        }
    } restore{shown};
    const auto bytesOf = [](const QString &file) {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    };

    QueryDebuggerWindow w(window->runtime().adminEnv());
    w.openFile();
    EXPECT_EQ(w.editor->toPlainText(), QStringLiteral("select '条码'\n"));
    w.newText();
    w.editor->setPlainText(QStringLiteral("select '型号'"));
    w.saveFile();
    EXPECT_EQ(bytesOf(gbkFile), QByteArray("select '\xD0\xCD\xBA\xC5'"));

    chosen = newFile;
    w.saveFileAs();
    EXPECT_EQ(bytesOf(newFile), QStringLiteral("select '型号'").toUtf8());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(UiTest, LoginLogMarksLoginsThatNeverEnded)
{
    auto sys = window->runtime().adminEnv().openSystem();
    sys->exec(QStringLiteral("insert into xt_log (username, logintime, logouttime, loginstate) values ('甲', '2024-01-01 08:00:00', null, 0)"));
    sys->exec(QStringLiteral("insert into xt_log (username, logintime, logouttime, loginstate) values ('乙', '2024-01-01 09:00:00', null, 1)"));
    sys->exec(QStringLiteral("insert into xt_log (username, logintime, logouttime, loginstate) values ('丙', '2024-01-01 09:00:00', '2024-01-01 10:00:00', 0)"));
    LoginLogWindow w(window->runtime().adminEnv());
    ASSERT_EQ(w.grid->rowCount(), 3);
    EXPECT_EQ(w.grid->item(0, 6)->text(), QStringLiteral("2024-01-01 10:00:00"));
    EXPECT_EQ(w.grid->item(1, 6)->text(), QString());
    EXPECT_EQ(w.grid->item(2, 6)->text(), QStringLiteral("异常离线"));
    EXPECT_EQ(w.grid->item(2, 0)->foreground().color().rgb(), QColor(Qt::red).rgb());
    EXPECT_NE(w.grid->item(1, 0)->foreground().color().rgb(), QColor(Qt::red).rgb());

    // 清空 takes the ended logins; 乙's, still open, stays.
    answer = true;
    w.clearLog();
    ASSERT_EQ(w.grid->rowCount(), 1);
    EXPECT_EQ(w.grid->item(0, 0)->text(), QStringLiteral("乙"));
    sys->exec(QStringLiteral("update xt_log set logouttime='2024-01-01 11:00:00', loginstate=0"));
    w.reload();
    w.clearLog();
    EXPECT_EQ(w.grid->rowCount(), 0);
    questions.clear();
    w.clearLog(); // empty: no question
    EXPECT_TRUE(questions.isEmpty());
}

// The selected row is drawn on RGB(49,106,197) in white, and a login that ended without
// its logout keeps its red there too: selecting it does not make it look like any other.
TEST_F(UiTest, ALoginThatNeverEndedStaysRedWhenSelected)
{
    auto sys = window->runtime().adminEnv().openSystem();
    for (const char *state : {"0", "1"})
        sys->exec(QStringLiteral("insert into xt_log (username, machineip, logintime, logouttime, loginstate) values "
                                 "('op', '192.168.100.200', '2024-01-01 08:00:00', null, %1)")
                      .arg(QLatin1String(state)));
    LoginLogWindow w(window->runtime().adminEnv());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_EQ(w.grid->rowCount(), 2);
    ASSERT_EQ(w.grid->item(1, 6)->text(), QStringLiteral("异常离线"));
    const QColor selected(49, 106, 197);
    for (const int row : {0, 1}) {
        SCOPED_TRACE(row);
        w.grid->selectRow(row);
        QApplication::processEvents();
        const CellColours c = cellColours(w.grid, row, 2); // 计算机IP
        EXPECT_EQ(c.background.rgb(), selected.rgb());
        if (row == 1) {
            EXPECT_GT(c.red, 0) << "the abnormal login's text is red";
            EXPECT_EQ(c.white, 0);
        } else {
            EXPECT_GT(c.white, 0) << "a login still open is in white";
            EXPECT_EQ(c.red, 0);
        }
    }
}

// The log grows with every login for as long as the server runs: the window reads it a
// page at a time, newest first, and the next page when the grid is scrolled to its end.
TEST_F(UiTest, LoginLogReadsAPageAtATime)
{
    const int total = 2 * kLoginLogPage + 7;
    {
        auto sys = window->runtime().adminEnv().openSystem();
        db::Transaction tx(*sys);
        for (int i = 0; i < total; ++i)
            sys->exec(QStringLiteral("insert into xt_log (username, logintime, logouttime, loginstate) values (?, "
                                     "'2024-01-01 08:00:00', '2024-01-01 09:00:00', 0)"),
                      {QStringLiteral("op%1").arg(i)});
        tx.commit();
    }
    LoginLogWindow w(window->runtime().adminEnv());
    ASSERT_EQ(w.grid->rowCount(), kLoginLogPage);
    w.show();
    EXPECT_EQ(w.grid->item(0, 0)->text(), QStringLiteral("op%1").arg(total - 1));
    QScrollBar *bar = w.grid->verticalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 0; }, 10000));
    for (const int expected : {2 * kLoginLogPage, total}) {
        const int end = bar->maximum();
        bar->setValue(end);
        ASSERT_EQ(w.grid->rowCount(), expected);
        ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > end; }, 10000));
    }
    bar->setValue(bar->maximum()); // the end of the log: nothing more is read
    ASSERT_EQ(w.grid->rowCount(), total);
    for (int r = 0; r < total; ++r)
        ASSERT_EQ(w.grid->item(r, 0)->text(), QStringLiteral("op%1").arg(total - 1 - r)) << r;

    answer = true;
    w.clearLog();
    EXPECT_EQ(w.grid->rowCount(), 0);
}

TEST_F(UiTest, WindowsAndTheBackupScheduleOutliveADatabaseThatIsGone)
{
    window->toggleService();
    const AdminEnv env = window->runtime().adminEnv();
    ASSERT_TRUE(QDir(home.filePath(QStringLiteral("data"))).removeRecursively());

    AccountSetWindow sets(env);
    EXPECT_EQ(sets.grid->rowCount(), 0);
    LoginLogWindow log(env);
    EXPECT_EQ(log.grid->rowCount(), 0);
    QueryDebuggerWindow debugger(env);
    EXPECT_EQ(debugger.setBox->count(), 0);
    window->runtime().scheduler().reload();
    ASSERT_EQ(messages.size(), 3);
    for (const QString &m : std::as_const(messages))
        EXPECT_TRUE(m.startsWith(kDatabaseFailed)) << m.toStdString();

    const QStringList lines = vendrel::server::testing::errorLogLines(window->runtime().app().errorLog());
    const QStringList codes = {"20006", "20006", "20006", "20004"};
    ASSERT_EQ(lines.size(), codes.size()) << lines.join('\n').toStdString();
    for (int i = 0; i < codes.size(); ++i)
        EXPECT_TRUE(lines[i].startsWith(QStringLiteral("错误代码：") + codes[i])) << lines[i].toStdString();
}

// The claim on the data goes to another server while the account sets' window is open:
// the window closes on a program that runs no schedule of backups any more.
TEST_F(UiTest, TheAccountSetsWindowClosesAfterTheClaimWentToAnotherServer)
{
    window->toggleService();
    HostRuntime &rt = window->runtime();
    const QString lock = servingLockFile(rt.app().databaseSettings(rt.app().options().systemDbName));
    int other = -1;
    bool lost = false, closed = false;
    QTimer::singleShot(0, [&] {
        // Another server takes the claim, and the next check notices.
        if (QFile::remove(lock)) {
            other = ::open(QFile::encodeName(lock).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            lost = other >= 0 && ::flock(other, LOCK_EX | LOCK_NB) == 0 && !rt.keepClaim();
        }
        if (QWidget *w = QApplication::activeModalWidget()) {
            closed = qobject_cast<AccountSetWindow *>(w) != nullptr;
            w->close();
        }
    });
    window->openAccountSets();
    EXPECT_TRUE(lost);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(rt.administrationRefusal().isEmpty());
    if (other >= 0)
        ::close(other);
}

// The tray's menu answers while a window of the administration is open: the service is
// not started under the window, which works on the data as no client may meanwhile.
TEST_F(UiTest, TheServiceIsNotStartedWhileAnAdministrationWindowIsOpen)
{
    window->toggleService();
    bool startedUnder = true;
    QTimer::singleShot(0, [&] {
        window->toggleService();
        startedUnder = window->runtime().serviceStarted();
        if (QWidget *w = QApplication::activeModalWidget())
            w->close();
    });
    window->openAccountSets();
    EXPECT_FALSE(startedUnder);
    EXPECT_EQ(messages, QStringList{QStringLiteral("请先关闭当前打开的窗口！")});
    window->toggleService();
    EXPECT_TRUE(window->runtime().serviceStarted());
}

// A window's step (a backup, a restore, a copy) runs under the wait cursor, which is
// taken back when it ends, also when it fails.
TEST_F(UiTest, AWindowsStepRunsUnderTheWaitCursor)
{
    const AdminEnv env = window->runtime().adminEnv();
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    std::optional<Qt::CursorShape> during;
    const auto seen = [&] {
        const QCursor *c = QGuiApplication::overrideCursor();
        during = c ? c->shape() : Qt::ArrowCursor;
    };
    EXPECT_TRUE(attempt(nullptr, env, QStringLiteral("帐套管理"), seen));
    EXPECT_EQ(during, Qt::WaitCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    during.reset();
    EXPECT_FALSE(attempt(nullptr, env, QStringLiteral("帐套管理"), [&] {
        seen();
        throw std::runtime_error("database gone");
    }));
    EXPECT_EQ(during, Qt::WaitCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// The server core could not come up again on new database settings (a folder in place
// of srvlocal.db): the window's commands tell why or go on without it, and none ends the
// program, whose window is then the only way to mend the settings.
TEST_F(UiTest, TheWindowOutlivesACoreThatDidNotComeUpAgain)
{
    window->toggleService();
    const QString file = home.filePath(QStringLiteral("srvlocal.db"));
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
    ASSERT_TRUE(QDir().mkpath(file));
    ASSERT_FALSE(window->runtime().restartCore());
    const QString down = coreDownRefusal(window->runtime().error());
    messages.clear();

    window->openLoginLog();
    EXPECT_EQ(messages, QStringList{down});
    messages.clear();
    window->openDbConfig(); // the settings file cannot be opened: said, no dialog
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(kDatabaseFailed)) << messages[0].toStdString();
    messages.clear();
    window->toggleStartMinimised();
    EXPECT_EQ(messages, QStringList{QStringLiteral("设置成功！")});
    answer = false;
    window->confirmExit();
    EXPECT_EQ(questions, QStringList{exitQuestion()});
}

// A window setting that config.ini cannot keep (here a folder stands in its place) is
// said to have failed and shows as it was; the update check's dialog stays open.
TEST_F(UiTest, ASettingConfigIniCannotKeepIsSaidToHaveFailed)
{
    const QString ini = QDir(home.path()).filePath(QStringLiteral("config.ini"));
    QFile::remove(ini);
    ASSERT_TRUE(QDir().mkpath(ini));
    const auto back = qScopeGuard([&] { QDir(ini).removeRecursively(); });
    const bool before = window->minimisedAction->isChecked();
    window->toggleStartMinimised();
    EXPECT_EQ(messages, QStringList{QStringLiteral("设置失败！")});
    EXPECT_EQ(window->minimisedAction->isChecked(), before);
    messages.clear();
    UpdateSettingsDialog d(home.path());
    d.accept();
    EXPECT_EQ(messages, QStringList{QStringLiteral("设置失败！")});
    EXPECT_FALSE(d.saved());
}

// The close box never ends the program, and never loses its window: without a tray, in
// which a hidden window would be shown again (the offscreen desktop has none), the window
// is minimised and the service runs on; nor does a start that is to leave it minimised.
TEST_F(UiTest, TheCloseBoxWithoutATrayKeepsTheWindowReachable)
{
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isMinimized());
    EXPECT_TRUE(window->runtime().serviceStarted());
    window.reset();

    // "系统启动后最小化" starts the window minimised rather than never shown.
    HostPrefs prefs = HostPrefs::load(home.path());
    prefs.startMinimised = true;
    ASSERT_TRUE(prefs.save(home.path()));
    MainWindow minimised(windowOptions(home.path()));
    ASSERT_TRUE(minimised.startServer()) << minimised.runtime().error().toStdString();
    EXPECT_TRUE(minimised.isVisible());
    EXPECT_TRUE(minimised.isMinimized());
    EXPECT_TRUE(minimised.minimisedAction->isChecked());
}

// The account sets' window asks before a command that replaces, removes or stops a set,
// and "no" leaves the set as it was; a restore whose file choice is cancelled restores
// nothing.
TEST_F(UiTest, TheAccountSetsWindowAsksBeforeItChangesASet)
{
    window->toggleService();
    const AdminEnv env = window->runtime().adminEnv();
    const AccountSetRow row = AccountSetAdmin(env).list().value(0);
    ASSERT_GT(row.id, 0);
    env.openAccount(row.dbName)->exec(QStringLiteral("update aa_staff set name='标记'"));
    const auto unchanged = [&] {
        const QList<AccountSetRow> now = AccountSetAdmin(env).list();
        EXPECT_EQ(now.size(), 1);
        EXPECT_EQ(now.value(0).disabled, row.disabled);
        ASSERT_TRUE(env.databaseExists(row.dbName));
        EXPECT_EQ(env.openAccount(row.dbName)->scalar(QStringLiteral("select min(name) from aa_staff")).toString(),
                  QStringLiteral("标记"));
    };
    QStringList chosen;
    const auto shown = Prompts::file;
    Prompts::file = [&](QWidget *, const QString &caption, const QString &, const QString &, bool) {
        chosen << caption;
        return QString();
    };
    struct Restore {
        decltype(Prompts::file) was;
        ~Restore() { Prompts::file = was; }
    } restore{shown};

    AccountSetWindow w(env);
    ASSERT_EQ(w.currentId(), row.id);
    const struct {
        const char *command;
        std::function<void()> run;
        QString question;
    } cases[] = {
        {"删除帐套", [&] { w.deleteSet(); }, QStringLiteral("是否确定删除帐套？删除后将不能恢复！")},
        {"数据恢复", [&] { w.restore(); }, QStringLiteral("是否确定恢复该帐套数据？数据恢复成功后将覆盖现有数据！")},
        {"停用帐套", [&] { w.setDisabled(true); }, QStringLiteral("是否确定停用帐套？")},
        {"压缩帐套", [&] { w.shrink(); }, QStringLiteral("是否确定压缩该帐套日志？")},
    };
    answer = false;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        questions.clear();
        c.run();
        EXPECT_EQ(questions, QStringList{c.question});
        EXPECT_EQ(chosen, QStringList());
        EXPECT_EQ(messages, QStringList());
        unchanged();
    }

    answer = true;
    questions.clear();
    w.restore();
    EXPECT_EQ(chosen, QStringList{QStringLiteral("数据恢复")});
    EXPECT_EQ(messages, QStringList());
    unchanged();
}

// The address dialog says when the service will not be used whatever is stored: no
// directory address, or one the identity and code would reach in the clear.
TEST_F(UiTest, TheAddressDialogSaysWhyTheServiceWillNotBeUsed)
{
    LocalConfig local(home.path());
    struct Case {
        const char *url;
        const char *note; // empty: none shown
    };
    for (const Case &c : {Case{"", "未设置解析服务地址"}, Case{"http://directory.example", "不是 https 地址"},
                          Case{"ftp://directory.example", "不是 https 地址"}, Case{"https://directory.example", ""},
                          Case{"http://127.0.0.1:8080", ""}}) {
        SCOPED_TRACE(c.url);
        HostPrefs prefs;
        prefs.directoryUrl = QString::fromUtf8(c.url);
        AddressServiceDialog d(local, prefs);
        if (*c.note == 0) {
            EXPECT_EQ(d.directoryNote, nullptr);
            continue;
        }
        ASSERT_NE(d.directoryNote, nullptr);
        EXPECT_TRUE(d.directoryNote->text().contains(QString::fromUtf8(c.note)))
            << d.directoryNote->text().toStdString();
    }
}

// The button of a dialog's button box with the given caption.
QPushButton *button(QDialog &d, const QString &caption)
{
    for (QPushButton *b : d.findChildren<QPushButton *>())
        if (b->text() == caption)
            return b;
    return nullptr;
}

// Enter in a box of a dialog moves the focus to the next box, and from the last box to
// the button that ends the input; it never runs the dialog's command on what is typed
// so far.
TEST_F(UiTest, EnterMovesFromBoxToBoxAndFromTheLastToTheButton)
{
    window->toggleService();
    const AdminEnv env = window->runtime().adminEnv();
    AccountSetAdmin admin(env);
    LocalConfig local(home.path());
    const AccountSetRow row = admin.list().value(0);
    const HostPrefs prefs = HostPrefs::load(home.path());

    CreateSetDialog create(admin);
    ChangeLoginDialog login(admin, row.id);
    ScheduleDialog schedule(env, row);
    PortDialog port(local);
    DbConfigDialog dbConfig(local, env.systemDbName);
    AddressServiceDialog address(local, prefs);
    struct Case {
        QDialog *dialog;
        QList<QWidget *> chain; // the boxes in order, then the button the last one leads to
    };
    const Case cases[] = {
        {&create,
         {create.nameBox, create.dbBox, create.loginBox, create.pwBox, create.pw2Box, button(create, "确定(&O)")}},
        {&login, {login.loginBox, login.login2Box, login.pwBox, login.pw2Box, button(login, "确定(&O)")}},
        {&schedule, {schedule.timeBox, schedule.folderBox, button(schedule, "确定(&O)")}},
        {&port, {port.portBox, port.pwBox, port.pw2Box, button(port, "确定(&O)")}},
        {&dbConfig,
         {dbConfig.dataDirBox, dbConfig.hostBox, dbConfig.portBox, dbConfig.userBox, dbConfig.pwBox,
          button(dbConfig, "确定")}},
        {&address, {address.idBox, address.codeBox, button(address, "取消服务(&C)")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dialog->windowTitle().toStdString());
        c.dialog->show();
        QApplication::setActiveWindow(c.dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(c.dialog));
        for (int i = 0; i + 1 < c.chain.size(); ++i) {
            ASSERT_NE(c.chain[i + 1], nullptr);
            c.chain[i]->setFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QWidget *next = c.chain[i + 1]->focusProxy() ? c.chain[i + 1]->focusProxy() : c.chain[i + 1];
            EXPECT_EQ(QApplication::focusWidget(), next) << "Enter in box " << i;
        }
        EXPECT_TRUE(c.dialog->isVisible());
        EXPECT_EQ(messages.join('\n').toStdString(), "");
        c.dialog->hide();
    }
    EXPECT_FALSE(create.saved());
    EXPECT_EQ(admin.list().size(), 1);

    // Enter on the button it leads to presses it.
    create.show();
    QApplication::setActiveWindow(&create);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&create));
    button(create, "确定(&O)")->setFocus();
    QTest::keyClick(button(create, "确定(&O)"), Qt::Key_Return);
    EXPECT_EQ(messages, QStringList{QStringLiteral("帐套名称不能为空，请重新输入！")});
    EXPECT_EQ(QApplication::focusWidget(), create.nameBox);
}

} // namespace
