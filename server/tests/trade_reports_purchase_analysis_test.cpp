// SPDX-License-Identifier: GPL-3.0-or-later
// The purchase month and price analyses (RE_AllReport family 0, numbers 0 and 1) and
// the lines they drill into (10 both sides, 11 receipts) on both backends: a year's
// purchases net of returns month by month, a year that is none refused, the latest ten
// prices with the lowest, highest and weighted average one, the forms' fragments
// narrowing both, the lines of both sides adding up to the year's figures, and the
// own-bills scope of a restricted operator; the prices and the latest prices read at
// one moment.
#include "one_moment.h"
#include "step_count.h"

#include "common/protocol.h"
#include "server/core/testing/methodtest.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

// The browse codes of the windows that send these reports: 采购月份分析报表 and 采购价格波动分析.
const QStringList kReportWindows = {"2500302", "2500402"};

class PurchaseAnalyses : public MethodTest {
protected:
    void prepare() override
    {
        fx->clock().set(QDateTime(QDate(2026, 6, 20), QTime(10, 0)));
        haifeng = acc().insert("insert into aa_company (name, provider) values ('海风', 1)", {}, "companyid");
        aircon = acc().insert("insert into aa_goods (tablecode, name) values ('K1', '空调')", {}, "goodsid");
        fridge = acc().insert("insert into aa_goods (tablecode, name) values ('B2', '冰箱')", {}, "goodsid");
        own = operatorWith(QStringList{"2700202"} + kReportWindows);
        bill(0, "2026-01-15", aircon, "2", "200", "234", 1, own); // 117 each
        bill(0, "2026-03-10", aircon, "1", "90", "105.3", 1, 0);  // the latest price
        bill(1, "2026-03-20", aircon, "1", "100", "117", 1, 0);   // a return
        bill(0, "2025-12-31", aircon, "1", "90", "100", 1, 0);    // the year before
        bill(0, "2026-02-01", aircon, "5", "500", "585", 0, 0);   // not audited
        bill(0, "2026-06-01", fridge, "1", "40", "50", 1, own);
    }
    void bill(int type, const char *day, qint64 goods, const char *qty, const char *amount, const char *total,
              int state, qint64 salesman)
    {
        const qint64 id =
            acc().insert("insert into pp_purchase (billcode, billdate, billtype, providerid, billstate, salesmanid) "
                         "values (?, ?, ?, ?, ?, ?)",
                         {QStringLiteral("CG%1").arg(++n), QString::fromLatin1(day) + QStringLiteral(" 00:00:00"), type,
                          haifeng, state, salesman > 0 ? QVariant(salesman) : QVariant()},
                         "purchaseid");
        acc().insert(
            "insert into pp_purchasedetail (purchaseid, goodsid, qty, amount, goodsamount) values (?, ?, ?, ?, ?)",
            {id, goods, QString::fromLatin1(qty), QString::fromLatin1(amount), QString::fromLatin1(total)},
            "purchasedetailid");
    }
    RowPacket report(int number, const QString &from, const QString &condition, qint32 *status = nullptr)
    {
        return reportRows({"0", QString::number(number), from, "", condition, "", ""}, status);
    }
    static double number(const RowPacket &rows, int row, const char *field)
    {
        return rows.value(row, QString::fromLatin1(field)).toDouble();
    }

    int n = 0;
    qint64 haifeng = 0, aircon = 0, fridge = 0, own = 0;
};

TEST_P(PurchaseAnalyses, AYearsPurchasesNetOfReturnsMonthByMonth)
{
    const RowPacket rows = report(0, "2026", "");
    ASSERT_EQ(rows.rows.size(), 2);
    EXPECT_EQ(rows.value(0, "by_name").toString(), QStringLiteral("B2"));
    EXPECT_EQ(rows.value(1, "by_id").toLongLong(), aircon);
    EXPECT_DOUBLE_EQ(number(rows, 1, "by_qtytotal"), 2);
    EXPECT_NEAR(number(rows, 1, "by_amttotal"), 190, 1e-9);
    EXPECT_NEAR(number(rows, 1, "by_goodsamttoal"), 222.3, 1e-9);
    EXPECT_DOUBLE_EQ(number(rows, 1, "by_qty1"), 2);
    EXPECT_DOUBLE_EQ(number(rows, 1, "by_qty2"), 0) << "the open bill counts nowhere";
    EXPECT_DOUBLE_EQ(number(rows, 1, "by_qty3"), 0);
    EXPECT_NEAR(number(rows, 1, "by_goodsamt3"), -11.7, 1e-9);
    EXPECT_DOUBLE_EQ(number(rows, 0, "by_qty6"), 1);
    EXPECT_NEAR(number(rows, 0, "by_goodsamt12"), 0, 1e-9);

    EXPECT_EQ(report(0, "2025", "").rows.size(), 1);
    // The last year a date text holds: its bound, the next year's first day, is past it.
    bill(0, "9999-12-31", fridge, "1", "40", "50", 1, 0);
    EXPECT_EQ(report(0, "9999", "").rows.size(), 1);
    EXPECT_EQ(report(0, "2026", " and f.tablecode like '%K%'").rows.size(), 1);
    actAs(own);
    const RowPacket mine = report(0, "2026", "");
    ASSERT_EQ(mine.rows.size(), 2);
    EXPECT_DOUBLE_EQ(number(mine, 1, "by_qtytotal"), 2) << "his own bill only";

    for (const char *bad : {"", "20x6", "2026-01-01", "26"}) {
        SCOPED_TRACE(bad);
        qint32 st = 0;
        EXPECT_TRUE(report(0, QString::fromLatin1(bad), "", &st).rows.isEmpty());
        EXPECT_EQ(st, E_FAIL_);
    }
}

