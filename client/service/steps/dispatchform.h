// SPDX-License-Identifier: GPL-3.0-or-later
// The work order being made below a dispatch list (调度派工 of the installation and
// repair desks, 工程调度 of the construction desk): 派工时间 (DB_BillDateTime), 工单类别
// (BoxWorktype), 工单备注 (Edit2) and the line editor (PageControl2). Every ticked order
// of a run gets one work order with the same header, texts and lines.
#pragma once

#include "client/frames/servicebatch.h"
#include "client/service/steps/workorderlines.h"

class QVBoxLayout;

namespace vendrel::client::steps {

void buildWorkOrderPanel(frames::ServiceBatchDialog &d, QVBoxLayout *lay, const LineSettings &settings);
// A fresh work order: the time now, no work type, no remark, empty lines; the texts
// (construction log, faults and measures) stay.
void startWorkOrder(frames::ServiceBatchDialog &d);
// The checks before a run in their order (time, work type, remark within 100 bytes,
// lines readable, a technician, the texts); keeps the common columns and values.
bool checkWorkOrder(frames::ServiceBatchDialog &d);
// One DP_EditBill1 create for the order: the common columns and values with the
// order's own ones appended (",billtype,referbillid,..." and their values), the lines as
// they stand. The dialog keeps the key of an order's work order whose answer was lost:
// dispatched again, the work order changed or not, it is that work order, not a second.
frames::WriteAnswer createWorkOrder(frames::ServiceBatchDialog &d, qint64 orderId, const QString &columns,
                                    const QString &values);

} // namespace vendrel::client::steps
