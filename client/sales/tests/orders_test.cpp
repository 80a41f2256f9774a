// SPDX-License-Identifier: GPL-3.0-or-later
// The sales orders: the row rules and the new row's price without widgets, and headless
// through a real server on both backends: the entry form saving and auditing in one
// call, the editor's SET list and the server's counters, the order list's actions on
// its local rows, the open-order picker with 终止, and quoting an order and a sale-out
// into sale bills.
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/rowset.h"
#include "client/frames/billform.h"
#include "client/frames/cellbuttons.h"
#include "client/frames/detailgrid.h"
#include "client/frames/pagedlist.h"
#include "client/frames/pickers.h"
#include "client/frames/querydesk.h"
#include "client/frames/tests/answerlosingrelay.h"
#include "client/frames/tests/frametest.h"
#include "client/main/formregistry.h"
#include "client/print/printreport.h"
#include "client/sales/quotepicker.h"
#include "client/sales/salesorder.h"
#include "client/service/steps/tests/printfolder.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

using namespace vendrel;
using namespace vendrel::client;
using namespace vendrel::client::sales;
using namespace frametest;

namespace {

Decimal d(const char *t) { return Decimal::parse(QString::fromLatin1(t)); }

TEST(OrderDecisions, RowPostDerivesOnePriceFromTheOthersAndTheAmounts)
{
    struct Case {
        const char *what;
        OrderRowPost post;
        const char *oldPrice, *disc, *newPrice;
    } cases[] = {
        {"a typed business price gives the discount",
         {d("100"), d("0.9"), d("90"), d("100"), d("0.9"), d("85"), d("1"), d("0")}, "100", "0.85", "85"},
        {"a typed discount gives the business price",
         {d("100"), d("0.9"), d("90"), d("100"), d("0.8"), d("90"), d("1"), d("0")}, "100", "0.8", "80"},
        {"four places", {d("3"), d("1"), d("3"), d("3"), d("1"), d("1"), d("1"), d("0")}, "3", "0.3333", "1"},
        {"no list price: no discount", {d("0"), d("1"), d("0"), d("0"), d("1"), d("50"), d("1"), d("0")}, "0", "0", "50"},
        {"all three typed: kept", {d("0"), d("0"), d("0"), d("100"), d("0.5"), d("70"), d("1"), d("0")}, "100", "0.5",
         "70"},
        {"a new row at price level 0", {d("0"), d("0"), d("0"), d("0"), d("0.9"), d("0"), d("1"), d("0")}, "0", "0.9",
         "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const OrderRowValues v = orderRowRules(c.post);
        EXPECT_EQ(v.oldPrice, d(c.oldPrice));
        EXPECT_EQ(v.disc, d(c.disc));
        EXPECT_EQ(v.newPrice, d(c.newPrice));
    }
    const OrderRowValues v =
        orderRowRules({d("0"), d("0"), d("0"), d("100"), d("0.8"), d("0"), d("2"), d("0.17")});
    EXPECT_EQ(v.amount, d("160"));
    EXPECT_EQ(v.tax, d("27.2"));
    EXPECT_EQ(v.total, d("187.2"));
}

TEST(OrderDecisions, NewRowPriceByTheCustomersPriceColumn)
{
    const QVariantMap goods{{"sprice", 120}, {"lprice1", 110}};
    const QVariantMap history{{"price", 99}, {"disc", 0.95}};
    struct Case {
        const char *column;
        const QVariantMap *history;
        double oldPrice, disc;
    } cases[] = {
        {"historyprice", &history, 99, 0.95},
        {"historyprice", nullptr, 120, 0.9}, // no history: the sale price and the customer's discount
        {"", nullptr, 0, 0.9},
        {"lprice1", nullptr, 110, 0.9},
    };
    for (const Case &c : cases) {
        const NewRowPrice p = orderRowPrice(QString::fromLatin1(c.column), goods, 0.9, c.history);
        EXPECT_DOUBLE_EQ(p.oldPrice, c.oldPrice) << c.column;
        EXPECT_DOUBLE_EQ(p.disc, c.disc) << c.column;
    }
}

class OrderForms : public AreaFormTest {
protected:
    void SetUp() override
    {
        AreaFormTest::SetUp();
        customer = add("insert into aa_company (name, customer, srate2, sprice) values ('王五', 1, 0.9, 2)", {},
                       "companyid");
        goods = add("insert into aa_goods (tablecode, name, sprice) values ('K1', '空调', 100)", {}, "goodsid");
        shop = store("一仓");
    }
    // A goods row as the goods chooser would add it, posted by the form's rules.
    void row(frames::BillForm &f, double qty, double price, double disc)
    {
        RowSet &rows = f.detail().rows();
        const int r = rows.appendRow();
        rows.setValue(r, u"goodsid", goods);
        rows.setValue(r, u"qty", qty);
        rows.setValue(r, u"oldprice", price);
        rows.setValue(r, u"disc", disc);
        rows.setValue(r, u"taxrate", 0.17);
        ASSERT_TRUE(f.postRow(r)) << h.last().toStdString();
    }
    // An audited order of qty rows straight in the account set.
    qint64 order(const QString &code, double qty, int state = 1)
    {
        const qint64 id = add("insert into ss_order (billcode, billdate, customerid, billstate, remark) "
                              "values (?, '2024-06-01 00:00:00', ?, ?, '急')",
                              {code, customer, state}, "orderid");
        server->exec("insert into ss_orderdetail (orderid, goodsid, storeid, qty, oldprice, disc, newprice, notqty) "
                     "values (?, ?, ?, ?, 100, 0.9, 90, ?)",
                     {id, goods, shop, qty, qty});
        return id;
    }
    static void allBills(QWidget *picker)
    {
        auto *range = picker->findChild<QComboBox *>("ComboBox2");
        ASSERT_NE(range, nullptr);
        range->setCurrentIndex(range->count() - 1); // 全部业务
        emit range->activated(range->count() - 1);
    }
    qint64 customer = 0, goods = 0, shop = 0;
};

TEST_P(OrderForms, EntryFormSavesAndAuditsInOneCallAndStartsTheNextOrder)
{
    auto f = open<frames::BillForm>("TForm_SS_Order");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->windowTitle(), "销售订单");
    EXPECT_FALSE(f->value("billcode").isEmpty()) << "the next code is shown";
    EXPECT_FALSE(f->findChild<QAction *>("MenuItem2")->isVisible()) << "only the call hand-over clicks it";
    EXPECT_TRUE(focusIn(f.get(), f->control("customerid"))) << "an order starts at its customer";

    trigger(f.get(), "save");
    EXPECT_EQ(h.last(), "客户名称不能为空，请重新选择！");
    f->setChosen("customerid", customer, "王五");
    trigger(f.get(), "save");
    EXPECT_EQ(h.last(), "明细不能为空，请新增！");
    row(*f, 2, 100, 0.8);
    RowSet &rows = f->detail().rows();
    EXPECT_DOUBLE_EQ(rows.value(0, u"goodsamount").toDouble(), 187.2);
    trigger(f.get(), "audit");
    EXPECT_EQ(h.last(), "审核成功！") << h.texts().join('|').toStdString();
    EXPECT_EQ(count("select count(*) from ss_order where billstate = 1 and customerid = ?", {customer}), 1);
    EXPECT_EQ(count("select count(*) from ss_order where revdate is null"), 1) << "no expected receipt was given";
    EXPECT_EQ(count("select count(*) from ss_orderdetail where notqty = 2 and referqty = 0"), 1);
    EXPECT_EQ(f->billId(), 0) << "the next order";
    EXPECT_EQ(rows.rowCount(), 0);
    EXPECT_EQ(f->picker("customerid")->chosenId(), 0);
    EXPECT_TRUE(focusIn(f.get(), f->control("customerid"))) << "and so does the next one";
}

// A save stops at the first check that fails, with the focus on its box and nothing
// sent: the customer, then 合同号码 and 收货地址 before 联系人, 联系电话 and 备注, the rows last.
TEST_P(OrderForms, SaveChecksComeInTheClerksOrder)
{
    auto f = open<frames::BillForm>("TForm_SS_Order");
    ASSERT_TRUE(f);
    const QString long51(51, QChar(0x4E2D));
    for (const char *field : {"remark", "phone", "linkman", "adr", "contractno"})
        f->setValue(field, long51);
    const struct {
        const char *clear; // the field put right before the save
        const char *message, *focus;
    } steps[] = {
        {nullptr, "客户名称不能为空，请重新选择！", "customerid"},
        {"customerid", "合同号码太长！", "contractno"},
        {"contractno", "收货地址太长！", "adr"},
        {"adr", "联系人太长！", "linkman"},
        {"linkman", "联系电话太长！", "phone"},
        {"phone", "备注内容太长！", "remark"},
        {"remark", "明细不能为空，请新增！", nullptr},
    };
    ScriptedCalls calls(*session);
    for (const auto &s : steps) {
        SCOPED_TRACE(s.message);
        if (s.clear && QLatin1String(s.clear) == QLatin1String("customerid"))
            f->setChosen("customerid", customer, "王五");
        else if (s.clear)
            f->setValue(s.clear, QString());
        EXPECT_FALSE(f->save(false));
        EXPECT_EQ(h.last(), QString::fromUtf8(s.message));
        EXPECT_TRUE(focusIn(f.get(), s.focus ? f->control(s.focus) : f->detail().grid()));
    }
    EXPECT_EQ(calls.count(AA_EditBill), 0);
}

// 选择单价 of 原始单价 and 业务单价 takes a named price of the row's goods for the customer,
// and the row's rules derive the rest; a row without goods opens no chooser.
TEST_P(OrderForms, ThePriceButtonsTakeANamedPriceOfTheRowsGoods)
{
    auto f = open<frames::BillForm>("TForm_SS_Order");
    ASSERT_TRUE(f);
    f->setChosen("customerid", customer, "王五");
    row(*f, 1, 80, 0.5);
    auto *buttons = f->findChild<frames::CellButtons *>();
    ASSERT_TRUE(buttons);
    DataGrid *grid = f->detail().grid();
    RowSet &rows = f->detail().rows();
    QStringList listed;
    h.drivers.push_back(confirmChooser("price", &listed));
    buttons->press(grid->model()->index(0, grid->findColumn("oldprice")));
    ASSERT_EQ(h.dialogsRun, QStringList{"TForm_AA_Price_Select1"});
    ASSERT_FALSE(listed.isEmpty());
    const double chosen = listed.first().toDouble();
    EXPECT_NE(chosen, 80) << listed.join(',').toStdString();
    EXPECT_DOUBLE_EQ(rows.value(0, u"oldprice").toDouble(), chosen);
    EXPECT_DOUBLE_EQ(rows.value(0, u"newprice").toDouble(), chosen * 0.5) << "the discount is kept";

    h.drivers.push_back(confirmChooser("price", &listed));
    buttons->press(grid->model()->index(0, grid->findColumn("newprice")));
    EXPECT_EQ(h.dialogsRun.size(), 2);
    EXPECT_DOUBLE_EQ(rows.value(0, u"newprice").toDouble(), listed.first().toDouble());

    const int empty = rows.appendRow();
    buttons->press(grid->model()->index(empty, grid->findColumn("oldprice")));
    EXPECT_EQ(h.dialogsRun.size(), 2) << "a row without goods";
}

TEST_P(OrderForms, CallHandOverFillsANewOrderOfTheCaller)
{
    auto f = open<frames::BillForm>("TForm_SS_Order");
    ASSERT_TRUE(f);
    f->setProperty("CallerData", QVariantMap{{"customerId", customer}, {"customerName", "王五"}, {"linkman", "王"},
                                             {"phone", "8801"}, {"adr", "东街"}});
    f->findChild<QAction *>("MenuItem2")->trigger();
    EXPECT_EQ(f->picker("customerid")->chosenId(), customer);
    EXPECT_EQ(f->value("phone"), "8801");
    EXPECT_EQ(f->value("adr"), "东街");
    f->setProperty("CallerData", QVariantMap{{"customerId", 0}, {"customerName", "来电"}, {"phone", "139"}});
    f->findChild<QAction *>("MenuItem2")->trigger();
    EXPECT_TRUE(f->findChild<QRadioButton *>("RadioButton2")->isChecked());
    EXPECT_EQ(f->picker("customerid")->chosenId(), 1) << "the temporary customer";
    EXPECT_EQ(f->value("phone"), "139");
}

// The goods rows of an order taken over from a call are priced by the caller's price
// level and discount, not by those of the customer of the order before.
TEST_P(OrderForms, ACallersOrderTakesTheCallersPrices)
{
    const qint64 caller =
        add("insert into aa_company (name, customer, srate2, sprice) values ('赵六', 1, 0.8, 3)", {}, "companyid");
    server->exec("update aa_goods set highprice = 120 where goodsid = ?", {goods});
    auto f = open<frames::BillForm>("TForm_SS_Order");
    ASSERT_TRUE(f);
    // An order for 王五 (price level 2, discount 0.9) first.
    PickerCombo *box = f->picker("customerid");
    box->showPopup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->rows().rowCount() > 0; }, 10000));
    const int at = box->rows().find(box->rows().fieldIndex(u"companyid"), customer);
    ASSERT_GE(at, 0);
    box->rows().setCurrentRow(at);
    box->pick();
    auto tickGoods = [](QDialog *d) {
        d->show();
        auto *rows = d->findChild<RowSet *>("ClientDataSet1");
        auto *view = d->findChild<DataGrid *>("DBGridEh1")->view();
        for (int r = 0; r < rows->rowCount(); ++r)
            emit view->pressed(view->model()->index(r, 0));
        trigger(d, "confirm");
        return d->result();
    };
    h.drivers.push_back(tickGoods);
    trigger(f.get(), "N1");
    RowSet &rows = f->detail().rows();
    ASSERT_EQ(rows.rowCount(), 1) << h.texts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(rows.value(0, u"oldprice").toDouble(), 100);
    EXPECT_DOUBLE_EQ(rows.value(0, u"disc").toDouble(), 0.9);

    // Then a call of 赵六 (price level 3, the high price, and discount 0.8).
    f->setProperty("CallerData", QVariantMap{{"customerId", caller}, {"customerName", "赵六"}, {"phone", "8802"}});
    f->findChild<QAction *>("MenuItem2")->trigger();
    ASSERT_EQ(f->picker("customerid")->chosenId(), caller);
    ASSERT_EQ(rows.rowCount(), 0);
    h.drivers.push_back(tickGoods);
    trigger(f.get(), "N1");
    ASSERT_EQ(rows.rowCount(), 1) << h.texts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(rows.value(0, u"oldprice").toDouble(), 120) << "the caller's price level";
    EXPECT_DOUBLE_EQ(rows.value(0, u"disc").toDouble(), 0.8) << "the caller's discount";
    EXPECT_DOUBLE_EQ(rows.value(0, u"newprice").toDouble(), 96);
    EXPECT_EQ(f->value("phone"), "8802") << "the call's own texts stay";
}

