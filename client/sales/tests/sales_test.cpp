// SPDX-License-Identifier: GPL-3.0-or-later
// The sale bill forms: their decisions without widgets (amounts, box conditions, the
// customer's header, the promotion text), and the four forms headless through a real
// server on both backends: a new bill per variant, the temporary customer and back,
// the bill type switch with rows, an edit form of a temporary customer's bill and its
// view-only opening, the customer from the frame, the chooser and the quick add, the
// whole-bill discount walk, the member card, and the save's header checks in the
// clerk's order.
#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/uihelpers.h"
#include "client/frames/billform.h"
#include "client/frames/cellbuttons.h"
#include "client/frames/chooser.h"
#include "client/frames/detailgrid.h"
#include "client/frames/pickers.h"
#include "client/frames/querydesk.h"
#include "client/frames/tests/frametest.h"
#include "client/login/dialogs.h"
#include "client/main/formregistry.h"
#include "client/main/sessionsettings.h"
#include "client/sales/salebill.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFocusEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <algorithm>
#include <functional>

using namespace vendrel;
using namespace vendrel::client;
using namespace vendrel::client::sales;
using namespace frametest;

namespace {

TEST(SaleDecisions, AmountsAndTypedTexts)
{
    EXPECT_DOUBLE_EQ(amountDue(1000, 100, 50), 850);
    EXPECT_DOUBLE_EQ(amountDue(100, 80, 30), -10) << "discounts and subsidies may exceed the goods";
    EXPECT_EQ(amountDueText(1234.5), "应结金额：1234.5");
    for (const auto &[typed, fallback, out] :
         {std::tuple{"12.5", "0", "12.5"}, std::tuple{"", "0", "0"}, std::tuple{"abc", "1", "1"},
          std::tuple{"-3", "0", "0"}, std::tuple{"0", "1", "0"}, std::tuple{"1,200", "0", "1200"},
          std::tuple{"１２．５", "1", "12.5"}, std::tuple{"¥1,200.50", "0", "1200.5"}, std::tuple{"12元", "0", "0"}})
        EXPECT_EQ(sanitisedAmount(typed, fallback), out) << typed;
    EXPECT_DOUBLE_EQ(walkedDisc(true, 0.9), 0);
    EXPECT_DOUBLE_EQ(walkedDisc(false, 0.9), 0.9);
    EXPECT_EQ(promotionText(QDateTime(QDate(2013, 11, 20), QTime(23, 59, 59))), "促销期至:2013-11-20 23:59:59 星期三");
}

// The save's header checks, each case one step past the one before: the first failing
// check names its message and the box the focus goes to.
TEST(SaleDecisions, SaveChecksTheHeaderInTheClerksOrder)
{
    const SaleSaveHeader ready{.customerId = 7,
                               .discount = "10",
                               .paid = "0",
                               .goods = Decimal::fromInt(100),
                               .rowDiscounts = Decimal::fromInt(10)};
    auto with = [&](auto change) {
        SaleSaveHeader h = ready;
        change(h);
        return h;
    };
    const QString paidTooMuch = QStringLiteral("本次现结金额(90.00001)大于应结金额(90)！");
    // Goods of four places, no discount or subsidy.
    auto fourPlaces = [](SaleSaveHeader &h, const char *goods, const char *paid) {
        h.goods = Decimal::parse(QString::fromLatin1(goods));
        h.discount = "0", h.rowDiscounts = Decimal(), h.subsidy = Decimal(), h.retail = false, h.paid = paid;
    };
    const struct {
        const char *name;
        SaleSaveHeader h;
        QString message, field;
    } cases[] = {
        {"ready", ready, {}, {}},
        {"no customer before a long invoice number",
         with([](SaleSaveHeader &h) { h.customerId = 0, h.invoiceNo = QString(26, QChar(0x4E2D)); }),
         "客户名称不能为空，请重新选择！", "customerid"},
        {"invoice number of 50 bytes",
         with([](SaleSaveHeader &h) { h.invoiceNo = QString(25, QChar(0x4E2D)); }),
         {},
         {}},
        {"invoice number of 51 bytes before the discount",
         with([](SaleSaveHeader &h) { h.invoiceNo = QString(25, QChar(0x4E2D)) + "a", h.discount = "5"; }),
         "发票号码太长！", "invoiceno"},
        {"retail entry: rows' discounts against 优惠金额 before the paid amount",
         with([](SaleSaveHeader &h) { h.discount = "5", h.paid = "1000"; }), "优惠金额和明细不对应，请核对！",
         "discamount"},
        {"retail edit: no discount check", with([](SaleSaveHeader &h) { h.edit = true, h.discount = "5"; }), {}, {}},
        {"paid above the amount due, as typed",
         with([](SaleSaveHeader &h) { h.paid = "100.0", h.subsidy = Decimal::fromInt(20); }),
         "本次现结金额(100.0)大于应结金额(70)！", "payamount"},
        {"retail entry: 0.00001 over passes to the settlement method",
         with([](SaleSaveHeader &h) { h.paid = "90.00001"; }), "结算方式不能为空！", "chargetypeid"},
        {"retail edit: any amount over is refused", with([](SaleSaveHeader &h) { h.edit = true, h.paid = "90.00001"; }),
         paidTooMuch, "payamount"},
        {"wholesale: any amount over is refused, the subsidy does not count", with([](SaleSaveHeader &h) {
             h.retail = false, h.paid = "90.00001", h.subsidy = Decimal::fromInt(50), h.rowDiscounts = Decimal();
         }),
         paidTooMuch, "payamount"},
        // 117.0351 due is posted as 117.04, 35.0649 as 35.06: either figure pays the bill in full.
        {"wholesale: the amount due to the cent above it passes",
         with([&](SaleSaveHeader &h) { fourPlaces(h, "117.0351", "117.04"); }), "结算方式不能为空！", "chargetypeid"},
        {"retail edit: the amount due to the cent above it passes",
         with([&](SaleSaveHeader &h) { fourPlaces(h, "117.0351", "117.04"), h.retail = h.edit = true; }),
         "结算方式不能为空！", "chargetypeid"},
        {"the amount due itself, to the cent below it, passes",
         with([&](SaleSaveHeader &h) { fourPlaces(h, "35.0649", "35.0649"); }), "结算方式不能为空！", "chargetypeid"},
        {"a cent above the amount due to the cent is refused",
         with([&](SaleSaveHeader &h) { fourPlaces(h, "117.0351", "117.05"); }),
         "本次现结金额(117.05)大于应结金额(117.0351)！", "payamount"},
        {"above an amount due that rounds down is refused",
         with([&](SaleSaveHeader &h) { fourPlaces(h, "35.0649", "35.065"); }),
         "本次现结金额(35.065)大于应结金额(35.0649)！", "payamount"},
        {"paid with its method but no date", with([](SaleSaveHeader &h) { h.paid = "90", h.chargeTypeId = 3; }),
         "结算日期不能为空！", "chargedate"},
        {"paid with method and date",
         with([](SaleSaveHeader &h) { h.paid = "90", h.chargeTypeId = 3, h.chargeDate = "2013-11-20"; }),
         {},
         {}},
        {"retail shop required", with([](SaleSaveHeader &h) { h.shopRequired = true; }),
         "购买商场不能为空，请重新选择！", "shopid"},
        {"retail shop given", with([](SaleSaveHeader &h) { h.shopRequired = true, h.shopId = 4; }), {}, {}},
        {"wholesale: no shop", with([](SaleSaveHeader &h) { h.retail = false, h.shopRequired = true; }), {}, {}},
        {"a paid amount that is no number", with([](SaleSaveHeader &h) { h.paid = "abc"; }), "保存失败！", {}},
        {"a discount typed in full width is the rows' discounts",
         with([](SaleSaveHeader &h) { h.discount = "１０"; }),
         {},
         {}},
        {"a discount with a thousands separator is the rows' discounts",
         with([](SaleSaveHeader &h) {
             h.goods = Decimal::fromInt(2000), h.discount = "1,200", h.rowDiscounts = Decimal::fromInt(1200);
         }),
         {},
         {}},
        {"the amount due takes the discount typed with its currency sign", with([](SaleSaveHeader &h) {
             h.retail = false, h.goods = Decimal::fromInt(2000), h.discount = "¥1,200", h.paid = "800.01";
         }),
         "本次现结金额(800.01)大于应结金额(800)！", "payamount"},
    };
    for (const auto &c : cases) {
        const SaleRefusal r = checkSaleHeader(c.h);
        EXPECT_EQ(r.message, c.message) << c.name;
        EXPECT_EQ(r.field, c.field) << c.name;
    }
}

TEST(SaleDecisions, CustomerRowFillsTheHeader)
{
    const QVariantMap row{{"companyid", 7},          {"name", "王五"},       {"membercode", "VIP9"},
                          {"invoiceid", 2},          {"by_invoice", "普票"}, {"chargetypeid", 0},
                          {"by_chargetype", ""},     {"by_departmentid", 4}, {"departmentid", 99},
                          {"by_department", "一部"}, {"salesmanid", 5},      {"by_salesman", "张三"},
                          {"linkman", "王"},         {"phone", "8801"},      {"mobile", "139"},
                          {"adr", "东街"},           {"srate2", 0.95},       {"balance", 12.5}};
    QMap<QString, HeaderValue> by;
    for (const HeaderValue &h : customerHeader(row, true))
        by.insert(h.field, h);
    EXPECT_EQ(by["by_membercode"].text, "VIP9");
    EXPECT_EQ(by["customerid"].id, 7);
    EXPECT_EQ(by["departmentid"].id, 4) << "the chooser's department";
    EXPECT_EQ(by["chargetypeid"].id, 0);
    EXPECT_EQ(by["phone"].text, "8801,139");
    EXPECT_EQ(by["disc"].text, "0.95");
    EXPECT_EQ(by["by_balance"].text, "12.5");
    for (const HeaderValue &h : customerHeader(row, false))
        EXPECT_NE(h.field, "by_membercode") << "wholesale forms have no member card";
}

// Per box: the kept row, the list, a typed "a'b%" (quotes doubled, % matching itself),
// and the salesmen of the chosen department.
TEST(SaleDecisions, BoxConditions)
{
    const SaleVariant &retail = saleVariants()[0];
    QMap<SaleBox, SaleBoxSpec> boxes;
    for (const SaleBoxSpec &b : saleBoxes(retail))
        boxes.insert(b.box, b);
    struct Case {
        SaleBox box;
        QString typed;
        qint64 kept, department;
        QString condition;
    };
    const Case cases[] = {
        {SaleBox::Customer, "", 7, 0, " (a.companyid=7) and a.customer=1"},
        {SaleBox::Customer, "", 0, 0, " a.useflag=0 and a.customer=1 and a.companyid>1"},
        {SaleBox::Customer, "a'b%", 0, 0,
         " (a.name like '%a''b\\%%' escape '\\' or a.namecode like '%a''b\\%%' escape '\\' or a.tablecode like "
         "'%a''b\\%%' escape '\\' or a.adr like '%a''b\\%%' escape '\\' or a.phone like '%a''b\\%%' escape '\\' or "
         "a.mobile like '%a''b\\%%' escape '\\' or a.name+a.phone like '%a''b\\%%' escape '\\' or a.name+a.mobile like "
         "'%a''b\\%%' escape '\\' or a.namecode+a.phone like '%a''b\\%%' escape '\\' or a.namecode+a.mobile like "
         "'%a''b\\%%' escape '\\') and a.useflag=0 and a.customer=1 and a.companyid>1"},
        {SaleBox::Shop, "a'b%", 0, 0,
         " (a.name like '%a''b\\%%' escape '\\' or a.namecode like '%a''b\\%%' escape '\\' or a.tablecode like "
         "'%a''b\\%%' escape '\\') and a.useflag=0 and a.shop=1 and a.companyid>1"},
        {SaleBox::Invoice, "a'b%", 0, 0,
         " (a.name like '%a''b\\%%' escape '\\' or a.namecode like '%a''b\\%%' escape '\\')"},
        {SaleBox::Invoice, "", 3, 0, " (a.invoiceid=3)"},
        {SaleBox::ChargeType, "", 0, 0, ""},
        {SaleBox::Salesman, "", 0, 4, " a.useflag=0 and a.salesman=1 and a.departmentid=4"},
        {SaleBox::Salesman, "a'b%", 0, 4,
         " (a.name like '%a''b\\%%' escape '\\' or a.namecode like '%a''b\\%%' escape '\\' or a.tablecode like "
         "'%a''b\\%%' escape '\\') and a.salesman=1 and a.useflag=0 and a.departmentid=4"},
        {SaleBox::Salesman, "", 9, 4, " (a.staffid=9)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(saleBoxCondition(boxes[c.box], true, c.typed, c.kept, c.department).toStdString(),
                  c.condition.toStdString())
            << int(c.box) << " " << c.typed.toStdString();
    for (const SaleBoxSpec &b : saleBoxes(saleVariants()[1])) {
        EXPECT_NE(b.box, SaleBox::Shop) << "wholesale bills name no shop";
        if (b.box == SaleBox::Customer)
            EXPECT_EQ(saleBoxCondition(b, false, "", 0, 0), " a.useflag=0 and a.customer=1");
    }
}

// Answers the 折扣授权 dialog as the authoriser who with his password.
std::function<int(QDialog *)> authorisedBy(qint64 who, const QString &password)
{
    return [who, password](QDialog *d) {
        auto *a = qobject_cast<DiscAccreditDialog *>(d);
        if (!a)
            return int(QDialog::Rejected);
        a->show();
        a->authoriserBox()->setCurrentIndex(a->authoriserBox()->findData(who));
        a->passwordEdit()->setText(password);
        a->okButton()->click();
        return a->result();
    };
}

class SaleForms : public AreaFormTest {
protected:
    void SetUp() override
    {
        AreaFormTest::SetUp();
        saved = sessionSettings();
    }
    void TearDown() override
    {
        sessionSettings() = saved;
        AreaFormTest::TearDown();
    }
    std::unique_ptr<frames::BillForm> bill(const QString &formClass, const QVariantMap &args = {})
    {
        return open<frames::BillForm>(formClass, args);
    }
    QString value(frames::BillForm &f, const QString &field) { return f.value(field); }
    QString boxText(frames::BillForm &f, const QString &field)
    {
        auto *c = qobject_cast<QComboBox *>(f.control(field));
        return c ? c->currentText() : QString();
    }
    void leave(frames::BillForm &f, const QString &field)
    {
        auto *e = qobject_cast<QLineEdit *>(f.control(field));
        ASSERT_TRUE(e) << field.toStdString();
        emit e->editingFinished();
    }
    // A goods row of one unit at a list price, without tax (not saved); the row rules
    // of its post give its amounts.
    void row(frames::BillForm &f, double price, double discamount, bool gift = false)
    {
        RowSet &rows = f.detail().rows();
        const int r = rows.appendRow();
        rows.setValue(r, u"qty", 1);
        rows.setValue(r, u"oldprice", price);
        rows.setValue(r, u"taxrate", 0);
        rows.setValue(r, u"discamount", discamount);
        rows.setValue(r, u"qift", gift ? 1 : 0);
        rows.setValue(r, u"disc", 1);
        f.postRow(r);
    }
    SessionSettings saved;
};

// Each variant's new bill (entry) or loaded bill (edit): the defaults, the print box by
// right and setting, the quote menu by bill type, the locked price columns.
TEST_P(SaleForms, VariantsStartWithTheirDefaults)
{
    const qint64 id = add("insert into ss_sale (billcode, billdate, billtype, saletype, typeflag, customerid, disc) "
                          "values ('XS9', '2013-11-20 00:00:00', 1, 5, 0, 1, 0.9)",
                          {}, "saleid");
    sessionSettings().defaultprint = true;
    struct Case {
        const char *formClass;
        bool printBox, oldLocked, newLocked;
        QStringList enabledQuotes;
    };
    const Case cases[] = {
        {"TForm_SS_Sale1", true, true, false, {"MenuItem1", "N6"}},
        {"TForm_SS_Sale2", true, true, false, {"MenuItem1"}},
        {"TForm_SS_Sale1_Edit1", false, true, true, {"MenuItem2"}},
        {"TForm_SS_Sale2_Edit1", false, true, true, {"MenuItem2"}},
    };
    for (const bool restricted : {false, true}) {
        if (restricted)
            loginOperator({"0400302", "0400402", "2702202"}); // no print right
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.formClass) + (restricted ? " restricted" : " administrator"));
            const bool edit = QString(c.formClass).endsWith("Edit1");
            auto f = bill(c.formClass, edit ? frames::billArguments({.id = id}) : QVariantMap());
            ASSERT_TRUE(f);
            EXPECT_GE(f->minimumWidth(), 835);
            if (!edit) {
                EXPECT_EQ(boxText(*f, "billtype"), "销售出库");
                EXPECT_EQ(boxText(*f, "saletype"), "普通销售");
                EXPECT_EQ(value(*f, "disc"), "1");
                EXPECT_EQ(value(*f, "discamount"), "0");
                EXPECT_EQ(value(*f, "by_balance"), "0");
                EXPECT_EQ(f->picker("customerid")->chosenId(), 0);
                EXPECT_FALSE(value(*f, "billcode").isEmpty()) << "the next code is shown";
                EXPECT_EQ(value(*f, "by_op"), clientContext().op().name);
                ASSERT_TRUE(f->printBox());
                EXPECT_EQ(f->printBox()->isChecked(), !restricted);
                EXPECT_EQ(f->printBox()->isEnabled(), !restricted);
            } else {
                EXPECT_FALSE(f->printBox());
                EXPECT_EQ(value(*f, "billcode"), "XS9");
                EXPECT_EQ(boxText(*f, "billtype"), "销售退货");
                EXPECT_FALSE(f->control("billtype")->isEnabled());
            }
            for (const char *q : {"MenuItem1", "MenuItem2", "N6"})
                if (f->command(q))
                    EXPECT_EQ(enabled(f.get(), q), c.enabledQuotes.contains(q)) << q;
            DataGrid *grid = f->detail().grid();
            EXPECT_EQ(grid->column(grid->findColumn("oldprice")).readOnly, restricted && c.oldLocked);
            EXPECT_EQ(grid->column(grid->findColumn("newprice")).readOnly, restricted && c.newLocked);
        }
    }
}

