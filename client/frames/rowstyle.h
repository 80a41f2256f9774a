// SPDX-License-Identifier: GPL-3.0-or-later
// Row colours of the frames' grids: red text for the rows a declaration names
// (disabled records, system rows; everywhere or in the current row only), an aqua background for marked rows, and in the
// selected row aqua text for a marked row, red for a red one, white otherwise.
#pragma once

#include "client/frames/formdecl.h"

#include <QStyledItemDelegate>
#include <functional>

namespace vendrel::client {
class DataGrid;
}

namespace vendrel::client::frames {

class RowStyle : public QStyledItemDelegate {
public:
    RowStyle(DataGrid *grid, RowTest red, std::function<bool(int row)> marked = {},
             RedRows where = RedRows::Everywhere);
    // Installs itself on the grid's view.
    static RowStyle *install(DataGrid *grid, RowTest red, std::function<bool(int row)> marked = {},
                             RedRows where = RedRows::Everywhere);
    bool isRed(int row) const;
    bool isMarked(int row) const;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    DataGrid *m_grid;
    RowTest m_red;
    std::function<bool(int row)> m_marked;
    RedRows m_where;
};

} // namespace vendrel::client::frames
