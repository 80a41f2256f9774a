// SPDX-License-Identifier: GPL-3.0-or-later
// 换新/下乡/节能对帐汇总表, its 对帐明细 and 换新/下乡/节能对帐明细表 headless through a real
// server on both backends: the summary opens on this month's bill dates, the bill type
// joins after the partner's name as the reconciliation bill's own type number; 明细 lists
// the row's partner's lines without 节能补贴; the detail report's 明细 and the
// drill-down's 单据 open the reconciliation bill view-only.
#include "client/common/datagrid.h"
#include "client/common/rowset.h"
#include "client/reports/reportframe.h"
#include "client/reports/tests/reportformtest.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTableView>

using namespace vendrel;
using namespace vendrel::client;
using namespace frametest;
using vendrel::client::reports::ReportWindow;

namespace {

// The window's opening condition, compared whole in each test. The column is compared directly
// with bare days, so the upper bound takes in the 20th only for bills dated at midnight, which is
// how bill() writes them; a bill at 10:00 on that day would sort after '2026-06-20'.
const QString kJune = QStringLiteral(" and a.billdate>='2026-06-01' and a.billdate<='2026-06-20'");

// One partner with two bills of different types and unequal amounts, 100 and 40, so a sum tells by
// itself which bill went into it and which column received it.
class CheckaccountReportForms : public reporttest::ReportFormTest {
protected:
    void SetUp() override
    {
        // The inserts go through the base fixture's server, so its setup has to run first.
        ReportFormTest::SetUp();
        shop = add("insert into aa_company (name, customer) values ('A Shop', 1)", {}, "companyid");
        const qint64 k1 = bill("K1", 0, "2026-06-02");
        line(k1, "S1", 100);
        line(bill("K2", 2, "2026-06-05"), "S2", 40);
    }
    // Returns the new bill's id for line() to attach to. Reads shop, which must be inserted
    // before. The same day is stored twice, at midnight as billdate and at 10:00 as empdate, so
    // the detail test can tell a day shown alone from one shown with its time.
    qint64 bill(const char *code, int type, const char *day)
    {
        return add("insert into ss_checkaccount (billcode, billtype, companyid, billstate, billdate, empdate) "
                   "values (?, ?, ?, 1, ?, ?)",
                   {code, type, shop, QString::fromLatin1(day) + " 00:00:00", QString::fromLatin1(day) + " 10:00:00"},
                   "checkaccountid");
    }
    // The sale is inserted first because the detail row points to its id; saleCode is what the
    // reports show as by_referbillcode. The sale is dated in May, outside the June range, so its
    // line appears only because the filter goes by the bill's date.
    void line(qint64 bill, const char *saleCode, int amount)
    {
        const qint64 sale = add("insert into ss_sale (billcode, billdate, billstate, saletype) values "
                                "(?, '2026-05-30 09:00:00', 1, 1)",
                                {saleCode}, "saleid");
        server->exec("insert into ss_checkaccountdetail (checkaccountid, saleid, amount) values (?, ?, ?)",
                     {bill, sale, amount});
    }
    static QString prop(QWidget *w, const char *p) { return w->property(p).toString(); }

    qint64 shop = 0;
};

TEST_P(CheckaccountReportForms, TheSummaryFiltersByBillTypeAndDrillsIntoAPartner)
{
    auto w = open<ReportWindow>("TForm_RE_SS_Checkaccount_Total1");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "换新/下乡/节能对帐汇总表");
    EXPECT_EQ(prop(w.get(), "ReportCondition"), kJune);
    ASSERT_EQ(column(w->rows(), "by_name"), QStringList{"A Shop"});
    // K1 (type 0, 100) lands in the subsidy column and K2 (type 2, 40) in the energy column, both
    // on the partner's single row.
    EXPECT_DOUBLE_EQ(w->rows().value(0, u"by_subsidyamt").toDouble(), 100);
    EXPECT_DOUBLE_EQ(w->rows().value(0, u"by_energyamount").toDouble(), 40);