// A clerk without the save or audit right of a variant finds 保存 and 审核 enabled; each
// click answers the refusal and sends nothing, on a new bill and on a saved one alike.
TEST_P(SaleForms, SaveAndAuditWithoutTheirRightsAreRefusedWhenClicked)
{
    const qint64 id = add("insert into ss_sale (billcode, billdate, billtype, saletype, typeflag, customerid, disc) "
                          "values ('XS8', '2013-11-20 00:00:00', 0, 0, 0, 1, 1)",
                          {}, "saleid");
    loginOperator({"0400302", "0400402"}, "开单员");
    const auto bills = [&] { return server->scalar("select count(*) from ss_sale").toInt(); };
    const int before = bills();
    for (const char *formClass : {"TForm_SS_Sale1", "TForm_SS_Sale2", "TForm_SS_Sale1_Edit1", "TForm_SS_Sale2_Edit1"}) {
        SCOPED_TRACE(formClass);
        const bool edit = QString(formClass).endsWith("Edit1");
        auto f = bill(formClass, edit ? frames::billArguments({.id = id}) : QVariantMap());
        ASSERT_TRUE(f);
        for (const char *command : {"save", "audit"}) {
            ASSERT_TRUE(f->command(command)) << command;
            EXPECT_TRUE(enabled(f.get(), command)) << command;
            h.clear();
            f->command(command)->trigger();
            EXPECT_EQ(h.texts(), QStringList{kNoRightText}) << command;
        }
    }
    EXPECT_EQ(bills(), before);
    EXPECT_EQ(server->scalar("select billstate from ss_sale where saleid=?", {id}).toInt(), 0);
}

// With promotion plans on, a retail sale-out shows the end of the plan in force that
// ends last, the plans' own query answering for the operator: a stopped or unaudited
// plan ending later counts for nothing. In force whatever the day (the server judges it
// by its own clock).
TEST_P(SaleForms, ARetailBillShowsTheEndOfThePlanInForce)
{
    sessionSettings().promotionplan = true;
    const qint64 salesman =
        add("insert into aa_staff (tablecode, name, salesman) values ('S7', '周十', 1)", {}, "staffid");
    const auto plan = [&](const char *code, const char *end, int state, int useflag) {
        add("insert into sp_promotionplan (billcode, billdate, billtype, promotiontype, startdate, enddate, "
            "salesmanid, "
            "billstate, useflag) values (?, '2000-01-01 00:00:00', 0, 0, '2000-01-01 00:00:00', ?, ?, ?, ?)",
            {QString::fromLatin1(code), QString::fromLatin1(end), salesman, state, useflag}, "promotionplanid");
    };
    plan("FA1", "2998-06-30 23:59:59", 1, 0);
    plan("FA2", "2998-12-30 23:59:59", 1, 0);
    plan("FA3", "2999-06-30 23:59:59", 1, 1);
    plan("FA4", "2999-12-30 23:59:59", 0, 0);
    auto f = bill("TForm_SS_Sale1");
    ASSERT_TRUE(f);
    auto *label = f->findChild<QLabel *>("Label20");
    ASSERT_TRUE(label);
    EXPECT_FALSE(label->isHidden());
    EXPECT_EQ(label->text(), promotionText(QDateTime(QDate(2998, 12, 30), QTime(23, 59, 59))));
}

TEST_P(SaleForms, TemporaryCustomerAndBackKeepsWhatItFilled)
{
    const qint64 invoice = add("insert into aa_invoice (name) values ('普票')", {}, "invoiceid");
    server->exec("update aa_company set invoiceid=?, linkman='散客', phone='8801', srate2=0.9 where companyid=1",
                 {invoice});
    auto f = bill("TForm_SS_Sale1");
    press(f.get(), "RadioButton2");
    EXPECT_FALSE(f->control("customerid")->isEnabled());
    EXPECT_FALSE(f->control("by_membercode")->isEnabled());
    EXPECT_EQ(f->picker("customerid")->chosenId(), 1);
    EXPECT_EQ(f->picker("invoiceid")->chosenId(), invoice);
    EXPECT_EQ(value(*f, "linkman"), "散客");
    EXPECT_EQ(value(*f, "disc"), "0.9");
    press(f.get(), "RadioButton1");
    EXPECT_TRUE(f->control("customerid")->isEnabled());
    EXPECT_EQ(f->picker("customerid")->chosenId(), 0);
    EXPECT_EQ(f->picker("invoiceid")->chosenId(), invoice) << "the other boxes keep what they took";
    EXPECT_EQ(value(*f, "linkman"), "散客");

    // A temporary customer that cannot be read: a message, and the form stays formal.
    ScriptedCalls calls(*session);
    calls.refuseQuery(44, "读取失败");
    press(f.get(), "RadioButton2");
    EXPECT_EQ(h.last(), kTemporaryUnreadable);
    EXPECT_TRUE(f->findChild<QRadioButton *>("RadioButton1")->isChecked());
    EXPECT_TRUE(f->control("customerid")->isEnabled());
}

// 新单 drops the bill at once and starts the next one where a clerk starts: back at
// 正式客户 on the retail form, with the focus in an empty, enabled 客户名称.
TEST_P(SaleForms, ANewBillStartsInTheCustomerBoxOfAFormalCustomer)
{
    for (const char *form : {"TForm_SS_Sale1", "TForm_SS_Sale2"}) {
        SCOPED_TRACE(form);
        const bool retail = QString::fromLatin1(form) == QLatin1String("TForm_SS_Sale1");
        auto f = bill(QString::fromLatin1(form));
        ASSERT_TRUE(f);
        if (retail) {
            press(f.get(), "RadioButton2");
            ASSERT_FALSE(f->control("customerid")->isEnabled());
        }
        f->setValue("remark", "先放着");
        f->control("remark")->setFocus();
        ASSERT_TRUE(f->command("newBill"));
        f->command("newBill")->trigger();
        EXPECT_EQ(h.texts().join('|').toStdString(), "") << "no question before the entries go";
        EXPECT_EQ(value(*f, "remark"), "");
        if (retail)
            EXPECT_TRUE(f->findChild<QRadioButton *>("RadioButton1")->isChecked());
        EXPECT_TRUE(f->control("customerid")->isEnabled());
        EXPECT_EQ(f->picker("customerid")->chosenId(), 0);
        EXPECT_TRUE(focusIn(f.get(), f->control("customerid")))
            << (f->focusWidget() ? f->focusWidget()->objectName().toStdString() : "none");
    }
}

TEST_P(SaleForms, BillTypeChangeWithRowsAsksFirst)
{
    auto f = bill("TForm_SS_Sale1");
    auto *type = qobject_cast<QComboBox *>(f->control("billtype"));
    row(*f, 100, 0);
    h.answers.push_back(QMessageBox::No);
    type->setCurrentIndex(1);
    EXPECT_EQ(h.last(), kAskSwitchBillType);
    EXPECT_EQ(type->currentIndex(), 0) << "No keeps the type";
    EXPECT_EQ(f->detail().rows().rowCount(), 1) << "and the rows";
    h.answers.push_back(QMessageBox::Yes);
    type->setCurrentIndex(1);
    EXPECT_EQ(f->detail().rows().rowCount(), 0);
    EXPECT_TRUE(enabled(f.get(), "MenuItem2"));
    EXPECT_FALSE(enabled(f.get(), "MenuItem1"));
    EXPECT_FALSE(enabled(f.get(), "N6"));
    const int asked = h.shown.size();
    type->setCurrentIndex(0); // no rows: nothing to ask
    EXPECT_EQ(h.shown.size(), asked);
    EXPECT_TRUE(enabled(f.get(), "MenuItem1"));
}

TEST_P(SaleForms, EditFormOfATemporaryCustomersBillAndItsViewOnlyOpenings)
{
    const qint64 invoice = add("insert into aa_invoice (name) values ('增票')", {}, "invoiceid");
    const qint64 id = add("insert into ss_sale (billcode, billdate, billtype, saletype, typeflag, customerid, "
                          "invoiceid, linkman, disc) values ('XS7', '2013-11-20 00:00:00', 0, 5, 0, 1, ?, '李四', 0.8)",
                          {invoice}, "saleid");
    server->exec("update aa_company set linkman='散客' where companyid=1");
    auto f = bill("TForm_SS_Sale1_Edit1", frames::billArguments({.id = id}));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->windowTitle(), "修改单据");
    EXPECT_TRUE(f->findChild<QRadioButton *>("RadioButton2")->isChecked());
    EXPECT_FALSE(f->control("customerid")->isEnabled());
    EXPECT_EQ(value(*f, "linkman"), "李四") << "the bill's own values";
    EXPECT_EQ(boxText(*f, "saletype"), "节能补贴");
    EXPECT_EQ(f->picker("invoiceid")->currentText(), "增票");
    EXPECT_EQ(value(*f, "disc"), "0.8");
    EXPECT_TRUE(enabled(f.get(), "save"));

    for (const QVariantMap &args :
         {frames::billArguments({.id = id, .viewOnly = true}), QVariantMap{{"SaleId", id}, {"ViewOnly", 1}}}) {
        auto v = bill("TForm_SS_Sale1_Edit1", args);
        EXPECT_EQ(v->billId(), id);
        EXPECT_EQ(v->windowTitle(), "单据明细");
        EXPECT_FALSE(enabled(v.get(), "save"));
        EXPECT_FALSE(enabled(v.get(), "audit"));
    }
    auto missing = bill("TForm_SS_Sale2_Edit1", frames::billArguments({.id = id + 1000}));
    EXPECT_EQ(h.last(), frames::kBillNotLoaded);
    EXPECT_FALSE(enabled(missing.get(), "save"));
    EXPECT_FALSE(enabled(missing.get(), "audit"));
}

TEST_P(SaleForms, CustomerFromTheFrameTheChooserAndTheQuickAdd)
{
    const qint64 dept = add("insert into aa_department (name) values ('零售部')", {}, "departmentid");
    const qint64 staff =
        add("insert into aa_staff (tablecode, name, departmentid, salesman) values ('S1', '张三', ?, 1)", {dept},
            "staffid");
    const qint64 customer = add("insert into aa_company (tablecode, name, customer, phone, mobile, departmentid, "
                                "salesmanid, srate2, balance) values ('C1', '王五', 1, '8801', '139', ?, ?, 0.95, 20)",
                                {dept, staff}, "companyid");
    auto f = bill("TForm_SS_Sale2");
    PickerCombo *box = f->picker("customerid");
    box->showPopup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->rows().rowCount() > 0; }, 10000));
    const int r = box->rows().find(box->rows().fieldIndex(u"companyid"), customer);
    ASSERT_GE(r, 0);
    box->rows().setCurrentRow(r);
    box->pick();
    EXPECT_EQ(box->chosenId(), customer);
    EXPECT_EQ(value(*f, "phone"), "8801,139");
    EXPECT_EQ(f->picker("departmentid")->chosenId(), dept);
    EXPECT_EQ(f->picker("salesmanid")->currentText(), "张三");
    EXPECT_EQ(value(*f, "disc"), "0.95");
    EXPECT_EQ(value(*f, "by_balance"), "20");
}

// A box's list holds rows of its own table, whose id column is not always named as the
// header's field (the salesmen are rows of aa_staff, keyed by staffid): every header box of
// the sale and order forms keeps the row picked from its list.
TEST_P(SaleForms, EveryHeaderBoxKeepsTheRowPickedFromItsList)
{
    const qint64 dept = add("insert into aa_department (name) values ('批发部')", {}, "departmentid");
    const struct {
        const char *field;
        qint64 id;
    } boxes[] = {
        {"invoiceid", add("insert into aa_invoice (name) values ('普票')", {}, "invoiceid")},
        {"chargetypeid", add("insert into aa_chargetype (name) values ('月结')", {}, "chargetypeid")},
        {"trafficid", add("insert into aa_traffic (name) values ('汽运')", {}, "trafficid")},
        {"shopid", add("insert into aa_company (tablecode, name, shop) values ('M1', '百货商场', 1)", {}, "companyid")},
        {"departmentid", dept},
        {"salesmanid", add("insert into aa_staff (tablecode, name, departmentid, salesman) values ('S1', '张三', ?, 1)",
                           {dept}, "staffid")},
    };
    for (const char *formClass : {"TForm_SS_Sale1", "TForm_SS_Sale2", "TForm_SS_Order"}) {
        auto f = bill(formClass);
        for (const auto &b : boxes) {
            SCOPED_TRACE(std::string(formClass) + " " + b.field);
            PickerCombo *box = f->picker(b.field);
            if (!box)
                continue; // the wholesale bill has no shop, the order no invoice kind
            box->showPopup();
            ASSERT_TRUE(QTest::qWaitFor([&] { return box->rows().rowCount() > 0; }, 10000));
            box->rows().setCurrentRow(0);
            box->pick();
            EXPECT_EQ(box->chosenId(), b.id);
            EXPECT_EQ(f->value(b.field).toLongLong(), b.id);
        }
    }
}

// The rows of the sale and order bills come from the goods chooser: the grid's popup
// adds through it (a new bill without its customer first says so, and no
// empty row appears), 删除明细 and 全部删除 ask first, and the buttons above or below the
// grid run the same commands.
TEST_P(SaleForms, GridPopupAddsThroughTheChooserAndDeletesAfterAsking)
{
    for (const char *formClass : {"TForm_SS_Sale1", "TForm_SS_Sale2", "TForm_SS_Order"}) {
        SCOPED_TRACE(formClass);
        auto f = bill(formClass);
        auto *menu = f->detail().findChild<QMenu *>();
        ASSERT_TRUE(menu);
        QStringList items;
        for (QAction *a : menu->actions())
            items << a->text();
        EXPECT_EQ(items, (QStringList{"新增明细", "删除明细", "全部删除", "", "我的配置列"}));
        auto item = [&](const char *name) { return menu->findChild<QAction *>(name); };
        item("addRow")->trigger();
        EXPECT_EQ(h.last(), "请先选择客户名称！");
        EXPECT_EQ(f->detail().rows().rowCount(), 0);
        for (const char *button : {"SpeedButton1", "SpeedButton3"})
            EXPECT_TRUE(f->findChild<QToolButton *>(button)) << button;

        row(*f, 100, 0);
        row(*f, 200, 0);
        h.answers.push_back(QMessageBox::No);
        f->findChild<QToolButton *>("SpeedButton3")->click();
        EXPECT_EQ(h.last(), frames::kAskDelete);
        EXPECT_EQ(f->detail().rows().rowCount(), 2);
        h.answers.push_back(QMessageBox::Yes);
        item("deleteRow")->trigger();
        EXPECT_EQ(f->detail().rows().rowCount(), 1);
        h.answers.push_back(QMessageBox::Yes);
        item("deleteAllRows")->trigger();
        EXPECT_EQ(h.last(), frames::kAskDeleteAll);
        EXPECT_EQ(f->detail().rows().rowCount(), 0);
    }
}

// 新增明细 reads the customer (and on the sale bills the salesman) while its key leaves the
// focus in the box: a customer typed over the chosen one and not picked is offered as a
// new customer, a salesman typed and not picked is emptied and asked for, before any
// goods are chosen.
TEST_P(SaleForms, AddingRowsSettlesATypedCustomerOrSalesmanFirst)
{
    const qint64 customer =
        add("insert into aa_company (tablecode, name, customer) values ('C1', '王五', 1)", {}, "companyid");
    const qint64 salesman =
        add("insert into aa_staff (tablecode, name, salesman) values ('S1', '张三', 1)", {}, "staffid");
    const struct {
        const char *form, *field, *typed, *shown;
    } cases[] = {
        {"TForm_SS_Sale1", "customerid", "赵六", "该客户资料不存在，是否新增？"},
        {"TForm_SS_Sale2", "customerid", "赵六", "该客户资料不存在，是否新增？"},
        {"TForm_SS_Sale2", "salesmanid", "李四", "请先选择业务员！"},
        {"TForm_SS_Order", "customerid", "赵六", "该客户资料不存在，是否新增？"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.form);
        auto f = bill(c.form);
        ASSERT_TRUE(f);
        f->setChosen("customerid", customer, "王五");
        f->setChosen("salesmanid", salesman, "张三");
        expectTypedNameSettledFirst(*f, h, c.field, QString::fromUtf8(c.typed), "N1", {QString::fromUtf8(c.shown)});
        EXPECT_TRUE(f->detail().rows().isEmpty());
    }
}

// 引用单据 under the grid pops up the variant's quote commands, each enabled for the
// bill type it serves (orders and contracts into a sale, sale-out bills into a return).
TEST_P(SaleForms, QuoteButtonOffersTheVariantsQuotes)
{
    for (const auto &[formClass, quotes] :
         {std::pair{"TForm_SS_Sale1", QStringList{"引用销售订单", "引用销售合同", "引用销售出库单"}},
          std::pair{"TForm_SS_Sale2", QStringList{"引用销售订单", "引用销售出库单"}}}) {
        SCOPED_TRACE(formClass);
        auto f = bill(formClass);
        auto *button = f->findChild<QToolButton *>("SpdOperator");
        ASSERT_TRUE(button);
        EXPECT_EQ(button->text(), "引用单据");
        auto *menu = button->findChild<QMenu *>("PopupMenu1");
        ASSERT_TRUE(menu);
        QStringList captions, enabled;
        for (QAction *a : menu->actions()) {
            captions << a->text();
            if (a->isEnabled())
                enabled << a->text();
        }
        EXPECT_EQ(captions, quotes);
        EXPECT_FALSE(enabled.contains("引用销售出库单")) << "a sale-out bill is quoted into a return only";
        EXPECT_TRUE(enabled.contains("引用销售订单"));
    }
}

