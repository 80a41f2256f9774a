// SPDX-License-Identifier: GPL-3.0-or-later
// The promotional-visit bills on both backends, through the calls their editor, list
// and reminder forms send: a bill saved by AA_Insert1 and changed by AA_Update1 with
// the visit days and reminders the server makes, its refusals (nothing written), the
// confirmation of a reminder (AA_Update1 of aa_callconfirm) with and without its right,
// a recorded visit, the delete of a bill and of a programme a bill names, and the
// navigation page's count of due reminders.
#include "common/protocol.h"
#include "server/core/testing/methodtest.h"
#include "server/core/testing/serverfixture.h"

#include <QDateTime>
#include <QSet>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

const QStringList kRights = {"0200802", "0200803", "0200804", "0200805", "0200806"};
const QString kColumns = QStringLiteral("billcode,customerid,billtype,remind,visitprogrammeid,remark,billdate,opid,"
                                        "startdate,enddate,triggerdate,billstate");

class VisitBillTest : public MethodTest {
protected:
    void prepare() override
    {
        fx->clock().set(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
        customer =
            acc().insert("insert into aa_company (name, tablecode, customer, useflag) values ('张三', 'K01', 1, 0)", {},
                         "companyid");
        programme = acc().insert("insert into aa_visitprogramme (billcode, name) values ('FA01', '空调回访')", {},
                                 "visitprogrammeid");
        for (const auto &[days, remark] : QList<QPair<int, QString>>{{3, "三天"}, {30, "一月"}, {400, "一年多"}})
            acc().exec("insert into aa_visitprogrammedetail (visitprogrammeid, reminderdate, remark) values (?, ?, ?)",
                       {programme, days, remark});
        clerk = operatorWith(kRights);
        actAs(clerk);
    }

    // The editor's insert: the values of kColumns (the client's own billdate, opid,
    // triggerdate and billstate among them, which the server overrides).
    Answer add(const QString &code, int type, int remind, qint64 prog, const QString &start, const QString &end,
               const QString &remark = QString(), qint64 who = 0)
    {
        const QString values = QStringLiteral("'%1',%2,%3,%4,%5,'%6','2020-01-01',%7,'%8','%9','2000-01-01',0")
                                   .arg(code)
                                   .arg(who ? who : customer)
                                   .arg(type)
                                   .arg(remind)
                                   .arg(prog ? QString::number(prog) : QStringLiteral("null"))
                                   .arg(remark)
                                   .arg(999)
                                   .arg(start, end);
        return simple(AA_Insert1, {"aa_visitpromotional", kColumns, values, QStringLiteral("billcode='%1'").arg(code),
                                   "编号", "visitpromotionalid"});
    }
    qint64 added(const QString &code, int type, int remind, qint64 prog, const QString &start, const QString &end)
    {
        const Answer a = add(code, type, remind, prog, start, end);
        EXPECT_EQ(a.status, S_OK_) << a.result.join('|').toStdString() << log().toStdString();
        return a.result.value(1).toLongLong();
    }
    Answer change(qint64 id, const QString &set)
    {
        const QString own = QStringLiteral("visitpromotionalid=%1").arg(id);
        return simple(AA_Update1, {"aa_visitpromotional", set, own, "visitpromotionalid<0", own, "0"});
    }
    Answer confirm(qint64 reminder, const QString &set)
    {
        const QString own = QStringLiteral("callconfirmid=%1").arg(reminder);
        return simple(AA_Update1, {"aa_callconfirm", set, own, "callconfirmid<0", own, "0"});
    }
    // The bill's visit days, and its reminders as day:awoke.
    QStringList days(qint64 bill)
    {
        return column(QStringLiteral("select %1 || ':' || coalesce(remark, '') from aa_visitpromotionaldetail where "
                                     "visitpromotionalid = ? order by reminderdate")
                          .arg(acc().dialect().formatDate(QStringLiteral("reminderdate"), 23)),
                      bill);
    }
    QStringList reminders(qint64 bill)
    {
        return column(QStringLiteral("select %1 || ':' || cast(awoke as varchar(5)) from aa_callconfirm where "
                                     "billtype = 1 and referbillid = ? order by reminddate")
                          .arg(acc().dialect().formatDate(QStringLiteral("reminddate"), 23)),
                      bill);
    }
    QStringList column(const QString &sql, qint64 id)
    {
        QStringList out;
        for (const auto &r : acc().query(sql, {id}).rows)
            out << r.value(0).toString();
        return out;
    }
    qint64 reminder(qint64 bill, const QString &day)
    {
        return acc()
            .scalar(QStringLiteral("select callconfirmid from aa_callconfirm where referbillid = ? and %1 = ?")
                        .arg(acc().dialect().formatDate(QStringLiteral("reminddate"), 23)),
                    {bill, day})
            .toLongLong();
    }
    qint64 rows()
    {
        return count("select count(*) from aa_visitpromotional") +
               count("select count(*) from aa_visitpromotionaldetail") + count("select count(*) from aa_callconfirm");
    }
    qint64 due()
    {
        EXPECT_EQ(call(RE_AllReport, {texts({"100", "0", "", "", "", "", ""})}).status, S_OK_) << log().toStdString();
        return fx->session().queryClt.value(0, QStringLiteral("PromotionalVisitDue")).toLongLong();
    }
    QString log() { return fx->errorLogLines().join('\n'); }

    qint64 customer = 0, programme = 0, clerk = 0;
};

// Each kind of plan makes its visit days and one reminder per day; the server keeps
// the bill's date, author, trigger date and state, whatever the client sent.
TEST_P(VisitBillTest, ANewBillMakesTheVisitsOfItsPlan)
{
    struct Case {
        const char *name;
        int type, remind;
        bool withProgramme;
        QString start, end;
        QStringList days;
        int state;
    };
    const Case cases[] = {
        {"every 10 days",
         0,
         10,
         false,
         "2026-03-01",
         "2026-03-25",
         {"2026-03-01:固定周期", "2026-03-11:固定周期", "2026-03-21:固定周期"},
         0},
        {"day 5 of the month, ending on the saving day",
         2,
         5,
         false,
         "2026-01-10",
         "2026-03-10",
         {"2026-02-05:固定日期", "2026-03-05:固定日期"},
         1},
        {"day 28 up to the end date",
         2,
         28,
         false,
         "2026-01-28",
         "2026-03-27",
         {"2026-01-28:固定日期", "2026-02-28:固定日期"},
         0},
        {"the programme's steps within the end date",
         1,
         0,
         true,
         "2026-03-01",
         "2026-12-31",
         {"2026-03-04:三天", "2026-03-31:一月"},
         0},
        {"a cycle of 0 days plans nothing", 0, 0, false, "2026-03-01", "2026-03-25", {}, 0},
        // Month ends and a leap day: a cycle counts days, day 28 is in every month, a
        // programme's step may fall on 29 February.
        {"every 29 days from a month's end over a leap day",
         0,
         29,
         false,
         "2028-01-31",
         "2028-03-31",
         {"2028-01-31:固定周期", "2028-02-29:固定周期", "2028-03-29:固定周期"},
         0},
        {"day 28 of a leap February and of a month of 31 days",
         2,
         28,
         false,
         "2028-01-29",
         "2028-03-31",
         {"2028-02-28:固定日期", "2028-03-28:固定日期"},
         0},
        {"a programme's step on a leap day",
         1,
         0,
         true,
         "2028-02-26",
         "2028-03-31",
         {"2028-02-29:三天", "2028-03-27:一月"},
         0},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 id =
            added(QStringLiteral("CX%1").arg(++n), c.type, c.remind, c.withProgramme ? programme : 0, c.start, c.end);
        ASSERT_GT(id, 0);
        EXPECT_EQ(days(id), c.days);
        QStringList expected;
        for (const QString &d : c.days)
            expected << d.left(10) + QStringLiteral(":0");
        EXPECT_EQ(reminders(id), expected);
        const RowPacket bill = acc().query(
            QStringLiteral("select billstate, opid, %1, %2 from aa_visitpromotional where visitpromotionalid = ?")
                .arg(acc().dialect().formatDate("billdate", 23), acc().dialect().formatDate("triggerdate", 23)),
            {id});
        EXPECT_EQ(bill.rows[0].value(0).toInt(), c.state) << "the end date against the server's day";
        EXPECT_EQ(bill.rows[0].value(1).toLongLong(), clerk);
        EXPECT_EQ(bill.rows[0].value(2).toString(), QStringLiteral("2026-03-10"));
        EXPECT_EQ(bill.rows[0].value(3).toString(), c.start);
    }
    EXPECT_TRUE(log().isEmpty()) << log().toStdString();
}

// A programme whose two steps fall on one day (entered before the editor kept one step a
// day, or by a client that does not) plans two visit days on that day, and the day is
// reminded once: on the first save as on every save after it, which leaves the reminder
// the clerk may be confirming.
TEST_P(VisitBillTest, TwoStepsOfOneDayAreRemindedOnce)
{
    acc().exec("insert into aa_visitprogrammedetail (visitprogrammeid, reminderdate, remark) values (?, 3, '电话')",
               {programme});
    const qint64 id = added("CX1", 1, 0, programme, "2026-03-01", "2026-12-31");
    ASSERT_GT(id, 0);
    EXPECT_EQ(days(id).size(), 3) << "both steps of day 3 and the month's";
    const QStringList once = {"2026-03-04:0", "2026-03-31:0"};
    EXPECT_EQ(reminders(id), once) << "the first save";
    const qint64 fourth = reminder(id, "2026-03-04");
    for (const QString &set : {QStringLiteral("billcode='CX2'"), QStringLiteral("enddate='2026-11-30'")}) {
        SCOPED_TRACE(set.toStdString());
        const Answer a = change(id, set);
        ASSERT_EQ(a.status, S_OK_) << a.result.join('|').toStdString() << log().toStdString();
        EXPECT_EQ(reminders(id), once);
        EXPECT_EQ(reminder(id, "2026-03-04"), fourth) << "the open reminder stays the same row";
    }
    EXPECT_TRUE(log().isEmpty()) << log().toStdString();
}

// The editor's checks hold on the server: each refusal has its message and writes
// nothing; a missing right and a reminder made by the client fail with the default
// text and one log line.
TEST_P(VisitBillTest, RefusedBillsWriteNothing)
{
    added("CX1", 0, 7, 0, "2026-03-01", "2026-03-31");
    const qint64 walkIn = 1,
                 stopped = acc().insert("insert into aa_company (name, customer, useflag) values ('停用', 1, 1)", {},
                                        "companyid");
    const qint64 empty =
        acc().insert("insert into aa_visitprogramme (billcode, name) values ('FA02', '空')", {}, "visitprogrammeid");
    struct Case {
        const char *name;
        QString code;
        int type, remind;
        qint64 prog, who;
        QString start, end, remark, message;
    };
    const QString longRemark(251, QChar(0x4E00));
    const Case cases[] = {
        {"a code in use", "CX1", 0, 7, 0, 0, "2026-03-01", "2026-03-31", "", "【编号】已存在，请重新输入！"},
        {"the walk-in customer", "CX2", 0, 7, 0, walkIn, "2026-03-01", "2026-03-31", "",
         "该客户名称不存在，请重新选择！"},
        {"a customer out of use", "CX2", 0, 7, 0, stopped, "2026-03-01", "2026-03-31", "",
         "该客户名称不存在，请重新选择！"},
        {"the same start and end", "CX2", 0, 7, 0, 0, "2026-03-01", "2026-03-01", "", "日期选择不正确！"},
        {"the end before the start", "CX2", 0, 7, 0, 0, "2026-03-02", "2026-03-01", "", "日期选择不正确！"},
        {"day 31 of the month", "CX2", 2, 31, 0, 0, "2026-03-01", "2026-06-01", "", "固定日期天必须在0到28之间！"},
        {"a staged plan without programme", "CX2", 1, 0, 0, 0, "2026-03-01", "2026-06-01", "",
         "该策略名称不存在，请重新选择！"},
        {"a programme without steps", "CX2", 1, 0, empty, 0, "2026-03-01", "2026-06-01", "", "明细不能为空，请新增！"},
        {"an unknown type", "CX2", 3, 0, 0, 0, "2026-03-01", "2026-06-01", "", "单据类型不能为空！"},
        {"a remark over 500 bytes", "CX2", 0, 7, 0, 0, "2026-03-01", "2026-06-01", longRemark, "备注太长！"},
        {"a visit every day for years", "CX2", 0, 1, 0, 0, "2026-03-01", "2030-01-01", "",
         "拜访次数太多，请调整日期或天数！"},
    };
    const qint64 before = rows();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Answer a = add(c.code, c.type, c.remind, c.prog, c.start, c.end, c.remark, c.who);
        EXPECT_NE(a.status, S_OK_);
        EXPECT_EQ(a.result.value(0), c.message);
        EXPECT_EQ(rows(), before);
    }
    EXPECT_TRUE(log().isEmpty()) << log().toStdString();

