// SPDX-License-Identifier: GPL-3.0-or-later
// The customer and logistics directories and their editor against a real server on
// both backends: the search conditions, the department scope, batch deletes and
// category changes, and the saves (drawn codes, changes only, devices in the same
// call, refusals that roll everything back).
#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/queryhelpers.h"
#include "client/customers/companyeditor.h"
#include "client/frames/pagedlist.h"
#include "client/frames/pickers.h"
#include "client/frames/tests/answerlosingrelay.h"
#include "client/service/steps/tests/printfolder.h"
#include "customertest.h"
#include "server/core/testing/serverfixture.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace customertest;
using vendrel::client::customers::CompanyEditor;
using vendrel::client::frames::PagedList;

namespace {

// Fixture for the directory and editor tests. directory() opens a list, search() and mark() drive
// it as a clerk would, and editor() opens the record form on that list's own rows, so what a save
// writes back can be read from the same RowSet. The list is declared before its editor in the
// tests, because the editor is handed a pointer to the list's rows and must not outlive them.
class CompanyForms : public CustomerFormTest {
protected:
    // The form class picks the directory: customers by default, logistics companies with
    // TForm_AA_ExpressItem. The result is null when the form cannot be made, so callers assert it
    // before use.
    std::unique_ptr<PagedList> directory(const QString &formClass = "TForm_AA_CustomerItem")
    {
        auto list = make<PagedList>(formClass);
        if (list)
            list->show();
        return list;
    }
    // The mode is an index into ComboBox1, not a value. Both widgets are filled before the action
    // is triggered, since the action builds its condition from what they hold at that moment.
    static void search(PagedList &l, int mode, const QString &text)
    {
        l.findChild<QComboBox *>("ComboBox1")->setCurrentIndex(mode);
        l.findChild<QLineEdit *>("Edit1")->setText(text);
        trigger(&l, "search");
    }
    // Mode 0 opens an empty form for a new record, mode 1 the list's current row, so a test with
    // several rows locates the wanted one first. The rows travel as a QObject pointer inside a
    // QVariant, which lets the editor work on the list itself instead of a copy.
    static std::unique_ptr<CompanyEditor> editor(const QString &formClass, PagedList &list, int mode)
    {
        auto e = make<CompanyEditor>(formClass, {{"editMode", mode}, {"listRows", QVariant::fromValue<QObject *>(&list.rows())}});
        if (e)
            e->show();
        return e;
    }
    // Rows are found by code because a row number depends on the sort order and on what was
    // deleted before. A code that is not listed marks nothing and raises no failure here; the
    // checks after the action show it.
    static void mark(PagedList &l, const QString &code)
    {
        for (int r = 0; r < l.rows().rowCount(); ++r)
            if (l.rows().value(r, u"tablecode").toString() == code)
                l.setMark(r, true);
    }
};

// Compares the exact condition text as well as the row count, because a wrong condition can still
// give the right number of rows on so little data.
TEST_P(CompanyForms, DirectorySearchModesBuildTheirConditions)
{
    customer("K1", "张三");
    // 150 points put this customer between the limits used below: he meets >=100 and >=99.5 but
    // not >=1000, while K1, given no points, meets none of them.
    customer("K2", "李四", "totalintegral", {150});
    auto list = directory();
    ASSERT_TRUE(list);
    // The condition of a freshly opened list differs in form from that of an empty search, which
    // starts with 1=1; both select the same two customers.
    EXPECT_EQ(list->listCondition(), " (a.customer=1 and a.companyid>1)");
    EXPECT_EQ(list->rows().rowCount(), 2); // the walk-in customer is never listed
    struct Case {
        int mode;
        const char *text;
        const char *condition; // "" : no request, the condition stays
        int rows;
    };
    // An apostrophe is doubled to stay inside the SQL literal, and a typed % gets a backslash that
    // the escape clause declares. So "50%" becomes '%50\%%': any start, 50, a real percent sign,
    // any end. In mode 14 the text is read as a number first, so "1,000" goes out as 1000 and the
    // blanks around 99.5 are dropped.
    const Case cases[] = {
        {2, "", " 1=1 and a.customer=1 and a.companyid>1", 2},
        {15, "", " 1=1 and a.customer=1 and a.companyid>1", 2},
        {14, "100", " a.totalintegral>=100 and a.customer=1 and a.companyid>1", 1},
        {14, "1,000", " a.totalintegral>=1000 and a.customer=1 and a.companyid>1", 0}, // the C locale's number
        {14, " 99.5 ", " a.totalintegral>=99.5 and a.customer=1 and a.companyid>1", 1},
        {2, "O'Neil",
         " (a.name like '%O''Neil%' escape '\\' or a.namecode like '%O''Neil%' escape '\\' or a.fullname like "
         "'%O''Neil%' escape '\\') and a.customer=1 and a.companyid>1",
         0},
        {0, "50%", " a.tablecode like '%50\\%%' escape '\\' and a.customer=1 and a.companyid>1", 0},
    };
    // The searches run one after another on the same list, so the exact match also shows that a
    // new condition replaces the previous one and is not added to it.
    for (const Case &c : cases) {
        search(*list, c.mode, c.text);
        EXPECT_EQ(list->listCondition(), QString(c.condition)) << c.mode << " " << c.text;
        EXPECT_EQ(list->rows().rowCount(), c.rows) << c.mode << " " << c.text;
    }
    // Typed % and _ match themselves.
    customer("P50%", "百分");
    // The counterexample: with % and _ taken as wildcards, both "50%" and "P_0" would match P500
    // and P50% alike.
    customer("P500", "五百");
    search(*list, 0, "50%");
    EXPECT_EQ(column(list->rows(), "tablecode"), QStringList{"P50%"});
    search(*list, 0, "P_0");
    EXPECT_TRUE(list->rows().isEmpty());
    // Mode 14 with text that is no number, and 显示全部 with text: nothing is asked.
    const QString before = list->listCondition();
    // The condition in force here is that of the "P_0" search. It is compared after both refused
    // searches, so either of them replacing it would fail the test. Mode 15 lists everybody when
    // the text is empty, as in the table above, but does nothing when there is text.
    search(*list, 14, "abc");
    EXPECT_EQ(h.last(), "积分余额应为数字，请重新输入！");
    search(*list, 15, "abc");
    EXPECT_EQ(list->listCondition(), before);
}

// 打印当前客户资料 prints the current customer and 打印当前全部客户资料 the directory's
// condition, each customer as a card of his record's captions on the delivered
// layout, from the server's data.
TEST_P(CompanyForms, CustomerRecordsPrintTheCurrentOrEveryListedCustomerOnTheirLayout)
{
    // The contact and mobile number are filled in so that the printed card has values to look for
    // behind those captions.
    const qint64 k1 = customer("K1", "张三", "linkman, mobile", {"张先生", "13800000001"});
    customer("K2", "李四");
    auto list = directory();
    ASSERT_TRUE(list);
    // Makes K1 the current row, which printCurrent prints; without it the result would hang on the
    // list's order.
    ASSERT_TRUE(list->rows().locate(u"companyid", k1));
    for (const char *command : {"printCurrent", "printAll"}) {
        SCOPED_TRACE(command);
        const bool all = QLatin1String(command) == QLatin1String("printAll");
        // Made anew for each command, so the PDF and the recorded requests belong to that command
        // alone.
        steptest::PrintFolder printer(session.get(), 7, 802);
        h.clear();
        trigger(list.get(), QString::fromLatin1(command));
        EXPECT_GT(QFileInfo(printer.pdf()).size(), 0) << h.texts().join('|').toStdString();
        EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
        // The request carries a condition and no rows: the current customer goes by his key, the
        // whole directory by the list's own condition, so a search in force also limits what
        // printAll prints.
        EXPECT_EQ(printer.requests(),
                  QStringList{QStringLiteral("0:0:") +
                              (all ? list->listCondition() : QStringLiteral(" a.companyid=%1").arg(k1))});
        // Where the PDF's text cannot be extracted, the file size and the request are all that is
        // checked, and the loop goes on to the next command.
        if (!printer.canReadText())
            continue;
        const QString text = printer.text();
        EXPECT_TRUE(text.contains(QStringLiteral("编号：K1"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("联系人：张先生"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("手机号码：13800000001"))) << text.toStdString();
        // One comparison for both directions: K2 must be on the paper for printAll and must be
        // missing for printCurrent.
        EXPECT_EQ(text.contains(QStringLiteral("编号：K2")), all) << text.toStdString();
    }
}

// The same operator opens the directory twice, before and after he is bound to a department, and
// the two lists are compared.
TEST_P(CompanyForms, DepartmentBoundOperatorSeesHisOwnCustomersOnly)
{
    loginOperator({"0200202", "0200203", "0200204", "0200205"}, "业务甲");
    const qint64 me = clientContext().currentStaffId();
    const qint64 dept = server->insert("insert into aa_department (name) values ('一部')", {}, "departmentid");
    // K1 names the operator as its salesman and K2 names nobody, so K2 is the one that must vanish
    // once the scope applies.
    customer("K1", "他的", "salesmanid", {me});
    customer("K2", "别人的");
    {
        auto list = directory(); // bound to no department: every customer
        ASSERT_TRUE(list);
        EXPECT_EQ(column(list->rows(), "tablecode"), (QStringList{"K1", "K2"}));
    }
    // Nothing but this row changes between the two lists, and there is no new login. The narrower
    // result therefore shows that the server looks the binding up when it answers and does not
    // keep what it knew at login.
    server->exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {me, dept});
    auto list = directory();
    ASSERT_TRUE(list);
    EXPECT_EQ(column(list->rows(), "tablecode"), QStringList{"K1"});
    // K2 carries this text in its name, so the empty result comes from the scope and not from a
    // search that matches nobody.
    search(*list, 2, "别人");
    EXPECT_TRUE(list->rows().isEmpty()) << "a search stays within the scope";
    // The scope is the server's: the client's condition carries none.
    EXPECT_FALSE(list->listCondition().contains("salesmanid"));
    EXPECT_FALSE(list->listCondition().contains("aa_staffdepartment"));
}

// A batch delete is not all or nothing: the customers that can go are deleted, and the one with a
// device stays.
TEST_P(CompanyForms, BatchDeletePassesOverTheWalkInAndReportsReferencedCustomers)
{
    customer("K1", "可删");
    const qint64 used = customer("K2", "有机器");
    // The device refers to K2, and this reference is what makes the server keep him.
    device(used, "SN-1");
    customer("K3", "也可删");
    auto list = directory();
    ASSERT_TRUE(list);
    mark(*list, "K1");
    mark(*list, "K2");
    mark(*list, "K3");
    // Answers to message boxes and drivers for dialogs are queued before the action, because the
    // action does not return until its dialogs are closed and the test cannot step in between.
    h.answers.push_back(QMessageBox::Yes);
    h.drivers.push_back([](QDialog *) { return int(QDialog::Accepted); }); // the result dialog
    trigger(list.get(), "delete");
    // The question counts all three marks, K2 included: whether a customer is referenced shows up
    // during the delete and not before the question.
    EXPECT_EQ(h.shown.first().text, "您当前选中3条记录，是否确定删除？");
    EXPECT_EQ(column(list->rows(), "tablecode"), QStringList{"K2"});
    EXPECT_EQ(count("select count(*) from aa_company where companyid = ?", {used}), 1);
    EXPECT_EQ(count("select count(*) from aa_company where companyid = 1"), 1);
}

// Runs the change twice because the request takes two shapes: several marked customers go as a
// list of keys, a single one by a condition on its key.
TEST_P(CompanyForms, CategoryChangeMovesTheMarkedCustomersOnly)
{
    const qint64 retail = category("零售", "01");
    const qint64 wholesale = category("批发", "02");
    customer("K1", "甲", "customertypeid", {retail});
    customer("K2", "乙", "customertypeid", {retail});
    customer("K3", "丙", "customertypeid", {retail});
    auto list = directory();
    ASSERT_TRUE(list);
    // Nothing is marked yet. The current row does not stand in for a mark, so the action ends with
    // the message and no dialog needs a driver.
    trigger(list.get(), "updateCategory");
    EXPECT_EQ(h.last(), "请先选择您要更新的记录！");
    mark(*list, "K1");
    mark(*list, "K3");
    // The tree form in pick mode: 批发 picked with 开始更新.
    const auto pickWholesale = [](QDialog *d) {
        auto *tree = d->findChild<QTreeWidget *>("TreeView1");
        // The search goes through all levels of the tree and accepts the name as part of an item's
        // text. If nothing is found, the current item stays as it was and the category checks
        // after the update fail.
        const auto found = tree->findItems("批发", Qt::MatchContains | Qt::MatchRecursive);
        if (!found.isEmpty())
            tree->setCurrentItem(found.first());
        trigger(d, "startUpdate");
        return int(QDialog::Accepted);
    };
    // Queued once for each update, since every run of the action opens the tree form again; the
    // second push is for K2's turn.
    h.drivers.push_back(pickWholesale);
    {
        // The two marked customers go in one call, by their keys.
        vendrel::client::testing::ScriptedCalls calls(*vendrel::client::clientContext().server);
        trigger(list.get(), "updateCategory");
        ASSERT_EQ(calls.count(vendrel::AA_Update1), 1);
        // Field 10 holds the keys joined by commas. Their order is no part of the contract, so
        // both lists are sorted before comparing; sorting as text is enough, as both sides are
        // sorted the same way.
        QStringList keys = calls.lastRequest(vendrel::AA_Update1).value(10).split(',');
        keys.sort();
        QStringList expected;
        for (const char *code : {"K1", "K3"})
            expected << server->scalar("select companyid from aa_company where tablecode = ?", {QString(code)}).toString();
        expected.sort();
        EXPECT_EQ(keys, expected);
    }
    EXPECT_EQ(h.last(), "客户类别更新成功！");
    for (const char *code : {"K1", "K3"})
        EXPECT_EQ(server->scalar("select customertypeid from aa_company where tablecode = ?", {QString(code)}).toLongLong(),
                  wholesale);
    EXPECT_EQ(server->scalar("select customertypeid from aa_company where tablecode = 'K2'").toLongLong(), retail);
    EXPECT_EQ(list->markedCount(), 0) << "the moved customers leave the marks";
    // One marked customer goes alone, by its own row's condition, and moves alone.
    mark(*list, "K2");
    h.drivers.push_back(pickWholesale);
    const qint64 k2 = server->scalar("select companyid from aa_company where tablecode = 'K2'").toLongLong();
    {
        vendrel::client::testing::ScriptedCalls calls(*vendrel::client::clientContext().server);
        trigger(list.get(), "updateCategory");
        ASSERT_EQ(calls.count(vendrel::AA_Update1), 1);
        const QStringList sent = calls.lastRequest(vendrel::AA_Update1);
        // The counterpart of the batch: here the key stands in field 2 as a condition and the key
        // list in field 10 is empty.
        EXPECT_EQ(sent.value(2), "companyid=" + QString::number(k2));
        EXPECT_EQ(sent.value(10), "");
    }
    EXPECT_EQ(h.last(), "客户类别更新成功！");
    EXPECT_EQ(server->scalar("select customertypeid from aa_company where companyid = ?", {k2}).toLongLong(),
              wholesale);
    // K1 and K3 from the first update and K2 from the second make the 3.
    EXPECT_EQ(count("select count(*) from aa_company where customertypeid = ?", {wholesale}), 3);
    EXPECT_EQ(list->markedCount(), 0);
    // A picked id below 1 takes the customer out of every category; the stamps are the
    // server's.
    const QVariantList req = vendrel::client::frames::classUpdateRequest("aa_company", "companyid", "customertypeid", 9, 0);
    // Called with key 9 and picked id 0. The column becomes null and not 0, so no customer points
    // to a category that does not exist.
    EXPECT_EQ(req.value(1).toString(), " customertypeid=null");
    EXPECT_EQ(req.value(2).toString(), "companyid=9");
    EXPECT_EQ(req.value(3).toString(), " companyid<0");
    const QVariantList batch =
        vendrel::client::frames::classBatchRequest("aa_company", "companyid", "customertypeid", {"9", "12"}, 4);
    // mid(1, 5) takes fields 1 to 5. Field 2, the key condition of the single form, must be empty
    // here, because the customers are named in field 10.
    EXPECT_EQ(batch.mid(1, 5), (QVariantList{" customertypeid=4", "", " companyid<0", "", "0"}));
    EXPECT_EQ(batch.value(10).toString(), "9,12");
}

// A category picked in 类别, or Enter there, goes on to 来源, past the "..." button.
TEST_P(CompanyForms, CategoryPickOrEnterGoesOnToTheSource)
{
    category("零售", "001");
    auto list = directory();
    ASSERT_TRUE(list);
    auto e = editor("TForm_AA_CustomerItem_Edit", *list, 0);
    ASSERT_TRUE(e);
    auto *type = e->findChild<vendrel::client::frames::PickerCombo *>("BoxType");
    ASSERT_NE(type, nullptr);
    type->setFocus();
    type->showPopup();
    // The popup has loaded its rows by now, and with the one category in the database pick() has a
    // single row to take.
    ASSERT_EQ(type->rows().rowCount(), 1);
    type->pick();
    EXPECT_EQ(type->currentText(), "零售");
    EXPECT_EQ(e->focusWidget()->objectName(), "BoxSource");
    // Focus goes back to the category box first; otherwise the check after Enter would pass on the
    // focus left by the pick.
    type->setFocus();
    QTest::keyClick(type, Qt::Key_Return);
    EXPECT_EQ(e->focusWidget()->objectName(), "BoxSource");
}

// The editor fits the screen: its buttons in one column, its flags three to a line and
// the category's "..." beside its box, not each on a line of its own.
TEST_P(CompanyForms, EditorKeepsButtonsFlagsAndPickerOnShareableLines)
{
    for (const auto &[formClass, flags] :
         {std::pair{"TForm_AA_CustomerItem", QStringList{"CheckBox1", "CheckBox5", "CheckBox2"}},
          std::pair{"TForm_AA_ExpressItem", QStringList{"CheckBox1", "CheckBox3"}}}) {
        SCOPED_TRACE(formClass);
        auto list = directory(formClass);
        ASSERT_TRUE(list);
        auto e = editor(QString(formClass) + "_Edit", *list, 0);
        ASSERT_TRUE(e);
        // Lets the pending layout work run, so that the positions read below are the final ones.
        QCoreApplication::processEvents();
        // Positions are mapped to the editor because the widgets sit in different parents, whose
        // own coordinates cannot be compared. A widget that is not found gives -1.
        const auto top = [&e](const QString &name) {
            auto *w = e->findChild<QWidget *>(name);
            return w ? w->mapTo(e.get(), QPoint(0, 0)).y() : -1;
        };
        const auto left = [&e](const QString &name) {
            auto *w = e->findChild<QWidget *>(name);
            return w ? w->mapTo(e.get(), QPoint(0, 0)).x() : -1;
        };
        for (const char *b : {"SpeedButton2", "BitBtn1", "BitBtn2", "BitBtn3"})
            EXPECT_EQ(left(b), left("SpeedButton1")) << b;
        for (const QString &f : flags)
            EXPECT_EQ(top(f), top(flags.first())) << f.toStdString();
        if (auto *pick = e->findChild<QWidget *>("SpeedButton3")) {
            auto *box = e->findChild<QWidget *>("BoxType");
            ASSERT_NE(box, nullptr);
            // The button and the box may differ in height, so their tops need not be equal. It is
            // enough that the button's middle lies within the box's height.
            const int middle = pick->mapTo(e.get(), pick->rect().center()).y();
            EXPECT_GE(middle, top("BoxType"));
            EXPECT_LE(middle, top("BoxType") + box->height());
        }
    }
}

// Tab runs down the screen: the head, the first page, then the buttons at the right.
TEST_P(CompanyForms, TabGoesThroughTheFieldsBeforeTheButtons)
{
    for (const char *formClass : {"TForm_AA_CustomerItem", "TForm_AA_ExpressItem"}) {
        auto list = directory(formClass);
        ASSERT_TRUE(list);
        auto e = editor(QString(formClass) + "_Edit", *list, 0);
        ASSERT_TRUE(e);
        QStringList order;
        QWidget *start = e->findChild<QWidget *>("Edit1");
        // The focus chain is a ring, so the walk stops when it is back at Edit1; the isEmpty()
        // test lets it past Edit1 at the very start. Hidden, disabled and unnamed widgets and
        // those that Tab skips are left out, which keeps the fields of the other pages out of the
        // order.
        for (QWidget *w = start; w && (order.isEmpty() || w != start); w = w->nextInFocusChain())
            if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->objectName().isEmpty())
                order << w->objectName();
        const auto at = [&order](const char *name) { return order.indexOf(name); };
        EXPECT_EQ(order.mid(0, 4), (QStringList{"Edit1", "Edit2", "CheckBox4", "PageControl1"})) << formClass;
        EXPECT_LT(at("Edit3"), at("SpeedButton1")) << formClass;
        EXPECT_LT(at("CheckBox3"), at("SpeedButton1")) << formClass; // the first page's last box
        EXPECT_EQ(order.mid(at("SpeedButton1"), 5),
                  (QStringList{"SpeedButton1", "SpeedButton2", "BitBtn1", "BitBtn2", "BitBtn3"}))
            << formClass;
    }
}

// The editors' buttons stand at the right of the pages, not below them, and 基本信息 holds
// two columns of fields above its check boxes, three to a line: one column of every field
// with the buttons under it stood taller than the screen.
TEST_P(CompanyForms, ButtonsStandBesideThePagesAndTheFirstPageHasTwoColumns)
{
    for (const char *formClass : {"TForm_AA_CustomerItem", "TForm_AA_ExpressItem"}) {
        SCOPED_TRACE(formClass);
        auto list = directory(formClass);
        ASSERT_TRUE(list);
        auto e = editor(QString(formClass) + "_Edit", *list, 0);
        ASSERT_TRUE(e);
        e->show();
        QCoreApplication::processEvents();
        auto at = [&](const char *name) {
            QWidget *w = e->findChild<QWidget *>(name);
            EXPECT_TRUE(w) << name;
            return w ? QRect(w->mapTo(e.get(), QPoint(0, 0)), w->size()) : QRect();
        };
        const QRect pages = at("PageControl1");
        for (const char *button : {"SpeedButton1", "SpeedButton2", "BitBtn1", "BitBtn2", "BitBtn3"}) {
            // The two checks work together: to the right of the pages' edge rules out overlapping,
            // and not below their bottom rules out a button row underneath.
            EXPECT_GE(at(button).left(), pages.right()) << button;
            EXPECT_LE(at(button).bottom(), pages.bottom()) << button;
        }
        EXPECT_GT(at("Edit4").left(), at("Edit3").right()) << "常用电话 beside 简称";
        EXPECT_EQ(at("Edit4").top(), at("Edit3").top());
        const bool customer = QString(formClass) == "TForm_AA_CustomerItem";
        // The box beside CheckBox1 depends on the form: CheckBox5 for customers, CheckBox3 for
        // logistics companies.
        EXPECT_EQ(at("CheckBox1").top(), at(customer ? "CheckBox5" : "CheckBox3").top()) << "check boxes share a line";
    }
}

// Follows one new customer from the form to the database, to the list's row and back to an emptied
// form.
TEST_P(CompanyForms, NewCustomerDrawsItsCodeAndTheEditorEmptiesForTheNext)
{
    auto list = directory();
    ASSERT_TRUE(list);
    auto e = editor("TForm_AA_CustomerItem_Edit", *list, 0);
    ASSERT_TRUE(e);
    type(e.get(), "Edit1", "新客户");
    type(e.get(), "Edit4", "111");
    // A device typed into the grid goes with the customer.
    RowSet &dev = e->devices();
    ASSERT_TRUE(dev.isActive());
    // The row is pending in the grid until the save. It has no customer key yet, as the customer
    // does not exist; the check on customerid below shows that the save supplies it.
    const int row = dev.appendRow();
    dev.setValue(row, u"sn1", "NEW-1");
    press(e.get(), "BitBtn1");
    EXPECT_EQ(h.texts(), QStringList()) << server->fixture().errorLogLines().join("\n").toStdString();
    const qint64 id = server->scalar("select companyid from aa_company where fullname = '新客户'").toLongLong();
    // A missing record reads as 0 and key 1 is the walk-in customer, so a real new customer lies
    // above 1.
    ASSERT_GT(id, 1);
    const QString code = server->scalar("select tablecode from aa_company where companyid = ?", {id}).toString();
    EXPECT_TRUE(code.startsWith("KH")) << code.toStdString();
    EXPECT_EQ(server->scalar("select customer from aa_company where companyid = ?", {id}).toInt(), 1);
    EXPECT_EQ(count("select count(*) from aa_devicedetail where customerid = ? and sn1 = 'NEW-1'", {id}), 1);
    // The list holds the new row; the editor is empty and stays a new-customer editor.
    ASSERT_TRUE(list->rows().locate(u"companyid", id));
    EXPECT_EQ(list->rows().fieldValue(u"tablecode").toString(), code);
    EXPECT_EQ(e->editMode(), 0);
    EXPECT_EQ(frametest::text(e.get(), "Edit1"), "");
    // The grid must be emptied with the fields, or the next customer saved from this form would
    // take NEW-1 along. With no change left, closing the form asks nothing either.
    EXPECT_TRUE(e->devices().isEmpty());
    EXPECT_FALSE(e->isChanged());
}

// A new customer's opening date and change time in the directory's row are the server's
// day and moment, which it stores, when the workstation's clock is a day behind or ahead
// of the server's.
TEST_P(CompanyForms, ANewCustomersRowShowsTheServersDayAndTimeItStamped)
{
    const QDate serverDay(2026, 5, 6);
    server->clock().set(QDateTime(serverDay, QTime(10, 0)));
    auto list = directory();
    ASSERT_TRUE(list);
    const struct {
        int workstationOff;
        const char *name;
    } cases[] = {{-1, "早客户"}, {1, "晚客户"}};
    for (const auto &c : cases) {
        // Stops the workstation's clock for this round, a day off the server's: 5 May in the first
        // round and 7 May in the second, against the server's 6 May. A row filled from the local
        // clock would show one of those days.
        const ClockStandsStill clock(QDateTime(serverDay.addDays(c.workstationOff), QTime(10, 0)));
        const QString name = QString::fromUtf8(c.name);
        auto e = editor("TForm_AA_CustomerItem_Edit", *list, 0);
        ASSERT_TRUE(e);
        type(e.get(), "Edit1", name);
        press(e.get(), "BitBtn1");
        EXPECT_EQ(h.texts(), QStringList()) << server->fixture().errorLogLines().join("\n").toStdString();
        const qint64 id = server->scalar("select companyid from aa_company where fullname = ?", {name}).toLongLong();
        ASSERT_GT(id, 1) << c.workstationOff;
        EXPECT_EQ(server->scalar("select startdate from aa_company where companyid = ?", {id}).toDate(), serverDay);
        ASSERT_TRUE(list->rows().locate(u"companyid", id));
        // Compared as ISO text, so that a failure prints both dates legibly.
        EXPECT_EQ(list->rows().fieldValue(u"startdate").toDate().toString(Qt::ISODate).toStdString(),
                  serverDay.toString(Qt::ISODate).toStdString())
            << c.workstationOff;
        const std::string serverTime = QDateTime(serverDay, QTime(10, 0)).toString(Qt::ISODate).toStdString();
        EXPECT_EQ(server->scalar("select updatetime from aa_company where companyid = ?", {id})
                      .toDateTime()
                      .toString(Qt::ISODate)
                      .toStdString(),
                  serverTime);
        EXPECT_EQ(list->rows().fieldValue(u"updatetime").toDateTime().toString(Qt::ISODate).toStdString(), serverTime)
            << c.workstationOff;
    }
}

// A new customer's or logistics company's save whose answer is lost after the server
// wrote it, changed by the clerk before he saves again: the editor sends it as the same
// save, and the server writes nothing and says the first went through.
TEST_P(CompanyForms, ANewCompanyChangedAfterItsSavesAnswerWasLostIsNotSavedTwice)
{
    using vendrel::client::testing::LiveServer;
    // Stands between the clients and the server, passes the calls on and swallows the answer of
    // one chosen method, so the save is written while the editor sees a broken connection.
    frametest::AnswerLosingRelay relay(server->port());
    ASSERT_NE(relay.port(), 0);
    server->pointClientsAt(relay.port());
    const auto login = [&] { return server->loginAdministrator(*session); };
    const struct {
        const char *list, *editor;
        // The two editors save by different methods, so the relay has to be told for each which
        // answer to lose.
        int method;
        const char *first, *changed;
    } cases[] = {{"TForm_AA_CustomerItem", "TForm_AA_CustomerItem_Edit", AA_MutliTB, "丢了应答的客户", "改过的客户"},
                 {"TForm_AA_ExpressItem", "TForm_AA_ExpressItem_Edit", AA_Insert2, "丢了应答的物流", "改过的物流"}};
    int lost = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.editor);
        ASSERT_TRUE(login());
        auto list = directory(c.list);
        ASSERT_TRUE(list);
        auto e = editor(c.editor, *list, 0);
        ASSERT_TRUE(e);
        type(e.get(), "Edit1", c.first);
        relay.loseAnswerOf(c.method);
        h.clear();
        press(e.get(), "BitBtn1");
        // The count runs on over both rounds, 1 and then 2, so each round must lose exactly one
        // answer.
        ASSERT_EQ(relay.lost(), ++lost);
        EXPECT_EQ(h.texts(), QStringList{lostAnswerText()});
        EXPECT_EQ(count("select count(*) from aa_company where fullname = ?", {c.first}), 1) << "the server wrote it";
        // The session has to log in again after the break, while the editor stays open: it still
        // knows the save it could not confirm, and that is what the second press sends.
        ASSERT_TRUE(login());
        type(e.get(), "Edit1", c.changed);
        h.clear();
        press(e.get(), "BitBtn1");
        EXPECT_EQ(h.texts(), QStringList{QStringLiteral("该操作在连接中断前已经完成，请刷新后查看！")});
        // The changed name is stored nowhere and the first name still stands once: the repeat
        // neither adds a second company nor alters the first.
        EXPECT_EQ(count("select count(*) from aa_company where fullname = ?", {c.changed}), 0);
        EXPECT_EQ(count("select count(*) from aa_company where fullname = ?", {c.first}), 1);
    }
    server->pointClientsAt(0);
}

