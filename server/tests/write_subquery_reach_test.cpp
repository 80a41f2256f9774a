// SPDX-License-Identifier: GPL-3.0-or-later
// What a subquery of a write's client condition reads, by who writes, as the lists bound
// it: the generic update and delete (their row conditions), the generic insert's
// duplicate condition and a detail-row procedure (a reward line's row condition through
// DP_EditBill2). A table under a read right is closed to an operator without it: the
// call is refused with the refusal as its message, nothing written and nothing in the
// error log; so is a column that a list opens with a right he lacks (the staff's base
// pay). A table a scoped list shows gives a clerk bound to departments his
// departments' rows only (a reward line's change that so reaches no line is refused as
// gone); administrators' subqueries read every row.
#include "common/protocol.h"
#include "server/core/refusals.h"
#include "server/core/testing/methodtest.h"
#include "server/core/testing/serverfixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

class WriteSubqueryReach : public MethodTest {
protected:
    void prepare() override
    {
        east = acc().insert("insert into aa_department (name) values ('东区')", {}, "departmentid");
        west = acc().insert("insert into aa_department (name) values ('西区')", {}, "departmentid");
        // Both may write the rows; neither holds 2401802 (员工月度薪资).
        const QStringList writes{"0101103", "0101104", "0101105", "2401604"};
        bound = operatorWith(writes);
        acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {bound, east});
        open = operatorWith(writes);
        for (const auto &[department, remark] : {std::pair{east, "east"}, std::pair{west, "west"}})
            acc().exec("insert into sp_promotionplan (billcode, departmentid, remark) values ('CX', ?, ?)",
                       {department, QString::fromLatin1(remark)});
        acc().exec("insert into oa_salary (staffid, iyear, imonth, absepay) values (?, 2026, 6, 6000)", {open});
        staff = acc().insert("insert into aa_staff (tablecode, name, absepay) values ('T1', '员工甲', 3000)", {},
                             "staffid");
        role = acc().insert("insert into aa_roletype (name) values ('安装工')", {}, "roletypeid");
    }

    qint64 east = 0, west = 0, bound = 0, open = 0, staff = 0, role = 0;
};

