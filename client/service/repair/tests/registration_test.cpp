// SPDX-License-Identifier: GPL-3.0-or-later
// 维修登记: the column and value lists of the save for the states of the fields, the
// checks, the machine file's state as 维修类别, the voucher; over a real server the
// standard save, a batch of three in one call, every column a batch sends at its
// limit (a repair contract's machine included), a refused batch that leaves nothing
// and draws no number, the open-order question by state, and the voucher printed
// through the print library.
#include "client/common/clientcontext.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/framecore.h"
#include "client/frames/pickers.h"
#include "client/frames/tests/answerlosingrelay.h"
#include "client/frames/tests/frametest.h"
#include "client/main/formregistry.h"
#include "client/main/sessionsettings.h"
#include "client/service/repair/lookups.h"
#include "client/service/repair/machinerow.h"
#include "client/service/repair/registration.h"
#include "client/service/steps/tests/printfolder.h"
#include "client/session/appsrvdisp.h"
#include "client/testing/headless.h"
#include "client/testing/liveserver.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>

using namespace vendrel;
using namespace vendrel::client;
using namespace vendrel::client::repair;
using vendrel::client::frames::PickerCombo;
using vendrel::client::testing::Headless;
using vendrel::client::testing::LiveServerTest;

namespace {

// Tests registration at two levels. Plain tests hand header and machine structs to the functions
// that build the request, check it and choose the voucher; live tests fill the form by widget
// name, press its buttons and read the tables back. Both begin from a valid state, minimalHeader
// on one side and the fixture's customer, brand and new form on the other, so that a case has to
// change just what it is about. The standard page saves one machine from its boxes, the batch page
// saves the rows of ClientDataSet2, so batch tests switch the tab first. Answers to questions are
// queued before the click that asks.
RegistrationHeader minimalHeader()
{
    RegistrationHeader h;
    h.repairModeId = 3;
    // Single-digit parts and seconds are chosen to show the padding: the value list must read
    // '2026-03-04 09:05:07'.
    h.billDate = QDateTime(QDate(2026, 3, 4), QTime(9, 5, 7));
    h.customerId = 12;
    h.opId = 1;
    return h;
}

} // namespace

