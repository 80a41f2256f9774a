// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/frames/pagedlist.h"

#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/common/gridexport.h"
#include "client/common/gridlayout.h"
#include "client/common/gridsort.h"
#include "client/common/helplink.h"
#include "client/common/loadingwindow.h"
#include "client/common/messages.h"
#include "client/common/nodechoice.h"
#include "client/common/queryhelpers.h"
#include "client/common/readahead.h"
#include "client/common/rowset.h"
#include "client/common/statuspanels.h"
#include "client/common/textutil.h"
#include "client/common/uihelpers.h"
#include "client/frames/batch.h"
#include "client/frames/categorytree.h"
#include "client/frames/otheroperations.h"
#include "client/frames/recordeditor.h"
#include "client/frames/rowstyle.h"
#include "client/session/appsrvdisp.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUrl>
#include <QVBoxLayout>

namespace vendrel::client::frames {

// ---------------------------------------------------------------- Paging

bool Paging::press(Action a)
{
    // Moves the page and sets the button flags before anything is read; the result says whether a
    // page has to be requested. next and last always change together, as do first and prior.
    // PagedList::page takes the whole state back when the page does not come.
    switch (a) {
    case Action::First:
        page = 1;
        pagingOn = true;
        first = prior = false;
        if (page < pageCount)
            next = last = true;
        return true;
    case Action::Prior:
        pagingOn = true;
        // Counts down first and then looks at the edge: from page 3 of 5 it goes to 2 and turns
        // next and last on. From page 1 it reaches 0, is put back to 1 and asks for nothing.
        --page;
        if (page <= 1)
            first = prior = false;
        if (page < 1) {
            page = 1;
            return false;
        }
        if (page < pageCount)
            next = last = true;
        return true;
    case Action::Next:
        pagingOn = true;
        // From page 4 of 5 it goes to 5, turns next and last off and first and prior on. From page
        // 5 it reaches 6, is put back to 5 and asks for nothing, so the page never runs past the
        // count.
        ++page;
        if (page >= pageCount)
            next = last = false;
        if (pageCount < page) {
            page = pageCount;
            return false;
        }
        if (page > 1)
            first = prior = true;
        return true;
    case Action::Last:
        pagingOn = true;
        // The known count is only a guess at the last page; openPage replaces it with the server's
        // number when one comes back.
        page = pageCount;
        next = last = false;
        if (page > 1)
            first = prior = true;
        return true;
    case Action::All:
        page = 1;
        // With paging off, openPage reads the whole list in one request, and answered() turns the
        // four step buttons off.
        pagingOn = false;
        return true;
    }
    return false;
}

void Paging::answered(int pages)
{
    pageCount = pages;
    // Only page 1 decides next, last and all from the count; on later pages press() has already
    // set them. 0 or 1 pages leave nothing to step to, 7 pages turn all three on.
    if (page == 1) {
        next = last = all = pages != 0 && pages != 1;
        first = prior = false;
    }
    // The flag all is left alone here: it keeps what the count said.
    if (!pagingOn)
        first = prior = next = last = false;
}

// Corrects the count after a step forward from the rows the server still saw behind the page; a
// negative number means it did not say. On page 3 with a count of 3, 20 rows after make the count
// 4. With none after, the count becomes 3 even if it was 5. It has to follow answered(), which
// would overwrite it.
void Paging::rowsFollow(int rowsAfter)
{
    if (!pagingOn || rowsAfter < 0)
        return;
    next = last = rowsAfter > 0;
    pageCount = rowsAfter > 0 ? std::max(pageCount, page + 1) : page;
}

// ---------------------------------------------------------------- PagedList

namespace {
const QString kTreeRoot = QStringLiteral("全部");
const QString kOnePageExported =
    QStringLiteral("已导出当前页的%1条记录，列表共%2页；要导出全部记录，请先点“全部”再导出。");
// Always true, so that search() can add " and ..." to it without asking whether a condition stands
// before.
const QString kEmptyCondition = QStringLiteral(" 1=1");
// Where a node of the list tree keeps its id: 0 for the root, otherwise the number of a fixed node
// or the id of a query row.
constexpr int kNodeIdRole = Qt::UserRole + 7;

// A title sorts unless the declaration says otherwise for the column's field (a layout
// may place the columns elsewhere).
bool declaredSortable(const PagedListDecl &decl, const QString &field)
{
    // The first declared column of that field decides, compared without regard to case. A field
    // that was never declared sorts.
    for (const Column &c : decl.columns)
        if (c.field.compare(field, Qt::CaseInsensitive) == 0)
            return c.sortable;
    return true;
}
} // namespace

// Used both to read the tree ahead and to fill it, so that the two requests cannot drift apart.
QVariantList listTreeRequest(const ListTree &t) { return queryRequest(0, 0, t.query, 1, t.condition); }

// Rebuilds the tree from nothing: the root, then the fixed nodes, then one node under the root for
// each row of the query. When the query fails, the root and the fixed nodes remain.
void fillListTree(QTreeWidget *tree, const ListTree &t)
{
    tree->clear();
    auto *root = new QTreeWidgetItem(tree, QStringList{kTreeRoot});
    root->setData(0, kNodeIdRole, qint64(0));
    QVector<QTreeWidgetItem *> fixed;
    for (int i = 0; i < t.fixedNodes.size(); ++i) {
        const int parent = t.fixedNodes[i].parent;
        // parent is the number, from 1, of a fixed node declared earlier. The third node (i = 2)
        // with parent 1 hangs under the first; with parent 3, itself, or any later number it goes
        // under the root, as that node does not exist yet.
        auto *node = new QTreeWidgetItem(parent > 0 && parent <= i ? fixed[parent - 1] : root,
                                         QStringList{t.fixedNodes[i].name});
        // Numbered from 1 because 0 is the root's id; treePart() takes the 1 off again to find the
        // declaration.
        node->setData(0, kNodeIdRole, qint64(i + 1));
        fixed << node;
    }
    RowSet rows;
    if (t.query > 0 && OpenQuery(rows, listTreeRequest(t))) {
        for (int r = 0; r < rows.rowCount(); ++r) {
            auto *node = new QTreeWidgetItem(root, QStringList{rows.value(r, t.nameField).toString()});
            node->setData(0, kNodeIdRole, rows.value(r, t.idField).toLongLong());
        }
    }
    tree->expandAll();
}

QToolButton *otherOperationsButton(PagedList &list, const QString &objectName, QWidget *parent)
{
    // A tool button, never a dialog's default: Enter in the search box searches only.
    auto *others = new QToolButton(parent);
    others->setObjectName(objectName);
    others->setText(QStringLiteral("其它操作"));
    QObject::connect(others, &QToolButton::clicked, &list,
                     [&list, others] { PopupBelowControl(others, list.popup()); });
    return others;
}

// Null gives 0, the same as the root, so callers that must tell them apart test the item first.
qint64 listTreeNodeId(const QTreeWidgetItem *item) { return item ? item->data(0, kNodeIdRole).toLongLong() : 0; }

// Builds everything but reads no rows into the list: commands first, since the buttons made later
// refer to them, then rows and grid, then the panels around them. The first showing fills the tree
// and opens the page.
PagedList::PagedList(const PagedListDecl &decl, QWidget *owner)
    : FrameWindow(owner), m_decl(decl), m_rights(Rights::item(decl.rightItem)), m_rows(new RowSet(this)),
      m_grid(new DataGrid(this)), m_panels(new StatusPanels(3, this, 105))
{
    setObjectName(decl.formClass);
    setWindowTitle(decl.caption);
    setMinimumSize(decl.minimumSize);
    m_condition = decl.condition;
    // Replaces only the export right; the others stay those of the right item.
    if (!decl.exportRight.isEmpty())
        m_rights.exportRows = decl.exportRight;
    const bool picks = decl.pick != Pick::None;
    // Looked at only for a chooser: it gets add and edit when the declaration names some editor.
    // An ordinary list gets them unless it is read-only.
    const bool edits = !decl.editor.fields.isEmpty() || !decl.editorClass.isEmpty();

    // Within each branch the calls stand in the order of the popup's entries, with the separators
    // between them.
    if (picks) {
        addCommand(QStringLiteral("confirm"), QStringLiteral("确定"), QKeySequence(Qt::CTRL | Qt::Key_O),
                   [this] { confirm(); });
        addStandardCommand(cmd::refresh, [this] { refresh(); });
        addPopupSeparator();
        if (decl.pick == Pick::Multi && !decl.markField.isEmpty()) {
            addStandardCommand(cmd::markAll, [this] { markAll(true); });
            addStandardCommand(cmd::clearMarks, [this] { markAll(false); });
            addPopupSeparator();
        }
        // The chooser tests no right of its own (the editor's save buttons do), unless
        // it is declared to test the rights of its 新增 and 修改.
        if (edits) {
            addStandardCommand(cmd::add, [this] {
                if (!m_decl.pickEditRights || allowed(m_rights.add))
                    openEditor(0);
            });
            addStandardCommand(cmd::edit, [this] {
                if (!m_rows->isEmpty() && (!m_decl.pickEditRights || allowed(m_rights.change)))
                    openEditor(1);
            });
            addPopupSeparator();
        }
        // The command is copied into the lambda, because decl is only the constructor's argument
        // while the action lives as long as the window. The other lambdas go through m_decl for
        // the same reason.
        for (const Command &c : decl.commands)
            addCommand(c.name, c.caption, c.shortcut, [this, c] { runDeclared(c, m_rows->isEmpty()); });
    } else {
        if (!decl.readOnly) { // a list that writes nothing has no 新增, 修改, 删除
            addStandardCommand(cmd::add, [this] {
                if (allowed(m_rights.add))
                    openEditor(0);
            });
            // Tested from left to right: on an empty list neither the right nor the authorship is
            // asked.
            addStandardCommand(cmd::edit, [this] {
                if (!m_rows->isEmpty() && allowed(m_rights.change) && authorsRow(true))
                    openEditor(1);
            });
            // Rights, marks and the question to the operator are all handled in deleteRecords.
            addStandardCommand(cmd::remove, [this] { deleteRecords(); });
            if (decl.deleteAll)
                addStandardCommand(cmd::removeAll, [this] { deleteAllRecords(); });
            addPopupSeparator();
        }
        // The two mark entries have one of two places: before the command named by marksBefore, or
        // after the declared commands when that name is empty or not found. marksAdded keeps them
        // from being added twice and starts out true for a list without marks.
        auto addMarks = [this] {
            addStandardCommand(cmd::markAll, [this] { markAll(true); });
            addStandardCommand(cmd::clearMarks, [this] { markAll(false); });
        };
        bool marksAdded = decl.markField.isEmpty();
        for (const Command &c : decl.commands) {
            // Left for the second loop below, which runs after the export entry has been added.
            if (c.afterExport)
                continue;
            if (!marksAdded && c.name == decl.marksBefore) {
                addMarks();
                marksAdded = true;
            }
            addCommand(c.name, c.caption, c.shortcut, [this, c] { runDeclared(c, m_rows->isEmpty()); });
        }
        if (!marksAdded)
            addMarks();
        addStandardCommand(cmd::exportRows, [this] {
            if (!allowed(m_rights.exportRows))
                return;
            // Read before the export: the list may close while its progress window shows.
            const bool onePage = m_decl.paged && m_paging.onePageOfMore();
            const QString told = kOnePageExported.arg(m_rows->rowCount()).arg(m_paging.pageCount);
            const QPointer<PagedList> self(this);
            // The note needs three things: the export succeeded, only one page of several was
            // loaded, and the window still exists. 50 rows of a list of 7 pages are reported with
            // exactly these two numbers.
            if (exportGrid(m_grid) && onePage && self)
                ShowMessage(self, told);
        });
        for (const Command &c : decl.commands)
            if (c.afterExport)
                addCommand(c.name, c.caption, c.shortcut, [this, c] { runDeclared(c, m_rows->isEmpty()); });
        addStandardCommand(cmd::refresh, [this] { refresh(); });
    }
    // The close command always exists, as the buttons need it; the last argument only decides
    // whether the popup shows it. A chooser's popup never does.
    addStandardCommand(
        cmd::close, [this] { close(); }, decl.exitInPopup && !picks);
    // The paging and search commands carry false: they are reached by their buttons and have no
    // entry in the popup.
    addCommand(
        QStringLiteral("first"), QStringLiteral("首页"), {}, [this] { page(Paging::Action::First); }, false);
    addCommand(
        QStringLiteral("prior"), QStringLiteral("上一页"), {}, [this] { page(Paging::Action::Prior); }, false);
    addCommand(
        QStringLiteral("next"), QStringLiteral("下一页"), {}, [this] { page(Paging::Action::Next); }, false);
    addCommand(
        QStringLiteral("last"), QStringLiteral("尾页"), {}, [this] { page(Paging::Action::Last); }, false);
    addCommand(
        QStringLiteral("all"), QStringLiteral("全部"), {}, [this] { page(Paging::Action::All); }, false);
    addCommand(
        QStringLiteral("search"), picks ? QStringLiteral("查询(&F)") : QStringLiteral("查询"), {}, [this] { search(); },
        false);
    // Greys out what the operator may not do. An empty right name means that none is needed.
    // Choosers are left out, since they may offer add and edit without a right.
    if (!picks)
        for (const auto &[name, right] :
             {std::pair{cmd::add, m_rights.add}, std::pair{cmd::edit, m_rights.change},
              std::pair{cmd::remove, m_rights.remove}, std::pair{cmd::removeAll, m_rights.remove},
              std::pair{cmd::exportRows, m_rights.exportRows}})
            setCommandEnabled(name, right.isEmpty() || HasRight(right));

    m_rows->setObjectName(QStringLiteral("ClientDataSet1"));
    // The mark is no stored value: it is worked out from m_marks by the row's key. A sort or a
    // moved row therefore keeps its mark, and nothing has to be written back.
    if (!decl.markField.isEmpty())
        m_rows->addCalculatedField({decl.markField, FieldType::Boolean},
                                   [this](const RowSet &, int storage) { return m_marks.contains(keyOf(storage)); });
    for (const CalculatedColumn &c : decl.calculated)
        m_rows->addCalculatedField({c.field, FieldType::String}, c.value);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setRowSet(m_rows);
    m_grid->setColumns(gridColumns(decl.columns));
    // Clicks on a title are handled below, where declaredSortable can refuse a column.
    m_grid->setTitleClickSort(false);
    m_grid->setToolTip(decl.gridHint.isEmpty() ? kGridHint : decl.gridHint);
    m_grid->setFrozenColumns(qMin(3, int(decl.columns.size())));
    // Stands before LoadGridColumns because the layout is among the reads sent ahead and is needed
    // on the very next lines.
    readAhead();
    // The operator's layout places the columns: the mark column is found after it.
    if (decl.layoutForm > 0)
        m_ownLayout = LoadGridColumns(m_grid, decl.layoutForm);
    // Stays -1 when the list has no mark field or the layout does not show it; clicks and the
    // space key then mark nothing.
    m_markColumn = decl.markField.isEmpty() ? -1 : m_grid->findColumn(decl.markField);
    // One of the two styles is installed, never both. The range test keeps isMarked from being
    // asked about a row that is not there.
    if (decl.painter.painted())
        PaintedRowStyle::install(m_grid, decl.painter);
    else
        RowStyle::install(m_grid, decl.redText,
                          [this](int row) { return row >= 0 && row < m_rows->rowCount() && isMarked(row); })
            ->setStripe(decl.stripe);
    attachPopup(m_grid->view());
    if (!decl.popupName.isEmpty())
        popup()->setObjectName(decl.popupName);
    connect(m_grid->view(), &QAbstractItemView::pressed, this, [this](const QModelIndex &i) {
        // Remembers that the last press was on a cell. A click on a title clears it, so a double
        // click that follows sorting does not open an editor.
        m_cellClicked = true;
        if (i.column() == m_markColumn && m_markColumn >= 0 && !m_rows->isEmpty())
            setMark(i.row(), !isMarked(i.row()));
    });
    // Space marks the current row as a click on its mark does.
    m_grid->setMarkKey(m_markColumn >= 0);
    connect(m_grid, &DataGrid::markKeyPressed, this, [this](int row) {
        if (m_markColumn >= 0 && row < m_rows->rowCount())
            setMark(row, !isMarked(row));
    });
    connect(m_grid->view(), &QAbstractItemView::doubleClicked, this, [this] {
        if (!m_cellClicked)
            return;
        // The first that applies wins: a chooser confirms, a declared handler runs on a row, and
        // otherwise the editor opens under the same tests as the edit command.
        if (m_decl.pick != Pick::None)
            confirm();
        else if (m_decl.doubleClicked) {
            if (!m_rows->isEmpty())
                m_decl.doubleClicked(*this);
        } else if (!m_decl.readOnly && !m_rows->isEmpty() && allowed(m_rights.change) && authorsRow(true))
            openEditor(1);
    });
    // A chooser takes Enter in its rows as a double click on the current row.
    m_grid->setChooseKey(m_decl.pick != Pick::None);
    connect(m_grid, &DataGrid::chooseKeyPressed, this, [this] {
        if (m_decl.pick != Pick::None)
            confirm();
    });
    connect(m_grid, &DataGrid::titleClicked, this, [this](int c) {
        m_cellClicked = false;
        if (c >= 0 && c < m_grid->columnCount() && declaredSortable(m_decl, m_grid->column(c).field))
            SortGridByColumn(m_grid, c);
    });
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    // buildTop returns nothing: it makes Panel1, and for a chooser Panel2, as children of the
    // list. They are found by these names and laid out further down, so the names must stay the
    // same in both places.
    buildTop();
    auto *split = new QSplitter(this);
    // Added first, so the tree stands to the left of the list.
    if (decl.treeKind > 0 || decl.listTree.shown()) {
        split->addWidget(buildTree());
    }
    QWidget *legend = rowLegend(decl.painter, this);
    // With nothing to stand under it, the grid goes straight into the splitter. Each of the four
    // extras brings in the vertical splitter.
    if (decl.lowerTabs.isEmpty() && !legend && !decl.below && decl.contentField.isEmpty()) {
        split->addWidget(m_grid);
    } else {
        // The list over its legend, and the lower tabs under both.
        auto *column = new QSplitter(Qt::Vertical, split);
        auto *upper = new QWidget(column);
        auto *upperLay = new QVBoxLayout(upper);
        upperLay->setContentsMargins(0, 0, 0, 0);
        upperLay->setSpacing(0);
        upperLay->addWidget(m_grid, 1);
        if (legend)
            upperLay->addWidget(legend);
        column->addWidget(upper);
        if (decl.below)
            column->addWidget(decl.below(*this, column));
        if (!decl.contentField.isEmpty()) {
            auto *tabs = new QTabWidget(column);
            tabs->setObjectName(QStringLiteral("contentTabs"));
            m_content = new QPlainTextEdit(tabs);
            m_content->setObjectName(QStringLiteral("contentMemo"));
            m_content->setReadOnly(true);
            tabs->addTab(m_content, QStringLiteral("内容"));
            tabs->setMaximumHeight(140);
            column->addWidget(tabs);
        }
        if (!decl.lowerTabs.isEmpty()) {
            buildLowerTabs(column);
            column->addWidget(m_lowerTabs);
        }
        // The upper part takes the spare height; the parts under it are given no stretch.
        column->setStretchFactor(0, 3);
        split->addWidget(column);
    }
    // At this point the last widget is the list itself, so it takes the spare width. The side
    // panel is added after this line; made earlier, it would be the one to stretch.
    split->setStretchFactor(split->count() - 1, 1);
    if (!decl.sideButtons.isEmpty()) {
        auto *side = new QWidget(split);
        side->setObjectName(decl.sideName);
        auto *sideLay = new QVBoxLayout(side);
        sideLay->setContentsMargins(4, 4, 4, 4);
        for (const auto &[command, button] : decl.sideButtons) {
            QToolButton *b = commandButton(command, button, side);
            b->setToolButtonStyle(Qt::ToolButtonTextOnly);
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            sideLay->addWidget(b);
        }
        if (!decl.sideHelpLink.isEmpty()) {
            // The link runs the list's "help" command when there is one, such as helpCommand()
            // declares, and does nothing otherwise.
            auto *help = NewHelpLink(side, decl.sideHelpLink, [this] {
                if (QAction *a = command(QStringLiteral("help")))
                    a->trigger();
            });
            sideLay->addWidget(help);
        }
        sideLay->addStretch();
        split->addWidget(side);
    }
    if (decl.treeKind > 0 || decl.listTree.shown())
        keepSideTreeNarrow(split);
    // After a reset each tab is out of date even if the current row has the same key as before.
    // rowMoved compares keys and could not see that on its own.
    connect(m_rows, &RowSet::resetDone, this, [this] {
        for (TabState &t : m_tabs)
            t.fresh = false;
    });
    connect(m_rows, &RowSet::currentChanged, this, [this] { rowMoved(); });
    // Removing a row can leave the current number unchanged while another row moves into it, so
    // this counts as a move too.
    connect(m_rows, &RowSet::rowsRemoved, this, [this] { rowMoved(); });
    lay->addWidget(findChild<QWidget *>(QStringLiteral("Panel1")));
    // Only a chooser has this panel; elsewhere the search box sits in Panel1.
    if (auto *search = findChild<QWidget *>(QStringLiteral("Panel2")))
        lay->addWidget(search);
    lay->addWidget(split, 1);
    auto *bottom = new QHBoxLayout;
    m_panels->setObjectName(QStringLiteral("StatusBar1"));
    bottom->addWidget(m_panels, 1);
    for (const auto &[name, object] :
         {std::pair{"first", "SpBtFirst"}, std::pair{"prior", "SpBtPrior"}, std::pair{"next", "SpBtNext"},
          std::pair{"last", "SpBtLast"}, std::pair{"all", "SpBtAll"}})
        bottom->addWidget(commandButton(QString::fromLatin1(name), QString::fromLatin1(object), this));
    lay->addLayout(bottom);
    // An unpaged list hides the whole bottom line, the status panels included. The widgets exist
    // all the same, so code that writes to them needs no test.
    if (!decl.paged)
        for (int i = 0; i < bottom->count(); ++i)
            if (QWidget *w = bottom->itemAt(i)->widget())
                w->hide();
    updatePagingButtons();
    // Tab goes as the list reads: the tool bar and its search box (a chooser's own
    // controls put in front of them), the tree, the grid, what is under it, the paging
    // buttons. The grid, made first, led the way before.
    chainFocusAsLaidOut(this, lay);
    resize(decl.minimumSize);
    // Comes last, because it empties the popup and fills it again from the commands registered
    // above, those of the lower tabs among them.
    if (!decl.popupOrder.isEmpty())
        arrangePopup(*this, decl.popupOrder);
}

// The search box with a label and no mode box. m_mode stays null, and search() then uses the first
// declared mode.
void PagedList::buildSearchBox(QWidget *parent, QBoxLayout *bar)
{
    bar->addWidget(new QLabel(m_decl.searchLabel, parent));
    m_text = new QLineEdit(parent);
    m_text->setObjectName(QStringLiteral("Edit1"));
    bar->addWidget(m_text, 1);
    bar->addWidget(commandButton(QStringLiteral("search"), QStringLiteral("SpeedButton3"), parent));
    connect(m_text, &QLineEdit::returnPressed, this, [this] { search(); });
    if (!m_decl.searchTip.isEmpty())
        InstallHintBalloon(m_text, m_decl.searchTip, this);
}

// Two shapes: a chooser has its tool bar in Panel1 and its search box in Panel2 and returns early;
// an ordinary list has one bar holding the search, its own controls, a stretch and the buttons.
void PagedList::buildTop()
{
    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("Panel1"));
    auto *bar = new QHBoxLayout(top);
    bar->setContentsMargins(2, 2, 2, 2);
    if (m_decl.pick != Pick::None) {
        // The chooser's tool bar, and the search box above the grid.
        int n = 0;
        // The buttons are numbered by what is really there: a chooser with neither marks nor
        // editor has confirm, refresh and close as ToolButton1 to ToolButton3. With an editor,
        // close becomes ToolButton5.
        for (const QString &c : {QStringLiteral("confirm"), cmd::refresh, cmd::markAll, cmd::clearMarks, cmd::add,
                                 cmd::edit, cmd::close}) {
            if (c == cmd::close) // the chooser's declared buttons stand before its 退出
                for (const auto &[declared, button] : m_decl.topButtons)
                    bar->addWidget(commandButton(declared, button, top));
            if (command(c))
                bar->addWidget(commandButton(c, QStringLiteral("ToolButton%1").arg(++n), top));
        }
        bar->addStretch();
        auto *panel = new QWidget(this);
        panel->setObjectName(QStringLiteral("Panel2"));
        auto *line = new QHBoxLayout(panel);
        line->setContentsMargins(2, 2, 2, 2);
        buildSearchBox(panel, line);
        // Needs m_text, so it has to follow buildSearchBox.
        m_grid->enterRowsFrom(m_text);
        if (m_decl.extendTop) // a chooser's own controls go beside its search box
            m_decl.extendTop(*this, line);
        return;
    }
    // A search label wins over search modes: with both declared, no mode box is made.
    if (!m_decl.searchLabel.isEmpty()) {
        buildSearchBox(top, bar);
    } else if (!m_decl.searchModes.isEmpty()) {
        // Without the mode box the first search mode always applies, none remembered.
        if (m_decl.modeBox) {
            m_mode = new QComboBox(top);
            m_mode->setObjectName(QStringLiteral("ComboBox1"));
            // The entries follow the declaration one for one, since search() and modeChanged() use
            // the box's index directly as an index into searchModes.
            for (const SearchMode &m : m_decl.searchModes)
                m_mode->addItem(m.caption);
            m_mode->setMaxVisibleItems(int(m_decl.searchModes.size()));
            bar->addWidget(m_mode);
            // activated is raised only by the operator's choice. Setting the remembered mode in
            // showEvent therefore does not load the list a second time.
            connect(m_mode, &QComboBox::activated, this, [this](int i) { modeChanged(i); });
            // Lets eventFilter() send Enter in the mode box on to the text box.
            m_mode->installEventFilter(this);
        }
        if (m_decl.searchText) {
            m_text = new QLineEdit(top);
            m_text->setObjectName(QStringLiteral("Edit1"));
            bar->addWidget(m_text);
            connect(m_text, &QLineEdit::returnPressed, this, [this] { search(); });
            if (!m_decl.searchTip.isEmpty())
                InstallHintBalloon(m_text, m_decl.searchTip, this);
        }
        bar->addWidget(commandButton(QStringLiteral("search"), QStringLiteral("SpeedButton3"), top));
    }
    if (m_decl.extendTop)
        m_decl.extendTop(*this, bar);
    bar->addStretch();
    for (const auto &[command, button] : m_decl.topButtons)
        bar->addWidget(command == kOtherOperations ? otherOperationsButton(*this, button, top)
                                                   : commandButton(command, button, top));
    // A read-only list has not registered these commands, so it gets no buttons for them.
    if (!m_decl.readOnly) {
        bar->addWidget(commandButton(cmd::add, QStringLiteral("SpBtAdd"), top));
        bar->addWidget(commandButton(cmd::edit, QStringLiteral("SpBtEdit"), top));
        bar->addWidget(commandButton(cmd::remove, QStringLiteral("SpBtDelete"), top));
    }
    bar->addWidget(commandButton(cmd::close, QStringLiteral("SpBtClose"), top));
}