// A customer priced by his last price whose price could not be read gets no row from the
// goods chooser, with a message; read again, the goods comes in.
TEST_P(OrderForms, AGoodsWhoseHistoryPriceCannotBeReadIsNotAdded)
{
    server->exec("update aa_company set sprice = 11 where companyid = ?", {customer});
    auto f = open<frames::BillForm>("TForm_SS_Order");
    ASSERT_TRUE(f);
    PickerCombo *box = f->picker("customerid");
    box->showPopup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->rows().rowCount() > 0; }, 10000));
    box->rows().setCurrentRow(box->rows().find(box->rows().fieldIndex(u"companyid"), customer));
    box->pick();
    auto tickGoods = [](QDialog *d) {
        d->show();
        auto *rows = d->findChild<RowSet *>("ClientDataSet1");
        auto *view = d->findChild<DataGrid *>("DBGridEh1")->view();
        for (int r = 0; r < rows->rowCount(); ++r)
            emit view->pressed(view->model()->index(r, 0));
        trigger(d, "confirm");
        return d->result();
    };
    RowSet &rows = f->detail().rows();
    {
        ScriptedCalls calls(*session);
        calls.refuse(AA_GetPrice, "价格读取失败");
        h.drivers.push_back(tickGoods);
        trigger(f.get(), "N1");
        EXPECT_EQ(h.last(), "读取客户的历史价格失败，请重试！");
        EXPECT_EQ(rows.rowCount(), 0);
    }
    h.drivers.push_back(tickGoods);
    trigger(f.get(), "N1");
    ASSERT_EQ(rows.rowCount(), 1) << h.texts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(rows.value(0, u"oldprice").toDouble(), 100) << "no history: the sale price";
}

