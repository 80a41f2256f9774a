// SPDX-License-Identifier: GPL-3.0-or-later
// The cash reports headless through a real server on both backends: 收支日报表 and 收支月报表
// open without the offset bills and drill from a day or a month into its bills (明细, a
// payment red) and on into a bill's settlement lines (结算明细), whose 单据 opens the
// settled item's source by its kind; 收款单 and 付款单 汇总表 and 明细表 send their direction's
// words and values, group by 统计类型 and drill into the bills of a row (a payment black)
// or a bill's lines; 收支流水表 sends its two conditions and paints a payment red.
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
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>

using namespace vendrel;
using namespace vendrel::client;
using namespace frametest;
using vendrel::client::reports::ReportWindow;

namespace {

class CashReportForms : public reporttest::ReportFormTest {
protected:
    void SetUp() override
    {
        ReportFormTest::SetUp();
        jia = add("insert into aa_company (name, customer) values ('O''Neil', 1)", {}, "companyid");
        dept = add("insert into aa_department (name) values ('财务部')", {}, "departmentid");
        cash = add("insert into aa_chargeaccount (name) values ('现金')", {}, "chargeaccountid");
        // K1: a receipt of 100 less 10 on 5 June into 现金, 财务部; K2: a payment of 50 the
        // same day, no department; K3: an offset receipt of 20 on 10 June.
        k1 = bill("K1", 0, 0, "2026-06-05", "100", "10", dept, 0, "2026-06-05 10:00:00");
        k2 = bill("K2", 1, 3, "2026-06-05", "50", "0", 0, 0, "2026-06-05 11:00:00");
        k3 = bill("K3", 0, 2, "2026-06-10", "20", "0", 0, 1, "2026-06-10 09:00:00");
        // K1 settles a purchase return (kind 1) and an opening balance (kind 8).
        for (const int kind : {1, 8}) {
            const qint64 item =
                add("insert into ac_counteract (billtype, chargetype, billcode, billdate, companyid, "
                    "referbillid, totalamount, referamount) values (0, ?, ?, '2026-06-01', ?, 77, 60, 60)",
                    {kind, QStringLiteral("CT%1").arg(kind), jia}, "counteractid");
            add("insert into ac_cashdetail (cashid, counteractid, amount) values (?, ?, 45)", {k1, item},
                "cashdetailid");
        }
    }
    qint64 bill(const char *code, int billtype, int chargetype, const char *day, const char *amount,
                const char *discount, qint64 department, int hedging, const char *audited)
    {
        const bool receipt = billtype == 0;
        const double fact = QString::fromLatin1(amount).toDouble() - QString::fromLatin1(discount).toDouble();
        return add(QStringLiteral("insert into ac_cash (billcode, billdate, billtype, chargetype, companyid, "
                                  "chargeaccountid, departmentid, %1, discamount, %2, hedgingflag, billstate, empdate) "
                                  "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?)")
                       .arg(receipt ? "aramount" : "apamount", receipt ? "factaramount" : "factapamount"),
                   {code, QString::fromLatin1(day) + " 00:00:00", billtype, chargetype, jia, cash,
                    department > 0 ? QVariant(department) : QVariant(), amount, discount, fact, hedging,
                    QString::fromLatin1(audited)},
                   "cashid");
    }
    static QString prop(QWidget *w, const char *p) { return w->property(p).toString(); }
    static bool red(ReportWindow &w, int row)
    {
        const auto *style = dynamic_cast<frames::RowStyle *>(w.grid()->view()->itemDelegate());
        return style && style->isRed(row);
    }
    // What a drill-down window showed: its condition, number, bill codes and red rows.
    struct Drilled {
        QString form, condition;
        int number = -1, mode = -1;
        QStringList codes;
        QList<bool> red;
    };
    // Runs `command` on w; the next dialog is read, then `inside` runs on it.
    Drilled drill(QWidget &w, const char *command = "detail", std::function<void(ReportWindow &)> inside = {})
    {
        Drilled out;
        h.drivers.push_back([&out, inside](QDialog *d) {
            out.form = d->objectName();
            out.condition = prop(d, "ReportCondition");
            out.mode = d->property("ReportNo").toInt();
            if (auto *r = qobject_cast<ReportWindow *>(d)) {
                out.number = r->reportNumber();
                for (int i = 0; i < r->rows().rowCount(); ++i) {
                    out.codes << r->rows().value(i, u"billcode").toString() +
                                     r->rows().value(i, u"by_billcode").toString();
                    out.red << red(*r, i);
                }
                if (inside)
                    inside(*r);
            }
            return int(QDialog::Rejected);
        });
        trigger(&w, QString::fromLatin1(command));
        return out;
    }
    static void choose(QWidget &w, const char *check, const char *box, int index)
    {
        tick(&w, check, true);
        w.findChild<QComboBox *>(box)->setCurrentIndex(index);
    }

