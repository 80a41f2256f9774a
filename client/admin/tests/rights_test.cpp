// SPDX-License-Identifier: GPL-3.0-or-later
// The rights-group editor headless over a real server on both backends: the batch
// menu per area, a tick undone, the save's ascending lists, a code outside the table
// kept through saves, the administrators' group refused, the name dialog, the rights
// copy and what a non-administrator's group picker lists.
#include "admintest.h"

#include "client/common/rowset.h"
#include "client/frames/chooser.h"
#include "client/frames/tests/answerlosingrelay.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

using namespace admintest;

namespace {

class RightsEditorTest : public LiveServerTest {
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
    // Clicks a node of a tree by its text.
    static void click(QTreeWidget *tree, const QString &text)
    {
        const auto items = tree->findItems(text, Qt::MatchExactly);
        ASSERT_FALSE(items.isEmpty()) << text.toStdString();
        tree->setCurrentItem(items.first());
        emit tree->itemClicked(items.first(), 0);
    }
    // A left press on a cell of the grid.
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
    struct Editor {
        std::unique_ptr<QWidget> w;
        QTreeWidget *groups, *areas;
        QTableWidget *grid;
    };
    Editor openEditor()
    {
        Editor e;
        e.w = open("TForm_XT_Authority");
        e.groups = e.w->findChild<QTreeWidget *>("TreeView1");
        e.areas = e.w->findChild<QTreeWidget *>("TreeView2");
        e.grid = e.w->findChild<QTableWidget *>("StringGrid1");
        return e;
    }
    Headless h;
};

} // namespace

TEST_P(RightsEditorTest, BatchMenuTicksAndSavesOnlyTheChangedCells)
{
    const qint64 g = addGroup("门店组", {"0100102", "0401002"}); // the second code names no cell
    Editor e = openEditor();
    ASSERT_TRUE(e.w && e.groups && e.areas && e.grid);
    EXPECT_EQ(e.grid->rowCount(), 248);
    EXPECT_EQ(cell(e.grid, 247, 1), "工程查询");
    EXPECT_TRUE(e.groups->findItems("系统管理员", Qt::MatchExactly).isEmpty()) << "group 1 is not listed";

    // Without a group: the area and the batch are refused.
    trigger(e.w.get(), "addAll");
    EXPECT_EQ(h.last(), "请先选择权限组！");
    click(e.groups, "门店组");

    // Area 23: 添加所有权限 ticks 隐藏 and leaves 注销撤销, the last column.
    click(e.areas, "账款管理");
    ASSERT_EQ(e.grid->columnCount(), 12);
    EXPECT_EQ(e.grid->horizontalHeaderItem(11)->text(), "注销撤销");
    trigger(e.w.get(), "addAll");
    EXPECT_EQ(cell(e.grid, 5, 10), "√");
    EXPECT_EQ(cell(e.grid, 5, 11), QString());
    // 清除本行所有权限 clears the last column too.
    pressCell(e.grid, 5, 11);
    EXPECT_EQ(cell(e.grid, 5, 11), "√");
    trigger(e.w.get(), "clearRow");
    EXPECT_EQ(cell(e.grid, 5, 11), QString());
    EXPECT_EQ(cell(e.grid, 5, 2), QString());
    trigger(e.w.get(), "clearAll");
    // Areas 26 and 27: their only column is the last, 添加所有权限 ticks nothing.
    for (const char *area : {"菜单管理", "其它"}) {
        click(e.areas, QString::fromUtf8(area));
        trigger(e.w.get(), "addAll");
        for (int r = 0; r < e.grid->rowCount(); ++r)
            EXPECT_EQ(cell(e.grid, r, 2), QString()) << area << " row " << r;
    }
    // Ticked and ticked back: nothing to send, nothing to ask.
    click(e.areas, "基础数据");
    pressCell(e.grid, 0, 3);
    pressCell(e.grid, 0, 3);
    ScriptedCalls calls(*session);
    h.clear();
    trigger(e.w.get(), "saveRights");
    EXPECT_EQ(calls.count(XT_Authority2), 0);
    EXPECT_TRUE(h.shown.isEmpty());

    // Area 30's 打印 is 3000122; the removal of 0100102; both lists ascending.
    click(e.areas, "工程施工");
    ASSERT_EQ(e.grid->columnCount(), 24);
    pressCell(e.grid, 0, 22);
    pressCell(e.grid, 0, 20);
    click(e.areas, "基础数据");
    pressCell(e.grid, 0, 2);
    trigger(e.w.get(), "saveRights");
    ASSERT_EQ(calls.count(XT_Authority2), 1);
    EXPECT_EQ(calls.lastRequest(XT_Authority2, 0).mid(0, 4),
              QStringList({QString::number(g), "2", "1", QString::number(LiveServer::kAdministrator)}));
    EXPECT_EQ(calls.lastRequest(XT_Authority2, 1), QStringList({"3000120", "3000122", ""}));
    EXPECT_EQ(calls.lastRequest(XT_Authority2, 2), QStringList({"0100102", ""}));
    EXPECT_EQ(h.last(), "保存成功！");
    EXPECT_EQ(codes(g), QStringList({"0401002", "3000120", "3000122"})) << "the unknown code stays";

    // Only removals: the granted list is an empty Variant, its count "0".
    click(e.areas, "工程施工");
    pressCell(e.grid, 0, 22);
    trigger(e.w.get(), "saveRights");
    EXPECT_EQ(calls.lastRequest(XT_Authority2, 0).value(1), "0");
    EXPECT_FALSE(calls.calls.last().args.value(1).isValid());
    EXPECT_EQ(codes(g), QStringList({"0401002", "3000120"}));
    // Nothing left to save: closing asks nothing.
    h.clear();
    e.w->close();
    EXPECT_TRUE(h.shown.isEmpty());
}

