// SPDX-License-Identifier: GPL-3.0-or-later
// The requisition forms through a real server: the kind decides the stores each box
// lists and whose stock the goods picker shows; rows are checked before they are taken
// and before a save; an audit moves the goods between the stores; a desk's requisition
// quotes the order's part lines once and closes after its save; the list scraps and
// brings back a bill, with the actions of each state, and opens the repair order a row
// was quoted from.
#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/common/messages.h"
#include "client/frames/billlist.h"
#include "client/frames/detailgrid.h"
#include "client/frames/pagedlist.h"
#include "client/main/sessionsettings.h"
#include "client/stock/tests/stockforms.h"

#include <QLineEdit>
#include <QMenu>

using namespace vendrel;
using namespace stockforms;

namespace {

class DrawForms : public StockFormTest {
protected:
    void seed()
    {
        companyGood = store("公司仓", 0, 0);
        staffGood = store("员工仓", 0, 1);
        companyWaste = store("废品仓", 1, 0);
        aircon = goods("K1", 5);
        salesman =
            server->insert("insert into aa_staff (tablecode, name, salesman) values ('S1', '张工', 1)", {}, "staffid");
    }
    // A line of the one-store picker.
    QVariantList line(qint64 storeId, double cost = 5) const
    {
        return {true, aircon, storeId, "仓", "K1", "空调", "KF", "台", cost, 10};
    }
    // A requisition of one row, straight into the tables.
    qint64 bill(int state, int kind = 0)
    {
        const qint64 id = server->insert(
            "insert into st_draw (billcode, billdate, billtype, billstate, outstoreid, instoreid, salesmanid) "
            "values ('LY1', '2024-06-01 00:00:00', ?, ?, ?, ?, ?)",
            {kind, state, kind == 1 ? staffGood : companyGood, kind == 1 ? companyGood : staffGood, salesman},
            "drawid");
        server->exec("insert into st_drawdetail (drawid, goodsid, qty, price, goodsamount) values (?, ?, 1, 0, 0)",
                     {id, aircon});
        return id;
    }
    // A part line of a repair order's done work order, in the given store.
    qint64 partLine(qint64 repairId, qint64 storeId, double qty)
    {
        const qint64 work =
            server->insert("insert into aa_workdetail (billtype, billstate, referbillid) values (1, 1, ?)", {repairId},
                           "workdetailid");
        return server->insert("insert into aa_goodsdetail (workdetailid, storeid, goodsid, qty) values (?, ?, ?, ?)",
                              {work, storeId, aircon, qty}, "goodsdetailid");
    }
    qint64 companyGood = 0, staffGood = 0, companyWaste = 0, aircon = 0, salesman = 0;
};

} // namespace

