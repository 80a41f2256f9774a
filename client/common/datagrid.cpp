#include "datagrid.h"

#include "gridsort.h"

#include <QAbstractItemDelegate>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QVBoxLayout>

namespace vendrel::client {

namespace detail {

// The footer row under the rows, above the horizontal scroll bar; each cell under
// its column, frozen columns' cells fixed.
class FooterBar : public QWidget {
public:
    FooterBar(DataGrid *grid, QWidget *parent) : QWidget(parent), m_grid(grid)
    {
        setObjectName(QStringLiteral("gridFooter"));
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Button);
    }
    void invalidate()
    {
        m_dirty = true;
        update();
    }
    QString text(int c)
    {
        refresh();
        return c >= 0 && c < m_texts.size() ? m_texts[c] : QString();
    }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void refresh()
    {
        if (!m_dirty)
            return;
        m_dirty = false;
        const RowSetModel *m = m_grid->model();
        m_texts.resize(m->columnCount());
        for (int c = 0; c < m->columnCount(); ++c)
            m_texts[c] = m->footerText(c);
    }
    DataGrid *m_grid;
    QVector<QString> m_texts;
    bool m_dirty = true;
};

// A delegate set on both views (a form's cell buttons) tells both of every editor's
// commit and close, and Qt warns of an editor not its own: a view leaves another's
// editor alone. A view's editors are its viewport's children.
bool ownEditor(const QAbstractItemView &view, const QWidget *editor)
{
    return editor && editor->parentWidget() == view.viewport();
}

// The view of the frozen columns, over the grid's model and selection.
class FrozenView : public QTableView {
public:
    using QTableView::QTableView;

protected:
    void commitData(QWidget *editor) override
    {
        if (ownEditor(*this, editor))
            QTableView::commitData(editor);
    }
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override
    {
        if (ownEditor(*this, editor))
            QTableView::closeEditor(editor, hint);
    }
};

class GridView : public QTableView {
public:
    explicit GridView(DataGrid *grid) : QTableView(grid), m_grid(grid) {}
    void setFooterHeight(int h)
    {
        if (h == m_footerHeight)
            return;
        m_footerHeight = h;
        QMargins m = viewportMargins();
        m.setBottom(h);
        setViewportMargins(m);
        layoutOverlays();
    }
    int footerHeight() const { return m_footerHeight; }
    void layoutOverlays();
    int frozenWidth() const
    {
        int w = 0;
        for (int c = 0; c < m_grid->m_frozen && c < model()->columnCount(); ++c)
            if (!isColumnHidden(c))
                w += columnWidth(c);
        return w;
    }

protected:
    void updateGeometries() override
    {
        QTableView::updateGeometries();
        // The table view sets its margins for the headers and so drops the footer's
        // room below the rows: give it back.
        QMargins m = viewportMargins();
        if (m.bottom() != m_footerHeight) {
            m.setBottom(m_footerHeight);
            setViewportMargins(m);
        }
        layoutOverlays();
    }
    void resizeEvent(QResizeEvent *e) override
    {
        QTableView::resizeEvent(e);
        layoutOverlays();
    }
    void scrollContentsBy(int dx, int dy) override
    {
        QTableView::scrollContentsBy(dx, dy);
        if (dx && m_grid->m_footer)
            m_grid->m_footer->update();
    }
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers mods) override
    {
        // Keep the current cell visible beside the frozen columns (as in Qt's example).
        QModelIndex current = QTableView::moveCursor(action, mods);
        const int fw = frozenWidth();
        if (action == MoveLeft && current.column() >= m_grid->m_frozen && fw > 0 &&
            visualRect(current).topLeft().x() < fw) {
            const int newValue = horizontalScrollBar()->value() + visualRect(current).topLeft().x() - fw;
            horizontalScrollBar()->setValue(newValue);
        }
        return current;
    }
    // Tab goes from cell to cell and, past the last shown cell of the last row (Shift+Tab:
    // before the first cell), on to the window's next box, also from a cell being
    // edited: the view's own step wrapped round to the first cell and kept the keyboard
    // in the rows for good.
    bool focusNextPrevChild(bool next) override
    {
        if (tabKeyNavigation() && atRowsEnd(*this, next))
            return QWidget::focusNextPrevChild(next);
        return QTableView::focusNextPrevChild(next);
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        const QModelIndex at = currentIndex();
        if (m_grid->m_markKey && e->key() == Qt::Key_Space &&
            (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && at.isValid() &&
            state() != QAbstractItemView::EditingState) {
            emit m_grid->markKeyPressed(at.row());
            e->accept();
            return;
        }
        if (m_grid->m_chooseKey && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
            (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && state() != QAbstractItemView::EditingState) {
            e->accept();
            if (at.isValid() && at.row() < model()->rowCount())
                emit m_grid->chooseKeyPressed(at.row());
            return;
        }
        QTableView::keyPressEvent(e);
    }
    void commitData(QWidget *editor) override
    {
        if (ownEditor(*this, editor))
            QTableView::commitData(editor);
    }
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override
    {
        if (!ownEditor(*this, editor))
            return;
        const bool next = hint == QAbstractItemDelegate::EditNextItem;
        const bool leave = (next || hint == QAbstractItemDelegate::EditPreviousItem) && atRowsEnd(*this, next);
        QTableView::closeEditor(editor, leave ? QAbstractItemDelegate::SubmitModelCache : hint);
        if (leave)
            QWidget::focusNextPrevChild(next);
    }

private:
    DataGrid *m_grid;
    int m_footerHeight = 0;
};

void GridView::layoutOverlays()
{
    const QRect vp = viewport()->geometry();
    if (m_grid->m_footer) {
        m_grid->m_footer->setGeometry(frameWidth(), vp.bottom() + 1, width() - 2 * frameWidth(), m_footerHeight);
        m_grid->m_footer->setVisible(m_footerHeight > 0);
        m_grid->m_footer->update();
    }
    if (QTableView *fz = m_grid->m_frozenView) {
        const int w = frozenWidth();
        fz->setVisible(w > 0);
        if (w > 0)
            fz->setGeometry(vp.x(), frameWidth(), w + 1, vp.height() + horizontalHeader()->height());
    }
}

void FooterBar::paintEvent(QPaintEvent *)
{
    refresh();
    QPainter p(this);
    auto *view = m_grid->m_view;
    const QHeaderView *hh = view->horizontalHeader();
    const int offset = view->viewport()->geometry().x() - view->frameWidth();
    const int frozenWidth = view->frozenWidth();
    const RowSetModel *m = m_grid->model();
    p.setPen(palette().color(QPalette::Mid));
    int fixedX = offset;
    for (int visual = 0; visual < hh->count(); ++visual) {
        const int c = hh->logicalIndex(visual);
        if (c < 0 || hh->isSectionHidden(c))
            continue;
        const bool frozen = c < m_grid->m_frozen;
        const int w = hh->sectionSize(c);
        const int x = frozen ? fixedX : offset + hh->sectionViewportPosition(c);
        if (frozen)
            fixedX += w;
        const QRect cell(x, 0, w, height() - 1);
        p.save();
        if (!frozen)
            p.setClipRect(QRect(offset + frozenWidth, 0, width(), height()));
        p.drawRect(cell.adjusted(0, 0, -1, 0));
        const QString t = c < m_texts.size() ? m_texts[c] : QString();
        if (!t.isEmpty()) {
            const GridColumn &col = m->column(c);
            QFont f = font();
            f.setBold(col.footerBold);
            p.setFont(f);
            p.setPen(palette().color(QPalette::ButtonText));
            Qt::Alignment a = col.footerAlignment;
            if (!a)
                a = col.footer == FooterKind::Text ? Qt::AlignCenter : Qt::AlignRight;
            p.drawText(cell.adjusted(3, 0, -3, 0), int(a | Qt::AlignVCenter), t);
        }
        p.restore();
    }
}

namespace {

QString upperTitle(const QHeaderView *h, int logical)
{
    const QString t =
        h->model() ? h->model()->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString() : QString();
    const qsizetype nl = t.indexOf(QLatin1Char('\n'));
    return nl < 0 ? QString() : t.left(nl);
}

} // namespace

// The header of the grid's views: the runs of TitleBand share their first title line.
class BandedHeader : public QHeaderView {
public:
    explicit BandedHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent) {}
    // The width the column's own title line needs (the lower line of a two-level title;
    // the upper one spans its run).
    int titleWidth(int logical) const
    {
        if (!model())
            return 0;
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.section = logical;
        opt.text =
            model()->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString().section(QLatin1Char('\n'), -1);
        opt.fontMetrics = fontMetrics();
        return style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), this).width();
    }

