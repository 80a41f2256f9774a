// SPDX-License-Identifier: GPL-3.0-or-later
// The delivery dialogs through a real server on both backends: the delivered-goods
// picker of the installation registration (which orders and rows it offers, and the
// registration taking an order over through it), the shop settlement (the caller's
// order, a shop without node, the amount sent, a negative one refused), the receipt
// sign-in (only changed fields sent, the proposed time kept back, the returned
// quantity capped, an emptied arrival time sent as null) and the audit desk's return
// visit with its delete.
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/frames/billform.h"
#include "client/frames/detailgrid.h"
#include "client/frames/pagedlist.h"
#include "client/frames/pickers.h"
#include "client/frames/querydesk.h"
#include "client/frames/servicebatch.h"
#include "client/main/formregistry.h"
#include "client/service/repair/machinerow.h"
#include "client/service/repair/tests/repairtest.h"
#include "common/decimal.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest/QTest>

using namespace repairtest;
using vendrel::client::testing::focusIn;
using vendrel::client::testing::ScriptedCalls;

namespace {

const QDate kToday(2026, 12, 17);

class DeliveryDialogs : public RepairFormTest {
protected:
    qint64 order(const QString &code, int state, const QString &set = {})
    {
        const qint64 id = server->insert("insert into ex_express (billcode, billstate, billtype, customerid, billdate) "
                                         "values (?, ?, 0, ?, '2026-12-17 09:00:00')",
                                         {code, state, customer}, "expressid");
        if (!set.isEmpty())
            server->exec("update ex_express set " + set + " where expressid = " + QString::number(id));
        return id;
    }
    qint64 goodsRow(qint64 orderId, qint64 goodsId, const QString &set = {})
    {
        const qint64 id = server->insert("insert into ex_expressdetail (expressid, goodsid, qty, outinflag) values "
                                         "(?, ?, 1, 0)",
                                         {orderId, goodsId}, "expressdetailid");
        if (!set.isEmpty())
            server->exec("update ex_expressdetail set " + set + " where expressdetailid = " + QString::number(id));
        return id;
    }
    qint64 installOrder(int referType, qint64 referId, int state)
    {
        return server->insert("insert into is_install (billcode, billstate, customerid, referbilltype, referbillid) "
                              "values ('AZ', ?, ?, ?, ?)",
                              {state, customer, referType, referId}, "installid");
    }

private:
    ClockStandsStill m_clock{kToday};
};

// The picker offers finished, or audited and not cancelled, 送货 orders with a row of
// goods to install that still waits for an installation order; a row quoted from a sale
// row also counts the orders made from that sale row, and a machine the customer sent
// back at the sign-in is not there to install.
TEST_P(DeliveryDialogs, ThePickerOffersRowsStillWaitingForAnInstallation)
{
    const qint64 machine =
        server->insert("insert into aa_goods (tablecode, name, goodsflag) values ('J1', '空调', 1)", {}, "goodsid");
    const qint64 part =
        server->insert("insert into aa_goods (tablecode, name, goodsflag) values ('P1', '支架', 0)", {}, "goodsid");
    const auto withRow = [&](const char *code, int state, const QString &set = {}, qint64 goods = 0) {
        const qint64 id = order(QString::fromLatin1(code), state, set);
        goodsRow(id, goods ? goods : machine);
        return id;
    };
    withRow("PS-DONE", 2);
    const qint64 audited = withRow("PS-AUDIT", 1);
    goodsRow(audited, part);
    withRow("PS-CANCELLED", 1, "cancelid = 1");
    withRow("PS-DISPATCH", 0);
    withRow("PS-VOID", 20);
    withRow("PS-PULL", 2, "billtype = 1");
    withRow("PS-PARTS", 2, {}, part);
    const qint64 registered = order("PS-REGISTERED", 2);
    const qint64 registeredRow = goodsRow(registered, machine);
    const qint64 install = installOrder(4, registeredRow, 0);
    const qint64 sale = server->insert("insert into ss_sale (billcode, billtype, billstate, customerid) values "
                                       "('XS1', 0, 1, ?)",
                                       {customer}, "saleid");
    const qint64 saleRow = server->insert("insert into ss_saledetail (saleid, goodsid, qty) values (?, ?, 1)",
                                          {sale, machine}, "saledetailid");
    const qint64 viaSale = order("PS-VIA-SALE", 2);
    goodsRow(viaSale, machine, QStringLiteral("referbilltype = 1, referbillid = %1").arg(saleRow));
    installOrder(1, saleRow, 0);
    // Signed for with its one machine sent back: nothing there to install.
    const qint64 sentBack = order("PS-SENT-BACK", 2, "signflag = 1");
    goodsRow(sentBack, machine, QStringLiteral("factqty = 1"));

    const auto listed = [&] {
        auto p = make<frames::FrameWindow>("TForm_EX_Select1", {}, true);
        QApplication::processEvents();
        QStringList out;
        const RowSet *orders = p ? p->findChild<RowSet *>("ClientDataSet1") : nullptr;
        for (int r = 0; orders && r < orders->rowCount(); ++r)
            out << orders->value(r, u"billcode").toString();
        out.sort();
        return out;
    };
    EXPECT_EQ(listed(), (QStringList{"PS-AUDIT", "PS-DONE"}));
    server->exec("update is_install set cancelid = 1, billstate = 2 where installid = ?", {install});
    EXPECT_EQ(listed(), (QStringList{"PS-AUDIT", "PS-DONE", "PS-REGISTERED"}))
        << "its installation order cancelled, the cancel at the audit desk";
    server->exec("update is_install set billstate = 20 where installid = ?", {install});
    EXPECT_EQ(listed(), (QStringList{"PS-AUDIT", "PS-DONE", "PS-REGISTERED"})) << "its installation order cancelled";

    // The chosen order's rows: only the goods to install; 确定 confirms with no row ticked.
    auto p = make<frames::FrameWindow>("TForm_EX_Select1", {}, true);
    QApplication::processEvents();
    auto *orders = p->findChild<RowSet *>("ClientDataSet1");
    ASSERT_TRUE(orders->locate(u"expressid", audited));
    QApplication::processEvents();
    const RowSet *rows = p->findChild<RowSet *>("ClientDataSet2");
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->value(0, u"by_goodsno").toString(), "J1");
    press(p.get(), "SpeedButton8");
    EXPECT_TRUE(p->property("Confirmed").toBool());
}

