// SPDX-License-Identifier: GPL-3.0-or-later
// What the pause and restart dialog of a work order (TForm_AA_DispatchingStagnation,
// pausework.cpp) decides without its widgets: the check of its entries and the SET
// text of AA_Update1.
#pragma once

#include <QDateTime>
#include <QString>

namespace vendrel::client::steps {

// The refusal of a reason and a typed time ("备注内容太长，请重新输入！" for a reason over
// 100 bytes; "停滞时间不能为空！" or "启用时间不能为空！" for a time that is empty or no date
// and time); empty when they may be saved.
QString checkPauseEntries(bool restart, const QString &reason, const QString &typedTime);

// The time as typed ("yyyy-MM-dd HH:mm:ss", or without the seconds); invalid when none.
QDateTime pauseTime(const QString &typedTime);

// The SET text of a pause (pausedate, the count, the flag, the reason when one was
// typed, no restart time) or a restart (restartdate, the flag, the hours, the reason
// when it changed).
QString pauseSetText(bool restart, const QDateTime &at, const QString &reason, const QString &loadedReason);

} // namespace vendrel::client::steps
