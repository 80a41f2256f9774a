// SPDX-License-Identifier: GPL-3.0-or-later
// The class tree beside a paged list driven by the keyboard and the mouse, through a
// real server: the node the arrow keys reach is the list shown, a click on another node
// reads it once, a click on the node shown reads it again.
#include "client/common/rowset.h"
#include "client/frames/pagedlist.h"
#include "frametest.h"

#include <QTest>
#include <QTreeWidget>

using namespace vendrel;
using namespace frametest;
using vendrel::client::testing::LiveServer;

namespace {

class TreeChoice : public LiveServerTest {
protected:
    qint64 customerClass(const QString &name, const QString &levelcode, qint64 parent = -1)
    {
        return server->insert("insert into aa_customertype (name, tablecode, levelcode, parentid) values (?, ?, ?, ?)",
                              {name, levelcode, levelcode, parent}, "customertypeid");
    }
    void customer(const QString &code, qint64 cls)
    {
        server->exec("insert into aa_company (tablecode, name, customer, customertypeid) values (?, ?, 1, ?)",
                     {code, QStringLiteral("客户") + code, cls});
    }
    static QStringList codes(PagedList &l)
    {
        QStringList out;
        for (int r = 0; r < l.rows().rowCount(); ++r)
            out << l.rows().value(r, u"tablecode").toString();
        out.sort();
        return out;
    }
    static void clickNode(QTreeWidget *tree, QTreeWidgetItem *item)
    {
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    }
};

} // namespace

TEST_P(TreeChoice, TheArrowKeysSwitchTheListAndAClickOnTheNodeShownReadsItAgain)
{
    const qint64 a = customerClass("家电", "01");
    const qint64 b = customerClass("其他", "02");
    customer("A1", a);
    customer("B1", b);
    auto list = open<PagedList>("TSample_Customers");
    ASSERT_TRUE(list);
    auto *tree = list->findChild<QTreeWidget *>("TreeView1");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(codes(*list), (QStringList{"A1", "B1"}));
    QTreeWidgetItem *root = tree->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 2);
    ASSERT_EQ(root->child(0)->text(0), "家电");

    clickNode(tree, root);
    EXPECT_EQ(codes(*list), (QStringList{"A1", "B1"}));
    QTest::keyClick(tree, Qt::Key_Down);
    ASSERT_EQ(tree->currentItem(), root->child(0));
    EXPECT_EQ(codes(*list), QStringList{"A1"});
    QTest::keyClick(tree, Qt::Key_Down);
    ASSERT_EQ(tree->currentItem(), root->child(1));
    EXPECT_EQ(codes(*list), QStringList{"B1"});
    QTest::keyClick(tree, Qt::Key_Up);
    EXPECT_EQ(codes(*list), QStringList{"A1"});

    // A click on the node shown reads it again; a click on another reads that one.
    customer("A2", a);
    clickNode(tree, root->child(0));
    EXPECT_EQ(codes(*list), (QStringList{"A1", "A2"}));
    clickNode(tree, root->child(1));
    EXPECT_EQ(tree->currentItem(), root->child(1));
    EXPECT_EQ(codes(*list), QStringList{"B1"});
}

VENDREL_LIVE_BACKENDS(TreeChoice);