TEST_P(OrderForms, EditorSendsTheChangedFieldsAndKeepsTheServersCounters)
{
    const qint64 traffic = add("insert into aa_traffic (name) values ('汽运')", {}, "trafficid");
    const qint64 id = order("XD1", 3, 0);
    server->exec("update ss_order set trafficid = ? where orderid = ?", {traffic, id});
    server->exec("update ss_orderdetail set referqty = 1, notqty = 2 where orderid = ?", {id});
    auto f = open<frames::BillForm>("TForm_SS_Order_Edit1", frames::billArguments({.id = id}));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->picker("trafficid")->chosenId(), traffic);
    f->setChosen("trafficid", 0, QString());
    RowSet &rows = f->detail().rows();
    rows.setValue(0, u"qty", 4);
    ASSERT_TRUE(f->postRow(0));
    trigger(f.get(), "save");
    EXPECT_TRUE(f->property("Changed").toBool()) << h.texts().join('|').toStdString();
    EXPECT_TRUE(server->scalar("select trafficid from ss_order where orderid = ?", {id}).isNull());
    EXPECT_DOUBLE_EQ(server->scalar("select referqty from ss_orderdetail where orderid = ?", {id}).toDouble(), 1);
    EXPECT_DOUBLE_EQ(server->scalar("select notqty from ss_orderdetail where orderid = ?", {id}).toDouble(), 3);
}

