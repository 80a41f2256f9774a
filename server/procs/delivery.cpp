// SPDX-License-Identifier: GPL-3.0-or-later
// Delivery orders as bills (family 4): the registration's create, the editor's save and
// every step of the dispatch, audit and query desks (ex_createbill, ex_editbill,
// ex_checkbill, ex_processbill), the quoted bill rows, the generated stock bills and the
// open items of the settlements.
//
// Business rules:
// - States: 0 in dispatch, 1 in audit, 2 finished, 20 cancelled. The server numbers an
//   order (series 15), sets its state, operator, flags, moved quantities and amounts;
//   a client writes only the columns a step names (see stepColumns).
// - The step kinds (the save's bill kind): 0 save in 0; 1 dispatch done 0 -> 1; 2 cancel
//   in 0 with a reason -> 1; 3 / 4 sign-in and its undo in 1; 5 / 6 shop settlement and
//   its undo in 1; 7 / 8 logistics settlement and its undo in 1; 9 pass 1 -> 2 (a
//   cancelled order -> 20); 10 delete in 0 or 20, with the order's return visits;
//   11 / 14 progress in 0 / 1; 12 back 1 -> 0 unless cancelled, signed or settled;
//   13 un-audit 2 -> 1; 15 deletes one
//   return visit (named by its visitid) of an order in audit, which stays visited while
//   another visit is left. Sign-in and the settlements need an order that is not
//   cancelled.
// - A step's SET text is written only by its own step, after the state check: the
//   change procedure keeps it until the step runs, so a save without the step writes
//   nothing of it.
// - A save that names the registration time (billdate) gives one.
// - A text longer than its column (or than the form's byte limit) is refused with the
//   field's message (a header text) or 输入内容太长，请重新输入！, as the clerk's input.
// - An id a save writes in the header names a row of its table; a company there is a
//   customer, shop or logistics company as its column says, a salesman the save puts
//   there one in use with the salesman flag (kHeaderReferences).
// - Rows change in state 0 only; each names goods and a store (in use, on the rows a
//   save writes) and a quantity above 0; an order keeps one row at least; a row quoting a sale-out or sale-return
//   row needs a customer. A quoted row (sales 1 / 3, purchasing 2 / 4, engineering 5)
//   moves stock (outinflag 1, asked of the rows a save writes): its bill leaves the
//   move of those goods to the delivery. It stays within the source row's quantity
//   over every live delivery row quoting it;
//   the source's expressqty counts them, less what the customer sent back at a 送货
//   order's sign-in (those units are the source's to deliver again; the sign-in's undo
//   is refused while another order quotes them). A row the save adds quotes a row of a bill the
//   operator's list of such bills shows him (59 sales, 41 purchasing, 193 engineering).
// - An order that a live installation order quotes does not go back to dispatch, nor is
//   it deleted, nor the row it quotes (older account sets hold such orders in dispatch).
// - Stock moves only through generated stock bills: dispatch done makes the open bill
//   of the rows with outinflag (送货 out, 拉货 in), back removes it while it is open;
//   the sign-in's returned quantities of a 送货 order come back by an in bill (at the
//   value they left at, stock_leftat.h), and once audited are off the quoted row's
//   outinqty (a row never counts more out than it has: another order's out bill takes
//   them out again only once they are in, the return bill is not un-audited after that,
//   and a machine an installation order counts does not come back); its undo removes
//   that bill while open; while that bill stands, the stock keeper's un-audit of the
//   order's out bill is refused (the returned units would come in twice), as it is
//   while the sale rows it delivered would keep fewer machines out than their
//   installation orders count
//   (install_sources.h), or fewer units out than the audited sale returns quoting them
//   brought back in or take back. A sign-in sends back no units of a sale row that
//   audited returns take back. The un-audit of a 拉货 order's in bill is refused while the
//   purchase receipt rows it hauled would keep fewer units in than the audited purchase
//   returns quoting them took out.
// - The sign-in names a signer, a member in use who signs receipts (sign); without a
//   sign time it is signed at the server's now. It changes the returned quantity and
//   remark of the order's own rows only, and sends back no machine the live
//   installation orders of its row count (installations count what was kept).
// - Money through the open-item ledger: the shop settlement is a receivable of the
//   shop (kind 5), the logistics settlement a payable to the logistics company (25),
//   the pass of an order with 物流代收 a receivable of the logistics company (44);
//   their undo, and the un-audit, withdraw them. Amounts are never negative nor empty.
// - With the setting updatecustomer the contact, phone and address a save writes
//   become the customer's record once the save is checked (customers_contacts.h).
// - Every step checks the operator's scope of the order list (61) and writes one line
//   to the delivery operation log (6).
#include "service_engine.h"

#include "common/serialtext.h"
#include "common/text.h"
#include "server/core/admission.h"
#include "server/core/billregistry.h"
#include "server/core/movedfigures.h"
#include "server/core/openitems.h"
#include "server/core/openlines.h"
#include "server/core/refusals.h"
#include "server/core/session.h"
#include "server/core/sourcerows.h"
#include "server/procs/customers_contacts.h"
#include "server/procs/install_sources.h"
#include "server/procs/office_smsrules.h"
#include "server/procs/purchase_returns.h"
#include "server/procs/sales_cost.h"
#include "server/procs/stock_bills.h"
#include "server/procs/stock_leftat.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>

using namespace vendrel;
using namespace vendrel::server;
namespace bills = vendrel::server::bills;
namespace orders = vendrel::server::orders;

