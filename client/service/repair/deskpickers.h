// SPDX-License-Identifier: GPL-3.0-or-later
// The lookup boxes of the repair step dialogs: 货运方式 (query 7), 业务部门 (25), 业务员
// (36, the salesmen in use of the chosen department) and 质检员 (36, the quality
// checkers in use), with their messages when nothing fits. A salesman's pick also fills
// the department box; typing in the department box drops its choice, so the salesmen
// are no longer narrowed until a department is picked again (a salesman already chosen
// stays). Leaving a box without a pick clears it (the picker's rule).
#pragma once

#include "client/frames/pickers.h"

#include <functional>

class QFormLayout;

namespace vendrel::client::repair {

frames::PickerProfile trafficProfile();
frames::PickerProfile departmentProfile();
// The salesmen of the department `department()` answers (0: every salesman in use).
frames::PickerProfile salesmanProfile(std::function<qint64()> department);
frames::PickerProfile qcProfile();

// The header boxes of the ship, receive and pick-up dialogs: BoxTraffic, BoxDepartment
// and BoxSalesman under their labels, the focus moving on from one to the next and
// from the salesman to `afterSalesman`.
struct HeaderBoxes {
    frames::PickerCombo *traffic = nullptr;
    frames::PickerCombo *department = nullptr;
    frames::PickerCombo *salesman = nullptr;
};
HeaderBoxes addHeaderBoxes(QWidget *parent, QFormLayout *form, std::function<QWidget *()> afterSalesman);

} // namespace vendrel::client::repair
