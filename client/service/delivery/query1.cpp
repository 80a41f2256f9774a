// SPDX-License-Identifier: GPL-3.0-or-later
// 配送查询 (TForm_EX_Query1): delivery orders of every state, on the service desk helper
// as a query desk (the state box, today's orders at opening). Its own: 反审核 of a
// finished order and 删除单据 of an open or cancelled one (steps 13 and 10 of bill
// family 4), the print of the delivery note and 导出Excel.
#include "client/common/rowset.h"
#include "client/frames/pagedlist.h"
#include "client/service/delivery/deliverydesks.h"
#include "client/service/desks/servicedesk.h"

namespace vendrel::client::delivery {

using frames::Command;
using frames::FrameWindow;
using frames::PagedList;

namespace {

constexpr int kFinished = 2;
constexpr int kUnaudit = 13;
constexpr int kDelete = 10;

desks::OrderStep stepOf(int kind)
{
    const bool unaudit = kind == kUnaudit;
    return {.question =
                unaudit ? QStringLiteral("是否确定该配送单【反审核】？") : QStringLiteral("是否确定删除该配送单？"),
            .failed = unaudit ? QStringLiteral("反审核失败！") : QStringLiteral("删除失败！"),
            .unaudit = unaudit,
            .send = [kind](qint64 id) { return sendStep(kind, id); }};
}

QVector<Command> ownCommands()
{
    return {
        {.name = "N5", .caption = "反审核", .right = "0800103", .run = [](FrameWindow &f) {
             desks::orderStep(static_cast<PagedList &>(f), stepOf(kUnaudit));
         }},
        {.name = "N1", .caption = "删除单据", .right = "0800104", .run = [](FrameWindow &f) {
             desks::orderStep(static_cast<PagedList &>(f), stepOf(kDelete));
         }},
    };
}

QColor cancelledRed(const RowSet &rows, int row, QColor otherwise)
{
    return rows.value(row, u"cancelid").toLongLong() > 0 ? QColor(Qt::red) : otherwise;
}

const desks::ServiceDeskRegistrar queryDesk({
    .formClass = "TForm_EX_Query1",
    .caption = "配送查询",
    .kind = deliveryKind(),
    .query = 61,
    .table = "ex_express",
    .stateBoxPosition = -1,
    .layoutForm = 7,
    .columns = deskColumns(DeskColumns::Query),
    .searchModes = searchModes(),
    .ownCommands = ownCommands(),
    .pictures = false,
    .painter = {.text = [](const RowSet &rows, int row) { return cancelledRed(rows, row, QColor()); },
                .selectionText = [](const RowSet &rows, int row) { return cancelledRed(rows, row, Qt::white); }},
    .printRun = [](PagedList &desk) { printNote(desk, QStringLiteral("0800105")); },
    .queryDesk = {.finalState = kFinished, .unauditCommand = "N5", .deleteCommand = "N1"},
    .exportRight = "0800106",
});

} // namespace

} // namespace vendrel::client::delivery