namespace {

const QString kNoOrder = QStringLiteral("该配送单不存在，请刷新后重试！");
const QString kWrongState = QStringLiteral("配送单【%1】的状态已改变，请刷新后重试！");
const QString kCancelled = QStringLiteral("配送单【%1】已取消配送！");
const QString kWrongKind = QStringLiteral("不支持的配送操作！");
const QString kColumnRefused = QStringLiteral("配送单不能修改【%1】！");
using bills::kNoRows;
const QString kRowGone = QStringLiteral("明细记录不存在，请刷新后重试！");
const QString kNoBillDate = QStringLiteral("登记时间不能为空！");
const QString kNoCustomer = QStringLiteral("客户名称不能为空，请重新选择！");
const QString kGoodsGone = QStringLiteral("第%1行商品不存在或已停用！");
const QString kStoreGone = QStringLiteral("第%1行仓库不存在或已停用！");
const QString kQuantity = QStringLiteral("第%1行数量必须大于0！");
const QString kOutInFlag = QStringLiteral("第%1行需出入库不正确！");
const QString kQuotedMoves = QStringLiteral("第%1行引用了单据明细，必须出入库！");
const QString kOverQuoted = QStringLiteral("第%1行超出引用单据的可配送数量！");
const QString kUnknownSource = QStringLiteral("第%1行引用的单据类型不支持！");
const QString kQuoteOfOtherType = QStringLiteral("第%1行引用的单据与单据类别不符！");
const QString kSourceGone = QStringLiteral("第%1行引用的单据明细不存在！");
const QString kOtherGoods = QStringLiteral("第%1行商品与引用的单据明细不符！");
// Engineering rows are quoted by 送货 orders only.
constexpr int kEngineeringRow = 5;
// The state of an engineering order in construction, while its rows take quotes.
constexpr int kInConstruction = 2;
const QString kNegativeReplace = QStringLiteral("物流代收不能小于0！");
const QHash<QString, QString> kEmptiedAmounts = {
    {QStringLiteral("replaceamount"), QStringLiteral("物流代收不能为空！")},
    {QStringLiteral("shopamount"), QStringLiteral("商场结算金额不能为空！")},
    {QStringLiteral("deliveryamount"), QStringLiteral("物流结算金额不能为空！")}};
const QString kReplaceTooLarge = QStringLiteral("物流代收太大！");
const QString kShopTooLarge = QStringLiteral("商场结算金额太大！");
const QString kDeliveryTooLarge = QStringLiteral("物流结算金额太大！");
const QString kNegativeShop = QStringLiteral("商场结算金额不能小于0！");
const QString kNegativeDelivery = QStringLiteral("物流结算金额不能小于0！");
const QString kNoShop = QStringLiteral("购买商场不能为空！");
const QString kNoDelivery = QStringLiteral("物流公司不能为空！");
const QString kNoReason = QStringLiteral("请选择取消原因！");
const QString kReasonTooLong = QStringLiteral("取消说明太长！");
const QString kNoSigner = QStringLiteral("签收员不能为空，请重新选择！");
const QString kUnknownSigner = QStringLiteral("该签收员不存在，请重新选择！");
const QString kFactQty = QStringLiteral("第%1行退回数量必须在0和已出入库数量之间！");
const QString kInstalledSentBack = QStringLiteral("第%1行的机器已登记安装单，退回数量不能超过%2！");
const QString kSigned = QStringLiteral("配送单【%1】已签收！");
const QString kNotSigned = QStringLiteral("配送单【%1】未签收！");
const QString kShopSettled = QStringLiteral("配送单【%1】已商场结算！");
const QString kShopNotSettled = QStringLiteral("配送单【%1】未商场结算！");
const QString kDeliverySettled = QStringLiteral("配送单【%1】已物流结算！");
const QString kDeliveryNotSettled = QStringLiteral("配送单【%1】未物流结算！");
const QString kNoStore = QStringLiteral("第%1行仓库不能为空！");
const QString kBadBillType = QStringLiteral("单据类型错误！");
const QString kNoVisit = QStringLiteral("该回访单不存在，请刷新后重试！");
const QString kInstalled = QStringLiteral("配送单【%1】已被安装单引用，不能返回调度！");
const QString kQuotedDelete = QStringLiteral("该单据已被其它单据引用，不能删除！");
const QString kReturnStands = QStringLiteral("配送单【%1】签收退回的入库单【%2】已生成，请先取消签收！");
const QString kInstalledOut = QStringLiteral("配送单【%1】出库的机器已登记安装单，不能反审核！");
const QString kReturnedIn = QStringLiteral("配送单【%1】出库的产品【%2】已退货入库，不能反审核！");
const QString kSentBackReturned =
    QStringLiteral("配送单【%1】的产品【%2】已销售退货，退回数量不能超过送达后未退货的数量！");
const QString kSentBackQuoted = QStringLiteral("配送单【%1】签收退回的产品已被其它配送单引用，不能取消签收！");
const QString kReturnedOut = QStringLiteral("配送单【%1】入库的产品【%2】已退货出库，不能反审核！");
const QString kSentBackNotIn = QStringLiteral("产品【%1】签收退回的数量尚未入库，不能再次配送出库！");
const QString kSentBackOutAgain = QStringLiteral("配送单【%1】签收退回的产品【%2】已再次配送出库，不能反审核！");
const QString kInstalledBack = QStringLiteral("配送单【%1】签收退回的机器已登记安装单，不能入库！");

constexpr int kCodeSeries = 15;
constexpr int kDispatch = 0, kAudit = 1, kFinished = 2, kVoid = 20;

enum StepKind {
    Save = 0,
    DispatchDone = 1,
    Cancel = 2,
    SignIn = 3,
    SignInUndo = 4,
    ShopSettle = 5,
    ShopSettleUndo = 6,
    DeliverySettle = 7,
    DeliverySettleUndo = 8,
    Pass = 9,
    Remove = 10,
    ProgressInDispatch = 11,
    Back = 12,
    Unaudit = 13,
    ProgressInAudit = 14,
    VisitDelete = 15,
};

// Open-item kinds of the settlements.
constexpr int kShopCharge = 5, kDeliveryCharge = 25, kCollected = 44;

// The order kind as the shared order rules see it: the list that scopes it and the log.
const orders::OrderKind &deliveryKind()
{
    static const orders::OrderKind k{orders::Kind::Installation, QStringLiteral("ex_express"),
                                     QStringLiteral("expressid"), 61, 6, kCodeSeries, 0, -1, -1, QString(),
                                     QStringLiteral("配送单")};
    return k;
}

const bills::BillTables &deliveryTables()
{
    static const bills::BillTables t{
        QStringLiteral("ex_express"),
        QStringLiteral("expressid"),
        QStringLiteral("ex_expressdetail"),
        QStringLiteral("expressdetailid"),
        {QStringLiteral("billcode"), QStringLiteral("billstate")},
        {QStringLiteral("outqty"), QStringLiteral("inqty"), QStringLiteral("factqty")},
    };
    return t;
}

// The header columns the editor writes (and the registration with them).
const QStringList &editorColumns()
{
    static const QStringList c = {"billdate",  "customerid", "linkman",    "phone",         "adr",
                                  "deliverytime", "ordertime", "shopid",   "shopno",        "buydate",
                                  "invoiceno", "deliveryid", "replaceamount", "carno",      "myno",
                                  "priorityid", "departmentid", "salesmanid", "remark",     "vehicleid"};
    return c;
}

// The header columns each step's SET text may name.
QStringList stepColumns(int kind)
{
    switch (kind) {
    case Save: return editorColumns();
    case Cancel: return {QStringLiteral("cancelid"), QStringLiteral("uncomment")};
    case SignIn: return {QStringLiteral("signmanid"), QStringLiteral("signtime"), QStringLiteral("checktime")};
    case ShopSettle: return {QStringLiteral("shopamount")};
    case DeliverySettle: return {QStringLiteral("deliveryamount")};
    case ProgressInDispatch:
    case ProgressInAudit: return {QStringLiteral("serviceplanid"), QStringLiteral("serviceplanremark")};
    default: return {};
    }
}

const QStringList kRowInsertColumns = {"goodsid", "storeid", "qty", "referbilltype", "referbillid", "remark",
                                       "outinflag"};
const QStringList kRowChangeColumns = {"storeid", "qty", "outinflag", "remark"};
const QStringList kSignInRowColumns = {"factqty", "remark"};

struct Order {
    qint64 id = 0;
    int state = 0, billType = 0;
    QString code;
    qint64 cancelId = 0, shopId = 0, deliveryId = 0, customerId = 0;
    bool signedIn = false, shopSettled = false, deliverySettled = false;
    Decimal shopAmount, deliveryAmount, replaceAmount;
    QDateTime billDate;
    qint64 maker = 0; // opid, who registered it: the maker of its open items
    bool cancelled() const { return cancelId > 0; }
};

std::optional<Order> readOrder(ProcCall &p, qint64 id)
{
    const RowPacket r =
        p.db.query(QStringLiteral("select billstate, billtype, billcode, coalesce(cancelid, 0), coalesce(shopid, 0), "
                                  "coalesce(deliveryid, 0), coalesce(customerid, 0), signflag, shopchargeflag, "
                                  "deliverychargeflag, shopamount, deliveryamount, replaceamount, billdate, "
                                  "coalesce(opid, 0) from ex_express where expressid = ?"),
                   {id});
    if (r.rows.isEmpty())
        return std::nullopt;
    const auto &v = r.rows.first();
    Order o;
    o.id = id;
    o.state = v.value(0).toInt();
    o.billType = v.value(1).toInt();
    o.code = v.value(2).toString();
    o.cancelId = v.value(3).toLongLong();
    o.shopId = v.value(4).toLongLong();
    o.deliveryId = v.value(5).toLongLong();
    o.customerId = v.value(6).toLongLong();
    o.signedIn = v.value(7).toInt() != 0;
    o.shopSettled = v.value(8).toInt() != 0;
    o.deliverySettled = v.value(9).toInt() != 0;
    o.shopAmount = Decimal::fromVariant(v.value(10));
    o.deliveryAmount = Decimal::fromVariant(v.value(11));
    o.replaceAmount = Decimal::fromVariant(v.value(12));
    o.billDate = v.value(13).toDateTime();
    o.maker = v.value(14).toLongLong();
    return o;
}

// The order inside the operator's scope; BillRefused otherwise.
Order scopedOrder(ProcCall &p, qint64 id)
{
    const std::optional<Order> o = readOrder(p, id);
    if (!o)
        throw bills::BillRefused(kNoOrder);
    if (!orders::inScope(p, deliveryKind(), id))
        throw bills::BillRefused(orders::kOutOfScope);
    return *o;
}

QString openKey(qint64 id) { return QStringLiteral("ex_express.open:") + QString::number(id); }
QString createdKey(qint64 id) { return QStringLiteral("ex_express.created:") + QString::number(id); }
QString pendingKey(qint64 id) { return QStringLiteral("ex_express.pending:") + QString::number(id); }
QString recountKey() { return QStringLiteral("ex_express.recount"); }
QString freshKey(qint64 id) { return QStringLiteral("ex_express.fresh:") + QString::number(id); }
QString changedKey(qint64 id) { return QStringLiteral("ex_express.changed:") + QString::number(id); }
QString contactsKey(qint64 id) { return QStringLiteral("ex_express.contacts:") + QString::number(id); }

// The header columns a save wrote, for their reference check and the customer record
// once the save is checked.
void noteContacts(qint64 id, const QStringList &names)
{
    auto &memo = bills::callMemo();
    QStringList all = memo.value(contactsKey(id)).toStringList();
    all += names;
    memo.insert(contactsKey(id), all);
}

// The order in scope and in dispatch; checked once per call (its rows ask again).
void requireInDispatch(ProcCall &p, qint64 id)
{
    auto &memo = bills::callMemo();
    if (memo.contains(openKey(id)))
        return;
    const Order o = scopedOrder(p, id);
    if (o.state != kDispatch)
        throw bills::BillRefused(kWrongState.arg(o.code));
    memo.insert(openKey(id), true);
}

// The header's texts with the forms' byte limits (GBK: a Chinese character counts two)
// and their messages.
struct HeaderText {
    const char *column;
    int bytes;
    const char *message;
};
const HeaderText kHeaderTexts[] = {{"linkman", 50, "联系人太长！"},     {"phone", 50, "联系电话太长！"},
                                   {"adr", 100, "地址太长！"},          {"shopno", 50, "商场单号太长！"},
                                   {"invoiceno", 50, "发票号码太长！"}, {"carno", 50, "车牌号码太长！"},
                                   {"myno", 50, "自编号太长！"},        {"remark", 100, "备注内容太长！"}};

// What a text its column cannot hold is refused with: a header text's own message, any
// other the common one.
QString tooLongText(const QString &table, const QString &column)
{
    if (table.compare(QLatin1String("ex_express"), Qt::CaseInsensitive) == 0)
        for (const HeaderText &t : kHeaderTexts)
            if (column.compare(QLatin1String(t.column), Qt::CaseInsensitive) == 0)
                return QString::fromUtf8(t.message);
    return kTextTooLong;
}

// A value the gate marked beyond its column, as the clerk's refusal.
[[noreturn]] void refuseBeyondColumn(const QString &table, const ValueBeyondColumn &e)
{
    throw bills::BillRefused(e.column().isEmpty() ? e.message() : tooLongText(table, e.column()));
}

// A SET text of a step, typed and limited to the step's columns: the assignments as SQL.
struct SetList {
    QString sql;
    QVariantList params;
    QStringList names;
    QStringList nulls; // the columns set to null
};

SetList readSet(ProcCall &p, const QString &table, const QString &text, const QStringList &allowed)
{
    SetList out;
    if (text.trimmed().isEmpty())
        return out;
    auto g = bills::gateOf(p.db);
    const gate::Assignments list = g->assignments(table, text);
    // A text or number its column cannot hold is the clerk's input, refused as such.
    if (!list && list.tooLongAt >= 0)
        throw bills::BillRefused(tooLongText(table, list.tooLongColumn));
    if (!list && list.tooLargeAt >= 0)
        throw bills::BillRefused(kNumberTooLarge);
    if (!list && list.notNumberAt >= 0)
        throw bills::BillRefused(kNotANumber);
    if (!list && list.notDateAt >= 0)
        throw bills::BillRefused(kNotADate);
    if (!list)
        throw FragmentRefused(QStringLiteral("SET list refused: ") + list.reason);
    QStringList parts;
    for (const gate::Assignment &a : list.items) {
        const QString column = a.column.toLower();
        if (a.kind != gate::Assignment::Kind::Value || !allowed.contains(column, Qt::CaseInsensitive))
            throw bills::BillRefused(kColumnRefused.arg(column));
        // An amount is a figure; an emptied one is refused by name (its column holds none).
        if (a.sql.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0) {
            if (const QString why = kEmptiedAmounts.value(column); !why.isEmpty())
                throw bills::BillRefused(why);
            out.nulls << column;
        }
        // 服务进度 names a progress of the list, never none.
        if (column == QLatin1String("serviceplanid"))
            if (const QString why = orders::progressRefusal(p, a.value); !why.isEmpty())
                throw bills::BillRefused(why);
        parts << p.dialect().quoteIdent(column) + QStringLiteral(" = ") + a.sql;
        out.params += a.params;
        out.names << column;
    }
    out.sql = parts.join(QStringLiteral(", "));
    return out;
}

// A row's figures and flag are never emptied: refused by the row's line (the rows of
// the order on file up to it, by id; a new row comes after them).
int lineOf(ProcCall &p, qint64 id, qint64 row)
{
    return int(p.db.scalar(QStringLiteral("select count(*) from ex_expressdetail where expressid = ? and "
                                          "expressdetailid <= ?"),
                           {id, row})
                   .toLongLong());
}

void refuseEmptiedRowValues(const QStringList &nulls, int line)
{
    static const QHash<QString, QString> messages = {{QStringLiteral("qty"), kQuantity},
                                                     {QStringLiteral("outinflag"), kOutInFlag},
                                                     {QStringLiteral("factqty"), kFactQty}};
    for (const QString &c : nulls)
        if (const QString why = messages.value(c.toLower()); !why.isEmpty())
            throw bills::BillRefused(why.arg(line));
}

// The statements a step's change procedure keeps for the step (sql, params).
void keepPending(qint64 id, const QString &sql, const QVariantList &params)
{
    auto &memo = bills::callMemo();
    QVariantList pending = memo.value(pendingKey(id)).toList();
    pending << QVariant(QVariantList{sql, QVariant(params)});
    memo.insert(pendingKey(id), pending);
}

void runPending(ProcCall &p, qint64 id)
{
    auto &memo = bills::callMemo();
    const QVariantList pending = memo.take(pendingKey(id)).toList();
    for (const QVariant &v : pending) {
        const QVariantList s = v.toList();
        p.db.exec(s.value(0).toString(), s.value(1).toList());
    }
}

// A quoted row whose live delivery rows must be counted again at the end of the call.
void markRecount(int type, qint64 row)
{
    if (type <= 0 || row <= 0)
        return;
    auto &memo = bills::callMemo();
    QVariantList list = memo.value(recountKey()).toList();
    list << QVariant(QVariantList{type, row});
    memo.insert(recountKey(), list);
}

// What counts of a quoted row: the rows of delivery orders that are not cancelled, less
// what the customer sent back at a 送货 order's sign-in (退回数量): those units come
// back into the store by the sign-in's return bill and are the row's to deliver again.
const QString kLiveRows = QStringLiteral(
    "select coalesce(sum(d.qty - case when h.billtype = 0 then coalesce(d.factqty, 0) else 0 end), 0) from "
    "ex_expressdetail d join ex_express h on h.expressid = d.expressid where d.referbilltype = ? and "
    "d.referbillid = ? and h.billstate <> 20 and coalesce(h.cancelid, 0) = 0");

// Brings the counter of a quoted row up to date; the refusal (line: the row's number in
// the order, 0 when counted for rows that left the count) when the live rows exceed what
// the row allows. A row that left the count may quote a row that is gone (its bill was
// deleted once this order no longer held it): there is nothing left to count.
QString recount(ProcCall &p, int type, qint64 row, int line)
{
    const std::optional<sourcerows::Source> s = sourcerows::find(QStringLiteral("ex_expressdetail"), type);
    if (!s || !p.db.tableExists(s->table))
        return kUnknownSource.arg(line);
    const RowPacket r =
        p.db.query(QStringLiteral("select %1 from %2 s where s.%3 = ?").arg(s->quantity, s->table, s->key), {row}, 1);
    if (r.rows.isEmpty())
        return line == 0 ? QString() : kSourceGone.arg(line);
    const Decimal allowed = Decimal::fromVariant(r.rows.first().value(0));
    const Decimal live = Decimal::fromVariant(p.db.scalar(kLiveRows, {type, row}));
    if (live > allowed)
        return kOverQuoted.arg(line);
    if (!s->counter.isEmpty())
        p.db.exec(QStringLiteral("update %1 set %2 = ? where %3 = ?").arg(s->table, s->counter, s->key),
                  {live.toVariant(), row});
    return {};
}

// A row quoting a bill row moves that row's goods and no other (the source is known:
// recount found it).
QString sameGoods(ProcCall &p, int type, qint64 row, qint64 goods, int line)
{
    const std::optional<sourcerows::Source> s = sourcerows::find(QStringLiteral("ex_expressdetail"), type);
    const qint64 quoted =
        p.db.scalar(QStringLiteral("select goodsid from %1 where %2 = ?").arg(s->table, s->key), {row}).toLongLong();
    return quoted == goods ? QString() : kOtherGoods.arg(line);
}

// Counts again every quoted row of the order (its rows left or came back to the count).
void recountOrder(ProcCall &p, qint64 id)
{
    const RowPacket r = p.db.query(QStringLiteral("select distinct referbilltype, referbillid from ex_expressdetail "
                                                  "where expressid = ? and referbilltype > 0"),
                                   {id});
    for (const auto &row : r.rows)
        if (const QString why = recount(p, row.value(0).toInt(), row.value(1).toLongLong(), 0); !why.isEmpty())
            throw bills::BillRefused(why);
}

void logStep(ProcCall &p, qint64 id, const QString &text) { orders::logStep(p, deliveryKind(), id, text); }

void requireKindInRange(int kind)
{
    if (kind < Save || kind > VisitDelete)
        throw bills::BillRefused(kWrongKind);
}

// ------------------------------------------------------------------ save and its check

// The rows an order may quote by its type: 送货 sale-outs (1), purchase returns (4) and
// engineering rows (5); 拉货 purchase receipts (2) and sale returns (3).
QList<int> quotableBy(int billType)
{
    return billType == 1 ? QList<int>{2, 3} : QList<int>{1, 4, 5};
}

// The list whose pickers offer the rows of a quoted kind: the bill under alias a, its
// key, the source rows and their key.
struct QuotedList {
    int query;
    const char *key, *detail, *detailKey;
};
std::optional<QuotedList> quotedList(int type)
{
    switch (type) {
    case 1:
    case 3:
        return QuotedList{59, "saleid", "ss_saledetail", "saledetailid"};
    case 2:
    case 4:
        return QuotedList{41, "purchaseid", "pp_purchasedetail", "purchasedetailid"};
    case kEngineeringRow:
        return QuotedList{193, "engineeringid", "ep_engineeringdetail", "engineeringdetailid"};
    default:
        return std::nullopt;
    }
}

// A row inserted by this call names a row of a bill the operator's list shows him (the
// pickers offer no other); to him any other is not there. A row saved before keeps its
// quote (it cannot change it).
bool quoteShown(ProcCall &p, int type, qint64 quoted)
{
    const std::optional<QuotedList> l = quotedList(type);
    return l && bills::quotedBillShown(p, l->query, QString::fromLatin1(l->key), QString::fromLatin1(l->detail),
                                       QString::fromLatin1(l->detailKey), quoted);
}

// Each row checked in order; the quoted rows counted again. Goods and a store in use are
// asked of the rows the save wrote (added or changed): a row it left keeps goods or a
// store stopped since, or no change of the order's header, its contact or its times, could
// be saved any more.
void checkRows(ProcCall &p, qint64 id, const Order &o)
{
    const QVariantList fresh = bills::callMemo().take(freshKey(id)).toList();
    const QVariantList changed = bills::callMemo().take(changedKey(id)).toList();
    const RowPacket rows = p.db.query(
        QStringLiteral("select d.expressdetailid, d.qty, d.outinflag, d.referbilltype, d.referbillid, g.goodsid, "
                       "g.useflag, s.storeid, s.useflag from ex_expressdetail d "
                       "left join aa_goods g on g.goodsid = d.goodsid left join aa_store s on s.storeid = d.storeid "
                       "where d.expressid = ? order by d.expressdetailid"),
        {id});
    if (rows.rows.isEmpty())
        throw bills::BillRefused(kNoRows);
    int line = 0;
    for (const auto &r : rows.rows) {
        ++line;
        const QVariant rowId(r.value(0).toLongLong());
        const bool written = fresh.contains(rowId) || changed.contains(rowId);
        if (r.value(5).isNull() || (written && r.value(6).toInt() != 0))
            throw bills::BillRefused(kGoodsGone.arg(line));
        if (r.value(7).isNull() || (written && r.value(8).toInt() != 0))
            throw bills::BillRefused(kStoreGone.arg(line));
        if (!Decimal::fromVariant(r.value(1)).isPositive())
            throw bills::BillRefused(kQuantity.arg(line));
        const int flag = r.value(2).toInt();
        if (flag != 0 && flag != 1)
            throw bills::BillRefused(kOutInFlag.arg(line));
        const int type = r.value(3).toInt();
        if (type != 0 && !quotableBy(o.billType).contains(type))
            throw bills::BillRefused(kQuoteOfOtherType.arg(line));
        // The bill a row quotes leaves the move of that row's goods to the delivery: a
        // quoting row that moved no stock would use the quote up and leave the goods in
        // (or out of) the store for good. Asked of the rows the save wrote, as above.
        if (type != 0 && flag != 1 && written)
            throw bills::BillRefused(kQuotedMoves.arg(line));
        if ((type == 1 || type == 3) && o.customerId <= 0)
            throw bills::BillRefused(kNoCustomer);
        if (type == kEngineeringRow && o.billType != 0)
            throw bills::BillRefused(kUnknownSource.arg(line));
        if (type != 0) {
            const qint64 quoted = r.value(4).toLongLong();
            QString why = recount(p, type, quoted, line);
            if (why.isEmpty() && fresh.contains(QVariant(r.value(0).toLongLong())) && !quoteShown(p, type, quoted))
                why = kSourceGone.arg(line);
            if (why.isEmpty())
                why = sameGoods(p, type, quoted, r.value(5).toLongLong(), line);
            if (!why.isEmpty())
                throw bills::BillRefused(why);
        }
    }
    // Rows deleted or moved off a quoted row in this save.
    const QVariantList marked = bills::callMemo().take(recountKey()).toList();
    for (const QVariant &m : marked) {
        const QVariantList v = m.toList();
        if (const QString why = recount(p, v.value(0).toInt(), v.value(1).toLongLong(), 0); !why.isEmpty())
            throw bills::BillRefused(why);
    }
}

void checkHeader(ProcCall &p, qint64 id)
{
    const RowPacket h = p.db.query(QStringLiteral("select linkman, phone, adr, shopno, invoiceno, carno, myno, remark, "
                                                  "replaceamount, billtype from ex_express where expressid = ?"),
                                   {id});
    const auto &r = h.rows.first(); // the texts in the order of kHeaderTexts
    for (int i = 0; i < int(std::size(kHeaderTexts)); ++i)
        if (textWidth(r.value(i).toString()) > kHeaderTexts[i].bytes)
            throw bills::BillRefused(QString::fromUtf8(kHeaderTexts[i].message));
    const std::optional<Decimal> replace = Decimal::fromStored(r.value(8));
    if (!replace)
        throw bills::BillRefused(kReplaceTooLarge);
    if (replace->isNegative())
        throw bills::BillRefused(kNegativeReplace);
    const int type = r.value(9).toInt();
    if (type != 0 && type != 1)
        throw bills::BillRefused(kBadBillType);
}

// What a header id the save writes must name: a row of its table, a company in the role
// its box lists. Ids the save leaves as they were are not asked again (a company may have
// lost the role since). A reference with a role asks it only of a record the save put
// there in place of another (the editor sends the salesman it loaded again): a salesman
// who lost the flag or left since keeps his orders editable.
struct HeaderReference {
    const char *column, *table, *key, *where, *message;
    const char *role = nullptr;
};
const HeaderReference kHeaderReferences[] = {
    {"customerid", "aa_company", "companyid", " and (customer = 1 or companyid = 1)", "该客户名称不存在，请重新选择！"},
    {"shopid", "aa_company", "companyid", " and shop = 1", "该购买商场不存在，请重新选择！"},
    {"deliveryid", "aa_company", "companyid", " and express = 1", "该物流公司不存在，请重新选择！"},
    {"priorityid", "aa_priority", "priorityid", "", "该优先级不存在，请重新选择！"},
    {"departmentid", "aa_department", "departmentid", "", "该业务部门不存在，请重新选择！"},
    {"salesmanid", "aa_staff", "staffid", "", "该业务员不存在，请重新选择！", " and salesman = 1 and useflag = 0"},
    {"vehicleid", "oa_vehicle", "vehicleid", "", "该车辆不存在，请重新选择！"},
};

void checkReferences(ProcCall &p, qint64 id, const QStringList &written)
{
    for (const HeaderReference &r : kHeaderReferences) {
        const QString column = QString::fromLatin1(r.column);
        if (!written.contains(column, Qt::CaseInsensitive))
            continue;
        const qint64 named =
            p.db.scalar(QStringLiteral("select coalesce(%1, 0) from ex_express where expressid = ?").arg(column), {id})
                .toLongLong();
        if (named == 0)
            continue;
        QString where = QLatin1String(r.where);
        if (r.role && bills::heldBefore(deliveryTables(), id, r.column).toLongLong() != named)
            where += QLatin1String(r.role);
        if (!p.db.scalar(QStringLiteral("select count(*) from %1 where %2 = ?%3")
                             .arg(QLatin1String(r.table), QLatin1String(r.key), where),
                         {named})
                 .toLongLong())
            throw bills::BillRefused(QString::fromUtf8(r.message));
    }
}

// A save that writes the plate number gives the order the vehicle of that plate, or none
// when no vehicle has it, whatever vehicle id came with it, and so does a save that writes
// the vehicle id alone of an order with a plate (an order without one keeps the id): the
// trips list a vehicle's orders by the id, and an id of another vehicle put the trip under
// the wrong one. Of several vehicles with the plate (one stopped and registered again)
// the one in use is taken, of those the first. A plate is a vehicle's in the form plates
// compare in (vendrel::comparablePlate: " 粤b1" and "粤Ｂ１" are 粤B1), as the vehicle
// records hold no two alike; the plates are read under the write transaction's lock, as
// the database cannot fold widths.
void vehicleFollowsPlate(ProcCall &p, qint64 id, const QStringList &written)
{
    const bool plate = written.contains(QStringLiteral("carno"), Qt::CaseInsensitive);
    if (!plate && !written.contains(QStringLiteral("vehicleid"), Qt::CaseInsensitive))
        return;
    const QString same = comparablePlate(
        p.db.scalar(QStringLiteral("select carno from ex_express where expressid = ?"), {id}).toString());
    if (!plate && same.isEmpty())
        return;
    QVariant vehicle{QMetaType::fromType<qint64>()}; // none
    if (!same.isEmpty()) {
        qint64 inUse = 0, stopped = 0;
        const RowPacket vehicles = p.db.query(QStringLiteral("select vehicleid, carno, useflag from oa_vehicle where "
                                                             "carno is not null order by vehicleid"));
        for (const auto &v : vehicles.rows) {
            if (comparablePlate(v.value(1).toString()) != same)
                continue;
            qint64 &first = v.value(2).toLongLong() == 0 ? inUse : stopped;
            if (first == 0)
                first = v.value(0).toLongLong();
        }
        if (inUse != 0 || stopped != 0)
            vehicle = inUse != 0 ? inUse : stopped;
    }
    p.db.exec(QStringLiteral("update ex_express set vehicleid = ? where expressid = ?"), {vehicle, id});
}

// The stock bill a step generates or removes: 送货 out, 拉货 in.
stockbills::Source movingSource(const Order &o)
{
    return o.billType == 1 ? stockbills::Source::DeliveryPull : stockbills::Source::DeliveryOut;
}

// The rows that move stock with their unit cost coming in: a row hauling the goods of a
// purchase receipt's row brings them in at the price they were bought at, one hauling a
// sale return's row at the cost its sale gave them, as those bills' own generated rows
// do; any other row at the goods' cost. Goods that come back where they left by a bill
// of the stock ledger come back at the value they left at (stock_leftat.h): those of a
// 送货 order's row at its sign-in, those of a sale return's row quoting a sale-out row
// whose goods have left.
QList<stockbills::GeneratedRow> rowsToMove(ProcCall &p, qint64 id, bool returned)
{
    const RowPacket r = p.db.query(
        QStringLiteral("select d.expressdetailid, d.goodsid, d.storeid, %1, coalesce(pu.newprice, sa.costprice, "
                       "g.costprice, 0), sa.referbilltype, sa.referbillid from ex_expressdetail d left join aa_goods g "
                       "on g.goodsid = d.goodsid left join pp_purchasedetail pu on d.referbilltype = 2 and "
                       "pu.purchasedetailid = d.referbillid left join ss_saledetail sa on d.referbilltype = 3 and "
                       "sa.saledetailid = d.referbillid where d.expressid = ? and d.outinflag = 1 and %1 > 0 order by "
                       "d.expressdetailid")
            .arg(returned ? QStringLiteral("d.factqty") : QStringLiteral("d.qty")),
        {id});
    // The rows whose goods left before, by the row they left by.
    constexpr int kSaleRowQuote = 2;
    QList<qint64> leftBy;
    for (const auto &row : r.rows)
        if (returned)
            leftBy << row.value(0).toLongLong();
        else if (row.value(5).toInt() == kSaleRowQuote)
            leftBy << row.value(6).toLongLong();
    const QHash<qint64, Decimal> left = returned ? leftat::deliveryRows(p, leftBy) : leftat::saleRows(p, leftBy);
    QList<stockbills::GeneratedRow> rows;
    int line = 0;
    for (const auto &row : r.rows) {
        ++line;
        if (row.value(2).toLongLong() <= 0)
            throw bills::BillRefused(kNoStore.arg(line));
        const qint64 by = returned ? row.value(0).toLongLong()
                                   : (row.value(5).toInt() == kSaleRowQuote ? row.value(6).toLongLong() : 0);
        rows.append({row.value(0).toLongLong(), row.value(1).toLongLong(), row.value(2).toLongLong(),
                     Decimal::fromVariant(row.value(3)), left.value(by, Decimal::fromVariant(row.value(4)))});
    }
    return rows;
}

void removeGenerated(ProcCall &p, stockbills::Source s, qint64 id)
{
    if (const QString why = stockbills::removeOpen(p, s, id); !why.isEmpty())
        throw bills::BillRefused(why);
}

// ------------------------------------------------------------------ the steps

void requireState(const Order &o, std::initializer_list<int> states)
{
    for (int s : states)
        if (o.state == s)
            return;
    throw bills::BillRefused(kWrongState.arg(o.code));
}

void requireLive(const Order &o)
{
    if (o.cancelled())
        throw bills::BillRefused(kCancelled.arg(o.code));
}

openitems::Ledger ledger(ProcCall &p) { return openitems::ledgerOf(p); }

void post(ProcCall &p, openitems::Side side, int type, const Order &o, qint64 partner, Decimal amount)
{
    openitems::Item i;
    i.side = side;
    i.chargeType = type;
    i.sourceId = o.id;
    i.partnerId = partner;
    i.code = o.code;
    i.date = o.billDate;
    i.total = amount;
    // The order's item is its registering clerk's, whoever settles or passes it.
    i.maker = o.maker;
    if (const QString why = ledger(p).post(i); !why.isEmpty())
        throw bills::BillRefused(why);
}

void withdraw(ProcCall &p, openitems::Side side, int type, qint64 id)
{
    if (const QString why = ledger(p).withdraw(side, type, id); !why.isEmpty())
        throw bills::BillRefused(why);
}

void dispatchDone(ProcCall &p, Order &o)
{
    // The registration finishes dispatch with its save under its own right.
    const tables::Operator who = orders::actor(p);
    if (!who.holds(QStringLiteral("0600104")) && !bills::callMemo().contains(createdKey(o.id)))
        throw bills::BillRefused(kNoRight);
    requireState(o, {kDispatch});
    requireLive(o);
    bills::requireRows(p, deliveryTables(), o.id);
    p.db.exec(QStringLiteral("update ex_express set billstate = ?, endempid = ?, enddate = ? where expressid = ?"),
              {kAudit, p.actingOp(), p.now(), o.id});
    const QList<stockbills::GeneratedRow> rows = rowsToMove(p, o.id, false);
    if (!rows.isEmpty())
        stockbills::generate(p, movingSource(o), o.id, rows);
    logStep(p, o.id, QStringLiteral("调度完成"));
}

void cancel(ProcCall &p, const Order &o)
{
    requireState(o, {kDispatch});
    requireLive(o);
    runPending(p, o.id);
    const RowPacket r = p.db.query(QStringLiteral("select coalesce(cancelid, 0), uncomment from ex_express where "
                                                  "expressid = ?"),
                                   {o.id});
    const qint64 reason = r.rows.first().value(0).toLongLong();
    if (reason <= 0 ||
        !p.db.scalar(QStringLiteral("select count(*) from aa_cancel where cancelid = ?"), {reason}).toLongLong())
        throw bills::BillRefused(kNoReason);
    if (textWidth(r.rows.first().value(1).toString()) > 200)
        throw bills::BillRefused(kReasonTooLong);
    p.db.exec(QStringLiteral("update ex_express set billstate = ? where expressid = ?"), {kAudit, o.id});
    recountOrder(p, o.id);
    logStep(p, o.id, QStringLiteral("取消配送"));
}

// The first goods of the sale-out rows a 送货 order quotes that audited sale returns
// take back beyond what the row's 送货 orders keep at the customer's (what their out
// bills moved less what their sign-ins sent back); empty when there is none. Those units
// never reached the customer, or came back already: a return taking them would bring
// into the store goods that are there. leavingOut: what this order's rows keep out is
// counted as gone (its out bill is being taken back).
QString goodsReturnedBeyondDelivered(ProcCall &p, qint64 expressId, bool leavingOut)
{
    const RowPacket r = p.db.query(
        QStringLiteral("select g.name from ss_saledetail s left join aa_goods g on g.goodsid = s.goodsid where "
                       "s.saledetailid in (select referbillid from ex_expressdetail where expressid = ? and "
                       "referbilltype = 1) and round((select coalesce(sum(d.outqty - coalesce(d.factqty, 0)), 0) "
                       "from ex_expressdetail d join ex_express h on h.expressid = d.expressid where "
                       "d.referbilltype = 1 and d.referbillid = s.saledetailid and h.billtype = 0%1), 4) < "
                       "round((select coalesce(sum(b.qty), 0) from ss_saledetail b join ss_sale bh on bh.saleid = "
                       "b.saleid where b.referbilltype = 2 and b.referbillid = s.saledetailid and bh.billtype = 1 "
                       "and bh.billstate = 1), 4) order by s.saledetailid")
            .arg(leavingOut ? QStringLiteral(" and d.expressid <> ?") : QString()),
        leavingOut ? QVariantList{expressId, expressId} : QVariantList{expressId}, 1);
    return r.rows.isEmpty() ? QString() : r.rows.first().value(0).toString();
}

void signIn(ProcCall &p, const Order &o)
{
    requireState(o, {kAudit});
    requireLive(o);
    if (o.signedIn)
        throw bills::BillRefused(kSigned.arg(o.code));
    runPending(p, o.id);
    const RowPacket h = p.db.query(
        QStringLiteral("select coalesce(signmanid, 0), signtime, checktime from ex_express where expressid = ?"),
        {o.id});
    const qint64 signer = h.rows.first().value(0).toLongLong();
    if (signer <= 0)
        throw bills::BillRefused(kNoSigner);
    // The signer is one the 签收员 picker offers: a member in use who signs receipts.
    if (!p.db.scalar(QStringLiteral("select count(*) from aa_staff where staffid = ? and useflag = 0 and sign = 1"),
                     {signer})
             .toLongLong())
        throw bills::BillRefused(kUnknownSigner);
    // A sign-in that names no sign time is signed now; an empty time text, which the
    // SET list reads as 1900-01-01, names none (such an order fell out of every list
    // and report searched by its sign time), as an emptied arrival time is none.
    if (bills::noBillDate(h.rows.first().value(1)))
        p.db.exec(QStringLiteral("update ex_express set signtime = ? where expressid = ?"), {p.now(), o.id});
    if (const QVariant arrival = h.rows.first().value(2); !arrival.isNull() && bills::noBillDate(arrival))
        p.db.exec(QStringLiteral("update ex_express set checktime = null where expressid = ?"), {o.id});
    // What came back is at most what moved: the stock moved of a row with outinflag
    // (out of a 送货 order, in of a 拉货 order), the quantity of a row without.
    const RowPacket rows = p.db.query(QStringLiteral("select factqty, case when outinflag = 1 then (case when ? = 1 "
                                                     "then inqty else outqty end) else qty end from ex_expressdetail "
                                                     "where expressid = ? order by expressdetailid"),
                                      {o.billType, o.id});
    int line = 0;
    for (const auto &r : rows.rows) {
        ++line;
        const Decimal back = Decimal::fromVariant(r.value(0));
        if (back.isNegative() || back > Decimal::fromVariant(r.value(1)))
            throw bills::BillRefused(kFactQty.arg(line));
    }
    // A machine sent back is not at the customer's: a row keeps there the machines its
    // live installation orders count.
    if (o.billType == 0) {
        const RowPacket installed =
            p.db.query(QStringLiteral("select d.qty, coalesce(d.factqty, 0), %1 from ex_expressdetail d "
                                      "where d.expressid = ? order by d.expressdetailid")
                           .arg(install::rowOrdersSql(4, QStringLiteral("d.expressdetailid"))),
                       {o.id});
        line = 0;
        for (const auto &r : installed.rows) {
            ++line;
            const Decimal qty = Decimal::fromVariant(r.value(0)), back = Decimal::fromVariant(r.value(1));
            const Decimal orders = Decimal::fromInt(r.value(2).toLongLong());
            // A row sending nothing back is signed, whatever an older account set holds.
            if (back.isPositive() && qty - back < orders) {
                const Decimal most = qty > orders ? qty - orders : Decimal();
                throw bills::BillRefused(kInstalledSentBack.arg(line).arg(most.toString()));
            }
        }
    }
    // What a customer sends back of a sale row he has returned already would come into
    // the store a second time.
    if (o.billType == 0)
        if (const QString goods = goodsReturnedBeyondDelivered(p, o.id, false); !goods.isEmpty())
            throw bills::BillRefused(kSentBackReturned.arg(o.code, goods));
    p.db.exec(QStringLiteral("update ex_express set signflag = 1 where expressid = ?"), {o.id});
    // The units sent back are the quoted rows' to deliver again.
    recountOrder(p, o.id);
    if (o.billType == 0) {
        const QList<stockbills::GeneratedRow> back = rowsToMove(p, o.id, true);
        if (!back.isEmpty())
            stockbills::generate(p, stockbills::Source::DeliveryBack, o.id, back);
    }
    logStep(p, o.id, QStringLiteral("回单签收"));
}

void signInUndo(ProcCall &p, const Order &o)
{
    requireState(o, {kAudit});
    requireLive(o);
    if (!o.signedIn)
        throw bills::BillRefused(kNotSigned.arg(o.code));
    removeGenerated(p, stockbills::Source::DeliveryBack, o.id);
    p.db.exec(QStringLiteral("update ex_express set signflag = 0, signmanid = null, signtime = null, checktime = null "
                             "where expressid = ?"),
              {o.id});
    p.db.exec(QStringLiteral("update ex_expressdetail set factqty = 0 where expressid = ?"), {o.id});
    // The units sent back count on the order again: refused while another delivery
    // order quotes them now.
    const RowPacket quoted = p.db.query(QStringLiteral("select distinct referbilltype, referbillid from "
                                                       "ex_expressdetail where expressid = ? and referbilltype > 0"),
                                        {o.id});
    for (const auto &r : quoted.rows) {
        const int type = r.value(0).toInt();
        const qint64 row = r.value(1).toLongLong();
        // An engineering row out of construction takes no more quotes (it allows what is
        // quoted): the units it held before the sign-in come back within its quantity.
        if (type == kEngineeringRow &&
            p.db.scalar(QStringLiteral("select h.billstate from ep_engineeringdetail s join ep_engineering h on "
                                       "h.engineeringid = s.engineeringid where s.engineeringdetailid = ?"),
                        {row})
                    .toInt() != kInConstruction) {
            const Decimal live = Decimal::fromVariant(p.db.scalar(kLiveRows, {type, row}));
            if (live >
                Decimal::fromVariant(p.db.scalar(
                    QStringLiteral("select qty from ep_engineeringdetail where engineeringdetailid = ?"), {row})))
                throw bills::BillRefused(kSentBackQuoted.arg(o.code));
            p.db.exec(QStringLiteral("update ep_engineeringdetail set expressqty = ? where engineeringdetailid = ?"),
                      {live.toVariant(), row});
            continue;
        }
        if (!recount(p, type, row, 0).isEmpty())
            throw bills::BillRefused(kSentBackQuoted.arg(o.code));
    }
    logStep(p, o.id, QStringLiteral("取消签收"));
}

// The two settlements of an order in audit: the shop's receivable and the logistics
// company's payable, each with its flag, amount column and texts.
struct Settlement {
    openitems::Side side;
    int chargeType;
    const char *flag, *amount;
    bool Order::*settled;
    qint64 Order::*partner;
    QString settledText, notSettledText, noPartnerText, negativeText, tooLargeText, done, undone;
};

const Settlement &shopSettlement()
{
    static const Settlement s{openitems::Side::Receivable, kShopCharge, "shopchargeflag", "shopamount",
                              &Order::shopSettled, &Order::shopId, kShopSettled, kShopNotSettled, kNoShop,
                              kNegativeShop, kShopTooLarge, QStringLiteral("商场结算"),
                              QStringLiteral("取消商场结算")};
    return s;
}

const Settlement &deliverySettlement()
{
    static const Settlement s{openitems::Side::Payable, kDeliveryCharge, "deliverychargeflag", "deliveryamount",
                              &Order::deliverySettled, &Order::deliveryId, kDeliverySettled, kDeliveryNotSettled,
                              kNoDelivery, kNegativeDelivery, kDeliveryTooLarge, QStringLiteral("物流结算"),
                              QStringLiteral("取消物流结算")};
    return s;
}

void settle(ProcCall &p, const Order &o, const Settlement &s)
{
    requireState(o, {kAudit});
    requireLive(o);
    if (o.*s.settled)
        throw bills::BillRefused(s.settledText.arg(o.code));
    if (o.*s.partner <= 0)
        throw bills::BillRefused(s.noPartnerText);
    runPending(p, o.id);
    // An amount its column holds (a larger one would be booked wrapped or fail the ledger).
    const std::optional<Decimal> stored = Decimal::fromStored(p.db.scalar(
        QStringLiteral("select %1 from ex_express where expressid = ?").arg(QLatin1String(s.amount)), {o.id}));
    if (!stored)
        throw bills::BillRefused(s.tooLargeText);
    const Decimal amount = *stored;
    if (amount.isNegative())
        throw bills::BillRefused(s.negativeText);
    p.db.exec(QStringLiteral("update ex_express set %1 = 1 where expressid = ?").arg(QLatin1String(s.flag)), {o.id});
    post(p, s.side, s.chargeType, o, o.*s.partner, amount);
    logStep(p, o.id, s.done);
}

void unsettle(ProcCall &p, const Order &o, const Settlement &s)
{
    requireState(o, {kAudit});
    if (!(o.*s.settled))
        throw bills::BillRefused(s.notSettledText.arg(o.code));
    withdraw(p, s.side, s.chargeType, o.id);
    p.db.exec(QStringLiteral("update ex_express set %1 = 0 where expressid = ?").arg(QLatin1String(s.flag)), {o.id});
    logStep(p, o.id, s.undone);
}

void pass(ProcCall &p, const Order &o)
{
    requireState(o, {kAudit});
    const int next = o.cancelled() ? kVoid : kFinished;
    p.db.exec(QStringLiteral("update ex_express set billstate = ?, empid = ?, empdate = ? where expressid = ?"),
              {next, p.actingOp(), p.now(), o.id});
    if (next == kFinished && o.replaceAmount.isPositive()) {
        if (o.deliveryId <= 0)
            throw bills::BillRefused(kNoDelivery);
        post(p, openitems::Side::Receivable, kCollected, o, o.deliveryId, o.replaceAmount);
    }
    logStep(p, o.id, next == kVoid ? QStringLiteral("审核通过（取消）") : QStringLiteral("审核通过"));
    if (next == kFinished)
        smsrules::queue(p, smsrules::Moment::DeliveryAudited, smsrules::OrderTable::Delivery, o.id);
}

void back(ProcCall &p, const Order &o)
{
    requireState(o, {kAudit});
    requireLive(o);
    if (o.signedIn)
        throw bills::BillRefused(kSigned.arg(o.code));
    if (o.shopSettled)
        throw bills::BillRefused(kShopSettled.arg(o.code));
    if (o.deliverySettled)
        throw bills::BillRefused(kDeliverySettled.arg(o.code));
    // Back in dispatch its rows change and the order may be deleted: a live installation
    // order made from one of them would exceed the row or name a row that is gone.
    if (install::registeredFrom(p.db, 4, o.id))
        throw bills::BillRefused(kInstalled.arg(o.code));
    removeGenerated(p, movingSource(o), o.id);
    p.db.exec(QStringLiteral("update ex_express set billstate = ?, endempid = null, enddate = null where expressid = ?"),
              {kDispatch, o.id});
    logStep(p, o.id, QStringLiteral("退回调度"));
}

void unaudit(ProcCall &p, const Order &o)
{
    requireState(o, {kFinished});
    withdraw(p, openitems::Side::Receivable, kCollected, o.id);
    p.db.exec(QStringLiteral("update ex_express set billstate = ?, empid = null, empdate = null where expressid = ?"),
              {kAudit, o.id});
    logStep(p, o.id, QStringLiteral("反审核"));
}

void removeOrder(ProcCall &p, const Order &o)
{
    requireState(o, {kDispatch, kVoid});
    // An order in dispatch or cancelled has no live installation order made from its rows
    // (going back to dispatch is refused while one stands) but in older account sets,
    // whose installation orders would be left naming a row that is gone.
    if (install::registeredFrom(p.db, 4, o.id))
        throw bills::BillRefused(kQuotedDelete);
    const RowPacket quoted = p.db.query(QStringLiteral("select distinct referbilltype, referbillid from "
                                                       "ex_expressdetail where expressid = ? and referbilltype > 0"),
                                        {o.id});
    p.db.exec(QStringLiteral("delete from ex_expressdetail where expressid = ?"), {o.id});
    orders::removeVisits(p, 0, o.id); // an order visited in audit may come back to dispatch
    p.db.exec(QStringLiteral("delete from ex_express where expressid = ?"), {o.id});
    for (const auto &r : quoted.rows)
        if (const QString why = recount(p, r.value(0).toInt(), r.value(1).toLongLong(), 0); !why.isEmpty())
            throw bills::BillRefused(why);
    logStep(p, o.id, QStringLiteral("删除单据【%1】").arg(o.code));
}

// 删除回访单: a delivery visit (billtype 0) of an order in audit, with its result rows.
void deleteVisit(ProcCall &p, qint64 visitId)
{
    const qint64 id =
        p.db.scalar(QStringLiteral("select referbillid from aa_visit where visitid = ? and billtype = 0"), {visitId})
            .toLongLong();
    if (id <= 0 || !readOrder(p, id))
        throw bills::BillRefused(kNoVisit);
    const Order o = scopedOrder(p, id);
    requireState(o, {kAudit});
    p.db.exec(QStringLiteral("delete from aa_visitdetail where visitid = ?"), {visitId});
    p.db.exec(QStringLiteral("delete from aa_visit where visitid = ?"), {visitId});
    if (!p.db.scalar(QStringLiteral("select count(*) from aa_visit where billtype = 0 and referbillid = ?"), {id})
             .toLongLong())
        p.db.exec(QStringLiteral("update ex_express set visited = 0 where expressid = ?"), {id});
    logStep(p, id, QStringLiteral("删除回访单"));
}

void progress(ProcCall &p, const Order &o, int state)
{
    requireState(o, {state});
    runPending(p, o.id);
    logStep(p, o.id, QStringLiteral("服务进度"));
}

} // namespace