protected:
    void paintSection(QPainter *p, const QRect &rect, int logical) const override
    {
        const auto [first, last] = TitleBand(this, visualIndex(logical));
        if (first == last) {
            QHeaderView::paintSection(p, rect, logical);
            return;
        }
        const QString title = model()->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
        const int half = rect.height() / 2;
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.section = logical;
        opt.textAlignment = Qt::AlignCenter;
        opt.rect = QRect(rect.left(), rect.top() + half, rect.width(), rect.height() - half);
        opt.text = title.section(QLatin1Char('\n'), 1);
        style()->drawControl(QStyle::CE_Header, &opt, p, this);
        // This column's slice of the band drawn over the whole run.
        const int from = sectionViewportPosition(logicalIndex(first));
        const int to = sectionViewportPosition(logicalIndex(last)) + sectionSize(logicalIndex(last));
        p->save();
        p->setClipRect(QRect(rect.left(), rect.top(), rect.width(), half), Qt::IntersectClip);
        opt.rect = QRect(from, rect.top(), to - from, half);
        opt.text = title.section(QLatin1Char('\n'), 0, 0);
        style()->drawControl(QStyle::CE_Header, &opt, p, this);
        p->restore();
    }
};

// A table's Tab passed on at the ends of its rows (leaveRowsAtTheirEnds).
class RowsEndsTab : public QObject {
public:
    explicit RowsEndsTab(QTableView *view) : QObject(view), m_view(view) { view->installEventFilter(this); }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o != m_view || e->type() != QEvent::KeyPress || !m_view->tabKeyNavigation())
            return false;
        const auto *k = static_cast<QKeyEvent *>(e);
        if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        const bool back =
            k->key() == Qt::Key_Backtab || (k->key() == Qt::Key_Tab && (k->modifiers() & Qt::ShiftModifier));
        if ((!back && k->key() != Qt::Key_Tab) || !atRowsEnd(*m_view, !back))
            return false;
        // With the cells' Tab off for this one key, the view hands it to the window.
        m_view->setTabKeyNavigation(false);
        QCoreApplication::sendEvent(m_view, e);
        m_view->setTabKeyNavigation(true);
        return true;
    }