// Stand-ins of the customers area's chooser and quick add, which this test does not
// link: they answer as the real dialogs do and keep the arguments they were given.
struct CustomerDialogs {
    CustomerDialogs()
    {
        FormRegistry::registerForm("TForm_AA_CustomerItem_Edit2", [this](const FormRequest &r, QWidget *owner) {
            args = r.args;
            auto *d = new QDialog(owner);
            d->setProperty("saved", saved != 0);
            d->setProperty("companyId", saved);
            d->setProperty("Edit1", "新客户");
            d->setProperty("Edit2", "新客户");
            d->setProperty("Edit3", "西街");
            d->setProperty("Edit4", "13912345678");
            return d;
        });
        FormRegistry::registerForm("TForm_AA_CustomerItem_Select1", [this](const FormRequest &, QWidget *owner) {
            auto *d = new QDialog(owner);
            auto *rows = new RowSet(d);
            rows->setObjectName("ClientDataSet1");
            QVector<FieldDesc> fields;
            for (auto it = chosen.cbegin(); it != chosen.cend(); ++it)
                fields << FieldDesc{.name = it.key(), .type = FieldType::String};
            rows->setFields(fields);
            const int r = rows->appendRow();
            for (auto it = chosen.cbegin(); it != chosen.cend(); ++it)
                rows->setValue(r, it.key(), it.value().toString());
            rows->setCurrentRow(r);
            d->setProperty("Confirmed", !chosen.isEmpty());
            return d;
        });
    }
    ~CustomerDialogs()
    {
        FormRegistry::unregisterForm("TForm_AA_CustomerItem_Edit2");
        FormRegistry::unregisterForm("TForm_AA_CustomerItem_Select1");
    }
    qint64 saved = 0;
    QVariantMap args, chosen;
};

TEST_P(SaleForms, QuickAddFillsFromItsAnswerAndTheChooserSwitchesToAFormalCustomer)
{
    CustomerDialogs dialogs;
    auto leaveCustomer = [](frames::BillForm &f, const QString &typed) {
        PickerCombo *box = f.picker("customerid");
        box->lineEdit()->setText(typed);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box, &out);
    };
    auto accept = [](QDialog *) { return int(QDialog::Accepted); };
    auto f = bill("TForm_SS_Sale1");
    f->setValue("adr", "东街");
    dialogs.saved =
        add("insert into aa_company (tablecode, name, customer) values ('C9', '新客户', 1)", {}, "companyid");
    h.answers.push_back(QMessageBox::Yes);
    h.drivers.push_back(accept);
    leaveCustomer(*f, "新客户139");
    EXPECT_EQ(h.last(), kAskNewCustomer);
    EXPECT_EQ(dialogs.args.value("typed").toString(), "新客户139");
    EXPECT_EQ(dialogs.args.value("Edit3").toString(), "东街");
    EXPECT_TRUE(dialogs.args.value("CheckBox1").toBool());
    EXPECT_TRUE(dialogs.args.value("CheckBox5").toBool()) << "a sale entry form makes a member";
    EXPECT_EQ(f->picker("customerid")->chosenId(), dialogs.saved);
    EXPECT_EQ(f->picker("customerid")->currentText(), "新客户");
    EXPECT_EQ(value(*f, "phone"), "13912345678");
    EXPECT_EQ(value(*f, "adr"), "西街");
    EXPECT_EQ(value(*f, "disc"), "1");

    // Cancelled, or answered No: the box is cleared.
    for (const auto answer : {QMessageBox::Yes, QMessageBox::No}) {
        f->setChosen("customerid", 0, QString());
        dialogs.saved = 0;
        h.answers.push_back(answer);
        if (answer == QMessageBox::Yes)
            h.drivers.push_back(accept);
        leaveCustomer(*f, "谁");
        EXPECT_EQ(f->picker("customerid")->chosenId(), 0);
        EXPECT_EQ(f->picker("customerid")->currentText(), "");
    }

    // The chooser's row, on a form with the temporary customer: back to a formal one.
    const qint64 dept = add("insert into aa_department (name) values ('二部')", {}, "departmentid");
    press(f.get(), "RadioButton2");
    dialogs.chosen = {{"companyid", "8"},        {"name", "选中的"}, {"by_departmentid", QString::number(dept)},
                      {"by_department", "二部"}, {"phone", "1"},     {"mobile", "1"},
                      {"srate2", "0.7"}};
    h.drivers.push_back(accept);
    QTest::mouseClick(f->findChild<QLabel *>("Panel_HintCustomer"), Qt::LeftButton);
    EXPECT_TRUE(f->findChild<QRadioButton *>("RadioButton1")->isChecked());
    EXPECT_TRUE(f->control("customerid")->isEnabled());
    EXPECT_EQ(f->picker("customerid")->chosenId(), 8);
    EXPECT_EQ(f->picker("departmentid")->chosenId(), dept);
    EXPECT_EQ(value(*f, "phone"), "1");
    EXPECT_EQ(value(*f, "disc"), "0.7");
}

// Enter on a name whose list is empty: the entry forms move on to 发票类别 without a word
// and, the box left, offer to add the customer (No empties the box and the arrears); the
// edit forms say the customer is not on file and keep the focus and the list, and leaving
// them empties the box without a question.
TEST_P(SaleForms, EnterOnANameNotOnFileMovesOnOrSaysSo)
{
    const qint64 customer =
        add("insert into aa_company (tablecode, name, customer) values ('C1', '王五', 1)", {}, "companyid");
    const struct {
        const char *formClass;
        int typeflag;
        bool entry;
    } forms[] = {{"TForm_SS_Sale1", 0, true},
                 {"TForm_SS_Sale2", 1, true},
                 {"TForm_SS_Sale1_Edit1", 0, false},
                 {"TForm_SS_Sale2_Edit1", 1, false}};
    for (const auto &form : forms) {
        SCOPED_TRACE(form.formClass);
        QVariantMap args;
        if (!form.entry)
            args = frames::billArguments(
                {.id = add("insert into ss_sale (billcode, billdate, billtype, saletype, typeflag, customerid) "
                           "values ('XS1', '2013-11-20 00:00:00', 0, 0, ?, ?)",
                           {form.typeflag, customer}, "saleid")});
        auto f = bill(form.formClass, args);
        ASSERT_TRUE(f);
        f->show();
        QApplication::setActiveWindow(f.get());
        f->setValue("by_balance", "35");
        PickerCombo *box = f->picker("customerid");
        box->setFocus();
        {
            ScriptedCalls calls(*session);
            box->lineEdit()->setText("王五'50%");
            emit box->lineEdit()->textEdited("王五'50%");
            ASSERT_TRUE(QTest::qWaitFor([&] { return calls.count(AA_Query) > 0; }, 10000)) << "the search ran";
        }
        ASSERT_TRUE(box->frameVisible());
        ASSERT_EQ(box->rows().rowCount(), 0);
        h.clear();
        h.answers = {QMessageBox::No};
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        if (form.entry) {
            EXPECT_EQ(h.texts(), QStringList{kAskNewCustomer});
            EXPECT_FALSE(box->frameVisible());
            EXPECT_EQ(QApplication::focusWidget(), f->control("invoiceid")->focusProxy()
                                                       ? f->control("invoiceid")->focusProxy()
                                                       : f->control("invoiceid"));
            EXPECT_EQ(box->currentText(), "");
            EXPECT_EQ(value(*f, "by_balance"), "0");
        } else {
            EXPECT_EQ(h.texts(), QStringList{"该客户名称不存在，请重新选择！"});
            EXPECT_TRUE(box->frameVisible());
            EXPECT_EQ(box->currentText(), "王五'50%");
            QTest::keyClick(box->lineEdit(), Qt::Key_Tab);
            EXPECT_EQ(h.texts(), QStringList{"该客户名称不存在，请重新选择！"}) << "no question";
            EXPECT_EQ(box->currentText(), "");
            EXPECT_EQ(value(*f, "by_balance"), "35");
        }
        EXPECT_EQ(box->chosenId(), 0);
    }
}

// A customer taken with the chooser after another was picked in the box stays the bill's
// customer when the clerk then leaves the box, where the chooser puts the focus: the box
// kept the row of the earlier pick, and leaving it put that customer and his contact back.
TEST_P(SaleForms, TheChoosersCustomerStaysWhenTheBoxIsLeftAfterAnEarlierPick)
{
    CustomerDialogs dialogs;
    const qint64 first = add("insert into aa_company (tablecode, name, namecode, linkman, adr, customer, useflag) "
                             "values ('C1', '甲客户', 'JKH', '老甲', '甲街', 1, 0)",
                             {}, "companyid");
    const qint64 second = add("insert into aa_company (tablecode, name, namecode, linkman, adr, customer, useflag) "
                              "values ('C2', '乙客户', 'YKH', '老乙', '乙街', 1, 0)",
                              {}, "companyid");
    auto f = bill("TForm_SS_Sale1");
    PickerCombo *box = f->picker("customerid");
    ASSERT_TRUE(box);
    box->setFocus();
    box->lineEdit()->setText("甲客户");
    emit box->lineEdit()->textEdited("甲客户");
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    ASSERT_EQ(box->chosenId(), first);
    EXPECT_EQ(value(*f, "adr"), "甲街");

    dialogs.chosen = {{"companyid", QString::number(second)}, {"name", "乙客户"}, {"linkman", "老乙"}, {"adr", "乙街"}};
    h.drivers.push_back([](QDialog *) { return int(QDialog::Accepted); });
    QTest::mouseClick(f->findChild<QLabel *>("Panel_HintCustomer"), Qt::LeftButton);
    ASSERT_EQ(box->chosenId(), second);
    EXPECT_EQ(value(*f, "adr"), "乙街");
    emit box->lineEdit()->editingFinished(); // Enter or Tab out of the box
    EXPECT_EQ(box->chosenId(), second);
    EXPECT_EQ(box->currentText(), "乙客户");
    EXPECT_EQ(value(*f, "linkman"), "老乙");
    EXPECT_EQ(value(*f, "adr"), "乙街");
}

TEST_P(SaleForms, WholeBillDiscountWalksTheRowsAndTheLimitHolds)
{
    auto f = bill("TForm_SS_Sale1");
    row(*f, 100, 5);
    row(*f, 50, 0, true); // a gift: free
    row(*f, 30, 1);
    EXPECT_EQ(value(*f, "discamount"), "6");
    EXPECT_EQ(f->findChild<QLabel *>("LBTotal")->text(), "应结金额：124");
    RowSet &rows = f->detail().rows();
    rows.setCurrentRow(1);
    f->setValue("disc", "0.9");
    leave(*f, "disc");
    EXPECT_EQ(column(rows, "disc"), (QStringList{"0.9", "0", "0.9"}));
    EXPECT_EQ(rows.currentRow(), 1);

    // A restricted operator below his lowest discount: the message, no row touched.
    loginOperator({"0400302", "2702202"}, "限制");
    server->exec("update aa_staff set lowdisc1=0.85 where name='限制'");
    auto r = bill("TForm_SS_Sale1");
    row(*r, 100, 0);
    r->setValue("disc", "0.8");
    leave(*r, "disc");
    EXPECT_EQ(h.last(), kBillDiscTooLow);
    EXPECT_EQ(column(r->detail().rows(), "disc"), QStringList{"1"});

    // A lent authorisation: the authoriser's lowest discount holds from then on.
    const qint64 lender = server->addOperator("授权人", "pw7", {}, QString());
    server->exec("update aa_staff set lowdisc1=0.7 where staffid=?", {lender});
    h.drivers.push_back(authorisedBy(lender, QStringLiteral("pw7")));
    press(r.get(), "SpeedButton2");
    EXPECT_EQ(h.last(), kAccredited);
    r->setValue("disc", "0.8");
    leave(*r, "disc");
    EXPECT_EQ(column(r->detail().rows(), "disc"), QStringList{"0.8"});
}

// A figure still being typed when the save is pressed by its key (the focus still in the
// box) goes with the save as when the box is left: 整单折扣 walks into the rows, a member
// card brings its customer, on the retail and the wholesale entry.
TEST_P(SaleForms, WhatIsStillBeingTypedInTheHeaderGoesWithTheSave)
{
    sessionSettings().saleshop = false;
    server->exec("update xt_accountset set saleshop=0");
    const qint64 walkIn =
        add("insert into aa_company (tablecode, name, customer) values ('C3', '张三', 1)", {}, "companyid");
    const qint64 member = add("insert into aa_company (tablecode, name, customer, membercode, srate2) "
                              "values ('C4', '会员乙', 1, 'VIP7', 0.95)",
                              {}, "companyid");
    const qint64 goods = add("insert into aa_goods (tablecode, name) values ('K3', '彩电')", {}, "goodsid");
    const qint64 wh = store("二仓");
    auto withRow = [&](frames::BillForm &f) {
        f.setChosen("customerid", walkIn, "张三");
        RowSet &rows = f.detail().rows();
        const int r = rows.appendRow();
        for (const auto &[field, v] : std::initializer_list<std::pair<const char16_t *, QVariant>>{
                 {u"goodsid", goods}, {u"storeid", wh}, {u"qty", 1}, {u"oldprice", 100}, {u"disc", 1}, {u"taxrate", 0}})
            rows.setValue(r, field, v);
        ASSERT_TRUE(f.postRow(r)) << h.texts().join('|').toStdString();
    };
    auto typeAndSave = [&](frames::BillForm &f, const char *field, const char *typed) {
        auto *box = qobject_cast<QLineEdit *>(f.control(QString::fromLatin1(field)));
        ASSERT_TRUE(box);
        box->setFocus();
        ASSERT_TRUE(focusIn(&f, box));
        box->selectAll();
        QTest::keyClicks(box, QString::fromLatin1(typed));
        ASSERT_TRUE(focusIn(&f, box)) << "the save's key leaves the focus in the box";
        h.clear();
        f.command("save")->trigger();
        EXPECT_EQ(h.last(), QStringLiteral("保存成功！")) << h.texts().join('|').toStdString();
    };
    const auto lastSale = [&](const char *column) {
        return server->scalar(QStringLiteral("select %1 from ss_sale order by saleid desc").arg(QLatin1String(column)));
    };
    for (const char *form : {"TForm_SS_Sale1", "TForm_SS_Sale2"}) {
        SCOPED_TRACE(form);
        auto f = bill(QString::fromLatin1(form));
        ASSERT_TRUE(f);
        withRow(*f);
        typeAndSave(*f, "disc", "0.9");
        const qint64 saved = lastSale("saleid").toLongLong();
        EXPECT_EQ(server->scalar("select disc from ss_saledetail where saleid=?", {saved}).toDouble(), 0.9);
        EXPECT_EQ(server->scalar("select newprice from ss_saledetail where saleid=?", {saved}).toDouble(), 90);
        EXPECT_EQ(lastSale("totalamount").toDouble(), 90);
    }
    auto f = bill("TForm_SS_Sale1");
    withRow(*f);
    typeAndSave(*f, "by_membercode", "VIP7");
    EXPECT_EQ(lastSale("customerid").toLongLong(), member) << "the card's customer, not the one chosen before";
}

// A figure no row can hold (an amount of 10^14 or more, the columns' 18 digits with 4
// places) is refused at the row's post with the server's own words, the row kept as it
// was typed: its amounts are not shown wrapped around into a figure nobody typed, nor
// is the amount due, on the retail and the wholesale bills alike.
TEST_P(SaleForms, AFigureNoRowCanHoldIsRefusedAtItsPost)
{
    const struct {
        double qty, price, disc;
        bool refused;
    } cases[] = {
        {1e9, 1e9, 1, true},   // an amount of 10^18: beyond the columns and a 64-bit count of units
        {1e7, 1e7, 1, true},   // 10^14: one digit beyond the columns
        {1, 1e15, 1, true},    // a price beyond them
        {1, 1e9, 1e9, true},   // a discount that carries the price beyond them
        {2, 4.5e13, 1, false}, // 9 × 10^13 fits
    };
    for (const char *form : {"TForm_SS_Sale1", "TForm_SS_Sale2"})
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(form) + " " + std::to_string(c.qty) + " × " + std::to_string(c.price));
            auto f = bill(QString::fromLatin1(form));
            ASSERT_TRUE(f);
            RowSet &rows = f->detail().rows();
            const int r = rows.appendRow();
            rows.setValue(r, u"goodsid", 7);
            rows.setValue(r, u"by_goodsname", QStringLiteral("彩电"));
            rows.setValue(r, u"qty", c.qty);
            rows.setValue(r, u"oldprice", c.price);
            rows.setValue(r, u"disc", c.disc);
            rows.setValue(r, u"taxrate", 0);
            h.clear();
            EXPECT_EQ(f->postRow(r), !c.refused);
            if (c.refused) {
                EXPECT_EQ(h.last(), QStringLiteral("产品【彩电】的数量、单价或金额太大！"));
                EXPECT_EQ(rows.value(r, u"amount").toDouble(), 0) << "no amount made up";
            } else {
                EXPECT_EQ(rows.value(r, u"goodsamount").toDouble(), 9e13);
            }
        }
}

// 优惠金额 and 应结金额 are the rows' figures summed as the save sums them: rows of cents
// wholly discounted leave nothing due, not a binary remainder of their doubles.
TEST_P(SaleForms, TheAmountDueIsTheRowsFiguresSummedExactly)
{
    const struct {
        QList<std::pair<double, double>> rows; // list price (one unit, no tax), 优惠金额
        QString discount, due;
    } cases[] = {
        {{{0.1, 0.1}, {0.2, 0.2}}, "0.3", "0"},
        {{{100.1, 0}, {200.2, 300.3}}, "300.3", "0"},
        {{{0.7, 0.1}, {0.1, 0.2}, {0.2, 0.4}}, "0.7", "0.3"},
        {{{10, 10.0001}}, "10.0001", "-0.0001"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.due.toStdString());
        auto f = bill("TForm_SS_Sale1");
        for (const auto &[price, discount] : c.rows)
            row(*f, price, discount);
        EXPECT_EQ(value(*f, "discamount"), c.discount);
        EXPECT_EQ(f->findChild<QLabel *>("LBTotal")->text(), QStringLiteral("应结金额：") + c.due);
    }
}

