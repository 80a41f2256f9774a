// SPDX-License-Identifier: GPL-3.0-or-later
// The stocktaking and cost price adjustment forms through a real server: a count's rows
// come from the chosen store with their book figures, a goods picked again keeps its
// typed count, the variance and its value follow each row, and the cost columns stay
// hidden under 2702602; an adjustment's rate and new price follow each other, the
// whole-bill rate rewrites every row, and the list takes the audit back. The lists of
// the count and conversion bills offer their own search modes.
#include "client/common/datagrid.h"
#include "client/frames/billlist.h"
#include "client/frames/detailgrid.h"
#include "client/frames/pagedlist.h"
#include "client/stock/tests/stockforms.h"
#include "common/billversion.h"
#include "common/decimal.h"

#include <QApplication>
#include <QLineEdit>

using namespace vendrel;
using namespace stockforms;

namespace {

class CountForms : public StockFormTest {
protected:
    void seed()
    {
        good = store("良品仓", 0);
        aircon = goods("A1", 2.5);
        fan = goods("F1", 4);
        stockIn(aircon, good, 10, 2.5);
        stockIn(fan, good, 3, 4);
    }
    QVariantList line(qint64 g, double stock, double cost) const
    {
        return {true, g, good, "良品仓", "G", "产品", "m", "台", cost, stock};
    }
    double cell(BillForm &f, int r, const char *field)
    {
        return f.detail().rows().value(r, QString::fromLatin1(field)).toDouble();
    }
    static bool shown(DataGrid *grid, const char *field)
    {
        const int c = grid ? grid->findColumn(QString::fromLatin1(field)) : -1;
        return c >= 0 && grid->isColumnVisible(c);
    }
    qint64 good = 0, aircon = 0, fan = 0;
};

} // namespace

// The imports of a count (从盘点机导入 Ctrl+P, 从Excel导入 Ctrl+E) count the store's stock
// while their keys leave the focus in the box: a store typed over the chosen one and not
// picked is emptied and asked for before any import runs.
TEST_P(CountForms, ImportsSettleATypedStoreFirst)
{
    seed();
    for (const char *command : {"importDevice", "importSheet"}) {
        auto entry = open<BillForm>("TForm_ST_Bal");
        ASSERT_TRUE(entry);
        ASSERT_TRUE(pickInBox(*entry, "storeid", "storeid", good));
        frametest::expectTypedNameSettledFirst(*entry, h, "storeid", "废品仓", command, {"请先选择盘点仓库！"});
        EXPECT_TRUE(entry->detail().rows().isEmpty());
    }
}

TEST_P(CountForms, RowsComeFromTheStoreAndAPickedAgainGoodsKeepsItsCount)
{
    seed();
    OtherAreas areas;
    areas.picked = {line(aircon, 10, 2.5), line(fan, 3, 4)};
    auto entry = open<BillForm>("TForm_ST_Bal");
    ASSERT_TRUE(entry);
    trigger(entry.get(), "addRows");
    EXPECT_EQ(h.last(), "请先选择盘点仓库！");
    EXPECT_EQ(areas.pickerRuns, 0);

    ASSERT_TRUE(pickInBox(*entry, "storeid", "storeid", good));
    trigger(entry.get(), "addRows");
    EXPECT_EQ(areas.pickerArgs.value("storeId").toLongLong(), good);
    RowSet &rows = entry->detail().rows();
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_DOUBLE_EQ(cell(*entry, 0, "accqty"), 10);
    EXPECT_DOUBLE_EQ(cell(*entry, 0, "qty"), 10) << "counted as booked until typed";
    EXPECT_DOUBLE_EQ(cell(*entry, 0, "plqty"), 0);

    rows.setValue(0, u"qty", 7);
    entry->postRow(0);
    EXPECT_DOUBLE_EQ(cell(*entry, 0, "plqty"), -3);
    EXPECT_DOUBLE_EQ(cell(*entry, 0, "plamount"), -7.5);
    trigger(entry.get(), "addRows");
    ASSERT_EQ(rows.rowCount(), 2) << "no second row of a goods";
    EXPECT_DOUBLE_EQ(cell(*entry, 0, "qty"), 7) << "the typed count stays";

    rows.setValue(1, u"qty", -1);
    EXPECT_FALSE(entry->postRow(1));
    EXPECT_EQ(h.last(), "实盘数量不能小于零！");
    rows.setValue(1, u"qty", 3);
    ASSERT_TRUE(entry->postRow(1));

    trigger(entry.get(), "audit");
    ASSERT_EQ(h.last(), "审核成功！") << h.texts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(stock(aircon, good), 7);
    EXPECT_DOUBLE_EQ(stock(fan, good), 3);
    EXPECT_DOUBLE_EQ(server->scalar("select plamount from st_baldetail where goodsid=?", {aircon}).toDouble(), -7.5);
}

