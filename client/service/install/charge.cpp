// SPDX-License-Identifier: GPL-3.0-or-later
// 安装结算 (TForm_IS_Charge): the installation orders waiting for settlement, on the service
// desk helper. Its own: the three settlements and their undo on one command each (the
// row's flag decides, the caption follows it), 回访客户 with the visit tab (query 65) and
// 删除回访单, 转入审核, 返回调度, the order editor, the flag strip under the list, visited
// orders in money green, and the print 客户结算单 (602).
#include "client/common/clientcontext.h"
#include "client/common/detaillists.h"
#include "client/common/textutil.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/pagedlist.h"
#include "client/main/sessionsettings.h"
#include "client/service/desks/servicedesk.h"
#include "client/service/install/installdesks.h"
#include "client/session/appsrvdisp.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>

namespace vendrel::client::install {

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
    return ChargeRow{.customerCharged = flag(desk, u"customerchargeflag"),
                     .providerCharged = flag(desk, u"providerchargeflag"),
                     .infoCharged = flag(desk, u"providerinfoamountchargeflag"),
                     .visited = flag(desk, u"visited")};
}

void updateActions(PagedList &desk)
{
    const ChargeActions a = chargeActions(chargeRow(desk), sessionSettings().irneedvisit);
    const std::pair<const char *, bool> states[] = {{"N1", a.visit},  {"N11", a.customer}, {"N2", a.provider},
                                                    {"N12", a.info},  {"N7", a.audit},     {"N3", a.back}};
    for (const auto &[name, on] : states)
        desk.setCommandEnabled(QString::fromLatin1(name), on);
    desk.command(QStringLiteral("N11"))->setText(a.customerCaption);
    desk.command(QStringLiteral("N2"))->setText(a.providerCaption);
    desk.command(QStringLiteral("N12"))->setText(a.infoCaption);
    const std::pair<const char *, const char16_t *> boxes[] = {{"DBCheckBox3", u"needvisit"},
                                                               {"DBCheckBox4", u"customerchargeflag"},
                                                               {"DBCheckBox5", u"providerchargeflag"},
                                                               {"DBCheckBox6", u"providerinfoamountchargeflag"}};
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
    {u"customerchargeflag", "1100104", "1100105", "TForm_AA_CustomerCharge1", "CurrentCustomerId", u"customerid",
     "保外结算", "是否确定该服务单【保外反结算】？", "保外反结算失败！", [](PagedList &) { return kUndoCustomer; }},
    {u"providerchargeflag", "1100106", "1100107", "TForm_AA_ProviderCharge1", "CurrentProviderId", u"providerid",
     "保内结算", "是否确定该服务单【保内反结算】？", "保内反结算失败！",
     [](PagedList &d) { return providerUndoAction(d.rows().fieldValue(u"chargeobject1").toLongLong()); }},
    {u"providerinfoamountchargeflag", "1100108", "1100109", "TForm_AA_InfoamountCharge1", "CurrentInfoProviderId",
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
                             {{QStringLiteral("OrderKind"), 0}, {QString::fromLatin1(s.partnerArgument), partner}},
                             QString::fromUtf8(s.caption));
    }
    updateActions(desk);
}

// A visit keeps the order on the desk: the order's row is marked visited and the desk
// refreshes keeping it, so that the server's values show.
void visit(PagedList &desk)
{
    const std::unique_ptr<QWidget> d =
        openForm(desk, QStringLiteral("TForm_AA_Visit"),
                 {{QStringLiteral("billtype"), 1}, {QStringLiteral("OrderKind"), 1},
                  {QStringLiteral("DataSource1"), QVariant::fromValue<QObject *>(&desk.rows())}},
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
    if (visits.isEmpty() || !AskYesNo(&desk, QStringLiteral("是否确定【删除】该回访单？")))
        return;
    const frames::WriteAnswer a = desks::sendOrderStep(desks::orderStepRequest(
        0, visits.fieldValue(u"visitid").toLongLong(), clientContext().currentStaffId(), 24));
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
    if (desks::stepOff(desk, QStringLiteral("是否确定该服务单【返回调度】？"), 16, QStringLiteral("返回调度失败！")))
        updateActions(desk);
}

void toAudit(PagedList &desk)
{
    desks::runStepDialog(desk, QStringLiteral("TForm_AA_Charge_Finish1"), {{QStringLiteral("OrderKind"), 0}},
                         QStringLiteral("转入审核"));
    updateActions(desk);
}

QWidget *flagStrip(PagedList &, QWidget *parent)
{
    return desks::flagStrip(parent,
                            {{"DBCheckBox3", "需回访标志"},
                             {"DBCheckBox4", "保外已结算标志"},
                             {"DBCheckBox5", "保内已结算标志"},
                             {"DBCheckBox6", "信息费已结算标志"}},
                            kMoneyGreen);
}

QVector<Command> ownCommands()
{
    const auto run = desks::onDesk;
    auto settle = [](int i) {
        return [i](FrameWindow &form) { settleOrUndo(deskOf(form), kSettlements[i]); };
    };
    return {
        {.name = "N16", .caption = "修改单据", .run = run(editAfterDispatch)},
        {.name = "N1", .caption = "回访客户", .right = "1100103", .run = run(visit)},
        {.name = "N11", .caption = "保外结算", .needsRow = false, .run = settle(0)},
        {.name = "N2", .caption = "保内结算", .needsRow = false, .run = settle(1)},
        {.name = "N12", .caption = "信息费结算", .needsRow = false, .run = settle(2)},
        {.name = "N7", .caption = "转入审核", .right = "1100110", .needsRow = false, .run = run(toAudit)},
        {.name = "N3", .caption = "返回调度", .right = "1100111", .run = run(backToDispatch)},
    };
}

frames::LowerTab visitTab()
{
    return desks::visitTab(1, "installid",
                           {.name = "N18",
                            .caption = "删除回访单",
                            .right = "1100103",
                            .run = [](FrameWindow &f) { deleteVisit(deskOf(f)); }});
}

const desks::ServiceDeskRegistrar chargeDesk({
    .formClass = "TForm_IS_Charge",
    .caption = "安装结算",
    .kind = installKind(),
    .query = 75,
    .table = "is_install",
    .stateFilter = " a.billstate=1",
    .stateBoxPosition = 1,
    .layoutForm = 9,
    .columns = deskColumns(DeskColumns::Settlement),
    .searchModes = searchModes(SearchModes::Workflow),
    .ownCommands = ownCommands(),
    .progressRight = "1100112",
    .progressAction = 17,
    .pictureRight = "1100113",
    .painter = {.colours = {{[](const RowSet &rows, int row) { return rows.value(row, u"visited").toInt() != 0; },
                             kMoneyGreen}}},
    .lowerTabs = {visitTab()},
    .below = flagStrip,
    .updateActions = updateActions,
    .sideButtons = {{"N1", "BitBtn1"}, {"N11", "BitBtn2"}, {"N2", "BitBtn3"}, {"N12", "BitBtn4"}, {"N7", "BitBtn5"}},
    .printRight = "1100114",
    .printMenuName = "PMPrint",
    .prints = {{"MenuItem1", "客户结算单", printSettlementSheet}},
});

} // namespace

} // namespace vendrel::client::install
