// SPDX-License-Identifier: GPL-3.0-or-later
// The machine rows of a batch registration (MachineRow) and their editors
// TForm_RP_Devicedetail_Edit1 and TForm_IS_Devicedetail_Edit1 ("机器资料"), which write
// only into their caller's rows.
//
// An editor is opened by class with the arguments "listRows" (the caller's RowSet,
// as a QObject), "EditMode" (0 add rows, 1 change the current row) and, for adding,
// "DefaultNeedVisit" and "DefaultNeedDelivery"; it reads nothing back to the caller.
// The installation editor has 安装内容 (ComboBox1) in place of 报称故障 and only the
// 需回访标志 flag.
#pragma once

#include "client/service/repair/registration.h"

#include "common/rowpacket.h"

#include <QVector>

class QComboBox;
class QWidget;

namespace vendrel::client {
class RowSet;
}

namespace vendrel::client::repair {

// The columns of a MachineRow (an installation row adds installcontent).
QVector<FieldDesc> machineRowFields(OrderKind kind = OrderKind::Repair);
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

// 安装内容 (ComboBox1): free text whose list, refilled at each opening, holds the
// install contents (query 200) of the held machine type, else all of them.
QComboBox *installContentBox(RepairLookups &l, QWidget *parent);
// The condition of that list.
QString installContentCondition(qint64 repairTypeId);

} // namespace vendrel::client::repair