// A restricted operator's lowest discount holds the discount a row is given and spares a
// free gift, as the save does: a gift row's quantity changes, the whole-bill discount
// walks over it and its mark comes off at the whole-bill discount; a row below the limit
// is still refused, on the retail and the wholesale entry.
TEST_P(SaleForms, TheLowestDiscountSparesAFreeGiftRow)
{
    loginOperator({"0400302", "0400402", "2702202"}, "限制");
    server->exec("update aa_staff set lowdisc1=0.85, lowdisc2=0.85 where name='限制'");
    for (const char *form : {"TForm_SS_Sale1", "TForm_SS_Sale2"}) {
        SCOPED_TRACE(form);
        const QString refused =
            QLatin1String(form) == QLatin1String("TForm_SS_Sale1") ? kRetailDiscTooLow : kWholesaleDiscTooLow;
        auto f = bill(QString::fromLatin1(form));
        ASSERT_TRUE(f);
        RowSet &rows = f->detail().rows();
        row(*f, 100, 0, true);
        row(*f, 50, 0);
        ASSERT_EQ(column(rows, "disc"), (QStringList{"0", "1"}));
        h.clear();
        rows.setValue(0, u"qty", 2);
        EXPECT_TRUE(f->postRow(0)) << h.texts().join('|').toStdString();
        EXPECT_EQ(rows.value(0, u"goodsamount").toDouble(), 0) << "still free";
        f->setValue("disc", "0.9");
        leave(*f, "disc");
        EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
        EXPECT_EQ(column(rows, "disc"), (QStringList{"0", "0.9"}));
        rows.setValue(0, u"qift", 0);
        EXPECT_TRUE(f->postRow(0)) << h.texts().join('|').toStdString();
        EXPECT_EQ(rows.value(0, u"disc").toDouble(), 0.9) << "no longer a gift: the whole-bill discount";
        EXPECT_EQ(rows.value(0, u"goodsamount").toDouble(), 180);
        rows.setValue(1, u"disc", 0.8);
        EXPECT_FALSE(f->postRow(1));
        EXPECT_EQ(h.last(), refused);
    }
}

// The retail and the wholesale entry open side by side, each bill's discount lent by its
// own authoriser before either is saved: each save keeps its window's lowest discount,
// whichever window is saved first.
TEST_P(SaleForms, TwoEntryWindowsEachSaveWithTheirOwnAuthorisation)
{
    sessionSettings().saleshop = false;
    server->exec("update xt_accountset set saleshop=0");
    // The rows' list price of 100 is the customer's: the goods' sale price, his kind.
    const qint64 customer =
        add("insert into aa_company (tablecode, name, customer, sprice) values ('C9', '王五', 1, 2)", {}, "companyid");
    const qint64 goods =
        add("insert into aa_goods (tablecode, name, sprice) values ('K1', '空调', 100)", {}, "goodsid");
    const qint64 wh = store("一仓");
    loginOperator({"0400302", "0400303", "0400402", "0400403", "2702202"}, "限制");
    server->exec("update aa_staff set lowdisc1=0.9, lowdisc2=0.9 where name='限制'");
    const qint64 ann = server->addOperator("授权甲", "pw1", {}, QString());
    const qint64 bob = server->addOperator("授权乙", "pw2", {}, QString());
    server->exec("update aa_staff set lowdisc1=0.7, lowdisc2=0.7 where staffid in (?, ?)", {ann, bob});
    auto lend = [this](frames::BillForm &f, qint64 who, const char *pw) {
        h.drivers.push_back(authorisedBy(who, QString::fromLatin1(pw)));
        press(&f, "SpeedButton2");
        EXPECT_EQ(h.last(), kAccredited);
    };
    auto discounted = [&](frames::BillForm &f) {
        f.setChosen("customerid", customer, "王五");
        RowSet &rows = f.detail().rows();
        const int r = rows.appendRow();
        for (const auto &[field, v] : std::initializer_list<std::pair<const char16_t *, QVariant>>{{u"goodsid", goods},
                                                                                                   {u"storeid", wh},
                                                                                                   {u"qty", 1},
                                                                                                   {u"oldprice", 100},
                                                                                                   {u"disc", 0.8},
                                                                                                   {u"taxrate", 0}})
            rows.setValue(r, field, v);
        EXPECT_TRUE(f.postRow(r)) << h.texts().join('|').toStdString();
    };
    for (const bool retailFirst : {true, false}) {
        SCOPED_TRACE(retailFirst ? "retail saved first" : "wholesale saved first");
        auto retail = bill("TForm_SS_Sale1");
        auto wholesale = bill("TForm_SS_Sale2");
        lend(*retail, ann, "pw1");
        discounted(*retail);
        lend(*wholesale, bob, "pw2");
        discounted(*wholesale);
        const int before = server->scalar("select count(*) from ss_sale").toInt();
        for (frames::BillForm *f :
             retailFirst ? std::vector{retail.get(), wholesale.get()} : std::vector{wholesale.get(), retail.get()}) {
            h.clear();
            EXPECT_TRUE(f->save(false)) << f->objectName().toStdString();
            EXPECT_EQ(h.texts(), QStringList{QStringLiteral("保存成功！")}) << f->objectName().toStdString();
        }
        EXPECT_EQ(server->scalar("select count(*) from ss_sale").toInt(), before + 2);
    }
}

TEST_P(SaleForms, MemberCardFoundAndMissing)
{
    const qint64 customer = add("insert into aa_company (tablecode, name, customer, membercode, srate2) "
                                "values ('C1', '会员甲', 1, 'VIP1', 0.9)",
                                {}, "companyid");
    auto f = bill("TForm_SS_Sale1");
    row(*f, 100, 0);
    f->setValue("by_membercode", "VIP1");
    leave(*f, "by_membercode");
    EXPECT_EQ(f->picker("customerid")->chosenId(), customer);
    EXPECT_EQ(value(*f, "disc"), "0.9");
    EXPECT_EQ(column(f->detail().rows(), "disc"), QStringList{"1"}) << "the rows keep their discounts";
    ScriptedCalls calls(*session);
    leave(*f, "by_membercode");
    EXPECT_EQ(calls.count(AA_Query), 0) << "unchanged: no request";
    f->setValue("by_membercode", "NONE");
    leave(*f, "by_membercode");
    EXPECT_EQ(h.last(), kMemberNotFound);
    EXPECT_EQ(value(*f, "by_membercode"), "");
}

// The customer box finds what the clerk types in the name, code or numbers of the
// customers in use, or in the name followed by a number, taken literally: a quote, a % or a _ is no wildcard and breaks
// no condition, on either backend; a stopped customer and the temporary one are not offered. Enter takes the row found,
// and a member card with a quote in it is found as well.
TEST_P(SaleForms, TheCustomerBoxFindsWhatIsTypedLiterally)
{
    const auto customer = [&](const char *code, const char *name, const char *phone, const char *mobile,
                              const char *card, int useflag) {
        return add("insert into aa_company (tablecode, name, phone, mobile, membercode, customer, useflag) "
                   "values (?, ?, ?, ?, ?, 1, ?)",
                   {code, QString::fromUtf8(name), phone, mobile, card, useflag}, "companyid");
    };
    const qint64 obrien = customer("K01", "O'Brien", "8801-2", "", "", 0);
    const qint64 half = customer("K02", "五折50%", "", "13900001111", "", 0);
    const qint64 fifty = customer("K03", "50折", "", "", "", 0);
    const qint64 underscore = customer("K04", "A_B", "", "", "", 0);
    const qint64 axb = customer("K05", "AxB", "", "", "", 0);
    const qint64 wang = customer("K06", "王五", "", "13912345678", "VIP'5", 0);
    customer("K07", "王五旧", "", "", "", 1); // stopped
    server->exec("update aa_company set name = 'K0临时' where companyid = 1");
    const struct {
        const char *typed;
        QList<qint64> found;
    } cases[] = {
        // Each answer differs from the one before it: the list shows the new search.
        {"'", {obrien}},
        {"50%", {half}},
        {"O'B", {obrien}},
        {"_", {underscore}},
        {"50", {half, fifty}},
        {"A_B", {underscore}},
        {"王五", {wang}},
        {"8801-2", {obrien}},
        {"K0", {obrien, half, fifty, underscore, axb, wang}},
        {"1390000", {half}},
        // The name with a number after it, as a clerk types a caller's name and mobile.
        {"王五139", {wang}},
        {"O'Brien8801", {obrien}},
    };
    for (const char *formClass : {"TForm_SS_Sale1", "TForm_SS_Sale2"}) {
        auto f = bill(formClass);
        PickerCombo *box = f->picker("customerid");
        ASSERT_TRUE(box);
        box->setFocus();
        const auto found = [box] {
            QList<qint64> ids;
            for (const QString &id : column(box->rows(), "companyid"))
                ids << id.toLongLong();
            std::sort(ids.begin(), ids.end());
            return ids;
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(formClass) + " typed " + c.typed);
            const QString typed = QString::fromUtf8(c.typed);
            box->lineEdit()->setText(typed);
            emit box->lineEdit()->textEdited(typed);
            QList<qint64> expected = c.found;
            std::sort(expected.begin(), expected.end());
            EXPECT_TRUE(QTest::qWaitFor([&] { return found() == expected; }, 10000))
                << QStringList(column(box->rows(), "name")).join('|').toStdString()
                << h.texts().join('|').toStdString();
            EXPECT_EQ(box->chosenId(), 0) << "typing drops the choice";
        }
        box->lineEdit()->setText("O'Brien");
        emit box->lineEdit()->textEdited("O'Brien");
        ASSERT_TRUE(QTest::qWaitFor([&] { return found() == QList<qint64>{obrien}; }, 10000));
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(box->chosenId(), obrien);
        EXPECT_EQ(box->currentText(), "O'Brien");
        EXPECT_EQ(value(*f, "phone"), "8801-2");
        if (QString(formClass) == "TForm_SS_Sale1") {
            f->setValue("by_membercode", "VIP'5");
            leave(*f, "by_membercode");
            EXPECT_EQ(box->chosenId(), wang);
            EXPECT_EQ(box->currentText(), "王五");
        }
    }
    EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
}

// A card read with blanks around it or typed in full width (an input method left in that
// mode) is the card on file; a card on file in full width, or kept from old data with a
// blank before it, is found as typed; a card of blanks alone is none.
TEST_P(SaleForms, MemberCardReadWithBlanksOrInFullWidthIsFound)
{
    const qint64 plain = add("insert into aa_company (tablecode, name, customer, membercode, srate2) "
                             "values ('C1', '会员甲', 1, 'VIP1', 0.9)",
                             {}, "companyid");
    const qint64 wide = add("insert into aa_company (tablecode, name, customer, membercode, srate2) "
                            "values ('C2', '会员乙', 1, '\uFF37\uFF12', 0.8)",
                            {}, "companyid");
    const qint64 old = add("insert into aa_company (tablecode, name, customer, membercode, srate2) "
                           "values ('C3', '会员丙', 1, ' M7', 0.7)",
                           {}, "companyid");
    auto f = bill("TForm_SS_Sale1");
    const struct {
        QString typed;
        qint64 customer;
        QString card;
    } cases[] = {{QStringLiteral(" VIP1 "), plain, QStringLiteral("VIP1")},
                 {QStringLiteral("\uFF36\uFF29\uFF30\uFF11"), plain, QStringLiteral("VIP1")},
                 {QStringLiteral("\u3000\uFF36IP1\t"), plain, QStringLiteral("VIP1")},
                 {QStringLiteral("\uFF37\uFF12"), wide, QStringLiteral("\uFF37\uFF12")},
                 {QStringLiteral(" M7"), old, QStringLiteral(" M7")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        f->setChosen("customerid", 0, QString());
        h.clear();
        f->setValue("by_membercode", c.typed);
        leave(*f, "by_membercode");
        EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
        EXPECT_EQ(f->picker("customerid")->chosenId(), c.customer);
        EXPECT_EQ(value(*f, "by_membercode"), c.card);
    }
    f->setValue("by_membercode", "   ");
    leave(*f, "by_membercode");
    EXPECT_EQ(h.last(), kMemberNotFound);
    EXPECT_EQ(value(*f, "by_membercode"), "");
}

// A price below the goods' minimum: the server's question; No sends nothing more, an
// authoriser who may waive it lets the same request through once, one who may not is
// told so.
// The header's texts at their limits pass, a byte more is refused with the box's own
// text, on the retail entry and the wholesale one.
TEST_P(SaleForms, HeaderTextsLongerThanTheirLimitsAreRefusedByName)
{
    const qint64 customer =
        add("insert into aa_company (tablecode, name, customer) values ('C8', '赵六', 1)", {}, "companyid");
    const struct {
        const char *field;
        int limit;
        const char *message;
    } cases[] = {
        {"invoiceno", 50, "发票号码太长！"}, {"linkman", 50, "联系人太长！"},   {"phone", 50, "联系电话太长！"},
        {"adr", 100, "地址太长！"},          {"remark", 100, "备注内容太长！"},
    };
    for (const char *form : {"TForm_SS_Sale1", "TForm_SS_Sale2"}) {
        auto f = bill(QString::fromLatin1(form));
        f->setChosen("customerid", customer, "赵六");
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(form) + " " + c.field);
            auto *e = qobject_cast<QLineEdit *>(f->control(QString::fromLatin1(c.field)));
            ASSERT_TRUE(e);
            e->setText(QString(c.limit / 2, QChar(0x4E2D)) + QString(c.limit % 2, QLatin1Char('a')) +
                       QStringLiteral("b"));
            h.shown.clear();
            EXPECT_FALSE(f->save(false));
            EXPECT_EQ(h.last(), QString::fromUtf8(c.message));
            e->setText(QString(c.limit / 2, QChar(0x4E2D)) + QString(c.limit % 2, QLatin1Char('a')));
            h.shown.clear();
            f->save(false); // refused for what else the bill lacks, not for this box
            for (const QString &t : h.texts())
                EXPECT_NE(t, QString::fromUtf8(c.message));
            e->clear();
        }
    }
}

// A save stops at the first header check that fails, with its message and the focus on
// its box, before the texts' lengths and the rows, and sends nothing: the customer
// before a long remark, the shop before a long contact, the paid amount before the
// missing rows, the rows last.
TEST_P(SaleForms, SaveRefusesInTheHeadersOrderAndSendsNothing)
{
    sessionSettings().saleshop = true;
    auto f = bill("TForm_SS_Sale1");
    const QString tooLong(51, QChar(0x4E2D));
    struct Step {
        const char *name;
        std::function<void()> change;
        QString message, focus;
    };
    const Step steps[] = {
        {"no customer, a long remark", [&] { f->setValue("remark", tooLong); }, "客户名称不能为空，请重新选择！",
         "customerid"},
        {"no shop, a long contact",
         [&] {
             f->setChosen("customerid", 7, "赵六");
             f->setValue("remark", QString());
             f->setValue("linkman", tooLong);
         },
         "购买商场不能为空，请重新选择！", "shopid"},
        {"a long contact", [&] { f->setChosen("shopid", 8, "一店"); }, "联系人太长！", "linkman"},
        {"paid on a bill without rows",
         [&] {
             f->setValue("linkman", QString());
             f->setValue("payamount", "10");
         },
         "本次现结金额(10)大于应结金额(0)！", "payamount"},
        {"no rows", [&] { f->setValue("payamount", "0"); }, "明细不能为空，请新增！", {}},
    };
    ScriptedCalls calls(*session);
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        s.change();
        h.shown.clear();
        EXPECT_FALSE(f->save(false));
        EXPECT_EQ(h.last(), s.message);
        EXPECT_TRUE(focusIn(f.get(), s.focus.isEmpty() ? f->detail().grid() : f->control(s.focus)));
    }
    EXPECT_EQ(calls.count(AA_EditBill), 0);
}

// Enter in a header box with its list closed moves down the header: the freight mode
// to the shop on the retail forms and to the contact on the wholesale ones, where a
// freight mode picked from the list moves on to the department.
TEST_P(SaleForms, EnterInTheHeaderBoxesMovesDownTheHeader)
{
    add("insert into aa_traffic (name) values ('汽运')", {}, "trafficid");
    const struct {
        const char *from, *retailTo, *wholesaleTo;
    } moves[] = {
        {"invoiceid", "invoiceno", "invoiceno"},      {"chargetypeid", "chargedate", "chargedate"},
        {"trafficid", "shopid", "linkman"},           {"shopid", "linkman", nullptr},
        {"departmentid", "salesmanid", "salesmanid"}, {"salesmanid", "remark", "remark"},
    };
    for (const char *form : {"TForm_SS_Sale1", "TForm_SS_Sale2", "TForm_SS_Sale1_Edit1", "TForm_SS_Sale2_Edit1"}) {
        const bool retail = QString::fromLatin1(form).startsWith("TForm_SS_Sale1");
        auto f = bill(QString::fromLatin1(form));
        ASSERT_TRUE(f) << form;
        for (const auto &m : moves) {
            const char *to = retail ? m.retailTo : m.wholesaleTo;
            if (!to)
                continue;
            SCOPED_TRACE(std::string(form) + " " + m.from);
            QWidget *box = f->control(QString::fromLatin1(m.from));
            ASSERT_TRUE(box);
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Return);
            EXPECT_TRUE(focusIn(f.get(), f->control(QString::fromLatin1(to))))
                << (f->focusWidget() ? f->focusWidget()->objectName().toStdString() : "none");
        }
        SCOPED_TRACE(std::string(form) + " a freight mode picked");
        PickerCombo *traffic = f->picker("trafficid");
        traffic->showPopup();
        ASSERT_TRUE(QTest::qWaitFor([&] { return traffic->rows().rowCount() > 0; }, 10000));
        traffic->rows().setCurrentRow(0);
        traffic->pick();
        EXPECT_TRUE(focusIn(f.get(), f->control(retail ? "shopid" : "departmentid")))
            << (f->focusWidget() ? f->focusWidget()->objectName().toStdString() : "none");
        traffic->setFocus();
        QTest::keyClick(traffic, Qt::Key_Return); // after a pick, Enter again goes by the list shut
        EXPECT_TRUE(focusIn(f.get(), f->control(retail ? "shopid" : "linkman")))
            << (f->focusWidget() ? f->focusWidget()->objectName().toStdString() : "none");
    }
}

