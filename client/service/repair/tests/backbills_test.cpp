// SPDX-License-Identifier: GPL-3.0-or-later
// The factory-return road: the bill header's texts, checks and lists, the desk's and
// the list's decisions as tables; and through a real server the ship, receive, pick-up
// and factory-settlement dialogs, the factory return desk with its waybill print, the
// bills list and its editor.
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/frames/pagedlist.h"
#include "client/frames/pickers.h"
#include "client/frames/querydesk.h"
#include "client/frames/servicebatch.h"
#include "client/frames/tests/answerlosingrelay.h"
#include "client/main/program.h"
#include "client/service/repair/backbills.h"
#include "repairtest.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <optional>

using namespace repairtest;
using frames::PagedList;
using frametest::column;
using frames::PickerCombo;
using frames::ServiceBatchDialog;
using vendrel::client::repair::BackHeader;
using vendrel::client::testing::ScriptedCalls;
namespace repair = vendrel::client::repair;

namespace {

// BackForms stops the clock at this day, and the date literals in the expected lists and
// conditions below are this day or one next to it. Changing it means changing them too.
const QDate kToday(2013, 11, 20);
const QString k25Chinese = QString(25, QChar(0x53D1)); // 50 bytes of GBK text

} // namespace

// Each kind's texts: ship and pick-up 发货, receive 收货, a free-standing record 收发货.
TEST(BackBillDecisions, EachKindHasOneSetOfTexts)
{
    // Kinds 0 and 2 expect the same row of texts. Kinds 3 and 10 share their labels and messages
    // but differ in the caption and in whether the note is shown: 3 is a change, 10 a new record.
    const struct {
        int billtype;
        const char *caption, *date, *number, *fee, *empty, *tooLong;
        bool note;
    } cases[] = {
        {0, "修改单据", "发货日期：", "发货单号：", "发货费用：", "发货单号不能为空！", "发货单号太长！", false},
        {1, "修改单据", "收货日期：", "收货单号：", "收货费用：", "收货单号不能为空！", "收货单号太长！", false},
        {2, "修改单据", "发货日期：", "发货单号：", "发货费用：", "发货单号不能为空！", "发货单号太长！", false},
        {3, "修改单据", "收发货日期：", "收发货单号：", "收发货费用：", "收发货单号不能为空！", "收发货单号太长！",
         false},
        {10, "新建收发货单", "收发货日期：", "收发货单号：", "收发货费用：", "收发货单号不能为空！", "收发货单号太长！",
         true},
    };
    for (const auto &c : cases) {
        // All rows run through the same lines, so the trace names the kind that failed.
        SCOPED_TRACE(c.billtype);
        const repair::BackTexts t = repair::backTexts(c.billtype);
        EXPECT_EQ(t.caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(t.dateLabel, QString::fromUtf8(c.date));
        EXPECT_EQ(t.numberLabel, QString::fromUtf8(c.number));
        EXPECT_EQ(t.feeLabel, QString::fromUtf8(c.fee));
        EXPECT_EQ(t.emptyNumber, QString::fromUtf8(c.empty));
        EXPECT_EQ(t.longNumber, QString::fromUtf8(c.tooLong));
        EXPECT_EQ(t.noteShown, c.note);
    }
}

// The lists of a bill: the examples, what is left out, quotes doubled, the fee as a
// number; the first fault of a header (50 bytes pass, 51 do not).
TEST(BackBillDecisions, HeaderListsAndChecks)
{
    // Members not named in an initialiser keep BackHeader's defaults and are expected to be absent
    // from both lists. Columns and values must match by position: "35.50" becomes the number 35.5
    // in the place of amount, while "abc", "-3" and "inf" drop the amount column together with its
    // value.
    const struct {
        int billtype;
        BackHeader h;
        const char *columns, *values;
    } lists[] = {
        {0, {.date = kToday, .number = "FH001", .fee = "35.50", .trafficId = 3},
         "billtype,billdate,billcode,amount,trafficid", "0,'2013-11-20','FH001',35.5,3"},
        {2, {.date = kToday, .number = "WB-7", .fee = "15", .trafficId = 3},
         "billtype,billdate,billcode,amount,trafficid", "2,'2013-11-20','WB-7',15,3"},
        {1, {.date = kToday, .number = "O'K", .fee = "abc", .departmentId = 4, .salesmanId = 5, .remark = "它's"},
         "billtype,billdate,billcode,departmentid,salesmanid,remark", "1,'2013-11-20','O''K',4,5,'它''s'"},
        {0, {.date = kToday, .number = "Z", .fee = "-3"}, "billtype,billdate,billcode", "0,'2013-11-20','Z'"},
        // The number reader's infinity is no fee.
        {0, {.date = kToday, .number = "Y", .fee = "inf"}, "billtype,billdate,billcode", "0,'2013-11-20','Y'"},
    };
    for (const auto &c : lists) {
        SCOPED_TRACE(c.h.number.toStdString());
        const repair::ColumnValues l = repair::billLists(c.billtype, c.h);
        EXPECT_EQ(l.columns, QString::fromUtf8(c.columns));
        EXPECT_EQ(l.values, QString::fromUtf8(c.values));
    }

    // The number's messages come from the kind's texts, so the checks run with those of a receive
    // bill and expect 收货 in them.
    const repair::BackTexts receive = repair::backTexts(1);
    // The limit is in GBK bytes, not characters: 25 Chinese characters and 50 letters a both make
    // 50 and pass, while 25 Chinese characters and an x are only 26 characters but 51 bytes.
    const struct {
        BackHeader h;
        const char *field, *message; // empty: no fault
    } checks[] = {
        {{.number = ""}, "Edit4", "收货单号不能为空！"},
        {{.number = k25Chinese}, "", ""},
        {{.number = k25Chinese + "x"}, "Edit4", "收货单号太长！"},
        {{.number = QString(50, 'a'), .remark = k25Chinese}, "", ""},
        {{.number = "a", .remark = k25Chinese + "x"}, "Edit3", "备注太长！"},
    };
    for (const auto &c : checks) {
        SCOPED_TRACE(c.h.number.size());
        const std::optional<repair::HeaderFault> f = repair::headerFault(c.h, receive);
        // An empty field name expects no fault; the loop goes on before the optional would be
        // dereferenced.
        if (!*c.field) {
            EXPECT_FALSE(f);
            continue;
        }
        // Fatal on purpose: the two lines after it dereference the optional.
        ASSERT_TRUE(f);
        EXPECT_EQ(f->field, QString::fromUtf8(c.field));
        EXPECT_EQ(f->message, QString::fromUtf8(c.message));
    }

    // The fee box always gets a usable number back: a negative amount or text that is no number
    // becomes "0", a thousands separator is dropped, full-width digits are read as ordinary ones,
    // and a unit behind the digits spoils the whole text.
    EXPECT_EQ(repair::checkedFee("-2"), "0");
    EXPECT_EQ(repair::checkedFee("x1"), "0");
    EXPECT_EQ(repair::checkedFee("12.5"), "12.5");
    EXPECT_EQ(repair::checkedFee("1,200"), "1200");
    EXPECT_EQ(repair::checkedFee("３５．５"), "35.5");
    EXPECT_EQ(repair::checkedFee("35元"), "0");
    for (const char *notANumber : {"inf", "+inf", "nan"})
        EXPECT_EQ(repair::checkedFee(notANumber), "0") << notANumber;
    // The settlement's text applies the same floor of 0 to a number and writes it without trailing
    // zeros.
    EXPECT_EQ(repair::factoryFeeText(-20), "backamount=0");
    EXPECT_EQ(repair::factoryFeeText(35.50), "backamount=35.5");
    EXPECT_EQ(repair::factoryFeeText(150), "backamount=150");
}

// The editor's lists: a new record names exactly its five columns; a change names only
// what changed, an emptied box writing 0; nothing changed, nothing to send.
TEST(BackBillDecisions, EditorWritesOnlyWhatChanged)
{
    // The 7 is the operator's id and lands under opid; billtype 3 and billstate 0 are put in by
    // recordLists itself. An unset fee, traffic, department and remark leave no column behind.
    const repair::ColumnValues fresh = repair::recordLists({.date = kToday, .number = "R1"}, 7);
    EXPECT_EQ(fresh.columns, "billtype,billstate,opid,billdate,billcode");
    EXPECT_EQ(fresh.values, "3,0,7,'2013-11-20','R1'");
    // A fee that is given adds a sixth value at the end of the five.
    EXPECT_EQ(repair::recordLists({.date = kToday, .number = "R1", .fee = "12.5"}, 7).values,
              "3,0,7,'2013-11-20','R1',12.5");

    // The header as the editor loaded it; each case changes a copy and compares it with this one.
    const BackHeader loaded{.date = kToday, .number = "R1", .fee = "12.5", .trafficId = 3, .departmentId = 4,
                            .remark = "x"};
    // The fee is compared as a number, so "12.50" against "12.5" is no change. A fee set to "0"
    // differs from 12.5 and is written as amount=0, unlike in a new bill's lists, where a missing
    // fee leaves the column out.
    const struct {
        const char *what;
        std::function<void(BackHeader &)> change;
        const char *set;
    } cases[] = {
        {"nothing", [](BackHeader &) {}, ""},
        {"the fee written otherwise", [](BackHeader &h) { h.fee = "12.50"; }, ""},
        {"the remark", [](BackHeader &h) { h.remark = "O'K"; }, "remark='O''K'"},
        {"an emptied department", [](BackHeader &h) { h.departmentId = 0; }, "departmentid=0"},
        {"number, date and fee", [](BackHeader &h) {
             h.number = "R2";
             h.date = kToday.addDays(1);
             h.fee = "0";
         },
         "billcode='R2',billdate='2013-11-21',amount=0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so that changes do not add up from one to the next.
        BackHeader now = loaded;
        c.change(now);
        EXPECT_EQ(repair::changedSet(loaded, now), QString::fromUtf8(c.set));
    }
}

// The desk's actions by backstate and its print's choice; the list's periods.
TEST(BackBillDecisions, DeskActionsPrintAndPeriods)
{
    using A = repair::BackDeskActions;
    // No backstate stands for a desk without a current order and expects the default actions. Each
    // state opens its own next step, and state 1 can also be cancelled.
    const struct {
        std::optional<int> backstate;
        A expected;
    } actions[] = {
        {std::nullopt, {}},
        {1, {.ship = true, .cancel = true}},
        {2, {.receive = true}},
        {3, {.settle = true}},
    };
    for (const auto &c : actions) {
        const A a = repair::backDeskActions(c.backstate);
        // The four flags are compared as one array, so a failure shows which actions differ at
        // once; -1 in the message stands for no backstate.
        EXPECT_EQ((std::array{a.ship, a.receive, a.settle, a.cancel}),
                  (std::array{c.expected.ship, c.expected.receive, c.expected.settle, c.expected.cancel}))
            << c.backstate.value_or(-1);
    }
    using W = repair::WaybillChoice;
    // The calls show the order of the decisions: a false first argument gives Nothing although a
    // shipment 5 exists, a true second one asks for shipping first even then, and only after that
    // does the shipment's id decide between printing it and pointing to the bills list.
    EXPECT_EQ(repair::waybillChoice(false, false, 5), W::Nothing);
    EXPECT_EQ(repair::waybillChoice(true, true, 5), W::ShipFirst);
    EXPECT_EQ(repair::waybillChoice(true, false, 5), W::LastShipment);
    EXPECT_EQ(repair::waybillChoice(true, false, 0), W::FromBillsList);

    // The day is a half-open range, so a bill of 10:30 that day is found and one of the next
    // midnight is not.
    EXPECT_EQ(repair::periodCondition(0, kToday), " a.billdate>='2013-11-20' and a.billdate<'2013-11-21'");
    // The month is taken from the server's getdate(), not from the day passed in, so kToday does
    // not appear in the condition.
    EXPECT_EQ(repair::periodCondition(1, kToday),
              " convert(varchar(7),a.billdate,120)=convert(varchar(7),getdate(),120)");
    // Every period yields a condition, even the one for all bills, so that the list can join it to
    // a search with "and".
    EXPECT_EQ(repair::periodCondition(2, kToday), " a.backid>0");
}

namespace {

// The fixture of the tests that run against a real server: one manufacturer, one carrier and one
// department stand ready, and helpers open the dialogs and read states back from the database, so
// that a test can compare the screen with what was written.
class BackForms : public RepairFormTest {
protected:
    void SetUp() override
    {
        RepairFormTest::SetUp();
        // Without a server the ids below stay 0 and nothing is inserted.
        if (!server)
            return;
        // The delay is a setting shared by all picker boxes and is changed through the returned
        // reference; at 0 a test need not wait for a typed search.
        PickerCombo::defaultSearchDelay() = 0;
        server->exec("update xt_accountset set pagecount=50");
        provider = server->insert("insert into aa_company (name, provider) values ('厂商甲', 1)", {}, "companyid");
        traffic = server->insert("insert into aa_traffic (name) values ('快递')", {}, "trafficid");
        department = server->insert("insert into aa_department (name) values ('一部')", {}, "departmentid");
    }
    // The workstation's day while a test runs.
    ClockStandsStill m_clock{kToday};
    // An order on the factory-return road of the manufacturer.
    qint64 onRoad(const QString &code, int backstate, const QString &more = {})
    {
        // The order starts with state 0. The extra text is joined to the same list of assignments,
        // so it must be written as "column = value" pairs separated by commas, without a leading
        // one.
        return order(code, 0,
                     QStringLiteral("providerid = %1, backstate = %2").arg(provider).arg(backstate) +
                         (more.isEmpty() ? QString() : QStringLiteral(", ") + more));
    }
    std::unique_ptr<ServiceBatchDialog> dialog(const QString &formClass, const QVariantMap &args)
    {
        // Works on a copy of the arguments; an OrderKind given by the caller would be replaced by
        // 1.
        QVariantMap a = args;
        a.insert(QStringLiteral("OrderKind"), 1);
        auto d = make<ServiceBatchDialog>(formClass, a, true);
        // Lets pending events run first, so that the tests find the dialog shown, its list filled
        // and its focus settled.
        QApplication::processEvents();
        return d;
    }
    static void chooseNode(ServiceBatchDialog &d, qint64 id)
    {
        // Setting the current item does not emit itemClicked, so the click is sent by hand as the
        // mouse would send it. The function returns straight after it and does not touch the
        // iterator again, whatever the click did to the tree.
        auto *tree = d.findChild<QTreeWidget *>("TreeView1");
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toLongLong() == id) {
                tree->setCurrentItem(*it);
                emit tree->itemClicked(*it, 0);
                return;
            }
        // Marks the test as failed but lets it run on; the checks after the call then fail as
        // well.
        ADD_FAILURE() << "no node " << id;
    }
    // Answers null when the form has no such box, which the double click test uses to tell its two
    // dialogs apart. field() below dereferences what it finds, so it needs a name that exists.
    static PickerCombo *box(QWidget *w, const char *name) { return w->findChild<PickerCombo *>(name); }
    static QString field(QWidget *w, const char *name) { return w->findChild<QLineEdit *>(name)->text(); }
    // Read from the database, not from the list on screen.
    qint64 backstate(qint64 id) { return count("select backstate from rp_repair where repairid = ?", {id}); }

    qint64 provider = 0, traffic = 0, department = 0;
};

} // namespace

// Shipping three ticked orders makes one bill with the header's lists and the orders
// in list order; Yes resets the header and reloads the list without them.
TEST_P(BackForms, ShipThreeOrdersAsOneBillAndGoOn)
{
    // Three orders wait for shipment; WD is already shipped and must not turn up among them.
    const qint64 a = onRoad("WA", 1), b = onRoad("WB", 1), c = onRoad("WC", 1);
    onRoad("WD", 2);
    // Opened from one order, the dialog lists and ticks that order alone, with its manufacturer
    // chosen in the tree; clicking the manufacturer then brings in the other two.
    auto d = dialog("TForm_RP_Back_Select2", {{"billtype", 0}, {"OrderId", b}, {"CurrentProviderId", provider}});
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), "送修发货");
    EXPECT_EQ(d->focusWidget(), d->findChild<QWidget *>("Edit4")) << "the dialog opens on the bill number";
    EXPECT_EQ(d->findChild<QLabel *>("Label8")->text(), "发货单号：");
    EXPECT_EQ(column(d->rows(), "billcode"), QStringList{"WB"});
    EXPECT_EQ(d->markedRows().size(), 1);
    EXPECT_EQ(d->chosenNode(), provider);
    chooseNode(*d, provider);
    ASSERT_EQ(d->rows().rowCount(), 3);
    trigger(d.get(), "markAll");
    // The ids are noted in the order of the list, which need not be the order they were inserted
    // in, because the request has to name them in this order.
    QVector<qint64> inOrder;
    for (int r = 0; r < d->rows().rowCount(); ++r)
        inOrder << d->keyOf(r);

    type(d.get(), "Edit4", "FH001");
    type(d.get(), "Edit2", "35.50");
    box(d.get(), "BoxTraffic")->setChosen(traffic, "快递");
    d->findChild<QWidget *>("Edit3")->setFocus(); // 确定 pressed from the remark
    ScriptedCalls calls(*session);
    // Queued before the step is triggered: the question comes up while the trigger is still
    // running, and the answer must be there by then.
    h.answers.push_back(QMessageBox::Yes);
    trigger(d.get(), "confirm");
    ASSERT_EQ(calls.count(RP_BackEditBill), 1) << h.last().toStdString();
    const QStringList master = calls.lastRequest(RP_BackEditBill, 0);
    // The first part of the request holds the kind, the column list, the value list and the number
    // of orders.
    EXPECT_EQ(master.mid(0, 4), (QStringList{"0", "billtype,billdate,billcode,amount,trafficid",
                                             QStringLiteral("0,'2013-11-20','FH001',35.5,%1").arg(traffic), "3"}));
    QStringList ids;
    for (qint64 id : inOrder)
        ids << QString::number(id);
    // The ids are followed by one empty element, so this part is one longer than the number of
    // orders.
    EXPECT_EQ(calls.lastRequest(RP_BackEditBill, 1), ids + QStringList{QString()});
    EXPECT_EQ(h.last(), "收/发货成功，是否继续？");
    for (qint64 id : {a, b, c})
        EXPECT_EQ(backstate(id), 2);
    EXPECT_GT(d->property("backid").toLongLong(), 0);
    EXPECT_TRUE(d->processed());
    // Yes leaves the dialog open for the next bill, although it already counts as processed.
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->rows().isEmpty()) << "the shipped orders left the list";
    // The reset empties the number but puts the fee back to "0", not to an empty text.
    EXPECT_EQ(field(d.get(), "Edit4"), "");
    EXPECT_EQ(field(d.get(), "Edit2"), "0");
    EXPECT_EQ(box(d.get(), "BoxTraffic")->chosenId(), 0);
    EXPECT_EQ(d->findChild<QDateEdit *>("DateTimePicker1")->date(), kToday);
    // The focus stood in the remark before the step, so it has to have been moved back.
    EXPECT_EQ(d->focusWidget(), d->findChild<QWidget *>("Edit4")) << "the next bill starts on its number";
}

