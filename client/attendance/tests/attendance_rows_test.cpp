// SPDX-License-Identifier: GPL-3.0-or-later
// The attendance row lists against a real server: the approval list shows the open
// rows of the picked days, its dialog refuses bad input before sending, approves the
// current row with the typed deduction and stays open for the next, and deleting asks
// first; the summary and the abnormal report narrow by days and staff member, a row
// carrying a time on the last day included; the commission and reward lists show their
// kind's lines with the source bill's code, and change or delete only lines of no order.
#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/rowset.h"
#include "client/frames/pagedlist.h"
#include "client/frames/querydesk.h"
#include "client/frames/rowstyle.h"
#include "client/frames/tests/frametest.h"
#include "client/testing/scriptedcalls.h"
#include "server/core/clock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QToolButton>
#include <QTreeWidget>

using namespace vendrel;
using namespace frametest;

namespace {

const QDate kToday(2026, 3, 11);

class AttendanceRows : public LiveServerTest {
protected:
    void SetUp() override
    {
        LiveServerTest::SetUp();
        server->clock().set(QDateTime(kToday, QTime(9, 0)));
        jia = server->insert("insert into aa_staff (tablecode, name, checkingin, useflag) values ('A1', '甲', 1, 0)", {},
                             "staffid");
        yi = server->insert("insert into aa_staff (tablecode, name, checkingin, useflag) values ('A2', '乙', 1, 0)", {},
                            "staffid");
        sick = server->insert("insert into oa_checkingin_absence (name, amount) values ('病假', 20)", {},
                              "checkingin_absenceid");
    }
    vendrel::client::ClockStandsStill m_clock{kToday};
    // An attendance row of a staff member: day and time, state, deductions (late, early, absence).
    qint64 row(qint64 staff, const QDateTime &at, int state, double late = 0, double early = 0, double absence = 0)
    {
        return server->insert("insert into oa_checkingindetail (billdate, staffid, billstate, lateamount1, lateamount2, "
                              "absenceamount) values (?, ?, ?, ?, ?, ?)",
                              {at, staff, state, late, early, absence}, "checkingindetailid");
    }
    static QDateTime day(int offset, int hour = 0) { return QDateTime(kToday.addDays(offset), QTime(hour, 0)); }
    static void pickDays(QWidget *list, int fromOffset, int toOffset)
    {
        list->findChild<QDateEdit *>(QStringLiteral("DateTimePicker1"))->setDate(kToday.addDays(fromOffset));
        list->findChild<QDateEdit *>(QStringLiteral("DateTimePicker2"))->setDate(kToday.addDays(toOffset));
    }
    static QStringList names(const RowSet &rows) { return column(rows, QStringLiteral("by_staffname")); }
    // 今日签到情况 of the sign-in window: the names its list shows.
    QStringList todayListOf(QDialog *sign)
    {
        QStringList shown;
        h.drivers.push_back([&](QDialog *d) {
            auto *list = qobject_cast<PagedList *>(d);
            if (!list)
                list = d->findChild<PagedList *>();
            if (list)
                shown = names(list->rows());
            return 0;
        });
        press(sign, "SpeedButton2");
        return shown;
    }
    // Opens a list and expects both date pickers on kToday and the names it shows; with
    // search, 查询 on the days shown lists them again.
    void expectOpenedOnToday(const char *form, const QStringList &expected, bool search)
    {
        SCOPED_TRACE(form);
        auto list = open<PagedList>(QString::fromLatin1(form));
        ASSERT_TRUE(list);
        for (const char *picker : {"DateTimePicker1", "DateTimePicker2"})
            EXPECT_EQ(list->findChild<QDateEdit *>(QString::fromLatin1(picker))->date(), kToday) << picker;
        EXPECT_EQ(names(list->rows()), expected);
        if (search) {
            trigger(list.get(), "search");
            EXPECT_EQ(names(list->rows()), expected) << "查询 on the days shown";
        }
    }
    qint64 count(const QString &sql, const QVariantList &params = {}) { return server->scalar(sql, params).toLongLong(); }

