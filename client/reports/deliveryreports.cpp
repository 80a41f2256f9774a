// SPDX-License-Identifier: GPL-3.0-or-later
// 配送日报表, 配送月报表, 配送汇总表 and 配送明细表 (menu 统计报表 → 配送业务报表) and the modal
// list 明细 they drill into: the quantities out of and into stock, the shop charges, the
// logistics charges and the amounts the logistics company collected of the audited and
// finished delivery orders that were not cancelled (RE_AllReport family 7, numbers 0
// by day, 1 by month, 2 to 5 by customer, shop, logistics company or goods:
// server/queries/delivery_reports.cpp), split into 送货 and 拉货. The lists show the
// orders row by row from query 61 (a the order, c customer, d shop, e logistics
// company); 单据 opens the order in the delivery viewer; a cancelled order is red.
//
// 明细 lists the orders behind the row within the condition the rows were loaded with
// and by the grouping they were loaded under, so that it shows what the row counted.
#include "client/common/rowset.h"
#include "client/reports/reportframe.h"

#include <QDate>
#include <QDateTime>

namespace vendrel::client::reports {

namespace {

using frames::Column;
using frames::Display;

const QString kBadDates = QStringLiteral("制单日期错误，请重新选择！");
const QString kNoBillType = QStringLiteral("请选择单据类别！");
// The orders the reports count: audited or finished, without a cancel reason.
const QString kCounted = QStringLiteral(" (a.cancelid is null or a.cancelid=0) and (a.billstate=1 or a.billstate=2)");
const QString kDayFragment =
    QStringLiteral(" and convert(varchar,a.billdate,23)>='{from}' and convert(varchar,a.billdate,23)<='{to}'");

bool cancelled(const RowSet &rows, int row) { return rows.value(row, u"cancelid").toLongLong() > 0; }

ReportFilter billDays(bool sendsRange)
{
    return {.check = QStringLiteral("CheckBox1"),
            .caption = QStringLiteral("制单日期："),
            .kind = FilterKind::DateRange,
            .fragment = sendsRange ? QString() : kDayFragment,
            .control = QStringLiteral("DateTimePicker1"),
            .control2 = QStringLiteral("DateTimePicker2"),
            .ticked = true,
            .orderMessage = kBadDates,
            .sendsRange = sendsRange,
            .fixed = sendsRange,
            .orderAlways = true};
}

// The ten figures after the window's first columns.
QVector<Column> figuresAfter(QVector<Column> first)
{
    return first << summed("by_delivery_outqty", "送货|出库数量") << summed("by_delivery_inqty", "送货|入库数量")
                 << summed("by_delivery_shopamt", "送货|商场费用") << summed("by_delivery_amt", "送货|物流费用")
                 << summed("by_delivery_replaceamt", "送货|物流代收") << summed("by_pull_inqty", "拉货|入库数量")
                 << summed("by_pull_outqty", "拉货|出库数量") << summed("by_pull_shopamt", "拉货|商场费用")
                 << summed("by_pull_amt", "拉货|物流费用") << summed("by_pull_replaceamt", "拉货|物流代收");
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

QString dayOrders(ReportWindow &w)
{
    return kCounted +
           QStringLiteral(" and convert(varchar,a.billdate,23)='%1'").arg(dayOf(w.rows().fieldValue(u"by_curdate"))) +
           w.condition();
}

// A month (yyyymm): from its first day up to the first day of the next month.
QString monthOrders(ReportWindow &w)
{
    const QString month = w.rows().fieldValue(u"by_curmonth").toString();
    const QDate first(month.left(4).toInt(), month.mid(4, 2).toInt(), 1);
    return kCounted +
           QStringLiteral(" and convert(varchar,a.billdate,23)>='%1' and convert(varchar,a.billdate,23)<'%2'")
               .arg(first.toString(QStringLiteral("yyyy-MM-dd")),
                    first.addMonths(1).toString(QStringLiteral("yyyy-MM-dd"))) +
           w.condition();
}

// A group of the grouping the rows were loaded under; a row without a party (by_id 0
// or less) lists the orders without one (its column empty or 0).
QString groupOrders(ReportWindow &w)
{
    static const char *const columns[] = {"customerid", "shopid", "deliveryid"};
    const int grouping = qBound(0, w.loadedStatistic(), 3);
    const qint64 id = w.rows().fieldValue(u"by_id").toLongLong();
    QString group;
    if (grouping == 3)
        group = QStringLiteral(" and exists(select 1 from ex_expressdetail x where a.expressid=x.expressid and "
                               "x.goodsid=%1)")
                    .arg(id);
    else
        group = groupOf(QStringLiteral("a.") + QLatin1String(columns[grouping]), id);
    return kCounted + QLatin1Char(' ') + w.condition() + group;
}

DrillDown drillInto(QString (*condition)(ReportWindow &))
{
    return {.formClass = QStringLiteral("TForm_RE_EX_Detail2"),
            .caption = QStringLiteral("明细"),
            .condition = [condition](ReportWindow &w) { return condition(w); }};
}

const ReportRegistrar deliveryDay(
    {.formClass = "TForm_RE_EX_Day",
     .caption = "配送日报表",
     .family = 7,
     .number = 0,
     .filters = {billDays(true), department(QStringLiteral("CheckBox5"))},
     .columns = figuresAfter({{.field = "by_curdate", .title = "业务日期", .width = 90, .display = Display::Date}}),
     .exportRight = "2502703",
     .drill = drillInto(dayOrders)});

const ReportRegistrar deliveryMonth({.formClass = "TForm_RE_EX_Month",
                                     .caption = "配送月报表",
                                     .family = 7,
                                     .number = 1,
                                     .filters = {fixedBillMonths(), department(QStringLiteral("CheckBox5"))},
                                     .columns = figuresAfter({{.field = "by_curmonth", .title = "业务月度"}}),
                                     .exportRight = "2502803",
                                     .drill = drillInto(monthOrders)});

// 汇总表: the range goes into the condition; the grouping chooses the report (2 + index),
// and 按产品 shows the goods and hides the amounts, which belong to whole orders.
const ReportRegistrar
    deliveryTotal({.formClass = "TForm_RE_EX_Total1",
                   .caption = "配送汇总表",
                   .family = 7,
                   .number = 2,
                   .filters = {billDays(false), department(QStringLiteral("CheckBox5"))},
                   .radios = {{.name = QStringLiteral("RadioGroup1"),
                               .caption = QStringLiteral("统计类型"),
                               .items = {QStringLiteral("按客户"), QStringLiteral("按商场"), QStringLiteral("按物流"),
                                         QStringLiteral("按产品")}}},
                   .statistic = {.radio = QStringLiteral("RadioGroup1"),
                                 .titles = {QStringLiteral("名称"), QStringLiteral("名称"), QStringLiteral("名称"),
                                            QStringLiteral("编号")},
                                 .goodsColumns = {1, 2, 3},
                                 .goodsIndex = 3,
                                 .amountColumns = {6, 7, 8, 11, 12, 13}},
                   .columns = figuresAfter({{.field = "by_name", .title = "名称", .width = 140},
                                            {.field = "by_goodsname", .title = "名称", .width = 120},
                                            {.field = "by_goodsmodal", .title = "规格型号", .width = 100},
                                            {.field = "by_goodsunit", .title = "单位", .width = 50}}),
                   .exportRight = "2502903",
                   .drill = drillInto(groupOrders)});

Column plain(const char *field, const char *title, int width = 90)
{
    return {.field = QString::fromLatin1(field), .title = QString::fromUtf8(title), .width = width};
}
Column money(const char *field, const char *title)
{
    return {.field = QString::fromLatin1(field),
            .title = QString::fromUtf8(title),
            .width = 80,
            .display = Display::Number};
}
Column time(const char *field, const char *title)
{
    return {.field = QString::fromLatin1(field),
            .title = QString::fromUtf8(title),
            .width = 130,
            .display = Display::DateTime};
}

// The columns of an order row of query 61.
QVector<Column> orderColumns()
{
    return {plain("by_billtype", "单据类型", 60),
            plain("by_billstate", "单据状态", 60),
            plain("by_workhours", "已处理时间", 80),
            plain("by_serviceplan", "服务进度", 80),
            plain("serviceplanremark", "进度备注", 120),
            plain("billcode", "服务单号", 110),
            plain("by_customer", "客户名称", 120),
            plain("linkman", "联系人", 70),
            plain("phone", "联系电话", 100),
            plain("adr", "地址", 150),
            plain("by_shop", "购买商场"),
            plain("shopno", "商场单号"),
            {.field = "buydate", .title = "购买日期", .width = 80, .display = Display::Date},
            plain("invoiceno", "发票号码"),
            money("shopamount", "商场结算"),
            plain("by_op", "制单人", 70),
            time("billdate", "登记时间"),
            plain("myno", "自编号"),
            plain("by_priority", "优先级", 60),
            time("deliverytime", "配送时间"),
            time("ordertime", "预约时间"),
            plain("by_department", "业务部门"),
            plain("by_salesman", "业务员", 70),
            plain("by_delivery", "物流公司"),
            plain("carno", "车牌号码"),
            money("replaceamount", "物流代收"),
            money("deliveryamount", "物流结算"),
            plain("by_signman", "签收人", 70),
            time("signtime", "签收时间"),
            time("checktime", "送达时间"),
            plain("by_emp", "审核人", 70),
            time("empdate", "审核时间"),
            plain("by_cancel", "取消原因"),
            plain("remark", "备注", 150)};
}

const SourceBill kViewer = {.otherwise = QStringLiteral("TForm_EX_Detail"),
                            .idField = QStringLiteral("expressid"),
                            .caption = QStringLiteral("配送明细")};

// 明细: the orders of a report's row, of a distribution chart's row or of a reminder of
// the navigation page, by the condition its opener sets; 导出 needs no right.
const ReportRegistrar deliveryDrillDown({.formClass = "TForm_RE_EX_Detail2",
                                         .caption = "明细",
                                         .columns = orderColumns(),
                                         .source = kViewer,
                                         .modal = true,
                                         .reachedFrom = "TForm_RE_EX_Day",
                                         .query = 61,
                                         .redText = cancelled,
                                         .footer = false});

ReportFilter text(const char *check, const char *caption, const char *edit, const char *fragment,
                  const char *group = "")
{
    return {.check = QString::fromLatin1(check),
            .caption = QString::fromUtf8(caption),
            .kind = FilterKind::Text,
            .fragment = QString::fromUtf8(fragment),
            .control = QString::fromLatin1(edit),
            .needsText = true,
            .group = QString::fromLatin1(group)};
}

// A name or its initials on a joined alias.
ReportFilter nameOf(const char *check, const char *caption, const char *edit, char alias)
{
    ReportFilter f = text(check, caption, edit, "");
    f.fragment =
        QStringLiteral(" and (%1.name like '%{text}%' or %1.namecode like '%{text}%')").arg(QLatin1Char(alias));
    return f;
}

ReportFilter combo(const char *check, const char *caption, const char *box, const char *fragment, ComboQuery list,
                   QVector<ComboItem> items = {}, const char *group = "")
{
    return {.check = QString::fromLatin1(check),
            .caption = QString::fromUtf8(caption),
            .kind = FilterKind::Combo,
            .fragment = QString::fromLatin1(fragment),
            .control = QString::fromLatin1(box),
            .list = std::move(list),
            .items = std::move(items),
            .group = QString::fromLatin1(group)};
}

// 单据类别: 送货 or 拉货; ticked, it needs one of them.
ReportFilter billType()
{
    ReportFilter f =
        combo("CheckBox6", "单据类别", "BoxBillType", " and (a.billtype={id})", {}, {{"送货", 0}, {"拉货", 1}});
    f.emptyMessage = kNoBillType;
    return f;
}

// 配送明细表: the finished and cancelled orders (state above 1). The goods-line filters
// are alternatives: an order is listed when one of its goods lines lies in the chosen
// store or matches one of the ticked goods texts. Both date filters compare the date
// part of the bill date, on opening and after 查询 alike, so that an order registered
// during the last day is listed. 更多条件... searches the finished orders only (the
// search's state box locked on 结束).
const ReportRegistrar deliveryList(
    {.formClass = "TForm_RE_EX_Detail1",
     .caption = "配送明细表",
     .baseCondition = " a.billstate>1",
     .filters = {{.check = QStringLiteral("CheckBox1"),
                  .caption = QStringLiteral("制单日期："),
                  .kind = FilterKind::DateRange,
                  .fragment = QStringLiteral(" and (convert(varchar,a.billdate,23)>='{from}' and "
                                             "convert(varchar,a.billdate,23)<='{to}')"),
                  .control = QStringLiteral("DateTimePicker1"),
                  .control2 = QStringLiteral("DateTimePicker2"),
                  .ticked = true},
                 billType(),
                 nameOf("CheckBox7", "客户名称", "Edit1", 'c'),
                 text("CheckBox18", "联系人", "Edit4", " and (a.linkman like '%{text}%')"),
                 text("CheckBox19", "联系电话", "Edit5", " and (a.phone like '%{text}%')"),
                 nameOf("CheckBox15", "购买商场", "Edit9", 'd'),
                 nameOf("CheckBox17", "物流公司", "Edit10", 'e'),
                 combo("CheckBox5", "仓库名称", "BoxStore", " x.storeid={id}",
                       {.query = 24, .condition = QStringLiteral(" a.useflag=0"), .idField = QStringLiteral("storeid")},
                       {}, "goods"),
                 text("CheckBox12", "产品编号", "Edit7", " y.tablecode like '%{text}%'", "goods"),
                 text("CheckBox13", "产品名称", "Edit8", " (y.name like '%{text}%' or y.namecode like '%{text}%')",
                      "goods"),
                 text("CheckBox9", "规格型号", "Edit3", " y.goodsmodal like '%{text}%'", "goods"),
                 combo("CheckBox11", "业务部门", "BoxDepartment", " and (a.departmentid={id})",
                       {.query = 25, .idField = QStringLiteral("departmentid")}),
                 combo("CheckBox22", "签收员", "BoxSign", " and (a.signmanid={id})",
                       {.query = 35,
                        .condition = QStringLiteral(" a.useflag=0 and a.sign=1"),
                        .idField = QStringLiteral("staffid")})},
     .columns = orderColumns(),
     .exportRight = "2503003",
     .source = kViewer,
     .query = 61,
     .redText = cancelled,
     .footer = false,
     .advancedSearch = "TForm_EX_GroupCondition",
     .advancedArgs = {{QStringLiteral("FixedBillState"), 2}},
     .groups = {{QStringLiteral("goods"),
                 QStringLiteral(" and exists(select 1 from ex_expressdetail x left join aa_goods y on "
                                "x.goodsid=y.goodsid where a.expressid=x.expressid and ({alternatives}))")}}});

} // namespace

} // namespace vendrel::client::reports
