// SPDX-License-Identifier: GPL-3.0-or-later
// The device archive and the device editor against a real server on both backends: the
// archive's searches and modes (without 全部删除), and the editor in its three customer modes
// (the customer editor's grid, a fixed customer, a customer picked in the editor), and
// the model taken from the model list its caption opens.
#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/customers/companyeditor.h"
#include "client/customers/companysave.h"
#include "client/customers/deviceeditor.h"
#include "client/frames/pagedlist.h"
#include "client/frames/pickers.h"
#include "client/frames/tests/answerlosingrelay.h"
#include "customertest.h"
#include "server/core/clock.h"

#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace customertest;
using vendrel::client::customers::CompanyEditor;
using vendrel::client::customers::DeviceEditor;
using vendrel::client::customers::DeviceRecord;
using vendrel::client::frames::PagedList;

namespace {

class Devices : public CustomerFormTest {
protected:
    std::unique_ptr<PagedList> archive()
    {
        auto l = make<PagedList>("TForm_AA_Devicedetail");
        if (l)
            l->show();
        return l;
    }
    static void search(PagedList &l, int mode, const QString &text)
    {
        l.findChild<QComboBox *>("ComboBox1")->setCurrentIndex(mode);
        l.findChild<QLineEdit *>("Edit1")->setText(text);
        trigger(&l, "search");
    }
    std::unique_ptr<DeviceEditor> editor(const QVariantMap &args)
    {
        auto e = make<DeviceEditor>("TForm_AA_Devicedetail_Edit1", args);
        if (e)
            e->show();
        return e;
    }
};

TEST_P(Devices, ArchiveListsEveryDeviceThenSearchesThoseInUse)
{
    const qint64 a = customer("K1", "甲");
    device(a, "S-1");
    device(a, "S-2");
    server->exec("update aa_devicedetail set useflag = 1 where sn1 = 'S-2'");
    auto l = archive();
    ASSERT_TRUE(l);
    EXPECT_EQ(l->rows().rowCount(), 2); // stopped devices too
    search(*l, 8, "");
    EXPECT_EQ(l->listCondition(), " 1=1 and a.useflag=0");
    EXPECT_EQ(column(l->rows(), "sn1"), QStringList{"S-1"});
    search(*l, 0, "K1");
    EXPECT_EQ(l->rows().rowCount(), 1);
    // 已停用标志 and 显示全部 reload with their own conditions; with text they search nothing.
    auto *mode = l->findChild<QComboBox *>("ComboBox1");
    mode->setCurrentIndex(14);
    emit mode->activated(14);
    EXPECT_EQ(column(l->rows(), "sn1"), QStringList{"S-2"});
    search(*l, 15, "S");
    EXPECT_EQ(l->listCondition(), " a.useflag=1");
    // The archive is never emptied at once: no 全部删除.
    EXPECT_EQ(l->findChild<QAction *>("deleteAll"), nullptr);
}

TEST_P(Devices, PickedCustomerModeSavesAtOnceWithNullDates)
{
    const qint64 a = customer("K1", "甲", "phone, mobile", {"111", "222"});
    auto l = archive();
    ASSERT_TRUE(l);
    auto e = editor({{"editMode", 0}, {"customerMode", 2}, {"listRows", QVariant::fromValue<QObject *>(&l->rows())}});
    ASSERT_TRUE(e);
    type(e.get(), "Edit17", "NEW-1");
    EXPECT_FALSE(e->saveRecord(0));
    EXPECT_EQ(h.last(), "客户名称不能为空！");
    e->box("BoxCustomer")->setChosen(a, "甲");
    ASSERT_TRUE(e->saveRecord(0)) << h.last().toStdString();
    EXPECT_EQ(count("select count(*) from aa_devicedetail where customerid = ? and sn1 = 'NEW-1'", {a}), 1);
    EXPECT_TRUE(server->scalar("select buydate from aa_devicedetail where sn1 = 'NEW-1'").isNull());
    ASSERT_EQ(l->rows().rowCount(), 1);
    EXPECT_EQ(l->rows().value(0, u"sn1").toString(), "NEW-1");
    EXPECT_EQ(e->editMode(), 0);
    // The same serial number again is the server's to refuse; nothing enters the list.
    e->box("BoxCustomer")->setChosen(a, "甲");
    type(e.get(), "Edit17", "NEW-1");
    EXPECT_FALSE(e->saveRecord(0));
    EXPECT_EQ(l->rows().rowCount(), 1);
    // A change: the checked purchase date only.
    l->rows().setCurrentRow(0);
    e = editor({{"editMode", 1}, {"customerMode", 2}, {"listRows", QVariant::fromValue<QObject *>(&l->rows())}});
    e->findChild<QCheckBox *>("DateTimePicker5Check")->setChecked(true);
    e->findChild<QDateEdit *>("DateTimePicker5")->setDate(QDate(2024, 5, 6));
    EXPECT_TRUE(e->isChanged());
    ASSERT_TRUE(e->saveRecord(1));
    EXPECT_EQ(server->scalar("select buydate from aa_devicedetail where sn1 = 'NEW-1'").toDate(), QDate(2024, 5, 6));
    EXPECT_EQ(DeviceEditor::customerPhone("111", "222"), "111,222");
    EXPECT_EQ(DeviceEditor::customerPhone("111", "111"), "111");
    EXPECT_EQ(DeviceEditor::customerPhone("", "222"), "222");
}

// A new device whose save's answer is lost after the server wrote it, its serial number
// corrected before it is saved again: the same save, refused, and one device stands.
TEST_P(Devices, ANewDeviceChangedAfterItsSavesAnswerWasLostIsNotSavedTwice)
{
    using vendrel::client::testing::LiveServer;
    const qint64 a = customer("K1", "甲", "phone, mobile", {"111", "222"});
    frametest::AnswerLosingRelay relay(server->port());
    ASSERT_NE(relay.port(), 0);
    server->pointClientsAt(relay.port());
    const auto login = [&] { return server->loginAdministrator(*session); };
    ASSERT_TRUE(login());
    auto l = archive();
    ASSERT_TRUE(l);
    auto e = editor({{"editMode", 0}, {"customerMode", 2}, {"listRows", QVariant::fromValue<QObject *>(&l->rows())}});
    ASSERT_TRUE(e);
    e->box("BoxCustomer")->setChosen(a, "甲");
    type(e.get(), "Edit17", "LOST-1");
    relay.loseAnswerOf(AA_Insert1);
    EXPECT_FALSE(e->saveRecord(0));
    ASSERT_EQ(relay.lost(), 1);
    EXPECT_EQ(h.last(), lostAnswerText());
    EXPECT_EQ(count("select count(*) from aa_devicedetail where sn1 = 'LOST-1'"), 1) << "the server wrote it";
    ASSERT_TRUE(login());
    type(e.get(), "Edit17", "LOST-2");
    EXPECT_FALSE(e->saveRecord(0));
    EXPECT_EQ(h.last(), QStringLiteral("该操作在连接中断前已经完成，请刷新后查看！"));
    EXPECT_EQ(count("select count(*) from aa_devicedetail where sn1 = 'LOST-2'"), 0);
    EXPECT_EQ(count("select count(*) from aa_devicedetail where customerid = ?", {a}), 1);
    server->pointClientsAt(0);
}

TEST_P(Devices, TheModelCaptionOpensEveryModelAndItsPickIsSaved)
{
    const qint64 a = customer("K1", "甲");
    const qint64 model = server->insert("insert into aa_repairmodal (name) values ('KFR-35GW')", {}, "repairmodalid");
    auto l = archive();
    ASSERT_TRUE(l);
    auto e = editor({{"editMode", 0}, {"customerMode", 2}, {"listRows", QVariant::fromValue<QObject *>(&l->rows())}});
    ASSERT_TRUE(e);
    // The model list is another screen's: a stand-in records its filters and answers
    // one row, or nothing when it is left without a pick.
    QVariantMap filters;
    bool confirm = false;
    const FormFactory previous = FormRegistry::find(QString(), "TForm_AA_RepairGoodsModal_Select1");
    if (previous)
        FormRegistry::unregisterForm("TForm_AA_RepairGoodsModal_Select1");
    FormRegistry::registerForm("TForm_AA_RepairGoodsModal_Select1", [&](const FormRequest &r, QWidget *owner) -> QWidget * {
        filters = r.args;
        auto *d = new QDialog(owner);
        auto *rows = new RowSet(d);
        rows->setObjectName("ClientDataSet1");
        RowPacket p;
        p.fields = {{"repairmodalid", FieldType::Integer},
                    {"name", FieldType::String, 50},
                    {"by_brand", FieldType::String, 50},
                    {"by_repairtype", FieldType::String, 50}};
        p.rows = {{QVariant(model), QVariant("KFR-35GW"), QVariant("格力"), QVariant("空调")}};
        rows->load(p);
        d->setProperty("Confirmed", confirm);
        return d;
    });
    h.drivers.push_back([](QDialog *) { return int(QDialog::Rejected); });
    press(e.get(), "Panel_HintRepairmodal");
    EXPECT_EQ(e->box("BoxRepairmodal")->chosenId(), 0);
    confirm = true;
    h.drivers.push_back([](QDialog *) { return int(QDialog::Accepted); });
    press(e.get(), "Panel_HintRepairmodal");
    FormRegistry::unregisterForm("TForm_AA_RepairGoodsModal_Select1");
    if (previous)
        FormRegistry::registerForm("TForm_AA_RepairGoodsModal_Select1", previous);
    EXPECT_EQ(filters.value("FilterRepairTypeId").toLongLong(), 0);
    EXPECT_EQ(filters.value("FilterBrandId").toLongLong(), 0);
    EXPECT_EQ(e->box("BoxRepairmodal")->chosenId(), model);
    EXPECT_EQ(e->box("BoxRepairmodal")->currentText(), "KFR-35GW");
    e->box("BoxCustomer")->setChosen(a, "甲");
    type(e.get(), "Edit17", "M-1");
    ASSERT_TRUE(e->saveRecord(0)) << h.last().toStdString();
    EXPECT_EQ(server->scalar("select repairmodalid from aa_devicedetail where sn1 = 'M-1'").toLongLong(), model);
    ASSERT_EQ(l->rows().rowCount(), 1);
    EXPECT_EQ(l->rows().value(0, u"by_brand").toString(), "格力");
    EXPECT_EQ(l->rows().value(0, u"by_repairtype").toString(), "空调");
}

// A model typed over the device's and not picked, the focus still in the box (保存退出's
// key, the Yes of the close question): the box is settled as leaving it would have, so the
// device is saved with no model and the list's row names none, nor the old model's brand
// and kind.
TEST_P(Devices, AModelTypedAndNotPickedIsSettledBeforeTheSave)
{
    const qint64 a = customer("K1", "甲");
    const qint64 gree = server->insert("insert into aa_brand (name) values ('格力')", {}, "brandid");
    const qint64 aircon = server->insert("insert into aa_repairtype (name) values ('空调')", {}, "repairtypeid");
    const qint64 model =
        server->insert("insert into aa_repairmodal (name, brandid, repairtypeid) values ('KFR-35GW', ?, ?)",
                       {gree, aircon}, "repairmodalid");
    const struct {
        const char *road;
        std::function<void(DeviceEditor &)> save;
    } roads[] = {{"保存退出", [](DeviceEditor &e) { press(&e, "BitBtn2"); }},
                 {"the Yes of the close question", [](DeviceEditor &e) { e.close(); }}};
    for (const auto &road : roads) {
        SCOPED_TRACE(road.road);
        const qint64 id = device(a, "S-1");
        server->exec("update aa_devicedetail set repairmodalid = ? where devicedetailid = ?", {model, id});
        auto l = archive();
        ASSERT_TRUE(l);
        ASSERT_TRUE(l->rows().locate(u"devicedetailid", id));
        ASSERT_EQ(l->rows().fieldValue(u"by_brand").toString(), "格力");
        auto e =
            editor({{"editMode", 1}, {"customerMode", 2}, {"listRows", QVariant::fromValue<QObject *>(&l->rows())}});
        ASSERT_TRUE(e);
        QApplication::setActiveWindow(e.get());
        auto *box = e->box("BoxRepairmodal");
        ASSERT_EQ(box->chosenId(), model);
        box->setFocus();
        box->lineEdit()->selectAll();
        box->lineEdit()->insert("KFR-99");
        ASSERT_EQ(box->chosenId(), 0);
        h.clear();
        h.answers = {QMessageBox::Yes};
        road.save(*e);
        EXPECT_FALSE(e->isVisible()) << h.texts().join('|').toStdString();
        EXPECT_EQ(box->currentText(), QString());
        EXPECT_TRUE(
            server->scalar("select repairmodalid from aa_devicedetail where devicedetailid = ?", {id}).isNull());
        ASSERT_TRUE(l->rows().locate(u"devicedetailid", id));
        EXPECT_EQ(l->rows().fieldValue(u"by_repairmodal").toString(), QString());
        EXPECT_EQ(l->rows().fieldValue(u"by_brand").toString(), QString());
        EXPECT_EQ(l->rows().fieldValue(u"by_repairtype").toString(), QString());
        server->exec("delete from aa_devicedetail");
    }
}

// The same pick through the real model list: the model saved is the row picked there (by
// its key, not its brand's or type's), and its brand and type reach the archive's row.
TEST_P(Devices, TheModelPickedInTheRealModelListIsTheDevicesModel)
{
    const qint64 a = customer("K1", "甲");
    server->exec("insert into aa_brand (name) values ('海尔')");
    const qint64 gree = server->insert("insert into aa_brand (name) values ('格力')", {}, "brandid");
    const qint64 aircon = server->insert("insert into aa_repairtype (name) values ('空调')", {}, "repairtypeid");
    for (const char *other : {"A-1", "A-2", "A-3", "A-4"})
        server->exec("insert into aa_repairmodal (name) values (?)", {QString::fromLatin1(other)});
    const qint64 model =
        server->insert("insert into aa_repairmodal (name, brandid, repairtypeid) values ('KFR-35GW', ?, ?)",
                       {gree, aircon}, "repairmodalid");
    ASSERT_NE(model, gree);
    ASSERT_NE(model, aircon);
    auto l = archive();
    ASSERT_TRUE(l);
    auto e = editor({{"editMode", 0}, {"customerMode", 2}, {"listRows", QVariant::fromValue<QObject *>(&l->rows())}});
    ASSERT_TRUE(e);
    int offered = 0;
    h.drivers.push_back([&](QDialog *d) {
        EXPECT_EQ(d->objectName(), "TForm_AA_RepairGoodsModal_Select1");
        auto *rows = d->findChild<RowSet *>("ClientDataSet1");
        offered = rows ? rows->rowCount() : 0;
        if (!rows || !rows->locate(u"repairmodalid", model))
            return int(QDialog::Rejected);
        trigger(d, "confirm");
        return int(QDialog::Accepted);
    });
    press(e.get(), "Panel_HintRepairmodal");
    EXPECT_EQ(offered, 5);
    EXPECT_EQ(e->box("BoxRepairmodal")->chosenId(), model);
    EXPECT_EQ(e->box("BoxRepairmodal")->currentText(), "KFR-35GW");
    e->box("BoxCustomer")->setChosen(a, "甲");
    type(e.get(), "Edit17", "M-2");
    ASSERT_TRUE(e->saveRecord(0)) << h.last().toStdString();
    EXPECT_EQ(server->scalar("select repairmodalid from aa_devicedetail where sn1 = 'M-2'").toLongLong(), model);
    ASSERT_EQ(l->rows().rowCount(), 1);
    EXPECT_EQ(l->rows().value(0, u"by_brand").toString(), "格力");
    EXPECT_EQ(l->rows().value(0, u"by_repairtype").toString(), "空调");
}

TEST_P(Devices, FixedCustomerModeAndTheCustomerEditorsGrid)
{
    const qint64 a = customer("K1", "甲", "phone, mobile", {"111", "222"});
    // Mode 1: a fixed customer, saved at once.
    RowSet rows;
    auto e = editor({{"editMode", 0}, {"customerMode", 1}, {"customerId", a}, {"customerName", "甲"},
                     {"customerNo", "K1"}, {"listRows", QVariant::fromValue<QObject *>(&rows)}});
    ASSERT_TRUE(e);
    EXPECT_FALSE(e->box("BoxCustomer")->isEnabled());
    ASSERT_TRUE(e->saveRecord(0)) << h.last().toStdString();
    EXPECT_EQ(count("select count(*) from aa_devicedetail where customerid = ?", {a}), 1);
    // Mode 0 from the customer editor: the new device starts with the customer's phones
    // and stays in the grid until the customer is saved.
    auto list = make<PagedList>("TForm_AA_CustomerItem");
    list->show();
    ASSERT_TRUE(list->rows().locate(u"companyid", a));
    auto ce = make<CompanyEditor>("TForm_AA_CustomerItem_Edit",
                                  {{"editMode", 1}, {"listRows", QVariant::fromValue<QObject *>(&list->rows())}});
    ce->show();
    EXPECT_EQ(ce->devicePhone(), "111,222");
    h.drivers.push_back([](QDialog *d) {
        auto *de = qobject_cast<DeviceEditor *>(d);
        if (!de)
            return int(QDialog::Rejected);
        EXPECT_EQ(frametest::text(de, "Edit5"), "111,222");
        EXPECT_EQ(de->customerMode(), 0);
        de->findChild<QLineEdit *>("Edit17")->setText("GRID-1");
        de->saveRecord(0);
        return int(QDialog::Accepted);
    });
    trigger(ce.get(), "addDevice");
    EXPECT_EQ(ce->devices().rowCount(), 2);
    EXPECT_EQ(count("select count(*) from aa_devicedetail where sn1 = 'GRID-1'"), 0);
    ASSERT_TRUE(ce->saveRecord(1)) << h.last().toStdString();
    EXPECT_EQ(count("select count(*) from aa_devicedetail where sn1 = 'GRID-1' and customerid = ?", {a}), 1);
}

// A fixed customer over a list of several customers' devices (the customer picker's
// device search): stepping to another customer's device shows it under its own
// customer, its saved row keeps that customer, and a device added beside it is his.
TEST_P(Devices, SteppingToAnotherCustomersDeviceShowsAndKeepsItsCustomer)
{
    const qint64 a = customer("K1", "甲");
    const qint64 b = customer("K2", "乙");
    device(a, "A-1");
    const qint64 theirs = device(b, "B-1");
    auto l = archive();
    ASSERT_TRUE(l);
    ASSERT_EQ(column(l->rows(), "sn1"), (QStringList{"A-1", "B-1"}));
    l->rows().setCurrentRow(0);
    auto e = editor({{"editMode", 1},
                     {"customerMode", 1},
                     {"customerId", a},
                     {"customerName", "甲"},
                     {"customerNo", "K1"},
                     {"listRows", QVariant::fromValue<QObject *>(&l->rows())}});
    ASSERT_TRUE(e);
    EXPECT_EQ(e->box("BoxCustomer")->currentText(), "甲");
    QTest::mouseClick(e->findChild<QPushButton *>("SpeedButton2"), Qt::LeftButton);
    ASSERT_EQ(l->rows().currentRow(), 1);
    EXPECT_EQ(frametest::text(e.get(), "Edit17"), "B-1");
    EXPECT_EQ(e->box("BoxCustomer")->currentText(), "乙");
    EXPECT_EQ(frametest::text(e.get(), "Edit2"), "K2");
    EXPECT_FALSE(e->isChanged());
    e->findChild<QLineEdit *>("Edit6")->setText("换过压缩机");
    ASSERT_TRUE(e->saveRecord(1)) << h.last().toStdString();
    EXPECT_EQ(l->rows().value(1, u"by_customer").toString(), "乙");
    EXPECT_EQ(l->rows().value(1, u"by_customerno").toString(), "K2");
    EXPECT_EQ(count("select count(*) from aa_devicedetail where devicedetailid = ? and customerid = ? and "
                    "remark = '换过压缩机'",
                    {theirs, b}),
              1);
    // 保存新增 beside his device: a device of his.
    e->findChild<QLineEdit *>("Edit17")->setText("B-2");
    ASSERT_TRUE(e->saveRecord(0)) << h.last().toStdString();
    EXPECT_EQ(count("select count(*) from aa_devicedetail where sn1 = 'B-2' and customerid = ?", {b}), 1);
    ASSERT_TRUE(l->rows().locate(u"sn1", QStringLiteral("B-2")));
    EXPECT_EQ(l->rows().fieldValue(u"by_customer").toString(), "乙");
    // Back to the first device: under its own customer again.
    l->rows().setCurrentRow(1);
    QTest::mouseClick(e->findChild<QPushButton *>("SpeedButton1"), Qt::LeftButton);
    EXPECT_EQ(frametest::text(e.get(), "Edit17"), "A-1");
    EXPECT_EQ(e->box("BoxCustomer")->currentText(), "甲");
    EXPECT_TRUE(h.shown.isEmpty()) << h.last().toStdString();
}

// A device that a contract draft of its customer names, given another customer in the
// archive's editor: the server's refusal is shown, the device and the archive's row stay
// his; a change of its remark alone is saved.
TEST_P(Devices, ADeviceOfAContractKeepsItsCustomerInTheEditor)
{
    const qint64 a = customer("K1", "甲");
    const qint64 b = customer("K2", "乙");
    const qint64 d = device(a, "A-1");
    const qint64 contract =
        add("insert into oa_draftcontract (billcode, customerid) values ('HT-1', ?)", {a}, "draftcontractid");
    add("insert into oa_draftcontractdetail (draftcontractid, devicedetailid) values (?, ?)", {contract, d},
        "draftcontractdetailid");
    auto l = archive();
    ASSERT_TRUE(l);
    ASSERT_EQ(column(l->rows(), "sn1"), QStringList{"A-1"});
    l->rows().setCurrentRow(0);
    auto e = editor({{"editMode", 1}, {"customerMode", 2}, {"listRows", QVariant::fromValue<QObject *>(&l->rows())}});
    ASSERT_TRUE(e);
    EXPECT_EQ(e->box("BoxCustomer")->currentText(), "甲");
    e->box("BoxCustomer")->setChosen(b, "乙");
    EXPECT_FALSE(e->saveRecord(1));
    EXPECT_EQ(h.last(), "该机器已在【合同草稿】中使用，不能转给其他客户！");
    EXPECT_EQ(count("select customerid from aa_devicedetail where devicedetailid = ?", {d}), a);
    EXPECT_EQ(l->rows().value(0, u"by_customer").toString(), "甲");
    e->box("BoxCustomer")->setChosen(a, "甲");
    e->findChild<QLineEdit *>("Edit6")->setText("换过压缩机");
    ASSERT_TRUE(e->saveRecord(1)) << h.last().toStdString();
    EXPECT_EQ(count("select count(*) from aa_devicedetail where devicedetailid = ? and customerid = ? and "
                    "remark = '换过压缩机'",
                    {d, a}),
              1);
}

// Enter runs down the form from the customer number to the first enabled save button;
// a picked customer moves on to the model, not to the read-only number.
TEST_P(Devices, EnterRunsDownTheFormAndAPickedCustomerGoesToTheModel)
{
    customer("K1", "甲", "linkman", {"张三"});
    auto l = archive();
    ASSERT_TRUE(l);
    auto e = editor({{"editMode", 0}, {"customerMode", 2}, {"listRows", QVariant::fromValue<QObject *>(&l->rows())}});
    ASSERT_TRUE(e);
    const QStringList chain = {"Edit2",           "Edit4",           "Edit5",           "Edit7",
                               "BoxRepairmodal",  "BoxFace",         "Edit17",          "Edit1",
                               "BoxShop",         "DateTimePicker5", "Edit3",           "DateTimePicker6",
                               "DateTimePicker1", "DateTimePicker2", "DateTimePicker3", "BoxDevicestate",
                               "Edit6",           "BitBtn1"};
    for (int i = 0; i + 1 < chain.size(); ++i) {
        auto *w = e->findChild<QWidget *>(chain[i]);
        ASSERT_NE(w, nullptr) << chain[i].toStdString();
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Return);
        ASSERT_NE(e->focusWidget(), nullptr);
        EXPECT_EQ(e->focusWidget()->objectName(), chain[i + 1]) << "Enter in " << chain[i].toStdString();
    }
    // Without 保存新增 the chain ends on 保存退出.
    e->findChild<QPushButton *>("BitBtn1")->setEnabled(false);
    e->findChild<QWidget *>("Edit6")->setFocus();
    QTest::keyClick(e->findChild<QWidget *>("Edit6"), Qt::Key_Return);
    EXPECT_EQ(e->focusWidget()->objectName(), "BitBtn2");
    // A customer picked from the drop-down fills his number and contact, and the focus
    // goes to the model.
    auto *box = e->box("BoxCustomer");
    box->setFocus();
    box->showPopup();
    ASSERT_EQ(box->rows().rowCount(), 1);
    box->pick();
    EXPECT_EQ(frametest::text(e.get(), "Edit2"), "K1");
    EXPECT_EQ(frametest::text(e.get(), "Edit4"), "张三");
    EXPECT_EQ(e->focusWidget()->objectName(), "BoxRepairmodal");
}

