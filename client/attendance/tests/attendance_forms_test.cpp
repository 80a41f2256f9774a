// SPDX-License-Identifier: GPL-3.0-or-later
// The attendance forms against a real server: the settings window's tabs load their
// own lists, weekday 6 reads 星期天, and the editors' checks (times, bands, amounts, a
// duplicate weekday) stop a save before anything is written; the sign-in window signs
// with the password the server checks, prepares the past days again on the first sign
// of a new day, and the password dialog changes and resets.
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/rowset.h"
#include "client/frames/cataloguelist.h"
#include "client/frames/querydesk.h"
#include "client/frames/tests/frametest.h"
#include "server/core/clock.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabBar>
#include <QTableView>

using namespace vendrel;
using namespace frametest;

namespace {

// Drives the settings window and its modal editors with nobody at the screen. The helpers work
// through `h`: addRow queues a driver that fills in and closes the editor, and the texts shown on
// the way are read back with h.texts(). What was stored is asked of the database itself, not of
// the window.
class AttendanceSettings : public LiveServerTest {
protected:
    qint64 count(const QString &sql) { return server->scalar(sql).toLongLong(); }
    // An ASSERT in a helper leaves only the helper: with no tab bar the failure is recorded, but
    // the calling test runs on with the tab it had.
    static void chooseTab(CatalogueList &w, int i)
    {
        auto *tabs = w.findChild<QTabBar *>(QStringLiteral("PageControl1"));
        ASSERT_NE(tabs, nullptr);
        tabs->setCurrentIndex(i);
    }
    // Adds a row through the tab's editor with the given texts (and weekday index).
    void addRow(CatalogueList &w, const QList<QPair<QString, QString>> &texts, int choice = -1)
    {
        // Queued before the command is triggered, because the editor opens inside trigger and
        // something must be waiting to answer it. The texts and the choice are captured by copy,
        // so the driver doesn't lean on addRow's arguments.
        h.drivers.push_back([texts, choice](QDialog *d) {
            // -1 leaves the weekday as the editor opened it, and suits the tabs whose cases choose
            // none. Otherwise the first combo box found is taken as the weekday, counted from 0
            // for Monday to 6 for Sunday.
            if (choice >= 0)
                d->findChild<QComboBox *>()->setCurrentIndex(choice);
            for (const auto &[field, text] : texts)
                type(d, field, text);
            // A save that goes through closes the editor. A refused one leaves it open, and then
            // it has to be cancelled here, or the modal dialog would stay up and the test would
            // hang. The cancel also drops the refused texts, so the next case starts with a fresh
            // editor.
            press(d, "saveExit");
            if (d->isVisible())
                press(d, "cancelExit");
            return d->result();
        });
        trigger(&w, cmd::add);
    }
    Headless h;
};

// One row is put in each of the three tables, so comparing the whole column with a single text
// shows both that the tab loaded its own list and how a stored number is put into words: week 6 as
// 星期天, typeflag 1 as 早退.
TEST_P(AttendanceSettings, TabsLoadTheirListsAndWeekdaySixIsSunday)
{
    server->exec("insert into oa_checkingin_time (week, starttime, endtime) values (6, '10:00:00', '12:00:00')");
    server->exec("insert into oa_checkingin_late (typeflag, startmin, endmin, amount) values (1, 0, 30, 5)");
    server->exec("insert into oa_checkingin_absence (name, amount) values ('病假', 20)");
    auto window = open<CatalogueList>("TForm_OA_Checkingin_config");
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), "考勤设置");
    EXPECT_EQ(column(window->rows(), "by_week"), QStringList{"星期天"});
    chooseTab(*window, 1);
    // rows() is asked anew after each change of tab, since it answers for the tab that is chosen.
    EXPECT_EQ(column(window->rows(), "by_typeflag"), QStringList{"早退"});
    chooseTab(*window, 2);
    EXPECT_EQ(column(window->rows(), "name"), QStringList{"病假"});
    EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
}

// Each tab exports under the office area's export right (09), not its print right (06).
TEST_P(AttendanceSettings, TheTabsExportUnderTheAreasExportRight)
{
    // The two operators share 2400102 and differ in the second right alone, so a difference in the
    // export command can come only from 06 against 09.
    const struct {
        QStringList rights;
        bool exports;
    } cases[] = {{{"2400102", "2400106"}, false}, {{"2400102", "2400109"}, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rights.join(' ').toStdString());
        // The login comes before the window is opened, so that the window is built under this
        // operator's rights.
        loginOperator(c.rights);
        auto window = open<CatalogueList>("TForm_OA_Checkingin_config");
        ASSERT_TRUE(window);
        for (int tab = 0; tab < 3; ++tab) {
            chooseTab(*window, tab);
            EXPECT_EQ(enabled(window.get(), cmd::exportRows), c.exports) << "tab " << tab;
        }
    }
}

