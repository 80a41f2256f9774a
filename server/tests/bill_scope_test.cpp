// SPDX-License-Identifier: GPL-3.0-or-later
// The data scope of every bill kind whose list is scoped, kept by the bill save and the
// un-audit and delete requests: a clerk bound to his own bills (2700202) who holds every
// right of the kind changes, audits, un-audits and deletes no other salesman's bill and
// gives none of his own away; his own bills are not refused for their scope. A clerk
// bound to departments touches no bill of another department. Rows are listed where
// their bill is.
#include "common/protocol.h"
#include "server/core/billregistry.h"
#include "server/core/tableregistry.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

const QString kOutOfScope = QStringLiteral("您没有此项权限，请联系管理员！");

struct Kind {
    const char *what;
    int family; // also the un-audit request's area
    int kind;
    const char *table;
    const char *key;
    int undoKind = -1; // the kind the un-audit and delete requests name, when not kind
    int undo() const { return undoKind < 0 ? kind : undoKind; }
};

const Kind kKinds[] = {
    {"purchase order", bills::Purchasing, 0, "pp_order", "orderid"},
    {"purchase bill", bills::Purchasing, 1, "pp_purchase", "purchaseid"},
    {"sales order", bills::Sales, 0, "ss_order", "orderid"},
    {"sale bill", bills::Sales, 1, "ss_sale", "saleid"},
    {"stock in/out bill", bills::Stock, 0, "st_inout", "inoutid"},
    {"transfer", bills::Stock, 1, "st_allot", "allotid"},
    {"stock count", bills::Stock, 2, "st_bal", "balid"},
    {"assembly", bills::Stock, 3, "st_discombin", "discombinid"},
    {"scrap and refurbish", bills::Stock, 4, "st_disrecondition", "disreconditionid"},
    {"cost adjustment", bills::Stock, 5, "st_adjust", "adjustid"},
    {"waste write-off", bills::Stock, 6, "st_wastemanage", "wastemanageid"},
    {"shortage application", bills::Stock, 7, "st_shortstock", "shortstockid"},
    {"requisition", bills::Stock, 8, "st_draw", "drawid"},
    {"transfer application", bills::Stock, 12, "st_applyallot", "applyallotid", 14},
    {"receipt", bills::Cash, 0, "ac_cash", "cashid"},
    {"payment", bills::Cash, 1, "ac_cash", "cashid"},
    {"rebate", bills::Cash, 2, "ac_rebate", "rebateid"},
    {"asset receipt", bills::Stock, 10, "st_assetsin", "assetsinid"},
    {"asset borrow/return", bills::Stock, 11, "st_assetsborrow", "assetsborrowid"},
};

