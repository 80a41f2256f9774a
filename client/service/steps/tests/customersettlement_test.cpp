// SPDX-License-Identifier: GPL-3.0-or-later
// The customer settlements on orders made through ISRP_CreateBill (engineering orders
// written directly: they have no registration form yet): the amount rule and texts
// without widgets; one batch for three repair orders with the paid amount capped in
// the grid, the desk's rows marked and the sheet printed through the print library
// with the batch id; a refusal that settles nothing; the customer that must be chosen;
// an engineering order settled twice with its running totals.
#include "client/service/steps/customersettlement.h"
#include "client/service/steps/tests/steptest.h"

#include "client/frames/pickers.h"
#include "client/frames/rowstyle.h"
#include "client/frames/tests/answerlosingrelay.h"
#include "client/service/steps/tests/printfolder.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QTreeWidget>

using namespace steptest;
using namespace vendrel::client::steps;

namespace {

TEST(CustomerSettlement, AmountRuleCapsThePaidAmount)
{
    struct Case {
        bool engineering;
        SettlementRow row;
        double total, paid;
    } cases[] = {
        {false, {0, 100, 50, 10, 500, 5}, 155, 155},  // paid above the total: the total
        {false, {0, 100, 50, 10, -3, 5}, 155, 0},     // negative: 0
        {false, {0, 10, 0, 0, 8, 30}, -20, 0},        // a discount above everything
        {false, {0, 100, 0, 0, 40, 0}, 100, 40},
        {true, {1000, 100, 0, 50, 2000, 30}, 1100, 1100}, // other and discount outside the total
        {true, {1000, 0, 0, 0, 600, 0}, 1000, 600},
    };
    for (const Case &c : cases) {
        const SettlementAmounts a = applyAmountRule(c.engineering, c.row);
        EXPECT_DOUBLE_EQ(a.total, c.total);
        EXPECT_DOUBLE_EQ(a.paid, c.paid);
    }
}

TEST(CustomerSettlement, TextsOfTheSettlementCall)
{
    const SettlementHeader none{0, QString(), 3, QDate(2026, 3, 9)};
    const SettlementHeader full{2, QStringLiteral("F'9"), 3, QDate(2026, 3, 9)};
    const SettlementAmounts a{10, 125.5, 5, 0};
    EXPECT_EQ(customerSettlementText(none, a), " invoiceid=null, invoiceno='', chargetypeid=3, chargedate='2026-03-09',"
                                               "customerotheramount=10,customerpayamount=125.5,customerdiscamount=5");
    EXPECT_EQ(customerSettlementText(full, a), " invoiceid=2, invoiceno='F''9', chargetypeid=3, chargedate='2026-03-09',"
                                               "customerotheramount=10,customerpayamount=125.5,customerdiscamount=5");
    EXPECT_EQ(runningTotalsText(a), "pastsettlementamount=pastsettlementamount+125.5,"
                                    "customerpayamount=customerpayamount+125.5,customerdiscamount=customerdiscamount+5,"
                                    "customerotheramount=customerotheramount+10");
    EXPECT_EQ(settlementRecordValues(none, a, 7, 1), "null,'',3,'2026-03-09',10,125.5,5,7,1");
    EXPECT_EQ(checkSettlementHeader(0, ""), "请选择结算方式！");
    EXPECT_EQ(checkSettlementHeader(3, QString(50, 'x')), "");
    EXPECT_EQ(checkSettlementHeader(3, QString(26, QChar(0x53F7))), "发票号码太长！");
}

class Settlements : public StepTest {
protected:
    void SetUp() override
    {
        StepTest::SetUp();
        if (!server)
            return;
        // The desk's takings are booked on the method's account.
        const qint64 account = server->insert("insert into aa_chargeaccount (name) values ('现金')", {}, "chargeaccountid");
        cash = server->insert("insert into aa_chargetype (name, namecode, chargeaccountid) values ('现金', 'xj', ?)",
                              {account}, "chargetypeid");
    }
    // A repair order in settlement with one work order charging the customer `service`.
    Order settling(double service)
    {
        const Order o = create(1);
        const qint64 w = server->insert("insert into aa_workdetail (billtype, billstate, referbillid) values (1, 1, ?)",
                                        {o.id}, "workdetailid");
        server->exec("insert into aa_servicedetail (workdetailid, newamount, chargeflag) values (?, ?, 0)", {w, service});
        setState(1, o.id, 2);
        // The lines' amounts as the order's (the engine recomputes them at the settlement).
        server->exec("update rp_repair set customerserviceamount = ?, customertotalamount = ? where repairid = ?",
                     {service, service, o.id});
        return o;
    }
    void loadDesk(int query, const QString &condition)
    {
        ASSERT_TRUE(OpenQuery(desk, queryRequest(0, 0, query, 1, condition)));
    }
    std::unique_ptr<ServiceBatchDialog> settlement(const QString &formClass, int kind, qint64 orderId, qint64 customerId)
    {
        return openDialog(formClass, kind, orderId, {{"CurrentCustomerId", customerId}});
    }
    static void chooseMethod(ServiceBatchDialog &d, qint64 id)
    {
        d.findChild<frames::PickerCombo *>("BoxChargetype")->setChosen(id, QStringLiteral("现金"));
    }
    static void clickNode(ServiceBatchDialog &d, const QString &name)
    {
        auto *tree = d.findChild<QTreeWidget *>("TreeView1");
        const auto found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        emit tree->itemClicked(found.first(), 0);
    }
    QVariant column(const Order &o, const char *c)
    {
        return server->scalar(QStringLiteral("select %1 from rp_repair where repairid = ?").arg(c), {o.id});
    }

