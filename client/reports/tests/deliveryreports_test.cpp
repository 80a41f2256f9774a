// SPDX-License-Identifier: GPL-3.0-or-later
// The delivery reports and lists, headless through a real server on both backends:
// 配送日报表, 配送月报表 and 配送汇总表 sum the audited and finished orders that were not
// cancelled, refuse a backward range (the summary's even with its date box clear) and
// drill into 明细 with the orders of the row, by the grouping the rows were loaded
// under; 按产品 shows the goods and hides the amounts; 明细 draws a cancelled order red
// and opens the order in the delivery viewer; 配送明细表 opens on this month's finished
// and cancelled orders and 查询 builds its exact condition, the goods-line filters as
// alternatives in one exists test.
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

// The leading space is part of the expected text: the tests compare whole conditions with
// EXPECT_EQ, so one space more or less fails them. Of the fixture's orders PS1 (state 2), PS2
// (state 1) and PS5 (state 2) pass; PS3 fails on its cancelid and its state 20, PS4 on state 0.
const QString kCounted = QStringLiteral(" (a.cancelid is null or a.cancelid=0) and (a.billstate=1 or a.billstate=2)");
// Style 23 turns the date into yyyy-mm-dd text, which sorts as the dates do and drops the time of
// day. Both ends are therefore inclusive: PS1 at 15:30 on the 20th becomes '2026-06-20' and
// passes, where a comparison of the full time with midnight of the 20th would lose it.
const QString kJune = QStringLiteral("convert(varchar,a.billdate,23)>='2026-06-01' and "
                                     "convert(varchar,a.billdate,23)<='2026-06-20'");

// Five orders that differ in type, state, month, customer and department, so that each filter
// under test keeps some and drops others. The counts, sums and code lists in the tests are worked
// out from these rows; an order added here can change them in several tests at once.
class DeliveryReportForms : public reporttest::ReportFormTest {
protected:
    // The master rows go in first because order() and line() write their ids into the orders and
    // goods lines.
    void SetUp() override
    {
        ReportFormTest::SetUp();
        wang = add("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
        shop = add("insert into aa_company (name, shop) values ('商场甲', 1)", {}, "companyid");
        carrier = add("insert into aa_company (name, express) values ('顺达物流', 1)", {}, "companyid");
        service = add("insert into aa_department (name) values ('售后部')", {}, "departmentid");
        reason = add("insert into aa_cancel (name) values ('客户取消')", {}, "cancelid");
        fridge =
            add("insert into aa_goods (tablecode, name, goodsmodal) values ('SP01', '冰箱', 'BCD-1')", {}, "goodsid");
        warehouse = store("一号库");
        // PS1: a delivery, finished late on the 20th, 2 out and 1 back.
        ps1 = order("PS1", 0, 2, "2026-06-20 15:30:00", wang, service, 0);
        line(ps1, 2, 1);
        // PS2: a collection in audit, without customer, logistics company or department.
        ps2 = order("PS2", 1, 1, "2026-06-03 09:00:00", 0, 0, 0);
        line(ps2, 0, 3);
        // PS3: cancelled; PS4: in dispatch; PS5: finished in May.
        ps3 = order("PS3", 0, 20, "2026-06-05 09:00:00", wang, service, reason);
        // The cancelled order gets a goods line with no quantity. It adds nothing to a sum, but it
        // lets PS3 meet the goods-line filters of the detail list, which look for a line and not
        // for an amount.
        line(ps3, 0, 0);
        // PS4 and PS5 get no goods line, so the grouping by product cannot show them, and their
        // ids are not kept.
        order("PS4", 0, 0, "2026-06-05 10:00:00", wang, service, 0);
        order("PS5", 0, 2, "2026-05-31 09:00:00", wang, 0, 0);
    }
    // A customer of 0 also leaves the shop and the logistics company empty, as for PS2. The shop
    // amount is 10 and the delivery amount 20 on every order, while the 100 of replaceamount is
    // written for type 0 alone.
    qint64 order(const char *code, int type, int state, const char *billdate, qint64 customer, qint64 department,
                 qint64 cancel)
    {
        // An id of 0 is stored as NULL, so PS2 tests the "is null" half of the conditions for rows
        // without a customer.
        const auto orNull = [](qint64 id) { return id > 0 ? QVariant(id) : QVariant(); };
        return add("insert into ex_express (billcode, billtype, billstate, billdate, customerid, shopid, deliveryid, "
                   "departmentid, cancelid, shopamount, deliveryamount, replaceamount) "
                   "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                   {code, type, state, billdate, orNull(customer), orNull(customer > 0 ? shop : 0),
                    orNull(customer > 0 ? carrier : 0), orNull(department), orNull(cancel), 10, 20,
                    type == 0 ? 100 : 0},
                   "expressid");
    }
    // The ordered quantity is the larger of the two: 2 for PS1 (2 out, 1 back) and 3 for PS2 (0
    // out, 3 back).
    void line(qint64 id, int out, int in)
    {
        add("insert into ex_expressdetail (expressid, goodsid, storeid, qty, outqty, inqty) values (?, ?, ?, ?, ?, ?)",
            {id, fridge, warehouse, qMax(out, in), out, in}, "expressdetailid");
    }
    // The exact text is compared, spaces included. A widget without this property also gives an
    // empty text.
    static QString condition(QWidget *w) { return w->property("ReportCondition").toString(); }
    // Text that is not a number becomes 0 here, so an expected footer other than 0 also proves
    // that the column has a sum.
    static double footer(ReportWindow &w, const char *field)
    {
        return w.grid()->footerText(w.grid()->findColumn(QString::fromLatin1(field))).toDouble();
    }
    // One flag for each row, in the order on screen. With a delegate of another class the cast
    // gives null and every flag is false, so a list that lost its row style fails the comparison
    // instead of crashing.
    static QVector<bool> red(ReportWindow &w)
    {
        QVector<bool> out;
        const auto *style = dynamic_cast<frames::RowStyle *>(w.grid()->view()->itemDelegate());
        for (int r = 0; r < w.rows().rowCount(); ++r)
            out << (style && style->isRed(r));
        return out;
    }