TEST_P(PurchaseAnalyses, TheLatestTenPricesWithTheLowestHighestAndAverage)
{
    const RowPacket all = report(1, "", "");
    ASSERT_EQ(all.rows.size(), 2);
    ASSERT_EQ(all.value(1, "by_id").toLongLong(), aircon);
    EXPECT_NEAR(number(all, 1, "by_p1"), 105.3, 1e-9);
    EXPECT_NEAR(number(all, 1, "by_p2"), 117, 1e-9);
    EXPECT_NEAR(number(all, 1, "by_p3"), 100, 1e-9);
    EXPECT_TRUE(all.value(1, "by_p4").isNull());
    EXPECT_TRUE(all.value(1, "by_p10").isNull());
    EXPECT_NEAR(number(all, 1, "by_pmin"), 100, 1e-9);
    EXPECT_NEAR(number(all, 1, "by_pmax"), 117, 1e-9);
    EXPECT_NEAR(number(all, 1, "by_pavg"), 439.3 / 4, 1e-9);

    const RowPacket year = report(1, "", " and a.billdate>='2026-01-01' and a.billdate<='2026-06-30'");
    ASSERT_EQ(year.rows.size(), 2);
    EXPECT_NEAR(number(year, 1, "by_p1"), 105.3, 1e-9);
    EXPECT_NEAR(number(year, 1, "by_p2"), 117, 1e-9);
    EXPECT_TRUE(year.value(1, "by_p3").isNull());
    EXPECT_NEAR(number(year, 1, "by_pmin"), 105.3, 1e-9);

    // A price that the division does not end: four places, not the division's every digit.
    bill(0, "2026-06-10", fridge, "3", "90", "100", 1, 0);
    const RowPacket thirds = report(1, "", " and f.goodsid=" + QString::number(fridge));
    ASSERT_EQ(thirds.rows.size(), 1);
    EXPECT_EQ(thirds.value(0, "by_p1").toString(), QStringLiteral("33.3333"));
    EXPECT_EQ(thirds.value(0, "by_pmin").toString(), QStringLiteral("33.3333"));
    EXPECT_EQ(thirds.value(0, "by_pavg").toString(), QStringLiteral("37.5")) << "150 for 4";

    qint32 st = 0;
    EXPECT_TRUE(report(1, "", " and z.name='x'", &st).rows.isEmpty());
    EXPECT_EQ(st, E_FAIL_);
}

// A goods bought for years: its latest ten prices, the latest first (two receipts of one
// day by their bills), and its lowest and highest of every line. On PostgreSQL the
// statement of the latest prices answers ten lines of each goods, not every line of its
// years (the rows its plan's top node found).
TEST_P(PurchaseAnalyses, TheLatestPricesAreTenLinesOfEachGoods)
{
    // 40 receipts of the air conditioner, one a month, at 200 to 239 each.
    for (int i = 0; i < 40; ++i) {
        const QByteArray day = QDate(2022, 1, 10).addMonths(i).toString("yyyy-MM-dd").toLatin1();
        const QByteArray total = QByteArray::number(200 + i);
        bill(0, day.constData(), aircon, "1", total.constData(), total.constData(), 1, 0);
    }
    bill(0, "2025-06-01", fridge, "1", "60", "60", 1, 0);
    bill(0, "2025-06-01", fridge, "1", "70", "70", 1, 0);
    RowPacket rows;
    const QString plans = postgresPlans(acc(), [&] { rows = report(1, "", ""); });
    ASSERT_EQ(rows.rows.size(), 2);
    ASSERT_EQ(rows.value(1, "by_id").toLongLong(), aircon);
    // Its latest: 2026-03-10 at 105.3, the return leaves the receipts, 2026-01-15 at 117,
    // 2025-12-31 at 100, then the monthly ones from 2025-04-10 (239) back.
    const double aircons[] = {105.3, 117, 100, 239, 238, 237, 236, 235, 234, 233};
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(number(rows, 1, QStringLiteral("by_p%1").arg(i + 1).toLatin1().constData()), aircons[i], 1e-9)
            << i + 1;
    EXPECT_NEAR(number(rows, 1, "by_pmin"), 100, 1e-9);
    EXPECT_NEAR(number(rows, 1, "by_pmax"), 239, 1e-9);
    // The fridge's June receipt, then the later bill of 2025-06-01 before the earlier.
    const double fridges[] = {50, 70, 60};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(number(rows, 0, QStringLiteral("by_p%1").arg(i + 1).toLatin1().constData()), fridges[i], 1e-9);
    EXPECT_TRUE(rows.value(0, "by_p4").isNull());
    if (!acc().dialect().isPostgres())
        return;
    const qsizetype statement = plans.indexOf("as by_price");
    ASSERT_GE(statement, 0) << plans.toStdString();
    static const QRegularExpression top(QStringLiteral("\\(actual time=\\S+ rows=(\\d+)"));
    const QRegularExpressionMatch m = top.match(plans, statement);
    ASSERT_TRUE(m.hasMatch()) << plans.toStdString();
    EXPECT_EQ(m.captured(1).toInt(), 10 + 3) << plans.toStdString();
}

