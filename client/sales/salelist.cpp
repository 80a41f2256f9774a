// SPDX-License-Identifier: GPL-3.0-or-later
// 销售查询 (TForm_SS_Sale_Query1): the sale bills of both entry forms (retail typeflag 0,
// wholesale 1) and both kinds (销售出库 billtype 0, 销售退货 1) on the bill list frame,
// with four lower tabs (the goods rows, the commission rows, the reward and penalty rows
// and the coupon lines), 高级查询 (TForm_SS_Sale_GroupCondition, whose condition replaces
// the list's whole condition, period included), 修改提成奖惩 of an audited bill,
// 修改优惠卷明细 of an unaudited one, 发送短信 to the bill's contact and 我的配置列.
//
// Rules: 修改单据 opens the retail or the wholesale editor by the row's typeflag (an
// unaudited bill); a double click opens any bill, an audited one view-only. A done print
// (report 201 a sale-out, 202 a sale return) counts on the server ("printqty=printqty+1",
// 0400506) and in the row. The active lower tab is read again after an audit, an
// un-audit and a dialog that reports a change. The data scope is the server's.
#include "client/common/gridlayout.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/billlist.h"
#include "client/frames/conditiondialog.h"
#include "client/frames/framecore.h"
#include "client/frames/pagedlist.h"
#include "client/print/printreport.h"
#include "client/sales/quotepicker.h"
#include "client/session/appsrvdisp.h"

#include <QBoxLayout>
#include <QPushButton>