// Only makes the empty tree; showEvent fills it, with its signals blocked so that filling is not
// taken for a choice.
QWidget *PagedList::buildTree()
{
    auto *pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("PageControl1"));
    auto *sheet = new QWidget(pages);
    sheet->setObjectName(QStringLiteral("TabSheet1"));
    auto *l = new QVBoxLayout(sheet);
    l->setContentsMargins(0, 0, 0, 0);
    m_tree = new QTreeWidget(sheet);
    m_tree->setObjectName(QStringLiteral("TreeView1"));
    m_tree->setHeaderHidden(true);
    l->addWidget(m_tree);
    pages->addTab(sheet, m_decl.listTree.shown() && !m_decl.listTree.caption.isEmpty() ? m_decl.listTree.caption
                                                                                       : m_decl.treeCaption);
    chooseByCurrentNode(m_tree, [this](QTreeWidgetItem *) { treeClicked(); });
    return pages;
}

// Nothing comes back only when there is no tree or no current node. The root does come back,
// marked root, and callers treat it as no restriction.
std::optional<TreeNode> PagedList::selectedNode() const
{
    const QTreeWidgetItem *item = m_tree ? m_tree->currentItem() : nullptr;
    if (!item)
        return std::nullopt;
    TreeNode n;
    n.name = item->text(0);
    // Without a category kind the nodes are those of fillListTree, where only the root has no
    // parent.
    if (m_decl.treeKind <= 0) {
        n.root = !item->parent(); // "全部"
        n.id = listTreeNodeId(item);
        return n;
    }
    const CategoryNodeData c = CategoryNode(item);
    n.id = c.id;
    n.name = c.name.isEmpty() ? item->text(0) : c.name;
    n.levelcode = c.levelcode;
    // The id -1 alone does not make a root: it must also be the first top-level node. The
    // const_cast is there because indexOfTopLevelItem takes a non-const pointer, though it changes
    // nothing.
    n.root = c.id == -1 && m_tree->indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(item)) == 0;
    return n;
}

