// SPDX-License-Identifier: GPL-3.0-or-later
// The lookup window's tree by keyboard and by mouse: the grid and its commands are
// always those of the node the tree shows as chosen.
#include "client/common/datagrid.h"
#include "common/protocol.h"
#include "lookupstest.h"

#include <QApplication>
#include <QTest>

using namespace vendrel;
using namespace lookupstest;

namespace {

class LookupTree : public LookupForms {
protected:
    static QTreeWidget *treeOf(CatalogueList &w) { return w.findChild<QTreeWidget *>(QStringLiteral("TreeView1")); }
    static void clickNode(QTreeWidget *tree, const QString &caption)
    {
        const auto found = tree->findItems(caption, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << caption.toStdString();
        const QRect at = tree->visualItemRect(found.first());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at.center());
        QApplication::processEvents();
    }
};

} // namespace

// Moving through the tree with the arrow keys shows the list of the node reached, so
// that 全部删除 empties the list the operator sees chosen and no other.
TEST_P(LookupTree, TheArrowKeysSwitchTheListAndItsCommands)
{
    seed("aa_unit", "unitid", "个");
    seed("aa_color", "colorid", "红");
    seed("aa_grade", "gradeid", "一等品");
    auto window = open<CatalogueList>("TForm_AA_BasicInfo");
    ASSERT_TRUE(window);
    QTreeWidget *tree = treeOf(*window);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(names(*window), QStringList{"个"});
    QApplication::setActiveWindow(window.get());
    tree->setFocus();

    keyIn(Qt::Key_Down);
    ASSERT_EQ(tree->currentItem()->text(0), "颜色列表");
    EXPECT_EQ(names(*window), QStringList{"红"});
    EXPECT_EQ(window->grid()->column(0).title, "颜色");
    keyIn(Qt::Key_Down);
    ASSERT_EQ(tree->currentItem()->text(0), "等级列表");
    EXPECT_EQ(names(*window), QStringList{"一等品"});
    keyIn(Qt::Key_Up);
    ASSERT_EQ(tree->currentItem()->text(0), "颜色列表");

    ScriptedCalls calls(*session);
    trigger(window.get(), cmd::removeAll);
    EXPECT_EQ(calls.lastRequest(AA_Delete1).value(0), "aa_color");
    EXPECT_EQ(count("select count(*) from aa_color"), 0);
    EXPECT_EQ(count("select count(*) from aa_unit"), 1) << "the units were not the list chosen";
    EXPECT_EQ(count("select count(*) from aa_grade"), 1);
    EXPECT_EQ(window->rows().rowCount(), 0);
}

// A click on another node loads its list once; a click on the node shown loads it again.
TEST_P(LookupTree, AClickSwitchesOnceAndReloadsTheListShown)
{
    seed("aa_color", "colorid", "红");
    auto window = open<CatalogueList>("TForm_AA_BasicInfo");
    ASSERT_TRUE(window);
    QTreeWidget *tree = treeOf(*window);
    ASSERT_NE(tree, nullptr);
    ScriptedCalls calls(*session);
    clickNode(tree, "颜色列表");
    EXPECT_EQ(calls.count(AA_Query), 1);
    EXPECT_EQ(names(*window), QStringList{"红"});

    seed("aa_color", "colorid", "蓝");
    clickNode(tree, "颜色列表");
    EXPECT_EQ(calls.count(AA_Query), 2);
    EXPECT_EQ(names(*window), (QStringList{"红", "蓝"}));
}

VENDREL_LIVE_BACKENDS(LookupTree);