    qint64 wang = 0, shop = 0, carrier = 0, service = 0, reason = 0, fridge = 0, warehouse = 0;
    qint64 ps1 = 0, ps2 = 0, ps3 = 0;
};

TEST_P(DeliveryReportForms, DailyReportSumsTheCountedOrdersAndDrillsIntoTheDay)
{
    auto w = open<ReportWindow>("TForm_RE_EX_Day");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "配送日报表");
    EXPECT_FALSE(w->findChild<QCheckBox *>("CheckBox1")->isEnabled());
    EXPECT_EQ(w->property("ReportFrom").toString(), "2026-06-01");
    EXPECT_EQ(w->property("ReportTo").toString(), "2026-06-20");
    // The range travels in ReportFrom and ReportTo, so with no filter ticked the condition stays
    // empty.
    EXPECT_EQ(condition(w.get()), "");
    ASSERT_EQ(w->rows().rowCount(), 2) << "PS2 on the 3rd and PS1 on the 20th";
    // The delivery columns come from PS1 (type 0) and the pull columns from PS2 (type 1). A
    // by_delivery_shopamt of 10 also shows that the cancelled PS3 was left out, since its shop
    // amount would make it 20.
    EXPECT_DOUBLE_EQ(footer(*w, "by_delivery_outqty"), 2);
    EXPECT_DOUBLE_EQ(footer(*w, "by_delivery_inqty"), 1);
    EXPECT_DOUBLE_EQ(footer(*w, "by_delivery_replaceamt"), 100);
    EXPECT_DOUBLE_EQ(footer(*w, "by_pull_inqty"), 3);
    EXPECT_DOUBLE_EQ(footer(*w, "by_pull_shopamt"), 10);
    EXPECT_DOUBLE_EQ(footer(*w, "by_delivery_shopamt"), 10);

    // From the 21st to the 20th is backward by one day, the smallest range that must be refused.
    w->findChild<QDateEdit *>("DateTimePicker1")->setDate(QDate(2026, 6, 21));
    press(w.get(), "SpeedButton3");
    ASSERT_EQ(h.shown.size(), 1);
    EXPECT_EQ(h.shown[0].text, "制单日期错误，请重新选择！");
    EXPECT_EQ(w->rows().rowCount(), 2) << "the rows stay";

    // The range has to be valid again before the next query, or the department filter would not be
    // reached.
    w->findChild<QDateEdit *>("DateTimePicker1")->setDate(QDate(2026, 6, 1));
    tick(w.get(), "CheckBox5", true);
    w->findChild<QComboBox *>("BoxDepartment")->setCurrentIndex(1);
    press(w.get(), "SpeedButton3");
    const QString department = " and a.departmentid=" + QString::number(service);
    EXPECT_EQ(condition(w.get()), department);
    // PS2 has no department, so its day disappears and the 20th is the one row left to drill into.
    ASSERT_EQ(w->rows().rowCount(), 1);
    // drill() returns the condition the opened list ran on and the bill codes it shows. The
    // condition is built in a fixed order: the counted states, the day of the row, then the
    // filters of the loaded report.
    const auto [drilled, codes] = drill(*w);
    EXPECT_EQ(h.dialogsRun, QStringList{"TForm_RE_EX_Detail2"});
    EXPECT_EQ(drilled, kCounted + " and convert(varchar,a.billdate,23)='2026-06-20'" + department);
    EXPECT_EQ(codes, QStringList{"PS1"});
}

