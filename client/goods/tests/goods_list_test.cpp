// SPDX-License-Identifier: GPL-3.0-or-later
// The goods catalogue against a real server on both backends: its search modes, the
// deletion of marked goods with the server's refusals naming the use, and its rights.
#include "client/common/clientcontext.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/categorytree.h"
#include "client/frames/pagedlist.h"
#include "client/frames/tests/frametest.h"
#include "client/main/sessionsettings.h"
#include "client/service/steps/tests/printfolder.h"
#include "goodstest.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

using namespace vendrel;
using namespace vendrel::client;
using vendrel::client::frames::PagedList;
using vendrel::client::testing::Headless;
using vendrel::client::testing::LiveServerTest;

namespace {

class GoodsList : public goodstest::GoodsFormTest {
protected:
    static std::unique_ptr<PagedList> open() { return frametest::open<PagedList>("TForm_AA_GoodsItem"); }
    static void trigger(QWidget *form, const QString &command) { frametest::trigger(form, command); }
    static void search(PagedList &l, int mode, const QString &text)
    {
        l.findChild<QComboBox *>("ComboBox1")->setCurrentIndex(mode);
        l.findChild<QLineEdit *>("Edit1")->setText(text);
        trigger(&l, "search");
    }
    static QStringList codes(PagedList &l)
    {
        QStringList out;
        for (int r = 0; r < l.rows().rowCount(); ++r)
            out << l.rows().value(r, u"tablecode").toString();
        out.sort();
        return out;
    }
};

TEST_P(GoodsList, SearchModesFindTheirColumnsAndTheNamesOfTheLookups)
{
    const qint64 brand = server->insert("insert into aa_brand (name, namecode) values ('海尔', 'HE')", {}, "brandid");
    const qint64 store = server->insert("insert into aa_store (name, namecode, typeflag) values ('东仓', 'DC', 0)", {},
                                        "storeid");
    goods("G1", "O'Neil 冰箱", {{"providerno", "P-77"}, {"goodsmodal", "BCD-200"}, {"brandid", brand}});
    goods("G2", "洗衣机", {{"producingarea", "青岛"}, {"barcode", "6901"}, {"storeid", store}, {"namecode", "XYJ"},
                          {"goodsmodal", "滚筒 XQG80"}});
    goods("G3", "空调", {{"userdef3", "挂机"}, {"remark", "样机"}, {"useflag", 1}});
    auto list = open();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->listCondition(), " a.goodsid>0");
    EXPECT_EQ(codes(*list), (QStringList{"G1", "G2", "G3"}));

    struct Case {
        int mode;
        QString text;
        QStringList found;
    };
    const QVector<Case> cases = {
        {0, "G2", {"G2"}},
        {1, "P-7", {"G1"}},
        {2, "O'Neil", {"G1"}}, // the quote is doubled, the text found in the name
        {3, "青岛", {"G2"}},
        {4, "BCD", {"G1"}},
        {6, "HE", {"G1"}},   // the brand's pinyin initials
        {8, "东仓", {"G2"}}, // the default store's name
        {9, "690", {"G2"}},
        {10, "样机", {"G3"}},
        {12, "挂机", {"G3"}}, // 模糊查询 reaches the user-defined columns
        {12, "海尔", {"G1"}}, // ... and the brand's name
        {12, "6901", {"G2"}},
        {11, "XYJGT XQG", {"G2"}}, // the name's initials, then the model's as the server computes them
        {11, "YJG", {"G2"}},
        {5, "", {"G1", "G2", "G3"}}, // an empty text lists everything in any mode
    };
    for (const Case &c : cases) {
        search(*list, c.mode, c.text);
        EXPECT_EQ(codes(*list), c.found) << c.mode << " " << c.text.toStdString();
    }
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('\n').toStdString();

