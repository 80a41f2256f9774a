// SPDX-License-Identifier: GPL-3.0-or-later
// The stock in and out reports headless through a real server on both backends: the
// opening texts of a summary (bill fragments in ReportCondition2) and of a window of
// lines, 查询's exact texts, the drill-down from the stock-in summary by the row's goods
// with ReportNo 6, and 单据 there opening the in/out bill view-only; the drill-down's
// columns and red lines by ReportNo and under 2702602.
#include "client/common/datagrid.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/rowstyle.h"
#include "client/reports/reportframe.h"
#include "client/reports/tests/reportformtest.h"

#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>

using namespace vendrel;
using namespace vendrel::client;
using namespace frametest;
using vendrel::client::reports::ReportWindow;

namespace {

// Both ends are inclusive, and the fixture's bills of 2026-06-08 fall inside. The expected texts
// are compared whole, so the place of this fragment counts: a window just opened puts the stock
// kind before it, while 查询 puts the dates first and the stock kind last.
const QString kJune = " and a.billdate>='2026-06-01' and a.billdate<='2026-06-20'";

class StockReportForms : public reporttest::ReportFormTest {
protected:
    void SetUp() override
    {
        ReportFormTest::SetUp();
        depot = store("一仓");
        aircon = add("insert into aa_goods (tablecode, name) values ('K1', '空调')", {}, "goodsid");
        // The receipt's id is kept because the drill-down must list exactly this bill. The issue
        // that follows carries a negative quantity and amount: -1 at the fixed price of 100 gives
        // -100.
        received = movement("RK1", 0, "3", "300");
        movement("CK1", 1, "-1", "-100");
    }
    // An audited in/out bill and the journal line its audit wrote.
    qint64 movement(const char *code, int billType, const char *qty, const char *amount)
    {
        const qint64 id = add("insert into st_inout (billcode, billdate, billtype, billstate) "
                              "values (?, '2026-06-08 00:00:00', ?, 1)",
                              {code, billType}, "inoutid");
        // The journal line points back to its bill through billid, and typeflag 0 makes it meet
        // the stock kind the windows open with. Nothing here is written with typeflag 1.
        server->exec("insert into st_stockjournal (family, kind, billid, detailid, goodsid, storeid, typeflag, qty, "
                     "price, amount) values (2, 0, ?, 1, ?, ?, 0, ?, 100, ?)",
                     {id, aircon, depot, QString::fromLatin1(qty), QString::fromLatin1(amount)});
        return id;
    }
    // An unset dynamic property converts to an empty QString, so comparing with an empty text does
    // not tell a condition that was never set from one sent empty.
    static QString condition(QWidget *w) { return w->property("ReportCondition").toString(); }
    static QString condition2(QWidget *w) { return w->property("ReportCondition2").toString(); }

