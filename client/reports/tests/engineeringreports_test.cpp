// SPDX-License-Identifier: GPL-3.0-or-later
// The engineering reports and the technician efficiency, headless through a real server
// on both backends: the daily, monthly and summary reports ask by bill or audit date as
// the alternating boxes say, refuse a backward range, and drill into 明细 with the
// ended orders of the row (the audit date being the day the order passed its audit),
// whose 单据 opens the order in 工程明细; 维修技术员效率统计 asks report 16 with its
// filters and hands 技术员效率明细 the row's technician and the range it was loaded
// with; 工程明细表 builds its condition from its filters (a quote doubled, empty filters
// adding nothing) and opens the row's order.
#include "client/common/datagrid.h"
#include "client/common/rowset.h"
#include "client/reports/reportframe.h"
#include "client/reports/tests/reportformtest.h"

#include <QAction>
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

// The bill date is compared as yyyy-mm-dd text, so the whole of 20 June counts, GC1 at 15:30
// included. Conditions on the audit date are written out in the tests, as they use another column.
const QString kJune = QStringLiteral("convert(varchar,a.billdate,23)>='2026-06-01' and "
                                     "convert(varchar,a.billdate,23)<='2026-06-20'");

// The bill dates and audit dates of the four orders fall apart on purpose of the checks: GC4 is
// billed on 31 May and audited on 2 June, so it is missing by bill date and present by audit date.
// A report that reads the wrong column shows up at once.
class EngineeringReportForms : public reporttest::ReportFormTest {
protected:
    void SetUp() override
    {
        ReportFormTest::SetUp();
        wang = add("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
        // The doubled quote is SQL spelling; the stored name is A'B. The order list must find this
        // customer when the same three characters are typed.
        quoted = add("insert into aa_company (name, customer) values ('A''B', 1)", {}, "companyid");
        service = add("insert into aa_department (name) values ('工程部')", {}, "departmentid");
        late = order("GC1", 4, wang, "2026-06-20 15:30:00", "2026-06-20 16:00:00", 100, service);
        // Cancelled, with state 20 and a cancelid. It passes a.billstate>3 and so appears in the
        // order lists, but not a.billstate=4, which the reports drill down with.
        order("GC2", 20, quoted, "2026-06-03 09:00:00", "2026-06-04 09:00:00", 0, 0, 1);
        order("GC3", 0, wang, "2026-06-05 09:00:00", nullptr, 40, service); // open: in no list
        may = order("GC4", 4, wang, "2026-05-31 09:00:00", "2026-06-02 09:00:00", 30, 0);
    }
    // A null audited leaves the audit date empty, and a department of 0 becomes NULL, while the
    // customer and cancelid are stored as given. A test that needs 0 as department or NULL as
    // customer must therefore update the row afterwards.
    qint64 order(const char *code, int state, qint64 customer, const char *billdate, const char *audited, int total,
                 qint64 department, int cancel = 0)
    {
        return add("insert into ep_engineering (billcode, billstate, customerid, billdate, auditdate, factamount, "
                   "customertotalamount, departmentid, cancelid) values (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                   {code, state, customer, billdate, audited ? QVariant(audited) : QVariant(), total, total,
                    department > 0 ? QVariant(department) : QVariant(), cancel},
                   "engineeringid");
    }
    static QString condition(QWidget *w) { return w->property("ReportCondition").toString(); }
    static QString text(QWidget *w, const char *p) { return w->property(p).toString(); }

    // late is GC1, dated in the afternoon of the last day of the range; may is GC4, billed in May.
    qint64 wang = 0, quoted = 0, service = 0, late = 0, may = 0;
};

