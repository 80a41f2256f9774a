// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/frames/servicebatch.h"

#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/common/gridlayout.h"
#include "client/common/messages.h"
#include "client/common/nodechoice.h"
#include "client/common/queryhelpers.h"
#include "client/common/readahead.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/common/uihelpers.h"
#include "client/frames/batch.h"
#include "client/frames/pickers.h"
#include "client/frames/rowstyle.h"
#include "client/main/sessionsettings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <deque>

namespace vendrel::client::frames {

namespace {

// Runs one action over several service orders: a grid lists them, the user ticks some, and
// confirm() sends the ticked ones singly and reports the outcome, unless the declaration brings
// its own confirm. Registration keeps a copy of the declaration; its factory constructs the dialog
// and then sets the caller's arguments as properties, so the order kind is not yet known in the
// constructor and the first load waits for showEvent(). The first show, a search, a tree node or
// the advanced query sets m_listCondition, from which load() makes its request. Ticks are held as
// order keys in m_marks, and load() drops them.
const QString kMarkField = QStringLiteral("by_selectflag");
const QString kConfirm = QStringLiteral("confirm");
const QString kAdvanced = QStringLiteral("advancedQuery");
const QString kOwnColumns = QStringLiteral("ownColumns");
constexpr int kMinWidth = 835;
constexpr int kMinHeight = 500;

// Plain texts, not QStrings: the batch windows of other files register, and read these,
// before this file's own QStrings are made.
constexpr const char *kOrderKeys[] = {"installid", "repairid", "engineeringid", "expressid"};
// The read-only viewer of an order kind and the order's key column.
struct Viewer {
    const char *formClass;
    const char *key;
};
// Indexed by order kind, so the entries must stay in the same order as kOrderKeys.
const Viewer kViewers[] = {{"TForm_IS_Detail", "installid"},
                           {"TForm_RP_Detail", "repairid"},
                           {"TForm_EP_Detail", "engineeringid"},
                           {"TForm_EX_Detail", "expressid"}};
// Has entries for kinds 0 and 1 alone; advancedQuery() deals with 2 and 3, and leaves for any
// other kind, before it indexes this.
const char *const kGroupConditions[] = {"TForm_IS_GroupCondition", "TForm_RP_GroupCondition"};

} // namespace

// State 20 is the sole one whose place differs from its number: 20 gives 5, while 3 gives 3. Other
// numbers pass through unchecked, so the caller has to bring a state that the box lists.
int billStatePosition(int state)
{
    // The state box lists 0 调度, 1 质检, 2 结算, 3 审核, 4 结束, 20 取消.
    return state == 20 ? 5 : state;
}

// Own orders take precedence: with both flags set, just the salesman test is added. Staff 7 and
// alias a give " and (a.salesmanid=7)". The text starts with " and", so it can only follow a
// condition that is not empty; with neither flag the result is empty. The alias must be the one
// the order query uses.
QString orderScopePart(bool ownOrdersOnly, bool departmentScope, qint64 staffId, const QString &alias)
{
    const QString op = QString::number(staffId);
    if (ownOrdersOnly)
        return QStringLiteral(" and (") + alias + QStringLiteral(".salesmanid=") + op + QLatin1Char(')');
    if (departmentScope)
        return QStringLiteral(" and exists(select 1 from aa_staffdepartment aa where aa.departmentid=") + alias +
               QStringLiteral(".departmentid and aa.staffid=") + op + QLatin1Char(')');
    return {};
}

// Builds the window without querying anything. The commands are added before the buttons that are
// made from their names, and the grid receives its row set before its columns.
ServiceBatchDialog::ServiceBatchDialog(const ServiceBatchDecl &decl, QWidget *owner)
    : FrameWindow(owner), m_decl(decl), m_rows(new RowSet(this)), m_grid(new DataGrid(this)), m_toolBar(new QHBoxLayout)
{
    setObjectName(decl.formClass);
    setWindowTitle(decl.caption);
    // Stays false until finishRun() sets it, so the caller can tell a dialog that was closed
    // without a run from one that ran.
    setProperty("Processed", false);
    setMinimumSize(kMinWidth, kMinHeight);

    addCommand(kConfirm, QStringLiteral("确定"), QKeySequence(Qt::CTRL | Qt::Key_O), [this] { confirm(); });
    // Repeats the last list condition; text typed into the search box since then does not count.
    addStandardCommand(cmd::refresh, [this] {
        if (typedValuesMayGo())
            load();
    });
    QAction *advanced = addCommand(kAdvanced, QStringLiteral("高级查询"), QKeySequence(Qt::CTRL | Qt::Key_F),
                                   [this] { advancedQuery(); });
    // The command is made in any case and hidden where it is not declared; its button is hidden
    // separately below, and advancedQuery() checks the flag again.
    advanced->setVisible(decl.advancedQuery);
    addPopupSeparator();
    // setMark() asks for a repaint per row, but Qt merges pending update() requests, so a long
    // list is not painted once for each of its rows.
    addStandardCommand(cmd::markAll, [this] {
        for (int r = 0; r < m_rows->rowCount(); ++r)
            setMark(r, true);
    });
    addStandardCommand(cmd::clearMarks, [this] {
        for (int r = 0; r < m_rows->rowCount(); ++r)
            setMark(r, false);
    });
    addPopupSeparator();
    if (decl.ownColumns) {
        addCommand(kOwnColumns, QStringLiteral("我的配置列"), QKeySequence(),
                   [this] { ConfigureGridColumns(1, m_decl.caption, m_grid, this); });
        addPopupSeparator();
    }
    addCommand(cmd::close, QStringLiteral("退出"), QKeySequence(Qt::Key_Escape), [this] { close(); });

    auto *lay = new QVBoxLayout(this);
    const std::pair<QString, QString> buttons[] = {{kConfirm, QStringLiteral("ToolButton1")},
                                                   {cmd::refresh, QStringLiteral("ToolButton2")},
                                                   {kAdvanced, QStringLiteral("ToolButton3")},
                                                   {cmd::markAll, QStringLiteral("ToolButton5")},
                                                   {cmd::clearMarks, QStringLiteral("ToolButton6")}};
    for (const auto &[name, objectName] : buttons) {
        QToolButton *b = commandButton(name, objectName, this);
        b->setVisible(name != kAdvanced || decl.advancedQuery);
        m_toolBar->addWidget(b);
    }
    m_toolBar->addStretch();
    QToolButton *quit = commandButton(cmd::close, QStringLiteral("ToolButton4"), this);
    quit->setText(QStringLiteral("    退出    "));
    m_toolBar->addWidget(quit);
    lay->addLayout(m_toolBar);

    // Without a declared search condition m_search is not made, which is why searchText(),
    // showEvent() and finishRun() test the pointer.
    if (decl.searchCondition) {
        auto *searchBar = new QHBoxLayout;
        searchBar->addWidget(
            new QLabel(decl.workOrders ? QStringLiteral("模糊查询：") : QStringLiteral("模糊查询服务单："), this));
        m_search = new QLineEdit(this);
        m_search->setObjectName(decl.workOrders ? QStringLiteral("Edit3") : QStringLiteral("Edit1"));
        connect(m_search, &QLineEdit::returnPressed, this, [this] { search(); });
        searchBar->addWidget(m_search, 1);
        auto *find = new QPushButton(QStringLiteral("查询(&F)"), this);
        find->setObjectName(QStringLiteral("BitBtn1"));
        // In a QDialog, Enter also presses an auto-default button. With that off, Enter in the
        // search line runs the search through returnPressed alone, not a second time through the
        // button.
        find->setAutoDefault(false);
        connect(find, &QPushButton::clicked, this, [this] { search(); });
        searchBar->addWidget(find);
        lay->addLayout(searchBar);
    }
    // The hook's widgets go between the search line and the grid. The grid exists at this point
    // but has neither rows nor columns yet, so work on its columns belongs in a later hook.
    if (decl.build)
        decl.build(*this, lay);

    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    // The tick is computed from m_marks whenever it is read, so ticking writes nothing into the
    // rows. The callback gets a storage position, not a shown one, and therefore reads the key
    // with storageValue() instead of keyOf(). When the kind has no key field, no row shows as
    // ticked.
    m_rows->addCalculatedField({kMarkField, FieldType::Boolean}, [this](const RowSet &rs, int storage) {
        const int f = rs.fieldIndex(keyField());
        return f >= 0 && m_marks.contains(rs.storageValue(storage, f).toLongLong());
    });
    m_grid->setRowSet(m_rows);
    // The tick column must stay first: the press handler and the colours of a grid edited in place
    // both know it as column 0.
    QVector<Column> columns{{.field = kMarkField,
                             .title = QStringLiteral("选中"),
                             .width = 40,
                             .display = Display::Check,
                             .sortable = false}};
    columns += decl.columns;
    m_grid->setColumns(gridColumns(columns));
    m_grid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    if (decl.rowColours == BatchRowColours::EditedInPlace) {
        // Column 0 is named as editable because its ticks change by clicking, so it is coloured
        // like the columns that take typed values.
        EditedRowStyle::install(
            m_grid, [this](int row) { return isMarked(row); }, [](int column) { return column == 0; });
        // Amounts are typed cell after cell: Enter moves on as Tab does (no row is added).
        new EnterMovesToNextCell(m_grid->view());
    } else
        RowStyle::install(m_grid, decl.redText, [this](int row) { return isMarked(row); });
    // The flag separates a press on a cell from one on a title, so that a double click on a title
    // opens or confirms nothing. load() clears it too, so after a reload a cell has to be pressed
    // again first.
    connect(m_grid, &DataGrid::titleClicked, this, [this] { m_cellClicked = false; });
    connect(m_grid->view(), &QAbstractItemView::pressed, this, [this](const QModelIndex &i) {
        m_cellClicked = true;
        if (i.column() == 0 && !m_rows->isEmpty())
            setMark(i.row(), !isMarked(i.row()));
    });
    // Space marks the current row as a click on its 选中 does.
    m_grid->setMarkKey(true);
    connect(m_grid, &DataGrid::markKeyPressed, this, [this](int row) {
        if (row < m_rows->rowCount())
            setMark(row, !isMarked(row));
    });
    connect(m_grid->view(), &QAbstractItemView::doubleClicked, this, [this] {
        if (!m_cellClicked || m_rows->isEmpty())
            return;
        if (m_decl.doubleClick == BatchDoubleClick::Viewer)
            openViewer();
        else if (m_decl.doubleClick == BatchDoubleClick::Confirm)
            confirm();
    });
    attachPopup(m_grid->view());

    // The title decides whether there is a tree at all. Without one m_tree is not made, and the
    // tree methods return early.
    if (decl.tree.title.isEmpty()) {
        lay->addWidget(m_grid, 1);
    } else {
        auto *split = new QSplitter(this);
        split->setObjectName(QStringLiteral("Splitter1"));
        m_treeSide = buildTree();
        // Hiding affects the side panel alone: the tree is still filled and can still hold a
        // chosen node, and setTreeShown() can bring it up later.
        m_treeSide->setVisible(!decl.tree.hiddenAtStart);
        split->addWidget(m_treeSide);
        split->addWidget(m_grid);
        split->setStretchFactor(1, 1);
        keepSideTreeNarrow(split);
        lay->addWidget(split, 1);
    }
    if (decl.buildBelow)
        decl.buildBelow(*this, lay);
    // Tab as the window reads: the bar, the search line, the tree, the grid, what is under
    // it (the grid, made first, led the way).
    chainFocusAsLaidOut(this, lay);
    resize(kMinWidth, kMinHeight);
}

// Makes an empty tree; reloadTree() fills it at the first show, when the order kind that selects
// its query is known. The hint panel's callback refills it later.
QWidget *ServiceBatchDialog::buildTree()
{
    auto *side = new QWidget(this);
    auto *sideLay = new QVBoxLayout(side);
    sideLay->setContentsMargins(0, 0, 0, 0);
    auto *pages = new QTabWidget(side);
    pages->setObjectName(QStringLiteral("PageControl1"));
    m_tree = new QTreeWidget(pages);
    m_tree->setObjectName(QStringLiteral("TreeView1"));
    m_tree->setHeaderHidden(true);
    m_tree->setStyleSheet(QStringLiteral("QTreeWidget { background: #ffffe1; }")); // clInfoBk
    pages->addTab(m_tree, m_decl.tree.title);
    pages->widget(0)->setProperty("tabSheet", QStringLiteral("TabSheet1"));
    sideLay->addWidget(pages, 1);
    // Follows the tree's current item, so code that moves the selection itself blocks the tree's
    // signals first; otherwise the move would load the list.
    chooseByCurrentNode(m_tree, [this](QTreeWidgetItem *item) { nodeChosen(item); });
    if (!m_decl.tree.hintCaption.isEmpty()) {
        auto *hint = new QLabel(m_decl.tree.hintCaption, side);
        hint->setObjectName(QStringLiteral("Panel_HintCustomer"));
        hint->setAlignment(Qt::AlignCenter);
        // A label does not paint its Window colour by itself; without this the palette set below
        // would not show.
        hint->setAutoFillBackground(true);
        QPalette p = hint->palette();
        p.setColor(QPalette::Window, QColor(0xC0, 0xDC, 0xC0)); // clMoneyGreen
        hint->setPalette(p);
        InstallHintPanel(hint, [this] { reloadTree(); });
        if (!m_decl.tree.hintText.isEmpty())
            InstallHintBalloon(hint, m_decl.tree.hintText, this);
        sideLay->addWidget(hint);
    }
    side->setMinimumWidth(160);
    return side;
}

// A property that was not set reads as 0, so a caller that passes no kind gets the first one,
// whose key is installid.
int ServiceBatchDialog::orderKind() const { return property("OrderKind").toInt(); }

// 0 stands for no particular order, which is also what a property that was not set gives.
qint64 ServiceBatchDialog::orderId() const
{
    return property(m_decl.workOrders ? "WorkDetailId" : "OrderId").toLongLong();
}

// Null when the caller passed no object or one that is not a RowSet; mirrorSuccess() then leaves
// the desk alone.
RowSet *ServiceBatchDialog::deskRows() const { return qobject_cast<RowSet *>(property("DeleteDS").value<QObject *>()); }

// Work orders have one key field whatever their kind; otherwise the kind picks it, so 2 gives
// engineeringid. A kind outside the table gives an empty name instead of reading past its end.
QString ServiceBatchDialog::keyField() const
{
    if (m_decl.workOrders)
        return QStringLiteral("workdetailid");
    const int kind = orderKind();
    return kind >= 0 && kind <= kLastOrderKind ? QString::fromLatin1(kOrderKeys[kind]) : QString();
}

// 0 stands for a row outside the list, and also for a key value that does not convert to a number.
qint64 ServiceBatchDialog::keyOf(int row) const
{
    return row >= 0 && row < m_rows->rowCount() ? m_rows->value(row, keyField()).toLongLong() : 0;
}

QString ServiceBatchDialog::billCode(int row) const
{
    return m_rows->value(row, QStringLiteral("billcode")).toString();
}

bool ServiceBatchDialog::isMarked(int row) const
{
    return row >= 0 && row < m_rows->rowCount() && m_marks.contains(keyOf(row));
}

// The mark goes by key, so it follows its order when the rows are sorted, and two rows with the
// same key are ticked together. A row outside the list is ignored.
void ServiceBatchDialog::setMark(int row, bool on)
{
    if (row < 0 || row >= m_rows->rowCount())
        return;
    if (on)
        m_marks.insert(keyOf(row));
    else
        m_marks.remove(keyOf(row));
    // A changed mark alters no stored value that would make the view redraw, so the tick and the
    // row's colour are repainted by request.
    m_grid->view()->viewport()->update();
}

// Walks the rows instead of the set of keys, so the result is in the order shown; runPerRow()
// sends the orders in that order.
QVector<int> ServiceBatchDialog::markedRows() const
{
    QVector<int> out;
    for (int r = 0; r < m_rows->rowCount(); ++r)
        if (isMarked(r))
            out << r;
    return out;
}

// A hook that looks at the dialog itself takes precedence over the one that knows just the order
// kind. Without either, the text is empty.
QString ServiceBatchDialog::stateCondition() const
{
    if (m_decl.dialogState)
        return m_decl.dialogState(*this);
    return m_decl.stateCondition ? m_decl.stateCondition(orderKind()) : QString();
}

// A negative node means none chosen or the tree's root, and both leave the state condition alone.
// The node's text is appended without anything between, so it has to bring its own joining word.
QString ServiceBatchDialog::baseCondition() const
{
    if (m_node < 0 || !m_decl.tree.nodeCondition)
        return stateCondition();
    return stateCondition() + m_decl.tree.nodeCondition(*this, m_node);
}

QString ServiceBatchDialog::searchText() const { return m_search ? m_search->text() : QString(); }

// An empty result means there is nothing to ask: the kind has no query, or the tree demands a node
// while neither node nor order is given. The suffix and the staff scope are added here, at the
// last step, so they apply however the list condition came about.
QVariantList ServiceBatchDialog::ordersRequest(const QString &listCondition) const
{
    const int kind = orderKind();
    const int query = kind >= 0 && kind <= kLastOrderKind ? m_decl.queries[size_t(kind)] : 0;
    const bool waiting = m_decl.tree.needsNode && m_node < 0 && orderId() == 0;
    if (query <= 0 || waiting)
        return {};
    QString condition = listCondition;
    if (m_decl.loadSuffix)
        condition += m_decl.loadSuffix(*this);
    if (m_decl.scoped)
        condition +=
            orderScopePart(RestrictionApplies(QStringLiteral("2700202")), property("DepartmentScopeOn").toBool(),
                           clientContext().currentStaffId(), m_decl.scopeAlias);
    return queryRequest(0, 0, query, 1, condition);
}

// Ticks go first, since their keys belong to the list being replaced. The controls are disabled
// around the change, so attached views do not follow the steps in between.
void ServiceBatchDialog::load()
{
    m_cellClicked = false;
    m_marks.clear();
    const QVariantList request = ordersRequest(m_listCondition);
    m_rows->disableControls();
    m_rows->clearSort();
    // With nothing to ask, the rows are closed, so that orders of the previous choice do not stay
    // on screen under the new one.
    if (request.isEmpty())
        m_rows->close();
    else
        OpenQuery(*m_rows, request);
    m_rows->enableControls();
}

void ServiceBatchDialog::search()
{
    // The missing node is tested first, so the user is not asked to give up typed amounts for a
    // search that is refused anyway.
    if (refusedWithoutNode(true) || !typedValuesMayGo())
        return;
    // Blanks typed around the text (an input method's, a pasted cell's) are no part of it.
    const QString quoted = QuoteSql(searchText().trimmed());
    // Rebuilt from the state and the node, which drops an earlier search and the restriction to
    // the caller's order. The hook receives the text already quoted and must not quote it again.
    m_listCondition = baseCondition();
    if (m_decl.searchCondition)
        m_listCondition += m_decl.searchCondition(orderKind(), quoted);
    load();
}

// Chooses the condition dialog: the declaration's own if it names one, otherwise one by order
// kind. All ways end in the helper below, which differs just in form, arguments and the text put
// after the result.
void ServiceBatchDialog::advancedQuery()
{
    const int kind = orderKind();
    if (!m_decl.advancedQuery)
        return;
    // The dialog's condition, followed by what keeps the list's state, replaces the list's.
    const auto run = [this](const QString &form, const QVariantMap &args, const QString &after) {
        std::unique_ptr<QWidget> d = runRegisteredForm(this, form, args, QStringLiteral("高级查询"));
        const QString condition = d ? d->property("ConditionText").toString() : QString();
        // No dialog or no condition text leaves the list as it is. The question about typed
        // amounts comes after that test, so someone who backs out of the dialog is not asked it.
        if (condition.isEmpty() || !typedValuesMayGo())
            return;
        // Does not start from baseCondition(), so the node chosen in the tree takes no part in
        // this list, although it remains the chosen node.
        m_listCondition = condition + after;
        load();
    };
    if (!m_decl.groupConditionForm.isEmpty())
        return run(m_decl.groupConditionForm, {}, QString());
    static const QRegularExpression stateOf(QStringLiteral("a\\.billstate\\s*=\\s*(\\d+)"));
    // Reads the number out of the state's text: "a.billstate=3" gives 3. Without a match, as for
    // "a.billstate in (1,2)", the captured text is empty and the state counts as 0.
    const int state = stateOf.match(stateCondition()).captured(1).toInt();
    // Engineering orders: the dialog offers the states of the list's desk; the list keeps
    // its state.
    if (kind == 2)
        return run(QStringLiteral("TForm_EP_Engineering_GroupCondition"),
                   {{QStringLiteral("DeskKind"), state == 2 ? 1 : state == 3 ? 2 : 0}},
                   QStringLiteral(" and") + stateCondition());
    // Delivery orders: the state box lists 0 调度, 1 审核, 2 结束, 3 取消.
    if (kind == 3)
        return run(QStringLiteral("TForm_EX_GroupCondition"),
                   {{QStringLiteral("FixedBillState"), state == 20 ? 3 : state}}, QString());
    if (kind < 0 || kind > 1)
        return;
    // The state is fixed: the dialog's state box is ticked and locked on it.
    run(QString::fromLatin1(kGroupConditions[kind]), {{QStringLiteral("FixedBillState"), billStatePosition(state)}},
        QString());
}

// Empty when the order kind has no tree query; the tree then shows its root at most. showEvent()
// uses the same request for its advance read.
QVariantList ServiceBatchDialog::treeRequest() const
{
    const int kind = orderKind();
    const int query = kind >= 0 && kind <= kLastOrderKind ? m_decl.tree.queries[size_t(kind)] : 0;
    if (query <= 0)
        return {};
    return queryRequest(0, 0, query, 1, m_decl.tree.condition ? m_decl.tree.condition(*this) : QString());
}

void ServiceBatchDialog::reloadTree()
{
    if (!m_tree)
        return;
    // Read before the refill from the row the grid stands on, or -1 for an empty list. A refill
    // can therefore move the choice from the node clicked earlier to the current row's partner;
    // the list itself is not loaded again.
    const qint64 current = m_rows->isEmpty() ? -1 : m_rows->fieldValue(m_decl.tree.idField).toLongLong();
    const QSignalBlocker quiet(m_tree); // the refill chooses no node
    m_tree->clear();
    // The node shown as selected is the choice that searches and 确定 go by: the current
    // row's partner, or none when the tree no longer carries it.
    m_node = -1;
    QTreeWidgetItem *parent = nullptr;
    if (!m_decl.tree.rootText.isEmpty()) {
        parent = new QTreeWidgetItem(m_tree, {m_decl.tree.rootText});
        // -1 is the value m_node has when nothing is chosen, so the root lists without a node
        // condition and counts as no choice where a node is needed.
        parent->setData(0, Qt::UserRole, qint64(-1));
    }
    const QVariantList request = treeRequest();
    RowSet nodes;
    if (!request.isEmpty() && OpenQuery(nodes, request)) {
        for (int r = 0; r < nodes.rowCount(); ++r) {
            const QStringList text{nodes.value(r, m_decl.tree.nameField).toString()};
            auto *item = parent ? new QTreeWidgetItem(parent, text) : new QTreeWidgetItem(m_tree, text);
            const qint64 id = nodes.value(r, m_decl.tree.idField).toLongLong();
            item->setData(0, Qt::UserRole, id);
            // Takes the first node with the id: if partner 12 appears twice, the upper one is
            // selected, because m_node is no longer negative at the second. Ids of 0 or less are
            // not selected.
            if (id == current && current > 0 && m_node < 0) {
                m_tree->setCurrentItem(item);
                m_node = id;
            }
        }
    }
    m_tree->expandAll();
}

void ServiceBatchDialog::setTreeShown(bool shown)
{
    if (m_treeSide)
        m_treeSide->setVisible(shown);
}

// Asks isHidden() because isVisible() is also false for a panel whose window has not been shown
// yet.
bool ServiceBatchDialog::treeShown() const { return m_treeSide && !m_treeSide->isHidden(); }

// Moves the selection and m_node together without loading the list, which is left to the caller.
// When no node has the id, both stay as they were and the answer is false.
bool ServiceBatchDialog::chooseNode(qint64 id)
{
    if (!m_tree)
        return false;
    const QSignalBlocker quiet(m_tree);
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toLongLong() == id) {
            m_tree->setCurrentItem(*it);
            m_node = id;
            return true;
        }
    return false;
}