class BillScopeTest : public MethodTest {
protected:
    // A bill header of salesman `salesman` in state `state`, written as it stands.
    qint64 bill(const Kind &k, qint64 salesman, int state)
    {
        const QString t = QString::fromLatin1(k.table);
        const bool cash = t == QLatin1String("ac_cash");
        return acc().insert(QStringLiteral("insert into %1 (billcode, billstate, salesmanid%2) values ('FW', ?, ?%3)")
                                .arg(t, cash ? QStringLiteral(", billtype") : QString(),
                                     cash ? QStringLiteral(", %1").arg(k.kind) : QString()),
                            {state, salesman}, QString::fromLatin1(k.key));
    }
    // The same bill header in department `department`.
    qint64 bill(const Kind &k, qint64 salesman, int state, qint64 department)
    {
        const qint64 id = bill(k, salesman, state);
        acc().exec(QStringLiteral("update %1 set departmentid = ? where %2 = ?").arg(k.table, k.key), {department, id});
        return id;
    }
    Answer save(const Kind &k, qint64 id, const QString &set, int audit)
    {
        const QStringList head{QString::number(k.family),
                               QString::number(k.kind),
                               set.isEmpty() ? "0" : "2",
                               QString::number(id),
                               QString::fromLatin1(k.key),
                               QString(),
                               set,
                               "0",
                               "0",
                               "0",
                               "1",
                               QString::number(audit),
                               QString()};
        return call(AA_EditBill, {texts(head), texts({QString()}), texts({QString()}), texts({QString()}), QVariant()},
                    4);
    }
    Answer unauditOrDelete(const Kind &k, qint64 id, int operation)
    {
        return call(AA_NoPassDelBill,
                    {texts({QString::number(k.family), QString::number(operation), QString::number(k.undo()),
                            QString::number(id), "1"}),
                     QVariant()},
                    1);
    }
    QVariant column(const Kind &k, const char *column, qint64 id)
    {
        return acc().scalar(
            QStringLiteral("select %1 from %2 where %3 = ?")
                .arg(QString::fromLatin1(column), QString::fromLatin1(k.table), QString::fromLatin1(k.key)),
            {id});
    }
    QString log() const { return fx->errorLogLines().join('\n'); }
    // Every right the kind's rules ask for, of the kind and of its un-audit and delete
    // requests; none when the registry lacks one of its rules.
    static std::optional<QStringList> rightsOf(const Kind &k)
    {
        QStringList codes;
        for (const int kind : {k.kind, k.undo()}) {
            const tables::BillRule *rule = tables::Registry::instance().findBill(k.family, kind);
            if (!rule)
                return std::nullopt;
            for (const QStringList *l : {&rule->add, &rule->change, &rule->remove, &rule->audit, &rule->unaudit})
                codes += *l;
        }
        return codes;
    }
    // The acting clerk's change, audit, un-audit and delete of the open bill and the
    // audited one are each refused for their scope, and both bills stay as written.
    void expectEveryStepOutOfScope(const Kind &k, qint64 open, qint64 audited)
    {
        const struct {
            const char *name;
            std::function<Answer()> step;
        } steps[] = {
            {"change the header", [&] { return save(k, open, QStringLiteral("billcode='改'"), 0); }},
            {"audit", [&] { return save(k, open, QString(), 1); }},
            {"un-audit", [&] { return unauditOrDelete(k, audited, 0); }},
            {"delete", [&] { return unauditOrDelete(k, open, 1); }},
        };
        for (const auto &st : steps) {
            SCOPED_TRACE(st.name);
            const Answer a = st.step();
            EXPECT_NE(a.status, S_OK_);
            EXPECT_EQ(a.result.value(0), kOutOfScope) << log().toStdString();
        }
        EXPECT_EQ(column(k, "billcode", open).toString(), QStringLiteral("FW"));
        EXPECT_EQ(column(k, "billstate", open).toInt(), 0);
        EXPECT_EQ(column(k, "billstate", audited).toInt(), 1);
    }
};

TEST_P(BillScopeTest, AClerkBoundToHisOwnBillsTouchesNoOtherSalesmansBill)
{
    for (const Kind &k : kKinds) {
        SCOPED_TRACE(k.what);
        const std::optional<QStringList> kindRights = rightsOf(k);
        ASSERT_TRUE(kindRights);
        const QStringList codes = QStringList{QStringLiteral("2700202")} + *kindRights;
        actAs(1, true);
        const qint64 own = operatorWith(codes), other = operatorWith({});
        const qint64 open = bill(k, other, 0), audited = bill(k, other, 1), mine = bill(k, own, 0);
        actAs(own);
        expectEveryStepOutOfScope(k, open, audited);
        // His own bill is not refused for its scope, whatever else its kind asks of it.
        EXPECT_NE(unauditOrDelete(k, mine, 1).result.value(0), kOutOfScope) << log().toStdString();
    }
}

// A clerk bound to departments, holding every right of the kind, changes, audits,
// un-audits and deletes no bill of another department, though he be its salesman; a bill
// of his department that another salesman entered is not refused for its scope.
TEST_P(BillScopeTest, AClerkBoundToDepartmentsTouchesNoBillOfAnotherDepartment)
{
    const qint64 his = acc().insert("insert into aa_department (name) values ('一部')", {}, "departmentid");
    const qint64 away = acc().insert("insert into aa_department (name) values ('二部')", {}, "departmentid");
    for (const Kind &k : kKinds) {
        SCOPED_TRACE(k.what);
        const std::optional<QStringList> codes = rightsOf(k);
        ASSERT_TRUE(codes);
        actAs(1, true);
        const qint64 clerk = operatorWith(*codes), other = operatorWith({});
        acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {clerk, his});
        const qint64 open = bill(k, clerk, 0, away), audited = bill(k, clerk, 1, away), ours = bill(k, other, 0, his);
        actAs(clerk);
        expectEveryStepOutOfScope(k, open, audited);
        EXPECT_NE(unauditOrDelete(k, ours, 1).result.value(0), kOutOfScope) << log().toStdString();
    }
}

