// SPDX-License-Identifier: GPL-3.0-or-later
// The staff pickers' department tree driven by the arrow keys, through a real server:
// the department reached is the one listed.
#include "stafftest.h"

#include <QTest>
#include <QTreeWidget>

using namespace stafftest;

namespace {

class StaffPickerKeys : public StaffFormTest {};

} // namespace

// Each department holds exactly one member, so an equality on the listed codes proves which
// department filters the rows.
TEST_P(StaffPickerKeys, TheDepartmentReachedByTheArrowKeysIsListed)
{
    const qint64 east = department("东区"), west = department("西区");
    member("J1", "技一", {1, east}, "technician,departmentid");
    member("J2", "技二", {1, west}, "technician,departmentid");
    for (const char *picker : {"TForm_AA_Staff_Select2", "TForm_AA_Staff_Select3"}) {
        SCOPED_TRACE(picker);
        auto p = make(QString::fromLatin1(picker));
        ASSERT_TRUE(p);
        p->show();
        RowSet *rows = rowsOf(p.get());
        auto *tree = p->findChild<QTreeWidget *>("TreeView1");
        ASSERT_NE(tree, nullptr);
        QTreeWidgetItem *root = tree->topLevelItem(0);
        // The two departments made above must be the root's only children, since the key steps
        // below count on their positions.
        ASSERT_EQ(root->childCount(), 2);
        // The keys start from the root, so one Down lands on its first child.
        tree->setCurrentItem(root);
        QTest::keyClick(tree, Qt::Key_Down);
        ASSERT_EQ(tree->currentItem(), root->child(0));
        EXPECT_EQ(column(*rows, "tablecode"), QStringList{"J1"});
        QTest::keyClick(tree, Qt::Key_Down);
        EXPECT_EQ(column(*rows, "tablecode"), QStringList{"J2"});
        // Two steps back from 西区 pass 东区 and end on the root.
        QTest::keyClick(tree, Qt::Key_Up);
        QTest::keyClick(tree, Qt::Key_Up);
        ASSERT_EQ(tree->currentItem(), root);
        // The root is checked with contains, so the order and any other staff listed there do not
        // matter.
        EXPECT_TRUE(column(*rows, "tablecode").contains("J1"));
        EXPECT_TRUE(column(*rows, "tablecode").contains("J2"));
    }
}

VENDREL_LIVE_BACKENDS(StaffPickerKeys);
