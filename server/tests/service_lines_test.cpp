// SPDX-License-Identifier: GPL-3.0-or-later
// Commission and reward lines and the pictures of service orders through the real
// methods on both backends: reward and penalty lines of no bill (DP_EditBill2 kind
// 20), the commission roles of automatic lines, and the picture files of a deleted
// order, removed only when the deletion committed; the versions of the lines, which
// refuse a save over a line written since it was read.
#include "common/billversion.h"
#include "common/protocol.h"
#include "server/core/admission.h"
#include "server/core/storage.h"
#include "server/core/testing/methodtest.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QMap>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

class ServiceLinesTest : public MethodTest {
protected:
    void prepare() override
    {
        staff = acc().insert("insert into aa_staff (tablecode, name) values ('T1', '员工甲')", {}, "staffid");
        role = acc().insert("insert into aa_roletype (name) values ('安装工')", {}, "roletypeid");
    }

    // One DP_EditBill2 call on the reward and penalty list (list 1) of kind and id.
    Answer rewards(int kind, qint64 id, const QStringList &ins, const QStringList &upd = {},
                   const QStringList &del = {})
    {
        return call(DP_EditBill2, {texts({QString::number(kind), QString::number(id), "1"}),
                                   texts({"0", QString::number(ins.size() / 5)}), texts(ins),
                                   texts({"0", QString::number(upd.size() / 4)}), texts(upd),
                                   texts({"0", QString::number(del.size())}), texts(del), QVariant()});
    }
    QStringList row(const QString &columns, const QString &values)
    {
        return {columns, values, "dispatchdetailid=0", "", "dispatchdetailid"};
    }
    // A repair order of state 2 with one work order on which technician works.
    qint64 orderWorkedBy(qint64 technician)
    {
        const qint64 id = acc().insert("insert into rp_repair (billcode, billstate) values ('R', 2)", {}, "repairid");
        const qint64 w = acc().insert("insert into aa_workdetail (billtype, billstate, referbillid) values (1, 1, ?)",
                                      {id}, "workdetailid");
        acc().exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)", {w, technician});
        return id;
    }
    // One step of the order's engine (ISRP_EditBill with its action).
    Answer orderStep(qint64 id, int action)
    {
        return call(ISRP_EditBill, {texts({"1", "0", QString::number(id), "", "1", QString::number(action)}), QVariant()});
    }

    // The audit desk's editor on the order: the SET text of its columns (ISRP_EditBill 200).
    Answer orderEdit(qint64 id, const QString &set)
    {
        return call(ISRP_EditBill, {texts({"1", "2", QString::number(id), set, "1", "200"}), QVariant()});
    }
    // A clerk's change of one line of the order's commission list (DP_EditBill2 kind 2).
    Answer correct(qint64 id, qint64 line, const QString &set)
    {
        const QString key = QStringLiteral("dispatchdetailid=%1").arg(line);
        return call(DP_EditBill2,
                    {texts({"2", QString::number(id), "1"}), texts({"0", "0"}), texts({}), texts({"1", "0"}),
                     texts({set, key, "", key}), texts({"0", "0"}), texts({}), QVariant()});
    }

    qint64 staff = 0, role = 0;
};

TEST_P(ServiceLinesTest, RewardLinesOfNoBillBelongToTheirOwnListOnly)
{
    // Added as reward lines of no bill whatever the call says about bill and kind.
    const qint64 clerk = operatorWith({"2401603", "2401604", "2401605"});
    actAs(clerk);
    ASSERT_EQ(
        rewards(20, 77, row("staffid,roletypeid,amount,billtype", QStringLiteral("%1,%2,-50,0").arg(staff).arg(role)))
            .status,
        S_OK_)
        << fx->errorLogLines().join('\n').toStdString();
    const RowPacket r =
        acc().query("select dispatchdetailid, billtype, referbilltype, referbillid, autoflag, amount, opid "
                    "from aa_dispatchdetail");
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.rows[0][1].toInt(), 1);
    EXPECT_EQ(r.rows[0][2].toInt(), 20);
    EXPECT_EQ(r.rows[0][3].toLongLong(), 0);
    EXPECT_EQ(r.rows[0][4].toInt(), 0);
    EXPECT_DOUBLE_EQ(r.rows[0][5].toDouble(), -50);
    EXPECT_EQ(r.rows[0][6].toLongLong(), clerk);
    const QString key = QStringLiteral("dispatchdetailid=%1").arg(r.rows[0][0].toLongLong());

    // A line of a repair order is out of this list's reach.
    const qint64 order = acc().insert("insert into rp_repair (billcode, billstate) values ('R1', 3)", {}, "repairid");
    const qint64 orderLine =
        acc().insert("insert into aa_dispatchdetail (billtype, referbilltype, referbillid, staffid, "
                     "amount, autoflag) values (1, 2, ?, ?, 10, 0)",
                     {order, staff}, "dispatchdetailid");
    const QString orderKey = QStringLiteral("dispatchdetailid=%1").arg(orderLine);
    const Answer outOfReach = rewards(20, 0, {}, {"amount=999", orderKey, "dispatchdetailid=0", orderKey});
    EXPECT_EQ(outOfReach.status, E_FAIL_);
    EXPECT_EQ(outOfReach.result.value(0), QStringLiteral("明细记录不存在，请刷新后重试！"));
    const Answer deleteOutOfReach = rewards(20, 0, {}, {}, {orderKey});
    EXPECT_EQ(deleteOutOfReach.status, E_FAIL_);
    EXPECT_EQ(deleteOutOfReach.result.value(0), QStringLiteral("明细记录不存在，请刷新后重试！"));
    EXPECT_DOUBLE_EQ(acc().scalar("select amount from aa_dispatchdetail where " + orderKey).toDouble(), 10);

    struct Case {
        QStringList codes;
        QStringList ins, upd, del;
        bool ok;
        const char *message;
    } cases[] = {
        {{"2401604", "2401605"}, row("staffid,amount", QString::number(staff) + ",1"), {}, {}, false, "没有此项权限"},
        {{"2401603", "2401605"}, {}, {"amount=5", key, "dispatchdetailid=0", key}, {}, false, "没有此项权限"},
        {{"2401603", "2401604"}, {}, {}, {key}, false, "没有此项权限"},
        {{"2401603"}, row("staffid,amount", "999999,1"), {}, {}, false, "员工不存在"},
        {{"2401603"},
         row("staffid,roletypeid,amount", QStringLiteral("%1,999999,1").arg(staff)),
         {},
         {},
         false,
         "角色不存在"},
        {{"2401604"}, {}, {"referbilltype=2", key, "dispatchdetailid=0", key}, {}, false, "referbilltype"},
        {{"2401604"}, {}, {"amount=-80,billtype=0", key, "dispatchdetailid=0", key}, {}, true, ""},
        {{"2401605"}, {}, {}, {key}, true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.codes.join(' ').toStdString() + " " + c.message);
        const qint64 who = operatorWith(c.codes);
        actAs(who);
        const qint64 before = count("select count(*) from aa_dispatchdetail");
        const Answer a = rewards(20, 0, c.ins, c.upd, c.del);
        EXPECT_EQ(a.status, c.ok ? S_OK_ : E_FAIL_);
        EXPECT_TRUE(a.result.value(0).contains(QString::fromUtf8(c.message))) << a.result.value(0).toStdString();
        if (!c.ok)
            EXPECT_EQ(count("select count(*) from aa_dispatchdetail"), before);
        // A changed line names the operator who changed it last.
        if (c.ok && !c.upd.isEmpty())
            EXPECT_EQ(count("select opid from aa_dispatchdetail where " + key), who);
    }
    // The change kept the line a reward line; the delete then took it away.
    EXPECT_EQ(count("select count(*) from aa_dispatchdetail where referbilltype = 20"), 0);
    EXPECT_EQ(count("select count(*) from aa_dispatchdetail where " + orderKey), 1);
    // Sales and coupon lines have no bills here yet.
    actAs(1, true);
    EXPECT_EQ(rewards(0, 1, row("staffid,amount", QString::number(staff) + ",1")).status, E_FAIL_);
}