// Saves the same customer twice, first with only a device removed and then with only his own
// fields changed, to show that untouched parts stay as the server has them.
TEST_P(CompanyForms, ChangedCustomerSendsOnlyTheChangeAndKeepsTheServerColumns)
{
    const qint64 id = customer("K1", "甲", "phone, balance, content", {"555", 88, "旧"});
    const qint64 kept = device(id, "A-1");
    const qint64 gone = device(id, "A-2");
    auto list = directory();
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->rows().locate(u"companyid", id));
    auto e = editor("TForm_AA_CustomerItem_Edit", *list, 1);
    ASSERT_TRUE(e);
    EXPECT_EQ(frametest::text(e.get(), "Edit4"), "555");
    EXPECT_EQ(frametest::text(e.get(), "Edit26"), "88");
    EXPECT_FALSE(e->isChanged());
    // Only one device deleted: the customer's columns are not sent.
    ASSERT_EQ(e->devices().rowCount(), 2);
    // deleteDevice() works on the grid's current row, so the device to remove is located first;
    // the Yes queued next answers its question.
    ASSERT_TRUE(e->devices().locate(u"devicedetailid", gone));
    h.answers.push_back(QMessageBox::Yes);
    e->deleteDevice();
    EXPECT_TRUE(e->isChanged());
    ASSERT_TRUE(e->saveRecord(1));
    EXPECT_EQ(count("select count(*) from aa_devicedetail where devicedetailid = ?", {gone}), 0);
    EXPECT_EQ(count("select count(*) from aa_devicedetail where devicedetailid = ?", {kept}), 1);
    EXPECT_FALSE(e->isChanged());
    // A flag and 4000 bytes of terms: saved; the balance stays the server's.
    e->findChild<QCheckBox *>("CheckBox6")->setChecked(true);
    // 2000 Chinese characters at two bytes each in GBK make the 4000 bytes. The column is read
    // back by characters, so a length of 2000 shows that nothing was cut off.
    e->findChild<QPlainTextEdit *>("Memo1")->setPlainText(QString(2000, QChar(0x5408)));
    ASSERT_TRUE(e->saveRecord(1)) << h.last().toStdString();
    EXPECT_EQ(server->scalar("select memberflag from aa_company where companyid = ?", {id}).toInt(), 1);
    EXPECT_EQ(server->scalar("select content from aa_company where companyid = ?", {id}).toString().size(), 2000);
    EXPECT_EQ(server->scalar("select balance from aa_company where companyid = ?", {id}).toDouble(), 88.0);
    // The list's current row takes over the saved flag without a reload.
    EXPECT_EQ(list->rows().fieldValue(u"memberflag").toInt(), 1);
}

