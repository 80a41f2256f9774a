// SPDX-License-Identifier: GPL-3.0-or-later
// The sales order (bill family 1, kind 0): its create, change, check, audit, un-audit
// and delete procedures, the two counted changes its lists send, its open rows for
// the stock views and its print data.
//
// Business rules, each checked where it is written below:
// - Rights (the family's bill rule, checked by the bill methods): add 0400103, change
//   0400104, audit 0400107 (entry form) or 0400207 (list), un-audit 0400208, delete
//   0400205. The entry form's 审核 creates (or the editor's changes) and audits with
//   0400107 alone, as its button tests only that right.
// - An order changes and is deleted only while it is open (billstate 0); the server
//   writes its code (series 9), state, auditor, print count and discount authoriser,
//   and the rows' referqty, notqty and escqty and amounts. A closed row changed on an
//   open order stays closed: its escqty follows its notqty. The order's counts of open
//   and due rows (openlines, duelines: server/core/openorders.h) follow its audit and
//   un-audit, 终止 and the sale bills quoting its rows.
// - Header: a customer that exists; a bill date; the settlement method, freight mode,
//   shop, department and salesman on file or none; a customer the save puts there is a
//   customer (or the walk-in customer 1), a shop a shop; contract number, contact and phone
//   at most 50 and address and remark at most 100 bytes (GBK); at least one row.
// - Rows: goods that exist and are in use, qty above 0 and not below what sale bills
//   quote of the row (referqty); notqty = qty - referqty, never below 0; taxrate 0 or
//   above; amount = newprice x qty, taxamount = amount x taxrate, goodsamount = amount +
//   taxamount, each figure and amount within what its column holds; a store on file or
//   none (null or 0).
// - Lowest discount: an operator holding 2702202 (not an administrator) gives no row
//   the save adds or changes a discount (nor a price ratio newprice/oldprice, nor a
//   price below 0) below the smaller of his lowdisc1 and lowdisc2, or, when the save
//   proved an authoriser, below the smaller of the authoriser's in its place (higher
//   or lower). A row he adds or whose goods or list price he changes carries as
//   oldprice the customer's price of his kind, or a price the price chooser offers.
// - Un-audit: refused while a row is quoted by sale bills (referqty above 0) or by a
//   purchase order (which leaves referqty as it is); delete refused while a purchase
//   order or a sale bill quotes a row, naming that bill, and so is the change deleting
//   that row. An open order so quoted (older account sets hold such) keeps the goods of
//   a quoted row.
// - 终止: an open row (qty above referqty, escqty 0) of an audited order in the
//   operator's scope is closed by "escqty=notqty" alone, for holders of a save right
//   of a form that opens the open-order picker (the sale bills, the purchase orders) or
//   of the sales order; it then leaves the open-order picker and the open lines, for
//   good: an un-audit takes back the audit alone and leaves the closed row closed.
// - Print: "printqty=printqty+1" alone, on one order in the operator's scope, under the
//   print right (0400106, 0400206).
#include "common/linerules.h"
#include "common/text.h"
#include "server/core/admission.h"
#include "server/core/billregistry.h"
#include "server/core/openlines.h"
#include "server/core/openorders.h"
#include "server/core/servicerules.h"
#include "server/core/session.h"
#include "server/core/tableregistry.h"
#include "server/procs/customer_prices.h"

using namespace vendrel;
using namespace vendrel::server;
namespace bills = vendrel::server::bills;
namespace tables = vendrel::server::tables;
namespace lr = vendrel::linerules;