// The editors list members in use: a line is given a member who left neither when it
// is added nor when its member changes; a line made while he was in use keeps him
// through its other changes.
TEST_P(ServiceLinesTest, ALineIsGivenOnlyAMemberInUse)
{
    const qint64 left =
        acc().insert("insert into aa_staff (tablecode, name, useflag) values ('T2', '员工乙', 1)", {}, "staffid");
    const qint64 kept = acc().insert("insert into aa_dispatchdetail (billtype, referbilltype, referbillid, staffid, "
                                     "amount, autoflag) values (1, 20, 0, ?, 10, 0)",
                                     {left}, "dispatchdetailid");
    const QString keptKey = QStringLiteral("dispatchdetailid=%1").arg(kept);
    const qint64 other = acc().insert("insert into aa_dispatchdetail (billtype, referbilltype, referbillid, staffid, "
                                      "amount, autoflag) values (1, 20, 0, ?, 20, 0)",
                                      {staff}, "dispatchdetailid");
    const QString otherKey = QStringLiteral("dispatchdetailid=%1").arg(other);
    actAs(operatorWith({"2401603", "2401604"}));
    const struct Case {
        const char *what;
        QStringList ins, upd;
        bool ok;
    } cases[] = {
        {"a line added for a member who left", row("staffid,amount", QStringLiteral("%1,1").arg(left)), {}, false},
        {"a line's member changed to one who left",
         {},
         {QStringLiteral("staffid=%1").arg(left), otherKey, "dispatchdetailid=0", otherKey},
         false},
        {"a line of a member who left changed in its amount",
         {},
         {"amount=15", keptKey, "dispatchdetailid=0", keptKey},
         true},
        {"a line added for a member in use", row("staffid,amount", QStringLiteral("%1,1").arg(staff)), {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 before = count("select count(*) from aa_dispatchdetail");
        const Answer a = rewards(20, 0, c.ins, c.upd);
        EXPECT_EQ(a.status, c.ok ? S_OK_ : E_FAIL_) << a.result.value(0).toStdString();
        if (!c.ok) {
            EXPECT_TRUE(a.result.value(0).contains(QStringLiteral("员工不存在，请重新选择！")))
                << a.result.value(0).toStdString();
            EXPECT_EQ(count("select count(*) from aa_dispatchdetail"), before);
        }
    }
    EXPECT_EQ(count("select staffid from aa_dispatchdetail where " + otherKey), staff);
    EXPECT_EQ(count("select amount from aa_dispatchdetail where " + keptKey), 15);
}

TEST_P(ServiceLinesTest, AutomaticLinesCarryTheMembersRole)
{
    auto member = [&](const char *code) {
        return acc().insert("insert into aa_staff (tablecode, name, rpformula) values (?, ?, '10')",
                            {QString::fromLatin1(code), QString::fromLatin1(code)}, "staffid");
    };
    const qint64 makerAndSalesman = member("A"), dispatcher = member("B"), technician = member("C"),
                 maker = member("D");
    auto orderOf = [&](qint64 op, qint64 salesman) {
        const qint64 id =
            acc().insert("insert into rp_repair (billcode, billstate, opid, salesmanid) values ('R', 2, ?, ?)",
                         {op, salesman}, "repairid");
        const qint64 w = acc().insert("insert into aa_workdetail (billtype, billstate, referbillid, opid) "
                                      "values (1, 1, ?, ?)",
                                      {id, dispatcher}, "workdetailid");
        acc().exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)", {w, technician});
        return id;
    };
    const qint64 first = orderOf(makerAndSalesman, makerAndSalesman);
    const qint64 second = orderOf(maker, 0);
    auto roles = [&](qint64 id) {
        QMap<qint64, QString> out;
        for (const auto &r :
             acc()
                 .query("select d.staffid, r.name, r.sysflag from aa_dispatchdetail d join aa_roletype r "
                        "on r.roletypeid = d.roletypeid where d.referbillid = ? and d.autoflag = 1",
                        {id})
                 .rows) {
            EXPECT_EQ(r[2].toInt(), 1) << "a system row";
            out.insert(r[0].toLongLong(), r[1].toString());
        }
        return out;
    };
    auto step = [&](qint64 id) {
        return call(ISRP_EditBill, {texts({"1", "0", QString::number(id), "", "1", "23"}), QVariant()});
    };
    ASSERT_EQ(step(first).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(roles(first),
              (QMap<qint64, QString>{{makerAndSalesman, "业务员"}, {dispatcher, "派工人"}, {technician, "技术员"}}));
    ASSERT_EQ(step(second).status, S_OK_);
    EXPECT_EQ(roles(second),
              (QMap<qint64, QString>{{maker, "制单人"}, {dispatcher, "派工人"}, {technician, "技术员"}}));
    EXPECT_EQ(count("select count(*) from aa_roletype where name in ('业务员', '技术员', '派工人', '制单人')"), 4)
        << "each role is added once";
}

// The automatic commission lines are the audit's: an order sent back from audit (返回结算,
// 返回施工) is paid no commission for them by the salary sheet of the month until its next
// move to audit computes them again; a line entered by hand at the audit desk stays.
TEST_P(ServiceLinesTest, AnOrderSentBackFromAuditIsPaidNoCommissionUntilItsNextAudit)
{
    fx->clock().set(QDateTime(QDate(2026, 4, 20), QTime(10, 0)));
    const struct {
        const char *name;
        int kind;
        const char *table, *formula;
        int state, refer, toAudit, back;
    } kinds[] = {
        {"installation", 0, "is_install", "isformula", 1, 1, 18, 20},
        {"repair", 1, "rp_repair", "rpformula", 2, 2, 23, 25},
        {"engineering", 2, "ep_engineering", "epformula", 2, 3, 3, 10},
    };
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.name);
        const QString name = QString::fromLatin1(k.name);
        const qint64 technician = acc().insert(
            QStringLiteral("insert into aa_staff (tablecode, name, %1) values (?, ?, '<技术员>*10')").arg(k.formula),
            {name, name}, "staffid");
        const qint64 id = acc().insert(
            QStringLiteral("insert into %1 (billcode, billstate) values (?, ?)").arg(QString::fromLatin1(k.table)),
            {name, k.state}, QString::fromLatin1(k.table).section(QLatin1Char('_'), 1) + QStringLiteral("id"));
        const qint64 w = acc().insert("insert into aa_workdetail (billtype, billstate, referbillid) values (?, 1, ?)",
                                      {k.kind, id}, "workdetailid");
        acc().exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)", {w, technician});
        acc().exec("insert into aa_dispatchdetail (billtype, referbilltype, referbillid, staffid, amount, autoflag, "
                   "billdate) values (0, ?, ?, ?, 5, 0, ?)",
                   {k.refer, id, technician, QDateTime(QDate(2026, 4, 20), QTime(0, 0))});
        auto step = [&](int action) {
            const Answer a =
                call(ISRP_EditBill,
                     {texts({QString::number(k.kind), "0", QString::number(id), "", "1", QString::number(action)}),
                      QVariant()});
            EXPECT_EQ(a.status, S_OK_) << action << " " << a.result.value(0).toStdString()
                                       << fx->errorLogLines().join('\n').toStdString();
            return a.status == S_OK_;
        };
        auto salaryCommission = [&] {
            QVariantList april{2026, 4};
            EXPECT_EQ(fx->call(OA_CreateSalary, april).status, S_OK_);
            const Answer a =
                simple(AA_Query, {"0", "0", "127", "1",
                                  QStringLiteral("a.iyear=2026 and a.imonth=4 and a.staffid=%1").arg(technician)});
            EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
            const RowPacket &sheet = fx->session().queryClt;
            return sheet.rows.size() == 1 ? sheet.value(0, "by_dispatchamt").toDouble() : -1.0;
        };
        ASSERT_TRUE(step(k.toAudit));
        EXPECT_DOUBLE_EQ(salaryCommission(), 15);
        ASSERT_TRUE(step(k.back));
        EXPECT_EQ(count(QStringLiteral("select billstate from %1 where %2 = ?")
                            .arg(QString::fromLatin1(k.table),
                                 QString::fromLatin1(k.table).section(QLatin1Char('_'), 1) + QStringLiteral("id")),
                        {id}),
                  k.state);
        EXPECT_DOUBLE_EQ(salaryCommission(), 5) << "sent back, only the line entered by hand is paid";
        ASSERT_TRUE(step(k.toAudit));
        EXPECT_DOUBLE_EQ(salaryCommission(), 15);
        EXPECT_EQ(
            count("select count(*) from aa_dispatchdetail where referbilltype = ? and referbillid = ?", {k.refer, id}),
            2);
    }
}

