// SPDX-License-Identifier: GPL-3.0-or-later
// The birthday and warranty reminders against a real server on both backends, on the
// server's date (set by the tests): the days ahead of the settings, the turn of the
// year, 29 February, the warranty states moved, and a failing move reported.
#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/frames/rowstyle.h"
#include "client/customers/reminders.h"
#include "customertest.h"
#include "server/core/clock.h"

#include <QTableView>
#include <QTest>

using namespace customertest;
using vendrel::client::customers::ReminderList;

namespace {

class Reminders : public CustomerFormTest {
protected:
    std::unique_ptr<ReminderList> open(const QString &formClass, const QVariantMap &args = {})
    {
        auto w = make<ReminderList>(formClass, args);
        if (w)
            w->show();
        return w;
    }
    void today(const QDate &d) { server->clock().set(QDateTime(d, QTime(9, 0))); }
    // The values of a column in the rows written in red.
    static QStringList redRows(ReminderList &w, const char *field)
    {
        auto *grid = w.findChild<DataGrid *>();
        auto *style = grid ? dynamic_cast<vendrel::client::frames::RowStyle *>(grid->view()->itemDelegate()) : nullptr;
        EXPECT_NE(style, nullptr);
        QStringList out;
        for (int r = 0; style && r < w.rows().rowCount(); ++r)
            if (style->isRed(r))
                out << w.rows().value(r, QString::fromLatin1(field)).toString();
        out.sort();
        return out;
    }
};

TEST_P(Reminders, BirthdaysFromTodayToTheDaysAhead)
{
    struct Born {
        const char *code;
        const char *birthday;
    };
    const Born born[] = {{"TODAY", "1980-12-28"}, {"JAN2", "1990-01-02"}, {"JAN5", "1990-01-05"},
                         {"LEAP", "1984-02-29"}, {"NONE", nullptr}};
    for (const Born &b : born) {
        customer(b.code, b.code);
        if (b.birthday)
            server->exec("update aa_company set birthday = ? where tablecode = ?", {QString(b.birthday), QString(b.code)});
    }
    server->exec("update aa_company set birthday = '1970-12-28' where companyid = 1"); // the walk-in never
    struct Case {
        const char *today;
        int ahead;
        QStringList listed;
    };
    const Case cases[] = {
        {"2026-12-28", 0, {"TODAY"}},
        {"2026-12-28", 7, {"TODAY", "JAN2"}},
        {"2027-02-28", 0, {"LEAP"}}, // no 29th this year: the 28th
        // A year ahead holds every birthday; so do longer settings, up to the largest integer.
        {"2026-12-28", 365, {"TODAY", "JAN2", "JAN5", "LEAP"}},
        {"2026-12-28", 400, {"TODAY", "JAN2", "JAN5", "LEAP"}},
        {"2026-12-28", 2147483647, {"TODAY", "JAN2", "JAN5", "LEAP"}},
    };
    for (const Case &c : cases) {
        today(QDate::fromString(c.today, Qt::ISODate));
        server->exec("update xt_accountset set birthdayahead = ?", {c.ahead});
        auto w = open("TForm_AA_CustomerItem2");
        ASSERT_TRUE(w);
        QStringList got = column(w->rows(), "tablecode");
        got.sort();
        QStringList want = c.listed;
        want.sort();
        EXPECT_EQ(got, want) << c.today << " +" << c.ahead;
    }
    // Today's birthdays in red, by the server's date.
    today(QDate(2026, 12, 28));
    server->exec("update xt_accountset set birthdayahead = 7");
    auto w = open("TForm_AA_CustomerItem2");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->rows().rowCount(), 2);
    EXPECT_EQ(redRows(*w, "tablecode"), QStringList{"TODAY"});
    // One marked row: the question counts it, then the marked rows' SMS form.
    ASSERT_FALSE(w->rows().isEmpty());
    w->setMark(0, true);
    h.answers.push_back(QMessageBox::No);
    w->sendSms();
    EXPECT_EQ(h.last(), "您当前选中1条记录，是否确定发送短信？");
}

// The birthdays are marked by keys as by a click: Space marks the current row and
// takes the mark off again; the SMS question counts what Space marked.
TEST_P(Reminders, SpaceMarksTheCurrentBirthday)
{
    for (const char *code : {"B1", "B2"}) {
        customer(code, code);
        server->exec("update aa_company set birthday = '1990-12-29' where tablecode = ?", {QString(code)});
    }
    today(QDate(2026, 12, 28));
    server->exec("update xt_accountset set birthdayahead = 7");
    auto w = open("TForm_AA_CustomerItem2");
    ASSERT_TRUE(w);
    ASSERT_EQ(w->rows().rowCount(), 2);
    auto *view = w->findChild<DataGrid *>()->view();
    view->setFocus();
    view->setCurrentIndex(view->model()->index(1, 1));
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_FALSE(w->isMarked(0));
    EXPECT_TRUE(w->isMarked(1));
    h.answers.push_back(QMessageBox::No);
    w->sendSms();
    EXPECT_EQ(h.last(), "您当前选中1条记录，是否确定发送短信？");
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_FALSE(w->isMarked(1));
}

