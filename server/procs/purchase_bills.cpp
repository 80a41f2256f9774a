// SPDX-License-Identifier: GPL-3.0-or-later
// Purchasing (bill family 0): purchase orders (kind 0) and purchase bills (kind 1;
// billtype 0 receipt, 1 return): their create, change, check, audit, un-audit and
// delete procedures, the counted changes of their lists, their open lines and print data.
//
// Business rules, each checked where it is written below:
// - Rights (the family's bill rules, checked by the bill methods): orders add 0300103,
//   change 0300104, audit 0300107 / 0300207, un-audit 0300208, delete 0300205; bills
//   add 0300303, change 0300304, audit 0300307 / 0300407, un-audit 0300408, delete
//   0300405. The forms' 审核 saves and audits with 0300107 / 0300307 alone, as their
//   buttons test only that right.
// - A bill changes and is deleted only while open (billstate 0). The server writes the
//   code (orders series 6, bills series 7), state, auditor, print count, every amount,
//   the bill's totalamount, and the rows' counters: an open order's rows have nothing
//   received (referqty 0, notqty = qty, escqty 0, or escqty = qty for a row closed by 终止
//   before the order was un-audited: it stays closed), an open bill's rows nothing quoted,
//   moved or delivered, nor an arrival confirmed (awoke: a receipt line waits for its
//   confirmation once audited); whatever the client sends for them is overwritten. An
//   order's counts of open and due rows (openlines, duelines: server/core/openorders.h)
//   follow its audit and un-audit, 终止 and the receipts quoting its rows.
// - Header: a provider on file, one the save puts there in use (provider 1, useflag 0,
//   not company 1), as the box lists them; a bill date; the settlement method, freight
//   mode, department, salesman and (bills) invoice kind on file or none, a salesman the
//   save puts there one in use with the salesman flag; at least one row. A provider or
//   salesman stopped since keeps his open bills editable and auditable.
//   Bills: invoiceno at most 50 and remark at most 100 bytes (GBK); 0 <= payamount <=
//   totalamount or that total to the cent (as its item is posted), whichever is higher,
//   above 0 only with a settlement method and date.
// - Rows: goods in use, qty above 0; amount = newprice × qty, taxamount = amount ×
//   taxrate, goodsamount = amount + taxamount; an order row's store on file or none
//   (null or 0), a bill row's store a good-goods store in use, its 需拉货 (pull) 0 or
//   1, its rebate follows the goods' purchase rebate terms (a return's row quoting a
//   receipt row gives back no more of that row's rebate than the units returned earned
//   there: rebateGivenBack). No figure, amount or total beyond what its column holds.
// - Order quotes: 2 an open row of an audited sales order (its counters stay; the
//   sales order's un-audit and delete wait until no order row quotes it), 3 a row
//   of an audited shortage application, whose referqty is the sum of the order rows
//   quoting it at every save and delete (a count, never a limit: the application is
//   advice, its rows have no open quantity and nothing closes them, so orders may buy
//   more than it asked for). A row that comes to quote one names a bill
//   the operator's list of sales orders or shortage applications shows him (the
//   pickers' scope).
// - Bill quotes: a receipt's row 1 an open row of an audited order of the same provider
//   and goods, the rows quoting it never above its qty less what 终止 closed of it (its
//   referqty and notqty follow; what a removed or moved row gives back of a row closed
//   by 终止 is closed with the row);
//   a return's row 2 a row of an audited receipt of the same provider and goods, the
//   returns never above its qty nor asking more than its goods amount's share of the
//   units they take (requireReturnsWithinReceipts, at the save's end and the audit). A row that comes to quote one
//   names a bill the operator's list of orders or purchase bills shows him (the pickers' scope).
// - Order un-audit: refused while a row is received (referqty above 0).
// - Delete of an open order or bill, or of one of its rows: refused while a bill row
//   quotes it (a receipt row an order row; a return row or a delivery row a bill row).
//   An open bill is quoted by none but in older account sets (its un-audit is refused
//   while one is), whose quoting rows would be left naming a row that is gone; such an
//   open row, changed, keeps counting what quotes it and keeps its goods.
// - Bill audit: receipt → payable 21 on the provider for totalamount, paid payamount
//   (booked out of the settlement method's account), receivable 2 for the rebates when
//   above 0; return → receivable 1 (paid payamount, booked in) and payable 22 for the
//   rebates. Rows without pull go to one generated stock bill (in for receipts, out
//   for returns), audited at once with the setting purchaseinout (the ledger then
//   refuses the whole audit for short stock or a store outside the auditor's
//   assignment); pull rows move with the delivery orders quoting them.
// - The stock keeper's un-audit of a receipt's generated bill is refused while a row
//   would keep fewer units in than the audited returns quoting it took out; the other
//   way round, a return's generated bill, or the 送货 order taking a return's row to
//   the provider, is audited only once the receipt rows it quotes have brought in what
//   the audited returns quoting them take out (purchase::requireReceiptCameIn).
// - Bill un-audit: refused while a row is quoted, moved or delivered or the generated
//   stock bill is audited (with purchaseinout that bill is un-audited first, once no
//   row is quoted or delivered); the items are withdrawn (the ledger refuses a settled one),
//   the money unbooked and the open generated bill deleted.
// - 终止: an open row of an audited order is closed by "escqty=notqty" alone, for
//   holders of a purchase order or bill save right.
// - Print: "printqty=printqty+1" alone, on one bill the operator's list shows, under
//   the print rights.
#include "common/linerules.h"
#include "server/core/accountsettings.h"
#include "server/core/admission.h"
#include "server/core/billregistry.h"
#include "server/core/openitems.h"
#include "server/core/openlines.h"
#include "server/core/openorders.h"
#include "server/core/servicerules.h"
#include "server/core/session.h"
#include "server/core/tableregistry.h"
#include "server/procs/printcounts.h"
#include "server/procs/purchase_returns.h"
#include "server/procs/return_shares.h"
#include "server/procs/stock_bills.h"
#include "server/procs/stock_kinds.h"

using namespace vendrel;
using namespace vendrel::server;
namespace bills = vendrel::server::bills;
namespace tables = vendrel::server::tables;
namespace lr = vendrel::linerules;

