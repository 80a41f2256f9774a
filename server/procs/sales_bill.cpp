// SPDX-License-Identifier: GPL-3.0-or-later
// The sale bill (bill family 1, kind 1; retail typeflag 0, wholesale 1): its create,
// change, finish, audit, un-audit and delete procedures.
//
// Business rules, each checked where it is written below:
// - Rights by the bill's typeflag: add 0400303 retail / 0400403 wholesale, change
//   0400304 / 0400404, audit 0400307 / 0400407 (or the list's 0400507); un-audit
//   0400508 and delete 0400505 for both (the bill rule of the family checks those).
//   The forms' 审核 saves and audits with 0400307 / 0400407 alone, as their buttons
//   test only that right.
// - A bill changes only while it is open (billstate 0); the server writes its code
//   (series 10), state, auditor, print count, discount authoriser, the rows' counters
//   (referqty, outinqty, expressqty) and cost (the goods' cost price, but a return's
//   row quoting a sale-out row the cost price that row holds, taken again at every save
//   of the open bill, and once the stock ledger has moved the row's goods the unit value
//   it booked for them, sales_cost.h), and every amount: whatever totals the client
//   sends are recomputed at the end of each save.
// - Header: a customer that exists; a bill date; the invoice kind, settlement method,
//   freight mode, shop, department and salesman on file or none; a customer the save
//   puts there is a customer (or the walk-in customer 1), a shop a shop; billtype 0 sale-out or
//   1 return; saletype 0, 1, 2 or 5 (wholesale only 0); the shop of a retail bill when the setting saleshop is on;
//   invoiceno, linkman and phone at most 50 and adr and remark at most 100 bytes (GBK);
//   0 <= payamount <= amount due or that amount to the cent (as its item is posted),
//   whichever is higher, with a settlement method and date when above 0; no
//   discamount below 0 (header or row); a retail bill's discamount is the sum of its
//   rows' discamount; factamount = totalamount = Σ goodsamount - discamount; at
//   least one row.
// - Rows: goods in use, qty above 0, typeflag 0, taxrate 0 or above, a typed rebate 0
//   or above; amounts, subsidy
//   (retail) and rebate (wholesale) by the shared line rules (a return's row quoting a
//   sale-out row takes back no more of that row's rebate than its units earned there,
//   also when the rules bring it to goods' terms grown since:
//   rebateTakenBack, rebateKeptBack), each figure, amount and
//   the bill's total within what its column holds; costprice from the goods (a return's
//   row quoting a sale-out row: from that row); a store on file or none (null or 0,
//   which the audit takes only on a delivered row); its ticks deliver, install and qift
//   are stored as 1 or 0 (a ticked flag sent as -1 or any other number but 0 as 1, by
//   the gate, server/core/gatecache.cpp). A retail sale-out row takes the
//   promotion plan in force when the setting promotionplan is on.
// - Lowest discount: an operator holding 2702202 (not an administrator) gives no row
//   the save adds or changes, but a free gift (business price 0), a discount (nor a
//   price ratio newprice/oldprice, nor a price below 0) and no bill a new or changed whole discount below his
//   lowdisc1 (retail) / lowdisc2 (wholesale), or, when the save proved an authoriser,
//   below the authoriser's own in its place (higher or lower). A row such a save
//   prices (adds, or changes its goods, list price, gift mark or quote), but a free
//   gift or a row a plan prices, carries as oldprice the customer's price of his kind
//   (the goods' sale price for his last price when he has none), a quoted row its
//   source's, or a price the price chooser offers where the form takes it (wholesale
//   bills and bills saved before).
// - Minimum price: with the setting saleoutpricelimit, a sale-out row (but a free gift)
//   priced below its goods' lowprice (above 0) asks for an authoriser (E_Accredit),
//   unless the request carries a proven waiver; a named but unproven one is refused.
// - Available stock: with the setting saleoutvalidstock, a sale-out is saved and
//   audited only while its rows of each goods and store (together) ask no more than
//   the store's stock less what other bills reserve there; returns, goods that may go
//   below zero and rows without a store are not held by it.
// - Invoice number: with the setting repeatsaleinvoiceno, a sale-out's invoice number,
//   when it has one, is on no other sale-out (a return carries its sale's number).
// - Audit: the open item of the customer (receivable 3 retail / 4 wholesale for a
//   sale-out, payable 23 / 24 for a return; total the amount due, paid at source
//   payamount on the settlement method's account); one open generated stock bill of
//   the rows without delivery (deliver 0), audited at once with the setting saleinout
//   (the ledger then refuses the whole audit for short stock or a store outside the
//   auditor's assignment), where a return's row quoting a sale-out row whose goods have
//   left (stock_leftat.h) comes back at the value they left at; the commission lines
//   of maker and salesmen, on the rows' cost prices as they stand once the audit is
//   done (with saleinout the cost the goods moved at, sales_cost.h; else the estimate,
//   which the stock keeper's later audit does not give them again); the member points the bill redeems and earns
//   (sales_points.h); a return's row quoting a sale row gives back no more of that
//   row's redeemed points than its share by quantity (all that is left once the row is
//   taken back in full).
// - The stock keeper's un-audit of a sale-out's generated bill is refused while a row
//   would keep fewer machines out than its installation orders count (install_sources.h),
//   or fewer units out than the audited returns quoting it brought back in.
// - Un-audit: refused while a row is quoted (referqty) or on delivery orders
//   (expressqty), a live installation order names a row, a delivered row (deliver 1)
//   has moved, the generated stock bill is audited (with saleinout it is un-audited
//   first), the ledger refuses to withdraw the item, or the points the bill moved
//   would lower the customer's balance below 0; else everything the audit made is
//   taken back.
// - Delete: open bills only, with their rows, commission and coupon lines; refused
//   while a reconciliation bill claims it or a row is quoted by a return, a delivery
//   order or a live installation order (older account sets hold such open bills), and
//   so is the change deleting such a row or giving it other goods.
// - With the setting updatecustomer the contact, phone and address a save writes
//   become the customer's record once the save is finished (customers_contacts.h).
// - Quoted rows (referbilltype, referbillid): 1 an open row of an audited sales order,
//   only on sale-outs; 2 a row of an audited sale-out of the same typeflag, only on
//   returns; 5 an audited sales contract in force that lists the row's goods, only on
//   retail sale-outs; each of the bill's customer. A row that comes to quote an order or sale-out row names one
//   of a bill the operator's list shows him (the open-order and sale pickers' scope).
//   The rows quoting one order or sale-out row never exceed its qty (an order row's
//   less what 终止 closed of it), nor those quoting a sale-out row with delivery what
//   its 送货 orders moved out less what their sign-ins sent back (the rest never left
//   the store; asked again at the return's audit), nor do the returns quoting a sale-out
//   row pay back more than the customer paid for the units they take (its goods amount
//   less subsidy and share of 优惠金额: requireRefundsWithinSales; nor those quoting one
//   sale bill more than its amount due: requireRefundsWithinSaleBills; asked again at
//   the audit); a return of a sale an audited reconciliation bill claims leaves the claim
//   within the subsidy of the units kept (requireReconciledSubsidies, save and audit);
//   the source's referqty (and an order row's notqty)
//   follows every save, change and removal of them. What a removed row gave back of an
//   order row closed by 终止 is closed with the row (escqty): no sale quotes a closed
//   row afresh.
#include "common/linerules.h"
#include "common/text.h"
#include "server/core/accountsettings.h"
#include "server/core/admission.h"
#include "server/core/billregistry.h"
#include "server/core/formula.h"
#include "server/core/openitems.h"
#include "server/core/openlines.h"
#include "server/core/openorders.h"
#include "server/core/refusals.h"
#include "server/core/session.h"
#include "server/core/tableregistry.h"
#include "server/procs/available_stock.h"
#include "server/procs/commission_lines.h"
#include "server/procs/customer_prices.h"
#include "server/procs/customers_contacts.h"
#include "server/procs/install_sources.h"
#include "server/procs/office_smsrules.h"
#include "server/procs/return_shares.h"
#include "server/procs/sales_cost.h"
#include "server/procs/sales_points.h"
#include "server/procs/stock_bills.h"
#include "server/procs/stock_leftat.h"
#include "server/queries/subsidy.h"

#include <QHash>
#include <QMap>
#include <QSet>

using namespace vendrel;
using namespace vendrel::server;
namespace bills = vendrel::server::bills;
namespace tables = vendrel::server::tables;
namespace lr = vendrel::linerules;
namespace queries = vendrel::server::queries;

