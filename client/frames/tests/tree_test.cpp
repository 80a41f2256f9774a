// SPDX-License-Identifier: GPL-3.0-or-later
// The classification tree form: its AA_Tree1 requests, adding at the top and under a
// node, moving a node (its own subtree is never offered as parent; the path codes of
// the subtree follow), deletes, picking, and rights.
#include "answerlosingrelay.h"
#include "client/frames/categorytree.h"
#include "frametest.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace vendrel;
using namespace frametest;

// Checks the request texts alone, as a plain TEST that needs neither server nor form.
TEST(TreeRequests, InsertAndUpdateTexts)
{
    // Apostrophes are doubled inside quoted SQL text: O'K becomes 'O''K' and A'1 becomes 'A''1'.
    // The name stands twice, as name and as name code. The code appears again in a condition of
    // its own, and -1 is the parent of a top-level node.
    EXPECT_EQ(texts(treeInsertRequest("aa_goodstype", "goodstypeid", "O'K", "A'1", -1)),
              (QStringList{"aa_goodstype", "'O''K','O''K','A''1',-1", "tablecode='A''1'", "goodstypeid", "-1", ""}));
    // Only the parent changed: the SET list holds the code alone, with the sentinel.
    const QStringList moved = texts(
        treeUpdateRequest(true, "aa_goodstype", treeSetList("冰箱", false, "B"), "B", false, "goodstypeid", 7, 3));
    // The place that holds the tablecode condition on an insert holds the sentinel here, because
    // code B did not change. The key 7 and the new parent 3 follow the key field's name.
    EXPECT_EQ(moved, (QStringList{"1", "aa_goodstype", "tablecode='B'", kUnchangedCode, "goodstypeid", "7", "3", ""}));
    // The editor takes a code of 50 single-byte characters and refuses 51, so a sentinel of more
    // than 52 bytes is longer than any such code.
    EXPECT_GT(codePageBytes(kUnchangedCode), 52);
    // With the name marked as changed, the list also carries the name and the name code made from
    // it: 冰箱 gives BX.
    EXPECT_EQ(treeSetList("冰箱", true, "B"), "name='冰箱',namecode='BX',tablecode='B'");
    // The pattern 001% matches 001 itself as well as 001001 below it, so a node and its subtree
    // drop out together. Rows with a null level code need the separate test, since NOT LIKE on
    // null is not true in SQL and would drop them.
    EXPECT_EQ(parentChoicesCondition("001"), " (levelcode is null or levelcode not like '001%')");
    // An empty level code gives no condition. A pattern of % alone would shut out each row that
    // has a code.
    EXPECT_EQ(parentChoicesCondition(""), "");
}

