// SPDX-License-Identifier: GPL-3.0-or-later
// The machine row editor (TForm_RP_Devicedetail_Edit1) on its caller's rows: the
// checks, adding rows one after another with the caller's defaults, a blank date as
// NULL, changing a row that keeps its reference, record navigation and the number
// fields' exit check.
#include "client/common/rowset.h"
#include "client/frames/pickers.h"
#include "client/main/formregistry.h"
#include "client/main/sessionsettings.h"
#include "client/service/repair/dateedit.h"
#include "client/service/repair/machinerow.h"
#include "client/service/repair/registration.h"
#include "client/testing/headless.h"
#include "repairtest.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::client;
using namespace vendrel::client::repair;
using vendrel::client::frames::PickerCombo;
using vendrel::client::testing::Headless;

TEST(MachineRowChecks, FirstRefusalWithItsField)
{
    struct Case {
        const char *what;
        std::function<void(MachineData &)> set;
        const char *message;
        const char *focus;
    };
    const Case cases[] = {
        {"all well", [](MachineData &) {}, "", ""},
        {"no brand", [](MachineData &m) { m.brandId = 0; }, "品牌不能为空，请重新选择！", "BoxBrand"},
        {"face of 25 Chinese", [](MachineData &m) { m.face = QString(25, QChar(0x65E7)); }, "", ""},
        {"face of 26 Chinese", [](MachineData &m) { m.face = QString(26, QChar(0x65E7)); }, "外观内容太长！",
         "BoxFace"},
        {"serial of 100", [](MachineData &m) { m.sn1 = QString(100, 'A'); }, "", ""},
        {"serial of 101", [](MachineData &m) { m.sn1 = QString(101, 'A'); }, "序列号1内容太长！", "Edit4"},
        {"trouble of 101", [](MachineData &m) { m.trouble = QString(101, 'x'); }, "报称故障太长！", "BoxTrouble"},
        {"affix of 101", [](MachineData &m) { m.affix = QString(101, 'x'); }, "随机附件内容太长！", "BoxAffix"},
        {"invoice of 51", [](MachineData &m) { m.buyInvoiceNo = QString(51, '9'); }, "发票号码太长！", "Edit10"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MachineData m;
        m.brandId = 4;
        c.set(m);
        QString focus;
        const QString refused = checkMachineRow(m, &focus);
        EXPECT_EQ(refused, QString::fromUtf8(c.message));
        if (!refused.isEmpty())
            EXPECT_EQ(focus, QString::fromLatin1(c.focus));
    }
}

namespace {

class MachineRowEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rows.setFields(machineRowFields());
        sessionSettings().repairtimelimit = 7;
    }
    void TearDown() override { sessionSettings().repairtimelimit = 0; }
    std::unique_ptr<QDialog> open(int editMode, bool defaultVisit = false)
    {
        const FormFactory f = FormRegistry::find(QString(), QStringLiteral("TForm_RP_Devicedetail_Edit1"));
        EXPECT_TRUE(f);
        FormRequest r;
        r.args = {{QStringLiteral("listRows"), QVariant::fromValue<QObject *>(&rows)},
                  {QStringLiteral("EditMode"), editMode},
                  {QStringLiteral("DefaultNeedVisit"), defaultVisit}};
        return std::unique_ptr<QDialog>(qobject_cast<QDialog *>(f(r, nullptr)));
    }
    template <typename T> static T *child(QWidget *w, const char *name)
    {
        return w->findChild<T *>(QString::fromLatin1(name));
    }
    static void click(QWidget *w, const char *button) { child<QPushButton>(w, button)->click(); }
    int addRow(const QString &sn1, qint64 referBillId = 0)
    {
        MachineData m;
        m.brandId = 4;
        m.brand = "海尔";
        m.sn1 = sn1;
        m.referBillType = referBillId ? 5 : 0;
        m.referBillId = referBillId;
        const int r = rows.appendRow();
        writeMachineRow(rows, r, m);
        return r;
    }

    Headless h;
    RowSet rows;
};

} // namespace

