// SPDX-License-Identifier: GPL-3.0-or-later
// The sales order reports headless through a real server on both backends: the summary
// opens on this month's orders with its sums and drills down by goods into the lines
// under its own condition, where a line past its delivery date with goods still open is
// red and 单据 opens the order view-only; the lines' own form names the goods g; the
// navigation page's 销售订货到货明细 opens the drill-down with 确认提醒 on report 25,
// where a confirmation takes the line out of the list, and a refused one says so.
#include "client/common/datagrid.h"
#include "client/common/rowset.h"
#include "client/frames/rowstyle.h"
#include "client/reports/reportframe.h"
#include "client/reports/tests/reportformtest.h"

#include <QDialog>
#include <QTableView>
#include <QToolButton>

using namespace vendrel;
using namespace vendrel::client;
using namespace frametest;
using vendrel::client::reports::ReportWindow;

namespace {

const QString kArrived =
    QStringLiteral(" and t.awoke=0 and t.referbilltype=1 and exists(select 1 from pp_orderdetail b1 where "
                   "b.orderdetailid=b1.referbillid and b1.referbilltype=2 and exists(select 1 from "
                   "pp_purchasedetail c left join pp_purchase d on c.purchaseid=d.purchaseid where "
                   "c.referbillid=b1.orderdetailid and c.referbilltype=1 and d.billtype=0))");

class SalesOrderReportForms : public reporttest::ReportFormTest {
protected:
    void SetUp() override
    {
        ReportFormTest::SetUp();
        zhang = add("insert into aa_company (name, customer) values ('张三', 1)", {}, "companyid");
        aircon = add("insert into aa_goods (tablecode, name) values ('K1', '空调')", {}, "goodsid");
        fridge = add("insert into aa_goods (tablecode, name) values ('B2', '冰箱')", {}, "goodsid");
        // XS1 was due yesterday with 6 空调 open; XS2 is due today; XS3 is all sold.
        const qint64 late = order("XS1", "2026-06-19 00:00:00", aircon, 10, 4);
        order("XS2", "2026-06-20 00:00:00", aircon, 2, 0);
        order("XS3", "2026-06-01 00:00:00", fridge, 3, 3);
        // XS1's 空调 bought on a purchase order and received on an audited receipt.
        const qint64 po = add("insert into pp_order (billcode, billdate, billstate) values ('CD1', "
                              "'2026-06-09 00:00:00', 1)",
                              {}, "orderid");
        bought = add("insert into pp_orderdetail (orderid, goodsid, qty, referbilltype, referbillid) "
                     "values (?, ?, 6, 2, ?)",
                     {po, aircon, late}, "orderdetailid");
        receipt = add("insert into pp_purchase (billcode, billdate, billtype, billstate) values ('CG1', "
                      "'2026-06-12 00:00:00', 0, 1)",
                      {}, "purchaseid");
        arrived = add("insert into pp_purchasedetail (purchaseid, goodsid, qty, referbilltype, referbillid) "
                      "values (?, ?, 6, 1, ?)",
                      {receipt, aircon, bought}, "purchasedetailid");
    }
    qint64 order(const char *code, const char *revdate, qint64 goods, int qty, int sold, int amount = 0)
    {
        const qint64 id = add("insert into ss_order (billcode, billdate, customerid, billstate, revdate) "
                              "values (?, '2026-06-08 00:00:00', ?, 1, ?)",
                              {code, zhang, revdate}, "orderid");
        return add("insert into ss_orderdetail (orderid, goodsid, qty, goodsamount, referqty, notqty) "
                   "values (?, ?, ?, ?, ?, ?)",
                   {id, goods, qty, amount ? amount : qty * 100, sold, qty - sold}, "orderdetailid");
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
    static bool confirmShown(QWidget *w)
    {
        const auto *b = w->findChild<QToolButton *>("SpeedButton3");
        return b && !b->isHidden();
    }
    int awoke() { return int(count("select awoke from pp_purchasedetail where purchasedetailid = ?", {arrived})); }

    qint64 zhang = 0, aircon = 0, fridge = 0, bought = 0, receipt = 0, arrived = 0;
};

// The text of a date column's first cell, which must be the date alone and fit its column.
void expectWholeDate(ReportWindow &w, const char *field)
{
    auto *grid = w.findChild<DataGrid *>();
    ASSERT_NE(grid, nullptr);
    int c = 0;
    while (c < grid->columnCount() && grid->column(c).field != QLatin1String(field))
        ++c;
    ASSERT_LT(c, grid->columnCount()) << field;
    QTableView *view = grid->view();
    const QString text = view->model()->index(0, c).data().toString();
    EXPECT_TRUE(QDate::fromString(text, Qt::ISODate).isValid()) << text.toStdString();
    EXPECT_LT(view->fontMetrics().horizontalAdvance(text) + 4, view->columnWidth(c)) << "the date is cut";
}

TEST_P(SalesOrderReportForms, TheSummaryDrillsIntoTheGoodsLinesAndALineOpensItsOrder)
{
    auto w = open<ReportWindow>("TForm_RE_SS_Order_Total");
    ASSERT_TRUE(w);
    EXPECT_EQ(condition(w.get()), " and a.billdate>='2026-06-01' and a.billdate<='2026-06-20'");
    ASSERT_EQ(column(w->rows(), "by_goodsno"), (QStringList{"B2", "K1"}));
    EXPECT_DOUBLE_EQ(w->grid()->footerText(w->grid()->findColumn("by_notqty")).toDouble(), 8);
    w->rows().setCurrentRow(1);

    QString drilled, editorTitle;
    QStringList lines;
    QList<bool> red;
    bool confirm = true;
    h.drivers.push_back([&](QDialog *d) {
        drilled = condition(d);
        auto *r = qobject_cast<ReportWindow *>(d);
        if (!r)
            return int(QDialog::Rejected);
        lines = column(r->rows(), "by_billcode");
        red = reds(*r);
        confirm = confirmShown(d);
        r->rows().setCurrentRow(0);
        h.drivers.push_back([&](QDialog *editor) {
            editorTitle = editor->windowTitle();
            return int(QDialog::Rejected);
        });
        trigger(d, "detail");
        return int(QDialog::Rejected);
    });
    trigger(w.get(), "detail");
    EXPECT_EQ(h.dialogsRun, (QStringList{"TForm_RE_SS_Order_Detail2", "TForm_SS_Order_Edit1"}));
    EXPECT_EQ(drilled, condition(w.get()) + " and b.goodsid=" + QString::number(aircon));
    EXPECT_EQ(lines, (QStringList{"XS1", "XS2"}));
    EXPECT_EQ(red, (QList<bool>{true, false})) << "due yesterday with goods open; due today";
    EXPECT_FALSE(confirm) << "确认提醒 only in the reminder";
    EXPECT_EQ(editorTitle, "单据明细");
}

TEST_P(SalesOrderReportForms, TheLinesNameTheirGoodsG)
{
    auto w = open<ReportWindow>("TForm_RE_SS_Order_Detail1");
    ASSERT_TRUE(w);
    EXPECT_EQ(column(w->rows(), "by_billcode"), (QStringList{"XS1", "XS2", "XS3"}));
    tick(w.get(), "CheckBox4", true);
    w->findChild<QLineEdit *>("Edit2")->setText("B'2");
    press(w.get(), "SpeedButton3");
    EXPECT_EQ(condition(w.get()),
              " and a.billdate>='2026-06-01' and a.billdate<='2026-06-20' and g.tablecode like '%B''2%' escape '\\'");
    EXPECT_TRUE(w->rows().isEmpty());
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
}

TEST_P(SalesOrderReportForms, AConfirmedArrivalLeavesTheReminderAndARefusedOneSaysSo)
{
    // 销售订货到货明细 as the navigation page opens it.
    auto w = open<ReportWindow>("TForm_RE_SS_Order_Detail2", {{"condition", kArrived}, {"confirmButton", true}});
    ASSERT_TRUE(w);
    EXPECT_TRUE(confirmShown(w.get()));
    ASSERT_EQ(column(w->rows(), "by_billcode"), (QStringList{"XS1"}));
    EXPECT_EQ(w->rows().fieldValue(u"orderdetailid").toLongLong(), bought);

    // A refused confirmation: the purchase order line no longer quotes the sales order.
    server->exec("update pp_orderdetail set referbilltype = 0 where orderdetailid = ?", {bought});
    trigger(w.get(), "confirmReminder");
    EXPECT_EQ(h.texts(), (QStringList{"保存失败！"}));
    EXPECT_EQ(w->rows().rowCount(), 1) << "not loaded again";
    EXPECT_EQ(awoke(), 0);

    server->exec("update pp_orderdetail set referbilltype = 2 where orderdetailid = ?", {bought});
    trigger(w.get(), "confirmReminder");
    EXPECT_EQ(h.texts().size(), 1) << "no message on success";
    EXPECT_EQ(awoke(), 1);
    EXPECT_TRUE(w->rows().isEmpty()) << "the confirmed line left the list";
    EXPECT_EQ(count("select count(*) from xt_oplog where billid = ? and opcontent = ?",
                    {receipt, QStringLiteral("【确认提醒】采购单")}),
              1);

    // On the empty list nothing is sent.
    trigger(w.get(), "confirmReminder");
    EXPECT_EQ(count("select count(*) from xt_oplog where opcontent = ?", {QStringLiteral("【确认提醒】采购单")}), 1);
}

// XS1's 空调 came in on two receipts: the reminder shows a row for each receipt line,
// each with the order line's own figures, and its footer counts the line once.
TEST_P(SalesOrderReportForms, AnOrderLineOnTwoReceiptsCountsOnceInTheFooter)
{
    const qint64 second = add("insert into pp_purchase (billcode, billdate, billtype, billstate) values ('CG2', "
                              "'2026-06-13 00:00:00', 0, 1)",
                              {}, "purchaseid");
    add("insert into pp_purchasedetail (purchaseid, goodsid, qty, referbilltype, referbillid) values (?, ?, 2, 1, ?)",
        {second, aircon, bought}, "purchasedetailid");
    auto w = open<ReportWindow>("TForm_RE_SS_Order_Detail2", {{"condition", kArrived}, {"confirmButton", true}});
    ASSERT_TRUE(w);
    ASSERT_EQ(column(w->rows(), "by_billcode"), (QStringList{"XS1", "XS1"}));
    for (int r : {0, 1})
        EXPECT_DOUBLE_EQ(w->rows().value(r, u"by_qty").toDouble(), 10);
    EXPECT_EQ(reds(*w), (QList<bool>{true, true})) << "both rows are of the overdue line";
    const DataGrid *g = w->grid();
    const struct {
        const char *field;
        double total;
    } totals[] = {{"by_qty", 10},          {"by_goodsamount", 1000}, {"by_referqty", 4},
                  {"by_referamount", 400}, {"by_notqty", 6},         {"by_notamount", 600}};
    for (const auto &t : totals)
        EXPECT_DOUBLE_EQ(g->footerText(g->findColumn(QString::fromLatin1(t.field))).toDouble(), t.total) << t.field;
}

TEST_P(SalesOrderReportForms, TheBillDateOfTheReminderListShowsTheWholeDateAlone)
{
    // The date once showed with its time, or was cut to "2026-06-" by its column's width.
    auto w = open<ReportWindow>("TForm_RE_SS_Order_Detail2", {{"condition", kArrived}, {"confirmButton", true}});
    ASSERT_TRUE(w);
    ASSERT_GT(w->rows().rowCount(), 0);
    w->show();
    expectWholeDate(*w, "by_billdate");
}

// What a clerk reads in a money column: the cell's text.
std::string cell(ReportWindow &w, int row, const char *field)
{
    const QAbstractItemModel *m = w.grid()->view()->model();
    return m->data(m->index(row, w.grid()->findColumn(QString::fromLatin1(field)))).toString().toStdString();
}

TEST_P(SalesOrderReportForms, ALinesSoldAndOpenAmountsAreToTheCentAndTheSummaryAddsThemUp)
{
    // Two more orders of 3 冰箱 for 100, one of each sold: a third of 100 each.
    order("XS4", "2026-06-30 00:00:00", fridge, 3, 1, 100);
    order("XS5", "2026-06-30 00:00:00", fridge, 3, 1, 100);
    auto lines = open<ReportWindow>("TForm_RE_SS_Order_Detail1");
    ASSERT_TRUE(lines);
    ASSERT_EQ(column(lines->rows(), "by_billcode"), (QStringList{"XS1", "XS2", "XS3", "XS4", "XS5"}));
    for (int r : {3, 4}) {
        EXPECT_EQ(cell(*lines, r, "by_referamount"), "33.33");
        EXPECT_EQ(cell(*lines, r, "by_notamount"), "66.67");
    }

    auto summary = open<ReportWindow>("TForm_RE_SS_Order_Total");
    ASSERT_TRUE(summary);
    ASSERT_EQ(column(summary->rows(), "by_goodsno"), (QStringList{"B2", "K1"}));
    EXPECT_EQ(cell(*summary, 0, "by_referamount"), "366.66") << "300 sold on XS3 and 33.33 twice";
    EXPECT_EQ(cell(*summary, 0, "by_notamount"), "133.34");
    EXPECT_EQ(summary->grid()->footerText(summary->grid()->findColumn("by_referamount")).toStdString(), "766.66");
}

VENDREL_LIVE_BACKENDS(SalesOrderReportForms);

} // namespace
