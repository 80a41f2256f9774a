// SPDX-License-Identifier: GPL-3.0-or-later
// The staff directory TForm_AA_Staff ("员工目录", a paged-list declaration shown whole
// with the department tree) and the staff birthday reminder TForm_AA_Staff2 ("员工生日
// 提醒"), with what they decide without widgets.
#pragma once

#include <QDate>
#include <QString>
#include <functional>

namespace vendrel::client::staff {

// The reminder's condition on query 35: staff in service whose birthday, moved into
// this year or into the year of the day `days` ahead, falls between today and that
// day, both included; days below 0 count as 0, beyond a year as a year (every birthday).
QString birthdayCondition(int days);
// Whether a birthday falls on today (the reminder's red rows): its month and day, or the
// 28th of February for one born on the 29th in a year without that day.
bool birthdayIsToday(const QDate &birthday, const QDate &today);
// The log text of a password reset: the operator's own row, or another member's.
QString passwordResetLog(const QString &operatorName, const QString &memberName, bool ownRow);

} // namespace vendrel::client::staff
