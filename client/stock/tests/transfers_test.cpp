// SPDX-License-Identifier: GPL-3.0-or-later
// The transfer and application forms through a real server: quoting an application
// fills the store it names and leaves the focus in the other one, takes each open row
// once and its remark once, and the save counts the quoted quantity on the application
// row; a type change empties both stores and keeps the rows; the application list
// audits under kind 12 and un-audits and deletes under kind 14.
#include "client/common/clientcontext.h"
#include "client/frames/billlist.h"
#include "client/frames/detailgrid.h"
#include "client/frames/pagedlist.h"
#include "client/frames/quotepicker.h"
#include "client/stock/stockbill.h"
#include "client/stock/tests/stockforms.h"
#include "client/testing/scriptedcalls.h"

#include <QApplication>
#include <QComboBox>

using namespace vendrel;
using namespace stockforms;

namespace {

// Drives the transfer, application and shortage windows against a live server and checks both what
// the window shows and what the tables then hold. Each TransferForms test calls seed() first, for
// the stores, goods and stock whose keys the fixture keeps; application() builds on these keys,
// and offer() describes the application made last to an ApplicationPicker, so the three must run
// in that order. Quoting then goes from the entry's menu through the picker into the rows, and the
// save carries it back to the application's row. Where the request itself matters, ScriptedCalls
// is set up just before the action and asked for the last request.
const QString kPickerClass = QStringLiteral("TForm_ST_Applyallot_Select1");

// A stand-in of the application picker that answers one application and its rows, the
// real picker put back afterwards.
struct ApplicationPicker {
    // The factory registered so far is fetched in the initialiser, before the body replaces it;
    // fetched later, it would be this one.
    ApplicationPicker() : real(FormRegistry::find(QString(), kPickerClass))
    {
        // The factory keeps a pointer to this object and reads head and rows only when the window
        // is opened, so they may be filled after construction, but the object must outlive each
        // opening.
        FormRegistry::registerForm(kPickerClass, [this](const FormRequest &r, QWidget *owner) {
            args = r.args;
            auto *d = new QDialog(owner);
            auto *h = new RowSet(d);
            // The code that quotes finds the two row sets by these object names, the application
            // in the first and its rows in the second.
            h->setObjectName("ClientDataSet1");
            fillRows(*h, headFields, {head});
            auto *rs = new RowSet(d);
            rs->setObjectName("ClientDataSet2");
            fillRows(*rs, rowFields, rows);
            // Set in advance, as nobody ticks or presses anything in this dialog.
            d->setProperty("Picked", 1);
            return d;
        });
    }
    ~ApplicationPicker()
    {
        // Without this the registry would keep a factory pointing at a destroyed object, and the
        // tests that open the real picker would not get it.
        if (real)
            FormRegistry::registerForm(kPickerClass, real);
        else
            FormRegistry::unregisterForm(kPickerClass);
    }
    FormFactory real;
    // The order of both field lists is the order of the values in offer(), ten each; a field added
    // here needs a value at the same place there.
    const QStringList headFields{"applyallotid", "billcode",      "filedtype",  "inoutstoreid", "by_inoutstore",
                                 "departmentid", "by_department", "salesmanid", "by_salesman",  "remark"};
    const QStringList rowFields{"by_selectflag", "applyallotdetailid", "goodsid", "by_goodsno", "by_goodsname",
                                "by_goodsmodal", "by_goodsunit",       "qty",     "notqty",     "price"};
    QVariantList head;
    QVector<QVariantList> rows;
    QVariantMap args;
};

class TransferForms : public StockFormTest {
protected:
    // Ten of each goods lie in storeA, at a cost of 4 and 2, and none in storeB, so the transfers
    // in these tests go from storeA to storeB.
    void seed()
    {
        storeA = store("甲仓", 0);
        storeB = store("乙仓", 0);
        air = goods("K1", 4);
        fan = goods("F1", 2);
        stockIn(air, storeA, 10, 4);
        stockIn(fan, storeA, 10, 2);
        dept = server->insert("insert into aa_department (name) values ('调拨部')", {}, "departmentid");
    }
    // An audited application of good goods naming a store, with 5 of air (2 quoted already) and 3 of fan.
    void application(int filedType, qint64 storeId)
    {
        // The rows are inserted directly, so the open quantity has to be worked out by hand:
        // notqty is qty less referqty, 5 - 2 = 3 for air and 3 - 0 = 3 for fan. Each call
        // overwrites appId, airRow and fanRow, so a test that needs an earlier key must copy it.
        appId = server->insert("insert into st_applyallot (billcode, billdate, billtype, filedtype, inoutstoreid, "
                               "departmentid, remark, billstate) values ('SQ1', '2024-06-01', 0, ?, ?, ?, '急用', 1)",
                               {filedType, storeId, dept}, "applyallotid");
        airRow = server->insert("insert into st_applyallotdetail (applyallotid, goodsid, qty, price, referqty, notqty) "
                                "values (?, ?, 5, 0, 2, 3)",
                                {appId, air}, "applyallotdetailid");
        fanRow = server->insert("insert into st_applyallotdetail (applyallotid, goodsid, qty, price, referqty, notqty) "
                                "values (?, ?, 3, 0, 0, 3)",
                                {appId, fan}, "applyallotdetailid");
    }
    void offer(ApplicationPicker &p, int filedType, qint64 storeId, const char *storeName)
    {
        p.head = {appId, "SQ1", filedType, storeId, QString::fromUtf8(storeName), dept, "调拨部", 0, "", "急用"};
        // Only the row of air is ticked; the row of fan is offered as well to show that an
        // unticked row stays behind.
        p.rows = {{true, airRow, air, "K1", "产品K1", "m", "台", 5, 3, 0},
                  {false, fanRow, fan, "F1", "产品F1", "m", "台", 3, 3, 0}};
    }
    qint64 storeA = 0, storeB = 0, air = 0, fan = 0, dept = 0, appId = 0, airRow = 0, fanRow = 0;
};

} // namespace

