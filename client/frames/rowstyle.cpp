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

EditedRowStyle::EditedRowStyle(DataGrid *grid, std::function<bool(int row)> marked,
                               std::function<bool(int column)> extraEditable)
    : QStyledItemDelegate(grid), m_grid(grid), m_marked(std::move(marked)), m_extraEditable(std::move(extraEditable))
{
}

EditedRowStyle *EditedRowStyle::install(DataGrid *grid, std::function<bool(int row)> marked,
                                        std::function<bool(int column)> extraEditable)
{
    auto *s = new EditedRowStyle(grid, std::move(marked), std::move(extraEditable));
    grid->view()->setItemDelegate(s);
    return s;
}

bool EditedRowStyle::isEditable(const QModelIndex &index) const
{
    return index.flags().testFlag(Qt::ItemIsEditable) || (m_extraEditable && m_extraEditable(index.column()));
}

EditedRowStyle::Colours EditedRowStyle::coloursOf(const QModelIndex &index, bool selected) const
{
    const bool marked = m_marked && m_marked(index.row());
    const bool editable = isEditable(index);
    // Record numbers are 1-based: even record numbers are odd rows.
    const bool evenRecord = index.row() % 2 == 1;
    const QColor text = marked ? QColor(Qt::red) : QColor(Qt::black);
    if (selected)
        return {editable ? DataGrid::selectionColour() : buttonFace(), editable && !marked ? QColor(Qt::white) : text};
    QColor background;
    if (!editable)
        background = buttonFace();
    else if (evenRecord)
        background = editedEvenRow();
    return {background, text};
}

void EditedRowStyle::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const Colours plain = coloursOf(index, false);
    const Colours selected = coloursOf(index, true);
    option->backgroundBrush = plain.background.isValid() ? QBrush(plain.background) : QBrush();
    option->palette.setColor(QPalette::Text, plain.text);
    option->palette.setColor(QPalette::Highlight, selected.background);
    option->palette.setColor(QPalette::HighlightedText, selected.text);
}

} // namespace vendrel::client::frames
