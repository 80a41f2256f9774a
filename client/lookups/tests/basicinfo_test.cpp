// SPDX-License-Identifier: GPL-3.0-or-later
// The lookup window: every list of its tree, the two stock lists of one table, system
// rows (red, never deleted, read-only in the editor whatever the rights); the row
// editor opened by another form on its own rows; 保存新增 in change mode.
#include "client/common/datagrid.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/frames/rowstyle.h"
#include "client/main/formregistry.h"
#include "common/protocol.h"
#include "lookupstest.h"

#include <QDialog>
#include <QLabel>
#include <QTableView>

using namespace vendrel;
using namespace lookupstest;

namespace {

class LookupWindow : public LookupForms {
protected:
    static bool red(CatalogueList &l, int row)
    {
        auto *style = dynamic_cast<RowStyle *>(l.grid()->view()->itemDelegate());
        return style && style->isRed(row);
    }
    static bool enabledButton(QDialog *d, const char *name) { return d->findChild<QPushButton *>(name)->isEnabled(); }
};

} // namespace

TEST_P(LookupWindow, EveryListOfTheTreeLoadsWithItsRowCaption)
{
    const struct {
        const char *caption, *item;
    } lists[] = {{"计量单位", "单位"},     {"颜色列表", "颜色"},     {"等级列表", "等级"}, {"仓位列表", "仓位"},
                 {"入库类型", "类型"},     {"出库类型", "类型"},     {"货运方式", "方式"}, {"区域列表", "区域"},
                 {"外观列表", "外观"},     {"随机附件", "附件"},     {"服务进度", "进度"}, {"取消原因", "原因"},
                 {"发票类别", "类别"},     {"回访形式", "形式"},     {"来电类别", "类别"}, {"事务类别", "类别"},
                 {"处理结果", "结果"},     {"提成角色", "角色"},     {"导入方案", "方案"}, {"产地列表", "产地"},
                 {"业务优先级", "优先级"}, {"客户/单据来源", "来源"}};
    server->exec("insert into aa_inouttype (name, typeflag) values ('采购入库', 0)");
    server->exec("insert into aa_inouttype (name, typeflag) values ('销售出库', 1)");
    auto window = open<CatalogueList>("TForm_AA_BasicInfo");
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), "基础信息");
    auto *tree = window->findChild<QTreeWidget *>("TreeView1");
    ASSERT_EQ(tree->topLevelItemCount(), int(std::size(lists)));
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        SCOPED_TRACE(lists[i].caption);
        EXPECT_EQ(tree->topLevelItem(i)->text(0), QString::fromUtf8(lists[i].caption));
        chooseList(*window, QString::fromUtf8(lists[i].caption));
        EXPECT_TRUE(window->rows().isActive()) << "the list's query answered";
        EXPECT_EQ(window->grid()->column(0).title, QString::fromUtf8(lists[i].item));
    }
    chooseList(*window, "入库类型");
    EXPECT_EQ(names(*window), QStringList{"采购入库"});
    chooseList(*window, "出库类型");
    EXPECT_EQ(names(*window), QStringList{"销售出库"});
    EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
}

// 全部删除 of the stock-in types leaves the stock-out types, and a new stock-in type
// gets its typeflag.
TEST_P(LookupWindow, StockInListKeepsToItsOwnRows)
{
    server->exec("insert into aa_inouttype (name, typeflag) values ('采购入库', 0)");
    server->exec("insert into aa_inouttype (name, typeflag) values ('销售出库', 1)");
    auto window = open<CatalogueList>("TForm_AA_BasicInfo");
    ASSERT_TRUE(window);
    chooseList(*window, "入库类型");
    h.drivers.push_back([](QDialog *d) {
        type(d, "name", "其它入库");
        press(d, "saveExit");
        return d->result();
    });
    trigger(window.get(), cmd::add);
    EXPECT_EQ(count("select typeflag from aa_inouttype where name='其它入库'"), 0);
    trigger(window.get(), cmd::removeAll);
    EXPECT_EQ(window->rows().rowCount(), 0);
    EXPECT_EQ(count("select count(*) from aa_inouttype"), 1);
    EXPECT_EQ(count("select count(*) from aa_inouttype where name='销售出库'"), 1);
}