// The installation registration's 引用配送出库单 through the real picker: the order's
// customer and contact come over, each ticked row brings as many machines as it still
// waits for, each naming its row; once saved, the order is no longer offered.
TEST_P(DeliveryDialogs, TheRegistrationTakesOverADeliveredOrderThroughThePicker)
{
    const qint64 brand = server->insert("insert into aa_brand (name, namecode) values ('海尔', 'HE')", {}, "brandid");
    server->exec("insert into aa_installmode (name, namecode, visit, defaultflag) values ('上门', 'SM', 1, 1)");
    const qint64 machine = server->insert("insert into aa_goods (tablecode, name, goodsflag, brandid, goodsmodal) "
                                          "values ('J1', '空调', 1, ?, 'KFR-35')",
                                          {brand}, "goodsid");
    // An order not offered (not finished) first, so that row and order keys differ.
    const qint64 draft = order("PS-0", 0);
    goodsRow(draft, machine);
    goodsRow(draft, machine);
    const qint64 id = order("PS-1", 2, "linkman = '李四', phone = '139', adr = '北街1号'");
    const qint64 row = goodsRow(id, machine, "qty = 2, remark = '挂墙'");
    ASSERT_NE(row, id);
    server->exec("update aa_company set ar = 8 where companyid = ?", {customer});
    const FormFactory f = FormRegistry::find(QString(), QStringLiteral("TForm_IS_Reg"));
    ASSERT_TRUE(f);
    FormRequest r;
    r.formClass = QStringLiteral("TForm_IS_Reg");
    std::unique_ptr<QWidget> reg(f(r, nullptr));
    ASSERT_TRUE(reg);
    reg->show();

    QStringList offered;
    const auto pick = [&](bool take) {
        h.drivers.push_back([&, take](QDialog *d) {
            d->show();
            QApplication::processEvents();
            auto *orders = d->findChild<RowSet *>("ClientDataSet1");
            offered.clear();
            for (int i = 0; orders && i < orders->rowCount(); ++i)
                offered << orders->value(i, u"billcode").toString();
            if (!take) {
                press(d, "SpeedButton9");
                return int(QDialog::Rejected);
            }
            return frametest::takeQuotedBill(d, "expressid", id);
        });
        reg->findChild<QAction *>("N3")->trigger();
    };
    pick(true);
    EXPECT_EQ(offered, QStringList{"PS-1"});
    const auto edit = [&](const char *name) { return reg->findChild<QLineEdit *>(QString::fromLatin1(name)); };
    EXPECT_EQ(reg->findChild<frames::PickerCombo *>("BoxCustomer")->chosenId(), customer);
    EXPECT_EQ(edit("Edit6")->text(), "8") << "the customer's balance";
    EXPECT_EQ(edit("Edit7")->text(), "李四");
    EXPECT_EQ(edit("Edit8")->text(), "139");
    EXPECT_EQ(edit("Edit11")->text(), "北街1号");
    const RowSet *machines = reg->findChild<RowSet *>("ClientDataSet2");
    ASSERT_TRUE(machines);
    ASSERT_EQ(machines->rowCount(), 2) << h.texts().join('|').toStdString();
    for (int i = 0; i < 2; ++i) {
        const repair::MachineData m = repair::machineOfRow(*machines, i);
        EXPECT_EQ(m.referBillType, 4);
        EXPECT_EQ(m.referBillId, row);
        EXPECT_EQ(m.brandId, brand);
        EXPECT_EQ(m.installContent, "挂墙");
    }

    h.clear();
    reg->findChild<QPushButton *>("BitBtn1")->click();
    EXPECT_EQ(count("select count(*) from is_install where referbilltype = 4 and referbillid = ? and customerid = ?",
                    {row, customer}),
              2)
        << h.texts().join('|').toStdString();
    pick(false);
    EXPECT_TRUE(offered.isEmpty()) << "both machines of the row are registered";
}

