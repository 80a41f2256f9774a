// SPDX-License-Identifier: GPL-3.0-or-later
// The subsidy reconciliation reports (RE_AllReport family 1, numbers 21 and 22) on both
// backends over reconciliation bills of the three programmes: the lines of audited bills
// summed per partner and split by their bill's type, the lines one by one with their sale
// bill, the condition fragments of the report forms, the scope of a restricted operator,
// and a fragment the gate refuses.
#include "common/protocol.h"
#include "server/core/testing/methodtest.h"
#include "step_count.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

// The browse codes of the windows that send these reports: the reconciliation summary and detail windows.
const QStringList kReportWindows = {"2502502", "2502602"};

class CheckaccountReports : public MethodTest {
protected:
    void prepare() override
    {
        a = acc().insert("insert into aa_company (name, customer) values ('A Shop', 1)", {}, "companyid");
        b = acc().insert("insert into aa_company (name, customer) values ('B Shop', 1)", {}, "companyid");
        own = operatorWith(QStringList{"2700202"} + kReportWindows);
        const qint64 k1 = bill("K1", 0, a, own, 1, "2026-06-02", "2026-06-03");
        line(k1, "S1", 100);
        line(k1, "S2", 50);
        line(bill("K2", 1, a, 0, 1, "2026-06-05", "2026-07-01"), "S3", 80);
        line(bill("K3", 2, b, 0, 1, "2026-06-06", "2026-06-06"), "S4", 40);
        line(bill("K4", 2, b, own, 0, "2026-06-06", ""), "S5", 999); // not audited
    }
    qint64 bill(const char *code, int type, qint64 partner, qint64 salesman, int state, const char *day,
                const char *audited)
    {
        return acc().insert(
            "insert into ss_checkaccount (billcode, billtype, companyid, salesmanid, billstate, billdate, empdate) "
            "values (?, ?, ?, ?, ?, ?, ?)",
            {code, type, partner, salesman > 0 ? QVariant(salesman) : QVariant(), state,
             QString::fromLatin1(day) + " 09:00:00",
             *audited ? QVariant(QString::fromLatin1(audited) + " 10:00:00") : QVariant()},
            "checkaccountid");
    }
    void line(qint64 bill, const char *saleCode, int amount)
    {
        const qint64 sale = acc().insert("insert into ss_sale (billcode, billdate, billstate, saletype) values "
                                         "(?, '2026-05-30 09:00:00', 1, 1)",
                                         {saleCode}, "saleid");
        acc().exec("insert into ss_checkaccountdetail (checkaccountid, saleid, amount) values (?, ?, ?)",
                   {bill, sale, amount});
    }
    RowPacket report(int number, const QString &condition, qint32 *status = nullptr)
    {
        return reportRows({"1", QString::number(number), "", "", condition, "", ""}, status);
    }
    static QStringList column(const RowPacket &rows, const char *field)
    {
        return columnTexts(rows, QString::fromLatin1(field));
    }
    static double num(const RowPacket &rows, int row, const char *field)
    {
        return rows.value(row, QString::fromLatin1(field)).toDouble();
    }

    qint64 a = 0, b = 0, own = 0;
};

TEST_P(CheckaccountReports, PartnersSumTheirAuditedLinesByProgramme)
{
    const RowPacket rows = report(21, " and a.billdate>='2026-06-01' and a.billdate<='2026-06-30'");
    ASSERT_EQ(column(rows, "by_name"), (QStringList{"A Shop", "B Shop"}));
    EXPECT_EQ(rows.value(0, "by_id").toLongLong(), a);
    const struct {
        const char *field;
        double a, b;
    } cases[] = {
        {"by_totalamt", 230, 40}, {"by_subsidyamt", 150, 0}, {"by_changeamt", 80, 0}, {"by_energyamount", 0, 40}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_DOUBLE_EQ(num(rows, 0, c.field), c.a);
        EXPECT_DOUBLE_EQ(num(rows, 1, c.field), c.b);
    }

    // The forms' fragments: the bill type, the partner's name, the audit days.
    const RowPacket tradeIns = report(21, " and a.billtype=1");
    ASSERT_EQ(tradeIns.rows.size(), 1);
    EXPECT_DOUBLE_EQ(num(tradeIns, 0, "by_changeamt"), 80);
    EXPECT_EQ(column(report(21, " and (c.name like '%B S%' or c.fullname like '%B S%' or c.namecode like '%B S%')"),
                     "by_name"),
              QStringList{"B Shop"});
    const RowPacket june = report(21, " and convert(varchar,a.empdate,23)>='2026-06-01' and "
                                      "convert(varchar,a.empdate,23)<='2026-06-30'");
    ASSERT_EQ(june.rows.size(), 2);
    EXPECT_DOUBLE_EQ(num(june, 0, "by_totalamt"), 150);
    EXPECT_DOUBLE_EQ(num(june, 1, "by_totalamt"), 40);
}