    qint64 cash = 0;
};

TEST_P(Settlements, ThreeRepairOrdersInOneBatchWithTheSheetPrinted)
{
    const Order a = settling(100), b = settling(40), c = settling(60);
    loadDesk(89, " a.billstate=2");
    ASSERT_EQ(desk.rowCount(), 3);
    desk.locate(u"repairid", a.id);
    auto d = settlement("TForm_AA_CustomerCharge1", 1, a.id, customer);
    ASSERT_TRUE(d);
    EXPECT_EQ(codes(*d), QStringList{a.code}) << "the desk's order alone";
    EXPECT_TRUE(d->isMarked(0));
    EXPECT_EQ(d->findChild<QTreeWidget *>("TreeView1")->currentItem()->text(0), QStringLiteral("客户甲"));

    // The customer's orders; paid amounts typed, one above its total.
    clickNode(*d, QStringLiteral("客户甲"));
    ASSERT_EQ(d->rows().rowCount(), 3);
    trigger(d.get(), "markAll");
    const double paid[] = {100, 500, 10};
    const Order orders[] = {a, b, c};
    for (int i = 0; i < 3; ++i)
        d->rows().setValue(rowOf(*d, orders[i].code), u"customerpayamount", paid[i]);
    EXPECT_DOUBLE_EQ(d->rows().value(rowOf(*d, b.code), u"customerpayamount").toDouble(), 40) << "capped at the total";
    d->rows().setValue(rowOf(*d, c.code), u"customerdiscamount", 5);
    EXPECT_DOUBLE_EQ(d->rows().value(rowOf(*d, c.code), u"customertotalamount").toDouble(), 55);

    trigger(d.get(), "confirm");
    EXPECT_EQ(h.last(), QStringLiteral("请选择结算方式！"));
    chooseMethod(*d, cash);
    d->findChild<QCheckBox *>("CheckBox1")->setChecked(true);
    PrintFolder printer(session.get(), 4, 504);
    trigger(d.get(), "confirm");
    EXPECT_FALSE(d->isVisible()) << h.texts().join('|').toStdString();
    EXPECT_TRUE(d->processed());

    const qint64 batch = d->property("BatchChargeId").toLongLong();
    ASSERT_GT(batch, 0);
    for (const Order &o : orders) {
        EXPECT_EQ(column(o, "customerchargeflag").toInt(), 1) << o.code.toStdString();
        EXPECT_EQ(column(o, "batchchargeid").toLongLong(), batch);
    }
    EXPECT_DOUBLE_EQ(column(b, "customerpayamount").toDouble(), 40);
    for (int r = 0; r < desk.rowCount(); ++r)
        EXPECT_EQ(desk.value(r, u"customerchargeflag").toInt(), 1) << "marked on the desk, not removed";
    EXPECT_EQ(printer.requests(), (QStringList{QStringLiteral("0:%1:").arg(batch), QStringLiteral("1:%1:").arg(batch)}));
    EXPECT_GT(QFileInfo(printer.pdf()).size(), 0) << "the sheet was printed";
    // The sheet lists the batch's orders under the settlement's columns.
    if (PrintFolder::canReadText()) {
        const QString text = printer.text();
        EXPECT_TRUE(text.contains(QStringLiteral("服务单号"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("客户签字："))) << text.toStdString();
        for (const Order &o : orders)
            EXPECT_TRUE(text.contains(o.code)) << o.code.toStdString() << '\n' << text.toStdString();
    }
}

TEST_P(Settlements, RefusedSettlementWritesNothingAndTheCustomerMustBeChosen)
{
    const Order a = settling(100), b = settling(40);
    loadDesk(89, " a.billstate=2");
    // Opened without order and customer: nothing listed until a customer is chosen.
    auto d = settlement("TForm_AA_CustomerCharge1", 1, 0, 0);
    EXPECT_EQ(d->rows().rowCount(), 0);
    d->findChild<QLineEdit *>("Edit1")->setText(a.code);
    d->findChild<QPushButton *>("BitBtn1")->click();
    EXPECT_EQ(h.last(), QStringLiteral("请选择待结算客户！"));
    clickNode(*d, QStringLiteral("客户甲"));
    ASSERT_EQ(d->rows().rowCount(), 2);
    d->findChild<QLineEdit *>("Edit1")->setText(b.code);
    d->findChild<QPushButton *>("BitBtn1")->click();
    EXPECT_EQ(codes(*d), QStringList{b.code}) << "the search keeps the customer";
    d->findChild<QLineEdit *>("Edit1")->clear();
    d->findChild<QPushButton *>("BitBtn1")->click();
    ASSERT_EQ(d->rows().rowCount(), 2);

    // The second order moved on meanwhile: the batch is refused as a whole.
    trigger(d.get(), "markAll");
    chooseMethod(*d, cash);
    setState(1, b.id, 3);
    h.clear();
    trigger(d.get(), "confirm");
    ASSERT_EQ(h.shown.size(), 1);
    EXPECT_TRUE(h.last().contains(b.code)) << h.last().toStdString();
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->processed());
    EXPECT_EQ(column(a, "customerchargeflag").toInt(), 0);
    EXPECT_EQ(server->scalar("select count(*) from aa_batchcharge").toInt(), 0);
}

TEST_P(Settlements, EngineeringOrderSettledTwiceKeepsItsRunningTotals)
{
    const qint64 id = server->insert("insert into ep_engineering (billcode, billstate, customerid, factamount) "
                                     "values ('GC001', 2, ?, 1000)",
                                     {customer}, "engineeringid");
    loadDesk(193, " a.billstate=2");
    auto settleOnce = [&](double pay) {
        auto d = openDialog("TForm_AA_CustomerCharge2", 2, id, {{"CurrentCustomerId", customer}});
        EXPECT_EQ(d->rows().rowCount(), 1);
        EXPECT_DOUBLE_EQ(d->rows().value(0, u"customerpayamount").toDouble(), 0) << "this period starts at 0";
        d->rows().setValue(0, u"customerpayamount", pay);
        chooseMethod(*d, cash);
        trigger(d.get(), "confirm");
        EXPECT_FALSE(d->isVisible()) << h.texts().join('|').toStdString();
        return d->property("BatchChargeId").toLongLong();
    };
    EXPECT_GT(settleOnce(600), 0);
    // The second period is taken while the order is marked settled by the first.
    ASSERT_EQ(server->scalar("select customerchargeflag from ep_engineering where engineeringid = ?", {id}).toInt(), 1);
    EXPECT_GT(settleOnce(300), 0);
    EXPECT_DOUBLE_EQ(server->scalar("select pastsettlementamount from ep_engineering where engineeringid = ?", {id})
                         .toDouble(),
                     900);
    EXPECT_EQ(server->scalar("select count(*) from ep_engineeringsettlement where engineeringid = ?", {id}).toInt(), 2);
    EXPECT_EQ(desk.value(0, u"customerchargeflag").toInt(), 1);
}

// A period's settlement whose answer is lost after the server wrote it, ticked again and
// its amount changed before it is settled again: the same settlement, refused, and the
// period is settled once.
TEST_P(Settlements, ASettlementChangedAfterItsAnswerWasLostIsNotMadeTwice)
{
    const qint64 id = server->insert("insert into ep_engineering (billcode, billstate, customerid, factamount) "
                                     "values ('GC001', 2, ?, 1000)",
                                     {customer}, "engineeringid");
    loadDesk(193, " a.billstate=2");
    LostAnswerScene scene(*server, *session);
    ASSERT_TRUE(scene.ready());
    auto d = openDialog("TForm_AA_CustomerCharge2", 2, id, {{"CurrentCustomerId", customer}});
    ASSERT_EQ(d->rows().rowCount(), 1);
    chooseMethod(*d, cash);
    d->rows().setValue(0, u"customerpayamount", 600);
    ASSERT_TRUE(scene.lose(vendrel::ISRP_Charge, [&] { trigger(d.get(), "confirm"); }));
    EXPECT_EQ(h.last(), lostAnswerText());
    ASSERT_TRUE(d->isVisible());
    // The list is read again once the connection is back; the clerk, not seeing the
    // period as settled, ticks it and corrects the amount.
    trigger(d.get(), "refresh");
    ASSERT_EQ(d->rows().rowCount(), 1);
    trigger(d.get(), "markAll");
    d->rows().setValue(0, u"customerpayamount", 300);
    h.clear();
    trigger(d.get(), "confirm");
    EXPECT_EQ(h.last(), "该操作在连接中断前已经完成，请刷新后查看！");
    EXPECT_EQ(server->scalar("select count(*) from ep_engineeringsettlement where engineeringid = ?", {id}).toInt(), 1);
    EXPECT_DOUBLE_EQ(
        server->scalar("select pastsettlementamount from ep_engineering where engineeringid = ?", {id}).toDouble(),
        600);
}

// A settlement whose answer never came may have been booked: told so, the desk told to
// read its list again and the dialog's list read again, so that a second 确定 over the
// marks and amounts as they were (an engineering order may be settled again) never books
// it twice. One that never reached the server booked nothing and keeps the list.
TEST_P(Settlements, ASettlementWhoseAnswerNeverCameIsNotBookedTwice)
{
    const qint64 id = server->insert("insert into ep_engineering (billcode, billstate, customerid, factamount) "
                                     "values ('GC001', 2, ?, 1000)",
                                     {customer}, "engineeringid");
    const auto records = [&] {
        return server->scalar("select count(*) from ep_engineeringsettlement where engineeringid = ?", {id}).toInt();
    };
    for (const auto &l : ScriptedCalls::kLosses) {
        SCOPED_TRACE(l.what);
        server->exec("delete from ep_engineeringsettlement");
        server->exec(
            "update ep_engineering set pastsettlementamount = 0, customerpayamount = 0, customerchargeflag = 0");
        auto d = openDialog("TForm_AA_CustomerCharge2", 2, id, {{"CurrentCustomerId", customer}});
        ASSERT_EQ(d->rows().rowCount(), 1);
        ASSERT_EQ(d->markedRows().size(), 1);
        d->rows().setValue(0, u"customerpayamount", 600);
        chooseMethod(*d, cash);
        {
            ScriptedCalls calls(*session);
            calls.breakOn(vendrel::ISRP_Charge, 1, l.loss);
            h.clear();
            trigger(d.get(), "confirm");
            EXPECT_EQ(h.texts(), QStringList{l.lost ? lostAnswerText() : QStringLiteral("结算失败！")});
        }
        const bool written = l.loss == ScriptedCalls::Loss::AfterRun;
        EXPECT_EQ(records(), written ? 1 : 0);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->processed(), l.lost) << "the desk reads its list again after what may have been booked";
        ASSERT_EQ(d->rows().rowCount(), 1);
        EXPECT_EQ(d->markedRows().isEmpty(), l.lost) << "read again, nothing ticked";
        // The clerk corrects the amount and confirms again.
        d->rows().setValue(0, u"customerpayamount", 300);
        h.clear();
        trigger(d.get(), "confirm");
        if (l.lost) {
            EXPECT_EQ(h.texts(), QStringList{frames::kNoOrderTicked});
            EXPECT_EQ(records(), written ? 1 : 0);
        } else {
            EXPECT_FALSE(d->isVisible()) << h.texts().join('|').toStdString();
            EXPECT_EQ(records(), 1);
        }
    }
}