// ex_createbill: a new delivery order (kind @iFlag 0, or 1 when the registration also
// finishes dispatch) from the column and value lists, which name only the editor's
// columns, the order's type and its operator: the next code of series 15, state 0, the
// acting operator (over any the lists name). Answers @strBillid and @iTbid.
VENDREL_PROCEDURE(ex_createbill)
{
    return bills::guarded(p, [&] {
        const int kind = int(p.integer(QStringLiteral("@iFlag")));
        if (kind != Save && kind != DispatchDone)
            throw bills::BillRefused(kWrongKind);
        auto g = bills::gateOf(p.db);
        const gate::Fragment cols = gatecache::require(
            g->columnList(QStringLiteral("ex_express"), p.text(QStringLiteral("@strFldName"))), "header column list");
        // The registration names its operator too (opid): the acting one is written
        // whatever it names.
        for (const QString &c : cols.names)
            if (!editorColumns().contains(c, Qt::CaseInsensitive) &&
                c.compare(QLatin1String("billtype"), Qt::CaseInsensitive) &&
                c.compare(QLatin1String("opid"), Qt::CaseInsensitive))
                throw bills::BillRefused(kColumnRefused.arg(c));
        // An emptied amount is refused by name, as a save's (a list the gate refuses is
        // refused by the insert).
        const gate::Fragment values =
            g->valueList(QStringLiteral("ex_express"), cols.names, p.text(QStringLiteral("@strFldContent")));
        for (int i = 0; values.ok && i < cols.names.size() && i < values.valueParams.size(); ++i)
            if (values.valueParams[i] < 0)
                if (const QString why = kEmptiedAmounts.value(cols.names[i].toLower()); !why.isEmpty())
                    throw bills::BillRefused(why);
        const QString code = bills::drawBillCode(p, kCodeSeries);
        qint64 id = 0;
        try {
            id = bills::insertHeader(p, deliveryTables(), {QStringLiteral("billcode"), QStringLiteral("billstate")},
                                     {code, kDispatch});
        } catch (const ValueBeyondColumn &e) {
            refuseBeyondColumn(QStringLiteral("ex_express"), e);
        }
        bills::callMemo().insert(openKey(id), true);
        bills::callMemo().insert(createdKey(id), true);
        noteContacts(id, cols.names);
        p.out(QStringLiteral("@strBillid"), code);
        p.out(QStringLiteral("@iTbid"), id);
        return 0;
    });
}

