// SPDX-License-Identifier: GPL-3.0-or-later
// 销售日报表, 销售月报表 and 销售排行榜 headless through a real server on both backends:
// each opens on the dates of workstationClock() with its range as ReportFrom and ReportTo (the
// ranking's in both conditions); 查询 builds the exact condition and refuses a range that
// runs backwards with its own message, keeping the rows; 明细 opens 销售明细 with the lines
// of the row (its day, its month, its ranked item or the lines without one) within the
// condition the rows were loaded with, and a return there is red.
#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/rowset.h"
#include "client/frames/rowstyle.h"
#include "client/reports/reportframe.h"
#include "client/reports/tests/reportformtest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>

using namespace vendrel;
using namespace vendrel::client;
using namespace frametest;
using vendrel::client::reports::ReportWindow;

namespace {

class SalesDayReportForms : public reporttest::ReportFormTest {
protected:
    // The base SetUp comes first because the inserts need its server. The set is built for
    // contrasts: the only bill with a department is XS1, XS2 and its return XT1 cancel out on one
    // day, and only 空调 has a brand.
    void SetUp() override
    {
        ReportFormTest::SetUp();
        wang = add("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
        depot = store("一仓");
        dept = add("insert into aa_department (name) values ('零售部')", {}, "departmentid");
        brand = add("insert into aa_brand (name) values ('凉风')", {}, "brandid");
        aircon = add("insert into aa_goods (tablecode, name, brandid) values ('K1', '空调', ?)", {brand}, "goodsid");
        fridge = add("insert into aa_goods (tablecode, name) values ('B2', '冰箱')", {}, "goodsid");
        sale("XS1", 0, aircon, 2, 180, "2026-06-05", dept);
        sale("XS2", 0, fridge, 1, 100, "2026-06-10", 0);
        sale("XT1", 1, fridge, 1, 100, "2026-06-10", 0);
        sale("XS0", 0, aircon, 7, 180, "2025-12-31", 0); // December: before this month's days
    }
    // An audited wholesale bill of one line (billtype 1 a return).
    void sale(const char *code, int billType, qint64 goods, int qty, int price, const char *date, qint64 department)
    {
        // The bill head goes in first because its line needs the new saleid. A department of 0 is
        // stored as null, not as 0, so a filter on any department passes the bill by. The audit
        // time is 09:00 on the bill's day, which matters to the ranking's audit-day condition.
        const qint64 id =
            add("insert into ss_sale (billcode, billdate, billtype, saletype, typeflag, billstate, "
                "customerid, departmentid, empdate) values (?, ?, ?, 0, 1, 1, ?, ?, ?)",
                {code, QString::fromLatin1(date) + " 00:00:00", billType, wang,
                 department > 0 ? QVariant(department) : QVariant(), QString::fromLatin1(date) + " 09:00:00"},
                "saleid");
        // oldprice and newprice are both the price at a discount of 1, so amount and goodsamount
        // agree: XS1 is 2 * 180 = 360. Returns are stored with positive figures too; billtype
        // alone marks them.
        server->exec("insert into ss_saledetail (saleid, goodsid, storeid, qty, oldprice, disc, newprice, amount, "
                     "goodsamount, typeflag) values (?, ?, ?, ?, ?, 1, ?, ?, ?, 0)",
                     {id, goods, depot, qty, price, price, qty * price, qty * price});
    }
    static QString text(QWidget *w, const char *p) { return w->property(p).toString(); }
    // The drill-down's condition and lines, from the current row.
    struct Drilled {
        QString condition;
        // Stays -1 when no report window opened, so a drill-down that failed cannot pass for a
        // report number.
        int number = -1;
        QStringList codes;
        bool returnRed = false;
    };
    // Opens the current row's drill-down and brings back what it showed. The callback writes to
    // the local result by reference, so it has to run inside trigger, before this method returns.
    Drilled drill(ReportWindow &w)
    {
        Drilled out;
        h.drivers.push_back([&](QDialog *d) {
            out.condition = text(d, "ReportCondition");
            if (auto *r = qobject_cast<ReportWindow *>(d)) {
                out.number = r->reportNumber();
                out.codes = column(r->rows(), "by_billcode");
                // indexOf gives -1 when the return is not listed, hence the check before isRed.
                // Row 0 must also be plain, so a grid painted red throughout does not count; for
                // June the return is row 2 behind XS1 and XS2.
                const int back = out.codes.indexOf("XT1");
                const auto *style = dynamic_cast<frames::RowStyle *>(r->grid()->view()->itemDelegate());
                out.returnRed = back >= 0 && style && style->isRed(back) && !style->isRed(0);
            }
            return int(QDialog::Rejected);
        });
        trigger(&w, "detail");
        return out;
    }
    // Index 1 is the department SetUp added. Ticking the box and choosing the entry changes no
    // rows by itself; the tests press 查询 afterwards.
    void chooseDepartment(ReportWindow &w)
    {
        tick(&w, "CheckBox5", true);
        w.findChild<QComboBox *>("BoxDepartment")->setCurrentIndex(1);
    }

    qint64 wang = 0, depot = 0, dept = 0, brand = 0, aircon = 0, fridge = 0;
};

TEST_P(SalesDayReportForms, TheDayReportSendsItsDaysAndDrillsIntoADay)
{
    auto w = open<ReportWindow>("TForm_RE_SS_Day");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "销售日报表");
    EXPECT_EQ(text(w.get(), "ReportFrom"), "2026-06-01");
    EXPECT_EQ(text(w.get(), "ReportTo"), "2026-06-20");
    EXPECT_EQ(text(w.get(), "ReportCondition"), "");
    auto *fixed = w->findChild<QCheckBox *>("CheckBox1");
    EXPECT_TRUE(fixed->isChecked());
    EXPECT_FALSE(fixed->isEnabled());
    // Three bills in range make two rows, since XS2 and XT1 share 06-10.
    ASSERT_EQ(column(w->rows(), "by_curdate"), (QStringList{"2026-06-05", "2026-06-10"}));
    EXPECT_EQ(w->grid()->column(1).title, "出库\n数量");
    EXPECT_DOUBLE_EQ(w->rows().value(1, u"by_total_amt").toDouble(), 0); // 100 out, 100 back

