// Attendance and payroll through the real methods on both backends, the server's
// clock set by the tests: signing on and off against the work times and bands, the
// preparation of past days, attendance passwords (hashed, old clear values, throttled
// failures, change and reset with their log texts), approving and deleting rows, the
// settings tables' checks, hand reward lines, and the month's salary rows.
#include "common/protocol.h"
#include "server/core/passwords.h"
#include "server/core/session.h"
#include "server/core/testing/methodtest.h"

#include <QDate>
#include <gtest/gtest.h>

#include <vector>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

// Wednesday (weekday 2).
const QDate kWednesday(2026, 12, 16);

class AttendanceTest : public MethodTest {
protected:
    void prepare() override
    {
        at(kWednesday, QTime(8, 0));
        // Work on Monday to Friday, 09:00 to 17:00.
        for (int week = 0; week < 5; ++week)
            acc().exec("insert into oa_checkingin_time (week, starttime, endtime) values (?, '09:00:00', '17:00:00')",
                       {week});
        // Late: 0-10 minutes 5, 5-30 minutes 20 (overlapping: the higher start wins); early: 0-60 minutes 15.
        acc().exec("insert into oa_checkingin_late (typeflag, startmin, endmin, amount) values (0, 0, 10, 5), "
                   "(0, 5, 30, 20), (1, 0, 60, 15)");
        acc().exec("insert into oa_checkingin_absence (name, amount) values ('事假', 50)");
    }
    void at(const QDate &d, const QTime &t) { fx->clock().set(QDateTime(d, t)); }
    // A salary row, a reward line of no bill and a sign of staff, in November 2026.
    void salaryLineAndSign(qint64 staff)
    {
        acc().exec("insert into oa_salary (staffid, iyear, imonth, absepay) values (?, 2026, 11, 3000)", {staff});
        acc().exec("insert into aa_dispatchdetail (billtype, referbilltype, staffid, amount, billdate) "
                   "values (1, 20, ?, 100, ?)",
                   {staff, QDateTime(QDate(2026, 11, 3), QTime(0, 0))});
        acc().exec("insert into oa_checkingindetail (billdate, staffid, billstate) values (?, ?, 1)",
                   {QDateTime(QDate(2026, 11, 3), QTime(0, 0)), staff});
    }

