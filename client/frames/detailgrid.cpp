// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/frames/detailgrid.h"

#include "client/common/datagrid.h"
#include "client/common/detaillists.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/framecore.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace vendrel::client::frames {

// The grid takes one of two shapes. Without an editor class its rows are typed in place or
// supplied by the declaration's addRows; with one, buildDialogCommands sets up the commands and
// cells are not edited directly.
DetailGrid::DetailGrid(const DetailDecl &decl, QWidget *parent)
    : QWidget(parent), m_decl(decl), m_rows(new RowSet(this)), m_grid(new DataGrid(this))
{
    setObjectName(decl.table);
    m_grid->setObjectName(decl.table);
    m_grid->setRowSet(m_rows);
    // A load, a save's settling or a cancel renumbers the rows and leaves none inserted: the
    // marks of the rows the user added go with them.
    connect(m_rows, &RowSet::resetDone, this, [this] {
        // Marks are storage row numbers, so one past the end must go before its status is asked:
        // with 5 stored rows, mark 5 is dropped by the first test.
        m_typedRows.removeIf(
            [this](int sr) { return sr >= m_rows->storageCount() || m_rows->status(sr) != RowStatus::Inserted; });
    });
    m_grid->setColumns(gridColumns(decl.columns));
    m_grid->setEditable(true);
    m_grid->setTitleClickSort(false);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    auto *menu = new QMenu(this);
    // The object names are working keys: takeRowsFrom finds the popup and its items by them, and
    // applyRowCommands finds the items and, with "Button" appended, the buttons. After a rename
    // those lookups find nothing and raise no error.
    menu->setObjectName(decl.table + QStringLiteral("Popup"));
    if (decl.editorClass.isEmpty()) {
        // Buttons need both addRows and a caption for it. With addRows alone the popup keeps the
        // default captions and no buttons are made.
        const bool buttons = decl.addRows && !decl.addCaption.isEmpty();
        QAction *add = menu->addAction(buttons ? decl.addCaption : QStringLiteral("增加明细"));
        add->setObjectName(QStringLiteral("addRow"));
        connect(add, &QAction::triggered, this, [this] {
            // Rows put in by addRows do not pass through appendRow, so they carry no typed mark
            // and never count as empty new rows.
            if (m_decl.addRows)
                m_decl.addRows(*m_rows, window());
            else
                appendRow();
        });
        if (decl.addRows)
            m_grid->setEditable(false);
        QAction *del = menu->addAction(buttons ? decl.deleteCaption : QStringLiteral("删除明细"));
        del->setObjectName(QStringLiteral("deleteRow"));
        if (buttons) {
            // Tells eventFilter that the delete command asks by itself; without it the Del key
            // would ask twice.
            m_deleteAsks = true;
            connect(del, &QAction::triggered, this, [this] { askDeleteRow(); });
            auto *bar = new QHBoxLayout;
            for (QAction *a : {add, del}) {
                auto *b = new QPushButton(a->text(), this);
                b->setObjectName(a->objectName() + QStringLiteral("Button"));
                b->setAutoDefault(false);
                connect(b, &QPushButton::clicked, a, &QAction::trigger);
                bar->addWidget(b);
            }
            bar->addStretch();
            l->addLayout(bar);
        } else {
            // This command deletes without a question; for the Del key eventFilter asks first,
            // since m_deleteAsks is not set here.
            connect(del, &QAction::triggered, this, [this] { deleteCurrentRow(); });
        }
        l->addWidget(m_grid);
    } else {
        buildDialogCommands(menu, l);
    }
    m_grid->view()->installEventFilter(this);
    m_grid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid->view(), &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint &p) { menu->popup(m_grid->view()->viewport()->mapToGlobal(p)); });
}

