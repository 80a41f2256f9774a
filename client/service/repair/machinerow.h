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

class QWidget;

namespace vendrel::client {
class RowSet;
}

namespace vendrel::client::repair {

// The columns of a MachineRow.
QVector<FieldDesc> machineRowFields();
// A row as machine data, and machine data written into a row.
MachineData machineOfRow(const RowSet &rows, int row);
void writeMachineRow(RowSet &rows, int row, const MachineData &m);

class RepairLookups;
// The machine fields of a repair form as machine data: the helper's boxes, the edits
// Edit4 序列号1, Edit9 序列号2, Edit5, Edit10 发票号码, Edit12 时限, Edit14 业绩点 (read
// as their exit check leaves them), CheckBox1 to CheckBox3, and the form's three date
// editors (购买, 生产, 安装日期) by name.
MachineData machineOfForm(const QWidget &form, RepairLookups &l, const char *buyDate, const char *produceDate,
                          const char *installDate);

} // namespace vendrel::client::repair
