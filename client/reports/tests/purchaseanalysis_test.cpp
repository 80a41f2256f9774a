// SPDX-License-Identifier: GPL-3.0-or-later
// 采购月份分析报表 and 采购价格波动分析 headless through a real server on both backends: the
// month analysis asks for the year of its box as ReportFrom and drills into the goods'
// lines of the year it loaded (receipts and returns); the price analysis opens on this
// month and drills into the goods' receipt lines under its condition; a line opens its
// purchase bill.
#include "client/common/datagrid.h"
#include "client/common/rowset.h"
#include "client/reports/reportframe.h"
#include "client/reports/tests/reportformtest.h"

#include <QCheckBox>
#include <QDialog>
#include <QSpinBox>

using namespace vendrel;
using namespace vendrel::client;
using namespace frametest;
using vendrel::client::reports::ReportWindow;

namespace {

// Checks two purchase analysis windows against four single-line bills of one supplier. SetUp
// stores the company, the goods and the bills; each test then opens a window, changes its filters,
// and compares the ReportFrom and ReportCondition properties with exact text and the rows with the
// seeded codes. The bill dates fall in January, March and June 2026 and on the last day of 2025,
// so a year limit, a month limit and no limit each select different bills. A changed or added bill
// therefore shifts expectations in both tests.
class PurchaseAnalysisForms : public reporttest::ReportFormTest {
protected:
    void SetUp() override
    {
        ReportFormTest::SetUp();
        // The company and goods must be stored before the bills, because bill() writes haifeng and
        // the goods id it is handed.
        haifeng = add("insert into aa_company (name, provider) values ('海风', 1)", {}, "companyid");
        aircon = add("insert into aa_goods (tablecode, name) values ('K1', '空调')", {}, "goodsid");
        fridge = add("insert into aa_goods (tablecode, name) values ('B2', '冰箱')", {}, "goodsid");
        bill("CG1", 0, "2026-01-15", aircon, "234");
        bill("CT1", 1, "2026-03-20", aircon, "117");
        // One day before the lower bound of the 2026 drill-down, so CG2 must be missing there, yet
        // it is a receipt that an undated query finds.
        bill("CG2", 0, "2025-12-31", aircon, "100");
        // The one bill between 1 and 20 June, which is why the price analysis opens with B2 alone.
        bill("CG3", 0, "2026-06-08", fridge, "50");
    }
    void bill(const char *code, int billType, const char *day, qint64 goods, const char *total)
    {
        const qint64 id =
            add("insert into pp_purchase (billcode, billdate, billtype, providerid, billstate) "
                "values (?, ?, ?, ?, 1)",
                {code, QString::fromLatin1(day) + QStringLiteral(" 00:00:00"), billType, haifeng}, "purchaseid");
        // With a quantity of 1 the line total is also the unit price, so the 234 of CG1 can be
        // expected again as a price.
        server->exec("insert into pp_purchasedetail (purchaseid, goodsid, qty, amount, goodsamount) "
                     "values (?, ?, 1, ?, ?)",
                     {id, goods, QString::fromLatin1(total), QString::fromLatin1(total)});
    }
    static QString condition(QWidget *w) { return w->property("ReportCondition").toString(); }
    // Makes the goods' row current. Without a match the current row stays as it was and nothing
    // fails here, so a wrong id shows up only in the drill-down checks.
    void onGoods(ReportWindow &w, qint64 goods)
    {
        for (int r = 0; r < w.rows().rowCount(); ++r)
            if (w.rows().value(r, u"by_id").toLongLong() == goods)
                w.rows().setCurrentRow(r);
    }