TEST_P(EngineeringReportForms, DailyReportAsksByTheTickedDateAndDrillsIntoTheDaysOrders)
{
    auto w = open<ReportWindow>("TForm_RE_EP_Day");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "工程日报表");
    EXPECT_EQ(w->reportNumber(), 0);
    EXPECT_EQ(text(w.get(), "ReportFrom"), "2026-06-01");
    EXPECT_EQ(text(w.get(), "ReportTo"), "2026-06-20");
    EXPECT_EQ(condition(w.get()), "");
    // GC1 alone counts by bill date: GC2 is cancelled, GC3 is still open, and GC4 was billed in
    // May. With GC3 the total would be 140 instead of 100.
    ASSERT_EQ(w->rows().rowCount(), 1);
    EXPECT_DOUBLE_EQ(w->grid()->footerText(w->grid()->findColumn("by_total")).toDouble(), 100);

    // The two date boxes alternate; the audit date asks report 1.
    auto *billBox = w->findChild<QCheckBox *>("CheckBox1");
    // Ticking one box clears the other, and clearing one ticks the other, so one date kind is
    // always chosen here. All three steps are needed, as the last one leaves the audit date on for
    // the query below.
    tick(w.get(), "CheckBox2", true);
    EXPECT_FALSE(billBox->isChecked());
    tick(w.get(), "CheckBox2", false);
    EXPECT_TRUE(billBox->isChecked());
    tick(w.get(), "CheckBox2", true);
    // This picker is the start of the audit range, whose end is the 20th, so the range runs
    // backward by a day.
    w->findChild<QDateEdit *>("DateTimePicker3")->setDate(QDate(2026, 6, 21));
    press(w.get(), "SpeedButton3");
    ASSERT_EQ(h.shown.size(), 1);
    EXPECT_EQ(h.shown[0].text, "制单日期错误，请重新选择！");
    EXPECT_EQ(w->reportNumber(), 0) << "nothing was asked";
    w->findChild<QDateEdit *>("DateTimePicker3")->setDate(QDate(2026, 6, 1));
    press(w.get(), "SpeedButton3");
    EXPECT_EQ(w->reportNumber(), 1);
    EXPECT_EQ(column(w->rows(), "by_curdate").size(), 2) << "GC4 passed its audit on 2 June";

    // GC4 has no department, so of the two days just loaded the 20th is left.
    tick(w.get(), "CheckBox5", true);
    w->findChild<QComboBox *>("BoxDepartment")->setCurrentIndex(1);
    press(w.get(), "SpeedButton3");
    const QString department = " and a.departmentid=" + QString::number(service);
    EXPECT_EQ(condition(w.get()), department);
    ASSERT_EQ(w->rows().rowCount(), 1);
    // The drill-down keeps to the loaded report, whatever the boxes say since.
    tick(w.get(), "CheckBox5", false);
    // This also clears the audit box. The form now asks for bill dates and no department, yet the
    // list must still use the audit date and the department its rows were loaded with.
    tick(w.get(), "CheckBox1", true);
    const auto [drilled, codes] = drill(*w);
    EXPECT_EQ(h.dialogsRun, QStringList{"TForm_RE_EP_Detail2"});
    EXPECT_EQ(drilled, " a.billstate=4 and convert(varchar,a.auditdate,23)='2026-06-20'" + department);
    EXPECT_EQ(codes, QStringList{"GC1"});
}