// A save the server refuses shows its message and leaves the clerk in the box he goes
// on from: 结算方式 on the sale bills and orders, 对帐单位 on the reconciliation bill,
// 促销方式 on the promotion plan.
TEST_P(SaleForms, ARefusedSaveLeavesTheFocusWhereTheClerkGoesOn)
{
    const qint64 customer =
        add("insert into aa_company (tablecode, name, customer) values ('C5', '孙七', 1)", {}, "companyid");
    const qint64 salesman =
        add("insert into aa_staff (tablecode, name, salesman) values ('S5', '钱八', 1)", {}, "staffid");
    const struct {
        const char *form, *partner, *focus;
    } cases[] = {
        {"TForm_SS_Sale1", "customerid", "chargetypeid"},     {"TForm_SS_Sale2", "customerid", "chargetypeid"},
        {"TForm_SS_Order", "customerid", "chargetypeid"},     {"TForm_SS_Checkaccount", "companyid", "companyid"},
        {"TForm_PP_PromotionPlan", "salesmanid", "billtype"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.form);
        auto f = bill(QString::fromLatin1(c.form));
        ASSERT_TRUE(f);
        const bool plan = QLatin1String(c.form) == QLatin1String("TForm_PP_PromotionPlan");
        f->setChosen(c.partner, plan ? salesman : customer, "孙七");
        if (plan) {
            f->setValue("startdate", "2026-06-01 00:00:00");
            f->setValue("enddate", "2026-06-30 00:00:00");
        }
        RowSet &rows = f->detail().rows();
        const int r = rows.appendRow();
        const bool goodsRows = rows.fieldIndex(QStringLiteral("goodsid")) >= 0;
        rows.setValue(r, goodsRows ? u"goodsid" : u"saleid", 1);
        rows.setValue(r, rows.fieldIndex(QStringLiteral("remark")) >= 0 ? u"remark" : u"price", "1"); // typed
        f->control("remark")->setFocus();
        ScriptedCalls calls(*session);
        calls.refuse(AA_EditBill, "单据已被其他人修改！");
        h.shown.clear();
        EXPECT_FALSE(f->save(false));
        EXPECT_EQ(h.last(), "单据已被其他人修改！");
        EXPECT_TRUE(focusIn(f.get(), f->control(QString::fromLatin1(c.focus))))
            << (f->focusWidget() ? f->focusWidget()->objectName().toStdString() : "none");
    }
}

// 结算日期 of a saved bill shows as its day; the bill saved unchanged keeps it, a cleared
// one is saved as no date.
TEST_P(SaleForms, AnEditFormShowsTheSettlementDayAndSavesAClearedOneAsNone)
{
    const qint64 customer =
        add("insert into aa_company (tablecode, name, customer) values ('C6', '周九', 1)", {}, "companyid");
    const qint64 goods = add("insert into aa_goods (tablecode, name) values ('K6', '电视')", {}, "goodsid");
    for (const char *form : {"TForm_SS_Sale1_Edit1", "TForm_SS_Sale2_Edit1"}) {
        SCOPED_TRACE(form);
        const bool retail = QString::fromLatin1(form).startsWith("TForm_SS_Sale1");
        const qint64 id = add("insert into ss_sale (billcode, billdate, billtype, saletype, typeflag, customerid, "
                              "payamount, chargedate, disc) values (?, '2013-11-20 00:00:00', 0, 0, ?, ?, 0, "
                              "'2013-11-21 00:00:00', 1)",
                              {retail ? "XS81" : "XS82", retail ? 0 : 1, customer}, "saleid");
        server->exec(
            "insert into ss_saledetail (saleid, goodsid, qty, oldprice, disc, newprice, goodsamount, typeflag) "
            "values (?, ?, 1, 10, 1, 10, 10, 0)",
            {id, goods});
        auto f = bill(QString::fromLatin1(form), frames::billArguments({.id = id}));
        ASSERT_TRUE(f);
        EXPECT_EQ(value(*f, "chargedate"), "2013-11-21");
        ScriptedCalls calls(*session);
        f->setValue("remark", "改");
        ASSERT_TRUE(f->save(false)) << h.texts().join('|').toStdString();
        EXPECT_FALSE(calls.lastRequest(AA_EditBill).value(6).contains("chargedate"));
        EXPECT_EQ(count("select count(*) from ss_sale where saleid = ? and chargedate is not null", {id}), 1);

        auto again = bill(QString::fromLatin1(form), frames::billArguments({.id = id}));
        again->setValue("chargedate", QString());
        ASSERT_TRUE(again->save(false)) << h.texts().join('|').toStdString();
        EXPECT_TRUE(calls.lastRequest(AA_EditBill).value(6).contains("chargedate=null"));
        EXPECT_EQ(count("select count(*) from ss_sale where saleid = ? and chargedate is null", {id}), 1);
    }
}

TEST_P(SaleForms, PriceBelowTheMinimumIsSavedOnlyThroughAnAuthoriser)
{
    server->exec("update xt_accountset set saleoutpricelimit=1, saleshop=0");
    sessionSettings().saleshop = false;
    const qint64 customer = add("insert into aa_company (tablecode, name, customer) values ('C9', '王五', 1)", {},
                                "companyid");
    const qint64 goods = add("insert into aa_goods (tablecode, name, lowprice) values ('K1', '空调', 100)", {}, "goodsid");
    const qint64 wh = store("一仓");
    const qint64 holder = server->addOperator("审批人", "pw1", {"2702502"}, QString());
    const qint64 plain = server->addOperator("普通人", "pw2", {"0100102"}, QString());
    auto f = bill("TForm_SS_Sale1");
    f->setChosen("customerid", customer, "王五");
    RowSet &rows = f->detail().rows();
    const int r = rows.appendRow();
    for (const auto &[field, v] : std::initializer_list<std::pair<const char16_t *, QVariant>>{
             {u"goodsid", goods}, {u"storeid", wh}, {u"qty", 1}, {u"oldprice", 90}, {u"disc", 1}, {u"taxrate", 0}})
        rows.setValue(r, field, v);
    ASSERT_TRUE(f->postRow(r));
    EXPECT_EQ(rows.value(r, u"newprice").toDouble(), 90);
    const QString question = QStringLiteral("产品【空调】的业务单价(90)低于最低售价(100),是否请管理员授权？");
    {
        ScriptedCalls calls(*session);
        h.answers.push_back(QMessageBox::No);
        EXPECT_FALSE(f->save(false));
        EXPECT_EQ(h.last(), question);
        EXPECT_EQ(calls.count(AA_EditBill), 1) << "No sends nothing more";
    }
    h.answers.push_back(QMessageBox::Yes);
    h.drivers.push_back(authorisedBy(plain, QStringLiteral("pw2")));
    EXPECT_FALSE(f->save(false));
    EXPECT_EQ(h.last(), QStringLiteral("请确认授权人的可操作权限！"));
    EXPECT_EQ(count("select count(*) from ss_sale"), 0);

    h.answers.push_back(QMessageBox::Yes);
    h.drivers.push_back(authorisedBy(holder, QStringLiteral("pw1")));
    EXPECT_TRUE(f->save(false));
    EXPECT_EQ(h.last(), QStringLiteral("保存成功！"));
    EXPECT_EQ(count("select count(*) from ss_saledetail where newprice = 90"), 1);
    EXPECT_EQ(f->detail().rows().rowCount(), 0) << "the next bill";
}

// Scanning: a customer and a salesman first (the code stays), the same goods twice
// joins one row, the panel's quantity counts, an unknown code says so.
TEST_P(SaleForms, BarcodeScansJoinOneRowOnceTheBillHasItsCustomerAndSalesman)
{
    sessionSettings().showbarcode = true;
    sessionSettings().salerate = 0;
    const qint64 customer = add("insert into aa_company (tablecode, name, customer) values ('C8', '赵六', 1)", {},
                                "companyid");
    const qint64 salesman = add("insert into aa_staff (tablecode, name, salesman) values ('S8', '钱七', 1)", {}, "staffid");
    add("insert into aa_goods (tablecode, name, barcode, sprice) values ('K2', '冰箱', '690123', 1500)", {}, "goodsid");
    auto f = bill("TForm_SS_Sale1");
    auto *panel = f->findChild<QWidget *>("Form_AA_Barcode_Input1");
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->isHidden()) << "shown at the start under showbarcode";
    auto *code = panel->findChild<QLineEdit *>("Edit_Barcode");
    auto *qty = panel->findChild<QLineEdit *>("Edit_Qty");
    ASSERT_TRUE(code && qty);
    auto scan = [&](const QString &barcode) {
        code->setText(barcode);
        QTest::keyClick(code, Qt::Key_Return);
    };
    scan("690123");
    EXPECT_EQ(h.last(), QStringLiteral("请先选择客户名称！"));
    EXPECT_EQ(code->text(), "690123") << "the code stays";
    f->setChosen("customerid", customer, "赵六");
    scan("690123");
    EXPECT_EQ(h.last(), QStringLiteral("请先选择业务员！"));
    f->setChosen("salesmanid", salesman, "钱七");
    scan("690123");
    scan("690123");
    RowSet &rows = f->detail().rows();
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.value(0, u"qty").toDouble(), 2);
    EXPECT_EQ(rows.value(0, u"oldprice").toDouble(), 1500);
    EXPECT_EQ(rows.value(0, u"goodsamount").toDouble(), 3000);
    EXPECT_EQ(rows.value(0, u"salesmanid").toLongLong(), salesman);
    qty->setText("3");
    scan("690123");
    EXPECT_EQ(rows.value(0, u"qty").toDouble(), 5);
    // The quantity as every number box reads it, also typed in full width or with a
    // thousands separator.
    qty->setText("１２");
    scan("690123");
    EXPECT_EQ(rows.value(0, u"qty").toDouble(), 17);
    qty->setText("1,000");
    scan("690123");
    EXPECT_EQ(rows.value(0, u"qty").toDouble(), 1017);
    scan("000");
    EXPECT_EQ(h.last(), QStringLiteral("该产品条码不存在！"));
    EXPECT_EQ(rows.rowCount(), 1);
}

