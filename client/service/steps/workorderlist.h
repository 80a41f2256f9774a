// SPDX-License-Identifier: GPL-3.0-or-later
// What the dialogs over open work orders (queries 78, 91 and 195) share: the grid
// columns of a work-order list, its fuzzy search over the work order (a), its work type
// (b), its order (e) and the order's customer (f), the technician tree and the column
// settings that follow the order kind.
#pragma once

#include "client/frames/servicebatch.h"

namespace vendrel::client::steps {

// The columns after the mark column, with the installation order's mode column.
QVector<frames::Column> workOrderColumns();
// " and (a.billcode like '%T%' or ... f.namecode like '%T%')", also for an empty text.
QString workOrderSearch(const QString &quoted);
// The technicians in use (query 35) under a root "全部"; a technician's node narrows
// the list to the work orders he works on.
frames::ServiceBatchTree technicianTree();
// Repair orders: the mode column "维修方式"; engineering orders: no mileage, machine
// and mode columns.
void titleWorkOrderColumns(frames::ServiceBatchDialog &d);

} // namespace vendrel::client::steps