TEST_P(EngineeringReportForms, RefreshAsksByTheDateKindTickedNowWithItsRangeOfTheLastQuery)
{
    // One case for each form. The report numbers and the expected range are those of the audit
    // date; the bill range is read from the form when it opens.
    struct Case {
        const char *form;
        int billReport, auditReport;
        const char *laterControl; // a change after the last 查询, which 刷新 does not read
        QString auditFrom, auditTo;
        QStringList audited; // the days or months GC1 and GC4 passed their audit in
    };
    // In the monthly case GC1 and GC4 share one row, as both passed their audit in June, whereas
    // the daily case has a row for each.
    const Case cases[] = {
        {"TForm_RE_EP_Day", 0, 1, "DateTimePicker3", "2026-06-01", "2026-06-20", {"2026-06-02", "2026-06-20"}},
        {"TForm_RE_EP_Month", 2, 3, "CSpinEdit5", "20256", "20267", {"202606"}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.form);
        auto w = open<ReportWindow>(c.form);
        ASSERT_TRUE(w);
        const QString billFrom = text(w.get(), "ReportFrom");
        // The control is a date edit on the daily form and a spin box on the monthly one.
        // findChild gives null for the type that does not fit, so one of the two branches runs in
        // each case.
        if (auto *date = w->findChild<QDateEdit *>(c.laterControl))
            date->setDate(QDate(2026, 6, 15));
        if (auto *year = w->findChild<QSpinBox *>(c.laterControl))
            year->setValue(2026);
        tick(w.get(), "CheckBox2", true);
        trigger(w.get(), "refresh");
        // The ticked box is read at the refresh, but the range is not: the daily start stays
        // 2026-06-01 although the picker says the 15th, and the monthly start stays 20256 although
        // the year now reads 2026.
        EXPECT_EQ(w->reportNumber(), c.auditReport);
        EXPECT_EQ(text(w.get(), "ReportFrom"), c.auditFrom);
        EXPECT_EQ(text(w.get(), "ReportTo"), c.auditTo);
        EXPECT_EQ(column(w->rows(), c.auditReport == 1 ? "by_curdate" : "by_curmonth"), c.audited);
        // Going back to the bill date must bring back its own range, so the two ranges are
        // remembered apart from each other.
        tick(w.get(), "CheckBox1", true);
        trigger(w.get(), "refresh");
        EXPECT_EQ(w->reportNumber(), c.billReport);
        EXPECT_EQ(text(w.get(), "ReportFrom"), billFrom);
    }
}

TEST_P(EngineeringReportForms, MonthlyReportSendsMonthTextsAndDrillsIntoTheMonth)
{
    auto w = open<ReportWindow>("TForm_RE_EP_Month");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->findChild<QSpinBox *>("CSpinEdit5")->value(), 2025);
    EXPECT_EQ(w->findChild<QSpinBox *>("CSpinEdit8")->value(), 6);
    EXPECT_EQ(w->reportNumber(), 2);
    // The start is the year and month without padding, and the end is the month after the last one
    // chosen: June 2026 is sent as 20267.
    EXPECT_EQ(text(w.get(), "ReportFrom"), "20256");
    EXPECT_EQ(text(w.get(), "ReportTo"), "20267");
    EXPECT_EQ(column(w->rows(), "by_curmonth"), (QStringList{"202605", "202606"}));

    // A range of one month is refused; the audit months from May to November 2013 go
    // as 20135 and the month after, and December's bound is in the next year.
    tick(w.get(), "CheckBox2", true);
    // Only the start year changes, which puts both ends on June 2026.
    w->findChild<QSpinBox *>("CSpinEdit5")->setValue(2026);
    press(w.get(), "SpeedButton3");
    ASSERT_EQ(h.shown.size(), 1);
    EXPECT_EQ(h.shown[0].text, "无效时间段，请重新选择！");
    // A refused query leaves the report number of the bill date in place although the audit box is
    // ticked.
    EXPECT_EQ(w->reportNumber(), 2);
    for (const auto &[toMonth, bound] : {std::pair(11, "201312"), std::pair(12, "20141")}) {
        // These four boxes are the start year and month and the end year and month of the audit
        // range. All are set in each round, so neither round depends on the one before.
        w->findChild<QSpinBox *>("CSpinEdit5")->setValue(2013);
        w->findChild<QSpinBox *>("CSpinEdit6")->setValue(5);
        w->findChild<QSpinBox *>("CSpinEdit7")->setValue(2013);
        w->findChild<QSpinBox *>("CSpinEdit8")->setValue(toMonth);
        press(w.get(), "SpeedButton3");
        EXPECT_EQ(w->reportNumber(), 3);
        EXPECT_EQ(text(w.get(), "ReportFrom"), "20135");
        EXPECT_EQ(text(w.get(), "ReportTo"), bound);
    }
    // The start is still May 2013, so the range now reaches from there to June 2026 and takes in
    // both audited orders.
    w->findChild<QSpinBox *>("CSpinEdit7")->setValue(2026);
    w->findChild<QSpinBox *>("CSpinEdit8")->setValue(6);
    press(w.get(), "SpeedButton3");
    ASSERT_EQ(column(w->rows(), "by_curmonth"), QStringList{"202606"});
    const auto [drilled, codes] = drill(*w);
    EXPECT_EQ(drilled, " a.billstate=4 and convert(varchar,a.auditdate,23)>='2026-06-01' and "
                       "convert(varchar,a.auditdate,23)<'2026-07-01'");
    // GC4 belongs to June here although it was billed in May, because the row and its list both go
    // by the audit date.
    EXPECT_EQ(codes, (QStringList{"GC1", "GC4"}));
}