namespace {

constexpr int kSaleKind = 1;
constexpr int kCodeSeries = 10;
// The item kinds of a sale in the open-item ledger, and the account journal's
// family for the money paid at the sale.
constexpr int kRetailReceivable = 3, kWholesaleReceivable = 4, kRetailPayable = 23, kWholesalePayable = 24;
// Commission lines of sale bills.
constexpr int kCommissionReferKind = 0;
// What a row quotes (referbilltype): an order row, a sale-out row, a contract.
constexpr int kQuotesOrder = 1, kQuotesSale = 2, kQuotesContract = 5;

const QString kNoBill = QStringLiteral("单据不存在，请刷新后重试！");
const QString kAudited = QStringLiteral("单据已审核，不能修改！");
const QString kAuditedDelete = QStringLiteral("单据已审核，不能删除！");
const QString kAlreadyAudited = QStringLiteral("单据已审核！");
const QString kNotAudited = QStringLiteral("单据未审核！");
const QString kBadBillType = QStringLiteral("单据类型错误！");
const QString kBadSaleType = QStringLiteral("销售类型错误！");
const QString kBadAction = QStringLiteral("操作类型错误！");
const QString kNoCustomer = QStringLiteral("客户名称不能为空，请重新选择！");
const QString kNoShop = QStringLiteral("购买商场不能为空，请重新选择！");
const QString kPayTooHigh = QStringLiteral("本次现结金额(%1)大于应结金额(%2)！");
const QString kPayNegative = QStringLiteral("本次现结金额不能小于0！");
const QString kNoChargeType = QStringLiteral("结算方式不能为空！");
const QString kNoChargeDate = QStringLiteral("结算日期不能为空！");
const QString kDiscMismatch = QStringLiteral("优惠金额和明细不对应，请核对！");
const QString kDiscNegative = QStringLiteral("优惠金额不能小于0！");
const QString kRowDiscNegative = QStringLiteral("产品【%1】的优惠金额不能小于0！");
const QString kRowRateNegative = QStringLiteral("产品【%1】的税率不能小于0！");
const QString kRowRebateNegative = QStringLiteral("产品【%1】的返利金额不能小于0！");
using bills::kNoRows;
const QString kInvoiceTooLong = QStringLiteral("发票号码太长！");
const QString kLinkmanTooLong = QStringLiteral("联系人太长！");
const QString kPhoneTooLong = QStringLiteral("联系电话太长！");
const QString kAddressTooLong = QStringLiteral("地址太长！");
const QString kRemarkTooLong = QStringLiteral("备注内容太长！");
const QString kNoGoods = QStringLiteral("产品不存在！");
const QString kGoodsStopped = QStringLiteral("产品【%1】已停用！");
const QString kBadQty = QStringLiteral("产品【%1】的数量必须大于零！");
const QString kBadRowKind = QStringLiteral("明细类型错误！");
const QString kRetailLowDisc = QStringLiteral("客户折扣低于最低折扣，请重新输入！");
const QString kWholesaleLowDisc = QStringLiteral("折扣低于最低折扣，请重新输入！");
const QString kBillLowDisc = QStringLiteral("整单折扣低于最低折扣，请重新输入！");
const QString kBelowMinimum = QStringLiteral("产品【%1】的业务单价(%2)低于最低售价(%3)");
const QString kWaiverUnproven = QStringLiteral("请确认授权人的可操作权限！");
const QString kNoStore = QStringLiteral("产品【%1】的仓库不能为空！");
const QString kQuoted = QStringLiteral("该单据已被其它单据引用，不能反审核！");
const QString kDelivered = QStringLiteral("该单据的送货明细已出入库，不能反审核！");
const QString kInstalled = QStringLiteral("该单据已被安装单引用，不能反审核！");
const QString kQuotedDelete = QStringLiteral("该单据已被其它单据引用，不能删除！");
const QString kQuotedChange = QStringLiteral("该单据已被其它单据引用，不能修改！");
const QString kReconciledDelete = QStringLiteral("该单据已被对帐单【%1】引用，不能删除！");
const QString kInstalledOut = QStringLiteral("销售单【%1】出库的机器已登记安装单，不能反审核！");
const QString kReturnedIn = QStringLiteral("销售单【%1】出库的产品【%2】已退货入库，不能反审核！");
const QString kNotOutYet = QStringLiteral("销售单【%1】的产品【%2】尚未出库，退货不能入库！");
const QString kWaiverLog = QStringLiteral("低于最低售价授权销售");
const QString kStockShort = QStringLiteral("产品【%1】在仓库【%2】的可用库存(%3)不足，不能销售开单！");
const QString kInvoiceRepeated = QStringLiteral("发票号码【%1】已在销售单【%2】中使用，不能重复！");

const bills::BillTables &saleTables()
{
    static const bills::BillTables t{
        QStringLiteral("ss_sale"),
        QStringLiteral("saleid"),
        QStringLiteral("ss_saledetail"),
        QStringLiteral("saledetailid"),
        {QStringLiteral("billcode"), QStringLiteral("billstate"), QStringLiteral("empid"), QStringLiteral("empdate"),
         QStringLiteral("printqty"), QStringLiteral("accreditstaffid")},
        {QStringLiteral("referqty"), QStringLiteral("outinqty"), QStringLiteral("expressqty")},
    };
    return t;
}

const tables::Registrar billRule({tables::BillRule{.family = bills::Sales,
                                                   .kind = kSaleKind,
                                                   .add = {"0400303", "0400403"},
                                                   .change = {"0400304", "0400404"},
                                                   .remove = {"0400505"},
                                                   .audit = {"0400307", "0400407", "0400507"},
                                                   .unaudit = {"0400508"},
                                                   .auditedSave = {"0400307", "0400407"},
                                                   .list = 59,
                                                   .listKey = "saleid"}});

struct KindRegistration {
    KindRegistration()
    {
        bills::registerKind(bills::Sales, kSaleKind, bills::Step::Create, QStringLiteral("ss_sale_create"));
        bills::registerKind(bills::Sales, kSaleKind, bills::Step::Edit, QStringLiteral("ss_sale_edit"));
        bills::registerKind(bills::Sales, kSaleKind, bills::Step::Check, QStringLiteral("ss_sale_finish"));
        bills::registerKind(bills::Sales, kSaleKind, bills::Step::Audit, QStringLiteral("ss_sale_pass"));
        bills::registerKind(bills::Sales, kSaleKind, bills::Step::Unaudit, QStringLiteral("ss_sale_unpass"));
        bills::registerKind(bills::Sales, kSaleKind, bills::Step::Delete, QStringLiteral("ss_sale_delete"));
    }
} kindRegistration;

// Whether a row of sale bill id (or its one row rowId when above 0) is quoted: taken back
// by a return, on a delivery order, or registered by a live installation order (neither
// cancelled nor ended cancelled). An open bill is quoted by none (its un-audit is refused
// while one is) but in older account sets, whose quoting rows would be left naming a row
// that is gone.
bool rowsQuoted(ProcCall &p, qint64 id, qint64 rowId = 0)
{
    const QString one = rowId > 0 ? QStringLiteral(" and saledetailid = ?") : QString();
    const QVariantList params = rowId > 0 ? QVariantList{id, rowId} : QVariantList{id};
    if (p.db.scalar(QStringLiteral("select count(*) from ss_saledetail where saleid = ? and "
                                   "(referqty <> 0 or expressqty <> 0)") +
                        one,
                    params)
            .toLongLong() > 0)
        return true;
    return install::registeredFrom(p.db, 1, id, rowId);
}

// The machines a sale-out's audited generated bill moved out, taken back in, would leave
// a row fewer machines out than the installation orders registered from it count.
QString installedStandOut(ProcCall &p, stockbills::Source s, qint64 saleId)
{
    const RowPacket r =
        p.db.query(QStringLiteral("select d.referbillid, d.qty from st_inoutdetail d join st_inout i on "
                                  "i.inoutid = d.inoutid where i.referbilltype = ? and "
                                  "i.referbillid = ? and i.billstate = 1 and d.referbillid > 0"),
                   {int(s), saleId});
    if (!install::takesBackInstalled(p.db, r))
        return {};
    return kInstalledOut.arg(
        p.db.scalar(QStringLiteral("select billcode from ss_sale where saleid = ?"), {saleId}).toString());
}

// The goods a sale-out's audited generated bill moved out, taken back in, would leave a
// row fewer units out than the audited returns quoting it have brought back in: they
// would be in stock twice, once by the return and once by the un-audit.
QString returnedStandOut(ProcCall &p, stockbills::Source s, qint64 saleId)
{
    const QString goods = stockbills::goodsReturnedMeanwhile(p,
                                                             {.source = s,
                                                              .rows = QStringLiteral("ss_saledetail"),
                                                              .rowKey = QStringLiteral("saledetailid"),
                                                              .head = QStringLiteral("ss_sale"),
                                                              .headKey = QStringLiteral("saleid"),
                                                              .returnQuotes = kQuotesSale},
                                                             saleId);
    if (goods.isEmpty())
        return {};
    return kReturnedIn.arg(
        p.db.scalar(QStringLiteral("select billcode from ss_sale where saleid = ?"), {saleId}).toString(), goods);
}

// A return's units come in only after they went out: while the sale-out's own generated
// bill is still open, a return's in-bill audited would bring into the store units that
// never left it (the stock one higher until the out bill's audit, for good if it is never
// audited). Asked as a return row's counter rises: the sale-out row it quotes has moved
// out at least what the audited returns quoting it have brought in.
void returnCameIn(ProcCall &p, qint64 returnRowId, const Decimal &qty)
{
    if (!qty.isPositive())
        return;
    if (const auto beyond = stockbills::returnedBeyondMoved(p,
                                                            {.rows = QStringLiteral("ss_saledetail"),
                                                             .rowKey = QStringLiteral("saledetailid"),
                                                             .head = QStringLiteral("ss_sale"),
                                                             .headKey = QStringLiteral("saleid"),
                                                             .returnQuotes = kQuotesSale},
                                                            returnRowId))
        throw bills::BillRefused(kNotOutYet.arg(beyond->code, beyond->goods));
}

stockbills::SourceSpec sourceOf(stockbills::Source s)
{
    const bool saleOut = s == stockbills::Source::RetailSale || s == stockbills::Source::WholesaleSale;
    return {.source = s,
            .header = QStringLiteral("ss_sale"),
            .key = QStringLiteral("saleid"),
            .code = QStringLiteral("billcode"),
            .detail = QStringLiteral("ss_saledetail"),
            .detailKey = QStringLiteral("saledetailid"),
            .counter = QStringLiteral("outinqty"),
            .department = QStringLiteral("departmentid"),
            .salesman = QStringLiteral("salesmanid"),
            .moved = saleOut ? nullptr : returnCameIn,
            // The rows' goods moved by their generated stock bill (or back by its
            // un-audit): their cost prices follow what the ledger booked (sales_cost.h).
            .settled = salecost::settle,
            .unauditRefusal = saleOut ? std::function<QString(ProcCall &, qint64)>([s](ProcCall &p, qint64 saleId) {
                if (QString why = installedStandOut(p, s, saleId); !why.isEmpty())
                    return why;
                return returnedStandOut(p, s, saleId);
            })
                                      : nullptr,
            .leftAt = saleOut ? nullptr : leftat::quotedSaleRows};
}
const stockbills::SourceRegistrar retailOut(sourceOf(stockbills::Source::RetailSale));
const stockbills::SourceRegistrar retailBack(sourceOf(stockbills::Source::RetailReturn));
const stockbills::SourceRegistrar wholesaleOut(sourceOf(stockbills::Source::WholesaleSale));
const stockbills::SourceRegistrar wholesaleBack(sourceOf(stockbills::Source::WholesaleReturn));

// Sale-out rows of open and audited bills hold stock until it has left. What a 送货
// order's sign-in sent back leaves the row's outinqty once it is back in the store, and
// is held again until it is delivered again.
constexpr int kReservedKind = 3;
const openlines::Registrar
    reserved({{.name = QStringLiteral("ss_sale"),
               .kind = openlines::Kind::Reserved,
               .referBillType = kReservedKind,
               .from = QStringLiteral("ss_saledetail d join ss_sale h on h.saleid = d.saleid"),
               .where = QStringLiteral("h.billtype = 0 and d.qty > d.outinqty"),
               .goods = QStringLiteral("d.goodsid"),
               .store = QStringLiteral("d.storeid"),
               .qty = QStringLiteral("d.qty - d.outinqty"),
               .billId = QStringLiteral("h.saleid"),
               .billCode = QStringLiteral("h.billcode"),
               .billDate = QStringLiteral("h.billdate"),
               .billType = QStringLiteral("case h.typeflag when 0 then '零售出库' else '批发出库' end")}});

struct Bill {
    qint64 id = 0;
    int state = 0, typeflag = 0, billtype = 0, saletype = 0;
    bool retail() const { return typeflag == 0; }
    bool saleOut() const { return billtype == 0; }
};

// The memo keys of a bill, made once for the bill in hand (every row of a save asks
// for several of them).
struct BillKeys {
    qint64 id = -1;
    QString bill, department, lowest, marked, rowsBefore, kept, created, changeRight, discChanged, priced;
};
const BillKeys &keysOf(qint64 id)
{
    thread_local BillKeys k;
    if (k.id != id) {
        const QString n = QString::number(id);
        k = {id,
             QStringLiteral("ss_sale.bill:") + n,
             QStringLiteral("ss_sale.department:") + n,
             QStringLiteral("ss_sale.lowest:") + n,
             QStringLiteral("ss_sale.marked:") + n,
             QStringLiteral("ss_sale.rowsBefore:") + n,
             QStringLiteral("ss_sale.kept:") + n,
             QStringLiteral("ss_sale.created:") + n,
             QStringLiteral("ss_sale.changeRight:") + n,
             QStringLiteral("ss_sale.discChanged:") + n,
             QStringLiteral("ss_sale.priced:") + n};
    }
    return k;
}
const QString &memoKey(qint64 id) { return keysOf(id).bill; }

QString contactsKey(qint64 id) { return QStringLiteral("ss_sale.contacts:") + QString::number(id); }

// The header columns a save wrote (a column list or a SET list), for the customer
// record once the save is finished.
void noteContacts(ProcCall &p, qint64 id, bool created)
{
    auto g = bills::gateOf(p.db);
    QStringList names;
    if (created) {
        if (const gate::Fragment f = g->columnList(QStringLiteral("ss_sale"), p.text(QStringLiteral("@strFldName"))))
            names = f.names;
    } else if (const gate::Assignments list =
                   g->assignments(QStringLiteral("ss_sale"), p.text(QStringLiteral("@strFldContent")))) {
        for (const gate::Assignment &a : list.items)
            names << a.column;
    }
    auto &memo = bills::callMemo();
    memo.insert(contactsKey(id), memo.value(contactsKey(id)).toStringList() + names);
}

void remember(const Bill &b)
{
    bills::callMemo().insert(memoKey(b.id), QVariantList{b.state, b.typeflag, b.billtype, b.saletype});
}
// The bill's kind and state; BillRefused when there is none. Remembered for the rest
// of the call (the rows of one bill ask once); a step that changes it forgets it.
Bill billOf(ProcCall &p, qint64 id)
{
    auto &memo = bills::callMemo();
    if (auto it = memo.constFind(memoKey(id)); it != memo.constEnd()) {
        const QVariantList v = it->toList();
        return {id, v.value(0).toInt(), v.value(1).toInt(), v.value(2).toInt(), v.value(3).toInt()};
    }
    const RowPacket r =
        p.db.query(QStringLiteral("select billstate, typeflag, billtype, saletype from ss_sale where saleid = ?"), {id});
    if (r.rows.isEmpty())
        throw bills::BillRefused(kNoBill);
    const auto &row = r.rows.first();
    const Bill b{id, row.value(0).toInt(), row.value(1).toInt(), row.value(2).toInt(), row.value(3).toInt()};
    remember(b);
    return b;
}
const QString &departmentKey(qint64 id) { return keysOf(id).department; }
void forget(qint64 id)
{
    bills::callMemo().remove(memoKey(id));
    bills::callMemo().remove(departmentKey(id));
}

// The bill's department, remembered for the call like its kind (the promotion terms of
// every row ask for it).
qint64 departmentOf(ProcCall &p, qint64 id)
{
    auto &memo = bills::callMemo();
    if (const QVariant v = memo.value(departmentKey(id)); v.isValid())
        return v.toLongLong();
    const qint64 department =
        p.db.scalar(QStringLiteral("select departmentid from ss_sale where saleid = ?"), {id}).toLongLong();
    memo.insert(departmentKey(id), department);
    return department;
}

tables::Operator who(ProcCall &p) { return tables::operatorOf(p.session, p.db); }

// The right of a step by the bill's typeflag (retail code, wholesale code, and one
// code that serves both).
void requireRight(ProcCall &p, const Bill &b, const char *retail, const char *wholesale, const char *both = nullptr)
{
    const tables::Operator op = who(p);
    if (op.holds(QString::fromLatin1(b.retail() ? retail : wholesale)) || (both && op.holds(QString::fromLatin1(both))))
        return;
    throw bills::BillRefused(kNoRight);
}

struct Settings {
    bool shopRequired = false, priceLimit = false, promotions = false, validStock = false, uniqueInvoice = false;
};
Settings readSettings(ProcCall &p);
const QString kSettingsKey = QStringLiteral("ss_sale.settings");
std::optional<Settings> rememberedSettings()
{
    const QVariant v = bills::callMemo().value(kSettingsKey);
    if (!v.isValid())
        return std::nullopt;
    const QVariantList l = v.toList();
    return Settings{l.value(0).toBool(), l.value(1).toBool(), l.value(2).toBool(), l.value(3).toBool(),
                    l.value(4).toBool()};
}
void remember(const Settings &s)
{
    bills::callMemo().insert(kSettingsKey,
                             QVariantList{s.shopRequired, s.priceLimit, s.promotions, s.validStock, s.uniqueInvoice});
}
// Read once per call: the settings do not change inside the save's transaction.
Settings settingsOf(ProcCall &p)
{
    if (const std::optional<Settings> s = rememberedSettings())
        return *s;
    const Settings s = readSettings(p);
    remember(s);
    return s;
}

Settings readSettings(ProcCall &p)
{
    return {accountSetting(p.db, QStringLiteral("saleshop")).toInt() != 0,
            accountSetting(p.db, QStringLiteral("saleoutpricelimit")).toInt() != 0,
            accountSetting(p.db, QStringLiteral("promotionplan")).toInt() != 0,
            accountSetting(p.db, QStringLiteral("saleoutvalidstock")).toInt() != 0,
            accountSetting(p.db, QStringLiteral("repeatsaleinvoiceno")).toInt() != 0};
}

// The lowest discount the operator may give on the bill, nothing when he is not bound
// by 2702202: his own lowdisc1 (retail) / lowdisc2 (wholesale), or in its place,
// higher or lower, the same limit of the authoriser this save proved (an administrator
// lends his as anyone does). The authoriser a bill was made under lends nothing to its
// later saves.
std::optional<Decimal> readLowestDiscount(ProcCall &p, const Bill &b);
// Once per bill and call: the operator, his limit and the lender stay for the call.
std::optional<Decimal> lowestDiscount(ProcCall &p, const Bill &b)
{
    auto &memo = bills::callMemo();
    const QString key = keysOf(b.id).lowest;
    if (const QVariant v = memo.value(key); v.isValid())
        return v.isNull() ? std::nullopt : std::optional<Decimal>(Decimal::fromUnits(v.toLongLong()));
    const std::optional<Decimal> low = readLowestDiscount(p, b);
    memo.insert(key, low ? QVariant(low->units()) : QVariant(QMetaType(QMetaType::LongLong)));
    return low;
}

std::optional<Decimal> readLowestDiscount(ProcCall &p, const Bill &b)
{
    const tables::Operator op = who(p);
    if (op.administrator || !op.codes.contains(QStringLiteral("2702202")))
        return std::nullopt;
    const QString column = b.retail() ? QStringLiteral("lowdisc1") : QStringLiteral("lowdisc2");
    const qint64 lender = bills::authoriser(p);
    return Decimal::fromVariant(p.db.scalar(QStringLiteral("select %1 from aa_staff where staffid = ?").arg(column),
                                            {lender > 0 ? lender : op.id}));
}

struct Goods {
    QString name;
    bool inUse = false;
    Decimal costPrice, lowPrice, capRural, capTradeIn, capEnergy, rebatePerUnit, rebateRate;
    int rebateKind = 0;
};
Goods readGoods(ProcCall &p, qint64 id)
{
    const RowPacket r = p.db.query(
        QStringLiteral("select name, useflag, costprice, lowprice, highsubsidy, highchange, highenvironmental, "
                       "srebatesflag, srebatesamount, srebatesrate from aa_goods where goodsid = ?"),
        {id});
    if (r.rows.isEmpty())
        throw bills::BillRefused(kNoGoods);
    const auto &g = r.rows.first();
    Goods out;
    out.name = g.value(0).toString();
    out.inUse = g.value(1).toInt() == 0;
    out.costPrice = Decimal::fromVariant(g.value(2));
    out.lowPrice = Decimal::fromVariant(g.value(3));
    out.capRural = Decimal::fromVariant(g.value(4));
    out.capTradeIn = Decimal::fromVariant(g.value(5));
    out.capEnergy = Decimal::fromVariant(g.value(6));
    out.rebateKind = g.value(7).toInt();
    out.rebatePerUnit = Decimal::fromVariant(g.value(8));
    out.rebateRate = Decimal::fromVariant(g.value(9));
    return out;
}

// The promotion plan in force for the goods and department (the promotion terms
// procedure): the list price and discount it sets, each nothing when it sets none.
struct PlanTerms {
    std::optional<Decimal> price, disc;
};
PlanTerms readPlanTerms(ProcCall &p, qint64 goods, qint64 department)
{
    const ProcResult r = callProcedure(QStringLiteral("aa_authorization"), p.db,
                                       ProcArgs()
                                           .integer(QStringLiteral("@iFlag"), 0)
                                           .integer(QStringLiteral("@iType"), 0)
                                           .integer(QStringLiteral("@iDepartment"), department)
                                           .integer(QStringLiteral("@iGoodsid"), goods)
                                           .real(QStringLiteral("@price"), 0)
                                           .real(QStringLiteral("@disc"), 0),
                                       QString(), p.session, p.app);
    PlanTerms t;
    const double price = r.output(QStringLiteral("@price")).toDouble();
    const double disc = r.output(QStringLiteral("@disc")).toDouble();
    if (price != -99)
        t.price = Decimal::parse(QString::number(price, 'f', 4));
    if (disc != -99)
        t.disc = Decimal::parse(QString::number(disc, 'f', 4));
    return t;
}

// ---------------------------------------------------------------- quoted rows

const QString kBadSource = QStringLiteral("不能引用该类单据（来源类型%1）！");
const QString kOrderRowClosed = QStringLiteral("引用的销售订单明细不存在、未审核或已终止！");
const QString kOverOrdered = QStringLiteral("产品【%1】的数量超过销售订单的未售数量(%2)！");
const QString kSaleRowUnfit = QStringLiteral("引用的销售出库单明细不存在、未审核或类型不符！");
const QString kOverSold = QStringLiteral("产品【%1】的退货数量超过可退数量(%2)！");
const QString kOverRefunded = QStringLiteral("销售单【%1】的产品【%2】退货金额超过可退金额(%3)！");
const QString kOverRefundedBill = QStringLiteral("销售单【%1】的退货金额超过可退金额(%2)！");
const QString kReconciledReturn =
    QStringLiteral("销售单【%1】已被对帐单【%2】对帐(对帐金额%3)，退货后可对帐的补贴金额只有%4，不能退货！");
const QString kUndelivered = QStringLiteral("产品【%1】需送货，退货数量超过已送达客户的数量(%2)！");
const QString kInstalledReturn = QStringLiteral("产品【%1】已登记安装单，退货数量超过未登记安装的数量(%2)！");
const QString kNoContract = QStringLiteral("引用的销售合同不存在、未审核或不在有效期内！");
const QString kContractGoods = QStringLiteral("产品【%1】与引用的单据明细的产品不符！");
const QString kContractCustomer = QStringLiteral("客户与引用的合同客户不一致，请重新选择！");
const QString kOrderCustomer = QStringLiteral("客户与引用的销售订单客户不一致，请重新选择！");
const QString kSaleCustomer = QStringLiteral("客户与引用的销售出库单客户不一致，请重新选择！");

struct Quote {
    int type = 0;
    qint64 id = 0;
    bool operator==(const Quote &) const = default;
};
// The lists of the quoted bills: the sales orders, the sale bills and the contracts.
constexpr int kOrderList = 50, kSaleList = 59, kContractList = 209;

Quote quoteOf(ProcCall &p, qint64 rowId)
{
    const RowPacket r = p.db.query(
        QStringLiteral("select referbilltype, referbillid from ss_saledetail where saledetailid = ?"), {rowId});
    if (r.rows.isEmpty())
        return {};
    return {r.rows.first().value(0).toInt(), r.rows.first().value(1).toLongLong()};
}

// The counted source rows: their table, key and the kind of the rows that quote them.
struct CountedSource {
    const char *table, *key;
};
std::optional<CountedSource> countedSource(int type)
{
    if (type == kQuotesOrder)
        return CountedSource{"ss_orderdetail", "orderdetailid"};
    if (type == kQuotesSale)
        return CountedSource{"ss_saledetail", "saledetailid"};
    return std::nullopt;
}

// Brings the source row's referqty (and an order row's notqty) up to the rows that
// quote it now, to the quantities' 4 places (SQLite adds decimals as binary fractions:
// 0.1 + 0.7 would hold 0.7999999999999999 and leave the row open); answers its qty and
// the new referqty. released: a quoting row gave the source up for good (it was removed
// or names another source now).
std::pair<Decimal, Decimal> recount(ProcCall &p, const Quote &q, bool released = false)
{
    const std::optional<CountedSource> s = countedSource(q.type);
    if (!s || q.id <= 0)
        return {};
    const QString table = QString::fromLatin1(s->table), key = QString::fromLatin1(s->key);
    const bool closable = released && q.type == kQuotesOrder;
    const Decimal quotedBefore =
        closable ? Decimal::fromVariant(p.db.scalar(
                       QStringLiteral("select referqty from ss_orderdetail where orderdetailid = ?"), {q.id}))
                 : Decimal();
    p.db.exec(QStringLiteral("update %1 set referqty = round((select coalesce(sum(d.qty), 0) from ss_saledetail d "
                             "where d.referbilltype = ? and d.referbillid = ?), 4) where %2 = ?")
                  .arg(table, key),
              {q.type, q.id, q.id});
    if (q.type == kQuotesOrder)
        p.db.exec(QStringLiteral("update ss_orderdetail set notqty = case when qty > referqty then "
                                 "round(qty - referqty, 4) else 0 end where orderdetailid = ?"),
                  {q.id});
    if (closable)
        bills::closeGivenBack(p, QStringLiteral("ss_orderdetail"), QStringLiteral("orderdetailid"), q.id, quotedBefore);
    if (q.type == kQuotesOrder)
        openorders::recountOfLines(p.db, openorders::kSales, {q.id});
    const RowPacket r = p.db.query(QStringLiteral("select qty, referqty from %1 where %2 = ?").arg(table, key), {q.id});
    if (r.rows.isEmpty())
        return {};
    return {Decimal::fromVariant(r.rows.first().value(0)), Decimal::fromVariant(r.rows.first().value(1))};
}

// What of a sale-out row with delivery (deliver 1) has reached the customer and stays
// his: what the 送货 orders quoting it moved out, less what he sent back at their
// sign-in. Its other units are still in the store (the sale left their move to the
// delivery): a return takes back no more than this, or it would bring in goods that
// never left. Answers nothing for a row without delivery.
std::optional<Decimal> deliveredOf(ProcCall &p, qint64 saleRow)
{
    if (p.db.scalar(QStringLiteral("select coalesce(deliver, 0) from ss_saledetail where saledetailid = ?"), {saleRow})
            .toInt() == 0)
        return std::nullopt;
    if (!p.db.tableExists(QStringLiteral("ex_expressdetail")))
        return Decimal();
    return Decimal::fromVariant(
        p.db.scalar(QStringLiteral("select round(coalesce(sum(d.outqty - coalesce(d.factqty, 0)), 0), 4) from "
                                   "ex_expressdetail d join ex_express h on h.expressid = d.expressid where "
                                   "d.referbilltype = 1 and d.referbillid = ? and h.billtype = 0"),
                    {saleRow}));
}

// The returns quoting a sale-out row with delivery take back no more than has reached
// the customer (deliveredOf); own: this row's quantity, among quoted.
void requireDelivered(ProcCall &p, qint64 saleRow, const QString &goods, const Decimal &quoted, const Decimal &own)
{
    const std::optional<Decimal> delivered = deliveredOf(p, saleRow);
    if (!delivered || quoted <= *delivered)
        return;
    const Decimal left = *delivered - (quoted - own);
    throw bills::BillRefused(kUndelivered.arg(goods, (left.isNegative() ? Decimal() : left).toString()));
}

// The returns quoting a sale-out row leave it at least the machines its live
// installation orders are to install (install_sources.h); own: this row's quantity.
void requireInstalledKept(ProcCall &p, qint64 saleRow, const QString &goods, const Decimal &own)
{
    const install::SaleRowInstalled i = install::saleRowInstalled(p.db, saleRow);
    const Decimal orders = Decimal::fromVariant(QVariant(i.orders));
    if (i.orders == 0 || orders <= i.machines)
        return;
    const Decimal left = own + i.machines - orders;
    throw bills::BillRefused(kInstalledReturn.arg(goods, (left.isNegative() ? Decimal() : left).toString()));
}

// At a return's audit the sale-out rows it quotes are asked again: what their 送货
// orders keep at the customer's may have fallen since the return was saved (an out
// bill taken back, units sent back at a sign-in).
void requireReturnsDelivered(ProcCall &p, qint64 saleId)
{
    const RowPacket r = p.db.query(
        QStringLiteral("select d.referbillid, max(g.name), sum(d.qty), (select coalesce(sum(o.qty), 0) from "
                       "ss_saledetail o where o.referbilltype = ? and o.referbillid = d.referbillid) from "
                       "ss_saledetail d left join aa_goods g on g.goodsid = d.goodsid where d.saleid = ? and "
                       "d.referbilltype = ? group by d.referbillid order by d.referbillid"),
        {kQuotesSale, saleId, kQuotesSale});
    for (const auto &row : r.rows)
        requireDelivered(p, row.value(0).toLongLong(), row.value(1).toString(), Decimal::fromVariant(row.value(3)),
                         Decimal::fromVariant(row.value(2)));
}

// What a sale row came to for the customer, as its bill's item holds it: its goods
// amount less its subsidy and its share of the bill's 优惠金额 (a retail row's own
// discamount, which the bill's adds up to; a wholesale row's share of the whole
// discount by its goods amount). The rebate is an item of its own, which a return takes
// back by its units (rebateTakenBack).
const QString kRowNetColumns = QStringLiteral(
    "d.qty, d.goodsamount, coalesce(d.subsidy, 0), coalesce(d.discamount, 0), h.typeflag, "
    "coalesce(h.discamount, 0), (select coalesce(sum(x.goodsamount), 0) from ss_saledetail x where x.saleid = "
    "h.saleid), h.saleid");
Decimal rowNetOf(const QVariantList &r)
{
    const Decimal goods = Decimal::fromVariant(r.value(1));
    if (r.value(4).toInt() == 0)
        return goods - Decimal::fromVariant(r.value(2)) - Decimal::fromVariant(r.value(3));
    const Decimal whole = Decimal::fromVariant(r.value(6));
    return whole.isZero() ? goods : goods - Decimal::fromVariant(r.value(5)).shareOf(goods, whole);
}

// A return quoting a sale-out row pays back no more than the customer paid for the units
// it takes back, and together with the other returns quoting the row no more than he
// paid for all the units they take: that row's figure (rowNetOf) by its share of them,
// all of it once every unit is back. A return quoting nothing keeps any price.
void requireRefundsWithinSales(ProcCall &p, qint64 saleId)
{
    const RowPacket sources =
        p.db.query(QStringLiteral("select distinct referbillid from ss_saledetail where saleid = ? and "
                                  "referbilltype = ? order by referbillid"),
                   {saleId, kQuotesSale});
    for (const auto &source : sources.rows) {
        const qint64 sourceRow = source.value(0).toLongLong();
        const RowPacket sold = p.db.query(
            QStringLiteral("select %1, h.billcode, g.name from ss_saledetail d join ss_sale h on h.saleid = d.saleid "
                           "left join aa_goods g on g.goodsid = d.goodsid where d.saledetailid = ?")
                .arg(kRowNetColumns),
            {sourceRow});
        if (sold.rows.isEmpty())
            continue; // the quote's check refuses a row quoting a sale row that is gone
        const auto &s = sold.rows.first();
        // A discount beyond the row's own amount is borne by the bill's other rows: the row
        // itself came to nothing.
        const Decimal qty = Decimal::fromVariant(s.value(0)), paid = std::max(rowNetOf(s), Decimal());
        if (!qty.isPositive())
            continue;
        Decimal returned, refunded, ownQty, own;
        for (const auto &r : p.db.query(QStringLiteral("select %1 from ss_saledetail d join ss_sale h on h.saleid = "
                                                       "d.saleid where d.referbilltype = ? and d.referbillid = ?")
                                            .arg(kRowNetColumns),
                                        {kQuotesSale, sourceRow})
                                 .rows) {
            const Decimal net = rowNetOf(r);
            returned += Decimal::fromVariant(r.value(0));
            refunded += net;
            if (r.value(7).toLongLong() == saleId) {
                ownQty += Decimal::fromVariant(r.value(0));
                own += net;
            }
        }
        // This bill's rows, at no more a unit than the sale row, and with the others no
        // more than the share of the units they all take back (the shares' roundings
        // never add up to more than the row).
        const Decimal left = std::min(returnshares::unitsShare(paid, qty, ownQty),
                                      returnshares::unitsShare(paid, qty, returned) - (refunded - own));
        if (own > left)
            throw bills::BillRefused(kOverRefunded.arg(s.value(8).toString(), s.value(9).toString(),
                                                       (left.isNegative() ? Decimal() : left).toString()));
    }
}

// The returns quoting the rows of one sale bill pay back together no more than the
// customer paid for the whole bill (its rows' figures by rowNetOf, a row discounted
// beyond its amount among them): a 优惠金额 put on one row leaves the others' full price
// to their returns only while the bill's payment covers it.
void requireRefundsWithinSaleBills(ProcCall &p, qint64 saleId)
{
    const RowPacket sales =
        p.db.query(QStringLiteral("select distinct q.saleid, h.billcode from ss_saledetail r join ss_saledetail q on "
                                  "q.saledetailid = r.referbillid join ss_sale h on h.saleid = q.saleid where "
                                  "r.saleid = ? and r.referbilltype = ? order by q.saleid"),
                   {saleId, kQuotesSale});
    for (const auto &sale : sales.rows) {
        const qint64 sold = sale.value(0).toLongLong();
        Decimal paid, refunded, own;
        for (const auto &r : p.db.query(QStringLiteral("select %1 from ss_saledetail d join ss_sale h on h.saleid = "
                                                       "d.saleid where d.saleid = ?")
                                            .arg(kRowNetColumns),
                                        {sold})
                                 .rows)
            paid += rowNetOf(r);
        for (const auto &r : p.db.query(QStringLiteral("select %1 from ss_saledetail d join ss_sale h on h.saleid = "
                                                       "d.saleid where d.referbilltype = ? and d.referbillid in "
                                                       "(select saledetailid from ss_saledetail where saleid = ?)")
                                            .arg(kRowNetColumns),
                                        {kQuotesSale, sold})
                                 .rows) {
            const Decimal net = rowNetOf(r);
            refunded += net;
            if (r.value(7).toLongLong() == saleId)
                own += net;
        }
        if (refunded > paid) {
            const Decimal left = paid - (refunded - own);
            throw bills::BillRefused(
                kOverRefundedBill.arg(sale.value(1).toString(), (left.isNegative() ? Decimal() : left).toString()));
        }
    }
}

// A return of a sale whose subsidy an audited reconciliation bill claims leaves that
// claim within what the sale still has to claim (subsidyLeftOf: its rows' subsidy for
// the units not returned), or the reconciliation would claim a subsidy for goods the
// customer gave back. An open reconciliation bill is checked again at its own audit.
void requireReconciledSubsidies(ProcCall &p, qint64 saleId)
{
    const RowPacket claims = p.db.query(
        QStringLiteral("select s.billcode, min(c.billcode), sum(d.amount), min(%1) from ss_checkaccountdetail d join "
                       "ss_checkaccount c on c.checkaccountid = d.checkaccountid join ss_sale s on s.saleid = d.saleid "
                       "where c.billstate = 1 and d.saleid in (select q.saleid from ss_saledetail r join ss_saledetail "
                       "q on q.saledetailid = r.referbillid where r.saleid = ? and r.referbilltype = ?) group by "
                       "s.saleid, s.billcode order by s.saleid")
            .arg(queries::subsidyLeftOf(QStringLiteral("s.saleid"))),
        {saleId, kQuotesSale});
    for (const auto &c : claims.rows) {
        const Decimal claimed = Decimal::fromVariant(c.value(2)), left = Decimal::fromVariant(c.value(3));
        if (claimed > left)
            throw bills::BillRefused(kReconciledReturn.arg(c.value(0).toString(), c.value(1).toString(),
                                                           claimed.toString(), left.toString()));
    }
}

// The quote of a row just inserted or changed (fresh: it names this source for the
// first time): the kind fits the bill, the source stands, and the rows quoting it stay
// within its quantity. A fresh quote names a row of a bill the operator's list shows him
// (the pickers offer no other); to him any other is not there. A row that quotes nothing
// passes.
void checkQuote(ProcCall &p, const Bill &b, qint64 rowId, bool fresh)
{
    const Quote q = quoteOf(p, rowId);
    if (q.type == 0)
        return;
    const RowPacket ownRow =
        p.db.query(QStringLiteral("select g.name, d.qty, d.goodsid from ss_saledetail d left join aa_goods g on "
                                  "g.goodsid = d.goodsid where d.saledetailid = ?"),
                   {rowId});
    const QString goods = ownRow.rows.value(0).value(0).toString();
    const Decimal own = Decimal::fromVariant(ownRow.rows.value(0).value(1));
    const qint64 goodsId = ownRow.rows.value(0).value(2).toLongLong();
    // A quoted row takes over its source row's goods: another goods would be sold off an
    // order or taken back off a sale that never held it.
    auto sameGoods = [&](const CountedSource &s) { bills::requireSourceGoods(p, s.table, s.key, q.id, goodsId, goods); };
    switch (q.type) {
    case kQuotesOrder: {
        if (!b.saleOut())
            throw bills::BillRefused(kBadSource.arg(q.type));
        const QString open = fresh ? QStringLiteral(" and d.escqty = 0") : QString();
        if (p.db.scalar(QStringLiteral("select count(*) from ss_orderdetail d join ss_order h on h.orderid = d.orderid "
                                       "where d.orderdetailid = ? and h.billstate = 1") + open,
                        {q.id})
                .toLongLong() == 0)
            throw bills::BillRefused(kOrderRowClosed);
        if (fresh && !bills::quotedBillShown(p, kOrderList, QStringLiteral("orderid"), QStringLiteral("ss_orderdetail"),
                                             QStringLiteral("orderdetailid"), q.id))
            throw bills::BillRefused(kOrderRowClosed);
        sameGoods(*countedSource(q.type));
        const auto [qty, quoted] = recount(p, q);
        // A row closed by 终止 while sale bills quoted it holds no more for them than
        // they quoted then: the closed quantity is off what they may take.
        const Decimal closed = Decimal::fromVariant(
            p.db.scalar(QStringLiteral("select escqty from ss_orderdetail where orderdetailid = ?"), {q.id}));
        const Decimal limit = qty - closed;
        if (quoted > limit)
            throw bills::BillRefused(kOverOrdered.arg(goods, (limit - (quoted - own)).toString()));
        return;
    }
    case kQuotesSale: {
        if (b.saleOut())
            throw bills::BillRefused(kBadSource.arg(q.type));
        if (p.db.scalar(QStringLiteral("select count(*) from ss_saledetail d join ss_sale h on h.saleid = d.saleid "
                                       "where d.saledetailid = ? and h.billstate = 1 and h.billtype = 0 and "
                                       "h.typeflag = ?"),
                        {q.id, b.typeflag})
                .toLongLong() == 0)
            throw bills::BillRefused(kSaleRowUnfit);
        if (fresh && !bills::quotedBillShown(p, kSaleList, QStringLiteral("saleid"), QStringLiteral("ss_saledetail"),
                                             QStringLiteral("saledetailid"), q.id))
            throw bills::BillRefused(kSaleRowUnfit);
        sameGoods(*countedSource(q.type));
        const auto [qty, quoted] = recount(p, q);
        if (quoted > qty)
            throw bills::BillRefused(kOverSold.arg(goods, (qty - (quoted - own)).toString()));
        requireDelivered(p, q.id, goods, quoted, own);
        requireInstalledKept(p, q.id, goods, own);
        return;
    }
    case kQuotesContract: {
        if (!b.retail() || !b.saleOut())
            throw bills::BillRefused(kBadSource.arg(q.type));
        const QDateTime today(p.now().date(), QTime(0, 0));
        if (p.db.scalar(QStringLiteral("select count(*) from oa_draftcontract where draftcontractid = ? and "
                                       "billstate = 1 and billtype = 0 and (startdate is null or startdate < ?) and "
                                       "(enddate is null or enddate >= ?)"),
                        {q.id, today.addDays(1), today})
                .toLongLong() == 0)
            throw bills::BillRefused(kNoContract);
        // The contract picker lists the contracts the operator's contract list shows him.
        if (fresh && !bills::listShows(p, kContractList, QStringLiteral("draftcontractid"), q.id))
            throw bills::BillRefused(kNoContract);
        // The contract is quoted with its goods: a row of other goods would be sold under
        // a contract that never named them, and hold the contract as quoted for them.
        if (p.db.scalar(QStringLiteral("select count(*) from oa_draftcontractdetail where draftcontractid = ? and "
                                       "goodsid = ?"),
                        {q.id, goodsId})
                .toLongLong() == 0)
            throw bills::BillRefused(kContractGoods.arg(goods));
        return;
    }
    }
    throw bills::BillRefused(kBadSource.arg(q.type));
}

// The points a return's rows that quote sale-out rows give back (兑换积分): no more than
// a row's share, by the quantity it takes back, of what its sale row redeemed, and no
// more than what the other rows quoting that sale row left of it; all that is left once
// the sale row is taken back in full. The quote copies the sale row's points whole, so
// every partial return gave them all back again. A lower figure stays as it came.
void capPointsGivenBack(ProcCall &p, qint64 billId)
{
    const RowPacket rows =
        p.db.query(QStringLiteral("select saledetailid, referbillid, qty, integral from ss_saledetail where saleid = ? "
                                  "and referbilltype = ? and integral > 0 order by saledetailid"),
                   {billId, kQuotesSale});
    for (const auto &r : rows.rows) {
        const qint64 row = r.value(0).toLongLong(), source = r.value(1).toLongLong();
        const Decimal qty = Decimal::fromVariant(r.value(2)), typed = Decimal::fromVariant(r.value(3));
        const RowPacket sold =
            p.db.query(QStringLiteral("select qty, integral from ss_saledetail where saledetailid = ?"), {source});
        if (sold.rows.isEmpty())
            continue;
        const Decimal soldQty = Decimal::fromVariant(sold.rows.first().value(0));
        const Decimal redeemed = Decimal::fromVariant(sold.rows.first().value(1));
        // What the rows quoting the sale row take back, this one among them, and what the
        // others give back of its points. A later row of this bill is capped after this
        // one: what it holds yet is what it was sent with, not what it gives back.
        Decimal taken = qty, givenBack;
        for (const auto &o : p.db.query(QStringLiteral("select saledetailid, qty, integral, saleid from ss_saledetail "
                                                       "where referbilltype = ? and referbillid = ?"),
                                        {kQuotesSale, source})
                                 .rows) {
            const qint64 other = o.value(0).toLongLong();
            if (other == row)
                continue;
            taken += Decimal::fromVariant(o.value(1));
            if (o.value(3).toLongLong() != billId || other < row)
                givenBack += Decimal::fromVariant(o.value(2));
        }
        Decimal cap = redeemed - givenBack;
        if (taken < soldQty)
            if (const std::optional<Decimal> product = redeemed.storedTimes(qty))
                if (const std::optional<Decimal> share = product->divided(soldQty, Decimal::kQuantityPlaces))
                    cap = std::min(cap, *share);
        if (cap.isNegative())
            cap = Decimal();
        if (typed > cap)
            p.db.exec(QStringLiteral("update ss_saledetail set integral = ? where saledetailid = ?"),
                      {cap.toVariant(), row});
    }
}

// ---------------------------------------------------------------- rows

// The amounts of a row by the shared line rules: the retail subsidy by the bill's sale
// type and the goods' cap, the wholesale rebate by the goods' rebate terms.
struct RowAmounts {
    lr::LineTotals line;
    Decimal subsidy, rebate;
};
RowAmounts rowAmounts(const Bill &b, Decimal qty, Decimal newPrice, Decimal taxRate, Decimal rebateTyped, const Goods &g)
{
    RowAmounts out{lr::lineTotals(newPrice, qty, taxRate), {}, {}};
    if (b.retail()) {
        const lr::SaleType type = lr::SaleType(b.saletype);
        const Decimal cap = type == lr::SaleType::Rural     ? g.capRural
                            : type == lr::SaleType::TradeIn ? g.capTradeIn
                                                            : g.capEnergy;
        out.subsidy = lr::saleSubsidy(type, qty, cap, out.line.total);
    } else {
        out.rebate = lr::saleRebate(g.rebateKind, rebateTyped, qty, g.rebatePerUnit, g.rebateRate, out.line.total);
    }
    return out;
}

// The figures of a row its check reads.
struct RowFigures {
    qint64 goodsId = 0;
    Decimal qty, oldPrice, disc, newPrice, taxRate, rebate, amount, tax, total, subsidy;
    bool gift = false;
    int typeflag = 0;
    int quoteType = 0;
    qint64 quoteId = 0;
    // The save gave the row its list price: a new row, or one whose goods, list price,
    // gift mark or quote it changed.
    bool priced = false;
    // Every figure is one a column holds (a quantity column holds more digits than a
    // figure does: such a quantity would be read wrapped).
    bool storable = true;
};

// A checked row's server prices and amounts.
struct CheckedRow {
    lr::Prices prices;
    RowAmounts amounts;
};

// The checks of the rows of one bill: the settings, the plan terms of each goods and
// the operator's lowest discount are read once for all the rows it checks.
class RowChecker {
public:
    RowChecker(ProcCall &p, const Bill &b) : m_p(p), m_b(b), m_settings(settingsOf(p)) {}
    // Checks a row just inserted or changed; answers kNeedsAuthoriser when its price is
    // below the goods' minimum and no waiver came, else 0 with its server prices and
    // amounts in out.
    int check(const RowFigures &r, const Goods &g, CheckedRow &out);

private:
    // A row the save priced, of an operator bound by 2702202, carries the list price
    // the form locks: the customer's price of his kind, a quoted row its source's, or
    // a price the form's price chooser offers where the form takes it (the wholesale
    // forms and the bills saved before: the retail entry form drops it).
    void requireCustomerPrice(const RowFigures &r, const Goods &g);
    std::optional<Decimal> sourcePrice(const RowFigures &r);
    qint64 customer()
    {
        if (!m_customer)
            m_customer =
                m_p.db.scalar(QStringLiteral("select customerid from ss_sale where saleid = ?"), {m_b.id}).toLongLong();
        return *m_customer;
    }
    PlanTerms plan(qint64 goods)
    {
        if (auto it = m_plans.constFind(goods); it != m_plans.constEnd())
            return *it;
        if (!m_department)
            m_department = departmentOf(m_p, m_b.id);
        return *m_plans.insert(goods, readPlanTerms(m_p, goods, *m_department));
    }
    const std::optional<Decimal> &lowest()
    {
        if (!m_lowest)
            m_lowest = lowestDiscount(m_p, m_b);
        return *m_lowest;
    }