    search(*list, 2, "O'Neil");
    EXPECT_EQ(list->listCondition(), " (a.name like '%O''Neil%' escape '\\' or a.namecode like '%O''Neil%' escape '\\' "
                                     "or a.fullname like '%O''Neil%' escape '\\')");
    search(*list, 12, "x");
    QString fuzzy =
        " (a.tablecode like '%x%' escape '\\' or  (a.name like '%x%' escape '\\' or a.fullname like '%x%' escape '\\' "
        "or a.namecode like "
        "'%x%' escape '\\') or a.producingarea like '%x%' escape '\\' or a.goodsmodal like '%x%' escape '\\'  or";
    for (const QString t : {"e", "d", "h", "g"})
        fuzzy += " (" + t + ".name like '%x%' escape '\\' or " + t + ".namecode like '%x%' escape '\\') or";
    fuzzy +=
        " a.barcode like '%x%' escape '\\' or a.userdef1 like '%x%' escape '\\'  or a.userdef2 like '%x%' escape '\\'  "
        "or a.userdef3 like '%x%' escape '\\'  or "
        "a.userdef4 like '%x%' escape '\\'  or a.userdef5 like '%x%' escape '\\'  or a.remark like '%x%' escape '\\')";
    EXPECT_EQ(list->listCondition(), fuzzy);
    search(*list, 2, "O'Neil");
    search(*list, 13, "x"); // 显示全部 with a text changes nothing
    EXPECT_EQ(codes(*list), QStringList{"G1"});
    search(*list, 11, "BCD"); // name initials and model: the server knows the function
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('\n').toStdString();
}

TEST_P(GoodsList, DeletingMarkedGoodsRemovesTheFreeOnesAndNamesTheUseOfTheOthers)
{
    const qint64 used = goods("M1", "型号机");
    goods("F1", "配件甲");
    goods("F2", "配件乙");
    server->exec("insert into aa_repairmodal (name, goodsid) values ('BCD-1', ?)", {used});
    auto list = open();
    ASSERT_TRUE(list);
    for (int r = 0; r < list->rows().rowCount(); ++r)
        if (list->rows().value(r, u"tablecode").toString() != "F2")
            list->setMark(r, true);
    h.answers.push_back(QMessageBox::Yes);
    bool reported = false;
    h.drivers.push_back([&](QDialog *d) {
        reported = true;
        EXPECT_EQ(d->findChild<QPlainTextEdit *>("Memo1")->toPlainText(), "F1");
        EXPECT_EQ(d->findChild<QPlainTextEdit *>("Memo2")->toPlainText(), "(M1)产品【M1】已被机器型号使用，不能删除！");
        return int(QDialog::Rejected);
    });
    trigger(list.get(), "delete");
    ASSERT_FALSE(h.shown.isEmpty());
    EXPECT_EQ(h.shown[0].text, "您当前选中2条记录，是否确定删除？");
    EXPECT_TRUE(reported);
    EXPECT_EQ(codes(*list), (QStringList{"F2", "M1"}));
    EXPECT_EQ(server->scalar("select count(*) from aa_goods").toInt(), 2);
}