TEST_P(RightsEditorTest, ChangesAreOfferedOnSwitchingAndTheAdministratorsGroupIsRefused)
{
    const qint64 a = addGroup("甲组", {});
    const qint64 b = addGroup("乙组", {"0100102"});
    addGroup("二号管理员组", {}, 1);
    Editor e = openEditor();
    click(e.groups, "甲组");
    click(e.areas, "基础数据");
    pressCell(e.grid, 1, 2);
    // Switching groups asks; Yes saves for the loaded group, then loads the other.
    h.answers.push_back(QMessageBox::Yes);
    click(e.groups, "乙组");
    EXPECT_EQ(h.shown.last().text, "您对权限已做了修改，是否保存？");
    EXPECT_EQ(codes(a), QStringList({"0100202"}));
    EXPECT_EQ(codes(b), QStringList({"0100102"}));
    // An administrators' group: the server refuses; the changes stay for another try.
    click(e.groups, "二号管理员组");
    click(e.areas, "基础数据");
    pressCell(e.grid, 0, 2);
    trigger(e.w.get(), "saveRights");
    EXPECT_EQ(h.last(), "系统管理员权限组不能修改！");
    EXPECT_EQ(cell(e.grid, 0, 2), "√");
    // Closing with changes asks; No drops them.
    h.clear();
    h.answers.push_back(QMessageBox::No);
    e.w->close();
    ASSERT_EQ(h.shown.size(), 1);
    EXPECT_EQ(h.shown.first().text, "您对权限已做了修改，是否保存？");
    EXPECT_FALSE(e.w->isVisible());
}

// Enter in the name box goes on to 确定(&O), and Enter there saves the group, as a
// click does.
TEST_P(RightsEditorTest, EnterInTheNameAndThenOnOkSavesTheGroup)
{
    Editor e = openEditor();
    h.drivers.push_back([&](QDialog *d) {
        type(d, "Edit1", "键盘组");
        auto *box = d->findChild<QLineEdit *>("Edit1");
        auto *ok = d->findChild<QPushButton *>("BitBtn1");
        EXPECT_TRUE(box && ok);
        if (!box || !ok)
            return int(QDialog::Rejected);
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_FALSE(d->property("saved").toBool());
        QTest::keyClick(ok, Qt::Key_Return);
        return d->result();
    });
    trigger(e.w.get(), "groupAdd");
    EXPECT_EQ(server->scalar("select count(*) from xt_authority where name='键盘组'").toLongLong(), 1);
    EXPECT_EQ(e.groups->findItems("键盘组", Qt::MatchExactly).size(), 1);
}

// A new group whose save's answer is lost after the server wrote it, renamed before it
// is saved again: the same save, refused, and one group stands.
TEST_P(RightsEditorTest, ANewGroupRenamedAfterItsSavesAnswerWasLostIsNotSavedTwice)
{
    LostAnswerScene scene(*server, *session);
    ASSERT_TRUE(scene.ready());
    Editor e = openEditor();
    QString lost, refused;
    h.drivers.push_back([&](QDialog *d) {
        type(d, "Edit1", "甲组");
        EXPECT_TRUE(scene.lose(AA_Insert1, [&] { press(d, "BitBtn1"); }));
        lost = h.last();
        type(d, "Edit1", "乙组");
        h.clear();
        press(d, "BitBtn1");
        refused = h.last();
        press(d, "BitBtn2");
        return d->result();
    });
    trigger(e.w.get(), "groupAdd");
    EXPECT_EQ(lost, lostAnswerText());
    EXPECT_EQ(refused, "该操作在连接中断前已经完成，请刷新后查看！");
    EXPECT_EQ(server->scalar("select count(*) from xt_authority where name in ('甲组', '乙组')").toLongLong(), 1);
    EXPECT_EQ(server->scalar("select count(*) from xt_authority where name = '甲组'").toLongLong(), 1);
}

