// SPDX-License-Identifier: GPL-3.0-or-later
// The classification tree form: its AA_Tree1 requests, adding at the top and under a
// node, moving a node (its own subtree is never offered as parent; the path codes of
// the subtree follow), deletes, picking, and rights.
#include "client/frames/categorytree.h"
#include "frametest.h"

#include <QComboBox>
#include <QDialog>
#include <QTreeWidget>

using namespace vendrel;
using namespace frametest;

TEST(TreeRequests, InsertAndUpdateTexts)
{
    EXPECT_EQ(texts(treeInsertRequest("aa_goodstype", "goodstypeid", "O'K", "A'1", -1)),
              (QStringList{"aa_goodstype", "'O''K','O''K','A''1',-1", "tablecode='A''1'", "goodstypeid", "-1", ""}));
    // Only the parent changed: the SET list holds the code alone, with the sentinel.
    const QStringList moved = texts(
        treeUpdateRequest(true, "aa_goodstype", treeSetList("冰箱", false, "B"), "B", false, "goodstypeid", 7, 3));
    EXPECT_EQ(moved, (QStringList{"1", "aa_goodstype", "tablecode='B'", kUnchangedCode, "goodstypeid", "7", "3", ""}));
    EXPECT_GT(codePageBytes(kUnchangedCode), 52);
    EXPECT_EQ(treeSetList("冰箱", true, "B"), "name='冰箱',namecode='BX',tablecode='B'");
    EXPECT_EQ(parentChoicesCondition("001"), " (levelcode is null or levelcode not like '001%')");
    EXPECT_EQ(parentChoicesCondition(""), "");
}

namespace {

class TreeFrame : public LiveServerTest {
protected:
    std::unique_ptr<CategoryTreeForm> openTree(bool pick = false)
    {
        return open<CategoryTreeForm>("TForm_AA_Tree", {{"treeKind", 28}, {"pickMode", pick ? 1 : 0}});
    }
    static QTreeWidgetItem *find(CategoryTreeForm &f, const QString &name)
    {
        const auto items = f.tree()->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        return items.isEmpty() ? nullptr : items.first();
    }
    QString levelcode(const QString &name)
    {
        return server->scalar("select levelcode from aa_goodstype where name=?", {name}).toString();
    }
    // An editor run that types a node and saves it with 保存退出.
    Headless::Driver addDriver(const QString &name, const QString &code)
    {
        return [name, code](QDialog *d) {
            type(d, "name", name);
            type(d, "tablecode", code);
            press(d, "saveExit");
            return d->result();
        };
    }
    Headless h;
};

} // namespace

TEST_P(TreeFrame, AddsAtTheTopAndUnderANodeAndMovesOutsideItsSubtreeOnly)
{
    auto f = openTree();
    ASSERT_TRUE(f);
    h.drivers.push_back(addDriver("家电", "A"));
    trigger(f.get(), "addChild"); // nothing selected: a top-level node
    QTreeWidgetItem *top = find(*f, "家电");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->parent(), nullptr);
    f->tree()->setCurrentItem(top);
    h.drivers.push_back(addDriver("冰箱", "A1"));
    trigger(f.get(), "addChild");
    h.drivers.push_back(addDriver("其他", "B"));
    trigger(f.get(), "addSibling"); // a sibling of a top-level node is top-level
    ASSERT_NE(find(*f, "冰箱"), nullptr);
    EXPECT_EQ(find(*f, "冰箱")->parent()->text(0), "家电");
    EXPECT_EQ(find(*f, "其他")->parent(), nullptr);
    EXPECT_EQ(levelcode("冰箱"), levelcode("家电") + "001");

    // Moving 家电: neither it nor 冰箱 is offered as its parent; under 其他 its subtree follows.
    f->tree()->setCurrentItem(find(*f, "家电"));
    QStringList offered;
    h.drivers.push_back([&](QDialog *d) {
        auto *parents = d->findChild<QComboBox *>("parent");
        for (int i = 0; i < parents->count(); ++i)
            offered << parents->itemText(i);
        parents->setCurrentIndex(parents->findText("B【" + levelcode("其他") + "】其他"));
        press(d, "saveExit");
        return d->result();
    });
    ScriptedCalls calls(*session);
    trigger(f.get(), cmd::edit);
    EXPECT_EQ(offered, (QStringList{"", "B【" + levelcode("其他") + "】其他"}));
    const QStringList sent = calls.lastRequest(AA_Tree1, 2);
    EXPECT_EQ(sent.mid(0, 4), (QStringList{"1", "aa_goodstype", "tablecode='A'", kUnchangedCode}));
    EXPECT_TRUE(levelcode("家电").startsWith(levelcode("其他")));
    EXPECT_TRUE(levelcode("冰箱").startsWith(levelcode("家电")));
    EXPECT_EQ(find(*f, "家电")->parent()->text(0), "其他");
    EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
}