// A system row of 服务进度 is red, refused by 删除 before the question, kept by 全部删除
// and shown read-only with both save buttons disabled; the other rows get the buttons
// back by the rights, never beyond them.
TEST_P(LookupWindow, SystemRowsAreRedUndeletableAndLocked)
{
    server->exec("insert into aa_serviceplan (name, sysflag) values ('受理', 1)");
    server->exec("insert into aa_serviceplan (name, sysflag) values ('派工', 0)");
    for (bool mayAdd : {true, false}) {
        SCOPED_TRACE(mayAdd ? "administrator" : "without 0100103");
        if (!mayAdd)
            loginOperator({"0100102", "0100104", "0100105"});
        h.clear();
        auto window = open<CatalogueList>("TForm_AA_BasicInfo");
        ASSERT_TRUE(window);
        chooseList(*window, "服务进度");
        ASSERT_EQ(names(*window), (QStringList{"受理", "派工"}));
        EXPECT_TRUE(red(*window, 0));
        EXPECT_FALSE(red(*window, 1));
        window->rows().setCurrentRow(0);
        trigger(window.get(), cmd::remove);
        EXPECT_EQ(h.texts(), QStringList{"系统默认数据，不能删除！"});
        h.drivers.push_back([&](QDialog *d) {
            auto *box = d->findChild<QLineEdit *>("name");
            EXPECT_TRUE(box->isReadOnly());
            EXPECT_FALSE(enabledButton(d, "saveNew"));
            EXPECT_FALSE(enabledButton(d, "saveExit"));
            press(d, "next");
            EXPECT_EQ(box->text(), "派工");
            EXPECT_FALSE(box->isReadOnly());
            EXPECT_EQ(enabledButton(d, "saveNew"), mayAdd);
            EXPECT_TRUE(enabledButton(d, "saveExit"));
            press(d, "prior");
            EXPECT_TRUE(box->isReadOnly());
            EXPECT_FALSE(enabledButton(d, "saveExit"));
            d->close();
            return d->result();
        });
        trigger(window.get(), cmd::edit);
        EXPECT_EQ(h.dialogsRun, QStringList{"TForm_AA_BasicInfo_Edit"});
    }
    auto window = open<CatalogueList>("TForm_AA_BasicInfo");
    chooseList(*window, "服务进度");
    trigger(window.get(), cmd::removeAll);
    EXPECT_EQ(names(*window), QStringList{"受理"});
    EXPECT_EQ(count("select count(*) from aa_serviceplan where sysflag = 1"), 1);
    EXPECT_EQ(count("select count(*) from aa_serviceplan"), 1);
}

// Another form opens the row editor by class on its own rows (the storage-place
// picker): saves go into those rows; 保存新增 in change mode adds, and the editor then
// stays in new-record mode.
TEST_P(LookupWindow, RowEditorOfAnotherFormWritesItsRows)
{
    seed("aa_storearea", "storeareaid", "A区");
    RowSet rows;
    ASSERT_TRUE(OpenQuery(rows, queryRequest(0, 0, 5, 1, QString())));
    FormRequest r;
    r.formClass = "TForm_AA_BasicInfo_Edit";
    r.args = {{"ListCaption", "仓位列表"},
              {"ItemCaption", "仓位"},
              {"TableName", "aa_storearea"},
              {"NameField", "name"},
              {"KeyField", "storeareaid"},
              {"EditMode", 1},
              {"listRows", QVariant::fromValue<QObject *>(&rows)}};
    std::unique_ptr<QWidget> w(FormRegistry::find({}, r.formClass)(r, nullptr));
    auto *editor = qobject_cast<QDialog *>(w.get());
    ASSERT_NE(editor, nullptr);
    h.drivers.push_back([](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), "仓位");
        EXPECT_EQ(text(d, "name"), "A区");
        type(d, "name", "B区");
        press(d, "saveNew"); // a new row, whatever the mode
        EXPECT_EQ(text(d, "name"), "");
        type(d, "name", "C区");
        press(d, "saveExit"); // new-record mode: a further new row
        return d->result();
    });
    RunDialog(editor);
    EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
    ASSERT_EQ(rows.rowCount(), 3);
    EXPECT_EQ(rows.value(0, u"name").toString(), "A区");
    EXPECT_EQ(rows.value(2, u"name").toString(), "C区");
    EXPECT_EQ(rows.value(2, u"storeareaid").toLongLong(),
              count("select storeareaid from aa_storearea where name='C区'"));
    EXPECT_EQ(count("select count(*) from aa_storearea"), 3);
}

VENDREL_LIVE_BACKENDS(LookupWindow);
