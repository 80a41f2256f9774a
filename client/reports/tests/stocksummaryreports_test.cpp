// SPDX-License-Identifier: GPL-3.0-or-later
// The stock summary and the stock distribution headless through a real server on both
// backends: the summary opens on today with no movement type asked for, 查询 sends the
// ticked types in list order after the store and the stock kind, 明细 opens the goods'
// movements (report 9) up to the period's end; the distribution's columns follow the
// delivered fields, by store a column per store, and its store goes as ReportFrom too;
// the asset list's receipt drill-down.
#include "client/common/datagrid.h"
#include "client/common/rowset.h"
#include "client/frames/rowstyle.h"
#include "client/reports/reportframe.h"
#include "client/reports/tests/reportformtest.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>

using namespace vendrel;
using namespace vendrel::client;
using namespace frametest;
using vendrel::client::reports::ReportWindow;

namespace {

class StockSummaryForms : public reporttest::ReportFormTest {
protected:
    void SetUp() override
    {
        ReportFormTest::SetUp();
        standInStoreList();
        depot = store("一仓");
        aircon = add("insert into aa_goods (tablecode, name) values ('K1', '空调')", {}, "goodsid");
        // 3 空调 came into 一仓 on 06-08 (an audited in/out bill and its journal line).
        const qint64 id = add("insert into st_inout (billcode, billdate, billtype, billstate) "
                              "values ('RK1', '2026-06-08 00:00:00', 0, 1)",
                              {}, "inoutid");
        server->exec("insert into st_stockjournal (family, kind, billid, detailid, goodsid, storeid, typeflag, qty, "
                     "price, amount) values (2, 0, ?, 1, ?, ?, 0, 3, 100, 300)",
                     {id, aircon, depot});
        server->exec("insert into aa_partstore (goodsid, storeid, stock, costprice) values (?, ?, 3, 100)",
                     {aircon, depot});
        // The journal's totals the ledger keeps beside its lines.
        server->exec("insert into st_stocktotal (goodsid, storeid, qty, amount, lines) values (?, ?, 3, 300, 1)",
                     {aircon, depot});
    }
    static QString text(QWidget *w, const char *property) { return w->property(property).toString(); }
    static QStringList titles(ReportWindow &w)
    {
        QStringList out;
        for (int c = 0; c < w.grid()->columnCount(); ++c)
            out << w.grid()->column(c).title;
        return out;
    }

    qint64 depot = 0, aircon = 0;
};

TEST_P(StockSummaryForms, TheSummaryOpensOnTodayAndSendsTheTickedTypesInListOrder)
{
    auto w = open<ReportWindow>("TForm_RE_ST_Stock_Total1");
    ASSERT_TRUE(w);
    EXPECT_EQ(text(w.get(), "ReportFrom"), "2026-06-20");
    EXPECT_EQ(text(w.get(), "ReportTo"), "2026-06-20");
    EXPECT_EQ(text(w.get(), "ReportCondition"), "");
    EXPECT_EQ(text(w.get(), "ReportCondition2"), " and a.typeflag=0");
    ASSERT_EQ(w->rows().rowCount(), 1);
    EXPECT_DOUBLE_EQ(w->rows().value(0, u"by_start_qty").toDouble(), 3);
    EXPECT_DOUBLE_EQ(w->rows().value(0, u"by_end_amt").toDouble(), 300);
    auto *in = w->findChild<QListWidget *>("CheckListBox1");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->count(), 16);
    EXPECT_EQ(in->item(0)->checkState(), Qt::Checked);

    press(w.get(), "SpeedButton3");
    const QString types = text(w.get(), "ReportCondition2");
    EXPECT_TRUE(types.startsWith(" and a.typeflag=0 and ( billtype='其它入库' or billtype='采购入库'"))
        << types.toStdString();
    EXPECT_TRUE(
        types.endsWith(" or billtype='调价入库' or billtype='其它出库' or billtype='采购退货' or billtype='零售出库' "
                       "or billtype='批发出库' or billtype='配送送货出库' or billtype='配送拉货出库' or "
                       "billtype='调拨出库' or billtype='盘点出库' or billtype='组装出库' or billtype='拆卸出库' or "
                       "billtype='翻新出库' or billtype='报废出库' or billtype='领良品出库' or "
                       "billtype='退良品出库' or billtype='安装使用出库' or billtype='维修使用出库' or "
                       "billtype='核销出库' or billtype='调价出库')"))
        << types.toStdString();
    EXPECT_EQ(types.count("billtype="), 34);
    EXPECT_EQ(w->rows().rowCount(), 1);