namespace {

constexpr int kOrderKind = 0, kBillKind = 1;
constexpr int kOrderSeries = 6, kBillSeries = 7;
constexpr int kOrderHeaderQuery = 39, kOrderRowsQuery = 40, kBillHeaderQuery = 41, kBillRowsQuery = 42;
// The lists the pickers of quoted sales orders and shortage applications show.
constexpr int kSalesOrderList = 50, kShortageList = 114;
// Quotes of order rows and of bill rows (referbilltype).
constexpr int kQuotesSalesOrder = 2, kQuotesShortage = 3, kQuotesOrder = 1, kQuotesReceipt = 2;
// Open-item kinds of the bills.
constexpr int kReceiptPayable = 21, kReceiptRebate = 2, kReturnReceivable = 1, kReturnRebate = 22;

const QString kNoBill = QStringLiteral("单据不存在，请刷新后重试！");
const QString kAudited = QStringLiteral("单据已审核，不能修改！");
const QString kAuditedDelete = QStringLiteral("单据已审核，不能删除！");
const QString kAlreadyAudited = QStringLiteral("单据已审核！");
const QString kNotAudited = QStringLiteral("单据未审核！");
const QString kBadBillType = QStringLiteral("单据类型错误！");
const QString kBadAction = QStringLiteral("操作类型错误！");
const QString kNoProvider = QStringLiteral("厂商名称不能为空，请重新选择！");
using bills::kNoRows;
const QString kNoRow = QStringLiteral("明细记录不存在，请刷新后重试！");
const QString kNoGoods = QStringLiteral("产品不存在！");
const QString kGoodsStopped = QStringLiteral("产品【%1】已停用！");
const QString kBadQty = QStringLiteral("产品【%1】的数量必须大于零！");
const QString kBadFigure = QStringLiteral("产品【%1】的数量、单价、税率或返利不正确！");
const QString kNoStore = QStringLiteral("产品【%1】的仓库不能为空！");
const QString kBadPull = QStringLiteral("产品【%1】的需拉货标志不正确！");
const QString kInvoiceTooLong = QStringLiteral("发票号码太长！");
const QString kRemarkTooLong = QStringLiteral("备注内容太长！");
const QString kContractTooLong = QStringLiteral("合同号码太长！");
const QString kAddressTooLong = QStringLiteral("到货地址太长！");
const QString kPayTooHigh = QStringLiteral("本次现结金额(%1)大于总金额(%2)！");
const QString kPayNegative = QStringLiteral("本次现结金额不能小于0！");
const QString kNoChargeType = QStringLiteral("结算方式不能为空！");
const QString kNoChargeDate = QStringLiteral("结算日期不能为空！");
const QString kBadSource = QStringLiteral("不能引用该类单据（来源类型%1）！");
const QString kSalesOrderUnfit = QStringLiteral("引用的销售订单明细不存在、未审核或已终止！");
const QString kShortageUnfit = QStringLiteral("引用的缺件申请明细不存在或未审核！");
const QString kOrderRowUnfit = QStringLiteral("引用的采购订单明细不存在、未审核、已终止或厂商不符！");
const QString kOverOrdered = QStringLiteral("产品【%1】的数量超过采购订单的未到货数量(%2)！");
const QString kReceiptRowUnfit = QStringLiteral("引用的采购入库单明细不存在、未审核或厂商、产品不符！");
const QString kOverReceived = QStringLiteral("产品【%1】的退货数量超过可退数量(%2)！");
const QString kOverPaid = QStringLiteral("采购单【%1】的产品【%2】退货金额超过可退金额(%3)！");
const QString kOrderQuoted = QStringLiteral("该订单已被采购单引用，不能反审核！");
const QString kBillQuoted = QStringLiteral("该单据已被其它单据引用或已出入库，不能反审核！");
const QString kNotOpen = QStringLiteral("该订单明细已终止或已全部到货，不能终止！");
const QString kQuotedDelete = QStringLiteral("该单据已被其它单据引用，不能删除！");
const QString kQuotedChange = QStringLiteral("该单据已被其它单据引用，不能修改！");
const QString kReturnedOut = QStringLiteral("采购单【%1】入库的产品【%2】已退货出库，不能反审核！");
using bills::kOutOfScope;

// ---------------------------------------------------------------- registration

const bills::BillTables &orderTables()
{
    static const bills::BillTables t{
        QStringLiteral("pp_order"),
        QStringLiteral("orderid"),
        QStringLiteral("pp_orderdetail"),
        QStringLiteral("orderdetailid"),
        {QStringLiteral("billcode"), QStringLiteral("billstate"), QStringLiteral("empid"), QStringLiteral("empdate"),
         QStringLiteral("printqty"), QStringLiteral("openlines"), QStringLiteral("duelines")},
        {},
    };
    return t;
}

const bills::BillTables &billTables()
{
    static const bills::BillTables t{
        QStringLiteral("pp_purchase"),
        QStringLiteral("purchaseid"),
        QStringLiteral("pp_purchasedetail"),
        QStringLiteral("purchasedetailid"),
        {QStringLiteral("billcode"), QStringLiteral("billstate"), QStringLiteral("empid"), QStringLiteral("empdate"),
         QStringLiteral("printqty")},
        {},
    };
    return t;
}

const tables::Registrar billRules({tables::BillRule{.family = bills::Purchasing,
                                                    .kind = kOrderKind,
                                                    .add = {"0300103"},
                                                    .change = {"0300104"},
                                                    .remove = {"0300205"},
                                                    .audit = {"0300107", "0300207"},
                                                    .unaudit = {"0300208"},
                                                    .auditedSave = {"0300107"},
                                                    .list = 39,
                                                    .listKey = "orderid"},
                                   tables::BillRule{.family = bills::Purchasing,
                                                    .kind = kBillKind,
                                                    .add = {"0300303"},
                                                    .change = {"0300304"},
                                                    .remove = {"0300405"},
                                                    .audit = {"0300307", "0300407"},
                                                    .unaudit = {"0300408"},
                                                    .auditedSave = {"0300307"},
                                                    .list = 41,
                                                    .listKey = "purchaseid"}});

void registerSteps(int kind, const QString &prefix)
{
    const std::pair<bills::Step, const char *> steps[] = {
        {bills::Step::Create, "_create"}, {bills::Step::Edit, "_edit"},     {bills::Step::Check, "_finish"},
        {bills::Step::Audit, "_pass"},    {bills::Step::Unaudit, "_unpass"}, {bills::Step::Delete, "_delete"}};
    for (const auto &[step, suffix] : steps)
        bills::registerKind(bills::Purchasing, kind, step, prefix + QString::fromLatin1(suffix));
}

struct KindRegistration {
    KindRegistration()
    {
        registerSteps(kOrderKind, QStringLiteral("pp_order"));
        registerSteps(kBillKind, QStringLiteral("pp_purchase"));
        openlines::setLatestPurchasePrice(
            QStringLiteral("(select d.newprice from pp_purchasedetail d join pp_purchase h on h.purchaseid = "
                           "d.purchaseid where d.goodsid = {goods} and h.billstate = 1 and h.billtype = 0 "
                           "order by h.billdate desc, d.purchasedetailid desc limit 1)"));
    }
} kindRegistration;

// The goods a receipt's audited generated bill brought in, taken out again, would leave
// a row fewer units in than the audited returns quoting it have taken out to the
// provider: the returned units would leave twice, once by the return and once by the
// un-audit.
QString returnedOut(ProcCall &p, qint64 receiptId)
{
    const QString goods = stockbills::goodsReturnedMeanwhile(p,
                                                             {.source = stockbills::Source::PurchaseIn,
                                                              .rows = QStringLiteral("pp_purchasedetail"),
                                                              .rowKey = QStringLiteral("purchasedetailid"),
                                                              .head = QStringLiteral("pp_purchase"),
                                                              .headKey = QStringLiteral("purchaseid"),
                                                              .returnQuotes = kQuotesReceipt},
                                                             receiptId);
    if (goods.isEmpty())
        return {};
    return kReturnedOut.arg(
        p.db.scalar(QStringLiteral("select billcode from pp_purchase where purchaseid = ?"), {receiptId}).toString(),
        goods);
}

void returnWentOut(ProcCall &p, qint64 returnRowId, const Decimal &qty)
{
    purchase::requireReceiptCameIn(p, returnRowId, qty);
}

stockbills::SourceSpec sourceOf(stockbills::Source s)
{
    return {.source = s,
            .header = QStringLiteral("pp_purchase"),
            .key = QStringLiteral("purchaseid"),
            .code = QStringLiteral("billcode"),
            .detail = QStringLiteral("pp_purchasedetail"),
            .detailKey = QStringLiteral("purchasedetailid"),
            .counter = QStringLiteral("outinqty"),
            .department = QStringLiteral("departmentid"),
            .salesman = QStringLiteral("salesmanid"),
            .moved = s == stockbills::Source::PurchaseReturn ? returnWentOut : nullptr,
            .unauditRefusal = s == stockbills::Source::PurchaseIn
                                  ? std::function<QString(ProcCall &, qint64)>(returnedOut)
                                  : nullptr};
}
const stockbills::SourceRegistrar receiptSource(sourceOf(stockbills::Source::PurchaseIn));
const stockbills::SourceRegistrar returnSource(sourceOf(stockbills::Source::PurchaseReturn));

// Goods on order: the open rows of audited orders, the audited receipt rows not yet in
// and the rows of open receipts that quote an order row (they are off its open
// quantity already); reserved: the audited return rows not yet out (of a row taken to
// the provider by 送货 orders, what he sent back at a sign-in is out no more once it is
// back in the store).
const openlines::Registrar lines({
    {.name = "pp_order",
     .kind = openlines::Kind::OnOrder,
     .referBillType = 1,
     .from = "pp_orderdetail d join pp_order h on h.orderid = d.orderid",
     .where = "h.billstate = 1 and d.escqty = 0 and d.notqty > 0",
     .goods = "d.goodsid",
     .store = "d.storeid",
     .qty = "d.notqty",
     .billId = "h.orderid",
     .billCode = "h.billcode",
     .billDate = "h.billdate",
     .billType = "'采购订单'"},
    {.name = "pp_purchase.in",
     .kind = openlines::Kind::OnOrder,
     .referBillType = 2,
     .from = "pp_purchasedetail d join pp_purchase h on h.purchaseid = d.purchaseid",
     .where = "h.billtype = 0 and d.qty > d.outinqty and (h.billstate = 1 or (h.billstate = 0 and "
              "d.referbilltype = 1 and d.referbillid > 0))",
     .goods = "d.goodsid",
     .store = "d.storeid",
     .qty = "d.qty - d.outinqty",
     .billId = "h.purchaseid",
     .billCode = "h.billcode",
     .billDate = "h.billdate",
     .billType = "'采购入库'"},
    {.name = "pp_purchase.out",
     .kind = openlines::Kind::Reserved,
     .referBillType = 1,
     .from = "pp_purchasedetail d join pp_purchase h on h.purchaseid = d.purchaseid",
     .where = "h.billstate = 1 and h.billtype = 1 and d.qty > d.outinqty",
     .goods = "d.goodsid",
     .store = "d.storeid",
     .qty = "d.qty - d.outinqty",
     .billId = "h.purchaseid",
     .billCode = "h.billcode",
     .billDate = "h.billdate",
     .billType = "'采购退货'"},
});

// ---------------------------------------------------------------- shared checks

struct Header {
    int state = 0, billtype = 0;
    qint64 provider = 0;
};

// The header of an order or bill; BillRefused when there is none.
Header headerOf(ProcCall &p, const bills::BillTables &t, qint64 id)
{
    const bool bill = t.header == QLatin1String("pp_purchase");
    const RowPacket r = p.db.query(QStringLiteral("select billstate, providerid, %1 from %2 where %3 = ?")
                                       .arg(bill ? QStringLiteral("billtype") : QStringLiteral("0"), t.header, t.headerKey),
                                   {id});
    if (r.rows.isEmpty())
        throw bills::BillRefused(kNoBill);
    const auto &row = r.rows.first();
    return {row.value(0).toInt(), row.value(2).toInt(), row.value(1).toLongLong()};
}

// The audit's: a provider named and on file. A provider the save put there was one in
// use (checkHeaderLookups); one stopped since keeps his open bills auditable.
void requireProvider(ProcCall &p, const bills::BillTables &t, qint64 id, qint64 provider)
{
    if (provider <= 0)
        throw bills::BillRefused(kNoProvider);
    bills::checkHeaderLookups(p, t, id, {bills::lookups::kProvider}, nullptr);
}

// A save's: a provider named (the box's text when none), on file and, where the save
// put him there, in use as a provider, as the box lists them ("该厂商名称不存在，请重新选择！");
// the header's other lookups on file or none, each refused with its box's message, and
// the bill date there (bills::checkHeaderLookups).
void checkHeaderLookups(ProcCall &p, const bills::BillTables &t, qint64 id, qint64 provider)
{
    if (provider <= 0)
        throw bills::BillRefused(kNoProvider);
    namespace l = bills::lookups;
    QList<bills::HeaderLookup> lookups{l::kProvider, l::kChargeType, l::kTraffic, l::kDepartment, l::kSalesman};
    if (t.header == QLatin1String("pp_purchase"))
        lookups.insert(1, l::kInvoice);
    bills::checkHeaderLookups(p, t, id, lookups);
}

// Bytes of a text as the stored GBK text counts them: two for every non-ASCII character.
int gbkBytes(const QString &text)
{
    int n = 0;
    for (const QChar c : text)
        n += c.unicode() < 0x80 ? 1 : 2;
    return n;
}

// A header text's limit in GBK bytes and the entry form's refusal of a longer one.
struct TextLimit {
    const char *column;
    int bytes;
    const QString &message;
};
// The header texts of an order, in the order the order forms check them.
const TextLimit kOrderTexts[] = {
    {"contractno", 50, kContractTooLong},
    {"adr", 100, kAddressTooLong},
    {"remark", 100, kRemarkTooLong},
};

// The first of the limits that a text of the header row breaks: its refusal.
template <std::size_t N>
void checkTexts(ProcCall &p, const bills::BillTables &t, qint64 id, const TextLimit (&limits)[N])
{
    QStringList columns;
    for (const TextLimit &l : limits)
        columns << QString::fromLatin1(l.column);
    const RowPacket r = p.db.query(
        QStringLiteral("select %1 from %2 where %3 = ?").arg(columns.join(QStringLiteral(", ")), t.header, t.headerKey),
        {id});
    if (r.rows.isEmpty())
        throw bills::BillRefused(kNoBill);
    for (std::size_t i = 0; i < N; ++i)
        if (gbkBytes(r.rows.first().value(int(i)).toString()) > limits[i].bytes)
            throw bills::BillRefused(limits[i].message);
}

struct RowFacts {
    qint64 goods = 0, store = 0;
    QString name;
    Decimal qty, newPrice, taxRate, rebate;
    int rebateKind = 0;
    Decimal rebatePerUnit, rebateRate;
    int referType = 0;
    qint64 referId = 0;
};

// A saved row with its goods' name, use and purchase rebate terms: goods in use (unless
// inUse is false: a row the save did not write keeps goods stopped since), qty above 0.
RowFacts checkedRow(ProcCall &p, const bills::BillTables &t, qint64 rowId, bool inUse = true)
{
    const bool bill = t.header == QLatin1String("pp_purchase");
    const RowPacket r = p.db.query(
        QStringLiteral("select d.goodsid, d.storeid, g.name, g.useflag, d.qty, d.newprice, d.taxrate, %1, "
                       "g.prebatesflag, g.prebatesamount, g.prebatesrate, d.referbilltype, d.referbillid from %2 d "
                       "left join aa_goods g on g.goodsid = d.goodsid where d.%3 = ?")
            .arg(bill ? QStringLiteral("d.rebatesamount") : QStringLiteral("0"), t.detail, t.detailKey),
        {rowId});
    if (r.rows.isEmpty())
        throw bills::BillRefused(kNoRow);
    const auto &row = r.rows.first();
    if (row.value(2).isNull())
        throw bills::BillRefused(kNoGoods);
    RowFacts f;
    f.goods = row.value(0).toLongLong();
    f.store = row.value(1).toLongLong();
    f.name = row.value(2).toString();
    if (inUse && row.value(3).toInt() != 0)
        throw bills::BillRefused(kGoodsStopped.arg(f.name));
    // Figures as a column holds them (never read as 0 or wrapped); a typed price, tax
    // rate or rebate below 0 would turn the payable round.
    auto dec = [&](int i) { return Decimal::fromVariant(row.value(i)); };
    auto typed = [&](int i) {
        const Decimal d = stockbills::storedFigure(row.value(i), kBadFigure.arg(f.name));
        if (d.isNegative())
            throw bills::BillRefused(kBadFigure.arg(f.name));
        return d;
    };
    f.qty = stockbills::storedFigure(row.value(4), kBadFigure.arg(f.name));
    if (!f.qty.isPositive())
        throw bills::BillRefused(kBadQty.arg(f.name));
    f.newPrice = typed(5);
    f.taxRate = typed(6);
    f.rebate = typed(7);
    f.rebateKind = row.value(8).toInt();
    f.rebatePerUnit = dec(9);
    f.rebateRate = dec(10);
    f.referType = row.value(11).toInt();
    f.referId = row.value(12).toLongLong();
    return f;
}

// ---------------------------------------------------------------- quoted counters

// Brings a quoted row's referqty up to the rows that quote it now (and an order row's
// notqty), to the quantities' 4 places (SQLite adds decimals as binary fractions: 0.1 +
// 0.7 would hold 0.7999999999999999 and leave the row open); answers its qty and new
// referqty. Nothing for a row that quotes nothing. released: a quoting row gave the row
// up for good (it was removed or names another source now); what it gave back of an
// order row closed by 终止 is closed with the row.
struct Counted {
    const char *table, *key, *by;
    int type;
};
std::optional<Counted> countedOf(bool orderRow, int type)
{
    if (orderRow && type == kQuotesShortage)
        return Counted{"st_shortstockdetail", "shortstockdetailid", "pp_orderdetail", type};
    if (!orderRow && type == kQuotesOrder)
        return Counted{"pp_orderdetail", "orderdetailid", "pp_purchasedetail", type};
    if (!orderRow && type == kQuotesReceipt)
        return Counted{"pp_purchasedetail", "purchasedetailid", "pp_purchasedetail", type};
    return std::nullopt;
}

std::pair<Decimal, Decimal> recount(ProcCall &p, bool orderRow, int type, qint64 id, bool released = false)
{
    const std::optional<Counted> c = countedOf(orderRow, type);
    if (!c || id <= 0)
        return {};
    const QString table = QString::fromLatin1(c->table), key = QString::fromLatin1(c->key);
    const bool closable = released && table == QLatin1String("pp_orderdetail");
    const Decimal quotedBefore =
        closable ? Decimal::fromVariant(
                       p.db.scalar(QStringLiteral("select referqty from pp_orderdetail where orderdetailid = ?"), {id}))
                 : Decimal();
    p.db.exec(QStringLiteral("update %1 set referqty = round((select coalesce(sum(q.qty), 0) from %2 q where "
                             "q.referbilltype = ? and q.referbillid = ?), 4) where %3 = ?")
                  .arg(table, QString::fromLatin1(c->by), key),
              {type, id, id});
    if (table == QLatin1String("pp_orderdetail"))
        p.db.exec(QStringLiteral("update pp_orderdetail set notqty = case when qty > referqty then "
                                 "round(qty - referqty, 4) else 0 end where orderdetailid = ?"),
                  {id});
    if (closable)
        bills::closeGivenBack(p, table, key, id, quotedBefore);
    if (table == QLatin1String("pp_orderdetail"))
        openorders::recountOfLines(p.db, openorders::kPurchase, {id});
    const RowPacket r = p.db.query(QStringLiteral("select qty, referqty from %1 where %2 = ?").arg(table, key), {id});
    if (r.rows.isEmpty())
        return {};
    return {Decimal::fromVariant(r.rows.first().value(0)), Decimal::fromVariant(r.rows.first().value(1))};
}

struct Quote {
    int type = 0;
    qint64 id = 0;
    bool operator==(const Quote &) const = default;
};
Quote quoteOf(ProcCall &p, const bills::BillTables &t, qint64 rowId)
{
    const RowPacket r = p.db.query(
        QStringLiteral("select referbilltype, referbillid from %1 where %2 = ?").arg(t.detail, t.detailKey), {rowId});
    if (r.rows.isEmpty())
        return {};
    return {r.rows.first().value(0).toInt(), r.rows.first().value(1).toLongLong()};
}

// The rows that quote rows of an order or a purchase bill: receipt rows quote order rows;
// return rows and the delivery rows hauling them quote bill rows.
const QList<bills::QuotingRows> &orderQuoters()
{
    static const QList<bills::QuotingRows> by{{QStringLiteral("pp_purchasedetail"), QStringLiteral("1")}};
    return by;
}
const QList<bills::QuotingRows> &billQuoters()
{
    static const QList<bills::QuotingRows> by{{QStringLiteral("pp_purchasedetail"), QStringLiteral("2")},
                                              {QStringLiteral("ex_expressdetail"), QStringLiteral("2, 4")}};
    return by;
}

// ---------------------------------------------------------------- orders

// An order row's quote: 2 an open row of an audited sales order (fresh: named for the
// first time by this row), 3 a row of an audited shortage application; either of the
// row's own goods (another goods would count against a row that did not ask for it).
// A fresh quote names a row of a bill the operator's list shows him (the pickers offer
// no other); to him any other is not there.
void checkOrderQuote(ProcCall &p, const RowFacts &f, bool fresh)
{
    const auto sameGoods = [&](const char *table, const char *key) {
        bills::requireSourceGoods(p, table, key, f.referId, f.goods, f.name);
    };
    switch (f.referType) {
    case 0: return;
    case kQuotesSalesOrder: {
        const QString open = fresh ? QStringLiteral(" and d.escqty = 0") : QString();
        if (p.db.scalar(QStringLiteral("select count(*) from ss_orderdetail d join ss_order h on h.orderid = d.orderid "
                                       "where d.orderdetailid = ? and h.billstate = 1") +
                            open,
                        {f.referId})
                .toLongLong() == 0)
            throw bills::BillRefused(kSalesOrderUnfit);
        if (fresh &&
            !bills::quotedBillShown(p, kSalesOrderList, QStringLiteral("orderid"), QStringLiteral("ss_orderdetail"),
                                    QStringLiteral("orderdetailid"), f.referId))
            throw bills::BillRefused(kSalesOrderUnfit);
        sameGoods("ss_orderdetail", "orderdetailid");
        return;
    }
    case kQuotesShortage:
        if (p.db.scalar(QStringLiteral("select count(*) from st_shortstockdetail d join st_shortstock h on "
                                       "h.shortstockid = d.shortstockid where d.shortstockdetailid = ? and "
                                       "h.billstate = 1"),
                        {f.referId})
                .toLongLong() == 0)
            throw bills::BillRefused(kShortageUnfit);
        if (fresh && !bills::quotedBillShown(p, kShortageList, QStringLiteral("shortstockid"),
                                             QStringLiteral("st_shortstockdetail"),
                                             QStringLiteral("shortstockdetailid"), f.referId))
            throw bills::BillRefused(kShortageUnfit);
        sameGoods("st_shortstockdetail", "shortstockdetailid");
        recount(p, true, kQuotesShortage, f.referId);
        return;
    }
    throw bills::BillRefused(kBadSource.arg(f.referType));
}

// An open order's row: checked, its amounts and its counters (nothing received yet). A
// row closed by 终止 before the order was un-audited (closedBefore, its escqty before the
// change) stays closed: its escqty keeps to its notqty; a new row, or one never closed,
// is open.
void checkOrderRow(ProcCall &p, qint64 rowId, bool freshQuote, const Decimal &closedBefore = {})
{
    const RowFacts f = checkedRow(p, orderTables(), rowId);
    checkOrderQuote(p, f, freshQuote);
    const std::optional<lr::LineTotals> line = lr::storedLineTotals(f.newPrice, f.qty, f.taxRate);
    if (!line)
        throw bills::BillRefused(bills::kRowTooLarge.arg(f.name));
    const lr::LineTotals &t = *line;
    p.db.exec(QStringLiteral("update pp_orderdetail set amount = ?, taxamount = ?, goodsamount = ?, referqty = 0, "
                             "notqty = qty, escqty = ? where orderdetailid = ?"),
              {t.amount.toVariant(), t.tax.toVariant(), t.total.toVariant(),
               bills::closedAfterChange(closedBefore, f.qty).toVariant(), rowId});
    // Receipts quote an open order's row only in older account sets: it keeps counting them.
    recount(p, false, kQuotesOrder, rowId);
}

// ---------------------------------------------------------------- purchase bills

bool isReceipt(const Header &h) { return h.billtype == 0; }

// A bill row's quote: a receipt's 1 an order row, a return's 2 a receipt row, each of
// an audited bill of the same provider and goods and never quoted above its qty. A
// fresh quote names a row of a bill the operator's list of orders or of purchase bills
// shows him (the pickers offer no other).
void checkBillQuote(ProcCall &p, const Header &h, const RowFacts &f, bool fresh)
{
    if (f.referType == 0)
        return;
    if (f.referType == kQuotesOrder && isReceipt(h)) {
        const QString open = fresh ? QStringLiteral(" and d.escqty = 0") : QString();
        if (p.db.scalar(QStringLiteral("select count(*) from pp_orderdetail d join pp_order o on o.orderid = d.orderid "
                                       "where d.orderdetailid = ? and o.billstate = 1 and o.providerid = ? and "
                                       "d.goodsid = ?") +
                            open,
                        {f.referId, h.provider, f.goods})
                .toLongLong() == 0)
            throw bills::BillRefused(kOrderRowUnfit);
        if (fresh &&
            !bills::quotedBillShown(p, kOrderHeaderQuery, QStringLiteral("orderid"), QStringLiteral("pp_orderdetail"),
                                    QStringLiteral("orderdetailid"), f.referId))
            throw bills::BillRefused(kOrderRowUnfit);
        const auto [qty, quoted] = recount(p, false, kQuotesOrder, f.referId);
        // A row closed by 终止 while receipts quoted it awaits nothing beyond what they
        // quoted then: the closed quantity is off what its receipts may take.
        const Decimal closed = Decimal::fromVariant(
            p.db.scalar(QStringLiteral("select escqty from pp_orderdetail where orderdetailid = ?"), {f.referId}));
        const Decimal limit = qty - closed;
        if (quoted > limit)
            throw bills::BillRefused(kOverOrdered.arg(f.name, (limit - (quoted - f.qty)).toString()));
        return;
    }
    if (f.referType == kQuotesReceipt && !isReceipt(h)) {
        if (p.db.scalar(QStringLiteral("select count(*) from pp_purchasedetail d join pp_purchase r on r.purchaseid = "
                                       "d.purchaseid where d.purchasedetailid = ? and r.billstate = 1 and "
                                       "r.billtype = 0 and r.providerid = ? and d.goodsid = ?"),
                        {f.referId, h.provider, f.goods})
                .toLongLong() == 0)
            throw bills::BillRefused(kReceiptRowUnfit);
        if (fresh &&
            !bills::quotedBillShown(p, kBillHeaderQuery, QStringLiteral("purchaseid"),
                                    QStringLiteral("pp_purchasedetail"), QStringLiteral("purchasedetailid"), f.referId))
            throw bills::BillRefused(kReceiptRowUnfit);
        const auto [qty, quoted] = recount(p, false, kQuotesReceipt, f.referId);
        if (quoted > qty)
            throw bills::BillRefused(kOverReceived.arg(f.name, (qty - (quoted - f.qty)).toString()));
        return;
    }
    throw bills::BillRefused(kBadSource.arg(f.referType));
}

// A return quoting a receipt row asks the provider for no more than he was paid for the
// units it takes back, and together with the other returns quoting the row for no more
// than he was paid for all the units they take: that row's goods amount by its share of
// them, all of it once every unit is back (the rebates are items of their own, given back by
// the units: rebateGivenBack). An earlier return counts with what it asked; a return
// quoting nothing keeps any price. Its stock still leaves at the store's average cost.
void requireReturnsWithinReceipts(ProcCall &p, qint64 billId)
{
    const RowPacket sources =
        p.db.query(QStringLiteral("select distinct referbillid from pp_purchasedetail where purchaseid = ? and "
                                  "referbilltype = ? order by referbillid"),
                   {billId, kQuotesReceipt});
    for (const auto &source : sources.rows) {
        const qint64 receiptRow = source.value(0).toLongLong();
        const RowPacket received = p.db.query(
            QStringLiteral("select d.qty, d.goodsamount, h.billcode, g.name, (select coalesce(sum(q.qty), 0) from "
                           "pp_purchasedetail q where q.referbilltype = ? and q.referbillid = d.purchasedetailid), "
                           "(select coalesce(sum(q.goodsamount), 0) from pp_purchasedetail q where q.referbilltype = ? "
                           "and q.referbillid = d.purchasedetailid), (select coalesce(sum(q.goodsamount), 0) from "
                           "pp_purchasedetail q where q.referbilltype = ? and q.referbillid = d.purchasedetailid and "
                           "q.purchaseid = ?), (select coalesce(sum(q.qty), 0) from pp_purchasedetail q where "
                           "q.referbilltype = ? and q.referbillid = d.purchasedetailid and q.purchaseid = ?) from "
                           "pp_purchasedetail d join pp_purchase h on h.purchaseid = d.purchaseid left join aa_goods g "
                           "on g.goodsid = d.goodsid where d.purchasedetailid = ?"),
            {kQuotesReceipt, kQuotesReceipt, kQuotesReceipt, billId, kQuotesReceipt, billId, receiptRow});
        if (received.rows.isEmpty())
            continue; // the quote's check refuses a row quoting a receipt row that is gone
        const auto &r = received.rows.first();
        const Decimal qty = Decimal::fromVariant(r.value(0)), paid = Decimal::fromVariant(r.value(1));
        const Decimal returned = Decimal::fromVariant(r.value(4)), asked = Decimal::fromVariant(r.value(5));
        const Decimal own = Decimal::fromVariant(r.value(6)), ownQty = Decimal::fromVariant(r.value(7));
        if (!qty.isPositive())
            continue;
        // This bill's rows, at no more a unit than the receipt row, and with the others no
        // more than the share of the units they all take back (the shares' roundings
        // never add up to more than the row).
        const Decimal left = std::min(returnshares::unitsShare(paid, qty, ownQty),
                                      returnshares::unitsShare(paid, qty, returned) - (asked - own));
        if (own > left)
            throw bills::BillRefused(kOverPaid.arg(r.value(2).toString(), r.value(3).toString(),
                                                   (left.isNegative() ? Decimal() : left).toString()));
    }
}

// The amounts of a bill row: line totals and the purchase rebate by the goods' terms.
struct BillRowAmounts {
    lr::LineTotals line;
    Decimal rebate;
};
BillRowAmounts billRowAmounts(const RowFacts &f)
{
    // The stored prices stand as they are: the row rule derives nothing from them.
    const lr::Prices stored{Decimal(), Decimal(), f.newPrice};
    const lr::PurchaseRow r = lr::purchaseRow(stored, stored, f.qty, f.taxRate, f.rebate,
                                              {.rebateKind = f.rebateKind, .perUnit = f.rebatePerUnit,
                                               .rate = f.rebateRate});
    return {r.totals, r.rebate};
}

// The rebate a return's row quoting a receipt row gives back: what the client typed or
// the goods' terms give now, but never beyond what the units earned at the receipt
// (returnshares::rebateBack), shares to the cent as the items post them: returns of a
// third each give back 3.33, 3.34 and 3.33 of 10.
Decimal rebateGivenBack(ProcCall &p, qint64 rowId, const RowFacts &f, const Decimal &rebate)
{
    return returnshares::rebateBack(
        p, {QStringLiteral("pp_purchasedetail"), QStringLiteral("purchasedetailid"), kQuotesReceipt}, rowId, f.referId,
        rebate, openitems::kMoneyPlaces);
}

// An open bill's row: checked, its store, amounts and counters (nothing quoted,
// moved or delivered yet, its arrival not confirmed). Its 需拉货 is 0 (the generated
// stock bill moves it) or 1 (a delivery order hauls it): any other flag would leave its
// goods moved by neither.
void checkBillRow(ProcCall &p, const Header &h, qint64 rowId, bool freshQuote)
{
    const RowFacts f = checkedRow(p, billTables(), rowId);
    if (f.store <= 0)
        throw bills::BillRefused(kNoStore.arg(f.name));
    if (p.db.scalar(QStringLiteral("select count(*) from pp_purchasedetail where purchasedetailid = ? and "
                                   "pull in (0, 1)"),
                    {rowId})
            .toLongLong() == 0)
        throw bills::BillRefused(kBadPull.arg(f.name));
    stockbills::checkStore(p, f.store, 0, kNoStore.arg(f.name));
    checkBillQuote(p, h, f, freshQuote);
    // No amount of the row (its rebate by the goods' terms included) beyond its column.
    const std::optional<lr::LineTotals> line = lr::storedLineTotals(f.newPrice, f.qty, f.taxRate);
    const std::optional<Decimal> rebate = !line               ? std::nullopt
                                          : f.rebateKind == 1 ? f.qty.storedTimes(f.rebatePerUnit)
                                          : f.rebateKind == 0 ? std::optional<Decimal>(f.rebate)
                                                              : line->total.storedTimes(f.rebateRate);
    if (!rebate)
        throw bills::BillRefused(bills::kRowTooLarge.arg(f.name));
    BillRowAmounts a = billRowAmounts(f);
    if (!isReceipt(h) && f.referType == kQuotesReceipt)
        a.rebate = rebateGivenBack(p, rowId, f, a.rebate);
    p.db.exec(
        QStringLiteral("update pp_purchasedetail set amount = ?, taxamount = ?, goodsamount = ?, "
                       "rebatesamount = ?, referqty = 0, outinqty = 0, expressqty = 0, awoke = 0 "
                       "where purchasedetailid = ?"),
        {a.line.amount.toVariant(), a.line.tax.toVariant(), a.line.total.toVariant(), a.rebate.toVariant(), rowId});
    // Returns quote an open receipt's row only in older account sets: it keeps counting them.
    if (isReceipt(h))
        recount(p, false, kQuotesReceipt, rowId);
}

struct BillTotals {
    Decimal total, rebates;
};
BillTotals billTotals(ProcCall &p, qint64 id)
{
    const RowPacket r = p.db.query(
        QStringLiteral("select goodsamount, rebatesamount from pp_purchasedetail where purchaseid = ?"), {id});
    BillTotals t;
    for (const auto &row : r.rows) {
        t.total += Decimal::fromVariant(row.value(0));
        t.rebates += Decimal::fromVariant(row.value(1));
        // Each row's figures are below the limit, so the sums cannot wrap before.
        if (!Decimal::storable(t.total) || !Decimal::storable(t.rebates))
            throw bills::BillRefused(bills::kTotalTooLarge);
    }
    return t;
}

struct Money {
    QString code;
    QDateTime date;
    Decimal pay;
    qint64 chargeType = 0;
    qint64 maker = 0; // the bill's opid: its items' maker
};
Money moneyOf(ProcCall &p, qint64 id)
{
    const RowPacket r = p.db.query(
        QStringLiteral(
            "select billcode, billdate, payamount, chargetypeid, opid from pp_purchase where purchaseid = ?"),
        {id});
    const auto &h = r.rows.first();
    return {h.value(0).toString(), h.value(1).toDateTime(), Decimal::fromVariant(h.value(2)), h.value(3).toLongLong(),
            h.value(4).toLongLong()};
}

openitems::Side mainSide(const Header &h)
{
    return isReceipt(h) ? openitems::Side::Payable : openitems::Side::Receivable;
}
int mainKind(const Header &h) { return isReceipt(h) ? kReceiptPayable : kReturnReceivable; }
openitems::Side rebateSide(const Header &h)
{
    return isReceipt(h) ? openitems::Side::Receivable : openitems::Side::Payable;
}
int rebateKind(const Header &h) { return isReceipt(h) ? kReceiptRebate : kReturnRebate; }
stockbills::Source stockSource(const Header &h)
{
    return isReceipt(h) ? stockbills::Source::PurchaseIn : stockbills::Source::PurchaseReturn;
}

void refuseOn(const QString &why)
{
    if (!why.isEmpty())
        throw bills::BillRefused(why);
}

// The provider's items of an audited bill and the money paid at it.
void postItems(ProcCall &p, qint64 id, const Header &h, const BillTotals &t)
{
    const Money m = moneyOf(p, id);
    openitems::Ledger ledger = openitems::ledgerOf(p);
    refuseOn(ledger.post({.side = mainSide(h),
                          .chargeType = mainKind(h),
                          .sourceId = id,
                          .partnerId = h.provider,
                          .code = m.code,
                          .date = m.date,
                          .total = t.total,
                          .paid = m.pay,
                          .maker = m.maker}));
    if (t.rebates.isPositive())
        refuseOn(ledger.post({.side = rebateSide(h),
                              .chargeType = rebateKind(h),
                              .sourceId = id,
                              .partnerId = h.provider,
                              .code = m.code,
                              .date = m.date,
                              .total = t.rebates,
                              .paid = Decimal(),
                              .maker = m.maker}));
    if (m.pay.isPositive())
        refuseOn(ledger.bookOnMethod(m.chargeType, isReceipt(h) ? -m.pay : m.pay, bills::Purchasing, mainKind(h), id));
}

void withdrawItems(ProcCall &p, qint64 id, const Header &h)
{
    openitems::Ledger ledger = openitems::ledgerOf(p);
    refuseOn(ledger.withdraw(mainSide(h), mainKind(h), id));
    refuseOn(ledger.withdraw(rebateSide(h), rebateKind(h), id));
    refuseOn(ledger.unbook(bills::Purchasing, mainKind(h), id));
}

// The rows without pull go to one generated stock bill, at their business price;
// answers its id, 0 when every row is pulled.
qint64 generateStock(ProcCall &p, qint64 id, const Header &h)
{
    const RowPacket r = p.db.query(QStringLiteral("select purchasedetailid, goodsid, storeid, qty, newprice from "
                                                  "pp_purchasedetail where purchaseid = ? and pull = 0 "
                                                  "order by purchasedetailid"),
                                   {id});
    QList<stockbills::GeneratedRow> rows;
    for (const auto &row : r.rows)
        rows.append({.sourceRowId = row.value(0).toLongLong(),
                     .goodsId = row.value(1).toLongLong(),
                     .storeId = row.value(2).toLongLong(),
                     .qty = Decimal::fromVariant(row.value(3)),
                     .unitCost = Decimal::fromVariant(row.value(4))});
    return rows.isEmpty() ? 0 : stockbills::generate(p, stockSource(h), id, rows);
}

// The setting 采购审核后直接出入库: the bill's audit audits its generated stock bill
// too, and its un-audit un-audits that bill before removing it.
bool stockMovesWithAudit(ProcCall &p) { return accountSetting(p.db, QStringLiteral("purchaseinout")).toInt() != 0; }

// ---------------------------------------------------------------- counted changes

// 终止 of the order's rows (escqty set), within the operator's list of orders.
QString beforeClose(const tables::RowWrite &w)
{
    return bills::orderRowsClosable(w, QStringLiteral("pp_orderdetail"), QStringLiteral("pp_order"), kOrderHeaderQuery,
                                    kNotOpen);
}

// The closed rows' orders count their open lines again, in the write's transaction.
QString afterClose(const tables::RowWrite &w)
{
    openorders::recountOfLines(w.p.db, openorders::kPurchase, w.keys);
    return QString();
}

const tables::Registrar countedChanges({
    {.table = "pp_order",
     .setReader = tables::readPrintCount,
     .checkBefore = bills::printCountOnOneListed<39>,
     .stateColumns = {"printqty"},
     .stateChange = {"0300106", "0300206"}},
    {.table = "pp_purchase",
     .setReader = tables::readPrintCount,
     .checkBefore = bills::printCountOnOneListed<41>,
     .stateColumns = {"printqty"},
     .stateChange = {"0300306", "0300406"}},
    {.table = "pp_orderdetail",
     .setReader = tables::readRowClose,
     .checkBefore = beforeClose,
     .checkAfter = afterClose,
     .stateColumns = {"escqty"},
     .stateChange = {"0300103", "0300104", "0300303", "0300304"}},
});

// ---------------------------------------------------------------- print

// Report 100 an order, 101 a receipt, 102 a return: data set 0 the header as the list
// names it, 1 its rows; within the operator's scope.
const servicerules::PrintDataRegistrar orderPrint(0, 100, {QStringLiteral("0300106"), QStringLiteral("0300206")},
                                                  servicerules::headerAndRowsPrint(kOrderHeaderQuery, kOrderRowsQuery,
                                                                                   "orderid", "a purchase order"));
const servicerules::PrintDataRegistrar receiptPrint(0, 101, {QStringLiteral("0300306"), QStringLiteral("0300406")},
                                                    servicerules::headerAndRowsPrint(kBillHeaderQuery, kBillRowsQuery,
                                                                                     "purchaseid", "a purchase bill"));
const servicerules::PrintDataRegistrar returnPrint(0, 102, {QStringLiteral("0300306"), QStringLiteral("0300406")},
                                                   servicerules::headerAndRowsPrint(kBillHeaderQuery, kBillRowsQuery,
                                                                                    "purchaseid", "a purchase bill"));

// The row a change or delete names.
qint64 namedRow(ProcCall &p, const bills::BillTables &t)
{
    return bills::rowIdOf(*bills::gateOf(p.db), t.detail, t.detailKey, p.text(QStringLiteral("@strCondition")));
}

// The quoted counters of a bill's (or order's) rows that quote counted rows.
void recountQuotesOf(ProcCall &p, bool orderRows, const RowPacket &quotes)
{
    for (const auto &q : quotes.rows)
        recount(p, orderRows, q.value(0).toInt(), q.value(1).toLongLong(), true);
}

RowPacket quotesOf(ProcCall &p, const bills::BillTables &t, qint64 id)
{
    return p.db.query(QStringLiteral("select distinct referbilltype, referbillid from %1 where %2 = ? and "
                                     "referbilltype <> 0")
                          .arg(t.detail, t.headerKey),
                      {id});
}

// The edit step of either kind: the header's SET list, a new, changed or deleted row.
template <typename CheckRow>
int editStep(ProcCall &p, const bills::BillTables &t, bool orderRows, const QString &headerCondition,
             const QVariantList &headerParams, CheckRow checkRow, const QList<bills::QuotingRows> &quoters)
{
    switch (p.integer(QStringLiteral("@iFlag2"))) {
    case 0: bills::updateHeader(p, t, headerCondition, headerParams); return 0;
    case 1: checkRow(bills::insertDetail(p, t), true); return 0;
    case 2: {
        const qint64 row = namedRow(p, t);
        const Quote before = quoteOf(p, t, row);
        const QString goodsOf = QStringLiteral("select goodsid from %1 where %2 = ?").arg(t.detail, t.detailKey);
        const qint64 goods = p.db.scalar(goodsOf, {row}).toLongLong();
        bills::updateDetail(p, t);
        // A quoted row keeps the goods the quoting rows name.
        if (p.db.scalar(goodsOf, {row}).toLongLong() != goods &&
            bills::quotedBy(p.db, t, quoters, p.integer(QStringLiteral("@iTbid")), row))
            throw bills::BillRefused(kQuotedChange);
        const Quote after = quoteOf(p, t, row);
        if (!(before == after))
            recount(p, orderRows, before.type, before.id, true);
        checkRow(row, !(before == after));
        return 0;
    }
    case 3: {
        const qint64 row = namedRow(p, t);
        if (bills::quotedBy(p.db, t, quoters, p.integer(QStringLiteral("@iTbid")), row))
            throw bills::BillRefused(kQuotedDelete);
        const Quote before = quoteOf(p, t, row);
        bills::deleteDetail(p, t);
        recount(p, orderRows, before.type, before.id, true);
        return 0;
    }
    }
    throw bills::BillRefused(kBadAction);
}

// The create step of either kind: a new header of kind @iFlag from the header lists,
// with the next code of its series and the state "open", holding mustHold. Answers
// @strBillid and @iTbid.
int createStep(ProcCall &p, int kind, int series, const bills::BillTables &t, const QString &mustHold = {})
{
    if (p.integer(QStringLiteral("@iFlag")) != kind)
        throw bills::BillRefused(kBadBillType);
    const QString code = bills::drawBillCode(p, series);
    const qint64 id =
        bills::insertHeader(p, t, {QStringLiteral("billcode"), QStringLiteral("billstate"), QStringLiteral("printqty")},
                            {code, 0, 0}, mustHold);
    if (id == 0)
        throw bills::BillRefused(kBadBillType);
    p.out(QStringLiteral("@strBillid"), code);
    p.out(QStringLiteral("@iTbid"), id);
    return 0;
}

// The delete step of either kind: open bill @iTbid with its rows, unless a row of
// quoters quotes one of them; the counted rows it quoted are released.
int deleteStep(ProcCall &p, const bills::BillTables &t, bool orderRows, const QList<bills::QuotingRows> &quoters)
{
    const qint64 id = p.integer(QStringLiteral("@iTbid"));
    if (headerOf(p, t, id).state != 0)
        throw bills::BillRefused(kAuditedDelete);
    if (bills::quotedBy(p.db, t, quoters, id))
        throw bills::BillRefused(kQuotedDelete);
    const RowPacket quotes = quotesOf(p, t, id);
    p.db.exec(QStringLiteral("delete from %1 where %2 = ?").arg(t.detail, t.headerKey), {id});
    p.db.exec(QStringLiteral("delete from %1 where %2 = ?").arg(t.header, t.headerKey), {id});
    recountQuotesOf(p, orderRows, quotes);
    return 0;
}

} // namespace

