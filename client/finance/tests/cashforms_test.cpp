// SPDX-License-Identifier: GPL-3.0-or-later
// The cash forms against a real server on both backends: a receipt entered from picked
// items with 自动分配 and saved, the entry's save checks in their order, the payment
// variant of the same form class, and the cash bill list with its settlement rows.
#include "client/finance/cash.h"

#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/rowset.h"
#include "client/common/servercalls.h"
#include "client/frames/billform.h"
#include "client/frames/chooser.h"
#include "client/frames/detailgrid.h"
#include "client/frames/pagedlist.h"
#include "client/frames/pickers.h"
#include "client/frames/querydesk.h"
#include "client/frames/rowstyle.h"
#include "client/frames/tests/answerlosingrelay.h"
#include "client/frames/tests/frametest.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace frametest;
using vendrel::client::RowSet;
using vendrel::client::frames::BillForm;
using vendrel::client::frames::ChooserDialog;
using vendrel::client::frames::PagedList;
using vendrel::client::frames::PickerCombo;

namespace {

// Two departments, 一部 and 二部, with a salesman each: 张三 and 王五.
struct TwoSalesmen {
    qint64 first = 0, second = 0, zhang = 0, wang = 0;
};

class CashForms : public AreaFormTest {
protected:
    qint64 partner(const QString &name)
    {
        return add("insert into aa_company (tablecode, name, customer) values (?, ?, 1)", {name, name}, "companyid");
    }
    qint64 item(qint64 company, int side, double total)
    {
        return add("insert into ac_counteract (billtype, chargetype, billcode, billdate, companyid, referbillid, "
                   "totalamount, referamount) values (?, ?, ?, '2026-03-01', ?, ?, ?, 0)",
                   {side, side == 0 ? 11 : 25, QStringLiteral("I%1").arg(++m_source), company, m_source, total},
                   "counteractid");
    }
    qint64 account() { return add("insert into aa_chargeaccount (name) values ('现金')", {}, "chargeaccountid"); }
    TwoSalesmen twoSalesmen()
    {
        TwoSalesmen s;
        s.first = add("insert into aa_department (name) values ('一部')", {}, "departmentid");
        s.second = add("insert into aa_department (name) values ('二部')", {}, "departmentid");
        s.zhang = add("insert into aa_staff (tablecode, name, departmentid, salesman) values ('S1', '张三', ?, 1)",
                      {s.first}, "staffid");
        s.wang = add("insert into aa_staff (tablecode, name, departmentid, salesman) values ('S2', '王五', ?, 1)",
                     {s.second}, "staffid");
        return s;
    }
    static void setText(BillForm &f, const char *field, const QString &text)
    {
        auto *e = f.findChild<QLineEdit *>(QString::fromLatin1(field));
        ASSERT_NE(e, nullptr) << field;
        e->setText(text);
        emit e->editingFinished();
    }
    // The picker answers with every listed item ticked.
    void tickAll()
    {
        h.drivers.push_back([](QDialog *d) {
            auto *c = qobject_cast<ChooserDialog *>(d);
            if (!c)
                return int(QDialog::Rejected);
            for (int r = 0; r < c->rows().rowCount(); ++r)
                c->setMark(r, true);
            c->confirm();
            return int(QDialog::Accepted);
        });
    }
    int m_source = 0;
};

TEST_P(CashForms, AReceiptFromPickedItemsIsAllocatedAndSaved)
{
    const qint64 k = partner("K1");
    for (double total : {100.0, 200.0, 300.0})
        item(k, 0, total);
    item(k, 1, 40); // a payable: not offered on a receipt
    const qint64 cash = account();
    auto f = open<BillForm>("TForm_AC_Cash", {{"cashFormKind", 0}});
    ASSERT_TRUE(f);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("收款开单"));
    ASSERT_NE(f->findChild<QLabel *>("Label25"), nullptr);
    EXPECT_EQ(f->findChild<QLabel *>("Label25")->text(), QStringLiteral("收款开单"));
    ASSERT_NE(f->findChild<QCheckBox *>("printBox"), nullptr);
    EXPECT_EQ(f->findChild<QCheckBox *>("printBox")->text(), QStringLiteral("打印收款单"));

    h.clear();
    trigger(f.get(), "addRows");
    EXPECT_EQ(h.last(), QStringLiteral("请先选择往来单位！"));
    f->setChosen("companyid", k, "K1");
    // The clerk's way to the items: the button under the rows.
    auto *add = f->findChild<QToolButton *>("SpeedButton1");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->defaultAction(), f->command("addRows"));
    ASSERT_NE(f->findChild<QToolButton *>("SpeedButton2"), nullptr);
    EXPECT_EQ(f->findChild<QToolButton *>("SpeedButton2")->defaultAction(), f->command("deleteRow"));
    tickAll();
    add->click();
    RowSet &rows = f->detail().rows();
    ASSERT_EQ(rows.rowCount(), 3);
    tickAll();
    trigger(f.get(), "addRows");
    EXPECT_EQ(rows.rowCount(), 3) << "items already in the grid are not added again";

    setText(*f, "aramount", "250");
    auto *allocation = f->findChild<QPushButton *>("BitBtn5");
    ASSERT_NE(allocation, nullptr);
    allocation->click();
    EXPECT_EQ(column(rows, "amount"), (QStringList{"100", "150", "0"}));
    EXPECT_EQ(allocation->text(), QStringLiteral("清除分配"));
    rows.setValue(0, u"amount", QStringLiteral("500"));
    EXPECT_TRUE(f->postRow(0));
    EXPECT_EQ(rows.value(0, u"amount").toString(), QStringLiteral("100")) << "clamped to the open part";

    f->setChosen("chargeaccountid", cash, "现金");
    h.clear();
    EXPECT_TRUE(f->save(false)) << h.texts().join('|').toStdString();
    EXPECT_EQ(h.last(), QStringLiteral("保存成功！"));
    EXPECT_EQ(count("select count(*) from ac_cash where billtype = 0 and chargetype = 0 and aramount = 250 and "
                    "factaramount = 250 and companyid = ?",
                    {k}),
              1);
    EXPECT_EQ(count("select count(*) from ac_cashdetail"), 2) << "the row of 0 is not sent";
    EXPECT_TRUE(f->detail().rows().isEmpty()) << "a new bill";
    EXPECT_EQ(allocation->text(), QStringLiteral("自动分配")) << "the new bill allocates again";

    // The list shows it (all periods), with its settlement rows below.
    auto list = open<PagedList>("TForm_AC_Cash_Query1");
    ASSERT_TRUE(list);
    auto *period = list->findChild<QComboBox *>("ComboBox2");
    ASSERT_NE(period, nullptr);
    period->setCurrentIndex(4);
    emit period->activated(4);
    EXPECT_EQ(column(list->rows(), "by_company"), QStringList{"K1"});
    EXPECT_TRUE(list->listCondition().endsWith(" and a.hedgingflag=0")) << list->listCondition().toStdString();
    list->loadLowerTab();
    ASSERT_NE(list->tabRows(0), nullptr);
    EXPECT_EQ(list->tabRows(0)->rowCount(), 2);
}

// The save checks of a payment in the order the clerk meets them.
TEST_P(CashForms, APaymentChecksItsHeaderInOrder)
{
    const qint64 k = partner("K2");
    const qint64 cash = account();
    auto f = open<BillForm>("TForm_AC_Cash", {{"cashFormKind", 1}});
    ASSERT_TRUE(f);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("付款开单"));
    ASSERT_NE(f->findChild<QLabel *>("Label25"), nullptr);
    EXPECT_EQ(f->findChild<QLabel *>("Label25")->text(), QStringLiteral("付款开单"));
    ASSERT_NE(f->findChild<QCheckBox *>("printBox"), nullptr);
    EXPECT_EQ(f->findChild<QCheckBox *>("printBox")->text(), QStringLiteral("打印付款单"));
    auto *type = f->findChild<QComboBox *>("chargetype");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->currentText(), QStringLiteral("应付款"));
    type->setCurrentIndex(1); // 预付款: no rows
    struct Step {
        std::function<void()> fill;
        const char *message;
    };
    // A remark that is too long is only reported after the partner, the amount and the
    // account.
    const Step steps[] = {
        {[&] { setText(*f, "remark", QString(51, QChar(0x4e2d))); }, "往来单位不能为空，请重新选择！"},
        {[&] { f->setChosen("companyid", k, "K2"); }, "应付金额不能小于等于零！"},
        {[&] { setText(*f, "apamount", "80"); }, "结算账户不能为空，请重新选择！"},
        {[&] {
             f->setChosen("chargeaccountid", cash, "现金");
             setText(*f, "remark", QString(51, QChar(0x4e2d)));
         },
         "备注内容太长！"},
        {[&] { setText(*f, "remark", QString(50, QChar(0x4e2d))); }, "保存成功！"},
    };
    for (const Step &s : steps) {
        s.fill();
        h.clear();
        f->save(false);
        EXPECT_EQ(h.last(), QString::fromUtf8(s.message));
    }
    EXPECT_EQ(count("select count(*) from ac_cash where billtype = 1 and chargetype = 4 and apamount = 80"), 1);
}

// A receipt refused keeps the rows the clerk picked: items not yet given an amount make
// the sum differ (they do not empty the detail), an empty detail puts the focus on the
// grid, and a refusal of the server leaves the clerk at the amount.
TEST_P(CashForms, ARefusedReceiptKeepsItsRowsAndFocusesWhereTheFaultIs)
{
    const qint64 k = partner("K6");
    item(k, 0, 100);
    item(k, 0, 200);
    const qint64 cash = account();
    auto f = open<BillForm>("TForm_AC_Cash", {{"cashFormKind", 0}});
    ASSERT_TRUE(f);
    f->setChosen("companyid", k, "K6");
    f->setChosen("chargeaccountid", cash, "现金");
    setText(*f, "aramount", "100");
    RowSet &rows = f->detail().rows();

    h.clear();
    f->findChild<QLineEdit *>("remark")->setFocus();
    f->save(false);
    EXPECT_EQ(h.last(), QStringLiteral("明细不能为空，请新增！"));
    EXPECT_TRUE(focusIn(f.get(), f->detail().grid()));

    tickAll();
    trigger(f.get(), "addRows");
    ASSERT_EQ(rows.rowCount(), 2);
    h.clear();
    f->save(false);
    EXPECT_EQ(h.last(), QStringLiteral("收款金额与单据明细不符，请修改单据明细中的本次结算！"));
    EXPECT_EQ(rows.rowCount(), 2) << "the picked items stay on the bill";

    // The account stopped meanwhile: the server refuses; the row of 0 is not sent.
    rows.setValue(0, u"amount", QStringLiteral("100"));
    server->exec("update aa_chargeaccount set useflag = 1 where chargeaccountid = ?", {cash});
    h.clear();
    f->findChild<QLineEdit *>("remark")->setFocus();
    EXPECT_FALSE(f->save(false));
    EXPECT_EQ(h.last(), QStringLiteral("结算账户【现金】已停用！"));
    EXPECT_TRUE(focusIn(f.get(), f->findChild<QLineEdit *>("aramount")));
    EXPECT_EQ(count("select count(*) from ac_cash"), 0);
    ASSERT_EQ(rows.rowCount(), 2) << "the refused bill keeps the item not yet given an amount";
    EXPECT_DOUBLE_EQ(rows.value(1, u"by_shouldamount").toDouble(), 200);
    EXPECT_DOUBLE_EQ(rows.value(1, u"amount").toDouble(), 0);

    server->exec("update aa_chargeaccount set useflag = 0 where chargeaccountid = ?", {cash});
    h.clear();
    EXPECT_TRUE(f->save(false)) << h.texts().join('|').toStdString();
    EXPECT_EQ(count("select count(*) from ac_cashdetail where amount = 100"), 1);
    EXPECT_EQ(count("select count(*) from ac_cashdetail"), 1);
}

