// SPDX-License-Identifier: GPL-3.0-or-later
// 应收应付帐龄表, its 明细 and 应收应付对帐表 headless through a real server on both
// backends: the ageing report opens on the cut-off today and sends the typed unit name
// with its apostrophe doubled; 明细 lists the row's open items up to and on the cut-off
// of the rows on show, payables red; the reconciliation statement opens empty on the temporary
// customer, refuses 查询 once the partner box was typed into and left, loads a picked
// partner's side; 单据 opens an item's source by its side and kind, a rebate bill only
// from the statement.
#include "client/common/datagrid.h"
#include "client/common/rowset.h"
#include "client/frames/pickers.h"
#include "client/frames/rowstyle.h"
#include "client/reports/reportframe.h"
#include "client/reports/tests/reportformtest.h"
#include "server/core/testing/serverfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QFocusEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

using namespace vendrel;
using namespace vendrel::client;
using namespace frametest;
using vendrel::client::reports::ReportWindow;

namespace {

class AgeingReportForms : public reporttest::ReportFormTest {
protected:
    void SetUp() override
    {
        ReportFormTest::SetUp();
        jia = add("insert into aa_company (tablecode, name, customer) values ('C1', '客户甲', 1)", {}, "companyid");
        oneil = add("insert into aa_company (tablecode, name, provider) values ('P1', 'O''Neil', 1)", {}, "companyid");
        item(jia, 0, 3, 11, "S1", "2026-06-20 18:00:00", 100);
        item(jia, 1, 23, 12, "T1", "2026-05-01 09:00:00", 40);
        item(jia, 0, 16, 13, "F1", "2026-04-01 09:00:00", 60);
        item(oneil, 1, 21, 14, "G1", "2026-06-02 09:00:00", 90);
        item(oneil, 0, 3, 15, "S2", "2026-06-21 09:00:00", 70); // after the cut-off
    }
    void item(qint64 partner, int side, int kind, qint64 source, const char *code, const char *date, int total)
    {
        server->exec(
            "insert into ac_counteract (companyid, billtype, chargetype, referbillid, billcode, billdate, "
            "totalamount, referamount, payamount, billstate, baddebt) values (?, ?, ?, ?, ?, ?, ?, 0, 0, 0, 0)",
            {partner, side, kind, source, code, date, total});
    }
    static QString prop(QWidget *w, const char *p) { return w->property(p).toString(); }

    qint64 jia = 0, oneil = 0;
};

TEST_P(AgeingReportForms, TheAgeingReportAgesOnItsCutoffAndListsAPartnersItems)
{
    auto w = open<ReportWindow>("TForm_RE_AC_Counteract_Total1");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "应收应付帐龄表");
    EXPECT_EQ(w->findChild<QDateEdit *>("DateTimePicker1")->date(), reporttest::kToday);
    EXPECT_FALSE(w->findChild<QCheckBox *>("CheckBox1")->isEnabled());
    EXPECT_EQ(prop(w.get(), "ReportFrom"), "2026-06-20");
    EXPECT_EQ(prop(w.get(), "ReportTo"), "");
    EXPECT_EQ(prop(w.get(), "ReportCondition"), "");
    ASSERT_EQ(column(w->rows(), "by_name"), (QStringList{"C1", "P1"}));
    EXPECT_DOUBLE_EQ(w->rows().value(0, u"by_artotal").toDouble(), 160);
    EXPECT_EQ(w->grid()->column(4).title, "1至30天\n应收款");

    // The unit name goes as typed, its apostrophe doubled; the cut-off as picked.
    tick(w.get(), "CheckBox3", true);
    w->findChild<QLineEdit *>("Edit1")->setText("O'Neil");
    w->findChild<QDateEdit *>("DateTimePicker1")->setDate(QDate(2026, 6, 21));
    press(w.get(), "SpeedButton3");
    EXPECT_EQ(prop(w.get(), "ReportCondition"), "O''Neil");
    EXPECT_EQ(prop(w.get(), "ReportFrom"), "2026-06-21");
    ASSERT_EQ(column(w->rows(), "by_name"), QStringList{"P1"});
    EXPECT_DOUBLE_EQ(w->rows().value(0, u"by_artotal").toDouble(), 70);