// A changed bill stays where its writer sees it: he gives none of his own away. A new
// bill may be entered for another salesman, and is then out of his reach (a cash
// receipt in advance, which needs no rows).
TEST_P(BillScopeTest, AChangedBillStaysInItsWritersScope)
{
    const qint64 company = acc().insert("insert into aa_company (name, customer) values ('客户', 1)", {}, "companyid");
    const qint64 account = acc().insert("insert into aa_chargeaccount (name) values ('现金')", {}, "chargeaccountid");
    actAs(1, true);
    const qint64 own = salesmanWith({"2300103", "2300104", "2300107", "2700202"}), other = salesmanWith({});
    actAs(own);
    const auto enter = [&](qint64 salesman) {
        const QStringList head{
            "3",
            "0",
            "1",
            "0",
            "cashid",
            "billtype,chargetype,billdate,aramount,opid,companyid,chargeaccountid,salesmanid",
            QStringLiteral("0,1,'2013-11-20',100,%1,%2,%3,%4").arg(own).arg(company).arg(account).arg(salesman),
            "0",
            "0",
            "0",
            "1",
            "0",
            QString()};
        return call(AA_EditBill, {texts(head), texts({QString()}), texts({QString()}), texts({QString()}), QVariant()},
                    4);
    };
    const Kind receipt = kKinds[14];
    ASSERT_EQ(QString::fromLatin1(receipt.table), QStringLiteral("ac_cash"));
    const Answer another = enter(other);
    ASSERT_EQ(another.status, S_OK_) << another.result.value(0).toStdString() << log().toStdString();
    const qint64 theirs = another.result.value(2).toLongLong();
    EXPECT_EQ(save(receipt, theirs, QStringLiteral("remark='改'"), 0).result.value(0), kOutOfScope);
    const Answer mine = enter(own);
    ASSERT_EQ(mine.status, S_OK_) << mine.result.value(0).toStdString() << log().toStdString();
    const qint64 id = mine.result.value(2).toLongLong();
    // Refused by its cause, which he can mend.
    EXPECT_EQ(save(receipt, id, QStringLiteral("salesmanid=%1").arg(other), 0).result.value(0),
              QStringLiteral("您没有其他业务员业务的操作权限！"));
    EXPECT_EQ(column(receipt, "salesmanid", id).toLongLong(), own);
    EXPECT_EQ(save(receipt, id, QStringLiteral("remark='改'"), 1).status, S_OK_) << log().toStdString();
    EXPECT_EQ(column(receipt, "billstate", id).toInt(), 1);
    EXPECT_EQ(column(receipt, "remark", theirs).toString(), QString());
}