TEST_P(EngineeringReportForms, SummaryDrillsIntoTheGroupOfTheLoadedGrouping)
{
    // An order whose department column holds 0 has no department, as one whose column is empty.
    const qint64 zero = order("GC5", 4, wang, "2026-05-20 09:00:00", "2026-06-10 09:00:00", 20, 0);
    // order() would store NULL for a department of 0, so the 0 is written afterwards. Billed on 20
    // May and audited on 10 June, GC5 stays out of the first half of the test and joins the
    // second.
    server->exec("update ep_engineering set departmentid = 0 where engineeringid = ?", {zero});
    auto w = open<ReportWindow>("TForm_RE_EP_Total");
    ASSERT_TRUE(w);
    const QString opening = " and " + kJune;
    EXPECT_EQ(condition(w.get()), opening);
    EXPECT_EQ(w->reportNumber(), 4);
    ASSERT_EQ(column(w->rows(), "by_name"), QStringList{"王五"});
    auto drilled = drill(*w);
    // The fixed part ends with a space and the opening condition starts with one, so two spaces
    // stand before the "and".
    EXPECT_EQ(drilled.first, " a.billstate=4 " + opening + " and a.customerid=" + QString::number(wang));
    EXPECT_EQ(drilled.second, QStringList{"GC1"});

    // 按部门 by audit date: a reversed bill-date range no longer matters, the audit range does.
    w->findChild<QRadioButton *>("RadioGroup1_1")->setChecked(true);
    // The number follows the chosen grouping before a query is pressed: 4 for customers, 5 for
    // departments.
    EXPECT_EQ(w->reportNumber(), 5);
    tick(w.get(), "CheckBox2", true);
    // Both ranges are turned backward, from the 30th to the 20th, and then the audit range alone
    // is put right. The second query passing with the bill range still reversed shows that the
    // range of the unticked kind is not checked.
    w->findChild<QDateEdit *>("DateTimePicker1")->setDate(QDate(2026, 6, 30));
    w->findChild<QDateEdit *>("DateTimePicker3")->setDate(QDate(2026, 6, 30));
    press(w.get(), "SpeedButton3");
    ASSERT_EQ(h.shown.size(), 1);
    EXPECT_EQ(h.shown[0].text, "制单日期错误，请重新选择！");
    w->findChild<QDateEdit *>("DateTimePicker3")->setDate(QDate(2026, 6, 1));
    press(w.get(), "SpeedButton3");
    // Still the one message of the refused query.
    EXPECT_EQ(h.shown.size(), 1);
    const QString audited = " and convert(varchar,a.auditdate,23)>='2026-06-01' and "
                            "convert(varchar,a.auditdate,23)<='2026-06-20'";
    EXPECT_EQ(condition(w.get()), audited);
    ASSERT_EQ(w->rows().rowCount(), 2) << "one row of the orders without a department";
    // NULL and 0 share one row, and its list must ask for both. Testing for NULL alone would lose
    // GC5, and testing for 0 alone would lose GC4.
    for (int row = 0; row < 2; ++row) {
        w->rows().setCurrentRow(row);
        const bool none = w->rows().fieldValue(u"by_id").toLongLong() == 0;
        drilled = drill(*w);
        EXPECT_EQ(drilled.first, " a.billstate=4 " + audited +
                                     (none ? QStringLiteral(" and (a.departmentid is null or a.departmentid=0)")
                                           : " and a.departmentid=" + QString::number(service)));
        EXPECT_EQ(drilled.second, none ? (QStringList{"GC4", "GC5"}) : QStringList{"GC1"});
        // The count in the row must equal the number of orders listed: 2 without a department and
        // 1 with one.
        EXPECT_EQ(w->rows().fieldValue(u"by_contract_qty").toInt(), drilled.second.size());
    }
}