// One window serves all the cases and the rows that are saved stay, so the order matters: the
// totals after the loop count the seeded row and what the accepted cases added.
TEST_P(AttendanceSettings, EditorsRefuseWhatTheTablesMustNotHold)
{
    // Monday is taken from the start for the duplicate check at the end. The refused cases of this
    // tab use weekday 1, which is never saved, so a duplicate cannot hide the message they look
    // for.
    server->exec("insert into oa_checkingin_time (week, starttime, endtime) values (0, '09:00:00', '17:00:00')");
    auto window = open<CatalogueList>("TForm_OA_Checkingin_config");
    ASSERT_TRUE(window);
    const struct {
        int tab;
        // Fields not named keep what the editor opened with, which lets a case with one field
        // reach its own check: an amount of -1 alone is refused for the amount, not for the
        // minutes. The lengths sit at the edge: a name of 25 wide characters is saved and one of
        // 26 refused.
        QList<QPair<QString, QString>> texts;
        int choice;
        const char *message; // nullptr: saved
    } cases[] = {
        {0, {{"starttime", "22:00:00"}, {"endtime", "06:00:00"}}, 1, "上下班时间有误，请重新输入！"},
        {0, {{"starttime", "9:00"}}, 1, "时间格式不正确，请输入 hh:mm:ss！"},
        {0, {{"starttime", "08:30:00"}}, 6, nullptr},
        {1, {{"startmin", "10"}, {"endmin", "5"}}, -1, "起始分钟与截止分钟有误！"},
        {1, {{"startmin", "-1"}}, -1, "起始分钟应为大于等于【0】的整数！"},
        {1, {{"startmin", "1.5"}}, -1, "起始分钟应为整数！"},
        {1, {{"startmin", ""}, {"endmin", "x"}}, -1, "起始分钟不能为空！"},
        {1, {{"endmin", ""}, {"amount", "x"}}, -1, "截止分钟不能为空！"},
        {1, {{"endmin", "-1"}}, -1, "截止分钟应为大于等于【0】的整数！"},
        {1, {{"amount", "-1"}}, -1, "扣款金额应为大于等于【0】的数字！"},
        {1, {{"amount", ""}}, -1, "扣款金额应为数字！"},
        {1, {{"startmin", "10"}, {"endmin", "10"}, {"amount", "3"}}, -1, nullptr},
        // Two faults at once: the one whose check comes first is told.
        {0,
         {{"starttime", "22:00:00"}, {"endtime", "06:00:00"}, {"remark", QString(51, QChar(0x75C5))}},
         1,
         "上下班时间有误，请重新输入！"},
        {1, {{"startmin", "-1"}, {"endmin", ""}}, -1, "起始分钟应为大于等于【0】的整数！"},
        {1, {{"endmin", "-1"}, {"amount", ""}}, -1, "截止分钟应为大于等于【0】的整数！"},
        {1, {{"startmin", "10"}, {"endmin", "5"}, {"amount", "x"}}, -1, "起始分钟与截止分钟有误！"},
        {1,
         {{"startmin", "10"}, {"endmin", "5"}, {"remark", QString(51, QChar(0x75C5))}},
         -1,
         "起始分钟与截止分钟有误！"},
        {1, {{"amount", "-1"}, {"remark", QString(51, QChar(0x75C5))}}, -1, "扣款金额应为大于等于【0】的数字！"},
        {2, {{"name", QString(26, QChar(0x75C5))}}, -1, "类别太长，请重新输入！"},
        {2, {{"name", QString(25, QChar(0x75C5))}, {"amount", "-1"}}, -1, "扣款金额应为大于等于【0】的数字！"},
        {2,
         {{"name", QString(25, QChar(0x75C5))}, {"amount", "-1"}, {"remark", QString(51, QChar(0x75C5))}},
         -1,
         "扣款金额应为大于等于【0】的数字！"},
        {2,
         {{"name", QStringLiteral("事假")}, {"remark", QString(51, QChar(0x75C5))}},
         -1,
         "备注内容太长，请重新输入！"},
        {2, {{"name", QString(25, QChar(0x75C5))}}, -1, nullptr},
        {2, {{"name", QString(25, QChar(0x75C5))}, {"amount", "5"}}, -1, nullptr}, // a name in use is no duplicate
    };
    int n = 0;
    for (const auto &c : cases) {
        // Numbers the cases from 1 in a failure's trace, as many of them share a tab and a
        // message.
        SCOPED_TRACE(++n);
        chooseTab(*window, c.tab);
        // Empties the texts of the case before, so that the check below reads this editor's
        // messages only.
        h.clear();
        addRow(*window, c.texts, c.choice);
        // A refused case must show its message, though other texts may stand beside it. A saved
        // case must show nothing at all.
        if (c.message)
            EXPECT_TRUE(h.texts().contains(QString::fromUtf8(c.message))) << h.texts().join('|').toStdString();
        else
            EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
    }
    // The seeded Monday and the accepted Sunday make 2; the refused times left nothing behind.
    EXPECT_EQ(count("select count(*) from oa_checkingin_time"), 2);
    EXPECT_EQ(count("select count(*) from oa_checkingin_time where week=6 and starttime='08:30:00'"), 1);
    // Only the band from 10 to 10 was saved: equal ends are allowed, an end before its start is
    // not.
    EXPECT_EQ(count("select count(*) from oa_checkingin_late"), 1);
    // Both rows carry the same name of 25 characters.
    EXPECT_EQ(count("select count(*) from oa_checkingin_absence"), 2);

    // A second row for Monday is refused.
    chooseTab(*window, 0);
    h.clear();
    // No texts, only weekday 0: the times stay as the editor offers them, so the weekday is what
    // clashes. The wording is left open; it is enough that something is said and the count stays
    // at 2.
    addRow(*window, {}, 0);
    EXPECT_FALSE(h.texts().isEmpty());
    EXPECT_EQ(count("select count(*) from oa_checkingin_time"), 2);
}

