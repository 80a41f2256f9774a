// SPDX-License-Identifier: GPL-3.0-or-later
// The conversion bills through a real server: a head product picked proposes its
// components (rated quantity × head quantity, at their cost, in their stores) and keeps
// the rows already there; leaving the quantity box scales the relation's rows again;
// the dismantle's audit moves the head out and the components in, and an open bill keeps
// the head's amount. The scrap bill takes its rows from the good-goods store and its
// audit moves them into the waste store.
#include "client/common/clientcontext.h"
#include "client/frames/detailgrid.h"
#include "client/stock/tests/stockforms.h"

#include <QLabel>

using namespace vendrel;
using namespace stockforms;

namespace {

class ConversionForms : public StockFormTest {
protected:
    void seed()
    {
        good = store("良品仓", 0);
        waste = store("废品仓", 1);
        head = goods("H1", 0, 1);
        first = goods("C1", 3);
        second = goods("C2", 8);
        stockIn(head, good, 5, 20);
        stockIn(first, good, 0, 3);
        stockIn(second, good, 0, 8);
        for (const auto &[component, rated] : {std::pair{first, 2.0}, std::pair{second, 0.5}})
            server->exec("insert into aa_dismountingconfig (goodsid, goodsid2, qty) values (?, ?, ?)",
                         {head, component, rated});
    }
    void leaveQuantity(BillForm &f, const char *text)
    {
        auto *box = qobject_cast<QLineEdit *>(f.control("qty"));
        ASSERT_NE(box, nullptr);
        box->setText(QString::fromLatin1(text));
        emit box->editingFinished();
    }
    double qtyOf(BillForm &f, qint64 goodsId)
    {
        RowSet &rows = f.detail().rows();
        for (int r = 0; r < rows.rowCount(); ++r)
            if (rows.value(r, u"goodsid").toLongLong() == goodsId)
                return rows.value(r, u"qty").toDouble();
        return -1;
    }
    qint64 good = 0, waste = 0, head = 0, first = 0, second = 0;
};

} // namespace

// The head amount is the one the save stores: quantity × price rounded half up to 4
// places, where the product of doubles has more places.
TEST_P(ConversionForms, HeadAmountIsTheOneTheSaveStores)
{
    struct Case {
        double cost;
        const char *qty;
        double amount;
    } const cases[] = {
        {3.3333, "2.5", 8.3333},  // 8.33325
        {0.0001, "1.5", 0.0002},  // 0.00015
        {10.0001, "0.5", 5.0001}, // 5.00005
    };
    seed();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.qty);
        server->exec("update aa_partstore set costprice = ? where goodsid = ?", {c.cost, head});
        OtherAreas areas;
        auto entry = open<BillForm>("TForm_ST_Discombin");
        ASSERT_TRUE(entry);
        ASSERT_TRUE(pickInBox(*entry, "goodsid", "goodsid", head));
        ASSERT_DOUBLE_EQ(entry->value("price").toDouble(), c.cost);
        leaveQuantity(*entry, c.qty);
        EXPECT_EQ(entry->value("goodsamount").toDouble(), c.amount);
    }
}

// The captions of the boxes a conversion bill needs (its store, head product and
// quantity) are red, the others not.
TEST_P(ConversionForms, TheCaptionsOfTheNeededBoxesAreRed)
{
    OtherAreas areas;
    auto entry = open<BillForm>("TForm_ST_Discombin");
    ASSERT_TRUE(entry);
    QStringList red;
    for (QLabel *l : entry->findChildren<QLabel *>()) {
        l->ensurePolished();
        if (l->objectName().startsWith("label_") && l->palette().color(QPalette::WindowText) == QColor(Qt::red))
            red << l->text();
    }
    EXPECT_EQ(red, QStringList({"仓库名称：", "产品编号：", "数量："}));
}