namespace {

constexpr int kOrderKind = 0;
constexpr int kCodeSeries = 9;
constexpr int kHeaderQuery = 50, kRowsQuery = 51;

const QString kNoBill = QStringLiteral("单据不存在，请刷新后重试！");
const QString kAudited = QStringLiteral("单据已审核，不能修改！");
const QString kAuditedDelete = QStringLiteral("单据已审核，不能删除！");
const QString kAlreadyAudited = QStringLiteral("单据已审核！");
const QString kNotAudited = QStringLiteral("单据未审核！");
const QString kBadBillType = QStringLiteral("单据类型错误！");
const QString kBadAction = QStringLiteral("操作类型错误！");
const QString kNoCustomer = QStringLiteral("客户名称不能为空，请重新选择！");
using bills::kNoRows;
const QString kContractTooLong = QStringLiteral("合同号码太长！");
const QString kAddressTooLong = QStringLiteral("收货地址太长！");
const QString kLinkmanTooLong = QStringLiteral("联系人太长！");
const QString kPhoneTooLong = QStringLiteral("联系电话太长！");
const QString kRemarkTooLong = QStringLiteral("备注内容太长！");
const QString kNoRow = QStringLiteral("明细记录不存在，请刷新后重试！");
const QString kNoGoods = QStringLiteral("产品不存在！");
const QString kGoodsStopped = QStringLiteral("产品【%1】已停用！");
const QString kBadQty = QStringLiteral("产品【%1】的数量必须大于零！");
const QString kBelowQuoted = QStringLiteral("产品【%1】的订货数量不能小于已售数量(%2)！");
const QString kLowDisc = QStringLiteral("客户折扣低于最低折扣，请重新输入！");
const QString kRateNegative = QStringLiteral("产品【%1】的税率不能小于0！");
const QString kQuoted = QStringLiteral("该单据已被其它单据引用，不能反审核！");
const QString kPurchaseQuoted = QStringLiteral("该单据已被采购订单【%1】引用，不能反审核！");
const QString kPurchaseQuotedDelete = QStringLiteral("该单据已被采购订单【%1】引用，不能删除！");
const QString kSaleQuotedDelete = QStringLiteral("该单据已被销售单【%1】引用，不能删除！");
const QString kQuotedChange = QStringLiteral("该单据已被其它单据引用，不能修改！");
const QString kPurchaseQuotedChange = QStringLiteral("该单据已被采购订单【%1】引用，不能修改！");
const QString kNotOpen = QStringLiteral("该订单明细已终止或已全部销售，不能终止！");
using bills::kOutOfScope;

const bills::BillTables &orderTables()
{
    static const bills::BillTables t{
        QStringLiteral("ss_order"),
        QStringLiteral("orderid"),
        QStringLiteral("ss_orderdetail"),
        QStringLiteral("orderdetailid"),
        {QStringLiteral("billcode"), QStringLiteral("billstate"), QStringLiteral("empid"), QStringLiteral("empdate"),
         QStringLiteral("printqty"), QStringLiteral("accreditstaffid"), QStringLiteral("openlines"),
         QStringLiteral("duelines")},
        {QStringLiteral("referqty"), QStringLiteral("notqty"), QStringLiteral("escqty")},
    };
    return t;
}

const tables::Registrar billRule({tables::BillRule{.family = bills::Sales,
                                                   .kind = kOrderKind,
                                                   .add = {"0400103"},
                                                   .change = {"0400104"},
                                                   .remove = {"0400205"},
                                                   .audit = {"0400107", "0400207"},
                                                   .unaudit = {"0400208"},
                                                   .auditedSave = {"0400107"},
                                                   .list = 50,
                                                   .listKey = "orderid"}});

struct KindRegistration {
    KindRegistration()
    {
        bills::registerKind(bills::Sales, kOrderKind, bills::Step::Create, QStringLiteral("ss_order_create"));
        bills::registerKind(bills::Sales, kOrderKind, bills::Step::Edit, QStringLiteral("ss_order_edit"));
        bills::registerKind(bills::Sales, kOrderKind, bills::Step::Check, QStringLiteral("ss_order_finish"));
        bills::registerKind(bills::Sales, kOrderKind, bills::Step::Audit, QStringLiteral("ss_order_pass"));
        bills::registerKind(bills::Sales, kOrderKind, bills::Step::Unaudit, QStringLiteral("ss_order_unpass"));
        bills::registerKind(bills::Sales, kOrderKind, bills::Step::Delete, QStringLiteral("ss_order_delete"));
    }
} kindRegistration;

// The open rows of audited orders hold stock until sale bills take them over or they
// are closed.
const openlines::Registrar reserved({{.name = QStringLiteral("ss_order"),
                                      .kind = openlines::Kind::Reserved,
                                      .referBillType = 2,
                                      .from = QStringLiteral("ss_orderdetail d join ss_order h on h.orderid = d.orderid"),
                                      .where = QStringLiteral("h.billstate = 1 and d.escqty = 0 and d.notqty > 0"),
                                      .goods = QStringLiteral("d.goodsid"),
                                      .store = QStringLiteral("d.storeid"),
                                      .qty = QStringLiteral("d.notqty"),
                                      .billId = QStringLiteral("h.orderid"),
                                      .billCode = QStringLiteral("h.billcode"),
                                      .billDate = QStringLiteral("h.billdate"),
                                      .billType = QStringLiteral("'销售订单'")}});

QString memoKey(qint64 id) { return QStringLiteral("ss_order.state:") + QString::number(id); }

// The order's state; BillRefused when there is none. Remembered for the rest of the
// call (the rows of one order ask once); a step that changes it forgets it.
int stateOf(ProcCall &p, qint64 id)
{
    auto &memo = bills::callMemo();
    if (auto it = memo.constFind(memoKey(id)); it != memo.constEnd())
        return it->toInt();
    const QVariant v = p.db.scalar(QStringLiteral("select billstate from ss_order where orderid = ?"), {id});
    if (!v.isValid() || v.isNull())
        throw bills::BillRefused(kNoBill);
    memo.insert(memoKey(id), v.toInt());
    return v.toInt();
}
void forget(qint64 id) { bills::callMemo().remove(memoKey(id)); }

// The lowest discount the operator may give on the order, nothing when he is not
// bound by 2702202: the smaller of his lowdisc1 and lowdisc2, or in its place, higher
// or lower, the smaller of the authoriser's this save proved (an administrator lends
// his as anyone does). The authoriser an order was made under lends nothing to its
// later saves. Once per order and call.
std::optional<Decimal> readLowestDiscount(ProcCall &p);
std::optional<Decimal> lowestDiscount(ProcCall &p, qint64 orderId)
{
    auto &memo = bills::callMemo();
    const QString key = QStringLiteral("ss_order.lowest:") + QString::number(orderId);
    if (const QVariant v = memo.value(key); v.isValid())
        return v.isNull() ? std::nullopt : std::optional<Decimal>(Decimal::fromUnits(v.toLongLong()));
    const std::optional<Decimal> low = readLowestDiscount(p);
    memo.insert(key, low ? QVariant(low->units()) : QVariant(QMetaType(QMetaType::LongLong)));
    return low;
}

Decimal smallerLimitOf(ProcCall &p, qint64 staff)
{
    const RowPacket r = p.db.query(QStringLiteral("select lowdisc1, lowdisc2 from aa_staff where staffid = ?"), {staff});
    if (r.rows.isEmpty())
        return Decimal();
    return std::min(Decimal::fromVariant(r.rows.first().value(0)), Decimal::fromVariant(r.rows.first().value(1)));
}

std::optional<Decimal> readLowestDiscount(ProcCall &p)
{
    const tables::Operator op = tables::operatorOf(p.session, p.db);
    if (op.administrator || !op.codes.contains(QStringLiteral("2702202")))
        return std::nullopt;
    const qint64 lender = bills::authoriser(p);
    return smallerLimitOf(p, lender > 0 ? lender : op.id);
}

// A row the save priced (a new row, or one whose goods or list price it changed), of an
// operator bound by 2702202, carries the list price the form locks: the customer's
// price of his kind (the goods' sale price for his last price when he has none), or one
// the price chooser offers (both order forms take it).
void requireCustomerPrice(ProcCall &p, qint64 orderId, qint64 goods, const QString &name, const Decimal &oldPrice)
{
    const qint64 customer =
        p.db.scalar(QStringLiteral("select customerid from ss_order where orderid = ?"), {orderId}).toLongLong();
    const Decimal expected = prices::formListPrice(p, prices::customerPriceKind(p, customer), 2, goods, customer);
    if (expected == oldPrice || prices::chooserOffers(p, 2, goods, customer, oldPrice))
        return;
    throw bills::BillRefused(prices::kNotCustomerPrice.arg(name, oldPrice.toString(), expected.toString()));
}

// The checks and server values of a row just inserted or changed: its goods, its
// quantity against what is quoted of it, the list price and lowest discount, its open
// quantity and its amounts. priced: the save gave the row its list price.
void checkRow(ProcCall &p, qint64 orderId, qint64 rowId, bool priced)
{
    const RowPacket r = p.db.query(QStringLiteral("select d.goodsid, d.qty, d.oldprice, d.disc, d.newprice, d.taxrate, "
                                                  "d.referqty, g.name, g.useflag, d.escqty from ss_orderdetail d "
                                                  "left join aa_goods g on g.goodsid = d.goodsid "
                                                  "where d.orderdetailid = ? and d.orderid = ?"),
                                   {rowId, orderId});
    if (r.rows.isEmpty())
        throw bills::BillRefused(kNoRow);
    const auto &row = r.rows.first();
    if (row.value(7).isNull())
        throw bills::BillRefused(kNoGoods);
    const QString name = row.value(7).toString();
    if (row.value(8).toInt() != 0)
        throw bills::BillRefused(kGoodsStopped.arg(name));
    // Figures as a column holds them: a quantity column holds more digits than a figure
    // does, and such a quantity would be read wrapped.
    auto figure = [&](int i) {
        const std::optional<Decimal> d = Decimal::fromStored(row.value(i));
        if (!d)
            throw bills::BillRefused(bills::kRowTooLarge.arg(name));
        return *d;
    };
    const Decimal qty = figure(1);
    const Decimal quoted = figure(6);
    if (!qty.isPositive())
        throw bills::BillRefused(kBadQty.arg(name));
    if (qty < quoted)
        throw bills::BillRefused(kBelowQuoted.arg(name, quoted.toString()));
    const Decimal oldPrice = figure(2), disc = figure(3), newPrice = figure(4), taxRate = figure(5);
    // A rate below 0 takes off the total what a discount would, past the lowest discount.
    if (taxRate.isNegative())
        throw bills::BillRefused(kRateNegative.arg(name));
    if (const std::optional<Decimal> low = lowestDiscount(p, orderId)) {
        if (lr::belowLowestDiscount({oldPrice, disc, newPrice}, *low))
            throw bills::BillRefused(kLowDisc);
        if (priced)
            requireCustomerPrice(p, orderId, row.value(0).toLongLong(), name, oldPrice);
    }
    const std::optional<lr::LineTotals> totals = lr::storedLineTotals(newPrice, qty, taxRate);
    if (!totals)
        throw bills::BillRefused(bills::kRowTooLarge.arg(name));
    const lr::LineTotals &t = *totals;
    const Decimal open = qty - quoted;
    const Decimal notQty = open.isNegative() ? Decimal() : open;
    // A row closed by 终止 stays closed through a change of the order: what it holds open
    // is what it closed, so that escqty keeps to qty - referqty as notqty does.
    const Decimal closed = figure(9);
    const Decimal escQty = bills::closedAfterChange(closed, notQty);
    p.db.exec(
        QStringLiteral("update ss_orderdetail set notqty = ?, escqty = ?, amount = ?, taxamount = ?, "
                       "goodsamount = ? where orderdetailid = ?"),
        {notQty.toVariant(), escQty.toVariant(), t.amount.toVariant(), t.tax.toVariant(), t.total.toVariant(), rowId});
}

// The header texts with their limits in GBK bytes, in the order the order forms check
// them, and the forms' refusal of a longer one.
struct TextLimit {
    const char *column;
    int bytes;
    const QString &message;
};
const TextLimit kTexts[] = {
    {"contractno", 50, kContractTooLong}, {"adr", 100, kAddressTooLong},   {"linkman", 50, kLinkmanTooLong},
    {"phone", 50, kPhoneTooLong},         {"remark", 100, kRemarkTooLong},
};

void checkTexts(ProcCall &p, qint64 orderId)
{
    static const QString sql = [] {
        QStringList columns;
        for (const TextLimit &t : kTexts)
            columns << QString::fromLatin1(t.column);
        return QStringLiteral("select %1 from ss_order where orderid = ?").arg(columns.join(QStringLiteral(", ")));
    }();
    const RowPacket r = p.db.query(sql, {orderId});
    if (r.rows.isEmpty())
        throw bills::BillRefused(kNoBill);
    for (int i = 0; i < int(std::size(kTexts)); ++i)
        if (textWidth(r.rows.first().value(i).toString()) > kTexts[i].bytes)
            throw bills::BillRefused(kTexts[i].message);
}

// The code of the first purchase order whose rows quote a row of the order; empty when
// none does. Purchase orders take nothing off the rows they quote (their referqty
// counts sale bills only), so only their own rows tell.
QString quotingPurchaseOrder(ProcCall &p, qint64 orderId)
{
    const RowPacket r = p.db.query(QStringLiteral("select h.billcode from pp_orderdetail q join pp_order h on "
                                                  "h.orderid = q.orderid join ss_orderdetail d on d.orderdetailid = "
                                                  "q.referbillid where q.referbilltype = 2 and d.orderid = ? "
                                                  "order by h.orderid limit 1"),
                                   {orderId});
    return r.rows.isEmpty() ? QString() : r.rows.first().value(0).toString();
}

// The same for one row of the order.
QString rowQuotingPurchaseOrder(ProcCall &p, qint64 rowId)
{
    const RowPacket r = p.db.query(QStringLiteral("select h.billcode from pp_orderdetail q join pp_order h on "
                                                  "h.orderid = q.orderid where q.referbilltype = 2 and "
                                                  "q.referbillid = ? order by h.orderid limit 1"),
                                   {rowId});
    return r.rows.isEmpty() ? QString() : r.rows.first().value(0).toString();
}

// The code of the first sale bill whose rows quote a row of the order (or the one row
// rowId when it is above 0); empty when none does. An open order is quoted by none but
// in older account sets, whose sale rows would be left naming a row that is gone.
QString quotingSale(ProcCall &p, qint64 orderId, qint64 rowId = 0)
{
    const RowPacket r =
        rowId > 0 ? p.db.query(QStringLiteral("select h.billcode from ss_saledetail q join ss_sale h on h.saleid = "
                                              "q.saleid where q.referbilltype = 1 and q.referbillid = ? "
                                              "order by h.saleid limit 1"),
                               {rowId})
                  : p.db.query(QStringLiteral("select h.billcode from ss_saledetail q join ss_sale h on h.saleid = "
                                              "q.saleid join ss_orderdetail d on d.orderdetailid = q.referbillid "
                                              "where q.referbilltype = 1 and d.orderid = ? order by h.saleid limit 1"),
                               {orderId});
    return r.rows.isEmpty() ? QString() : r.rows.first().value(0).toString();
}

// An order left open while sale bills or purchase orders quote its rows (older account
// sets hold such): a quoted row keeps the goods it had, which the quoting rows name.
// Answers the refusal of a row whose goods were changed from before, empty otherwise.
QString quotedGoodsChanged(ProcCall &p, qint64 rowId, qint64 before)
{
    if (p.db.scalar(QStringLiteral("select goodsid from ss_orderdetail where orderdetailid = ?"), {rowId})
            .toLongLong() == before)
        return {};
    if (const QString quoting = rowQuotingPurchaseOrder(p, rowId); !quoting.isEmpty())
        return kPurchaseQuotedChange.arg(quoting);
    if (p.db.scalar(QStringLiteral("select count(*) from ss_saledetail where referbilltype = 1 and referbillid = ?"),
                    {rowId})
            .toLongLong() > 0)
        return kQuotedChange;
    return {};
}

// ---------------------------------------------------------------- counted changes

// 终止 of the order's rows (escqty set), within the operator's list of orders.
QString beforeClose(const tables::RowWrite &w)
{
    return bills::orderRowsClosable(w, QStringLiteral("ss_orderdetail"), QStringLiteral("ss_order"), kHeaderQuery,
                                    kNotOpen);
}

// The closed rows' orders count their open lines again, in the write's transaction.
QString afterClose(const tables::RowWrite &w)
{
    openorders::recountOfLines(w.p.db, openorders::kSales, w.keys);
    return QString();
}

using tables::Rule;
// The order's print count is kept with the sale bills' (sales_printcount.cpp).
const tables::Registrar orderTablesRule({
    {.table = "ss_orderdetail",
     .setReader = tables::readRowClose,
     .checkBefore = beforeClose,
     .checkAfter = afterClose,
     .stateColumns = {"escqty"},
     .stateChange = {"0400103", "0400104", "0400303", "0400304", "0400403", "0400404", "0300103", "0300104"}},
});

// ---------------------------------------------------------------- print

// Report 200: data set 0 the order's header as query 50 names it, data set 1 its rows
// (query 51); both within the operator's scope of the orders. 打印单据 of the entry form
// (0400106) and 打印 of the list (0400206).
const servicerules::PrintDataRegistrar print(1, 200, {QStringLiteral("0400106"), QStringLiteral("0400206")},
                                             servicerules::headerAndRowsPrint(kHeaderQuery, kRowsQuery, "orderid",
                                                                              "a sales order"));

} // namespace

