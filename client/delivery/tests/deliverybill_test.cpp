// SPDX-License-Identifier: GPL-3.0-or-later
// The delivery order forms: their decisions without widgets (the save's checks, 物流代收,
// the quote menu), and 配送登记 and 修改单据 headless through a real server on both
// backends: the new bill, the customer kinds, the goods rows and their merge rule, the
// bill type switch, quoting sale and purchase bills, the incoming call, the save and
// the audit with the vehicle, the print count, and the editor's changed fields, also
// as the dispatch desk opens it.
#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/rowset.h"
#include "client/delivery/deliverybill.h"
#include "client/frames/billform.h"
#include "client/frames/cellbuttons.h"
#include "client/frames/detailgrid.h"
#include "client/frames/pagedlist.h"
#include "client/frames/pickers.h"
#include "client/frames/querydesk.h"
#include "client/frames/tests/frametest.h"
#include "client/main/formregistry.h"
#include "client/main/sessionsettings.h"
#include "client/service/steps/tests/printfolder.h"
#include "common/billversion.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFocusEvent>
#include <QScopeGuard>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QtTest/QTest>

using namespace vendrel;
using namespace vendrel::client;
using namespace vendrel::client::delivery;
using namespace frametest;

namespace {

// Each case starts from texts that pass and breaks one thing, so a refusal can only come from that
// change. The refusal text and the field to focus are checked together, because a form showing the
// right message at the wrong box would otherwise go unnoticed.
TEST(DeliveryDecisions, SaveChecksInTheirOrder)
{
    // One row of the table: what is changed in the passing texts, the other inputs of the check,
    // and the two answers expected. An empty refusal means the bill may be sent.
    struct Case {
        const char *name;
        std::function<void(RegistrationTexts &)> change;
        qint64 customer;
        bool saleQuoted;
        int rows;
        QString refusal, field;
    };
    // Leaves the passing texts as they are, for the cases that turn on the customer, the quoted
    // row or the number of rows.
    auto none = [](RegistrationTexts &) {};
    // The first case passes with customer 0: a missing customer is refused only together with a
    // sale-quoted row, which the fifth and sixth cases show from both sides. The purchase date is
    // a plain date, so 2026-03-01 10:00:00 is refused although it is a valid time.
    const Case cases[] = {
        {"a complete bill", none, 0, false, 1, "", ""},
        {"no registration time", [](RegistrationTexts &t) { t.billdate.clear(); }, 5, false, 1, "登记时间不能为空！",
         "billdate"},
        {"a registration time that is no time", [](RegistrationTexts &t) { t.billdate = "明天"; }, 5, false, 1,
         "登记时间格式不正确！", "billdate"},
        {"a purchase date with a time", [](RegistrationTexts &t) { t.buydate = "2026-03-01 10:00:00"; }, 5, false, 1,
         "购买日期格式不正确！", "buydate"},
        {"no customer and a sale-quoted row", none, 0, true, 1, "客户名称不能为空，请重新选择！", "customerid"},
        {"a customer and a sale-quoted row", none, 5, true, 1, "", ""},
        {"no rows", none, 5, false, 0, "明细不能为空，请新增！", "detail"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so a cleared or broken time does not reach the next one. The
        // delivery and order times stay empty throughout, and the passing cases show that an empty
        // one is accepted.
        RegistrationTexts t;
        t.billdate = "2026-03-01 09:30:00";
        t.buydate = "2026-02-27";
        c.change(t);
        // Starts empty, so a passing case also proves that no field was named.
        QString field;
        EXPECT_EQ(saveRefusal(t, c.customer, c.saleQuoted, c.rows, &field), c.refusal);
        EXPECT_EQ(field, c.field);
    }
}

// Covers the decisions that have no order of checks: what stays in the amount box, which sources
// belong to which bill type, how the car number enters a condition, and the note number.
TEST(DeliveryDecisions, TypedAmountsQuoteMenuAndVehicleCondition)
{
    // What cannot be read as one finite, non-negative number becomes 0. The less obvious cases are
    // nan and inf, which number parsers commonly accept as words, and 12元, which is not cut down
    // to 12. Outer blanks, the grouping comma and full-width digits are cleaned up first, so 1,200
    // gives 1200.
    for (const auto &[typed, kept] :
         {std::pair{"abc", "0"}, std::pair{"-5", "0"}, std::pair{"", "0"}, std::pair{"12.5", "12.5"},
          std::pair{"0", "0"}, std::pair{"nan", "0"}, std::pair{"inf", "0"}, std::pair{" 7 ", "7"},
          std::pair{"1,200", "1200"}, std::pair{"１２．５", "12.5"}, std::pair{"12元", "0"}})
        EXPECT_EQ(sanitisedReplaceAmount(typed), kept) << typed;
    // Splits the sources by bill type while keeping their sequence, so the two comparisons below
    // pin the menu order as well as the membership.
    QStringList deliver, fetch;
    for (const QuoteSource &q : quoteSources())
        (q.billType == 0 ? deliver : fetch) << q.caption;
    EXPECT_EQ(deliver, (QStringList{"引用销售出库单", "引用采购退货单", "引用工程出库单"}));
    EXPECT_EQ(fetch, (QStringList{"引用销售退货单", "引用采购入库单"}));
    // The quote inside the number is doubled, so 粤A'1 stays one SQL literal instead of ending it
    // early. The leading blank belongs to the expected text.
    EXPECT_EQ(vehicleCondition("粤A'1"), " a.carno='粤A''1'");
    EXPECT_EQ(deliveryNote(0), 700);
    EXPECT_EQ(deliveryNote(1), 701);
}

// A stand-in chooser of another area: it answers as the real one does, with its rows
// as ClientDataSet1 (and ClientDataSet2) and its confirmation property. The real one,
// where it is linked, is put back.
struct StandIn {
    StandIn(const QString &formClass, const char *property)
        : m_class(formClass), m_real(FormRegistry::find(QString(), formClass))
    {
        FormRegistry::registerForm(formClass, [this, property](const FormRequest &r, QWidget *owner) {
            args = r.args;
            ++opened;
            auto *d = new QDialog(owner);
            // Both row sets are made even when one has no rows, so code looking up ClientDataSet2
            // by name finds an empty set rather than none.
            for (int i = 0; i < 2; ++i) {
                const QVector<QVariantMap> &rows = i == 0 ? head : lines;
                auto *set = new RowSet(d);
                set->setObjectName(i == 0 ? "ClientDataSet1" : "ClientDataSet2");
                QVector<FieldDesc> fields;
                // The columns come from the first row alone: a string value makes a String field,
                // anything else a Float field. That is why the tests give keys as doubles, and why
                // later rows need the same columns as the first.
                if (!rows.isEmpty())
                    for (auto it = rows.first().cbegin(); it != rows.first().cend(); ++it)
                        fields << FieldDesc{.name = it.key(), .type = it.value().typeId() == QMetaType::QString
                                                                            ? FieldType::String
                                                                            : FieldType::Float};
                set->setFields(fields);
                for (const QVariantMap &row : rows) {
                    const int n = set->appendRow();
                    for (auto it = row.cbegin(); it != row.cend(); ++it)
                        set->setValue(n, it.key(), it.value());
                }
                // With rows present the first becomes current, as if the user stood on it.
                if (!rows.isEmpty())
                    set->setCurrentRow(0);
            }
            // The name of the confirmation property varies between choosers (picked, confirmed,
            // Confirmed), so it is passed to the constructor. The value is set when the dialog is
            // made, before it is run.
            d->setProperty(property, confirm);
            // Left out for an empty head or when the flag is off, so that a form under test can
            // also be shown a chooser that offers nothing but its row sets.
            if (!head.isEmpty() && chosenRow)
                d->setProperty("chosenRow", head.first());
            return d;
        });
    }
    // Runs at the end of the test's scope, also after a failed assertion. Without it the registry
    // would keep a factory pointing at a destroyed object.
    ~StandIn()
    {
        if (m_real)
            FormRegistry::registerForm(m_class, m_real);
        else
            FormRegistry::unregisterForm(m_class);
    }
    QString m_class;
    FormFactory m_real;
    // The rows offered as ClientDataSet1 and ClientDataSet2. They are read at each opening, so
    // changes made between two openings take effect.
    QVector<QVariantMap> head, lines;
    // False plays a chooser left without OK, with its rows still in place.
    bool confirm = true;
    bool chosenRow = true; // a paged list in pick mode answers its current row only
    // The arguments of the latest opening; an earlier opening's are overwritten.
    QVariantMap args;
    // Counts openings, so a test can also prove that the chooser was not asked for.
    int opened = 0;
};

// The shared ground of the form tests: a few known records in a fresh area, and helpers that drive
// the forms by the names of their controls and commands. Each test runs once per backend.
class DeliveryForms : public AreaFormTest {
protected:
    void SetUp() override
    {
        AreaFormTest::SetUp();
        // Tests change the session settings, which are shared by the whole process; this copy is
        // put back in TearDown so that a changed setting does not reach the next test.
        saved = sessionSettings();
        customer = add("insert into aa_company (tablecode, name, customer, linkman, phone, adr) values "
                       "('C1', '王五', 1, '王', '8801', '东街')",
                       {}, "companyid");
        mainStore = store("主仓");
        otherStore = store("二仓");
        goods = add("insert into aa_goods (tablecode, name, costprice) values ('G1', '空调', 100)", {}, "goodsid");
        // Company 1 is the temporary customer. Its contact texts are set to values found nowhere
        // else here, so a test can tell that they were really read from this record.
        server->exec("update aa_company set name='临时客户', linkman='散客', phone='100', adr='门店' where companyid=1");
    }
    void TearDown() override
    {
        sessionSettings() = saved;
        AreaFormTest::TearDown();
    }
    std::unique_ptr<frames::BillForm> registration() { return open<frames::BillForm>("TForm_EX_Reg"); }
    // An order of 王五's for one goods of the main store, registered through 配送登记 with
    // that contact (and delivery time, when given): its id (0 when the save was not taken).
    qint64 registered(const QString &linkman = QStringLiteral("王"), const QString &deliverytime = {})
    {
        // Goes through the real form and its save rather than an insert, so the order carries what
        // the save puts into it.
        auto f = registration();
        f->setChosen("customerid", customer, "王五");
        f->setValue("linkman", linkman);
        if (!deliverytime.isEmpty())
            f->setValue("deliverytime", deliverytime);
        pickGoods(*f, mainStore, "主仓");
        trigger(f.get(), "save");
        // A fatal assertion cannot be used in a function that returns a value, so the failure is
        // recorded and 0 returned; callers that need the order assert that the id is above 0.
        if (h.last() != frames::kBillSaved) {
            ADD_FAILURE() << "the order was not saved: " << h.last().toStdString();
            return 0;
        }
        // Takes the highest key as the order just saved, which holds as long as nothing else saves
        // an order in between.
        return server->scalar("select max(expressid) from ex_express").toLongLong();
    }
    // The goods chooser's row of the goods in a store.
    static QVariantMap goodsRow(qint64 goods, qint64 store, const QString &storeName)
    {
        return {{"selectflag", 1.0},          {"goodsid", double(goods)}, {"storeid", double(store)},
                {"by_goodsstore", storeName}, {"tablecode", "G1"},        {"name", "空调"},
                {"goodsmodal", "KF-1"},       {"by_goodsunit", "台"}};
    }
    void pickGoods(frames::BillForm &f, qint64 store, const QString &storeName)
    {
        StandIn chooser("TForm_AA_GoodsItem_Select1", "picked");
        chooser.head = {goodsRow(goods, store, storeName)};
        press(&f, "SpeedButton1");
        // Pins the argument the form hands to the chooser on every pick made through this helper.
        EXPECT_EQ(chooser.args.value("goodsFilter").toInt(), 0);
    }
    // An audited sale bill (0 out, 1 return) with one row to deliver of five.
    std::pair<qint64, qint64> sale(int billType, const QString &code, const QString &remark)
    {
        // Writes the bill straight into the tables in state 1, audited, so a test needs no sale
        // form. The second id of the returned pair is the detail row's; that one, not the bill's,
        // is what a delivery row stores as its source.
        const qint64 id = add("insert into ss_sale (billcode, billtype, billstate, customerid, remark, linkman) values "
                              "(?, ?, 1, ?, ?, '王')",
                              {code, billType, customer, remark}, "saleid");
        // Five sold and two already on delivery orders leave 5 - 2 = 3 open, the quantity a quote
        // is expected to bring in.
        const qint64 row = add("insert into ss_saledetail (saleid, goodsid, storeid, qty, deliver, expressqty) values "
                               "(?, ?, ?, 5, 1, 2)",
                               {id, goods, mainStore}, "saledetailid");
        return {id, row};
    }
    void standInSale(StandIn &picker, const QString &code, qint64 customerId, const QString &remark, qint64 row)
    {
        // The header carries more than one bill type takes over: customer, contact, invoice
        // number, arrears and date. Shop, department and salesman are 0 here, and a test that
        // needs one overwrites it. Customer keys below 2 get the temporary customer's name.
        picker.head = {{{"billcode", code},
                        {"customerid", double(customerId)},
                        {"by_customer", customerId < 2 ? "临时客户" : "王五"},
                        {"linkman", "王"},
                        {"phone", "8801"},
                        {"adr", "东街"},
                        {"invoiceno", "FP1"},
                        {"by_balance", 12.5},
                        {"shopid", 0.0},
                        {"by_shop", ""},
                        {"departmentid", 0.0},
                        {"by_department", ""},
                        {"salesmanid", 0.0},
                        {"by_salesman", ""},
                        {"remark", remark},
                        {"billdate", "2026-02-27 10:00:00"}}};
        // One ticked line whose saledetailid is the real row's key, so that a later save can be
        // counted on its source. The quantities repeat those of the database row, again leaving 3
        // open.
        picker.lines = {{{"saledetailid", double(row)},
                         {"by_selectflag", 1.0},
                         {"goodsid", double(goods)},
                         {"storeid", double(mainStore)},
                         {"by_goodsstore", "主仓"},
                         {"by_goodsno", "G1"},
                         {"by_goodsname", "空调"},
                         {"by_goodsmodal", "KF-1"},
                         {"by_goodsunit", "台"},
                         {"remark", ""},
                         {"qty", 5.0},
                         {"expressqty", 2.0}}};
    }
    RowSet &rows(frames::BillForm &f) { return f.detail().rows(); }
    QString boxText(frames::BillForm &f, const QString &field)
    {
        // A field that is no combo box gives an empty string, which fails a comparison with the
        // expected text instead of crashing.
        auto *c = qobject_cast<QComboBox *>(f.control(field));
        return c ? c->currentText() : QString();
    }
    // Plays the clerk leaving a text box. Setting the text from code does not emit
    // editingFinished, so a correction tied to it would not run without this.
    void leave(frames::BillForm &f, const QString &field)
    {
        auto *e = qobject_cast<QLineEdit *>(f.control(field));
        // In this void helper a failed assertion returns from the helper only; the calling test
        // goes on with its own checks.
        ASSERT_TRUE(e) << field.toStdString();
        emit e->editingFinished();
    }
    bool visibleCommand(QWidget *f, const char *name)
    {
        // A command that does not exist answers false just like a hidden one, so a false result
        // says only that the user cannot see it.
        auto *a = f->findChild<QAction *>(name);
        return a && a->isVisible();
    }

    SessionSettings saved;
    // Keys given by the database for the records made in SetUp; 0 until then.
    qint64 customer = 0, mainStore = 0, otherStore = 0, goods = 0;
};

// The new bill: its defaults, the print box by right and setting, the quote menu by
// bill type and the hidden call import; 新单 ticks the print box again.
TEST_P(DeliveryForms, NewBillDefaultsAndThePrintBoxByRight)
{
    // With the setting on, the right alone decides whether the print box is ticked.
    sessionSettings().defaultprint = true;
    // The operator with the right comes first, because the second pass logs in a restricted one
    // and nothing logs back in afterwards.
    for (const bool mayPrint : {true, false}) {
        SCOPED_TRACE(mayPrint ? "with 0500105" : "without 0500105");
        // Neighbouring rights are granted and only 0500105 is left out, so the shut print box can
        // be put down to that one right.
        if (!mayPrint)
            loginOperator({"0500102", "0500103", "0500104"});
        auto f = registration();
        ASSERT_TRUE(f);
        EXPECT_EQ(f->windowTitle(), "配送登记");
        EXPECT_GE(f->minimumWidth(), 835);
        EXPECT_EQ(boxText(*f, "billtype"), "送货");
        EXPECT_FALSE(f->value("billcode").isEmpty());
        EXPECT_FALSE(f->value("billdate").isEmpty());
        EXPECT_EQ(f->value("replaceamount"), "0");
        EXPECT_EQ(f->value("by_balance"), "0");
        EXPECT_EQ(f->value("by_op"), clientContext().op().name);
        EXPECT_TRUE(f->findChild<QRadioButton *>("RadioButton1")->isChecked());
        ASSERT_TRUE(f->printBox());
        EXPECT_EQ(f->printBox()->isEnabled(), mayPrint);
        EXPECT_EQ(f->printBox()->isChecked(), mayPrint);
        // Unticked by hand first, so a tick found after the new bill must come from the new bill.
        // For the operator without the right the box has to stay off.
        f->printBox()->setChecked(false);
        trigger(f.get(), "newBill");
        EXPECT_EQ(f->printBox()->isChecked(), mayPrint);
        // A new bill is a 送货, so the three commands of that type are open and the two of 拉货 shut.
        // The type switch test checks the reverse.
        for (const char *q : {"MenuItem1", "N2", "N8"})
            EXPECT_TRUE(enabled(f.get(), q)) << q;
        for (const char *q : {"N5", "MenuItem2"})
            EXPECT_FALSE(enabled(f.get(), q)) << q;
        // The form was opened without caller data on its owner, so there is no call to import and
        // the command is hidden.
        EXPECT_FALSE(visibleCommand(f.get(), "N7"));
        EXPECT_TRUE(f->findChild<QMenu *>("PopupMenu1"));
        EXPECT_EQ(f->findChild<QAction *>("audit")->text(), "转入审核(&O)");
    }
}

TEST_P(DeliveryForms, TemporaryCustomerAndBackAndTheReplaceAmount)
{
    auto f = registration();
    // A text unrelated to the customer, set first to show that neither switch touches it.
    f->setValue("remark", "留");
    // Switching to the temporary customer takes company 1 with its contact from the database and
    // shuts the box, so that the key cannot be changed while the button is set.
    press(f.get(), "RadioButton2");
    EXPECT_FALSE(f->control("customerid")->isEnabled());
    EXPECT_EQ(f->picker("customerid")->chosenId(), 1);
    EXPECT_EQ(f->picker("customerid")->currentText(), "临时客户");
    EXPECT_EQ(f->value("linkman"), "散客");
    EXPECT_EQ(f->value("adr"), "门店");
    // Switching back frees the box and drops the key to 0 but keeps the contact texts, so what was
    // typed or filled in is not lost. The customer has to be chosen again.
    press(f.get(), "RadioButton1");
    EXPECT_TRUE(f->control("customerid")->isEnabled());
    EXPECT_EQ(f->picker("customerid")->chosenId(), 0);
    EXPECT_EQ(f->value("linkman"), "散客") << "the contact stays";
    EXPECT_EQ(f->value("remark"), "留");

    // The value is set first and judged only on leaving the box. The third pair shows that a
    // proper decimal is left as typed.
    for (const auto &[typed, kept] : {std::pair{"abc", "0"}, std::pair{"-5", "0"}, std::pair{"7.5", "7.5"}}) {
        f->setValue("replaceamount", typed);
        leave(*f, "replaceamount");
        EXPECT_EQ(f->value("replaceamount"), kept) << typed;
    }
}

// A bill only looked at, or audited, keeps its customer: 正式客户/临时客户 are shut.
TEST_P(DeliveryForms, ABillOnlyLookedAtOrAuditedKeepsItsCustomerKind)
{
    auto f = registration();
    f->setChosen("customerid", customer, "王五");
    pickGoods(*f, mainStore, "主仓");
    trigger(f.get(), "save");
    ASSERT_EQ(h.last(), frames::kBillSaved);
    const qint64 id = server->scalar("select max(expressid) from ex_express").toLongLong();
    // The two passes separate the two reasons: first an order in dispatch opened for viewing only,
    // then an audited one opened without that argument. Each alone must shut the buttons.
    for (const bool audited : {false, true}) {
        SCOPED_TRACE(audited ? "audited" : "view-only");
        // The state is written straight to the table, as only the editor's reaction to it matters
        // here.
        server->exec("update ex_express set billstate = ? where expressid = ?", {audited ? 1 : 0, id});
        auto e = open<frames::BillForm>("TForm_EX_BillEdit", {{"ExpressId", id}, {"ViewOnly", audited ? 0 : 1}});
        ASSERT_TRUE(e);
        ASSERT_FALSE(e->loadFailed());
        for (const char *radio : {"RadioButton1", "RadioButton2"})
            EXPECT_FALSE(e->findChild<QRadioButton *>(radio)->isEnabled()) << radio;
        // A click on a disabled button does nothing in Qt; the customer still held proves that no
        // switch slipped through.
        e->findChild<QRadioButton *>("RadioButton2")->click();
        EXPECT_EQ(e->picker("customerid")->chosenId(), customer);
    }
}

// A customer name not on file: the quick add on Yes (its answer fills the header), the
// box cleared on No.
// The registration's customer box finds a customer by the name followed by his number,
// as the clerk types a caller's name and mobile, besides the name or the number alone:
// none of them ends in the offer to add the customer again.
TEST_P(DeliveryForms, TheCustomerBoxFindsANameWithItsNumber)
{
    // Phone and mobile are both filled, so the name can be followed by either. The second customer
    // shares the first character, which makes the search for 褚 alone give two rows and the longer
    // ones a single row.
    const qint64 chu = add("insert into aa_company (tablecode, name, phone, mobile, customer) "
                           "values ('C1', '褚一', '8801', '13912345678', 1)",
                           {}, "companyid");
    add("insert into aa_company (tablecode, name, customer) values ('C2', '褚二', 1)", {}, "companyid");
    auto f = registration();
    PickerCombo *box = f->picker("customerid");
    ASSERT_TRUE(box);
    box->setFocus();
    // Each answer differs from the one before it: the list shows the new search.
    for (const char *typed : {"褚一139", "褚", "褚一8801", "褚", "13912345678"}) {
        SCOPED_TRACE(typed);
        box->lineEdit()->setText(QString::fromUtf8(typed));
        // Setting the text from code emits no textEdited, so the signal is sent by hand to start
        // the search as typing would.
        emit box->lineEdit()->textEdited(QString::fromUtf8(typed));
        const QString wanted = QString::fromUtf8(typed) == "褚" ? "褚一|褚二" : "褚一";
        // The rows may arrive after the edit, so the test waits up to ten seconds with the event
        // loop running. Waiting for the exact names also keeps an earlier search's rows from
        // passing as this one's.
        EXPECT_TRUE(QTest::qWaitFor([&] { return column(box->rows(), "name").join('|') == wanted; }, 10000))
            << column(box->rows(), "name").join('|').toStdString();
    }
    // The last search left a single row, so Enter has to take that customer.
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(box->chosenId(), chu);
    // The pick joins phone and mobile with a comma into the one box of the order: 8801 and
    // 13912345678.
    EXPECT_EQ(f->value("phone"), "8801,13912345678");
    // No message at all was shown, so none of the searches led to the question about adding a
    // customer.
    EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
}

TEST_P(DeliveryForms, AnUnknownCustomerNameOffersTheQuickAdd)
{
    auto f = registration();
    const qint64 made = add("insert into aa_company (tablecode, name, customer) values ('C9', '新客户', 1)", {},
                            "companyid");
    QVariantMap given;
    bool saves = true;
    // The factory refers to local variables of this test. It reads the save flag at each opening,
    // so the later cancelled run can use the same registration with the flag turned off.
    FormRegistry::registerForm("TForm_AA_CustomerItem_Edit2", [&](const FormRequest &r, QWidget *owner) {
        given = r.args;
        auto *d = new QDialog(owner);
        d->setProperty("saved", saves);
        d->setProperty("companyId", made);
        d->setProperty("Edit1", "新客户");
        d->setProperty("Edit2", "新联系人");
        d->setProperty("Edit3", "西街");
        d->setProperty("Edit4", "13912345678");
        return d;
    });
    // Declared after the variables the factory refers to, so it runs before they are destroyed,
    // also when the test ends early.
    const auto unregister = qScopeGuard([] { FormRegistry::unregisterForm("TForm_AA_CustomerItem_Edit2"); });
    // Sends the focus-out event straight to the box, so the check on leaving it runs without
    // depending on which window really has the focus.
    auto leaveCustomer = [&](const QString &typed) {
        PickerCombo *box = f->picker("customerid");
        box->lineEdit()->setText(typed);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box, &out);
    };
    // The answers are queued before the action that needs them: first the question's, then the
    // dialog's result. The leaving call runs through both before it returns.
    h.answers.push_back(QMessageBox::Yes);
    h.drivers.push_back([](QDialog *) { return int(QDialog::Accepted); });
    leaveCustomer("新客户139");
    EXPECT_EQ(h.last(), "该客户资料不存在，是否新增？");
    // The whole typed text, name and digits, is handed on, so the clerk need not type it again in
    // the quick add.
    EXPECT_EQ(given.value("typed").toString(), "新客户139");
    // The key of the saved record is held, not just its name, and address and phone come from the
    // dialog's Edit3 and Edit4.
    EXPECT_EQ(f->picker("customerid")->chosenId(), made);
    EXPECT_EQ(f->value("adr"), "西街");
    EXPECT_EQ(f->value("phone"), "13912345678");

    // Answered No, or the quick add closed without a save: the box is emptied and so are
    // the arrears of the customer it held before.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "cancelled" : "no");
        // Gives the arrears a value that can be seen to go; left at 0, the last check of the loop
        // would prove nothing.
        f->setValue("by_balance", "500");
        f->setChosen("customerid", 0, QString()); // as typing into the box does
        h.answers.push_back(yes ? QMessageBox::Yes : QMessageBox::No);
        saves = false;
        // Only a Yes opens the dialog. A driver queued for the No pass would stay behind and
        // answer some later dialog.
        if (yes)
            h.drivers.push_back([](QDialog *) { return int(QDialog::Rejected); });
        leaveCustomer("谁");
        EXPECT_EQ(f->picker("customerid")->chosenId(), 0);
        EXPECT_EQ(f->picker("customerid")->currentText(), "");
        EXPECT_EQ(f->value("by_balance"), "0");
    }
}

