// SPDX-License-Identifier: GPL-3.0-or-later
// The paged list through a real server: pages and status panels, search modes, the
// class tree by levelcode prefix, the remembered search mode, marks and a batch delete
// with refusals, refresh that relocates, and the editor that saves a record with its
// detail rows and a drawn code in one call.
#include "client/common/datagrid.h"
#include "client/common/gridexport.h"
#include "client/common/gridsort.h"
#include "client/common/messages.h"
#include "client/common/rowset.h"
#include "client/common/statuspanels.h"
#include "client/common/xlsxreader.h"
#include "client/frames/detailgrid.h"
#include "client/frames/otheroperations.h"
#include "client/frames/pagedlist.h"
#include "client/frames/samples/samples.h"
#include "client/testing/batchresult.h"
#include "frametest.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <utility>

using namespace vendrel;
using namespace frametest;
using vendrel::client::testing::BatchResult;
using vendrel::client::testing::LiveServer;
using vendrel::client::testing::readBatchResult;

namespace {

class PagedListFrame : public LiveServerTest {
protected:
    void SetUp() override
    {
        LiveServerTest::SetUp();
        if (!server)
            return;
        server->exec("update xt_accountset set pagecount=5");
        // The walk-in customer (companyid 1, in every account set) is never listed.
    }
    qint64 customerClass(const QString &name, const QString &levelcode, qint64 parent = -1)
    {
        return server->insert("insert into aa_customertype (name, tablecode, levelcode, parentid) values (?, ?, ?, ?)",
                              {name, levelcode, levelcode, parent}, "customertypeid");
    }
    void customers(int n, qint64 cls = 0, const QString &prefix = "C")
    {
        for (int i = 0; i < n; ++i)
            server->exec(
                "insert into aa_company (tablecode, name, customer, customertypeid, phone) values (?, ?, 1, ?, ?)",
                {QString("%1%2").arg(prefix).arg(i, 3, 10, QChar('0')), QString("%1客户%2").arg(prefix).arg(i),
                 cls ? QVariant(cls) : QVariant(), QString("1380000%1").arg(i, 4, 10, QChar('0'))});
    }
    static QString panel(PagedList &l, int i) { return l.findChild<StatusPanels *>("StatusBar1")->panelText(i); }
    static QStringList codes(PagedList &l)
    {
        QStringList out;
        for (int r = 0; r < l.rows().rowCount(); ++r)
            out << l.rows().value(r, u"tablecode").toString();
        return out;
    }
    // The bill codes of the rows a list shows, in order.
    static QStringList billCodes(PagedList &l)
    {
        QStringList out;
        for (int r = 0; r < l.rows().rowCount(); ++r)
            out << l.rows().value(r, u"billcode").toString();
        return out;
    }
    static void searchFor(PagedList &l, int mode, const QString &text)
    {
        l.findChild<QComboBox *>("ComboBox1")->setCurrentIndex(mode);
        l.findChild<QLineEdit *>("Edit1")->setText(text);
        trigger(&l, "search");
    }
    Headless h;
};

} // namespace

TEST_P(PagedListFrame, PagesThroughTheListWithItsPanels)
{
    customers(12);
    auto list = open<PagedList>("TSample_Customers");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->rows().rowCount(), 5);
    EXPECT_EQ(panel(*list, 0), "总记录：12");
    EXPECT_EQ(panel(*list, 1), "总页数：3");
    EXPECT_EQ(panel(*list, 2), "当前页：1");
    EXPECT_FALSE(enabled(list.get(), "prior"));
    trigger(list.get(), "last");
    EXPECT_EQ(codes(*list), (QStringList{"C010", "C011"}));
    EXPECT_EQ(panel(*list, 2), "当前页：3");
    EXPECT_FALSE(enabled(list.get(), "next"));
    trigger(list.get(), "prior");
    EXPECT_EQ(codes(*list).first(), "C005");
    trigger(list.get(), "all");
    EXPECT_EQ(list->rows().rowCount(), 12);
    for (const char *b : {"first", "prior", "next", "last", "all"})
        EXPECT_FALSE(enabled(list.get(), b)) << b;
    EXPECT_EQ(panel(*list, 1), "总页数：1");
}

// 导出Excel takes the rows the list holds. While it holds one page of several, the export
// shows its progress and then tells the clerk that it took that page only and how to
// take them all; after 全部 it takes every row and says nothing more.
TEST_P(PagedListFrame, AnExportOfOnePageSaysItTookThatPageOnly)
{
    customers(12);
    auto list = open<PagedList>("TSample_Customers");
    ASSERT_TRUE(list);
    struct Step {
        const char *button; // pressed before the export; none for the first page
        int rows;           // exported
        QString told;       // after the export
    } const steps[] = {
        {nullptr, 5, QStringLiteral("已导出当前页的5条记录，列表共3页；要导出全部记录，请先点“全部”再导出。")},
        {"last", 2, QStringLiteral("已导出当前页的2条记录，列表共3页；要导出全部记录，请先点“全部”再导出。")},
        {"all", 12, QString()},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.button ? s.button : "first page");
        if (s.button)
            trigger(list.get(), s.button);
        h.clear();
        h.progress.clear();
        h.opened.clear();
        trigger(list.get(), cmd::exportRows);
        ASSERT_EQ(h.opened.size(), 1);
        ASSERT_EQ(h.progress.size(), 1);
        EXPECT_EQ(h.progress[0].maximum, s.rows);
        EXPECT_EQ(h.progress[0].steps, s.rows);
        EXPECT_TRUE(h.progress[0].finished);
        EXPECT_EQ(h.texts(), s.told.isEmpty() ? QStringList() : QStringList{s.told});
        const auto book = client::readXlsx(h.opened[0].toLocalFile());
        ASSERT_TRUE(book);
        EXPECT_EQ(book->sheets[0].rowCount(), s.rows + 1);
    }
}

