// SPDX-License-Identifier: GPL-3.0-or-later
// A log window: the read-only lines (operator, time, text) of one query under one condition,
// loaded when first shown, with 导出Excel and 刷新 in the popup and a 关闭 button. The
// operation log of a record and the progress log of an engineering order are such windows;
// a window that adds lines puts its own buttons on the bar.
#pragma once

#include "client/frames/framecore.h"

class QHBoxLayout;

namespace vendrel::client {
class DataGrid;
class RowSet;
} // namespace vendrel::client

namespace vendrel::client::frames {

struct LogWindowDecl {
    QString formClass;
    QString caption;
    int query = 0;
    QString condition;
    QString textTitle;  // the caption of the text column (opcontent)
    int textWidth = 300;
    bool barOnTop = false; // the button bar above the grid (else below)
    QSize size{520, 500};
};

class LogWindow : public FrameWindow {
public:
    LogWindow(const LogWindowDecl &decl, QWidget *owner);

    RowSet &rows() const { return *m_rows; }
    DataGrid *grid() const { return m_grid; }
    // The button bar: a stretch, then 关闭; windows insert their own buttons before it.
    QHBoxLayout *bar() const { return m_bar; }
    void load();

protected:
    void showEvent(QShowEvent *e) override;

private:
    LogWindowDecl m_decl;
    RowSet *m_rows;
    DataGrid *m_grid;
    QHBoxLayout *m_bar;
    bool m_loaded = false;
};

} // namespace vendrel::client::frames
