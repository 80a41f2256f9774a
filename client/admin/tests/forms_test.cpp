// SPDX-License-Identifier: GPL-3.0-or-later
// The other administration forms headless over a real server on both backends: the
// company record, the settings with their rules and folders, the password, the two
// logs, the clearing, the question search, the grid layouts and the tool bar.
#include "admintest.h"

#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/gridlayout.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/statuspanels.h"
#include "client/frames/pagedlist.h"
#include "client/frames/tests/answerlosingrelay.h"
#include "client/main/sessionsettings.h"
#include "client/main/weblinks.h"
#include "server/admin/backup.h"
#include "server/core/admission.h"
#include "server/core/passwords.h"
#include "server/core/session.h"
#include "server/core/testing/serverfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace admintest;

namespace {

// Drives each administration dialog as an operator would and compares three things: the messages
// the fixture's helper caught, the requests the client sent, and the rows the server stored. A
// form is opened by its class name, its boxes and buttons are worked by object name, and
// ScriptedCalls counts the requests and can break one. Answers to questions and drivers for inner
// dialogs are queued before the press or trigger that needs them, because that call returns after
// the inner dialog is done. Expected texts are the dialogs' own wording, so a changed message
// fails here.
class AdminFormsTest : public LiveServerTest {
protected:
    // Reads the first value of a query as a number, so it serves for a single numeric column as
    // well as for count(*). A value that is null or not a number becomes 0.
    qint64 count(const QString &sql, const QVariantList &params = {})
    {
        return server->scalar(sql, params).toLongLong();
    }
    // Holds the queued answers, chosen files and dialog drivers, and the messages shown. Google
    // Test builds a new fixture object for each test, so nothing queued or shown in one test
    // reaches the next.
    Headless h;
};

} // namespace

// ---------------------------------------------------------------- company record

TEST_P(AdminFormsTest, CompanyRecordSendsTheChangedBoxesAndUpdatesTheCopies)
{
    auto w = open("TForm_XT_CompanyInfo");
    ASSERT_TRUE(w);
    // One recorder spans both forms below. Its count therefore carries on: it must still be 0
    // after the untouched form and exactly 1 after the edited one.
    ScriptedCalls calls(*session);
    press(w.get(), "BitBtn1");
    EXPECT_EQ(calls.count(Srv_update1), 0) << "nothing changed, nothing sent";

    w = open("TForm_XT_CompanyInfo");
    // Eleven characters are refused by the dialog itself. The single request counted further down
    // shows that this press sent nothing.
    type(w.get(), "Edit5", "12345678901");
    press(w.get(), "BitBtn1");
    EXPECT_EQ(h.last(), "邮编太长，请重新输入！");
    // Emptying the box brings it back to the value it was loaded with, which is why no zip appears
    // in the request although the box was typed in twice.
    type(w.get(), "Edit5", "");
    type(w.get(), "Edit4", "0755-8888");
    type(w.get(), "Edit6", "O'Neil路1号");
    press(w.get(), "BitBtn1");
    ASSERT_EQ(calls.count(Srv_update1), 1);
    // The changed columns travel as one text, joined by commas, with a quote in a value doubled:
    // O'Neil is sent as O''Neil and read back from the table with a single quote.
    EXPECT_EQ(calls.lastRequest(Srv_update1).value(0), "fax='0755-8888',adr='O''Neil路1号'");
    EXPECT_EQ(server->fixture().app().system().scalar("select adr from xt_userinfo").toString(), "O'Neil路1号");
    // The client's copies change with the save, without a new login. They hold the text as typed,
    // not the form with doubled quotes that was sent.
    EXPECT_EQ(companyRecord().fax, "0755-8888");
    EXPECT_EQ(companyRecord().adr, "O'Neil路1号");
}

// ---------------------------------------------------------------- settings

