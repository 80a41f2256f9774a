// SPDX-License-Identifier: GPL-3.0-or-later
// The sales order forms headless through a real server on both backends: the customer
// box of the entry form and of the editor on a name that is not on file.
#include "client/common/rowset.h"
#include "client/frames/billform.h"
#include "client/frames/pickers.h"
#include "client/frames/tests/frametest.h"
#include "client/main/formregistry.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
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

} // namespace

VENDREL_LIVE_BACKENDS(OrderForms2);