// The receive mode's texts; a header fault or a refusal of the server sends nothing
// more and keeps the ticks and the header.
TEST_P(BackForms, ARefusedBillKeepsTicksAndHeader)
{
    // A bill number already taken, which the last case of the table runs into on the server.
    server->exec("insert into rp_back (billtype, billcode) values (1, 'SH1')");
    const qint64 a = onRoad("WA", 2);
    auto d = dialog("TForm_RP_Back_Select2", {{"billtype", 1}, {"OrderId", a}, {"CurrentProviderId", provider}});
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), "送修收货");
    EXPECT_EQ(d->findChild<QLabel *>("Label1")->text(), "收货日期：");
    ScriptedCalls calls(*session);
    // The first three faults are found in the dialog and send nothing; the taken number can be
    // found only by the server, so that case costs one call.
    const struct {
        QString number, remark, message;
        bool sent;
    } cases[] = {
        {"", "", "收货单号不能为空！", false},
        {k25Chinese + "x", "", "收货单号太长！", false},
        {"SH2", k25Chinese + "x", "备注太长！", false},
        {"SH1", "", "【收发货单号】已存在，请重新输入！", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        type(d.get(), "Edit4", c.number);
        type(d.get(), "Edit3", c.remark);
        // The calls are counted from before each step, as the cases share one recorder.
        const int before = calls.count(RP_BackEditBill);
        trigger(d.get(), "confirm");
        EXPECT_EQ(h.last(), c.message);
        EXPECT_EQ(calls.count(RP_BackEditBill), before + (c.sent ? 1 : 0));
        EXPECT_EQ(field(d.get(), "Edit4"), c.number);
        EXPECT_EQ(d->markedRows().size(), 1);
        EXPECT_FALSE(d->processed());
    }
    // Four failed attempts have left the order at its old state.
    EXPECT_EQ(backstate(a), 2);
    type(d.get(), "Edit3", "");
    // The longest number that passes the dialog's check, 50 bytes, must also pass the server.
    // Receiving then moves the order from 2 to 3.
    type(d.get(), "Edit4", k25Chinese);
    h.answers.push_back(QMessageBox::No);
    trigger(d.get(), "confirm");
    EXPECT_EQ(backstate(a), 3);
    EXPECT_TRUE(d->processed());
}

