// SPDX-License-Identifier: GPL-3.0-or-later
// 确认完工 (TForm_AA_Dispatch_Edit2): the ticked open work orders of one order kind are
// completed at one completion time, one DP_EditBill1 each (mode 2, the SET text
// "enddate='yyyy-mm-dd hh:mm:ss'", action 2). The time is the current one when the
// dialog opens; only with the account-set setting allowenddateedit may the operator
// type another, and it must read as a date and time. A technician tree narrows the
// list; the search keeps the technician.
#include "client/common/datagrid.h"
#include "client/common/messages.h"
#include "client/common/rowset.h"
#include "client/frames/servicebatch.h"
#include "client/main/sessionsettings.h"
#include "client/service/steps/dispatchcalls.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>

namespace vendrel::client::steps {
namespace {

using frames::Column;
using frames::Display;
using frames::ServiceBatchDecl;
using frames::ServiceBatchDialog;

const QString kNoCompletionTime = QStringLiteral("完工时间不能为空，请填写！");
const QString &kTimeFormat = kWorkTimeFormat;
const QString kTimeEdit = QStringLiteral("DB_BillDateTime");
// The columns an engineering order has no value for: mileage, machine and mode.
const QStringList kMachineColumns = {"by_road", "by_brand", "by_repairtype", "by_repairmodal",
                                     "by_sn1",  "by_sn2",   "by_affix",      "by_installmode"};

QLineEdit *timeEdit(ServiceBatchDialog &d) { return d.findChild<QLineEdit *>(kTimeEdit); }

void renewTime(ServiceBatchDialog &d)
{
    // With the setting on the operator's text stays for the next batch.
    if (!sessionSettings().allowenddateedit)
        timeEdit(d)->setText(QDateTime::currentDateTime().toString(kTimeFormat));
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
    auto *edit = new QLineEdit(QDateTime::currentDateTime().toString(kTimeFormat), panel);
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

// Column settings of the order kind: the mode column, and no machine for engineering.
void adjustColumns(ServiceBatchDialog &d)
{
    DataGrid *g = d.grid();
    if (d.orderKind() == 1) {
        const int mode = g->findColumn(QStringLiteral("by_installmode"));
        QVector<GridColumn> all;
        for (int i = 0; i < g->columnCount(); ++i) {
            GridColumn c = g->column(i);
            if (i == mode) {
                c.field = QStringLiteral("by_repairmode");
                c.title = QStringLiteral("维修方式");
            }
            all << c;
        }
        g->setColumns(all);
    } else if (d.orderKind() == 2) {
        for (const QString &f : kMachineColumns)
            if (const int c = g->findColumn(f); c >= 0)
                g->setColumnVisible(c, false);
    }
}

bool checkTime(ServiceBatchDialog &d)
{
    QLineEdit *edit = timeEdit(d);
    const std::optional<QDateTime> t = parseWorkTime(edit->text());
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
    .searchCondition =
        [](int, const QString &t) {
            const QString like = QStringLiteral(" like '%") + t + QStringLiteral("%'");
            QString s = QStringLiteral(" and (a.billcode") + like;
            for (const char *c : {"b.name", "b.namecode", "e.billcode", "e.linkman", "e.phone", "e.adr", "f.tablecode",
                                  "f.name", "f.namecode"})
                s += QStringLiteral(" or ") + QString::fromLatin1(c) + like;
            return s + QLatin1Char(')');
        },
    .columns = {{.field = "billcode", .title = "派工单号", .width = 125},
                {.field = "by_customer", .title = "客户名称", .width = 120},
                {.field = "by_worktype", .title = "工单类别", .width = 60},
                {.field = "by_road", .title = "上门里程", .width = 60},
                {.field = "by_technician", .title = "技术员", .width = 120},
                {.field = "by_brand", .title = "机器品牌", .width = 60},
                {.field = "by_repairtype", .title = "机器类别", .width = 60},
                {.field = "by_repairmodal", .title = "机器型号", .width = 120},
                {.field = "by_sn1", .title = "序列号1", .width = 100},
                {.field = "by_sn2", .title = "序列号2", .width = 100},
                {.field = "by_affix", .title = "附件", .width = 80},
                {.field = "billdate", .title = "派工时间", .width = 125, .display = Display::DateTime},
                {.field = "by_op", .title = "派工人", .width = 70},
                {.field = "by_linkman", .title = "联系人", .width = 80},
                {.field = "by_phone", .title = "联系电话", .width = 80},
                {.field = "by_adr", .title = "地址", .width = 150},
                {.field = "by_installmode", .title = "安装方式", .width = 80},
                {.field = "remark", .title = "备注", .width = 150}},
    .adjustColumns = adjustColumns,
    .scopeAlias = "e", // the work order carries no salesman or department: its order does
    .advancedQuery = false,
    .tree = {.title = "技术员",
             .queries = {35, 35, 35},
             .condition = [](const ServiceBatchDialog &) { return QStringLiteral(" a.useflag=0 and a.technician=1"); },
             .idField = "staffid",
             .nameField = "name",
             .rootText = "全部",
             .nodeCondition =
                 [](const ServiceBatchDialog &, qint64 id) {
                     return QStringLiteral(" and exists (select 1 from aa_worktechnician aa where "
                                           "a.workdetailid=aa.workdetailid and aa.technicianid=") +
                            QString::number(id) + QLatin1Char(')');
                 }},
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