TEST_P(AdminFormsTest, SettingsSendChangedColumnsAndRuleRowsAndTheServerCodesLikeThePreview)
{
    const QDate day(2009, 12, 3);
    // The server's clock and the form's "today" are set to the same day. The code previewed in the
    // grid and the code drawn from the server at the end can then be compared as equal texts.
    server->fixture().clock().set(QDateTime(day, QTime(10, 0)));
    auto w = open("TForm_XT_Config", {{"today", day}});
    ASSERT_TRUE(w);
    ScriptedCalls calls(*session);
    // Nothing changed: closed, nothing sent, not saved.
    press(w.get(), "BitBtn1");
    EXPECT_EQ(calls.count(AA_EditBill), 0);
    EXPECT_FALSE(w->property("saved").toBool());

    // Numbers are normalised, only changed columns travel; a folder with "/" is refused
    // by the server and the dialog keeps the entries.
    w = open("TForm_XT_Config", {{"today", day}});
    // Neither entry is refused. The save rewrites "abc" to 30 and "-5" to 0 in the boxes before
    // comparing, and as these are the stored values both columns drop out of the request.
    type(w.get(), "pagecount", "abc");
    type(w.get(), "sysidlemin", "-5");
    child<QCheckBox>(w.get(), "printview")->setChecked(true);
    // The remark ends in a quote, the awkward case for quoting: 保修'一年' becomes '保修''一年''', where
    // the last three quotes are one doubled quote and the closing one.
    child<QPlainTextEdit>(w.get(), "saleremark")->setPlainText("保修'一年'");
    type(w.get(), "staffpic", "pics/staff");
    press(w.get(), "BitBtn1");
    ASSERT_EQ(calls.count(AA_EditBill), 1);
    const QStringList head = calls.lastRequest(AA_EditBill);
    // The request has a fixed 13 fields. The third is "2" here and "0" when no setting changed,
    // and the seventh carries the list of changed columns.
    EXPECT_EQ(head.size(), 13);
    EXPECT_EQ(head.mid(0, 3), QStringList({"100", "0", "2"}));
    EXPECT_EQ(head.value(6), "printview=-1,saleremark='保修''一年''',staffpic='pics/staff'")
        << "pagecount and sysidlemin, normalised to their stored values, are unchanged";
    EXPECT_EQ(child<QLineEdit>(w.get(), "pagecount")->text(), "30");
    EXPECT_EQ(child<QLineEdit>(w.get(), "sysidlemin")->text(), "0");
    EXPECT_EQ(h.last(), "图片路径只能是服务器存储目录下的一个文件夹名称，请重新输入！");
    EXPECT_TRUE(w->isVisible());
    // Just the folder name is corrected. The other entries are still in the boxes after the
    // refusal, so this second press has to store them too, as the printview check below shows.
    type(w.get(), "staffpic", "员工照片");
    press(w.get(), "BitBtn1");
    EXPECT_TRUE(w->property("saved").toBool());
    EXPECT_EQ(server->scalar("select staffpic from xt_accountset").toString(), "员工照片");
    // The tick is sent as -1 but reads back as 1, so the sent value and the stored one must not be
    // compared directly.
    EXPECT_EQ(count("select printview from xt_accountset"), 1);

    // A rule-only change: the row check corrects and previews; the server's next code
    // has the preview's form.
    calls.clear();
    w = open("TForm_XT_Config", {{"today", day}});
    auto *grid = child<DataGrid>(w.get(), "DBGridEh1");
    RowSet &rules = *grid->rowSet();
    // Rule 6 is the one whose code is drawn from the server at the end of the test, so the edits
    // must land on this row and no other.
    ASSERT_TRUE(rules.locate(u"billconfigid", 6));
    const int row = rules.currentRow();
    // The row check runs inside setValue, as the corrected value is there on the next line. 季度 is
    // not accepted for this rule and falls back to 自定义.
    rules.setValue(row, u"codetype", "季度");
    EXPECT_EQ(rules.value(row, u"codetype").toString(), "自定义");
    rules.setValue(row, u"codetype", "年月日");
    // A start number of "1" is filled up to 0001, while the "001" set later keeps its three
    // digits, as the preview's ending -001 shows.
    rules.setValue(row, u"startno", "1");
    EXPECT_EQ(rules.value(row, u"startno").toString(), "0001");
    rules.setValue(row, u"separator", "-");
    rules.setValue(row, u"startno", "001");
    // The preview joins the mark CD, the year, month and day and the start number with the
    // separator: CD, 2009, 12, 03 and 001 give CD-2009-12-03-001.
    EXPECT_EQ(rules.value(row, u"example").toString(), "CD-2009-12-03-001");
    press(w.get(), "BitBtn1");
    ASSERT_EQ(calls.count(AA_EditBill), 1);
    EXPECT_EQ(calls.lastRequest(AA_EditBill).value(2), "0") << "no settings change";
    EXPECT_EQ(calls.lastRequest(AA_EditBill).value(8), "1");
    EXPECT_TRUE(w->property("saved").toBool());
    // Asked of the server after the save, so it proves that the stored rule, not just the grid's
    // row, gives the previewed code.
    EXPECT_EQ(GetNewBillCode(6), "CD-2009-12-03-001");
}

// A rule's example is the code the server draws, dated by the server's day, when the
// workstation's clock is two days behind or ahead of it.
TEST_P(AdminFormsTest, ARulesExampleIsDatedByTheServersDay)
{
    const QDate serverDay(2009, 12, 3);
    server->fixture().clock().set(QDateTime(serverDay, QTime(10, 0)));
    // An example dated by the workstation would read CD-2009-12-01-001 in the first round and
    // CD-2009-12-05-001 in the second. Nothing is saved, so both rounds begin with the same stored
    // rule.
    for (const int off : {-2, 2}) {
        const ClockStandsStill clock(serverDay.addDays(off));
        // Opened without the "today" argument, unlike the settings test above, so the form has to
        // find the server's day by itself.
        auto w = open("TForm_XT_Config");
        ASSERT_TRUE(w);
        RowSet &rules = *child<DataGrid>(w.get(), "DBGridEh1")->rowSet();
        ASSERT_TRUE(rules.locate(u"billconfigid", 6));
        const int row = rules.currentRow();
        rules.setValue(row, u"codetype", "年月日");
        rules.setValue(row, u"separator", "-");
        rules.setValue(row, u"startno", "001");
        EXPECT_EQ(rules.value(row, u"example").toString().toStdString(), "CD-2009-12-03-001") << off;
    }
}

// Enter in the bill-number rules moves to the next cell, from a row's last cell to the
// next row's first, and in a cell being edited it keeps the text and moves on too.
TEST_P(AdminFormsTest, EnterInTheRuleGridMovesToTheNextCell)
{
    auto w = open("TForm_XT_Config");
    auto *grid = child<DataGrid>(w.get(), "DBGridEh1");
    ASSERT_TRUE(grid);
    QTableView *v = grid->view();
    const QAbstractItemModel *m = v->model();
    // Two rows are needed because the step from the last cell of the first row must have a next
    // row to go to.
    ASSERT_GE(m->rowCount(), 2);
    const int last = m->columnCount() - 1;
    v->setCurrentIndex(m->index(0, 1));
    QTest::keyClick(v, Qt::Key_Return);
    EXPECT_EQ(v->currentIndex(), m->index(0, 2));
    // The wrap at the row's end: from the last column of row 0 the key leads to column 0 of row 1.
    v->setCurrentIndex(m->index(0, last));
    QTest::keyClick(v, Qt::Key_Return);
    EXPECT_EQ(v->currentIndex(), m->index(1, 0));

    const QModelIndex mark = m->index(0, 1);
    v->setCurrentIndex(mark);
    // Opens the cell's editor from code. Qt makes the editor a child of the view's viewport, which
    // is where it is looked up next.
    v->edit(mark);
    auto *editor = v->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->setText("ZZ");
    QTest::keyClick(editor, Qt::Key_Return);
    // Qt's delegates commit an edit ended with Return through a queued call, so the move may come
    // only when the event loop runs. The check waits up to five seconds instead of looking at
    // once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return v->currentIndex() == m->index(0, 2); }, 5000));
    EXPECT_EQ(grid->rowSet()->value(0, u"billmark").toString(), "ZZ");
}