void ServiceBatchDialog::nodeChosen(QTreeWidgetItem *item)
{
    if (!item)
        return;
    if (!typedValuesMayGo()) {
        // The list stays that of the node chosen before: so does the tree's selection.
        if (!chooseNode(m_node)) {
            // Reached when the earlier choice is not in the tree, for example -1 in a tree without
            // a root. The highlight is then removed, since m_node and the list have not followed
            // the click.
            const QSignalBlocker quiet(m_tree);
            m_tree->setCurrentItem(nullptr);
        }
        return;
    }
    m_node = item->data(0, Qt::UserRole).toLongLong();
    // A node drops the caller's order restriction and the search.
    m_listCondition = baseCondition();
    load();
}

// Takes the node from the property that the declaration names. It has to run after reloadTree(),
// which resets m_node, and before load(), because a list that waits for a node asks nothing
// without one.
void ServiceBatchDialog::preselectNode()
{
    if (!m_tree || m_decl.tree.preselect.isEmpty())
        return;
    const qint64 id = property(m_decl.tree.preselect.toLatin1().constData()).toLongLong();
    if (id <= 0)
        return;
    const QSignalBlocker quiet(m_tree);
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).toLongLong() == id) {
            m_tree->setCurrentItem(*it);
            m_node = id;
            return;
        }
    }
}

