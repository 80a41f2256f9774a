// SPDX-License-Identifier: GPL-3.0-or-later
// 日营业额汇总表, 月营业额汇总表 and their 明细 headless through a real server on both
// backends: the day report opens on this month by bill date, 审核日期 takes over when
// 制单日期 is unticked and the next run asks report 4, the customer's name goes with its
// apostrophe doubled; 明细 lists the bills of the row's day by the date kind of the rows
// on show (report 3 or 6), a return red; the month report refuses a range of one month
// and sends the month after the last as its bound; 单据 opens the sale bill view-only or
// the repair order's viewer.
#include "client/common/datagrid.h"
#include "client/common/rowset.h"
#include "client/frames/rowstyle.h"
#include "client/reports/reportframe.h"
#include "client/reports/tests/reportformtest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableView>

using namespace vendrel;
using namespace vendrel::client;
using namespace frametest;
using vendrel::client::reports::ReportWindow;

namespace {

// The bills are stored before a window opens, because a report loads its rows on opening. S1, R1
// and P1 have an audit day different from their bill day, so the day a row appears under shows
// which date the report used.
class TurnoverReportForms : public reporttest::ReportFormTest {
protected:
    void SetUp() override
    {
        ReportFormTest::SetUp();
        wang = add("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
        oneil = add("insert into aa_company (name, customer) values ('O''Neil', 1)", {}, "companyid");
        goods = add("insert into aa_goods (tablecode, name) values ('K1', '空调')", {}, "goodsid");
        // S1 and R1 share day and customer, so they fall into one row where the return has to be
        // subtracted: 300 - 100 = 200. S2 carries 10 June as both dates and is found there by
        // either kind.
        sale("S1", 0, "2026-06-05", "2026-06-08", wang, 300, 100);
        sale("R1", 1, "2026-06-05", "2026-06-08", wang, 100, 60);
        sale("S2", 0, "2026-06-10", "2026-06-10", oneil, 500, 300);
        repair = add("insert into rp_repair (billcode, billdate, billstate, customerid, empdate, customertotalamount, "
                     "providertotalamount, profitamount) values ('P1', '2026-06-05 08:00:00', 4, ?, "
                     "'2026-06-12 16:00:00', 150, 0, 70)",
                     {wang}, "repairid");
    }
    // Stores the bill first, since its detail line needs the new saleid. A return is stored with
    // positive amounts too; only billtype 1 marks it, so the sign is left to the report.
    void sale(const char *code, int billtype, const char *day, const char *audited, qint64 customer, int amount,
              int cost)
    {
        // The two dates get different times of day, so a report by day has to drop the time before
        // it groups or compares.
        const qint64 id = add("insert into ss_sale (billcode, billdate, billtype, typeflag, billstate, customerid, "
                              "empdate) values (?, ?, ?, 0, 1, ?, ?)",
                              {code, QString::fromLatin1(day) + " 09:00:00", billtype, customer,
                               QString::fromLatin1(audited) + " 15:00:00"},
                              "saleid");
        server->exec("insert into ss_saledetail (saleid, goodsid, qty, amount, goodsamount, costprice) "
                     "values (?, ?, 1, ?, ?, ?)",
                     {id, goods, amount, amount, cost});
    }
    static QString prop(QWidget *w, const char *p) { return w->property(p).toString(); }

    // Holds copies of what the drilled window showed, for checking after it has closed. number
    // stays -1 if no report window came up.
    struct Drilled {
        QString condition;
        int number = -1;
        QStringList codes;
        bool returnRed = false;
    };
    // The driver is queued before the action is triggered, because the dialog runs inside trigger.
    // By the time trigger returns, the driver has filled out through its reference.
    Drilled drill(ReportWindow &w)
    {
        Drilled out;
        h.drivers.push_back([&](QDialog *d) {
            out.condition = prop(d, "ReportCondition");
            if (auto *r = qobject_cast<ReportWindow *>(d)) {
                out.number = r->reportNumber();
                out.codes = column(r->rows(), "by_billcode");
                const int back = out.codes.indexOf("R1");
                const auto *style = dynamic_cast<frames::RowStyle *>(r->grid()->view()->itemDelegate());
                // Red must mean the return alone: R1 has to be listed and red while S1 is not. A
                // missing R1 gives index -1 and a different delegate gives null, and both end as
                // false before isRed is asked.
                out.returnRed = back >= 0 && style && style->isRed(back) && !style->isRed(out.codes.indexOf("S1"));
            }
            return int(QDialog::Rejected);
        });
        trigger(&w, "detail");
        return out;
    }

    qint64 wang = 0, oneil = 0, goods = 0, repair = 0;
};

TEST_P(TurnoverReportForms, TheDayReportRunsByTheTickedDateKindAndDrillsIntoADay)
{
    auto w = open<ReportWindow>("TForm_RE_Turnover_Day");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "日营业额汇总表");
    EXPECT_EQ(prop(w.get(), "ReportFrom"), "2026-06-01");
    EXPECT_EQ(prop(w.get(), "ReportTo"), "2026-06-20");
    EXPECT_EQ(w->reportNumber(), 0);
    // S1, R1 and P1 share 5 June and make one row; S2 makes the other.
    ASSERT_EQ(column(w->rows(), "by_curdate"), (QStringList{"2026-06-05", "2026-06-10"}));
    EXPECT_DOUBLE_EQ(w->rows().value(0, u"by_sale_amt").toDouble(), 200);
    EXPECT_DOUBLE_EQ(w->rows().value(0, u"by_repair_profit").toDouble(), 70);
    // Net sales of 200 plus the repair order's 150 make 350.
    EXPECT_DOUBLE_EQ(w->rows().value(0, u"by_total_amt").toDouble(), 350);
    EXPECT_EQ(w->grid()->column(1).title, "销售\n金额");