// A shipment whose answer never came may have been made: told so, the desk told to read
// its list again and the dialog's list read again, nothing ticked, so that it shows what
// the server holds and 确定 pressed again sends nothing. One that never reached the
// server made nothing and keeps the ticks.
TEST_P(BackForms, AShipmentWhoseAnswerNeverCameReadsTheListAgain)
{
    // Numbers the orders and bills, so that a bill written in one round does not make the number
    // of the next a duplicate.
    int n = 0;
    for (const auto &l : ScriptedCalls::kLosses) {
        SCOPED_TRACE(l.what);
        const qint64 a = onRoad(QStringLiteral("WL%1").arg(++n), 1);
        auto d = dialog("TForm_RP_Back_Select2", {{"billtype", 0}, {"OrderId", a}, {"CurrentProviderId", provider}});
        ASSERT_TRUE(d);
        ASSERT_EQ(d->markedRows().size(), 1);
        type(d.get(), "Edit4", QStringLiteral("FL%1").arg(n));
        {
            // The block keeps the scripted loss to this one step; the checks after it read the
            // server without it.
            ScriptedCalls calls(*session);
            calls.breakOn(RP_BackEditBill, 1, l.loss);
            h.clear();
            trigger(d.get(), "confirm");
            // The two outcomes have different texts: an answer that was lost leaves open whether
            // the bill exists, whereas a call that did not get out is a plain failure.
            EXPECT_EQ(h.texts(), QStringList{l.lost ? lostAnswerText() : QStringLiteral("发货失败！")});
        }
        // Lost and written are not the same. The order moves to 2 and leaves the list only if the
        // server ran the call; the ticks go whenever the answer was lost, so a lost call that
        // wrote nothing shows its order again, unticked.
        const bool written = l.loss == ScriptedCalls::Loss::AfterRun;
        EXPECT_EQ(backstate(a), written ? 2 : 1);
        EXPECT_TRUE(d->isVisible());
        // Counting as processed is what makes the desk read its list again, so it is expected for
        // every lost answer, even if nothing was written.
        EXPECT_EQ(d->processed(), l.lost);
        EXPECT_EQ(column(d->rows(), "billcode"), written ? QStringList{} : QStringList{QStringLiteral("WL%1").arg(n)});
        EXPECT_EQ(d->markedRows().size(), l.lost ? 0 : 1);
    }
}