// Needs both the needsNode flag and a text to show; without a text the user is not stopped here. A
// search uses its own wording where declared, otherwise the general one.
bool ServiceBatchDialog::refusedWithoutNode(bool search)
{
    const QString &text =
        search && !m_decl.tree.searchNoNodeText.isEmpty() ? m_decl.tree.searchNoNodeText : m_decl.tree.noNodeText;
    if (!m_decl.tree.needsNode || text.isEmpty() || m_node >= 0)
        return false;
    ShowMessage(this, text);
    return true;
}

// The open editor is committed first, so a value still being typed counts as a change. Closed or
// unchanged rows need no question. Call it before altering the condition or the node, since a No
// must leave the list and what it stands for as they were.
bool ServiceBatchDialog::typedValuesMayGo()
{
    m_grid->commitOpenEditor();
    return !m_rows->isActive() || !m_rows->hasChanges() || AskYesNo(this, kAskDropTypedValues);
}

void ServiceBatchDialog::showEvent(QShowEvent *e)
{
    FrameWindow::showEvent(e);
    // A window is shown again after being hidden, for example; loading then would throw away ticks
    // and typed amounts.
    if (m_shown)
        return;
    m_shown = true;
    // Limits the first list to the order the caller passed: id 15 of kind 1 under alias a adds "
    // and a.repairid=15". Where emptyWithoutOrder is set and no order came, the test reads "=0",
    // so just an order with key 0 could match.
    const auto firstCondition = [this] {
        QString c = stateCondition();
        if (orderId() != 0 || m_decl.emptyWithoutOrder)
            c += QStringLiteral(" and ") + m_decl.keyAlias + QLatin1Char('.') + keyField() + QLatin1Char('=') +
                 QString::number(orderId());
        return c;
    };
    // The tree, the orders (unless they wait for the tree's node) and the operator's
    // columns wait for no answer of one another: they go together.
    QList<ListRead> reads;
    if (m_tree)
        if (const QVariantList tree = treeRequest(); !tree.isEmpty())
            reads << queryRead(tree);
    if (const QVariantList orders = ordersRequest(firstCondition()); !orders.isEmpty())
        reads << queryRead(orders);
    if (m_decl.ownColumns)
        reads << queryRead(ownColumnChoiceRequest(m_decl.caption, m_grid->objectName()));
    // A named object, so that it lives to the end of this function: the tree, the orders and the
    // column choice are read by the calls below. Those calls should keep building the same
    // requests as the list above.
    const ReadAhead ahead(std::move(reads));
    // At this point the orders are normally not loaded, so the refill finds no current row and the
    // first node comes from preselectNode().
    reloadTree();
    preselectNode();
    m_listCondition = firstCondition();
    load();
    // The dialog was opened for one order, so its row starts ticked. This has to follow load(),
    // which clears the marks.
    if (orderId() != 0 && !m_rows->isEmpty())
        setMark(0, true);
    if (m_decl.adjustColumns)
        m_decl.adjustColumns(*this);
    // The search box has the focus unless the member's opening puts it elsewhere.
    if (m_search)
        m_search->setFocus();
    if (m_decl.opened)
        m_decl.opened(*this);
    // After the columns that follow the order kind: the saved choice names their fields.
    if (m_decl.ownColumns)
        ConfigureGridColumns(0, m_decl.caption, m_grid, this);
}

