// SPDX-License-Identifier: GPL-3.0-or-later
// 配送审核 (TForm_EX_Finish): the delivery orders waiting for the audit, on the service
// desk helper. Its own: 回访客户, 回单签收 / 回单反签收, 商场结算 / 商场反结算, 物流结算 /
// 物流反结算 (the dialogs, or the undo step), 审核通过 (the batch dialog), 返回调度, the
// goods and visit tabs, the flags under the list, the colours and the print.
#include "client/common/datagrid.h"
#include "client/common/messages.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/framecore.h"
#include "client/frames/pagedlist.h"
#include "client/service/delivery/deliverydesks.h"
#include "client/service/desks/servicedesk.h"

#include <QAction>

namespace vendrel::client::delivery {

using frames::Command;
using frames::FrameWindow;
using frames::PagedList;

namespace {

// The step numbers within bill family 4 that sendStep passes on. The first four act on an order
// and have a line in kUndos; kVisitDelete acts on a visit and is sent from the visit tab with its
// own key.
constexpr int kSignInUndo = 4, kShopUndo = 6, kDeliveryUndo = 8, kBack = 12, kVisitDelete = 15;

// Reads the current order into the plain values auditActions decides on. An empty list gives the
// default row, with hasRow false and every flag off; a NULL cancelid or flag converts to 0 and so
// counts as not cancelled or not set.
AuditRow auditRow(PagedList &desk)
{
    const RowSet &r = desk.rows();
    if (r.isEmpty())
        return {};
    return {.hasRow = true,
            .cancelId = r.fieldValue(u"cancelid").toLongLong(),
            .signedIn = r.fieldValue(u"signflag").toInt() != 0,
            .shopSettled = r.fieldValue(u"shopchargeflag").toInt() != 0,
            .deliverySettled = r.fieldValue(u"deliverychargeflag").toInt() != 0};
}

// An undo or the back step: right, question, the step; on success the row's flag is
// cleared in the list (or the row dropped), nothing reloaded; after an answer that never
// came the list is read again.
struct Undo {
    int kind;
    // A null `flag` means that the order leaves the list after the step; otherwise it names the
    // field that is set to 0 in the current row.
    const char *right, *question, *failed, *flag;
};
const Undo kUndos[] = {
    {kSignInUndo, "0700105", "是否确定该配送单【回单反签收】？", "回单反签收失败！", "signflag"},
    {kShopUndo, "0700107", "是否确定该配送单【商场反结算】？", "商场反结算失败！", "shopchargeflag"},
    {kDeliveryUndo, "0700109", "是否确定该配送单【物流反结算】？", "物流反结算失败！", "deliverychargeflag"},
    {kBack, "0700111", "是否确定该配送单返回【配送调度】？", "返回配送调度失败！", nullptr},
};

// The callers pass only the four kinds listed in kUndos, so the loop finds a match for each of
// them; the last return just gives the function a value on every path.
const Undo &undoOf(int kind)
{
    for (const Undo &u : kUndos)
        if (u.kind == kind)
            return u;
    return kUndos[0];
}

void updateActions(PagedList &desk);

void undo(PagedList &desk, int kind)
{
    const Undo &u = undoOf(kind);
    // The empty list is tested first, so no right is checked when there is no order to act on.
    if (desk.rows().isEmpty() || !CheckRight(QString::fromLatin1(u.right), &desk))
        return;
    if (!AskYesNo(&desk, QString::fromUtf8(u.question)))
        return;
    const frames::WriteAnswer a = sendStep(kind, desks::currentOrder(desk));
    // A false result covers both a refusal and a missing answer. After a refusal the list stays as
    // it is, because nothing changed on the server; `unanswered` tells the other case apart.
    if (!frames::reportWrite(&desk, a, QString::fromUtf8(u.failed))) {
        // An answer that never came may have been taken: the list shows what the server holds.
        if (a.unanswered)
            desk.refresh();
        return;
    }
    // Of the four steps only the return to dispatch has no flag: the order then no longer belongs
    // to this desk, so its row goes and there are no actions to update for it.
    if (!u.flag) {
        desks::dropCurrent(desk);
        return;
    }
    RowSet &rows = desk.rows();
    // After 商场反结算, for example, shopchargeflag goes from 1 to 0 in this row alone. acceptChanges
    // then makes the new value the row's settled state, so that it does not count as an edit still
    // to be saved.
    rows.setValue(rows.currentRow(), QString::fromLatin1(u.flag), 0);
    rows.acceptChanges();
    // The current row is still the same one, so the captions and flags are brought up to date by
    // hand; the button just used now offers the forward step again.
    updateActions(desk);
}

// A dialog of a step (sign-in, settlements, pass): its right, then the dialog; the desk
// refreshes when it answers that it ran, or that a request of it got no answer.
void stepDialog(PagedList &desk, const char *right, const QString &formClass, const QVariantMap &args,
                const QString &caption)
{
    if (!CheckRight(QString::fromLatin1(right), &desk))
        return;
    const std::unique_ptr<QWidget> d = desks::openForm(desk, formClass, args, caption);
    // The dialogs report under different property names. A property that a dialog does not have
    // reads as an invalid QVariant, which converts to false, so one test serves them all. No
    // dialog, or one closed without running, leaves the list untouched.
    if (d &&
        (d->property("Processed").toBool() || d->property("Confirmed").toBool() || d->property("Unanswered").toBool()))
        desk.refresh();
}

// One action serves both directions, chosen by the current row: with signflag 0 it opens the
// dialog under right 0700104, with signflag 1 it runs step 4 under 0700105. The command therefore
// carries no right of its own. The two settlement actions work the same way.
void signIn(PagedList &desk)
{
    if (desk.rows().isEmpty())
        return;
    if (auditRow(desk).signedIn)
        return undo(desk, kSignInUndo);
    const RowSet &r = desk.rows();
    stepDialog(desk, "0700104", QStringLiteral("TForm_EX_Signin"),
               {{QStringLiteral("ExpressId"), desks::currentOrder(desk)},
                {QStringLiteral("Edit1"), r.fieldValue(u"by_customer")},
                {QStringLiteral("Edit2"), r.fieldValue(u"linkman")},
                {QStringLiteral("Edit3"), r.fieldValue(u"phone")},
                {QStringLiteral("Edit5"), r.fieldValue(u"adr")}},
               QStringLiteral("回单签收"));
}

void shopCharge(PagedList &desk)
{
    if (desk.rows().isEmpty())
        return;
    if (auditRow(desk).shopSettled)
        return undo(desk, kShopUndo);
    // Checked here because runStepDialog is not given a right; the undo branch above has already
    // checked its own, 0700107.
    if (!CheckRight(QStringLiteral("0700106"), &desk))
        return;
    // The current order's shop goes along as the dialog's starting choice.
    desks::runStepDialog(
        desk, QStringLiteral("TForm_EX_ShopCharge1"),
        {{QStringLiteral("OrderKind"), 3}, {QStringLiteral("ShopId"), desk.rows().fieldValue(u"shopid")}},
        QStringLiteral("商场结算"));
}

void deliveryCharge(PagedList &desk)
{
    if (desk.rows().isEmpty())
        return;
    if (auditRow(desk).deliverySettled)
        return undo(desk, kDeliveryUndo);
    if (!CheckRight(QStringLiteral("0700108"), &desk))
        return;
    // The logistics company of the current order is passed as a preset, as the shop is in
    // shopCharge, but under another argument name.
    desks::runStepDialog(desk, QStringLiteral("TForm_EX_DeliveryCharge1"),
                         {{QStringLiteral("OrderKind"), 3},
                          {QStringLiteral("PresetDeliveryId"), desk.rows().fieldValue(u"deliveryid")}},
                         QStringLiteral("物流结算"));
}

// No right is checked here, because the command N5 carries 0700110 itself; the same holds for
// visitCustomer and N1.
void passOrders(PagedList &desk)
{
    desks::runStepDialog(desk, QStringLiteral("TForm_EX_Finish_Finish1"),
                         {{QStringLiteral("OrderKind"), 3}}, QStringLiteral("审核通过"));
}

void visitCustomer(PagedList &desk)
{
    // The dialog receives a pointer to the desk's own row set, not a copy of the rows. The desk
    // keeps ownership, and the dialog is destroyed when this function returns.
    const std::unique_ptr<QWidget> d = desks::openForm(
        desk, QStringLiteral("TForm_AA_Visit"),
        {{QStringLiteral("OrderKind"), 0}, {QStringLiteral("DataSource1"), QVariant::fromValue<QObject *>(&desk.rows())}},
        QStringLiteral("回访客户"));
    // The visit dialog answers "saved" once a visit was saved; the order is then visited
    // on the server, and the refresh shows it with its visits.
    if (d && d->property("saved").toBool())
        desk.refresh();
}

// An action that the desk does not have is passed over silently, and an empty caption keeps the
// present text. Only the three actions that switch between a step and its undo pass a caption.
void setAction(PagedList &desk, const char *name, bool enabled, const QString &caption = {})
{
    if (QAction *a = desk.findChild<QAction *>(QString::fromLatin1(name))) {
        a->setEnabled(enabled);
        if (!caption.isEmpty())
            a->setText(caption);
    }
}

// Of 已出库数量 and 已入库数量 the goods grid shows the one of the order's kind: what left
// the store for a delivery (billtype 0, and on an empty list), what came in for a collection.
void showQuantityOfKind(PagedList &desk)
{
    // Tab 0 is the goods tab, by its place in the registration's lowerTabs.
    DataGrid *grid = desk.tabGrid(0);
    if (!grid)
        return;
    const RowSet &r = desk.rows();
    // With billtype 1 inqty is shown and outqty hidden; with billtype 0 or no order it is the
    // other way round, so exactly one of the two is visible.
    const bool collection = !r.isEmpty() && r.fieldValue(u"billtype").toInt() != 0;
    if (const int c = grid->findColumn(QStringLiteral("outqty")); c >= 0)
        grid->setColumnVisible(c, !collection);
    if (const int c = grid->findColumn(QStringLiteral("inqty")); c >= 0)
        grid->setColumnVisible(c, collection);
}

// Brings everything that depends on the current order into line: the quantity column, the actions
// and the flags. The registration hands this function to the desk, and undo() calls it directly
// after changing a flag in the row.
void updateActions(PagedList &desk)
{
    showQuantityOfKind(desk);
    const AuditActions a = auditActions(auditRow(desk));
    setAction(desk, "N1", a.visit);
    setAction(desk, "N3", a.signIn, a.signInCaption);
    setAction(desk, "N2", a.shop, a.shopCaption);
    setAction(desk, "N12", a.delivery, a.deliveryCaption);
    setAction(desk, "N5", a.pass);
    setAction(desk, "N11", a.back);
    // The names must match the check boxes that the registration's `below` creates; the second
    // entry is the field of the current order each one shows.
    static const std::pair<const char *, const char16_t *> flags[] = {{"DBCheckBox1", u"signflag"},
                                                                      {"DBCheckBox2", u"shopchargeflag"},
                                                                      {"DBCheckBox3", u"deliverychargeflag"},
                                                                      {"DBCheckBox4", u"needvisit"}};
    desks::showFlags(desk, flags);
}

// The painter calls this and cancelled() for whichever row it draws, so they take the row number
// instead of reading the current order.
bool visited(const RowSet &rows, int row) { return rows.value(row, u"visited").toInt() != 0; }
bool cancelled(const RowSet &rows, int row) { return rows.value(row, u"cancelid").toLongLong() != 0; }

// The names tie the parts together: updateActions enables the actions by them and sideButtons
// assigns the buttons by them. A command without a right here has it checked inside its function,
// since the right depends on the direction or comes from kUndos.
QVector<Command> ownCommands()
{
    // onDesk adapts a function taking a PagedList to the command's signature. 返回调度 needs a lambda
    // instead, because undo() also takes the step.
    const auto run = desks::onDesk;
    return {
        {.name = "N1", .caption = "回访客户", .right = "0700103", .run = run(visitCustomer)},
        {.name = "N3", .caption = "回单签收", .run = run(signIn)},
        {.name = "N2", .caption = "商场结算", .run = run(shopCharge)},
        {.name = "N12", .caption = "物流结算", .run = run(deliveryCharge)},
        {.name = "N5", .caption = "审核通过", .right = "0700110", .run = run(passOrders)},
        {.name = "N11", .caption = "返回调度", .run = [](FrameWindow &f) { undo(static_cast<PagedList &>(f), kBack); }},
    };
}

// The tab's condition takes the current order's expressid in place of %1. The delete command
// addresses this tab as number 1, so its place in lowerTabs must stay the second.
frames::LowerTab visitTab()
{
    return {.name = "TabSheet2",
            .caption = "回访列表",
            .query = 65,
            .condition = " a.billtype=0 and a.referbillid=%1",
            .link = "expressid",
            .key = "visitid",
            .columns = {{.field = "billcode", .title = "回访单号", .width = 125},
                        {.field = "billdate", .title = "回访日期", .width = 125, .display = frames::Display::DateTime},
                        {.field = "by_department", .title = "回访部门"},
                        {.field = "by_visitman", .title = "回访员"},
                        {.field = "by_visittype", .title = "回访形式"},
                        {.field = "linkman", .title = "被回访人"},
                        {.field = "advice", .title = "客户建议", .width = 150},
                        {.field = "remark", .title = "备注", .width = 150}},
            .rowsName = "ClientDataSet3",
            .gridName = "DBGridEh3",
            .hint = "单击右键操作",
            .commands = {{.name = "MenuItem2",
                          .caption = "删除回访单",
                          .right = "0700103",
                          .run =
                              [](FrameWindow &f) {
                                  PagedList &desk = static_cast<PagedList &>(f);
                                  RowSet *visits = desk.tabRows(1);
                                  // Asked only when there is a visit to delete; the right 0700103
                                  // is declared on the command.
                                  if (!visits || visits->isEmpty() || !AskYesNo(&desk, QStringLiteral("是否确定【删除】该回访单？")))
                                      return;
                                  // The key is passed explicitly because this id is a visit's;
                                  // sendStep's default, expressid, would have it taken as the id
                                  // of an order.
                                  const frames::WriteAnswer a =
                                      sendStep(kVisitDelete, visits->fieldValue(u"visitid").toLongLong(), {},
                                               QStringLiteral("visitid"));
                                  if (!frames::reportWrite(&desk, a, QStringLiteral("删除失败！"))) {
                                      // Taken or not, the order and its visits as the server holds them.
                                      if (a.unanswered)
                                          desk.refresh();
                                      return;
                                  }
                                  // Only the tab is read again, so the order list keeps its rows
                                  // and its current order.
                                  desk.loadLowerTab();
                                  // The last visit gone, the order is no longer visited.
                                  RowSet *left = desk.tabRows(1);
                                  RowSet &orders = desk.rows();
                                  // Looked at after the reload, so that visits remaining for the
                                  // order keep it marked. An order with two visits stays visited
                                  // after the first deletion and loses the mark after the second.
                                  if ((!left || left->isEmpty()) && !orders.isEmpty()) {
                                      orders.setValue(orders.currentRow(), QStringLiteral("visited"), 0);
                                      orders.acceptChanges();
                                  }
                              }}},
            .popupName = "PopupMenu3",
            .painter = {.stripe = QColor(255, 240, 244)}};
}

// The desk is registered by the constructor of this static object. The order of lowerTabs is fixed
// by the code above: showQuantityOfKind takes tab 0 for the goods, and the visit deletion takes
// tab 1 for the visits.
const desks::ServiceDeskRegistrar finishDesk({
    .formClass = "TForm_EX_Finish",
    .caption = "配送审核",
    .kind = deliveryKind(),
    .query = 61,
    .table = "ex_express",
    .stateFilter = " a.billstate=1",
    .stateBoxPosition = 1,
    .layoutForm = 6,
    .columns = deskColumns(DeskColumns::Audit),
    .searchModes = searchModes(),
    .ownCommands = ownCommands(),
    .progressAction = 14,
    .pictures = false,
    .painter = {.stripe = QColor(231, 242, 245),
                .colours = {{visited, QColor(192, 220, 192)}},
                .text =
                    [](const RowSet &rows, int row) {
                        // A visited order has the green ground and keeps the normal text colour
                        // even when cancelled; red is for a cancelled order not yet visited. On
                        // the selected row, where selectionText applies, a cancelled order is red
                        // either way.
                        return !visited(rows, row) && cancelled(rows, row) ? QColor(Qt::red) : QColor();
                    },
                .selectionText = [](const RowSet &rows,
                                    int row) { return cancelled(rows, row) ? QColor(Qt::red) : QColor(Qt::white); }},
    .lowerTabs = {goodsTab(true), visitTab()},
    // The current order's flags, with the legend of visited orders.
    .below =
        [](PagedList &, QWidget *parent) {
            // These object names are the ones updateActions looks for, and the colour is the same
            // as the painter's for visited rows, so the two must be changed together.
            return desks::flagStrip(parent,
                                    {{QStringLiteral("DBCheckBox1"), QStringLiteral("回单已签收标志")},
                                     {QStringLiteral("DBCheckBox2"), QStringLiteral("商场已结算标志")},
                                     {QStringLiteral("DBCheckBox3"), QStringLiteral("物流已结算标志")},
                                     {QStringLiteral("DBCheckBox4"), QStringLiteral("需回访标志")}},
                                    QColor(192, 220, 192), QString());
        },
    .updateActions = updateActions,
    .sideButtons = {{"N1", "BitBtn1"}, {"N3", "BitBtn2"}, {"N2", "BitBtn3"}, {"N12", "BitBtn4"}, {"N5", "BitBtn5"}},
    .printRun = [](PagedList &desk) { printNote(desk, QStringLiteral("0700112")); },
});

} // namespace

} // namespace vendrel::client::delivery
