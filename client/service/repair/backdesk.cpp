// SPDX-License-Identifier: GPL-3.0-or-later
// 返厂送修处理 (TForm_RP_Back): the repair orders on the factory-return road while they
// stay in dispatch, on the service desk helper. Its own: 送修发货 and 送修收货 (the ship
// and receive dialog in its two modes), 送修结算 (the factory settlement), 取消送修
// (action 7, the row leaves the desk) and the waybill of the last shipment made from
// this window (kept as the window's "lastbackid").
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/pagedlist.h"
#include "client/service/desks/servicedesk.h"
#include "client/service/repair/backbills.h"
#include "client/service/repair/desks.h"
#include "client/service/repair/query1.h"

#include <QAction>

namespace vendrel::client::repair {

using desks::currentOrder;
using desks::openForm;
using frames::Command;
using frames::PagedList;

namespace {

const char *const kOnRoad = " a.billstate=0 and a.backstate>0 and a.backstate<4";
const QString kAskCancel = QStringLiteral("是否确定该机器【取消送修】？");
const QString kCancelFailed = QStringLiteral("取消送修失败！");
const QString kShipFirst = QStringLiteral("请先发货！");
const QString kNoShipment = QStringLiteral("获取数据失败，请到‘收货发货查询’打印！");
const QString kLastBackId = QStringLiteral("lastbackid");

std::optional<int> backstate(PagedList &desk)
{
    if (desk.rows().isEmpty())
        return std::nullopt;
    return desk.rows().fieldValue(u"backstate").toInt();
}

void updateActions(PagedList &desk)
{
    const BackDeskActions a = backDeskActions(backstate(desk));
    const std::pair<const char *, bool> states[] = {
        {"N1", a.ship}, {"N11", a.receive}, {"N2", a.settle}, {"N12", a.cancel}};
    for (const auto &[name, on] : states)
        desk.setCommandEnabled(QString::fromLatin1(name), on);
}

// The ship, receive or settlement dialog over the current order; a dialog that ran
// makes the desk requery (a ship run's bill is kept for the waybill).
void openDialog(PagedList &desk, const QString &formClass, int billtype, const QString &caption)
{
    RowSet &rows = desk.rows();
    QVariantMap args{{QStringLiteral("OrderKind"), 1},
                     {QStringLiteral("OrderId"), currentOrder(desk)},
                     {QStringLiteral("CurrentProviderId"), rows.isEmpty() ? 0 : rows.fieldValue(u"providerid").toLongLong()}};
    if (billtype >= 0)
        args.insert(QStringLiteral("billtype"), billtype);
    const std::unique_ptr<QWidget> d = openForm(desk, formClass, args, caption);
    if (!d || !d->property("Processed").toBool())
        return;
    if (billtype == kShipBill && d->property("backid").toLongLong() > 0)
        desk.setProperty("lastbackid", d->property("backid"));
    desk.refresh();
}

void ship(PagedList &desk) { openDialog(desk, QStringLiteral("TForm_RP_Back_Select2"), kShipBill, QStringLiteral("送修发货")); }
void receive(PagedList &desk)
{
    openDialog(desk, QStringLiteral("TForm_RP_Back_Select2"), kReceiveBill, QStringLiteral("送修收货"));
}
void settle(PagedList &desk) { openDialog(desk, QStringLiteral("TForm_RP_Back_Select3"), -1, QStringLiteral("送修结算")); }

void cancelSending(PagedList &desk)
{
    if (desks::stepOff(desk, kAskCancel, 7, kCancelFailed))
        updateActions(desk);
}

void printWaybill(PagedList &desk)
{
    if (desk.rows().isEmpty() || !CheckRight(QStringLiteral("2000107"), &desk))
        return;
    const qint64 last = desk.property("lastbackid").toLongLong();
    switch (waybillChoice(true, backstate(desk) == 1, last)) {
    case WaybillChoice::Nothing:
        return;
    case WaybillChoice::ShipFirst:
        ShowMessage(&desk, kShipFirst);
        return;
    case WaybillChoice::FromBillsList:
        ShowMessage(&desk, kNoShipment, QStringLiteral("异常"));
        return;
    case WaybillChoice::LastShipment:
        openForm(desk, QStringLiteral("TForm_PR_Express"),
                 {{QStringLiteral("backid"), last}, {QStringLiteral("receivers"), waybillReceivers(last)}},
                 QStringLiteral("快递单套打"));
        return;
    }
}

// The order list's search modes less those of the later steps (auditor, cancel reason,
// work orders, technicians, source); the fuzzy search also matches the manufacturer,
// right after the customer.
QVector<frames::SearchMode> backSearchModes()
{
    static const QStringList dropped = {QStringLiteral("按审核人查询"), QStringLiteral("按取消原因查询"),
                                        QStringLiteral("按派工单号查询"), QStringLiteral("按技术员查询"),
                                        QStringLiteral("按单据来源查询")};
    const QString customer = QStringLiteral("(b.name like '%%1%' or b.namecode like '%%1%') or ");
    QVector<frames::SearchMode> out;
    for (frames::SearchMode m : repairSearchModes()) {
        if (dropped.contains(m.caption))
            continue;
        if (m.caption == QStringLiteral("模糊查询"))
            m.condition.replace(customer,
                                customer + QStringLiteral("(d.name like '%%1%' or d.namecode like '%%1%') or "));
        out << m;
    }
    return out;
}

QVector<Command> ownCommands()
{
    const auto run = desks::onDesk;
    return {
        {.name = "N1", .caption = "送修发货", .right = "2000103", .needsRow = false, .run = run(ship)},
        {.name = "N11", .caption = "送修收货", .right = "2000104", .needsRow = false, .run = run(receive)},
        {.name = "N2", .caption = "送修结算", .right = "2000105", .needsRow = false, .run = run(settle)},
        {.name = "N12", .caption = "取消送修", .right = "2000106", .run = run(cancelSending)},
    };
}

desks::DeskKind backKind()
{
    desks::DeskKind k;
    k.groupCondition.clear(); // no advanced query on this desk
    return k;
}

const desks::ServiceDeskRegistrar backDesk({
    .formClass = "TForm_RP_Back",
    .caption = "返厂送修处理",
    .kind = backKind(),
    .stateFilter = kOnRoad,
    .layoutForm = 17,
    .columns = repairColumnsOf({"by_backstate", "by_billtype", "by_provider", "by_customer", "linkman", "phone", "adr",
                                "by_brand", "by_repairtype", "by_repairmodal", "sn1", "sn2", "face", "affix", "by_shop",
                                "shopno", "buydate", "buyinvoiceno", "producedate", "installdate", "billcode", "myno",
                                "remark"},
                               {{"shopno", "厂商单号"}}),
    .searchModes = backSearchModes(),
    .ownCommands = ownCommands(),
    .pictureRight = "2000102",
    .pictures = false,
    .sms = false,
    .updateActions = updateActions,
    .sideButtons = {{"N1", "BitBtn1"}, {"N11", "BitBtn2"}, {"N2", "BitBtn3"}, {"N12", "BitBtn4"}},
    .printRight = "2000107",
    .printRun = printWaybill,
});

} // namespace

} // namespace vendrel::client::repair