TEST_P(OrderForms, ListAuditsUnauditsAndDeletesItsLocalRows)
{
    const qint64 id = order("XD2", 1, 0);
    auto list = open<frames::PagedList>("TForm_SS_Order_Query1");
    ASSERT_TRUE(list);
    allBills(list.get());
    RowSet &rows = list->rows();
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(list->tabRows(0)->rowCount(), 1) << "the order's rows below";
    h.answers.push_back(QMessageBox::Yes);
    trigger(list.get(), "audit");
    EXPECT_EQ(h.shown.first().text, "是否确定【审核】该销售订单？");
    EXPECT_EQ(rows.value(0, u"billstate").toInt(), 1);
    EXPECT_FALSE(rows.value(0, u"by_emp").toString().isEmpty());
    EXPECT_FALSE(enabled(list.get(), "deleteBill"));
    EXPECT_EQ(count("select billstate from ss_order where orderid = ?", {id}), 1);
    h.answers.push_back(QMessageBox::Yes);
    trigger(list.get(), "unaudit");
    EXPECT_EQ(rows.value(0, u"billstate").toInt(), 0);
    h.answers.push_back(QMessageBox::Yes);
    trigger(list.get(), "deleteBill");
    EXPECT_EQ(rows.rowCount(), 0);
    EXPECT_EQ(count("select count(*) from ss_order"), 0);

    // A search by customer name with an apostrophe finds nothing and runs.
    searchList(list.get(), 3, "O'Neil");
    EXPECT_EQ(rows.rowCount(), 0);
}

// 收货地址 takes the address chooser's text only when the operator confirmed a
// non-empty address; the editor then sends it with the order.
TEST_P(OrderForms, AddressChooserFillsTheOrdersAddress)
{
    struct Answer {
        bool confirmed;
        const char *text;
    } answer{true, "广州市天河区"};
    FormRegistry::registerForm("TForm_AA_Adr_Select1", [&answer](const FormRequest &, QWidget *owner) {
        auto *d = new QDialog(owner);
        d->setProperty("confirmed", answer.confirmed);
        d->setProperty("addressText", QString::fromUtf8(answer.text));
        return d;
    });
    const auto unregister = qScopeGuard([] { FormRegistry::unregisterForm("TForm_AA_Adr_Select1"); });
    const qint64 id = order("XD1", 1, 0);
    auto f = open<frames::BillForm>("TForm_SS_Order_Edit1", frames::billArguments({.id = id}));
    ASSERT_TRUE(f);
    f->setValue("adr", "东街");
    const struct {
        Answer answer;
        const char *adr;
    } cases[] = {
        {{false, "北街"}, "东街"},      // not confirmed: the address stays
        {{true, ""}, "东街"},           // confirmed without an address: it stays
        {{true, "广州市天河区"}, "广州市天河区"},
    };
    for (const auto &c : cases) {
        answer = c.answer;
        h.drivers.push_back([](QDialog *) { return int(QDialog::Accepted); });
        QTest::mouseClick(f->findChild<QLabel *>("Panel_HintAdr"), Qt::LeftButton);
        EXPECT_EQ(f->value("adr"), QString::fromUtf8(c.adr)) << c.answer.text;
    }
    trigger(f.get(), "save");
    EXPECT_EQ(server->scalar("select adr from ss_order where orderid = ?", {id}).toString(), "广州市天河区")
        << h.texts().join('|').toStdString();
}

// An order only looked at, or audited, keeps its rows, customer and address: 新增明细 (its
// key and its button), 客户名称 and 收货地址 open nothing and 正式客户/临时客户 are shut.
TEST_P(OrderForms, AnOrderOnlyLookedAtOrAuditedTakesNoGoodsCustomerOrAddress)
{
    FormRegistry::registerForm("TForm_AA_Adr_Select1", [](const FormRequest &, QWidget *owner) {
        auto *d = new QDialog(owner);
        d->setProperty("confirmed", true);
        d->setProperty("addressText", "广州市天河区");
        return d;
    });
    const auto unregister = qScopeGuard([] { FormRegistry::unregisterForm("TForm_AA_Adr_Select1"); });
    const qint64 pending = order("XD1", 1, 0), audited = order("XD2", 1, 1);
    server->exec("update ss_order set adr = '东街'");
    for (const auto &[id, viewOnly] : {std::pair{pending, true}, std::pair{audited, false}}) {
        SCOPED_TRACE(viewOnly ? "view-only" : "audited");
        auto f =
            open<frames::BillForm>("TForm_SS_Order_Edit1", frames::billArguments({.id = id, .viewOnly = viewOnly}));
        ASSERT_TRUE(f);
        ASSERT_FALSE(f->loadFailed());
        h.clear();
        trigger(f.get(), "N1");
        f->findChild<QAbstractButton *>("SpeedButton1")->click();
        for (const char *panel : {"Panel_HintCustomer", "Panel_HintAdr"})
            QTest::mouseClick(f->findChild<QLabel *>(panel), Qt::LeftButton);
        EXPECT_TRUE(h.dialogsRun.isEmpty()) << h.dialogsRun.join(",").toStdString();
        EXPECT_EQ(f->detail().rows().rowCount(), 1);
        EXPECT_EQ(f->picker("customerid")->chosenId(), customer);
        EXPECT_FALSE(f->control("customerid")->isEnabled());
        EXPECT_EQ(f->value("adr"), "东街");
        for (const char *radio : {"RadioButton1", "RadioButton2"})
            EXPECT_FALSE(f->findChild<QRadioButton *>(radio)->isEnabled()) << radio;
    }
}