// A picked item whose amount the clerk empties in its cell is one of 0, not a row added
// and left empty: it stays on the bill through the checks (the detail is not empty, the
// sum differs) and, as every item of 0, it is left out of a save and given back by a
// refused one. (It was dropped before the checks and lost, also by a refused save.)
TEST_P(CashForms, AnItemWhoseAmountIsEmptiedIsOneOfZero)
{
    for (const QVariant &emptied : {QVariant(), QVariant(QString())}) {
        SCOPED_TRACE(emptied.isNull() ? "null" : "empty text");
        const qint64 k = partner(QStringLiteral("K%1").arg(m_source + 20));
        const qint64 first = item(k, 0, 100);
        item(k, 0, 200);
        const qint64 cash = account();
        auto f = open<BillForm>("TForm_AC_Cash", {{"cashFormKind", 0}});
        ASSERT_TRUE(f);
        f->setChosen("companyid", k, "K");
        f->setChosen("chargeaccountid", cash, "现金");
        setText(*f, "aramount", "100");
        tickAll();
        trigger(f.get(), "addRows");
        RowSet &rows = f->detail().rows();
        ASSERT_EQ(rows.rowCount(), 2);
        f->detail().grid()->view()->setFocus();
        for (int r : {0, 1}) {
            rows.setValue(r, u"amount", emptied);
            f->postRow(r);
        }
        h.clear();
        EXPECT_FALSE(f->save(false));
        EXPECT_EQ(h.last(), QStringLiteral("收款金额与单据明细不符，请修改单据明细中的本次结算！"));
        EXPECT_EQ(rows.rowCount(), 2) << "the emptied items stay on the bill";

        rows.setValue(0, u"amount", QStringLiteral("100"));
        server->exec("update aa_chargeaccount set useflag = 1 where chargeaccountid = ?", {cash});
        h.clear();
        EXPECT_FALSE(f->save(false));
        EXPECT_EQ(h.last(), QStringLiteral("结算账户【现金】已停用！"));
        EXPECT_EQ(rows.rowCount(), 2) << "the refused bill gives the emptied item back";

        server->exec("update aa_chargeaccount set useflag = 0 where chargeaccountid = ?", {cash});
        h.clear();
        EXPECT_TRUE(f->save(false)) << h.texts().join('|').toStdString();
        EXPECT_EQ(count("select count(*) from ac_cashdetail d join ac_cash c on c.cashid = d.cashid "
                        "where c.companyid = ?",
                        {k}),
                  1);
        EXPECT_EQ(count("select count(*) from ac_cashdetail where counteractid = ? and amount = 100", {first}), 1);
    }
}

// As a child window of a 1024 x 768 screen's main window (1024 x 668), the offsetting
// form's header takes less height than its two item grids, and the captions of the
// partner, the amount and the account are red.
TEST_P(CashForms, TheOffsettingHeaderLeavesItsItemGridsTheRoom)
{
    auto f = open<QDialog>("TForm_AC_Counteract_hedging");
    ASSERT_TRUE(f);
    f->resize(1024, 668);
    QCoreApplication::processEvents();
    const auto top = [&f](const char *name) {
        const auto *w = f->findChild<QWidget *>(name);
        return w ? w->mapTo(f.get(), QPoint(0, 0)).y() : -1;
    };
    const auto *remark = f->findChild<QWidget *>("Edit2");
    ASSERT_TRUE(remark);
    const int header = top("Edit2") + remark->height() - top("DateTimePicker1");
    const auto *receivables = f->findChild<QWidget *>("DBGridEh2");
    const auto *payables = f->findChild<QWidget *>("DBGridEh3");
    ASSERT_TRUE(receivables && payables);
    EXPECT_LT(header, receivables->height() + payables->height());
    EXPECT_LE(top("DBGridEh3") + payables->height(), f->height());
    QStringList red;
    for (QLabel *l : f->findChildren<QLabel *>()) {
        l->ensurePolished();
        if (l->palette().color(QPalette::WindowText) == QColor(Qt::red))
            red << l->text();
    }
    red.sort();
    EXPECT_EQ(red, QStringList({"对冲金额：", "往来单位：", "结算账户："}));
}

// An offsetting refused keeps the items picked on both sides, whatever check refused it.
TEST_P(CashForms, ARefusedOffsettingKeepsItsRows)
{
    const qint64 k = partner("K7");
    item(k, 0, 300);
    item(k, 1, 150);
    const qint64 cash = account();
    auto f = open<QDialog>("TForm_AC_Counteract_hedging");
    ASSERT_TRUE(f);
    auto *company = f->findChild<vendrel::client::frames::PickerCombo *>("BoxCompany");
    auto *acct = f->findChild<vendrel::client::frames::PickerCombo *>("BoxChargeaccount");
    auto *amount = f->findChild<QLineEdit *>("Edit3");
    ASSERT_TRUE(company && acct && amount);
    company->setChosen(k, "K7");
    for (const char *add : {"SpeedButton1", "SpeedButton3"}) {
        tickAll();
        f->findChild<QPushButton *>(add)->click();
    }
    auto *receivables = f->findChild<vendrel::client::frames::DetailGrid *>("DBGridEh2");
    auto *payables = f->findChild<vendrel::client::frames::DetailGrid *>("DBGridEh3");
    ASSERT_TRUE(receivables && payables);
    struct Step {
        std::function<void()> fill;
        const char *message;
    };
    const Step steps[] = {
        {[] {}, "结算账户不能为空，请重新选择！"},
        {[&] { acct->setChosen(cash, "现金"); }, "对冲金额必须大于0！"},
        {[&] { amount->setText("150"); }, "对冲金额与单据明细不符，请修改应收明细中的本次结算！"},
        {[&] { receivables->rows().setValue(0, u"amount", QStringLiteral("150")); },
         "对冲金额与单据明细不符，请修改应付明细中的本次结算！"},
    };
    auto *save = f->findChild<QPushButton *>("BitBtn1");
    for (const Step &s : steps) {
        s.fill();
        h.clear();
        save->click();
        EXPECT_EQ(h.last(), QString::fromUtf8(s.message));
        EXPECT_EQ(receivables->rows().rowCount(), 1) << s.message;
        EXPECT_EQ(payables->rows().rowCount(), 1) << s.message;
    }
    EXPECT_EQ(count("select count(*) from ac_cash"), 0);

    // A second receivable still at 0 passes the form's checks and is not sent; the account
    // stopped meanwhile, the server refuses, and the bill keeps that item where it stood.
    item(k, 0, 80);
    tickAll();
    f->findChild<QPushButton *>("SpeedButton1")->click();
    ASSERT_EQ(receivables->rows().rowCount(), 2);
    payables->rows().setValue(0, u"amount", QStringLiteral("150"));
    server->exec("update aa_chargeaccount set useflag = 1 where chargeaccountid = ?", {cash});
    h.clear();
    save->click();
    EXPECT_EQ(h.last(), QStringLiteral("结算账户【现金】已停用！"));
    EXPECT_EQ(count("select count(*) from ac_cash"), 0);
    ASSERT_EQ(receivables->rows().rowCount(), 2) << "the refused offsetting keeps the item not yet given an amount";
    EXPECT_DOUBLE_EQ(receivables->rows().value(1, u"by_shouldamount").toDouble(), 80);
    EXPECT_DOUBLE_EQ(receivables->rows().value(1, u"amount").toDouble(), 0);
    EXPECT_EQ(payables->rows().rowCount(), 1);

    // Saved, the offsetting sends the rows that settle something and forgets the rest.
    server->exec("update aa_chargeaccount set useflag = 0 where chargeaccountid = ?", {cash});
    h.clear();
    save->click();
    EXPECT_EQ(h.last(), QStringLiteral("保存成功！"));
    EXPECT_EQ(count("select count(*) from ac_cashdetail"), 2);
    EXPECT_EQ(count("select count(*) from ac_cashdetail where amount = 150"), 2);
    EXPECT_EQ(receivables->rows().rowCount(), 0) << "a new offsetting";
}

// An item another clerk settled after it was picked: the offsetting's 保存新增 is refused
// by the server with nothing saved, and the form keeps its rows and amounts.
TEST_P(CashForms, AnItemSettledElsewhereSincePickedIsRefusedAtTheSave)
{
    const qint64 k = partner("K8");
    const qint64 receivable = item(k, 0, 300);
    item(k, 1, 300);
    const qint64 cash = account();
    auto f = open<QDialog>("TForm_AC_Counteract_hedging");
    ASSERT_TRUE(f);
    auto *company = f->findChild<PickerCombo *>("BoxCompany");
    auto *acct = f->findChild<PickerCombo *>("BoxChargeaccount");
    auto *amount = f->findChild<QLineEdit *>("Edit3");
    ASSERT_TRUE(company && acct && amount);
    company->setChosen(k, "K8");
    acct->setChosen(cash, "现金");
    for (const char *add : {"SpeedButton1", "SpeedButton3"}) {
        tickAll();
        f->findChild<QPushButton *>(add)->click();
    }
    f->findChild<QPushButton *>("BitBtn5")->click();
    ASSERT_EQ(amount->text(), QStringLiteral("300"));
    // Another clerk's receipt settled 200 of the receivable meanwhile.
    server->exec("update ac_counteract set referamount = 200 where counteractid = ?", {receivable});
    h.clear();
    f->findChild<QPushButton *>("BitBtn1")->click();
    EXPECT_EQ(h.last(), QStringLiteral("本次结算金额超过未结金额！"));
    EXPECT_EQ(count("select count(*) from ac_cash"), 0);
    auto *receivables = f->findChild<vendrel::client::frames::DetailGrid *>("DBGridEh2");
    auto *payables = f->findChild<vendrel::client::frames::DetailGrid *>("DBGridEh3");
    ASSERT_TRUE(receivables && payables);
    ASSERT_EQ(receivables->rows().rowCount(), 1);
    EXPECT_DOUBLE_EQ(receivables->rows().value(0, u"amount").toDouble(), 300);
    ASSERT_EQ(payables->rows().rowCount(), 1);
    EXPECT_DOUBLE_EQ(payables->rows().value(0, u"amount").toDouble(), 300);
}

// The partner boxes of the receipt and the offsetting find a partner by his address and
// by his name run together with his telephone, as by his name; a stopped one never.
TEST_P(CashForms, ThePartnerBoxesSearchAddressAndTelephones)
{
    const qint64 k = add("insert into aa_company (tablecode, name, adr, phone, customer) values "
                         "('P8', 'K8', 'Riverside 7', '1380013', 1)",
                         {}, "companyid");
    add("insert into aa_company (tablecode, name, adr, useflag, customer) values ('P9', 'K9', 'Riverside 9', 1, 1)", {},
        "companyid");
    auto receipt = open<BillForm>("TForm_AC_Cash", {{"cashFormKind", 0}});
    auto offsetting = open<QDialog>("TForm_AC_Counteract_hedging");
    ASSERT_TRUE(receipt && offsetting);
    for (QWidget *form : {static_cast<QWidget *>(receipt.get()), static_cast<QWidget *>(offsetting.get())}) {
        auto *box = form->findChild<PickerCombo *>(form == receipt.get() ? "companyid" : "BoxCompany");
        ASSERT_NE(box, nullptr) << form->objectName().toStdString();
        box->setSearchDelay(0);
        for (const char *typed : {"Riverside", "K81380"}) {
            box->setFocus();
            box->lineEdit()->clear();
            QTest::keyClicks(box->lineEdit(), typed);
            const QStringList found{QString::number(k)};
            EXPECT_TRUE(QTest::qWaitFor([&] { return column(box->rows(), "companyid") == found; }, 5000)) << typed;
            EXPECT_EQ(column(box->rows(), "companyid"), found) << typed;
        }
    }
}

// A rebate entered on the entry form, then changed in its editor: the partner stays
// (its box is locked), the kind box follows the side, amounts are normalised on
// leaving; a view-only editor changes nothing.
// A transfer between two accounts (its receipt of type 6 and payment of type 7) is
// changed and audited in the cash bill editor: no partner and no rows asked for, its
// detail locked.
TEST_P(CashForms, ATransferIsChangedAndAuditedInTheCashBillEditor)
{
    const qint64 out = account(), in = account();
    const qint64 receipt = add("insert into ac_cash (billcode, billtype, chargetype, billdate, aramount, factaramount, "
                               "chargeaccountid, billstate, opid) values ('ZZ1', 0, 6, '2026-03-02', 80, 80, ?, 0, 1)",
                               {in}, "cashid");
    const qint64 payment =
        add("insert into ac_cash (billcode, billtype, chargetype, billdate, apamount, factapamount, "
            "chargeaccountid, billstate, opid, pairid) values ('ZZ2', 1, 7, '2026-03-02', 80, 80, ?, "
            "0, 1, ?)",
            {out, receipt}, "cashid");
    server->exec("update ac_cash set pairid = ? where cashid = ?", {payment, receipt});
    auto e = open<BillForm>("TForm_AC_Cash_Edit1", {{"cashid", receipt}, {"billstate", 0}});
    ASSERT_TRUE(e);
    EXPECT_FALSE(e->command("addRows")->isEnabled());
    setText(*e, "remark", "月底");
    h.clear();
    EXPECT_TRUE(e->save(true)) << h.texts().join('|').toStdString();
    EXPECT_EQ(count("select count(*) from ac_cash where billstate = 1 and cashid in (?, ?)", {receipt, payment}), 2);
    EXPECT_EQ(count("select count(*) from ac_cash where cashid = ? and remark = '月底'", {receipt}), 1);
}