// ex_editbill: order @iTbid, step kind @iFlag1. The save (kind 0) of an order in
// dispatch: @iFlag2 0 the header's SET list, 1 a new row, 2 a changed row, 3 a deleted
// row (rows named by "expressdetailid=<id>"). Any other kind: its SET text (and the
// sign-in's changed rows) kept for the step, which writes them after its checks.
VENDREL_PROCEDURE(ex_editbill)
{
    return bills::guarded(p, [&] {
        const int kind = int(p.integer(QStringLiteral("@iFlag1")));
        requireKindInRange(kind);
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        const int what = int(p.integer(QStringLiteral("@iFlag2")));
        const QString text = p.text(QStringLiteral("@strFldContent"));
        // The registration's rows of an order it also sends on (kind 1) are a save's rows.
        const bool creating = kind == DispatchDone && bills::callMemo().contains(createdKey(id));
        if (kind != Save && !creating) {
            if (what == 0) {
                const SetList set = readSet(p, QStringLiteral("ex_express"), text, stepColumns(kind));
                if (!set.sql.isEmpty())
                    keepPending(id, QStringLiteral("update ex_express set %1 where expressid = ?").arg(set.sql),
                                set.params + QVariantList{id});
                return 0;
            }
            if (kind != SignIn || what != 2)
                throw bills::BillRefused(kWrongKind);
            auto g = bills::gateOf(p.db);
            const qint64 row = bills::rowIdOf(*g, QStringLiteral("ex_expressdetail"), QStringLiteral("expressdetailid"),
                                              p.text(QStringLiteral("@strCondition")));
            // A row of another order (or none) is not this order's: the sign-in would be
            // taken with the clerk's returned quantity dropped.
            if (!p.db.scalar(QStringLiteral("select count(*) from ex_expressdetail where expressdetailid = ? and "
                                            "expressid = ?"),
                             {row, id})
                     .toLongLong())
                throw bills::BillRefused(kRowGone);
            const SetList set = readSet(p, QStringLiteral("ex_expressdetail"), text, kSignInRowColumns);
            if (!set.nulls.isEmpty())
                refuseEmptiedRowValues(set.nulls, lineOf(p, id, row));
            if (!set.sql.isEmpty())
                keepPending(id,
                            QStringLiteral("update ex_expressdetail set %1 where expressdetailid = ? and expressid = ?")
                                .arg(set.sql),
                            set.params + QVariantList{row, id});
            return 0;
        }
        requireInDispatch(p, id);
        auto g = bills::gateOf(p.db);
        switch (what) {
        case 0: {
            const SetList set = readSet(p, QStringLiteral("ex_express"), text, editorColumns());
            bills::keepHeaderBefore(p, deliveryTables(), id, set.names);
            if (!set.sql.isEmpty())
                p.db.exec(QStringLiteral("update ex_express set %1 where expressid = ?").arg(set.sql),
                          set.params + QVariantList{id});
            noteContacts(id, set.names);
            break;
        }
        case 1: {
            const gate::Fragment cols = gatecache::require(
                g->columnList(QStringLiteral("ex_expressdetail"), p.text(QStringLiteral("@strFldName"))), "row column list");
            for (int i = 0; i + 1 < cols.names.size(); ++i)
                if (!kRowInsertColumns.contains(cols.names[i], Qt::CaseInsensitive))
                    throw bills::BillRefused(kColumnRefused.arg(cols.names[i]));
            const gate::Fragment values =
                g->valueList(QStringLiteral("ex_expressdetail"), cols.names, p.text(QStringLiteral("@strFldContent")));
            QStringList nulls;
            for (int i = 0; values.ok && i < cols.names.size() && i < values.valueParams.size(); ++i)
                if (values.valueParams[i] < 0)
                    nulls << cols.names[i];
            if (!nulls.isEmpty())
                refuseEmptiedRowValues(
                    nulls,
                    int(p.db.scalar(QStringLiteral("select count(*) from ex_expressdetail where expressid = ?"), {id})
                            .toLongLong()) +
                        1);
            qint64 row = 0;
            try {
                row = bills::insertDetail(p, deliveryTables());
            } catch (const ValueBeyondColumn &e) {
                refuseBeyondColumn(QStringLiteral("ex_expressdetail"), e);
            }
            auto &memo = bills::callMemo();
            QVariantList fresh = memo.value(freshKey(id)).toList();
            fresh << row;
            memo.insert(freshKey(id), fresh);
            break;
        }
        case 2:
        case 3: {
            const qint64 row = bills::rowIdOf(*g, QStringLiteral("ex_expressdetail"), QStringLiteral("expressdetailid"),
                                              p.text(QStringLiteral("@strCondition")));
            const RowPacket r = p.db.query(QStringLiteral("select referbilltype, referbillid from ex_expressdetail "
                                                          "where expressdetailid = ? and expressid = ?"),
                                           {row, id});
            if (!r.rows.isEmpty())
                markRecount(r.rows.first().value(0).toInt(), r.rows.first().value(1).toLongLong());
            if (what == 3) {
                if (install::registeredFrom(p.db, 4, id, row))
                    throw bills::BillRefused(kQuotedDelete);
                bills::deleteDetail(p, deliveryTables());
                break;
            }
            const SetList set = readSet(p, QStringLiteral("ex_expressdetail"), text, kRowChangeColumns);
            if (!set.nulls.isEmpty())
                refuseEmptiedRowValues(set.nulls, lineOf(p, id, row));
            if (set.sql.isEmpty() || p.db.exec(QStringLiteral("update ex_expressdetail set %1 where expressdetailid = ? "
                                                              "and expressid = ?")
                                                   .arg(set.sql),
                                               set.params + QVariantList{row, id}) == 0)
                throw bills::BillRefused(kRowGone);
            {
                auto &memo = bills::callMemo();
                QVariantList changed = memo.value(changedKey(id)).toList();
                changed << row;
                memo.insert(changedKey(id), changed);
            }
            break;
        }
        default:
            throw bills::BillRefused(kWrongKind);
        }
        return 0;
    });
}

