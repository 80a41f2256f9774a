// SPDX-License-Identifier: GPL-3.0-or-later
// The chooser dialog frame: single pick (a double click or 确定 on the current row) or
// multi pick (the marked rows); Enter in the rows confirms as a double click on the
// current row does (a multi pick: as 确定), Down in the search box goes into the rows;
// Confirmed only with a non-empty list; 新增 and 修改 on
// the spot write into the chooser's own rows through the record editor (or a
// registered editor of another area). A multi pick marks a row by a click on its mark or
// by Space on the current row.
//
// A double click chooses only after a click on a cell: a click on a column title
// sorts and disarms it until the next cell click. The caller's arguments (FormRequest
// args) are the dialog's properties; after a single pick its properties "confirmed"
// and "chosenRow" (the current row's columns) hold the result for callers that opened
// it by its form class.
#pragma once

#include "client/frames/framecore.h"

#include <QDate>
#include <QSet>

class QCheckBox;
class QDateEdit;
class QLineEdit;

namespace vendrel::client {
class RowSet;
class DataGrid;
} // namespace vendrel::client

namespace vendrel::client::frames {

// What the last search asked for (查询 or Enter in the search box): 刷新 repeats it.
struct ChooserSearch {
    bool done = false; // no search since the dialog opened
    QString text;
    QDate from, to; // invalid: no date range (its box not ticked)
};

class ChooserDialog : public FrameWindow {
    Q_OBJECT
public:
    ChooserDialog(const ChooserDecl &decl, QWidget *owner);

    bool confirmed() const { return m_confirmed; }
    QList<qint64> chosenIds() const { return m_chosen; }
    RowSet &rows() { return *m_rows; }
    void setMark(int row, bool on);

    void load();
    void confirm();
    void search(); // loads with the search text; the caret back at its end
    const ChooserSearch &lastSearch() const { return m_lastSearch; }

protected:
    void showEvent(QShowEvent *e) override;

private:
    QString keyOf(int row) const;
    void openEditor(int mode);

    ChooserDecl m_decl;
    Rights m_rights;
    RowSet *m_rows;
    DataGrid *m_grid;
    QLineEdit *m_search = nullptr;
    QCheckBox *m_byDate = nullptr;
    QDateEdit *m_from = nullptr, *m_to = nullptr;
    ChooserSearch m_lastSearch;
    QSet<QString> m_marks;
    QList<qint64> m_chosen;
    bool m_confirmed = false;
    bool m_loaded = false;
    bool m_armed = false; // a cell was clicked since the last title click
};

struct ChooserRegistrar {
    explicit ChooserRegistrar(ChooserDecl decl);
};

} // namespace vendrel::client::frames
