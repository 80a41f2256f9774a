// SPDX-License-Identifier: GPL-3.0-or-later
// Installation orders as the installation desks and the detail view reach them, on both
// backends: the gross profit withheld from a restricted operator, the query desk's
// un-audit and delete judged by the server, the dispatch desk's cancellation, and the
// return visits the settlement desks list and delete.
#include "common/protocol.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

// Runs each case by seeding rows straight into the account database, taking on an operator through
// actAs, sending one protocol call, and then reading back both the answer and the stored rows.
// Orders are inserted in whatever state a case needs, so a test need not walk an order through its
// earlier steps. The acting operator, the last query's rows and the database are shared within a
// test; this is why the tests go back to actAs(1, true) before they check anything.
class InstallDesksTest : public MethodTest {
protected:
    // Every order and repair inserted by the tests names this customer, so it has to exist before
    // the first of them is made.
    void prepare() override
    {
        customer = acc().insert("insert into aa_company (name) values ('客户甲')", {}, "companyid");
    }

    // Writes the row directly, without any server step, so the state is taken as given. The profit
    // is fixed at 65, a figure the profit test relies on both as the value shown and as the one
    // its condition compares with.
    qint64 order(int state, const QString &code = QStringLiteral("AZ001"))
    {
        return acc().insert("insert into is_install (billcode, billstate, customerid, profitamount) values (?, ?, ?, 65)",
                            {code, state, customer}, "installid");
    }
    // The condition goes out as the fifth text and names columns through the alias a. The rows are
    // not in the returned Answer: they are read afterwards from the session's queryClt through
    // cell().
    Answer list(const QString &condition)
    {
        return call(AA_Query, {texts({"0", "0", "75", "1", condition}), QVariant()});
    }
    // The second text depends on whether assignments come along: "0" for a bare step, "2" when set
    // carries a list such as cancelid=7,uncomment='x'. The leading "0" picks installation orders;
    // the visit deletions below send "1" there for repairs.
    Answer step(qint64 id, int action, const QString &set = QString())
    {
        return call(ISRP_EditBill, {texts({"0", set.isEmpty() ? "0" : "2", QString::number(id), set, "1",
                                           QString::number(action)}),
                                    QVariant()});
    }
    // Reads whatever the session's last query left behind, so the query's status and row count
    // should be checked before a row is addressed.
    QVariant cell(int row, const char *field) { return fx->session().queryClt.value(row, QString::fromLatin1(field)); }
    // Goes to the table rather than through a query of the server, so a refused step can be shown
    // to have changed nothing. It is meant for orders that still exist; deleted ones are checked
    // with count(*).
    qint64 stateOf(qint64 id) { return count("select billstate from is_install where installid = ?", {id}); }

    qint64 customer = 0;
};

TEST_P(InstallDesksTest, ProfitIsNullForARestrictedNonAdministrator)
{
    const qint64 id = order(3);
    // Only 2701902 on a non-administrator hides the profit. The third row holds the same code but
    // is an administrator and sees 65; the fourth holds 2702002, which belongs to repair orders
    // and must have no effect here.
    struct Case {
        const char *who;
        QStringList codes;
        bool administrator;
        bool hidden;
    } cases[] = {
        {"restricted", {"1300102", "2701902"}, false, true},
        {"without the restriction", {"1300102"}, false, false},
        {"administrator under the restriction", {"2701902"}, true, false},
        {"under the repair orders' restriction only", {"1300102", "2702002"}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.who);
        actAs(operatorWith(c.codes), c.administrator);
        const Answer a = list(QStringLiteral(" a.installid=") + QString::number(id));
        // The answer is already held in a, so the identity can be put back at once. An ASSERT that
        // leaves the test early then does not leave it acting as the restricted operator.
        actAs(1, true);
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        ASSERT_EQ(fx->session().queryClt.rows.size(), 1);
        EXPECT_EQ(cell(0, "profitamount").isNull(), c.hidden);
        EXPECT_EQ(cell(0, "billcode").toString(), QStringLiteral("AZ001")) << "the other columns stay";
        if (!c.hidden)
            EXPECT_DOUBLE_EQ(cell(0, "profitamount").toDouble(), 65);
    }

    // A condition on the hidden column would tell its value.
    actAs(operatorWith({"1300102", "2701902"}));
    // The order would match, 65 being above 60. Returning the row with its profit blanked would
    // still confirm the condition, so the whole query has to fail.
    const Answer probe = list(QStringLiteral(" a.profitamount > 60"));
    actAs(1, true);
    EXPECT_EQ(probe.status, E_FAIL_);
}