TEST(TransferRemark, AQuotedRemarkIsJoinedOnce)
{
    // Remarks are compared by whole pieces between the 、 marks, not by characters: 急用 is already a
    // piece of 本地、急用 and is not added again, but it is only the beginning of 急用品 and so is added.
    // An empty side brings no separator.
    const struct {
        const char *own, *added, *joined;
    } cases[] = {
        {"", "急用", "急用"},
        {"本地", "急用", "本地、急用"},
        {"本地", "", "本地"},
        {"本地、急用", "急用", "本地、急用"},
        {"急用品", "急用", "急用品、急用"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vendrel::client::stock::joinRemark(QString::fromUtf8(c.own), QString::fromUtf8(c.added)),
                  QString::fromUtf8(c.joined))
            << c.own << " + " << c.added;
}

// 申请调入 fills the in store and leaves the focus in the out store, 申请拨出 the other
// way round; the ticked open row comes once with its open quantity, the remark once.
TEST_P(TransferForms, QuotingAnApplicationFillsItsStoreAndTakesItsOpenRowsOnce)
{
    seed();
    // Type 0 names the receiving store and type 1 the sending one. With 乙仓 and 甲仓 the goods move
    // from 甲仓 to 乙仓 both times, which is where the stock allows it.
    const struct {
        int filedType;
        qint64 *store;
        const char *storeName;
        const char *filled, *focused;
    } cases[] = {{0, &storeB, "乙仓", "instoreid", "outstoreid"}, {1, &storeA, "甲仓", "outstoreid", "instoreid"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.filedType);
        application(c.filedType, *c.store);
        // Declared before the entry, so it is destroyed after it and stays valid for as long as
        // the entry can open the picker.
        ApplicationPicker picker;
        offer(picker, c.filedType, *c.store, c.storeName);
        auto entry = open<BillForm>("TForm_ST_Allot");
        ASSERT_TRUE(entry);
        // A remark of its own, so that the joined text shows the quoted one is appended and does
        // not replace it.
        entry->setValue("remark", "本地");
        trigger(entry.get(), "MenuItem1");
        // The entry passes its stock type on, by which the picker chooses the applications to
        // offer.
        EXPECT_EQ(picker.args.value("billtype").toInt(), 0);
        EXPECT_EQ(entry->picker(c.filled)->chosenId(), *c.store);
        EXPECT_EQ(entry->focusWidget(), entry->control(c.focused));
        EXPECT_EQ(entry->picker("departmentid")->chosenId(), dept);
        RowSet &rows = entry->detail().rows();
        ASSERT_EQ(rows.rowCount(), 1) << "the ticked row only";
        EXPECT_EQ(rows.value(0, u"referbilltype").toInt(), 1);
        // The reference is the key of the application's row, not of the application; the save
        // needs it to find the quantity to count up.
        EXPECT_EQ(rows.value(0, u"referbillid").toLongLong(), airRow);
        EXPECT_DOUBLE_EQ(rows.value(0, u"qty").toDouble(), 3) << "what is still open";
        EXPECT_EQ(rows.value(0, u"by_referbillcode").toString(), "SQ1");

        trigger(entry.get(), "MenuItem1");
        EXPECT_EQ(rows.rowCount(), 1) << "quoted again: no second row";
        EXPECT_EQ(entry->value("remark"), "本地、急用") << "nor a second remark";

        // Fills the store that the application left open. The text x is only what the box shows;
        // the key is what gets saved.
        entry->setChosen(c.filedType == 0 ? "outstoreid" : "instoreid", c.filedType == 0 ? storeA : storeB, "x");
        trigger(entry.get(), "save");
        ASSERT_EQ(h.last(), "保存成功！") << h.texts().join('|').toStdString();
        // 2 were quoted before and the transfer takes 3, so the save alone, without an audit,
        // brings the row to 5.
        EXPECT_DOUBLE_EQ(
            server->scalar("select referqty from st_applyallotdetail where applyallotdetailid=?", {airRow}).toDouble(),
            5);
        // Clears the first round's transfer, rows before their bill. Its application may stay, as
        // each round reads by the new airRow.
        server->exec("delete from st_allotdetail");
        server->exec("delete from st_allot");
    }
}

// The same through the real application picker: the application of the transfer's
// type is offered, the ticked rows come by their own keys (not the application's) at
// what is still open, and the save counts them on the application.
TEST_P(TransferForms, QuotingThroughTheRealPickerTakesTheRowsByTheirOwnKeys)
{
    seed();
    // An application of waste goods first, so that application and row keys differ.
    const qint64 waste = server->insert("insert into st_applyallot (billcode, billdate, billtype, filedtype, "
                                        "billstate) values ('SQ0', '2024-06-01', 1, 0, 1)",
                                        {}, "applyallotid");
    // Three rows on one application push the row keys ahead of the application keys. Counting from
    // 1 on empty tables, the next application is 2 while its rows are 4 and 5.
    for (int i = 0; i < 3; ++i)
        server->insert("insert into st_applyallotdetail (applyallotid, goodsid, qty, notqty) values (?, ?, 1, 1)",
                       {waste, fan}, "applyallotdetailid");
    application(0, storeB);
    // The premise of this test: with equal keys, a reference to the application could not be told
    // from one to its row.
    ASSERT_NE(airRow, appId);
    auto entry = open<BillForm>("TForm_ST_Allot");
    ASSERT_TRUE(entry);
    QStringList offered;
    // Runs when the menu below opens the picker. It holds references to local variables, which is
    // fine because the picker closes before the test goes on.
    h.drivers.push_back([&](QDialog *d) {
        d->show();
        QApplication::processEvents();
        auto *bills = d->findChild<RowSet *>("ClientDataSet1");
        if (auto *range = d->findChild<QComboBox *>("ComboBox2")) { // 全部业务
            range->setCurrentIndex(2);
            // setCurrentIndex() does not emit activated, which Qt keeps for a choice made by the
            // user, so it is emitted by hand to make the picker load again.
            emit range->activated(2);
        }
        // If the row set is not found, the list stays empty and the comparison after the menu
        // fails, instead of a crash in here.
        for (int r = 0; bills && r < bills->rowCount(); ++r)
            offered << bills->value(r, u"billcode").toString();
        return takeQuotedBill(d, "applyallotid", appId);
    });
    trigger(entry.get(), "MenuItem1");
    EXPECT_TRUE(h.drivers.empty()) << "the real picker was opened";
    EXPECT_EQ(offered, QStringList{"SQ1"}) << "an application of good goods only";
    EXPECT_EQ(entry->picker("instoreid")->chosenId(), storeB);
    RowSet &rows = entry->detail().rows();
    ASSERT_EQ(rows.rowCount(), 2) << h.texts().join('|').toStdString();
    // Each row is looked up by its key, so the order in which the picker hands them over does not
    // matter.
    for (const auto &[row, goodsId] : {std::pair{airRow, air}, std::pair{fanRow, fan}}) {
        SCOPED_TRACE(row);
        ASSERT_TRUE(rows.locate(u"referbillid", row));
        EXPECT_EQ(rows.fieldValue(u"referbilltype").toInt(), 1);
        EXPECT_EQ(rows.fieldValue(u"goodsid").toLongLong(), goodsId);
        EXPECT_DOUBLE_EQ(rows.fieldValue(u"qty").toDouble(), 3) << "what is still open";
    }
    entry->setChosen("outstoreid", storeA, "甲仓");
    trigger(entry.get(), "save");
    ASSERT_EQ(h.last(), "保存成功！") << h.texts().join('|').toStdString();
    // Air had 2 quoted and gains 3, fan had none and gains 3.
    for (const auto &[row, counted] : {std::pair{airRow, 5.0}, std::pair{fanRow, 3.0}})
        EXPECT_DOUBLE_EQ(
            server->scalar("select referqty from st_applyallotdetail where applyallotdetailid=?", {row}).toDouble(),
            counted);
}

// A type change empties both stores (the store boxes then list the other type) and
// keeps the rows; the save then names the missing out store.
TEST_P(TransferForms, TypeChangeEmptiesBothStoresAndKeepsTheRows)
{
    seed();
    OtherAreas areas;
    areas.picked = {{true, air, storeA, "甲仓", "K1", "产品K1", "m", "台", 4, 10}};
    auto entry = open<BillForm>("TForm_ST_Allot");
    ASSERT_TRUE(entry);
    trigger(entry.get(), "addRows");
    EXPECT_EQ(h.last(), "请先选择调出仓库！");
    EXPECT_EQ(entry->focusWidget(), entry->control("outstoreid"));
    entry->setChosen("outstoreid", storeA, "甲仓");
    entry->setChosen("instoreid", storeB, "乙仓");
    // The same goods added twice gives one row of 1 + 1 = 2, not two rows.
    trigger(entry.get(), "addRows");
    trigger(entry.get(), "addRows");
    EXPECT_EQ(areas.pickerArgs.value("storeId").toLongLong(), storeA);
    RowSet &rows = entry->detail().rows();
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_DOUBLE_EQ(rows.value(0, u"qty").toDouble(), 2) << "a goods present gets 1 more";
    // The picked goods came with a cost of 4, but the entry does not take it over.
    EXPECT_DOUBLE_EQ(rows.value(0, u"price").toDouble(), 0);

    qobject_cast<QComboBox *>(entry->control("billtype"))->setCurrentIndex(1);
    EXPECT_EQ(entry->picker("outstoreid")->chosenId(), 0);
    EXPECT_EQ(entry->picker("instoreid")->chosenId(), 0);
    EXPECT_EQ(rows.rowCount(), 1);
    {
        // The recording is limited to this block. Opening the box sends the query, and its
        // condition must ask for type 1, the type just chosen.
        ScriptedCalls calls(*clientContext().server);
        entry->picker("instoreid")->showPopup();
        EXPECT_TRUE(calls.lastRequest(vendrel::AA_Query).value(4).contains("a.typeflag=1"));
        entry->picker("instoreid")->hidePopup();
    }
    // Both stores are empty now, and the out store is the one reported first; the count of 0 shows
    // that nothing was stored.
    trigger(entry.get(), "save");
    EXPECT_EQ(h.last(), "调出仓库不能为空，请重新选择！");
    EXPECT_EQ(server->scalar("select count(*) from st_allot").toInt(), 0);
}

// The list audits with kind 12 and un-audits and deletes with kind 14; while a transfer
// quotes a row the un-audit is refused with the server's reason.
TEST_P(TransferForms, ApplicationListAuditsAsTwelveAndUndoesAsFourteen)
{
    seed();
    appId = server->insert("insert into st_applyallot (billcode, billdate, billtype, filedtype, inoutstoreid, "
                           "billstate) values ('SQ2', '2024-06-01', 0, 0, ?, 0)",
                           {storeB}, "applyallotid");
    airRow = server->insert("insert into st_applyallotdetail (applyallotid, goodsid, qty, price, notqty) values (?, ?, "
                            "4, 0, 4)",
                            {appId, air}, "applyallotdetailid");
    auto list = openList("TForm_ST_ApplyAllot_Query1");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->rows().rowCount(), 1);
    ScriptedCalls calls(*clientContext().server);
    trigger(list.get(), "audit");
    EXPECT_EQ(h.shown.last().text, "是否确定【审核】该调拨申请单？");
    // The kind stands at index 1 of an AA_EditBill request, but at index 2 of an AA_NoPassDelBill
    // request, as checked further down.
    EXPECT_EQ(calls.lastRequest(vendrel::AA_EditBill).value(1), "12");
    EXPECT_EQ(server->scalar("select billstate from st_applyallot").toInt(), 1);

    // Has the effect of a transfer that quotes 1 of the 4, without making one: 1 quoted and 3 open
    // still add up to 4.
    server->exec("update st_applyallotdetail set referqty=1, notqty=3");
    trigger(list.get(), "unaudit");
    // The request did go out with kind 14, so the refusal comes from the server and not from a
    // check in the list.
    EXPECT_EQ(calls.lastRequest(vendrel::AA_NoPassDelBill).value(2), "14");
    EXPECT_EQ(h.last(), "该申请单已被调拨单引用，不能反审核！");
    EXPECT_EQ(server->scalar("select billstate from st_applyallot").toInt(), 1);

    // Takes the quotation back, after which the same un-audit succeeds and the delete can follow
    // on the open application.
    server->exec("update st_applyallotdetail set referqty=0, notqty=4");
    trigger(list.get(), "unaudit");
    EXPECT_EQ(server->scalar("select billstate from st_applyallot").toInt(), 0);
    trigger(list.get(), "deleteBill");
    EXPECT_EQ(calls.lastRequest(vendrel::AA_NoPassDelBill).value(2), "14");
    EXPECT_EQ(server->scalar("select count(*) from st_applyallot").toInt(), 0);
}

