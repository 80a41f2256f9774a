// SPDX-License-Identifier: GPL-3.0-or-later
// The paged list frame (the directories of customers, devices, logistics companies
// ...): one page of the list query at a time with 首页 上一页 下一页 尾页 全部 and the
// status panels "总记录：" "总页数：" "当前页：", a search box with the declared search
// modes (the mode is remembered per operator and caption through XT_SearchSet), a
// class tree that narrows the list to a subtree by the levelcode prefix, marks for the
// batch actions (select all, clear, batch delete with a progress window and the result
// dialog), and 刷新 that returns to the row that was current. A tree may instead list
// the rows of a query (the machine types in use), and a declaration may build the
// conditions of its tree clicks and searches itself.
//
// As a chooser (Pick): 确定 or a double click on a data cell sets Confirmed when the list
// holds rows and closes; 新增 and 修改 open the editor without a right test of their own
// (its save buttons follow the rights); the rows are the child RowSet "ClientDataSet1",
// with the marks in the mark column.
//
// The list's data scope (own records, departments, stores) is the server's: the frame
// sends the list's condition only.
#pragma once

#include "client/common/queryhelpers.h"
#include "client/frames/framecore.h"

#include <QSet>
#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace vendrel::client {
class ReadAhead;
class RowSet;
class DataGrid;
class StatusPanels;
} // namespace vendrel::client

namespace vendrel::client::frames {

struct BatchStep;
struct BatchOutcome;

// The class change of a directory's marked rows, declared: its command, the class tree
// and the class column of the list's table.
struct ClassUpdate {
    QString name;        // the command's object name ("updateCategory")
    QString caption;     // "更新客户类别"
    QString right;       // "0200204"
    int treeKind = 0;    // the class tree (26 the customer classes)
    QString treeCaption; // "客户分类"
    QString column;      // "customertypeid"
    QString done;        // "客户类别更新成功！"
    QString noneMarked = QStringLiteral("请先选择您要更新的记录！");
};
// The directory command that runs PagedList::changeMarkedClass.
Command classUpdateCommand(const ClassUpdate &u);
// AA_Update1 moving one row into a class (below 1: out of every class), or the marked
// rows by their keys in one batch. The stamps are the server's.
QVariantList classUpdateRequest(const QString &table, const QString &key, const QString &column, qint64 id,
                                qint64 classId);
QVariantList classBatchRequest(const QString &table, const QString &key, const QString &column,
                               const QStringList &ids, qint64 classId);

// The paging buttons' state (no widgets): which buttons are enabled, the page asked
// for and whether pages are asked for at all.
struct Paging {
    enum class Action { First, Prior, Next, Last, All };
    int page = 1;
    int pageCount = 0;
    bool pagingOn = true;
    bool first = false, prior = false, next = false, last = false, all = false;

    // The button's steps; answers whether a request follows.
    bool press(Action a);
    // The answer of a request arrived with its page count.
    void answered(int pages);
    // A page read after a row answered whether rows follow it (1) or it ends the list
    // (0), which rows written or removed before it since the list was counted make the
    // page count wrong about: 下一页 and 尾页 follow the rows. -1: not known.
    void rowsFollow(int rowsAfter);
    // The list holds one page of several (an export takes the rows held, not the others).
    bool onePageOfMore() const { return pagingOn && pageCount > 1; }
    // A new search or class: page 1 of paged requests.
    void restart()
    {
        page = 1;
        pagingOn = true;
    }
};

// A paged list as a page of another form: no window of its own, its shortcuts its own,
// no 退出 of its own (the form's), no least size of a window.
void embedList(PagedList *list);

// A box of the form's own in front of the search modes (a period or scope box): Enter
// in it, and a choice made in it, move the focus on to the search modes (ComboBox1), or
// to the search text when the list has no modes.
void leadToSearchModes(PagedList &list, QComboBox *box);

// Fills a tree with the root "全部" and one node per row of the tree's query, in the
// order of the rows, fully expanded; a failed query leaves the root alone.
void fillListTree(QTreeWidget *tree, const ListTree &t);
// The id a node of such a tree carries; 0 for the root or no node.
qint64 listTreeNodeId(const QTreeWidgetItem *item);

class PagedList : public FrameWindow {
    Q_OBJECT
public:
    PagedList(const PagedListDecl &decl, QWidget *owner);
    ~PagedList() override;

