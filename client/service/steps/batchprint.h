// SPDX-License-Identifier: GPL-3.0-or-later
// What the batch print of work orders (TForm_AA_Dispatch_Print1, batchprint.cpp)
// decides without its widgets: its own scope part, the selection text and the report.
#pragma once

#include <QString>
#include <QVector>

namespace vendrel::client::steps {

// The scope part of the list: under 2700102 the orders (alias e) of the operator as
// salesman when he also holds 2700202, else those of his departments; otherwise under
// 2700302 the work orders he works on; else none. Administrators hold no restriction.
QString printScopePart(bool ownBusinessOnly, bool ownOrders, bool ownTechnician, qint64 staffId);
// " a.workdetailid in (1,2,3)" in the given order.
QString printSelection(const QVector<qint64> &workDetailIds);
// 601 installation, 503 repair, 902 engineering work orders.
int workOrderReport(int orderKind);

} // namespace vendrel::client::steps