// Drives the sign-in window, the password dialog and the salary sheet. Besides the windows' own
// texts, the tests read the server's tables, because a success message alone doesn't prove what
// was recorded.
class AttendanceSignIn : public LiveServerTest {
protected:
    // The parameters are bound to the question marks in their order.
    qint64 count(const QString &sql, const QVariantList &params = {}) { return server->scalar(sql, params).toLongLong(); }
    // Serves the sign-in window and the password dialog alike, as both call their staff box
    // ComboBox1. Set from code, the box emits no activated signal, so the focus doesn't jump to
    // the password as it does for a user's choice.
    static void chooseStaff(QWidget *w, const QString &name)
    {
        auto *c = w->findChild<QComboBox *>(QStringLiteral("ComboBox1"));
        ASSERT_NE(c, nullptr);
        const int i = c->findText(name);
        // Position 0 must not be accepted either: both windows take it for no name chosen and
        // would refuse before sending.
        ASSERT_GT(i, 0) << name.toStdString();
        c->setCurrentIndex(i);
    }
    Headless h;
};

TEST_P(AttendanceSignIn, StaffSignWithThePasswordTheServerChecks)
{
    // The doubled quote is SQL's way of writing one, so the stored password is pw'1, here still in
    // clear. It shows that a quote survives the way to the server and that a clear password is
    // still accepted.
    const qint64 staff = server->insert("insert into aa_staff (tablecode, name, checkingin, useflag, checkinginpwd) "
                                        "values ('A1', '甲', 1, 0, 'pw''1')",
                                        {}, "staffid");
    server->insert("insert into aa_staff (tablecode, name, checkingin, useflag) values ('A2', '乙', 0, 0)", {}, "staffid");
    auto window = open<QDialog>("TForm_OA_Checkingin_sign");
    ASSERT_TRUE(window);
    auto *names = window->findChild<QComboBox *>(QStringLiteral("ComboBox1"));
    EXPECT_EQ(names->findText("乙"), -1) << "only staff in attendance";

    // The window opens on the empty first name, so this is refused in the window before a sign is
    // sent.
    press(window.get(), "BitBtn1");
    EXPECT_EQ(h.texts(), QStringList{"姓名不能为空！"});

    h.clear();
    // Index 1 is 下班, sent to the server as the kind of the sign.
    window->findChild<QComboBox *>(QStringLiteral("ComboBox2"))->setCurrentIndex(1);
    chooseStaff(window.get(), "甲");
    type(window.get(), "Edit1", "pw");
    press(window.get(), "BitBtn1");
    // This wording isn't one of the window's own texts: it is the server's refusal, passed on
    // unchanged.
    EXPECT_EQ(h.texts(), QStringList{"考勤密码错误！"});
    EXPECT_EQ(text(window.get(), "Edit1"), "pw") << "the inputs stay for another try";

    h.clear();
    type(window.get(), "Edit1", "pw'1");
    press(window.get(), "BitBtn1");
    EXPECT_EQ(h.texts(), QStringList{"签到成功！"});
    // A successful sign empties the name and the password for the next person but leaves the kind
    // alone, so a row of colleagues can sign off without choosing 下班 each time.
    EXPECT_EQ(names->currentIndex(), 0);
    EXPECT_EQ(text(window.get(), "Edit1"), "");
    EXPECT_EQ(window->findChild<QComboBox *>(QStringLiteral("ComboBox2"))->currentIndex(), 1);
    // endtime is filled because the sign was a 下班; signing with the wrong password before it added
    // no second row.
    EXPECT_EQ(count("select count(*) from oa_checkingindetail where staffid=? and endtime is not null", {staff}), 1);
    EXPECT_NE(server->scalar("select checkinginpwd from aa_staff where staffid=?", {staff}).toString(), "pw'1")
        << "the clear password became a hash";
}