    qint64 attendee(const QString &name, const QVariant &password = QVariant())
    {
        return acc().insert("insert into aa_staff (tablecode, name, checkingin, useflag, checkinginpwd) values (?, ?, 1, 0, ?)",
                            {name, name, password}, "staffid");
    }
    Answer sign(int kind, qint64 staff, const QString &password = QString())
    {
        return simple(OA_Checkingin, {"1", QString::number(kind), QString::number(staff), password});
    }
    RowPacket dayRow(qint64 staff, const QDate &d = kWednesday)
    {
        return acc().query("select starttime, endtime, lateamount1, lateamount2, billstate from oa_checkingindetail "
                           "where staffid=? and billdate=?",
                           {staff, QDateTime(d, QTime(0, 0))});
    }
    QVariant storedPassword(qint64 staff)
    {
        return acc().scalar("select checkinginpwd from aa_staff where staffid=?", {staff});
    }
    RowPacket query(int number, const QString &condition)
    {
        QVariantList args{texts({"0", "0", QString::number(number), "1", condition}), QVariant()};
        EXPECT_EQ(fx->call(AA_Query, args).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        return fx->session().queryClt;
    }
};

// Bands of whole minutes side by side: a lateness counts the minutes it has begun, so
// none falls between two bands.
TEST_P(AttendanceTest, ALatenessBetweenTwoWholeMinuteBandsTakesTheLaterBand)
{
    acc().exec("delete from oa_checkingin_late");
    acc().exec("insert into oa_checkingin_late (typeflag, startmin, endmin, amount) values (0, 1, 5, 5), "
               "(0, 6, 15, 20), (1, 1, 5, 3), (1, 6, 15, 8)");
    const struct {
        QTime on, off;
        double late, early;
    } cases[] = {
        {QTime(9, 0, 30), QTime(17, 0), 5, 0},  // the first minute begun
        {QTime(9, 5), QTime(17, 0), 5, 0},      // 5 minutes whole
        {QTime(9, 5, 30), QTime(17, 0), 20, 0}, // into the sixth minute
        {QTime(9, 6), QTime(17, 0), 20, 0},     // 6 minutes whole
        {QTime(9, 15, 1), QTime(17, 0), 0, 0},  // into the sixteenth minute: beyond the bands
        {QTime(9, 0), QTime(16, 54, 30), 0, 8}, // 5 minutes 30 seconds early
        {QTime(9, 0), QTime(16, 55), 0, 3},     // 5 minutes early
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(++n);
        const qint64 staff = attendee(QStringLiteral("员工%1").arg(n));
        at(kWednesday, c.on);
        ASSERT_EQ(sign(0, staff).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        at(kWednesday, c.off);
        ASSERT_EQ(sign(1, staff).status, S_OK_);
        const RowPacket r = dayRow(staff);
        ASSERT_EQ(r.rows.size(), 1);
        EXPECT_DOUBLE_EQ(r.value(0, "lateamount1").toDouble(), c.late);
        EXPECT_DOUBLE_EQ(r.value(0, "lateamount2").toDouble(), c.early);
    }
}

// A kind without any band deducts nothing and asks for no review: a company that keeps
// no early-leave bands closes the day of one who left early, while a lateness beyond
// the late bands stays open for the reviewer.
TEST_P(AttendanceTest, AKindWithoutBandsAsksNoReviewOfItsMinutes)
{
    acc().exec("delete from oa_checkingin_late where typeflag = 1");
    const qint64 early = attendee(QStringLiteral("早退"));
    at(kWednesday, QTime(9, 0));
    ASSERT_EQ(sign(0, early).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    at(kWednesday, QTime(15, 0));
    ASSERT_EQ(sign(1, early).status, S_OK_);
    EXPECT_EQ(dayRow(early).value(0, "billstate").toInt(), 1);
    EXPECT_DOUBLE_EQ(dayRow(early).value(0, "lateamount2").toDouble(), 0);
    const qint64 late = attendee(QStringLiteral("迟到"));
    at(kWednesday, QTime(11, 0));
    ASSERT_EQ(sign(0, late).status, S_OK_);
    at(kWednesday, QTime(17, 0));
    ASSERT_EQ(sign(1, late).status, S_OK_);
    EXPECT_EQ(dayRow(late).value(0, "billstate").toInt(), 0);
    EXPECT_DOUBLE_EQ(dayRow(late).value(0, "lateamount1").toDouble(), 0);
}

TEST_P(AttendanceTest, SigningOnAndOffGivesTheBandsDeductionAndState)
{
    const struct {
        QTime on, off;
        double late, early;
        int state;
    } cases[] = {
        {QTime(8, 59), QTime(17, 0), 0, 0, 1},    // on time both ways: closed
        {QTime(9, 3), QTime(17, 30), 5, 0, 0},    // 3 minutes late: first band, stays open
        {QTime(9, 7), QTime(17, 0), 20, 0, 0},    // 7 minutes: both bands hold it, the higher start wins
        {QTime(9, 45), QTime(17, 0), 0, 0, 0},    // beyond every band: no deduction, left to the reviewer
        {QTime(9, 0), QTime(15, 0), 0, 0, 0},     // two hours early, beyond every band: the same
        {QTime(9, 0), QTime(16, 30), 0, 15, 0},   // 30 minutes early
        {QTime(9, 0, 30), QTime(17, 0), 5, 0, 0}, // half a minute late counts
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(++n);
        const qint64 staff = attendee(QStringLiteral("员工%1").arg(n));
        at(kWednesday, c.on);
        ASSERT_EQ(sign(0, staff).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        EXPECT_EQ(dayRow(staff).value(0, "billstate").toInt(), 0) << "open while the end time is missing";
        at(kWednesday, c.off);
        ASSERT_EQ(sign(1, staff).status, S_OK_);
        const RowPacket r = dayRow(staff);
        ASSERT_EQ(r.rows.size(), 1);
        EXPECT_EQ(r.value(0, "starttime").toString(), c.on.toString("hh:mm:ss"));
        EXPECT_EQ(r.value(0, "endtime").toString(), c.off.toString("hh:mm:ss"));
        EXPECT_DOUBLE_EQ(r.value(0, "lateamount1").toDouble(), c.late);
        EXPECT_DOUBLE_EQ(r.value(0, "lateamount2").toDouble(), c.early);
        EXPECT_EQ(r.value(0, "billstate").toInt(), c.state);
    }

    // A second sign-on is refused; a later sign-off replaces the first and its deduction.
    const qint64 staff = attendee("王五");
    at(kWednesday, QTime(9, 0));
    ASSERT_EQ(sign(0, staff).status, S_OK_);
    at(kWednesday, QTime(9, 20));
    Answer a = sign(0, staff);
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result[0], QStringLiteral("今天已签到上班！"));
    at(kWednesday, QTime(16, 50));
    ASSERT_EQ(sign(1, staff).status, S_OK_);
    EXPECT_DOUBLE_EQ(dayRow(staff).value(0, "lateamount2").toDouble(), 15);
    at(kWednesday, QTime(17, 10));
    ASSERT_EQ(sign(1, staff).status, S_OK_);
    RowPacket r = dayRow(staff);
    EXPECT_EQ(r.value(0, "starttime").toString(), QStringLiteral("09:00:00"));
    EXPECT_EQ(r.value(0, "endtime").toString(), QStringLiteral("17:10:00"));
    EXPECT_DOUBLE_EQ(r.value(0, "lateamount2").toDouble(), 0);
    EXPECT_EQ(r.value(0, "billstate").toInt(), 1);

    // Saturday has no work time: no deduction however late.
    const QDate saturday = kWednesday.addDays(3);
    at(saturday, QTime(11, 0));
    ASSERT_EQ(sign(0, staff).status, S_OK_);
    EXPECT_DOUBLE_EQ(dayRow(staff, saturday).value(0, "lateamount1").toDouble(), 0);

    // Staff not in attendance, or no longer in use, do not sign.
    const qint64 away = attendee("赵六");
    acc().exec("update aa_staff set checkingin=0 where staffid=?", {away});
    const qint64 gone = attendee("钱七");
    acc().exec("update aa_staff set useflag=1 where staffid=?", {gone});
    for (qint64 s : {away, gone}) {
        a = sign(0, s);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result[0], QStringLiteral("该员工不参与考勤！"));
    }
    EXPECT_EQ(count("select count(*) from oa_checkingindetail where staffid in (?, ?)", {away, gone}), 0);

    // A sign neither on nor off, as only a crafted client sends it, signs nothing.
    const qint64 other = attendee("孙八");
    for (int kind : {2, -1}) {
        a = sign(kind, other);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result[0], QStringLiteral("考勤签到失败！"));
    }
    EXPECT_EQ(count("select count(*) from oa_checkingindetail where staffid = ?", {other}), 0);
}

// 下班 chosen for 上班 in the morning, then 上班: the day's sign-off comes before its
// sign-on, which is no whole day, and the row waits for review until a sign-off after
// the sign-on. A past day's row left so, not approved, is opened by the preparation.
TEST_P(AttendanceTest, ASignOffBeforeTheSignOnLeavesTheDayOpen)
{
    const qint64 staff = attendee("甲");
    at(kWednesday, QTime(8, 0));
    ASSERT_EQ(sign(1, staff).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    at(kWednesday, QTime(8, 30));
    ASSERT_EQ(sign(0, staff).status, S_OK_);
    RowPacket r = dayRow(staff);
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.value(0, "starttime").toString(), QStringLiteral("08:30:00"));
    EXPECT_EQ(r.value(0, "endtime").toString(), QStringLiteral("08:00:00"));
    EXPECT_DOUBLE_EQ(r.value(0, "lateamount1").toDouble() + r.value(0, "lateamount2").toDouble(), 0);
    EXPECT_EQ(r.value(0, "billstate").toInt(), 0) << "closed though never signed off after coming";
    at(kWednesday, QTime(17, 5));
    ASSERT_EQ(sign(1, staff).status, S_OK_);
    EXPECT_EQ(dayRow(staff).value(0, "billstate").toInt(), 1);

    // Tuesday's rows of two others, signed off before they were signed on and closed; one
    // of them approved.
    const QDateTime tuesday(kWednesday.addDays(-1), QTime(0, 0));
    const qint64 plain = attendee("乙"), approved = attendee("丙");
    for (qint64 s : {plain, approved})
        acc().exec("insert into oa_checkingindetail (billdate, staffid, starttime, endtime, billstate, empid) "
                   "values (?, ?, '09:00:00', '08:00:00', 1, ?)",
                   {tuesday, s, s == approved ? QVariant(fx->session().operatorId) : QVariant()});
    ASSERT_EQ(simple(OA_Checkingin, {"0", "0", "0", ""}).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(dayRow(plain, tuesday.date()).value(0, "billstate").toInt(), 0);
    EXPECT_EQ(dayRow(approved, tuesday.date()).value(0, "billstate").toInt(), 1);
}

TEST_P(AttendanceTest, PasswordsAreHashedCheckedThrottledChangedAndReset)
{
    const qint64 never = attendee("甲"), clear = attendee("乙", "ab'c"), self = fx->session().operatorId;
    acc().exec("update aa_staff set checkingin=1, useflag=0 where staffid=?", {self});
    const QString opName = acc().scalar("select name from aa_staff where staffid=?", {self}).toString();

    // Never set: any text signs; a change takes any old text and stores a hash.
    EXPECT_EQ(sign(0, never, "whatever").status, S_OK_);
    Answer a = simple(OA_Checkingin, {"4", QString::number(never), "anything", "it's 新"});
    ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_TRUE(passwords::isHash(storedPassword(never).toString()));
    a = sign(1, never, "it''s 新");
    EXPECT_EQ(a.status, E_FAIL_) << "texts travel as typed: a doubled apostrophe is another password";
    EXPECT_EQ(a.result[0], QStringLiteral("考勤密码错误！"));
    EXPECT_EQ(sign(1, never, "it's 新").status, S_OK_);

    // An old clear value passes once and becomes a hash.
    EXPECT_EQ(sign(0, clear, "ab'c").status, S_OK_);
    EXPECT_TRUE(passwords::isHash(storedPassword(clear).toString()));
    a = simple(OA_Checkingin, {"4", QString::number(clear), "wrong", "x"});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result[0], QStringLiteral("修改失败！旧密码错误！"));

    // The log names the operator alone for his own password, else both.
    a = simple(OA_Checkingin, {"4", QString::number(self), "", "mine"});
    ASSERT_EQ(a.status, S_OK_);
    a = simple(OA_Checkingin, {"5", QString::number(clear)});
    ASSERT_EQ(a.status, S_OK_);
    const RowPacket log = acc().query("select opcontent from xt_oplog where logflag=25 order by oplogid");
    QStringList texts;
    for (int i = 0; i < log.rows.size(); ++i)
        texts << log.value(i, "opcontent").toString();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("【%1】修改了【甲】的考勤密码").arg(opName),
                                  QStringLiteral("【%1】修改了考勤密码").arg(opName),
                                  QStringLiteral("【%1】重置了【乙】的考勤密码").arg(opName)}));

    // After a reset the password is empty: only the empty text signs and changes it.
    EXPECT_EQ(storedPassword(clear).toString(), QString());
    EXPECT_FALSE(storedPassword(clear).isNull());
    EXPECT_EQ(sign(1, clear, "x").status, E_FAIL_);
    EXPECT_EQ(simple(OA_Checkingin, {"4", QString::number(clear), "x", "y"}).status, E_FAIL_);
    EXPECT_EQ(simple(OA_Checkingin, {"4", QString::number(clear), "", ""}).status, S_OK_);

    // New passwords: 50 bytes as the old code page counts them, a Chinese character two.
    a = simple(OA_Checkingin, {"4", QString::number(clear), "", QString(26, QChar(0x4E2D))});
    EXPECT_EQ(a.result[0], QStringLiteral("新密码内容太长，请重新输入！"));
    EXPECT_EQ(simple(OA_Checkingin, {"4", QString::number(clear), "", QString(25, QChar(0x4E2D))}).status, S_OK_);

    // Wrong passwords beyond the free ones block the staff member for a while, even
    // with the right one; the block passes.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(sign(1, never, "bad").result[0], QStringLiteral("考勤密码错误！"));
    a = sign(1, never, "it's 新");
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result[0], QStringLiteral("密码错误次数过多，请稍后再试！"));
    EXPECT_EQ(sign(1, clear, QString(25, QChar(0x4E2D))).status, S_OK_) << "another staff member is not blocked";
    fx->clock().advance(60 * 60 * 1000);
    EXPECT_EQ(sign(1, never, "it's 新").status, S_OK_);

    // A reset needs its right; a change and a sign need the desk's.
    const qint64 clerk = operatorWith({"2400202"});
    actAs(clerk);
    a = simple(OA_Checkingin, {"5", QString::number(never)});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result[0], QStringLiteral("您没有此项权限，请联系管理员！"));
    EXPECT_TRUE(passwords::isHash(storedPassword(never).toString()));
    actAs(operatorWith({"2400104"}));
    EXPECT_EQ(sign(1, never, "it's 新").result[0], QStringLiteral("您没有此项权限，请联系管理员！"));
    const QVariant held = storedPassword(never);
    a = simple(OA_Checkingin, {"4", QString::number(never), "it's 新", "x"});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result[0], QStringLiteral("您没有此项权限，请联系管理员！"));
    EXPECT_EQ(storedPassword(never), held);
    EXPECT_EQ(simple(OA_Checkingin, {"5", QString::number(never)}).status, S_OK_);

    // A change or reset for staff not on file (a list left open while the record went)
    // is refused, and logs nothing.
    const qint64 logged = count("select count(*) from xt_oplog where logflag=25");
    a = simple(OA_Checkingin, {"5", "987654"});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result[0], QStringLiteral("该员工不存在！"));
    actAs(clerk);
    a = simple(OA_Checkingin, {"4", "987654", "", "x"});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result[0], QStringLiteral("该员工不存在！"));
    EXPECT_EQ(count("select count(*) from xt_oplog where logflag=25"), logged);
}

