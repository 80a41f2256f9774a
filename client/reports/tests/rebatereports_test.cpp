// SPDX-License-Identifier: GPL-3.0-or-later
// The rebate reports headless through a real server on both backends: a summary opens
// by goods, shows one row per partner with the goods columns hidden after 统计类型 and a
// load, and drills down by the statistic of its rows into the lines of its side, where a
// return is red and 单据 opens the bill view-only; the purchase detail asks for the
// bill's salesman, the sales detail for the line's; a sale line opens its bill in the
// retail or the wholesale editor, by the bill's kind.
#include "client/common/datagrid.h"
#include "client/common/rowset.h"
#include "client/frames/rowstyle.h"
#include "client/reports/reportframe.h"
#include "client/reports/tests/reportformtest.h"

#include <QComboBox>
#include <QDialog>
#include <QRadioButton>
#include <QTableView>

using namespace vendrel;
using namespace vendrel::client;
using namespace frametest;
using vendrel::client::reports::ReportWindow;

namespace {

// Checks the rebate summary and detail windows, mostly by comparing their condition text and the
// dialogs they open. This constant is the date part that the windows open with; it begins with "
// and ", so expected conditions are built by appending further fragments to it. The fixture stores
// a receipt and a return for one maker, and the sales test adds its own customer and bills. Nested
// drivers answer the drill-down first and then the bill editor opened from within it.
const QString kJune = " and a.billdate>='2026-06-01' and a.billdate<='2026-06-20'";

// Gives each test one maker, one goods and two purchase bills of 10 June: receipt CG1 with 10
// units and return TH1 with 2.
class RebateReportForms : public reporttest::ReportFormTest {
protected:
    void SetUp() override
    {
        ReportFormTest::SetUp();
        maker = add("insert into aa_company (name, provider) values ('海风', 1)", {}, "companyid");
        aircon = add("insert into aa_goods (tablecode, name) values ('K1', '空调')", {}, "goodsid");
        // The first element names std::tuple so that the braced list has a type; the bare braces
        // after it convert to the same type.
        for (const auto &[code, type, qty] : {std::tuple{"CG1", 0, 10}, {"TH1", 1, 2}}) {
            const qint64 id = add("insert into pp_purchase (billcode, billdate, billtype, billstate, providerid) "
                                  "values (?, '2026-06-10 00:00:00', ?, 1, ?)",
                                  {code, type, maker}, "purchaseid");
            // The rebate is 3 per unit: 30 on the receipt and 6 on the return. Both are stored
            // positive, so only the bill type tells a report to subtract.
            server->exec("insert into pp_purchasedetail (purchaseid, goodsid, qty, rebatesamount) values (?, ?, ?, ?)",
                         {id, aircon, qty, qty * 3});
        }
    }
    static QString condition(QWidget *w) { return w->property("ReportCondition").toString(); }