// A desk's window stays open for days: the first sign of a new day prepares the days
// past, as opening the window does, so that one who signed nothing is absent on them.
TEST_P(AttendanceSignIn, AWindowLeftOpenPreparesThePastDaysOnTheFirstSignOfANewDay)
{
    const QDate wednesday(2026, 3, 11);
    // Working hours on all seven weekdays, so that neither the Tuesday nor the Wednesday looked at
    // below is a day without attendance.
    for (int week = 0; week < 7; ++week)
        server->exec("insert into oa_checkingin_time (week, starttime, endtime) values (?, '09:00:00', '17:00:00')",
                     {week});
    // Neither of the two has a password, so the sign below goes through with the password box left
    // empty.
    const qint64 jia = server->insert(
        "insert into aa_staff (tablecode, name, checkingin, useflag) values ('A1', '甲', 1, 0)", {}, "staffid");
    const qint64 yi = server->insert(
        "insert into aa_staff (tablecode, name, checkingin, useflag) values ('A2', '乙', 1, 0)", {}, "staffid");
    // Two clocks are held: the workstation's tells the window whether a new day has begun, the
    // server's gives the times it records. Both must stand before the window opens, because
    // opening it prepares the past days and notes the day it did so.
    const vendrel::client::ClockStandsStill still(QDateTime(wednesday, QTime(9, 0)));
    server->clock().set(QDateTime(wednesday, QTime(9, 0)));
    auto window = open<QDialog>("TForm_OA_Checkingin_sign");
    ASSERT_TRUE(window);
    // The day is matched by its midnight, which is how billdate is stored in these rows.
    const auto rowsOn = [&](qint64 staff, const QDate &d) {
        return count("select count(*) from oa_checkingindetail where staffid=? and billdate=?",
                     {staff, QDateTime(d, QTime(0, 0))});
    };
    EXPECT_EQ(rowsOn(yi, wednesday.addDays(-1)), 1) << "opening prepares yesterday";

    // Thursday morning, the window still open: 甲 signs, 乙 signed nothing on Wednesday.
    const QDateTime thursday(wednesday.addDays(1), QTime(8, 30));
    // Both clocks move on. With the server's alone, the window would still compare its noted day
    // with Wednesday and would skip the preparation.
    server->clock().set(thursday);
    vendrel::client::workstationClock() = vendrel::client::standingClock(thursday);
    chooseStaff(window.get(), "甲");
    press(window.get(), "BitBtn1");
    // A single text, although two calls were made: the preparation before the sign is silent.
    EXPECT_EQ(h.texts(), QStringList{"签到成功！"});
    EXPECT_EQ(rowsOn(jia, thursday.date()), 1);
    EXPECT_EQ(rowsOn(yi, wednesday), 1) << "Wednesday's absence was not opened";
    // 甲 signed nothing on Wednesday either, so the same preparation opened that day for him as
    // well; Thursday's row is the sign itself.
    EXPECT_EQ(rowsOn(jia, wednesday), 1);
}