// The pick-up dialog: the customer's orders waiting for delivery, the example's lists.
TEST_P(BackForms, PickUpDeliversTheCustomersMachines)
{
    // WB is delivered already and WC needs no delivery, so of the customer's three orders WA alone
    // may be listed.
    const qint64 a = order("WA", 2, "needdelivery = 1");
    order("WB", 2, "needdelivery = 1, deliveryed = 1");
    order("WC", 2, "needdelivery = 0");
    auto d = dialog("TForm_RP_Delivery1", {{"OrderId", a}, {"CurrentCustomerId", customer}});
    ASSERT_TRUE(d);
    EXPECT_EQ(column(d->rows(), "billcode"), QStringList{"WA"});
    type(d.get(), "Edit4", "WB-7");
    type(d.get(), "Edit2", "15");
    box(d.get(), "BoxTraffic")->setChosen(traffic, "快递");
    ScriptedCalls calls(*session);
    h.answers.push_back(QMessageBox::No);
    trigger(d.get(), "confirm");
    // The pick-up uses the same call as the shipment with kind 2; the last element is the number
    // of orders.
    EXPECT_EQ(calls.lastRequest(RP_BackEditBill, 0).mid(0, 4),
              (QStringList{"2", "billtype,billdate,billcode,amount,trafficid",
                           QStringLiteral("2,'2013-11-20','WB-7',15,%1").arg(traffic), "1"}));
    EXPECT_EQ(h.last(), "发货成功，是否继续？");
    EXPECT_EQ(count("select deliveryed from rp_repair where repairid = ?", {a}), 1);
}