    // 明细: the items of the row's partner up to the cut-off of the rows on show, not the
    // picker's, as they stood then: T1, 30 of it settled by a bill of 25 June, is open whole.
    const qint64 t1 = count("select counteractid from ac_counteract where billcode = 'T1'");
    const qint64 later = add("insert into ac_cash (billcode, billdate, billtype, billstate) "
                             "values ('K9', '2026-06-25 00:00:00', 1, 1)",
                             {}, "cashid");
    server->exec("insert into ac_cashdetail (cashid, counteractid, amount) values (?, ?, 30)", {later, t1});
    server->exec("update ac_counteract set referamount = 30 where counteractid = ?", {t1});
    tick(w.get(), "CheckBox3", false);
    w->findChild<QDateEdit *>("DateTimePicker1")->setDate(QDate(2026, 6, 20));
    press(w.get(), "SpeedButton3");
    w->findChild<QDateEdit *>("DateTimePicker1")->setDate(QDate(2026, 6, 1));
    w->rows().setCurrentRow(0);
    QString condition, cutoff;
    QStringList codes;
    double t1Open = 0;
    bool payableRed = false;
    h.drivers.push_back([&](QDialog *d) {
        condition = prop(d, "ReportCondition");
        cutoff = prop(d, "ReportFrom");
        auto *r = qobject_cast<ReportWindow *>(d);
        if (!r)
            return int(QDialog::Rejected);
        codes = column(r->rows(), "billcode");
        t1Open = r->rows().value(int(codes.indexOf("T1")), u"by_shouldamount").toDouble();
        const auto *style = dynamic_cast<frames::RowStyle *>(r->grid()->view()->itemDelegate());
        payableRed = style && style->isRed(codes.indexOf("T1")) && !style->isRed(codes.indexOf("S1"));
        return int(QDialog::Rejected);
    });
    trigger(w.get(), "detail");
    EXPECT_EQ(h.dialogsRun, QStringList{"TForm_RE_AC_Counteract_Detail1"});
    EXPECT_EQ(condition, QStringLiteral(" and a.by_billdate<='2026-06-20' and a.companyid=%1").arg(jia));
    EXPECT_EQ(cutoff, "2026-06-20");
    EXPECT_DOUBLE_EQ(w->rows().value(0, u"by_aptotal").toDouble(), 40);
    EXPECT_DOUBLE_EQ(t1Open, 40);
    EXPECT_EQ(codes, (QStringList{"F1", "T1", "S1"}));
    EXPECT_TRUE(payableRed);
}

TEST_P(AgeingReportForms, AnItemOpensItsSourceAndTheDetailOpensNoRebateBill)
{
    auto w = open<ReportWindow>("TForm_RE_AC_Counteract_Total1");
    ASSERT_TRUE(w);
    w->rows().setCurrentRow(0);
    QString title;
    const auto openRow = [&](const char *code) {
        return [&, code](QDialog *d) {
            auto *r = qobject_cast<ReportWindow *>(d);
            if (!r)
                return int(QDialog::Rejected);
            r->rows().setCurrentRow(int(column(r->rows(), "billcode").indexOf(code)));
            trigger(d, "detail");
            return int(QDialog::Rejected);
        };
    };
    h.drivers.push_back(openRow("S1"));
    h.drivers.push_back([&](QDialog *d) {
        title = d->windowTitle();
        return int(QDialog::Rejected);
    });
    trigger(w.get(), "detail");
    EXPECT_EQ(h.dialogsRun, (QStringList{"TForm_RE_AC_Counteract_Detail1", "TForm_SS_Sale1_Edit1"}));
    EXPECT_EQ(title, "单据明细");

    h.dialogsRun.clear();
    h.drivers.push_back(openRow("F1"));
    trigger(w.get(), "detail");
    EXPECT_EQ(h.dialogsRun, QStringList{"TForm_RE_AC_Counteract_Detail1"});
}