// Texts beyond what the desk sends (a sign's password of 50 bytes, an old password of
// 128, an approval's remark of 100, a Chinese character counting two) are refused in
// the operator's words before anything runs: nothing written, no failure counted and
// no error-log line.
TEST_P(AttendanceTest, TextsBeyondTheirLimitsAreRefusedInTheOperatorsWords)
{
    const qint64 staff = attendee("甲"), other = attendee("乙", passwords::hash("right"));
    at(kWednesday, QTime(9, 20));
    ASSERT_EQ(sign(0, other, "right").status, S_OK_);
    const QString row =
        acc().scalar("select checkingindetailid from oa_checkingindetail where staffid=?", {other}).toString();
    const QString absence = acc().scalar("select checkingin_absenceid from oa_checkingin_absence").toString();
    const QString wide26 = QString(26, QChar(0x4E2D));
    const struct {
        const char *what;
        QStringList request;
        const char *message;
    } cases[] = {
        {"a sign's password of 52 bytes", {"1", "0", QString::number(staff), wide26}, "考勤密码内容太长，请重新输入！"},
        {"a sign's password of 51 letters",
         {"1", "1", QString::number(other), QString(51, QLatin1Char('p'))},
         "考勤密码内容太长，请重新输入！"},
        {"an old password of 129 letters",
         {"4", QString::number(other), QString(129, QLatin1Char('p')), "new"},
         "旧密码内容太长，请重新输入！"},
        {"an approval's remark of 102 bytes",
         {"2", row, absence, "50", QString(51, QChar(0x5907)), "0"},
         "备注内容太长，请重新输入！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const int lines = logLines();
        const Answer a = simple(OA_Checkingin, c.request);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message)) << fx->errorLogLines().join('\n').toStdString();
        EXPECT_EQ(logLines(), lines);
    }
    EXPECT_EQ(count("select count(*) from oa_checkingindetail where staffid=?", {staff}), 0);
    EXPECT_EQ(
        count("select count(*) from oa_checkingindetail where staffid=? and billstate=0 and empid is null", {other}),
        1);
    EXPECT_EQ(count("select count(*) from oa_checkingin_pwdfail"), 0);
    EXPECT_TRUE(passwords::verify(storedPassword(other), "right").ok);

    // What fits is taken: 25 Chinese characters sign where no password was ever set.
    EXPECT_EQ(sign(0, staff, QString(25, QChar(0x4E2D))).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    actAs(operatorWith({"2400303"}));
    EXPECT_EQ(simple(OA_Checkingin, {"2", row, absence, "50", QString(50, QChar(0x5907)), "0"}).status, S_OK_)
        << fx->errorLogLines().join('\n').toStdString();
}

TEST_P(AttendanceTest, WrongPasswordsAreCountedInTheAccountSetForEveryProcess)
{
    const qint64 staff = attendee("甲", passwords::hash("right"));
    auto stored = [&] {
        return acc().query("select failures, blockeduntil from oa_checkingin_pwdfail where failkey like ?",
                           {QString::number(staff) + "|%"});
    };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(sign(0, staff, "wrong").result[0], QStringLiteral("考勤密码错误！"));
    EXPECT_EQ(simple(OA_Checkingin, {"4", QString::number(staff), "right", "new"}).result[0],
              QStringLiteral("密码错误次数过多，请稍后再试！"));
    RowPacket r = stored();
    ASSERT_EQ(r.rows.size(), 1) << "the refused sign kept its count";
    EXPECT_EQ(r.rows[0][0].toInt(), 5);
    EXPECT_GT(r.rows[0][1].toLongLong(), fx->clock().now().toMSecsSinceEpoch());
    EXPECT_EQ(count("select count(*) from oa_checkingindetail"), 0);
    EXPECT_EQ(count("select count(*) from xt_oplog where logflag=25"), 0);

    // What another process stored binds this one: lifted there, lifted here.
    acc().exec("update oa_checkingin_pwdfail set blockeduntil=0, lastfailure=0");
    EXPECT_EQ(sign(0, staff, "right").status, S_OK_);
    EXPECT_TRUE(stored().rows.isEmpty()) << "a right password clears the count";
}

TEST_P(AttendanceTest, PreparationOpensMissedWorkdaysOnce)
{
    const qint64 a = attendee("甲"), b = attendee("乙");
    const qint64 out = attendee("丙");
    acc().exec("update aa_staff set checkingin=0 where staffid=?", {out});
    // Tuesday a signed on without signing off.
    at(kWednesday.addDays(-1), QTime(9, 0));
    ASSERT_EQ(sign(0, a).status, S_OK_);

    // Every staff member in use and in attendance (the fixture's operator among them).
    const qint64 staff = count("select count(*) from aa_staff where useflag=0 and checkingin=1");
    // The first run prepares yesterday only.
    at(kWednesday, QTime(8, 0));
    ASSERT_EQ(simple(OA_Checkingin, {"0", "0", "0", ""}).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(count("select count(*) from oa_checkingindetail where billstate=0"), staff);
    EXPECT_EQ(dayRow(b, kWednesday.addDays(-1)).rows.size(), 1);

    // Next Tuesday: Wednesday to Monday are past; Saturday and Sunday are no workdays.
    at(kWednesday.addDays(6), QTime(8, 0));
    ASSERT_EQ(simple(OA_Checkingin, {"0", "0", "0", ""}).status, S_OK_);
    const qint64 rows = count("select count(*) from oa_checkingindetail");
    EXPECT_EQ(rows, staff + staff * 4);
    EXPECT_EQ(dayRow(b, kWednesday.addDays(3)).rows.size(), 0);
    EXPECT_EQ(count("select count(*) from oa_checkingindetail where staffid=?", {out}), 0);
    ASSERT_EQ(simple(OA_Checkingin, {"0", "0", "0", ""}).status, S_OK_);
    EXPECT_EQ(count("select count(*) from oa_checkingindetail"), rows) << "a second run changes nothing";
}

// The server's clock once ran months ahead (the desk opened then prepared days up to
// its false yesterday) and was set right: the days after it are prepared again from
// yesterday on, so that a staff member absent on them is absent, not forgotten until
// the false day comes round.
TEST_P(AttendanceTest, PreparationGoesOnAfterTheClockWasSetBack)
{
    const qint64 staff = attendee("甲");
    at(kWednesday.addDays(-1), QTime(8, 0));
    ASSERT_EQ(simple(OA_Checkingin, {"0", "0", "0", ""}).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    at(QDate(2027, 6, 1), QTime(8, 0)); // the clock ahead
    ASSERT_EQ(simple(OA_Checkingin, {"0", "0", "0", ""}).status, S_OK_);
    acc().exec("delete from oa_checkingindetail where billdate>?", {QDateTime(kWednesday, QTime(0, 0))});

    // Set right: Wednesday, a workday, passes without a sign of his; Thursday the desk opens.
    at(kWednesday.addDays(1), QTime(8, 0));
    ASSERT_EQ(simple(OA_Checkingin, {"0", "0", "0", ""}).status, S_OK_);
    RowPacket r = dayRow(staff);
    ASSERT_EQ(r.rows.size(), 1) << "Wednesday's absence prepared";
    EXPECT_EQ(r.value(0, "billstate").toInt(), 0);
    // And so on, the next day.
    at(kWednesday.addDays(2), QTime(8, 0));
    ASSERT_EQ(simple(OA_Checkingin, {"0", "0", "0", ""}).status, S_OK_);
    EXPECT_EQ(dayRow(staff, kWednesday.addDays(1)).rows.size(), 1);
}

TEST_P(AttendanceTest, OnlyOpenRowsAreApprovedOrDeletedWithTheirRights)
{
    const qint64 staff = attendee("甲");
    at(kWednesday, QTime(9, 20));
    ASSERT_EQ(sign(0, staff).status, S_OK_);
    at(kWednesday.addDays(1), QTime(8, 0));
    ASSERT_EQ(sign(0, staff).status, S_OK_);
    const QString wed = acc().scalar("select checkingindetailid from oa_checkingindetail where billdate=?",
                                     {QDateTime(kWednesday, QTime(0, 0))}).toString();
    const QString thu = acc().scalar("select checkingindetailid from oa_checkingindetail where billdate=?",
                                     {QDateTime(kWednesday.addDays(1), QTime(0, 0))}).toString();
    const QString absence = acc().scalar("select checkingin_absenceid from oa_checkingin_absence").toString();

    // Refused: no right, an unknown type, a negative amount.
    actAs(operatorWith({"2400305"}));
    Answer a = simple(OA_Checkingin, {"2", wed, absence, "50", "", "0"});
    EXPECT_EQ(a.result[0], QStringLiteral("您没有此项权限，请联系管理员！"));
    const qint64 reviewer = operatorWith({"2400302", "2400303"});
    actAs(reviewer);
    EXPECT_EQ(simple(OA_Checkingin, {"3", thu, "0"}).result[0], QStringLiteral("您没有此项权限，请联系管理员！"));
    EXPECT_EQ(simple(OA_Checkingin, {"2", wed, "9999", "50", "", "0"}).result[0], QStringLiteral("缺勤类别不存在！"));
    EXPECT_EQ(simple(OA_Checkingin, {"2", wed, absence, "-1", "", "0"}).result[0], QStringLiteral("扣款金额不能为负数！"));
    // Nor does the reviewer approve his own row, whatever operator the request names.
    const QString own = QString::number(acc().insert("insert into oa_checkingindetail (billdate, staffid, billstate) "
                                                     "values (?, ?, 0)",
                                                     {QDateTime(kWednesday, QTime(0, 0)), reviewer}, "checkingindetailid"));
    a = simple(OA_Checkingin, {"2", own, absence, "0", "", "1"});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result[0], QStringLiteral("不能审核自己的考勤记录！"));
    EXPECT_EQ(count("select count(*) from oa_checkingindetail where checkingindetailid=? and billstate=0 "
                    "and empid is null",
                    {own}),
              1);

    a = simple(OA_Checkingin, {"2", wed, absence, "50", "迟到'太久", "0"});
    ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    const RowPacket r = query(122, QStringLiteral("a.checkingindetailid=%1").arg(wed));
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.value(0, "billstate").toInt(), 1);
    EXPECT_EQ(r.value(0, "empid").toLongLong(), reviewer);
    EXPECT_EQ(r.value(0, "remark").toString(), QStringLiteral("迟到'太久"));
    EXPECT_EQ(r.value(0, "by_absence").toString(), QStringLiteral("事假"));
    EXPECT_DOUBLE_EQ(r.value(0, "by_totalamount").toDouble(), 20 + 50);
    EXPECT_EQ(simple(OA_Checkingin, {"2", wed, absence, "10", "", "0"}).result[0],
              QStringLiteral("该考勤记录已审核或已删除！"));

    // Nor does one who may delete rows delete his own open row, which would then never be
    // deducted.
    const qint64 deleter = operatorWith({"2400305"});
    actAs(deleter);
    const QString mine =
        QString::number(acc().insert("insert into oa_checkingindetail (billdate, staffid, billstate) "
                                     "values (?, ?, 0)",
                                     {QDateTime(kWednesday, QTime(0, 0)), deleter}, "checkingindetailid"));
    a = simple(OA_Checkingin, {"3", mine, "0"});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result[0], QStringLiteral("不能删除自己的考勤记录！"));
    EXPECT_EQ(count("select count(*) from oa_checkingindetail where checkingindetailid=?", {mine}), 1);
    EXPECT_EQ(simple(OA_Checkingin, {"3", wed, "0"}).result[0], QStringLiteral("该考勤记录已审核或已删除！"));
    EXPECT_EQ(simple(OA_Checkingin, {"3", thu, "0"}).status, S_OK_);
    EXPECT_EQ(count("select count(*) from oa_checkingindetail where staffid=?", {staff}), 1);
    // Rows are written by the rules only.
    EXPECT_EQ(simple(AA_Update1, {"oa_checkingindetail", "billstate=0", "checkingindetailid=" + wed, "checkingindetailid<0",
                                  "checkingindetailid=" + wed, "0"})
                  .status,
              E_FAIL_);
}