TEST_P(AttendanceSignIn, PasswordDialogChangesAndResets)
{
    // No password has been set yet, which is why the change below succeeds with "any" typed as the
    // old one.
    const qint64 staff = server->insert("insert into aa_staff (tablecode, name, checkingin, useflag) values ('A1', '甲', 1, 0)",
                                        {}, "staffid");
    auto dialog = open<QDialog>("TForm_OA_Checkingin_pwd");
    ASSERT_TRUE(dialog);
    chooseStaff(dialog.get(), "甲");
    type(dialog.get(), "Edit1", "any");
    // A quote and a Chinese character, to show that the password arrives as typed.
    type(dialog.get(), "Edit2", "新'密");
    // Differs from the first entry by the quote alone, so the dialog must stop before it sends. It
    // keeps the inputs, and only this box needs typing again below.
    type(dialog.get(), "Edit3", "新密");
    press(dialog.get(), "BitBtn1");
    EXPECT_EQ(h.texts(), QStringList{"两次新密码不一致，请重新输入！"});

    h.clear();
    type(dialog.get(), "Edit3", "新'密");
    press(dialog.get(), "BitBtn1");
    EXPECT_EQ(h.texts(), QStringList{"修改成功！"});
    const QString stored = server->scalar("select checkinginpwd from aa_staff where staffid=?", {staff}).toString();
    // Something was stored, but not the password in clear.
    EXPECT_FALSE(stored.isEmpty());
    EXPECT_NE(stored, "新'密");

    h.clear();
    // The successful change put the name back to the empty entry and cleared the three boxes, so
    // all of them are filled again.
    chooseStaff(dialog.get(), "甲");
    // Now that a password is set, the old one counts and a wrong one is refused.
    type(dialog.get(), "Edit1", "wrong");
    type(dialog.get(), "Edit2", "x");
    type(dialog.get(), "Edit3", "x");
    press(dialog.get(), "BitBtn1");
    EXPECT_EQ(h.texts(), QStringList{"修改失败！旧密码错误！"});

    h.clear();
    chooseStaff(dialog.get(), "甲");
    // The reset sends the staff number only; no old password is asked for.
    press(dialog.get(), "SpeedButton1");
    EXPECT_EQ(h.texts(), QStringList{"重置成功！"});
    // An empty and a null QString compare equal, so a column that is null and one that is empty
    // both pass.
    EXPECT_EQ(server->scalar("select checkinginpwd from aa_staff where staffid=?", {staff}).toString(), QString());
    // One row for the change and one for the reset. Neither the mismatch, stopped in the dialog,
    // nor the refused change is logged.
    EXPECT_EQ(count("select count(*) from xt_oplog where logflag=25"), 2);
}

// A sign-in or password change whose answer never came may have been recorded: it is told
// as such, and one that never reached the server keeps its failure text.
TEST_P(AttendanceSignIn, AWriteWhoseAnswerNeverCameIsToldAsSuch)
{
    // One day: the sign sends nothing before its own call.
    const vendrel::client::ClockStandsStill still(QDate(2026, 3, 11));
    server->insert("insert into aa_staff (tablecode, name, checkingin, useflag, checkinginpwd) "
                   "values ('A1', '甲', 1, 0, '')",
                   {}, "staffid");
    // Both windows are opened before calls are scripted, so the preparation sent on opening isn't
    // the call that gets broken.
    auto sign = open<QDialog>("TForm_OA_Checkingin_sign");
    auto password = open<QDialog>("TForm_OA_Checkingin_pwd");
    ASSERT_TRUE(sign && password);
    // `failed` is the text for a call that never reached the server. It differs by action, whereas
    // a lost answer is told in the same words for all three.
    const struct {
        const char *what;
        QDialog *dialog;
        const char *button;
        const char *failed;
    } writes[] = {{"sign-in", sign.get(), "BitBtn1", "该员工【考勤签到】失败！"},
                  {"password change", password.get(), "BitBtn1", "修改失败！旧密码错误！"},
                  {"password reset", password.get(), "SpeedButton1", "重置失败！"}};
    const auto &losses = ScriptedCalls::kLosses;
    for (const auto &w : writes) {
        for (const auto &l : losses) {
            SCOPED_TRACE(std::string(w.what) + ", " + l.what);
            // The inputs are set anew in each round rather than relying on what the round before
            // left in the boxes.
            chooseStaff(w.dialog, "甲");
            type(w.dialog, "Edit1", "");
            if (w.dialog == password.get()) {
                type(w.dialog, "Edit2", "n");
                type(w.dialog, "Edit3", "n");
            }
            // Made anew in each round, so the broken call and the count below belong to this one
            // press.
            ScriptedCalls calls(*session);
            calls.breakOn(OA_Checkingin, 1, l.loss);
            h.clear();
            press(w.dialog, w.button);
            EXPECT_EQ(h.texts(), QStringList{l.lost ? lostAnswerText() : QString::fromUtf8(w.failed)});
            // Exactly one call: a write whose answer is lost must not be sent again by itself, as
            // it may already stand on the server.
            EXPECT_EQ(calls.count(OA_Checkingin), 1);
        }
    }
}

