// SPDX-License-Identifier: GPL-3.0-or-later
// 调度完成 (TForm_EX_Control_Finish1) and 审核通过 (TForm_EX_Finish_Finish1): the twin batch
// dialogs of the delivery desks on the service batch frame (order kind 3). Each ticked
// order gets one step of bill family 4: 1 dispatch done, 9 audit passed. The search box
// narrows the list by code, customer, contact, phone and address.
#include "client/common/rowset.h"
#include "client/frames/servicebatch.h"
#include "client/service/delivery/deliverydesks.h"

namespace vendrel::client::delivery {

using frames::Column;
using frames::Display;
using frames::ServiceBatchDecl;
using frames::ServiceBatchDialog;

namespace {

QString searchGroup(const QString &q)
{
    const QString like = frames::likeContains(q);
    return QStringLiteral(" and (a.billcode") + like + QStringLiteral(" or c.name") + like +
           QStringLiteral(" or a.linkman") + like + QStringLiteral(" or a.phone") + like + QStringLiteral(" or a.adr") +
           like + QLatin1Char(')');
}

QVector<Column> batchColumns(bool audit)
{
    QVector<Column> c = deskColumns(DeskColumns::Dispatch);
    c.removeLast(); // 备注 comes last, after the audit columns
    if (audit)
        c << Column{.field = "deliveryamount", .title = "物流结算", .width = 70, .decimals = 2}
          << Column{.field = "by_signman", .title = "签收人", .width = 70}
          << Column{.field = "signtime", .title = "签收时间", .width = 125, .display = Display::DateTime}
          << Column{.field = "checktime", .title = "送达时间", .width = 125, .display = Display::DateTime}
          << Column{.field = "by_cancel", .title = "取消原因", .width = 100};
    c << Column{.field = "remark", .title = "备注", .width = 150};
    return c;
}

ServiceBatchDecl twin(bool audit)
{
    const int step = audit ? 9 : 1;
    const QString state = audit ? QStringLiteral(" a.billstate=1") : QStringLiteral(" a.billstate=0");
    return {.formClass = audit ? "TForm_EX_Finish_Finish1" : "TForm_EX_Control_Finish1",
            .caption = audit ? "审核通过" : "调度完成",
            .queries = {0, 0, 0, 61},
            .stateCondition = [state](int) { return state; },
            .searchCondition = [](int, const QString &q) { return searchGroup(q); },
            .columns = batchColumns(audit),
            .send = [step](ServiceBatchDialog &d, int row) { return sendStep(step, d.keyOf(row)); },
            .successText = audit ? ")" : ")转入审核",
            .failurePrefix = audit ? "审核失败！(" : "完成失败！(",
            .redText = audit ? frames::RowTest([](const RowSet &rows, int row) {
                return !rows.value(row, u"by_cancel").toString().isEmpty();
            })
                             : frames::RowTest(),
            .reachedFrom = audit ? "TForm_EX_Finish" : "TForm_EX_Control"};
}

const frames::ServiceBatchRegistrar dispatchDone(twin(false));
const frames::ServiceBatchRegistrar passed(twin(true));

} // namespace

} // namespace vendrel::client::delivery