// Each kind's out and in boxes list the stores of its classes (the 退废品 out box closed),
// and the goods picker shows the stock of the store the rows come from.
TEST_P(DrawForms, KindDecidesTheStoresAndThePickersStore)
{
    seed();
    OtherAreas areas;
    areas.picked = {line(companyGood)};
    struct Case {
        int kind;
        const char *out, *in;
        bool outOpen;
        QString source;
        int pickerKind;
    } cases[] = {
        {0, "(a.typeflag=0 and a.useflag=0 and a.companyflag=0)", "(a.typeflag=0 and a.useflag=0 and a.companyflag=1)",
         true, "outstoreid", 6},
        {1, "(a.typeflag=0 and a.useflag=0 and a.companyflag=1)", "(a.typeflag=0 and a.useflag=0 and a.companyflag=0)",
         true, "outstoreid", 6},
        {2, nullptr, "(a.typeflag=1 and a.useflag=0 and a.companyflag=0)", false, "instoreid", 7},
    };
    auto entry = open<BillForm>("TForm_ST_Draw");
    ASSERT_TRUE(entry);
    auto *type = qobject_cast<QComboBox *>(entry->control("billtype"));
    ASSERT_NE(type, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        type->setCurrentIndex(c.kind);
        EXPECT_EQ(entry->value("billtype"), QString::number(c.kind));
        EXPECT_EQ(entry->control("outstoreid")->isEnabled(), c.outOpen);
        ScriptedCalls calls(*clientContext().server);
        if (c.out) {
            entry->picker("outstoreid")->showPopup();
            EXPECT_EQ(calls.lastRequest(vendrel::AA_Query).value(4), c.out);
            entry->picker("outstoreid")->hidePopup();
        }
        entry->picker("instoreid")->showPopup();
        EXPECT_EQ(calls.lastRequest(vendrel::AA_Query).value(4), c.in);
        entry->picker("instoreid")->hidePopup();

        h.clear();
        trigger(entry.get(), "addRows");
        EXPECT_EQ(h.last(), c.source == "instoreid" ? "请先选择入库仓库！" : "请先选择出库仓库！");
        EXPECT_EQ(entry->focusWidget(), entry->control(c.source));
        EXPECT_EQ(areas.pickerRuns, 0) << "no picker without its store";

        const qint64 from = c.kind == 2 ? companyWaste : c.kind == 1 ? staffGood : companyGood;
        entry->setChosen(c.source, from, "仓");
        trigger(entry.get(), "addRows");
        EXPECT_EQ(areas.pickerArgs.value("storeId").toLongLong(), from);
        EXPECT_EQ(areas.pickerArgs.value("stockBillKind").toInt(), c.pickerKind);
        areas.pickerRuns = 0;
        // The next kind asks before it empties the rows.
        h.answers.push_back(QMessageBox::Yes);
    }
}

// The entry adds one more to a goods on the bill, takes no price, checks the stores and
// the salesman before a save, and its audit moves the goods into the staff store.
TEST_P(DrawForms, EntryChecksBeforeSavingAndItsAuditMovesTheGoods)
{
    seed();
    stockIn(aircon, companyGood, 10, 5);
    OtherAreas areas;
    areas.picked = {line(companyGood, 7)};
    auto entry = open<BillForm>("TForm_ST_Draw");
    ASSERT_TRUE(entry);
    entry->setChosen("outstoreid", companyGood, "公司仓");
    trigger(entry.get(), "addRows");
    trigger(entry.get(), "addRows");
    RowSet &rows = entry->detail().rows();
    ASSERT_EQ(rows.rowCount(), 1) << "a goods on the bill gets one more";
    EXPECT_DOUBLE_EQ(rows.value(0, u"qty").toDouble(), 2);
    EXPECT_DOUBLE_EQ(rows.value(0, u"price").toDouble(), 0) << "the ledger prices the move";

    struct Step {
        const char *field;
        qint64 id;
        const char *refusal;
    } steps[] = {{"instoreid", staffGood, "入库仓库不能为空，请重新选择！"},
                 {"salesmanid", salesman, "业务员不能为空，请重新选择！"}};
    for (const Step &s : steps) {
        trigger(entry.get(), "audit");
        EXPECT_EQ(h.last(), s.refusal);
        EXPECT_EQ(entry->focusWidget(), entry->control(s.field));
        entry->setChosen(s.field, s.id, "x");
    }
    EXPECT_EQ(server->scalar("select count(*) from st_draw").toInt(), 0);
    trigger(entry.get(), "audit");
    EXPECT_EQ(h.last(), "审核成功！") << h.texts().join('|').toStdString();
    EXPECT_EQ(server->scalar("select billstate from st_draw").toInt(), 1);
    EXPECT_DOUBLE_EQ(stock(aircon, companyGood), 8);
    EXPECT_DOUBLE_EQ(stock(aircon, staffGood), 2);
    EXPECT_EQ(rows.rowCount(), 0) << "a new bill follows";

    // A missing out store is named as the requisition forms name it.
    entry->setChosen("outstoreid", 0, QString());
    trigger(entry.get(), "save");
    EXPECT_EQ(h.last(), "仓库仓库不能为空，请重新选择！");

    // A 退废品 bill needs no out store and brings the waste in at the goods' cost.
    qobject_cast<QComboBox *>(entry->control("billtype"))->setCurrentIndex(2);
    entry->setChosen("instoreid", companyWaste, "废品仓");
    entry->setChosen("salesmanid", salesman, "张工");
    trigger(entry.get(), "addRows");
    trigger(entry.get(), "audit");
    EXPECT_EQ(h.last(), "审核成功！") << h.texts().join('|').toStdString();
    EXPECT_EQ(server->scalar("select count(*) from st_draw where billtype=2 and outstoreid is null").toInt(), 1);
    EXPECT_DOUBLE_EQ(stock(aircon, companyWaste), 1);
}