    const Answer noCode = simple(AA_Insert1, {"aa_visitpromotional", "customerid,billtype,startdate,enddate",
                                              QStringLiteral("%1,0,'2026-03-01','2026-04-01'").arg(customer), "", "",
                                              "visitpromotionalid"});
    EXPECT_EQ(noCode.result.value(0), QStringLiteral("编号不能为空！"));

    actAs(operatorWith({"0200802", "0200804"}));
    const Answer noRight = add("CX3", 0, 7, 0, "2026-03-01", "2026-03-31");
    EXPECT_NE(noRight.status, S_OK_);
    EXPECT_EQ(noRight.result.value(0), QStringLiteral("您没有此项权限，请联系管理员！"));
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(logLines(), 1) << log().toStdString();

    actAs(clerk);
    const Answer forged =
        simple(AA_Insert1, {"aa_callconfirm", "billcode,awoke,customerid,opinion",
                            QStringLiteral("'X',0,%1,'想'").arg(customer), "callconfirmid<0", "编号", "callconfirmid"});
    EXPECT_NE(forged.status, S_OK_) << "a reminder comes from a bill only";
    EXPECT_EQ(rows(), before);
}

// A change of the plan makes the open reminders again and keeps the confirmed one; the
// state follows the end date on the day of the change; a reminder is confirmed once,
// with its opinion, by the holder of 0200804 only, and writes nothing else.
TEST_P(VisitBillTest, ChangesAndConfirmationsKeepTheConfirmedVisits)
{
    const qint64 id = added("CX1", 0, 10, 0, "2026-03-01", "2026-03-25");
    const qint64 first = reminder(id, "2026-03-01");
    ASSERT_GT(first, 0);
    EXPECT_EQ(due(), 1) << "03-01 is due on 03-10, 03-11 is not";

    actAs(operatorWith({"0200802", "0200803"}));
    const int lines = logLines();
    const Answer noRight = confirm(first, "opinion='已上门',awoke=1");
    EXPECT_NE(noRight.status, S_OK_);
    EXPECT_EQ(noRight.result.value(0), QStringLiteral("您没有此项权限，请联系管理员！"));
    EXPECT_EQ(logLines(), lines) << "a missing right is no error: " << log().toStdString();
    actAs(clerk);
    struct Refusal {
        const char *name;
        QString set, message;
    };
    const Refusal refusals[] = {
        {"an empty opinion", "opinion='',awoke=1", "确认意见不能为空！"},
        {"an opinion over 500 bytes", QStringLiteral("opinion='%1',awoke=1").arg(QString(251, QChar(0x4E00))),
         "意见太长！"},
        {"another column", QStringLiteral("opinion='x',awoke=1,customerid=%1").arg(customer), "保存失败！"},
        {"left unconfirmed", "opinion='x',awoke=0", "保存失败！"},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.name);
        const Answer a = confirm(first, r.set);
        EXPECT_NE(a.status, S_OK_);
        EXPECT_EQ(a.result.value(0), r.message);
    }
    EXPECT_EQ(count("select awoke from aa_callconfirm where callconfirmid = ?", {first}), 0);

    const Answer ok = confirm(first, "opinion='已上门',awoke=1");
    ASSERT_EQ(ok.status, S_OK_) << ok.result.join('|').toStdString() << log().toStdString();
    EXPECT_EQ(due(), 0) << "the count follows the confirmation";
    EXPECT_EQ(confirm(first, "opinion='again',awoke=1").result.value(0),
              QStringLiteral("该拜访已确认，请刷新后重试！"));

    // The plan changes to every 5 days; the confirmed 03-01 stays as it is.
    fx->clock().set(QDateTime(QDate(2026, 3, 26), QTime(9, 0)));
    const Answer changed = change(id, "remind=5,enddate='2026-03-31',billstate=0,triggerdate='2000-01-01'");
    ASSERT_EQ(changed.status, S_OK_) << changed.result.join('|').toStdString() << log().toStdString();
    EXPECT_EQ(reminders(id), (QStringList{"2026-03-01:1", "2026-03-06:0", "2026-03-11:0", "2026-03-16:0",
                                          "2026-03-21:0", "2026-03-26:0", "2026-03-31:0"}));
    EXPECT_EQ(days(id).size(), 7);
    EXPECT_EQ(count("select callconfirmid from aa_callconfirm where opinion = '已上门'"), first);
    EXPECT_EQ(count("select billstate from aa_visitpromotional where visitpromotionalid = ?", {id}), 0);
    EXPECT_EQ(due(), 5);
    fx->clock().set(QDateTime(QDate(2026, 4, 1), QTime(9, 0)));
    ASSERT_EQ(change(id, "remark='到期'").status, S_OK_);
    EXPECT_EQ(count("select billstate from aa_visitpromotional where visitpromotionalid = ?", {id}), 1)
        << "every change rewrites the state by its day";
    EXPECT_EQ(days(id).size(), 7) << "a remark leaves the plan";
    EXPECT_EQ(change(id, "startdate='2026-04-02'").result.value(0), QStringLiteral("日期选择不正确！"));
    EXPECT_EQ(days(id).size(), 7);

    // A visit recorded without a reminder is confirmed at once, under the operator.
    const Answer visit =
        simple(AA_Insert1, {"aa_callconfirm", "billdate,opid,billcode,awoke,customerid,opinion",
                            QStringLiteral("'2020-01-01',1,'BF0001',1,%1,'【新建拜访】上门'").arg(customer),
                            "callconfirmid<0", "编号", "callconfirmid"});
    ASSERT_EQ(visit.status, S_OK_) << visit.result.join('|').toStdString() << log().toStdString();
    EXPECT_EQ(count("select opid from aa_callconfirm where billtype = 0 and opinion = '【新建拜访】上门'"), clerk);
}