// 按客户 as 按部门: the row of the orders without a customer lists them, where
// "a.customerid=0" missed those whose customer is empty.
TEST_P(EngineeringReportForms, TheRowWithoutACustomerDrillsIntoItsOrders)
{
    const qint64 none = order("GC5", 4, wang, "2026-06-10 09:00:00", "2026-06-10 09:00:00", 20, 0);
    // order() stores the customer as given, so the column is emptied here.
    server->exec("update ep_engineering set customerid = null where engineeringid = ?", {none});
    auto w = open<ReportWindow>("TForm_RE_EP_Total");
    ASSERT_TRUE(w);
    // Without this row being current, the drill-down would test the group of 王五 instead.
    ASSERT_TRUE(chooseTheRowWithoutAGroup(*w));
    const auto drilled = drill(*w);
    EXPECT_EQ(drilled.first, " a.billstate=4  and " + kJune + " and (a.customerid is null or a.customerid=0)");
    // GC5 is billed on 10 June and so lies in the opening range; the other orders all have a
    // customer.
    EXPECT_EQ(drilled.second, QStringList{"GC5"});
}

// 明细 opened on its own condition: a cancelled order is red, 单据 opens the row's order
// in 工程明细, and nothing on an empty list.
TEST_P(EngineeringReportForms, DrillDownListOpensTheOrderInItsViewer)
{
    // The opener's condition stands alone, without a date range, so GC4 of May is listed. GC3 is
    // missing because its state is 0.
    auto w = open<ReportWindow>("TForm_RE_EP_Detail2", {{"ReportCondition", " a.billstate>3"}});
    ASSERT_TRUE(w);
    EXPECT_EQ(column(w->rows(), "billcode"), (QStringList{"GC1", "GC2", "GC4"}));
    // findColumn gives a negative number for a field the grid does not have.
    for (const char *f : {"by_endemp", "enddate2", "by_emp2", "auditdate", "by_technician"})
        EXPECT_GE(w->grid()->findColumn(f), 0) << f;
    w->rows().setCurrentRow(0);
    qint64 shownId = 0;
    // Queued before the trigger, since the viewer runs inside that call. The id is read from the
    // viewer's own row set, which proves that it loaded the chosen order and not just that it
    // opened.
    h.drivers.push_back([&](QDialog *d) {
        if (auto *r = d->findChild<RowSet *>("ClientDataSet1"))
            shownId = r->fieldValue(u"engineeringid").toLongLong();
        return int(QDialog::Rejected);
    });
    trigger(w.get(), "detail");
    EXPECT_EQ(h.dialogsRun, QStringList{"TForm_EP_Detail"});
    EXPECT_EQ(shownId, late);

    auto empty = open<ReportWindow>("TForm_RE_EP_Detail2", {{"ReportCondition", " a.billstate=99"}});
    ASSERT_TRUE(empty);
    // The viewer opened above is still recorded, and the check for an empty list would fail on it.
    h.dialogsRun.clear();
    trigger(empty.get(), "detail");
    EXPECT_TRUE(h.dialogsRun.isEmpty());
}

