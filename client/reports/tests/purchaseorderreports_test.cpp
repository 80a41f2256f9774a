// SPDX-License-Identifier: GPL-3.0-or-later
// The purchase order reports headless through a real server on both backends: the
// summary opens on this month's orders with its sums, drills down by goods into the
// lines under its own condition, where a line past its expected arrival with goods still
// due is red and 单据 opens the order view-only; the lines' own form names the goods g;
// the navigation page's due orders open the drill-down on their own condition.
#include "client/common/datagrid.h"
#include "client/common/rowset.h"
#include "client/frames/rowstyle.h"
#include "client/reports/reportframe.h"
#include "client/reports/tests/reportformtest.h"

#include <QDialog>
#include <QTableView>

using namespace vendrel;
using namespace vendrel::client;
using namespace frametest;
using vendrel::client::reports::ReportWindow;

namespace {

class PurchaseOrderReportForms : public reporttest::ReportFormTest {
protected:
    void SetUp() override
    {
        ReportFormTest::SetUp();
        haifeng = add("insert into aa_company (name, provider) values ('海风', 1)", {}, "companyid");
        aircon = add("insert into aa_goods (tablecode, name) values ('K1', '空调')", {}, "goodsid");
        fridge = add("insert into aa_goods (tablecode, name) values ('B2', '冰箱')", {}, "goodsid");
        // DG1 was due yesterday with 6 空调 to come; DG2 is due today; DG3 has all arrived.
        order("DG1", "2026-06-19 00:00:00", aircon, 10, 4);
        order("DG2", "2026-06-20 00:00:00", aircon, 2, 0);
        order("DG3", "2026-06-01 00:00:00", fridge, 3, 3);
    }
    void order(const char *code, const char *revdate, qint64 goods, int qty, int arrived)
    {
        const qint64 id = add("insert into pp_order (billcode, billdate, providerid, billstate, revdate) "
                              "values (?, '2026-06-08 00:00:00', ?, 1, ?)",
                              {code, haifeng, revdate}, "orderid");
        server->exec("insert into pp_orderdetail (orderid, goodsid, qty, goodsamount, referqty, notqty) "
                     "values (?, ?, ?, ?, ?, ?)",
                     {id, goods, qty, qty * 100, arrived, qty - arrived});
    }
    static QString condition(QWidget *w) { return w->property("ReportCondition").toString(); }
    static QList<bool> reds(ReportWindow &w)
    {
        QList<bool> out;
        const auto *style = dynamic_cast<frames::RowStyle *>(w.grid()->view()->itemDelegate());
        for (int r = 0; r < w.rows().rowCount(); ++r)
            out << (style && style->isRed(r));
        return out;
    }