// A saved receipt keeps its type and partner in its editor: both boxes are locked, so the
// clerk cannot empty the rows by switching to 预收款 and then meet a refused save; the rows
// and amounts are changed and saved as before.
TEST_P(CashForms, TheCashBillEditorKeepsTheTypeAndPartnerOfTheBill)
{
    const qint64 k = partner("K9");
    item(k, 0, 100);
    item(k, 0, 60);
    const qint64 cash = account();
    auto f = open<BillForm>("TForm_AC_Cash", {{"cashFormKind", 0}});
    ASSERT_TRUE(f);
    auto *entryType = f->findChild<QComboBox *>("chargetype");
    ASSERT_NE(entryType, nullptr);
    EXPECT_TRUE(entryType->isEnabled()) << "a new bill chooses its type";
    f->setChosen("companyid", k, "K9");
    tickAll();
    trigger(f.get(), "addRows");
    f->findChild<QPushButton *>("BitBtn5")->click();
    f->setChosen("chargeaccountid", cash, "现金");
    ASSERT_TRUE(f->save(false)) << h.texts().join('|').toStdString();
    EXPECT_TRUE(entryType->isEnabled()) << "the next new bill chooses its type again";
    const qint64 id = server->scalar("select cashid from ac_cash").toLongLong();

    auto e = open<BillForm>("TForm_AC_Cash_Edit1", {{"cashid", id}, {"billstate", 0}});
    ASSERT_TRUE(e);
    EXPECT_EQ(e->windowTitle(), QStringLiteral("修改单据"));
    ASSERT_NE(e->findChild<QLabel *>("Label25"), nullptr);
    EXPECT_EQ(e->findChild<QLabel *>("Label25")->text(), QStringLiteral("收款开单")) << "the editor names the bill";
    auto *type = e->findChild<QComboBox *>("chargetype");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->currentText(), QStringLiteral("应收款"));
    EXPECT_FALSE(type->isEnabled());
    EXPECT_FALSE(e->control("companyid")->isEnabled());
    RowSet &rows = e->detail().rows();
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_TRUE(e->command("addRows")->isEnabled());
    rows.setValue(1, u"amount", QStringLiteral("40"));
    EXPECT_TRUE(e->postRow(1));
    setText(*e, "aramount", "140");
    h.clear();
    EXPECT_TRUE(e->save(false)) << h.texts().join('|').toStdString();
    EXPECT_EQ(count("select count(*) from ac_cash where cashid = ? and chargetype = 0 and aramount = 140", {id}), 1);
    EXPECT_EQ(count("select count(*) from ac_cashdetail where cashid = ? and amount = 40", {id}), 1);
}

// Enter where no field takes it (the print check box) presses no button of the receipt
// or its editor: 自动分配 was the window's default button, so Enter settled the rows and
// a second Enter cleared them and the amounts.
TEST_P(CashForms, EnterOnTheCashFormsPressesNoButton)
{
    const qint64 k = partner("K10");
    item(k, 0, 100);
    const qint64 cash = account();
    auto f = open<BillForm>("TForm_AC_Cash", {{"cashFormKind", 0}});
    ASSERT_TRUE(f);
    f->findChild<QLineEdit *>("remark")->setFocus(); // the partner is set, not picked in its box
    f->setChosen("companyid", k, "K10");
    tickAll();
    trigger(f.get(), "addRows");
    RowSet &rows = f->detail().rows();
    ASSERT_EQ(rows.rowCount(), 1);
    auto *print = f->findChild<QCheckBox *>("printBox");
    ASSERT_NE(print, nullptr);
    print->setFocus();
    QTest::keyClick(print, Qt::Key_Return);
    EXPECT_EQ(f->findChild<QPushButton *>("BitBtn5")->text(), QStringLiteral("自动分配"));
    EXPECT_EQ(column(rows, "amount"), QStringList{"0"});
    EXPECT_EQ(f->value("aramount"), QStringLiteral("0"));

    rows.setValue(0, u"amount", QStringLiteral("100"));
    setText(*f, "aramount", "100");
    f->setChosen("chargeaccountid", cash, "现金");
    ASSERT_TRUE(f->save(false)) << h.texts().join('|').toStdString();
    auto e = open<BillForm>("TForm_AC_Cash_Edit1",
                            {{"cashid", server->scalar("select cashid from ac_cash")}, {"billstate", 0}});
    ASSERT_TRUE(e);
    for (const QPushButton *b : e->findChildren<QPushButton *>())
        EXPECT_FALSE(b->isDefault()) << b->objectName().toStdString();
}

// The rows of a receipt come from the picker only, by the grid's popup as by the button:
// its 新增明细 opens the picker and Insert types in no row (both added an empty row);
// 删除明细 and 全部删除 ask first, and 业务明细 follows.
TEST_P(CashForms, TheRowsPopupOfAReceiptTakesItsRowsFromThePicker)
{
    const qint64 k = partner("K11");
    item(k, 0, 100);
    item(k, 0, 200);
    auto f = open<BillForm>("TForm_AC_Cash", {{"cashFormKind", 0}});
    ASSERT_TRUE(f);
    f->findChild<QLineEdit *>("remark")->setFocus(); // the partner is set, not picked in its box
    f->setChosen("companyid", k, "K11");
    auto *menu = f->detail().findChild<QMenu *>("ac_cashdetailPopup");
    ASSERT_NE(menu, nullptr);
    QStringList items;
    for (const QAction *a : menu->actions())
        if (!a->isSeparator())
            items << a->text();
    EXPECT_EQ(items, (QStringList{"新增明细", "删除明细", "全部删除", "业务明细"}));
    RowSet &rows = f->detail().rows();
    tickAll();
    menu->findChild<QAction *>("addRow")->trigger();
    ASSERT_EQ(column(rows, "counteractid").size(), 2);
    EXPECT_FALSE(column(rows, "counteractid").contains(QString())) << "every row names its item";

    QTableView *view = f->detail().grid()->view();
    view->setFocus();
    view->setCurrentIndex(view->model()->index(1, 0));
    QTest::keyClick(view, Qt::Key_Insert);
    EXPECT_EQ(rows.rowCount(), 2) << "Insert types in no row";

    h.answers.push_back(QMessageBox::No);
    menu->findChild<QAction *>("deleteRow")->trigger();
    EXPECT_EQ(h.last(), QStringLiteral("是否确定删除数据？"));
    EXPECT_EQ(rows.rowCount(), 2);
    h.answers.push_back(QMessageBox::Yes);
    menu->findChild<QAction *>("deleteAllRows")->trigger();
    EXPECT_EQ(h.last(), QStringLiteral("是否确定删除所有数据？"));
    EXPECT_TRUE(rows.isEmpty());
}

// Each side of an offsetting takes its rows from the picker only, by its popup too, and
// Insert types in no row there either.
TEST_P(CashForms, TheRowsPopupsOfAnOffsettingTakeTheirRowsFromThePicker)
{
    const qint64 k = partner("K12");
    item(k, 0, 300);
    item(k, 1, 150);
    auto f = open<QDialog>("TForm_AC_Counteract_hedging");
    ASSERT_TRUE(f);
    f->findChild<PickerCombo *>("BoxCompany")->setChosen(k, "K12");
    for (const char *side : {"DBGridEh2", "DBGridEh3"}) {
        SCOPED_TRACE(side);
        auto *grid = f->findChild<vendrel::client::frames::DetailGrid *>(side);
        ASSERT_NE(grid, nullptr);
        auto *menu = grid->findChild<QMenu *>("ac_cashdetailPopup");
        ASSERT_NE(menu, nullptr);
        QStringList items;
        for (const QAction *a : menu->actions())
            if (!a->isSeparator())
                items << a->text();
        EXPECT_EQ(items, (QStringList{"新增明细", "删除明细", "全部删除", "业务明细"}));
        tickAll();
        menu->findChild<QAction *>("addRow")->trigger();
        EXPECT_EQ(column(grid->rows(), "counteractid").size(), 1);
        EXPECT_FALSE(column(grid->rows(), "counteractid").contains(QString()));
        QTableView *view = grid->grid()->view();
        view->setFocus();
        view->setCurrentIndex(view->model()->index(0, 0));
        QTest::keyClick(view, Qt::Key_Insert);
        EXPECT_EQ(grid->rows().rowCount(), 1) << "Insert types in no row";
    }
}

// 新增明细 and 保存新增 of the offsetting and 保存新增 of the transfer (their keys leave the
// focus in the box) settle a name typed and not picked as leaving the box does: the box
// emptied and the action refused there, no items listed and nothing written.
TEST_P(CashForms, TheOffsettingAndTheTransferSettleATypedNameBeforeReadingIt)
{
    const qint64 k = partner("K9");
    item(k, 0, 300);
    account();
    const struct {
        const char *form, *box, *typed, *button, *message;
    } cases[] = {
        {"TForm_AC_Counteract_hedging", "BoxCompany", "K9", "SpeedButton1", "请先选择往来单位！"},
        {"TForm_AC_Counteract_hedging", "BoxCompany", "K9", "BitBtn1", "往来单位不能为空，请重新选择！"},
        {"TForm_AC_Bankmove", "BoxOutChargeaccount", "现金", "BitBtn1", "付款账户不能为空，请重新选择！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.form) + " " + c.button);
        auto f = open<QDialog>(c.form);
        ASSERT_TRUE(f);
        auto *box = f->findChild<PickerCombo *>(c.box);
        typeUnpicked(box, QString::fromUtf8(c.typed));
        h.clear();
        press(f.get(), c.button);
        EXPECT_EQ(h.texts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(box->currentText(), QString()) << "a name shown with no choice";
        EXPECT_TRUE(focusIn(f.get(), box));
    }
    EXPECT_EQ(count("select count(*) from ac_cash"), 0);
}

// 新增明细 lists the partner's open items while its key leaves the focus in the box: a
// partner typed over the chosen one and not picked is offered as a new one before the
// items picker runs, on a receipt and a payment alike.
TEST_P(CashForms, AddingRowsSettlesATypedPartnerFirst)
{
    const qint64 k = partner("K1");
    item(k, 0, 100);
    item(k, 1, 100);
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind);
        auto f = open<BillForm>("TForm_AC_Cash", {{"cashFormKind", kind}});
        ASSERT_TRUE(f);
        f->setChosen("companyid", k, "K1");
        expectTypedNameSettledFirst(*f, h, "companyid", "K2", "addRows", {"该单位资料不存在，是否新增？"});
        EXPECT_TRUE(f->detail().rows().isEmpty());
    }
}

// Enter in each field moves the focus to the one given.
void expectEnterChain(QWidget *form, std::initializer_list<std::pair<const char *, const char *>> steps)
{
    for (const auto &[from, to] : steps) {
        auto *w = form->findChild<QWidget *>(from);
        ASSERT_NE(w, nullptr) << from;
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Return);
        ASSERT_NE(form->focusWidget(), nullptr) << from;
        EXPECT_EQ(form->focusWidget()->objectName().toStdString(), to) << "Enter in " << from;
    }
}

// The salesman box of a form lists the chosen department's salesmen (张三 of 一部 only),
// all of them without one, and a picked salesman (王五) brings his department (二部); the
// focus goes on to the operator.
void expectSalesmanFollowsDepartment(QWidget *form, const TwoSalesmen &staff)
{
    const auto [first, second, zhang, wang] = staff;
    auto *department = form->findChild<PickerCombo *>("BoxDepartment");
    auto *salesman = form->findChild<PickerCombo *>("BoxSalesman");
    ASSERT_TRUE(department && salesman);
    department->setChosen(first, QStringLiteral("一部"));
    salesman->showPopup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return salesman->rows().rowCount() > 0; }, 10000));
    ASSERT_EQ(salesman->rows().rowCount(), 1);
    EXPECT_EQ(salesman->rows().value(0, QStringLiteral("staffid")).toLongLong(), zhang);
    salesman->hidePopup();
    department->setChosen(0, QString());
    salesman->setFocus();
    salesman->showPopup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return salesman->rows().rowCount() == 2; }, 10000));
    salesman->rows().setCurrentRow(salesman->rows().find(salesman->rows().fieldIndex(QStringLiteral("staffid")), wang));
    salesman->pick();
    ASSERT_EQ(salesman->chosenId(), wang);
    EXPECT_EQ(department->chosenId(), second);
    EXPECT_EQ(department->currentText(), QStringLiteral("二部"));
    ASSERT_NE(form->focusWidget(), nullptr);
    EXPECT_EQ(form->focusWidget()->objectName(), QStringLiteral("EditOP"));
}