    // A range that runs backwards: the message, and the rows stay. The same day is a range.
    w->findChild<QDateEdit *>("DateTimePicker1")->setDate(QDate(2026, 6, 11));
    w->findChild<QDateEdit *>("DateTimePicker2")->setDate(QDate(2026, 6, 10));
    press(w.get(), "SpeedButton3");
    ASSERT_EQ(h.shown.size(), 1);
    EXPECT_EQ(h.shown[0].text, "制单日期错误，请重新选择！");
    EXPECT_EQ(h.shown[0].caption, "提示");
    EXPECT_EQ(w->rows().rowCount(), 2);
    // The property still holds the opening date, not the refused 06-11, so it goes on describing
    // the rows on show.
    EXPECT_EQ(text(w.get(), "ReportFrom"), "2026-06-01");
    w->findChild<QDateEdit *>("DateTimePicker1")->setDate(QDate(2026, 6, 5));
    w->findChild<QDateEdit *>("DateTimePicker2")->setDate(QDate(2026, 6, 5));
    chooseDepartment(*w);
    press(w.get(), "SpeedButton3");
    // The condition carries the department alone; the days travel apart from it in ReportFrom and
    // ReportTo.
    const QString byDept = " and a.departmentid=" + QString::number(dept);
    EXPECT_EQ(text(w.get(), "ReportCondition"), byDept);
    EXPECT_EQ(text(w.get(), "ReportTo"), "2026-06-05");
    ASSERT_EQ(w->rows().rowCount(), 1);

