// SPDX-License-Identifier: GPL-3.0-or-later
#include "screenguard.h"

#include "client/common/datagrid.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>

namespace vendrel::client::testing {

namespace {

using vendrel::client::DataGrid;

// What a grid may hide of its columns without a title being cut (a frame, a line).
constexpr int kSlack = 10;
// The frames and margins between a window's edge and a grid that spans it.
constexpr int kFrames = 40;

QString nameOf(const QWidget *w)
{
    QString text;
    if (const auto *l = qobject_cast<const QLabel *>(w))
        text = l->text();
    else if (const auto *b = qobject_cast<const QAbstractButton *>(w))
        text = b->text();
    QString out = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        out += QLatin1Char(' ') + w->objectName();
    if (!text.isEmpty())
        out += QStringLiteral(" \"") + text + QLatin1Char('"');
    return out;
}

QString rectText(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// A control whose children are its own parts, laid out by itself.
bool isControl(const QWidget *w)
{
    if (qobject_cast<const QScrollArea *>(w))
        return false;
    return qobject_cast<const QAbstractScrollArea *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
           qobject_cast<const QComboBox *>(w) || qobject_cast<const QLineEdit *>(w) ||
           qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLabel *>(w) ||
           qobject_cast<const QTabBar *>(w) || qobject_cast<const QScrollBar *>(w) ||
           qobject_cast<const QMenuBar *>(w) || qobject_cast<const QToolBar *>(w) ||
           qobject_cast<const QStatusBar *>(w) || qobject_cast<const QSplitterHandle *>(w) ||
           qobject_cast<const QProgressBar *>(w) || qobject_cast<const DataGrid *>(w);
}

// A plain panel that other controls may stand on (a bevel, a group frame).
bool isPanel(const QWidget *w) { return !isControl(w) && !qobject_cast<const QStackedWidget *>(w); }

// The widgets of the window to be read: visible, not windows of their own, and no part
// of a control.
QList<QWidget *> readable(QWidget &window)
{
    QList<QWidget *> out;
    QList<QWidget *> open{&window};
    while (!open.isEmpty()) {
        QWidget *parent = open.takeFirst();
        for (QObject *o : parent->children()) {
            auto *w = qobject_cast<QWidget *>(o);
            if (!w || w->isWindow() || !w->isVisibleTo(&window))
                continue;
            out << w;
            if (!isControl(w))
                open << w;
        }
    }
    return out;
}

QString shownText(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

int widestLine(const QFontMetrics &fm, const QString &text)
{
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

void labelFault(const QLabel *l, QStringList &out)
{
    if (l->text().isEmpty() || l->wordWrap() || !l->pixmap().isNull() ||
        (l->textFormat() != Qt::PlainText && Qt::mightBeRichText(l->text())))
        return;
    const QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
    const QFontMetrics fm = l->fontMetrics();
    const QString text = l->textFormat() == Qt::PlainText ? l->text() : shownText(l->text());
    const int lines = int(text.count(QLatin1Char('\n'))) + 1;
    const int width = widestLine(fm, text), height = lines * fm.height() - 2;
    if (width > room.width() || height > room.height())
        out << QStringLiteral("%1 is cut: its text needs %2x%3, it has %4x%5")
                   .arg(nameOf(l))
                   .arg(width)
                   .arg(height)
                   .arg(room.width())
                   .arg(room.height());
}

void buttonFault(const QAbstractButton *b, QStringList &out)
{
    const QString text = shownText(b->text());
    if (text.isEmpty())
        return;
    const QFontMetrics fm = b->fontMetrics();
    const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
    int width = widestLine(fm, text);
    const int height = fm.height() * int(text.count(QLatin1Char('\n')) + 1);
    if (qobject_cast<const QCheckBox *>(b) || qobject_cast<const QRadioButton *>(b)) {
        width = b->sizeHint().width() - 2;
    } else if (const auto *t = qobject_cast<const QToolButton *>(b)) {
        switch (t->toolButtonStyle()) {
        case Qt::ToolButtonIconOnly:
            return;
        case Qt::ToolButtonTextUnderIcon:
            width = std::max(width, icon) + 4;
            break;
        case Qt::ToolButtonTextOnly:
            width += 4;
            break;
        default:
            width += icon + 4;
        }
    } else {
        width += icon + 4;
    }
    if (width > b->width() || height > b->height() + 2)
        out << QStringLiteral("%1 is cut: its text needs %2x%3, it has %4x%5")
                   .arg(nameOf(b))
                   .arg(width)
                   .arg(height)
                   .arg(b->width())
                   .arg(b->height());
}

// A widget standing out of what holds it: the part outside is not drawn. What a scroll
// area holds scrolls, and is left to it.
void outsideFault(const QWidget *w, QStringList &out)
{
    const QWidget *parent = w->parentWidget();
    if (const auto *area = qobject_cast<const QAbstractScrollArea *>(parent ? parent->parentWidget() : nullptr))
        if (area->viewport() == parent)
            return;
    if (!parent->rect().adjusted(-1, -1, 1, 1).contains(w->geometry()))
        out << QStringLiteral("%1 at %2 stands out of %3 (%4x%5)")
                   .arg(nameOf(w), rectText(w->geometry()), nameOf(parent))
                   .arg(parent->width())
                   .arg(parent->height());
}

// Siblings that overlap, but for a control standing on a panel made before it (a bevel
// under its boxes). A stacked widget shows one page; a splitter keeps its parts apart.
void overlapFaults(const QWidget *parent, const QList<QWidget *> &shown, QStringList &out)
{
    if (qobject_cast<const QStackedWidget *>(parent) || qobject_cast<const QSplitter *>(parent))
        return;
    QList<QWidget *> siblings;
    for (QWidget *w : shown)
        if (w->parentWidget() == parent)
            siblings << w;
    const QObjectList order = parent->children();
    for (int i = 0; i < siblings.size(); ++i)
        for (int j = i + 1; j < siblings.size(); ++j) {
            QWidget *a = siblings[i], *b = siblings[j];
            const QRect both = a->geometry().intersected(b->geometry());
            if (both.width() <= 1 || both.height() <= 1)
                continue;
            QWidget *below = order.indexOf(a) < order.indexOf(b) ? a : b;
            QWidget *above = below == a ? b : a;
            if (isPanel(below) && below->geometry().contains(above->geometry()))
                continue;
            out << QStringLiteral("%1 at %2 and %3 at %4 overlap")
                       .arg(nameOf(a), rectText(a->geometry()), nameOf(b), rectText(b->geometry()));
        }
}

// The parts of a window side by side in a splitter: while one's grid has to scroll, no
// other takes more than it needs (a tree kSideWidth, a grid its columns).
void splitterFaults(const QSplitter *split, QStringList &out)
{
    if (split->orientation() != Qt::Horizontal)
        return;
    const auto gridsIn = [](QWidget *part) {
        QList<DataGrid *> grids = part->findChildren<DataGrid *>();
        if (auto *g = qobject_cast<DataGrid *>(part))
            grids << g;
        return grids;
    };
    const auto scrolls = [&](QWidget *part) {
        for (const DataGrid *g : gridsIn(part))
            if (g->isVisible() && g->view()->horizontalHeader()->length() > g->view()->viewport()->width() + kSlack)
                return true;
        return false;
    };
    QList<QWidget *> parts;
    bool anyScrolls = false;
    for (int i = 0; i < split->count(); ++i)
        if (QWidget *part = split->widget(i); part->isVisible()) {
            parts << part;
            anyScrolls = anyScrolls || scrolls(part);
        }
    for (QWidget *part : parts) {
        if (!anyScrolls || scrolls(part))
            continue;
        int need = 0;
        const QList<DataGrid *> grids = gridsIn(part);
        if (grids.size() == 1 && grids.first()->isVisible())
            need = grids.first()->view()->horizontalHeader()->length() + part->width() -
                   grids.first()->view()->viewport()->width() + kFrames;
        else if (grids.isEmpty() && (qobject_cast<QTreeView *>(part) || part->findChild<QTreeView *>()))
            need = kSideWidth;
        if (need > 0 && part->width() > need)
            out << QStringLiteral("%1 takes %2 beside a grid that has to scroll, it needs %3")
                       .arg(nameOf(part))
                       .arg(part->width())
                       .arg(need);
    }
}

// A list of a few columns (a tree view with its header) cut while they would take no
// more than half the window: the list was left too narrow for them.
void listFault(const QTreeView *list, QStringList &out)
{
    const QHeaderView *header = list->header();
    if (list->isHeaderHidden() || !header->isVisible())
        return;
    const int columns = header->length(), shown = list->viewport()->width();
    if (columns > shown + kSlack && columns <= list->window()->width() / 2)
        out << QStringLiteral("%1 shows %2 of its columns' %3").arg(nameOf(list)).arg(shown).arg(columns);
}

// A command's button inside a scroll area stands in sight: a clerk does not scroll to
// find 查询. (Filters and flags may scroll; that is what the area is for.)
void scrolledButtonFault(const QAbstractButton *b, QStringList &out)
{
    if (qobject_cast<const QCheckBox *>(b) || qobject_cast<const QRadioButton *>(b))
        return;
    for (const QWidget *p = b->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (const auto *area = qobject_cast<const QScrollArea *>(p)) {
            const QRect at(b->mapTo(area->viewport(), QPoint()), b->size());
            if (!area->viewport()->rect().contains(at))
                out << QStringLiteral("%1 lies out of sight in %2").arg(nameOf(b), nameOf(area));
            return;
        }
}

// A box whose text is wider than its room shows it cut (a line edit scrolled, a
// combo box's item elided).
void boxFault(const QWidget *box, const QString &text, int room, QStringList &out)
{
    const int need = box->fontMetrics().horizontalAdvance(text);
    if (!text.isEmpty() && need > room)
        out << QStringLiteral("%1 shows \"%2\" cut: it needs %3, it has %4").arg(nameOf(box), text).arg(need).arg(room);
}

void lineFault(const QLineEdit *e, QStringList &out)
{
    if (e->echoMode() != QLineEdit::Normal)
        return;
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.rect = e->rect();
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    const QMargins m = e->textMargins();
    const int room =
        e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).width() - m.left() - m.right() - 4;
    boxFault(e, e->displayText(), room, out);
}

void comboFault(const QComboBox *c, QStringList &out)
{
    if (c->isEditable()) {
        if (c->lineEdit())
            lineFault(c->lineEdit(), out);
        return;
    }
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    opt.rect = c->rect();
    opt.editable = false;
    opt.frame = c->hasFrame();
    const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
    const int icon = c->itemIcon(c->currentIndex()).isNull() ? 0 : c->iconSize().width() + 4;
    boxFault(c, c->currentText(), field.width() - icon - 2, out);
}

void dateFault(const QDateTimeEdit *e, QStringList &out)
{
    const int need = e->minimumSizeHint().width();
    if (e->width() < need)
        out << QStringLiteral("%1 is %2 wide, its date needs %3").arg(nameOf(e)).arg(e->width()).arg(need);
}

// A title wider than its column at the opening width: the header elides it. And a grid
// whose columns together would fit in its window shows them whole, without scrolling.
void gridFaults(const DataGrid *grid, QStringList &out)
{
    const QHeaderView *header = grid->view()->horizontalHeader();
    if (!header->isVisible())
        return;
    const int columns = header->length(), shown = grid->view()->viewport()->width();
    const int window = grid->window()->width();
    if (columns > shown + kSlack && grid->width() >= window - kFrames && columns <= window - kFrames)
        out << QStringLiteral("%1 shows %2 of its columns' %3 in a window of %4")
                   .arg(nameOf(grid))
                   .arg(shown)
                   .arg(columns)
                   .arg(window);
    const QFontMetrics fm = header->fontMetrics();
    const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int c : grid->visibleColumns()) {
        const QString full = grid->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        const QString title = full.section(QLatin1Char('\n'), -1);
        if (full.contains(QLatin1Char('|')))
            out << QStringLiteral("%1: the title \"%2\" shows its band separator").arg(nameOf(grid), full);
        const int need = fm.horizontalAdvance(title) + margin;
        if (!title.isEmpty() && header->sectionSize(c) < need)
            out << QStringLiteral("%1: the title \"%2\" needs %3, its column is %4")
                       .arg(nameOf(grid), title)
                       .arg(need)
                       .arg(header->sectionSize(c));
    }
}

// The box a focus stop stands for: a combo box or a spin box for its line.
QWidget *boxOf(QWidget *w)
{
    for (QWidget *p = w; p && !p->isWindow(); p = p->parentWidget())
        if (qobject_cast<QComboBox *>(p) || qobject_cast<QAbstractSpinBox *>(p))
            return p;
    return w;
}

bool isBox(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w) ||
           qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QCheckBox *>(w);
}

// The stops Tab walks through from the one the window opens at, until it comes back
// to it or stays (a grid or a memo keeps Tab to itself).
QList<QWidget *> tabWalk(QWidget &window)
{
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
    QList<QWidget *> out;
    QWidget *first = QApplication::focusWidget();
    for (QWidget *at = first; at && out.size() < 80; at = QApplication::focusWidget()) {
        if (!out.isEmpty() && (at == first || at == out.last()))
            break;
        out << at;
        QTest::keyClick(at, Qt::Key_Tab);
    }
    return out;
}

} // namespace

QStringList tabJumps(QWidget &window)
{
    QStringList out;
    QWidget *from = nullptr;
    for (QWidget *stop : tabWalk(window)) {
        QWidget *box = boxOf(stop);
        if (!isBox(box) || !box->isVisible()) {
            from = nullptr;
            continue;
        }
        if (from && from != box) {
            const QPoint a = from->mapTo(&window, QPoint()), b = box->mapTo(&window, QPoint());
            if (b.y() < a.y() - 8 && b.x() < a.x() - 8)
                out << QStringLiteral("Tab goes back up from %1 at %2,%3 to %4 at %5,%6")
                           .arg(nameOf(from))
                           .arg(a.x())
                           .arg(a.y())
                           .arg(nameOf(box))
                           .arg(b.x())
                           .arg(b.y());
        }
        from = box;
    }
    return out;
}

QStringList faultsOf(QWidget &window, QSize screen)
{
    QStringList out;
    if (window.isWindow() && (window.width() > screen.width() || window.height() > screen.height()))
        out << QStringLiteral("the window is %1x%2, the screen %3x%4")
                   .arg(window.width())
                   .arg(window.height())
                   .arg(screen.width())
                   .arg(screen.height());
    const QList<QWidget *> shown = readable(window);
    if (shown.isEmpty())
        out << QStringLiteral("the window is empty");
    QList<const QWidget *> parents{&window};
    for (QWidget *w : shown) {
        if (const auto *l = qobject_cast<QLabel *>(w))
            labelFault(l, out);
        else if (const auto *b = qobject_cast<QAbstractButton *>(w)) {
            buttonFault(b, out);
            scrolledButtonFault(b, out);
        } else if (const auto *d = qobject_cast<QDateTimeEdit *>(w))
            dateFault(d, out);
        else if (const auto *e = qobject_cast<QLineEdit *>(w))
            lineFault(e, out);
        else if (const auto *c = qobject_cast<QComboBox *>(w))
            comboFault(c, out);
        else if (const auto *g = qobject_cast<DataGrid *>(w))
            gridFaults(g, out);
        else if (const auto *list = qobject_cast<QTreeView *>(w))
            listFault(list, out);
        else if (const auto *split = qobject_cast<QSplitter *>(w))
            splitterFaults(split, out);
        outsideFault(w, out);
        if (!isControl(w))
            parents << w;
    }
    for (const QWidget *p : parents)
        overlapFaults(p, shown, out);
    return out;
}

} // namespace vendrel::client::testing