// ss_order_create: a new sales order of kind @iFlag (0) from the header lists
// @strFldName/@strFldContent. It gets the next code of series 9, the state "open",
// the acting operator as opid and the discount authoriser the save proved. Answers
// @strBillid and @iTbid.
VENDREL_PROCEDURE(ss_order_create)
{
    return bills::guarded(p, [&] {
        if (p.integer(QStringLiteral("@iFlag")) != kOrderKind)
            throw bills::BillRefused(kBadBillType);
        const QString code = bills::drawBillCode(p, kCodeSeries);
        const qint64 lender = bills::authoriser(p);
        const qint64 id = bills::insertHeader(
            p, orderTables(),
            {QStringLiteral("billcode"), QStringLiteral("billstate"), QStringLiteral("printqty"),
             QStringLiteral("accreditstaffid")},
            {code, 0, 0, lender > 0 ? QVariant(lender) : QVariant()});
        if (id == 0)
            throw bills::BillRefused(kBadBillType);
        p.out(QStringLiteral("@strBillid"), code);
        p.out(QStringLiteral("@iTbid"), id);
        return 0;
    });
}

// ss_order_edit: changes open order @iTbid: @iFlag2 0 the header's SET list, 1 a new
// row, 2 a changed row, 3 a deleted row (rows named by "orderdetailid=<id>"). A new or
// changed row is checked and gets its server values.
VENDREL_PROCEDURE(ss_order_edit)
{
    return bills::guarded(p, [&] {
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        if (stateOf(p, id) != 0)
            throw bills::BillRefused(kAudited);
        switch (p.integer(QStringLiteral("@iFlag2"))) {
        case 0: bills::updateHeader(p, orderTables()); return 0;
        case 1:
            checkRow(p, id, bills::insertDetail(p, orderTables()), true);
            return 0;
        case 2: {
            const qint64 row = bills::rowIdOf(*bills::gateOf(p.db), QStringLiteral("ss_orderdetail"),
                                              QStringLiteral("orderdetailid"), p.text(QStringLiteral("@strCondition")));
            // What prices the row: a change of either gives it its list price anew.
            const QString pricingOf =
                QStringLiteral("select goodsid, oldprice from ss_orderdetail where orderdetailid = ?");
            const RowPacket pricing = p.db.query(pricingOf, {row});
            const qint64 goods = pricing.rows.isEmpty() ? 0 : pricing.rows.first().value(0).toLongLong();
            bills::updateDetail(p, orderTables());
            if (const QString why = quotedGoodsChanged(p, row, goods); !why.isEmpty())
                throw bills::BillRefused(why);
            const RowPacket repriced = p.db.query(pricingOf, {row});
            const bool priced = pricing.rows.isEmpty() || repriced.rows.isEmpty() ||
                                repriced.rows.first().value(0).toLongLong() != goods ||
                                Decimal::fromVariant(repriced.rows.first().value(1)) !=
                                    Decimal::fromVariant(pricing.rows.first().value(1));
            checkRow(p, id, row, priced);
            return 0;
        }
        case 3: {
            // An order left open under a purchase order's quote (older account sets hold
            // such) keeps the quoted row, as it is not deleted whole. A row of another
            // order is not there: the bills quoting it are not this clerk's to hear of.
            const qint64 row = bills::rowIdOf(*bills::gateOf(p.db), QStringLiteral("ss_orderdetail"),
                                              QStringLiteral("orderdetailid"), p.text(QStringLiteral("@strCondition")));
            if (p.db.scalar(QStringLiteral("select count(*) from ss_orderdetail where orderdetailid = ? and "
                                           "orderid = ?"),
                            {row, id})
                    .toLongLong() == 0)
                throw bills::BillRefused(kNoRow);
            if (const QString quoting = rowQuotingPurchaseOrder(p, row); !quoting.isEmpty())
                throw bills::BillRefused(kPurchaseQuotedDelete.arg(quoting));
            if (const QString quoting = quotingSale(p, id, row); !quoting.isEmpty())
                throw bills::BillRefused(kSaleQuotedDelete.arg(quoting));
            bills::deleteDetail(p, orderTables());
            return 0;
        }
        }
        throw bills::BillRefused(kBadAction);
    });
}