TEST_P(InstallDesksTest, UnauditDeleteAndCancelAreJudgedByTheServer)
{
    // Each operator holds a browse right plus at most one right to act, so a refusal can be put
    // down to the single right that is absent. The un-auditor, for example, doubles as the
    // operator who may not delete.
    const qint64 unauditor = operatorWith({"1300102", "1300103"});
    const qint64 deleter = operatorWith({"1300102", "1300104"});
    const qint64 canceller = operatorWith({"1000102", "1000106"});
    const qint64 browser = operatorWith({"1300102"});
    const qint64 reason = acc().insert("insert into aa_cancel (name) values ('客户不装了')", {}, "cancelid");
    // The assignments travel as SQL text, so the apostrophe is doubled inside the literal. With a
    // reason id of 5 this reads cancelid=5,uncomment='它''s', and it must be stored with a single
    // apostrophe.
    const QString cancel = QStringLiteral("cancelid=%1,uncomment='它''s'").arg(reason);
    // state is where the order starts and after is where it must end, so in a refused row the two
    // are equal. An empty message is contained in any text, which leaves the status and the stored
    // state as the checks of the successful rows.
    struct Case {
        const char *what;
        qint64 who;
        int action, state;
        QString set;
        bool ok;
        int after; // -1: deleted
        const char *message;
    } cases[] = {
        {"un-audit a finished order", unauditor, 22, 3, {}, true, 2, ""},
        {"un-audit without 1300103", browser, 22, 3, {}, false, 3, "没有此项权限"},
        {"un-audit an order in audit", unauditor, 22, 2, {}, false, 2, "状态已改变"},
        {"delete an order in dispatch", deleter, 23, 0, {}, true, -1, ""},
        {"delete a cancelled order", deleter, 23, 20, {}, true, -1, ""},
        {"delete without 1300104", unauditor, 23, 0, {}, false, 0, "没有此项权限"},
        {"delete a finished order", deleter, 23, 3, {}, false, 3, "状态已改变"},
        {"cancel an order in dispatch", canceller, 100, 0, cancel, true, 2, ""},
        {"cancel without 1000106", browser, 100, 0, cancel, false, 0, "没有此项权限"},
        {"cancel an order in settlement", canceller, 100, 1, cancel, false, 1, "状态已改变"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new order for each row, since the successful steps move or delete theirs. All of them
        // carry the code AZ001, so the checks go by id.
        const qint64 id = order(c.state);
        actAs(c.who);
        const Answer a = step(id, c.action, c.set);
        actAs(1, true);
        EXPECT_EQ(a.status, c.ok ? S_OK_ : E_FAIL_);
        EXPECT_TRUE(a.result.value(0).contains(QString::fromUtf8(c.message))) << a.result.value(0).toStdString();
        if (c.after < 0)
            EXPECT_EQ(count("select count(*) from is_install where installid = ?", {id}), 0);
        else
            EXPECT_EQ(stateOf(id), c.after);
    }
    // The ids made in the loop are out of scope here, so one more order is cancelled to see that
    // the assignments sent with the step, and not only the new state, reach the row.
    const qint64 cancelled = order(0, QStringLiteral("AZ009"));
    actAs(canceller);
    ASSERT_EQ(step(cancelled, 100, cancel).status, S_OK_);
    actAs(1, true);
    EXPECT_EQ(count("select cancelid from is_install where installid = ?", {cancelled}), reason);
    EXPECT_EQ(acc().scalar("select uncomment from is_install where installid = ?", {cancelled}).toString(),
              QStringLiteral("它's"));
}

// Query 65 lists one order's visits of its kind; 删除回访单 (24 installation, 30 repair)
// deletes a visit with its rows, judged on its order, and the order stays visited while
// another visit is left.
TEST_P(InstallDesksTest, VisitsAreListedPerOrderAndDeletedOnTheirOrder)
{
    const qint64 repair = acc().insert("insert into rp_repair (billcode, billstate, customerid, visited) values "
                                       "('WX1', 2, ?, 1)",
                                       {customer}, "repairid");
    const qint64 settling = order(1, "AZ-S");
    const qint64 done = order(3, "AZ-D");
    // order() does not set the visited flag, and the visit helper below inserts visits without
    // touching their order. Setting it here gives both orders the state that saved visits would
    // have left.
    acc().exec("update is_install set visited = 1");
    // Each visit gets one result row, so that a deletion which forgot the detail table would leave
    // something to find.
    auto visit = [this](int billtype, qint64 orderId, const char *code) {
        const qint64 v = acc().insert("insert into aa_visit (billcode, billtype, referbillid, linkman) values (?, ?, ?, '王')",
                                      {QString::fromLatin1(code), billtype, orderId}, "visitid");
        acc().exec("insert into aa_visitdetail (visitid, visitcontentid) values (?, 1)", {v});
        return v;
    };
    const qint64 first = visit(1, settling, "HF1");
    const qint64 second = visit(1, settling, "HF2");
    const qint64 ofDone = visit(1, done, "HF3");
    const qint64 ofRepair = visit(2, repair, "HF4");

    // billtype is 1 for installation visits and 2 for repair visits. Both it and the order id are
    // in the condition because the two order tables number their rows separately, and a repair
    // could have the same id.
    ASSERT_EQ(call(AA_Query, {texts({"0", "0", "65", "1", QStringLiteral(" a.billtype=1 and a.referbillid=%1").arg(settling)}),
                              QVariant()})
                  .status,
              S_OK_);
    QStringList codes;
    for (int r = 0; r < fx->session().queryClt.rows.size(); ++r)
        codes << cell(r, "billcode").toString();
    // The lists are compared in order: HF1 must come before HF2, and HF3 of the other installation
    // order must not appear.
    EXPECT_EQ(codes, (QStringList{"HF1", "HF2"}));
    EXPECT_EQ(cell(0, "by_billtype").toString(), QStringLiteral("安装"));

    const qint64 browser = operatorWith({"1100102"});
    // kind is 0 for installations and 1 for repairs here, one less than the billtype stored on the
    // visit. The third text is the id of the visit, not of its order; the server has to find the
    // order from it.
    auto deleteVisit = [this](int kind, qint64 visitId) {
        return call(ISRP_EditBill, {texts({QString::number(kind), "0", QString::number(visitId), "", "1",
                                           kind == 0 ? "24" : "30"}),
                                    QVariant()});
    };
    // The rows run in sequence on shared visits, so their order matters. HF1 is first refused for
    // want of a right, then deleted by the fourth row, and the last row depends on it being gone.
    struct Case {
        const char *what;
        qint64 who; // 0: the administrator
        int kind;
        qint64 visitId;
        bool ok;
        const char *message;
    } cases[] = {
        {"without 1100103", browser, 0, first, false, "没有此项权限"},
        {"a repair visit through the installation step", 0, 0, ofRepair, false, "该回访单不存在"},
        {"the visit of a finished order", 0, 0, ofDone, false, "状态已改变"},
        {"one of two visits", 0, 0, first, true, ""},
        {"a repair visit", 0, 1, ofRepair, true, ""},
        {"the same visit again", 0, 0, first, false, "该回访单不存在"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // With 0 the session is still operator 1 as administrator, set by the previous round or,
        // in the first round, by the test's start.
        if (c.who)
            actAs(c.who);
        const Answer a = deleteVisit(c.kind, c.visitId);
        actAs(1, true);
        EXPECT_EQ(a.status, c.ok ? S_OK_ : E_FAIL_);
        EXPECT_TRUE(a.result.value(0).contains(QString::fromUtf8(c.message))) << a.result.value(0).toStdString();
    }
    EXPECT_EQ(count("select count(*) from aa_visit where visitid = ?", {first}), 0);
    EXPECT_EQ(count("select count(*) from aa_visitdetail where visitid = ?", {first}), 0);
    EXPECT_EQ(count("select visited from is_install where installid = ?", {settling}), 1) << "HF2 is left";
    EXPECT_EQ(count("select visited from rp_repair where repairid = ?", {repair}), 0) << "its only visit went";
    // HF2 is now the order's only visit. Removing it must clear the flag that the deletion of HF1
    // left at 1.
    ASSERT_EQ(deleteVisit(0, second).status, S_OK_);
    EXPECT_EQ(count("select visited from is_install where installid = ?", {settling}), 0);
}

// Under irneedvisit (安装、维修保内单需先回访客户) an order is settled in warranty only once
// visited, and the settlement stands on that visit: while it is settled, 删除回访单 may
// take a visit but not the last one, which stays with the order visited; settled or not,
// without the setting, or with another visit left, the visit goes.
TEST_P(InstallDesksTest, AnInWarrantySettlementKeepsItsLastVisit)
{
    // Ties together what differs between the two order kinds: the table and its key, the state the
    // order is put in, the billtype of its visits, the delete step and the right that step asks
    // for.
    struct Kind {
        const char *table, *key;
        int state, visitKind, step;
        const char *right;
    };
    const Kind kinds[] = {{"is_install", "installid", 1, 1, 24, "1100103"},
                          {"rp_repair", "repairid", 2, 2, 30, "1700104"}};
    // Only the first row meets all three conditions for a refusal: the setting is on, the order is
    // settled and no other visit would remain. Each later row changes exactly one of them and must
    // let the visit go.
    const struct {
        const char *what;
        bool needVisit, settled;
        int visits;
        bool deleted;
    } cases[] = {
        {"the last visit of a settled order", true, true, 1, false},
        {"one of two visits of a settled order", true, true, 2, true},
        {"the last visit of an order not settled", true, false, 1, true},
        {"the last visit without the setting", false, true, 1, true},
    };
    for (const Kind &k : kinds) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(k.table) + ": " + c.what);
            // The setting belongs to the account set and outlives a round, so it is written every
            // time, also when it is to be off.
            acc().exec("update xt_accountset set irneedvisit = ?", {c.needVisit ? 1 : 0});
            // providerchargeflag is what makes the order count as settled in warranty. The code B
            // is the one quoted in the refusal checked below.
            const qint64 id = acc().insert(QStringLiteral("insert into %1 (billcode, billstate, customerid, visited, "
                                                          "providerchargeflag) values ('B', ?, ?, 1, ?)")
                                               .arg(QString::fromLatin1(k.table)),
                                           {k.state, customer, c.settled ? 1 : 0}, QString::fromLatin1(k.key));
            // Ends up as the id of the last visit inserted. In the row with two visits the later
            // one is deleted and the earlier one remains.
            qint64 visit = 0;
            for (int i = 0; i < c.visits; ++i) {
                visit = acc().insert("insert into aa_visit (billcode, billtype, referbillid, linkman) values ('HF', ?, "
                                     "?, '王')",
                                     {k.visitKind, id}, "visitid");
                acc().exec("insert into aa_visitdetail (visitid, visitcontentid) values (?, 1)", {visit});
            }
            actAs(operatorWith({QString::fromLatin1(k.right)}));
            // Taken just before the call, so that a refusal can be shown to write nothing to the
            // error log: it is an expected answer, not a failure.
            const int lines = logLines();
            const Answer a = call(ISRP_EditBill, {texts({k.visitKind == 1 ? "0" : "1", "0", QString::number(visit), "",
                                                         "1", QString::number(k.step)}),
                                                  QVariant()});
            actAs(1, true);
            // Orders of both kinds pile up over the rounds and may share an id, hence the filter
            // on billtype as well.
            const qint64 left =
                count("select count(*) from aa_visit where billtype = ? and referbillid = ?", {k.visitKind, id});
            if (c.deleted) {
                EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
                EXPECT_EQ(left, c.visits - 1);
            } else {
                EXPECT_EQ(a.status, E_FAIL_);
                EXPECT_EQ(a.result.value(0), QStringLiteral("服务单【B】已保内结算，不能删除回访单！"));
                EXPECT_EQ(left, c.visits);
                EXPECT_EQ(count("select count(*) from aa_visitdetail where visitid = ?", {visit}), 1);
                EXPECT_EQ(logLines(), lines);
            }
            // The flag must agree with the visits that remain: deleting one of one gives 0,
            // deleting one of two keeps 1, and a refused deletion keeps 1.
            EXPECT_EQ(count(QStringLiteral("select visited from %1 where %2 = ?").arg(k.table, k.key), {id}),
                      left > 0 ? 1 : 0);
        }
    }
}

