// SPDX-License-Identifier: GPL-3.0-or-later
// 采购入库汇总表, 采购入库明细表, 采购退货汇总表, 采购退货明细表 (menu 统计报表 → 采购业务报表)
// and their drill-down 采购明细: the goods lines of audited purchase bills (RE_AllReport
// family 0: 4 and 6 by goods, 5 and 7 by maker, 8 and 9 line by line; server/queries/
// trade_reports_purchase.cpp). The summaries drill down by goods (b.goodsid) or by maker
// (a.providerid) into 采购明细, which runs the detail report of its side; a line opens
// its purchase bill view-only in TForm_PP_Purchase_Edit1.
//
// 业务员 filters the bill's salesman (a.salesmanid): a purchase line names none of its own.
#include "client/reports/reportframe.h"

namespace vendrel::client::reports {

namespace {

using frames::Column;

// Five reports are registered here while the program's static objects are built. The summary and
// detail factories each turn a form class, a report number and a receipt or return side into a
// declaration, and ReportRegistrar takes the result. Both take their base condition and filters
// from the same helpers, and the line-by-line forms share one column builder. A summary row leads
// to the modal list at the end, which picks its report by the side number the summary hands over.
// The constants must stay above the registrars, which read them during this initialization.
const QString kDrillDown = QStringLiteral("TForm_RE_PP_Purchase_Detail1");

// The filters, in the order their fragments join the condition.
QVector<ReportFilter> filters(bool detail)
{
    // The pull flag is tested on the goods line (b), not on the bill (a), so a bill with mixed
    // lines contributes only the lines that match.
    QVector<ReportFilter> out = {
        billDate(),
        auditDate(),
        partnerName(QStringLiteral("CheckBox3"), QStringLiteral("厂商名称：")),
        goodsCode(QStringLiteral("CheckBox4")),
        department(QStringLiteral("CheckBox5")),
        salesman(QStringLiteral("CheckBox6"), QStringLiteral(" and a.salesmanid=")),
        flag(QStringLiteral("CheckBox9"), QStringLiteral("需拉货"), QStringLiteral(" and b.pull=")),
    };
    // Only the line-by-line reports offer the warehouse filter; its fragment comes last in the
    // condition.
    if (detail)
        out << store(QStringLiteral("CheckBox12"), QStringLiteral(" and b.storeid="));
    return out;
}

// The order matters: the goodsColumns of summary() point into this list by position. by_name holds
// the key of either grouping, so its title changes with the grouping while its field does not.
const QVector<Column> kSummaryColumns = {
    {.field = "by_name", .title = "编号", .width = 100},
    {.field = "by_goodsname", .title = "名称", .width = 120},
    {.field = "by_goodsmodal", .title = "规格型号", .width = 100},
    {.field = "by_goodsunit", .title = "单位", .width = 40},
    summed("by_purchaseoutin_qty", "数量", 60),
    summed("by_purchaseoutin_amt", "金额", 70),
    summed("by_purchaseoutin_total", "价税合计", 80),
};

// Both sides read the moved quantity from the same field, by_purchaseoutin_ouinqty; movedTitle
// gives only its heading.
QVector<Column> lineColumns(const char *movedTitle)
{
    return {{.field = "by_billdate", .title = "制单日期", .width = 75},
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
            summed("by_purchaseoutin_amt", "金额", 70),
            summed("by_purchaseoutin_total", "价税合计", 80),
            summed("by_purchaseoutin_ouinqty", movedTitle, 70),
            summed("by_purchaseoutin_referqty", "被引用数量", 70),
            {.field = "by_referbillcode", .title = "引用单号", .width = 125}};
}

// No idField is set, so the default of SourceBill decides which field identifies the bill.
const SourceBill kPurchaseBill = {.otherwise = QStringLiteral("TForm_PP_Purchase_Edit1")};

// Splits receipts (billtype 0) from returns (billtype 1). The text starts with " and", as the
// filter fragments do, so it can only follow another predicate.
QString baseOf(bool receipts)
{
    return receipts ? QStringLiteral(" and a.billtype=0") : QStringLiteral(" and a.billtype=1");
}

// The number is the report for the first radio item, and grouping by maker runs the next one: with
// 6, 产品 runs 6 and 厂商 runs 7. The radio items, titles and drill fragments are parallel lists, so
// index 1 means 厂商, the title 厂商 and a.providerid together; reorder them only as a set.
// goodsColumns 1, 2 and 3 are 名称, 规格型号 and 单位, which describe goods and not a maker. reportNo is
// an index into the drill-down's numbersByReportNo: receipts pass 0 and get 8, returns pass 1 and
// get 9.
ReportDecl summary(const char *formClass, const char *caption, int number, bool receipts, const char *exportRight)
{
    return {.formClass = QString::fromLatin1(formClass),
            .caption = QString::fromUtf8(caption),
            .family = 0,
            .number = number,
            .baseCondition = baseOf(receipts),
            .filters = filters(false),
            .radios = {{.name = QStringLiteral("RadioGroup2"),
                        .caption = QStringLiteral("统计类型"),
                        .items = {QStringLiteral("产品"), QStringLiteral("厂商")}}},
            .statistic = {.radio = QStringLiteral("RadioGroup2"),
                          .titles = {QStringLiteral("编号"), QStringLiteral("厂商")},
                          .goodsColumns = {1, 2, 3}},
            .columns = kSummaryColumns,
            .exportRight = QString::fromLatin1(exportRight),
            .drill = {.formClass = kDrillDown,
                      .caption = QStringLiteral("采购明细"),
                      .reportNo = receipts ? 0 : 1,
                      .fragments = {QStringLiteral(" and b.goodsid="), QStringLiteral(" and a.providerid=")}}};
}

// Has no grouping and no drill-down: the number is the report itself, and a row leads straight to
// its bill. Captions go through fromUtf8 because they are Chinese; fromLatin1 would garble them.
ReportDecl detail(const char *formClass, const char *caption, int number, bool receipts, const char *exportRight)
{
    return {.formClass = QString::fromLatin1(formClass),
            .caption = QString::fromUtf8(caption),
            .family = 0,
            .number = number,
            .baseCondition = baseOf(receipts),
            .filters = filters(true),
            .columns = lineColumns(receipts ? "已入库数量" : "已出库数量"),
            .exportRight = QString::fromLatin1(exportRight),
            .source = kPurchaseBill};
}

// Number and side must agree, since the side sets the billtype condition and the drill-down's
// report. This summary also uses 5, and the returns' summary also uses 7, so neither number is
// free for another report.
const ReportRegistrar receiptTotal(summary("TForm_RE_PP_Purchasein_Total1", "采购入库汇总表", 4, true, "2500703"));
const ReportRegistrar receiptDetail(detail("TForm_RE_PP_Purchasein_Detail1", "采购入库明细表", 8, true, "2500803"));
const ReportRegistrar returnTotal(summary("TForm_RE_PP_Purchaseout_Total1", "采购退货汇总表", 6, false, "2500903"));
const ReportRegistrar returnDetail(detail("TForm_RE_PP_Purchaseout_Detail1", "采购退货明细表", 9, false, "2501003"));

// 采购明细: "ReportNo" 0 runs the receipt lines (8), any other the returns' (9).
const ReportRegistrar purchaseLines({.formClass = kDrillDown,
                                     .caption = QStringLiteral("采购明细"),
                                     .family = 0,
                                     .numbersByReportNo = {8, 9},
                                     .columns = lineColumns("已入库数量"),
                                     .source = kPurchaseBill,
                                     .modal = true,
                                     .reachedFrom = QStringLiteral("TForm_RE_PP_Purchasein_Total1")});

} // namespace

} // namespace vendrel::client::reports