    ProcCall &m_p;
    const Bill m_b;
    const Settings m_settings;
    std::optional<qint64> m_department;
    QHash<qint64, PlanTerms> m_plans;
    std::optional<std::optional<Decimal>> m_lowest;
    std::optional<qint64> m_customer;
    std::optional<int> m_priceKind;
};

// The list price of a quoted row's source: the order or sale-out row's, the contract's
// price of the goods (the quote makes it the list price); nothing for a row quoting none.
std::optional<Decimal> RowChecker::sourcePrice(const RowFigures &r)
{
    if (r.quoteId <= 0)
        return std::nullopt;
    QVariant v;
    if (r.quoteType == kQuotesOrder)
        v = m_p.db.scalar(QStringLiteral("select oldprice from ss_orderdetail where orderdetailid = ?"), {r.quoteId});
    else if (r.quoteType == kQuotesSale)
        v = m_p.db.scalar(QStringLiteral("select oldprice from ss_saledetail where saledetailid = ?"), {r.quoteId});
    else if (r.quoteType == kQuotesContract) {
        // A contract may list the goods more than once: any of its prices is the
        // contract's, the least of them named when none is the row's.
        std::optional<Decimal> least;
        for (const auto &row : m_p.db
                                   .query(QStringLiteral("select newprice from oa_draftcontractdetail where "
                                                         "draftcontractid = ? and goodsid = ?"),
                                          {r.quoteId, r.goodsId})
                                   .rows) {
            const Decimal price = Decimal::fromVariant(row.value(0));
            if (price == r.oldPrice)
                return r.oldPrice;
            if (!row.value(0).isNull() && (!least || price < *least))
                least = price;
        }
        return least ? least : Decimal();
    } else
        return std::nullopt;
    return Decimal::fromVariant(v);
}

void RowChecker::requireCustomerPrice(const RowFigures &r, const Goods &g)
{
    std::optional<Decimal> expected = sourcePrice(r);
    if (!expected) {
        if (!m_priceKind)
            m_priceKind = prices::customerPriceKind(m_p, customer());
        expected = prices::formListPrice(m_p, *m_priceKind, 3, r.goodsId, customer());
    }
    if (*expected == r.oldPrice)
        return;
    const bool chooserTaken = !m_b.retail() || !bills::callMemo().contains(keysOf(m_b.id).created);
    if (chooserTaken && prices::chooserOffers(m_p, 3, r.goodsId, customer(), r.oldPrice))
        return;
    throw bills::BillRefused(prices::kNotCustomerPrice.arg(g.name, r.oldPrice.toString(), expected->toString()));
}

int RowChecker::check(const RowFigures &r, const Goods &g, CheckedRow &out)
{
    if (!g.inUse)
        throw bills::BillRefused(kGoodsStopped.arg(g.name));
    if (!r.storable)
        throw bills::BillRefused(bills::kRowTooLarge.arg(g.name));
    if (!r.qty.isPositive())
        throw bills::BillRefused(kBadQty.arg(g.name));
    if (r.typeflag != 0)
        throw bills::BillRefused(kBadRowKind);
    // A rate below 0 takes off the total what a discount would, past the lowest discount
    // and the minimum price, which hold the business price alone.
    if (r.taxRate.isNegative())
        throw bills::BillRefused(kRowRateNegative.arg(g.name));
    // A typed rebate the wholesale row keeps (goods without rebate terms of their own)
    // below 0 would count in the rebate reports as a rebate given back, and a return's
    // row taking one back would leave the sale row more than its units earned.
    if (!m_b.retail() && g.rebateKind == 0 && r.rebate.isNegative())
        throw bills::BillRefused(kRowRebateNegative.arg(g.name));
    lr::Prices prices{r.oldPrice, r.disc, r.newPrice};

    // A retail sale-out row takes the plan in force; a discount the plan sets is the
    // company's own, so it is not held against the operator's lowest discount. A plan
    // by unit price sets the list price alone: the discount on it is still the
    // operator's, and held to his limit.
    bool byPlan = false, planPriced = false;
    if (m_b.retail() && m_b.saleOut() && m_settings.promotions && !r.gift) {
        const PlanTerms t = plan(r.goodsId);
        if (t.price || t.disc) {
            byPlan = t.disc.has_value();
            planPriced = t.price.has_value();
            lr::Prices planned = prices;
            if (t.price)
                planned.oldPrice = *t.price;
            if (t.disc)
                planned.disc = *t.disc;
            // The plan's price times its discount may lie beyond what a row holds.
            const std::optional<Decimal> discounted = planned.oldPrice.storedTimes(planned.disc);
            if (!discounted)
                throw bills::BillRefused(bills::kRowTooLarge.arg(g.name));
            prices = {planned.oldPrice, planned.disc, *discounted};
        }
    }

    // A gift is given free: a gift row still sold at a price is held to the lowest
    // discount and the minimum price as any row is, so that the mark lets no price through.
    const bool freeGift = r.gift && !prices.newPrice.isPositive();
    if (!freeGift && !byPlan) {
        if (const std::optional<Decimal> &low = lowest()) {
            if (lr::belowLowestDiscount(prices, *low))
                throw bills::BillRefused(m_b.retail() ? kRetailLowDisc : kWholesaleLowDisc);
        }
    }
    // A plan's price is the row's list price, whatever the client sent.
    if (r.priced && !freeGift && !planPriced && lowest())
        requireCustomerPrice(r, g);
    if (!freeGift && m_b.saleOut() && m_settings.priceLimit && g.lowPrice.isPositive() && prices.newPrice < g.lowPrice) {
        const bills::PriceWaiver w = bills::priceWaiver(m_p);
        switch (w.state) {
        case bills::PriceWaiver::State::None:
            m_p.message = kBelowMinimum.arg(g.name, prices.newPrice.toString(), g.lowPrice.toString());
            return bills::kNeedsAuthoriser;
        case bills::PriceWaiver::State::Unproven: throw bills::BillRefused(kWaiverUnproven);
        case bills::PriceWaiver::State::Proven: bills::callMemo().insert(QStringLiteral("ss_sale.waived"), w.staffId); break;
        }
    }
    // The amounts now, so that the bill's totals need no second pass; none of them may
    // grow beyond what its column holds.
    if (!lr::storedLineTotals(prices.newPrice, r.qty, r.taxRate))
        throw bills::BillRefused(bills::kRowTooLarge.arg(g.name));
    out = {prices, rowAmounts(m_b, r.qty, prices.newPrice, r.taxRate, r.rebate, g)};
    return 0;
}

// The rebate a return's row quoting sale-out row `source` takes back: what the client
// typed or the goods' terms give now, but never beyond what the units earned at the sale
// (returnshares::rebateBack).
Decimal rebateTakenBack(ProcCall &p, qint64 rowId, qint64 source, Decimal rebate)
{
    if (!rebate.isPositive())
        return rebate;
    return returnshares::rebateBack(p, {QStringLiteral("ss_saledetail"), QStringLiteral("saledetailid"), kQuotesSale},
                                    rowId, source, rebate);
}

// The rebate a return's row brought to the line rules again is written with (by a change
// of its bill's header or other rows, or by its audit alone, from the goods' terms now):
// a figure above the one it holds, which was within the quoted row's when it was
// written, takes back no more than its units earned there (the goods' terms may have
// grown since the sale); a lower one is within already. Asked as the row is written, so
// that the rows of the bill written before it count with their new figures. A row
// quoting none (source null) keeps the rules' figure.
Decimal rebateKeptBack(ProcCall &p, qint64 rowId, const QVariant &source, const Decimal &stored, const Decimal &now)
{
    if (source.isNull() || now <= stored)
        return now;
    return rebateTakenBack(p, rowId, source.toLongLong(), now);
}

// Writes a checked row's server prices and amounts where they differ from the stored
// ones: a row the client sent right (its line rules are these) is not written at all.
// The cost price is the save's (newRowValues, takeCostPrices).
void writeChecked(ProcCall &p, qint64 rowId, const RowFigures &r, const CheckedRow &c)
{
    const lr::Prices &prices = c.prices;
    const RowAmounts &a = c.amounts;
    if (prices.oldPrice != r.oldPrice || prices.disc != r.disc || prices.newPrice != r.newPrice ||
        a.line.amount != r.amount || a.line.tax != r.tax || a.line.total != r.total || a.subsidy != r.subsidy ||
        a.rebate != r.rebate)
        p.db.exec(QStringLiteral("update ss_saledetail set oldprice = ?, disc = ?, newprice = ?, amount = ?, "
                                 "taxamount = ?, goodsamount = ?, subsidy = ?, rebatesamount = ? where saledetailid = ?"),
                  {prices.oldPrice.toVariant(), prices.disc.toVariant(), prices.newPrice.toVariant(),
                   a.line.amount.toVariant(), a.line.tax.toVariant(), a.line.total.toVariant(), a.subsidy.toVariant(),
                   a.rebate.toVariant(), rowId});
}

// The row's figures from cells in the order of kCheckedColumns, starting at column at.
template <typename Cell>
RowFigures figuresOf(const Cell &cell, int at)
{
    RowFigures r;
    auto dec = [&](int i) {
        const std::optional<Decimal> d = Decimal::fromStored(cell(at + i));
        r.storable = r.storable && d.has_value();
        return d.value_or(Decimal());
    };
    r.goodsId = cell(at).toLongLong();
    r.qty = dec(1);
    r.oldPrice = dec(2);
    r.disc = dec(3);
    r.newPrice = dec(4);
    r.gift = cell(at + 5).toInt() != 0;
    r.typeflag = cell(at + 6).toInt();
    r.taxRate = dec(7);
    r.rebate = dec(8);
    r.amount = dec(9);
    r.tax = dec(10);
    r.total = dec(11);
    r.subsidy = dec(12);
    r.quoteType = cell(at + 13).toInt();
    r.quoteId = cell(at + 14).toLongLong();
    return r;
}
// The columns a row check reads.
const char *const kCheckedColumns = "goodsid, qty, oldprice, disc, newprice, qift, typeflag, taxrate, rebatesamount, "
                                    "amount, taxamount, goodsamount, subsidy, referbilltype, referbillid";

int checkRow(ProcCall &p, const Bill &b, qint64 rowId, bool priced)
{
    const RowPacket r =
        p.db.query(QStringLiteral("select %1 from ss_saledetail where saledetailid = ?").arg(QString::fromLatin1(kCheckedColumns)),
                   {rowId});
    if (r.rows.isEmpty())
        throw bills::BillRefused(QStringLiteral("明细记录不存在，请刷新后重试！"));
    const auto &row = r.rows.first();
    RowFigures f = figuresOf([&](int i) { return row.value(i); }, 0);
    f.priced = priced;
    CheckedRow c;
    if (const int ret = RowChecker(p, b).check(f, readGoods(p, f.goodsId), c); ret != 0)
        return ret;
    if (!b.saleOut())
        if (const qint64 source = p.db.scalar(QStringLiteral("select referbillid from ss_saledetail where "
                                                             "saledetailid = ? and referbilltype = ?"),
                                              {rowId, kQuotesSale})
                                      .toLongLong();
            source > 0)
            c.amounts.rebate = rebateTakenBack(p, rowId, source, c.amounts.rebate);
    writeChecked(p, rowId, f, c);
    return 0;
}

// Inside a bill save the rows it inserts or changes are checked together when the
// save is finished (finishRows: one read for all); a row procedure run alone checks
// its row at once.
const QString &markKey(qint64 billId) { return keysOf(billId).marked; }
// The rows a save adds are the bill's rows that were not there before its first new
// one, so that the save need not know their keys (they may be written together later).
const QString &newRowsKey(qint64 billId) { return keysOf(billId).rowsBefore; }
void noteNewRows(ProcCall &p, const Bill &b)
{
    if (!bills::inCallScope())
        return;
    auto &memo = bills::callMemo();
    const QString key = newRowsKey(b.id);
    if (memo.contains(key))
        return;
    QVariantList before;
    // A bill made by this call has no rows before its new ones.
    if (!memo.contains(keysOf(b.id).created))
        for (const auto &r : p.db.query(QStringLiteral("select saledetailid from ss_saledetail where saleid = ?"), {b.id}).rows)
            before << r.value(0);
    memo.insert(key, before);
}

// Whether a new row's column list names its quote. The new rows of a save share their
// list, so the answer for the list before is kept while the list is the same.
bool namesQuote(const QString &columns)
{
    thread_local QString last;
    thread_local bool names = false;
    if (columns != last || last.isNull()) {
        names = columns.contains(QLatin1String("referbilltype"), Qt::CaseInsensitive);
        last = columns;
    }
    return names;
}

int checkLater(ProcCall &p, const Bill &b, qint64 rowId, bool priced)
{
    if (!bills::inCallScope())
        return checkRow(p, b, rowId, priced);
    // Taken out and put back, so that adding a row does not copy the list the memo holds.
    auto &memo = bills::callMemo();
    QVariantList marked = memo.take(markKey(b.id)).toList();
    marked << rowId;
    memo.insert(markKey(b.id), std::move(marked));
    if (priced) {
        QVariantList list = memo.take(keysOf(b.id).priced).toList();
        list << rowId;
        memo.insert(keysOf(b.id).priced, std::move(list));
    }
    return 0;
}

// The cost price that the end of a save gives a row of the goods (takeCostPrices: the
// goods' stored cost, 0 when it has none or there are no such goods), as the database
// holds it: the value itself on SQLite, its text on PostgreSQL (where a number reads as
// a double). A cost that reads as 0 is the column's default 0, which such a row keeps
// there as it did before. Read once per goods and call: nothing in a save changes a
// goods' cost price, and the end of the save brings any row to its goods' cost of then.
QVariant newRowCost(ProcCall &p, qint64 goods)
{
    auto &memo = bills::callMemo();
    const QString key = QStringLiteral("ss_sale.cost:") + QString::number(goods);
    if (const QVariant v = memo.value(key); v.isValid())
        return v;
    const QVariant stored =
        p.db.scalar(p.dialect().isPostgres() ? QStringLiteral("select cast(costprice as text) from aa_goods where goodsid = ?")
                                             : QStringLiteral("select costprice from aa_goods where goodsid = ?"),
                    {goods});
    const QVariant cost = Decimal::fromVariant(stored).isZero() ? QVariant(qlonglong(0)) : stored;
    memo.insert(key, cost);
    return cost;
}

// The cost price a return's new row quoting sale-out row source takes: the one that row
// holds, as the database holds it (newRowCost); nothing when there is no such row (the
// quote's check refuses the row then). Read for each quoting row: a return quotes few.
std::optional<QVariant> quotedRowCost(ProcCall &p, qint64 source)
{
    const RowPacket r =
        p.db.query(p.dialect().isPostgres()
                       ? QStringLiteral("select cast(costprice as text) from ss_saledetail where saledetailid = ?")
                       : QStringLiteral("select costprice from ss_saledetail where saledetailid = ?"),
                   {source});
    if (r.rows.isEmpty())
        return std::nullopt;
    return r.rows.first().value(0);
}

// A new row of a save takes its cost price in its own insert (its goods', or on a return
// the quoted sale-out row's), so that the end of the save finds it there and writes
// nothing for it. A row procedure run alone leaves the cost as it was (no end of a save
// follows it); so do a row whose goods are not a plain number in what the client sent and
// a row whose list names the cost itself (the quote copies the sale row's): the end of the
// save gives those theirs.
bills::ServerValues newRowValues(ProcCall &p, const Bill &b, const bills::NewRow &row)
{
    static const QString cost = QStringLiteral("costprice");
    if (!bills::inCallScope() || row.names(cost))
        return {};
    if (!b.saleOut() && row.integer(QStringLiteral("referbilltype")) == kQuotesSale)
        if (const std::optional<qint64> source = row.integer(QStringLiteral("referbillid")))
            if (const std::optional<QVariant> quoted = quotedRowCost(p, *source))
                return {{cost}, {*quoted}};
    const std::optional<qint64> goods = row.integer(QStringLiteral("goodsid"));
    if (!goods)
        return {};
    return {{cost}, {newRowCost(p, *goods)}};
}

// The rows of an open bill take their cost price at every save, in one statement (the
// audit's commissions and returned goods are valued at it): their goods' one, but a
// return's row quoting a sale-out row the one that row holds (quotedCosts: the bill has
// such rows; the end of the save read them with their quoted rows). The rows the save
// added mostly hold it from their insert (newRowValues). When every row is to take one
// stored cost (oneCost, as SQLite gives it: the value itself), it is written as it is,
// without looking the goods or the quoted rows up again for each row.
void takeCostPrices(ProcCall &p, qint64 billId, const std::optional<QVariant> &oneCost, bool quotedCosts)
{
    if (oneCost && !p.dialect().isPostgres()) {
        p.db.exec(QStringLiteral("update ss_saledetail set costprice = ? where saleid = ? and costprice <> ?"),
                  {*oneCost, billId, *oneCost});
        return;
    }
    // The quoted row's cost price is never null (the column's default is 0): the goods'
    // is taken only by a row that quotes no sale-out row that is there.
    static const QString goodsCost =
        QStringLiteral("coalesce((select g.costprice from aa_goods g where g.goodsid = ss_saledetail.goodsid), 0)");
    static const QString quotedCost =
        QStringLiteral("coalesce((select q.costprice from ss_saledetail q where ss_saledetail.referbilltype = %1 and "
                       "q.saledetailid = ss_saledetail.referbillid), (select g.costprice from aa_goods g where "
                       "g.goodsid = ss_saledetail.goodsid), 0)")
            .arg(kQuotesSale);
    static const QString sql =
        QStringLiteral("update ss_saledetail set costprice = %1 where saleid = ? and costprice <> %1");
    static const QString byGoods = sql.arg(goodsCost), byQuotes = sql.arg(quotedCost);
    p.db.exec(quotedCosts ? byQuotes : byGoods, {billId});
}

// The amounts of every row and of the header, from the rows' quantities, prices and
// rates: what the client sent for them is replaced.
struct BillTotals {
    Decimal goods, subsidy, rowDiscounts;
    int rows = 0;
};

// What the audit posts of the header.
struct Header {
    qint64 customer = 0, chargeType = 0, salesman = 0, maker = 0;
    QString code;
    QDateTime date;
    Decimal pay, discount;
};
// The bill's row as the end of a save checks it and its audit posts it, read in one
// statement with what they look up beside it: whether the customer exists and the
// settings. BillRefused when there is no bill.
struct BillRow {
    Bill bill;
    qint64 department = 0, shop = 0;
    Header header;
    QVariant chargeDate;
    Decimal disc;
    bool customerKnown = false;
    Settings settings;
    QString invoiceNo, linkman, phone, address, remark;
};
BillRow readBillRow(ProcCall &p, qint64 id)
{
    // The settings are the first row of xt_accountset, as readSettings takes them.
    std::optional<BillRow> found;
    p.db.forEachRow(
        QStringLiteral("select h.billstate, h.typeflag, h.billtype, h.saletype, h.departmentid, h.shopid, h.customerid, "
                       "h.chargetypeid, h.salesmanid, h.opid, h.billcode, h.billdate, h.payamount, h.discamount, "
                       "h.chargedate, h.disc, (select count(c.companyid) from aa_company c where c.companyid = "
                       "h.customerid), s.saleshop, s.saleoutpricelimit, s.promotionplan, h.invoiceno, h.linkman, "
                       "h.phone, h.adr, h.remark, s.saleoutvalidstock, s.repeatsaleinvoiceno from ss_sale h left join "
                       "(select saleshop, saleoutpricelimit, promotionplan, saleoutvalidstock, repeatsaleinvoiceno "
                       "from xt_accountset order by accountsetid limit 1) s on 1 = 1 "
                       "where h.saleid = ?"),
        {id}, [&](const db::Connection::RowView &v) {
            BillRow &b = found.emplace();
            b.bill = {id, v.value(0).toInt(), v.value(1).toInt(), v.value(2).toInt(), v.value(3).toInt()};
            b.department = v.value(4).toLongLong();
            b.shop = v.value(5).toLongLong();
            b.header = {v.value(6).toLongLong(), v.value(7).toLongLong(), v.value(8).toLongLong(),
                        v.value(9).toLongLong(), v.value(10).toString(), v.value(11).toDateTime(),
                        Decimal::fromVariant(v.value(12)), Decimal::fromVariant(v.value(13))};
            b.chargeDate = v.value(14);
            b.disc = Decimal::fromVariant(v.value(15));
            b.customerKnown = v.value(16).toLongLong() > 0;
            b.settings = {v.value(17).toInt() != 0, v.value(18).toInt() != 0, v.value(19).toInt() != 0,
                          v.value(25).toInt() != 0, v.value(26).toInt() != 0};
            b.invoiceNo = v.value(20).toString();
            b.linkman = v.value(21).toString();
            b.phone = v.value(22).toString();
            b.address = v.value(23).toString();
            b.remark = v.value(24).toString();
        });
    if (!found)
        throw bills::BillRefused(kNoBill);
    return *found;
}

// Of each row, what the audit's generated stock bill and commission lines take.
struct KeptRow {
    qint64 id = 0, goods = 0, store = 0, salesman = 0;
    bool deliver = false;
    QString goodsName;
    Decimal qty, cost, total, subsidy, discount, amount, dispatchAmount, dispatchRate;
    int dispatchFlag = 0;
};
// What the end of a save read and counted, for the audit in the same call: the bill's
// kind and state, the header the audit posts, the totals and the rows. Nothing writes
// the bill between the two, so the audit's own reading would find the same.
struct KeptBill {
    Bill bill;
    Header header;
    BillTotals totals;
    QVector<KeptRow> rows;
};

// The end of a save over the bill's rows, from one read of them with their goods: the
// rows the save wrote are checked in the order they were written (as checkRow checks
// one; the first refusal or the question for an authoriser ends it), every row's
// amounts are brought to the line rules (as readKeptBill does), and the bill's totals
// are counted. The rows whose stored figures differ are written once the read is over.
// costDiffers tells whether a row's cost price is not the one it takes (takeCostPrices:
// its goods', or on a return the quoted sale-out row's); oneCost holds that stored cost
// price when every row takes the same (0 for a row whose goods are gone); quotedCosts
// whether a row takes the quoted row's.
struct FinishedRows {
    int ret = 0;
    KeptBill kept;
    bool costDiffers = false, quotedCosts = false;
    std::optional<QVariant> oneCost;
};
FinishedRows finishRows(ProcCall &p, const Bill &b)
{
    QSet<qint64> marked, priced;
    for (const QVariant &v : bills::callMemo().take(markKey(b.id)).toList())
        marked.insert(v.toLongLong());
    for (const QVariant &v : bills::callMemo().take(keysOf(b.id).priced).toList())
        priced.insert(v.toLongLong());
    const QVariant rowsBefore = bills::callMemo().take(newRowsKey(b.id));
    const bool added = rowsBefore.isValid();
    QSet<qint64> before;
    for (const QVariant &v : rowsBefore.toList())
        before.insert(v.toLongLong());
    // The row's checked columns come first (figuresOf), then the rest; a return's rows
    // last the cost price of the sale-out row they quote (null for a row quoting none).
    static const QString sql =
        QStringLiteral("select d.%1, d.saledetailid, d.discamount, d.costprice, d.deliver, d.storeid, d.salesmanid, "
                       "g.goodsid, g.name, g.useflag, g.costprice, g.lowprice, g.highsubsidy, g.highchange, "
                       "g.highenvironmental, g.srebatesflag, g.srebatesamount, g.srebatesrate, g.dispatchflag, "
                       "g.dispatchamount, g.dispatchrate%2 from ss_saledetail d left join aa_goods g on g.goodsid = "
                       "d.goodsid%3 where d.saleid = ? order by d.saledetailid");
    static const QString columns =
        QString::fromLatin1(kCheckedColumns).replace(QStringLiteral(", "), QStringLiteral(", d."));
    static const QString saleOutSql = sql.arg(columns, QString(), QString());
    static const QString returnSql =
        sql.arg(columns, QStringLiteral(", q.costprice, q.saledetailid"),
                QStringLiteral(" left join ss_saledetail q on d.referbilltype = %1 and q.saledetailid = d.referbillid")
                    .arg(kQuotesSale));
    const bool returns = !b.saleOut();
    constexpr int kRest = 15, kQuotedCost = kRest + 20, kQuotedRow = kRest + 21;
    std::optional<RowChecker> checker;
    struct Pending {
        qint64 id;
        RowFigures stored;
        CheckedRow checked;
        QVariant quoted; // the sale-out row a return's row quotes (null: none)
    };
    QVector<Pending> pending;
    struct GoodsTerms {
        bool known = false;
        Goods goods;
        QVariant storedCost{qlonglong(0)};
        int dispatchFlag = 0;
        Decimal dispatchAmount, dispatchRate;
    };
    QHash<qint64, GoodsTerms> goodsSeen;
    FinishedRows out;
    bool manyCosts = false;
    p.db.forEachRow(returns ? returnSql : saleOutSql, {b.id}, [&](const db::Connection::RowView &row) {
        if (out.ret != 0)
            return;
        auto dec = [&](int i) { return Decimal::fromVariant(row.value(i)); };
        RowFigures f = figuresOf([&](int i) { return row.value(i); }, 0);
        const qint64 id = row.value(kRest).toLongLong();
        // The goods' columns are read at its first row (a bill names few goods).
        auto seen = goodsSeen.constFind(f.goodsId);
        if (seen == goodsSeen.constEnd()) {
            GoodsTerms t;
            t.known = !row.value(kRest + 6).isNull();
            if (t.known) {
                Goods &g = t.goods;
                g.name = row.value(kRest + 7).toString();
                g.inUse = row.value(kRest + 8).toInt() == 0;
                g.costPrice = dec(kRest + 9);
                if (const QVariant cost = row.value(kRest + 9); !cost.isNull())
                    t.storedCost = cost;
                g.lowPrice = dec(kRest + 10);
                g.capRural = dec(kRest + 11);
                g.capTradeIn = dec(kRest + 12);
                g.capEnergy = dec(kRest + 13);
                g.rebateKind = row.value(kRest + 14).toInt();
                g.rebatePerUnit = dec(kRest + 15);
                g.rebateRate = dec(kRest + 16);
                t.dispatchFlag = row.value(kRest + 17).toInt();
                t.dispatchAmount = dec(kRest + 18);
                t.dispatchRate = dec(kRest + 19);
            }
            seen = goodsSeen.insert(f.goodsId, t);
        }
        const bool known = seen->known;
        const Goods &g = seen->goods;
        CheckedRow c{{f.oldPrice, f.disc, f.newPrice}, {}};
        const bool fresh = added && !before.contains(id);
        if (fresh || marked.contains(id)) {
            f.priced = fresh || priced.contains(id);
            if (!known)
                throw bills::BillRefused(kNoGoods);
            if (!checker)
                checker.emplace(p, b);
            if ((out.ret = checker->check(f, g, c)) != 0)
                return;
            if (returns && !row.value(kQuotedRow).isNull())
                c.amounts.rebate = rebateTakenBack(p, id, row.value(kQuotedRow).toLongLong(), c.amounts.rebate);
        } else {
            c.amounts = rowAmounts(b, f.qty, f.newPrice, f.taxRate, f.rebate, g);
        }
        const RowAmounts &a = c.amounts;
        if (c.prices != lr::Prices{f.oldPrice, f.disc, f.newPrice} || a.line.amount != f.amount ||
            a.line.tax != f.tax || a.line.total != f.total || a.subsidy != f.subsidy || a.rebate != f.rebate)
            pending.append({id, f, c, returns ? row.value(kQuotedRow) : QVariant()});
        KeptRow k;
        k.id = id;
        k.goods = f.goodsId;
        k.store = row.value(kRest + 4).toLongLong();
        k.salesman = row.value(kRest + 5).toLongLong();
        k.deliver = row.value(kRest + 3).toInt() != 0;
        if (k.store <= 0)
            k.goodsName = g.name;
        k.qty = f.qty;
        // What takeCostPrices gives the row: the quoted sale-out row's cost price, else its goods'.
        const QVariant quotedCost = returns ? row.value(kQuotedCost) : QVariant();
        const bool quotes = !quotedCost.isNull();
        k.cost = quotes ? Decimal::fromVariant(quotedCost) : g.costPrice;
        const QVariant &storedCost = quotes ? quotedCost : seen->storedCost;
        out.quotedCosts = out.quotedCosts || quotes;
        k.total = a.line.total;
        k.subsidy = a.subsidy;
        k.discount = dec(kRest + 1);
        if (k.discount.isNegative())
            throw bills::BillRefused(kRowDiscNegative.arg(g.name));
        k.amount = a.line.amount;
        k.dispatchFlag = seen->dispatchFlag;
        k.dispatchAmount = seen->dispatchAmount;
        k.dispatchRate = seen->dispatchRate;
        out.costDiffers = out.costDiffers || dec(kRest + 2) != k.cost;
        if (!out.oneCost)
            out.oneCost = storedCost;
        else if (out.oneCost->typeId() != storedCost.typeId() || *out.oneCost != storedCost)
            manyCosts = true;
        BillTotals &t = out.kept.totals;
        t.goods += a.line.total;
        // Checked at every row: each is below the limit, so the sum cannot wrap before.
        if (!Decimal::storable(t.goods))
            throw bills::BillRefused(bills::kTotalTooLarge);
        t.subsidy += a.subsidy;
        t.rowDiscounts += k.discount;
        ++t.rows;
        out.kept.rows.append(std::move(k));
    });
    if (out.ret != 0)
        return out;
    if (manyCosts)
        out.oneCost.reset();
    for (Pending &w : pending) {
        w.checked.amounts.rebate = rebateKeptBack(p, w.id, w.quoted, w.stored.rebate, w.checked.amounts.rebate);
        writeChecked(p, w.id, w.stored, w.checked);
    }
    return out;
}

// What the end of a save kept of a bill lasts until its audit takes it; a change of
// its rows or header, its un-audit or its delete forgets it.
const QString &keptKey(qint64 billId) { return keysOf(billId).kept; }
void keep(qint64 billId, KeptBill kept) { bills::callMemo().insert(keptKey(billId), QVariant::fromValue(std::move(kept))); }
std::optional<KeptBill> taken(qint64 billId)
{
    const QVariant v = bills::callMemo().take(keptKey(billId));
    if (!v.isValid())
        return std::nullopt;
    return v.value<KeptBill>();
}

// Whether this call gave the bill its whole-bill discount: a bill made by the call, or a
// header change that changed it. A stored discount the save leaves as it is was given
// by the save that wrote it, under that save's limit.
bool wholeDiscGiven(qint64 billId)
{
    if (!bills::inCallScope())
        return true; // the step run alone knows nothing of the save: the discount is checked
    const auto &memo = bills::callMemo();
    return memo.contains(keysOf(billId).created) || memo.contains(keysOf(billId).discChanged);
}

// Under saleoutvalidstock: a sale-out's rows of each goods and store ask no more than
// is available there; its own rows' reservation is what they ask for.
void checkAvailableStock(ProcCall &p, const Bill &b, const QVector<KeptRow> &rows)
{
    if (!b.saleOut())
        return;
    QList<availablestock::Need> needs;
    needs.reserve(rows.size());
    for (const KeptRow &k : rows)
        needs.append({k.goods, k.store, k.qty});
    if (const QString why = availablestock::firstShortage(p.db, needs, availablestock::OwnLines{kReservedKind, b.id}, kStockShort);
        !why.isEmpty())
        throw bills::BillRefused(why);
}

// Under repeatsaleinvoiceno: the invoice number of a sale-out is on no other sale-out.
void checkInvoiceUnique(ProcCall &p, const Bill &b, const QString &invoiceNo)
{
    const QString number = invoiceNo.trimmed();
    if (!b.saleOut() || number.isEmpty())
        return;
    const RowPacket other = p.db.query(QStringLiteral("select billcode from ss_sale where billtype = 0 and saleid <> ? "
                                                      "and trim(invoiceno) = ? order by saleid")
                                           + p.dialect().limit(1, 0),
                                       {b.id, number});
    if (!other.rows.isEmpty())
        throw bills::BillRefused(kInvoiceRepeated.arg(number, other.rows.first().value(0).toString()));
}

Decimal amountDue(const Bill &b, const BillTotals &t, Decimal discount)
{
    return b.retail() ? t.goods - t.subsidy - discount : t.goods - discount;
}

// ---------------------------------------------------------------- audit

openitems::Side sideOf(const Bill &b) { return b.saleOut() ? openitems::Side::Receivable : openitems::Side::Payable; }
int itemKindOf(const Bill &b)
{
    if (b.saleOut())
        return b.retail() ? kRetailReceivable : kWholesaleReceivable;
    return b.retail() ? kRetailPayable : kWholesalePayable;
}
stockbills::Source stockSourceOf(const Bill &b)
{
    if (b.retail())
        return b.saleOut() ? stockbills::Source::RetailSale : stockbills::Source::RetailReturn;
    return b.saleOut() ? stockbills::Source::WholesaleSale : stockbills::Source::WholesaleReturn;
}

void post(ProcCall &p, const Bill &b, const Header &h, Decimal due)
{
    openitems::Ledger ledger = openitems::ledgerOf(p);
    const int kind = itemKindOf(b);
    if (const QString why = ledger.post({.side = sideOf(b),
                                         .chargeType = kind,
                                         .sourceId = b.id,
                                         .partnerId = h.customer,
                                         .code = h.code,
                                         .date = h.date,
                                         .total = due,
                                         .paid = h.pay,
                                         .maker = h.maker});
        !why.isEmpty())
        throw bills::BillRefused(why);
    if (h.pay.isPositive())
        if (const QString why =
                ledger.bookOnMethod(h.chargeType, b.saleOut() ? h.pay : -h.pay, bills::Sales, kind, b.id);
            !why.isEmpty())
            throw bills::BillRefused(why);
}

// The rows of an audit that runs without a save before it in the same call, from one
// read of the stored rows with their goods: every row's amounts are brought to the line
// rules (the rows whose stored amounts differ are written once the read is over; the
// rows a save checked already hold theirs), the bill's totals are counted, and each row
// is kept as finishRows keeps it, at its own stored cost price.
KeptBill readKeptBill(ProcCall &p, const Bill &b)
{
    struct Pending {
        qint64 id;
        RowAmounts amounts;
        Decimal storedRebate;
        QVariant quoted; // the sale-out row a return's row quotes (null: none)
    };
    QVector<Pending> pending;
    KeptBill kept;
    p.db.forEachRow(QStringLiteral("select d.saledetailid, d.goodsid, d.storeid, d.salesmanid, d.deliver, d.qty, "
                                   "d.costprice, d.discamount, d.newprice, d.taxrate, d.rebatesamount, d.amount, "
                                   "d.taxamount, d.goodsamount, d.subsidy, g.name, g.dispatchflag, g.dispatchamount, "
                                   "g.dispatchrate, g.highsubsidy, g.highchange, g.highenvironmental, g.srebatesflag, "
                                   "g.srebatesamount, g.srebatesrate, case when d.referbilltype = ? then "
                                   "d.referbillid end from ss_saledetail d left join aa_goods g on "
                                   "g.goodsid = d.goodsid where d.saleid = ? order by d.saledetailid"),
                    {kQuotesSale, b.id}, [&](const db::Connection::RowView &row) {
                        auto dec = [&](int i) { return Decimal::fromVariant(row.value(i)); };
                        Goods terms;
                        terms.capRural = dec(19);
                        terms.capTradeIn = dec(20);
                        terms.capEnergy = dec(21);
                        terms.rebateKind = row.value(22).toInt();
                        terms.rebatePerUnit = dec(23);
                        terms.rebateRate = dec(24);
                        KeptRow k;
                        k.id = row.value(0).toLongLong();
                        k.goods = row.value(1).toLongLong();
                        k.store = row.value(2).toLongLong();
                        k.salesman = row.value(3).toLongLong();
                        k.deliver = row.value(4).toInt() != 0;
                        k.qty = dec(5);
                        k.cost = dec(6);
                        k.discount = dec(7);
                        const Decimal rebate = dec(10);
                        const RowAmounts a = rowAmounts(b, k.qty, dec(8), dec(9), rebate, terms);
                        if (a.line.amount != dec(11) || a.line.tax != dec(12) || a.line.total != dec(13) ||
                            a.subsidy != dec(14) || a.rebate != rebate)
                            pending.append({k.id, a, rebate, b.saleOut() ? QVariant() : row.value(25)});
                        k.total = a.line.total;
                        k.subsidy = a.subsidy;
                        k.amount = a.line.amount;
                        if (k.store <= 0)
                            k.goodsName = row.value(15).toString();
                        k.dispatchFlag = row.value(16).toInt();
                        k.dispatchAmount = dec(17);
                        k.dispatchRate = dec(18);
                        BillTotals &t = kept.totals;
                        t.goods += a.line.total;
                        t.subsidy += a.subsidy;
                        t.rowDiscounts += k.discount;
                        ++t.rows;
                        kept.rows.append(std::move(k));
                    });
    for (Pending &w : pending) {
        w.amounts.rebate = rebateKeptBack(p, w.id, w.quoted, w.storedRebate, w.amounts.rebate);
        const RowAmounts &a = w.amounts;
        p.db.exec(QStringLiteral("update ss_saledetail set amount = ?, taxamount = ?, goodsamount = ?, subsidy = ?, "
                                 "rebatesamount = ? where saledetailid = ?"),
                  {a.line.amount.toVariant(), a.line.tax.toVariant(), a.line.total.toVariant(), a.subsidy.toVariant(),
                   a.rebate.toVariant(), w.id});
    }
    return kept;
}

// The unit value at which the goods of the sale-out rows a return's rows quote left the
// stock, by the return's row (stock_leftat.h). The row's cost price is the goods' average
// over their stores when the sale was saved; the goods left their own store at its cost
// when the stock keeper audited, so coming back at the cost price would make or lose
// value in the store. A row whose sale row has not left is not named.
QHash<qint64, Decimal> quotedLeftAt(ProcCall &p, const Bill &b)
{
    QHash<qint64, Decimal> out;
    if (b.saleOut())
        return out;
    const RowPacket quoting = p.db.query(QStringLiteral("select saledetailid, referbillid from ss_saledetail where "
                                                        "saleid = ? and referbilltype = ?"),
                                         {b.id, kQuotesSale});
    QList<qint64> sold;
    for (const auto &r : quoting.rows)
        sold << r.value(1).toLongLong();
    const QHash<qint64, Decimal> left = leftat::saleRows(p, sold);
    for (const auto &r : quoting.rows)
        if (auto it = left.constFind(r.value(1).toLongLong()); it != left.constEnd())
            out.insert(r.value(0).toLongLong(), *it);
    return out;
}

// The rows without delivery (deliver 0) go into one open generated stock bill, which
// takes the bill's code as the audit read it; answers its id, 0 when every row is
// delivered. A return's row comes in at its cost price, but one quoting a sale-out row
// whose goods have left at the value they left at.
qint64 generateStock(ProcCall &p, const Bill &b, const QString &code, const QVector<KeptRow> &kept)
{
    const QHash<qint64, Decimal> leftAt = quotedLeftAt(p, b);
    QList<stockbills::GeneratedRow> rows;
    rows.reserve(kept.size());
    for (const KeptRow &k : kept) {
        if (k.deliver)
            continue;
        if (k.store <= 0)
            throw bills::BillRefused(kNoStore.arg(k.goodsName));
        rows.append({k.id, k.goods, k.store, k.qty, leftAt.value(k.id, k.cost)});
    }
    return rows.isEmpty() ? 0 : stockbills::generate(p, stockSourceOf(b), {b.id, code}, rows);
}

// The cost prices the rows took as their generated stock bill moved their goods.
void takeMovedCosts(ProcCall &p, qint64 billId, QVector<KeptRow> &rows)
{
    QHash<qint64, Decimal> costs;
    for (const auto &r :
         p.db.query(QStringLiteral("select saledetailid, costprice from ss_saledetail where saleid = ?"), {billId})
             .rows)
        costs.insert(r.value(0).toLongLong(), Decimal::fromVariant(r.value(1)));
    for (KeptRow &k : rows)
        if (auto it = costs.constFind(k.id); it != costs.constEnd())
            k.cost = *it;
}

// The setting 销售审核后直接出入库: the sale's audit audits its generated stock bill
// too, and its un-audit un-audits that bill before removing it.
bool stockMovesWithAudit(ProcCall &p) { return accountSetting(p.db, QStringLiteral("saleinout")).toInt() != 0; }

// ---------------------------------------------------------------- commissions

struct MemberFigures {
    bool maker = false, salesman = false;
    Decimal due, cost, goodsCommission;
};

// The automatic commission lines of the bill: each member (the maker over the whole
// bill, each salesman over his rows -- a row without a salesman of its own is the
// header salesman's) gets the result of his sales formula, unless a clerk corrected his
// line of an earlier audit (commission_lines.h). A result no stored amount holds refuses
// the audit.
// The lines are dated by the day of the audit: their business date, which the
// commission list compares with day texts.
void computeCommissions(ProcCall &p, const Bill &b, const Header &h, const QVector<KeptRow> &rows)
{
    p.db.exec(QStringLiteral("delete from aa_dispatchdetail where billtype = 0 and autoflag = 1 and referbilltype = ? "
                             "and referbillid = ?"),
              {kCommissionReferKind, b.id});
    QMap<qint64, MemberFigures> members;
    if (h.maker > 0)
        members[h.maker].maker = true;
    auto add = [](MemberFigures &m, Decimal due, Decimal cost, Decimal commission) {
        m.due += due;
        m.cost += cost;
        m.goodsCommission += commission;
    };
    for (const KeptRow &row : rows) {
        const Decimal due = row.total - row.subsidy - row.discount;
        const Decimal cost = row.cost.times(row.qty);
        const Decimal commission = row.dispatchFlag == 1   ? row.dispatchAmount.times(row.qty)
                                   : row.dispatchFlag == 2 ? row.dispatchRate.times(row.amount)
                                                           : Decimal();
        if (h.maker > 0)
            add(members[h.maker], due, cost, commission);
        const qint64 salesman = row.salesman > 0 ? row.salesman : h.salesman;
        if (salesman > 0) {
            MemberFigures &m = members[salesman];
            m.salesman = true;
            if (salesman != h.maker)
                add(m, due, cost, commission);
        }
    }
    const commissions::Record record{kCommissionReferKind,      b.id,
                                     QStringLiteral("ss_sale"), QStringLiteral("saleid"),
                                     QStringLiteral("销售单"),  QStringLiteral("销售提成")};
    QSet<qint64> inBill;
    for (auto it = members.cbegin(); it != members.cend(); ++it)
        inBill.insert(it.key());
    const QSet<qint64> corrected = commissions::correctedMembers(p, commissions::correctedLines(p, record), inBill);
    if (members.isEmpty())
        return;
    const formula::Kind kind = formula::Kind::Sales;
    QVariantList lines;
    QHash<QString, qint64> roles;
    for (auto it = members.cbegin(); it != members.cend(); ++it) {
        if (corrected.contains(it.key()))
            continue;
        const QString text =
            p.db.scalar(QStringLiteral("select ssformula from aa_staff where staffid = ?"), {it.key()}).toString();
        if (text.trimmed().isEmpty())
            continue;
        const formula::Compilation c = formula::compile(text, kind);
        if (!c.program)
            continue;
        std::vector<double> values(formula::variables(kind).size(), 0.0);
        auto set = [&](const char16_t *caption, double v) {
            if (const auto i = formula::variableIndex(kind, caption))
                values[*i] = v;
        };
        set(u"制单人", it->maker);
        set(u"业务员", it->salesman);
        set(u"销售出库", b.saleOut());
        set(u"销售退货", !b.saleOut());
        set(u"业务总额", it->due.toDouble());
        set(u"业务毛利", (it->due - it->cost).toDouble());
        set(u"产品明细", it->goodsCommission.toDouble());
        std::optional<Decimal> rounded;
        try {
            rounded = c.program->money(values);
        } catch (const formula::EvaluationError &) {
            continue; // a result that is no number gives no line; nothing else is lost
        }
        if (!rounded)
            commissions::refuseBeyondStored(p, record, it.key(), c.program->evaluate(values));
        if (rounded->isZero())
            continue;
        const QString role = it->salesman ? QStringLiteral("业务员") : QStringLiteral("制单人");
        if (!roles.contains(role)) {
            QVariant id = p.db.scalar(QStringLiteral("select roletypeid from aa_roletype where name = ? "
                                                     "order by sysflag desc, roletypeid"),
                                      {role});
            roles.insert(role, id.isValid() && !id.isNull()
                                   ? id.toLongLong()
                                   : p.db.insert(QStringLiteral("insert into aa_roletype (name, namecode, sysflag) "
                                                                "values (?, '', 1)"),
                                                 {role}, QStringLiteral("roletypeid")));
        }
        p.db.exec(
            QStringLiteral("insert into aa_dispatchdetail (billtype, referbilltype, referbillid, staffid, roletypeid, "
                           "billdate, amount, opid, autoflag) values (0, ?, ?, ?, ?, ?, ?, ?, 1)"),
            {kCommissionReferKind, b.id, it.key(), roles.value(role), p.today(), rounded->toVariant(), p.actingOp()});
    }
}

void log(ProcCall &p, qint64 billId, qint64 staff, const QString &text)
{
    callProcedure(QStringLiteral("xt_updatelog"), p.db,
                  ProcArgs()
                      .integer(QStringLiteral("@iFlag1"), bills::Sales)
                      .integer(QStringLiteral("@iFlag2"), kSaleKind)
                      .integer(QStringLiteral("@iTbid"), billId)
                      .integer(QStringLiteral("@iOperatorid"), staff)
                      .text(QStringLiteral("@strContent"), text, 200),
                  QString(), p.session, p.app);
}

} // namespace