// An order visited in settlement and sent back to dispatch may be deleted: its visits go
// with it (the visit summary counted them as visits of an order that is gone); the
// visits of other orders, and a repair order's of the same number, stay.
TEST_P(InstallDesksTest, DeletingAnOrderRemovesItsVisits)
{
    const qint64 gone = order(1, "AZ-G");
    const qint64 kept = order(1, "AZ-K");
    // Sets the flag on both orders at once; the visits added below are inserted directly and would
    // not set it.
    acc().exec("update is_install set visited = 1");
    auto visit = [this](int billtype, qint64 orderId) {
        const qint64 v =
            acc().insert("insert into aa_visit (billcode, billtype, referbillid, linkman) values ('HF', ?, ?, '王')",
                         {billtype, orderId}, "visitid");
        acc().exec("insert into aa_visitdetail (visitid, visitcontentid) values (?, 1)", {v});
        return v;
    };
    visit(1, gone);
    visit(1, gone);
    const qint64 ofKept = visit(1, kept);
    // Deliberately uses the installation order's id with billtype 2. A deletion that matched on
    // referbillid alone would take this visit too.
    const qint64 ofRepair = visit(2, gone);
    // The order starts in settlement, state 1, and has to be back in state 0 before step 23 is
    // tried. ASSERT is used because the deletion below means nothing if this step fails.
    ASSERT_EQ(step(gone, 16).status, S_OK_) << "返回调度";
    ASSERT_EQ(stateOf(gone), 0);
    const Answer a = step(gone, 23);
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
    EXPECT_EQ(count("select count(*) from is_install where installid = ?", {gone}), 0);
    EXPECT_EQ(count("select count(*) from aa_visit where billtype = 1 and referbillid = ?", {gone}), 0);
    // Looks at the whole detail table, as the ids of the two deleted visits were not kept. A
    // detail row left from either would be counted.
    EXPECT_EQ(count("select count(*) from aa_visitdetail where visitid not in (select visitid from aa_visit)"), 0)
        << "no result row is left without its visit";
    // Two visits with one result row each are expected to survive, so both counts are 2.
    EXPECT_EQ(count("select count(*) from aa_visit where visitid in (?, ?)", {ofKept, ofRepair}), 2);
    EXPECT_EQ(count("select count(*) from aa_visitdetail where visitid in (?, ?)", {ofKept, ofRepair}), 2);
}

