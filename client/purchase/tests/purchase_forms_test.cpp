// SPDX-License-Identifier: GPL-3.0-or-later
// The purchase forms through a real server: quoting an order row takes the order's
// header into an empty receipt and each ticked row once with its open quantity, and the
// save counts it on the order; the bill type decides which quote the menu offers and
// empties the rows; every form and editor quotes under 引用单据, the bill editor by the
// loaded bill's kind, and an editor's save sends the rows quoted into an open bill or
// order (a bill taking the quoted header whatever it holds already); the order picker
// offers only the caller's provider and the receipt picker with PullOnly only rows
// still to be fetched. The barcode panel, the quick add of a provider, the cells'
// choosers, the shortage list, 高级查询, and a receipt saved on the form and audited in
// the list with what the audit posts.
#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/frames/billform.h"
#include "client/frames/cellbuttons.h"
#include "client/frames/chooser.h"
#include "client/frames/detailgrid.h"
#include "client/frames/pagedlist.h"
#include "client/frames/pickers.h"
#include "client/frames/querydesk.h"
#include "client/frames/tests/frametest.h"
#include "client/main/sessionsettings.h"
#include "client/testing/scriptedcalls.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFocusEvent>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTreeWidget>

using namespace vendrel;
using namespace frametest;

namespace {

const QString kOrderPicker = QStringLiteral("TForm_PP_Order_Select1");

// Builds a small table by position: the i-th value of a line goes into the i-th name of fields.
// With fields {"orderid", "billcode"} and the line {7, "CD1"}, orderid gets 7 and billcode "CD1".
// A value put in the wrong place is not noticed here, so the lists in the tests must keep the
// order of their field names.
void fillRows(RowSet &rows, const QStringList &fields, const QVector<QVariantList> &lines)
{
    QVector<FieldDesc> desc;
    for (const QString &f : fields)
        desc << FieldDesc{.name = f, .type = f.endsWith("selectflag") ? FieldType::Boolean : FieldType::String};
    rows.setFields(desc);
    for (const QVariantList &l : lines) {
        const int r = rows.appendRow();
        // The loop stops at the shorter of the two lists. A line with fewer values leaves its last
        // fields as appendRow made them, and surplus values are dropped without a word.
        for (int i = 0; i < fields.size() && i < l.size(); ++i)
            rows.setValue(r, fields[i], l[i]);
    }
}

// A form registered in place of the real one for a test's scope; the real one put back.
struct StandIn {
    StandIn(const QString &formClass, FormFactory make)
        : formClass(formClass), real(FormRegistry::find(QString(), formClass))
    {
        FormRegistry::registerForm(formClass, std::move(make));
    }
    ~StandIn()
    {
        if (real)
            FormRegistry::registerForm(formClass, real);
        else
            FormRegistry::unregisterForm(formClass);
    }
    QString formClass;
    FormFactory real;
};

// A stand-in of a quoting picker answering one bill and its rows, keeping the arguments
// it was given.
struct QuotePickerStandIn {
    // The factory captures this, so the object must stay at its address for as long as it is
    // registered: keep it as a named local and do not copy or move it. The lists are moved into
    // the members first, and the lambda reads them only when a form opens the picker.
    QuotePickerStandIn(const QString &formClass, QStringList headFields, QStringList rowFields)
        : headFields(std::move(headFields)), rowFields(std::move(rowFields)),
          standIn(formClass, [this](const FormRequest &r, QWidget *owner) {
              // Kept anew at each opening, so a test sees the arguments of the latest one. An
              // empty map after a command shows that the picker was not opened, provided a real
              // opening passes at least one argument, as the providerid does.
              args = r.args;
              auto *d = new QDialog(owner);
              auto *head = new RowSet(d);
              // The names tell the two row sets apart: ClientDataSet1 holds the bill's header,
              // ClientDataSet2 its rows. The real receipt picker is searched by the same two names
              // further down. Both are children of the dialog and are deleted with it.
              head->setObjectName("ClientDataSet1");
              // Written with this-> because the constructor's parameters have the same names and
              // are not captured; they are also moved from by then. The braces around headRow make
              // a table of one line, so the header set has one row even when headRow was left
              // empty.
              fillRows(*head, this->headFields, {headRow});
              auto *rs = new RowSet(d);
              rs->setObjectName("ClientDataSet2");
              fillRows(*rs, this->rowFields, rows);
              d->setProperty("Picked", 1);
              return d;
          })
    {
    }
    const QStringList headFields, rowFields;
    QVariantList headRow;
    QVector<QVariantList> rows;
    QVariantMap args;
    // Declared last on purpose. Members are built in the order of their declaration and destroyed
    // in reverse, so the field lists exist before the factory is registered, and the factory is
    // withdrawn before the lists, rows and arguments it uses are gone.
    StandIn standIn;
};

// Fixes the columns the order picker answers with: 8 for the header and 14 for a row. offer()
// fills them by position, so a column added here needs its value at the same place there and in
// the test that sets picker.rows itself.
struct OrderPicker : QuotePickerStandIn {
    OrderPicker()
        : QuotePickerStandIn(kOrderPicker,
                             {"orderid", "billcode", "providerid", "by_provider", "chargetypeid", "by_chargetype",
                              "departmentid", "by_department"},
                             {"by_selectflag", "orderdetailid", "goodsid", "by_goodsno", "by_goodsname",
                              "by_goodsmodal", "by_goodsunit", "qty", "referqty", "notqty", "oldprice", "disc",
                              "newprice", "taxrate"})
    {
    }
};

// Holds the master data and the one audited order that the tests share. The keys are members
// filled by seed(); a test that needs them calls it first, and one that opens forms on other data
// can leave it out.
class PurchaseForms : public AreaFormTest {
protected:
    // Inserts in the order of dependence, since the key of each parent is bound into the rows
    // below it. The goods get neither a price nor a store, and the order rows no tax rate, so
    // tests that need these set them with their own statements.
    void seed()
    {
        provider = add("insert into aa_company (name, provider) values ('海风电器', 1)", {}, "companyid");
        cash = add("insert into aa_chargetype (name) values ('现金')", {}, "chargetypeid");
        dept = add("insert into aa_department (name) values ('采购部')", {}, "departmentid");
        goods = add("insert into aa_goods (tablecode, name) values ('K1', '空调')", {}, "goodsid");
        order =
            add("insert into pp_order (billcode, billdate, providerid, billstate) values ('CD1', '2024-06-01', ?, 1)",
                {provider}, "orderid");
        // A partly quoted row: 5 ordered, 2 counted as quoted, 3 open. No bill row stands behind
        // the 2, so a recount on the server replaces it: after a receipt of 3 the tests read 3
        // from referqty, not 5.
        orderRow = add("insert into pp_orderdetail (orderid, goodsid, qty, newprice, oldprice, disc, referqty, notqty) "
                       "values (?, ?, 5, 100, 100, 1, 2, 3)",
                       {order, goods}, "orderdetailid");
        // A second row that is fully open. offer() hands it out without a tick, so a form that
        // took every row of the picker instead of the ticked ones would end up with two rows.
        otherRow = add("insert into pp_orderdetail (orderid, goodsid, qty, newprice, oldprice, disc, notqty) "
                       "values (?, ?, 1, 100, 100, 1, 1)",
                       {order, goods}, "orderdetailid");
    }
    // Copies the keys by value, so it has to come after seed(); before it the picker would offer a
    // bill and a provider with key 0. The prices and the tax rate of 0.17 are the picker's own and
    // are not read from the database.
    void offer(OrderPicker &p)
    {
        p.headRow = {order, "CD1", provider, "海风电器", cash, "现金", dept, "采购部"};
        // By position after the unit: qty 5, referqty 2, notqty 3, oldprice 100, disc 1, newprice
        // 100, taxrate 0.17. A form that quotes this row must take the 3, which gives 3 x 100 x
        // 1.17 = 351 with tax.
        p.rows = {{true, orderRow, goods, "K1", "空调", "m", "台", 5, 2, 3, 100, 1, 100, 0.17},
                  {false, otherRow, goods, "K1", "空调", "m", "台", 1, 0, 1, 100, 1, 100, 0.17}};
    }
    // The provider chosen in the form's box as a clerk does: its list opened, his row picked.
    void chooseProvider(BillForm &f)
    {
        // Goes through the list instead of setChosen because picking is what brings the provider's
        // price kind into the form. Tests that check prices of new rows use this way; those that
        // only need a provider's key in the box use setChosen.
        PickerCombo *box = f.picker("providerid");
        box->showPopup();
        // The list's rows may arrive after showPopup returns, hence the wait of up to 10 seconds.
        // A failed ASSERT leaves only this helper, not the test that called it, so the callers
        // wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(QTest::qWaitFor([&] { return box->rows().rowCount() > 0; }, 10000));
        box->rows().setCurrentRow(box->rows().find(box->rows().fieldIndex(QStringLiteral("companyid")), provider));
        box->pick();
        ASSERT_EQ(box->chosenId(), provider);
    }
    // Zero until seed() has run. Some tests declare locals named order, bill or orderRow, which
    // hide these members inside that test.
    qint64 provider = 0, cash = 0, dept = 0, goods = 0, order = 0, orderRow = 0, otherRow = 0;
};

} // namespace

// The first quote fills an empty form, the second repeats it on the filled one. Only the second
// can show which provider the picker is asked for, because the box gets its provider from the
// first quote.
TEST_P(PurchaseForms, QuotingAnOrderTakesItsHeaderAndEachTickedRowOnceAndTheSaveCountsIt)
{
    seed();
    OrderPicker picker;
    offer(picker);
    auto entry = open<BillForm>("TForm_PP_Purchase");
    ASSERT_TRUE(entry);
    trigger(entry.get(), "MenuItem1");
    EXPECT_EQ(entry->picker("providerid")->chosenId(), provider);
    EXPECT_EQ(entry->picker("chargetypeid")->chosenId(), cash);
    EXPECT_EQ(entry->picker("departmentid")->chosenId(), dept);
    RowSet &rows = entry->detail().rows();
    ASSERT_EQ(rows.rowCount(), 1) << "the ticked row only";
    // The kind of the quoted source: on a purchase bill 1 is an order row and 2 a receipt row; on
    // an order 2 is a sales-order row and 3 a shortage row. referbillid holds the key of the
    // source row, not of its bill.
    EXPECT_EQ(rows.value(0, u"referbilltype").toInt(), 1);
    EXPECT_EQ(rows.value(0, u"referbillid").toLongLong(), orderRow);
    EXPECT_DOUBLE_EQ(rows.value(0, u"qty").toDouble(), 3) << "what is still open";
    EXPECT_DOUBLE_EQ(rows.value(0, u"goodsamount").toDouble(), 351) << "3 at 100 with tax 0.17";
    EXPECT_EQ(rows.value(0, u"by_referbillcode").toString(), "CD1");

    // The picker answers the same ticked row again. The row already quoting that source must be
    // recognised, or the order's open quantity would be received twice, 6 where only 3 are open.
    trigger(entry.get(), "MenuItem1");
    EXPECT_EQ(rows.rowCount(), 1) << "quoted again: no second row";
    EXPECT_EQ(picker.args.value("providerid").toLongLong(), provider) << "the picker lists the provider's orders";

    // The offered rows carry no store column, so the quoted row has none yet. The store is put in
    // by hand before the save.
    rows.setValue(0, u"storeid", store(QStringLiteral("一仓")));
    trigger(entry.get(), "save");
    ASSERT_EQ(h.last(), "保存成功！") << h.texts().join('|').toStdString();
    // The seeded count was 2 and the new receipt takes 3. The expected 3 shows that the count is
    // rebuilt from the rows that quote this one and is not added to the old figure.
    EXPECT_DOUBLE_EQ(server->scalar("select referqty from pp_orderdetail where orderdetailid=?", {orderRow}).toDouble(),
                     3)
        << "the server counts what quotes the row now";
}