// The pick-up dialog's advanced query locks the state on 结算 and its condition holds
// nothing more: the list still shows only orders waiting for delivery (not one the
// customer takes himself, nor one delivered), so that the bill carries what it lists.
TEST_P(BackForms, PickUpAdvancedQueryListsOnlyOrdersWaitingForDelivery)
{
    // Registered this month, as the advanced query's dates are at first.
    const qint64 a = order("WA", 2, "needdelivery = 1, billdate = '2013-11-05 09:00:00'");
    // Each of these three misses the list by one condition: WB needs no delivery, WC is delivered,
    // WD is in another state.
    order("WB", 2, "needdelivery = 0, billdate = '2013-11-05 09:00:00'");
    order("WC", 2, "needdelivery = 1, deliveryed = 1, billdate = '2013-11-05 09:00:00'");
    order("WD", 1, "needdelivery = 1, billdate = '2013-11-05 09:00:00'");
    auto d = dialog("TForm_RP_Delivery1", {{"OrderId", a}, {"CurrentCustomerId", customer}});
    ASSERT_TRUE(d);
    ASSERT_EQ(column(d->rows(), "billcode"), QStringList{"WA"});
    // The driver plays the user inside the modal query dialog and so has to be queued before the
    // dialog is opened.
    h.drivers.push_back([](QDialog *g) {
        EXPECT_EQ(g->findChild<QComboBox *>("BoxBillState")->currentText(), "结算");
        press(g, "BitBtn2"); // the state alone
        return int(QDialog::Accepted);
    });
    trigger(d.get(), "advancedQuery");
    EXPECT_EQ(column(d->rows(), "billcode"), QStringList{"WA"});
    // Refreshing runs the query again and must keep the same restriction.
    trigger(d.get(), frames::cmd::refresh);
    EXPECT_EQ(column(d->rows(), "billcode"), QStringList{"WA"});
    // The reloaded list is ticked by hand before the bill is made.
    d->setMark(0, true);
    type(d.get(), "Edit4", "FH-2");
    h.answers.push_back(QMessageBox::No);
    trigger(d.get(), "confirm");
    EXPECT_EQ(h.last(), "发货成功，是否继续？");
    EXPECT_EQ(count("select deliveryed from rp_repair where repairid = ?", {a}), 1);
}

// The factory settlement: the fee typed in the list, below 0 set to 0, sent in its
// shortest form; the settled order keeps backstate 3 and owes the manufacturer.
TEST_P(BackForms, FactorySettlementSendsEachRowsFee)
{
    const qint64 a = onRoad("WA", 3), b = onRoad("WB", 3);
    // Settled already, hence not in the list.
    onRoad("WC", 3, "backchargeflag = 1");
    auto d = dialog("TForm_RP_Back_Select3", {{"OrderId", a}, {"CurrentProviderId", provider}});
    ASSERT_TRUE(d);
    chooseNode(*d, provider);
    QStringList listed = column(d->rows(), "billcode");
    // Sorted because the test does not depend on the list's order; for the same reason the rows
    // below are found by repairid.
    listed.sort();
    ASSERT_EQ(listed, (QStringList{"WA", "WB"}));
    RowSet &rows = d->rows();
    rows.setValue(rows.find(rows.fieldIndex(u"repairid"), a), u"backamount", -20);
    rows.setValue(rows.find(rows.fieldIndex(u"repairid"), b), u"backamount", 35.50);
    // The negative fee is already 0 in the row itself, before anything is sent.
    EXPECT_EQ(rows.value(rows.find(rows.fieldIndex(u"repairid"), a), u"backamount").toDouble(), 0);
    trigger(d.get(), "markAll");
    ScriptedCalls calls(*session);
    h.answers.push_back(QMessageBox::No);
    trigger(d.get(), "confirm");
    QStringList texts;
    // Each order goes out in a call of its own, and the fourth element of its first argument
    // carries the fee. The texts are sorted, as the order of the calls does not matter here.
    for (const auto &call : calls.callsOf(ISRP_EditBill))
        texts << frametest::texts(call.args.value(0).toList()).value(3);
    texts.sort();
    EXPECT_EQ(texts, (QStringList{"backamount=0", "backamount=35.5"}));
    EXPECT_EQ(count("select backchargeflag from rp_repair where repairid = ?", {b}), 1);
    EXPECT_EQ(backstate(b), 3);
    // The amount owed is looked up by the order it refers to and must equal the fee typed in the
    // list.
    EXPECT_EQ(server->scalar("select totalamount from ac_counteract where chargetype = 29 and referbillid = ?", {b})
                  .toDouble(),
              35.5);
}

// The desk: actions follow the backstate; cancelling takes the row off; the waybill is
// that of the last shipment made from this window.
TEST_P(BackForms, TheDeskFollowsTheRoadAndPrintsTheLastShipment)
{
    // The days fall from W3 to W0, which fixes the expected order of the list, newest first.
    onRoad("W3", 3, "billdate = '2026-12-15 09:00:00'");
    onRoad("W2", 2, "billdate = '2026-12-14 09:00:00'");
    const qint64 waiting = onRoad("W1", 1, "billdate = '2026-12-13 09:00:00'");
    const qint64 cancelled = onRoad("W0", 1, "billdate = '2026-12-12 09:00:00'");
    order("WX", 0); // not on the road
    auto d = make<PagedList>("TForm_RP_Back", {}, true);
    ASSERT_TRUE(d);
    QApplication::processEvents();
    ASSERT_EQ(column(d->rows(), "billcode"), (QStringList{"W3", "W2", "W1", "W0"}));
    // W0 is left out because it has the same state as W1.
    const struct {
        const char *code;
        bool ship, receive, settle, cancel;
    } rows[] = {{"W3", false, false, true, false}, {"W2", false, true, false, false}, {"W1", true, false, false, true}};
    for (const auto &r : rows) {
        // Locating an order makes it the current row, and the actions follow the current row.
        ASSERT_TRUE(d->rows().locate(u"billcode", r.code));
        EXPECT_EQ((std::array{enabled(d.get(), "N1"), enabled(d.get(), "N11"), enabled(d.get(), "N2"),
                              enabled(d.get(), "N12")}),
                  (std::array{r.ship, r.receive, r.settle, r.cancel}))
            << r.code;
    }

    ASSERT_TRUE(d->rows().locate(u"repairid", cancelled));
    h.answers.push_back(QMessageBox::Yes);
    trigger(d.get(), "N12");
    // Cancelling puts the order back to 0, which takes it off the road and out of the list.
    EXPECT_EQ(backstate(cancelled), 0);
    EXPECT_EQ(column(d->rows(), "billcode"), (QStringList{"W3", "W2", "W1"}));

    // Printing: a waiting order first needs its shipment; a shipped one without a
    // shipment from this window is printed from the bills list.
    ASSERT_TRUE(d->rows().locate(u"repairid", waiting));
    press(d.get(), "SpeedButton1");
    EXPECT_EQ(h.last(), "请先发货！");
    ASSERT_TRUE(d->rows().locate(u"billcode", "W2"));
    press(d.get(), "SpeedButton1");
    // W2 was put in as shipped by the test, so this window knows no shipment to print and refers
    // to the bills list.
    EXPECT_EQ(h.last(), "获取数据失败，请到‘收货发货查询’打印！");
    EXPECT_EQ(h.shown.last().caption, "异常");

    // The desk must stand on the waiting order again, as shipping starts from the current row.
    ASSERT_TRUE(d->rows().locate(u"repairid", waiting));
    // Ships from inside the dialog that N1 opens. The No queued below answers the question whether
    // to go on, which comes up during this confirm.
    h.drivers.push_back([](QDialog *dialog) {
        type(dialog, "Edit4", "FH9");
        QApplication::processEvents();
        trigger(dialog, "confirm");
        return int(QDialog::Accepted);
    });
    h.answers.push_back(QMessageBox::No);
    trigger(d.get(), "N1");
    const qint64 backId = count("select backid from rp_back where billcode = 'FH9'");
    ASSERT_GT(backId, 0) << h.last().toStdString();
    // The desk keeps the id of the bill it has just made; the print button below depends on it.
    EXPECT_EQ(d->property("lastbackid").toLongLong(), backId);
    EXPECT_EQ(d->rows().fieldValue(u"repairid").toLongLong(), waiting) << "the desk refreshed, keeping the order";
    EXPECT_EQ(d->rows().fieldValue(u"backstate").toInt(), 2);
    // The waybill dialog is the program's (registered with the main window's forms).
    vendrel::client::RegisterClientProgram();
    QString printed;
    // Notes the name of the dialog that opens and closes it at once; captured by reference, as the
    // driver runs within this function.
    h.drivers.push_back([&](QDialog *dialog) {
        printed = dialog->objectName();
        return int(QDialog::Rejected);
    });
    // The same button that was refused twice above now opens the waybill: the order is shipped and
    // a last shipment is known.
    press(d.get(), "SpeedButton1");
    EXPECT_EQ(printed, "TForm_PR_Express") << h.last().toStdString();
}

