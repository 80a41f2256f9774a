// SPDX-License-Identifier: GPL-3.0-or-later
// What a subquery of a report's condition reads, by who asks, as the lists bound it: the
// cash bills report (one row per bill, the shared trade-report path) and the cash
// journal (its own statement, the condition of its rows second). A table a scoped list
// shows gives a clerk bound to departments his departments' rows; a table under a read
// right is closed to an operator without it; a table no list shows to everyone but
// administrators. A closed table refuses the report: no rows, the refusal in the
// request's element 6, nothing in the error log.
#include "common/protocol.h"
#include "server/core/testing/methodtest.h"
#include "server/core/testing/serverfixture.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

// The browse codes of the windows that send these reports: 收款单明细表 and 收支流水表.
const QStringList kReportWindows = {"2505502", "2506302"};

class ReportSubqueryReach : public MethodTest {
protected:
    void prepare() override
    {
        east = acc().insert("insert into aa_department (name) values ('东区')", {}, "departmentid");
        west = acc().insert("insert into aa_department (name) values ('西区')", {}, "departmentid");
        bound = operatorWith(kReportWindows);
        acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {bound, east});
        open = operatorWith(kReportWindows);
        payroll = operatorWith(QStringList{"2401802"} + kReportWindows); // 员工月度薪资
        const qint64 customer =
            acc().insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
        acc().exec("insert into ac_cash (billcode, billdate, billtype, chargetype, companyid, departmentid, aramount, "
                   "factaramount, billstate, empdate) values ('SK01', '2026-06-05', 0, 2, ?, ?, 100, 100, 1, "
                   "'2026-06-06 10:00:00')",
                   {customer, east});
        for (const auto &[department, remark] : {std::pair{east, "east"}, std::pair{west, "west"}})
            acc().exec("insert into sp_promotionplan (billcode, departmentid, remark) values ('CX', ?, ?)",
                       {department, QString::fromLatin1(remark)});
        acc().exec("insert into oa_salary (staffid, iyear, imonth, absepay) values (?, 2026, 6, 3000)", {open});
        acc().exec("insert into ac_accountjournal (chargeaccountid, amount, family, kind, billid) values (0, 5000, 0, "
                   "0, 0)");
    }

    qint64 east = 0, west = 0, bound = 0, open = 0, payroll = 0;
};

