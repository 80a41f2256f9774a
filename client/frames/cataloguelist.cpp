// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/frames/cataloguelist.h"

#include "client/common/datagrid.h"
#include "client/common/gridexport.h"
#include "client/common/gridlayout.h"
#include "client/common/gridsort.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/recordeditor.h"
#include "client/frames/rowstyle.h"
#include "client/session/appsrvdisp.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QTableView>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace vendrel::client::frames {

// Runs a list window over one table as a CatalogueDecl describes it: the constructor builds the
// commands, top bar and grid once, and applyDeclaration fits rights, calculated fields and columns
// to the declaration in force. Rows are first loaded when the window is shown or switchTo is
// called, whichever comes first, with m_loaded marking that this is done. Adding and editing both
// go through openEditor to RecordEditor, which works on the same row set the grid shows. Deletes
// go to the server first and are repeated on the local rows only after it accepts them, so no
// reload follows.
QString deleteAllCondition(const CatalogueDecl &decl)
{
    // A condition the declaration gives wins; with neither a condition nor a flag column, the
    // result is empty.
    if (!decl.deleteAllCondition.isEmpty() || decl.systemFlag.isEmpty())
        return decl.deleteAllCondition;
    // A flag column "sysflag" gives "(sysflag=0 or sysflag is null)", so rows whose flag was never
    // filled in are deleted too. The brackets keep the "or" together if more is joined on.
    return QStringLiteral("(%1=0 or %1 is null)").arg(decl.systemFlag);
}

namespace {

// The rights of a declaration's commands: its item's, export under its own right where given.
Rights rightsOf(const CatalogueDecl &decl)
{
    Rights r = Rights::item(decl.rightItem);
    if (!decl.exportRight.isEmpty())
        r.exportRows = decl.exportRight;
    return r;
}

} // namespace

CatalogueList::CatalogueList(const CatalogueDecl &decl, QWidget *owner)
    : FrameWindow(owner), m_decl(decl), m_rights(rightsOf(decl)), m_rows(new RowSet(this)), m_grid(new DataGrid(this))
{
    setObjectName(decl.formClass);
    setWindowTitle(decl.caption);
    setMinimumSize(decl.minimumSize);
    addStandardCommand(cmd::add, [this] { addRecord(); });
    addStandardCommand(cmd::edit, [this] { editRecord(); });
    addStandardCommand(cmd::remove, [this] { deleteRecord(); });
    addStandardCommand(cmd::removeAll, [this] { deleteAll(); });
    addPopupSeparator();
    addStandardCommand(cmd::exportRows, [this] { exportRows(); });
    // The command is captured by copy, as the lambda outlives the loop variable. Emptiness is read
    // when the command runs, not here. switchTo does not rebuild these commands.
    for (const Command &c : decl.commands)
        addCommand(c.name, c.caption, c.shortcut, [this, c] { runDeclared(c, m_rows->isEmpty()); });
    addPopupSeparator();
    addStandardCommand(cmd::refresh, [this] { refreshList(); });
    addStandardCommand(
        cmd::close, [this] { close(); }, false);

    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("Panel1"));
    auto *bar = new QHBoxLayout(top);
    bar->setContentsMargins(2, 2, 2, 2);
    bar->addWidget(commandButton(cmd::add, QStringLiteral("SpBtAdd"), top));
    bar->addWidget(commandButton(cmd::edit, QStringLiteral("SpBtEdit"), top));
    bar->addWidget(commandButton(cmd::remove, QStringLiteral("SpBtDelete"), top));
    bar->addStretch();
    bar->addWidget(commandButton(cmd::close, QStringLiteral("SpBtClose"), top));

    m_rows->setObjectName(QStringLiteral("ClientDataSet1"));
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setRowSet(m_rows);
    m_grid->setTitleClickSort(false);
    m_grid->setToolTip(kGridHint);
    attachPopup(m_grid->view());
    // Set by a press on a cell and cleared by a title click, so a double click opens the editor
    // only if a cell was pressed since the last title click.
    connect(m_grid->view(), &QAbstractItemView::pressed, this, [this] { m_cellClicked = true; });
    connect(m_grid->view(), &QAbstractItemView::doubleClicked, this, [this] {
        if (m_cellClicked)
            editRecord();
    });
    connect(m_grid, &DataGrid::titleClicked, this, [this](int c) {
        m_cellClicked = false;
        // The index is checked against m_decl, not the constructor's decl, so sorting follows a
        // switched declaration.
        if (c >= 0 && c < m_decl.columns.size() && m_decl.columns[c].sortable)
            SortGridByColumn(m_grid, c);
    });
    // Red rows follow the list shown (a switched window changes its declaration).
    RowStyle::install(
        m_grid,
        [this](const RowSet &r, int row) { return isSystemRow(row) || (m_decl.redText && m_decl.redText(r, row)); }, {},
        decl.redRows)
        ->setStripe(decl.stripe);
    applyDeclaration();

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(top);
    m_body = new QHBoxLayout;
    m_body->setSpacing(0);
    m_body->addWidget(m_grid);
    lay->addLayout(m_body);
    // The larger of each pair is taken: a minimum of 600 by 400 opens at 600 by 466.
    resize(qMax(422, decl.minimumSize.width()), qMax(466, decl.minimumSize.height()));
}

