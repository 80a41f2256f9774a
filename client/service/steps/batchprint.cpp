// SPDX-License-Identifier: GPL-3.0-or-later
// 批量打印派工单 (TForm_AA_Dispatch_Print1): the ticked open work orders of one order kind
// go to the print library in one call, with the report of the kind (601 installation,
// 503 repair, 902 engineering) and the selection " a.workdetailid in (…)" in the grid's
// order. Only once the print reports done is each printed work order's count raised
// on the server (AA_Update1 "printqty=printqty+1") and in the list, and Processed set;
// the dialog stays open with its ticks. Every load keeps the order kind and the print's
// own scope: under 2700102 the operator's own orders (with 2700202) or his departments'
// orders, else under 2700302 the work orders he works on. The advanced query is the
// work orders' own (TForm_PR_GroupCondition), with nothing preset.
#include "batchprint.h"

#include "client/common/clientcontext.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/print/printreport.h"
#include "client/service/steps/workorderlist.h"
#include "client/session/appsrvdisp.h"

namespace vendrel::client::steps {

QString printScopePart(bool ownBusinessOnly, bool ownOrders, bool ownTechnician, qint64 staffId)
{
    const QString op = QString::number(staffId);
    if (ownBusinessOnly)
        return ownOrders ? QStringLiteral(" and (e.salesmanid=") + op + QLatin1Char(')')
                         : QStringLiteral(" and exists(select 1 from aa_staffdepartment aa where "
                                          "aa.departmentid=e.departmentid and aa.staffid=") +
                               op + QLatin1Char(')');
    if (ownTechnician)
        return QStringLiteral(" and exists (select 1 from aa_worktechnician aa where a.workdetailid=aa.workdetailid and "
                              "aa.technicianid=") +
               op + QLatin1Char(')');
    return QString();
}

QString printSelection(const QVector<qint64> &workDetailIds)
{
    QStringList ids;
    for (qint64 id : workDetailIds)
        ids << QString::number(id);
    return QStringLiteral(" a.workdetailid in (") + ids.join(QLatin1Char(',')) + QLatin1Char(')');
}

int workOrderReport(int orderKind) { return orderKind == 0 ? 601 : orderKind == 1 ? 503 : 902; }

namespace {

using frames::ServiceBatchDialog;

QString listScope()
{
    return printScopePart(RestrictionApplies(QStringLiteral("2700102")), RestrictionApplies(QStringLiteral("2700202")),
                          RestrictionApplies(QStringLiteral("2700302")), clientContext().currentStaffId());
}

void printTicked(ServiceBatchDialog &d)
{
    QVector<qint64> ids;
    for (int r : d.markedRows())
        ids << d.keyOf(r);
    if (ids.isEmpty()) {
        ShowMessage(&d, frames::kNoWorkOrderTicked);
        return;
    }
    const QString selection = printSelection(ids);
    if (!PrintReport(0, 0, selection, workOrderReport(d.orderKind()), &d).done())
        return;
    // The counts in slices that keep each update's condition short. A slice refused or
    // lost on the way leaves those before it counted and none after it: the list shows
    // the counts the server holds, and the print that was done is reported as done.
    constexpr int kSlice = 100;
    qsizetype counted = 0;
    while (counted < ids.size()) {
        const QString rows = printSelection(ids.mid(counted, kSlice)).mid(3); // "workdetailid in (…)"
        const frames::WriteAnswer a = frames::callServer([&](AppSrvDisp &disp, QVariant &result) {
            QVariant in = requestOf({QStringLiteral("aa_workdetail"), QStringLiteral("printqty=printqty+1"),
                                     QStringLiteral("workdetailid<0"), QStringLiteral("workdetailid<0"), rows,
                                     QStringLiteral("0")});
            return disp.AA_Update1(in, result);
        });
        if (!frames::reportWrite(&d, a, frames::kSaveFailed))
            break;
        counted = std::min(ids.size(), counted + kSlice);
    }
    RowSet &list = d.rows();
    const QVector<int> marked = d.markedRows();
    for (qsizetype i = 0; i < counted; ++i)
        list.setValue(marked[i], u"printqty", list.value(marked[i], u"printqty").toInt() + 1);
    list.acceptChanges();
    d.setProperty("Processed", true);
    d.setProperty("saved", true);
}

QVector<frames::Column> printColumns()
{
    QVector<frames::Column> c{{.field = "printqty", .title = "打印", .width = 40, .display = frames::Display::Check,
                               .sortable = false}};
    return c + workOrderColumns();
}

const frames::ServiceBatchRegistrar batchPrint({
    .formClass = "TForm_AA_Dispatch_Print1",
    .caption = "批量打印派工单",
    .queries = {78, 91, 195},
    .workOrders = true,
    .stateCondition = [](int) { return QStringLiteral(" a.billstate=0"); },
    .searchCondition = [](int, const QString &quoted) { return workOrderSearch(quoted); },
    .columns = printColumns(),
    .adjustColumns = titleWorkOrderColumns,
    .scoped = false, // its own scope is part of every load
    .groupConditionForm = "TForm_PR_GroupCondition",
    .loadSuffix =
        [](const ServiceBatchDialog &d) {
            return QStringLiteral(" and a.billtype=%1").arg(d.orderKind()) + listScope();
        },
    .tree = technicianTree(),
    .confirm = printTicked,
    .doubleClick = frames::BatchDoubleClick::Confirm,
    .reachedFrom = "TForm_IS_Control, TForm_RP_Control, TForm_EP_Control, TForm_OA_Mywork",
});

} // namespace

} // namespace vendrel::client::steps
