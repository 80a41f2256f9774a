// SPDX-License-Identifier: GPL-3.0-or-later
// The detail grid: the editable rows of a bill or record over a RowSet with its change
// log. Rows the user added and left empty are never sent (the insert guard), every
// changed row passes the declaration's row check before a save, footers sum their
// columns, and the pending changes become the three change lists of the bill methods.
// A grid whose rows a dialog keeps (DetailDecl::editorClass) is read-only and offers
// 新增, 修改, 删除 and 全部删除 instead.
// Del (or Ctrl+Del) on a row, with no cell being edited, deletes it after the question
// where rows may be removed, as the popup's 删除明细 does. Where the user types the rows,
// Insert adds one as 增加明细 does (and in a bill so does Enter past the last cell).
#pragma once

#include "client/frames/formdecl.h"

#include <QSet>
#include <QWidget>

class QAction;
class QKeySequence;
class QMenu;
class QVBoxLayout;

namespace vendrel::client {
class RowSet;
class DataGrid;
} // namespace vendrel::client

namespace vendrel::client::frames {

class DetailGrid : public QWidget {
    Q_OBJECT
public:
    DetailGrid(const DetailDecl &decl, QWidget *parent);

    RowSet &rows() { return *m_rows; }
    DataGrid *grid() const { return m_grid; }
    const DetailDecl &declaration() const { return m_decl; }

    // The rows of one record (link = id), or of a condition; an empty open set when none
    // or on failure (false).
    bool load(qint64 id);
    // The request load(id) sends; empty for a record without rows.
    QVariantList loadRequest(qint64 id) const;
    bool loadWhere(const QString &condition);
    // An empty row the user adds to type into (增加明细).
    int appendRow();
    // 增加明细 by the keyboard: a row added, its first cell current, where the user types
    // the rows (no chooser or dialog keeps them) and may change them, unless the last
    // row is a new one still empty.
    void addTypedRow();
    void deleteCurrentRow();
    // Pending changes, a row added and left empty not counted.
    bool hasChanges() const;
    // Drops the rows the user added (appendRow, 增加明细, Insert, Enter past the last cell)
    // whose editable cells are all empty. A row a picker, chooser, import or the form
    // itself appended is never such a row, whatever its cells hold: the save and the
    // server judge it.
    void dropEmptyRows();
    // The first changed row that fails its check: its message (empty when all pass);
    // that row becomes current.
    QString validate();
    // Appends this grid's change lists to detailBatch() (BuildDetailChangeLists).
    void buildChangeLists() const;
    void acceptChanges();
    // Also enables the commands that add or remove rows (增加明细, 删除明细, 全部删除
    // and their buttons) only while the rows may be changed.
    void setEditable(bool on);
    // Rows that come from a chooser command of the form (a bill's 新增明细): the popup's
    // first item runs that command under its caption instead of appending an empty row,
    // 删除明细 (Ctrl+D) and 全部删除 (Shift+Del) ask first, and the form's further commands
    // follow a separator.
    void takeRowsFrom(QAction *add, const QList<QAction *> &more = {});

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void buildDialogCommands(QMenu *menu, QVBoxLayout *layout);
    // A row the user added (appendRow) whose editable cells are all empty.
    bool isEmptyNewRow(int row) const;
    // Whether the rows are typed, so that an empty new row is dropped (not rows of a
    // dialog or a chooser).
    bool dropsEmptyRows() const;
    void runEditor(int mode);
    void addByDialog();
    void editByDialog();
    void askDeleteRow();
    void bindRowKey(QAction *a, const QKeySequence &keys);
    void askDeleteAllRows();
    void applyRowCommands();

    DetailDecl m_decl;
    RowSet *m_rows;
    DataGrid *m_grid;
    bool m_rowsEditable = true;
    bool m_deleteAsks = false;    // the popup's 删除明细 asks before it deletes
    bool m_rowsByCommand = false; // a form's chooser command adds the rows (takeRowsFrom)
    QSet<int> m_typedRows;        // storage rows of the rows the user added, while inserted
};

} // namespace vendrel::client::frames