// ss_sale_create: a new sale bill of kind @iFlag from the header lists
// @strFldName/@strFldContent (typeflag 0 retail or 1 wholesale, billtype 0 or 1). It
// gets the next code of series 10, the state "open", the acting operator as opid and
// the discount authoriser the save proved. Answers @strBillid and @iTbid.
VENDREL_PROCEDURE(ss_sale_create)
{
    return bills::guarded(p, [&] {
        if (p.integer(QStringLiteral("@iFlag")) != kSaleKind)
            throw bills::BillRefused(kBadBillType);
        const QString code = bills::drawBillCode(p, kCodeSeries);
        const qint64 lender = bills::authoriser(p);
        const qint64 id = bills::insertHeader(
            p, saleTables(),
            {QStringLiteral("billcode"), QStringLiteral("billstate"), QStringLiteral("printqty"),
             QStringLiteral("accreditstaffid")},
            {code, 0, 0, lender > 0 ? QVariant(lender) : QVariant()},
            QStringLiteral("typeflag in (0, 1) and billtype in (0, 1)"));
        if (id == 0)
            throw bills::BillRefused(kBadBillType);
        requireRight(p, billOf(p, id), "0400303", "0400403");
        bills::callMemo().insert(keysOf(id).created, true);
        noteContacts(p, id, true);
        p.out(QStringLiteral("@strBillid"), code);
        p.out(QStringLiteral("@iTbid"), id);
        return 0;
    });
}