// 我的配置列 on the rows grid: a column hidden on the entry form stays hidden on the
// editor (one layout under the entry form's title).
TEST_P(OrderForms, OwnColumnsAreSharedByTheEntryFormAndTheEditor)
{
    const qint64 id = order("XD1", 1, 0);
    auto hidden = [](frames::BillForm &f) {
        DataGrid *grid = f.detail().grid();
        return !grid->isColumnVisible(grid->findColumn("by_goodscolor"));
    };
    auto f = open<frames::BillForm>("TForm_SS_Order");
    ASSERT_TRUE(f);
    EXPECT_FALSE(hidden(*f));
    h.drivers.push_back([](QDialog *d) {
        auto *list = d->findChild<QTreeWidget *>();
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(1) == "颜色")
                list->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
        press(d, "BitBtn1");
        return d->result();
    });
    trigger(f.get(), "N5");
    EXPECT_TRUE(hidden(*f)) << h.texts().join('|').toStdString();
    EXPECT_TRUE(hidden(*open<frames::BillForm>("TForm_SS_Order_Edit1", frames::billArguments({.id = id}))));
    EXPECT_TRUE(hidden(*open<frames::BillForm>("TForm_SS_Order")));
}

// The list's periods on the desk's own day, its searches (an empty text " 1=1" before
// the period, 显示全部 with a text sends nothing, typed quotes, % and _ match
// themselves, row searches through the order's goods), and 刷新 keeping the current order.
TEST_P(OrderForms, ListPeriodsSearchesAndRefreshKeepingTheCurrentOrder)
{
    const qint64 today = order("XD1", 1, 1);
    const qint64 month = order("XD2", 1, 0);
    const qint64 before = order("XD3", 1, 1);
    server->exec("update ss_order set billdate = '2024-06-15 18:30:00' where orderid = ?", {today});
    server->exec("update ss_order set billdate = '2024-06-30 23:59:00' where orderid = ?", {month});
    server->exec("update ss_order set billdate = '2024-05-31 23:59:00', remark = 'O''Neil' where orderid = ?",
                 {before});
    const ClockStandsStill clock(QDate(2024, 6, 15));
    auto list = open<frames::PagedList>("TForm_SS_Order_Query1");
    ASSERT_TRUE(list);
    auto *period = list->findChild<QComboBox *>("ComboBox2");
    ASSERT_NE(period, nullptr);
    const struct {
        const char *name;
        QStringList codes;
    } periods[] = {
        {"今日业务", {"XD1"}},
        {"本月业务", {"XD1", "XD2"}},
        {"待审核业务", {"XD2"}},
        {"已审核业务", {"XD1", "XD3"}},
        {"全部业务", {"XD1", "XD2", "XD3"}},
    };
    for (const auto &p : periods) {
        const int i = period->findText(QString::fromUtf8(p.name));
        ASSERT_GE(i, 0) << p.name;
        period->setCurrentIndex(i);
        emit period->activated(i);
        QStringList got = column(list->rows(), "billcode");
        got.sort();
        EXPECT_EQ(got, p.codes) << p.name;
    }

    // Under 本月业务 the searches keep the month.
    const int monthIndex = period->findText("本月业务");
    period->setCurrentIndex(monthIndex);
    emit period->activated(monthIndex);
    const struct {
        int mode;
        const char *text;
        QStringList codes;
    } searches[] = {
        {0, "", {"XD1", "XD2"}},
        {0, "XD2", {"XD2"}},
        {0, "X_", {}},
        {0, "XD%", {}},
        {3, "王五", {"XD1", "XD2"}},
        {3, "O'Neil", {}},
        {18, "空调", {"XD1", "XD2"}},
        {18, "冰箱", {}},
    };
    for (const auto &c : searches) {
        SCOPED_TRACE(std::string(c.text) + " in mode " + std::to_string(c.mode));
        searchList(list.get(), c.mode, QString::fromUtf8(c.text));
        QStringList got = column(list->rows(), "billcode");
        got.sort();
        EXPECT_EQ(got, c.codes);
    }
    searchList(list.get(), 0, "");
    EXPECT_TRUE(list->listCondition().startsWith(" 1=1 and ")) << list->listCondition().toStdString();
    const QString shown = list->listCondition();
    searchList(list.get(), 20, "XD2");
    EXPECT_EQ(list->listCondition(), shown) << "显示全部 with a text sends nothing";
    EXPECT_EQ(list->rows().rowCount(), 2);

    // The remark search across all periods finds the quote typed as it is.
    const int all = period->findText("全部业务");
    period->setCurrentIndex(all);
    emit period->activated(all);
    searchList(list.get(), 16, "O'Neil");
    EXPECT_EQ(column(list->rows(), "billcode"), QStringList{"XD3"});

    // 刷新 reads the list again and stays on the order that was current.
    searchList(list.get(), 0, "");
    ASSERT_TRUE(list->rows().locate(u"orderid", month));
    order("XD0", 1, 0);
    server->exec("update ss_order set remark = '改过' where orderid = ?", {month});
    trigger(list.get(), "refresh");
    EXPECT_EQ(list->rows().rowCount(), 4);
    EXPECT_EQ(list->rows().fieldValue(u"orderid").toLongLong(), month);
    EXPECT_EQ(list->rows().fieldValue(u"remark").toString(), "改过");
}