// ex_checkbill: the order @iTbid after a save of kind @iFlag 0 or 1: the header's texts
// and amounts, one row at least, each row and its quoted row, and the order still in the
// operator's scope.
VENDREL_PROCEDURE(ex_checkbill)
{
    return bills::guarded(p, [&] {
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        const std::optional<Order> o = readOrder(p, id);
        if (!o)
            throw bills::BillRefused(kNoOrder);
        if (o->state != kDispatch)
            return 0; // a step kind whose change waits for its step
        const QStringList written = bills::callMemo().take(contactsKey(id)).toStringList();
        // A save that names 登记时间 gives a time (the lists search and the settlements
        // book by it).
        if (written.contains(QStringLiteral("billdate"), Qt::CaseInsensitive) &&
            bills::noBillDate(p.db.scalar(QStringLiteral("select billdate from ex_express where expressid = ?"), {id})))
            throw bills::BillRefused(kNoBillDate);
        checkHeader(p, id);
        vehicleFollowsPlate(p, id, written);
        checkReferences(p, id, written);
        checkRows(p, id, *o);
        if (!orders::inScope(p, deliveryKind(), id))
            throw bills::BillRefused(orders::kOutOfScope);
        customercontacts::carry(p, QStringLiteral("ex_express"), QStringLiteral("expressid"), id, written);
        logStep(p, id, bills::callMemo().contains(createdKey(id)) ? QStringLiteral("配送登记")
                                                                   : QStringLiteral("修改单据"));
        return 0;
    });
}