// The terms of a customer (price level, discounts, credit) change as numbers; a save
// of an untouched customer sends nothing.
TEST_P(CompanyForms, ChangedTermsOfACustomerAreStoredAsNumbers)
{
    const qint64 id = customer("K1", "甲", "sprice, srate1, srate2, creditamount, creditdays", {2, 1, 1, 0, 0});
    auto list = directory();
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->rows().locate(u"companyid", id));
    auto e = editor("TForm_AA_CustomerItem_Edit", *list, 1);
    ASSERT_TRUE(e);
    auto *level = e->findChild<QComboBox *>("ComboBox6");
    ASSERT_NE(level, nullptr);
    // The level is the item's data and not its position in the box, which is why the change below
    // goes through findData().
    EXPECT_EQ(level->currentData().toInt(), 2);
    vendrel::client::testing::ScriptedCalls calls(*vendrel::client::clientContext().server);
    // Saving with nothing changed counts as success, so a caller cannot tell from the result
    // whether a request went out; the call counter tells it.
    ASSERT_TRUE(e->saveRecord(1));
    EXPECT_EQ(calls.count(vendrel::AA_MutliTB), 0) << "nothing changed, nothing sent";

    level->setCurrentIndex(level->findData(5));
    ASSERT_EQ(level->currentData().toInt(), 5);
    for (const auto &[box, typed] : {std::pair{"Edit19", "0.85"}, std::pair{"Edit20", "0.9"},
                                     std::pair{"Edit21", "5000.5"}, std::pair{"Edit6", "30"}})
        e->findChild<QLineEdit *>(box)->setText(typed);
    ASSERT_TRUE(e->saveRecord(1)) << h.last().toStdString();
    // The counter has run since before the first save, so 1 means that all five changed terms went
    // in a single request.
    EXPECT_EQ(calls.count(vendrel::AA_MutliTB), 1);
    const auto stored = [&](const char *column) {
        // The column name is put into the text because SQL parameters can stand for values but not
        // for names; the key is bound.
        return server->scalar(QStringLiteral("select %1 from aa_company where companyid = ?").arg(column), {id})
            .toDouble();
    };
    EXPECT_EQ(stored("sprice"), 5);
    EXPECT_DOUBLE_EQ(stored("srate1"), 0.85);
    EXPECT_DOUBLE_EQ(stored("srate2"), 0.9);
    EXPECT_DOUBLE_EQ(stored("creditamount"), 5000.5);
    EXPECT_EQ(stored("creditdays"), 30);
    EXPECT_EQ(list->rows().fieldValue(u"sprice").toInt(), 5);
}