// 打印 counts only a print that was done: on the server and in the list's row.
TEST_P(OrderForms, ListCountsAPrintOnlyWhenItWasDone)
{
    const qint64 id = order("XD1", 2, 1);
    auto list = open<frames::PagedList>("TForm_SS_Order_Query1");
    ASSERT_TRUE(list);
    allBills(list.get());
    ASSERT_TRUE(list->rows().locate(u"orderid", id));
    {
        steptest::PrintFolder printer(session.get(), 1, 200);
        trigger(list.get(), "print");
        EXPECT_GT(QFileInfo(printer.pdf()).size(), 0) << h.texts().join('|').toStdString();
        EXPECT_TRUE(printer.requests().join(' ').contains(QString::number(id))) << printer.requests().join(' ').toStdString();
    }
    EXPECT_EQ(count("select printqty from ss_order where orderid = ?", {id}), 1);
    EXPECT_EQ(list->rows().fieldValue(u"printqty").toInt(), 1);

    // Without the print library the operator is told and nothing is counted.
    const PrintHost saved = printHost();
    printHost().libraryFolder = QStringLiteral("/nonexistent");
    h.shown.clear();
    trigger(list.get(), "print");
    printHost() = saved;
    EXPECT_FALSE(h.shown.isEmpty());
    EXPECT_EQ(count("select printqty from ss_order where orderid = ?", {id}), 1);
    EXPECT_EQ(list->rows().fieldValue(u"printqty").toInt(), 1);
}

TEST_P(OrderForms, PickerClosesTickedRowsAndDropsAnOrderWithoutOpenRows)
{
    const qint64 id = order("XD3", 2);
    server->exec("insert into ss_orderdetail (orderid, goodsid, qty, notqty) values (?, ?, 1, 1)", {id, goods});
    order("XD4", 1, 0); // not audited: not offered
    auto picker = open<frames::FrameWindow>("TForm_SS_Order_Select1");
    ASSERT_TRUE(picker);
    allBills(picker.get());
    frames::PagedList *headers = quoteHeaders(*picker);
    RowSet *rows = quoteRows(*picker);
    ASSERT_EQ(headers->rows().rowCount(), 1);
    ASSERT_EQ(rows->rowCount(), 2);
    // A click on a row's tick flips that row's tick alone; a click beside it ticks nothing.
    auto *grid = picker->findChild<DataGrid *>("DBGridEh2");
    ASSERT_NE(grid, nullptr);
    QTableView *view = grid->view();
    const int tick = grid->findColumn("by_selectflag"), other = grid->findColumn("by_goodsno");
    ASSERT_GE(tick, 0);
    ASSERT_GE(other, 0);
    QCoreApplication::processEvents();
    rows->setCurrentRow(0);
    const auto click = [view](int row, int column) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(row, column)).center());
    };
    click(1, tick);
    EXPECT_EQ(tickedRows(*rows), QVector<int>{1});
    EXPECT_EQ(rows->currentRow(), 1);
    click(0, other);
    EXPECT_EQ(tickedRows(*rows), QVector<int>{1});
    click(1, tick);
    EXPECT_TRUE(tickedRows(*rows).isEmpty());
    EXPECT_TRUE(picker->isVisible()) << "single clicks take no rows";
    tickRows(*rows, Tick::All);
    rows->setValue(1, u"by_selectflag", false);
    rows->setCurrentRow(1);
    tickRows(*rows, Tick::Invert);
    EXPECT_EQ(tickedRows(*rows), QVector<int>{1});
    EXPECT_EQ(rows->currentRow(), 1) << "the current row stays";
    press(picker.get(), "SpBtDelete");
    EXPECT_EQ(count("select count(*) from ss_orderdetail where escqty > 0"), 1) << h.texts().join('|').toStdString();
    ASSERT_EQ(rows->rowCount(), 1) << "the closed row is no longer open";
    // A refusal on the way (a row deleted meanwhile) stops there; the rows closed before
    // it are no longer offered.
    server->exec("insert into ss_orderdetail (orderid, goodsid, qty, notqty) values (?, ?, 1, 1)", {id, goods});
    reloadQuotePicker(*picker);
    ASSERT_EQ(rows->rowCount(), 2);
    tickRows(*rows, Tick::All);
    server->exec("delete from ss_orderdetail where orderdetailid=?", {rows->value(1, u"orderdetailid")});
    h.clear();
    press(picker.get(), "SpBtDelete");
    EXPECT_EQ(h.texts().size(), 1);
    EXPECT_EQ(count("select count(*) from ss_orderdetail where escqty > 0"), 2);
    EXPECT_EQ(rows->rowCount(), 0) << "the row closed before the refusal is still offered";
    EXPECT_EQ(headers->rows().rowCount(), 0) << "the order leaves the picker after its last open row";
    press(picker.get(), "SpeedButton8");
    EXPECT_EQ(picker->property("Picked").toInt(), 0) << "no rows, nothing picked";
}

// A closing whose answer never came may have closed the row: it is told as such, not as
// 保存失败！, and the picker shows what the server keeps (the row gone when it was closed,
// still offered when it was not); one that never reached the server failed and keeps the
// row ticked. Closing it again then works.
TEST_P(OrderForms, PickerClosingWhoseAnswerNeverCameShowsWhatTheServerKeeps)
{
    const qint64 id = order("XD5", 2);
    auto picker = open<frames::FrameWindow>("TForm_SS_Order_Select1");
    ASSERT_TRUE(picker);
    allBills(picker.get());
    RowSet *rows = quoteRows(*picker);
    const auto closedRows = [&] {
        return count("select count(*) from ss_orderdetail where orderid = ? and escqty > 0", {id});
    };
    for (const auto &l : ScriptedCalls::kLosses) {
        SCOPED_TRACE(l.what);
        server->exec("update ss_orderdetail set escqty = 0 where orderid = ?", {id});
        reloadQuotePicker(*picker);
        ASSERT_EQ(rows->rowCount(), 1);
        tickRows(*rows, Tick::All);
        const bool written = l.loss == ScriptedCalls::Loss::AfterRun;
        {
            ScriptedCalls calls(*session);
            calls.breakOn(AA_Update1, 1, l.loss);
            h.clear();
            press(picker.get(), "SpBtDelete");
            EXPECT_EQ(h.texts(), QStringList{l.lost ? lostAnswerText() : QStringLiteral("保存失败！")});
            EXPECT_EQ(calls.count(AA_Update1), 1);
        }
        EXPECT_EQ(closedRows(), written ? 1 : 0);
        ASSERT_EQ(rows->rowCount(), written ? 0 : 1) << "the picker shows what the server keeps";
        if (written)
            continue;
        if (!l.lost)
            EXPECT_EQ(tickedRows(*rows), QVector<int>{0}) << "nothing reloaded, the tick kept";
        tickRows(*rows, Tick::All);
        h.clear();
        press(picker.get(), "SpBtDelete");
        EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
        EXPECT_EQ(closedRows(), 1);
        EXPECT_EQ(rows->rowCount(), 0);
    }
}

