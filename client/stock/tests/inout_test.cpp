// SPDX-License-Identifier: GPL-3.0-or-later
// The in/out bill forms through a real server: the entry takes its rows from the goods
// picker, the barcode frame and the store chooser, saves and audits bills (the server
// moves the stock) and starts a new bill after each; its print box follows the print
// right; a type change with rows asks first; the editor adds to a goods already on the
// bill, opens the source bill and, opened view-only or on an audited bill, writes
// nothing; the bill list audits, un-audits and deletes on its current row, keeps
// generated bills from being changed and drills down to the sources.
#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/common/rowset.h"
#include "client/frames/billform.h"
#include "client/frames/billlist.h"
#include "client/frames/cellbuttons.h"
#include "client/frames/detailgrid.h"
#include "client/frames/pagedlist.h"
#include "client/frames/pickers.h"
#include "client/frames/querydesk.h"
#include "client/frames/tests/frametest.h"
#include "client/main/sessionsettings.h"
#include "client/stock/stockbill.h"
#include "client/stock/tests/stockforms.h"
#include "common/billversion.h"
#include "common/decimal.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableView>

using namespace vendrel;
using namespace frametest;

// A stand-in of the goods area's barcode frame: its rows, its quantity box and its
// signal, as the real frame has them.
class BarcodeStandIn : public QWidget {
    Q_OBJECT
public:
    explicit BarcodeStandIn(QWidget *parent) : QWidget(parent), rows(new RowSet(this)), qty(new QLineEdit(this))
    {
        setObjectName("TForm_AA_Barcode_Input");
        rows->setObjectName("ClientDataSet1");
        qty->setObjectName("Edit_Qty");
        (new QLineEdit(this))->setObjectName("Edit_Barcode");
        hide();
    }
    RowSet *rows;
    QLineEdit *qty;
signals:
    void lookedUp();
};

namespace {

const QStringList kGoodsFields{"selectflag", "goodsid",    "storeid",      "by_goodsstore", "tablecode",
                               "name",       "goodsmodal", "by_goodsunit", "costprice"};

// Rows as query 43 answers them, for the stand-ins of the goods picker and barcode frame.
void fillGoods(RowSet &rows, const QVector<QVariantList> &lines)
{
    QVector<FieldDesc> fields;
    for (const QString &f : kGoodsFields)
        fields << FieldDesc{.name = f, .type = f == "selectflag" ? FieldType::Boolean : FieldType::String};
    rows.setFields(fields);
    for (const QVariantList &l : lines) {
        const int r = rows.appendRow();
        for (int i = 0; i < kGoodsFields.size() && i < l.size(); ++i)
            rows.setValue(r, kGoodsFields[i], l[i]);
    }
}

// Stand-ins of the other areas' dialogs the in/out forms open: the goods picker (its
// ticked rows), the store chooser (its chosen row) and the source bill forms (the
// arguments they were opened with).
struct OtherAreas {
    OtherAreas()
    {
        standIns.put("TForm_AA_GoodsItem_Select1", [this](const FormRequest &, QWidget *owner) {
            auto *d = new QDialog(owner);
            auto *rows = new RowSet(d);
            rows->setObjectName("ClientDataSet1");
            fillGoods(*rows, picked);
            d->setProperty("picked", !picked.isEmpty());
            return d;
        });
        standIns.put("TForm_AA_Store_Select1", [this](const FormRequest &, QWidget *owner) {
            auto *d = new QDialog(owner);
            d->setProperty("Confirmed", !store.isEmpty());
            d->setProperty("chosenRow", store);
            return d;
        });
        standIns.put("TForm_AA_Barcode_Input", [this](const FormRequest &, QWidget *owner) {
            barcode = new BarcodeStandIn(owner);
            return barcode;
        });
        for (const char *c : {"TForm_SS_Sale1_Edit1", "TForm_EP_Detail"})
            standIns.put(QString::fromLatin1(c), [this, c](const FormRequest &r, QWidget *owner) {
                opened << QString::fromLatin1(c);
                openedArgs = r.args;
                return new QDialog(owner);
            });
    }
    stockforms::StandIns standIns;
    QVector<QVariantList> picked;
    QVariantMap store;
    BarcodeStandIn *barcode = nullptr;
    QStringList opened;
    QVariantMap openedArgs;
};

// The desks' date fixed at 2024-06-01 and the answered messages (h) of the stock forms' base.
class InoutForms : public stockforms::StockFormTest {
protected:
    void seed()
    {
        store = server->insert("insert into aa_store (name, typeflag) values ('一仓', 0)", {}, "storeid");
        store2 = server->insert("insert into aa_store (name, typeflag) values ('二仓', 0)", {}, "storeid");
        goods =
            server->insert("insert into aa_goods (name, tablecode, costprice) values ('空调', 'K1', 2)", {}, "goodsid");
    }
    QVariantList line(qint64 g, const char *code, double cost) const
    {
        return {true, g, store, "一仓", code, "空调", "KF-1", "台", cost};
    }
    qint64 bill(int state, int source = 0, qint64 sourceId = 0)
    {
        const qint64 id =
            server->insert("insert into st_inout (billcode, billdate, billtype, billstate, "
                           "referbilltype, referbillid) values ('CR1', '2024-06-01 00:00:00', 0, ?, ?, ?)",
                           {state, source, sourceId}, "inoutid");
        server->exec("insert into st_inoutdetail (inoutid, goodsid, storeid, qty, price, goodsamount) "
                     "values (?, ?, ?, 1, 2, 2)",
                     {id, goods, store});
        return id;
    }
    double stock() { return server->scalar("select stock from aa_partstore where goodsid=?", {goods}).toDouble(); }
    std::unique_ptr<PagedList> openList()
    {
        auto list = open<PagedList>("TForm_ST_Inout_Query1");
        if (auto *period = list ? list->findChild<QComboBox *>("ComboBox2") : nullptr) {
            period->setCurrentIndex(4); // 全部业务
            emit period->activated(4);
        }
        return list;
    }
    qint64 store = 0, store2 = 0, goods = 0;
};

} // namespace