TEST_P(AttendanceSignIn, SalarySheetGeneratesTheMonthAndSavesTheTypedFigures)
{
    // The sheet opens on the server's month, whatever the workstation's clock says.
    const QDate today(2031, 3, 14);
    server->clock().set(QDateTime(today, QTime(9, 0)));
    const qint64 staff = server->insert("insert into aa_staff (tablecode, name, absepay, subsidy) values ('A1', '甲', 3000, 200)",
                                        {}, "staffid");
    const QDateTime inMonth(QDate(today.year(), today.month(), 1), QTime(18, 0));
    // Two kinds of commission in the month, the second with a negative entry: 500, and 100 - 50 =
    // 50.
    for (const auto &[type, amount] : {std::pair{0, 500.0}, std::pair{1, 100.0}, std::pair{1, -50.0}})
        server->exec("insert into aa_dispatchdetail (billtype, referbilltype, staffid, amount, billdate) values (?, 20, ?, ?, ?)",
                     {type, staff, amount, inMonth});
    // An absence deduction of 30 within the same month, taken off the total below.
    server->exec("insert into oa_checkingindetail (billdate, staffid, absenceamount, billstate) values (?, ?, 30, 1)",
                 {QDateTime(inMonth.date(), QTime(0, 0)), staff});
    auto sheet = open<QDialog>("TForm_OA_Salary");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->findChild<QComboBox *>("ComboBox1")->currentText(), "2031");
    EXPECT_EQ(sheet->findChild<QComboBox *>("ComboBox2")->currentText(), "3");
    QStringList labels;
    for (const QLabel *l : sheet->findChildren<QLabel *>())
        labels << l->text();
    // The whole list is compared in order, so a label added, dropped or moved fails here.
    EXPECT_EQ(labels, (QStringList{"选择年月：", "年", "月", "其它扣款：", "备注："}));
    auto *rows = sheet->findChild<RowSet *>("ClientDataSet1");
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->rowCount(), 0);
    EXPECT_EQ(sheet->findChild<QLineEdit *>("Edit1")->text(), "0") << "an empty month";
    press(sheet.get(), "SpeedButton2");
    EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
    // The row is looked up by its staff number each time, since generating and saving may load the
    // rows anew. -1 says it isn't there, hence the assertion before the result is used.
    auto find = [&] {
        for (int r = 0; r < rows->rowCount(); ++r)
            if (rows->value(r, rows->fieldIndex(u"staffid")).toLongLong() == staff)
                return r;
        return -1;
    };
    ASSERT_GE(find(), 0);
    // The row must be current before the boxes are typed in, as they belong to the current row and
    // the save goes to it.
    rows->setCurrentRow(find());
    type(sheet.get(), "Edit1", "20");
    type(sheet.get(), "Edit2", "扣'款");
    press(sheet.get(), "BitBtn1");
    EXPECT_EQ(h.texts(), QStringList{"保存成功！"});
    // 3000 base pay + 200 allowance + 500 + 100 - 50 commission - 30 absence - 20 other deduction
    // = 3700.
    EXPECT_DOUBLE_EQ(rows->value(find(), rows->fieldIndex(u"by_totalamt")).toDouble(), 3700);

    // Generating again asks nothing and keeps what was typed.
    h.clear();
    press(sheet.get(), "SpeedButton2");
    EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
    ASSERT_GE(find(), 0);
    EXPECT_EQ(rows->value(find(), rows->fieldIndex(u"remark")).toString(), "扣'款");
    EXPECT_DOUBLE_EQ(rows->value(find(), rows->fieldIndex(u"by_totalamt")).toDouble(), 3700);
    // The second generation reused the row instead of adding another for the month.
    EXPECT_EQ(count("select count(*) from oa_salary where staffid=?", {staff}), 1);
}