private:
    QTableView *m_view;
};

} // namespace detail

bool atRowsEnd(const QTableView &view, bool next)
{
    const QAbstractItemModel *m = view.model();
    if (!m || m->rowCount() == 0 || m->columnCount() == 0)
        return true;
    const QModelIndex at = view.currentIndex();
    if (!at.isValid())
        return false; // the first Tab enters the cells
    const QHeaderView *h = view.horizontalHeader();
    int edgeColumn = -1;
    for (int v = 0; v < h->count(); ++v) {
        const int c = h->logicalIndex(next ? h->count() - 1 - v : v);
        if (!view.isColumnHidden(c)) {
            edgeColumn = c;
            break;
        }
    }
    int edgeRow = next ? m->rowCount() - 1 : 0;
    while (edgeRow >= 0 && edgeRow < m->rowCount() && view.isRowHidden(edgeRow))
        edgeRow += next ? -1 : 1;
    return at.column() == edgeColumn && at.row() == edgeRow;
}

void leaveRowsAtTheirEnds(QTableView *view) { new detail::RowsEndsTab(view); }

std::pair<int, int> TitleBand(const QHeaderView *header, int visual)
{
    const int logical = header->logicalIndex(visual);
    const QString upper = logical < 0 ? QString() : detail::upperTitle(header, logical);
    if (upper.isEmpty())
        return {visual, visual};
    // Hidden columns take no room: the run goes on across them.
    const auto sameBand = [&](int v) {
        const int l = header->logicalIndex(v);
        return l >= 0 && (header->isSectionHidden(l) || detail::upperTitle(header, l) == upper);
    };
    int first = visual, last = visual;
    while (first > 0 && sameBand(first - 1))
        --first;
    while (last + 1 < header->count() && sameBand(last + 1))
        ++last;
    while (first < visual && header->isSectionHidden(header->logicalIndex(first)))
        ++first;
    while (last > visual && header->isSectionHidden(header->logicalIndex(last)))
        --last;
    return {first, last};
}

