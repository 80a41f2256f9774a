// SPDX-License-Identifier: GPL-3.0-or-later
// In-cell buttons of a grid: a small "…" button at the right end of the cells of the
// columns that have a chooser (a line's 结算方式, 仓库, 单价). A click on it makes that
// row current and runs the column's command; a click elsewhere in the cell is the
// grid's as before. Columns are found by field, so the operator's own column layout
// moves the buttons with them. The cell's text and colours stay the grid's. Alt+Down
// in a cell presses its button, as it drops a box's list down; in a cell being typed
// into, the text typed goes to the row first.
#pragma once

#include <QStyledItemDelegate>
#include <QVector>
#include <functional>

namespace vendrel::client {
class DataGrid;
}

namespace vendrel::client::frames {

class CellButtons : public QStyledItemDelegate {
public:
    struct Button {
        QString field;
        QString hint; // the button's tooltip ("选择结算方式")
        std::function<void(int row)> run;
    };
    CellButtons(DataGrid *grid, QVector<Button> buttons);
    // Installs itself on the grid's view.
    static CellButtons *install(DataGrid *grid, QVector<Button> buttons);

    // The button's place in a cell of that rectangle.
    static QRect buttonRect(const QRect &cell);
    // The button of a grid column, or null.
    const Button *buttonOf(int column) const;
    // What a click on the button of that cell does; false where the cell has none.
    bool press(const QModelIndex &index);

protected:
    bool eventFilter(QObject *object, QEvent *event) override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    DataGrid *m_grid;
    QVector<Button> m_buttons;
};

} // namespace vendrel::client::frames