    qint64 jia = 0, dept = 0, cash = 0, k1 = 0, k2 = 0, k3 = 0;
};

TEST_P(CashReportForms, TheDayReportLeavesOffsetsOutAndDrillsIntoADayAndABill)
{
    auto w = open<ReportWindow>("TForm_RE_AC_Cash_Day");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "收支日报表");
    EXPECT_EQ(prop(w.get(), "ReportFrom"), "2026-06-01");
    EXPECT_EQ(prop(w.get(), "ReportTo"), "2026-06-20");
    EXPECT_EQ(prop(w.get(), "ReportCondition"), " and a.hedgingflag=0");
    EXPECT_EQ(w->reportNumber(), 0);
    ASSERT_EQ(column(w->rows(), "by_curdate"), QStringList{"2026-06-05"});
    EXPECT_DOUBLE_EQ(w->rows().value(0, u"by_total_amt").toDouble(), 40); // 90 in, 50 out
    EXPECT_EQ(w->grid()->column(1).title, "收入\n应收");

    // With offsets, an account and a partner's name with a quote.
    tick(w.get(), "CheckBox3", true);
    choose(*w, "CheckBox2", "BoxChargeaccount", 1);
    tick(w.get(), "CheckBox7", true);
    w->findChild<QLineEdit *>("Edit1")->setText("O'Neil");
    press(w.get(), "SpeedButton3");
    const QString byAccount = " and a.chargeaccountid=" + QString::number(cash);
    EXPECT_EQ(prop(w.get(), "ReportCondition"),
              byAccount + " and exists(select 1 from aa_company x where a.companyid=x.companyid and "
                          "(x.name like '%O''Neil%' escape '\\' or x.namecode like '%O''Neil%' escape '\\'))");
    ASSERT_EQ(column(w->rows(), "by_curdate"), (QStringList{"2026-06-05", "2026-06-10"}));

    // 明细 of 5 June: its bills within the condition of the rows, the payment red; 明细
    // there opens K1's settlement lines.
    Drilled lines;
    const Drilled d = drill(*w, "detail", [&](ReportWindow &bills) {
        bills.rows().locate(u"billcode", QStringLiteral("K1"));
        lines = drill(bills);
    });
    EXPECT_EQ(d.form, "TForm_RE_AC_Cash_Detail1");
    EXPECT_EQ(d.condition, " and convert(varchar,a.billdate,23)='2026-06-05'" + prop(w.get(), "ReportCondition"));
    EXPECT_EQ(d.number, 6);
    EXPECT_EQ(d.codes, (QStringList{"K1", "K2"}));
    EXPECT_EQ(d.red, (QList<bool>{false, true}));
    EXPECT_EQ(lines.form, "TForm_RE_AC_Cash_Detail2");
    EXPECT_EQ(lines.condition, " a.cashid=" + QString::number(k1));
    EXPECT_EQ(lines.codes, (QStringList{"CT1", "CT8"}));
}

