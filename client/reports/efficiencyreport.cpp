// SPDX-License-Identifier: GPL-3.0-or-later
// 维修技术员效率统计 (menu 统计报表 → 维修业务报表): the efficiency value of each repair
// technician over his finished work (RE_AllReport family 5, report 16,
// server/queries/technician_efficiency.cpp; the condition names the work order a, the
// technician line b and the technician c), and 技术员效率明细, the modal list of his
// finished repair work orders (query 91), which opens nothing.
//
// 明细 hands the list the row's technician and the finish-date range the rows on show
// were loaded with (none when 完工日期 was not ticked), so that the list holds the
// work orders the row counts, whatever the pickers show since.
#include "client/common/rowset.h"
#include "client/reports/reportframe.h"

#include <QDate>

namespace vendrel::client::reports {

namespace {

using frames::Column;
using frames::Display;

const QString kTechnicianId = QStringLiteral("TechnicianId");
const QString kDateFrom = QStringLiteral("DateFrom");
const QString kDateTo = QStringLiteral("DateTo");

ReportFilter combo(const char *check, const char *caption, const char *box, const char *fragment, ComboQuery list)
{
    return {.check = QString::fromLatin1(check),
            .caption = QString::fromUtf8(caption),
            .kind = FilterKind::Combo,
            .fragment = QString::fromLatin1(fragment),
            .control = QString::fromLatin1(box),
            .list = std::move(list)};
}

// 明细: the row's technician and the loaded range.
QVariantMap technicianWork(ReportWindow &w)
{
    const QStringList range = w.loadedRange(QStringLiteral("CheckBox1"));
    return {{kTechnicianId, w.rows().fieldValue(u"staffid").toLongLong()},
            {kDateFrom, range.value(0)},
            {kDateTo, range.value(1)}};
}

const ReportRegistrar efficiency({
    .formClass = "TForm_RE_RP_Efficiency",
    .caption = "维修技术员效率统计",
    .family = 5,
    .number = 16,
    .baseCondition = " 1=1",
    .filters = {{.check = QStringLiteral("CheckBox1"),
                 .caption = QStringLiteral("完工日期："),
                 .kind = FilterKind::DateRange,
                 .fragment = QStringLiteral(" and (convert(varchar,a.enddate,23)>='{from}' and "
                                            "convert(varchar,a.enddate,23)<='{to}')"),
                 .control = QStringLiteral("DateTimePicker1"),
                 .control2 = QStringLiteral("DateTimePicker2"),
                 .ticked = true},
                combo("CheckBox5", "员工部门：", "BoxDepartment", " and (c.departmentid={id})",
                      {.query = 25, .idField = QStringLiteral("departmentid")}),
                combo("CheckBox22", "技术员", "BoxTechnician", " and (b.technicianid={id})",
                      {.query = 35,
                       .condition = QStringLiteral(" a.useflag=0 and a.technician=1"),
                       .idField = QStringLiteral("staffid")})},
    .columns = {{.field = "by_name", .title = "姓名", .width = 120},
                {.field = "by_efficiency", .title = "效率值", .width = 100, .display = Display::Number}},
    .exportRight = "2506603",
    .drill = {.formClass = QStringLiteral("TForm_RP_Detai2"),
              .caption = QStringLiteral("技术员效率明细"),
              .ownFields = technicianWork},
    .footer = false,
});

// A day the opener handed over, or none.
QString dayOf(const QVariant &v)
{
    const QDate d = QDate::fromString(v.toString(), QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

// The finished repair work orders of the technician, in the range when one is handed over.
void technicianCondition(ReportWindow &w)
{
    const QString from = dayOf(w.property("DateFrom")), to = dayOf(w.property("DateTo"));
    QString condition = QStringLiteral(" a.billtype=1 and a.billstate=1");
    if (!from.isEmpty() && !to.isEmpty())
        condition +=
            QStringLiteral(" and (convert(varchar,a.enddate,23)>='%1' and convert(varchar,a.enddate,23)<='%2')")
                .arg(from, to);
    condition += QStringLiteral(" and exists(select 1 from aa_worktechnician x where a.workdetailid=x.workdetailid and "
                                "x.technicianid=%1)")
                     .arg(w.property("TechnicianId").toLongLong());
    w.setProperty("ReportCondition", condition);
}

bool cancelled(const RowSet &rows, int row) { return rows.value(row, u"cancelid").toLongLong() > 0; }

Column plain(const char *field, const char *title, int width = 90)
{
    return {.field = QString::fromLatin1(field), .title = QString::fromUtf8(title), .width = width};
}

const ReportRegistrar technicianList({
    .formClass = "TForm_RP_Detai2",
    .caption = "技术员效率明细",
    .columns = {plain("billcode", "派工单号", 110),
                plain("by_billstate", "工单状态", 60),
                plain("by_worktype", "工单类别", 80),
                {.field = "billdate", .title = "派工时间", .width = 130, .display = Display::DateTime},
                plain("by_technician", "技术员", 100),
                plain("by_op", "派工人", 70),
                {.field = "enddate", .title = "完工时间", .width = 130, .display = Display::DateTime},
                plain("by_cancel", "取消原因", 80),
                plain("uncomment", "取消备注", 120),
                {.field = "pauseqty", .title = "停滞次数", .width = 60, .display = Display::Number},
                {.field = "pausedate", .title = "暂停时间", .width = 130, .display = Display::DateTime},
                {.field = "restartdate", .title = "启用时间", .width = 130, .display = Display::DateTime},
                {.field = "pausehours", .title = "停滞时间", .width = 70, .display = Display::Number},
                plain("remark", "备注", 150)},
    .modal = true,
    .reachedFrom = "TForm_RE_RP_Efficiency",
    .query = 91,
    .redText = cancelled,
    .footer = false,
    .prepare = technicianCondition,
    .noDocument = true,
});

} // namespace

} // namespace vendrel::client::reports