// The goods area's barcode panel under the rows: shown at the start as the setting
// showbarcode says, 条码扫描 shows or hides it; a scan needs the store the rows come from,
// an unknown code is named, a known one adds the panel's quantity to its goods' row.
TEST_P(DrawForms, BarcodePanelScansIntoTheRows)
{
    seed();
    server->exec("update aa_goods set barcode='690001' where goodsid=?", {aircon});
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown);
        client::sessionSettings().showbarcode = shown;
        auto entry = open<BillForm>("TForm_ST_Draw");
        ASSERT_TRUE(entry);
        QWidget *panel = entry->findChild<QWidget *>("TForm_AA_Barcode_Input");
        ASSERT_NE(panel, nullptr) << "the goods area's panel";
        EXPECT_EQ(panel->isVisible(), shown);
        trigger(entry.get(), "barcode");
        EXPECT_EQ(panel->isVisible(), !shown);
    }
    client::sessionSettings().showbarcode = false;

    auto entry = open<BillForm>("TForm_ST_Draw");
    ASSERT_TRUE(entry);
    trigger(entry.get(), "barcode");
    QWidget *panel = entry->findChild<QWidget *>("TForm_AA_Barcode_Input");
    ASSERT_TRUE(panel && panel->isVisible());
    auto *code = panel->findChild<QLineEdit *>("Edit_Barcode");
    auto *qty = panel->findChild<QLineEdit *>("Edit_Qty");
    ASSERT_TRUE(code && qty);
    auto scan = [&](const char *barcode) {
        h.clear();
        code->setText(QString::fromLatin1(barcode));
        QTest::keyClick(code, Qt::Key_Return);
    };
    RowSet &rows = entry->detail().rows();
    scan("690001");
    EXPECT_EQ(h.last(), "请先选择出库仓库！");
    EXPECT_EQ(code->text(), "690001") << "the code stays for the scan after the store";
    EXPECT_TRUE(rows.isEmpty());

    entry->setChosen("outstoreid", companyGood, "公司仓");
    scan("999999");
    EXPECT_EQ(h.last(), "该产品条码不存在！");
    EXPECT_TRUE(rows.isEmpty());

    qty->setText("2");
    scan("690001");
    scan("690001");
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.value(0, u"goodsid").toLongLong(), aircon);
    EXPECT_DOUBLE_EQ(rows.value(0, u"qty").toDouble(), 4);
    EXPECT_DOUBLE_EQ(rows.value(0, u"price").toDouble(), 0);

    // A code two goods carry brings the panel's current goods alone, once.
    const qint64 fan = goods("F1", 3), heater = goods("H1", 4);
    server->exec("update aa_goods set barcode='690002' where goodsid in (?, ?)", {fan, heater});
    qty->setText("1");
    scan("690002");
    ASSERT_EQ(rows.rowCount(), 2) << "one scan, one row";
    const RowSet *found = panel->findChild<RowSet *>("ClientDataSet1");
    ASSERT_TRUE(found && found->rowCount() == 2 && found->currentRow() >= 0);
    EXPECT_EQ(rows.value(1, u"goodsid"), found->value(found->currentRow(), u"goodsid"));
    EXPECT_DOUBLE_EQ(rows.value(1, u"qty").toDouble(), 1);
}