TEST_P(AdminFormsTest, TheFolderChooserTypesTheLastFolderName)
{
    auto w = open("TForm_XT_Config");
    // The queued path stands for the folder picked in the chooser. It ends in a slash, so taking
    // the text after the last slash would give nothing; the box must still receive 员工.
    h.files.push_back("/srv/bilder/员工/");
    child<QToolButton>(w.get(), "staffpicButton")->click();
    EXPECT_EQ(child<QLineEdit>(w.get(), "staffpic")->text(), "员工");
    // A folder name of 51 characters is refused with a message, and the box keeps what it held
    // before, here nothing.
    h.files.push_back("/srv/" + QString(51, QChar(0x4e2d)));
    child<QToolButton>(w.get(), "goodspicButton")->click();
    EXPECT_EQ(h.last(), "路径太长，请重新选择！");
    EXPECT_EQ(child<QLineEdit>(w.get(), "goodspic")->text(), QString());
}

// The dialog fits a screen 768 pixels high with its title bar; on every page the groups
// lie within the page and apart from one another, and every tick box is as wide as its
// caption needs.
TEST_P(AdminFormsTest, TheSettingsFitAScreen768PixelsHighWithTheirGroupsApart)
{
    // The 40 pixels are an allowance for the window frame, which a widget's height() leaves out.
    // The dialog's own content thus has 728 pixels.
    constexpr int kScreenHeight = 768, kTitleBar = 40;
    auto w = open("TForm_XT_Config");
    ASSERT_TRUE(w);
    // Both heights matter: a minimum above the limit could not be shrunk by the user, and an
    // actual height above it would already open too tall.
    EXPECT_LE(w->minimumSizeHint().height() + kTitleBar, kScreenHeight);
    EXPECT_LE(w->height() + kTitleBar, kScreenHeight);
    auto *pages = child<QTabWidget>(w.get(), "PageControl1");
    for (int p = 0; p < pages->count(); ++p) {
        // A page that has not been shown may not be laid out yet. It is brought to the front and
        // the pending events are run, so that the geometry measured below is the real one.
        pages->setCurrentIndex(p);
        QApplication::processEvents();
        QWidget *page = pages->widget(p);
        // Direct children have their geometry in the page's coordinates, so it can be compared
        // with page->rect() and with one another. A nested group would be measured from its own
        // parent and would overlap it by design.
        const QList<QGroupBox *> groups = page->findChildren<QGroupBox *>(Qt::FindDirectChildrenOnly);
        for (int i = 0; i < groups.size(); ++i) {
            EXPECT_TRUE(page->rect().contains(groups[i]->geometry())) << groups[i]->title().toStdString();
            // Starting at i + 1 compares each pair of groups once and no group with itself.
            for (int j = i + 1; j < groups.size(); ++j)
                EXPECT_FALSE(groups[i]->geometry().intersects(groups[j]->geometry()))
                    << groups[i]->title().toStdString() << " / " << groups[j]->title().toStdString();
        }
        // Searched through all levels, as tick boxes may sit inside the groups. Just the box's own
        // size is used, so its parent's coordinates do not matter.
        for (const QCheckBox *c : page->findChildren<QCheckBox *>())
            EXPECT_GE(c->width(), c->sizeHint().width()) << c->text().toStdString();
    }
}

// ---------------------------------------------------------------- password

TEST_P(AdminFormsTest, PasswordChangeAndReset)
{
    const qint64 me = LiveServer::kAdministrator;
    // Reads the column anew on each call, since the stored password changes during the test. The
    // value is checked with verify() rather than compared with the plain text.
    const auto stored = [&] { return server->scalar("select loginpwd from aa_staff where staffid=?", {me}); };
    auto w = open("TForm_XT_UserChangePWD");
    ASSERT_TRUE(w);
    EXPECT_EQ(child<QLineEdit>(w.get(), "Edit1")->text(), clientContext().op().name);
    EXPECT_EQ(child<QLineEdit>(w.get(), "Edit2")->echoMode(), QLineEdit::Password);
    ScriptedCalls calls(*session);
    type(w.get(), "Edit3", "a");
    type(w.get(), "Edit4", "b");
    press(w.get(), "BitBtn1");
    EXPECT_EQ(h.last(), "两次新密码不一致，请重新输入！");
    // Both boxes get the same 26 characters, so that they agree and the length is what gets
    // refused. Together with the mismatch above, this must send no request at all.
    type(w.get(), "Edit3", QString(26, QChar(0x4e2d)));
    type(w.get(), "Edit4", QString(26, QChar(0x4e2d)));
    press(w.get(), "BitBtn1");
    EXPECT_EQ(h.last(), "新密码内容太长，请重新输入！");
    EXPECT_EQ(calls.count(XT_LoginOP), 0);
    // A wrong old password: the message, the dialog stays, nothing changes.
    type(w.get(), "Edit2", "wrong");
    type(w.get(), "Edit3", "it's new");
    type(w.get(), "Edit4", "it's new");
    press(w.get(), "BitBtn1");
    EXPECT_EQ(h.last(), "修改失败！旧密码错误！");
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(server::passwords::verify(stored(), LiveServer::kAdminPassword).ok);
    // The right one: closed without a message; one log line.
    h.clear();
    type(w.get(), "Edit2", LiveServer::kAdminPassword);
    press(w.get(), "BitBtn1");
    EXPECT_TRUE(h.shown.isEmpty());
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(server::passwords::verify(stored(), "it's new").ok);
    // One line in all: the try with the wrong old password must not have been logged as a change.
    EXPECT_EQ(count("select count(*) from xt_oplog where logflag=25 and opcontent like '%修改了登陆密码'"), 1);
    // The reset asks first and needs the old password.
    w = open("TForm_XT_UserChangePWD");
    h.answers.push_back(QMessageBox::No);
    press(w.get(), "SpeedButton1");
    // The first field tells the kinds of request apart; it is "5" for the change. Still seeing it
    // last shows that the declined reset sent nothing.
    EXPECT_EQ(calls.lastRequest(XT_LoginOP).value(0), "5") << "only the change so far";
    EXPECT_TRUE(server::passwords::verify(stored(), "it's new").ok);
    type(w.get(), "Edit2", "it's new");
    // No answer is queued this time and the reset goes ahead. Unlike the change, it reports its
    // success and leaves the dialog open.
    press(w.get(), "SpeedButton1");
    EXPECT_EQ(h.last(), "重置成功！");
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(stored().toString(), QString());
    EXPECT_EQ(count("select count(*) from xt_oplog where logflag=25 and opcontent like '%重置了登陆密码'"), 1);
}

