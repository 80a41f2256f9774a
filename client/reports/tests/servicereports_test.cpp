// SPDX-License-Identifier: GPL-3.0-or-later
// The repair and installation lists and reports, headless through a real server on
// both backends: 维修明细表 and 安装明细表 open on this month's ended and cancelled orders
// (an order of the last day's afternoon too) and 查询 builds their exact condition (a
// quote doubled, empty filters adding nothing); 单据 opens the order in the order viewer
// of its kind; the daily, monthly and summary reports ask by bill or audit date as the
// alternating boxes say, refuse a backward range, and drill into 明细 with the orders
// of the row.
#include "client/common/datagrid.h"
#include "client/common/rowset.h"
#include "client/reports/reportframe.h"
#include "client/reports/tests/reportformtest.h"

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

// What the two order kinds differ in.
struct Kind {
    // The names are UTF-8 literals. Those holding only ASCII go through fromLatin1, while the two
    // captions must go through fromUtf8 or the Chinese text would not compare equal.
    const char *table, *key, *prefix, *viewer, *viewerCaption, *listCaption;
    // ended is the billstate of a finished order of the kind. auditDay is the report number its
    // daily report must take once it asks by audit date.
    int ended, auditDay;
};
const Kind kRepair = {"rp_repair", "repairid", "TForm_RE_RP_", "TForm_RP_Detail", "维修明细", "维修明细表", 4, 14};
const Kind kInstall = {"is_install", "installid", "TForm_RE_IS_", "TForm_IS_Detail", "安装明细", "安装明细表", 3, 10};
// Tests loop over these addresses, and the fixture's hash uses the same addresses as its keys, so
// a copied Kind would not find its order there.
const Kind *const kKinds[] = {&kRepair, &kInstall};
// Joins prefix and name into the window's class name: "TForm_RE_RP_" and "Day" give
// "TForm_RE_RP_Day".
QString form(const Kind &k, const char *name) { return QString::fromLatin1(k.prefix) + QString::fromLatin1(name); }
// Style 23 turns the date into yyyy-mm-dd text, so the time of day drops out of the comparison. An
// order of 2026-06-20 15:30 compares as '2026-06-20' and stays inside the upper bound.
const QString kJune = QStringLiteral("convert(varchar,a.billdate,23)>='2026-06-01' and "
                                     "convert(varchar,a.billdate,23)<='2026-06-20'");

