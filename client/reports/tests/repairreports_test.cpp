// SPDX-License-Identifier: GPL-3.0-or-later
// The repair lists and reports, headless through a real server on both backends:
// 维修明细表 opens on this month's ended and cancelled orders (an order of the last day's
// afternoon too) and 查询 builds its exact condition (a quote doubled, empty filters
// adding nothing); 单据 opens the order in the repair order viewer, view-only; the
// daily, monthly and summary reports ask by bill or audit date as the alternating boxes
// say, refuse a backward range, and drill into 明细 with the orders of the row.
#include "client/common/datagrid.h"
#include "client/common/rowset.h"
#include "client/frames/tests/frametest.h"
#include "client/reports/reportframe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QRadioButton>
#include <QSpinBox>

using namespace vendrel;
using namespace vendrel::client;
using namespace frametest;
using vendrel::client::reports::ReportWindow;

namespace {

// Runs the repair list and the daily, monthly and summary reports against four orders and a fixed
// current day. SetUp replaces the function behind reportToday(), so the opening ranges always end
// on this date or in its month, and TearDown puts the former one back. The orders differ in state,
// customer, department, bill date and audit date, so each filter or grouping leaves a predictable
// set. Tests compare the condition text, the range properties and the report number, then use
// drill() to check that 明细 lists the orders behind a row.
const QDate kToday(2026, 6, 20);
// Style 23 turns the date into yyyy-mm-dd text, which sorts like the date and drops the time. WX1
// of 2026-06-20 15:30 becomes '2026-06-20' and passes the upper bound; compared as a full
// timestamp it would lie after midnight and be lost.
const QString kJune = QStringLiteral("convert(varchar,a.billdate,23)>='2026-06-01' and "
                                     "convert(varchar,a.billdate,23)<='2026-06-20'");

class RepairReportForms : public AreaFormTest {
protected:
    void SetUp() override
    {
        AreaFormTest::SetUp();
        // Must be read before the next line replaces it, or TearDown would restore the fixed day
        // and leak it into later tests.
        saved = reports::reportToday();
        reports::reportToday() = [] { return kToday; };
        wang = add("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
        // The doubled quote is SQL escaping; the stored name is A'B, which the name filter later
        // searches for.
        quoted = add("insert into aa_company (name, customer) values ('A''B', 1)", {}, "companyid");
        service = add("insert into aa_department (name) values ('售后部')", {}, "departmentid");
        late = order("WX1", 4, wang, "2026-06-20 15:30:00", "2026-06-20 16:00:00", 100, service);
        // State 20 passes the list's billstate>3 but not the billstate=4 of the drill-downs, so
        // WX2 appears in the list only.
        cancelled = order("WX2", 20, quoted, "2026-06-03 09:00:00", "2026-06-04 09:00:00", 0, 0, 1);
        order("WX3", 0, wang, "2026-06-05 09:00:00", nullptr, 40, service); // open: in no list
        // Billed on 31 May but audited on 2 June: a May order by bill date and a June one by audit
        // date. It has no department.
        order("WX4", 4, wang, "2026-05-31 09:00:00", "2026-06-02 09:00:00", 30, 0);
    }
    void TearDown() override
    {
        reports::reportToday() = saved;
        AreaFormTest::TearDown();
    }
    // Returns the new order's id. A null empdate or a department of 0 is stored as SQL NULL, not
    // as an empty date or an id of 0.
    qint64 order(const char *code, int state, qint64 customer, const char *billdate, const char *empdate, int total,
                 qint64 department, int cancel = 0)
    {
        return add("insert into rp_repair (billcode, billstate, customerid, billdate, empdate, customertotalamount, "
                   "departmentid, cancelid) values (?, ?, ?, ?, ?, ?, ?, ?)",
                   {code, state, customer, billdate, empdate ? QVariant(empdate) : QVariant(), total,
                    department > 0 ? QVariant(department) : QVariant(), cancel},
                   "repairid");
    }
    static QString condition(QWidget *w) { return w->property("ReportCondition").toString(); }
    static QString text(QWidget *w, const char *p) { return w->property(p).toString(); }
    // Runs 明细 and answers the drill-down's condition and the codes it lists.
    std::pair<QString, QStringList> drill(ReportWindow &w)
    {
        std::pair<QString, QStringList> out;
        // Must be queued before the trigger that opens the dialog. It writes into out by reference
        // and always rejects, so the drill-down closes again; codes stay empty if another kind of
        // dialog appears.
        h.drivers.push_back([&](QDialog *d) {
            out.first = condition(d);
            if (auto *r = qobject_cast<ReportWindow *>(d))
                out.second = column(r->rows(), "billcode");
            return int(QDialog::Rejected);
        });
        trigger(&w, "detail");
        return out;
    }

    std::function<QDate()> saved;
    qint64 wang = 0, quoted = 0, service = 0, late = 0, cancelled = 0;
};

TEST_P(RepairReportForms, RepairListQueriesItsFiltersAndOpensTheOrderViewOnly)
{
    auto w = open<ReportWindow>("TForm_RE_RP_Detail1");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "维修明细表");
    // This condition starts without "and", unlike the summary's, and the date range sits in
    // brackets.
    const QString opening = " a.billstate>3 and (" + kJune + ")";
    EXPECT_EQ(condition(w.get()), opening);
    EXPECT_EQ(column(w->rows(), "billcode"), (QStringList{"WX1", "WX2"})) << "the last afternoon is listed";

