// SPDX-License-Identifier: GPL-3.0-or-later
// 安装结算 (TForm_IS_Charge): the installation orders waiting for settlement, on the service
// desk helper. Its own: the three settlements and their undo on one command each (the
// row's flag decides, the caption follows it), 回访客户 with the visit tab (query 65) and
// 删除回访单, 转入审核, 返回调度, the order editor, the flag strip under the list, visited
// orders in money green, and the print 客户结算单 (602): the repair settlement desk's
// commands over this kind's description (repair::ChargeDeskKind).
#include "client/frames/pagedlist.h"
#include "client/service/desks/servicedesk.h"
#include "client/service/install/installdesks.h"

namespace vendrel::client::install {

using frames::PagedList;

namespace {

using repair::ChargeDeskKind;

const ChargeDeskKind kInstallCharge{
    .orderKind = 0,
    .settleRights = {"1100104", "1100106", "1100108"},
    .undoRights = {"1100105", "1100107", "1100109"},
    .customerUndoAction = kUndoCustomer,
    .providerUndoAction = providerUndoAction,
    .infoUndoAction = infoUndoAction,
    .visitBillType = 1,
    .visitOrderKind = 1,
    .visitRight = "1100103",
    .deleteVisitAction = 24,
    .visitLink = "installid",
    .deleteVisitName = "N18",
    .auditRight = "1100110",
    .backRight = "1100111",
    .backAction = 16,
    .editName = "N16",
    .edit = editAfterDispatch,
};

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
    .ownCommands = repair::chargeCommands(kInstallCharge),
    .progressRight = "1100112",
    .progressAction = 17,
    .pictureRight = "1100113",
    .painter = repair::chargePainter(),
    .lowerTabs = {repair::chargeVisitTab(kInstallCharge)},
    .below = [](PagedList &, QWidget *parent) { return repair::chargeFlagStrip(parent, kInstallCharge); },
    .updateActions = [](PagedList &desk) { repair::updateChargeActions(desk, kInstallCharge); },
    .sideButtons = {{"N1", "BitBtn1"}, {"N11", "BitBtn2"}, {"N2", "BitBtn3"}, {"N12", "BitBtn4"}, {"N7", "BitBtn5"}},
    .printRight = "1100114",
    .printMenuName = "PMPrint",
    .prints = {{"MenuItem1", "客户结算单", printSettlementSheet}},
});

} // namespace

} // namespace vendrel::client::install