namespace vendrel::client::sales {

using frames::Column;
using frames::Command;
using frames::Display;
using frames::FrameWindow;
using frames::PagedList;
using vendrel::client::FooterKind;

namespace {

// Builds one frame declaration and hands it to the bill list frame through a registrar constant at
// program start. From then on the frame has control: it runs the queries, fills the grids and
// calls back the functions named in the declaration with the list window. Those functions keep no
// state of their own. They read the current row through list.rows(), open a dialog by its form
// class name, and look at the dialog's "Changed" property to decide whether the list or the active
// lower tab has to be read again.
const QString kCaption = QStringLiteral("销售查询");
// Query 87 serves two lower tabs, which differ only by the billtype in the condition linesTab
// builds. Queries 59 and 60 are also the ones the sale pickers read, so the field names used here
// and there have to agree.
constexpr int kHeaderQuery = 59, kRowsQuery = 60, kLinesQuery = 87, kCouponLinesQuery = 169;
constexpr int kSaleOutReport = 201, kSaleReturnReport = 202;
// Indexes from which linesTab makes its object names. They must differ from each other, or two
// tabs would carry the same names.
constexpr int kCommissionTab = 1, kRewardTab = 2;

// The cast is unchecked, so it holds only for windows that really are a PagedList. The commands
// below belong to this list's declaration and are run with its window.
PagedList &listOf(FrameWindow &w) { return static_cast<PagedList &>(w); }

// An empty list answers 0, the same as an unaudited bill. A caller to whom the difference matters
// has to test for a row itself, as applyOwnActions does.
int rowState(PagedList &list)
{
    return list.rows().isEmpty() ? 0 : list.rows().fieldValue(u"billstate").toInt();
}

// The state (单据状态) stays in the rows, not in a column: the text colour shows it.

// The retail or the wholesale editor of the current bill.
void openCurrentBill(PagedList &list, bool viewOnly)
{
    // The state of the bill is not tested here: the caller decides through viewOnly. The double
    // click passes true for a state other than 0, the command editBill passes false.
    RowSet &rows = list.rows();
    if (rows.isEmpty())
        return;
    // Any typeflag other than 0 means the wholesale editor: 1 opens TForm_SS_Sale2_Edit1, while 0
    // or an empty field, which toInt turns into 0, opens TForm_SS_Sale1_Edit1.
    const QString editor = rows.fieldValue(u"typeflag").toInt() != 0 ? QStringLiteral("TForm_SS_Sale2_Edit1")
                                                                       : QStringLiteral("TForm_SS_Sale1_Edit1");
    auto form = frames::openBill(&list, editor,
                                 {.id = rows.fieldValue(u"saleid").toLongLong(), .viewOnly = viewOnly},
                                 QStringLiteral("修改单据"));
    // The whole list is read again, not just the lower tab, because the editor can change header
    // fields shown in the upper grid. The form may be null, so it is tested before its property is
    // read.
    if (form && form->property("Changed").toBool())
        list.refresh();
}

// A done print counts on the server and, through the frame, in the row.
bool printSale(PagedList &list, qint64 id)
{
    // The kind comes from the current row but the id from the argument, so the caller must pass
    // the id of the current bill. Otherwise a sale-out could be printed with the return's report.
    const bool saleReturn = list.rows().fieldValue(u"billtype").toInt() != 0;
    // A print that is not done leaves before the server call, so it is not counted there, and the
    // false tells the frame not to count it in the row either.
    if (!PrintReport(0, int(id), QString(), saleReturn ? kSaleReturnReport : kSaleOutReport, &list).done())
        return false;
    // The new value is sent as an expression, not as a number worked out from the row. If the row
    // still shows 2 while the server already holds 4, the result is 5 and not 3.
    frames::callServer([&](AppSrvDisp &disp, QVariant &result) {
        QVariant in = requestOf({QStringLiteral("ss_sale"), QStringLiteral("printqty=printqty+1"),
                                 QStringLiteral("saleid<0"), QStringLiteral("saleid<0"),
                                 QStringLiteral("saleid=%1").arg(id), QStringLiteral("0")});
        return disp.AA_Update1(in, result);
    });
    // True says that the print was done. The outcome of the count on the server has no part in it.
    return true;
}

// A dialog over the current bill; the active tab is read again when it reports a change.
void runBillDialog(PagedList &list, const QString &formClass, const QVariantMap &args, const QString &caption)
{
    auto form = frames::runRegisteredForm(&list, formClass, args, caption);
    // A dialog that never sets "Changed" yields an invalid variant, which reads as false, so the
    // tab stays as it is. The header rows are not read again here, unlike in openCurrentBill.
    if (form && form->property("Changed").toBool())
        list.loadLowerTab();
}

// The dialog gets a pointer to the list's own row set, not a copy, so it works on the same current
// row as the list, and the list must outlive it. ReferBillType 0 is the same value that linesTab
// asks for with a.referbilltype=0, so both mean the lines that refer to a sale.
void editCommission(PagedList &list)
{
    runBillDialog(list, QStringLiteral("TForm_AA_Dispatchdetail_Edit1"),
                  {{QStringLiteral("ReferBillType"), 0},
                   {QStringLiteral("listRows"), QVariant::fromValue<QObject *>(&list.rows())}},
                  QStringLiteral("修改提成奖惩"));
}

// The same row set goes in under two argument names, and the bill's id travels beside it as a
// plain value taken at the moment of the call.
void editCoupons(PagedList &list)
{
    runBillDialog(list, QStringLiteral("TForm_AA_VolumeDiscount_Edit3"),
                  {{QStringLiteral("DataSource1"), QVariant::fromValue<QObject *>(&list.rows())},
                   {QStringLiteral("listRows"), QVariant::fromValue<QObject *>(&list.rows())},
                   {QStringLiteral("SaleId"), list.rows().fieldValue(u"saleid")}},
                  QStringLiteral("修改优惠卷明细"));
}

// Goes to the frame directly instead of through runBillDialog, because the result is not used and
// no tab depends on it. The phone field may hold more than a mobile number, so it passes through
// ExtractMobileNumber before it fills the dialog's box.
void sendSms(PagedList &list)
{
    RowSet &rows = list.rows();
    frames::runRegisteredForm(&list, QStringLiteral("TForm_OA_Sms_Send1"),
                              {{QStringLiteral("Edit5"), ExtractMobileNumber(rows.fieldValue(u"phone").toString())},
                               {QStringLiteral("CustomerName"), rows.fieldValue(u"by_customer")},
                               {QStringLiteral("Linkman"), rows.fieldValue(u"linkman")},
                               {QStringLiteral("Adr"), rows.fieldValue(u"adr")}},
                              QStringLiteral("发送短信"));
}

// After the frame's enabling: the commission rows of an audited bill, the coupon lines
// of an unaudited one.
void applyOwnActions(PagedList &list)
{
    // Needed because rowState gives 0 for an empty list: without this test editCoupons would be
    // enabled with no bill to edit.
    const bool hasRow = !list.rows().isEmpty();
    const bool audited = rowState(list) != 0;
    // The right is asked for again although the command declares it. This call comes after the
    // frame's own enabling and replaces it, so without the test an audited row would enable the
    // command for a user who lacks the right.
    list.setCommandEnabled(QStringLiteral("editCommission"),
                           hasRow && audited && HasRight(QStringLiteral("0400509")));
    list.setCommandEnabled(QStringLiteral("editCoupons"), hasRow && !audited);
}

// The columns decide what is shown, not what the rows hold: saleid, typeflag, billtype and
// billstate have no column here, yet the handlers above read them from the row set. Each field
// name must be one that query 59 delivers.
QVector<Column> headerColumns()
{
    return {{.field = "printqty", .title = "打印", .width = 40, .display = Display::Mark, .sortable = false},
            {.field = "by_typeflag", .title = "属性", .width = 40},
            {.field = "by_billtype", .title = "单据类别", .width = 60},
            {.field = "by_saletype", .title = "销售类型", .width = 60},
            {.field = "billcode", .title = "单据编号", .width = 125},
            {.field = "billdate", .title = "制单日期", .width = 70, .display = Display::Date},
            {.field = "by_op", .title = "制单人", .width = 70},
            {.field = "by_customer", .title = "客户名称", .width = 120},
            {.field = "by_invoice", .title = "发票类别", .width = 80},
            {.field = "invoiceno", .title = "发票号码", .width = 80},
            {.field = "totalamount", .title = "总金额", .width = 80},
            {.field = "factamount", .title = "应结金额", .width = 65},
            {.field = "discamount", .title = "优惠金额", .width = 60},
            {.field = "payamount", .title = "本次现结", .width = 60},
            {.field = "by_chargetype", .title = "结算方式", .width = 80},
            {.field = "chargedate", .title = "结算日期", .width = 70, .display = Display::Date},
            {.field = "disc", .title = "整单折扣", .width = 60},
            {.field = "by_traffic", .title = "货运方式", .width = 70},
            {.field = "by_shop", .title = "购买商场", .width = 120},
            {.field = "linkman", .title = "联系人", .width = 80},
            {.field = "phone", .title = "联系电话", .width = 80},
            {.field = "adr", .title = "地址", .width = 100},
            {.field = "by_department", .title = "业务部门", .width = 70},
            {.field = "by_salesman", .title = "业务员", .width = 70},
            {.field = "empdate", .title = "审核时间", .width = 125},
            {.field = "by_emp", .title = "审核人", .width = 70},
            {.field = "remark", .title = "备注", .width = 200}};
}

// The first four columns are the frozen ones (.frozen = 4 in saleList), so a column put in before
// the fifth changes what stays in view. Unit prices, discount and tax rate carry no sum, as adding
// them up would mean nothing.
QVector<Column> saleRows()
{
    return {{.field = "by_salesman", .title = "业务员", .width = 80, .footer = FooterKind::Text, .footerText = "合计"},
            {.field = "by_goodsstore", .title = "仓库", .width = 100},
            {.field = "by_goodsno", .title = "编号", .width = 100},
            {.field = "by_goodsname", .title = "名称", .width = 120},
            {.field = "by_goodsmodal", .title = "规格型号", .width = 80},
            {.field = "by_goodsunit", .title = "单位", .width = 40},
            {.field = "by_goodscolor", .title = "颜色", .width = 50},
            {.field = "qty", .title = "开单数量", .width = 55, .footer = FooterKind::Sum},
            {.field = "outinqty", .title = "出入库数量", .width = 65, .footer = FooterKind::Sum},
            {.field = "expressqty", .title = "已配送数量", .width = 65},
            {.field = "oldprice", .title = "原始单价", .width = 60},
            {.field = "disc", .title = "折扣", .width = 45},
            {.field = "newprice", .title = "业务单价", .width = 60},
            {.field = "amount", .title = "金额", .width = 70, .footer = FooterKind::Sum},
            {.field = "taxrate", .title = "税率", .width = 45},
            {.field = "taxamount", .title = "税额", .width = 65, .footer = FooterKind::Sum},
            {.field = "goodsamount", .title = "价税合计", .width = 75, .footer = FooterKind::Sum},
            {.field = "discamount", .title = "优惠金额", .width = 60},
            {.field = "subsidy", .title = "补贴金额", .width = 70, .footer = FooterKind::Sum},
            {.field = "rebatesamount", .title = "返利金额", .width = 70, .footer = FooterKind::Sum},
            {.field = "deliver", .title = "需送货", .width = 50, .display = Display::Check},
            {.field = "install", .title = "需安装", .width = 50, .display = Display::Check},
            {.field = "qift", .title = "赠品", .width = 50, .display = Display::Check},
            {.field = "integral", .title = "兑换积分", .width = 70, .footer = FooterKind::Sum},
            {.field = "remark", .title = "备注", .width = 150},
            {.field = "referqty", .title = "被引用数量", .width = 65, .footer = FooterKind::Sum},
            {.field = "by_referbillcode", .title = "引用单号", .width = 125}};
}

// Both the commission and the reward tab use these columns, so a change here shows in both.
QVector<Column> lineColumns()
{
    return {{.field = "by_staffno", .title = "工号", .width = 100, .footer = FooterKind::Text, .footerText = "合计"},
            {.field = "by_staff", .title = "姓名", .width = 100},
            {.field = "billdate", .title = "日期", .width = 75, .display = Display::Date},
            {.field = "by_roletype", .title = "角色", .width = 100},
            {.field = "amount", .title = "金额", .width = 100, .footer = FooterKind::Sum},
            {.field = "remark", .title = "备注", .width = 200}};
}

// The names follow from the index: 1 gives TabSheet2, ClientDataSet4 and DBGridEh4, and 2 gives
// TabSheet3, ClientDataSet5 and DBGridEh5. Number 3 of the row sets and grids is left to the
// coupon tab.
frames::LowerTab linesTab(int index, const char *caption, int billType)
{
    // The condition is filled in two steps so that a placeholder survives. The first arg puts
    // billType in for %1, the second replaces %2 by the text "%1". For billType 1 this leaves "
    // a.billtype=1 and a.referbilltype=0 and a.referbillid=%1", ready for the saleid named in
    // link.
    return {.name = QStringLiteral("TabSheet%1").arg(index + 1),
            .caption = QString::fromUtf8(caption),
            .query = kLinesQuery,
            .condition = QStringLiteral(" a.billtype=%1 and a.referbilltype=0 and a.referbillid=%2").arg(billType).arg(
                QStringLiteral("%1")),
            .link = QStringLiteral("saleid"),
            .columns = lineColumns(),
            .rowsName = QStringLiteral("ClientDataSet%1").arg(index + 3),
            .gridName = QStringLiteral("DBGridEh%1").arg(index + 3)};
}

// The coupon lines of the sale with their coupon's name, amount and remark.
frames::LowerTab couponTab()
{
    // The names are written out because they do not follow linesTab's pattern: sheet 4 goes with
    // row set and grid 3. Keep them clear of the names linesTab makes.
    return {.name = QStringLiteral("TabSheet4"),
            .caption = QStringLiteral("优惠卷明细"),
            .query = kCouponLinesQuery,
            .condition = QStringLiteral(" a.saleid=%1"),
            .link = QStringLiteral("saleid"),
            .key = QStringLiteral("salevolumeid"),
            .columns = {{.field = "by_name", .title = "名称", .width = 150, .footer = FooterKind::Text,
                         .footerText = "合计"},
                        {.field = "by_price", .title = "金额", .width = 100, .footer = FooterKind::Sum},
                        {.field = "by_remark", .title = "备注", .width = 200}},
            .rowsName = QStringLiteral("ClientDataSet3"),
            .gridName = QStringLiteral("DBGridEh3")};
}

// The name of a command is its handle elsewhere: applyOwnActions, sideButtons and popupOrder refer
// to it as a string, so a renamed command has to be renamed there too. The compiler does not
// notice a mismatch.
QVector<Command> ownCommands()
{
    return {
        {.name = "editCommission", .caption = "修改提成奖惩", .right = "0400509",
         .run = [](FrameWindow &w) { editCommission(listOf(w)); }},
        {.name = "editCoupons", .caption = "修改优惠卷明细", .run = [](FrameWindow &w) { editCoupons(listOf(w)); }},
        {.name = "editBill",
         .caption = "修改单据",
         .shortcut = QKeySequence(Qt::CTRL | Qt::Key_E),
         .run = [](FrameWindow &w) { openCurrentBill(listOf(w), false); }},
        {.name = "sendSms", .caption = "发送短信", .run = [](FrameWindow &w) { sendSms(listOf(w)); }},
        frames::helpCommand(),
        {.name = "configureColumns",
         .caption = "我的配置列",
         .needsRow = false,
         .run =
             [](FrameWindow &w) {
                 // Works on the same caption and grid as the call made when the list opens, which
                 // passes 0 as its first argument and no parent window. The two calls have to keep
                 // the same caption.
                 PagedList &list = listOf(w);
                 ConfigureGridColumns(1, kCaption, list.grid(), &list);
             },
         .afterExport = true},
    };
}

// Runs while the program's static objects are set up. The search modes come from another source
// file, and they are fetched through a function that builds them on the call, because the order in
// which constants of different files are initialised is not fixed.
frames::BillListDecl saleList()
{
    frames::BillListDecl d{
        .list = {.formClass = "TForm_SS_Sale_Query1",
                 .caption = kCaption,
                 .query = kHeaderQuery,
                 .key = "saleid",
                 .rightItem = "04005",
                 .columns = headerColumns(),
                 .searchModes = saleBillSearchModes(),
                 .commands = ownCommands(),
                 .extendTop =
                     [](PagedList &list, QBoxLayout *bar) {
                         // No arguments are passed, so state and kind stay free in the dialog. The
                         // sale pickers open the same form class with both fixed.
                         frames::addAdvancedSearch(list, bar, QStringLiteral("TForm_SS_Sale_GroupCondition"));
                     },
                 .lowerTabs = {linesTab(kCommissionTab, "提成明细", 0), linesTab(kRewardTab, "奖惩明细", 1),
                               couponTab()},
                 .sideButtons = {{QStringLiteral("editCommission"), QStringLiteral("BitBtn4")}},
                 // 打印 is the top bar's only.
                 .popupOrder = {"audit", "unaudit", frames::kPopupSeparator, "deleteBill", frames::kPopupSeparator,
                                "editCommission", "editCoupons", frames::kPopupSeparator, "editBill", "operationLog",
                                "sendSms", "help", "refresh", "export", "configureColumns", frames::kPopupSeparator,
                                "close"}},
        .family = 1,
        .kind = 1,
        .noun = "销售单",
        .rows = {.caption = "销售明细",
                 .query = kRowsQuery,
                 .condition = " a.typeflag=0 and a.saleid=%1",
                 .link = "saleid",
                 .columns = saleRows(),
                 .frozen = 4}, // 业务员 仓库 编号 名称
        .reloadTabAfterAudit = true,
        .auditRight = "0400507",
        .unauditRight = "0400508",
        .deleteRight = "0400505",
        .printRight = "0400506",
        .print = printSale,
        .logKind = 4,
        .doubleClicked = [](PagedList &list) { openCurrentBill(list, rowState(list) != 0); },
        .actionsApplied = applyOwnActions,
    };
    // Added to the finished declaration before it is returned, since the registrar takes it as a
    // constant. The callback runs per opened list and gets that list's grid.
    d.list.opening = [](PagedList &list) { ConfigureGridColumns(0, kCaption, list.grid()); };
    return d;
}

// Nothing refers to this constant by name: its constructor does the registration. It must stay
// below kCaption, as constants of one file are initialised from top to bottom and saleList() reads
// the caption. The parameters called list in the functions above are unrelated to it.
const frames::BillListRegistrar list(saleList());

} // namespace

} // namespace vendrel::client::sales