TEST_P(CompanyForms, DuplicateSerialInTheGridRollsTheWholeSaveBack)
{
    customer("K0", "老客户");
    // The serial belongs to another customer's device, so the clash is with a stored row and not
    // within the grid.
    device(server->scalar("select companyid from aa_company where tablecode = 'K0'").toLongLong(), "DUP-1");
    auto list = directory();
    ASSERT_TRUE(list);
    auto e = editor("TForm_AA_CustomerItem_Edit", *list, 0);
    ASSERT_TRUE(e);
    type(e.get(), "Edit1", "重号客户");
    RowSet &dev = e->devices();
    dev.setValue(dev.appendRow(), u"sn1", "OK-1");
    // The valid device comes first on purpose: finding neither OK-1 nor the customer afterwards
    // shows that the rows before the clash were taken back too.
    dev.setValue(dev.appendRow(), u"sn1", "DUP-1");
    EXPECT_FALSE(e->saveRecord(0));
    EXPECT_FALSE(h.last().isEmpty());
    EXPECT_EQ(count("select count(*) from aa_company where fullname = '重号客户'"), 0);
    EXPECT_EQ(count("select count(*) from aa_devicedetail where sn1 = 'OK-1'"), 0);
    // The editor keeps what was typed, the grid its pending rows.
    EXPECT_EQ(frametest::text(e.get(), "Edit1"), "重号客户");
    // Both devices are still pending, so the clerk can correct the serial and save again without
    // retyping.
    EXPECT_EQ(e->devices().rowCount(), 2);
}