// After a save the label names the operator who saved and the time of the save, the
// one the server stamped whatever the workstation's clock says, and the list's row says
// the same.
TEST_P(Devices, ASavedDeviceNamesItsOperatorAndTime)
{
    const qint64 a = customer("K1", "甲");
    const qint64 other = server->insert("insert into aa_staff (tablecode, name) values ('Y9', '前任')", {}, "staffid");
    server->exec("update aa_devicedetail set updateopid = ? where devicedetailid = ?", {other, device(a, "S-1")});
    server->exec("update aa_devicedetail set updatetime = '2025-01-02 03:04:05'");
    const QString me = clientContext().op().name;
    ASSERT_FALSE(me.isEmpty());
    auto l = archive();
    ASSERT_TRUE(l);
    l->rows().setCurrentRow(0);
    auto e = editor({{"editMode", 1}, {"customerMode", 2}, {"listRows", QVariant::fromValue<QObject *>(&l->rows())}});
    ASSERT_TRUE(e);
    auto *label = e->findChild<QLabel *>("LB_UpdateLog");
    EXPECT_EQ(label->text(), "前任最后更新于2025-01-02 03:04:05");
    server->clock().set(QDateTime(QDate(2026, 3, 4), QTime(10, 11, 12)));
    const vendrel::client::ClockStandsStill clock(QDateTime(QDate(2026, 3, 3), QTime(8, 0, 0))); // a day behind
    e->findChild<QLineEdit *>("Edit6")->setText("换过压缩机");
    const bool saved = e->saveRecord(1);
    ASSERT_TRUE(saved) << h.last().toStdString();
    EXPECT_EQ(label->text(), me + "最后更新于2026-03-04 10:11:12");
    EXPECT_EQ(l->rows().value(0, u"by_updateop").toString(), me);
    EXPECT_EQ(l->rows().value(0, u"updatetime").toDateTime(), QDateTime(QDate(2026, 3, 4), QTime(10, 11, 12)));
    EXPECT_EQ(server
                  ->scalar("select updatetime from aa_devicedetail where devicedetailid = ?",
                           {l->rows().value(0, u"devicedetailid")})
                  .toDateTime(),
              QDateTime(QDate(2026, 3, 4), QTime(10, 11, 12)));
}

