// SPDX-License-Identifier: GPL-3.0-or-later
// 安装登记 and the installation order editor: the installation differences of the
// shared registration (lists, checks of the standard page and of the batch rows), the
// take-overs of sale, delivery and contract machines fed picked rows, the editor's SET
// list; over a real server the standard save, a batch that is refused at its third
// row and then saved in one call with two drawn serial numbers, the open-order
// question by state, the copies of a machine, the call import, a machine picked by its
// serial number, and the editor's save and write-back and its settlement parties.
#include "client/common/clientcontext.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/framecore.h"
#include "client/frames/pickers.h"
#include "client/main/formregistry.h"
#include "client/main/sessionsettings.h"
#include "client/service/repair/editbill.h"
#include "client/service/repair/editrules.h"
#include "client/service/repair/machinerow.h"
#include "client/service/repair/registration.h"
#include "client/service/repair/takeover.h"
#include "client/testing/headless.h"
#include "client/testing/liveserver.h"
#include "client/testing/scriptedcalls.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

using namespace vendrel;
using namespace vendrel::client;
using namespace vendrel::client::repair;
using vendrel::client::frames::PickerCombo;
using vendrel::client::testing::Headless;
using vendrel::client::testing::LiveServerTest;

namespace {

RegistrationHeader installHeader()
{
    RegistrationHeader h;
    h.kind = OrderKind::Installation;
    // The header has one field for the mode, and the order kind decides the column it goes to: for
    // an installation the list below names it installmodeid.
    h.repairModeId = 4;
    // Hour, minute and second have one digit, so the expected '2026-03-04 09:05:07' also shows the
    // leading zeros.
    h.billDate = QDateTime(QDate(2026, 3, 4), QTime(9, 5, 7));
    h.customerId = 12;
    h.billType = 1;
    return h;
}

// Makes r a row set of the named fields (texts unless the name says id, qty or flag).
void shape(RowSet &r, const QStringList &fields)
{
    QVector<FieldDesc> d;
    for (const QString &f : fields) {
        // The type follows from the end of the name: customerid and outinqty become numbers,
        // buydate a text. by_balance matches none of the endings and is a text too, from which
        // pickedHeader() still has to read 12.5.
        const bool number = f.endsWith(QLatin1String("id")) || f.endsWith(QLatin1String("qty")) ||
                            f == QLatin1String("by_selectflag") || f == QLatin1String("referbilltype");
        d << FieldDesc{f, number ? FieldType::Float : FieldType::String, number ? 0 : 100};
    }
    // Callers shape a set first and add rows after it, since add() sets values by field name.
    r.setFields(d);
}

void add(RowSet &r, const QVariantMap &values)
{
    // A field that the map leaves out keeps what appendRow() put there. Tests use this to leave a
    // machine without a serial or a brand.
    const int row = r.appendRow();
    for (auto it = values.begin(); it != values.end(); ++it)
        r.setValue(row, it.key(), it.value());
}

// The customer-and-machine picker answering one machine of its machine page, for
// as long as the object lives.
class MachinePicked {
public:
    // Keeps the factory that was registered under this class name, or an empty one, for the
    // destructor. The registry is shared by the whole process, not owned by a test.
    MachinePicked(Headless &h, qint64 customer, qint64 brand) : m_kept(FormRegistry::find(QString(), kClass))
    {
        // The ids are captured by value because the factory runs later, when a form opens the
        // picker, and the constructor's arguments are gone by then.
        FormRegistry::registerForm(kClass, [customer, brand](const FormRequest &, QWidget *owner) {
            auto *d = new QDialog(owner);
            auto *found = new RowSet(d);
            // The form under test finds the picked machine through this object name, so the name
            // is part of what the two agree on.
            found->setObjectName("ClientDataSet3");
            shape(*found, {"customerid", "by_customer", "by_brandid", "by_brand", "sn1"});
            add(*found, {{"customerid", customer},
                         {"by_customer", "王五家电"},
                         {"by_brandid", brand},
                         {"by_brand", "海尔"},
                         {"sn1", "M-1"}});
            return d;
        });
        // Runs when the dialog is executed and takes the place of the user. The property has to be
        // set before the dialog is accepted, as the caller reads it afterwards.
        h.drivers.push_back([](QDialog *d) {
            d->setProperty("pickResult", 3);
            return int(QDialog::Accepted);
        });
    }
    // Puts the registry back as it was. Without this, later tests in the process would open the
    // picker built here, with the ids of this test.
    ~MachinePicked()
    {
        if (m_kept)
            FormRegistry::registerForm(kClass, m_kept);
        else
            FormRegistry::unregisterForm(kClass);
    }

private:
    inline static const QString kClass = QStringLiteral("TForm_AA_CustomerItem_Select2");
    FormFactory m_kept;
};

bool holdsFocus(QWidget *form, QComboBox *box)
{
    // An editable combo box can leave the focus to the line edit inside it, so either one counts.
    // The form's own focusWidget() is asked because it remembers the focus child even when the
    // window is not the active one.
    return form->focusWidget() == box || form->focusWidget() == box->lineEdit();
}

} // namespace

TEST(InstallRegistrationLists, TheKindNamesItsModeAndInstallContent)
{
    MachineData m;
    m.installContent = QStringLiteral("挂墙");
    m.timeLimit = 3.5;
    m.needVisit = true;
    m.referBillType = 1;
    m.referBillId = 77;
    // The last argument chooses the page: false for the standard page with its one machine, true
    // for the batch. The same machine goes through both, so the differences below come from the
    // page alone.
    const CreateRequest standard = createRequest(installHeader(), {m}, false);
    EXPECT_EQ(standard.master, (QVariantList{"0", "1", "0", ""}));
    // The bill reference set on the machine is not in this list. Only the batch form appends
    // referbilltype and referbillid.
    EXPECT_EQ(standard.columns[0], "installmodeid,billdate,customerid,billtype,installcontent,timelimit,needvisit");
    EXPECT_EQ(standard.values[0], "4,'2026-03-04 09:05:07',12,1,'挂墙',3.5,1");
    const CreateRequest batch = createRequest(installHeader(), {m}, true);
    EXPECT_TRUE(batch.columns[0].toString().endsWith("needvisit,referbilltype,referbillid"));
    // A ticked visit is written as -1 in a batch row but as 1 on the standard page. Code that
    // reads the flag back should test for not 0.
    EXPECT_TRUE(batch.values[0].toString().endsWith(",-1,1,77"));
}

