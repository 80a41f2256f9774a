// SPDX-License-Identifier: GPL-3.0-or-later
// The outside-purchase and draw reports headless through a real server on both backends:
// 外购汇总表 sends no stock kind and drills into the lines with ReportNo 15, a line of
// 外购明细表 opens its repair order; 领用汇总表 opens on the first staff member and store,
// refuses a 查询 without either and keeps what it showed, and drills into the lines with
// ReportNo 11 and its store and member as ReportFrom and ReportTo.
#include "client/common/rowset.h"
#include "client/reports/reportframe.h"
#include "client/reports/tests/reportformtest.h"

#include <QComboBox>
#include <QDialog>

using namespace vendrel;
using namespace vendrel::client;
using namespace frametest;
using vendrel::client::reports::ReportWindow;

namespace {

// Starts with " and " so that it can follow other text, and compares billdate itself, without
// conversion to text.
const QString kJune = " and a.billdate>='2026-06-01' and a.billdate<='2026-06-20'";

// Stores one draw and one outside purchase of the same part, each with its own quantity, so that a
// report reading the wrong source shows a wrong figure.
class ServiceStockForms : public reporttest::ReportFormTest {
protected:
    void SetUp() override
    {
        ReportFormTest::SetUp();
        standInStoreList();
        van = add("insert into aa_store (name, typeflag, companyflag) values ('张师傅车', 0, 1)", {}, "storeid");
        zhang = add("insert into aa_staff (name, salesman) values ('张师傅', 1)", {}, "staffid");
        part = add("insert into aa_goods (tablecode, name) values ('P1', '电容')", {}, "goodsid");
        // 张 drew 5 电容 into his van; a repair bought 2 电容 outside.
        const qint64 draw = add("insert into st_draw (billcode, billdate, billtype, instoreid, salesmanid, billstate) "
                                "values ('LY1', '2026-06-05 00:00:00', 0, ?, ?, 1)",
                                {van, zhang}, "drawid");
        // These 5 pieces are the figure the draw report must show in by_d1.
        server->exec("insert into st_drawdetail (drawid, goodsid, qty) values (?, ?, 5)", {draw, part});
        repair = add("insert into rp_repair (billcode, billdate, billstate) values ('WX1', '2026-06-09 00:00:00', 1)",
                     {}, "repairid");
        // The purchase hangs on the repair through a work order: referbillid holds the repair's
        // id, and the line below refers to the work order.
        const qint64 work = add("insert into aa_workdetail (billtype, referbillid, billcode, billdate, billstate) "
                                "values (1, ?, 'PG1', '2026-06-10 00:00:00', 3)",
                                {repair}, "workdetailid");
        // 2 pieces at a cost of 8 give the amount of 16 expected in the purchase report; outbuy
        // marks the line as bought outside.
        server->exec(
            "insert into aa_goodsdetail (workdetailid, goodsid, qty, costprice, outbuy) values (?, ?, 2, 8, 1)",
            {work, part});
    }
    static QString text(QWidget *w, const char *property) { return w->property(property).toString(); }