// The desk's 模糊查询 finds the orders of a manufacturer by its name and its initials.
TEST_P(BackForms, TheDesksFuzzySearchMatchesTheManufacturer)
{
    // The second manufacturer differs from the first in the last character of both name and
    // initials, and its order is on the road too, so a search that matched too loosely would list
    // W2 as well.
    server->exec("update aa_company set namecode = 'csj' where companyid = ?", {provider});
    const qint64 other = server->insert("insert into aa_company (name, namecode, provider) values ('厂商乙', 'csy', 1)",
                                        {}, "companyid");
    onRoad("W1", 1);
    order("W2", 0, "providerid = ?, backstate = 1", {other});
    auto d = make<PagedList>("TForm_RP_Back", {}, true);
    ASSERT_TRUE(d);
    QApplication::processEvents();
    auto *modes = d->findChild<QComboBox *>("ComboBox1");
    modes->setCurrentIndex(modes->findText("模糊查询"));
    // findText answers -1 for a missing entry and setCurrentIndex(-1) clears the box, so this
    // catches a search mode that is not there.
    ASSERT_GE(modes->currentIndex(), 0);
    for (const char *typed : {"厂商甲", "csj"}) {
        SCOPED_TRACE(typed);
        d->findChild<QLineEdit *>("Edit1")->setText(QString::fromUtf8(typed));
        trigger(d.get(), "search");
        EXPECT_EQ(column(d->rows(), "billcode"), QStringList{"W1"});
    }
}

// A double click on a data cell of 质检通过 and 返厂送修 runs 确定 on the ticked order
// (the order moves on, no viewer opens); after a click on a title it does nothing.
TEST_P(BackForms, DoubleClickOnACellRunsTheStep)
{
    const qint64 person = server->insert(
        "insert into aa_staff (tablecode, name, qc, useflag) values ('Q1', '质检甲', 1, 0)", {}, "staffid");
    // One table serves two dialogs that change different columns: 质检通过 moves billstate from 1 to
    // 2, 返厂送修 moves backstate from 0 to 1.
    const struct {
        const char *formClass;
        int state, backstate;
        const char *moved; // the column the step changes, and its value then
        int movedTo;
    } cases[] = {
        {"TForm_RP_QC_Finish1", 1, 0, "billstate", 2},
        {"TForm_RP_Back_Select1", 0, 0, "backstate", 1},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.formClass);
        const qint64 id = onRoad(QStringLiteral("WQ%1").arg(++n), c.backstate);
        // onRoad creates each order with state 0, so the state the dialog needs is set afterwards.
        server->exec("update rp_repair set billstate = ? where repairid = ?", {c.state, id});
        auto d = dialog(c.formClass, {{"OrderId", id}, {"CurrentProviderId", provider}});
        ASSERT_TRUE(d);
        ASSERT_EQ(d->rows().rowCount(), 1);
        ASSERT_TRUE(d->isMarked(0));
        // The box is found in the QC dialog alone, where a person has to be chosen before the step
        // can run.
        if (auto *qc = box(d.get(), "BoxSalesman")) {
            EXPECT_EQ(d->focusWidget(), qc) << "质检通过 opens on the QC person";
            qc->setChosen(person, "质检甲");
        }
        const auto step = [&] {
            // A column name cannot be a bound parameter, so it is put into the text; it comes from
            // the table above. The id is bound.
            return count(QStringLiteral("select %1 from rp_repair where repairid = ?").arg(c.moved), {id});
        };
        const qint64 before = step();
        QTableView *v = d->grid()->view();
        // The signals are emitted in the order the mouse gives them. After a title click a double
        // click arrives without a press on a cell, and the step must not run.
        emit d->grid()->titleClicked(2);
        emit v->doubleClicked(v->model()->index(0, 2));
        EXPECT_EQ(step(), before) << "a double click after a title click";
        h.answers.push_back(QMessageBox::No);
        // The press on a cell comes first and makes the following double click count.
        emit v->pressed(v->model()->index(0, 2));
        emit v->doubleClicked(v->model()->index(0, 2));
        EXPECT_EQ(step(), c.movedTo) << h.last().toStdString();
        EXPECT_FALSE(h.dialogsRun.contains("TForm_RP_Detail"));
    }
}