TEST_P(Reminders, WarrantyStatesMoveOnTheServersDate)
{
    today(QDate(2026, 12, 17));
    server->exec("update xt_accountset set providerahead = 0, repairahead = 0");
    const qint64 k = customer("K1", "甲");
    struct Device {
        const char *sn1;
        int state;
        const char *providerEnd, *repairEnd;
        int after; // the state after the refresh of its kind
    };
    const Device devices[] = {{"P-PAST-R-NEXT", 1, "2026-12-16", "2027-06-01", 2},
                              {"P-PAST-R-TODAY", 1, "2026-12-16", "2026-12-17", 0},
                              {"P-TODAY", 1, "2026-12-17", nullptr, 1},
                              {"R-PAST", 2, nullptr, "2026-12-10", 0},
                              {"R-TODAY", 2, nullptr, "2026-12-17", 2}};
    for (const Device &d : devices)
        server->exec("insert into aa_devicedetail (customerid, sn1, devicestate, providerenddate, repairenddate, "
                     "useflag) values (?, ?, ?, ?, ?, 0)",
                     {k, QString(d.sn1), d.state, d.providerEnd ? QVariant(d.providerEnd) : QVariant(),
                      d.repairEnd ? QVariant(d.repairEnd) : QVariant()});
    loginOperator({}); // any operator moves states
    for (int kind : {0, 1}) {
        auto w = open("TForm_AA_Devicedetail2", {{"kind", kind}});
        ASSERT_TRUE(w);
        EXPECT_EQ(w->rows().rowCount(), kind == 0 ? 3 : 2);
        EXPECT_EQ(redRows(*w, "sn1"), kind == 0 ? (QStringList{"P-PAST-R-NEXT", "P-PAST-R-TODAY"}) : QStringList{"R-PAST"})
            << "ended on the server's date";
        h.answers.push_back(QMessageBox::Yes);
        EXPECT_TRUE(w->refreshStates()) << h.last().toStdString();
        EXPECT_EQ(h.last(), "刷新成功！");
    }
    for (const Device &d : devices)
        EXPECT_EQ(server->scalar("select devicestate from aa_devicedetail where sn1 = ?", {QString(d.sn1)}).toInt(), d.after)
            << d.sn1;
}

TEST_P(Reminders, AFailingMoveIsReportedNotCalledASuccess)
{
    today(QDate(2026, 12, 17));
    device(customer("K1", "甲"), "X");
    server->exec("update aa_devicedetail set devicestate = 2, repairenddate = '2026-12-01'");
    auto w = open("TForm_AA_Devicedetail2", {{"kind", 1}});
    ASSERT_EQ(w->rows().rowCount(), 1);
    ScriptedCalls calls(*clientContext().server);
    calls.refuse(vendrel::AA_Update1, "更新失败！");
    h.answers.push_back(QMessageBox::Yes);
    EXPECT_FALSE(w->refreshStates());
    EXPECT_EQ(h.last(), "更新失败！");
    EXPECT_EQ(server->scalar("select devicestate from aa_devicedetail").toInt(), 2);

    // A move whose answer never came may have been made: it is told as such, neither as
    // failed nor as done; one that never reached the server failed.
    using Loss = ScriptedCalls::Loss;
    const struct {
        Loss loss;
        QString shown;
    } losses[] = {{Loss::Request, QStringLiteral("保存失败！")}, {Loss::Answer, lostAnswerText()}};
    for (const auto &l : losses) {
        SCOPED_TRACE(l.shown.toStdString());
        calls.breakOn(vendrel::AA_Update1, 1, l.loss);
        h.answers.push_back(QMessageBox::Yes);
        EXPECT_FALSE(w->refreshStates());
        EXPECT_EQ(h.last(), l.shown);
        EXPECT_EQ(server->scalar("select devicestate from aa_devicedetail").toInt(), 2);
    }
}

TEST_P(Reminders, UnreadableSettingsAreSaidAndCountAsNoDaysAhead)
{
    today(QDate(2026, 12, 28));
    customer("K1", "甲", "birthday", {"1980-12-29"});
    server->exec("update xt_accountset set birthdayahead = 5");
    ScriptedCalls calls(*clientContext().server);
    calls.refuseQuery(133, "不能读取");
    auto w = open("TForm_AA_CustomerItem2");
    ASSERT_TRUE(w);
    EXPECT_EQ(h.last(), "读取系统设置失败，提前天数按0天处理！");
    EXPECT_TRUE(w->rows().isEmpty()); // tomorrow's birthday is outside 0 days
}

VENDREL_LIVE_BACKENDS(Reminders);

} // namespace