TEST_P(EngineeringReportForms, OrderListQueriesItsFiltersAndOpensTheOrder)
{
    const qint64 zhang =
        add("insert into aa_staff (tablecode, name, technician, useflag) values ('T1', '张工', 1, 0)", {}, "staffid");
    // The work order comes first, because the technician's row refers to its id. Type 2 with
    // referbillid ties it to the engineering order.
    const auto work = [&](qint64 orderId, int state) {
        const qint64 w = add("insert into aa_workdetail (billtype, billstate, referbillid) values (2, ?, ?)",
                             {state, orderId}, "workdetailid");
        add("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)", {w, zhang}, "worktechnicianid");
    };
    work(may, 1);
    work(late, 20); // cancelled: he no longer works on it

    auto w = open<ReportWindow>("TForm_RE_EP_Detail1");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "工程明细表");
    const QString opening = " a.billstate>3 and (" + kJune + ")";
    EXPECT_EQ(condition(w.get()), opening);
    // State above 3 lets the cancelled GC2 (20) in beside GC1 (4); GC4 falls outside the bill
    // dates.
    EXPECT_EQ(column(w->rows(), "billcode"), (QStringList{"GC1", "GC2"})) << "the last afternoon is listed";
    EXPECT_TRUE(w->findChild<QWidget *>("Label1")->isVisibleTo(w.get()));

    // A quote typed is doubled; empty filters add nothing.
    tick(w.get(), "CheckBox7", true);
    // Typed with one quote, sent with two, and the database reads it as one again, so the customer
    // of GC2 is found. The three boxes ticked next have no value and must leave the condition as
    // it is.
    type(w.get(), "Edit1", "A'B");
    tick(w.get(), "CheckBox18", true);
    tick(w.get(), "CheckBox11", true);
    tick(w.get(), "CheckBox22", true);
    press(w.get(), "SpeedButton3");
    EXPECT_EQ(condition(w.get()),
              opening + " and (d.name like '%A''B%' escape '\\' or d.namecode like '%A''B%' escape '\\')");
    EXPECT_EQ(column(w->rows(), "billcode"), QStringList{"GC2"});

    // Nothing ticked: every order past its audit, of any date.
    for (const char *box : {"CheckBox1", "CheckBox7", "CheckBox18", "CheckBox11", "CheckBox22"})
        tick(w.get(), box, false);
    // CheckBox1 holds the date range, so clearing it brings in GC4 of May. GC3 still stays out, as
    // the limit on the state is not a filter that can be cleared.
    press(w.get(), "SpeedButton3");
    EXPECT_EQ(condition(w.get()), " a.billstate>3");
    EXPECT_EQ(column(w->rows(), "billcode"), (QStringList{"GC1", "GC2", "GC4"}));

    // The technician on a work order of the order that is not cancelled.
    tick(w.get(), "CheckBox22", true);
    auto *technicians = w->findChild<QComboBox *>("BoxTechnician");
    technicians->setCurrentIndex(technicians->findText("张工"));
    press(w.get(), "SpeedButton3");
    // The technician is on the work orders of both GC1 and GC4, but the one of GC1 has state 20
    // and does not count.
    EXPECT_EQ(column(w->rows(), "billcode"), QStringList{"GC4"});

    qint64 shownId = 0;
    h.drivers.push_back([&](QDialog *d) {
        if (auto *r = d->findChild<RowSet *>("ClientDataSet1"))
            shownId = r->fieldValue(u"engineeringid").toLongLong();
        return int(QDialog::Rejected);
    });
    trigger(w.get(), "detail");
    EXPECT_EQ(h.dialogsRun, QStringList{"TForm_EP_Detail"});
    EXPECT_EQ(shownId, may);
}