// Serial numbers typed in full width (an input method's Ａ００１, its ideographic blank)
// are saved, listed and shown as the server files them, at once; a number the save does
// not change stays as filed, in full width when it was filed so.
TEST_P(Devices, SavedSerialNumbersShowAsFiled)
{
    const qint64 a = customer("K1", "甲");
    const qint64 old = device(a, QStringLiteral("Ｃ３"));
    auto l = archive();
    ASSERT_TRUE(l);
    auto e = editor({{"editMode", 0}, {"customerMode", 2}, {"listRows", QVariant::fromValue<QObject *>(&l->rows())}});
    ASSERT_TRUE(e);
    e->box("BoxCustomer")->setChosen(a, "甲");
    e->findChild<QLineEdit *>("Edit17")->setText(QStringLiteral("Ａ００１\u3000"));
    e->findChild<QLineEdit *>("Edit1")->setText(QStringLiteral("Ｂ－１"));
    ASSERT_TRUE(e->saveRecord(0)) << h.last().toStdString();
    ASSERT_TRUE(l->rows().locate(u"sn1", QStringLiteral("A001"))) << column(l->rows(), "sn1").join('|').toStdString();
    EXPECT_EQ(l->rows().fieldValue(u"sn2").toString(), "B-1");
    EXPECT_EQ(count("select count(*) from aa_devicedetail where sn1 = 'A001' and sn2 = 'B-1'"), 1);

    e = editor({{"editMode", 1}, {"customerMode", 2}, {"listRows", QVariant::fromValue<QObject *>(&l->rows())}});
    ASSERT_TRUE(e);
    e->findChild<QLineEdit *>("Edit17")->setText(QStringLiteral("Ａ００２ "));
    ASSERT_TRUE(e->saveRecord(1)) << h.last().toStdString();
    EXPECT_EQ(frametest::text(e.get(), "Edit17"), "A002") << "the box holds the saved number";
    EXPECT_FALSE(e->isChanged());
    EXPECT_EQ(l->rows().fieldValue(u"sn1").toString(), "A002");
    EXPECT_EQ(count("select count(*) from aa_devicedetail where sn1 = 'A002'"), 1);

    ASSERT_TRUE(l->rows().locate(u"devicedetailid", old));
    e = editor({{"editMode", 1}, {"customerMode", 2}, {"listRows", QVariant::fromValue<QObject *>(&l->rows())}});
    ASSERT_TRUE(e);
    e->findChild<QLineEdit *>("Edit6")->setText("换过压缩机");
    ASSERT_TRUE(e->saveRecord(1)) << h.last().toStdString();
    EXPECT_EQ(server->scalar("select sn1 from aa_devicedetail where devicedetailid = ?", {old}).toString(),
              QStringLiteral("Ｃ３"));
    EXPECT_EQ(l->rows().fieldValue(u"sn1").toString(), QStringLiteral("Ｃ３"));
}