// Gives both order tables the same four orders, so that one test body can run over either kind.
// Each order differs from WX1 in what should keep it out of some list or total: its state, its
// bill date or its customer.
class ServiceReportForms : public reporttest::ReportFormTest {
protected:
    void SetUp() override
    {
        ReportFormTest::SetUp();
        wang = add("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
        // The doubled quote is SQL escaping; the stored name is A'B.
        quoted = add("insert into aa_company (name, customer) values ('A''B', 1)", {}, "companyid");
        service = add("insert into aa_department (name) values ('售后部')", {}, "departmentid");
        for (const Kind *k : kKinds) {
            // WX1 is the order most expectations rest on: ended, billed and audited on the last
            // day of the range, with the department set. Its id is kept for the check on the order
            // viewer.
            late[k] = order(*k, "WX1", k->ended, wang, "2026-06-20 15:30:00", "2026-06-20 16:00:00", 100, service);
            // State 20 is above either kind's ended state, so the lists that ask for a greater
            // state show WX2, while the reports that ask for exactly the ended state leave it out.
            order(*k, "WX2", 20, quoted, "2026-06-03 09:00:00", "2026-06-04 09:00:00", 0, 0, 1);
            order(*k, "WX3", 0, wang, "2026-06-05 09:00:00", nullptr, 40, service); // open: in no list
            // WX4 is billed in May and audited in June, so it is what tells a query by bill date
            // from one by audit date.
            order(*k, "WX4", k->ended, wang, "2026-05-31 09:00:00", "2026-06-02 09:00:00", 30, 0);
        }
    }
    // Inserts one order into the table of the kind and returns its key. A null empdate and a
    // department of 0 are stored as NULL, but a customer of 0 would be stored as 0. The bound
    // values must keep the order of the column list.
    qint64 order(const Kind &k, const char *code, int state, qint64 customer, const char *billdate, const char *empdate,
                 int total, qint64 department, int cancel = 0)
    {
        return add(QStringLiteral("insert into %1 (billcode, billstate, customerid, billdate, empdate, "
                                  "customertotalamount, departmentid, cancelid) values (?, ?, ?, ?, ?, ?, ?, ?)")
                       .arg(QString::fromLatin1(k.table)),
                   {code, state, customer, billdate, empdate ? QVariant(empdate) : QVariant(), total,
                    department > 0 ? QVariant(department) : QVariant(), cancel},
                   QString::fromLatin1(k.key));
    }
    // The window publishes the condition it last loaded with as a property, so the tests compare
    // the exact SQL text and not only the rows it finds.
    static QString condition(QWidget *w) { return w->property("ReportCondition").toString(); }
    static QString text(QWidget *w, const char *p) { return w->property(p).toString(); }

    qint64 wang = 0, quoted = 0, service = 0;
    // WX1's id by kind. The two tables number their orders separately, so one id could not serve
    // both.
    QHash<const Kind *, qint64> late;
};

// Takes one window of each kind through its filters, the order viewer and the advanced search in
// turn. Later steps rely on the boxes and the rows that the earlier ones left.
TEST_P(ServiceReportForms, OrderListsQueryTheirFiltersAndOpenTheOrderInItsViewer)
{
    for (const Kind *k : kKinds) {
        SCOPED_TRACE(k->table);
        // Both kinds run in one test, so messages and dialogs of the repair pass would otherwise
        // still be recorded when the installation pass compares the whole list.
        h.clear();
        h.dialogsRun.clear();
        auto w = open<ReportWindow>(form(*k, "Detail1"));
        ASSERT_TRUE(w);
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(k->listCaption));
        // The lists ask for a state above ended - 1: for repairs this is " a.billstate>3 and
        // (...)", which takes in 4 and the cancelled 20.
        const QString opening = QStringLiteral(" a.billstate>%1 and (").arg(k->ended - 1) + kJune + ")";
        EXPECT_EQ(condition(w.get()), opening);
        // WX3 drops out by its state 0 and WX4 by its bill date of 31 May.
        EXPECT_EQ(column(w->rows(), "billcode"), (QStringList{"WX1", "WX2"})) << "the last afternoon is listed";

        tick(w.get(), "CheckBox7", true);
        type(w.get(), "Edit1", "A'B");
        tick(w.get(), "CheckBox18", true); // no text: adds nothing
        press(w.get(), "SpeedButton3");
        // The typed quote is doubled inside the literal, and the text is looked for in both the
        // name and namecode. The C++ '\\' is a single backslash in the SQL.
        EXPECT_EQ(condition(w.get()),
                  opening + " and (b.name like '%A''B%' escape '\\' or b.namecode like '%A''B%' escape '\\')");
        EXPECT_EQ(column(w->rows(), "billcode"), QStringList{"WX2"});

        // Edit1 keeps its text, so the next condition also shows that an unticked filter adds
        // nothing.
        tick(w.get(), "CheckBox7", false);
        tick(w.get(), "CheckBox6", true);
        w->findChild<QComboBox *>("BoxBillType")->setCurrentIndex(1); // 保外, number 0
        press(w.get(), "SpeedButton3");
        EXPECT_EQ(condition(w.get()), opening + " and (a.billtype=0)");
        // The fixture sets no billtype, and both listed orders still match 0.
        ASSERT_EQ(w->rows().rowCount(), 2);

        // 单据: the order viewer of the kind with the row's order.
        w->rows().setCurrentRow(0);
        // Filled in by the driver below, because the viewer can be examined only while it runs. If
        // its data set is not found, the 0 stays and the comparison with WX1's id fails.
        qint64 shownId = 0;
        QString title;
        // A driver has to be queued before the command that opens the dialog; it then stands in
        // for the user and supplies the dialog's result.
        h.drivers.push_back([&](QDialog *d) {
            title = d->windowTitle();
            if (auto *r = d->findChild<RowSet *>("ClientDataSet1"))
                shownId = r->fieldValue(QString::fromLatin1(k->key)).toLongLong();
            return int(QDialog::Rejected);
        });
        trigger(w.get(), "detail");
        EXPECT_EQ(h.dialogsRun, QStringList{QString::fromLatin1(k->viewer)});
        EXPECT_EQ(title, QString::fromUtf8(k->viewerCaption));
        // Row 0 was made current above, and the list starts with WX1.
        EXPECT_EQ(shownId, late[k]);

        // 更多条件...: the search's state is locked on 结束, and its condition replaces the
        // list's; a cancelled search changes nothing.
        const QString before = condition(w.get());
        // Leaves the search with Rejected; the condition must then still be the one saved in
        // before.
        h.drivers.push_back([](QDialog *) { return int(QDialog::Rejected); });
        trigger(w.get(), "advancedSearch");
        EXPECT_EQ(condition(w.get()), before);
        bool locked = false;
        h.drivers.push_back([&](QDialog *d) {
            const auto *state = d->findChild<QCheckBox *>("CheckBox4");
            // Locked means both ticked and disabled, so the user can't widen the search to orders
            // in other states.
            locked = state && state->isChecked() && !state->isEnabled();
            tick(d, "CheckBox1", false); // the search's own date range
            press(d, "BitBtn2");
            return int(QDialog::Accepted);
        });
        trigger(w.get(), "advancedSearch");
        EXPECT_TRUE(locked);
        // The search begins again from a condition true for any positive key, such as "
        // a.repairid>0", so neither the month nor the billtype filter of the list survives.
        EXPECT_TRUE(condition(w.get()).startsWith(QStringLiteral(" a.%1>0").arg(QString::fromLatin1(k->key))))
            << condition(w.get()).toStdString();
        EXPECT_TRUE(condition(w.get()).contains(QStringLiteral("a.billstate=%1").arg(k->ended)))
            << condition(w.get()).toStdString();
        // With no date range WX4 of May comes in, and the exact state now drops the cancelled WX2.
        EXPECT_EQ(column(w->rows(), "billcode"), (QStringList{"WX1", "WX4"})) << condition(w.get()).toStdString();
    }
}