DataGrid::DataGrid(QWidget *parent) : QWidget(parent), m_model(new RowSetModel(this))
{
    m_view = new detail::GridView(this);
    m_view->setHorizontalHeader(new detail::BandedHeader(m_view));
    m_footer = new detail::FooterBar(this, m_view);
    m_view->setModel(m_model);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
    m_view->horizontalHeader()->setSectionsClickable(true);
    m_view->horizontalHeader()->setHighlightSections(false);
    m_view->setWordWrap(false);
    QPalette pal = m_view->palette();
    pal.setColor(QPalette::Highlight, selectionColour());
    pal.setColor(QPalette::HighlightedText, Qt::white);
    m_view->setPalette(pal);

    // Frozen columns: a second view over the same model and selection, on top.
    m_frozenView = new detail::FrozenView(m_view);
    m_frozenView->setHorizontalHeader(new detail::BandedHeader(m_frozenView));
    m_frozenView->horizontalHeader()->setSectionsClickable(true);
    m_frozenView->horizontalHeader()->setHighlightSections(false);
    m_frozenView->setModel(m_model);
    m_frozenView->setSelectionModel(m_view->selectionModel());
    m_frozenView->setFocusPolicy(Qt::NoFocus);
    m_frozenView->verticalHeader()->hide();
    m_frozenView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_frozenView->verticalHeader()->setDefaultSectionSize(m_view->verticalHeader()->defaultSectionSize());
    m_frozenView->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_frozenView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozenView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozenView->setPalette(pal);
    // No border; a frame shape rather than a style sheet, which would give the view a
    // style of its own to build and polish with every grid.
    m_frozenView->setFrameShape(QFrame::NoFrame);
    m_frozenView->setWordWrap(false);
    m_frozenView->hide();
    m_view->viewport()->stackUnder(m_frozenView);
    // A click on a frozen cell is the grid's: whoever watches the view (a tick column, a
    // double click that confirms) hears it as a click on the view.
    for (auto signal : {&QAbstractItemView::pressed, &QAbstractItemView::clicked, &QAbstractItemView::doubleClicked,
                        &QAbstractItemView::activated})
        connect(m_frozenView, signal, m_view, signal);
    connect(m_frozenView->verticalScrollBar(), &QAbstractSlider::valueChanged, m_view->verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(m_view->verticalScrollBar(), &QAbstractSlider::valueChanged, m_frozenView->verticalScrollBar(),
            &QAbstractSlider::setValue);

    // Title clicks sort; widths typed by the user are kept in the columns.
    connect(m_view->horizontalHeader(), &QHeaderView::sectionClicked, this, &DataGrid::onTitleClicked);
    connect(m_frozenView->horizontalHeader(), &QHeaderView::sectionClicked, this, &DataGrid::onTitleClicked);
    connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int c, int, int size) {
        const bool column = c >= 0 && c < m_model->columnCount() && !m_view->isColumnHidden(c) && size > 0;
        // The width the user gives is the column's; the grid's own widening is not.
        if (column && !m_settingWidths)
            m_model->column(c).width = size;
        if (column && !m_settingWidths && size < shownWidth(c)) {
            // A column of figures is never narrower than they are: the user's width stays
            // the column's, and the column shows at the width its figures need.
            setShownWidth(c, shownWidth(c));
            return;
        }
        if (c < m_frozen)
            m_frozenView->setColumnWidth(c, size);
        m_view->layoutOverlays();
    });

    connect(m_model, &QAbstractItemModel::modelReset, this, &DataGrid::applyColumnGeometry);
    connect(m_model, &RowSetModel::footersChanged, this, [this] {
        if (m_footer)
            m_footer->invalidate();
        scheduleShownWidths();
    });
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &cur) {
                if (m_syncing || !rowSet())
                    return;
                m_syncing = true;
                rowSet()->setCurrentRow(cur.isValid() ? cur.row() : -1);
                m_syncing = false;
                emit currentRowChanged(cur.isValid() ? cur.row() : -1);
            });

    // Find bar (Ctrl+F), built when first shown.
    auto *sc = new QShortcut(QKeySequence::Find, this);
    sc->setContext(Qt::WidgetWithChildrenShortcut);
    connect(sc, &QShortcut::activated, this, &DataGrid::showFindBar);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(m_view, 1);
    setFocusProxy(m_view);
}