TEST_P(EngineeringReportForms, EfficiencyHandsTheListTheTechnicianAndTheLoadedRange)
{
    const qint64 zhang =
        add("insert into aa_staff (tablecode, name, technician, useflag) values ('T1', '张工', 1, 0)", {}, "staffid");
    // Type 1 is what the efficiency list asks for. The state and the finish date vary between the
    // three calls; the order referred to is the same.
    const auto work = [&](const char *code, int state, const char *enddate) {
        const qint64 w = add("insert into aa_workdetail (billcode, billtype, billstate, referbillid, enddate) "
                             "values (?, 1, ?, 1, ?)",
                             {code, state, enddate}, "workdetailid");
        add("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)", {w, zhang}, "worktechnicianid");
    };
    // PG1 counts in June. PG2 is finished in May and so outside the opening range, and PG3 has
    // state 0 and does not count although its date lies in June.
    work("PG1", 1, "2026-06-05 10:00:00");
    work("PG2", 1, "2026-05-20 10:00:00");
    work("PG3", 0, "2026-06-06 10:00:00");

    auto w = open<ReportWindow>("TForm_RE_RP_Efficiency");
    ASSERT_TRUE(w);
    const QString june = " and (convert(varchar,a.enddate,23)>='2026-06-01' and "
                         "convert(varchar,a.enddate,23)<='2026-06-20')";
    // The 1=1 gives the filters something to follow, so each can start with "and" even when it is
    // the first.
    EXPECT_EQ(condition(w.get()), " 1=1" + june);
    ASSERT_EQ(column(w->rows(), "by_name"), QStringList{"张工"});
    EXPECT_DOUBLE_EQ(w->rows().fieldValue(u"by_efficiency").toDouble(), 1);

    // 明细 takes the range of the rows on show, not the pickers changed since.
    w->findChild<QDateEdit *>("DateTimePicker1")->setDate(QDate(2026, 5, 1));
    // Each call queues a driver and then triggers the action. The driver fills out while the
    // dialog runs inside trigger(), so out is complete when it is returned.
    const auto detail = [&] {
        std::pair<QString, QStringList> out;
        h.drivers.push_back([&](QDialog *d) {
            out.first = condition(d);
            // The list is itself a report window run as a dialog, so its rows can be read
            // directly. If another dialog opened, the codes would stay empty and the caller's
            // comparison would fail.
            if (auto *r = qobject_cast<ReportWindow *>(d)) {
                out.second = column(r->rows(), "billcode");
                EXPECT_EQ(r->windowTitle(), "技术员效率明细");
                EXPECT_FALSE(d->findChild<QWidget *>("SpeedButton1")->isVisibleTo(d)) << "no document action";
                EXPECT_FALSE(d->findChild<QAction *>("detail")->isEnabled());
            }
            return int(QDialog::Rejected);
        });
        trigger(w.get(), "detail");
        return out;
    };
    // The technician comes from the row that is current, through the link table, as the list has
    // one line for each work order.
    const QString technician = QStringLiteral(" and exists(select 1 from aa_worktechnician x where "
                                              "a.workdetailid=x.workdetailid and x.technicianid=%1)")
                                   .arg(zhang);
    auto drilled = detail();
    EXPECT_EQ(drilled.first, " a.billtype=1 and a.billstate=1" + june + technician);
    EXPECT_EQ(drilled.second, QStringList{"PG1"});

    // 完工日期 unticked: every finish date, in the report and in its list.
    tick(w.get(), "CheckBox1", false);
    tick(w.get(), "CheckBox22", true);
    auto *technicians = w->findChild<QComboBox *>("BoxTechnician");
    technicians->setCurrentIndex(technicians->findText("张工"));
    press(w.get(), "SpeedButton3");
    // The report names the technician by its joined table b. The list below does not take this
    // filter over; it has its own exists test for the technician of the row.
    EXPECT_EQ(condition(w.get()), " 1=1 and (b.technicianid=" + QString::number(zhang) + ")");
    ASSERT_EQ(w->rows().rowCount(), 1);
    // PG1 and PG2 now both count. PG3 is still left out, so it was its state and not its date that
    // excluded it.
    EXPECT_DOUBLE_EQ(w->rows().fieldValue(u"by_efficiency").toDouble(), 2);
    drilled = detail();
    EXPECT_EQ(drilled.first, " a.billtype=1 and a.billstate=1" + technician);
    EXPECT_EQ(drilled.second, (QStringList{"PG1", "PG2"}));
}

// Runs each TEST_P above on the backends this line supplies.
VENDREL_LIVE_BACKENDS(EngineeringReportForms);

} // namespace