// The entry takes rows only from its picker, gives a goods picked again a row of its
// own, saves and audits through the server and starts a new bill each time.
TEST_P(InoutForms, EntryTakesPickedRowsSavesAndAuditsAndStartsANewBillAfterEach)
{
    seed();
    OtherAreas areas;
    areas.picked = {line(goods, "K1", 2)};
    auto entry = open<BillForm>("TForm_ST_Inout");
    ASSERT_TRUE(entry);
    EXPECT_FALSE(enabled(entry.get(), cmd::remove)) << "the entry deletes nothing";
    EXPECT_EQ(entry->value("billdate"), "2024-06-01");
    const QString code = entry->value("billcode");
    EXPECT_FALSE(code.isEmpty()) << "the next code is previewed";

    trigger(entry.get(), "addRows");
    trigger(entry.get(), "addRows");
    RowSet &rows = entry->detail().rows();
    ASSERT_EQ(rows.rowCount(), 2) << "a goods picked again gets a row of its own";
    EXPECT_EQ(rows.value(1, u"by_goodsstore").toString(), "一仓");
    EXPECT_DOUBLE_EQ(rows.value(1, u"goodsamount").toDouble(), 2);
    rows.setValue(0, u"qty", 0);
    entry->postRow(0);
    trigger(entry.get(), "save");
    EXPECT_TRUE(h.last().endsWith("的数量必须大于零！")) << h.last().toStdString();
    EXPECT_EQ(rows.rowCount(), 2) << "the rows stay for a correction";
    EXPECT_EQ(entry->focusWidget(), entry->control("inouttypeid"));
    EXPECT_EQ(server->scalar("select count(*) from st_inout").toInt(), 0);
    rows.setValue(0, u"qty", 5);
    entry->postRow(0);
    trigger(entry.get(), "save");
    EXPECT_EQ(h.last(), "保存成功！") << h.texts().join('|').toStdString();
    EXPECT_EQ(server->scalar("select count(*) from st_inout where billstate=0").toInt(), 1);
    EXPECT_DOUBLE_EQ(server->scalar("select sum(goodsamount) from st_inoutdetail").toDouble(), 12);
    EXPECT_EQ(entry->billId(), 0) << "a new bill follows";
    EXPECT_EQ(rows.rowCount(), 0);

    h.clear();
    trigger(entry.get(), "save");
    EXPECT_EQ(h.last(), "明细不能为空，请新增！");
    trigger(entry.get(), "addRows");
    rows.setValue(0, u"qty", 3);
    entry->postRow(0);
    trigger(entry.get(), "audit");
    EXPECT_EQ(h.last(), "审核成功！") << h.texts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(stock(), 3);
}

// The rows' popup is the bill's own: 新增明细 takes goods through the goods picker (no
// blank row), 删除明细 and 全部删除 ask first and a No keeps the rows.
TEST_P(InoutForms, TheRowsPopupAddsThroughThePickerAndAsksBeforeItDeletes)
{
    seed();
    OtherAreas areas;
    areas.picked = {line(goods, "K1", 2)};
    auto entry = open<BillForm>("TForm_ST_Inout");
    ASSERT_TRUE(entry);
    expectRowsPopupThroughPicker(*entry, h, goods, "deleteAllRows");
}