// An account transfer names its salesman: both bills carry him and his department.
// Enter (and a pick) runs down the form from the date to the remark and back.
TEST_P(CashForms, ATransferCarriesItsSalesmanAndEnterRunsDownTheForm)
{
    const qint64 out = account(), in = account();
    const TwoSalesmen staff = twoSalesmen();
    auto f = open<QDialog>("TForm_AC_Bankmove");
    ASSERT_TRUE(f);
    auto *op = f->findChild<QLineEdit *>("EditOP");
    ASSERT_NE(op, nullptr);
    EXPECT_TRUE(op->isReadOnly());
    EXPECT_EQ(op->text(), vendrel::client::clientContext().op().name);
    expectEnterChain(f.get(), {{"DateTimePicker1", "BoxOutChargeaccount"}, {"BoxOutChargeaccount", "BoxInChargeaccount"},
                               {"BoxInChargeaccount", "Edit4"},            {"Edit4", "BoxChargetype"},
                               {"BoxChargetype", "BoxChargeitem"},         {"BoxChargeitem", "Edit8"},
                               {"Edit8", "Edit9"},                         {"Edit9", "BoxDepartment"},
                               {"BoxDepartment", "BoxSalesman"},           {"BoxSalesman", "EditOP"},
                               {"EditOP", "Edit2"},                        {"Edit2", "DateTimePicker1"},
                               {"Edit6", "BoxInChargeaccount"},            {"Edit7", "Edit4"}});
    expectSalesmanFollowsDepartment(f.get(), staff);

    f->findChild<PickerCombo *>("BoxOutChargeaccount")->setChosen(out, QStringLiteral("现金"));
    f->findChild<PickerCombo *>("BoxInChargeaccount")->setChosen(in, QStringLiteral("现金"));
    f->findChild<QLineEdit *>("Edit4")->setText(QStringLiteral("80"));
    h.clear();
    f->findChild<QPushButton *>("BitBtn2")->click();
    EXPECT_EQ(h.last(), QStringLiteral("审核成功！")) << h.texts().join('|').toStdString();
    EXPECT_EQ(count("select count(*) from ac_cash where billstate = 1 and salesmanid = ? and departmentid = ? and "
                    "((chargetype = 6 and chargeaccountid = ?) or (chargetype = 7 and chargeaccountid = ?))",
                    {staff.wang, staff.second, in, out}),
              2);
    EXPECT_EQ(f->findChild<PickerCombo *>("BoxSalesman")->chosenId(), 0) << "a new transfer starts without a salesman";
}

// An account transfer refused by the form (one account on both sides, an amount of 0 or
// below) or by the server (the paying account stopped meanwhile) keeps what was entered
// and writes nothing; saved with 审核, it moves the amount out of one account and into
// the other, its two bills audited together, and the form starts a new transfer.
TEST_P(CashForms, ATransferIsRefusedWholeOrMovesBothAccounts)
{
    const qint64 out = account(), in = account();
    auto f = open<QDialog>("TForm_AC_Bankmove");
    ASSERT_TRUE(f);
    auto *from = f->findChild<PickerCombo *>("BoxOutChargeaccount");
    auto *to = f->findChild<PickerCombo *>("BoxInChargeaccount");
    auto *amount = f->findChild<QLineEdit *>("Edit4");
    auto *audit = f->findChild<QPushButton *>("BitBtn2");
    ASSERT_TRUE(from && to && amount && audit);
    from->setChosen(out, QStringLiteral("现金"));
    to->setChosen(out, QStringLiteral("现金"));
    struct Step {
        std::function<void()> fill;
        const char *message;
    };
    const Step steps[] = {
        {[&] { amount->setText(QStringLiteral("80")); }, "付款账户与收款账户不能相同，请重新选择！"},
        {[&] {
             to->setChosen(in, QStringLiteral("银行"));
             amount->setText(QStringLiteral("0"));
         },
         "转账金额必须大于0！"},
        {[&] {
             amount->setText(QStringLiteral("-5"));
             emit amount->editingFinished();
         },
         "转账金额必须大于0！"},
        {[&] {
             amount->setText(QStringLiteral("80"));
             server->exec("update aa_chargeaccount set useflag = 1 where chargeaccountid = ?", {out});
         },
         "结算账户【现金】已停用！"},
    };
    for (const Step &s : steps) {
        s.fill();
        h.clear();
        audit->click();
        EXPECT_EQ(h.last(), QString::fromUtf8(s.message));
        EXPECT_EQ(count("select count(*) from ac_cash"), 0) << s.message;
    }
    EXPECT_EQ(from->chosenId(), out);
    EXPECT_EQ(to->chosenId(), in);
    EXPECT_EQ(amount->text(), QStringLiteral("80"));

    server->exec("update aa_chargeaccount set useflag = 0 where chargeaccountid = ?", {out});
    h.clear();
    audit->click();
    EXPECT_EQ(h.last(), QStringLiteral("审核成功！"));
    EXPECT_EQ(count("select count(*) from ac_cash where billstate = 1 and pairid > 0"), 2);
    EXPECT_DOUBLE_EQ(server->scalar("select amount from aa_chargeaccount where chargeaccountid = ?", {out}).toDouble(),
                     -80);
    EXPECT_DOUBLE_EQ(server->scalar("select amount from aa_chargeaccount where chargeaccountid = ?", {in}).toDouble(),
                     80);
    EXPECT_EQ(from->chosenId(), 0) << "a new transfer";
    EXPECT_EQ(amount->text(), QStringLiteral("0"));
}

// The balance beside each account box is that of the account picked in it: a pick shows
// it, and once the text is changed (nothing picked any more) it goes back to 0.
TEST_P(CashForms, ATransferShowsTheBalanceOfThePickedAccountsOnly)
{
    const qint64 out = account(), in = account();
    server->exec("update aa_chargeaccount set amount = 500 where chargeaccountid = ?", {out});
    server->exec("update aa_chargeaccount set amount = 20 where chargeaccountid = ?", {in});
    auto f = open<QDialog>("TForm_AC_Bankmove");
    ASSERT_TRUE(f);
    for (const auto &[boxName, balanceName, id, shown] : {std::tuple{"BoxOutChargeaccount", "Edit6", out, "500"},
                                                          std::tuple{"BoxInChargeaccount", "Edit7", in, "20"}}) {
        SCOPED_TRACE(boxName);
        auto *box = f->findChild<PickerCombo *>(boxName);
        auto *balance = f->findChild<QLineEdit *>(balanceName);
        ASSERT_TRUE(box && balance);
        box->setFocus();
        box->showPopup();
        ASSERT_TRUE(QTest::qWaitFor([&] { return box->rows().rowCount() == 2; }, 10000));
        box->rows().setCurrentRow(box->rows().find(box->rows().fieldIndex(QStringLiteral("chargeaccountid")), id));
        box->pick();
        ASSERT_EQ(box->chosenId(), id);
        EXPECT_EQ(balance->text(), QString::fromLatin1(shown));
        box->setFocus();
        box->lineEdit()->insert(QStringLiteral("行"));
        EXPECT_EQ(box->chosenId(), 0);
        EXPECT_EQ(balance->text(), QStringLiteral("0")) << "no account picked, no balance";
        box->hidePopup();
    }
}

// The offsetting's header: the salesman box follows the department as the transfer's,
// and Enter (and a pick) runs down it from the date to the remark and back.
TEST_P(CashForms, TheOffsettingSalesmanFollowsTheDepartmentAndEnterRunsDownTheHeader)
{
    const TwoSalesmen staff = twoSalesmen();
    const qint64 k = partner("K6");
    auto f = open<QDialog>("TForm_AC_Counteract_hedging");
    ASSERT_TRUE(f);
    expectEnterChain(f.get(), {{"DateTimePicker1", "BoxCompany"}, {"BoxCompany", "Edit3"},
                               {"Edit3", "BoxChargeaccount"},     {"BoxChargeaccount", "Edit9"},
                               {"Edit9", "BoxChargeitem"},        {"BoxChargeitem", "BoxDepartment"},
                               {"BoxDepartment", "BoxSalesman"},  {"BoxSalesman", "EditOP"},
                               {"EditOP", "Edit2"},               {"Edit2", "DateTimePicker1"},
                               {"Edit6", "Edit3"}});
    expectSalesmanFollowsDepartment(f.get(), staff);

    // A picked partner goes on to the offset amount.
    auto *company = f->findChild<PickerCombo *>("BoxCompany");
    company->setFocus();
    company->showPopup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return company->rows().rowCount() > 0; }, 10000));
    company->rows().setCurrentRow(company->rows().find(company->rows().fieldIndex(QStringLiteral("companyid")), k));
    company->pick();
    ASSERT_EQ(company->chosenId(), k);
    ASSERT_NE(f->focusWidget(), nullptr);
    EXPECT_EQ(f->focusWidget()->objectName(), QStringLiteral("Edit3"));
}

TEST_P(CashForms, ARebateIsEnteredAndChangedInItsEditor)
{
    const qint64 k = partner("K3");
    auto f = open<BillForm>("TForm_AC_Rebate");
    ASSERT_TRUE(f);
    auto *side = f->findChild<QComboBox *>("side");
    auto *kind = f->findChild<QComboBox *>("billtype");
    ASSERT_TRUE(side && kind);
    EXPECT_EQ(kind->count(), 7);
    side->setCurrentIndex(1);
    EXPECT_EQ(kind->currentText(), QStringLiteral("采购退货返利"));
    kind->setCurrentIndex(6);
    // A remark that is too long is only reported after the partner and the amounts.
    setText(*f, "remark", QString(51, QChar(0x4e2d)));
    h.clear();
    f->save(false);
    EXPECT_EQ(h.last(), QStringLiteral("往来单位不能为空，请重新选择！"));
    f->setChosen("companyid", k, "K3");
    setText(*f, "totalamount", "-3");
    EXPECT_EQ(f->value("totalamount"), QStringLiteral("0"));
    h.clear();
    f->save(false);
    EXPECT_EQ(h.last(), QStringLiteral("返利金额必须大于零，请重新输入"));
    setText(*f, "totalamount", "500");
    setText(*f, "payamount", "500.01");
    h.clear();
    f->save(false);
    EXPECT_EQ(h.last(), QStringLiteral("现结金额大于返利金额，请重新输入"));
    setText(*f, "payamount", "0");
    h.clear();
    f->save(false);
    EXPECT_EQ(h.last(), QStringLiteral("备注内容太长！"));
    setText(*f, "remark", QString());
    h.clear();
    EXPECT_TRUE(f->save(false)) << h.texts().join('|').toStdString();
    const qint64 id = count("select rebateid from ac_rebate where billtype = 13 and totalamount = 500");
    ASSERT_GT(id, 0);

    auto e = open<BillForm>("TForm_AC_Rebate_Edit1", {{"rebateid", id}, {"billstate", 0}});
    ASSERT_TRUE(e);
    EXPECT_FALSE(e->control("companyid")->isEnabled());
    EXPECT_EQ(e->findChild<QComboBox *>("billtype")->currentText(), QStringLiteral("其它应付返利"));
    setText(*e, "totalamount", "450");
    h.clear();
    EXPECT_TRUE(e->save(false)) << h.texts().join('|').toStdString();
    EXPECT_TRUE(e->property("Changed").toBool());
    EXPECT_EQ(count("select count(*) from ac_rebate where rebateid = ? and totalamount = 450 and companyid = ?", {id, k}), 1);

    auto viewer = open<BillForm>("TForm_AC_Rebate_Edit1", {{"rebateid", id}, {"billstate", 1}, {"viewOnly", 1}});
    ASSERT_TRUE(viewer);
    setText(*viewer, "totalamount", "1");
    EXPECT_FALSE(viewer->save(false));
    EXPECT_EQ(count("select totalamount from ac_rebate where rebateid = ?", {id}), 450);
}

// A new rebate bill, after a save or on 新单(&N), keeps the side and the kind of the last
// one; a save the server refuses leaves the clerk at the rebate amount.
TEST_P(CashForms, ARebateKeepsItsSideAndKindForTheNextBill)
{
    const qint64 k = partner("K10");
    auto f = open<BillForm>("TForm_AC_Rebate");
    ASSERT_TRUE(f);
    auto *side = f->findChild<QComboBox *>("side");
    auto *kind = f->findChild<QComboBox *>("billtype");
    ASSERT_TRUE(side && kind);
    side->setCurrentIndex(1);
    kind->setCurrentIndex(2); // 安装回访罚款
    f->setChosen("companyid", k, "K10");
    setText(*f, "totalamount", "300");
    setText(*f, "payamount", "100"); // a cash part needs a settlement method
    h.clear();
    f->findChild<QLineEdit *>("remark")->setFocus();
    EXPECT_FALSE(f->save(false));
    EXPECT_EQ(h.last(), QStringLiteral("现结金额需指定结算方式！"));
    EXPECT_TRUE(focusIn(f.get(), f->findChild<QLineEdit *>("totalamount")));

    setText(*f, "payamount", "0");
    h.clear();
    ASSERT_TRUE(f->save(false)) << h.texts().join('|').toStdString();
    EXPECT_EQ(count("select count(*) from ac_rebate where billtype = 9 and totalamount = 300"), 1);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(side->currentIndex(), 1) << round;
        EXPECT_EQ(kind->currentText(), QStringLiteral("安装回访罚款")) << round;
        EXPECT_EQ(f->value("billtype"), QStringLiteral("9")) << round;
        EXPECT_EQ(f->picker("companyid")->chosenId(), 0) << "a new bill";
        trigger(f.get(), "newBill");
    }
}

