// SPDX-License-Identifier: GPL-3.0-or-later
// The order of the save checks every stock bill entry shares, through a real server: the
// boxes a bill requires first, each with its own message and the focus on it, then the
// remark's length, then the rows (the focus in their grid); a refused save sends nothing,
// and a save the server refuses puts the focus back where the bill starts. And where
// Enter in the remark leads, and where the focus starts. And the title label each entry
// names its bill by.
#include "client/frames/detailgrid.h"
#include "client/stock/tests/stockforms.h"

#include <QLabel>

using namespace vendrel;
using namespace stockforms;

namespace {

class SaveChecks : public StockFormTest {};

} // namespace

// Each entry names its bill in the title label above the header, the in/out window as
// 其它出入库开单 under its caption 出入库开单.
TEST_P(SaveChecks, EachEntryNamesItsBillAboveTheHeader)
{
    const std::pair<const char *, const char *> cases[] = {
        {"TForm_ST_Inout", "其它出入库开单"},
        {"TForm_ST_Allot", "调拨开单"},
        {"TForm_ST_ApplyAllot", "调拨申请"},
        {"TForm_ST_Shortstock", "缺件申请开单"},
        {"TForm_ST_Draw", "领用开单"},
        {"TForm_ST_Wastemanage", "核销开单"},
        {"TForm_ST_Bal", "盘点开单"},
        {"TForm_ST_Adjust", "调价开单"},
        {"TForm_ST_Disrecondition", "报废翻新开单"},
        {"TForm_ST_Discombin", "拆装开单"},
        {"TForm_ST_AssetsIn", "资产入库"},
        {"TForm_ST_Assets_Inout", "借用、归还开单"},
    };
    for (const auto &[form, heading] : cases) {
        SCOPED_TRACE(form);
        auto entry = open<BillForm>(QString::fromLatin1(form));
        ASSERT_TRUE(entry);
        const auto labels = entry->findChildren<QLabel *>(QStringLiteral("Label25"));
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels.first()->text(), QString::fromUtf8(heading));
    }
}