    const Drilled d = drill(*w);
    EXPECT_EQ(h.dialogsRun, QStringList{"TForm_RE_SS_Sale_Detail2"});
    // The drill-down puts the row's day in front of the loaded condition, so the department filter
    // still narrows the lines.
    EXPECT_EQ(d.condition, " and a.by_billdate='2026-06-05'" + byDept);
    EXPECT_EQ(d.number, 17);
    EXPECT_EQ(d.codes, QStringList{"XS1"});
}

TEST_P(SalesDayReportForms, TheMonthReportSendsItsMonthsAndDrillsIntoAMonth)
{
    auto w = open<ReportWindow>("TForm_RE_SS_Month");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->findChild<QSpinBox *>("CSpinEdit1")->value(), 2025);
    EXPECT_EQ(w->findChild<QSpinBox *>("CSpinEdit3")->value(), 2026);
    // Year and month are joined without a leading zero, and ReportTo names the month after the
    // last one chosen: June 2025 to June 2026 gives 20256 and 20267. The by_curmonth values in the
    // rows are padded, as in 202606.
    EXPECT_EQ(text(w.get(), "ReportFrom"), "20256");
    EXPECT_EQ(text(w.get(), "ReportTo"), "20267");
    ASSERT_EQ(column(w->rows(), "by_curmonth"), (QStringList{"202512", "202606"}));

    // The same month is no range; December to January is.
    w->findChild<QSpinBox *>("CSpinEdit1")->setValue(2026);
    w->findChild<QSpinBox *>("CSpinEdit2")->setValue(6);
    w->findChild<QSpinBox *>("CSpinEdit4")->setValue(6);
    press(w.get(), "SpeedButton3");
    ASSERT_EQ(h.shown.size(), 1);
    EXPECT_EQ(h.shown[0].text, "无效时间段，请重新选择！");
    EXPECT_EQ(w->rows().rowCount(), 2);
    w->findChild<QSpinBox *>("CSpinEdit1")->setValue(2025);
    w->findChild<QSpinBox *>("CSpinEdit2")->setValue(12);
    w->findChild<QSpinBox *>("CSpinEdit4")->setValue(1);
    press(w.get(), "SpeedButton3");
    // Still the one message from the refused range, so this query was accepted.
    EXPECT_EQ(h.shown.size(), 1);
    EXPECT_EQ(text(w.get(), "ReportFrom"), "202512");
    EXPECT_EQ(text(w.get(), "ReportTo"), "20262");
    ASSERT_EQ(column(w->rows(), "by_curmonth"), QStringList{"202512"});
    // The upper bound is the first day of the next month and is excluded, which here has to carry
    // over into the next year.
    EXPECT_EQ(drill(*w).condition, " and a.by_billdate>='2025-12-01' and a.by_billdate<'2026-01-01'");

    // Widens the range to December through September so that June is loaded again, as row 1 behind
    // December.
    w->findChild<QSpinBox *>("CSpinEdit4")->setValue(9);
    press(w.get(), "SpeedButton3");
    w->rows().setCurrentRow(1);
    const Drilled d = drill(*w);
    EXPECT_EQ(d.condition, " and a.by_billdate>='2026-06-01' and a.by_billdate<'2026-07-01'");
    EXPECT_EQ(d.codes, (QStringList{"XS1", "XS2", "XT1"}));
    EXPECT_TRUE(d.returnRed);
}