TEST_P(CashReportForms, TheMonthReportSendsItsMonthsAndDrillsIntoAMonth)
{
    auto w = open<ReportWindow>("TForm_RE_AC_Cash_Month");
    ASSERT_TRUE(w);
    EXPECT_EQ(prop(w.get(), "ReportFrom"), "20256");
    EXPECT_EQ(prop(w.get(), "ReportTo"), "20267");
    EXPECT_EQ(prop(w.get(), "ReportCondition"), " and a.hedgingflag=0");
    ASSERT_EQ(column(w->rows(), "by_curmonth"), QStringList{"202606"});

    w->findChild<QSpinBox *>("CSpinEdit1")->setValue(2026);
    w->findChild<QSpinBox *>("CSpinEdit2")->setValue(6);
    press(w.get(), "SpeedButton3");
    ASSERT_EQ(h.shown.size(), 1);
    EXPECT_EQ(h.shown[0].text, "无效时间段，请重新选择！");
    EXPECT_EQ(w->rows().rowCount(), 1);

    choose(*w, "CheckBox5", "BoxDepartment", 1);
    w->findChild<QSpinBox *>("CSpinEdit2")->setValue(5);
    press(w.get(), "SpeedButton3");
    EXPECT_EQ(prop(w.get(), "ReportCondition"),
              " and a.departmentid=" + QString::number(dept) + " and a.hedgingflag=0");
    const Drilled d = drill(*w);
    EXPECT_EQ(d.condition, " and a.billdate>='2026-06-01' and a.billdate<'2026-07-01' and a.departmentid=" +
                               QString::number(dept) + " and a.hedgingflag=0");
    EXPECT_EQ(d.codes, QStringList{"K1"});
}

// The bills of a day or month row add up to the row: they are those of the condition the
// rows were loaded with, offsets and the settlement item included, whatever the boxes
// show since.
TEST_P(CashReportForms, ADayOrMonthRowDrillsIntoTheBillsThatMakeItUp)
{
    const qint64 rent = add("insert into aa_chargeitem (name, typeflag) values ('房租', 0)", {}, "chargeitemid");
    server->exec("update ac_cash set chargeitemid = ? where cashid = ?", {rent, k1});
    bill("K4", 0, 0, "2026-06-05", "30", "0", dept, 1, "2026-06-05 12:00:00"); // an offset bill of that day
    for (const char *form : {"TForm_RE_AC_Cash_Day", "TForm_RE_AC_Cash_Month"}) {
        SCOPED_TRACE(form);
        auto w = open<ReportWindow>(form);
        ASSERT_TRUE(w);
        ASSERT_EQ(w->rows().rowCount(), 1);
        EXPECT_DOUBLE_EQ(w->rows().value(0, u"by_in_fact").toDouble(), 90); // K1 alone: K4 is an offset
        EXPECT_EQ(drill(*w).codes, (QStringList{"K1", "K2"}));

        // The boxes changed but not asked for: the rows on show and their bills stay.
        tick(w.get(), "CheckBox3", true);
        EXPECT_EQ(drill(*w).codes, (QStringList{"K1", "K2"}));

        // Asked for the item 房租: K1 alone, offsets still out as the boxes were then.
        tick(w.get(), "CheckBox3", false);
        auto *items = w->findChild<QComboBox *>("ComboBox1");
        choose(*w, "CheckBox4", "ComboBox1", items->findText("房租"));
        press(w.get(), "SpeedButton3");
        ASSERT_EQ(w->rows().rowCount(), 1);
        EXPECT_DOUBLE_EQ(w->rows().value(0, u"by_out_fact").toDouble(), 0);
        choose(*w, "CheckBox4", "ComboBox1", 0);
        EXPECT_EQ(drill(*w).codes, QStringList{"K1"});
    }
}