// A row's variance and its value are the ones the save stores: the quantities to 2
// places times the price to 4, rounded half up to 4 places, where the doubles differ.
TEST_P(CountForms, ARowsVarianceAndItsValueAreTheOnesTheSaveStores)
{
    struct Case {
        double counted, price, variance, amount;
    } const cases[] = {
        {12.5, 3.3333, 2.5, 8.3333},   // 8.33325
        {11.5, 0.0001, 1.5, 0.0002},   // 0.00015
        {9.5, 10.0001, -0.5, -5.0001}, // -5.00005
        {10.005, 2, 0.01, 0.02},       // the count saved as 10.01
    };
    seed();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.counted);
        // The save takes the store's own cost, so the store holds the case's price.
        server->exec("update aa_partstore set costprice = ? where goodsid = ? and storeid = ?",
                     {c.price, aircon, good});
        OtherAreas areas;
        areas.picked = {line(aircon, 10, c.price)};
        auto entry = open<BillForm>("TForm_ST_Bal");
        ASSERT_TRUE(entry);
        ASSERT_TRUE(pickInBox(*entry, "storeid", "storeid", good));
        trigger(entry.get(), "addRows");
        RowSet &rows = entry->detail().rows();
        ASSERT_EQ(rows.rowCount(), 1);
        rows.setValue(0, u"qty", c.counted);
        ASSERT_TRUE(entry->postRow(0));
        EXPECT_EQ(cell(*entry, 0, "plqty"), c.variance);
        EXPECT_EQ(cell(*entry, 0, "plamount"), c.amount);
        trigger(entry.get(), "save");
        ASSERT_EQ(h.last(), "保存成功！") << h.texts().join('|').toStdString();
        const QVariant saved = server->scalar("select plamount from st_baldetail order by baldetailid desc limit 1");
        EXPECT_EQ(Decimal::fromVariant(saved).toDouble(), c.amount);
    }
}

// A counted quantity is refused as the server refuses it: below 0 once stored to 2
// places, half up. -0.001 is a count of 0 and saves; -0.005 is one of -0.01.
TEST_P(CountForms, ACountIsRefusedOnlyWhenItIsStoredBelowZero)
{
    struct Case {
        double counted;
        bool refused;
        double variance;
    } const cases[] = {{-0.001, false, -10}, {-0.004, false, -10}, {-0.005, true, 0}, {-1, true, 0}};
    seed();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.counted);
        OtherAreas areas;
        areas.picked = {line(aircon, 10, 2.5)};
        auto entry = open<BillForm>("TForm_ST_Bal");
        ASSERT_TRUE(entry);
        ASSERT_TRUE(pickInBox(*entry, "storeid", "storeid", good));
        trigger(entry.get(), "addRows");
        RowSet &rows = entry->detail().rows();
        ASSERT_EQ(rows.rowCount(), 1);
        rows.setValue(0, u"qty", c.counted);
        h.clear();
        EXPECT_EQ(entry->postRow(0), !c.refused);
        if (c.refused) {
            EXPECT_EQ(h.last(), "实盘数量不能小于零！");
            continue;
        }
        EXPECT_EQ(cell(*entry, 0, "plqty"), c.variance);
        trigger(entry.get(), "save");
        ASSERT_EQ(h.last(), "保存成功！") << h.texts().join('|').toStdString();
        const QVariant saved = server->scalar("select qty from st_baldetail order by baldetailid desc limit 1");
        EXPECT_EQ(Decimal::fromVariant(saved).toString(), QStringLiteral("0"));
    }
}

// A pick of many goods, one of them twice and one already on the bill: each goods gets
// one row, in the order picked, and the row already there keeps its typed count.
TEST_P(CountForms, AGoodsPickedTwiceInOnePickGetsOneRow)
{
    seed();
    OtherAreas areas;
    areas.picked = {line(aircon, 10, 2.5)};
    auto entry = open<BillForm>("TForm_ST_Bal");
    ASSERT_TRUE(entry);
    ASSERT_TRUE(pickInBox(*entry, "storeid", "storeid", good));
    trigger(entry.get(), "addRows");
    RowSet &rows = entry->detail().rows();
    ASSERT_EQ(rows.rowCount(), 1);
    rows.setValue(0, u"qty", 7);
    entry->postRow(0);

    areas.picked.clear();
    for (int i = 0; i < 300; ++i)
        areas.picked << line(fan + 1000 + i, 1, 1);
    areas.picked.insert(150, line(fan, 3, 4));
    areas.picked << line(fan, 3, 4) << line(aircon, 10, 2.5);
    trigger(entry.get(), "addRows");
    ASSERT_EQ(rows.rowCount(), 302);
    EXPECT_EQ(rows.value(0, u"goodsid").toLongLong(), aircon);
    EXPECT_DOUBLE_EQ(cell(*entry, 0, "qty"), 7) << "the typed count stays";
    EXPECT_EQ(rows.value(151, u"goodsid").toLongLong(), fan);
    EXPECT_DOUBLE_EQ(cell(*entry, 151, "accqty"), 3);
    EXPECT_EQ(rows.value(301, u"goodsid").toLongLong(), fan + 1299);
}

