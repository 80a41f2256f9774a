// The data grid: our stand-in for a grid with footers. A table view
// over a RowSet through a RowSetModel, with grid columns (field, title, width,
// visibility, format, footer), footers (sum, count, average, min, max or a text),
// frozen columns, sorting by a title click (SortGridByColumn), a find bar (Ctrl+F),
// light even rows and the client's selection colours. The grid follows the row set's
// current record and moves it when the user moves.
#pragma once

#include "client/common/rowsetmodel.h"

#include <QTableView>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace vendrel::client {

class DataGrid;

namespace detail {
class GridView;
class FooterBar;
} // namespace detail

// The titles of a two-level header ("期初\n数量", "期初\n金额"): a run of neighbouring
// columns whose titles share their first line draws that line once, as one band over
// the run, and each column its second line below it. Answers the visual indexes of
// the run that the column at visual index `visual` belongs to; a column of a one-line
// title, or one whose first line no neighbour shares, is a run of its own.
std::pair<int, int> TitleBand(const QHeaderView *header, int visual);

// Whether the current cell of a table is its last shown cell (next) or its first
// (!next), or the table has no cell to go to: where Tab (Shift+Tab) leaves its rows.
bool atRowsEnd(const QTableView &view, bool next);
// Tab in a table (a QTableWidget of a window's own) goes from cell to cell and, past
// the last shown cell (Shift+Tab: before the first), on to the window's next box, as
// in a DataGrid's rows: the table's own step wraps round and keeps the keyboard.
void leaveRowsAtTheirEnds(QTableView *view);

class DataGrid : public QWidget {
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    void setRowSet(RowSet *rs);
    RowSet *rowSet() const { return m_model->rowSet(); }
    RowSetModel *model() const { return m_model; }
    QTableView *view() const;

    // ---- columns (a column's index is its place in the grid's column list)
    void setColumns(const QVector<GridColumn> &cols);
    void clearColumns();
    int addColumn(const GridColumn &c);
    int columnCount() const { return m_model->columnCount(); }
    const GridColumn &column(int c) const { return m_model->column(c); }
    int findColumn(const QString &field) const; // first column showing the field, -1
    void setColumnVisible(int c, bool visible);
    bool isColumnVisible(int c) const { return m_model->column(c).visible; }
    void setColumnWidth(int c, int width);
    int columnWidth(int c) const { return m_model->column(c).width; }
    void setColumnTitle(int c, const QString &title);
    void setColumnFormat(int c, int decimals, bool thousands = false);
    void setColumnFooter(int c, FooterKind kind, const QString &text = {}, bool bold = false,
                         Qt::Alignment align = {});
    // Visible columns in grid order.
    QVector<int> visibleColumns() const;

    // ---- frozen columns (the first n columns stay in place when scrolling)
    void setFrozenColumns(int n);
    int frozenColumns() const { return m_frozen; }

    // ---- footers (shown when a column has one)
    QString footerText(int c) const { return m_model->footerText(c); }
    // Sums by field for the Sum footers in place of the rows' own (RowSetModel::setFooterSums).
    void setFooterSums(const QVariantMap &byField) { m_model->setFooterSums(byField); }
    bool footerShown() const;
    // The footer row's background (the palette's button colour unless set).
    void setFooterColour(const QColor &colour);

    // ---- look and behaviour
    void setEvenRowColour(bool on) { m_model->setEvenRowColour(on); }
    void setTitleClickSort(bool on) { m_titleSort = on; }
    bool titleClickSort() const { return m_titleSort; }
    void setEditable(bool on);
    // Space on the current row (no modifier, no cell being edited) marks it: the grid
    // answers markKeyPressed(row) in place of the view's own Space. Off unless set.
    void setMarkKey(bool on) { m_markKey = on; }
    // Enter on the current row (no modifier, no cell being edited) chooses it: the grid
    // answers chooseKeyPressed(row), as a chooser takes a double click on the row.
    // Enter before any row is current chooses nothing (the key is taken all the same,
    // so no default button answers it). Off unless set.
    void setChooseKey(bool on) { m_chooseKey = on; }
    // Down in the box (a chooser's search box) goes into the rows, the first row made
    // current when none is.
    void enterRowsFrom(QLineEdit *box);
    // The text still open in a cell's editor goes into the row, as leaving the cell
    // would do: a command whose button or shortcut keeps the focus (确定, 保存) reads
    // what was typed, not the value before it.
    void commitOpenEditor();
    static QColor selectionColour() { return QColor(49, 106, 197); }

    // ---- find: the next row after the current one (wrapping once) whose visible
    // cell text contains the text; it becomes current. False when none.
    bool findNext(const QString &text, Qt::CaseSensitivity cs = Qt::CaseInsensitive);
    void showFindBar();
    void hideFindBar();

    // The text of the title, as the sort indicator shows the last sort.
    void showSortIndicator(int c, Qt::SortOrder order);
    void clearSortIndicator();

signals:
    void titleClicked(int column);
    void currentRowChanged(int row);
    void markKeyPressed(int row);
    void chooseKeyPressed(int row);

private:
    void applyColumnGeometry();
    // The width column c shows at: its own width (declared, or the user's), widened to
    // hold its dates, or its figures, footer and title (DataGrid::shownWidth).
    int shownWidth(int c, bool measureFigures = true) const;
    int titleWidth(int c) const;
    void setShownWidth(int c, int width);
    // The widths measured again once the changes of this turn of the event loop are in.
    void scheduleShownWidths();
    void applyShownWidths();
    void buildFindBar();
    void onTitleClicked(int logical);
    void syncCurrentFromRowSet(int row);
    QItemSelectionModel::SelectionFlags currentSelection() const;
    void updateFooterVisibility();

    RowSetModel *m_model;
    detail::GridView *m_view;
    QTableView *m_frozenView = nullptr;
    detail::FooterBar *m_footer;
    QWidget *m_findBar = nullptr; // built when first shown
    QLineEdit *m_findEdit = nullptr;
    QLabel *m_findStatus = nullptr;
    int m_frozen = 0;
    bool m_titleSort = true;
    bool m_markKey = false;
    bool m_chooseKey = false;
    bool m_syncing = false;
    bool m_settingWidths = false; // the grid sets a section's width, not the user
    bool m_widthsScheduled = false;
    QHash<int, int> m_figureWidths; // by column: the width its figures were last measured to need
    mutable QHash<int, std::pair<QString, int>> m_titleWidths; // by column: a title and the width it needs

    friend class detail::GridView;
    friend class detail::FooterBar;
};

} // namespace vendrel::client