// The picker shows the orders above and, below them, the page of the open rows with its
// buttons: both stand inside the window, the rows neither hidden nor squeezed away.
TEST_P(OrderForms, PickerShowsTheRowsPageWithItsButtonsBelowTheOrders)
{
    auto picker = open<frames::FrameWindow>("TForm_SS_Order_Select1");
    ASSERT_TRUE(picker);
    picker->show();
    QCoreApplication::processEvents();
    frames::PagedList *headers = quoteHeaders(*picker);
    auto *page = picker->findChild<QWidget *>("TabSheet1");
    auto *confirm = picker->findChild<QWidget *>("SpeedButton8");
    ASSERT_TRUE(headers && page && confirm);
    auto top = [&](QWidget *w) { return w->mapTo(picker.get(), QPoint(0, 0)).y(); };
    EXPECT_TRUE(page->isVisible());
    EXPECT_TRUE(confirm->isVisible());
    EXPECT_GT(page->height(), 0);
    EXPECT_GT(confirm->height(), 0);
    EXPECT_GE(top(page), top(headers) + headers->height()) << "the rows stand below the orders";
    EXPECT_LE(top(confirm) + confirm->height(), picker->height()) << "确定 is inside the window";
    EXPECT_LE(top(headers) + headers->height(), picker->height());
}

TEST_P(OrderForms, QuotingAnOrderAndASaleOutIntoSaleBills)
{
    const qint64 id = order("XD5", 3);
    const qint64 orderRow = count("select orderdetailid from ss_orderdetail where orderid = ?", {id});
    auto sale = open<frames::BillForm>("TForm_SS_Sale2");
    ASSERT_TRUE(sale);
    auto pickAll = [this](QDialog *d) {
        allBills(d);
        if (RowSet *rows = d->findChild<RowSet *>("ClientDataSet2"))
            tickRows(*rows, Tick::All);
        press(d, "SpeedButton8");
        return int(QDialog::Accepted);
    };
    h.drivers.push_back(pickAll);
    trigger(sale.get(), "MenuItem1");
    RowSet &rows = sale->detail().rows();
    ASSERT_EQ(rows.rowCount(), 1) << h.texts().join('|').toStdString();
    EXPECT_EQ(sale->picker("customerid")->chosenId(), customer);
    EXPECT_EQ(sale->value("remark"), "急");
    EXPECT_EQ(rows.value(0, u"referbilltype").toInt(), 1);
    EXPECT_EQ(rows.value(0, u"referbillid").toLongLong(), orderRow);
    EXPECT_DOUBLE_EQ(rows.value(0, u"qty").toDouble(), 3);
    EXPECT_EQ(rows.value(0, u"by_referbillcode").toString(), "XD5");
    h.drivers.push_back(pickAll);
    trigger(sale.get(), "MenuItem1");
    EXPECT_EQ(rows.rowCount(), 1) << "the same order row is not taken twice";
    EXPECT_EQ(sale->value("remark"), "急、急");
}

// A row quoted into a retail bill of a subsidised sale type bears the subsidy its goods'
// caps give, as the save reckons it, and the amount due shows what the audit posts.
TEST_P(OrderForms, AQuotedRowOfASubsidisedSaleBearsItsGoodsSubsidy)
{
    server->exec("update aa_goods set highsubsidy = 10, highchange = 20, highenvironmental = 30 where goodsid = ?",
                 {goods});
    order("XD7", 3);
    auto pickAll = [this](QDialog *d) {
        allBills(d);
        if (RowSet *rows = d->findChild<RowSet *>("ClientDataSet2"))
            tickRows(*rows, Tick::All);
        press(d, "SpeedButton8");
        return int(QDialog::Accepted);
    };
    // Three at 90: 270; 家电下乡 at most 13%, 以旧换新 10%, 节能补贴 the cap alone.
    const struct {
        int saleTypeItem;
        double subsidy;
    } cases[] = {{0, 0}, {1, 30}, {2, 27}, {3, 90}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.saleTypeItem);
        auto sale = open<frames::BillForm>("TForm_SS_Sale1");
        ASSERT_TRUE(sale);
        qobject_cast<QComboBox *>(sale->control("saletype"))->setCurrentIndex(c.saleTypeItem);
        h.drivers.push_back(pickAll);
        trigger(sale.get(), "MenuItem1");
        RowSet &rows = sale->detail().rows();
        ASSERT_EQ(rows.rowCount(), 1) << h.texts().join('|').toStdString();
        EXPECT_DOUBLE_EQ(rows.value(0, u"goodsamount").toDouble(), 270);
        EXPECT_DOUBLE_EQ(rows.value(0, u"subsidy").toDouble(), c.subsidy);
        EXPECT_EQ(sale->findChild<QLabel *>("LBTotal")->text(),
                  QStringLiteral("应结金额：") + QString::number(270 - c.subsidy));
    }
}