TEST_P(CompanyForms, EditorAsksBeforeLosingAChangeUnlessItCannotSave)
{
    customer("K1", "甲");
    auto list = directory();
    ASSERT_TRUE(list);
    auto e = editor("TForm_AA_CustomerItem_Edit", *list, 1);
    ASSERT_TRUE(e);
    e->close();
    EXPECT_TRUE(h.shown.isEmpty()); // nothing changed: no question
    e = editor("TForm_AA_CustomerItem_Edit", *list, 1);
    type(e.get(), "Edit14", "改了");
    // Cancel neither saves nor drops the change, so the editor has to be still open afterwards.
    h.answers.push_back(QMessageBox::Cancel);
    e->close();
    EXPECT_EQ(h.last(), "当前数据已更改，是否保存？");
    EXPECT_TRUE(e->isVisible());
    // Without the change right the change is dropped without a question.
    h.clear();
    loginOperator({"0200202", "0200203"});
    e = editor("TForm_AA_CustomerItem_Edit", *list, 1);
    // Under this login the save button is off. A question whether to save would offer something
    // the operator cannot do, so close() drops the change and shows nothing.
    EXPECT_FALSE(e->findChild<QPushButton *>("BitBtn2")->isEnabled());
    type(e.get(), "Edit14", "改了");
    e->close();
    EXPECT_TRUE(h.shown.isEmpty());
}

