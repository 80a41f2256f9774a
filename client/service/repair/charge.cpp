// SPDX-License-Identifier: GPL-3.0-or-later
// 维修结算 (TForm_RP_Charge): the repair orders waiting for settlement, on the service desk
// helper. Its own: the three settlements and their undo on one command each (the row's
// flag decides, the caption follows it), 取机发货, 回访客户 with the visit tab (query 65)
// and 删除回访单, 转入审核, 返回调度, the order editor, the flag strip under the list,
// visited orders in money green, and the prints 客户结算单 (504) and 维修保修卡 (505).
// The settlement desks' shared part (updateChargeActions, chargeCommands …, desks.h)
// lives here over a description of the kind; 安装结算 is the other user.
#include "client/common/clientcontext.h"
#include "client/common/detaillists.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/pagedlist.h"
#include "client/main/sessionsettings.h"
#include "client/print/printreport.h"
#include "client/service/desks/servicedesk.h"
#include "client/service/repair/desks.h"
#include "client/service/repair/query1.h"
#include "client/session/appsrvdisp.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>

#include <span>

namespace vendrel::client::repair {

using desks::currentOrder;
using desks::openForm;
using frames::Command;
using frames::FrameWindow;
using frames::PagedList;

namespace {

// Settles, undoes, visits, audits and returns service orders from a desk, driven by a
// ChargeDeskKind that holds the rights, action codes and options of one kind of order. The flags
// in the desk's current row are the shared state: commands read them to choose what to do and
// change them after a successful step. updateChargeActions then derives the enabled commands,
// captions and flag strip from that row, so a step that alters a flag has to be followed by it.
// The command builders keep the address of the kind, which must therefore outlive the desk.
constexpr int kVisitTab = 0;
// A function, not a constant: the installation desk builds its painter while statics start.
QColor moneyGreen() { return {192, 220, 192}; }

// An unchecked cast: the commands built here may only be attached to a form that really is a
// PagedList.
PagedList &deskOf(FrameWindow &form) { return static_cast<PagedList &>(form); }
// A null value converts to 0 and so counts as not set.
bool flag(PagedList &desk, const char16_t *field) { return desk.rows().fieldValue(field).toInt() != 0; }
// Changes only the desk's own copy of the current row and sends nothing, so callers use it after
// the step itself has succeeded. It needs a current row. The closing acceptChanges covers every
// edit made to the row set just before, which settleOrUndo relies on.
void setFlag(PagedList &desk, const char16_t *field, bool on)
{
    RowSet &rows = desk.rows();
    rows.setValue(rows.currentRow(), field, on ? 1 : 0);
    rows.acceptChanges();
}
// Dialogs report success under either of two property names, so both are tried. A null dialog or a
// property that was never set counts as no.
bool answered(const std::unique_ptr<QWidget> &dialog)
{
    return dialog && (dialog->property("Processed").toBool() || dialog->property("saved").toBool());
}

// An empty desk gives no row at all, which chargeActions can tell from a row with all flags off.
// With delivery false the two delivery fields are not read, so a desk without delivery needs no
// such columns.
std::optional<ChargeRow> chargeRow(PagedList &desk, bool delivery)
{
    if (desk.rows().isEmpty())
        return std::nullopt;
    return ChargeRow{.needDelivery = delivery && flag(desk, u"needdelivery"),
                     .delivered = delivery && flag(desk, u"deliveryed"),
                     .customerCharged = flag(desk, u"customerchargeflag"),
                     .providerCharged = flag(desk, u"providerchargeflag"),
                     .infoCharged = flag(desk, u"providerinfoamountchargeflag"),
                     .visited = flag(desk, u"visited")};
}

// One settlement and its undo: the row's flag decides. An undo also takes the order out
// of its settlement batch (the server empties batchchargeid), so the desk's row names
// none and 客户结算单 asks for a settlement instead of printing the batch's sheet.
struct Settlement {
    // Row field that is non-zero once this settlement is done; it selects between settling and
    // undoing.
    const char16_t *flag;
    const char16_t *batchField; // emptied by the undo, or null
    // The form that settles, and the name of the argument under which it receives the partner's
    // id.
    const char *dialog, *partnerArgument;
    const char16_t *partnerField;
    const char *caption, *question, *failed;
    // A function rather than a number, because for two of the three settlements the action code
    // depends on a party stored in the order's row.
    int (*undoAction)(PagedList &desk, const ChargeDeskKind &kind);
};

// The position is the index used everywhere else: 0 保外, 1 保内, 2 信息费. The settleRights and
// undoRights of each kind and the settle(i) commands follow the same order, so a reordering here
// has to be made in all of them.
const Settlement kSettlements[] = {
    {u"customerchargeflag", u"batchchargeid", "TForm_AA_CustomerCharge1", "CurrentCustomerId", u"customerid",
     "保外结算", "是否确定该服务单【保外反结算】？", "保外反结算失败！",
     [](PagedList &, const ChargeDeskKind &k) { return k.customerUndoAction; }},
    {u"providerchargeflag", nullptr, "TForm_AA_ProviderCharge1", "CurrentProviderId", u"providerid", "保内结算",
     "是否确定该服务单【保内反结算】？", "保内反结算失败！",
     [](PagedList &d, const ChargeDeskKind &k) {
         // The undo goes by chargeobject1 of the row, while opening the settlement passes
         // providerid.
         const qint64 party = d.rows().fieldValue(u"chargeobject1").toLongLong();
         return k.providerUndoAction(party);
     }},
    {u"providerinfoamountchargeflag", nullptr, "TForm_AA_InfoamountCharge1", "CurrentInfoProviderId", u"providerinfoid",
     "信息费结算", "是否确定该服务单【信息费反结算】？", "信息费反结算失败！",
     [](PagedList &d, const ChargeDeskKind &k) {
         const qint64 party = d.rows().fieldValue(u"chargeobject2").toLongLong();
         return k.infoUndoAction(party);
     }},
};

// The argument which must be 0, 1 or 2, as it indexes the table and both lists of rights without a
// check.
void settleOrUndo(PagedList &desk, const ChargeDeskKind &kind, int which)
{
    const Settlement &s = kSettlements[which];
    // An empty desk counts as not settled and takes the settling branch, where the dialog opens
    // with partner 0.
    const bool undo = !desk.rows().isEmpty() && flag(desk, s.flag);
    if (undo) {
        // The right is checked here and not through the command's own right field, because one
        // command needs two. For index 0 on the repair desk, settling asks for 1700105 and undoing
        // for 1700106.
        if (!CheckRight(QString::fromLatin1(kind.undoRights[which]), &desk))
            return;
        // When the step does not go through, the row keeps its flag and the captions stay as they
        // are.
        if (!desks::confirmedStep(desk, QString::fromUtf8(s.question), QString(), s.undoAction(desk, kind),
                                  QString::fromUtf8(s.failed)))
            return;
        // Must come before setFlag, whose acceptChanges then settles both edits together. After
        // it, the cleared batch would be left as a pending change.
        if (s.batchField)
            desk.rows().setValue(desk.rows().currentRow(), s.batchField, 0);
        setFlag(desk, s.flag, false);
    } else {
        if (!CheckRight(QString::fromLatin1(kind.settleRights[which]), &desk))
            return;
        const qint64 partner = desk.rows().isEmpty() ? 0 : desk.rows().fieldValue(s.partnerField).toLongLong();
        desks::runStepDialog(desk, QString::fromLatin1(s.dialog),
                             {{QStringLiteral("OrderKind"), kind.orderKind},
                              {QString::fromLatin1(s.partnerArgument), partner}},
                             QString::fromUtf8(s.caption));
    }
    // Reached after an undo and after the dialog, whatever the dialog's outcome. The early returns
    // above skip it because they leave the row unchanged.
    updateChargeActions(desk, kind);
}

// A visit keeps the order on the desk: the order's row is marked visited and the desk
// refreshes keeping it, so that the server's values show.
void visit(PagedList &desk, const ChargeDeskKind &kind)
{
    QVariantMap arguments{{QStringLiteral("billtype"), kind.visitBillType},
                          {QStringLiteral("DataSource1"), QVariant::fromValue<QObject *>(&desk.rows())}};
    // A negative visitOrderKind means the argument is left out; the repair desk has -1 and so
    // passes only its bill type.
    if (kind.visitOrderKind >= 0)
        arguments.insert(QStringLiteral("OrderKind"), kind.visitOrderKind);
    const std::unique_ptr<QWidget> d = openForm(desk, QStringLiteral("TForm_AA_Visit"), arguments,
                                                QStringLiteral("回访客户"));
    if (!answered(d))
        return;
    setFlag(desk, u"visited", true);
    desk.refresh();
    // Comes after the refresh so that the actions follow the values just read from the server, not
    // the flag set above.
    updateChargeActions(desk, kind);
}

void deleteVisit(PagedList &desk, const ChargeDeskKind &kind)
{
    // The tab is dereferenced without a test, so a desk using this command must have the visit tab
    // as its first lower tab.
    RowSet &visits = *desk.tabRows(kVisitTab);
    if (visits.isEmpty() || !AskYesNo(&desk, QStringLiteral("是否确定【删除】该回访单？")))
        return;
    // The id sent is the visit's, not the order's, although the request has the same form as that
    // of an order step.
    const frames::WriteAnswer a = desks::sendOrderStep(desks::orderStepRequest(
        kind.orderKind, visits.fieldValue(u"visitid").toLongLong(), clientContext().currentStaffId(),
        kind.deleteVisitAction));
    ClearBatch();
    if (!frames::reportWrite(&desk, a, QStringLiteral("删除失败！"))) {
        // Deleted or not, the order and its visits show what the server holds.
        if (a.unanswered)
            desk.refresh();
        return;
    }
    // The row leaves the tab only after the server has accepted the deletion, so a refused one
    // stays visible.
    visits.deleteRow(visits.currentRow());
    visits.acceptChanges();
    // The order loses its mark only with its last visit. With two visits, deleting one leaves
    // visited at 1; deleting the second sets it to 0 and has the actions worked out again.
    if (visits.isEmpty()) {
        setFlag(desk, u"visited", false);
        updateChargeActions(desk, kind);
    }
}

// The actions are worked out again only if stepOff reports success; a step not taken leaves desk
// and commands as they were.
void backToDispatch(PagedList &desk, const ChargeDeskKind &kind)
{
    if (desks::stepOff(desk, QStringLiteral("是否确定该服务单【返回调度】？"), kind.backAction,
                       QStringLiteral("返回调度失败！")))
        updateChargeActions(desk, kind);
}

void toAudit(PagedList &desk, const ChargeDeskKind &kind)
{
    desks::runStepDialog(desk, QStringLiteral("TForm_AA_Charge_Finish1"), {{QStringLiteral("OrderKind"), kind.orderKind}},
                         QStringLiteral("转入审核"));
    updateChargeActions(desk, kind);
}

// OrderKind is fixed at 1, the repair kind, so this function suits the repair desk only. A kind
// without delivery leaves its pointer null, and the command, the flags and their boxes then drop
// out.
void delivery(PagedList &desk)
{
    const std::unique_ptr<QWidget> d =
        openForm(desk, QStringLiteral("TForm_RP_Delivery1"),
                 {{QStringLiteral("OrderKind"), 1},
                  {QStringLiteral("OrderId"), currentOrder(desk)},
                  {QStringLiteral("CurrentCustomerId"), desk.rows().fieldValue(u"customerid").toLongLong()}},
                 QStringLiteral("取机发货"));
    if (answered(d))
        desk.refresh();
}

void printStatement(PagedList &desk) { printOrder(desk, PrintItem::CustomerStatement); }

void printWarranty(PagedList &desk)
{
    if (!desk.rows().isEmpty())
        PrintReport(0, int(currentOrder(desk)), QString(), 505, &desk);
}

// Must remain a static object, since the commands and the visit tab store its address. The two
// lists of rights follow the order of kSettlements. The undo codes for 保内 and 信息费 are functions of
// the party, while the one for the customer is fixed at 16.
const ChargeDeskKind kRepairCharge{
    .orderKind = 1,
    .settleRights = {"1700105", "1700107", "1700109"},
    .undoRights = {"1700106", "1700108", "1700110"},
    .customerUndoAction = 16,
    .providerUndoAction = providerUndoAction,
    .infoUndoAction = infoUndoAction,
    .visitBillType = 2,
    .visitOrderKind = -1,
    .visitRight = "1700104",
    .deleteVisitAction = 30,
    .visitLink = "repairid",
    .deleteVisitName = "MenuItem2",
    .auditRight = "1700111",
    .backRight = "1700112",
    .backAction = 21,
    .editName = "N18",
    .edit = editAfterDispatch,
    .delivery = delivery,
    .deliveryRight = "1700103",
};

} // namespace

// Safe to call on an empty desk, where chargeActions receives no row. It expects the commands of
// chargeCommands to be present already, because it sets their captions without a null test.
void updateChargeActions(PagedList &desk, const ChargeDeskKind &kind)
{
    const bool withDelivery = kind.delivery != nullptr;
    const ChargeActions a = chargeActions(chargeRow(desk, withDelivery), sessionSettings().irneedvisit);
    const std::pair<const char *, bool> states[] = {{"N1", a.visit}, {"N11", a.customer}, {"N2", a.provider},
                                                    {"N12", a.info}, {"N7", a.audit},     {"N3", a.back}};
    // N16 exists only when the kind has a delivery function, so it is kept out of the table of
    // states that every desk shares.
    if (withDelivery)
        desk.setCommandEnabled(QStringLiteral("N16"), a.delivery);
    for (const auto &[name, on] : states)
        desk.setCommandEnabled(QString::fromLatin1(name), on);
    desk.command(QStringLiteral("N11"))->setText(a.customerCaption);
    desk.command(QStringLiteral("N2"))->setText(a.providerCaption);
    desk.command(QStringLiteral("N12"))->setText(a.infoCaption);
    // The first two only with delivery.
    const std::pair<const char *, const char16_t *> boxes[] = {
        {"DBCheckBox1", u"needdelivery"},       {"DBCheckBox2", u"deliveryed"},
        {"DBCheckBox3", u"needvisit"},          {"DBCheckBox4", u"customerchargeflag"},
        {"DBCheckBox5", u"providerchargeflag"}, {"DBCheckBox6", u"providerinfoamountchargeflag"}};
    // Without delivery the first two entries are skipped and the span starts at DBCheckBox3. This
    // works only while the delivery pair stays at the front of the array.
    desks::showFlags(desk, std::span(boxes).subspan(withDelivery ? 0 : 2));
}

// The lambdas capture a pointer to kind, not a copy. A temporary passed here would leave every
// command with a dangling pointer once the call had ended.
QVector<Command> chargeCommands(const ChargeDeskKind &kind)
{
    const ChargeDeskKind *k = &kind;
    // Adapts a function taking a desk and a kind to the form a command runs, so that each step can
    // serve any kind of order.
    auto on = [k](void (*f)(PagedList &, const ChargeDeskKind &)) {
        return [k, f](FrameWindow &form) { f(deskOf(form), *k); };
    };
    auto settle = [k](int i) { return [k, i](FrameWindow &form) { settleOrUndo(deskOf(form), *k, i); }; };
    QVector<Command> commands{{.name = kind.editName, .caption = "修改单据", .run = desks::onDesk(kind.edit)}};
    if (kind.delivery)
        commands.append({.name = "N16", .caption = "取机发货", .right = kind.deliveryRight, .run = desks::onDesk(kind.delivery)});
    // The settlements name no right, because settleOrUndo picks it by direction. They also need no
    // row, as that function deals with an empty desk itself.
    commands += QVector<Command>{
        {.name = "N1", .caption = "回访客户", .right = kind.visitRight, .run = on(visit)},
        {.name = "N11", .caption = "保外结算", .needsRow = false, .run = settle(0)},
        {.name = "N2", .caption = "保内结算", .needsRow = false, .run = settle(1)},
        {.name = "N12", .caption = "信息费结算", .needsRow = false, .run = settle(2)},
        {.name = "N7", .caption = "转入审核", .right = kind.auditRight, .needsRow = false, .run = on(toAudit)},
        {.name = "N3", .caption = "返回调度", .right = kind.backRight, .run = on(backToDispatch)},
    };
    return commands;
}

// Deleting a visit asks for the same right as making one. The link field comes from the kind,
// since orders of different kinds need not share a key column.
frames::LowerTab chargeVisitTab(const ChargeDeskKind &kind)
{
    const ChargeDeskKind *k = &kind;
    return desks::visitTab(kind.visitBillType, QString::fromLatin1(kind.visitLink),
                           {.name = kind.deleteVisitName,
                            .caption = "删除回访单",
                            .right = kind.visitRight,
                            .run = [k](FrameWindow &f) { deleteVisit(deskOf(f), *k); }});
}

// The object names must match those in updateChargeActions, which fills the boxes by name. The
// delivery pair is added under the same condition as there, so both sides agree on which boxes
// exist.
QWidget *chargeFlagStrip(QWidget *parent, const ChargeDeskKind &kind)
{
    QVector<std::pair<QString, QString>> boxes;
    if (kind.delivery)
        boxes = {{QStringLiteral("DBCheckBox1"), QStringLiteral("需取机标志")},
                 {QStringLiteral("DBCheckBox2"), QStringLiteral("已取机标志")}};
    boxes += QVector<std::pair<QString, QString>>{{QStringLiteral("DBCheckBox3"), QStringLiteral("需回访标志")},
                                                  {QStringLiteral("DBCheckBox4"), QStringLiteral("保外已结算标志")},
                                                  {QStringLiteral("DBCheckBox5"), QStringLiteral("保内已结算标志")},
                                                  {QStringLiteral("DBCheckBox6"), QStringLiteral("信息费已结算标志")}};
    return desks::flagStrip(parent, boxes, moneyGreen());
}

frames::RowPainter chargePainter()
{
    // The test reads the row being painted through its index, not the current row.
    return {.colours = {{[](const RowSet &rows, int row) { return rows.value(row, u"visited").toInt() != 0; },
                         moneyGreen()}}};
}

namespace {

// Relies on kRepairCharge being defined above, because its commands and its visit tab are built
// from it during static initialisation. The lambdas need no capture for the same reason: the kind
// is a static object. Each entry of sideButtons ties a command name to a button name, so renaming
// a command in chargeCommands has to be repeated here and in updateChargeActions.
const desks::ServiceDeskRegistrar chargeDesk({
    .formClass = "TForm_RP_Charge",
    .caption = "维修结算",
    .stateFilter = " a.billstate=2",
    .stateBoxPosition = 2,
    .layoutForm = 14,
    .columns = deskColumns(DeskColumns::Settlement),
    .searchModes = deskSearchModes(false),
    .ownCommands = chargeCommands(kRepairCharge),
    .progressRight = "1700113",
    .progressAction = 22,
    .pictureRight = "1700114",
    .painter = chargePainter(),
    .lowerTabs = {chargeVisitTab(kRepairCharge)},
    .below = [](PagedList &, QWidget *parent) { return chargeFlagStrip(parent, kRepairCharge); },
    .updateActions = [](PagedList &desk) { updateChargeActions(desk, kRepairCharge); },
    .sideButtons = {{"N16", "BitBtn6"},
                    {"N1", "BitBtn1"},
                    {"N11", "BitBtn2"},
                    {"N2", "BitBtn3"},
                    {"N12", "BitBtn4"},
                    {"N7", "BitBtn5"}},
    .printRight = "1700115",
    .printMenuName = "PMPrint",
    .prints = {{"MenuItem1", "客户结算单", printStatement}, {"N20", "维修保修卡", printWarranty}},
});

} // namespace

} // namespace vendrel::client::repair