TEST_P(Devices, PickerTicksTheDevicesOfOneCustomerInUse)
{
    const qint64 a = customer("K1", "甲");
    device(a, "A-1");
    device(a, "A-2");
    device(a, "A-STOP");
    device(customer("K2", "乙"), "B-1");
    server->exec("update aa_devicedetail set useflag = 1 where sn1 = 'A-STOP'");
    auto p = make<PagedList>("TForm_AA_Devicedetail_Select1", {{"CustomerId", a}});
    ASSERT_TRUE(p);
    p->show();
    EXPECT_EQ(column(p->rows(), "sn1"), (QStringList{"A-1", "A-2"}));
    p->findChild<QLineEdit *>("Edit1")->setText("A-2");
    p->search();
    EXPECT_EQ(column(p->rows(), "sn1"), QStringList{"A-2"});
    p->setMark(0, true);
    trigger(p.get(), "confirm");
    EXPECT_TRUE(p->confirmed());
    EXPECT_TRUE(p->isMarked(0));
}

// 新增 and 修改 of the device picker follow the device rights: without them the operator
// is told so and no editor opens.
TEST_P(Devices, PickerAddsAndChangesByTheDeviceRights)
{
    const qint64 a = customer("K1", "甲");
    device(a, "A-1");
    struct Case {
        QStringList rights;
        const char *command;
        bool opens;
    };
    const Case cases[] = {{{}, "add", false},          {{}, "edit", false},
                          {{"0200303"}, "add", true},  {{"0200303"}, "edit", false},
                          {{"0200304"}, "add", false}, {{"0200304"}, "edit", true}};
    for (const Case &c : cases) {
        loginOperator(c.rights);
        auto p = make<PagedList>("TForm_AA_Devicedetail_Select1", {{"CustomerId", a}});
        ASSERT_TRUE(p);
        p->show();
        ASSERT_EQ(p->rows().rowCount(), 1);
        h.clear();
        h.drivers.push_back([](QDialog *) { return int(QDialog::Rejected); });
        trigger(p.get(), c.command);
        const QString how = c.rights.join(',') + " " + c.command;
        EXPECT_EQ(h.dialogsRun.contains("TForm_AA_Devicedetail_Edit1"), c.opens) << how.toStdString();
        EXPECT_EQ(h.last() == "您没有此项权限，请联系管理员！", !c.opens) << how.toStdString();
        h.clear();
    }
}

VENDREL_LIVE_BACKENDS(Devices);

} // namespace
