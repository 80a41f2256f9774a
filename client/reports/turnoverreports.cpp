// SPDX-License-Identifier: GPL-3.0-or-later
// 日营业额汇总表 and 月营业额汇总表 (menu 统计报表 → 经营历程报表) and their 明细
// (TForm_RE_Turnover_Detail1): the business of sales, installation, repair and
// engineering, amount and gross profit, per day and per month (RE_AllReport family 4;
// server/queries/turnover_reports.cpp). 制单日期 and 审核日期 alternate: the ticked one
// chooses the report (0 or 4 by day, 1 or 5 by month). 明细 lists the bills and orders
// of the row's day or month (3 by bill date, 6 by audit date, as the rows on show were
// loaded) within the department and customer the rows were loaded with; returns are
// red, and 单据 opens the sale bill view-only or the order's viewer.
#include "client/common/rowset.h"
#include "client/reports/reportframe.h"

#include <QDate>
#include <QDateTime>

namespace vendrel::client::reports {

namespace {

using frames::Column;

const QString kDrillDown = QStringLiteral("TForm_RE_Turnover_Detail1");
const QString kDayFormat = QStringLiteral("yyyy-MM-dd");

// 客户名称: the customers whose name holds the typed text; an empty text adds nothing.
ReportFilter customerName()
{
    return {.check = QStringLiteral("CheckBox7"),
            .caption = QStringLiteral("客户名称"),
            .kind = FilterKind::Text,
            .fragment = QStringLiteral(
                " and exists(select 1 from aa_company x where a.customerid=x.companyid and x.name like '%{text}%')"),
            .control = QStringLiteral("Edit1"),
            .needsText = true};
}

QVector<Column> columnsAfter(Column first)
{
    return {first,
            summed("by_sale_amt", "销售|金额", 90),
            summed("by_sale_profit", "销售|毛利", 90),
            summed("by_install_amt", "安装|金额", 90),
            summed("by_install_profit", "安装|毛利", 90),
            summed("by_repair_amt", "维修|金额", 90),
            summed("by_repair_profit", "维修|毛利", 90),
            summed("by_engineering_amt", "工程|金额", 90),
            summed("by_engineering_profit", "工程|毛利", 90),
            summed("by_total_amt", "合计|金额", 90),
            summed("by_total_profit", "合计|毛利", 90)};
}

// A row's day as "yyyy-mm-dd", whether the rows bring a date or its text.
QString dayOf(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().toString(kDayFormat);
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().date().toString(kDayFormat);
    return v.toString().left(10);
}

// The bills of a day row, within the condition the rows were loaded with.
QString dayBills(ReportWindow &w)
{
    return QStringLiteral(" and a.by_billdate='") + dayOf(w.rows().fieldValue(u"by_curdate")) + QLatin1Char('\'') +
           w.condition();
}

// The bills of a month row ("202609"): from its first day up to the next month's first.
QString monthBills(ReportWindow &w)
{
    const QString month = w.rows().fieldValue(u"by_curmonth").toString();
    const QDate first(month.left(4).toInt(), month.mid(4, 2).toInt(), 1);
    return QStringLiteral(" and a.by_billdate>='") + first.toString(kDayFormat) +
           QStringLiteral("' and a.by_billdate<'") + first.addMonths(1).toString(kDayFormat) + QLatin1Char('\'') +
           w.condition();
}

// The drill-down's Mode: 0 when the rows on show ran by bill date, 1 by audit date.
int modeOf(ReportWindow &w) { return w.reportNumber() == 0 || w.reportNumber() == 1 ? 0 : 1; }

DrillDown billsOf(QString (*condition)(ReportWindow &))
{
    return {.formClass = kDrillDown, .caption = QStringLiteral("明细"), .condition = condition, .reportNoOf = modeOf};
}

const ReportRegistrar
    day({.formClass = QStringLiteral("TForm_RE_Turnover_Day"),
         .caption = QStringLiteral("日营业额汇总表"),
         .family = 4,
         .filters = {dayRange("CheckBox1", "制单日期：", "DateTimePicker1", "DateTimePicker2", "CheckBox2", true),
                     dayRange("CheckBox2", "审核日期：", "DateTimePicker3", "DateTimePicker4", "CheckBox1", false),
                     department(QStringLiteral("CheckBox5")), customerName()},
         .columns =
             columnsAfter({.field = "by_curdate", .title = "业务日期", .width = 90, .display = frames::Display::Date}),
         .exportRight = QStringLiteral("2500103"),
         .drill = billsOf(dayBills),
         .numbersByCheck = {{QStringLiteral("CheckBox1"), 0}, {QStringLiteral("CheckBox2"), 4}}});

const ReportRegistrar month({.formClass = QStringLiteral("TForm_RE_Turnover_Month"),
                             .caption = QStringLiteral("月营业额汇总表"),
                             .family = 4,
                             .filters = {monthRange("CheckBox1", "制单日期：", 1, "CheckBox2", true),
                                         monthRange("CheckBox2", "审核日期：", 5, "CheckBox1", false),
                                         department(QStringLiteral("CheckBox5")), customerName()},
                             .columns = columnsAfter({.field = "by_curmonth", .title = "业务月度", .width = 80}),
                             .exportRight = QStringLiteral("2500203"),
                             .drill = billsOf(monthBills),
                             .numbersByCheck = {{QStringLiteral("CheckBox1"), 1}, {QStringLiteral("CheckBox2"), 5}}});

bool isReturn(const RowSet &rows, int row)
{
    const QString type = rows.value(row, u"by_typeflag").toString();
    return type == QStringLiteral("零售退货") || type == QStringLiteral("批发退货");
}

const QString kRetail = QStringLiteral("TForm_SS_Sale1_Edit1");
const QString kWholesale = QStringLiteral("TForm_SS_Sale2_Edit1");

const ReportRegistrar bills(
    {.formClass = kDrillDown,
     .caption = QStringLiteral("明细"),
     .family = 4,
     .numbersByReportNo = {3, 6},
     .columns = {{.field = "by_typeflag", .title = "单据属性", .width = 70},
                 {.field = "by_saletype", .title = "销售类型", .width = 70},
                 {.field = "by_billdate", .title = "制单日期", .width = 130, .display = frames::Display::DateTime},
                 {.field = "by_billcode", .title = "单据编号", .width = 110},
                 {.field = "by_customer", .title = "客户名称", .width = 120},
                 {.field = "by_linkman", .title = "联系人", .width = 70},
                 {.field = "by_department", .title = "业务部门", .width = 80},
                 {.field = "by_salesman", .title = "业务员", .width = 70},
                 {.field = "by_op", .title = "制单人", .width = 70},
                 {.field = "by_emp", .title = "审核人", .width = 70},
                 {.field = "by_empdate", .title = "审核时间", .width = 130, .display = frames::Display::DateTime},
                 {.field = "by_invoiceno", .title = "发票号码", .width = 90},
                 summed("by_amt", "金额", 90),
                 summed("by_profit", "毛利", 90)},
     .source = {.typeField = QStringLiteral("by_typeflag"),
                .forms = {{QStringLiteral("零售"), kRetail},
                          {QStringLiteral("零售退货"), kRetail},
                          {QStringLiteral("批发"), kWholesale},
                          {QStringLiteral("批发退货"), kWholesale},
                          {QStringLiteral("维修业务"), QStringLiteral("TForm_RP_Detail"), 13},
                          {QStringLiteral("安装业务"), QStringLiteral("TForm_IS_Detail"), 12},
                          {QStringLiteral("工程业务"), QStringLiteral("TForm_EP_Detail")}}},
     .modal = true,
     .reachedFrom = QStringLiteral("TForm_RE_Turnover_Day"),
     .redText = isReturn});

} // namespace

} // namespace vendrel::client::reports
