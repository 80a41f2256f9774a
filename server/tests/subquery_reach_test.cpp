// SPDX-License-Identifier: GPL-3.0-or-later
// What a subquery of a client's condition reads of a table that the shipped lists show
// only in part, by who asks: the promotion plans (the plans list shows them whole under
// the order scope, the retail bill's period picker two columns of more plans), the
// promotional-visit programmes (a picker under no scope that names every column) and
// the reminders and visits (one list under a scope, naming its columns). The condition
// goes to the staff list (35), which is open to everyone.
#include "common/protocol.h"
#include "server/core/gatecache.h"
#include "server/core/testing/methodtest.h"
#include "server/core/testing/plans.h"
#include "server/core/testing/serverfixture.h"
#include "server/queries/catalogue.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::planLines;
using vendrel::server::testing::texts;
using vendrel::server::testing::withParamsWritten;

namespace {

class SubqueryReachTest : public MethodTest {
protected:
    void prepare() override
    {
        east = acc().insert("insert into aa_department (name) values ('东区')", {}, "departmentid");
        west = acc().insert("insert into aa_department (name) values ('西区')", {}, "departmentid");
        ownBills = operatorWith({"2700202"});
        bound = operatorWith({});
        acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {bound, east});
        open = operatorWith({});
    }
    // The staff rows the condition answers for the viewer.
    qint64 rows(qint64 viewer, const QString &condition)
    {
        actAs(viewer, viewer == 1);
        const Answer a = call(AA_Query, {texts({"0", "0", "35", "1", condition}), QVariant()}, 1);
        EXPECT_EQ(a.status, S_OK_) << a.result.join('|').toStdString() << fx->errorLogLines().join('\n').toStdString();
        actAs(1, true);
        return fx->session().queryClt.rows.size();
    }
    qint64 staff(const QString &name)
    {
        return acc().insert("insert into aa_staff (tablecode, name, salesman) values (?, ?, 1)", {name, name},
                            "staffid");
    }

    qint64 east = 0, west = 0, ownBills = 0, bound = 0, open = 0;
};

// A plan of no department shows its end to a clerk bound to departments (the retail
// bill's period) and nothing more: a subquery reads of the plans those of his
// departments, which his plans list shows him whole, and no other plan's salesman or
// remark. The clerk held to his own business reads his own plans, an operator under no
// scope and an administrator every plan.
TEST_P(SubqueryReachTest, APlanShownInPartIsNotReadWhole)
{
    const qint64 ofEast = staff("甲"), ofNone = staff("乙"), ofWest = staff("丙");
    for (const auto &[salesman, department] :
         {std::pair{ofEast, east}, std::pair{ofNone, qint64(0)}, std::pair{ofWest, west}, std::pair{ownBills, west}})
        acc().exec("insert into sp_promotionplan (billcode, departmentid, salesmanid, remark) values ('CX', ?, ?, 'x')",
                   {department ? QVariant(department) : QVariant(), salesman});
    const QString planned =
        QStringLiteral(" a.staffid=%1 and exists (select 1 from sp_promotionplan x where x.salesmanid = a.staffid and "
                       "x.remark = 'x')");
    const struct {
        qint64 viewer, salesman;
        qint64 rows;
    } cases[] = {
        {bound, ofEast, 1},    {bound, ofNone, 0}, {bound, ofWest, 0}, {ownBills, ownBills, 1}, {ownBills, ofNone, 0},
        {ownBills, ofEast, 0}, {open, ofNone, 1},  {open, ofWest, 1},  {1, ofNone, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("viewer %1, salesman %2").arg(c.viewer).arg(c.salesman).toStdString());
        EXPECT_EQ(rows(c.viewer, planned.arg(c.salesman)), c.rows);
    }
    // The period picker itself still offers the plan of no department.
    actAs(bound);
    ASSERT_EQ(call(AA_Query, {texts({"0", "0", "1204", "1", ""}), QVariant()}, 1).status, S_OK_);
    EXPECT_EQ(fx->session().queryClt.rows.size(), 2) << "his department's and no department's";
    EXPECT_TRUE(fx->errorLogLines().isEmpty()) << fx->errorLogLines().join('\n').toStdString();
}

// A picker under no scope that names every column of its table leaves the table open:
// every clerk's subquery reads every programme.
TEST_P(SubqueryReachTest, AProgrammeOfTheOpenPickerIsReadByEveryone)
{
    acc().exec("insert into aa_visitprogramme (billcode, name, useflag) values ('FA01', '空调回访', 1)");
    const QString named = QStringLiteral(" a.staffid=%1 and exists (select 1 from aa_visitprogramme x where "
                                         "x.name = '空调回访' and x.useflag = 1)");
    for (const qint64 viewer : {ownBills, bound, open, qint64(1)}) {
        SCOPED_TRACE(viewer);
        EXPECT_EQ(rows(viewer, named.arg(viewer)), 1);
    }
}

