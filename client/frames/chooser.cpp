// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/frames/chooser.h"

#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/pickers.h"
#include "client/frames/querydesk.h"
#include "client/frames/recordeditor.h"
#include "client/frames/rowstyle.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace vendrel::client::frames {

// Builds a pick dialog from its declaration and hands the choice back in dialog properties. The
// constructor makes the commands, the optional search bar and the grid; the first showing calls
// load(), which fills m_rows through the declaration's loader or a composed condition. Clicks and
// Space change m_marks, and confirm() turns the current row or the marked rows into the result.
// Marks are held by key text, not row number, so they outlast sorting and reloading. m_armed lets
// a double click choose: a cell press sets it, a title click or a load clears it.
ChooserDialog::ChooserDialog(const ChooserDecl &decl, QWidget *owner)
    : FrameWindow(owner), m_decl(decl), m_rights(Rights::item(decl.rightItem)), m_rows(new RowSet(this)),
      m_grid(new DataGrid(this))
{
    setObjectName(decl.formClass);
    setWindowTitle(decl.caption);
    setProperty("Confirmed", false);
    addCommand(QStringLiteral("confirm"), QStringLiteral("确定"), QKeySequence(Qt::CTRL | Qt::Key_O),
               [this] { confirm(); });
    // 新增 and 修改 exist only where the declaration names an editor of either kind; the button bar
    // below asks command() for that reason.
    if (!decl.editor.fields.isEmpty() || !decl.editorClass.isEmpty()) {
        addStandardCommand(cmd::add, [this] {
            if (allowed(m_rights.add))
                openEditor(0);
        });
        addStandardCommand(cmd::edit, [this] {
            if (!m_rows->isEmpty() && allowed(m_rights.change))
                openEditor(1);
        });
        // An empty right name means that no right is needed, so the command stays enabled.
        setCommandEnabled(cmd::add, m_rights.add.isEmpty() || HasRight(m_rights.add));
        setCommandEnabled(cmd::edit, m_rights.change.isEmpty() || HasRight(m_rights.change));
    }
    if (decl.multi) {
        addStandardCommand(cmd::markAll, [this] {
            for (int r = 0; r < m_rows->rowCount(); ++r)
                setMark(r, true);
        });
        addStandardCommand(cmd::clearMarks, [this] {
            for (int r = 0; r < m_rows->rowCount(); ++r)
                setMark(r, false);
        });
        // The callback is given a storage row, not a shown one, so it reads the key through
        // storageValue() and not keyOf(). It looks into m_marks when asked, so the column needs no
        // writing.
        m_rows->addCalculatedField({decl.markField, FieldType::Boolean}, [this](const RowSet &rs, int storage) {
            const int f = rs.fieldIndex(m_decl.key);
            return f >= 0 && m_marks.contains(rs.storageValue(storage, f).toString());
        });
    }
    addStandardCommand(cmd::refresh, [this] {
        if (m_decl.refreshClearsMarks)
            m_marks.clear();
        load();
    });
    addStandardCommand(
        cmd::close, [this] { close(); }, false);

    auto *lay = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    for (const QString &c : {QStringLiteral("confirm"), cmd::refresh, cmd::add, cmd::edit})
        if (command(c))
            bar->addWidget(commandButton(c, c + QStringLiteral("Button"), this));
    if (decl.multi && decl.markButtons)
        for (const QString &c : {cmd::markAll, cmd::clearMarks})
            bar->addWidget(commandButton(c, c + QStringLiteral("Button"), this));
    bar->addStretch();
    bar->addWidget(commandButton(cmd::close, cmd::close + QStringLiteral("Button"), this));
    lay->addLayout(bar);
    // A date range alone also brings the search box, so m_search is set wherever m_from is.
    // Without this bar m_search stays null, and search() must not be called.
    if (!decl.searchCondition.isEmpty() || !decl.dateRangeCaption.isEmpty()) {
        auto *searchBar = new QHBoxLayout;
        if (!decl.searchLabel.isEmpty())
            searchBar->addWidget(new QLabel(decl.searchLabel, this));
        m_search = new QLineEdit(this);
        m_search->setObjectName(QStringLiteral("Edit1"));
        connect(m_search, &QLineEdit::returnPressed, this, [this] { search(); });
        m_grid->enterRowsFrom(m_search);
        searchBar->addWidget(m_search);
        if (!decl.dateRangeCaption.isEmpty()) {
            m_byDate = new QCheckBox(decl.dateRangeCaption, this);
            m_byDate->setObjectName(QStringLiteral("CheckBox1"));
            searchBar->addWidget(m_byDate);
            auto date = [this](const char *name) {
                auto *d = new QDateEdit(this);
                d->setObjectName(QString::fromLatin1(name));
                d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
                d->setCalendarPopup(true);
                return d;
            };
            m_from = date("DateTimePicker1");
            m_to = date("DateTimePicker2");
            searchBar->addWidget(m_from);
            auto *to = new QLabel(QStringLiteral("至"), this);
            to->setObjectName(QStringLiteral("Label1"));
            searchBar->addWidget(to);
            searchBar->addWidget(m_to);
        }
        if (!decl.searchButton.isEmpty()) {
            auto *find = new QPushButton(decl.searchButton, this);
            find->setObjectName(QStringLiteral("searchButton"));
            // Without this, Enter in the search box could also click the button as the dialog's
            // default.
            find->setAutoDefault(false);
            connect(find, &QPushButton::clicked, this, [this] { search(); });
            searchBar->addWidget(find);
        }
        lay->addLayout(searchBar);
    }
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    // The declaration gets the row set before the grid is bound to it and before the first load.
    if (decl.prepareRows)
        decl.prepareRows(*m_rows);
    m_grid->setRowSet(m_rows);
    m_grid->setColumns(gridColumns(decl.columns));
    lay->addWidget(m_grid);
    RowStyle::install(m_grid, decl.redText, [this](int row) { return m_marks.contains(keyOf(row)); })
        ->setStripe(decl.stripe);
    connect(m_grid, &DataGrid::titleClicked, this, [this] { m_armed = false; });
    // In a single pick this is -1, so a cell press only arms the double click and toggles no mark.
    const int markColumn = decl.multi ? m_grid->findColumn(decl.markField) : -1;
    connect(m_grid->view(), &QAbstractItemView::pressed, this, [this, markColumn](const QModelIndex &i) {
        m_armed = true;
        if (markColumn >= 0 && i.column() == markColumn)
            setMark(i.row(), !m_marks.contains(keyOf(i.row())));
    });
    m_grid->setMarkKey(m_decl.multi);
    connect(m_grid, &DataGrid::markKeyPressed, this, [this](int row) {
        if (row < m_rows->rowCount())
            setMark(row, !m_marks.contains(keyOf(row)));
    });
    // A single pick confirms. A multi pick confirms only if declared so, and otherwise opens the
    // current row where openRow is given.
    connect(m_grid->view(), &QAbstractItemView::doubleClicked, this, [this] {
        if (!m_armed)
            return;
        if (!m_decl.multi || m_decl.confirmOnDoubleClick)
            confirm();
        else if (m_decl.openRow && !m_rows->isEmpty() && m_rows->currentRow() >= 0)
            m_decl.openRow(*this, m_rows->currentRow());
    });
    // Enter in the rows takes the current row as a double click does, or, choosing
    // several, the marked rows as 确定 does.
    m_grid->setChooseKey(true);
    connect(m_grid, &DataGrid::chooseKeyPressed, this, [this] { confirm(); });
    attachPopup(m_grid->view());
    if (decl.minimumSize.isValid())
        setMinimumSize(decl.minimumSize);
    resize(decl.size.expandedTo(decl.minimumSize));
}

