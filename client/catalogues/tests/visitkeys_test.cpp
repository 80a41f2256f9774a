// SPDX-License-Identifier: GPL-3.0-or-later
// 回访内容 driven by the arrow keys through a real server: the title reached in the tree
// is the one whose contents are listed and the one a new content is proposed.
#include "cataloguetest.h"

#include <QTest>

using namespace cattest;

namespace {

class VisitKeys : public CataloguesTest {
protected:
    qint64 title(const QString &name)
    {
        return add("insert into aa_visittitle (name, namecode, useflag) values (?, ?, 0)", {name, name},
                   "visittitleid");
    }
    void content(const QString &name, qint64 titleId)
    {
        server->exec("insert into aa_visitcontent (name, namecode, amount, visittitleid) values (?, ?, 0, ?)",
                     {name, name, titleId});
    }
};

} // namespace

TEST_P(VisitKeys, TheTitleReachedByTheArrowKeysIsListedAndProposed)
{
    const qint64 manner = title("态度"), speed = title("时效");
    content("满意", manner);
    content("及时", speed);
    auto list = open("TForm_AA_Visitcontent");
    ASSERT_TRUE(list);
    auto *tree = list->findChild<QTreeWidget *>("TreeView1");
    ASSERT_NE(tree, nullptr);
    QTest::keyClick(tree, Qt::Key_Down);
    ASSERT_NE(tree->currentItem(), nullptr);
    EXPECT_EQ(tree->currentItem()->text(0), "全部");
    EXPECT_EQ(column(list.get(), "name").size(), 2);
    QTest::keyClick(tree, Qt::Key_Down);
    EXPECT_EQ(tree->currentItem()->text(0), "态度");
    EXPECT_EQ(column(list.get(), "name"), QStringList{"满意"});
    QTest::keyClick(tree, Qt::Key_Down);
    ASSERT_EQ(tree->currentItem()->text(0), "时效");
    EXPECT_EQ(column(list.get(), "name"), QStringList{"及时"});

    QString proposed;
    h.drivers.push_back([&](QDialog *d) {
        proposed = text(d, "visittitleid");
        press(d, "cancelExit");
        return d->result();
    });
    trigger(list.get(), frames::cmd::add);
    EXPECT_EQ(proposed, "时效");
}

VENDREL_LIVE_BACKENDS(VisitKeys);