TEST_P(AgeingReportForms, TheStatementOpensEmptyAndNeedsAPartner)
{
    auto w = open<ReportWindow>("TForm_RE_AC_Counteract_Total2");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "应收应付对帐表");
    EXPECT_EQ(w->rows().fieldCount(), 0) << "nothing was asked";
    EXPECT_EQ(w->findChild<QDateEdit *>("DateTimePicker1")->date(), reporttest::kToday);
    EXPECT_EQ(w->findChild<QDateEdit *>("DateTimePicker2")->date(), reporttest::kToday);
    auto *box = w->findChild<frames::PickerCombo *>("BoxCompany");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->currentText(), "临时客户");
    EXPECT_EQ(box->chosenId(), 1);

    // 查询 at once: the temporary customer's receivables of today.
    press(w.get(), "SpeedButton3");
    EXPECT_EQ(prop(w.get(), "ReportFrom"), "2026-06-20");
    EXPECT_EQ(prop(w.get(), "ReportTo"), "2026-06-20");
    EXPECT_EQ(prop(w.get(), "ReportCondition"), "1");
    EXPECT_EQ(prop(w.get(), "ReportCondition2"), "0");
    EXPECT_TRUE(w->rows().isEmpty());
    EXPECT_GT(w->rows().fieldCount(), 0);

    // One letter typed and the box left: the box is cleared and 查询 asks for a partner.
    box->setSearchDelay(0);
    QTest::keyClicks(box->lineEdit(), "k");
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(box, &out);
    EXPECT_EQ(box->currentText(), "");
    press(w.get(), "SpeedButton3");
    ASSERT_EQ(h.shown.size(), 1);
    EXPECT_EQ(h.shown[0].text, "请选择往来单位！");
    EXPECT_EQ(h.shown[0].caption, "提示");

    // A partner searched and picked loads at once; 应付款 sends 1.
    QTest::keyClicks(box->lineEdit(), "O");
    ASSERT_TRUE(QTest::qWaitFor([&] { return column(box->rows(), "name").contains("O'Neil"); }, 10000));
    const int row = int(column(box->rows(), "name").indexOf("O'Neil"));
    box->rows().setCurrentRow(row);
    w->findChild<QRadioButton *>("RadioGroup1_1")->setChecked(true);
    w->findChild<QDateEdit *>("DateTimePicker1")->setDate(QDate(2026, 6, 1));
    box->pick();
    EXPECT_EQ(box->chosenId(), oneil);
    EXPECT_EQ(prop(w.get(), "ReportCondition"), QString::number(oneil));
    EXPECT_EQ(prop(w.get(), "ReportCondition2"), "1");
    EXPECT_EQ(column(w->rows(), "by_billcode"), QStringList{"G1"});
    EXPECT_EQ(h.shown.size(), 1);
}

// 刷新 is a new 查询: before the first 查询 it reads the boxes (the temporary customer
// of the opening) instead of sending the empty request, which the server refuses; with
// no partner chosen it asks for one as 查询 does.
TEST_P(AgeingReportForms, TheStatementsRefreshIsANewQuery)
{
    auto w = open<ReportWindow>("TForm_RE_AC_Counteract_Total2");
    ASSERT_TRUE(w);
    auto *box = w->findChild<frames::PickerCombo *>("BoxCompany");
    ASSERT_NE(box, nullptr);
    box->setChosen(jia, "客户甲");
    w->findChild<QDateEdit *>("DateTimePicker1")->setDate(QDate(2026, 4, 1));
    trigger(w.get(), "refresh");
    EXPECT_EQ(prop(w.get(), "ReportCondition"), QString::number(jia));
    EXPECT_EQ(column(w->rows(), "by_billcode"), (QStringList{"F1", "S1"}));
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();

    box->setChosen(0, QString());
    trigger(w.get(), "refresh");
    EXPECT_EQ(h.texts(), QStringList{"请选择往来单位！"});
    EXPECT_EQ(column(w->rows(), "by_billcode"), (QStringList{"F1", "S1"})) << "the rows stay";
    EXPECT_TRUE(server->fixture().errorLogLines().isEmpty()) << server->fixture().errorLogLines().join('\n').toStdString();
}