// The same pick through the goods area's real one-store picker: each ticked stock row
// comes as its goods (not the stock row's key) in its place in the store, with the
// store's book stock and cost, and the audit saves them so.
TEST_P(CountForms, RowsComeThroughTheRealStorePickerWithTheirGoodsPlaceAndBookFigures)
{
    // Stock rows and places of no interest first, so that goods, stock rows and
    // places have different keys.
    const qint64 east = store("东仓", 0);
    for (const char *code : {"X1", "X2", "X3"})
        stockIn(goods(code, 1), east, 1, 1);
    for (const char *code : {"Y1", "Y2", "Y3"})
        goods(code, 1);
    for (int i = 0; i < 6; ++i)
        server->insert("insert into aa_storearea (storeid, name) values (?, '甲')", {east}, "storeareaid");
    seed();
    const qint64 place =
        server->insert("insert into aa_storearea (storeid, name) values (?, 'B区')", {good}, "storeareaid");
    server->exec("update aa_partstore set storeareaid = ? where goodsid = ? and storeid = ?", {place, aircon, good});
    ASSERT_NE(server->scalar("select partstoreid from aa_partstore where goodsid = ? and storeid = ?", {aircon, good})
                  .toLongLong(),
              aircon);
    auto entry = open<BillForm>("TForm_ST_Bal");
    ASSERT_TRUE(entry);
    ASSERT_TRUE(pickInBox(*entry, "storeid", "storeid", good));
    QStringList offered;
    h.drivers.push_back([&](QDialog *d) {
        d->show();
        QApplication::processEvents();
        if (const auto *rows = d->findChild<RowSet *>("ClientDataSet1"))
            for (int r = 0; r < rows->rowCount(); ++r)
                offered << rows->value(r, u"by_goodsno").toString();
        trigger(d, frames::cmd::markAll);
        trigger(d, "confirm");
        return d->result();
    });
    trigger(entry.get(), "addRows");
    EXPECT_TRUE(h.drivers.empty()) << "the real picker was opened";
    EXPECT_EQ(offered, (QStringList{"A1", "F1"})) << "the counted store's stock rows only";
    RowSet &rows = entry->detail().rows();
    ASSERT_EQ(rows.rowCount(), 2) << h.texts().join('|').toStdString();
    ASSERT_TRUE(rows.locate(u"goodsid", aircon));
    EXPECT_EQ(rows.fieldValue(u"storeareaid").toLongLong(), place);
    EXPECT_EQ(rows.fieldValue(u"by_storearea").toString(), "B区");
    EXPECT_DOUBLE_EQ(rows.fieldValue(u"accqty").toDouble(), 10);
    EXPECT_DOUBLE_EQ(rows.fieldValue(u"price").toDouble(), 2.5);
    rows.setValue(rows.currentRow(), u"qty", 7);
    ASSERT_TRUE(entry->postRow(rows.currentRow()));

    trigger(entry.get(), "audit");
    ASSERT_EQ(h.last(), "审核成功！") << h.texts().join('|').toStdString();
    EXPECT_EQ(server
                  ->scalar("select count(*) from st_baldetail where goodsid = ? and storeareaid = ? and accqty = 10 "
                           "and qty = 7 and price = 2.5",
                           {aircon, place})
                  .toLongLong(),
              1);
    EXPECT_EQ(server->scalar("select count(*) from st_baldetail where goodsid = ? and accqty = 3 and price = 4", {fan})
                  .toLongLong(),
              1);
    EXPECT_DOUBLE_EQ(stock(aircon, good), 7);
}

TEST_P(CountForms, ABillTypeOffersItsStoresAndAChangeEmptiesTheStore)
{
    seed();
    const qint64 waste = store("废品仓", 1);
    auto entry = open<BillForm>("TForm_ST_Bal");
    ASSERT_TRUE(entry);
    EXPECT_FALSE(pickInBox(*entry, "storeid", "storeid", waste)) << "a waste store is no good-goods store";
    ASSERT_TRUE(pickInBox(*entry, "storeid", "storeid", good));
    auto *type = qobject_cast<QComboBox *>(entry->control("billtype"));
    ASSERT_TRUE(type);
    type->setCurrentIndex(1);
    EXPECT_EQ(entry->picker("storeid")->chosenId(), 0);
    EXPECT_TRUE(pickInBox(*entry, "storeid", "storeid", waste));
}

