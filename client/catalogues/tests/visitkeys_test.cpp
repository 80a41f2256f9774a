// SPDX-License-Identifier: GPL-3.0-or-later
// 回访内容 and 回访方案 driven by the arrow keys through a real server: the title reached
// in the tree is the one whose contents are listed and the one a new content is
// proposed; the programme reached is the one whose steps are listed and 全部删除 ends.
#include "cataloguetest.h"

#include <QMessageBox>
#include <QTest>

using namespace cattest;

namespace {

// The tree is driven by key presses alone, so these tests fail if the form follows mouse clicks
// but not a change of the current item. Titles and contents are inserted before the form opens, as
// the number of Down presses depends on the nodes then present.
class VisitKeys : public CataloguesTest {
protected:
    qint64 title(const QString &name)
    {
        return add("insert into aa_visittitle (name, namecode, useflag) values (?, ?, 0)", {name, name},
                   "visittitleid");
    }
    // The amount is fixed at 0, as these tests look only at which contents are listed.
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
    // The first Down lands on the root, so n titles need n+1 presses; at the root both contents
    // are listed.
    QTest::keyClick(tree, Qt::Key_Down);
    ASSERT_NE(tree->currentItem(), nullptr);
    EXPECT_EQ(tree->currentItem()->text(0), "全部");
    EXPECT_EQ(column(list.get(), "name").size(), 2);
    QTest::keyClick(tree, Qt::Key_Down);
    EXPECT_EQ(tree->currentItem()->text(0), "态度");
    EXPECT_EQ(column(list.get(), "name"), QStringList{"满意"});
    QTest::keyClick(tree, Qt::Key_Down);
    // An assertion that ends the test, because the proposal checked below means something only
    // with 时效 current.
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

TEST_P(VisitKeys, TheProgrammeReachedByTheArrowKeysIsListedAndDeleted)
{
    // The code is stored as billcode and as namecode.
    const auto programme = [&](const QString &name, const QString &code) {
        return add("insert into aa_visitprogramme (name, billcode, namecode, useflag) values (?, ?, ?, 0)",
                   {name, code, code}, "visitprogrammeid");
    };
    const qint64 fridge = programme("冰箱回访", "FA01"), cooler = programme("空调回访", "KT02");
    // The list has a row for each step, not for each programme: without a step a programme would
    // show nothing, and there would be no current row for the deletion.
    for (const qint64 p : {fridge, cooler})
        server->exec("insert into aa_visitprogrammedetail (visitprogrammeid, reminderdate, remark) values (?, 7, '')",
                     {p});
    auto list = open("TForm_AA_VisitProgramme");
    ASSERT_TRUE(list);
    auto *tree = list->findChild<QTreeWidget *>("TreeView1");
    ASSERT_NE(tree, nullptr);
    // Three presses walk over the root and 冰箱回访, so the list has to follow twice more before it
    // shows KT02 alone.
    for (const char *node : {"全部", "冰箱回访", "空调回访"}) {
        QTest::keyClick(tree, Qt::Key_Down);
        ASSERT_NE(tree->currentItem(), nullptr);
        EXPECT_EQ(tree->currentItem()->text(0), QString::fromUtf8(node));
    }
    EXPECT_EQ(column(list.get(), "billcode"), QStringList{"KT02"});
    h.answers.push_back(QMessageBox::Yes);
    trigger(list.get(), frames::cmd::removeAll);
    // Only the programme reached last goes; the one passed on the way stays.
    EXPECT_EQ(count("select count(*) from aa_visitprogramme where billcode = 'KT02'"), 0) << "the programme shown";
    EXPECT_EQ(count("select count(*) from aa_visitprogramme where billcode = 'FA01'"), 1);
}

VENDREL_LIVE_BACKENDS(VisitKeys);