bool PagedList::selectNode(qint64 id)
{
    if (!m_tree)
        return false;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        // The root is passed over on purpose: in a list tree its id 0 would otherwise match a
        // search for 0. When no node fits, the selection stays as it is and false is returned.
        const bool root = m_decl.treeKind <= 0 ? !(*it)->parent() : m_tree->indexOfTopLevelItem(*it) == 0;
        const qint64 node = m_decl.treeKind <= 0 ? listTreeNodeId(*it) : CategoryNode(*it).id;
        if (!root && node == id) {
            m_tree->setCurrentItem(*it);
            return true;
        }
    }
    return false;
}

// Defined here, where ReadAhead is a complete type, as the unique_ptr that holds it needs for its
// deletion.
PagedList::~PagedList() = default;

void PagedList::readAhead()
{
    // The layout, the tree, the first page, the search mode and the hooks' own reads
    // depend on no answer of one another. An opening of the declaration's own may change
    // the list's condition: then the page goes after it (pageAndModeReads).
    const PagedListDecl &d = m_decl;
    QList<ListRead> reads;
    if (d.layoutForm > 0)
        reads << queryRead(gridLayoutRequest(d.layoutForm));
    if (d.treeKind > 0)
        reads << queryRead(categoryTreeRequest(d.treeKind));
    else if (d.listTree.shown() && d.listTree.query > 0)
        reads << queryRead(listTreeRequest(d.listTree));
    // Goes ahead only while the condition is already certain; otherwise showEvent asks for the
    // page after the opening has run.
    if (firstPageAhead())
        reads << firstPageReads(d.condition, d.openingSearch, QString());
    // The search mode depends on no condition: it goes ahead also before an opening.
    if (d.pick == Pick::None && d.searchLabel.isEmpty() && !d.searchModes.isEmpty() && d.modeBox)
        reads << searchModeRead(d.caption);
    if (d.readsAhead)
        reads << d.readsAhead();
    {
        // A list read under the loading window is so when its rows go ahead too.
        std::optional<LoadingWindow> loading;
        // The window closes at the end of this block, as soon as the requests have been handed
        // over.
        if (d.loadingWindow && firstPageAhead())
            loading.emplace();
        m_readAhead = std::make_unique<ReadAhead>(std::move(reads));
    }
    // A list shown as it is made takes them in its first showing, before the event loop
    // runs again; one shown later (a tab opened afterwards) reads anew, not answers of
    // then.
    if (m_readAhead->waiting() > 0)
        QTimer::singleShot(0, this, [this] { m_readAhead.reset(); });
}