// A goods pick raises the first row of its goods by 1, whatever that row's store and
// whether it was quoted (the row keeps its store and source); goods not on the bill
// become a new row of quantity 1 in the picker's store that moves stock.
TEST_P(DeliveryForms, PickedGoodsJoinTheFirstRowOfTheirGoods)
{
    const qint64 fridge = add("insert into aa_goods (tablecode, name) values ('K2', '冰箱')", {}, "goodsid");
    const auto [saleId, saleRow] = sale(0, "XS1", "");
    // A row put on the bill before the pick, written straight into the grid's rows.
    struct Row {
        qint64 goods, store;
        qint64 referBillId; // 0: added by hand
        double qty;
    };
    // Names what is on the bill, what is ticked and the quantity expected in each row afterwards.
    // The length of the last list is also the expected number of rows.
    const struct Case {
        const char *what;
        QVector<Row> before;
        QVector<qint64> picked; // the stores of the goods ticked in one run of the chooser
        // With two rows of the goods, 3 and 1 become 4 and 1: only the first is raised. With the
        // goods ticked in two stores on an empty bill, the second tick finds the row the first has
        // just made, so one row of 2 remains and not two of 1.
        QVector<double> qty;    // the rows' quantities after the pick
    } cases[] = {
        {"an empty bill", {}, {mainStore}, {1}},
        {"a hand-added row of the goods in the store", {{goods, mainStore, 0, 2}}, {mainStore}, {3}},
        {"a hand-added row of the goods in another store", {{goods, otherStore, 0, 2}}, {mainStore}, {3}},
        {"a quoted row of the goods", {{goods, mainStore, saleRow, 3}}, {mainStore}, {4}},
        {"two rows of the goods", {{goods, otherStore, saleRow, 3}, {goods, mainStore, 0, 1}}, {mainStore}, {4, 1}},
        {"a row of other goods", {{fridge, mainStore, 0, 1}}, {mainStore}, {1, 1}},
        {"the goods ticked twice in one run", {}, {mainStore, otherStore}, {2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto f = registration();
        RowSet &bill = rows(*f);
        for (const Row &r : c.before) {
            const int n = bill.appendRow();
            bill.setValue(n, u"goodsid", r.goods);
            bill.setValue(n, u"storeid", r.store);
            bill.setValue(n, u"qty", r.qty);
            // Type and id go in together, since a source is known by both. Type 1 is the sale-out,
            // fitting the sale row used here.
            if (r.referBillId > 0) {
                bill.setValue(n, u"referbilltype", 1);
                bill.setValue(n, u"referbillid", r.referBillId);
            }
        }
        // Set up here rather than through the helper, because one case returns two ticked rows
        // from a single run.
        StandIn chooser("TForm_AA_GoodsItem_Select1", "picked");
        for (qint64 store : c.picked)
            chooser.head << goodsRow(goods, store, store == mainStore ? "主仓" : "二仓");
        press(f.get(), "SpeedButton1");
        // Must hold before the loop, which uses the row number as an index into the expected
        // quantities.
        ASSERT_EQ(bill.rowCount(), c.qty.size());
        for (int r = 0; r < bill.rowCount(); ++r) {
            SCOPED_TRACE(r);
            EXPECT_EQ(bill.value(r, u"qty").toDouble(), c.qty[r]);
            // Rows that were there before keep their place at the front, so the row number tells
            // an old row from a new one. Old rows may change in quantity only.
            if (r < c.before.size()) {
                EXPECT_EQ(bill.value(r, u"goodsid").toLongLong(), c.before[r].goods);
                EXPECT_EQ(bill.value(r, u"storeid").toLongLong(), c.before[r].store) << "the row keeps its store";
                EXPECT_EQ(bill.value(r, u"referbillid").toLongLong(), c.before[r].referBillId) << "and its source";
            } else {
                EXPECT_EQ(bill.value(r, u"goodsid").toLongLong(), goods);
                EXPECT_EQ(bill.value(r, u"storeid").toLongLong(), c.picked.first());
                // The name can be fixed because the cases that add a row tick the main store
                // first.
                EXPECT_EQ(bill.value(r, u"by_goodsstore").toString(), "主仓");
                EXPECT_TRUE(bill.value(r, u"outinflag").toBool());
                // A hand-picked row has no source at all: null, not 0.
                EXPECT_TRUE(bill.value(r, u"referbillid").isNull());
            }
        }
    }
}

// The store button changes the store of a row with goods only; 删除明细 and 全部删除
// ask first.
TEST_P(DeliveryForms, TheStoreButtonAndTheDeleteCommands)
{
    auto f = registration();
    const qint64 fridge = add("insert into aa_goods (tablecode, name) values ('K2', '冰箱')", {}, "goodsid");
    pickGoods(*f, mainStore, "主仓");
    {
        StandIn chooser("TForm_AA_GoodsItem_Select1", "picked");
        chooser.head = {goodsRow(fridge, mainStore, "主仓")};
        press(f.get(), "SpeedButton1");
    }
    ASSERT_EQ(rows(*f).rowCount(), 2);

    StandIn stores("TForm_AA_Store_Select1", "confirmed");
    stores.head = {{{"storeid", double(otherStore)}, {"name", "二仓"}}};
    // The cell button is pressed through its helper object with a model index, so no mouse
    // position in the grid has to be worked out.
    auto *buttons = f->findChild<frames::CellButtons *>();
    ASSERT_TRUE(buttons);
    DataGrid *grid = f->detail().grid();
    const int storeColumn = grid->findColumn("by_goodsstore");
    // A row without goods at the end of the grid. The chooser's opening count shows that the press
    // was ignored, not merely cancelled.
    const int empty = rows(*f).appendRow();
    buttons->press(grid->model()->index(empty, storeColumn));
    EXPECT_EQ(stores.opened, 0) << "a row without goods";
    // Taken out again so the row numbers and counts below hold.
    rows(*f).deleteRow(empty);
    // Presses on the second row by index, and the checks look at that same row, so the store goes
    // to the row pressed.
    buttons->press(grid->model()->index(1, storeColumn));
    EXPECT_EQ(stores.opened, 1);
    EXPECT_EQ(rows(*f).value(1, u"storeid").toLongLong(), otherStore);
    EXPECT_EQ(rows(*f).value(1, u"by_goodsstore").toString(), "二仓");

    // A quoted row comes in beside them.
    const auto [saleId, saleRow] = sale(0, "XS1", "");
    StandIn picker("TForm_SS_Sale_Select1", "Confirmed");
    standInSale(picker, "XS1", customer, "", saleRow);
    trigger(f.get(), "MenuItem1");
    ASSERT_EQ(rows(*f).rowCount(), 3);

    // 删除明细 and 全部删除 ask first.
    h.answers.push_back(QMessageBox::No);
    press(f.get(), "SpeedButton3");
    EXPECT_EQ(rows(*f).rowCount(), 3);
    h.answers.push_back(QMessageBox::Yes);
    press(f.get(), "SpeedButton3");
    EXPECT_EQ(rows(*f).rowCount(), 2);
    h.answers.push_back(QMessageBox::Yes);
    trigger(f.get(), "N4Action");
    EXPECT_EQ(h.last(), kAskDeleteAll);
    EXPECT_EQ(rows(*f).rowCount(), 0);
}

// The same through the goods area's real goods picker: the ticked goods by its own key
// in the store the picker gives it, and the save keeps both.
TEST_P(DeliveryForms, GoodsComeThroughTheRealGoodsPickerInTheirStore)
{
    // Turned off so that the real picker answers with a store of its own accord; here it is the
    // one the goods record names, 二仓.
    sessionSettings().selectstore = false;
    // Goods of no interest first, so that goods and store keys differ.
    for (const char *code : {"X1", "X2", "X3"})
        add("insert into aa_goods (tablecode, name) values (?, '风扇')", {QString::fromLatin1(code)}, "goodsid");
    const qint64 fridge =
        add("insert into aa_goods (tablecode, name, storeid) values ('K2', '冰箱', ?)", {otherStore}, "goodsid");
    // Guards the point of the test: with equal keys a mix-up of the goods and store columns would
    // pass unseen.
    ASSERT_NE(fridge, otherStore);
    auto f = registration();
    // Keeps the save from printing, which this test does not prepare for.
    f->printBox()->setChecked(false);
    f->setChosen("customerid", customer, "王五");
    // Queued before the press, because the picker is run from within it.
    h.drivers.push_back([](QDialog *d) { return tickAndConfirm(d, "tablecode", {"K2"}); });
    press(f.get(), "SpeedButton1");
    // The queue is emptied only by a dialog that was really run; without this check a picker that
    // never opened would show up merely as a missing row.
    EXPECT_TRUE(h.drivers.empty()) << "the real picker was opened";
    ASSERT_EQ(rows(*f).rowCount(), 1) << h.texts().join('|').toStdString();
    EXPECT_EQ(rows(*f).value(0, u"goodsid").toLongLong(), fridge);
    EXPECT_EQ(rows(*f).value(0, u"storeid").toLongLong(), otherStore);
    EXPECT_EQ(rows(*f).value(0, u"by_goodsstore").toString(), "二仓");
    // The column has another name on the bill than in the picker: tablecode there becomes
    // by_goodsno here.
    EXPECT_EQ(rows(*f).value(0, u"by_goodsno").toString(), "K2");
    trigger(f.get(), "save");
    EXPECT_EQ(h.last(), frames::kBillSaved);
    EXPECT_EQ(count("select count(*) from ex_expressdetail where goodsid = ? and storeid = ? and qty = 1",
                    {fridge, otherStore}),
              1);
}

TEST_P(DeliveryForms, BillTypeSwitchWithRowsAsksAndSwapsTheQuoteCommands)
{
    auto f = registration();
    auto *type = qobject_cast<QComboBox *>(f->control("billtype"));
    pickGoods(*f, mainStore, "主仓");
    // On No the type has to jump back to 0 by itself and the row has to stay, or the bill would
    // show one type and hold the rows of the other.
    h.answers.push_back(QMessageBox::No);
    type->setCurrentIndex(1);
    EXPECT_EQ(h.last(), kAskSwitchBillType);
    EXPECT_EQ(type->currentIndex(), 0);
    EXPECT_EQ(rows(*f).rowCount(), 1);
    // On Yes the rows go, since they may quote sources that the new type does not allow, and the
    // quote commands change over with it.
    h.answers.push_back(QMessageBox::Yes);
    type->setCurrentIndex(1);
    EXPECT_EQ(rows(*f).rowCount(), 0);
    for (const char *q : {"N5", "MenuItem2"})
        EXPECT_TRUE(enabled(f.get(), q)) << q;
    for (const char *q : {"MenuItem1", "N2", "N8"})
        EXPECT_FALSE(enabled(f.get(), q)) << q;
    // The count is taken just before a switch on an empty bill; an unchanged count afterwards
    // shows that no question was put.
    const auto asked = h.shown.size();
    type->setCurrentIndex(0);
    EXPECT_EQ(h.shown.size(), asked) << "no rows: nothing to ask";
}

// Quoting: the same bill twice adds its rows once and joins the remark again; a second
// bill's header overwrites; a temporary customer's bill locks the box; a purchase bill
// leaves the customer alone.
TEST_P(DeliveryForms, QuotingTakesHeaderAndOpenRowsOnce)
{
    auto f = registration();
    // A remark typed before any quote has to stay at the front while the quoted ones are joined to
    // it.
    f->setValue("remark", "自己的");
    const auto [firstId, firstRow] = sale(0, "XS1", "一");
    const auto [secondId, secondRow] = sale(0, "XS2", "二");
    StandIn picker("TForm_SS_Sale_Select1", "Confirmed");
    standInSale(picker, "XS1", customer, "一", firstRow);
    trigger(f.get(), "MenuItem1");
    // Tells the sale picker what the quote is for.
    EXPECT_EQ(picker.args.value("QuotePurpose").toInt(), 2);
    ASSERT_EQ(rows(*f).rowCount(), 1);
    EXPECT_EQ(rows(*f).value(0, u"qty").toDouble(), 3) << "five less the two on delivery orders";
    EXPECT_EQ(rows(*f).value(0, u"referbilltype").toInt(), 1);
    EXPECT_EQ(rows(*f).value(0, u"referbillid").toLongLong(), firstRow);
    EXPECT_EQ(rows(*f).value(0, u"by_referbillcode").toString(), "XS1");
    EXPECT_EQ(f->picker("customerid")->chosenId(), customer);
    EXPECT_EQ(f->value("invoiceno"), "FP1");
    EXPECT_EQ(f->value("by_balance"), "12.5");
    EXPECT_EQ(f->value("buydate"), "2026-02-27");
    // The row is refused as already taken, yet the header is taken over again, which is why the
    // remark gets a second 一.
    trigger(f.get(), "MenuItem1");
    EXPECT_EQ(rows(*f).rowCount(), 1) << "the same bill adds nothing";
    EXPECT_EQ(f->value("remark"), "自己的、一、一");

    // The second bill belongs to company 1, so the header switches to the temporary customer and
    // shuts the box, as the radio button would.
    standInSale(picker, "XS2", 1, "二", secondRow);
    trigger(f.get(), "MenuItem1");
    EXPECT_EQ(rows(*f).rowCount(), 2);
    EXPECT_EQ(f->value("remark"), "自己的、一、一、二");
    EXPECT_TRUE(f->findChild<QRadioButton *>("RadioButton2")->isChecked());
    EXPECT_FALSE(f->control("customerid")->isEnabled());
    EXPECT_EQ(f->picker("customerid")->chosenId(), 1);

    // A purchase return leaves customer, contact and purchase date as they were.
    StandIn purchase("TForm_PP_Purchase_Select2", "Confirmed");
    // Customer 99, contact 供 and the January date are bait: none of them may appear on the order.
    // Remark 三 is among the fields a purchase bill does hand over.
    purchase.head = {{{"billcode", "CG1"}, {"customerid", 99.0}, {"linkman", "供"}, {"remark", "三"},
                      {"departmentid", 0.0}, {"by_department", ""}, {"salesmanid", 0.0}, {"by_salesman", ""},
                      {"billdate", "2026-01-01 00:00:00"}}};
    // The id is deliberately that of the sale row quoted earlier. If sources were compared by id
    // alone, this row would be dropped as a duplicate.
    purchase.lines = {{{"purchasedetailid", double(firstRow)}, {"by_selectflag", 1.0}, {"goodsid", double(goods)},
                       {"storeid", double(mainStore)}, {"qty", 4.0}, {"expressqty", 0.0}}};
    trigger(f.get(), "N2");
    EXPECT_EQ(purchase.args.value("PullOnly").toInt(), 1);
    EXPECT_EQ(f->picker("customerid")->chosenId(), 1);
    EXPECT_EQ(f->value("linkman"), "王");
    EXPECT_EQ(f->value("buydate"), "2026-02-27");
    ASSERT_EQ(rows(*f).rowCount(), 3) << "a purchase row of the same id as a sale row is another source";
    EXPECT_EQ(rows(*f).value(2, u"referbilltype").toInt(), 4);
    EXPECT_EQ(f->value("remark"), "自己的、一、一、二、三");

    // A picker left without OK changes nothing.
    purchase.confirm = false;
    trigger(f.get(), "N2");
    EXPECT_EQ(rows(*f).rowCount(), 3);
}

// The shop of a quoted sale-out bill: 配送登记 takes it over, 修改单据 keeps the order's own.
TEST_P(DeliveryForms, TheEditorKeepsItsShopWhenQuotingASaleOut)
{
    const qint64 ownShop = add("insert into aa_company (name, shop) values ('自己商场', 1)", {}, "companyid");
    const qint64 saleShop = add("insert into aa_company (name, shop) values ('销售商场', 1)", {}, "companyid");
    auto f = registration();
    f->setChosen("customerid", customer, "王五");
    f->setChosen("shopid", ownShop, "自己商场");
    pickGoods(*f, mainStore, "主仓");
    trigger(f.get(), "save");
    ASSERT_EQ(h.last(), frames::kBillSaved);
    const qint64 id = server->scalar("select max(expressid) from ex_express").toLongLong();
    // Neither pass saves after quoting, so the same sale row is still open for the second pass.
    const auto [saleId, saleRow] = sale(0, "XS1", "");
    for (const bool edit : {false, true}) {
        SCOPED_TRACE(edit ? "修改单据" : "配送登记");
        auto form = edit ? open<frames::BillForm>("TForm_EX_BillEdit", {{"ExpressId", id}}) : registration();
        ASSERT_TRUE(form);
        // Both forms start from the same shop, so the difference after the quote comes from the
        // form and not from what it held.
        form->setChosen("shopid", ownShop, "自己商场");
        StandIn picker("TForm_SS_Sale_Select1", "Confirmed");
        standInSale(picker, "XS1", customer, "", saleRow);
        // Inserting under an existing key replaces its value, so this overwrites the shop 0 of the
        // helper's header.
        picker.head.first().insert("shopid", double(saleShop));
        picker.head.first().insert("by_shop", "销售商场");
        trigger(form.get(), "MenuItem1");
        // Without this, the editor's pass could succeed merely because no quote took place.
        ASSERT_EQ(picker.opened, 1);
        EXPECT_EQ(form->picker("shopid")->chosenId(), edit ? ownShop : saleShop);
        EXPECT_EQ(form->picker("customerid")->chosenId(), customer) << "the rest of the header is taken";
    }
}

// Quoting through the real pickers of the sale and purchase areas: the ticked source
// row's own key (not its bill's) becomes the row's referbillid at the quantity still to
// deliver, the sale bill's customer the order's; the save counts the row on its source.
TEST_P(DeliveryForms, QuotingThroughTheRealPickersSavesTheSourceRowsKeyAndOpenQuantity)
{
    const QDate today(2026, 3, 2);
    // Holds the date still at that of the bills below, so what the pickers list does not depend on
    // the day the test runs.
    const ClockStandsStill clock(today);
    const QString billDate = QStringLiteral("2026-03-02 09:00:00");
    // Bills and rows of no interest first, so that bill keys, row keys and the keys of
    // the two tables differ.
    for (int i = 0; i < 3; ++i)
        add("insert into ss_sale (billcode, billtype, billstate, customerid) values ('X', 0, 0, 1)", {}, "saleid");
    for (int i = 0; i < 7; ++i)
        add("insert into pp_purchase (billcode, billtype, billstate) values ('Y', 0, 0)", {}, "purchaseid");
    const auto saleBill = [&](const QString &code, int billType) {
        const qint64 id = add("insert into ss_sale (billcode, billdate, billtype, billstate, customerid) values "
                              "(?, ?, ?, 1, ?)",
                              {code, billDate, billType, customer}, "saleid");
        return add("insert into ss_saledetail (saleid, goodsid, storeid, qty, deliver, expressqty) values "
                   "(?, ?, ?, 5, 1, 2)",
                   {id, goods, otherStore}, "saledetailid");
    };
    const auto purchaseBill = [&](const QString &code, int billType) {
        const qint64 id = add("insert into pp_purchase (billcode, billdate, billtype, billstate) values (?, ?, ?, 1)",
                              {code, billDate, billType}, "purchaseid");
        return add("insert into pp_purchasedetail (purchaseid, goodsid, storeid, qty, pull, expressqty) values "
                   "(?, ?, ?, 5, 1, 2)",
                   {id, goods, otherStore}, "purchasedetailid");
    };
    // One case per quote command under test: the bill type that opens it, the kind number stored
    // in the row, the bill to take and the table to check afterwards. The last member says whether
    // the quote brings the customer.
    const struct {
        const char *command;
        int billType, referType;
        QString code;
        qint64 source;
        const char *table, *key;
        bool customer;
    } cases[] = {
        {"MenuItem1", 0, 1, "XS1", saleBill("XS1", 0), "ss_saledetail", "saledetailid", true},
        {"N2", 0, 4, "CT1", purchaseBill("CT1", 1), "pp_purchasedetail", "purchasedetailid", false},
        {"N5", 1, 3, "XT1", saleBill("XT1", 1), "ss_saledetail", "saledetailid", true},
        {"MenuItem2", 1, 2, "CG1", purchaseBill("CG1", 0), "pp_purchasedetail", "purchasedetailid", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        auto f = registration();
        f->printBox()->setChecked(false);
        // The type goes first: a command of the other type is shut, and with no rows yet the
        // switch asks nothing.
        qobject_cast<QComboBox *>(f->control("billtype"))->setCurrentIndex(c.billType);
        // A purchase bill hands over no customer, so the order gets one by hand before the quote;
        // the later check then shows that the quote left it alone.
        if (!c.customer)
            f->setChosen("customerid", customer, "王五");
        QStringList offered;
        // Runs inside the trigger. The dialog is shown and the events are processed so its list
        // can fill; the codes are noted before the row is ticked, and the helper's result closes
        // the dialog.
        h.drivers.push_back([&](QDialog *d) {
            d->show();
            QApplication::processEvents();
            auto *bills = d->findChild<RowSet *>("ClientDataSet1");
            for (int i = 0; bills && i < bills->rowCount(); ++i)
                offered << bills->value(i, u"billcode").toString();
            return takeQuotedBill(d, "billcode", c.code);
        });
        trigger(f.get(), c.command);
        EXPECT_TRUE(h.drivers.empty()) << "the real picker was opened";
        // Exactly one bill is offered, so those in state 0 and those of the opposite type were
        // filtered out.
        EXPECT_EQ(offered, QStringList{c.code});
        ASSERT_EQ(rows(*f).rowCount(), 1) << h.texts().join('|').toStdString();
        EXPECT_EQ(rows(*f).value(0, u"referbillid").toLongLong(), c.source);
        EXPECT_EQ(rows(*f).value(0, u"storeid").toLongLong(), otherStore);
        EXPECT_EQ(rows(*f).value(0, u"by_goodsstore").toString(), "二仓");
        EXPECT_EQ(rows(*f).value(0, u"by_referbillcode").toString(), c.code);
        EXPECT_EQ(f->picker("customerid")->chosenId(), customer);
        trigger(f.get(), "save");
        EXPECT_EQ(h.last(), frames::kBillSaved);
        const qint64 order = server->scalar("select max(expressid) from ex_express").toLongLong();
        EXPECT_EQ(count("select customerid from ex_express where expressid = ?", {order}), customer);
        EXPECT_EQ(count("select count(*) from ex_expressdetail where expressid = ? and referbilltype = ? and "
                        "referbillid = ? and goodsid = ? and storeid = ? and qty = 3",
                        {order, c.referType, c.source, goods, otherStore}),
                  1);
        // Table and column names cannot be bound as parameters, so they are put into the text. The
        // result is 3, not 2 + 3 = 5: the seeded 2 had no delivery rows behind it, and the server
        // counts afresh from the rows that exist.
        EXPECT_EQ(count(QStringLiteral("select expressqty from %1 where %2 = ?").arg(c.table, c.key), {c.source}), 3)
            << "the source row counts the live delivery rows quoting it";
    }
}

// The incoming call: customer ids 0 and 1 take the temporary customer's department and
// salesman with the caller's texts; a formal customer is taken as he is.
TEST_P(DeliveryForms, TheCallImport)
{
    const qint64 dept = add("insert into aa_department (name) values ('配送部')", {}, "departmentid");
    // Gives the temporary customer a department, so the import can be seen to read it from his
    // record; the caller data has none.
    server->exec("update aa_company set departmentid=? where companyid=1", {dept});
    // 0 is a caller not on file and 1 the temporary customer himself; both must end as customer 1.
    // The third is a customer on file.
    for (const qint64 caller : {qint64(0), qint64(1), customer}) {
        SCOPED_TRACE(caller);
        QWidget owner;
        // The call reaches the form as a property of its owner, so it has to be set before the
        // form is made.
        owner.setProperty("CallerData", QVariantMap{{"customerId", caller},
                                                     {"customerName", "来电人"},
                                                     {"linkman", "来电联系人"},
                                                     {"phone", "13900000000"},
                                                     {"adr", "来电地址"}});
        // The factory is called directly, since the form needs this particular owner with its
        // caller data.
        auto f = std::unique_ptr<frames::BillForm>(qobject_cast<frames::BillForm *>(
            FormRegistry::find(QString(), "TForm_EX_Reg")(FormRequest{.formClass = "TForm_EX_Reg"}, &owner)));
        ASSERT_TRUE(f);
        f->show();
        // Puts a row on the bill, so the import can be seen to begin with an empty one.
        pickGoods(*f, mainStore, "主仓");
        trigger(f.get(), "N7");
        EXPECT_EQ(rows(*f).rowCount(), 0) << "a new bill first";
        const bool temporary = caller < 2;
        EXPECT_EQ(f->findChild<QRadioButton *>("RadioButton2")->isChecked(), temporary);
        EXPECT_EQ(f->control("customerid")->isEnabled(), !temporary);
        EXPECT_EQ(f->picker("customerid")->chosenId(), temporary ? 1 : customer);
        // The caller's own name is shown even where the key is 1, instead of the record's 临时客户.
        EXPECT_EQ(f->picker("customerid")->currentText(), "来电人");
        EXPECT_EQ(f->value("linkman"), "来电联系人");
        EXPECT_EQ(f->value("phone"), "13900000000");
        EXPECT_EQ(f->value("adr"), "来电地址");
        // The formal customer gets no department, as his record has none.
        EXPECT_EQ(f->picker("departmentid")->chosenId(), temporary ? dept : 0);
        f.reset();
    }
}

// The save: refused checks send nothing; 保存新增 and 转入审核 make an order in dispatch
// or in audit, with the vehicle of a known car number; the quoted sale row counts it;
// a new bill follows.
TEST_P(DeliveryForms, SaveAndSendToAudit)
{
    const qint64 vehicle = add("insert into oa_vehicle (carno) values ('粤A12345')", {}, "vehicleid");
    const auto [saleId, saleRow] = sale(0, "XS1", "");
    auto f = registration();
    f->printBox()->setChecked(false);
    StandIn picker("TForm_SS_Sale_Select1", "Confirmed");
    // The quoted bill has customer 0, and the box is cleared once more after the quote. That
    // leaves a sale-quoted row without a customer, the combination a save refuses.
    standInSale(picker, "XS1", 0, "", saleRow);
    trigger(f.get(), "MenuItem1");
    f->setChosen("customerid", 0, QString());
    // Set up after the quote and just before the first save, so the counts below speak of the
    // saves.
    ScriptedCalls calls(*session);
    trigger(f.get(), "save");
    EXPECT_EQ(h.last(), "客户名称不能为空，请重新选择！");
    EXPECT_EQ(calls.count(AA_EditBill), 0);

    f->setChosen("customerid", customer, "王五");
    // Texts are limited in bytes of the system code page, a Chinese character two.
    const QString fifty(25, QChar(0x4E2D));
    struct Limit {
        const char *field;
        QString text, refusal;
    };
    // Each text is one byte over: 1 + 25 × 2 = 51 where 50 are allowed, and 1 + 50 × 2 = 101 where
    // 100 are. The single-byte letter in front is what makes an odd length possible.
    const Limit limits[] = {{"linkman", "a" + fifty, "联系人太长！"},
                            {"adr", "a" + fifty + fifty, "地址太长！"},
                            {"carno", "a" + fifty, "车牌号码太长！"},
                            {"remark", "a" + fifty + fifty, "备注内容太长！"}};
    for (const Limit &l : limits) {
        SCOPED_TRACE(l.field);
        // The old text is put back after each refusal; otherwise the first overlong field would be
        // refused again in place of the next one.
        const QString kept = f->value(l.field);
        f->setValue(l.field, l.text);
        trigger(f.get(), "save");
        EXPECT_EQ(h.last(), l.refusal);
        f->setValue(l.field, kept);
    }
    EXPECT_EQ(calls.count(AA_EditBill), 0);
    // Exactly at the limit, 25 × 2 = 50 bytes, to show that the limit itself still passes.
    f->setValue("linkman", fifty);
    StandIn vehicles("TForm_OA_Vehicle_Select1", "Confirmed");
    vehicles.head = {{{"vehicleid", double(vehicle)}, {"carno", "粤A12345"}}};
    // Without the chosen row as a property, the form has to find the answer in the chooser's row
    // set.
    vehicles.chosenRow = false;
    // The label opens the vehicle chooser, so it gets a real mouse click.
    QTest::mouseClick(f->findChild<QLabel *>("Panel10"), Qt::LeftButton);
    EXPECT_EQ(f->value("carno"), "粤A12345");
    trigger(f.get(), "save");
    EXPECT_EQ(h.last(), frames::kBillSaved);
    EXPECT_EQ(server->scalar("select max(linkman) from ex_express").toString(), fifty) << "50 bytes pass";
    const QStringList head = calls.lastRequest(AA_EditBill);
    // The positions below are read by index, so a short request must stop the test here.
    ASSERT_GE(head.size(), 12);
    // Positions 1 and 11 are both 0 for a plain save and both 1 for 转入审核 further down, matching
    // the state the order gets.
    EXPECT_EQ(head[1], "0");
    EXPECT_EQ(head[11], "0");
    EXPECT_FALSE(head[5].contains("opid")) << "the operator is the server's";
    EXPECT_FALSE(head[5].contains("replaceamount")) << "物流代收 0 is not sent";
    const qint64 first = server->scalar("select max(expressid) from ex_express").toLongLong();
    EXPECT_EQ(count("select billstate from ex_express where expressid = ?", {first}), 0);
    EXPECT_EQ(count("select vehicleid from ex_express where expressid = ?", {first}), vehicle);
    EXPECT_EQ(count("select customerid from ex_express where expressid = ?", {first}), customer);
    // The seeded 2 is replaced by the 3 of the one order that really quotes the row.
    EXPECT_EQ(count("select expressqty from ss_saledetail where saledetailid = ?", {saleRow}), 3)
        << "the live delivery rows of the sale row";
    EXPECT_EQ(rows(*f).rowCount(), 0) << "a new bill";
    EXPECT_EQ(f->picker("customerid")->chosenId(), 0);

    // 转入审核 with an unknown car number: in audit, no vehicle.
    pickGoods(*f, mainStore, "主仓");
    // The text is free, so an unknown number is no error: it is stored as typed and only the link
    // to a vehicle stays null.
    f->setValue("carno", "无此车");
    f->setValue("replaceamount", "8");
    trigger(f.get(), "audit");
    EXPECT_EQ(h.last(), kSentToAudit) << calls.lastRequest(AA_EditBill).join('|').toStdString() << " rows "
                                      << calls.lastRequest(AA_EditBill, 1).join('|').toStdString();
    EXPECT_EQ(calls.lastRequest(AA_EditBill)[1], "1");
    EXPECT_EQ(calls.lastRequest(AA_EditBill)[11], "1");
    const qint64 second = server->scalar("select max(expressid) from ex_express").toLongLong();
    // A different key shows that the form had really moved to a new bill and did not write over
    // the first order.
    EXPECT_NE(second, first);
    EXPECT_EQ(count("select billstate from ex_express where expressid = ?", {second}), 1);
    EXPECT_TRUE(server->scalar("select vehicleid from ex_express where expressid = ?", {second}).isNull());
    EXPECT_EQ(server->scalar("select carno from ex_express where expressid = ?", {second}).toString(), "无此车");
    EXPECT_EQ(server->scalar("select replaceamount from ex_express where expressid = ?", {second}).toDouble(), 8);
}

// A refused save keeps the bill; the next save sends its rows once.
TEST_P(DeliveryForms, ARefusedSaveKeepsTheBillAndSendsItsRowsOnceLater)
{
    auto f = registration();
    f->setChosen("customerid", customer, "王五");
    pickGoods(*f, mainStore, "主仓");
    ScriptedCalls calls(*session);
    // Refuses the next save only; the one after it reaches the server.
    calls.refuse(AA_EditBill, "服务器拒绝");
    // Puts the focus somewhere else first, so finding it at the contact proves that the refusal
    // moved it.
    f->findChild<QWidget *>("saveButton")->setFocus();
    trigger(f.get(), "save");
    EXPECT_EQ(h.last(), "服务器拒绝");
    EXPECT_EQ(rows(*f).rowCount(), 1);
    EXPECT_EQ(f->picker("customerid")->chosenId(), customer);
    EXPECT_TRUE(focusIn(f.get(), f->control("linkman"))) << "the clerk is back at 联系人";
    trigger(f.get(), "save");
    EXPECT_EQ(h.last(), frames::kBillSaved);
    // One row in the request and one in the table: the rows left from the refused attempt were
    // neither doubled nor lost.
    EXPECT_EQ(calls.lastRequest(AA_EditBill)[7], "1");
    EXPECT_EQ(count("select count(*) from ex_expressdetail"), 1);

    // 修改单据 refused by the server stays open on its order, at 联系人.
    const qint64 id = server->scalar("select max(expressid) from ex_express").toLongLong();
    auto e = open<frames::BillForm>("TForm_EX_BillEdit", {{"ExpressId", id}});
    ASSERT_TRUE(e);
    e->setValue("myno", "Z1");
    e->findChild<QWidget *>("saveButton")->setFocus();
    calls.refuse(AA_EditBill, "服务器拒绝");
    trigger(e.get(), "save");
    EXPECT_EQ(h.last(), "服务器拒绝");
    EXPECT_TRUE(e->isVisible());
    // Saved tells the opener whether to read again, so a refused save must leave it at 0.
    EXPECT_EQ(e->property("Saved").toInt(), 0);
    EXPECT_TRUE(focusIn(e.get(), e->control("linkman")));
}

// The note follows the saved order's type; only a print that was done is counted.
TEST_P(DeliveryForms, PrintFollowsTheBillTypeAndCountsWhenDone)
{
    for (const int billType : {0, 1}) {
        SCOPED_TRACE(billType);
        auto f = registration();
        qobject_cast<QComboBox *>(f->control("billtype"))->setCurrentIndex(billType);
        f->setChosen("customerid", customer, "王五");
        pickGoods(*f, mainStore, "主仓");
        f->printBox()->setChecked(true);
        {
            // The print folder exists only around this save and expects the note of this bill
            // type, so a wrong note would leave it without its file.
            steptest::PrintFolder printer(session.get(), 6, billType == 0 ? 700 : 701);
            trigger(f.get(), "save");
            EXPECT_GT(QFileInfo(printer.pdf()).size(), 0) << h.texts().join('|').toStdString();
            EXPECT_FALSE(printer.requests().isEmpty());
        }
        const qint64 id = server->scalar("select max(expressid) from ex_express").toLongLong();
        EXPECT_EQ(count("select printqty1 from ex_express where expressid = ?", {id}), 1);
    }

    // Without the print library the operator is told and nothing is counted.
    auto f = registration();
    f->setChosen("customerid", customer, "王五");
    pickGoods(*f, mainStore, "主仓");
    f->printBox()->setChecked(true);
    // The print host is shared by the process. The copy goes back right after the save, before the
    // checks.
    const PrintHost kept = printHost();
    printHost().libraryFolder = QStringLiteral("/nonexistent");
    trigger(f.get(), "save");
    printHost() = kept;
    const qint64 id = server->scalar("select max(expressid) from ex_express").toLongLong();
    // The order itself was saved; only its count stays at 0, because nothing was printed.
    EXPECT_EQ(count("select printqty1 from ex_express where expressid = ?", {id}), 0);
}

// The editor: an order in dispatch loaded, only what changed sent, "Saved" for the desk.
TEST_P(DeliveryForms, TheEditorSendsOnlyWhatChanged)
{
    const qint64 shop = add("insert into aa_company (name, shop) values ('商场', 1)", {}, "companyid");
    auto f = registration();
    f->setChosen("customerid", customer, "王五");
    f->setChosen("shopid", shop, "商场");
    f->setValue("linkman", "甲");
    f->setValue("deliverytime", "2026-03-02 10:00:00");
    pickGoods(*f, mainStore, "主仓");
    trigger(f.get(), "save");
    ASSERT_EQ(h.last(), frames::kBillSaved);
    const qint64 id = server->scalar("select max(expressid) from ex_express").toLongLong();

    // One change made in the editor and the header request it should lead to.
    struct Case {
        const char *name;
        std::function<void(frames::BillForm &)> change;
        int mode; // the header mode sent; -1: nothing sent
        QString set;
    };
    // The cases work on one order and build on each other: after them the contact is 乙, the
    // quantity 3 and the shop null. An editor is opened anew for each, so what counts as changed
    // is measured against the order as it then stands.
    const Case cases[] = {
        {"nothing", [](frames::BillForm &) {}, -1, ""},
        {"only the contact", [](frames::BillForm &e) { e.setValue("linkman", "乙"); }, 2, "linkman='乙'"},
        {"only a row's quantity", [this](frames::BillForm &e) { rows(e).setValue(0, u"qty", 3); }, 0, ""},
        {"the shop emptied", [](frames::BillForm &e) { e.setChosen("shopid", 0, QString()); }, 2, "shopid=null"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto e = open<frames::BillForm>("TForm_EX_BillEdit", {{"ExpressId", id}});
        ASSERT_TRUE(e);
        EXPECT_EQ(e->windowTitle(), "修改单据");
        EXPECT_FALSE(e->control("billtype")->isEnabled());
        EXPECT_FALSE(e->findChild<QAbstractButton *>("auditButton")->isVisible());
        EXPECT_EQ(e->value("deliverytime"), "2026-03-02 10:00:00");
        // Set up after loading and before the change, so the count covers this one save.
        ScriptedCalls calls(*session);
        c.change(*e);
        trigger(e.get(), "save");
        // Without a change there must be no request at all, not an empty one.
        if (c.mode < 0) {
            EXPECT_EQ(calls.count(AA_EditBill), 0);
            continue;
        }
        ASSERT_EQ(calls.count(AA_EditBill), 1) << h.texts().join('|').toStdString();
        const QStringList head = calls.lastRequest(AA_EditBill);
        EXPECT_EQ(head[2], QString::number(c.mode));
        EXPECT_EQ(head[6], c.set);
        EXPECT_EQ(e->property("Saved").toInt(), 1);
    }
    // A time once set is changed, not emptied.
    auto e = open<frames::BillForm>("TForm_EX_BillEdit", {{"ExpressId", id}});
    ScriptedCalls calls(*session);
    // A time that was set may be replaced but not removed; the refusal comes from the form, before
    // anything is sent.
    e->setValue("deliverytime", "");
    trigger(e.get(), "save");
    EXPECT_EQ(h.last(), "配送时间不能清空！");
    EXPECT_EQ(calls.count(AA_EditBill), 0);
    e->setValue("deliverytime", "2026-03-03 08:00:00");
    trigger(e.get(), "save");
    // The refused emptying leaves no trace: only the new time is sent.
    EXPECT_EQ(calls.lastRequest(AA_EditBill).value(6), "deliverytime='2026-03-03 08:00:00'");

    EXPECT_EQ(server->scalar("select linkman from ex_express where expressid = ?", {id}).toString(), "乙");
    EXPECT_TRUE(server->scalar("select shopid from ex_express where expressid = ?", {id}).isNull());
    EXPECT_EQ(count("select qty from ex_expressdetail where expressid = ?", {id}), 3);
}

// Two editors of one order in dispatch: the second's save changes the contact and a row's
// quantity; the first, still showing both as they were, is refused its own change of
// them with nothing written, and shows the order as it is now; changed again over what it
// shows, its save is taken.
TEST_P(DeliveryForms, AnEditorsSaveOverAnotherEditorsChangeIsRefused)
{
    const qint64 id = registered("甲", "2026-03-02 10:00:00");
    ASSERT_GT(id, 0);
    // Reads the contact from the database at each call, so it shows what is stored and not what an
    // editor displays.
    const auto linkman = [&] {
        return server->scalar("select linkman from ex_express where expressid = ?", {id}).toString();
    };
    // Both are loaded before either saves, so the first holds values that go out of date once the
    // second saves.
    auto a = open<frames::BillForm>("TForm_EX_BillEdit", {{"ExpressId", id}});
    auto b = open<frames::BillForm>("TForm_EX_BillEdit", {{"ExpressId", id}});
    ASSERT_TRUE(a && b);

    b->setValue("linkman", "乙");
    rows(*b).setValue(0, u"qty", 3);
    trigger(b.get(), "save");
    ASSERT_EQ(b->property("Saved").toInt(), 1) << h.texts().join('|').toStdString();

    a->setValue("linkman", "丙");
    // 5 differs from both the original 1 and the other editor's 3, so whichever value ends up in
    // the table tells who wrote it.
    rows(*a).setValue(0, u"qty", 5);
    // Empties the messages, so the next check can demand that the refusal is the only one.
    h.clear();
    trigger(a.get(), "save");
    EXPECT_EQ(h.texts(), QStringList{billversion::kBillChangedMeanwhile});
    EXPECT_EQ(a->property("Saved").toInt(), 0);
    EXPECT_EQ(linkman(), "乙") << "the other editor's change is not lost";
    EXPECT_EQ(count("select qty from ex_expressdetail where expressid = ?", {id}), 3);
    EXPECT_EQ(a->value("linkman"), "乙") << "the editor reads the order again";
    EXPECT_EQ(rows(*a).value(0, u"qty").toInt(), 3);

    // Only the contact is typed again. The quantity stays 3 at the end, which shows that the 5
    // went with the reading and was not sent along later.
    a->setValue("linkman", "丙");
    h.clear();
    trigger(a.get(), "save");
    EXPECT_EQ(a->property("Saved").toInt(), 1) << h.texts().join('|').toStdString();
    EXPECT_EQ(linkman(), "丙");
    EXPECT_EQ(count("select qty from ex_expressdetail where expressid = ?", {id}), 3);
}

// The drop-down of a company box with a company held lists that company alone: for
// 客户名称 only while it is a customer.
TEST_P(DeliveryForms, TheEditorsCompanyBoxesListTheHeldCompany)
{
    const qint64 shop = add("insert into aa_company (name, shop) values ('商场', 1)", {}, "companyid");
    auto f = registration();
    f->setChosen("customerid", customer, "王五");
    f->setChosen("shopid", shop, "商场");
    f->setValue("linkman", "甲");
    pickGoods(*f, mainStore, "主仓");
    trigger(f.get(), "save");
    ASSERT_EQ(h.last(), frames::kBillSaved);
    const qint64 id = server->scalar("select max(expressid) from ex_express").toLongLong();
    auto e = open<frames::BillForm>("TForm_EX_BillEdit", {{"ExpressId", id}});
    ASSERT_TRUE(e);
    // The customer box adds the condition that the company is a customer; the shop box asks for
    // the key alone.
    for (const auto &[field, condition] :
         {std::pair{"customerid", QStringLiteral(" (a.companyid=%1) and a.customer=1").arg(customer)},
          std::pair{"shopid", QStringLiteral(" (a.companyid=%1)").arg(shop)}}) {
        SCOPED_TRACE(field);
        // Made anew for each box, so exactly one query must come from opening its list.
        ScriptedCalls calls(*session);
        PickerCombo *box = e->picker(QString::fromLatin1(field));
        ASSERT_TRUE(box);
        box->showPopup();
        ASSERT_EQ(calls.count(AA_Query), 1);
        EXPECT_EQ(calls.lastRequest(AA_Query).value(4), condition);
        box->hidePopup();
    }
}

// Enter walks the header's text boxes of 配送登记 and 修改单据 in their order, and from 备注
// on to the save button, not back to the top of the header; a customer pick moves on.
TEST_P(DeliveryForms, EnterWalksTheHeaderOnToTheSaveButton)
{
    const qint64 id = registered();
    ASSERT_GT(id, 0);
    // Where Enter should lead from each box. Some boxes of the header are reached but not left in
    // this table, as choice boxes may need Enter for their own list.
    const struct {
        const char *from, *to;
    } moves[] = {{"linkman", "phone"},      {"phone", "adr"},           {"deliverytime", "ordertime"},
                 {"ordertime", "shopid"},   {"shopno", "buydate"},      {"buydate", "invoiceno"},
                 {"invoiceno", "deliveryid"}, {"replaceamount", "carno"}, {"carno", "myno"},
                 {"myno", "priorityid"},    {"remark", "saveButton"}};
    for (const bool edit : {false, true}) {
        auto form = edit ? open<frames::BillForm>("TForm_EX_BillEdit", {{"ExpressId", id}}) : registration();
        ASSERT_TRUE(form);
        for (const auto &m : moves) {
            SCOPED_TRACE(std::string(edit ? "修改单据 " : "配送登记 ") + m.from);
            QWidget *box = form->control(QString::fromLatin1(m.from));
            ASSERT_TRUE(box);
            // The save button is no field of the bill, so it is looked up as a plain child when no
            // control has that name.
            QWidget *to = form->control(QString::fromLatin1(m.to));
            if (!to)
                to = form->findChild<QWidget *>(QString::fromLatin1(m.to));
            ASSERT_TRUE(to);
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Return);
            EXPECT_TRUE(focusIn(form.get(), to))
                << (form->focusWidget() ? form->focusWidget()->objectName().toStdString() : "none");
        }
        // 客户名称: Enter with its list shut goes to 联系人; a pick goes there in 配送登记 and
        // on to 配送时间 in 修改单据, the contact being filled by the pick.
        SCOPED_TRACE(edit ? "修改单据 customerid" : "配送登记 customerid");
        PickerCombo *box = form->picker("customerid");
        ASSERT_TRUE(box);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_TRUE(focusIn(form.get(), form->control("linkman")));
        box->setFocus();
        box->showPopup();
        // The list may fill after it opens, so the pick waits until there is a row to take.
        ASSERT_TRUE(QTest::qWaitFor([&] { return box->rows().rowCount() > 0; }, 10000));
        box->rows().setCurrentRow(0);
        box->pick();
        EXPECT_EQ(box->chosenId(), customer);
        // The two forms differ here: a pick in the registration stops at the contact so it can be
        // changed, while the editor goes past it to the delivery time.
        EXPECT_TRUE(focusIn(form.get(), form->control(edit ? "deliverytime" : "linkman")))
            << (form->focusWidget() ? form->focusWidget()->objectName().toStdString() : "none");
    }

    // Enter on the save button that 备注 led to saves, as a click does.
    auto g = registration();
    g->setChosen("customerid", customer, "王五");
    g->setValue("linkman", "王");
    pickGoods(*g, mainStore, "主仓");
    QWidget *remark = g->control("remark");
    remark->setFocus();
    QTest::keyClick(remark, Qt::Key_Return);
    QWidget *save = g->findChild<QWidget *>("saveButton");
    ASSERT_TRUE(focusIn(g.get(), save));
    // Counted beforehand, since the order made at the top of the test is already in the table.
    const int saved = count("select count(*) from ex_express");
    h.shown.clear();
    QTest::keyClick(save, Qt::Key_Return);
    EXPECT_EQ(h.last(), frames::kBillSaved);
    EXPECT_EQ(count("select count(*) from ex_express"), saved + 1);
}

// 修改单据 of the dispatch desk opens the editor on its current order; a save shows on
// the desk.
TEST_P(DeliveryForms, TheDispatchDeskOpensTheEditor)
{
    const qint64 id = registered();
    ASSERT_GT(id, 0);
    auto desk = open<frames::PagedList>("TForm_EX_Control");
    ASSERT_TRUE(desk);
    // Lets the desk finish what it queued on opening, so its rows are there to search.
    QApplication::processEvents();
    // Finding the order also makes it the current row, which is the one the edit command works on.
    ASSERT_TRUE(desk->rows().locate(u"expressid", id));
    // Runs while the editor is open from within the trigger below, so it changes and saves the
    // order as the clerk would before the desk gets control back.
    h.drivers.push_back([](QDialog *dialog) {
        auto *editor = qobject_cast<frames::BillForm *>(dialog);
        EXPECT_TRUE(editor);
        // Guards the uses below if another dialog turns up; the expectation above has already
        // recorded the failure.
        if (!editor)
            return int(QDialog::Rejected);
        EXPECT_EQ(editor->objectName(), "TForm_EX_BillEdit");
        EXPECT_EQ(editor->value("linkman"), "王");
        editor->setValue("linkman", "丙");
        trigger(editor, "save");
        return int(QDialog::Accepted);
    });
    trigger(desk.get(), "N1");
    EXPECT_TRUE(h.drivers.empty()) << "the editor was opened";
    EXPECT_EQ(server->scalar("select linkman from ex_express where expressid = ?", {id}).toString(), "丙");
    // The reading may have moved the current row, so the order is looked up again before its value
    // is checked.
    ASSERT_TRUE(desk->rows().locate(u"expressid", id));
    EXPECT_EQ(desk->rows().fieldValue(u"linkman").toString(), "丙") << "the desk read the order again";
}

// An editor open on an order while the dispatch desk prints its note (another clerk's
// desk, or the same clerk's once the editor is left open) or a writer puts the values the
// order holds back: neither changes anything the editor shows, and its save is taken, not
// refused as a save over a change made since.
TEST_P(DeliveryForms, AnEditorsSaveAfterTheNoteWasPrintedIsTaken)
{
    const qint64 id = registered();
    ASSERT_GT(id, 0);
    const auto linkman = [&] {
        return server->scalar("select linkman from ex_express where expressid = ?", {id}).toString();
    };
    // Opened before the print, so the order's row changes in the table while this editor still
    // holds the earlier reading.
    auto e = open<frames::BillForm>("TForm_EX_BillEdit", {{"ExpressId", id}});
    ASSERT_TRUE(e);
    auto desk = open<frames::PagedList>("TForm_EX_Control");
    ASSERT_TRUE(desk);
    QApplication::processEvents();
    ASSERT_TRUE(desk->rows().locate(u"expressid", id));
    {
        steptest::PrintFolder printer(session.get(), 6, 700);
        frametest::press(desk.get(), "SpeedButton1");
        EXPECT_GT(QFileInfo(printer.pdf()).size(), 0) << h.texts().join('|').toStdString();
    }
    // Makes sure the print did write to the order; otherwise the save below would prove nothing
    // about a change made meanwhile.
    ASSERT_EQ(count("select printqty1 from ex_express where expressid = ?", {id}), 1) << "the print counted";
    e->setValue("linkman", "丙");
    h.clear();
    trigger(e.get(), "save");
    EXPECT_FALSE(h.texts().contains(billversion::kBillChangedMeanwhile)) << h.texts().join('|').toStdString();
    EXPECT_EQ(e->property("Saved").toInt(), 1);
    EXPECT_EQ(linkman(), "丙");

    auto again = open<frames::BillForm>("TForm_EX_BillEdit", {{"ExpressId", id}});
    ASSERT_TRUE(again);
    // A write that leaves the contact at its present value and raises only the print count: the
    // row is updated, but nothing the editor shows is different.
    server->exec("update ex_express set linkman = '丙', printqty1 = printqty1 + 1 where expressid = ?", {id});
    again->setValue("linkman", "丁");
    h.clear();
    trigger(again.get(), "save");
    EXPECT_FALSE(h.texts().contains(billversion::kBillChangedMeanwhile)) << h.texts().join('|').toStdString();
    EXPECT_EQ(again->property("Saved").toInt(), 1);
    EXPECT_EQ(linkman(), "丁");
}

// Tests written with a parameter run only once they are given their values; this supplies the
// backends for the whole fixture.
VENDREL_LIVE_BACKENDS(DeliveryForms);

} // namespace