TEST_P(CountForms, CostColumnsAreHiddenUnder2702602)
{
    seed();
    struct Case {
        const char *who;
        QStringList codes;
        bool hidden;
    } cases[] = {
        {"without the restriction", {"2200902", "2201002"}, false},
        {"restricted", {"2200902", "2201002", "2702602"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.who);
        loginOperator(c.codes, QString::fromUtf8(c.who));
        auto entry = open<BillForm>("TForm_ST_Bal");
        ASSERT_TRUE(entry);
        auto list = openList("TForm_ST_Bal_Query1");
        ASSERT_TRUE(list);
        for (DataGrid *grid : {entry->detail().grid(), list->findChild<DataGrid *>("DBGridEh2")}) {
            EXPECT_TRUE(shown(grid, "plqty"));
            EXPECT_EQ(shown(grid, "price"), !c.hidden);
            EXPECT_EQ(shown(grid, "plamount"), !c.hidden);
        }
    }
}

// An adjustment row's new price (old × rate) and its value ((new − old) × quantity) are
// the ones the save stores: each rounded half up to 4 places, where the doubles differ.
TEST_P(CountForms, AdjustmentRowsNewPriceAndValueAreTheOnesTheSaveStores)
{
    struct Case {
        double oldPrice, qty, rate, newPrice, amount;
    } const cases[] = {
        {3.3333, 1, 1.5, 5, 1.6667},       // a new price of 4.99995
        {0.0003, 1, 0.5, 0.0002, -0.0001}, // a new price of 0.00015
        {3.3333, 1.5, 2, 6.6666, 5},       // a value of 3.3333 × 1.5 = 4.99995
    };
    seed();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rate);
        server->exec("update aa_goods set goodstock=?, costprice=? where goodsid=?", {c.qty, c.oldPrice, aircon});
        OtherAreas areas;
        areas.picked = {{true, aircon, 0, "", "A1", "产品A1", "m", "台", c.oldPrice, c.qty}};
        auto entry = open<BillForm>("TForm_ST_Adjust");
        ASSERT_TRUE(entry);
        trigger(entry.get(), "addRows");
        RowSet &rows = entry->detail().rows();
        ASSERT_EQ(rows.rowCount(), 1);
        rows.setValue(0, u"disc", c.rate);
        ASSERT_TRUE(entry->postRow(0));
        EXPECT_EQ(cell(*entry, 0, "newprice"), c.newPrice);
        EXPECT_EQ(cell(*entry, 0, "plamount"), c.amount);
        trigger(entry.get(), "save");
        ASSERT_EQ(h.last(), "保存成功！") << h.texts().join('|').toStdString();
        const QVariant saved =
            server->scalar("select plamount from st_adjustdetail order by adjustdetailid desc limit 1");
        EXPECT_EQ(Decimal::fromVariant(saved).toDouble(), c.amount);
    }
}

TEST_P(CountForms, AdjustmentRateAndNewPriceFollowEachOtherAndTheListTakesTheAuditBack)
{
    seed();
    server->exec("update aa_goods set goodstock=10 where goodsid=?", {aircon});
    OtherAreas areas;
    areas.picked = {{true, aircon, 0, "", "A1", "产品A1", "m", "台", 2.5, 10},
                    {true, fan, 0, "", "F1", "产品F1", "m", "台", 4, 0}};
    auto entry = open<BillForm>("TForm_ST_Adjust");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->value("disc"), "1");
    trigger(entry.get(), "addRows");
    EXPECT_FALSE(areas.pickerArgs.value("useStore").toBool());
    EXPECT_EQ(areas.pickerArgs.value("goodsFilter").toInt(), -1);
    RowSet &rows = entry->detail().rows();
    ASSERT_EQ(rows.rowCount(), 1) << "goods without stock are passed over";
    EXPECT_DOUBLE_EQ(cell(*entry, 0, "newprice"), 2.5);

    auto *rate = qobject_cast<QLineEdit *>(entry->control("disc"));
    ASSERT_TRUE(rate);
    rate->setText("0.8");
    emit rate->editingFinished();
    EXPECT_DOUBLE_EQ(cell(*entry, 0, "disc"), 0.8);
    EXPECT_DOUBLE_EQ(cell(*entry, 0, "newprice"), 2) << "the rate rewrites every row";
    EXPECT_DOUBLE_EQ(cell(*entry, 0, "plamount"), -5);

    rows.setValue(0, u"newprice", 3);
    entry->postRow(0);
    EXPECT_DOUBLE_EQ(cell(*entry, 0, "disc"), 1.2) << "a new price gives the rate";
    EXPECT_DOUBLE_EQ(cell(*entry, 0, "plamount"), 5);

    rate->setText(QStringLiteral("０．５"));
    emit rate->editingFinished();
    EXPECT_EQ(entry->value("disc"), "0.5") << "typed in full width";
    EXPECT_DOUBLE_EQ(cell(*entry, 0, "newprice"), 1.25);
    rate->setText("x");
    emit rate->editingFinished();
    EXPECT_EQ(entry->value("disc"), "1") << "a rate that is no number becomes 1";
    EXPECT_DOUBLE_EQ(cell(*entry, 0, "newprice"), 2.5);
    rows.setValue(0, u"newprice", 3);
    entry->postRow(0);

    trigger(entry.get(), "audit");
    ASSERT_EQ(h.last(), "审核成功！") << h.texts().join('|').toStdString();
    auto cost = [&] {
        return server->scalar("select costprice from aa_partstore where goodsid=? and storeid=?", {aircon, good})
            .toDouble();
    };
    EXPECT_DOUBLE_EQ(cost(), 3);

    auto list = openList("TForm_ST_Adjust_Query1");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->rows().rowCount(), 1);
    trigger(list.get(), "unaudit");
    EXPECT_EQ(h.shown.last().text, "是否确定【反审核】该调价单？");
    EXPECT_EQ(server->scalar("select billstate from st_adjust").toInt(), 0);
    EXPECT_DOUBLE_EQ(cost(), 2.5);
}