// A bill dated at a time of its day (K5 in the afternoon of 5 June, K6 in the evening of
// the range's last day) is summed in its day's and month's row and listed by their 明细.
TEST_P(CashReportForms, ARowsBillsAreThoseOfItsDaysAtAnyTimeOfDay)
{
    const qint64 k5 = bill("K5", 0, 0, "2026-06-05", "40", "0", 0, 0, "2026-06-05 17:00:00");
    const qint64 k6 = bill("K6", 0, 0, "2026-06-20", "7", "0", 0, 0, "2026-06-20 19:00:00");
    server->exec("update ac_cash set billdate = '2026-06-05 16:30:00' where cashid = ?", {k5});
    server->exec("update ac_cash set billdate = '2026-06-20 18:45:00' where cashid = ?", {k6});
    struct Case {
        const char *form;
        QStringList rows;           // first column=received
        QList<QStringList> drilled; // the bills of each row
    };
    const Case cases[] = {
        {"TForm_RE_AC_Cash_Day", {"2026-06-05=130", "2026-06-20=7"}, {{"K1", "K2", "K5"}, {"K6"}}},
        {"TForm_RE_AC_Cash_Month", {"202606=137"}, {{"K1", "K2", "K5", "K6"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.form);
        auto w = open<ReportWindow>(c.form);
        ASSERT_TRUE(w);
        QStringList rows;
        for (int i = 0; i < w->rows().rowCount(); ++i)
            rows << w->rows().value(i, 0).toString().left(10) + QLatin1Char('=') +
                        QString::number(w->rows().value(i, u"by_in_fact").toDouble());
        ASSERT_EQ(rows, c.rows);
        for (int i = 0; i < c.rows.size(); ++i) {
            w->rows().setCurrentRow(i);
            EXPECT_EQ(drill(*w).codes, c.drilled[i]) << c.rows[i].toStdString();
        }
    }
}

TEST_P(CashReportForms, ThePaymentSummaryGroupsAndDrillsIntoTheBillsOfARow)
{
    // K4: a payment whose department column holds 0 has no department, as K2's is empty.
    const qint64 k4 = bill("K4", 1, 3, "2026-06-06", "30", "0", 0, 0, "2026-06-06 11:00:00");
    server->exec("update ac_cash set departmentid = 0 where cashid = ?", {k4});
    auto w = open<ReportWindow>("TForm_RE_AC_Cashout_Total1");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "付款单汇总表");
    EXPECT_EQ(prop(w.get(), "ReportCondition"),
              " and a.billtype=1 and a.billdate>='2026-06-01' and a.billdate<='2026-06-20' and a.hedgingflag=0");
    EXPECT_EQ(w->grid()->column(1).title, "应付款");
    EXPECT_EQ(w->grid()->column(3).title, "实付款");
    auto *kinds = w->findChild<QComboBox *>("BoxBillType");
    ASSERT_EQ(kinds->count(), 4);
    EXPECT_EQ(kinds->itemText(2), "预付款");
    ASSERT_EQ(column(w->rows(), "by_name"), QStringList{"O'Neil"});

    // 预付款 sends 4; 业务部门 takes effect on 刷新, and the one row of the bills without one
    // drills into those whose column is empty or 0.
    choose(*w, "CheckBox12", "BoxBillType", 2);
    press(w.get(), "SpeedButton3");
    EXPECT_EQ(prop(w.get(), "ReportCondition"),
              " and a.billtype=1 and a.billdate>='2026-06-01' and a.billdate<='2026-06-20' and a.chargetype=4 "
              "and a.hedgingflag=0");
    EXPECT_EQ(w->rows().rowCount(), 0);
    tick(w.get(), "CheckBox12", false);
    press(w.get(), "SpeedButton3");
    w->findChild<QRadioButton *>("RadioGroup1_1")->setChecked(true);
    EXPECT_EQ(w->reportNumber(), 3);
    trigger(w.get(), "refresh");
    ASSERT_EQ(w->rows().rowCount(), 1) << "one row of the bills without a department";
    EXPECT_EQ(w->rows().value(0, u"by_id").toLongLong(), 0);
    const Drilled d = drill(*w);
    EXPECT_EQ(d.form, "TForm_RE_AC_Cash_Detail1");
    EXPECT_EQ(d.mode, 1);
    EXPECT_EQ(d.condition, prop(w.get(), "ReportCondition") + " and (a.departmentid is null or a.departmentid=0)");
    EXPECT_EQ(d.codes, (QStringList{"K2", "K4"}));
    EXPECT_EQ(d.red, (QList<bool>{false, false})) << "a payment from the payment summary is black";
}

TEST_P(CashReportForms, TheReceiptDetailSendsItsFiltersAndDrillsIntoABillsLines)
{
    auto w = open<ReportWindow>("TForm_RE_AC_Cashin_Detail1");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "收款单明细表");
    EXPECT_EQ(w->grid()->column(0).title, "收款类别");
    ASSERT_EQ(column(w->rows(), "billcode"), QStringList{"K1"});
    EXPECT_EQ(w->rows().value(0, u"by_billtype").toString(), "应收款");

    // A ticked name box with no text still narrows; 预收款 sends 1; offsets asked for.
    tick(w.get(), "CheckBox1", false);
    tick(w.get(), "CheckBox4", true);
    choose(*w, "CheckBox12", "BoxBillType", 2);
    tick(w.get(), "CheckBox11", true);
    press(w.get(), "SpeedButton3");
    EXPECT_EQ(prop(w.get(), "ReportCondition"), " and a.billtype=0 and (d.name like '%%' escape '\\' or d.namecode "
                                                "like '%%' escape '\\' or d.fullname like '%%' escape '\\') "
                                                "and a.chargetype=1");
    EXPECT_EQ(w->rows().rowCount(), 0);
    tick(w.get(), "CheckBox12", false);
    press(w.get(), "SpeedButton3");
    ASSERT_EQ(column(w->rows(), "billcode"), (QStringList{"K1", "K3"}));

    // 明细 sends the bill alone; a purchase item opens its bill, an opening balance nothing.
    const Drilled d = drill(*w, "detail", [&](ReportWindow &lines) {
        h.drivers.push_back([](QDialog *) { return int(QDialog::Rejected); });
        trigger(&lines, "detail");
        lines.rows().locate(u"by_billcode", QStringLiteral("CT8"));
        trigger(&lines, "detail");
    });
    EXPECT_EQ(d.condition, " a.cashid=" + QString::number(k1));
    EXPECT_EQ(h.dialogsRun, (QStringList{"TForm_RE_AC_Cash_Detail2", "TForm_PP_Purchase_Edit1"}));
}