// The same through the goods area's real goods picker: the ticked goods by its own key
// in the store the picker gives it, at its cost, and the save keeps them so.
TEST_P(InoutForms, EntryTakesGoodsThroughTheRealGoodsPicker)
{
    seed();
    sessionSettings().selectstore = false;
    // Goods of no interest first, so that goods and store keys differ.
    for (const char *code : {"X1", "X2", "X3"})
        server->insert("insert into aa_goods (name, tablecode) values ('风扇', ?)", {QString::fromLatin1(code)},
                       "goodsid");
    const qint64 fridge = server->insert("insert into aa_goods (name, tablecode, costprice, storeid) values ('冰箱', "
                                         "'K2', 7, ?)",
                                         {store2}, "goodsid");
    ASSERT_NE(fridge, store2);
    auto entry = open<BillForm>("TForm_ST_Inout");
    ASSERT_TRUE(entry);
    h.drivers.push_back([](QDialog *d) { return tickAndConfirm(d, "tablecode", {"K2"}); });
    trigger(entry.get(), "addRows");
    EXPECT_TRUE(h.drivers.empty()) << "the real picker was opened";
    RowSet &rows = entry->detail().rows();
    ASSERT_EQ(rows.rowCount(), 1) << h.texts().join('|').toStdString();
    EXPECT_EQ(rows.value(0, u"goodsid").toLongLong(), fridge);
    EXPECT_EQ(rows.value(0, u"storeid").toLongLong(), store2);
    EXPECT_EQ(rows.value(0, u"by_goodsstore").toString(), "二仓");
    EXPECT_DOUBLE_EQ(rows.value(0, u"price").toDouble(), 7);
    trigger(entry.get(), "save");
    EXPECT_EQ(h.last(), "保存成功！") << h.texts().join('|').toStdString();
    EXPECT_EQ(server
                  ->scalar("select count(*) from st_inoutdetail where goodsid=? and storeid=? and qty=1 and price=7",
                           {fridge, store2})
                  .toInt(),
              1);
}

// Rows from the barcode frame (with its quantity) and a row's store from the store
// column's button; neither changes a bill that is only looked at.
TEST_P(InoutForms, BarcodeFrameAndStoreButtonFillTheRows)
{
    seed();
    OtherAreas areas;
    auto entry = open<BillForm>("TForm_ST_Inout");
    ASSERT_TRUE(entry && areas.barcode);
    trigger(entry.get(), "barcode");
    EXPECT_TRUE(areas.barcode->isVisible());
    fillGoods(*areas.barcode->rows, {line(goods, "K1", 4)});
    areas.barcode->qty->setText("2");
    emit areas.barcode->lookedUp();
    RowSet &rows = entry->detail().rows();
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_DOUBLE_EQ(rows.value(0, u"qty").toDouble(), 2);
    EXPECT_DOUBLE_EQ(rows.value(0, u"goodsamount").toDouble(), 8);

    auto *buttons = dynamic_cast<CellButtons *>(entry->detail().grid()->view()->itemDelegate());
    ASSERT_NE(buttons, nullptr);
    const int storeColumn = entry->detail().grid()->findColumn("by_goodsstore");
    areas.store = {{"storeid", store2}, {"name", "二仓"}};
    EXPECT_TRUE(buttons->press(entry->detail().grid()->view()->model()->index(0, storeColumn)));
    EXPECT_EQ(rows.value(0, u"storeid").toLongLong(), store2);
    EXPECT_EQ(rows.value(0, u"by_goodsstore").toString(), "二仓");

    trigger(entry.get(), "save");
    EXPECT_EQ(server->scalar("select storeid from st_inoutdetail").toLongLong(), store2);
}

// A quantity of the barcode frame with more than 2 places is kept rounded half up to 2
// and the amount follows it: the form shows what the server saves.
TEST_P(InoutForms, AScannedQuantityIsKeptToTwoPlacesAndTheAmountFollowsIt)
{
    seed();
    OtherAreas areas;
    auto entry = open<BillForm>("TForm_ST_Inout");
    ASSERT_TRUE(entry && areas.barcode);
    fillGoods(*areas.barcode->rows, {line(goods, "K1", 4)});
    areas.barcode->qty->setText("1.005");
    emit areas.barcode->lookedUp();
    RowSet &rows = entry->detail().rows();
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_DOUBLE_EQ(rows.value(0, u"qty").toDouble(), 1.01);
    EXPECT_DOUBLE_EQ(rows.value(0, u"goodsamount").toDouble(), 4.04);
    trigger(entry.get(), "save");
    ASSERT_EQ(h.last(), "保存成功！") << h.texts().join('|').toStdString();
    EXPECT_EQ(server->scalar("select count(*) from st_inoutdetail where qty = 1.01 and goodsamount = 4.04").toInt(), 1);
}

