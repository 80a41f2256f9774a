// SPDX-License-Identifier: GPL-3.0-or-later
// 商场结算 (TForm_EX_ShopCharge1): the audited delivery orders not yet settled with the
// shop where the goods were bought, one shop of the tree (query 148) at a time, on the
// service batch frame (order kind 3). The caller's order (OrderId, with its ShopId) is
// listed alone and ticked; an order whose shop is not in the tree is not offered.
// 结算费用 is edited in the list and may not be negative; each ticked order gets step 5
// of bill family 4 with its charge. The search box narrows the shop's orders by code
// or customer. Answers Confirmed (beside Processed) once a batch ran.
#include "client/common/rowset.h"
#include "client/frames/servicebatch.h"
#include "client/service/delivery/deliverydesks.h"

namespace vendrel::client::delivery {

using frames::ServiceBatchDecl;
using frames::ServiceBatchDialog;

namespace {

const QString kPending = QStringLiteral(" a.billstate=1 and a.shopchargeflag=0 and a.cancelid is null");
constexpr int kShopSettle = 5;

const frames::ServiceBatchRegistrar shopCharge(ServiceBatchDecl{
    .formClass = "TForm_EX_ShopCharge1",
    .caption = "商场结算",
    .queries = {0, 0, 0, 61},
    .stateCondition = [](int) { return kPending; },
    .searchCondition =
        [](int, const QString &q) {
            const QString like = frames::likeContains(q);
            return QStringLiteral(" and (a.billcode") + like + QStringLiteral(" or c.name") + like +
                   QStringLiteral(" or c.namecode") + like + QLatin1Char(')');
        },
    .columns = {{.field = "by_billtype", .title = "单据类型", .width = 60},
                {.field = "billcode", .title = "单据编号", .width = 125},
                {.field = "by_customer", .title = "客户名称", .width = 120},
                {.field = "by_shop", .title = "购买商场", .width = 120},
                {.field = "shopamount", .title = "结算费用", .width = 80, .decimals = 2, .editable = true}},
    .scoped = false,
    .advancedQuery = false,
    .tree = {.title = QStringLiteral("待结算商场"),
             .queries = {0, 0, 0, 148},
             .condition = [](const ServiceBatchDialog &) { return kPending; },
             .idField = QStringLiteral("shopid"),
             .nameField = QStringLiteral("by_shop"),
             .nodeCondition = [](const ServiceBatchDialog &,
                                 qint64 id) { return QStringLiteral(" and a.shopid=%1").arg(id); },
             .needsNode = true,
             .hintCaption = QStringLiteral("刷新待结算商场"),
             .hintText = QStringLiteral("点击刷新待结算商场"),
             .preselect = QStringLiteral("ShopId"),
             .noNodeText = QStringLiteral("请选择待结算商场！")},
    .preCheck = [](ServiceBatchDialog &d) { return chargesNotNegative(d, QStringLiteral("shopamount")); },
    .send =
        [](ServiceBatchDialog &d, int row) {
            d.setProperty("Confirmed", true);
            return sendStep(kShopSettle, d.keyOf(row),
                            QStringLiteral("shopamount=") + chargeText(d.rows().value(row, u"shopamount")));
        },
    .successText = ")",
    .failurePrefix = "结算失败！(",
    .mirror = frames::DeskMirror::Nothing,
    // An order whose shop has no node (no shop, or one not waiting) is not offered.
    .opened = dropOrderWithoutNode,
    .rowColours = frames::BatchRowColours::EditedInPlace,
    .reachedFrom = "TForm_EX_Finish",
});

} // namespace

} // namespace vendrel::client::delivery
