// SPDX-License-Identifier: GPL-3.0-or-later
// A customer's history, declared once: the tabs of his devices, repair, installation
// and delivery orders, sales bills, open amounts and jobs (query, condition prefix,
// columns), and the detail view a double click on a row opens. The customer history
// and the incoming-call desk show them.
#pragma once

#include "client/frames/formdecl.h"

#include <QVariantMap>

class QWidget;

namespace vendrel::client {
class DataGrid;
class RowSet;
}

namespace vendrel::client::frames {

struct HistoryTab {
    QString caption;
    int query = 0;
    QString conditionPrefix; // followed by the customer's id
    QVector<Column> columns;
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

// The read-only grid of a tab (the index-th, from 0) over its own rows, named as the
// forms name them: rows ClientDataSet<n>, grid DBGridEh<n>, n = index + 1.
DataGrid *historyGrid(const HistoryTab &tab, int index, QObject *rowsOwner, QWidget *parent);

} // namespace vendrel::client::frames
