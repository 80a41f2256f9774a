// SPDX-License-Identifier: GPL-3.0-or-later
// The staff record as the staff editor saves it, without widgets: the record's values
// by column, the checks of a save with their messages, and the column, value and SET
// lists of the multi-table save.
//
// Rules:
// - A new member sends a text, a formula and a number only when not empty, a date only
//   when ticked, a list id only when not 0, the sex always, "考勤标志" only when clear
//   (0) and every other flag only when ticked (-1). With the code left empty and
//   "系统默认编号" ticked, "tablecode" closes the column list without a value: the
//   server draws the code and appends it.
// - A change sends only what differs from the snapshot taken at load: an emptied text as
//   '', a cleared date as NULL, the empty list item as null, numbers compared as
//   numbers; the name always with its pinyin initials.
// - Texts are quoted with their single quotes doubled, formulas too (a formula holds
//   none, so nothing changes for a valid one); numbers leave in the C locale.
#pragma once

#include "client/frames/recorddialog.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <span>

namespace vendrel::client::staff {

// The values of a staff record by column: texts and formulas as typed; dates
// "yyyy-mm-dd" or "" (no date); sex "0" or "1"; list ids in decimal, "0" for none;
// numbers as typed; flags "1" or "0".
using StaffRecord = QHash<QString, QString>;

enum class StaffKind { Text, Code, Date, Sex, ListId, Number, Flag, Formula };

struct StaffColumn {
    const char *column;
    StaffKind kind;
};
// The columns the editor writes, in the order of the lists.
std::span<const StaffColumn> staffColumns();

// Whether two records hold the same values (numbers compared as numbers).
bool sameRecord(const StaffRecord &a, const StaffRecord &b);

using StaffCheck = frames::RecordCheck;
StaffCheck checkStaff(const StaffRecord &r, int mode, bool autoCode);

// A discount as the editor keeps it: a text that is no number, or a negative one, is 1.
QString discountText(const QString &typed);
// 底薪 and 津贴 as the editor keeps them: a text that is no number is 0.
QString amountText(const QString &typed);

using frames::InsertLists;
// The column and value lists of a new member (the code drawn by the server when
// autoCode and the code is empty).
InsertLists staffInsertLists(const StaffRecord &r, bool autoCode);
// The SET list of a change; empty when no column changed.
QString staffSetList(const StaffRecord &now, const StaffRecord &snapshot);
// The duplicate condition of a save: the code as typed, or "staffid<0" when a change
// keeps it.
QString staffDuplicateCondition(const StaffRecord &now, const StaffRecord *snapshot);

} // namespace vendrel::client::staff
