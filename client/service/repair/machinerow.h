// SPDX-License-Identifier: GPL-3.0-or-later
// The machine rows of a batch registration (MachineRow) and their editor
// TForm_RP_Devicedetail_Edit1 ("机器资料"), which writes only into its caller's rows.
//
// The editor is opened by class with the arguments "listRows" (the caller's RowSet,
// as a QObject), "EditMode" (0 add rows, 1 change the current row) and, for adding,
// "DefaultNeedVisit" and "DefaultNeedDelivery"; it reads nothing back to the caller.
#pragma once

#include "client/service/repair/registration.h"

#include "common/rowpacket.h"

#include <QVector>

namespace vendrel::client {
class RowSet;
}

namespace vendrel::client::repair {

// The columns of a MachineRow.
QVector<FieldDesc> machineRowFields();
// A row as machine data, and machine data written into a row.
MachineData machineOfRow(const RowSet &rows, int row);
void writeMachineRow(RowSet &rows, int row, const MachineData &m);

} // namespace vendrel::client::repair
