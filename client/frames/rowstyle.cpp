// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/frames/rowstyle.h"

#include "client/common/datagrid.h"

#include <QTableView>

namespace vendrel::client::frames {

RowStyle::RowStyle(DataGrid *grid, RowTest red, std::function<bool(int row)> marked, RedRows where)
    : QStyledItemDelegate(grid), m_grid(grid), m_red(std::move(red)), m_marked(std::move(marked)), m_where(where)
{
}

RowStyle *RowStyle::install(DataGrid *grid, RowTest red, std::function<bool(int row)> marked, RedRows where)
{
    auto *s = new RowStyle(grid, std::move(red), std::move(marked), where);
    grid->view()->setItemDelegate(s);
    return s;
}

bool RowStyle::isRed(int row) const
{
    const RowSet *rows = m_grid->rowSet();
    return m_red && rows && row >= 0 && row < rows->rowCount() && m_red(*rows, row);
}

bool RowStyle::isMarked(int row) const { return m_marked && m_marked(row); }

void RowStyle::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const bool marked = isMarked(index.row());
    const bool red = isRed(index.row());
    const bool redEverywhere = red && m_where == RedRows::Everywhere;
    if (marked)
        option->backgroundBrush = QColor(Qt::cyan);
    else if (redEverywhere)
        option->palette.setColor(QPalette::Text, Qt::red);
    option->palette.setColor(QPalette::Highlight, DataGrid::selectionColour());
    option->palette.setColor(QPalette::HighlightedText, marked ? QColor(Qt::cyan)
                                                        : red  ? QColor(Qt::red)
                                                               : QColor(Qt::white));
    if (redEverywhere && !marked)
        option->palette.setColor(QPalette::Text, Qt::red);
}

} // namespace vendrel::client::frames