// pp_order_create: a new purchase order from the header lists @strFldName/@strFldContent,
// with the next code of series 6 and the state "open". Answers @strBillid and @iTbid.
VENDREL_PROCEDURE(pp_order_create)
{
    return bills::guarded(p, [&] { return createStep(p, kOrderKind, kOrderSeries, orderTables()); });
}

// pp_order_edit: changes open order @iTbid: @iFlag2 0 the header's SET list, 1 a new
// row, 2 a changed row, 3 a deleted row (rows named by "orderdetailid=<id>").
VENDREL_PROCEDURE(pp_order_edit)
{
    return bills::guarded(p, [&] {
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        if (headerOf(p, orderTables(), id).state != 0)
            throw bills::BillRefused(kAudited);
        // What 终止 closed of a changed row, read before the client's values are written.
        const Decimal closed = p.integer(QStringLiteral("@iFlag2")) == 2
                                   ? Decimal::fromVariant(p.db.scalar(
                                         QStringLiteral("select escqty from pp_orderdetail where orderdetailid = ? and "
                                                        "orderid = ?"),
                                         {namedRow(p, orderTables()), id}))
                                   : Decimal();
        return editStep(
            p, orderTables(), true, {}, {}, [&](qint64 row, bool fresh) { checkOrderRow(p, row, fresh, closed); },
            orderQuoters());
    });
}