// 新增明细 and the quotes read the provider (the quoting pickers list his bills) while
// their keys and the quote menu leave the focus in the box: a provider typed over the
// chosen one and not picked is offered as a new provider before any picker runs.
TEST_P(PurchaseForms, AddingAndQuotingRowsSettleATypedProviderFirst)
{
    seed();
    const struct {
        const char *form, *command;
    } cases[] = {
        {"TForm_PP_Purchase", "N1"},     {"TForm_PP_Purchase", "MenuItem1"}, {"TForm_PP_Order", "N1"},
        {"TForm_PP_Order", "MenuItem1"}, {"TForm_PP_Order", "MenuItem2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.form);
        auto f = open<BillForm>(c.form);
        ASSERT_TRUE(f);
        // Gives the box a valid key first, so that the typed name competes with a provider already
        // chosen. Without it an empty box alone could stop the command, and the test would not
        // show that the typed text comes first.
        f->setChosen("providerid", provider, "海风电器");
        // A disabled command would also leave the rows empty, so the state is made sure of before
        // the helper triggers it.
        ASSERT_TRUE(enabled(f.get(), c.command));
        expectTypedNameSettledFirst(*f, h, "providerid", "海雨电器", c.command, {"该厂商资料不存在，是否新增？"});
        EXPECT_TRUE(f->detail().rows().isEmpty());
    }
}

// The cash paid now is checked before anything is sent: at most the 价税合计 shown under
// the grid, and above 0 only with a settlement method.
TEST_P(PurchaseForms, CashPaidNowIsCheckedAgainstTheTotalBeforeTheSave)
{
    // One quoted row gives the total of 351.00 that both refusals and the final save are measured
    // against. The refused attempts run on the same open form, so each case sets amount, method
    // and date anew.
    seed();
    sessionSettings().purchaserate = 0.17;
    OrderPicker picker;
    offer(picker);
    auto entry = open<BillForm>("TForm_PP_Purchase");
    ASSERT_TRUE(entry);
    trigger(entry.get(), "MenuItem1");
    ASSERT_EQ(entry->detail().rows().rowCount(), 1);
    entry->detail().rows().setValue(0, u"storeid", store("一仓"));
    const struct {
        const char *pay;
        qint64 method;
        // The first case fails on the amount alone, by one cent with a method given; the second on
        // the method alone, as 10 is well below the total. One fault per case shows which rule
        // spoke.
        const char *date, *message, *focus;
    } cases[] = {
        {"351.01", cash, "2024-06-02", "本次现结金额(351.01)大于总金额(351.00)！", "payamount"},
        {"10", 0, "2024-06-02", "结算方式不能为空！", "chargetypeid"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pay);
        entry->setValue("payamount", c.pay);
        entry->setChosen("chargetypeid", c.method, c.method ? "现金" : "");
        entry->setValue("chargedate", c.date);
        // Made after the fields are filled, so it counts only calls of the save itself. The count
        // of 0 for AA_EditBill shows that the form refused on its own and did not pass on a
        // refusal from the server.
        ScriptedCalls calls(*clientContext().server);
        h.clear();
        EXPECT_FALSE(entry->save(false));
        EXPECT_EQ(h.last(), QString::fromUtf8(c.message));
        EXPECT_EQ(calls.count(vendrel::AA_EditBill), 0);
        EXPECT_EQ(entry->focusWidget(), entry->control(c.focus));
    }
    // Exactly the total, so the limit is inclusive: 351.01 was refused above and 351 has to pass.
    entry->setValue("payamount", "351");
    entry->setChosen("chargetypeid", cash, "现金");
    entry->setValue("chargedate", "2024-06-02");
    // The code box shows the code the bill keeps: opening another new bill meanwhile
    // spends no number (each opening spent one, and the bill kept a later code).
    const QString shown = entry->value("billcode");
    ASSERT_FALSE(shown.isEmpty());
    const auto other = open<BillForm>("TForm_PP_Purchase");
    // Two unsaved bills show the same code, since opening one reserves nothing. The code is
    // settled by the first save, after which the other form needs a new one.
    EXPECT_EQ(other->value("billcode"), shown);
    h.clear();
    EXPECT_TRUE(entry->save(false)) << h.texts().join('|').toStdString();
    EXPECT_EQ(count("select count(*) from pp_purchase where payamount = 351 and totalamount = 351"), 1);
    EXPECT_EQ(count("select count(*) from pp_purchase where billcode = ?", {shown}), 1);
    // The other new bill, brought to the front, no longer shows the code just taken.
    QEvent activate(QEvent::WindowActivate);
    // Sent by hand, because a test without a window system cannot rely on a window coming to the
    // front. sendEvent returns only after the form has handled the event, so the box can be read
    // on the next line.
    QApplication::sendEvent(other.get(), &activate);
    EXPECT_NE(other->value("billcode"), shown);
    EXPECT_FALSE(other->value("billcode").isEmpty());
    // A code that merely differs could still belong to a saved bill; the count of 0 shows that the
    // new one is free.
    EXPECT_EQ(count("select count(*) from pp_purchase where billcode = ?", {other->value("billcode")}), 0);
    // A code the user typed stays as typed.
    other->setValue("billcode", "CG-TYPED");
    // The same activation as before, this time with a typed code in the box. Refreshing on
    // activation must tell a proposed code from a typed one, otherwise switching windows would
    // overwrite the clerk's entry.
    QApplication::sendEvent(other.get(), &activate);
    EXPECT_EQ(other->value("billcode"), "CG-TYPED");
}

// A total of four places shows to the cent under the grid, as its payable is posted: the
// clerk pays the bill in full with the figure he sees; a cent more is refused.
TEST_P(PurchaseForms, CashPaidNowMayBeTheTotalTheFooterShows)
{
    seed();
    OrderPicker picker;
    offer(picker);
    // One unit at 100.03 with tax 0.17: 117.0351, shown as 117.04.
    picker.rows = {{true, orderRow, goods, "K1", "空调", "m", "台", 5, 2, 1, 100.03, 1, 100.03, 0.17}};
    auto entry = open<BillForm>("TForm_PP_Purchase");
    ASSERT_TRUE(entry);
    trigger(entry.get(), "MenuItem1");
    ASSERT_EQ(entry->detail().rows().rowCount(), 1);
    entry->detail().rows().setValue(0, u"storeid", store("一仓"));
    entry->setChosen("chargetypeid", cash, "现金");
    entry->setValue("chargedate", "2024-06-02");
    // One cent above the shown 117.04, so it is refused, and the message names the rounded total.
    // The accepted 117.04 is itself above the exact 117.0351; a check against the unrounded total
    // would refuse that too.
    entry->setValue("payamount", "117.05");
    h.clear();
    EXPECT_FALSE(entry->save(false));
    EXPECT_EQ(h.last(), QStringLiteral("本次现结金额(117.05)大于总金额(117.04)！"));
    entry->setValue("payamount", "117.04");
    h.clear();
    EXPECT_TRUE(entry->save(false)) << h.texts().join('|').toStdString();
    // The two figures are stored at different precision: the payment in cents, the total with its
    // four places. Rounding happens for the footer and the comparison and does not change the
    // stored total.
    EXPECT_EQ(count("select count(*) from pp_purchase where payamount = 117.04 and totalamount = 117.0351"), 1);
}

// A save reports what is wrong in the order the clerk meets it: the provider before any
// text that is too long, a purchase bill's invoice number before its cash paid now and
// the cash before the remark, the rows last; each step puts the last fault right. A
// refused save of an order puts the focus on its address.
TEST_P(PurchaseForms, ASaveChecksTheProviderTheTextsAndTheCashInTheClerksOrder)
{
    // Puts all header faults in at once and then mends one per step, so each message shows which
    // check comes next. A form that checked in another order would fail at the first step where
    // two faults compete. No step saves, so the stored bills stay as inserted.
    seed();
    sessionSettings().purchaserate = 0.17;
    const qint64 depot = store("一仓");
    const qint64 bill = add("insert into pp_purchase (billcode, billdate, billtype, providerid) "
                            "values ('CG3', '2024-06-03', 0, ?)",
                            {provider}, "purchaseid");
    // Gives the stored bill the same total as the quoted row of the entry form, 3 x 100 + 51 =
    // 351. The same list of steps with the same message can then run on the entry form and on the
    // editor.
    add("insert into pp_purchasedetail (purchaseid, storeid, goodsid, qty, oldprice, disc, newprice, taxrate, amount, "
        "taxamount, goodsamount) values (?, ?, ?, 3, 100, 1, 100, 0.17, 300, 51, 351)",
        {bill, depot, goods}, "purchasedetailid");
    const qint64 openOrder = add("insert into pp_order (billcode, billdate, providerid) values ('CD3', '2024-06-03', ?)",
                            {provider}, "orderid");
    add("insert into pp_orderdetail (orderid, goodsid, qty, oldprice, disc, newprice, notqty) "
        "values (?, ?, 1, 100, 1, 100, 1)",
        {openOrder, goods}, "orderdetailid");
    OrderPicker picker;
    offer(picker);
    // One character more than 25 and 50: long enough that the form has to refuse them, and the
    // test asks for the refusal before anything reaches the server.
    const QString longInvoice(26, QChar(0x7968)), longText(51, QChar(0x5907));
    // Describes one mending and the fault that must show up after it. A null focus means that no
    // box is checked, as for the missing rows, which belong to no header box.
    struct Step {
        std::function<void(BillForm &)> fill;
        QString message; // a prefix
        const char *focus;
    };
    auto choose = [&](BillForm &f) { f.setChosen("providerid", provider, "海风电器"); };
    // Removes row 0 until none is left, because the remaining rows move up after each removal. On
    // the order entry form, which has no rows in this test, it does nothing.
    auto noRows = [](BillForm &f) {
        while (!f.detail().rows().isEmpty())
            f.detail().rows().deleteRow(0);
    };
    const QVector<Step> billSteps{
        {[&](BillForm &f) {
             // Clears the provider that the quote or the stored bill brought, so that the
             // provider's check speaks first while the long texts, the excessive payment and the
             // missing date wait behind it.
             f.setChosen("providerid", 0, QString());
             f.setValue("invoiceno", longInvoice);
             f.setValue("payamount", "400");
             f.setChosen("chargetypeid", 0, QString());
             f.setValue("chargedate", QString());
             f.setValue("remark", longText);
         },
         "厂商名称不能为空，请重新选择！", "providerid"},
        {choose, "发票号码太长！", "invoiceno"},
        {[](BillForm &f) { f.setValue("invoiceno", "FP-1"); }, "本次现结金额(400)大于总金额(351", "payamount"},
        {[](BillForm &f) { f.setValue("payamount", "10"); }, "结算方式不能为空！", "chargetypeid"},
        {[&](BillForm &f) { f.setChosen("chargetypeid", cash, "现金"); }, "结算日期不能为空！", "chargedate"},
        {[](BillForm &f) { f.setValue("chargedate", "2024-06-04"); }, "备注内容太长！", "remark"},
        {[&](BillForm &f) {
             f.setValue("remark", QString());
             // With the rows gone the total is 0, and the 10 still standing as paid now would be
             // above it. The cash is checked before the rows, so without this line the step would
             // get the cash message and not the one about missing rows.
             f.setValue("payamount", "0");
             noRows(f);
         },
         "明细不能为空，请新增！", nullptr},
    };
    // An order has no cash fields, so its chain is provider, contract number, address, remark,
    // rows. As the rows come last, the order entry form can run through it without ever having had
    // a row.
    const QVector<Step> orderSteps{
        {[&](BillForm &f) {
             f.setChosen("providerid", 0, QString());
             f.setValue("contractno", longInvoice);
             f.setValue("adr", longText);
             f.setValue("remark", longText);
         },
         "厂商名称不能为空，请重新选择！", "providerid"},
        {choose, "合同号码太长！", "contractno"},
        {[](BillForm &f) { f.setValue("contractno", "HT-1"); }, "到货地址太长！", "adr"},
        {[](BillForm &f) { f.setValue("adr", "一号库"); }, "备注内容太长！", "remark"},
        {[&](BillForm &f) {
             f.setValue("remark", QString());
             noRows(f);
         },
         "明细不能为空，请新增！", nullptr},
    };
    // steps is a reference into billSteps and orderSteps, which live to the end of the test. With
    // quote set, the form gets its row through the order picker; the other forms either load a row
    // or need none.
    const struct {
        const char *formClass;
        QVariantMap args;
        bool quote; // the entry bill takes its row from an order
        const QVector<Step> &steps;
        const char *date; // empty until the clerk gives it, on a new bill as on one saved without
    } forms[] = {
        {"TForm_PP_Purchase", {}, true, billSteps, "chargedate"},
        {"TForm_PP_Purchase_Edit1", {{"purchaseid", bill}}, false, billSteps, "chargedate"},
        {"TForm_PP_Order", {}, false, orderSteps, "revdate"},
        {"TForm_PP_Order_Edit1", {{"orderid", openOrder}}, false, orderSteps, "revdate"},
    };
    for (const auto &form : forms) {
        SCOPED_TRACE(form.formClass);
        auto f = open<BillForm>(form.formClass, form.args);
        ASSERT_TRUE(f);
        // Checked straight after opening, before a quote or a step can write the box. The column
        // is left out of both inserts above, so the editors have no stored date to show and must
        // not fill in today's.
        EXPECT_EQ(f->value(form.date), QString());
        if (form.quote)
            trigger(f.get(), "MenuItem1");
        for (const Step &step : form.steps) {
            SCOPED_TRACE(step.message.toStdString());
            step.fill(*f);
            ScriptedCalls calls(*clientContext().server);
            h.clear();
            EXPECT_FALSE(f->save(false));
            // Compared as a beginning because the message with the total is given only as far as
            // "(351"; how many decimals follow is left open in this test.
            EXPECT_TRUE(h.last().startsWith(step.message)) << h.last().toStdString();
            EXPECT_EQ(calls.count(vendrel::AA_EditBill), 0);
            if (step.focus) {
                QWidget *box = f->control(step.focus);
                QWidget *at = f->focusWidget();
                // A header control can be made of several widgets, so the focus may sit on one
                // inside it. The test accepts the control itself or a child, and asks that it is
                // enabled, since a disabled box could not be corrected.
                EXPECT_TRUE(at && at->isEnabled() && (at == box || box->isAncestorOf(at)))
                    << (f->focusWidget() ? f->focusWidget()->objectName().toStdString() : "none");
            }
        }
    }
    // A refused save of an order: the server's message, the focus on 到货地址.
    auto f = open<BillForm>("TForm_PP_Order_Edit1", {{"orderid", openOrder}});
    ASSERT_TRUE(f);
    // Changes something that can be saved and then places the focus in the remark. The later check
    // on the address box would say nothing if the focus had been there from the start.
    f->setValue("remark", "改");
    f->control("remark")->setFocus();
    ScriptedCalls calls(*clientContext().server);
    // Lets the save reach the call and answers it with a refusal, unlike the steps above, which
    // must not send anything. The form has to show the server's text and stay open for another
    // try.
    calls.refuse(vendrel::AA_EditBill, "保存失败！");
    h.clear();
    EXPECT_FALSE(f->save(false));
    EXPECT_EQ(h.last(), "保存失败！");
    EXPECT_EQ(f->focusWidget(), f->control("adr"));
}

// Enter on a provider name that matches nothing: the editors say so and keep the focus
// in the box; the entry forms move on (leaving the box offers the quick add).
TEST_P(PurchaseForms, TheEditorsNameAProviderNotFound)
{
    // Calls pick() with a text that matches no provider, which is what Enter comes down to. The
    // stored bill and order are needed only so that the two editors have something to open.
    seed();
    const qint64 bill = add("insert into pp_purchase (billcode, billdate, billtype, providerid) "
                            "values ('CG3', '2024-06-03', 0, ?)",
                            {provider}, "purchaseid");
    const qint64 openOrder = add("insert into pp_order (billcode, billdate, providerid) values ('CD3', '2024-06-03', ?)",
                            {provider}, "orderid");
    const struct {
        const char *formClass;
        QVariantMap args;
        bool named;
    } forms[] = {
        {"TForm_PP_Purchase_Edit1", {{"purchaseid", bill}}, true},
        {"TForm_PP_Order_Edit1", {{"orderid", openOrder}}, true},
        {"TForm_PP_Purchase", {}, false},
        {"TForm_PP_Order", {}, false},
    };
    for (const auto &form : forms) {
        SCOPED_TRACE(form.formClass);
        auto f = open<BillForm>(form.formClass, form.args);
        ASSERT_TRUE(f);
        PickerCombo *box = f->picker("providerid");
        box->setFocus();
        // Selecting first makes the inserted text replace the provider's name that an editor has
        // loaded. Without it the new text would be put into the old name.
        box->lineEdit()->selectAll();
        box->lineEdit()->insert(QStringLiteral("无此厂商"));
        h.clear();
        box->pick();
        EXPECT_EQ(box->chosenId(), 0);
        if (form.named) {
            EXPECT_EQ(h.last(), "该厂商名称不存在，请重新选择！");
            EXPECT_TRUE(focusIn(f.get(), box))
                << (f->focusWidget() ? f->focusWidget()->objectName().toStdString() : "none");
        } else {
            // No message at this point: the entry forms ask about an unknown provider when the box
            // is left, which another test covers. A message here as well would trouble the clerk
            // twice for one name.
            EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
        }
    }
}

// An order or bill editor's 我的配置列 (the last item of the rows' popup) saves the rows'
// columns under its entry's title, which the entry shows; only the order entry offers the
// item itself. Every form closes by 退出(&C).
TEST_P(PurchaseForms, TheEntryAndItsEditorShareTheirOwnColumns)
{
    seed();
    const qint64 bill = add("insert into pp_purchase (billcode, billdate, billtype, providerid) "
                            "values ('CG4', '2024-06-04', 0, ?)",
                            {provider}, "purchaseid");
    const struct {
        const char *editor, *entry;
        QVariantMap args;
        bool entryOffers;
    } pairs[] = {
        {"TForm_PP_Purchase_Edit1", "TForm_PP_Purchase", {{"purchaseid", bill}}, false},
        {"TForm_PP_Order_Edit1", "TForm_PP_Order", {{"orderid", order}}, true},
    };
    // Reads the remark column as the sample for the whole layout. It is visible at the start in
    // the editors, which the test makes sure of before hiding it.
    const auto hidden = [](BillForm &f) {
        DataGrid *grid = f.detail().grid();
        return !grid->isColumnVisible(grid->findColumn(QStringLiteral("remark")));
    };
    for (const auto &p : pairs) {
        SCOPED_TRACE(p.editor);
        // Clears the stored layouts so that the second pair starts from the default columns. The
        // layout saved for the first pair could otherwise hide the remark before the dialog is
        // even opened.
        server->exec("delete from aa_colconfig");
        auto editor = open<BillForm>(p.editor, p.args);
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->command("close")->text(), QStringLiteral("退出(&C)"));
        QMenu *rows = editor->detail().findChild<QMenu *>();
        ASSERT_TRUE(rows);
        ASSERT_FALSE(rows->actions().isEmpty());
        EXPECT_EQ(rows->actions().last()->text(), QStringLiteral("我的配置列"));
        ASSERT_FALSE(hidden(*editor));
        // Queued before the menu item is triggered, because the dialog is handled while trigger()
        // is still running. It finds the column by its title in the second tree column, takes out
        // the tick in the first and confirms.
        h.drivers.push_back([](QDialog *d) {
            auto *list = d->findChild<QTreeWidget *>();
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                if (list->topLevelItem(i)->text(1) == QStringLiteral("备注"))
                    list->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
            press(d, "BitBtn1");
            return d->result();
        });
        rows->actions().last()->trigger();
        // A driver is taken from the queue when its dialog comes. One left over means that no
        // dialog opened, and the check on the hidden column would then point to the wrong cause.
        EXPECT_TRUE(h.drivers.empty()) << "the column dialog was shown";
        EXPECT_TRUE(hidden(*editor)) << h.texts().join('|').toStdString();
        auto entry = open<BillForm>(p.entry);
        ASSERT_TRUE(entry);
        EXPECT_TRUE(hidden(*entry)) << "the entry shows its editor's choice";
        EXPECT_EQ(entry->command("close")->text(), QStringLiteral("退出(&C)"));
        // A null command means that the form does not offer the item. The purchase entry lacks it
        // and still has to show the layout saved in its editor, so showing a layout does not
        // depend on offering the item.
        EXPECT_EQ(entry->command("ownColumns") != nullptr, p.entryOffers);
    }
}

