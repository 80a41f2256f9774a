// SPDX-License-Identifier: GPL-3.0-or-later
// 维修结算 (TForm_RP_Charge): the repair orders waiting for settlement, on the service desk
// helper. Its own: the three settlements and their undo on one command each (the row's
// flag decides, the caption follows it), 取机发货, 回访客户 with the visit tab (query 65)
// and 删除回访单, 转入审核, 返回调度, the order editor, the flag strip under the list,
// visited orders in money green, and the prints 客户结算单 (504) and 维修保修卡 (505).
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

namespace vendrel::client::repair {

using desks::currentOrder;
using desks::openForm;
using frames::Command;
using frames::FrameWindow;
using frames::PagedList;

namespace {

constexpr int kVisitTab = 0;
const QColor kMoneyGreen(192, 220, 192);

PagedList &deskOf(FrameWindow &form) { return static_cast<PagedList &>(form); }
bool flag(PagedList &desk, const char16_t *field) { return desk.rows().fieldValue(field).toInt() != 0; }
void setFlag(PagedList &desk, const char16_t *field, bool on)
{
    RowSet &rows = desk.rows();
    rows.setValue(rows.currentRow(), field, on ? 1 : 0);
    rows.acceptChanges();
}
bool answered(const std::unique_ptr<QWidget> &dialog)
{
    return dialog && (dialog->property("Processed").toBool() || dialog->property("saved").toBool());
}

std::optional<ChargeRow> chargeRow(PagedList &desk)
{
    if (desk.rows().isEmpty())
        return std::nullopt;
    return ChargeRow{.needDelivery = flag(desk, u"needdelivery"),
                     .delivered = flag(desk, u"deliveryed"),
                     .customerCharged = flag(desk, u"customerchargeflag"),
                     .providerCharged = flag(desk, u"providerchargeflag"),
                     .infoCharged = flag(desk, u"providerinfoamountchargeflag"),
                     .visited = flag(desk, u"visited")};
}

void updateActions(PagedList &desk)
{
    const ChargeActions a = chargeActions(chargeRow(desk), sessionSettings().irneedvisit);
    const std::pair<const char *, bool> states[] = {{"N16", a.delivery}, {"N1", a.visit},   {"N11", a.customer},
                                                    {"N2", a.provider},  {"N12", a.info},   {"N7", a.audit},
                                                    {"N3", a.back}};
    for (const auto &[name, on] : states)
        desk.setCommandEnabled(QString::fromLatin1(name), on);
    desk.command(QStringLiteral("N11"))->setText(a.customerCaption);
    desk.command(QStringLiteral("N2"))->setText(a.providerCaption);
    desk.command(QStringLiteral("N12"))->setText(a.infoCaption);
    const std::pair<const char *, const char16_t *> boxes[] = {
        {"DBCheckBox1", u"needdelivery"},       {"DBCheckBox2", u"deliveryed"},
        {"DBCheckBox3", u"needvisit"},          {"DBCheckBox4", u"customerchargeflag"},
        {"DBCheckBox5", u"providerchargeflag"}, {"DBCheckBox6", u"providerinfoamountchargeflag"}};
    for (const auto &[name, field] : boxes)
        if (auto *box = desk.findChild<QCheckBox *>(QString::fromLatin1(name)))
            box->setChecked(!desk.rows().isEmpty() && flag(desk, field));
}

// One settlement and its undo: the row's flag decides.
struct Settlement {
    const char16_t *flag;
    const char *settleRight, *undoRight;
    const char *dialog, *partnerArgument;
    const char16_t *partnerField;
    const char *caption, *question, *failed;
    int (*undoAction)(PagedList &desk);
};

const Settlement kSettlements[] = {
    {u"customerchargeflag", "1700105", "1700106", "TForm_AA_CustomerCharge1", "CurrentCustomerId", u"customerid",
     "保外结算", "是否确定该服务单【保外反结算】？", "保外反结算失败！", [](PagedList &) { return 16; }},
    {u"providerchargeflag", "1700107", "1700108", "TForm_AA_ProviderCharge1", "CurrentProviderId", u"providerid",
     "保内结算", "是否确定该服务单【保内反结算】？", "保内反结算失败！",
     [](PagedList &d) { return providerUndoAction(d.rows().fieldValue(u"chargeobject1").toLongLong()); }},
    {u"providerinfoamountchargeflag", "1700109", "1700110", "TForm_AA_InfoamountCharge1", "CurrentInfoProviderId",
     u"providerinfoid", "信息费结算", "是否确定该服务单【信息费反结算】？", "信息费反结算失败！",
     [](PagedList &d) { return infoUndoAction(d.rows().fieldValue(u"chargeobject2").toLongLong()); }},
};

void settleOrUndo(PagedList &desk, const Settlement &s)
{
    const bool undo = !desk.rows().isEmpty() && flag(desk, s.flag);
    if (undo) {
        if (!CheckRight(QString::fromLatin1(s.undoRight), &desk))
            return;
        if (!desks::confirmedStep(desk, QString::fromUtf8(s.question), QString(), s.undoAction(desk),
                                  QString::fromUtf8(s.failed)))
            return;
        setFlag(desk, s.flag, false);
    } else {
        if (!CheckRight(QString::fromLatin1(s.settleRight), &desk))
            return;
        const qint64 partner = desk.rows().isEmpty() ? 0 : desk.rows().fieldValue(s.partnerField).toLongLong();
        desks::runStepDialog(desk, QString::fromLatin1(s.dialog),
                             {{QStringLiteral("OrderKind"), 1}, {QString::fromLatin1(s.partnerArgument), partner}},
                             QString::fromUtf8(s.caption));
    }
    updateActions(desk);
}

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

// A visit keeps the order on the desk: the order's row is marked visited and the desk
// refreshes keeping it, so that the server's values show.
void visit(PagedList &desk)
{
    const std::unique_ptr<QWidget> d =
        openForm(desk, QStringLiteral("TForm_AA_Visit"),
                 {{QStringLiteral("billtype"), 2}, {QStringLiteral("DataSource1"), QVariant::fromValue<QObject *>(&desk.rows())}},
                 QStringLiteral("回访客户"));
    if (!answered(d))
        return;
    setFlag(desk, u"visited", true);
    desk.refresh();
    updateActions(desk);
}

void deleteVisit(PagedList &desk)
{
    RowSet &visits = *desk.tabRows(kVisitTab);
    if (!AskYesNo(&desk, QStringLiteral("是否确定【删除】该回访单？")))
        return;
    const QVariantList request = requestOf({1, 0, visits.fieldValue(u"visitid").toLongLong(), QString(),
                                            clientContext().currentStaffId(), 30});
    const frames::WriteAnswer a = frames::callServer([&](AppSrvDisp &disp, QVariant &result) {
        QVariant in = request;
        return disp.ISRP_EditBill(in, result);
    });
    ClearBatch();
    if (!frames::reportWrite(&desk, a, QStringLiteral("删除失败！")))
        return;
    visits.deleteRow(visits.currentRow());
    visits.acceptChanges();
    if (visits.isEmpty()) {
        setFlag(desk, u"visited", false);
        updateActions(desk);
    }
}

void backToDispatch(PagedList &desk)
{
    if (desks::stepOff(desk, QStringLiteral("是否确定该服务单【返回调度】？"), 21, QStringLiteral("返回调度失败！")))
        updateActions(desk);
}

void toAudit(PagedList &desk)
{
    desks::runStepDialog(desk, QStringLiteral("TForm_AA_Charge_Finish1"), {{QStringLiteral("OrderKind"), 1}},
                         QStringLiteral("转入审核"));
    updateActions(desk);
}

QWidget *flagStrip(PagedList &, QWidget *parent)
{
    return desks::flagStrip(parent,
                            {{"DBCheckBox1", "需取机标志"},
                             {"DBCheckBox2", "已取机标志"},
                             {"DBCheckBox3", "需回访标志"},
                             {"DBCheckBox4", "保外已结算标志"},
                             {"DBCheckBox5", "保内已结算标志"},
                             {"DBCheckBox6", "信息费已结算标志"}},
                            kMoneyGreen);
}

void printStatement(PagedList &desk) { printOrder(desk, PrintItem::CustomerStatement); }

void printWarranty(PagedList &desk)
{
    if (!desk.rows().isEmpty())
        PrintReport(0, int(currentOrder(desk)), QString(), 505, &desk);
}

QVector<Command> ownCommands()
{
    const auto run = desks::onDesk;
    auto settle = [](int i) {
        return [i](FrameWindow &form) { settleOrUndo(deskOf(form), kSettlements[i]); };
    };
    return {
        {.name = "N18", .caption = "修改单据", .run = run(editAfterDispatch)},
        {.name = "N16", .caption = "取机发货", .right = "1700103", .run = run(delivery)},
        {.name = "N1", .caption = "回访客户", .right = "1700104", .run = run(visit)},
        {.name = "N11", .caption = "保外结算", .needsRow = false, .run = settle(0)},
        {.name = "N2", .caption = "保内结算", .needsRow = false, .run = settle(1)},
        {.name = "N12", .caption = "信息费结算", .needsRow = false, .run = settle(2)},
        {.name = "N7", .caption = "转入审核", .right = "1700111", .needsRow = false, .run = run(toAudit)},
        {.name = "N3", .caption = "返回调度", .right = "1700112", .run = run(backToDispatch)},
    };
}

frames::LowerTab visitTab()
{
    return desks::visitTab(2, "repairid",
                           {.name = "MenuItem2",
                            .caption = "删除回访单",
                            .right = "1700104",
                            .run = [](FrameWindow &f) { deleteVisit(deskOf(f)); }});
}

const desks::ServiceDeskRegistrar chargeDesk({
    .formClass = "TForm_RP_Charge",
    .caption = "维修结算",
    .stateFilter = " a.billstate=2",
    .stateBoxPosition = 2,
    .layoutForm = 14,
    .columns = deskColumns(DeskColumns::Settlement),
    .searchModes = deskSearchModes(false),
    .ownCommands = ownCommands(),
    .progressRight = "1700113",
    .progressAction = 22,
    .pictureRight = "1700114",
    .painter = {.colours = {{[](const RowSet &rows, int row) { return rows.value(row, u"visited").toInt() != 0; },
                             kMoneyGreen}}},
    .lowerTabs = {visitTab()},
    .below = flagStrip,
    .updateActions = updateActions,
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