// An operator under 2702302, whom the navigation page opens no reminder list, is shown
// no reminder not yet confirmed, counts none and confirms none (nothing written, no log
// line); the visits confirmed stay in his list of a customer's visits.
TEST_P(VisitBillTest, RemindersAreHiddenFromAnOperatorUnder2702302)
{
    const qint64 id = added("CX1", 0, 10, 0, "2026-03-01", "2026-03-25");
    const qint64 first = reminder(id, "2026-03-01"), second = reminder(id, "2026-03-11");
    ASSERT_EQ(confirm(second, "opinion='已上门',awoke=1").status, S_OK_) << log().toStdString();
    const QString visits = QStringLiteral(" a.awoke=1 and a.customerid=%1").arg(customer);
    auto listed = [&](const QString &condition) {
        const Answer a = call(AA_Query, {texts({"0", "0", "192", "1", condition}), QVariant()});
        EXPECT_EQ(a.status, S_OK_) << log().toStdString();
        QStringList ids;
        for (int r = 0; r < fx->session().queryClt.rows.size(); ++r)
            ids << fx->session().queryClt.value(r, "callconfirmid").toString();
        return ids;
    };
    for (const bool restricted : {false, true}) {
        SCOPED_TRACE(restricted ? "under 2702302" : "without it");
        actAs(operatorWith(restricted ? kRights + QStringList{"2702302"} : kRights));
        EXPECT_EQ(listed(" a.awoke=0").contains(QString::number(first)), !restricted);
        EXPECT_EQ(listed(" 1=1").contains(QString::number(first)), !restricted);
        EXPECT_EQ(listed(visits), QStringList{QString::number(second)});
        EXPECT_EQ(due(), restricted ? 0 : 1);
    }
    const int lines = logLines();
    const Answer refused = confirm(first, "opinion='已上门',awoke=1");
    EXPECT_NE(refused.status, S_OK_);
    EXPECT_EQ(refused.result.value(0), QStringLiteral("您没有此项权限，请联系管理员！"));
    EXPECT_EQ(count("select awoke from aa_callconfirm where callconfirmid = ?", {first}), 0);
    EXPECT_EQ(logLines(), lines) << log().toStdString();
}