// A save by its shortcut, the focus still in a rate that is no number, gives every row
// the rate 1 as leaving the field does, and saves (no check refuses the rate first).
TEST_P(CountForms, AnAdjustmentRateThatIsNoNumberBecomesOneOnTheSave)
{
    seed();
    server->exec("update aa_goods set goodstock=10 where goodsid=?", {aircon});
    OtherAreas areas;
    areas.picked = {{true, aircon, 0, "", "A1", "产品A1", "m", "台", 2.5, 10}};
    auto entry = open<BillForm>("TForm_ST_Adjust");
    ASSERT_TRUE(entry);
    trigger(entry.get(), "addRows");
    ASSERT_EQ(entry->detail().rows().rowCount(), 1);
    entry->detail().rows().setValue(0, u"newprice", 3);
    entry->postRow(0);
    ASSERT_DOUBLE_EQ(cell(*entry, 0, "disc"), 1.2);

    auto *rate = qobject_cast<QLineEdit *>(entry->control("disc"));
    ASSERT_TRUE(rate);
    rate->setText("x"); // not left: no editingFinished
    trigger(entry.get(), "save");
    ASSERT_EQ(h.last(), "保存成功！") << h.texts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(server->scalar("select disc from st_adjust").toDouble(), 1);
    EXPECT_DOUBLE_EQ(server->scalar("select disc from st_adjustdetail").toDouble(), 1);
    EXPECT_DOUBLE_EQ(server->scalar("select newprice from st_adjustdetail").toDouble(), 2.5) << "old price × 1";
}