    RowSet &rows() { return *m_rows; }
    const Paging &paging() const { return m_paging; }
    // The operator's saved layout placed the grid's columns (layoutForm): what the
    // columns show is his, not the design's.
    bool ownLayout() const { return m_ownLayout; }
    QString listCondition() const { return m_condition; }
    // The server-built search of the list's condition (SearchMode::search) and its text;
    // empty when none.
    QString listSearch() const { return m_search; }
    QString listSearchText() const { return m_searchText; }
    const PagedListDecl &declaration() const { return m_decl; }
    bool isMarked(int row) const;
    int markedCount() const { return int(m_marks.size()); }

    // The page of m_paging; the next, previous and last pages read by key where the
    // list's query has a sort key (step), any other by number. False: a page of a paged
    // list was asked for and did not come (the list is then empty).
    bool openPage(PageStep step = PageStep::Offset);
    // Page 1 of the list's own condition with the class of the tree and the declared
    // suffix (a store chosen in a box of the form's own).
    void reload();
    DataGrid *grid() const { return m_grid; }
    QTreeWidget *tree() const { return m_tree; }
    void page(Paging::Action a);
    void search();
    void refresh();
    void setMark(int row, bool on);
    void markAll(bool on);
    void deleteRecords();
    void deleteAllRecords();
    // A batch change of the marked rows: the step's call for each marked row, the rows
    // done unmarked, back on the current row afterwards. Failures are reported in the
    // result dialog and the list stays as it is; else the list reloads (刷新) and shows
    // `done`.
    BatchOutcome changeMarked(BatchStep step, const QString &done);
    // A class change of the marked rows: without a marked row only `noneMarked`; else the
    // class the user picks in the tree form of `treeKind` (titled `treeCaption`, in pick
    // mode with 开始更新; the root answers 0, no class) and, by changeMarked, each marked
    // row's classUpdateRequest through AA_Update1 (two or more in one classBatchRequest;
    // after a refusal of the batch, row by row). The result lines name a row by its
    // code: "更新类别失败(code)", "更新类别失败！(code)" for a call that raised.
    void changeMarkedClass(const ClassUpdate &u);
    // A registered dialog over the marked rows (the flag update), given SelectedCount and
    // listRows besides `args`; the list reloads when it answers confirmed. Without a marked
    // row only `noneMarked` is shown.
    void runOnMarked(const QString &formClass, QVariantMap args, const QString &caption, const QString &noneMarked);

    // The tree's selected node; none when no node is selected.
    std::optional<TreeNode> selectedNode() const;
    // Selects the node of that id (a flat tree's row or a class); false when there is none.
    bool selectNode(qint64 id);
    // The condition of the next load (the declaration's opening hook sets it).
    void setCondition(const QString &condition)
    {
        m_condition = condition;
        m_search.clear();
        m_searchText.clear();
    }
    // The same with a search the server builds (a search of the list's query by name,
    // queries::Search), kept by 刷新 and the page steps as a search of the box is.
    void setCondition(const QString &condition, const QString &search, const QString &searchText)
    {
        m_condition = condition;
        m_search = search;
        m_searchText = searchText;
    }
    // A chooser's pick: Confirmed (also the property "Confirmed") when the list holds
    // rows; the chooser closes either way.
    void confirm();
    bool confirmed() const { return m_confirmed; }