// A clerk confirms the reminder his list showed while another changes or deletes the
// bill: a reminder whose day stays in the changed plan is still the one he confirms; one
// whose day left the plan, or whose bill was deleted, is refused, with nothing written
// and nothing logged, rather than answered as confirmed.
TEST_P(VisitBillTest, AConfirmationFindsItsReminderAfterAnotherClerksChange)
{
    const qint64 id = added("CX1", 0, 10, 0, "2026-03-01", "2026-03-25");
    const qint64 kept = reminder(id, "2026-03-11"), dropped = reminder(id, "2026-03-21");
    const qint64 other = added("CX2", 0, 10, 0, "2026-03-01", "2026-03-25");
    const qint64 deleted = reminder(other, "2026-03-11");
    ASSERT_GT(kept, 0);
    ASSERT_GT(dropped, 0);
    ASSERT_GT(deleted, 0);
    // The plan now ends on 03-15, and the second bill is gone.
    ASSERT_EQ(change(id, "enddate='2026-03-15'").status, S_OK_) << log().toStdString();
    ASSERT_EQ(simple(AA_Delete1, {"aa_visitpromotional", QStringLiteral("visitpromotionalid=%1").arg(other)}).status,
              S_OK_)
        << log().toStdString();
    EXPECT_EQ(reminders(id), (QStringList{"2026-03-01:0", "2026-03-11:0"}));
    struct Case {
        const char *what;
        qint64 reminder;
        bool confirmed;
    };
    const Case cases[] = {
        {"a day the plan keeps", kept, true},
        {"a day the plan dropped", dropped, false},
        {"a reminder of a deleted bill", deleted, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int lines = logLines();
        const Answer a = confirm(c.reminder, "opinion='已上门',awoke=1");
        if (c.confirmed) {
            EXPECT_EQ(a.status, S_OK_) << a.result.join('|').toStdString() << log().toStdString();
        } else {
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_EQ(a.result.value(0), QStringLiteral("该拜访不存在，请刷新后重试！"));
        }
        EXPECT_EQ(logLines(), lines);
    }
    EXPECT_EQ(reminders(id), (QStringList{"2026-03-01:0", "2026-03-11:1"}));
    EXPECT_EQ(count("select count(*) from aa_callconfirm where opinion = '已上门'"), 1);
}

// A clerk saves his change of a bill that another clerk deleted since he read it: the
// change is refused, nothing is written and nothing logged, rather than answered as saved.
TEST_P(VisitBillTest, AChangeOfABillDeletedMeanwhileIsRefused)
{
    const qint64 id = added("CX1", 0, 10, 0, "2026-03-01", "2026-03-25");
    ASSERT_EQ(simple(AA_Delete1, {"aa_visitpromotional", QStringLiteral("visitpromotionalid=%1").arg(id)}).status,
              S_OK_)
        << log().toStdString();
    const qint64 before = rows();
    const int lines = logLines();
    for (const char *set : {"remark='改'", "enddate='2026-03-31'"}) {
        SCOPED_TRACE(set);
        const Answer a = change(id, QString::fromUtf8(set));
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QStringLiteral("单据不存在，请刷新后重试！"));
        EXPECT_EQ(rows(), before);
    }
    EXPECT_EQ(logLines(), lines);
}

// An opinion counts GBK bytes: a confirmation holds 500, a recorded visit 490 typed
// after its mark "【新建拜访】"; one byte more is refused and writes nothing.
TEST_P(VisitBillTest, OpinionsKeepToTheirByteLimits)
{
    const qint64 id = added("CX1", 0, 10, 0, "2026-03-01", "2026-03-25");
    const QString wide250(250, QChar(0x4E00)), wide245(245, QChar(0x4E00));
    struct Case {
        const char *name;
        bool recorded;
        QString opinion;
        bool saved;
    };
    const Case cases[] = {
        {"a confirmation of 500 bytes", false, wide250, true},
        {"a confirmation of 501 bytes", false, wide250 + "x", false},
        {"a recorded visit of 490 bytes typed", true, "【新建拜访】" + wide245, true},
        {"a recorded visit of 491 bytes typed", true, "【新建拜访】" + wide245 + "x", false},
    };
    const QStringList days = {"2026-03-01", "2026-03-11"};
    int confirmations = 0, visits = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 before = count("select count(*) from aa_callconfirm where awoke = 1");
        Answer a;
        if (c.recorded) {
            a = simple(AA_Insert1, {"aa_callconfirm", "billdate,opid,billcode,awoke,customerid,opinion",
                                    QStringLiteral("'2026-03-10',%1,'BF%2',1,%3,'%4'")
                                        .arg(clerk)
                                        .arg(++visits)
                                        .arg(customer)
                                        .arg(c.opinion),
                                    "callconfirmid<0", "编号", "callconfirmid"});
        } else {
            a = confirm(reminder(id, days.value(confirmations)), QStringLiteral("opinion='%1',awoke=1").arg(c.opinion));
            if (c.saved)
                ++confirmations;
        }
        if (c.saved) {
            EXPECT_EQ(a.status, S_OK_) << a.result.join('|').toStdString() << log().toStdString();
            EXPECT_EQ(count("select count(*) from aa_callconfirm where awoke = 1"), before + 1);
        } else {
            EXPECT_NE(a.status, S_OK_);
            EXPECT_EQ(a.result.value(0), QStringLiteral("意见太长！"));
            EXPECT_EQ(count("select count(*) from aa_callconfirm where awoke = 1"), before);
        }
    }
    EXPECT_TRUE(log().isEmpty()) << log().toStdString();
}

