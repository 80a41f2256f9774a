// SPDX-License-Identifier: GPL-3.0-or-later
// 安装登记 over a real server: a brand, category or model typed into its box and left
// without a pick, as the catalogues keep their names (blanks after a name do not
// count, blanks alone are no name); the customer kind after a contract is taken over,
// and its machines another clerk registered;
// and, fed picked rows, a contract's machine already in the grid under its serial
// number as the server keeps it.
#include "client/common/rowset.h"
#include "client/frames/pickers.h"
#include "client/main/formregistry.h"
#include "client/service/repair/machinerow.h"
#include "client/service/repair/takeover.h"
#include "client/testing/headless.h"
#include "client/testing/liveserver.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

using namespace vendrel;
using namespace vendrel::client;
using namespace vendrel::client::repair;
using vendrel::client::frames::PickerCombo;
using vendrel::client::testing::Headless;
using vendrel::client::testing::LiveServerTest;

// A contract's machine whose serial number a row of the grid holds as the server keeps
// numbers (without the blanks after it, in half width, letter case aside) is that
// machine: it is not added a second time; another number is.
TEST(InstallEntryTakeOver, AContractsMachineInTheGridUnderItsKeptSerialIsNotAddedAgain)
{
    RowSet grid;
    grid.setFields(machineRowFields(OrderKind::Installation));
    MachineData typed;
    typed.sn1 = QStringLiteral("HT-1 ");
    writeMachineRow(grid, grid.appendRow(), typed);
    typed.sn1 = QStringLiteral("ＨＴ-2");
    writeMachineRow(grid, grid.appendRow(), typed);
    RowSet contract;
    contract.setFields({{"draftcontractid", FieldType::Float, 0}, {"by_sn1", FieldType::String, 100}});
    for (const char *sn : {"ht-1", "HT-2 ", "HT-3"}) {
        const int r = contract.appendRow();
        contract.setValue(r, u"draftcontractid", 7);
        contract.setValue(r, u"by_sn1", QString::fromUtf8(sn));
    }
    EXPECT_EQ(appendContractMachines(grid, contract, 0), 1);
    ASSERT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(machineOfRow(grid, 2).sn1, "HT-3");
}

// A bill without a remark leaves 备注 as it stands: no separator is added with nothing
// after it, however many such bills are taken over.
TEST(InstallEntryTakeOver, ABillWithoutARemarkLeavesTheRemarkAsItStands)
{
    EXPECT_EQ(joinedRemark(QStringLiteral("加急"), QString()), "加急");
    EXPECT_EQ(joinedRemark(joinedRemark(QStringLiteral("加急"), QString()), QString()), "加急");
    EXPECT_EQ(joinedRemark(QString(), QString()), "");
    EXPECT_EQ(joinedRemark(QStringLiteral("加急"), QStringLiteral("周末送")), "加急、周末送");
}

namespace {

class InstallEntryLive : public LiveServerTest {
protected:
    void SetUp() override
    {
        LiveServerTest::SetUp();
        if (!server)
            return;
        PickerCombo::defaultSearchDelay() = 0;
        const FormFactory f = FormRegistry::find(QString(), QStringLiteral("TForm_IS_Reg"));
        ASSERT_TRUE(f);
        FormRequest r;
        r.formClass = QStringLiteral("TForm_IS_Reg");
        form.reset(f(r, nullptr));
        ASSERT_TRUE(form);
        form->show();
        h.clear();
    }
    void TearDown() override
    {
        form.reset();
        LiveServerTest::TearDown();
    }
    PickerCombo *box(const char *name) { return form->findChild<PickerCombo *>(QString::fromLatin1(name)); }
    // Types into a box as the user does, waits for its list, then leaves the box.
    void typeAndLeave(PickerCombo *b, const QString &t)
    {
        b->setFocus();
        b->lineEdit()->setText(t);
        emit b->lineEdit()->textEdited(t);
        ASSERT_TRUE(QTest::qWaitFor([&] { return b->frameVisible(); }, 10000));
        QApplication::processEvents();
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(b, &out);
    }
    qint64 count(const QString &sql) { return server->scalar(sql).toLongLong(); }

