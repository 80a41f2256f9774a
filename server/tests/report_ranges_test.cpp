// SPDX-License-Identifier: GPL-3.0-or-later
// The days a report reads from a client's condition: never narrower than the condition
// itself, so that a bound on the bills' dates leaves out no row the condition holds; and
// the terms every row it keeps meets.
#include "server/queries/report_ranges.h"

#include <gtest/gtest.h>

using vendrel::server::queries::ConditionDays;
using vendrel::server::queries::conditionDays;
using vendrel::server::queries::conditionHolds;

namespace {

TEST(ConditionDays, OnlyTopLevelComparisonsWithADayBound)
{
    const QStringList columns = {QStringLiteral("a.billdate")};
    const struct {
        const char *condition, *first, *bound; // "" for no end
    } cases[] = {
        {" and a.typeflag=0 and a.billdate>='2026-06-01' and a.billdate<='2026-06-30'", "2026-06-01", "2026-07-01"},
        {" and A.BILLDATE >= '2026-06-01' and (a.x = 1 or a.y = 2)", "2026-06-01", ""},
        {" and a.billdate<'2026-06-05' and a.billdate>'2026-06-01'", "2026-06-01", "2026-06-05"},
        {" and a.billdate='2026-06-03'", "2026-06-03", "2026-06-04"},
        {" and a.billdate>='2026-06-01' and a.billdate>='2026-06-10'", "2026-06-10", ""},
        {" and a.billdate>='2026-06-01' or a.goodsid=1", "", ""},
        {" and a.goodsid between 1 and a.billdate>='2026-06-01'", "", ""},
        {" and case when a.x=1 and a.billdate>='2026-06-01' then 1 else 0 end = 1", "", ""},
        {" and a.billdate>='2026-06-01' -- '", "", ""},
        {" and a.billdate>='2026-06-01' /* */", "", ""},
        {" and \"a\".billdate>='2026-06-01'", "", ""},
        {" and not a.billdate>='2026-06-01'", "", ""},
        {" and (a.billdate>='2026-06-01' or 1=1)", "", ""},
        {" and a.billdate>='2026-6-1' and a.billdate>='2026-02-30'", "", ""},
        {" and a.billdate>='2026-06-01 10:00:00'", "", ""},
        {" and a.billdate>=convert(varchar,'2026-06-01',23)", "", ""},
        {" and a.empdate>='2026-06-01' and a.remark='x'' and a.billdate>=''2026-06-01'", "", ""},
        {" and a.billdate>='2026-06-01' and a.remark='open", "", ""},
        {" and a.billdate>='2026-06-01' and (a.x=1", "", ""},
        // The day text of the column, as the audit-date filters write it, and the
        // parentheses around a range of its own.
        {" and convert(varchar,a.billdate,23)>='2026-06-01' and convert(varchar,a.billdate,23)<='2026-06-30'",
         "2026-06-01", "2026-07-01"},
        {" and CONVERT ( varchar , A.BILLDATE , 23 ) = '2026-06-03'", "2026-06-03", "2026-06-04"},
        {" and convert(varchar,a.billdate,23)<'2026-07-01' and convert(varchar,a.billdate,23)>'2026-06-01'",
         "2026-06-01", "2026-07-01"},
        {" and (a.billdate>='2026-06-01' and a.billdate<'2026-06-05') and (a.x=1)", "2026-06-01", "2026-06-05"},
        {" and ((convert(varchar,a.billdate,23)>='2026-06-01') and a.x=1)", "2026-06-01", ""},
        {" and (a.billdate>='2026-06-01' and a.x=1 or a.y=2)", "", ""},
        {" and (a.billdate>='2026-06-01') or a.y=2", "", ""},
        {" and (a.billdate>='2026-06-01') = (a.x=1)", "", ""},
        {" and convert(varchar,a.billdate,20)>='2026-06-01'", "", ""},
        {" and convert(varchar,a.other,23)>='2026-06-01'", "", ""},
        {" and convert(char,a.billdate,23)>='2026-06-01'", "", ""},
        {" and convert(varchar,a.billdate,23) like '2026-06-01'", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.condition);
        const ConditionDays d = conditionDays(QString::fromUtf8(c.condition), columns);
        EXPECT_EQ(d.first, QDate::fromString(QString::fromLatin1(c.first), QStringLiteral("yyyy-MM-dd")));
        EXPECT_EQ(d.bound, QDate::fromString(QString::fromLatin1(c.bound), QStringLiteral("yyyy-MM-dd")));
    }
}

// A condition holds a term when it joins it to the rest by a top-level "and", however
// it is spaced or cased; a term within an "or", within parentheses or beside a
// top-level "between", or a condition this reading does not know, holds nothing.
TEST(ConditionHolds, OnlyTermsJoinedByTopLevelAnds)
{
    const QStringList open = {"b.notqty>0", "b.escqty=0"};
    const struct {
        const char *condition;
        bool holds;
    } cases[] = {
        {" and a.billstate=1 and ((datediff(day,convert(varchar,getdate(),23),a.revdate) between 0 and 3) or "
         "(datediff(day,convert(varchar,getdate(),23),a.revdate)<0)) and b.notqty>0 and b.escqty=0",
         true},
        {"B.NOTQTY > 0 AND b.escqty = 0", true},
        {" and b.notqty>0", false},
        {" and b.notqty>0 and b.escqty=0 or a.x=1", false},
        {" and (b.notqty>0 and b.escqty=0)", false},
        {" and b.notqty>0 and b.escqty=0 and a.x between 1 and 2", false},
        {" and b.notqty>00 and b.escqty=0", false},
        {" and b.notqty>0 and b.escqty=0 and a.remark='open", false},
        {" and b.notqty>0 and b.escqty=0 and (a.x=1", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.condition);
        EXPECT_EQ(conditionHolds(QString::fromUtf8(c.condition), open), c.holds);
    }
}

} // namespace