// 合计应发 is money worked out to the cent: base pay 3000, allowance 200.1 and commission
// 500.2 read 3700.3 in the grid, where a sum of binary fractions read 3700.2999999999997.
TEST_P(AttendanceSignIn, SalarySheetsFiguresAreKeptToTheCent)
{
    const QDate today(2031, 3, 14);
    server->clock().set(QDateTime(today, QTime(9, 0)));
    const qint64 staff = server->insert(
        "insert into aa_staff (tablecode, name, absepay, subsidy) values ('A1', '甲', 3000, 200.1)", {}, "staffid");
    server->exec("insert into aa_dispatchdetail (billtype, referbilltype, staffid, amount, billdate) values (0, 20, ?, "
                 "500.2, ?)",
                 {staff, QDateTime(QDate(2031, 3, 1), QTime(18, 0))});
    auto sheet = open<QDialog>("TForm_OA_Salary");
    ASSERT_TRUE(sheet);
    press(sheet.get(), "SpeedButton2");
    auto *rows = sheet->findChild<RowSet *>("ClientDataSet1");
    ASSERT_NE(rows, nullptr);
    int row = -1;
    for (int r = 0; r < rows->rowCount(); ++r)
        if (rows->value(r, rows->fieldIndex(u"staffid")).toLongLong() == staff)
            row = r;
    ASSERT_GE(row, 0);
    // An exact comparison on purpose: 3700.2999999999997 is the double next to 3700.3, and
    // EXPECT_DOUBLE_EQ, which allows four such steps, would let it pass.
    EXPECT_EQ(rows->value(row, rows->fieldIndex(u"by_totalamt")).toDouble(), 3700.3);
    auto *grid = sheet->findChild<DataGrid *>("DBGridEh1");
    ASSERT_NE(grid, nullptr);
    const QAbstractItemModel *model = grid->view()->model();
    int column = -1;
    // The column is found by its heading, so the test doesn't depend on the order of the columns.
    // The text shown is then checked apart from the value in the row, as it could be formatted
    // differently.
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString() == QStringLiteral("合计应发"))
            column = c;
    ASSERT_GE(column, 0);
    EXPECT_EQ(model->data(model->index(row, column)).toString(), QStringLiteral("3700.3"));

    // A saved other deduction stands in the row as the server keeps it, to the cent, and
    // the total with it: 12.345 stood as typed and the total as 3687.96, where reading
    // the month again showed 12.35 and 3687.95.
    rows->setCurrentRow(row);
    type(sheet.get(), "Edit1", "12.345");
    press(sheet.get(), "BitBtn1");
    EXPECT_EQ(h.texts(), QStringList{"保存成功！"});
    // 12.345 is rounded to 12.35, and 3700.3 - 12.35 gives the 3687.95 expected next.
    EXPECT_EQ(rows->value(row, rows->fieldIndex(u"otheramount")).toDouble(), 12.35);
    EXPECT_EQ(model->data(model->index(row, column)).toString(), QStringLiteral("3687.95"));
    EXPECT_DOUBLE_EQ(server->scalar("select otheramount from oa_salary where staffid=?", {staff}).toDouble(), 12.35);
}

// Two clerks' sheets on one month: the first saves an other deduction of 20; the second,
// still showing 0, saves a remark and is told the row changed, the 20 kept. The first
// saves that row again (its sheet holds the version its save was answered), and the
// second, read again, saves.
TEST_P(AttendanceSignIn, SalarySheetSavesNoRowOverAnotherClerksSave)
{
    const QDate today(2031, 3, 14);
    server->clock().set(QDateTime(today, QTime(9, 0)));
    const qint64 staff =
        server->insert("insert into aa_staff (tablecode, name, absepay) values ('A1', '甲', 3000)", {}, "staffid");
    auto first = open<QDialog>("TForm_OA_Salary");
    ASSERT_TRUE(first);
    // The first sheet generates before the second is opened, so that the second finds the row on
    // opening and both start from the same version.
    press(first.get(), "SpeedButton2");
    auto second = open<QDialog>("TForm_OA_Salary");
    ASSERT_TRUE(second);
    // Makes the staff member's row current and returns its number, or -1 when the row or the whole
    // row set is missing.
    const auto pick = [&](QDialog *sheet) {
        auto *rows = sheet->findChild<RowSet *>("ClientDataSet1");
        for (int r = 0; rows && r < rows->rowCount(); ++r)
            if (rows->value(r, rows->fieldIndex(u"staffid")).toLongLong() == staff) {
                rows->setCurrentRow(r);
                return r;
            }
        return -1;
    };
    const QString stored = QStringLiteral("select otheramount from oa_salary where staffid=%1").arg(staff);
    // Both rows are picked before the first save; this is what leaves the second sheet holding an
    // outdated version.
    ASSERT_GE(pick(first.get()), 0);
    ASSERT_GE(pick(second.get()), 0);
    type(first.get(), "Edit1", "20");
    press(first.get(), "BitBtn1");
    EXPECT_EQ(h.texts(), QStringList{"保存成功！"});

    h.clear();
    type(second.get(), "Edit2", "乙的备注");
    // The second sheet still shows 0, so writing its row as it stands would have wiped out the 20.
    EXPECT_EQ(second->findChild<QLineEdit *>("Edit1")->text(), "0");
    press(second.get(), "BitBtn1");
    EXPECT_EQ(h.texts(), QStringList{"单据已被修改，请刷新后重试！"});
    EXPECT_DOUBLE_EQ(server->scalar(stored).toDouble(), 20);
    // The refusal is for the whole row: the remark, which nobody else had touched, isn't saved
    // either.
    EXPECT_EQ(server->scalar(QStringLiteral("select remark from oa_salary where staffid=%1").arg(staff)).toString(),
              QString());

    h.clear();
    // No refresh in between: had the first sheet kept the version from before its own save, it
    // would be refused here like the second.
    type(first.get(), "Edit1", "25");
    press(first.get(), "BitBtn1");
    EXPECT_EQ(h.texts(), QStringList{"保存成功！"});
    EXPECT_DOUBLE_EQ(server->scalar(stored).toDouble(), 25);

    h.clear();
    trigger(second.get(), "Refresh1");
    // Picked again after the refresh, because the rows were read anew and the current row may have
    // changed.
    ASSERT_GE(pick(second.get()), 0);
    EXPECT_EQ(second->findChild<QLineEdit *>("Edit1")->text(), "25");
    type(second.get(), "Edit2", "乙的备注");
    press(second.get(), "BitBtn1");
    EXPECT_EQ(h.texts(), QStringList{"保存成功！"});
    // Saving the remark left the first clerk's 25 in place.
    EXPECT_DOUBLE_EQ(server->scalar(stored).toDouble(), 25);
}

