// SPDX-License-Identifier: GPL-3.0-or-later
// The repair order editor against a real server on both backends: only changed columns
// reach the server, the desk's row takes the shown values with the order type, a
// serial number is shown and written back as the server files it, the
// serial-number box left untouched refills nothing, the server's refusals stay the
// server's, the balloon tips go with the editor, and the captions that are links open
// their pickers.
#include "client/common/uihelpers.h"
#include "client/frames/pickers.h"
#include "client/main/formregistry.h"
#include "client/service/repair/editbill.h"
#include "common/billversion.h"
#include "repairtest.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFocusEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace repairtest;
using vendrel::client::repair::RepairEditBill;
using vendrel::client::testing::ScriptedCalls;

namespace {

class RepairEditor : public RepairFormTest {
protected:
    // The desk's list: the order's row of the repair order list.
    RowSet &deskRow(qint64 id)
    {
        EXPECT_TRUE(OpenQuery(desk, queryRequest(0, 0, 89, 1, " a.repairid=" + QString::number(id))));
        return desk;
    }
    std::unique_ptr<RepairEditBill> editor(qint64 id, int action)
    {
        return make<RepairEditBill>(
            "TForm_RP_EditBill",
            {{"billId", id}, {"EditAction", action}, {"listRows", QVariant::fromValue<QObject *>(&deskRow(id))}},
            true);
    }
    QString column(qint64 id, const char *c)
    {
        return server
            ->scalar(QStringLiteral("select %1 from rp_repair where repairid = ?").arg(QString::fromLatin1(c)), {id})
            .toString();
    }
    RowSet desk;
};

TEST_P(RepairEditor, SavesOnlyTheChangedColumnsAndWritesTheDeskRowBack)
{
    const qint64 brand = server->insert("insert into aa_brand (name) values ('格力')", {}, "brandid");
    const qint64 other = server->insert("insert into aa_brand (name) values ('美的')", {}, "brandid");
    const qint64 id = order("WX-1", 0, "brandid = ?, linkman = '王五', billtype = 0", {brand});
    server->exec("update rp_repair set remark = 'kept' where repairid = ?", {id});

    auto e = editor(id, 0);
    ASSERT_TRUE(e);
    EXPECT_EQ(frametest::text(e.get(), "Edit7"), "王五");
    // Nothing changed: nothing is sent, the editor closes as saved.
    EXPECT_TRUE(e->saveEditedOrder());
    EXPECT_TRUE(h.shown.isEmpty());

    // The brand, the order type and the contact changed.
    e->findChild<frames::PickerCombo *>("BoxBrand")->setChosen(other, "美的");
    auto *types = e->findChild<QComboBox *>("BoxBillType");
    types->setCurrentIndex(types->findText("免费"));
    type(e.get(), "Edit7", "O'Neil");
    const qint64 version = column(id, "billversion").toLongLong();
    QStringList sent;
    {
        ScriptedCalls calls(*session);
        press(e.get(), "BitBtn1");
        sent = calls.lastRequest(vendrel::ISRP_EditBill);
    }
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
    EXPECT_EQ(e->property("Saved").toInt(), 1);
    EXPECT_EQ(column(id, "brandid").toLongLong(), other);
    EXPECT_EQ(column(id, "billtype"), "3");
    EXPECT_EQ(column(id, "linkman"), "O'Neil");
    EXPECT_EQ(column(id, "remark"), "kept");
    EXPECT_FALSE(sent.value(3).contains("remark"))
        << "an unchanged column is not sent: " << sent.value(3).toStdString();
    EXPECT_EQ(sent.value(6).toLongLong(), version) << "the save carries the version of the order as read";
    EXPECT_EQ(desk.value(0, u"by_brand").toString(), "美的");
    EXPECT_EQ(desk.value(0, u"linkman").toString(), "O'Neil");
    EXPECT_EQ(desk.value(0, u"billtype").toInt(), 3);
    EXPECT_EQ(desk.value(0, u"by_billtype").toString(), "免费");
}

TEST_P(RepairEditor, ChecksRefuseBeforeAnythingIsSent)
{
    const qint64 brand = server->insert("insert into aa_brand (name) values ('格力')", {}, "brandid");
    const qint64 id = order("WX-1", 0, "brandid = ?", {brand});
    auto e = editor(id, 0);
    // Enter on a field outside the Enter chain saves nothing.
    auto *flag = e->findChild<QCheckBox *>("CheckBox3");
    flag->setChecked(true);
    flag->setFocus();
    QTest::keyClick(flag, Qt::Key_Return);
    EXPECT_EQ(column(id, "repeatrepair").toInt(), 0);
    EXPECT_TRUE(e->isVisible());
    flag->setChecked(false);
    type(e.get(), "Edit7", QString(26, QChar(0x5F20)));
    EXPECT_FALSE(e->saveEditedOrder());
    EXPECT_EQ(h.last(), "联系人太长！");
    EXPECT_EQ(e->property("Saved").toInt(), 0);
    EXPECT_EQ(column(id, "linkman"), "");

    // Enter on the focused 保存 presses it.
    type(e.get(), "Edit7", "王五");
    auto *save = e->findChild<QPushButton *>("BitBtn1");
    save->setFocus();
    QTest::keyClick(save, Qt::Key_Return);
    EXPECT_EQ(e->property("Saved").toInt(), 1);
    EXPECT_EQ(column(id, "linkman"), "王五");
}

// A save whose answer never came may have been written: it is told as such, not as
// 保存失败！, the editor stays open with what was typed and claims no save, the desk's row
// untouched; one that never reached the server failed. Saving again then works.
TEST_P(RepairEditor, ASaveWhoseAnswerNeverCameKeepsTheEditorAsTyped)
{
    const qint64 brand = server->insert("insert into aa_brand (name) values ('格力')", {}, "brandid");
    const qint64 id = order("WX-1", 0, "brandid = ?", {brand});
    int n = 0;
    for (const auto &l : ScriptedCalls::kLosses) {
        SCOPED_TRACE(l.what);
        auto e = editor(id, 0);
        ASSERT_TRUE(e);
        const QString typed = QStringLiteral("王五%1").arg(++n);
        type(e.get(), "Edit7", typed);
        const QString before = column(id, "linkman");
        {
            ScriptedCalls calls(*session);
            calls.breakOn(vendrel::ISRP_EditBill, 1, l.loss);
            h.clear();
            press(e.get(), "BitBtn1");
            EXPECT_EQ(h.texts(), QStringList{l.lost ? lostAnswerText() : QStringLiteral("保存失败！")});
            EXPECT_EQ(calls.count(vendrel::ISRP_EditBill), 1);
        }
        EXPECT_EQ(e->property("Saved").toInt(), 0);
        EXPECT_TRUE(e->isVisible());
        EXPECT_EQ(frametest::text(e.get(), "Edit7"), typed);
        EXPECT_EQ(column(id, "linkman"), l.loss == ScriptedCalls::Loss::AfterRun ? typed : before);
        EXPECT_NE(desk.value(0, u"linkman").toString(), typed) << "the desk's row shows no save";
        h.clear();
        press(e.get(), "BitBtn1");
        if (l.loss == ScriptedCalls::Loss::AfterRun) {
            // Its own save, written, raised the order's version: the save sent again is refused
            // and the editor shows the order as it is now, which holds what was typed.
            EXPECT_EQ(h.texts(), QStringList{billversion::kBillChangedMeanwhile});
            EXPECT_EQ(frametest::text(e.get(), "Edit7"), typed);
            EXPECT_EQ(e->property("Saved").toInt(), 0);
            h.clear();
            press(e.get(), "BitBtn1");
        }
        EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
        EXPECT_EQ(e->property("Saved").toInt(), 1);
        EXPECT_EQ(column(id, "linkman"), typed);
        EXPECT_EQ(desk.value(0, u"linkman").toString(), typed);
    }
}

TEST_P(RepairEditor, LeavingTheUntouchedSerialBoxRefillsNothing)
{
    const qint64 brand = server->insert("insert into aa_brand (name) values ('格力')", {}, "brandid");
    const qint64 id = order("WX-1", 0, "brandid = ?, sn1 = 'SN-9', linkman = '订单上的人'", {brand});
    server->exec("insert into aa_devicedetail (customerid, sn1, useflag, linkman) values (?, 'SN-9', 0, '档案上的人')",
                 {customer});
    auto e = editor(id, 0);
    auto *serial = e->findChild<QLineEdit *>("Edit4");
    serial->setFocus();
    emit serial->editingFinished();
    EXPECT_EQ(frametest::text(e.get(), "Edit7"), "订单上的人");
}

// A serial number typed in another form is saved as the server files it, and the editor,
// the desk's row and a following save hold it so (also measured so: sixty full-width
// digits are sixty bytes); a number left as loaded stays as filed, in both order kinds.
TEST_P(RepairEditor, ASavedSerialNumberIsShownAndWrittenBackAsFiled)
{
    const qint64 brand = server->insert("insert into aa_brand (name) values ('格力')", {}, "brandid");
    const QString typedSn1 = QStringLiteral("Ａ００１\u3000"), keptSn1 = QStringLiteral("A001");
    const QString typedSn2 = QString(60, QChar(0xFF19)), keptSn2 = QString(60, QLatin1Char('9'));
    const QString legacy = QStringLiteral("Ｃ９");
    const struct {
        const char *formClass;
        const char *table;
        const char *key;
        int listQuery;
    } kinds[] = {{"TForm_RP_EditBill", "rp_repair", "repairid", 89},
                 {"TForm_IS_EditBill", "is_install", "installid", 75}};
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.formClass);
        const QString table = QLatin1String(k.table), key = QLatin1String(k.key);
        const qint64 id = server->insert(QStringLiteral("insert into %1 (billcode, billstate, customerid, brandid, "
                                                        "billdate, sn1, sn2) values ('D-1', 0, ?, ?, "
                                                        "'2026-12-17 09:00:00', 'X1', ?)")
                                             .arg(table),
                                         {customer, brand, legacy}, key);
        auto stored = [&](const char *c) {
            return server
                ->scalar(QStringLiteral("select %1 from %2 where %3 = ?").arg(QLatin1String(c), table, key), {id})
                .toString();
        };
        ASSERT_TRUE(OpenQuery(desk, queryRequest(0, 0, k.listQuery, 1, QStringLiteral(" a.%1=%2").arg(key).arg(id))));
        auto e = make<RepairEditBill>(
            QString::fromLatin1(k.formClass),
            {{"billId", id}, {"EditAction", 0}, {"listRows", QVariant::fromValue<QObject *>(&desk)}}, true);
        ASSERT_TRUE(e);
        EXPECT_EQ(frametest::text(e.get(), "Edit9"), legacy);