TEST_P(CashReportForms, TheJournalSendsBothConditionsAndPaintsPaymentsRed)
{
    auto w = open<ReportWindow>("TForm_RE_AC_Cash_Detail3");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "收支流水表");
    EXPECT_EQ(prop(w.get(), "ReportCondition"),
              " and convert(varchar,aa.empdate,23)<='2026-06-20' and a.hedgingflag=0");
    EXPECT_EQ(prop(w.get(), "ReportCondition2"), " and convert(varchar,a.empdate,23)>='2026-06-01' and "
                                                 "convert(varchar,a.empdate,23)<='2026-06-20' and a.hedgingflag=0");
    ASSERT_EQ(column(w->rows(), "billcode"), (QStringList{"K1", "K2"}));
    EXPECT_EQ(column(w->rows(), "by_balance"), (QStringList{"90", "40"}));
    EXPECT_FALSE(red(*w, 0));
    EXPECT_TRUE(red(*w, 1));

    tick(w.get(), "CheckBox7", true);
    tick(w.get(), "CheckBox1", true);
    press(w.get(), "SpeedButton3");
    EXPECT_EQ(prop(w.get(), "ReportCondition"), " and aa.billdate>='2026-06-01' and aa.billdate<='2026-06-20' and "
                                                "convert(varchar,aa.empdate,23)<='2026-06-20'");
    EXPECT_EQ(
        prop(w.get(), "ReportCondition2"),
        " and a.billdate>='2026-06-01' and a.billdate<='2026-06-20' and convert(varchar,a.empdate,23)>='2026-06-01' "
        "and convert(varchar,a.empdate,23)<='2026-06-20'");
    ASSERT_EQ(column(w->rows(), "billcode"), (QStringList{"K1", "K2", "K3"}));

    const Drilled d = drill(*w);
    EXPECT_EQ(d.form, "TForm_RE_AC_Cash_Detail2");
    EXPECT_EQ(d.condition, " a.cashid=" + QString::number(k1));
}

VENDREL_LIVE_BACKENDS(CashReportForms);

} // namespace