// ss_sale_edit: changes open sale bill @iTbid: @iFlag2 0 the header's SET list, 1 a
// new row, 2 a changed row, 3 a deleted row (rows named by "saledetailid=<id>"). A new
// or changed row is checked and gets its server values (inside a bill save when the
// save is finished, ss_sale_finish); one priced below the goods' minimum answers
// kNeedsAuthoriser. The typeflag and billtype of a saved bill stay.
VENDREL_PROCEDURE(ss_sale_edit)
{
    return bills::guarded(p, [&] {
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        bills::callMemo().remove(keptKey(id));
        const Bill b = billOf(p, id);
        if (b.state != 0)
            throw bills::BillRefused(kAudited);
        const QString rightKey = keysOf(id).changeRight;
        if (!bills::callMemo().contains(rightKey)) {
            // A bill made by this call is being filled, not changed.
            const bool created = bills::callMemo().contains(keysOf(id).created);
            if (!created)
                requireRight(p, b, "0400304", "0400404");
            bills::callMemo().insert(rightKey, true);
        }
        switch (p.integer(QStringLiteral("@iFlag2"))) {
        case 0: {
            const QVariant discBefore = p.db.scalar(QStringLiteral("select disc from ss_sale where saleid = ?"), {id});
            bills::updateHeader(p, saleTables(), QStringLiteral("typeflag = ? and billtype = ?"), {b.typeflag, b.billtype});
            const RowPacket after = p.db.query(
                QStringLiteral("select disc from ss_sale where saleid = ? and typeflag = ? and billtype = ?"),
                {id, b.typeflag, b.billtype});
            if (after.rows.isEmpty())
                throw bills::BillRefused(kBadBillType);
            if (Decimal::fromVariant(after.rows.first().value(0)) != Decimal::fromVariant(discBefore))
                bills::callMemo().insert(keysOf(id).discChanged, true);
            noteContacts(p, id, false);
            forget(id);
            return 0;
        }
        case 1: {
            // A row whose column list names no quote quotes nothing (the column has no
            // default): there is nothing to read back, and it may be written with the
            // save's next new rows (it is checked with them when the save is finished).
            const bool quotes = namesQuote(p.text(QStringLiteral("@strFldName")));
            noteNewRows(p, b);
            const auto server = [&](const bills::NewRow &r) { return newRowValues(p, b, r); };
            const qint64 row = quotes ? bills::insertDetail(p, saleTables(), server)
                                      : bills::insertDetailBatched(p, saleTables(), server);
            if (quotes)
                checkQuote(p, b, row, true);
            return row == 0 ? 0 : checkLater(p, b, row, true);
        }
        case 2: {
            const qint64 row = bills::rowIdOf(*bills::gateOf(p.db), QStringLiteral("ss_saledetail"),
                                              QStringLiteral("saledetailid"), p.text(QStringLiteral("@strCondition")));
            const Quote before = quoteOf(p, row);
            // What prices the row: a change of any of these gives it its list price anew.
            const QString pricingOf = QStringLiteral(
                "select goodsid, oldprice, qift, referbilltype, referbillid from ss_saledetail where saledetailid = ?");
            const RowPacket pricing = p.db.query(pricingOf, {row});
            bills::updateDetail(p, saleTables());
            const RowPacket repriced = p.db.query(pricingOf, {row});
            const auto value = [](const RowPacket &r, int i) {
                return r.rows.isEmpty() ? QVariant() : r.rows.first().value(i);
            };
            // A quoted row keeps the goods the quoting rows name.
            if (value(repriced, 0).toLongLong() != value(pricing, 0).toLongLong() &&
                rowsQuoted(p, p.integer(QStringLiteral("@iTbid")), row))
                throw bills::BillRefused(kQuotedChange);
            const bool priced = value(repriced, 0).toLongLong() != value(pricing, 0).toLongLong() ||
                                Decimal::fromVariant(value(repriced, 1)) != Decimal::fromVariant(value(pricing, 1)) ||
                                (value(repriced, 2).toInt() != 0) != (value(pricing, 2).toInt() != 0) ||
                                value(repriced, 3).toInt() != value(pricing, 3).toInt() ||
                                value(repriced, 4).toLongLong() != value(pricing, 4).toLongLong();
            const Quote after = quoteOf(p, row);
            if (!(before == after))
                recount(p, before, true);
            checkQuote(p, b, row, !(before == after));
            return checkLater(p, b, row, priced);
        }
        case 3: {
            const qint64 row = bills::rowIdOf(*bills::gateOf(p.db), QStringLiteral("ss_saledetail"),
                                              QStringLiteral("saledetailid"), p.text(QStringLiteral("@strCondition")));
            if (rowsQuoted(p, p.integer(QStringLiteral("@iTbid")), row))
                throw bills::BillRefused(kQuotedDelete);
            const Quote before = quoteOf(p, row);
            bills::deleteDetail(p, saleTables());
            recount(p, before, true);
            return 0;
        }
        }
        throw bills::BillRefused(kBadAction);
    });
}