// A scanned quantity typed with a Chinese input method or with a thousands separator is
// the quantity the row takes and the save stores, not 1.
TEST_P(InoutForms, AScannedQuantityIsReadAsEveryNumberBoxReadsIt)
{
    seed();
    OtherAreas areas;
    auto entry = open<BillForm>("TForm_ST_Inout");
    ASSERT_TRUE(entry && areas.barcode);
    fillGoods(*areas.barcode->rows, {line(goods, "K1", 4)});
    areas.barcode->qty->setText("1,200");
    emit areas.barcode->lookedUp();
    RowSet &rows = entry->detail().rows();
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_DOUBLE_EQ(rows.value(0, u"qty").toDouble(), 1200);
    EXPECT_DOUBLE_EQ(rows.value(0, u"goodsamount").toDouble(), 4800);
    trigger(entry.get(), "save");
    ASSERT_EQ(h.last(), "保存成功！") << h.texts().join('|').toStdString();
    EXPECT_EQ(server->scalar("select count(*) from st_inoutdetail where qty = 1200 and goodsamount = 4800").toInt(), 1);
}

// A row's amount is the one the save stores: the price to 4 places times the quantity,
// rounded half up to 4 places, where the product of doubles has more places or lies
// below the half unit.
TEST_P(InoutForms, ARowsAmountIsTheOneTheSaveStores)
{
    // The shared cases, and a price kept to 0.3334.
    const QVector<stockforms::RowProduct> cases = stockforms::halfUnitProducts()
                                                  << stockforms::RowProduct{3, 0.33335, 1.0002};
    seed();
    OtherAreas areas;
    areas.picked = {line(goods, "K1", 2)};
    auto entry = open<BillForm>("TForm_ST_Inout");
    ASSERT_TRUE(entry);
    RowSet &rows = entry->detail().rows();
    for (const stockforms::RowProduct &c : cases) {
        SCOPED_TRACE(c.price);
        trigger(entry.get(), "addRows");
        const int r = rows.rowCount() - 1;
        rows.setValue(r, u"qty", c.qty);
        rows.setValue(r, u"price", c.price);
        ASSERT_TRUE(entry->postRow(r));
        EXPECT_EQ(rows.value(r, u"goodsamount").toDouble(), c.amount);
    }
    trigger(entry.get(), "save");
    ASSERT_EQ(h.last(), "保存成功！") << h.texts().join('|').toStdString();
    ASSERT_EQ(server->scalar("select count(*) from st_inoutdetail").toInt(), int(cases.size()));
    for (int k = 0; k < int(cases.size()); ++k) {
        const QVariant saved =
            server->scalar("select goodsamount from st_inoutdetail order by inoutdetailid limit 1 offset ?", {k});
        EXPECT_EQ(Decimal::fromVariant(saved).toDouble(), cases[k].amount) << k;
    }
}

TEST_P(InoutForms, PrintBoxFollowsThePrintRightAndTheDefault)
{
    vendrel::client::sessionSettings().defaultprint = true;
    for (const bool may : {false, true}) {
        SCOPED_TRACE(may);
        loginOperator(may ? QStringList{"2200502", "2200503", "2200506"} : QStringList{"2200502", "2200503"},
                      may ? QStringLiteral("打印员") : QStringLiteral("开单员"));
        auto entry = open<BillForm>("TForm_ST_Inout");
        ASSERT_TRUE(entry);
        ASSERT_TRUE(entry->printBox());
        EXPECT_EQ(entry->printBox()->isEnabled(), may);
        EXPECT_EQ(entry->printBox()->isChecked(), may);
    }
    vendrel::client::sessionSettings().defaultprint = false;
}

// A bill type change on a bill with rows asks: No keeps the type and the rows, Yes
// empties the rows and the in/out type, whose list then follows the new direction.
TEST_P(InoutForms, TypeChangeWithRowsAsksBeforeEmptyingThem)
{
    seed();
    OtherAreas areas;
    areas.picked = {line(goods, "K1", 2)};
    const qint64 outType =
        server->insert("insert into aa_inouttype (name, typeflag) values ('报损', 1)", {}, "inouttypeid");
    auto entry = open<BillForm>("TForm_ST_Inout");
    ASSERT_TRUE(entry);
    auto *type = qobject_cast<QComboBox *>(entry->control("billtype"));
    ASSERT_NE(type, nullptr);
    trigger(entry.get(), "addRows");
    entry->setChosen("inouttypeid", 7, "其它");

    h.answers.push_back(QMessageBox::No);
    type->setCurrentIndex(1);
    EXPECT_EQ(h.last(), "切换单据类型将清空明细，是否继续？");
    EXPECT_EQ(entry->value("billtype"), "0");
    EXPECT_EQ(entry->detail().rows().rowCount(), 1);
    EXPECT_EQ(entry->picker("inouttypeid")->chosenId(), 7);

    h.answers.push_back(QMessageBox::Yes);
    type->setCurrentIndex(1);
    EXPECT_EQ(entry->value("billtype"), "1");
    EXPECT_EQ(entry->detail().rows().rowCount(), 0);
    EXPECT_EQ(entry->picker("inouttypeid")->chosenId(), 0);

    ScriptedCalls calls(*clientContext().server);
    entry->picker("inouttypeid")->showPopup();
    EXPECT_EQ(calls.lastRequest(vendrel::AA_Query).value(4), " typeflag=1");
    ASSERT_EQ(entry->picker("inouttypeid")->rows().rowCount(), 1);
    EXPECT_EQ(entry->picker("inouttypeid")->rows().value(0, u"inouttypeid").toLongLong(), outType);
}

