// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/frames/cellbuttons.h"

#include "client/common/datagrid.h"
#include "client/common/rowset.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTableView>
#include <QToolTip>

namespace vendrel::client::frames {

namespace {
// Puts a push button at the right end of chosen grid cells and runs the column's callback when it
// is used. One delegate serves the main view and the nested views over the same model, and is also
// their event filter: mouse events arrive in editorEvent(), keys in eventFilter(), and both end in
// press(). Painting, clicking and the tooltip all take their area from buttonRect(), so they agree
// on where the button is. The column is looked up by field on each call, so no column number is
// kept.
constexpr int kButtonWidth = 16;

// The keypad flag is masked out because some platforms set it on arrow keys. What remains must be
// exactly Alt, so Alt+Shift+Down does not match.
bool pressKey(const QEvent *e)
{
    if (e->type() != QEvent::KeyPress)
        return false;
    const auto *k = static_cast<const QKeyEvent *>(e);
    return k->key() == Qt::Key_Down && (k->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier;
}

// The view a cell's editor stands in.
QAbstractItemView *viewOf(QObject *o)
{
    // An editor is a child of the view's viewport, so the view is found some steps up the parent
    // chain.
    for (QObject *at = o; at; at = at->parent())
        if (auto *v = qobject_cast<QAbstractItemView *>(at))
            return v;
    return nullptr;
}
} // namespace

CellButtons::CellButtons(DataGrid *grid, QVector<Button> buttons)
    : QStyledItemDelegate(grid), m_grid(grid), m_buttons(std::move(buttons))
{
}

CellButtons *CellButtons::install(DataGrid *grid, QVector<Button> buttons)
{
    // setItemDelegate() takes no ownership; the grid, as QObject parent, deletes the delegate.
    auto *d = new CellButtons(grid, std::move(buttons));
    grid->view()->setItemDelegate(d);
    grid->view()->installEventFilter(d);
    // The view of the frozen columns, over the same model.
    for (QTableView *v : grid->view()->findChildren<QTableView *>())
        if (v->model() == grid->view()->model()) {
            v->setItemDelegate(d);
            v->installEventFilter(d);
        }
    return d;
}

QRect CellButtons::buttonRect(const QRect &cell)
{
    const int width = qMin(kButtonWidth, cell.width());
    // QRect::right() is the last pixel inside, hence the +1. A cell at x 0, 100 wide and 20 high,
    // gives a button over x 84 to 99 and 18 high; a cell 10 wide gives a button 10 wide.
    return QRect(cell.right() - width + 1, cell.top() + 1, width, qMax(0, cell.height() - 2));
}

const CellButtons::Button *CellButtons::buttonOf(int column) const
{
    // An invalid index has column -1 and ends here, so callers may pass its column unchecked.
    if (column < 0 || column >= m_grid->columnCount())
        return nullptr;
    const QString &field = m_grid->column(column).field;
    for (const Button &b : m_buttons)
        if (b.field.compare(field, Qt::CaseInsensitive) == 0)
            return &b;
    return nullptr;
}

bool CellButtons::press(const QModelIndex &index)
{
    const Button *b = index.isValid() ? buttonOf(index.column()) : nullptr;
    RowSet *rows = m_grid->rowSet();
    if (!b || !rows || index.row() < 0 || index.row() >= rows->rowCount())
        return false;
    // The row is made current before the command runs, so a command that works on the current row
    // finds the right one.
    rows->setCurrentRow(index.row());
    if (b->run)
        b->run(index.row());
    // True means that the cell has a button, even where no command is set.
    return true;
}

bool CellButtons::eventFilter(QObject *object, QEvent *event)
{
    // The views' other keys are theirs: the delegate's own filter is for its editors
    // (it would take a view's Tab for the end of an edit).
    if (auto *view = qobject_cast<QAbstractItemView *>(object))
        return pressKey(event) && press(view->currentIndex());
    if (pressKey(event)) {
        if (QAbstractItemView *in = viewOf(object)) {
            // The editors this delegate made: the cell is closed with its text, then pressed.
            const QModelIndex at = in->currentIndex();
            auto *editor = qobject_cast<QWidget *>(object);
            // In a column without a button Alt+Down goes on to the base filter.
            if (editor && buttonOf(at.column())) {
                // The order matters: commit writes the typed text into the model, close ends the
                // edit, and only then does the command run and see the new value.
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                press(at);
                return true;
            }
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

void CellButtons::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!buttonOf(index.column())) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem text = option;
    text.rect.setRight(text.rect.right() - kButtonWidth);
    // The background of the whole cell, then the text beside the button.
    QStyleOptionViewItem whole = option;
    // initStyleOption() fills in the cell's text, so the text is cleared after it; otherwise it
    // would be painted twice, once under the button.
    initStyleOption(&whole, index);
    whole.text.clear();
    const QWidget *w = option.widget;
    QStyle *style = w ? w->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &whole, painter, w);
    QStyledItemDelegate::paint(painter, text, index);
    QStyleOptionButton button;
    button.rect = buttonRect(option.rect);
    button.text = QStringLiteral("…");
    button.state = QStyle::State_Enabled | QStyle::State_Raised;
    style->drawControl(QStyle::CE_PushButton, &button, painter, w);
}

bool CellButtons::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                              const QModelIndex &index)
{
    // Press and double click on the button are swallowed without action, so the view does not open
    // an editor under it; the command waits for the release.
    if (buttonOf(index.column()) &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
         event->type() == QEvent::MouseButtonDblClick)) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && buttonRect(option.rect).contains(mouse->position().toPoint())) {
            if (event->type() == QEvent::MouseButtonRelease)
                press(index);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool CellButtons::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                            const QModelIndex &index)
{
    const Button *b = buttonOf(index.column());
    // Away from the button, or with no hint, the base class shows the cell's own tooltip.
    if (b && !b->hint.isEmpty() && event->type() == QEvent::ToolTip && buttonRect(option.rect).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), b->hint, view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace vendrel::client::frames