// A change of the store the rows came from asks before it empties them; No keeps both.
TEST_P(DrawForms, SourceStoreChangeAsksBeforeEmptyingTheRows)
{
    seed();
    const qint64 second = store("公司二仓", 0, 0);
    OtherAreas areas;
    areas.picked = {line(companyGood)};
    auto entry = open<BillForm>("TForm_ST_Draw");
    ASSERT_TRUE(entry);
    ASSERT_TRUE(pickInBox(*entry, "outstoreid", "storeid", companyGood));
    trigger(entry.get(), "addRows");
    ASSERT_EQ(entry->detail().rows().rowCount(), 1);

    h.answers.push_back(QMessageBox::No);
    pickInBox(*entry, "outstoreid", "storeid", second);
    EXPECT_EQ(h.last(), "切换单据类型将清空明细，是否继续？");
    EXPECT_EQ(entry->picker("outstoreid")->chosenId(), companyGood);
    EXPECT_EQ(entry->detail().rows().rowCount(), 1);

    h.answers.push_back(QMessageBox::Yes);
    pickInBox(*entry, "outstoreid", "storeid", second);
    EXPECT_EQ(entry->picker("outstoreid")->chosenId(), second);
    EXPECT_EQ(entry->detail().rows().rowCount(), 0);

    // The in store of a 领良品 bill is no source: it changes without a question.
    trigger(entry.get(), "addRows");
    h.clear();
    pickInBox(*entry, "instoreid", "storeid", staffGood);
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
    EXPECT_EQ(entry->detail().rows().rowCount(), 1);
}

// The desk's requisition: the order's part lines in staff stores as quoting rows, the
// kind fixed, kept when the clerk then chooses the stores; the window closes after its save, and a second one offers no
// line drawn already. The list opens the repair order a row quotes.
TEST_P(DrawForms, DeskRequisitionQuotesThePartLinesOnceAndClosesAfterItsSave)
{
    seed();
    stockIn(aircon, companyGood, 10, 5);
    const qint64 repair = server->insert("insert into rp_repair (billcode) values ('WX1')", {}, "repairid");
    const qint64 first = partLine(repair, staffGood, 2);
    const qint64 second = partLine(repair, staffGood, 1);
    partLine(repair, companyGood, 4); // a company store's line is no staff part
    OtherAreas areas;
    const QVariantMap args{{"serviceorderid", repair}, {"IsInstallOrder", 0}};
    auto desk = open<BillForm>("TForm_ST_Draw_Business", args);
    ASSERT_TRUE(desk);
    EXPECT_FALSE(desk->control("billtype")->isEnabled());
    EXPECT_EQ(desk->command("newBill"), nullptr) << "one bill per opening: no 新单";
    RowSet &rows = desk->detail().rows();
    ASSERT_EQ(rows.rowCount(), 2) << "one row per part line, same goods or not";
    EXPECT_EQ(rows.value(0, u"referbillid").toLongLong(), first);
    EXPECT_EQ(rows.value(1, u"referbillid").toLongLong(), second);
    EXPECT_EQ(rows.value(0, u"referbilltype").toInt(), 2);
    EXPECT_EQ(rows.value(0, u"by_referbillcode").toString(), "WX1");
    EXPECT_EQ(desk->focusWidget(), desk->control("outstoreid"));
    trigger(desk.get(), "save");
    EXPECT_EQ(h.last(), "出库仓库不能为空，请重新选择！") << "the service order's requisition names its out store";

    // The stores chosen in their boxes keep the order's lines: they came from no store of the bill.
    h.clear();
    ASSERT_TRUE(pickInBox(*desk, "outstoreid", "storeid", companyGood));
    ASSERT_TRUE(pickInBox(*desk, "instoreid", "storeid", staffGood));
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
    ASSERT_EQ(rows.rowCount(), 2);
    desk->setChosen("salesmanid", salesman, "张工");
    trigger(desk.get(), "save");
    EXPECT_EQ(h.last(), "保存成功！") << h.texts().join('|').toStdString();
    EXPECT_TRUE(desk->property("Changed").toBool());
    EXPECT_FALSE(desk->isVisible()) << "one bill per opening";
    EXPECT_EQ(server->scalar("select count(*) from st_drawdetail where referbilltype=2").toInt(), 2);

    auto again = open<BillForm>("TForm_ST_Draw_Business", args);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->detail().rows().rowCount(), 0) << "a line is drawn once";

    auto list = openList("TForm_ST_Draw_Query1");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->rows().rowCount(), 1);
    RowSet *detail = list->tabRows(0);
    ASSERT_TRUE(detail && detail->rowCount() == 2);
    emit list->tabGrid(0)->view()->doubleClicked(list->tabGrid(0)->view()->model()->index(0, 0));
    EXPECT_EQ(areas.repairArgs.value("billId").toLongLong(), repair);
    EXPECT_TRUE(areas.repairArgs.value("viewOnly").toBool());
}