// A list read again (its 刷新) or gone while its export runs, by an event its progress
// window let run: the export stops, no file is opened or left, and the clerk is told so,
// over the list while it is there.
TEST_P(PagedListFrame, AListRefreshedOrClosedWhileItsExportRunsStopsItAndSaysSo)
{
    class ChangingProgress : public ProgressSink {
    public:
        explicit ChangingProgress(std::function<void()> change) : m_change(std::move(change)) {}
        void step(int) override
        {
            if (m_change)
                std::exchange(m_change, {})();
        }
        void setCaption(const QString &) override {}

    private:
        std::function<void()> m_change;
    };
    customers(12);
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed" : "refreshed");
        QPointer<PagedList> list = open<PagedList>("TSample_Customers").release();
        ASSERT_TRUE(list);
        h.clear();
        const ProgressFactory old = setProgressFactory([&](QWidget *, int, const QString &) {
            return std::unique_ptr<ProgressSink>(new ChangingProgress([&] {
                if (closed)
                    delete list.data();
                else
                    trigger(list, "refresh");
            }));
        });
        trigger(list.data(), cmd::exportRows);
        setProgressFactory(old);
        EXPECT_EQ(bool(list), !closed);
        EXPECT_TRUE(h.opened.isEmpty());
        EXPECT_TRUE(QDir(exportFolder()).isEmpty()) << exportFolder().toStdString();
        EXPECT_EQ(h.texts(), QStringList{QStringLiteral("列表已关闭或刷新，导出已停止，没有保存文件。")});
        delete list.data();
    }
}

// A page that could not be read (the server went away meanwhile) leaves the list on the
// page it was on: once the connection is back, the same button reads the page it
// asked for, and 上一页 the page before the one shown last.
TEST_P(PagedListFrame, APageThatFailedToComeIsAskedForAgainByTheSameButton)
{
    customers(12);
    auto list = open<PagedList>("TSample_Customers");
    ASSERT_TRUE(list);
    const auto failOnce = [&](const char *button) {
        server->stop();
        trigger(list.get(), button);
        EXPECT_EQ(list->rows().rowCount(), 0) << button;
        server->restart();
        server->pointAt(*session);
        QString why;
        ASSERT_TRUE(server->login(*session, LiveServer::kAdministrator, LiveServer::kAdminPassword, &why))
            << why.toStdString();
    };
    failOnce("next");
    ASSERT_TRUE(enabled(list.get(), "next"));
    trigger(list.get(), "next");
    EXPECT_EQ(codes(*list), (QStringList{"C005", "C006", "C007", "C008", "C009"}));
    EXPECT_EQ(panel(*list, 2), "当前页：2");
    failOnce("last");
    ASSERT_TRUE(enabled(list.get(), "prior"));
    trigger(list.get(), "prior");
    EXPECT_EQ(codes(*list), (QStringList{"C000", "C001", "C002", "C003", "C004"}));
    EXPECT_EQ(panel(*list, 2), "当前页：1");
    failOnce("last");
    trigger(list.get(), "last");
    EXPECT_EQ(codes(*list), (QStringList{"C010", "C011"}));
    EXPECT_EQ(panel(*list, 2), "当前页：3");
}

TEST_P(PagedListFrame, NextAndPriorFollowTheServersOrderWhateverTheGridsSortAndCountsFollowWrites)
{
    customers(12);
    auto list = open<PagedList>("TSample_Customers");
    ASSERT_TRUE(list);
    // The user sorts the page by code, newest first: the next page still follows the
    // last row of the list's own order.
    auto *grid = list->findChild<DataGrid *>("DBGridEh1");
    for (int click = 0; click < 2; ++click)
        emit grid->titleClicked(1);
    trigger(list.get(), "next");
    EXPECT_EQ(codes(*list), (QStringList{"C005", "C006", "C007", "C008", "C009"}));
    for (int click = 0; click < 2; ++click)
        emit grid->titleClicked(2);
    trigger(list.get(), "prior");
    EXPECT_EQ(codes(*list), (QStringList{"C000", "C001", "C002", "C003", "C004"}));
    EXPECT_EQ(panel(*list, 2), "当前页：1");
    trigger(list.get(), "last");
    trigger(list.get(), "prior");
    EXPECT_EQ(codes(*list), (QStringList{"C005", "C006", "C007", "C008", "C009"}));
    EXPECT_EQ(panel(*list, 2), "当前页：2");

    // A customer added elsewhere is counted at the next refresh.
    server->exec("insert into aa_company (tablecode, name, customer) values ('D000', '新客户', 1)");
    trigger(list.get(), "refresh");
    EXPECT_EQ(panel(*list, 0), "总记录：13");
    EXPECT_EQ(panel(*list, 1), "总页数：3");
}