TEST_P(CheckaccountReports, TheLinesOfAPartnerNameTheirSaleBills)
{
    const RowPacket lines = report(22, QStringLiteral(" and a.billdate>='2026-06-01' and a.companyid=%1").arg(a));
    ASSERT_EQ(column(lines, "by_referbillcode"), (QStringList{"S1", "S2", "S3"}));
    EXPECT_EQ(column(lines, "by_billcode"), (QStringList{"K1", "K1", "K2"}));
    EXPECT_EQ(column(lines, "by_billtype"), (QStringList{"家电下乡", "家电下乡", "以旧换新"}));
    EXPECT_DOUBLE_EQ(num(lines, 0, "by_subsidyamt"), 100);
    EXPECT_DOUBLE_EQ(num(lines, 2, "by_changeamt"), 80);
    EXPECT_DOUBLE_EQ(num(lines, 2, "by_energyamt"), 0);
    EXPECT_EQ(lines.value(2, "by_id").toLongLong(),
              count("select checkaccountid from ss_checkaccount where billcode = 'K2'"));

    actAs(own);
    EXPECT_EQ(column(report(22, QString()), "by_referbillcode"), (QStringList{"S1", "S2"}));
    qint32 status = S_OK_;
    EXPECT_TRUE(report(22, " and a.nosuchcolumn=1", &status).rows.isEmpty());
    EXPECT_NE(status, S_OK_);
}

// Bills without a partner, one with none and one with 0, make one row of by_id 0 (they
// made two, each of by_id 0), and the lines the row's 明细 asks for add up to it.
TEST_P(CheckaccountReports, TheBillsWithoutAPartnerMakeOneRowThatItsLinesAddUpTo)
{
    line(bill("K5", 0, 0, 0, 1, "2026-06-07", "2026-06-07"), "S6", 7);
    const qint64 none = bill("K6", 0, 0, 0, 1, "2026-06-08", "2026-06-08");
    acc().exec("update ss_checkaccount set companyid = null where checkaccountid = ?", {none});
    line(none, "S7", 5);
    const RowPacket rows = report(21, QString());
    QList<int> partnerless;
    for (int r = 0; r < rows.rows.size(); ++r)
        if (rows.value(r, "by_id").toLongLong() == 0)
            partnerless << r;
    ASSERT_EQ(partnerless.size(), 1) << column(rows, "by_totalamt").join(',').toStdString();
    EXPECT_DOUBLE_EQ(num(rows, partnerless[0], "by_totalamt"), 12);
    const RowPacket lines = report(22, " and (a.companyid is null or a.companyid=0)");
    EXPECT_EQ(column(lines, "by_referbillcode"), (QStringList{"S6", "S7"}));
}

// The reports of a period of audit days (审核日期) read the bills of those days by the
// audit date's index, also the lines behind a partner's row, which his index would read
// all of his bills by: years of bills audited before add nothing to what SQLite runs,
// and the rows stay those of June; PostgreSQL, told to avoid full scans, walks those
// indexes.
TEST_P(CheckaccountReports, APeriodOfAuditDaysReadsOnlyTheBillsOfItsDays)
{
    const QString june =
        " and (convert(varchar,a.empdate,23)>='2026-06-01' and convert(varchar,a.empdate,23)<='2026-06-30')";
    const struct {
        int number;
        QString condition;
    } requests[] = {{21, june}, {22, june}, {22, june + " and a.companyid=" + QString::number(a)}};
    expectTheSameRowsInFewSteps(
        acc(), int(std::size(requests)), [&](int i) { return report(requests[i].number, requests[i].condition); },
        [&] {
            // 6,000 audited bills of A Shop's of one line each, 1,000 billed and audited
            // in June of each year from 2020 to 2025.
            for (int year = 2020; year <= 2025; ++year)
                acc().exec("insert into ss_checkaccount (billcode, billtype, companyid, billstate, billdate, "
                           "empdate) with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000) "
                           "select 'OLD', i % 3, ?, 1, ?, ? from n",
                           {a, QDateTime(QDate(year, 6, 3), QTime(9, 0)), QDateTime(QDate(year, 6, 20), QTime(9, 0))});
            // Each line reconciles a sale bill of its own, paired by their keys' order.
            acc().exec("insert into ss_sale (billcode, billdate, billstate, saletype) select 'OLD', billdate, 1, 1 "
                       "from ss_checkaccount where billcode = 'OLD' order by checkaccountid");
            const qint64 offset =
                acc().scalar("select min(saleid) from ss_sale where billcode = 'OLD'").toLongLong() -
                acc().scalar("select min(checkaccountid) from ss_checkaccount where billcode = 'OLD'").toLongLong();
            acc().exec("insert into ss_checkaccountdetail (checkaccountid, saleid, amount) "
                       "select checkaccountid, checkaccountid + ?, 10 from ss_checkaccount where billcode = 'OLD'",
                       {offset});
        });
    const QString days = " and a.empdate >= '2026-06-01' and a.empdate < '2026-07-01'";
    expectThePlanUses(acc(), "ss_checkaccount", "select count(*) from ss_checkaccount a where a.billstate = 1" + days,
                      "ss_checkaccount_auditdate");
    expectThePlanUses(
        acc(), "ss_checkaccount",
        "select count(*) from ss_checkaccount a where a.billstate = 1 and a.companyid = " + QString::number(a) + days,
        "ss_checkaccount_companyauditdate");
}

INSTANTIATE_TEST_SUITE_P(Backends, CheckaccountReports, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