        // The first number typed in full width with a blank at its end, the second as loaded.
        e->findChild<QLineEdit *>("Edit4")->setText(typedSn1);
        ASSERT_TRUE(e->saveEditedOrder()) << h.texts().join('|').toStdString();
        EXPECT_EQ(stored("sn1"), keptSn1);
        EXPECT_EQ(stored("sn2"), legacy) << "a number the save does not change stays as filed";
        EXPECT_EQ(frametest::text(e.get(), "Edit4"), keptSn1);
        EXPECT_EQ(desk.value(0, u"sn1").toString(), keptSn1);
        EXPECT_EQ(desk.value(0, u"sn2").toString(), legacy);

        // A following save holds the filed number: nothing changed, nothing sent.
        {
            ScriptedCalls calls(*session);
            EXPECT_TRUE(e->saveEditedOrder());
            EXPECT_EQ(calls.count(vendrel::ISRP_EditBill), 0);
        }

        // The second number, 120 bytes as typed, is 60 as filed and passes the limit of 100.
        e->findChild<QLineEdit *>("Edit9")->setText(typedSn2);
        ASSERT_TRUE(e->saveEditedOrder()) << h.texts().join('|').toStdString();
        EXPECT_EQ(stored("sn2"), keptSn2);
        EXPECT_EQ(stored("sn1"), keptSn1);
        EXPECT_EQ(frametest::text(e.get(), "Edit9"), keptSn2);
        EXPECT_EQ(desk.value(0, u"sn2").toString(), keptSn2);
        EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
    }
}