TEST_P(CountForms, EachListOffersItsSearchModes)
{
    struct Case {
        const char *formClass;
        QStringList modes;
    } cases[] = {
        {"TForm_ST_Bal_Query1",
         {"按单据编号查询", "按制单日期查询", "按制单人查询", "按盘点仓库查询", "按业务部门查询", "按业务员查询",
          "按审核日期查询", "按审核人查询", "按单据备注查询", "按产品编号查询", "按产品名称查询", "按产品规格查询",
          "显示全部"}},
        {"TForm_ST_Discombin_Query1",
         {"按单据编号查询", "按制单日期查询", "按制单人查询", "按主仓库查询", "按主编号查询", "按主名称查询",
          "按主规格查询", "按业务部门查询", "按业务员查询", "按审核日期查询", "按审核人查询", "按单据备注查询",
          "按明细仓库查询", "按明细编号查询", "按明细名称查询", "按明细规格查询", "显示全部"}},
        {"TForm_ST_Disrecondition_Query1",
         {"按单据编号查询", "按制单日期查询", "按制单人查询", "按良品仓库查询", "按废品仓库查询", "按业务部门查询",
          "按业务员查询", "按审核日期查询", "按审核人查询", "按单据备注查询", "按产品编号查询", "按产品名称查询",
          "按产品规格查询", "显示全部"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.formClass);
        auto list = openList(QString::fromLatin1(c.formClass));
        ASSERT_TRUE(list);
        auto *modes = list->findChild<QComboBox *>("ComboBox1");
        ASSERT_TRUE(modes);
        QStringList shown;
        for (int i = 0; i < modes->count(); ++i)
            shown << modes->itemText(i);
        EXPECT_EQ(shown, c.modes);
        // Every mode's condition is one the server takes over the list's query.
        auto *text = list->findChild<QLineEdit *>("Edit1");
        ASSERT_TRUE(text);
        text->setText("x");
        for (int i = 0; i + 1 < modes->count(); ++i) {
            SCOPED_TRACE(modes->itemText(i).toStdString());
            modes->setCurrentIndex(i);
            const int before = int(h.texts().size());
            trigger(list.get(), "search");
            EXPECT_EQ(int(h.texts().size()), before) << h.texts().join('|').toStdString();
        }
    }
}

// A count emptied in its cell is a count of 0: in the entry its row is saved (it was
// dropped as a row added and left empty, the save still 保存成功！), in the editor the
// change is saved (the server was sent no count and the save failed), and the audit
// takes the goods out.
TEST_P(CountForms, AnEmptiedCountIsACountOfZeroAndItsRowIsSaved)
{
    const QVariant emptied[] = {QVariant(), QString(), QStringLiteral(" ")};
    seed();
    for (const QVariant &empty : emptied) {
        SCOPED_TRACE(empty.toString().toStdString());
        server->exec("delete from st_baldetail");
        server->exec("delete from st_bal");
        OtherAreas areas;
        areas.picked = {line(aircon, 10, 2.5), line(fan, 3, 4)};
        auto entry = open<BillForm>("TForm_ST_Bal");
        ASSERT_TRUE(entry);
        ASSERT_TRUE(pickInBox(*entry, "storeid", "storeid", good));
        trigger(entry.get(), "addRows");
        RowSet &rows = entry->detail().rows();
        ASSERT_EQ(rows.rowCount(), 2);
        rows.setValue(0, u"qty", empty);
        ASSERT_TRUE(entry->postRow(0));
        EXPECT_DOUBLE_EQ(cell(*entry, 0, "qty"), 0);
        EXPECT_FALSE(rows.value(0, u"qty").toString().isEmpty());
        EXPECT_DOUBLE_EQ(cell(*entry, 0, "plqty"), -10);
        EXPECT_DOUBLE_EQ(cell(*entry, 0, "plamount"), -25);
        h.clear();
        trigger(entry.get(), "save");
        ASSERT_EQ(h.last(), "保存成功！") << h.texts().join('|').toStdString();
        EXPECT_EQ(server->scalar("select count(*) from st_baldetail").toInt(), 2) << "no row lost";
        EXPECT_DOUBLE_EQ(server->scalar("select plqty from st_baldetail where goodsid=?", {aircon}).toDouble(), -10);

        const qint64 id = server->scalar("select balid from st_bal").toLongLong();
        auto editor = open<BillForm>("TForm_ST_Bal_Edit1", {{"billId", id}, {"viewOnly", 0}});
        ASSERT_TRUE(editor);
        RowSet &saved = editor->detail().rows();
        ASSERT_TRUE(saved.locate(u"goodsid", fan));
        saved.setValue(saved.currentRow(), u"qty", empty);
        ASSERT_TRUE(editor->postRow(saved.currentRow()));
        h.clear();
        trigger(editor.get(), "audit");
        EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
        EXPECT_FALSE(editor->isVisible()) << "closed after its audit";
        EXPECT_EQ(server->scalar("select billstate from st_bal").toInt(), 1);
        EXPECT_DOUBLE_EQ(stock(aircon, good), 0);
        EXPECT_DOUBLE_EQ(stock(fan, good), 0);
        server->exec("update aa_partstore set stock = 10 where goodsid=?", {aircon});
        server->exec("update aa_partstore set stock = 3 where goodsid=?", {fan});
    }
}

// The counted store changed with rows on the bill (another store, or the bill type and
// then a store of that type): each row takes that store's book figures and place and
// keeps its count, so the variance shown is the one the save stores. The rows kept the
// former store's: the variance stood against the wrong store, and the save was refused
// for the former store's place (仓位不属于该仓库，请重新选择！), which no cell changes.
TEST_P(CountForms, ACountedStoreChosenAnewGivesTheRowsItsBookFigures)
{
    seed();
    const qint64 other = store("二仓", 0), waste = store("废品仓", 1);
    stockIn(aircon, other, 4, 3);
    stockIn(aircon, waste, 2, 1);
    const qint64 place =
        server->insert("insert into aa_storearea (storeid, name) values (?, 'B区')", {good}, "storeareaid");
    const qint64 otherPlace =
        server->insert("insert into aa_storearea (storeid, name) values (?, 'C区')", {other}, "storeareaid");
    server->exec("update aa_partstore set storeareaid = ? where goodsid = ? and storeid = ?", {place, aircon, good});
    server->exec("update aa_partstore set storeareaid = ? where goodsid = ? and storeid = ?",
                 {otherPlace, aircon, other});
    struct Case {
        const char *what;
        qint64 store;
        int type;
        double book, price;
        QVariant place;
        const char *placeName;
    } const cases[] = {
        {"another good-goods store", other, 0, 4, 3, otherPlace, "C区"},
        {"a waste store after the bill type", waste, 1, 2, 1, QVariant(), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        OtherAreas areas;
        QVariantList picked = line(aircon, 10, 2.5);
        picked << place << "B区";
        areas.picked = {picked, line(fan, 3, 4)};
        auto entry = open<BillForm>("TForm_ST_Bal");
        ASSERT_TRUE(entry);
        ASSERT_TRUE(pickInBox(*entry, "storeid", "storeid", good));
        trigger(entry.get(), "addRows");
        RowSet &rows = entry->detail().rows();
        ASSERT_EQ(rows.rowCount(), 2);
        rows.setValue(0, u"qty", 7);
        ASSERT_TRUE(entry->postRow(0));
        if (c.type != 0)
            qobject_cast<QComboBox *>(entry->control("billtype"))->setCurrentIndex(c.type);
        ASSERT_TRUE(pickInBox(*entry, "storeid", "storeid", c.store));
        ASSERT_EQ(rows.rowCount(), 2) << "the rows stay";
        EXPECT_DOUBLE_EQ(cell(*entry, 0, "qty"), 7) << "the count stays";
        EXPECT_DOUBLE_EQ(cell(*entry, 0, "accqty"), c.book);
        EXPECT_DOUBLE_EQ(cell(*entry, 0, "price"), c.price);
        EXPECT_DOUBLE_EQ(cell(*entry, 0, "plqty"), 7 - c.book);
        EXPECT_DOUBLE_EQ(cell(*entry, 0, "plamount"), (7 - c.book) * c.price);
        EXPECT_EQ(rows.value(0, u"storeareaid").toLongLong(), c.place.toLongLong());
        EXPECT_EQ(rows.value(0, u"by_storearea").toString(), QString::fromUtf8(c.placeName));
        EXPECT_DOUBLE_EQ(cell(*entry, 1, "accqty"), 0) << "the fan is not held there";
        EXPECT_DOUBLE_EQ(cell(*entry, 1, "plqty"), 3);

        h.clear();
        trigger(entry.get(), "audit");
        ASSERT_EQ(h.last(), "审核成功！") << h.texts().join('|').toStdString();
        EXPECT_DOUBLE_EQ(stock(aircon, c.store), 7);
        EXPECT_DOUBLE_EQ(stock(aircon, good), 10) << "the former store is not counted";
        EXPECT_EQ(server
                      ->scalar("select count(*) from st_baldetail d join st_bal h on h.balid = d.balid where "
                               "h.storeid = ? and d.goodsid = ? and d.accqty = ? and d.qty = 7",
                               {c.store, aircon, c.book})
                      .toLongLong(),
                  1);
    }
}

VENDREL_LIVE_BACKENDS(CountForms);

// A count corrected in the editor after a sale: the editor shows the book figure the
// count was saved with and the variance against it, and the audit posts that variance,
// so the sale stands. The server took the book figure again at the change and at the
// audit, and the stock came back to the count taken before the sale.
TEST_P(CountForms, ACountCorrectedAfterASalePostsTheVarianceTheEditorShows)
{
    seed();
    OtherAreas areas;
    areas.picked = {line(aircon, 10, 2.5)};
    auto entry = open<BillForm>("TForm_ST_Bal");
    ASSERT_TRUE(entry);
    ASSERT_TRUE(pickInBox(*entry, "storeid", "storeid", good));
    trigger(entry.get(), "addRows");
    ASSERT_EQ(entry->detail().rows().rowCount(), 1);
    entry->detail().rows().setValue(0, u"qty", 7);
    ASSERT_TRUE(entry->postRow(0));
    trigger(entry.get(), "save");
    ASSERT_EQ(h.last(), "保存成功！") << h.texts().join('|').toStdString();
    const qint64 id = server->scalar("select balid from st_bal").toLongLong();

    // 2 sold from the store after the count.
    server->exec("update aa_partstore set stock = 8 where goodsid = ? and storeid = ?", {aircon, good});
    server->exec("update aa_goods set goodstock = 8 where goodsid = ?", {aircon});

    auto editor = open<BillForm>("TForm_ST_Bal_Edit1", {{"billId", id}, {"viewOnly", 0}});
    ASSERT_TRUE(editor);
    RowSet &rows = editor->detail().rows();
    ASSERT_TRUE(rows.locate(u"goodsid", aircon));
    EXPECT_DOUBLE_EQ(cell(*editor, rows.currentRow(), "accqty"), 10);
    rows.setValue(rows.currentRow(), u"qty", 6); // one more missing than typed
    ASSERT_TRUE(editor->postRow(rows.currentRow()));
    EXPECT_DOUBLE_EQ(cell(*editor, rows.currentRow(), "plqty"), -4);
    h.clear();
    trigger(editor.get(), "audit");
    EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
    EXPECT_EQ(server->scalar("select billstate from st_bal").toInt(), 1);
    EXPECT_DOUBLE_EQ(server->scalar("select plqty from st_baldetail where balid = ?", {id}).toDouble(), -4);
    EXPECT_DOUBLE_EQ(stock(aircon, good), 4) << "6 found, 2 sold since";
}

// The adjustment editor: the bill's rate fills its field before the rows come, so no row
// takes it (a row of its own rate keeps it) and a save without a change sends nothing;
// the rate shows as a number is written (0.9, 1), and one retyped (0.90) is a change of
// the header that rewrites every row.
TEST_P(CountForms, TheAdjustmentEditorShowsTheRowsAsSavedAndSendsOnlyWhatChanged)
{
    seed();
    server->exec("update aa_goods set goodstock=10 where goodsid=?", {aircon});
    OtherAreas areas;
    areas.picked = {{true, aircon, 0, "", "A1", "产品A1", "m", "台", 2.5, 10}};
    auto entry = open<BillForm>("TForm_ST_Adjust");
    ASSERT_TRUE(entry);
    auto *rate = qobject_cast<QLineEdit *>(entry->control("disc"));
    ASSERT_TRUE(rate);
    rate->setText("0.9");
    emit rate->editingFinished();
    trigger(entry.get(), "addRows");
    ASSERT_EQ(entry->detail().rows().rowCount(), 1);
    entry->detail().rows().setValue(0, u"newprice", 3);
    entry->postRow(0);
    ASSERT_DOUBLE_EQ(cell(*entry, 0, "disc"), 1.2);
    trigger(entry.get(), "save");
    ASSERT_EQ(h.last(), "保存成功！") << h.texts().join('|').toStdString();
    const qint64 id = server->scalar("select adjustid from st_adjust").toLongLong();
    const QVariant version = server->scalar("select billversion from st_adjust where adjustid=?", {id});

    auto editor = open<BillForm>("TForm_ST_Adjust_Edit1", {{"billId", id}, {"viewOnly", 0}});
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("修改单据"));
    EXPECT_EQ(editor->value("disc"), "0.9");
    EXPECT_DOUBLE_EQ(cell(*editor, 0, "disc"), 1.2) << "the row keeps its own rate";
    EXPECT_DOUBLE_EQ(cell(*editor, 0, "newprice"), 3);
    EXPECT_FALSE(editor->isChanged());
    h.clear();
    trigger(editor.get(), "save");
    EXPECT_TRUE(editor->property("Changed").toBool()) << h.texts().join('|').toStdString();
    EXPECT_EQ(server->scalar("select billversion from st_adjust where adjustid=?", {id}), version)
        << "nothing was sent";
    EXPECT_DOUBLE_EQ(server->scalar("select newprice from st_adjustdetail").toDouble(), 3);

    auto again = open<BillForm>("TForm_ST_Adjust_Edit1", {{"billId", id}, {"viewOnly", 0}});
    ASSERT_TRUE(again);
    auto *field = qobject_cast<QLineEdit *>(again->control("disc"));
    ASSERT_TRUE(field);
    field->setText("0.90");
    emit field->editingFinished();
    EXPECT_DOUBLE_EQ(cell(*again, 0, "disc"), 0.9);
    trigger(again.get(), "save");
    EXPECT_TRUE(again->property("Changed").toBool()) << h.texts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(server->scalar("select newprice from st_adjustdetail").toDouble(), 2.25);
    EXPECT_DOUBLE_EQ(server->scalar("select disc from st_adjust").toDouble(), 0.9);
}

// Two counts of one goods in the store, the second open in its editor: the first one's
// audit takes its loss onto the second's book. The editor's audit, over the figures it
// read before, is refused as the bill having changed and shows the count as stored (the
// variance left); its audit then posts that variance.
TEST_P(CountForms, ACountsEditorReadsAgainWhenAnotherCountsAuditMovedItsBook)
{
    seed();
    OtherAreas areas;
    areas.picked = {line(aircon, 10, 2.5)};
    for (const double counted : {8.0, 7.0}) {
        auto entry = open<BillForm>("TForm_ST_Bal");
        ASSERT_TRUE(entry);
        ASSERT_TRUE(pickInBox(*entry, "storeid", "storeid", good));
        trigger(entry.get(), "addRows");
        ASSERT_EQ(entry->detail().rows().rowCount(), 1);
        entry->detail().rows().setValue(0, u"qty", counted);
        ASSERT_TRUE(entry->postRow(0));
        trigger(entry.get(), "save");
        ASSERT_EQ(h.last(), "保存成功！") << h.texts().join('|').toStdString();
    }
    const qint64 first = server->scalar("select min(balid) from st_bal").toLongLong();
    const qint64 second = server->scalar("select max(balid) from st_bal").toLongLong();
    auto editor = open<BillForm>("TForm_ST_Bal_Edit1", {{"billId", second}, {"viewOnly", 0}});
    ASSERT_TRUE(editor);
    ASSERT_DOUBLE_EQ(cell(*editor, 0, "plqty"), -3);
    auto other = open<BillForm>("TForm_ST_Bal_Edit1", {{"billId", first}, {"viewOnly", 0}});
    ASSERT_TRUE(other);
    trigger(other.get(), "audit");
    ASSERT_TRUE(other->property("Changed").toBool()) << h.texts().join('|').toStdString();
    ASSERT_DOUBLE_EQ(stock(aircon, good), 8);

    h.clear();
    trigger(editor.get(), "audit");
    EXPECT_EQ(h.texts(), QStringList{billversion::kBillChangedMeanwhile});
    EXPECT_EQ(server->scalar("select billstate from st_bal where balid = ?", {second}).toInt(), 0);
    EXPECT_DOUBLE_EQ(stock(aircon, good), 8) << "nothing posted";
    EXPECT_DOUBLE_EQ(cell(*editor, 0, "accqty"), 8) << "the count as stored";
    EXPECT_DOUBLE_EQ(cell(*editor, 0, "plqty"), -1);
    h.clear();
    trigger(editor.get(), "audit");
    EXPECT_TRUE(editor->property("Changed").toBool()) << h.texts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(stock(aircon, good), 7);
}