// ss_sale_finish: after the rows of a save that changed sale bill @iTbid: the checks of
// the rows the save wrote (kNeedsAuthoriser for a price below the minimum), the header
// checks, every row's amounts, subsidy and rebate, and the bill's totals.
VENDREL_PROCEDURE(ss_sale_finish)
{
    return bills::guarded(p, [&] {
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        forget(id);
        // The header with the customer's existence and the settings in one read, taken
        // as the bill's kind, department and settings for the rest of the call: the row
        // checks below write only rows.
        const BillRow h = readBillRow(p, id);
        const Bill &b = h.bill;
        remember(b);
        bills::callMemo().insert(departmentKey(id), h.department);
        const Settings settings = rememberedSettings().value_or(h.settings);
        remember(settings);
        if (b.state != 0)
            return 0; // an audited bill was not changed by this save (its change was refused)
        FinishedRows rows = finishRows(p, b);
        if (rows.ret != 0)
            return rows.ret;
        if (!lr::isSaleType(b.saletype) || (!b.retail() && b.saletype != 0))
            throw bills::BillRefused(kBadSaleType);
        if (h.header.customer <= 0 || !h.customerKnown)
            throw bills::BillRefused(kNoCustomer);
        // The boxes' lookups on file or none, in the forms' order, and the bill date: a
        // department or salesman that is not there drops the bill from the lists scoped
        // by them, and a salesman would get commission lines at the audit. The customer
        // and the shop are of the role their lists offer: a sale to a partner that is
        // only a provider would post its receivable to the wrong side of him.
        {
            namespace l = bills::lookups;
            bills::checkHeaderLookups(
                p, saleTables(), id,
                {l::kCustomer, l::kInvoice, l::kChargeType, l::kTraffic, l::kShop, l::kDepartment, l::kSalesman});
        }
        // So is a row's own salesman, whose commission lines the audit writes; a row's
        // store may wait for the delivery (none: null or 0), but one it names is on file:
        // the audit's stock bill and the delivery would refuse it only later.
        bills::checkRowLookups(p, saleTables(), id, {bills::lookups::kSalesman, bills::lookups::kRowStore});
        if (textWidth(h.invoiceNo) > 50)
            throw bills::BillRefused(kInvoiceTooLong);
        if (settings.uniqueInvoice)
            checkInvoiceUnique(p, b, h.invoiceNo);
        // A sales contract binds its customer: a sale quoting one is made to him.
        if (p.db.scalar(QStringLiteral("select count(*) from ss_saledetail d join oa_draftcontract c on "
                                       "c.draftcontractid = d.referbillid where d.saleid = ? and d.referbilltype = ? "
                                       "and (c.customerid is null or c.customerid <> ?)"),
                        {id, kQuotesContract, h.header.customer})
                .toLongLong() > 0)
            throw bills::BillRefused(kContractCustomer);
        // So does an order row its orderer and a sale-out row its buyer: another's sale
        // would close the order out of his open goods, another's return would owe him
        // for goods he never bought while the buyer still owes them.
        for (const auto &[type, source, why] :
             {std::tuple{kQuotesOrder,
                         "ss_orderdetail s join ss_order o on o.orderid = s.orderid where "
                         "s.orderdetailid = d.referbillid",
                         &kOrderCustomer},
              std::tuple{kQuotesSale,
                         "ss_saledetail s join ss_sale o on o.saleid = s.saleid where "
                         "s.saledetailid = d.referbillid",
                         &kSaleCustomer}})
            if (p.db.scalar(QStringLiteral("select count(*) from ss_saledetail d where d.saleid = ? and "
                                           "d.referbilltype = ? and exists (select 1 from %1 and "
                                           "(o.customerid is null or o.customerid <> ?))")
                                .arg(QString::fromLatin1(source)),
                            {id, type, h.header.customer})
                    .toLongLong() > 0)
                throw bills::BillRefused(*why);
        if (b.retail() && settings.shopRequired && h.shop <= 0)
            throw bills::BillRefused(kNoShop);
        // The lengths in GBK bytes, in the order the sale forms check them.
        for (const auto &[text, bytes, why] : {std::tuple{&h.linkman, 50, &kLinkmanTooLong},
                                               std::tuple{&h.phone, 50, &kPhoneTooLong},
                                               std::tuple{&h.address, 100, &kAddressTooLong},
                                               std::tuple{&h.remark, 100, &kRemarkTooLong}})
            if (textWidth(*text) > bytes)
                throw bills::BillRefused(*why);
        const BillTotals t = rows.kept.totals;
        if (t.rows == 0)
            throw bills::BillRefused(kNoRows);
        if (settings.validStock)
            checkAvailableStock(p, b, rows.kept.rows);
        if (rows.costDiffers)
            takeCostPrices(p, id, rows.oneCost, rows.quotedCosts);
        // A discount only lowers what the customer owes: a negative one would raise it
        // above the goods (the rows' are refused as they are read).
        const Decimal discount = h.header.discount;
        if (discount.isNegative())
            throw bills::BillRefused(kDiscNegative);
        if (b.retail() && discount != t.rowDiscounts)
            throw bills::BillRefused(kDiscMismatch);
        const Decimal due = amountDue(b, t, discount);
        const Decimal pay = h.header.pay;
        if (pay.isNegative())
            throw bills::BillRefused(kPayNegative);
        // The receivable is posted to the cent: the amount due is paid in full by itself
        // or by the cent the item holds, whichever is higher. Above that, exact at four
        // places: the retail entry form's 0.00001 over is below a unit, and the other
        // forms allow nothing over it.
        if (pay > due && pay > due.rounded(openitems::kMoneyPlaces))
            throw bills::BillRefused(kPayTooHigh.arg(pay.toString(), due.toString()));
        if (pay.isPositive() && h.header.chargeType <= 0)
            throw bills::BillRefused(kNoChargeType);
        // An empty date text is stored as the empty date (1900-01-01): no settlement date either.
        if (pay.isPositive() && bills::noBillDate(h.chargeDate))
            throw bills::BillRefused(kNoChargeDate);
        if (wholeDiscGiven(id))
            if (const std::optional<Decimal> low = lowestDiscount(p, b); low && h.disc < *low)
                throw bills::BillRefused(kBillLowDisc);
        if (!b.saleOut()) {
            capPointsGivenBack(p, id);
            requireRefundsWithinSales(p, id);
            requireRefundsWithinSaleBills(p, id);
            requireReconciledSubsidies(p, id);
        }
        const Decimal net = t.goods - discount;
        p.db.exec(QStringLiteral("update ss_sale set factamount = ?, totalamount = ? where saleid = ?"),
                  {net.toVariant(), net.toVariant(), id});
        customercontacts::carry(p, QStringLiteral("ss_sale"), QStringLiteral("saleid"), id,
                                bills::callMemo().take(contactsKey(id)).toStringList());
        rows.kept.bill = b;
        rows.kept.header = h.header;
        keep(id, std::move(rows.kept));
        if (const QVariant waived = bills::callMemo().value(QStringLiteral("ss_sale.waived")); waived.isValid()) {
            bills::callMemo().remove(QStringLiteral("ss_sale.waived"));
            log(p, id, waived.toLongLong(), kWaiverLog);
        }
        return 0;
    });
}