// With no partner chosen in the tree, 查询 and 确定 are each refused with their own text.
TEST_P(BackForms, SearchAndConfirmWithoutANodeAreRefused)
{
    // A billtype of -1 means that the form takes none, and the argument is then left out. The same
    // form has different confirm texts for shipping and receiving, hence its two rows.
    const struct {
        const char *formClass;
        int billtype;
        const char *search, *confirm;
    } cases[] = {
        {"TForm_RP_Back_Select1", -1, "请选择待返修厂商！", "请选择待返修厂商！"},
        {"TForm_RP_Back_Select2", 0, "请选择返修厂商！", "请选择待发货厂商！"},
        {"TForm_RP_Back_Select2", 1, "请选择返修厂商！", "请选择待收货厂商！"},
        {"TForm_RP_Back_Select3", -1, "请选择待返修厂商！", "请选择待结算对象！"},
        {"TForm_RP_Delivery1", -1, "请选择待发货客户！", "请选择待发货客户！"},
    };
    // One order for each step of the road and one for delivery, so that every dialog can open on
    // an order that belongs in it.
    const qint64 waiting = onRoad("W0", 0), toShip = onRoad("W1", 1), toReceive = onRoad("W2", 2),
                 toSettle = onRoad("W3", 3), toDeliver = order("W4", 2, "needdelivery = 1");
    // TForm_RP_Back_Select2 is reached last and is told apart by its kind: 1 receives, otherwise
    // it ships.
    const auto orderOf = [&](const QString &formClass, int billtype) {
        return formClass == "TForm_RP_Back_Select1"   ? waiting
               : formClass == "TForm_RP_Back_Select3" ? toSettle
               : formClass == "TForm_RP_Delivery1"    ? toDeliver
               : billtype == 1                        ? toReceive
                                                      : toShip;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.formClass) + " " + std::to_string(c.billtype));
        // No partner is passed along, unlike in the other tests, so the dialog opens with its one
        // order and no node chosen in the tree.
        QVariantMap args{{"OrderId", orderOf(c.formClass, c.billtype)}};
        if (c.billtype >= 0)
            args.insert("billtype", c.billtype);
        auto d = dialog(c.formClass, args);
        ASSERT_TRUE(d);
        ASSERT_EQ(d->rows().rowCount(), 1) << "the caller's order";
        ScriptedCalls calls(*session);
        // Emptied before each step, because some forms use one text for both refusals and an old
        // message would pass for a new one.
        h.shown.clear();
        press(d.get(), "BitBtn1");
        EXPECT_EQ(h.last(), QString::fromUtf8(c.search));
        EXPECT_EQ(d->rows().rowCount(), 1) << "a refused search keeps the list";
        h.shown.clear();
        trigger(d.get(), "confirm");
        EXPECT_EQ(h.last(), QString::fromUtf8(c.confirm));
        // Neither of the two calls that write may have gone out.
        EXPECT_TRUE(calls.callsOf(ISRP_EditBill).isEmpty());
        EXPECT_TRUE(calls.callsOf(RP_BackEditBill).isEmpty());
    }
}