    tick(w.get(), "CheckBox7", true);
    type(w.get(), "Edit1", "A'B");
    tick(w.get(), "CheckBox18", true); // no text: adds nothing
    tick(w.get(), "CheckBox6", true);  // no category chosen: adds nothing
    press(w.get(), "SpeedButton3");
    // The quote in A'B is doubled inside the literal, and the brackets keep the "or" from widening
    // the state and date limits.
    EXPECT_EQ(condition(w.get()), opening + " and (b.name like '%A''B%' or b.namecode like '%A''B%')");
    EXPECT_EQ(column(w->rows(), "billcode"), QStringList{"WX2"});

    tick(w.get(), "CheckBox7", false);
    // The list index and the stored number differ: index 1 asks for billtype 0. SetUp never writes
    // billtype, so finding both orders relies on the column's default being 0.
    w->findChild<QComboBox *>("BoxBillType")->setCurrentIndex(1); // 保外, number 0
    press(w.get(), "SpeedButton3");
    EXPECT_EQ(condition(w.get()), opening + " and (a.billtype=0)");
    ASSERT_EQ(w->rows().rowCount(), 2);

    // 单据: the repair order viewer with the row's order, view-only.
    w->rows().setCurrentRow(0);
    qint64 shownId = 0;
    QString title;
    h.drivers.push_back([&](QDialog *d) {
        title = d->windowTitle();
        // If the viewer has no such row set, shownId stays 0 and the comparison with late fails.
        if (auto *r = d->findChild<RowSet *>("ClientDataSet1"))
            shownId = r->fieldValue(u"repairid").toLongLong();
        return int(QDialog::Rejected);
    });
    trigger(w.get(), "detail");
    EXPECT_EQ(h.dialogsRun, QStringList{"TForm_RP_Detail"});
    EXPECT_EQ(title, "维修明细");
    EXPECT_EQ(shownId, late);
}

TEST_P(RepairReportForms, DailyReportAsksByTheTickedDateAndDrillsIntoTheDaysOrders)
{
    auto w = open<ReportWindow>("TForm_RE_RP_Day");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->reportNumber(), 0);
    EXPECT_EQ(text(w.get(), "ReportFrom"), "2026-06-01");
    EXPECT_EQ(text(w.get(), "ReportTo"), "2026-06-20");
    EXPECT_EQ(condition(w.get()), "");
    // Only WX1 makes a day row: WX2 is cancelled, WX3 is still open and WX4 was billed in May.
    ASSERT_EQ(w->rows().rowCount(), 1);
    EXPECT_DOUBLE_EQ(w->grid()->footerText(w->grid()->findColumn("by_customer_total")).toDouble(), 100);

    // The two date boxes alternate; the audit date asks report 14.
    auto *billBox = w->findChild<QCheckBox *>("CheckBox1");
    // Clearing one date box ticks the other, so one of the two is always chosen.
    tick(w.get(), "CheckBox2", true);
    EXPECT_FALSE(billBox->isChecked());
    tick(w.get(), "CheckBox2", false);
    EXPECT_TRUE(billBox->isChecked());
    tick(w.get(), "CheckBox2", true);
    tick(w.get(), "CheckBox5", true);
    w->findChild<QComboBox *>("BoxDepartment")->setCurrentIndex(1);
    // The audit range now starts on 21 June and ends on 20 June, so the query is refused and the
    // report number stays 0 although the audit box is ticked.
    w->findChild<QDateEdit *>("DateTimePicker3")->setDate(QDate(2026, 6, 21));
    press(w.get(), "SpeedButton3");
    ASSERT_EQ(h.shown.size(), 1);
    EXPECT_EQ(h.shown[0].text, "制单日期错误，请重新选择！");
    EXPECT_EQ(w->reportNumber(), 0) << "nothing was asked";
    w->findChild<QDateEdit *>("DateTimePicker3")->setDate(QDate(2026, 6, 1));
    press(w.get(), "SpeedButton3");
    EXPECT_EQ(w->reportNumber(), 14);
    const QString department = " and a.departmentid=" + QString::number(service);
    EXPECT_EQ(condition(w.get()), department);
    // WX4 was audited inside this range too, but the department filter leaves it out.
    ASSERT_EQ(w->rows().rowCount(), 1);
    const auto [drilled, codes] = drill(*w);
    EXPECT_EQ(h.dialogsRun, QStringList{"TForm_RE_RP_Detail2"});
    // The day is compared by equality on the date text, so the audit time of 16:00 does not
    // matter.
    EXPECT_EQ(drilled, " a.billstate=4 and convert(varchar,a.empdate,23)='2026-06-20'" + department);
    EXPECT_EQ(codes, QStringList{"WX1"});
}