DataGrid::~DataGrid()
{
    // The views go first, while this grid is still whole: their last resize events
    // reach layoutOverlays().
    m_footer = nullptr;
    m_frozenView = nullptr;
    delete m_view;
    m_view = nullptr;
}

QTableView *DataGrid::view() const { return m_view; }

void DataGrid::setRowSet(RowSet *rs)
{
    if (RowSet *old = rowSet())
        disconnect(old, nullptr, this, nullptr);
    m_model->setRowSet(rs);
    if (rs)
        connect(rs, &RowSet::currentChanged, this, &DataGrid::syncCurrentFromRowSet);
    syncCurrentFromRowSet(rs ? rs->currentRow() : -1);
}

// The selection that follows the current cell: its whole row in a grid of whole-row
// selection, which the view applies to clicks and keys but not to a current row set here.
QItemSelectionModel::SelectionFlags DataGrid::currentSelection() const
{
    if (m_view->selectionBehavior() == QAbstractItemView::SelectRows)
        return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    return QItemSelectionModel::ClearAndSelect;
}

void DataGrid::syncCurrentFromRowSet(int row)
{
    if (m_syncing)
        return;
    m_syncing = true;
    if (row < 0 || row >= m_model->rowCount()) {
        m_view->selectionModel()->clearCurrentIndex();
    } else {
        int col = m_view->currentIndex().isValid() ? m_view->currentIndex().column() : -1;
        if (col < 0 || m_view->isColumnHidden(col)) {
            const QVector<int> vis = visibleColumns();
            col = vis.isEmpty() ? 0 : vis.first();
        }
        const QModelIndex idx = m_model->index(row, col);
        if (idx != m_view->currentIndex())
            m_view->selectionModel()->setCurrentIndex(idx, currentSelection());
    }
    m_syncing = false;
    emit currentRowChanged(row);
}

// ---------------------------------------------------------------- columns

// A date or time column is at least as wide as its dates (or times) shown: the widths
// were chosen for a smaller font, where they cut a date to "2026-06-". A column of
// figures is at least as wide as its widest figure, its footer and its title; so is a
// column of check boxes as its title. Text columns keep their widths.
int DataGrid::shownWidth(int c, bool measureFigures) const
{
    const GridColumn &col = m_model->column(c);
    const RowSet *rs = rowSet();
    const int f = m_model->fieldOfColumn(c);
    if (!rs || f < 0 || col.width <= 0)
        return col.width;
    const FieldType t = rs->field(f).type;
    const int margin = 2 * (m_view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_view) + 1) + 4;
    if (t == FieldType::Date || t == FieldType::DateTime) {
        const QString sample =
            valueText(QDateTime(QDate(2026, 12, 28), QTime(23, 59, 59)), t, 0, false, col.dateFormat);
        return std::max(col.width, m_view->fontMetrics().horizontalAdvance(sample) + margin);
    }
    const bool figures = m_model->showsFigures(c);
    const bool check = !figures && (col.check || t == FieldType::Boolean);
    if (!figures && !check)
        return col.width;
    int width = std::max(col.width, titleWidth(c));
    if (!figures || !measureFigures)
        return width;
    const QFontMetrics fm = m_view->fontMetrics();
    for (const QString &text : m_model->widestFigureTexts(c))
        width = std::max(width, fm.horizontalAdvance(text) + margin);
    // The footer's cell draws its text 3 pixels in from each side of its frame.
    const QString footer =
        col.footer != FooterKind::None && col.footer != FooterKind::Text ? m_footer->text(c) : QString();
    if (!footer.isEmpty()) {
        QFont bold = m_footer->font();
        bold.setBold(col.footerBold);
        width = std::max(width, QFontMetrics(bold).horizontalAdvance(footer) + 8);
    }
    return width;
}