// The sheet tests the right of generating and of saving before it sends anything, and
// the typed figures: a number for the other deduction, 100 bytes of remark.
TEST_P(AttendanceSignIn, SalarySheetTestsRightsAndInputsBeforeSending)
{
    const QDate today(2031, 3, 14);
    server->clock().set(QDateTime(today, QTime(9, 0)));
    const qint64 staff = server->insert("insert into aa_staff (tablecode, name) values ('A1', '甲')", {}, "staffid");
    // The month's row is put in directly, so the sheet has something to save without generating
    // first, and the operators without that right can be tested too. Its deduction of 0 shows
    // whether a refused save wrote anything.
    const qint64 salary =
        server->insert("insert into oa_salary (staffid, iyear, imonth, absepay, subsidy, otheramount) "
                       "values (?, 2031, 3, 3000, 0, 0)",
                       {staff}, "salaryid");
    const struct {
        bool right;
        const char *button, *other;
        // Each of these characters takes two bytes: 50 make 100 and fit, 51 make 102 and are
        // refused.
        int remarkChars;
        const char *shown;
        // The deduction on the server after the case. The cases share one row, so the last one
        // finds the 12.5 saved just before it and shows that generating leaves it alone.
        double stored;
    } cases[] = {
        {false, "BitBtn1", "20", 0, "您没有此项权限，请联系管理员！", 0},
        {false, "SpeedButton2", "20", 0, "您没有此项权限，请联系管理员！", 0},
        {true, "BitBtn1", "二十", 0, "其它扣款应为数字！", 0},
        {true, "BitBtn1", "inf", 0, "其它扣款应为数字！", 0},
        {true, "BitBtn1", "20", 51, "备注内容太长，请重新输入！", 0},
        {true, "BitBtn1", "12345.67", 0, "保存成功！", 12345.67}, // every digit typed, not six
        {true, "BitBtn1", "12.5", 50, "保存成功！", 12.5},
        {true, "SpeedButton2", "12.5", 0, "", 12.5},
    };
    int operators = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.right ? " with" : " without") + " the right, " + c.other);
        QStringList rights{"2401802"};
        if (c.right)
            rights << "2401803"
                   << "2401804";
        // A new operator for each case, numbered so that the names don't collide, and logged in
        // before the sheet is opened.
        loginOperator(rights, QStringLiteral("薪资员%1").arg(++operators));
        auto sheet = open<QDialog>("TForm_OA_Salary");
        ASSERT_TRUE(sheet);
        // Set up after the sheet has opened, so that only what the button sends is looked at.
        ScriptedCalls calls(*session);
        type(sheet.get(), "Edit1", QString::fromUtf8(c.other));
        type(sheet.get(), "Edit2", QString(c.remarkChars, QChar(0x6263)));
        h.clear();
        press(sheet.get(), c.button);
        EXPECT_EQ(h.texts().join('|'), QString::fromUtf8(c.shown));
        // Success, or silence after generating, means a call went out. The other texts come from
        // checks made in the sheet, which must stop before a save or a generation is sent.
        const bool sent = QString::fromUtf8(c.shown) == "保存成功！" || QString::fromUtf8(c.shown).isEmpty();
        EXPECT_EQ(calls.count(AA_Update1) + calls.count(OA_CreateSalary) > 0, sent);
        EXPECT_DOUBLE_EQ(server->scalar("select otheramount from oa_salary where salaryid = ?", {salary}).toDouble(),
                         c.stored);
    }
}

} // namespace

// Parameterised tests run only once their fixture is instantiated, so each of the two fixtures
// needs its own line here.
VENDREL_LIVE_BACKENDS(AttendanceSettings);
VENDREL_LIVE_BACKENDS(AttendanceSignIn);