    Drilled d = drill(*w);
    EXPECT_EQ(d.condition, " and a.by_billdate='2026-06-05'");
    EXPECT_EQ(d.number, 3);
    EXPECT_EQ(d.codes, (QStringList{"S1", "R1", "P1"}));
    EXPECT_TRUE(d.returnRed);

    // 审核日期 takes over; the customer's name with its apostrophe doubled.
    tick(w.get(), "CheckBox1", false);
    // The two date kinds exclude each other: clearing one ticks the other.
    EXPECT_TRUE(w->findChild<QCheckBox *>("CheckBox2")->isChecked());
    tick(w.get(), "CheckBox7", true);
    w->findChild<QLineEdit *>("Edit1")->setText("O'Neil");
    press(w.get(), "SpeedButton3");
    // The condition holds no dates, since those travel in ReportFrom and ReportTo. In the text
    // sent, the escape character is a single backslash.
    const QString customer = " and exists(select 1 from aa_company x where a.customerid=x.companyid and x.name like "
                             "'%O''Neil%' escape '\\')";
    EXPECT_EQ(prop(w.get(), "ReportCondition"), customer);
    EXPECT_EQ(w->reportNumber(), 4);
    ASSERT_EQ(column(w->rows(), "by_curdate"), QStringList{"2026-06-10"});

    // The drill-down follows the rows on show, whatever the panel says now.
    tick(w.get(), "CheckBox1", true);
    // CheckBox1 is ticked again but no query is run, so the rows still come from report 4. The
    // drill-down must therefore ask report 6, not 3, and keep the customer.
    d = drill(*w);
    EXPECT_EQ(d.condition, " and a.by_billdate='2026-06-10'" + customer);
    EXPECT_EQ(d.number, 6);
    EXPECT_EQ(d.codes, QStringList{"S2"});

