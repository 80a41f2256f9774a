// SPDX-License-Identifier: GPL-3.0-or-later
// 采购订单查询 and 采购查询, the lists of purchase orders (family 0, kind 0; queries 39 and
// 40) and purchase bills (kind 1; queries 41 and 42), and the quoting pickers over them:
// open rows of audited orders (引用采购订单, with 终止), rows of audited receipts (引用采购
// 入库单; PullOnly 1 keeps only rows to be fetched that delivery orders have not taken
// in full) and of audited returns. 高级查询 (TForm_PP_Purchase_GroupCondition) searches
// the bills of the list and of the bill pickers; an audit in the list names the first
// sales order behind the bill for the goods' arrival. The server keeps the data scope
// and decides every write.
#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/billlist.h"
#include "client/frames/conditiondialog.h"
#include "client/frames/formdecl.h"
#include "client/frames/pagedlist.h"
#include "client/frames/quotepicker.h"
#include "client/print/printreport.h"
#include "client/session/appsrvdisp.h"

#include <QWidget>

namespace {

using namespace vendrel::client::frames;
using vendrel::client::FooterKind;
using vendrel::client::RowSet;

constexpr int kOrders = 39, kOrderRows = 40, kBills = 41, kBillRows = 42;
constexpr int kOrderReport = 100, kReceiptReport = 101, kReturnReport = 102;
constexpr int kSalesOrders = 50;
const QString kBillFilter = QStringLiteral("TForm_PP_Purchase_GroupCondition");

// ---------------------------------------------------------------- 高级查询

using Input = ConditionCriterion::Input;
using Part = ConditionCriterion::Part;

// The purchase bills' advanced search over query 41 (a the bill, d the provider); the
// row criteria must all hold for one row of the bill.
const ConditionDialogRegistrar billFilter({
    .formClass = kBillFilter,
    .start = " a.purchaseid>0",
    .rowsTable = "pp_purchasedetail",
    .key = "purchaseid",
    .rowJoin = "and",
    .criteria =
        {
            billCriterion("CheckBox1"),
            billCriterion("CheckBox2"),
            billCriterion("CheckBox3"),
            billCriterion("CheckBox4"),
            billCriterion("CheckBox6"),
            {"CheckBox7", "厂商名称", Input::Text, "Edit1", Part::Header,
             " and (d.name like '%%1%' escape '\\' or d.namecode like '%%1%' escape '\\')"},
            billCriterion("CheckBox5"),
            billCriterion("CheckBox12"),
            billCriterion("CheckBox13"),
            billCriterion("CheckBox9"),
            billCriterion("CheckBox16"),
            billCriterion("CheckBox23"),
            billCriterion("CheckBox11"),
            {"CheckBox14", "业务员", Input::List, "BoxSalesman", Part::Header, " and (a.salesmanid=%1)"},
            billCriterion("CheckBox8"),
            {"CheckBox10", "需拉货", Input::Flag, "", Part::Row, " x.pull=1"},
        },
    .lists = billConditionLists(),
    .choices = {{"BoxBillState", {{"待审核", 0}, {"已审核", 1}}}, {"BoxBillType", {{"采购入库", 0}, {"采购退货", 1}}}},
    .fixes = {{"FixedBillState", "CheckBox4", "BoxBillState"}, {"FixedBillType", "CheckBox6", "BoxBillType"}},
    .reachedFrom = "TForm_PP_Purchase_Query1, TForm_PP_Purchase_Select1, TForm_PP_Purchase_Select2",
});

QString rowsExist(const char *table, const char *key, const char *match)
{
    return QStringLiteral(" exists (select 1 from %1 x left join aa_goods y on x.goodsid=y.goodsid where "
                          "a.%2=x.%2 and %3)")
        .arg(QString::fromLatin1(table), QString::fromLatin1(key), QString::fromLatin1(match));
}

// The goods of the rows (code, name or initials, model) and 显示全部 end every search list;
// the orders call the model 规格型号, the bills 产品规格.
QVector<SearchMode> goodsSearches(const char *table, const char *key, const char *modelCaption)
{
    return {{.caption = "按产品编号查询", .condition = rowsExist(table, key, "y.tablecode like '%%1%'")},
            {.caption = "按产品名称查询",
             .condition = rowsExist(table, key, "(y.name like '%%1%' or y.namecode like '%%1%')")},
            {.caption = modelCaption, .condition = rowsExist(table, key, "y.goodsmodal like '%%1%'")},
            {.caption = "显示全部"}};
}

QVector<SearchMode> orderSearches()
{
    return QVector<SearchMode>{
               {.caption = "按单据编号查询", .condition = " a.billcode like '%%1%'"},
               {.caption = "按制单日期查询", .condition = " a.billdate like '%%1%'"},
               {.caption = "按制单人查询", .condition = nameSearch("b")},
               {.caption = "按厂商名称查询", .condition = nameSearch("d")},
               {.caption = "按结算方式查询", .condition = nameSearch("e")},
               {.caption = "按合同号码查询", .condition = " a.contractno like '%%1%'"},
               {.caption = "按预计到货查询", .condition = " a.revdate like '%%1%'"},
               {.caption = "按货运方式查询", .condition = nameSearch("f")},
               {.caption = "按业务部门查询", .condition = nameSearch("g")},
               {.caption = "按业务员查询", .condition = nameSearch("h")},
               {.caption = "按到货地址查询", .condition = " a.adr like '%%1%' "},
               {.caption = "按审核日期查询", .condition = " convert(varchar,a.empdate,23) like '%%1%' "},
               {.caption = "按审核人查询", .condition = nameSearch("c")},
               {.caption = "按单据备注查询", .condition = " a.remark like '%%1%' "},
           } +
           goodsSearches("pp_orderdetail", "orderid", "按规格型号查询");
}

QVector<SearchMode> billSearches()
{
    return QVector<SearchMode>{
               {.caption = "按单据编号查询", .condition = " a.billcode like '%%1%'"},
               {.caption = "按制单日期查询", .condition = " a.billdate like '%%1%'"},
               {.caption = "按制单人查询", .condition = nameSearch("b")},
               {.caption = "按厂商名称查询", .condition = nameSearch("d")},
               {.caption = "按发票类别查询", .condition = nameSearch("j")},
               {.caption = "按发票号码查询", .condition = " a.invoiceno like '%%1%'"},
               {.caption = "按结算方式查询", .condition = nameSearch("e")},
               {.caption = "按货运方式查询", .condition = nameSearch("f")},
               {.caption = "按业务部门查询", .condition = nameSearch("g")},
               {.caption = "按业务员查询", .condition = nameSearch("h")},
               {.caption = "按审核日期查询", .condition = " convert(varchar,a.empdate,23) like '%%1%'"},
               {.caption = "按审核人查询", .condition = nameSearch("c")},
               {.caption = "按单据备注查询", .condition = " a.remark like '%%1%'"},
               {.caption = "按仓库查询",
                .condition = " exists (select 1 from pp_purchasedetail x left join aa_store y on x.storeid=y.storeid "
                             "where a.purchaseid=x.purchaseid and (y.name like '%%1%' or y.namecode like '%%1%'))"},
           } +
           goodsSearches("pp_purchasedetail", "purchaseid", "按产品规格查询");
}

QVector<Column> orderColumns(bool picker)
{
    QVector<Column> c;
    if (picker)
        c << Column{.field = "by_billstate", .title = "单据状态", .width = 60};
    else
        c << Column{.field = "printqty", .title = "打印", .width = 40, .display = Display::Mark, .sortable = false};
    c << Column{.field = "billcode", .title = "单据编号", .width = 125}
      << Column{.field = "billdate", .title = "制单日期", .width = 70, .display = Display::Date}
      << Column{.field = "by_op", .title = "制单人", .width = 70}
      << Column{.field = "by_provider", .title = "厂商名称", .width = 120}
      << Column{.field = "by_chargetype", .title = "结算方式", .width = 80}
      << Column{.field = "contractno", .title = "合同号码", .width = 100}
      << Column{.field = "revdate", .title = "预计到货", .width = 70, .display = Display::Date}
      << Column{.field = "by_traffic", .title = "货运方式", .width = 70}
      << Column{.field = "by_department", .title = "业务部门", .width = 70}
      << Column{.field = "by_salesman", .title = "业务员", .width = 70}
      << Column{.field = "adr", .title = "到货地址", .width = 120}
      << Column{.field = "empdate", .title = "审核时间", .width = 125}
      << Column{.field = "by_emp", .title = "审核人", .width = 70}
      << Column{.field = "remark", .title = "备注", .width = 200};
    return c;
}

// The list marks the printed bills; a picker shows the state instead.
QVector<Column> billColumns(bool picker)
{
    QVector<Column> c;
    if (picker)
        c << Column{.field = "by_billtype", .title = "单据类型", .width = 60}
          << Column{.field = "by_billstate", .title = "单据状态", .width = 60};
    else
        c << Column{.field = "printqty", .title = "打印", .width = 40, .display = Display::Mark, .sortable = false}
          << Column{.field = "by_billtype", .title = "单据类型", .width = 60};
    c << Column{.field = "billcode", .title = "单据编号", .width = 125}
      << Column{.field = "billdate", .title = "制单日期", .width = 70, .display = Display::Date}
      << Column{.field = "by_provider", .title = "厂商名称", .width = 120}
      << Column{.field = "by_invoice", .title = "发票类别", .width = 70}
      << Column{.field = "invoiceno", .title = "发票号码", .width = 90}
      << Column{.field = "totalamount", .title = "总金额", .width = 75}
      << Column{.field = "payamount", .title = "本次现结", .width = 75}
      << Column{.field = "by_chargetype", .title = "结算方式", .width = 80}
      << Column{.field = "chargedate", .title = "结算日期", .width = 70, .display = Display::Date, .sortable = false}
      << Column{.field = "disc", .title = "整单折扣", .width = 60}
      << Column{.field = "by_traffic", .title = "货运方式", .width = 70}
      << Column{.field = "by_department", .title = "业务部门", .width = 70}
      << Column{.field = "by_salesman", .title = "业务员", .width = 70}
      << Column{.field = "by_op", .title = "制单人", .width = 70}
      << Column{.field = "empdate", .title = "审核时间", .width = 125}
      << Column{.field = "by_emp", .title = "审核人", .width = 70}
      << Column{.field = "remark", .title = "备注", .width = 200};
    return c;
}

Column tick()
{
    return {.field = "by_selectflag", .title = "选中", .width = 40, .display = Display::Check, .editable = true};
}

// The goods part of the rows of both kinds.
QVector<Column> goodsColumns()
{
    return {{.field = "by_goodsno", .title = "编号", .width = 100, .footer = FooterKind::Text, .footerText = "合计"},
            {.field = "by_goodsname", .title = "名称", .width = 120},
            {.field = "by_goodsmodal", .title = "规格型号", .width = 80},
            {.field = "by_goodsunit", .title = "单位", .width = 40}};
}

QVector<Column> priceColumns()
{
    return {{.field = "oldprice", .title = "原始单价", .width = 65},
            {.field = "disc", .title = "折扣", .width = 50},
            {.field = "newprice", .title = "业务单价", .width = 65},
            {.field = "amount", .title = "金额", .width = 65, .footer = FooterKind::Sum},
            {.field = "taxrate", .title = "税率", .width = 50},
            {.field = "taxamount", .title = "税额", .width = 65, .footer = FooterKind::Sum},
            {.field = "goodsamount", .title = "价税合计", .width = 70, .footer = FooterKind::Sum}};
}

QVector<Column> orderRowColumns(bool picker)
{
    QVector<Column> c;
    if (picker)
        c << tick();
    c << goodsColumns();
    if (picker) { // 合计 stands under the first column
        c[0].footer = FooterKind::Text;
        c[0].footerText = c[1].footerText;
        c[1].footer = FooterKind::None;
        c[1].footerText.clear();
    }
    c << Column{.field = "qty", .title = "订货量", .width = 50, .footer = FooterKind::Sum}
      << Column{.field = "referqty", .title = "到货量", .width = 50, .footer = FooterKind::Sum}
      << Column{.field = "notqty", .title = "未到量", .width = 50, .footer = FooterKind::Sum} << priceColumns()
      << Column{.field = "remark", .title = "备注", .width = 150}
      << Column{.field = "by_referbillcode", .title = "引用单号", .width = 125};
    return c;
}

// outinqty is 入库量 on receipts and 出库量 on returns; the list names it for both.
// expressqty is what delivery orders took of the row, referqty what other bills quoted.
QVector<Column> billRowColumns(bool picker)
{
    // 合计 stands under the first column.
    QVector<Column> c;
    if (picker)
        c << tick();
    c << Column{.field = "by_goodsstore", .title = "仓库", .width = 80} << goodsColumns();
    for (int i = 0; i < c.size(); ++i) {
        c[i].footer = i == 0 ? FooterKind::Text : FooterKind::None;
        c[i].footerText = i == 0 ? QStringLiteral("合计") : QString();
    }
    c << Column{.field = "qty", .title = "开单数量", .width = 60, .footer = FooterKind::Sum}
      << Column{.field = "outinqty", .title = "出入库数量", .width = 70, .footer = FooterKind::Sum}
      << Column{.field = "expressqty", .title = "已配送数量", .width = 70} << priceColumns();
    if (!picker)
        c << Column{.field = "rebatesamount", .title = "返利金额", .width = 65, .footer = FooterKind::Sum};
    c << Column{.field = "pull", .title = "需拉货", .width = 45, .display = Display::Check}
      << Column{.field = "remark", .title = "备注", .width = 150}
      << Column{.field = "referqty", .title = "被引用数量", .width = 70, .footer = FooterKind::Sum}
      << Column{.field = "by_referbillcode", .title = "引用单号", .width = 125};
    if (!picker)
        c << Column{.field = "purchasedetailid", .title = "录入序号", .width = 60};
    return c;
}

// A print done counts on the server (the table's printqty).
bool printAndCount(PagedList &list, const QString &table, const QString &key, qint64 id, int report)
{
    if (!vendrel::client::PrintReport(0, int(id), QString(), report, &list).done())
        return false;
    callServer([&](vendrel::client::AppSrvDisp &disp, QVariant &result) {
        QVariant in = vendrel::client::requestOf({table, QStringLiteral("printqty=printqty+1"),
                                                  key + QStringLiteral("<0"), key + QStringLiteral("<0"),
                                                  QStringLiteral("%1=%2").arg(key).arg(id), QStringLiteral("0")});
        return disp.AA_Update1(in, result);
    });
    return true;
}

// The order list's popup: the bill lists' with 导出Excel after 刷新.
QStringList orderPopup()
{
    QStringList order = billListPopupOrder();
    order.insert(order.indexOf(cmd::refresh) + 1, cmd::exportRows);
    return order;
}

const BillListRegistrar orderList({
    .list = {.formClass = "TForm_PP_Order_Query1",
             .caption = "采购订单查询",
             .query = kOrders,
             .key = "orderid",
             .rightItem = "03002",
             .columns = orderColumns(false),
             .searchModes = orderSearches(),
             .commands = {helpCommand()},
             .sideHelpLink = "Label3",
             .popupOrder = orderPopup()},
    .family = 0,
    .kind = 0,
    .noun = "采购订单",
    .rows = {.caption = "订单明细", .query = kOrderRows, .columns = orderRowColumns(false), .popupName = "PopupMenu2"},
    .ownRowColumns = true,
    .entryClass = "TForm_PP_Order",
    .editorClass = "TForm_PP_Order_Edit1",
    .auditRight = "0300207",
    .unauditRight = "0300208",
    .deleteRight = "0300205",
    .printRight = "0300206",
    .print =
        [](PagedList &list, qint64 id) {
            return printAndCount(list, QStringLiteral("pp_order"), QStringLiteral("orderid"), id, kOrderReport);
        },
    .logKind = 1,
});

// After an audit: the first sales order behind the bill (its rows quote purchase-order
// rows made from sales-order rows) is named for the goods' arrival; a failed or empty
// look-up names none.
void remindArrival(PagedList &list, qint64 billId)
{
    RowSet &found = vendrel::client::clientContext().cltCDS2;
    found.disableControls();
    const bool ok = vendrel::client::OpenQuery(found, vendrel::client::queryRequest(0, 0, kSalesOrders, 1, QString(),
                                                                                    QStringLiteral("purchaseOrigin"),
                                                                                    QString::number(billId)));
    found.enableControls();
    const QString code = ok && !found.isEmpty() ? found.value(0, u"billcode").toString() : QString();
    if (!code.isEmpty())
        vendrel::client::ShowMessage(&list, QStringLiteral("引用单号：") + code + QStringLiteral(", 提醒到货！"));
}

// The rows' outinqty is 已出库数量 on a return, 已入库数量 on a receipt or no bill.
void titleOutInQty(PagedList &list)
{
    vendrel::client::DataGrid *grid = list.tabGrid(0);
    const int column = grid ? grid->findColumn(QStringLiteral("outinqty")) : -1;
    if (column < 0)
        return;
    const RowSet &rows = list.rows();
    const bool back = rows.isActive() && !rows.isEmpty() && rows.fieldValue(u"billtype").toInt() != 0;
    grid->setColumnTitle(column, back ? QStringLiteral("已出库数量") : QStringLiteral("已入库数量"));
}

// Report 101 for a receipt, 102 for a return, by the current row's type.
bool printBill(PagedList &list, qint64 id)
{
    const RowSet *rows = list.findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
    const bool back = rows && rows->isActive() && !rows->isEmpty() && rows->fieldValue(u"billtype").toInt() == 1;
    return printAndCount(list, QStringLiteral("pp_purchase"), QStringLiteral("purchaseid"), id,
                         back ? kReturnReport : kReceiptReport);
}

const BillListRegistrar billList({
    .list = {.formClass = "TForm_PP_Purchase_Query1",
             .caption = "采购查询",
             .query = kBills,
             .key = "purchaseid",
             .rightItem = "03004",
             .columns = billColumns(false),
             .searchModes = billSearches(),
             .commands = {helpCommand()},
             .extendTop = [](PagedList &list, QBoxLayout *bar) { addAdvancedSearch(list, bar, kBillFilter); },
             .sideHelpLink = "Label3",
             .popupOrder = billListPopupOrder()},
    .family = 0,
    .kind = 1,
    .noun = "采购单", // a receipt and a return alike
    .rows = {.caption = "采购明细", .query = kBillRows, .columns = billRowColumns(false)},
    .reloadTabAfterAudit = true,
    .entryClass = "TForm_PP_Purchase",
    .editorClass = "TForm_PP_Purchase_Edit1",
    .auditRight = "0300407",
    .unauditRight = "0300408",
    .deleteRight = "0300405",
    .printRight = "0300406",
    .print = printBill,
    .logKind = 2,
    .audited = remindArrival,
    .actionsApplied = titleOutInQty,
});

// The provider the caller names (providerid above 0) limits the bills offered.
QString providerClause(const QWidget &picker)
{
    const qint64 provider = picker.property("providerid").toLongLong();
    return provider > 0 ? QStringLiteral(" and a.providerid=%1").arg(provider) : QString();
}

const QuotePickerRegistrar orderPicker({
    .formClass = "TForm_PP_Order_Select1",
    .caption = "引用采购订单",
    .headers = {.query = kOrders, .key = "orderid", .columns = orderColumns(true), .searchModes = orderSearches()},
    // The audited orders with a row neither quoted whole nor closed: the count of those
    // rows the server keeps on each order (openlines, 0 for an order not audited), read
    // by its index of the orders holding such rows rather than testing every audited
    // order of the years. The state is not tested again: SQLite, which keeps no
    // statistics, would read the audited orders by the state's index instead. The count
    // is bounded above too: PostgreSQL's generic plan of the list's prepared statement
    // knows neither bound and rates a range far narrower than one side alone, so that it
    // still reads the orders by the count's index, not every order in the list's order.
    .baseClause = " and a.openlines>0 and a.openlines<1000000",
    .clause = providerClause,
    .rowsQuery = kOrderRows,
    .rowsCondition = " a.qty>a.referqty and a.escqty=0 and a.orderid=%1",
    .rowsCaption = "订单明细",
    .rowColumns = orderRowColumns(true),
    .buttons = {{.name = "SpBtDelete",
                 .caption = "终止",
                 .run =
                     [](FrameWindow &picker) {
                         closeTickedRows(picker, QStringLiteral("pp_orderdetail"), QStringLiteral("orderdetailid"));
                     }}},
    .reachedFrom = "TForm_PP_Purchase",
});

// PullOnly 1 (the delivery forms): only bills with a row to be fetched that is not yet
// in (or out) in full, and of a bill only the rows to be fetched that delivery orders
// have not taken in full.
bool pullOnly(const QWidget &picker) { return picker.property("PullOnly").toInt() == 1; }

// A return quotes of a receipt only the rows not yet returned in full; a delivery order
// fetches every unit of a row not yet taken, returned or not: a row returned in full
// before it was fetched is still fetched, or its return could never go out to the
// provider (it leaves only once the receipt row came in).
QString pullOnlyRows(const QWidget &picker)
{
    return pullOnly(picker) ? QStringLiteral(" a.pull=1 and a.qty>a.expressqty and") : QString();
}

QString receiptRows(const QWidget &picker)
{
    return pullOnlyRows(picker) + (pullOnly(picker) ? QString() : QStringLiteral(" a.qty>a.referqty and"));
}

QString billClause(const QWidget &picker)
{
    return providerClause(picker) +
           (pullOnly(picker) ? QStringLiteral(" and exists(select 1 from pp_purchasedetail aa where "
                                              "aa.purchaseid=a.purchaseid and aa.pull=1 and aa.qty>aa.outinqty)")
                             : QString());
}

// 高级查询 of a bill picker: the state fixed on 已审核 and the type on the picker's; the
// picker's own clause kept.
void advancedSearch(PagedList &list, int billtype)
{
    auto f = runRegisteredForm(&list, kBillFilter,
                               {{QStringLiteral("FixedBillState"), 1}, {QStringLiteral("FixedBillType"), billtype}},
                               QStringLiteral("高级查询"));
    const QString condition = f ? f->property("ConditionText").toString() : QString();
    if (condition.isEmpty())
        return;
    list.setCondition(condition + QStringLiteral(" and a.billstate=1 and a.billtype=%1").arg(billtype) +
                      billClause(*list.window()));
    list.page(Paging::Action::First);
}

// A picker lists bills of its one type: its rows' outinqty is 已入库数量 on receipts,
// 已出库数量 on returns.
QVector<Column> pickedBillRowColumns(bool receipts)
{
    QVector<Column> c = billRowColumns(true);
    for (Column &column : c)
        if (column.field == QLatin1String("outinqty"))
            column.title = receipts ? QStringLiteral("已入库数量") : QStringLiteral("已出库数量");
    return c;
}

QuotePickerDecl billPicker(int billtype)
{
    const bool receipts = billtype == 0;
    return {
        .formClass = receipts ? "TForm_PP_Purchase_Select1" : "TForm_PP_Purchase_Select2",
        .caption = receipts ? "引用采购入库单" : "引用采购退货单",
        .headers = {.query = kBills, .key = "purchaseid", .columns = billColumns(true), .searchModes = billSearches()},
        .baseClause = QStringLiteral(" and a.billstate=1 and a.billtype=%1").arg(billtype),
        .clause = billClause,
        .rowsQuery = kBillRows,
        .rowsCondition = " a.purchaseid=%1",
        .rowsPart = receipts ? receiptRows : pullOnlyRows,
        .rowsCaption = "采购明细",
        .rowColumns = pickedBillRowColumns(receipts),
        .reachedFrom = receipts ? "TForm_PP_Purchase, the delivery forms" : "the delivery forms",
        .advanced = [billtype](PagedList &list) { advancedSearch(list, billtype); },
    };
}

const QuotePickerRegistrar receiptPicker(billPicker(0));
const QuotePickerRegistrar returnPicker(billPicker(1));

} // namespace
