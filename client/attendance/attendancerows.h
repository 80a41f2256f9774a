// SPDX-License-Identifier: GPL-3.0-or-later
// The lists of attendance rows (query 122): the absence approval, the attendance
// summary and the abnormal attendance. Each shows the rows of a range of days
// [from, to + 1 day) picked in its top bar (today when opened), with a filter of its
// own, a staff tree where declared, footer sums and striped rows.
#pragma once

#include "client/frames/formdecl.h"

class QBoxLayout;

namespace vendrel::client::frames {
class PagedList;
}

namespace vendrel::client::attendance {

enum class RowColumns { Approval, Summary, Abnormal };

struct RowListSpec {
    QString formClass{};
    QString caption{};
    QString filter{};     // appended to every date range (" and a.billstate=0")
    bool withTree = true; // the 姓名 tree of the staff in attendance
    RowColumns columns = RowColumns::Summary;
    QString exportRight{}; // empty: exporting needs no right
    bool redOpenRows = false; // rows waiting for review or with an approved absence in red
};

frames::PagedListDecl attendanceRowList(const RowListSpec &spec);

// Puts "<label>" with two date pickers (DateTimePicker1 "---" DateTimePicker2, both on
// the desks' today) at the front of a list's top bar; answers the place after them.
int addDayRange(QBoxLayout *bar, const QString &label);
// The picked days [from, to + 1 day) of a.billdate, narrowed to the staff member of
// the node (none: everyone).
QString pickedDays(const frames::PagedList &list, const frames::TreeNode *node);

} // namespace vendrel::client::attendance
