// SPDX-License-Identifier: GPL-3.0-or-later
// 销售出库汇总表, 销售出库明细表, 销售退货汇总表, 销售退货明细表 (menu 统计报表 → 销售业务报表)
// and their drill-down 销售明细: the goods lines of audited sale bills (RE_AllReport
// family 1: 11 and 13 by goods, 12 and 14 by customer, 15 and 16 line by line; server/
// queries/trade_reports_sales.cpp). The summaries drill down by goods (b.goodsid) or by
// customer (a.customerid) into 销售明细, which runs the detail report of its side; a
// line opens its sale bill view-only, in the retail editor for 零售 and the wholesale
// editor otherwise.
#include "client/reports/reportframe.h"

namespace vendrel::client::reports {

namespace {

using frames::Column;

// Each fragment here opens with " and", so it can only be appended to a condition that already
// exists. summary() and detail() take this term or the next one by their saleOut flag. The choice
// has to match the report number passed along with the flag, or a window would ask a sales-out
// report for returns.
const QString kSaleOutBase = QStringLiteral(" and a.billtype=0");
const QString kReturnBase = QStringLiteral(" and a.billtype=1");
const QString kDrillDown = QStringLiteral("TForm_RE_SS_Sale_Detail1");

// The filters of the four windows, in the order their fragments join the condition.
QVector<ReportFilter> filters(bool saleOut, bool detail)
{
    // The second value of each pair is what goes behind " and a.saletype=", so it is the stored
    // code and not the position in the box.
    QVector<ComboItem> saleTypes = {{"普通销售", 0}, {"家电下乡", 1}, {"以旧换新", 2}};
    // 节能补贴 is offered for sales out only. It stands fourth in the box but its code is 5, so the
    // codes must stay spelled out: counting positions would send 3.
    if (saleOut)
        saleTypes.append({"节能补贴", 5});
    // The fragments mix two aliases: the bill's own terms use a (typeflag, saletype), those of a
    // goods line use b (salesmanid, deliver, install, qift). The salesman is the line's here,
    // while the sales order reports filter on a.salesmanid. goodsCode keeps its f.tablecode, which
    // the sales order lines have to swap for g.
    QVector<ReportFilter> out = {
        billDate(),
        auditDate(),
        partnerName(QStringLiteral("CheckBox3"), QStringLiteral("客户名称：")),
        goodsCode(QStringLiteral("CheckBox4")),
        department(QStringLiteral("CheckBox5")),
        salesman(QStringLiteral("CheckBox6"), QStringLiteral(" and b.salesmanid=")),
        choice(QStringLiteral("CheckBox8"), QStringLiteral("单据属性："), QStringLiteral("BoxBillType"),
               QStringLiteral(" and a.typeflag="), {{"零售", 0}, {"批发", 1}}),
        choice(QStringLiteral("CheckBox7"), QStringLiteral("销售类型："), QStringLiteral("BoxSaleType"),
               QStringLiteral(" and a.saletype="), saleTypes),
        flag(QStringLiteral("CheckBox9"), QStringLiteral("需送货"), QStringLiteral(" and b.deliver=")),
        flag(QStringLiteral("CheckBox10"), QStringLiteral("需安装"), QStringLiteral(" and b.install=")),
        flag(QStringLiteral("CheckBox11"), QStringLiteral("赠品"), QStringLiteral(" and b.qift=")),
    };
    // The store belongs to a line (b.storeid), and only the line-by-line windows offer it; the
    // summaries pass detail as false and go without.
    if (detail)
        out << store(QStringLiteral("CheckBox12"), QStringLiteral(" and b.storeid="));
    return out;
}

// Builds the radio groups: the line reports get one, the summaries two.
QVector<ReportRadio> radios(bool summary)
{
    // {index} stands for the position of the chosen item, so the order of the items is part of the
    // condition: 新机 gives b.typeflag=0 and 旧机 gives b.typeflag=1. This is the line's typeflag; the
    // one on alias a tells 零售 from 批发.
    QVector<ReportRadio> out = {{.name = QStringLiteral("RadioGroup1"),
                                 .caption = QStringLiteral("产品属性"),
                                 .items = {QStringLiteral("新机"), QStringLiteral("旧机")},
                                 .fragment = QStringLiteral(" and b.typeflag={index}")}};
    // This group has no fragment and so adds nothing to the condition. summary() names it in
    // .statistic, where it decides between counting by goods and by customer.
    if (summary)
        out << ReportRadio{.name = QStringLiteral("RadioGroup2"),
                           .caption = QStringLiteral("统计类型"),
                           .items = {QStringLiteral("产品"), QStringLiteral("客户")}};
    return out;
}

// summary() refers to these columns by position: goodsColumns {1, 2, 3} are 名称, 规格型号 and 单位,
// counted from 0. A column inserted before them shifts those numbers. Column 0 serves both
// statistics, which is why its title is given again there as 编号 or 客户.
const QVector<Column> kSummaryColumns = {
    {.field = "by_name", .title = "编号", .width = 100},
    {.field = "by_goodsname", .title = "名称", .width = 140},
    {.field = "by_goodsmodal", .title = "规格型号", .width = 100},
    {.field = "by_goodsunit", .title = "单位", .width = 50},
    summed("by_saleoutin_qty", "数量"),
    summed("by_saleoutin_amt", "金额", 90),
    summed("by_saleoutin_total", "价税合计", 90),
    summed("by_saleoutin_profit", "毛利", 90),
};

// The drill-down is a kind of its own because one column layout has to serve both report 15 and
// report 16.
enum class Lines { SaleOut, Return, DrillDown };

QVector<Column> lineColumns(Lines kind)
{
    // False for the drill-down as well as for the returns, so the blocks guarded by it appear in
    // the 销售出库明细表 alone.
    const bool saleOut = kind == Lines::SaleOut;
    QVector<Column> out = {{.field = "by_typeflag", .title = "单据属性", .width = 60},
                           {.field = "by_saletype", .title = "销售类型", .width = 70},
                           {.field = "by_billdate", .title = "制单日期", .width = 80},
                           {.field = "by_billcode", .title = "单据编号", .width = 110},
                           {.field = "by_customer", .title = "客户名称", .width = 120},
                           {.field = "by_linkman", .title = "联系人", .width = 70}};
    if (saleOut)
        out << Column{.field = "by_phone", .title = "联系电话", .width = 100}
            << Column{.field = "by_adr", .title = "地址", .width = 150}
            << Column{.field = "by_shop", .title = "购买商场", .width = 100};
    out << Column{.field = "by_department", .title = "业务部门", .width = 80}
        << Column{.field = "by_salesman", .title = "业务员", .width = 70}
        << Column{.field = "by_op", .title = "制单人", .width = 70}
        << Column{.field = "by_emp", .title = "审核人", .width = 70}
        << Column{.field = "by_empdate", .title = "审核时间", .width = 130, .display = frames::Display::DateTime}
        << Column{.field = "by_invoiceno", .title = "发票号码", .width = 90}
        << Column{.field = "by_store", .title = "仓库", .width = 80}
        << Column{.field = "by_goodsno", .title = "编号", .width = 90}
        << Column{.field = "by_goodsname", .title = "名称", .width = 120}
        << Column{.field = "by_goodsmodal", .title = "规格型号", .width = 100}
        << Column{.field = "by_goodsunit", .title = "单位", .width = 50} << summed("by_saleoutin_qty", "开单数量")
        << summed("by_saleoutin_amt", "金额", 90) << summed("by_saleoutin_total", "价税合计", 90)
        << summed("by_saleoutin_profit", "毛利", 90);
    // Tested against DrillDown instead of saleOut: both detail windows show the lowest price, the
    // drill-down leaves it out.
    if (kind != Lines::DrillDown)
        out << Column{.field = "by_lowprice", .title = "最低售价", .display = frames::Display::Number};
    out << summed("by_saleoutin_ouinqty", kind == Lines::Return ? "已入库数量" : "已出库数量")
        << summed("by_saleoutin_referqty", "被引用数量")
        << Column{.field = "by_referbillcode", .title = "引用单号", .width = 110};
    if (saleOut)
        out << Column{.field = "by_remark", .title = "备注", .width = 150};
    return out;
}

// The editor is chosen by the text in by_typeflag, not by the code 0 or 1 that the filter uses. A
// row reading 零售 opens TForm_SS_Sale1_Edit1; 批发, or whatever else stands there, falls through to
// TForm_SS_Sale2_Edit1.
const SourceBill kSaleBill = {.typeField = QStringLiteral("by_typeflag"),
                              .forms = {{QStringLiteral("零售"), QStringLiteral("TForm_SS_Sale1_Edit1")}},
                              .otherwise = QStringLiteral("TForm_SS_Sale2_Edit1")};

ReportDecl summary(const char *formClass, const char *caption, int number, bool saleOut, const char *exportRight)
{
    // saleOut settles three things at once: the base condition, whether 节能补贴 is offered, and the
    // ReportNo handed to the drill-down. The two drill fragments follow the items of RadioGroup2,
    // 产品 with b.goodsid and 客户 with a.customerid, so both lists must be reordered together. The
    // caption goes through fromUtf8 because it is Chinese; fromLatin1 would turn every byte of it
    // into a character of its own.
    return {.formClass = QString::fromLatin1(formClass),
            .caption = QString::fromUtf8(caption),
            .family = 1,
            .number = number,
            .baseCondition = saleOut ? kSaleOutBase : kReturnBase,
            .filters = filters(saleOut, false),
            .radios = radios(true),
            .statistic = {.radio = QStringLiteral("RadioGroup2"),
                          .titles = {QStringLiteral("编号"), QStringLiteral("客户")},
                          .goodsColumns = {1, 2, 3}},
            .columns = kSummaryColumns,
            .exportRight = QString::fromLatin1(exportRight),
            .drill = {.formClass = kDrillDown,
                      .caption = QStringLiteral("销售明细"),
                      .reportNo = saleOut ? 0 : 1,
                      .fragments = {QStringLiteral(" and b.goodsid="), QStringLiteral(" and a.customerid=")}}};
}

ReportDecl detail(const char *formClass, const char *caption, int number, bool saleOut, const char *exportRight)
{
    // No .statistic and no .drill: a row is already a single goods line, so opening it leads to
    // the bill through kSaleBill.
    return {.formClass = QString::fromLatin1(formClass),
            .caption = QString::fromUtf8(caption),
            .family = 1,
            .number = number,
            .baseCondition = saleOut ? kSaleOutBase : kReturnBase,
            .filters = filters(saleOut, true),
            .radios = radios(false),
            .columns = lineColumns(saleOut ? Lines::SaleOut : Lines::Return),
            .exportRight = QString::fromLatin1(exportRight),
            .source = kSaleBill};
}

// Number and flag must agree: 11 and 15 go with true, 13 and 16 with false. The registrars stand
// last because objects at namespace scope are initialised in the order they are written, and these
// calls read kSaleOutBase, kDrillDown, kSummaryColumns and kSaleBill.
const ReportRegistrar saleOutTotal(summary("TForm_RE_SS_Saleout_Total1", "销售出库汇总表", 11, true, "2501903"));
const ReportRegistrar saleOutDetail(detail("TForm_RE_SS_Saleout_Detail1", "销售出库明细表", 15, true, "2502003"));
// For a return the path is: false gives a.billtype=1 and ReportNo 1, and entry 1 of the
// drill-down's {15, 16} is report 16, the same one returnDetail runs.
const ReportRegistrar returnTotal(summary("TForm_RE_SS_Salein_Total1", "销售退货汇总表", 13, false, "2502103"));
const ReportRegistrar returnDetail(detail("TForm_RE_SS_Salein_Detail1", "销售退货明细表", 16, false, "2502203"));

// 销售明细: "ReportNo" 0 runs the sales-out lines (15), 1 the returns' (16).
const ReportRegistrar saleLines({.formClass = kDrillDown,
                                 .caption = QStringLiteral("销售明细"),
                                 .family = 1,
                                 .numbersByReportNo = {15, 16},
                                 .columns = lineColumns(Lines::DrillDown),
                                 .source = kSaleBill,
                                 .modal = true,
                                 .reachedFrom = QStringLiteral("TForm_RE_SS_Saleout_Total1")});

} // namespace

} // namespace vendrel::client::reports