// A list paged by its key where many rows share the first sort value (the bills of one
// day): 下一页 to the end, 上一页 back, 尾页 and 上一页 from it each show the rows of
// the list's order, every bill once, none skipped at a page's end within one day.
TEST_P(PagedListFrame, PagesByKeyShowEveryRowOnceWhereRowsShareTheirDate)
{
    const char *days[] = {"2013-11-20 09:00:00", "2013-11-19 09:00:00", "2013-11-20 09:00:00", "2013-11-21 09:00:00"};
    for (int i = 0; i < 13; ++i)
        server->exec("insert into ac_cash (billcode, billdate, billstate, companyid) values (?, ?, 0, 1)",
                     {QString("S%1").arg(i, 2, 10, QChar('0')), QString::fromLatin1(days[i % 4])});
    // The list's order: the newest day first, on one day the later bill first.
    QStringList all;
    for (const char *day : {"2013-11-21 09:00:00", "2013-11-20 09:00:00", "2013-11-19 09:00:00"})
        for (int i = 12; i >= 0; --i)
            if (qstrcmp(days[i % 4], day) == 0)
                all << QString("S%1").arg(i, 2, 10, QChar('0'));
    ASSERT_EQ(all.size(), 13);
    auto list = open<PagedList>("TSample_DatedCash");
    ASSERT_TRUE(list);
    ScriptedCalls calls(*session);
    EXPECT_EQ(billCodes(*list), all.mid(0, 5));
    trigger(list.get(), "next");
    EXPECT_EQ(billCodes(*list), all.mid(5, 5));
    EXPECT_EQ(calls.lastRequest(AA_Query).value(8), "1") << "the page after a row, by its key";
    trigger(list.get(), "next");
    EXPECT_EQ(billCodes(*list), all.mid(10));
    EXPECT_EQ(panel(*list, 2), "当前页：3");
    trigger(list.get(), "prior");
    EXPECT_EQ(billCodes(*list), all.mid(5, 5));
    EXPECT_EQ(calls.lastRequest(AA_Query).value(8), "2") << "the page before a row, by its key";
    trigger(list.get(), "prior");
    EXPECT_EQ(billCodes(*list), all.mid(0, 5));
    EXPECT_EQ(panel(*list, 2), "当前页：1");
    trigger(list.get(), "last");
    EXPECT_EQ(billCodes(*list), all.mid(10));
    EXPECT_EQ(calls.lastRequest(AA_Query).value(8), "3") << "the last page from the end";
    trigger(list.get(), "prior");
    EXPECT_EQ(billCodes(*list), all.mid(5, 5));
    EXPECT_EQ(panel(*list, 2), "当前页：2");
}