bool PagedList::firstPageAhead() const
{
    // An opening hook may change the condition, so the page waits for it, unless an opening search
    // is declared. A load suffix is worked out at each load and therefore always holds the page
    // back.
    return (!m_decl.opening || !m_decl.openingSearch.isEmpty()) && !m_decl.loadSuffix;
}

QList<ListRead> PagedList::firstPageReads(const QString &condition, const QString &search,
                                          const QString &searchText) const
{
    // The requests openPage() sends for page 1 (m_paging restarted) of the list as it
    // stands: a list with the server's sums asks for its counts right after its rows,
    // so that both go in one round trip.
    const Paging fresh;
    // An unpaged list needs a single request. It must match the one openPage() builds, and so must
    // the paged ones below: a parameter changed there has to be changed here as well.
    if (!m_decl.paged || !fresh.pagingOn)
        return {queryRead(queryRequest(0, 0, m_decl.query, fresh.page, condition, search, searchText))};
    QList<ListRead> reads{queryRead(listPageRequest(0, m_decl.query, fresh.page, condition, search, searchText, 1))};
    if (m_decl.sumsOnServer) {
        ListRead counts = queryRead(listPageRequest(0, m_decl.query, fresh.page, condition, search, searchText, 2));
        // The second answer holds counts and sums, not rows, and is marked so.
        counts.bringsRows = false;
        reads << counts;
    }
    return reads;
}

QList<ListRead> PagedList::pageAndModeReads() const
{
    // Unlike the constructor's reads this uses the state as it is now, with whatever the opening
    // put into the condition and the search.
    QList<ListRead> reads =
        firstPageReads(m_decl.loadSuffix ? m_condition + m_decl.loadSuffix() : m_condition, m_search, m_searchText);
    if (m_mode)
        reads << searchModeRead(m_decl.caption);
    return reads;
}

void PagedList::showEvent(QShowEvent *e)
{
    FrameWindow::showEvent(e);
    // Everything below happens once, at the first showing. Hiding the list and showing it again
    // keeps its rows, its search and its page.
    if (m_loaded)
        return;
    m_loaded = true;
    // A list inside another window (a picker's bills) is never closed itself: it keeps its
    // search mode when that window closes.
    if (auto *host = qobject_cast<QDialog *>(window()); host && host != this)
        connect(host, &QDialog::finished, this, [this] { closing(); });
    // What was read ahead serves this opening alone.
    const std::unique_ptr<ReadAhead> ahead = std::move(m_readAhead);
    // The tree's fill and the opening's node are no choice: the opening reads the list.
    const QSignalBlocker quiet(m_tree);
    if (m_tree && m_decl.treeKind > 0)
        FillCategoryTree(true, m_tree, m_decl.treeKind, m_decl.treeKey);
    else if (m_tree)
        fillListTree(m_tree, m_decl.listTree);
    // The state is reset before the opening hook runs, so that what the hook sets for condition
    // and search is what gets loaded.
    m_paging.restart();
    m_searchText.clear();
    m_condition = m_decl.condition;
    m_search = m_decl.openingSearch;
    if (m_decl.opening) {
        m_decl.opening(*this);
        // The boxes an opening adds (a side panel's) take their keys and their place in Tab.
        keysOfNewBoxes();
        chainFocusAsLaidOut(this, layout());
    }
    // The page and the mode, when the opening's condition kept them from going ahead.
    std::optional<ReadAhead> pageAndMode;
    // The page read ahead serves only if the hook left condition, search and search text as they
    // were when it was requested. One difference is enough to ask anew.
    const bool pageWentAhead = firstPageAhead() && m_condition == m_decl.condition &&
                               m_search == m_decl.openingSearch && m_searchText.isEmpty();
    if (!pageWentAhead) {
        std::optional<LoadingWindow> loading;
        if (m_decl.loadingWindow)
            loading.emplace();
        pageAndMode.emplace(pageAndModeReads());
    }
    openPage();
    if (m_mode) {
        // The first argument 0 loads the remembered mode, 1 in closing() saves it. A number
        // outside the box, say 5 with four modes, falls back to the first.
        const int mode = LoadOrSaveSearchMode(0, m_decl.caption, 0);
        m_mode->setCurrentIndex(mode >= 0 && mode < m_mode->count() ? mode : 0);
    }
    if (m_text)
        m_text->setFocus();
}

bool PagedList::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_mode && e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent *>(e)->key();
        // The key is swallowed only when there is a text box to go to.
        if ((k == Qt::Key_Return || k == Qt::Key_Enter) && m_text) {
            m_text->setFocus();
            return true;
        }
    }
    return FrameWindow::eventFilter(o, e);
}

void PagedList::closing()
{
    // A list that was never shown has not loaded its remembered mode; saving then would put the
    // box's starting entry in its place.
    if (m_mode && m_loaded)
        LoadOrSaveSearchMode(1, m_decl.caption, m_mode->currentIndex());
}