TEST_P(ReportSubqueryReach, ASubqueryReadsWhatTheListsShowTheOperator)
{
    const struct {
        const char *what;
        int number;
        bool second; // the condition goes as the report's second condition
    } reports[] = {{"bills", 6, false}, {"journal", 11, true}};
    constexpr int kRefused = -1;
    const struct {
        const char *what;
        QString condition;
        int bound, open, payroll; // rows, or kRefused
    } tables[] = {
        // The shipped 客户名称 filter: the customers are open to everyone.
        {"customer",
         QStringLiteral(" and exists(select 1 from aa_company x where a.companyid=x.companyid and "
                        "(x.name like '%甲%' or x.namecode like '%甲%'))"),
         1, 1, 1},
        {"plan of his department",
         QStringLiteral(" and exists (select 1 from sp_promotionplan x where x.remark = 'east')"), 1, 1, 1},
        {"plan of another", QStringLiteral(" and exists (select 1 from sp_promotionplan x where x.remark = 'west')"), 0,
         1, 1},
        {"salary", QStringLiteral(" and exists (select 1 from oa_salary x where x.imonth = 6)"), kRefused, kRefused, 1},
        {"salary in a count", QStringLiteral(" and (select count(*) from oa_salary x) > 0"), kRefused, kRefused, 1},
        {"journal", QStringLiteral(" and exists (select 1 from ac_accountjournal x where x.amount > 1000)"), kRefused,
         kRefused, kRefused},
    };
    const struct {
        const char *who;
        qint64 viewer;
        int (*expected)(int bound, int open, int payroll);
    } viewers[] = {
        {"bound to a department", bound, [](int b, int, int) { return b; }},
        {"no scope", open, [](int, int o, int) { return o; }},
        {"payroll right", payroll, [](int, int, int p) { return p; }},
        {"administrator", 1, [](int, int, int) { return 1; }},
    };
    for (const auto &r : reports)
        for (const auto &t : tables)
            for (const auto &v : viewers) {
                SCOPED_TRACE(QStringLiteral("%1, %2, %3").arg(r.what, t.what, v.who).toStdString());
                actAs(v.viewer, v.viewer == 1);
                fx->session().queryClt = RowPacket();
                const int before = fx->errorLogLines().size();
                const QStringList conditions =
                    r.second ? QStringList{QString(), t.condition} : QStringList{t.condition, QString()};
                const Answer a = call(RE_AllReport,
                                      {texts({"3", QString::number(r.number), "2026-06-01", "2026-06-30", conditions[0],
                                              conditions[1], ""})},
                                      kNoResult);
                EXPECT_EQ(fx->errorLogLines().size(), before) << fx->errorLogLines().join('\n').toStdString();
                // The method has no result array: the refusal comes back in the request's
                // element 6, which the client sends empty.
                const QVariantList request = a.args.value(0).toList();
                ASSERT_EQ(request.size(), 7);
                EXPECT_EQ(request[4].toString(), conditions[0]);
                const int expected = v.expected(t.bound, t.open, t.payroll);
                if (expected == kRefused) {
                    EXPECT_EQ(a.status, E_FAIL_);
                    EXPECT_TRUE(fx->session().queryClt.rows.isEmpty());
                    EXPECT_EQ(request[6].toString(), QStringLiteral("您没有此项权限，请联系管理员！"));
                } else {
                    ASSERT_EQ(a.status, S_OK_);
                    EXPECT_EQ(fx->session().queryClt.rows.size(), expected);
                    EXPECT_TRUE(request[6].toString().isEmpty());
                }
            }
    // A request without the empty element gets it added for the refusal.
    actAs(open, false);
    const Answer shorter = call(RE_AllReport,
                                {texts({"3", "6", "2026-06-01", "2026-06-30",
                                        " and exists (select 1 from oa_salary x where x.imonth = 6)", ""})},
                                kNoResult);
    EXPECT_EQ(shorter.status, E_FAIL_);
    EXPECT_EQ(shorter.args.value(0).toList().value(6).toString(), QStringLiteral("您没有此项权限，请联系管理员！"));
    actAs(1, true);
}

// A subquery of a report's condition reads a column that its table's list opens only
// with a right (the staff's pay under 0101702) only for its holders: for anyone else the
// report is refused, with no rows, on both report paths, although the table is open.
TEST_P(ReportSubqueryReach, ASubqueryReadsAColumnOpenedByARightOnlyForItsHolders)
{
    acc().exec("update aa_staff set absepay = 3000 where staffid = ?", {open});
    const qint64 paySheet = operatorWith(QStringList{"0101702"} + kReportWindows);
    const QString pay = QStringLiteral(" and exists (select 1 from aa_staff x where x.absepay > 1000)");
    const QString staff = QStringLiteral(" and exists (select 1 from aa_staff x where x.staffid = %1)").arg(open);
    const struct {
        const char *what;
        int number;
        bool second;
    } reports[] = {{"bills", 6, false}, {"journal", 11, true}};
    const struct {
        const char *who;
        qint64 viewer;
        QString condition;
        bool served;
    } cases[] = {
        {"no right, the pay", open, pay, false},
        {"payroll right, the pay", payroll, pay, false},
        {"no right, another column", open, staff, true},
        {"the right", paySheet, pay, true},
        {"administrator", 1, pay, true},
    };
    for (const auto &r : reports)
        for (const auto &c : cases) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(r.what, c.who).toStdString());
            actAs(c.viewer, c.viewer == 1);
            fx->session().queryClt = RowPacket();
            const QStringList conditions =
                r.second ? QStringList{QString(), c.condition} : QStringList{c.condition, QString()};
            const Answer a = call(
                RE_AllReport,
                {texts({"3", QString::number(r.number), "2026-06-01", "2026-06-30", conditions[0], conditions[1], ""})},
                kNoResult);
            if (!c.served) {
                EXPECT_EQ(a.status, E_FAIL_);
                EXPECT_TRUE(fx->session().queryClt.rows.isEmpty());
            } else {
                ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
                EXPECT_EQ(fx->session().queryClt.rows.size(), 1);
            }
        }
    actAs(1, true);
}

INSTANTIATE_TEST_SUITE_P(Backends, ReportSubqueryReach, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