// A clerk kept to his departments enters no bill that his list would not show him: one
// of no department, or of a department not his, is refused by its cause and nothing of
// it is kept (not even with its audit asked for); one of his department is saved, though
// entered for another salesman. A cash receipt in advance, which needs no rows.
TEST_P(BillScopeTest, ANewBillOfAClerkBoundToDepartmentsStaysInHisDepartments)
{
    const qint64 company = acc().insert("insert into aa_company (name, customer) values ('客户', 1)", {}, "companyid");
    const qint64 account = acc().insert("insert into aa_chargeaccount (name) values ('现金')", {}, "chargeaccountid");
    const qint64 his = acc().insert("insert into aa_department (name) values ('一部')", {}, "departmentid");
    const qint64 away = acc().insert("insert into aa_department (name) values ('二部')", {}, "departmentid");
    actAs(1, true);
    const qint64 clerk = salesmanWith({"2300103", "2300104", "2300107"}), other = salesmanWith({});
    acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {clerk, his});
    actAs(clerk);
    const Kind receipt = kKinds[14];
    ASSERT_EQ(QString::fromLatin1(receipt.table), QStringLiteral("ac_cash"));
    const auto enter = [&](const QString &department, qint64 salesman, int audit) {
        const QStringList head{
            "3",
            "0",
            "1",
            "0",
            "cashid",
            "billtype,chargetype,billdate,aramount,opid,companyid,chargeaccountid,salesmanid,departmentid",
            QStringLiteral("0,1,'2013-11-20',100,%1,%2,%3,%4,%5")
                .arg(clerk)
                .arg(company)
                .arg(account)
                .arg(salesman)
                .arg(department),
            "0",
            "0",
            "0",
            "1",
            QString::number(audit),
            QString()};
        return call(AA_EditBill, {texts(head), texts({QString()}), texts({QString()}), texts({QString()}), QVariant()},
                    4);
    };
    const auto bills = [&] { return acc().scalar("select count(*) from ac_cash").toLongLong(); };
    const auto items = [&] { return acc().scalar("select count(*) from ac_counteract").toLongLong(); };
    const struct {
        const char *name;
        QString department;
        qint64 salesman;
        QString refusal; // empty: saved
    } cases[] = {
        {"no department", QStringLiteral("null"), clerk, QStringLiteral("业务部门不能为空，请重新选择！")},
        {"department 0", QStringLiteral("0"), clerk, QStringLiteral("业务部门不能为空，请重新选择！")},
        {"another department", QString::number(away), clerk, QStringLiteral("您没有该业务部门的操作权限！")},
        {"another department, another salesman", QString::number(away), other,
         QStringLiteral("您没有该业务部门的操作权限！")},
        {"his department", QString::number(his), clerk, {}},
        {"his department, another salesman", QString::number(his), other, {}},
    };
    for (const auto &c : cases) {
        for (const int audit : {0, 1}) {
            SCOPED_TRACE(std::string(c.name) + (audit ? " audited" : ""));
            const qint64 before = bills(), itemsBefore = items();
            const Answer a = enter(c.department, c.salesman, audit);
            if (c.refusal.isEmpty()) {
                ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
                const qint64 id = a.result.value(2).toLongLong();
                EXPECT_EQ(column(receipt, "departmentid", id).toLongLong(), his);
                EXPECT_EQ(column(receipt, "billstate", id).toInt(), audit);
                EXPECT_EQ(bills(), before + 1);
                continue;
            }
            EXPECT_NE(a.status, S_OK_);
            EXPECT_EQ(a.result.value(0), c.refusal) << log().toStdString();
            EXPECT_EQ(bills(), before);
            EXPECT_EQ(items(), itemsBefore); // no open item of an audit rolled back
        }
    }
}

// A done print counts on the one bill printed, whoever prints it: a condition naming
// several bills counts on none of them.
TEST_P(BillScopeTest, APrintCountsOnOneBillOnly)
{
    actAs(1, true);
    for (const Kind &k : kKinds) {
        const QString table = QString::fromLatin1(k.table);
        if (table == QLatin1String("st_applyallot") || table.startsWith(QLatin1String("st_assets")))
            continue; // no print count of its own, no print
        SCOPED_TRACE(k.what);
        const qint64 first = bill(k, 1, 1), second = bill(k, 1, 1);
        const QString key = QString::fromLatin1(k.key);
        const auto print = [&](const QString &cond) {
            return simple(AA_Update1, {QString::fromLatin1(k.table), QStringLiteral("printqty=printqty+1"),
                                       key + QStringLiteral("<0"), key + QStringLiteral("<0"), cond, "0"});
        };
        const Answer both = print(QStringLiteral("%1 in (%2,%3)").arg(key).arg(first).arg(second));
        EXPECT_NE(both.status, S_OK_);
        EXPECT_EQ(both.result.value(0), bills::kBillGone) << log().toStdString();
        EXPECT_EQ(column(k, "printqty", first).toInt(), 0);
        EXPECT_EQ(column(k, "printqty", second).toInt(), 0);
        const Answer one = print(QStringLiteral("%1=%2").arg(key).arg(first));
        EXPECT_EQ(one.status, S_OK_) << one.result.value(0).toStdString() << log().toStdString();
        EXPECT_EQ(column(k, "printqty", first).toInt(), 1);
        EXPECT_EQ(column(k, "printqty", second).toInt(), 0);
    }
}

// The rebate query, the one list that prints rebate bills, counts a print on a bill it
// shows the operator: a clerk bound to his own business counts none on another's.
TEST_P(BillScopeTest, ARebatePrintCountsOnlyOnABillTheRebateListShows)
{
    const qint64 own = operatorWith({"2301006", "2700202"}), other = operatorWith({});
    const Kind &rebate = kKinds[16];
    ASSERT_EQ(QString::fromLatin1(rebate.table), QStringLiteral("ac_rebate"));
    const qint64 mine = bill(rebate, own, 1), theirs = bill(rebate, other, 1);
    actAs(own);
    const auto print = [&](qint64 id) {
        return simple(AA_Update1, {"ac_rebate", "printqty=printqty+1", "rebateid<0", "rebateid<0",
                                   QStringLiteral("rebateid=%1").arg(id), "0"});
    };
    const Answer a = print(theirs);
    EXPECT_NE(a.status, S_OK_);
    EXPECT_EQ(a.result.value(0), kOutOfScope) << log().toStdString();
    EXPECT_EQ(column(rebate, "printqty", theirs).toInt(), 0);
    EXPECT_EQ(print(mine).status, S_OK_) << log().toStdString();
    EXPECT_EQ(column(rebate, "printqty", mine).toInt(), 1);
}