void ServiceBatchDialog::openViewer()
{
    const int kind = orderKind();
    const int row = m_rows->currentRow();
    if (kind < 0 || kind > kLastOrderKind || row < 0)
        return;
    const Viewer &v = kViewers[kind];
    // Uses the viewer table's key and not keyField(): in a list of work orders the latter is
    // workdetailid, while the viewer needs the id of the order behind it.
    const qint64 id = m_rows->value(row, QString::fromLatin1(v.key)).toLongLong();
    openBill(this, QString::fromLatin1(v.formClass), {.id = id, .viewOnly = true}, QStringLiteral("单据明细"));
}

void ServiceBatchDialog::confirm()
{
    // An amount still being typed in its cell counts (确定 keeps the focus in the cell).
    m_grid->commitOpenEditor();
    if (!m_rows->isActive() || m_rows->isEmpty() || refusedWithoutNode(false))
        return;
    // So does a name typed into a box of the member's panel and not picked (a work type, a
    // QC inspector): settled as leaving the box settles it, never run as no choice.
    if (!settlePickers(this))
        return;
    // A refusal ends the run without a message here, so telling the user why is up to the hook.
    if (m_decl.preCheck && !m_decl.preCheck(*this))
        return;
    // Replaces all that follows, including the test for ticked rows, so looking at the marks and
    // finishing the run are left to the hook.
    if (m_decl.confirm) {
        m_decl.confirm(*this);
        return;
    }
    if (markedRows().isEmpty()) {
        ShowMessage(this, m_decl.workOrders ? kNoWorkOrderTicked : kNoOrderTicked);
        return;
    }
    runPerRow();
}