    // An empty name adds nothing; a backwards range is refused and the rows stay.
    w->findChild<QLineEdit *>("Edit1")->clear();
    w->findChild<QDateEdit *>("DateTimePicker1")->setDate(QDate(2026, 6, 21));
    press(w.get(), "SpeedButton3");
    ASSERT_EQ(h.shown.size(), 1);
    EXPECT_EQ(h.shown[0].text, "制单日期错误，请重新选择！");
    // The one row is still S2 from the filtered run. A reload with the name cleared would have
    // shown both days.
    EXPECT_EQ(w->rows().rowCount(), 1);
    w->findChild<QDateEdit *>("DateTimePicker1")->setDate(QDate(2026, 6, 1));
    press(w.get(), "SpeedButton3");
    EXPECT_EQ(prop(w.get(), "ReportCondition"), "");
    EXPECT_EQ(w->reportNumber(), 0);
}

TEST_P(TurnoverReportForms, TheMonthReportSendsItsBoundsAndDrillsIntoAMonth)
{
    auto w = open<ReportWindow>("TForm_RE_Turnover_Month");
    ASSERT_TRUE(w);
    // The bounds are year and month joined without padding: 20256 is June 2025, and 20267 is July
    // 2026, the month after the last one. The rows themselves use two digits, as in 202606.
    EXPECT_EQ(prop(w.get(), "ReportFrom"), "20256");
    EXPECT_EQ(prop(w.get(), "ReportTo"), "20267");
    ASSERT_EQ(column(w->rows(), "by_curmonth"), QStringList{"202606"});

    // November to November is no range; November to December ends before January.
    w->findChild<QSpinBox *>("CSpinEdit1")->setValue(2013);
    w->findChild<QSpinBox *>("CSpinEdit2")->setValue(11);
    w->findChild<QSpinBox *>("CSpinEdit3")->setValue(2013);
    w->findChild<QSpinBox *>("CSpinEdit4")->setValue(11);
    press(w.get(), "SpeedButton3");
    ASSERT_EQ(h.shown.size(), 1);
    EXPECT_EQ(h.shown[0].text, "无效时间段，请重新选择！");
    EXPECT_EQ(w->rows().rowCount(), 1);
    w->findChild<QSpinBox *>("CSpinEdit4")->setValue(12);
    press(w.get(), "SpeedButton3");
    EXPECT_EQ(prop(w.get(), "ReportFrom"), "201311");
    // The month after December 2013 carries into the next year, giving 2014 and 1.
    EXPECT_EQ(prop(w.get(), "ReportTo"), "20141");
    EXPECT_TRUE(w->rows().isEmpty());

    // Only the end moves; the start stays at November 2013, so the range is long but June 2026 is
    // the only month with bills.
    w->findChild<QSpinBox *>("CSpinEdit3")->setValue(2026);
    w->findChild<QSpinBox *>("CSpinEdit4")->setValue(6);
    tick(w.get(), "CheckBox2", true);
    EXPECT_FALSE(w->findChild<QCheckBox *>("CheckBox1")->isChecked());
    press(w.get(), "SpeedButton3");
    EXPECT_EQ(w->reportNumber(), 5);
    const Drilled d = drill(*w);
    // The upper bound is the first day of the next month and is excluded, so bills of 30 June
    // count whatever their time.
    EXPECT_EQ(d.condition, " and a.by_billdate>='2026-06-01' and a.by_billdate<'2026-07-01'");
    EXPECT_EQ(d.number, 6);
    // All four audit dates, from 8 to 12 June, fall in the month.
    EXPECT_EQ(d.codes, (QStringList{"S1", "R1", "S2", "P1"}));
}

TEST_P(TurnoverReportForms, ABillOpensItsSaleBillOrItsOrder)
{
    auto w = open<ReportWindow>("TForm_RE_Turnover_Day");
    ASSERT_TRUE(w);
    // Makes a driver that selects the bill in the drilled list and opens it from there. code is
    // copied because the outer call has ended when the driver runs, while the rest is still alive
    // and can be taken by reference.
    const auto openRow = [&](const char *code) {
        return [&, code](QDialog *d) {
            auto *r = qobject_cast<ReportWindow *>(d);
            if (!r)
                return int(QDialog::Rejected);
            r->rows().setCurrentRow(int(column(r->rows(), "by_billcode").indexOf(code)));
            // This opens a second dialog while the first is still running, so it takes the next
            // driver in the queue.
            trigger(d, "detail");
            return int(QDialog::Rejected);
        };
    };
    const auto reject = [](QDialog *) { return int(QDialog::Rejected); };
    // The driver of the list must be queued before that of the bill, and both before trigger,
    // which returns only after the two dialogs have closed.
    h.drivers.push_back(openRow("R1"));
    h.drivers.push_back(reject);
    trigger(w.get(), "detail");
    h.drivers.push_back(openRow("P1"));
    h.drivers.push_back(reject);
    trigger(w.get(), "detail");
    // Each list is followed by the form opened from it. R1 shows that a return opens the same form
    // as a sale, and P1 that a repair order goes to its own viewer.
    EXPECT_EQ(h.dialogsRun, (QStringList{"TForm_RE_Turnover_Detail1", "TForm_SS_Sale1_Edit1",
                                         "TForm_RE_Turnover_Detail1", "TForm_RP_Detail"}));
}

VENDREL_LIVE_BACKENDS(TurnoverReportForms);

} // namespace
