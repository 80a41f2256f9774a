// SPDX-License-Identifier: GPL-3.0-or-later
// The stock-out reports headless through a real server on both backends: a waste
// write-off (核销) that takes waste goods out is among their rows as 核销出库, and their
// 单据类型 list offers that type, which narrows the rows to the write-off.
#include "client/common/rowset.h"
#include "client/reports/reportframe.h"
#include "client/reports/tests/reportformtest.h"

#include <QComboBox>
#include <QRadioButton>

using namespace vendrel;
using namespace vendrel::client;
using namespace frametest;
using vendrel::client::reports::ReportWindow;

namespace {

// The tests never set a date range, so this is the fragment the window must build from the range
// it opens with. The bills dated 8 and 9 June lie inside it.
const QString kJune = " and a.billdate>='2026-06-01' and a.billdate<='2026-06-20'";

class StockOutTypes : public reporttest::ReportFormTest {
protected:
    void SetUp() override
    {
        ReportFormTest::SetUp();
        const qint64 depot = store("废品仓");
        const qint64 fridge = add("insert into aa_goods (tablecode, name) values ('B2', '冰箱')", {}, "goodsid");
        // An audited scrap bill and an audited write-off, each taking a waste 冰箱 out.
        const qint64 scrap =
            add("insert into st_disrecondition (billcode, billdate, billtype, billstate) values ('BF1', "
                "'2026-06-08 00:00:00', 0, 1)",
                {}, "disreconditionid");
        // The id is kept in the fixture because the detail report must give it back as
        // by_referbillid.
        writeOff = add("insert into st_wastemanage (billcode, billdate, storeid, billstate) values ('HX1', "
                       "'2026-06-09 00:00:00', ?, 1)",
                       {depot}, "wastemanageid");
        // The journal rows are inserted directly, so nothing here depends on auditing a bill. Kind
        // 4 belongs to the scrap bill and 6 to the write-off. The quantities differ so that a sum
        // tells which rows were counted: 3 for both, 2 for the write-off alone.
        for (const auto &[kind, bill, qty] : {std::tuple{4, scrap, "-1"}, std::tuple{6, writeOff, "-2"}})
            server->exec("insert into st_stockjournal (family, kind, billid, detailid, goodsid, storeid, typeflag, "
                         "qty, price, amount) values (2, ?, ?, 1, ?, ?, 1, ?, 0, 0)",
                         {kind, bill, fridge, depot, QString::fromLatin1(qty)});
    }
    qint64 writeOff = 0;
};

TEST_P(StockOutTypes, AWriteOffIsAStockOutTypeToChoose)
{
    for (const char *form : {"TForm_RE_ST_Stockout_Total1", "TForm_RE_ST_Stockout_Detail1"}) {
        SCOPED_TRACE(form);
        auto w = open<ReportWindow>(form);
        ASSERT_TRUE(w);
        // The two forms keep their condition under different property names, and only the detail
        // form is checked for the columns of a single bill.
        const bool summary = QByteArray(form).contains("Total");
        w->findChild<QRadioButton *>("RadioGroup1_1")->setChecked(true);
        press(w.get(), "SpeedButton3");
        // The rows are summed because the check should not depend on how the summary groups them.
        // The journal holds -1 and -2, yet the report shows quantities going out as positive,
        // hence 3.
        double all = 0;
        for (int r = 0; r < w->rows().rowCount(); ++r)
            all += w->rows().value(r, u"by_inout_qty").toDouble();
        EXPECT_DOUBLE_EQ(all, 3);
        if (!summary)
            EXPECT_EQ(column(w->rows(), "by_billtype"), (QStringList{"报废出库", "核销出库"}));

        tick(w.get(), "CheckBox7", true);
        auto *types = w->findChild<QComboBox *>("BoxBillType");
        ASSERT_NE(types, nullptr);
        const int item = types->findText("核销出库");
        // findText answers -1 for a missing text, and index 0 is refused too, so the type has to
        // stand after the first item.
        ASSERT_GT(item, 0);
        types->setCurrentIndex(item);
        press(w.get(), "SpeedButton3");
        const QString sent = w->property(summary ? "ReportCondition2" : "ReportCondition").toString();
        // The text is compared whole, so the order of the fragments counts: date, type, then
        // typeflag.
        EXPECT_EQ(sent, kJune + " and a.billtype='核销出库' and a.typeflag=1");
        ASSERT_EQ(w->rows().rowCount(), 1);
        EXPECT_DOUBLE_EQ(w->rows().value(0, u"by_inout_qty").toDouble(), 2);
        if (!summary)
            EXPECT_EQ(w->rows().value(0, u"by_referbillid").toLongLong(), writeOff);
        // Nothing clears the messages between the two forms, so one shown by the first fails the
        // second round as well.
        EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
    }
}

VENDREL_LIVE_BACKENDS(StockOutTypes);

} // namespace
