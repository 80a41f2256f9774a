// SPDX-License-Identifier: GPL-3.0-or-later
// 系统日志, every operation-log line page by page with one search over the bill code,
// the time, the text and the operator's name and initials; and 操作日志, the lines of
// one record, which the list forms open for their selected row (ShowOperationLog).
#include "client/admin/adminforms.h"
#include "client/common/clientcontext.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/logwindow.h"
#include "client/frames/pagedlist.h"


namespace vendrel::client::admin {

namespace {

using frames::Column;
using frames::Display;

// The search's LIKE patterns escape the typed %, _ and \.
const QString kSearch = QStringLiteral(
    "(a.billcode like '%%1%' escape '\\' or a.opdate like '%%1%' escape '\\' or a.opcontent like '%%1%' escape '\\' "
    "or b.namecode like '%%1%' escape '\\' or b.name like '%%1%' escape '\\')");

const frames::PagedListRegistrar sysLog({
    .formClass = "TForm_XT_SysLog",
    .caption = "系统日志",
    .query = 47,
    .key = "oplogid",
    .columns = {{.field = "by_op", .title = "操作员", .width = 80},
                {.field = "opdate", .title = "操作时间", .width = 140, .display = Display::DateTime},
                {.field = "billcode", .title = "单据编号", .width = 130},
                {.field = "opcontent", .title = "事件", .width = 400}},
    .searchModes = {{.caption = "查询", .condition = kSearch}},
    .markField = "",
    .refreshRelocates = false,
    .readOnly = true,
    .modeBox = false,
});

// TForm_XT_OPlog "操作日志": modal, the lines of record BillId of kind LogKind.
frames::LogWindowDecl operationLog(qint64 billId, int logKind)
{
    return {.formClass = QStringLiteral("TForm_XT_OPlog"),
            .caption = QStringLiteral("操作日志"),
            .query = 47,
            .condition = QStringLiteral(" billid=") + QString::number(billId) + QStringLiteral(" and logflag=") +
                         QString::number(logKind),
            .textTitle = QStringLiteral("操作事件")};
}

const bool registered = [] {
    sharedWindows().operationLog = [](qint64 recordId, int logKind) {
        frames::LogWindow w(operationLog(recordId, logKind), nullptr);
        RunDialog(&w);
    };
    return registerForm({.formClass = "TForm_XT_OPlog",
                         .caption = "操作日志",
                         .query = 47,
                         .condition = " billid=0 and logflag=4",
                         .columns = {"by_op", "opdate", "opcontent"},
                         .args = {{QStringLiteral("billId"), 0}, {QStringLiteral("logKind"), 4}},
                         .reachedFrom = "the 操作日志 entries of the list forms (ShowOperationLog)"},
                        [](const FormRequest &r, QWidget *owner) -> QWidget * {
                            return new frames::LogWindow(
                                operationLog(r.args.value(QStringLiteral("billId")).toLongLong(),
                                             r.args.value(QStringLiteral("logKind")).toInt()),
                                owner);
                        });
}();

} // namespace

} // namespace vendrel::client::admin