// Rated 2 and 0.5, head quantity 3: rows of 6 and 1.5 at the components' cost; the head
// takes its cost in the store and the amount 3 × that. A component with a row already
// keeps it; leaving the quantity box at 4 scales the relation's rows, not the others.
TEST_P(ConversionForms, HeadProductProposesItsComponents)
{
    seed();
    const qint64 other = goods("O1", 1);
    OtherAreas areas;
    areas.picked = {{true, first, good, "良品仓", "C1", "产品C1", "m", "个", 3}};
    auto entry = open<BillForm>("TForm_ST_Discombin");
    ASSERT_TRUE(entry);
    trigger(entry.get(), "addRows"); // the first component, from the goods picker
    RowSet &rows = entry->detail().rows();
    ASSERT_EQ(rows.rowCount(), 1);
    rows.setValue(0, u"qty", 9);
    entry->postRow(0);
    areas.picked = {{true, other, good, "良品仓", "O1", "产品O1", "m", "个", 1}};
    trigger(entry.get(), "addRows");

    entry->setValue("qty", "3");
    ASSERT_TRUE(pickInBox(*entry, "goodsid", "goodsid", head));
    EXPECT_EQ(entry->picker("storeid")->chosenId(), good) << "the head's store proposed";
    EXPECT_EQ(entry->value("by_goodsname"), "产品H1");
    EXPECT_DOUBLE_EQ(entry->value("price").toDouble(), 20);
    EXPECT_DOUBLE_EQ(entry->value("goodsamount").toDouble(), 60);
    ASSERT_EQ(rows.rowCount(), 3);
    EXPECT_DOUBLE_EQ(qtyOf(*entry, first), 9) << "a component with a row keeps it";
    EXPECT_DOUBLE_EQ(qtyOf(*entry, second), 1.5);
    EXPECT_DOUBLE_EQ(rows.value(2, u"price").toDouble(), 8);
    EXPECT_DOUBLE_EQ(rows.value(2, u"goodsamount").toDouble(), 12);
    EXPECT_EQ(rows.value(2, u"storeid").toLongLong(), good);
    EXPECT_EQ(rows.value(2, u"by_goodsstore").toString(), "良品仓");

    leaveQuantity(*entry, "4");
    EXPECT_DOUBLE_EQ(qtyOf(*entry, first), 8);
    EXPECT_DOUBLE_EQ(qtyOf(*entry, second), 2);
    EXPECT_DOUBLE_EQ(qtyOf(*entry, other), 1) << "a goods outside the relation keeps its quantity";
    EXPECT_DOUBLE_EQ(entry->value("goodsamount").toDouble(), 80);

    rows.deleteRow(2); // the second component
    leaveQuantity(*entry, "x");
    EXPECT_EQ(entry->value("qty"), "1") << "no number becomes 1";
    EXPECT_EQ(rows.rowCount(), 2) << "a deleted component stays deleted";
    EXPECT_DOUBLE_EQ(qtyOf(*entry, first), 2);
    leaveQuantity(*entry, "1,000");
    EXPECT_EQ(entry->value("qty"), "1000") << "a thousands separator is read, not refused";
    EXPECT_DOUBLE_EQ(qtyOf(*entry, first), 2000);
}

// A dismantle saved and audited from the entry: the head leaves the store, the
// components come in, and the head's value is spread over them.
TEST_P(ConversionForms, DismantleAuditMovesTheHeadIntoItsComponents)
{
    seed();
    OtherAreas areas;
    auto entry = open<BillForm>("TForm_ST_Discombin");
    ASSERT_TRUE(entry);
    trigger(entry.get(), "save");
    EXPECT_EQ(h.last(), "仓库名称不能为空，请重新选择！");
    entry->setChosen("storeid", good, "良品仓");
    trigger(entry.get(), "save");
    EXPECT_EQ(h.last(), "产品编号不能为空，请重新选择！");
    EXPECT_EQ(entry->focusWidget(), entry->control("goodsid"));

    entry->setValue("qty", "2");
    ASSERT_TRUE(pickInBox(*entry, "goodsid", "goodsid", head));
    ASSERT_EQ(entry->detail().rows().rowCount(), 2);
    trigger(entry.get(), "audit");
    EXPECT_EQ(h.last(), "审核成功！") << h.texts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(stock(head, good), 3);
    EXPECT_DOUBLE_EQ(stock(first, good), 4);
    EXPECT_DOUBLE_EQ(stock(second, good), 1);
    EXPECT_EQ(server->scalar("select billtype from st_discombin").toInt(), 0);
    // 40 of head value over the amounts 12 and 8.
    EXPECT_DOUBLE_EQ(server->scalar("select sum(goodsamount) from st_discombindetail").toDouble(), 40);
}