namespace {

// Fixture for the tree form on a live server, mostly with the goods classes in aa_goodstype. The
// node editor is driven through h.drivers: a driver is queued before the command that opens the
// dialog, then types, presses and closes it, so the lines after trigger can check the outcome.
class TreeFrame : public LiveServerTest {
protected:
    // Kind 28 is the tree over aa_goodstype. With pick set, the form is opened for choosing a
    // node.
    std::unique_ptr<CategoryTreeForm> openTree(bool pick = false)
    {
        return open<CategoryTreeForm>("TForm_AA_Tree", {{"treeKind", 28}, {"pickMode", pick ? 1 : 0}});
    }
    // Searches the whole depth for the exact name and returns the first match, or null if there is
    // none. The tree reloads after a save, so look a node up again after a command instead of
    // keeping the pointer.
    static QTreeWidgetItem *find(CategoryTreeForm &f, const QString &name)
    {
        const auto items = f.tree()->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        return items.isEmpty() ? nullptr : items.first();
    }
    // Reads the code from the database, not from the form, so a test sees what the server wrote.
    QString levelcode(const QString &name)
    {
        return server->scalar("select levelcode from aa_goodstype where name=?", {name}).toString();
    }
    // An editor run that types a node and saves it with 保存退出.
    Headless::Driver addDriver(const QString &name, const QString &code)
    {
        // The name and code are captured by value, because the driver runs after addDriver has
        // returned and its arguments may be gone.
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
    // The selected node becomes the parent of the one addChild makes, so 冰箱 goes under 家电.
    f->tree()->setCurrentItem(top);
    h.drivers.push_back(addDriver("冰箱", "A1"));
    trigger(f.get(), "addChild");
    h.drivers.push_back(addDriver("其他", "B"));
    trigger(f.get(), "addSibling"); // a sibling of a top-level node is top-level
    ASSERT_NE(find(*f, "冰箱"), nullptr);
    EXPECT_EQ(find(*f, "冰箱")->parent()->text(0), "家电");
    EXPECT_EQ(find(*f, "其他")->parent(), nullptr);
    // A child's level code is its parent's with three digits added: if 家电 has 001, its first child
    // 冰箱 has 001001.
    EXPECT_EQ(levelcode("冰箱"), levelcode("家电") + "001");

    // Moving 家电: neither it nor 冰箱 is offered as its parent; under 其他 its subtree follows.
    f->tree()->setCurrentItem(find(*f, "家电"));
    QStringList offered;
    h.drivers.push_back([&](QDialog *d) {
        auto *parents = d->findChild<QComboBox *>("parent");
        for (int i = 0; i < parents->count(); ++i)
            offered << parents->itemText(i);
        // Entries read code, level code in brackets, then name. If 其他 has level code 002, its
        // entry is B【002】其他.
        parents->setCurrentIndex(parents->findText("B【" + levelcode("其他") + "】其他"));
        press(d, "saveExit");
        return d->result();
    });
    // Set up after the nodes are added and before the edit, so that the edit's request can be read
    // back below.
    ScriptedCalls calls(*session);
    trigger(f.get(), cmd::edit);
    // The exact list matters: of the three nodes only 其他 is left, behind one empty entry. 家电 and
    // 冰箱 share the level code prefix of the node being moved.
    EXPECT_EQ(offered, (QStringList{"", "B【" + levelcode("其他") + "】其他"}));
    const QStringList sent = calls.lastRequest(AA_Tree1, 2);
    // Name and code stayed as they were, so the SET list holds the code alone and the sentinel
    // takes the condition's place, as in TreeRequests.
    EXPECT_EQ(sent.mid(0, 4), (QStringList{"1", "aa_goodstype", "tablecode='A'", kUnchangedCode}));
    // Both levels are checked, because a move must rewrite the codes of the descendants too. With
    // 其他 at 002, 家电 could become 002001 and 冰箱 002001001.
    EXPECT_TRUE(levelcode("家电").startsWith(levelcode("其他")));
    EXPECT_TRUE(levelcode("冰箱").startsWith(levelcode("家电")));
    EXPECT_EQ(find(*f, "家电")->parent()->text(0), "其他");
    EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
}

TEST_P(TreeFrame, DeletesLeavesOnlyAndPicks)
{
    // The rows go in directly, with level codes written by hand. The second names parentid 1, so
    // it counts on 家电 getting key 1 in an empty table.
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
    // One row left means that 冰箱 was deleted and the refused delete of 家电 removed nothing.
    EXPECT_EQ(server->scalar("select count(*) from aa_goodstype").toInt(), 1);
    f.reset();

    auto picker = openTree(true);
    // The current item is cleared first, so that 开始更新 meets an empty selection and must ask for a
    // class.
    picker->tree()->setCurrentItem(nullptr);
    trigger(picker.get(), "startUpdate");
    EXPECT_EQ(h.last(), "请先选择类别！");
    picker->tree()->setCurrentItem(find(*picker, "家电"));
    // The signal is emitted directly in place of a mouse double click. It confirms the pick and
    // hides the form, but the object lives on, so the caller can still read the picked name.
    emit picker->tree()->itemDoubleClicked(find(*picker, "家电"), 0);
    EXPECT_TRUE(picker->confirmed());
    EXPECT_EQ(picker->pickedName(), "家电");
    EXPECT_FALSE(picker->isVisible());
}

TEST_P(TreeFrame, NodeEditorChecksAndAsksBeforeClosing)
{
    auto f = openTree();
    ASSERT_TRUE(f);
    // One editor run goes through three refused saves, one good save and two tries to close. The
    // dialog stays open after each refusal, so each step only mends the field that was refused.
    h.drivers.push_back([&](QDialog *d) {
        press(d, "saveNew");
        // 26 Chinese characters take 52 bytes in a two-byte code page.
        // FullLengthTextsAndACodeOfBlanks shows that 25 of them, 50 bytes, are still accepted.
        type(d, "name", QString(26, QChar(0x51B0)));
        press(d, "saveNew");
        type(d, "name", "冰箱");
        // A code of blanks counts as empty, while a name of blanks does not.
        type(d, "tablecode", "   ");
        press(d, "saveNew");
        type(d, "tablecode", "C");
        press(d, "saveNew");
        EXPECT_EQ(text(d, "name"), "") << "after 保存新增 the name is empty";
        EXPECT_EQ(text(d, "tablecode"), "C") << "and the code stays";
        type(d, "name", "冰柜");
        // The name typed after the save is unsaved, so closing asks first. Cancel keeps the editor
        // open; No closes it and drops 冰柜, which the last check confirms.
        h.answers = {QMessageBox::Cancel};
        d->close();
        EXPECT_TRUE(d->isVisible());
        h.answers = {QMessageBox::No};
        d->close();
        return d->result();
    });
    trigger(f.get(), "addChild");
    // Only the first three texts are compared, because the questions asked on closing come after
    // them.
    EXPECT_EQ(h.texts().mid(0, 3), (QStringList{"名称不能为空！", "名称太长，请重新输入！", "编号不能为空！"}));
    EXPECT_NE(find(*f, "冰箱"), nullptr) << "the tree reloads after a save";
    EXPECT_EQ(find(*f, "冰柜"), nullptr);
}

// A new node whose save's answer is lost after the server wrote it, its name and code
// changed before it is saved again: the same save, refused, and one node stands.
TEST_P(TreeFrame, ANewNodeChangedAfterItsSavesAnswerWasLostIsNotSavedTwice)
{
    LostAnswerScene scene(*server, *session);
    ASSERT_TRUE(scene.ready());
    auto f = openTree();
    ASSERT_TRUE(f);
    QString lost, refused;
    h.drivers.push_back([&](QDialog *d) {
        type(d, "name", "冰箱");
        type(d, "tablecode", "B1");
        // The save runs inside lose, which cuts off the answer to the AA_Tree1 call. The server
        // has written the row, but the editor can't know that and keeps the node.
        EXPECT_TRUE(scene.lose(AA_Tree1, [&] { press(d, "saveNew"); }));
        lost = h.last();
        EXPECT_EQ(text(d, "name"), "冰箱") << "the node stays in the editor";
        type(d, "name", "冰柜");
        type(d, "tablecode", "B2");
        // The earlier message is cleared, so the text read after the second press can only come
        // from that press.
        h.clear();
        press(d, "saveNew");
        // Read before the editor closes, since a question asked on closing would become the last
        // message.
        refused = h.last();
        h.answers = {QMessageBox::No};
        d->close();
        return d->result();
    });
    trigger(f.get(), "addChild");
    EXPECT_EQ(lost, lostAnswerText());
    EXPECT_EQ(refused, "该操作在连接中断前已经完成，请刷新后查看！");
    // Counts both names, so a second row under the changed name would show up as 2.
    EXPECT_EQ(server->scalar("select count(*) from aa_goodstype where name in ('冰箱', '冰柜')").toLongLong(), 1);
    // The row that stands has the first save's code B1: the changed values did not overwrite it
    // either.
    EXPECT_EQ(server->scalar("select count(*) from aa_goodstype where tablecode = 'B1'").toLongLong(), 1);
}

// Enter goes name, code, parent, then to 保存新增, which it presses; with only the right
// to change, the parent's Enter goes on to 保存退出 instead.
TEST_P(TreeFrame, EnterLeadsThroughTheNodeEditorToItsSaveButton)
{
    auto f = openTree();
    ASSERT_TRUE(f);
    QStringList focused;
    h.drivers.push_back([&](QDialog *d) {
        auto *name = d->findChild<QLineEdit *>("name");
        name->setFocus();
        name->setText("冰箱");
        // Each round notes where the focus is and then presses Enter there, so the list holds the
        // fields in the order visited. The fourth Enter falls on 保存新增 and saves.
        for (int i = 0; i < 4; ++i) {
            QWidget *at = d->focusWidget();
            // Without a focused widget there is nothing to name or send a key to, so the loop
            // records the failure and stops.
            if (!at) {
                ADD_FAILURE() << "no focus after " << focused.join(',').toStdString();
                break;
            }
            focused << at->objectName();
            // The second stop is the code field. It must be filled on the way, or the save at the
            // end would be refused for an empty code.
            if (auto *box = qobject_cast<QLineEdit *>(at); box && i == 1)
                box->setText("B");
            QTest::keyClick(at, Qt::Key_Return);
        }
        EXPECT_EQ(text(d, "name"), "") << "保存新增 pressed: the editor waits for the next";
        h.answers = {QMessageBox::No};
        d->close();
        return d->result();
    });
    trigger(f.get(), "addChild");
    EXPECT_EQ(focused, (QStringList{"name", "tablecode", "parent", "saveNew"}));
    EXPECT_NE(find(*f, "冰箱"), nullptr);

    loginOperator({"2200102", "2200104"}); // the goods classes' browse and change rights alone
    // The form is opened again after the login, so that it works under the new operator's rights.
    // The 冰箱 saved above is the node he edits.
    f = openTree();
    ASSERT_TRUE(f);
    f->tree()->setCurrentItem(find(*f, "冰箱"));
    QWidget *after = nullptr;
    h.drivers.push_back([&](QDialog *d) {
        auto *parent = d->findChild<QComboBox *>("parent");
        // Starts at the parent box, the last field before the buttons, where the way parts.
        // Without the add right 保存新增 is disabled, so Enter has to pass it by.
        parent->setFocus();
        QTest::keyClick(parent, Qt::Key_Return);
        after = d->focusWidget();
        h.answers = {QMessageBox::No};
        d->close();
        return d->result();
    });
    trigger(f.get(), cmd::edit);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->objectName(), "saveExit");
}

TEST_P(TreeFrame, RightsOfEachKindDisableItsCommandsAndSaveButtons)
{
    // Each kind of tree has its own menu item. The item's digits followed by 02 make the browse
    // right and by 04 the change right: kind 28 gives 2200102 and 2200104.
    const struct {
        int kind;
        const char *item;
    } kinds[] = {{29, "01012"}, {26, "02001"}, {27, "02004"}, {28, "22001"}, {30, "24019"}, {181, "22025"}};
    for (const auto &k : kinds) {
        // Names the kind in a failure message, since the same checks run for each row of the
        // table.
        SCOPED_TRACE(k.kind);
        const QString item = QString::fromLatin1(k.item);
        // Each kind gets a login with its own two rights, so a form that looked at another kind's
        // item would find editing disabled.
        loginOperator({item + "02", item + "04"});
        auto f = open<CategoryTreeForm>("TForm_AA_Tree", {{"treeKind", k.kind}});
        ASSERT_TRUE(f);
        EXPECT_FALSE(enabled(f.get(), "addSibling"));
        EXPECT_FALSE(enabled(f.get(), "addChild"));
        EXPECT_TRUE(enabled(f.get(), cmd::edit));
        EXPECT_FALSE(enabled(f.get(), cmd::remove));
        EXPECT_FALSE(enabled(f.get(), cmd::removeAll));
        // The node editor: 保存新增 by the add right, 保存退出 by the modify right.
        TreeNodeEditor e(*treeKindInfo(k.kind), TreeNodeEditor::Modify, {}, nullptr);
        e.show();
        // The editor is built directly, without the form, so its buttons are shown to follow the
        // rights by themselves and not through the form's commands.
        EXPECT_FALSE(e.findChild<QPushButton *>("saveNew")->isEnabled());
        EXPECT_TRUE(e.findChild<QPushButton *>("saveExit")->isEnabled());
        e.close();
    }
}

TEST_P(TreeFrame, FullLengthTextsAndACodeOfBlanks)
{
    auto f = openTree();
    ASSERT_TRUE(f);
    // Both texts are exactly at the limit: 25 characters of two bytes, and 2 + 48 = 50 single-byte
    // characters. The apostrophe counts once, although it is doubled in the request.
    const QString name50(25, QChar(0x51B0)), code50 = "O'" + QString(48, '9');
    h.drivers.push_back([&](QDialog *d) {
        type(d, "name", name50);
        // One more digit makes 51 characters, one too many.
        type(d, "tablecode", code50 + "9");
        press(d, "saveNew");
        type(d, "tablecode", "   ");
        press(d, "saveNew");
        type(d, "name", "   ");
        type(d, "tablecode", code50);
        press(d, "saveNew"); // a name of blanks is a name
        // 保存新增 emptied the name after the save before, so it is typed again.
        type(d, "name", name50);
        type(d, "tablecode", "C'2");
        press(d, "saveExit");
        return d->result();
    });
    trigger(f.get(), "addChild");
    // Exactly two messages: the code too long and the code of blanks. The blank name and the two
    // good saves gave none.
    EXPECT_EQ(h.texts(), (QStringList{"编号太长，请重新输入！", "编号不能为空！"}));
    // Looking the row up by the full code proves that all 50 characters arrived, apostrophe
    // included, and that the three blanks of the name were not trimmed.
    EXPECT_EQ(server->scalar("select name from aa_goodstype where tablecode=?", {code50}).toString(), "   ");
    // The two refused tries with the same name left no row; the one counted comes from 保存退出 with
    // code C'2.
    EXPECT_EQ(server->scalar("select count(*) from aa_goodstype where name=?", {name50}).toInt(), 1);
}

TEST_P(TreeFrame, ChildrenAndUsedClassesAreKept)
{
    server->exec("insert into aa_goodstype (name, tablecode, levelcode, parentid) values ('家电', 'A', '001', -1)");
    server->exec("insert into aa_goodstype (name, tablecode, levelcode, parentid) values ('冰箱', 'A1', '001001', 1)");
    // The goods record names class 2, the key 冰箱 gets as the second row put in. This makes 冰箱 a
    // leaf that is in use.
    server->exec("insert into aa_goods (name, goodstypeid) values ('冰箱一号', 2)");
    auto f = openTree();
    ASSERT_TRUE(f);
    // Delete and 全部删除 with nothing selected do nothing.
    f->tree()->setCurrentItem(nullptr);
    trigger(f.get(), cmd::remove);
    trigger(f.get(), cmd::removeAll);
    EXPECT_TRUE(h.shown.isEmpty());
    // A node with children: refused before the question.
    f->tree()->setCurrentItem(find(*f, "家电"));
    trigger(f.get(), cmd::remove);
    // A single message means that the refusal came at once, with no question whether to delete.
    ASSERT_EQ(h.shown.size(), 1);
    EXPECT_EQ(h.shown[0].caption, "提示");
    EXPECT_EQ(h.last(), "该类别包含下级分类，请先删除下级分类！");
    // A class a goods record names, and the tree as a whole, are refused by the server.
    f->tree()->setCurrentItem(find(*f, "冰箱"));
    trigger(f.get(), cmd::remove);
    EXPECT_EQ(h.last(), "该类别已被使用，不能删除！");
    EXPECT_NE(find(*f, "冰箱"), nullptr);
    trigger(f.get(), cmd::removeAll);
    // The last two texts, in order: the question is asked first and the server refuses afterwards.
    EXPECT_EQ(h.texts().mid(h.texts().size() - 2),
              (QStringList{"是否确定删除所有数据？", "该类别已被使用，不能删除！"}));
    // One node at the top but two rows in the table: 冰箱 still hangs under 家电, so the refused
    // delete of the whole tree removed neither.
    EXPECT_EQ(f->tree()->topLevelItemCount(), 1);
    EXPECT_EQ(server->scalar("select count(*) from aa_goodstype").toInt(), 2);
}

TEST_P(TreeFrame, CallersOpenItByFormClassAndReadTheNode)
{
    server->exec("insert into aa_servicetype (name, tablecode, levelcode, parentid) values ('安装', 'S1', '001', -1)");
    // The arguments of a caller in pick mode with 开始更新; a key and table of another
    // tree cannot turn it into another table.
    auto f = open<CategoryTreeForm>("TForm_AA_Tree", {{"pickMode", 1},
                                                      {"treeKind", 29},
                                                      {"keyField", "staffid"},
                                                      {"tableName", "aa_staff"},
                                                      {"caption", "项目分类"},
                                                      {"showStartUpdate", true}});
    ASSERT_TRUE(f);
    EXPECT_EQ(f->windowTitle(), "项目分类");
    // The kind alone decides the table and key: 29 gives aa_servicetype and servicetypeid,
    // although the caller passed aa_staff and staffid.
    EXPECT_EQ(f->property("tableName").toString(), "aa_servicetype");
    EXPECT_EQ(f->property("keyField").toString(), "servicetypeid");
    EXPECT_TRUE(f->findChild<QToolButton *>("SpeedButton1")->isVisible());
    f->tree()->setCurrentItem(find(*f, "安装"));
    trigger(f.get(), "startUpdate");
    // The result is read through properties, so a caller that holds only a QWidget can get it
    // without knowing the form's class.
    EXPECT_TRUE(f->property("confirmed").toBool());
    const auto node = f->property("selectedNode").value<CategoryNodeData>();
    EXPECT_EQ(node.name, "安装");
    EXPECT_EQ(node.tablecode, "S1");
    EXPECT_EQ(node.id, server->scalar("select servicetypeid from aa_servicetype").toInt());

    // Properties set after creation, as the pieces' callers do; an unknown kind opens nothing.
    FormRequest r;
    r.formClass = "TForm_AA_Tree";
    // The registry gives back a factory, called here with no parent, so the unique_ptr is the
    // form's only owner.
    std::unique_ptr<QWidget> w(FormRegistry::find(QString(), "TForm_AA_Tree")(r, nullptr));
    // Kind and pick mode are set before show, and the node of kind 29 is then in the tree,
    // although the request carried no arguments.
    w->setProperty("treeKind", 29);
    w->setProperty("pickMode", true);
    w->show();
    auto *tree = qobject_cast<CategoryTreeForm *>(w.get());
    ASSERT_NE(tree, nullptr);
    EXPECT_NE(find(*tree, "安装"), nullptr);
    // Pick mode alone does not bring up 开始更新; above, the caller had asked for it with
    // showStartUpdate.
    EXPECT_FALSE(tree->findChild<QToolButton *>("SpeedButton1")->isVisible());
    r.args = {{"treeKind", 99}};
    // For an unknown kind the factory itself returns null, so whoever opens the form this way must
    // check the pointer before using it.
    EXPECT_EQ(FormRegistry::find(QString(), "TForm_AA_Tree")(r, nullptr), nullptr);
}

// Runs the TEST_P cases above on the live backends. GoogleTest does not run a parameterized test
// that has no such instantiation; TreeRequests does not depend on it.
VENDREL_LIVE_BACKENDS(TreeFrame);