    // Only some types, a store and waste stock; the goods code with its quote doubled.
    for (int i = 1; i < in->count(); ++i)
        in->item(i)->setCheckState(Qt::Unchecked);
    tick(w.get(), "CheckBox3", false);
    tick(w.get(), "CheckBox5", true);
    auto *stores = w->findChild<QComboBox *>("BoxStore");
    stores->setCurrentIndex(stores->findText("一仓"));
    w->findChild<QRadioButton *>("RadioGroup1_1")->setChecked(true);
    tick(w.get(), "CheckBox4", true);
    w->findChild<QLineEdit *>("Edit2")->setText("K'1");
    press(w.get(), "SpeedButton3");
    const QString n = QString::number(depot);
    EXPECT_EQ(text(w.get(), "ReportCondition"), " and a.tablecode like '%K''1%' escape '\\'");
    EXPECT_EQ(text(w.get(), "ReportCondition2"),
              " and a.storeid=" + n + " and a.typeflag=1 and ( billtype='其它入库')");
    EXPECT_TRUE(w->rows().isEmpty());

    // No type ticked at all: every kind of movement counts; good stock takes the
    // movements without a store too.
    tick(w.get(), "CheckBox2", false);
    tick(w.get(), "CheckBox4", false);
    w->findChild<QRadioButton *>("RadioGroup1_0")->setChecked(true);
    press(w.get(), "SpeedButton3");
    EXPECT_EQ(text(w.get(), "ReportCondition2"), " and (a.storeid=" + n + " or a.storeid is null) and a.typeflag=0");
    EXPECT_EQ(w->rows().rowCount(), 1);
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
}

TEST_P(StockSummaryForms, TheSummaryDrillsIntoTheGoodsMovementsUpToThePeriodsEnd)
{
    auto w = open<ReportWindow>("TForm_RE_ST_Stock_Total1");
    ASSERT_TRUE(w);
    auto *in = w->findChild<QListWidget *>("CheckListBox1");
    ASSERT_NE(in, nullptr);
    for (int i = 1; i < in->count(); ++i)
        in->item(i)->setCheckState(Qt::Unchecked);
    tick(w.get(), "CheckBox3", false);
    press(w.get(), "SpeedButton3");
    // The store and the stock kind as they stand at the click, the types of the 查询.
    in->item(0)->setCheckState(Qt::Unchecked);
    QString drilled;
    int number = 0, lines = 0;
    h.drivers.push_back([&](QDialog *d) {
        drilled = text(d, "ReportCondition");
        if (auto *r = qobject_cast<ReportWindow *>(d)) {
            number = r->reportNumber();
            lines = r->rows().rowCount();
        }
        return int(QDialog::Rejected);
    });
    trigger(w.get(), "detail");
    EXPECT_EQ(h.dialogsRun, QStringList{"TForm_RE_ST_Stock_Detail1"});
    EXPECT_EQ(drilled, " and a.billdate<='2026-06-20' and a.typeflag=0 and ( billtype='其它入库') and a.goodsid=" +
                           QString::number(aircon));
    EXPECT_EQ(number, 9);
    EXPECT_EQ(lines, 1);
}

TEST_P(StockSummaryForms, TheDistributionMakesItsColumnsFromTheDeliveredFields)
{
    auto w = open<ReportWindow>("TForm_RE_ST_Stock_Group1");
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->findChild<QToolButton *>("SpeedButton1")->isHidden()) << "no drill-down";
    EXPECT_EQ(titles(*w), (QStringList{"by_id", "品牌\n名称", "良品\n数量", "良品\n金额", "废品\n数量"}));
    EXPECT_FALSE(w->grid()->isColumnVisible(0));
    EXPECT_DOUBLE_EQ(w->grid()->footerText(2).toDouble(), 3);
    EXPECT_DOUBLE_EQ(w->grid()->footerText(3).toDouble(), 300);
    EXPECT_EQ(w->grid()->footerText(1), "合计");

    w->findChild<QRadioButton *>("RadioGroup1_1")->setChecked(true);
    tick(w.get(), "CheckBox7", true);
    auto *stores = w->findChild<QComboBox *>("BoxStore");
    stores->setCurrentIndex(stores->findText("一仓"));
    press(w.get(), "SpeedButton3");
    EXPECT_EQ(text(w.get(), "ReportCondition"), " and b.storeid=" + QString::number(depot));
    EXPECT_EQ(text(w.get(), "ReportFrom"), QString::number(depot));
    EXPECT_EQ(titles(*w), (QStringList{"by_id", "产品\n编号", "产品\n名称", "产品\n规格型号", "仓库\n一仓"}));
    EXPECT_DOUBLE_EQ(w->grid()->footerText(4).toDouble(), 3);

    // A change of 统计类型 counts from the next load, 刷新 too.
    w->findChild<QRadioButton *>("RadioGroup1_3")->setChecked(true);
    trigger(w.get(), "refresh");
    EXPECT_EQ(titles(*w).value(1), "小类\n名称");
}