// An approved row is its reviewer's: a later sign that brings it a lateness or
// early-leave deduction other than the one approved opens it for review again, so that
// no deduction reaches the month's salary unreviewed (a row approved in the morning took
// the afternoon's early leave as approved). A sign that leaves the deductions as they
// were, or takes them away, keeps the approval.
TEST_P(AttendanceTest, ASignChangingAnApprovedRowsDeductionOpensItAgain)
{
    const QString absence = acc().scalar("select checkingin_absenceid from oa_checkingin_absence").toString();
    const qint64 reviewer = operatorWith({"2400202", "2400303"});
    struct Sign {
        int kind;
        QTime at;
    };
    const struct {
        const char *what;
        std::vector<Sign> before, after; // the signs before and after the approval
        double late, early;
        int state;
    } cases[] = {
        {"late, approved, off on time", {{0, QTime(9, 20)}}, {{1, QTime(17, 0)}}, 20, 0, 1},
        {"late, approved, off early", {{0, QTime(9, 20)}}, {{1, QTime(16, 30)}}, 20, 15, 0},
        {"early, approved, off early again", {{0, QTime(9, 0)}, {1, QTime(16, 30)}}, {{1, QTime(16, 40)}}, 0, 15, 1},
        {"early, approved, off on time", {{0, QTime(9, 0)}, {1, QTime(16, 30)}}, {{1, QTime(17, 10)}}, 0, 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 staff = attendee(QString::fromUtf8(c.what));
        actAs(1, true);
        for (const Sign &s : c.before) {
            at(kWednesday, s.at);
            ASSERT_EQ(sign(s.kind, staff).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        }
        const QString row =
            acc().scalar("select checkingindetailid from oa_checkingindetail where staffid=?", {staff}).toString();
        actAs(reviewer);
        ASSERT_EQ(simple(OA_Checkingin, {"2", row, absence, "0", "", "0"}).status, S_OK_)
            << fx->errorLogLines().join('\n').toStdString();
        actAs(1, true);
        for (const Sign &s : c.after) {
            at(kWednesday, s.at);
            ASSERT_EQ(sign(s.kind, staff).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        }
        const RowPacket r = dayRow(staff);
        ASSERT_EQ(r.rows.size(), 1);
        EXPECT_DOUBLE_EQ(r.value(0, "lateamount1").toDouble(), c.late);
        EXPECT_DOUBLE_EQ(r.value(0, "lateamount2").toDouble(), c.early);
        EXPECT_EQ(r.value(0, "billstate").toInt(), c.state);
        if (c.state == 0) {
            // Open again, the row is reviewed again.
            actAs(reviewer);
            EXPECT_EQ(simple(OA_Checkingin, {"2", row, absence, "0", "", "0"}).status, S_OK_);
            EXPECT_EQ(dayRow(staff).value(0, "billstate").toInt(), 1);
        }
    }
}

// The deduction an approval sets is a money figure: kept to the cent on both backends
// (SQLite kept 12.345 as typed where PostgreSQL rounded it) and refused when no
// stored figure holds it (SQLite stored 1e20, PostgreSQL failed with an error-log line).
TEST_P(AttendanceTest, AnApprovedDeductionIsKeptToTheCent)
{
    const QString absence = acc().scalar("select checkingin_absenceid from oa_checkingin_absence").toString();
    actAs(operatorWith({"2400303"}));
    const struct {
        const char *typed;
        const char *message; // empty: approved
        double stored;
    } cases[] = {
        {"12.345", "", 12.35},
        {"0.1", "", 0.1},
        {"99999999999999.99", "", 99999999999999.99},
        {"100000000000000", "扣款金额太大！", 0},
        {"1e20", "扣款金额太大！", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const qint64 staff = attendee(QString::fromLatin1(c.typed));
        const QString row = QString::number(
            acc().insert("insert into oa_checkingindetail (billdate, staffid, billstate) values (?, ?, 0)",
                         {QDateTime(kWednesday, QTime(0, 0)), staff}, "checkingindetailid"));
        const int lines = logLines();
        const Answer a = simple(OA_Checkingin, {"2", row, absence, QString::fromLatin1(c.typed), "", "0"});
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
        EXPECT_EQ(logLines(), lines) << fx->errorLogLines().join('\n').toStdString();
        const RowPacket r =
            acc().query("select billstate, absenceamount from oa_checkingindetail where checkingindetailid = ?", {row});
        ASSERT_EQ(r.rows.size(), 1);
        EXPECT_EQ(r.rows[0].value(0).toInt(), *c.message ? 0 : 1);
        EXPECT_DOUBLE_EQ(r.rows[0].value(1).toDouble(), c.stored);
    }
}

TEST_P(AttendanceTest, SettingsTablesKeepTheirValues)
{
    acc().exec("delete from oa_checkingin_time where week=4");
    const struct {
        QStringList request;
        bool saved;
    } cases[] = {
        {{"oa_checkingin_time", "week,starttime,endtime", "4,'22:00:00','06:00:00'", "", "", "checkingin_timeid"}, false},
        {{"oa_checkingin_time", "week,starttime,endtime", "0,'08:00:00','16:00:00'", "", "", "checkingin_timeid"}, false},
        {{"oa_checkingin_time", "week,starttime,endtime", "7,'08:00:00','16:00:00'", "", "", "checkingin_timeid"}, false},
        {{"oa_checkingin_time", "week,starttime,endtime", "4,'08:00:00','16:00:00'", "", "", "checkingin_timeid"}, true},
        {{"oa_checkingin_late", "typeflag,startmin,endmin,amount", "0,10,5,1", "", "", "checkingin_lateid"}, false},
        {{"oa_checkingin_late", "typeflag,startmin,endmin,amount", "0,10,10,1", "", "", "checkingin_lateid"}, true},
        {{"oa_checkingin_late", "typeflag,startmin,endmin,amount", "1,0,10,-1", "", "", "checkingin_lateid"}, false},
        {{"oa_checkingin_absence", "name,amount", "'病假',-5", "", "", "checkingin_absenceid"}, false},
        {{"oa_checkingin_absence", "name,amount", "'病假',0", "", "", "checkingin_absenceid"}, true},
        // Absence types may share a name (another 事假 with its own deduction).
        {{"oa_checkingin_absence", "name,amount", "'事假',80", "", "", "checkingin_absenceid"}, true},
        // Names and remarks within their bytes, a Chinese character counting two.
        {{"oa_checkingin_absence", "name", "'" + QString(25, QChar(0x5047)) + "'", "", "", "checkingin_absenceid"}, true},
        {{"oa_checkingin_absence", "name", "'" + QString(26, QChar(0x5047)) + "'", "", "", "checkingin_absenceid"}, false},
        {{"oa_checkingin_absence", "name,remark", "'丧假','" + QString(51, QChar(0x5907)) + "'", "", "",
          "checkingin_absenceid"},
         false},
        {{"oa_checkingin_late", "typeflag,startmin,endmin,amount,remark", "1,0,10,1,'" + QString(101, QChar('r')) + "'",
          "", "", "checkingin_lateid"},
         false},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(++n);
        EXPECT_EQ(simple(AA_Insert1, c.request).status, c.saved ? S_OK_ : E_FAIL_)
            << fx->errorLogLines().join('\n').toStdString();
    }
    // Times of day of the 24-hour clock only.
    for (const char *times : {"'99:99:99','99:99:99'", "'08:00:00','24:00:00'"}) {
        SCOPED_TRACE(times);
        const Answer a = simple(AA_Insert1, {"oa_checkingin_time", "week,starttime,endtime",
                                             QStringLiteral("5,%1").arg(times), "", "", "checkingin_timeid"});
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result[0], QStringLiteral("时间格式不正确，请输入 hh:mm:ss！"));
    }
    EXPECT_EQ(count("select count(*) from oa_checkingin_time"), 5);
    EXPECT_EQ(count("select count(*) from oa_checkingin_absence where name='事假'"), 2);
    EXPECT_EQ(count("select count(*) from oa_checkingin_absence"), 4);
    EXPECT_EQ(simple(AA_Update1, {"oa_checkingin_time", "remark='" + QString(51, QChar(0x5907)) + "'", "week=0",
                                  "week<0", "week=0", "0"})
                  .result[0],
              QStringLiteral("备注内容太长，请重新输入！"));
    EXPECT_EQ(simple(AA_Update1, {"oa_checkingin_absence", "name='事假'", "name='病假'", "checkingin_absenceid<0",
                                  "name='病假'", "0"})
                  .status,
              S_OK_)
        << "a type renamed to a name in use";
    // A change cannot get round the checks either.
    EXPECT_EQ(simple(AA_Update1, {"oa_checkingin_time", "starttime='18:00:00'", "week=4", "week<0", "week=4", "0"}).status,
              E_FAIL_);
    EXPECT_EQ(
        simple(AA_Update1, {"oa_checkingin_time", "endtime='17:61:00'", "week=4", "week<0", "week=4", "0"}).result[0],
        QStringLiteral("时间格式不正确，请输入 hh:mm:ss！"));
    // Weekday 6 reads 星期天 in the list.
    acc().exec("insert into oa_checkingin_time (week, starttime, endtime) values (6, '10:00:00', '12:00:00')");
    const RowPacket weeks = query(119, " ");
    EXPECT_EQ(weeks.value(weeks.rows.size() - 1, "by_week").toString(), QStringLiteral("星期天"));

    // Of the commission and reward lines only hand reward lines are deleted.
    const qint64 staff = attendee("甲");
    const qint64 order = acc().insert("insert into aa_dispatchdetail (billtype, referbilltype, referbillid, staffid, amount) "
                                      "values (0, 2, 7, ?, 30)",
                                      {staff}, "dispatchdetailid");
    const qint64 hand = acc().insert("insert into aa_dispatchdetail (billtype, referbilltype, staffid, amount) "
                                     "values (1, 20, ?, 30)",
                                     {staff}, "dispatchdetailid");
    Answer a = simple(AA_Delete1, {"aa_dispatchdetail", QStringLiteral("dispatchdetailid=%1").arg(order)});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result[0], QStringLiteral("该明细属于业务单据，不能删除！"));
    EXPECT_EQ(simple(AA_Delete1, {"aa_dispatchdetail", QStringLiteral("dispatchdetailid=%1").arg(hand)}).status, S_OK_);
    EXPECT_EQ(count("select count(*) from aa_dispatchdetail"), 1);
}

// A band names whole minutes, as the lateness is counted: a fraction (5.5) would leave
// the lateness of the sixth minute between two bands. Refused by an insert and by a
// change alike, in the editor's words, nothing written and no error-log line.
TEST_P(AttendanceTest, BandsTakeWholeMinutesOnly)
{
    const QString band = simple(AA_Insert1, {"oa_checkingin_late", "typeflag,startmin,endmin,amount", "0,40,50,30", "",
                                             "", "checkingin_lateid"})
                             .result.value(1);
    ASSERT_GT(band.toInt(), 0);
    const QString own = "checkingin_lateid=" + band;
    const struct {
        const char *what;
        int method;
        QStringList request;
        const char *message;
    } cases[] = {
        {"a start of 5.5",
         AA_Insert1,
         {"oa_checkingin_late", "typeflag,startmin,endmin,amount", "0,5.5,10,1", "", "", "checkingin_lateid"},
         "起始分钟应为整数！"},
        {"an end of 10.25",
         AA_Insert1,
         {"oa_checkingin_late", "typeflag,startmin,endmin,amount", "1,5,10.25,1", "", "", "checkingin_lateid"},
         "截止分钟应为整数！"},
        {"a start changed to 40.5",
         AA_Update1,
         {"oa_checkingin_late", "startmin=40.5", own, "", own, "0"},
         "起始分钟应为整数！"},
        {"an end changed to 49.99",
         AA_Update1,
         {"oa_checkingin_late", "endmin='49.99'", own, "", own, "0"},
         "截止分钟应为整数！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const int lines = logLines();
        const Answer a = simple(c.method, c.request);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message)) << fx->errorLogLines().join('\n').toStdString();
        EXPECT_EQ(logLines(), lines);
        EXPECT_EQ(count("select count(*) from oa_checkingin_late"), 4);
        EXPECT_EQ(count("select count(*) from oa_checkingin_late where startmin=40 and endmin=50"), 1);
    }
    EXPECT_EQ(simple(AA_Update1, {"oa_checkingin_late", "startmin=41.00,endmin=49", own, "", own, "0"}).status, S_OK_)
        << "a whole minute written with places";
}

TEST_P(AttendanceTest, TheMonthsSalaryRowsAndTheirFigures)
{
    const qint64 staff = attendee("甲");
    acc().exec("update aa_staff set absepay=3000, subsidy=200, salaryaccount='6222' where staffid=?", {staff});
    const QDateTime inMonth(QDate(2026, 11, 30), QTime(18, 0)), nextMonth(QDate(2026, 12, 1), QTime(0, 0));
    for (const auto &[type, amount, when] : {std::tuple{0, 500.0, inMonth}, std::tuple{1, 100.0, inMonth},
                                             std::tuple{1, -50.0, inMonth}, std::tuple{0, 999.0, nextMonth}})
        acc().exec("insert into aa_dispatchdetail (billtype, referbilltype, staffid, amount, billdate) "
                   "values (?, 20, ?, ?, ?)",
                   {type, staff, amount, when});
    acc().exec("insert into oa_checkingindetail (billdate, staffid, lateamount1, absenceamount, billstate) values "
               "(?, ?, 10, 20, 1), (?, ?, 99, 0, 0)",
               {QDateTime(QDate(2026, 11, 3), QTime(0, 0)), staff, QDateTime(QDate(2026, 11, 4), QTime(0, 0)), staff});

    QVariantList november{2026, 11};
    ASSERT_EQ(fx->call(OA_CreateSalary, november).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    const QString id = acc().scalar("select salaryid from oa_salary where staffid=?", {staff}).toString();
    ASSERT_EQ(simple(AA_Update1, {"oa_salary", "otheramount=20,remark='扣''款'", "salaryid=" + id, "salaryid<0",
                                  "salaryid=" + id, "0"})
                  .status,
              S_OK_)
        << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(simple(AA_Update1, {"oa_salary", "absepay=9999", "salaryid=" + id, "salaryid<0", "salaryid=" + id, "0"})
                  .status,
              E_FAIL_);
    // The remark within its 100 bytes, a Chinese character counting two.
    const Answer wide = simple(AA_Update1, {"oa_salary", "remark='" + QString(51, QChar(0x5907)) + "'",
                                            "salaryid=" + id, "salaryid<0", "salaryid=" + id, "0"});
    EXPECT_EQ(wide.status, E_FAIL_);
    EXPECT_EQ(wide.result[0], QStringLiteral("备注内容太长，请重新输入！"));
    EXPECT_EQ(simple(AA_Update1, {"oa_salary", "remark='" + QString(50, QChar(0x5907)) + "'", "salaryid=" + id,
                                  "salaryid<0", "salaryid=" + id, "0"})
                  .status,
              S_OK_);
    ASSERT_EQ(
        simple(AA_Update1, {"oa_salary", "remark='扣''款'", "salaryid=" + id, "salaryid<0", "salaryid=" + id, "0"})
            .status,
        S_OK_);

    // A rerun refreshes the staff figures and keeps what was typed.
    acc().exec("update aa_staff set subsidy=200 where staffid=?", {staff});
    november = {2026, 11};
    ASSERT_EQ(fx->call(OA_CreateSalary, november).status, S_OK_);
    EXPECT_EQ(count("select count(*) from oa_salary where iyear=2026 and imonth=11 and staffid=?", {staff}), 1);

    const RowPacket r = query(127, QStringLiteral("a.iyear=2026 and a.imonth=11 and a.staffid=%1").arg(staff));
    ASSERT_EQ(r.rows.size(), 1);
    auto f = [&](const char *name) { return r.value(0, QString::fromLatin1(name)).toDouble(); };
    EXPECT_DOUBLE_EQ(f("by_dispatchamt"), 500);
    EXPECT_DOUBLE_EQ(f("by_awardamt"), 100);
    EXPECT_DOUBLE_EQ(f("by_fineamt"), 50);
    EXPECT_DOUBLE_EQ(f("by_checkinginamt"), 30);
    EXPECT_EQ(r.value(0, "remark").toString(), QStringLiteral("扣'款"));
    EXPECT_EQ(r.value(0, "by_salaryaccount").toString(), QStringLiteral("6222"));
    const double payable = f("absepay") + f("subsidy") + f("by_dispatchamt") + f("by_awardamt") - f("by_fineamt") -
                           f("by_checkinginamt") - f("otheramount");
    EXPECT_DOUBLE_EQ(payable, 3700);

    // A month outside the sheet's years, and an operator without the right, are refused.
    QVariantList early{1997, 5}, october{2026, 10};
    EXPECT_EQ(fx->call(OA_CreateSalary, early).status, E_FAIL_);
    actAs(operatorWith({"2401802"}));
    EXPECT_EQ(fx->call(OA_CreateSalary, october).status, E_FAIL_);
    EXPECT_EQ(count("select count(*) from oa_salary where imonth=10"), 0);
}

// Two clerks on one salary row: the second saves what his sheet showed before the first
// saved, naming the version he read, and is refused, the first clerk's other deduction
// kept; read again, his save goes through. Making the month again raises no version of
// a row it leaves as it was, and raises it where the base pay changed. A save naming no
// version saves as before.
TEST_P(AttendanceTest, ASalaryRowSavedSinceItWasReadIsNotSavedOver)
{
    const qint64 staff = attendee("甲");
    acc().exec("update aa_staff set absepay=3000 where staffid=?", {staff});
    QVariantList november{2026, 11};
    ASSERT_EQ(fx->call(OA_CreateSalary, november).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    const auto read = [&] {
        const RowPacket r = query(127, QStringLiteral("a.iyear=2026 and a.imonth=11 and a.staffid=%1").arg(staff));
        EXPECT_EQ(r.rows.size(), 1);
        return r;
    };
    const RowPacket first = read();
    const QString id = first.value(0, "salaryid").toString(), version = first.value(0, "billversion").toString();
    ASSERT_FALSE(version.isEmpty());
    const auto save = [&](const QString &set, const QString &v) {
        QStringList request{"oa_salary", set, "salaryid=" + id, "salaryid<0", "salaryid=" + id, "0"};
        if (!v.isNull())
            request << ""
                    << ""
                    << ""
                    << ""
                    << "" << v;
        return simple(AA_Update1, request);
    };
    const Answer a = save("otheramount=20,remark=''", version);
    ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    const int lines = logLines();
    const Answer b = save("otheramount=0,remark='乙的备注'", version);
    EXPECT_EQ(b.status, E_FAIL_);
    EXPECT_EQ(b.result.value(0), QStringLiteral("单据已被修改，请刷新后重试！"));
    EXPECT_EQ(logLines(), lines);
    RowPacket r = read();
    EXPECT_DOUBLE_EQ(r.value(0, "otheramount").toDouble(), 20);
    EXPECT_EQ(r.value(0, "remark").toString(), QString());
    EXPECT_EQ(r.value(0, "billversion").toString(), a.result.value(1));
    ASSERT_EQ(save("otheramount=20,remark='乙的备注'", a.result.value(1)).status, S_OK_);

    const QString saved = read().value(0, "billversion").toString();
    november = {2026, 11};
    ASSERT_EQ(fx->call(OA_CreateSalary, november).status, S_OK_);
    EXPECT_EQ(read().value(0, "billversion").toString(), saved) << "made again, the row as it was";
    acc().exec("update aa_staff set absepay=3200 where staffid=?", {staff});
    november = {2026, 11};
    ASSERT_EQ(fx->call(OA_CreateSalary, november).status, S_OK_);
    EXPECT_NE(read().value(0, "billversion").toString(), saved) << "made again with another base pay";
    EXPECT_EQ(save("otheramount=5,remark=''", saved).status, E_FAIL_);
    ASSERT_EQ(save("otheramount=5,remark=''", QString()).status, S_OK_);
    r = read();
    EXPECT_DOUBLE_EQ(r.value(0, "otheramount").toDouble(), 5);
    EXPECT_DOUBLE_EQ(r.value(0, "absepay").toDouble(), 3200);
}

// The salary rows and the commission and reward lines go only to the operators whom
// their lists are open to: a crafted request of anyone else is refused, with no rows and
// nothing in the error log; the commission lines go to the holders of their list's
// right, the reward lines to those of theirs. The attendance rows, which the daily
// sign-in shows, stay open to every operator.
TEST_P(AttendanceTest, SalaryAndLineQueriesAnswerOnlyTheHoldersOfTheirListsRights)
{
    const qint64 staff = attendee("甲");
    salaryLineAndSign(staff);
    acc().exec("insert into aa_dispatchdetail (billtype, referbilltype, staffid, amount, billdate) "
               "values (0, 2, ?, 40, ?)",
               {staff, QDateTime(QDate(2026, 11, 3), QTime(0, 0))});
    const struct {
        int number;
        const char *paged;
        QStringList codes;
        bool administrator, served;
        int rows = 1;
    } cases[] = {
        {127, "0", {}, false, false},
        {127, "0", {"2401803", "2401804", "2401502"}, false, false},
        {127, "0", {"2401802"}, false, true},
        {127, "0", {}, true, true},
        {126, "1", {}, false, false},
        {126, "1", {"2401802"}, false, false},
        {126, "1", {"2401502"}, false, true},
        {126, "1", {"2401602"}, false, true},
        {126, "1", {"2401502", "2401602"}, false, true, 2},
        {126, "1", {}, true, true, 2},
        // The attendance rows: for the sign-in window's today list, the approval list and
        // the two reports (they went to any operator, their deductions and remarks with them).
        {122, "1", {}, false, false},
        {122, "1", {"2401802", "2400303", "2400305"}, false, false},
        // The sign-in right alone reads the server's day only (the row is of November).
        {122, "1", {"2400202"}, false, true, 0},
        {122, "1", {"2400302"}, false, true},
        {122, "1", {"2400402"}, false, true},
        {122, "1", {"2401702"}, false, true},
        {122, "1", {}, true, true},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(++n);
        actAs(operatorWith(c.codes), c.administrator);
        expectListServed(QString::fromLatin1(c.paged), c.number, "", c.served, c.rows);
        if (c.served && c.number == 126 && c.rows == 1 && !fx->session().queryClt.rows.isEmpty())
            EXPECT_EQ(fx->session().queryClt.value(0, "billtype").toInt(),
                      c.codes.contains(QStringLiteral("2401502")) ? 0 : 1);
    }
}

// The sign-in window lists the day's attendance: an operator who holds its right alone
// reads the rows of the server's day of the call, whatever his condition names, paged or
// not, and the next day that day's; the rights of the approval list and the two reports
// open every day's rows, as they do to administrators.
TEST_P(AttendanceTest, TheSignInRightAloneReadsTheServersDayOfAttendance)
{
    const qint64 staff = attendee("甲");
    for (int d = 15; d <= 17; ++d)
        acc().exec("insert into oa_checkingindetail (billdate, staffid, billstate) values (?, ?, 0)",
                   {QDateTime(QDate(2026, 12, d), QTime(0, 0)), staff});
    const auto days = [&](const char *paged, const QString &condition) {
        const Answer a = simple(AA_Query, {paged, "0", "122", "1", condition});
        EXPECT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        QStringList out;
        const RowPacket &rows = fx->session().queryClt;
        for (int r = 0; r < rows.rows.size(); ++r)
            out << rows.value(r, "billdate").toDateTime().date().toString(Qt::ISODate);
        if (QString::fromLatin1(paged) == "1")
            EXPECT_EQ(a.result.value(1).toLongLong(), out.size()) << "the record count";
        return out;
    };
    const QString all = QStringLiteral(" a.staffid=%1").arg(staff);
    const QString before = all + " and a.billdate < '2026-12-16'";
    const QStringList every{"2026-12-15", "2026-12-16", "2026-12-17"};
    const struct {
        QStringList codes;
        bool administrator;
        QString condition;
        QStringList seen;
    } cases[] = {
        {{"2400202"}, false, all, {"2026-12-16"}},
        {{"2400202"}, false, before, {}},
        {{"2400202"}, false, "", {"2026-12-16"}},
        {{"2400202", "2400302"}, false, all, every},
        {{"2400202", "2400402"}, false, all, every},
        {{"2401702"}, false, all, every},
        {{"2400202"}, true, all, every},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(++n);
        actAs(operatorWith(c.codes), c.administrator);
        EXPECT_EQ(days("0", c.condition), c.seen);
        EXPECT_EQ(days("1", c.condition), c.seen);
    }
    // The next day, nothing written meanwhile: the day's row, and its count, are the next day's.
    actAs(operatorWith({"2400202"}));
    EXPECT_EQ(days("1", all), QStringList{"2026-12-16"});
    at(kWednesday.addDays(1), QTime(8, 0));
    EXPECT_EQ(days("1", all), QStringList{"2026-12-17"});
    EXPECT_EQ(days("0", all), QStringList{"2026-12-17"});
}

// A condition sent to an open list reads the salary rows or the commission and reward
// lines in a subquery no further than their own lists would answer them: for anyone
// but their holders it is refused as those lists are, with no rows and nothing in the
// error log, whatever the subquery's form.
TEST_P(AttendanceTest, ASubqueryOfAnOpenListReadsTheClosedListsTablesOnlyForTheirHolders)
{
    const qint64 staff = attendee("甲");
    salaryLineAndSign(staff);
    const QString salary = " and a.staffid in (select staffid from oa_salary where absepay > 2000)";
    const QString salaryCount = " and (select count(*) from oa_salary x where x.staffid = a.staffid) > 0";
    const QString salaryJoined = " and exists (select 1 from aa_staff s left join oa_salary y on y.staffid = s.staffid "
                                 "where s.staffid = a.staffid and y.absepay > 2000)";
    const QString lines =
        " and exists (select 1 from aa_dispatchdetail d where d.staffid = a.staffid and d.amount > 50)";
    const struct {
        QString condition;
        QStringList codes;
        bool administrator, served;
    } cases[] = {
        {salary, {}, false, false},
        {salary, {"2401502", "2401602"}, false, false},
        {salary, {"2401802"}, false, true},
        {salary, {}, true, true},
        {salaryCount, {}, false, false},
        {salaryCount, {"2401802"}, false, true},
        {salaryJoined, {}, false, false},
        {salaryJoined, {"2401802"}, false, true},
        {lines, {}, false, false},
        {lines, {"2401802"}, false, false},
        {lines, {"2401502"}, false, true},
        {lines, {"2401602"}, false, true},
        {lines, {}, true, true},
        // Tables no closed list has as its own stay open.
        {" and exists (select 1 from aa_staff s where s.staffid = a.staffid)", {}, false, true},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(++n);
        // The attendance rows' own list is open to him (考勤汇总).
        actAs(operatorWith(c.codes + QStringList{"2400402"}), c.administrator);
        expectListServed("1", 122, c.condition, c.served);
    }
}

// A month's sheet holds the staff employed in it: not one who joined after the month
// (a sheet made again later took in each member who had joined since, with his base
// pay) nor one who had left before it. An entry or leave date within the month, or
// none, counts as employed. One marked as left (离职) who left within the month is paid
// for it: the month is made after its end, when he was marked already, and his sheet
// row, with the month's commission, was missing. One marked as left without a leave
// date is not taken in.
TEST_P(AttendanceTest, TheMonthsSheetHoldsTheStaffEmployedInIt)
{
    const auto day = [](int month, int d) { return QVariant(QDateTime(QDate(2026, month, d), QTime(0, 0))); };
    const struct {
        const char *name;
        QVariant entry, leave;
        int left; // useflag
        bool listed;
    } cases[] = {
        {"无日期", {}, {}, 0, true},
        {"月内入职", day(11, 30), {}, 0, true},
        {"月后入职", day(12, 1), {}, 0, false},
        {"月内离职", day(1, 5), day(11, 1), 0, true},
        {"月前离职", day(1, 5), day(10, 31), 0, false},
        {"月内离职已停用", day(1, 5), day(11, 15), 1, true},
        {"月后离职已停用", day(1, 5), day(12, 2), 1, true},
        {"月前离职已停用", day(1, 5), day(10, 31), 1, false},
        {"已停用无离职日期", day(1, 5), {}, 1, false},
    };
    // The month was made before these members were entered, and is made again for each.
    QVariantList november{2026, 11};
    ASSERT_EQ(fx->call(OA_CreateSalary, november).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 staff = attendee(QString::fromUtf8(c.name));
        acc().exec("update aa_staff set absepay=3000, entrydate=?, leavedate=?, useflag=? where staffid=?",
                   {c.entry, c.leave, c.left, staff});
        acc().exec("insert into aa_dispatchdetail (billtype, referbilltype, staffid, amount, billdate) "
                   "values (0, 20, ?, 500, ?)",
                   {staff, day(11, 1)});
        november = {2026, 11};
        ASSERT_EQ(fx->call(OA_CreateSalary, november).status, S_OK_);
        EXPECT_EQ(count("select count(*) from oa_salary where iyear=2026 and imonth=11 and staffid=?", {staff}),
                  c.listed ? 1 : 0);
        const RowPacket r = query(127, QStringLiteral("a.iyear=2026 and a.imonth=11 and a.staffid=%1").arg(staff));
        ASSERT_EQ(r.rows.size(), c.listed ? 1 : 0);
        if (c.listed) {
            EXPECT_DOUBLE_EQ(r.value(0, "absepay").toDouble(), 3000);
            EXPECT_DOUBLE_EQ(r.value(0, "by_dispatchamt").toDouble(), 500);
        }
    }
}

// A month made again after a member's record came to show him not employed in it (his
// leave date, entered late, before the month; his entry date corrected to after it)
// pays him nothing: his row, with its base pay, goes. The others keep their rows and
// what was typed on them, also one marked as left without a leave date, who was in use
// when the month was first made, and one who left within the month.
TEST_P(AttendanceTest, AMonthMadeAgainDropsWhoItsRecordsNoLongerEmployInIt)
{
    const auto day = [](int month, int d) { return QVariant(QDateTime(QDate(2026, month, d), QTime(0, 0))); };
    const struct {
        const char *name;
        QVariant entry, leave;
        int left; // useflag
        bool kept;
    } cases[] = {
        {"月前离职", {}, day(10, 31), 1, false},
        {"月后入职", day(12, 1), {}, 0, false},
        {"月内离职", {}, day(11, 20), 1, true},
        {"已停用无离职日期", {}, {}, 1, true},
        {"在职", {}, {}, 0, true},
    };
    std::vector<qint64> staff;
    for (const auto &c : cases) {
        staff.push_back(attendee(QString::fromUtf8(c.name)));
        acc().exec("update aa_staff set absepay=3000 where staffid=?", {staff.back()});
    }
    QVariantList november{2026, 11};
    ASSERT_EQ(fx->call(OA_CreateSalary, november).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    for (std::size_t i = 0; i < staff.size(); ++i) {
        const QString id =
            acc()
                .scalar("select salaryid from oa_salary where iyear=2026 and imonth=11 and staffid=?", {staff[i]})
                .toString();
        ASSERT_FALSE(id.isEmpty());
        ASSERT_EQ(simple(AA_Update1, {"oa_salary", "otheramount=20,remark='备'", "salaryid=" + id, "salaryid<0",
                                      "salaryid=" + id, "0"})
                      .status,
                  S_OK_);
        acc().exec("update aa_staff set entrydate=?, leavedate=?, useflag=? where staffid=?",
                   {cases[i].entry, cases[i].leave, cases[i].left, staff[i]});
    }
    november = {2026, 11};
    ASSERT_EQ(fx->call(OA_CreateSalary, november).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    for (std::size_t i = 0; i < staff.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const RowPacket r = query(127, QStringLiteral("a.iyear=2026 and a.imonth=11 and a.staffid=%1").arg(staff[i]));
        ASSERT_EQ(r.rows.size(), cases[i].kept ? 1 : 0);
        if (cases[i].kept) {
            EXPECT_DOUBLE_EQ(r.value(0, "absepay").toDouble(), 3000);
            EXPECT_DOUBLE_EQ(r.value(0, "otheramount").toDouble(), 20);
            EXPECT_EQ(r.value(0, "remark").toString(), QStringLiteral("备"));
        }
    }
}

// Past workdays are prepared for the staff employed on them: no absence row for a day
// before a member's entry date or after his leave date. One already marked as left
// (离职) when his last days are prepared is absent on them all the same; one marked
// without a leave date is not known to have worked any.
TEST_P(AttendanceTest, PreparationOpensNoDayBeforeEntryOrAfterLeaving)
{
    const QDate tuesday = kWednesday.addDays(-1), thursday = kWednesday.addDays(1), friday = kWednesday.addDays(2);
    const qint64 always = attendee("甲"), joined = attendee("乙"), left = attendee("丙");
    const qint64 marked = attendee("丁"), undated = attendee("戊");
    acc().exec("update aa_staff set entrydate=? where staffid=?", {QDateTime(friday, QTime(0, 0)), joined});
    acc().exec("update aa_staff set leavedate=? where staffid=?", {QDateTime(thursday, QTime(0, 0)), left});
    acc().exec("update aa_staff set useflag=1, leavedate=? where staffid=?",
               {QDateTime(thursday, QTime(0, 0)), marked});
    acc().exec("update aa_staff set useflag=1 where staffid=?", {undated});
    // Tuesday, then Wednesday to Monday: five workdays.
    for (const QDate &d : {kWednesday, kWednesday.addDays(6)}) {
        at(d, QTime(8, 0));
        ASSERT_EQ(simple(OA_Checkingin, {"0", "0", "0", ""}).status, S_OK_)
            << fx->errorLogLines().join('\n').toStdString();
    }
    EXPECT_EQ(count("select count(*) from oa_checkingindetail where staffid=?", {always}), 5);
    EXPECT_EQ(count("select count(*) from oa_checkingindetail where staffid=?", {joined}), 2) << "Friday and Monday";
    EXPECT_EQ(count("select count(*) from oa_checkingindetail where staffid=?", {left}), 3) << "Tuesday to Thursday";
    EXPECT_EQ(dayRow(left, thursday).rows.size(), 1);
    EXPECT_EQ(dayRow(joined, friday).rows.size(), 1);
    EXPECT_EQ(dayRow(left, tuesday).rows.size(), 1);
    EXPECT_EQ(count("select count(*) from oa_checkingindetail where staffid=?", {marked}), 3) << "Tuesday to Thursday";
    EXPECT_EQ(dayRow(marked, thursday).rows.size(), 1);
    EXPECT_EQ(count("select count(*) from oa_checkingindetail where staffid=?", {undated}), 0);
}

// A row the reviewer deletes before the desk has prepared its day (the approval list
// opens on today's open rows) stays deleted: the preparation of that day does not bring
// it back as an absence of one who signed. A staff member who signs again after the
// deletion has the day's row of that sign, and one who never signed is still absent.
TEST_P(AttendanceTest, ARowDeletedBeforeItsDayIsPreparedStaysDeleted)
{
    const qint64 forgiven = attendee("甲"), again = attendee("乙"), away = attendee("丙");
    const qint64 reviewer = operatorWith({"2400302", "2400305"});
    acc().exec("update aa_staff set checkingin=0 where staffid in (?, ?)", {fx->session().operatorId, reviewer});
    at(kWednesday, QTime(9, 20));
    ASSERT_EQ(sign(0, forgiven).status, S_OK_);
    ASSERT_EQ(sign(0, again).status, S_OK_);
    actAs(reviewer);
    for (qint64 staff : {forgiven, again}) {
        const QString row =
            acc().scalar("select checkingindetailid from oa_checkingindetail where staffid=?", {staff}).toString();
        ASSERT_EQ(simple(OA_Checkingin, {"3", row, "0"}).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    }
    actAs(1, true);
    at(kWednesday, QTime(17, 0));
    ASSERT_EQ(sign(1, again).status, S_OK_);

    // The desk opens on Thursday, and again on Friday.
    for (const QDate &d : {kWednesday.addDays(1), kWednesday.addDays(2)}) {
        at(d, QTime(8, 0));
        ASSERT_EQ(simple(OA_Checkingin, {"0", "0", "0", ""}).status, S_OK_)
            << fx->errorLogLines().join('\n').toStdString();
    }
    EXPECT_EQ(dayRow(forgiven).rows.size(), 0) << "the deleted row came back as an absence";
    const RowPacket signedAgain = dayRow(again);
    ASSERT_EQ(signedAgain.rows.size(), 1);
    EXPECT_TRUE(signedAgain.value(0, "starttime").isNull());
    EXPECT_EQ(signedAgain.value(0, "endtime").toString(), QStringLiteral("17:00:00"));
    EXPECT_EQ(dayRow(away).rows.size(), 1);
    EXPECT_EQ(dayRow(forgiven, kWednesday.addDays(1)).rows.size(), 1) << "the next day is his own";
}

// Deductions and the month's figures are money, kept to the cent and alike on both
// backends: a band's amount of four places and a typed deduction are rounded, sums of
// fractions come out exact, and a deduction beyond its column is refused.
TEST_P(AttendanceTest, FiguresAreKeptToTheCent)
{
    const qint64 staff = attendee("甲");
    acc().exec("insert into oa_checkingin_late (typeflag, startmin, endmin, amount) values (0, 31, 60, 7.125)");
    at(QDate(2026, 11, 4), QTime(9, 40));
    ASSERT_EQ(sign(0, staff).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    const QString late =
        acc().scalar("select checkingindetailid from oa_checkingindetail where staffid=?", {staff}).toString();
    EXPECT_EQ(count("select count(*) from oa_checkingindetail where checkingindetailid=? and lateamount1=7.13", {late}),
              1);

    const QString absence = acc().scalar("select checkingin_absenceid from oa_checkingin_absence").toString();
    actAs(operatorWith({"2400302", "2400303"}));
    const int lines = logLines();
    for (const char *amount : {"1e20", "10000000000000000"}) {
        SCOPED_TRACE(amount);
        const Answer a = simple(OA_Checkingin, {"2", late, absence, amount, "", "0"});
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result[0], QStringLiteral("扣款金额太大！"));
    }
    EXPECT_EQ(logLines(), lines);
    EXPECT_EQ(count("select count(*) from oa_checkingindetail where billstate=0"), 1);
    ASSERT_EQ(simple(OA_Checkingin, {"2", late, absence, "10.125", "", "0"}).status, S_OK_)
        << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(
        count("select count(*) from oa_checkingindetail where checkingindetailid=? and absenceamount=10.13", {late}),
        1);
    // Rows of tenths and a fifth add up exactly, in a row's total and in the month's.
    acc().exec(
        "insert into oa_checkingindetail (billdate, staffid, lateamount1, lateamount2, absenceamount, billstate) "
        "values (?, ?, 0.1, 0.2, 0, 1)",
        {QDateTime(QDate(2026, 11, 5), QTime(0, 0)), staff});
    const RowPacket rows = query(122, QStringLiteral("a.staffid=%1 and a.lateamount1=0.1").arg(staff));
    ASSERT_EQ(rows.rows.size(), 1);
    EXPECT_EQ(rows.value(0, "by_totalamount").toDouble(), 0.3);

    for (const auto &[type, amount] : {std::pair{0, 0.1}, std::pair{0, 0.2}, std::pair{1, 0.1}, std::pair{1, 0.2},
                                       std::pair{1, -0.1}, std::pair{1, -0.2}})
        acc().exec("insert into aa_dispatchdetail (billtype, referbilltype, staffid, amount, billdate) "
                   "values (?, 20, ?, ?, ?)",
                   {type, staff, amount, QDateTime(QDate(2026, 11, 6), QTime(10, 0))});
    actAs(1, true);
    QVariantList november{2026, 11};
    ASSERT_EQ(fx->call(OA_CreateSalary, november).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    const RowPacket r = query(127, QStringLiteral("a.iyear=2026 and a.imonth=11 and a.staffid=%1").arg(staff));
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.value(0, "by_dispatchamt").toDouble(), 0.3);
    EXPECT_EQ(r.value(0, "by_awardamt").toDouble(), 0.3);
    EXPECT_EQ(r.value(0, "by_fineamt").toDouble(), 0.3);
    EXPECT_EQ(r.value(0, "by_checkinginamt").toDouble(), 17.56);
}

INSTANTIATE_TEST_SUITE_P(Backends, AttendanceTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
