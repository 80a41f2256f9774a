// Grid column layouts: the layout an administrator assigned to
// the operator for a numbered form (query 145), and the operator's own choice of shown
// columns and widths for one grid of one form (query 147, saved through AA_ColConfig
// from the dialog "我的配置列"). Choices are keyed by the form's caption, the grid's
// object name and the operator.
//
// Columns are matched by field name: a save sends the grid's field names, in column
// order and joined by ",", as vMaster[4] (an element the old system leaves empty), and
// query 1147 answers each row, hidden columns too, with its "fieldname" beside indexid,
// and "savedcount", the number of columns the choice holds. So a choice survives a list
// that gains, loses or reorders columns: a row naming no column of the grid is passed
// over, and a column no row names came to the list after the save and stays as the
// form has it (shown, unless the form hides it). A choice saved
// before the names were kept is matched by position, as the old system had it, only
// while the grid has as many columns as the choice: for a grid that gained or lost one
// since, it is no choice and the grid keeps its designed columns.
#pragma once

#include <QDialog>
#include <QVector>

class QLineEdit;
class QTreeWidget;

namespace vendrel::client {

class DataGrid;

// Builds the grid's columns from the operator's layout of form `formNumber`; leaves the
// grid as designed when there is none (or the query fails). The layout places the
// grid's designed columns only, each once; a width or title it leaves empty is the
// designed one. Answers whether the operator's layout replaced the columns.
bool LoadGridColumns(DataGrid *grid, int formNumber);
// The layout's read (query 145) as LoadGridColumns makes it for the operator logged in
// (for a ReadAhead).
QVariantList gridLayoutRequest(int formNumber);

struct ColumnChoice {
    int indexid = 0; // the column's place in the grid's column list
    int length = 0;  // its width in pixels
    QString field;   // the column's field, when the server answered it
    bool shown = true;
};
// The saved row that names grid column c (by field name, else by position), or null.
const ColumnChoice *choiceFor(const QVector<ColumnChoice> &choice, const DataGrid *grid, int c);
// The operator's saved choice for the grid of that form (query 1147), shown and hidden
// columns, the rows that fit the grid only; false when the query failed. An empty list
// means nothing is saved that shows a column of the grid.
bool ReadOwnColumnChoice(const QString &formCaption, const DataGrid *grid, QVector<ColumnChoice> *out);
// That choice's read (query 1147), as ReadOwnColumnChoice makes it for the operator
// logged in (for a ReadAhead).
QVariantList ownColumnChoiceRequest(const QString &formCaption, const QString &gridName);
// Shows the columns the choice shows, with its widths, hides those it hides and leaves
// those it does not know as they are; unfreezes all columns.
void ApplyOwnColumnChoice(DataGrid *grid, const QVector<ColumnChoice> &choice);

// Mode 0 applies the saved choice; mode 1 opens "我的配置列" (refused for an operator
// bound by the restriction 2700802). Answers true when something was applied or saved.
bool ConfigureGridColumns(int mode, const QString &formCaption, DataGrid *grid, QWidget *parent = nullptr);

// TForm_AA_ColConfig, caption "我的配置列".
class ColConfigDialog : public QDialog {
    Q_OBJECT
public:
    ColConfigDialog(const QString &formCaption, DataGrid *grid, QWidget *parent = nullptr);

    QTreeWidget *list() const { return m_list; } // columns "显示", "列名", "长度"
    QLineEdit *widthEdit() const { return m_width; }
    // Builds the request from the list and sends it; on success applies the saved
    // choice to the grid and closes the dialog. On failure shows the message and stays.
    bool save();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void fill();
    void commitWidth();

    QString m_caption;
    DataGrid *m_grid;
    QTreeWidget *m_list;
    QLineEdit *m_width;
    QString m_remembered;
};

} // namespace vendrel::client
