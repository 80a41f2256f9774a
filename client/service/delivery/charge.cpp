// SPDX-License-Identifier: GPL-3.0-or-later
// 物流结算 (TForm_EX_DeliveryCharge1): the audited delivery orders not yet settled with
// their logistics company, one company of the tree (query 149) at a time, on the service
// batch frame (order kind 3). 结算费用 is edited in the list and may not be negative; each
// ticked order gets step 7 of bill family 4 with its charge. The caller's order is
// listed alone and ticked; one whose company is not in the tree is not offered. The
// search box narrows the company's list by code, customer, contact, phone and address.
#include "client/common/rowset.h"
#include "client/frames/servicebatch.h"
#include "client/service/delivery/deliverydesks.h"

namespace vendrel::client::delivery {

using frames::Column;
using frames::ServiceBatchDecl;
using frames::ServiceBatchDialog;

namespace {

const QString kPending = QStringLiteral(" a.billstate=1 and a.deliverychargeflag=0 and a.cancelid is null");
constexpr int kDeliverySettle = 7;

const frames::ServiceBatchRegistrar deliveryCharge(ServiceBatchDecl{
    .formClass = "TForm_EX_DeliveryCharge1",
    .caption = "物流结算",
    .queries = {0, 0, 0, 61},
    .stateCondition = [](int) { return kPending; },
    .searchCondition =
        [](int, const QString &q) {
            const QString like = frames::likeContains(q);
            return QStringLiteral(" and (a.billcode") + like + QStringLiteral(" or c.name") + like +
                   QStringLiteral(" or a.linkman") + like + QStringLiteral(" or a.phone") + like +
                   QStringLiteral(" or a.adr") + like + QLatin1Char(')');
        },
    .columns = {{.field = "by_billtype", .title = "单据类型", .width = 60},
                {.field = "billcode", .title = "单据编号", .width = 125},
                {.field = "by_customer", .title = "客户名称", .width = 120},
                {.field = "by_delivery", .title = "物流公司", .width = 120},
                {.field = "deliveryamount", .title = "结算费用", .width = 80, .decimals = 2, .editable = true}},
    .scoped = false,
    .advancedQuery = false,
    .tree = {.title = QStringLiteral("待结算物流"),
             .queries = {0, 0, 0, 149},
             .condition = [](const ServiceBatchDialog &) { return kPending; },
             .idField = QStringLiteral("deliveryid"),
             .nameField = QStringLiteral("by_delivery"),
             .nodeCondition = [](const ServiceBatchDialog &,
                                 qint64 id) { return QStringLiteral(" and a.deliveryid=%1").arg(id); },
             .needsNode = true,
             .hintCaption = QStringLiteral("刷新待结算物流"),
             .hintText = QStringLiteral("点击刷新待结算物流"),
             .preselect = QStringLiteral("PresetDeliveryId"),
             .noNodeText = QStringLiteral("请选择待结算物流！")},
    .preCheck = [](ServiceBatchDialog &d) { return chargesNotNegative(d, QStringLiteral("deliveryamount")); },
    .send =
        [](ServiceBatchDialog &d, int row) {
            return sendStep(kDeliverySettle, d.keyOf(row),
                            QStringLiteral("deliveryamount=") + chargeText(d.rows().value(row, u"deliveryamount")));
        },
    .successText = ")",
    .failurePrefix = "结算失败！(",
    .mirror = frames::DeskMirror::Nothing,
    // An order whose company has no node (no company, or one not waiting) is not offered.
    .opened = dropOrderWithoutNode,
    .rowColours = frames::BatchRowColours::EditedInPlace,
    .reachedFrom = "TForm_EX_Finish",
});

} // namespace

} // namespace vendrel::client::delivery