// The editor: a goods already on the bill gets one more, sent as an update of its row;
// the source button follows the bill's source and opens it view-only.
TEST_P(InoutForms, EditorAddsToAGoodsOnTheBillAndOpensTheSource)
{
    seed();
    OtherAreas areas;
    areas.picked = {line(goods, "K1", 9)};
    const qint64 own = bill(0);
    auto editor = open<BillForm>("TForm_ST_Inout_Edit1", {{"billId", own}, {"viewOnly", 0}});
    ASSERT_TRUE(editor);
    EXPECT_FALSE(enabled(editor.get(), "openSource"));
    trigger(editor.get(), "addRows");
    ASSERT_EQ(editor->detail().rows().rowCount(), 1);
    trigger(editor.get(), "save");
    EXPECT_TRUE(editor->property("Changed").toBool());
    EXPECT_DOUBLE_EQ(server->scalar("select qty from st_inoutdetail where inoutid=?", {own}).toDouble(), 2);
    EXPECT_DOUBLE_EQ(server->scalar("select price from st_inoutdetail where inoutid=?", {own}).toDouble(), 2)
        << "the row keeps its price";

    const qint64 generated = bill(0, 22, 41);
    auto view = open<BillForm>("TForm_ST_Inout_Edit1", {{"billId", generated}, {"viewOnly", 1}});
    ASSERT_TRUE(view);
    EXPECT_TRUE(enabled(view.get(), "openSource"));
    trigger(view.get(), "openSource");
    EXPECT_EQ(areas.opened, QStringList{"TForm_SS_Sale1_Edit1"});
    EXPECT_EQ(areas.openedArgs.value("billId").toLongLong(), 41);
    EXPECT_TRUE(areas.openedArgs.value("viewOnly").toBool());
}

// Two clerks' editors on one bill: each adds one to its row. The second clerk's save
// goes; the first clerk's editor still shows the row as it was, and its save, and then
// its audit, would act on rows it never showed: each is refused with the reason, writes
// nothing (no add lost, no stock moved), and the editor reads the bill again. Over the
// bill as stored, his add and his audit go.
TEST_P(InoutForms, AnEditorShowingABillChangedSinceWritesOnlyOnceItShowsItAgain)
{
    seed();
    OtherAreas areas;
    areas.picked = {line(goods, "K1", 9)};
    const qint64 id = bill(0);
    const auto storedQty = [&] {
        return server->scalar("select qty from st_inoutdetail where inoutid=?", {id}).toDouble();
    };
    const auto shownQty = [](BillForm &f) { return f.detail().rows().value(0, u"qty").toDouble(); };
    const auto state = [&] { return server->scalar("select billstate from st_inout where inoutid=?", {id}).toInt(); };
    auto first = open<BillForm>("TForm_ST_Inout_Edit1", {{"billId", id}, {"viewOnly", 0}});
    auto second = open<BillForm>("TForm_ST_Inout_Edit1", {{"billId", id}, {"viewOnly", 0}});
    ASSERT_TRUE(first && second);

    trigger(second.get(), "addRows");
    trigger(second.get(), "save");
    ASSERT_TRUE(second->property("Changed").toBool()) << h.texts().join('|').toStdString();
    ASSERT_DOUBLE_EQ(storedQty(), 2);

    trigger(first.get(), "addRows");
    ASSERT_DOUBLE_EQ(shownQty(*first), 2) << "its own add over the row as it read it";
    h.clear();
    trigger(first.get(), "save");
    EXPECT_EQ(h.texts(), QStringList{billversion::kBillChangedMeanwhile});
    EXPECT_DOUBLE_EQ(storedQty(), 2) << "the second clerk's add stands";
    EXPECT_FALSE(first->property("Changed").toBool());
    EXPECT_TRUE(first->isVisible());
    EXPECT_DOUBLE_EQ(shownQty(*first), 2) << "the bill as stored";
    EXPECT_FALSE(first->isChanged());

    // The second clerk adds once more while the first one's editor shows 2; its audit
    // would move 3.
    auto third = open<BillForm>("TForm_ST_Inout_Edit1", {{"billId", id}, {"viewOnly", 0}});
    ASSERT_TRUE(third);
    trigger(third.get(), "addRows");
    trigger(third.get(), "save");
    ASSERT_DOUBLE_EQ(storedQty(), 3);
    h.clear();
    trigger(first.get(), "audit");
    EXPECT_EQ(h.texts(), QStringList{billversion::kBillChangedMeanwhile});
    EXPECT_EQ(state(), 0);
    EXPECT_DOUBLE_EQ(stock(), 0) << "no stock moved";
    EXPECT_DOUBLE_EQ(shownQty(*first), 3);

    h.clear();
    trigger(first.get(), "addRows");
    trigger(first.get(), "audit");
    EXPECT_TRUE(first->property("Changed").toBool()) << h.texts().join('|').toStdString();
    EXPECT_EQ(state(), 1);
    EXPECT_DOUBLE_EQ(storedQty(), 4);
    EXPECT_DOUBLE_EQ(stock(), 4);
}

