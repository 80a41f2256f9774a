// SPDX-License-Identifier: GPL-3.0-or-later
// The customer history TForm_AA_CustomerHistory: see history.cpp.
#pragma once

#include "client/frames/framecore.h"

class QTabWidget;

namespace vendrel::client {
class RowSet;
}

namespace vendrel::client::customers {

struct HistoryTab {
    QString caption;
    int query = 0;
    QString conditionPrefix; // followed by the customer's id
    QVector<frames::Column> columns;
    QString detailClass; // the detail view of a double click (empty: none)
    QString keyField;
};
const QVector<HistoryTab> &historyTabs();

// The detail view a double click on a row of a tab opens, with its arguments.
struct HistoryDetail {
    QString formClass;
    QVariantMap args;
};
HistoryDetail historyDetail(int tab, const RowSet &rows, int row);

class CustomerHistory : public frames::FrameWindow {
    Q_OBJECT
public:
    CustomerHistory(qint64 customerId, QWidget *owner);
    RowSet &rows(int tab);
    void load(int tab);
    void openDetail(int tab);

protected:
    void showEvent(QShowEvent *e) override;

private:
    qint64 m_customerId;
    bool m_started = false;
    QTabWidget *m_pages;
    QVector<RowSet *> m_rows;
};

} // namespace vendrel::client::customers