// ex_processbill: step kind @iFlag on order @iTbid (see the file's head).
VENDREL_PROCEDURE(ex_processbill)
{
    return bills::guarded(p, [&] {
        const int kind = int(p.integer(QStringLiteral("@iFlag")));
        requireKindInRange(kind);
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        if (kind == VisitDelete) {
            deleteVisit(p, id); // the id names the visit
            return 0;
        }
        Order o = scopedOrder(p, id);
        bills::callMemo().remove(openKey(id));
        switch (kind) {
        case DispatchDone: dispatchDone(p, o); break;
        case Cancel: cancel(p, o); break;
        case SignIn: signIn(p, o); break;
        case SignInUndo: signInUndo(p, o); break;
        case ShopSettle: settle(p, o, shopSettlement()); break;
        case ShopSettleUndo: unsettle(p, o, shopSettlement()); break;
        case DeliverySettle: settle(p, o, deliverySettlement()); break;
        case DeliverySettleUndo: unsettle(p, o, deliverySettlement()); break;
        case Pass: pass(p, o); break;
        case Remove: removeOrder(p, o); break;
        case ProgressInDispatch: progress(p, o, kDispatch); break;
        case Back: back(p, o); break;
        case Unaudit: unaudit(p, o); break;
        case ProgressInAudit: progress(p, o, kAudit); break;
        default: throw bills::BillRefused(kWrongKind);
        }
        return 0;
    });
}