// pp_order_finish: after the rows of a save that changed order @iTbid: the provider, the
// header's lookups, the rows' stores, the lengths of its texts and at least one row.
VENDREL_PROCEDURE(pp_order_finish)
{
    return bills::guarded(p, [&] {
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        const Header h = headerOf(p, orderTables(), id);
        if (h.state != 0)
            return 0; // an audited order was not changed by this save (its change was refused)
        checkHeaderLookups(p, orderTables(), id, h.provider);
        // A row's store may be left for the receipt (null or 0), but one it names is on file.
        bills::checkRowLookups(p, orderTables(), id, {bills::lookups::kRowStore});
        checkTexts(p, orderTables(), id, kOrderTexts);
        bills::requireRows(p, orderTables(), id);
        return 0;
    });
}

// pp_order_pass: audits open order @iTbid; it records its auditor and time.
VENDREL_PROCEDURE(pp_order_pass)
{
    return bills::guarded(p, [&] {
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        const Header h = headerOf(p, orderTables(), id);
        if (h.state != 0)
            throw bills::BillRefused(kAlreadyAudited);
        requireProvider(p, orderTables(), id, h.provider);
        bills::requireRows(p, orderTables(), id);
        bills::stampAudited(p, QStringLiteral("pp_order"), QStringLiteral("orderid"), id);
        openorders::recount(p.db, openorders::kPurchase, id);
        return 0;
    });
}

