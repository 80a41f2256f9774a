// SPDX-License-Identifier: GPL-3.0-or-later
// 维修调度 (TForm_RP_Control): the repair orders waiting for dispatch, on the service
// desk helper. Its own: the order editor, dispatch, send to the manufacturer, dispatch
// complete and cancel (side panel Panel8 and the popup), 上门里程 / 信息费 / 额外成本,
// the work-order tab (query 91) with its tool bar and menu, the row colours with their
// legend, and the print menu PMPrint1.
#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/pagedlist.h"
#include "client/print/printreport.h"
#include "client/service/desks/servicedesk.h"
#include "client/service/repair/desks.h"
#include "client/service/repair/query1.h"
#include "client/service/steps/dispatchcalls.h"
#include "client/session/appsrvdisp.h"

#include <QAction>

namespace vendrel::client::repair {

using desks::currentOrder;
using desks::openForm;
using frames::Command;
using frames::FrameWindow;
using frames::PagedList;

namespace {

// Sets up the dispatch desk and the work-order tab under it. The registrar at the end ties
// everything together when it is constructed: it takes the desk's commands from ownCommands and
// its lower tab from dispatchWorkTab. Commands on an order read the current row of the desk's
// list, while commands on a work order read the current row of the lower tab. After a dialog, a
// command reloads just what may have changed: the lower tab after dispatching, the whole list
// after sending an order back. dispatchWorkTab and dispatchContractType stand outside the
// anonymous namespaces, so other desks can use them with their own settings.
const QString kNoProvider = QStringLiteral("保内厂商不能为空，请修改单据填写！");
const QString kAskCancel = QStringLiteral("是否确定该维修单【取消维修】？取消后将不能恢复！");
const QString kCancelled = QStringLiteral("取消维修成功！转入维修审核中！");
const QString kCancelFailed = QStringLiteral("取消维修失败！");

// The complete, undo and cancel rights are tested inside completeOrUndoWorkOrder and
// cancelWorkOrder, not by the menu, because one menu item serves both completing and undoing.
// printWorkOrder passes oneReport on as the report number.
const WorkOrderKind kWorks{.orderKind = 1,
                          .completeRight = "1500114",
                          .undoRight = "1500115",
                          .cancelRight = "1500116",
                          .oneReport = 502};
void editOrder(PagedList &desk)
{
    // The editor gets the desk's own row set as a pointer, not a copy, so the row set must outlive
    // the dialog. Nothing is reloaded here afterwards.
    QVariantMap args = frames::billArguments({.id = currentOrder(desk)});
    args.insert(QStringLiteral("EditAction"), 0);
    args.insert(QStringLiteral("listRows"), QVariant::fromValue<QObject *>(&desk.rows()));
    openForm(desk, QStringLiteral("TForm_RP_EditBill"), args, QStringLiteral("修改单据"));
}

void dispatchOrders(PagedList &desk)
{
    const std::unique_ptr<QWidget> d =
        openForm(desk, QStringLiteral("TForm_AA_Dispatch"),
                 {{QStringLiteral("OrderKind"), 1}, {QStringLiteral("OrderId"), currentOrder(desk)}},
                 QStringLiteral("调度派工"));
    // Dispatching changes the work orders below, so the lower tab is loaded again and the order
    // list keeps its rows.
    if (dialogAnswered(d))
        desk.loadLowerTab();
}

void sendToFactory(PagedList &desk)
{
    RowSet &rows = desk.rows();
    // The command is registered with needsRow off, so it can run on an empty list. The provider
    // test is then skipped and the dialog opens with CurrentProviderId 0. With a row, a provider
    // id of 0 or less stops here.
    if (!rows.isEmpty() && rows.fieldValue(u"providerid").toLongLong() <= 0) {
        ShowMessage(&desk, kNoProvider);
        return;
    }
    const std::unique_ptr<QWidget> d = openForm(
        desk, QStringLiteral("TForm_RP_Back_Select1"),
        {{QStringLiteral("OrderKind"), 1},
         {QStringLiteral("OrderId"), currentOrder(desk)},
         {QStringLiteral("CurrentProviderId"), rows.isEmpty() ? 0 : rows.fieldValue(u"providerid").toLongLong()}},
        QStringLiteral("返厂送修"));
    if (dialogAnswered(d))
        desk.refresh();
}

void dispatchDone(PagedList &desk)
{
    desks::runStepDialog(desk, QStringLiteral("TForm_AA_Control_Finish1"), {{QStringLiteral("OrderKind"), 1}},
                         QStringLiteral("调度完成"));
}

void cancelOrder(PagedList &desk)
{
    if (!AskYesNo(&desk, kAskCancel))
        return;
    // The reason is asked for after the confirmation. Closing the reason dialog without choosing
    // one leaves the order untouched, since nothing has been sent yet.
    const std::optional<QString> text = pickCancelReason(desk);
    if (!text)
        return;
    const frames::WriteAnswer a = desks::sendStep(desk, *text, 100);
    ClearBatch();
    if (!frames::reportWrite(&desk, a, kCancelFailed)) {
        // Cancelled or not, the list shows what the server holds.
        if (a.unanswered)
            desk.refresh();
        return;
    }
    ShowMessage(&desk, kCancelled);
    desks::dropCurrent(desk);
}

} // namespace

int dispatchContractType(PagedList &desk, int orderKind)
{
    // Two different fives meet here: 5 in referbilltype selects the lookup by serial number, and 5
    // as the result is the contract type for everything else. With orderKind 1, referbilltype 5
    // and sn1 "A1" the answer is GetContractType(1, "A1"); with referbilltype 0, or no row at all,
    // it is 5.
    RowSet &rows = desk.rows();
    if (!rows.isEmpty() && rows.fieldValue(u"referbilltype").toInt() == 5)
        return GetContractType(orderKind, rows.fieldValue(u"sn1").toString());
    return 5;
}

namespace {

void editWork(PagedList &desk, const DispatchWorkTab &t)
{
    editWorkOrder(desk, t.kind->orderKind, dispatchContractType(desk, t.kind->orderKind));
}

void pauseWork(PagedList &desk, const DispatchWorkTab &)
{
    // The dialog takes its caption from N22, whose text updateWorkActions keeps in step with the
    // current work order, so caption and RestartMode agree. A pauseflag other than 0 gives
    // RestartMode 1, which is the restart of a paused work order.
    RowSet &w = workOrders(desk);
    const QAction *item = desk.command(QStringLiteral("N22"));
    const std::unique_ptr<QWidget> d =
        openForm(desk, QStringLiteral("TForm_AA_DispatchingStagnation"),
                 {{QStringLiteral("DialogCaption"), item ? item->text() : QStringLiteral("派工停滞")},
                  {QStringLiteral("DataSource1"), QVariant::fromValue<QObject *>(&w)},
                  {QStringLiteral("RestartMode"), w.fieldValue(u"pauseflag").toInt() != 0 ? 1 : 0}},
                 QStringLiteral("派工停滞"));
    if (dialogAnswered(d))
        desk.loadLowerTab();
}

void drawGoods(PagedList &desk, const DispatchWorkTab &t)
{
    // The requisition belongs to the service order, not to a work order, which is why no work
    // order id is passed. IsInstallOrder is 1 just for orderKind 0, so this desk, with orderKind
    // 1, passes 0.
    openForm(desk, QStringLiteral("TForm_ST_Draw_Business"),
             {{QStringLiteral("serviceorderid"), currentOrder(desk)},
              {QStringLiteral("IsInstallOrder"), t.kind->orderKind == 0 ? 1 : 0}},
             QStringLiteral("领用开单"));
}

void smsWork(PagedList &desk, const DispatchWorkTab &t)
{
    // Two rows feed the message: the placeholders come from the order in the upper list, the
    // WorkDetailId from the work order in the lower tab.
    RowSet &rows = desk.rows();
    openForm(desk, QStringLiteral("TForm_OA_Sms_Send3"),
             {{QStringLiteral("PlaceholderTexts"), desks::smsPlaceholders(rows, rows.currentRow(), t.kind->orderKind)},
              {QStringLiteral("OrderKind"), t.kind->orderKind},
              {QStringLiteral("WorkDetailId"), currentWorkOrder(desk)}},
             QStringLiteral("短信派工"));
}

// The tool bar's buttons and the menu's items follow the current work order.
void updateWorkActions(PagedList &desk, RowSet &w, const DispatchWorkTab &t)
{
    const bool has = w.isActive() && !w.isEmpty() && w.currentRow() >= 0;
    // Without a work order the field values read here do not matter, as workOrderActions returns
    // before it looks at them. On a tab without the pause command the paused argument is held at
    // false, so a pauseflag in the data cannot block completing.
    const WorkOrderActions a = workOrderActions(has, w.fieldValue(u"billstate").toInt(),
                                                t.pause && w.fieldValue(u"pauseflag").toInt() != 0);
    desk.setCommandEnabled(QStringLiteral("MenuItem6"), a.edit);
    desk.setCommandEnabled(QStringLiteral("MenuItem10"), a.complete);
    desk.setCommandEnabled(QStringLiteral("MenuItem11"), a.cancel);
    // N22 exists only on tabs with t.pause, see dispatchWorkTab; the same test guards its caption
    // below.
    if (t.pause)
        desk.setCommandEnabled(QStringLiteral("N22"), a.pause);
    desk.setCommandEnabled(QStringLiteral("N21"), a.draw);
    desk.setCommandEnabled(QStringLiteral("N31"), a.sms);
    // The caption has to change with the state because this one item completes an open work order
    // and undoes a completed one.
    if (QAction *c = desk.command(QStringLiteral("MenuItem10")))
        c->setText(a.completeCaption);
    if (QAction *c = t.pause ? desk.command(QStringLiteral("N22")) : nullptr)
        c->setText(a.pauseCaption);
}

} // namespace

frames::LowerTab dispatchWorkTab(const DispatchWorkTab &t)
{
    // The lambdas below keep the address of t, not a copy. The settings, and the kind they point
    // to, must therefore live as long as any desk using the tab: pass an object of static lifetime
    // such as kWorkTab, never a temporary.
    const DispatchWorkTab *tab = &t;
    // Adapts a function taking a PagedList to a command's run signature. The static_cast is
    // unchecked, so the tab may be placed only on forms that are PagedLists.
    auto run = [tab](void (*f)(PagedList &, const DispatchWorkTab &)) {
        return [tab, f](FrameWindow &form) { f(static_cast<PagedList &>(form), *tab); };
    };
    // Same adapter for the functions of desks.cpp, which need the work order kind but none of the
    // tab's settings.
    auto onKind = [tab](void (*f)(PagedList &, const WorkOrderKind &)) {
        return [tab, f](FrameWindow &form) { f(static_cast<PagedList &>(form), *tab->kind); };
    };
    // Rights of the actions whose right depends on the work order are tested in them.
    QVector<Command> commands{
        {.name = "MenuItem6", .caption = "修改派工单", .right = t.editRight, .run = run(editWork)},
        {.name = "MenuItem10", .caption = "确认完工", .run = onKind(completeOrUndoWorkOrder)},
        {.name = "MenuItem11", .caption = "取消派工", .run = onKind(cancelWorkOrder)}};
    // The item is appended between the two groups so that it stands after 取消派工 and before 领用开单.
    if (t.pause)
        commands.append({.name = "N22", .caption = "派工停滞", .run = run(pauseWork)});
    commands += QVector<Command>{
        {.name = "N21", .caption = "领用开单", .right = "2202102", .needsRow = false, .run = run(drawGoods)},
        {.name = "N31", .caption = "短信派工", .run = run(smsWork)}};
    return desks::workOrderTab({
        .query = t.query,
        .billtype = t.kind->orderKind,
        .link = QString::fromLatin1(t.link),
        .commands = commands,
        .toolButtons = {{"MenuItem6", "SpeedButton13"},
                        {"MenuItem10", "SpeedButton10"},
                        {"MenuItem11", "SpeedButton14"},
                        {"N31", "SpeedButton11"},
                        {"N21", "SpeedButton5"}},
        .rowChanged = [tab](PagedList &desk, RowSet &w) { updateWorkActions(desk, w, *tab); },
        .doubleClicked = [tab](PagedList &desk) {
            // With editAnyOnDoubleClick the editor opens whatever state the work order is in, so
            // the right has to be tested here by hand. Otherwise the double click goes through the
            // menu command and does nothing while that is disabled, for example on a completed
            // work order.
            if (tab->editAnyOnDoubleClick) {
                if (!workOrders(desk).isEmpty() && CheckRight(QString::fromLatin1(tab->editRight), &desk))
                    editWork(desk, *tab);
            } else if (desk.command(QStringLiteral("MenuItem6"))->isEnabled()) {
                desk.command(QStringLiteral("MenuItem6"))->trigger();
            }
        },
    });
}

namespace {

// Kept at namespace scope because the tab's lambdas hold its address. It must stay below kWorks
// and above the registrar: objects of one source file are initialised in order, and
// dispatchWorkTab reads both while the registrar's argument is being built.
const DispatchWorkTab kWorkTab{.kind = &kWorks, .query = 91, .link = "repairid", .editRight = "1500113", .pause = true};

// ---------------------------------------------------------------- prints

QVector<Command> ownCommands()
{
    const auto run = desks::onDesk;
    return {
        {.name = "N1",
         .caption = "修改单据",
         .shortcut = QKeySequence(Qt::CTRL | Qt::Key_E),
         .right = "1500103",
         .run = run(editOrder)},
        {.name = "N11", .caption = "调度派工", .right = "1500104", .needsRow = false, .run = run(dispatchOrders)},
        {.name = "N7", .caption = "返厂送修", .right = "1500105", .needsRow = false, .run = run(sendToFactory)},
        {.name = "N2", .caption = "调度完成", .right = "1500106", .needsRow = false, .run = run(dispatchDone)},
        {.name = "N12", .caption = "取消维修", .right = "1500107", .run = run(cancelOrder)},
    };
}

// The desk lists the orders with billstate 0. workstationToday is handed to the painter as a
// function, not as a date, so a desk left open past midnight colours its rows by the new day.
const desks::ServiceDeskRegistrar control({
    .formClass = "TForm_RP_Control",
    .caption = "维修调度",
    .stateFilter = " a.billstate=0",
    .stateBoxPosition = 0,
    .layoutForm = 12,
    .columns = deskColumns(DeskColumns::Common),
    .searchModes = deskSearchModes(true),
    .ownCommands = ownCommands(),
    .afterProgress = {desks::amountCommand("N16", "上门里程", "1500109", 2),
                      desks::amountCommand("N18", "信息费", "1500110", 3),
                      desks::amountCommand("N20", "额外成本", "1500111", 4)},
    .progressRight = "1500108",
    .progressAction = 1,
    .pictureRight = "1500112",
    .doubleClicked =
        [](PagedList &desk) {
            // A double click does not pass through command N1, so its right is tested again here;
            // both places must name the same one.
            if (CheckRight(QStringLiteral("1500103"), &desk))
                editOrder(desk);
        },
    .painter = dispatchPainter(workstationToday),
    .lowerTabs = {dispatchWorkTab(kWorkTab)},
    .sideButtons = {{"N1", "BitBtn1"}, {"N11", "BitBtn4"}, {"N7", "BitBtn7"}, {"N2", "BitBtn2"}, {"N12", "BitBtn3"}},
    .printRight = "1500117",
    .printMenuName = "PMPrint1",
    .prints = {{"N19", "维修凭证", [](PagedList &d) { printOrder(d, PrintItem::Voucher); }},
               {"N25", "维修凭证(批量)", [](PagedList &d) { printOrder(d, PrintItem::BatchVoucher); }},
               {"N27", "派工单", [](PagedList &d) { printWorkOrder(d, kWorks); }},
               {"N28", "派工单(批量)", [](PagedList &d) { printWorkOrders(d, kWorks); }}},
});

} // namespace

} // namespace vendrel::client::repair
