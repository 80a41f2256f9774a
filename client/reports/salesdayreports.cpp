// SPDX-License-Identifier: GPL-3.0-or-later
// 销售日报表, 销售月报表 and 销售排行榜 (menu 统计报表 → 销售业务报表) and their drill-down
// 销售明细 (TForm_RE_SS_Sale_Detail2): the goods lines of audited sale bills summed per day
// (RE_AllReport family 1, report 0, the days as ReportFrom and ReportTo), per month (1,
// the month texts) and per ranked item (4 + 排行类型: product, brand, class, subclass,
// customer, department, salesman; the condition in [4] and [5]); server/queries/
// trade_reports_sales_days.cpp; and 销售单品分析, one product's year month by month (23). 明细 opens the lines (17) of
// the row: its day, its month or its ranked item (by the kind the rows were loaded under; "is null" for the lines
// without one) within the condition the rows were loaded with, written in the lines' own column names. A line opens its
// sale bill view-only, in the retail editor for 零售 and the wholesale editor for 批发; returns are red.
#include "client/reports/reportframe.h"

#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"

#include <QComboBox>
#include <QSpinBox>

namespace vendrel::client::reports {

namespace {

using frames::Column;

const QString kDrillDown = QStringLiteral("TForm_RE_SS_Sale_Detail2");
const QString kLinesCaption = QStringLiteral("销售明细");

// The twenty measures: 出库, 退货, 安装, 维修 and 合计, each 数量, 金额, 价税合计, 毛利.
QVector<Column> measures()
{
    static const char *const groups[][2] = {
        {"saleout", "出库"}, {"salein", "退货"}, {"install", "安装"}, {"repair", "维修"}, {"total", "合计"}};
    static const char *const kinds[][2] = {{"qty", "数量"}, {"amt", "金额"}, {"total", "价税合计"}, {"profit", "毛利"}};
    QVector<Column> out;
    for (const auto &g : groups)
        for (const auto &k : kinds)
            out << summed(QStringLiteral("by_%1_%2")
                              .arg(QString::fromLatin1(g[0]), QString::fromLatin1(k[0]))
                              .toLatin1()
                              .constData(),
                          (QString::fromUtf8(g[1]) + QLatin1Char('|') + QString::fromUtf8(k[1])).toUtf8().constData());
    return out;
}

QVector<Column> withMeasures(QVector<Column> first) { return first << measures(); }

// 业务部门, unticked, over the lines' department.
ReportFilter lineDepartment() { return department(QStringLiteral("CheckBox5")); }

QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// The lines of a day row: its day, within the department the rows were loaded with.
QString dayLines(ReportWindow &w)
{
    const QString day = w.rows().fieldValue(u"by_curdate").toString().left(10);
    return QStringLiteral(" and a.by_billdate='") + day + QLatin1Char('\'') + w.condition();
}

// The lines of a month row ("202609"): from its first day to the next month's first.
QString monthLines(ReportWindow &w)
{
    const QString month = w.rows().fieldValue(u"by_curmonth").toString();
    const int year = month.left(4).toInt(), m = month.mid(4, 2).toInt();
    const QString from = QString::number(year) + QLatin1Char('-') + twoDigits(m) + QStringLiteral("-01");
    const QString to = m >= 12 ? QString::number(year + 1) + QStringLiteral("-01-01")
                               : QString::number(year) + QLatin1Char('-') + twoDigits(m + 1) + QStringLiteral("-01");
    return QStringLiteral(" and a.by_billdate>='") + from + QStringLiteral("' and a.by_billdate<'") + to +
           QLatin1Char('\'') + w.condition();
}

// The ranking kinds: the first column's title and the lines' key column.
struct RankingKind {
    const char *item, *title, *key;
};
const RankingKind kKinds[] = {
    {"产品", "产品|编号", "a.goodsid"},        {"品牌", "产品|品牌", "a.brandid"},
    {"大类", "产品|大类", "a.by_goodstypeid"}, {"小类", "产品|小类", "a.goodstypeid"},
    {"客户", "客户|名称", "a.customerid"},     {"部门", "部门|名称", "a.departmentid"},
    {"业务员", "业务员|姓名", "a.salesmanid"},
};

// The lines of a ranked row: the condition the rows were loaded with, in the lines'
// column names, and the row's key by the kind they were loaded under.
QString rankedLines(ReportWindow &w)
{
    QString condition = w.condition();
    condition.replace(QStringLiteral(" and a.billdate"), QStringLiteral(" and a.by_billdate"));
    condition.replace(QStringLiteral("convert(varchar,a.empdate,23)"), QStringLiteral("a.by_empdate"));
    const int kind = qBound(0, w.loadedStatistic(), int(std::size(kKinds)) - 1);
    const QString key = QString::fromLatin1(kKinds[kind].key);
    const qint64 id = w.rows().fieldValue(u"by_id").toLongLong();
    if (kind == 0 || id > 0)
        return condition + QStringLiteral(" and ") + key + QLatin1Char('=') + QString::number(id);
    return condition + QStringLiteral(" and ") + key + QStringLiteral(" is null");
}

DrillDown linesOf(std::function<QString(ReportWindow &)> condition)
{
    return {.formClass = kDrillDown, .caption = kLinesCaption, .condition = std::move(condition)};
}

QStringList rankingItems()
{
    QStringList out;
    for (const RankingKind &k : kKinds)
        out << QString::fromUtf8(k.item);
    return out;
}

QStringList rankingTitles()
{
    QStringList out;
    for (const RankingKind &k : kKinds)
        out << QString::fromUtf8(k.title);
    return out;
}

const ReportRegistrar day({.formClass = QStringLiteral("TForm_RE_SS_Day"),
                           .caption = QStringLiteral("销售日报表"),
                           .family = 1,
                           .number = 0,
                           .filters = {fixedBillDays(), lineDepartment()},
                           .columns = withMeasures({{.field = "by_curdate", .title = "业务日期", .width = 90}}),
                           .exportRight = QStringLiteral("2501303"),
                           .drill = linesOf(dayLines)});

const ReportRegistrar month({.formClass = QStringLiteral("TForm_RE_SS_Month"),
                             .caption = QStringLiteral("销售月报表"),
                             .family = 1,
                             .number = 1,
                             .filters = {fixedBillMonths(), lineDepartment()},
                             .columns = withMeasures({{.field = "by_curmonth", .title = "业务月度", .width = 80}}),
                             .exportRight = QStringLiteral("2501403"),
                             .drill = linesOf(monthLines)});

const ReportRegistrar ranking(
    {.formClass = QStringLiteral("TForm_RE_SS_Charts1"),
     .caption = QStringLiteral("销售排行榜"),
     .family = 1,
     .number = 4,
     .filters = {billDate(), auditDate(), lineDepartment()},
     .radios = {{.name = QStringLiteral("RadioGroup1"),
                 .caption = QStringLiteral("排行类型"),
                 .items = rankingItems()}},
     .statistic = {.radio = QStringLiteral("RadioGroup1"), .titles = rankingTitles(), .goodsColumns = {1, 2, 3}},
     .columns = withMeasures({{.field = "by_name", .title = "产品|编号", .width = 100},
                              {.field = "by_goodsname", .title = "产品|名称", .width = 140},
                              {.field = "by_goodsmodal", .title = "产品|规格型号", .width = 100},
                              {.field = "by_goodsunit", .title = "产品|单位", .width = 50}}),
     .exportRight = QStringLiteral("2501503"),
     .drill = linesOf(rankedLines),
     .conditionTwice = true});

// 销售单品分析: one product's year (report 23: [2] the year, [3] the goods, [4] its class,
// [5] the department or 0), the product chosen in TForm_AA_GoodsItem_Select3.
QStringList oneProductRequest(ReportWindow &w)
{
    const auto *year = w.findChild<QSpinBox *>(QStringLiteral("CSpinEdit1"));
    const auto *dept = w.findChild<QComboBox *>(QStringLiteral("BoxDepartment"));
    const qint64 department = dept && dept->currentIndex() > 0 ? ComboItemId(dept) : 0;
    return {QString::number(year ? year->value() : 0), QString::number(w.property("GoodsId").toLongLong()),
            QString::number(w.property("GoodsTypeId").toLongLong()), QString::number(department)};
}

QVector<Column> oneProductColumns()
{
    static const char *const months[] = {"一月", "二月", "三月", "四月", "五月",   "六月",
                                         "七月", "八月", "九月", "十月", "十一月", "十二月"};
    QVector<Column> out = {{.field = "by_flag", .title = "分析类别", .width = 100},
                           {.field = "by_total", .title = "全年情况", .width = 90, .display = frames::Display::Number}};
    for (int m = 0; m < 12; ++m)
        out << Column{.field = QStringLiteral("by_month%1").arg(m + 1),
                      .title = QString::fromUtf8(months[m]),
                      .width = 70,
                      .display = frames::Display::Number};
    return out;
}

const ReportRegistrar
    oneProduct({.formClass = QStringLiteral("TForm_RE_SS_SaleOne"),
                .caption = QStringLiteral("销售单品分析"),
                .family = 1,
                .number = 23,
                .filters = {{.caption = QStringLiteral("分析年度："),
                             .kind = FilterKind::Year,
                             .control = QStringLiteral("CSpinEdit1")},
                            department(QString())},
                .columns = oneProductColumns(),
                .exportRight = QStringLiteral("2501603"),
                .footer = false,
                .recordChoice = {.button = QStringLiteral("SpeedButton3"),
                                 .caption = QStringLiteral("选择产品"),
                                 .picker = QStringLiteral("TForm_AA_GoodsItem_Select3"),
                                 .pickerArgs = {{QStringLiteral("brandId"), 0}},
                                 .take = {{QStringLiteral("goodsid"), QStringLiteral("GoodsId")},
                                          {QStringLiteral("goodstypeid"), QStringLiteral("GoodsTypeId")}},
                                 .request = oneProductRequest}});

bool isReturn(const RowSet &rows, int row)
{
    const QString type = rows.value(row, u"by_typeflag").toString();
    return type == QStringLiteral("零售退货") || type == QStringLiteral("批发退货");
}

const QVector<Column> kLineColumns = {
    {.field = "by_typeflag", .title = "单据属性", .width = 70},
    {.field = "by_saletype", .title = "销售类型", .width = 70},
    {.field = "by_billdate", .title = "制单日期", .width = 80},
    {.field = "by_billcode", .title = "单据编号", .width = 110},
    {.field = "by_customer", .title = "客户名称", .width = 120},
    {.field = "by_linkman", .title = "联系人", .width = 70},
    {.field = "by_department", .title = "业务部门", .width = 80},
    {.field = "by_salesman", .title = "业务员", .width = 70},
    {.field = "by_op", .title = "制单人", .width = 70},
    {.field = "by_emp", .title = "审核人", .width = 70},
    {.field = "by_empdate", .title = "审核时间", .width = 130, .display = frames::Display::DateTime},
    {.field = "by_invoiceno", .title = "发票号码", .width = 90},
    {.field = "by_store", .title = "仓库", .width = 80},
    {.field = "by_goodsno", .title = "编号", .width = 90},
    {.field = "by_goodsname", .title = "名称", .width = 120},
    {.field = "by_goodsmodal", .title = "规格型号", .width = 100},
    {.field = "by_goodsunit", .title = "单位", .width = 50},
    summed("by_saleoutin_qty", "开单数量"),
    summed("by_saleoutin_amt", "金额", 90),
    summed("by_saleoutin_total", "价税合计", 90),
    summed("by_saleoutin_profit", "毛利", 90),
};

const QString kRetail = QStringLiteral("TForm_SS_Sale1_Edit1");
const QString kWholesale = QStringLiteral("TForm_SS_Sale2_Edit1");

// 销售明细: the lines of report 17 by the condition its opener sets.
const ReportRegistrar lines({.formClass = kDrillDown,
                             .caption = kLinesCaption,
                             .family = 1,
                             .number = 17,
                             .columns = kLineColumns,
                             .source = {.typeField = QStringLiteral("by_typeflag"),
                                        .forms = {{QStringLiteral("零售出库"), kRetail},
                                                  {QStringLiteral("零售退货"), kRetail},
                                                  {QStringLiteral("批发出库"), kWholesale},
                                                  {QStringLiteral("批发退货"), kWholesale}}},
                             .modal = true,
                             .reachedFrom = QStringLiteral("TForm_RE_SS_Day"),
                             .redText = isReturn});

} // namespace

} // namespace vendrel::client::reports