// 入库明细 of the asset list: one asset's audited receipt lines, every one in red, the
// sums without "合计", and 单据 opening the receipt view-only.
TEST_P(StockSummaryForms, TheAssetReceiptsAreRedAndOpenTheirReceipt)
{
    const qint64 asset =
        add("insert into st_assets (tablecode, name, fullname) values ('ZC1', '电脑', '办公电脑')", {}, "assetsid");
    for (int state : {1, 0}) {
        const qint64 bill = add("insert into st_assetsin (billcode, billdate, billstate) values (?, "
                                "'2026-06-03 00:00:00', ?)",
                                {state ? "ZR1" : "ZR2", state}, "assetsinid");
        server->exec("insert into st_assetsindetail (assetsinid, assetsid, qty, newprice, amount) "
                     "values (?, ?, 2, 50, 100)",
                     {bill, asset});
    }
    auto w = open<ReportWindow>("TForm_RE_ST_Assets_Detail1",
                                {{"ReportNo", 12}, {"ReportCondition", " and b.assetsid=" + QString::number(asset)}});
    ASSERT_TRUE(w);
    ASSERT_EQ(column(w->rows(), "by_billcode"), QStringList{"ZR1"});
    const auto *style = dynamic_cast<frames::RowStyle *>(w->grid()->view()->itemDelegate());
    ASSERT_NE(style, nullptr);
    EXPECT_TRUE(style->isRed(0));
    EXPECT_EQ(w->grid()->footerText(0), "");
    EXPECT_DOUBLE_EQ(w->grid()->footerText(w->grid()->findColumn("by_amt")).toDouble(), 100);
    QString editor;
    h.drivers.push_back([&](QDialog *d) {
        editor = d->windowTitle();
        return int(QDialog::Rejected);
    });
    trigger(w.get(), "detail");
    EXPECT_EQ(h.dialogsRun, QStringList{"TForm_ST_AssetsIn_Edit1"});
    EXPECT_EQ(editor, "单据明细");
}

// 借用归还明细 of the asset list: the movement drill-down under ReportNo 13 fills the
// columns it shows from one asset's audited borrow and return lines: the type as 单据属性,
// the bill's date, code, maker and auditor, the asset and the quantity.
TEST_P(StockSummaryForms, TheAssetLoansFillTheDrillDownsColumns)
{
    const qint64 asset =
        add("insert into st_assets (tablecode, name, fullname) values ('ZC1', '电脑', '办公电脑')", {}, "assetsid");
    const qint64 maker = add("insert into aa_staff (tablecode, name) values ('S9', '李四')", {}, "staffid");
    for (int type : {0, 1}) {
        const qint64 bill =
            add("insert into st_assetsborrow (billcode, billdate, billtype, billstate, opid, empid, "
                "empdate) values (?, ?, ?, 1, ?, ?, '2026-06-05 09:30:00')",
                {type ? "ZJ2" : "ZJ1", type ? "2026-06-05 00:00:00" : "2026-06-03 00:00:00", type, maker, maker},
                "assetsborrowid");
        server->exec("insert into st_assetsborrowdetail (assetsborrowid, assetsid, qty) values (?, ?, ?)",
                     {bill, asset, type ? 1 : 2});
    }
    auto w = open<ReportWindow>("TForm_RE_ST_Stock_Detail1",
                                {{"ReportNo", 13}, {"ReportCondition", " and b.assetsid=" + QString::number(asset)}});
    ASSERT_TRUE(w);
    EXPECT_EQ(column(w->rows(), "by_inoutflag"), (QStringList{"借用", "归还"}));
    EXPECT_EQ(column(w->rows(), "by_billcode"), (QStringList{"ZJ1", "ZJ2"}));
    EXPECT_EQ(column(w->rows(), "by_op"), (QStringList{"李四", "李四"}));
    EXPECT_EQ(column(w->rows(), "by_emp"), (QStringList{"李四", "李四"}));
    EXPECT_EQ(column(w->rows(), "by_goodsno"), (QStringList{"ZC1", "ZC1"}));
    EXPECT_EQ(w->rows().value(0, u"by_billdate").toString().left(10), "2026-06-03");
    EXPECT_DOUBLE_EQ(w->rows().value(0, u"by_inout_qty").toDouble(), 2);
    EXPECT_DOUBLE_EQ(w->rows().value(1, u"by_inout_qty").toDouble(), 1);
}

VENDREL_LIVE_BACKENDS(StockSummaryForms);

} // namespace