// Kept by column with the title it was measured for: a load or a sort of the rows asks
// again for every column, and the style's measure of a title costs more than the rest.
int DataGrid::titleWidth(int c) const
{
    const QString title = m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    const auto known = m_titleWidths.constFind(c);
    if (known != m_titleWidths.constEnd() && known->first == title)
        return known->second;
    const int width = static_cast<const detail::BandedHeader *>(m_view->horizontalHeader())->titleWidth(c);
    m_titleWidths.insert(c, {title, width});
    return width;
}

void DataGrid::setShownWidth(int c, int width)
{
    const bool was = m_settingWidths;
    m_settingWidths = true;
    if (!m_view->isColumnHidden(c) && m_view->columnWidth(c) != width)
        m_view->setColumnWidth(c, width);
    if (c < m_frozen && m_frozenView->columnWidth(c) != width)
        m_frozenView->setColumnWidth(c, width);
    m_settingWidths = was;
    m_view->layoutOverlays();
}

void DataGrid::scheduleShownWidths()
{
    if (m_widthsScheduled)
        return;
    m_widthsScheduled = true;
    // After the change that asked: a loop that sets 100,000 cells measures once.
    QMetaObject::invokeMethod(this, &DataGrid::applyShownWidths, Qt::QueuedConnection);
}

void DataGrid::applyShownWidths()
{
    m_widthsScheduled = false;
    if (!m_view)
        return;
    m_figureWidths.clear();
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const GridColumn &col = m_model->column(c);
        if (!col.visible || col.width <= 0)
            continue;
        const int width = shownWidth(c);
        if (m_model->showsFigures(c))
            m_figureWidths.insert(c, width);
        setShownWidth(c, width);
    }
}

void DataGrid::applyColumnGeometry()
{
    if (!m_view)
        return; // being destroyed
    const bool was = m_settingWidths;
    m_settingWidths = true;
    const int n = m_model->columnCount();
    for (int c = 0; c < n; ++c) {
        GridColumn &col = m_model->column(c);
        // Showing a hidden section gives it back the size it was hidden with, and the resize
        // handler would take that for the column's width: the width it has now stays.
        const int width = col.width;
        m_view->setColumnHidden(c, !col.visible);
        col.width = width;
        // The figures are measured once the rows are in (scheduleShownWidths): a sort or a
        // load of 100,000 rows is not made to wait for it.
        const int shown = col.visible && col.width > 0 ? std::max(shownWidth(c, false), m_figureWidths.value(c, 0)) : 0;
        if (shown > 0)
            m_view->setColumnWidth(c, shown);
        const bool inFrozen = c < m_frozen && col.visible;
        m_frozenView->setColumnHidden(c, !inFrozen);
        if (inFrozen && shown > 0)
            m_frozenView->setColumnWidth(c, shown);
    }
    m_settingWidths = was;
    scheduleShownWidths();
    m_frozenView->horizontalHeader()->setFixedHeight(m_view->horizontalHeader()->height());
    if (!rowSet() || rowSet()->sortField() < 0)
        clearSortIndicator();
    updateFooterVisibility();
    m_view->layoutOverlays();
}

void DataGrid::updateFooterVisibility()
{
    bool any = false;
    for (int c = 0; c < m_model->columnCount() && !any; ++c)
        any = m_model->column(c).footer != FooterKind::None;
    m_view->setFooterHeight(any ? m_view->verticalHeader()->defaultSectionSize() + 2 : 0);
    m_footer->invalidate();
}