// Two clerks on one repair order's commission lines: A's 修改提成奖惩 shows the automatic
// line its move to audit computed; meanwhile B sends the order back to settlement and
// moves it to audit again, which computes the line anew under another key. A's change
// or delete of the line he read is refused as gone, so that he sees the lines as they
// are: the new line keeps its amount, nothing is logged.
TEST_P(ServiceLinesTest, AnAutomaticLineComputedAgainMeanwhileIsNotChangedThroughItsOldKey)
{
    const qint64 technician = acc().insert(
        "insert into aa_staff (tablecode, name, rpformula) values ('T9', '技术员甲', '<技术员>*10')", {}, "staffid");
    const qint64 id = acc().insert("insert into rp_repair (billcode, billstate) values ('R9', 2)", {}, "repairid");
    const qint64 w = acc().insert("insert into aa_workdetail (billtype, billstate, referbillid) values (1, 1, ?)", {id},
                                  "workdetailid");
    acc().exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)", {w, technician});
    auto clerkB = fx->newSession();
    clerkB->openAccount(fx->app().databaseSettings(fx->accountDbName()), 1, fx->accountDbName());
    server::bindOperator(*clerkB, 1, QStringLiteral("管理员"), true, QString());
    auto stepBy = [&](Session &s, int action) {
        return call(s, ISRP_EditBill,
                    {texts({"1", "0", QString::number(id), "", "1", QString::number(action)}), QVariant()});
    };
    auto automatic = [&] {
        return count("select max(dispatchdetailid) from aa_dispatchdetail where referbilltype = 2 and referbillid = ? "
                     "and autoflag = 1",
                     {id});
    };
    ASSERT_EQ(stepBy(fx->session(), 23).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    const qint64 read = automatic();
    ASSERT_GT(read, 0);
    ASSERT_EQ(stepBy(*clerkB, 25).status, S_OK_);
    ASSERT_EQ(stepBy(*clerkB, 23).status, S_OK_);
    const qint64 anew = automatic();
    ASSERT_NE(anew, read);
    const double amount =
        acc().scalar("select amount from aa_dispatchdetail where dispatchdetailid = ?", {anew}).toDouble();
    const QString key = QStringLiteral("dispatchdetailid=%1").arg(read);
    auto lines = [&](const QStringList &upd, const QStringList &del) {
        return call(DP_EditBill2, {texts({"2", QString::number(id), "1"}), texts({"0", "0"}), texts({}),
                                   texts({QString::number(upd.size() / 4), "0"}), texts(upd),
                                   texts({QString::number(del.size()), "0"}), texts(del), QVariant()});
    };
    const int logBefore = logLines();
    const struct {
        const char *what;
        QStringList upd, del;
    } edits[] = {{"a change", {"amount=0", key, "dispatchdetailid=0", key}, {}}, {"a delete", {}, {key}}};
    for (const auto &e : edits) {
        SCOPED_TRACE(e.what);
        const Answer a = lines(e.upd, e.del);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QStringLiteral("明细记录不存在，请刷新后重试！"));
        EXPECT_DOUBLE_EQ(
            acc().scalar("select amount from aa_dispatchdetail where dispatchdetailid = ?", {anew}).toDouble(), amount);
    }
    EXPECT_EQ(logLines(), logBefore) << fx->errorLogLines().join('\n').toStdString();
}

