// SPDX-License-Identifier: GPL-3.0-or-later
// The query desk frame of the bill and order areas: the bills of one query by today
// (今日单据), this month (本月单据), a date range (日期范围) or a state (按状态), or by the
// advanced query's group condition (高级查询); a double click or 修改 opens the bill form,
// 新增 opens it for a new bill. The date of "today" comes from an injectable clock.
#pragma once

#include "client/frames/framecore.h"

#include <QDate>

class QComboBox;
class QDateEdit;
class QTabWidget;

namespace vendrel::client {
class RowSet;
class DataGrid;
} // namespace vendrel::client

namespace vendrel::client::frames {

// The conditions of the tabs over a date column and a state column. A range holds whole
// days: from the start of the first to before the day after the last.
QString dateRangeCondition(const QString &dateField, const QDate &from, const QDate &to);
QString todayCondition(const QString &dateField, const QDate &today);
QString monthCondition(const QString &dateField, const QDate &today);

class QueryDesk : public FrameWindow {
    Q_OBJECT
public:
    enum Tab { Today, Month, Range, State };
    QueryDesk(const DeskDecl &decl, QWidget *owner);

    RowSet &rows() { return *m_rows; }
    QString condition() const { return m_condition; }
    void showTab(int tab);
    void runQuery(const QString &condition);

protected:
    void showEvent(QShowEvent *e) override;

private:
    QString tabCondition(int tab) const;
    void openBill(qint64 id);

    DeskDecl m_decl;
    RowSet *m_rows;
    DataGrid *m_grid;
    QTabWidget *m_tabs;
    QDateEdit *m_from;
    QDateEdit *m_to;
    QComboBox *m_state;
    QString m_condition;
    bool m_loaded = false;
};

struct DeskRegistrar {
    explicit DeskRegistrar(DeskDecl decl);
};

} // namespace vendrel::client::frames