// The one place where the main rows are read. Condition, search and m_paging must be set before
// the call. The result is false only when a paged read failed, which page() uses to go back; the
// other callers do not look at it.
bool PagedList::openPage(PageStep step)
{
    ClearGridSort(*m_rows);
    m_grid->clearSortIndicator();
    // Marks belong to the rows loaded: each step, search and refresh starts without any.
    m_marks.clear();
    std::optional<LoadingWindow> loading;
    if (m_decl.loadingWindow)
        loading.emplace();
    m_rows->disableControls();
    const bool paging = m_decl.paged && m_paging.pagingOn;
    // The suffix goes into a local, not into m_condition, so repeated loads do not pile it up.
    const QString condition = m_decl.loadSuffix ? m_condition + m_decl.loadSuffix() : m_condition;
    // A list the server refused with a message (a search typed too long, a list closed to
    // the operator) tells the clerk why it stays empty.
    QString refusal;
    const auto tellRefusal = [this, &refusal, &loading] {
        // The loading window is closed first, so that it does not stand over the message.
        loading.reset();
        if (!refusal.isEmpty())
            ShowMessage(this, refusal);
    };
    if (!paging) {
        const int pages =
            RunPagedQuery(queryRequest(0, 0, m_decl.query, m_paging.page, condition, m_search, m_searchText), m_panels,
                          0, m_paging.page, m_rows, &refusal);
        // Keys and sums of an earlier page are dropped: no later step may start from a page that
        // is no longer shown.
        m_keys = {};
        m_sumsOf.clear();
        m_grid->setFooterSums({});
        m_rows->enableControls();
        m_paging.answered(pages);
        updatePagingButtons();
        tellRefusal();
        // Always true here, even after a refusal, so switching to the whole list is not taken
        // back.
        return true;
    }
    // A step from a page without keys (a query without a sort key) goes by number.
    const QString anchor = step == PageStep::After ? m_keys.last : step == PageStep::Before ? m_keys.first : QString();
    if ((step == PageStep::After || step == PageStep::Before) && anchor.isEmpty())
        step = PageStep::Offset;
    // Sums over all rows stay while the clerk steps through the pages of one list.
    const QString listText = condition + QLatin1Char('\n') + m_search + QLatin1Char('\n') + m_searchText;
    // A load by number always asks for the sums again; the other steps do so only if the sums held
    // belong to another list text.
    const bool askSums = m_decl.sumsOnServer && (step == PageStep::Offset || m_sumsOf != listText);
    if (askSums) {
        // Cleared before the read, so that a failure leaves no sums of the former list under the
        // grid.
        m_sumsOf.clear();
        m_grid->setFooterSums({});
    }
    const bool shown = RunListPage(0, m_decl.query, m_paging.page, condition, m_search, m_searchText, step, anchor,
                                   m_rows, &m_keys, &refusal);
    // Released whether or not the page came, to match disableControls above.
    m_rows->enableControls();
    // A page before a row that reached the list's start is its first page (rows before
    // it were removed since): shown and counted as page 1.
    if (shown && m_keys.firstPage)
        m_paging.page = 1;
    // The last page is read from the end of the list as it stands, counted anew: its
    // number is that count's, not the page count the buttons were given before rows
    // were written or removed.
    if (shown && step == PageStep::Last && m_keys.pages > 0)
        m_paging.page = int(m_keys.pages);
    int pages = 0;
    if (shown) {
        // The rows are painted before the list is counted; counts kept on the server
        // came with the rows.
        if (askSums) {
            // repaint() and not update(): the count below returns only when it is done, and a
            // queued repaint would wait behind it.
            if (m_grid->isVisible())
                m_grid->view()->viewport()->repaint();
            QVariantMap sums;
            pages = RunListCount(0, m_decl.query, m_paging.page, condition, m_search, m_searchText, m_panels, &sums);
            // Empty sums leave m_sumsOf empty, so the next step asks for them again.
            if (!sums.isEmpty()) {
                m_sumsOf = listText;
                m_grid->setFooterSums(sums);
            }
        } else if (m_keys.records >= 0) {
            pages = ShowListCounts(m_panels, m_keys.pages, m_keys.records, m_paging.page);
        } else {
            if (m_grid->isVisible())
                m_grid->view()->viewport()->repaint();
            pages = RunListCount(0, m_decl.query, m_paging.page, condition, m_search, m_searchText, m_panels);
        }
    } else {
        // The page count stays 0 on this path. page() puts the former paging back; after a failed
        // search, page 1 with no pages has nothing to step to.
        ShowFailedCounts(m_panels, 1);
    }
    m_paging.answered(pages);
    // After answered(), because the rows really seen behind the page outweigh the count it was
    // given.
    if (shown && step == PageStep::After)
        m_paging.rowsFollow(m_keys.rowsAfter);
    updatePagingButtons();
    tellRefusal();
    return shown;
}

void PagedList::updatePagingButtons()
{
    setCommandEnabled(QStringLiteral("first"), m_paging.first);
    setCommandEnabled(QStringLiteral("prior"), m_paging.prior);
    setCommandEnabled(QStringLiteral("next"), m_paging.next);
    setCommandEnabled(QStringLiteral("last"), m_paging.last);
    setCommandEnabled(QStringLiteral("all"), m_paging.all);
}

void PagedList::page(Paging::Action a)
{
    // A page that did not come (the connection broke) leaves the paging where it was, so
    // that the button asks for it again; the page it stood on is counted from still.
    const Paging before = m_paging;
    // False means that the page was already at the edge. Nothing is read then, but the flags may
    // have changed, so the buttons are updated all the same.
    const bool request = m_paging.press(a);
    // First and All have no row to start from and go by number.
    if (request && !openPage(a == Paging::Action::Next    ? PageStep::After
                             : a == Paging::Action::Prior ? PageStep::Before
                             : a == Paging::Action::Last  ? PageStep::Last
                                                          : PageStep::Offset)) {
        m_paging = before;
        updatePagingButtons();
        return;
    }
    if (a == Paging::Action::All)
        m_paging.first = m_paging.prior = m_paging.next = m_paging.last = false;
    updatePagingButtons();
}

// The condition of the selected node, empty for no node or the root, so that callers can simply
// leave it out.
QString PagedList::treePart() const
{
    const std::optional<TreeNode> node = selectedNode();
    if (!node || node->root)
        return {};
    // Fixed nodes are numbered from 1. A number outside the list gives an empty condition instead
    // of an error.
    if (m_decl.treeKind <= 0 && !m_decl.listTree.fixedNodes.isEmpty())
        return m_decl.listTree.fixedNodes.value(int(node->id) - 1).condition;
    // A node with id 12 puts 12 in place of each %1 in the declared condition.
    if (m_decl.treeKind <= 0)
        return QString(m_decl.listTree.nodeCondition).replace(QStringLiteral("%1"), QString::number(node->id));
    // Matches by the start of the level code: code 0102 gives like '0102%', which finds 0102
    // itself and each longer code beginning with it, such as 010203.
    return m_decl.treeLevelcode + QStringLiteral(" like '") + QuoteSql(node->levelcode) + QStringLiteral("%'");
}

// Builds condition, search and search text from the box, the mode and the tree, then starts again
// at page 1. The members are set only at the end, so the early returns leave the list and its
// paging untouched.
void PagedList::search()
{
    // Blanks around the text are no part of what is sought ("A001 " finds A001).
    const QString typed = m_text ? m_text->text().trimmed() : QString();
    // The hook gets the text already made fit for SQL, escaped for like or only quoted as the list
    // declares; it must not be quoted again.
    const QString t = m_decl.likeEscape ? likeText(typed) : QuoteSql(typed);
    // A declared hook takes over completely: modes, tree part and suffixes below do not apply. The
    // root is passed to it as null, the same as no node.
    if (m_decl.searchCondition) {
        const std::optional<TreeNode> node = selectedNode();
        m_search.clear();
        m_searchText.clear();
        m_condition = m_decl.searchCondition(*this, t, node && !node->root ? &*node : nullptr);
        m_paging.restart();
        openPage();
        if (m_text)
            m_text->setFocus();
        return;
    }
    // Without a mode box the first mode applies; -1 stands for a list that declares none.
    const int mode = m_mode ? m_mode->currentIndex() : (m_decl.searchModes.isEmpty() ? -1 : 0);
    QString cond, search, searchText;
    // An empty box, or a mode that ignores the text, lists everything the tree and the suffixes
    // allow.
    if (typed.isEmpty() || (mode >= 0 && mode < m_decl.searchModes.size() && m_decl.searchModes[mode].textIgnored)) {
        cond = kEmptyCondition;
    } else if (mode >= 0 && mode < m_decl.searchModes.size() && !m_decl.searchModes[mode].search.isEmpty()) {
        cond = kEmptyCondition;
        search = m_decl.searchModes[mode].search;
        searchText = typed;
    } else {
        if (mode < 0 || mode >= m_decl.searchModes.size())
            return;
        const SearchMode &m = m_decl.searchModes[mode];
        if (m.condition.isEmpty())
            return; // 显示全部 with a text does nothing
        // A number goes to the server as the C locale writes it: the typed "1,000" or a
        // locale's "0,8" would be refused there and leave the list silently empty.
        double number = 0;
        if (m.number && !toNumber(typed, &number)) {
            ShowMessage(this, m.notNumberText);
            // m_text needs no test here: a text was typed, so the box exists.
            m_text->setFocus();
            return;
        }
        // A text fills each like pattern escaped and followed by its escape: the mode
        // finds rows containing the text typed, a typed % or _ matching itself.
        cond = m.number ? QString(m.condition).replace(QStringLiteral("%1"), numberText(number))
                        : likeFilled(m.condition, typed);
    }
    // The selected node narrows each kind of search above, as in " 1=1 and ... like '0102%'".
    const QString tree = treePart();
    if (!tree.isEmpty())
        cond += QStringLiteral(" and ") + tree;
    // The declared condition takes no part in a search, unlike in treeClicked(). What must hold
    // for each search comes from searchSuffix and the suffix hook.
    m_condition = cond + m_decl.searchSuffix + suffix();
    m_search = search;
    m_searchText = searchText;
    m_paging.restart();
    openPage();
    if (m_decl.searchRefocuses && m_text) {
        m_text->setFocus();
        // Puts the cursor behind the text without selecting it, so that the operator can type on.
        m_text->end(false);
    }
}

// Lists the chosen node under the declared condition. Whatever is in the search box is left there
// but not applied.
void PagedList::treeClicked()
{
    if (!m_tree->currentItem())
        return;
    if (m_decl.nodeCondition) {
        const std::optional<TreeNode> node = selectedNode();
        m_search.clear();
        m_searchText.clear();
        // A hook replaces the built condition as a whole, the suffix included; the root reaches it
        // as null.
        m_condition = m_decl.nodeCondition(*this, node && !node->root ? &*node : nullptr);
        m_paging.restart();
        openPage();
        return;
    }
    m_search.clear();
    m_searchText.clear();
    const QString tree = treePart();
    const QString base = m_decl.condition.trimmed();
    // Three shapes: the declared condition alone for the root, the node's part alone when nothing
    // is declared, and otherwise both joined by "and" in brackets. The suffix is added after each.
    if (tree.isEmpty())
        m_condition = m_decl.condition;
    else if (base.isEmpty())
        m_condition = QLatin1Char(' ') + tree;
    else
        m_condition = QStringLiteral(" (") + base + QStringLiteral(" and ") + tree + QLatin1Char(')');
    m_condition += suffix();
    m_paging.restart();
    openPage();
}

