// SPDX-License-Identifier: GPL-3.0-or-later
// 考勤汇总 (every attendance row of a range of days, of everyone or of one staff
// member; rows waiting for review or with an approved absence in red) and 异常考勤明细
// (only reviewed rows carrying a deduction, with the row's total deduction; exporting
// needs 2401709). Both are read-only. And 今日签到情况, the rows of today in one load,
// opened from the sign-in window.
#include "client/attendance/attendancerows.h"

#include "client/frames/pagedlist.h"

namespace vendrel::client::attendance {
namespace {

const frames::PagedListRegistrar summary(attendanceRowList({.formClass = QStringLiteral("TForm_OA_Checkingindetail1"),
                                                            .caption = QStringLiteral("考勤汇总"),
                                                            .columns = RowColumns::Summary,
                                                            .redOpenRows = true}));

const frames::PagedListRegistrar abnormal(attendanceRowList(
    {.formClass = QStringLiteral("TForm_OA_Checkingindetail2"),
     .caption = QStringLiteral("异常考勤明细"),
     .filter = QStringLiteral(" and a.billstate=1 and (a.lateamount1>0 or a.lateamount2>0 or a.absenceamount>0)"),
     .columns = RowColumns::Abnormal,
     .exportRight = QStringLiteral("2401709")}));

frames::PagedListDecl todayList()
{
    frames::PagedListDecl d = attendanceRowList({.formClass = QStringLiteral("TForm_OA_Checkingin_today"),
                                                 .caption = QStringLiteral("今日签到情况"),
                                                 .withTree = false,
                                                 .columns = RowColumns::Approval});
    d.paged = false;
    d.searchModes.clear();
    d.extendTop = nullptr;
    d.nodeCondition = nullptr;
    d.searchCondition = nullptr;
    d.minimumSize = QSize(680, 420);
    d.topButtons = {{frames::cmd::exportRows, QStringLiteral("SpeedButton7")}};
    d.exitInPopup = true;
    d.reachedFrom = QStringLiteral("TForm_OA_Checkingin_sign");
    return d;
}

const frames::PagedListRegistrar today(todayList());

} // namespace
} // namespace vendrel::client::attendance