TEST_P(RepairReportForms, MonthlyReportSendsMonthTextsAndDrillsIntoTheMonth)
{
    struct Case {
        int year, month;
        const char *text, *bound;
    };
    // Months are written without a leading zero, and the bound is the month after, carrying into
    // the next year: 2013 and 12 give "201312" and "20141". Such texts do not sort by date, as
    // "20139" is greater than "201310".
    for (const Case &c : {Case{2013, 5, "20135", "20136"}, Case{2013, 12, "201312", "20141"},
                          Case{2013, 11, "201311", "201312"}, Case{2013, 9, "20139", "201310"}}) {
        EXPECT_EQ(reports::monthText(c.year, c.month), c.text);
        EXPECT_EQ(reports::monthBound(c.year, c.month), c.bound);
    }

    auto w = open<ReportWindow>("TForm_RE_RP_Month");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->findChild<QSpinBox *>("CSpinEdit1")->value(), 2025);
    EXPECT_EQ(w->findChild<QSpinBox *>("CSpinEdit4")->value(), 6);
    EXPECT_EQ(w->reportNumber(), 1);
    EXPECT_EQ(text(w.get(), "ReportFrom"), "20256");
    // The last month shown is June 2026, so the bound sent is July, as monthBound forms it.
    EXPECT_EQ(text(w.get(), "ReportTo"), "20267");
    EXPECT_EQ(column(w->rows(), "by_curmonth"), (QStringList{"202605", "202606"}));

    // A range of one month is refused.
    w->findChild<QSpinBox *>("CSpinEdit1")->setValue(2026);
    press(w.get(), "SpeedButton3");
    ASSERT_EQ(h.shown.size(), 1);
    EXPECT_EQ(h.shown[0].text, "无效时间段，请重新选择！");
    w->findChild<QSpinBox *>("CSpinEdit1")->setValue(2025);
    w->findChild<QSpinBox *>("CSpinEdit2")->setValue(12);
    press(w.get(), "SpeedButton3");
    EXPECT_EQ(text(w.get(), "ReportFrom"), "202512");
    ASSERT_EQ(w->rows().rowCount(), 2);
    // Row 1 is 202606; row 0 is May, which holds WX4.
    w->rows().setCurrentRow(1);
    const auto [drilled, codes] = drill(*w);
    // The month ends before the first day of the next one, so its length is not needed.
    EXPECT_EQ(drilled, " a.billstate=4 and convert(varchar,a.billdate,23)>='2026-06-01' and "
                       "convert(varchar,a.billdate,23)<'2026-07-01'");
    EXPECT_EQ(codes, QStringList{"WX1"});
}

TEST_P(RepairReportForms, SummaryDrillsIntoTheGroupOfTheLoadedGrouping)
{
    auto w = open<ReportWindow>("TForm_RE_RP_Total");
    ASSERT_TRUE(w);
    const QString opening = " and " + kJune;
    EXPECT_EQ(condition(w.get()), opening);
    EXPECT_EQ(w->reportNumber(), 2);
    ASSERT_EQ(column(w->rows(), "by_name"), QStringList{"王五"});
    auto drilled = drill(*w);
    // The comparison is exact to the space: the state part ends with one and the loaded condition
    // begins with one.
    EXPECT_EQ(drilled.first, " a.billstate=4 " + opening + " and a.customerid=" + QString::number(wang));
    EXPECT_EQ(drilled.second, QStringList{"WX1"});

    // 按厂商: the orders without a maker.
    w->findChild<QRadioButton *>("RadioGroup1_1")->setChecked(true);
    EXPECT_EQ(w->reportNumber(), 3);
    press(w.get(), "SpeedButton3");
    ASSERT_EQ(w->rows().rowCount(), 1);
    drilled = drill(*w);
    // No seeded order has a maker, so the group's key is NULL. In SQL "= null" matches nothing,
    // hence "is null".
    EXPECT_EQ(drilled.first, " a.billstate=4 " + opening + " and a.providerid is null");
    EXPECT_EQ(drilled.second, QStringList{"WX1"});
}

VENDREL_LIVE_BACKENDS(RepairReportForms);

} // namespace
