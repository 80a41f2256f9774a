// SPDX-License-Identifier: GPL-3.0-or-later
// The step dialogs of the factory-return road, members of the service batch frame:
// - 送修发货 / 送修收货 (TForm_RP_Back_Select2, `billtype` 0 or 1): one ship or receive
//   bill for the ticked orders of a manufacturer (RP_BackEditBill);
// - 取机发货 (TForm_RP_Delivery1): one pick-up bill for the ticked orders of a customer
//   whose machines are to be delivered;
// - 送修结算 (TForm_RP_Back_Select3): the factory fee of each ticked order that came back
//   (ISRP_EditBill action 6, one call per order), typed in the list.
// The bills' dialogs share the bill header (Panel6, backbills.h); a refused bill keeps
// the ticks and the header, a made one asks whether to go on (Yes: a fresh header and
// the reloaded list). Their search narrows the chosen party's list with the order
// search of the step dialogs.
#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/detaillists.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/querydesk.h"
#include "client/frames/servicebatch.h"
#include "client/service/repair/backbills.h"
#include "client/service/repair/desks.h"
#include "client/service/steps/ordercolumns.h"
#include "client/session/appsrvdisp.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace vendrel::client::repair {

using frames::ServiceBatchDecl;
using frames::ServiceBatchDialog;