// A clerk's correction of a computed commission line at the audit desk stands in place of
// its member's computed line: the editor's change of a figure the lines are worked out
// from, and the order sent back and moved to audit again, compute the other members'
// lines anew and none for him. A computed line keeps its member. A member no longer on
// the order (the salesman replaced, the technician taken off its work order) loses his
// corrected line, and the move to audit's message says whose; a cancelled order keeps
// none of them.
TEST_P(ServiceLinesTest, ACorrectedCommissionLineStandsWhileItsMemberIsOnTheOrder)
{
    auto member = [&](const char *code, const char *name, const char *formula) {
        return acc().insert("insert into aa_staff (tablecode, name, salesman, rpformula) values (?, ?, 1, ?)",
                            {QString::fromUtf8(code), QString::fromUtf8(name), QString::fromUtf8(formula)}, "staffid");
    };
    const qint64 technician = member("T", "技术员甲", "<技术员>*10+<业绩点>");
    const qint64 helper = member("H", "技术员乙", "<技术员>*30+<业绩点>");
    const qint64 salesman = member("S", "业务员甲", "<业务员>*20+<业绩点>");
    const qint64 other = member("S2", "业务员乙", "<业务员>*40");
    const qint64 reason = acc().insert("insert into aa_cancel (name) values ('客户取消')", {}, "cancelid");
    const qint64 id = orderWorkedBy(technician);
    acc().exec("update rp_repair set salesmanid = ? where repairid = ?", {salesman, id});
    const qint64 work = count("select workdetailid from aa_workdetail where referbillid = ?", {id});
    acc().exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)", {work, helper});
    auto lines = [&] {
        QStringList out;
        const QMap<qint64, QString> names{
            {technician, "tech"}, {helper, "helper"}, {salesman, "sales"}, {other, "other"}};
        for (const auto &r :
             acc()
                 .query("select staffid, amount, autoflag from aa_dispatchdetail where referbilltype = 2 "
                        "and referbillid = ? order by staffid, autoflag",
                        {id})
                 .rows)
            out << QStringLiteral("%1:%2:%3")
                       .arg(names.value(r[0].toLongLong()))
                       .arg(r[1].toDouble())
                       .arg(r[2].toInt());
        return out.join(QLatin1Char(' ')).toStdString();
    };
    auto lineOf = [&](qint64 member) {
        return count("select dispatchdetailid from aa_dispatchdetail where referbilltype = 2 and referbillid = ? and "
                     "staffid = ?",
                     {id, member});
    };
    auto ok = [&](const Answer &a) {
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << fx->errorLogLines().join('\n').toStdString();
        return a.result.value(0).toStdString();
    };
    ok(orderStep(id, 23));
    ASSERT_EQ(lines(), "tech:10:1 helper:30:1 sales:20:1");
    const QDate audited = acc().scalar("select billdate from aa_dispatchdetail where referbillid = ?", {id}).toDate();
    ASSERT_TRUE(audited.isValid());
    // Its day moved back by the clerk, the corrected line leaves the others on theirs.
    ok(correct(id, lineOf(technician), "amount=7,billdate='2025-12-31'"));
    ok(correct(id, lineOf(salesman), "amount=15,remark='少算'"));
    EXPECT_EQ(lines(), "tech:7:2 helper:30:1 sales:15:2");
    // A computed line, corrected or not, keeps its member: moved to another, it would pay
    // both once the lines are computed again.
    for (const qint64 from : {technician, helper}) {
        const Answer moved = correct(id, lineOf(from), QStringLiteral("staffid=%1,amount=1").arg(other));
        EXPECT_EQ(moved.status, E_FAIL_);
        EXPECT_EQ(moved.result.value(0), QStringLiteral("自动计算的提成明细不能更换员工，请新增明细！"));
    }
    EXPECT_EQ(lines(), "tech:7:2 helper:30:1 sales:15:2");

    const struct {
        const char *what;
        std::function<Answer()> recompute;
        std::string lines, message;
        bool movedAgain = false; // to audit, on the day of that move
    } steps[] = {
        {"a figure changed in audit", [&] { return orderEdit(id, "performancepoint=2"); },
         "tech:7:2 helper:32:1 sales:15:2", ""},
        {"sent back and moved to audit again",
         [&] {
             ok(orderStep(id, 25));
             EXPECT_EQ(lines(), "tech:7:2 sales:15:2") << "sent back: the corrected lines stay";
             return orderStep(id, 23);
         },
         "tech:7:2 helper:32:1 sales:15:2", "", true},
        {"another salesman", [&] { return orderEdit(id, QStringLiteral("salesmanid=%1").arg(other)); },
         // The editor's answer is its step's: the change's own message is dropped.
         "tech:7:2 helper:32:1 other:40:1", ""},
        {"the technician taken off the order",
         [&] {
             ok(orderStep(id, 25));
             acc().exec("delete from aa_worktechnician where workdetailid = ? and technicianid = ?",
                        {work, technician});
             return orderStep(id, 23);
         },
         "helper:32:1 other:40:1", "【技术员甲】已不在该单中，其修改过的提成已删除！", true},
    };
    // Computed again in audit, the lines keep the day of the move to audit; moved there
    // again, they take that move's day.
    QDate moved = audited;
    for (const auto &st : steps) {
        SCOPED_TRACE(st.what);
        fx->clock().advance(qint64(24) * 3600 * 1000);
        if (st.movedAgain)
            moved = fx->clock().now().date();
        EXPECT_EQ(ok(st.recompute()), st.message);
        EXPECT_EQ(lines(), st.lines);
        EXPECT_EQ(
            acc()
                .scalar("select billdate from aa_dispatchdetail where referbillid = ? and staffid = ?", {id, helper})
                .toDate(),
            moved);
    }

    // Cancelled from dispatch, the order keeps no computed line, corrected or not; a line
    // entered by hand stays.
    ok(correct(id, lineOf(helper), "amount=31"));
    acc().exec("insert into aa_dispatchdetail (billtype, referbilltype, referbillid, staffid, amount, autoflag) "
               "values (0, 2, ?, ?, 5, 0)",
               {id, technician});
    ok(orderStep(id, 25));
    ok(orderStep(id, 21));
    EXPECT_EQ(lines(), "tech:5:0 helper:31:2");
    ok(call(ISRP_EditBill, {texts({"1", "2", QString::number(id),
                                   QStringLiteral("cancelid=%1,uncomment='不修了'").arg(reason), "1", "100"}),
                            QVariant()}));
    EXPECT_EQ(lines(), "tech:5:0");
    EXPECT_EQ(logLines(), 0) << fx->errorLogLines().join('\n').toStdString();
}