// 更新产品类别: the class picked in the tree goes to every ticked goods, in one call by
// their keys; the rows done are unticked and the list reloaded under the success message.
// A refused batch is sent again row by row, so that the report names the rows.
TEST_P(GoodsList, TheTickedGoodsTakeTheClassPickedInTheTree)
{
    server->exec("insert into aa_goodstype (name, namecode, tablecode, levelcode, parentid) values ('冰箱', 'BX', 'L1', '001', -1)");
    const qint64 fridges = server->scalar("select goodstypeid from aa_goodstype where name='冰箱'").toLongLong();
    const qint64 g1 = goods("G1", "冰箱甲"), g2 = goods("G2", "冰箱乙"), g3 = goods("G3", "空调");
    auto list = open();
    ASSERT_TRUE(list);
    trigger(list.get(), "updateClass");
    EXPECT_EQ(h.last(), "请先选择您要更新的记录！");
    EXPECT_TRUE(h.dialogsRun.isEmpty());
    // Ticks every goods but G3, then answers the tree form with the class picked.
    auto tickAndPick = [&](const char *className) {
        for (int r = 0; r < list->rows().rowCount(); ++r)
            if (list->rows().value(r, u"tablecode").toString() != "G3")
                list->setMark(r, true);
        h.clear();
        h.drivers.push_back([className](QDialog *d) {
            auto *tree = qobject_cast<frames::CategoryTreeForm *>(d);
            EXPECT_NE(tree, nullptr);
            if (!tree)
                return int(QDialog::Rejected);
            EXPECT_TRUE(d->findChild<QToolButton *>("SpeedButton1")->isVisibleTo(d)) << "开始更新 is shown";
            const auto items = tree->tree()->findItems(className, Qt::MatchExactly | Qt::MatchRecursive);
            if (!items.isEmpty())
                tree->tree()->setCurrentItem(items.first());
            trigger(d, "startUpdate");
            return int(QDialog::Accepted);
        });
    };
    tickAndPick("冰箱");
    {
        vendrel::client::testing::ScriptedCalls calls(*clientContext().server);
        trigger(list.get(), "updateClass");
        ASSERT_EQ(calls.count(AA_Update1), 1);
        QStringList keys = calls.lastRequest(AA_Update1).value(10).split(',');
        keys.sort();
        EXPECT_EQ(keys, (QStringList{QString::number(g1), QString::number(g2)}));
        EXPECT_EQ(calls.lastRequest(AA_Update1).value(2), "") << "no own-row condition in a batch";
    }
    EXPECT_EQ(h.last(), "产品类别更新成功！");
    for (const qint64 g : {g1, g2})
        EXPECT_EQ(server->scalar("select goodstypeid from aa_goods where goodsid=?", {g}).toLongLong(), fridges);
    EXPECT_TRUE(server->scalar("select goodstypeid from aa_goods where goodsid=?", {g3}).isNull());
    EXPECT_EQ(list->markedCount(), 0);

    // The batch refused: each ticked row goes alone.
    server->exec("insert into aa_goodstype (name, namecode, tablecode, levelcode, parentid) values ('空调', 'KT', 'L2', '002', -1)");
    const qint64 coolers = server->scalar("select goodstypeid from aa_goodstype where name='空调'").toLongLong();
    tickAndPick("空调");
    {
        vendrel::client::testing::ScriptedCalls calls(*clientContext().server);
        calls.refuse(AA_Update1, "保存失败！", 1);
        trigger(list.get(), "updateClass");
        EXPECT_EQ(calls.count(AA_Update1), 3) << "the batch, then each of the two rows";
    }
    EXPECT_EQ(h.last(), "产品类别更新成功！");
    for (const qint64 g : {g1, g2})
        EXPECT_EQ(server->scalar("select goodstypeid from aa_goods where goodsid=?", {g}).toLongLong(), coolers);
}