TEST_P(InoutForms, EditorViewOnlyOrOnAnAuditedBillWritesNothing)
{
    seed();
    OtherAreas areas;
    areas.picked = {line(goods, "K1", 2)};
    struct Case {
        const char *what;
        int state;
        bool viewOnly;
        const char *caption;
        bool writes;
    } cases[] = {
        {"an open bill", 0, false, "修改单据", true},
        {"an open bill from a stock view", 0, true, "单据明细", false},
        {"an audited bill", 1, false, "单据明细", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 id = bill(c.state);
        // The stock views' arguments: the bill's id and viewOnly.
        auto editor = open<BillForm>("TForm_ST_Inout_Edit1", {{"billId", id}, {"viewOnly", c.viewOnly ? 1 : 0}});
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->billId(), id);
        EXPECT_EQ(editor->windowTitle(), QString::fromUtf8(c.caption));
        // The title label names the bill as the entry window's caption does, not 其它出入库开单.
        const auto *heading = editor->findChild<QLabel *>(QStringLiteral("Label25"));
        ASSERT_TRUE(heading);
        EXPECT_EQ(heading->text(), QStringLiteral("出入库开单"));
        EXPECT_EQ(enabled(editor.get(), "save"), c.writes);
        EXPECT_EQ(enabled(editor.get(), "audit"), c.writes);
        trigger(editor.get(), "addRows");
        EXPECT_DOUBLE_EQ(editor->detail().rows().value(0, u"qty").toDouble(), c.writes ? 2 : 1);
        editor->close();
    }
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
}

// The bill list: audit, un-audit and delete on the current row change only that row,
// each enabled by the row's state; a generated bill is only audited and un-audited.
TEST_P(InoutForms, BillListActsOnTheCurrentBill)
{
    seed();
    const qint64 id = bill(0);
    const qint64 generated = bill(0, 22, 41);
    auto list = openList();
    ASSERT_TRUE(list);
    RowSet &rows = list->rows();
    ASSERT_EQ(rows.rowCount(), 2);
    auto at = [&](qint64 bill) { ASSERT_TRUE(rows.locate(u"inoutid", bill)); };
    struct State {
        bool audit, unaudit, remove, edit;
    };
    auto expect = [&](State s) {
        EXPECT_EQ(enabled(list.get(), "audit"), s.audit);
        EXPECT_EQ(enabled(list.get(), "unaudit"), s.unaudit);
        EXPECT_EQ(enabled(list.get(), "deleteBill"), s.remove);
        EXPECT_EQ(enabled(list.get(), "editBill"), s.edit);
    };
    at(generated);
    expect({true, false, false, false});
    at(id);
    expect({true, false, true, true});
    ASSERT_NE(list->tabRows(0), nullptr);
    EXPECT_EQ(list->tabRows(0)->rowCount(), 1) << "the current bill's rows";

    trigger(list.get(), "audit");
    EXPECT_EQ(h.shown.value(0).text, "是否确定【审核】该出入库单？");
    EXPECT_EQ(server->scalar("select billstate from st_inout where inoutid=?", {id}).toInt(), 1);
    EXPECT_EQ(rows.fieldValue(u"billstate").toInt(), 1);
    EXPECT_EQ(rows.fieldValue(u"by_emp").toString(), clientContext().op().name);
    EXPECT_DOUBLE_EQ(stock(), 1);
    expect({false, true, false, false});

    trigger(list.get(), "refresh");
    EXPECT_EQ(rows.fieldValue(u"inoutid").toLongLong(), id) << "刷新 keeps the bill";

    trigger(list.get(), "unaudit");
    EXPECT_EQ(server->scalar("select billstate from st_inout where inoutid=?", {id}).toInt(), 0);
    EXPECT_DOUBLE_EQ(stock(), 0);
    expect({true, false, true, true});

    trigger(list.get(), "deleteBill");
    EXPECT_EQ(server->scalar("select count(*) from st_inout where inoutid=?", {id}).toInt(), 0);
    EXPECT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.fieldValue(u"inoutid").toLongLong(), generated);
}