// What a scanned code finds: a goods in use only (a stopped one's code is none), the first
// of two goods sharing a code, a code holding a quote or a LIKE sign as itself.
TEST_P(SaleForms, AScannedCodeFindsTheFirstGoodsInUseThatHoldsItAsTyped)
{
    sessionSettings().showbarcode = true;
    sessionSettings().salerate = 0;
    const qint64 customer =
        add("insert into aa_company (tablecode, name, customer) values ('C8', '赵六', 1)", {}, "companyid");
    const qint64 salesman =
        add("insert into aa_staff (tablecode, name, salesman) values ('S8', '钱七', 1)", {}, "staffid");
    add("insert into aa_goods (tablecode, name, barcode, useflag) values ('S1', '停用', '111', 1)", {}, "goodsid");
    const qint64 first =
        add("insert into aa_goods (tablecode, name, barcode) values ('D1', '甲', '222')", {}, "goodsid");
    add("insert into aa_goods (tablecode, name, barcode) values ('D2', '乙', '222')", {}, "goodsid");
    const qint64 quoted =
        add("insert into aa_goods (tablecode, name, barcode) values ('Q1', '丙', 'A''1%_')", {}, "goodsid");
    add("insert into aa_goods (tablecode, name, barcode) values ('Q2', '丁', 'A''1xy')", {}, "goodsid");
    const struct {
        const char *typed;
        qint64 goods; // 0: not found
    } cases[] = {{"111", 0}, {"222", first}, {"A'1%_", quoted}, {"A'1%", 0}, {"A'1__", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        auto f = bill("TForm_SS_Sale1");
        f->setChosen("customerid", customer, "赵六");
        f->setChosen("salesmanid", salesman, "钱七");
        auto *code = f->findChild<QWidget *>("Form_AA_Barcode_Input1")->findChild<QLineEdit *>("Edit_Barcode");
        ASSERT_TRUE(code);
        RowSet &rows = f->detail().rows();
        h.clear();
        code->setText(QString::fromUtf8(c.typed));
        QTest::keyClick(code, Qt::Key_Return);
        if (c.goods == 0) {
            EXPECT_EQ(h.last(), QStringLiteral("该产品条码不存在！"));
            EXPECT_EQ(rows.rowCount(), 0);
        } else {
            EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
            ASSERT_EQ(rows.rowCount(), 1);
            EXPECT_EQ(rows.value(0, u"goodsid").toLongLong(), c.goods);
        }
    }
}

// A goods scanned again joins its row only while the row's gift mark is the goods' own:
// a unit scanned after the clerk made its row a gift is sold in a row of its own, not
// given away; a goods that is a gift by its record joins its gift row.
TEST_P(SaleForms, AScannedUnitIsNotGivenAwayWithARowMadeAGift)
{
    sessionSettings().showbarcode = true;
    sessionSettings().salerate = 0;
    const qint64 customer =
        add("insert into aa_company (tablecode, name, customer) values ('C8', '赵六', 1)", {}, "companyid");
    const qint64 salesman =
        add("insert into aa_staff (tablecode, name, salesman) values ('S8', '钱七', 1)", {}, "staffid");
    add("insert into aa_goods (tablecode, name, barcode, sprice) values ('K2', '水壶', '690123', 150)", {}, "goodsid");
    add("insert into aa_goods (tablecode, name, barcode, sprice, qift) values ('K3', '杯子', '690124', 20, 1)", {},
        "goodsid");
    auto f = bill("TForm_SS_Sale1");
    f->setChosen("customerid", customer, "赵六");
    f->setChosen("salesmanid", salesman, "钱七");
    auto *code = f->findChild<QWidget *>("Form_AA_Barcode_Input1")->findChild<QLineEdit *>("Edit_Barcode");
    ASSERT_TRUE(code);
    auto scan = [&](const QString &barcode) {
        code->setText(barcode);
        QTest::keyClick(code, Qt::Key_Return);
    };
    RowSet &rows = f->detail().rows();
    scan("690123");
    ASSERT_EQ(rows.rowCount(), 1);
    rows.setValue(0, u"qift", 1);
    ASSERT_TRUE(f->postRow(0)) << h.texts().join('|').toStdString();
    ASSERT_EQ(rows.value(0, u"goodsamount").toDouble(), 0) << "given away";
    scan("690123");
    scan("690123");
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(column(rows, "qty"), (QStringList{"1", "2"}));
    EXPECT_EQ(column(rows, "goodsamount"), (QStringList{"0", "300"}));
    EXPECT_EQ(f->findChild<QLabel *>("LBTotal")->text(), QStringLiteral("应结金额：300"));
    scan("690124");
    scan("690124");
    ASSERT_EQ(rows.rowCount(), 3);
    EXPECT_EQ(rows.value(2, u"qty").toDouble(), 2) << "a gift by its record joins its gift row";
    EXPECT_EQ(rows.value(2, u"goodsamount").toDouble(), 0);
}

// A scanner set to end its codes with Tab scans as with Enter: before the customer the
// message and the code stays in the box; then each code is looked up and the
// focus stays for the next; Tab in an empty box moves on as ever.
TEST_P(SaleForms, AScannerEndingItsCodesWithTabScansAsWithEnter)
{
    sessionSettings().showbarcode = true;
    sessionSettings().salerate = 0;
    const qint64 customer =
        add("insert into aa_company (tablecode, name, customer) values ('C8', '赵六', 1)", {}, "companyid");
    const qint64 salesman =
        add("insert into aa_staff (tablecode, name, salesman) values ('S8', '钱七', 1)", {}, "staffid");
    add("insert into aa_goods (tablecode, name, barcode, sprice) values ('K2', '冰箱', '690123', 1500)", {}, "goodsid");
    auto f = bill("TForm_SS_Sale1");
    auto *code = f->findChild<QWidget *>("Form_AA_Barcode_Input1")->findChild<QLineEdit *>("Edit_Barcode");
    ASSERT_TRUE(code);
    code->setFocus();
    ASSERT_TRUE(focusIn(f.get(), code));
    code->setText("690123");
    QTest::keyClick(code, Qt::Key_Tab);
    EXPECT_EQ(h.last(), QStringLiteral("请先选择客户名称！"));
    f->setChosen("customerid", customer, "赵六");
    f->setChosen("salesmanid", salesman, "钱七");
    code->setFocus();
    EXPECT_EQ(code->text(), "690123") << "the code stays";
    RowSet &rows = f->detail().rows();
    EXPECT_EQ(rows.rowCount(), 0);
    h.clear();
    for (int scans = 1; scans <= 2; ++scans) {
        SCOPED_TRACE(scans);
        code->setText("690123");
        QTest::keyClick(code, Qt::Key_Tab);
        EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
        ASSERT_EQ(rows.rowCount(), 1);
        EXPECT_EQ(rows.value(0, u"qty").toDouble(), scans);
        EXPECT_TRUE(code->text().isEmpty());
        EXPECT_TRUE(focusIn(f.get(), code)) << "ready for the next scan";
    }
    QTest::keyClick(code, Qt::Key_Tab);
    EXPECT_FALSE(focusIn(f.get(), code)) << "an empty box lets Tab move on";
    EXPECT_EQ(rows.value(0, u"qty").toDouble(), 2);
}

// A code typed or scanned with blanks around it is the goods' code: each such scan
// finds the goods (the frame trims the code before the panel looks it up); a code
// that stays in the box for want of a customer stays without its blanks.
TEST_P(SaleForms, BarcodeWithBlanksAroundItIsFound)
{
    sessionSettings().showbarcode = true;
    sessionSettings().salerate = 0;
    const qint64 customer =
        add("insert into aa_company (tablecode, name, customer) values ('C8', '赵六', 1)", {}, "companyid");
    const qint64 salesman =
        add("insert into aa_staff (tablecode, name, salesman) values ('S8', '钱七', 1)", {}, "staffid");
    add("insert into aa_goods (tablecode, name, barcode, sprice) values ('K2', '冰箱', '690123', 1500)", {}, "goodsid");
    auto f = bill("TForm_SS_Sale1");
    auto *panel = f->findChild<QWidget *>("Form_AA_Barcode_Input1");
    ASSERT_TRUE(panel);
    auto *code = panel->findChild<QLineEdit *>("Edit_Barcode");
    ASSERT_TRUE(code);
    code->setText(" 690123 ");
    QTest::keyClick(code, Qt::Key_Return);
    EXPECT_EQ(h.last(), QStringLiteral("请先选择客户名称！"));
    EXPECT_EQ(code->text(), "690123");
    f->setChosen("customerid", customer, "赵六");
    f->setChosen("salesmanid", salesman, "钱七");
    RowSet &rows = f->detail().rows();
    int scans = 0;
    // A scanner behind an input method left in full width types the digits in full width.
    for (const QString &typed : {QStringLiteral(" 690123"), QStringLiteral("690123  "), QStringLiteral("\t690123"),
                                 QStringLiteral("690123\u3000"), QStringLiteral("\uFF16\uFF19\uFF10\uFF11\uFF12\uFF13"),
                                 QStringLiteral(" \uFF16\uFF19\uFF10123\u3000")}) {
        SCOPED_TRACE(typed.toStdString());
        h.clear();
        code->setText(typed);
        QTest::keyClick(code, Qt::Key_Return);
        EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
        ASSERT_EQ(rows.rowCount(), 1);
        EXPECT_EQ(rows.value(0, u"qty").toDouble(), ++scans);
    }
}

TEST(SaleDecisions, RowRulesOfAPost)
{
    auto d = [](const char *t) { return Decimal::parse(QString::fromLatin1(t)); };
    // A new row with a gift mark arrives free; a typed business price on a list price of
    // 0 becomes the list price; a promotion discount drives the business price.
    SaleRowPost gift{.oldPrice = d("100"), .disc = d("1"), .gift = true, .qty = d("1"), .billDisc = d("0.9")};
    EXPECT_EQ(saleRowRules(gift).newPrice, d("0"));
    SaleRowPost typed{.startOld = d("0"), .startDisc = d("1"), .startNew = d("0"), .oldPrice = d("0"),
                      .disc = d("1"), .newPrice = d("50"), .qty = d("2")};
    const SaleRowValues t = saleRowRules(typed);
    EXPECT_EQ(t.oldPrice, d("50"));
    EXPECT_EQ(t.disc, d("1"));
    EXPECT_EQ(t.total, d("100"));
    SaleRowPost promoted{.startOld = d("200"), .startDisc = d("1"), .startNew = d("200"), .oldPrice = d("200"),
                         .disc = d("1"), .newPrice = d("200"), .qty = d("1"), .promotionDisc = d("0.8")};
    EXPECT_EQ(saleRowRules(promoted).newPrice, d("160"));
    // Rural subsidy on a retail row, the rebate on a wholesale one.
    SaleRowPost rural{.startOld = d("1000"), .startDisc = d("1"), .startNew = d("1000"), .oldPrice = d("1000"),
                      .disc = d("1"), .newPrice = d("1000"), .qty = d("2"), .saleType = 1, .capRural = d("200")};
    EXPECT_EQ(saleRowRules(rural).subsidy, d("260"));
    SaleRowPost wholesale = rural;
    wholesale.retail = false;
    wholesale.rebateKind = 1;
    wholesale.rebatePerUnit = d("20");
    EXPECT_EQ(saleRowRules(wholesale).rebate, d("40"));
    EXPECT_EQ(saleRowRules(wholesale).subsidy, d("0"));
}

// A chooser opened by class answers with the row whose field holds that text.
std::function<int(QDialog *)> pickRow(const QString &field, const QString &text)
{
    return [field, text](QDialog *d) {
        d->show();
        auto *chooser = qobject_cast<frames::ChooserDialog *>(d);
        RowSet *rows = chooser ? &chooser->rows() : d->findChild<RowSet *>("ClientDataSet1");
        EXPECT_TRUE(rows && rows->locate(field, text))
            << text.toStdString() << " in " << (rows ? column(*rows, field).join('|').toStdString() : "no rows");
        trigger(d, "confirm");
        return d->result();
    };
}

// The goods chooser answers with the goods of these codes ticked.
std::function<int(QDialog *)> tickGoods(const QStringList &codes)
{
    return [codes](QDialog *d) {
        d->show();
        auto *rows = d->findChild<RowSet *>("ClientDataSet1");
        auto *view = d->findChild<DataGrid *>("DBGridEh1")->view();
        for (int r = 0; r < rows->rowCount(); ++r)
            if (codes.contains(rows->value(r, u"tablecode").toString()))
                emit view->pressed(view->model()->index(r, 0));
        trigger(d, "confirm");
        return d->result();
    };
}

// The cells' choosers: salesman, store, list and business price; the price rules follow
// a pick; a row without goods opens no store or price chooser; the retail entry form
// drops a price picked by a restricted operator, the wholesale form takes it.
TEST_P(SaleForms, CellChoosersFillTheRowAndItsPricesFollow)
{
    standInStoreList();
    sessionSettings().salerate = 0;
    const qint64 customer = add("insert into aa_company (tablecode, name, customer) values ('C5', '周五', 1)", {},
                                "companyid");
    const qint64 goods = add("insert into aa_goods (tablecode, name, sprice, lowprice, lprice1) "
                             "values ('K5', '彩电', 1000, 800, 900)",
                             {}, "goodsid");
    const qint64 one = store("一仓"), two = store("二仓");
    const qint64 salesman =
        add("insert into aa_staff (tablecode, name, salesman) values ('S5', '孙八', 1)", {}, "staffid");
    auto openWithRow = [&](const QString &formClass, qint64 goodsId) {
        auto f = bill(formClass);
        f->setChosen("customerid", customer, "周五");
        RowSet &rows = f->detail().rows();
        const int r = rows.appendRow();
        for (const auto &[field, v] : std::initializer_list<std::pair<const char16_t *, QVariant>>{
                 {u"goodsid", goodsId}, {u"storeid", one}, {u"qty", 1}, {u"oldprice", 1000}, {u"disc", 1},
                 {u"taxrate", 0}})
            rows.setValue(r, field, v);
        EXPECT_TRUE(f->postRow(r));
        return f;
    };
    auto pressCell = [](frames::BillForm &f, const char *field) {
        DataGrid *grid = f.detail().grid();
        auto *buttons = dynamic_cast<frames::CellButtons *>(grid->view()->itemDelegate());
        EXPECT_NE(buttons, nullptr);
        return buttons && buttons->press(grid->view()->model()->index(0, grid->findColumn(field)));
    };

    auto f = openWithRow("TForm_SS_Sale1", goods);
    RowSet &rows = f->detail().rows();
    h.drivers.push_back(pickRow("name", "二仓"));
    EXPECT_TRUE(pressCell(*f, "by_goodsstore"));
    EXPECT_EQ(rows.value(0, u"storeid").toLongLong(), two);
    EXPECT_EQ(rows.value(0, u"by_goodsstore").toString(), "二仓");
    h.drivers.push_back(pickRow("name", "孙八"));
    EXPECT_TRUE(pressCell(*f, "by_salesman"));
    EXPECT_EQ(rows.value(0, u"salesmanid").toLongLong(), salesman);
    EXPECT_EQ(rows.value(0, u"by_salesman").toString(), "孙八");
    {
        ScriptedCalls calls(*session);
        h.drivers.push_back(pickRow("name", "批发价1"));
        EXPECT_TRUE(pressCell(*f, "oldprice"));
        EXPECT_EQ(calls.lastRequest(AA_GetPrice),
                  (QStringList{"0", "0", "3", "0", QString::number(goods), QString::number(customer),
                               QString::number(clientContext().currentStaffId()), ""}));
    }
    EXPECT_EQ(rows.value(0, u"oldprice").toDouble(), 900);
    EXPECT_EQ(rows.value(0, u"newprice").toDouble(), 900);
    EXPECT_EQ(rows.value(0, u"goodsamount").toDouble(), 900);
    h.drivers.push_back(pickRow("name", "最低售价"));
    EXPECT_TRUE(pressCell(*f, "newprice"));
    EXPECT_EQ(rows.value(0, u"oldprice").toDouble(), 900) << "the list price stays";
    EXPECT_EQ(rows.value(0, u"newprice").toDouble(), 800);
    EXPECT_EQ(rows.value(0, u"disc").toDouble(), 0.8889);
    EXPECT_EQ(rows.value(0, u"goodsamount").toDouble(), 800);

    // No goods yet: neither the store nor the price chooser opens.
    auto empty = openWithRow("TForm_SS_Sale1", 0);
    const int shown = h.shown.size();
    pressCell(*empty, "by_goodsstore");
    pressCell(*empty, "oldprice");
    EXPECT_EQ(h.shown.size(), shown);
    EXPECT_EQ(empty->detail().rows().value(0, u"storeid").toLongLong(), one);

    loginOperator({"0400302", "0400402", "2702202"}, "限价");
    for (const auto &[formClass, taken] : {std::pair{"TForm_SS_Sale1", false}, std::pair{"TForm_SS_Sale2", true}}) {
        SCOPED_TRACE(formClass);
        auto r = openWithRow(formClass, goods);
        h.drivers.push_back(pickRow("name", "批发价1"));
        EXPECT_TRUE(pressCell(*r, "oldprice"));
        EXPECT_EQ(r->detail().rows().value(0, u"oldprice").toDouble(), taken ? 900 : 1000);
    }
}

// The wholesale header as the customer changes: the rows on the bill keep the prices and
// discounts they were taken at, later rows take the new customer's price column and
// discount; a customer added on the spot takes neither (the header keeps the ones in
// force), and a name typed before a click on a row of the list asks nothing.
TEST_P(SaleForms, AWholesaleBillsRowsKeepTheirPricesAsTheCustomerChanges)
{
    CustomerDialogs dialogs;
    sessionSettings().salerate = 0;
    sessionSettings().selectstore = false;
    const qint64 wh = store("一仓");
    const qint64 salesman =
        add("insert into aa_staff (tablecode, name, salesman) values ('S1', '郑九', 1)", {}, "staffid");
    const qint64 dealer = add("insert into aa_company (tablecode, name, customer, sprice, srate2, salesmanid) "
                              "values ('C1', '甲经销', 1, 3, 0.9, ?)",
                              {salesman}, "companyid");
    const qint64 shop = add("insert into aa_company (tablecode, name, customer, sprice, srate2, salesmanid) "
                            "values ('C2', '乙门店', 1, 2, 0.8, ?)",
                            {salesman}, "companyid");
    add("insert into aa_goods (tablecode, name, sprice, highprice, storeid) values ('G1', '冰箱', 2000, 2400, ?)", {wh},
        "goodsid");
    add("insert into aa_goods (tablecode, name, sprice, highprice, storeid) values ('G2', '彩电', 3000, 3600, ?)", {wh},
        "goodsid");
    auto f = bill("TForm_SS_Sale2");
    f->show();
    QApplication::setActiveWindow(f.get());
    PickerCombo *box = f->picker("customerid");
    RowSet &rows = f->detail().rows();
    const auto typeName = [&](const QString &typed) {
        box->setFocus();
        box->lineEdit()->setText(typed);
        emit box->lineEdit()->textEdited(typed);
    };
    const auto rowOf = [&](const char *code) {
        return rows.find(rows.fieldIndex(u"by_goodsno"), QString::fromLatin1(code));
    };
    typeName("甲经销");
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->rows().rowCount() == 1; }, 10000));
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    ASSERT_EQ(box->chosenId(), dealer);
    h.drivers.push_back(tickGoods({"G1"}));
    trigger(f.get(), "N1");
    ASSERT_EQ(rows.rowCount(), 1) << h.texts().join('|').toStdString();
    EXPECT_EQ(rows.value(0, u"oldprice").toDouble(), 2400) << "the dealer's column: highprice";
    EXPECT_EQ(rows.value(0, u"disc").toDouble(), 0.9);

    // Added on the spot: the header keeps the dealer's column and discount.
    dialogs.saved =
        add("insert into aa_company (tablecode, name, customer) values ('C9', '新客户', 1)", {}, "companyid");
    h.answers.push_back(QMessageBox::Yes);
    h.drivers.push_back([](QDialog *) { return int(QDialog::Accepted); });
    typeName("新客户139");
    QTest::keyClick(box->lineEdit(), Qt::Key_Tab);
    EXPECT_EQ(h.last(), kAskNewCustomer);
    ASSERT_EQ(box->chosenId(), dialogs.saved);
    EXPECT_EQ(value(*f, "disc"), "0.9");
    EXPECT_EQ(value(*f, "by_balance"), "0");
    EXPECT_EQ(f->picker("salesmanid")->chosenId(), salesman) << "the salesman stays";
    h.drivers.push_back(tickGoods({"G2"}));
    trigger(f.get(), "N1");
    ASSERT_EQ(rows.rowCount(), 2) << h.texts().join('|').toStdString();
    EXPECT_EQ(rows.value(rowOf("G2"), u"oldprice").toDouble(), 3600);
    EXPECT_EQ(rows.value(rowOf("G2"), u"disc").toDouble(), 0.9);

    // A name typed, then a click on a row of the list: no question, the row clicked.
    const int asked = h.texts().size();
    typeName("门店");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return column(box->rows(), "name") == QStringList{"乙门店"} && box->frameVisible(); }, 10000));
    auto *view = box->frame()->findChild<QTableView *>();
    ASSERT_NE(view, nullptr);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 0)).center());
    EXPECT_EQ(h.texts().size(), asked) << h.texts().join('|').toStdString();
    ASSERT_EQ(box->chosenId(), shop);
    EXPECT_EQ(value(*f, "disc"), "0.8");
    for (const auto &[code, price] : {std::pair{"G1", 2400.0}, std::pair{"G2", 3600.0}}) {
        EXPECT_EQ(rows.value(rowOf(code), u"oldprice").toDouble(), price) << code;
        EXPECT_EQ(rows.value(rowOf(code), u"disc").toDouble(), 0.9) << code;
    }
    // Leaving 整单折扣 now finds the discount applied: the rows stay as they are.
    leave(*f, "disc");
    EXPECT_EQ(rows.value(rowOf("G1"), u"disc").toDouble(), 0.9);
    while (rows.rowCount() > 0)
        rows.deleteRow(0);
    h.drivers.push_back(tickGoods({"G1"}));
    trigger(f.get(), "N1");
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.value(0, u"oldprice").toDouble(), 2000) << "the shop's column: sprice";
    EXPECT_EQ(rows.value(0, u"disc").toDouble(), 0.8);
}

// 新增明细 through the goods chooser: the ticked goods become rows at the customer's
// price column; a "historyprice" customer takes his latest audited sale's list price
// and discount, and without history the sale price with the whole-bill discount; goods
// chosen again join their row.
TEST_P(SaleForms, GoodsChooserAddsTheTickedGoodsAtTheCustomersPrices)
{
    sessionSettings().salerate = 0;
    sessionSettings().selectstore = false;
    const qint64 wh = store("一仓");
    const qint64 customer = add("insert into aa_company (tablecode, name, customer, sprice, srate2) "
                                "values ('C6', '吴六', 1, 11, 0.9)",
                                {}, "companyid");
    const qint64 salesman =
        add("insert into aa_staff (tablecode, name, salesman) values ('S6', '郑九', 1)", {}, "staffid");
    const qint64 fridge = add("insert into aa_goods (tablecode, name, sprice, storeid) values ('G1', '冰箱', 2000, ?)",
                              {wh}, "goodsid");
    add("insert into aa_goods (tablecode, name, sprice, storeid) values ('G2', '洗衣机', 1500, ?)", {wh}, "goodsid");
    const qint64 sale = add("insert into ss_sale (billcode, billdate, billtype, saletype, typeflag, customerid, "
                            "billstate) values ('XS1', '2013-11-20 00:00:00', 0, 0, 0, ?, 1)",
                            {customer}, "saleid");
    server->exec("insert into ss_saledetail (saleid, goodsid, storeid, qty, oldprice, disc, newprice) "
                 "values (?, ?, ?, 1, 1800, 0.95, 1710)",
                 {sale, fridge, wh});

    auto f = bill("TForm_SS_Sale1");
    PickerCombo *box = f->picker("customerid");
    box->showPopup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->rows().rowCount() > 0; }, 10000));
    ASSERT_GE(box->rows().find(box->rows().fieldIndex(u"companyid"), customer), 0);
    box->rows().setCurrentRow(box->rows().find(box->rows().fieldIndex(u"companyid"), customer));
    box->pick();
    f->setChosen("salesmanid", salesman, "郑九");
    h.drivers.push_back(tickGoods({"G1", "G2"}));
    trigger(f.get(), "N1");
    RowSet &rows = f->detail().rows();
    ASSERT_EQ(rows.rowCount(), 2) << h.texts().join('|').toStdString();
    ASSERT_TRUE(rows.locate(u"by_goodsno", "G1"));
    EXPECT_EQ(rows.fieldValue(u"oldprice").toDouble(), 1800) << "the history's list price";
    EXPECT_EQ(rows.fieldValue(u"disc").toDouble(), 0.95);
    EXPECT_EQ(rows.fieldValue(u"newprice").toDouble(), 1710);
    EXPECT_EQ(rows.fieldValue(u"storeid").toLongLong(), wh);
    EXPECT_EQ(rows.fieldValue(u"salesmanid").toLongLong(), salesman);
    ASSERT_TRUE(rows.locate(u"by_goodsno", "G2"));
    EXPECT_EQ(rows.fieldValue(u"oldprice").toDouble(), 1500) << "no history: the sale price";
    EXPECT_EQ(rows.fieldValue(u"disc").toDouble(), 0.9) << "with the whole-bill discount";
    EXPECT_EQ(rows.fieldValue(u"newprice").toDouble(), 1350);

    h.drivers.push_back(tickGoods({"G2"}));
    trigger(f.get(), "N1");
    EXPECT_EQ(rows.rowCount(), 2) << "chosen again: the same row";
    ASSERT_TRUE(rows.locate(u"by_goodsno", "G2"));
    EXPECT_EQ(rows.fieldValue(u"qty").toDouble(), 2);
    EXPECT_EQ(rows.fieldValue(u"goodsamount").toDouble(), 2700);
}