// A typed % or _ in a text filter finds itself, never any text: 50% is not 501, 5_1 not 501.
TEST_P(ServiceReportForms, ATypedPercentOrUnderscoreFindsItself)
{
    // The three names differ only after 折5, so a pattern character left unescaped would bring in a
    // neighbour: 5_1 read as a pattern also matches 折501.
    const qint64 percent = add("insert into aa_company (name, customer) values ('折50%', 1)", {}, "companyid");
    const qint64 digits = add("insert into aa_company (name, customer) values ('折501', 1)", {}, "companyid");
    const qint64 underscore = add("insert into aa_company (name, customer) values ('折5_1', 1)", {}, "companyid");
    for (const Kind *k : kKinds) {
        SCOPED_TRACE(k->table);
        // The three orders are alike apart from code and customer, so only the name filter can
        // tell them apart.
        order(*k, "WX5", k->ended, percent, "2026-06-10 09:00:00", "2026-06-10 10:00:00", 10, 0);
        order(*k, "WX6", k->ended, digits, "2026-06-10 09:00:00", "2026-06-10 10:00:00", 10, 0);
        order(*k, "WX7", k->ended, underscore, "2026-06-10 09:00:00", "2026-06-10 10:00:00", 10, 0);
        auto w = open<ReportWindow>(form(*k, "Detail1"));
        ASSERT_TRUE(w);
        tick(w.get(), "CheckBox7", true);
        // The last pair is the counter-check: plain text still matches as part of a name and finds
        // all three.
        for (const auto &[typed, listed] : {std::pair{"50%", "WX5"}, {"5_1", "WX7"}, {"折5", "WX5 WX6 WX7"}}) {
            type(w.get(), "Edit1", QString::fromUtf8(typed));
            press(w.get(), "SpeedButton3");
            QStringList codes = column(w->rows(), "billcode");
            // Sorted because only the set of orders matters here, not the order of the rows.
            codes.sort();
            EXPECT_EQ(codes.join(' '), QString::fromLatin1(listed)) << typed;
        }
        w->close();
    }
}