// An application names one store of its stock type: a type change empties it, rows come
// from its stock, and the audit saves the application audited in one request.
TEST_P(TransferForms, ApplicationEntryTakesOneStoreOfItsType)
{
    seed();
    OtherAreas areas;
    // seed() puts no stock into storeB, and the application is audited all the same: it may ask
    // for goods that its store does not have.
    areas.picked = {{true, fan, storeB, "乙仓", "F1", "产品F1", "m", "台", 2, 0}};
    auto entry = open<BillForm>("TForm_ST_ApplyAllot");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->focusWidget(), entry->control("filedtype"));
    trigger(entry.get(), "addRows");
    EXPECT_EQ(h.last(), "请先选择仓库！");
    entry->setChosen("inoutstoreid", storeB, "乙仓");
    qobject_cast<QComboBox *>(entry->control("billtype"))->setCurrentIndex(1);
    EXPECT_EQ(entry->picker("inoutstoreid")->chosenId(), 0) << "a store of the other type";
    trigger(entry.get(), "save");
    EXPECT_EQ(h.last(), "仓库不能为空，请重新选择！");

    // Back to type 0, the type of storeB. The store has to be chosen after this, since each change
    // of type empties it.
    qobject_cast<QComboBox *>(entry->control("billtype"))->setCurrentIndex(0);
    qobject_cast<QComboBox *>(entry->control("filedtype"))->setCurrentIndex(1);
    entry->setChosen("inoutstoreid", storeB, "乙仓");
    trigger(entry.get(), "addRows");
    EXPECT_EQ(areas.pickerArgs.value("storeId").toLongLong(), storeB);
    // Set up only now, so that the count of one below leaves out the refused save above.
    ScriptedCalls calls(*clientContext().server);
    trigger(entry.get(), "audit");
    ASSERT_EQ(h.last(), "审核成功！") << h.texts().join('|').toStdString();
    EXPECT_EQ(calls.count(vendrel::AA_EditBill), 1);
    EXPECT_EQ(calls.lastRequest(vendrel::AA_EditBill).value(1), "12");
    EXPECT_EQ(server
                  ->scalar("select count(*) from st_applyallot where billstate=1 and filedtype=1 and "
                           "inoutstoreid=?",
                           {storeB})
                  .toInt(),
              1);
    // One addRows gives a quantity of 1, and as nothing has quoted it yet, all of it is open.
    EXPECT_DOUBLE_EQ(server->scalar("select notqty from st_applyallotdetail").toDouble(), 1);
}