// A "historyprice" customer's last price that cannot be read adds no row, by barcode or
// through the goods chooser, with a message: the row is not priced by a guess. Read
// again, the goods comes in at its price; a goods already on the bill still joins its
// row without a price read.
TEST_P(SaleForms, AGoodsWhoseHistoryPriceCannotBeReadIsNotAdded)
{
    sessionSettings().showbarcode = true;
    sessionSettings().salerate = 0;
    sessionSettings().selectstore = false;
    const qint64 wh = store("一仓");
    const qint64 customer = add("insert into aa_company (tablecode, name, customer, sprice, srate2) "
                                "values ('C6', '吴六', 1, 11, 1)",
                                {}, "companyid");
    const qint64 salesman =
        add("insert into aa_staff (tablecode, name, salesman) values ('S6', '郑九', 1)", {}, "staffid");
    add("insert into aa_goods (tablecode, name, barcode, sprice, storeid) values ('G1', '冰箱', '690123', 2000, ?)",
        {wh}, "goodsid");
    auto f = bill("TForm_SS_Sale1");
    PickerCombo *box = f->picker("customerid");
    box->showPopup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->rows().rowCount() > 0; }, 10000));
    box->rows().setCurrentRow(box->rows().find(box->rows().fieldIndex(u"companyid"), customer));
    box->pick();
    f->setChosen("salesmanid", salesman, "郑九");
    auto *code = f->findChild<QWidget *>("Form_AA_Barcode_Input1")->findChild<QLineEdit *>("Edit_Barcode");
    ASSERT_TRUE(code);
    RowSet &rows = f->detail().rows();
    const QString unread = QStringLiteral("读取客户的历史价格失败，请重试！");
    {
        ScriptedCalls calls(*session);
        calls.refuse(AA_GetPrice, "价格读取失败", 2);
        code->setText("690123");
        QTest::keyClick(code, Qt::Key_Return);
        EXPECT_EQ(h.last(), unread);
        EXPECT_EQ(rows.rowCount(), 0) << "by barcode";
        h.clear();
        h.drivers.push_back(tickGoods({"G1"}));
        trigger(f.get(), "N1");
        EXPECT_EQ(h.last(), unread);
        EXPECT_EQ(rows.rowCount(), 0) << "through the chooser";
    }
    code->setText("690123");
    QTest::keyClick(code, Qt::Key_Return);
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.value(0, u"oldprice").toDouble(), 2000) << "no history: the sale price";
    ScriptedCalls calls(*session);
    calls.refuse(AA_GetPrice, "价格读取失败");
    h.clear();
    code->setText("690123");
    QTest::keyClick(code, Qt::Key_Return);
    EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.value(0, u"qty").toDouble(), 2);
}

// During a promotion a row takes the list price of the plan of the bill's department; a
// department picked afterwards, or brought by the customer or salesman picked, starts the
// rows afresh (a new bill has none), so that no row keeps the price of another
// department's plan; the same department picked again changes nothing.
TEST_P(SaleForms, APromotionPriceStaysWithTheDepartmentItWasTakenFor)
{
    sessionSettings().promotionplan = true;
    sessionSettings().salerate = 0;
    sessionSettings().selectstore = false;
    const qint64 wh = store("一仓");
    const qint64 shopFloor = add("insert into aa_department (name) values ('门市部')", {}, "departmentid");
    const qint64 projects = add("insert into aa_department (name) values ('工程部')", {}, "departmentid");
    const qint64 customer =
        add("insert into aa_company (tablecode, name, customer) values ('C1', '王五', 1)", {}, "companyid");
    const qint64 salesman =
        add("insert into aa_staff (tablecode, name, salesman) values ('S1', '郑九', 1)", {}, "staffid");
    const qint64 projectsCustomer =
        add("insert into aa_company (tablecode, name, customer, departmentid) values ('C2', '赵六', 1, ?)", {projects},
            "companyid");
    const qint64 shopFloorSalesman =
        add("insert into aa_staff (tablecode, name, salesman, departmentid) values ('S2', '钱七', 1, ?)", {shopFloor},
            "staffid");
    const qint64 fridge =
        add("insert into aa_goods (tablecode, name, sprice, storeid) values ('G1', '冰箱', 2000, ?)", {wh}, "goodsid");
    const qint64 plan = add("insert into sp_promotionplan (billcode, billdate, billtype, promotiontype, startdate, "
                            "enddate, departmentid, billstate, useflag) values ('FA1', '2000-01-01 00:00:00', 0, 0, "
                            "'2000-01-01 00:00:00', '2999-12-31 23:59:59', ?, 1, 0)",
                            {shopFloor}, "promotionplanid");
    server->exec("insert into sp_promotionplandetail (promotionplanid, goodsid, price, disc) values (?, ?, 1500, 1)",
                 {plan, fridge});
    auto f = bill("TForm_SS_Sale1");
    ASSERT_TRUE(f);
    ASSERT_FALSE(f->findChild<QLabel *>("Label20")->isHidden()) << "a promotion is in force";
    f->setChosen("customerid", customer, "王五");
    f->setChosen("salesmanid", salesman, "郑九");
    const auto pickFrom = [&](const char *field, const char16_t *key, qint64 id) {
        PickerCombo *box = f->picker(field);
        f->setChosen(field, 0, QString()); // the list shows every row
        box->showPopup();
        ASSERT_TRUE(QTest::qWaitFor([&] { return box->rows().find(box->rows().fieldIndex(key), id) >= 0; }, 10000));
        box->rows().setCurrentRow(box->rows().find(box->rows().fieldIndex(key), id));
        box->pick();
        ASSERT_EQ(f->picker(field)->chosenId(), id);
    };
    const auto pickDepartment = [&](qint64 id) { pickFrom("departmentid", u"departmentid", id); };
    RowSet &rows = f->detail().rows();
    pickDepartment(shopFloor);
    h.drivers.push_back(tickGoods({"G1"}));
    trigger(f.get(), "N1");
    ASSERT_EQ(rows.rowCount(), 1) << h.texts().join('|').toStdString();
    EXPECT_EQ(rows.value(0, u"oldprice").toDouble(), 1500) << "the plan's list price";

    pickDepartment(projects);
    for (int r = 0; r < rows.rowCount(); ++r)
        EXPECT_NE(rows.value(r, u"oldprice").toDouble(), 1500) << "the other department's plan price stayed";
    EXPECT_EQ(rows.rowCount(), 0) << "a new bill's rows start afresh";

    h.drivers.push_back(tickGoods({"G1"}));
    trigger(f.get(), "N1");
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.value(0, u"oldprice").toDouble(), 2000) << "no plan for this department";
    pickDepartment(projects);
    EXPECT_EQ(rows.rowCount(), 1) << "the same department: the rows stay";

    // On a bill without a department, another salesman, of the plan's department, brings
    // it: the rows priced without the plan start afresh.
    f->startNewBill();
    ASSERT_EQ(f->value("departmentid").toLongLong(), 0);
    f->setChosen("customerid", customer, "王五");
    f->setChosen("salesmanid", salesman, "郑九");
    h.drivers.push_back(tickGoods({"G1"}));
    trigger(f.get(), "N1");
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.value(0, u"oldprice").toDouble(), 2000);
    pickFrom("salesmanid", u"staffid", shopFloorSalesman);
    ASSERT_EQ(f->value("departmentid").toLongLong(), shopFloor);
    EXPECT_EQ(rows.rowCount(), 0) << "the rows priced without the plan stayed under the plan's department";
    h.drivers.push_back(tickGoods({"G1"}));
    trigger(f.get(), "N1");
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.value(0, u"oldprice").toDouble(), 1500);
    // A customer of another department brings that one.
    pickFrom("customerid", u"companyid", projectsCustomer);
    ASSERT_EQ(f->value("departmentid").toLongLong(), projects);
    EXPECT_EQ(rows.rowCount(), 0) << "the plan's price stayed under a department without a plan";

    // The customer chooser and the member card bring the customer's department as the
    // box's pick does, and so does the temporary customer: the rows follow it.
    CustomerDialogs dialogs;
    const qint64 member = add("insert into aa_company (tablecode, name, customer, membercode, departmentid) "
                              "values ('C3', '孙八', 1, 'VIP8', ?)",
                              {projects}, "companyid");
    server->exec("update aa_company set departmentid = ? where companyid = 1", {shopFloor});
    server->exec("update aa_company set sprice = 2"); // the rows at the goods' sale price
    pickFrom("customerid", u"companyid", projectsCustomer);
    const auto addFridge = [&](double price) {
        h.drivers.push_back(tickGoods({"G1"}));
        trigger(f.get(), "N1");
        ASSERT_EQ(rows.rowCount(), 1);
        ASSERT_EQ(rows.value(0, u"oldprice").toDouble(), price);
    };
    const struct {
        const char *how;
        qint64 department;
        std::function<void()> choose;
    } ways[] = {
        {"the chooser", shopFloor,
         [&] {
             dialogs.chosen = {{"companyid", QString::number(customer)},
                               {"name", "王五"},
                               {"sprice", "2"},
                               {"by_departmentid", QString::number(shopFloor)},
                               {"by_department", "门市部"}};
             h.drivers.push_back([](QDialog *) { return int(QDialog::Accepted); });
             QTest::mouseClick(f->findChild<QLabel *>("Panel_HintCustomer"), Qt::LeftButton);
         }},
        {"the member card", projects,
         [&] {
             f->setValue("by_membercode", "VIP8");
             leave(*f, "by_membercode");
             ASSERT_EQ(f->picker("customerid")->chosenId(), member);
         }},
        {"the temporary customer", shopFloor, [&] { press(f.get(), "RadioButton2"); }},
    };
    for (const auto &w : ways) {
        SCOPED_TRACE(w.how);
        while (rows.rowCount() > 0)
            rows.deleteRow(0);
        f->setChosen("salesmanid", salesman, "郑九");
        addFridge(f->value("departmentid").toLongLong() == shopFloor ? 1500 : 2000);
        if (HasFatalFailure())
            return;
        w.choose();
        ASSERT_EQ(f->value("departmentid").toLongLong(), w.department);
        EXPECT_EQ(rows.rowCount(), 0) << "a row kept the price of the department it was taken for";
    }
}

// 引用销售合同 through the office area's real contract picker: every goods of the chosen
// contract comes at its price, one each, naming the contract itself (not its row) as
// its source, and the save keeps that.
TEST_P(SaleForms, AContractIsQuotedThroughTheRealContractPicker)
{
    server->exec("update xt_accountset set saleoutpricelimit=0, saleshop=0");
    sessionSettings().saleshop = false;
    sessionSettings().salerate = 0;
    const ClockStandsStill clock(QDate(2024, 6, 3));
    const qint64 customer =
        add("insert into aa_company (tablecode, name, customer) values ('C9', '王五', 1)", {}, "companyid");
    const qint64 wh = store("一仓");
    const qint64 salesman =
        add("insert into aa_staff (tablecode, name, salesman) values ('S6', '郑九', 1)", {}, "staffid");
    const auto contract = [&](const QString &code, int state) {
        return add("insert into oa_draftcontract (billcode, billdate, billtype, billstate, customerid, linkman, "
                   "startdate, enddate) values (?, '2024-06-03 09:00:00', 0, ?, ?, '王', '2000-01-01', '2999-12-31')",
                   {code, state, customer}, "draftcontractid");
    };
    // In force whatever the day (the server judges it by its own clock). A contract not
    // approved and goods of no interest first, so that contract, row and
    // goods keys differ.
    const qint64 draft = contract("HT0", 0);
    for (int i = 0; i < 3; ++i)
        add("insert into oa_draftcontractdetail (draftcontractid, newprice) values (?, 1)", {draft},
            "draftcontractdetailid");
    for (const char *code : {"G0", "G00", "G000", "G0000"})
        add("insert into aa_goods (tablecode, name) values (?, '旧机')", {QString::fromLatin1(code)}, "goodsid");
    const qint64 fridge = add("insert into aa_goods (tablecode, name) values ('G1', '冰箱')", {}, "goodsid");
    const qint64 id = contract("HT1", 1);
    const qint64 line = add("insert into oa_draftcontractdetail (draftcontractid, goodsid, newprice) values (?, ?, "
                            "1800)",
                            {id, fridge}, "draftcontractdetailid");
    ASSERT_NE(line, id);
    ASSERT_NE(fridge, id);

    // A rural sale: the contract's row bears its goods' subsidy as the save reckons it.
    server->exec("update aa_goods set highsubsidy = 100 where goodsid = ?", {fridge});
    auto f = bill("TForm_SS_Sale1");
    ASSERT_TRUE(f);
    qobject_cast<QComboBox *>(f->control("saletype"))->setCurrentIndex(1);
    QStringList offered;
    h.drivers.push_back([&](QDialog *d) {
        d->show();
        QApplication::processEvents();
        auto *contracts = d->findChild<RowSet *>("ClientDataSet1");
        for (int r = 0; contracts && r < contracts->rowCount(); ++r)
            offered << contracts->value(r, u"billcode").toString();
        if (!contracts || !contracts->locate(u"draftcontractid", id))
            return int(QDialog::Rejected);
        QApplication::processEvents();
        press(d, "SpeedButton8");
        return d->result();
    });
    trigger(f.get(), "N6");
    EXPECT_TRUE(h.drivers.empty()) << "the real picker was opened";
    EXPECT_EQ(offered, QStringList{"HT1"}) << "approved sales contracts in force only";
    EXPECT_EQ(f->picker("customerid")->chosenId(), customer);
    EXPECT_EQ(value(*f, "linkman"), "王");
    RowSet &rows = f->detail().rows();
    ASSERT_EQ(rows.rowCount(), 1) << h.texts().join('|').toStdString();
    EXPECT_EQ(rows.value(0, u"goodsid").toLongLong(), fridge);
    EXPECT_EQ(rows.value(0, u"referbilltype").toInt(), 5);
    EXPECT_EQ(rows.value(0, u"referbillid").toLongLong(), id);
    EXPECT_EQ(rows.value(0, u"by_referbillcode").toString(), "HT1");
    EXPECT_DOUBLE_EQ(rows.value(0, u"qty").toDouble(), 1);
    EXPECT_DOUBLE_EQ(rows.value(0, u"newprice").toDouble(), 1800);
    EXPECT_DOUBLE_EQ(rows.value(0, u"subsidy").toDouble(), 100);

    f->setChosen("salesmanid", salesman, "郑九");
    rows.setValue(0, u"storeid", wh);
    rows.setValue(0, u"by_goodsstore", "一仓");
    ASSERT_TRUE(f->postRow(0));
    const bool saved = f->save(false);
    EXPECT_TRUE(saved) << h.texts().join('|').toStdString();
    EXPECT_EQ(count("select count(*) from ss_saledetail where referbilltype = 5 and referbillid = ? and goodsid = ? "
                    "and qty = 1 and newprice = 1800 and subsidy = 100",
                    {id, fridge}),
              1);
}

// 我的配置列 on the rows grid: a column hidden on the entry form stays hidden on the
// edit form of the same kind (one layout under the entry form's title), not on the
// other kind's forms.
TEST_P(SaleForms, OwnColumnsAreSharedByTheEntryAndEditFormOfAKind)
{
    const qint64 id = add("insert into ss_sale (billcode, billdate, billtype, saletype, typeflag, customerid) "
                          "values ('XS3', '2013-11-20 00:00:00', 0, 0, 0, 1)",
                          {}, "saleid");
    auto hidden = [](frames::BillForm &f) {
        DataGrid *grid = f.detail().grid();
        return !grid->isColumnVisible(grid->findColumn("by_goodscolor"));
    };
    auto f = bill("TForm_SS_Sale1");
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
    EXPECT_TRUE(hidden(*bill("TForm_SS_Sale1_Edit1", frames::billArguments({.id = id}))));
    EXPECT_TRUE(hidden(*bill("TForm_SS_Sale1")));
    EXPECT_FALSE(hidden(*bill("TForm_SS_Sale2")));
}