TEST_P(TreeFrame, DeletesLeavesOnlyAndPicks)
{
    server->exec("insert into aa_goodstype (name, tablecode, levelcode, parentid) values ('家电', 'A', '001', -1)");
    server->exec("insert into aa_goodstype (name, tablecode, levelcode, parentid) values ('冰箱', 'A1', '001001', 1)");
    auto f = openTree();
    ASSERT_TRUE(f);
    f->tree()->setCurrentItem(find(*f, "家电"));
    trigger(f.get(), cmd::remove);
    EXPECT_EQ(h.last(), "该类别包含下级分类，请先删除下级分类！");
    f->tree()->setCurrentItem(find(*f, "冰箱"));
    trigger(f.get(), cmd::remove);
    EXPECT_EQ(find(*f, "冰箱"), nullptr);
    EXPECT_EQ(server->scalar("select count(*) from aa_goodstype").toInt(), 1);
    f.reset();

    auto picker = openTree(true);
    picker->tree()->setCurrentItem(nullptr);
    trigger(picker.get(), "startUpdate");
    EXPECT_EQ(h.last(), "请先选择类别！");
    picker->tree()->setCurrentItem(find(*picker, "家电"));
    emit picker->tree()->itemDoubleClicked(find(*picker, "家电"), 0);
    EXPECT_TRUE(picker->confirmed());
    EXPECT_EQ(picker->pickedName(), "家电");
    EXPECT_FALSE(picker->isVisible());
}

TEST_P(TreeFrame, NodeEditorChecksAndAsksBeforeClosing)
{
    auto f = openTree();
    ASSERT_TRUE(f);
    h.drivers.push_back([&](QDialog *d) {
        press(d, "saveNew");
        type(d, "name", QString(26, QChar(0x51B0)));
        press(d, "saveNew");
        type(d, "name", "冰箱");
        type(d, "tablecode", "   ");
        press(d, "saveNew");
        type(d, "tablecode", "C");
        press(d, "saveNew");
        EXPECT_EQ(text(d, "name"), "") << "after 保存新增 the name is empty";
        EXPECT_EQ(text(d, "tablecode"), "C") << "and the code stays";
        type(d, "name", "冰柜");
        h.answers = {QMessageBox::Cancel};
        d->close();
        EXPECT_TRUE(d->isVisible());
        h.answers = {QMessageBox::No};
        d->close();
        return d->result();
    });
    trigger(f.get(), "addChild");
    EXPECT_EQ(h.texts().mid(0, 3), (QStringList{"名称不能为空！", "名称太长，请重新输入！", "编号不能为空！"}));
    EXPECT_NE(find(*f, "冰箱"), nullptr) << "the tree reloads after a save";
    EXPECT_EQ(find(*f, "冰柜"), nullptr);
}

TEST_P(TreeFrame, RightsOfTheKindDisableItsCommands)
{
    loginOperator({"2200102", "2200104"});
    auto f = openTree();
    ASSERT_TRUE(f);
    EXPECT_FALSE(enabled(f.get(), "addChild"));
    EXPECT_TRUE(enabled(f.get(), cmd::edit));
    EXPECT_FALSE(enabled(f.get(), cmd::remove));
}

VENDREL_LIVE_BACKENDS(TreeFrame);