TEST_P(RightsEditorTest, GroupsAreAddedRenamedCopiedAndDeleted)
{
    addGroup("已有组", {"0200102", "0200103"});
    Editor e = openEditor();
    // 新增: too long, then a duplicate (the server's message), then a name with a quote.
    h.drivers.push_back([&](QDialog *d) {
        type(d, "Edit1", QString(26, QChar(0x4e2d)));
        press(d, "BitBtn1");
        EXPECT_EQ(h.last(), "权限名称内容太长，请重新输入！");
        type(d, "Edit1", "已有组");
        press(d, "BitBtn1");
        EXPECT_EQ(h.last(), "【名称】已存在，请重新输入！");
        EXPECT_TRUE(d->isVisible());
        type(d, "Edit1", QString(25, QChar(0x4e2d)));
        type(d, "Edit1", "O'Neil组");
        press(d, "BitBtn1");
        return d->result();
    });
    trigger(e.w.get(), "groupAdd");
    ASSERT_EQ(e.groups->findItems("O'Neil组", Qt::MatchExactly).size(), 1);
    const qint64 added = server->scalar("select authorityid from xt_authority where name='O''Neil组'").toLongLong();
    EXPECT_EQ(e.groups->currentItem()->data(0, Qt::UserRole).toLongLong(), added);
    EXPECT_EQ(server->scalar("select namecode from xt_authority where authorityid=?", {added}).toString(), "O'NeilZ");

    // 修改 with the name unchanged sends nothing; a new name is saved.
    ScriptedCalls calls(*session);
    h.drivers.push_back([](QDialog *d) {
        press(d, "BitBtn1");
        return d->result();
    });
    trigger(e.w.get(), "groupEdit");
    EXPECT_EQ(calls.count(AA_Update1), 0);
    h.drivers.push_back([](QDialog *d) {
        type(d, "Edit1", "新名字");
        press(d, "BitBtn1");
        return d->result();
    });
    trigger(e.w.get(), "groupEdit");
    EXPECT_EQ(e.groups->currentItem()->text(0), "新名字");

    // 复制权限: the lists offer no group 1; the same group is refused; a copy.
    h.drivers.push_back([&](QDialog *d) {
        auto *source = d->findChild<QComboBox *>("ComboBox2");
        EXPECT_EQ(source->findText("系统管理员"), -1);
        choose(d, "ComboBox2", "已有组");
        choose(d, "ComboBox1", "已有组");
        press(d, "BitBtn1");
        EXPECT_EQ(h.last(), "源权限组和目标权限组不能相同，请重新选择！");
        choose(d, "ComboBox1", "新名字");
        press(d, "BitBtn1");
        return d->result();
    });
    trigger(e.w.get(), "copyRights");
    EXPECT_EQ(h.last(), "复制成功！");
    EXPECT_EQ(codes(added), QStringList({"0200102", "0200103"}));

    // 删除 of the selected group.
    h.answers.push_back(QMessageBox::Yes);
    trigger(e.w.get(), "groupDelete");
    EXPECT_EQ(server->scalar("select count(*) from xt_authority where authorityid=?", {added}).toLongLong(), 0);
    EXPECT_TRUE(e.groups->findItems("新名字", Qt::MatchExactly).isEmpty());
}

TEST_P(RightsEditorTest, ANonAdministratorsPickerListsOrdinaryGroupsAndMarksThem)
{
    addGroup("销售组", {});
    addGroup("二号管理员组", {}, 1);
    loginOperator({"0101703"});
    auto w = open("TForm_XT_Authority_Select1");
    auto *picker = qobject_cast<frames::ChooserDialog *>(w.get());
    ASSERT_TRUE(picker);
    QStringList names;
    for (int r = 0; r < picker->rows().rowCount(); ++r)
        names << picker->rows().value(r, u"name").toString();
    EXPECT_TRUE(names.contains("销售组"));
    EXPECT_FALSE(names.contains("二号管理员组"));
    EXPECT_FALSE(names.contains("系统管理员"));
    const int row = int(names.indexOf("销售组"));
    picker->setMark(row, true);
    EXPECT_TRUE(picker->rows().value(row, u"selectflag").toBool()) << "the mark is in the rows";
    picker->confirm();
    EXPECT_TRUE(picker->confirmed());
    EXPECT_EQ(picker->chosenIds().size(), 1);
}

VENDREL_LIVE_BACKENDS(RightsEditorTest);
