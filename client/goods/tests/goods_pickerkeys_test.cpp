// SPDX-License-Identifier: GPL-3.0-or-later
// The goods picker's class tree driven by the arrow keys, through a real server: the
// class reached is the one listed.
#include "goodstest.h"

#include "client/common/rowset.h"

#include <QDialog>
#include <QTest>
#include <QTreeWidget>

using namespace goodstest;

namespace {

// Puts two goods classes with one goods each on the server, then walks the picker's class tree by
// key and reads the picker's row set after each step.
class GoodsPickerKeys : public GoodsFormTest {
protected:
    qint64 goodsClass(const QString &name, const QString &levelcode)
    {
        // Parent -1 hangs the class directly under the tree's root item; the one code serves as
        // both tablecode and levelcode.
        return add("insert into aa_goodstype (name, tablecode, levelcode, parentid) values (?, ?, ?, -1)",
                   {name, levelcode, levelcode}, "goodstypeid");
    }
};

} // namespace

TEST_P(GoodsPickerKeys, TheClassReachedByTheArrowKeysIsListed)
{
    const qint64 appliances = goodsClass("家电", "01"), parts = goodsClass("配件", "02");
    // One goods per class, so the code listed tells which class was applied.
    goods("G1", "冰箱", {{"goodstypeid", appliances}});
    goods("P1", "滤网", {{"goodstypeid", parts}});
    auto p = make<QDialog>("TForm_AA_GoodsItem_Select1");
    ASSERT_TRUE(p);
    p->show();
    RowSet &rows = *p->findChild<RowSet *>("ClientDataSet1");
    auto *tree = p->findChild<QTreeWidget *>("TreeView1");
    ASSERT_NE(tree, nullptr);
    QTreeWidgetItem *root = tree->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 2);
    // Starting on the root, the first Down must land on its first child, 家电, and the second on 配件.
    tree->setCurrentItem(root);
    QTest::keyClick(tree, Qt::Key_Down);
    ASSERT_EQ(tree->currentItem(), root->child(0));
    EXPECT_EQ(column(rows, "tablecode"), QStringList{"G1"});
    QTest::keyClick(tree, Qt::Key_Down);
    EXPECT_EQ(column(rows, "tablecode"), QStringList{"P1"});
}

VENDREL_LIVE_BACKENDS(GoodsPickerKeys);