// Every order kind keeps a clerk's correction through its return from audit and its next
// move there: installation, repair and engineering orders alike.
TEST_P(ServiceLinesTest, EveryOrderKindKeepsACorrectedLineThroughItsNextAudit)
{
    const struct {
        const char *name;
        int kind;
        const char *table, *formula;
        int state, refer, toAudit, back;
    } kinds[] = {
        {"installation", 0, "is_install", "isformula", 1, 1, 18, 20},
        {"repair", 1, "rp_repair", "rpformula", 2, 2, 23, 25},
        {"engineering", 2, "ep_engineering", "epformula", 2, 3, 3, 10},
    };
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.name);
        const QString name = QString::fromLatin1(k.name), table = QString::fromLatin1(k.table);
        const qint64 technician = acc().insert(
            QStringLiteral("insert into aa_staff (tablecode, name, %1) values (?, ?, '<技术员>*10')").arg(k.formula),
            {name, name}, "staffid");
        const qint64 id = acc().insert(QStringLiteral("insert into %1 (billcode, billstate) values (?, ?)").arg(table),
                                       {name, k.state}, table.section(QLatin1Char('_'), 1) + QStringLiteral("id"));
        const qint64 w = acc().insert("insert into aa_workdetail (billtype, billstate, referbillid) values (?, 1, ?)",
                                      {k.kind, id}, "workdetailid");
        acc().exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)", {w, technician});
        auto step = [&](int action) {
            const Answer a =
                call(ISRP_EditBill,
                     {texts({QString::number(k.kind), "0", QString::number(id), "", "1", QString::number(action)}),
                      QVariant()});
            EXPECT_EQ(a.status, S_OK_) << action << " " << a.result.value(0).toStdString();
        };
        auto lines = [&] {
            QStringList out;
            for (const auto &r : acc()
                                     .query("select amount, autoflag from aa_dispatchdetail where referbilltype = ? "
                                            "and referbillid = ? order by dispatchdetailid",
                                            {k.refer, id})
                                     .rows)
                out << QStringLiteral("%1:%2").arg(r[0].toDouble()).arg(r[1].toInt());
            return out.join(QLatin1Char(' ')).toStdString();
        };
        step(k.toAudit);
        ASSERT_EQ(lines(), "10:1");
        const qint64 line = count("select dispatchdetailid from aa_dispatchdetail where referbilltype = ? and "
                                  "referbillid = ?",
                                  {k.refer, id});
        const QString key = QStringLiteral("dispatchdetailid=%1").arg(line);
        const Answer corrected =
            call(DP_EditBill2,
                 {texts({QString::number(k.refer), QString::number(id), "1"}), texts({"0", "0"}), texts({}),
                  texts({"1", "0"}), texts({"amount=6", key, "", key}), texts({"0", "0"}), texts({}), QVariant()});
        ASSERT_EQ(corrected.status, S_OK_) << corrected.result.value(0).toStdString();
        step(k.back);
        EXPECT_EQ(lines(), "6:2");
        step(k.toAudit);
        EXPECT_EQ(lines(), "6:2");
    }
}

// A member's formula whose result no stored amount holds (10^14 and more, either sign)
// refuses the step that computes the lines, naming the member's formula and the order:
// the move to audit leaves the order where it was, the audit desk's editor leaves its
// change unwritten, no line of the order changes, and the error log has one line.
TEST_P(ServiceLinesTest, AFormulaBeyondAStoredAmountRefusesTheStepThatComputesIt)
{
    const qint64 technician = acc().insert("insert into aa_staff (tablecode, name, rpformula) values ('T', '技术员丙', "
                                           "'<技术员>*10')",
                                           {}, "staffid");
    const qint64 id = orderWorkedBy(technician);
    acc().exec("update rp_repair set billcode = 'R77' where repairid = ?", {id});
    const QString refusal =
        QStringLiteral("员工【技术员丙】的维修提成公式在维修单【R77】上的结果超出金额范围，请修改提成公式！");
    auto lines = [&] {
        return count("select count(*) from aa_dispatchdetail where referbilltype = 2 and referbillid = ?", {id});
    };
    auto state = [&] { return count("select billstate from rp_repair where repairid = ?", {id}); };
    for (const char *formula : {"<技术员>*100000000000000", "<技术员>*(-100000000000000)", "<业绩点>*1000000000000"}) {
        SCOPED_TRACE(formula);
        acc().exec("update aa_staff set rpformula = ? where staffid = ?", {QString::fromUtf8(formula), technician});
        const int logged = logLines();
        const bool byPoints = QByteArray(formula).startsWith("<业绩点>");
        if (byPoints) {
            // In audit with its lines, the editor's change of the points is what overflows.
            acc().exec("update aa_staff set rpformula = '<技术员>*10' where staffid = ?", {technician});
            ASSERT_EQ(orderStep(id, 23).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
            acc().exec("update aa_staff set rpformula = ? where staffid = ?", {QString::fromUtf8(formula), technician});
        }
        const int before = int(lines());
        const Answer a = byPoints ? orderEdit(id, "performancepoint=500") : orderStep(id, 23);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), refusal);
        EXPECT_EQ(state(), byPoints ? 3 : 2);
        EXPECT_EQ(lines(), before);
        EXPECT_EQ(count("select count(*) from aa_dispatchdetail where referbillid = ? and amount = 10", {id}),
                  byPoints ? 1 : 0);
        EXPECT_EQ(count("select coalesce(performancepoint, 0) from rp_repair where repairid = ?", {id}), 0);
        EXPECT_EQ(logLines(), logged + 1) << fx->errorLogLines().join('\n').toStdString();
    }
}

