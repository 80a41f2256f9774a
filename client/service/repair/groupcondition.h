// SPDX-License-Identifier: GPL-3.0-or-later
// 高级查询 (TForm_RP_GroupCondition, TForm_IS_GroupCondition, TForm_EX_GroupCondition): up
// to 31 criteria on repair orders, 29 on installation orders or 24 on delivery orders,
// answered as one condition of the order list (query 89, 75 or 61) that always begins
// with the key test (" a.repairid>0", " a.installid>0", " a.expressid>0").
// A caller may fix the bill state before the dialog shows (the argument FixedBillState:
// the position of the state in the list), and the bill type (FixedBillType); the user
// then cannot change them. A typed % or _ matches itself; dates compare whole days and a
// backwards range is refused. The goods criteria of the delivery orders hold together
// for one goods row of the order.
#pragma once

#include "client/frames/conditiondialog.h"
#include "client/service/repair/orderfamily.h"

namespace vendrel::client::repair {

// The order lists the dialog builds conditions for.
enum class ConditionKind { Repair, Installation, Delivery };

// conditionText() (also the property "ConditionText"): empty after 取消(&C), Esc and the
// close box, the built condition after 确定(&O); buildCondition() the condition of the
// criteria as they stand.
class GroupCondition : public frames::ConditionDialog {
public:
    explicit GroupCondition(QWidget *owner, OrderFamily family = OrderFamily::Repair);
    GroupCondition(QWidget *owner, ConditionKind kind);

    // Ticks and locks 单据状态 on the item at that position (0 调度 … 5 取消).
    void fixBillState(int position);
    // Ticks and locks 单据类别 on the item at that position.
    void fixBillType(int position);
};

} // namespace vendrel::client::repair
