// SPDX-License-Identifier: GPL-3.0-or-later
// 采购月份分析报表 and 采购价格波动分析 (menu 统计报表 → 采购业务报表) and their drill-down
// 采购明细 (TForm_RE_PP_Purchase_Detail2): per goods, one year's purchases month by month
// (RE_AllReport family 0, report 0, the year as ReportFrom) and the last ten purchase
// prices with the lowest, highest and average one (1); server/queries/
// trade_reports_purchase_analysis.cpp. 明细 opens the purchase lines of the row's goods:
// of the loaded year, receipts and returns (report 10, a return red and counted negative,
// so that the lines add up to the row), or the receipts of the price analysis' condition
// (11); a line opens its purchase bill view-only.
//
// The month drill-down takes the year the rows were loaded for (fixed by 查询 and the
// opening, as 刷新 asks it again), so that it lists what the row counted.
#include "client/common/rowset.h"
#include "client/reports/reportframe.h"

namespace vendrel::client::reports {

namespace {

using frames::Column;

const QString kDrillDown = QStringLiteral("TForm_RE_PP_Purchase_Detail2");
const QString kLinesCaption = QStringLiteral("采购明细");

const QVector<Column> kGoodsColumns = {
    {.field = "by_name", .title = "产品|编号", .width = 100},
    {.field = "by_goodsname", .title = "产品|名称", .width = 120},
    {.field = "by_goodsmodal", .title = "产品|规格型号", .width = 80},
    {.field = "by_goodsunit", .title = "产品|单位", .width = 40},
};

QVector<Column> monthColumns()
{
    static const char *const months[] = {"一月", "二月", "三月", "四月", "五月",   "六月",
                                         "七月", "八月", "九月", "十月", "十一月", "十二月"};
    QVector<Column> out = kGoodsColumns;
    out << summed("by_qtytotal", "本年合计|数量", 60) << summed("by_amttotal", "本年合计|金额", 70)
        << summed("by_goodsamttoal", "本年合计|价税合计", 80);
    for (int m = 0; m < 12; ++m) {
        const QString month = QString::fromUtf8(months[m]);
        const auto column = [&](const char *field, const char *what, int width) {
            return Column{.field = QString::fromLatin1(field) + QString::number(m + 1),
                          .title = month + QLatin1Char('|') + QString::fromUtf8(what),
                          .width = width,
                          .display = frames::Display::Number,
                          .footer = FooterKind::Sum};
        };
        out << column("by_qty", "数量", 60) << column("by_amt", "金额", 70) << column("by_goodsamt", "价税合计", 80);
    }
    return out;
}

QVector<Column> priceColumns()
{
    static const char *const nths[] = {"一", "二", "三", "四", "五", "六", "七", "八", "九", "十"};
    QVector<Column> out = kGoodsColumns;
    const auto price = [](const QString &field, const QString &title) {
        return Column{.field = field, .title = title, .width = 80, .display = frames::Display::Number};
    };
    for (int i = 0; i < 10; ++i)
        out << price(QStringLiteral("by_p%1").arg(i + 1), QStringLiteral("十次进货价|") + QString::fromUtf8(nths[i]));
    out << price(QStringLiteral("by_pmin"), QStringLiteral("最低进价"))
        << price(QStringLiteral("by_pmax"), QStringLiteral("最高进价"))
        << price(QStringLiteral("by_pavg"), QStringLiteral("平均进价"));
    return out;
}

// 厂商名称, 产品编号, 产品名称, 业务部门 and 业务员, after the window's dates.
QVector<ReportFilter> filtersAfter(QVector<ReportFilter> dates, const char *goodsNameCheck)
{
    dates << partnerName(QStringLiteral("CheckBox3"), QStringLiteral("厂商名称："))
          << goodsCode(QStringLiteral("CheckBox4"))
          << goodsName(QString::fromLatin1(goodsNameCheck), QStringLiteral("Edit3"))
          << department(QStringLiteral("CheckBox5"))
          << salesman(QStringLiteral("CheckBox6"), QStringLiteral(" and a.salesmanid="));
    return dates;
}

QString goodsOf(ReportWindow &w) { return QString::number(w.rows().fieldValue(u"by_id").toLongLong()); }

// 明细 of a month row: the goods' lines of the loaded year, [1 January, 1 January next).
QString yearLines(ReportWindow &w)
{
    const int year = w.property("ReportFrom").toInt();
    return QStringLiteral(" and a.billdate>='%1-01-01' and a.billdate<'%2-01-01' and b.goodsid=")
               .arg(year)
               .arg(year + 1) +
           goodsOf(w) + w.condition();
}

// 明细 of a price row: the goods' receipt lines under the analysis' condition.
QString receiptLines(ReportWindow &w)
{
    return QStringLiteral(" and a.billtype=0 and b.goodsid=") + goodsOf(w) + w.condition();
}

const ReportRegistrar monthAnalysis({
    .formClass = "TForm_RE_PP_Month",
    .caption = "采购月份分析报表",
    .family = 0,
    .number = 0,
    .filters = filtersAfter({{.check = QStringLiteral("CheckBox1"),
                              .caption = QStringLiteral("分析年度："),
                              .kind = FilterKind::Year,
                              .control = QStringLiteral("CSpinEdit1"),
                              .sendsRange = true,
                              .fixed = true}},
                            "CheckBox2"),
    .columns = monthColumns(),
    .exportRight = "2500303",
    .drill = {.formClass = kDrillDown, .caption = kLinesCaption, .reportNo = 0, .condition = yearLines},
});

const ReportRegistrar priceAnalysis({
    .formClass = "TForm_RE_PP_Price1",
    .caption = "采购价格波动分析",
    .family = 0,
    .number = 1,
    .filters = filtersAfter({billDate(), auditDate()}, "CheckBox7"),
    .columns = priceColumns(),
    .exportRight = "2500403",
    .drill = {.formClass = kDrillDown, .caption = kLinesCaption, .reportNo = 1, .condition = receiptLines},
});

bool isReturn(const RowSet &rows, int row) { return rows.value(row, u"by_billtype").toString() == "采购退货"; }

// 采购明细: "ReportNo" 0 runs the lines of both sides (10), any other the receipts' (11).
const ReportRegistrar purchaseLines({
    .formClass = kDrillDown,
    .caption = kLinesCaption,
    .family = 0,
    .numbersByReportNo = {10, 11},
    .columns =
        {{.field = "by_billtype", .title = "单据类型", .width = 60},
         {.field = "by_billdate", .title = "制单日期", .width = 75, .display = frames::Display::Date},
         {.field = "by_billcode", .title = "单据编号", .width = 125},
         {.field = "by_provider", .title = "厂商名称", .width = 100},
         {.field = "by_department", .title = "业务部门", .width = 80},
         {.field = "by_salesman", .title = "业务员", .width = 80},
         {.field = "by_op", .title = "制单人", .width = 80},
         {.field = "by_emp", .title = "审核人", .width = 80},
         {.field = "by_empdate", .title = "审核时间", .width = 125, .display = frames::Display::DateTime},
         {.field = "by_invoiceno", .title = "发票号码", .width = 80},
         {.field = "by_store", .title = "仓库", .width = 100},
         {.field = "by_goodsno", .title = "编号", .width = 100},
         {.field = "by_goodsname", .title = "名称", .width = 120},
         {.field = "by_goodsmodal", .title = "规格型号", .width = 100},
         {.field = "by_goodsunit", .title = "单位", .width = 40},
         summed("by_purchaseoutin_qty", "开单数量", 60),
         {.field = "by_purchaseoutin_taxprice", .title = "单价", .width = 65, .display = frames::Display::Number},
         summed("by_purchaseoutin_amt", "金额", 70),
         summed("by_purchaseoutin_total", "价税合计", 80)},
    .source = {.otherwise = QStringLiteral("TForm_PP_Purchase_Edit1")},
    .modal = true,
    .reachedFrom = "TForm_RE_PP_Month, TForm_RE_PP_Price1",
    .redText = isReturn,
});

} // namespace

} // namespace vendrel::client::reports