// ss_order_finish: after the rows of a save that changed order @iTbid: the customer,
// the header's lookups and date, the rows' stores, the lengths of the header's texts and
// at least one row.
VENDREL_PROCEDURE(ss_order_finish)
{
    return bills::guarded(p, [&] {
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        forget(id);
        if (stateOf(p, id) != 0)
            return 0; // an audited order was not changed by this save (its change was refused)
        const qint64 customer =
            p.db.scalar(QStringLiteral("select customerid from ss_order where orderid = ?"), {id}).toLongLong();
        if (customer <= 0 ||
            p.db.scalar(QStringLiteral("select count(*) from aa_company where companyid = ?"), {customer}).toLongLong() == 0)
            throw bills::BillRefused(kNoCustomer);
        // The boxes' lookups on file or none, in the form's order, and the bill date; the
        // customer and the shop of the role their lists offer.
        {
            namespace l = bills::lookups;
            bills::checkHeaderLookups(
                p, orderTables(), id,
                {l::kCustomer, l::kChargeType, l::kTraffic, l::kShop, l::kDepartment, l::kSalesman});
            // A row's store may be left for the sale bill (null or 0), but one it names is
            // on file: the open rows reserve their goods in it.
            bills::checkRowLookups(p, orderTables(), id, {l::kRowStore});
        }
        checkTexts(p, id);
        bills::requireRows(p, orderTables(), id);
        return 0;
    });
}

