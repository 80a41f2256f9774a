// SPDX-License-Identifier: GPL-3.0-or-later
// The purchase receipt and return reports headless through a real server on both
// backends: the summary by maker retitled and drilled down into 采购明细 by the maker,
// whose 单据 opens the purchase bill view-only; the detail windows' condition with the
// pull and store fragments in their order, on the side of their base condition.
#include "client/common/datagrid.h"
#include "client/common/rowset.h"
#include "client/reports/reportframe.h"
#include "client/reports/tests/reportformtest.h"

#include <QDialog>
#include <QRadioButton>

using namespace vendrel;
using namespace vendrel::client;
using namespace frametest;
using vendrel::client::reports::ReportWindow;

namespace {

// Runs the purchase summary and the return detail window over two receipts and one return of the
// same goods, all dated 8 June 2026. The bills differ in type, store and pull flag, so each filter
// fragment changes which of them remain. Tests set the filter controls, press SpeedButton3 to
// load, then compare the ReportCondition text and the listed bills. Dialogs are answered by
// drivers queued in h.drivers before the action that opens them.
class PurchaseReportForms : public reporttest::ReportFormTest {
protected:
    void SetUp() override
    {
        ReportFormTest::SetUp();
        haifeng = add("insert into aa_company (name, provider) values ('海风', 1)", {}, "companyid");
        depot = store("一仓");
        depot2 = store("二仓");
        aircon = add("insert into aa_goods (tablecode, name) values ('K1', '空调')", {}, "goodsid");
        receipt = bill("CG1", 0, aircon, depot, 0);
        // The pull flag is set on this receipt only, so no return line can satisfy b.pull=1.
        bill("CG2", 0, aircon, depot2, 1);
        giveBack = bill("CT1", 1, aircon, depot, 0);
    }
    // Stores a header and one line of 2 units, and returns the header's id, which the detail test
    // compares with by_id.
    qint64 bill(const char *code, int billType, qint64 goods, qint64 where, int pull)
    {
        const qint64 id = add("insert into pp_purchase (billcode, billdate, billtype, providerid, billstate) "
                              "values (?, '2026-06-08 00:00:00', ?, ?, 1)",
                              {code, billType, haifeng}, "purchaseid");
        server->exec("insert into pp_purchasedetail (purchaseid, goodsid, storeid, qty, newprice, amount, goodsamount, "
                     "pull) values (?, ?, ?, 2, 100, 200, 234, ?)",
                     {id, goods, where, pull});
        return id;
    }
    static QString condition(QWidget *w) { return w->property("ReportCondition").toString(); }

    qint64 haifeng = 0, depot = 0, depot2 = 0, aircon = 0, receipt = 0, giveBack = 0;
};

TEST_P(PurchaseReportForms, ByMakerDrillsDownByTheMakerAndABillOpensViewOnly)
{
    auto w = open<ReportWindow>("TForm_RE_PP_Purchasein_Total1");
    ASSERT_TRUE(w);
    EXPECT_EQ(condition(w.get()), " and a.billtype=0 and a.billdate>='2026-06-01' and a.billdate<='2026-06-20'");
    ASSERT_EQ(w->rows().rowCount(), 1);
    // 2 units from CG1 plus 2 from CG2; the return CT1 is kept out by a.billtype=0 and not
    // subtracted.
    EXPECT_DOUBLE_EQ(w->rows().value(0, u"by_purchaseoutin_qty").toDouble(), 4);
    w->findChild<QRadioButton *>("RadioGroup2_1")->setChecked(true);
    press(w.get(), "SpeedButton3");
    EXPECT_EQ(w->grid()->column(0).title, "厂商");
    EXPECT_FALSE(w->grid()->isColumnVisible(2));
    ASSERT_EQ(w->rows().rowCount(), 1);
    EXPECT_EQ(w->rows().value(0, u"by_name").toString(), "海风");

    QString drilled, editorTitle;
    QStringList lines, run;
    // The driver fills these locals by reference, which works because the dialogs run inside the
    // trigger call below. If the dialog is no ReportWindow, lines stays empty and the later
    // comparison fails instead of a null pointer being used.
    h.drivers.push_back([&](QDialog *d) {
        drilled = condition(d);
        auto *r = qobject_cast<ReportWindow *>(d);
        if (!r)
            return int(QDialog::Rejected);
        lines = column(r->rows(), "by_billcode");
        r->rows().setCurrentRow(0);
        // Queued from inside the first driver, before the trigger that opens the editor, so that
        // it answers the second dialog.
        h.drivers.push_back([&](QDialog *editor) {
            editorTitle = editor->windowTitle();
            return int(QDialog::Rejected);
        });
        trigger(d, "detail");
        return int(QDialog::Rejected);
    });
    trigger(w.get(), "detail");
    EXPECT_EQ(h.dialogsRun, (QStringList{"TForm_RE_PP_Purchase_Detail1", "TForm_PP_Purchase_Edit1"}));
    // The drill-down keeps the summary's whole condition and appends the maker, so the receipt
    // side carries over and CT1 is not listed.
    EXPECT_EQ(drilled, condition(w.get()) + " and a.providerid=" + QString::number(haifeng));
    EXPECT_EQ(lines, (QStringList{"CG1", "CG2"}));
    EXPECT_EQ(editorTitle, "单据明细");
}

TEST_P(PurchaseReportForms, DetailConditionsKeepTheirOrderAndTheirSide)
{
    auto w = open<ReportWindow>("TForm_RE_PP_Purchaseout_Detail1");
    ASSERT_TRUE(w);
    EXPECT_EQ(column(w->rows(), "by_billcode"), QStringList{"CT1"});
    tick(w.get(), "CheckBox9", true);
    tick(w.get(), "CheckBox12", true);
    auto *stores = w->findChild<QComboBox *>("BoxStore");
    ASSERT_NE(stores, nullptr);
    // findText gives -1 for an unknown name, which would clear the choice; the store fragment
    // expected below shows that the store was found.
    stores->setCurrentIndex(stores->findText("一仓"));
    press(w.get(), "SpeedButton3");
    // The text is compared exactly, so the order is part of the check: side, dates, pull, store.
    EXPECT_EQ(condition(w.get()), " and a.billtype=1 and a.billdate>='2026-06-01' and a.billdate<='2026-06-20'"
                                  " and b.pull=1 and b.storeid=" +
                                      QString::number(depot));
    // The only line with pull set is CG2, a receipt in the other store.
    EXPECT_TRUE(w->rows().isEmpty());
    tick(w.get(), "CheckBox9", false);
    press(w.get(), "SpeedButton3");
    // Without the pull filter, CT1 matches by side, date and store. by_id holds the id of its
    // bill.
    EXPECT_EQ(column(w->rows(), "by_id"), QStringList{QString::number(giveBack)});
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
}

VENDREL_LIVE_BACKENDS(PurchaseReportForms);

} // namespace