// A repair order that went to audit, came back to dispatch and is cancelled there earns
// no commission: the automatic lines of an earlier audit go (as an order cancelled
// straight away has none), the lines entered by hand stay.
TEST_P(ServiceLinesTest, CancellingAnOrderTakesTheCommissionsOfAnEarlierAuditAway)
{
    const qint64 technician =
        acc().insert("insert into aa_staff (tablecode, name, rpformula) values ('T', 'T', '<技术员>*10')", {}, "staffid");
    const qint64 reason = acc().insert("insert into aa_cancel (name) values ('客户取消')", {}, "cancelid");
    const qint64 id = orderWorkedBy(technician);
    acc().exec("insert into aa_dispatchdetail (billtype, referbilltype, referbillid, staffid, amount, autoflag) "
               "values (1, 2, ?, ?, 5, 0)",
               {id, staff});
    auto lines = [&](int autoflag) {
        return count("select count(*) from aa_dispatchdetail where referbilltype = 2 and referbillid = ? and "
                     "autoflag = ?",
                     {id, autoflag});
    };
    ASSERT_EQ(orderStep(id, 23).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    ASSERT_EQ(lines(1), 1);
    ASSERT_EQ(orderStep(id, 25).status, S_OK_);
    EXPECT_EQ(lines(1), 0) << "sent back from audit";
    // Stored orders sent back before the move took the lines away still hold them.
    acc().exec("insert into aa_dispatchdetail (billtype, referbilltype, referbillid, staffid, amount, autoflag) "
               "values (0, 2, ?, ?, 10, 1)",
               {id, technician});
    ASSERT_EQ(orderStep(id, 21).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(lines(1), 1) << "back in dispatch, the order may still go to audit";
    const Answer cancel = call(ISRP_EditBill, {texts({"1", "2", QString::number(id),
                                                      QStringLiteral("cancelid=%1,uncomment='不修了'").arg(reason), "1",
                                                      "100"}),
                                               QVariant()});
    ASSERT_EQ(cancel.status, S_OK_) << cancel.result.value(0).toStdString();
    EXPECT_EQ(lines(1), 0);
    EXPECT_EQ(lines(0), 1);
    ASSERT_EQ(orderStep(id, 26).status, S_OK_);
    EXPECT_EQ(count("select billstate from rp_repair where repairid = ?", {id}), 20);
    EXPECT_EQ(lines(1), 0);
}

// The role of an automatic line is the one the role list names when the step runs:
// edits of the list between steps count, and a role added by a step that was then
// refused leaves no trace.
TEST_P(ServiceLinesTest, AutomaticLinesTakeTheRoleListAsItIsAtTheStep)
{
    // A list without the roles a new set holds (emptied through the catalogue, as an
    // older set may have left it): the steps add what they need.
    acc().exec("delete from aa_roletype");
    const qint64 technician =
        acc().insert("insert into aa_staff (tablecode, name, rpformula) values ('T', 'T', '<技术员>*10')", {}, "staffid");
    const qint64 id = orderWorkedBy(technician);
    auto step = [&](int action) { return orderStep(id, action); };
    auto lineRole = [&] {
        return count("select roletypeid from aa_dispatchdetail where referbillid = ? and autoflag = 1", {id});
    };
    auto listed = [&] {
        return count("select roletypeid from aa_roletype where name = '技术员' order by sysflag desc, roletypeid",
                     {});
    };

    // A step refused after its role was added: the role goes with it.
    if (GetParam() == db::Backend::SQLite) {
        acc().exec("create trigger refuse_audit before insert on xt_oplog when new.opcontent = '转入审核' "
                   "begin select raise(abort, 'refused'); end");
    } else {
        acc().exec("create function refuse_audit() returns trigger language plpgsql as "
                   "$$ begin raise exception 'refused'; end $$");
        acc().exec("create trigger refuse_audit before insert on xt_oplog for each row "
                   "when (new.opcontent = '转入审核') execute function refuse_audit()");
    }
    EXPECT_EQ(step(23).status, E_FAIL_);
    EXPECT_EQ(count("select count(*) from aa_roletype where name = '技术员'"), 0);
    acc().exec(GetParam() == db::Backend::SQLite ? "drop trigger refuse_audit" : "drop trigger refuse_audit on xt_oplog");
    ASSERT_EQ(step(23).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(lineRole(), listed());

    // A list that lacks the other roles, its 技术员 made a role of the users' own (which
    // the catalogue edits): renamed through the catalogue's generic update, and then on
    // another connection, the role is added anew at the next step.
    acc().exec("update aa_roletype set sysflag = 0 where name = '技术员'");
    ASSERT_EQ(step(25).status, S_OK_);
    ASSERT_EQ(step(23).status, S_OK_);
    EXPECT_EQ(lineRole(), listed());
    const std::function<void(qint64)> renames[] = {
        [&](qint64 role) {
            const QString own = QStringLiteral("roletypeid=%1").arg(role);
            const auto a = simple(AA_Update1, {"aa_roletype", "name='技术员甲'", own, "", own, "0", ""});
            EXPECT_EQ(a.status, S_OK_) << a.result.join(QLatin1Char('|')).toStdString();
        },
        [&](qint64 role) { acc().exec("update aa_roletype set name = '技术员乙' where roletypeid = ?", {role}); },
    };
    for (const auto &rename : renames) {
        // The role of the lines of the last move to audit, which the move back takes away.
        const qint64 before = lineRole();
        ASSERT_EQ(step(25).status, S_OK_);
        rename(before);
        ASSERT_EQ(step(23).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        EXPECT_EQ(lineRole(), listed());
        EXPECT_NE(lineRole(), before);
    }

    // The other roles, so that the list names all four.
    for (const char *name : {"业务员", "派工人", "制单人"})
        acc().exec("insert into aa_roletype (name, namecode, sysflag) values (?, '', 1)", {QString::fromUtf8(name)});
    const struct {
        const char *what;
        const char *edit; // ? binds the role the last line carried
    } edits[] = {
        {"nothing", nullptr},
        {"the role renamed: a new one is added", "update aa_roletype set name = '技术员一' where roletypeid = ?"},
        {"a system row of the name before it", "update aa_roletype set sysflag = 0 where roletypeid = ?"},
        {"the role removed", "delete from aa_roletype where roletypeid = ?"},
    };
    for (const auto &e : edits) {
        SCOPED_TRACE(e.what);
        const qint64 last = lineRole();
        ASSERT_EQ(step(25).status, S_OK_);
        if (e.edit) {
            acc().exec("delete from aa_dispatchdetail where referbillid = ?", {id});
            acc().exec(QString::fromUtf8(e.edit), {last});
            if (QByteArray(e.what).startsWith("a system row"))
                acc().exec("insert into aa_roletype (name, namecode, sysflag) values ('技术员', '', 1)");
        }
        ASSERT_EQ(step(23).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        EXPECT_EQ(lineRole(), listed());
    }
}

// A member's formula and his grade's ratio are those on file when the step runs: a
// change between two steps counts, whether made through the catalogue editor's generic
// update (on the server's own connections) or on another connection. A repair order
// reads the grade's repair ratio, never its installation ratio.
TEST_P(ServiceLinesTest, AutomaticLinesTakeTheMembersFormulasAsTheyAreAtTheStep)
{
    const qint64 grade =
        acc().insert("insert into aa_dispatchgrade (name, dispatchrate, dispatchrate2) values ('一级', 7, 2)", {},
                     "dispatchgradeid");
    const qint64 technician = acc().insert("insert into aa_staff (tablecode, name, rpformula, dispatchgradeid) "
                                           "values ('T', 'T', '<技术员>*<技术等级>*10', ?)",
                                           {grade}, "staffid");
    const qint64 id = orderWorkedBy(technician);
    auto step = [&](int action) { return orderStep(id, action); };
    auto amount = [&] {
        return acc()
            .scalar("select coalesce(sum(amount), 0) from aa_dispatchdetail where referbillid = ? and autoflag = 1",
                    {id})
            .toDouble();
    };
    const QString member = QStringLiteral("staffid=%1").arg(technician);
    const QString ofGrade = QStringLiteral("dispatchgradeid=%1").arg(grade);
    auto edit = [&](const QString &table, const QString &set, const QString &where) {
        const Answer a = simple(AA_Update1, {table, set, where, "", where, "0", ""});
        EXPECT_EQ(a.status, S_OK_) << a.result.join(QLatin1Char('|')).toStdString();
    };
    ASSERT_EQ(step(23).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(amount(), 20);

    const struct {
        const char *what;
        std::function<void()> change;
        double amount;
    } changes[] = {
        {"nothing", [] {}, 20},
        {"the formula edited in the catalogue", [&] { edit("aa_staff", "rpformula='<技术员>*<技术等级>*20'", member); },
         40},
        {"the formula changed on another connection",
         [&] { acc().exec("update aa_staff set rpformula = '<技术员>*<技术等级>*5' where staffid = ?", {technician}); },
         10},
        {"the grade's ratio edited in the catalogue", [&] { edit("aa_dispatchgrade", "dispatchrate2=3", ofGrade); },
         15},
        {"the grade's ratio changed on another connection",
         [&] { acc().exec("update aa_dispatchgrade set dispatchrate2 = 4 where dispatchgradeid = ?", {grade}); }, 20},
        {"the grade's installation ratio edited", [&] { edit("aa_dispatchgrade", "dispatchrate=9", ofGrade); }, 20},
        {"the member's grade taken away in the catalogue", [&] { edit("aa_staff", "dispatchgradeid=null", member); },
         5},
        {"another grade given on another connection",
         [&] {
             const qint64 other =
                 acc().insert("insert into aa_dispatchgrade (name, dispatchrate, dispatchrate2) values ('二级', 1, 6)",
                              {}, "dispatchgradeid");
             acc().exec("update aa_staff set dispatchgradeid = ? where staffid = ?", {other, technician});
         },
         30},
        {"the member's grade removed on another connection",
         [&] { acc().exec("delete from aa_dispatchgrade where dispatchgradeid <> ?", {grade}); }, 5},
        {"the formula emptied", [&] { edit("aa_staff", "rpformula=''", member); }, 0},
        {"a formula again on another connection",
         [&] { acc().exec("update aa_staff set rpformula = '<技术员>*7' where staffid = ?", {technician}); }, 7},
        // Rounded once at the third place: 5.00499 is no 5.01.
        {"a result just below a half cent", [&] { edit("aa_staff", "rpformula='<技术员>*5.00499'", member); }, 5},
        // The largest result a stored figure holds (one beyond refuses the step:
        // AFormulaBeyondAStoredAmountRefusesTheStepThatComputesIt).
        {"a result just below 10^14", [&] { edit("aa_staff", "rpformula='<技术员>*99999999999999.99'", member); },
         99999999999999.99},
    };
    for (const auto &c : changes) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(step(25).status, S_OK_);
        c.change();
        ASSERT_EQ(step(23).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        EXPECT_EQ(amount(), c.amount);
    }
}

// What a formula computes for its member is the line the step stores, the same on both
// backends: a negative result is a line the member owes, a divisor of 0 gives 0 and no
// line, binary fractions never tip a cent (0.285 * 100 is 28.499999999999996 as a double,
// 12345678901.005 is 12345678901.004999...), nor do they make a half cent of a result
// just below one (1000.9999 * 0.005), and a formula of 500 bytes or of brackets 50 deep
// is computed like any other.
TEST_P(ServiceLinesTest, AutomaticLinesAreTheFormulasFigureToTheCent)
{
    const qint64 technician =
        acc().insert("insert into aa_staff (tablecode, name, rpformula) values ('T', 'T', '<技术员>')", {}, "staffid");
    const qint64 id = orderWorkedBy(technician);
    QString deep = QStringLiteral("<技术员>*3");
    for (int i = 0; i < 50; ++i)
        deep = (i % 3 == 0 ? "(" : i % 3 == 1 ? "[" : "{") + deep + (i % 3 == 0 ? ")" : i % 3 == 1 ? "]" : "}");
    QString wide = QStringLiteral("<技术员>");
    while (wide.size() + 2 <= 500 - 8)
        wide += QStringLiteral("+0");
    const struct {
        QString formula;
        std::optional<double> line;
    } cases[] = {
        {"<技术员>*-(-(-10))", -10},
        {"-<技术员>*1.005", -1.01},
        {"<技术员>*10/<配件成本>", std::nullopt},
        {"<技术员>*1/3", 0.33},
        {"<技术员>*10/3*3", 10},
        {"<技术员>*0.285*100", 28.5},
        {"<技术员>*(0.1+0.2)*1000/3", 100},
        {"<技术员>*0.0049", std::nullopt},
        {"<技术员>*1000.9999*0.005", 5},              // 5.0049995: no half cent
        {"<技术员>*12345678901.005", 12345678901.01}, // 12345678901.004999...: a half cent
        {deep, 3},
        {wide, 1},
    };
    ASSERT_EQ(orderStep(id, 23).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.formula.left(40).toStdString());
        ASSERT_EQ(orderStep(id, 25).status, S_OK_);
        acc().exec("update aa_staff set rpformula = ? where staffid = ?", {c.formula, technician});
        ASSERT_EQ(orderStep(id, 23).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        const RowPacket lines =
            acc().query("select amount from aa_dispatchdetail where referbillid = ? and autoflag = 1", {id});
        ASSERT_EQ(lines.rows.size(), c.line ? 1 : 0);
        if (c.line)
            EXPECT_EQ(lines.rows.first().value(0).toDouble(), *c.line);
    }
    EXPECT_EQ(logLines(), 0);
}

TEST_P(ServiceLinesTest, PictureFilesGoOnlyWhenTheDeletionCommitted)
{
    keepFilesInHome();
    struct Case {
        int kind;
        const char *table, *key;
        int picKind, action, state;
        bool deleted;
    } cases[] = {
        {1, "rp_repair", "repairid", storage::RepairPicture, 28, 0, true},
        {0, "is_install", "installid", storage::InstallPicture, 23, 20, true},
        {1, "rp_repair", "repairid", storage::RepairPicture, 28, 3, false}, // in audit: refused
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        const QString table = QString::fromLatin1(c.table), key = QString::fromLatin1(c.key);
        const qint64 id = acc().insert(
            QStringLiteral("insert into %1 (billcode, billstate) values ('P', ?)").arg(table), {c.state}, key);
        const QString folder = storage::folder(fx->app(), fx->session(), acc(), c.picKind);
        QStringList paths;
        for (int i = 0; i < 2; ++i) {
            const qint64 pic =
                acc().insert(QStringLiteral("insert into aa_pic (name, %1) values ('图', ?)").arg(key), {id}, "picid");
            paths << storage::picturePath(folder, pic);
            QDir().mkpath(folder);
            QFile f(paths.last());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("\xFF\xD8\xFF");
        }
        // Another order's picture stays whatever happens.
        const qint64 other =
            acc().insert(QStringLiteral("insert into %1 (billcode, billstate) values ('Q', 0)").arg(table), {}, key);
        const qint64 otherPic =
            acc().insert(QStringLiteral("insert into aa_pic (name, %1) values ('图', ?)").arg(key), {other}, "picid");
        const QString otherPath = storage::picturePath(folder, otherPic);
        QFile o(otherPath);
        ASSERT_TRUE(o.open(QIODevice::WriteOnly));
        o.close();

        const Answer a =
            call(ISRP_EditBill,
                 {texts({QString::number(c.kind), "0", QString::number(id), "", "1", QString::number(c.action)}),
                  QVariant()});
        EXPECT_EQ(a.status, c.deleted ? S_OK_ : E_FAIL_) << a.result.value(0).toStdString();
        for (const QString &path : paths)
            EXPECT_EQ(QFile::exists(path), !c.deleted) << path.toStdString();
        EXPECT_TRUE(QFile::exists(otherPath));
        EXPECT_EQ(count(QStringLiteral("select count(*) from aa_pic where %1 = ?").arg(key), {id}), c.deleted ? 0 : 2);
    }
}

// Two clerks on one line: the second, who read the line before the first saved it, is
// refused with nothing written, for a change and a delete alike; a save with the
// version as it is now, and one naming none, are taken. Every record whose lines the
// dialog edits, each line written since by another clerk or straight in the database
// (the commissions computed again).
TEST_P(ServiceLinesTest, AStaleSaveOfALineIsRefusedAndAFreshOneTaken)
{
    const qint64 sale = acc().insert("insert into ss_sale (billcode, billstate) values ('S1', 1)", {}, "saleid");
    const qint64 install =
        acc().insert("insert into is_install (billcode, billstate) values ('I1', 2)", {}, "installid");
    const qint64 repair = acc().insert("insert into rp_repair (billcode, billstate) values ('R1', 3)", {}, "repairid");
    const qint64 engineering =
        acc().insert("insert into ep_engineering (billcode, billstate) values ('E1', 3)", {}, "engineeringid");
    const struct {
        const char *what;
        int kind;
        qint64 record;
        bool directly; // written since straight in the database, not by another save
    } cases[] = {{"a sale's line", 0, sale, false},
                 {"an installation order's line", 1, install, false},
                 {"a repair order's line", 2, repair, true},
                 {"an engineering order's line", 3, engineering, false},
                 {"a reward line of no bill", 20, 0, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 line = acc().insert(
            "insert into aa_dispatchdetail (billtype, referbilltype, referbillid, staffid, amount, autoflag) "
            "values (1, ?, ?, ?, 10, 0)",
            {c.kind, c.record, staff}, "dispatchdetailid");
        const QString key = QStringLiteral("dispatchdetailid=%1").arg(line);
        const auto version = [&] {
            return acc().scalar("select billversion from aa_dispatchdetail where " + key).toLongLong();
        };
        const auto amount = [&] {
            return acc().scalar("select amount from aa_dispatchdetail where " + key).toDouble();
        };
        const auto save = [&](std::optional<qint64> read, const QStringList &upd, const QStringList &del) {
            const QString versions = read ? QStringLiteral("%1:%2").arg(line).arg(*read) : QString();
            return call(DP_EditBill2, {texts({QString::number(c.kind), QString::number(c.record), "1", versions}),
                                       texts({"0", "0"}), texts({}), texts({"0", QString::number(upd.size() / 4)}),
                                       texts(upd), texts({"0", QString::number(del.size())}), texts(del), QVariant()});
        };
        const auto change = [&](const QString &set) { return QStringList{set, key, "dispatchdetailid=0", key}; };

        const qint64 read = version();
        if (c.directly) {
            acc().exec("update aa_dispatchdetail set amount = 20 where " + key);
        } else {
            const Answer first = save(read, change("amount=20"), {});
            ASSERT_EQ(first.status, S_OK_)
                << first.result.value(0).toStdString() << fx->errorLogLines().join('\n').toStdString();
        }
        ASSERT_GT(version(), read);
        const qint64 now = version();
        for (const auto &[upd, del] :
             {std::pair{change("amount=30"), QStringList{}}, std::pair{QStringList{}, QStringList{key}}}) {
            const Answer stale = save(read, upd, del);
            EXPECT_EQ(stale.status, E_FAIL_);
            EXPECT_EQ(stale.result.value(0), billversion::kBillChangedMeanwhile);
            EXPECT_DOUBLE_EQ(amount(), 20);
            EXPECT_EQ(version(), now);
        }
        const Answer fresh = save(now, change("amount=30"), {});
        EXPECT_EQ(fresh.status, S_OK_) << fresh.result.value(0).toStdString();
        EXPECT_DOUBLE_EQ(amount(), 30);
        const Answer none = save(std::nullopt, change("amount=40"), {});
        EXPECT_EQ(none.status, S_OK_) << none.result.value(0).toStdString();
        EXPECT_DOUBLE_EQ(amount(), 40);
        EXPECT_EQ(save(version(), {}, {key}).status, S_OK_);
        EXPECT_EQ(count("select count(*) from aa_dispatchdetail where " + key), 0);
    }
}

// The version is the server's: no change or new line names it, a version of another
// record's line neither refuses the call nor raises that line's, and a version text of
// another form, or one sent with coupon lines, which keep none, is bad input.
TEST_P(ServiceLinesTest, ALinesVersionIsTheServersAlone)
{
    const qint64 repair = acc().insert("insert into rp_repair (billcode, billstate) values ('R1', 3)", {}, "repairid");
    const qint64 other = acc().insert("insert into rp_repair (billcode, billstate) values ('R2', 3)", {}, "repairid");
    const auto lineOf = [&](qint64 order) {
        return acc().insert(
            "insert into aa_dispatchdetail (billtype, referbilltype, referbillid, staffid, amount, autoflag) "
            "values (1, 2, ?, ?, 10, 0)",
            {order, staff}, "dispatchdetailid");
    };
    const qint64 line = lineOf(repair), foreign = lineOf(other);
    const QString key = QStringLiteral("dispatchdetailid=%1").arg(line);
    const auto save = [&](int kind, const QString &versions, const QStringList &ins, const QStringList &upd) {
        return call(DP_EditBill2,
                    {texts({QString::number(kind), QString::number(repair), "1", versions}), texts({"0", "0"}),
                     texts({}), texts({QString::number(ins.size() / 5), QString::number(upd.size() / 4)}),
                     texts(ins + upd), texts({"0", "0"}), texts({}), QVariant()});
    };
    const auto snapshot = [&] {
        return acc().query("select dispatchdetailid, amount, billversion from aa_dispatchdetail order by 1").rows;
    };
    const auto before = snapshot();
    const QString sent = QStringLiteral("%1:0").arg(line);
    const struct {
        const char *what;
        int kind;
        QString versions;
        QStringList ins, upd;
    } bad[] = {
        {"a change of the version", 2, QString(), {}, {"billversion=0", key, "dispatchdetailid=0", key}},
        {"a change beside it", 2, sent, {}, {"amount=5,billversion=99", key, "dispatchdetailid=0", key}},
        {"a new line naming it",
         2,
         QString(),
         row("staffid,amount,billversion", QStringLiteral("%1,1,77").arg(staff)),
         {}},
        {"no pair", 2, QStringLiteral("abc"), {}, {"amount=5", key, "dispatchdetailid=0", key}},
        {"no version", 2, QStringLiteral("%1:").arg(line), {}, {"amount=5", key, "dispatchdetailid=0", key}},
        {"a version below 0", 2, QStringLiteral("%1:-1").arg(line), {}, {"amount=5", key, "dispatchdetailid=0", key}},
        {"a version past 32 bits",
         2,
         QStringLiteral("%1:4294967296").arg(line),
         {},
         {"amount=5", key, "dispatchdetailid=0", key}},
        {"coupon lines", 21, sent, {}, {}},
    };
    for (const auto &b : bad) {
        SCOPED_TRACE(b.what);
        const Answer a = save(b.kind, b.versions, b.ins, b.upd);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(snapshot(), before);
    }
    const Answer taken =
        save(2, QStringLiteral("%1:0,%2:0").arg(foreign).arg(line), {}, {"amount=5", key, "dispatchdetailid=0", key});
    EXPECT_EQ(taken.status, S_OK_) << taken.result.value(0).toStdString();
    EXPECT_EQ(
        acc().scalar("select billversion from aa_dispatchdetail where dispatchdetailid = ?", {foreign}).toLongLong(),
        0);
    EXPECT_DOUBLE_EQ(acc().scalar("select amount from aa_dispatchdetail where " + key).toDouble(), 5);
}

INSTANTIATE_TEST_SUITE_P(Backends, ServiceLinesTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