// The editor of an open application changes its store, not its application type or its
// stock type.
TEST_P(TransferForms, ApplicationEditorKeepsTheTypes)
{
    seed();
    appId = server->insert("insert into st_applyallot (billcode, billdate, billtype, filedtype, inoutstoreid, "
                           "billstate) values ('SQ3', '2024-06-01', 0, 1, ?, 0)",
                           {storeB}, "applyallotid");
    auto editor = open<BillForm>("TForm_ST_ApplyAllot_Edit1", {{"applyallotid", appId}, {"billstate", 0}});
    ASSERT_TRUE(editor);
    // The stored type is 1, so a box left at its first entry would be noticed.
    EXPECT_EQ(qobject_cast<QComboBox *>(editor->control("filedtype"))->currentIndex(), 1);
    for (const char *field : {"filedtype", "billtype"})
        EXPECT_FALSE(editor->control(field)->isEnabled()) << field;
    EXPECT_TRUE(editor->control("inoutstoreid")->isEnabled());
}

// The shortage list names the bill by its kind in its questions.
TEST_P(TransferForms, ShortageListAsksByTheBillsKind)
{
    seed();
    const qint64 id = server->insert("insert into st_shortstock (billcode, billdate, billtype, billstate) values "
                                     "('QJ1', '2024-06-01', 3, 0)",
                                     {}, "shortstockid");
    server->insert("insert into st_shortstockdetail (shortstockid, goodsid, qty) values (?, ?, 2)", {id, air},
                   "shortstockdetailid");
    auto list = openList("TForm_ST_Shortstock_Query1");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->rows().rowCount(), 1);
    trigger(list.get(), "audit");
    // The row has billtype 3, and the question uses the name of that kind instead of a general
    // name for shortage bills.
    EXPECT_EQ(h.shown.last().text, "是否确定【审核】该维修缺件？");
    EXPECT_EQ(server->scalar("select billstate from st_shortstock").toInt(), 1);
}