// A bill with none of its required boxes, a remark of 101 bytes and no rows hears of its
// first required box; a bill that requires none hears of the remark, not of its rows.
TEST_P(SaveChecks, ARequiredBoxIsNamedBeforeATooLongRemarkAndTheRows)
{
    const QString tooLong(51, QChar(0x5907)); // 102 bytes
    struct Case {
        const char *form, *field, *refusal;
    } cases[] = {
        {"TForm_ST_Allot", "outstoreid", "调出仓库不能为空，请重新选择！"},
        {"TForm_ST_ApplyAllot", "inoutstoreid", "仓库不能为空，请重新选择！"},
        {"TForm_ST_Draw", "outstoreid", "仓库仓库不能为空，请重新选择！"},
        {"TForm_ST_Wastemanage", "providerid", "厂商名称不能为空，请重新选择！"},
        {"TForm_ST_Bal", "storeid", "盘点仓库不能为空，请重新选择！"},
        {"TForm_ST_Disrecondition", "outstoreid", "良品仓库不能为空，请重新选择！"},
        {"TForm_ST_Discombin", "storeid", "仓库名称不能为空，请重新选择！"},
        {"TForm_ST_Inout", "remark", "备注内容太长！"},
        {"TForm_ST_Shortstock", "remark", "备注内容太长！"},
        {"TForm_ST_Adjust", "remark", "备注内容太长！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.form);
        auto entry = open<BillForm>(QString::fromLatin1(c.form));
        ASSERT_TRUE(entry);
        entry->setValue("remark", tooLong);
        trigger(entry.get(), "save");
        EXPECT_EQ(h.last(), QString::fromUtf8(c.refusal)) << h.texts().join('|').toStdString();
        EXPECT_EQ(entry->focusWidget(), entry->control(QString::fromLatin1(c.field)));
        entry->setValue("remark", QString());
        trigger(entry.get(), "save");
        if (QString::fromLatin1(c.field) == "remark")
            EXPECT_EQ(h.last(), "明细不能为空，请新增！") << "the rows come after the remark";
        else
            EXPECT_EQ(h.last(), QString::fromUtf8(c.refusal)) << "the box still comes first";
    }
    for (const char *table : {"st_allot", "st_applyallot", "st_draw", "st_wastemanage", "st_bal", "st_disrecondition",
                              "st_discombin", "st_inout", "st_shortstock", "st_adjust"})
        EXPECT_EQ(server->scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toInt(), 0)
            << table;
}

// Each bill with its required boxes chosen and no rows hears "明细不能为空，请新增！"
// with the focus in the rows' grid, ready for 新增明细.
TEST_P(SaveChecks, NoRowsPutTheFocusInTheirGrid)
{
    struct Case {
        const char *form;
        QStringList boxes;
    } cases[] = {
        {"TForm_ST_Allot", {"outstoreid", "instoreid"}},
        {"TForm_ST_ApplyAllot", {"inoutstoreid"}},
        {"TForm_ST_Draw", {"outstoreid", "instoreid", "salesmanid"}},
        {"TForm_ST_Wastemanage", {"providerid", "storeid"}},
        {"TForm_ST_Bal", {"storeid"}},
        {"TForm_ST_Disrecondition", {"outstoreid", "instoreid"}},
        {"TForm_ST_Discombin", {"storeid", "goodsid"}},
        {"TForm_ST_Inout", {}},
        {"TForm_ST_Shortstock", {}},
        {"TForm_ST_Adjust", {}},
        {"TForm_ST_AssetsIn", {}},
        {"TForm_ST_Assets_Inout", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.form);
        auto entry = open<BillForm>(QString::fromLatin1(c.form));
        ASSERT_TRUE(entry);
        for (const QString &box : c.boxes)
            entry->setChosen(box, 1, QStringLiteral("某"));
        if (QWidget *remark = entry->control("remark"))
            remark->setFocus();
        trigger(entry.get(), "save");
        EXPECT_EQ(h.last(), "明细不能为空，请新增！") << h.texts().join('|').toStdString();
        EXPECT_TRUE(focusIn(entry.get(), entry->detail().grid()));
    }
}

// A save the server refuses goes back to the box the bill starts from: the counted store
// of a stocktaking (a good-goods count of a waste store), the department of a shortage
// application (a row of quantity 0).
TEST_P(SaveChecks, ARefusedSaveGoesBackToTheBillsFirstBox)
{
    const qint64 waste = store("废品仓", 1);
    const qint64 aircon = goods("A1", 2.5);
    OtherAreas areas;
    areas.picked = {{true, aircon, waste, "废品仓", "A1", "产品A1", "m", "台", 2.5, 4}};
    struct Case {
        const char *form, *store, *focus;
    } cases[] = {
        {"TForm_ST_Bal", "storeid", "storeid"},
        {"TForm_ST_Shortstock", nullptr, "departmentid"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.form);
        auto entry = open<BillForm>(QString::fromLatin1(c.form));
        ASSERT_TRUE(entry);
        if (c.store)
            entry->setChosen(QString::fromLatin1(c.store), waste, "废品仓");
        trigger(entry.get(), "addRows");
        RowSet &rows = entry->detail().rows();
        ASSERT_EQ(rows.rowCount(), 1);
        rows.setValue(0, u"qty", 0);
        entry->postRow(0);
        entry->control("remark")->setFocus();
        trigger(entry.get(), "save");
        EXPECT_NE(h.last(), "保存成功！");
        EXPECT_EQ(rows.rowCount(), 1) << "the bill stays as entered";
        EXPECT_TRUE(focusIn(entry.get(), entry->control(QString::fromLatin1(c.focus)))) << h.last().toStdString();
    }
    EXPECT_EQ(server->scalar("select count(*) from st_bal").toInt(), 0);
    EXPECT_EQ(server->scalar("select count(*) from st_shortstock").toInt(), 0);
}

// A quantity emptied in the cell of a picked row is one of 0 and the bill keeps the row:
// the save hears the server's refusal of it and writes nothing (the row was dropped as
// one added and left empty, and the bill saved without it under 保存成功！).
TEST_P(SaveChecks, AnEmptiedQuantityIsZeroAndItsRowIsNotDropped)
{
    const qint64 from = store("甲仓", 0), to = store("乙仓", 0);
    const qint64 aircon = goods("A1", 2.5), fan = goods("F1", 4);
    for (const qint64 g : {aircon, fan})
        server->exec("insert into aa_partstore (goodsid, storeid, stock, costprice) values (?, ?, 10, 2.5)", {g, from});
    OtherAreas areas;
    areas.picked = {{true, aircon, from, "甲仓", "A1", "产品A1", "m", "台", 2.5, 10},
                    {true, fan, from, "甲仓", "F1", "产品F1", "m", "台", 2.5, 10}};
    struct Case {
        const char *form, *table;
        QVector<std::pair<const char *, qint64>> boxes;
    } cases[] = {
        {"TForm_ST_Allot", "st_allot", {{"outstoreid", from}, {"instoreid", to}}},
        {"TForm_ST_ApplyAllot", "st_applyallot", {{"inoutstoreid", from}}},
        {"TForm_ST_Shortstock", "st_shortstock", {}},
        {"TForm_ST_Inout", "st_inout", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.form);
        auto entry = open<BillForm>(QString::fromLatin1(c.form));
        ASSERT_TRUE(entry);
        for (const auto &[box, id] : c.boxes)
            entry->setChosen(QString::fromLatin1(box), id, QStringLiteral("仓"));
        trigger(entry.get(), "addRows");
        RowSet &rows = entry->detail().rows();
        ASSERT_EQ(rows.rowCount(), 2) << h.texts().join('|').toStdString();
        for (const QVariant &empty : {QVariant(), QVariant(QString())}) {
            rows.setValue(0, u"qty", empty);
            ASSERT_TRUE(entry->postRow(0));
            EXPECT_EQ(rows.value(0, u"qty").toString(), "0");
        }
        h.clear();
        trigger(entry.get(), "save");
        EXPECT_EQ(h.last(), "产品【产品A1】的数量必须大于零！") << h.texts().join('|').toStdString();
        EXPECT_EQ(rows.rowCount(), 2) << "the bill stays as entered";
        EXPECT_EQ(server->scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(c.table))).toInt(), 0);
    }
}