TEST_P(SalesDayReportForms, TheRankingSendsItsConditionTwiceAndDrillsByTheKindOnShow)
{
    // 冰箱's brand column holds 0: it has no brand, as one whose column is empty.
    server->exec("update aa_goods set brandid = 0 where goodsid = ?", {fridge});
    auto w = open<ReportWindow>("TForm_RE_SS_Charts1");
    ASSERT_TRUE(w);
    const QString june = " and a.billdate>='2026-06-01' and a.billdate<='2026-06-20'";
    EXPECT_EQ(text(w.get(), "ReportCondition"), june);
    EXPECT_EQ(text(w.get(), "ReportCondition2"), june);
    // The kind on show decides the report number: 4 for products here, 5 once brands are loaded.
    EXPECT_EQ(w->reportNumber(), 4);
    // 空调 leads with 360, while 冰箱 nets to 0 after its return but keeps its row.
    ASSERT_EQ(column(w->rows(), "by_name"), (QStringList{"K1", "B2"}));
    w->rows().setCurrentRow(0);
    // The bills' a.billdate becomes a.by_billdate here, because the lines are filtered by their
    // own column names; the key of the ranked item is added last.
    EXPECT_EQ(drill(*w).condition, " and a.by_billdate>='2026-06-01' and a.by_billdate<='2026-06-20' and a.goodsid=" +
                                       QString::number(aircon));

    // 品牌 with the audit days and the department: the kind takes effect at the load.
    w->findChild<QRadioButton *>("RadioGroup1_1")->setChecked(true);
    // The old title must remain until 查询, since the rows beneath it are still products.
    EXPECT_EQ(w->grid()->column(0).title, "产品\n编号");
    tick(w.get(), "CheckBox1", false);
    tick(w.get(), "CheckBox2", true);
    press(w.get(), "SpeedButton3");
    // empdate has a time of day, so it is cut to its date before comparing. Taken whole, a bill
    // audited at 09:00 on the last day would sort after '2026-06-20' and drop out.
    const QString audit =
        " and convert(varchar,a.empdate,23)>='2026-06-01' and convert(varchar,a.empdate,23)<='2026-06-20'";
    EXPECT_EQ(text(w.get(), "ReportCondition"), audit);
    EXPECT_EQ(text(w.get(), "ReportCondition2"), audit);
    EXPECT_EQ(w->reportNumber(), 5);
    EXPECT_EQ(w->grid()->column(0).title, "产品\n品牌");
    EXPECT_FALSE(w->grid()->isColumnVisible(1));
    ASSERT_EQ(column(w->rows(), "by_name"), (QStringList{"凉风", ""}));
    w->rows().setCurrentRow(1); // 冰箱 has no brand
    const Drilled d = drill(*w);
    // A row without a brand has no id to compare with, so the key turns into a null test. It must
    // also find 冰箱, whose stored brand is 0, as the two bills below show.
    EXPECT_EQ(d.condition, " and a.by_empdate>='2026-06-01' and a.by_empdate<='2026-06-20' and a.brandid is null");
    EXPECT_EQ(d.codes, (QStringList{"XS2", "XT1"}));

    // No filter: the key alone.
    tick(w.get(), "CheckBox2", false);
    press(w.get(), "SpeedButton3");
    EXPECT_EQ(text(w.get(), "ReportCondition"), "");
    w->rows().setCurrentRow(0);
    EXPECT_EQ(drill(*w).condition, " and a.brandid=" + QString::number(brand));
    chooseDepartment(*w);
    press(w.get(), "SpeedButton3");
    EXPECT_EQ(text(w.get(), "ReportCondition2"), " and a.departmentid=" + QString::number(dept));
    // The row without a brand is gone as well, because neither bill of 冰箱 has a department.
    EXPECT_EQ(column(w->rows(), "by_name"), QStringList{"凉风"});
}

// 单据 in 销售明细: the wholesale editor for 批发 lines (a return as well), view-only.
TEST_P(SalesDayReportForms, ALineOpensItsSaleBillViewOnly)
{
    auto w = open<ReportWindow>("TForm_RE_SS_Day");
    ASSERT_TRUE(w);
    w->rows().setCurrentRow(1); // 06-10: XS2 and its return XT1
    QString title;
    // Starts as true so that the test fails if the editor never opens.
    bool saves = true;
    // The callbacks are queued in the order their dialogs open. This one triggers 单据 while its own
    // dialog is still running, so the second runs nested inside it.
    h.drivers.push_back([&](QDialog *d) {
        auto *r = qobject_cast<ReportWindow *>(d);
        if (!r || r->rows().rowCount() != 2)
            return int(QDialog::Rejected);
        r->rows().setCurrentRow(1);
        EXPECT_EQ(r->rows().fieldValue(u"by_typeflag").toString(), "批发退货");
        trigger(d, "detail");
        return int(QDialog::Rejected);
    });
    h.drivers.push_back([&](QDialog *d) {
        title = d->windowTitle();
        saves = enabled(d, "save");
        return int(QDialog::Rejected);
    });
    trigger(w.get(), "detail");
    EXPECT_EQ(h.dialogsRun, (QStringList{"TForm_RE_SS_Sale_Detail2", "TForm_SS_Sale2_Edit1"}));
    EXPECT_EQ(title, "单据明细");
    EXPECT_FALSE(saves);
}

