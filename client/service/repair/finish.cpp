// SPDX-License-Identifier: GPL-3.0-or-later
// 维修审核 (TForm_RP_Finish): the repair orders waiting for the audit, cancelled ones among
// them (red, and limited to 审核通过, 修改单据 and the prints), on the service desk helper.
// Its own: 审核通过, 返回结算, 修改提成奖惩, the order editor, the tabs 提成明细 and 奖惩明细
// (query 87, "合计" footers) and the prints 500, 501 and 504.
#include "client/common/detaillists.h"
#include "client/common/messages.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/pagedlist.h"
#include "client/print/printreport.h"
#include "client/service/desks/servicedesk.h"
#include "client/service/repair/desks.h"
#include "client/service/repair/query1.h"

#include <QAction>

namespace vendrel::client::repair {

using desks::currentOrder;
using frames::Command;
using frames::FrameWindow;
using frames::PagedList;

namespace {

QVector<Command> ownCommands()
{
    const auto run = desks::onDesk;
    return {
        {.name = "N11", .caption = "修改单据", .run = run(editAfterDispatch)},
        {.name = "N1", .caption = "审核通过", .right = "1800103", .needsRow = false, .run = [](frames::FrameWindow &f) { passOrders(static_cast<PagedList &>(f), 1); }},
        {.name = "N7", .caption = "修改提成奖惩", .right = "1800105", .run = [](frames::FrameWindow &f) { editCommissions(static_cast<PagedList &>(f), 2); }},
        {.name = "N3", .caption = "返回结算", .right = "1800104", .run = [](frames::FrameWindow &f) { backToSettlement(static_cast<PagedList &>(f), 25); }},
    };
}

const desks::ServiceDeskRegistrar finishDesk({
    .formClass = "TForm_RP_Finish",
    .caption = "维修审核",
    .stateFilter = " a.billstate=3",
    .stateBoxPosition = 3,
    .layoutForm = 15,
    .columns = deskColumns(DeskColumns::Audit),
    .searchModes = deskSearchModes(false),
    .ownCommands = ownCommands(),
    .progressRight = "1800106",
    .progressAction = 24,
    .pictureRight = "1800107",
    .painter = auditPainter(),
    .lowerTabs = {desks::commissionTab(0, 2, "repairid", "N7"), desks::commissionTab(1, 2, "repairid", "N7")},
    .updateActions = updateAuditActions,
    .sideButtons = {{"N1", "BitBtn1"}, {"N3", "BitBtn2"}, {"N7", "BitBtn3"}},
    .helpLink = true,
    .printRight = "1800108",
    .printMenuName = "PMPrint",
    .prints = {{"MenuItem1", "维修凭证", [](PagedList &d) { printOrder(d, PrintItem::Voucher); }},
               {"MenuItem2", "维修凭证(批量)", [](PagedList &d) { printOrder(d, PrintItem::BatchVoucher); }},
               {"MenuItem4", "客户结算单", [](PagedList &d) { printOrder(d, PrintItem::CustomerStatement); }}},
});

} // namespace

} // namespace vendrel::client::repair
