// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/frames/historytabs.h"

#include "client/common/datagrid.h"
#include "client/common/rowset.h"
#include "client/frames/devicecolumns.h"
#include "client/frames/framecore.h"
#include "client/frames/viewerbar.h"

namespace vendrel::client::frames {

namespace {

// "title|field|width" items, as the order viewers' grids take them.
QVector<Column> columnsOf(std::initializer_list<const char *> items) { return viewerColumns(items); }

// One list serves both kinds of order: the repair columns are built in full, and the installation
// variant is derived from them. A column added here shows in both tabs unless it is also named in
// dropped.
QVector<Column> repairColumns(bool install)
{
    // None of these items gives a width, so viewerColumns decides it. The order of the items is
    // the order of the columns.
    QVector<Column> c = columnsOf(
        {"单据状态|by_billstate", "单据来源|by_source", "优先级|by_priority", "维修方式|by_repairmode",
         "已处理时间|by_workhours", "返厂状态|by_backstate", "服务进度|by_serviceplan", "进度备注|serviceplanremark",
         "已上传图片|by_uploadingpic", "维修类别|by_billtype", "服务单号|billcode", "客户名称|by_customer",
         "联系人|linkman", "联系电话|phone", "地址|adr", "机器品牌|by_brand", "机器类别|by_repairtype",
         "机器型号|by_repairmodal", "序列号1|sn1", "序列号2|sn2", "机器外观|face", "附件|affix", "报称故障|trouble",
         "购买商场|by_shop", "商场单号|shopno", "购买日期|buydate", "发票号码|buyinvoiceno", "生产日期|producedate",
         "安装日期|installdate", "制单人|by_op", "登记时间|billdate", "预约时间|ordertime", "自编号|myno",
         "业务部门|by_department", "业务员|by_salesman", "时限|timelimit", "业绩点|performancepoint",
         "技术员|by_technician", "完工审核人|by_endemp", "完工时间|enddate", "质检员|by_qc", "质检日期|qcdate",
         "质检建议|qcadvice", "保外应收|customertotalamount", "保外服务费|customerserviceamount",
         "保外材料费|customergoodsamount", "保外其它费|customerotheramount", "保外现结|customerpayamount",
         "保外优惠|customerdiscamount", "发票类别|by_invoice", "保外发票号码|invoiceno", "保外结算方式|by_chargetype",
         "保外结算日期|chargedate", "厂商名称|by_provider", "保内应收|providertotalamount",
         "保内服务费|providerserviceamount", "保内材料费|providergoodsamount", "保内其它费|providerotheramount",
         "里程补贴|providerroadsubsidyamount", "交通费|providercarfareamount", "信息费|providerinfoamount",
         "送修费|backamount", "取消原因|by_cancel", "审核人|by_emp", "审核时间|empdate", "返修标志|repeatrepair",
         "备注|remark"});
    // An item's text has no place for a display kind, so it is set afterwards by field name. It
    // stands before the install test so that both variants get it.
    for (Column &col : c)
        if (col.field == QLatin1String("ordertime"))
            col.display = Display::DateTime;
    if (!install)
        return c;
    // Installation orders: no return, complaint or quality check, their own mode.
    const QStringList dropped = {"by_backstate", "trouble", "by_qc", "qcdate", "qcadvice", "backamount", "repeatrepair"};
    QVector<Column> out;
    // Each column is copied, so renaming one leaves c alone. The fields are compared under their
    // repair names, and what is not dropped keeps its order.
    for (Column col : c) {
        if (dropped.contains(col.field))
            continue;
        // The mode comes from another field of the installation query, so field and title both
        // change. The category below keeps its field by_billtype and changes only its title.
        if (col.field == QLatin1String("by_repairmode")) {
            col.field = QStringLiteral("by_installmode");
            col.title = QStringLiteral("安装方式");
        }
        if (col.field == QLatin1String("by_billtype"))
            col.title = QStringLiteral("安装类别");
        out << col;
    }
    return out;
}

QVector<Column> deliveryColumns()
{
    QVector<Column> c = columnsOf(
        {"单据类型|by_billtype|60", "单据状态|by_billstate|60", "已处理时间|by_workhours", "服务进度|by_serviceplan|95",
         "进度备注|serviceplanremark|100", "服务单号|billcode|125", "客户名称|by_customer|120", "联系人|linkman",
         "联系电话|phone", "地址|adr|150", "购买商场|by_shop|120", "商场单号|shopno|100", "购买日期|buydate|75",
         "发票号码|invoiceno", "商场结算|shopamount|70", "制单人|by_op", "登记时间|billdate|125", "自编号|myno",
         "优先级|by_priority|60", "配送时间|deliverytime|125", "预约时间|ordertime|125", "业务部门|by_department",
         "业务员|by_salesman", "物流公司|by_delivery|120", "车牌号码|carno", "物流代收|replaceamount|60",
         "物流结算|deliveryamount|70", "签收人|by_signman", "签收时间|signtime|125", "送达时间|checktime|125",
         "审核人|by_emp", "审核时间|empdate|125", "取消原因|by_cancel|100", "备注|remark|150"});
    // Appointment and delivery time get the date-time display; the other time columns keep what
    // viewerColumns gave them.
    for (Column &col : c)
        if (col.field == QLatin1String("deliverytime") || col.field == QLatin1String("ordertime"))
            col.display = Display::DateTime;
    return c;
}

// The grid shows by_typeflag, but historyDetail reads typeflag itself, which is no column here:
// the query's rows have to bring both.
QVector<Column> salesColumns()
{
    return columnsOf({"打印|printqty|40", "属性|by_typeflag|40", "单据类别|by_billtype|60", "销售类型|by_saletype|60",
                      "单据编号|billcode|125", "制单日期|billdate|70", "制单人|by_op|70", "客户名称|by_customer|120",
                      "发票类别|by_invoice", "发票号码|invoiceno", "总金额|totalamount", "应结金额|factamount|65",
                      "优惠金额|discamount|60", "本次现结|payamount|60", "结算方式|by_chargetype",
                      "结算日期|chargedate|70", "整单折扣|disc|60", "货运方式|by_traffic|70", "购买商场|by_shop|120",
                      "联系人|linkman", "联系电话|phone", "地址|adr|100", "业务部门|by_department|70",
                      "业务员|by_salesman|70", "审核时间|empdate|125", "审核人|by_emp|70", "备注|remark|200"});
}

QVector<Column> amountColumns()
{
    QVector<Column> c = columnsOf({"编号|tablecode|100", "名称|name|150", "联系人|linkman", "常用电话|phone|100",
                                   "手机号码|mobile|100", "传真|fax|100", "应收款|ar|85", "应付款|ap|85",
                                   "往来余款|balance|85"});
    // The total line: its label stands under the code column and the three amounts are summed. Two
    // rows with ar 120 and 80 show 200 under 应收款. The remaining columns get no footer here.
    for (Column &col : c)
        if (col.field == QLatin1String("tablecode")) {
            col.footer = FooterKind::Text;
            col.footerText = QStringLiteral("合计");
        } else if (col.field == QLatin1String("ar") || col.field == QLatin1String("ap") ||
                   col.field == QLatin1String("balance")) {
            col.display = Display::Number;
            col.footer = FooterKind::Sum;
        }
    return c;
}

QVector<Column> jobColumns()
{
    return columnsOf({"单据状态|by_billstate|60", "单据编号|billcode|125", "事务类别|by_jobtype|70",
                      "客户名称|by_customer|120", "联系人|linkman", "联系电话|phone", "地址|adr|100",
                      "处理建议|advice|150", "处理结果|by_telresult", "处理人|by_result", "处理时间|resultdate|125",
                      "业务部门|by_department", "业务员|by_salesman", "制单人|by_op", "登记时间|billdate|125",
                      "审核人|by_emp", "审核时间|empdate|125", "事务内容|content|150", "备注|remark|150"});
}

} // namespace

const QVector<HistoryTab> &historyTabs()
{
    // Built at the first call and kept for the life of the program, so the reference returned
    // stays valid. The position of a tab matters: historyDetail knows the sales tab by its index
    // 4, so a tab put in before it would shift that test. Two empty last members mean that a
    // double click opens nothing. The prefix takes the id directly, as in a.customerid=15; the
    // open amounts go by a.companyid instead.
    static const QVector<HistoryTab> tabs = {
        {QStringLiteral("机器档案"), 74, QStringLiteral("a.customerid="), deviceColumns(true), {}, {}},
        {QStringLiteral("维修业务"), 89, QStringLiteral("a.customerid="), repairColumns(false),
         QStringLiteral("TForm_RP_Detail"), QStringLiteral("repairid")},
        {QStringLiteral("安装业务"), 75, QStringLiteral("a.customerid="), repairColumns(true),
         QStringLiteral("TForm_IS_Detail"), QStringLiteral("installid")},
        {QStringLiteral("配送业务"), 61, QStringLiteral("a.customerid="), deliveryColumns(),
         QStringLiteral("TForm_EX_Detail"), QStringLiteral("expressid")},
        {QStringLiteral("销售业务"), 59, QStringLiteral("a.customerid="), salesColumns(),
         QStringLiteral("TForm_SS_Sale1_Edit1"), QStringLiteral("saleid")},
        {QStringLiteral("应收应付"), 57, QStringLiteral("a.companyid="), amountColumns(), {}, {}},
        {QStringLiteral("历史事务"), 125, QStringLiteral("a.customerid="), jobColumns(), {}, {}},
    };
    return tabs;
}

HistoryDetail historyDetail(int tab, const RowSet &rows, int row)
{
    // value() answers an index out of range with a default tab, whose empty detailClass ends the
    // call below. The reference keeps that temporary alive until the function returns.
    const HistoryTab &t = historyTabs().value(tab);
    if (t.detailClass.isEmpty() || row < 0 || row >= rows.rowCount())
        return {};
    HistoryDetail d;
    d.formClass = t.detailClass;
    // A wholesale bill (typeflag not 0) opens the wholesale view, a retail one the retail view.
    if (tab == 4 && rows.value(row, u"typeflag").toInt() != 0)
        d.formClass = QStringLiteral("TForm_SS_Sale2_Edit1");
    // The key is read from the tab's keyField, so the same line serves repair, installation,
    // delivery and sales. viewOnly is set for each of them.
    d.args = billArguments({.id = rows.value(row, t.keyField).toLongLong(), .viewOnly = true});
    return d;
}

// The rows and the grid have separate owners: rowsOwner deletes the rows, parent the grid. The
// rows come back empty, and loading them with the tab's query and condition is up to the caller,
// who reaches them through the grid or by name.
DataGrid *historyGrid(const HistoryTab &tab, int index, QObject *rowsOwner, QWidget *parent)
{
    auto *rows = new RowSet(rowsOwner);
    rows->setObjectName(QStringLiteral("ClientDataSet%1").arg(index + 1));
    auto *grid = new DataGrid(parent);
    grid->setObjectName(QStringLiteral("DBGridEh%1").arg(index + 1));
    grid->setRowSet(rows);
    grid->setColumns(gridColumns(tab.columns));
    return grid;
}

} // namespace vendrel::client::frames