void ServiceBatchDialog::runPerRow()
{
    const QVector<int> marked = markedRows();
    // Keys, not positions: a desk row removed on the way moves no other row.
    QVector<qint64> keys;
    for (int r : marked)
        keys << keyOf(r);
    BatchOutcome o;
    {
        // Made inside the inner block, so it goes out of scope before the result dialog or the
        // closing question appears.
        auto progress = StartProgress(this, int(keys.size()), kProgressProcessing);
        m_rows->disableControls();
        const int current = m_rows->currentRow();
        for (qint64 key : keys) {
            const int row = m_rows->find(m_rows->fieldIndex(keyField()), key);
            const QString code = billCode(row);
            // One lost answer stops the sending: with A done, B unanswered and C still to come, C
            // is listed as not run and the loop just counts on to the end.
            if (!o.unknown.isEmpty()) {
                // Not sent over the connection that broke on an earlier order.
                o.notRun << notRunLine(code);
                progress->step();
                continue;
            }
            // A declaration without a send hook yields a raised answer, so its orders are reported
            // as not done instead of passing for successes.
            const WriteAnswer a = m_decl.send ? m_decl.send(*this, row) : WriteAnswer{.raised = true};
            // An unanswered write is also a raised one, so it must be tested first; in the other
            // order it would be listed as a plain failure although the server may have carried it
            // out.
            if (a.raised && a.unanswered) {
                o.unknown << unknownOutcomeLine(code);
            } else if (a.raised) {
                // The closing bracket is added here, so the declared prefix has to contain the
                // opening one. The default success line works the other way round and takes its
                // closing bracket from successText.
                o.failed << m_decl.failurePrefix + code + QLatin1Char(')');
            } else if (!a.ok) {
                o.failed << a.message + QLatin1Char('(') + code + QLatin1Char(')');
            } else {
                // A member's line may be empty: the success then shows no line.
                const QString line = m_decl.successLine ? m_decl.successLine(*this, row)
                                                        : QLatin1Char('(') + code + m_decl.successText;
                if (!line.isEmpty())
                    o.succeeded << line;
                mirrorSuccess(row);
            }
            progress->step();
        }
        // The hooks may have moved the current row or removed rows, so the old position is
        // restored only if it still exists.
        if (current >= 0 && current < m_rows->rowCount())
            m_rows->setCurrentRow(current);
        m_rows->enableControls();
    }
    if (!o.allDone()) {
        finishRun(showBatchResult(BatchResultDialog::Use::Question, o, this));
        return;
    }
    // When all went well the user is asked whether to go on only with showprompt on; with it off,
    // && skips the question and the window closes.
    finishRun(sessionSettings().showprompt && AskYesNo(this, kAskGoOn));
}

