// SPDX-License-Identifier: GPL-3.0-or-later
// 工程审核 (TForm_EP_Finish): the engineering orders in audit (3), on the service desk
// helper, with the goods lines (194), commission lines and rewards and penalties (87) of
// the current order below. Its own: 审核通过 (the pass-audit batch), 返回施工 (action 10,
// the row leaves the desk), 质保金, 修改提成奖惩, 修改单据 (the header edit at audit, action
// 200) and 工程进度; a cancelled order (cancelid above 0) is red and can only be passed.
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/pagedlist.h"
#include "client/print/printreport.h"
#include "client/service/desks/servicedesk.h"
#include "client/service/engineering/deskparts.h"

#include <QAction>

namespace vendrel::client::engineering {

using desks::currentOrder;
using desks::openForm;
using frames::Column;
using frames::Command;
using frames::Display;
using frames::PagedList;

namespace {

// The same text is the list's state filter in kDesk and the state handed to addAdvancedSearch, so
// ordinary and advanced searches stay on the same orders. Change it for both at once. The
// definition must stay above kDesk, because constants of this file are initialized from top to
// bottom.
const QString kState = QStringLiteral(" a.billstate=3");
constexpr int kContractReport = 900;

// Wraps the address of the desk's own row set, not a copy. A dialog that gets it works on the rows
// the desk shows, and the desk must outlive each use of the pointer.
QVariant rowsOf(PagedList &desk) { return QVariant::fromValue<QObject *>(&desk.rows()); }

// Derives the enabling from the current row alone, so it has to run again whenever that row
// changes. N11 is not handled here. For a row with cancelid 5, N1 and N4 are enabled while N3, N7
// and N2 are disabled; on an empty list all five are disabled.
void updateActions(PagedList &desk)
{
    const bool has = !desk.rows().isEmpty();
    // The test of has comes first, so no field is read on an empty list. A null cancelid converts
    // to 0 and counts as not cancelled.
    const bool open = has && desk.rows().fieldValue(u"cancelid").toLongLong() <= 0;
    desk.setCommandEnabled(QStringLiteral("N1"), has);
    desk.setCommandEnabled(QStringLiteral("N4"), has);
    desk.setCommandEnabled(QStringLiteral("N3"), open);
    desk.setCommandEnabled(QStringLiteral("N7"), open);
    desk.setCommandEnabled(QStringLiteral("N2"), open);
}

// The result of runStepDialog is not needed here: it refreshes the desk itself when orders were
// processed, which leaves the enabling to be brought up to date. The current order goes along as
// EngineeringId, beside the OrderId that runStepDialog passes.
void pass(PagedList &desk)
{
    desks::runStepDialog(desk, QStringLiteral("TForm_EP_Finish_Finish"),
                         {{QStringLiteral("OrderKind"), 2}, {QStringLiteral("EngineeringId"), currentOrder(desk)}},
                         QStringLiteral("审核通过"));
    updateActions(desk);
}

// The order kind 2 is given outright instead of being derived from the desk's key. After a success
// stepOff has dropped the row, so another order, or none, is current and the enabling must follow
// it. After a refusal or a failure the row is still there and the old enabling still fits.
void backToConstruction(PagedList &desk)
{
    if (desks::stepOff(desk, QStringLiteral("是否确定该服务单【返回施工】？"), 10, QStringLiteral("返回施工失败！"), 2))
        updateActions(desk);
}

// The returned form is not kept, so it is destroyed at the end of the statement. Nothing is
// reloaded here afterwards; what the form shares with the desk is the row set passed as
// DataSource1.
void guarantee(PagedList &desk)
{
    openForm(desk, QStringLiteral("TForm_EP_Guarantee"), {{QStringLiteral("DataSource1"), rowsOf(desk)}},
             QStringLiteral("质保金"));
}

void editCommissions(PagedList &desk)
{
    // ReferBillType 3 is the value that commissionTab's condition asks for as referbilltype. The
    // two must agree, or lines edited here would not be those listed below the order.
    const std::unique_ptr<QWidget> d = openForm(
        desk, QStringLiteral("TForm_AA_Dispatchdetail_Edit1"),
        {{QStringLiteral("ReferBillType"), 3}, {QStringLiteral("DataSource1"), rowsOf(desk)}}, QStringLiteral("修改提成奖惩"));
    // The pointer is null when the form is not available, and a form that never set "saved" reads
    // as false. A save reloads the lower tab and leaves the order list and its current row as they
    // are.
    if (d && d->property("saved").toBool())
        desk.loadLowerTab();
}

// EditOldDS is the desk's live row set, and EngineeringId names the order within it. The form's
// answer is dropped, so no refresh is started from here.
void editOrder(PagedList &desk)
{
    openForm(desk, QStringLiteral("TForm_EP_EditBill"),
             {{QStringLiteral("EditAction"), 200},
              {QStringLiteral("EngineeringId"), currentOrder(desk)},
              {QStringLiteral("EditOldDS"), rowsOf(desk)}},
             QStringLiteral("修改单据"));
}

// These are the columns shown, not all the fields the desk needs: cancelid has no column, yet
// updateActions and the painter read it from the row set. Removing a column here does not affect
// such reads.
QVector<Column> orderColumns()
{
    const Display money = Display::Number;
    return {
        {.field = "billcode", .title = "服务单号", .width = 125},
        {.field = "by_customer", .title = "客户名称", .width = 120},
        {.field = "linkman", .title = "联系人", .width = 80},
        {.field = "phone", .title = "联系电话", .width = 80},
        {.field = "adr", .title = "地址", .width = 150},
        {.field = "buyinvoiceno", .title = "发票号码", .width = 80},
        {.field = "by_op", .title = "制单人", .width = 80},
        {.field = "billdate", .title = "登记时间", .width = 125, .display = Display::DateTime},
        {.field = "by_serviceplan", .title = "服务进度", .width = 95},
        {.field = "serviceplanremark", .title = "进度备注", .width = 100},
        {.field = "by_department", .title = "业务部门", .width = 80},
        {.field = "by_salesman", .title = "业务员", .width = 80},
        {.field = "by_technician", .title = "技术员", .width = 100},
        {.field = "by_endemp", .title = "完工审核人", .width = 80},
        {.field = "enddate", .title = "完工时间", .width = 125, .display = Display::DateTime},
        {.field = "customertotalamount", .title = "保外应收", .width = 70, .display = money},
        {.field = "customerserviceamount", .title = "保外服务费", .width = 70, .display = money},
        {.field = "customergoodsamount", .title = "保外材料费", .width = 70, .display = money},
        {.field = "customerotheramount", .title = "保外其它费", .width = 70, .display = money},
        {.field = "customerpayamount", .title = "保外现结", .width = 70, .display = money},
        {.field = "customerdiscamount", .title = "保外优惠", .width = 70, .display = money},
        {.field = "by_invoice", .title = "发票类别", .width = 80},
        {.field = "invoiceno", .title = "保外发票号码", .width = 80},
        {.field = "by_chargetype", .title = "保外结算方式", .width = 80},
        {.field = "chargedate", .title = "保外结算日期", .width = 85, .display = Display::Date},
        {.field = "providerinfoamount", .title = "信息费", .width = 70, .display = money},
        {.field = "by_cancel", .title = "取消原因", .width = 80},
        {.field = "uncomment", .title = "取消备注", .width = 80, .sortable = false},
        {.field = "remark", .title = "备注", .width = 150},
    };
}

frames::LowerTab goodsTab()
{
    // The %1 of the condition stands for the current order's link value: for engineeringid 57 it
    // becomes " a.engineeringid=57". The text footer under the first column labels the sum under
    // qty.
    return {
        .name = "TabSheet1",
        .caption = "产品明细",
        .query = 194,
        .condition = " a.engineeringid=%1",
        .link = "engineeringid",
        .key = "engineeringdetailid",
        .columns = {{.field = "ordertime", .title = "预约日期", .width = 80, .display = Display::Date,
                     .footer = FooterKind::Text, .footerText = "合计"},
                    {.field = "by_goodsstore", .title = "仓库", .width = 100},
                    {.field = "by_goodsno", .title = "编号", .width = 100},
                    {.field = "by_goodsname", .title = "名称", .width = 100},
                    {.field = "qty", .title = "数量", .width = 55, .footer = FooterKind::Sum},
                    {.field = "sn1", .title = "序列号1", .width = 80},
                    {.field = "sn2", .title = "序列号2", .width = 70},
                    {.field = "face", .title = "机器外观", .width = 70},
                    {.field = "affix", .title = "随机附件", .width = 70},
                    {.field = "remark", .title = "备注", .width = 100}},
        .rowsName = "ClientDataSet2",
        .gridName = "DBGridEh2",
        .painter = {.stripe = QColor(255, 240, 244)},
    };
}

// Commission lines (0) or rewards and penalties (1) of the order; a double click edits them.
frames::LowerTab commissionTab(int kind)
{
    // The arg call fills the billtype in the first literal only; the closing "%1" is joined on
    // afterwards so that it survives for the order's id. Kind 1 thus gives " a.billtype=1 and
    // a.referbilltype=3 and a.referbillid=%1".
    return {
        .name = kind == 0 ? "TabSheet2" : "TabSheet3",
        .caption = kind == 0 ? "提成明细" : "奖惩明细",
        .query = 87,
        .condition = QStringLiteral(" a.billtype=%1 and a.referbilltype=3 and a.referbillid=").arg(kind) + "%1",
        .link = "engineeringid",
        .key = "dispatchdetailid",
        .columns =
            {{.field = "by_staffno", .title = "工号", .width = 100, .footer = FooterKind::Text, .footerText = "合计"},
             {.field = "by_staff", .title = "姓名", .width = 100},
             {.field = "billdate", .title = "日期", .width = 75, .display = Display::Date},
             {.field = "by_roletype", .title = "角色", .width = 100},
             {.field = "amount", .title = "金额", .width = 100, .decimals = 2, .footer = FooterKind::Sum},
             {.field = "remark", .title = "备注", .width = 200}},
        .rowsName = kind == 0 ? "ClientDataSet3" : "ClientDataSet4",
        .gridName = kind == 0 ? "DBGridEh3" : "DBGridEh4",
        .hint = "双击修改",
        .painter = {.stripe = QColor(255, 240, 244)},
        .doubleClicked =
            [](PagedList &desk) {
                // The double click goes through the command instead of calling editCommissions, so
                // a cancelled order, for which updateActions disables N7, does not open the
                // editor. N7 must exist, as the pointer is used unchecked.
                if (desk.command(QStringLiteral("N7"))->isEnabled())
                    desk.command(QStringLiteral("N7"))->trigger();
            },
    };
}

// The names are the keys by which updateActions, the side buttons and the double click on a
// commission line find these commands, so a rename has to be made in each place.
QVector<Command> ownCommands()
{
    const auto run = desks::onDesk;
    // N1 is declared without needing a row, so it is updateActions that disables it on an empty
    // list.
    return {
        {.name = "N11", .caption = "修改单据", .right = "3100103", .run = run(editOrder)},
        {.name = "N1", .caption = "审核通过", .right = "3100104", .needsRow = false, .run = run(pass)},
        {.name = "N7", .caption = "修改提成奖惩", .right = "3100107", .run = run(editCommissions)},
        {.name = "N3", .caption = "返回施工", .right = "3100105", .run = run(backToConstruction)},
        {.name = "N4", .caption = "工程进度", .right = "3100109", .run = run([](PagedList &d) {
             // onDesk takes a plain function pointer, so this lambda must stay without captures.
             ShowRuler(currentOrder(d), d.rows().fieldValue(u"billcode").toString());
         })},
        {.name = "N2", .caption = "质保金", .right = "3100106", .run = run(guarantee)},
    };
}

// Uses kState and the functions above, and must itself be complete before auditDesk below reads
// it. Pictures and SMS are switched off for this order kind, while 服务进度 stays on with its own
// right and action.
const desks::ServiceDesk kDesk{
    .formClass = "TForm_EP_Finish",
    .caption = "工程审核",
    .kind = engineeringDeskKind(),
    .query = 193,
    .table = "ep_engineering",
    .stateFilter = kState,
    .columns = orderColumns(),
    .searchModes = orderSearchModes(),
    .ownCommands = ownCommands(),
    .progressRight = "3100108",
    .progressAction = 19,
    .pictures = false,
    .sms = false,
    .painter = {.text = [](const RowSet &rows, int row) {
                    return rows.value(row, u"cancelid").toLongLong() > 0 ? QColor(Qt::red) : QColor();
                },
                .selectionText = [](const RowSet &rows, int row) {
                    // A selected row that is not cancelled gets white text here, whereas the
                    // unselected case returns an invalid colour, which names none. Cancelled
                    // orders are red in both.
                    return rows.value(row, u"cancelid").toLongLong() > 0 ? QColor(Qt::red) : QColor(Qt::white);
                }},
    .lowerTabs = {goodsTab(), commissionTab(0), commissionTab(1)},
    .updateActions = updateActions,
    .sideButtons = {{"N1", "BitBtn1"}, {"N3", "BitBtn2"}, {"N2", "BitBtn4"}, {"N7", "BitBtn3"}},
    .printRight = "3100110",
    .prints = {{"MenuItem1", "合同单",
                [](PagedList &d) {
                    // The print item can be reached on an empty list, where there is no order to
                    // print, so it then does nothing.
                    if (!d.rows().isEmpty())
                        PrintReport(0, int(currentOrder(d)), QString(), kContractReport, &d);
                }}},
};

// The lambda is called on the spot, so the advanced search is already part of the declaration when
// the registrar receives it at program start.
const frames::PagedListRegistrar auditDesk([] {
    frames::PagedListDecl d = desks::deskDeclaration(kDesk);
    addAdvancedSearch(d, 2, kState);
    return d;
}());

} // namespace

} // namespace vendrel::client::engineering