TEST_P(RepairEditor, BalloonTipsOfTheCustomerBoxAndTheButtonsGoWithTheEditor)
{
    const qint64 id = order("WX-1", 0);
    auto e = editor(id, 0);
    QWidget *customerBox = e->findChild<QWidget *>("BoxCustomer");
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(customerBox, &in);
    ASSERT_FALSE(CurrentBalloonTip().isNull());
    EXPECT_EQ(CurrentBalloonTip()->text(), "输入客户编号/客户简称/首拼码/常用电话/手机号码/地址等信息模糊查询客户资料");
    EXPECT_EQ(CurrentBalloonTip()->control(), customerBox);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(e->findChild<QWidget *>("BitBtn1"), &enter);
    EXPECT_EQ(CurrentBalloonTip()->text(), "保存当前单据信息") << "one tip at a time";
    e->close();
    EXPECT_TRUE(CurrentBalloonTip().isNull());
}

TEST_P(RepairEditor, EnterInTheManufacturerBoxWithItsListHiddenGoesToTheWarrantyEnd)
{
    const qint64 id = order("WX-1", 0);
    auto e = editor(id, 0);
    auto *provider = e->findChild<frames::PickerCombo *>("BoxProvider");
    ASSERT_TRUE(provider->isEnabled());
    provider->setFocus();
    QTest::keyClick(provider, Qt::Key_Return);
    EXPECT_EQ(e->focusWidget(), e->findChild<QWidget *>("DBDateTimeEditEh5"));
}