// The waste return a repair's dispatch done leaves without an in store (the account set
// has more than one waste store): the storekeeper chooses the store in its box, and
// another one after it; the rows quoting the order's lines stay without a question,
// and the audit brings the waste into the store chosen last.
TEST_P(DrawForms, AWasteReturnTakesItsStoreAndKeepsTheOrdersLines)
{
    seed();
    const qint64 secondWaste = store("废品二仓", 1, 0);
    const qint64 repair = server->insert("insert into rp_repair (billcode) values ('WX1')", {}, "repairid");
    const qint64 used = partLine(repair, staffGood, 2);
    const qint64 id = server->insert("insert into st_draw (billcode, billdate, billtype, billstate, salesmanid) "
                                     "values ('LY1', '2024-06-01 00:00:00', 2, 0, ?)",
                                     {salesman}, "drawid");
    server->exec("insert into st_drawdetail (drawid, goodsid, qty, price, goodsamount, referbilltype, referbillid) "
                 "values (?, ?, 2, 0, 0, 2, ?)",
                 {id, aircon, used});
    OtherAreas areas;
    auto editor = open<BillForm>("TForm_ST_Draw_Edit1", {{"billId", id}, {"viewOnly", 0}});
    ASSERT_TRUE(editor);
    RowSet &rows = editor->detail().rows();
    ASSERT_EQ(rows.rowCount(), 1);
    h.clear();
    for (const qint64 waste : {companyWaste, secondWaste}) {
        ASSERT_TRUE(pickInBox(*editor, "instoreid", "storeid", waste));
        EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
        ASSERT_EQ(rows.rowCount(), 1) << "the quoted line stays";
    }
    trigger(editor.get(), "audit");
    EXPECT_TRUE(editor->property("Changed").toBool()) << h.texts().join('|').toStdString();
    EXPECT_EQ(server->scalar("select billstate from st_draw where drawid=?", {id}).toInt(), 1);
    EXPECT_EQ(server->scalar("select referbillid from st_drawdetail where drawid=?", {id}).toLongLong(), used);
    EXPECT_DOUBLE_EQ(stock(aircon, secondWaste), 2);
}

// Another out store for the desk's requisition empties, after its question, only the
// rows picked from the store before; the rows quoting the order's lines stay.
TEST_P(DrawForms, ADeskOutStoreChangeKeepsTheOrdersLines)
{
    seed();
    const qint64 secondCompany = store("公司二仓", 0, 0);
    const qint64 repair = server->insert("insert into rp_repair (billcode) values ('WX1')", {}, "repairid");
    const qint64 used = partLine(repair, staffGood, 2);
    OtherAreas areas;
    const qint64 fan = goods("F1", 3);
    areas.picked = {{true, fan, companyGood, "仓", "F1", "风扇", "FS", "台", 3, 10}};
    auto desk = open<BillForm>("TForm_ST_Draw_Business", {{"serviceorderid", repair}, {"IsInstallOrder", 0}});
    ASSERT_TRUE(desk);
    RowSet &rows = desk->detail().rows();
    ASSERT_TRUE(pickInBox(*desk, "outstoreid", "storeid", companyGood));
    trigger(desk.get(), "addRows");
    ASSERT_EQ(rows.rowCount(), 2);

    h.clear();
    h.answers.push_back(QMessageBox::Yes);
    ASSERT_TRUE(pickInBox(*desk, "outstoreid", "storeid", secondCompany));
    EXPECT_EQ(h.last(), "切换单据类型将清空明细，是否继续？");
    ASSERT_EQ(rows.rowCount(), 1) << "the picked row went with its store";
    EXPECT_EQ(rows.value(0, u"referbillid").toLongLong(), used);

    // With the quoting rows alone nothing is asked.
    h.clear();
    ASSERT_TRUE(pickInBox(*desk, "outstoreid", "storeid", companyGood));
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
    EXPECT_EQ(rows.rowCount(), 1);
}

