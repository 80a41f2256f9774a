// SPDX-License-Identifier: GPL-3.0-or-later
// 维修日报表, 维修月报表, 维修汇总表 (menu 统计报表 → 维修业务报表) and 安装日报表, 安装月报表,
// 安装汇总表 (→ 安装业务报表): the money of the ended repair orders (RE_AllReport family 5)
// and of the finished installation orders (family 6) per day, per month and per
// customer, maker, shop or department (server/queries/service_reports.cpp). 制单日期
// and 审核日期 alternate: the ticked one chooses the report (0 or the kind's audit-day
// number by day, 1 or its audit-month number by month) and the date column of the
// drill-down. 刷新 of a repair report asks what the rows on show were; 刷新 of an
// installation report asks by the kind ticked now, with its range as the last 查询 read
// it. 明细 opens the ended orders behind the row in the kind's 明细 list
// (TForm_RE_RP_Detail2, TForm_RE_IS_Detail2), within the loaded report's department.
#include "client/common/rowset.h"
#include "client/reports/reportframe.h"

#include <QDate>
#include <QDateTime>

namespace vendrel::client::reports {

namespace {

using frames::Column;

// What the repair and the installation reports differ in.
struct OrderKind {
    const char *prefix; // "TForm_RE_RP_"
    const char *name;   // 维修, 安装
    int family;
    int auditDay, auditMonth; // the report numbers by audit date
    const char *ended;        // the state term of the drill-down
    const char *rights[3];    // export rights of the daily, monthly and summary report
    const char *groupCaption; // of the summary's grouping
    bool factoryFee;          // 成本|送修费用
    // 刷新 of the daily and monthly report asks by the date kind ticked now, with that
    // kind's range as the last 查询 read it (else: what the rows on show were).
    bool refreshByTicked;
};

const OrderKind kRepairs = {"TForm_RE_RP_", "维修", 5, 14, 15, " a.billstate=4", {"2503803", "2503903", "2504003"},
                            "统计类型",     true, false};
const OrderKind kInstallations = {
    "TForm_RE_IS_", "安装", 6, 10, 11, " a.billstate=3", {"2503203", "2503303", "2503403"}, "产品属性", false, true};

// The money columns after the window's own first column.
QVector<Column> columnsAfter(const OrderKind &k, Column first)
{
    QVector<Column> out = {first,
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
                           summed("by_cost_otheramt", "成本|其它")};
    if (k.factoryFee)
        out << summed("by_cost_backamt", "成本|送修费用");
    out << summed("by_cost_infoamt", "成本|信息费") << summed("by_total", "营业额", 90)
        << summed("by_profit", "毛利", 90);
    return out;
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
QString dayOrders(const OrderKind &k, ReportWindow &w)
{
    return QString::fromLatin1(k.ended) +
           QStringLiteral(" and convert(varchar,%1,23)='%2'")
               .arg(dateColumn(w, 0), dayOf(w.rows().fieldValue(u"by_curdate"))) +
           w.condition();
}

// 明细 of a month (yyyymm): from its first day up to the first day of the next month.
QString monthOrders(const OrderKind &k, ReportWindow &w)
{
    const QString month = w.rows().fieldValue(u"by_curmonth").toString();
    const QDate first(month.left(4).toInt(), month.mid(4, 2).toInt(), 1);
    const QString column = dateColumn(w, 1);
    return QString::fromLatin1(k.ended) +
           QStringLiteral(" and convert(varchar,%1,23)>='%2' and convert(varchar,%1,23)<'%3'")
               .arg(column, first.toString(QStringLiteral("yyyy-MM-dd")),
                    first.addMonths(1).toString(QStringLiteral("yyyy-MM-dd"))) +
           w.condition();
}

// 明细 of a group: the loaded condition (the range and department) and the group by
// the grouping the rows were loaded under; a row without a group (by_id 0) lists the
// orders without one (the column empty or 0).
QString groupOrders(const OrderKind &k, ReportWindow &w)
{
    static const char *const columns[] = {"customerid", "providerid", "shopid", "departmentid"};
    const int grouping = qBound(0, w.loadedStatistic(), 3);
    const qint64 id = w.rows().fieldValue(u"by_id").toLongLong();
    const QString column = QStringLiteral("a.") + QString::fromLatin1(columns[grouping]);
    return QString::fromLatin1(k.ended) + QLatin1Char(' ') + w.condition() + groupOf(column, id);
}

QString formOf(const OrderKind &k, const char *name)
{
    return QString::fromLatin1(k.prefix) + QString::fromLatin1(name);
}
QString captionOf(const OrderKind &k, const char *what) { return QString::fromUtf8(k.name) + QString::fromUtf8(what); }

DrillDown drillInto(const OrderKind &k, QString (*condition)(const OrderKind &, ReportWindow &))
{
    return {.formClass = formOf(k, "Detail2"),
            .caption = QStringLiteral("明细"),
            .condition = [&k, condition](ReportWindow &w) { return condition(k, w); }};
}

ReportDecl dailyReport(const OrderKind &k)
{
    return {.formClass = formOf(k, "Day"),
            .caption = captionOf(k, "日报表"),
            .family = k.family,
            .filters = {dayRange("CheckBox1", "制单日期：", "DateTimePicker1", "DateTimePicker2", "CheckBox2", true),
                        dayRange("CheckBox2", "审核日期：", "DateTimePicker3", "DateTimePicker4", "CheckBox1", false),
                        department(QStringLiteral("CheckBox5"))},
            .columns = columnsAfter(
                k, {.field = "by_curdate", .title = "业务日期", .width = 90, .display = frames::Display::Date}),
            .exportRight = QString::fromLatin1(k.rights[0]),
            .drill = drillInto(k, dayOrders),
            .numbersByCheck = {{QStringLiteral("CheckBox1"), 0}, {QStringLiteral("CheckBox2"), k.auditDay}},
            .numberOnRefresh = k.refreshByTicked};
}

ReportDecl monthlyReport(const OrderKind &k)
{
    return {.formClass = formOf(k, "Month"),
            .caption = captionOf(k, "月报表"),
            .family = k.family,
            .filters = {monthRange("CheckBox1", "制单日期：", 1, "CheckBox2", true),
                        monthRange("CheckBox2", "审核日期：", 5, "CheckBox1", false),
                        department(QStringLiteral("CheckBox5"))},
            .columns = columnsAfter(k, {.field = "by_curmonth", .title = "业务月度", .width = 80}),
            .exportRight = QString::fromLatin1(k.rights[1]),
            .drill = drillInto(k, monthOrders),
            .numbersByCheck = {{QStringLiteral("CheckBox1"), 1}, {QStringLiteral("CheckBox2"), k.auditMonth}},
            .numberOnRefresh = k.refreshByTicked};
}

// 汇总表: the range goes into the condition; the grouping chooses the report (2 + index).
ReportDecl summaryReport(const OrderKind &k)
{
    return {.formClass = formOf(k, "Total"),
            .caption = captionOf(k, "汇总表"),
            .family = k.family,
            .number = 2,
            .filters = {dayRange("CheckBox1", "制单日期：", "DateTimePicker1", "DateTimePicker2", "CheckBox2", true,
                                 QStringLiteral(" and convert(varchar,a.billdate,23)>='{from}' and "
                                                "convert(varchar,a.billdate,23)<='{to}'")),
                        dayRange("CheckBox2", "审核日期：", "DateTimePicker3", "DateTimePicker4", "CheckBox1", false,
                                 QStringLiteral(" and convert(varchar,a.empdate,23)>='{from}' and "
                                                "convert(varchar,a.empdate,23)<='{to}'")),
                        department(QStringLiteral("CheckBox5"))},
            .radios = {{.name = QStringLiteral("RadioGroup1"),
                        .caption = QString::fromUtf8(k.groupCaption),
                        .items = {QStringLiteral("按客户"), QStringLiteral("按厂商"), QStringLiteral("按商场"),
                                  QStringLiteral("按部门")}}},
            .statistic = {.radio = QStringLiteral("RadioGroup1")},
            .columns = columnsAfter(k, {.field = "by_name", .title = "名称", .width = 140}),
            .exportRight = QString::fromLatin1(k.rights[2]),
            .drill = drillInto(k, groupOrders)};
}

const ReportRegistrar repairDay(dailyReport(kRepairs));
const ReportRegistrar repairMonth(monthlyReport(kRepairs));
const ReportRegistrar repairTotal(summaryReport(kRepairs));
const ReportRegistrar installDay(dailyReport(kInstallations));
const ReportRegistrar installMonth(monthlyReport(kInstallations));
const ReportRegistrar installTotal(summaryReport(kInstallations));

} // namespace

} // namespace vendrel::client::reports