// A programme a bill names is not deleted; deleting the bill takes its visit days and
// open reminders, keeps its confirmed visits, and then the programme may go.
TEST_P(VisitBillTest, AProgrammeStaysWhileABillNamesIt)
{
    const qint64 id = added("CX1", 1, 0, programme, "2026-03-01", "2026-12-31");
    ASSERT_EQ(confirm(reminder(id, "2026-03-04"), "opinion='好',awoke=1").status, S_OK_) << log().toStdString();
    const QString which = QStringLiteral("visitprogrammeid=%1").arg(programme);
    actAs(operatorWith({"0102005"}));
    const Answer kept = simple(AA_Delete1, {"aa_visitprogramme", which});
    EXPECT_NE(kept.status, S_OK_);
    EXPECT_EQ(kept.result.value(0), QStringLiteral("该记录已在【促销拜访】中使用，不能删除！"));
    EXPECT_EQ(count("select count(*) from aa_visitprogramme"), 1);
    EXPECT_EQ(count("select count(*) from aa_visitprogrammedetail"), 3);

    // The programme's steps may go; the bill keeps its visits and stays editable.
    ASSERT_EQ(simple(AA_Delete1, {"aa_visitprogrammedetail", ""}).status, S_OK_) << log().toStdString();
    actAs(clerk);
    ASSERT_EQ(change(id, "remark='还在'").status, S_OK_) << log().toStdString();
    EXPECT_EQ(days(id).size(), 2);
    EXPECT_EQ(change(id, "enddate='2026-11-30'").result.value(0), QStringLiteral("明细不能为空，请新增！"))
        << "a new plan needs the steps";
    const QString bill = QStringLiteral("visitpromotionalid=%1").arg(id);
    ASSERT_EQ(simple(AA_Delete1, {"aa_visitpromotional", bill}).status, S_OK_) << log().toStdString();
    EXPECT_EQ(count("select count(*) from aa_visitpromotionaldetail"), 0);
    EXPECT_EQ(count("select count(*) from aa_callconfirm"), 1) << "the confirmed visit stays";
    actAs(operatorWith({"0102005"}));
    EXPECT_EQ(simple(AA_Delete1, {"aa_visitprogramme", which}).status, S_OK_) << log().toStdString();
}

// A customer's visits name their type: a reminder its bill's, a visit recorded without
// a reminder 新建拜访; a visit confirmed on a bill that was deleted since keeps no type,
// rather than passing for a recorded one.
TEST_P(VisitBillTest, TheCustomersVisitsNameTheirType)
{
    const qint64 id = added("CX1", 2, 5, 0, "2026-02-01", "2026-03-25");
    ASSERT_EQ(confirm(reminder(id, "2026-02-05"), "opinion='电话',awoke=1").status, S_OK_) << log().toStdString();
    const qint64 kept = added("CX2", 0, 10, 0, "2026-03-01", "2026-03-25");
    ASSERT_EQ(confirm(reminder(kept, "2026-03-01"), "opinion='上门',awoke=1").status, S_OK_) << log().toStdString();
    const Answer recorded =
        simple(AA_Insert1, {"aa_callconfirm", "billdate,opid,billcode,awoke,customerid,opinion",
                            QStringLiteral("'2026-03-10',%1,'X',1,%2,'【新建拜访】来店'").arg(clerk).arg(customer),
                            "callconfirmid<0", "编号", "callconfirmid"});
    ASSERT_EQ(recorded.status, S_OK_) << recorded.result.join('|').toStdString() << log().toStdString();
    const auto types = [&] {
        EXPECT_EQ(call(AA_Query,
                       {texts({"0", "0", "192", "1", QStringLiteral(" a.awoke=1 and a.customerid=%1").arg(customer)}),
                        QVariant()})
                      .status,
                  S_OK_)
            << log().toStdString();
        QMap<QString, QString> out;
        const RowPacket &rows = fx->session().queryClt;
        for (int r = 0; r < rows.rows.size(); ++r)
            out.insert(rows.value(r, "opinion").toString(), rows.value(r, "by_billtype").toString());
        return out;
    };
    EXPECT_EQ(types(),
              (QMap<QString, QString>{{"电话", "固定日期"}, {"上门", "固定周期"}, {"【新建拜访】来店", "新建拜访"}}));
    ASSERT_EQ(simple(AA_Delete1, {"aa_visitpromotional", QStringLiteral("visitpromotionalid=%1").arg(id)}).status,
              S_OK_)
        << log().toStdString();
    EXPECT_EQ(types(), (QMap<QString, QString>{{"电话", ""}, {"上门", "固定周期"}, {"【新建拜访】来店", "新建拜访"}}));
}

// The salesman a save puts on a bill is one the 业务员 box lists: in use, with the
// salesman flag; a bill whose salesman left since keeps taking changes of other columns.
TEST_P(VisitBillTest, TheSalesmanASaveNamesIsOneInUse)
{
    const qint64 left = acc().insert(
        "insert into aa_staff (tablecode, name, salesman, useflag) values ('Y2', '王五', 1, 1)", {}, "staffid");
    const qint64 noSalesman =
        acc().insert("insert into aa_staff (tablecode, name, salesman) values ('Y3', '赵六', 0)", {}, "staffid");
    const qint64 active =
        acc().insert("insert into aa_staff (tablecode, name, salesman) values ('Y1', '李四', 1)", {}, "staffid");
    const qint64 id = added("CX1", 0, 10, 0, "2026-03-01", "2026-03-25");
    const QString newColumns = QStringLiteral("billcode,customerid,billtype,startdate,enddate,salesmanid");
    for (const qint64 who : {left, noSalesman}) {
        SCOPED_TRACE(who == left ? "a salesman who left" : "staff without the salesman flag");
        const Answer changed = change(id, QStringLiteral("salesmanid=%1").arg(who));
        EXPECT_NE(changed.status, S_OK_);
        EXPECT_EQ(changed.result.value(0), QStringLiteral("该业务员不存在，请重新选择！"));
        EXPECT_EQ(count("select count(*) from aa_visitpromotional where salesmanid is not null"), 0);
        const Answer made =
            simple(AA_Insert1, {"aa_visitpromotional", newColumns,
                                QStringLiteral("'CX9',%1,0,'2026-03-01','2026-04-01',%2").arg(customer).arg(who),
                                "billcode='CX9'", "编号", "visitpromotionalid"});
        EXPECT_NE(made.status, S_OK_);
        EXPECT_EQ(made.result.value(0), QStringLiteral("该业务员不存在，请重新选择！"));
        EXPECT_EQ(count("select count(*) from aa_visitpromotional"), 1);
    }
    EXPECT_TRUE(log().isEmpty()) << log().toStdString();

    ASSERT_EQ(change(id, QStringLiteral("salesmanid=%1").arg(active)).status, S_OK_) << log().toStdString();
    acc().exec("update aa_staff set useflag = 1 where staffid = ?", {active});
    const Answer later = change(id, QStringLiteral("remark='再访'"));
    EXPECT_EQ(later.status, S_OK_) << later.result.join('|').toStdString() << log().toStdString();
    EXPECT_EQ(count("select count(*) from aa_visitpromotional where remark = '再访'"), 1);
}