// The 客户名称 and 地址 panels act as links (bold under the mouse), except the customer
// panel of the retail edit form; 地址 takes the address picker's text.
TEST_P(SaleForms, LinkPanelsAndTheAddressPicker)
{
    bool confirmed = true;
    FormRegistry::registerForm("TForm_AA_Adr_Select1", [&confirmed](const FormRequest &, QWidget *owner) {
        auto *d = new QDialog(owner);
        d->setProperty("confirmed", confirmed);
        d->setProperty("addressText", "广州市天河区");
        return d;
    });
    const auto unregister = qScopeGuard([] { FormRegistry::unregisterForm("TForm_AA_Adr_Select1"); });
    const qint64 id = add("insert into ss_sale (billcode, billdate, billtype, saletype, typeflag, customerid) "
                          "values ('XS4', '2013-11-20 00:00:00', 0, 0, 0, 1)",
                          {}, "saleid");
    auto boldUnderTheMouse = [](QWidget *panel) {
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(panel, &enter);
        const bool bold = panel->font().bold();
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(panel, &leave);
        EXPECT_FALSE(panel->font().bold()) << "regular again when the mouse leaves";
        return bold;
    };
    auto f = bill("TForm_SS_Sale1");
    auto *customer = f->findChild<QLabel *>("Panel_HintCustomer");
    auto *adr = f->findChild<QLabel *>("Panel_HintAdr");
    ASSERT_TRUE(customer && adr);
    EXPECT_EQ(customer->text(), "客户名称");
    EXPECT_TRUE(boldUnderTheMouse(customer));
    EXPECT_TRUE(boldUnderTheMouse(adr));
    // Each hint control shows its own tip when the mouse enters it.
    for (const auto &[control, tip] : {std::pair<QWidget *, QString>{customer, "点击查询详细客户资料"},
                                       {adr, "点击选择详细地址"},
                                       {f->findChild<QAbstractButton *>("newBillButton"), "产生新的单据编号"},
                                       {f->findChild<QAbstractButton *>("saveButton"), "保存当前单据信息"},
                                       {f->findChild<QAbstractButton *>("auditButton"), "审核当前单据信息"},
                                       {f->findChild<QAbstractButton *>("closeButton"), "退出当前功能模块"}}) {
        ASSERT_TRUE(control) << tip.toStdString();
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(control, &enter);
        ASSERT_TRUE(CurrentBalloonTip()) << tip.toStdString();
        EXPECT_EQ(CurrentBalloonTip()->text(), tip);
        EXPECT_EQ(CurrentBalloonTip()->control(), control);
    }
    DestroyCurrentBalloonTip();
    auto accept = [](QDialog *) { return int(QDialog::Accepted); };
    h.drivers.push_back(accept);
    QTest::mouseClick(adr, Qt::LeftButton);
    EXPECT_EQ(value(*f, "adr"), "广州市天河区");
    confirmed = false;
    f->setValue("adr", "东街");
    h.drivers.push_back(accept);
    QTest::mouseClick(adr, Qt::LeftButton);
    EXPECT_EQ(value(*f, "adr"), "东街") << "not confirmed: the address stays";

    auto edit = bill("TForm_SS_Sale1_Edit1", frames::billArguments({.id = id}));
    EXPECT_FALSE(boldUnderTheMouse(edit->findChild<QLabel *>("Panel_HintCustomer")));
    EXPECT_TRUE(boldUnderTheMouse(bill("TForm_SS_Sale2_Edit1", frames::billArguments({.id = id}))
                                      ->findChild<QLabel *>("Panel_HintCustomer")));
}

// A bill only looked at, or audited, keeps its rows, customer and address: 新增明细 (its
// key and its button), 客户名称 and 地址 open nothing, the quotes and 正式客户/临时客户
// are shut.
TEST_P(SaleForms, ABillOnlyLookedAtOrAuditedTakesNoGoodsCustomerOrAddress)
{
    FormRegistry::registerForm("TForm_AA_Adr_Select1", [](const FormRequest &, QWidget *owner) {
        auto *d = new QDialog(owner);
        d->setProperty("confirmed", true);
        d->setProperty("addressText", "广州市天河区");
        return d;
    });
    const auto unregister = qScopeGuard([] { FormRegistry::unregisterForm("TForm_AA_Adr_Select1"); });
    const qint64 customer =
        add("insert into aa_company (tablecode, name, customer) values ('C1', '王五', 1)", {}, "companyid");
    add("insert into aa_goods (tablecode, name, sprice) values ('G1', '冰箱', 2000)", {}, "goodsid");
    const auto sale = [&](const char *code, int state) {
        return add("insert into ss_sale (billcode, billdate, billtype, saletype, typeflag, customerid, adr, billstate) "
                   "values (?, '2013-11-20 00:00:00', 0, 0, 0, ?, '东街', ?)",
                   {QString::fromLatin1(code), customer, state}, "saleid");
    };
    const qint64 pending = sale("XS1", 0), audited = sale("XS2", 1);
    const struct {
        const char *formClass;
        qint64 id;
        bool viewOnly;
    } cases[] = {
        {"TForm_SS_Sale1_Edit1", pending, true},
        {"TForm_SS_Sale1_Edit1", audited, false},
        {"TForm_SS_Sale2_Edit1", pending, true},
        {"TForm_SS_Sale2_Edit1", audited, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.formClass) + (c.viewOnly ? " view-only" : " audited"));
        auto f = bill(c.formClass, frames::billArguments({.id = c.id, .viewOnly = c.viewOnly}));
        ASSERT_TRUE(f);
        ASSERT_FALSE(f->loadFailed());
        h.clear();
        h.drivers.push_back(tickGoods({"G1"}));
        trigger(f.get(), "N1");
        h.drivers.push_back(tickGoods({"G1"}));
        f->findChild<QAbstractButton *>("SpeedButton1")->click();
        h.drivers.clear();
        QTest::mouseClick(f->findChild<QLabel *>("Panel_HintCustomer"), Qt::LeftButton);
        QTest::mouseClick(f->findChild<QLabel *>("Panel_HintAdr"), Qt::LeftButton);
        EXPECT_TRUE(h.dialogsRun.isEmpty()) << h.dialogsRun.join(",").toStdString();
        EXPECT_EQ(f->detail().rows().rowCount(), 0);
        EXPECT_EQ(f->picker("customerid")->chosenId(), customer);
        EXPECT_EQ(value(*f, "adr"), "东街");
        for (const char *quote : {"MenuItem1", "MenuItem2", "N6"})
            EXPECT_FALSE(enabled(f.get(), quote)) << quote;
        for (const char *radio : {"RadioButton1", "RadioButton2"})
            if (auto *b = f->findChild<QRadioButton *>(radio))
                EXPECT_FALSE(b->isEnabled()) << radio;
    }
}

// A deleted row takes its amounts with it: 优惠金额 is the rest's sum and the retail
// bill's 应结金额 what the rest leave; the last row gone, 应结金额 shows 0 and 优惠金额
// keeps its last value. A retail bill so changed is not refused for its 优惠金额.
TEST_P(SaleForms, DeletedRowsTakeTheirAmountsWithThem)
{
    const qint64 customer =
        add("insert into aa_company (tablecode, name, customer) values ('C6', '周九', 1)", {}, "companyid");
    for (const char *form : {"TForm_SS_Sale1", "TForm_SS_Sale2"}) {
        SCOPED_TRACE(form);
        const bool retail = QLatin1String(form) == QLatin1String("TForm_SS_Sale1");
        auto f = bill(QString::fromLatin1(form));
        ASSERT_TRUE(f);
        row(*f, 100, 5);
        row(*f, 50, 3);
        ASSERT_EQ(value(*f, "discamount"), "8");
        RowSet &rows = f->detail().rows();
        auto *total = f->findChild<QLabel *>("LBTotal");
        ASSERT_EQ(total != nullptr, retail);
        rows.setCurrentRow(0);
        h.answers.push_back(QMessageBox::Yes);
        f->detail().findChild<QAction *>("deleteRow")->trigger();
        ASSERT_EQ(rows.rowCount(), 1);
        EXPECT_EQ(value(*f, "discamount"), "3");
        if (retail) {
            EXPECT_EQ(total->text(), "应结金额：47");
            f->setChosen("customerid", customer, "周九");
            ScriptedCalls calls(*session);
            calls.refuse(AA_EditBill, "单据已被其他人修改！");
            h.shown.clear();
            EXPECT_FALSE(f->save(false));
            EXPECT_EQ(h.texts(), QStringList{"单据已被其他人修改！"}) << "the save reached the server";
        }
        h.answers.push_back(QMessageBox::Yes);
        f->detail().findChild<QAction *>("deleteAllRows")->trigger();
        ASSERT_EQ(rows.rowCount(), 0);
        EXPECT_EQ(value(*f, "discamount"), "3");
        if (retail)
            EXPECT_EQ(total->text(), "应结金额：0");
    }
}

// A cell opened in the rows with its text typed: the editor, or null when none opened.
QWidget *typeInCell(DataGrid *grid, int row, const char *field, const QString &text)
{
    QTableView *view = grid->view();
    const QModelIndex at = view->model()->index(row, grid->findColumn(QString::fromLatin1(field)));
    view->setCurrentIndex(at);
    view->edit(at);
    QWidget *editor = QApplication::focusWidget();
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (!line && editor)
        line = editor->findChild<QLineEdit *>();
    if (!line)
        return nullptr;
    line->selectAll();
    line->insert(text);
    return editor;
}

// A clerk types the rows: every cell left (Enter on to the next cell, another cell
// clicked, a header box) posts the row, so its amounts, the footer and the amount due
// follow each cell; Esc in a cell drops what was typed there and keeps the bill; Enter
// past the last cell and Insert start no row; closing asks nothing.
TEST_P(SaleForms, EveryCellLeftPostsTheRowAndTheTotalsFollow)
{
    sessionSettings().salerate = 0;
    const qint64 wh = store("一仓");
    const qint64 goods =
        add("insert into aa_goods (tablecode, name, sprice) values ('K9', '空调', 100)", {}, "goodsid");
    for (const char *form : {"TForm_SS_Sale1", "TForm_SS_Sale2"}) {
        SCOPED_TRACE(form);
        const bool retail = QLatin1String(form) == QLatin1String("TForm_SS_Sale1");
        auto f = bill(QString::fromLatin1(form));
        ASSERT_TRUE(f);
        QApplication::setActiveWindow(f.get());
        RowSet &rows = f->detail().rows();
        const int r = rows.appendRow();
        for (const auto &[field, v] : std::initializer_list<std::pair<const char16_t *, QVariant>>{
                 {u"goodsid", goods}, {u"storeid", wh}, {u"qty", 1}, {u"oldprice", 100}, {u"disc", 1}, {u"taxrate", 0}})
            rows.setValue(r, field, v);
        ASSERT_TRUE(f->postRow(r));
        DataGrid *grid = f->detail().grid();
        QTableView *view = grid->view();
        auto *total = f->findChild<QLabel *>("LBTotal");
        const auto totalsAre = [&](double amount) {
            EXPECT_EQ(rows.value(0, u"amount").toDouble(), amount);
            EXPECT_EQ(grid->footerText(grid->findColumn("amount")).toDouble(), amount);
            if (retail)
                EXPECT_EQ(total->text(), "应结金额：" + QString::number(amount));
        };
        view->setFocus();
        const int said = h.shown.size();

        QWidget *editor = typeInCell(grid, 0, "qty", "3");
        ASSERT_TRUE(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->currentIndex().column() != grid->findColumn("qty"); }, 10000));
        EXPECT_EQ(view->currentIndex().column(), grid->findColumn("oldprice")) << "Enter goes on to the next cell";
        totalsAre(300);

        editor = typeInCell(grid, 0, "disc", "0.9");
        ASSERT_TRUE(editor);
        view->setCurrentIndex(view->model()->index(0, grid->findColumn("remark"))); // another cell clicked
        EXPECT_EQ(rows.value(0, u"newprice").toDouble(), 90);
        totalsAre(270);

        editor = typeInCell(grid, 0, "qty", "2");
        ASSERT_TRUE(editor);
        f->control("remark")->setFocus(); // on to a header box
        EXPECT_EQ(rows.value(0, u"qty").toDouble(), 2);
        totalsAre(180);

        editor = typeInCell(grid, 0, "qty", "7");
        ASSERT_TRUE(editor);
        QTest::keyClick(editor, Qt::Key_Escape);
        EXPECT_TRUE(f->isVisible()) << "Esc in a cell closed the bill";
        EXPECT_EQ(rows.value(0, u"qty").toDouble(), 2);
        totalsAre(180);

        view->setFocus();
        view->setCurrentIndex(view->model()->index(0, grid->visibleColumns().last()));
        QTest::keyClick(view, Qt::Key_Return);
        QTest::keyClick(view, Qt::Key_Insert);
        EXPECT_EQ(rows.rowCount(), 1) << "the rows come from the goods chooser only";
        EXPECT_EQ(h.shown.size(), said) << h.texts().join('|').toStdString();

        f->close();
        EXPECT_FALSE(f->isVisible());
        EXPECT_EQ(h.shown.size(), said) << "closing an entry form asks nothing";
    }
}

// Quantities are kept to 2 places: a quantity of the barcode panel with more is rounded
// half up at the post, and the row's amounts follow the quantity the bill keeps, so that
// the form shows what the server saves.
TEST_P(SaleForms, AScannedQuantityIsKeptToTwoPlacesAndTheAmountsFollowIt)
{
    sessionSettings().showbarcode = true;
    sessionSettings().salerate = 0.17;
    const qint64 customer =
        add("insert into aa_company (tablecode, name, customer) values ('C6', '周九', 1)", {}, "companyid");
    const qint64 salesman =
        add("insert into aa_staff (tablecode, name, salesman) values ('S8', '钱七', 1)", {}, "staffid");
    add("insert into aa_goods (tablecode, name, barcode, sprice) values ('K9', '空调', '690123', 33.34)", {},
        "goodsid");
    const qint64 wh = store("一仓");
    for (const char *form : {"TForm_SS_Sale1", "TForm_SS_Sale2"}) {
        SCOPED_TRACE(form);
        auto f = bill(QString::fromLatin1(form));
        ASSERT_TRUE(f);
        f->setChosen("customerid", customer, "周九");
        f->setChosen("salesmanid", salesman, "钱七");
        f->setValue("disc", "0.95");
        auto *panel = f->findChild<QWidget *>("Form_AA_Barcode_Input1");
        ASSERT_TRUE(panel);
        auto *code = panel->findChild<QLineEdit *>("Edit_Barcode");
        auto *qty = panel->findChild<QLineEdit *>("Edit_Qty");
        ASSERT_TRUE(code && qty);
        qty->setText("1.005");
        code->setText("690123");
        QTest::keyClick(code, Qt::Key_Return);
        RowSet &rows = f->detail().rows();
        ASSERT_EQ(rows.rowCount(), 1) << h.texts().join('|').toStdString();
        // 33.34 × 0.95 = 31.673; 1.01 × 31.673 = 31.9897, tax 5.4382, total 37.4279.
        EXPECT_DOUBLE_EQ(rows.value(0, u"qty").toDouble(), 1.01);
        EXPECT_DOUBLE_EQ(rows.value(0, u"newprice").toDouble(), 31.673);
        EXPECT_DOUBLE_EQ(rows.value(0, u"amount").toDouble(), 31.9897);
        EXPECT_DOUBLE_EQ(rows.value(0, u"taxamount").toDouble(), 5.4382);
        EXPECT_DOUBLE_EQ(rows.value(0, u"goodsamount").toDouble(), 37.4279);
        rows.setValue(0, u"storeid", wh);
        h.clear();
        ASSERT_TRUE(f->save(false)) << h.texts().join('|').toStdString();
        EXPECT_EQ(count("select count(*) from ss_saledetail where qty = 1.01 and goodsamount = 37.4279"), 1)
            << "the server saves what the form showed";
        server->exec("delete from ss_saledetail");
    }
}

// A row's 优惠金额 is kept to 4 places and its 兑换积分 to 2, rounded half away from zero
// at the post, as the bill saves them: three rows of 0.33333 off each showed 0.99999 as
// the bill's 优惠金额, while the server saves each row's as 0.3333 and refused the retail
// bill, whose 优惠金额 must be the sum of its rows'.
TEST_P(SaleForms, RowDiscountsAndPointsAreKeptToThePlacesTheBillSaves)
{
    sessionSettings().salerate = 0;
    const qint64 customer =
        add("insert into aa_company (tablecode, name, customer) values ('C6', '周九', 1)", {}, "companyid");
    const qint64 goods =
        add("insert into aa_goods (tablecode, name, sprice) values ('K9', '空调', 100)", {}, "goodsid");
    const qint64 wh = store("一仓");
    struct Case {
        const char *discount, *points; // typed in each of the three rows
        double discountKept, pointsKept;
        const char *billDiscount; // 优惠金额 of the bill
    };
    const Case cases[] = {
        {"0.33333", "0.005", 0.3333, 0.01, "0.9999"},
        {"0.33335", "1.234", 0.3334, 1.23, "1.0002"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.discount);
        auto f = bill("TForm_SS_Sale1");
        ASSERT_TRUE(f);
        f->setChosen("customerid", customer, "周九");
        RowSet &rows = f->detail().rows();
        for (int i = 0; i < 3; ++i) {
            const int r = rows.appendRow();
            for (const auto &[field, v] : std::initializer_list<std::pair<const char16_t *, QVariant>>{
                     {u"goodsid", goods},
                     {u"storeid", wh},
                     {u"qty", 1},
                     {u"oldprice", 100},
                     {u"disc", 1},
                     {u"taxrate", 0},
                     {u"discamount", QString::fromLatin1(c.discount)},
                     {u"integral", QString::fromLatin1(c.points)}})
                rows.setValue(r, field, v);
            ASSERT_TRUE(f->postRow(r));
            EXPECT_DOUBLE_EQ(rows.value(r, u"discamount").toDouble(), c.discountKept);
            EXPECT_DOUBLE_EQ(rows.value(r, u"integral").toDouble(), c.pointsKept);
        }
        EXPECT_EQ(value(*f, "discamount"), QString::fromLatin1(c.billDiscount));
        h.clear();
        ASSERT_TRUE(f->save(false)) << h.texts().join('|').toStdString();
        EXPECT_EQ(count(QStringLiteral("select count(*) from ss_sale where discamount = %1")
                            .arg(QString::fromLatin1(c.billDiscount))),
                  1)
            << "the server saves the sum the form showed";
        server->exec("delete from ss_saledetail");
        server->exec("delete from ss_sale");
    }
}

} // namespace

VENDREL_LIVE_BACKENDS(SaleForms);