// Every bill's print is fetched from its own list, within the operator's scope of it,
// and a done print counts where that print gave him the bill: a clerk bound to his own
// business or to departments, holding the list's print right, gets no data of another
// salesman's or department's bill and counts no print on it (the refusal of a right he
// lacks); on a bill his list shows him the print gives its header and counts once.
TEST_P(BillScopeTest, APrintCountsOnlyOnABillItsPrintGivesTheOperator)
{
    const struct {
        int kind; // in kKinds
        int printKind, report;
        const char *right; // 打印 of the bill's list
    } prints[] = {
        {0, 0, 100, "0300206"},  {1, 0, 101, "0300406"},  {2, 1, 200, "0400206"},  {3, 1, 201, "0400506"},
        {4, 2, 300, "2200606"},  {5, 2, 302, "2200806"},  {6, 2, 303, "2201006"},  {7, 2, 305, "2201206"},
        {8, 2, 307, "2201406"},  {9, 2, 308, "2201606"},  {10, 2, 309, "2201806"}, {11, 2, 310, "2202006"},
        {12, 2, 311, "2202206"}, {14, 3, 400, "2300306"}, {15, 3, 401, "2300306"}, {16, 3, 804, "2301006"},
    };
    actAs(1, true);
    const qint64 his = acc().insert("insert into aa_department (name) values ('一部')", {}, "departmentid");
    const qint64 away = acc().insert("insert into aa_department (name) values ('二部')", {}, "departmentid");
    for (const auto &p : prints) {
        const Kind &k = kKinds[p.kind];
        SCOPED_TRACE(k.what);
        actAs(1, true);
        const QString right = QString::fromLatin1(p.right);
        const qint64 own = operatorWith({right, "2700202"}), bound = operatorWith({right}), other = operatorWith({});
        acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {bound, his});
        const struct {
            const char *what;
            qint64 clerk, bill;
            bool given;
        } cases[] = {
            {"another salesman's", own, bill(k, other, 1), false},
            {"his own", own, bill(k, own, 1), true},
            {"of another department", bound, bill(k, bound, 1, away), false},
            {"of his department", bound, bill(k, other, 1, his), true},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.what);
            actAs(c.clerk);
            const Answer data = call(PR_Print,
                                     {texts({QString::number(p.printKind), QString::number(p.report), "0",
                                             QString::number(c.bill), "", "1", ""})},
                                     kNoResult);
            ASSERT_EQ(data.status, S_OK_) << log().toStdString();
            EXPECT_EQ(fx->session().queryClt.rows.size(), c.given ? 1 : 0);
            const QString key = QString::fromLatin1(k.key);
            const Answer counted =
                simple(AA_Update1,
                       {QString::fromLatin1(k.table), QStringLiteral("printqty=printqty+1"), key + QStringLiteral("<0"),
                        key + QStringLiteral("<0"), QStringLiteral("%1=%2").arg(key).arg(c.bill), "0"});
            if (c.given) {
                EXPECT_EQ(counted.status, S_OK_) << counted.result.value(0).toStdString() << log().toStdString();
            } else {
                EXPECT_NE(counted.status, S_OK_);
                EXPECT_EQ(counted.result.value(0), kOutOfScope) << log().toStdString();
            }
            EXPECT_EQ(column(k, "printqty", c.bill).toInt(), c.given ? 1 : 0);
        }
    }
}