// The shortage editor shows the bill's kind without letting it change; the entry chooses it.
TEST_P(TransferForms, ShortageEditorShowsTheKindWithoutChangingIt)
{
    seed();
    const qint64 id = server->insert("insert into st_shortstock (billcode, billdate, billtype, billstate) values "
                                     "('QJ2', '2024-06-01', 3, 0)",
                                     {}, "shortstockid");
    server->insert("insert into st_shortstockdetail (shortstockid, goodsid, qty) values (?, ?, 2)", {id, air},
                   "shortstockdetailid");
    auto editor = open<BillForm>("TForm_ST_Shortstock_Edit1", {{"shortstockid", id}, {"billstate", 0}});
    ASSERT_TRUE(editor);
    auto *kind = qobject_cast<QComboBox *>(editor->control("billtype"));
    ASSERT_TRUE(kind);
    EXPECT_EQ(kind->currentText(), QStringLiteral("维修缺件"));
    EXPECT_FALSE(kind->isEnabled());
    // The window as a whole can be edited; it is only the kind that is locked.
    EXPECT_TRUE(editor->control("departmentid")->isEnabled());
    auto entry = open<BillForm>("TForm_ST_Shortstock");
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->control("billtype")->isEnabled());
}

// 调拨查询 prints for whoever may open it: no print right is asked, and the print
// stays open on an audited bill as on an open one.
TEST_P(TransferForms, TransferListPrintsWithoutAPrintRight)
{
    seed();
    // Gives DB0, which is open, and DB1, which is audited, so the loop below sees the print in
    // both states.
    for (const int state : {0, 1})
        server->insert("insert into st_allot (billcode, billdate, billtype, outstoreid, instoreid, billstate) values "
                       "(?, '2024-06-01', 0, ?, ?, ?)",
                       {QStringLiteral("DB%1").arg(state), storeA, storeB, state}, "allotid");
    loginOperator({"2200802"}, QStringLiteral("库管员"));
    auto list = openList("TForm_ST_Allot_Query1");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->rows().rowCount(), 2);
    for (int r = 0; r < 2; ++r) {
        list->rows().setCurrentRow(r);
        SCOPED_TRACE(list->rows().fieldValue(u"billcode").toString().toStdString());
        EXPECT_TRUE(enabled(list.get(), "print"));
        // Shows that the operator's missing rights do take effect in this list, so the enabled
        // print is not due to a login that may do everything.
        EXPECT_FALSE(enabled(list.get(), "audit")) << "the audit still asks its right";
    }
}

