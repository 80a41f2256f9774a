// SPDX-License-Identifier: GPL-3.0-or-later
// 工程日报表, 工程月报表, 工程汇总表 (menu 统计报表 → 工程业务报表): the figures of the ended
// engineering orders (RE_AllReport family 11, server/queries/engineering_reports.cpp)
// per day, per month and per customer or department; 明细, the modal list of the
// orders behind a row (query 193); and 工程明细表 (→ 工程明细表), the orders row by row
// with their filters. 单据 opens the order in 工程明细 read-only; a cancelled one is red.
//
// 制单日期 and 审核日期 alternate: the ticked one chooses the report (0 or 1 by day, 2 or
// 3 by month), also for 刷新 after a switch (with the range 查询 last read), and the
// date column of the drill-down (a.billdate, or a.auditdate, the day the order passed
// its audit). 明细 lists the ended orders of the row under the
// date kind, department and grouping the rows on show were loaded with, so that the
// list holds the orders the row sums up.
#include "client/common/rowset.h"
#include "client/reports/reportframe.h"

#include <QDate>
#include <QDateTime>

namespace vendrel::client::reports {

namespace {

using frames::Column;
using frames::Display;

const QString kEnded = QStringLiteral(" a.billstate=4");
constexpr int kFamily = 11;

// The date part of a date column from .. to, both days included.
QString daysOf(const char *column)
{
    return QStringLiteral(" and convert(varchar,%1,23)>='{from}' and convert(varchar,%1,23)<='{to}'")
        .arg(QString::fromLatin1(column));
}

QVector<Column> columnsAfter(Column first)
{
    return {first,
            summed("by_contract_qty", "合同|数量", 60),
            summed("by_contract_amount", "合同|金额"),
            summed("by_contract_goodsamount", "合同|价税合计", 90),
            summed("by_contract_profitamount", "合同|毛利"),
            summed("by_construction_service", "施工|服务费"),
            summed("by_construction_goodsamt", "施工|材料费"),
            summed("by_cost_goodsamt", "成本|设备、材料", 90),
            summed("by_cost_otheramt", "成本|其它"),
            summed("by_cost_infoamt", "成本|信息费"),
            summed("by_total", "营业额", 90),
            summed("by_profit", "毛利", 90)};
}

// A row's day as "yyyy-mm-dd", whether the rows bring a date or its text.
QString dayOf(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
    return v.toString().left(10);
}

// The date column the loaded report ran by: the bill date, else the audit date.
QString dateColumn(ReportWindow &w, int billDateReport)
{
    return w.reportNumber() == billDateReport ? QStringLiteral("a.billdate") : QStringLiteral("a.auditdate");
}

// 明细 of a day: the ended orders of that day, in the loaded report's department.
QString dayOrders(ReportWindow &w)
{
    return kEnded +
           QStringLiteral(" and convert(varchar,%1,23)='%2'")
               .arg(dateColumn(w, 0), dayOf(w.rows().fieldValue(u"by_curdate"))) +
           w.condition();
}

// 明细 of a month (yyyymm): from its first day up to the first day of the next month.
QString monthOrders(ReportWindow &w)
{
    const QString month = w.rows().fieldValue(u"by_curmonth").toString();
    const QDate first(month.left(4).toInt(), month.mid(4, 2).toInt(), 1);
    return kEnded +
           QStringLiteral(" and convert(varchar,%1,23)>='%2' and convert(varchar,%1,23)<'%3'")
               .arg(dateColumn(w, 2), first.toString(QStringLiteral("yyyy-MM-dd")),
                    first.addMonths(1).toString(QStringLiteral("yyyy-MM-dd"))) +
           w.condition();
}

// 明细 of a group: the loaded condition (the range and department) and the group by
// the grouping the rows were loaded under; a row without a customer or department
// (by_id 0) lists the orders without one (the column empty or 0), as the row counts them.
QString groupOrders(ReportWindow &w)
{
    const qint64 id = w.rows().fieldValue(u"by_id").toLongLong();
    const QString column = w.loadedStatistic() == 0 ? QStringLiteral("a.customerid") : QStringLiteral("a.departmentid");
    return kEnded + QLatin1Char(' ') + w.condition() + groupOf(column, id);
}

DrillDown drillInto(QString (*condition)(ReportWindow &))
{
    return {
        .formClass = QStringLiteral("TForm_RE_EP_Detail2"), .caption = QStringLiteral("明细"), .condition = condition};
}

ReportFilter departmentBox() { return department(QStringLiteral("CheckBox5")); }

const ReportRegistrar daily({
    .formClass = "TForm_RE_EP_Day",
    .caption = "工程日报表",
    .family = kFamily,
    .filters = {dayRange("CheckBox1", "制单日期：", "DateTimePicker1", "DateTimePicker2", "CheckBox2", true),
                dayRange("CheckBox2", "审核日期：", "DateTimePicker3", "DateTimePicker4", "CheckBox1", false),
                departmentBox()},
    .columns = columnsAfter({.field = "by_curdate", .title = "业务日期", .width = 90, .display = Display::Date}),
    .exportRight = "2506703",
    .drill = drillInto(dayOrders),
    .numbersByCheck = {{QStringLiteral("CheckBox1"), 0}, {QStringLiteral("CheckBox2"), 1}},
    .numberOnRefresh = true,
});

const ReportRegistrar monthly({
    .formClass = "TForm_RE_EP_Month",
    .caption = "工程月报表",
    .family = kFamily,
    .filters = {monthRange("CheckBox1", "制单日期：", 1, "CheckBox2", true),
                monthRange("CheckBox2", "审核日期：", 5, "CheckBox1", false), departmentBox()},
    .columns = columnsAfter({.field = "by_curmonth", .title = "业务月度", .width = 80}),
    .exportRight = "2506803",
    .drill = drillInto(monthOrders),
    .numbersByCheck = {{QStringLiteral("CheckBox1"), 2}, {QStringLiteral("CheckBox2"), 3}},
    .numberOnRefresh = true,
});

// 汇总表: the ticked range goes into the condition; the grouping chooses the report (4 + index).
const ReportRegistrar summary({
    .formClass = "TForm_RE_EP_Total",
    .caption = "工程汇总表",
    .family = kFamily,
    .number = 4,
    .filters = {dayRange("CheckBox1", "制单日期：", "DateTimePicker1", "DateTimePicker2", "CheckBox2", true,
                         daysOf("a.billdate")),
                dayRange("CheckBox2", "审核日期：", "DateTimePicker3", "DateTimePicker4", "CheckBox1", false,
                         daysOf("a.auditdate")),
                departmentBox()},
    .radios = {{.name = QStringLiteral("RadioGroup1"),
                .caption = QStringLiteral("产品属性"),
                .items = {QStringLiteral("按客户"), QStringLiteral("按部门")}}},
    .statistic = {.radio = QStringLiteral("RadioGroup1")},
    .columns = columnsAfter({.field = "by_name", .title = "名称", .width = 140}),
    .exportRight = "2506903",
    .drill = drillInto(groupOrders),
});

// ---------------------------------------------------------------- the order lists

bool engineeringCancelled(const RowSet &rows, int row) { return rows.value(row, u"cancelid").toLongLong() > 0; }

// The columns of an engineering order row (query 193). 完工时间 is when construction
// was finished (enddate2; enddate is the contract's end date) and 审核时间 when the
// order passed its audit, beside its auditor.
QVector<frames::Column> engineeringOrderColumns()
{
    const auto plain = [](const char *field, const char *title, int width = 90) {
        return Column{.field = QString::fromLatin1(field), .title = QString::fromUtf8(title), .width = width};
    };
    return {plain("by_billstate", "单据状态", 60),
            plain("billcode", "服务单号", 110),
            plain("by_customer", "客户名称", 130),
            plain("linkman", "联系人", 70),
            plain("phone", "联系电话", 100),
            plain("adr", "地址", 150),
            plain("by_op", "制单人", 70),
            {.field = "billdate", .title = "登记时间", .width = 130, .display = Display::DateTime},
            plain("by_serviceplan", "服务进度", 80),
            plain("serviceplanremark", "进度备注", 120),
            plain("by_department", "业务部门"),
            plain("by_salesman", "业务员", 70),
            plain("by_technician", "技术员", 100),
            plain("by_endemp", "完工审核人", 80),
            {.field = "enddate2", .title = "完工时间", .width = 130, .display = Display::DateTime},
            plain("by_invoice", "发票类别", 80),
            {.field = "providerinfoamount", .title = "信息费", .width = 80, .display = Display::Number},
            plain("by_cancel", "取消原因", 80),
            plain("by_emp2", "审核人", 70),
            {.field = "auditdate", .title = "审核时间", .width = 130, .display = Display::DateTime},
            plain("remark", "备注", 150)};
}

SourceBill engineeringViewer()
{
    return {.otherwise = QStringLiteral("TForm_EP_Detail"),
            .idField = QStringLiteral("engineeringid"),
            .caption = QStringLiteral("工程明细")};
}

// 明细: the orders of a report's row, by the condition its opener sets; 导出 needs no right.
const ReportRegistrar drillDownList({
    .formClass = "TForm_RE_EP_Detail2",
    .caption = "明细",
    .columns = engineeringOrderColumns(),
    .source = engineeringViewer(),
    .modal = true,
    .reachedFrom = "TForm_RE_EP_Day",
    .query = 193,
    .redText = engineeringCancelled,
    .footer = false,
});

ReportFilter typed(const char *check, const char *caption, const char *edit, const QString &fragment)
{
    return {.check = QString::fromLatin1(check),
            .caption = QString::fromUtf8(caption),
            .kind = FilterKind::Text,
            .fragment = fragment,
            .control = QString::fromLatin1(edit),
            .needsText = true};
}

ReportFilter listed(const char *check, const char *caption, const char *box, const char *fragment, ComboQuery list)
{
    return {.check = QString::fromLatin1(check),
            .caption = QString::fromUtf8(caption),
            .kind = FilterKind::Combo,
            .fragment = QString::fromLatin1(fragment),
            .control = QString::fromLatin1(box),
            .list = std::move(list)};
}

// 工程明细表: the ended and cancelled orders. The server narrows query 193 to the
// operator's data scope (his own orders under 2700202, else his departments' orders),
// whatever the list sends. The date filter compares the date part of the bill date on
// opening and after 查询 alike, so that an order registered during the last day is listed.
const ReportRegistrar orderList({
    .formClass = "TForm_RE_EP_Detail1",
    .caption = "工程明细表",
    .baseCondition = " a.billstate>3",
    .filters = {{.check = QStringLiteral("CheckBox1"),
                 .caption = QStringLiteral("制单日期："),
                 .kind = FilterKind::DateRange,
                 .fragment = QStringLiteral(" and (convert(varchar,a.billdate,23)>='{from}' and "
                                            "convert(varchar,a.billdate,23)<='{to}')"),
                 .control = QStringLiteral("DateTimePicker1"),
                 .control2 = QStringLiteral("DateTimePicker2"),
                 .ticked = true},
                typed("CheckBox7", "客户名称", "Edit1",
                      QStringLiteral(" and (d.name like '%{text}%' or d.namecode like '%{text}%')")),
                typed("CheckBox18", "联系人", "Edit4", QStringLiteral(" and (a.linkman like '%{text}%')")),
                typed("CheckBox19", "联系电话", "Edit5", QStringLiteral(" and (a.phone like '%{text}%')")),
                listed("CheckBox11", "业务部门", "BoxDepartment", " and (a.departmentid={id})",
                       {.query = 25, .idField = QStringLiteral("departmentid")}),
                // A technician on a work order of the order that is not cancelled.
                listed("CheckBox22", "技术员", "BoxTechnician",
                       " and exists(select 1 from aa_workdetail x left join aa_worktechnician y on "
                       "x.workdetailid=y.workdetailid where x.billstate<20 and x.billtype=2 and "
                       "x.referbillid=a.engineeringid and y.technicianid={id})",
                       {.query = 35,
                        .condition = QStringLiteral(" a.useflag=0 and a.technician=1"),
                        .idField = QStringLiteral("staffid")})},
    .columns = engineeringOrderColumns(),
    .exportRight = "2507003",
    .source = engineeringViewer(),
    .query = 193,
    .redText = engineeringCancelled,
    .footer = false,
    .note = "*登陆账户限制可操作部门，将影响此处结果。",
});

} // namespace

} // namespace vendrel::client::reports