// A saved row changed in an editor follows the row rule from the prices it was loaded
// with: a discount typed into it gives the business price and the amounts, and the save
// keeps them.
TEST_P(PurchaseForms, TheEditorsDeriveASavedRowsPriceFromItsFirstChange)
{
    // Both stored rows hold 2 pieces at 100 with discount 0.9, so 90 each and 180 in all. Typing
    // 0.8 must give 80 and 160; a rule that started from the business price instead of the list
    // price would give 72.
    seed();
    const qint64 depot = store("一仓");
    const qint64 bill = add("insert into pp_purchase (billcode, billdate, billtype, providerid) "
                            "values ('CG3', '2024-06-03', 0, ?)",
                            {provider}, "purchaseid");
    const qint64 billRow = add("insert into pp_purchasedetail (purchaseid, storeid, goodsid, qty, oldprice, disc, "
                               "newprice, taxrate, amount, goodsamount) values (?, ?, ?, 2, 100, 0.9, 90, 0, 180, 180)",
                               {bill, depot, goods}, "purchasedetailid");
    const qint64 openOrder = add("insert into pp_order (billcode, billdate, providerid) values ('CD3', '2024-06-03', ?)",
                                 {provider}, "orderid");
    // Hides the fixture's orderRow inside this test. From here on the name means the row of the
    // order CD3 and not the seeded row of CD1.
    const qint64 orderRow = add("insert into pp_orderdetail (orderid, goodsid, qty, oldprice, disc, newprice, taxrate, "
                                "amount, goodsamount, notqty) values (?, ?, 2, 100, 0.9, 90, 0, 180, 180, 2)",
                                {openOrder, goods}, "orderdetailid");
    const struct {
        const char *formClass;
        QVariantMap args;
        // A column name cannot be bound as a parameter, so it goes into the text through %1; the
        // row's key stays a bound value.
        const char *stored; // %1: the column
        qint64 row;
    } forms[] = {
        {"TForm_PP_Purchase_Edit1", {{"purchaseid", bill}},
         "select %1 from pp_purchasedetail where purchasedetailid = ?", billRow},
        {"TForm_PP_Order_Edit1", {{"orderid", openOrder}}, "select %1 from pp_orderdetail where orderdetailid = ?",
         orderRow},
    };
    for (const auto &form : forms) {
        SCOPED_TRACE(form.formClass);
        auto f = open<BillForm>(form.formClass, form.args);
        ASSERT_TRUE(f);
        RowSet &rows = f->detail().rows();
        ASSERT_EQ(rows.rowCount(), 1);
        typeInCell(*f->detail().grid(), 0, "disc", "0.8");
        // The typed discount is still in the cell's editor until this call. postRow works on the
        // row set, so without the commit it would calculate from the old 0.9.
        f->detail().grid()->commitOpenEditor();
        ASSERT_TRUE(f->postRow(0));
        EXPECT_DOUBLE_EQ(rows.value(0, u"newprice").toDouble(), 80) << "100 at 0.8";
        EXPECT_DOUBLE_EQ(rows.value(0, u"amount").toDouble(), 160);
        trigger(f.get(), "save");
        EXPECT_TRUE(f->property("Changed").toBool()) << h.texts().join('|').toStdString();
        auto stored = [&](const char *column) {
            return server->scalar(QString::fromLatin1(form.stored).arg(QLatin1String(column)), {form.row}).toDouble();
        };
        // Read from the database after the save, because the figures in the grid only show that
        // the form calculated. The editor has to send the derived price and amount along with the
        // typed discount.
        EXPECT_DOUBLE_EQ(stored("newprice"), 80);
        EXPECT_DOUBLE_EQ(stored("amount"), 160);
    }
}

// A quantity of the barcode panel with more than 2 places is kept rounded half up to 2,
// and the row's amounts follow the quantity kept: the form shows what the server saves.
TEST_P(PurchaseForms, AScannedQuantityIsKeptToTwoPlacesAndTheAmountsFollowIt)
{
    seed();
    // Set before the form is opened, as the panel is shown or hidden at the start according to
    // this setting. The rate of 0 makes the amount with and without tax the same 90.9.
    sessionSettings().showbarcode = true;
    sessionSettings().purchaserate = 0;
    // The price of 90 sits in the goods' pprice column, and the provider gets price kind 1, which
    // selects that column. The scanned row takes its price this way, so both updates come before
    // the provider is picked.
    server->exec("update aa_goods set barcode = '690123', pprice = 90 where goodsid = ?", {goods});
    server->exec("update aa_company set pprice = 1 where companyid = ?", {provider});
    auto f = open<BillForm>("TForm_PP_Purchase");
    ASSERT_TRUE(f);
    ASSERT_NO_FATAL_FAILURE(chooseProvider(*f));
    auto *panel = f->findChild<QWidget *>("Form_AA_Barcode_Input1");
    ASSERT_TRUE(panel);
    auto *code = panel->findChild<QLineEdit *>("Edit_Barcode");
    auto *qty = panel->findChild<QLineEdit *>("Edit_Qty");
    ASSERT_TRUE(code && qty);
    // As a double, 1.005 lies slightly below its decimal value, and simple rounding to 2 places
    // would give 1.00. The expected 1.01 needs rounding that treats the number as the decimal the
    // clerk typed.
    qty->setText("1.005");
    code->setText("690123");
    QTest::keyClick(code, Qt::Key_Return);
    RowSet &rows = f->detail().rows();
    ASSERT_EQ(rows.rowCount(), 1) << h.texts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(rows.value(0, u"qty").toDouble(), 1.01);
    // 1.01 x 90 = 90.9. Calculated from the unrounded 1.005 it would be 90.45, and the form would
    // show an amount that does not fit the quantity beside it.
    EXPECT_DOUBLE_EQ(rows.value(0, u"amount").toDouble(), 90.9) << "1.01 at 90";
    EXPECT_DOUBLE_EQ(rows.value(0, u"goodsamount").toDouble(), 90.9);
    rows.setValue(0, u"storeid", store(QStringLiteral("一仓")));
    h.clear();
    ASSERT_TRUE(f->save(false)) << h.texts().join('|').toStdString();
    EXPECT_EQ(count("select count(*) from pp_purchasedetail where qty = 1.01 and goodsamount = 90.9"), 1)
        << "the server saves what the form showed";
}

// 整单折扣 goes to the rows when it is left with a discount other than the one they were
// last given: passing through the box with Enter keeps a discount typed in a row since,
// and a text that is no number or is below 0 becomes 1 (本次现结 such a text 0).
TEST_P(PurchaseForms, TheWholeBillDiscountReachesTheRowsOnlyWhenItChanged)
{
    seed();
    sessionSettings().purchaserate = 0;
    OrderPicker picker;
    offer(picker);
    // A saved bill with a whole-bill discount other than 1. On opening, the editor must count 0.9
    // as already given; if it started from 1, passing through the box would overwrite the row's
    // own discount.
    const qint64 saved = add("insert into pp_purchase (billcode, billdate, billtype, providerid, disc) "
                             "values ('CG3', '2024-06-03', 0, ?, 0.9)",
                             {provider}, "purchaseid");
    add("insert into pp_purchasedetail (purchaseid, goodsid, qty, oldprice, disc, newprice, amount, goodsamount) "
        "values (?, ?, 1, 100, 0.9, 90, 90, 90)",
        {saved, goods}, "purchasedetailid");
    const struct {
        const char *formClass;
        QVariantMap args;
        const char *given; // the discount the rows were last given
    } forms[] = {{"TForm_PP_Purchase", {}, "1"}, {"TForm_PP_Purchase_Edit1", {{"purchaseid", saved}}, "0.9"}};
    for (const auto &form : forms) {
        SCOPED_TRACE(form.formClass);
        auto f = open<BillForm>(form.formClass, form.args);
        ASSERT_TRUE(f);
        if (form.args.isEmpty())
            trigger(f.get(), "MenuItem1");
        RowSet &rows = f->detail().rows();
        ASSERT_GE(rows.rowCount(), 1);
        // Gives the row a discount of its own after the whole-bill discount was last given out.
        // 100 at 0.8 is 80, the state that the first step has to leave untouched.
        rows.setValue(0, u"disc", 0.8);
        ASSERT_TRUE(f->postRow(0));
        ASSERT_DOUBLE_EQ(rows.value(0, u"newprice").toDouble(), 80);
        QWidget *box = f->control("disc");
        // The steps build on one another. 0.5 differs from the last discount given, so the row
        // goes to 50; "abc" becomes 1, which differs from 0.5, so it goes to 100; "-2" and the
        // empty text also become 1 and leave it there.
        const struct {
            const char *typed, *shown;
            double disc, price;
        } steps[] = {
            {form.given, form.given, 0.8, 80}, // passing through: the row keeps its own
            {"0.5", "0.5", 0.5, 50},
            {"abc", "1", 1, 100},
            {"-2", "1", 1, 100},
            {"", "1", 1, 100},
        };
        // 本次现结 keeps only a number not below 0.
        for (const char *typed : {"abc", "-5"}) {
            // Runs before the discount steps and touches no row. Text that cannot be a payment
            // turns into "0", which the save accepts without a settlement method.
            f->setValue("payamount", typed);
            QWidget *pay = f->control("payamount");
            pay->setFocus();
            QTest::keyClick(pay, Qt::Key_Return);
            EXPECT_EQ(f->value("payamount"), "0") << typed;
        }
        for (const auto &step : steps) {
            SCOPED_TRACE(step.typed);
            f->setValue("disc", step.typed);
            // The text is put in before the box gets the focus, and Enter then leaves the box. It
            // is the leaving that settles the discount; the setValue alone is not what the test
            // relies on.
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Return);
            EXPECT_EQ(f->value("disc"), step.shown);
            EXPECT_DOUBLE_EQ(rows.value(0, u"disc").toDouble(), step.disc);
            EXPECT_DOUBLE_EQ(rows.value(0, u"newprice").toDouble(), step.price);
        }
    }
}

// Enter walks each header as the clerk reads it and comes round to its first box: an
// order's 合同号码 after its 结算方式, 预计到货, then 货运方式 and 到货地址 before 业务部门;
// read-only boxes are passed by.
TEST_P(PurchaseForms, EnterWalksTheHeaderInTheClerksOrderAndComesRound)
{
    seed();
    const qint64 openOrder = add(
        "insert into pp_order (billcode, billdate, providerid) values ('CD4', '2024-06-04', ?)", {provider}, "orderid");
    const qint64 openBill = add("insert into pp_purchase (billcode, billdate, billtype, providerid) "
                                "values ('CG4', '2024-06-04', 0, ?)",
                                {provider}, "purchaseid");
    // Hides the member order within this test. The first field is named again at the end, because
    // the walk has to come round: 11 entries stand for 10 presses of Enter.
    const QStringList order{"providerid",   "chargetypeid", "contractno", "revdate",  "trafficid", "adr",
                            "departmentid", "salesmanid",   "remark",     "billdate", "providerid"};
    const QStringList bill{"billtype",     "providerid", "invoiceid", "invoiceno", "payamount",
                           "chargetypeid", "chargedate", "disc",      "trafficid", "departmentid",
                           "salesmanid",   "remark",     "billdate",  "billtype"};
    // Takes the bill's chain without its first and last entry, both billtype, and closes it with
    // providerid. The editor's type cannot be changed, so Enter starts at the provider and returns
    // there: 13 entries in place of 14.
    QStringList editedBill = bill.mid(1, bill.size() - 2);
    editedBill << "providerid";
    const struct {
        const char *formClass;
        QVariantMap args;
        QStringList chain;
    } forms[] = {{"TForm_PP_Order", {}, order},
                 {"TForm_PP_Order_Edit1", {{"orderid", openOrder}}, order},
                 {"TForm_PP_Purchase", {}, bill},
                 {"TForm_PP_Purchase_Edit1", {{"purchaseid", openBill}}, editedBill}};
    for (const auto &form : forms) {
        SCOPED_TRACE(form.formClass);
        auto f = open<BillForm>(form.formClass, form.args);
        ASSERT_TRUE(f);
        QApplication::setActiveWindow(f.get());
        // The header field whose control holds the focus.
        auto focused = [&]() -> QString {
            // The focus often sits on a widget inside the header control, such as the line edit of
            // a combo box, so the search climbs through the parents until one of them is a header
            // control. The h in the inner loop is a header field and hides the test's h.
            for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
                for (const EditorField &h : f->declaration().header)
                    if (f->control(h.field) == w)
                        return h.field;
            return QStringLiteral("<none>");
        };
        f->control(form.chain.first())->setFocus();
        // The starting field is recorded before a key is sent, and the loop therefore begins at 1.
        // The walk gets as many entries as the expected chain, and the joined texts show the whole
        // path when one stop is wrong.
        QStringList walked{focused()};
        for (int i = 1; i < form.chain.size(); ++i) {
            keyIn(Qt::Key_Return);
            walked << focused();
        }
        EXPECT_EQ(walked.join('|').toStdString(), form.chain.join('|').toStdString());
    }
}

// Index 0 of the type box is a receipt, index 1 a return. A receipt quotes orders and a return
// quotes receipts, so rows taken under the one type have no valid source under the other, and the
// switch has to drop them.
TEST_P(PurchaseForms, BillTypeDecidesTheQuoteAndEmptiesTheRows)
{
    seed();
    OrderPicker picker;
    offer(picker);
    auto entry = open<BillForm>("TForm_PP_Purchase");
    ASSERT_TRUE(entry);
    EXPECT_TRUE(enabled(entry.get(), "MenuItem1"));
    EXPECT_FALSE(enabled(entry.get(), "MenuItem2"));
    trigger(entry.get(), "MenuItem1");
    ASSERT_EQ(entry->detail().rows().rowCount(), 1);
    // setCurrentIndex is called alone, without the activated signal that the range boxes of the
    // lists need. The form has to react to the change of the index itself.
    qobject_cast<QComboBox *>(entry->control("billtype"))->setCurrentIndex(1);
    EXPECT_EQ(entry->detail().rows().rowCount(), 0);
    EXPECT_FALSE(enabled(entry.get(), "MenuItem1"));
    EXPECT_TRUE(enabled(entry.get(), "MenuItem2"));
}

// 引用单据 on every purchase form, entry or editor: its menu holds the form's two quotes,
// the bill editor enabling them by the loaded bill's kind (orders for a receipt,
// receipts for a return), the order forms both; 当前缺件产品... only on the order entry.
TEST_P(PurchaseForms, EveryPurchaseFormQuotesUnderItsQuoteButtonTheEditorByTheBillsKind)
{
    seed();
    auto bill = [&](int type) {
        return add(
            "insert into pp_purchase (billcode, billdate, billtype, providerid) values ('CG2', '2024-06-01', ?, ?)",
            {type, provider}, "purchaseid");
    };
    // One stored bill of each kind, so the same editor class is opened twice with opposite menu
    // states. The type is loaded here and not chosen in the box, which makes this a different path
    // from the entry form.
    const qint64 receipt = bill(0), giveBack = bill(1);
    const qint64 openOrder = add(
        "insert into pp_order (billcode, billdate, providerid) values ('CD2', '2024-06-01', ?)", {provider}, "orderid");
    // The item names do not follow the menu's order on the order forms: the first caption, 引用销售订单,
    // is MenuItem2, and the second, 引用缺件申请单, is MenuItem1. The tests that quote into orders
    // trigger them by these names.
    const QStringList billQuotes{"引用采购订单", "引用采购入库单"}, orderQuotes{"引用销售订单", "引用缺件申请单"};
    const struct {
        const char *formClass, *key;
        qint64 id;
        QStringList menu;
        bool orders, receipts; // MenuItem1, MenuItem2 enabled
        bool shortGoods;
    } cases[] = {
        {"TForm_PP_Purchase", "", 0, billQuotes, true, false, false},
        {"TForm_PP_Purchase_Edit1", "purchaseid", receipt, billQuotes, true, false, false},
        {"TForm_PP_Purchase_Edit1", "purchaseid", giveBack, billQuotes, false, true, false},
        {"TForm_PP_Order", "", 0, orderQuotes, true, true, true},
        {"TForm_PP_Order_Edit1", "orderid", openOrder, orderQuotes, true, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.formClass) + " " + std::to_string(c.id));
        // An id of 0 stands for a new bill and opens the form without arguments. The key's name
        // differs by form, purchaseid for bills and orderid for orders.
        auto f = open<BillForm>(c.formClass, c.id ? QVariantMap{{c.key, c.id}} : QVariantMap{});
        ASSERT_TRUE(f);
        EXPECT_EQ(enabled(f.get(), "MenuItem1"), c.orders);
        EXPECT_EQ(enabled(f.get(), "MenuItem2"), c.receipts);
        auto *button = f->findChild<QAbstractButton *>("SpdOperator");
        ASSERT_TRUE(button);
        EXPECT_EQ(button->text(), "引用单据");
        auto *menu = button->findChild<QMenu *>("PopupMenu1");
        ASSERT_TRUE(menu);
        QStringList captions;
        for (const QAction *a : menu->actions())
            captions << a->text();
        // Compares the whole list, so an extra, missing or reordered entry fails as well as a
        // wrong caption.
        EXPECT_EQ(captions, c.menu);
        press(f.get(), "SpdOperator");
        EXPECT_TRUE(menu->isVisible());
        // Closes the popup before the next form is opened, so that it does not stay on top and
        // catch the input meant for others.
        menu->hide();
        // The button and the popup item N5 lead to the same shortage list and must come or be
        // missing together.
        EXPECT_EQ(f->findChild<QAbstractButton *>("SpeedButton2") != nullptr, c.shortGoods);
        EXPECT_EQ(f->findChild<QAction *>("N5") != nullptr, c.shortGoods);
    }
}