bool DataGrid::footerShown() const { return m_view->footerHeight() > 0; }

void DataGrid::setColumns(const QVector<GridColumn> &cols)
{
    m_figureWidths.clear();
    m_model->setColumns(cols); // resets: geometry applied by the reset handler
    if (m_frozen > int(cols.size()))
        m_frozen = 0;
}

void DataGrid::clearColumns()
{
    m_figureWidths.clear();
    m_frozen = 0;
    m_model->setColumns({});
}

int DataGrid::addColumn(const GridColumn &c)
{
    QVector<GridColumn> cols = m_model->hasOwnColumns() ? m_model->columns() : QVector<GridColumn>{};
    cols.append(c);
    setColumns(cols);
    return int(cols.size()) - 1;
}

int DataGrid::findColumn(const QString &field) const
{
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (m_model->column(c).field.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

void DataGrid::setColumnVisible(int c, bool visible)
{
    if (c < 0 || c >= columnCount())
        return;
    m_model->column(c).visible = visible;
    applyColumnGeometry();
}

void DataGrid::setColumnWidth(int c, int width)
{
    if (c < 0 || c >= columnCount())
        return;
    m_model->column(c).width = width;
    setShownWidth(c, width > 0 ? shownWidth(c) : width);
}

void DataGrid::setColumnTitle(int c, const QString &title)
{
    if (c < 0 || c >= columnCount())
        return;
    m_model->column(c).title = title;
    m_model->columnsChanged();
}

void DataGrid::setColumnFormat(int c, int decimals, bool thousands)
{
    if (c < 0 || c >= columnCount())
        return;
    m_model->column(c).decimals = decimals;
    m_model->column(c).thousands = thousands;
    m_model->columnsChanged();
}

void DataGrid::setFooterColour(const QColor &colour)
{
    QPalette pal = m_footer->palette();
    pal.setColor(QPalette::Button, colour);
    m_footer->setPalette(pal);
}

void DataGrid::setColumnFooter(int c, FooterKind kind, const QString &text, bool bold, Qt::Alignment align)
{
    if (c < 0 || c >= columnCount())
        return;
    GridColumn &col = m_model->column(c);
    col.footer = kind;
    col.footerText = text;
    col.footerBold = bold;
    col.footerAlignment = align;
    m_model->columnsChanged();
    updateFooterVisibility();
}

QVector<int> DataGrid::visibleColumns() const
{
    QVector<int> out;
    const QHeaderView *hh = m_view->horizontalHeader();
    for (int v = 0; v < hh->count(); ++v) {
        const int c = hh->logicalIndex(v);
        if (c >= 0 && c < m_model->columnCount() && m_model->column(c).visible)
            out.append(c);
    }
    if (hh->count() != m_model->columnCount()) { // no view sections yet
        out.clear();
        for (int c = 0; c < m_model->columnCount(); ++c)
            if (m_model->column(c).visible)
                out.append(c);
    }
    return out;
}

void DataGrid::setFrozenColumns(int n)
{
    m_frozen = std::clamp(n, 0, columnCount());
    applyColumnGeometry();
}

void DataGrid::commitOpenEditor()
{
    for (QTableView *v : {static_cast<QTableView *>(m_view), m_frozenView}) {
        const QModelIndex at = v ? v->currentIndex() : QModelIndex();
        QWidget *editor = at.isValid() ? v->indexWidget(at) : nullptr;
        if (!editor)
            continue;
        // The view's own slots: a delegate shared by both views would reach the other too.
        QMetaObject::invokeMethod(v, "commitData", Q_ARG(QWidget *, editor));
        QMetaObject::invokeMethod(v, "closeEditor", Q_ARG(QWidget *, editor),
                                  Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    }
}

namespace {

// Down in a chooser's search box goes into its rows.
class DownIntoRows : public QObject {
public:
    DownIntoRows(QLineEdit *box, QTableView *view) : QObject(box), m_view(view) { box->installEventFilter(this); }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress)
            return QObject::eventFilter(o, e);
        const auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() != Qt::Key_Down || (k->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return QObject::eventFilter(o, e);
        m_view->setFocus(Qt::OtherFocusReason);
        if (!m_view->currentIndex().isValid() && m_view->model() && m_view->model()->rowCount() > 0) {
            const QHeaderView *h = m_view->horizontalHeader();
            for (int v = 0; v < h->count(); ++v) {
                const int c = h->logicalIndex(v);
                if (!h->isSectionHidden(c)) {
                    m_view->setCurrentIndex(m_view->model()->index(0, c));
                    break;
                }
            }
        }
        return true;
    }

private:
    QTableView *m_view;
};

} // namespace

void DataGrid::enterRowsFrom(QLineEdit *box) { new DownIntoRows(box, m_view); }

void DataGrid::setEditable(bool on)
{
    m_model->setEditable(on);
    m_view->setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                     QAbstractItemView::AnyKeyPressed
                               : QAbstractItemView::NoEditTriggers);
}

// ---------------------------------------------------------------- sort and find

void DataGrid::onTitleClicked(int logical)
{
    emit titleClicked(logical);
    if (m_titleSort)
        SortGridByColumn(this, logical);
}

void DataGrid::showSortIndicator(int c, Qt::SortOrder order)
{
    m_view->horizontalHeader()->setSortIndicatorShown(true);
    m_view->horizontalHeader()->setSortIndicator(c, order);
}

void DataGrid::clearSortIndicator()
{
    m_view->horizontalHeader()->setSortIndicatorShown(false);
}

bool DataGrid::findNext(const QString &text, Qt::CaseSensitivity cs)
{
    RowSet *rs = rowSet();
    if (!rs || text.isEmpty() || rs->rowCount() == 0)
        return false;
    const QVector<int> cols = visibleColumns();
    const int n = rs->rowCount();
    const int start = rs->currentRow();
    for (int i = 1; i <= n; ++i) {
        const int r = (start + i) % n;
        for (int c : cols) {
            if (m_model->cellText(r, c).contains(text, cs)) {
                rs->setCurrentRow(r);
                const QModelIndex idx = m_model->index(r, c);
                m_syncing = true;
                m_view->selectionModel()->setCurrentIndex(idx, currentSelection());
                m_syncing = false;
                m_view->scrollTo(idx);
                return true;
            }
        }
    }
    return false;
}

void DataGrid::buildFindBar()
{
    m_findBar = new QWidget(this);
    auto *fl = new QHBoxLayout(m_findBar);
    fl->setContentsMargins(2, 2, 2, 2);
    fl->addWidget(new QLabel(QStringLiteral("查找："), m_findBar));
    m_findEdit = new QLineEdit(m_findBar);
    fl->addWidget(m_findEdit, 1);
    auto *next = new QPushButton(QStringLiteral("查找下一个"), m_findBar);
    fl->addWidget(next);
    m_findStatus = new QLabel(m_findBar);
    fl->addWidget(m_findStatus);
    auto *close = new QPushButton(QStringLiteral("关闭"), m_findBar);
    fl->addWidget(close);
    auto doFind = [this] {
        const bool found = findNext(m_findEdit->text());
        m_findStatus->setText(found ? QString() : QStringLiteral("未找到"));
    };
    connect(m_findEdit, &QLineEdit::returnPressed, this, doFind);
    connect(next, &QPushButton::clicked, this, doFind);
    connect(close, &QPushButton::clicked, this, &DataGrid::hideFindBar);
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), m_findBar);
    esc->setContext(Qt::WidgetWithChildrenShortcut);
    connect(esc, &QShortcut::activated, this, &DataGrid::hideFindBar);
    layout()->addWidget(m_findBar);
}

void DataGrid::showFindBar()
{
    if (!m_findBar)
        buildFindBar();
    m_findBar->show();
    m_findEdit->setFocus();
    m_findEdit->selectAll();
}

void DataGrid::hideFindBar()
{
    if (m_findBar)
        m_findBar->hide();
    m_view->setFocus();
}

} // namespace vendrel::client