// A partner picked from its list brings its invoice kind, settlement method, department
// and salesman into the boxes each form has for them (the offsetting only the last two);
// leaving the partner's box afterwards keeps what the clerk chose since.
TEST_P(CashForms, APickedPartnerProposesItsKindsDepartmentAndSalesman)
{
    const qint64 dept = add("insert into aa_department (name) values ('二部')", {}, "departmentid");
    const qint64 man = add("insert into aa_staff (tablecode, name, departmentid, salesman) values ('S7', '王五', ?, 1)",
                           {dept}, "staffid");
    const qint64 invoice = add("insert into aa_invoice (name) values ('普通发票')", {}, "invoiceid");
    const qint64 method = add("insert into aa_chargetype (name) values ('转账')", {}, "chargetypeid");
    const qint64 k = add("insert into aa_company (tablecode, name, customer, provider, invoiceid, chargetypeid, "
                         "departmentid, salesmanid) values ('K5', 'K5', 1, 1, ?, ?, ?, ?)",
                         {invoice, method, dept, man}, "companyid");
    const auto pickPartner = [&](PickerCombo *box) {
        ASSERT_NE(box, nullptr);
        box->showPopup();
        ASSERT_TRUE(QTest::qWaitFor([&] { return box->rows().rowCount() > 0; }, 10000));
        box->rows().setCurrentRow(box->rows().find(box->rows().fieldIndex(QStringLiteral("companyid")), k));
        box->pick();
        ASSERT_EQ(box->chosenId(), k);
    };
    const struct {
        const char *form;
        int cashKind;
    } bills[] = {{"TForm_AC_Cash", 0}, {"TForm_AC_Cash", 1}, {"TForm_AC_Rebate", -1}};
    for (const auto &b : bills) {
        SCOPED_TRACE(std::string(b.form) + " " + std::to_string(b.cashKind));
        auto f = open<BillForm>(b.form, b.cashKind >= 0 ? QVariantMap{{"cashFormKind", b.cashKind}} : QVariantMap());
        ASSERT_TRUE(f);
        pickPartner(f->picker("companyid"));
        const std::pair<const char *, QString> proposed[] = {
            {"invoiceid", "普通发票"}, {"chargetypeid", "转账"}, {"departmentid", "二部"}, {"salesmanid", "王五"}};
        for (const auto &[field, text] : proposed) {
            SCOPED_TRACE(field);
            ASSERT_NE(f->picker(field), nullptr);
            EXPECT_EQ(f->picker(field)->currentText(), text);
        }
        EXPECT_EQ(f->picker("invoiceid")->chosenId(), invoice);
        EXPECT_EQ(f->picker("chargetypeid")->chosenId(), method);
        EXPECT_EQ(f->picker("departmentid")->chosenId(), dept);
        EXPECT_EQ(f->picker("salesmanid")->chosenId(), man);
        f->setChosen("salesmanid", 0, QString());
        emit f->picker("companyid")->lineEdit()->editingFinished();
        EXPECT_EQ(f->picker("salesmanid")->chosenId(), 0) << "the same partner proposes nothing again";
    }

    auto o = open<QDialog>("TForm_AC_Counteract_hedging");
    ASSERT_TRUE(o);
    pickPartner(o->findChild<PickerCombo *>("BoxCompany"));
    EXPECT_EQ(o->findChild<PickerCombo *>("BoxDepartment")->chosenId(), dept);
    EXPECT_EQ(o->findChild<PickerCombo *>("BoxDepartment")->currentText(), QStringLiteral("二部"));
    EXPECT_EQ(o->findChild<PickerCombo *>("BoxSalesman")->chosenId(), man);
    EXPECT_EQ(o->findChild<PickerCombo *>("BoxSalesman")->currentText(), QStringLiteral("王五"));
}

// An offsetting of 300/200 against 150/400: 自动分配 offsets 500 and the save makes two
// hedged bills, listed only when the offset bills are asked for.
TEST_P(CashForms, AnOffsettingAllocatesAndSavesBothBills)
{
    const qint64 k = partner("K4");
    item(k, 0, 300);
    item(k, 0, 200);
    item(k, 1, 150);
    item(k, 1, 400);
    const qint64 cash = account();
    auto f = open<QDialog>("TForm_AC_Counteract_hedging");
    ASSERT_TRUE(f);
    auto *company = f->findChild<vendrel::client::frames::PickerCombo *>("BoxCompany");
    auto *acct = f->findChild<vendrel::client::frames::PickerCombo *>("BoxChargeaccount");
    ASSERT_TRUE(company && acct);
    company->setChosen(k, "K4");
    acct->setChosen(cash, "现金");
    auto *save = f->findChild<QPushButton *>("BitBtn1");
    h.clear();
    save->click();
    EXPECT_EQ(h.last(), QStringLiteral("对冲金额必须大于0！"));
    for (const char *add : {"SpeedButton1", "SpeedButton3"}) {
        tickAll();
        f->findChild<QPushButton *>(add)->click();
    }
    f->findChild<QPushButton *>("BitBtn5")->click();
    EXPECT_EQ(f->findChild<QLineEdit *>("Edit3")->text(), QStringLiteral("500"));
    h.clear();
    save->click();
    EXPECT_EQ(h.last(), QStringLiteral("保存成功！")) << h.texts().join('|').toStdString();
    EXPECT_EQ(count("select count(*) from ac_cash where hedgingflag = 1 and companyid = ?", {k}), 2);
    EXPECT_EQ(count("select count(*) from ac_cashdetail"), 4);
    EXPECT_EQ(f->findChild<QPushButton *>("BitBtn5")->text(), QStringLiteral("自动分配"));

    // The list leaves offset bills out; the advanced search lists them when asked.
    auto list = open<PagedList>("TForm_AC_Cash_Query1");
    ASSERT_TRUE(list);
    auto *period = list->findChild<QComboBox *>("ComboBox2");
    period->setCurrentIndex(4);
    emit period->activated(4);
    EXPECT_TRUE(list->rows().isEmpty());
    for (const bool offsetBills : {false, true}) {
        h.drivers.push_back([offsetBills](QDialog *d) {
            d->findChild<QCheckBox *>("CheckBox10")->setChecked(offsetBills);
            d->findChild<QCheckBox *>("CheckBox1")->setChecked(false); // any bill date
            d->findChild<QCheckBox *>("CheckBox7")->setChecked(true);
            d->findChild<QLineEdit *>("Edit1")->setText(QStringLiteral("K4"));
            d->findChild<QPushButton *>("BitBtn2")->click();
            return d->result();
        });
        list->findChild<QPushButton *>("SpeedButton4")->click();
        EXPECT_EQ(list->rows().rowCount(), offsetBills ? 2 : 0) << list->listCondition().toStdString();
    }
}

// An offsetting or a transfer audited while its answer is lost after the server wrote
// it, its remark changed before it is audited again: the same save, refused, and one
// pair stands, its items settled and its accounts moved once. 新单 after another lost
// answer begins a pair of its own, which is saved.
TEST_P(CashForms, APairChangedAfterItsAuditsAnswerWasLostIsNotWrittenTwice)
{
    const qint64 k = partner("K5");
    const qint64 receivable = item(k, 0, 300), payable = item(k, 1, 400);
    const qint64 cash = account(), bank = account();
    struct Case {
        const char *form;
        std::function<void(QDialog *)> fill;
        QString pairs;  // the audited bills of the form's kind
        QString figure; // what the pairs moved
        double perPair; // of it, by each pair
    };
    const Case cases[] = {
        {"TForm_AC_Counteract_hedging",
         [&](QDialog *f) {
             f->findChild<PickerCombo *>("BoxCompany")->setChosen(k, "K5");
             f->findChild<PickerCombo *>("BoxChargeaccount")->setChosen(cash, "现金");
             for (const char *add : {"SpeedButton1", "SpeedButton3"}) {
                 tickAll();
                 f->findChild<QPushButton *>(add)->click();
             }
             for (const char *grid : {"DBGridEh2", "DBGridEh3"})
                 f->findChild<vendrel::client::frames::DetailGrid *>(grid)->rows().setValue(0, u"amount",
                                                                                            QStringLiteral("100"));
             f->findChild<QLineEdit *>("Edit3")->setText(QStringLiteral("100"));
         },
         "select count(*) from ac_cash where hedgingflag = 1 and billstate = 1",
         "select sum(referamount) from ac_counteract", 200},
        {"TForm_AC_Bankmove",
         [&](QDialog *f) {
             f->findChild<PickerCombo *>("BoxOutChargeaccount")->setChosen(bank, QStringLiteral("银行"));
             f->findChild<PickerCombo *>("BoxInChargeaccount")->setChosen(cash, QStringLiteral("现金"));
             f->findChild<QLineEdit *>("Edit4")->setText(QStringLiteral("100"));
         },
         "select count(*) from ac_cash where chargetype in (6, 7) and billstate = 1",
         "select amount from aa_chargeaccount where chargeaccountid = " + QString::number(cash), 100},
    };
    frametest::AnswerLosingRelay relay(server->port());
    ASSERT_NE(relay.port(), 0);
    server->pointClientsAt(relay.port());
    const auto login = [&] { return server->loginAdministrator(*session); };
    ASSERT_TRUE(login());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.form);
        auto f = open<QDialog>(QString::fromLatin1(c.form));
        ASSERT_TRUE(f);
        auto audit = [&] {
            h.clear();
            f->findChild<QPushButton *>("BitBtn2")->click();
            return h.last();
        };
        auto auditLosingTheAnswer = [&] {
            const int before = relay.lost();
            relay.loseAnswerOf(vendrel::AC_EditBill);
            EXPECT_EQ(audit(), vendrel::client::lostAnswerText());
            EXPECT_EQ(relay.lost(), before + 1);
            EXPECT_TRUE(login());
        };
        auto moved = [&] { return server->scalar(c.figure).toDouble(); };
        const double figureBefore = moved();

        c.fill(f.get());
        auditLosingTheAnswer();
        f->findChild<QLineEdit *>("Edit2")->setText(QStringLiteral("再存一次"));
        EXPECT_EQ(audit(), QStringLiteral("该操作在连接中断前已经完成，请刷新后查看！"));
        EXPECT_EQ(count(c.pairs), 2);
        EXPECT_DOUBLE_EQ(moved(), figureBefore + c.perPair);
        EXPECT_EQ(count("select count(*) from ac_cash where remark = '再存一次'"), 0);

        f->findChild<QPushButton *>("BitBtn4")->click();
        c.fill(f.get());
        auditLosingTheAnswer();
        f->findChild<QPushButton *>("BitBtn4")->click();
        c.fill(f.get());
        f->findChild<QLineEdit *>("Edit2")->setText(QStringLiteral("另一对"));
        EXPECT_EQ(audit(), QStringLiteral("审核成功！"));
        EXPECT_EQ(count(c.pairs), 6);
        EXPECT_DOUBLE_EQ(moved(), figureBefore + 3 * c.perPair);
        f.reset();
    }
    EXPECT_EQ(count("select referamount from ac_counteract where counteractid = ?", {receivable}), 300);
    EXPECT_EQ(count("select referamount from ac_counteract where counteractid = ?", {payable}), 300);
    server->pointClientsAt(0);
}