// ss_order_pass: audits open order @iTbid; the order records its auditor and time.
VENDREL_PROCEDURE(ss_order_pass)
{
    return bills::guarded(p, [&] {
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        forget(id);
        if (stateOf(p, id) != 0)
            throw bills::BillRefused(kAlreadyAudited);
        bills::requireRows(p, orderTables(), id);
        bills::stampAudited(p, QStringLiteral("ss_order"), QStringLiteral("orderid"), id);
        openorders::recount(p.db, openorders::kSales, id);
        forget(id);
        return 0;
    });
}

// ss_order_unpass: takes the audit of order @iTbid back while no sale bill or purchase
// order quotes it.
VENDREL_PROCEDURE(ss_order_unpass)
{
    return bills::guarded(p, [&] {
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        forget(id);
        if (stateOf(p, id) != 1)
            throw bills::BillRefused(kNotAudited);
        if (p.db.scalar(QStringLiteral("select count(*) from ss_orderdetail where orderid = ? and referqty <> 0"), {id})
                .toLongLong() > 0)
            throw bills::BillRefused(kQuoted);
        if (const QString quoting = quotingPurchaseOrder(p, id); !quoting.isEmpty())
            throw bills::BillRefused(kPurchaseQuoted.arg(quoting));
        bills::clearAudited(p, QStringLiteral("ss_order"), QStringLiteral("orderid"), id);
        openorders::recount(p.db, openorders::kSales, id);
        forget(id);
        return 0;
    });
}

// ss_order_delete: deletes open order @iTbid with its rows, unless a purchase order or a
// sale bill quotes one of them (an order un-audited while so quoted may be on file).
VENDREL_PROCEDURE(ss_order_delete)
{
    return bills::guarded(p, [&] {
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        forget(id);
        if (stateOf(p, id) != 0)
            throw bills::BillRefused(kAuditedDelete);
        if (const QString quoting = quotingPurchaseOrder(p, id); !quoting.isEmpty())
            throw bills::BillRefused(kPurchaseQuotedDelete.arg(quoting));
        if (const QString quoting = quotingSale(p, id); !quoting.isEmpty())
            throw bills::BillRefused(kSaleQuotedDelete.arg(quoting));
        p.db.exec(QStringLiteral("delete from ss_orderdetail where orderid = ?"), {id});
        p.db.exec(QStringLiteral("delete from ss_order where orderid = ?"), {id});
        forget(id);
        return 0;
    });
}