// ss_sale_pass: audits open sale bill @iTbid: its open item, its generated stock bill
// and its commission lines; the bill records its auditor and time, and the rules of
// the sale audit queue their messages to the bill's mobile (a sale's, not a return's).
VENDREL_PROCEDURE(ss_sale_pass)
{
    return bills::guarded(p, [&] {
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        forget(id);
        // The end of a save in the same call kept the bill as it left it; an audit alone
        // reads it.
        std::optional<KeptBill> kept = taken(id);
        std::optional<BillRow> row;
        if (!kept)
            row = readBillRow(p, id);
        const Bill b = kept ? kept->bill : row->bill;
        requireRight(p, b, "0400307", "0400407", "0400507");
        if (b.state != 0)
            throw bills::BillRefused(kAlreadyAudited);
        if (!kept) {
            kept = readKeptBill(p, b);
            kept->header = row->header;
            // The end of a save in this call checked the stock; an audit alone checks it
            // as it stands now.
            if (settingsOf(p).validStock)
                checkAvailableStock(p, b, kept->rows);
        }
        const Header &h = kept->header;
        const BillTotals &t = kept->totals;
        if (t.rows == 0)
            throw bills::BillRefused(kNoRows);
        if (!b.saleOut()) {
            requireReturnsDelivered(p, id);
            requireRefundsWithinSales(p, id);
            requireRefundsWithinSaleBills(p, id);
            requireReconciledSubsidies(p, id);
        }
        bills::stampAudited(p, QStringLiteral("ss_sale"), QStringLiteral("saleid"), id);
        forget(id);
        const Decimal due = amountDue(b, t, h.discount);
        post(p, b, h, due);
        if (const QString why = salepoints::post(p, {.id = id,
                                                     .customer = h.customer,
                                                     .code = h.code,
                                                     .retail = b.retail(),
                                                     .saleOut = b.saleOut(),
                                                     .due = due});
            !why.isEmpty())
            throw bills::BillRefused(why);
        if (const qint64 inout = generateStock(p, b, h.code, kept->rows); inout > 0 && stockMovesWithAudit(p)) {
            stockbills::auditGenerated(p, inout);
            // The goods have left (or come back): the commissions take the cost they moved at.
            takeMovedCosts(p, id, kept->rows);
        }
        computeCommissions(p, b, h, kept->rows);
        // The sale audit's messages are about goods bought (thanks, the purchase date): a
        // return's audit sends none.
        if (b.saleOut())
            smsrules::queue(p, smsrules::Moment::SaleAudited, smsrules::OrderTable::Sale, id);
        return 0;
    });
}