// An operator the server holds off after repeated failures is told when to try again
// (his right old password is refused meanwhile), by the change and by the reset.
TEST_P(AdminFormsTest, APasswordChangeHeldOffSaysWhenToTryAgain)
{
    const qint64 me = LiveServer::kAdministrator;
    const auto stored = [&] { return server->scalar("select loginpwd from aa_staff where staffid=?", {me}); };
    // The waiting time is measured on the server's test clock, which stands still until advanced.
    // The remaining second is therefore exact, however slowly the test runs.
    server->clock().set(QDateTime(QDate(2010, 3, 1), QTime(9, 0)));
    server::LoginThrottle &throttle = server::loginThrottle(server->fixture().app());
    // Fills the throttle directly with as many failures as it lets pass freely, for this account,
    // operator and address. The next attempt from the client is then the first one held off.
    for (int i = 0; i < server::LoginThrottle::kFreeFailures; ++i)
        throttle.operatorFailed(server->fixture().accountDbName(), me, QStringLiteral("127.0.0.1"),
                                server->clock().steadyMs());
    auto w = open("TForm_XT_UserChangePWD");
    ASSERT_TRUE(w);
    type(w.get(), "Edit2", LiveServer::kAdminPassword);
    type(w.get(), "Edit3", "new");
    type(w.get(), "Edit4", "new");
    press(w.get(), "BitBtn1");
    EXPECT_EQ(h.last(), "登录失败次数过多，请1秒后再试！");
    EXPECT_TRUE(w->isVisible());
    h.answers.push_back(QMessageBox::Yes);
    press(w.get(), "SpeedButton1");
    // Still one second: the refused change did not lengthen the wait, and the clock has not moved.
    EXPECT_EQ(h.last(), "登录失败次数过多，请1秒后再试！");
    EXPECT_TRUE(server::passwords::verify(stored(), LiveServer::kAdminPassword).ok);
    // The wait over, the change goes through.
    server->clock().advance(1000);
    // The boxes were kept through both refusals, so pressing again is enough once the 1000
    // milliseconds named by the message have passed.
    press(w.get(), "BitBtn1");
    EXPECT_FALSE(w->isVisible()) << h.last().toStdString();
    EXPECT_TRUE(server::passwords::verify(stored(), "new").ok);
}

// ---------------------------------------------------------------- logs

TEST_P(AdminFormsTest, SystemLogSearchesPagesAndTheOperationLogShowsOneRecord)
{
    // Two records a page and five lines below make three pages, the last with a single record, so
    // a middle, a full and a short page are all possible.
    server->exec("update xt_accountset set pagecount=2");
    // Adds one log line with a fixed time and operator 1. Bill and kind together name the record
    // whose history the operation log shows.
    const auto line = [&](qint64 bill, int kind, const QString &code, const QString &text) {
        server->exec(
            "insert into xt_oplog (billid, logflag, billcode, opid, opdate, opcontent) values (?, ?, ?, 1, ?, ?)",
            {bill, kind, code, QDateTime(QDate(2024, 5, 1), QTime(9, 0)), text});
    };
    line(5, 4, "XS-1", "O'Brien 付清");
    line(5, 4, "XS-1", "折扣100%");
    line(6, 4, "XS-2", "折扣100");
    line(7, 3, "XD-1", "订单_a");
    line(7, 3, "XD-1", "订单ba");
    auto w = open("TForm_XT_SysLog");
    auto *list = qobject_cast<frames::PagedList *>(w.get());
    ASSERT_TRUE(list);
    EXPECT_EQ(w->findChild<QComboBox *>("ComboBox1"), nullptr) << "one search, no mode box";
    EXPECT_EQ(w->findChild<QAction *>(frames::cmd::add), nullptr) << "the log is read only";
    EXPECT_EQ(list->paging().pageCount, 3);
    EXPECT_EQ(list->rows().rowCount(), 2);
    EXPECT_TRUE(enabled(w.get(), "next") && enabled(w.get(), "last") && enabled(w.get(), "all"));
    EXPECT_FALSE(enabled(w.get(), "first") || enabled(w.get(), "prior"));
    trigger(w.get(), "last");
    EXPECT_EQ(list->rows().rowCount(), 1);
    EXPECT_FALSE(enabled(w.get(), "next"));
    // Showing everything turns paging off: all five rows stand in the grid and none of the four
    // paging commands has anywhere to go.
    trigger(w.get(), "all");
    EXPECT_EQ(list->rows().rowCount(), 5);
    for (const char *c : {"first", "prior", "next", "last"})
        EXPECT_FALSE(enabled(w.get(), QString::fromLatin1(c))) << c;
    // The search takes % and _ literally: as wildcards "100%" would also find 折扣100 and "_a" would
    // also find 订单ba. "XS-" matches three lines and the empty text five, yet both show 2, since a
    // search goes back to pages of two.
    struct Case {
        const char *typed;
        int rows;
    } cases[] = {{"O'Brien", 1}, {"100%", 1}, {"_a", 1}, {"XS-", 2}, {"", 2}};
    for (const Case &c : cases) {
        type(w.get(), "Edit1", QString::fromUtf8(c.typed));
        trigger(w.get(), "search");
        EXPECT_EQ(list->rows().rowCount(), c.rows) << c.typed;
    }

    // Runs while the dialog is open inside ShowOperationLog, so it is queued first. Bill 5 with
    // kind 4 has two of the five lines.
    h.drivers.push_back([](QDialog *d) {
        auto *grid = d->findChild<DataGrid *>("DBGridEh1");
        EXPECT_EQ(grid->rowSet()->rowCount(), 2);
        EXPECT_EQ(grid->rowSet()->value(0, u"by_op").toString(), "系统管理员");
        return 0;
    });
    EXPECT_TRUE(ShowOperationLog(5, 4));
    EXPECT_EQ(h.dialogsRun.last(), "TForm_XT_OPlog");
}

// ---------------------------------------------------------------- clearing