// 更新产品品牌 and 更新产品属性 through the catalogues area's real value dialog: the id of
// the entry chosen there (a brand's own key, an attribute's number) is written into the
// ticked goods only.
TEST_P(GoodsList, TheTickedGoodsTakeTheBrandOrAttributeChosenInTheRealValueDialog)
{
    for (const char *name : {"海尔", "美的", "TCL"})
        server->insert("insert into aa_brand (name, namecode) values (?, 'X')", {QString::fromUtf8(name)}, "brandid");
    const qint64 gree = server->insert("insert into aa_brand (name, namecode) values ('格力', 'GL')", {}, "brandid");
    const qint64 g1 = goods("G1", "冰箱甲"), g2 = goods("G2", "冰箱乙"), g3 = goods("G3", "空调");
    ASSERT_NE(gree, g1);
    auto list = open();
    ASSERT_TRUE(list);
    const struct {
        const char *command, *entry, *column;
        qint64 id;
    } cases[] = {{"updateBrand", "格力", "brandid", gree}, {"updateAttribute", "整机", "goodsflag", 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        for (int r = 0; r < list->rows().rowCount(); ++r)
            if (list->rows().value(r, u"tablecode").toString() != "G3")
                list->setMark(r, true);
        h.clear();
        const QString entry = QString::fromUtf8(c.entry);
        h.drivers.push_back([entry](QDialog *d) {
            d->show();
            EXPECT_EQ(d->objectName(), "TForm_AA_UpdateFlag2");
            auto *box = d->findChild<QComboBox *>("BoxGoodsFlag");
            EXPECT_TRUE(box && box->findText(entry) >= 0) << entry.toStdString();
            if (box)
                box->setCurrentIndex(box->findText(entry));
            d->findChild<QPushButton *>("BitBtn2")->click();
            return int(QDialog::Accepted);
        });
        trigger(list.get(), c.command);
        EXPECT_TRUE(h.drivers.empty()) << "the real dialog was opened";
        const QString sql =
            QStringLiteral("select %1 from aa_goods where goodsid=?").arg(QString::fromLatin1(c.column));
        for (const qint64 g : {g1, g2})
            EXPECT_EQ(server->scalar(sql, {g}).toLongLong(), c.id) << h.texts().join('|').toStdString();
        EXPECT_NE(server->scalar(sql, {g3}).toLongLong(), c.id) << "an unticked goods keeps its own";
    }
}

// 更新产品标志 through the real flag dialog: the flags chosen go to the ticked goods only,
// and the goods done are unticked, so that a further run of the same dialog (showprompt:
// continue) changes no goods the first one did.
TEST_P(GoodsList, TheFlagDialogChangesTheTickedGoodsAndUnticksThoseDone)
{
    const qint64 g1 = goods("G1", "冰箱甲"), g2 = goods("G2", "冰箱乙"), g3 = goods("G3", "空调");
    auto list = open();
    ASSERT_TRUE(list);
    for (int r = 0; r < list->rows().rowCount(); ++r)
        if (list->rows().value(r, u"tablecode").toString() != "G3")
            list->setMark(r, true);
    const SessionSettings settings = sessionSettings();
    const std::shared_ptr<void> restore(nullptr, [settings](void *) { sessionSettings() = settings; });
    sessionSettings().showprompt = true;
    h.clear();
    int markedAfterFirst = -1;
    h.drivers.push_back([&](QDialog *d) {
        d->show();
        EXPECT_EQ(d->objectName(), "TForm_AA_UpdateFlag");
        auto *view = d->findChild<QTableView *>();
        EXPECT_NE(view, nullptr);
        if (!view)
            return int(QDialog::Rejected);
        const auto click = [view](int row, int column) { emit view->pressed(view->model()->index(row, column)); };
        click(0, 0);                           // 需拉货标志: 需更新
        click(0, 2);                           // set
        h.answers.push_back(QMessageBox::Yes); // continue
        d->findChild<QPushButton *>("BitBtn4")->click();
        markedAfterFirst = list->markedCount();
        click(0, 0); // 需拉货标志 no more
        click(1, 0); // 需送货标志: 需更新
        click(1, 2); // set
        h.answers.push_back(QMessageBox::No);
        d->findChild<QPushButton *>("BitBtn4")->click();
        return int(QDialog::Accepted);
    });
    trigger(list.get(), "updateFlags");
    EXPECT_TRUE(h.drivers.empty()) << "the real dialog was opened";
    EXPECT_EQ(markedAfterFirst, 0) << "the goods done are unticked";
    for (const qint64 g : {g1, g2})
        EXPECT_EQ(server->scalar("select pull * 10 + deliver from aa_goods where goodsid=?", {g}).toInt(), 10)
            << h.texts().join('|').toStdString();
    EXPECT_EQ(server->scalar("select pull * 10 + deliver from aa_goods where goodsid=?", {g3}).toInt(), 0);
}

TEST_P(GoodsList, RightsOfTheGoodsCommandsAndExport)
{
    goods("G1", "冰箱");
    struct Case {
        QStringList codes;
        bool add, edit, remove, copy, exportRows;
    };
    const QVector<Case> cases = {
        {{"2200202", "2200209"}, false, false, false, false, true},
        {{"2200202", "2200206"}, false, false, false, false, false}, // labels are not export
        {{"2200202", "2200203", "2200204", "2200205"}, true, true, true, true, false},
    };
    for (const Case &c : cases) {
        loginOperator(c.codes);
        auto list = open();
        ASSERT_TRUE(list);
        const QString who = c.codes.join(',');
        EXPECT_EQ(list->findChild<QAction *>("add")->isEnabled(), c.add) << who.toStdString();
        EXPECT_EQ(list->findChild<QAction *>("edit")->isEnabled(), c.edit) << who.toStdString();
        EXPECT_EQ(list->findChild<QAction *>("delete")->isEnabled(), c.remove) << who.toStdString();
        EXPECT_EQ(list->findChild<QAction *>("export")->isEnabled(), c.exportRows) << who.toStdString();
        h.clear();
        trigger(list.get(), "copyGoods");
        EXPECT_EQ(h.last() == kNoRightText, !c.copy) << who.toStdString();
    }
}

// 打印当前标签 prints the current goods and 打印当前全部标签 the list's condition on
// the delivered label layout, from the server's data: both reach a laid-out page
// with nothing shown to the operator.
TEST_P(GoodsList, TheLabelsPrintTheCurrentGoodsOrTheWholeListOnTheirLayout)
{
    const qint64 g1 = goods("G1", "冰箱", {{"goodsmodal", "BCD-200"}, {"barcode", "6901"}});
    goods("G2", "洗衣机");
    loginOperator({"2200202", "2200206"});
    auto list = open();
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->rows().locate(u"goodsid", g1));
    for (const char *command : {"printLabel", "printAllLabels"}) {
        SCOPED_TRACE(command);
        steptest::PrintFolder printer(session.get(), 7, 801);
        h.clear();
        trigger(list.get(), QString::fromLatin1(command));
        EXPECT_GT(QFileInfo(printer.pdf()).size(), 0) << h.texts().join('|').toStdString();
        EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
        const QString expected = QStringLiteral("0:0:") + (QLatin1String(command) == QLatin1String("printLabel")
                                                               ? QStringLiteral(" a.goodsid=%1").arg(g1)
                                                               : list->listCondition());
        EXPECT_EQ(printer.requests(), QStringList{expected});
        if (!printer.canReadText())
            continue;
        // One label a goods, on the label layout.
        const QString text = printer.text();
        EXPECT_TRUE(text.contains(QStringLiteral("编号：G1"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("型号：BCD-200"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("售价：￥0.00"))) << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("编号：G2")), QLatin1String(command) == QLatin1String("printAllLabels"))
            << text.toStdString();
    }
}