namespace {

const bool checkRegistered = [] {
    bills::registerKind(bills::Delivery, Save, bills::Step::Check, QStringLiteral("ex_checkbill"));
    bills::registerKind(bills::Delivery, DispatchDone, bills::Step::Check, QStringLiteral("ex_checkbill"));
    return true;
}();

// The moved counter of a quoted bill row: what the delivery rows quoting it moved.
struct MovedCounter {
    int referBillType;
    const char *table, *key;
};
const MovedCounter kMovedCounters[] = {
    {1, "ss_saledetail", "saledetailid"},         {3, "ss_saledetail", "saledetailid"},
    {2, "pp_purchasedetail", "purchasedetailid"}, {4, "pp_purchasedetail", "purchasedetailid"},
    {5, "ep_engineeringdetail", "engineeringdetailid"},
};

const MovedCounter *movedCounterOf(int type)
{
    for (const MovedCounter &m : kMovedCounters)
        if (m.referBillType == type)
            return &m;
    return nullptr;
}

// Moves the counter of the bill row a delivery row quotes by qty; answers the goods' name
// when the row has moved more than its quantity, empty otherwise.
QString moveQuoted(ProcCall &p, const MovedCounter &m, qint64 quoted, const Decimal &qty)
{
    p.db.exec(QStringLiteral("update %1 set outinqty = %2 where %3 = ?")
                  .arg(QLatin1String(m.table), movedFigure("coalesce(outinqty, 0)", Decimal::kQuantityPlaces),
                       QLatin1String(m.key)),
              {qty.toVariant(), quoted});
    const RowPacket r = p.db.query(QStringLiteral("select g.name from %1 s left join aa_goods g on g.goodsid = "
                                                  "s.goodsid where s.%2 = ? and round(s.outinqty - s.qty, 4) > 0")
                                       .arg(QLatin1String(m.table), QLatin1String(m.key)),
                                   {quoted}, 1);
    return r.rows.isEmpty() ? QString() : r.rows.first().value(0).toString();
}

// A delivery row's stock moved (by the audit or un-audit of its generated bill): the
// bill row it quotes counts the quantity as moved too (outinqty). A 送货 order takes out
// again what a sign-in sent back only once it is back in the store (its return bill
// audited): until then the row would have left more than it has.
void passOnMoved(ProcCall &p, qint64 rowId, const Decimal &qty)
{
    const RowPacket r = p.db.query(
        QStringLiteral("select referbilltype, referbillid from ex_expressdetail where expressdetailid = ?"), {rowId});
    if (r.rows.isEmpty())
        return;
    const int type = r.rows.first().value(0).toInt();
    if (const MovedCounter *m = movedCounterOf(type))
        if (const QString goods = moveQuoted(p, *m, r.rows.first().value(1).toLongLong(), qty);
            !goods.isEmpty() && qty.isPositive())
            throw bills::BillRefused(kSentBackNotIn.arg(goods));
    // The cost price of a sale-out row a 送货 order delivers, or of a return's row a 拉货
    // order hauls, follows what the ledger booked for its goods (sales_cost.h).
    if (type == 1 || type == 3)
        salecost::settle(p, {r.rows.first().value(1).toLongLong()});
    // A purchase return's units go to the provider only once its receipt brought them in.
    if (type == 4)
        purchase::requireReceiptCameIn(p, r.rows.first().value(1).toLongLong(), qty);
}

// What a sign-in sent back came into the store (qty above 0) or is taken out again by
// the un-audit of its return bill: the quoted bill row has moved that much less, and is to
// move it again. Machines a live installation order counts do not come back; the un-audit
// is refused once another 送货 order has taken the units out again.
void passOnBack(ProcCall &p, qint64 rowId, const Decimal &qty)
{
    const RowPacket r = p.db.query(QStringLiteral("select d.referbilltype, d.referbillid, h.billcode from "
                                                  "ex_expressdetail d join ex_express h on h.expressid = d.expressid "
                                                  "where d.expressdetailid = ?"),
                                   {rowId});
    if (r.rows.isEmpty())
        return;
    const int type = r.rows.first().value(0).toInt();
    const qint64 quoted = r.rows.first().value(1).toLongLong();
    const MovedCounter *m = movedCounterOf(type);
    if (!m)
        return;
    constexpr int kSaleRow = 1;
    if (type == kSaleRow && qty.isPositive()) {
        RowPacket back;
        back.rows.append({QVariant(quoted), qty.toVariant()});
        if (install::takesBackInstalled(p.db, back))
            throw bills::BillRefused(kInstalledBack.arg(r.rows.first().value(2).toString()));
    }
    if (const QString goods = moveQuoted(p, *m, quoted, -qty); !goods.isEmpty() && qty.isNegative())
        throw bills::BillRefused(kSentBackOutAgain.arg(r.rows.first().value(2).toString(), goods));
}

// What a 送货 order's sign-in sent back rests on the goods having left: while its return
// bill stands (open, to be audited, or audited), the goods that left stay out, or the
// returned units would come into the store a second time.
QString returnStands(ProcCall &p, qint64 expressId)
{
    const RowPacket r = p.db.query(QStringLiteral("select i.billcode, e.billcode from st_inout i join ex_express e on "
                                                  "e.expressid = i.referbillid where i.referbilltype = ? and "
                                                  "i.referbillid = ?"),
                                   {int(stockbills::Source::DeliveryBack), expressId}, 1);
    if (r.rows.isEmpty())
        return {};
    return kReturnStands.arg(r.rows.first().value(1).toString(), r.rows.first().value(0).toString());
}

// The machines of sale rows a 送货 order's audited out bill delivered, taken back in,
// would leave a sale row fewer machines out than its installation orders count (those
// of the sale row and of the delivery rows that delivered it).
QString installedStandOut(ProcCall &p, qint64 expressId)
{
    const RowPacket r =
        p.db.query(QStringLiteral("select e.referbillid, d.qty from st_inoutdetail d join st_inout i on "
                                  "i.inoutid = d.inoutid join ex_expressdetail e on "
                                  "e.expressdetailid = d.referbillid where i.referbilltype = ? and "
                                  "i.referbillid = ? and i.billstate = 1 and e.referbilltype = 1"),
                   {int(stockbills::Source::DeliveryOut), expressId});
    if (!install::takesBackInstalled(p.db, r))
        return {};
    return kInstalledOut.arg(
        p.db.scalar(QStringLiteral("select billcode from ex_express where expressid = ?"), {expressId}).toString());
}

// The goods of sale rows a 送货 order's audited out bill delivered, taken back in, would
// leave a sale row fewer units out than the audited sale returns quoting it have brought
// back in: they would be in stock twice, once by the return and once by the un-audit.
QString returnedStandOut(ProcCall &p, qint64 expressId)
{
    constexpr int kSaleRow = 1, kReturnQuotesSale = 2;
    const QString goods = stockbills::goodsReturnedMeanwhile(p,
                                                             {.source = stockbills::Source::DeliveryOut,
                                                              .rows = QStringLiteral("ss_saledetail"),
                                                              .rowKey = QStringLiteral("saledetailid"),
                                                              .head = QStringLiteral("ss_sale"),
                                                              .headKey = QStringLiteral("saleid"),
                                                              .returnQuotes = kReturnQuotesSale,
                                                              .viaDelivery = kSaleRow},
                                                             expressId);
    if (goods.isEmpty())
        return {};
    return kReturnedIn.arg(
        p.db.scalar(QStringLiteral("select billcode from ex_express where expressid = ?"), {expressId}).toString(),
        goods);
}

// The goods of purchase receipt rows a 拉货 order's audited in bill hauled, taken out
// again, would leave a receipt row fewer units in than the audited purchase returns
// quoting it have taken out to the provider: they would leave twice, once by the return
// and once by the un-audit.
QString returnedStandIn(ProcCall &p, qint64 expressId)
{
    constexpr int kReceiptRow = 2, kReturnQuotesReceipt = 2;
    const QString goods = stockbills::goodsReturnedMeanwhile(p,
                                                             {.source = stockbills::Source::DeliveryPull,
                                                              .rows = QStringLiteral("pp_purchasedetail"),
                                                              .rowKey = QStringLiteral("purchasedetailid"),
                                                              .head = QStringLiteral("pp_purchase"),
                                                              .headKey = QStringLiteral("purchaseid"),
                                                              .returnQuotes = kReturnQuotesReceipt,
                                                              .viaDelivery = kReceiptRow},
                                                             expressId);
    if (goods.isEmpty())
        return {};
    return kReturnedOut.arg(
        p.db.scalar(QStringLiteral("select billcode from ex_express where expressid = ?"), {expressId}).toString(),
        goods);
}

// What the out bill of a 送货 order moved stays out while a return or an installation
// rests on it.
QString outStands(ProcCall &p, qint64 expressId)
{
    if (const QString why = returnStands(p, expressId); !why.isEmpty())
        return why;
    if (const QString why = installedStandOut(p, expressId); !why.isEmpty())
        return why;
    if (const QString why = returnedStandOut(p, expressId); !why.isEmpty())
        return why;
    // An audited return rests on the units it takes back having left, also while its
    // own stock bill (or the 拉货 order hauling it) has not brought them in yet.
    if (const QString goods = goodsReturnedBeyondDelivered(p, expressId, true); !goods.isEmpty())
        return kReturnedIn.arg(
            p.db.scalar(QStringLiteral("select billcode from ex_express where expressid = ?"), {expressId}).toString(),
            goods);
    return {};
}

// The delivery rows as the source of generated stock bills, each with its counter.
stockbills::SourceSpec rowsAsSource(stockbills::Source source, const char *counter, bool passOn)
{
    return {.source = source,
            .header = QStringLiteral("ex_express"),
            .key = QStringLiteral("expressid"),
            .code = QStringLiteral("billcode"),
            .detail = QStringLiteral("ex_expressdetail"),
            .detailKey = QStringLiteral("expressdetailid"),
            .counter = QString::fromLatin1(counter),
            .department = QStringLiteral("departmentid"),
            .salesman = QStringLiteral("salesmanid"),
            .moved = passOn ? passOnMoved : nullptr,
            .unauditRefusal = source == stockbills::Source::DeliveryOut    ? outStands
                              : source == stockbills::Source::DeliveryPull ? returnedStandIn
                                                                           : nullptr,
            .leftAt = source == stockbills::Source::DeliveryPull ? leftat::hauledReturns : nullptr};
}

const stockbills::SourceRegistrar deliveryOut(rowsAsSource(stockbills::Source::DeliveryOut, "outqty", true));
const stockbills::SourceRegistrar deliveryPull(rowsAsSource(stockbills::Source::DeliveryPull, "inqty", true));
// What a customer sends back of a 送货 order comes in against the rows' inqty, and off
// the quoted row's outinqty.
const stockbills::SourceRegistrar deliveryBack([] {
    stockbills::SourceSpec spec = rowsAsSource(stockbills::Source::DeliveryBack, "inqty", false);
    spec.moved = passOnBack;
    return spec;
}());

// The rows a delivery order may quote: the rows with delivery of audited sale-outs (1)
// and sale-returns (3), the rows to be hauled (pull) of audited purchase receipts (2)
// and returns (4), which their own audit leaves to the delivery, and the rows with
// delivery of engineering orders in construction (5, by 送货 orders).
const sourcerows::Registrar quotedRows({
    {.consumer = "ex_expressdetail",
     .referBillType = 1,
     .table = "ss_saledetail",
     .key = "saledetailid",
     .quantity = "(select case when h.billstate = 1 and h.billtype = 0 and s.deliver = 1 then s.qty else 0 end "
                 "from ss_sale h "
                 "where h.saleid = s.saleid)",
     .counter = "expressqty"},
    {.consumer = "ex_expressdetail",
     .referBillType = 3,
     .table = "ss_saledetail",
     .key = "saledetailid",
     .quantity = "(select case when h.billstate = 1 and h.billtype = 1 and s.deliver = 1 then s.qty else 0 end "
                 "from ss_sale h "
                 "where h.saleid = s.saleid)",
     .counter = "expressqty"},
    {.consumer = "ex_expressdetail",
     .referBillType = 2,
     .table = "pp_purchasedetail",
     .key = "purchasedetailid",
     .quantity = "(select case when h.billstate = 1 and h.billtype = 0 and s.pull = 1 then s.qty else 0 end "
                 "from pp_purchase h "
                 "where h.purchaseid = s.purchaseid)",
     .counter = "expressqty"},
    {.consumer = "ex_expressdetail",
     .referBillType = 4,
     .table = "pp_purchasedetail",
     .key = "purchasedetailid",
     .quantity = "(select case when h.billstate = 1 and h.billtype = 1 and s.pull = 1 then s.qty else 0 end "
                 "from pp_purchase h "
                 "where h.purchaseid = s.purchaseid)",
     .counter = "expressqty"},
    {.consumer = "ex_expressdetail",
     .referBillType = 5,
     .table = "ep_engineeringdetail",
     .key = "engineeringdetailid",
     // Open while the order is in construction; after that what is quoted stays, nothing more.
     .quantity = "(select case when h.billstate = 2 and coalesce(s.deliver, 0) = 1 then s.qty else s.expressqty end "
                 "from ep_engineering h where h.engineeringid = s.engineeringid)",
     .counter = "expressqty"},
});

// The goods of 送货 rows not yet moved are held for the order (open lines, kind 14). A
// row quoting a sale-out or purchase-return row leaves them to that row, which holds
// them until the delivery moves them (its outinqty): counted here too, they would be
// held twice.
const openlines::Registrar heldGoods({
    {.name = "ex_express",
     .kind = openlines::Kind::Reserved,
     .referBillType = 14,
     .from = "ex_expressdetail d join ex_express h on h.expressid = d.expressid",
     .where = "h.billtype = 0 and d.outinflag = 1 and d.qty > d.outqty and h.billstate in (0, 1) and "
              "coalesce(h.cancelid, 0) = 0 and coalesce(d.referbilltype, 0) not in (1, 4)",
     .goods = "d.goodsid",
     .store = "d.storeid",
     .qty = "d.qty - d.outqty",
     .billId = "h.expressid",
     .billCode = "h.billcode",
     .billDate = "h.billdate",
     .billType = "'配送出库'"},
});

} // namespace