void ChooserDialog::search()
{
    // Starting from an empty record leaves both dates invalid when the date box is not ticked,
    // whatever the date fields show.
    m_lastSearch = ChooserSearch();
    m_lastSearch.done = true;
    m_lastSearch.text = m_search->text().trimmed(); // blanks around it are no part of what is sought
    if (m_byDate && m_byDate->isChecked()) {
        m_lastSearch.from = m_from->date();
        m_lastSearch.to = m_to->date();
    }
    load();
    m_search->setFocus();
    m_search->end(false);
}

void ChooserDialog::showEvent(QShowEvent *e)
{
    FrameWindow::showEvent(e);
    // Later showings keep the rows, the dates and the marks as they were.
    if (m_loaded)
        return;
    m_loaded = true;
    // On 17 May the range becomes 1 May to 17 May. It reaches m_lastSearch only through search(),
    // so the first load has no date range.
    if (m_from) {
        const QDate today = workstationToday();
        m_from->setDate(QDate(today.year(), today.month(), 1));
        m_to->setDate(today);
    }
    load();
    if (m_search)
        m_search->setFocus();
}

void ChooserDialog::load()
{
    // The rows are about to be replaced, so a new cell press is needed before a double click may
    // choose.
    m_armed = false;
    // Both ways out of this method must call enableControls() to match this.
    m_rows->disableControls();
    // A declared loader replaces the whole query: none of the conditions below are applied, and it
    // has to read the search from lastSearch() itself. When it returns false the row set is
    // closed.
    if (m_decl.loadRows) {
        m_rows->clearSort();
        if (!m_decl.loadRows(*this, *m_rows))
            m_rows->close();
        m_rows->enableControls();
        return;
    }
    // The text of the last search, not what the box holds now: 刷新 repeats that search.
    QString cond = m_decl.condition;
    if (m_search && !m_lastSearch.text.isEmpty()) {
        // " and" ends without a blank, so the search and argument conditions have to begin with
        // one. The dates of the last search are not added here; argumentCondition gets the dialog
        // and can read them.
        const QString s = likeFilled(m_decl.searchCondition, m_lastSearch.text);
        cond = cond.trimmed().isEmpty() ? s : cond + QStringLiteral(" and") + s;
    }
    if (m_decl.argumentCondition)
        if (const QString a = m_decl.argumentCondition(*this); !a.isEmpty())
            cond = cond.trimmed().isEmpty() ? a : cond + QStringLiteral(" and") + a;
    // Comes last, so that the store limit is applied to the complete condition.
    if (m_decl.ownStoresOnly)
        cond = withOwnStores(cond);
    OpenQuery(*m_rows, queryRequest(0, 0, m_decl.query, 1, cond));
    m_rows->enableControls();
}