// The rows of a sale bill or a sales order are listed only where its bill is.
TEST_P(BillScopeTest, BillRowsAreListedWithinTheirBillsScope)
{
    actAs(1, true);
    const qint64 own = operatorWith({"2700202"}), other = operatorWith({});
    const qint64 goods = acc().insert("insert into aa_goods (tablecode, name) values ('G1', '冰箱')", {}, "goodsid");
    const struct {
        int query;
        Kind kind;
        const char *rows;
    } lists[] = {{60, kKinds[3], "ss_saledetail"}, {51, kKinds[2], "ss_orderdetail"}};
    for (const auto &l : lists) {
        SCOPED_TRACE(l.query);
        const QString key = QString::fromLatin1(l.kind.key);
        const qint64 mine = bill(l.kind, own, 0), theirs = bill(l.kind, other, 0);
        for (const qint64 id : {mine, theirs})
            acc().exec(QStringLiteral("insert into %1 (%2, goodsid, qty) values (?, ?, 1)")
                           .arg(QString::fromLatin1(l.rows), key),
                       {id, goods});
        actAs(own);
        const Answer a =
            call(AA_Query,
                 {texts({"0", "0", QString::number(l.query), "1", QStringLiteral("a.%1>0").arg(key)}), QVariant()}, 1);
        ASSERT_EQ(a.status, S_OK_) << log().toStdString();
        const RowPacket &rows = fx->session().queryClt;
        ASSERT_EQ(rows.rows.size(), 1);
        EXPECT_EQ(rows.rows.first().value(rows.fieldIndex(key)).toLongLong(), mine);
        actAs(1, true);
    }
}

// A condition that reads bills in a subquery reads those the clerk's own list of the
// kind shows him, whatever list it goes to: another salesman's bills are none to him
// (a left-joined one joins as none), his own are his, and an operator under no scope
// and an administrator read them all.
TEST_P(BillScopeTest, ASubqueryReadsBillsWithinTheClerksScope)
{
    for (const Kind &k : kKinds) {
        SCOPED_TRACE(k.what);
        actAs(1, true);
        const qint64 own = operatorWith({"2700202"}), other = operatorWith({}), open = operatorWith({});
        bill(k, own, 0);
        bill(k, other, 0);
        const QString table = QString::fromLatin1(k.table);
        const QString hasBill =
            QStringLiteral(" a.staffid=%1 and exists (select 1 from %2 x where x.salesmanid = a.staffid)")
                .arg("%1", table);
        const QString noBill =
            QStringLiteral(" a.staffid=%1 and exists (select 1 from aa_staff s left join %2 x on "
                           "x.salesmanid = s.staffid where s.staffid = a.staffid and x.salesmanid is null)")
                .arg("%1", table);
        const QString counted =
            QStringLiteral(" a.staffid=%1 and (select count(*) from %2 x where x.salesmanid > 0) = 1").arg("%1", table);
        const struct {
            QString condition;
            qint64 staff, viewer;
            bool administrator;
            int rows;
        } cases[] = {
            {hasBill, other, own, false, 0}, {hasBill, own, own, false, 1},  {hasBill, other, open, false, 1},
            {hasBill, other, 1, true, 1},    {noBill, other, own, false, 1}, {noBill, other, open, false, 0},
            {counted, own, own, false, 1},   {counted, own, open, false, 0}, {counted, own, 1, true, 0},
        };
        int n = 0;
        for (const auto &c : cases) {
            SCOPED_TRACE(++n);
            actAs(c.viewer, c.administrator);
            const Answer a = call(AA_Query, {texts({"0", "0", "35", "1", c.condition.arg(c.staff)}), QVariant()}, 1);
            ASSERT_EQ(a.status, S_OK_) << log().toStdString();
            EXPECT_EQ(fx->session().queryClt.rows.size(), c.rows);
        }
        actAs(1, true);
        acc().exec(QStringLiteral("delete from %1").arg(table));
    }
}