// The cash list on the bill list frame: a search's condition is the mode's fragment, the
// period appended by the database's date and the offset bills left out, for every
// period; audit, un-audit and delete go by the row's own kind (a receipt and a
// payment); open bills in red, audited ones white when selected, offset bills green.
TEST_P(CashForms, TheCashListSearchesAndStepsEachBillByItsKind)
{
    const qint64 k = partner("K6");
    const qint64 cash = account();
    for (const int kind : {0, 1}) {
        auto f = open<BillForm>("TForm_AC_Cash", {{"cashFormKind", kind}});
        ASSERT_TRUE(f);
        f->findChild<QComboBox *>("chargetype")->setCurrentIndex(1); // an advance: no rows
        f->setChosen("companyid", k, "K6");
        setText(*f, kind == 0 ? "aramount" : "apamount", kind == 0 ? "60" : "80");
        f->setChosen("chargeaccountid", cash, "现金");
        h.clear();
        ASSERT_TRUE(f->save(false)) << h.texts().join('|').toStdString();
    }
    auto list = open<PagedList>("TForm_AC_Cash_Query1");
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->listCondition().endsWith(" and a.hedgingflag=0")) << list->listCondition().toStdString();
    auto *period = list->findChild<QComboBox *>("ComboBox2");
    ASSERT_NE(period, nullptr);
    struct Case {
        int period, mode;
        const char *typed;
    };
    const Case cases[] = {{0, 0, ""}, {1, 0, ""}, {2, 0, ""}, {3, 0, ""}, {4, 0, ""},
                          {4, 2, "O'Brien"}, {2, 0, "S_%"}, {4, 3, "12.50"}, {4, 15, "I1"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.period << "/" << c.mode << "/" << c.typed);
        period->setCurrentIndex(c.period);
        searchList(list.get(), c.mode, QString::fromUtf8(c.typed));
        QString refusal;
        const std::optional<QString> expected =
            vendrel::client::finance::cashSearchCondition(c.mode, QString::fromUtf8(c.typed), c.period, &refusal);
        ASSERT_TRUE(expected.has_value());
        EXPECT_EQ(list->listCondition(), *expected);
    }
    EXPECT_EQ(column(list->rows(), "billcode").size(), 0);
    searchList(list.get(), 2, "K6");
    RowSet &rows = list->rows();
    ASSERT_EQ(rows.rowCount(), 2);

    const auto painter = list->declaration().painter;
    using vendrel::client::frames::PaintedRowStyle;
    EXPECT_EQ(PaintedRowStyle::coloursOf(painter, rows, 0, false).text, QColor(Qt::red)) << "an open bill";
    EXPECT_EQ(PaintedRowStyle::coloursOf(painter, rows, 0, true).text, QColor(Qt::red));
    EXPECT_EQ(PaintedRowStyle::coloursOf(painter, rows, 1, false).background, vendrel::client::frames::listStripe());
    for (int r = 0; r < rows.rowCount(); ++r) {
        rows.setCurrentRow(r);
        const qint64 id = rows.fieldValue(u"cashid").toLongLong();
        SCOPED_TRACE(rows.fieldValue(u"billtype").toInt());
        h.answers.push_back(QMessageBox::Yes);
        trigger(list.get(), "audit");
        EXPECT_EQ(count("select billstate from ac_cash where cashid = ?", {id}), 1) << h.texts().join('|').toStdString();
        EXPECT_EQ(rows.fieldValue(u"billstate").toInt(), 1);
        EXPECT_EQ(PaintedRowStyle::coloursOf(painter, rows, r, true).text, QColor(Qt::white)) << "an audited bill";
        EXPECT_FALSE(enabled(list.get(), "audit"));
        EXPECT_FALSE(enabled(list.get(), "editBill"));
        h.answers.push_back(QMessageBox::Yes);
        trigger(list.get(), "unaudit");
        EXPECT_EQ(count("select billstate from ac_cash where cashid = ?", {id}), 0);
    }
    rows.setCurrentRow(1);
    const qint64 gone = rows.fieldValue(u"cashid").toLongLong();
    h.answers.push_back(QMessageBox::Yes);
    trigger(list.get(), "deleteBill");
    EXPECT_EQ(count("select count(*) from ac_cash where cashid = ?", {gone}), 0);
    EXPECT_EQ(rows.rowCount(), 1);

    rows.setValue(0, u"hedgingflag", 1);
    for (const bool selected : {false, true})
        EXPECT_EQ(PaintedRowStyle::coloursOf(painter, rows, 0, selected).background, QColor(0, 160, 0)) << selected;
    auto *legend = list->findChild<QWidget *>("Panel9");
    ASSERT_NE(legend, nullptr);
    EXPECT_NE(legend->findChild<QLabel *>(), nullptr);
}

// The open-item picker: the partner's open items of one side; a search adds the text
// over code, partner, dates, reference numbers and remark (an empty text lists all), the
// bill dates only when ticked (the last day whole); 刷新 repeats the last search; a
// double click after a cell click opens the item's source, after a title click nothing.
TEST_P(CashForms, ThePickerSearchesTheOpenItemsAndOpensTheirSource)
{
    const qint64 k = partner("K5");
    item(k, 0, 100); // I1 of 2026-03-01
    const qint64 april = item(k, 0, 200);
    server->exec("update ac_counteract set billdate = '2026-04-15 10:30:00', warndate = '2026-05-02', "
                 "remark = 'O''Brien' where counteractid = ?",
                 {april});
    item(k, 1, 50);                          // a payable
    const qint64 settled = item(k, 0, 70);   // fully settled
    server->exec("update ac_counteract set referamount = 70 where counteractid = ?", {settled});
    const ClockStandsStill clock(QDate(2026, 4, 15));
    auto p = open<ChooserDialog>("TForm_AC_Counteract_Select1", {{"companyid", k}, {"billtype", 0}});
    ASSERT_TRUE(p);
    EXPECT_EQ(column(p->rows(), "billcode"), (QStringList{"I1", "I2"}));
    auto *from = p->findChild<QDateEdit *>("DateTimePicker1");
    auto *to = p->findChild<QDateEdit *>("DateTimePicker2");
    ASSERT_TRUE(from && to);
    EXPECT_EQ(from->date(), QDate(2026, 4, 1));
    EXPECT_EQ(to->date(), QDate(2026, 4, 15));
    EXPECT_FALSE(p->findChild<QCheckBox *>("CheckBox1")->isChecked());

    struct Case {
        const char *text;
        bool byDate;
        QStringList codes;
    };
    const Case cases[] = {
        {"I2", false, {"I2"}},       {"O'Brien", false, {"I2"}},     {"2026-03", false, {"I1"}},
        {"2026-05-02", false, {"I2"}}, {"K5", false, {"I1", "I2"}},  {"", false, {"I1", "I2"}},
        {"", true, {"I2"}},          {"%", false, {}},               {"I1", true, {}},
    };
    for (const Case &c : cases) {
        p->findChild<QLineEdit *>("Edit1")->setText(QString::fromUtf8(c.text));
        tick(p.get(), "CheckBox1", c.byDate);
        press(p.get(), "searchButton");
        EXPECT_EQ(column(p->rows(), "billcode"), c.codes) << c.text << " " << c.byDate;
    }
    p->findChild<QLineEdit *>("Edit1")->setText("I2");
    tick(p.get(), "CheckBox1", false);
    press(p.get(), "searchButton");
    p->findChild<QLineEdit *>("Edit1")->setText(QString());
    trigger(p.get(), "refresh");
    EXPECT_EQ(column(p->rows(), "billcode"), QStringList{"I2"}) << "刷新 repeats the last search";

    // The source of I2 (kind 11 on the receivable side) is the repair order viewer.
    QStringList opened;
    FormRegistry::registerForm("TForm_RP_Detail", [&](const FormRequest &r, QWidget *) -> QWidget * {
        opened << r.args.value("repairid").toString();
        auto *d = new QDialog;
        d->setObjectName(r.formClass);
        return d;
    });
    auto *grid = p->findChild<vendrel::client::DataGrid *>("DBGridEh1");
    ASSERT_NE(grid, nullptr);
    const QModelIndex cell = grid->view()->model()->index(0, 2);
    emit grid->titleClicked(2);
    h.drivers.push_back([](QDialog *) { return int(QDialog::Rejected); });
    emit grid->view()->doubleClicked(cell);
    EXPECT_TRUE(opened.isEmpty()) << "a double click after a title click opens nothing";
    emit grid->view()->pressed(cell);
    emit grid->view()->doubleClicked(cell);
    EXPECT_EQ(opened, QStringList{QString::number(p->rows().fieldValue(u"referbillid").toLongLong())});
    h.drivers.clear();
    FormRegistry::unregisterForm("TForm_RP_Detail");

    // Even rows striped, ticked rows aqua.
    p->findChild<QLineEdit *>("Edit1")->setText(QString());
    press(p.get(), "searchButton");
    ASSERT_EQ(p->rows().rowCount(), 2);
    auto *style = dynamic_cast<vendrel::client::frames::RowStyle *>(grid->view()->itemDelegate());
    ASSERT_NE(style, nullptr);
    EXPECT_FALSE(style->background(0).isValid());
    EXPECT_EQ(style->background(1), QColor(231, 242, 245));
    // Ticking by clicking works in the first column (选中) only.
    const QAbstractItemModel *m = grid->view()->model();
    emit grid->view()->pressed(m->index(0, 3));
    EXPECT_FALSE(style->isMarked(0));
    emit grid->view()->pressed(m->index(1, 0));
    EXPECT_TRUE(style->isMarked(1));
    EXPECT_EQ(style->background(1), QColor(Qt::cyan));
    EXPECT_TRUE(p->rows().value(1, u"by_selectflag").toBool());
}

// The advanced search dialog: by default this month's bills without the offset bills; a
// ticked box without a usable value adds nothing; an amount box shows 0 for what is no
// amount; a lookup sends the picked id; 取消 leaves no condition.
TEST_P(CashForms, TheAdvancedSearchBuildsItsConditionFromTheTickedCriteria)
{
    const qint64 method = add("insert into aa_chargetype (name) values ('转账')", {}, "chargetypeid");
    const ClockStandsStill clock(QDate(2026, 2, 10));
    auto make = [this] { return open<QDialog>("TForm_AC_Cash_GroupCondition"); };
    auto d = make();
    ASSERT_TRUE(d);
    const QString offset = QStringLiteral(" and (1=0 or a.hedgingflag=0)");
    press(d.get(), "BitBtn2");
    EXPECT_EQ(d->property("ConditionText").toString(),
              " a.cashid>0 and (a.billdate>='2026-02-01' and a.billdate<'2026-02-11')" + offset);

    d = make();
    tick(d.get(), "CheckBox1", false);
    for (const char *box : {"CheckBox3", "CheckBox4", "CheckBox18", "CheckBox19"})
        tick(d.get(), box, true); // an empty code, no state, the empty method: nothing
    for (const auto &[edit, typed] : {std::pair{"Edit5", "-5"}, std::pair{"Edit4", "abc"}}) {
        type(d.get(), edit, typed);
        emit d->findChild<QLineEdit *>(edit)->editingFinished();
        EXPECT_EQ(text(d.get(), edit), QStringLiteral("0")) << edit;
    }
    press(d.get(), "BitBtn2");
    EXPECT_EQ(d->property("ConditionText").toString(),
              " a.cashid>0 and (a.factaramount>=0 and a.factaramount<=0)" + offset);

    d = make();
    tick(d.get(), "CheckBox1", false);
    tick(d.get(), "CheckBox18", true);
    auto *methods = d->findChild<QComboBox *>("BoxChargetype");
    ASSERT_NE(methods, nullptr);
    methods->setCurrentIndex(methods->findText("转账"));
    tick(d.get(), "CheckBox4", true);
    d->findChild<QComboBox *>("BoxBillState")->setCurrentIndex(1);
    tick(d.get(), "CheckBox10", true);
    press(d.get(), "BitBtn2");
    EXPECT_EQ(d->property("ConditionText").toString(),
              QStringLiteral(" a.cashid>0 and (a.billstate=1) and (a.chargetypeid=%1) and (1=1 or a.hedgingflag=1)")
                  .arg(method));
    press(d.get(), "BitBtn3");
    EXPECT_TRUE(d->property("ConditionText").toString().isEmpty());

    // Blanks around a typed or pasted text are no part of what is sought; a box of blanks
    // alone adds nothing.
    d = make();
    tick(d.get(), "CheckBox1", false);
    for (const char *box : {"CheckBox3", "CheckBox7", "CheckBox8"})
        tick(d.get(), box, true);
    type(d.get(), "Edit2", " SK001\t");
    type(d.get(), "Edit1", "   ");
    type(d.get(), "Edit6", " 押金 ");
    press(d.get(), "BitBtn2");
    EXPECT_EQ(d->property("ConditionText").toString(),
              " a.cashid>0 and (a.billcode like '%SK001%' escape '\\') and (a.remark like '%押金%' escape '\\')" +
                  offset);
}

// A row of 0 in the cash bill editor is left out of the save (the stored row is deleted);
// a refused save gives it back, and the clerk may then settle on it again: the row given
// back is saved as a new row of the bill, not as a row list naming the bill, which the
// server refused ("保存失败！") however often the clerk tried.
TEST_P(CashForms, ARowOfZeroGivenBackByARefusedSaveIsSavedAgainInTheEditor)
{
    const qint64 k = partner("K9");
    const qint64 first = item(k, 0, 100), second = item(k, 0, 60);
    const qint64 cash = account();
    auto f = open<BillForm>("TForm_AC_Cash", {{"cashFormKind", 0}});
    ASSERT_TRUE(f);
    f->setChosen("companyid", k, "K9");
    tickAll();
    trigger(f.get(), "addRows");
    f->findChild<QPushButton *>("BitBtn5")->click();
    f->setChosen("chargeaccountid", cash, "现金");
    ASSERT_TRUE(f->save(false)) << h.texts().join('|').toStdString();
    const qint64 id = server->scalar("select cashid from ac_cash").toLongLong();
    auto rowsOf = [&](qint64 counteract) {
        return count("select count(*) from ac_cashdetail where cashid = ? and counteractid = ?", {id, counteract});
    };
    auto amountOf = [&](qint64 counteract) {
        return server
            ->scalar("select amount from ac_cashdetail where cashid = ? and counteractid = ?", {id, counteract})
            .toDouble();
    };

    auto e = open<BillForm>("TForm_AC_Cash_Edit1", {{"cashid", id}, {"billstate", 0}});
    ASSERT_TRUE(e);
    RowSet &rows = e->detail().rows();
    ASSERT_EQ(rows.rowCount(), 2);
    rows.setValue(1, u"amount", QStringLiteral("0"));
    EXPECT_TRUE(e->postRow(1));
    setText(*e, "aramount", "100");
    // Another clerk stops the account meanwhile: the save is refused, the row comes back.
    server->exec("update aa_chargeaccount set useflag = 1");
    h.clear();
    EXPECT_FALSE(e->save(false));
    EXPECT_EQ(h.texts(), QStringList{QStringLiteral("结算账户【现金】已停用！")});
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(rows.value(1, u"counteractid").toLongLong(), second);
    EXPECT_EQ(rowsOf(second), 1) << "nothing of the refused save is stored";

    server->exec("update aa_chargeaccount set useflag = 0");
    rows.setValue(1, u"amount", QStringLiteral("30"));
    EXPECT_TRUE(e->postRow(1));
    setText(*e, "aramount", "130");
    h.clear();
    ASSERT_TRUE(e->save(false)) << h.texts().join('|').toStdString();
    EXPECT_EQ(count("select count(*) from ac_cashdetail where cashid = ?", {id}), 2);
    EXPECT_EQ(rowsOf(first), 1);
    EXPECT_EQ(rowsOf(second), 1);
    EXPECT_DOUBLE_EQ(amountOf(first), 100);
    EXPECT_DOUBLE_EQ(amountOf(second), 30);
    EXPECT_EQ(count("select count(*) from ac_cash where cashid = ? and aramount = 130", {id}), 1);
}

