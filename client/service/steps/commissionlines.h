// SPDX-License-Identifier: GPL-3.0-or-later
// What the commission and reward lines dialog (TForm_AA_Dispatchdetail_Edit1,
// commissionlines.cpp) decides without its widgets: the condition of each grid's lines
// and the role of a new line.
#pragma once

#include <QString>

namespace vendrel::client::steps {

// The lines of query 87 of one grid (line kind 0 commissions, 1 rewards and
// penalties) of a bill; for ReferBillType 20 the one line dispatchDetailId.
QString commissionLinesCondition(int lineKind, int referBillType, qint64 referBillId, qint64 dispatchDetailId);

// The role of a new line: 业务员 (1) on sales and engineering orders, else 技术员 (2).
struct NewLineRole {
    int id = 0;
    QString name;
};
NewLineRole newLineRole(int referBillType);

} // namespace vendrel::client::steps