TEST_P(PagedListFrame, SearchModesBuildTheirConditionsOverTheQuotedText)
{
    customers(3);
    server->exec("insert into aa_company (tablecode, name, customer, totalintegral) values ('X1', 'O''Neil', 1, 150)");
    auto list = open<PagedList>("TSample_Customers");
    ASSERT_TRUE(list);
    ScriptedCalls calls(*session);
    struct Case {
        int mode;
        QString text;
        QString condition; // sent, empty: nothing sent
        QStringList codes;
    } cases[] = {
        {1,
         "O'Neil",
         " (a.name like '%O''Neil%' escape '\\' or a.namecode like '%O''Neil%' escape '\\') and a.customer=1 and "
         "a.companyid>1",
         {"X1"}},
        {0,
         "C00",
         " a.tablecode like '%C00%' escape '\\' and a.customer=1 and a.companyid>1",
         {"C000", "C001", "C002"}},
        {3, "100", " a.totalintegral>=100 and a.customer=1 and a.companyid>1", {"X1"}},
        // Typed with a Chinese input method: the number read is sent, not the typed text.
        {3, "１００", " a.totalintegral>=100 and a.customer=1 and a.companyid>1", {"X1"}},
        {3, "100分", "", {}},
        {2, "", " 1=1 and a.customer=1 and a.companyid>1", {"C000", "C001", "C002", "X1"}},
        {3, "abc", "", {}},
        {4, "abc", "", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        calls.clear();
        h.clear();
        const QStringList before = codes(*list);
        searchFor(*list, c.mode, c.text);
        if (c.condition.isEmpty()) {
            EXPECT_EQ(calls.count(AA_Query), 0);
            EXPECT_EQ(codes(*list), before);
            continue;
        }
        // A first page that came short brings its counts: no second call for them.
        ASSERT_EQ(calls.count(AA_Query), 1) << "the page alone";
        EXPECT_EQ(calls.lastRequest(AA_Query).value(4), c.condition);
        EXPECT_EQ(calls.lastRequest(AA_Query).value(7), "1");
        EXPECT_EQ(codes(*list), c.codes);
        EXPECT_EQ(panel(*list, 0), QStringLiteral("总记录：%1").arg(c.codes.size()));
    }
    // The number mode with a text that is no number said so.
    searchFor(*list, 3, "abc");
    EXPECT_EQ(h.last(), "积分余额应为数字，请重新输入！");
}

TEST_P(PagedListFrame, ASearchFindsTheRowsContainingTheTextTypedWithoutItsBlanks)
{
    const struct {
        const char *code, *name;
    } rows[] = {
        {"K50%", "格力·空调"}, {"K500", "美的（北京）"}, {"K_1", "KFR-35GW/BP"}, {"KA1", "海尔"}, {"K\\1", "50%"}};
    for (const auto &r : rows)
        server->exec("insert into aa_company (tablecode, name, customer) values (?, ?, 1)",
                     {QString::fromUtf8(r.code), QString::fromUtf8(r.name)});
    auto list = open<PagedList>("TSample_Customers");
    ASSERT_TRUE(list);
    const QStringList all = {"K50%", "K500", "K_1", "KA1", "K\\1"};
    const struct {
        int mode;
        QString text;
        QStringList codes;
    } cases[] = {
        {0, "50%", {"K50%"}},
        {0, "%", {"K50%"}},
        {0, "_", {"K_1"}},
        {0, "k_", {"K_1"}},
        {0, "\\", {"K\\1"}},
        {0, "[", {}},
        {0, "K50 ", {"K50%", "K500"}},
        {0, " KA1\t", {"KA1"}},
        {0, QString::fromUtf8("KA1\u3000"), {"KA1"}},
        {0, "   ", all},
        {1, "50%", {"K\\1"}},
        {1, "R-35GW/B", {"K_1"}},
        {1, QString::fromUtf8("（北京）"), {"K500"}},
        {1, QString::fromUtf8("格力·"), {"K50%"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        searchFor(*list, c.mode, c.text);
        QStringList found = codes(*list);
        found.sort();
        QStringList expected = c.codes;
        expected.sort();
        EXPECT_EQ(found, expected);
    }
}

TEST_P(PagedListFrame, ClassTreeNarrowsToTheSubtreeByPrefix)
{
    const qint64 a = customerClass("家电", "01");
    const qint64 a1 = customerClass("冰箱", "0101", a);
    const qint64 b = customerClass("其他", "02");
    customers(2, a, "A");
    customers(1, a1, "B");
    customers(2, b, "Z");
    auto list = open<PagedList>("TSample_Customers");
    ASSERT_TRUE(list);
    auto *tree = list->findChild<QTreeWidget *>("TreeView1");
    ASSERT_NE(tree, nullptr);
    QTreeWidgetItem *root = tree->topLevelItem(0);
    ASSERT_EQ(root->text(0), "全部");
    QTreeWidgetItem *appliances = root->child(0);
    ASSERT_EQ(appliances->text(0), "家电");
    tree->setCurrentItem(appliances);
    emit tree->itemClicked(appliances, 0);
    EXPECT_EQ(codes(*list), (QStringList{"A000", "A001", "B000"}));
    EXPECT_EQ(list->listCondition(), " ((a.customer=1 and a.companyid>1) and e.levelcode like '01%')");
    // A search keeps the class.
    searchFor(*list, 0, "B");
    EXPECT_EQ(codes(*list), QStringList{"B000"});
    tree->setCurrentItem(root);
    emit tree->itemClicked(root, 0);
    EXPECT_EQ(list->rows().rowCount(), 5);
}

// A list tree of departments: a node's condition replaces the previous node's, the
// root narrows nothing, a search keeps the node; a list without pages loads every row;
// the load suffix goes with every load; a new record's editor learns the node.
TEST_P(PagedListFrame, ListTreeUnpagedLoadsAndTheLoadSuffix)
{
    server->exec("update xt_accountset set pagecount=2");
    const qint64 east = server->insert("insert into aa_department (name) values ('东区')", {}, "departmentid");
    const qint64 west = server->insert("insert into aa_department (name) values ('西区')", {}, "departmentid");
    for (const auto &[code, dept] : {std::pair{"E1", east}, {"E2", east}, {"W1", west}, {"X1", qint64(0)}})
        server->exec("insert into aa_staff (tablecode, name, departmentid) values (?, ?, ?)",
                     {code, QString("员工") + code, dept ? QVariant(dept) : QVariant()});
    frames::samples::staffLoadSuffix() = " and a.staffid>1";
    auto list = open<PagedList>("TSample_Staff");
    ASSERT_TRUE(list);
    EXPECT_EQ(codes(*list), (QStringList{"E1", "E2", "W1", "X1"})) << "all rows, the administrator left out";
    EXPECT_FALSE(list->findChild<QToolButton *>("SpBtNext")->isVisibleTo(list.get()));
    auto *tree = list->findChild<QTreeWidget *>("TreeView1");
    ASSERT_NE(tree, nullptr);
    QTreeWidgetItem *root = tree->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(1)->text(0), "西区");
    auto click = [&](QTreeWidgetItem *item) {
        tree->setCurrentItem(item);
        emit tree->itemClicked(item, 0);
    };
    click(root->child(0));
    EXPECT_EQ(list->listCondition(), QString(" a.departmentid=%1").arg(east));
    EXPECT_EQ(codes(*list), (QStringList{"E1", "E2"}));
    click(root->child(1));
    EXPECT_EQ(codes(*list), QStringList{"W1"});
    searchFor(*list, 0, "W");
    EXPECT_EQ(list->listCondition(), QString(" a.name like '%W%' escape '\\' and a.departmentid=%1").arg(west));
    click(root);
    EXPECT_EQ(list->rows().rowCount(), 4);

    QVariantMap args;
    FormRegistry::registerForm("TSample_Staff_Edit", [&](const FormRequest &r, QWidget *) -> QWidget * {
        args = r.args;
        return new QDialog;
    });
    click(root->child(1));
    trigger(list.get(), cmd::add);
    EXPECT_EQ(args.value("treeNodeId").toLongLong(), west);
    EXPECT_EQ(args.value("editMode").toInt(), 0);
    click(root);
    trigger(list.get(), cmd::add);
    EXPECT_EQ(args.value("treeNodeId").toLongLong(), 0);
    trigger(list.get(), cmd::edit);
    EXPECT_FALSE(args.contains("treeNodeId"));
    FormRegistry::unregisterForm("TSample_Staff_Edit");
    frames::samples::staffLoadSuffix().clear();
}

// Tab goes as the list reads, though its grid is made before the bar over it and a
// chooser puts a box of its own in front of the bar's: the bar, the tree, the grid,
// the paging buttons.
TEST_P(PagedListFrame, TabGoesAlongTheBarThenTheTreeThenTheGrid)
{
    auto sample = open<PagedList>("TSample_Customers");
    ASSERT_TRUE(sample);
    PagedListDecl d = sample->declaration();
    d.extendTop = [](PagedList &, QBoxLayout *bar) {
        auto *range = new QComboBox(bar->parentWidget());
        range->setObjectName("ComboBox2");
        bar->insertWidget(0, range);
    };
    PagedList list(d, nullptr);
    QWidget *grid = list.grid()->view();
    QStringList chain;
    for (QWidget *w = list.nextInFocusChain(); w && w != &list; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
            chain << (w == grid ? QStringLiteral("<grid>") : w->objectName());
    const QStringList read{"ComboBox2", "ComboBox1", "Edit1",  "SpeedButton3", "SpBtAdd",
                           "SpBtClose", "TreeView1", "<grid>", "SpBtFirst",    "SpBtAll"};
    QStringList seen;
    for (const QString &n : chain)
        if (read.contains(n))
            seen << n;
    EXPECT_EQ(seen.join(", ").toStdString(), read.join(", ").toStdString());
}

// 其它操作, declared among the top buttons: at the right of the top bar just before 退出
// (or 新增 修改 删除), or where the form's own hook sets it; a click drops the list's popup
// menu below it.
TEST_P(PagedListFrame, OtherOperationsDropsTheListsMenuBelowItself)
{
    auto sample = open<PagedList>("TSample_Customers");
    ASSERT_TRUE(sample);
    for (const bool readOnly : {true, false})
        for (const bool byHook : {false, true}) {
            SCOPED_TRACE(std::string(readOnly ? "read-only" : "writing") + (byHook ? ", set by the hook" : ""));
            PagedListDecl d = sample->declaration();
            d.readOnly = readOnly;
            if (byHook)
                d.extendTop = [](PagedList &list, QBoxLayout *bar) {
                    bar->insertWidget(0, otherOperationsButton(list, "SpdOperator", bar->parentWidget()));
                };
            else
                d.topButtons = {{kOtherOperations, "SpdOperator"}};
            PagedList list(d, nullptr);
            list.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
            const auto buttons = list.findChildren<QToolButton *>("SpdOperator");
            ASSERT_EQ(buttons.size(), 1);
            QToolButton *others = buttons.front();
            EXPECT_EQ(others->text(), QStringLiteral("其它操作"));
            EXPECT_TRUE(others->isVisible());
            auto *next = list.findChild<QWidget *>(readOnly ? "SpBtClose" : "SpBtAdd");
            ASSERT_TRUE(next);
            ASSERT_EQ(next->parentWidget(), others->parentWidget());
            auto *bar = others->parentWidget()->layout();
            ASSERT_TRUE(bar);
            if (byHook)
                EXPECT_EQ(bar->indexOf(others), 0);
            else
                EXPECT_EQ(bar->indexOf(others) + 1, bar->indexOf(next));
            QMenu *menu = list.popup();
            ASSERT_TRUE(menu);
            EXPECT_FALSE(menu->isVisible());
            others->click();
            ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 5000));
            const QPoint below = others->mapToGlobal(QPoint(0, others->height()));
            // Under the button's left edge, where the screen leaves room for it.
            if (below.x() + menu->width() <= others->screen()->geometry().right())
                EXPECT_EQ(menu->pos().x(), below.x());
            EXPECT_GE(menu->pos().y(), below.y() - 1) << "below the button";
            menu->hide();
        }
}

TEST_P(PagedListFrame, RemembersTheSearchModeOfTheOperator)
{
    {
        auto list = open<PagedList>("TSample_Customers");
        ASSERT_TRUE(list);
        EXPECT_EQ(list->findChild<QComboBox *>("ComboBox1")->currentIndex(), 0);
        list->findChild<QComboBox *>("ComboBox1")->setCurrentIndex(2);
        list->close();
    }
    auto again = open<PagedList>("TSample_Customers");
    EXPECT_EQ(again->findChild<QComboBox *>("ComboBox1")->currentIndex(), 2);
}

// A remembered index that the drop-down no longer has (it had more entries when the
// index was stored, or the stored number was never an entry) opens on the first entry,
// which the closing then remembers.
TEST_P(PagedListFrame, ARememberedModeTheDropDownNoLongerHasOpensOnTheFirst)
{
    for (const int stored : {99, -1}) {
        SCOPED_TRACE(stored);
        server->exec("delete from aa_opcustomquery");
        server->exec("insert into aa_opcustomquery (opid, formname, indexid) values (1, '客户目录', ?)", {stored});
        auto list = open<PagedList>("TSample_Customers");
        ASSERT_TRUE(list);
        EXPECT_EQ(list->findChild<QComboBox *>("ComboBox1")->currentIndex(), 0);
        list->close();
        EXPECT_EQ(server->scalar("select indexid from aa_opcustomquery where opid=1 and formname='客户目录'").toInt(),
                  0);
    }
}

// A title click sorts the rows shown and keeps the clerk on the row he stood on.
TEST_P(PagedListFrame, ATitleClickKeepsTheCurrentRow)
{
    customers(4);
    auto list = open<PagedList>("TSample_Customers");
    ASSERT_TRUE(list);
    auto *grid = list->findChild<DataGrid *>("DBGridEh1");
    grid->view()->setCurrentIndex(grid->model()->index(1, grid->findColumn("tablecode")));
    ASSERT_EQ(list->rows().fieldValue(u"tablecode").toString(), QStringLiteral("C001"));
    NextSortDirection() = QStringLiteral("降序");
    emit grid->titleClicked(grid->findColumn("tablecode"));
    EXPECT_EQ(codes(*list), (QStringList{"C003", "C002", "C001", "C000"}));
    EXPECT_EQ(list->rows().fieldValue(u"tablecode").toString(), QStringLiteral("C001"));
    EXPECT_EQ(grid->view()->currentIndex().row(), 2);
    NextSortDirection().clear();
}

TEST_P(PagedListFrame, BatchDeleteVisitsEveryMarkedRowAndReportsRefusals)
{
    customers(5);
    auto list = open<PagedList>("TSample_Customers");
    ASSERT_TRUE(list);
    for (int r : {0, 2, 3})
        list->setMark(r, true);
    ScriptedCalls calls(*session);
    calls.refuse(AA_Delete1, "该客户已有业务，不能删除！");
    bool reported = false;
    h.drivers.push_back([&](QDialog *d) {
        reported = true;
        EXPECT_EQ(d->objectName(), "TForm_AA_ShowBillInfo");
        EXPECT_EQ(d->findChild<QPlainTextEdit *>("Memo1")->toPlainText(), "C002\nC003");
        EXPECT_EQ(d->findChild<QPlainTextEdit *>("Memo2")->toPlainText(), "(C000)该客户已有业务，不能删除！");
        EXPECT_FALSE(d->findChild<QPushButton *>("BitBtn1")->isVisible());
        d->reject(); // Esc does not close it
        EXPECT_TRUE(d->isVisible());
        press(d, "BitBtn3");
        return d->result();
    });
    trigger(list.get(), cmd::remove);
    ASSERT_FALSE(h.shown.isEmpty());
    EXPECT_EQ(h.shown[0].text, "您当前选中3条记录，是否确定删除？");
    EXPECT_TRUE(reported);
    EXPECT_EQ(codes(*list), (QStringList{"C000", "C001", "C004"}));
    EXPECT_EQ(calls.count(AA_Delete1), 3);
    ASSERT_EQ(h.progress.size(), 1);
    EXPECT_EQ(h.progress[0].steps, 5);
    EXPECT_EQ(server->scalar("select count(*) from aa_company").toInt(), 4); // with the walk-in customer
}

// A batch delete whose answer never came for a row stops there: that row is neither
// done nor failed but told as such, the marked rows after it are not sent and are listed
// as not run, and the dialog says so plainly. One the server had closed the connection
// before never ran: a plain failure, and the run goes on.
TEST_P(PagedListFrame, BatchDeleteStopsWhereAnAnswerWasLost)
{
    customers(5);
    for (const auto &l : ScriptedCalls::kLosses) {
        SCOPED_TRACE(l.what);
        auto list = open<PagedList>("TSample_Customers");
        ASSERT_TRUE(list);
        const QStringList before = codes(*list);
        ASSERT_EQ(before, (QStringList{"C000", "C001", "C002", "C003", "C004"}));
        for (int r : {1, 2, 3})
            list->setMark(r, true);
        ScriptedCalls calls(*session);
        calls.breakOn(AA_Delete1, 1, l.loss);
        BatchResult shown;
        h.clear();
        h.drivers.push_back(readBatchResult(&shown));
        trigger(list.get(), cmd::remove);
        const int left = server->scalar("select count(*) from aa_company").toInt();
        if (!l.lost) {
            EXPECT_EQ(shown.failed, "(C001)删除失败！");
            EXPECT_EQ(shown.done, "C002\nC003");
            EXPECT_EQ(shown.doubt, QString());
            EXPECT_EQ(calls.count(AA_Delete1), 3);
            EXPECT_EQ(codes(*list), (QStringList{"C000", "C001", "C004"}));
            EXPECT_EQ(left, 4); // with the walk-in customer
        } else {
            EXPECT_EQ(shown.failed, QString()) << "not counted as failed";
            EXPECT_EQ(shown.done, QString()) << "nor as done";
            EXPECT_EQ(shown.doubt, "(C001)" + lostAnswerText() + "\n(C002)未执行\n(C003)未执行");
            EXPECT_EQ(shown.summary,
                      lostAnswerText() + "，操作已停止：1条记录不知是否已完成（请刷新后查看），2条记录未执行。");
            EXPECT_EQ(calls.count(AA_Delete1), 1) << "nothing more over the broken connection";
            EXPECT_EQ(codes(*list), before) << "the row in doubt stays shown";
            EXPECT_TRUE(list->isMarked(1));
            EXPECT_EQ(left, l.loss == ScriptedCalls::Loss::AfterRun ? 5 : 6);
        }
        // The list as it was for the next case.
        server->exec("delete from aa_company where companyid<>1");
        customers(5);
    }
}

TEST_P(PagedListFrame, RefreshReturnsToTheCurrentRowAndMarksAllFollowsTheList)
{
    customers(4);
    auto list = open<PagedList>("TSample_Customers");
    ASSERT_TRUE(list);
    list->rows().setCurrentRow(2);
    trigger(list.get(), cmd::markAll);
    EXPECT_EQ(list->markedCount(), 4);
    trigger(list.get(), cmd::clearMarks);
    EXPECT_EQ(list->markedCount(), 0);
    server->exec("delete from aa_company where tablecode='C000'");
    trigger(list.get(), cmd::refresh);
    EXPECT_EQ(list->rows().rowCount(), 3);
    EXPECT_EQ(list->rows().fieldValue(u"tablecode").toString(), "C002");
}

TEST_P(PagedListFrame, EditorSavesTheRecordWithItsRowsAndADrawnCode)
{
    auto list = open<PagedList>("TSample_Customers");
    ASSERT_TRUE(list);
    h.drivers.push_back([&](QDialog *d) -> int {
        type(d, "name", "新客户");
        auto *grid = d->findChild<DataGrid *>("aa_devicedetail");
        RowSet &rows = *grid->rowSet();
        d->findChild<client::frames::DetailGrid *>("aa_devicedetail")->appendRow(); // added and left empty: never sent
        const int r = rows.appendRow();
        rows.setValue(r, u"sn2", "S-2");
        press(d, "saveNew");
        EXPECT_EQ(h.last(), "序列号1不能为空！");
        EXPECT_EQ(rows.rowCount(), 1) << "the empty row was dropped";
        rows.setValue(0, u"sn1", "S-1");
        press(d, "saveNew");
        EXPECT_EQ(text(d, "name"), QString()) << "the editor is empty again";
        d->findChild<QPushButton *>("cancelExit")->click();
        return d->result();
    });
    trigger(list.get(), cmd::add);
    EXPECT_EQ(h.texts(), QStringList{"序列号1不能为空！"});
    ASSERT_EQ(list->rows().rowCount(), 1);
    const QString code = list->rows().fieldValue(u"tablecode").toString();
    EXPECT_FALSE(code.isEmpty());
    const qint64 id = list->rows().fieldValue(u"companyid").toLongLong();
    EXPECT_EQ(server->scalar("select tablecode from aa_company where companyid=? and customer=1", {id}).toString(),
              code);
    EXPECT_EQ(server->scalar("select count(*) from aa_devicedetail where customerid=?", {id}).toInt(), 1);
    EXPECT_EQ(server->scalar("select sn1 from aa_devicedetail where customerid=?", {id}).toString(), "S-1");
}

// A row's cell still being typed in belongs to the record: closing the editor by the
// window's close box asks whether to save it (it closed at once and the typed serial
// number was gone), and Yes writes it; a row added and left empty asks nothing.
TEST_P(PagedListFrame, EditorClosedWhileACellIsTypedAsksAndSavesIt)
{
    customers(1);
    auto list = open<PagedList>("TSample_Customers");
    ASSERT_TRUE(list);
    const qint64 id = list->rows().fieldValue(u"companyid").toLongLong();
    h.drivers.push_back([&](QDialog *d) -> int {
        d->show();
        d->findChild<client::frames::DetailGrid *>("aa_devicedetail")->appendRow();
        h.answers = {QMessageBox::Cancel};
        d->close();
        EXPECT_FALSE(d->isVisible()) << "an empty row is no change";
        return d->result();
    });
    trigger(list.get(), cmd::edit);
    EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();

    h.clear();
    h.drivers.push_back([&](QDialog *d) -> int {
        d->show();
        auto *grid = d->findChild<DataGrid *>("aa_devicedetail");
        grid->rowSet()->appendRow();
        typeInCell(*grid, 0, "sn1", "SN-TYPED");
        h.answers = {QMessageBox::Cancel, QMessageBox::Yes};
        d->close();
        EXPECT_TRUE(d->isVisible()) << "Cancel keeps the editor open";
        d->close();
        EXPECT_FALSE(d->isVisible()) << "Yes saves and closes";
        return d->result();
    });
    trigger(list.get(), cmd::edit);
    EXPECT_EQ(h.texts(), QStringList(2, "当前数据已更改，是否保存？"));
    EXPECT_EQ(server->scalar("select sn1 from aa_devicedetail where customerid=?", {id}).toString(), "SN-TYPED");
}

TEST_P(PagedListFrame, OperatorWithoutTheAddRightSeesItDisabled)
{
    loginOperator({"0200202", "0200204"});
    auto list = open<PagedList>("TSample_Customers");
    ASSERT_TRUE(list);
    EXPECT_FALSE(enabled(list.get(), cmd::add));
    EXPECT_TRUE(enabled(list.get(), cmd::edit));
    EXPECT_FALSE(enabled(list.get(), cmd::remove));
}

// A press on a row's mark cell flips its mark; a double click on a cell opens the editor
// on its row, one that follows a click on a column title opens nothing, and without the
// right to change the operator is told so and no editor opens.
TEST_P(PagedListFrame, MarkCellsFlipAndADoubleClickOnACellEditsItsRow)
{
    customers(2);
    struct Case {
        QStringList rights;
        bool edits;
    };
    for (const Case &c : {Case{{"0200202", "0200204"}, true}, Case{{"0200202"}, false}}) {
        SCOPED_TRACE(c.rights.join(',').toStdString());
        loginOperator(c.rights);
        h.clear();
        auto list = open<PagedList>("TSample_Customers");
        ASSERT_TRUE(list);
        ASSERT_EQ(list->rows().rowCount(), 2);
        auto *grid = list->findChild<DataGrid *>("DBGridEh1");
        ASSERT_NE(grid, nullptr);
        QTableView *view = grid->view();
        const QModelIndex mark = view->model()->index(0, grid->findColumn("selectflag"));
        const QModelIndex cell = view->model()->index(1, grid->findColumn("name"));
        ASSERT_TRUE(mark.isValid());
        ASSERT_TRUE(cell.isValid());
        emit view->pressed(mark);
        EXPECT_TRUE(list->isMarked(0));
        EXPECT_FALSE(list->isMarked(1));
        emit view->pressed(mark);
        EXPECT_FALSE(list->isMarked(0));
        // Space marks the current row as the click does, from the keyboard alone.
        view->setCurrentIndex(cell);
        QTest::keyClick(view, Qt::Key_Space);
        EXPECT_TRUE(list->isMarked(1));
        EXPECT_FALSE(list->isMarked(0));
        QTest::keyClick(view, Qt::Key_Space);
        EXPECT_FALSE(list->isMarked(1));

        emit grid->titleClicked(grid->findColumn("name"));
        emit view->doubleClicked(cell);
        EXPECT_TRUE(h.dialogsRun.isEmpty()) << "a title's click";
        EXPECT_TRUE(h.shown.isEmpty());
        list->rows().setCurrentRow(1);
        emit view->pressed(cell);
        emit view->doubleClicked(cell);
        EXPECT_EQ(h.dialogsRun, c.edits ? QStringList{"TSample_Customer_Edit"} : QStringList{});
        EXPECT_EQ(h.shown.isEmpty(), c.edits) << h.texts().join('|').toStdString();
    }
}

VENDREL_LIVE_BACKENDS(PagedListFrame);

// Pages by key while other clerks write: the counts say where a page stands only as far
// as no row was written or removed before it since. 下一页 follows the rows that are
// there (it was offered no page after rows still to come, or an empty page after the
// last row), and 上一页 that reaches the list's start shows its first page as page 1.
TEST_P(PagedListFrame, PagesByKeyFollowTheRowsWrittenOrRemovedMeanwhile)
{
    customers(12);
    auto list = open<PagedList>("TSample_Customers");
    ASSERT_TRUE(list);
    ASSERT_EQ(codes(*list), (QStringList{"C000", "C001", "C002", "C003", "C004"}));
    // Three rows before the next page go: the list counts two pages, three rows follow.
    server->exec("delete from aa_company where tablecode in ('C000', 'C001', 'C002')");
    trigger(list.get(), "next");
    EXPECT_EQ(codes(*list), (QStringList{"C005", "C006", "C007", "C008", "C009"}));
    EXPECT_EQ(panel(*list, 0), "总记录：9");
    EXPECT_TRUE(enabled(list.get(), "next")) << "C010 and C011 follow";
    trigger(list.get(), "next");
    EXPECT_EQ(codes(*list), (QStringList{"C010", "C011"}));
    EXPECT_EQ(panel(*list, 2), "当前页：3");
    EXPECT_FALSE(enabled(list.get(), "next"));
    EXPECT_FALSE(enabled(list.get(), "last"));
    // Every row before the last page goes but two: 上一页 reaches the start, page 1.
    server->exec("delete from aa_company where tablecode in ('C003', 'C004', 'C005', 'C006', 'C007')");
    trigger(list.get(), "prior");
    EXPECT_EQ(codes(*list), (QStringList{"C008", "C009", "C010", "C011"}));
    EXPECT_EQ(panel(*list, 2), "当前页：1");
    EXPECT_FALSE(enabled(list.get(), "prior"));
    EXPECT_FALSE(enabled(list.get(), "first"));
    EXPECT_FALSE(enabled(list.get(), "next"));
}

TEST_P(PagedListFrame, NextEndsWhereTheRowsEndWhenNewerRowsCameBefore)
{
    const auto bill = [&](int i) {
        server->exec("insert into ac_cash (billcode, billdate, billstate, companyid) values (?, ?, 0, 1)",
                     {QString("S%1").arg(i, 2, 10, QChar('0')), QString("2013-11-%1 09:00:00").arg(10 + i)});
    };
    for (int i = 0; i < 15; ++i)
        bill(i);
    auto list = open<PagedList>("TSample_DatedCash");
    ASSERT_TRUE(list);
    ASSERT_EQ(billCodes(*list), (QStringList{"S14", "S13", "S12", "S11", "S10"}));
    // Five newer bills, first in the list: counted, the list holds four pages, but no
    // row follows the third one.
    for (int i = 15; i < 20; ++i)
        bill(i);
    trigger(list.get(), "next");
    EXPECT_EQ(billCodes(*list), (QStringList{"S09", "S08", "S07", "S06", "S05"}));
    EXPECT_EQ(panel(*list, 0), "总记录：20");
    EXPECT_TRUE(enabled(list.get(), "next"));
    trigger(list.get(), "next");
    EXPECT_EQ(billCodes(*list), (QStringList{"S04", "S03", "S02", "S01", "S00"}));
    EXPECT_FALSE(enabled(list.get(), "next")) << "no page follows the oldest bill";
    EXPECT_FALSE(enabled(list.get(), "last"));
    EXPECT_TRUE(enabled(list.get(), "prior"));
    trigger(list.get(), "first");
    EXPECT_EQ(billCodes(*list), (QStringList{"S19", "S18", "S17", "S16", "S15"}));
    EXPECT_TRUE(enabled(list.get(), "next"));
}

// 尾页 after the list grew or shrank since it was counted: the server reads the list's
// last page as it stands and counts it again; the page shown is numbered by that count,
// not by the page count the buttons were last given, and 上一页 from it goes on from there.
TEST_P(PagedListFrame, LastShowsThePageNumberOfTheListAsItStandsNow)
{
    struct Case {
        const char *name;
        const char *write; // after the first page was counted (12 rows, 3 pages)
        QStringList last;
        QString records, pages, page;
        QStringList prior;
        QString priorPage;
    } cases[] = {
        {"grown by five",
         "insert into aa_company (tablecode, name, customer) values ('D000', 'a', 1), ('D001', 'b', 1), "
         "('D002', 'c', 1), ('D003', 'd', 1), ('D004', 'e', 1)",
         {"D003", "D004"},
         "总记录：17",
         "总页数：4",
         "当前页：4",
         {"C010", "C011", "D000", "D001", "D002"},
         "当前页：3"},
        {"shrunk by five",
         "delete from aa_company where tablecode in ('C000', 'C001', 'C002', 'C003', 'C004')",
         {"C010", "C011"},
         "总记录：7",
         "总页数：2",
         "当前页：2",
         {"C005", "C006", "C007", "C008", "C009"},
         "当前页：1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server->exec("delete from aa_company where companyid>1");
        customers(12);
        auto list = open<PagedList>("TSample_Customers");
        ASSERT_TRUE(list);
        ASSERT_EQ(panel(*list, 1), "总页数：3");
        server->exec(c.write);
        trigger(list.get(), "last");
        EXPECT_EQ(codes(*list), c.last);
        EXPECT_EQ(panel(*list, 0), c.records);
        EXPECT_EQ(panel(*list, 1), c.pages);
        EXPECT_EQ(panel(*list, 2), c.page);
        EXPECT_FALSE(enabled(list.get(), "next"));
        trigger(list.get(), "prior");
        EXPECT_EQ(codes(*list), c.prior);
        EXPECT_EQ(panel(*list, 2), c.priorPage);
    }
}
