// SPDX-License-Identifier: GPL-3.0-or-later
// 返厂送修 (TForm_RP_Back_Select1): the repair orders in dispatch that are not on the
// factory-return road, under the tree of their manufacturers, sent to the factory one
// by one (ISRP_EditBill action 5). Opened from the dispatch desk on its order and that
// order's manufacturer; without an order the list stays empty until a manufacturer is
// chosen.
#include "client/common/clientcontext.h"
#include "client/common/detaillists.h"
#include "client/common/queryhelpers.h"
#include "client/frames/servicebatch.h"
#include "client/service/repair/desks.h"
#include "client/service/steps/ordercolumns.h"
#include "client/session/appsrvdisp.h"

namespace vendrel::client::repair {

using frames::ServiceBatchDialog;

namespace {

const char *const kWaiting = " a.billstate=0 and a.backstate=0";

frames::WriteAnswer sendToFactory(ServiceBatchDialog &d, int row)
{
    const QVariantList request = requestOf({1, 0, d.keyOf(row), QString(), clientContext().currentStaffId(), 5});
    const frames::WriteAnswer a = frames::callServer([&](AppSrvDisp &disp, QVariant &result) {
        QVariant in = request;
        return disp.ISRP_EditBill(in, result);
    });
    ClearBatch();
    return a;
}

const frames::ServiceBatchRegistrar sendDialog({
    .formClass = "TForm_RP_Back_Select1",
    .caption = "返厂送修",
    .queries = {0, 89, 0},
    .stateCondition = [](int) { return QString::fromLatin1(kWaiting); },
    .searchCondition = [](int, const QString &quoted) { return steps::orderSearch(quoted); },
    .columns = repairColumnsOf({"by_backstate", "by_billtype", "by_provider", "by_customer", "linkman", "phone", "adr",
                                "by_brand", "by_repairtype", "by_repairmodal", "sn1", "sn2", "face", "affix", "by_shop",
                                "shopno", "buydate", "buyinvoiceno", "producedate", "installdate", "billcode", "myno",
                                "remark"},
                               {{"shopno", "厂商单号"}}),
    .advancedQuery = false,
    // The manufacturers of the orders waiting to be sent.
    .tree = {.title = "待返修厂商",
             .queries = {0, 96, 0},
             .condition = [](const ServiceBatchDialog &) { return QString::fromLatin1(kWaiting); },
             .idField = "providerid",
             .nameField = "by_provider",
             .nodeCondition = [](const ServiceBatchDialog &, qint64 id) {
                 return QStringLiteral(" and a.providerid=") + QString::number(id);
             },
             .needsNode = true,
             .hintCaption = "刷新待返修厂商",
             .hintText = "点击刷新待返修厂商",
             .preselect = "CurrentProviderId",
             .noNodeText = "请选择待返修厂商！"},
    .send = sendToFactory,
    .successText = ")转入返厂处理中",
    .failurePrefix = "返厂送修失败！(",
    .mirror = frames::DeskMirror::Nothing,
    .doubleClick = frames::BatchDoubleClick::Confirm,
    .reachedFrom = "TForm_RP_Control",
});

} // namespace

} // namespace vendrel::client::repair
