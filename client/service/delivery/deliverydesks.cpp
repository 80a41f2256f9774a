// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/service/delivery/deliverydesks.h"

#include "client/common/clientcontext.h"
#include "client/common/detaillists.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/framecore.h"
#include "client/frames/pagedlist.h"
#include "client/frames/servicebatch.h"
#include "client/login/dialogs.h"
#include "client/print/printreport.h"
#include "client/session/appsrvdisp.h"
#include "client/session/clientsession.h"
#include "common/decimal.h"

namespace vendrel::client::delivery {

using frames::Column;
using frames::Display;
using frames::SearchMode;

namespace {

const QString kAskReprint = QStringLiteral("打印次数限制，是否请管理员授权？");
// A right that restricts: an operator who holds it needs an authorisation to print a note again.
const QString kReprintRestriction = QStringLiteral("2702402");
const QString kNegativeCharge = QStringLiteral("结算费用不能小于0！");
constexpr int kCentPlaces = 2; // the charges' columns

// Plain character pointers and numbers let the tables below be constant-initialised. The
// registrars in other files call deskColumns during static initialisation, when a table of QString
// objects here might not be built yet.
struct Field {
    const char *field;
    const char *title;
    int width = 80;
};

// The columns every desk shows, in their order, up to 物流代收.
const Field kLeading[] = {
    {"by_billtype", "单据类型", 60},    {"by_workhours", "已处理时间", 80}, {"by_serviceplan", "服务进度", 95},
    {"serviceplanremark", "进度备注", 100}, {"billcode", "服务单号", 125}, {"by_customer", "客户名称", 120},
    {"linkman", "联系人", 80},          {"phone", "联系电话", 90},          {"adr", "地址", 150},
    {"by_shop", "购买商场", 120},       {"shopno", "商场单号", 100},        {"buydate", "购买日期", 75},
    {"invoiceno", "发票号码", 80},      {"shopamount", "商场结算", 70},     {"by_op", "制单人", 70},
    {"billdate", "登记时间", 125},      {"myno", "自编号", 80},             {"by_priority", "优先级", 60},
    {"deliverytime", "配送时间", 125},  {"ordertime", "预约时间", 125},     {"by_department", "业务部门", 80},
    {"by_salesman", "业务员", 70},      {"by_delivery", "物流公司", 120},   {"carno", "车牌号码", 80},
    {"replaceamount", "物流代收", 60},
};
// The audit and query desks' columns after 物流代收.
const Field kAudit[] = {
    {"deliveryamount", "物流结算", 70}, {"by_signman", "签收人", 70}, {"signtime", "签收时间", 125},
    {"checktime", "送达时间", 125},
};

// Turns a table entry into a grid column, with the display settings derived from the entry instead
// of being listed in it.
Column columnOf(const Field &f)
{
    const QString field = QString::fromLatin1(f.field);
    Column c{.field = field, .title = QString::fromUtf8(f.title), .width = f.width};
    if (f.width >= 125 && field != QLatin1String("billcode"))
        c.display = Display::DateTime;
    // Catches shopamount, replaceamount and deliveryamount; a new money field gets its two
    // decimals by ending in "amount".
    if (field.endsWith(QLatin1String("amount")))
        c.decimals = 2;
    return c;
}

// Matches the name or the namecode. In '%%1%' the middle %1 is the place of the search text and
// the outer signs are SQL wildcards, so 王 gives '%王%'. The brackets keep the "or" together when
// other conditions are joined to it.
QString nameMode(const char *alias)
{
    const QString x = QString::fromLatin1(alias);
    return QStringLiteral(" (") + x + QStringLiteral(".name like '%%1%' or ") + x + QStringLiteral(".namecode like '%%1%')");
}

QString likeMode(const char *column, const char *tail = "")
{
    return QLatin1Char(' ') + QString::fromLatin1(column) + QStringLiteral(" like '%%1%'") + QString::fromLatin1(tail);
}

// Searches the goods rows of an order. The exists test lists an order once even if several of its
// rows match, and a.expressid ties the subquery to the outer query.
QString rowMode(const char *join, const char *test)
{
    // The two-argument arg fills both places in one pass and does not look into the inserted text,
    // so the %1 inside the test survives for the search text.
    return QStringLiteral(" exists (select 1 from ex_expressdetail x left join %1 where a.expressid=x.expressid and %2)")
        .arg(QString::fromLatin1(join), QString::fromLatin1(test));
}

} // namespace

desks::DeskKind deliveryKind()
{
    return {.stepKind = -1,
            .progressKind = 0,
            .pictureKind = -1,
            .logKind = 6,
            .amountOrderType = -1,
            .key = QStringLiteral("expressid"),
            .viewer = QStringLiteral("TForm_EX_Detail"),
            .viewerCaption = QStringLiteral("配送明细"),
            .groupCondition = QStringLiteral("TForm_EX_GroupCondition")};
}

// The order of the columns is built here: Query puts its state columns in front, and the audit
// fields follow the leading ones for every kind except Dispatch.
QVector<Column> deskColumns(DeskColumns which)
{
    QVector<Column> out;
    if (which == DeskColumns::Query)
        out << Column{.field = "printqty1", .title = "打印", .width = 40}
            << Column{.field = "by_billtype", .title = "单据类型", .width = 60}
            << Column{.field = "by_billstate", .title = "单据状态", .width = 60};
    // Query has already placed by_billtype beside the bill state, so it is left out here to avoid
    // showing it twice.
    for (const Field &f : kLeading)
        if (which != DeskColumns::Query || QLatin1String(f.field) != QLatin1String("by_billtype"))
            out << columnOf(f);
    if (which != DeskColumns::Dispatch)
        for (const Field &f : kAudit)
            out << columnOf(f);
    if (which == DeskColumns::Query)
        out << Column{.field = "by_emp", .title = "审核人", .width = 70}
            << Column{.field = "empdate", .title = "审核时间", .width = 125, .display = Display::DateTime};
    if (which != DeskColumns::Dispatch)
        out << Column{.field = "by_cancel", .title = "取消原因", .width = 100};
    // Has to stay the last column: batchColumns in the batch dialogs removes the last one and adds
    // 备注 again after its own columns.
    out << Column{.field = "remark", .title = "备注", .width = 150};
    return out;
}

// The conditions rely on the table aliases of the desks' query, such as c for the customer name.
// The goods modes use x and y inside their subquery, which keeps them apart from those aliases.
// The last mode has a caption and no condition.
QVector<SearchMode> searchModes()
{
    return {
        {"按制单人查询", nameMode("b")},
        {"按优先级查询", nameMode("f")},
        {"按服务进度查询", nameMode("j")},
        {"按服务单号查询", likeMode("a.billcode")},
        {"按客户名称查询", nameMode("c")},
        {"按联系人查询", likeMode("a.linkman")},
        {"按联系电话查询", likeMode("a.phone")},
        {"按地址查询", likeMode("a.adr")},
        {"按购买商场查询", nameMode("d")},
        {"按商场单号查询", likeMode("a.shopno")},
        {"按发票号码查询", likeMode("a.invoiceno")},
        {"按物流公司查询", nameMode("e")},
        {"按自编号查询", likeMode("a.myno")},
        {"按业务部门查询", nameMode("g")},
        {"按业务员查询", nameMode("h")},
        {"按签收人查询", nameMode("l")},
        {"按审核人查询", nameMode("i")},
        {"按取消原因查询", nameMode("k")},
        {"按单据备注查询", likeMode("a.remark", " ")},
        {"按仓库名称查询", rowMode("aa_store y on x.storeid=y.storeid", "(y.name like '%%1%' or y.namecode like '%%1%')")},
        {"按产品编号查询", rowMode("aa_goods y on x.goodsid=y.goodsid", "y.tablecode like '%%1%'")},
        {"按产品名称查询", rowMode("aa_goods y on x.goodsid=y.goodsid", "(y.name like '%%1%' or y.namecode like '%%1%')")},
        {"按规格型号查询", rowMode("aa_goods y on x.goodsid=y.goodsid", "y.goodsmodal like '%%1%'")},
        {.caption = "显示全部"},
    };
}

// The request is read by position, so entries must keep their order. The third entry is 2 when a
// set text goes along and 0 when there is none: dispatch done for order 15 starts 4, 1, 0, 15,
// while a cancel starts 4, 2, 2, 15.
QVariantList stepRequest(int kind, qint64 id, const QString &set, qint64 staffId, const QString &key)
{
    return requestOf({4, kind, set.isEmpty() ? 0 : 2, id, key, QString(), set, 0, 0, 0, staffId, 1});
}

// Sends one step for one order under the current staff member's id. The insert, update and delete
// arrays stay empty, since a step carries no detail rows.
frames::WriteAnswer sendStep(int kind, qint64 id, const QString &set, const QString &key)
{
    const frames::WriteAnswer a = frames::callServer([&](AppSrvDisp &d, QVariant &res) {
        QVariant master = stepRequest(kind, id, set, clientContext().currentStaffId(), key);
        QVariant ins = requestArray({}), upd = requestArray({}), del = requestArray({});
        return d.AA_EditBill(master, ins, upd, del, res);
    });
    // Runs whatever the answer was, including a failed or unanswered call.
    ClearBatch();
    return a;
}

// The reason is a number and goes in as it is; the remark is free text inside an SQL set clause
// and therefore passes through SqlLiteral.
QString cancelSetText(qint64 reasonId, const QString &remark)
{
    return QStringLiteral("cancelid=") + QString::number(reasonId) + QStringLiteral(",uncomment=") + SqlLiteral(remark);
}

// Works only on the row's flags and calls no server. The captions are set before the first return,
// so the buttons have their plain texts even without a row.
AuditActions auditActions(const AuditRow &row)
{
    AuditActions a;
    a.signInCaption = QStringLiteral("回单签收");
    a.shopCaption = QStringLiteral("商场结算");
    a.deliveryCaption = QStringLiteral("物流结算");
    if (!row.hasRow)
        return a;
    a.pass = true;
    // A cancelled order can only be passed; the visit, signing, settling and going back are not
    // offered.
    if (row.cancelId != 0)
        return a;
    a.visit = a.signIn = a.shop = a.delivery = true;
    if (row.signedIn)
        a.signInCaption = QStringLiteral("回单反签收");
    if (row.shopSettled)
        a.shopCaption = QStringLiteral("商场反结算");
    if (row.deliverySettled)
        a.deliveryCaption = QStringLiteral("物流反结算");
    // Going back requires that none of the three is done. An order signed in but not settled shows
    // 回单反签收 and has no way back until the signing is undone.
    a.back = !row.signedIn && !row.shopSettled && !row.deliverySettled;
    return a;
}

// A missing bill type reads as 0 and so gets report 700, like every type other than 1.
int noteReport(int billType) { return billType == 1 ? 701 : 700; }

// Runs in a fixed order: row and right, authorisation for a reprint, the count on the server, then
// the printer. Each return before PrintReport leaves the note unprinted.
void printNote(frames::PagedList &desk, const QString &right)
{
    RowSet &rows = desk.rows();
    if (rows.isEmpty() || !CheckRight(right, &desk))
        return;
    const qint64 id = desks::currentOrder(desk);
    // A first print needs no authorisation, and neither does a reprint by an operator without the
    // restriction.
    if (rows.fieldValue(u"printqty1").toInt() > 0 && HasRight(kReprintRestriction)) {
        if (!AskYesNo(&desk, kAskReprint))
            return;
        // The authorisation dialog needs a real ClientSession; with any other server object the
        // reprint ends with a message.
        auto *session = dynamic_cast<ClientSession *>(clientContext().server);
        if (!session) {
            ShowMessage(&desk, NotAvailableText(QStringLiteral("授权打印")));
            return;
        }
        DiscAccreditDialog d(*session, 3, &desk);
        RunDialog(&d);
        // Closing the dialog is not enough: it must report both an accredited person and a nonzero
        // grant.
        if (!d.accredited || d.accreditGranted == 0)
            return;
    }
    // The server counts the print first and judges the reprint; only a counted print
    // goes to the printer.
    const QString own = QStringLiteral("expressid=") + QString::number(id);
    // The increment is done in SQL on the stored value, not on the number shown in the list, so
    // two stations printing the same note are both counted.
    const frames::WriteAnswer a = frames::callServer([&](AppSrvDisp &disp, QVariant &result) {
        QVariant in = requestOf({QStringLiteral("ex_express"), QStringLiteral("printqty1=printqty1+1"),
                                 QStringLiteral("expressid<0"), QStringLiteral("expressid<0"), own, QStringLiteral("0")});
        return disp.AA_Update1(in, result);
    });
    if (!frames::reportWrite(&desk, a, frames::kSaveFailed)) {
        // A count that got no answer may have been taken: the desk shows the count held.
        if (a.unanswered)
            desk.refresh();
        return;
    }
    // The bill type is read from the current row before the refresh below, which then brings the
    // new count into the list.
    PrintReport(0, int(id), QString(), noteReport(rows.fieldValue(u"billtype").toInt()), &desk);
    desk.refresh();
}

// Does nothing when the dialog was opened without an order or when the order's company was found
// in the tree, which gives a node of 0 or more.
void dropOrderWithoutNode(frames::ServiceBatchDialog &dialog)
{
    RowSet &rows = dialog.rows();
    if (dialog.orderId() == 0 || dialog.chosenNode() >= 0 || !rows.isActive() || rows.isEmpty())
        return;
    rows.deleteRow(rows.currentRow());
    // Settles the deletion at once, so the row set does not keep it as a pending change.
    rows.acceptChanges();
}

// Writes the charge for an SQL set clause: always with a decimal point and never with an exponent,
// in the fewest digits that give the same number, so 12.50 becomes 12.5. A null charge becomes 0,
// and a negative zero loses its sign.
QString chargeText(const QVariant &charge)
{
    const QString s = QString::number(charge.toDouble(), 'f', QLocale::FloatingPointShortest);
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

bool chargesNotNegative(frames::ServiceBatchDialog &dialog, const QString &field)
{
    // Looks at the ticked rows only and stops at the first negative charge, so the message appears
    // once. With nothing ticked the answer is true.
    for (int row : dialog.markedRows())
        if (Decimal::fromVariant(dialog.rows().value(row, field), kCentPlaces).isNegative()) {
            ShowMessage(&dialog, kNegativeCharge);
            return false;
        }
    return true;
}

} // namespace vendrel::client::delivery
