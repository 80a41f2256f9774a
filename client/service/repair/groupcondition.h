// SPDX-License-Identifier: GPL-3.0-or-later
// 高级查询 (TForm_RP_GroupCondition, TForm_IS_GroupCondition): up to 31 criteria on repair
// orders or 29 on installation orders, answered as one condition of the order list
// (query 89 or 75) that always begins with the key test (" a.repairid>0", " a.installid>0").
// A caller may fix the bill state before the dialog shows (the argument FixedBillState:
// the position of the state in the list); the user then cannot change it. A typed %
// or _ matches itself.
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

// Answers ConditionText (also the property "ConditionText"): empty after 取消(&C), Esc
// and the close box, the built condition after 确定(&O).
class GroupCondition : public frames::FrameWindow {
public:
    explicit GroupCondition(QWidget *owner, OrderFamily family = OrderFamily::Repair);

    QString conditionText() const { return m_condition; }
    // Ticks and locks 单据状态 on the item at that position (0 调度 … 5 取消).
    void fixBillState(int position);
    // The condition of the criteria as they stand.
    QString buildCondition() const;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void confirm();
    void cancel();

    OrderFamily m_family;
    QString m_condition;
};

} // namespace vendrel::client::repair