TEST_P(RepairEditor, CaptionsThatAreLinksOpenTheirPickers)
{
    const qint64 id = order("WX-1", 0);
    auto e = editor(id, 0);
    const std::pair<const char *, const char *> panels[] = {
        {"Panel_HintCustomer", "客户名称"},    {"Panel_HintSN1", "序列号1"},   {"Panel_HintAdr", "地址"},
        {"Panel_HintRepairmodal", "机器型号"}, {"Panel_HintFace", "机器外观"}, {"Panel_HintAffix", "附件"},
        {"Panel_HintTrouble", "报称故障"},
    };
    for (const auto &[panel, caption] : panels) {
        auto *l = e->findChild<QLabel *>(QString::fromLatin1(panel));
        ASSERT_NE(l, nullptr) << panel;
        EXPECT_EQ(l->text(), QString::fromUtf8(caption));
    }

    // 附件 opens the accessory picker; what is ticked there replaces the text.
    const QString picker = QStringLiteral("TForm_AA_FaceAffix_Select1");
    const FormFactory kept = FormRegistry::find(QString(), picker);
    QVariantMap asked;
    FormRegistry::registerForm(picker, [&asked](const FormRequest &r, QWidget *owner) {
        asked = r.args;
        return new QDialog(owner);
    });
    h.drivers.push_back([](QDialog *d) {
        d->setProperty("PickedText", "电源线、遥控器");
        return int(QDialog::Accepted);
    });
    QTest::mouseClick(e->findChild<QLabel *>("Panel_HintAffix"), Qt::LeftButton);
    if (kept)
        FormRegistry::registerForm(picker, kept);
    else
        FormRegistry::unregisterForm(picker);
    EXPECT_EQ(asked.value("PickKind").toInt(), 1);
    EXPECT_EQ(e->findChild<QComboBox *>("BoxAffix")->currentText(), "电源线、遥控器");
}

// 保存's key leaves the focus in the box the clerk typed into: a model typed over the
// order's and not picked is settled before the save, as leaving the box settles it, and
// is never sent as no model. A name on file that was not picked is cleared and the save
// stops there; a new one is offered, No stops the save, Yes adds it and saves it.
TEST_P(RepairEditor, AModelTypedAndNotPickedIsSettledBeforeTheSave)
{
    const qint64 brand = server->insert("insert into aa_brand (name) values ('格力')", {}, "brandid");
    const qint64 model =
        server->insert("insert into aa_repairmodal (name, brandid) values ('KF-35', ?)", {brand}, "repairmodalid");
    server->insert("insert into aa_repairmodal (name, brandid) values ('KF-50', ?)", {brand}, "repairmodalid");
    const qint64 id = order("WX-1", 0, "brandid = ?, repairmodalid = ?", {brand, model});
    auto e = editor(id, 0);
    ASSERT_TRUE(e);
    auto *box = e->findChild<frames::PickerCombo *>("BoxRepairmodal");
    ASSERT_EQ(box->chosenId(), model);

    frametest::typeUnpicked(box, "KF-50");
    type(e.get(), "Edit2", "改");
    box->setFocus();
    h.clear();
    EXPECT_FALSE(e->saveEditedOrder());
    EXPECT_EQ(box->currentText(), QString()) << "a name on file is picked, not taken";
    EXPECT_TRUE(frametest::focusIn(e.get(), box));
    EXPECT_EQ(column(id, "repairmodalid").toLongLong(), model) << "the order keeps its model";
    EXPECT_EQ(column(id, "remark"), "");
    EXPECT_EQ(e->property("Saved").toInt(), 0);

    frametest::typeUnpicked(box, "KF-72");
    h.clear();
    h.answers = {QMessageBox::No};
    EXPECT_FALSE(e->saveEditedOrder());
    EXPECT_EQ(h.texts(), QStringList{"该机器型号不存在，是否新增？"});
    EXPECT_EQ(column(id, "repairmodalid").toLongLong(), model);
    EXPECT_EQ(column(id, "remark"), "");

    frametest::typeUnpicked(box, "KF-72");
    h.clear();
    h.answers = {QMessageBox::Yes};
    ASSERT_TRUE(e->saveEditedOrder()) << h.texts().join('|').toStdString();
    const qint64 made = server->scalar("select repairmodalid from aa_repairmodal where name = 'KF-72'").toLongLong();
    ASSERT_NE(made, 0);
    EXPECT_EQ(column(id, "repairmodalid").toLongLong(), made);
    EXPECT_EQ(column(id, "remark"), "改");
}

