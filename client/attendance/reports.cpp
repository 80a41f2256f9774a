// SPDX-License-Identifier: GPL-3.0-or-later
// 考勤汇总 (every attendance row of a range of days, of everyone or of one staff
// member; rows waiting for review or with an approved absence in red) and 异常考勤明细
// (only reviewed rows carrying a deduction, with the row's total deduction; exporting
// needs 2401709). Both are read-only.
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

} // namespace
} // namespace vendrel::client::attendance