// 商场结算 opened for an order: that order alone, ticked, its shop chosen; the amount
// typed is the one sent. A negative amount is refused before anything is sent; an order
// without a shop is not offered.
TEST_P(DeliveryDialogs, ShopSettlementSettlesTheCallersOrder)
{
    const qint64 shop = server->insert("insert into aa_company (name, shop) values ('百货商场', 1)", {}, "companyid");
    const qint64 a = order("PS-A", 1, "shopid = " + QString::number(shop));
    const qint64 b = order("PS-B", 1, "shopid = " + QString::number(shop));
    const qint64 none = order("PS-N", 1);
    const auto open = [&](qint64 id, qint64 shopId) {
        auto d = make<frames::ServiceBatchDialog>("TForm_EX_ShopCharge1",
                                                  {{"OrderKind", 3}, {"OrderId", id}, {"ShopId", shopId}}, true);
        QApplication::processEvents();
        return d;
    };

    auto d = open(a, shop);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->rows().rowCount(), 1);
    EXPECT_EQ(d->chosenNode(), shop);
    EXPECT_TRUE(d->isMarked(0));
    d->rows().setValue(0, u"shopamount", 12.5);
    ScriptedCalls calls(*session);
    h.answers.push_back(QMessageBox::No);
    trigger(d.get(), "confirm");
    EXPECT_EQ(calls.count(AA_EditBill), 1);
    const QStringList sent = calls.lastRequest(AA_EditBill);
    EXPECT_EQ(sent.mid(0, 3), (QStringList{"4", "5", "2"}));
    EXPECT_EQ(sent.value(6), "shopamount=12.5");
    EXPECT_TRUE(d->property("Confirmed").toBool());
    EXPECT_EQ(count("select shopchargeflag from ex_express where expressid = ?", {a}), 1);

    auto negative = open(b, shop);
    ASSERT_EQ(negative->rows().rowCount(), 1);
    negative->rows().setValue(0, u"shopamount", -1);
    trigger(negative.get(), "confirm");
    EXPECT_EQ(h.last(), "结算费用不能小于0！");
    EXPECT_EQ(calls.count(AA_EditBill), 1);
    EXPECT_FALSE(negative->property("Confirmed").toBool());

    auto without = open(none, 0);
    EXPECT_TRUE(without->rows().isEmpty());
    EXPECT_LT(without->chosenNode(), 0);
}