TEST_P(DeliveryReportForms, MonthlyReportSendsMonthTextsAndDrillsIntoTheMonth)
{
    auto w = open<ReportWindow>("TForm_RE_EX_Month");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->findChild<QSpinBox *>("CSpinEdit1")->value(), 2025);
    EXPECT_EQ(w->findChild<QSpinBox *>("CSpinEdit2")->value(), 6);
    // Year and month are joined without padding, and the end is the month after the last one
    // chosen: June 2025 gives 20256, and June 2026 gives 20267 as a bound that is itself excluded.
    // The by_curmonth column does pad its month, as in 202605.
    EXPECT_EQ(w->property("ReportFrom").toString(), "20256");
    EXPECT_EQ(w->property("ReportTo").toString(), "20267");
    EXPECT_EQ(column(w->rows(), "by_curmonth"), (QStringList{"202605", "202606"}));

    // A range of one month is refused, the rows stay.
    w->findChild<QSpinBox *>("CSpinEdit1")->setValue(2026);
    // Both ends now stand on June 2026.
    press(w.get(), "SpeedButton3");
    ASSERT_EQ(h.shown.size(), 1);
    EXPECT_EQ(h.shown[0].text, "无效时间段，请重新选择！");
    EXPECT_EQ(w->rows().rowCount(), 2);

    w->findChild<QSpinBox *>("CSpinEdit1")->setValue(2025);
    w->findChild<QSpinBox *>("CSpinEdit2")->setValue(12);
    press(w.get(), "SpeedButton3");
    EXPECT_EQ(w->property("ReportFrom").toString(), "202512");
    ASSERT_EQ(w->rows().rowCount(), 2);
    // The rows run by month, so row 1 is 202606 and row 0 holds PS5 of May.
    w->rows().setCurrentRow(1);
    const auto [drilled, codes] = drill(*w);
    // The month is a half-open range up to the first of the next month, which needs no knowledge
    // of how many days June has.
    EXPECT_EQ(drilled, kCounted + " and convert(varchar,a.billdate,23)>='2026-06-01' and "
                                  "convert(varchar,a.billdate,23)<'2026-07-01'");
    EXPECT_EQ(codes, (QStringList{"PS1", "PS2"}));
}

