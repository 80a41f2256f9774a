// SPDX-License-Identifier: GPL-3.0-or-later
// The customer pickers and the quick add against a real server on both backends:
// presets matched exactly, customers and devices in use only, the devices of the
// current customer, the results, and the repair registration taking a customer or a
// machine through Select2; the quick add's series, rights and refusals.
#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/common/uihelpers.h"
#include "client/customers/pickers.h"
#include "client/customers/quickadd.h"
#include "client/frames/pagedlist.h"
#include "client/frames/pickers.h"
#include "client/frames/tests/answerlosingrelay.h"
#include "customertest.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

using namespace customertest;
using vendrel::client::customers::CustomerDevicePicker;
using vendrel::client::customers::QuickAddDialog;
using vendrel::client::frames::PagedList;

namespace {

// Fixture for the customer pickers and the quick add. Every test drives the real forms, built by
// class name, against the live server: rows are inserted through the fixture's helpers, the form
// is worked, then its result sets or the database are read back. The harness h collects the
// messages the forms show, so a refusal is checked by its text. For Select2 the outcome is
// pickResult(): 0 while nothing is chosen, 1 when the customer page was taken, 3 when the device
// search was.
class Pickers : public CustomerFormTest {
protected:
    // Opens Select2 on the customers (onDevices 0) or on the device search (1). An empty preset
    // leaves the page it belongs to unsearched. The picker is shown because the keyboard test
    // judges by visibility whether it closed; a failed creation comes back as null for the caller
    // to assert on.
    std::unique_ptr<CustomerDevicePicker> select2(int onDevices, const QString &customer, const QString &serial)
    {
        auto p = make<CustomerDevicePicker>("TForm_AA_CustomerItem_Select2",
                                            {{"StartOnDevices", onDevices},
                                             {"PresetCustomer", customer},
                                             {"PresetSerial", serial}});
        if (p)
            p->show();
        return p;
    }
    // The dialog is not shown: the tests call save() directly. The args are keyed by widget name,
    // so {"CheckBox1", true} ticks that box and {"Edit1", "会员"} fills that field, while "typed" is
    // one text the dialog splits up itself.
    std::unique_ptr<QuickAddDialog> quickAdd(const QVariantMap &args)
    {
        return make<QuickAddDialog>("TForm_AA_CustomerItem_Edit2", args);
    }
};

TEST_P(Pickers, Select1ListsCustomersInUseAndConfirmsOnlyARow)
{
    // The two level codes are chosen against each other: 0201 contains 01 at its end but does not
    // start with it. A subtree filter matching anywhere in the code would let the customer of 0201
    // through.
    const qint64 retail = category("零售", "01");
    category("其他", "0201"); // a code holding 01 inside, not as its prefix
    const qint64 other = server->scalar("select customertypeid from aa_customertype where levelcode = '0201'").toLongLong();
    customer("K1", "张三", "customertypeid", {retail});
    customer("K2", "张四", "customertypeid", {other});
    customer("K3", "停用");
    // useflag 1 takes K3 out of use, so the unfiltered list below holds K1 and K2 only.
    server->exec("update aa_company set useflag = 1 where tablecode = 'K3'");
    auto p = make<PagedList>("TForm_AA_CustomerItem_Select1");
    ASSERT_TRUE(p);
    p->show();
    EXPECT_EQ(column(p->rows(), "tablecode"), (QStringList{"K1", "K2"}));
    // A search inside 零售 keeps its subtree only.
    auto *tree = p->findChild<QTreeWidget *>("TreeView1");
    // The search is recursive and by part of the text, so the node is found at whatever depth it
    // hangs and whatever else its label carries.
    const auto found = tree->findItems("零售", Qt::MatchContains | Qt::MatchRecursive);
    ASSERT_FALSE(found.isEmpty());
    tree->setCurrentItem(found.first());
    // 张 matches both 张三 and 张四, so the text alone would keep two rows; only the category selected
    // in the tree removes K2.
    p->findChild<QLineEdit *>("Edit1")->setText("张");
    trigger(p.get(), "search");
    EXPECT_EQ(column(p->rows(), "tablecode"), QStringList{"K1"});
    trigger(p.get(), "confirm");
    EXPECT_TRUE(p->confirmed());
    // Nothing found: 确定 closes without a row.
    auto q = make<PagedList>("TForm_AA_CustomerItem_Select1");
    q->show();
    q->findChild<QLineEdit *>("Edit1")->setText("没有这个人");
    trigger(q.get(), "search");
    trigger(q.get(), "confirm");
    // Confirming an empty list must not count as a choice. The answer is checked through the
    // method and again through the property, which can be read by name without knowing the class.
    EXPECT_FALSE(q->confirmed());
    EXPECT_FALSE(q->property("confirmed").toBool());
}

TEST_P(Pickers, TheCustomerSearchBoxesSayWhatTheySearch)
{
    const QString tip = QStringLiteral("输入客户编号/客户名称/客户首拼码/联系人/联系电话/地址等进行模糊查询");
    auto p = make<PagedList>("TForm_AA_CustomerItem_Select1");
    ASSERT_TRUE(p);
    p->show();
    auto q = select2(0, QString(), QString());
    ASSERT_TRUE(q);
    // Select2 holds several edits named Edit1, so its search box is reached through the first tab
    // page and the list on it rather than by name from the top.
    for (QWidget *box :
         {static_cast<QWidget *>(p->findChild<QLineEdit *>("Edit1")),
          static_cast<QWidget *>(
              q->findChild<QWidget *>("TabSheet1")->findChild<PagedList *>()->findChild<QLineEdit *>("Edit1"))}) {
        ASSERT_TRUE(box);
        // Removes the balloon left by the box before. Otherwise the second round could find the
        // first one's text, which is the same, and pass without a balloon of its own.
        DestroyCurrentBalloonTip();
        // The enter event is sent by hand, so the test does not depend on where the mouse pointer
        // is.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(box, &enter);
        ASSERT_FALSE(CurrentBalloonTip().isNull());
        EXPECT_EQ(CurrentBalloonTip()->text(), tip);
        EXPECT_EQ(CurrentBalloonTip()->control(), box);
    }
}

TEST_P(Pickers, Select2OpensOnTheCustomerWithHisDevices)
{
    // The quote in the name tests the escaping, and K2, whose name begins with the same text,
    // tests the exact match: a search by part of the name would list both.
    const qint64 a = customer("K1", "O'Neil");
    customer("K2", "O'Neil 二");
    device(a, "S-1");
    device(a, "S-2");
    server->exec("update aa_devicedetail set useflag = 1 where sn1 = 'S-2'");
    auto p = select2(0, "O'Neil", "");
    ASSERT_TRUE(p);
    // The preset is matched exactly; the device search page opens empty.
    EXPECT_EQ(column(p->customers(), "tablecode"), QStringList{"K1"});
    // Pins the whole condition: the quote is doubled, the preset is compared with the name and the
    // short code, and the fixed part keeps to customers in use with an id above 1.
    EXPECT_EQ(p->customerList()->listCondition(),
              " (a.name='O''Neil' or a.namecode='O''Neil') and a.customer=1 and a.companyid>1 and a.useflag=0");
    EXPECT_TRUE(p->found().isEmpty());
    EXPECT_EQ(column(p->devices(), "sn1"), QStringList{"S-1"}); // disabled devices never appear
    // The serial filter narrows the devices, a typed _ or % matching itself only;
    // another customer lists all of his.
    QLineEdit *serial = nullptr;
    // The name Edit1 occurs on both paged lists as well, so the serial box is the one lying inside
    // neither of them.
    for (QLineEdit *e : p->findChildren<QLineEdit *>("Edit1"))
        if (!p->customerList()->isAncestorOf(e) && !p->searchList()->isAncestorOf(e))
            serial = e; // the serial box under the customers
    ASSERT_TRUE(serial);
    // Read as a LIKE pattern, S_1 would match S-1, since _ stands for any one character, and so
    // would S%1. An empty result shows that both are taken literally. Setting the text is enough
    // to refilter; no search is triggered.
    serial->setText("S_1");
    EXPECT_TRUE(p->devices().isEmpty());
    serial->setText("S%1");
    EXPECT_TRUE(p->devices().isEmpty());
    // The filter matches anywhere in the serial: -1 is the end of S-1. S-2 stays away in any case,
    // being out of use.
    serial->setText("-1");
    EXPECT_EQ(column(p->devices(), "sn1"), QStringList{"S-1"});
    // The blanks around a serial are not sought: one pasted from a sheet's cell brings its
    // line break, one typed may end in a blank.
    for (const char *typed : {"S-1\r\n", " S-1 ", "\tS-1"}) {
        serial->setText(QString::fromLatin1(typed));
        EXPECT_EQ(column(p->devices(), "sn1"), QStringList{"S-1"}) << typed;
    }
    serial->setText("X");
    EXPECT_TRUE(p->devices().isEmpty());
    // With X typed no machine is left, yet finishing still yields 1: the customer is taken without
    // a machine.
    p->finish();
    EXPECT_EQ(p->pickResult(), 1);
}

TEST_P(Pickers, Select2OpensOnTheDevicesBySerial)
{
    const qint64 a = customer("K1", "甲");
    // SN'90 begins with SN'9, so the preset finding a single row proves an exact match, and the
    // quote proves the escaping on this page too.
    device(a, "SN'9");
    device(a, "SN'90");
    auto p = select2(1, "", "SN'9");
    ASSERT_TRUE(p);
    EXPECT_EQ(column(p->found(), "sn1"), QStringList{"SN'9"});
    // The found device row carries its owner's number, so a caller can tell the customer without a
    // second query.
    EXPECT_EQ(p->found().value(0, u"by_customerno").toString(), "K1");
    EXPECT_TRUE(p->customers().isEmpty()); // the customer page waits for a search
    p->finish();
    EXPECT_EQ(p->pickResult(), 3);
    // A search of the devices by the customer's name.
    auto q = select2(1, "", "");
    q->searchList()->findChild<QLineEdit *>("Edit1")->setText("甲");
    // The same box also searches by the owner's name: both serials belong to 甲, hence two rows.
    q->searchList()->search();
    EXPECT_EQ(q->found().rowCount(), 2);
}

// By keyboard alone: Enter in the search box searches, Down goes on into the rows, and
// Enter there takes the row reached as a double click does: the customer, one of his
// machines, a machine found by serial. Enter in an empty list chooses nothing.
TEST_P(Pickers, Select2TakesTheRowReachedByEnter)
{
    customer("K1", "甲");
    const qint64 b = customer("K2", "乙");
    device(b, "S-1");
    device(b, "S-2");
    // Keys have to go to the inner table view, not to the DataGrid around it.
    const auto gridOf = [](QWidget *w) { return w->findChild<DataGrid *>()->view(); };
    const auto enter = [](QWidget *w) { QTest::keyClick(w, Qt::Key_Return); };
    const auto down = [](QWidget *w) { QTest::keyClick(w, Qt::Key_Down); };

    auto p = select2(0, "", "");
    ASSERT_TRUE(p);
    auto *box = p->customerList()->findChild<QLineEdit *>("Edit1");
    QTableView *customers = gridOf(p->customerList());
    // A text that matches no customer empties the list first. Down and Enter there must leave the
    // picker open with result 0, not close it without a row.
    box->setText("none");
    enter(box);
    ASSERT_TRUE(p->customers().isEmpty());
    down(box);
    enter(customers);
    EXPECT_TRUE(p->isVisible()) << "an empty list";
    EXPECT_EQ(p->pickResult(), 0);
    box->setText("K");
    enter(box);
    ASSERT_EQ(column(p->customers(), "tablecode"), (QStringList{"K1", "K2"}));
    EXPECT_TRUE(p->isVisible());
    // Clears the current row, so that Down in the box has to reach the first row by itself. From
    // there one more Down gives K2; were the first key lost, the row would be K1 and the assertion
    // would fail.
    customers->setCurrentIndex(QModelIndex());
    down(box);
    // Asks the picker for its own focus widget, which does not require the window to be the active
    // one on the desktop.
    EXPECT_EQ(p->focusWidget(), customers) << "Down in the box goes into the rows";
    down(customers);
    ASSERT_EQ(p->customers().fieldValue(u"tablecode").toString(), "K2");
    enter(customers);
    EXPECT_FALSE(p->isVisible());
    EXPECT_EQ(p->pickResult(), 1);
    EXPECT_EQ(p->customers().fieldValue(u"tablecode").toString(), "K2");

    // Assigning the new picker destroys the old one, and box and customers with it. box is
    // therefore looked up again before its next use.
    p = select2(0, "乙", "");
    ASSERT_EQ(column(p->devices(), "sn1"), (QStringList{"S-1", "S-2"}));
    QTableView *devices = p->findChild<DataGrid *>("DBGridEh2")->view();
    devices->setFocus();
    devices->setCurrentIndex(devices->model()->index(0, 0));
    down(devices);
    enter(devices);
    EXPECT_FALSE(p->isVisible());
    // A machine taken from under a customer still reports 1, like the customer alone; the machine
    // is read from the current row of devices(). Result 3 is kept for the device search.
    EXPECT_EQ(p->pickResult(), 1);
    EXPECT_EQ(p->devices().fieldValue(u"sn1").toString(), "S-2");

    p = select2(1, "", "");
    box = p->searchList()->findChild<QLineEdit *>("Edit1");
    QTableView *found = gridOf(p->searchList());
    box->setText("none");
    enter(box);
    ASSERT_TRUE(p->found().isEmpty());
    enter(found);
    EXPECT_TRUE(p->isVisible()) << "an empty list";
    box->setText("S-");
    enter(box);
    ASSERT_EQ(p->found().rowCount(), 2);
    found->setCurrentIndex(QModelIndex());
    down(box);
    down(found);
    // Read before Enter and not written as a fixed serial, because only the number of found rows
    // is asserted, not their order. Two Downs from the box reach row 1, whichever machine that is.
    const QString second = p->found().value(1, u"sn1").toString();
    enter(found);
    EXPECT_FALSE(p->isVisible());
    EXPECT_EQ(p->pickResult(), 3);
    EXPECT_EQ(p->found().fieldValue(u"sn1").toString(), second);
}

TEST_P(Pickers, QuickAddDrawsTheSeriesOfItsRoles)
{
    // One combination of ticked roles with the code series and the company column expected from
    // it.
    struct Case {
        const char *what;
        QVariantMap roles;
        const char *prefix; // of the drawn code
        const char *flag;
    };
    // Each case ticks two boxes, to show which one decides the series: the customer's KH stands
    // with the member box ticked as well, and manufacturer with shop draws CS.
    const Case cases[] = {
        {"customer and member", {{"CheckBox1", true}, {"CheckBox5", true}}, "KH", "customer"},
        {"manufacturer and shop", {{"CheckBox2", true}, {"CheckBox3", true}}, "CS", "provider"},
    };
    int n = 0;
    for (const Case &c : cases) {
        QVariantMap args = c.roles;
        // One typed text is split into name and number: 王五13800-13800 gives 王五 in Edit1 and
        // 13800-13800 in Edit4. The counter changes the last digit, so the two cases save
        // different numbers.
        args.insert("typed", QStringLiteral("王五13800-1380%1").arg(n++));
        auto d = quickAdd(args);
        ASSERT_TRUE(d);
        EXPECT_EQ(frametest::text(d.get(), "Edit1"), "王五") << c.what;
        EXPECT_TRUE(frametest::text(d.get(), "Edit4").startsWith("13800-1380")) << c.what;
        ASSERT_TRUE(d->save()) << c.what << " " << h.last().toStdString();
        const QString code = server->scalar("select tablecode from aa_company where companyid = ?", {d->companyId()}).toString();
        EXPECT_TRUE(code.startsWith(c.prefix)) << c.what << " " << code.toStdString();
        // The column name is put into the text because a placeholder can bind only a value, not a
        // column. It comes from the table above.
        EXPECT_EQ(server->scalar(QString("select %1 from aa_company where companyid = ?").arg(c.flag), {d->companyId()}).toInt(), 1)
            << c.what;
        EXPECT_EQ(server->scalar("select mobile from aa_company where companyid = ?", {d->companyId()}).toString(),
                  frametest::text(d.get(), "Edit4"));
    }
    // Only the member box: no role.
    auto d = quickAdd({{"CheckBox5", true}, {"Edit1", "会员"}});
    // The member box alone does not make the company a customer, provider or anything else, so the
    // save is refused although a name is given.
    EXPECT_FALSE(d->save());
    EXPECT_EQ(h.last(), "请确定单位标志！");
}

// A quick-added customer whose save's answer is lost after the server wrote it, its name
// changed before it is saved again: the same save, refused, and one customer stands.
TEST_P(Pickers, AQuickAddChangedAfterItsSavesAnswerWasLostIsNotSavedTwice)
{
    using vendrel::client::testing::LiveServer;
    // The relay sits between client and server, so an answer can be dropped after the server has
    // done the work. The clients must be pointed at it before the login, or the traffic would go
    // past it.
    frametest::AnswerLosingRelay relay(server->port());
    ASSERT_NE(relay.port(), 0);
    server->pointClientsAt(relay.port());
    const auto login = [&] { return server->loginAdministrator(*session); };
    ASSERT_TRUE(login());
    const auto named = [&](const char *name) {
        return count("select count(*) from aa_company where name = ?", {QString::fromUtf8(name)});
    };
    auto d = quickAdd({{"CheckBox1", true}, {"Edit1", "赵六"}});
    ASSERT_TRUE(d);
    // Armed only after the login, for the answer of this one message. The count of lost answers
    // below proves that the save really met the loss and did not fail for another reason.
    relay.loseAnswerOf(AA_MutliTB);
    EXPECT_FALSE(d->save());
    ASSERT_EQ(relay.lost(), 1);
    EXPECT_EQ(h.last(), lostAnswerText());
    EXPECT_EQ(named("赵六"), 1) << "the server wrote it";
    // The session has to log in again after the loss before anything more can be asked of the
    // server.
    ASSERT_TRUE(login());
    // The dialog is the same one, which makes this a repeat of the first save even with another
    // name. Expected afterwards: 赵六 once, 赵六丰 not at all, so neither a second row nor a renamed
    // first one.
    d->findChild<QLineEdit *>("Edit1")->setText("赵六丰");
    EXPECT_FALSE(d->save());
    EXPECT_EQ(h.last(), QStringLiteral("该操作在连接中断前已经完成，请刷新后查看！"));
    EXPECT_EQ(named("赵六丰"), 0);
    EXPECT_EQ(named("赵六"), 1);
    // Takes the clients off the relay's port while the relay still exists; it goes with the end of
    // this scope.
    server->pointClientsAt(0);
}

TEST_P(Pickers, QuickAddTestsTheRightOfEveryTickedRole)
{
    // The operator's single right covers the customer role but not CheckBox3's. With both ticked
    // the save must be refused as a whole, not carried out for the permitted role.
    loginOperator({"0200203"});
    auto d = quickAdd({{"CheckBox1", true}, {"CheckBox3", true}, {"Edit1", ""}});
    EXPECT_FALSE(d->save());
    EXPECT_EQ(h.last(), "您没有此项权限，请联系管理员！"); // before the empty name
    // Counted before the two name lengths are tried: 26 characters are refused, 25 are saved. The
    // total rising by exactly one shows that the refusal wrote nothing.
    const qint64 before = count("select count(*) from aa_company");
    d = quickAdd({{"CheckBox1", true}, {"Edit1", QString(26, QChar(0x540D))}});
    EXPECT_FALSE(d->save());
    EXPECT_EQ(h.last(), "名称太长，请重新输入！");
    d = quickAdd({{"CheckBox1", true}, {"Edit1", QString(25, QChar(0x540D))}});
    EXPECT_TRUE(d->save()) << h.last().toStdString();
    EXPECT_EQ(count("select count(*) from aa_company"), before + 1);
}

// 维修登记 through the real picker: a customer without machines brings his own key,
// his salesman's and department's, a machine found by its serial brings its customer
// and model; the saved order keeps those keys. Ids of customers, staff, departments,
// models and machines differ, so a key read from another field shows.
TEST_P(Pickers, TheRepairRegistrationTakesThePickedCustomerOrMachine)
{
    const qint64 department = add("insert into aa_department (name) values ('售后部')", {}, "departmentid");
    // These staff, like the customers K7 to K12, the model BCD-0 and the OLD machines further
    // down, exist to push the ids of the tables apart.
    for (const char *name : {"甲", "乙", "丙"})
        add("insert into aa_staff (name) values (?)", {QString::fromUtf8(name)}, "staffid");
    const qint64 salesman =
        add("insert into aa_staff (name, departmentid, salesman) values ('李业务', ?, 1)", {department}, "staffid");
    for (const char *code : {"K7", "K8", "K9", "K10", "K11", "K12"})
        customer(code, QString::fromLatin1(code));
    // The customer names only his salesman. The department is stored on the salesman's staff row,
    // so the form has to get it from there.
    const qint64 mine =
        customer("K20", "王五家电", "salesmanid, linkman, adr, balance, visit", {salesman, "王五", "南街2号", 8, 1});
    const qint64 owner = customer("K21", "赵六家", "salesmanid", {salesman});
    const qint64 brand = add("insert into aa_brand (name, namecode) values ('海尔', 'HE')", {}, "brandid");
    const qint64 type = add("insert into aa_repairtype (name, namecode) values ('冰箱', 'BX')", {}, "repairtypeid");
    add("insert into aa_repairmodal (name, brandid, repairtypeid) values ('BCD-0', ?, ?)", {brand, type},
        "repairmodalid");
    const qint64 model = add("insert into aa_repairmodal (name, namecode, brandid, repairtypeid) values "
                             "('BCD-1', 'BCD', ?, ?)",
                             {brand, type}, "repairmodalid");
    for (int i = 0; i < 4; ++i)
        device(mine, QStringLiteral("OLD-%1").arg(i));
    server->exec("update aa_devicedetail set useflag = 1 where customerid = ?", {mine}); // no machine of his listed
    const qint64 machine = device(owner, "SN-77");
    server->exec("update aa_devicedetail set repairmodalid = ?, sn2 = 'X2', linkman = '赵六' where devicedetailid = ?",
                 {model, machine});
    // Guards the setup itself: if two of these ids were equal, a key taken from the wrong field
    // would go unnoticed in the checks below.
    ASSERT_NE(machine, model);
    ASSERT_NE(owner, machine);

    std::unique_ptr<QWidget> reg = frametest::make(QStringLiteral("TForm_RP_Reg"));
    ASSERT_TRUE(reg);
    reg->show();
    const auto child = [&](const char *name) { return reg->findChild<QWidget *>(QString::fromLatin1(name)); };
    const auto chosen = [&](const char *box) { return static_cast<frames::PickerCombo *>(child(box))->chosenId(); };
    const auto text = [&](const char *edit) { return static_cast<QLineEdit *>(child(edit))->text(); };
    int result = -1;
    // Queues a driver for the dialog and then clicks the hint panel that opens it. The driver must
    // be queued first, since the click returns only when the dialog is done. It finishes the
    // picker on what the preset found and reads pickResult() while the picker still exists. A
    // dialog of another class is rejected, so the test fails instead of waiting.
    const auto pick = [&](const char *panel) {
        h.drivers.push_back([&](QDialog *d) {
            auto *p = dynamic_cast<CustomerDevicePicker *>(static_cast<QWidget *>(d));
            EXPECT_TRUE(p);
            if (!p)
                return int(QDialog::Rejected);
            p->show();
            QApplication::processEvents();
            p->finish();
            result = p->pickResult();
            return int(QDialog::Accepted);
        });
        QTest::mouseClick(child(panel), Qt::LeftButton);
    };

    // The typed name reaches the picker as its preset. His machines are all out of use, so the
    // result is 1 and only the customer's own data fills the form: contact, address and the
    // balance of 8.
    static_cast<frames::PickerCombo *>(child("BoxCustomer"))->setEditText("王五家电");
    pick("Panel_HintCustomer");
    EXPECT_EQ(result, 1) << h.texts().join('|').toStdString();
    EXPECT_EQ(chosen("BoxCustomer"), mine);
    EXPECT_EQ(chosen("BoxSalesman"), salesman);
    EXPECT_EQ(chosen("BoxDepartment"), department);
    EXPECT_EQ(text("Edit7"), "王五");
    EXPECT_EQ(text("Edit11"), "南街2号");
    EXPECT_EQ(text("Edit6"), "8");

    // The form still holds the first customer. The machine's owner has to replace him, and brand
    // and model follow from the model key set on the machine.
    static_cast<QLineEdit *>(child("Edit4"))->setText("SN-77");
    pick("Panel_HintSN1");
    EXPECT_EQ(result, 3);
    EXPECT_EQ(chosen("BoxCustomer"), owner);
    EXPECT_EQ(chosen("BoxBrand"), brand);
    EXPECT_EQ(chosen("BoxRepairmodal"), model);
    EXPECT_EQ(text("Edit9"), "X2");
    // Drops the messages so far, so the last one can only come from this save.
    h.clear();
    static_cast<QPushButton *>(child("BitBtn1"))->click();
    EXPECT_EQ(h.last(), "保存成功！") << h.texts().join('|').toStdString();
    // All keys are tested in one row, so an order with the right customer but another model,
    // brand, type or salesman does not count.
    EXPECT_EQ(count("select count(*) from rp_repair where customerid = ? and repairmodalid = ? and brandid = ? and "
                    "repairtypeid = ? and sn1 = 'SN-77' and salesmanid = ?",
                    {owner, model, brand, type, salesman}),
              1);
}

// Tests written with TEST_P run only once their suite is instantiated; this does it for the live
// backends.
VENDREL_LIVE_BACKENDS(Pickers);

} // namespace