namespace {

// ------------------------------------------------------------------ the print count

const QString kReprintNeedsApproval = QStringLiteral("打印次数限制，请管理员授权！");
const QString kReprintRestriction = QStringLiteral("2702402");

// A client changes an order through the generic writes only by raising its print count
// after a print (打印 of the registration and of the dispatch, audit and query desks).
gate::Fragment readPrintCount(ProcCall &, const gate::Gate &, const tables::Rule &r, const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^\\s*printqty1\\s*=\\s*printqty1\\s*\\+\\s*1\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    if (!form.match(text).hasMatch())
        throw tables::WriteRefused(r.table + QStringLiteral(": only the print count may change"));
    gate::Fragment out;
    out.ok = true;
    out.sql = QStringLiteral("printqty1 = printqty1 + 1");
    out.names = {QStringLiteral("printqty1")};
    return out;
}

// The reprint of an order printed before by an operator bound by 2702402
// (administrators included) uses up an approval of purpose 3, given by an
// administrator or by someone free of that restriction. Every order printed lies in
// the operator's scope.
QString beforePrint(const tables::RowWrite &w)
{
    if (w.op != tables::Op::Change)
        return {};
    const tables::Operator who = orders::actor(w.p);
    const bool bound = who.administrator || who.codes.contains(kReprintRestriction);
    // Every order is in scope before an approval is used up: a print refused for one of
    // them leaves it for the next print.
    for (const QVariant &key : w.keys)
        if (!orders::inScope(w.p, deliveryKind(), key.toLongLong()))
            return orders::kOutOfScope;
    bool approved = false;
    for (const QVariant &key : w.keys) {
        const int printed =
            int(w.p.db.scalar(QStringLiteral("select printqty1 from ex_express where expressid = ?"), {key}).toLongLong());
        if (printed <= 0 || !bound || approved)
            continue;
        std::optional<DiscountApproval> a;
        if (w.p.session)
            a = takeDiscountApproval(*w.p.session, approvalAuthoriser(*w.p.session, ApprovalPurpose::Reprint),
                                     ApprovalPurpose::Reprint);
        if (!a || (!a->administrator && a->rightCodes.split(QLatin1Char('-')).contains(kReprintRestriction)))
            return kReprintNeedsApproval;
        approved = true;
    }
    return {};
}

const tables::Registrar printCount({
    {.table = "ex_express",
     .setReader = readPrintCount,
     .checkBefore = beforePrint,
     .stateColumns = {"printqty1"},
     .stateChange = {"0600106", "0700112", "0800105", "0500105"}},
});

} // namespace