// A goods the clerk adds to the desk's requisition while the order's part line of it is on
// the bill gets a row of its own: the quoting row keeps the line's quantity, which it may
// not pass, and the bill is saved with both.
TEST_P(DrawForms, AGoodsOnAQuotingRowAloneGetsARowOfItsOwn)
{
    seed();
    const qint64 repair = server->insert("insert into rp_repair (billcode) values ('WX1')", {}, "repairid");
    const qint64 used = partLine(repair, staffGood, 2);
    OtherAreas areas;
    areas.picked = {line(companyGood)};
    auto desk = open<BillForm>("TForm_ST_Draw_Business", {{"serviceorderid", repair}, {"IsInstallOrder", 0}});
    ASSERT_TRUE(desk);
    RowSet &rows = desk->detail().rows();
    ASSERT_EQ(rows.rowCount(), 1);
    desk->setChosen("outstoreid", companyGood, "公司仓");
    desk->setChosen("instoreid", staffGood, "员工仓");
    desk->setChosen("salesmanid", salesman, "张工");
    trigger(desk.get(), "addRows");
    trigger(desk.get(), "addRows");
    ASSERT_EQ(rows.rowCount(), 2) << "the hand row takes the second pick";
    EXPECT_DOUBLE_EQ(rows.value(0, u"qty").toDouble(), 2) << "the quoting row keeps its line's quantity";
    EXPECT_EQ(rows.value(1, u"referbilltype").toInt(), 0);
    EXPECT_DOUBLE_EQ(rows.value(1, u"qty").toDouble(), 2);
    h.clear();
    trigger(desk.get(), "save");
    EXPECT_EQ(h.last(), "保存成功！") << h.texts().join('|').toStdString();
    EXPECT_EQ(server->scalar("select qty from st_drawdetail where referbillid=?", {used}).toDouble(), 2);
    EXPECT_EQ(server->scalar("select qty from st_drawdetail where referbilltype=0").toDouble(), 2);
}

// 折废 and 反折废 on the list: the question, the server's state, the caption and the
// actions of each state; an audited bill is not scrapped; without the right, neither.
TEST_P(DrawForms, ListScrapsAndBringsBackABill)
{
    seed();
    stockIn(aircon, companyGood, 10, 5);
    const qint64 id = bill(0);
    auto list = openList("TForm_ST_Draw_Query1");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->rows().rowCount(), 1);
    QAction *scrap = list->findChild<QAction *>("scrap");
    ASSERT_NE(scrap, nullptr);
    struct State {
        const char *caption;
        bool scrap, audit, unaudit, remove, edit;
    };
    auto expect = [&](State s) {
        EXPECT_EQ(scrap->text(), QString::fromUtf8(s.caption));
        EXPECT_EQ(scrap->isEnabled(), s.scrap);
        EXPECT_EQ(enabled(list.get(), "audit"), s.audit);
        EXPECT_EQ(enabled(list.get(), "unaudit"), s.unaudit);
        EXPECT_EQ(enabled(list.get(), "deleteBill"), s.remove);
        EXPECT_EQ(enabled(list.get(), "editBill"), s.edit);
    };
    expect({"折废", true, true, false, true, true});

    trigger(list.get(), "scrap");
    EXPECT_EQ(h.shown.value(0).text, "是否确定【折废】该领用单？");
    EXPECT_EQ(server->scalar("select billstate from st_draw where drawid=?", {id}).toInt(), 2);
    EXPECT_EQ(list->rows().fieldValue(u"billstate").toInt(), 2);
    expect({"反折废", true, false, false, true, true});

    h.clear();
    trigger(list.get(), "scrap");
    EXPECT_EQ(h.shown.value(0).text, "是否确定【反折废】该领用单？");
    EXPECT_EQ(server->scalar("select billstate from st_draw where drawid=?", {id}).toInt(), 0);
    expect({"折废", true, true, false, true, true});

    trigger(list.get(), "audit");
    EXPECT_EQ(server->scalar("select billstate from st_draw where drawid=?", {id}).toInt(), 1);
    expect({"折废", false, false, true, false, false});

    const qint64 pending = bill(0);
    loginOperator({"2202202", "2202207"}, QStringLiteral("审核员"));
    auto plain = openList("TForm_ST_Draw_Query1");
    ASSERT_TRUE(plain);
    ASSERT_TRUE(plain->rows().locate(u"drawid", pending));
    EXPECT_FALSE(enabled(plain.get(), "scrap")) << "scrapping needs the un-audit right";
}