// Goes from the opening load by bill date to a refused and then an accepted query by audit date,
// and drills from the row this leaves.
TEST_P(ServiceReportForms, DailyReportsAskByTheTickedDateAndDrillIntoTheDaysOrders)
{
    for (const Kind *k : kKinds) {
        SCOPED_TRACE(k->table);
        h.clear();
        h.dialogsRun.clear();
        auto w = open<ReportWindow>(form(*k, "Day"));
        ASSERT_TRUE(w);
        EXPECT_EQ(w->reportNumber(), 0);
        EXPECT_EQ(text(w.get(), "ReportFrom"), "2026-06-01");
        EXPECT_EQ(text(w.get(), "ReportTo"), "2026-06-20");
        EXPECT_EQ(condition(w.get()), "");
        // Only WX1 counts: WX2 is cancelled, WX3 is open and WX4 was billed in May. The footer
        // total is therefore its 100.
        ASSERT_EQ(w->rows().rowCount(), 1);
        EXPECT_DOUBLE_EQ(w->grid()->footerText(w->grid()->findColumn("by_customer_total")).toDouble(), 100);

        // The two date boxes alternate; the audit date asks report 14.
        auto *billBox = w->findChild<QCheckBox *>("CheckBox1");
        tick(w.get(), "CheckBox2", true);
        EXPECT_FALSE(billBox->isChecked());
        // Unticking one box ticks the other, so one date kind is in force even when the user only
        // clears a box.
        tick(w.get(), "CheckBox2", false);
        EXPECT_TRUE(billBox->isChecked());
        tick(w.get(), "CheckBox2", true);
        tick(w.get(), "CheckBox5", true);
        w->findChild<QComboBox *>("BoxDepartment")->setCurrentIndex(1);
        // DateTimePicker3 starts the audit range. The 21st lies after the range's end on the 20th,
        // so the query must be refused.
        w->findChild<QDateEdit *>("DateTimePicker3")->setDate(QDate(2026, 6, 21));
        press(w.get(), "SpeedButton3");
        ASSERT_EQ(h.shown.size(), 1);
        EXPECT_EQ(h.shown[0].text, "制单日期错误，请重新选择！");
        // Ticking the audit box has not moved the report number either; in this window it changes
        // with an accepted query.
        EXPECT_EQ(w->reportNumber(), 0) << "nothing was asked";
        w->findChild<QDateEdit *>("DateTimePicker3")->setDate(QDate(2026, 6, 1));
        press(w.get(), "SpeedButton3");
        EXPECT_EQ(w->reportNumber(), k->auditDay);
        const QString department = " and a.departmentid=" + QString::number(service);
        EXPECT_EQ(condition(w.get()), department);
        // The department filter leaves one day. WX4 was audited on 2 June, within the range, but
        // has no department.
        ASSERT_EQ(w->rows().rowCount(), 1);
        const auto [drilled, codes] = drill(*w);
        EXPECT_EQ(h.dialogsRun, QStringList{form(*k, "Detail2")});
        // The drill names the exact ended state, the day of the current row by the audit date, and
        // then the filter the report was loaded with.
        EXPECT_EQ(drilled,
                  QStringLiteral(" a.billstate=%1 and convert(varchar,a.empdate,23)='2026-06-20'").arg(k->ended) +
                      department);
        EXPECT_EQ(codes, QStringList{"WX1"});
    }
}