// The commission and reward lines of a bill are read with the bill: a clerk bound to his
// own business reads those of his own sale, installation, repair and engineering bills
// and none of another salesman's, an operator under no scope those of any bill. A line
// of no bill (其它单) is read by the holders of the lines' own lists alone, and they and
// an administrator read every line.
TEST_P(BillScopeTest, CommissionLinesAreReadWithTheirBill)
{
    actAs(1, true);
    const qint64 own = operatorWith({"2700202"}), other = operatorWith({}), open = operatorWith({});
    const qint64 rewards = operatorWith({"2700202", "2401602"}), commissions = operatorWith({"2700202", "2401502"});
    const auto line = [&](int referBillType, qint64 bill) {
        return acc().insert("insert into aa_dispatchdetail (billtype, referbilltype, referbillid, staffid, amount) "
                            "values (1, ?, ?, ?, 10)",
                            {referBillType, bill, other}, "dispatchdetailid");
    };
    const struct {
        const char *what;
        int referBillType;
        const char *table, *key;
    } kinds[] = {{"sale", 0, "ss_sale", "saleid"},
                 {"installation", 1, "is_install", "installid"},
                 {"repair", 2, "rp_repair", "repairid"},
                 {"engineering", 3, "ep_engineering", "engineeringid"}};
    const auto rows = [&](qint64 viewer, const QString &condition) {
        actAs(viewer, viewer == 1);
        const Answer a = call(AA_Query, {texts({"0", "0", "87", "1", condition}), QVariant()}, 1);
        EXPECT_EQ(a.status, S_OK_) << log().toStdString();
        actAs(1, true);
        return fx->session().queryClt.rows.size();
    };
    const int lines = fx->errorLogLines().size();
    int kindsSeen = 0;
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.what);
        const auto bill = [&](qint64 salesman) {
            return acc().insert(QStringLiteral("insert into %1 (billcode, salesmanid) values ('FW', ?)").arg(k.table),
                                {salesman}, QString::fromLatin1(k.key));
        };
        const qint64 mine = bill(own), theirs = bill(other);
        line(k.referBillType, mine);
        line(k.referBillType, theirs);
        const auto of = [&](qint64 id) {
            return QStringLiteral(" a.billtype=1 and a.referbilltype=%1 and a.referbillid=%2")
                .arg(k.referBillType)
                .arg(id);
        };
        const struct {
            qint64 viewer, bill;
            int rows;
        } cases[] = {{own, mine, 1}, {own, theirs, 0},     {open, theirs, 1},
                     {1, theirs, 1}, {rewards, theirs, 1}, {commissions, theirs, 1}};
        int n = 0;
        for (const auto &c : cases) {
            SCOPED_TRACE(++n);
            EXPECT_EQ(rows(c.viewer, of(c.bill)), c.rows);
        }
        EXPECT_EQ(rows(own, QStringLiteral(" a.billtype=1")), ++kindsSeen) << "a condition of his own reads no further";
    }
    const QString noBill = QStringLiteral(" a.dispatchdetailid=%1").arg(line(20, 0));
    const std::pair<qint64, int> noBillCases[] = {{own, 0}, {open, 0}, {rewards, 1}, {commissions, 1}, {1, 1}};
    for (const auto &[viewer, n] : noBillCases)
        EXPECT_EQ(rows(viewer, noBill), n) << viewer;
    EXPECT_EQ(fx->errorLogLines().size(), lines);
}

// The machine data of a sale row (the installation registration's take-over of a sale
// bill picked from the sale-bill picker) is that of the bills the picker offers: a clerk
// bound to his own business reads his own sale rows and no other salesman's.
TEST_P(BillScopeTest, TheMachineDataOfASaleRowIsReadWithinTheSalesScope)
{
    actAs(1, true);
    const qint64 own = operatorWith({"2700202"}), other = operatorWith({}), open = operatorWith({});
    const qint64 goods =
        acc().insert("insert into aa_goods (tablecode, name, goodsflag) values ('JQ', '空调', 1)", {}, "goodsid");
    const auto row = [&](qint64 salesman) {
        const qint64 sale = acc().insert("insert into ss_sale (billcode, billstate, salesmanid) values ('XS', 1, ?)",
                                         {salesman}, "saleid");
        return acc().insert("insert into ss_saledetail (saleid, goodsid, qty) values (?, ?, 1)", {sale, goods},
                            "saledetailid");
    };
    const qint64 mine = row(own), theirs = row(other);
    const struct {
        qint64 viewer, row;
        int rows;
    } cases[] = {{own, mine, 1}, {own, theirs, 0}, {open, theirs, 1}, {1, theirs, 1}};
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(++n);
        actAs(c.viewer, c.viewer == 1);
        const QString condition = QStringLiteral(" c.goodsflag=1 and b.saledetailid=%1").arg(c.row);
        const Answer a = call(AA_Query, {texts({"0", "0", "150", "1", condition, ""}), QVariant()}, 1);
        ASSERT_EQ(a.status, S_OK_) << log().toStdString();
        EXPECT_EQ(fx->session().queryClt.rows.size(), c.rows);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, BillScopeTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