// A clerk kept to another store holds the list's rights, yet the requisition from 公司仓 to
// 员工仓 is not his: 折废 and 删除 tell him so and leave the bill as it was.
TEST_P(DrawForms, AClerkOfAnotherStoreHearsTheListsStepsRefused)
{
    seed();
    const qint64 id = bill(0);
    const qint64 other = store("甲仓", 0, 0);
    loginOperator({"2202202", "2202205", "2202208"}, QStringLiteral("库管员"));
    server->exec("insert into aa_staffstore (staffid, storeid) select staffid, ? from aa_staff where name = '库管员'",
                 {other});
    auto list = openList("TForm_ST_Draw_Query1");
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->rows().locate(u"drawid", id));
    for (const char *step : {"scrap", "deleteBill"}) {
        SCOPED_TRACE(step);
        h.clear();
        trigger(list.get(), step);
        bool told = false;
        for (const auto &m : h.shown)
            told = told || m.text == QStringLiteral("您没有该仓库的操作权限！");
        EXPECT_TRUE(told) << (h.shown.isEmpty() ? std::string() : h.shown.last().text.toStdString());
        EXPECT_EQ(server->scalar("select billstate from st_draw where drawid=?", {id}).toInt(), 0);
        EXPECT_EQ(server->scalar("select count(*) from st_drawdetail where drawid=?", {id}).toInt(), 1);
    }
}

