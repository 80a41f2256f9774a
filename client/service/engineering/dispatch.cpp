// SPDX-License-Identifier: GPL-3.0-or-later
// 工程调度 (TForm_EP_Dispatch): the ticked engineering orders in construction (query 202,
// the order under the alias e, opened on the construction desk's current order) each
// get one work order (DP_EditBill1 create, billtype 2) with the same dispatch time,
// work type, remark, construction log, technicians, service items and goods. Lines
// are added 保内: services at the manufacturer's amount, goods at the manufacturer's
// price with the account set's tax rate; a goods picked again adds one to its line
// whatever the store. A reset for the next run keeps the construction log.
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/servicebatch.h"
#include "client/service/steps/dispatchform.h"
#include "client/service/steps/workorderlines.h"

#include <QPlainTextEdit>

namespace vendrel::client::engineering {

namespace {

using frames::ServiceBatchDialog;

constexpr int kKind = 2;   // engineering orders
constexpr int kInWarranty = 1; // 保内

// The fuzzy search over the order, its maker (h), salesman (i) and department (j).
QString searchOf(int, const QString &x)
{
    if (x.isEmpty())
        return QString();
    // The text escaped in the patterns, each followed by its escape, so that a typed % or
    // _ matches itself.
    QString c = QStringLiteral(" and (e.billcode like '%%1%' or (h.name like '%%1%' or h.namecode like '%%1%') or "
                               "e.linkman like '%%1%' or e.phone like '%%1%' or e.adr like '%%1%' or (i.name like "
                               "'%%1%' or i.namecode like '%%1%') or (j.name like '%%1%' or j.namecode like '%%1%') or "
                               "e.remark like '%%1%')");
    c.replace(QStringLiteral("'%%1%'"), QStringLiteral("'%%1%'") + frames::kLikeEscape);
    return c.arg(frames::likeEscaped(x));
}

steps::LineSettings lineSettings()
{
    steps::LineSettings s;
    s.orderKind = kKind;
    s.defaultFlag = [] { return kInWarranty; };
    return s;
}

steps::WorkOrderLines *linesOf(ServiceBatchDialog &d)
{
    return d.findChild<steps::WorkOrderLines *>(QStringLiteral("PageControl2"));
}

frames::WriteAnswer dispatchOrder(ServiceBatchDialog &d, int row)
{
    return steps::createWorkOrder(d, d.keyOf(row), QStringLiteral(",billtype,referbillid,repairmeasure"),
                                  QStringLiteral(",2,") + QString::number(d.keyOf(row)) + QStringLiteral(",'") +
                                      QuoteSql(linesOf(d)->logText()->toPlainText()) + QLatin1Char('\''));
}

// The construction desk names its order by EngineeringId; the frame reads OrderKind
// and OrderId.
void opened(ServiceBatchDialog &d)
{
    linesOf(d)->setOrderKind(kKind);
    steps::startWorkOrder(d);
}

const frames::ServiceBatchRegistrar dispatchDialog({
    .formClass = "TForm_EP_Dispatch",
    .caption = "工程调度",
    .queries = {0, 0, 202},
    .stateCondition = [](int) { return QStringLiteral(" e.billstate=2"); },
    .searchCondition = searchOf,
    .columns = {{.field = "by_goodsno", .title = "编号", .width = 80},
                {.field = "by_goodsname", .title = "名称", .width = 120},
                {.field = "qty", .title = "数量", .width = 50},
                {.field = "by_sn1", .title = "序列号1", .width = 100},
                {.field = "by_sn2", .title = "序列号2", .width = 100},
                {.field = "face", .title = "机器外观", .width = 80},
                {.field = "affix", .title = "附件", .width = 80},
                {.field = "by_technician", .title = "技术员", .width = 100},
                {.field = "by_serviceplan", .title = "服务进度", .width = 80},
                {.field = "serviceplanremark", .title = "进度备注", .width = 100},
                {.field = "billcode", .title = "服务单号", .width = 110},
                {.field = "by_customer", .title = "客户名称", .width = 130},
                {.field = "linkman", .title = "联系人", .width = 70},
                {.field = "phone", .title = "联系电话", .width = 90},
                {.field = "adr", .title = "地址", .width = 150},
                {.field = "by_op", .title = "操作员", .width = 60},
                {.field = "billdate", .title = "登记时间", .width = 125, .display = frames::Display::DateTime},
                {.field = "by_department", .title = "业务部门", .width = 80},
                {.field = "by_salesman", .title = "业务员", .width = 60},
                {.field = "by_remark", .title = "备注", .width = 150}},
    .scopeAlias = "e",
    .keyAlias = "e",
    .advancedQuery = false,
    .buildBelow = [](ServiceBatchDialog &d, QVBoxLayout *lay) { steps::buildWorkOrderPanel(d, lay, lineSettings()); },
    .preCheck = steps::checkWorkOrder,
    .send = dispatchOrder,
    .successLine = [](ServiceBatchDialog &d, int row) { return d.billCode(row); },
    .failurePrefix = "派工失败！(",
    .mirror = frames::DeskMirror::Nothing,
    .opened = opened,
    .continued = steps::startWorkOrder,
    .redText = [](const RowSet &rows, int row) { return rows.value(row, u"by_technician").toString().isEmpty(); },
    .reachedFrom = "TForm_EP_Control",
});

} // namespace

} // namespace vendrel::client::engineering
