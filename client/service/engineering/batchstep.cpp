// SPDX-License-Identifier: GPL-3.0-or-later
// TForm_EP_Control_Finish: the ticked engineering orders move one step, one ISRP_EditBill
// each ([2, "0", order, "", operator, action]). Opened by the confirm desk with
// "ToConstruction" true: 转入施工, confirmed orders (1) go into construction (action 6);
// otherwise 施工完成, orders in construction (2) go to audit (action 3). The server decides
// and keeps the state; a success with an empty answer adds no line but still leaves the
// desk's list.
#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/servicebatch.h"
#include "client/session/appsrvdisp.h"

namespace vendrel::client::engineering {
namespace {

using frames::ServiceBatchDecl;
using frames::ServiceBatchDialog;
using frames::WriteAnswer;

// The mode is a dynamic property of the dialog and is read again at each use. A dialog opened
// without it reads false, which means 施工完成, so a caller wanting 转入施工 has to pass it.
bool toConstruction(const ServiceBatchDialog &d) { return d.property("ToConstruction").toBool(); }

// The states are the starting points of the two steps: 1 is listed for action 6 and 2 for action
// 3. This choice and the action chosen in send must change together, or the list would offer
// orders the step is not meant for.
QString stateOf(bool construction)
{
    return construction ? QStringLiteral(" a.billstate=1") : QStringLiteral(" a.billstate=2");
}

// Bill code, maker, contact, telephone, address, salesman, department, cancel reason and
// remark (the customer is not searched).
QString searchOf(const QString &q)
{
    // Without a search text no clause is added, and the state condition stands alone.
    if (q.isEmpty())
        return {};
    // likeContains supplies everything behind the column name, the comparison included, so the
    // column is simply put in front of it.
    const auto like = [&q](const char *column) { return QString::fromLatin1(column) + frames::likeContains(q); };
    // Matches a joined table by its name or its namecode. The pair has its own brackets, so it can
    // stand among the other alternatives as one term.
    const auto named = [&](const char *alias) {
        const QString a = QString::fromLatin1(alias);
        return QStringLiteral("(") + like((a + QStringLiteral(".name")).toLatin1().constData()) +
               QStringLiteral(" or ") + like((a + QStringLiteral(".namecode")).toLatin1().constData()) +
               QStringLiteral(")");
    };
    // The clause is appended to the state condition, so the alternatives need the outer brackets.
    // In " a.billstate=2 and (x or y)" both stay within state 2; without brackets, y would also
    // bring in orders of other states.
    return QStringLiteral(" and (") + like("a.billcode") + QStringLiteral(" or ") + named("b") +
           QStringLiteral(" or ") + like("a.linkman") + QStringLiteral(" or ") + like("a.phone") +
           QStringLiteral(" or ") + like("a.adr") + QStringLiteral(" or ") + named("h") + QStringLiteral(" or ") +
           named("j") + QStringLiteral(" or ") + named("k") + QStringLiteral(" or ") + like("a.remark") +
           QStringLiteral(")");
}

const frames::ServiceBatchRegistrar stepDialog([] {
    // stateCondition gets no dialog and can only answer for the default mode; dialogState sees the
    // dialog and follows its mode. The caption is likewise that of the default mode until opened
    // changes it. Orders without a technician are shown in red.
    ServiceBatchDecl d{
        .formClass = QStringLiteral("TForm_EP_Control_Finish"),
        .caption = QStringLiteral("施工完成"),
        .queries = {0, 0, 193},
        .stateCondition = [](int) { return stateOf(false); },
        .dialogState = [](const ServiceBatchDialog &dlg) { return stateOf(toConstruction(dlg)); },
        .searchCondition = [](int, const QString &quoted) { return searchOf(quoted); },
        .columns = {{.field = "billcode", .title = "服务单号", .width = 100},
                    {.field = "by_customer", .title = "客户名称", .width = 120},
                    {.field = "linkman", .title = "联系人", .width = 70},
                    {.field = "phone", .title = "联系电话", .width = 90},
                    {.field = "adr", .title = "地址", .width = 150},
                    {.field = "by_serviceplan", .title = "服务进度", .width = 80},
                    {.field = "serviceplanremark", .title = "进度备注", .width = 120},
                    {.field = "invoiceno", .title = "发票号码", .width = 90},
                    {.field = "by_op", .title = "操作员", .width = 60},
                    {.field = "billdate", .title = "登记时间", .width = 85, .display = frames::Display::Date},
                    {.field = "by_department", .title = "业务部门", .width = 80},
                    {.field = "by_salesman", .title = "业务员", .width = 60},
                    {.field = "remark", .title = "备注", .width = 150}},
        .emptyWithoutOrder = true,
        .send =
            [](ServiceBatchDialog &dlg, int row) {
                // The positions are fixed by the server call: kind, 0, order, empty text,
                // operator, action. For order 57 in 转入施工 the list is 2, 0, 57, empty, the
                // operator's id, 6; in 施工完成 it ends in 3.
                const QVariantList request = requestOf({2, 0, dlg.keyOf(row), QString(),
                                                        clientContext().currentStaffId(),
                                                        toConstruction(dlg) ? 6 : 3});
                return frames::callServer([&request](AppSrvDisp &disp, QVariant &result) {
                    QVariant in = request;
                    return disp.ISRP_EditBill(in, result);
                });
            },
        .successLine =
            [](ServiceBatchDialog &dlg, int row) {
                // lastAnswer is written by the send wrapper below, so it holds this row's message
                // only if the line is built before the next row is sent.
                if (dlg.property("lastAnswer").toString().isEmpty())
                    return QString();
                // The bracket opened here is closed by the first character of the literal: bill
                // code E7 gives "(E7)转入施工".
                return QLatin1Char('(') + dlg.billCode(row) +
                       (toConstruction(dlg) ? QStringLiteral(")转入施工") : QStringLiteral(")转入审核"));
            },
        .failurePrefix = QStringLiteral("完成失败！("),
        .opened =
            [](ServiceBatchDialog &dlg) {
                // The declaration already has the title and columns of 施工完成, so that mode needs no
                // change.
                if (!toConstruction(dlg))
                    return;
                dlg.setWindowTitle(QStringLiteral("转入施工"));
                // The columns are hidden, not removed. A field without a column in the grid gives
                // a negative index and is passed over.
                for (const char *f : {"billcode", "by_customer"})
                    if (const int c = dlg.grid()->findColumn(QString::fromLatin1(f)); c >= 0)
                        dlg.grid()->setColumnVisible(c, false);
            },
        .redText = [](const RowSet &rows, int row) { return rows.value(row, u"by_technician").toString().isEmpty(); },
        .reachedFrom = QStringLiteral("TForm_EP_Engineering_Query (转入施工), the construction desk (施工完成)"),
    };
    // The answer's message decides whether a done line is written.
    const auto send = d.send;
    // The first send is copied before d.send is replaced, and the wrapper owns that copy. The
    // message is stored after each call, failed ones included, so an earlier row's answer cannot
    // decide the line of a later one.
    d.send = [send](ServiceBatchDialog &dlg, int row) {
        WriteAnswer a = send(dlg, row);
        dlg.setProperty("lastAnswer", a.message);
        return a;
    };
    return d;
}());

} // namespace
} // namespace vendrel::client::engineering