TEST_P(SalesDayReportForms, TheSingleProductReportLoadsOnlyAPickedProduct)
{
    // The opening runs the picker; a cancelled pick loads nothing, and neither does 刷新.
    auto w = open<ReportWindow>("TForm_RE_SS_SaleOne");
    ASSERT_TRUE(w);
    EXPECT_EQ(h.dialogsRun, QStringList{"TForm_AA_GoodsItem_Select3"});
    EXPECT_EQ(w->windowTitle(), "销售单品分析");
    EXPECT_EQ(w->findChild<QSpinBox *>("CSpinEdit1")->value(), 2026);
    EXPECT_EQ(w->findChild<QCheckBox *>("CheckBox5"), nullptr);
    // isVisibleTo asks whether the button would show if the window did, so the answer does not
    // depend on the window being on screen.
    EXPECT_FALSE(w->findChild<QWidget *>("SpeedButton1")->isVisibleTo(w.get()));
    EXPECT_TRUE(w->rows().isEmpty());
    trigger(w.get(), "refresh");
    EXPECT_TRUE(w->rows().isEmpty());
    // A query that found nothing would still have brought its fields; none at all means no query
    // was made.
    EXPECT_EQ(w->rows().fieldCount(), 0) << "nothing was asked";

    // 选择产品: the picker's current row.
    h.drivers.push_back([&](QDialog *d) {
        auto *rows = d->findChild<RowSet *>("ClientDataSet1");
        // The row is looked up by product code, so the test does not rely on the picker's order.
        const int row = column(*rows, "tablecode").indexOf("K1");
        if (row < 0)
            return int(QDialog::Rejected);
        rows->setCurrentRow(row);
        trigger(d, "confirm");
        return int(QDialog::Accepted);
    });
    press(w.get(), "SpeedButton3");
    EXPECT_EQ(w->property("GoodsId").toLongLong(), aircon);
    // The rows are figures, such as 出库数量 in row 0, and the columns are months and a total.
    ASSERT_EQ(w->rows().rowCount(), 7);
    EXPECT_EQ(w->rows().value(0, u"by_flag").toString(), "出库数量");
    EXPECT_DOUBLE_EQ(w->rows().value(0, u"by_month6").toDouble(), 2);
    EXPECT_DOUBLE_EQ(w->rows().value(0, u"by_total").toDouble(), 2); // December is last year's
    EXPECT_EQ(w->grid()->column(13).title, "十二月");

    // The year and the department take effect on 刷新.
    w->findChild<QSpinBox *>("CSpinEdit1")->setValue(2025);
    trigger(w.get(), "refresh");
    // XS0 of 2025-12-31 with its 7 pieces, which the 2026 view left out.
    EXPECT_DOUBLE_EQ(w->rows().value(0, u"by_month12").toDouble(), 7);
    // There is no CheckBox5 on this form, so the choice in the box is enough to filter and
    // chooseDepartment cannot be used.
    w->findChild<QComboBox *>("BoxDepartment")->setCurrentIndex(1);
    trigger(w.get(), "refresh");
    EXPECT_DOUBLE_EQ(w->rows().value(0, u"by_total").toDouble(), 0); // December's bill has none
}

// TEST_P only defines the tests; this instantiates them for the backends.
VENDREL_LIVE_BACKENDS(SalesDayReportForms);

} // namespace
