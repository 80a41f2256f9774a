// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/frames/rowstyle.h"

#include "client/common/datagrid.h"

#include "client/common/rowset.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTableView>

namespace vendrel::client::frames {

// The grid becomes the delegate's QObject parent, so the delegate lives exactly as long as the
// grid unless it is deleted earlier.
RowStyle::RowStyle(DataGrid *grid, RowTest red, std::function<bool(int row)> marked, RedRows where)
    : QStyledItemDelegate(grid), m_grid(grid), m_red(std::move(red)), m_marked(std::move(marked)), m_where(where)
{
}

RowStyle *RowStyle::install(DataGrid *grid, RowTest red, std::function<bool(int row)> marked, RedRows where)
{
    // QAbstractItemView::setItemDelegate does not take ownership; the grid passed as parent is
    // what keeps the delegate alive and frees it.
    auto *s = new RowStyle(grid, std::move(red), std::move(marked), where);
    grid->view()->setItemDelegate(s);
    return s;
}

bool RowStyle::isRed(int row) const
{
    const RowSet *rows = m_grid->rowSet();
    // The order of the checks matters: an empty test, an absent row set or a row outside
    // 0..rowCount()-1 ends the chain, so m_red is called only with a row that exists.
    return m_red && rows && row >= 0 && row < rows->rowCount() && m_red(*rows, row);
}

bool RowStyle::isMarked(int row) const { return m_marked && m_marked(row); }

// The mark wins over the stripe. Unmarked row 1 (record 2) gets m_stripe, while row 0 (record 1)
// gets an invalid colour, which initStyleOption takes as "keep the present brush".
QColor RowStyle::background(int row) const
{
    if (isMarked(row))
        return QColor(Qt::cyan);
    // Record numbers are 1-based: even record numbers are odd rows.
    return row % 2 == 1 ? m_stripe : QColor();
}

void RowStyle::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    // The base call must come first: it fills the brush and palette from the model's roles and
    // would overwrite colours set before it.
    QStyledItemDelegate::initStyleOption(option, index);
    const bool marked = isMarked(index.row());
    const bool red = isRed(index.row());
    // With any other setting of m_where, a red row shows its red text only while it is selected.
    const bool redEverywhere = red && m_where == RedRows::Everywhere;
    if (const QColor brush = background(index.row()); brush.isValid())
        option->backgroundBrush = brush;
    if (redEverywhere && !marked)
        option->palette.setColor(QPalette::Text, Qt::red);
    option->palette.setColor(QPalette::Highlight, DataGrid::selectionColour());
    // The mark takes precedence over red here too, so a row that is both shows cyan text when
    // selected.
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

// A column accepted by m_extraEditable is coloured as editable even when the model's flags refuse
// editing; the model's flags themselves stay unchanged.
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
    // A selected cell that is not editable keeps the button face and its black or red text, so it
    // stays recognisable inside the selection. White text is used only for editable cells of
    // unmarked rows.
    if (selected)
        return {editable ? DataGrid::selectionColour() : buttonFace(), editable && !marked ? QColor(Qt::white) : text};
    // Stays invalid for editable cells of odd records, and for read-only ones there when
    // m_evenRowsOnly is set. For example, a read-only cell in row 0 (record 1) gets the button
    // face only without that flag, in row 1 always.
    QColor background;
    if (!editable && (evenRecord || !m_evenRowsOnly))
        background = buttonFace();
    else if (editable && evenRecord)
        background = m_editedEven;
    return {background, text};
}

void EditedRowStyle::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const Colours plain = coloursOf(index, false);
    const Colours selected = coloursOf(index, true);
    // An invalid colour clears the brush here, so a background role from the model never shows
    // through, unlike in RowStyle.
    option->backgroundBrush = plain.background.isValid() ? QBrush(plain.background) : QBrush();
    option->palette.setColor(QPalette::Text, plain.text);
    option->palette.setColor(QPalette::Highlight, selected.background);
    option->palette.setColor(QPalette::HighlightedText, selected.text);
}