// A quoted row the bill's rules refuse is dropped and ends the walk.
TEST_P(OrderForms, ARefusedQuotedRowIsDroppedAndEndsTheWalk)
{
    const qint64 id = order("XD6", 1);
    server->exec("insert into ss_orderdetail (orderid, goodsid, qty, oldprice, disc, newprice, notqty) "
                 "values (?, ?, 1, 100, 0.9, 90, 1)",
                 {id, goods});
    loginOperator({"0400402", "2702202"});
    server->exec("update aa_staff set lowdisc2 = 0.95 where name = '操作员'");
    auto sale = open<frames::BillForm>("TForm_SS_Sale2");
    ASSERT_TRUE(sale);
    h.drivers.push_back([](QDialog *d) {
        allBills(d);
        tickRows(*d->findChild<RowSet *>("ClientDataSet2"), Tick::All);
        press(d, "SpeedButton8");
        return int(QDialog::Accepted);
    });
    trigger(sale.get(), "MenuItem1");
    EXPECT_EQ(h.last(), "折扣低于最低折扣，请重新输入！");
    EXPECT_EQ(h.texts().count("折扣低于最低折扣，请重新输入！"), 1) << h.texts().join("|").toStdString();
    EXPECT_EQ(sale->detail().rows().rowCount(), 0);
}

// An editor's save whose answer is lost after the server carried it out, saved again once
// connected again: the same save, carried out once. Saved again as it was, it is told as
// saved; changed in between (a quoted row's quantity lowered, a remark), the server says
// the first save went through and writes nothing: a sale's new row quoting an order row
// is sold once and the order counts what that save sold.
TEST_P(OrderForms, AnEditorsSaveSentAgainAfterItsAnswerWasLostIsCarriedOutOnce)
{
    order("XL1", 4);
    const qint64 second = order("XL2", 4);
    const qint64 secondRow = count("select orderdetailid from ss_orderdetail where orderid = ?", {second});
    const qint64 pending = order("XL3", 1, 0);
    AnswerLosingRelay relay(server->port());
    ASSERT_NE(relay.port(), 0);
    server->pointClientsAt(relay.port());
    const auto restore = qScopeGuard([&] { server->pointClientsAt(0); });
    const auto login = [&] { return server->loginAdministrator(*session); };
    ASSERT_TRUE(login());
    // The picker on the order of the code, its rows ticked.
    auto pick = [](const char *code) {
        return [code](QDialog *d) {
            allBills(d);
            frames::PagedList *headers = quoteHeaders(*static_cast<frames::FrameWindow *>(d));
            EXPECT_TRUE(headers->rows().locate(u"billcode", QString::fromLatin1(code))) << code;
            tickRows(*d->findChild<RowSet *>("ClientDataSet2"), Tick::All);
            press(d, "SpeedButton8");
            return int(QDialog::Accepted);
        };
    };
    auto sale = open<frames::BillForm>("TForm_SS_Sale2");
    ASSERT_TRUE(sale);
    h.drivers.push_back(pick("XL1"));
    trigger(sale.get(), "MenuItem1");
    trigger(sale.get(), "save");
    ASSERT_EQ(h.last(), "保存成功！") << h.texts().join('|').toStdString();
    const qint64 saleId = count("select saleid from ss_sale");

    const QString done = QStringLiteral("该操作在连接中断前已经完成，请刷新后查看！");
    // Saved with its answer lost, changed or not, and saved again once connected again.
    auto saveTwice = [&](frames::BillForm &f, const std::function<void()> &between, const QStringList &told) {
        relay.loseAnswerOf(AA_EditBill);
        h.clear();
        const int lost = relay.lost();
        trigger(&f, "save");
        ASSERT_EQ(relay.lost(), lost + 1);
        EXPECT_EQ(h.texts(), QStringList{client::lostAnswerText()});
        ASSERT_TRUE(login());
        if (between)
            between();
        h.clear();
        trigger(&f, "save");
        EXPECT_EQ(h.texts(), told);
        EXPECT_EQ(f.property("Changed").toBool(), told.isEmpty());
    };
    {
        SCOPED_TRACE("a sale quoting another order, its quantity lowered after the loss");
        auto f = open<frames::BillForm>("TForm_SS_Sale2_Edit1", frames::billArguments({.id = saleId}));
        ASSERT_TRUE(f);
        h.drivers.push_back(pick("XL2"));
        trigger(f.get(), "MenuItem1");
        RowSet &rows = f->detail().rows();
        ASSERT_EQ(rows.rowCount(), 2);
        rows.setValue(1, u"qty", 2);
        ASSERT_TRUE(f->postRow(1));
        saveTwice(*f,
                  [&] {
                      rows.setValue(1, u"qty", 1);
                      ASSERT_TRUE(f->postRow(1));
                  },
                  {done});
        EXPECT_EQ(count("select count(*) from ss_saledetail where saleid = ?", {saleId}), 2);
        EXPECT_DOUBLE_EQ(
            server->scalar("select referqty from ss_orderdetail where orderdetailid = ?", {secondRow}).toDouble(), 2);
        EXPECT_DOUBLE_EQ(
            server->scalar("select notqty from ss_orderdetail where orderdetailid = ?", {secondRow}).toDouble(), 2);
    }
    {
        SCOPED_TRACE("an order with goods added, saved again as it was");
        auto f = open<frames::BillForm>("TForm_SS_Order_Edit1", frames::billArguments({.id = pending}));
        ASSERT_TRUE(f);
        row(*f, 1, 100, 1);
        saveTwice(*f, {}, {});
        EXPECT_EQ(count("select count(*) from ss_orderdetail where orderid = ?", {pending}), 2);
    }
    {
        SCOPED_TRACE("an order's remark changed again after the loss");
        auto f = open<frames::BillForm>("TForm_SS_Order_Edit1", frames::billArguments({.id = pending}));
        ASSERT_TRUE(f);
        f->setValue("remark", "第一次");
        saveTwice(*f, [&] { f->setValue("remark", "第二次"); }, {done});
        EXPECT_EQ(server->scalar("select remark from ss_order where orderid = ?", {pending}).toString(), "第一次");
        // Saved once more without a look: still the first save.
        h.clear();
        trigger(f.get(), "save");
        EXPECT_EQ(h.texts(), QStringList{done});
        EXPECT_EQ(server->scalar("select remark from ss_order where orderid = ?", {pending}).toString(), "第一次");
    }
}

} // namespace

VENDREL_LIVE_BACKENDS(OrderForms);