// 商场结算 and 物流结算 send the charge as typed, which the server stores to the cent, half
// up; the list shows it as stored, and only a charge stored below 0 is refused. The
// double's two places would send 1.005 as 1.00; -0.001 is stored as 0 and settles.
TEST_P(DeliveryDialogs, SettlementsSendTheChargeAsTypedAndShowItAsStored)
{
    struct Dialog {
        const char *formClass, *partnerRole, *partnerColumn, *preset, *amount, *doneFlag;
    } const dialogs[] = {
        {"TForm_EX_ShopCharge1", "shop", "shopid", "ShopId", "shopamount", "Confirmed"},
        {"TForm_EX_DeliveryCharge1", "express", "deliveryid", "PresetDeliveryId", "deliveryamount", "Processed"},
    };
    struct Case {
        double typed;
        const char *sent, *shown, *stored; // stored "": refused before anything is sent
    } const cases[] = {
        {1.005, "1.005", "1.01", "1.01"}, {2.675, "2.675", "2.68", "2.68"}, {12.5, "12.5", "12.50", "12.5"},
        {-0.001, "-0.001", "0.00", "0"},  {-0.005, "", "-0.01", ""},
    };
    int n = 0;
    for (const Dialog &g : dialogs) {
        const qint64 partner = server->insert(
            QStringLiteral("insert into aa_company (name, %1) values ('结算单位', 1)").arg(g.partnerRole), {},
            "companyid");
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(g.formClass) + " " + std::to_string(c.typed));
            const QString amount = QString::fromLatin1(g.amount);
            const qint64 id =
                order(QStringLiteral("PS-%1").arg(++n), 1, QStringLiteral("%1 = %2").arg(g.partnerColumn).arg(partner));
            auto d = make<frames::ServiceBatchDialog>(
                g.formClass, {{"OrderKind", 3}, {"OrderId", id}, {QString::fromLatin1(g.preset), partner}}, true);
            QApplication::processEvents();
            ASSERT_TRUE(d);
            ASSERT_EQ(d->rows().rowCount(), 1);
            ASSERT_TRUE(d->isMarked(0));
            d->rows().setValue(0, amount, c.typed);
            const auto *grid = d->findChild<DataGrid *>();
            ASSERT_TRUE(grid);
            EXPECT_EQ(grid->model()->cellText(0, grid->findColumn(amount)), QString::fromLatin1(c.shown));
            ScriptedCalls calls(*session);
            h.clear();
            if (*c.stored)
                h.answers.push_back(QMessageBox::No);
            trigger(d.get(), "confirm");
            if (!*c.stored) {
                EXPECT_EQ(h.last(), "结算费用不能小于0！");
                EXPECT_EQ(calls.count(AA_EditBill), 0);
                continue;
            }
            EXPECT_EQ(calls.lastRequest(AA_EditBill).value(6), amount + '=' + QString::fromLatin1(c.sent));
            EXPECT_TRUE(d->property(g.doneFlag).toBool()) << h.texts().join('|').toStdString();
            const QVariant stored =
                server->scalar(QStringLiteral("select %1 from ex_express where expressid = ?").arg(amount), {id});
            EXPECT_EQ(Decimal::fromVariant(stored).toString(), QString::fromLatin1(c.stored));
        }
    }
}