    qint64 haifeng = 0, aircon = 0, fridge = 0;
};

TEST_P(PurchaseOrderReportForms, TheSummaryDrillsIntoTheGoodsLinesAndALineOpensItsOrder)
{
    auto w = open<ReportWindow>("TForm_RE_PP_Order_Total");
    ASSERT_TRUE(w);
    EXPECT_EQ(condition(w.get()), " and a.billdate>='2026-06-01' and a.billdate<='2026-06-20'");
    ASSERT_EQ(column(w->rows(), "by_goodsno"), (QStringList{"B2", "K1"}));
    EXPECT_DOUBLE_EQ(w->grid()->footerText(w->grid()->findColumn("by_notqty")).toDouble(), 8);
    w->rows().setCurrentRow(1);

    QString drilled, editorTitle;
    QStringList lines, run;
    QList<bool> red;
    h.drivers.push_back([&](QDialog *d) {
        drilled = condition(d);
        auto *r = qobject_cast<ReportWindow *>(d);
        if (!r)
            return int(QDialog::Rejected);
        lines = column(r->rows(), "by_billcode");
        red = reds(*r);
        r->rows().setCurrentRow(0);
        h.drivers.push_back([&](QDialog *editor) {
            editorTitle = editor->windowTitle();
            return int(QDialog::Rejected);
        });
        trigger(d, "detail");
        return int(QDialog::Rejected);
    });
    trigger(w.get(), "detail");
    EXPECT_EQ(h.dialogsRun, (QStringList{"TForm_RE_PP_Order_Detail2", "TForm_PP_Order_Edit1"}));
    EXPECT_EQ(drilled, condition(w.get()) + " and b.goodsid=" + QString::number(aircon));
    EXPECT_EQ(lines, (QStringList{"DG1", "DG2"}));
    EXPECT_EQ(red, (QList<bool>{true, false})) << "due yesterday with goods to come; due today";
    EXPECT_EQ(editorTitle, "单据明细");
}

TEST_P(PurchaseOrderReportForms, TheLinesNameTheirGoodsGAndTheDueOrdersOpenOnTheirOwnCondition)
{
    auto w = open<ReportWindow>("TForm_RE_PP_Order_Detail1");
    ASSERT_TRUE(w);
    EXPECT_EQ(column(w->rows(), "by_billcode"), (QStringList{"DG1", "DG2", "DG3"}));
    tick(w.get(), "CheckBox4", true);
    w->findChild<QLineEdit *>("Edit2")->setText("B'2");
    press(w.get(), "SpeedButton3");
    EXPECT_EQ(condition(w.get()),
              " and a.billdate>='2026-06-01' and a.billdate<='2026-06-20' and g.tablecode like '%B''2%' escape '\\'");
    EXPECT_TRUE(w->rows().isEmpty());
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();

    // The navigation page's 到/过期采购订单明细 (its own condition, as every form gets it).
    auto due = open<ReportWindow>("TForm_RE_PP_Order_Detail2",
                                  {{"condition", " and a.billstate=1 and b.notqty>0 and b.escqty=0"}});
    ASSERT_TRUE(due);
    EXPECT_EQ(column(due->rows(), "by_billcode"), (QStringList{"DG1", "DG2"}));
}

// What a clerk reads in a money column: the cell's text.
std::string cell(ReportWindow &w, int row, const char *field)
{
    const QAbstractItemModel *m = w.grid()->view()->model();
    return m->data(m->index(row, w.grid()->findColumn(QString::fromLatin1(field)))).toString().toStdString();
}

TEST_P(PurchaseOrderReportForms, ALinesArrivedAndDueAmountsAreToTheCentAndTheSummaryAddsThemUp)
{
    // Two more orders of 3 冰箱 for 100, one of each arrived: a third of 100 each.
    for (const char *code : {"DG4", "DG5"}) {
        const qint64 id = add("insert into pp_order (billcode, billdate, providerid, billstate) "
                              "values (?, '2026-06-09 00:00:00', ?, 1)",
                              {code, haifeng}, "orderid");
        server->exec("insert into pp_orderdetail (orderid, goodsid, qty, goodsamount, referqty, notqty) "
                     "values (?, ?, 3, 100, 1, 2)",
                     {id, fridge});
    }
    auto lines = open<ReportWindow>("TForm_RE_PP_Order_Detail1");
    ASSERT_TRUE(lines);
    ASSERT_EQ(column(lines->rows(), "by_billcode"), (QStringList{"DG1", "DG2", "DG3", "DG4", "DG5"}));
    for (int r : {3, 4}) {
        EXPECT_EQ(cell(*lines, r, "by_referamount"), "33.33");
        EXPECT_EQ(cell(*lines, r, "by_notamount"), "66.67");
    }

    auto summary = open<ReportWindow>("TForm_RE_PP_Order_Total");
    ASSERT_TRUE(summary);
    ASSERT_EQ(column(summary->rows(), "by_goodsno"), (QStringList{"B2", "K1"}));
    EXPECT_EQ(cell(*summary, 0, "by_referamount"), "366.66") << "300 arrived on DG3 and 33.33 twice";
    EXPECT_EQ(cell(*summary, 0, "by_notamount"), "133.34");
    EXPECT_EQ(summary->grid()->footerText(summary->grid()->findColumn("by_referamount")).toStdString(), "766.66");
}

VENDREL_LIVE_BACKENDS(PurchaseOrderReportForms);

} // namespace
