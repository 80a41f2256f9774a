// SPDX-License-Identifier: GPL-3.0-or-later
// The catalogue list frame: a small table shown whole in a read-only grid with 新增,
// 修改, 删除, 全部删除, 导出Excel, 刷新 and 退出, and its record editor. A declaration
// in an area's folder is all a catalogue needs:
//
//   const CatalogueRegistrar worktypes({
//       .formClass = "TForm_AA_Worktype", .caption = "工单类别",
//       .query = 20, .table = "aa_worktype", .key = "worktypeid", .rightItem = "01011",
//       .columns = {{.field = "name", .title = "类别", .width = 230}},
//       .editor = {.fields = {{.field = "name", .label = "类别：", .maxBytes = 50,
//                              .required = true, .unique = true}}},
//   });
//
// Rules: the list loads when shown and on 刷新 only; every save and delete changes its
// rows locally. 修改, 删除 and 全部删除 do nothing on an empty list; commands whose right
// the operator lacks are disabled (and refused when reached otherwise). System rows
// (systemFlag) are red, refused by 删除 ("系统默认数据，不能删除！") and kept by 全部删除.
#pragma once

#include "client/frames/framecore.h"

class QHBoxLayout;

namespace vendrel::client {
class RowSet;
class DataGrid;
} // namespace vendrel::client

namespace vendrel::client::frames {

class RowStyle;

class CatalogueList : public FrameWindow {
    Q_OBJECT
public:
    CatalogueList(const CatalogueDecl &decl, QWidget *owner);

    RowSet &rows() { return *m_rows; }
    DataGrid *grid() const { return m_grid; }
    const CatalogueDecl &declaration() const { return m_decl; }

    // Shows another list in the same window (a window of several lists switched by a
    // tree): its columns, calculated columns, rights, row colours; then loads it.
    void switchTo(const CatalogueDecl &decl);
    // Puts a widget left of the grid (the tree of the lists).
    void setSidePanel(QWidget *panel);
    // Puts a widget right of the grid (the text of the current row).
    void setContentPanel(QWidget *panel);

    void refreshList();
    void addRecord();
    void editRecord();
    void deleteRecord();
    virtual void deleteAll();
    void exportRows();

protected:
    void showEvent(QShowEvent *e) override;
    // Runs after every run of the editor, whatever happened in it, before the list is
    // read again (reloadAfterEditor).
    virtual void editorClosed() {}

private:
    void openEditor(int mode);
    bool isSystemRow(int row) const;
    void applyDeclaration();

    CatalogueDecl m_decl;
    Rights m_rights;
    RowSet *m_rows;
    DataGrid *m_grid;
    QHBoxLayout *m_body = nullptr;
    bool m_cellClicked = false;
    bool m_loaded = false;
};

// The delete-all condition of a declaration (its own, or the one that keeps system rows).
QString deleteAllCondition(const CatalogueDecl &decl);

// Registers a catalogue under its form class (file scope in the area's folder).
struct CatalogueRegistrar {
    explicit CatalogueRegistrar(CatalogueDecl decl);
};

} // namespace vendrel::client::frames