// Logistics companies share aa_company with the customers and differ by their express flag, so the
// customer K1 must not appear in this list.
TEST_P(CompanyForms, LogisticsCompaniesNumberFromTheirSeriesAndSendChangesOnly)
{
    customer("K1", "只是客户");
    auto list = directory("TForm_AA_ExpressItem");
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->rows().isEmpty());
    auto e = editor("TForm_AA_ExpressItem_Edit", *list, 0);
    ASSERT_TRUE(e);
    type(e.get(), "Edit1", "快运");
    // Blanks count as no short name: the company gets its full name 快运 as the short one, as the
    // check on the name column below shows.
    type(e.get(), "Edit2", "   ");
    press(e.get(), "BitBtn1");
    EXPECT_EQ(h.texts(), QStringList());
    ASSERT_EQ(list->rows().rowCount(), 1);
    const QString code = list->rows().value(0, u"tablecode").toString();
    EXPECT_FALSE(code.trimmed().isEmpty());
    EXPECT_EQ(server->scalar("select express from aa_company where tablecode = ?", {code}).toInt(), 1);
    // A changed full name only.
    list->rows().setCurrentRow(0);
    e = editor("TForm_AA_ExpressItem_Edit", *list, 1);
    type(e.get(), "Edit1", "快运二");
    ASSERT_TRUE(e->saveRecord(1));
    EXPECT_EQ(server->scalar("select fullname from aa_company where tablecode = ?", {code}).toString(), "快运二");
    // The short name was taken from the full name at the first save but does not follow it later:
    // changing the full name to 快运二 sends that column alone.
    EXPECT_EQ(server->scalar("select name from aa_company where tablecode = ?", {code}).toString(), "快运");
    // Without the code and with no drawn code: refused before the server.
    e = editor("TForm_AA_ExpressItem_Edit", *list, 0);
    type(e.get(), "Edit1", "慢运");
    e->findChild<QCheckBox *>("CheckBox4")->setChecked(false);
    EXPECT_FALSE(e->saveRecord(0));
    EXPECT_EQ(h.last(), "物流编号不能为空！");
}