// pp_order_unpass: takes the audit of order @iTbid back while no purchase bill quotes it.
VENDREL_PROCEDURE(pp_order_unpass)
{
    return bills::guarded(p, [&] {
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        if (headerOf(p, orderTables(), id).state != 1)
            throw bills::BillRefused(kNotAudited);
        if (p.db.scalar(QStringLiteral("select count(*) from pp_orderdetail where orderid = ? and referqty <> 0"), {id})
                .toLongLong() > 0)
            throw bills::BillRefused(kOrderQuoted);
        bills::clearAudited(p, QStringLiteral("pp_order"), QStringLiteral("orderid"), id);
        openorders::recount(p.db, openorders::kPurchase, id);
        return 0;
    });
}

// pp_order_delete: deletes open order @iTbid with its rows, unless a receipt quotes one
// of them; the shortage rows it quoted are released.
VENDREL_PROCEDURE(pp_order_delete)
{
    return bills::guarded(p, [&] { return deleteStep(p, orderTables(), true, orderQuoters()); });
}

// pp_purchase_create: a new purchase bill (billtype 0 receipt, 1 return) from the
// header lists, with the next code of series 7 and the state "open". Answers
// @strBillid and @iTbid.
VENDREL_PROCEDURE(pp_purchase_create)
{
    return bills::guarded(
        p, [&] { return createStep(p, kBillKind, kBillSeries, billTables(), QStringLiteral("billtype in (0, 1)")); });
}