TEST_F(MachineRowEditorTest, AddsRowsOneAfterAnotherWithTheCallersDefaults)
{
    auto d = open(0, true);
    ASSERT_TRUE(d);
    EXPECT_EQ(child<QLineEdit>(d.get(), "Edit12")->text(), "7");
    EXPECT_TRUE(child<QCheckBox>(d.get(), "CheckBox2")->isChecked());

    // No brand is refused.
    click(d.get(), "BitBtn1");
    EXPECT_EQ(h.last(), "品牌不能为空，请重新选择！");
    EXPECT_EQ(rows.rowCount(), 0);
    // A brand typed but not picked is no brand: the box is settled first, and without a
    // server to ask about the name the row is not written.
    child<PickerCombo>(d.get(), "BoxBrand")->setEditText("海尔");
    click(d.get(), "BitBtn1");
    EXPECT_EQ(rows.rowCount(), 0);

    child<PickerCombo>(d.get(), "BoxBrand")->setChosen(4, "海尔");
    child<QLineEdit>(d.get(), "Edit4")->setText("SN-1");
    child<QCheckBox>(d.get(), "CheckBox3")->setChecked(true);
    click(d.get(), "BitBtn1");
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.value(0, u"brandid").toLongLong(), 4);
    EXPECT_EQ(rows.value(0, u"sn1").toString(), "SN-1");
    EXPECT_TRUE(rows.value(0, u"needvisit").toBool());
    EXPECT_TRUE(rows.value(0, u"repeatrepair").toBool());
    EXPECT_TRUE(rows.value(0, u"buydate").isNull()) << "a blank date is NULL";
    EXPECT_EQ(rows.value(0, u"timelimit").toDouble(), 7);
    // Cleared for the next machine.
    EXPECT_EQ(child<PickerCombo>(d.get(), "BoxBrand")->chosenId(), 0);
    EXPECT_EQ(child<QLineEdit>(d.get(), "Edit4")->text(), "");
    EXPECT_FALSE(child<QCheckBox>(d.get(), "CheckBox3")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(d.get(), "CheckBox2")->isChecked());
    EXPECT_TRUE(child<NullableDateEdit>(d.get(), "MaskEdit1")->isBlank());

    // Leaving a number field with no number or a negative one sets "0"; 2.5 stays.
    QLineEdit *points = child<QLineEdit>(d.get(), "Edit14");
    for (const auto &[typed, left] : {std::pair{"abc", "0"}, std::pair{"-1", "0"}, std::pair{"2.5", "2.5"}}) {
        points->setText(typed);
        emit points->editingFinished();
        EXPECT_EQ(points->text(), left);
    }
}

TEST_F(MachineRowEditorTest, ChangesTheCurrentRowAndKeepsItsReference)
{
    addRow("A-1", 77);
    addRow("A-2");
    rows.setCurrentRow(0);
    auto d = open(1);
    ASSERT_TRUE(d);
    EXPECT_EQ(child<QLineEdit>(d.get(), "Edit4")->text(), "A-1");
    EXPECT_EQ(child<PickerCombo>(d.get(), "BoxBrand")->chosenId(), 4);
    // 前一记录 on the first row stays there.
    click(d.get(), "SpeedButton6");
    EXPECT_EQ(rows.currentRow(), 0);
    child<QLineEdit>(d.get(), "Edit4")->setText("A-1b");
    NullableDateEdit *buy = child<NullableDateEdit>(d.get(), "MaskEdit1");
    buy->setValue(QDateTime(QDate(2025, 6, 1), QTime(0, 0)));
    click(d.get(), "BitBtn2");
    EXPECT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(rows.value(0, u"sn1").toString(), "A-1b");
    EXPECT_EQ(rows.value(0, u"buydate").toDate(), QDate(2025, 6, 1));
    EXPECT_EQ(rows.value(0, u"referbillid").toLongLong(), 77);
    EXPECT_EQ(rows.value(1, u"sn1").toString(), "A-2");
}