TEST_P(AdminFormsTest, ClearingWaitsForTheOtherOperatorAndLeavesABackup)
{
    // The server's own test session is no client.
    server->fixture().session().stage = server::Session::Stage::AccountOpen;
    // The row a clearing deletes. Its count tells throughout the test whether the data was
    // cleared.
    server->exec("insert into rp_repair (billcode) values ('WX1')");
    server::admin::installClearingBackup(server->fixture().app());
    const qint64 other = server->addOperator("张三", "pw", {});
    QString why;
    // 张三 stays logged in through a live session of his own until he is logged out below, and
    // meanwhile the server refuses the clearing.
    auto second = server->login(other, "pw", &why, false);
    ASSERT_TRUE(second) << why.toStdString();
    // 李四's login mark is stale (his client ended without logging out): the server
    // names the live sessions only.
    const qint64 stale = server->addOperator("李四", "pw", {});
    server->exec("update aa_staff set loginstate=1 where staffid=?", {stale});
    auto w = open("TForm_XT_Init");
    ASSERT_TRUE(w);
    ScriptedCalls calls(*session);
    // A clearing whose answer never came (a long job, a time-out) may have run: it is told
    // as such; one that never reached the server failed. Neither closes the window.
    const struct {
        ScriptedCalls::Loss loss;
        QString shown;
    } losses[] = {{ScriptedCalls::Loss::Request, QStringLiteral("清空数据失败！")},
                  {ScriptedCalls::Loss::Answer, lostAnswerText()}};
    for (const auto &l : losses) {
        SCOPED_TRACE(l.shown.toStdString());
        // Breaks the clearing request, once on its way to the server and once on the way back. The
        // two messages must differ, as only in the second case may the server have done the work.
        calls.breakOn(AA_InitData, 1, l.loss);
        press(w.get(), "BitBtn1");
        EXPECT_EQ(h.last(), l.shown);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(count("select count(*) from rp_repair"), 1);
    }
    // Starts the count afresh. The declined question must leave it at 0, and the refused and the
    // successful clearing then make it 2.
    calls.clear();
    h.answers.push_back(QMessageBox::No);
    press(w.get(), "BitBtn1");
    EXPECT_EQ(calls.count(AA_InitData), 0);
    EXPECT_TRUE(w->isVisible());
    press(w.get(), "BitBtn1");
    // 张三 alone is named. 李四 has the login mark in the table but no session, and must not block the
    // clearing.
    EXPECT_EQ(h.last(), "清空数据失败！以下操作员正在使用本帐套，请先让其退出：张三");
    EXPECT_EQ(count("select count(*) from rp_repair"), 1);
    second->logout();
    second.reset();
    press(w.get(), "BitBtn1");
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(count("select count(*) from rp_repair"), 0);
    ASSERT_EQ(calls.count(AA_InitData), 2);
    EXPECT_TRUE(calls.callsOf(AA_InitData).last().busy) << "the clearing runs under the wait cursor";
    // The wait cursor seen during the call has been taken off again; one left on Qt's override
    // stack would stay over the whole application.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // One backup after all these attempts: the refused clearing must not leave a file of its own.
    EXPECT_EQ(QDir(server->fixture().home() + "/backup").entryList({"*.bak"}).size(), 1);
}

// ---------------------------------------------------------------- question search

TEST_P(AdminFormsTest, QuestionSearchOpensTheEncodedAddressOnly)
{
    QVector<QUrl> opened;
    // Catches the addresses in place of the desktop's browser. The callback refers to the local
    // list, so the former opener has to be put back before this test ends.
    const UrlOpener old = setDesktopUrlOpener([&](const QUrl &u) {
        opened << u;
        return true;
    });
    auto w = open(
        "TForm_XT_KnowledgeRetrieval",
        {{"searchText", "打印设置"}, {"searchPage", "https://search.example.com"}, {"supportSite", "help.example.cn"}});
    EXPECT_EQ(child<QLineEdit>(w.get(), "Edit1")->text(), "打印设置");
    type(w.get(), "Edit1", "   ");
    press(w.get(), "BitBtn1");
    EXPECT_EQ(h.last(), "搜索内容不能为空，请重新输入！");
    // The outer spaces are trimmed and the rest is encoded: & becomes %26, the space before site
    // becomes %20 and the colon %3A. An unencoded & would end the search text at "a".
    type(w.get(), "Edit1", " a&b ");
    press(w.get(), "BitBtn1");
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().toString(QUrl::FullyEncoded),
              "https://search.example.com/s?wd=a%26b%20site%3Ahelp.example.cn");
    EXPECT_TRUE(w->isVisible()) << "the dialog stays for another search";
    // With the support site missing, no address is opened; the list still holds just the one from
    // before.
    w = open("TForm_XT_KnowledgeRetrieval", {{"searchPage", "https://search.example.com"}, {"supportSite", ""}});
    type(w.get(), "Edit1", "x");
    press(w.get(), "BitBtn1");
    EXPECT_EQ(h.last(),
              "未设置问题查询网址！请在本程序目录下 config.ini 的 [Service] 一节中设置 SearchPage 和 SupportSite。");
    EXPECT_EQ(opened.size(), 1);
    setDesktopUrlOpener(old);
}

// ---------------------------------------------------------------- grid layouts

