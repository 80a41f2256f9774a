// SPDX-License-Identifier: GPL-3.0-or-later
// 高级查询 (TForm_RP_GroupCondition, TForm_IS_GroupCondition, TForm_EX_GroupCondition): up
// to 31 criteria on repair orders, 29 on installation orders or 24 on delivery orders,
// answered as one condition of the order list (query 89, 75 or 61) that always begins
// with the key test (" a.repairid>0", " a.installid>0", " a.expressid>0").
// A caller may fix the bill state before the dialog shows (the argument FixedBillState:
// the position of the state in the list), and the bill type (FixedBillType); the user
// then cannot change them. A typed % or _ matches itself. The goods criteria of the
// delivery orders hold together for one goods row of the order.
#pragma once

#include "client/frames/framecore.h"
#include "client/service/repair/orderfamily.h"

#include <QDate>
#include <QVector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;

namespace vendrel::client::repair {

// The order lists the dialog builds conditions for.
enum class ConditionKind { Repair, Installation, Delivery };

// Answers ConditionText (also the property "ConditionText"): empty after 取消(&C), Esc
// and the close box, the built condition after 确定(&O).
class GroupCondition : public frames::FrameWindow {
public:
    explicit GroupCondition(QWidget *owner, OrderFamily family = OrderFamily::Repair);
    GroupCondition(QWidget *owner, ConditionKind kind);

    QString conditionText() const { return m_condition; }
    // Ticks and locks 单据状态 on the item at that position (0 调度 … 5 取消).
    void fixBillState(int position);
    // Ticks and locks 单据类别 on the item at that position.
    void fixBillType(int position);
    // The condition of the criteria as they stand.
    QString buildCondition() const;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void confirm();
    void cancel();

    ConditionKind m_kind;
    QString m_condition;
};

} // namespace vendrel::client::repair