// Only a mode of the 显示全部 kind loads at once. The others wait for search() and just move the focus
// to the text.
void PagedList::modeChanged(int index)
{
    // A mode with neither a condition nor a search of the server's is 显示全部.
    if (index >= 0 && index < m_decl.searchModes.size() && m_decl.searchModes[index].condition.isEmpty() &&
        m_decl.searchModes[index].search.isEmpty()) {
        // A mode may bring its own condition for showing everything, which then ignores the tree;
        // without one, reload() keeps to the selected node.
        if (!m_decl.searchModes[index].listCondition.isEmpty()) {
            m_search.clear();
            m_searchText.clear();
            m_condition = m_decl.searchModes[index].listCondition + suffix();
            m_paging.restart();
            openPage();
        } else
            reload();
    }
    if (m_text)
        m_text->setFocus();
}

QString PagedList::suffix() { return m_decl.conditionSuffix ? m_decl.conditionSuffix(*this) : QString(); }

// Back to the list without a search, from page 1. With a node selected it goes through
// treeClicked(), so the node goes on applying.
void PagedList::reload()
{
    if (m_tree && m_tree->currentItem()) {
        treeClicked();
        return;
    }
    m_search.clear();
    m_searchText.clear();
    m_condition = m_decl.condition + suffix();
    m_paging.restart();
    openPage();
}

namespace {

// Moves the focus from a box to the next control when Enter is pressed in it.
class EnterMovesOn : public QObject {
public:
    // Belongs to the box it watches and is deleted with it, so the caller need not keep it.
    EnterMovesOn(QWidget *from, QWidget *to) : QObject(from), m_to(to) { from->installEventFilter(this); }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent *>(e)->key();
            if ((k == Qt::Key_Return || k == Qt::Key_Enter) && m_to) {
                m_to->setFocus();
                return true;
            }
        }
        return QObject::eventFilter(o, e);
    }

private:
    // Becomes null when the target is deleted first; Enter then goes through as usual.
    QPointer<QWidget> m_to;
};

} // namespace

void leadToSearchModes(PagedList &list, QComboBox *box)
{
    QWidget *next = list.findChild<QComboBox *>(QStringLiteral("ComboBox1"));
    // The search by name may find the very box that is to lead on. The text box is taken then, so
    // that the box does not lead to itself.
    if (!next || next == box)
        next = list.findChild<QLineEdit *>(QStringLiteral("Edit1"));
    if (!next)
        return;
    new EnterMovesOn(box, next);
    // A choice from the list moves the focus just as Enter does. The target is the context object,
    // so the connection ends with it.
    QObject::connect(box, &QComboBox::activated, next, [next] { next->setFocus(); });
}

// Turns a list window into a part of another window. confirm() then finds that it is no window any
// more and emits picked instead of closing.
void embedList(PagedList *list)
{
    list->setWindowFlags(Qt::Widget);
    // The window's least size is the host's: kept by the page, it left no height to what
    // stands beside it in the host (a picker's rows and their 确定 pressed to nothing).
    list->setMinimumSize(0, 0);
    // The shortcuts work only while the focus is inside the list. Window-wide they could clash
    // with equal keys of the host, and neither would run.
    for (QAction *a : list->actions())
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    if (QAction *close = list->command(cmd::close)) {
        // With its own close command off, the list does not take the closing key away from its
        // host.
        close->setEnabled(false);
        close->setVisible(false);
        // Hiding an action does not hide a tool button that shows it, so the buttons are looked up
        // by their action.
        for (QToolButton *b : list->findChildren<QToolButton *>())
            if (b->defaultAction() == close)
                b->hide();
    }
}

// Loads the page again without restarting the paging, so the list stays on its page. Marks are
// lost, as with any load.
void PagedList::refresh()
{
    whileRefreshing([this] {
        const QVariant key = m_rows->isEmpty() ? QVariant(0) : m_rows->fieldValue(m_decl.key);
        // A list still on its opening search of the server's day asks by the days its boxes
        // show, as a tree click does: past midnight the server's day is no longer the one
        // they show, and the rows would not be theirs. A list with no boxes to ask by
        // (今日签到情况) asks for the server's day again.
        if (!m_decl.openingSearch.isEmpty() && m_search == m_decl.openingSearch && m_decl.nodeCondition) {
            const std::optional<TreeNode> node = selectedNode();
            m_search.clear();
            m_searchText.clear();
            m_condition = m_decl.nodeCondition(*this, node && !node->root ? &*node : nullptr);
        }
        openPage();
        // Looks for the former row only when the load left another one current. A row no longer on
        // this page is not found elsewhere.
        if (m_decl.refreshRelocates && !m_rows->isEmpty() && m_rows->fieldValue(m_decl.key) != key)
            m_rows->locate(m_decl.key, key);
    });
}

// Runs work with the loading of the lower tabs held back: rowMoved() and a change of tab see
// m_refreshing and do nothing for them. Without it, each move during a reload could send a query
// of its own.
void PagedList::whileRefreshing(const std::function<void()> &work)
{
    // Nested runs (a dialog whose answer refreshes) load once, at the outer end.
    const bool outer = !m_refreshing;
    m_refreshing = true;
    work();
    // An inner run must leave the flag set, or the rest of the outer one would load tabs again.
    if (!outer)
        return;
    m_refreshing = false;
    // All tabs are out of date after a refresh, but only the one in front is read now; another is
    // read when it is turned to.
    for (TabState &t : m_tabs)
        t.fresh = false;
    loadLowerTab();
}

// ---------------------------------------------------------------- lower tabs

void PagedList::buildLowerTabs(QWidget *parent)
{
    m_lowerTabs = new QTabWidget(parent);
    m_lowerTabs->setObjectName(m_decl.lowerTabsName);
    for (int i = 0; i < m_decl.lowerTabs.size(); ++i) {
        const LowerTab &d = m_decl.lowerTabs[i];
        TabState t;
        auto *sheet = new QWidget(m_lowerTabs);
        sheet->setObjectName(d.name);
        auto *lay = new QVBoxLayout(sheet);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(0);
        t.rows = new RowSet(this);
        t.rows->setObjectName(d.rowsName);
        t.grid = new DataGrid(sheet);
        t.grid->setObjectName(d.gridName);
        t.grid->setRowSet(t.rows);
        t.grid->setColumns(gridColumns(d.columns));
        t.grid->setTitleClickSort(false);
        if (d.frozen > 0)
            t.grid->setFrozenColumns(qMin(d.frozen, int(d.columns.size())));
        if (!d.hint.isEmpty())
            t.grid->setToolTip(d.hint);
        if (d.painter.painted())
            PaintedRowStyle::install(t.grid, d.painter);
        else
            RowStyle::install(t.grid, {});
        t.popup = new QMenu(this);
        t.popup->setObjectName(d.popupName);
        RowSet *rows = t.rows;
        for (const Command &c : d.commands) {
            // The command belongs to the window, so toolbar buttons can name it too, but false
            // keeps it out of the main popup. Whether a row is needed is judged by this tab's
            // rows, not by the main list's.
            QAction *a = addCommand(
                c.name, c.caption, c.shortcut, [this, c, rows] { runDeclared(c, rows->isEmpty()); }, false);
            t.popup->addAction(a);
        }
        QWidget *view = t.grid->view();
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        QMenu *menu = t.popup;
        connect(view, &QWidget::customContextMenuRequested, this, [menu, view](const QPoint &p) {
            // A tab without commands shows no empty menu.
            if (!menu->isEmpty())
                menu->popup(view->mapToGlobal(p));
        });
        // Comes after the loop over the commands, because the buttons are made from them.
        if (!d.toolBarName.isEmpty()) {
            auto *bar = new QWidget(sheet);
            bar->setObjectName(d.toolBarName);
            auto *barLay = new QHBoxLayout(bar);
            barLay->setContentsMargins(2, 2, 2, 2);
            for (const auto &[command, button] : d.toolButtons)
                barLay->addWidget(commandButton(command, button, bar));
            barLay->addStretch();
            lay->addWidget(bar);
        }
        if (d.contentField.isEmpty()) {
            lay->addWidget(t.grid, 1);
        } else {
            auto *row = new QHBoxLayout;
            row->setSpacing(0);
            row->addWidget(t.grid, 1);
            auto *side = new QVBoxLayout;
            side->setSpacing(0);
            side->addWidget(new QLabel(d.contentCaption, sheet));
            auto *memo = new QPlainTextEdit(sheet);
            memo->setObjectName(d.contentName);
            memo->setReadOnly(true);
            memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            side->addWidget(memo, 1);
            row->addLayout(side);
            lay->addLayout(row, 1);
            const QString field = d.contentField;
            RowSet *shown = t.rows;
            const auto follow = [memo, shown, field] {
                // Closed rows have no current field to read, so isActive() is tested first and the
                // memo is emptied.
                memo->setPlainText(shown->isActive() && !shown->isEmpty() ? shown->fieldValue(field).toString()
                                                                          : QString());
            };
            // All three signals are needed: a move, a new set of rows, and a removal that brings
            // another row under the same number.
            connect(t.rows, &RowSet::currentChanged, memo, follow);
            connect(t.rows, &RowSet::resetDone, memo, follow);
            connect(t.rows, &RowSet::rowsRemoved, memo, follow);
        }
        // The index is captured and the state looked up at the call. A reference into m_tabs would
        // not do, since the vector grows while this loop runs and may move its elements.
        if (d.rowChanged)
            connect(t.rows, &RowSet::currentChanged, this, [this, i] {
                m_decl.lowerTabs[i].rowChanged(*this, *m_tabs[size_t(i)].rows);
            });
        if (d.doubleClicked)
            connect(t.grid->view(), &QAbstractItemView::doubleClicked, this, [this, i] {
                if (!m_tabs[size_t(i)].rows->isEmpty())
                    m_decl.lowerTabs[i].doubleClicked(*this);
            });
        m_lowerTabs->addTab(sheet, d.caption);
        m_tabs.push_back(t);
    }
    // Connected only after the tabs are in place: adding the first one already changes the current
    // tab and would load before there is anything to show.
    connect(m_lowerTabs, &QTabWidget::currentChanged, this, [this] {
        if (!m_refreshing)
            loadLowerTab();
    });
}