TEST_P(DeliveryReportForms, SummaryDrillsIntoTheGroupOfTheLoadedGrouping)
{
    auto w = open<ReportWindow>("TForm_RE_EX_Total1");
    ASSERT_TRUE(w);
    const QString opening = " and " + kJune;
    EXPECT_EQ(condition(w.get()), opening);
    EXPECT_EQ(w->reportNumber(), 2);
    ASSERT_EQ(w->rows().rowCount(), 2) << "王五 and the orders without customer";
    const int goodsName = w->grid()->findColumn("by_goodsname");
    const int shopAmount = w->grid()->findColumn("by_delivery_shopamt");
    EXPECT_TRUE(w->grid()->isColumnVisible(shopAmount));
    EXPECT_FALSE(w->grid()->isColumnVisible(goodsName));

    // An id of 0 stands for the row of the orders without a customer.
    struct Case {
        qint64 id;
        QString group;
        QStringList codes;
    };
    for (const Case &c : {Case{wang, " and a.customerid=" + QString::number(wang), {"PS1"}},
                          Case{0, " and (a.customerid is null or a.customerid=0)", {"PS2"}}}) {
        // The row is found by its by_id, so the test does not depend on the order of the groups.
        // An empty by_id reads as 0 as well.
        for (int r = 0; r < w->rows().rowCount(); ++r)
            if (w->rows().value(r, u"by_id").toLongLong() == c.id)
                w->rows().setCurrentRow(r);
        const auto [drilled, codes] = drill(*w);
        // The opening condition starts with its own space, so two spaces stand before its "and";
        // the comparison needs both.
        EXPECT_EQ(drilled, kCounted + " " + opening + c.group);
        EXPECT_EQ(codes, c.codes);
    }

    // 按物流 chosen but not loaded: 明细 keeps to the customers the rows were loaded by.
    w->findChild<QRadioButton *>("RadioGroup1_2")->setChecked(true);
    // No query was pressed after the choice, so the rows on screen are still customers and their
    // ids would mean nothing as logistics companies.
    EXPECT_TRUE(drill(*w).first.contains("a.customerid"));

    // 按产品 with 制单日期 clear: every date counts, the goods show, the amounts hide.
    w->findChild<QRadioButton *>("RadioGroup1_3")->setChecked(true);
    tick(w.get(), "CheckBox1", false);
    press(w.get(), "SpeedButton3");
    EXPECT_EQ(condition(w.get()), "");
    EXPECT_EQ(w->reportNumber(), 5);
    // The three counted orders give one row, as PS1 and PS2 both carry the same product.
    ASSERT_EQ(w->rows().rowCount(), 1);
    EXPECT_EQ(w->rows().fieldValue(u"by_name").toString(), "SP01");
    EXPECT_DOUBLE_EQ(footer(*w, "by_delivery_outqty"), 2) << "PS5 has no goods rows";
    EXPECT_DOUBLE_EQ(footer(*w, "by_pull_inqty"), 3);
    EXPECT_TRUE(w->grid()->isColumnVisible(goodsName));
    EXPECT_FALSE(w->grid()->isColumnVisible(shopAmount));
    const auto [drilled, codes] = drill(*w);
    // The product sits on the goods lines and not on the order, so this group is an exists test
    // instead of a comparison with a column of a. PS3 has such a line too, but kCounted drops it.
    EXPECT_EQ(drilled, kCounted + " " +
                           QStringLiteral(" and exists(select 1 from ex_expressdetail x where a.expressid=x.expressid "
                                          "and x.goodsid=%1)")
                               .arg(fridge));
    EXPECT_EQ(codes, (QStringList{"PS1", "PS2"}));

    // A backward range is refused even while 制单日期 is clear.
    h.shown.clear();
    w->findChild<QDateEdit *>("DateTimePicker1")->setDate(QDate(2026, 6, 21));
    press(w.get(), "SpeedButton3");
    ASSERT_EQ(h.shown.size(), 1);
    EXPECT_EQ(h.shown[0].text, "制单日期错误，请重新选择！");
}

