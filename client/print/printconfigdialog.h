// The editors of the print definitions (print.mdb, table PrintConfig): open a template
// in the report designer, put the delivered template back, give a report a title of
// one's own. "报表配置" lists the bill and list reports (report numbers below 1000 and
// from 1100 on), "快递单设置" the waybill templates (1000 to 1099). Both are modal
// dialogs with no arguments that read and write print.mdb directly (no server call).
#pragma once

#include "client/common/rowset.h"

#include <QDialog>
#include <memory>

class QPushButton;

namespace vendrel::print {
class PrintConfigStore;
}

namespace vendrel::client {

class DataGrid;

class TForm_PR_PrintConfig : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Reports, Waybills };
    explicit TForm_PR_PrintConfig(QWidget *parent = nullptr) : TForm_PR_PrintConfig(Kind::Reports, parent) {}
    TForm_PR_PrintConfig(Kind kind, QWidget *parent);
    ~TForm_PR_PrintConfig() override;

    Kind kind() const { return m_kind; }
    DataGrid *grid() const { return m_grid; }
    RowSet &rows() { return m_rows; }

    // Re-reads the rows of the dialog's report numbers (done when the dialog is made).
    void reload();

    // The three commands, on the selected row.
    void editReport();
    void restoreDefault();
    void editTitle();

    QPushButton *editButton() const { return m_edit; }
    QPushButton *restoreButton() const { return m_restore; }
    QPushButton *titleButton() const { return m_title; }
    QPushButton *closeButton() const { return m_close; }

private:
    int selectedRow() const; // -1 when the grid has no rows

    Kind m_kind;
    RowSet m_rows;
    DataGrid *m_grid;
    QPushButton *m_edit, *m_restore, *m_title, *m_close;
    std::unique_ptr<print::PrintConfigStore> m_store;
};

// "快递单设置": the same dialog over the waybill templates; "恢复默认" asks no question.
class TForm_PR_PrintConfig2 : public TForm_PR_PrintConfig {
    Q_OBJECT
public:
    explicit TForm_PR_PrintConfig2(QWidget *parent = nullptr) : TForm_PR_PrintConfig(Kind::Waybills, parent) {}
};

} // namespace vendrel::client