TEST_P(AdminFormsTest, LayoutsAreMadeGivenEditedResetAndDeleted)
{
    // The system layout of 员工目录 as the account set was made with it.
    const qint64 systemColumns = count("select count(*) from xt_griddetail where gridid=1");
    // The test removes one column and then compares the first two of what is left, so three is the
    // least it can work with.
    ASSERT_GE(systemColumns, 3);
    const QString firstCaption =
        server->scalar("select fieldchname from xt_griddetail where gridid=1 and defaultorder=1").toString();
    auto w = open("TForm_XT_Gridconfig", {{"selectedWindow", 1}});
    ASSERT_TRUE(w);
    EXPECT_EQ(child<QComboBox>(w.get(), "BoxBillType")->currentText(), "员工目录");
    // These references point into the grids of the open form, so they hold as long as w is not
    // replaced. Columns and operators show the details of the current layout.
    RowSet &layouts = *child<DataGrid>(w.get(), "DBGridEh1")->rowSet();
    RowSet &columns = *child<DataGrid>(w.get(), "DBGridEh2")->rowSet();
    RowSet &operators = *child<DataGrid>(w.get(), "DBGridEh3")->rowSet();
    ASSERT_EQ(layouts.rowCount(), 1);
    // The system layout: only 新增布局.
    EXPECT_TRUE(enabled(w.get(), "addLayout"));
    for (const char *c :
         {"deleteLayout", "saveColumns", "resetColumns", "addOperator", "editOperator", "deleteOperator"})
        EXPECT_FALSE(enabled(w.get(), QString::fromLatin1(c))) << c;
    EXPECT_EQ(columns.rowCount(), systemColumns);

    // 新增布局: the new key is at least 100 and its columns are the form's.
    h.drivers.push_back([](QDialog *d) {
        type(d, "Edit1", "O'Neil的布局");
        type(d, "Edit2", "x");
        press(d, "BitBtn2");
        return d->result();
    });
    trigger(w.get(), "addLayout");
    ASSERT_EQ(layouts.rowCount(), 2);
    // Read from the current row, which is the new layout after the dialog closes. This key is then
    // used to look at its rows in the tables.
    const qint64 mine = layouts.fieldValue(u"gridid").toLongLong();
    EXPECT_GE(mine, 100);
    EXPECT_EQ(layouts.fieldValue(u"fixedcols").toInt(), 1) << "letters become 1";
    EXPECT_EQ(columns.rowCount(), systemColumns);
    EXPECT_EQ(columns.value(0, u"userdefname").toString(), firstCaption);
    EXPECT_TRUE(enabled(w.get(), "saveColumns"));

    // 新增 operator: the administrator; the same one again is refused by the server.
    h.drivers.push_back([](QDialog *d) {
        choose(d, "ComboBox1", "系统管理员");
        // The first press saves, and the button then turns into 新增 for a further entry. That is
        // why the same button is pressed twice before the next operator is chosen.
        press(d, "BitBtn1");
        EXPECT_EQ(d->findChild<QPushButton *>("BitBtn1")->text(), "新增(&A)");
        press(d, "BitBtn1"); // 新增(&A): the box is cleared for the next one
        choose(d, "ComboBox1", "系统管理员");
        press(d, "BitBtn1");
        return d->result();
    });
    trigger(w.get(), "addOperator");
    EXPECT_EQ(operators.rowCount(), 1);
    EXPECT_EQ(operators.value(0, u"by_op").toString(), "系统管理员");
    EXPECT_EQ(count("select count(*) from xt_griduser where gridid=?", {mine}), 1);

    // 保存列 sends the changed caption and the column row removed with the grid's delete
    // key (after its question); a list form reads them.
    columns.setValue(0, u"userdefname", "员工编号");
    columns.setCurrentRow(1);
    // Noted before the deletion, as the row and its caption are gone afterwards.
    const QString removed = columns.value(1, u"fieldchname").toString();
    h.answers.push_back(QMessageBox::Yes);
    auto *removeColumn = child<DataGrid>(w.get(), "DBGridEh2")->findChild<QAction *>("deleteColumn");
    ASSERT_NE(removeColumn, nullptr);
    removeColumn->trigger();
    EXPECT_EQ(h.last(), "是否确定删除数据？");
    EXPECT_EQ(columns.rowCount(), systemColumns - 1);
    ScriptedCalls calls(*session);
    trigger(w.get(), "saveColumns");
    EXPECT_EQ(h.last(), "保存成功！");
    // The changed caption and the removed row go out together in one request.
    ASSERT_EQ(calls.count(AA_MutliTB), 1);
    EXPECT_EQ(count("select count(*) from xt_griddetail where gridid=?", {mine}), systemColumns - 1);
    EXPECT_EQ(count("select count(*) from xt_griddetail where gridid=1", {}), systemColumns) << "the system layout stays";
    DataGrid listGrid;
    // Window 1 is loaded as a list form would do it. The administrator was assigned to the new
    // layout above, so he gets its columns and its one frozen column, not the system layout's.
    LoadGridColumns(&listGrid, 1);
    ASSERT_EQ(listGrid.columnCount(), systemColumns - 1);
    EXPECT_EQ(listGrid.column(0).title, "员工编号");
    EXPECT_NE(listGrid.column(1).title, removed);
    EXPECT_EQ(listGrid.frozenColumns(), 1);
    // 恢复默认值, and the list form reads the standard captions again.
    trigger(w.get(), "resetColumns");
    EXPECT_EQ(h.last(), "恢复成功！");
    LoadGridColumns(&listGrid, 1);
    EXPECT_EQ(listGrid.column(0).title, firstCaption);

    // 删除布局: its columns and operators go with it.
    h.answers.push_back(QMessageBox::Yes);
    trigger(w.get(), "deleteLayout");
    // All three tables are checked, since columns or assignments left behind would belong to a
    // layout that no longer exists.
    EXPECT_EQ(count("select count(*) from xt_grid where gridid=?", {mine}), 0);
    EXPECT_EQ(count("select count(*) from xt_griddetail where gridid=?", {mine}), 0);
    EXPECT_EQ(count("select count(*) from xt_griduser where gridid=?", {mine}), 0);
}