// The bill editor quotes into an open bill that has a header and rows already: the
// quoted bill's header comes over (a receipt's order with its freight, salesman and the
// provider's balance; a return's receipt with its invoice and cash paid), the bill's
// own rows, remark and settlement date stay, the quoted row keeps its source's store,
// prices and 需拉货 at the quantity still open; the save sends it with the changed
// header, and the server counts it on its source.
TEST_P(PurchaseForms, TheBillEditorQuotesIntoAnOpenBillAndTheSaveSendsTheQuotedRow)
{
    seed();
    sessionSettings().purchaserate = 0;
    const qint64 depot = store("一仓");
    const qint64 road = add("insert into aa_traffic (name) values ('汽运')", {}, "trafficid");
    const qint64 clerk = add("insert into aa_staff (name, salesman) values ('李四', 1)", {}, "staffid");
    const qint64 invoice = add("insert into aa_invoice (name) values ('增值税发票')", {}, "invoiceid");
    const qint64 received = add(
        "insert into pp_purchase (billcode, billdate, billtype, providerid, invoiceid, invoiceno, payamount, "
        "chargetypeid, chargedate, billstate) values ('CG8', '2024-06-01', 0, ?, ?, 'FP-1', 10, ?, '2024-06-01', 1)",
        {provider, invoice, cash}, "purchaseid");
    // The receipt row holds the amounts its audit posted: a return takes back no more.
    const qint64 receivedRow = add("insert into pp_purchasedetail (purchaseid, storeid, goodsid, qty, oldprice, disc, "
                                   "newprice, amount, goodsamount, referqty) values (?, ?, ?, 4, 100, 1, 100, 400, "
                                   "400, 1)",
                                   {received, depot, goods}, "purchasedetailid");
    // One case for each kind of bill, with the columns its picker really differs in. The order row
    // states its open quantity in notqty and its flag in by_pull; the receipt row has no notqty,
    // so 4 - 1 = 3 must be worked out, and names the flag pull.
    const struct {
        int billType;
        const char *command, *picker;
        QStringList headFields;
        QVariantList head;
        QStringList rowFields;
        QVariantList row;
        qint64 source;
        double qty;
        bool pull;
        const char *sourceCount; // the source's referqty after the save
    } cases[] = {
        {0,
         "MenuItem1",
         "TForm_PP_Order_Select1",
         {"orderid", "billcode", "providerid", "by_provider", "chargetypeid", "by_chargetype", "trafficid",
          "by_traffic", "departmentid", "by_department", "salesmanid", "by_salesman", "by_balance"},
         {order, "CD1", provider, "海风电器", cash, "现金", road, "汽运", dept, "采购部", clerk, "李四", 1200.5},
         {"by_selectflag", "orderdetailid", "goodsid", "storeid", "by_goodsstore", "by_goodsno", "by_goodsname",
          "by_goodsunit", "qty", "referqty", "notqty", "oldprice", "disc", "newprice", "taxrate", "by_pull"},
         {true, orderRow, goods, depot, "一仓", "K1", "空调", "台", 5, 2, 3, 100, 1, 100, 0, true},
         orderRow,
         3,
         true,
         "select referqty from pp_orderdetail where orderdetailid = ?"},
        {1,
         "MenuItem2",
         "TForm_PP_Purchase_Select1",
         {"purchaseid", "billcode", "providerid", "by_provider", "invoiceid", "by_invoice", "invoiceno", "payamount",
          "chargetypeid", "by_chargetype", "by_balance"},
         {received, "CG8", provider, "海风电器", invoice, "增值税发票", "FP-1", 10, cash, "现金", 1200.5},
         {"by_selectflag", "purchasedetailid", "goodsid", "storeid", "by_goodsstore", "by_goodsno", "by_goodsname",
          "by_goodsunit", "qty", "referqty", "oldprice", "disc", "newprice", "taxrate", "pull"},
         {true, receivedRow, goods, depot, "一仓", "K1", "空调", "台", 4, 1, 100, 1, 100, 0, false},
         receivedRow,
         3,
         false,
         "select referqty from pp_purchasedetail where purchasedetailid = ?"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.billType);
        // The bill has its own settlement date and remark and no settlement method. After the
        // quote the method must be the source's, while the old remark shows what a quote must
        // leave alone.
        const qint64 id = add("insert into pp_purchase (billcode, billdate, billtype, providerid, chargedate, remark) "
                              "values ('CG3', '2024-06-03', ?, ?, '2024-06-04', '旧备注')",
                              {c.billType, provider}, "purchaseid");
        // The row that is there before the quote. Its key is kept to check after the save that
        // this very row is still stored, and was not deleted and written again under a new key.
        const qint64 own = add("insert into pp_purchasedetail (purchaseid, storeid, goodsid, qty, oldprice, disc, "
                               "newprice, amount, goodsamount) values (?, ?, ?, 1, 50, 1, 50, 50, 50)",
                               {id, depot, goods}, "purchasedetailid");
        // Lives for one pass of the loop, so the real picker is back before the next case
        // registers its own class. The rows are set before the form's command opens it.
        QuotePickerStandIn picker(c.picker, c.headFields, c.rowFields);
        picker.headRow = c.head;
        picker.rows = {c.row};
        auto f = open<BillForm>("TForm_PP_Purchase_Edit1", {{"purchaseid", id}});
        ASSERT_TRUE(f);
        ASSERT_EQ(f->detail().rows().rowCount(), 1);
        trigger(f.get(), c.command);
        RowSet &rows = f->detail().rows();
        ASSERT_EQ(rows.rowCount(), 2) << "the bill's own row and the quoted one";
        EXPECT_EQ(rows.value(1, u"referbillid").toLongLong(), c.source);
        EXPECT_DOUBLE_EQ(rows.value(1, u"qty").toDouble(), c.qty) << "what is still open";
        EXPECT_EQ(rows.value(1, u"storeid").toLongLong(), depot);
        EXPECT_EQ(rows.value(1, u"pull").toBool(), c.pull);
        EXPECT_EQ(f->picker("chargetypeid")->chosenId(), cash);
        // The balance comes from the picker's header and is not stored with the purchase bill in
        // this test. The box shows it as text, so it is compared as "1200.5".
        EXPECT_EQ(f->value("by_balance"), "1200.5");
        EXPECT_EQ(f->value("remark"), "旧备注");
        if (c.billType == 0) {
            EXPECT_EQ(f->picker("trafficid")->chosenId(), road);
            EXPECT_EQ(f->picker("salesmanid")->chosenId(), clerk);
            EXPECT_EQ(f->picker("departmentid")->chosenId(), dept);
        } else {
            EXPECT_EQ(f->picker("invoiceid")->chosenId(), invoice);
            EXPECT_EQ(f->value("invoiceno"), "FP-1");
            EXPECT_EQ(f->value("payamount"), "10");
        }
        trigger(f.get(), c.command);
        EXPECT_EQ(rows.rowCount(), 2) << "quoted again: no second row";

        trigger(f.get(), "save");
        EXPECT_TRUE(f->property("Changed").toBool()) << h.texts().join('|').toStdString();
        EXPECT_EQ(count("select count(*) from pp_purchasedetail where purchaseid = ?", {id}), 2);
        EXPECT_EQ(count("select count(*) from pp_purchasedetail where purchasedetailid = ?", {own}), 1);
        // billType + 1 is the expected kind of source: a receipt (0) quotes an order row as 1, a
        // return (1) a receipt row as 2. Together with the source's key this finds the one quoted
        // row.
        EXPECT_DOUBLE_EQ(server
                             ->scalar("select qty from pp_purchasedetail where purchaseid = ? and referbilltype = ? "
                                      "and referbillid = ?",
                                      {id, c.billType + 1, c.source})
                             .toDouble(),
                         c.qty);
        // count() hands back the first figure of the query as a whole number. Here and in the
        // lines below it reads a single column, not a number of rows.
        EXPECT_EQ(count("select pull from pp_purchasedetail where purchaseid = ? and referbillid = ?", {id, c.source}),
                  c.pull ? 1 : 0);
        // The order row began with 2 counted and the receipt row with 1; both must read 3 after
        // the save. The server sets the sum of the rows that quote them and does not add to the
        // old count.
        EXPECT_DOUBLE_EQ(server->scalar(QString::fromLatin1(c.sourceCount), {c.source}).toDouble(), c.qty)
            << "the server counts the quote on its source";
        EXPECT_EQ(count("select chargetypeid from pp_purchase where purchaseid = ?", {id}), cash);
        EXPECT_EQ(server->scalar("select remark from pp_purchase where purchaseid = ?", {id}).toString(), "旧备注");
        if (c.billType == 0) {
            EXPECT_EQ(count("select trafficid from pp_purchase where purchaseid = ?", {id}), road);
            EXPECT_EQ(count("select salesmanid from pp_purchase where purchaseid = ?", {id}), clerk);
        } else {
            EXPECT_EQ(count("select invoiceid from pp_purchase where purchaseid = ?", {id}), invoice);
            EXPECT_EQ(server->scalar("select invoiceno from pp_purchase where purchaseid = ?", {id}).toString(),
                      "FP-1");
            EXPECT_DOUBLE_EQ(server->scalar("select payamount from pp_purchase where purchaseid = ?", {id}).toDouble(),
                             10);
        }
    }
}

// A return quoting a receipt takes of each ticked row what is not yet returned: a row
// returned in part its rest, a row returned in full 0 (and amounts 0), never the
// quantity received.
TEST_P(PurchaseForms, AReturnQuotesOfEachReceiptRowWhatIsNotYetReturned)
{
    seed();
    // The field list has no notqty, so the form has to work out the rest from qty and referqty: 4
    // - 1 = 3 and 2 - 2 = 0. The keys 1, 11 and 12 need no rows in the database, because this bill
    // is never saved.
    const QStringList rowFields{"by_selectflag", "purchasedetailid", "goodsid", "by_goodsno", "by_goodsname",
                                "by_goodsunit",  "qty",              "referqty", "oldprice", "disc",
                                "newprice",      "taxrate"};
    QuotePickerStandIn picker("TForm_PP_Purchase_Select1", {"purchaseid", "billcode", "providerid", "by_provider"},
                              rowFields);
    picker.headRow = {1, "CG8", provider, "海风电器"};
    picker.rows = {{true, 11, goods, "K1", "空调", "台", 4, 1, 100, 1, 100, 0},
                   {true, 12, goods, "K1", "空调", "台", 2, 2, 100, 1, 100, 0}};
    auto entry = open<BillForm>("TForm_PP_Purchase");
    ASSERT_TRUE(entry);
    // Has to come before the trigger. MenuItem2 is enabled only for a return, and a new bill
    // starts as a receipt.
    qobject_cast<QComboBox *>(entry->control("billtype"))->setCurrentIndex(1);
    trigger(entry.get(), "MenuItem2");
    RowSet &rows = entry->detail().rows();
    ASSERT_EQ(rows.rowCount(), 2);
    for (const auto &[row, qty] : {std::pair{0, 3.0}, std::pair{1, 0.0}}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(rows.value(row, u"referbilltype").toInt(), 2);
        EXPECT_DOUBLE_EQ(rows.value(row, u"qty").toDouble(), qty);
        // At a price of 100, discount 1 and tax 0 the amount is the quantity times 100. The fully
        // returned row must give 0 here as well; an amount taken from the received quantity would
        // be 200.
        EXPECT_DOUBLE_EQ(rows.value(row, u"goodsamount").toDouble(), qty * 100);
    }
}