// The bills list: the period kept behind every search, 显示全部; the editor adds a
// record with exactly its columns, saves nothing when nothing changed, writes 0 for an
// emptied box, and the list stays on the edited bill.
TEST_P(BackForms, TheBillsListAndItsEditor)
{
    // T1 has a time of day and still belongs to the day's range; T2 lies one day earlier and
    // appears only under the period for all bills.
    server->exec("insert into rp_back (billtype, billdate, billcode, departmentid) values (0, '2013-11-20 10:30:00', "
                 "'T1', ?)",
                 {department});
    server->exec("insert into rp_back (billtype, billdate, billcode) values (1, '2013-11-19', 'T2')");
    auto d = make<PagedList>("TForm_RP_BackDelivery_Query1", {}, true);
    ASSERT_TRUE(d);
    QApplication::processEvents();
    EXPECT_EQ(column(d->rows(), "billcode"), QStringList{"T1"});
    // Without a search text the condition starts with 1=1, so that the period can follow with
    // "and" in every case.
    EXPECT_EQ(d->listCondition(), " 1=1 and a.billdate>='2013-11-20' and a.billdate<'2013-11-21'");

    auto *period = d->findChild<QComboBox *>("ComboBox2");
    // Each case gives the search's own condition followed by the period. The text is wrapped in %
    // on both sides with an escape character named, and a department is looked for in its name and
    // in its initials.
    const struct {
        int period;
        const char *mode, *text;
        const char *condition;
        QStringList codes;
    } cases[] = {
        {0,
         "按单据编号查询",
         "T",
         " a.billcode like '%T%' escape '\\' and a.billdate>='2013-11-20' and a.billdate<'2013-11-21'",
         {"T1"}},
        {2, "按单据编号查询", "T", " a.billcode like '%T%' escape '\\' and a.backid>0", {"T1", "T2"}},
        {2, "按单据编号查询", "", " 1=1 and a.backid>0", {"T1", "T2"}},
        {2,
         "按业务部门查询",
         "一",
         " (d.name like '%一%' escape '\\' or d.namecode like '%一%' escape '\\') and a.backid>0",
         {"T1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.condition);
        period->setCurrentIndex(c.period);
        auto *mode = d->findChild<QComboBox *>("ComboBox1");
        mode->setCurrentIndex(mode->findText(QString::fromUtf8(c.mode)));
        d->findChild<QLineEdit *>("Edit1")->setText(QString::fromUtf8(c.text));
        trigger(d.get(), "search");
        EXPECT_EQ(d->listCondition(), QString::fromUtf8(c.condition));
        // Sorted, as the table lists the codes by name and not in the order of the list.
        QStringList got = column(d->rows(), "billcode");
        got.sort();
        EXPECT_EQ(got, c.codes);
    }

    // Leaves the period on all bills and no search text, so that T1, T2 and the bill made next are
    // in the list together.
    d->findChild<QLineEdit *>("Edit1")->clear();
    trigger(d.get(), "search");
    ASSERT_EQ(d->listCondition(), " 1=1 and a.backid>0");
    ScriptedCalls calls(*session);
    // The driver returns the dialog's own result, so the list learns whether the editor saved or
    // was closed.
    h.drivers.push_back([](QDialog *e) {
        EXPECT_EQ(e->windowTitle(), "新建收发货单");
        type(e, "Edit4", "T3");
        press(e, "BitBtn1");
        return e->result();
    });
    trigger(d.get(), "N4");
    const QStringList insert = calls.lastRequest(AA_Insert1);
    // The column list is checked in full: neither the fee nor an empty picker box may add a
    // column.
    EXPECT_EQ(insert.value(1), "billtype,billstate,opid,billdate,billcode");
    EXPECT_EQ(insert.value(3), "billcode='T3'");
    EXPECT_EQ(count("select billtype from rp_back where billcode = 'T3'"), 3);

    ASSERT_TRUE(d->rows().locate(u"billcode", "T1"));
    h.drivers.push_back([](QDialog *e) {
        EXPECT_EQ(e->windowTitle(), "修改单据");
        EXPECT_EQ(e->findChild<PickerCombo *>("BoxDepartment")->currentText(), "一部");
        press(e, "BitBtn1");
        // Saving without a change still counts as saved and closes normally, although no update is
        // sent.
        EXPECT_TRUE(e->property("saved").toBool());
        return e->result();
    });
    trigger(d.get(), "N1");
    EXPECT_EQ(calls.count(AA_Update1), 0) << "nothing changed, nothing sent";

    h.drivers.push_back([](QDialog *e) {
        // An emptied department must go out as 0; leaving it out of the update would keep the old
        // one.
        e->findChild<PickerCombo *>("BoxDepartment")->setChosen(0, QString());
        type(e, "Edit3", "改");
        press(e, "BitBtn1");
        return e->result();
    });
    trigger(d.get(), "N1");
    // The third element is compared with itself, so the assignments before it and the condition
    // after it are what this checks.
    EXPECT_EQ(calls.lastRequest(AA_Update1).mid(1, 3),
              (QStringList{"departmentid=0,remark='改'", calls.lastRequest(AA_Update1).value(2), "backid<0"}));
    EXPECT_EQ(count("select departmentid from rp_back where billcode = 'T1'"), 0);
    EXPECT_EQ(d->rows().fieldValue(u"billcode").toString(), "T1") << "the list stays on the edited bill";
    EXPECT_EQ(d->rows().fieldValue(u"remark").toString(), "改");

    // A department typed over the bill's and not picked, 保存's key leaving the focus in the
    // box: settled as leaving the box settles it, the box emptied as the bill goes without
    // one, never saved so while it shows the typed name.
    server->exec("update rp_back set departmentid = ? where billcode = 'T1'", {department});
    // Starts with a text no box would show, so that a driver that did not reach a saved editor
    // cannot pass for one that left the box empty.
    QString shown = QStringLiteral("<not saved>");
    h.drivers.push_back([&shown](QDialog *e) {
        auto *box = e->findChild<PickerCombo *>("BoxDepartment");
        EXPECT_EQ(box->currentText(), "一部");
        typeUnpicked(box, "二部");
        press(e, "BitBtn1");
        // Read while the editor still exists; after the driver returns the box may be gone.
        if (e->property("saved").toBool())
            shown = box->currentText();
        return e->result();
    });
    trigger(d.get(), "N1");
    EXPECT_EQ(shown, QString());
    // What the box showed and what was sent agree: an empty box and a department of 0.
    EXPECT_EQ(calls.lastRequest(AA_Update1).value(1), "departmentid=0");
    EXPECT_EQ(count("select departmentid from rp_back where billcode = 'T1'"), 0);
}

// The bills list's top bar by the keyboard: Enter leads from the period to the search
// mode, on to the search text, and there searches.
// A new bill whose save's answer is lost after the server wrote it, its number changed
// before it is saved again: the same save, refused, and one bill stands.
TEST_P(BackForms, ANewBillChangedAfterItsSavesAnswerWasLostIsNotSavedTwice)
{
    // The relay stands between client and server: a call passes through and is carried out, but
    // its answer can be dropped. That is a different case from a call that did not arrive.
    frametest::AnswerLosingRelay relay(server->port());
    ASSERT_NE(relay.port(), 0);
    server->pointClientsAt(relay.port());
    // Needed twice: once to connect through the relay, and again inside the driver after the
    // connection was lost.
    const auto login = [&] { return server->loginAdministrator(*session); };
    ASSERT_TRUE(login());
    auto d = make<PagedList>("TForm_RP_BackDelivery_Query1", {}, true);
    ASSERT_TRUE(d);
    QApplication::processEvents();
    QString lost, refused;
    h.drivers.push_back([&](QDialog *e) {
        type(e, "Edit4", "L1");
        // Armed just before the save, so that the insert is the call whose answer is lost.
        relay.loseAnswerOf(AA_Insert1);
        h.clear();
        press(e, "BitBtn1");
        EXPECT_EQ(relay.lost(), 1);
        lost = h.last();
        // An EXPECT, because googletest's fatal assertions cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(login());
        // The changed number must not turn the second save into a new operation. The server has to
        // recognise it as the one already carried out, although its content differs.
        type(e, "Edit4", "L2");
        h.clear();
        press(e, "BitBtn1");
        refused = h.last();
        // The editor is still open after the refused save and is closed here so that the trigger
        // can return.
        e->reject();
        return int(QDialog::Rejected);
    });
    trigger(d.get(), "N4");
    EXPECT_EQ(lost, lostAnswerText());
    EXPECT_EQ(refused, QStringLiteral("该操作在连接中断前已经完成，请刷新后查看！"));
    // One of the two numbers exists and it is not L2, so the bill stands as it was first written.
    EXPECT_EQ(count("select count(*) from rp_back where billcode in ('L1', 'L2')"), 1);
    EXPECT_EQ(count("select count(*) from rp_back where billcode = 'L2'"), 0);
    // The window is destroyed while its connection still leads to the relay; after that the
    // clients are pointed away from it.
    d.reset();
    server->pointClientsAt(0);
}

TEST_P(BackForms, TheBillsListsTopBarLeadsOnWithEnter)
{
    server->exec("insert into rp_back (billtype, billdate, billcode) values (0, '2013-11-20', 'T1')");
    auto d = make<PagedList>("TForm_RP_BackDelivery_Query1", {}, true);
    ASSERT_TRUE(d);
    QApplication::processEvents();
    auto *modes = d->findChild<QComboBox *>("ComboBox1");
    // Mode and text are set beforehand, so that the search at the end gives a condition different
    // from the one the list opened with.
    modes->setCurrentIndex(modes->findText("按单据编号查询"));
    d->findChild<QLineEdit *>("Edit1")->setText("T");
    const char *chain[] = {"ComboBox2", "ComboBox1", "Edit1"};
    // Runs over the pairs of neighbours: ComboBox2 to ComboBox1, then ComboBox1 to Edit1. The last
    // box has no successor and is tested below.
    for (int i = 0; i + 1 < 3; ++i) {
        SCOPED_TRACE(chain[i]);
        QWidget *w = d->findChild<QWidget *>(chain[i]);
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Return);
        EXPECT_EQ(d->focusWidget(), d->findChild<QWidget *>(chain[i + 1]));
    }
    // In the search text Enter searches instead of moving on; the condition holds the typed text
    // and the day's period, which was not touched.
    QTest::keyClick(d->findChild<QWidget *>("Edit1"), Qt::Key_Return);
    EXPECT_EQ(d->listCondition(),
              " a.billcode like '%T%' escape '\\' and a.billdate>='2013-11-20' and a.billdate<'2013-11-21'");
}

// Tests written with TEST_P run only through an instantiation of their suite, so BackForms has to
// be named here; the plain TEST cases above need none.
VENDREL_LIVE_BACKENDS(BackForms);