    qint64 jia = 0, yi = 0, sick = 0;
    Headless h;
};

TEST_P(AttendanceRows, ApprovalDialogChecksInputThenApprovesRowAfterRowAndStaysOpen)
{
    const qint64 first = row(jia, day(0), 0, 5);
    const qint64 second = row(yi, day(0), 0);
    const qint64 third = row(jia, day(0, 8), 0);
    row(jia, day(-1), 0);    // another day
    row(yi, day(0, 9), 1);   // reviewed
    auto list = open<PagedList>(QStringLiteral("TForm_OA_Checkingin_absencefinish1"));
    ASSERT_TRUE(list);
    EXPECT_EQ(column(list->rows(), QStringLiteral("checkingindetailid")),
              (QStringList{QString::number(first), QString::number(second), QString::number(third)}));

    const QString remark = QStringLiteral("病'假");
    const struct {
        bool chooseType;
        const char *amount;
        QString remark;
        const char *message; // nullptr: approved
    } steps[] = {
        {false, "0", {}, "缺勤类别不能为空，请重新输入！"},
        {true, "abc", {}, "扣款金额应为数字！"},
        {true, "inf", {}, "扣款金额应为数字！"},
        {true, "-1", {}, "扣款金额应为大于等于【0】的数字！"},
        {true, "0", QString(51, QChar(0x75C5)), "备注内容太长，请重新输入！"},
        {true, nullptr, remark, nullptr},            // the type's own 20
        {true, "0", QString(50, QChar(0x75C5)), nullptr}, // 100 bytes
        {true, "12345.67", {}, nullptr},                 // every digit of the typed amount
        {true, "0", {}, "当前没有需要审核的缺勤，请退出！"},
    };
    QStringList proposed;
    h.drivers.push_back([&](QDialog *d) {
        auto *types = d->findChild<QComboBox *>(QStringLiteral("ComboBox1"));
        for (const auto &s : steps) {
            if (s.chooseType) {
                const int i = types->findText(QStringLiteral("病假"));
                types->setCurrentIndex(i);
                emit types->activated(i);
                proposed << text(d, "Edit1");
            }
            if (s.amount)
                type(d, "Edit1", QString::fromLatin1(s.amount));
            type(d, "Edit2", s.remark);
            press(d, "BitBtn1");
        }
        press(d, "BitBtn2");
        return d->result();
    });
    trigger(list.get(), "N1");
    QStringList expected;
    for (const auto &s : steps)
        if (s.message)
            expected << QString::fromUtf8(s.message);
    EXPECT_EQ(h.texts(), expected);
    EXPECT_EQ(proposed, QStringList(8, QStringLiteral("20"))) << "a chosen type proposes its own deduction";
    EXPECT_EQ(list->rows().rowCount(), 0) << "approved rows leave the list at once";
    EXPECT_EQ(count("select count(*) from oa_checkingindetail where checkingindetailid=? and billstate=1 and "
                    "absenceid=? and absenceamount=20 and remark=? and empid is not null",
                    {first, sick, remark}),
              1);
    EXPECT_EQ(count("select count(*) from oa_checkingindetail where checkingindetailid=? and billstate=1 and "
                    "absenceamount=0",
                    {second}),
              1);
    EXPECT_EQ(count("select count(*) from oa_checkingindetail where checkingindetailid=? and billstate=1 and "
                    "absenceamount=12345.67",
                    {third}),
              1);
}

// An approval or delete whose answer never came may have been made: it is told as such, not
// as the row's failure, and the row stays shown; one that never reached the server failed.
TEST_P(AttendanceRows, AnApprovalOrDeleteWhoseAnswerNeverCameIsToldAsSuch)
{
    using vendrel::client::testing::ScriptedCalls;
    auto list = open<PagedList>(QStringLiteral("TForm_OA_Checkingin_absencefinish1"));
    ASSERT_TRUE(list);
    const auto &losses = ScriptedCalls::kLosses;
    int hour = 0;
    for (const bool deleting : {false, true}) {
        for (const auto &l : losses) {
            SCOPED_TRACE(std::string(deleting ? "delete, " : "approval, ") + l.what);
            row(jia, day(0, ++hour), 0);
            trigger(list.get(), "refresh");
            ASSERT_GE(list->rows().rowCount(), 1);
            const int shown = list->rows().rowCount();
            ScriptedCalls calls(*vendrel::client::clientContext().server);
            calls.breakOn(OA_Checkingin, 1, l.loss);
            h.clear();
            if (deleting) {
                h.answers.push_back(QMessageBox::Yes);
                trigger(list.get(), "N2");
            } else {
                h.drivers.push_back([&](QDialog *d) {
                    auto *types = d->findChild<QComboBox *>(QStringLiteral("ComboBox1"));
                    const int i = types->findText(QStringLiteral("病假"));
                    types->setCurrentIndex(i);
                    emit types->activated(i);
                    press(d, "BitBtn1");
                    press(d, "BitBtn2");
                    return d->result();
                });
                trigger(list.get(), "N1");
            }
            const QString failed =
                deleting ? QStringLiteral("该缺勤明细【删除】失败！") : QStringLiteral("该缺勤明细【审核】失败！");
            QStringList expected;
            if (deleting)
                expected << QStringLiteral("是否确定【删除】该缺勤明细？");
            expected << (l.lost ? vendrel::client::lostAnswerText() : failed);
            EXPECT_EQ(h.texts(), expected);
            EXPECT_EQ(list->rows().rowCount(), shown) << "the row is not dropped as done";
            EXPECT_EQ(calls.count(OA_Checkingin), 1);
        }
    }
}

TEST_P(AttendanceRows, DeleteAsksFirstAndRightsAreTheServers)
{
    const qint64 open1 = row(jia, day(0), 0);
    auto list = open<PagedList>(QStringLiteral("TForm_OA_Checkingin_absencefinish1"));
    ASSERT_TRUE(list);
    h.answers.push_back(QMessageBox::No);
    trigger(list.get(), "N2");
    EXPECT_EQ(h.texts(), QStringList{"是否确定【删除】该缺勤明细？"});
    EXPECT_EQ(count("select count(*) from oa_checkingindetail"), 1);

    // An operator without the rights is refused before anything is sent.
    loginOperator({QStringLiteral("2400302")});
    auto limited = open<PagedList>(QStringLiteral("TForm_OA_Checkingin_absencefinish1"));
    ASSERT_TRUE(limited);
    h.clear();
    trigger(limited.get(), "N1");
    trigger(limited.get(), "N2");
    EXPECT_EQ(h.texts(), (QStringList{"您没有此项权限，请联系管理员！", "您没有此项权限，请联系管理员！"}));
    EXPECT_EQ(count("select count(*) from oa_checkingindetail where billstate=0"), 1);
    loginOperator({QStringLiteral("2400302"), QStringLiteral("2400305")});
    auto deleting = open<PagedList>(QStringLiteral("TForm_OA_Checkingin_absencefinish1"));
    ASSERT_TRUE(deleting);
    h.clear();
    h.answers.push_back(QMessageBox::Yes);
    trigger(deleting.get(), "N2");
    EXPECT_EQ(h.texts(), QStringList{"是否确定【删除】该缺勤明细？"});
    EXPECT_EQ(deleting->rows().rowCount(), 0);
    EXPECT_EQ(count("select count(*) from oa_checkingindetail where checkingindetailid=?", {open1}), 0);
}

TEST_P(AttendanceRows, ReportsNarrowByDaysAndStaffAndTheAbnormalOneShowsReviewedDeductions)
{
    row(jia, day(0), 0);
    row(jia, day(-2, 18), 1, 0, 3);  // a time on the last picked day
    row(yi, day(-3), 1);             // reviewed, no deduction
    row(yi, day(-3, 9), 0, 5);       // open with a deduction
    row(yi, day(-5), 1, 0, 0, 20);   // before the range
    const struct {
        const char *form;
        QStringList today, range, rangeOfYi;
    } cases[] = {
        {"TForm_OA_Checkingindetail1", {"甲"}, {"乙", "乙", "甲"}, {"乙", "乙"}},
        {"TForm_OA_Checkingindetail2", {}, {"甲"}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.form);
        auto list = open<PagedList>(QString::fromLatin1(c.form));
        ASSERT_TRUE(list);
        EXPECT_EQ(names(list->rows()), c.today) << "opened on today";
        pickDays(list.get(), -4, -2);
        trigger(list.get(), "search");
        EXPECT_EQ(names(list->rows()), c.range);
        ASSERT_TRUE(list->selectNode(yi));
        emit list->tree()->itemClicked(list->tree()->currentItem(), 0);
        EXPECT_EQ(names(list->rows()), c.rangeOfYi);
    }
    EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
}

// The summary writes a row waiting for review, and one with an approved absence, in red,
// selected or not; a reviewed row without absence has the list's colours.
TEST_P(AttendanceRows, TheSummaryWritesOpenRowsAndAbsencesInRedAlsoWhenSelected)
{
    const qint64 waiting = row(jia, day(0), 0, 5), plain = row(yi, day(0), 1);
    const qint64 absent = row(jia, day(-1), 1, 0, 0, 20);
    server->exec("update oa_checkingindetail set absenceid=? where checkingindetailid=?", {sick, absent});
    auto list = open<PagedList>(QStringLiteral("TForm_OA_Checkingindetail1"));
    ASSERT_TRUE(list);
    pickDays(list.get(), -1, 0);
    trigger(list.get(), "search");
    RowSet &rows = list->rows();
    ASSERT_EQ(rows.rowCount(), 3);
    const auto painter = list->declaration().painter;
    using vendrel::client::frames::PaintedRowStyle;
    for (int r = 0; r < rows.rowCount(); ++r) {
        const qint64 id = rows.value(r, u"checkingindetailid").toLongLong();
        SCOPED_TRACE(id == waiting ? "waiting" : id == plain ? "reviewed" : "absence");
        const QColor plainText = id == plain ? QColor() : QColor(Qt::red);
        const QColor selectedText = id == plain ? QColor(Qt::white) : QColor(Qt::red);
        EXPECT_EQ(PaintedRowStyle::coloursOf(painter, rows, r, false).text, plainText);
        EXPECT_EQ(PaintedRowStyle::coloursOf(painter, rows, r, true).text, selectedText);
    }
}

TEST_P(AttendanceRows, TodayListFromTheSignInWindowShowsTodaysRowsWithTheirTimes)
{
    row(jia, day(0, 18), 1);
    row(yi, day(0), 0, 5);
    row(yi, day(-1), 1);
    row(jia, day(1), 1);
    auto sign = open<QDialog>(QStringLiteral("TForm_OA_Checkingin_sign"));
    ASSERT_TRUE(sign);
    EXPECT_EQ(todayListOf(sign.get()), (QStringList{"乙", "甲"}));
}

// The server signs by its own day: the lists open on that day, whatever the
// workstation's clock says (a workstation a day ahead showed tomorrow's empty rows in
// 今日签到情况 right after a sign, and opened the approval list and the reports on it).
TEST_P(AttendanceRows, ListsOpenOnTheServersDayNotTheWorkstations)
{
    vendrel::client::workstationClock() = vendrel::client::standingClock(kToday.addDays(1));
    row(jia, day(0), 0, 5);
    row(yi, day(0, 9), 1, 5);
    row(yi, day(1), 0, 5);
    row(jia, day(1, 9), 1, 5);
    auto sign = open<QDialog>(QStringLiteral("TForm_OA_Checkingin_sign"));
    ASSERT_TRUE(sign);
    EXPECT_EQ(todayListOf(sign.get()), (QStringList{"甲", "乙"})) << "今日签到情况";
    const struct {
        const char *form;
        QStringList names;
    } cases[] = {
        {"TForm_OA_Checkingin_absencefinish1", {"甲"}}, // open rows
        {"TForm_OA_Checkingindetail1", {"甲", "乙"}},   // every row
        {"TForm_OA_Checkingindetail2", {"乙"}},         // reviewed rows with a deduction
    };
    for (const auto &c : cases)
        expectOpenedOnToday(c.form, c.names, false);
    // The commission and reward lines the server dates by its own day: the lists open on
    // that day's lines, and the advanced query's ranges on that day's month.
    for (const auto &[kind, staff, at] : {std::tuple{0, jia, day(0, 10)}, std::tuple{0, yi, day(1, 10)},
                                          std::tuple{1, yi, day(0, 10)}, std::tuple{1, jia, day(1, 10)}})
        server->exec("insert into aa_dispatchdetail (billtype, referbilltype, referbillid, staffid, billdate, amount) "
                     "values (?, 20, 0, ?, ?, 10)",
                     {kind, staff, at});
    const struct {
        const char *form;
        QStringList names;
    } lines[] = {{"TForm_OA_Dispatchdetail1", {"甲"}}, {"TForm_OA_Dispatchdetail2", {"乙"}}};
    for (const auto &c : lines)
        expectOpenedOnToday(c.form, c.names, true);
    auto commission = open<PagedList>(QStringLiteral("TForm_OA_Dispatchdetail1"));
    ASSERT_TRUE(commission);
    QStringList ranges;
    h.drivers.push_back([&ranges](QDialog *d) {
        for (const char *name : {"DateTimePicker1", "DateTimePicker2", "DateTimePicker3", "DateTimePicker4"})
            ranges << d->findChild<QDateEdit *>(QString::fromLatin1(name))->date().toString(Qt::ISODate);
        press(d, "BitBtn2");
        return d->result();
    });
    commission->findChild<QToolButton *>(QStringLiteral("SpeedButton4"))->click();
    EXPECT_EQ(ranges, (QStringList{"2026-03-01", "2026-03-11", "2026-03-01", "2026-03-11"}));
    EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
}

TEST_P(AttendanceRows, LineListsShowTheirKindDescribeTheSourceAndEditOnlyHandLines)
{
    const qint64 repair = server->insert("insert into rp_repair (billcode, ordertime) values ('WX1', ?)",
                                         {day(-20, 10)}, "repairid");
    auto addLine = [&](int billType, int kind, qint64 bill, const QDateTime &at, double amount) {
        return server->insert("insert into aa_dispatchdetail (billtype, referbilltype, referbillid, staffid, billdate, "
                              "amount) values (?, ?, ?, ?, ?, ?)",
                              {billType, kind, bill, jia, at, amount}, "dispatchdetailid");
    };
    addLine(0, 2, repair, day(0, 18), 30);
    addLine(0, 2, repair, day(-1), 40);
    addLine(0, 3, 0, day(-5), 7); // an engineering order's: no appointment or approval day
    addLine(1, 2, repair, day(0), -10);
    const qint64 hand = addLine(1, 20, 0, day(0, 9), 50);

    auto commission = open<PagedList>(QStringLiteral("TForm_OA_Dispatchdetail1"));
    ASSERT_TRUE(commission);
    EXPECT_EQ(column(commission->rows(), QStringLiteral("amount")), QStringList{"30"});
    EXPECT_EQ(column(commission->rows(), QStringLiteral("by_billcode")), QStringList{"WX1"});
    EXPECT_EQ((std::vector{enabled(commission.get(), "N4"), enabled(commission.get(), "N5"),
                           enabled(commission.get(), "N6")}),
              (std::vector{false, false, true}))
        << "维修明细 alone for a repair's line";

    // The advanced query by the repair's appointment day, the date range left aside.
    h.drivers.push_back([](QDialog *d) {
        d->findChild<QCheckBox *>(QStringLiteral("CheckBox1"))->setChecked(true);
        for (const char *name : {"DateTimePicker1", "DateTimePicker2"})
            d->findChild<QDateEdit *>(QString::fromLatin1(name))->setDate(kToday.addDays(-20));
        press(d, "BitBtn1");
        return d->result();
    });
    commission->findChild<QToolButton *>(QStringLiteral("SpeedButton4"))->click();
    EXPECT_EQ(column(commission->rows(), QStringLiteral("amount")), (QStringList{"40", "30"}));
    // With no box ticked it lists every commission line, of every day; cancelled, nothing.
    h.drivers.push_back([](QDialog *d) {
        press(d, "BitBtn1");
        return d->result();
    });
    commission->findChild<QToolButton *>(QStringLiteral("SpeedButton4"))->click();
    EXPECT_EQ(column(commission->rows(), QStringLiteral("amount")), (QStringList{"7", "40", "30"}));
    // Both ranges open on the month so far: its first day to today.
    QStringList ranges;
    h.drivers.push_back([&ranges](QDialog *d) {
        for (const char *name : {"DateTimePicker1", "DateTimePicker2", "DateTimePicker3", "DateTimePicker4"})
            ranges << d->findChild<QDateEdit *>(QString::fromLatin1(name))->date().toString(Qt::ISODate);
        press(d, "BitBtn2");
        return d->result();
    });
    commission->findChild<QToolButton *>(QStringLiteral("SpeedButton4"))->click();
    EXPECT_EQ(column(commission->rows(), QStringLiteral("amount")), (QStringList{"7", "40", "30"}));
    EXPECT_EQ(ranges, (QStringList{"2026-03-01", "2026-03-11", "2026-03-01", "2026-03-11"}));

    auto rewards = open<PagedList>(QStringLiteral("TForm_OA_Dispatchdetail2"));
    ASSERT_TRUE(rewards);
    ASSERT_EQ(column(rewards->rows(), QStringLiteral("amount")), (QStringList{"-10", "50"}));
    auto shows = [](QWidget *list, const char *field) {
        return list->findChild<DataGrid *>(QStringLiteral("DBGridEh1"))->findColumn(QString::fromLatin1(field)) >= 0;
    };
    EXPECT_TRUE(shows(commission.get(), "by_servicemode"));
    EXPECT_FALSE(shows(rewards.get(), "by_servicemode")) << "the reward list has no 服务方式";
    // Only the source command of the line's own kind is open: 维修明细 for a repair's line,
    // none for a line of no order.
    rewards->rows().setCurrentRow(0);
    EXPECT_FALSE(enabled(rewards.get(), "N5")) << "a line of an order is kept with its order";
    EXPECT_FALSE(enabled(rewards.get(), "N6"));
    EXPECT_EQ((std::vector{enabled(rewards.get(), "N8"), enabled(rewards.get(), "N9"), enabled(rewards.get(), "N10")}),
              (std::vector{false, false, true}));
    rewards->rows().setCurrentRow(1);
    EXPECT_TRUE(enabled(rewards.get(), "N5"));
    EXPECT_TRUE(enabled(rewards.get(), "N6"));
    EXPECT_EQ((std::vector{enabled(rewards.get(), "N8"), enabled(rewards.get(), "N9"), enabled(rewards.get(), "N10")}),
              (std::vector{false, false, false}));
    h.answers.push_back(QMessageBox::Yes);
    trigger(rewards.get(), "N6");
    EXPECT_EQ(h.texts(), QStringList{"是否确定删除数据？"});
    EXPECT_EQ(count("select count(*) from aa_dispatchdetail where dispatchdetailid=?", {hand}), 0);
    EXPECT_EQ(column(rewards->rows(), QStringLiteral("amount")), QStringList{"-10"});
}

// 修改 of a reward line of no order opens the real commission editor on that line alone
// (by the line's key, not its staff member's), and the amount saved there is that line's.
TEST_P(AttendanceRows, ChangingAHandLineEditsThatLineInTheCommissionEditor)
{
    auto addLine = [&](qint64 staff, const QDateTime &at, double amount) {
        return server->insert("insert into aa_dispatchdetail (billtype, referbilltype, referbillid, staffid, billdate, "
                              "amount) values (1, 20, 0, ?, ?, ?)",
                              {staff, at, amount}, "dispatchdetailid");
    };
    for (int i = 0; i < 3; ++i)
        addLine(yi, day(-2), 5); // another day, so that line and staff keys differ
    const qint64 other = addLine(yi, day(0, 8), 20);
    const qint64 hand = addLine(jia, day(0, 9), 50);
    ASSERT_NE(hand, jia);
    ASSERT_NE(hand, yi);
    auto rewards = open<PagedList>(QStringLiteral("TForm_OA_Dispatchdetail2"));
    ASSERT_TRUE(rewards);
    ASSERT_TRUE(rewards->rows().locate(u"dispatchdetailid", hand));
    QStringList shown;
    h.drivers.push_back([&](QDialog *d) {
        EXPECT_EQ(d->objectName(), "TForm_AA_Dispatchdetail_Edit1");
        auto *lines = d->findChild<RowSet *>(QStringLiteral("ClientDataSet3"));
        if (!lines)
            return int(QDialog::Rejected);
        for (int r = 0; r < lines->rowCount(); ++r)
            shown << lines->value(r, u"by_staff").toString() + QLatin1Char('=') + lines->value(r, u"amount").toString();
        if (lines->rowCount() != 1)
            return int(QDialog::Rejected);
        lines->setValue(0, u"amount", 80);
        press(d, "BitBtn1");
        return d->result();
    });
    trigger(rewards.get(), "N5");
    EXPECT_EQ(shown, QStringList{"甲=50"});
    EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
    EXPECT_EQ(count("select amount from aa_dispatchdetail where dispatchdetailid=?", {hand}), 80);
    EXPECT_EQ(count("select amount from aa_dispatchdetail where dispatchdetailid=?", {other}), 20);
    EXPECT_EQ(column(rewards->rows(), QStringLiteral("amount")), (QStringList{"20", "80"})) << "read again";
}

} // namespace