TEST_P(AdminFormsTest, ALayoutsOperatorIsChangedOnItsOwnRowAndDeleted)
{
    const qint64 zhang = server->addOperator("张三", "pw", {}, "维修组");
    const qint64 li = server->addOperator("李四", "pw", {}, "维修组");
    auto w = open("TForm_XT_Gridconfig", {{"selectedWindow", 1}});
    ASSERT_TRUE(w);
    RowSet &layouts = *child<DataGrid>(w.get(), "DBGridEh1")->rowSet();
    RowSet &operators = *child<DataGrid>(w.get(), "DBGridEh3")->rowSet();
    h.drivers.push_back([](QDialog *d) {
        type(d, "Edit1", "我的布局");
        press(d, "BitBtn2");
        return d->result();
    });
    trigger(w.get(), "addLayout");
    const qint64 mine = layouts.fieldValue(u"gridid").toLongLong();
    ASSERT_GE(mine, 100);
    // Adds two assignments in one run of the dialog: save, switch to a new entry, choose 张三, save.
    // 系统管理员 is therefore on row 0 and 张三 on row 1.
    h.drivers.push_back([](QDialog *d) {
        choose(d, "ComboBox1", "系统管理员");
        press(d, "BitBtn1");
        press(d, "BitBtn1");
        choose(d, "ComboBox1", "张三");
        press(d, "BitBtn1");
        return d->result();
    });
    trigger(w.get(), "addOperator");
    ASSERT_EQ(operators.rowCount(), 2);
    // Tells whether an operator has this layout. Reading the table rather than the grid shows what
    // the server really stored.
    const auto owner = [&](qint64 op) {
        return count("select count(*) from xt_griduser where gridid=? and opid=?", {mine, op});
    };
    ASSERT_EQ(owner(zhang), 1);

    // 修改 on 张三's row: 系统管理员, on the other row, is refused; 李四 takes it.
    operators.setCurrentRow(1);
    ScriptedCalls calls(*session);
    // The duplicate is tried first and the valid choice second, in the same open dialog, so a
    // refusal must leave it usable.
    h.drivers.push_back([this](QDialog *d) {
        EXPECT_EQ(d->findChild<QComboBox *>("ComboBox1")->currentText(), "张三");
        choose(d, "ComboBox1", "系统管理员");
        press(d, "BitBtn1");
        EXPECT_EQ(h.last(), "记录重复，请重新输入！");
        choose(d, "ComboBox1", "李四");
        press(d, "BitBtn1");
        EXPECT_EQ(d->findChild<QPushButton *>("BitBtn1")->text(), "修改(&E)");
        return d->result();
    });
    trigger(w.get(), "editOperator");
    // Two requests, although one was refused: the duplicate is found by the server and not by the
    // client beforehand.
    EXPECT_EQ(calls.count(AA_Update1), 2);
    EXPECT_EQ(owner(LiveServer::kAdministrator), 1);
    EXPECT_EQ(owner(zhang), 0);
    EXPECT_EQ(owner(li), 1);
    // The changed operator stays on row 1 and the other on row 0, so the edit altered its own row
    // instead of adding or moving one.
    EXPECT_EQ(operators.value(1, u"by_op").toString(), "李四");
    EXPECT_EQ(operators.value(0, u"by_op").toString(), "系统管理员");

    // A change left unsaved is offered on leaving.
    h.drivers.push_back([](QDialog *d) {
        choose(d, "ComboBox1", "张三");
        press(d, "BitBtn2");
        return d->result();
    });
    // Answers the question that BitBtn2 raises on leaving with a changed box. With Yes the entry
    // is saved before the dialog closes.
    h.answers.push_back(QMessageBox::Yes);
    trigger(w.get(), "editOperator");
    EXPECT_EQ(h.last(), "当前数据已更改，是否保存？");
    EXPECT_EQ(owner(zhang), 1);
    EXPECT_EQ(owner(li), 0);

    // 删除: the current row only.
    h.answers.push_back(QMessageBox::Yes);
    // The row edited last is still current, so 张三's assignment goes and the administrator's stays.
    trigger(w.get(), "deleteOperator");
    EXPECT_EQ(owner(zhang), 0);
    EXPECT_EQ(owner(LiveServer::kAdministrator), 1);
    ASSERT_EQ(operators.rowCount(), 1);
    EXPECT_EQ(operators.value(0, u"by_op").toString(), "系统管理员");
}

// A new assignment and a new layout whose save's answer is lost after the server wrote
// it, changed (another operator, another name) before it is saved again: the same save,
// refused, and one of each stands.
TEST_P(AdminFormsTest, ALayoutOrAssignmentChangedAfterItsSavesAnswerWasLostIsNotSavedTwice)
{
    server->addOperator("张三", "pw", {}, "维修组");
    LostAnswerScene scene(*server, *session);
    ASSERT_TRUE(scene.ready());
    auto w = open("TForm_XT_Gridconfig", {{"selectedWindow", 1}});
    ASSERT_TRUE(w);
    RowSet &layouts = *child<DataGrid>(w.get(), "DBGridEh1")->rowSet();
    h.drivers.push_back([](QDialog *d) {
        type(d, "Edit1", "我的布局");
        press(d, "BitBtn2");
        return d->result();
    });
    trigger(w.get(), "addLayout");
    const qint64 mine = layouts.fieldValue(u"gridid").toLongLong();
    ASSERT_GE(mine, 100);

    QString lost, refused;
    // Presses save while the answer to the insert is lost, changes the entry and presses again.
    // The messages are cleared in between, so that the second text cannot be the first one read
    // again.
    const auto saveTwice = [&](QDialog *d, const char *button, const std::function<void()> &change) {
        EXPECT_TRUE(scene.lose(AA_Insert1, [&] { press(d, button); }));
        lost = h.last();
        change();
        h.clear();
        press(d, button);
        refused = h.last();
    };
    h.drivers.push_back([&](QDialog *d) {
        choose(d, "ComboBox1", "系统管理员");
        saveTwice(d, "BitBtn1", [&] { choose(d, "ComboBox1", "张三"); });
        // The changed operator was refused and is still unsaved, so leaving asks about it. No
        // drops it, which keeps the table at one assignment.
        h.answers.push_back(QMessageBox::No);
        press(d, "BitBtn2");
        return d->result();
    });
    trigger(w.get(), "addOperator");
    EXPECT_EQ(lost, lostAnswerText());
    EXPECT_EQ(refused, "该操作在连接中断前已经完成，请刷新后查看！");
    EXPECT_EQ(count("select count(*) from xt_griduser where gridid=?", {mine}), 1);

    h.drivers.push_back([&](QDialog *d) {
        type(d, "Edit1", "甲布局");
        saveTwice(d, "BitBtn2", [&] { type(d, "Edit1", "乙布局"); });
        press(d, "BitBtn3");
        return d->result();
    });
    // Emptied for the second round, as otherwise its checks could pass on the texts left by the
    // first.
    lost.clear();
    refused.clear();
    trigger(w.get(), "addLayout");
    EXPECT_EQ(lost, lostAnswerText());
    EXPECT_EQ(refused, "该操作在连接中断前已经完成，请刷新后查看！");
    EXPECT_EQ(count("select count(*) from xt_grid where name in ('甲布局', '乙布局')"), 1);
    // The layout that stands is the first one, written before its answer was lost. The name typed
    // afterwards must not have replaced it.
    EXPECT_EQ(count("select count(*) from xt_grid where name = '甲布局'"), 1);
}