QString ChooserDialog::keyOf(int row) const
{
    // A row outside the list has an empty key, so the style and click callbacks need no range
    // check of their own.
    return row >= 0 && row < m_rows->rowCount() ? m_rows->value(row, m_decl.key).toString() : QString();
}

void ChooserDialog::setMark(int row, bool on)
{
    if (on)
        m_marks.insert(keyOf(row));
    else
        m_marks.remove(keyOf(row));
    // A query that delivers the mark column itself (false in every row) has it kept in
    // step, so the grid shows the mark and a caller may read it from the rows.
    const int f = m_rows->fieldIndex(m_decl.markField);
    // A calculated mark column follows m_marks by itself and is not written.
    if (f >= 0 && !m_rows->isCalculated(f))
        m_rows->setValue(row, f, on);
    // A change in m_marks alone does not tell the view anything, so the repaint is asked for here.
    m_grid->view()->viewport()->update();
}

void ChooserDialog::confirm()
{
    const bool neverRefuses = m_decl.emptyChoiceText.isEmpty();
    // With no rows the dialog either closes as accepted, with "Confirmed" still false, or does
    // nothing and stays open without a message.
    if (m_rows->isEmpty()) {
        if (neverRefuses)
            accept();
        return;
    }
    m_chosen.clear();
    QVariantList chosenRows;
    for (int r = 0; r < m_rows->rowCount(); ++r) {
        // Only rows now in the list can be chosen. With keys 5 and 9 marked and a later search
        // that leaves only 9, the result is 9 alone, though 5 is still marked.
        if (m_decl.multi ? !m_marks.contains(keyOf(r)) : r != m_rows->currentRow())
            continue;
        m_chosen << m_rows->value(r, m_decl.key).toLongLong();
        QVariantMap row;
        for (int f = 0; f < m_rows->fieldCount(); ++f)
            row.insert(m_rows->field(f).name, m_rows->value(r, f));
        chosenRows << row;
    }
    // Rows are there but none was taken: with a text declared the dialog tells the user and stays
    // open; without one it confirms with an empty choice.
    if (m_chosen.isEmpty() && !neverRefuses) {
        ShowMessage(this, m_decl.emptyChoiceText);
        return;
    }
    m_confirmed = true;
    // What callers in other areas read: the flag and every column of the chosen rows
    // (one chooser's row also as "chosenRow").
    setProperty("Confirmed", true);
    setProperty("chosenRows", chosenRows);
    if (!m_decl.multi && !chosenRows.isEmpty())
        setProperty("chosenRow", chosenRows.first());
    // Property names are case-sensitive, so "confirmed" and "Confirmed" are two properties and
    // both have to be set.
    setProperty("saved", true);
    setProperty("confirmed", true);
    accept();
}

void ChooserDialog::openEditor(int mode)
{
    // Mode 0 adds and mode 1 changes, for both kinds of editor. With no editor class named, the
    // record editor works from the field declaration on m_rows directly.
    if (m_decl.editorClass.isEmpty()) {
        RecordEditor::run(m_decl.editor, {m_rows, m_decl.table, m_decl.key, m_rights, m_decl.caption, {}}, mode, this);
        return;
    }
    QVariantMap args = m_decl.editorArgs;
    args.insert(QStringLiteral("editMode"), mode);
    args.insert(QStringLiteral("EditMode"), mode); // the editors' public field as they name it
    // The editor gets the live row set as a QObject pointer, not a copy. The row set still belongs
    // to this dialog.
    args.insert(QStringLiteral("listRows"), QVariant::fromValue<QObject *>(m_rows));
    runRegisteredForm(this, m_decl.editorClass, args, m_decl.caption);
}

ChooserRegistrar::ChooserRegistrar(ChooserDecl decl)
{
    // Constructing the object does the registration; it keeps nothing itself.
    registerFrame<ChooserDialog>(std::move(decl), QStringLiteral("chooser"));
}

} // namespace vendrel::client::frames