// The order editor quotes sales-order and shortage rows into an open order that has
// rows already, its own header staying; the save sends both rows, and the shortage row
// counts what the order quotes of it.
TEST_P(PurchaseForms, TheOrderEditorQuotesSalesOrderAndShortageRowsAndTheSaveSendsThem)
{
    seed();
    sessionSettings().purchaserate = 0.13;
    const qint64 customer = add("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
    const qint64 sale = add("insert into ss_order (billcode, billdate, customerid, billstate) "
                            "values ('XD1', '2024-06-01', ?, 1)",
                            {customer}, "orderid");
    const qint64 saleRow = add("insert into ss_orderdetail (orderid, goodsid, qty, notqty) values (?, ?, 2, 2)",
                               {sale, goods}, "orderdetailid");
    const qint64 shortage = add("insert into st_shortstock (billcode, billdate, billstate) values ('QJ1', "
                                "'2024-06-01', 1)",
                                {}, "shortstockid");
    const qint64 shortRow = add("insert into st_shortstockdetail (shortstockid, goodsid, qty) values (?, ?, 3)",
                                {shortage, goods}, "shortstockdetailid");
    const qint64 id = add("insert into pp_order (billcode, billdate, providerid, chargetypeid) values ('CD3', "
                          "'2024-06-03', ?, ?)",
                          {provider, cash}, "orderid");
    add("insert into pp_orderdetail (orderid, goodsid, qty, oldprice, disc, newprice, notqty) values (?, ?, 1, 100, 1, "
        "100, 1)",
        {id, goods}, "orderdetailid");
    const QStringList rowFields{"by_selectflag", "goodsid",      "by_goodsno", "by_goodsname",
                                "by_goodsmodal", "by_goodsunit", "qty"};
    // The row's key is put in front of the shared columns, so in these tables the tick is the
    // second value. The two sources differ only in the name of that key.
    QuotePickerStandIn salesOrders("TForm_SS_Order_Select1", {"orderid", "billcode", "chargetypeid", "by_chargetype"},
                                   QStringList{"orderdetailid"} + rowFields);
    // The quoted header carries settlement 0 with an empty name. If the order took the header
    // over, its own method would be lost, which makes the later check on cash meaningful.
    salesOrders.headRow = {sale, "XD1", 0, ""};
    salesOrders.rows = {{saleRow, true, goods, "K1", "空调", "m", "台", 2}};
    QuotePickerStandIn shortages("TForm_ST_Shortstock_Select1", {"shortstockid", "billcode"},
                                 QStringList{"shortstockdetailid"} + rowFields);
    shortages.headRow = {shortage, "QJ1"};
    shortages.rows = {{shortRow, true, goods, "K1", "空调", "m", "台", 3}};

    auto f = open<BillForm>("TForm_PP_Order_Edit1", {{"orderid", id}});
    ASSERT_TRUE(f);
    ASSERT_EQ(f->detail().rows().rowCount(), 1);
    // The order of the two quotes fixes the rows: row 0 is the order's own, row 1 the sales-order
    // row of kind 2, row 2 the shortage row of kind 3.
    trigger(f.get(), "MenuItem2"); // 引用销售订单
    trigger(f.get(), "MenuItem1"); // 引用缺件申请单
    RowSet &rows = f->detail().rows();
    ASSERT_EQ(rows.rowCount(), 3);
    EXPECT_EQ(rows.value(1, u"referbilltype").toInt(), 2);
    EXPECT_EQ(rows.value(2, u"referbilltype").toInt(), 3);
    EXPECT_EQ(f->picker("chargetypeid")->chosenId(), cash) << "nothing of the quoted header";
    trigger(f.get(), "save");
    EXPECT_TRUE(f->property("Changed").toBool()) << h.texts().join('|').toStdString();
    for (const auto &[type, source, qty] : {std::tuple{2, saleRow, 2.0}, std::tuple{3, shortRow, 3.0}}) {
        SCOPED_TRACE(type);
        EXPECT_DOUBLE_EQ(server
                             ->scalar("select qty from pp_orderdetail where orderid = ? and referbilltype = ? and "
                                      "referbillid = ?",
                                      {id, type, source})
                             .toDouble(),
                         qty);
    }
    // Three rows in the database: the one that was there and the two quoted. A save that sent only
    // the new rows as the full content would leave two.
    EXPECT_EQ(count("select count(*) from pp_orderdetail where orderid = ?", {id}), 3);
    EXPECT_DOUBLE_EQ(
        server->scalar("select referqty from st_shortstockdetail where shortstockdetailid = ?", {shortRow}).toDouble(),
        3);
}

// The same through the real pickers of the sale and stock areas: the ticked source row's
// own key (not its bill's) is saved as the order row's referbillid with its quantity.
TEST_P(PurchaseForms, TheOrderQuotesSalesOrderAndShortageRowsThroughTheRealPickers)
{
    seed();
    // Stops the date on the day the bills bear. The two pickers are used with the range they open
    // with, so on another day their lists might not reach these bills.
    const ClockStandsStill clock(QDate(2024, 6, 3));
    const QString billDate = QStringLiteral("2024-06-03 09:00:00");
    // Bills of no interest first, so that bill keys and row keys differ.
    for (int i = 0; i < 4; ++i) {
        // Four bills without rows push the bill keys ahead of the row keys. If both were 1, saving
        // the bill's key in place of the row's would go unnoticed; the two ASSERT_NE below make
        // sure that they differ.
        add("insert into ss_order (billcode, billstate) values ('X', 0)", {}, "orderid");
        add("insert into st_shortstock (billcode, billstate) values ('Y', 0)", {}, "shortstockid");
    }
    const qint64 customer = add("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
    const qint64 sale = add("insert into ss_order (billcode, billdate, customerid, billstate) values ('XD1', ?, ?, 1)",
                            {billDate, customer}, "orderid");
    const qint64 saleRow = add("insert into ss_orderdetail (orderid, goodsid, qty, notqty) values (?, ?, 2, 2)",
                               {sale, goods}, "orderdetailid");
    const qint64 shortage = add("insert into st_shortstock (billcode, billdate, billstate) values ('QJ1', ?, 1)",
                                {billDate}, "shortstockid");
    const qint64 shortRow = add("insert into st_shortstockdetail (shortstockid, goodsid, qty) values (?, ?, 3)",
                                {shortage, goods}, "shortstockdetailid");
    ASSERT_NE(saleRow, sale);
    ASSERT_NE(shortRow, shortage);
    const qint64 id = add("insert into pp_order (billcode, billdate, providerid, chargetypeid) values ('CD3', "
                          "'2024-06-03', ?, ?)",
                          {provider, cash}, "orderid");
    add("insert into pp_orderdetail (orderid, goodsid, qty, oldprice, disc, newprice, notqty) values (?, ?, 1, 100, 1, "
        "100, 1)",
        {id, goods}, "orderdetailid");
    const auto pickAll = [&](const QString &code) {
        // The driver runs later, inside trigger, so it holds its own copy of the code. Showing the
        // dialog and handling the waiting events lets it load its list before the bill is looked
        // up and taken.
        h.drivers.push_back([this, code](QDialog *d) {
            d->show();
            QApplication::processEvents();
            return takeQuotedBill(d, "billcode", code);
        });
    };

    auto f = open<BillForm>("TForm_PP_Order_Edit1", {{"orderid", id}});
    ASSERT_TRUE(f);
    pickAll("XD1");
    trigger(f.get(), "MenuItem2"); // 引用销售订单
    pickAll("QJ1");
    trigger(f.get(), "MenuItem1"); // 引用缺件申请单
    // Both drivers must be used up. A quote that opened no picker would leave one behind, and the
    // second picker would then get the wrong bill code.
    EXPECT_TRUE(h.drivers.empty()) << "both real pickers were opened";
    ASSERT_EQ(f->detail().rows().rowCount(), 3) << h.texts().join('|').toStdString();
    trigger(f.get(), "save");
    EXPECT_TRUE(f->property("Changed").toBool()) << h.texts().join('|').toStdString();
    for (const auto &[type, source, qty] : {std::tuple{2, saleRow, 2.0}, std::tuple{3, shortRow, 3.0}}) {
        SCOPED_TRACE(type);
        EXPECT_DOUBLE_EQ(server
                             ->scalar("select qty from pp_orderdetail where orderid = ? and referbilltype = ? and "
                                      "referbillid = ? and goodsid = ?",
                                      {id, type, source, goods})
                             .toDouble(),
                         qty);
    }
    EXPECT_DOUBLE_EQ(
        server->scalar("select referqty from st_shortstockdetail where shortstockdetailid = ?", {shortRow}).toDouble(),
        3);
}

TEST_P(PurchaseForms, PickersOfferTheProvidersBillsAndWithPullOnlyRowsStillToFetch)
{
    seed();
    // A receipt and a return under the same code, each audited and with a row still to be fetched.
    // The pickers must tell them apart by billtype, since neither the code nor the provider
    // differs.
    for (int type : {0, 1}) {
        const qint64 bill = add("insert into pp_purchase (billcode, billdate, billtype, providerid, billstate) "
                                "values ('CG1', '2024-06-01', ?, ?, 1)",
                                {type, provider}, "purchaseid");
        add("insert into pp_purchasedetail (purchaseid, goodsid, qty, pull) values (?, ?, 2, 1)", {bill, goods},
            "purchasedetailid");
    }
    const struct {
        const char *formClass;
        QVariantMap args;
        QString headers, rows;
    } cases[] = {
        {"TForm_PP_Order_Select1",
         {{"providerid", provider}},
         QStringLiteral("a.providerid=%1").arg(provider),
         "a.escqty=0"},
        {"TForm_PP_Purchase_Select1", {{"PullOnly", 1}}, "a.billtype=0", "a.pull=1 and a.qty>a.expressqty"},
        {"TForm_PP_Purchase_Select1", {}, "a.billtype=0", "a.qty>a.referqty"},
        {"TForm_PP_Purchase_Select2", {}, "a.billtype=1", "a.purchaseid="},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.formClass);
        // Started before the form opens, because the queries to be checked are sent during the
        // opening. The condition is the fifth text, index 4, in the first argument of AA_Query.
        ScriptedCalls calls(*clientContext().server);
        auto w = open<QWidget>(c.formClass, c.args);
        ASSERT_TRUE(w);
        QStringList conditions;
        for (const ScriptedCalls::Call &call : calls.callsOf(vendrel::AA_Query))
            conditions << texts(call.args.value(0).toList()).value(4);
        const QString all = conditions.join('|');
        EXPECT_TRUE(all.contains(c.headers)) << all.toStdString();
        EXPECT_TRUE(all.contains(c.rows)) << all.toStdString();
        // Works in both directions: the clause on pull must be there with the argument and missing
        // without it. Otherwise returns could quote only the rows that somebody has to fetch.
        EXPECT_EQ(c.args.contains("PullOnly"), all.contains("a.pull=1")) << all.toStdString();
    }
    // With PullOnly a receipt whose rows to be fetched are all in is not offered at all.
    const qint64 arrived = add("insert into pp_purchase (billcode, billdate, billtype, providerid, billstate) "
                               "values ('CG2', '2024-06-01', 0, ?, 1)",
                               {provider}, "purchaseid");
    // The bill has one row to be fetched that came in completely, 2 of 2, and one that is not to
    // be fetched. Neither leaves anything to collect, so the whole bill drops out under PullOnly
    // and stays offered without it.
    add("insert into pp_purchasedetail (purchaseid, goodsid, qty, outinqty, pull) values (?, ?, 2, 2, 1)",
        {arrived, goods}, "purchasedetailid");
    add("insert into pp_purchasedetail (purchaseid, goodsid, qty, pull) values (?, ?, 3, 0)", {arrived, goods},
        "purchasedetailid");
    for (const bool pull : {true, false}) {
        SCOPED_TRACE(pull);
        auto w = open<QWidget>("TForm_PP_Purchase_Select1", pull ? QVariantMap{{"PullOnly", 1}} : QVariantMap{});
        ASSERT_TRUE(w);
        auto *range = w->findChild<QComboBox *>("ComboBox2");
        ASSERT_TRUE(range);
        range->setCurrentIndex(range->count() - 1); // 全部业务
        // Qt emits activated only for a choice by the user, not for setCurrentIndex. The signal is
        // sent by hand so that the list is loaded again for the new range.
        emit range->activated(range->count() - 1);
        const RowSet *bills = w->findChild<RowSet *>("ClientDataSet1");
        ASSERT_TRUE(bills);
        QStringList codes = column(*bills, "billcode");
        // Sorted because the test is about which bills are offered; their order in the list is not
        // part of it.
        codes.sort();
        EXPECT_EQ(codes, pull ? QStringList{"CG1"} : QStringList({"CG1", "CG2"}));
    }
}

// A receipt row returned in full before it was fetched is still offered to the delivery
// orders that fetch it (its return goes out only once it came in), and no more to returns.
TEST_P(PurchaseForms, ARowReturnedInFullBeforeItCameInIsStillOfferedForFetching)
{
    seed();
    const qint64 bill = add("insert into pp_purchase (billcode, billdate, billtype, providerid, billstate) "
                            "values ('CG3', '2024-06-01', 0, ?, 1)",
                            {provider}, "purchaseid");
    // Quantity 2 with 2 returned and nothing delivered. For fetching the picker asks for qty >
    // expressqty, which still holds; for returns it asks for qty > referqty, and 2 > 2 does not.
    const qint64 row = add("insert into pp_purchasedetail (purchaseid, goodsid, qty, referqty, pull) "
                           "values (?, ?, 2, 2, 1)",
                           {bill, goods}, "purchasedetailid");
    for (const bool pull : {true, false}) {
        SCOPED_TRACE(pull);
        auto w = open<QWidget>("TForm_PP_Purchase_Select1", pull ? QVariantMap{{"PullOnly", 1}} : QVariantMap{});
        ASSERT_TRUE(w);
        auto *range = w->findChild<QComboBox *>("ComboBox2");
        ASSERT_TRUE(range);
        range->setCurrentIndex(range->count() - 1); // 全部业务
        emit range->activated(range->count() - 1);
        RowSet *bills = w->findChild<RowSet *>("ClientDataSet1");
        const RowSet *rows = w->findChild<RowSet *>("ClientDataSet2");
        ASSERT_TRUE(bills && rows);
        const int at = bills->find(bills->fieldIndex(QStringLiteral("purchaseid")), bill);
        // The bill is listed in both passes, also without PullOnly. Only its rows differ, so the
        // test selects the bill and then looks at the second row set.
        ASSERT_GE(at, 0);
        bills->setCurrentRow(at);
        // Tells an empty result from rows that were never loaded. Without it the empty list
        // expected in the second pass would also be met by a picker that did not react to the
        // selected bill.
        ASSERT_TRUE(rows->isActive());
        EXPECT_EQ(column(*rows, "purchasedetailid"), pull ? QStringList{QString::number(row)} : QStringList{});
    }
}

// The purchase list and the bill pickers search by the same eighteen modes; 按仓库查询
// finds a bill by a row's store, 按产品规格查询 by a row's goods model; a typed quote, % or
// _ is found as itself.
TEST_P(PurchaseForms, TheBillListsSearchByTheirStoresAndTheirGoodsModels)
{
    seed();
    const qint64 east = store("东仓"), west = store("西仓");
    const qint64 model = add("insert into aa_goods (tablecode, name, goodsmodal) values ('K2', '冰箱', 'BCD-215')", {},
                             "goodsid");
    // Each bill has one row, with its own store and its own goods, so a hit on a store or a model
    // names one bill. The bills are audited receipts, as the picker lists no others and both forms
    // run the same searches.
    for (const auto &[code, storeId, goodsId] :
         {std::tuple{"CG-E", east, model}, std::tuple{"CG-W", west, goods}}) {
        const qint64 bill = add("insert into pp_purchase (billcode, billdate, billtype, providerid, billstate) "
                                "values (?, '2024-06-01', 0, ?, 1)",
                                {code, provider}, "purchaseid");
        add("insert into pp_purchasedetail (purchaseid, storeid, goodsid, qty) values (?, ?, ?, 1)",
            {bill, storeId, goodsId}, "purchasedetailid");
    }
    // A typed quote, % or _ is found as itself: as wildcards they would find CG-X too.
    for (const auto &[code, remark] : {std::pair{"CG-Q", "让利50%_O'Neil"}, std::pair{"CG-X", "让利50xyO'Neil"}}) {
        const qint64 bill = add("insert into pp_purchase (billcode, billdate, billtype, providerid, billstate, "
                                "remark) values (?, '2024-06-01', 0, ?, 1, ?)",
                                {code, provider, QString::fromUtf8(remark)}, "purchaseid");
        add("insert into pp_purchasedetail (purchaseid, goodsid, qty) values (?, ?, 1)", {bill, goods},
            "purchasedetailid");
    }
    const QStringList modes = {"按单据编号查询", "按制单日期查询", "按制单人查询",   "按厂商名称查询", "按发票类别查询",
                               "按发票号码查询", "按结算方式查询", "按货运方式查询", "按业务部门查询", "按业务员查询",
                               "按审核日期查询", "按审核人查询",   "按单据备注查询", "按仓库查询",     "按产品编号查询",
                               "按产品名称查询", "按产品规格查询", "显示全部"};
    // mode is the place in the list above, counted from 0: 0 the bill code, 12 the remark, 13 the
    // store, 16 the goods model. "西" finds 西仓, so a part of the name is enough. "CG-_" finds
    // nothing, while as a wildcard it would match all four codes.
    const struct {
        int mode;
        QString text;
        QStringList found;
    } searches[] = {{13, "东仓", {"CG-E"}},   {13, "西", {"CG-W"}},    {16, "BCD", {"CG-E"}},
                    {12, "50%_O'", {"CG-Q"}}, {12, "xyO'N", {"CG-X"}}, {0, "CG-_", {}}};
    for (const char *formClass : {"TForm_PP_Purchase_Query1", "TForm_PP_Purchase_Select1"}) {
        SCOPED_TRACE(formClass);
        auto w = open<QWidget>(formClass);
        ASSERT_TRUE(w);
        auto *box = w->findChild<QComboBox *>("ComboBox1");
        ASSERT_TRUE(box);
        QStringList listed;
        for (int i = 0; i < box->count(); ++i)
            listed << box->itemText(i);
        EXPECT_EQ(listed.join('|').toStdString(), modes.join('|').toStdString());
        auto *range = w->findChild<QComboBox *>("ComboBox2");
        ASSERT_TRUE(range);
        range->setCurrentIndex(range->count() - 1); // 全部业务
        for (const auto &s : searches) {
            SCOPED_TRACE(s.text.toStdString());
            // The range was changed without sending activated. That is enough here, because the
            // search asks the server again and takes the range box as it stands.
            searchList(w.get(), s.mode, s.text);
            const RowSet *bills = w->findChild<RowSet *>("ClientDataSet1");
            ASSERT_TRUE(bills);
            EXPECT_EQ(column(*bills, "billcode"), s.found) << h.texts().join('|').toStdString();
        }
    }
}

// The receipt picker names what its rows brought in (已入库数量), the return picker what
// its rows took out (已出库数量), with bills listed or none.
TEST_P(PurchaseForms, TheBillPickersNameTheirRowsMovedQuantity)
{
    seed();
    // The empty pass has to come first, as the bills added in the second stay in the database. It
    // shows that the column title does not depend on a bill being selected.
    for (const bool listed : {false, true}) {
        if (listed)
            for (int type : {0, 1}) {
                const qint64 bill = add("insert into pp_purchase (billcode, billdate, billtype, providerid, "
                                        "billstate) values (?, '2024-06-01', ?, ?, 1)",
                                        {QStringLiteral("CG-T%1").arg(type), type, provider}, "purchaseid");
                add("insert into pp_purchasedetail (purchaseid, goodsid, qty) values (?, ?, 2)", {bill, goods},
                    "purchasedetailid");
            }
        for (const auto &[formClass, title] : {std::pair{"TForm_PP_Purchase_Select1", "已入库数量"},
                                               std::pair{"TForm_PP_Purchase_Select2", "已出库数量"}}) {
            SCOPED_TRACE(std::string(formClass) + (listed ? " listed" : " empty"));
            auto w = open<QWidget>(formClass);
            ASSERT_TRUE(w);
            auto *range = w->findChild<QComboBox *>("ComboBox2");
            ASSERT_TRUE(range);
            range->setCurrentIndex(range->count() - 1); // 全部业务
            emit range->activated(range->count() - 1);
            const RowSet *bills = w->findChild<RowSet *>("ClientDataSet1");
            ASSERT_TRUE(bills);
            // One receipt and one return are stored, and each picker must list only its own kind,
            // hence 1 and not 2.
            EXPECT_EQ(bills->rowCount(), listed ? 1 : 0);
            auto *grid = w->findChild<DataGrid *>("DBGridEh2");
            ASSERT_TRUE(grid);
            EXPECT_EQ(grid->view()->model()->headerData(grid->findColumn("outinqty"), Qt::Horizontal).toString(),
                      QString::fromUtf8(title));
        }
    }
}

// The quoting pickers sum their rows under 合计 in the tick column, the first.
TEST_P(PurchaseForms, ThePickersTotalTheirRowsUnderTheTickColumn)
{
    seed();
    for (const char *formClass : {"TForm_PP_Order_Select1", "TForm_PP_Purchase_Select1", "TForm_PP_Purchase_Select2"}) {
        SCOPED_TRACE(formClass);
        auto w = open<QWidget>(formClass);
        ASSERT_TRUE(w);
        auto *grid = w->findChild<DataGrid *>("DBGridEh2");
        ASSERT_TRUE(grid);
        // The tick column must really be the first, otherwise the check on the footer of column 0
        // would look at something else. The empty footer under the goods number shows that the
        // label was moved and not doubled.
        ASSERT_EQ(grid->findColumn("by_selectflag"), 0);
        EXPECT_EQ(grid->footerText(0), QStringLiteral("合计"));
        EXPECT_EQ(grid->footerText(grid->findColumn("by_goodsno")), QString());
    }
}

// Enter walks the top bar of the purchase lists and pickers: from the range box to the
// search mode, from the mode to the search text.
TEST_P(PurchaseForms, EnterWalksTheListsFromTheRangeToTheModeToTheText)
{
    seed();
    for (const char *formClass : {"TForm_PP_Order_Query1", "TForm_PP_Purchase_Query1", "TForm_PP_Order_Select1",
                                  "TForm_PP_Purchase_Select1", "TForm_PP_Purchase_Select2"}) {
        SCOPED_TRACE(formClass);
        auto w = open<QWidget>(formClass);
        ASSERT_TRUE(w);
        w->show();
        // Focus by keyboard needs a shown and active window. The processEvents calls after each
        // setFocus let the change take effect before the key is sent.
        QApplication::setActiveWindow(w->window());
        auto *range = w->findChild<QComboBox *>("ComboBox2");
        auto *mode = w->findChild<QComboBox *>("ComboBox1");
        auto *text = w->findChild<QLineEdit *>("Edit1");
        ASSERT_TRUE(range && mode && text);
        range->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), range);
        keyIn(Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), mode);
        // Sets the focus again although it should be there already. The second step is then tested
        // by itself, even when the first one failed.
        mode->setFocus();
        QApplication::processEvents();
        keyIn(Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), text);
    }
}

