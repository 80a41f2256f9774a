// SPDX-License-Identifier: GPL-3.0-or-later
// 入库汇总表, 入库明细表, 出库汇总表, 出库明细表 (menu 统计报表 → 仓库业务报表) and the stock
// movement drill-down 明细 (TForm_RE_ST_Stock_Detail1): the movements of the stock
// journal (RE_AllReport family 2: 5 and 7 by goods, 6 and 8 line by line, 9 every
// movement of one goods; server/queries/trade_reports_stock.cpp). The summaries send
// the goods fragments as ReportCondition and the bill fragments as ReportCondition2, and
// drill down into 明细 with ReportCondition2 + " and a.goodsid=" + the goods + their
// ReportCondition; a line opens its bill view-only by its by_referbilltype.
//
// The drill-down is opened by other areas too (the stock lists with ReportNo 9, the
// asset list with 13): it hides what its report lacks by ReportNo (11: 厂商/客户, 发票号码,
// 金额; 13: also 业务类型 and 仓库, 业务员 titled 申请人), hides 金额 from an operator under
// 2702602 who is not an administrator, and paints outgoing lines red for 9 and 11.
#include "client/common/datagrid.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/reports/reportframe.h"
#include "client/reports/stockcolumns.h"

namespace vendrel::client::reports {

// The columns of a goods summary and of the lines behind it, shared by the stock in
// and out reports and the outside-purchase reports.
QVector<frames::Column> stockSummaryColumns()
{
    return {{.field = "by_name", .title = "编号", .width = 100},
            {.field = "by_goodsname", .title = "名称", .width = 120},
            {.field = "by_goodsmodal", .title = "规格型号", .width = 100},
            {.field = "by_goodsunit", .title = "单位", .width = 40},
            summed("by_inout_qty", "数量", 60),
            summed("by_inout_amt", "金额", 70)};
}

QVector<frames::Column> stockLineColumns()
{
    return {{.field = "by_billtype", .title = "业务类型", .width = 90},
            {.field = "by_billdate", .title = "制单日期", .width = 75},
            {.field = "by_billcode", .title = "单据编号", .width = 125},
            {.field = "by_company", .title = "厂商/客户", .width = 100},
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
            summed("by_inout_qty", "数量", 60),
            summed("by_inout_amt", "金额", 70)};
}

namespace {

using frames::Column;

const QString kDrillDown = QStringLiteral("TForm_RE_ST_Stock_Detail1");
const QString kDrillCaption = QStringLiteral("明细");
const QString kCostRestriction = QStringLiteral("2702602");
const QString kOut = QStringLiteral("出库");

const QStringList kInTypes = {"采购入库",   "零售退货",   "批发退货",   "其它入库",     "调拨入库",
                              "盘点入库",   "拆卸入库",   "组装入库",   "报废入库",     "翻新入库",
                              "领良品入库", "退良品入库", "退废品入库", "配送送货入库", "配送拉货入库"};
// The stock-out types; the last, 核销出库, is the waste write-off, whose lines the
// stock-out reports list like any other movement out.
const QStringList kOutTypes = {"采购退货",     "零售出库",   "批发出库",     "其它出库",     "调拨出库",
                               "盘点出库",     "拆卸出库",   "组装出库",     "报废出库",     "翻新出库",
                               "领良品出库",   "退良品出库", "配送拉货出库", "配送送货出库", "安装使用出库",
                               "维修使用出库", "核销出库"};

QVector<ComboItem> itemsOf(const QStringList &texts)
{
    QVector<ComboItem> out;
    for (const QString &t : texts)
        out << ComboItem{t, int(out.size()) + 1};
    return out;
}

ReportFilter staffBox(const char *check, const char *caption, const char *box, const char *fragment)
{
    return {.check = QString::fromLatin1(check),
            .caption = QString::fromUtf8(caption),
            .kind = FilterKind::Combo,
            .fragment = QString::fromLatin1(fragment) + QStringLiteral("{id}"),
            .control = QString::fromLatin1(box),
            .list = {.query = 36, .condition = QStringLiteral(" a.useflag=0"), .idField = QStringLiteral("staffid")}};
}

// The filters in the order their fragments join; in a summary every one but the goods
// code and class joins ReportCondition2 (second). 产品类别 picks a goods class in the
// classification tree and takes in its sub-classes by the levelcode prefix.
QVector<ReportFilter> filters(bool incoming, bool summary)
{
    QVector<ReportFilter> out = {
        billDate(),
        auditDate(),
        {.check = QStringLiteral("CheckBox4"),
         .caption = QStringLiteral("产品编号："),
         .kind = FilterKind::Text,
         .fragment = QStringLiteral(" and b.tablecode like '%{text}%'"),
         .control = QStringLiteral("Edit2")},
        {.check = QStringLiteral("CheckBox3"),
         .caption = QStringLiteral("产品类别："),
         .kind = FilterKind::ClassBox,
         .fragment = QStringLiteral(" and z.levelcode like '{levelcode}%'"),
         .control = QStringLiteral("Edit1"),
         .emptyFragment = QStringLiteral(" and z.levelcode is null"),
         .treeKind = 28},
        department(QStringLiteral("CheckBox5")),
        salesman(QStringLiteral("CheckBox6"), QStringLiteral(" and a.salesmanid=")),
        staffBox("CheckBox9", "制单人：", "BoxOp", " and a.opid="),
        staffBox("CheckBox10", "审核人：", "BoxEmp", " and a.empid="),
        store(QStringLiteral("CheckBox8"), QStringLiteral(" and a.storeid=")),
        {.check = QStringLiteral("CheckBox7"),
         .caption = QStringLiteral("单据类型："),
         .kind = FilterKind::Combo,
         .fragment = QStringLiteral(" and a.billtype='{item}'"),
         .control = QStringLiteral("BoxBillType"),
         .items = itemsOf(incoming ? kInTypes : kOutTypes)},
    };
    if (summary)
        for (ReportFilter &f : out)
            f.second = f.control != QLatin1String("Edit2") && f.control != QLatin1String("Edit1");
    return out;
}

ReportRadio goodsKind(bool summary)
{
    return {.name = QStringLiteral("RadioGroup1"),
            .caption = QStringLiteral("产品属性"),
            .items = {QStringLiteral("良品"), QStringLiteral("废品")},
            .fragment = QStringLiteral(" and a.typeflag={index}"),
            .second = summary};
}

QVector<Column> drillColumns()
{
    QVector<Column> out = {{.field = "by_inoutflag", .title = "单据属性", .width = 60}};
    out += stockLineColumns();
    return out;
}

// The bill of a line by its by_referbilltype; the order viewers take the order's kind.
QVector<BillForm> billForms(bool outgoing, bool drill)
{
    QVector<BillForm> out;
    for (const char *t : {"1", "2", "3", "10", "11"})
        out << BillForm{QString::fromLatin1(t), QStringLiteral("TForm_ST_Inout_Edit1")};
    out << BillForm{QStringLiteral("4"), QStringLiteral("TForm_ST_Allot_Edit1")}
        << BillForm{QStringLiteral("5"), QStringLiteral("TForm_ST_Bal_Edit1")}
        << BillForm{QStringLiteral("6"), QStringLiteral("TForm_ST_Discombin_Edit1")}
        << BillForm{QStringLiteral("7"), QStringLiteral("TForm_ST_Discombin_Edit1")}
        << BillForm{QStringLiteral("8"), QStringLiteral("TForm_ST_Disrecondition_Edit1")}
        << BillForm{QStringLiteral("9"), QStringLiteral("TForm_ST_Draw_Edit1")};
    if (outgoing || drill)
        out << BillForm{QStringLiteral("12"), QStringLiteral("TForm_IS_Detail"), 12}
            << BillForm{QStringLiteral("13"), QStringLiteral("TForm_RP_Detail"), 13}
            << BillForm{QStringLiteral("14"), QStringLiteral("TForm_ST_Wastemanage_Edit1")}
            << BillForm{QStringLiteral("16"), QStringLiteral("TForm_EP_Detail")};
    if (drill)
        out << BillForm{QStringLiteral("100"), QStringLiteral("TForm_ST_Assets_Inout_Edit1")};
    return out;
}

SourceBill sourceOf(bool outgoing, bool drill)
{
    return {.typeField = QStringLiteral("by_referbilltype"),
            .forms = billForms(outgoing, drill),
            .idField = QStringLiteral("by_referbillid")};
}

const QString kOpeningBase = QStringLiteral(" and a.typeflag=0");

// 明细 of a summary: its bill condition, the row's goods, its goods condition.
QString drillCondition(ReportWindow &w)
{
    return w.property("ReportCondition2").toString() + QStringLiteral(" and a.goodsid=") +
           QString::number(w.rows().fieldValue(QStringLiteral("goodsid")).toLongLong()) + w.condition();
}

ReportDecl summary(const char *formClass, const char *caption, int number, bool incoming, const char *exportRight)
{
    return {.formClass = QString::fromLatin1(formClass),
            .caption = QString::fromUtf8(caption),
            .family = 2,
            .number = number,
            .filters = filters(incoming, true),
            .radios = {goodsKind(true)},
            .columns = stockSummaryColumns(),
            .exportRight = QString::fromLatin1(exportRight),
            .drill = {.formClass = kDrillDown,
                      .caption = kDrillCaption,
                      .reportNo = number + 1,
                      .keyField = QStringLiteral("goodsid"),
                      .condition = drillCondition},
            .openingBase = kOpeningBase};
}

ReportDecl detail(const char *formClass, const char *caption, int number, bool incoming, const char *exportRight)
{
    return {.formClass = QString::fromLatin1(formClass),
            .caption = QString::fromUtf8(caption),
            .family = 2,
            .number = number,
            .filters = filters(incoming, false),
            .radios = {goodsKind(false)},
            .columns = stockLineColumns(),
            .exportRight = QString::fromLatin1(exportRight),
            .source = sourceOf(!incoming, false),
            .openingBase = kOpeningBase};
}

const ReportRegistrar inTotal(summary("TForm_RE_ST_Stockin_Total1", "入库汇总表", 5, true, "2504803"));
const ReportRegistrar inDetail(detail("TForm_RE_ST_Stockin_Detail1", "入库明细表", 6, true, "2504903"));
const ReportRegistrar outTotal(summary("TForm_RE_ST_Stockout_Total1", "出库汇总表", 7, false, "2505003"));
const ReportRegistrar outDetail(detail("TForm_RE_ST_Stockout_Detail1", "出库明细表", 8, false, "2505103"));

int reportNo(const QObject &w) { return w.property("ReportNo").toInt(); }

// The drill-down's columns by its ReportNo and the operator's restriction.
void prepareDrillDown(ReportWindow &w)
{
    DataGrid *grid = w.grid();
    const int no = reportNo(w);
    QVector<int> hidden;
    if (no == 11)
        hidden = {4, 10, 17};
    if (no == 13) {
        hidden = {1, 4, 10, 11, 17};
        grid->setColumnTitle(6, QStringLiteral("申请人"));
    }
    if (RestrictionApplies(kCostRestriction))
        hidden << 17;
    for (int c : hidden)
        grid->setColumnVisible(c, false);
}

// Outgoing lines in red for the movements of one goods (9) and the requisition lines
// (11); the row set belongs to its window, which holds ReportNo.
bool outgoingInRed(const RowSet &rows, int row)
{
    const QObject *w = rows.parent();
    const int no = w ? reportNo(*w) : 0;
    const int f = rows.fieldIndex(QStringLiteral("by_inoutflag"));
    return (no == 9 || no == 11) && f >= 0 && rows.value(row, f).toString() == kOut;
}

const ReportRegistrar movements({.formClass = kDrillDown,
                                 .caption = kDrillCaption,
                                 .family = 2,
                                 .columns = drillColumns(),
                                 .source = sourceOf(true, true),
                                 .modal = true,
                                 .reachedFrom = QStringLiteral("TForm_RE_ST_Stockin_Total1"),
                                 .redText = outgoingInRed,
                                 .prepare = prepareDrillDown,
                                 .numberIsReportNo = true});

} // namespace

} // namespace vendrel::client::reports