// The scrap bill: rows only from the chosen good-goods store, both stores needed; the
// audit moves the goods into the waste store. A refurbish bill lists the waste store's stock.
TEST_P(ConversionForms, ScrapBillMovesGoodsIntoTheWasteStore)
{
    seed();
    OtherAreas areas;
    areas.picked = {{true, head, good, "良品仓", "H1", "产品H1", "m", "台", 20, 5}};
    auto entry = open<BillForm>("TForm_ST_Disrecondition");
    ASSERT_TRUE(entry);
    trigger(entry.get(), "addRows");
    EXPECT_EQ(h.last(), "请先选择良品仓库！");
    entry->setChosen("outstoreid", good, "良品仓");
    trigger(entry.get(), "addRows");
    EXPECT_EQ(areas.pickerArgs.value("storeId").toLongLong(), good);
    EXPECT_EQ(areas.pickerArgs.value("stockBillKind").toInt(), 2);
    ASSERT_EQ(entry->detail().rows().rowCount(), 1);
    EXPECT_DOUBLE_EQ(entry->detail().rows().value(0, u"price").toDouble(), 20);
    trigger(entry.get(), "audit");
    EXPECT_EQ(h.last(), "废品仓库不能为空，请重新选择！");
    entry->setChosen("instoreid", waste, "废品仓");
    trigger(entry.get(), "audit");
    EXPECT_EQ(h.last(), "审核成功！") << h.texts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(stock(head, good), 4);
    EXPECT_DOUBLE_EQ(stock(head, waste), 1);
    {
        // The list's questions name the row's own type.
        auto list = openList("TForm_ST_Disrecondition_Query1");
        ASSERT_TRUE(list);
        ASSERT_EQ(list->rows().rowCount(), 1);
        h.answers.push_back(QMessageBox::No);
        trigger(list.get(), "unaudit");
        EXPECT_EQ(h.shown.last().text, "是否确定【反审核】该报废单？");
    }

    auto *type = qobject_cast<QComboBox *>(entry->control("billtype"));
    ASSERT_NE(type, nullptr);
    type->setCurrentIndex(1); // 翻新开单
    trigger(entry.get(), "addRows");
    EXPECT_EQ(h.last(), "请先选择废品仓库！");
    entry->setChosen("instoreid", waste, "废品仓");
    trigger(entry.get(), "addRows");
    EXPECT_EQ(areas.pickerArgs.value("storeId").toLongLong(), waste);
    EXPECT_EQ(areas.pickerArgs.value("stockBillKind").toInt(), 3);
}

// An open bill keeps the head's amount the entry showed: the list and the editor show
// quantity × price (they showed 0, as the amount is never sent), and a quantity changed
// in the editor brings its amount along.
TEST_P(ConversionForms, AnOpenBillKeepsTheHeadsAmount)
{
    seed();
    OtherAreas areas;
    auto entry = open<BillForm>("TForm_ST_Discombin");
    ASSERT_TRUE(entry);
    entry->setValue("qty", "2");
    ASSERT_TRUE(pickInBox(*entry, "goodsid", "goodsid", head));
    EXPECT_DOUBLE_EQ(entry->value("goodsamount").toDouble(), 40);
    trigger(entry.get(), "save");
    ASSERT_EQ(h.last(), "保存成功！") << h.texts().join('|').toStdString();
    const qint64 id = server->scalar("select discombinid from st_discombin").toLongLong();
    {
        auto list = openList("TForm_ST_Discombin_Query1");
        ASSERT_TRUE(list);
        ASSERT_EQ(list->rows().rowCount(), 1);
        EXPECT_DOUBLE_EQ(list->rows().value(0, u"goodsamount").toDouble(), 40);
    }

    auto editor = open<BillForm>("TForm_ST_Discombin_Edit1", {{"billId", id}, {"viewOnly", 0}});
    ASSERT_TRUE(editor);
    EXPECT_DOUBLE_EQ(editor->value("goodsamount").toDouble(), 40);
    leaveQuantity(*editor, "3");
    EXPECT_DOUBLE_EQ(editor->value("goodsamount").toDouble(), 60);
    trigger(editor.get(), "save");
    EXPECT_DOUBLE_EQ(server->scalar("select goodsamount from st_discombin").toDouble(), 60)
        << h.texts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(server->scalar("select qty from st_discombin").toDouble(), 3);
}

VENDREL_LIVE_BACKENDS(ConversionForms);