// Queries 190 and 192 give the columns their lists read; an operator under 2700202
// sees his own bills only, and his changes keep to them.
TEST_P(VisitBillTest, TheListsReadTheBillsAndTheirReminders)
{
    const qint64 salesman =
        acc().insert("insert into aa_staff (tablecode, name, salesman) values ('Y1', '李四', 1)", {}, "staffid");
    const qint64 id = added("CX1", 0, 10, 0, "2026-03-01", "2026-03-25");
    ASSERT_EQ(change(id, QStringLiteral("salesmanid=%1").arg(salesman)).status, S_OK_) << log().toStdString();
    ASSERT_EQ(call(AA_Query, {texts({"1", "0", "190", "1", " a.billcode like '%CX%'"}), QVariant()}).status, S_OK_)
        << log().toStdString();
    RowPacket bills = fx->session().queryClt;
    ASSERT_EQ(bills.rows.size(), 1);
    EXPECT_EQ(bills.value(0, "by_customer").toString(), QStringLiteral("张三"));
    EXPECT_EQ(bills.value(0, "by_billtype").toString(), QStringLiteral("固定周期"));
    EXPECT_EQ(bills.value(0, "by_salesman").toString(), QStringLiteral("李四"));
    EXPECT_EQ(bills.value(0, "remind").toInt(), 10);

    ASSERT_EQ(call(AA_Query, {texts({"0", "0", "192", "1", " a.awoke=0"}), QVariant()}).status, S_OK_)
        << log().toStdString();
    const RowPacket due = fx->session().queryClt;
    ASSERT_EQ(due.rows.size(), 3);
    EXPECT_EQ(due.value(0, "billcode").toString(), QStringLiteral("CX1"));
    EXPECT_EQ(due.value(0, "by_customer").toString(), QStringLiteral("张三"));
    EXPECT_EQ(due.value(0, "billtype").toInt(), 0);

    // Every search mode of the bill list passes the gate; 按截至日期查询 finds by month.
    struct Search {
        QString condition;
        int rows;
    };
    const Search searches[] = {
        {" a.billcode like '%CX%'", 1},
        {" (c.name like '%张%' or c.namecode like '%张%' or c.fullname like '%张%')", 1},
        {" c.linkman like '%x%'", 0},
        {" c.phone like '%x%'", 0},
        {" c.adr like '%x%'", 0},
        {" convert(varchar,a.enddate,23) like '%2026-03%'", 1},
        {" convert(varchar,a.enddate,23) like '%2026-04%'", 0},
        {" f.name like '%x%'", 0},
        {" (d.name like '%x%' or d.namecode like '%x%')", 0},
        {" (e.name like '%李%' or e.namecode like '%李%')", 1},
        {" a.remark like '%x%'", 0},
        {" 1=1", 1},
    };
    for (const Search &q : searches) {
        SCOPED_TRACE(q.condition.toStdString());
        ASSERT_EQ(call(AA_Query, {texts({"1", "0", "190", "1", q.condition}), QVariant()}).status, S_OK_)
            << log().toStdString();
        EXPECT_EQ(fx->session().queryClt.rows.size(), q.rows);
    }

    const qint64 other = operatorWith({"0200802", "0200804", "2700202"});
    actAs(other);
    ASSERT_EQ(call(AA_Query, {texts({"1", "0", "190", "1", ""}), QVariant()}).status, S_OK_);
    EXPECT_TRUE(fx->session().queryClt.rows.isEmpty()) << "not his bill";
    EXPECT_EQ(change(id, "remark='x'").result.value(0), QStringLiteral("您没有此项权限，请联系管理员！"));
    // Nor the bill's reminders: he neither sees nor confirms them.
    ASSERT_EQ(call(AA_Query, {texts({"0", "0", "192", "1", " a.awoke=0"}), QVariant()}).status, S_OK_);
    EXPECT_TRUE(fx->session().queryClt.rows.isEmpty()) << "not his bill's reminders";
    const qint64 first = due.value(0, "callconfirmid").toLongLong();
    EXPECT_EQ(confirm(first, "opinion='好',awoke=1").result.value(0), QStringLiteral("您没有此项权限，请联系管理员！"));
    EXPECT_EQ(acc().scalar("select awoke from aa_callconfirm where callconfirmid = ?", {first}).toInt(), 0);
}

// A bill runs until its end date: the lists show its state by the server's day, not by
// the day of its last save. Saved on 03-10 to end on 03-25 (and the other on 03-12), it is
// 执行中 up to 03-24 and 已结束 from 03-25 on, in the bill list and with its reminders,
// at the day's and the month's turn; what the save stored stays.
TEST_P(VisitBillTest, ABillEndsOnItsEndDateInTheLists)
{
    const qint64 id = added("CX1", 0, 10, 0, "2026-03-01", "2026-03-25");
    const qint64 other = added("CX2", 2, 5, 0, "2026-02-01", "2026-04-12");
    ASSERT_GT(id, 0);
    ASSERT_GT(other, 0);
    const auto bills = [&] {
        EXPECT_EQ(call(AA_Query, {texts({"0", "0", "190", "1", " 1=1"}), QVariant()}).status, S_OK_)
            << log().toStdString();
        QMap<qint64, QString> out;
        const RowPacket &rows = fx->session().queryClt;
        for (int r = 0; r < rows.rows.size(); ++r)
            out.insert(rows.value(r, "visitpromotionalid").toLongLong(),
                       QStringLiteral("%1 %2")
                           .arg(rows.value(r, "billstate").toInt())
                           .arg(rows.value(r, "by_billstate").toString()));
        return out;
    };
    const auto reminderStates = [&] {
        EXPECT_EQ(call(AA_Query, {texts({"0", "0", "192", "1", " a.awoke=0"}), QVariant()}).status, S_OK_)
            << log().toStdString();
        QSet<QString> out;
        const RowPacket &rows = fx->session().queryClt;
        for (int r = 0; r < rows.rows.size(); ++r)
            out.insert(QStringLiteral("%1:%2")
                           .arg(rows.value(r, "referbillid").toLongLong())
                           .arg(rows.value(r, "billstate").toInt()));
        return out;
    };
    const auto key = [](qint64 bill, int state) { return QStringLiteral("%1:%2").arg(bill).arg(state); };
    struct Day {
        QDateTime at;
        bool firstEnded, otherEnded;
    };
    const Day days[] = {
        {QDateTime(QDate(2026, 3, 10), QTime(9, 0)), false, false},
        {QDateTime(QDate(2026, 3, 24), QTime(23, 59, 59)), false, false},
        {QDateTime(QDate(2026, 3, 25), QTime(0, 0)), true, false},
        {QDateTime(QDate(2026, 4, 11), QTime(23, 59, 59)), true, false},
        {QDateTime(QDate(2026, 4, 12), QTime(0, 0, 1)), true, true},
    };
    for (const Day &d : days) {
        SCOPED_TRACE(d.at.toString(Qt::ISODate).toStdString());
        fx->clock().set(d.at);
        const QMap<qint64, QString> states = bills();
        EXPECT_EQ(states.value(id), d.firstEnded ? QStringLiteral("1 已结束") : QStringLiteral("0 执行中"));
        EXPECT_EQ(states.value(other), d.otherEnded ? QStringLiteral("1 已结束") : QStringLiteral("0 执行中"));
        const QSet<QString> reminded = reminderStates();
        EXPECT_TRUE(reminded.contains(key(id, d.firstEnded ? 1 : 0)))
            << QStringList(reminded.values()).join(' ').toStdString();
        EXPECT_FALSE(reminded.contains(key(id, d.firstEnded ? 0 : 1)));
        EXPECT_TRUE(reminded.contains(key(other, d.otherEnded ? 1 : 0)));
        EXPECT_FALSE(reminded.contains(key(other, d.otherEnded ? 0 : 1)));
    }
    EXPECT_EQ(count("select count(*) from aa_visitpromotional where billstate = 0"), 2) << "as the saves stored it";
    EXPECT_TRUE(log().isEmpty()) << log().toStdString();
}