VENDREL_LIVE_BACKENDS(AttendanceRows);

// Enter walks the inputs of the sign-in window, the password dialog and the approval
// dialog in their order, and on a focused 确定 presses it: it did nothing in the boxes
// of the sign-in and password windows, and on the 确定 the approval's remark led to.
TEST_P(AttendanceRows, EnterWalksTheAttendanceDialogsToTheirConfirmButton)
{
    const qint64 waiting = row(jia, day(0), 0);
    // Each step: Enter in the field; where the focus then is, and what was shown.
    auto walk = [&](QDialog *d, std::initializer_list<const char *> fields) {
        QString reached;
        for (const char *field : fields) {
            h.clear();
            auto *w = d->findChild<QWidget *>(QString::fromLatin1(field));
            EXPECT_NE(w, nullptr) << field;
            if (!w)
                continue;
            w->setFocus();
            QTest::keyClick(w, Qt::Key_Return);
            reached += QLatin1Char(' ') + (d->focusWidget() ? d->focusWidget()->objectName() : QString()) +
                       h.texts().join('|');
        }
        return reached.toStdString();
    };
    auto sign = open<QDialog>(QStringLiteral("TForm_OA_Checkingin_sign"));
    ASSERT_TRUE(sign);
    EXPECT_EQ(walk(sign.get(), {"ComboBox2", "ComboBox1"}), " ComboBox1 Edit1");

    auto password = open<QDialog>(QStringLiteral("TForm_OA_Checkingin_pwd"));
    ASSERT_TRUE(password);
    EXPECT_EQ(walk(password.get(), {"ComboBox1", "Edit1", "Edit2", "Edit3", "BitBtn1"}),
              " Edit1 Edit2 Edit3 BitBtn1 ComboBox1姓名不能为空！");

    auto list = open<PagedList>(QStringLiteral("TForm_OA_Checkingin_absencefinish1"));
    ASSERT_TRUE(list);
    std::string reached;
    h.drivers.push_back([&](QDialog *d) {
        reached = walk(d, {"ComboBox1", "Edit1", "Edit2", "BitBtn1"});
        auto *types = d->findChild<QComboBox *>(QStringLiteral("ComboBox1"));
        types->setCurrentIndex(types->findText(QStringLiteral("病假")));
        reached += walk(d, {"BitBtn1"});
        press(d, "BitBtn2");
        return d->result();
    });
    trigger(list.get(), "N1");
    EXPECT_EQ(reached, " Edit1 Edit2 BitBtn1 ComboBox1缺勤类别不能为空，请重新输入！ ComboBox1");
    EXPECT_EQ(count("select count(*) from oa_checkingindetail where checkingindetailid=? and billstate=1", {waiting}),
              1);
}