// 回访客户 saves a visit (family 5, kind = the order's) with one row per content ticked;
// the save's check judges it on its order (in settlement, so never a cancelled one), its
// visitor on the 回访员 picker's rule (in use, with the visitor flag), and its rows on the
// results catalogue (a content under a title in use, one result per title), and marks
// the order visited.
TEST_P(InstallDesksTest, AVisitIsSavedOnItsOrderAndMarksItVisited)
{
    const qint64 settling = order(1, "AZ-S");
    const qint64 open = order(0, "AZ-O");
    // An order cancelled in dispatch goes to audit and never comes back to settlement.
    const qint64 cancelled = order(0, "AZ-C");
    actAs(operatorWith({"1000102", "1000106"}));
    // The cancellation goes through the real step instead of inserting a state, so the order
    // carries everything a cancelled order has when the visit is tried on it.
    ASSERT_EQ(step(cancelled, 100,
                   QStringLiteral("cancelid=%1,uncomment='不装了'")
                       .arg(acc().insert("insert into aa_cancel (name) values ('客户不装了')", {}, "cancelid")))
                  .status,
              S_OK_);
    actAs(1, true);
    ASSERT_EQ(step(cancelled, 20).status, E_FAIL_) << "返回结算 of a cancelled order";
    const qint64 repair = acc().insert("insert into rp_repair (billcode, billstate, customerid) values ('WX1', 2, ?)",
                                       {customer}, "repairid");
    const qint64 department = acc().insert("insert into aa_department (name) values ('客服部')", {}, "departmentid");
    const qint64 type = acc().insert("insert into aa_visittype (name) values ('电话')", {}, "visittypeid");
    const qint64 visitor = operatorWith({"1100102", "1100103"});
    // operatorWith gives a staff id, and the new operator is not assumed to be a visitor, so the
    // flag is set here. The same person is later both the visitman of the saves and the operator
    // who makes the successful one.
    acc().exec("update aa_staff set visit = 1 where staffid = ?", {visitor});
    const qint64 browser = operatorWith({"1100102"});
    // A useflag of 0 means in use and 1 means stopped. This person is in use without the visitor
    // flag, and the next has the flag but is stopped, so each breaks only one half of the rule.
    const qint64 notVisitor = acc().insert("insert into aa_staff (tablecode, name, useflag, visit) values "
                                           "('V2', '文员', 0, 0)",
                                           {}, "staffid");
    const qint64 leftVisitor = acc().insert("insert into aa_staff (tablecode, name, useflag, visit) values "
                                            "('V3', '离职回访员', 1, 1)",
                                            {}, "staffid");
    auto title = [&](const char *name, int useflag) {
        return acc().insert("insert into aa_visittitle (name, useflag) values (?, ?)", {QString::fromUtf8(name), useflag},
                            "visittitleid");
    };
    auto content = [&](const char *name, qint64 titleId) {
        return acc().insert("insert into aa_visitcontent (name, amount, visittitleid) values (?, 0, ?)",
                            {QString::fromUtf8(name), titleId}, "visitcontentid");
    };
    // good and bad hang under the same title and exclude each other, while clean has a title of
    // its own and can go with either. old exists as a content but its title is stopped.
    const qint64 attitude = title("服务态度", 0), tidy = title("现场清洁", 0), stopped = title("旧问题", 1);
    const qint64 good = content("满意", attitude), bad = content("不满意", attitude), clean = content("干净", tidy),
                 old = content("旧答案", stopped);
    // An argument of -1, or an empty list of contents, stands for a valid default, so a case names
    // only what it breaks. Zero is passed on as it is, which is how the empty department and the
    // empty visit type are tested.
    auto save = [&](int kind, qint64 orderId, const QString &person, qint64 dept = -1,
                    const QList<qint64> &contents = {}, qint64 visitman = -1, qint64 visitType = -1,
                    const QString &date = QStringLiteral("'2026-12-18'")) {
        // A null date leaves the column out of the list.
        const QString columns =
            QStringLiteral("departmentid,visitmanid,visittypeid,linkman,advice,referbillid,billtype") +
            (date.isNull() ? QString() : QStringLiteral(",billdate"));
        // The values must follow the order of the columns above, with the date last in both. The
        // date is appended as raw SQL, so the caller supplies the quotes and can also pass null.
        const QString values = QStringLiteral("%1,%2,%3,'%4','满意''s',%5,%6")
                                   .arg(dept < 0 ? department : dept)
                                   .arg(visitman < 0 ? visitor : visitman)
                                   .arg(visitType < 0 ? type : visitType)
                                   .arg(person)
                                   .arg(orderId)
                                   .arg(kind) +
                               (date.isNull() ? QString() : QLatin1Char(',') + date);
        // Every content becomes five texts, and the head announces rows.size() / 5 of them: two
        // contents make ten texts and a count of 2. A change in the number of texts per row has to
        // be made in both places.
        QStringList rows;
        for (const qint64 c : contents.isEmpty() ? QList<qint64>{good} : contents)
            rows << QStringLiteral("visitcontentid") << QString::number(c) << QStringLiteral("visitdetailid=0")
                 << QString() << QStringLiteral("visitdetailid");
        const QStringList head = {"5", QString::number(kind), "1", "0", "visitid", columns, values,
                                  QString::number(rows.size() / 5), "0", "0", "1", "0", ""};
        return saveBill(head, rows);
    };
    // Every row must be refused, so none of them marks the order or leaves a visit for the next.
    // The message is only a part of the expected text; the first row leaves it empty and checks
    // the status alone.
    struct Case {
        const char *what;
        qint64 who; // 0: the administrator
        int kind;
        qint64 orderId;
        QString person;
        qint64 department;
        const char *message;
        QList<qint64> contents = {};
        qint64 visitman = -1, visitType = -1;
    } cases[] = {
        {"a delivery visit", 0, 0, settling, "王", -1, ""},
        {"no department", 0, 1, settling, "王", 0, "回访部门不能为空"},
        {"nobody visited", 0, 1, settling, "", -1, "被回访人不能为空"},
        {"an order in dispatch", 0, 1, open, "王", -1, "不在结算中"},
        {"a cancelled order", 0, 1, cancelled, "王", -1, "不在结算中"},
        {"without 1100103", browser, 1, settling, "王", -1, "没有此项权限"},
        {"a repair order number as an installation", 0, 1, 999, "王", -1, "不存在"},
        {"two results of one title", 0, 1, settling, "王", -1, "同一回访标题只能选择一个结果", {good, bad}},
        {"a content of a stopped title", 0, 1, settling, "王", -1, "回访内容不存在", {old}},
        {"a content not in the catalogue", 0, 1, settling, "王", -1, "回访内容不存在", {clean + old + 100}},
        {"a department not on file", 0, 1, settling, "王", department + 100, "该业务部门不存在，请重新选择！"},
        {"a visitor not on file", 0, 1, settling, "王", -1, "该回访员不存在，请重新选择！", {}, visitor + 100},
        {"a visitor without the visitor flag",
         0,
         1,
         settling,
         "王",
         -1,
         "该回访员不存在，请重新选择！",
         {},
         notVisitor},
        {"a visitor who left", 0, 1, settling, "王", -1, "该回访员不存在，请重新选择！", {}, leftVisitor},
        {"no visit type", 0, 1, settling, "王", -1, "回访形式不能为空", {}, -1, 0},
        {"a visit type not on file", 0, 1, settling, "王", -1, "该回访形式不存在，请重新选择！", {}, -1, type + 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.who)
            actAs(c.who);
        const Answer a = save(c.kind, c.orderId, c.person, c.department, c.contents, c.visitman, c.visitType);
        actAs(1, true);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_TRUE(a.result.value(0).contains(QString::fromUtf8(c.message))) << a.result.value(0).toStdString();
    }
    // The person visited holds 50 bytes (a name was stored while its characters fitted).
    for (const QString &person : {QString(26, QChar(0x738b)), QString(25, QChar(0x738b)) + QLatin1Char('w')}) {
        // Both names have 26 characters, well under 50, so a limit counted in characters would let
        // them pass. At two bytes for each Chinese character they take 52 and 51 bytes; 25 such
        // characters, exactly 50 bytes, are accepted further down.
        SCOPED_TRACE(person.size());
        const int lines = logLines();
        const Answer a = save(1, settling, person);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QStringLiteral("被回访人内容太长，请重新输入！"));
        EXPECT_EQ(logLines(), lines) << fx->errorLogLines().join('\n').toStdString();
    }
    // The visit date the dialog sends is kept: a visit without it, which no list or report
    // ranging by it would find, fails as a save does, with one log line.
    for (const QString &date : {QString(), QStringLiteral("null")}) {
        SCOPED_TRACE(date.isNull() ? "no date" : "a null date");
        // Unlike the refusals above, which answer with their own message and log nothing, these
        // two end in the general save failure, and that must leave exactly one line in the log.
        const int lines = logLines();
        const Answer a = save(1, settling, QStringLiteral("王"), -1, {}, -1, -1, date);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QStringLiteral("保存失败！"));
        EXPECT_EQ(logLines(), lines + 1) << fx->errorLogLines().join('\n').toStdString();
    }
    // Checked once after all the refusals, before the first successful save, so that any trace
    // left by one of them shows up here.
    EXPECT_EQ(count("select visited from is_install where installid = ?", {settling}), 0);
    EXPECT_EQ(count("select count(*) from aa_visit", {}), 0) << "nothing of a refused visit stays";

    actAs(visitor);
    // The two contents belong to different titles, which the one-result-per-title rule allows, and
    // they must give two result rows.
    const Answer a = save(1, settling, QStringLiteral("王"), -1, {bad, clean});
    actAs(1, true);
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
    EXPECT_EQ(count("select visited from is_install where installid = ?", {settling}), 1);
    // This count and the two reads below have no condition, which works only while this is the
    // single visit in the table. They have to stay ahead of the repair visits saved next.
    EXPECT_EQ(count("select count(*) from aa_visitdetail", {}), 2);
    EXPECT_EQ(acc().scalar("select advice from aa_visit").toString(), QStringLiteral("满意's"));
    // The save sends no billcode among its columns, so the HF code comes from the server.
    EXPECT_TRUE(acc().scalar("select billcode from aa_visit").toString().startsWith(QStringLiteral("HF")));
    ASSERT_EQ(save(2, repair, QStringLiteral("李")).status, S_OK_);
    // A second visit on the same repair order is accepted as well. From here on that order has two
    // visits, which is why the last check also selects by linkman.
    ASSERT_EQ(save(2, repair, QString(25, QChar(0x738b))).status, S_OK_) << "a person of 50 bytes";
    EXPECT_EQ(count("select visited from rp_repair where repairid = ?", {repair}), 1);
    EXPECT_EQ(count("select billtype from aa_visit where referbillid = ? and linkman = '李'", {repair}), 2);
}

// Each test above runs once per backend, with the backend's name as the suffix of the test name,
// so SQL used in the tests has to be valid on both SQLite and PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Backends, InstallDesksTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