namespace {

const QString kAskGoOnAfterBill = QStringLiteral("收/发货成功，是否继续？");
const QString kAskGoOnAfterPickUp = QStringLiteral("发货成功，是否继续？");

const char *const kToShip = " a.billstate=0 and a.backstate=1";
const char *const kToReceive = " a.billstate=0 and a.backstate=2";
const char *const kToDeliver = " a.billstate=2 and a.needdelivery=1 and a.deliveryed=0";
// The pick-up list: orders in settlement, and of them those waiting for delivery under
// every load, so that an advanced query (whose condition holds the state alone) lists no
// order the bill cannot carry.
const char *const kSettling = " a.billstate=2";
const char *const kWaitingForDelivery = " and a.needdelivery=1 and a.deliveryed=0";
const char *const kToSettle = " a.billstate=0 and a.backstate=3 and a.backchargeflag=0";

int billtypeOf(const ServiceBatchDialog &d) { return d.property("billtype").toInt() == kReceiveBill ? kReceiveBill : kShipBill; }

QString shipState(const ServiceBatchDialog &d)
{
    return QString::fromLatin1(billtypeOf(d) == kReceiveBill ? kToReceive : kToShip);
}

// The columns of the factory return desk.
QVector<frames::Column> roadColumns()
{
    return repairColumnsOf({"by_backstate", "by_billtype", "by_provider", "by_customer", "linkman", "phone", "adr",
                            "by_brand", "by_repairtype", "by_repairmodal", "sn1", "sn2", "face", "affix", "by_shop",
                            "shopno", "buydate", "buyinvoiceno", "producedate", "installdate", "billcode", "myno",
                            "remark"},
                           {{"shopno", "厂商单号"}});
}

BackHeaderPanel *headerOf(ServiceBatchDialog &d) { return d.findChild<BackHeaderPanel *>(QStringLiteral("Panel6")); }

void addHeader(ServiceBatchDialog &d, QVBoxLayout *lay, int billtype)
{
    ServiceBatchDialog *dialog = &d;
    auto *panel = new BackHeaderPanel(
        backTexts(billtype), [dialog] { return dialog->findChild<QLineEdit *>(QStringLiteral("Edit1")); }, &d);
    lay->insertWidget(1, panel); // under the tool bar, over the search strip
}

frames::WriteAnswer sendBill(int billtype, const ColumnValues &lists, const QVector<qint64> &orders)
{
    QStringList ids;
    for (qint64 id : orders)
        ids << QString::number(id); // requestArray leaves the element after the last one empty
    const frames::WriteAnswer a = frames::callServer([&](AppSrvDisp &disp, QVariant &result) {
        QVariant master = requestOf({billtype, lists.columns, lists.values, int(orders.size()),
                                     clientContext().currentStaffId()});
        QVariant detail = requestArray(ids);
        return disp.RP_BackEditBill(master, detail, result);
    });
    ClearBatch();
    return a;
}

// 确定 of a bill dialog: the party chosen, the header checked, one bill for the ticked
// orders in list order.
void confirmBill(ServiceBatchDialog &d, int billtype, const QString &noParty, const QString &raisedText,
                 const QString &goOn)
{
    if (d.chosenNode() < 0) {
        ShowMessage(&d, noParty);
        return;
    }
    BackHeaderPanel *panel = headerOf(d);
    const BackHeader h = panel->header();
    if (const std::optional<HeaderFault> f = headerFault(h, backTexts(billtype))) {
        ShowMessage(&d, f->message);
        panel->focusField(f->field);
        return;
    }
    const ColumnValues lists = billLists(billtype, h);
    const QVector<int> marked = d.markedRows();
    if (marked.isEmpty()) {
        ShowMessage(&d, frames::kNoOrderTicked);
        return;
    }
    QVector<qint64> orders;
    for (int r : marked)
        orders << d.keyOf(r);
    const frames::WriteAnswer a = sendBill(billtype, lists, orders);
    if (!d.reportRun(a, raisedText))
        return;
    d.setProperty("backid", a.number(1));
    const bool again = AskYesNo(&d, goOn);
    if (again)
        panel->reset(workstationToday());
    d.finishRun(again);
}

// The mode switch when shown: captions and labels by billtype, a fresh header.
void openShipReceive(ServiceBatchDialog &d)
{
    const int billtype = billtypeOf(d);
    d.setWindowTitle(billtype == kReceiveBill ? QStringLiteral("送修收货") : QStringLiteral("送修发货"));
    BackHeaderPanel *panel = headerOf(d);
    panel->setTexts(backTexts(billtype));
    panel->reset(workstationToday());
    d.findChild<QLineEdit *>(QStringLiteral("Edit4"))->setFocus();
}

// 查询 without a chosen manufacturer is refused with searchRefusal.
frames::ServiceBatchTree providerTree(std::function<QString(const ServiceBatchDialog &)> state, const QString &title,
                                      const QString &hint, const QString &searchRefusal)
{
    return {.title = title,
            .queries = {0, 92, 0},
            .condition = std::move(state),
            .idField = "providerid",
            .nameField = "by_provider",
            .nodeCondition = [](const ServiceBatchDialog &, qint64 id) {
                return QStringLiteral(" and a.providerid=") + QString::number(id);
            },
            .needsNode = true,
            .hintCaption = QStringLiteral("刷新") + hint,
            .hintText = QStringLiteral("点击刷新") + hint,
            .preselect = "CurrentProviderId",
            .searchNoNodeText = searchRefusal};
}

QString searchOf(int, const QString &quoted) { return steps::orderSearch(quoted); }

const frames::ServiceBatchRegistrar shipReceive({
    .formClass = "TForm_RP_Back_Select2",
    .caption = "送修发货",
    .queries = {0, 89, 0},
    .stateCondition = [](int) { return QString::fromLatin1(kToShip); },
    .dialogState = shipState,
    .searchCondition = searchOf,
    .columns = roadColumns(),
    .advancedQuery = false,
    .tree = providerTree(shipState, QStringLiteral("返修厂商"), QStringLiteral("返修厂商"),
                         QStringLiteral("请选择返修厂商！")),
    .build = [](ServiceBatchDialog &d, QVBoxLayout *lay) { addHeader(d, lay, kShipBill); },
    .confirm =
        [](ServiceBatchDialog &d) {
            const bool receive = billtypeOf(d) == kReceiveBill;
            confirmBill(d, billtypeOf(d), receive ? QStringLiteral("请选择待收货厂商！") : QStringLiteral("请选择待发货厂商！"),
                        receive ? QStringLiteral("收货失败！") : QStringLiteral("发货失败！"), kAskGoOnAfterBill);
        },
    .opened = openShipReceive,
    // Going on after a bill: the next bill's number first, as when opened.
    .continued = [](ServiceBatchDialog &d) { d.findChild<QLineEdit *>(QStringLiteral("Edit4"))->setFocus(); },
    .doubleClick = frames::BatchDoubleClick::Confirm,
    .reachedFrom = "TForm_RP_Back",
});

const frames::ServiceBatchRegistrar pickUp({
    .formClass = "TForm_RP_Delivery1",
    .caption = "取机发货",
    .queries = {0, 89, 0},
    .stateCondition = [](int) { return QString::fromLatin1(kSettling); },
    .searchCondition = searchOf,
    .columns = repairColumnsOf(
        {"billcode",      "by_billtype",    "by_customer", "linkman",     "phone", "adr",   "by_provider", "by_brand",
         "by_repairtype", "by_repairmodal", "sn1",         "sn2",         "face",  "affix", "by_shop",     "shopno",
         "buydate",       "buyinvoiceno",   "producedate", "installdate", "myno",  "remark"},
        {{"shopno", "厂商单号"}}),
    .loadSuffix = [](const ServiceBatchDialog &) { return QString::fromLatin1(kWaitingForDelivery); },
    .tree = {.title = "待发货客户",
             .queries = {0, 95, 0},
             .condition = [](const ServiceBatchDialog &) { return QString::fromLatin1(kToDeliver); },
             .idField = "customerid",
             .nameField = "by_customer",
             .nodeCondition = [](const ServiceBatchDialog &,
                                 qint64 id) { return QStringLiteral(" and a.customerid=") + QString::number(id); },
             .needsNode = true,
             .hintCaption = "刷新待发货客户",
             .hintText = "点击刷新待发货客户",
             .preselect = "CurrentCustomerId",
             .searchNoNodeText = "请选择待发货客户！"},
    .build = [](ServiceBatchDialog &d, QVBoxLayout *lay) { addHeader(d, lay, kPickUpBill); },
    .confirm =
        [](ServiceBatchDialog &d) {
            confirmBill(d, kPickUpBill, QStringLiteral("请选择待发货客户！"), QStringLiteral("发货失败！"),
                        kAskGoOnAfterPickUp);
        },
    .opened = [](ServiceBatchDialog &d) { headerOf(d)->reset(workstationToday()); },
    .doubleClick = frames::BatchDoubleClick::Confirm,
    .reachedFrom = "TForm_RP_Charge",
});

// ---------------------------------------------------------------- factory settlement

frames::WriteAnswer settleFee(ServiceBatchDialog &d, int row)
{
    const double fee = d.rows().value(row, QStringLiteral("backamount")).toDouble();
    const QVariantList request =
        requestOf({1, 2, d.keyOf(row), factoryFeeText(fee), clientContext().currentStaffId(), 6});
    const frames::WriteAnswer a = frames::callServer([&](AppSrvDisp &disp, QVariant &result) {
        QVariant in = request;
        return disp.ISRP_EditBill(in, result);
    });
    ClearBatch();
    return a;
}

// The fee is typed in the list; a fee below 0 becomes 0 as it is entered.
void editableFee(ServiceBatchDialog &d, QVBoxLayout *)
{
    d.grid()->setEditable(true);
    RowSet &rows = d.rows();
    QObject::connect(&rows, &RowSet::valueChanged, &d, [&rows](int row, int field) {
        if (row < 0 || row >= rows.rowCount() || field != rows.fieldIndex(QStringLiteral("backamount")))
            return;
        if (rows.value(row, QStringLiteral("backamount")).toDouble() < 0)
            rows.setValue(row, u"backamount", 0);
    });
}

QVector<frames::Column> feeColumns()
{
    QVector<frames::Column> c = repairColumnsOf({"by_provider", "by_brand", "by_repairtype", "by_repairmodal", "sn1", "sn2"});
    c << frames::Column{.field = "backamount", .title = "送修费用", .width = 80, .display = frames::Display::Number,
                        .decimals = 2, .editable = true};
    return c;
}

const frames::ServiceBatchRegistrar factorySettlement({
    .formClass = "TForm_RP_Back_Select3",
    .caption = "送修结算",
    .queries = {0, 89, 0},
    .stateCondition = [](int) { return QString::fromLatin1(kToSettle); },
    .searchCondition = searchOf,
    .columns = feeColumns(),
    .advancedQuery = false,
    .tree = [] {
        frames::ServiceBatchTree t = providerTree([](const ServiceBatchDialog &) { return QString::fromLatin1(kToSettle); },
                                                  QStringLiteral("待结算对象"), QStringLiteral("待结算对象"),
                                                  QStringLiteral("请选择待返修厂商！"));
        t.noNodeText = QStringLiteral("请选择待结算对象！");
        return t;
    }(),
    .build = editableFee,
    .send = settleFee,
    .successText = ")",
    .failurePrefix = "结算失败！(",
    .mirror = frames::DeskMirror::Nothing,
    .doubleClick = frames::BatchDoubleClick::Confirm,
    .rowColours = frames::BatchRowColours::EditedInPlace,
    .reachedFrom = "TForm_RP_Back",
});

} // namespace

} // namespace vendrel::client::repair