// The two whole-set tasks of the list ask first, then run on the server under the wait
// cursor, which comes back when the answer is in.
TEST_P(GoodsList, TheInitialisationsAskThenRunOnTheServerUnderTheWaitCursor)
{
    goods("G1", "冰箱");
    auto list = open();
    ASSERT_TRUE(list);
    vendrel::client::testing::ScriptedCalls calls(*clientContext().server);
    struct Case {
        const char *command;
        qint64 kind;
        const char *done;
    };
    for (const Case &c : {Case{"initStores", 2, "初始化成功！"}, Case{"initModels", 4, "添加成功！"}}) {
        SCOPED_TRACE(c.command);
        const int before = calls.count(AA_InitData);
        h.clear();
        h.answers.push_back(QMessageBox::No);
        trigger(list.get(), c.command);
        EXPECT_EQ(calls.count(AA_InitData), before) << "answering No sends nothing";
        trigger(list.get(), c.command);
        ASSERT_EQ(calls.count(AA_InitData), before + 1);
        const vendrel::client::testing::ScriptedCalls::Call call = calls.callsOf(AA_InitData).last();
        EXPECT_EQ(call.args.value(0).toLongLong(), c.kind);
        EXPECT_TRUE(call.busy) << "the call runs under the wait cursor";
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "and the cursor comes back";
        EXPECT_EQ(h.last(), QString::fromUtf8(c.done));
    }
}

