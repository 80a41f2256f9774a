// SPDX-License-Identifier: GPL-3.0-or-later
// The sales order forms headless through a real server on both backends: the customer
// box of the entry form and of the editor on a name that is not on file, and the lowest
// discount a business price chosen for a row keeps to, and the captions of 客户名称 and
// 收货地址 as links.
#include "client/common/datagrid.h"
#include "client/common/rowset.h"
#include "client/common/uihelpers.h"
#include "client/frames/billform.h"
#include "client/frames/cellbuttons.h"
#include "client/frames/detailgrid.h"
#include "client/frames/pickers.h"
#include "client/frames/tests/frametest.h"
#include "client/main/formregistry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTest>

using namespace vendrel;
using namespace vendrel::client;
using namespace frametest;

namespace {

class OrderForms2 : public AreaFormTest {
protected:
    void SetUp() override
    {
        AreaFormTest::SetUp();
        customer = add("insert into aa_company (tablecode, name, customer, srate2, sprice) values ('C1', '王五', 1, "
                       "0.9, 2)",
                       {}, "companyid");
        goods = add("insert into aa_goods (tablecode, name, sprice) values ('K1', '空调', 100)", {}, "goodsid");
    }
    // An open order of one row straight in the account set.
    qint64 openOrder()
    {
        const qint64 id = add("insert into ss_order (billcode, billdate, customerid, billstate) "
                              "values ('XD1', '2024-06-01 00:00:00', ?, 0)",
                              {customer}, "orderid");
        server->exec("insert into ss_orderdetail (orderid, goodsid, qty, oldprice, disc, newprice, notqty) "
                     "values (?, ?, 1, 100, 1, 100, 1)",
                     {id, goods});
        return id;
    }
    qint64 customer = 0, goods = 0;
};

// Enter on a customer name whose list is empty: the entry form moves on to 结算方式 and,
// the box left, offers to add the customer; the editor says the customer is not on
// file, keeps the focus, the text and the list, and leaving the box empties it without
// a question.
TEST_P(OrderForms2, EnterOnACustomerNameNotOnFileMovesOnOrSaysSo)
{
    const struct {
        const char *formClass;
        bool entry;
    } forms[] = {{"TForm_SS_Order", true}, {"TForm_SS_Order_Edit1", false}};
    for (const auto &form : forms) {
        SCOPED_TRACE(form.formClass);
        auto f = open<frames::BillForm>(form.formClass,
                                        form.entry ? QVariantMap() : frames::billArguments({.id = openOrder()}));
        ASSERT_TRUE(f);
        f->show();
        QApplication::setActiveWindow(f.get());
        frames::PickerCombo *box = f->picker("customerid");
        box->setFocus();
        {
            ScriptedCalls calls(*session);
            box->lineEdit()->setText("赵六");
            emit box->lineEdit()->textEdited("赵六");
            ASSERT_TRUE(QTest::qWaitFor([&] { return calls.count(AA_Query) > 0; }, 10000)) << "the search ran";
        }
        ASSERT_TRUE(box->frameVisible());
        ASSERT_EQ(box->rows().rowCount(), 0);
        h.clear();
        h.answers = {QMessageBox::No};
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        if (form.entry) {
            EXPECT_EQ(h.texts(), QStringList{"该客户资料不存在，是否新增？"});
            EXPECT_FALSE(box->frameVisible());
            QWidget *next = f->control("chargetypeid");
            EXPECT_EQ(QApplication::focusWidget(), next->focusProxy() ? next->focusProxy() : next);
            EXPECT_EQ(box->currentText(), "");
        } else {
            EXPECT_EQ(h.texts(), QStringList{"该客户名称不存在，请重新选择！"});
            EXPECT_TRUE(box->frameVisible());
            EXPECT_EQ(box->currentText(), "赵六");
            QTest::keyClick(box->lineEdit(), Qt::Key_Tab);
            EXPECT_EQ(h.texts(), QStringList{"该客户名称不存在，请重新选择！"}) << "no question";
            EXPECT_EQ(box->currentText(), "");
        }
        EXPECT_EQ(box->chosenId(), 0);
    }
}

// An operator bound by 2702202 (lowest discount 0.9) whose price columns are locked still
// chooses a 业务单价 with 选择单价: a price below the limit, or three prices whose ratio
// is, is refused at the row as the save would refuse it, the row's figures as they were;
// a discount at the limit passes.
TEST_P(OrderForms2, AChosenBusinessPriceBelowTheLowestDiscountIsRefusedAtTheRow)
{
    loginOperator({"0400102", "0400103", "2702202"}, "限制");
    server->exec("update aa_staff set lowdisc1 = 0.9, lowdisc2 = 0.95 where name = '限制'");
    auto f = open<frames::BillForm>("TForm_SS_Order");
    ASSERT_TRUE(f);
    f->setChosen("customerid", customer, "王五");
    RowSet &rows = f->detail().rows();
    const int r = rows.appendRow();
    rows.setValue(r, u"goodsid", goods);
    rows.setValue(r, u"qty", 1);
    rows.setValue(r, u"oldprice", 200);
    rows.setValue(r, u"disc", 1);
    rows.setValue(r, u"taxrate", 0);
    ASSERT_TRUE(f->postRow(r)) << h.texts().join('|').toStdString();
    ASSERT_DOUBLE_EQ(rows.value(r, u"goodsamount").toDouble(), 200);

    auto *buttons = f->findChild<frames::CellButtons *>();
    ASSERT_TRUE(buttons);
    DataGrid *grid = f->detail().grid();
    QStringList listed;
    h.clear();
    h.drivers.push_back(confirmChooser("price", &listed));
    buttons->press(grid->model()->index(r, grid->findColumn("newprice")));
    ASSERT_EQ(h.dialogsRun, QStringList{"TForm_AA_Price_Select1"});
    ASSERT_FALSE(listed.isEmpty());
    ASSERT_LT(listed.first().toDouble(), 180) << listed.join(',').toStdString();
    EXPECT_EQ(h.texts(), QStringList{"客户折扣低于最低折扣，请重新输入！"});
    EXPECT_DOUBLE_EQ(rows.value(r, u"disc").toDouble(), 1) << "no discount derived";
    EXPECT_DOUBLE_EQ(rows.value(r, u"goodsamount").toDouble(), 200) << "no amounts derived";

    const struct {
        const char *what;
        double oldPrice, disc, newPrice;
        bool passes;
        double amount;
    } cases[] = {
        {"a discount at the limit", 200, 0.9, 200, true, 180},
        {"three prices whose ratio is below the limit", 300, 0.95, 200, false, 180},
        {"a business price giving a discount above the limit", 200, 0.9, 190, true, 190},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        h.clear();
        rows.setValue(r, u"oldprice", c.oldPrice);
        rows.setValue(r, u"disc", c.disc);
        rows.setValue(r, u"newprice", c.newPrice);
        EXPECT_EQ(f->postRow(r), c.passes) << h.texts().join('|').toStdString();
        EXPECT_EQ(h.texts(), c.passes ? QStringList() : QStringList{"客户折扣低于最低折扣，请重新输入！"});
        EXPECT_DOUBLE_EQ(rows.value(r, u"goodsamount").toDouble(), c.amount);
    }
}

// The captions of 客户名称 and 收货地址 are the links, beside their boxes: on the entry form
// both turn bold under the mouse and show their tips; on the editor 收货地址 does so and
// 客户名称 only opens the customer chooser on a click. A click on either opens its dialog.
TEST_P(OrderForms2, TheCustomerAndAddressCaptionsAreTheLinks)
{
    for (const char *name : {"TForm_AA_CustomerItem_Select1", "TForm_AA_Adr_Select1"})
        FormRegistry::registerForm(name, [name](const FormRequest &, QWidget *owner) {
            auto *d = new QDialog(owner);
            d->setObjectName(QString::fromLatin1(name));
            return d;
        });
    const auto unregister = qScopeGuard([] {
        FormRegistry::unregisterForm("TForm_AA_CustomerItem_Select1");
        FormRegistry::unregisterForm("TForm_AA_Adr_Select1");
    });
    const struct {
        const char *formClass;
        bool entry;
    } forms[] = {{"TForm_SS_Order", true}, {"TForm_SS_Order_Edit1", false}};
    for (const auto &form : forms) {
        SCOPED_TRACE(form.formClass);
        auto f = open<frames::BillForm>(form.formClass,
                                        form.entry ? QVariantMap() : frames::billArguments({.id = openOrder()}));
        ASSERT_TRUE(f);
        f->show();
        auto *customer = f->findChild<QLabel *>("Panel_HintCustomer");
        auto *adr = f->findChild<QLabel *>("Panel_HintAdr");
        ASSERT_TRUE(customer && adr);
        EXPECT_EQ(customer->text(), "客户名称");
        EXPECT_EQ(adr->text(), "收货地址");
        EXPECT_FALSE(f->findChild<QAbstractButton *>("Panel_HintCustomer")) << "no second 客户名称 in the title bar";
        EXPECT_FALSE(f->findChild<QAbstractButton *>("Panel_HintAdr")) << "no second 收货地址 in the title bar";
        const struct {
            QLabel *panel;
            bool link;
            const char *tip, *dialog;
        } panels[] = {{customer, form.entry, "点击查询详细客户资料", "TForm_AA_CustomerItem_Select1"},
                      {adr, true, "点击选择详细地址", "TForm_AA_Adr_Select1"}};
        for (const auto &p : panels) {
            SCOPED_TRACE(p.panel->text().toStdString());
            DestroyCurrentBalloonTip();
            QEvent enter(QEvent::Enter);
            QApplication::sendEvent(p.panel, &enter);
            EXPECT_EQ(p.panel->font().bold(), p.link);
            EXPECT_EQ(bool(CurrentBalloonTip()), p.link);
            if (p.link && CurrentBalloonTip())
                EXPECT_EQ(CurrentBalloonTip()->text(), p.tip);
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(p.panel, &leave);
            EXPECT_FALSE(p.panel->font().bold());
            h.dialogsRun.clear();
            h.drivers.push_back([](QDialog *) { return int(QDialog::Rejected); });
            QTest::mouseClick(p.panel, Qt::LeftButton);
            EXPECT_EQ(h.dialogsRun, QStringList{p.dialog}) << h.texts().join('|').toStdString();
            h.drivers.clear();
        }
        DestroyCurrentBalloonTip();
    }
}

} // namespace

VENDREL_LIVE_BACKENDS(OrderForms2);
