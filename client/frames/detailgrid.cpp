// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/frames/detailgrid.h"

#include "client/common/datagrid.h"
#include "client/common/detaillists.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/framecore.h"

#include <QAction>
#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>

namespace vendrel::client::frames {

DetailGrid::DetailGrid(const DetailDecl &decl, QWidget *parent)
    : QWidget(parent), m_decl(decl), m_rows(new RowSet(this)), m_grid(new DataGrid(this))
{
    setObjectName(decl.table);
    m_grid->setObjectName(decl.table);
    m_grid->setRowSet(m_rows);
    m_grid->setColumns(gridColumns(decl.columns));
    m_grid->setEditable(true);
    m_grid->setTitleClickSort(false);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(m_grid);
    auto *menu = new QMenu(this);
    menu->setObjectName(decl.table + QStringLiteral("Popup"));
    QAction *add = menu->addAction(QStringLiteral("增加明细"));
    add->setObjectName(QStringLiteral("addRow"));
    connect(add, &QAction::triggered, this, [this] { appendRow(); });
    QAction *del = menu->addAction(QStringLiteral("删除明细"));
    del->setObjectName(QStringLiteral("deleteRow"));
    connect(del, &QAction::triggered, this, [this] { deleteCurrentRow(); });
    m_grid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid->view(), &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint &p) { menu->popup(m_grid->view()->viewport()->mapToGlobal(p)); });
}

void DetailGrid::load(qint64 id)
{
    const QString cond = QStringLiteral("a.") + m_decl.link + QLatin1Char('=') + QString::number(id);
    OpenQuery(*m_rows, queryRequest(0, 0, m_decl.query, 1, cond));
    if (!m_rows->isActive())
        m_rows->setFields({});
}

int DetailGrid::appendRow() { return m_rows->appendRow(); }

void DetailGrid::deleteCurrentRow()
{
    if (m_rows->currentRow() >= 0)
        m_rows->deleteRow(m_rows->currentRow());
}

bool DetailGrid::hasChanges() const { return m_rows->hasChanges(); }

void DetailGrid::dropEmptyRows()
{
    for (int r = m_rows->rowCount() - 1; r >= 0; --r) {
        if (m_rows->status(m_rows->storageRow(r)) != RowStatus::Inserted)
            continue;
        bool empty = true;
        for (const Column &c : m_decl.columns)
            if (c.editable && m_rows->fieldIndex(c.field) >= 0 && !m_rows->value(r, c.field).toString().isEmpty())
                empty = false;
        if (empty)
            m_rows->deleteRow(r);
    }
}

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
        m_rows->setCurrentRow(r);
        return msg;
    }
    return {};
}

void DetailGrid::buildChangeLists() const { BuildDetailChangeLists(*m_rows, m_decl.key); }

void DetailGrid::acceptChanges() { m_rows->acceptChanges(); }

void DetailGrid::setEditable(bool on) { m_grid->setEditable(on); }

} // namespace vendrel::client::frames