RowSet *PagedList::tabRows(int tab) const
{
    // Null for an index that names no tab, and for any index in a list without lower tabs.
    return tab >= 0 && tab < lowerTabCount() ? m_tabs[size_t(tab)].rows : nullptr;
}

DataGrid *PagedList::tabGrid(int tab) const
{
    return tab >= 0 && tab < lowerTabCount() ? m_tabs[size_t(tab)].grid : nullptr;
}

int PagedList::activeLowerTab() const { return m_lowerTabs ? m_lowerTabs->currentIndex() : -1; }

// Follows the current row: the content memo, then the declared hook, then the lower tab. The first
// two also run during a refresh; only the tabs wait for its end.
void PagedList::rowMoved()
{
    if (m_content)
        m_content->setPlainText(m_rows->isEmpty() ? QString() : m_rows->fieldValue(m_decl.contentField).toString());
    if (m_decl.rowChanged)
        m_decl.rowChanged(*this);
    if (m_tabs.empty() || m_refreshing)
        return;
    // An empty list gives an invalid value, which differs from any key and so makes the tabs out
    // of date as well.
    const QVariant parent = m_rows->isEmpty() ? QVariant() : m_rows->fieldValue(m_decl.key);
    if (parent != m_tabParent)
        for (TabState &t : m_tabs)
            t.fresh = false;
    const int tab = activeLowerTab();
    // The row may be reported again without having changed; a tab still fresh is not read twice.
    if (tab >= 0 && !m_tabs[size_t(tab)].fresh)
        loadTab(tab);
}

// Does not look at fresh: turning to a tab or ending a refresh always reads it again.
void PagedList::loadLowerTab()
{
    const int tab = activeLowerTab();
    if (tab >= 0)
        loadTab(tab);
}

void PagedList::loadTab(int tab)
{
    const LowerTab &d = m_decl.lowerTabs[tab];
    TabState &t = m_tabs[size_t(tab)];
    // Set before the query, together with the parent key, so that a rowMoved() arriving during the
    // load finds the tab up to date and does not start over.
    t.fresh = true;
    m_tabParent = m_rows->isEmpty() ? QVariant() : m_rows->fieldValue(m_decl.key);
    QString condition;
    // The hook decides the whole condition. Otherwise the link field of the current row takes the
    // place of %1; with no current row the condition stays empty and the tab is closed below.
    if (d.conditionOf)
        condition = d.conditionOf(*this);
    else if (!m_rows->isEmpty() && m_rows->currentRow() >= 0)
        condition = QString(d.condition).replace(QStringLiteral("%1"), m_rows->fieldValue(d.link).toString());
    // Remembers the tab's own current row, so that a reload can go back to it. A tab without a key
    // always starts at its first row.
    const QVariant kept = t.rows->isActive() && !t.rows->isEmpty() && !d.key.isEmpty() ? t.rows->fieldValue(d.key)
                                                                                       : QVariant();
    t.rows->disableControls();
    // An empty condition must not reach the server, where it would not restrict the rows; the tab
    // is emptied instead.
    if (condition.isEmpty() || m_rows->isEmpty()) {
        ClearGridSort(*t.rows);
        t.rows->close();
    } else if (OpenQuery(*t.rows, queryRequest(0, 0, d.query, 1, condition)) && kept.isValid() &&
               t.rows->fieldValue(d.key) != kept) {
        t.rows->locate(d.key, kept);
    }
    t.rows->enableControls();
    // Emitted also when the tab was only closed or its query failed, so a listener has to look at
    // the rows itself.
    emit lowerTabLoaded(tab);
}

// Takes a storage row, not a row as shown: callers with a shown row translate it first. Marks are
// kept under this text. A list without the key field gives an empty string for each row.
QString PagedList::keyOf(int storageRow) const
{
    const int f = m_rows->fieldIndex(m_decl.key);
    return f < 0 ? QString() : m_rows->storageValue(storageRow, f).toString();
}

bool PagedList::isMarked(int row) const { return m_marks.contains(keyOf(m_rows->storageRow(row))); }

void PagedList::setMark(int row, bool on)
{
    const QString key = keyOf(m_rows->storageRow(row));
    if (on)
        m_marks.insert(key);
    else
        m_marks.remove(key);
    // Rows that bring a mark column of their own carry the mark in it.
    const int f = m_decl.markField.isEmpty() ? -1 : m_rows->fieldIndex(m_decl.markField);
    // A calculated mark column takes its value from m_marks and cannot be written. A stored one is
    // written only when it differs, and accepted at once so that a mark does not remain as an
    // unsaved change.
    if (f >= 0 && !m_rows->isCalculated(f) && m_rows->value(row, f).toBool() != on) {
        m_rows->setValue(row, f, on ? 1 : 0);
        m_rows->acceptChanges();
    }
    // m_marks lies outside the rows, so the view has to be told to draw again.
    m_grid->view()->viewport()->update();
}

void PagedList::markAll(bool on)
{
    if (m_rows->isEmpty())
        return;
    // Covers the rows loaded; in a paged list that is the page shown, not the whole list.
    for (int r = 0; r < m_rows->rowCount(); ++r)
        setMark(r, on);
}

// 0 stands for no tree, no node and the root alike; the -1 of a category root is turned into 0 as
// well.
qint64 PagedList::selectedNodeId() const
{
    if (!m_tree || !m_tree->currentItem())
        return 0;
    if (m_decl.treeKind <= 0)
        return listTreeNodeId(m_tree->currentItem());
    const CategoryNodeData node = CategoryNode(m_tree->currentItem());
    return node.id > 0 ? node.id : 0;
}

QString PagedList::rowCode(int row) const { return m_rows->value(row, m_decl.codeField).toString(); }

// True for a row the declaration protects from deletion; without a hook no row is protected.
bool PagedList::keeps(int row) const { return m_decl.keptRow && m_decl.keptRow(*m_rows, row); }

bool PagedList::authorsRow(bool change) { return authorOf(m_decl.author, *m_rows, m_rows->currentRow(), change); }

// Two ways: without marks the current row is deleted alone, with marks the marked rows go through
// a batch. Nothing is sent before the operator has agreed.
void PagedList::deleteRecords()
{
    if (m_decl.readOnly || m_rows->isEmpty() || !allowed(m_rights.remove))
        return;
    const int n = markedCount();
    // These tests concern the current row. In a batch protected rows are left out one by one by
    // the filter below.
    if (n <= 1 && (keeps(m_rows->currentRow()) || !authorsRow(false)))
        return;
    if (!AskYesNo(this, n >= 2 ? kAskDeleteMarked.arg(n) : kAskDelete))
        return;
    auto send = [this](int row) {
        // One row is named by its key: with key billid and value 15 the condition is billid=15.
        const QString cond = m_decl.key + QLatin1Char('=') + m_rows->value(row, m_decl.key).toString();
        return callServer([&](AppSrvDisp &d, QVariant &res) {
            QVariant in = requestOf({m_decl.table, cond});
            return d.AA_Delete1(in, res);
        });
    };
    if (n == 0) {
        const int row = m_rows->currentRow();
        if (!reportWrite(this, send(row), kDeleteFailed))
            return;
        // The row leaves the list without a reload, so page, sort and position stay; accepting the
        // change keeps it from counting as unsaved.
        m_rows->deleteRow(row);
        m_rows->acceptChanges();
        return;
    }
    BatchStep step;
    step.send = send;
    step.successLine = [this](int row) { return rowCode(row); };
    step.failureLine = [this](int row, const QString &msg) {
        return QLatin1Char('(') + rowCode(row) + QLatin1Char(')') + msg;
    };
    step.raisedLine = [this](int row) { return QLatin1Char('(') + rowCode(row) + QStringLiteral(")删除失败！"); };
    // The filter gets storage rows, while keeps() wants a shown row, hence the translation.
    const BatchOutcome o = runBatch(
        this, *m_rows,
        [this](int storage) { return m_marks.contains(keyOf(storage)) && !keeps(m_rows->rowOfStorage(storage)); },
        step);
    // Marks of rows that are gone are dropped. Rows that could not be deleted are still present
    // and stay marked, ready for another try.
    QSet<QString> present;
    for (int r = 0; r < m_rows->rowCount(); ++r)
        present.insert(keyOf(m_rows->storageRow(r)));
    m_marks.intersect(present);
    m_grid->view()->viewport()->update();
    if (!o.allDone())
        showBatchResult(BatchResultDialog::Use::Report, o, this);
}

// Sends one step for each marked row. A row that succeeds loses its mark at once, so after a
// partial failure the marks show exactly what is left to do.
BatchOutcome PagedList::changeMarked(BatchStep step, const QString &done)
{
    step.after = AfterSuccess::Unmark;
    step.returnToCurrent = true;
    const BatchOutcome o = runBatch(
        this, *m_rows, [this](int storage) { return m_marks.contains(keyOf(storage)); }, step,
        [this](int storage) { setMark(m_rows->rowOfStorage(storage), false); });
    // No refresh on this path: it would load the page again, and openPage() clears the marks that
    // show the failed rows.
    if (!o.allDone()) {
        showBatchResult(BatchResultDialog::Use::Report, o, this);
        return o;
    }
    refresh();
    ShowMessage(this, done);
    return o;
}

