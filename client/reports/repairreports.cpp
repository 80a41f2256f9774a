// SPDX-License-Identifier: GPL-3.0-or-later
// 维修日报表, 维修月报表 and 维修汇总表 (menu 统计报表 → 维修业务报表): the money of the ended
// repair orders per day, per month and per customer, maker, shop or department
// (RE_AllReport family 5; server/queries/service_reports_repair.cpp). 制单日期 and
// 审核日期 alternate: the ticked one chooses the report (0 or 14 by day, 1 or 15 by
// month) and the date column of the drill-down. 明细 opens the ended orders behind the
// row in 明细 (TForm_RE_RP_Detail2), within the department of the loaded report.
#include "client/common/rowset.h"
#include "client/reports/reportframe.h"

#include <QDate>
#include <QDateTime>

namespace vendrel::client::reports {

namespace {

using frames::Column;

const QString kDrillDown = QStringLiteral("TForm_RE_RP_Detail2");
const QString kBadDates = QStringLiteral("制单日期错误，请重新选择！");
const QString kBadMonths = QStringLiteral("无效时间段，请重新选择！");
const QString kEnded = QStringLiteral(" a.billstate=4");

ReportFilter dayRange(const char *check, const char *caption, const char *from, const char *to, const char *other,
                      bool ticked, const QString &fragment = {})
{
    return {.check = QString::fromLatin1(check),
            .caption = QString::fromUtf8(caption),
            .kind = FilterKind::DateRange,
            .fragment = fragment,
            .control = QString::fromLatin1(from),
            .control2 = QString::fromLatin1(to),
            .ticked = ticked,
            .orderMessage = kBadDates,
            .exclusive = QString::fromLatin1(other),
            .sendsRange = fragment.isEmpty()};
}

ReportFilter monthRange(const char *check, const char *caption, int firstBox, const char *other, bool ticked)
{
    const auto box = [firstBox](int i) { return QStringLiteral("CSpinEdit%1").arg(firstBox + i); };
    return {.check = QString::fromLatin1(check),
            .caption = QString::fromUtf8(caption),
            .kind = FilterKind::MonthRange,
            .control = box(0),
            .control2 = box(1),
            .ticked = ticked,
            .control3 = box(2),
            .control4 = box(3),
            .orderMessage = kBadMonths,
            .exclusive = QString::fromLatin1(other),
            .sendsRange = true};
}

// The 17 money columns after the window's own first column.
QVector<Column> columnsAfter(Column first)
{
    return {first,
            summed("by_customer_serviceamt", "保外|服务费"),
            summed("by_customer_goodsamt", "保外|材料费"),
            summed("by_customer_otheramt", "保外|其它费用"),
            summed("by_customer_discamt", "保外|优惠金额"),
            summed("by_customer_total", "保外|合计"),
            summed("by_provider_serviceamt", "保内|服务费"),
            summed("by_provider_goodsamt", "保内|材料费"),
            summed("by_provider_otheramt", "保内|其它费用"),
            summed("by_provider_roadamt", "保内|里程补贴"),
            summed("by_provider_trafficamt", "保内|交通费"),
            summed("by_provider_total", "保内|合计"),
            summed("by_cost_goodsamt", "成本|材料"),
            summed("by_cost_otheramt", "成本|其它"),
            summed("by_cost_backamt", "成本|送修费用"),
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
    return w.reportNumber() == billDateReport ? QStringLiteral("a.billdate") : QStringLiteral("a.empdate");
}

// 明细 of a day: the ended orders of that day, in the loaded report's department.
QString dayOrders(ReportWindow &w)
{
    return kEnded + QStringLiteral(" and convert(varchar,%1,23)='%2'").arg(dateColumn(w, 0), dayOf(w.rows().fieldValue(u"by_curdate"))) +
           w.condition();
}

// 明细 of a month (yyyymm): from its first day up to the first day of the next month.
QString monthOrders(ReportWindow &w)
{
    const QString month = w.rows().fieldValue(u"by_curmonth").toString();
    const QDate first(month.left(4).toInt(), month.mid(4, 2).toInt(), 1);
    const QString column = dateColumn(w, 1);
    return kEnded + QStringLiteral(" and convert(varchar,%1,23)>='%2' and convert(varchar,%1,23)<'%3'")
                        .arg(column, first.toString(QStringLiteral("yyyy-MM-dd")),
                             first.addMonths(1).toString(QStringLiteral("yyyy-MM-dd"))) +
           w.condition();
}

// 明细 of a group: the loaded condition (the range and department) and the group by
// the grouping the rows were loaded under; a row without a group (by_id 0) lists the
// orders without one.
QString groupOrders(ReportWindow &w)
{
    static const char *const columns[] = {"customerid", "providerid", "shopid", "departmentid"};
    const int grouping = qBound(0, w.loadedStatistic(), 3);
    const qint64 id = w.rows().fieldValue(u"by_id").toLongLong();
    const QString column = QStringLiteral(" and a.") + QString::fromLatin1(columns[grouping]);
    const QString group =
        id > 0 || grouping == 0 ? column + QLatin1Char('=') + QString::number(id) : column + QStringLiteral(" is null");
    return kEnded + QLatin1Char(' ') + w.condition() + group;
}

DrillDown drillInto(std::function<QString(ReportWindow &)> condition)
{
    return {.formClass = kDrillDown, .caption = QStringLiteral("明细"), .condition = std::move(condition)};
}

const ReportRegistrar repairDay({
    .formClass = QStringLiteral("TForm_RE_RP_Day"),
    .caption = QStringLiteral("维修日报表"),
    .family = 5,
    .filters = {dayRange("CheckBox1", "制单日期：", "DateTimePicker1", "DateTimePicker2", "CheckBox2", true),
                dayRange("CheckBox2", "审核日期：", "DateTimePicker3", "DateTimePicker4", "CheckBox1", false),
                department(QStringLiteral("CheckBox5"))},
    .columns = columnsAfter({.field = "by_curdate", .title = "业务日期", .width = 90, .display = frames::Display::Date}),
    .exportRight = QStringLiteral("2503803"),
    .drill = drillInto(dayOrders),
    .numbersByCheck = {{QStringLiteral("CheckBox1"), 0}, {QStringLiteral("CheckBox2"), 14}},
});

const ReportRegistrar repairMonth({
    .formClass = QStringLiteral("TForm_RE_RP_Month"),
    .caption = QStringLiteral("维修月报表"),
    .family = 5,
    .filters = {monthRange("CheckBox1", "制单日期：", 1, "CheckBox2", true),
                monthRange("CheckBox2", "审核日期：", 5, "CheckBox1", false), department(QStringLiteral("CheckBox5"))},
    .columns = columnsAfter({.field = "by_curmonth", .title = "业务月度", .width = 80}),
    .exportRight = QStringLiteral("2503903"),
    .drill = drillInto(monthOrders),
    .numbersByCheck = {{QStringLiteral("CheckBox1"), 1}, {QStringLiteral("CheckBox2"), 15}},
});

// 维修汇总表: the range goes into the condition; 统计类型 chooses the report (2 + index).
const ReportRegistrar repairTotal({
    .formClass = QStringLiteral("TForm_RE_RP_Total"),
    .caption = QStringLiteral("维修汇总表"),
    .family = 5,
    .number = 2,
    .filters = {dayRange("CheckBox1", "制单日期：", "DateTimePicker1", "DateTimePicker2", "CheckBox2", true,
                         QStringLiteral(" and convert(varchar,a.billdate,23)>='{from}' and "
                                        "convert(varchar,a.billdate,23)<='{to}'")),
                dayRange("CheckBox2", "审核日期：", "DateTimePicker3", "DateTimePicker4", "CheckBox1", false,
                         QStringLiteral(" and convert(varchar,a.empdate,23)>='{from}' and "
                                        "convert(varchar,a.empdate,23)<='{to}'")),
                department(QStringLiteral("CheckBox5"))},
    .radios = {{.name = QStringLiteral("RadioGroup1"),
                .caption = QStringLiteral("统计类型"),
                .items = {QStringLiteral("按客户"), QStringLiteral("按厂商"), QStringLiteral("按商场"),
                          QStringLiteral("按部门")}}},
    .statistic = {.radio = QStringLiteral("RadioGroup1")},
    .columns = columnsAfter({.field = "by_name", .title = "名称", .width = 140}),
    .exportRight = QStringLiteral("2504003"),
    .drill = drillInto(groupOrders),
});

} // namespace

} // namespace vendrel::client::reports