// A partner typed and not picked, 查询 leaving the focus in the box (its button; Enter
// while no list is dropped down): the partner of exactly that name is the one asked for
// (an apostrophe doubled), never partner 0 while the box shows a name; a name of no
// partner (a part of one) says so in the box's own words, empties the box and asks for
// nothing.
TEST_P(AgeingReportForms, TheStatementTakesATypedPartnerByItsExactName)
{
    auto w = open<ReportWindow>("TForm_RE_AC_Counteract_Total2");
    ASSERT_TRUE(w);
    QApplication::setActiveWindow(w.get());
    auto *box = w->findChild<frames::PickerCombo *>("BoxCompany");
    ASSERT_NE(box, nullptr);
    w->findChild<QDateEdit *>("DateTimePicker1")->setDate(QDate(2026, 4, 1));
    auto typeIn = [box](const QString &t) {
        box->setFocus();
        box->lineEdit()->setText(t);
        emit box->lineEdit()->textEdited(t);
        ASSERT_EQ(box->chosenId(), 0);
    };
    const struct {
        const char *road;
        std::function<void()> run;
    } roads[] = {{"查询", [&] { press(w.get(), "SpeedButton3"); }}, {"Enter with the list put away (Esc)", [&] {
                                                                         QTest::keyClick(box, Qt::Key_Escape);
                                                                         ASSERT_FALSE(box->frameVisible());
                                                                         QTest::keyClick(box, Qt::Key_Return);
                                                                     }}};
    for (const auto &road : roads) {
        SCOPED_TRACE(road.road);
        const struct {
            QString typed;
            qint64 partner;
            QStringList bills;
        } cases[] = {{QStringLiteral("客户甲"), jia, {"F1", "S1"}}, {QStringLiteral("O'Neil"), oneil, {}}};
        for (const auto &c : cases) {
            typeIn(c.typed);
            h.clear();
            road.run();
            EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
            EXPECT_EQ(box->chosenId(), c.partner);
            EXPECT_EQ(prop(w.get(), "ReportCondition"), QString::number(c.partner));
            EXPECT_EQ(column(w->rows(), "by_billcode"), c.bills);
        }

        typeIn(QStringLiteral("客户"));
        h.clear();
        road.run();
        EXPECT_EQ(h.texts(), QStringList{QStringLiteral("该往来单位不存在，请重新选择！")});
        EXPECT_EQ(box->currentText(), QString());
        EXPECT_EQ(prop(w.get(), "ReportCondition"), QString::number(oneil)) << "nothing asked";
        QWidget *f = w->focusWidget();
        EXPECT_TRUE(f && (f == box || box->isAncestorOf(f)));
    }
}

TEST_P(AgeingReportForms, TheStatementOpensARebateBill)
{
    auto w = open<ReportWindow>("TForm_RE_AC_Counteract_Total2");
    ASSERT_TRUE(w);
    auto *box = w->findChild<frames::PickerCombo *>("BoxCompany");
    box->setChosen(jia, "客户甲");
    w->findChild<QDateEdit *>("DateTimePicker1")->setDate(QDate(2026, 4, 1));
    press(w.get(), "SpeedButton3");
    ASSERT_EQ(column(w->rows(), "by_billcode"), (QStringList{"F1", "S1"}));
    EXPECT_EQ(w->findChild<QAbstractButton *>("SpeedButton1")->text(), "单据");
    w->rows().setCurrentRow(0);
    h.drivers.push_back([](QDialog *) { return int(QDialog::Rejected); });
    trigger(w.get(), "detail");
    EXPECT_EQ(h.dialogsRun, QStringList{"TForm_AC_Rebate_Edit1"});
}

VENDREL_LIVE_BACKENDS(AgeingReportForms);

} // namespace
