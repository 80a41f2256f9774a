// SPDX-License-Identifier: GPL-3.0-or-later
// 采购返利汇总表, 采购返利明细表 (menu 统计报表 → 采购业务报表), 销售返利汇总表 and 销售返利明细表
// (→ 销售业务报表) and their drill-downs 采购明细 (TForm_RE_PP_Purchase_Detail3) and 销售明细
// (TForm_RE_SS_Sale_Detail3): the goods lines of audited purchase and sale bills with their
// rebates (RE_AllReport family 0: 12 by goods, 13 by maker, 14 line by line; family 1:
// 18, 19 by customer, 20; server/queries/trade_reports_rebates.cpp). The summaries drill
// down by goods (b.goodsid) or by partner (a.providerid, a.customerid) into the lines of
// their side, where a return is red and counts negative (the lines of a row add up to its
// 合计); a line opens its bill view-only, a sale bill in the editor of its kind (retail or
// wholesale).
//
// 业务员 filters the bill's salesman (a.salesmanid) on the purchase side, where a line
// names none of its own, and the line's (b.salesmanid) on the sales side, which the
// server takes for the bill's when the line has none (0).
#include "client/common/rowset.h"
#include "client/reports/reportframe.h"

namespace vendrel::client::reports {

namespace {

using frames::Column;

struct Side {
    int family;
    const char *partnerCaption; // 厂商名称：, 客户名称：
    const char *partnerTitle;   // of column 0 by partner
    const char *partnerKey;     // the drill-down's fragment by partner
    const char *salesmanSummary, *salesmanDetail;
    const char *inGroup, *outGroup; // field prefixes of the summary's two groups
    const char *inTitle;            // 入库, 出库
    const char *lineFigures, *rebateField;
    const char *returnName; // the bill type of a return line
    const char *billEditor; // the wholesale sale bill's on the sales side
    const char *drillDown, *drillCaption;
    int summaryNumber, linesNumber;
};

const Side kPurchase{0,
                     "厂商名称：",
                     "厂商|名称",
                     " and a.providerid=",
                     " and a.salesmanid=",
                     " and a.salesmanid=",
                     "by_purchasein_",
                     "by_purchaseout_",
                     "入库",
                     "by_purchaseoutin_",
                     "by_purchaseeoutin_rebates",
                     "采购退货",
                     "TForm_PP_Purchase_Edit1",
                     "TForm_RE_PP_Purchase_Detail3",
                     "采购明细",
                     12,
                     14};
const Side kSales{1,
                  "客户名称：",
                  "客户|名称",
                  " and a.customerid=",
                  " and b.salesmanid=",
                  " and b.salesmanid=",
                  "by_saleout_",
                  "by_salein_",
                  "出库",
                  "by_saleoutin_",
                  "by_saleoutin_rebates",
                  "销售退货",
                  "TForm_SS_Sale2_Edit1",
                  "TForm_RE_SS_Sale_Detail3",
                  "销售明细",
                  18,
                  20};

QString u8(const char *s) { return QString::fromUtf8(s); }

// The filters, in the order their fragments join the condition.
QVector<ReportFilter> filters(const Side &s, bool detail)
{
    return {billDate(),
            auditDate(),
            partnerName(QStringLiteral("CheckBox3"), u8(s.partnerCaption)),
            goodsCode(QStringLiteral("CheckBox4")),
            department(QStringLiteral("CheckBox5")),
            salesman(QStringLiteral("CheckBox6"), u8(detail ? s.salesmanDetail : s.salesmanSummary))};
}

QVector<Column> summaryColumns(const Side &s)
{
    QVector<Column> out = {{.field = "by_name", .title = "产品|编号", .width = 100},
                           {.field = "by_goodsname", .title = "产品|名称", .width = 120},
                           {.field = "by_goodsmodal", .title = "产品|规格型号", .width = 100},
                           {.field = "by_goodsunit", .title = "产品|单位", .width = 40}};
    const QPair<QString, QString> groups[] = {
        {u8(s.inGroup), u8(s.inTitle)}, {u8(s.outGroup), u8("退货")}, {u8("by_total_"), u8("合计")}};
    const QPair<const char *, const char *> figures[] = {
        {"qty", "数量"}, {"amt", "金额"}, {"total", "价税合计"}, {"rebates", "返利"}};
    for (const auto &[prefix, title] : groups)
        for (const auto &[field, caption] : figures) {
            Column c = summed("", "", QString::fromLatin1(field) == QLatin1String("qty") ? 60 : 80);
            c.field = prefix + QString::fromLatin1(field);
            c.title = title + QLatin1Char('|') + u8(caption);
            out << c;
        }
    return out;
}

QVector<Column> lineColumns(const Side &s)
{
    QVector<Column> out = {{.field = "by_billtype", .title = "单据类别", .width = 70},
                           {.field = "by_billdate", .title = "制单日期", .width = 75},
                           {.field = "by_billcode", .title = "单据编号", .width = 125}};
    if (s.family == 0)
        out << Column{.field = "by_provider", .title = "厂商名称", .width = 100};
    else
        out << Column{.field = "by_customer", .title = "客户名称", .width = 100}
            << Column{.field = "by_linkman", .title = "联系人", .width = 70};
    out << Column{.field = "by_department", .title = "业务部门", .width = 80}
        << Column{.field = "by_salesman", .title = "业务员", .width = 80}
        << Column{.field = "by_op", .title = "制单人", .width = 80}
        << Column{.field = "by_emp", .title = "审核人", .width = 80}
        << Column{.field = "by_empdate", .title = "审核时间", .width = 125, .display = frames::Display::DateTime}
        << Column{.field = "by_invoiceno", .title = "发票号码", .width = 80}
        << Column{.field = "by_store", .title = "仓库", .width = 100}
        << Column{.field = "by_goodsno", .title = "编号", .width = 100}
        << Column{.field = "by_goodsname", .title = "名称", .width = 120}
        << Column{.field = "by_goodsmodal", .title = "规格型号", .width = 100}
        << Column{.field = "by_goodsunit", .title = "单位", .width = 40};
    for (const auto &[field, caption] :
         {QPair<const char *, const char *>{"qty", "开单数量"}, {"amt", "金额"}, {"total", "价税合计"}}) {
        Column c = summed("", caption, 70);
        c.field = u8(s.lineFigures) + QString::fromLatin1(field);
        out << c;
    }
    Column rebate = summed("", "返利", 70);
    rebate.field = u8(s.rebateField);
    out << rebate;
    return out;
}

ReportDecl summary(const Side &s, const char *formClass, const char *caption, const char *exportRight)
{
    return {.formClass = QString::fromLatin1(formClass),
            .caption = u8(caption),
            .family = s.family,
            .number = s.summaryNumber,
            .filters = filters(s, false),
            .radios = {{.name = QStringLiteral("RadioGroup2"),
                        .caption = QStringLiteral("统计类型"),
                        .items = {QStringLiteral("产品"), u8(s.partnerTitle).section(QLatin1Char('|'), 0, 0)}}},
            .statistic = {.radio = QStringLiteral("RadioGroup2"),
                          .titles = {QStringLiteral("产品|编号"), u8(s.partnerTitle)},
                          .goodsColumns = {1, 2, 3}},
            .columns = summaryColumns(s),
            .exportRight = QString::fromLatin1(exportRight),
            .drill = {.formClass = QString::fromLatin1(s.drillDown),
                      .caption = u8(s.drillCaption),
                      .fragments = {QStringLiteral(" and b.goodsid="), QString::fromLatin1(s.partnerKey)}}};
}

// 单据: the purchase bill, or the sale bill in the editor of its kind (by_typeflag 零售 or 批发).
SourceBill sourceOf(const Side &s)
{
    SourceBill out{.otherwise = QString::fromLatin1(s.billEditor)};
    if (s.family == 1) {
        out.typeField = QStringLiteral("by_typeflag");
        out.forms = {{QStringLiteral("零售"), QStringLiteral("TForm_SS_Sale1_Edit1")}};
    }
    return out;
}

ReportDecl detail(const Side &s, const char *formClass, const char *caption, const char *exportRight)
{
    return {.formClass = QString::fromLatin1(formClass),
            .caption = u8(caption),
            .family = s.family,
            .number = s.linesNumber,
            .filters = filters(s, true),
            .columns = lineColumns(s),
            .exportRight = QString::fromLatin1(exportRight),
            .source = sourceOf(s)};
}

bool purchaseReturn(const RowSet &rows, int row) { return rows.value(row, u"by_billtype").toString() == u"采购退货"; }
bool saleReturn(const RowSet &rows, int row) { return rows.value(row, u"by_billtype").toString() == u"销售退货"; }

ReportDecl drillDown(const Side &s, const char *reachedFrom, frames::RowTest red)
{
    return {.formClass = QString::fromLatin1(s.drillDown),
            .caption = u8(s.drillCaption),
            .family = s.family,
            .number = s.linesNumber,
            .columns = lineColumns(s),
            .source = sourceOf(s),
            .modal = true,
            .reachedFrom = QString::fromLatin1(reachedFrom),
            .redText = red};
}

const ReportRegistrar purchaseTotal(summary(kPurchase, "TForm_RE_PP_Rebates_Total1", "采购返利汇总表", "2501103"));
const ReportRegistrar purchaseDetail(detail(kPurchase, "TForm_RE_PP_Rebates_Detail1", "采购返利明细表", "2501203"));
const ReportRegistrar purchaseLines(drillDown(kPurchase, "TForm_RE_PP_Rebates_Total1", purchaseReturn));
const ReportRegistrar saleTotal(summary(kSales, "TForm_RE_SS_Rebates_Total1", "销售返利汇总表", "2502303"));
const ReportRegistrar saleDetail(detail(kSales, "TForm_RE_SS_Rebates_Detail1", "销售返利明细表", "2502403"));
const ReportRegistrar saleLines(drillDown(kSales, "TForm_RE_SS_Rebates_Total1", saleReturn));

} // namespace

} // namespace vendrel::client::reports