    // The lower tabs (LowerTab): the rows and grid of a tab, the active one, and its
    // load for the current row (keeping the tab's current row).
    int lowerTabCount() const { return int(m_tabs.size()); }
    RowSet *tabRows(int tab) const;
    DataGrid *tabGrid(int tab) const;
    int activeLowerTab() const;
    void loadLowerTab();
    // Set while the list reloads for 刷新 or a dialog removes its rows: moves in the list
    // then load no lower tab (the row-changed hook still runs).
    bool refreshing() const { return m_refreshing; }
    // Runs `work` (a dialog that removes rows of the list) as refreshing, then loads the
    // active lower tab once.
    void whileRefreshing(const std::function<void()> &work);

signals:
    // A chooser embedded in another form (no window of its own): 确定 ran, taking a row
    // when the list held one; the form that holds it decides what closes.
    void picked(bool taken);
    // A lower tab was loaded (or closed, with the list empty) for the current row.
    void lowerTabLoaded(int tab);

protected:
    void showEvent(QShowEvent *e) override;
    void closing() override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void buildTop();
    void buildSearchBox(QWidget *parent, QBoxLayout *bar);
    QWidget *buildTree(); // the tree's page control, for the splitter
    void updatePagingButtons();
    void treeClicked();
    void modeChanged(int index);
    QString treePart() const;
    QString suffix();
    qint64 selectedNodeId() const;
    void openEditor(int mode);
    QString rowCode(int row) const;
    bool keeps(int row) const;
    // The current row is the operator's own, or the list has no author rule; else the rule's text.
    bool authorsRow(bool change);
    void buildLowerTabs(QWidget *parent);
    void rowMoved();
    void loadTab(int tab);

    struct TabState {
        RowSet *rows = nullptr;
        DataGrid *grid = nullptr;
        QMenu *popup = nullptr;
        bool fresh = false; // loaded for the current row
    };

    PagedListDecl m_decl;
    Rights m_rights;
    RowSet *m_rows;
    DataGrid *m_grid;
    StatusPanels *m_panels;
    QComboBox *m_mode = nullptr;
    QLineEdit *m_text = nullptr;
    QTreeWidget *m_tree = nullptr;
    Paging m_paging;
    QString m_condition;
    ListPageKeys m_keys; // of the page shown
    QString m_sumsOf;    // the list (condition and search) whose footer sums are shown
    QString m_search, m_searchText; // a search the server builds, sent with m_condition
    QSet<QString> m_marks; // keys of the marked rows
    QString keyOf(int storageRow) const;
    int m_markColumn = -1;
    bool m_cellClicked = false;
    bool m_loaded = false;
    bool m_confirmed = false;
    bool m_refreshing = false;
    bool m_ownLayout = false;
    // The opening's reads, sent together as the list is made, until it has first shown
    // (at the latest until the event loop runs again).
    std::unique_ptr<ReadAhead> m_readAhead;
    void readAhead();
    // The first page's read as openPage() makes it now, and the search mode's.
    QList<ListRead> pageAndModeReads() const;
    // The first page's read of the list's condition as openPage() makes it, with the
    // counts' read behind it when it asks for them at once (the footers' sums).
    QList<ListRead> firstPageReads(const QString &condition, const QString &search, const QString &searchText) const;
    // The first page goes ahead with the frame's reads, before the opening.
    bool firstPageAhead() const;
    QTabWidget *m_lowerTabs = nullptr;
    std::vector<TabState> m_tabs;
    QVariant m_tabParent; // the key of the row the tabs were loaded for
    QPlainTextEdit *m_content = nullptr; // the current row's contentField
};

struct PagedListRegistrar {
    explicit PagedListRegistrar(PagedListDecl decl);
};

// 在线帮助: the knowledge base searched for the window's caption, between 导出Excel and 刷新.
Command helpCommand();

// The window's popup laid out anew in the given order of command names, separators
// (kPopupSeparator) between groups; commands not named leave the popup only. 退出
// (cmd::close) is an entry of its own that closes the window as its button does and
// shows Esc, following the command's enabling and visibility.
void arrangePopup(FrameWindow &window, const QStringList &order);

} // namespace vendrel::client::frames