// ---------------------------------------------------------------- tool bar

TEST_P(AdminFormsTest, ToolbarTakesFifteenEntriesAndSavesThemInOrder)
{
    auto w = open("TForm_XT_Toolsbarconfig");
    ASSERT_TRUE(w);
    auto *available = child<QTreeWidget>(w.get(), "ListView1");
    auto *toolbar = child<QTreeWidget>(w.get(), "ListView2");
    // At least 17 entries are the separator and 16 others. The loop below takes 14, so some remain
    // and it is the limit of 15 that stops the next one, not an empty list.
    ASSERT_GT(available->topLevelItemCount(), 16);
    EXPECT_EQ(available->topLevelItem(0)->text(0), "分隔符");
    EXPECT_EQ(toolbar->topLevelItemCount(), 0);
    // A separator, then commands, up to fifteen entries.
    available->setCurrentItem(available->topLevelItem(0));
    press(w.get(), "SpeedButton1");
    // A command leaves the available list once it is on the tool bar, so index 1 holds the next
    // one each time round.
    while (toolbar->topLevelItemCount() < 15) {
        available->setCurrentItem(available->topLevelItem(1));
        press(w.get(), "SpeedButton1");
    }
    EXPECT_EQ(available->topLevelItem(0)->text(0), "分隔符") << "the separator stays available";
    available->setCurrentItem(available->topLevelItem(0));
    press(w.get(), "SpeedButton1");
    EXPECT_EQ(h.last(), "当前工具按钮不能超过15个！");
    EXPECT_EQ(toolbar->topLevelItemCount(), 15);
    // 下移 the separator by one: btnno follows the list.
    toolbar->setCurrentItem(toolbar->topLevelItem(0));
    EXPECT_FALSE(child<QPushButton>(w.get(), "SpeedButton5")->isEnabled()) << "a separator has no picture";
    // Moves the separator from place 0 to place 1, which puts a command first. Its item is noted
    // before the save, to be compared with the stored row and the reopened form.
    press(w.get(), "SpeedButton4");
    const QString first = toolbar->topLevelItem(0)->text(1);
    press(w.get(), "BitBtn1");
    EXPECT_TRUE(w->property("saved").toBool());
    const qint64 me = LiveServer::kAdministrator;
    EXPECT_EQ(count("select count(*) from xt_toolsbar where opid=?", {me}), 15);
    // Button numbers start at 0. The command is stored at 0 and the separator at 1, marked by
    // btnflag 1.
    EXPECT_EQ(server->scalar("select menuitem from xt_toolsbar where opid=? and btnno=0", {me}).toString(), first);
    EXPECT_EQ(count("select btnflag from xt_toolsbar where opid=? and btnno=1", {me}), 1);
    EXPECT_EQ(count("select imageno from xt_toolsbar where opid=? and btnno=0", {me}), 0);
    // Opened again: the rows come back in order.
    w = open("TForm_XT_Toolsbarconfig");
    // The earlier pointer belonged to the form that has just been replaced, so the list is looked
    // up again in the new one.
    toolbar = child<QTreeWidget>(w.get(), "ListView2");
    ASSERT_EQ(toolbar->topLevelItemCount(), 15);
    EXPECT_EQ(toolbar->topLevelItem(0)->text(1), first);
    EXPECT_EQ(toolbar->topLevelItem(1)->text(0), "分隔符");
}

// Rows stored otherwise than the dialog writes them (a command twice, one the menu no
// longer has) open as a tool bar that holds each command once: taking it off offers it
// again once and leaves none of it behind.
TEST_P(AdminFormsTest, AToolbarStoredWithACommandTwiceOpensWithItOnce)
{
    auto w = open("TForm_XT_Toolsbarconfig");
    ASSERT_TRUE(w);
    // Taken from the dialog itself while the tool bar is empty, so the test uses a command the
    // menu surely has, whatever its name.
    const QString command = child<QTreeWidget>(w.get(), "ListView1")->topLevelItem(1)->text(1);
    const qint64 me = LiveServer::kAdministrator;
    // The command stands at places 0 and 2 around a separator, followed by an item the menu does
    // not know. Written straight to the table, as the dialog would not store such rows.
    const struct {
        QString item;
        int btnno, imageno, btnflag;
    } rows[] = {
        {command, 0, 3, 0}, {QStringLiteral("N0"), 1, -1, 1}, {command, 2, 5, 0}, {QStringLiteral("N99999"), 3, 0, 0}};
    for (const auto &r : rows)
        server->exec(
            QStringLiteral("insert into xt_toolsbar (opid, menuitem, btnno, imageno, btnflag) values (?, ?, ?, ?, ?)"),
            {me, r.item, r.btnno, r.imageno, r.btnflag});
    w = open("TForm_XT_Toolsbarconfig");
    auto *available = child<QTreeWidget>(w.get(), "ListView1");
    auto *toolbar = child<QTreeWidget>(w.get(), "ListView2");
    const auto items = [](QTreeWidget *list) {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(1);
        return out;
    };
    // The first of the two places counts: the command comes before the separator, and the second
    // copy and the unknown item are dropped.
    EXPECT_EQ(items(toolbar), (QStringList{command, "N0"}));
    EXPECT_EQ(items(available).count(command), 0);
    toolbar->setCurrentItem(toolbar->topLevelItem(0));
    press(w.get(), "SpeedButton2");
    EXPECT_EQ(items(toolbar), QStringList{"N0"});
    EXPECT_EQ(items(available).count(command), 1);
    press(w.get(), "BitBtn1");
    EXPECT_TRUE(w->property("saved").toBool());
    // Just the separator is left. The save replaces all of the operator's rows, so those the
    // dialog did not show are gone as well.
    EXPECT_EQ(count("select count(*) from xt_toolsbar where opid=?", {me}), 1);
    EXPECT_EQ(count("select count(*) from xt_toolsbar where opid=? and menuitem=?", {me, command}), 0);
}

// Parameterised tests run only when they are instantiated; without this line none of the tests
// above would be executed.
VENDREL_LIVE_BACKENDS(AdminFormsTest);