// The search box of the engineering orders' settlement: a typed % or _ matches itself,
// a quote is taken as typed.
TEST_P(Settlements, TheEngineeringSearchMatchesTheTypedText)
{
    for (const char *code : {"GC50%1", "GC5001", "GC'7"})
        server->insert("insert into ep_engineering (billcode, billstate, customerid, factamount) values (?, 2, ?, 100)",
                       {QString::fromLatin1(code), customer}, "engineeringid");
    loadDesk(193, " a.billstate=2");
    auto d = settlement("TForm_AA_CustomerCharge2", 2, 0, 0);
    clickNode(*d, QStringLiteral("客户甲"));
    const std::pair<const char *, QStringList> cases[] = {
        {"50%", {"GC50%1"}}, {"50_1", {}}, {"C'", {"GC'7"}}, {"C50", {"GC50%1", "GC5001"}}};
    for (const auto &[typed, found] : cases) {
        d->findChild<QLineEdit *>("Edit1")->setText(QString::fromLatin1(typed));
        d->findChild<QPushButton *>("BitBtn1")->click();
        QStringList listed = codes(*d);
        listed.sort();
        EXPECT_EQ(listed, found) << typed;
    }
}

// The amounts typed last, their cell still open, are what 确定 settles: the button and
// its shortcut leave the focus in the cell.
TEST_P(Settlements, AmountStillBeingTypedIsSettled)
{
    const Order a = settling(100);
    loadDesk(89, " a.billstate=2");
    for (const char *how : {"button", "shortcut"}) {
        const Order o = std::string(how) == "button" ? a : settling(80);
        auto d = settlement("TForm_AA_CustomerCharge1", 1, o.id, customer);
        ASSERT_TRUE(d);
        ASSERT_EQ(codes(*d), QStringList{o.code});
        chooseMethod(*d, cash);
        typeInCell(*d->grid(), 0, QStringLiteral("customerotheramount"), QStringLiteral("6"));
        typeInCell(*d->grid(), 0, QStringLiteral("customerpayamount"), QStringLiteral("30"));
        if (std::string(how) == "button")
            press(d.get(), QStringLiteral("ToolButton1"));
        else
            trigger(d.get(), QStringLiteral("confirm"));
        EXPECT_FALSE(d->isVisible()) << how << h.texts().join('|').toStdString();
        EXPECT_DOUBLE_EQ(column(o, "customerpayamount").toDouble(), 30) << how;
        EXPECT_DOUBLE_EQ(column(o, "customerotheramount").toDouble(), 6) << how;
    }
}