// 回单签收: the signer and times of the header, the returned quantities of the rows.
TEST_P(DeliveryDialogs, TheSignInSendsWhatChanged)
{
    const qint64 signer = server->insert(
        "insert into aa_staff (tablecode, name, useflag, sign) values ('QS', '签收员', 0, 1)", {}, "staffid");
    const qint64 goods = server->insert("insert into aa_goods (tablecode, name) values ('G1', '空调')", {}, "goodsid");
    const qint64 plain = order("PS-S", 1);
    goodsRow(plain, goods, QStringLiteral("qty = 3, outqty = 2"));
    const qint64 arrived = order("PS-T", 1,
                                 QStringLiteral("signmanid = %1, signtime = '2026-12-01 08:00:00', checktime = "
                                                "'2026-12-01 07:00:00'")
                                     .arg(signer));
    goodsRow(arrived, goods);
    const auto open = [&](qint64 id) {
        auto f = make<frames::BillForm>("TForm_EX_Signin", {{"ExpressId", id}}, true);
        QApplication::processEvents();
        return f;
    };
    ScriptedCalls calls(*session);

    auto f = open(plain);
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->value("signtime").isEmpty()) << "a sign time is proposed";
    trigger(f.get(), "audit");
    EXPECT_EQ(h.last(), "签收员不能为空，请重新选择！");
    EXPECT_EQ(calls.count(AA_EditBill), 0);
    f->picker("signmanid")->setChosen(signer, QStringLiteral("签收员"));
    RowSet &rows = f->detail().rows();
    rows.setValue(0, u"factqty", 5);
    ASSERT_TRUE(f->postRow(0));
    EXPECT_DOUBLE_EQ(rows.value(0, u"factqty").toDouble(), 2) << "no more back than went out";
    trigger(f.get(), "audit");
    QStringList sent = calls.lastRequest(AA_EditBill);
    EXPECT_EQ(sent.mid(0, 3), (QStringList{"4", "3", "2"}));
    EXPECT_EQ(sent.value(6), QStringLiteral("signmanid=%1").arg(signer)) << "the proposed time stays back";
    EXPECT_EQ(sent.value(8), "1");
    EXPECT_EQ(sent.value(11), "1");
    EXPECT_TRUE(f->property("Confirmed").toBool()) << h.texts().join('|').toStdString() << sent.join('|').toStdString();
    EXPECT_EQ(count("select signflag from ex_express where expressid = ?", {plain}), 1);
    EXPECT_EQ(count("select count(*) from ex_expressdetail where expressid = ? and factqty = 2", {plain}), 1);

    // A signed order's arrival time cleared: "checktime=null" alone.
    auto g = open(arrived);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->value("signtime"), "2026-12-01 08:00:00");
    g->setValue("checktime", QString());
    trigger(g.get(), "audit");
    sent = calls.lastRequest(AA_EditBill);
    EXPECT_EQ(sent.value(2), "2");
    EXPECT_EQ(sent.value(6), "checktime=null");
    EXPECT_EQ(
        count("select count(*) from ex_express where expressid = ? and checktime is null and signflag = 1", {arrived}),
        1);
}

// A sign-in whose request fails on its way says 回单签收失败！ and stays open, unconfirmed;
// sent again once the server is back, it is taken.
TEST_P(DeliveryDialogs, ALostSignInSaysSoAndStaysOpen)
{
    const qint64 signer = server->insert(
        "insert into aa_staff (tablecode, name, useflag, sign) values ('QS', '签收员', 0, 1)", {}, "staffid");
    const qint64 goods = server->insert("insert into aa_goods (tablecode, name) values ('G1', '空调')", {}, "goodsid");
    const qint64 id = order("PS-L", 1);
    goodsRow(id, goods);
    auto f = make<frames::BillForm>("TForm_EX_Signin", {{"ExpressId", id}}, true);
    QApplication::processEvents();
    ASSERT_TRUE(f);
    f->picker("signmanid")->setChosen(signer, QStringLiteral("签收员"));
    server->stop();
    h.clear();
    trigger(f.get(), "audit");
    EXPECT_EQ(h.texts(), QStringList{"回单签收失败！"});
    EXPECT_FALSE(f->property("Confirmed").toBool());
    server->restart();
    QString why;
    ASSERT_TRUE(server->login(*session, vendrel::client::testing::LiveServer::kAdministrator,
                              vendrel::client::testing::LiveServer::kAdminPassword, &why))
        << why.toStdString();
    trigger(f.get(), "audit");
    EXPECT_TRUE(f->property("Confirmed").toBool()) << h.texts().join('|').toStdString();
    EXPECT_EQ(count("select signflag from ex_express where expressid = ?", {id}), 1);
}

// Enter in the sign time goes on to the signer, and in the arrival time on to 确定.
TEST_P(DeliveryDialogs, TheSignInsEnterEndsOnConfirm)
{
    const qint64 goods = server->insert("insert into aa_goods (tablecode, name) values ('G1', '空调')", {}, "goodsid");
    const qint64 id = order("PS-W", 1);
    goodsRow(id, goods);
    auto f = make<frames::BillForm>("TForm_EX_Signin", {{"ExpressId", id}}, true);
    QApplication::processEvents();
    ASSERT_TRUE(f);
    const struct {
        const char *from, *to;
    } moves[] = {{"signtime", "signmanid"}, {"checktime", "auditButton"}};
    for (const auto &m : moves) {
        SCOPED_TRACE(m.from);
        QWidget *box = f->control(QString::fromLatin1(m.from));
        QWidget *to = f->control(QString::fromLatin1(m.to));
        if (!to)
            to = f->findChild<QWidget *>(QString::fromLatin1(m.to));
        ASSERT_TRUE(box && to);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_TRUE(focusIn(f.get(), to)) << (f->focusWidget() ? f->focusWidget()->objectName().toStdString() : "none");
    }
}