// pp_purchase_edit: changes open bill @iTbid: @iFlag2 0 the header's SET list (its
// billtype stays), 1 a new row, 2 a changed row, 3 a deleted row.
VENDREL_PROCEDURE(pp_purchase_edit)
{
    return bills::guarded(p, [&] {
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        const Header h = headerOf(p, billTables(), id);
        if (h.state != 0)
            throw bills::BillRefused(kAudited);
        const int ret = editStep(
            p, billTables(), false, QStringLiteral("billtype = ?"), {h.billtype},
            [&](qint64 row, bool fresh) { checkBillRow(p, headerOf(p, billTables(), id), row, fresh); }, billQuoters());
        if (headerOf(p, billTables(), id).billtype != h.billtype)
            throw bills::BillRefused(kBadBillType);
        return ret;
    });
}

// pp_purchase_finish: after the rows of a save that changed bill @iTbid: the header's
// checks, the rows' quotes against the provider, and totalamount from the rows.
VENDREL_PROCEDURE(pp_purchase_finish)
{
    return bills::guarded(p, [&] {
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        const Header h = headerOf(p, billTables(), id);
        if (h.state != 0)
            return 0; // an audited bill was not changed by this save (its change was refused)
        checkHeaderLookups(p, billTables(), id, h.provider);
        const RowPacket r = p.db.query(QStringLiteral("select invoiceno, remark, payamount, chargetypeid, chargedate "
                                                      "from pp_purchase where purchaseid = ?"),
                                       {id});
        const auto &row = r.rows.first();
        if (gbkBytes(row.value(0).toString()) > 50)
            throw bills::BillRefused(kInvoiceTooLong);
        if (gbkBytes(row.value(1).toString()) > 100)
            throw bills::BillRefused(kRemarkTooLong);
        bills::requireRows(p, billTables(), id);
        // A provider changed after the rows were quoted: the quotes are checked again (a
        // row's goods stopped since stays, as on the rows the save did not quote from).
        const RowPacket quoting = p.db.query(
            QStringLiteral("select purchasedetailid from pp_purchasedetail where purchaseid = ? and referbilltype <> 0"),
            {id});
        for (const auto &q : quoting.rows)
            checkBillQuote(p, h, checkedRow(p, billTables(), q.value(0).toLongLong(), false), false);
        if (!isReceipt(h))
            requireReturnsWithinReceipts(p, id);
        const BillTotals t = billTotals(p, id);
        const Decimal pay = Decimal::fromVariant(row.value(2));
        if (pay.isNegative())
            throw bills::BillRefused(kPayNegative);
        // The payable is posted to the cent: a total of four places is paid in full by
        // itself or by the cent the item holds, whichever is higher.
        if (pay > t.total && pay > t.total.rounded(openitems::kMoneyPlaces))
            throw bills::BillRefused(kPayTooHigh.arg(pay.toString(), t.total.toString()));
        if (pay.isPositive() && row.value(3).toLongLong() <= 0)
            throw bills::BillRefused(kNoChargeType);
        // An empty date text is stored as the empty date (1900-01-01): no settlement date either.
        if (pay.isPositive() && bills::noBillDate(row.value(4)))
            throw bills::BillRefused(kNoChargeDate);
        p.db.exec(QStringLiteral("update pp_purchase set totalamount = ? where purchaseid = ?"),
                  {t.total.toVariant(), id});
        return 0;
    });
}