// 我的配置列 on the order list's rows saves the operator's own columns of the rows'
// grid, which the list lays out so again at its next opening.
TEST_P(PurchaseForms, TheOrderListKeepsTheOperatorsOwnRowColumns)
{
    seed();
    auto list = open<frames::PagedList>("TForm_PP_Order_Query1");
    ASSERT_TRUE(list);
    auto *grid = list->findChild<DataGrid *>("DBGridEh2");
    ASSERT_TRUE(grid);
    const int ordered = grid->findColumn("qty");
    ASSERT_GE(ordered, 0);
    EXPECT_TRUE(grid->isColumnVisible(ordered));
    h.drivers.push_back([](QDialog *d) {
        auto *columns = d->findChild<QTreeWidget *>();
        // EXPECT and the check in the loop are used because an ASSERT needs a function that
        // returns nothing, and a driver returns the dialog's result.
        EXPECT_TRUE(columns);
        for (int i = 0; columns && i < columns->topLevelItemCount(); ++i)
            if (columns->topLevelItem(i)->text(1) == "订货量")
                columns->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
        press(d, "BitBtn1");
        return d->result();
    });
    trigger(list.get(), "ownColumns");
    EXPECT_FALSE(grid->isColumnVisible(ordered)) << h.texts().join('|').toStdString();

    // The assignment destroys the first list and its grid with it, so the old pointer must not be
    // used any more; grid is looked up again two lines below.
    list = open<frames::PagedList>("TForm_PP_Order_Query1");
    ASSERT_TRUE(list);
    grid = list->findChild<DataGrid *>("DBGridEh2");
    EXPECT_FALSE(grid->isColumnVisible(grid->findColumn("qty"))) << "the saved layout at the next opening";
    // The open quantity was not unticked. It shows that only the chosen column is hidden, and that
    // the list was not laid out without its columns altogether.
    EXPECT_TRUE(grid->isColumnVisible(grid->findColumn("notqty")));
}

// 采购查询 asks about a receipt and a return alike as 采购单; a question answered No
// changes nothing.
TEST_P(PurchaseForms, ThePurchaseListAsksAboutEveryBillAsAPurchaseBill)
{
    seed();
    const ClockStandsStill clock(QDate(2024, 6, 15));
    // An open receipt, an open return and an audited return. 反审核 needs an audited bill, 审核 and 删除
    // an open one, so each question has a bill on which its command is available.
    for (const auto &[code, type, state] : {std::tuple{"CG-R", 0, 0}, std::tuple{"CG-T", 1, 0}, std::tuple{"CG-U", 1, 1}})
        add("insert into pp_purchase (billcode, billdate, billtype, providerid, billstate) "
            "values (?, ?, ?, ?, ?)",
            {code, QStringLiteral("2024-06-15 00:00:00"), type, provider, state}, "purchaseid");
    auto list = open<frames::PagedList>("TForm_PP_Purchase_Query1");
    ASSERT_TRUE(list);
    const struct {
        const char *code, *command, *question;
    } cases[] = {
        {"CG-R", "audit", "是否确定【审核】该采购单？"},
        {"CG-T", "audit", "是否确定【审核】该采购单？"},
        {"CG-T", "deleteBill", "是否确定【删除】该采购单？"},
        {"CG-U", "unaudit", "是否确定【反审核】该采购单？"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + c.command);
        ASSERT_TRUE(list->rows().locate(u"billcode", c.code)) << column(list->rows(), "billcode").join('|').toStdString();
        h.clear();
        // One answer for one question. The texts are then compared as a whole, so a second message
        // after the No would make the test fail.
        h.answers.push_back(QMessageBox::No);
        trigger(list.get(), c.command);
        EXPECT_EQ(h.texts().join('|').toStdString(), std::string(c.question));
    }
    // CG-U was audited from the start and stays the only one, and all three bills are still there.
    // No command went on after its No.
    EXPECT_EQ(count("select count(*) from pp_purchase where billstate = 1"), 1);
    EXPECT_EQ(count("select count(*) from pp_purchase"), 3);
}

// The purchase list and the bill pickers show of a bill its whole-bill discount and
// total, and of each row what was billed, delivered by delivery orders and quoted by
// other bills; the list alone marks the printed bills.
TEST_P(PurchaseForms, TheBillGridsShowTheDiscountAndTheRowsDeliveredAndQuotedQuantities)
{
    // Columns and their titles are there without a single bill, so this test does not call seed().
    // A column that is missing gives a negative index and stops the check for that form.
    const struct {
        const char *grid, *field, *title;
    } shown[] = {
        {"DBGridEh1", "disc", "整单折扣"},      {"DBGridEh1", "totalamount", "总金额"},
        {"DBGridEh2", "qty", "开单数量"},       {"DBGridEh2", "expressqty", "已配送数量"},
        {"DBGridEh2", "referqty", "被引用数量"},
    };
    for (const char *formClass : {"TForm_PP_Purchase_Query1", "TForm_PP_Purchase_Select1", "TForm_PP_Purchase_Select2"}) {
        SCOPED_TRACE(formClass);
        auto w = open<QWidget>(formClass);
        ASSERT_TRUE(w);
        for (const auto &c : shown) {
            SCOPED_TRACE(c.field);
            auto *grid = w->findChild<DataGrid *>(c.grid);
            ASSERT_TRUE(grid);
            const int at = grid->findColumn(c.field);
            ASSERT_GE(at, 0);
            EXPECT_EQ(grid->column(at).title, QString::fromUtf8(c.title));
        }
        const bool list = QLatin1String(formClass) == QLatin1String("TForm_PP_Purchase_Query1");
        // The two columns go opposite ways: the list has printqty and no by_billstate, the pickers
        // have by_billstate and no printqty.
        EXPECT_EQ(w->findChild<DataGrid *>("DBGridEh1")->findColumn("printqty") >= 0, list);
        EXPECT_EQ(w->findChild<DataGrid *>("DBGridEh1")->findColumn("by_billstate") >= 0, !list);
    }
}

// A provider picked in its box brings his price kind: a goods column at the whole-bill
// discount, or his latest audited receipt's list price and discount ("historyprice").
TEST_P(PurchaseForms, NewRowsTakeTheProvidersPriceKind)
{
    seed();
    server->exec("update aa_goods set pprice = 80 where goodsid = ?", {goods});
    // An audited receipt as the source of the history price: list price 100 at 0.9, so 90. The
    // goods' own price of 80 is different, so the result shows which of the two was used.
    const qint64 bill = add("insert into pp_purchase (billcode, billdate, billtype, providerid, billstate) "
                            "values ('CG1', '2024-06-01', 0, ?, 1)",
                            {provider}, "purchaseid");
    add("insert into pp_purchasedetail (purchaseid, goodsid, qty, oldprice, disc, newprice) values (?, ?, 1, 100, 0.9, "
        "90)",
        {bill, goods}, "purchasedetailid");
    const QStringList goodsFields{"selectflag", "goodsid", "storeid", "by_goodsstore", "tablecode", "name", "pprice"};
    // The goods chooser marks rows with selectflag and holds only one row set. The lambda refers
    // to goodsFields and goods, which are declared before it and outlive it.
    StandIn chooser("TForm_AA_GoodsItem_Select1", [&](const FormRequest &, QWidget *owner) {
        auto *d = new QDialog(owner);
        auto *rows = new RowSet(d);
        rows->setObjectName("ClientDataSet1");
        fillRows(*rows, goodsFields, {{true, goods, 0, "", "K1", "空调", 80}});
        d->setProperty("picked", true);
        return d;
    });
    const struct {
        int priceKind;
        const char *billDisc;
        double oldPrice, disc, newPrice;
    } cases[] = {{1, "0.9", 80, 0.9, 72}, {11, "1", 100, 0.9, 90}, {0, "1", 0, 1, 0}};
    // Kind 1 takes the goods' 80 at the bill's 0.9, which is 72. Kind 11 takes 100 and 0.9 from
    // the last receipt although the bill's discount is 1. Kind 0 has no price, so the row starts
    // at 0 with discount 1.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.priceKind);
        server->exec("update aa_company set pprice = ? where companyid = ?", {c.priceKind, provider});
        auto entry = open<BillForm>("TForm_PP_Purchase");
        ASSERT_TRUE(entry);
        ASSERT_NO_FATAL_FAILURE(chooseProvider(*entry));
        // Set after the provider is picked and before the goods are added, since a new row takes
        // the whole-bill discount at the moment it is made.
        entry->setValue("disc", c.billDisc);
        trigger(entry.get(), "N1");
        RowSet &rows = entry->detail().rows();
        ASSERT_EQ(rows.rowCount(), 1);
        EXPECT_DOUBLE_EQ(rows.value(0, u"oldprice").toDouble(), c.oldPrice);
        EXPECT_DOUBLE_EQ(rows.value(0, u"disc").toDouble(), c.disc);
        EXPECT_DOUBLE_EQ(rows.value(0, u"newprice").toDouble(), c.newPrice);
    }
}

// The rows' popup of both entry forms is the bill's own: 新增明细 takes goods through the
// goods picker (no blank row), 删除明细 and 全部删除 ask first and a No keeps the rows.
TEST_P(PurchaseForms, TheRowsPopupAddsThroughThePickerAndAsksBeforeItDeletes)
{
    seed();
    StandIn chooser("TForm_AA_GoodsItem_Select1", [&](const FormRequest &, QWidget *owner) {
        auto *d = new QDialog(owner);
        auto *rows = new RowSet(d);
        rows->setObjectName("ClientDataSet1");
        fillRows(*rows, {"selectflag", "goodsid", "storeid", "by_goodsstore", "tablecode", "name", "pprice"},
                 {{true, goods, 0, "", "K1", "空调", 80}});
        d->setProperty("picked", true);
        return d;
    });
    for (const char *form : {"TForm_PP_Purchase", "TForm_PP_Order"}) {
        SCOPED_TRACE(form);
        auto entry = open<BillForm>(form);
        ASSERT_TRUE(entry);
        ASSERT_NO_FATAL_FAILURE(chooseProvider(*entry));
        expectRowsPopupThroughPicker(*entry, h, goods, "deleteRow");
    }
}

// The same goods through the goods area's real goods picker on a receipt: each ticked
// goods by its own key in the store the picker gives it, with its 需拉货 and the
// provider's price column, and the save keeps them so.
TEST_P(PurchaseForms, AReceiptTakesGoodsThroughTheRealGoodsPicker)
{
    seed();
    sessionSettings().purchaserate = 0;
    // Switched off so that the goods picker gives the store from the goods' own record, which is
    // what the row is checked for.
    sessionSettings().selectstore = false;
    for (const char *name : {"甲仓", "乙仓"})
        store(QString::fromUtf8(name));
    const qint64 depot = store("一仓");
    // Goods of no interest first, so that goods and store keys differ.
    for (const char *code : {"X1", "X2", "X3", "X4"})
        add("insert into aa_goods (tablecode, name) values (?, '风扇')", {QString::fromLatin1(code)}, "goodsid");
    const qint64 fridge = add("insert into aa_goods (tablecode, name, storeid, pull, pprice) values ('K2', '冰箱', ?, "
                              "1, 80)",
                              {depot}, "goodsid");
    // Proves that the added stores and goods did their work: with equal keys, a row that mixed up
    // goods and store would still pass.
    ASSERT_NE(fridge, depot);
    server->exec("update aa_company set pprice = 1 where companyid = ?", {provider});
    auto entry = open<BillForm>("TForm_PP_Purchase");
    ASSERT_TRUE(entry);
    ASSERT_NO_FATAL_FAILURE(chooseProvider(*entry));
    // Ticks only K2 among the goods on file, so the test also shows that the goods not ticked stay
    // out of the bill.
    h.drivers.push_back([](QDialog *d) { return tickAndConfirm(d, "tablecode", {"K2"}); });
    trigger(entry.get(), "N1");
    EXPECT_TRUE(h.drivers.empty()) << "the real picker was opened";
    RowSet &rows = entry->detail().rows();
    ASSERT_EQ(rows.rowCount(), 1) << h.texts().join('|').toStdString();
    EXPECT_EQ(rows.value(0, u"goodsid").toLongLong(), fridge);
    EXPECT_EQ(rows.value(0, u"storeid").toLongLong(), depot);
    EXPECT_EQ(rows.value(0, u"by_goodsstore").toString(), "一仓");
    EXPECT_TRUE(rows.value(0, u"pull").toBool());
    EXPECT_DOUBLE_EQ(rows.value(0, u"oldprice").toDouble(), 80);
    h.clear();
    EXPECT_TRUE(entry->save(false)) << h.texts().join('|').toStdString();
    // The quantity of 1 was never typed; a row taken through the picker starts with it. Price,
    // store and the flag to fetch must reach the database as the form showed them.
    EXPECT_EQ(count("select count(*) from pp_purchasedetail where goodsid = ? and storeid = ? and pull = 1 and qty = 1 "
                    "and newprice = 80",
                    {fridge, depot}),
              1);
}

// Scanning on the receipt entry form: a provider first (the code stays), the same goods
// twice joins one row, the panel's quantity counts, an empty Enter adds nothing, an
// unknown code says so. The order entry form has no panel but 当前缺件产品....
TEST_P(PurchaseForms, BarcodeScansJoinOneRowOnceTheBillHasItsProvider)
{
    seed();
    sessionSettings().showbarcode = true;
    sessionSettings().purchaserate = 0;
    server->exec("update aa_goods set barcode = '690123' where goodsid = ?", {goods});
    auto f = open<BillForm>("TForm_PP_Purchase");
    ASSERT_TRUE(f);
    auto *panel = f->findChild<QWidget *>("Form_AA_Barcode_Input1");
    ASSERT_TRUE(panel);
    // isHidden asks only whether the panel itself was hidden. isVisible would also be false for as
    // long as the form around it is not on the screen.
    EXPECT_FALSE(panel->isHidden()) << "shown at the start under showbarcode";
    auto *code = panel->findChild<QLineEdit *>("Edit_Barcode");
    auto *qty = panel->findChild<QLineEdit *>("Edit_Qty");
    ASSERT_TRUE(code && qty);
    // Enter in the code box is the scan: a scanner types the digits and ends with Return. The
    // quantity box is left alone, so a scan uses whatever stands in it.
    auto scan = [&](const QString &barcode) {
        code->setText(barcode);
        QTest::keyClick(code, Qt::Key_Return);
    };
    scan("690123");
    EXPECT_EQ(h.last(), QStringLiteral("请先选择厂商名称！"));
    EXPECT_EQ(code->text(), "690123") << "the code stays";
    f->setChosen("providerid", provider, "海风电器");
    scan("690123");
    scan("690123");
    RowSet &rows = f->detail().rows();
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.value(0, u"qty").toDouble(), 2);
    EXPECT_EQ(rows.value(0, u"goodsid").toLongLong(), goods);
    qty->setText("3");
    scan("690123");
    EXPECT_EQ(rows.value(0, u"qty").toDouble(), 5);
    // Remembers how many messages were shown so far. An empty Enter must neither add goods nor
    // complain, and only the comparison of the counts shows the second.
    const int messages = h.shown.size();
    scan("");
    EXPECT_EQ(rows.value(0, u"qty").toDouble(), 5) << "an empty Enter adds nothing";
    EXPECT_EQ(h.shown.size(), messages);
    scan("000");
    EXPECT_EQ(h.last(), QStringLiteral("该产品条码不存在！"));
    EXPECT_EQ(rows.rowCount(), 1);
    press(f.get(), "SpdBarcode");
    EXPECT_TRUE(panel->isHidden()) << "条码扫描 hides a shown panel";

    auto order = open<BillForm>("TForm_PP_Order");
    ASSERT_TRUE(order);
    EXPECT_FALSE(order->findChild<QWidget *>("Form_AA_Barcode_Input1"));
    EXPECT_TRUE(order->findChild<QAbstractButton *>("SpeedButton2"));
}