// An initialisation whose answer never came (no answer, or done and the answer lost) is
// told as such, not as 初始化失败！; one the server had closed the connection before
// never ran and keeps its failure text.
TEST_P(GoodsList, AnInitialisationWhoseAnswerNeverCameIsToldAsSuch)
{
    goods("G1", "冰箱");
    auto list = open();
    ASSERT_TRUE(list);
    using vendrel::client::testing::ScriptedCalls;
    for (const auto &l : ScriptedCalls::kLosses) {
        SCOPED_TRACE(l.what);
        ScriptedCalls calls(*clientContext().server);
        calls.breakOn(AA_InitData, 1, l.loss);
        h.clear();
        trigger(list.get(), "initStores");
        EXPECT_EQ(calls.count(AA_InitData), 1);
        EXPECT_EQ(h.last(), l.lost ? lostAnswerText() : QStringLiteral("初始化失败！"));
    }
}

// The grid's menu in the order the operator knows it; 在线帮助 searches the knowledge
// base for the list's caption, also on an empty list.
TEST_P(GoodsList, MenuOrderAndOnlineHelp)
{
    auto list = open();
    ASSERT_TRUE(list);
    QStringList captions;
    for (const QAction *a : list->popup()->actions())
        if (!a->isSeparator())
            captions << a->text();
    EXPECT_EQ(captions, (QStringList{"新增", "修改", "删除", "复制产品", "浏览图片", "初始化分仓库",
                                     "将产品属性为整机的规格型号添加到机器型号中", "打印当前标签", "打印当前全部标签",
                                     "全部选中", "全部取消", "批量调价", "更新产品属性", "更新产品类别", "更新产品品牌",
                                     "更新产品标志", "导出Excel", "在线帮助", "刷新"}));
    QStringList searched;
    const auto saved = sharedWindows().knowledgeRetrieval;
    sharedWindows().knowledgeRetrieval = [&searched](const QString &text) { searched << text; };
    trigger(list.get(), "help");
    sharedWindows().knowledgeRetrieval = saved;
    EXPECT_EQ(searched, QStringList{"产品目录"});
}

} // namespace

VENDREL_LIVE_BACKENDS(GoodsList);

TEST_P(GoodsList, TheClassTreeWithItsTabStandsBesideTheGridUnderTheSearchBar)
{
    // The tree's page control had lost its pages to the splitter and stayed at the
    // window's corner, its tab "类别" drawn over the search mode box.
    auto list = open();
    ASSERT_TRUE(list);
    list->resize(1000, 560);
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    auto *pages = list->findChild<QTabWidget *>("PageControl1");
    auto *top = list->findChild<QWidget *>("Panel1");
    ASSERT_TRUE(pages && top);
    EXPECT_TRUE(qobject_cast<QSplitter *>(pages->parentWidget()));
    EXPECT_EQ(pages->tabText(0), "类别");
    EXPECT_TRUE(pages->isAncestorOf(list->findChild<QTreeWidget *>("TreeView1")));
    const QRect tab(pages->tabBar()->mapTo(list.get(), QPoint(0, 0)), pages->tabBar()->size());
    EXPECT_GE(tab.top(), top->geometry().bottom()) << "the tab overlaps the search bar";
}