TEST_P(RepairEditor, AfterDispatchThePartiesAreLockedAndTheServerJudges)
{
    const qint64 brand = server->insert("insert into aa_brand (name) values ('格力')", {}, "brandid");
    // A state the action does not start from (4, audited): the server's message, the row as it was.
    const qint64 id = order("WX-1", 4, "brandid = ?", {brand});
    auto e = editor(id, 200);
    for (const char *name :
         {"RadioButton1", "RadioButton2", "BoxCustomer", "BoxShop", "BoxProvider", "BoxProviderinfo"})
        EXPECT_FALSE(e->findChild<QWidget *>(name)->isEnabled()) << name;
    type(e.get(), "Edit2", "改");
    EXPECT_FALSE(e->saveEditedOrder());
    EXPECT_TRUE(h.last().contains("状态已改变")) << h.last().toStdString();
    EXPECT_EQ(desk.value(0, u"remark").toString(), "");
}

// Two clerks open one repair order. B corrects the contact and saves; A's window still
// shows the contact as it was, and A corrects it too: his save is refused with nothing of
// it written, so B's correction stands, and his window and his desk's row read the order
// again. A's correction made over the order as it is now is saved, and B's window, which
// A's save has left behind in turn, is refused the same way.
TEST_P(RepairEditor, ASaveOverAnotherEditorsChangeIsRefusedAndTheOrderReadAgain)
{
    const qint64 brand = server->insert("insert into aa_brand (name) values ('格力')", {}, "brandid");
    const qint64 id = order("WX-1", 0, "brandid = ?, linkman = '王五'", {brand});
    RowSet deskA, deskB;
    const auto open = [&](RowSet &rows) {
        EXPECT_TRUE(OpenQuery(rows, queryRequest(0, 0, 89, 1, " a.repairid=" + QString::number(id))));
        return make<RepairEditBill>(
            "TForm_RP_EditBill",
            {{"billId", id}, {"EditAction", 0}, {"listRows", QVariant::fromValue<QObject *>(&rows)}}, true);
    };
    auto a = open(deskA), b = open(deskB);
    ASSERT_TRUE(a && b);

    type(b.get(), "Edit7", "李四");
    ASSERT_TRUE(b->saveEditedOrder()) << h.texts().join('|').toStdString();
    EXPECT_EQ(column(id, "linkman"), "李四");

    EXPECT_EQ(frametest::text(a.get(), "Edit7"), "王五");
    type(a.get(), "Edit7", "王五先生");
    type(a.get(), "Edit2", "上门前电话");
    h.clear();
    EXPECT_FALSE(a->saveEditedOrder());
    EXPECT_EQ(h.texts(), QStringList{billversion::kBillChangedMeanwhile});
    EXPECT_EQ(column(id, "linkman"), "李四") << "B's change is not lost";
    EXPECT_EQ(column(id, "remark"), "") << "nothing of A's save is written";
    EXPECT_EQ(frametest::text(a.get(), "Edit7"), "李四");
    EXPECT_EQ(frametest::text(a.get(), "Edit2"), "");
    EXPECT_EQ(deskA.value(0, u"linkman").toString(), "李四");

    type(a.get(), "Edit7", "李四先生");
    h.clear();
    ASSERT_TRUE(a->saveEditedOrder()) << h.texts().join('|').toStdString();
    EXPECT_EQ(column(id, "linkman"), "李四先生");
    // A's window holds the version its own save left: its next save is taken.
    type(a.get(), "Edit2", "上门前电话");
    ASSERT_TRUE(a->saveEditedOrder()) << h.texts().join('|').toStdString();
    EXPECT_EQ(column(id, "remark"), "上门前电话");

    type(b.get(), "Edit7", "赵六");
    h.clear();
    EXPECT_FALSE(b->saveEditedOrder());
    EXPECT_EQ(h.texts(), QStringList{billversion::kBillChangedMeanwhile});
    EXPECT_EQ(column(id, "linkman"), "李四先生");
    EXPECT_EQ(frametest::text(b.get(), "Edit7"), "李四先生");
    EXPECT_EQ(frametest::text(b.get(), "Edit2"), "上门前电话");
}

VENDREL_LIVE_BACKENDS(RepairEditor);

} // namespace