TEST_P(WriteSubqueryReach, ASubqueryOfAWriteReadsWhatTheListsShowTheOperator)
{
    // Each write runs on fresh rows: row is the key of the row its condition names.
    const struct {
        const char *what;
        std::function<qint64()> prepare;          // the row
        std::function<QString(qint64 row)> names; // the condition naming it (empty: none)
        std::function<Answer(const QString &condition)> run;
        std::function<bool(qint64 row)> written;
        bool duplicate; // the condition finding its row stops the write
        // The answer of a condition that finds no row: empty when that is no refusal (a
        // line change that reaches no line is refused, as its line is gone).
        QString noneRefusal = {};
    } writes[] = {
        {"generic update",
         [&] { return acc().insert("insert into aa_worktype (name, useflag) values ('上门', 0)", {}, "worktypeid"); },
         [](qint64 row) { return QStringLiteral("worktypeid=%1").arg(row); },
         [&](const QString &c) {
             return simple(AA_Update1, {"aa_worktype", "useflag=1", "", "", c, "0"});
         },
         [&](qint64) { return count("select count(*) from aa_worktype where useflag = 1") > 0; }, false},
        {"generic delete",
         [&] { return acc().insert("insert into aa_worktype (name) values ('上门')", {}, "worktypeid"); },
         [](qint64 row) { return QStringLiteral("worktypeid=%1").arg(row); },
         [&](const QString &c) {
             return simple(AA_Delete1, {"aa_worktype", c});
         },
         [&](qint64) { return count("select count(*) from aa_worktype") == 0; }, false},
        {"duplicate condition",
         [&] { return acc().insert("insert into aa_worktype (name) values ('上门')", {}, "worktypeid"); },
         [](qint64) { return QStringLiteral("name='上门'"); },
         [&](const QString &c) {
             return simple(AA_Insert1, {"aa_worktype", "name", "'送修'", c, "名称", "worktypeid"});
         },
         [&](qint64) { return count("select count(*) from aa_worktype") == 2; }, true},
        {"reward line",
         [&] {
             return acc().insert("insert into aa_dispatchdetail (billtype, referbilltype, referbillid, staffid, "
                                 "roletypeid, amount, autoflag) values (1, 20, 0, ?, ?, 10, 0)",
                                 {staff, role}, "dispatchdetailid");
         },
         // The procedure keeps the condition to its reference's lines, and to 50 bytes.
         [](qint64) { return QString(); },
         [&](const QString &c) {
             return call(DP_EditBill2,
                         {texts({"20", "0", "1"}), texts({"0", "0"}), texts({}), texts({"0", "1"}),
                          texts({"amount=5", c, "dispatchdetailid=0", c}), texts({"0", "0"}), texts({}), QVariant()});
         },
         [&](qint64 row) {
             return count("select count(*) from aa_dispatchdetail where dispatchdetailid = ? and amount = 5", {row}) >
                    0;
         },
         false, QStringLiteral("明细记录不存在，请刷新后重试！")},
    };
    enum class Reach { Found, None, Refused };
    const struct {
        const char *what;
        QString subquery;
        Reach open, bound, administrator;
    } tables[] = {
        {"salary", QStringLiteral("exists(select 1 from oa_salary)"), Reach::Refused, Reach::Refused, Reach::Found},
        {"salary in a count", QStringLiteral("(select count(*) from oa_salary)>0"), Reach::Refused, Reach::Refused,
         Reach::Found},
        {"plans", QStringLiteral("(select count(*) from sp_promotionplan)>0"), Reach::Found, Reach::Found,
         Reach::Found},
        // The staff's base pay opens with 0101702 (the staff directory), which neither holds.
        {"base pay", QStringLiteral("exists(select 1 from aa_staff where absepay>0)"), Reach::Refused, Reach::Refused,
         Reach::Found},
        // He reads his department's plan, not the other's.
        {"plans of both departments", QStringLiteral("(select count(*) from sp_promotionplan)=2"), Reach::Found,
         Reach::None, Reach::Found},
    };
    const struct {
        const char *who;
        qint64 writer;
        Reach (*expected)(Reach open, Reach bound, Reach administrator);
    } writers[] = {
        {"without the payroll right", open, [](Reach o, Reach, Reach) { return o; }},
        {"bound to a department", bound, [](Reach, Reach b, Reach) { return b; }},
        {"administrator", 1, [](Reach, Reach, Reach a) { return a; }},
    };
    for (const auto &w : writes)
        for (const auto &t : tables)
            for (const auto &v : writers) {
                SCOPED_TRACE(QStringLiteral("%1, %2, %3").arg(w.what, t.what, v.who).toStdString());
                acc().exec("delete from aa_worktype");
                acc().exec("delete from aa_dispatchdetail");
                const qint64 row = w.prepare();
                actAs(v.writer, v.writer == 1);
                const int before = logLines();
                const QString named = w.names(row);
                const Answer a = w.run(named.isEmpty() ? t.subquery : named + QStringLiteral(" and ") + t.subquery);
                EXPECT_EQ(logLines(), before) << fx->errorLogLines().join('\n').toStdString();
                switch (v.expected(t.open, t.bound, t.administrator)) {
                case Reach::Refused:
                    EXPECT_EQ(a.status, E_FAIL_);
                    EXPECT_EQ(a.result.value(0), kNoRight);
                    EXPECT_FALSE(w.written(row));
                    break;
                case Reach::Found:
                    EXPECT_EQ(a.status, w.duplicate ? E_FAIL_ : S_OK_) << a.result.value(0).toStdString();
                    EXPECT_EQ(w.written(row), !w.duplicate);
                    break;
                case Reach::None:
                    EXPECT_EQ(a.status, w.noneRefusal.isEmpty() ? S_OK_ : E_FAIL_) << a.result.value(0).toStdString();
                    if (!w.noneRefusal.isEmpty())
                        EXPECT_EQ(a.result.value(0), w.noneRefusal);
                    EXPECT_EQ(w.written(row), w.duplicate);
                    break;
                }
            }
    actAs(1, true);
}

INSTANTIATE_TEST_SUITE_P(Backends, WriteSubqueryReach, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