// A dismantle bill with its store and head product names a too long remark before a head
// quantity left empty (a save by its shortcut, the box not left), and that before its rows.
TEST_P(SaveChecks, ADismantleNamesItsRemarkBeforeItsQuantity)
{
    auto entry = open<BillForm>("TForm_ST_Discombin");
    ASSERT_TRUE(entry);
    entry->setChosen("storeid", 1, "仓");
    entry->setChosen("goodsid", 1, "H1");
    entry->setValue("qty", QString());
    entry->setValue("remark", QString(51, QChar(0x5907)));
    trigger(entry.get(), "save");
    EXPECT_EQ(h.last(), "备注内容太长！");
    EXPECT_EQ(entry->focusWidget(), entry->control("remark"));
    entry->setValue("remark", QString());
    trigger(entry.get(), "save");
    EXPECT_EQ(h.last(), "数量不能为空！");
    EXPECT_EQ(entry->focusWidget(), entry->control("qty"));
}

// Where Enter in the remark goes, bill by bill: into the rows' grid, or round the header.
TEST_P(SaveChecks, EnterInTheRemarkGoesWhereTheBillGoesOn)
{
    struct Case {
        const char *form;
        bool remarkToRows;
    } cases[] = {
        {"TForm_ST_Shortstock", true},     {"TForm_ST_Wastemanage", true}, {"TForm_ST_Bal", true},
        {"TForm_ST_Disrecondition", true}, {"TForm_ST_Discombin", true},   {"TForm_ST_Allot", false},
        {"TForm_ST_ApplyAllot", false},    {"TForm_ST_Draw", false},       {"TForm_ST_Adjust", false},
        {"TForm_ST_Inout", false},         {"TForm_ST_AssetsIn", false},   {"TForm_ST_Assets_Inout", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.form);
        auto entry = open<BillForm>(QString::fromLatin1(c.form));
        ASSERT_TRUE(entry);
        QWidget *remark = entry->control("remark");
        ASSERT_TRUE(remark);
        remark->setFocus();
        QTest::keyClick(remark, Qt::Key_Return);
        EXPECT_EQ(focusIn(entry.get(), entry->detail().grid()), c.remarkToRows);
        EXPECT_NE(entry->focusWidget(), remark) << "Enter moves on";
    }
}

// Where the focus starts: a new receipt on its provider, a new borrow/return bill on
// its kind; an opened bill on the box it is changed from (the editors' kinds are fixed).
TEST_P(SaveChecks, ABillOpensWithTheFocusOnItsFirstBox)
{
    struct Case {
        const char *form, *table, *field;
    } cases[] = {
        {"TForm_ST_AssetsIn", nullptr, "providerid"},
        {"TForm_ST_Assets_Inout", nullptr, "billtype"},
        {"TForm_ST_Allot_Edit1", "st_allot", "outstoreid"},
        {"TForm_ST_ApplyAllot_Edit1", "st_applyallot", "inoutstoreid"},
        {"TForm_ST_Shortstock_Edit1", "st_shortstock", "departmentid"},
        {"TForm_ST_Inout_Edit1", "st_inout", "inouttypeid"},
        {"TForm_ST_AssetsIn_Edit1", "st_assetsin", "providerid"},
        {"TForm_ST_Assets_Inout_Edit1", "st_assetsborrow", "departmentid"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.form);
        QVariantMap args;
        if (c.table) {
            const QString table = QString::fromLatin1(c.table);
            const QString key = table.mid(3) + QStringLiteral("id");
            const QString withType = table == "st_assetsin" ? QString() : QStringLiteral(", billtype");
            const QString type = withType.isEmpty() ? QString() : QStringLiteral(", 0");
            args = {{"billId", server->insert(QStringLiteral("insert into %1 (billcode, billdate%2) values "
                                                             "('X1', '2024-06-01'%3)")
                                                  .arg(table, withType, type),
                                              {}, key)},
                    {"viewOnly", 0}};
        }
        auto f = open<BillForm>(QString::fromLatin1(c.form), args);
        ASSERT_TRUE(f);
        EXPECT_TRUE(focusIn(f.get(), f->control(QString::fromLatin1(c.field))))
            << (f->focusWidget() ? f->focusWidget()->objectName().toStdString() : "none");
    }
}

VENDREL_LIVE_BACKENDS(SaveChecks);