// Rows changed through a dialog: the commands as buttons above the grid and in its
// popup menu, each named after its command (addRow, editRow, deleteRow, deleteAllRows).
void DetailGrid::buildDialogCommands(QMenu *menu, QVBoxLayout *layout)
{
    m_grid->setEditable(false);
    m_deleteAsks = true;
    auto *bar = new QHBoxLayout;
    struct Entry {
        const char *name, *caption;
        QKeySequence keys;
        void (DetailGrid::*run)();
        bool button;
    };
    const Entry entries[] = {{"addRow", "新增", QKeySequence(Qt::CTRL | Qt::Key_N), &DetailGrid::addByDialog, true},
                             {"editRow", "修改", QKeySequence(Qt::CTRL | Qt::Key_E), &DetailGrid::editByDialog, true},
                             {"deleteRow", "删除", QKeySequence(Qt::CTRL | Qt::Key_D), &DetailGrid::askDeleteRow, true},
                             {"deleteAllRows", "全部删除", QKeySequence(Qt::SHIFT | Qt::Key_Delete),
                              &DetailGrid::askDeleteAllRows, false}};
    for (const Entry &e : entries) {
        QAction *a = menu->addAction(QString::fromUtf8(e.caption));
        a->setObjectName(QString::fromLatin1(e.name));
        a->setShortcut(e.keys);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // The shortcut's scope is the widget that holds the action, so adding it here makes the
        // key work while the focus is in the grid or its buttons.
        addAction(a);
        // The member pointer is copied into the lambda because e refers to a local array that is
        // gone when the command runs.
        connect(a, &QAction::triggered, this, [this, run = e.run] { (this->*run)(); });
        if (!e.button)
            continue;
        auto *b = new QPushButton(QString::fromUtf8(e.caption), this);
        b->setObjectName(QString::fromLatin1(e.name) + QStringLiteral("Button"));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        bar->addWidget(b);
    }
    bar->addStretch();
    layout->addLayout(bar);
    layout->addWidget(m_grid);
    connect(m_grid->view(), &QAbstractItemView::doubleClicked, this, [this] { editByDialog(); });
}

// Mode 0 adds and 1 edits. The editor receives the row set itself as listRows, and nothing is read
// back from the form afterwards.
void DetailGrid::runEditor(int mode)
{
    runRegisteredForm(this, m_decl.editorClass,
                      {{QStringLiteral("EditMode"), mode}, {QStringLiteral("listRows"), QVariant::fromValue<QObject *>(m_rows)}},
                      m_decl.title);
}

void DetailGrid::addByDialog() { runEditor(0); }

void DetailGrid::editByDialog()
{
    if (!m_rows->isEmpty())
        runEditor(1);
}

// Hands the adding of rows to a command of the form: the popup's add item takes its text and
// triggers it. If that command or either popup item is missing, nothing is changed.
void DetailGrid::takeRowsFrom(QAction *add, const QList<QAction *> &more)
{
    auto *menu = findChild<QMenu *>(m_decl.table + QStringLiteral("Popup"));
    auto *addRow = menu ? menu->findChild<QAction *>(QStringLiteral("addRow")) : nullptr;
    auto *deleteRow = menu ? menu->findChild<QAction *>(QStringLiteral("deleteRow")) : nullptr;
    if (!add || !addRow || !deleteRow)
        return;
    m_deleteAsks = true;
    // Stops addTypedRow, so the Insert key no longer adds a blank row to a grid filled by the
    // form's command.
    m_rowsByCommand = true;
    // Drops the handler set up in the constructor, which has this grid as its context; otherwise
    // one click would run both the old and the new way of adding.
    addRow->disconnect(this);
    addRow->setText(add->text());
    connect(addRow, &QAction::triggered, add, &QAction::trigger);
    deleteRow->disconnect(this);
    connect(deleteRow, &QAction::triggered, this, [this] { askDeleteRow(); });
    QAction *all = menu->addAction(QStringLiteral("全部删除"));
    all->setObjectName(QStringLiteral("deleteAllRows"));
    connect(all, &QAction::triggered, this, [this] { askDeleteAllRows(); });
    bindRowKey(deleteRow, QKeySequence(Qt::CTRL | Qt::Key_D));
    bindRowKey(all, QKeySequence(Qt::SHIFT | Qt::Key_Delete));
    if (!more.isEmpty())
        menu->addSeparator();
    for (QAction *a : more)
        if (a)
            menu->addAction(a);
    // The newly made delete-all item starts enabled, so the current state of m_rowsEditable is
    // applied to it.
    applyRowCommands();
}