// ss_sale_unpass: takes the audit of sale bill @iTbid back, when nothing has used it
// yet (no quoting bill, no reconciliation bill claiming its subsidy): the item is withdrawn, the money unbooked, the
// open generated stock bill and the automatic commission lines removed (those a clerk corrected stay for the next
// audit, commission_lines.h).
VENDREL_PROCEDURE(ss_sale_unpass)
{
    return bills::guarded(p, [&] {
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        forget(id);
        bills::callMemo().remove(keptKey(id));
        const Bill b = billOf(p, id);
        if (b.state != 1)
            throw bills::BillRefused(kNotAudited);
        if (p.db.scalar(QStringLiteral("select count(*) from ss_saledetail where saleid = ? and "
                                       "(referqty <> 0 or expressqty <> 0)"),
                        {id})
                .toLongLong() > 0)
            throw bills::BillRefused(kQuoted);
        // A reconciliation bill that claims its subsidy holds it as well.
        if (p.db.scalar(QStringLiteral("select count(*) from ss_checkaccountdetail where saleid = ?"), {id}).toLongLong() > 0)
            throw bills::BillRefused(kQuoted);
        if (p.db.scalar(QStringLiteral("select count(*) from ss_saledetail where saleid = ? and deliver <> 0 and "
                                       "outinqty <> 0"),
                        {id})
                .toLongLong() > 0)
            throw bills::BillRefused(kDelivered);
        // A live installation order registered from one of its rows (neither cancelled
        // nor ended cancelled).
        if (install::registeredFrom(p.db, 1, id))
            throw bills::BillRefused(kInstalled);
        if (stockMovesWithAudit(p))
            stockbills::unauditGenerated(p, stockSourceOf(b), id);
        if (const QString why = stockbills::removeOpen(p, stockSourceOf(b), id); !why.isEmpty())
            throw bills::BillRefused(why);
        openitems::Ledger ledger = openitems::ledgerOf(p);
        const int kind = itemKindOf(b);
        if (const QString why = ledger.withdraw(sideOf(b), kind, id); !why.isEmpty())
            throw bills::BillRefused(why);
        if (const QString why = ledger.unbook(bills::Sales, kind, id); !why.isEmpty())
            throw bills::BillRefused(why);
        if (const QString why = salepoints::withdraw(p, id); !why.isEmpty())
            throw bills::BillRefused(why);
        p.db.exec(QStringLiteral("delete from aa_dispatchdetail where billtype = 0 and autoflag = 1 and referbilltype = ? "
                                 "and referbillid = ?"),
                  {kCommissionReferKind, id});
        bills::clearAudited(p, QStringLiteral("ss_sale"), QStringLiteral("saleid"), id);
        forget(id);
        return 0;
    });
}

// ss_sale_delete: deletes open sale bill @iTbid with its rows, commission and coupon
// lines, unless a reconciliation bill claims it or a bill quotes one of its rows.
VENDREL_PROCEDURE(ss_sale_delete)
{
    return bills::guarded(p, [&] {
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        forget(id);
        bills::callMemo().remove(keptKey(id));
        if (billOf(p, id).state != 0)
            throw bills::BillRefused(kAuditedDelete);
        // An open bill is claimed by no reconciliation bill and quoted by no bill (its
        // un-audit is refused while one does) but in older account sets, whose rows would
        // be left naming a sale that is gone.
        if (const RowPacket claim =
                p.db.query(QStringLiteral("select h.billcode from ss_checkaccountdetail d join "
                                          "ss_checkaccount h on h.checkaccountid = d.checkaccountid "
                                          "where d.saleid = ? order by h.checkaccountid limit 1"),
                           {id});
            !claim.rows.isEmpty())
            throw bills::BillRefused(kReconciledDelete.arg(claim.rows.first().value(0).toString()));
        if (rowsQuoted(p, id))
            throw bills::BillRefused(kQuotedDelete);
        p.db.exec(QStringLiteral("delete from aa_dispatchdetail where referbilltype = ? and referbillid = ?"),
                  {kCommissionReferKind, id});
        const RowPacket quotes = p.db.query(QStringLiteral("select distinct referbilltype, referbillid from ss_saledetail "
                                                          "where saleid = ? and referbilltype in (?, ?)"),
                                           {id, kQuotesOrder, kQuotesSale});
        p.db.exec(QStringLiteral("delete from ss_salevolume where saleid = ?"), {id});
        p.db.exec(QStringLiteral("delete from ss_saledetail where saleid = ?"), {id});
        p.db.exec(QStringLiteral("delete from ss_sale where saleid = ?"), {id});
        for (const auto &q : quotes.rows)
            recount(p, {q.value(0).toInt(), q.value(1).toLongLong()}, true);
        forget(id);
        return 0;
    });
}