// The editor: an open bill is changed under the change right, a 退废品 bill keeps its
// out store closed and takes rows from its in store at once, an audited or scrapped bill
// is only looked at.
TEST_P(DrawForms, EditorFollowsTheBillsKindAndState)
{
    seed();
    OtherAreas areas;
    areas.picked = {line(companyWaste)};
    struct Case {
        const char *what;
        int state, kind;
        const char *caption;
        bool writes, outOpen;
    } cases[] = {
        {"an open 领良品 bill", 0, 0, "修改单据", true, true},
        {"an open 退废品 bill", 0, 2, "修改单据", true, false},
        {"an audited bill", 1, 0, "单据明细", false, false},
        {"a scrapped bill", 2, 0, "单据明细", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 id = bill(c.state, c.kind);
        if (c.kind == 2)
            server->exec("update st_draw set outstoreid=null, instoreid=? where drawid=?", {companyWaste, id});
        auto editor = open<BillForm>("TForm_ST_Draw_Edit1", {{"billId", id}, {"viewOnly", c.state != 0 ? 1 : 0}});
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(enabled(editor.get(), "save"), c.writes);
        EXPECT_EQ(editor->control("outstoreid")->isEnabled(), c.outOpen);
        EXPECT_FALSE(editor->control("billtype")->isEnabled()) << "the kind of a saved bill stays";
        if (c.kind == 2) {
            trigger(editor.get(), "addRows");
            EXPECT_EQ(areas.pickerArgs.value("storeId").toLongLong(), companyWaste);
            EXPECT_DOUBLE_EQ(editor->detail().rows().value(0, u"qty").toDouble(), 2) << "one more on its row";
        }
        editor->close();
    }

    // Without the audit right the editor audits nothing: 审核 stays enabled and answers the refusal.
    loginOperator({"2202202", "2202103"}, QStringLiteral("开单员"));
    const qint64 id = bill(0);
    auto editor = open<BillForm>("TForm_ST_Draw_Edit1", {{"billId", id}, {"viewOnly", 0}});
    ASSERT_TRUE(editor);
    EXPECT_TRUE(enabled(editor.get(), "audit"));
    h.clear();
    trigger(editor.get(), "audit");
    EXPECT_EQ(h.texts(), QStringList{kNoRightText});
    EXPECT_EQ(server->scalar("select billstate from st_draw where drawid=?", {id}).toInt(), 0);
}

// The editor's rows' popup holds 查看引用单据 after the row commands: on a row quoting a
// repair order's part line it opens that order to look at; on a row quoting an
// installation order's line or made by hand it opens nothing.
TEST_P(DrawForms, TheEditorsRowsOpenTheRepairOrderARowQuotes)
{
    seed();
    const qint64 repair = server->insert("insert into rp_repair (billcode) values ('WX1')", {}, "repairid");
    const qint64 line = partLine(repair, staffGood, 2);
    const qint64 id = bill(0);
    server->exec("insert into st_drawdetail (drawid, goodsid, qty, price, goodsamount, referbilltype, referbillid) "
                 "values (?, ?, 1, 0, 0, 1, ?), (?, ?, 1, 0, 0, 2, ?)",
                 {id, aircon, line, id, aircon, line});
    OtherAreas areas;
    auto editor = open<BillForm>("TForm_ST_Draw_Edit1", {{"billId", id}, {"viewOnly", 0}});
    ASSERT_TRUE(editor);
    auto *popup = editor->findChild<QMenu *>("st_drawdetailPopup");
    ASSERT_NE(popup, nullptr);
    QAction *openRepair = nullptr;
    for (QAction *a : popup->actions())
        if (a->objectName() == "openRepair")
            openRepair = a;
    ASSERT_NE(openRepair, nullptr) << "the rows' popup reaches it";
    EXPECT_EQ(openRepair->text(), "查看引用单据");
    RowSet &rows = editor->detail().rows();
    ASSERT_EQ(rows.rowCount(), 3);
    const struct {
        const char *what;
        int row;
        qint64 opened;
    } cases[] = {
        {"a row made by hand", 0, 0}, {"a row of an installation order", 1, 0}, {"a row of a repair order", 2, repair}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        areas.repairArgs.clear();
        rows.setCurrentRow(c.row);
        openRepair->trigger();
        EXPECT_EQ(areas.repairArgs.value("billId").toLongLong(), c.opened);
        if (c.opened)
            EXPECT_TRUE(areas.repairArgs.value("viewOnly").toBool());
    }
}

// The list's searches by the stores' names and by the goods of the rows.
TEST_P(DrawForms, ListSearchesByStoresAndGoods)
{
    seed();
    const QString drawing = QString::number(bill(0, 0)), returning = QString::number(bill(0, 1));
    auto list = openList("TForm_ST_Draw_Query1");
    ASSERT_TRUE(list);
    struct Case {
        int mode;
        const char *text;
        QStringList found;
    } cases[] = {
        {3, "员工", {returning}},
        {4, "员工", {drawing}},
        {10, "K1", {returning, drawing}},
        {11, "产品K", {returning, drawing}},
        {12, "none", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        searchList(list.get(), c.mode, QString::fromUtf8(c.text));
        EXPECT_EQ(column(list->rows(), "drawid"), c.found);
    }
}

VENDREL_LIVE_BACKENDS(DrawForms);
