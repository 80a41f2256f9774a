// SPDX-License-Identifier: GPL-3.0-or-later
// 安装查询 (TForm_IS_Query1): installation orders of every state, on the service desk
// helper as a query desk (the state box, today's orders at opening). Its own: 反审核 and
// 删除单据 of the finished and the open or cancelled orders, 编辑取消原因, 导出Excel,
// cancelled rows in red, and the print 客户结算单 (602).
#include "client/common/rowset.h"
#include "client/frames/pagedlist.h"
#include "client/service/desks/servicedesk.h"
#include "client/service/install/installdesks.h"

namespace vendrel::client::install {

using frames::Command;
using frames::FrameWindow;
using frames::PagedList;

namespace {

constexpr int kFinished = 3;
constexpr int kUnaudit = 22;
constexpr int kDelete = 23;

PagedList &deskOf(FrameWindow &form) { return static_cast<PagedList &>(form); }

// Cancelled orders are written in red, also when selected.
QColor cancelledRed(const RowSet &rows, int row, QColor otherwise)
{
    return rows.value(row, u"cancelid").toLongLong() > 0 ? QColor(Qt::red) : otherwise;
}

desks::OrderStep stepOf(int action) { return desks::queryDeskStep(0, action, action == kUnaudit); }

void editCancelReason(FrameWindow &form)
{
    PagedList &desk = deskOf(form);
    desks::openForm(desk, QStringLiteral("TForm_AA_Cancel"),
                    {{QStringLiteral("EditMode"), 1},
                     {QStringLiteral("InstallFlag"), 1},
                     {QStringLiteral("DataSource1"), QVariant::fromValue<QObject *>(&desk.rows())}},
                    QStringLiteral("取消原因"));
}

QVector<Command> ownCommands()
{
    return {
        {.name = "N5", .caption = "反审核", .right = "1300103", .run = [](FrameWindow &f) {
             desks::orderStep(deskOf(f), stepOf(kUnaudit));
         }},
        {.name = "N1", .caption = "删除单据", .right = "1300104", .run = [](FrameWindow &f) {
             desks::orderStep(deskOf(f), stepOf(kDelete));
         }},
        {.name = "N7", .caption = "编辑取消原因", .right = "1000106", .run = editCancelReason},
    };
}

const desks::ServiceDeskRegistrar queryDesk({
    .formClass = "TForm_IS_Query1",
    .caption = "安装查询",
    .kind = installKind(),
    .query = 75,
    .table = "is_install",
    .stateBoxPosition = -1,
    .layoutForm = 11,
    .columns = deskColumns(DeskColumns::Query),
    .searchModes = searchModes(SearchModes::Query),
    .ownCommands = ownCommands(),
    .pictureRight = "1300105",
    .painter = {.text = [](const RowSet &rows, int row) { return cancelledRed(rows, row, QColor()); },
                .selectionText = [](const RowSet &rows, int row) { return cancelledRed(rows, row, Qt::white); }},
    .printRight = "1300106",
    .printMenuName = "PMPrint",
    .prints = {{"MenuItem1", "客户结算单", printSettlementSheet}},
    .queryDesk = {.finalState = kFinished, .unauditCommand = "N5", .deleteCommand = "N1", .cancelReasonCommand = "N7"},
    .exportRight = "1300107",
});

} // namespace

} // namespace vendrel::client::install