// pp_purchase_pass: audits open bill @iTbid: the provider's items, the money paid at
// the bill and the generated stock bill; the bill records its auditor and time.
VENDREL_PROCEDURE(pp_purchase_pass)
{
    return bills::guarded(p, [&] {
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        const Header h = headerOf(p, billTables(), id);
        if (h.state != 0)
            throw bills::BillRefused(kAlreadyAudited);
        requireProvider(p, billTables(), id, h.provider);
        bills::requireRows(p, billTables(), id);
        if (!isReceipt(h))
            requireReturnsWithinReceipts(p, id);
        const BillTotals t = billTotals(p, id);
        p.db.exec(QStringLiteral("update pp_purchase set billstate = 1, totalamount = ?, empid = ?, empdate = ? "
                                 "where purchaseid = ?"),
                  {t.total.toVariant(), p.actingOp(), p.now(), id});
        postItems(p, id, h, t);
        if (const qint64 inout = generateStock(p, id, h); inout > 0 && stockMovesWithAudit(p))
            stockbills::auditGenerated(p, inout);
        return 0;
    });
}

// pp_purchase_unpass: takes the audit of bill @iTbid back while nothing used it.
VENDREL_PROCEDURE(pp_purchase_unpass)
{
    return bills::guarded(p, [&] {
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        const Header h = headerOf(p, billTables(), id);
        if (h.state != 1)
            throw bills::BillRefused(kNotAudited);
        // With the setting the stock its audit moved goes back first; a row quoted or on
        // a delivery order holds the bill before that.
        if (stockMovesWithAudit(p)) {
            if (p.db.scalar(QStringLiteral("select count(*) from pp_purchasedetail where purchaseid = ? and "
                                           "(referqty <> 0 or expressqty <> 0)"),
                            {id})
                    .toLongLong() > 0)
                throw bills::BillRefused(kBillQuoted);
            stockbills::unauditGenerated(p, stockSource(h), id);
        }
        if (p.db.scalar(QStringLiteral("select count(*) from pp_purchasedetail where purchaseid = ? and "
                                       "(referqty <> 0 or outinqty <> 0 or expressqty <> 0)"),
                        {id})
                .toLongLong() > 0)
            throw bills::BillRefused(kBillQuoted);
        refuseOn(stockbills::removeOpen(p, stockSource(h), id));
        withdrawItems(p, id, h);
        bills::clearAudited(p, QStringLiteral("pp_purchase"), QStringLiteral("purchaseid"), id);
        return 0;
    });
}