    Headless h;
    std::unique_ptr<QWidget> form;
};

} // namespace

// A name of the catalogue typed with blanks after it is that name: the box is emptied
// for the clerk to pick it, as for the name typed alone, with no question and no second
// row. Blanks alone are no name: nothing is asked or made. A new name followed by a
// blank is made without it.
TEST_P(InstallEntryLive, ANameLeftUnpickedCountsWithoutTheBlanksAfterIt)
{
    server->exec("insert into aa_brand (name, namecode) values ('海尔', 'HE')");
    server->exec("insert into aa_repairtype (name, namecode) values ('空调', 'KT')");
    server->exec("insert into aa_repairmodal (name, namecode) values ('KFR-35', 'KFR35')");
    const struct {
        const char *box, *table;
        QString typed;
    } kept[] = {
        {"BoxBrand", "aa_brand", QStringLiteral("海尔 ")},
        {"BoxBrand", "aa_brand", QStringLiteral("海尔\u3000")},
        {"BoxBrand", "aa_brand", QStringLiteral("   ")},
        {"BoxRepairtype", "aa_repairtype", QStringLiteral("空调  ")},
        {"BoxRepairtype", "aa_repairtype", QStringLiteral("\u3000")},
        {"BoxRepairmodal", "aa_repairmodal", QStringLiteral("KFR-35 ")},
        {"BoxRepairmodal", "aa_repairmodal", QStringLiteral(" ")},
    };
    for (const auto &c : kept) {
        SCOPED_TRACE(std::string(c.box) + " [" + c.typed.toStdString() + "]");
        const qint64 before = count(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(c.table)));
        h.clear();
        h.answers.push_back(QMessageBox::Yes);
        typeAndLeave(box(c.box), c.typed);
        EXPECT_TRUE(h.shown.isEmpty()) << h.last().toStdString();
        EXPECT_EQ(box(c.box)->currentText(), QString());
        EXPECT_EQ(box(c.box)->chosenId(), 0);
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(c.table))), before);
    }

    h.clear();
    h.answers.push_back(QMessageBox::Yes);
    typeAndLeave(box("BoxBrand"), QStringLiteral("美的 "));
    EXPECT_EQ(h.last(), "该机器品牌不存在，是否新增？");
    const qint64 made = box("BoxBrand")->chosenId();
    ASSERT_GT(made, 0);
    EXPECT_EQ(box("BoxBrand")->currentText(), "美的");
    EXPECT_EQ(server->scalar("select name from aa_brand where brandid = ?", {made}).toString(), "美的");
}

namespace {

// The contract picker answering one installation contract of the customer with one
// machine, for as long as the object lives.
class ContractPicked {
public:
    ContractPicked(Headless &h, qint64 contract, qint64 customer) : m_kept(FormRegistry::find(QString(), kClass))
    {
        FormRegistry::registerForm(kClass, [contract, customer](const FormRequest &, QWidget *owner) {
            auto *d = new QDialog(owner);
            auto *head = new RowSet(d);
            head->setObjectName("ClientDataSet1");
            head->setFields({{"draftcontractid", FieldType::Float, 0},
                             {"customerid", FieldType::Float, 0},
                             {"by_customer", FieldType::String, 100},
                             {"linkman", FieldType::String, 50}});
            const int r = head->appendRow();
            head->setValue(r, u"draftcontractid", contract);
            head->setValue(r, u"customerid", customer);
            head->setValue(r, u"by_customer", QStringLiteral("王五家电"));
            head->setValue(r, u"linkman", QStringLiteral("王五"));
            auto *rows = new RowSet(d);
            rows->setObjectName("ClientDataSet2");
            rows->setFields({{"draftcontractid", FieldType::Float, 0}, {"by_sn1", FieldType::String, 100}});
            const int m = rows->appendRow();
            rows->setValue(m, u"draftcontractid", contract);
            rows->setValue(m, u"by_sn1", QStringLiteral("HT-1"));
            return d;
        });
        h.drivers.push_back([](QDialog *d) {
            d->setProperty("RowPicked", true);
            return int(QDialog::Accepted);
        });
    }
    ~ContractPicked()
    {
        if (m_kept)
            FormRegistry::registerForm(kClass, m_kept);
        else
            FormRegistry::unregisterForm(kClass);
    }

private:
    inline static const QString kClass = QStringLiteral("TForm_OA_DraftContract_Select1");
    FormFactory m_kept;
};

} // namespace