    // The ids are kept because the expected conditions are built from them.
    qint64 van = 0, zhang = 0, part = 0, repair = 0;
};

// Runs the summary with a kind filter, drills into its lines, and then opens the line list by
// itself to reach the repair order.
TEST_P(ServiceStockForms, TheOutsidePurchasesDrillIntoTheirLinesAndALineOpensItsOrder)
{
    auto w = open<ReportWindow>("TForm_RE_ST_Stockoutbuy_Total1");
    ASSERT_TRUE(w);
    // The summary leaves ReportCondition empty and carries its filters in ReportCondition2.
    EXPECT_EQ(text(w.get(), "ReportCondition"), "");
    EXPECT_EQ(text(w.get(), "ReportCondition2"), kJune);
    ASSERT_EQ(w->rows().rowCount(), 1);
    EXPECT_DOUBLE_EQ(w->rows().value(0, u"by_inout_amt").toDouble(), 16);
    auto *types = w->findChild<QComboBox *>("BoxBillType");
    tick(w.get(), "CheckBox7", true);
    types->setCurrentIndex(types->findText("维修使用外购"));
    press(w.get(), "SpeedButton3");
    // The kind goes into the condition as the text of the chosen item, not as a number.
    EXPECT_EQ(text(w.get(), "ReportCondition2"), kJune + " and a.billtype='维修使用外购'");
    ASSERT_EQ(w->rows().rowCount(), 1);

    QString drilled;
    int number = 0, lines = 0;
    h.drivers.push_back([&](QDialog *d) {
        drilled = text(d, "ReportCondition");
        // For a dialog of another type the cast gives null, both numbers stay 0 and the checks
        // below fail.
        if (auto *r = qobject_cast<ReportWindow *>(d)) {
            number = r->reportNumber();
            lines = r->rows().rowCount();
        }
        return int(QDialog::Rejected);
    });
    trigger(w.get(), "detail");
    // The line window takes in ReportCondition what the summary held in ReportCondition2, with the
    // goods of the current row added.
    EXPECT_EQ(drilled, kJune + " and a.billtype='维修使用外购' and a.goodsid=" + QString::number(part));
    EXPECT_EQ(number, 15);
    EXPECT_EQ(lines, 1);

    auto detail = open<ReportWindow>("TForm_RE_ST_Stockoutbuy_Detail1");
    ASSERT_TRUE(detail);
    EXPECT_EQ(text(detail.get(), "ReportCondition"), kJune);
    ASSERT_EQ(detail->rows().rowCount(), 1);
    h.drivers.push_back([](QDialog *) { return int(QDialog::Rejected); });
    trigger(detail.get(), "detail");
    // Index 1, because the drill above was recorded first and the list has not been cleared.
    // value() gives an empty string if no second dialog ran.
    EXPECT_EQ(h.dialogsRun.value(1), "TForm_RP_Detail");
}

// Opens with a staff member and a store already chosen, tries both refusals, and then drills from
// the rows that were kept.
TEST_P(ServiceStockForms, TheDrawsAskForOneStaffMemberAndStore)
{
    auto w = open<ReportWindow>("TForm_RE_ST_Draw_Total1");
    ASSERT_TRUE(w);
    // In this report ReportFrom and ReportTo carry conditions on the store and the staff member,
    // not the ends of a range.
    const QString store = " and a.storeid=" + QString::number(van),
                  member = " and a.salesmanid=" + QString::number(zhang);
    EXPECT_EQ(text(w.get(), "ReportFrom"), store);
    EXPECT_EQ(text(w.get(), "ReportTo"), member);
    EXPECT_EQ(text(w.get(), "ReportCondition2"), kJune);
    ASSERT_EQ(w->rows().rowCount(), 1);
    EXPECT_DOUBLE_EQ(w->rows().value(0, u"by_d1").toDouble(), 5);

    auto *stores = w->findChild<QComboBox *>("BoxStore");
    auto *staff = w->findChild<QComboBox *>("BoxSalesman");
    // With neither chosen, only the staff message may appear. The second query has the member but
    // no store, which brings up the other one.
    stores->setCurrentIndex(0);
    staff->setCurrentIndex(0);
    press(w.get(), "SpeedButton3");
    stores->setCurrentIndex(1);
    staff->setCurrentIndex(staff->findText("张师傅"));
    stores->setCurrentIndex(0);
    press(w.get(), "SpeedButton3");
    EXPECT_EQ(h.texts(), (QStringList{"业务员不能为空！", "员工仓库不能为空！"})) << "the staff member first";
    EXPECT_EQ(text(w.get(), "ReportFrom"), store) << "a refused 查询 changes nothing";
    EXPECT_EQ(w->rows().rowCount(), 1);

    QVariantMap drill;
    h.drivers.push_back([&](QDialog *d) {
        // Copied while the dialog runs, because the test gets no pointer to it afterwards.
        for (const char *p : {"ReportFrom", "ReportTo", "ReportCondition", "ReportCondition2", "ReportNo"})
            drill.insert(QString::fromLatin1(p), d->property(p));
        return int(QDialog::Rejected);
    });
    trigger(w.get(), "detail");
    EXPECT_EQ(drill.value("ReportNo").toInt(), 11);
    // The store box is now on its empty entry, yet the drill passes the store the rows were loaded
    // with.
    EXPECT_EQ(drill.value("ReportFrom").toString(), store);
    EXPECT_EQ(drill.value("ReportTo").toString(), member);
    EXPECT_EQ(drill.value("ReportCondition").toString(), "");
    // Here the goods are added to ReportCondition2 and ReportCondition stays empty, the reverse of
    // the outside-purchase drill.
    EXPECT_EQ(drill.value("ReportCondition2").toString(), kJune + " and a.goodsid=" + QString::number(part));
}

VENDREL_LIVE_BACKENDS(ServiceStockForms);

} // namespace