// Brings the caller's desk into line with an order just written, without reading the desk again.
// It does nothing when the desk is absent or closed, lacks the key field or does not show the
// order.
void ServiceBatchDialog::mirrorSuccess(int row)
{
    RowSet *desk = deskRows();
    if (!desk || !desk->isActive() || m_decl.mirror == DeskMirror::Nothing)
        return;
    const int f = desk->fieldIndex(keyField());
    if (f < 0)
        return;
    const int deskRow = desk->find(f, keyOf(row));
    if (deskRow < 0)
        return;
    if (m_decl.mirror == DeskMirror::Remove) {
        // The server has already carried out the change, so the removal is accepted at once and
        // does not linger as an unsaved edit of the desk.
        desk->deleteRow(deskRow);
        desk->acceptChanges();
    } else if (m_decl.mirrorRow) {
        m_decl.mirrorRow(*this, row, *desk, deskRow);
        desk->acceptChanges();
    }
}

// Both properties are set even if some or all orders failed: they tell the caller that a run took
// place, not that it succeeded. They are set before close(), so they are in place when a waiting
// caller goes on.
void ServiceBatchDialog::finishRun(bool stayOpen)
{
    setProperty("Processed", true);
    setProperty("saved", true);
    if (!stayOpen) {
        close();
        return;
    }
    load();
    if (m_search)
        m_search->clear();
    if (m_decl.continued)
        m_decl.continued(*this);
}

