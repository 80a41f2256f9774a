// SPDX-License-Identifier: GPL-3.0-or-later
// Row colours of the frames' grids: red text for the rows a declaration names
// (disabled records, system rows; everywhere or in the current row only), an aqua background for marked rows (and a
// stripe on the others where asked), and in the
// selected row aqua text for a marked row, red for a red one, white otherwise.
#pragma once

#include "client/frames/formdecl.h"

#include <QStyledItemDelegate>
#include <functional>

namespace vendrel::client {
class DataGrid;
}

namespace vendrel::client::frames {

// The stripes of rows with an even record number: of a list, and of the child rows under it.
inline QColor listStripe() { return QColor(231, 242, 245); }
inline QColor childStripe() { return QColor(255, 240, 244); }

class RowStyle : public QStyledItemDelegate {
public:
    RowStyle(DataGrid *grid, RowTest red, std::function<bool(int row)> marked = {},
             RedRows where = RedRows::Everywhere);
    // Installs itself on the grid's view.
    static RowStyle *install(DataGrid *grid, RowTest red, std::function<bool(int row)> marked = {},
                             RedRows where = RedRows::Everywhere);
    bool isRed(int row) const;
    bool isMarked(int row) const;
    // Rows with an even record number (the second, fourth ...) that are not marked on
    // this brush; invalid (the default): no stripes.
    void setStripe(const QColor &stripe) { m_stripe = stripe; }
    // A row's brush when not selected: aqua when marked, else the stripe; invalid: the view's own.
    QColor background(int row) const;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    DataGrid *m_grid;
    RowTest m_red;
    std::function<bool(int row)> m_marked;
    RedRows m_where;
    QColor m_stripe;
};

// Row colours of a grid edited in place (the settlement dialogs): read-only columns on
// the button face, editable columns on a light violet in rows with an even record
// number; marked rows in red text; the selected cell of an editable column on the
// selection colour with white text (red when marked), of a read-only column on the
// button face with black text (red when marked).
class EditedRowStyle : public QStyledItemDelegate {
public:
    struct Colours {
        QColor background; // invalid: the view's own
        QColor text;
    };
    // A column is editable when the grid lets it be edited, or when extraEditable says so
    // (a mark column that is ticked in place).
    EditedRowStyle(DataGrid *grid, std::function<bool(int row)> marked, std::function<bool(int column)> extraEditable);
    static EditedRowStyle *install(DataGrid *grid, std::function<bool(int row)> marked,
                                   std::function<bool(int column)> extraEditable = {});
    Colours coloursOf(const QModelIndex &index, bool selected) const;
    bool isEditable(const QModelIndex &index) const;
    // Shades only the rows with an even record number: the editable columns on this brush,
    // the read-only ones on the button face (the others on the view's own).
    void shadeEvenRowsOnly(const QColor &editedEven)
    {
        m_editedEven = editedEven;
        m_evenRowsOnly = true;
    }

    static QColor buttonFace() { return QColor(240, 240, 240); }
    static QColor editedEvenRow() { return QColor(255, 240, 244); }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    DataGrid *m_grid;
    std::function<bool(int row)> m_marked;
    std::function<bool(int column)> m_extraEditable;
    QColor m_editedEven = editedEvenRow();
    bool m_evenRowsOnly = false;
};

// The row colours of a declared RowPainter (the desks' stripes and state colours).
class PaintedRowStyle : public QStyledItemDelegate {
public:
    struct Colours {
        QColor background; // invalid: the view's own
        QColor text;       // invalid: the view's own
    };
    PaintedRowStyle(DataGrid *grid, RowPainter painter);
    static PaintedRowStyle *install(DataGrid *grid, const RowPainter &painter);
    // The colours of a row (its place in the rows shown), selected or not.
    static Colours coloursOf(const RowPainter &painter, const RowSet &rows, int row, bool selected);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    DataGrid *m_grid;
    RowPainter m_painter;
};

// The legend of a painter: a swatch and its text each, left to right; null when it has
// none.
QWidget *rowLegend(const RowPainter &painter, QWidget *parent);

} // namespace vendrel::client::frames