// A contract taken over while 临时客户 is ticked brings its own customer: 正式客户 is
// ticked and the customer box can be used again, as after a sale bill taken over,
// rather than the contract's customer standing greyed under 临时客户.
TEST_P(InstallEntryLive, AContractTakenOverTicksTheKindOfItsCustomer)
{
    const qint64 customer = server->insert("insert into aa_company (tablecode, name, namecode, customer) values "
                                           "('C1', '王五家电', 'WWJD', 1)",
                                           {}, "companyid");
    form->findChild<QRadioButton *>("RadioButton2")->setChecked(true);
    ASSERT_FALSE(box("BoxCustomer")->isEnabled());
    ContractPicked picked(h, 77, customer);
    form->findChild<QAction *>("N4")->trigger();
    EXPECT_TRUE(form->findChild<QRadioButton *>("RadioButton1")->isChecked());
    EXPECT_FALSE(form->findChild<QRadioButton *>("RadioButton2")->isChecked());
    EXPECT_TRUE(box("BoxCustomer")->isEnabled());
    EXPECT_EQ(box("BoxCustomer")->chosenId(), customer);
    EXPECT_EQ(box("BoxCustomer")->currentText(), "王五家电");
    EXPECT_EQ(form->findChild<QLineEdit *>("Edit7")->text(), "王五");
    EXPECT_EQ(form->findChild<QTabWidget *>("PageControl1")->currentIndex(), 1);
    EXPECT_EQ(form->findChild<RowSet *>("ClientDataSet2")->rowCount(), 1);
}

// A clerk bound to his own orders takes over a contract whose machine another clerk
// has registered: the machine is not offered again, though his lists never show him
// that order; once the order is cancelled it is.
TEST_P(InstallEntryLive, AMachineAnotherClerkRegisteredIsNotTakenOverAgain)
{
    const qint64 customer = server->insert("insert into aa_company (tablecode, name, namecode, customer) values "
                                           "('C1', '王五家电', 'WWJD', 1)",
                                           {}, "companyid");
    const qint64 other =
        server->insert("insert into aa_staff (tablecode, name) values ('Y9', '另一文员')", {}, "staffid");
    const qint64 order = server->insert(
        "insert into is_install (billcode, billstate, customerid, billtype, billdate, opid, referbilltype, "
        "referbillid, sn1) values ('AZ-1', 0, ?, 1, '2026-12-17 09:00:00', ?, 5, 77, 'HT-1')",
        {customer, other}, "installid");
    loginOperator({"0900102", "0900103", "2700202"});
    RowSet *grid = form->findChild<RowSet *>("ClientDataSet2");
    {
        ContractPicked picked(h, 77, customer);
        form->findChild<QAction *>("N4")->trigger();
    }
    EXPECT_EQ(grid->rowCount(), 0);

    server->exec("update is_install set billstate = 20 where installid = ?", {order});
    ContractPicked picked(h, 77, customer);
    form->findChild<QAction *>("N4")->trigger();
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->value(0, u"sn1").toString(), "HT-1");
}

VENDREL_LIVE_BACKENDS(InstallEntryLive);