// 刷新 after the other date kind was ticked: a repair report asks again what the rows on
// show were; an installation report asks by the kind ticked now, with the range the last
// 查询 read for it (not the pickers changed since), and its 明细 follows those rows.
TEST_P(ServiceReportForms, RefreshAfterTheOtherDateKindWasTicked)
{
    // One window with what refreshing it must give. An empty auditRows marks the kind that keeps
    // asking by the bill date, and its audit range is then left empty too.
    struct Case {
        const Kind *kind;
        const char *form;
        int billReport, auditReport;
        // The picker or spin box changed after the opening load, which a refresh must not read.
        const char *laterControl;
        QString billFrom, auditFrom, auditTo;
        const char *field;
        QStringList billRows, auditRows; // WX4 passed its audit on 2 June, registered on 31 May
    };
    const QStringList days = {"2026-06-02", "2026-06-20"};
    // By audit month, installations show 202606 alone, since WX1 and WX4 were both audited in
    // June. By bill month, WX4 adds 202605.
    const Case cases[] = {
        {&kRepair, "Day", 0, 14, "DateTimePicker3", "2026-06-01", "", "", "by_curdate", {"2026-06-20"}, {}},
        {&kRepair, "Month", 1, 15, "CSpinEdit5", "20256", "", "", "by_curmonth", {"202605", "202606"}, {}},
        {&kInstall, "Day", 0, 10, "DateTimePicker3", "2026-06-01", "2026-06-01", "2026-06-20", "by_curdate",
         {"2026-06-20"}, days},
        {&kInstall, "Month", 1, 11, "CSpinEdit5", "20256", "20256", "20267", "by_curmonth", {"202605", "202606"},
         {"202606"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(form(*c.kind, c.form).toStdString());
        h.dialogsRun.clear();
        auto w = open<ReportWindow>(form(*c.kind, c.form));
        ASSERT_TRUE(w);
        // The control is a date edit in the daily windows and a spin box in the monthly ones.
        // findChild gives null for the type that does not match, so just one of the two branches
        // acts.
        if (auto *date = w->findChild<QDateEdit *>(c.laterControl))
            date->setDate(QDate(2026, 6, 15));
        if (auto *year = w->findChild<QSpinBox *>(c.laterControl))
            year->setValue(2026);
        // No 查询 follows the tick, so the refresh alone decides which date kind is asked.
        tick(w.get(), "CheckBox2", true);
        trigger(w.get(), "refresh");
        const bool byTicked = !c.auditRows.isEmpty();
        EXPECT_EQ(w->reportNumber(), byTicked ? c.auditReport : c.billReport);
        // Had the changed control been read, the installation range would start on 2026-06-15 and
        // lose the row of 2 June.
        EXPECT_EQ(text(w.get(), "ReportFrom"), byTicked ? c.auditFrom : c.billFrom);
        if (byTicked)
            EXPECT_EQ(text(w.get(), "ReportTo"), c.auditTo);
        EXPECT_EQ(column(w->rows(), c.field), byTicked ? c.auditRows : c.billRows);
        // The drill must use the audit date as the refreshed rows do. Row 0 is 2 June, the day WX4
        // was audited; by bill date that day has no order.
        if (byTicked && QLatin1String(c.form) == QLatin1String("Day")) {
            w->rows().setCurrentRow(0);
            const auto [drilled, codes] = drill(*w);
            EXPECT_EQ(drilled,
                      QStringLiteral(" a.billstate=%1 and convert(varchar,a.empdate,23)='2026-06-02'").arg(c.kind->ended));
            EXPECT_EQ(codes, QStringList{"WX4"});
        }
        // Back on the bill date, either kind must show its opening range and rows again, so the
        // visit to the other kind leaves no trace.
        tick(w.get(), "CheckBox1", true);
        trigger(w.get(), "refresh");
        EXPECT_EQ(w->reportNumber(), c.billReport);
        EXPECT_EQ(text(w.get(), "ReportFrom"), c.billFrom);
        EXPECT_EQ(column(w->rows(), c.field), c.billRows);
    }
}

// The navigation page's reminders (今日预约维修, 超期维修 ...) open 明细 with their own
// condition as "condition", as they open every form: the list shows those orders alone.
TEST_P(ServiceReportForms, AReminderOpensTheOrderListOnItsOwnCondition)
{
    // State 0 finds WX3, which the ordinary list hides. The condition has to arrive unchanged,
    // without the list's own state or month added.
    for (const Kind *k : kKinds) {
        SCOPED_TRACE(k->table);
        auto w = open<ReportWindow>(form(*k, "Detail2"), {{"condition", " a.billstate=0"}});
        ASSERT_TRUE(w);
        EXPECT_EQ(condition(w.get()), " a.billstate=0");
        EXPECT_EQ(column(w->rows(), "billcode"), QStringList{"WX3"});
    }
}

// Checks the two text helpers first and then the repair window that sends such texts as its range.
TEST_P(ServiceReportForms, MonthlyReportSendsMonthTextsAndDrillsIntoTheMonth)
{
    struct Case {
        int year, month;
        const char *text, *bound;
    };
    // A month is written without a leading zero, and the bound is the month after it, carrying
    // into the next year: December 2013 gives "201312" and the bound "20141".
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
    // The range ends with June 2026, sent as the following month, 7.
    EXPECT_EQ(text(w.get(), "ReportTo"), "20267");
    // The rows do pad their month, unlike the range texts. 202605 comes from WX4 and 202606 from
    // WX1.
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
    // Row 1 is 202606, as the rows run upwards by month.
    w->rows().setCurrentRow(1);
    const auto [drilled, codes] = drill(*w);
    // The month becomes a half-open range, from its first day up to but not including the first of
    // the next, so its length need not be known.
    EXPECT_EQ(drilled, " a.billstate=4 and convert(varchar,a.billdate,23)>='2026-06-01' and "
                       "convert(varchar,a.billdate,23)<'2026-07-01'");
    EXPECT_EQ(codes, QStringList{"WX1"});
}

// Repairs only, as the kind whose summary can also group by maker. The same two orders must be
// found through the customer row and through the row without a maker.
TEST_P(ServiceReportForms, SummaryDrillsIntoTheGroupOfTheLoadedGrouping)
{
    // An order whose maker column holds 0 has no maker, as one whose column is empty.
    const qint64 zero = order(kRepair, "WX5", kRepair.ended, wang, "2026-06-10 09:00:00", "2026-06-11 09:00:00", 20, 0);
    // order() does not set providerid, so WX1 keeps an empty maker while this order gets 0. The
    // two together test that both count as none.
    server->exec("update rp_repair set providerid = 0 where repairid = ?", {zero});
    auto w = open<ReportWindow>("TForm_RE_RP_Total");
    ASSERT_TRUE(w);
    // The summary's condition begins with " and " because it is appended to another one; the order
    // lists put theirs in brackets after the state.
    const QString opening = " and " + kJune;
    EXPECT_EQ(condition(w.get()), opening);
    EXPECT_EQ(w->reportNumber(), 2);
    ASSERT_EQ(column(w->rows(), "by_name"), QStringList{"王五"});
    auto drilled = drill(*w);
    EXPECT_EQ(drilled.first, " a.billstate=4 " + opening + " and a.customerid=" + QString::number(wang));
    EXPECT_EQ(drilled.second, (QStringList{"WX1", "WX5"}));

    // 按厂商: the orders without a maker, in one row.
    w->findChild<QRadioButton *>("RadioGroup1_1")->setChecked(true);
    // The report number follows the radio button at once, before 查询 has loaded the new grouping.
    EXPECT_EQ(w->reportNumber(), 3);
    press(w.get(), "SpeedButton3");
    ASSERT_EQ(w->rows().rowCount(), 1) << "one row of the orders without a maker";
    EXPECT_EQ(w->rows().fieldValue(u"by_id").toLongLong(), 0);
    drilled = drill(*w);
    // A plain comparison with 0 would miss WX1, whose maker is NULL.
    EXPECT_EQ(drilled.first, " a.billstate=4 " + opening + " and (a.providerid is null or a.providerid=0)");
    EXPECT_EQ(drilled.second, (QStringList{"WX1", "WX5"}));
}

// 按客户 as the other groupings: the row of the orders without a customer lists them,
// where "a.customerid=0" missed those whose customer is empty.
TEST_P(ServiceReportForms, TheRowWithoutACustomerDrillsIntoItsOrders)
{
    const qint64 none = order(kRepair, "WX5", kRepair.ended, wang, "2026-06-10 09:00:00", "2026-06-11 09:00:00", 20, 0);
    // order() stores the customer it is given, so NULL can only be set afterwards.
    server->exec("update rp_repair set customerid = null where repairid = ?", {none});
    auto w = open<ReportWindow>("TForm_RE_RP_Total");
    ASSERT_TRUE(w);
    ASSERT_TRUE(chooseTheRowWithoutAGroup(*w));
    const auto drilled = drill(*w);
    // The two spaces after 4 are expected: the state part ends with one and the date part begins
    // with one.
    EXPECT_EQ(drilled.first, " a.billstate=4  and " + kJune + " and (a.customerid is null or a.customerid=0)");
    EXPECT_EQ(drilled.second, QStringList{"WX5"});
}

// TEST_P bodies run only for an instantiated suite; this supplies the backends as its parameter.
VENDREL_LIVE_BACKENDS(ServiceReportForms);

} // namespace