    qint64 haifeng = 0, aircon = 0, fridge = 0;
};

TEST_P(PurchaseAnalysisForms, TheMonthAnalysisAsksItsYearAndDrillsIntoTheLoadedYear)
{
    auto w = open<ReportWindow>("TForm_RE_PP_Month");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "采购月份分析报表");
    auto *year = w->findChild<QSpinBox *>("CSpinEdit1");
    ASSERT_TRUE(year);
    EXPECT_EQ(year->value(), 2026);
    EXPECT_EQ(year->maximum(), 2026);
    EXPECT_FALSE(w->findChild<QCheckBox *>("CheckBox1")->isEnabled());
    // The year travels in ReportFrom, so the condition stays empty although the rows belong to one
    // year.
    EXPECT_EQ(w->property("ReportFrom").toString(), "2026");
    EXPECT_EQ(condition(w.get()), "");
    // by_name holds the goods code here, not the name.
    EXPECT_EQ(column(w->rows(), "by_name"), (QStringList{"B2", "K1"}));
    EXPECT_EQ(w->grid()->column(w->grid()->findColumn("by_qty1")).title, "一月\n数量");
    EXPECT_EQ(w->grid()->column(w->grid()->findColumn("by_goodsamt12")).title, "十二月\n价税合计");

    // A year changed without 查询: 明细 lists the year the rows show.
    year->setValue(2025);
    onGoods(*w, aircon);
    const auto [drilled, codes] = drill(*w, QStringLiteral("by_billcode"));
    // The upper bound is the first day of the next year, excluded, so a bill at any hour of 31
    // December still counts. CG1 and CT1 fall inside; CG2 of 2025-12-31 does not.
    EXPECT_EQ(drilled,
              QStringLiteral(" and a.billdate>='2026-01-01' and a.billdate<'2027-01-01' and b.goodsid=%1").arg(aircon));
    EXPECT_EQ(codes, (QStringList{"CG1", "CT1"}));

    tick(w.get(), "CheckBox4", true);
    type(w.get(), "Edit2", "K");
    press(w.get(), "SpeedButton3");
    // Only pressing the query button moves ReportFrom to the 2025 set in the box earlier.
    EXPECT_EQ(w->property("ReportFrom").toString(), "2025");
    EXPECT_EQ(condition(w.get()), " and f.tablecode like '%K%' escape '\\'");
    EXPECT_EQ(column(w->rows(), "by_name"), QStringList{"K1"});
}

TEST_P(PurchaseAnalysisForms, ThePriceAnalysisDrillsIntoTheReceiptsAndABillOpens)
{
    auto w = open<ReportWindow>("TForm_RE_PP_Price1");
    ASSERT_TRUE(w);
    EXPECT_EQ(condition(w.get()), " and a.billdate>='2026-06-01' and a.billdate<='2026-06-20'");
    EXPECT_EQ(column(w->rows(), "by_name"), QStringList{"B2"});
    tick(w.get(), "CheckBox1", false);
    press(w.get(), "SpeedButton3");
    // Clearing the date box removes both date limits, so all the seeded bills count and both goods
    // get a row.
    EXPECT_EQ(condition(w.get()), "");
    ASSERT_EQ(w->rows().rowCount(), 2);
    onGoods(*w, aircon);
    // The two prices are those of the receipts CG1 and CG2; the 117 of the return CT1 appears in
    // neither.
    EXPECT_DOUBLE_EQ(w->rows().fieldValue(u"by_p1").toDouble(), 234);
    EXPECT_DOUBLE_EQ(w->rows().fieldValue(u"by_p2").toDouble(), 100);
    const auto [drilled, codes] = drill(*w, QStringLiteral("by_billcode"));
    EXPECT_EQ(drilled, QStringLiteral(" and a.billtype=0 and b.goodsid=%1").arg(aircon));
    // CG2 comes first although it was stored after CG1, as its date is the earlier one.
    EXPECT_EQ(codes, (QStringList{"CG2", "CG1"}));

    // A line opens its purchase bill.
    auto lines = open<ReportWindow>("TForm_RE_PP_Purchase_Detail2", {{"ReportCondition", drilled}, {"ReportNo", 1}});
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->rows().rowCount(), 2);
    // The drill-down above already ran a dialog, so the record is emptied to let the last check
    // name the bill editor alone.
    h.dialogsRun.clear();
    h.drivers.push_back([](QDialog *) { return int(QDialog::Rejected); });
    trigger(lines.get(), "detail");
    EXPECT_EQ(h.dialogsRun, QStringList{"TForm_PP_Purchase_Edit1"});
}

VENDREL_LIVE_BACKENDS(PurchaseAnalysisForms);

} // namespace