TEST(RegistrationLists, OnlyFieldsWithAValueAreSent)
{
    MachineData m;
    m.brandId = 5;
    CreateRequest r = createRequest(minimalHeader(), {m}, false);
    // The second entry is the number of orders, which is "3" in the batch test below.
    EXPECT_EQ(r.master, (QVariantList{"1", "1", "1", ""}));
    // One pair of lists for the machine plus a closing empty entry. The operator's id is set in
    // the header but is not among the columns.
    ASSERT_EQ(r.columns.size(), 2);
    EXPECT_EQ(r.columns[0], "repairmodeid,billdate,customerid,billtype,brandid");
    EXPECT_EQ(r.values[0], "3,'2026-03-04 09:05:07',12,0,5");
    EXPECT_EQ(r.columns[1], "");

    struct Case {
        const char *what;
        std::function<void(RegistrationHeader &, MachineData &)> set;
        bool batch;
        const char *column;
        const char *value; // null: the column is not sent
    };
    // The flag separates the standard page from a batch row, and the two differ on purpose in
    // these cases: a needed visit goes as 1 on the page and as -1 in a row, and a contract
    // reference is sent from a row but left out on the page. A time limit of 0 is left out on the
    // page, while -1 in a row is sent as it is.
    const Case cases[] = {
        {"free of charge", [](RegistrationHeader &h, MachineData &) { h.billType = 3; }, false, "billtype", "3"},
        {"apostrophe", [](RegistrationHeader &, MachineData &x) { x.trouble = "O'Neil"; }, false, "trouble",
         "'O''Neil'"},
        {"empty contact", [](RegistrationHeader &h, MachineData &) { h.linkman = ""; }, false, "linkman", nullptr},
        {"no serial: the server draws it", [](RegistrationHeader &, MachineData &) {}, false, "sn1", nullptr},
        {"appointment",
         [](RegistrationHeader &h, MachineData &) { h.orderTime = QDateTime(QDate(2026, 3, 5), QTime(14, 0)); }, false,
         "ordertime", "'2026-03-05 14:00:00'"},
        {"purchase date", [](RegistrationHeader &, MachineData &x) { x.buyDate = QDate(2025, 12, 1); }, false,
         "buydate", "'2025-12-01'"},
        {"no shop", [](RegistrationHeader &, MachineData &x) { x.shopId = 0; }, false, "shopid", nullptr},
        {"time limit 0, standard", [](RegistrationHeader &, MachineData &x) { x.timeLimit = 0; }, false, "timelimit",
         nullptr},
        {"time limit 2.5", [](RegistrationHeader &, MachineData &x) { x.timeLimit = 2.5; }, false, "timelimit", "2.5"},
        {"time limit -1 in a row", [](RegistrationHeader &, MachineData &x) { x.timeLimit = -1; }, true, "timelimit",
         "-1"},
        {"visit, standard", [](RegistrationHeader &, MachineData &x) { x.needVisit = true; }, false, "needvisit", "1"},
        {"visit, row", [](RegistrationHeader &, MachineData &x) { x.needVisit = true; }, true, "needvisit", "-1"},
        {"contract row", [](RegistrationHeader &, MachineData &x) { x.referBillType = 5; }, true, "referbilltype", "5"},
        {"contract on the standard page", [](RegistrationHeader &, MachineData &x) { x.referBillType = 5; }, false,
         "referbilltype", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RegistrationHeader h = minimalHeader();
        MachineData x;
        x.brandId = 5;
        c.set(h, x);
        const ColumnValues head = headerLists(h), part = machineLists(x, c.batch);
        const QStringList columns = head.columns + part.columns, values = head.values + part.values;
        // Columns and values are matched by position, so a column without its value would shift
        // all that follow; the lookup below relies on equal lengths too.
        ASSERT_EQ(columns.size(), values.size());
        const int at = int(columns.indexOf(QString::fromLatin1(c.column)));
        // A column that must not be sent has no position, so the case ends before values is
        // indexed with -1.
        if (!c.value) {
            EXPECT_EQ(at, -1);
            continue;
        }
        ASSERT_GE(at, 0);
        EXPECT_EQ(values[at], QString::fromUtf8(c.value));
    }
}

TEST(RegistrationLists, ABatchSendsOneListPairPerRowAfterTheSameHeader)
{
    QVector<MachineData> rows(3);
    for (int i = 0; i < 3; ++i) {
        rows[i].brandId = 5;
        rows[i].sn1 = QStringLiteral("S%1").arg(i);
    }
    const CreateRequest r = createRequest(minimalHeader(), rows, true);
    EXPECT_EQ(r.master.value(1), "3");
    // Three pairs and the closing entry.
    ASSERT_EQ(r.columns.size(), 4);
    for (int i = 0; i < 3; ++i) {
        // Each row repeats the header's columns and ends on its own serial number, so pair i
        // belongs to row i.
        EXPECT_TRUE(r.columns[i].toString().startsWith("repairmodeid,billdate,customerid,billtype,brandid"));
        EXPECT_TRUE(r.values[i].toString().endsWith(QStringLiteral(",'S%1'").arg(i)));
    }
}

TEST(RegistrationChecks, FirstRefusalInOrderWithItsField)
{
    struct Case {
        const char *what;
        std::function<void(RegistrationHeader &, MachineData &)> set;
        const char *message; // empty: passes
        const char *focus;
    };
    // Limits count bytes, two for a Chinese character: 25 make 50 and pass, 26 make 52 and are
    // refused.
    const QString zh25 = QString(25, QChar(0x5F20)), zh26 = QString(26, QChar(0x5F20));
    // The message must be the first refusal and the focus the box it speaks of. The trouble text
    // may have 500 bytes on this page, 250 Chinese characters, and one more letter is too much;
    // the row editor stops at 100.
    const Case cases[] = {
        {"all well", [](RegistrationHeader &, MachineData &) {}, "", ""},
        {"no date", [](RegistrationHeader &h, MachineData &) { h.billDate = {}; }, "登记时间不能为空！",
         "DB_BillDateTime"},
        {"no customer", [](RegistrationHeader &h, MachineData &) { h.customerId = 0; },
         "客户名称不能为空，请重新选择！", "BoxCustomer"},
        {"contact of 25 Chinese", [&](RegistrationHeader &h, MachineData &) { h.linkman = zh25; }, "", ""},
        {"contact of 26 Chinese", [&](RegistrationHeader &h, MachineData &) { h.linkman = zh26; }, "联系人太长！",
         "Edit7"},
        {"remark of 501 bytes", [](RegistrationHeader &h, MachineData &) { h.remark = QString(501, 'x'); },
         "备注太长！", "Edit2"},
        {"no brand", [](RegistrationHeader &, MachineData &m) { m.brandId = 0; }, "机器品牌不能为空，请重新选择！",
         "BoxBrand"},
        {"trouble of 500 bytes", [](RegistrationHeader &, MachineData &m) { m.trouble = QString(250, QChar(0x6F0F)); },
         "", ""},
        {"trouble of 501 bytes",
         [](RegistrationHeader &, MachineData &m) { m.trouble = QString(250, QChar(0x6F0F)) + "x"; }, "报称故障太长！",
         "BoxTrouble"},
        {"shop number of 51 bytes", [](RegistrationHeader &, MachineData &m) { m.shopNo = QString(51, '1'); },
         "商场单号太长！", "Edit5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RegistrationHeader h = minimalHeader();
        MachineData m;
        m.brandId = 5;
        c.set(h, m);
        QString focus;
        QString refused = checkHeader(h, &focus);
        // The machine is looked at once the header has passed. Running both regardless would let
        // the machine's refusal replace the header's message and focus.
        if (refused.isEmpty())
            refused = checkStandardMachine(m, &focus);
        EXPECT_EQ(refused, QString::fromUtf8(c.message));
        if (!refused.isEmpty())
            EXPECT_EQ(focus, QString::fromLatin1(c.focus));
    }
}

TEST(RegistrationRules, DeviceStateNumbersAndVoucher)
{
    // State 1 gives type 1 and state 2 gives type 3. Everything else, negative and unknown states
    // included, falls back to 0.
    const std::pair<int, int> states[] = {{0, 0}, {1, 1}, {2, 3}, {3, 0}, {-1, 0}, {7, 0}};
    for (const auto &[state, type] : states)
        EXPECT_EQ(billTypeOfDeviceState(state), type) << state;
    // A thousands comma is dropped and full-width digits are read as plain ones. A text that is no
    // number as a whole, such as 7天, becomes 0 and is not cut down to 7; a negative number becomes
    // 0 too.
    const std::pair<const char *, const char *> numbers[] = {{"abc", "0"},      {"-1", "0"}, {"2.5", "2.5"},
                                                             {"", "0"},         {"7", "7"},  {"1,200", "1200"},
                                                             {"２．５", "2.5"}, {"7天", "0"}};
    for (const auto &[typed, left] : numbers)
        EXPECT_EQ(checkedNumberText(typed), left) << typed;
    // One order prints by its id with an empty text; a batch prints by its bill code with id 0, as
    // its orders share the code and no single id stands for them.
    const Voucher single = voucherOf(false, "WX001", 42);
    EXPECT_EQ(single.report, 500);
    EXPECT_EQ(single.billId, 42);
    EXPECT_EQ(single.text, "");
    const Voucher batch = voucherOf(true, "WX001", 42);
    EXPECT_EQ(batch.report, 501);
    EXPECT_EQ(batch.billId, 0);
    EXPECT_EQ(batch.text, "WX001");
}

// ---------------------------------------------------------------- over a real server

namespace {

// Gives each live test a shown registration form, one customer and one brand. The base set-up may
// leave no server, in which case the rest is skipped.
class RegistrationLive : public LiveServerTest {
protected:
    void SetUp() override
    {
        LiveServerTest::SetUp();
        if (!server)
            return;
        server->exec("update aa_company set tablecode='0' where companyid=1"); // the walk-in customer
        customer = server->insert("insert into aa_company (tablecode, name, namecode, customer) values ('C1', "
                                  "'王五家电', 'WWJD', 1)",
                                  {}, "companyid");
        brand = server->insert("insert into aa_brand (name, namecode) values ('海尔', 'HE')", {}, "brandid");
        form = frametest::make(QStringLiteral("TForm_RP_Reg"));
        // A fatal failure in SetUp keeps the test body from running, so the bodies may use form
        // without a check of their own.
        ASSERT_TRUE(form) << "a registered form";
        form->show();
        // Messages from opening the form are dropped, so a test sees just what it caused.
        h.clear();
    }
    void TearDown() override
    {
        // The form goes first. Left to the fixture's destructor, it would outlive the base class's
        // TearDown.
        form.reset();
        LiveServerTest::TearDown();
    }
    // Gives null when the name or the type does not fit, and most callers use the result at once,
    // so a renamed widget shows up as a crash in the test.
    template <typename T> T *child(const char *name) { return form->findChild<T *>(QString::fromLatin1(name)); }
    // Sets id and text together, as a choice from the list does. A text without an id is the other
    // case, made with typeUnpicked.
    void hold(const char *box, qint64 id, const QString &text) { child<PickerCombo>(box)->setChosen(id, text); }
    // Customer and brand are what the checks insist on; the serial number may be empty. setText
    // moves no focus, so the lookup that runs on leaving Edit4 does not start here.
    void fillStandard(const QString &sn1)
    {
        hold("BoxCustomer", customer, "王五家电");
        hold("BoxBrand", brand, "海尔");
        child<QLineEdit>("Edit4")->setText(sn1);
    }
    void save() { child<QPushButton>("BitBtn1")->click(); }
    // Counts repair orders; installation orders are in is_install.
    qint64 orders() { return server->scalar("select count(*) from rp_repair").toLongLong(); }

    Headless h;
    std::unique_ptr<QWidget> form;
    qint64 customer = 0, brand = 0;
};

} // namespace

// 在线帮助？ opens the question search with the form's own caption.
TEST_P(RegistrationLive, OnlineHelpSearchesTheFormsCaption)
{
    QStringList searched;
    const auto saved = sharedWindows().knowledgeRetrieval;
    sharedWindows().knowledgeRetrieval = [&searched](const QString &text) { searched << text; };
    // Puts the shared handler back even when an ASSERT leaves early. The replacement refers to the
    // local searched and must not outlive this test.
    const auto restore = qScopeGuard([&saved] { sharedWindows().knowledgeRetrieval = saved; });
    for (const auto &[formClass, caption] :
         {std::pair{"TForm_RP_Reg", "维修登记"}, std::pair{"TForm_IS_Reg", "安装登记"}}) {
        SCOPED_TRACE(formClass);
        const std::unique_ptr<QWidget> w = frametest::make(QString::fromLatin1(formClass));
        ASSERT_TRUE(w) << "a registered form";
        w->show();
        auto *help = w->findChild<QWidget *>(QStringLiteral("Label3"));
        ASSERT_TRUE(help);
        // Emptied so that the comparison covers the one click on this form.
        searched.clear();
        QTest::mouseClick(help, Qt::LeftButton);
        EXPECT_EQ(searched, QStringList{QString::fromUtf8(caption)});
    }
}

TEST_P(RegistrationLive, StandardSaveMakesOneOrderAndStartsANewBill)
{
    // The code box shows the code the order keeps: starting a new bill meanwhile spends
    // no number (each one spent one, and the order kept a later code than it showed).
    const QString shown = child<QLineEdit>("Edit1")->text();
    ASSERT_FALSE(shown.isEmpty());
    child<QPushButton>("BitBtn4")->click();
    EXPECT_EQ(child<QLineEdit>("Edit1")->text(), shown);
    fillStandard("SN-1");
    child<QLineEdit>("Edit7")->setText("王五");
    // The position in the box is the stored value: index 3 is read back as billtype 3.
    child<QComboBox>("BoxBillType")->setCurrentIndex(3);
    save();
    EXPECT_EQ(h.last(), "保存成功！");
    // The numbers below index this select list: 4 is billtype and 6 is billstate, which is 0 for a
    // new order.
    const RowPacket r = server->account().query("select customerid, brandid, sn1, linkman, billtype, opid, billstate "
                                                "from rp_repair");
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.rows[0][0].toLongLong(), customer);
    EXPECT_EQ(r.rows[0][1].toLongLong(), brand);
    EXPECT_EQ(r.rows[0][2].toString(), "SN-1");
    EXPECT_EQ(r.rows[0][3].toString(), "王五");
    EXPECT_EQ(r.rows[0][4].toInt(), 3);
    EXPECT_EQ(r.rows[0][6].toInt(), 0);
    EXPECT_EQ(server->scalar("select billcode from rp_repair").toString(), shown);
    // The form starts a new bill.
    EXPECT_EQ(child<PickerCombo>("BoxCustomer")->chosenId(), 0);
    EXPECT_EQ(child<QLineEdit>("Edit4")->text(), "");
}

// A new order's save whose answer is lost after the server wrote it, changed by the clerk
// before he saves again: the form sends it as the same save, and the server writes no
// second order and says the first went through. 新单 then begins an order of its own.
TEST_P(RegistrationLive, AnOrderChangedAfterItsSavesAnswerWasLostIsNotSavedTwice)
{
    using vendrel::client::testing::LiveServer;
    frametest::AnswerLosingRelay relay(server->port());
    ASSERT_NE(relay.port(), 0);
    // The running session does not move by itself; the login after this line is what takes it
    // through the relay.
    server->pointClientsAt(relay.port());
    const auto login = [&] { return server->loginAdministrator(*session); };
    ASSERT_TRUE(login());
    fillStandard("SN-L");
    child<QLineEdit>("Edit7")->setText("王五");
    // Aimed at the saving call by its id, so the calls the form makes around it get their answers.
    relay.loseAnswerOf(ISRP_CreateBill);
    save();
    ASSERT_EQ(relay.lost(), 1);
    EXPECT_EQ(h.last(), lostAnswerText());
    // The row is there although the form was told nothing, which is the state the second save has
    // to cope with.
    ASSERT_EQ(orders(), 1) << "the server wrote it";

    // The lost answer cost the connection, so a new login comes before the second save.
    ASSERT_TRUE(login());
    // The contact is changed so that the two saves differ in content. Recognising the repeat must
    // not depend on equal values, and the stored contact must remain the first one.
    child<QLineEdit>("Edit7")->setText("王五的妻子");
    h.clear();
    save();
    EXPECT_EQ(h.last(), QStringLiteral("该操作在连接中断前已经完成，请刷新后查看！"))
        << h.texts().join('|').toStdString();
    EXPECT_EQ(orders(), 1);
    EXPECT_EQ(server->scalar("select linkman from rp_repair").toString(), "王五");

    child<QPushButton>("BitBtn4")->click();
    // A serial number of its own: SN-L now has an open order, and using it again would bring up
    // the question whether to go on.
    fillStandard("SN-M");
    h.clear();
    save();
    EXPECT_EQ(h.last(), "保存成功！") << h.texts().join('|').toStdString();
    EXPECT_EQ(orders(), 2);
    // Clients are taken off the relay while it still exists, as it is a local that ends with this
    // test.
    server->pointClientsAt(0);
}

TEST_P(RegistrationLive, BatchOfThreeIsOneCallWithOneCode)
{
    child<QTabWidget>("PageControl1")->setCurrentIndex(1);
    hold("BoxCustomer", customer, "王五家电");
    // The row set is found by object name like a widget. The test writes the rows into it
    // directly, with no row editor between.
    RowSet *rows = child<RowSet>("ClientDataSet2");
    ASSERT_NE(rows, nullptr);
    for (int i = 0; i < 3; ++i) {
        MachineData m;
        m.brandId = brand;
        m.brand = "海尔";
        m.sn1 = QStringLiteral("B-%1").arg(i);
        // A batch row sends this as -1; the table must hold 1, as read back below.
        m.needVisit = true;
        writeMachineRow(*rows, rows->appendRow(), m);
    }
    save();
    EXPECT_EQ(h.last(), "保存成功！");
    const RowPacket r = server->account().query("select billcode, sn1, needvisit from rp_repair order by repairid");
    ASSERT_EQ(r.rows.size(), 3);
    // The first and the third order have the same bill code, so the batch took one code, not one
    // per row.
    EXPECT_EQ(r.rows[0][0], r.rows[2][0]);
    EXPECT_EQ(r.rows[2][1].toString(), "B-2");
    EXPECT_EQ(r.rows[1][2].toInt(), 1);
    // The saved rows must be gone from the form, or a second click would send them again.
    EXPECT_EQ(rows->rowCount(), 0);
}

// What the form sends, at every limit, is what the server takes: the header's boxes and
// texts, a machine row with every column and a machine of a repair contract without a brand.
TEST_P(RegistrationLive, TheServerTakesEveryColumnTheBatchSends)
{
    auto row = [&](const char *sql, const char *key) { return server->insert(QString::fromLatin1(sql), {}, key); };
    hold("BoxRepairmode", row("insert into aa_repairmode (name) values ('上门')", "repairmodeid"), "上门");
    hold("BoxSource", row("insert into aa_source (name) values ('电话')", "sourceid"), "电话");
    hold("BoxPriority", row("insert into aa_priority (name) values ('紧急')", "priorityid"), "紧急");
    hold("BoxDepartment", row("insert into aa_department (name) values ('售后部')", "departmentid"), "售后部");
    hold("BoxSalesman", row("insert into aa_staff (name, salesman) values ('张三', 1)", "staffid"), "张三");
    // The contract belongs to the customer of the order and runs from 2000 to 2999, so it covers
    // the day whatever the server's clock says.
    const qint64 contract = server->insert(
        "insert into oa_draftcontract (billcode, customerid, billtype, billstate, startdate, enddate) "
        "values ('HT1', ?, 1, 1, ?, ?)",
        {customer, QDateTime(QDate(2000, 1, 1), QTime(0, 0)), QDateTime(QDate(2999, 12, 31), QTime(0, 0))},
        "draftcontractid");
    child<QTabWidget>("PageControl1")->setCurrentIndex(1);
    hold("BoxCustomer", customer, "王五家电");
    child<QComboBox>("BoxBillType")->setCurrentIndex(2);
    // Every text at the form's limit: a Chinese character counts two bytes.
    child<QLineEdit>("Edit7")->setText(QString(25, QChar(0x5F20)));
    child<QLineEdit>("Edit8")->setText(QString(50, QLatin1Char('1')));
    child<QLineEdit>("Edit11")->setText(QString(50, QChar(0x8DEF)));
    child<QLineEdit>("Edit3")->setText(QString(50, QLatin1Char('M')));
    // 250 characters are 500 bytes. One more byte would be refused by the form's own check and the
    // server would not be reached.
    child<QLineEdit>("Edit2")->setText(QString(250, QChar(0x5907)));
    MachineData m;
    m.brandId = brand;
    m.brand = "海尔";
    m.repairTypeId = row("insert into aa_repairtype (name) values ('空调')", "repairtypeid");
    m.repairModalId = row("insert into aa_repairmodal (name) values ('KF-35')", "repairmodalid");
    m.shopId = row("insert into aa_company (name, shop) values ('商场甲', 1)", "companyid");
    m.face = QString(25, QChar(0x65E7));
    m.sn1 = QString(100, QLatin1Char('S'));
    m.sn2 = QString(50, QChar(0x53F7));
    m.trouble = QString(50, QChar(0x6545)); // the row editor's limit
    m.affix = QString(50, QChar(0x4EF6));
    m.shopNo = QString(25, QChar(0x5355));
    m.buyInvoiceNo = QString(50, QLatin1Char('I'));
    m.buyDate = QDate(2026, 1, 5);
    m.produceDate = QDate(2025, 12, 1);
    m.installDate = QDate(2026, 1, 6);
    m.timeLimit = 3;
    m.performancePoint = 1.5;
    m.needDelivery = m.needVisit = m.repeatRepair = true;
    // No brand is set. The row goes straight into the row set, since the row editor's check
    // refuses a machine without one; the server has to accept it for the contract and store the
    // brand as null.
    MachineData fromContract;
    fromContract.sn1 = "HT-SN";
    fromContract.needVisit = true;
    fromContract.referBillType = 5;
    fromContract.referBillId = contract;
    RowSet *rows = child<RowSet>("ClientDataSet2");
    ASSERT_NE(rows, nullptr);
    writeMachineRow(*rows, rows->appendRow(), m);
    writeMachineRow(*rows, rows->appendRow(), fromContract);
    save();
    EXPECT_EQ(h.last(), "保存成功！");
    // Ordered by id, which follows the order of the rows sent: row 0 is the full machine, row 1
    // the contract's.
    const RowPacket r = server->account().query("select billtype, remark, trouble, repeatrepair, brandid, "
                                                "referbilltype, referbillid from rp_repair order by repairid");
    ASSERT_EQ(r.rows.size(), 2);
    EXPECT_EQ(r.rows[0][0].toInt(), 2) << "售前";
    EXPECT_EQ(r.rows[0][1].toString(), QString(250, QChar(0x5907)));
    EXPECT_EQ(r.rows[0][2].toString(), m.trouble);
    EXPECT_EQ(r.rows[0][3].toInt(), 1);
    EXPECT_TRUE(r.rows[1][4].isNull());
    EXPECT_EQ(r.rows[1][5].toInt(), 5);
    EXPECT_EQ(r.rows[1][6].toLongLong(), contract);
}

TEST_P(RegistrationLive, ARefusedOrderLeavesNoneAndDrawsNoNumber)
{
    // With this setting the server draws a serial number for an order that has none, so the call
    // below has numbers to use up before it fails.
    server->exec("update xt_accountset set notnullsn = 1");
    QVector<MachineData> machines(3);
    for (MachineData &m : machines)
        m.brandId = brand; // no serial numbers: the server draws them
    // The mode and customer ids of minimalHeader are made up and serve to test texts. Here they
    // are replaced, so that the added column is what the server refuses.
    RegistrationHeader h0 = minimalHeader();
    h0.repairModeId = 0;
    h0.customerId = customer;
    CreateRequest request = createRequest(h0, machines, true);
    // The third order names a column the server keeps.
    request.columns[2] = request.columns[2].toString() + ",billstate";
    request.values[2] = request.values[2].toString() + ",4";
    // The sum covers all counters, so a number drawn from any of them would show; coalesce gives 0
    // for an empty table.
    const qint64 numbers = server->scalar("select coalesce(sum(lastno), 0) from xt_billno").toLongLong();
    // Sent past the form, which has no way to name such a column.
    const frames::WriteAnswer a = frames::callServer([&](AppSrvDisp &d, QVariant &res) {
        QVariant master = request.master, columns = request.columns, values = request.values;
        return d.ISRP_CreateBill(master, columns, values, res);
    });
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(orders(), 0);
    EXPECT_EQ(server->scalar("select coalesce(sum(lastno), 0) from xt_billno").toLongLong(), numbers);
}

// A choice removed meanwhile by another clerk: the server's refusal names the box as the
// form captions it, the form shows it as it came and keeps the bill to be mended.
TEST_P(RegistrationLive, AChoiceGoneMeanwhileIsShownByItsCaption)
{
    const struct {
        const char *formClass, *box, *table, *key;
        QString message;
    } cases[] = {
        {"TForm_RP_Reg", "BoxBrand", "aa_brand", "brandid", "【机器品牌】所选的记录不存在，请刷新后重试！"},
        {"TForm_IS_Reg", "BoxShop", "aa_company", "companyid", "【购买商场】所选的记录不存在，请刷新后重试！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.formClass);
        const std::unique_ptr<QWidget> w = frametest::make(QString::fromLatin1(c.formClass));
        ASSERT_TRUE(w) << "a registered form";
        w->show();
        const QString table = QString::fromLatin1(c.table), key = QString::fromLatin1(c.key);
        const qint64 gone =
            server->insert(QStringLiteral("insert into %1 (name) values ('已删除')").arg(table), {}, key);
        // hold() works on the fixture's form, while these cases open a form of their own.
        auto pick = [&w](const char *box, qint64 id, const QString &text) {
            w->findChild<PickerCombo *>(QString::fromLatin1(box))->setChosen(id, text);
        };
        pick("BoxCustomer", customer, "王五家电");
        pick("BoxBrand", brand, "海尔");
        // Picked before the row is deleted, so the form holds an id that is no longer there. In
        // the first case this replaces the brand chosen one line above.
        pick(c.box, gone, "已删除");
        server->exec(QStringLiteral("delete from %1 where %2 = ?").arg(table, key), {gone});
        h.clear();
        w->findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
        EXPECT_EQ(h.last(), c.message);
        // The two forms save into different tables; the sum lets one check serve both.
        EXPECT_EQ(server->scalar("select count(*) from rp_repair").toLongLong() +
                      server->scalar("select count(*) from is_install").toLongLong(),
                  0);
        EXPECT_EQ(w->findChild<PickerCombo *>(QStringLiteral("BoxCustomer"))->chosenId(), customer)
            << "the bill is kept";
    }
}

// 保存's key leaves the focus in a box: a name typed and not picked is settled first, as
// leaving the box settles it. A customer not on file is offered as a new one, and No stops
// the save there, the box emptied and focused; a brand not on file is offered too, and Yes
// saves the order with the brand just made.
TEST_P(RegistrationLive, SaveSettlesATypedNameAndOffersItAsANewOne)
{
    fillStandard("SN-T1");
    auto *customerBox = child<PickerCombo>("BoxCustomer");
    // Replaces the customer held by fillStandard with a text that has no id behind it.
    frametest::typeUnpicked(customerBox, "赵六");
    h.answers = {QMessageBox::No};
    save();
    // One text in all: after No there is neither a second question nor a result of a save.
    EXPECT_EQ(h.texts(), QStringList{"该客户资料不存在，是否新增？"});
    EXPECT_EQ(customerBox->currentText(), QString());
    EXPECT_TRUE(frametest::focusIn(form.get(), customerBox));
    EXPECT_EQ(orders(), 0);

    // No emptied the box, so the customer has to be chosen again before the brand can be tried.
    hold("BoxCustomer", customer, "王五家电");
    frametest::typeUnpicked(child<PickerCombo>("BoxBrand"), "格力");
    h.clear();
    h.answers = {QMessageBox::Yes};
    save();
    // The order of the texts matters: the brand is settled and added before the order is saved.
    EXPECT_EQ(h.texts(), (QStringList{"该机器品牌不存在，是否新增？", "保存成功！"}));
    const qint64 made = server->scalar("select brandid from aa_brand where name = '格力'").toLongLong();
    EXPECT_NE(made, 0);
    EXPECT_EQ(server->scalar("select brandid from rp_repair where sn1 = 'SN-T1'").toLongLong(), made);
}

// The 机器型号 and 报称故障 link panels take no focus, which stays in the box: a brand or
// machine type typed there and not picked is offered as a new one before the list is
// asked for, and the list is filtered by the one added; No asks for no list.
TEST_P(RegistrationLive, TheLinkPanelsSettleATypedBrandOrTypeBeforeTheirLists)
{
    const struct {
        const char *panel, *chooser, *box, *typed, *question, *table, *key, *filter;
    } cases[] = {
        {"Panel_HintRepairmodal", "TForm_AA_RepairGoodsModal_Select1", "BoxBrand", "格力",
         "该机器品牌不存在，是否新增？", "aa_brand", "brandid", "FilterBrandId"},
        {"Panel_HintTrouble", "TForm_AA_Trouble_Select1", "BoxRepairtype", "空调", "该机器类别不存在，是否新增？",
         "aa_repairtype", "repairtypeid", "FilterRepairTypeId"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.panel);
        const QString chooser = QString::fromLatin1(c.chooser);
        const FormFactory kept = FormRegistry::find(QString(), chooser);
        int runs = 0;
        QVariantMap asked;
        FormRegistry::registerForm(chooser, [&](const FormRequest &r, QWidget *owner) {
            ++runs;
            asked = r.args;
            return new QDialog(owner);
        });
        const auto restore = qScopeGuard([&] {
            if (kept)
                FormRegistry::registerForm(chooser, kept);
            else
                FormRegistry::unregisterForm(chooser);
        });
        auto *box = child<PickerCombo>(c.box);
        auto *panel = child<QWidget>(c.panel);
        ASSERT_TRUE(box && panel);
        frametest::typeUnpicked(box, QString::fromUtf8(c.typed));
        h.clear();
        h.answers = {QMessageBox::No};
        QTest::mouseClick(panel, Qt::LeftButton);
        EXPECT_EQ(h.texts(), QStringList{QString::fromUtf8(c.question)});
        EXPECT_EQ(box->currentText(), QString());
        // After No the chooser was not even created, so no list was asked for.
        EXPECT_EQ(runs, 0);

        // Typed again, as No emptied the box.
        frametest::typeUnpicked(box, QString::fromUtf8(c.typed));
        h.clear();
        h.answers = {QMessageBox::Yes};
        QTest::mouseClick(panel, Qt::LeftButton);
        const qint64 made = server
                                ->scalar(QStringLiteral("select %1 from %2 where name = ?")
                                             .arg(QString::fromLatin1(c.key), QString::fromLatin1(c.table)),
                                         {QString::fromUtf8(c.typed)})
                                .toLongLong();
        EXPECT_NE(made, 0);
        EXPECT_EQ(runs, 1);
        // The filter must carry the id of the row just added; 0 would mean that the list was asked
        // for before the name was settled.
        EXPECT_EQ(asked.value(QString::fromLatin1(c.filter)).toLongLong(), made);
    }
}

TEST_P(RegistrationLive, OpenOrderOfTheSerialIsAskedAboutByState)
{
    // States 0 to 3 count as open; 4 and 20 are over, so the same serial number may be registered
    // again without a question.
    const std::pair<int, bool> states[] = {{0, true}, {1, true}, {2, true}, {3, true}, {4, false}, {20, false}};
    for (const auto &[state, asked] : states) {
        SCOPED_TRACE(state);
        const QString sn = QStringLiteral("OPEN-%1").arg(state);
        server->exec("insert into rp_repair (customerid, sn1, billstate, billcode) values (?, ?, ?, 'OLD')",
                     {customer, sn, state});
        const qint64 before = orders();
        h.clear();
        // No is queued for every state. For state 2 it stops the save and the count stays; for
        // state 4 nothing asks about the serial number and the count goes up by one.
        h.answers.push_back(QMessageBox::No);
        fillStandard(sn);
        save();
        EXPECT_EQ(h.texts().contains("该序列号设备尚未结束，是否要继续？"), asked);
        EXPECT_EQ(orders(), asked ? before : before + 1);
        // A stopped save leaves the bill on the form, so it is cleared by hand; a save that went
        // through has begun a new bill already.
        if (asked)
            child<QPushButton>("BitBtn4")->click(); // 新单
    }
}

TEST_P(RegistrationLive, SaveNeedsTheRight)
{
    // The form was opened in SetUp, before this login, so the missing right has to be noticed at
    // the click on save.
    loginOperator({"1400102"});
    fillStandard("SN-9");
    save();
    EXPECT_EQ(h.last(), "您没有此项权限，请联系管理员！");
    EXPECT_EQ(orders(), 0);
}

TEST_P(RegistrationLive, CopyMachineChecksTheCountAndCopiesWithoutTheReference)
{
    child<QTabWidget>("PageControl1")->setCurrentIndex(1);
    QLineEdit *count = child<QLineEdit>("Edit13");
    QWidget *copy = form->findChild<QWidget *>("SpeedButton3");
    // The button is fetched as a plain QWidget and its click slot is called by name. If there were
    // no such slot, nothing would happen and the message checks would fail.
    auto press = [copy] { QMetaObject::invokeMethod(copy, "click"); };
    // The count is valid here, so the message is about the empty list.
    count->setText("2");
    press();
    EXPECT_EQ(h.last(), "当前没有可以复制的信息！");
    RowSet *rows = child<RowSet>("ClientDataSet2");
    MachineData m;
    m.brandId = brand;
    m.sn1 = "C-1";
    m.referBillType = 5;
    m.referBillId = 9;
    writeMachineRow(*rows, rows->appendRow(), m);
    count->setText("2.5");
    press();
    EXPECT_EQ(h.last(), "复制份数应为整数！");
    // A negative count becomes 0 when the field is left.
    count->setText("-3");
    // The correction hangs on leaving the field, so the event is sent by hand; setText alone would
    // keep -3.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(count, &out);
    EXPECT_EQ(count->text(), "0");
    press();
    EXPECT_EQ(h.last(), "复制份数应为大于0整数！");
    // A mistyped count appends nothing (it would fill the workstation's memory).
    count->setText("100000000");
    press();
    EXPECT_EQ(h.last(), "复制份数不能大于9999！");
    EXPECT_EQ(rows->rowCount(), 1);
    count->setText("3");
    press();
    // One original and three copies. The loop starts at 1, as row 0 keeps its reference; the
    // copies have the serial number but no reference.
    ASSERT_EQ(rows->rowCount(), 4);
    for (int r = 1; r < 4; ++r) {
        EXPECT_EQ(rows->value(r, u"sn1").toString(), "C-1");
        EXPECT_EQ(rows->value(r, u"referbillid").toLongLong(), 0);
    }
}

TEST_P(RegistrationLive, SerialLookupTakesTheMachineFileOnceAndMapsItsState)
{
    const qint64 type =
        server->insert("insert into aa_repairtype (name, namecode) values ('冰箱', 'BX')", {}, "repairtypeid");
    // The machine file row below names no brand. The brand expected on the form is reached through
    // this model.
    const qint64 model = server->insert("insert into aa_repairmodal (name, namecode, brandid, repairtypeid) values "
                                        "('BCD-1', 'BCD', ?, ?)",
                                        {brand, type}, "repairmodalid");
    // State 2 has to become bill type 3, shown as 免费. The apostrophe in the serial number checks
    // that the lookup quotes what was typed.
    server->exec("insert into aa_devicedetail (customerid, repairmodalid, sn1, sn2, devicestate, linkman, useflag) "
                 "values (?, ?, 'D''1', 'X2', 2, '赵六', 0)",
                 {customer, model});
    QLineEdit *sn = child<QLineEdit>("Edit4");
    sn->setText("D'1");
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(sn, &out);
    EXPECT_EQ(child<PickerCombo>("BoxCustomer")->chosenId(), customer);
    EXPECT_EQ(child<PickerCombo>("BoxCustomer")->currentText(), "王五家电");
    EXPECT_EQ(child<PickerCombo>("BoxBrand")->chosenId(), brand);
    EXPECT_EQ(child<PickerCombo>("BoxRepairmodal")->chosenId(), model);
    EXPECT_EQ(child<QLineEdit>("Edit9")->text(), "X2");
    EXPECT_EQ(child<QLineEdit>("Edit7")->text(), "赵六");
    EXPECT_EQ(child<QComboBox>("BoxBillType")->currentText(), "免费") << "维保 is free of charge";

    // Leaving the unchanged field again looks nothing up.
    child<QLineEdit>("Edit9")->clear();
    QApplication::sendEvent(sn, &out);
    EXPECT_EQ(child<QLineEdit>("Edit9")->text(), "");
}

TEST_P(RegistrationLive, ANewBillTakesTheDefaultModeTheTimeLimitAndThePrintRight)
{
    // Delivery 1 and visit 0 must reappear as CheckBox1 ticked and CheckBox2 not.
    server->exec(
        "insert into aa_repairmode (name, namecode, delivery, visit, defaultflag) values ('送修', 'SX', 1, 0, 1)");
    // The form is already open, so the settings take effect with the new bill begun below, not
    // before.
    sessionSettings().repairtimelimit = 5;
    sessionSettings().defaultprint = true;
    child<QPushButton>("BitBtn4")->click();
    EXPECT_EQ(child<PickerCombo>("BoxRepairmode")->currentText(), "送修");
    EXPECT_GT(child<PickerCombo>("BoxRepairmode")->chosenId(), 0);
    EXPECT_TRUE(child<QCheckBox>("CheckBox1")->isChecked());
    EXPECT_FALSE(child<QCheckBox>("CheckBox2")->isChecked());
    EXPECT_EQ(child<QLineEdit>("Edit12")->text(), "5");
    EXPECT_EQ(child<QLineEdit>("Edit14")->text(), "0");
    EXPECT_EQ(child<QLineEdit>("Edit6")->text(), "0");
    EXPECT_TRUE(child<QCheckBox>("CheckBox4")->isChecked());
    // Without the print right the box is off, whatever the setting says.
    loginOperator({"1400102", "1400103"});
    child<QPushButton>("BitBtn4")->click();
    EXPECT_FALSE(child<QCheckBox>("CheckBox4")->isEnabled());
    EXPECT_FALSE(child<QCheckBox>("CheckBox4")->isChecked());
    // The settings are shared by the tests of this process and must not leak into the next. The
    // checks above are EXPECTs, so this line is reached even when one fails.
    sessionSettings() = SessionSettings();
}

// The top bar shares its width alike between the code, the operator and the mode: the
// mode's drop-down box was left a few characters wide beside the two line boxes.
TEST_P(RegistrationLive, TheModeBoxIsAsWideAsTheCodeAndTheOperator)
{
    for (const auto &[formClass, modeBox] :
         {std::pair{"TForm_RP_Reg", "BoxRepairmode"}, std::pair{"TForm_IS_Reg", "BoxInstallmode"}}) {
        SCOPED_TRACE(formClass);
        const std::unique_ptr<QWidget> w = frametest::make(QString::fromLatin1(formClass));
        ASSERT_TRUE(w) << "a registered form";
        w->resize(1300, 800);
        w->show();
        // Lets the pending layout work finish, as widths read earlier might not be the final ones.
        QApplication::processEvents();
        auto *code = w->findChild<QLineEdit *>(QStringLiteral("Edit1"));
        auto *op = w->findChild<QLineEdit *>(QStringLiteral("EditOP"));
        auto *mode = w->findChild<PickerCombo *>(QString::fromLatin1(modeBox));
        ASSERT_TRUE(code && op && mode);
        // Four pixels are allowed for rounding and frames; a box a few characters wide is far
        // below that.
        EXPECT_GE(mode->width() + 4, op->width());
        EXPECT_GE(mode->width() + 4, code->width());
    }
}

TEST_P(RegistrationLive, AnIncomingCallStartsANewBillWithTheCallersMachine)
{
    // State 1 in the machine file must show as 保内 once the call is imported.
    server->exec("insert into aa_devicedetail (customerid, sn1, devicestate, useflag) values (?, 'CALL-1', 1, 0)",
                 {customer});
    const qint64 device = server->scalar("select devicedetailid from aa_devicedetail where sn1='CALL-1'").toLongLong();
    // Something to lose: the empty remark afterwards proves that a new bill was begun before the
    // caller's data went in.
    child<QLineEdit>("Edit2")->setText("前一张单");
    // The data has no serial number. CALL-1 can reach the form just by way of deviceId, and the
    // phone text is taken over whole, comma included.
    form->setProperty("CallerData", QVariantMap{{"customerId", customer},
                                                {"customerName", "王五家电"},
                                                {"linkman", "王五"},
                                                {"phone", "8801,139"},
                                                {"adr", "东街1号"},
                                                {"deviceId", device}});
    QAction *import = form->findChild<QAction *>("N1");
    ASSERT_NE(import, nullptr);
    EXPECT_EQ(import->text(), "导入来电信息");
    import->trigger();
    EXPECT_EQ(child<QLineEdit>("Edit2")->text(), "") << "a new bill";
    EXPECT_EQ(child<PickerCombo>("BoxCustomer")->chosenId(), customer);
    EXPECT_EQ(child<PickerCombo>("BoxCustomer")->currentText(), "王五家电");
    EXPECT_EQ(child<QLineEdit>("Edit8")->text(), "8801,139");
    EXPECT_EQ(child<QLineEdit>("Edit4")->text(), "CALL-1");
    EXPECT_EQ(child<QComboBox>("BoxBillType")->currentText(), "保内");
}

TEST_P(RegistrationLive, EnterInTheRemarkGoesToTheBrandOrTheGridAndOnSavePressesIt)
{
    QLineEdit *remark = child<QLineEdit>("Edit2");
    remark->setFocus();
    QTest::keyClick(remark, Qt::Key_Return);
    EXPECT_EQ(form->focusWidget(), child<QWidget>("BoxBrand"));
    child<QTabWidget>("PageControl1")->setCurrentIndex(1);
    remark->setFocus();
    QTest::keyClick(remark, Qt::Key_Return);
    QWidget *grid = child<QWidget>("DBGridEh2");
    // A grid may pass the focus to a widget inside it, so both are accepted.
    EXPECT_TRUE(form->focusWidget() == grid || grid->isAncestorOf(form->focusWidget()));

    // The chain ends on 保存新增, which Enter then presses.
    child<QTabWidget>("PageControl1")->setCurrentIndex(0);
    // Filled before the chain is walked, as the last Enter really saves.
    fillStandard("E-1");
    QLineEdit *points = child<QLineEdit>("Edit14");
    points->setFocus();
    QTest::keyClick(points, Qt::Key_Return);
    // The key below is sent to the button itself, so without this check it would press it even if
    // Enter had led elsewhere.
    ASSERT_EQ(form->focusWidget(), child<QWidget>("BitBtn1"));
    QTest::keyClick(child<QWidget>("BitBtn1"), Qt::Key_Return);
    EXPECT_EQ(h.last(), "保存成功！");
    EXPECT_EQ(orders(), 1);
}

TEST_P(RegistrationLive, WithoutASerialTheServerDrawsOneInsideTheSave)
{
    server->exec("update xt_accountset set notnullsn = 1");
    // An empty serial number is not sent as a column, so whatever the order has in sn1 came from
    // the server.
    fillStandard("");
    save();
    EXPECT_EQ(h.last(), "保存成功！");
    EXPECT_FALSE(server->scalar("select sn1 from rp_repair").toString().isEmpty());
}

TEST_P(RegistrationLive, TheVoucherPrintsTheSavedOrderOrTheWholeBatch)
{
    // The box is set on each call, because the new bill after a save takes it from the settings
    // again. The single text expected means that printing adds no message of its own.
    auto saveWithVoucher = [&](bool ticked) {
        h.clear();
        child<QCheckBox>("CheckBox4")->setChecked(ticked);
        save();
        EXPECT_EQ(h.texts(), QStringList{"保存成功！"});
    };
    {
        // Set up before the save, since the voucher is printed within it. 500 is the report of a
        // single order, as voucherOf gives it.
        steptest::PrintFolder printer(session.get(), 4, 500);
        fillStandard("V-1");
        saveWithVoucher(true);
        const qint64 id = server->scalar("select repairid from rp_repair where sn1 = 'V-1'").toLongLong();
        ASSERT_FALSE(printer.requests().isEmpty());
        // A request ends in the id and the text: a single order has its id and nothing after the
        // last colon, a batch has 0 and the bill code.
        for (const QString &r : printer.requests())
            EXPECT_TRUE(r.endsWith(QStringLiteral(":%1:").arg(id))) << r.toStdString() << " the new order alone";
        EXPECT_GT(QFileInfo(printer.pdf()).size(), 0);
        // On the voucher's own layout: the order under the captions of its details.
        if (steptest::PrintFolder::canReadText()) {
            const QString text = printer.text();
            for (const char *part :
                 {"维修凭证", "单据编号：", "客户名称：", "序列号1：V-1", "报称故障：", "客户签字："})
                EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << '\n' << text.toStdString();
        }

        // Not ticked: nothing printed.
        fillStandard("V-2");
        // The first voucher's requests are still listed, so the count must stay the same; it
        // cannot be expected to be 0.
        const int before = int(printer.requests().size());
        saveWithVoucher(false);
        EXPECT_EQ(printer.requests().size(), before);
    }
    // Made after the block above has ended the first printer, this one waits for the batch report
    // 501.
    steptest::PrintFolder printer(session.get(), 4, 501);
    child<QTabWidget>("PageControl1")->setCurrentIndex(1);
    hold("BoxCustomer", customer, "王五家电");
    RowSet *rows = child<RowSet>("ClientDataSet2");
    for (int i = 0; i < 2; ++i) {
        MachineData m;
        m.brandId = brand;
        m.sn1 = QStringLiteral("VB-%1").arg(i);
        writeMachineRow(*rows, rows->appendRow(), m);
    }
    saveWithVoucher(true);
    // Taken from the second machine of the batch. The requests must end in this code, which the
    // first machine's order shares.
    const QString code = server->scalar("select billcode from rp_repair where sn1 = 'VB-1'").toString();
    ASSERT_FALSE(code.isEmpty());
    ASSERT_FALSE(printer.requests().isEmpty());
    for (const QString &r : printer.requests())
        EXPECT_TRUE(r.endsWith(QStringLiteral(":0:") + code)) << r.toStdString() << " every order of the bill code";
    EXPECT_GT(QFileInfo(printer.pdf()).size(), 0);
}

VENDREL_LIVE_BACKENDS(RegistrationLive);