// 今日预约配送 of the navigation page, and any opener's condition: the orders drawn red
// when cancelled, 单据 opening the delivery viewer on the row's order.
TEST_P(DeliveryReportForms, DrillDownListShowsTheOpenersOrdersAndOpensTheViewer)
{
    // State above 1 takes PS1 and PS5 (2) and PS3 (20) and leaves out PS2 (1) and PS4 (0). No date
    // is set, so May is listed too.
    auto w = open<ReportWindow>("TForm_RE_EX_Detail2", {{"condition", " a.billstate>1"}});
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "明细");
    EXPECT_EQ(column(w->rows(), "billcode"), (QStringList{"PS1", "PS3", "PS5"}));
    EXPECT_EQ(red(*w), (QVector<bool>{false, true, false}));
    // This pins the number of columns; a column added to the list or taken away needs a new figure
    // here.
    EXPECT_EQ(w->grid()->columnCount(), 34);

    w->rows().setCurrentRow(1);
    qint64 shown = 0;
    QString title;
    // The driver has to be queued before the trigger, because the dialog runs inside that call. It
    // writes to shown and title by reference while both are still alive.
    h.drivers.push_back([&](QDialog *d) {
        title = d->windowTitle();
        if (auto *r = d->findChild<RowSet *>("ClientDataSet1"))
            shown = r->fieldValue(u"expressid").toLongLong();
        return int(QDialog::Rejected);
    });
    trigger(w.get(), "detail");
    EXPECT_EQ(h.dialogsRun, QStringList{"TForm_EX_Detail"});
    EXPECT_EQ(title, "配送明细");
    EXPECT_EQ(shown, ps3);
}

TEST_P(DeliveryReportForms, DetailListQueriesItsFiltersWithTheGoodsLinesAsAlternatives)
{
    auto w = open<ReportWindow>("TForm_RE_EX_Detail1");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "配送明细表");
    // The range stands in brackets of its own, and each fragment below is appended straight after
    // it.
    const QString opening = " a.billstate>1 and (" + kJune + ")";
    EXPECT_EQ(condition(w.get()), opening);
    EXPECT_EQ(column(w->rows(), "billcode"), (QStringList{"PS1", "PS3"})) << "the last afternoon is listed";

    struct Case {
        std::function<void(QWidget *)> set;
        QString fragment;
        QStringList codes;
    };
    // Two brackets are still open at the end of this text, so the fragments built on it must end
    // with both closing ones.
    const QString exists = " and exists(select 1 from ex_expressdetail x left join aa_goods y on x.goodsid=y.goodsid "
                           "where a.expressid=x.expressid and (";
    const Case cases[] = {
        {[](QWidget *f) {
             // The typed A'B must arrive as A''B, or the quote would end the SQL text early. No
             // customer has that name, so the list is empty.
             tick(f, "CheckBox7", true);
             type(f, "Edit1", "A'B");
             tick(f, "CheckBox18", true); // no text: adds nothing
         },
         " and (c.name like '%A''B%' escape '\\' or c.namecode like '%A''B%' escape '\\')",
         {}},
        {[](QWidget *f) {
             // The list index is one above the stored type: index 1 asks for type 0, and index 0
             // is the empty choice refused further down.
             tick(f, "CheckBox6", true);
             f->findChild<QComboBox *>("BoxBillType")->setCurrentIndex(1); // 送货
         },
         " and (a.billtype=0)",
         {"PS1", "PS3"}},
        {[this](QWidget *f) {
             // The store is picked by the id held as item data. Store and goods name are joined by
             // "or" inside one exists test, so a line that meets either is enough.
             tick(f, "CheckBox5", true);
             auto *box = f->findChild<QComboBox *>("BoxStore");
             box->setCurrentIndex(box->findData(QVariant(warehouse)));
             tick(f, "CheckBox13", true);
             type(f, "Edit8", "冰");
             tick(f, "CheckBox12", true); // no text: adds nothing
         },
         exists +
             QStringLiteral(" x.storeid=%1 or (y.name like '%冰%' escape '\\' or y.namecode like '%冰%' escape '\\')))")
                 .arg(warehouse),
         {"PS1", "PS3"}},
        {[](QWidget *f) {
             tick(f, "CheckBox9", true);
             type(f, "Edit3", "XYZ");
         },
         exists + " y.goodsmodal like '%XYZ%' escape '\\'))",
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fragment.toStdString());
        // Boxes ticked by the case before would add their fragments to this one. The texts may
        // stay, since an unticked box adds nothing. CheckBox1 is not in the list, because the
        // opening range is part of each expected condition.
        for (const char *box :
             {"CheckBox5", "CheckBox6", "CheckBox7", "CheckBox9", "CheckBox12", "CheckBox13", "CheckBox18"})
            tick(w.get(), box, false);
        c.set(w.get());
        press(w.get(), "SpeedButton3");
        EXPECT_EQ(condition(w.get()), opening + c.fragment);
        EXPECT_EQ(column(w->rows(), "billcode"), c.codes);
    }

    // 单据类别 ticked with no type chosen: refused, nothing loaded.
    const QString before = condition(w.get());
    tick(w.get(), "CheckBox6", true);
    w->findChild<QComboBox *>("BoxBillType")->setCurrentIndex(0);
    press(w.get(), "SpeedButton3");
    EXPECT_EQ(h.last(), "请选择单据类别！");
    // The condition is still that of the last case, which shows that the refusal came before a new
    // one was set.
    EXPECT_EQ(condition(w.get()), before);
    tick(w.get(), "CheckBox6", false);

    // 更多条件...: the search's state is locked on 结束; its condition replaces the list's.
    bool locked = false;
    // With the date range off, the locked state alone decides: PS1 and PS5 have state 2, while the
    // cancelled PS3 has 20. The list's own range is gone as well, or PS5 of May would be missing.
    h.drivers.push_back([&](QDialog *d) {
        const auto *state = d->findChild<QCheckBox *>("CheckBox4");
        locked = state && state->isChecked() && !state->isEnabled();
        tick(d, "CheckBox1", false); // the search's own date range
        press(d, "BitBtn2");
        return int(QDialog::Accepted);
    });
    trigger(w.get(), "advancedSearch");
    EXPECT_TRUE(locked);
    EXPECT_TRUE(condition(w.get()).startsWith(" a.expressid>0")) << condition(w.get()).toStdString();
    EXPECT_EQ(column(w->rows(), "billcode"), (QStringList{"PS1", "PS5"})) << condition(w.get()).toStdString();
}