// The grid edited in place has colours of its own: read-only columns on the button
// face, editable ones light violet in even records, ticked rows in red text, the
// selected cell of an editable column on the selection colour.
TEST_P(Settlements, EditedGridColours)
{
    settling(100);
    settling(40);
    auto d = settlement("TForm_AA_CustomerCharge1", 1, 0, customer);
    ASSERT_TRUE(d);
    clickNode(*d, QStringLiteral("客户甲"));
    ASSERT_EQ(d->rows().rowCount(), 2);
    d->setMark(1, true);
    auto *style = dynamic_cast<frames::EditedRowStyle *>(d->grid()->view()->itemDelegate());
    ASSERT_NE(style, nullptr);
    const QColor face = frames::EditedRowStyle::buttonFace(), violet = frames::EditedRowStyle::editedEvenRow(),
                 selection = vendrel::client::DataGrid::selectionColour(), none;
    const struct Case {
        int row;
        const char *field;
        bool selected;
        QColor background, text;
    } cases[] = {
        {0, "billcode", false, face, Qt::black},      {0, "customerotheramount", false, none, Qt::black},
        {0, "by_selectflag", false, none, Qt::black}, {1, "customerotheramount", false, violet, Qt::red},
        {1, "billcode", false, face, Qt::red},        {0, "customerotheramount", true, selection, Qt::white},
        {0, "billcode", true, face, Qt::black},       {1, "customerpayamount", true, selection, Qt::red},
    };
    for (const Case &c : cases) {
        const QModelIndex i = d->grid()->model()->index(c.row, d->grid()->findColumn(c.field));
        const frames::EditedRowStyle::Colours got = style->coloursOf(i, c.selected);
        EXPECT_EQ(got.background, c.background) << c.row << c.field << c.selected;
        EXPECT_EQ(got.text, c.text) << c.row << c.field << c.selected;
    }
}

VENDREL_LIVE_BACKENDS(Settlements);

} // namespace