Command classUpdateCommand(const ClassUpdate &u)
{
    // The declaration is copied into the command, which may outlive the caller's. The cast holds
    // only for a PagedList, so the command must not be given to another kind of window.
    return {.name = u.name, .caption = u.caption, .right = u.right, .run = [u](FrameWindow &form) {
                static_cast<PagedList &>(form).changeMarkedClass(u);
            }};
}

namespace {
QString classSet(const QString &column, qint64 classId)
{
    // An id below 1 takes the class away: column classid with 7 gives " classid=7", with 0 "
    // classid=null". The blank in front is part of the text sent.
    return QLatin1Char(' ') + column + QLatin1Char('=') +
           (classId < 1 ? QStringLiteral("null") : QString::number(classId));
}
} // namespace

QVariantList classUpdateRequest(const QString &table, const QString &key, const QString &column, qint64 id,
                                qint64 classId)
{
    // For key goodsid and id 15 this reads goodsid=15; it stands twice in the request, on either
    // side of the condition " goodsid<0". The server reads the parts by position, so their order
    // must not change.
    const QString own = key + QLatin1Char('=') + QString::number(id);
    return requestOf({table, classSet(column, classId), own, QLatin1Char(' ') + key + QStringLiteral("<0"), own,
                      QStringLiteral("0"), QString()});
}

QVariantList classBatchRequest(const QString &table, const QString &key, const QString &column,
                               const QStringList &ids, qint64 classId)
{
    return batchUpdateRequest(table, classSet(column, classId), QLatin1Char(' ') + key + QStringLiteral("<0"), ids);
}

// Asks for the new class once and then writes it to each marked row through changeMarked(). It
// ends without writing when nothing is marked, the tree kind is unknown or the tree is not
// confirmed.
void PagedList::changeMarkedClass(const ClassUpdate &u)
{
    if (markedCount() == 0) {
        ShowMessage(this, u.noneMarked);
        return;
    }
    const TreeKindInfo *kind = treeKindInfo(u.treeKind);
    if (!kind)
        return;
    // A copy, because the caption is changed for this dialog only and the entry treeKindInfo()
    // points to must stay as it is.
    TreeKindInfo k = *kind;
    k.caption = u.treeCaption;
    qint64 picked = 0;
    {
        CategoryTreeForm tree(k, true, this);
        tree.setShowStartUpdate(true);
        RunDialog(&tree);
        // The block ends the dialog's life before the batch begins; only the picked id is carried
        // out of it.
        if (!tree.confirmed())
            return;
        picked = tree.pickedId();
    }
    BatchStep step;
    // u is captured by reference, which holds because changeMarked() runs the batch before this
    // function returns. A step kept for later would need a copy.
    step.send = [this, &u, picked](int row) {
        QVariant in = classUpdateRequest(m_decl.table, m_decl.key, u.column, m_rows->value(row, m_decl.key).toLongLong(),
                                         picked);
        return callServer([&](AppSrvDisp &d, QVariant &res) { return d.AA_Update1(in, res); });
    };
    // The same change for several rows in one request, built from the list of their ids.
    step.sendAll = [this, &u, picked](const QList<int> &rows) {
        QStringList ids;
        for (const int row : rows)
            ids << QString::number(m_rows->value(row, m_decl.key).toLongLong());
        QVariant in = classBatchRequest(m_decl.table, m_decl.key, u.column, ids, picked);
        return callServer([&](AppSrvDisp &d, QVariant &res) { return d.AA_Update1(in, res); });
    };
    step.successLine = [this](int row) { return rowCode(row); };
    step.failureLine = [this](int row, const QString &) {
        return QStringLiteral("更新类别失败(") + rowCode(row) + QLatin1Char(')');
    };
    step.raisedLine = [this](int row) { return QStringLiteral("更新类别失败！(") + rowCode(row) + QLatin1Char(')'); };
    changeMarked(step, u.done);
}

// Opens a form that works on the marked rows itself. It gets their number, the rows and the list
// as objects, so it can read the marks without a query.
void PagedList::runOnMarked(const QString &formClass, QVariantMap args, const QString &caption,
                            const QString &noneMarked)
{
    if (markedCount() == 0) {
        ShowMessage(this, noneMarked);
        return;
    }
    args.insert(QStringLiteral("SelectedCount"), markedCount());
    args.insert(QStringLiteral("listRows"), QVariant::fromValue<QObject *>(m_rows));
    args.insert(QStringLiteral("listForm"), QVariant::fromValue<QObject *>(this));
    const std::unique_ptr<QWidget> dialog = runRegisteredForm(this, formClass, args, caption);
    // A form without that property reads as not confirmed, and the list is left as it is, marks
    // included.
    if (dialog && dialog->property("confirmed").toBool())
        refresh();
}

void PagedList::deleteAllRecords()
{
    if (m_rows->isEmpty() || !allowed(m_rights.remove))
        return;
    if (!AskYesNo(this, kAskDeleteAll))
        return;
    // The condition is empty on purpose: the whole table is deleted, not just the page, the search
    // or the node shown.
    const WriteAnswer a = callServer([&](AppSrvDisp &d, QVariant &res) {
        QVariant in = requestOf({m_decl.table, QString()});
        return d.AA_Delete1(in, res);
    });
    if (!reportWrite(this, a, kDeleteFailed))
        return;
    // Every row of the table is gone; the loaded ones leave the list.
    m_rows->disableControls();
    // From the end to the start, so that removing a row does not shift the numbers of those still
    // to come.
    for (int r = m_rows->rowCount() - 1; r >= 0; --r)
        m_rows->deleteRow(r);
    m_rows->acceptChanges();
    m_rows->enableControls();
    m_marks.clear();
}

// On an empty list nothing is marked as confirmed, but the window closes, or picked(false) is
// emitted, all the same.
void PagedList::confirm()
{
    if (!m_rows->isEmpty()) {
        m_confirmed = true;
        // Openers read the result from these properties; chosenRowOf() knows this spelling as well
        // as "confirmed".
        setProperty("Confirmed", true);
        setProperty("saved", true);
    }
    // An embedded list must not close itself; its host hears of the choice through the signal.
    if (!isWindow()) {
        emit picked(m_confirmed);
        return;
    }
    close();
}

// Mode 0 adds, 1 changes. Rows and rights have been tested by the commands that call this, so a
// new caller has to test them itself.
void PagedList::openEditor(int mode)
{
    QVariantMap defaults;
    if (mode == 0 && !m_decl.treeDefault.isEmpty()) {
        // 新增 proposes the selected node (none for the root).
        const std::optional<TreeNode> node = selectedNode();
        const bool chosen = node && !node->root;
        // The root or no node proposes 0 and an empty text, so the editor always finds both
        // defaults it was told of.
        defaults.insert(m_decl.treeDefault, chosen ? node->id : 0);
        if (!m_decl.treeDefaultText.isEmpty())
            defaults.insert(m_decl.treeDefaultText, chosen ? node->name : QString());
    }
    // A registered editor class wins over the declared record editor. It gets the list's rows as
    // an object, and nothing is read back from it here.
    if (!m_decl.editorClass.isEmpty()) {
        QVariantMap args = m_decl.editorArgs;
        args.insert(QStringLiteral("editMode"), mode);
        args.insert(QStringLiteral("listRows"), QVariant::fromValue<QObject *>(m_rows));
        args.insert(QStringLiteral("defaults"), defaults);
        if (mode == 0)
            args.insert(QStringLiteral("treeNodeId"), selectedNodeId());
        runRegisteredForm(this, m_decl.editorClass, args, m_decl.caption);
        return;
    }
    RecordEditor::run(authorsEditor(m_decl.editor, m_decl.author),
                      {m_rows, m_decl.table, m_decl.key, m_rights, m_decl.caption, defaults}, mode, this);
}

Command helpCommand()
{
    // needsRow is false, so help also opens from an empty list, and afterExport places it behind
    // the export entry. The topic is the title of the window it is called from.
    return {.name = QStringLiteral("help"),
            .caption = QStringLiteral("在线帮助"),
            .needsRow = false,
            .run = [](FrameWindow &form) { ShowKnowledgeRetrieval(form.windowTitle()); },
            .afterExport = true};
}

// Fills the popup anew in the order given. A command not named loses its entry but goes on working
// by key and button. A name the window does not have is skipped, so one order can serve windows
// with different commands.
void arrangePopup(FrameWindow &window, const QStringList &order)
{
    QMenu *menu = window.popup();
    menu->clear(); // the actions stay the window's; only the separators go
    for (const QString &name : order) {
        if (name == kPopupSeparator) {
            menu->addSeparator();
            continue;
        }
        QAction *a = window.command(name);
        if (!a)
            continue;
        if (name != cmd::close) {
            menu->addAction(a);
            continue;
        }
        // Esc stays the window's key (a cell editor, an open menu take it first): the entry
        // only shows it.
        auto *exit = new QAction(a->text() + QStringLiteral("\tEsc"), menu);
        exit->setObjectName(QStringLiteral("closeEntry"));
        exit->setProperty("bound", true);
        QObject::connect(exit, &QAction::triggered, a, &QAction::trigger);
        // The entry is an action of its own, so state changes of the real close command have to be
        // carried over: when embedList() hides that one, the entry goes too. It is run once by
        // hand for the state at the start.
        const auto follow = [exit, a] {
            exit->setEnabled(a->isEnabled());
            exit->setVisible(a->isVisible());
        };
        QObject::connect(a, &QAction::changed, exit, follow);
        follow();
        menu->addAction(exit);
    }
}

// ---------------------------------------------------------------- registration

PagedListRegistrar::PagedListRegistrar(PagedListDecl decl)
{
    // Registration happens as the object is constructed, so a declaration is enough to make its
    // list known to the program; the declaration is moved in, not copied.
    registerFrame<PagedList>(std::move(decl), QStringLiteral("paged"));
}

} // namespace vendrel::client::frames