// The popup's item answers its key in the rows, unless the form has a command of its own
// on that key (Qt runs neither of two commands on one key).
void DetailGrid::bindRowKey(QAction *a, const QKeySequence &keys)
{
    // Looks through the whole window as it stands at this moment; a command given the key later is
    // not noticed. When the key is taken, the item stays in the popup without a shortcut.
    for (const QAction *other : window()->findChildren<QAction *>())
        if (other != a && other->shortcuts().contains(keys))
            return;
    a->setShortcut(keys);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(a);
}

void DetailGrid::askDeleteRow()
{
    if (!m_rows->isEmpty() && AskYesNo(this, kAskDelete))
        deleteCurrentRow();
}

void DetailGrid::askDeleteAllRows()
{
    if (m_rows->isEmpty() || !AskYesNo(this, kAskDeleteAll))
        return;
    // Row 0 is deleted each time because the remaining rows move up; the loop ends when no
    // displayed row is left.
    while (!m_rows->isEmpty())
        m_rows->deleteRow(0);
}

namespace {
// With link "saleid" and id 12 this gives "a.saleid=12"; the query must therefore know the rows'
// table as a.
QString linkCondition(const DetailDecl &d, qint64 id)
{
    return QStringLiteral("a.") + d.link + QLatin1Char('=') + QString::number(id);
}
} // namespace

bool DetailGrid::load(qint64 id) { return loadWhere(linkCondition(m_decl, id)); }

// Builds the same request that load(id) sends through loadWhere, so the two must be changed
// together. A declaration without a query gives an empty list.
QVariantList DetailGrid::loadRequest(qint64 id) const
{
    return m_decl.query > 0 ? queryRequest(0, 0, m_decl.query, 1, linkCondition(m_decl, id)) : QVariantList();
}

bool DetailGrid::loadWhere(const QString &condition)
{
    if (m_decl.query <= 0) { // a record without rows
        m_rows->setFields({});
        return true;
    }
    const bool ok = OpenQuery(*m_rows, queryRequest(0, 0, m_decl.query, 1, condition));
    // A query that left the row set closed gives it an empty field list, as for a record without
    // rows; the result still carries the failure.
    if (!m_rows->isActive())
        m_rows->setFields({});
    return ok;
}

int DetailGrid::appendRow()
{
    const int row = m_rows->appendRow();
    // The mark uses the storage row, since the displayed number shifts when rows above are
    // deleted. Only rows added here can later be dropped as empty.
    if (row >= 0)
        m_typedRows.insert(m_rows->storageRow(row));
    return row;
}

void DetailGrid::addTypedRow()
{
    auto *add = findChild<QAction *>(QStringLiteral("addRow"));
    const bool typed = m_decl.editorClass.isEmpty() && !m_decl.addRows && !m_rowsByCommand;
    // The last test keeps repeated presses of Insert from piling up blank rows: while the last row
    // is new and empty, no other is added.
    if (!typed || !add || !add->isEnabled() || !m_rowsEditable ||
        (!m_rows->isEmpty() && isEmptyNewRow(m_rows->rowCount() - 1)))
        return;
    add->trigger();
    const QVector<int> shown = m_grid->visibleColumns();
    QTableView *view = m_grid->view();
    // Moves the cursor to the first visible column of the new row, so typing can start there.
    if (!shown.isEmpty() && m_rows->currentRow() >= 0)
        view->setCurrentIndex(view->model()->index(m_rows->currentRow(), shown.first()));
}