    // 单据类别 ticked on its empty item adds nothing; 节能补贴 is 2, after the partner's name.
    auto *types = w->findChild<QComboBox *>("BoxBillType");
    ASSERT_EQ(types->count(), 4);
    EXPECT_EQ(types->itemText(1), "家电下乡");
    tick(w.get(), "CheckBox4", true);
    press(w.get(), "SpeedButton3");
    EXPECT_EQ(prop(w.get(), "ReportCondition"), kJune);
    // Item 0 is the empty one, so the position here runs one ahead of the stored number: item 3
    // gives a.billtype=2.
    types->setCurrentIndex(3);
    tick(w.get(), "CheckBox3", true);
    w->findChild<QLineEdit *>("Edit1")->setText("A");
    press(w.get(), "SpeedButton3");
    // The type was picked before the name was typed, yet the name term comes first: the order of
    // terms does not follow the order of input.
    const QString condition = kJune +
                              " and (c.name like '%A%' escape '\\' or c.fullname like '%A%' escape '\\' or c.namecode "
                              "like '%A%' escape '\\')" +
                              " and a.billtype=2";
    EXPECT_EQ(prop(w.get(), "ReportCondition"), condition);
    ASSERT_EQ(w->rows().rowCount(), 1);
    EXPECT_DOUBLE_EQ(w->rows().value(0, u"by_totalamt").toDouble(), 40);

    QString drilled;
    QStringList codes;
    int columns = 0;
    // Both drivers are queued before the trigger, since the dialogs run inside it: the first
    // answers the drill-down and, by triggering its 明细, opens the bill that the second one
    // answers.
    h.drivers.push_back([&](QDialog *d) {
        drilled = prop(d, "ReportCondition");
        // Another kind of dialog is closed at once; codes and columns then keep their initial
        // values and the checks below fail without a null dereference.
        auto *r = qobject_cast<ReportWindow *>(d);
        if (!r)
            return int(QDialog::Rejected);
        codes = column(r->rows(), "by_referbillcode");
        columns = r->grid()->columnCount();
        trigger(d, "detail");
        return int(QDialog::Rejected);
    });
    h.drivers.push_back([](QDialog *) { return int(QDialog::Rejected); });
    trigger(w.get(), "detail");
    EXPECT_EQ(drilled, condition + " and a.companyid=" + QString::number(shop));
    EXPECT_EQ(codes, QStringList{"S2"});
    // One column fewer than the 15 of the detail report in the next test.
    EXPECT_EQ(columns, 14);
    EXPECT_EQ(h.dialogsRun, (QStringList{"TForm_RE_SS_Checkaccount_Detail2", "TForm_SS_Checkaccount_Edit1"}));
}

TEST_P(CheckaccountReportForms, TheDetailReportsDetailOpensTheReconciliationBill)
{
    auto w = open<ReportWindow>("TForm_RE_SS_Checkaccount_Detail1");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->findChild<QAbstractButton *>("SpeedButton1")->text(), "明细");
    ASSERT_EQ(column(w->rows(), "by_referbillcode"), (QStringList{"S1", "S2"}));
    EXPECT_EQ(w->grid()->columnCount(), 15);
    // 制单日期 shows the day alone, as the reconciliation bill list does; 审核时间 its time.
    const QAbstractItemModel *cells = w->grid()->view()->model();
    // Read through the view's model, which gives the displayed text, not the stored value.
    EXPECT_EQ(cells->index(0, w->grid()->findColumn("by_billdate")).data().toString(), "2026-06-02");
    EXPECT_EQ(cells->index(0, w->grid()->findColumn("by_empdate")).data().toString(), "2026-06-02 10:00:00");
    QString title;
    h.drivers.push_back([&](QDialog *d) {
        title = d->windowTitle();
        return int(QDialog::Rejected);
    });
    trigger(w.get(), "detail");
    EXPECT_EQ(h.dialogsRun, QStringList{"TForm_SS_Checkaccount_Edit1"});
    EXPECT_EQ(title, "单据明细");
}

VENDREL_LIVE_BACKENDS(CheckaccountReportForms);

} // namespace