// A returned quantity still being typed in its cell when 确定 is pressed is signed in,
// capped as when the cell is left.
TEST_P(DeliveryDialogs, TheSignInTakesAQuantityStillBeingTyped)
{
    const qint64 signer = server->insert(
        "insert into aa_staff (tablecode, name, useflag, sign) values ('QS', '签收员', 0, 1)", {}, "staffid");
    const qint64 goods = server->insert("insert into aa_goods (tablecode, name) values ('G1', '空调')", {}, "goodsid");
    const struct Case {
        const char *code, *typed;
        double signedIn;
    } cases[] = {{"PS-U", "1", 1}, {"PS-V", "9", 2}};
    for (const Case &c : cases) {
        const qint64 id = order(QString::fromLatin1(c.code), 1);
        goodsRow(id, goods, QStringLiteral("qty = 3, outqty = 2"));
        auto f = make<frames::BillForm>("TForm_EX_Signin", {{"ExpressId", id}}, true);
        QApplication::processEvents();
        ASSERT_TRUE(f);
        f->picker("signmanid")->setChosen(signer, QStringLiteral("签收员"));
        frametest::typeInCell(*f->detail().grid(), 0, QStringLiteral("factqty"), QString::fromLatin1(c.typed));
        trigger(f.get(), "audit");
        EXPECT_TRUE(f->property("Confirmed").toBool()) << c.code << h.texts().join('|').toStdString();
        EXPECT_DOUBLE_EQ(
            server->scalar("select factqty from ex_expressdetail where expressid = ?", {id}).toDouble(), c.signedIn)
            << c.code;
    }
}

// 回访客户 on the audit desk saves a visit of the order, which turns visited; deleting
// its last visit (删除回访单) turns it back at once.
TEST_P(DeliveryDialogs, TheAuditDeskVisitsAnOrderAndDeletesTheVisit)
{
    server->insert("insert into aa_department (name) values ('客服部')", {}, "departmentid");
    server->insert("insert into aa_visittype (name) values ('电话')", {}, "visittypeid");
    server->insert("insert into aa_staff (tablecode, name, useflag, visit) values ('HF', '回访员', 0, 1)", {},
                   "staffid");
    const qint64 id = order("PS-V", 1, "linkman = '王'");
    auto desk = make<frames::PagedList>("TForm_EX_Finish", {}, true);
    ASSERT_TRUE(desk);
    QApplication::processEvents();
    ASSERT_EQ(desk->rows().rowCount(), 1);
    h.drivers.push_back([](QDialog *d) {
        for (const auto &[box, text] :
             {std::pair{"ComboBox1", "客服部"}, std::pair{"ComboBox2", "回访员"}, std::pair{"ComboBox3", "电话"}}) {
            auto *c = d->findChild<QComboBox *>(box);
            c->setCurrentIndex(c->findText(QString::fromUtf8(text)));
        }
        press(d, "BitBtn1");
        return d->result();
    });
    h.answers.push_back(QMessageBox::No); // no next order to visit
    trigger(desk.get(), "N1");
    EXPECT_EQ(count("select count(*) from aa_visit where billtype = 0 and referbillid = ?", {id}), 1)
        << h.texts().join('|').toStdString();
    EXPECT_EQ(desk->rows().fieldValue(u"visited").toInt(), 1);

    // The visits' tab (TabSheet2) chosen.
    QWidget *visitsTab = desk->findChild<QWidget *>("TabSheet2");
    for (QTabWidget *tabs : desk->findChildren<QTabWidget *>())
        if (visitsTab && tabs->indexOf(visitsTab) >= 0)
            tabs->setCurrentWidget(visitsTab);
    QApplication::processEvents();
    ASSERT_TRUE(desk->tabRows(1));
    ASSERT_EQ(desk->tabRows(1)->rowCount(), 1);
    h.answers.push_back(QMessageBox::Yes);
    trigger(desk.get(), "MenuItem2");
    EXPECT_EQ(count("select count(*) from aa_visit"), 0) << h.texts().join('|').toStdString();
    EXPECT_EQ(count("select visited from ex_express where expressid = ?", {id}), 0);
    EXPECT_EQ(desk->rows().fieldValue(u"visited").toInt(), 0);
}

VENDREL_LIVE_BACKENDS(DeliveryDialogs);

} // namespace