// 业务明细 from a settlement row of the cash list opens the item's source read-only; a
// source bill deleted since, or one the clerk may not see, is told unread and shows
// nothing of it; a row whose item was taken back since opens nothing and says so.
TEST_P(CashForms, TheSourceOfASettlementRowIsToldGoneWhenTheClerkCannotHaveIt)
{
    loginOperator({"2300302", "2300305", "2300307", "2300308", "2700202"}, "业务员甲");
    const qint64 me = vendrel::client::clientContext().currentStaffId();
    const qint64 other =
        add("insert into aa_staff (tablecode, name, salesman) values ('Y9', '别人', 1)", {}, "staffid");
    const qint64 k = partner("K7");
    const qint64 cash = account();
    const auto bill = [&](int kind, int type, const char *code, qint64 salesman, int state) {
        return add(
            "insert into ac_cash (billtype, chargetype, billcode, billdate, companyid, chargeaccountid, "
            "salesmanid, opid, billstate, hedgingflag, aramount, factaramount, apamount, factapamount, printqty) "
            "values (?, ?, ?, '2026-03-01', ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, 0)",
            {kind, type, QString::fromLatin1(code), k, cash, salesman, me, state, kind == 0 ? 30 : 0,
             kind == 0 ? 30 : 0, kind == 1 ? 30 : 0, kind == 1 ? 30 : 0},
            "cashid");
    };
    const qint64 mine = bill(0, 1, "SK-MINE", me, 1);       // an advance of the clerk's own
    const qint64 theirs = bill(0, 1, "SK-OTHER", other, 1); // another salesman's advance
    const qint64 gone = mine + theirs + 1000;               // no bill has this id
    const qint64 payment = bill(1, 3, "FK-1", me, 0);
    QMap<qint64, qint64> itemOf; // by source
    for (const qint64 source : {mine, theirs, gone, mine + theirs + 2000}) {
        const qint64 i =
            add("insert into ac_counteract (billtype, chargetype, billcode, billdate, companyid, "
                "referbillid, totalamount, referamount, opid) values (1, 20, ?, '2026-03-01', ?, ?, 30, 0, ?)",
                {QStringLiteral("YS%1").arg(source), k, source, me}, "counteractid");
        server->exec("insert into ac_cashdetail (cashid, counteractid, amount) values (?, ?, 10)", {payment, i});
        itemOf.insert(source, i);
    }
    // The last item was taken back since (its source unaudited): the row names no item.
    const qint64 noItem = mine + theirs + 2000;
    server->exec("delete from ac_counteract where counteractid = ?", {itemOf.value(noItem)});
    auto list = open<PagedList>("TForm_AC_Cash_Query1");
    ASSERT_TRUE(list);
    list->findChild<QComboBox *>("ComboBox2")->setCurrentIndex(4);
    searchList(list.get(), 0, "FK-1");
    ASSERT_EQ(column(list->rows(), "billcode"), QStringList{"FK-1"}) << h.texts().join('|').toStdString();
    const RowSet *settled = list->tabRows(0);
    ASSERT_NE(settled, nullptr);
    ASSERT_EQ(settled->rowCount(), 4);
    struct Case {
        qint64 source;
        QString code; // what the editor shows of the bill
        QStringList told;
    };
    const Case cases[] = {{mine, "SK-MINE", {}},
                          {theirs, "", {QStringLiteral("单据读取失败，不能保存！")}},
                          {gone, "", {QStringLiteral("单据读取失败，不能保存！")}},
                          {noItem, "(not opened)", {QStringLiteral("往来单据不存在！")}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        const_cast<RowSet *>(settled)->setCurrentRow(
            settled->find(settled->fieldIndex(QStringLiteral("counteractid")), itemOf.value(c.source)));
        QString shownCode = QStringLiteral("(not opened)");
        h.clear();
        QString title;
        bool saveOffered = true;
        h.drivers.push_back([&](QDialog *d) {
            if (auto *code = d->findChild<QLineEdit *>("billcode"))
                shownCode = code->text();
            title = d->windowTitle();
            saveOffered = !d->findChild<QAction *>("save") || enabled(d, "save") || enabled(d, "audit");
            return int(QDialog::Rejected);
        });
        trigger(list.get(), "sourceBill");
        h.drivers.clear();
        if (c.told.isEmpty()) {
            EXPECT_EQ(shownCode, c.code);
            EXPECT_EQ(title, QStringLiteral("单据明细"));
            EXPECT_FALSE(saveOffered) << "the source opens read-only";
        } else if (c.code == QStringLiteral("(not opened)"))
            EXPECT_EQ(shownCode, c.code) << "no form opens for a row without its item";
        else
            EXPECT_TRUE(shownCode == QStringLiteral("(not opened)") || shownCode.isEmpty()) << shownCode.toStdString();
        EXPECT_EQ(h.texts(), c.told);
    }
}

// The cash list as the month is closed: each bill once, receipts under 实收款 and
// payments under 实付款, the footers summing the rows shown (a page, or 全部 all of
// them), the state filters by the stored state, offset bills left out; a bill another
// clerk unaudited or deleted meanwhile shows as it now is after 刷新, the row that was
// current staying current, and a command on a row gone stale is refused by the server.
TEST_P(CashForms, TheCashListShowsEachBillOnceWithTheStoredFigures)
{
    const qint64 k = partner("K8");
    const qint64 cash = account();
    const auto bill = [&](int kind, const char *code, const char *date, double amount, int state, int hedging) {
        return add("insert into ac_cash (billtype, chargetype, billcode, billdate, companyid, chargeaccountid, "
                   "billstate, hedgingflag, aramount, factaramount, apamount, factapamount, printqty) "
                   "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)",
                   {kind, kind == 0 ? 1 : 4, QString::fromLatin1(code), QString::fromLatin1(date), k, cash, state,
                    hedging, kind == 0 ? amount : 0, kind == 0 ? amount : 0, kind == 1 ? amount : 0,
                    kind == 1 ? amount : 0},
                   "cashid");
    };
    bill(0, "R1", "2026-03-01", 30.5, 1, 0);
    const qint64 r2 = bill(0, "R2", "2026-03-31", 20, 0, 0);
    const qint64 p1 = bill(1, "P1", "2026-03-15", 40.25, 1, 0);
    bill(0, "H1", "2026-03-10", 99, 0, 1); // an offset bill
    server->exec("update xt_accountset set pagecount = 2");
    auto list = open<PagedList>("TForm_AC_Cash_Query1");
    ASSERT_TRUE(list);
    auto *period = list->findChild<QComboBox *>("ComboBox2");
    auto *grid = list->grid();
    const auto footer = [&](const char *field) { return grid->footerText(grid->findColumn(field)); };
    struct Case {
        int period;
        QStringList codes;
    };
    for (const Case &c : {Case{2, {"R2"}}, Case{3, {"P1", "R1"}}, Case{4, {"R2", "P1", "R1"}}}) {
        period->setCurrentIndex(c.period);
        emit period->activated(c.period);
        trigger(list.get(), "all");
        EXPECT_EQ(column(list->rows(), "billcode"), c.codes) << c.period;
    }
    EXPECT_EQ(footer("factaramount").toDouble(), 50.5);
    EXPECT_EQ(footer("factapamount").toDouble(), 40.25);
    emit period->activated(4); // paged again, from the first page
    EXPECT_EQ(column(list->rows(), "billcode"), (QStringList{"R2", "P1"}));
    EXPECT_EQ(footer("factaramount").toDouble(), 20);
    EXPECT_EQ(footer("factapamount").toDouble(), 40.25);
    // The row selected in the grid is the current bill, through every reload.
    QTableView *view = grid->view();
    view->setCurrentIndex(view->model()->index(1, 1));
    EXPECT_EQ(list->rows().currentRow(), 1);
    trigger(list.get(), "next");
    EXPECT_EQ(column(list->rows(), "billcode"), QStringList{"R1"});
    EXPECT_EQ(view->currentIndex().row(), list->rows().currentRow());
    trigger(list.get(), "first");
    view->setCurrentIndex(view->model()->index(1, 1));
    emit period->activated(4);
    EXPECT_EQ(view->currentIndex().row(), list->rows().currentRow());
    EXPECT_EQ(list->rows().currentRow(), 0);

    // Another clerk unaudits P1 and deletes R2 while the list shows them.
    RowSet &rows = list->rows();
    rows.setCurrentRow(1);
    ASSERT_EQ(rows.fieldValue(u"cashid").toLongLong(), p1);
    server->exec("update ac_cash set billstate = 0 where cashid = ?", {p1});
    server->exec("delete from ac_cash where cashid = ?", {r2});
    h.clear();
    h.answers.push_back(QMessageBox::Yes);
    trigger(list.get(), "unaudit");
    EXPECT_EQ(h.texts().size(), 2) << h.texts().join('|').toStdString(); // the question, then the refusal
    EXPECT_EQ(h.last(), "单据未审核！");
    EXPECT_EQ(rows.fieldValue(u"cashid").toLongLong(), p1);
    EXPECT_EQ(rows.fieldValue(u"billstate").toInt(), 0) << "a step refused as the bill changed shows it as it is";
    EXPECT_TRUE(enabled(list.get(), "audit"));
    trigger(list.get(), "refresh");
    EXPECT_EQ(column(rows, "billcode"), (QStringList{"P1", "R1"}));
    EXPECT_EQ(rows.fieldValue(u"cashid").toLongLong(), p1) << "the current bill stays current";
    EXPECT_EQ(rows.fieldValue(u"billstate").toInt(), 0);
    EXPECT_TRUE(enabled(list.get(), "audit"));
    EXPECT_FALSE(enabled(list.get(), "unaudit"));

    // A title click sorts the rows shown: the bill selected stays the one selected and
    // the one a command acts on.
    emit grid->titleClicked(grid->findColumn("billcode"));
    EXPECT_EQ(column(rows, "billcode"), (QStringList{"P1", "R1"}));
    emit grid->titleClicked(grid->findColumn("billcode"));
    ASSERT_EQ(column(rows, "billcode"), (QStringList{"R1", "P1"}));
    EXPECT_EQ(rows.fieldValue(u"cashid").toLongLong(), p1);
    EXPECT_EQ(grid->view()->currentIndex().row(), rows.currentRow());
    h.answers.push_back(QMessageBox::Yes);
    trigger(list.get(), "audit");
    EXPECT_EQ(count("select billstate from ac_cash where cashid = ?", {p1}), 1) << h.texts().join('|').toStdString();
    EXPECT_EQ(rows.fieldValue(u"billstate").toInt(), 1);
    EXPECT_EQ(rows.value(0, u"billstate").toInt(), 1) << "R1, audited before";
}

// The lookup boxes of a receipt list what the typed text is part of, a quote or a % in
// it taken as itself, and no stopped partner or account; Enter takes the row the text
// names in full, else the first; the choice is the picked row's id, never the text: a
// name typed after the pick, even one that names a partner, holds no choice, nor does
// an emptied box.
TEST_P(CashForms, TheLookupBoxesOfAReceiptTakeTheirChoiceFromThePick)
{
    const qint64 oneil = partner("O'Neil");
    partner("50% off");
    const qint64 kx1 = partner("Kx1");
    const qint64 kx2 = partner("Kx2");
    server->exec("update aa_company set useflag = 1 where companyid = ?", {partner("Kx3")});
    account();
    add("insert into aa_chargeaccount (name) values ('Bank''s')", {}, "chargeaccountid");
    add("insert into aa_chargeaccount (name, useflag) values ('Bank old', 1)", {}, "chargeaccountid");
    const TwoSalesmen staff = twoSalesmen();
    auto f = open<BillForm>("TForm_AC_Cash", {{"cashFormKind", 0}});
    ASSERT_TRUE(f);
    struct Case {
        const char *box, *typed, *nameField;
        QStringList listed;
    };
    const Case cases[] = {
        {"companyid", "O'Neil", "name", {"O'Neil"}},      {"companyid", "%", "name", {"50% off"}},
        {"companyid", "Kx", "name", {"Kx1", "Kx2"}},      {"companyid", "Kx3", "name", {}},
        {"companyid", "'", "name", {"O'Neil"}},           {"companyid", "_", "name", {}},
        {"chargeaccountid", "Bank", "name", {"Bank's"}},  {"chargeaccountid", "old", "name", {}},
        {"departmentid", "部", "name", {"一部", "二部"}}, {"departmentid", "三", "name", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.typed);
        PickerCombo *box = f->picker(QString::fromLatin1(c.box));
        ASSERT_NE(box, nullptr);
        box->setSearchDelay(0);
        typeUnpicked(box, QString::fromUtf8(c.typed));
        QTest::qWaitFor([&] { return column(box->rows(), c.nameField) == c.listed; }, 5000);
        EXPECT_EQ(column(box->rows(), c.nameField), c.listed);
        EXPECT_EQ(box->chosenId(), 0);
        if (c.listed.isEmpty()) {
            // Enter on an empty list: the box's message; the partner box moves on, and
            // leaving it offers the partner as a new one (No: the box is emptied).
            h.clear();
            h.answers = {QMessageBox::No};
            box->pick();
            const bool partnerBox = box == f->picker(QStringLiteral("companyid"));
            const char *nothing = partnerBox ? "该单位资料不存在，是否新增？"
                                  : box == f->picker(QStringLiteral("chargeaccountid"))
                                      ? "该结算账户不存在，请重新选择！"
                                      : "该业务部门不存在，请重新选择！";
            EXPECT_EQ(h.texts(), QStringList{QString::fromUtf8(nothing)});
            EXPECT_EQ(box->chosenId(), 0);
            if (partnerBox)
                EXPECT_EQ(box->currentText(), QString());
        }
        box->hidePopup();
    }
    PickerCombo *company = f->picker(QStringLiteral("companyid"));
    for (const auto &[typed, id] : {std::pair{"Kx2", kx2}, std::pair{"Kx", kx1}, std::pair{"Neil", oneil}}) {
        SCOPED_TRACE(typed);
        typeUnpicked(company, QString::fromLatin1(typed));
        QTest::qWaitFor([&] { return !company->rows().isEmpty(); }, 5000);
        company->pick();
        EXPECT_EQ(company->chosenId(), id);
    }
    typeUnpicked(company, QStringLiteral("Kx1"));
    EXPECT_EQ(company->chosenId(), 0) << "a name typed over the pick is no choice";

    // A department emptied by the clerk no longer narrows the salesmen listed.
    PickerCombo *department = f->picker(QStringLiteral("departmentid"));
    PickerCombo *salesman = f->picker(QStringLiteral("salesmanid"));
    ASSERT_TRUE(department && salesman);
    department->setChosen(staff.first, QStringLiteral("一部"));
    const auto listed = [&] {
        salesman->hidePopup();
        salesman->setFocus();
        salesman->showPopup();
        return column(salesman->rows(), "name");
    };
    EXPECT_EQ(listed(), QStringList{"张三"});
    typeUnpicked(department, QString());
    EXPECT_EQ(department->chosenId(), 0);
    EXPECT_EQ(listed(), (QStringList{"张三", "王五"}));
}

// The two bills of a transfer are audited, unaudited and deleted together by the server:
// a step on one of them in the cash list shows on the other's row too, so that no row
// offers 审核 on a bill audited already, and no deleted bill stays in the list and its
// footers.
TEST_P(CashForms, AStepOnOneBillOfATransferShowsOnTheOtherRowOfTheList)
{
    const qint64 out = account(), in = account();
    auto f = open<QDialog>("TForm_AC_Bankmove");
    ASSERT_TRUE(f);
    f->findChild<PickerCombo *>("BoxOutChargeaccount")->setChosen(out, QStringLiteral("现金"));
    f->findChild<PickerCombo *>("BoxInChargeaccount")->setChosen(in, QStringLiteral("银行"));
    f->findChild<QLineEdit *>("Edit4")->setText(QStringLiteral("80"));
    press(f.get(), "BitBtn1");
    ASSERT_EQ(count("select count(*) from ac_cash where billstate = 0 and pairid > 0"), 2)
        << h.texts().join('|').toStdString();
    f.reset();

    auto list = open<PagedList>("TForm_AC_Cash_Query1");
    ASSERT_TRUE(list);
    auto *period = list->findChild<QComboBox *>("ComboBox2");
    period->setCurrentIndex(4);
    emit period->activated(4);
    RowSet &rows = list->rows();
    ASSERT_EQ(rows.rowCount(), 2);
    auto *grid = list->grid();
    const auto footer = [&](const char *field) { return grid->footerText(grid->findColumn(field)).toDouble(); };
    EXPECT_EQ(footer("factaramount"), 80);
    EXPECT_EQ(footer("factapamount"), 80);
    const auto states = [&] { return column(rows, "billstate"); };
    rows.setCurrentRow(0);
    h.answers.push_back(QMessageBox::Yes);
    trigger(list.get(), "audit");
    ASSERT_EQ(count("select count(*) from ac_cash where billstate = 1"), 2) << h.texts().join('|').toStdString();
    EXPECT_EQ(states(), (QStringList{"1", "1"}));
    EXPECT_EQ(column(rows, "by_emp"),
              (QStringList{rows.value(0, u"by_emp").toString(), rows.value(0, u"by_emp").toString()}));
    rows.setCurrentRow(1);
    EXPECT_FALSE(enabled(list.get(), "audit"));
    EXPECT_TRUE(enabled(list.get(), "unaudit"));
    h.answers.push_back(QMessageBox::Yes);
    trigger(list.get(), "unaudit");
    ASSERT_EQ(count("select count(*) from ac_cash where billstate = 0"), 2) << h.texts().join('|').toStdString();
    EXPECT_EQ(states(), (QStringList{"0", "0"}));
    rows.setCurrentRow(0);
    EXPECT_TRUE(enabled(list.get(), "audit"));
    h.answers.push_back(QMessageBox::Yes);
    trigger(list.get(), "deleteBill");
    ASSERT_EQ(count("select count(*) from ac_cash"), 0) << h.texts().join('|').toStdString();
    EXPECT_EQ(rows.rowCount(), 0);
    EXPECT_EQ(footer("factaramount"), 0);
    EXPECT_EQ(footer("factapamount"), 0);
    EXPECT_FALSE(enabled(list.get(), "audit"));
}

// Each search mode of the cash list finds the bills by what it names, on both
// backends: a quote, % and _ in the text taken as themselves, the amounts as numbers,
// the audit day by its date, a settled item by its code.
TEST_P(CashForms, EachSearchModeOfTheCashListFindsTheBillsItNames)
{
    const qint64 jia =
        add("insert into aa_staff (tablecode, name, namecode) values ('S7', '甲', 'JIA')", {}, "staffid");
    const qint64 yi = add("insert into aa_staff (tablecode, name, namecode) values ('S8', '乙', 'YI')", {}, "staffid");
    const TwoSalesmen s = twoSalesmen();
    const qint64 method = add("insert into aa_chargetype (name) values ('支票')", {}, "chargetypeid");
    const qint64 cashAccount = add("insert into aa_chargeaccount (name) values ('现金A')", {}, "chargeaccountid");
    const qint64 goods = add("insert into aa_chargeitem (name, typeflag) values ('货款', 0)", {}, "chargeitemid");
    const qint64 invoice = add("insert into aa_invoice (name) values ('普通发票')", {}, "invoiceid");
    const qint64 ka = partner("K-A"), kb = partner("K-B");
    const qint64 a = add("insert into ac_cash (billtype, chargetype, billcode, billdate, companyid, chargeaccountid, "
                         "chargetypeid, chargeitemid, invoiceid, invoiceno, departmentid, salesmanid, opid, empid, "
                         "empdate, billstate, aramount, factaramount, remark) values (0, 0, 'R-A', '2026-03-05', ?, ?, "
                         "?, ?, ?, 'INV-77', ?, ?, ?, ?, '2026-03-06 10:00:00', 1, 12.5, 12.5, 'O''Brien 50%')",
                         {ka, cashAccount, method, goods, invoice, s.first, s.zhang, jia, yi}, "cashid");
    add("insert into ac_cash (billtype, chargetype, billcode, billdate, companyid, opid, billstate, apamount, "
        "factapamount, remark) values (1, 4, 'P-B', '2026-03-20', ?, ?, 0, 7, 7, 'plain')",
        {kb, yi}, "cashid");
    server->exec("insert into ac_cashdetail (cashid, counteractid, amount) values (?, ?, 12.5)",
                 {a, item(ka, 0, 12.5)});
    server->exec("update ac_counteract set billcode = 'XS-9'");

    auto list = open<PagedList>("TForm_AC_Cash_Query1");
    ASSERT_TRUE(list);
    auto *period = list->findChild<QComboBox *>("ComboBox2");
    period->setCurrentIndex(4);
    struct Case {
        int mode;
        const char *typed;
        QStringList codes;
    };
    const QStringList onlyA{"R-A"}, onlyB{"P-B"}, both{"P-B", "R-A"};
    const Case cases[] = {
        {0, "R-", onlyA},
        {0, "-", both},
        {0, "_", {}},
        {1, "JIA", onlyA},
        {1, "乙", onlyB},
        {2, "K-B", onlyB},
        {3, "12.5", onlyA},
        {3, "12.50", onlyA},
        {4, "7", onlyB},
        {5, "支票", onlyA},
        {6, "现金A", onlyA},
        {7, "货款", onlyA},
        {8, "普通", onlyA},
        {9, "INV-7", onlyA},
        {10, "一部", onlyA},
        {11, "张三", onlyA},
        {12, "2026-03-06", onlyA},
        {12, "2026-03-05", {}},
        {13, "乙", onlyA},
        {14, "O'Brien", onlyA},
        {14, "50%", onlyA},
        {14, "%", onlyA},
        {15, "XS-9", onlyA},
        {15, "XS-8", {}},
        {0, "", both},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mode << " " << c.typed);
        h.clear();
        searchList(list.get(), c.mode, QString::fromUtf8(c.typed));
        EXPECT_EQ(column(list->rows(), "billcode"), c.codes) << h.texts().join('|').toStdString();
        EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
    }
}