// pp_purchase_delete: deletes open bill @iTbid with its rows, unless a return or a
// delivery row quotes one of them; the rows it quoted are released.
VENDREL_PROCEDURE(pp_purchase_delete)
{
    return bills::guarded(p, [&] { return deleteStep(p, billTables(), false, billQuoters()); });
}

namespace {
const QString kReturnNotInYet = QStringLiteral("采购单【%1】的产品【%2】尚未入库，退货不能出库！");
} // namespace

// A return's units go out only after they came in: while the receipt's own generated
// bill (or the 拉货 order of a row to be fetched) has not brought them in, a return's
// out-bill audited would take out of the store units that never came into it, other
// goods of the store in their place (the stock lower until the receipt's stock-in, for
// good if it is never audited). Asked as a return row's counter rises: the receipt row
// it quotes has brought in at least what the audited returns quoting it have taken out.
void purchase::requireReceiptCameIn(ProcCall &p, qint64 returnRowId, const Decimal &qty)
{
    if (!qty.isPositive())
        return;
    if (const auto beyond = stockbills::returnedBeyondMoved(p,
                                                            {.rows = QStringLiteral("pp_purchasedetail"),
                                                             .rowKey = QStringLiteral("purchasedetailid"),
                                                             .head = QStringLiteral("pp_purchase"),
                                                             .headKey = QStringLiteral("purchaseid"),
                                                             .returnQuotes = kQuotesReceipt},
                                                            returnRowId))
        throw bills::BillRefused(kReturnNotInYet.arg(beyond->code, beyond->goods));
}
