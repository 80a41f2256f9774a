// SPDX-License-Identifier: GPL-3.0-or-later
// 配送调度 (TForm_EX_Control): the delivery orders in dispatch, on the service desk helper.
// Its own: the order editor, 调度完成 (the batch dialog), 取消配送 with its reason and
// remark, the print of the delivery note, the goods tab (query 63) and the appointment
// colour.
#include "client/common/messages.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/framecore.h"
#include "client/frames/pagedlist.h"
#include "client/service/delivery/deliverydesks.h"
#include "client/service/desks/servicedesk.h"

namespace vendrel::client::delivery {

using frames::Column;
using frames::Command;
using frames::PagedList;

namespace {

const QString kAskCancel = QStringLiteral("是否确定该配送单【取消配送】？取消后将不能恢复！");
const QString kCancelled = QStringLiteral("【取消配送】成功，转入【配送审核】中！");
const QString kCancelFailed = QStringLiteral("取消配送失败！");
// The step number for sendStep, within bill family 4; 调度完成 sends step 1 from its own dialog.
constexpr int kCancelStep = 2;

// Reached from the N1 command and from a double click on the list. The form reports back through
// its properties; one that was never set reads as 0 or false, so a form left without saving does
// not cause the list to be read again.
void editOrder(PagedList &desk)
{
    // The form is owned here, so its properties can still be read after openForm returns; it is
    // destroyed when this function ends.
    const std::unique_ptr<QWidget> d =
        desks::openForm(desk, QStringLiteral("TForm_EX_BillEdit"), {{QStringLiteral("ExpressId"), desks::currentOrder(desk)}},
                        QStringLiteral("修改单据"));
    // Saved, or a save of it got no answer (the server may have taken it).
    if (d && (d->property("Saved").toInt() == 1 || d->property("Unanswered").toBool()))
        desk.refresh();
}

// No order id is handed over, since the dialog lists the orders in dispatch by itself. That is why
// its command is declared with needsRow = false and also works on an empty list.
void dispatchDone(PagedList &desk)
{
    desks::runStepDialog(desk, QStringLiteral("TForm_EX_Control_Finish1"),
                         {{QStringLiteral("OrderKind"), 3}}, QStringLiteral("调度完成"));
}

// The question, the reason with its remark, the cancel step; the row leaves the list, or
// after an answer that never came the list is read again.
void cancelOrder(PagedList &desk)
{
    if (!AskYesNo(&desk, kAskCancel))
        return;
    const std::unique_ptr<QWidget> d = desks::openForm(desk, QStringLiteral("TForm_AA_Cancel"),
                                                       {{QStringLiteral("EditMode"), 0}}, QStringLiteral("取消原因"));
    // A property that was never set reads as 0, the same as having no form at all, so leaving
    // without a reason ends here with nothing sent.
    const qint64 reason = d ? d->property("CancelId").toLongLong() : 0;
    if (reason <= 0)
        return;
    // With reason 5 the set text begins "cancelid=5,uncomment=" and the remark follows as an SQL
    // literal.
    const frames::WriteAnswer a =
        sendStep(kCancelStep, desks::currentOrder(desk), cancelSetText(reason, d->property("CancelRemark").toString()));
    if (!frames::reportWrite(&desk, a, kCancelFailed)) {
        // An answer that never came may have been taken: the list shows what the server holds.
        if (a.unanswered)
            desk.refresh();
        return;
    }
    // On success the row is taken out without reading the list again. This has to stay after
    // sendStep, which takes its id from the current row.
    desks::dropCurrent(desk);
    ShowMessage(&desk, kCancelled);
}

QVector<Command> ownCommands()
{
    const auto run = desks::onDesk;
    // The names are used again in sideButtons of the registration below, so a renamed command has
    // to be renamed there too.
    return {
        {.name = "N1", .caption = "修改单据", .right = "0600103", .run = run(editOrder)},
        {.name = "N2", .caption = "调度完成", .right = "0600104", .needsRow = false, .run = run(dispatchDone)},
        {.name = "N12", .caption = "取消配送", .right = "0600105", .run = run(cancelOrder)},
    };
}

// Decides the yellow row colour that the legend calls 预约标志; a null ordertime counts as no
// appointment.
bool appointed(const RowSet &rows, int row) { return !rows.value(row, u"ordertime").isNull() && rows.value(row, u"ordertime").isValid(); }

} // namespace

// With audit set, the delivered and returned quantities stand between qty and outinflag.
// returnedGoodsColumns finds its places by the field names "inqty" and "remark", so those names
// must stay in step with it.
QVector<Column> goodsColumns(bool audit)
{
    // One footer row: "合计" under the store, the sums under the quantities.
    QVector<Column> c{{.field = "by_goodsstore",
                       .title = "仓库",
                       .width = 80,
                       .footer = FooterKind::Text,
                       .footerText = QStringLiteral("合计")},
                      {.field = "by_goodsno", .title = "编号", .width = 80},
                      {.field = "by_goodsname", .title = "名称", .width = 120},
                      {.field = "by_goodsmodal", .title = "规格型号", .width = 100},
                      {.field = "by_goodsunit", .title = "单位", .width = 50},
                      {.field = "qty", .title = "开单数量", .width = 70, .decimals = 2, .footer = FooterKind::Sum}};
    if (audit)
        c << Column{.field = "outqty", .title = "已出库数量", .width = 70, .decimals = 2, .footer = FooterKind::Sum}
          << Column{.field = "inqty", .title = "已入库数量", .width = 70, .decimals = 2, .footer = FooterKind::Sum};
    c << Column{.field = "outinflag", .title = "需出入库", .width = 60, .display = frames::Display::Check}
      << Column{.field = "remark", .title = "备注", .width = 150}
      << Column{.field = "by_referbillcode", .title = "引用单号", .width = 125};
    return c;
}

// Builds on the audit columns and adds factqty directly behind inqty. There inqty has index 7, so
// factqty goes in at 8 and outinflag moves on to 9.
QVector<Column> returnedGoodsColumns(const char *returnedTitle, bool editable)
{
    QVector<Column> c = goodsColumns(true);
    // Would put the new column in front if inqty were not found; goodsColumns(true) does supply
    // it.
    int after = 0;
    for (int i = 0; i < c.size(); ++i) {
        if (c[i].field == QLatin1String("inqty"))
            after = i + 1;
        if (c[i].field == QLatin1String("remark"))
            c[i].editable = editable;
    }
    // Inserted after the loop, so the indices the loop works with do not shift. The column has a
    // footer sum only when it is read-only.
    c.insert(after, Column{.field = "factqty",
                           .title = QString::fromUtf8(returnedTitle),
                           .width = 70,
                           .decimals = 2,
                           .footer = editable ? FooterKind::None : FooterKind::Sum,
                           .editable = editable});
    return c;
}

// The rows are keyed by expressdetailid, because several goods rows can belong to one expressid.
frames::LowerTab goodsTab(bool audit)
{
    return {.name = "TabSheet1",
            .caption = "配送明细",
            .query = 63,
            .condition = " a.expressid=%1",
            .link = "expressid",
            .key = "expressdetailid",
            .columns = goodsColumns(audit),
            .rowsName = "ClientDataSet2",
            .gridName = "DBGridEh2",
            .painter = {.stripe = QColor(255, 240, 244)}};
}

namespace {

// Built during static initialisation, so the column and search helpers it calls run before main.
// Its state filter, billstate 0, is the same one 调度完成 uses for its list.
const desks::ServiceDeskRegistrar control({
    .formClass = "TForm_EX_Control",
    .caption = "配送调度",
    .kind = deliveryKind(),
    .query = 61,
    .table = "ex_express",
    .stateFilter = " a.billstate=0",
    .stateBoxPosition = 0,
    .layoutForm = 5,
    .columns = deskColumns(DeskColumns::Dispatch),
    .searchModes = searchModes(),
    .ownCommands = ownCommands(),
    .progressAction = 11,
    .pictures = false,
    .doubleClicked =
        [](PagedList &desk) {
            // A double click does not go through the N1 command, so the row and the right 0600103
            // are tested here again. The empty test comes first, so an empty list never gets as
            // far as the right check.
            if (!desk.rows().isEmpty() && CheckRight(QStringLiteral("0600103"), &desk))
                editOrder(desk);
        },
    .painter = {.stripe = QColor(231, 242, 245),
                .colours = {{appointed, QColor(Qt::yellow)}},
                .legend = {{QColor(Qt::yellow), QStringLiteral("预约标志")}},
                .legendName = QStringLiteral("Panel17")},
    .lowerTabs = {goodsTab(false)},
    .sideButtons = {{"N1", "BitBtn1"}, {"N2", "BitBtn2"}, {"N12", "BitBtn3"}},
    .printRun = [](PagedList &desk) { printNote(desk, QStringLiteral("0600106")); },
});

} // namespace

} // namespace vendrel::client::delivery
