// SPDX-License-Identifier: GPL-3.0-or-later
// 收付款查询 (TForm_AC_Cash_Query1) and 补充返利查询 (TForm_AC_Rebate_Query1) on the bill
// list frame: the period and state box (今日业务 and 本月业务 by the database's date), the
// search modes, 审核, 反审核, 删除, 修改单据, 打印, 操作日志 and 导出Excel. The cash list
// holds receipts and payments (a row's kind is its billtype), closes every condition but
// the advanced search's with the offset bills left out, shows the settlement rows of the
// current bill on the lower tab (a double click opens the settled item's source) and
// draws the offset bills on green with the legend "对冲单标志"; 其它操作 pops its menu up. The server scopes both
// lists (own bills, departments).
#include "client/finance/cash.h"
#include "client/finance/drilldown.h"

#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/uihelpers.h"
#include "client/frames/billlist.h"
#include "client/frames/framecore.h"
#include "client/frames/pagedlist.h"
#include "client/frames/rowstyle.h"
#include "client/print/printreport.h"
#include "client/session/appsrvdisp.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QToolButton>

namespace vendrel::client::finance {

namespace {

using namespace frames;

const QColor kOffsetGreen(0, 160, 0);

// 打印 of a bill as its report; a done print counts on the bill (printqty).
bool printCounted(qint64 id, int report, const char *table, const char *key, QWidget *parent)
{
    if (!PrintReport(0, int(id), QString(), report, parent).done())
        return false;
    const QString k = QString::fromLatin1(key);
    callServer([&](AppSrvDisp &d, QVariant &result) {
        QVariant in = requestOf({QString::fromLatin1(table), QStringLiteral("printqty=printqty+1"), k + QStringLiteral("<0"),
                                 k + QStringLiteral("<0"), k + QStringLiteral("=%1").arg(id), QStringLiteral("0")});
        return d.AA_Update1(in, result);
    });
    return true;
}

// The source of the current settlement row.
void openSettledItem(PagedList &list)
{
    const RowSet *rows = list.tabRows(0);
    if (rows && !rows->isEmpty())
        openSource(&list, sideOf(rows->fieldValue(u"by_referbilltype").toInt()),
                   rows->fieldValue(u"by_referchargetype").toInt(), rows->fieldValue(u"by_referbillid").toLongLong());
}

// 其它操作: the list's popup menu under the button.
void addOtherActions(PagedList &list, QBoxLayout *bar)
{
    auto *others = new QToolButton(bar->parentWidget());
    others->setObjectName(QStringLiteral("SpdOperator"));
    others->setText(QStringLiteral("其它操作"));
    bar->addWidget(others);
    QObject::connect(others, &QToolButton::clicked, &list,
                     [&list, others] { PopupBelowControl(others, list.popup()); });
}

// 高级查询: the dialog's condition replaces the whole condition, period and offset rule
// included; cancelled, the list stays as it is. Then 其它操作.
void addAdvancedSearch(PagedList &list, QBoxLayout *bar)
{
    auto *advanced = new QPushButton(QStringLiteral("高级查询"), bar->parentWidget());
    advanced->setObjectName(QStringLiteral("SpeedButton4"));
    advanced->setAutoDefault(false);
    bar->addWidget(advanced);
    QObject::connect(advanced, &QPushButton::clicked, &list, [&list] {
        const auto dialog =
            runRegisteredForm(&list, QStringLiteral("TForm_AC_Cash_GroupCondition"), {}, QStringLiteral("高级查询"));
        const QString condition = dialog ? dialog->property("ConditionText").toString() : QString();
        if (condition.isEmpty())
            return;
        list.setCondition(condition);
        list.page(Paging::Action::First);
    });
    addOtherActions(list, bar);
}

bool offsetBill(const RowSet &rows, int row) { return rows.value(row, u"hedgingflag").toInt() == 1; }
bool openState(const RowSet &rows, int row) { return rows.value(row, u"billstate").toInt() == 0; }

// Even rows striped, open bills in red, offset bills on green also when selected; the
// selected row's text white for an audited bill, red for an open one.
RowPainter cashPainter()
{
    return {.stripe = listStripe(),
            .colours = {{.when = offsetBill, .brush = kOffsetGreen, .selectedToo = true}},
            .text = [](const RowSet &rows, int row) { return openState(rows, row) ? QColor(Qt::red) : QColor(); },
            .selectionText = [](const RowSet &rows, int row) {
                return openState(rows, row) ? QColor(Qt::red) : QColor(Qt::white);
            },
            .legend = {{.swatch = kOffsetGreen, .text = "对冲单标志"}},
            .legendName = "Panel9"};
}

QVector<Column> cashColumns()
{
    return {{.field = "by_billtype", .title = "帐款类别", .width = 80, .footer = FooterKind::Text, .footerText = "合计"},
            {.field = "billcode", .title = "单据编号", .width = 120},
            {.field = "billdate", .title = "制单日期", .width = 90, .display = Display::Date},
            {.field = "by_op", .title = "制单人", .width = 70},
            {.field = "by_company", .title = "往来单位", .width = 150},
            {.field = "factaramount", .title = "实收款", .width = 80, .footer = FooterKind::Sum},
            {.field = "factapamount", .title = "实付款", .width = 80, .footer = FooterKind::Sum},
            {.field = "by_chargetype", .title = "结算方式", .width = 80},
            {.field = "by_chargeaccount", .title = "结算账户", .width = 80},
            {.field = "by_invoice", .title = "发票类别", .width = 80},
            {.field = "invoiceno", .title = "发票号码", .width = 90},
            {.field = "checkno", .title = "支票号码", .width = 90},
            {.field = "docno", .title = "凭证号码", .width = 90},
            {.field = "by_chargeitem", .title = "结算项目", .width = 80},
            {.field = "by_department", .title = "业务部门", .width = 80},
            {.field = "by_salesman", .title = "业务员", .width = 70},
            {.field = "empdate", .title = "审核时间", .width = 130, .display = Display::DateTime},
            {.field = "by_emp", .title = "审核人", .width = 70},
            {.field = "remark", .title = "备注", .width = 150}};
}

const BillListRegistrar cashQuery({
    .list = {.formClass = "TForm_AC_Cash_Query1",
             .caption = "收付款查询",
             .query = 46,
             .table = "ac_cash",
             .key = "cashid",
             .codeField = "billcode",
             .rightItem = "23003",
             .columns = cashColumns(),
             .searchModes = cashListModes(),
             .commands = {helpCommand()},
             .exportRight = "2300309",
             .conditionSuffix = [](PagedList &) { return kNoOffsetBills; },
             .extendTop = addAdvancedSearch,
             .painter = cashPainter(),
             .lowerTabsName = "PageControl1",
             .sideName = "Panel5",
             .sideHelpLink = "Label3"},
    .family = 3,
    .kindField = "billtype",
    .noun = "单据",
    .serverDate = true,
    .pairField = "pairid",
    .rows = {.caption = "结算明细",
             .query = 45,
             .key = "cashdetailid",
             .columns = settlementColumns(false, true),
             .commands = {{.name = "sourceBill",
                           .caption = "业务明细",
                           .run = [](FrameWindow &w) { openSettledItem(static_cast<PagedList &>(w)); }}},
             .doubleClicked = openSettledItem},
    .editorClass = "TForm_AC_Cash_Edit1",
    .auditRight = "2300307",
    .unauditRight = "2300308",
    .deleteRight = "2300305",
    .printRight = "2300306",
    .print =
        [](PagedList &list, qint64 id) {
            const int report = list.rows().fieldValue(u"billtype").toInt() == 0 ? 400 : 401;
            return printCounted(id, report, "ac_cash", "cashid", &list);
        },
    .logKind = 5,
});

const BillListRegistrar rebateQuery({
    .list = {.formClass = "TForm_AC_Rebate_Query1",
             .caption = "补充返利查询",
             .query = 156,
             .table = "ac_rebate",
             .key = "rebateid",
             .codeField = "billcode",
             .rightItem = "23010",
             .columns = {{.field = "by_billtype", .title = "单据类别", .width = 100},
                         {.field = "billcode", .title = "单据编号", .width = 120},
                         {.field = "billdate", .title = "制单日期", .width = 90, .display = Display::Date},
                         {.field = "by_op", .title = "制单人", .width = 70},
                         {.field = "by_company", .title = "往来单位", .width = 150},
                         {.field = "totalamount", .title = "返利金额", .width = 80},
                         {.field = "payamount", .title = "现结金额", .width = 80},
                         {.field = "by_chargetype", .title = "结算方式", .width = 80},
                         {.field = "by_invoice", .title = "发票类别", .width = 80},
                         {.field = "invoiceno", .title = "发票号码", .width = 90},
                         {.field = "by_department", .title = "业务部门", .width = 80},
                         {.field = "by_salesman", .title = "业务员", .width = 70},
                         {.field = "empdate", .title = "审核时间", .width = 130, .display = Display::DateTime},
                         {.field = "by_emp", .title = "审核人", .width = 70},
                         {.field = "remark", .title = "备注", .width = 150}},
             .searchModes = rebateListModes(),
             .commands = {helpCommand()},
             .exportRight = "2301009",
             .sideName = "Panel5"},
    .family = 3,
    .kind = 2,
    .noun = "单据",
    .serverDate = true,
    .editorClass = "TForm_AC_Rebate_Edit1",
    .auditRight = "2301007",
    .unauditRight = "2301008",
    .deleteRight = "2301005",
    .printRight = "2301006",
    .print = [](PagedList &list, qint64 id) { return printCounted(id, 804, "ac_rebate", "rebateid", &list); },
    .logKind = 24,
});

} // namespace

} // namespace vendrel::client::finance