// The reminders and visits are shown by their list alone, under its scope: a subquery
// reads those that list shows the viewer, not every row because no list shows the table
// whole. The clerk held to his own business reads the visits he recorded and not
// another's, the clerk bound to departments the visits recorded without a bill, an
// operator under no scope every visit.
TEST_P(SubqueryReachTest, VisitsShownByAScopedListAloneKeepToItsScope)
{
    const qint64 customer =
        acc().insert("insert into aa_company (name, customer, useflag) values ('客户', 1, 0)", {}, "companyid");
    const qint64 other = staff("丁");
    for (const qint64 by : {ownBills, other})
        acc().exec("insert into aa_callconfirm (billtype, customerid, billcode, awoke, opid, opinion) values (0, ?, "
                   "'BF', 1, ?, '上门')",
                   {customer, by});
    const QString recorded = QStringLiteral(" a.staffid=%1 and exists (select 1 from aa_callconfirm x where x.opid = "
                                            "a.staffid and x.opinion = '上门')");
    const struct {
        qint64 viewer, by;
        qint64 rows;
    } cases[] = {{ownBills, ownBills, 1}, {ownBills, other, 0}, {bound, other, 1}, {open, other, 1}, {1, other, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("viewer %1, recorded by %2").arg(c.viewer).arg(c.by).toStdString());
        EXPECT_EQ(rows(c.viewer, recorded.arg(c.by)), c.rows);
    }
}

// Tables that no list has as its own are read as far as a list shows them. A visit's
// results show with the visit in the visit list, to every operator whose scope shows the
// visited order: his subquery reads them, as the visit detail report's title and content
// filters do. The account journal, the serial records and the points ledger, which no
// list shows as rows, are closed to everyone but administrators: the condition is
// refused as a closed list is, with no rows and nothing in the error log, for a clerk
// under a scope, an operator under none and one holding the account and serial-number
// rights alike.
TEST_P(SubqueryReachTest, ATableNoListShowsIsReadByAdministratorsAlone)
{
    const qint64 visitTitle =
        acc().insert("insert into aa_visittitle (name, useflag) values ('态度', 0)", {}, "visittitleid");
    const qint64 content = acc().insert("insert into aa_visitcontent (name, visittitleid) values ('满意', ?)",
                                        {visitTitle}, "visitcontentid");
    // A visit of an installation order both clerks' scopes show them.
    const qint64 visited = acc().insert("insert into is_install (billcode, billstate, salesmanid, departmentid) values "
                                        "('AZ01', 1, ?, ?)",
                                        {ownBills, east}, "installid");
    const qint64 visit = acc().insert("insert into aa_visit (billtype, billcode, billstate, referbillid, visitmanid, "
                                      "departmentid) values (1, 'HF01', 1, ?, ?, ?)",
                                      {visited, ownBills, west}, "visitid");
    acc().exec("insert into aa_visitdetail (visitid, visitcontentid) values (?, ?)", {visit, content});
    const qint64 account = acc().insert("insert into aa_chargeaccount (name) values ('现金')", {}, "chargeaccountid");
    acc().exec(
        "insert into ac_accountjournal (chargeaccountid, amount, family, kind, billid) values (?, 5000, 0, 0, 0)",
        {account});
    acc().exec("insert into st_goodssn (billcode, billtype) values ('XL01', 1)");
    const qint64 customer =
        acc().insert("insert into aa_company (name, customer, useflag) values ('会员', 1, 0)", {}, "companyid");
    acc().exec("insert into aa_integraldetail (companyid, flag, qty) values (?, 0, 800)", {customer});
    const qint64 holder = operatorWith({"2300610", "2300710", "2202210", "3000109"});
    const QString withResult =
        QStringLiteral(" and exists(select 1 from aa_visitdetail x left join aa_visitcontent y on "
                       "x.visitcontentid=y.visitcontentid "
                       "where a.visitid=x.visitid and y.visittitleid=%1)")
            .arg(visitTitle);
    const struct {
        const char *what;
        int query;
        QString condition;
        bool shown; // false: for administrators alone
    } tables[] = {
        {"visit results", 65, withResult, true},
        {"visit content", 65,
         QStringLiteral(" and exists(select 1 from aa_visitdetail x where a.visitid=x.visitid "
                        "and x.visitcontentid=%1)")
             .arg(content),
         true},
        {"account journal", 35,
         QStringLiteral(" and a.staffid=%1 and exists (select 1 from ac_accountjournal x where x.amount > 1000)"),
         false},
        {"journal in", 35,
         QStringLiteral(" and a.staffid in (select %1 from ac_accountjournal x where x.amount > 1000)"), false},
        {"serial records", 35,
         QStringLiteral(" and a.staffid=%1 and exists (select 1 from st_goodssn x where x.billcode = 'XL01')"), false},
        {"points", 35, QStringLiteral(" and a.staffid=%1 and (select sum(x.qty) from aa_integraldetail x) > 500"),
         false},
    };
    const struct {
        const char *who;
        qint64 viewer;
    } viewers[] = {{"own business", ownBills},
                   {"departments", bound},
                   {"no scope", open},
                   {"rights holder", holder},
                   {"administrator", 1}};
    for (const auto &t : tables)
        for (const auto &v : viewers) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(t.what, v.who).toStdString());
            actAs(v.viewer, v.viewer == 1);
            const QString condition =
                t.condition.contains(QLatin1String("%1")) ? t.condition.arg(v.viewer) : t.condition;
            expectListServed("0", t.query, condition, t.shown || v.viewer == 1);
        }
    actAs(1, true);
}

