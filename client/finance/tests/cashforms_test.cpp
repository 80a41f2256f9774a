// SPDX-License-Identifier: GPL-3.0-or-later
// The cash forms against a real server on both backends: a receipt entered from picked
// items with 自动分配 and saved, the entry's save checks in their order, the payment
// variant of the same form class, and the cash bill list with its settlement rows.
#include "client/common/rowset.h"
#include "client/frames/billform.h"
#include "client/frames/chooser.h"
#include "client/frames/detailgrid.h"
#include "client/frames/pagedlist.h"
#include "client/frames/pickers.h"
#include "client/frames/tests/frametest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace frametest;
using vendrel::client::RowSet;
using vendrel::client::frames::BillForm;
using vendrel::client::frames::ChooserDialog;
using vendrel::client::frames::PagedList;

namespace {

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

    h.clear();
    trigger(f.get(), "addRows");
    EXPECT_EQ(h.last(), QStringLiteral("请先选择往来单位！"));
    f->setChosen("companyid", k, "K1");
    tickAll();
    trigger(f.get(), "addRows");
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
    auto *type = f->findChild<QComboBox *>("chargetype");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->currentText(), QStringLiteral("应付款"));
    type->setCurrentIndex(1); // 预付款: no rows
    struct Step {
        std::function<void()> fill;
        const char *message;
    };
    const Step steps[] = {
        {[] {}, "往来单位不能为空，请重新选择！"},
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

// A rebate entered on the entry form, then changed in its editor: the partner stays
// (its box is locked), the kind box follows the side, amounts are normalised on
// leaving; a view-only editor changes nothing.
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
            d->findChild<QLineEdit *>("company")->setText(QStringLiteral("K4"));
            d->findChild<QPushButton *>("BitBtn1")->click();
            return d->result();
        });
        list->findChild<QPushButton *>("SpeedButton4")->click();
        EXPECT_EQ(list->rows().rowCount(), offsetBills ? 2 : 0) << list->listCondition().toStdString();
    }
}

VENDREL_LIVE_BACKENDS(CashForms);

} // namespace