// Reads m_decl and m_rights, so both must be set before the call. An empty right name leaves its
// command enabled without asking HasRight.
void CatalogueList::applyDeclaration()
{
    setCommandEnabled(cmd::add, HasRight(m_rights.add) || m_rights.add.isEmpty());
    setCommandEnabled(cmd::edit, HasRight(m_rights.change) || m_rights.change.isEmpty());
    setCommandEnabled(cmd::remove, HasRight(m_rights.remove) || m_rights.remove.isEmpty());
    setCommandEnabled(cmd::removeAll, HasRight(m_rights.remove) || m_rights.remove.isEmpty());
    setCommandEnabled(cmd::exportRows, HasRight(m_rights.exportRows) || m_rights.exportRows.isEmpty());
    // Cleared first, or the fields of the previous declaration would remain after a switch.
    m_rows->clearCalculatedFields();
    for (const CalculatedColumn &c : m_decl.calculated)
        m_rows->addCalculatedField({c.field, FieldType::String}, c.value);
    m_grid->setColumns(gridColumns(m_decl.columns));
    // Comes after setColumns, because the layout is applied to the columns just set; a layoutForm
    // of 0 or less loads none.
    if (m_decl.layoutForm > 0)
        LoadGridColumns(m_grid, m_decl.layoutForm);
}

// Replaces the declaration in place. The rows are closed before the fields and columns change, so
// the old list's data is not shown under the new columns.
void CatalogueList::switchTo(const CatalogueDecl &decl)
{
    m_decl = decl;
    m_rights = rightsOf(decl);
    m_cellClicked = false;
    m_rows->close();
    applyDeclaration();
    // Set here so that a first show coming later does not load the list a second time.
    m_loaded = true;
    refreshList();
}

// Goes in at index 0, left of the grid, while setContentPanel appends to the right of it.
void CatalogueList::setSidePanel(QWidget *panel) { m_body->insertWidget(0, panel); }

void CatalogueList::setContentPanel(QWidget *panel) { m_body->addWidget(panel); }

void CatalogueList::showEvent(QShowEvent *e)
{
    // Tab as the list reads, with what a list adds (a side panel, search boxes on the bar):
    // the grid, made first, led the way.
    if (!m_loaded)
        chainFocusAsLaidOut(this, layout());
    FrameWindow::showEvent(e);
    if (m_loaded)
        return;
    // Set before loading, so a show event arriving during the load does not start another.
    m_loaded = true;
    refreshList();
}

void CatalogueList::refreshList()
{
    // The new rows arrive in the query's order, so the old sort and its title mark are both
    // dropped.
    ClearGridSort(*m_rows);
    m_grid->clearSortIndicator();
    m_rows->disableControls();
    OpenQuery(*m_rows, queryRequest(0, 0, m_decl.query, 1, m_decl.condition));
    m_rows->enableControls();
}

