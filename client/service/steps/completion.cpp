// SPDX-License-Identifier: GPL-3.0-or-later
// 确认完工 (TForm_AA_Dispatch_Edit2): the ticked open work orders of one order kind are
// completed at one completion time, one DP_EditBill1 each (mode 2, the SET text
// "enddate='yyyy-mm-dd hh:mm:ss'", action 2). The time is the current one when the
// dialog opens; only with the account-set setting allowenddateedit may the operator
// type another, and it must read as a date and time. A technician tree narrows the
// list; the search keeps the technician.
#include "client/common/clock.h"
#include "client/common/messages.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/servicebatch.h"
#include "client/main/sessionsettings.h"
#include "client/service/steps/dispatchcalls.h"
#include "client/service/steps/workorderlist.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>

namespace vendrel::client::steps {
namespace {

using frames::ServiceBatchDecl;
using frames::ServiceBatchDialog;

const QString kNoCompletionTime = QStringLiteral("完工时间不能为空，请填写！");
const QString &kTimeFormat = kWorkTimeFormat;
const QString kTimeEdit = QStringLiteral("DB_BillDateTime");

QLineEdit *timeEdit(ServiceBatchDialog &d) { return d.findChild<QLineEdit *>(kTimeEdit); }

void renewTime(ServiceBatchDialog &d)
{
    // With the setting on the operator's text stays for the next batch.
    if (!sessionSettings().allowenddateedit)
        timeEdit(d)->setText(workstationStamp());
}

void buildTimePanel(ServiceBatchDialog &d, QVBoxLayout *lay)
{
    auto *panel = new QWidget(&d);
    panel->setObjectName(QStringLiteral("Panel6"));
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(QStringLiteral("完工时间："), panel);
    label->setObjectName(QStringLiteral("Label24"));
    label->setStyleSheet(QStringLiteral("color: red;"));
    auto *edit = new QLineEdit(workstationStamp(), panel);
    edit->setObjectName(kTimeEdit);
    edit->setStyleSheet(QStringLiteral("color: red;"));
    edit->setReadOnly(!sessionSettings().allowenddateedit);
    QObject::connect(edit, &QLineEdit::returnPressed, &d, [&d] {
        if (auto *search = d.findChild<QLineEdit *>(QStringLiteral("Edit3")))
            search->setFocus();
    });
    row->addWidget(label);
    row->addWidget(edit);
    row->addStretch();
    lay->addWidget(panel);
}

bool checkTime(ServiceBatchDialog &d)
{
    QLineEdit *edit = timeEdit(d);
    const std::optional<QDateTime> t = typedDateTime(edit->text());
    if (!t) {
        ShowMessage(&d, kNoCompletionTime);
        edit->setFocus();
        return false;
    }
    d.setProperty("completionSet", QStringLiteral("enddate='") + t->toString(kTimeFormat) + QLatin1Char('\''));
    return true;
}

frames::WriteAnswer complete(ServiceBatchDialog &d, int row)
{
    return sendDispatch({.orderKind = d.orderKind(),
                         .mode = HeaderMode::Change,
                         .workDetailId = d.keyOf(row),
                         .values = d.property("completionSet").toString(),
                         .action = DispatchAction::Complete});
}

const frames::ServiceBatchRegistrar completion({
    .formClass = "TForm_AA_Dispatch_Edit2",
    .caption = "确认完工",
    .queries = {78, 91, 195},
    .workOrders = true,
    .stateCondition = [](int) { return QStringLiteral(" a.billstate=0"); },
    .searchCondition = [](int, const QString &quoted) { return workOrderSearch(quoted); },
    .columns = workOrderColumns(),
    .adjustColumns = titleWorkOrderColumns,
    .scopeAlias = "e", // the work order carries no salesman or department: its order does
    .advancedQuery = false,
    .tree = technicianTree(),
    .build = buildTimePanel,
    .preCheck = checkTime,
    .send = complete,
    .successLine = [](ServiceBatchDialog &d, int row) { return d.billCode(row); },
    .failurePrefix = "完工失败！(",
    .mirror = frames::DeskMirror::Nothing,
    .continued = renewTime,
    .doubleClick = frames::BatchDoubleClick::Confirm,
    .reachedFrom = "TForm_IS_Control, TForm_RP_Control, TForm_EP_Control, TForm_OA_Mywork",
});

} // namespace
} // namespace vendrel::client::steps