    qint64 maker = 0, aircon = 0;
};

TEST_P(RebateReportForms, TheSummaryDrillsByItsStatisticIntoTheLinesWhereAReturnIsRed)
{
    auto w = open<ReportWindow>("TForm_RE_PP_Rebates_Total1");
    ASSERT_TRUE(w);
    EXPECT_EQ(condition(w.get()), kJune);
    ASSERT_EQ(w->rows().rowCount(), 1);
    // 30 received less 6 returned.
    EXPECT_DOUBLE_EQ(w->rows().value(0, u"by_total_rebates").toDouble(), 24);
    EXPECT_EQ(w->grid()->column(0).title, "产品\n编号");

    w->findChild<QRadioButton *>("RadioGroup2_1")->setChecked(true);
    // The report number follows the radio button at once, before anything is loaded; the new
    // titles and hidden column are checked after the refresh.
    EXPECT_EQ(w->reportNumber(), 13);
    trigger(w.get(), "refresh");
    EXPECT_EQ(w->grid()->column(0).title, "厂商\n名称");
    EXPECT_FALSE(w->grid()->isColumnVisible(1));
    ASSERT_EQ(w->rows().rowCount(), 1);
    EXPECT_EQ(w->rows().value(0, u"by_name").toString(), "海风");

    QString drilled, editorTitle;
    QList<bool> red;
    h.drivers.push_back([&](QDialog *d) {
        drilled = condition(d);
        auto *r = qobject_cast<ReportWindow *>(d);
        if (!r)
            return int(QDialog::Rejected);
        // The cast gives null if the view has another delegate; every row then counts as not red
        // and the comparison below fails.
        const auto *style = dynamic_cast<frames::RowStyle *>(r->grid()->view()->itemDelegate());
        for (int i = 0; i < r->rows().rowCount(); ++i)
            red << (style && style->isRed(i));
        // Row 1 is the return, so the editor is opened from the red line.
        r->rows().setCurrentRow(1);
        h.drivers.push_back([&](QDialog *editor) {
            editorTitle = editor->windowTitle();
            return int(QDialog::Rejected);
        });
        trigger(d, "detail");
        return int(QDialog::Rejected);
    });
    trigger(w.get(), "detail");
    EXPECT_EQ(h.dialogsRun, (QStringList{"TForm_RE_PP_Purchase_Detail3", "TForm_PP_Purchase_Edit1"}));
    // No bill type is in this condition, which is why the receipt and the return are listed
    // together.
    EXPECT_EQ(drilled, kJune + " and a.providerid=" + QString::number(maker));
    EXPECT_EQ(red, (QList<bool>{false, true}));
    EXPECT_EQ(editorTitle, "单据明细");
}

TEST_P(RebateReportForms, TheDetailsAskForTheSalesmanOfTheirSide)
{
    // Stored before the windows open, so that the salesman box has this name to offer.
    const qint64 staff = add("insert into aa_staff (name, salesman) values ('李四', 1)", {}, "staffid");
    // The alias in the fragment is the point: a is the bill and b its line.
    for (const auto &[form, fragment] : {std::pair{"TForm_RE_PP_Rebates_Detail1", " and a.salesmanid="},
                                         {"TForm_RE_SS_Rebates_Detail1", " and b.salesmanid="}}) {
        SCOPED_TRACE(form);
        auto w = open<ReportWindow>(QString::fromLatin1(form));
        ASSERT_TRUE(w);
        tick(w.get(), "CheckBox6", true);
        auto *box = w->findChild<QComboBox *>("BoxSalesman");
        box->setCurrentIndex(box->findText("李四"));
        press(w.get(), "SpeedButton3");
        EXPECT_EQ(condition(w.get()), kJune + QString::fromLatin1(fragment) + QString::number(staff));
        // A row set that never loaded would be empty too, so being active is checked as well. No
        // seeded bill carries this salesman.
        EXPECT_TRUE(w->rows().isActive());
        EXPECT_TRUE(w->rows().isEmpty());
    }
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
}

TEST_P(RebateReportForms, ASaleLineOpensItsBillInTheEditorOfItsKind)
{
    const qint64 customer = add("insert into aa_company (name, customer) values ('张三', 1)", {}, "companyid");
    // Both are sales with billtype 0; typeflag alone separates the retail bill LS1 (0) from the
    // wholesale bill PF1 (1).
    for (const auto &[code, typeflag] : {std::pair{"LS1", 0}, {"PF1", 1}}) {
        const qint64 id = add("insert into ss_sale (billcode, billdate, billtype, typeflag, billstate, customerid) "
                              "values (?, '2026-06-11 00:00:00', 0, ?, 1, ?)",
                              {code, typeflag, customer}, "saleid");
        server->exec("insert into ss_saledetail (saleid, goodsid, qty, rebatesamount) values (?, ?, 1, 2)",
                     {id, aircon});
    }
    auto w = open<ReportWindow>("TForm_RE_SS_Rebates_Detail1");
    ASSERT_TRUE(w);
    // Stops the test if the order differs, since the loop below and the expected editors rely on
    // LS1 being row 0.
    ASSERT_EQ(column(w->rows(), "by_billcode"), (QStringList{"LS1", "PF1"}));
    for (int row : {0, 1}) {
        w->rows().setCurrentRow(row);
        // Each pass opens one dialog and so queues one driver; dialogsRun keeps both names in
        // order.
        h.drivers.push_back([](QDialog *) { return int(QDialog::Rejected); });
        trigger(w.get(), "detail");
    }
    EXPECT_EQ(h.dialogsRun, (QStringList{"TForm_SS_Sale1_Edit1", "TForm_SS_Sale2_Edit1"}))
        << "a retail bill in the retail editor, a wholesale one in the wholesale editor";
}

VENDREL_LIVE_BACKENDS(RebateReportForms);

} // namespace