// Del on a row of the grid (no cell open): the popup's 删除明细, after the question;
// Insert: a row added where the user types them.
bool DetailGrid::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_grid->view() && e->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(e);
        // The keypad flag is masked out so that Ins and Del on the numeric keypad count as plain
        // keys.
        const auto mods = k->modifiers() & ~Qt::KeypadModifier;
        // A widget on the current cell means its editor is open, and the key then belongs to the
        // text being typed.
        if (k->key() == Qt::Key_Insert && mods == Qt::NoModifier &&
            !m_grid->view()->indexWidget(m_grid->view()->currentIndex())) {
            addTypedRow();
            return true;
        }
        // Shift+Del is not taken here, which leaves it free for the delete-all shortcut.
        if (k->key() == Qt::Key_Delete && (mods == Qt::NoModifier || mods == Qt::ControlModifier) &&
            !m_grid->view()->indexWidget(m_grid->view()->currentIndex())) {
            auto *del = findChild<QAction *>(QStringLiteral("deleteRow"));
            if (del && del->isEnabled() && m_rowsEditable && !m_rows->isEmpty() && m_rows->currentRow() >= 0 &&
                (m_deleteAsks || AskYesNo(this, kAskDelete)))
                del->trigger();
            // The key is consumed even when nothing was deleted, so the view does not handle it as
            // well.
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

void DetailGrid::deleteCurrentRow()
{
    if (m_rows->currentRow() >= 0)
        m_rows->deleteRow(m_rows->currentRow());
}

bool DetailGrid::hasChanges() const
{
    // A row added and left empty is no change: the save drops it.
    for (const RowSet::Change &c : m_rows->changes())
        if (c.kind != RowStatus::Inserted || !dropsEmptyRows() || !isEmptyNewRow(m_rows->rowOfStorage(c.storageRow)))
            return true;
    return false;
}

bool DetailGrid::dropsEmptyRows() const { return m_decl.editorClass.isEmpty() && !m_decl.addRows; }

void DetailGrid::dropEmptyRows()
{
    if (!dropsEmptyRows())
        return; // rows of a dialog or a chooser, never typed: none is an empty row
    // Runs from the last row up because a deletion moves later rows: with rows 2 and 3 empty,
    // going down would delete 2, turn 3 into 2 and skip it.
    for (int r = m_rows->rowCount() - 1; r >= 0; --r)
        if (isEmptyNewRow(r))
            m_rows->deleteRow(r);
}

// Takes a displayed row number. A row is empty when each editable column present in the row set
// has empty text, so a value in a column that is not editable does not save it, while a "0" in an
// editable one does.
bool DetailGrid::isEmptyNewRow(int row) const
{
    const int sr = m_rows->storageRow(row);
    if (m_rows->status(sr) != RowStatus::Inserted || !m_typedRows.contains(sr))
        return false;
    for (const Column &c : m_decl.columns)
        if (c.editable && m_rows->fieldIndex(c.field) >= 0 && !m_rows->value(row, c.field).toString().isEmpty())
            return false;
    return true;
}

// Returns the first message found, or an empty text when the rows pass or no check is declared.
// Rows loaded and left unchanged are not checked.
QString DetailGrid::validate()
{
    if (!m_decl.validateRow)
        return {};
    for (int r = 0; r < m_rows->rowCount(); ++r) {
        const RowStatus s = m_rows->status(m_rows->storageRow(r));
        if (s != RowStatus::Inserted && s != RowStatus::Modified)
            continue;
        QString field;
        const QString msg = m_decl.validateRow(*m_rows, r, &field);
        if (msg.isEmpty())
            continue;
        // Makes the refused row current, so the message refers to the row the user is on.
        m_rows->setCurrentRow(r);
        return msg;
    }
    return {};
}

void DetailGrid::buildChangeLists() const { BuildDetailChangeLists(*m_rows, m_decl.key); }

void DetailGrid::acceptChanges() { m_rows->acceptChanges(); }

void DetailGrid::setEditable(bool on)
{
    m_grid->setEditable(on);
    // Set before applyRowCommands, which reads it; eventFilter and addTypedRow also test it, so
    // the Insert and Del keys follow the same state.
    m_rowsEditable = on;
    applyRowCommands();
}

// The commands that add or remove rows (the popup's items and the buttons that trigger
// them) serve only rows that may be changed: an audited bill, or one shown only, keeps
// the rows it shows.
void DetailGrid::applyRowCommands()
{
    for (const char *name : {"addRow", "deleteRow", "deleteAllRows"}) {
        const QString n = QString::fromLatin1(name);
        for (QAction *a : findChildren<QAction *>(n))
            a->setEnabled(m_rowsEditable);
        // The buttons are set separately because a push button merely connected to an action does
        // not follow its enabled state.
        for (QPushButton *b : findChildren<QPushButton *>(n + QStringLiteral("Button")))
            b->setEnabled(m_rowsEditable);
    }
}

} // namespace vendrel::client::frames