TEST(NullableDate, BackspaceBlanksAndAValueShows)
{
    NullableDateEdit d(false, nullptr);
    EXPECT_TRUE(d.isBlank());
    EXPECT_EQ(d.valueText(), "");
    d.setValue(QDateTime(QDate(2026, 1, 2), QTime(0, 0)));
    EXPECT_EQ(d.valueText(), "2026-01-02");
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(&d, &back);
    EXPECT_TRUE(d.isBlank());
}

// A date typed into a blank editor is its value: typed over the blank it stayed an
// unfinished text ("20261219 10:00:00"), and the order was saved without it.
TEST(NullableDate, ADateTypedIntoABlankEditorIsItsValue)
{
    const struct {
        bool withTime;
        const char *typed, *value;
    } cases[] = {{true, "2026-12-19 10:00:00", "2026-12-19 10:00:00"},
                 {false, "2025-06-01", "2025-06-01"},
                 {false, "20250601", "2025-06-01"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        NullableDateEdit d(c.withTime, nullptr);
        d.show();
        d.setFocus();
        ASSERT_TRUE(d.isBlank());
        QTest::keyClicks(&d, QString::fromLatin1(c.typed));
        QTest::keyClick(&d, Qt::Key_Tab);
        EXPECT_EQ(d.valueText(), QString::fromLatin1(c.value));
    }
}

namespace {

class MachineRowEditorLive : public repairtest::RepairFormTest {};

// 保存退出's key leaves the focus in the box the clerk typed into: a model typed over the
// row's and not picked is settled before the row is written, as leaving the box settles
// it, never written as no model under the typed name. A name on file that was not picked
// is cleared and the row stays as it was; a new one is offered, and Yes adds it and
// writes it into the row.
TEST_P(MachineRowEditorLive, AModelTypedOverTheRowsAndNotPickedIsSettledFirst)
{
    const qint64 brand = server->insert("insert into aa_brand (name) values ('格力')", {}, "brandid");
    const qint64 model =
        server->insert("insert into aa_repairmodal (name, brandid) values ('KF-35', ?)", {brand}, "repairmodalid");
    server->insert("insert into aa_repairmodal (name, brandid) values ('KF-50', ?)", {brand}, "repairmodalid");
    RowSet rows;
    rows.setFields(machineRowFields());
    MachineData m;
    m.brandId = brand;
    m.brand = "格力";
    m.repairModalId = model;
    m.repairModal = "KF-35";
    m.sn1 = "A-1";
    writeMachineRow(rows, rows.appendRow(), m);
    rows.setCurrentRow(0);
    auto d = repairtest::make<QWidget>("TForm_RP_Devicedetail_Edit1",
                                       {{"listRows", QVariant::fromValue<QObject *>(&rows)}, {"EditMode", 1}}, true);
    ASSERT_TRUE(d);
    auto *box = d->findChild<PickerCombo *>("BoxRepairmodal");
    ASSERT_EQ(box->chosenId(), model);

    repairtest::typeUnpicked(box, "KF-50");
    h.clear();
    d->findChild<QPushButton *>("BitBtn2")->click();
    EXPECT_EQ(box->currentText(), QString()) << "a name on file is picked, not taken";
    EXPECT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.value(0, u"repairmodalid").toLongLong(), model) << "the row keeps its model";
    EXPECT_EQ(rows.value(0, u"by_repairmodal").toString(), "KF-35");
    EXPECT_TRUE(d->isVisible());

    repairtest::typeUnpicked(box, "KF-72");
    h.clear();
    h.answers = {QMessageBox::Yes};
    d->findChild<QPushButton *>("BitBtn2")->click();
    EXPECT_EQ(h.texts(), QStringList{"该机器型号不存在，是否新增？"});
    const qint64 made = server->scalar("select repairmodalid from aa_repairmodal where name = 'KF-72'").toLongLong();
    ASSERT_NE(made, 0);
    EXPECT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.value(0, u"repairmodalid").toLongLong(), made);
    EXPECT_EQ(rows.value(0, u"by_repairmodal").toString(), "KF-72");
}

VENDREL_LIVE_BACKENDS(MachineRowEditorLive);

} // namespace