// For hooks that send the whole choice in a single write; true means it went through. An
// unanswered write may have taken effect, so the list is reloaded to show the server's state.
// After any other refusal the rows and ticks stay for another try.
bool ServiceBatchDialog::reportRun(const WriteAnswer &a, const QString &raisedText)
{
    if (reportWrite(this, a, raisedText))
        return true;
    if (a.unanswered)
        finishRun(true);
    return false;
}

namespace {

FormInfo infoOf(const ServiceBatchDecl &d)
{
    FormInfo info;
    info.formClass = d.formClass;
    info.frame = QStringLiteral("servicebatch");
    info.caption = d.caption;
    int kind = 0;
    // Finds the first order kind with a query, and that kind then supplies the key and the
    // OrderKind argument: queries {0, 512, 0, 0} give kind 1 and repairid. The loop ends at
    // kLastOrderKind without testing it, so the index stays in range even when no query is set.
    while (kind < kLastOrderKind && d.queries[size_t(kind)] <= 0)
        ++kind;
    info.query = d.queries[size_t(kind)];
    // Takes the condition by kind; the dialogState hook needs an open dialog, and there is none at
    // registration.
    info.condition = d.stateCondition ? d.stateCondition(kind) : QString();
    for (const Column &c : d.columns)
        info.columns << c.field;
    info.key = d.workOrders ? QStringLiteral("workdetailid") : QString::fromLatin1(kOrderKeys[kind]);
    info.args = {{QStringLiteral("OrderKind"), kind}};
    info.reachedFrom = d.reachedFrom;
    info.testOnly = d.testOnly;
    return info;
}

} // namespace

void registerServiceBatch(const ServiceBatchDecl &decl,
                          std::function<ServiceBatchDialog *(const ServiceBatchDecl &, QWidget *)> make)
{
    static std::deque<ServiceBatchDecl> kept; // addresses stay valid as declarations are added
    kept.push_back(decl);
    // The factory runs long after this call, so it captures the address of the kept copy and not
    // the caller's declaration, which may be gone by then.
    const ServiceBatchDecl *d = &kept.back();
    FormInfo info = infoOf(*d);
    info.factory = [d, make](const FormRequest &r, QWidget *owner) -> QWidget * {
        ServiceBatchDialog *w = make(*d, owner);
        // The arguments become properties after construction, so make() and the constructor cannot
        // rely on them; the first show can.
        setArguments(w, r.args);
        return w;
    };
    registerDeclaredForm(info);
}

// For declarations that the plain dialog can serve; a derived dialog passes its own maker to
// registerServiceBatch().
ServiceBatchRegistrar::ServiceBatchRegistrar(ServiceBatchDecl decl)
{
    registerServiceBatch(decl,
                         [](const ServiceBatchDecl &d, QWidget *owner) { return new ServiceBatchDialog(d, owner); });
}

} // namespace vendrel::client::frames
