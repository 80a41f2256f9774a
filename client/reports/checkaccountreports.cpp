// SPDX-License-Identifier: GPL-3.0-or-later
// 换新/下乡/节能对帐汇总表 and 换新/下乡/节能对帐明细表 (menu 统计报表 → 销售业务报表) and
// the summary's 对帐明细 (TForm_RE_SS_Checkaccount_Detail2): the lines of the audited
// reconciliation bills per partner (RE_AllReport family 1, report 21) and line by line
// (22; server/queries/trade_reports_sales_checkaccount.cpp). The summary's 明细 lists
// the lines of the row's partner within the condition the rows were loaded with; the
// detail report's 明细 and the drill-down's 单据 open the reconciliation bill view-only.
#include "client/reports/reportframe.h"

namespace vendrel::client::reports {

namespace {

using frames::Column;

const QString kSummary = QStringLiteral("TForm_RE_SS_Checkaccount_Total1");
const QString kBill = QStringLiteral("TForm_SS_Checkaccount_Edit1");

// The filters of the two menu windows, in the order their fragments join.
QVector<ReportFilter> filters()
{
    return {
        billDate(),
        auditDate(),
        partnerName(QStringLiteral("CheckBox3"), QStringLiteral("对帐单位：")),
        department(QStringLiteral("CheckBox5")),
        salesman(QStringLiteral("CheckBox6"), QStringLiteral(" and a.salesmanid=")),
        choice(QStringLiteral("CheckBox4"), QStringLiteral("单据类别："), QStringLiteral("BoxBillType"),
               QStringLiteral(" and a.billtype="),
               {{QStringLiteral("家电下乡"), 0}, {QStringLiteral("以旧换新"), 1}, {QStringLiteral("节能补贴"), 2}})};
}

// The lines' columns; the drill-down has no 节能补贴.
QVector<Column> lineColumns(bool energy)
{
    QVector<Column> out = {
        {.field = "by_billtype", .title = "单据类别", .width = 70},
        {.field = "by_billdate", .title = "制单日期", .width = 75, .display = frames::Display::Date},
        {.field = "by_billcode", .title = "单据编号", .width = 110},
        {.field = "by_company", .title = "对帐单位", .width = 120},
        {.field = "by_department", .title = "业务部门", .width = 80},
        {.field = "by_salesman", .title = "业务员", .width = 70},
        {.field = "by_op", .title = "制单人", .width = 70},
        {.field = "by_emp", .title = "审核人", .width = 70},
        {.field = "by_empdate", .title = "审核时间", .width = 130, .display = frames::Display::DateTime},
        {.field = "by_invoiceno", .title = "发票号码", .width = 90},
        summed("by_totalamt", "对帐金额", 90),
        summed("by_subsidyamt", "下乡补贴", 90),
        summed("by_changeamt", "换新金额", 90)};
    if (energy)
        out << summed("by_energyamt", "节能补贴", 90);
    out << Column{.field = "by_referbillcode", .title = "销售单号", .width = 110};
    return out;
}

const ReportRegistrar summary({.formClass = kSummary,
                               .caption = QStringLiteral("换新/下乡/节能对帐汇总表"),
                               .family = 1,
                               .number = 21,
                               .filters = filters(),
                               .columns = {{.field = "by_name", .title = "对帐单位", .width = 160},
                                           summed("by_totalamt", "对帐金额", 90),
                                           summed("by_subsidyamt", "下乡补贴", 90),
                                           summed("by_changeamt", "换新金额", 90),
                                           summed("by_energyamount", "节能补贴", 90)},
                               .exportRight = QStringLiteral("2502503"),
                               .drill = {.formClass = QStringLiteral("TForm_RE_SS_Checkaccount_Detail2"),
                                         .caption = QStringLiteral("对帐明细"),
                                         .fragments = {QStringLiteral(" and a.companyid=")}}});

const ReportRegistrar partnerLines({.formClass = QStringLiteral("TForm_RE_SS_Checkaccount_Detail2"),
                                    .caption = QStringLiteral("对帐明细"),
                                    .family = 1,
                                    .number = 22,
                                    .columns = lineColumns(false),
                                    .source = {.otherwise = kBill},
                                    .modal = true,
                                    .reachedFrom = kSummary});

const ReportRegistrar lines({.formClass = QStringLiteral("TForm_RE_SS_Checkaccount_Detail1"),
                             .caption = QStringLiteral("换新/下乡/节能对帐明细表"),
                             .family = 1,
                             .number = 22,
                             .filters = filters(),
                             .columns = lineColumns(true),
                             .exportRight = QStringLiteral("2502603"),
                             .source = {.otherwise = kBill},
                             .detailCaption = QStringLiteral("明细")});

} // namespace

} // namespace vendrel::client::reports