    qint64 depot = 0, aircon = 0, received = 0;
};

// One window is used throughout, so controls keep their state from step to step and each 查询 builds
// both texts anew from them.
TEST_P(StockReportForms, TheSummarySendsItsBillFragmentsAsTheSecondCondition)
{
    auto w = open<ReportWindow>("TForm_RE_ST_Stockin_Total1");
    ASSERT_TRUE(w);
    EXPECT_EQ(condition(w.get()), "");
    EXPECT_EQ(condition2(w.get()), " and a.typeflag=0" + kJune);
    ASSERT_EQ(w->rows().rowCount(), 1);
    // The quantity is 3 and not 3 - 1 = 2: the issue CK1 has the same goods, date and stock kind
    // but does not count in the stock-in summary.
    EXPECT_DOUBLE_EQ(w->rows().value(0, u"by_inout_qty").toDouble(), 3);

    w->findChild<QRadioButton *>("RadioGroup1_1")->setChecked(true);
    press(w.get(), "SpeedButton3");
    EXPECT_EQ(condition(w.get()), "");
    EXPECT_EQ(condition2(w.get()), kJune + " and a.typeflag=1");
    EXPECT_TRUE(w->rows().isEmpty());

    w->findChild<QRadioButton *>("RadioGroup1_0")->setChecked(true);
    tick(w.get(), "CheckBox4", true);
    // The quote must arrive doubled inside the SQL literal: 12'A becomes '%12''A%'. The escape
    // character in the expected text is a single backslash, written twice for C++.
    w->findChild<QLineEdit *>("Edit2")->setText("12'A");
    tick(w.get(), "CheckBox7", true);
    auto *types = w->findChild<QComboBox *>("BoxBillType");
    ASSERT_NE(types, nullptr);
    press(w.get(), "SpeedButton3"); // item 0 adds nothing
    EXPECT_EQ(condition(w.get()), " and b.tablecode like '%12''A%' escape '\\'");
    EXPECT_EQ(condition2(w.get()), kJune + " and a.typeflag=0");
    types->setCurrentIndex(types->findText("其它入库"));
    // The goods code filter has to go before rows can be expected again, since K1 does not contain
    // 12'A.
    tick(w.get(), "CheckBox4", false);
    press(w.get(), "SpeedButton3");
    EXPECT_EQ(condition(w.get()), "");
    EXPECT_EQ(condition2(w.get()), kJune + " and a.billtype='其它入库' and a.typeflag=0");
    // The bill was stored with billtype 0 while the fragment compares a name, so the one row also
    // shows that the report delivers type 0 as 其它入库.
    EXPECT_EQ(w->rows().rowCount(), 1);
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
}

TEST_P(StockReportForms, TheDrillDownNarrowsByTheGoodsAndOpensTheBillViewOnly)
{
    auto w = open<ReportWindow>("TForm_RE_ST_Stockin_Total1");
    ASSERT_TRUE(w);
    ASSERT_EQ(w->rows().rowCount(), 1);
    QString drilled, editorTitle;
    int number = 0;
    QStringList lines;
    // Drivers are queued before the action that opens their dialog; each receives the dialog and
    // returns its result. The locals are captured by reference and read once the outer trigger has
    // returned.
    h.drivers.push_back([&](QDialog *d) {
        // Read before the cast, so that a dialog of another class still leaves its condition for
        // the comparison below, with the number at 0 and no lines.
        drilled = condition(d);
        auto *r = qobject_cast<ReportWindow *>(d);
        if (!r)
            return int(QDialog::Rejected);
        number = r->reportNumber();
        lines = column(r->rows(), "by_referbillid");
        r->rows().setCurrentRow(0);
        // Queued from inside the first driver because the bill opens while the drill-down is still
        // running, so the two dialogs are nested.
        h.drivers.push_back([&](QDialog *editor) {
            editorTitle = editor->windowTitle();
            return int(QDialog::Rejected);
        });
        trigger(d, "detail");
        return int(QDialog::Rejected);
    });
    trigger(w.get(), "detail");
    EXPECT_EQ(h.dialogsRun, (QStringList{"TForm_RE_ST_Stock_Detail1", "TForm_ST_Inout_Edit1"}));
    // 查询 was not pressed, so the opening order of the fragments is carried over, with the goods of
    // the summary's row added at the end.
    EXPECT_EQ(drilled, " and a.typeflag=0" + kJune + " and a.goodsid=" + QString::number(aircon));
    EXPECT_EQ(number, 6);
    EXPECT_EQ(lines, QStringList{QString::number(received)});
    EXPECT_EQ(editorTitle, "单据明细");
}

TEST_P(StockReportForms, AWindowOfLinesSendsEveryFragmentAsTheFirstCondition)
{
    auto w = open<ReportWindow>("TForm_RE_ST_Stockout_Detail1");
    ASSERT_TRUE(w);
    EXPECT_EQ(condition(w.get()), " and a.typeflag=0" + kJune);
    EXPECT_EQ(condition2(w.get()), "");
    // RK1 meets both fragments as well, yet only the issue is listed: the direction comes from the
    // report itself and not from the condition text.
    EXPECT_EQ(column(w->rows(), "by_billcode"), QStringList{"CK1"});
    tick(w.get(), "CheckBox4", true);
    w->findChild<QLineEdit *>("Edit2")->setText("K");
    press(w.get(), "SpeedButton3");
    EXPECT_EQ(condition(w.get()), kJune + " and b.tablecode like '%K%' escape '\\' and a.typeflag=0");
    EXPECT_EQ(condition2(w.get()), "");
    EXPECT_EQ(column(w->rows(), "by_billcode"), QStringList{"CK1"});
}

// 产品类别 picks a goods class in the classification tree: nothing picked sends the goods
// without a class, a class its subtree by the levelcode prefix, a cancelled pick keeps it.
TEST_P(StockReportForms, TheClassBoxSendsThePickedClassesSubtree)
{
    const qint64 klass = add("insert into aa_goodstype (name, levelcode) values ('大家电', '0001')", {}, "goodstypeid");
    // The fixture creates the goods without a class. Giving it one here is what makes the first
    // 查询, which asks for goods without a class, come back empty.
    server->exec("update aa_goods set goodstypeid=? where goodsid=?", {klass, aircon});
    // The registry is reached through static calls and outlives the test, so the factory found
    // here is kept to be put back at the end.
    const FormFactory previous = FormRegistry::find(QString(), "TForm_AA_Tree");
    FormRegistry::unregisterForm("TForm_AA_Tree");
    QVariantMap treeArgs;
    FormRegistry::registerForm("TForm_AA_Tree", [&](const FormRequest &r, QWidget *owner) -> QWidget * {
        treeArgs = r.args;
        auto *d = new QDialog(owner);
        d->setObjectName("TForm_AA_Tree");
        d->setProperty("confirmed", true);
        d->setProperty("selectedNode",
                       QVariant::fromValue(CategoryNodeData{.id = int(klass), .name = "大家电", .levelcode = "0001"}));
        return d;
    });
    auto w = open<ReportWindow>("TForm_RE_ST_Stockin_Total1");
    ASSERT_TRUE(w);
    tick(w.get(), "CheckBox3", true);
    press(w.get(), "SpeedButton3");
    EXPECT_EQ(condition(w.get()), " and z.levelcode is null");
    EXPECT_TRUE(w->rows().isEmpty());

    h.drivers.push_back([](QDialog *) { return int(QDialog::Accepted); });
    press(w.get(), "Edit1Button");
    EXPECT_EQ(treeArgs.value("treeKind").toInt(), 28);
    EXPECT_EQ(w->findChild<QLineEdit *>("Edit1")->text(), "大家电");
    press(w.get(), "SpeedButton3");
    // The prefix matches the class itself and whatever lies below it: 0001 as well as, say,
    // 00010002.
    EXPECT_EQ(condition(w.get()), " and z.levelcode like '0001%'");
    EXPECT_EQ(condition2(w.get()), kJune + " and a.typeflag=0");
    EXPECT_EQ(w->rows().rowCount(), 1);
    FormRegistry::unregisterForm("TForm_AA_Tree");
    if (previous)
        FormRegistry::registerForm("TForm_AA_Tree", previous);
}

// The drill-down as the stock lists and the asset list open it: its number is the
// caller's ReportNo, its columns follow that number and the operator's restriction, and
// outgoing lines are red for the movements of one goods only.
TEST_P(StockReportForms, TheDrillDownFollowsItsReportNoAndTheCostRestriction)
{
    struct Case {
        int reportNo;
        bool restricted;
        // Grid column indexes in ascending order, as the loop over the columns collects them.
        QVector<int> hidden;
        bool red; // the outgoing line
    } cases[] = {
        {9, false, {}, true},
        {6, false, {}, false},
        {13, false, {1, 4, 10, 11, 17}, false},
        {9, true, {17}, true},
    };
    // The restricted case stands last because nothing in the loop undoes its login.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reportNo);
        SCOPED_TRACE(c.restricted);
        if (c.restricted)
            loginOperator({"2702602", "2200302"}); // from 总库存, under the cost restriction
        auto w =
            make<ReportWindow>("TForm_RE_ST_Stock_Detail1",
                               {{"ReportNo", c.reportNo},
                                {"ReportCondition", " and a.typeflag=0 and a.goodsid=" + QString::number(aircon)}});
        ASSERT_TRUE(w);
        w->show();
        EXPECT_EQ(w->reportNumber(), c.reportNo);
        QVector<int> hidden;
        for (int col = 0; col < w->grid()->columnCount(); ++col)
            if (!w->grid()->isColumnVisible(col))
                hidden << col;
        EXPECT_EQ(hidden, c.hidden);
        EXPECT_EQ(w->grid()->column(6).title, c.reportNo == 13 ? "申请人" : "业务员");
        if (c.reportNo != 9)
            continue;
        // The row order is asserted first because the colour checks go by row number: 0 is the
        // receipt, 1 the issue.
        ASSERT_EQ(column(w->rows(), "by_inoutflag"), (QStringList{"入库", "出库"}));
        auto *style = dynamic_cast<frames::RowStyle *>(w->grid()->view()->itemDelegate());
        ASSERT_NE(style, nullptr);
        EXPECT_FALSE(style->isRed(0));
        EXPECT_EQ(style->isRed(1), c.red);
    }
}

// TEST_P bodies run only once their suite is instantiated with parameters, which here are the
// backends.
VENDREL_LIVE_BACKENDS(StockReportForms);

} // namespace