// The prices of a goods are read at one moment. Another clerk audits a receipt at a new
// highest price once the lowest, highest and average prices are read (on PostgreSQL he
// queues for the receipt lines behind that read): the report answers the prices as they
// stood before, not the new price first among the latest over a highest that leaves it out.
TEST_P(PurchaseAnalyses, ThePricesAndTheLatestPricesAreReadAtOneMoment)
{
    bill(0, "2026-06-15", aircon, "1", "128.2", "150", 0, 0);
    const qint64 dear = acc().scalar("select max(purchaseid) from pp_purchase").toLongLong();
    const auto prices = [&](const RowPacket &rows) {
        QStringList out;
        for (int r = 0; r < rows.rows.size(); ++r)
            if (rows.value(r, "by_id").toLongLong() == aircon)
                for (const char *f : {"by_p1", "by_p2", "by_pmin", "by_pmax", "by_pavg"})
                    out << QString::number(number(rows, r, f));
        return out.join(' ').toStdString();
    };
    ASSERT_EQ(prices(report(1, "", "")), "105.3 117 100 117 109.825");

    const RowPacket during = onemoment::readWhileAClerkCommits<RowPacket>(
        acc(), fx->app().databaseSettings(fx->accountDbName()),
        {.after = "as by_pmin", .table = "pp_purchasedetail", .lock = onemoment::Between::Lock::Queued},
        [&](db::Connection &clerk) { clerk.exec("update pp_purchase set billstate = 1 where purchaseid = ?", {dear}); },
        [&] { return report(1, "", ""); });
    EXPECT_EQ(prices(during), "105.3 117 100 117 109.825");
    EXPECT_EQ(prices(report(1, "", "")), "150 105.3 100 150 117.86");
}

TEST_P(PurchaseAnalyses, TheDrillDownLinesOfBothSidesOrOfReceipts)
{
    const QString year =
        QStringLiteral(" and a.billdate>='2026-01-01' and a.billdate<'2027-01-01' and b.goodsid=%1").arg(aircon);
    const RowPacket both = report(10, "", year);
    ASSERT_EQ(both.rows.size(), 3);
    EXPECT_EQ(both.value(2, "by_billtype").toString(), QStringLiteral("采购退货"));
    EXPECT_EQ(both.value(0, "by_billtype").toString(), QStringLiteral("采购入库"));
    EXPECT_NEAR(number(both, 0, "by_purchaseoutin_taxprice"), 117, 1e-9);
    EXPECT_NEAR(number(both, 2, "by_purchaseoutin_taxprice"), 117, 1e-9);
    // The lines add up to the year's figures of the row they were opened from.
    const RowPacket months = report(0, "2026", QStringLiteral(" and b.goodsid=%1").arg(aircon));
    ASSERT_EQ(months.rows.size(), 1);
    for (const auto &[line, total] : {std::pair{"by_purchaseoutin_qty", "by_qtytotal"},
                                      {"by_purchaseoutin_amt", "by_amttotal"},
                                      {"by_purchaseoutin_total", "by_goodsamttoal"}}) {
        SCOPED_TRACE(line);
        double sum = 0;
        for (int r = 0; r < both.rows.size(); ++r)
            sum += number(both, r, line);
        EXPECT_NEAR(sum, number(months, 0, total), 1e-9);
    }
    EXPECT_DOUBLE_EQ(number(both, 2, "by_purchaseoutin_qty"), -1) << "a return counts negative";
    const RowPacket receipts = report(11, "", year);
    ASSERT_EQ(receipts.rows.size(), 2) << "receipts only";
    EXPECT_DOUBLE_EQ(number(receipts, 0, "by_purchaseoutin_qty"), 2);
    const RowPacket returns = report(9, "", QStringLiteral(" and b.goodsid=%1").arg(aircon));
    ASSERT_EQ(returns.rows.size(), 1);
    EXPECT_DOUBLE_EQ(number(returns, 0, "by_purchaseoutin_qty"), 1) << "the returns' own lines as the bill holds them";
}

INSTANTIATE_TEST_SUITE_P(Backends, PurchaseAnalyses, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
