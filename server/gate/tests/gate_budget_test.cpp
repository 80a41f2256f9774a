// SPDX-License-Identifier: GPL-3.0-or-later
// What one fragment may ask of the database: joined tables and subqueries are counted
// over the whole fragment, and one more than the budget is refused.
#include "server/gate/tests/gatetestutil.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::gate;
using vendrel::gate::testing::saleScope;
using vendrel::gate::testing::testCatalogue;

namespace {

// exists(select 1 from aa_staff s0 join aa_staff s1 on ... join aa_staff sN on ... where ...)
QString selfJoins(int joins)
{
    QString t = QStringLiteral("exists(select 1 from aa_staff s0");
    for (int i = 1; i <= joins; ++i)
        t += QStringLiteral(" join aa_staff s%1 on s%1.staffid<>s%2.staffid").arg(i).arg(i - 1);
    return t + QStringLiteral(" where s0.staffid=a.salesmanid)");
}

// n nested exists over ss_saledetail.
QString nestedExists(int n)
{
    QString t;
    for (int i = 0; i < n; ++i)
        t += QStringLiteral("exists(select 1 from ss_saledetail d%1 where d%1.saleid=a.saleid and ").arg(i);
    return t + QStringLiteral("1=1") + QString(n, QLatin1Char(')'));
}

// n exists side by side, each with one join.
QString joinedExistsSideBySide(int n)
{
    QStringList parts;
    for (int i = 0; i < n; ++i)
        parts << QStringLiteral("exists(select 1 from aa_workdetail x%1 left join aa_worktechnician y%1 "
                                "on x%1.workdetailid=y%1.workdetailid where x%1.referbillid=a.saleid)")
                     .arg(i);
    return parts.join(QStringLiteral(" or "));
}

} // namespace

TEST(GateBudget, JoinsAndSubqueriesAreCountedOverTheFragment)
{
    const Limits defaults;
    struct Case {
        QString text;
        bool accepted;
        const char *reason;
    };
    const Case cases[] = {
        {selfJoins(defaults.maxJoins), true, ""},
        {selfJoins(defaults.maxJoins + 2), false, "too many joins"}, // seven tables, as the hostile client sent
        {nestedExists(defaults.maxSubqueries), true, ""},
        {nestedExists(defaults.maxSubqueries + 1), false, "too many subqueries"},
        {joinedExistsSideBySide(defaults.maxJoins), true, ""},
        {joinedExistsSideBySide(defaults.maxJoins + 1), false, "too many joins"},
    };
    for (const auto b : {db::Backend::SQLite, db::Backend::PostgreSQL}) {
        const Gate g(testCatalogue(), db::Dialect(b));
        for (const Case &c : cases) {
            SCOPED_TRACE(c.text.left(80).toStdString());
            const Fragment f = g.condition(c.text, saleScope());
            EXPECT_EQ(f.ok, c.accepted) << f.reason.toStdString();
            if (!c.accepted) {
                EXPECT_TRUE(f.reason.contains(QString::fromLatin1(c.reason))) << f.reason.toStdString();
                EXPECT_TRUE(f.sql.isEmpty());
            }
        }
    }
}

TEST(GateBudget, TheBudgetIsConfigurable)
{
    Limits none;
    none.maxJoins = 0;
    none.maxSubqueries = 1;
    const Gate g(testCatalogue(), db::Dialect(), none);
    EXPECT_TRUE(g.condition(selfJoins(0), saleScope()).ok);
    EXPECT_FALSE(g.condition(selfJoins(1), saleScope()).ok);
    EXPECT_FALSE(g.condition(nestedExists(2), saleScope()).ok);
}