// The settlement rows on the lower tab are always those of the bill shown as current:
// after a page step, a delete and a 刷新 that finds the current bill gone.
TEST_P(CashForms, TheSettlementRowsFollowTheCurrentBill)
{
    const qint64 k = partner("K4");
    const qint64 cash = account();
    QList<qint64> bills;
    for (const char *code : {"R-1", "R-2", "R-3"}) {
        const qint64 id =
            add("insert into ac_cash (billtype, chargetype, billcode, billdate, companyid, "
                "chargeaccountid, billstate, aramount, factaramount) values (0, 0, ?, '2026-03-01', ?, ?, "
                "0, 5, 5)",
                {QString::fromLatin1(code), k, cash}, "cashid");
        const qint64 i = item(k, 0, 5);
        server->exec("update ac_counteract set billcode = ? where counteractid = ?",
                     {QStringLiteral("I-") + QString::fromLatin1(code), i});
        server->exec("insert into ac_cashdetail (cashid, counteractid, amount) values (?, ?, 5)", {id, i});
        bills << id;
    }
    server->exec("update xt_accountset set pagecount = 2");
    auto list = open<PagedList>("TForm_AC_Cash_Query1");
    ASSERT_TRUE(list);
    auto *period = list->findChild<QComboBox *>("ComboBox2");
    period->setCurrentIndex(4);
    emit period->activated(4);
    RowSet &rows = list->rows();
    const auto settled = [&] {
        const RowSet *t = list->tabRows(0);
        return t ? column(*t, "by_billcode") : QStringList{QStringLiteral("(no tab)")};
    };
    const auto current = [&] { return QStringLiteral("I-") + rows.fieldValue(u"billcode").toString(); };
    ASSERT_EQ(column(rows, "billcode"), (QStringList{"R-3", "R-2"}));
    EXPECT_EQ(settled(), QStringList{current()});
    rows.setCurrentRow(1);
    EXPECT_EQ(settled(), QStringList{current()});
    trigger(list.get(), "next");
    ASSERT_EQ(column(rows, "billcode"), QStringList{"R-1"});
    EXPECT_EQ(settled(), QStringList{"I-R-1"});
    trigger(list.get(), "first");
    rows.setCurrentRow(0);
    h.answers.push_back(QMessageBox::Yes);
    trigger(list.get(), "deleteBill");
    ASSERT_EQ(column(rows, "billcode"), QStringList{"R-2"}) << h.texts().join('|').toStdString();
    EXPECT_EQ(settled(), QStringList{"I-R-2"});
    server->exec("delete from ac_cashdetail where cashid = ?", {bills[1]});
    server->exec("delete from ac_cash where cashid = ?", {bills[1]});
    trigger(list.get(), "refresh");
    ASSERT_EQ(column(rows, "billcode"), QStringList{"R-1"});
    EXPECT_EQ(settled(), QStringList{"I-R-1"});
}

VENDREL_LIVE_BACKENDS(CashForms);

} // namespace