// The detail list reads its rows as a list: a condition whose subquery reads a table
// closed to the operator is refused with a clear message and no rows; the next load
// without it shows the rows again.
TEST_P(DeliveryReportForms, DetailListSaysSoWhenItsConditionReadsAClosedTable)
{
    loginOperator({"2503002"}, QStringLiteral("配送员"));
    auto w = open<ReportWindow>("TForm_RE_EX_Detail1");
    ASSERT_TRUE(w);
    const QString opening = condition(w.get());
    ASSERT_EQ(column(w->rows(), "billcode"), (QStringList{"PS1", "PS3"}));
    // The opening load must pass without a message, or the refusal below could not be put down to
    // the added subquery.
    ASSERT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
    // Setting the property loads nothing by itself; the refresh after it runs the query with the
    // new text.
    w->setProperty("ReportCondition", opening + " and exists (select 1 from oa_salary z where z.imonth = 6)");
    trigger(w.get(), "refresh");
    EXPECT_TRUE(w->rows().isEmpty());
    ASSERT_EQ(h.shown.size(), 1) << h.texts().join('|').toStdString();
    EXPECT_EQ(h.shown[0].text, QStringLiteral("您没有此项权限，请联系管理员！"));
    // The recorded messages are cleared so that the last check speaks of the second load alone.
    h.clear();
    w->setProperty("ReportCondition", opening);
    trigger(w.get(), "refresh");
    EXPECT_EQ(column(w->rows(), "billcode"), (QStringList{"PS1", "PS3"}));
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
}

// The TEST_P bodies run once for each backend that this line supplies.
VENDREL_LIVE_BACKENDS(DeliveryReportForms);

} // namespace