// The double click by the bill's source: a bill made here in its editor, a generated
// one's source view-only, a source without a form the bill itself view-only.
TEST_P(InoutForms, DoubleClickDrillsDownToTheSource)
{
    seed();
    OtherAreas areas;
    struct Case {
        int source;
        const char *opens;
        bool viewOnly;
    } cases[] = {{0, "TForm_ST_Inout_Edit1", false},
                 {22, "TForm_SS_Sale1_Edit1", true},
                 {26, "TForm_EP_Detail", true},
                 {99, "TForm_ST_Inout_Edit1", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        const qint64 id = bill(0, c.source, 41);
        auto list = openList();
        ASSERT_TRUE(list);
        ASSERT_TRUE(list->rows().locate(u"inoutid", id));
        QString title;
        h.dialogsRun.clear();
        areas.opened.clear();
        h.drivers.push_back([&](QDialog *d) {
            title = d->windowTitle();
            return int(QDialog::Rejected);
        });
        list->declaration().doubleClicked(*list);
        if (QString::fromLatin1(c.opens) == "TForm_ST_Inout_Edit1") {
            EXPECT_EQ(h.dialogsRun, QStringList{c.opens});
            EXPECT_EQ(title, c.viewOnly ? "单据明细" : "修改单据");
        } else {
            EXPECT_EQ(areas.opened, QStringList{c.opens});
            EXPECT_EQ(areas.openedArgs.value("billId").toLongLong(), 41);
            EXPECT_TRUE(areas.openedArgs.value("viewOnly").toBool());
        }
        h.drivers.clear();
        server->exec("delete from st_inoutdetail");
        server->exec("delete from st_inout");
    }
}

// 按引用单号查询 finds generated bills by their source's code; the period box narrows
// every search.
TEST_P(InoutForms, SearchBySourceCodeWithinThePeriod)
{
    seed();
    const qint64 generated = bill(0, 22, 41);
    server->exec("update st_inout set referbillcode='LS0007' where inoutid=?", {generated});
    bill(0);
    auto list = openList();
    ASSERT_TRUE(list);
    searchList(list.get(), 13, "0007");
    EXPECT_EQ(column(list->rows(), "inoutid"), QStringList{QString::number(generated)});
    auto *period = list->findChild<QComboBox *>("ComboBox2");
    period->setCurrentIndex(3); // 已审核业务
    trigger(list.get(), "search");
    EXPECT_TRUE(list->rows().isEmpty());
}

TEST(BillListActions, FollowTheRowsStateAndSource)
{
    struct Case {
        bool row;
        int state;
        bool generated;
        BillListActions want;
    } cases[] = {
        {false, 0, false, {}},
        {true, 0, false, {.audit = true, .remove = true, .edit = true, .log = true}},
        {true, 1, false, {.unaudit = true, .log = true}},
        {true, 0, true, {.audit = true, .log = true}},
        {true, 1, true, {.unaudit = true, .log = true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.row << c.state << c.generated);
        const BillListActions a = billListActions(c.row, c.state, c.generated);
        EXPECT_EQ(a.audit, c.want.audit);
        EXPECT_EQ(a.unaudit, c.want.unaudit);
        EXPECT_EQ(a.remove, c.want.remove);
        EXPECT_EQ(a.edit, c.want.edit);
        EXPECT_EQ(a.log, c.want.log);
    }
}

// A salesman brings his department, and the salesman list follows the department.
TEST_P(InoutForms, SalesmanBringsHisDepartment)
{
    const qint64 repair = server->insert("insert into aa_department (name) values ('维修部')", {}, "departmentid");
    const qint64 sales = server->insert("insert into aa_department (name) values ('销售部')", {}, "departmentid");
    server->insert(
        "insert into aa_staff (name, tablecode, salesman, useflag, departmentid) values ('张三', 'S1', 1, 0, ?)",
        {repair}, "staffid");
    auto entry = open<BillForm>("TForm_ST_Inout");
    ASSERT_TRUE(entry);
    PickerCombo *salesman = entry->picker("salesmanid");
    ASSERT_NE(salesman, nullptr);
    salesman->showPopup();
    ASSERT_TRUE(salesman->rows().locate(u"name", QStringLiteral("张三")));
    salesman->pick();
    EXPECT_EQ(entry->picker("departmentid")->chosenId(), repair);
    EXPECT_EQ(entry->picker("departmentid")->currentText(), "维修部");

    entry->setChosen("departmentid", sales, "销售部");
    entry->setChosen("salesmanid", 0, QString());
    ScriptedCalls calls(*clientContext().server);
    salesman->showPopup();
    EXPECT_EQ(calls.lastRequest(vendrel::AA_Query).value(4),
              QStringLiteral(" a.useflag=0 and a.salesman=1 and a.departmentid=%1").arg(sales));
    EXPECT_TRUE(salesman->rows().isEmpty());
}

// The frame's own parts a list may declare: today's bills at opening, 新单 opening the
// entry form and refreshing afterwards, 打印 raising the local print count only after a
// done print.
TEST_P(InoutForms, BillListOpensTodayStartsNewBillsAndCountsDonePrints)
{
    seed();
    const qint64 today = bill(0);
    server->exec("update st_inout set billdate='2024-05-01 00:00:00' where inoutid<>?", {today});
    bill(0);
    server->exec("update st_inout set billdate='2024-05-31 00:00:00' where inoutid>?", {today});
    bool done = false;
    QVector<qint64> printed;
    BillListDecl d{.list = {.formClass = "TForm_ST_Inout_Query1",
                            .caption = "出入库查询",
                            .query = 70,
                            .key = "inoutid",
                            .columns = {{.field = "billcode"}, {.field = "printqty"}}},
                   .family = 2,
                   .noun = "出入库单",
                   .rows = {.query = 71, .columns = {{.field = "qty"}}},
                   .entryClass = "TForm_ST_Inout",
                   .print = [&](PagedList &, qint64 id) {
                       printed << id;
                       return done;
                   }};
    PagedList list(billListDeclaration(d), nullptr);
    list.show();
    EXPECT_EQ(column(list.rows(), "inoutid"), QStringList{QString::number(today)});

    for (const bool ok : {false, true}) {
        done = ok;
        trigger(&list, "print");
        EXPECT_EQ(list.rows().fieldValue(u"printqty").toInt(), ok ? 1 : 0);
    }
    EXPECT_EQ(printed, (QVector<qint64>{today, today}));

    ScriptedCalls calls(*clientContext().server);
    const int queries = calls.count(vendrel::AA_Query);
    trigger(&list, "newBill");
    EXPECT_EQ(h.dialogsRun.value(0), "TForm_ST_Inout");
    EXPECT_GT(calls.count(vendrel::AA_Query), queries) << "the list is read again";
    EXPECT_EQ(list.rows().fieldValue(u"inoutid").toLongLong(), today);
}

// The two goods pickers answer in their queries' columns (43: the goods, 100: a store's
// stock rows); only the ticked rows become lines, with the cost price as their price.
TEST(GoodsLines, TakeTheTickedRowsInEachPickersColumns)
{
    struct Case {
        const char *picker;
        QStringList fields;
        std::function<QVector<vendrel::client::stock::GoodsLine>(const RowSet &)> lines;
    } cases[] = {
        {"Select1",
         {"selectflag", "goodsid", "storeid", "by_goodsstore", "tablecode", "name", "goodsmodal", "by_goodsunit",
          "costprice"},
         vendrel::client::stock::select1Lines},
        {"Select2",
         {"by_selectflag", "goodsid", "storeid", "by_store", "by_goodsno", "by_goodsname", "by_goodsmodal",
          "by_goodsunit", "by_costprice"},
         vendrel::client::stock::select2Lines},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.picker);
        RowSet rows;
        QVector<FieldDesc> fields;
        for (const QString &f : c.fields)
            fields << FieldDesc{.name = f, .type = f.endsWith("selectflag") ? FieldType::Boolean : FieldType::String};
        rows.setFields(fields);
        for (const QVariantList &l : {QVariantList{false, 1, 5, "一仓", "A", "甲", "m", "台", 3},
                                      QVariantList{true, 2, 6, "二仓", "B", "乙", "n", "个", 4.5}}) {
            const int r = rows.appendRow();
            for (int i = 0; i < c.fields.size(); ++i)
                rows.setValue(r, c.fields[i], l[i]);
        }
        const auto lines = c.lines(rows);
        ASSERT_EQ(lines.size(), 1);
        const auto &g = lines[0];
        EXPECT_EQ(g.goodsId, 2);
        EXPECT_EQ(g.storeId, 6);
        EXPECT_EQ(QStringList({g.store, g.code, g.name, g.model, g.unit}), QStringList({"二仓", "B", "乙", "n", "个"}));
        EXPECT_DOUBLE_EQ(g.price, 4.5);
        EXPECT_DOUBLE_EQ(g.qty, 1);
    }
}

VENDREL_LIVE_BACKENDS(InoutForms);

#include "inout_test.moc"
