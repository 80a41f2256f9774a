// SPDX-License-Identifier: GPL-3.0-or-later
// 工程施工 (TForm_EP_Control): the engineering orders in construction, on the service desk
// helper, with the work orders of the current order (query 195) below. Its own: 工期结算
// and 工期反结算, 调度派工, 施工完成 (the batch step dialog), 取消工程, 信息费结算 or its
// reversal by the current row's flag at the click, 修改单据, 序列号明细, 工程进度, 额外成本,
// the work-order commands (修改派工单, 确认完工 / 反确认完工, 取消派工, 短信派工) and the prints
// 派工单 (901) and 派工单(批量). Rows not yet dispatched (no technician) are marked.
#include "client/common/clientcontext.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/pagedlist.h"
#include "client/print/printreport.h"
#include "client/service/desks/servicedesk.h"
#include "client/service/engineering/deskparts.h"
#include "client/service/steps/dispatchcalls.h"
#include "client/session/appsrvdisp.h"

#include <QAction>
#include <QBoxLayout>

namespace vendrel::client::engineering {

using desks::currentOrder;
using desks::openForm;
using frames::Column;
using frames::Command;
using frames::Display;
using frames::PagedList;

namespace {

// The dialogs receive this as OrderKind, and sendStep, confirmedStep and sendDispatch receive it
// as their kind. The lower tab's condition does not use it but writes its own literal
// a.billtype=2.
constexpr int kKind = 2; // engineering in ISRP_EditBill and DP_EditBill1
// Index into kDesk.lowerTabs, whose single entry is workTab(). A tab inserted before that one
// would shift the index, and every work-order function here would then read the wrong rows.
constexpr int kWorkTab = 0;
constexpr int kWorkOrderReport = 901;
// Used for the list's filter and again for the advanced search, so both stay on the same state.
// Objects in one translation unit are initialised from top to bottom, so this has to stay above
// kDesk and controlDesk, which read it while being built.
const QString kState = QStringLiteral(" a.billstate=2");
const QString kAskCancel = QStringLiteral("是否确定该工程单【取消工程】？取消后将不能恢复！");
const QString kCancelled = QStringLiteral("取消工程成功！转入工程审核中！");
const QString kCancelFailed = QStringLiteral("取消工程失败！");
const QString kAskUndoInfo = QStringLiteral("是否确定该服务单【信息费反结算】？");
const QString kUndoInfoFailed = QStringLiteral("信息费反结算失败！");
const QString kAskUndoComplete = QStringLiteral("是否确定该派工单【反确认完工】？");
const QString kUndoCompleteFailed = QStringLiteral("反确认完工失败！");
const QString kAskCancelWork = QStringLiteral("是否确定该派工单【取消派工】？取消后将不能恢复！");
const QString kCancelWorkFailed = QStringLiteral("取消派工失败！");

// The pointer is dereferenced unchecked, so callers need a desk on which the lower tab exists.
RowSet &works(PagedList &desk) { return *desk.tabRows(kWorkTab); }
// The tab's set may not be loaded, may be loaded with no rows, or may have rows but none current,
// so all three are tested before a row counts as selected.
bool hasWork(PagedList &desk)
{
    RowSet &w = works(desk);
    return w.isActive() && !w.isEmpty() && w.currentRow() >= 0;
}
// Gives 0 when no work order is selected, so a dialog opened without a selection gets WorkDetailId
// 0 rather than the id of some other row.
qint64 currentWork(PagedList &desk) { return hasWork(desk) ? works(desk).fieldValue(u"workdetailid").toLongLong() : 0; }
// False means either that the flag is unset or that the list is empty. A caller that must tell the
// two apart has to test the list itself, as undoSettle does.
bool flag(PagedList &desk, QStringView field) { return !desk.rows().isEmpty() && desk.rows().fieldValue(field).toBool(); }
qint64 orderValue(PagedList &desk, QStringView field)
{
    return desk.rows().isEmpty() ? 0 : desk.rows().fieldValue(field).toLongLong();
}
// The dialogs report back through dynamic properties, and any one of the four is enough. A
// property that was never set reads as an invalid QVariant, which toBool turns into false, so a
// dialog closed without doing anything counts as unanswered, as does a null pointer.
bool answered(const std::unique_ptr<QWidget> &dialog)
{
    return dialog && (dialog->property("Processed").toBool() || dialog->property("saved").toBool() ||
                      dialog->property("Changed").toBool() || dialog->property("Dispatched").toBool());
}
// Wraps the bare address of the desk's own row set: no copy is made and no ownership passes. What
// a dialog writes through it lands in the desk's rows, and the pointer is good only while the desk
// lives.
QVariant rowsOf(PagedList &desk) { return QVariant::fromValue<QObject *>(&desk.rows()); }

// The order commands' enabling after a settlement or its reversal: 工期反结算 only for a
// settled order, 信息费结算's caption by the fee's flag.
void updateOrderActions(PagedList &desk)
{
    const bool has = !desk.rows().isEmpty();
    // This pass has to come before the N7 line below, which narrows the result: with a row present
    // N7 is first enabled and then set by the settlement flag, while on an empty list it stays
    // disabled.
    for (const char *name : {"N1", "N7", "N2", "N12", "N9", "progress", "N18", "N20", "operationLog", "N8"})
        desk.setCommandEnabled(QString::fromLatin1(name), has);
    if (has)
        desk.setCommandEnabled(QStringLiteral("N7"), flag(desk, u"customerchargeflag"));
    // Only the caption changes here. infoFee reads the flag again at the click, so the branch
    // taken depends on the row and not on the text shown.
    if (QAction *a = desk.command(QStringLiteral("N18")))
        a->setText(flag(desk, u"providerinfoamountchargeflag") ? QStringLiteral("信息费反结算")
                                                              : QStringLiteral("信息费结算"));
}

// A dialog that marks or updates rows of the desk (DeleteDS), the work orders loaded once
// at its end. After a run the desk reads its list again: the reversal leaves the desk's
// rows as they were (an order whose last record it took back is settled no more), and a
// run whose answer never came marked nothing.
bool runOverRows(PagedList &desk, const QString &formClass, QVariantMap args, const QString &caption)
{
    // The map is taken by value, so these common keys are added to the caller's own without
    // touching the caller's map. A caller's entry under one of the three names would be
    // overwritten.
    args.insert(QStringLiteral("OrderKind"), kKind);
    args.insert(QStringLiteral("OrderId"), currentOrder(desk));
    args.insert(QStringLiteral("DeleteDS"), rowsOf(desk));
    bool done = false;
    desk.whileRefreshing([&] {
        // The dialog is a temporary that lives until the end of this statement, long enough for
        // answered to read its properties, and it is destroyed before the refresh starts.
        done = answered(openForm(desk, formClass, args, caption));
        if (done)
            desk.refresh();
    });
    // Comes after the refresh so that the flags are read from the newly loaded rows. An unanswered
    // dialog leaves both the list and the commands as they were.
    if (done)
        updateOrderActions(desk);
    return done;
}

void settle(PagedList &desk)
{
    // There is no CheckRight here because right 3000104 is declared on command N1. undoSettle asks
    // for its right itself, after its own test of the row.
    runOverRows(desk, QStringLiteral("TForm_AA_CustomerCharge2"),
                {{QStringLiteral("CurrentCustomerId"), orderValue(desk, u"customerid")}}, QStringLiteral("工期结算"));
}

// 工期反结算: nothing for an order not settled; on an empty list the dialog opens on no order.
void undoSettle(PagedList &desk)
{
    // The emptiness test is needed because flag also gives false for an empty list, and without it
    // that case would return here too. Standing before the right check, it makes a click on an
    // unsettled order end without any question of rights.
    if (!desk.rows().isEmpty() && !flag(desk, u"customerchargeflag"))
        return;
    if (!CheckRight(QStringLiteral("3000105"), &desk))
        return;
    runOverRows(desk, QStringLiteral("TForm_AA_CustomerHedge"),
                {{QStringLiteral("CurrentCustomerId"), orderValue(desk, u"customerid")}}, QStringLiteral("工期反结算"));
}

void dispatchOrder(PagedList &desk)
{
    const qint64 id = currentOrder(desk);
    const std::unique_ptr<QWidget> d = openForm(desk, QStringLiteral("TForm_EP_Dispatch"),
                                                {{QStringLiteral("EngineeringId"), id},
                                                 {QStringLiteral("OrderKind"), kKind},
                                                 {QStringLiteral("OrderId"), id}},
                                                QStringLiteral("调度派工"));
    if (answered(d))
        desk.loadLowerTab();
}

// 施工完成: the batch step dialog in its move-to-audit mode; the orders it moved leave the list.
void toAudit(PagedList &desk)
{
    // ToConstruction false selects the direction. Command N2 has needsRow false, so this also runs
    // on an empty list and passes on whatever currentOrder gives then.
    desks::runStepDialog(desk, QStringLiteral("TForm_EP_Control_Finish"),
                         {{QStringLiteral("OrderKind"), kKind},
                          {QStringLiteral("EngineeringId"), currentOrder(desk)},
                          {QStringLiteral("ToConstruction"), false}},
                         QStringLiteral("施工完成"));
}

void cancelOrder(PagedList &desk)
{
    if (!AskYesNo(&desk, kAskCancel))
        return;
    // No value means the reason was not given, and nothing is sent. A reason that is present but
    // empty still has a value and goes on to the server.
    const std::optional<QString> text = cancelReason(desk);
    if (!text)
        return;
    const frames::WriteAnswer a = desks::sendStep(desk, *text, 100, kKind);
    // Runs before the answer is examined, so it happens after a failed step as well as after a
    // successful one.
    ClearBatch();
    // On failure the order stays in the list. The success message and the removal of the row are
    // reached only once the write is reported as good.
    if (!frames::reportWrite(&desk, a, kCancelFailed))
        return;
    ShowMessage(&desk, kCancelled);
    desks::dropCurrent(desk);
}

// 信息费结算 or its reversal, chosen by the current row's flag at the click.
void infoFee(PagedList &desk)
{
    // One command serves two actions with different rights, 3000116 for the reversal and 3000115
    // for the settlement. Command N18 therefore declares no right, and each branch checks its own.
    // On an empty list flag is false, so the settlement branch runs with provider id 0.
    if (flag(desk, u"providerinfoamountchargeflag")) {
        if (!CheckRight(QStringLiteral("3000116"), &desk))
            return;
        if (!desks::confirmedStep(desk, kAskUndoInfo, QString(), 9, kUndoInfoFailed, kKind))
            return;
        // The reversal touches one field, so the current row is corrected in place instead of
        // reading the list again. The flag must be cleared before updateOrderActions, which then
        // turns the caption back to 信息费结算.
        RowSet &rows = desk.rows();
        rows.setValue(rows.currentRow(), u"providerinfoamountchargeflag", false);
        rows.acceptChanges();
        updateOrderActions(desk);
        return;
    }
    if (!CheckRight(QStringLiteral("3000115"), &desk))
        return;
    runOverRows(desk, QStringLiteral("TForm_AA_InfoamountCharge1"),
                {{QStringLiteral("CurrentInfoProviderId"), orderValue(desk, u"providerinfoid")}},
                QStringLiteral("信息费结算"));
}

void editOrder(PagedList &desk)
{
    // The dialog gets the desk's live rows as EditOldDS, and its result is dropped: no reload
    // follows here. Right 3000103 is not checked inside, so each way in must do it; N9 declares it
    // and the double click asks for it.
    openForm(desk, QStringLiteral("TForm_EP_EditBill"),
             {{QStringLiteral("EditAction"), 0},
              {QStringLiteral("EngineeringId"), currentOrder(desk)},
              {QStringLiteral("EditOldDS"), rowsOf(desk)}},
             QStringLiteral("修改单据"));
}

void serials(PagedList &desk)
{
    openForm(desk, QStringLiteral("TForm_EP_Engineeringsn"), {{QStringLiteral("EngineeringId"), currentOrder(desk)}},
             QStringLiteral("序列号明细"));
}

// ---------------------------------------------------------------- work orders

void editWork(PagedList &desk)
{
    RowSet &w = works(desk);
    const std::unique_ptr<QWidget> d =
        openForm(desk, QStringLiteral("TForm_AA_Dispatch_Edit1"),
                 {{QStringLiteral("OrderKind"), kKind},
                  {QStringLiteral("BrandId"), w.fieldValue(u"by_brandid").toInt()},
                  {QStringLiteral("WorkDetailId"), currentWork(desk)}},
                 QStringLiteral("修改派工单"));
    if (answered(d))
        desk.loadLowerTab();
}

void completeOrUndo(PagedList &desk)
{
    // State 0 opens the completion dialog and any other value goes on to the reversal. toInt makes
    // a null state 0, so that counts as not completed. MenuItem10 declares no right because the
    // two paths need different ones.
    if (works(desk).fieldValue(u"billstate").toInt() == 0) {
        if (!CheckRight(QStringLiteral("3000119"), &desk))
            return;
        const std::unique_ptr<QWidget> d = openForm(
            desk, QStringLiteral("TForm_AA_Dispatch_Edit2"),
            {{QStringLiteral("OrderKind"), kKind}, {QStringLiteral("WorkDetailId"), currentWork(desk)}},
            QStringLiteral("确认完工"));
        if (answered(d))
            desk.loadLowerTab();
        return;
    }
    // The right is tested first, and the short circuit keeps the question from a user who lacks
    // it.
    if (!CheckRight(QStringLiteral("3000120"), &desk) || !AskYesNo(&desk, kAskUndoComplete))
        return;
    const frames::WriteAnswer a = steps::sendDispatch(
        {.orderKind = kKind, .workDetailId = currentWork(desk), .action = steps::DispatchAction::UndoComplete});
    if (frames::reportWrite(&desk, a, kUndoCompleteFailed))
        desk.loadLowerTab();
}

void cancelWork(PagedList &desk)
{
    // State 20, which the tab paints magenta, ends here silently, before the right, the question
    // or the reason is asked for.
    if (works(desk).fieldValue(u"billstate").toInt() == 20)
        return;
    if (!CheckRight(QStringLiteral("3000121"), &desk) || !AskYesNo(&desk, kAskCancelWork))
        return;
    const std::optional<QString> text = cancelReason(desk);
    if (!text)
        return;
    // The reason travels in values. Designated initialisers must follow the order in which the
    // struct declares its members, so these lines cannot be rearranged freely.
    const frames::WriteAnswer a = steps::sendDispatch({.orderKind = kKind,
                                                       .mode = steps::HeaderMode::Change,
                                                       .workDetailId = currentWork(desk),
                                                       .values = *text,
                                                       .action = steps::DispatchAction::Cancel});
    if (frames::reportWrite(&desk, a, kCancelWorkFailed))
        desk.loadLowerTab();
}

void smsWork(PagedList &desk)
{
    // The message placeholders are filled from the order's row in the upper list, while
    // WorkDetailId comes from the row selected in the lower tab.
    RowSet &rows = desk.rows();
    openForm(desk, QStringLiteral("TForm_OA_Sms_Send3"),
             {{QStringLiteral("PlaceholderTexts"), desks::smsPlaceholders(rows, rows.currentRow())},
              {QStringLiteral("OrderKind"), kKind},
              {QStringLiteral("WorkDetailId"), currentWork(desk)}},
             QStringLiteral("短信派工"));
}

// Runs when the tab's current row changes. Enabling and the completion caption come from the same
// workOrderActions result, so the two cannot disagree about the row's state.
void updateWorkActions(PagedList &desk, RowSet &)
{
    const WorkOrderActions a = workOrderActions(hasWork(desk), works(desk).fieldValue(u"billstate").toInt());
    desk.setCommandEnabled(QStringLiteral("MenuItem6"), a.edit);
    desk.setCommandEnabled(QStringLiteral("MenuItem10"), a.complete);
    desk.setCommandEnabled(QStringLiteral("MenuItem11"), a.cancel);
    desk.setCommandEnabled(QStringLiteral("N24"), a.sms);
    if (QAction *c = desk.command(QStringLiteral("MenuItem10")))
        c->setText(a.completeCaption);
}

frames::LowerTab workTab()
{
    const auto run = desks::onDesk;
    // State 0 gives red and 20 gives magenta; any other value, say 5, gives a default QColor,
    // which is invalid and so names no colour. The painter uses this for normal and selected text
    // alike, so selecting a row does not hide its state.
    auto textOf = [](const RowSet &rows, int row) {
        const int state = rows.value(row, u"billstate").toInt();
        return state == 0 ? QColor(Qt::red) : state == 20 ? QColor(Qt::magenta) : QColor();
    };
    // Command names are plain strings repeated in commands, toolButtons, updateWorkActions and the
    // double click, so a rename has to reach all of them. The key, workdetailid, is the field
    // currentWork reads. The %1 in the condition takes the order's engineeringid: order 57 gives
    // a.referbillid=57.
    return {
        .name = "TabSheet2",
        .caption = "派工信息",
        .query = 195,
        .condition = " a.billtype=2 and a.referbillid=%1",
        .link = "engineeringid",
        .key = "workdetailid",
        .columns = {{.field = "printqty", .title = "打印", .width = 40, .display = Display::Mark},
                    {.field = "billcode", .title = "派工单号", .width = 110},
                    {.field = "by_billstate", .title = "工单状态", .width = 60},
                    {.field = "by_worktype", .title = "工单类别", .width = 80},
                    {.field = "billdate", .title = "派工时间", .width = 125, .display = Display::DateTime},
                    {.field = "by_technician", .title = "技术员", .width = 100},
                    {.field = "by_op", .title = "派工人", .width = 70},
                    {.field = "enddate", .title = "完工时间", .width = 125, .display = Display::DateTime},
                    {.field = "by_cancel", .title = "取消原因", .width = 80},
                    {.field = "uncomment", .title = "取消备注", .width = 100},
                    {.field = "remark", .title = "备注", .width = 150}},
        .rowsName = "ClientDataSet3",
        .gridName = "DBGridEh3",
        .hint = "单击右键操作派工单",
        .commands = {{.name = "MenuItem6", .caption = "修改派工单", .right = "3000118", .run = run(editWork)},
                     {.name = "MenuItem10", .caption = "确认完工", .run = run(completeOrUndo)},
                     {.name = "MenuItem11", .caption = "取消派工", .run = run(cancelWork)},
                     {.name = "N24", .caption = "短信派工", .run = run(smsWork)}},
        .toolBarName = "Panel15",
        .toolButtons = {{"MenuItem6", "SpeedButton13"},
                        {"MenuItem10", "SpeedButton10"},
                        {"MenuItem11", "SpeedButton14"},
                        {"N24", "SpeedButton11"}},
        .popupName = "PopupMenu2",
        .painter = {.stripe = QColor(255, 240, 244), .text = textOf, .selectionText = textOf},
        .rowChanged = updateWorkActions,
        .doubleClicked =
            [](PagedList &desk) {
                // Goes through the action instead of calling editWork, so a double click is bound
                // by the same enabling as the menu. The pointer is not tested because MenuItem6 is
                // declared in this same tab.
                if (desk.command(QStringLiteral("MenuItem6"))->isEnabled())
                    desk.command(QStringLiteral("MenuItem6"))->trigger();
            },
    };
}

// ---------------------------------------------------------------- prints

// One work order, then its print count, stored and shown at once in the tab.
void printWork(PagedList &desk)
{
    // The print menu belongs to the desk and not to the tab's commands, so updateWorkActions does
    // not guard it and the selection is tested here.
    if (!hasWork(desk))
        return;
    RowSet &w = works(desk);
    // Read once, so that the report and the count written afterwards concern the same work order.
    // The cast for PrintReport needs an id that fits an int.
    const qint64 id = currentWork(desk);
    // A report that was not carried through leaves the count alone, both on the server and in the
    // tab.
    if (!PrintReport(0, int(id), QString(), kWorkOrderReport, &desk).done())
        return;
    const QString own = QStringLiteral("workdetailid=") + QString::number(id);
    // The request carries an expression and not a number worked out here, so a stale count in the
    // tab cannot overwrite prints made elsewhere. For id 815 the row condition is
    // workdetailid=815.
    const frames::WriteAnswer a = frames::callServer([&](AppSrvDisp &disp, QVariant &result) {
        QVariant in = requestOf({QStringLiteral("aa_workdetail"), QStringLiteral("printqty=printqty+1"),
                                 QStringLiteral("workdetailid<0"), QStringLiteral("workdetailid<0"), own,
                                 QStringLiteral("0")});
        return disp.AA_Update1(in, result);
    });
    if (!frames::reportWrite(&desk, a, frames::kSaveFailed))
        return;
    // Adds one to the value shown instead of reading it back: 2 becomes 3, and an empty field
    // counts as 0 and becomes 1. Prints by other users since the last load show only after a
    // reload.
    w.setValue(w.currentRow(), u"printqty", w.fieldValue(u"printqty").toInt() + 1);
    w.acceptChanges();
}

void printWorks(PagedList &desk)
{
    // Unlike printWork this does not need a selected work order; without one the dialog opens with
    // WorkDetailId 0.
    const std::unique_ptr<QWidget> d = openForm(
        desk, QStringLiteral("TForm_AA_Dispatch_Print1"),
        {{QStringLiteral("OrderKind"), kKind}, {QStringLiteral("WorkDetailId"), currentWork(desk)}},
        QStringLiteral("派工单(批量)"));
    if (answered(d))
        desk.loadLowerTab();
}

// ---------------------------------------------------------------- the desk

QVector<Column> orderColumns()
{
    return {
        {.field = "by_billstate", .title = "单据状态", .width = 60},
        {.field = "billcode", .title = "单据编号", .width = 110},
        {.field = "billdate", .title = "制单日期", .width = 85, .display = Display::Date},
        {.field = "by_op", .title = "制单人", .width = 60},
        {.field = "by_customer", .title = "客户名称", .width = 130},
        {.field = "startdate", .title = "签订日期", .width = 85, .display = Display::Date},
        {.field = "enddate", .title = "截至日期", .width = 85, .display = Display::Date},
        {.field = "linkman", .title = "联系人", .width = 70},
        {.field = "phone", .title = "联系电话", .width = 90},
        {.field = "adr", .title = "地址", .width = 150},
        {.field = "invoiceno", .title = "发票号码", .width = 90},
        {.field = "by_op", .title = "制单人", .width = 60},
        {.field = "by_department", .title = "业务部门", .width = 80},
        {.field = "by_salesman", .title = "业务员", .width = 60},
        {.field = "by_technician", .title = "技术员", .width = 100, .sortable = false},
        {.field = "remark", .title = "备注", .width = 150},
    };
}

// These names are the keys used by updateOrderActions and by kDesk's side buttons. A command
// without a right here has to ask for it in its function, as undoSettle does.
QVector<Command> ownCommands()
{
    const auto run = desks::onDesk;
    return {
        {.name = "N1", .caption = "工期结算", .right = "3000104", .run = run(settle)},
        {.name = "N7", .caption = "工期反结算", .needsRow = false, .run = run(undoSettle)},
        {.name = "BitBtn4cmd", .caption = "调度派工", .right = "3000106", .run = run(dispatchOrder)},
        {.name = "N2", .caption = "施工完成", .right = "3000107", .needsRow = false, .run = run(toAudit)},
        {.name = "N12", .caption = "取消工程", .right = "3000108", .run = run(cancelOrder)},
        {.name = "N4", .caption = "序列号明细", .right = "3000109", .run = run(serials)},
        {.name = "N8", .caption = "工程进度", .right = "3000113", .run = run([](PagedList &d) {
             ShowRuler(currentOrder(d), d.rows().fieldValue(u"billcode").toString());
         })},
        {.name = "N9",
         .caption = "修改单据",
         .shortcut = QKeySequence(Qt::CTRL | Qt::Key_E),
         .right = "3000103",
         .run = run(editOrder)},
    };
}

// Built during static initialisation from the constants and functions above. The undispatched
// colour, 255, 207, 181, is written twice, for the rows and for the legend, and must match or the
// legend explains a colour the list does not show.
const desks::ServiceDesk kDesk{
    .formClass = "TForm_EP_Control",
    .caption = "工程施工",
    .kind = engineeringDeskKind(),
    .query = 193,
    .table = "ep_engineering",
    .stateFilter = kState,
    .columns = orderColumns(),
    .searchModes = orderSearchModes(),
    .ownCommands = ownCommands(),
    .afterProgress = {{.name = "N18", .caption = "信息费结算", .needsRow = false, .run = desks::onDesk(infoFee)},
                      desks::amountCommand("N20", "额外成本", "3000117", 4, engineeringDeskKind())},
    .progressRight = "3000114",
    .progressAction = 1,
    .pictures = false,
    .sms = false,
    .doubleClicked =
        [](PagedList &desk) {
            // editOrder is called directly, past command N9 and the right declared on it, so the
            // same right is asked for here.
            if (CheckRight(QStringLiteral("3000103"), &desk))
                editOrder(desk);
        },
    .painter = {.colours = {{[](const RowSet &rows, int row) { return rows.value(row, u"by_technician").toString().isEmpty(); },
                             QColor(255, 207, 181)}},
                .legend = {{QColor(255, 207, 181), QStringLiteral("待派工标志")}},
                .legendName = QStringLiteral("Panel17")},
    .lowerTabs = {workTab()},
    .sideButtons = {{"N1", "BitBtn1"}, {"BitBtn4cmd", "BitBtn4"}, {"N2", "BitBtn2"}, {"N12", "BitBtn3"}},
    .printRight = "3000122",
    .printMenuName = "PMPrint1",
    .prints = {{"N27", "派工单", printWork}, {"N28", "派工单(批量)", printWorks}},
};

// The lambda is called on the spot and its declaration handed to the registrar during static
// initialisation. It has to stay below kDesk, which must be fully built before deskDeclaration
// reads it.
const frames::PagedListRegistrar controlDesk([] {
    frames::PagedListDecl d = desks::deskDeclaration(kDesk);
    addAdvancedSearch(d, 1, kState);
    return d;
}());

} // namespace

} // namespace vendrel::client::engineering