// A new bill and a recorded visit keep to the operator's scope as a change does: under
// 2700202 a bill of his own as salesman, bound to departments a bill of one of his
// departments and a visit of a customer whose salesman he is (his customer directory);
// anything else is refused with nothing written, and an operator under no scope enters
// them for anyone. A change may not move his bill out of his list either.
TEST_P(VisitBillTest, NewBillsAndVisitsKeepToTheOperatorsScope)
{
    const qint64 east = acc().insert("insert into aa_department (name) values ('东区')", {}, "departmentid");
    const qint64 west = acc().insert("insert into aa_department (name) values ('西区')", {}, "departmentid");
    const qint64 salesman =
        acc().insert("insert into aa_staff (tablecode, name, salesman) values ('Y1', '李四', 1)", {}, "staffid");
    enum class Viewer { Unscoped, OwnBusiness, Department };
    enum class Salesman { Himself, Another, None };
    const QString refused = QStringLiteral("您没有此项权限，请联系管理员！");
    const struct {
        const char *what;
        Viewer viewer;
        Salesman billSalesman;
        qint64 department; // of the bill; 0: none
        Salesman customerSalesman;
        bool billSaved, visitSaved;
    } cases[] = {
        {"under no scope, for another", Viewer::Unscoped, Salesman::Another, west, Salesman::Another, true, true},
        {"under no scope, without a department", Viewer::Unscoped, Salesman::None, 0, Salesman::None, true, true},
        {"his own business", Viewer::OwnBusiness, Salesman::Himself, west, Salesman::Another, true, true},
        {"his own business, for another salesman", Viewer::OwnBusiness, Salesman::Another, west, Salesman::Another,
         false, true},
        {"his own business, without a salesman", Viewer::OwnBusiness, Salesman::None, west, Salesman::None, false,
         true},
        {"his department, his customer", Viewer::Department, Salesman::Another, east, Salesman::Himself, true, true},
        {"another department, another's customer", Viewer::Department, Salesman::Himself, west, Salesman::Another,
         false, false},
        {"another clerk's salesman and department", Viewer::Department, Salesman::Another, west, Salesman::Himself,
         false, true},
        {"no department, a customer of no one", Viewer::Department, Salesman::Another, 0, Salesman::None, false, false},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        actAs(1, true);
        QStringList codes = kRights;
        if (c.viewer == Viewer::OwnBusiness)
            codes << QStringLiteral("2700202");
        const qint64 op = operatorWith(codes);
        acc().exec("update aa_staff set salesman = 1 where staffid = ?", {op});
        if (c.viewer == Viewer::Department)
            acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {op, east});
        const auto idOf = [&](Salesman s) {
            return s == Salesman::Himself ? op : s == Salesman::Another ? salesman : 0;
        };
        const qint64 buyer = acc().insert(
            "insert into aa_company (name, tablecode, customer, useflag, salesmanid) values (?, ?, 1, 0, ?)",
            {QStringLiteral("客户%1").arg(++n), QStringLiteral("KH%1").arg(n),
             idOf(c.customerSalesman) ? QVariant(idOf(c.customerSalesman)) : QVariant()},
            "companyid");
        actAs(op);
        const qint64 before = rows();
        const QString code = QStringLiteral("CS%1").arg(n);
        QString cols = QStringLiteral("billcode,customerid,billtype,remind,startdate,enddate"),
                vals = QStringLiteral("'%1',%2,0,10,'2026-03-01','2026-03-25'").arg(code).arg(buyer);
        if (c.department) {
            cols += QStringLiteral(",departmentid");
            vals += QStringLiteral(",%1").arg(c.department);
        }
        if (idOf(c.billSalesman)) {
            cols += QStringLiteral(",salesmanid");
            vals += QStringLiteral(",%1").arg(idOf(c.billSalesman));
        }
        const Answer bill =
            simple(AA_Insert1, {"aa_visitpromotional", cols, vals, QStringLiteral("billcode='%1'").arg(code), "编号",
                                "visitpromotionalid"});
        EXPECT_EQ(bill.status == S_OK_, c.billSaved) << bill.result.join('|').toStdString() << log().toStdString();
        if (c.billSaved) {
            EXPECT_EQ(rows(), before + 1 + 3 + 3) << "the bill, its visit days and reminders";
        } else {
            EXPECT_EQ(bill.result.value(0), refused);
            EXPECT_EQ(rows(), before);
        }
        const qint64 visits = rows();
        const Answer visit =
            simple(AA_Insert1, {"aa_callconfirm", "billdate,opid,billcode,awoke,customerid,opinion",
                                QStringLiteral("'2020-01-01',1,'BF%1',1,%2,'【新建拜访】上门'").arg(n).arg(buyer),
                                "callconfirmid<0", "编号", "callconfirmid"});
        EXPECT_EQ(visit.status == S_OK_, c.visitSaved) << visit.result.join('|').toStdString() << log().toStdString();
        EXPECT_EQ(rows(), visits + (c.visitSaved ? 1 : 0));
        if (!c.visitSaved)
            EXPECT_EQ(visit.result.value(0), refused);
        // His own bill, given to another salesman or department, would leave his list.
        if (c.billSaved && c.viewer != Viewer::Unscoped) {
            const qint64 id = bill.result.value(1).toLongLong();
            const QString away = c.viewer == Viewer::OwnBusiness ? QStringLiteral("salesmanid=%1").arg(salesman)
                                                                 : QStringLiteral("departmentid=%1").arg(west);
            EXPECT_EQ(change(id, away).result.value(0), refused);
            EXPECT_EQ(count("select count(*) from aa_visitpromotional where visitpromotionalid = ? and (salesmanid = "
                            "? or departmentid = ?)",
                            {id, op, east}),
                      1);
        }
    }
    EXPECT_EQ(log(), QString());
}

