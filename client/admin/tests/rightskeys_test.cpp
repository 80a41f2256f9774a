// SPDX-License-Identifier: GPL-3.0-or-later
// The rights-group editor driven by the keyboard, headless over a real server on both
// backends: the group and the area reached by the arrow keys are the ones the grid
// holds and the save writes to, with the loaded group's changes offered first.
#include "admintest.h"

#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

using namespace admintest;

namespace {

class RightsKeysTest : public LiveServerTest {
protected:
    qint64 addGroup(const QString &name, const QStringList &codes, int sysflag = 0)
    {
        const qint64 g =
            server->insert("insert into xt_authority (name, sysflag) values (?, ?)", {name, sysflag}, "authorityid");
        for (const QString &c : codes)
            server->exec("insert into xt_authoritydetail (authorityid, tablecode) values (?, ?)", {g, c});
        return g;
    }
    QStringList codes(qint64 group)
    {
        QStringList out;
        for (const auto &r :
             server->account()
                 .query("select tablecode from xt_authoritydetail where authorityid=? order by tablecode", {group})
                 .rows)
            out << r[0].toString();
        return out;
    }
    // Moves the tree's current node to the text with the arrow keys only.
    static void keyTo(QTreeWidget *tree, const QString &text)
    {
        const auto target = tree->findItems(text, Qt::MatchExactly);
        ASSERT_FALSE(target.isEmpty()) << text.toStdString();
        const int to = tree->indexOfTopLevelItem(target.first());
        for (int n = 0; n <= tree->topLevelItemCount() && tree->currentItem() != target.first(); ++n)
            QTest::keyClick(tree, tree->indexOfTopLevelItem(tree->currentItem()) < to ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_EQ(tree->currentItem(), target.first()) << text.toStdString();
    }
    static void pressCell(QTableWidget *grid, int row, int column)
    {
        const QModelIndex i = grid->model()->index(row, column);
        grid->scrollTo(i);
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(i).center());
    }
    static QString cell(QTableWidget *grid, int row, int column)
    {
        const QTableWidgetItem *i = grid->item(row, column);
        return i ? i->text() : QString();
    }
    static void clickNode(QTreeWidget *tree, const QString &text)
    {
        const auto items = tree->findItems(text, Qt::MatchExactly);
        ASSERT_FALSE(items.isEmpty()) << text.toStdString();
        const QRect r = tree->visualItemRect(items.first());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, r.center());
    }
    Headless h;
};

} // namespace

TEST_P(RightsKeysTest, TheGroupReachedByTheArrowKeysIsLoadedAndSavedTo)
{
    const qint64 a = addGroup("甲组", {});
    const qint64 b = addGroup("乙组", {"0100102"});
    const qint64 admins = addGroup("二号管理员组", {}, 1);
    auto w = open("TForm_XT_Authority");
    auto *groups = w->findChild<QTreeWidget *>("TreeView1");
    auto *areas = w->findChild<QTreeWidget *>("TreeView2");
    auto *grid = w->findChild<QTableWidget *>("StringGrid1");
    ASSERT_TRUE(groups && areas && grid);

    keyTo(groups, "甲组");
    keyTo(areas, "基础数据");
    keyTo(areas, "客商管理");
    keyTo(areas, "基础数据"); // the grid follows the area tree
    ASSERT_GT(grid->columnCount(), 2);
    EXPECT_EQ(cell(grid, 0, 2), QString()) << "甲组 holds nothing";
    pressCell(grid, 1, 2); // 0100202 for 甲组

    // A key move to 乙组 offers 甲组's change; No drops it and loads 乙组.
    h.clear();
    h.answers.push_back(QMessageBox::No);
    keyTo(groups, "乙组");
    ASSERT_EQ(h.shown.size(), 1);
    EXPECT_EQ(h.shown.first().text, "您对权限已做了修改，是否保存？");
    EXPECT_EQ(grid->rowCount(), 248) << "the overview of the group just loaded";
    clickNode(areas, "基础数据"); // a click on the area already chosen shows it again
    ASSERT_GT(grid->columnCount(), 2);
    EXPECT_EQ(cell(grid, 0, 2), "√") << "乙组's own marks";
    EXPECT_EQ(cell(grid, 1, 2), QString());
    pressCell(grid, 0, 3); // 0100103
    trigger(w.get(), "saveRights");
    EXPECT_EQ(h.last(), "保存成功！");
    EXPECT_EQ(codes(b), QStringList({"0100102", "0100103"}));
    EXPECT_EQ(codes(a), QStringList());

    // Yes on a key move saves the loaded group, then loads the one moved to.
    keyTo(areas, "客商管理");
    keyTo(areas, "基础数据");
    pressCell(grid, 2, 2); // 0100302 for 乙组
    h.answers.push_back(QMessageBox::Yes);
    keyTo(groups, "甲组");
    EXPECT_EQ(codes(b), QStringList({"0100102", "0100103", "0100302"}));
    keyTo(areas, "客商管理");
    keyTo(areas, "基础数据");
    EXPECT_EQ(cell(grid, 0, 2), QString()) << "甲组's marks, not 乙组's";

    // A save the server refuses keeps the loaded group chosen, with its changes.
    keyTo(groups, "二号管理员组");
    keyTo(areas, "客商管理");
    keyTo(areas, "基础数据");
    pressCell(grid, 0, 2);
    h.clear();
    h.answers.push_back(QMessageBox::Yes);
    const bool last = groups->indexOfTopLevelItem(groups->currentItem()) == groups->topLevelItemCount() - 1;
    QTest::keyClick(groups, last ? Qt::Key_Up : Qt::Key_Down);
    EXPECT_EQ(h.texts(), QStringList({"您对权限已做了修改，是否保存？", "系统管理员权限组不能修改！"}));
    EXPECT_EQ(groups->currentItem()->text(0), "二号管理员组");
    EXPECT_EQ(cell(grid, 0, 2), "√");
    EXPECT_EQ(codes(admins), QStringList());
    EXPECT_EQ(codes(a), QStringList());
}

// A click on the group already loaded loads it again, asking first; a click on
// another group loads it once.
TEST_P(RightsKeysTest, AClickLoadsOnceAndReloadsTheGroupShown)
{
    const qint64 a = addGroup("甲组", {"0100102"});
    addGroup("乙组", {});
    auto w = open("TForm_XT_Authority");
    auto *groups = w->findChild<QTreeWidget *>("TreeView1");
    auto *areas = w->findChild<QTreeWidget *>("TreeView2");
    auto *grid = w->findChild<QTableWidget *>("StringGrid1");
    ASSERT_TRUE(groups && areas && grid);
    clickNode(groups, "甲组");
    clickNode(areas, "基础数据");
    pressCell(grid, 0, 2); // clears 0100102
    EXPECT_EQ(cell(grid, 0, 2), QString());
    h.clear();
    h.answers.push_back(QMessageBox::No);
    clickNode(groups, "甲组");
    EXPECT_EQ(h.texts(), QStringList({"您对权限已做了修改，是否保存？"}));
    clickNode(areas, "基础数据");
    EXPECT_EQ(cell(grid, 0, 2), "√") << "the change was dropped, the group read again";
    pressCell(grid, 0, 2);
    h.clear();
    h.answers.push_back(QMessageBox::Yes);
    clickNode(groups, "乙组");
    EXPECT_EQ(h.texts(), QStringList({"您对权限已做了修改，是否保存？"})) << "asked once";
    EXPECT_EQ(codes(a), QStringList());
    EXPECT_EQ(groups->currentItem()->text(0), "乙组");
}

VENDREL_LIVE_BACKENDS(RightsKeysTest);
