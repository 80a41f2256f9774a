// SPDX-License-Identifier: GPL-3.0-or-later
// TForm_EP_Finish_Finish (审核通过): the ticked engineering orders in audit (3) pass it,
// one ISRP_EditBill each ([2, "0", order, "", operator, 11]); every accepted order writes
// "(code)审核通过" and leaves the audit desk's list. Cancelled orders are red and pass like
// any other. The list carries the operator's scope like every desk's.
#include "client/common/clientcontext.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/servicebatch.h"
#include "client/session/appsrvdisp.h"

namespace vendrel::client::engineering {
namespace {

using frames::Display;
using frames::ServiceBatchDecl;
using frames::ServiceBatchDialog;

const frames::ServiceBatchRegistrar passAudit(ServiceBatchDecl{
    .formClass = QStringLiteral("TForm_EP_Finish_Finish"),
    .caption = QStringLiteral("审核通过"),
    .queries = {0, 0, 193},
    .stateCondition = [](int) { return QStringLiteral(" a.billstate=3"); },
    .columns = {{.field = "billcode", .title = "服务单号", .width = 125},
                {.field = "by_customer", .title = "客户名称", .width = 120},
                {.field = "linkman", .title = "联系人", .width = 80},
                {.field = "phone", .title = "联系电话", .width = 80},
                {.field = "adr", .title = "地址", .width = 150},
                {.field = "by_serviceplan", .title = "服务进度", .width = 95},
                {.field = "serviceplanremark", .title = "进度备注", .width = 100},
                {.field = "invoiceno", .title = "发票号码", .width = 80},
                {.field = "by_op", .title = "操作员", .width = 80},
                {.field = "billdate", .title = "登记时间", .width = 125, .display = Display::DateTime},
                {.field = "by_department", .title = "业务部门", .width = 80},
                {.field = "by_salesman", .title = "业务员", .width = 80},
                {.field = "remark", .title = "备注", .width = 150}},
    .advancedQuery = false,
    .send =
        [](ServiceBatchDialog &dlg, int row) {
            const QVariantList request =
                requestOf({2, 0, dlg.keyOf(row), QString(), clientContext().currentStaffId(), 11});
            return frames::callServer([&request](AppSrvDisp &disp, QVariant &result) {
                QVariant in = request;
                return disp.ISRP_EditBill(in, result);
            });
        },
    .successText = QStringLiteral(")审核通过"),
    .failurePrefix = QStringLiteral("审核失败！("),
    .doubleClick = frames::BatchDoubleClick::Nothing,
    .redText = [](const RowSet &rows, int row) { return !rows.value(row, u"by_cancel").toString().isEmpty(); },
    .reachedFrom = QStringLiteral("TForm_EP_Finish"),
});

} // namespace
} // namespace vendrel::client::engineering
