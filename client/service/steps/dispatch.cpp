// SPDX-License-Identifier: GPL-3.0-or-later
// 调度派工 (TForm_AA_Dispatch): the ticked waiting orders each get one new work order
// (DP_EditBill1 create, action 0) with the same dispatch time, work type, remark,
// texts, technicians and lines. Each order's lines take that order's default charge
// flag (its bill type) and contract rule before its arrays are built: lines whose
// flag the operator set by hand keep it; the server re-checks prices under 2702102.
// An area tree (hidden until "显示区域列表") narrows the list.
#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/pickers.h"
#include "client/frames/servicebatch.h"
#include "client/service/steps/dispatchform.h"
#include "client/service/steps/ordercolumns.h"
#include "client/service/steps/workorderlines.h"
#include "platform/net/socketconnection.h"

#include <QBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

namespace vendrel::client::steps {

using frames::ServiceBatchDecl;
using frames::ServiceBatchDialog;

namespace {

const QString kDispatchFailed = QStringLiteral("派工失败！");
const QString kShowAreas = QStringLiteral("显示区域列表");
const QString kHideAreas = QStringLiteral("隐藏区域列表");

WorkOrderLines *linesOf(const ServiceBatchDialog &d)
{
    return d.findChild<WorkOrderLines *>(QStringLiteral("PageControl2"));
}

QLineEdit *edit(const ServiceBatchDialog &d, const char *name)
{
    return d.findChild<QLineEdit *>(QString::fromLatin1(name));
}

frames::PickerCombo *workType(const ServiceBatchDialog &d)
{
    return d.findChild<frames::PickerCombo *>(QStringLiteral("BoxWorktype"));
}

bool refuse(ServiceBatchDialog &d, const QString &text, QWidget *focus)
{
    ShowMessage(&d, text);
    if (focus)
        focus->setFocus();
    return false;
}

} // namespace

void startWorkOrder(ServiceBatchDialog &d)
{
    edit(d, "DB_BillDateTime")->setText(workstationStamp());
    workType(d)->setChosen(0, QString());
    edit(d, "Edit2")->clear();
    linesOf(d)->open(0);
    workType(d)->setFocus();
}

void buildWorkOrderPanel(ServiceBatchDialog &d, QVBoxLayout *lay, const LineSettings &settings)
{
    auto *header = new QWidget(&d);
    header->setObjectName(QStringLiteral("Panel6"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("派工时间："), header));
    auto *time = new QLineEdit(header);
    time->setObjectName(QStringLiteral("DB_BillDateTime"));
    // Wide enough for a whole time (a line box's own width cut off its first digit);
    // the work type box takes a share of what is left beside the remark.
    time->setMinimumWidth(time->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + 16);
    row->addWidget(time);
    row->addWidget(new QLabel(QStringLiteral("工单类别："), header));
    frames::PickerProfile types = frames::PickerProfile::oneColumn(20, QStringLiteral("worktypeid"),
                                                                   QStringLiteral("该工单类别不存在，请重新选择！"));
    types.baseCondition = QStringLiteral(" a.useflag=0");
    types.searchCondition = QStringLiteral(" a.useflag=0 and (a.name like '%%1%' or a.namecode like '%%1%')");
    auto *box = new frames::PickerCombo(types, header);
    box->setObjectName(QStringLiteral("BoxWorktype"));
    row->addWidget(box, 1);
    row->addWidget(new QLabel(QStringLiteral("工单备注："), header));
    auto *remark = new QLineEdit(header);
    remark->setObjectName(QStringLiteral("Edit2"));
    row->addWidget(remark, 2);
    QObject::connect(time, &QLineEdit::returnPressed, box, [box] { box->setFocus(); });
    lay->addWidget(header);
    lay->addWidget(new WorkOrderLines(settings, &d), 1);
}

namespace {

// The header panel and the line editor under the list, and the area tree's button.
void buildWorkOrder(ServiceBatchDialog &d, QVBoxLayout *lay)
{
    LineSettings s;
    s.defaultFlag = [&d] {
        const RowSet &rows = d.rows();
        return rows.isEmpty() ? 0
                              : defaultChargeFlag(d.orderKind(), rows.fieldValue(QStringLiteral("billtype")).toInt());
    };
    s.goodsPriceColumn = [](int flag) { return flag == 0 ? QStringLiteral("sprice") : QString(); };
    buildWorkOrderPanel(d, lay, s);

    auto *areas = new QToolButton(&d);
    areas->setObjectName(QStringLiteral("ToolButton9"));
    areas->setText(kShowAreas);
    QObject::connect(areas, &QToolButton::clicked, &d, [&d, areas] {
        d.setTreeShown(!d.treeShown());
        areas->setText(d.treeShown() ? kHideAreas : kShowAreas);
    });
    d.toolBar()->insertWidget(5, areas);
}

void opened(ServiceBatchDialog &d)
{
    titleOrderColumns(d);
    const int kind = d.orderKind();
    WorkOrderLines *lines = linesOf(d);
    lines->setOrderKind(kind);
    lines->settings().priceKind = kind == 1 ? 5 : 4;
    const QVariant contract = d.property("ContractServiceType");
    lines->settings().contractType = contract.isValid() ? contract.toInt() : kNoContract;
    startWorkOrder(d);
}

} // namespace

bool checkWorkOrder(ServiceBatchDialog &d)
{
    WorkOrderLines *lines = linesOf(d);
    const std::optional<QDateTime> time = typedDateTime(edit(d, "DB_BillDateTime")->text());
    if (!time)
        return refuse(d, kNoWorkTime, edit(d, "DB_BillDateTime"));
    if (workType(d)->chosenId() == 0)
        return refuse(d, kNoWorkType, workType(d));
    const QString remark = edit(d, "Edit2")->text();
    if (frames::codePageBytes(remark) > kWorkRemarkBytes)
        return refuse(d, kWorkRemarkTooLong, edit(d, "Edit2"));
    // The lists could not be read: nothing may be sent on them.
    if (!lines->isOpen())
        return refuse(d, kDispatchFailed, nullptr);
    if (lines->rows(LineList::Technicians).isEmpty())
        return refuse(d, kNoTechnician, nullptr);
    if (!lines->checkTexts())
        return false;
    QString columns = QStringLiteral("billdate,opid,worktypeid");
    QString values = QLatin1Char('\'') + time->toString(kWorkTimeFormat) + QStringLiteral("',") +
                     QString::number(clientContext().currentStaffId()) + QLatin1Char(',') +
                     QString::number(workType(d)->chosenId());
    if (!remark.isEmpty()) {
        columns += QStringLiteral(",remark");
        values += QStringLiteral(",'") + QuoteSql(remark) + QLatin1Char('\'');
    }
    d.setProperty("workColumns", columns);
    d.setProperty("workValues", values);
    return true;
}

namespace {

// The key of an order's new work order, by kind and order: kept while the dispatch's
// answer is lost, in whichever dispatch dialog the order is dispatched again (the batch
// may have been closed on its unknown outcome), until an answer comes.
net::NewRecordKey &workOrderKey(int kind, qint64 orderId)
{
    static QHash<std::pair<int, qint64>, net::NewRecordKey> keys;
    for (auto it = keys.begin(); it != keys.end();)
        it = it.value().unknown() ? std::next(it) : keys.erase(it);
    return keys[{kind, orderId}];
}

} // namespace

frames::WriteAnswer createWorkOrder(ServiceBatchDialog &d, qint64 orderId, const QString &columns,
                                    const QString &values)
{
    return sendDispatch({.orderKind = d.orderKind(),
                         .mode = HeaderMode::Create,
                         .columns = d.property("workColumns").toString() + columns,
                         .values = d.property("workValues").toString() + values,
                         .lists = 3,
                         .action = DispatchAction::Save},
                        linesOf(d)->changes(), &workOrderKey(d.orderKind(), orderId));
}

namespace {

// The contract rule of one ticked order: its own contract when it comes from one, the
// desk's value for the desk's own order, else none.
int contractOf(ServiceBatchDialog &d, int row)
{
    const RowSet &rows = d.rows();
    if (rows.fieldIndex(QStringLiteral("referbilltype")) >= 0 &&
        rows.value(row, QStringLiteral("referbilltype")).toInt() == 5)
        return GetContractType(d.orderKind(), rows.value(row, QStringLiteral("sn1")).toString());
    const QVariant desk = d.property("ContractServiceType");
    return d.keyOf(row) == d.orderId() && desk.isValid() ? desk.toInt() : kNoContract;
}

frames::WriteAnswer dispatchOrder(ServiceBatchDialog &d, int row)
{
    WorkOrderLines *lines = linesOf(d);
    const int kind = d.orderKind();
    lines->repriceFor(defaultChargeFlag(kind, d.rows().value(row, QStringLiteral("billtype")).toInt()),
                      contractOf(d, row));
    const QString id = QString::number(d.keyOf(row));
    if (kind == 1)
        return createWorkOrder(d, d.keyOf(row), QStringLiteral(",billtype,referbillid,checktrouble,repairmeasure"),
                               QStringLiteral(",1,") + id + QStringLiteral(",'") +
                                   QuoteSql(lines->troubleText()->toPlainText()) + QStringLiteral("','") +
                                   QuoteSql(lines->measureText()->toPlainText()) + QLatin1Char('\''));
    return createWorkOrder(d, d.keyOf(row), QStringLiteral(",billtype,referbillid,repairmeasure"),
                           QStringLiteral(",0,") + id + QStringLiteral(",'") +
                               QuoteSql(lines->logText()->toPlainText()) + QLatin1Char('\''));
}

QVector<frames::Column> dispatchColumns()
{
    QVector<frames::Column> c = orderColumns();
    c.prepend({.field = "by_technician", .title = "技术员", .width = 100});
    return c;
}

const frames::ServiceBatchRegistrar dispatchDialog({
    .formClass = "TForm_AA_Dispatch",
    .caption = "调度派工",
    .queries = {75, 89, 0},
    .stateCondition = [](int) { return QStringLiteral(" a.billstate=0"); },
    .searchCondition = [](int, const QString &quoted) { return orderSearch(quoted, true); },
    .columns = dispatchColumns(),
    .ownColumns = true,
    .tree = {.title = "区域",
             .queries = {8, 8, 0},
             .condition = [](const ServiceBatchDialog &) { return QStringLiteral(" "); },
             .idField = "areaid",
             .nameField = "name",
             .rootText = "全部",
             .nodeCondition = [](const ServiceBatchDialog &,
                                 qint64 id) { return QStringLiteral(" and b.areaid=") + QString::number(id); },
             .hiddenAtStart = true},
    .buildBelow = buildWorkOrder,
    .preCheck = checkWorkOrder,
    .send = dispatchOrder,
    .successLine = [](ServiceBatchDialog &d, int row) { return d.billCode(row); },
    .failurePrefix = "派工失败！(",
    .mirror = frames::DeskMirror::Nothing,
    // After the frame's own focus on the search box: the dispatch opens at 工单类别.
    .opened = opened,
    .continued = startWorkOrder,
    .redText = [](const RowSet &rows,
                  int row) { return rows.value(row, QStringLiteral("by_technician")).toString().isEmpty(); },
    .reachedFrom = "TForm_IS_Control, TForm_RP_Control",
});

} // namespace

} // namespace vendrel::client::steps