TEST(InstallRegistrationChecks, StandardPageAndBatchRowsKeepTheSameLimits)
{
    // The two messages are kept apart because the pages differ in one rule: a missing brand stops
    // the standard page and passes in a batch row. The length limits are the same.
    struct Case {
        const char *what;
        std::function<void(MachineData &)> set;
        const char *standard, *row; // empty: passes
        const char *focus;
    };
    // Limits are counted in bytes of the code page. The character 0x88C5 takes two, so 250 of them
    // make exactly 500 and pass, and one Latin letter more makes 501 and is refused.
    const Case cases[] = {
        {"all well", [](MachineData &) {}, "", "", ""},
        {"no brand", [](MachineData &m) { m.brandId = 0; }, "机器品牌不能为空，请重新选择！", "", "BoxBrand"},
        {"serial of 60 bytes", [](MachineData &m) { m.sn1 = QString(60, 'S'); }, "", "", ""},
        {"serial of 101 bytes", [](MachineData &m) { m.sn1 = QString(101, 'S'); }, "序列号1太长！", "序列号1太长！",
         "Edit4"},
        {"install content of 500 bytes", [](MachineData &m) { m.installContent = QString(250, QChar(0x88C5)); }, "", "",
         ""},
        {"install content of 501 bytes", [](MachineData &m) { m.installContent = QString(250, QChar(0x88C5)) + "x"; },
         "安装内容太长！", "安装内容太长！", "ComboBox1"},
        {"attachment of 101 bytes", [](MachineData &m) { m.affix = QString(101, 'x'); }, "附件内容太长！",
         "附件内容太长！", "BoxAffix"},
        {"shop number of 51 bytes", [](MachineData &m) { m.shopNo = QString(51, '1'); }, "商场单号太长！",
         "商场单号太长！", "Edit5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MachineData m;
        // A brand is set first so that a refusal comes from the field the case changes. The case
        // without a brand takes it away again.
        m.brandId = 5;
        c.set(m);
        QString focus;
        const QString standard = checkStandardMachine(m, &focus, OrderKind::Installation);
        EXPECT_EQ(standard, QString::fromUtf8(c.standard));
        // The control to focus has a meaning only with a refusal, so a passing case does not look
        // at it.
        if (!standard.isEmpty())
            EXPECT_EQ(focus, QString::fromLatin1(c.focus));
        EXPECT_EQ(checkInstallBatchRow(m, &focus), QString::fromUtf8(c.row));
    }
    // The machine editor's own words.
    MachineData m;
    m.brandId = 5;
    m.shopNo = QString(51, '1');
    QString focus;
    EXPECT_EQ(checkMachineRow(m, &focus, OrderKind::Installation), "商场单号太长！");
    m.shopNo.clear();
    m.installContent = QString(501, 'x');
    EXPECT_EQ(checkMachineRow(m, &focus, OrderKind::Installation), "安装内容太长！");
    // The editor holds a row's install content to 100 bytes.
    m.installContent = QString(50, QChar(0x88C5));
    // Fifty two-byte characters are exactly 100 bytes and pass; the letter added next makes 101.
    // The same text would pass on both registration pages, whose limit is 500.
    EXPECT_EQ(checkMachineRow(m, &focus, OrderKind::Installation), "");
    m.installContent += QLatin1Char('x');
    // Emptied so that the control name checked below must come from this call and not from the
    // refusal of the 501 letters above.
    focus.clear();
    EXPECT_EQ(checkMachineRow(m, &focus, OrderKind::Installation), "安装内容太长！");
    EXPECT_EQ(focus, "ComboBox1");
}

TEST(InstallTakeOver, AContractTakenTwiceAddsItsMachinesOnce)
{
    RowSet grid;
    grid.setFields(machineRowFields(OrderKind::Installation));
    RowSet contract;
    // by_brand2 carries the brand's name here, and the grid row has to receive it as its brand.
    shape(contract, {"draftcontractid", "by_sn1", "by_sn2", "by_brand2", "by_brandid", "affix", "buydate"});
    add(contract, {{"draftcontractid", 7},
                   {"by_sn1", "AB-1"},
                   {"by_brand2", "海尔"},
                   {"by_brandid", 3},
                   {"buydate", "2026-01-02"}});
    // A machine without a serial is still a machine of the contract. Having nothing to be
    // recognised by, it can be held back on a second take-over only by counting.
    add(contract, {{"draftcontractid", 7}, {"by_sn1", ""}, {"affix", "支架"}});
    // The 4 is the time limit that each new row receives. The rows refer to the contract as bill
    // type 5 with the draftcontractid as the id.
    EXPECT_EQ(appendContractMachines(grid, contract, 4), 2);
    const MachineData first = machineOfRow(grid, 0);
    EXPECT_EQ(first.referBillType, 5);
    EXPECT_EQ(first.referBillId, 7);
    EXPECT_TRUE(first.needVisit);
    EXPECT_EQ(first.timeLimit, 4);
    EXPECT_EQ(first.performancePoint, 0);
    EXPECT_EQ(first.brand, "海尔");
    EXPECT_EQ(first.buyDate, QDate(2026, 1, 2));
    EXPECT_TRUE(first.installContent.isEmpty());
    EXPECT_TRUE(first.shopNo.isEmpty());
    // Again, the serial in another letter case: nothing new.
    contract.setValue(0, u"by_sn1", "ab-1");
    EXPECT_EQ(appendContractMachines(grid, contract, 4), 0);
    EXPECT_EQ(grid.rowCount(), 2);
}

// An installation contract registered before: the machines its live orders carry are
// not offered again, nor more machines than it has left; a failed read leaves them all.
TEST(InstallTakeOver, AContractsRegisteredMachinesAreNotTakenAgain)
{
    RowSet contract;
    shape(contract, {"draftcontractid", "by_sn1"});
    for (const char *sn : {"AB-1", "AB-2", ""})
        add(contract, {{"draftcontractid", 7}, {"by_sn1", sn}});
    // Both the serials and the number count. The contract has three machines: with ab-1 and one
    // without a serial registered, one is left, AB-2. In the case "every machine" AB-1 is not
    // among the live serials, but three live orders use up all three, so nothing is offered.
    const struct {
        const char *what;
        QStringList liveSerials; // of the contract's live orders; null: the read fails
        bool readFails;
        QStringList added;
    } cases[] = {
        {"nothing registered", {}, false, {"AB-1", "AB-2", ""}},
        {"one machine registered", {" ab-1 "}, false, {"AB-2", ""}},
        {"a machine and one without a serial", {"ab-1", ""}, false, {"AB-2"}},
        {"every machine", {"AB-2", "", "x"}, false, {}},
        {"the read fails", {}, true, {"AB-1", "AB-2", ""}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QStringList asked;
        TakeOverReads reads;
        // Takes the place of the server's read of live orders and notes what was asked. It returns
        // false for the failing case, which must be told apart from a read that found nothing.
        reads.registered = [&](int type, qint64 row, RowSet &out) {
            asked << QStringLiteral("%1:%2").arg(type).arg(row);
            shape(out, {"sn1"});
            for (const QString &sn : c.liveSerials)
                add(out, {{"sn1", sn}});
            return !c.readFails;
        };
        RowSet grid;
        grid.setFields(machineRowFields(OrderKind::Installation));
        // The function returns the number of rows it added, which has to agree with the serials
        // read back from the grid.
        EXPECT_EQ(appendContractMachines(grid, contract, 4, &reads), c.added.size());
        QStringList serials;
        for (int r = 0; r < grid.rowCount(); ++r)
            serials << machineOfRow(grid, r).sn1;
        EXPECT_EQ(serials, c.added);
        // The three rows belong to one contract, so one read is enough. A fatal assertion, because
        // first() on an empty list is not allowed.
        ASSERT_EQ(asked.size(), 1);
        // Type 5 and contract 7, the same pair that the new grid rows carry as their reference.
        EXPECT_EQ(asked.first(), "5:7");
        // Taken again in the same registration: nothing more.
        EXPECT_EQ(appendContractMachines(grid, contract, 4, &reads), 0);
    }
}

TEST(InstallTakeOver, BillRowsAddTheirRecordedMachinesElseTheirOpenQuantity)
{
    RowSet grid;
    grid.setFields(machineRowFields(OrderKind::Installation));
    RowSet bill;
    shape(bill, {"saledetailid", "by_selectflag", "remark", "by_goodsmodal", "qty", "outinqty"});
    // The four rows take different ways: row 1 has recorded machines, row 2 has none and goes by
    // quantity, row 3 is not ticked, and row 4 is ticked but has neither recorded machines nor
    // machine goods.
    add(bill, {{"saledetailid", 1}, {"by_selectflag", 1}, {"remark", "挂墙"}, {"qty", 3}, {"outinqty", 3}});
    add(bill, {{"saledetailid", 2}, {"by_selectflag", 1}, {"by_goodsmodal", "KFR-35"}, {"qty", 3}, {"outinqty", 2}});
    add(bill, {{"saledetailid", 3}, {"by_selectflag", 0}, {"qty", 5}, {"outinqty", 5}});
    add(bill, {{"saledetailid", 4}, {"by_selectflag", 1}, {"qty", 2}, {"outinqty", 2}}); // no machine
    QStringList asked;
    int modelsMade = 0;
    QString registeredSn; // the serial of a live order of sale row 1
    TakeOverReads reads;
    // Answers by query number and the end of the condition. Query 74 gives the machines recorded
    // for a bill row, query 150 the machine data of its goods.
    reads.query = [&](int query, const QString &condition, RowSet &out) {
        asked << QString::number(query) + condition;
        if (query == 74 && condition.endsWith(QLatin1String("referbillid=1"))) {
            shape(out, {"sn1", "by_brand", "by_brandid", "referbilltype", "referbillid", "buydate"});
            add(out, {{"sn1", "D-1"},
                      {"by_brand", "格力"},
                      {"by_brandid", 9},
                      {"referbilltype", 1},
                      {"referbillid", 1},
                      {"buydate", "2026-02-01"}});
            // Carries a serial and its reference but no brand, so a recorded machine is taken over
            // even when its data has gaps.
            add(out, {{"sn1", "D-2"}, {"referbilltype", 1}, {"referbillid", 1}});
            return true;
        }
        if (query == 150 && condition.endsWith(QLatin1String("saledetailid=2"))) {
            shape(out, {"by_brand", "by_brandid", "repairmodalid", "by_repairmodal", "by_registeredqty"});
            // The model id 0 says that no model of this goods exists yet, which makes the
            // take-over call makeModel. One unit is registered already and comes off the quantity.
            add(out, {{"by_brand", "格力"}, {"by_brandid", 9}, {"repairmodalid", 0}, {"by_registeredqty", 1}});
            return true;
        }
        // An empty set with true means read and nothing found, with false a failed read. A query
        // number the test does not know is therefore a failure, not an empty answer.
        out.setFields({});
        return query == 74 || query == 150;
    };
    // registeredSn is captured by reference, so setting it further down changes what the next
    // take-over reads, without building the reads anew.
    reads.registered = [&](int type, qint64 row, RowSet &out) {
        shape(out, {"sn1"});
        if (type == 1 && row == 1)
            add(out, {{"sn1", registeredSn}});
        return true;
    };
    // Answers 55 only for the name and the brand that row 2 should pass on. With any other pair
    // the model id in the grid would stay 0 and fail the check below.
    reads.makeModel = [&](const QString &name, qint64 brandId) -> qint64 {
        ++modelsMade;
        return name == QLatin1String("KFR-35") && brandId == 9 ? 55 : 0;
    };
    // Row 1: its two recorded machines, not three. Row 2: qty 3 less 1 registered.
    EXPECT_EQ(appendBillMachines(grid, bill, saleSource(), true, 2, reads), 4);
    EXPECT_TRUE(asked.contains("74 a.referbilltype=1 and a.referbillid=1"));
    EXPECT_TRUE(asked.contains("150 c.goodsflag=1 and b.saledetailid=2"));
    ASSERT_EQ(grid.rowCount(), 4);
    const MachineData device = machineOfRow(grid, 0);
    EXPECT_EQ(device.sn1, "D-1");
    EXPECT_EQ(device.brandId, 9);
    // The install content comes from the remark of the bill row, as the recorded machine has none
    // of its own.
    EXPECT_EQ(device.installContent, "挂墙");
    EXPECT_EQ(device.referBillId, 1);
    EXPECT_EQ(device.buyDate, QDate(2026, 2, 1));
    // The rows made from the quantity follow the recorded machines. They differ from those in
    // having no serial, and each of them carries the model made for the bill row.
    for (int r = 2; r < 4; ++r) {
        const MachineData q = machineOfRow(grid, r);
        EXPECT_TRUE(q.sn1.isEmpty());
        EXPECT_EQ(q.repairModalId, 55);
        EXPECT_EQ(q.repairModal, "KFR-35");
        EXPECT_EQ(q.referBillType, 1);
        EXPECT_EQ(q.referBillId, 2);
        EXPECT_EQ(q.timeLimit, 2);
        EXPECT_TRUE(q.needVisit);
    }
    EXPECT_EQ(modelsMade, 1) << "one model per bill row";
    // The same bill again adds nothing: its machines and its open quantity are in the grid.
    EXPECT_EQ(appendBillMachines(grid, bill, saleSource(), true, 2, reads), 0);
    // Without installrefersale a sale row allows what left the store: outinqty 2 less 1.
    RowSet other;
    other.setFields(machineRowFields(OrderKind::Installation));
    // Row 1 still brings its two recorded machines, and row 2 now 2 - 1 = 1 unit, so three rows
    // are added to the empty grid.
    EXPECT_EQ(appendBillMachines(other, bill, saleSource(), false, 2, reads), 3);
    // A recorded machine that a live order of its row carries is registered already.
    registeredSn = QStringLiteral(" d-2 ");
    RowSet again;
    again.setFields(machineRowFields(OrderKind::Installation));
    // D-2 is recognised in spite of its blanks and small letter and is left out. D-1 and the two
    // units of row 2 remain, so the second grid row is already one without a serial.
    EXPECT_EQ(appendBillMachines(again, bill, saleSource(), true, 2, reads), 3);
    EXPECT_EQ(machineOfRow(again, 0).sn1, "D-1");
    EXPECT_TRUE(machineOfRow(again, 1).sn1.isEmpty());
}

// Two clerks take over bills of the same new goods model at once: the model is made
// by the first (the server keeps model names unique), and the second's rows, whose
// insert is refused, take the model the row's machine data names once read again.
TEST(InstallTakeOver, AModelAnotherClerkMadeMeanwhileIsTheRowsModel)
{
    RowSet bill;
    shape(bill, {"saledetailid", "by_selectflag", "by_goodsmodal", "qty"});
    add(bill, {{"saledetailid", 2}, {"by_selectflag", 1}, {"by_goodsmodal", "KFR-35"}, {"qty", 2}});
    // Runs the refused insert with both outcomes: the model turns up on the second read, or it is
    // still missing.
    for (const bool madeMeanwhile : {true, false}) {
        SCOPED_TRACE(madeMeanwhile);
        int machineReads = 0;
        TakeOverReads reads;
        reads.query = [&](int query, const QString &, RowSet &out) {
            if (query != 150) {
                out.setFields({});
                return query == 74;
            }
            ++machineReads;
            // The first read must not show the model yet, or the insert would never be tried. From
            // the second read on it is there, as if the other clerk had saved in between.
            const bool made = madeMeanwhile && machineReads > 1;
            shape(out, {"by_brand", "by_brandid", "repairmodalid", "by_repairmodal", "by_registeredqty"});
            add(out, {{"by_brandid", 9},
                      {"repairmodalid", made ? 77 : 0},
                      {"by_repairmodal", made ? QVariant("KFR-35") : QVariant()},
                      {"by_registeredqty", 0}});
            return true;
        };
        reads.makeModel = [](const QString &, qint64) -> qint64 { return 0; }; // 【型号】已存在
        RowSet grid;
        grid.setFields(machineRowFields(OrderKind::Installation));
        // Both units are added in either case. A model that cannot be had leaves the rows without
        // one and does not drop the machines.
        EXPECT_EQ(appendBillMachines(grid, bill, saleSource(), true, 2, reads), 2);
        EXPECT_EQ(machineReads, 2) << "read once more after the refused insert";
        for (int r = 0; r < grid.rowCount(); ++r) {
            // Id and name go together: either 77 with the name of the model, or 0 with an empty
            // name.
            EXPECT_EQ(machineOfRow(grid, r).repairModalId, madeMeanwhile ? 77 : 0);
            EXPECT_EQ(machineOfRow(grid, r).repairModal, madeMeanwhile ? QStringLiteral("KFR-35") : QString());
        }
    }
}

TEST(InstallTakeOver, ThePickedBillsHeaderAndRemark)
{
    RowSet bill;
    shape(bill, {"customerid", "by_customer", "by_balance", "linkman", "phone", "adr", "remark"});
    add(bill, {{"customerid", 1},
               {"by_customer", "临时客户"},
               {"by_balance", 12.5},
               {"linkman", "李四"},
               {"phone", "139"},
               {"adr", "北街1号"},
               {"remark", "周末送"}});
    // The name of the balance column comes from the source's description, so the same function can
    // read bills of different kinds.
    const PickedHeader h = pickedHeader(bill, saleSource().balanceField);
    EXPECT_EQ(h.customerId, 1);
    EXPECT_EQ(h.customer, "临时客户");
    EXPECT_EQ(h.balance, 12.5);
    EXPECT_EQ(h.linkman, "李四");
    // The separator is put in only when there is a remark to join to, so an empty one does not
    // leave a leading mark.
    EXPECT_EQ(joinedRemark(QString(), h.remark), "周末送");
    EXPECT_EQ(joinedRemark("加急", h.remark), "加急、周末送");
}

TEST(InstallEditRules, TheSetListNamesOnlyChangedColumnsOfTheInstallationOrder)
{
    Values loaded;
    // The base order is all empty cells, passed through loadedValue() as a form would get them.
    // The four values set afterwards are those that the cases clear or change, plus the customer
    // that the check at the end needs.
    for (const ChangeColumn &c : changeColumns(OrderKind::Installation))
        loaded.insert(c.column, loadedValue(c, QVariant()));
    loaded["customerid"] = 12;
    loaded["providerid"] = 30;
    loaded["ordertime"] = QStringLiteral("2026-03-05 14:00:00");
    loaded["timelimit"] = 3.0;
    // The count pins the column list. A column added to or taken from the installation order has
    // to be matched here on purpose.
    EXPECT_EQ(changeColumns(OrderKind::Installation).size(), 33);
    struct Case {
        const char *what;
        std::function<void(Values &)> change;
        const char *set;
    };
    const Case cases[] = {
        {"nothing", [](Values &) {}, ""},
        {"the appointment alone", [](Values &v) { v["ordertime"] = QStringLiteral("2026-03-06 08:30:00"); },
         "ordertime='2026-03-06 08:30:00'"},
        {"the appointment cleared", [](Values &v) { v["ordertime"] = QString(); }, "ordertime=null"},
        {"保内厂商 emptied", [](Values &v) { v["providerid"] = 0; }, "providerid=null"},
        {"install content", [](Values &v) { v["installcontent"] = QStringLiteral("吊顶"); }, "installcontent='吊顶'"},
        {"time limit as a number", [](Values &v) { v["timelimit"] = 3.5; }, "timelimit=3.5"},
        {"mode and visit",
         [](Values &v) {
             // The loaded mode is empty and the loaded flag false, so both are changes. The list
             // names the mode before the visit.
             v["installmodeid"] = 4;
             v["needvisit"] = true;
         },
         "installmodeid=4,needvisit=1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Values now = loaded;
        c.change(now);
        EXPECT_EQ(changeList(loaded, now, OrderKind::Installation), QString::fromUtf8(c.set));
    }
    Values now = loaded;
    // Brand and registration time are empty in the base order, and their checks come before that
    // of the install content. They are filled so that the long text is what gets refused.
    now["brandid"] = 5;
    now["billdate"] = QStringLiteral("2026-03-04 09:00:00");
    now["installcontent"] = QString(501, 'x');
    EXPECT_EQ(checkEditedOrder(now, OrderKind::Installation)->message, "安装内容太长！");
    EXPECT_EQ(checkEditedOrder(now, OrderKind::Installation)->control, "ComboBox1");
}

TEST(InstallMachineEditor, SaveAndAddInEditModeAppendsWithTheInstallFields)
{
    Headless h;
    RowSet rows;
    rows.setFields(machineRowFields(OrderKind::Installation));
    MachineData first;
    first.brandId = 4;
    first.brand = QStringLiteral("海尔");
    first.sn1 = QStringLiteral("SN-1");
    first.installContent = QStringLiteral("挂墙");
    first.referBillType = 1;
    first.referBillId = 8;
    writeMachineRow(rows, rows.appendRow(), first);
    // The editor works on the current row of the set it is given, so the row to edit has to be
    // made current before the form is created.
    rows.setCurrentRow(0);
    // The setting is shared by the process and is read when the editor starts a new machine. It
    // differs from the row's own time limit, so the 6 seen below can only come from here.
    sessionSettings().installtimelimit = 6;
    const FormFactory f = FormRegistry::find(QString(), QStringLiteral("TForm_IS_Devicedetail_Edit1"));
    ASSERT_TRUE(f);
    FormRequest r;
    // The row set is handed over as an object pointer, and the editor writes into it directly. It
    // is declared before the form and so outlives it.
    r.args = {{QStringLiteral("listRows"), QVariant::fromValue<QObject *>(&rows)},
              {QStringLiteral("EditMode"), 1},
              {QStringLiteral("DefaultNeedVisit"), true}};
    std::unique_ptr<QWidget> d(f(r, nullptr));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->findChild<QComboBox *>("ComboBox1")->currentText(), "挂墙");
    // The installation editor does not have these repair controls at all, so shared code must
    // expect a null pointer when it looks for them.
    EXPECT_EQ(d->findChild<QCheckBox *>("CheckBox1"), nullptr);
    EXPECT_EQ(d->findChild<QCheckBox *>("CheckBox3"), nullptr);
    EXPECT_EQ(d->findChild<QComboBox *>("BoxTrouble"), nullptr);

    // 保存新增 while editing a row appends a new one; the edited row stays as it was.
    d->findChild<QLineEdit *>("Edit4")->setText("SN-2");
    d->findChild<QComboBox *>("ComboBox1")->setEditText("吊顶");
    d->findChild<QPushButton *>("BitBtn1")->click();
    ASSERT_EQ(rows.rowCount(), 2);
    // Both rows are read back, since the button could as well have overwritten the row being
    // edited.
    const MachineData kept = machineOfRow(rows, 0), added = machineOfRow(rows, 1);
    EXPECT_EQ(kept.sn1, "SN-1");
    EXPECT_EQ(added.sn1, "SN-2");
    EXPECT_EQ(added.installContent, "吊顶");
    EXPECT_EQ(added.brandId, 4);
    EXPECT_EQ(added.referBillId, 0) << "a new row quotes no bill";
    EXPECT_TRUE(rows.value(1, u"buydate").isNull()) << "a blank date is NULL";
    // The fields start over as for a new machine: the setting's time limit and the
    // caller's 需回访标志.
    EXPECT_EQ(d->findChild<QLineEdit *>("Edit12")->text(), "6");
    EXPECT_TRUE(d->findChild<QCheckBox *>("CheckBox2")->isChecked());
    EXPECT_EQ(d->findChild<QComboBox *>("ComboBox1")->currentText(), "");
    // Back to 0, so that later tests in this process do not start with the limit of this one.
    sessionSettings().installtimelimit = 0;
}

// ---------------------------------------------------------------- over a real server

namespace {

class InstallRegistrationLive : public LiveServerTest {
protected:
    void SetUp() override
    {
        LiveServerTest::SetUp();
        // Without a server there is nothing to insert into, and the form is not created.
        if (!server)
            return;
        customer = server->insert("insert into aa_company (tablecode, name, namecode, customer) values ('C1', "
                                  "'王五家电', 'WWJD', 1)",
                                  {}, "companyid");
        brand = server->insert("insert into aa_brand (name, namecode) values ('海尔', 'HE')", {}, "brandid");
        // The mode is the default one and asks for a visit, and the time limit of 3 is set next.
        // Both come before the form is created, because a new bill takes its first values from
        // them.
        server->exec("insert into aa_installmode (name, namecode, visit, defaultflag) values ('上门', 'SM', 1, 1)");
        sessionSettings().installtimelimit = 3;
        const FormFactory f = FormRegistry::find(QString(), QStringLiteral("TForm_IS_Reg"));
        ASSERT_TRUE(f);
        FormRequest r;
        r.formClass = QStringLiteral("TForm_IS_Reg");
        form.reset(f(r, nullptr));
        ASSERT_TRUE(form);
        form->show();
        // Drops the messages of opening, so that h.last() in a test speaks of what the test did.
        h.clear();
    }
    void TearDown() override
    {
        // The form goes first, while the connection it works with is still there. The base then
        // takes the server down.
        form.reset();
        LiveServerTest::TearDown();
    }
    // Answers null for a name the form does not have, which some tests use to show that a repair
    // control is absent.
    template <typename T> T *child(const char *name) { return form->findChild<T *>(QString::fromLatin1(name)); }
    // Sets id and text directly, without opening the list. The save then sees a chosen company and
    // not a typed name.
    void hold(const char *box, qint64 id, const QString &text) { child<PickerCombo>(box)->setChosen(id, text); }
    // The least that the standard page accepts: customer, brand and a serial. The other fields
    // keep the values a new bill starts with.
    void fillStandard(const QString &sn1)
    {
        hold("BoxCustomer", customer, "王五家电");
        hold("BoxBrand", brand, "海尔");
        child<QLineEdit>("Edit4")->setText(sn1);
    }
    void save() { child<QPushButton>("BitBtn1")->click(); }
    qint64 orders() { return server->scalar("select count(*) from is_install").toLongLong(); }
    RowSet *rows() { return child<RowSet>("ClientDataSet2"); }
    // Writes straight into the grid's row set and so goes round the checks of the machine editor.
    // This is how a row beyond a limit can get into a batch.
    void addRow(const MachineData &m) { writeMachineRow(*rows(), rows()->appendRow(), m); }

    Headless h;
    std::unique_ptr<QWidget> form;
    qint64 customer = 0, brand = 0;
};

} // namespace

TEST_P(InstallRegistrationLive, ANewBillStartsInWarrantyWithTheDefaultMode)
{
    EXPECT_EQ(form->windowTitle(), "安装登记");
    EXPECT_EQ(child<QComboBox>("BoxBillType")->currentText(), "保内");
    EXPECT_EQ(child<QComboBox>("BoxBillType")->count(), 3);
    EXPECT_EQ(child<PickerCombo>("BoxInstallmode")->currentText(), "上门");
    EXPECT_TRUE(child<QCheckBox>("CheckBox2")->isChecked()) << "the mode's visit";
    // The time limit set before the form was opened, not a value of the mode.
    EXPECT_EQ(child<QLineEdit>("Edit12")->text(), "3");
    EXPECT_EQ(child<QCheckBox>("CheckBox1"), nullptr);
    EXPECT_EQ(child<QComboBox>("BoxTrouble"), nullptr);
    EXPECT_NE(child<QComboBox>("ComboBox1"), nullptr);
    EXPECT_EQ(rows()->rowCount(), 0);
}

TEST_P(InstallRegistrationLive, StandardSaveMakesOneInstallationOrder)
{
    fillStandard("SN-1");
    child<QComboBox>("ComboBox1")->setEditText("挂墙安装");
    child<QLineEdit>("Edit12")->setText("3.5");
    save();
    EXPECT_EQ(h.last(), "保存成功！");
    // The checks below go by the position of the column in this select, so the two have to change
    // together.
    const RowPacket r = server->account().query("select customerid, brandid, sn1, installcontent, timelimit, "
                                                "needvisit, billtype, installmodeid from is_install");
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.rows[0][0].toLongLong(), customer);
    EXPECT_EQ(r.rows[0][1].toLongLong(), brand);
    EXPECT_EQ(r.rows[0][2].toString(), "SN-1");
    EXPECT_EQ(r.rows[0][3].toString(), "挂墙安装");
    EXPECT_DOUBLE_EQ(r.rows[0][4].toDouble(), 3.5);
    // Neither the visit nor the bill type was entered. They are the default mode's visit and the
    // 保内 that a new bill starts with.
    EXPECT_EQ(r.rows[0][5].toInt(), 1);
    EXPECT_EQ(r.rows[0][6].toInt(), 1);
    EXPECT_GT(r.rows[0][7].toLongLong(), 0);
    EXPECT_EQ(child<PickerCombo>("BoxCustomer")->chosenId(), 0) << "a new bill after the save";
    EXPECT_EQ(child<QComboBox>("ComboBox1")->currentText(), "");
}

TEST_P(InstallRegistrationLive, ABatchRowBeyondALimitStopsOnItThenOneCallSavesAll)
{
    // With this setting, the save gives a serial number to each machine that has none. Rows one
    // and three of the batch depend on it.
    server->exec("update xt_accountset set notnullsn = 1");
    child<QTabWidget>("PageControl1")->setCurrentIndex(1);
    hold("BoxCustomer", customer, "王五家电");
    MachineData m; // no brand: optional on the batch page
    m.needVisit = true;
    addRow(m);
    // Sixty bytes are within the limit of 100. The serial has to arrive uncut, which is checked
    // after the save.
    m.sn1 = QString(60, 'S');
    addRow(m);
    m.sn1.clear();
    // One byte over the attachment's 100, in the last row, so the two good rows before it have
    // already been checked when the refusal comes.
    m.affix = QString(101, 'x');
    addRow(m);
    save();
    EXPECT_EQ(h.last(), "附件内容太长！");
    // The grid stands on the refused row, counted from 0. No order may exist yet, since a batch is
    // saved as a whole or not at all.
    EXPECT_EQ(rows()->currentRow(), 2);
    EXPECT_EQ(orders(), 0);

    rows()->setValue(2, u"affix", QStringLiteral("支架"));
    save();
    EXPECT_EQ(h.last(), "保存成功！");
    const RowPacket r = server->account().query("select billcode, sn1, needvisit from is_install order by installid");
    ASSERT_EQ(r.rows.size(), 3);
    // The first and the last machine carry the same bill code: one call makes one bill with three
    // orders. Sorting by installid keeps them in the order of the grid.
    EXPECT_EQ(r.rows[0][0], r.rows[2][0]);
    EXPECT_EQ(r.rows[1][1].toString(), QString(60, 'S'));
    EXPECT_FALSE(r.rows[0][1].toString().isEmpty());
    EXPECT_FALSE(r.rows[2][1].toString().isEmpty());
    EXPECT_NE(r.rows[0][1], r.rows[2][1]) << "each machine without a serial gets its own";
    EXPECT_EQ(r.rows[2][2].toInt(), 1);
}

TEST_P(InstallRegistrationLive, OpenOrderOfTheSerialIsAskedAboutByState)
{
    // States 0 to 2 count as open and bring the question; 3 and 20 are ended and do not.
    const std::pair<int, bool> states[] = {{0, true}, {1, true}, {2, true}, {3, false}, {20, false}};
    for (const auto &[state, asked] : states) {
        SCOPED_TRACE(state);
        // Each state has a serial of its own, so the orders of earlier rounds do not bring up the
        // question. The quote in it shows that the lookup and the save both pass it on correctly.
        const QString sn = QStringLiteral("OPEN'%1").arg(state);
        server->exec("insert into is_install (customerid, sn1, billstate, billcode) values (?, ?, ?, 'OLD')",
                     {customer, sn, state});
        // Counted after the old order went in, so a difference of one is the order saved by the
        // form.
        const qint64 before = orders();
        h.clear();
        // With No as the answer the save stops and the count stays. Where no question comes, the
        // order is saved.
        h.answers.push_back(QMessageBox::No);
        fillStandard(sn);
        save();
        EXPECT_EQ(h.texts().contains("该序列号设备尚未结束，是否要继续？"), asked);
        EXPECT_EQ(orders(), asked ? before : before + 1);
        // A refused save leaves the entries in the form. After a successful one the form has
        // started a new bill by itself, so only the asked states need the button.
        if (asked)
            child<QPushButton>("BitBtn4")->click(); // 新单
    }
}

TEST_P(InstallRegistrationLive, SaveNeedsTheInstallationRight)
{
    // The operator changes after the form was opened, so it is the save that has to look at the
    // rights. Neither of the two rights given is the one needed for it.
    loginOperator({"1400103", "0900102"});
    fillStandard("SN-9");
    save();
    EXPECT_EQ(h.last(), "您没有此项权限，请联系管理员！");
    EXPECT_EQ(orders(), 0);
}

TEST_P(InstallRegistrationLive, CopiesOfAMachineTakeNoSerialsButKeepThePoints)
{
    child<QTabWidget>("PageControl1")->setCurrentIndex(1);
    MachineData m;
    m.brandId = brand;
    m.sn1 = "C-1";
    m.sn2 = "C-2";
    m.performancePoint = 2.5;
    m.referBillType = 1;
    m.referBillId = 9;
    addRow(m);
    // Two copies are asked for, which makes three rows together with the machine itself.
    child<QLineEdit>("Edit13")->setText("2");
    // Called by name through the meta object, so the test need not know the button's class.
    QMetaObject::invokeMethod(form->findChild<QWidget *>("SpeedButton3"), "click");
    ASSERT_EQ(rows()->rowCount(), 3);
    // Starts behind the original. The serials and the bill reference belong to the one real
    // machine and are not copied, while the performance points are.
    for (int r = 1; r < 3; ++r) {
        const MachineData c = machineOfRow(*rows(), r);
        EXPECT_TRUE(c.sn1.isEmpty());
        EXPECT_TRUE(c.sn2.isEmpty());
        EXPECT_EQ(c.performancePoint, 2.5);
        EXPECT_EQ(c.referBillId, 0);
    }
}

TEST_P(InstallRegistrationLive, APickedMachineGoesOnToTheAttachment)
{
    // Has to stand before the click, which opens the picker and returns when it has been answered.
    MachinePicked picked(h, customer, brand);
    QTest::mouseClick(child<QWidget>("Panel_HintSN1"), Qt::LeftButton);
    EXPECT_EQ(child<QLineEdit>("Edit4")->text(), "M-1");
    EXPECT_EQ(child<PickerCombo>("BoxBrand")->chosenId(), brand);
    // The serial is filled in by now, so the focus moves on to the next field to be entered.
    EXPECT_TRUE(holdsFocus(form.get(), child<QComboBox>("BoxAffix")));
}

TEST_P(InstallRegistrationLive, ACallArrivesAsANewRegistration)
{
    struct Case {
        const char *what;
        bool known;
        const char *name;
        bool formal;
    } cases[] = {{"known caller", true, "王五家电", true}, {"unknown caller", false, "临时客户", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Something left over from an earlier entry. The import must start a new bill and not just
        // write over the caller's fields.
        child<QLineEdit>("Edit2")->setText("旧备注");
        // The data of the call is laid on the form as a property before the action runs, as the
        // action takes it from there.
        form->setProperty("CallerData", QVariantMap{{"customerId", c.known ? customer : 0},
                                                    {"customerName", QString::fromUtf8(c.name)},
                                                    {"linkman", "来电人"},
                                                    {"phone", "0571-1"},
                                                    {"adr", "西湖路"}});
        form->findChild<QAction *>("N1")->trigger();
        // An unknown caller comes with id 0 and is registered as customer 1, the temporary
        // customer. Its box is then locked, while a known customer can still be changed.
        EXPECT_EQ(child<PickerCombo>("BoxCustomer")->chosenId(), c.known ? customer : 1);
        EXPECT_EQ(child<PickerCombo>("BoxCustomer")->currentText(), QString::fromUtf8(c.name));
        EXPECT_EQ(child<PickerCombo>("BoxCustomer")->isEnabled(), c.formal);
        EXPECT_EQ(child<QLineEdit>("Edit7")->text(), "来电人");
        EXPECT_EQ(child<QLineEdit>("Edit8")->text(), "0571-1");
        EXPECT_EQ(child<QLineEdit>("Edit11")->text(), "西湖路");
        EXPECT_EQ(child<QLineEdit>("Edit2")->text(), "") << "a new registration";
    }
}

TEST_P(InstallRegistrationLive, ASaleBillTakenOverFillsTheHeaderAndAddsItsRecordedMachines)
{
    // The delivery-order picker is not linked into these tests: the command says so.
    form->findChild<QAction *>("N3")->trigger();
    EXPECT_EQ(h.last(), "【引用配送出库单】功能尚未开放，敬请期待！");
    EXPECT_EQ(rows()->rowCount(), 0);

    // The sale-bill picker as the sales area hands it over: a picked bill of the
    // temporary customer with one ticked row, for which two machines were recorded.
    server->exec("insert into aa_devicedetail (customerid, sn1, referbilltype, referbillid) values (1, 'S-1', 1, 41)");
    server->exec("insert into aa_devicedetail (customerid, sn1, referbilltype, referbillid) values (1, 'S-2', 1, 41)");
    // The factory below fills this by reference, so it must be unregistered before the function
    // ends.
    QVariantMap asked;
    FormRegistry::registerForm(QStringLiteral("TForm_SS_Sale_Select1"), [&](const FormRequest &r, QWidget *owner) {
        asked = r.args;
        // The form needs no particular picker class: it reads the Selected property and finds the
        // two row sets by their object names, the first with the bill and the second with its
        // rows.
        auto *picker = new QWidget(owner);
        picker->setProperty("Selected", true);
        auto *bills = new RowSet(picker);
        bills->setObjectName("ClientDataSet1");
        shape(*bills, {"customerid", "by_customer", "by_balance", "linkman", "phone", "adr", "remark"});
        add(*bills, {{"customerid", 1},
                     {"by_customer", "临时客户"},
                     {"by_balance", 8},
                     {"linkman", "李四"},
                     {"phone", "139"},
                     {"adr", "北街1号"},
                     {"remark", "周末送"}});
        auto *lines = new RowSet(picker);
        lines->setObjectName("ClientDataSet2");
        shape(*lines, {"saledetailid", "by_selectflag", "remark", "qty", "outinqty"});
        // The id 41 ties this row to the two machines recorded above. The quantity of 3 differs
        // from their number, so the row count shows which of the two was used.
        add(*lines, {{"saledetailid", 41}, {"by_selectflag", 1}, {"remark", "挂墙"}, {"qty", 3}, {"outinqty", 3}});
        return picker;
    });
    // A remark already typed is kept, and the bill's remark is joined behind it.
    child<QLineEdit>("Edit2")->setText("加急");
    form->findChild<QAction *>("MenuItem4")->trigger();
    // Taken out right after use. Other tests then meet the registry without this picker, and its
    // reference to the local map is gone.
    FormRegistry::unregisterForm(QStringLiteral("TForm_SS_Sale_Select1"));
    EXPECT_EQ(asked.value("QuoteKind").toInt(), 3);
    // The take-over turns to the batch page by itself, as a bill can bring several machines.
    EXPECT_EQ(child<QTabWidget>("PageControl1")->currentIndex(), 1);
    EXPECT_TRUE(child<QRadioButton>("RadioButton2")->isChecked()) << "customer 1 is the temporary customer";
    EXPECT_EQ(child<PickerCombo>("BoxCustomer")->chosenId(), 1);
    EXPECT_EQ(child<QLineEdit>("Edit7")->text(), "李四");
    EXPECT_EQ(child<QLineEdit>("Edit6")->text(), "8");
    EXPECT_EQ(child<QLineEdit>("Edit2")->text(), "加急、周末送");
    ASSERT_EQ(rows()->rowCount(), 2) << "the recorded machines, not the quantity";
    EXPECT_EQ(machineOfRow(*rows(), 1).sn1, "S-2");
    EXPECT_EQ(machineOfRow(*rows(), 1).installContent, "挂墙");
    EXPECT_EQ(machineOfRow(*rows(), 1).referBillId, 41);
    // The time limit is the session's setting from SetUp and not a value of the bill or of the
    // recorded machine.
    EXPECT_EQ(machineOfRow(*rows(), 1).timeLimit, 3);
}

// A machine recorded for the bill row that a live order of the row already carries
// (blanks and letter case aside; a finished order is one) is not taken over again: the
// save would be refused. One whose order ended cancelled is.
TEST_P(InstallRegistrationLive, ASaleBillTakenOverLeavesOutTheMachinesItsLiveOrdersCarry)
{
    for (const char *sn : {"S-1", "S-2", "S-3"})
        server->exec("insert into aa_devicedetail (customerid, sn1, referbilltype, referbillid) values (1, ?, 1, 41)",
                     {QString::fromLatin1(sn)});
    // The states 0 and 3 both count as live and hold back S-1 and S-3; 20 is cancelled and frees
    // S-2. The first serial differs from the recorded one in case and a trailing blank, and must
    // still be recognised.
    for (const auto &[sn, state] : {std::pair{"s-1 ", 0}, std::pair{"S-2", 20}, std::pair{"S-3", 3}})
        server->exec("insert into is_install (billcode, billstate, customerid, billtype, billdate, referbilltype, "
                     "referbillid, sn1) values ('AZ-1', ?, 1, 1, '2026-12-17 09:00:00', 1, 41, ?)",
                     {state, QString::fromLatin1(sn)});
    FormRegistry::registerForm(QStringLiteral("TForm_SS_Sale_Select1"), [&](const FormRequest &, QWidget *owner) {
        auto *picker = new QWidget(owner);
        picker->setProperty("Selected", true);
        auto *bills = new RowSet(picker);
        bills->setObjectName("ClientDataSet1");
        shape(*bills, {"customerid", "by_customer"});
        add(*bills, {{"customerid", 1}, {"by_customer", "临时客户"}});
        auto *lines = new RowSet(picker);
        lines->setObjectName("ClientDataSet2");
        shape(*lines, {"saledetailid", "by_selectflag", "qty", "outinqty"});
        add(*lines, {{"saledetailid", 41}, {"by_selectflag", 1}, {"qty", 3}, {"outinqty", 3}});
        return picker;
    });
    form->findChild<QAction *>("MenuItem4")->trigger();
    FormRegistry::unregisterForm(QStringLiteral("TForm_SS_Sale_Select1"));
    // On a wrong count the shown messages are printed, since a failed read or a refusal would
    // explain a missing row.
    ASSERT_EQ(rows()->rowCount(), 1) << h.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(machineOfRow(*rows(), 0).sn1, "S-2");
}

VENDREL_LIVE_BACKENDS(InstallRegistrationLive);

namespace {

// Builds on the registration fixture for its customer, brand and message log. Its SetUp runs here
// as well, so the registration form is open beside the editor.
class InstallEditorLive : public InstallRegistrationLive {
protected:
    qint64 order(int state)
    {
        // The values are the starting point for the editor tests: 保内, 挂墙 and a time limit of 2.
        // Only the state differs between them.
        return server->insert("insert into is_install (billcode, billstate, customerid, brandid, billtype, "
                              "billdate, installcontent, timelimit) values ('AZ-1', ?, ?, ?, 1, "
                              "'2026-12-17 09:00:00', '挂墙', 2)",
                              {state, customer, brand}, "installid");
    }
    std::unique_ptr<RepairEditBill> editor(qint64 id, int action)
    {
        // The desk row is loaded through query 75, as the editor gets its values from the row set
        // and writes them back there. The set is a member and so outlives the editor of a test.
        EXPECT_TRUE(OpenQuery(desk, queryRequest(0, 0, 75, 1, " a.installid=" + QString::number(id))));
        const FormFactory f = FormRegistry::find(QString(), QStringLiteral("TForm_IS_EditBill"));
        EXPECT_TRUE(f);
        FormRequest r;
        r.formClass = QStringLiteral("TForm_IS_EditBill");
        r.args = {{"billId", id}, {"EditAction", action}, {"listRows", QVariant::fromValue<QObject *>(&desk)}};
        // The cast gives null for a form of another class, and the caller's ASSERT_TRUE reports
        // it.
        std::unique_ptr<RepairEditBill> e(dynamic_cast<RepairEditBill *>(f(r, nullptr)));
        if (e)
            e->show();
        return e;
    }
    // A column name cannot be a bound parameter, so it is put into the text; the id is bound. The
    // tests pass literal names only.
    QString column(qint64 id, const char *c)
    {
        return server
            ->scalar(QStringLiteral("select %1 from is_install where installid = ?").arg(QLatin1String(c)), {id})
            .toString();
    }
    RowSet desk;
};

} // namespace

TEST_P(InstallEditorLive, SavesTheChangedInstallColumnsAndWritesTheDeskRowBack)
{
    const qint64 id = order(0);
    auto e = editor(id, 0);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->findChild<QComboBox *>("ComboBox1")->currentText(), "挂墙");
    EXPECT_EQ(e->findChild<QComboBox *>("BoxBillType")->currentText(), "保内");
    EXPECT_EQ(e->findChild<QWidget *>("BoxTrouble"), nullptr);
    EXPECT_EQ(e->findChild<QWidget *>("CheckBox1"), nullptr);
    // Nothing changed: nothing is sent.
    h.clear();
    // True means that there is nothing left to save. No message may appear, so a caller cannot
    // take the silence for a failure.
    EXPECT_TRUE(e->saveEditedOrder());
    EXPECT_TRUE(h.shown.isEmpty());

    e->findChild<QComboBox *>("ComboBox1")->setEditText("吊顶安装");
    auto *types = e->findChild<QComboBox *>("BoxBillType");
    types->setCurrentIndex(types->findText("免费"));
    e->findChild<QLineEdit *>("Edit12")->setText("3.5");
    QStringList sent;
    {
        // Lives in a block of its own, and the request is copied out before the block ends. The
        // checks that follow read the database without it.
        vendrel::client::testing::ScriptedCalls calls(*vendrel::client::clientContext().server);
        ASSERT_TRUE(e->saveEditedOrder()) << h.texts().join('|').toStdString();
        sent = calls.lastRequest(vendrel::ISRP_EditBill);
    }
    EXPECT_EQ(column(id, "installcontent"), "吊顶安装");
    EXPECT_EQ(column(id, "billtype"), "2");
    EXPECT_DOUBLE_EQ(column(id, "timelimit").toDouble(), 3.5);
    // The fourth part of the request holds the SET list. value(3) gives an empty text if the list
    // is shorter, so the columns checked above are what prove that the change went out.
    EXPECT_FALSE(sent.value(3).contains("remark"))
        << "an unchanged column is not sent: " << sent.value(3).toStdString();
    EXPECT_EQ(desk.value(0, u"installcontent").toString(), "吊顶安装");
    EXPECT_EQ(desk.value(0, u"billtype").toInt(), 2);
    // The display text has to follow the number. If just billtype were written back, the desk
    // would still show 保内 until the next query.
    EXPECT_EQ(desk.value(0, u"by_billtype").toString(), "免费");
    EXPECT_DOUBLE_EQ(desk.value(0, u"timelimit").toDouble(), 3.5);
}

TEST_P(InstallEditorLive, AfterDispatchThePartiesAreLockedAndNeverSent)
{
    const qint64 id = order(1);
    auto e = editor(id, 200);
    ASSERT_TRUE(e);
    for (const char *name :
         {"RadioButton1", "RadioButton2", "BoxCustomer", "BoxShop", "BoxProvider", "BoxProviderinfo"})
        EXPECT_FALSE(e->findChild<QWidget *>(name)->isEnabled()) << name;
    // The server refuses a party in an action-200 change; the remark alone passes.
    e->findChild<QLineEdit *>("Edit2")->setText("改");
    ASSERT_TRUE(e->saveEditedOrder()) << h.texts().join('|').toStdString();
    EXPECT_EQ(column(id, "remark"), "改");
}

TEST_P(InstallEditorLive, TheSettlementPartiesAreTheCompaniesThatSettleInstallations)
{
    // All four companies are providers and differ in one flag each. The flag is a column name and
    // is therefore put into the statement's text.
    auto company = [this](const char *code, const char *name, const char *flag) {
        return server->insert(QStringLiteral("insert into aa_company (tablecode, name, namecode, provider, %1) values "
                                             "(?, ?, ?, 1, 1)")
                                  .arg(QLatin1String(flag)),
                              {QString::fromLatin1(code), QString::fromUtf8(name), QString::fromLatin1(code)},
                              "companyid");
    };
    const qint64 maker = company("P1", "安装厂商", "ichargeflag1");
    // This one and P4 carry flags of the repair side. They are here to be left out of both lists
    // below.
    company("P2", "维修厂商", "specialrepair");
    const qint64 party = company("P3", "安装信息方", "ichargeflag2");
    company("P4", "维修信息方", "rchargeflag2");
    const qint64 id = order(0);
    auto e = editor(id, 0);
    ASSERT_TRUE(e);
    auto names = [](PickerCombo *b) {
        QStringList out;
        for (int r = 0; r < b->rows().rowCount(); ++r)
            out << b->rows().value(r, u"name").toString();
        return out;
    };
    auto *provider = e->findChild<PickerCombo *>("BoxProvider");
    auto *info = e->findChild<PickerCombo *>("BoxProviderinfo");
    // Enter with the list hidden goes on to the information-fee party (no warranty's end here).
    provider->setFocus();
    // With the list closed, Enter moves on and does not open it. The check comes before the popup
    // is used, while nothing has been chosen.
    QTest::keyClick(provider, Qt::Key_Return);
    EXPECT_TRUE(holdsFocus(e.get(), info));

    provider->setFocus();
    provider->showPopup();
    // The list does not have to be there when showPopup() returns, so the test waits for it, ten
    // seconds at most, before reading its rows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return provider->frameVisible(); }, 10000));
    EXPECT_EQ(names(provider), QStringList{"安装厂商"});
    // The list holds one row, so the pick needs no choice. It also moves the focus on, here to the
    // other party and there to the save button.
    provider->pick();
    EXPECT_EQ(provider->chosenId(), maker);
    EXPECT_TRUE(holdsFocus(e.get(), info));
    info->showPopup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return info->frameVisible(); }, 10000));
    EXPECT_EQ(names(info), QStringList{"安装信息方"});
    info->pick();
    EXPECT_EQ(info->chosenId(), party);
    EXPECT_EQ(e->focusWidget(), e->findChild<QWidget *>("BitBtn1")) << "then 保存";

    ASSERT_TRUE(e->saveEditedOrder()) << h.texts().join('|').toStdString();
    // The ids are read from the server, which shows that the chosen companies were saved and not
    // only displayed.
    EXPECT_EQ(column(id, "providerid").toLongLong(), maker);
    EXPECT_EQ(column(id, "providerinfoid").toLongLong(), party);
}

TEST_P(InstallEditorLive, APickedMachineGoesOnToTheAttachment)
{
    const qint64 id = order(0);
    auto e = editor(id, 0);
    ASSERT_TRUE(e);
    // Made after the editor and before the click. It is destroyed first, so the registry is back
    // in order when the editor closes.
    MachinePicked picked(h, customer, brand);
    QTest::mouseClick(e->findChild<QWidget *>("Panel_HintSN1"), Qt::LeftButton);
    EXPECT_EQ(e->findChild<QLineEdit *>("Edit4")->text(), "M-1");
    EXPECT_TRUE(holdsFocus(e.get(), e->findChild<QComboBox *>("BoxAffix")));
}

VENDREL_LIVE_BACKENDS(InstallEditorLive);
