// SPDX-License-Identifier: GPL-3.0-or-later
// The technicians' work orders: 我的工单 (the operator's open work orders, with their
// service items and parts, edited, completed and cancelled through the dispatch
// dialogs) and 今日工单 (the work orders of a range of dispatch dates, of everyone or of
// one technician). Both list query 136, whose scope the server keeps: without 2402402
// an operator sees only the work orders he works on.
#include "client/office/desk/desk.h"

#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/detaillists.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/common/uihelpers.h"
#include "client/frames/framecore.h"
#include "client/frames/otheroperations.h"
#include "client/frames/pagedlist.h"
#include "client/frames/querydesk.h"
#include "client/print/printreport.h"
#include "client/session/appsrvdisp.h"

#include <QBoxLayout>
#include <QDateEdit>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace vendrel::client::office {

namespace {

using frames::Column;
using frames::Command;
using frames::Display;
using frames::FrameWindow;
using frames::PagedList;
using frames::PagedListDecl;
using frames::SearchMode;

const QString kAskCancel = QStringLiteral("是否确定该派工单【取消派工】？取消后将不能恢复！");
const QString kCancelFailed = QStringLiteral("取消派工失败！");
const QString kEditTip = QStringLiteral("修改派工单、服务项目、使用配件、技术员信息");
constexpr int kCancelDispatch = 3; // the dispatch action that cancels a work order

// The cast is unchecked. It holds because the functions using it are commands of a PagedListDecl,
// whose window is a PagedList; do not give them to another kind of window.
PagedList &listOf(FrameWindow &w) { return static_cast<PagedList &>(w); }

// The condition that makes a list 我的工单: open (state 0) and with the operator among its
// technicians. It begins with "and", so something must stand before it. Because it uses exists, a
// work order with two technicians stays one row. The staff id is read at each call and so follows
// the login.
QString mine()
{
    return QStringLiteral(" and a.billstate=0 and exists (select 1 from aa_worktechnician aa where "
                          "a.workdetailid=aa.workdetailid and aa.technicianid=%1)")
        .arg(clientContext().currentStaffId());
}

QString like(const QString &column) { return likeColumn(column); }
// Matches a name or its initials, so both 甲 and JI find 甲 with the code JIA. The brackets matter:
// "and" binds tighter than "or", and without them a condition joined on behind, such as the state
// in mine(), would bind to the second half only.
QString names(const QString &alias)
{
    return QStringLiteral(" (") + like(alias + QStringLiteral(".name")) + QStringLiteral(" or ") +
           like(alias + QStringLiteral(".namecode")) + QLatin1Char(')');
}
// A column of the work order's installation or repair order.
QString orderColumn(const QString &column)
{
    // Both orders are asked because one search mode serves both kinds: sn1 becomes a test on
    // ei.sn1 or er.sn1, bracketed for the same reason as in names().
    return QStringLiteral(" (") + like(QStringLiteral("ei.") + column) + QStringLiteral(" or ") +
           like(QStringLiteral("er.") + column) + QLatin1Char(')');
}

// The search modes of 我的工单 in the order the box shows them. That order is also their number, 0 for
// the bill code up to 12 for 显示全部, and the tests choose by it, so a mode put in between moves
// those behind it.
QVector<SearchMode> workModes()
{
    // The captions are UTF-8 bytes here and become QString below. The last entry wraps two
    // bracketed pairs in one more, as the mode's name lies under im for one kind of order and rm
    // for the other.
    const std::pair<const char *, QString> modes[] = {
        {"按派工单号查询", QLatin1Char(' ') + like(QStringLiteral("a.billcode"))},
        {"按工单类别查询", names(QStringLiteral("b"))},
        {"按产品品牌查询", names(QStringLiteral("i"))},
        {"按产品类别查询", names(QStringLiteral("j"))},
        {"按产品型号查询", names(QStringLiteral("k"))},
        {"按序列号1查询", orderColumn(QStringLiteral("sn1"))},
        {"按序列号2查询", orderColumn(QStringLiteral("sn2"))},
        {"按客户名称查询", names(QStringLiteral("f"))},
        {"按联系人查询", orderColumn(QStringLiteral("linkman"))},
        {"按联系电话查询", orderColumn(QStringLiteral("phone"))},
        {"按地址查询", orderColumn(QStringLiteral("adr"))},
        {"按安装/维修方式查询", QStringLiteral(" (") + names(QStringLiteral("im")) + QStringLiteral(" or") +
                                      names(QStringLiteral("rm")) + QLatin1Char(')')},
    };
    QVector<SearchMode> out;
    for (const auto &[caption, condition] : modes)
        out.append({.caption = QString::fromUtf8(caption), .condition = condition});
    // Has no condition of its own: choosing it leaves only what the list itself demands, for 我的工单
    // the operator's open work orders.
    out.append({.caption = QStringLiteral("显示全部")});
    return out;
}

// The columns both lists share. Only 今日工单 asks for the state, since 我的工单 holds work orders of
// state 0 alone and the column would say the same in each row.
QVector<Column> workColumns(bool withState)
{
    QVector<Column> c = {{.field = "by_billtype", .title = "属性", .width = 40},
                         {.field = "billcode", .title = "派工单号", .width = 120},
                         {.field = "by_customer", .title = "客户名称", .width = 120},
                         {.field = "by_worktype", .title = "工单类别", .width = 70},
                         {.field = "by_road", .title = "上门里程", .width = 60, .display = Display::Number},
                         {.field = "by_technician", .title = "技术员", .width = 80},
                         {.field = "by_brand", .title = "机器品牌", .width = 70},
                         {.field = "by_repairtype", .title = "机器类别", .width = 70},
                         {.field = "by_repairmodal", .title = "机器型号", .width = 80},
                         {.field = "by_sn1", .title = "序列号1", .width = 90},
                         {.field = "by_sn2", .title = "序列号2", .width = 90},
                         {.field = "by_affix", .title = "附件", .width = 80},
                         {.field = "billdate", .title = "派工时间", .width = 125, .display = Display::DateTime},
                         {.field = "by_op", .title = "派工人", .width = 70},
                         {.field = "by_linkman", .title = "联系人", .width = 70},
                         {.field = "by_phone", .title = "联系电话", .width = 90},
                         {.field = "by_adr", .title = "地址", .width = 150},
                         {.field = "by_mode", .title = "维修/安装方式", .width = 90},
                         {.field = "remark", .title = "备注", .width = 150}};
    // Position 1 puts the state between 属性 and 派工单号.
    if (withState)
        c.insert(1, {.field = "by_billstate", .title = "工单状态", .width = 60});
    return c;
}

// The kind of the current row's order: 0 installation, 1 for any other billtype. A value that is
// no number counts as 0 and so as installation. The dialogs number the same two kinds differently
// (14 and 13 in the viewer, 1 and 2 for the mileage, 1 and 0 for pictures), so each caller
// translates from here.
int kindOf(const RowSet &rows) { return rows.fieldValue(u"billtype").toInt() == 0 ? 0 : 1; }

// The work order's own order in its viewer.
void showOrder(FrameWindow &w)
{
    // The id handed on is referbillid, the order's, not the work order's own. Form and kind number
    // must change together: a work order of billtype 0 with referbillid 42 opens TForm_IS_Detail
    // with kind 14 and id 42.
    const RowSet &rows = listOf(w).rows();
    const bool installation = kindOf(rows) == 0;
    frames::openBill(&w, installation ? QStringLiteral("TForm_IS_Detail") : QStringLiteral("TForm_RP_Detail"),
                     {.kind = installation ? 14 : 13, .id = rows.fieldValue(u"referbillid").toLongLong(), .viewOnly = true},
                     QStringLiteral("单据明细"));
}

// Whether a dialog reports a change: 确认完工 and the batch dialogs say Processed, the
// work-order and amount editors Changed, and all of them saved.
bool reportsChange(const QWidget *d)
{
    // A null dialog counts as no change. A property the dialog never set reads as an invalid
    // QVariant, which is false, so each dialog needs to set only the one it uses.
    return d && (d->property("Processed").toBool() || d->property("saved").toBool() || d->property("Changed").toBool());
}

// A dispatch dialog on the current work order; the list is read again when it answers.
void runDispatchDialog(FrameWindow &w, const QString &form, const QString &caption)
{
    // Serves both 修改单据 and 确认完工, which differ only in form and caption. The values of the current
    // row are taken before the dialog runs, so the dialog keeps to the work order it was opened
    // for.
    PagedList &list = listOf(w);
    const RowSet &rows = list.rows();
    const auto d = frames::runRegisteredForm(&w, form,
                                             {{QStringLiteral("OrderKind"), kindOf(rows)},
                                              {QStringLiteral("BrandId"), rows.fieldValue(u"by_brandid").toInt()},
                                              {QStringLiteral("WorkDetailId"), rows.fieldValue(u"workdetailid")}},
                                             caption);
    // The list is read again in full, not patched, because a dialog may change columns that come
    // from other tables, and a completed work order may no longer belong in the list.
    if (reportsChange(d.get()))
        list.refresh();
}

// Cancels in four steps: the question, the reason dialog, the write on the server, and last the
// removal of the row here. Each step can end the command, and the list is not touched until the
// server has accepted the write.
void cancelDispatch(FrameWindow &w)
{
    PagedList &list = listOf(w);
    RowSet &rows = list.rows();
    if (!AskYesNo(&w, kAskCancel))
        return;
    // With EditCurrentRow false the dialog's answer is taken from its CancelId and CancelRemark
    // properties, and the write is made below.
    const auto d = frames::runRegisteredForm(
        &w, QStringLiteral("TForm_AA_Cancel"),
        {{QStringLiteral("EditCurrentRow"), false}, {QStringLiteral("ForInstallation"), kindOf(rows) == 0}},
        QStringLiteral("取消原因"));
    // No dialog, or one closed without a reason, gives 0, and the command ends before anything is
    // written.
    const qint64 reason = d ? d->property("CancelId").toLongLong() : 0;
    if (reason <= 0)
        return;
    // The assignments go to the server as SQL text: reason 5 with the remark 改期 gives
    // cancelid=5,uncomment='改期'. QuoteSql is needed because the remark is free text inside quotes.
    // It is filled in last, so a %1 typed into it is not taken for a placeholder.
    const QString set = QStringLiteral("cancelid=%1,uncomment='%2'")
                            .arg(reason)
                            .arg(QuoteSql(d->property("CancelRemark").toString()));
    const frames::WriteAnswer a = frames::callServer([&](AppSrvDisp &disp, QVariant &result) {
        // The request has no field names, so meaning rests on position: the order kind first, the
        // work order's id third, the assignments fifth, the operator seventh and the action last.
        // A value left out would shift those behind it.
        QVariant master = requestOf({kindOf(rows), 2, rows.fieldValue(u"workdetailid"), QString(), set, 0,
                                     clientContext().currentStaffId(), kCancelDispatch});
        // The call takes three pairs of counts and rows. All are zero and empty, because
        // cancelling changes the work order itself and sends no lines with it.
        QVariant counts = requestArray({QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")});
        QVariant none = requestArray({});
        QVariant c2 = counts, c3 = counts, n2 = none, n3 = none;
        return disp.DP_EditBill1(master, counts, none, c2, n2, c3, n3, result);
    });
    // Stands before the check of the answer so that it runs after a failed write too.
    ClearBatch();
    // A failed write is reported with kCancelFailed and leaves the row in the list, so the
    // operator can try again.
    if (!frames::reportWrite(&w, a, kCancelFailed))
        return;
    // A cancelled work order is no longer open, so its row is taken out here without another read.
    // The server already has the change; accepting it keeps the deletion from remaining as a
    // pending edit of the rows.
    rows.deleteRow(rows.currentRow());
    rows.acceptChanges();
}

// 上门里程 edits the mileage of the work order's own order (installation 1, repair 2); the
// work order's rows carry the order's mileage as by_road.
void mileage(FrameWindow &w)
{
    // The dialog gets no order id. It is handed the list's own rows by pointer, not a copy, and
    // finds the order and the column to show there, so the list has to stay open as long as the
    // dialog.
    PagedList &list = listOf(w);
    const auto d =
        frames::runRegisteredForm(&w, QStringLiteral("TForm_AA_ISRP_Edit1"),
                                  {{QStringLiteral("OrderType"), kindOf(list.rows()) == 0 ? 1 : 2},
                                   {QStringLiteral("AmountKind"), 2},
                                   {QStringLiteral("ShownColumn"), QStringLiteral("by_road")},
                                   {QStringLiteral("listRows"), QVariant::fromValue<QObject *>(&list.rows())}},
                                  QStringLiteral("上门里程"));
    if (reportsChange(d.get()))
        list.refresh();
}

void pictures(FrameWindow &w)
{
    // The pictures belong to the order, hence referbillid: two work orders of one repair open the
    // same pictures. The kind is the reverse of kindOf, 1 for installation and 0 for repair. The
    // answer is not looked at, since the list has no column for pictures.
    const RowSet &rows = listOf(w).rows();
    frames::runRegisteredForm(&w, QStringLiteral("TForm_AA_Picconfig"),
                              {{QStringLiteral("pictureKind"), kindOf(rows) == 0 ? 1 : 0},
                               {QStringLiteral("billId"), rows.fieldValue(u"referbillid")}},
                              QStringLiteral("图片管理"));
}

// 打印 of 我的工单: the current work order's dispatch slip, or the batch print of one
// order kind with the current work order alone when it is of that kind.
void printWorkOrder(PagedList &list)
{
    // The print menu calls this directly and not through one of the list's commands, so an empty
    // list has to be caught here before the current row is read.
    const RowSet &rows = list.rows();
    if (rows.isEmpty())
        return;
    PrintReport(0, rows.fieldValue(u"workdetailid").toInt(), QString(), kindOf(rows) == 0 ? 600 : 502, &list);
}

void printBatch(PagedList &list, int kind)
{
    const RowSet &rows = list.rows();
    // The emptiness test must come first, as kindOf reads the current row. With repair work order
    // 88 current, the repair batch gets 88 and the installation batch 0; an empty list gives 0 for
    // both.
    const qint64 id = !rows.isEmpty() && kindOf(rows) == kind ? rows.fieldValue(u"workdetailid").toLongLong() : 0;
    frames::runRegisteredForm(&list, QStringLiteral("TForm_AA_Dispatch_Print1"),
                              {{QStringLiteral("OrderKind"), kind}, {QStringLiteral("WorkDetailId"), id}},
                              QStringLiteral("派工单(批量)"));
}

// 我的工单's buttons: 修改单据 (its balloon tip says what the dialog changes), 确认完工
// and 取消派工; 打印 with its menu; 其它操作, the list's popup menu under the button.
void addTopButtons(PagedList &list, QBoxLayout *bar)
{
    QWidget *top = bar->parentWidget();
    // The names N1, N2 and N3 tie these buttons to the commands declared in myWork(). A command
    // renamed there must be renamed here and in the double click of the service items.
    QToolButton *edit = list.commandButton(QStringLiteral("N1"), QStringLiteral("SpdEdit"), top);
    InstallHintBalloon(edit, kEditTip, &list);
    bar->addWidget(edit);
    bar->addWidget(list.commandButton(QStringLiteral("N2"), QStringLiteral("SpdFinish"), top));
    bar->addWidget(list.commandButton(QStringLiteral("N3"), QStringLiteral("SpdCancel"), top));
    // The list owns the menu, because QToolButton::setMenu does not take ownership.
    auto *menu = new QMenu(&list);
    menu->setObjectName(QStringLiteral("PopupMenu2"));
    // The type std::function lets the plain function and the two lambdas stand in one table.
    const struct {
        const char *name, *caption;
        std::function<void(PagedList &)> run;
    } items[] = {{"N7", "派工单", printWorkOrder},
                 {"N8", "安装派工单(批量)", [](PagedList &l) { printBatch(l, 0); }},
                 {"N9", "维修派工单(批量)", [](PagedList &l) { printBatch(l, 1); }}};
    for (const auto &item : items) {
        QAction *a = menu->addAction(QString::fromUtf8(item.caption));
        a->setObjectName(QString::fromLatin1(item.name));
        // The function is copied into the connection because the table is gone once this function
        // returns. The list is the connection's context, so the connection ends with the list and
        // its reference is not used afterwards.
        QObject::connect(a, &QAction::triggered, &list, [&list, run = item.run] { run(list); });
    }
    auto *button = new QToolButton(&list);
    button->setObjectName(QStringLiteral("SpdPrint"));
    button->setText(QStringLiteral("打印"));
    button->setMenu(menu);
    // The button has no action of its own; a plain click opens the menu at once.
    button->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(button);
    bar->addWidget(frames::otherOperationsButton(list, QStringLiteral("SpdOperator"), top));
}

// Describes 我的工单 as data for PagedList. Its grid is read-only: changes go through the commands'
// dialogs, and the restriction to the operator's work orders is added by the two functions set
// below.
PagedListDecl myWork()
{
    // The neutral 1=1 gives mine(), which begins with "and", something to follow.
    PagedListDecl d{.formClass = QStringLiteral("TForm_OA_Mywork"),
                    .caption = QStringLiteral("我的工单"),
                    .query = 136,
                    .condition = QStringLiteral(" 1=1"),
                    .table = QStringLiteral("aa_workdetail"),
                    .key = QStringLiteral("workdetailid"),
                    .codeField = QStringLiteral("billcode"),
                    .columns = workColumns(false),
                    .searchModes = workModes(),
                    .markField = QString(),
                    .layoutForm = 21,
                    .readOnly = true,
                    .likeEscape = true,
                    .painter = {.stripe = QColor(231, 242, 245)},
                    .popupName = QStringLiteral("AutoResfreshPop1")};
    // The first three change the work order and have buttons at the top; the others open or edit
    // its underlying order. The names are looked up elsewhere in this file as well.
    d.commands = {
        {.name = "N1", .caption = "修改单据",
         .run = [](FrameWindow &w) {
             runDispatchDialog(w, QStringLiteral("TForm_AA_Dispatch_Edit1"), QStringLiteral("修改派工单"));
         }},
        {.name = "N2", .caption = "确认完工",
         .run = [](FrameWindow &w) {
             runDispatchDialog(w, QStringLiteral("TForm_AA_Dispatch_Edit2"), QStringLiteral("确认完工"));
         }},
        {.name = "N3", .caption = "取消派工", .run = cancelDispatch},
        {.name = "N4", .caption = "单据明细", .run = showOrder},
        {.name = "N5", .caption = "上门里程", .run = mileage},
        {.name = "N6", .caption = "图片管理", .run = pictures}};
    // A function and not a fixed text, because this declaration is built at program start, before
    // anyone has logged in, when there is no staff id to put in. It keeps a search within the
    // operator's open work orders.
    d.conditionSuffix = [](PagedList &) { return mine(); };
    // Gives the list the same restriction as it opens, before a search has been made. It is set
    // here and not in .condition because of the staff id.
    d.opening = [](PagedList &list) { list.setCondition(QStringLiteral(" 1=1") + mine()); };
    d.extendTop = addTopButtons;
    // Each tab follows the current work order: the value of the link column takes the place of %1,
    // so work order 88 asks for a.workdetailid=88. Amounts and quantities are summed in the
    // footer; unit prices, discounts and tax rates are not, as their sums would mean nothing.
    d.lowerTabs = {{.name = QStringLiteral("TabSheet1"),
                    .caption = QStringLiteral("服务项目"),
                    .query = 81,
                    .condition = QStringLiteral(" a.workdetailid=%1"),
                    .link = QStringLiteral("workdetailid"),
                    .key = QStringLiteral("servicedetailid"),
                    .columns = {{.field = "by_serviceno", .title = "编号", .width = 70, .footer = FooterKind::Text,
                                 .footerText = "合计"},
                                {.field = "by_servicename", .title = "名称", .width = 120},
                                {.field = "by_chargeflag", .title = "结算方式", .width = 60},
                                {.field = "oldamount", .title = "原服务费", .width = 70, .footer = FooterKind::Sum},
                                {.field = "disc", .title = "折扣", .width = 50},
                                {.field = "newamount", .title = "现服务费", .width = 70, .footer = FooterKind::Sum},
                                {.field = "remark", .title = "备注", .width = 150}},
                    .rowsName = QStringLiteral("ClientDataSet2"),
                    .gridName = QStringLiteral("DBGridEh2"),
                    // A double click on the service items edits the work order, as 修改单据.
                    .doubleClicked =
                        [](PagedList &list) {
                            // Goes through the command's action instead of calling the dialog, so
                            // an operator for whom 修改单据 is disabled cannot reach it by a double
                            // click either.
                            if (QAction *edit = list.command(QStringLiteral("N1")); edit && edit->isEnabled())
                                edit->trigger();
                        }},
                   {.name = QStringLiteral("TabSheet2"),
                    .caption = QStringLiteral("使用配件"),
                    .query = 82,
                    .condition = QStringLiteral(" a.workdetailid=%1"),
                    .link = QStringLiteral("workdetailid"),
                    .key = QStringLiteral("goodsdetailid"),
                    .columns = {{.field = "by_goodsstore", .title = "仓库", .width = 70, .footer = FooterKind::Text,
                                 .footerText = "合计"},
                                {.field = "by_goodsno", .title = "编号", .width = 70},
                                {.field = "by_goodsname", .title = "名称", .width = 100},
                                {.field = "by_goodsmodal", .title = "规格型号", .width = 80},
                                {.field = "by_goodsunit", .title = "单位", .width = 40},
                                {.field = "qty", .title = "使用数量", .width = 60, .footer = FooterKind::Sum},
                                {.field = "oldprice", .title = "原始单价", .width = 60},
                                {.field = "disc", .title = "折扣", .width = 50},
                                {.field = "newprice", .title = "业务单价", .width = 60},
                                {.field = "amount", .title = "金额", .width = 60, .footer = FooterKind::Sum},
                                {.field = "taxrate", .title = "税率", .width = 50},
                                {.field = "taxamount", .title = "税额", .width = 60, .footer = FooterKind::Sum},
                                {.field = "goodsamount", .title = "价税合计", .width = 70, .footer = FooterKind::Sum},
                                {.field = "remark", .title = "备注", .width = 150}},
                    .rowsName = QStringLiteral("ClientDataSet3"),
                    .gridName = QStringLiteral("DBGridEh3")}};
    return d;
}

// Finds a date box by its object name, which must be one of the two given in todayWork(). Until
// the boxes exist the workstation's day stands in, so a condition can be built at any time.
QDate pickerDate(const PagedList &list, const char *name)
{
    const auto *e = list.findChild<QDateEdit *>(QString::fromLatin1(name));
    return e ? e->date() : workstationToday();
}

// Both ends count: with 2013-11-20 in both boxes a work order of 23:59 that day is found. The text
// has no leading "and", so it must come first in a condition, with technicianPart() behind it.
QString datesOf(const PagedList &list)
{
    return frames::dateRangeCondition(QStringLiteral("a.billdate"), pickerDate(list, "DateTimePicker1"),
                                      pickerDate(list, "DateTimePicker2"));
}

// No node means everyone and adds nothing; a node with id 7 leaves the work orders that have
// technician 7. Unlike mine() it says nothing of the state, so finished and cancelled ones are
// listed too.
QString technicianPart(const frames::TreeNode *node)
{
    if (!node)
        return QString();
    return QStringLiteral(" and exists (select 1 from aa_worktechnician aa where a.workdetailid=aa.workdetailid and "
                          "aa.technicianid=%1)")
        .arg(node->id);
}

// Takes the state from the row being painted, not from the current one. An invalid colour means
// the row has none of its own, and callers must test for that. A state that is no number reads as
// 0 and comes out red.
QColor workStateColour(const RowSet &rows, int row)
{
    switch (rows.value(row, u"billstate").toInt()) {
    case 0:
        return QColor(Qt::red);
    case 20:
        return QColor(Qt::magenta);
    default:
        return QColor();
    }
}

// Describes 今日工单. Its conditions come from the date boxes and the technician tree, not from typed
// text, and it offers no command that changes a work order.
PagedListDecl todayWork()
{
    // With no mode box and no text box the one search mode is only a carrier: its condition is a
    // bare %1, and searchCondition below supplies what is asked.
    PagedListDecl d{.formClass = QStringLiteral("TForm_OA_Todaywork"),
                    .caption = QStringLiteral("今日工单"),
                    .query = 136,
                    .table = QStringLiteral("aa_workdetail"),
                    .key = QStringLiteral("workdetailid"),
                    .codeField = QStringLiteral("billcode"),
                    .rightItem = QStringLiteral("24024"),
                    .columns = workColumns(true),
                    .searchModes = {{.caption = QStringLiteral("查询"), .condition = QStringLiteral("%1")}},
                    .markField = QString(),
                    .readOnly = true,
                    .modeBox = false,
                    .searchText = false,
                    .listTree = {.query = 35,
                                 .condition = QStringLiteral(" a.useflag=0 and a.technician=1"),
                                 .idField = QStringLiteral("staffid"),
                                 .caption = QStringLiteral("技术员")},
                    // An open work order in red, a cancelled one in fuchsia, also when selected.
                    .painter = {.stripe = QColor(255, 240, 244),
                                .text = workStateColour,
                                .selectionText =
                                    [](const RowSet &rows, int row) {
                                        // A selected row needs a colour in any case, so those
                                        // without one turn white: state 1 gives white, state 0
                                        // stays red.
                                        const QColor c = workStateColour(rows, row);
                                        return c.isValid() ? c : QColor(Qt::white);
                                    }},
                    .popupName = QStringLiteral("AutoResfreshPop1")};
    d.exportRight = QStringLiteral("2402409"); // the office area's 06 is 打印, 09 导出
    d.commands = {{.name = "N4", .caption = "单据明细", .run = showOrder}};
    // A double click may come while the list is empty, and showOrder would then have no row to
    // take the order from.
    d.doubleClicked = [](PagedList &list) {
        if (!list.rows().isEmpty())
            showOrder(list);
    };
    // Today is the server's day: the opening list is the server's day's (the search the
    // server fills with it, read with the tree), and the date boxes start on it (the
    // workstation's when the server does not answer).
    d.openingSearch = QStringLiteral("today");
    // The server's day is asked for ahead of time because the date boxes need it as soon as they
    // are made.
    d.readsAhead = [] { return QList<ListRead>{serverTodayRead()}; };
    d.extendTop = [](PagedList &, QBoxLayout *bar) {
        QWidget *top = bar->parentWidget();
        const QDate today = serverToday().value_or(workstationToday());
        // Counts the place of the next widget, so the dates go in front of what the bar already
        // holds: the label at 0, the first box at 1, 至 at 2 and the second box at 3.
        int at = 0;
        bar->insertWidget(at++, new QLabel(QStringLiteral("派工日期："), top));
        // These are the names pickerDate() looks for. A box renamed here alone would not be found,
        // and its date would quietly become the workstation's day.
        for (const char *name : {"DateTimePicker1", "DateTimePicker2"}) {
            auto *e = new QDateEdit(today, top);
            e->setObjectName(QString::fromLatin1(name));
            e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            e->setCalendarPopup(true);
            bar->insertWidget(at++, e);
            // The count is 2 only right after the first box, so 至 stands once, between the two.
            if (at == 2)
                bar->insertWidget(at++, new QLabel(QStringLiteral("至"), top));
        }
    };
    // A click in the tree keeps the days in the boxes, and 查询 below keeps the technician chosen in
    // the tree: both build the same condition from both parts, so the order in which the user sets
    // them does not matter.
    d.nodeCondition = [](const PagedList &list, const frames::TreeNode *node) {
        return datesOf(list) + technicianPart(node);
    };
    // The text argument is left unnamed because this list has no text box to fill it.
    d.searchCondition = [](const PagedList &list, const QString &, const frames::TreeNode *node) {
        return datesOf(list) + technicianPart(node);
    };
    return d;
}

// Both declarations are built while the program starts, before main and before any login. Whatever
// needs the operator, the server or the clock therefore has to stay inside the functions they
// carry, which run when a list is opened or searched.
const frames::PagedListRegistrar myWorkList(myWork());
const frames::PagedListRegistrar todayWorkList(todayWork());

} // namespace

} // namespace vendrel::client::office