PaintedRowStyle::PaintedRowStyle(DataGrid *grid, RowPainter painter)
    : QStyledItemDelegate(grid), m_grid(grid), m_painter(std::move(painter))
{
}

PaintedRowStyle *PaintedRowStyle::install(DataGrid *grid, const RowPainter &painter)
{
    auto *s = new PaintedRowStyle(grid, painter);
    grid->view()->setItemDelegate(s);
    return s;
}

// Works from its arguments alone, without the delegate's state. An invalid colour in the result
// means that nothing was chosen for that part.
PaintedRowStyle::Colours PaintedRowStyle::coloursOf(const RowPainter &painter, const RowSet &rows, int row,
                                                    bool selected)
{
    Colours c;
    // Checked before any callback runs, so the painter's functions never see a row outside the
    // set.
    if (row < 0 || row >= rows.rowCount())
        return c;
    if (selected) {
        c.background = painter.selection;
        // The first matching rule wins, so the order of painter.colours is significant. If rule A
        // without selectedToo and a later rule B with it both match, the row is painted with A
        // normally and with B when selected.
        for (const RowColour &k : painter.colours)
            if (k.selectedToo && k.when && k.when(rows, row)) {
                c.background = k.brush;
                break;
            }
        c.text = painter.selectionText ? painter.selectionText(rows, row) : QColor();
        // Selected text always ends up valid, which lets initStyleOption set it without a check.
        if (!c.text.isValid())
            c.text = Qt::white;
        return c;
    }
    // Record numbers are 1-based: even record numbers are odd rows.
    if (painter.stripe.isValid() && row % 2 == 1)
        c.background = painter.stripe;
    // Runs after the stripe so that a matching rule replaces it; again the first match decides.
    for (const RowColour &k : painter.colours)
        if (k.when && k.when(rows, row)) {
            c.background = k.brush;
            break;
        }
    if (painter.text)
        c.text = painter.text(rows, row);
    return c;
}

void PaintedRowStyle::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // The row set is fetched anew for each cell drawn, so no pointer to it is kept between paints.
    // Without one the cell keeps the base look.
    const RowSet *rows = m_grid->rowSet();
    if (!rows)
        return;
    const Colours plain = coloursOf(m_painter, *rows, index.row(), false);
    const Colours chosen = coloursOf(m_painter, *rows, index.row(), true);
    // Unlike the selection colours below, the plain ones are applied only when valid; otherwise
    // those the base class took from the model remain.
    if (plain.background.isValid())
        option->backgroundBrush = plain.background;
    if (plain.text.isValid())
        option->palette.setColor(QPalette::Text, plain.text);
    option->palette.setColor(QPalette::Highlight, chosen.background);
    option->palette.setColor(QPalette::HighlightedText, chosen.text);
}

// Returns null for a painter without legend entries, so the caller must test the result before
// placing it. Otherwise the panel belongs to parent and owns its labels.
QWidget *rowLegend(const RowPainter &painter, QWidget *parent)
{
    if (painter.legend.isEmpty())
        return nullptr;
    auto *panel = new QWidget(parent);
    panel->setObjectName(painter.legendName);
    auto *lay = new QHBoxLayout(panel);
    lay->setContentsMargins(4, 2, 4, 2);
    for (const LegendEntry &k : painter.legend) {
        auto *swatch = new QLabel(panel);
        swatch->setFixedSize(24, 14);
        // QColor::name() yields the #rrggbb form, for example #ff0000 for pure red, so any
        // transparency of the swatch colour is dropped.
        swatch->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid gray").arg(k.swatch.name()));
        lay->addWidget(swatch);
        lay->addWidget(new QLabel(k.text, panel));
        lay->addSpacing(12);
    }
    // The stretch takes up the spare width, keeping the entries together at the leading edge.
    lay->addStretch();
    return panel;
}

} // namespace vendrel::client::frames
