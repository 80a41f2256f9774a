// SPDX-License-Identifier: GPL-3.0-or-later
// 安装审核 (TForm_IS_Finish): the installation orders waiting for the audit, cancelled ones
// among them (red, and limited to 审核通过, 修改单据 and the print), on the service desk
// helper. Its own: 审核通过, 返回结算, 修改提成奖惩, the order editor, the tabs 提成明细 and
// 奖惩明细 (query 87, "合计" footers) and the print 客户结算单 (602).
#include "client/common/detaillists.h"
#include "client/common/messages.h"
#include "client/common/rowset.h"
#include "client/frames/pagedlist.h"
#include "client/service/desks/servicedesk.h"
#include "client/service/install/installdesks.h"

#include <QAction>

namespace vendrel::client::install {

using repair::auditPainter;
using repair::backToSettlement;
using repair::editCommissions;
using repair::passOrders;
using repair::updateAuditActions;
using frames::Command;
using frames::PagedList;

namespace {

QVector<Command> ownCommands()
{
    const auto run = desks::onDesk;
    return {
        {.name = "N11", .caption = "修改单据", .run = run(editAfterDispatch)},
        {.name = "N1", .caption = "审核通过", .right = "1200103", .needsRow = false, .run = [](frames::FrameWindow &f) { passOrders(static_cast<PagedList &>(f), 0); }},
        {.name = "N7", .caption = "修改提成奖惩", .right = "1200105", .run = [](frames::FrameWindow &f) { editCommissions(static_cast<PagedList &>(f), 1); }},
        {.name = "N3", .caption = "返回结算", .right = "1200104", .run = [](frames::FrameWindow &f) { backToSettlement(static_cast<PagedList &>(f), 20); }},
    };
}

const desks::ServiceDeskRegistrar finishDesk({
    .formClass = "TForm_IS_Finish",
    .caption = "安装审核",
    .kind = installKind(),
    .query = 75,
    .table = "is_install",
    .stateFilter = " a.billstate=2",
    .stateBoxPosition = 2,
    .layoutForm = 10,
    .columns = deskColumns(DeskColumns::Settlement),
    .searchModes = searchModes(SearchModes::Workflow),
    .ownCommands = ownCommands(),
    .progressRight = "1200106",
    .progressAction = 19,
    .pictureRight = "1200107",
    .painter = auditPainter(),
    .lowerTabs = {desks::commissionTab(0, 1, "installid", "N7"), desks::commissionTab(1, 1, "installid", "N7")},
    .updateActions = updateAuditActions,
    .sideButtons = {{"N1", "BitBtn1"}, {"N3", "BitBtn2"}, {"N7", "BitBtn3"}},
    .helpLink = true,
    .printRight = "1200108",
    .printMenuName = "PMPrint",
    .prints = {{"MenuItem4", "客户结算单", printSettlementSheet}},
});

} // namespace

} // namespace vendrel::client::install