// Leaving the provider box of an entry form with a name not on file: the quick add
// opened with the provider role locked and the typed text; a saved provider fills the
// box, a No or a cancelled dialog empties it.
TEST_P(PurchaseForms, QuickAddOfAProviderFillsTheBoxOrEmptiesIt)
{
    QVariantMap args;
    qint64 saved = 0;
    // The factory holds references to args and saved, so the values set for the present case are
    // used when the dialog opens. The name it answers, 新厂商, differs from the typed 新厂商139, so the
    // box shows whether the saved name replaced the typed one.
    StandIn dialog("TForm_AA_CustomerItem_Edit2", [&](const FormRequest &r, QWidget *owner) {
        args = r.args;
        auto *d = new QDialog(owner);
        d->setProperty("saved", saved != 0);
        d->setProperty("companyId", saved);
        d->setProperty("Edit1", "新厂商");
        return d;
    });
    auto leave = [](BillForm &f, const QString &typed) {
        PickerCombo *box = f.picker("providerid");
        box->lineEdit()->setText(typed);
        // Sends the event straight to the box, as the box need not have the focus in this test.
        // The question is asked and answered before sendEvent returns.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box, &out);
    };
    const struct {
        const char *formClass;
        QMessageBox::StandardButton answer;
        bool saves;
    } cases[] = {{"TForm_PP_Purchase", QMessageBox::Yes, true},
                 {"TForm_PP_Order", QMessageBox::Yes, true},
                 {"TForm_PP_Purchase", QMessageBox::Yes, false},
                 {"TForm_PP_Order", QMessageBox::No, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.formClass) + (c.answer == QMessageBox::Yes ? " yes" : " no") +
                     (c.saves ? " saved" : " cancelled"));
        args.clear();
        // Each saving case gets a provider of its own in the database, so the key in the box must
        // be a real one. In the last case it exists too, but the answer is No, so the box has to
        // stay empty.
        saved = c.saves ? add("insert into aa_company (name, provider) values ('新厂商', 1)", {}, "companyid") : 0;
        auto f = open<BillForm>(c.formClass);
        ASSERT_TRUE(f);
        h.answers.push_back(c.answer);
        leave(*f, "新厂商139");
        EXPECT_EQ(h.last(), QStringLiteral("该厂商资料不存在，是否新增？"));
        const bool opened = c.answer == QMessageBox::Yes;
        // The arguments were cleared before the case. With the answer No they are still empty,
        // which shows that the dialog was not opened at all.
        EXPECT_EQ(args.value("typed").toString(), opened ? "新厂商139" : QString());
        EXPECT_EQ(args.value("CheckBox2").toBool(), opened);
        EXPECT_EQ(args.value("lockedRole").toString(), opened ? "CheckBox2" : QString());
        const bool taken = opened && c.saves;
        EXPECT_EQ(f->picker("providerid")->chosenId(), taken ? saved : 0);
        EXPECT_EQ(f->picker("providerid")->currentText(), taken ? "新厂商" : QString());
    }
}

// Makes a driver that selects one row by a field's text and confirms. It serves both kinds of
// dialog, one that hands out its rows itself and one that holds them as ClientDataSet1. The texts
// are copied, because the driver runs after this function has returned.
std::function<int(QDialog *)> confirmRow(const QString &field, const QString &text)
{
    return [field, text](QDialog *d) {
        d->show();
        auto *chooser = qobject_cast<frames::ChooserDialog *>(d);
        RowSet *rows = chooser ? &chooser->rows() : d->findChild<RowSet *>("ClientDataSet1");
        // locate also makes the found row the current one, and that is the row confirm takes. The
        // message lists what was offered, because a missing row would otherwise only show as a
        // wrong value much later.
        EXPECT_TRUE(rows && rows->locate(field, text))
            << text.toStdString() << " in " << (rows ? column(*rows, field).join('|').toStdString() : "no rows");
        trigger(d, "confirm");
        return d->result();
    };
}

// The cells' choosers on a receipt row: the store; the provider's prices of his audited
// rows (kind 1 on bills, 0 on orders) into the list or the business price, the row
// rule following; a row without goods opens neither.
TEST_P(PurchaseForms, CellChoosersPutTheStoreAndTheProvidersPricesAndTheRowFollows)
{
    seed();
    standInStoreList();
    sessionSettings().purchaserate = 0;
    const qint64 one = store("一仓"), two = store("二仓");
    const qint64 bill = add("insert into pp_purchase (billcode, billdate, billtype, providerid, billstate) "
                            "values ('CG7', '2024-06-01', 0, ?, 1)",
                            {provider}, "purchaseid");
    add("insert into pp_purchasedetail (purchaseid, goodsid, qty, oldprice, disc, newprice) values (?, ?, 1, 120, "
        "0.75, 90)",
        {bill, goods}, "purchasedetailid");
    // Builds a form with one finished row without any picker: 2 pieces at 100, discount 1, no tax.
    // A goodsId of 0 gives the row without goods for the last part. The price kind of the provider
    // plays no part here, so setChosen is enough.
    auto withRow = [&](const QString &formClass, qint64 goodsId) {
        auto f = open<BillForm>(formClass);
        f->setChosen("providerid", provider, "海风电器");
        RowSet &rows = f->detail().rows();
        const int r = rows.appendRow();
        for (const auto &[field, v] :
             std::initializer_list<std::pair<const char16_t *, QVariant>>{{u"goodsid", goodsId},
                                                                          {u"qty", 2},
                                                                          {u"oldprice", 100},
                                                                          {u"disc", 1},
                                                                          {u"newprice", 100},
                                                                          {u"taxrate", 0}})
            rows.setValue(r, field, v);
        if (formClass == QLatin1String("TForm_PP_Purchase"))
            rows.setValue(r, u"storeid", one);
        EXPECT_TRUE(f->postRow(r));
        return f;
    };
    // Presses the button inside a cell of the first row through the grid's delegate, as a click
    // would. It answers false when the delegate is of another kind, so the test fails and does not
    // crash.
    auto pressCell = [](BillForm &f, const char *field) {
        DataGrid *grid = f.detail().grid();
        auto *buttons = dynamic_cast<frames::CellButtons *>(grid->view()->itemDelegate());
        EXPECT_NE(buttons, nullptr);
        return buttons && buttons->press(grid->view()->model()->index(0, grid->findColumn(field)));
    };

    auto f = withRow("TForm_PP_Purchase", goods);
    RowSet &rows = f->detail().rows();
    h.drivers.push_back(confirmRow("name", "二仓"));
    EXPECT_TRUE(pressCell(*f, "by_goodsstore"));
    EXPECT_EQ(rows.value(0, u"storeid").toLongLong(), two);
    EXPECT_EQ(rows.value(0, u"by_goodsstore").toString(), "二仓");
    {
        // The block ends the recording before the next chooser opens, so lastRequest can only be
        // the price request of this press.
        ScriptedCalls calls(*session);
        h.drivers.push_back([](QDialog *d) {
            d->show();
            trigger(d, "confirm");
            return d->result();
        });
        EXPECT_TRUE(pressCell(*f, "oldprice"));
        // The third text is 1 for the prices of bills; the order further down must send 0 at the
        // same place. Goods, provider and the present staff member follow as keys.
        EXPECT_EQ(calls.lastRequest(AA_GetPrice),
                  (QStringList{"0", "0", "1", "0", QString::number(goods), QString::number(provider),
                               QString::number(clientContext().currentStaffId()), ""}));
    }
    // The stored price row is 120 at 0.75, which is 90. Chosen for the list price, it gives only
    // the 120; the row keeps its discount of 1, so the business price is 120 and 2 pieces make
    // 240.
    EXPECT_DOUBLE_EQ(rows.value(0, u"oldprice").toDouble(), 120);
    EXPECT_DOUBLE_EQ(rows.value(0, u"newprice").toDouble(), 120) << "the discount stays 1";
    EXPECT_DOUBLE_EQ(rows.value(0, u"goodsamount").toDouble(), 240);
    h.drivers.push_back([](QDialog *d) {
        d->show();
        trigger(d, "confirm");
        return d->result();
    });
    EXPECT_TRUE(pressCell(*f, "newprice"));
    EXPECT_DOUBLE_EQ(rows.value(0, u"oldprice").toDouble(), 120) << "the list price stays";
    EXPECT_DOUBLE_EQ(rows.value(0, u"newprice").toDouble(), 90);
    // Chosen for the business price, the 90 is taken and the list price stays at 120, so the
    // discount is what has to follow: 90 / 120 = 0.75.
    EXPECT_DOUBLE_EQ(rows.value(0, u"disc").toDouble(), 0.75);

    {
        auto order = withRow("TForm_PP_Order", goods);
        ScriptedCalls calls(*session);
        h.drivers.push_back([](QDialog *d) {
            d->show();
            // Closes the chooser without a choice. The row must keep its 100, so opening the
            // prices alone changes nothing.
            return int(QDialog::Rejected);
        });
        EXPECT_TRUE(pressCell(*order, "oldprice"));
        EXPECT_EQ(calls.lastRequest(AA_GetPrice).value(2), "0") << "an order asks for order prices";
        EXPECT_DOUBLE_EQ(order->detail().rows().value(0, u"oldprice").toDouble(), 100) << "cancelled: unchanged";
    }

    auto empty = withRow("TForm_PP_Purchase", 0);
    const int shown = h.shown.size();
    pressCell(*empty, "by_goodsstore");
    pressCell(*empty, "oldprice");
    // No driver was queued for the two presses, because no dialog may open for a row without
    // goods. The store set at the start is still there as well.
    EXPECT_EQ(h.shown.size(), shown);
    EXPECT_EQ(empty->detail().rows().value(0, u"storeid").toLongLong(), one);
}

// 当前缺件产品...: without a provider, the ticked short goods become rows of their
// shortfall at price 0 and discount 1; a second take adds to the row of the same goods.
TEST_P(PurchaseForms, ShortGoodsJoinTheOrderByTheirShortfallAtPriceZero)
{
    seed();
    sessionSettings().purchaserate = 0.13;
    const qint64 fan = add("insert into aa_goods (tablecode, name) values ('F1', '风扇')", {}, "goodsid");
    // Answers two goods with shortfalls of 4 and 9, of which only the first is ticked. The
    // quantity of the order row comes from by_shortstock.
    StandIn shortList("TForm_AA_GoodsItem_Shortstock", [&](const FormRequest &, QWidget *owner) {
        auto *d = new QDialog(owner);
        auto *rows = new RowSet(d);
        rows->setObjectName("ClientDataSet1");
        fillRows(*rows, {"selectflag", "goodsid", "tablecode", "name", "goodsmodal", "by_goodsunit", "by_shortstock"},
                 {{true, goods, "K1", "空调", "KF-35", "台", 4}, {false, fan, "F1", "风扇", "", "台", 9}});
        d->setProperty("picked", true);
        return d;
    });
    auto f = open<BillForm>("TForm_PP_Order");
    ASSERT_TRUE(f);
    press(f.get(), "SpeedButton2");
    RowSet &rows = f->detail().rows();
    ASSERT_EQ(rows.rowCount(), 1) << "the ticked goods only";
    EXPECT_EQ(rows.value(0, u"goodsid").toLongLong(), goods);
    EXPECT_EQ(rows.value(0, u"by_goodsname").toString(), "空调");
    EXPECT_DOUBLE_EQ(rows.value(0, u"qty").toDouble(), 4);
    EXPECT_DOUBLE_EQ(rows.value(0, u"oldprice").toDouble(), 0);
    EXPECT_DOUBLE_EQ(rows.value(0, u"disc").toDouble(), 1);
    EXPECT_DOUBLE_EQ(rows.value(0, u"newprice").toDouble(), 0);
    EXPECT_DOUBLE_EQ(rows.value(0, u"taxrate").toDouble(), 0.13);
    // The popup item takes the same list a second time. The row of the same goods grows from 4 to
    // 8, and no second row appears beside it.
    trigger(f.get(), "N5");
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_DOUBLE_EQ(rows.value(0, u"qty").toDouble(), 8);
}

// 引用销售订单 and 引用缺件申请单 of the order entry: a provider first; the rows start at
// the provider's price kind (his last order price for the history kind, else 0 at
// discount 1) and the purchase tax rate, never at the customer's prices of the sales
// order, and the quoted header leaves the order's settlement and department alone.
TEST_P(PurchaseForms, OrderQuotesStartAtTheProvidersPriceAndTakeNoHeader)
{
    seed();
    sessionSettings().purchaserate = 0.13;
    const qint64 bank = add("insert into aa_chargetype (name) values ('银行')", {}, "chargetypeid");
    const qint64 sales = add("insert into aa_department (name) values ('销售部')", {}, "departmentid");
    QuotePickerStandIn salesOrders(
        "TForm_SS_Order_Select1",
        {"orderid", "billcode", "chargetypeid", "by_chargetype", "departmentid", "by_department"},
        {"by_selectflag", "orderdetailid", "goodsid", "by_goodsno", "by_goodsname", "by_goodsmodal", "by_goodsunit",
         "qty", "oldprice", "disc", "newprice", "taxrate"});
    // The settlement and department differ from those of the order, and the customer's price of
    // 999 at 0.8 with tax 0.17 differs from anything a provider would give. Each value that slips
    // through from the sales order can be seen. The keys 41 and 42 are made up, as this order is
    // not saved.
    salesOrders.headRow = {41, "XD1", bank, "银行", sales, "销售部"};
    salesOrders.rows = {{true, 42, goods, "K1", "空调", "m", "台", 2, 999, 0.8, 799.2, 0.17}};
    QuotePickerStandIn shortages("TForm_ST_Shortstock_Select1", {"shortstockid", "billcode"},
                                 {"by_selectflag", "shortstockdetailid", "goodsid", "by_goodsno", "by_goodsname",
                                  "by_goodsmodal", "by_goodsunit", "qty"});
    shortages.headRow = {51, "QJ1"};
    shortages.rows = {{true, 52, goods, "K1", "空调", "m", "台", 3}};

    auto bare = open<BillForm>("TForm_PP_Order");
    ASSERT_TRUE(bare);
    trigger(bare.get(), "MenuItem2");
    EXPECT_EQ(h.last(), QStringLiteral("请先选择厂商名称！"));
    EXPECT_EQ(bare->detail().rows().rowCount(), 0);
    EXPECT_TRUE(salesOrders.args.isEmpty()) << "no picker without a provider";

    const struct {
        int priceKind;
        double oldPrice;
    } cases[] = {{1, 0}, {0, 0}, {11, 100}}; // 11: the provider's audited order CD1 at 100
    for (const auto &c : cases) {
        SCOPED_TRACE(c.priceKind);
        server->exec("update aa_company set pprice = ? where companyid = ?", {c.priceKind, provider});
        auto f = open<BillForm>("TForm_PP_Order");
        ASSERT_TRUE(f);
        PickerCombo *box = f->picker("providerid");
        box->showPopup();
        ASSERT_TRUE(QTest::qWaitFor([&] { return box->rows().rowCount() > 0; }, 10000));
        box->rows().setCurrentRow(box->rows().find(box->rows().fieldIndex(QStringLiteral("companyid")), provider));
        box->pick();
        // Set after the provider is picked, so that nothing the provider brings with him can
        // replace them. The later checks then compare against known values.
        f->setChosen("chargetypeid", cash, "现金");
        f->setChosen("departmentid", dept, "采购部");
        trigger(f.get(), "MenuItem2"); // 引用销售订单
        trigger(f.get(), "MenuItem1"); // 引用缺件申请单
        EXPECT_EQ(f->picker("chargetypeid")->chosenId(), cash) << "the provider's settlement stays";
        EXPECT_EQ(f->picker("departmentid")->chosenId(), dept);
        RowSet &rows = f->detail().rows();
        ASSERT_EQ(rows.rowCount(), 2);
        for (int r = 0; r < 2; ++r) {
            SCOPED_TRACE(r);
            EXPECT_EQ(rows.value(r, u"referbilltype").toInt(), r == 0 ? 2 : 3);
            EXPECT_DOUBLE_EQ(rows.value(r, u"oldprice").toDouble(), c.oldPrice);
            EXPECT_DOUBLE_EQ(rows.value(r, u"disc").toDouble(), 1);
            EXPECT_DOUBLE_EQ(rows.value(r, u"newprice").toDouble(), c.oldPrice);
            EXPECT_DOUBLE_EQ(rows.value(r, u"taxrate").toDouble(), 0.13);
        }
        // The row of the shortage request started at 0 in two of the cases. A list price typed
        // into it must still lead to a business price, which only works because its discount
        // started at 1 and not at 0.
        rows.setValue(1, u"oldprice", 100);
        ASSERT_TRUE(f->postRow(1));
        EXPECT_DOUBLE_EQ(rows.value(1, u"newprice").toDouble(), 100) << "a typed base price at discount 1";
    }
}