// The parameterized test after this line belongs to the same suite and runs on the same backends;
// googletest does not mind the order.
VENDREL_LIVE_BACKENDS(TransferForms);

// The application picker lists only the audited applications of its stock type that hold
// an open row; 终止 closes the ticked rows of the current one, which stays current while it
// has open rows left, and leaves the list with its last one.
TEST_P(TransferForms, ClosingRowsInThePickerKeepsTheApplicationUntilItsLastOpenRow)
{
    seed();
    application(0, storeB);
    const qint64 first = appId;
    const auto other = [&](const char *code, int type, int state) {
        const qint64 id = server->insert("insert into st_applyallot (billcode, billdate, billtype, filedtype, "
                                         "inoutstoreid, billstate) values (?, '2024-06-01', ?, 0, ?, ?)",
                                         {code, type, type == 0 ? storeB : qint64(0), state}, "applyallotid");
        server->insert("insert into st_applyallotdetail (applyallotid, goodsid, qty, notqty) values (?, ?, 4, 4)",
                       {id, fan}, "applyallotdetailid");
        return id;
    };
    // Of these four only SQ2 may be listed. The others each miss one condition: the waste type,
    // the missing audit, and no open quantity left.
    other("SQ2", 0, 1);
    other("SQ-waste", 1, 1);
    other("SQ-open", 0, 0);
    const qint64 done = other("SQ-done", 0, 1);
    server->exec("update st_applyallotdetail set referqty = qty, notqty = 0 where applyallotid = ?", {done});

    auto picker = open<frames::FrameWindow>(kPickerClass, {{"billtype", 0}});
    ASSERT_TRUE(picker);
    auto *range = picker->findChild<QComboBox *>("ComboBox2");
    ASSERT_TRUE(range);
    range->setCurrentIndex(2); // 全部业务
    emit range->activated(2);
    RowSet *bills = picker->findChild<RowSet *>("ClientDataSet1");
    RowSet *rows = frames::quoteRows(*picker);
    ASSERT_TRUE(bills && rows);
    QStringList listed;
    for (int r = 0; r < bills->rowCount(); ++r)
        listed << bills->value(r, u"billcode").toString();
    // Sorted, as the test is about which applications are listed and not about their order.
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"SQ1", "SQ2"}));

    ASSERT_TRUE(bills->locate(u"applyallotid", first));
    // Lets the picker load the rows of the application that has just become current before they
    // are counted.
    QApplication::processEvents();
    ASSERT_EQ(rows->rowCount(), 2);
    const auto closed = [&](qint64 row) {
        return server->scalar("select escqty from st_applyallotdetail where applyallotdetailid = ?", {row}).toDouble();
    };
    // Drops earlier messages, so that the two checks for an empty list see only what the button
    // brings up.
    h.clear();
    press(picker.get(), "SpBtDelete");
    EXPECT_TRUE(h.shown.isEmpty()) << "nothing ticked: nothing sent, no question";
    EXPECT_DOUBLE_EQ(closed(airRow) + closed(fanRow), 0);

    // Ticks fan alone and leaves air open, so the application must survive this first closing.
    ASSERT_TRUE(rows->locate(u"applyallotdetailid", fanRow));
    rows->setValue(rows->currentRow(), u"by_selectflag", true);
    press(picker.get(), "SpBtDelete");
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
    // None of fan's 3 was quoted, so the whole 3 goes to escqty.
    EXPECT_DOUBLE_EQ(closed(fanRow), 3) << "its open rest closed";
    EXPECT_EQ(bills->fieldValue(u"applyallotid").toLongLong(), first) << "the application stays current";
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->value(0, u"applyallotdetailid").toLongLong(), airRow);

    // Only air is left to tick; closing it leaves the application without an open row.
    frames::tickRows(*rows, frames::Tick::All);
    press(picker.get(), "SpBtDelete");
    EXPECT_DOUBLE_EQ(closed(airRow), 3) << "5 asked, 2 quoted: 3 closed";
    ASSERT_EQ(bills->rowCount(), 1) << "the application leaves with its last open row";
    EXPECT_EQ(bills->value(0, u"billcode").toString(), "SQ2");
}