// Mode 0 adds and mode 1 edits. Rights are not checked here; addRecord and editRecord do that
// before calling.
void CatalogueList::openEditor(int mode)
{
    RecordEditor::run(authorsEditor(m_decl.editor, m_decl.author),
                      {m_rows,
                       m_decl.editorTable.isEmpty() ? m_decl.table : m_decl.editorTable,
                       m_decl.editorKey.isEmpty() ? m_decl.key : m_decl.editorKey,
                       m_rights,
                       m_decl.caption,
                       {}},
                      mode, this);
    editorClosed();
    if (!m_decl.reloadAfterEditor)
        return;
    // The key is taken before the reload replaces the rows, and the same record is then looked up
    // again. An empty list gives an invalid value and no lookup.
    const QVariant current = m_rows->isEmpty() ? QVariant() : m_rows->fieldValue(m_decl.key);
    refreshList();
    if (current.isValid())
        m_rows->locate(m_decl.key, current);
}

void CatalogueList::addRecord()
{
    if (!allowed(m_rights.add))
        return;
    openEditor(0);
}

void CatalogueList::editRecord()
{
    // Emptiness is tested first, so the author check gets a row that exists.
    if (m_rows->isEmpty() || !allowed(m_rights.change) || !authorOf(m_decl.author, *m_rows, m_rows->currentRow(), true))
        return;
    openEditor(1);
}

bool CatalogueList::isSystemRow(int row) const
{
    // Without a flag column no row counts as a system row.
    return !m_decl.systemFlag.isEmpty() && flagSet(m_decl.systemFlag)(*m_rows, row);
}

void CatalogueList::deleteRecord()
{
    if (m_rows->isEmpty() || !allowed(m_rights.remove))
        return;
    const int row = m_rows->currentRow();
    if (!authorOf(m_decl.author, *m_rows, row, false))
        return;
    if (isSystemRow(row)) {
        ShowMessage(this, kSystemRow);
        return;
    }
    if (!AskYesNo(this, kAskDelete))
        return;
    // With key "id" and value 15 this gives "id=15". The value is not quoted, so the key column
    // has to be numeric.
    const QString cond = m_decl.key + QLatin1Char('=') + m_rows->value(row, m_decl.key).toString();
    const WriteAnswer a = callServer([&](AppSrvDisp &d, QVariant &res) {
        QVariant in = requestOf({m_decl.table, cond});
        return d.AA_Delete1(in, res);
    });
    // On failure the local row stays, as the server has not confirmed the delete.
    if (!reportWrite(this, a, kDeleteFailed))
        return;
    m_rows->deleteRow(row);
    m_rows->acceptChanges();
}

void CatalogueList::deleteAll()
{
    if (m_rows->isEmpty() || !allowed(m_rights.remove))
        return;
    if (!AskYesNo(this, kAskDeleteAll))
        return;
    const QString cond = deleteAllCondition(m_decl);
    const WriteAnswer a = callServer([&](AppSrvDisp &d, QVariant &res) {
        QVariant in = requestOf({m_decl.table, cond});
        return d.AA_Delete1(in, res);
    });
    if (!reportWrite(this, a, kDeleteFailed))
        return;
    m_rows->disableControls();
    // Runs from the last row up, because deleting a row shifts those after it: going upwards from
    // 0, removing row 0 would move row 1 into its place and skip it.
    for (int r = m_rows->rowCount() - 1; r >= 0; --r)
        if (!isSystemRow(r))
            m_rows->deleteRow(r);
    m_rows->acceptChanges();
    m_rows->enableControls();
    m_rows->first();
}

void CatalogueList::exportRows()
{
    if (!allowed(m_rights.exportRows))
        return;
    exportGrid(m_grid);
}

// ---------------------------------------------------------------- registration

CatalogueRegistrar::CatalogueRegistrar(CatalogueDecl decl)
{
    registerFrame<CatalogueList>(std::move(decl), QStringLiteral("catalogue"));
}

} // namespace vendrel::client::frames
