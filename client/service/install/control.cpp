// SPDX-License-Identifier: GPL-3.0-or-later
// 安装调度 (TForm_IS_Control): the installation orders waiting for dispatch, on the service
// desk helper. Its own: the order editor, dispatch, dispatch complete and cancel (side
// panel and popup), 上门里程 / 信息费 / 额外成本, the work-order tab (query 78) with its tool
// bar and menu, the row colours with their legend, and the print menu PMPrint1.
#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/detaillists.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/pagedlist.h"
#include "client/frames/querydesk.h"
#include "client/print/printreport.h"
#include "client/service/desks/servicedesk.h"
#include "client/service/install/installdesks.h"
#include "client/service/repair/desks.h"
#include "client/service/steps/dispatchcalls.h"
#include "client/session/appsrvdisp.h"

#include <QAction>

namespace vendrel::client::install {

using desks::currentOrder;
using desks::openForm;
using frames::Command;
using frames::FrameWindow;
using frames::PagedList;

namespace {

const QString kAskCancel = QStringLiteral("是否确定该安装单【取消安装】？取消后将不能恢复！");
const QString kCancelled = QStringLiteral("取消安装成功！转入安装审核中！");
const QString kCancelFailed = QStringLiteral("取消安装失败！");

// One description serves the work-order tab and both print commands, so a right or report number
// changed here changes for all of them. It is defined ahead of the tab and the registrar because
// objects in one source file are initialised in the order they are written.
const repair::WorkOrderKind kWorks{.orderKind = 0,
                                  .completeRight = "1000113",
                                  .undoRight = "1000114",
                                  .cancelRight = "1000115",
                                  .oneReport = 600};

// The contract type comes from the desk's current state through the shared repair helper; the 0 is
// the same order kind that the dispatch dialog receives as OrderKind.
int contractType(PagedList &desk) { return repair::dispatchContractType(desk, 0); }

// Opens the editor with EditAction 0, whereas the desks after dispatch open the same form with
// 200. There is no check for an empty list here, so a caller has to make sure that a row is
// current.
void editOrder(PagedList &desk)
{
    QVariantMap args = frames::billArguments({.id = currentOrder(desk)});
    args.insert(QStringLiteral("EditAction"), 0);
    // The editor gets a pointer to the desk's own row set, not a copy, so the desk has to outlive
    // the form.
    args.insert(QStringLiteral("listRows"), QVariant::fromValue<QObject *>(&desk.rows()));
    openForm(desk, QStringLiteral("TForm_IS_EditBill"), args, QStringLiteral("修改单据"));
}

// The returned pointer keeps the dialog alive after openForm, so that its answer can still be
// read. Without an answer the lower tab keeps the rows it has.
void dispatchOrders(PagedList &desk)
{
    const std::unique_ptr<QWidget> d =
        openForm(desk, QStringLiteral("TForm_AA_Dispatch"),
                 {{QStringLiteral("OrderKind"), 0},
                  {QStringLiteral("ContractServiceType"), contractType(desk)},
                  {QStringLiteral("OrderId"), currentOrder(desk)}},
                 QStringLiteral("调度派工"));
    if (repair::dialogAnswered(d))
        desk.loadLowerTab();
}

void dispatchDone(PagedList &desk)
{
    desks::runStepDialog(desk, QStringLiteral("TForm_AA_Control_Finish1"), {{QStringLiteral("OrderKind"), 0}},
                         QStringLiteral("调度完成"));
}

// Two chances to back out come before anything is written: the question and the choice of a
// reason. Only a write reported as successful takes the order off the list.
void cancelOrder(PagedList &desk)
{
    if (!AskYesNo(&desk, kAskCancel))
        return;
    // The cancel dialog as an installation one over the desk's rows.
    const std::optional<QString> text = repair::pickCancelReason(
        desk, {{QStringLiteral("InstallFlag"), 1}, {QStringLiteral("DataSource1"), QVariant::fromValue<QObject *>(&desk.rows())}});
    // An empty optional means no reason was picked; nothing has been sent by then, so leaving here
    // changes nothing.
    if (!text)
        return;
    const frames::WriteAnswer a = desks::sendStep(desk, *text, 100);
    // The batch is cleared before the answer is examined, so a failed cancellation clears it as
    // well.
    ClearBatch();
    if (!frames::reportWrite(&desk, a, kCancelFailed))
        return;
    ShowMessage(&desk, kCancelled);
    // Last, because the steps above work on the current order. The desk lists billstate 0 only,
    // and a cancelled order has moved on to the audit.
    desks::dropCurrent(desk);
}

// ---------------------------------------------------------------- work orders

const repair::DispatchWorkTab kWorkTab{
    .kind = &kWorks, .query = 78, .link = "installid", .editRight = "1000112", .editAnyOnDoubleClick = true};

// ---------------------------------------------------------------- prints

QVector<Command> ownCommands()
{
    // Wraps a function that takes a PagedList so that it fits a command's run member.
    const auto run = desks::onDesk;
    return {
        {.name = "N1",
         .caption = "修改单据",
         .shortcut = QKeySequence(Qt::CTRL | Qt::Key_E),
         .right = "1000103",
         .run = run(editOrder)},
        {.name = "N11", .caption = "调度派工", .right = "1000104", .needsRow = false, .run = run(dispatchOrders)},
        {.name = "N2", .caption = "调度完成", .right = "1000105", .needsRow = false, .run = run(dispatchDone)},
        {.name = "N12", .caption = "取消安装", .right = "1000106", .run = run(cancelOrder)},
    };
}

const desks::ServiceDeskRegistrar control({
    .formClass = "TForm_IS_Control",
    .caption = "安装调度",
    .kind = installKind(),
    .query = 75,
    .table = "is_install",
    .stateFilter = " a.billstate=0",
    .stateBoxPosition = 0,
    .layoutForm = 8,
    .columns = deskColumns(DeskColumns::Dispatch),
    .searchModes = searchModes(SearchModes::Dispatch),
    .ownCommands = ownCommands(),
    .afterProgress = {desks::amountCommand("N16", "上门里程", "1000108", 2, installKind()),
                      desks::amountCommand("N18", "信息费", "1000109", 3, installKind()),
                      desks::amountCommand("N20", "额外成本", "1000110", 4, installKind())},
    .progressRight = "1000107",
    .progressAction = 1,
    .pictureRight = "1000111",
    .doubleClicked =
        [](PagedList &desk) {
            // Double-clicking calls the editor directly and not through command N1, so it repeats
            // that command's right 1000103. The empty test stands first, so an empty list ends the
            // matter before the right is looked up.
            if (!desk.rows().isEmpty() && CheckRight(QStringLiteral("1000103"), &desk))
                editOrder(desk);
        },
    .painter = dispatchPainter(workstationToday),
    .lowerTabs = {repair::dispatchWorkTab(kWorkTab)},
    .sideButtons = {{"N1", "BitBtn1"}, {"N11", "BitBtn4"}, {"N2", "BitBtn2"}, {"N12", "BitBtn3"}},
    .helpLink = true,
    .printRight = "1000116",
    .printMenuName = "PMPrint1",
    .prints = {{"N27", "派工单", [](PagedList &d) { repair::printWorkOrder(d, kWorks); }},
               {"N28", "派工单(批量)", [](PagedList &d) { repair::printWorkOrders(d, kWorks); }}},
});

} // namespace

} // namespace vendrel::client::install