// 高级查询 of the purchase bills: each case ticks its boxes on a fresh dialog (制单日期
// ticked at start) and reads the condition of 确定; the day is 2024-06-15. The row
// criteria hold for one row together.
TEST_P(PurchaseForms, AdvancedSearchJoinsTheRowCriteriaForOneRow)
{
    seed();
    const qint64 depot = store("东仓");
    const ClockStandsStill clock(QDate(2024, 6, 15));
    const QString start = " a.purchaseid>0";
    // The range runs from the first of the month to the day itself. The end is written as "before
    // the 16th", so a bill of the 15th with a time of day is still inside.
    const QString month = start + " and (a.billdate>='2024-06-01' and a.billdate<'2024-06-16')";
    // All row criteria go into a single exists over one row x. One exists for each criterion would
    // accept a bill whose store is right in one row and whose goods are right in another.
    const QString rows = " and exists(select 1 from pp_purchasedetail x left join aa_goods y on x.goodsid=y.goodsid "
                         "where a.purchaseid=x.purchaseid and (";
    auto check = [](QWidget &d, const char *box) { d.findChild<QCheckBox *>(box)->setChecked(true); };
    struct Case {
        const char *what;
        std::function<void(QWidget &)> set;
        QString condition;
    } cases[] = {
        {"OK untouched", [](QWidget &) {}, month},
        {"store, goods name and to be fetched: one row meets all",
         [&](QWidget &d) {
             check(d, "CheckBox5");
             auto *box = d.findChild<QComboBox *>("BoxStore");
             box->setCurrentIndex(box->findText("东仓"));
             check(d, "CheckBox13");
             d.findChild<QLineEdit *>("Edit8")->setText("空调");
             check(d, "CheckBox10");
         },
         month + rows +
             QStringLiteral(" x.storeid=%1 and (y.name like '%空调%' escape '\\' or y.namecode like '%空调%' escape "
                            "'\\') and x.pull=1 ))")
                 .arg(depot)},
        {"the provider's name with an apostrophe and a percent sign",
         [&](QWidget &d) {
             check(d, "CheckBox7");
             // The apostrophe is doubled for the SQL text, and the percent sign is escaped with a
             // backslash, so both are searched as typed. The outer percent signs are the wildcards
             // of the search itself.
             d.findChild<QLineEdit *>("Edit1")->setText("O'Neil%");
         },
         month + " and (d.name like '%O''Neil\\%%' escape '\\' or d.namecode like '%O''Neil\\%%' escape '\\')"},
        {"type and state chosen, audit dates to the day after",
         [&](QWidget &d) {
             // Without the box for the bill date its clause is gone and only the start remains.
             // The audit dates come with the same preset range, so nothing has to be typed for
             // them.
             d.findChild<QCheckBox *>("CheckBox1")->setChecked(false);
             check(d, "CheckBox2");
             check(d, "CheckBox4");
             d.findChild<QComboBox *>("BoxBillState")->setCurrentIndex(1);
             check(d, "CheckBox6");
             d.findChild<QComboBox *>("BoxBillType")->setCurrentIndex(1);
         },
         start + " and (a.empdate>='2024-06-01' and a.empdate<'2024-06-16') and (a.billstate=1) and (a.billtype=1)"},
        {"ticked without input adds nothing",
         [&](QWidget &d) {
             // These criteria are ticked, but no value is chosen for them. A condition on an empty
             // store or state would find no bill, so they must be left out.
             for (const char *b : {"CheckBox3", "CheckBox4", "CheckBox5", "CheckBox16"})
                 check(d, b);
         },
         month},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto d = open<frames::FrameWindow>("TForm_PP_Purchase_GroupCondition");
        ASSERT_TRUE(d);
        c.set(*d);
        press(d.get(), "BitBtn2");
        EXPECT_EQ(d->property("ConditionText").toString().toStdString(), c.condition.toStdString());
    }

    // The receipt picker fixes the state on 已审核 and the type on receipts, and keeps
    // its own clause; the list takes the condition as it is.
    for (const auto &[formClass, fixedType] :
         {std::pair{"TForm_PP_Purchase_Select1", 0}, std::pair{"TForm_PP_Purchase_Query1", -1}}) {
        SCOPED_TRACE(formClass);
        auto list = open<QWidget>(formClass, {{"providerid", provider}});
        ASSERT_TRUE(list);
        // fixedType is -1 for the list, which fixes nothing. In the picker the state box is
        // disabled and the type stands at 0, receipts, so a clerk cannot search for bills that the
        // picker must not offer.
        h.drivers.push_back([fixedType](QDialog *d) {
            d->show();
            auto *state = d->findChild<QCheckBox *>("CheckBox4");
            EXPECT_EQ(state->isEnabled(), fixedType < 0);
            if (fixedType >= 0)
                EXPECT_EQ(d->findChild<QComboBox *>("BoxBillType")->currentIndex(), fixedType);
            press(d, "BitBtn2");
            return d->result();
        });
        // Started after the form has opened, so the queries of the opening are not mixed in. Of
        // the recorded queries only one that begins with the dialog's condition is the search for
        // bills.
        ScriptedCalls calls(*session);
        press(list.get(), "SpeedButton4");
        QString sent;
        for (const ScriptedCalls::Call &call : calls.callsOf(vendrel::AA_Query))
            if (const QString c = texts(call.args.value(0).toList()).value(4); c.startsWith(start))
                sent = c;
        EXPECT_TRUE(sent.startsWith(month)) << sent.toStdString();
        EXPECT_EQ(sent.contains(QStringLiteral("a.billtype=0 and a.providerid=%1").arg(provider)), fixedType == 0)
            << sent.toStdString();
    }

    // On the server: a bill whose store, goods and fetching lie on different rows is not
    // found; the bill with one row meeting them all is.
    const qint64 other = store("西仓");
    // CG-A has one row in 东仓 that is to be fetched. CG-B has a row in 东仓 that is not and a row in
    // 西仓 that is, so it meets each criterion somewhere but never in one row.
    for (const auto &[code, lines] : {std::pair{"CG-A", QVector<std::pair<qint64, int>>{{depot, 1}}},
                                      std::pair{"CG-B", QVector<std::pair<qint64, int>>{{depot, 0}, {other, 1}}}}) {
        const qint64 bill = add("insert into pp_purchase (billcode, billdate, billtype, providerid, billstate) "
                                "values (?, '2020-01-01', 0, ?, 0)",
                                {code, provider}, "purchaseid");
        for (const auto &[storeId, pull] : lines)
            add("insert into pp_purchasedetail (purchaseid, storeid, goodsid, qty, pull) values (?, ?, ?, 1, ?)",
                {bill, storeId, goods, pull}, "purchasedetailid");
    }
    auto list = open<frames::PagedList>("TForm_PP_Purchase_Query1");
    ASSERT_TRUE(list);
    h.drivers.push_back([&](QDialog *d) {
        d->show();
        // The bills are dated 2020, outside the preset month, so the date criterion is taken out
        // first. Then the second case above, with store, name and fetching, is set on this dialog
        // as well.
        d->findChild<QCheckBox *>("CheckBox1")->setChecked(false);
        cases[1].set(*d);
        press(d, "BitBtn2");
        return d->result();
    });
    press(list.get(), "SpeedButton4");
    EXPECT_EQ(column(list->rows(), "billcode"), QStringList{"CG-A"}) << h.texts().join('|').toStdString();
}

// A receipt quoting a purchase-order row made from a sales order, saved on the entry
// form with cash paid and audited in the list: the list names the sales order for the
// arrival, and the audit posts the provider's payable with what was paid (out of the
// settlement's account), the rebate receivable and one stock bill with the row not to
// be fetched. A return quoting the receipt, audited on its form, posts its receivable,
// the rebate's payable and an out-bill, and counts on the receipt's row.
TEST_P(PurchaseForms, AReceiptAuditedInTheListAndAReturnAuditedOnItsFormPostTheirItemsAndStockBills)
{
    seed();
    sessionSettings().purchaserate = 0.17;
    const qint64 account = add("insert into aa_chargeaccount (name) values ('现金')", {}, "chargeaccountid");
    server->exec("update aa_chargetype set chargeaccountid = ? where chargetypeid = ?", {account, cash});
    server->exec("update aa_goods set prebatesflag = 1, prebatesamount = 5 where goodsid = ?", {goods});
    const qint64 depot = store("一仓");
    const qint64 customer = add("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
    const qint64 sale = add("insert into ss_order (billcode, billdate, customerid, billstate) "
                            "values ('XS9', '2024-06-01', ?, 1)",
                            {customer}, "orderid");
    const qint64 saleRow = add("insert into ss_orderdetail (orderid, goodsid, qty, notqty) values (?, ?, 3, 3)",
                               {sale, goods}, "orderdetailid");
    // Builds the chain the reminder needs: receipt row, purchase-order row, sales-order row, and
    // from there the code XS9. It has to be linked before the audit, which reports the sales order
    // whose goods have arrived.
    server->exec("update pp_orderdetail set referbilltype = 2, referbillid = ? where orderdetailid = ?",
                 {saleRow, orderRow});

    OrderPicker picker;
    offer(picker);
    auto entry = open<BillForm>("TForm_PP_Purchase");
    ASSERT_TRUE(entry);
    trigger(entry.get(), "MenuItem1");
    RowSet &rows = entry->detail().rows();
    ASSERT_EQ(rows.rowCount(), 1);
    rows.setValue(0, u"storeid", depot);
    rows.setValue(0, u"by_prebatesflag", 1);
    rows.setValue(0, u"by_prebatesamount", 5);
    // A second row of the same goods that still has to be fetched: 1 x 100 x 1.17 = 117. It counts
    // for the payable and the rebate but not for the stock bill, because the goods are not there
    // yet.
    const int pulled = rows.appendRow();
    for (const auto &[field, v] : std::initializer_list<std::pair<const char16_t *, QVariant>>{{u"goodsid", goods},
                                                                                               {u"storeid", depot},
                                                                                               {u"qty", 1},
                                                                                               {u"oldprice", 100},
                                                                                               {u"disc", 1},
                                                                                               {u"newprice", 100},
                                                                                               {u"taxrate", 0.17},
                                                                                               {u"pull", true}})
        rows.setValue(pulled, field, v);
    // Works out the amounts of the row that was typed in. They have to be there before the payment
    // is checked and the total of 351 + 117 = 468 is saved.
    ASSERT_TRUE(entry->postRow(pulled));
    entry->setValue("payamount", "50");
    entry->setValue("chargedate", "2024-06-02");
    trigger(entry.get(), "save");
    ASSERT_EQ(h.last(), "保存成功！") << h.texts().join('|').toStdString();
    // The bill saved last has the highest key. The form is not asked for it, so this must be read
    // before the return further down is saved.
    const qint64 id = server->scalar("select max(purchaseid) from pp_purchase").toLongLong();
    EXPECT_EQ(count("select billstate from pp_purchase where purchaseid = ?", {id}), 0);
    EXPECT_DOUBLE_EQ(server->scalar("select totalamount from pp_purchase where purchaseid = ?", {id}).toDouble(), 468)
        << "351 quoted + 117 to fetch";

    auto list = open<frames::PagedList>("TForm_PP_Purchase_Query1");
    ASSERT_TRUE(list);
    auto *range = list->findChild<QComboBox *>("ComboBox2");
    ASSERT_TRUE(range);
    range->setCurrentIndex(range->count() - 1); // 全部业务
    emit range->activated(range->count() - 1);
    ASSERT_TRUE(list->rows().locate(u"purchaseid", id));
    h.answers.push_back(QMessageBox::Yes);
    trigger(list.get(), "audit");
    EXPECT_EQ(h.last(), QStringLiteral("引用单号：XS9, 提醒到货！")) << h.texts().join('|').toStdString();
    EXPECT_EQ(count("select billstate from pp_purchase where purchaseid = ?", {id}), 1);

    EXPECT_DOUBLE_EQ(server
                         ->scalar("select totalamount from ac_counteract where billtype = 1 and chargetype = 21 and "
                                  "referbillid = ?",
                                  {id})
                         .toDouble(),
                     468);
    // The 50 paid on the form belongs to the payable of 468 and is booked with it. The same 50
    // leaves the account of the settlement method, which had no balance before, so that stands at
    // -50 below.
    EXPECT_DOUBLE_EQ(
        server->scalar("select payamount from ac_counteract where chargetype = 21 and referbillid = ?", {id})
            .toDouble(),
        50);
    // The rebate counts both rows, 3 quoted and 1 to be fetched: 4 x 5 = 20. The stock bill below
    // counts only the 3 that came in.
    EXPECT_DOUBLE_EQ(server
                         ->scalar("select totalamount from ac_counteract where billtype = 0 and chargetype = 2 and "
                                  "referbillid = ?",
                                  {id})
                         .toDouble(),
                     20)
        << "4 received at a rebate of 5 each";
    EXPECT_DOUBLE_EQ(
        server->scalar("select amount from aa_chargeaccount where chargeaccountid = ?", {account}).toDouble(), -50);
    const qint64 inout =
        server->scalar("select inoutid from st_inout where referbilltype = 1 and referbillid = ?", {id}).toLongLong();
    ASSERT_GT(inout, 0);
    EXPECT_EQ(count("select count(*) from st_inoutdetail where inoutid = ?", {inout}), 1) << "without the pull row";
    EXPECT_DOUBLE_EQ(server->scalar("select qty from st_inoutdetail where inoutid = ?", {inout}).toDouble(), 3);
    auto *rowsGrid = list->tabGrid(0);
    ASSERT_TRUE(rowsGrid);
    EXPECT_EQ(rowsGrid->view()->model()->headerData(rowsGrid->findColumn("outinqty"), Qt::Horizontal).toString(),
              "已入库数量");

    // A return of one of the received goods, quoted on the return form and audited with
    // its save: a receivable for the goods, a payable of the rebate given back, an out-bill.
    const qint64 receiptRow = server
                                  ->scalar("select purchasedetailid from pp_purchasedetail where purchaseid = ? and "
                                           "pull = 0",
                                           {id})
                                  .toLongLong();
    QuotePickerStandIn receipts("TForm_PP_Purchase_Select1", {"purchaseid", "billcode", "providerid", "by_provider"},
                                {"by_selectflag", "purchasedetailid", "goodsid", "storeid", "by_goodsstore", "qty",
                                 "referqty", "oldprice", "disc", "newprice", "taxrate"});
    receipts.headRow = {id, "CG9", provider, "海风电器"};
    receipts.rows = {{true, receiptRow, goods, depot, "一仓", 3, 0, 100, 1, 100, 0.17}};
    auto back = open<BillForm>("TForm_PP_Purchase");
    ASSERT_TRUE(back);
    qobject_cast<QComboBox *>(back->control("billtype"))->setCurrentIndex(1);
    trigger(back.get(), "MenuItem2");
    RowSet &backRows = back->detail().rows();
    ASSERT_EQ(backRows.rowCount(), 1);
    EXPECT_DOUBLE_EQ(backRows.value(0, u"qty").toDouble(), 3) << "what was not returned yet";
    // Sends back 1 of the 3 offered. The figures below follow this quantity: 1 x 100 x 1.17 = 117
    // for the goods, 5 for the rebate, 1 piece out of stock.
    backRows.setValue(0, u"qty", 1);
    ASSERT_TRUE(back->postRow(0));
    // One command saves and audits the new return, while the receipt was saved first and audited
    // from the list. The message therefore speaks of the audit and not of the save.
    trigger(back.get(), "audit");
    ASSERT_EQ(h.last(), "审核成功！") << h.texts().join('|').toStdString();
    const qint64 ret = server->scalar("select max(purchaseid) from pp_purchase where billtype = 1").toLongLong();
    // Binds the key of the return to the single question mark of each statement, so the checks
    // below read only what this return posted and not the entries of the receipt.
    auto figure = [&](const char *sql) { return server->scalar(QString::fromLatin1(sql), {ret}).toDouble(); };
    EXPECT_DOUBLE_EQ(figure("select totalamount from ac_counteract where billtype = 0 and chargetype = 1 and "
                            "referbillid = ?"),
                     117);
    EXPECT_DOUBLE_EQ(figure("select totalamount from ac_counteract where billtype = 1 and chargetype = 22 and "
                            "referbillid = ?"),
                     5);
    EXPECT_DOUBLE_EQ(figure("select sum(b.qty) from st_inout a join st_inoutdetail b on b.inoutid = a.inoutid "
                            "where a.referbilltype = 21 and a.referbillid = ?"),
                     1);
    EXPECT_DOUBLE_EQ(
        server->scalar("select referqty from pp_purchasedetail where purchasedetailid = ?", {receiptRow}).toDouble(),
        1);
}

// A suite written with TEST_P does not run until it is given its parameters. This line supplies
// the backends, so each test above runs once for each of them.
VENDREL_LIVE_BACKENDS(PurchaseForms);
