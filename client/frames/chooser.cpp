// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/frames/chooser.h"

#include "client/common/datagrid.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/recordeditor.h"
#include "client/frames/rowstyle.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace vendrel::client::frames {

ChooserDialog::ChooserDialog(const ChooserDecl &decl, QWidget *owner)
    : FrameWindow(owner), m_decl(decl), m_rights(Rights::item(decl.rightItem)), m_rows(new RowSet(this)),
      m_grid(new DataGrid(this))
{
    setObjectName(decl.formClass);
    setWindowTitle(decl.caption);
    setProperty("Confirmed", false);
    addCommand(QStringLiteral("confirm"), QStringLiteral("确定"), QKeySequence(Qt::CTRL | Qt::Key_O),
               [this] { confirm(); });
    if (!decl.editor.fields.isEmpty()) {
        addStandardCommand(cmd::add, [this] {
            if (allowed(m_rights.add))
                openEditor(0);
        });
        addStandardCommand(cmd::edit, [this] {
            if (!m_rows->isEmpty() && allowed(m_rights.change))
                openEditor(1);
        });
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
    if (!decl.searchCondition.isEmpty()) {
        m_search = new QLineEdit(this);
        m_search->setObjectName(QStringLiteral("Edit1"));
        connect(m_search, &QLineEdit::returnPressed, this, [this] { load(); });
        bar->addWidget(m_search);
    }
    bar->addStretch();
    for (const QString &c : {QStringLiteral("confirm"), cmd::add, cmd::edit, cmd::close})
        if (command(c))
            bar->addWidget(commandButton(c, c + QStringLiteral("Button"), this));
    lay->addLayout(bar);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setRowSet(m_rows);
    m_grid->setColumns(gridColumns(decl.columns));
    lay->addWidget(m_grid);
    RowStyle::install(m_grid, {}, [this](int row) { return m_marks.contains(keyOf(row)); });
    const int markColumn = decl.multi ? m_grid->findColumn(decl.markField) : -1;
    connect(m_grid->view(), &QAbstractItemView::pressed, this, [this, markColumn](const QModelIndex &i) {
        if (markColumn >= 0 && i.column() == markColumn)
            setMark(i.row(), !m_marks.contains(keyOf(i.row())));
    });
    connect(m_grid->view(), &QAbstractItemView::doubleClicked, this, [this] {
        if (!m_decl.multi || m_decl.confirmOnDoubleClick)
            confirm();
    });
    attachPopup(m_grid->view());
    resize(decl.size);
}

void ChooserDialog::showEvent(QShowEvent *e)
{
    FrameWindow::showEvent(e);
    if (m_loaded)
        return;
    m_loaded = true;
    load();
}

void ChooserDialog::load()
{
    QString cond = m_decl.condition;
    if (m_search && !m_search->text().isEmpty()) {
        const QString s = QString(m_decl.searchCondition).replace(QStringLiteral("%1"), QuoteSql(m_search->text()));
        cond = cond.trimmed().isEmpty() ? s : cond + QStringLiteral(" and") + s;
    }
    m_rows->disableControls();
    OpenQuery(*m_rows, queryRequest(0, 0, m_decl.query, 1, cond));
    m_rows->enableControls();
}

QString ChooserDialog::keyOf(int row) const
{
    return row >= 0 && row < m_rows->rowCount() ? m_rows->value(row, m_decl.key).toString() : QString();
}

void ChooserDialog::setMark(int row, bool on)
{
    if (on)
        m_marks.insert(keyOf(row));
    else
        m_marks.remove(keyOf(row));
    m_grid->view()->viewport()->update();
}

void ChooserDialog::confirm()
{
    const bool neverRefuses = m_decl.emptyChoiceText.isEmpty();
    if (m_rows->isEmpty()) {
        if (neverRefuses)
            accept();
        return;
    }
    m_chosen.clear();
    QVariantList chosenRows;
    for (int r = 0; r < m_rows->rowCount(); ++r) {
        if (m_decl.multi ? !m_marks.contains(keyOf(r)) : r != m_rows->currentRow())
            continue;
        m_chosen << m_rows->value(r, m_decl.key).toLongLong();
        QVariantMap row;
        for (int f = 0; f < m_rows->fieldCount(); ++f)
            row.insert(m_rows->field(f).name, m_rows->value(r, f));
        chosenRows << row;
    }
    if (m_chosen.isEmpty() && !neverRefuses) {
        ShowMessage(this, m_decl.emptyChoiceText);
        return;
    }
    m_confirmed = true;
    // What callers in other areas read: the flag and every column of the chosen rows.
    setProperty("Confirmed", true);
    setProperty("chosenRows", chosenRows);
    setProperty("saved", true);
    accept();
}

void ChooserDialog::openEditor(int mode)
{
    RecordEditor::run(m_decl.editor, {m_rows, m_decl.table, m_decl.key, m_rights, m_decl.caption, {}}, mode, this);
}

ChooserRegistrar::ChooserRegistrar(ChooserDecl decl)
{
    registerFrame<ChooserDialog>(std::move(decl), QStringLiteral("chooser"));
}

} // namespace vendrel::client::frames