TEST_P(CompanyForms, RolesAreTheServersToGrant)
{
    // An operator who may add customers but not partners: ticking 同为厂商标志 is refused.
    loginOperator({"0200202", "0200203", "0200204"});
    auto list = directory();
    ASSERT_TRUE(list);
    auto e = editor("TForm_AA_CustomerItem_Edit", *list, 0);
    ASSERT_TRUE(e);
    type(e.get(), "Edit1", "想当厂商");
    e->findChild<QCheckBox *>("CheckBox1")->setChecked(true);
    // The form lets the box be ticked; it is the save that fails, and the count below shows that
    // no customer was stored without the flag instead.
    EXPECT_FALSE(e->saveRecord(0));
    EXPECT_EQ(count("select count(*) from aa_company where fullname = '想当厂商'"), 0);
    e->findChild<QCheckBox *>("CheckBox1")->setChecked(false);
    // The same form with the box cleared now saves, so the flag alone was the reason for the
    // refusal and the operator's other rights were enough.
    EXPECT_TRUE(e->saveRecord(0)) << h.last().toStdString();
}

// 促销拜访信息 of the current customer: the real visit list shows his visits alone, and a
// visit recorded there is his (the directory hands over the customer's key).
TEST_P(CompanyForms, TheVisitsOfTheCurrentCustomerAreHisAndANewOneIsRecordedForHim)
{
    const qint64 k1 = customer("K1", "张三");
    const qint64 k2 = customer("K2", "李四");
    customer("K3", "王五");
    // One visit each for K1 and K2, with different texts, so that a list not limited to the
    // current customer would show both.
    for (const auto &[who, opinion] : {std::pair{k1, "张三的"}, std::pair{k2, "李四的"}})
        server->exec("insert into aa_callconfirm (billcode, awoke, customerid, opinion) values (?, 1, ?, ?)",
                     {QStringLiteral("BF%1").arg(who), who, QString::fromUtf8(opinion)});
    auto list = directory();
    ASSERT_TRUE(list);
    // K2 is chosen because he is not the first customer: a visit list that fell back to the first
    // row would show 张三's visit.
    ASSERT_TRUE(list->rows().locate(u"tablecode", "K2"));
    QStringList shown, afterNew;
    // Runs while the visit list is open on the screen. If some other dialog comes up, it is
    // rejected and both lists stay empty, which the checks at the end report.
    h.drivers.push_back([&](QDialog *d) {
        auto *visits = qobject_cast<PagedList *>(d);
        if (!visits || d->objectName() != "TForm_AA_VisitPromotional_Query1")
            return int(QDialog::Rejected);
        shown = column(visits->rows(), "opinion");
        // The form for the new visit opens while this driver is still running. Its own driver goes
        // to the front of the queue to be the next one used, ahead of anything else waiting.
        h.drivers.push_front([](QDialog *n) {
            type(n, "opinion", QStringLiteral("上门"));
            press(n, "BitBtn1");
            // The save button closes the form itself, so the driver hands on the result the form
            // already has.
            return n->result();
        });
        trigger(visits, "newVisit");
        afterNew = column(visits->rows(), "opinion");
        return int(QDialog::Rejected);
    });
    trigger(list.get(), "visits");
    EXPECT_EQ(shown, QStringList{"李四的"});
    // The stored text is the typed 上门 with 【新建拜访】 put in front, and the list shows it at once,
    // after the older visit.
    EXPECT_EQ(afterNew, (QStringList{"李四的", "【新建拜访】上门"})) << h.texts().join('|').toStdString();
    // count() returns the first column of the first row as a number, so here it yields the
    // customer's key and not a number of rows.
    EXPECT_EQ(count("select customerid from aa_callconfirm where opinion = '【新建拜访】上门'"), k2);
}

// The TEST_P bodies above are only patterns; this line makes runnable tests of them, one set for
// each backend.
VENDREL_LIVE_BACKENDS(CompanyForms);

} // namespace