// The repair list's search by technician reads the orders' work orders and their
// technicians in a subquery, as a list of orders or correlated with each order. An
// operator whom no list keeps to a scope reads the technicians as an administrator does,
// with nothing added; one held to his own business reads the work orders and technicians
// he reaches, tested on the rows the subquery finds otherwise: SQLite took the list of
// keys he reaches beside a join's key or the outer order's for an index search and walked
// the whole list for every work order or order (on a million orders the count ran past
// the server's statement limit).
TEST_P(SubqueryReachTest, TheSearchByTechnicianReadsEachWorkOrdersOwnTechnicians)
{
    const qint64 technician = technicianWith({}, QStringLiteral("技术员77"));
    for (const qint64 salesman : {ownBills, open}) {
        const qint64 order =
            acc().insert("insert into rp_repair (billcode, billstate, billtype, salesmanid) values ('WX', 1, 0, ?)",
                         {salesman}, "repairid");
        const qint64 work = acc().insert(
            "insert into aa_workdetail (billtype, billstate, referbillid) values (1, 0, ?)", {order}, "workdetailid");
        acc().exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)", {work, technician});
    }
    const QString technicians = QStringLiteral(
        "from aa_workdetail x left join aa_worktechnician y on x.workdetailid=y.workdetailid left join aa_staff z on "
        "y.technicianid=z.staffid where %1x.billtype=1 and (z.name like '%技术员77%' or z.namecode like '%技术员77%')");
    const QString searches[] = {
        QStringLiteral(" a.repairid in (select x.referbillid ") + technicians.arg(QString()) + QLatin1Char(')'),
        QStringLiteral(" exists (select 1 ") + technicians.arg(QStringLiteral("a.repairid=x.referbillid and ")) +
            QLatin1Char(')')};
    const queries::Entry *list = queries::Catalogue::instance().find(89);
    ASSERT_NE(list, nullptr);
    auto g = gatecache::forConnection(acc());
    const struct {
        const char *who;
        qint64 viewer;
        bool administrator;
        QSet<QString> codes;
        qint64 orders;
    } cases[] = {{"administrator", 1, true, {}, 2},
                 {"under no scope", open, false, {}, 2},
                 {"his own business", ownBills, false, {"2700202"}, 1}};
    for (const auto &c : cases)
        for (const QString &search : searches) {
            SCOPED_TRACE(std::string(c.who) + ":" + search.toStdString());
            const queries::Viewer viewer = queries::viewerOf(acc(), c.viewer, c.administrator, c.codes);
            const queries::Statement st = queries::build(queries::forOperator(*list, viewer), *g, 0, search);
            EXPECT_EQ(acc().scalar(st.count, st.params).toLongLong(), c.orders);
            if (!c.administrator && c.codes.isEmpty())
                EXPECT_EQ(st.count.count(QLatin1String("aa_worktechnician")), 1) << st.count.toStdString();
            if (acc().dialect().isPostgres())
                continue;
            // No table of the subquery is searched by a list of keys beside another key.
            for (const QString &step : planLines(acc(), st.count, st.params))
                EXPECT_FALSE(step.contains(QLatin1String("AND rowid=?")))
                    << step.toStdString() << "\n"
                    << withParamsWritten(st.count, st.params).toStdString();
        }
    EXPECT_TRUE(fx->errorLogLines().isEmpty()) << fx->errorLogLines().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, SubqueryReachTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