// The conditions the editor's pickers and step tabs send pass the gate.
TEST_P(VisitBillTest, TheEditorsConditionsPassTheGate)
{
    const struct {
        int query;
        QString condition;
    } asked[] = {
        {44, "a.useflag=0 and a.customer=1 and a.companyid>1"},
        {44, " (a.name like '%张%' or a.namecode like '%张%' or a.tablecode like '%张%') and a.useflag=0 and "
             "a.customer=1 and a.companyid>1"},
        {44, "(a.companyid=2)"},
        {188, ""},
        {188, " a.useflag=0 and (name like '%空%' or namecode like '%空%')"},
        {188, "(visitprogrammeid=1)"},
        {25, "(name like '%销%' or namecode like '%销%')"},
        {25, "(departmentid=1)"},
        {36, " a.useflag=0 and a.salesman=1 and a.departmentid=1"},
        {36, " (a.name like '%李%' or a.namecode like '%李%' or a.tablecode like '%李%') and a.salesman=1 and "
             "a.useflag=0"},
        {36, "(a.staffid=1)"},
        {189, " a.visitprogrammeid=1"},
        {191, " a.visitpromotionalid=0"},
        {192, " a.awoke=0 and a.reminddate<=getdate()"},
        {192, " a.awoke=1 and a.customerid=2"},
    };
    for (const auto &q : asked) {
        SCOPED_TRACE(QStringLiteral("%1:%2").arg(q.query).arg(q.condition).toStdString());
        EXPECT_EQ(call(AA_Query, {texts({"0", "0", QString::number(q.query), "1", q.condition}), QVariant()}).status,
                  S_OK_)
            << log().toStdString();
    }
    EXPECT_TRUE(log().isEmpty()) << log().toStdString();
}

// A visit recorded without a reminder takes the next code of its series (36), drawn by
// the server in the save: a save refused (no right, or an opinion too long) spends no
// number, the code the client sent (the preview, an old code, another bill's, none) is
// not kept, and no two visits share one.
TEST_P(VisitBillTest, ARecordedVisitTakesTheNextCodeOfItsSeries)
{
    ASSERT_GT(added("CX1", 0, 10, 0, "2026-03-01", "2026-03-25"), 0);
    const auto preview = [&] {
        const Answer a = call(XT_CreateBill, {texts({"0", "36", "2", QString::number(clerk), "0", ""}), QVariant()});
        EXPECT_EQ(a.status, S_OK_) << a.result.join('|').toStdString();
        return a.result.value(0);
    };
    const auto record = [&](const QString &code, const QString &opinion = QStringLiteral("上门")) {
        const bool named = !code.isNull();
        return simple(AA_Insert1, {"aa_callconfirm",
                                   named ? "billdate,opid,billcode,awoke,customerid,opinion"
                                         : "billdate,opid,awoke,customerid,opinion",
                                   QStringLiteral("'2026-03-10',%1,%2 1,%3,'【新建拜访】%4'")
                                       .arg(clerk)
                                       .arg(named ? QStringLiteral("'%1',").arg(code) : QString())
                                       .arg(customer)
                                       .arg(opinion),
                                   "callconfirmid<0", "编号", "callconfirmid"});
    };
    const QString first = preview();
    ASSERT_FALSE(first.isEmpty());

    // Refused saves: nothing stays, and the next code is still the first.
    actAs(operatorWith({"0200802"}));
    EXPECT_EQ(record(first).result.value(0), QStringLiteral("您没有此项权限，请联系管理员！"));
    actAs(clerk);
    EXPECT_EQ(record(first, QString(246, QChar(0x4E00))).result.value(0), QStringLiteral("意见太长！"));
    EXPECT_EQ(count("select count(*) from aa_callconfirm where billtype = 0"), 0);
    EXPECT_EQ(preview(), first);

    const QString sent[] = {first, first, QStringLiteral("CX1"), QString(), QStringLiteral("BF0001")};
    QStringList codes;
    for (const QString &code : sent) {
        SCOPED_TRACE(code.isNull() ? std::string("no code") : code.toStdString());
        const QString next = preview();
        const Answer a = record(code);
        ASSERT_EQ(a.status, S_OK_) << a.result.join('|').toStdString() << log().toStdString();
        const QString stored =
            acc().scalar("select billcode from aa_callconfirm where callconfirmid = ?", {a.result.value(1)}).toString();
        EXPECT_EQ(stored, next) << "the code the preview showed";
        EXPECT_FALSE(codes.contains(stored));
        codes << stored;
    }
    EXPECT_EQ(count("select count(distinct billcode) from aa_callconfirm where billtype = 0"), 5);
    EXPECT_EQ(count("select count(*) from aa_callconfirm where billtype = 0 and billcode = 'CX1'"), 0)
        << "no visit takes the code of a bill";

    // A client that draws the code before it saves keeps the one it drew, once: no
    // second number is spent on it, and sent again the code is held.
    const Answer drawn = call(XT_CreateBill, {texts({"0", "36", "0", QString::number(clerk), "0", ""}), QVariant()});
    ASSERT_EQ(drawn.status, S_OK_) << drawn.result.join('|').toStdString();
    const QString own = drawn.result.value(0);
    ASSERT_FALSE(own.isEmpty());
    for (const bool again : {false, true}) {
        SCOPED_TRACE(again ? "sent again" : "drawn");
        const QString next = preview();
        const Answer a = record(own);
        ASSERT_EQ(a.status, S_OK_) << a.result.join('|').toStdString() << log().toStdString();
        const QString stored =
            acc().scalar("select billcode from aa_callconfirm where callconfirmid = ?", {a.result.value(1)}).toString();
        EXPECT_EQ(stored, again ? next : own);
        if (again)
            EXPECT_NE(preview(), next) << "drawn for the visit";
        else
            EXPECT_EQ(preview(), next) << "nothing drawn for the visit";
    }
    EXPECT_EQ(count("select count(distinct billcode) from aa_callconfirm where billtype = 0"), 7);
    EXPECT_TRUE(log().isEmpty()) << log().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, VisitBillTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
