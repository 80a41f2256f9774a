// SPDX-License-Identifier: GPL-3.0-or-later
// Engineering orders as bills (family 7, kind 0): their entry and change through the
// bill save, the check of a saved order, the confirm, its taking back and the delete.
//
// Business rules:
// - The server numbers an order (series 37), sets its state (0 entered, 1 confirmed)
//   and its operator; the confirm records who confirmed it and when.
// - Changes, rows and the delete only while the order is entered; every step only on
//   an order inside the operator's scope of the engineering list (193).
// - After every save the order is checked whole (ep_checkbill): the customer is on file,
//   one the save puts there a customer in use other than the house's own (a salesman
//   the save puts there one in use with the salesman flag), both contract dates are there (the
//   empty date text is none) and the sign date is before the end date, the bill date is there,
//   the contract and prepayment dates are kept as days (a time of day dropped), the invoice kind,
//   settlement method, department and salesman are on file or none, the texts fit,
//   every row's machine brand, category and model are on file or none, there is at
//   least one row. A row's ticks (deliver, install, qift) are kept as 1 or 0, a ticked
//   flag sent as any number but 0 as 1.
//   Each row names goods and a store in use, a quantity above 0 and no negative price, tax
//   rate or discount, and a discount not above its goods amount; under the price
//   restriction 2702202 its price is the catalogue price of the customer's price kind.
//   Amounts are the server's: amount = price × quantity, tax = amount × rate, goods
//   amount = amount + tax, subsidy = the lesser of quantity × the goods' highest
//   subsidy and 13 % of the goods amount (0 for goods without one). The header's discount must be the sum of the rows'
//   discounts; the amount due (factamount, totalamount) is Σ goods amount − discount, the subsidy Σ subsidies. A
//   prepayment is not negative; above 0 it needs a settlement method and date and stays within the amount due.
//   What the order comes to (customertotalamount) is the amount due with its work orders' customer lines, kept
//   with every change of either (keepSettlementTotals), settled or not.
// - The confirm posts the order's receivable with its prepayment (service_ledger.cpp);
//   the taking back withdraws both, and is refused once a cash bill settled the item.
// - Sent to construction, the rows without delivery leave by one generated stock-out
//   bill (source: the order; the audited bill counts the rows' outinqty); a cancel
//   deletes it while it is open and is refused once it is audited. The rows with
//   delivery leave by the delivery orders that quote them: a cancel is refused while
//   one of them is not cancelled. Those quote a row only while the order is in
//   construction, so 施工完成 and 审核通过 (of an order not cancelled) wait until every row
//   with delivery is quoted in full (expressqty): the rest would stay in the store for
//   good, billed to the customer.
// - With the setting saleoutvalidstock, an order is saved and confirmed only while its
//   rows of each goods and store (together) ask no more than the store's stock less
//   what open bills reserve there (goods that may go below zero are not held by it).
// - Each step writes one line to the engineering operation log.
#include "service_engine.h"

#include "common/datetext.h"
#include "common/text.h"
#include "server/core/accountsettings.h"
#include "server/core/admission.h"
#include "server/core/billregistry.h"
#include "server/core/session.h"
#include "server/procs/available_stock.h"
#include "server/procs/customer_prices.h"
#include "server/procs/stock_bills.h"

#include <QDate>
#include <QDateTime>
#include <algorithm>
#include <optional>
#include <utility>

using namespace vendrel;
using namespace vendrel::server;
using namespace vendrel::server::orders;
namespace bills = vendrel::server::bills;

namespace {

const QString kNoCustomer = QStringLiteral("客户名称不能为空，请重新选择！");
// The order's customer as its box lists them: customers in use, not company 1.
const bills::HeaderLookup kOrderCustomer{"customerid", "aa_company", "companyid",
                                         QStringLiteral("该客户名称不存在，请重新选择！"),
                                         "(x.customer = 1 and x.useflag = 0 and x.companyid > 1)"};
const QString kNoStartDate = QStringLiteral("签订日期不能为空！");
const QString kNoEndDate = QStringLiteral("截止日期不能为空！");
const QString kInvoiceTooLong = QStringLiteral("发票号码太长！");
const QString kDiscountMismatch = QStringLiteral("优惠金额和明细不对应，请核对！");
const QString kNoChargeType = QStringLiteral("结算方式不能为空！");
const QString kNoChargeDate = QStringLiteral("结算日期不能为空！");
const QString kLinkmanTooLong = QStringLiteral("联系人太长！");
const QString kPhoneTooLong = QStringLiteral("联系电话太长！");
const QString kAddressTooLong = QStringLiteral("地址太长！");
const QString kDatesWrong = QStringLiteral("签订日期与截至日期不正确！");
const QString kRemarkTooLong = QStringLiteral("备注内容太长！");
using bills::kNoRows;
const QString kContractTooLong = QStringLiteral("合同号太长！");
const QString kNegativePrepayment = QStringLiteral("预收款不能小于0！");
const QString kPrepaymentTooHigh = QStringLiteral("预收款不能大于应结金额！");
const QString kGoodsGone = QStringLiteral("第%1行商品不存在或已停用！");
const QString kStoreGone = QStringLiteral("第%1行仓库不存在或已停用！");
const QString kQuantity = QStringLiteral("第%1行数量必须大于0！");
const QString kNegativeRow = QStringLiteral("第%1行单价、税率和优惠金额不能小于0！");
const QString kDiscountAboveRow = QStringLiteral("第%1行优惠金额不能大于价税合计！");
const QString kRowTooLarge = QStringLiteral("第%1行数量、单价或金额太大！");
const QString kRowTextTooLong = QStringLiteral("第%1行机器外观、随机附件或备注太长！");
const QString kNotEntered = QStringLiteral("工程单【%1】已确定，不能修改！");
const QString kNotConfirmed = QStringLiteral("工程单【%1】未确定！");
const QString kConfirmed = QStringLiteral("工程单【%1】已确定！");
// An order past its confirm (in construction or later) has left the confirm desk: its
// row there is out of date.
const QString kMovedOn = QStringLiteral("工程单【%1】的状态已改变，请刷新后重试！");
const QString kWrongKind = QStringLiteral("单据类型错误！");
const QString kNoStore = QStringLiteral("产品【%1】的仓库不能为空！");
const QString kDelivered = QStringLiteral("工程单【%1】已被配送单引用，不能删除！");
const QString kDeliveryStands = QStringLiteral("工程单【%1】已被配送单【%2】引用，请先取消配送单！");
const QString kUndeliveredToAudit = QStringLiteral("工程单【%1】的产品【%2】尚未全部配送，不能施工完成！");
const QString kUndeliveredPass = QStringLiteral("工程单【%1】的产品【%2】尚未全部配送，不能审核通过！");
const QString kStockShort = QStringLiteral("产品【%1】在仓库【%2】的可用库存(%3)不足，不能工程开单！");

constexpr int kCodeSeries = 37;
// The referbilltype of a delivery row quoting an engineering row.
constexpr int kEngineeringDeliveryRow = 5;
constexpr int kEntered = 0;
constexpr int kConfirmedState = 1;
// The subsidy of a row is capped at this share of its goods amount.
const Decimal kSubsidyShare = Decimal::parse(u"0.13");

// A row's machine, which the entry leaves empty: a brand, category and model on file or none.
const QList<bills::HeaderLookup> kRowMachine{
    {"brandid", "aa_brand", "brandid", QStringLiteral("该机器品牌不存在，请重新选择！")},
    {"repairtypeid", "aa_repairtype", "repairtypeid", QStringLiteral("该机器类别不存在，请重新选择！")},
    {"repairmodalid", "aa_repairmodal", "repairmodalid", QStringLiteral("该机器型号不存在，请重新选择！")},
};

const bills::BillTables &engineeringTables()
{
    static const bills::BillTables t{
        QStringLiteral("ep_engineering"),
        QStringLiteral("engineeringid"),
        QStringLiteral("ep_engineeringdetail"),
        QStringLiteral("engineeringdetailid"),
        // The state, code and confirmer, the subsidy sum and what settlements, steps
        // and the information fee keep: its party and the service progress are set on
        // the desks, under their rules, never by the entry.
        {QStringLiteral("billcode"),
         QStringLiteral("billstate"),
         QStringLiteral("empid"),
         QStringLiteral("empdate"),
         QStringLiteral("subsidyamount"),
         QStringLiteral("pastsettlementamount"),
         QStringLiteral("customerchargeflag"),
         QStringLiteral("customertotalamount"),
         QStringLiteral("customerserviceamount"),
         QStringLiteral("customergoodsamount"),
         QStringLiteral("customerotheramount"),
         QStringLiteral("customerpayamount"),
         QStringLiteral("customerdiscamount"),
         QStringLiteral("batchchargeid"),
         QStringLiteral("providerinfoid"),
         QStringLiteral("providerinfoamount"),
         QStringLiteral("providerinfoamountchargeflag"),
         QStringLiteral("providerinfochargedate"),
         QStringLiteral("cancelid"),
         QStringLiteral("uncomment"),
         QStringLiteral("auditid"),
         QStringLiteral("auditdate"),
         QStringLiteral("othercostamount"),
         QStringLiteral("guarantee"),
         QStringLiteral("guaranteedate"),
         QStringLiteral("road"),
         QStringLiteral("chargeobject2"),
         QStringLiteral("serviceplanid"),
         QStringLiteral("serviceplanremark")},
        // What deliveries and stock bills moved of a row, and its serials.
        {QStringLiteral("expressqty"), QStringLiteral("outinqty"), QStringLiteral("sn1"), QStringLiteral("sn2")},
    };
    return t;
}

const OrderKind &engineering() { return kindOf(Kind::Engineering); }

void requireKind(ProcCall &p, const char *flag)
{
    if (p.integer(QString::fromLatin1(flag)) != 0)
        throw bills::BillRefused(kWrongKind);
}

// The order, inside the operator's scope; BillRefused otherwise.
Order scopedOrder(ProcCall &p, qint64 id)
{
    const std::optional<Order> o = loadOrder(p, engineering(), id);
    if (!o)
        throw bills::BillRefused(kNoOrder);
    if (!inScope(p, engineering(), id))
        throw bills::BillRefused(kOutOfScope);
    return *o;
}

QString memoKey(qint64 id) { return QStringLiteral("ep_engineering.state:") + QString::number(id); }

// The order, inside the scope and entered; checked once per call (its rows ask again).
void requireEntered(ProcCall &p, qint64 id)
{
    auto &memo = bills::callMemo();
    if (memo.contains(memoKey(id)))
        return;
    const Order o = scopedOrder(p, id);
    if (o.state != kEntered)
        throw bills::BillRefused(kNotEntered.arg(o.value("billcode").toString()));
    memo.insert(memoKey(id), o.state);
}

bool holdsPriceRestriction(ProcCall &p)
{
    const tables::Operator who = actor(p);
    return who.restrictedBy(QStringLiteral("2702202"));
}

// The price a clerk under the price restriction gets, as the entry form takes it: the
// customer's list price of his kind, 0 for the history kind without a last sale price
// (the lookup AA_GetPrice answers the form) and for no kind.
Decimal lockedPrice(ProcCall &p, int priceKind, qint64 goods, qint64 customer)
{
    return prices::customerListPrice(p, priceKind, 3, goods, customer).value_or(Decimal());
}

struct RowSums {
    Decimal goods, discount, subsidy;
    int rows = 0;
};

// Checks every row of the order and writes its amounts; answers their sums.
RowSums recomputeRows(ProcCall &p, qint64 id, qint64 customer)
{
    const RowPacket rows = p.db.query(
        QStringLiteral(
            "select d.engineeringdetailid, d.goodsid, d.storeid, d.qty, d.newprice, d.taxrate, d.discamount, "
            "g.useflag, g.highsubsidy, s.useflag, d.face, d.affix, d.remark, g.goodsid, s.storeid "
            "from ep_engineeringdetail d left join aa_goods g on g.goodsid = d.goodsid "
            "left join aa_store s on s.storeid = d.storeid where d.engineeringid = ? "
            "order by d.engineeringdetailid"),
        {id});
    const bool locked = !rows.rows.isEmpty() && holdsPriceRestriction(p);
    int priceKind = 0;
    if (locked)
        priceKind = prices::customerPriceKind(p, customer);
    RowSums sums;
    for (const auto &r : rows.rows) {
        const int line = ++sums.rows;
        if (r.value(13).isNull() || r.value(7).toInt() != 0)
            throw bills::BillRefused(kGoodsGone.arg(line));
        if (r.value(14).isNull() || r.value(9).toInt() != 0)
            throw bills::BillRefused(kStoreGone.arg(line));
        const auto figure = [&](const QVariant &v) {
            const std::optional<Decimal> d = Decimal::fromStored(v);
            if (!d)
                throw bills::BillRefused(kRowTooLarge.arg(line));
            return *d;
        };
        const auto product = [&](const Decimal &a, const Decimal &b) {
            const std::optional<Decimal> d = a.storedTimes(b, 2);
            if (!d)
                throw bills::BillRefused(kRowTooLarge.arg(line));
            return *d;
        };
        const Decimal qty = figure(r.value(3));
        Decimal price = figure(r.value(4));
        const Decimal rate = figure(r.value(5));
        const Decimal discount = figure(r.value(6));
        if (!qty.isPositive())
            throw bills::BillRefused(kQuantity.arg(line));
        if (price.isNegative() || rate.isNegative() || discount.isNegative())
            throw bills::BillRefused(kNegativeRow.arg(line));
        if (textWidth(r.value(10).toString()) > 200 || textWidth(r.value(11).toString()) > 200 ||
            textWidth(r.value(12).toString()) > 200)
            throw bills::BillRefused(kRowTextTooLong.arg(line));
        if (locked)
            price = lockedPrice(p, priceKind, r.value(1).toLongLong(), customer);
        const Decimal amount = product(price, qty);
        const Decimal tax = product(amount, rate);
        const Decimal goods = amount + tax;
        if (!Decimal::storable(goods))
            throw bills::BillRefused(kRowTooLarge.arg(line));
        // A discount above the row's value would leave the customer owed by the order.
        if (goods < discount)
            throw bills::BillRefused(kDiscountAboveRow.arg(line));
        const Decimal cap = Decimal::fromVariant(r.value(8));
        Decimal subsidy;
        if (cap.isPositive()) {
            const Decimal share = goods.times(kSubsidyShare, 2);
            const std::optional<Decimal> byCap = qty.storedTimes(cap, 2);
            subsidy = byCap ? std::min(*byCap, share) : share;
        }
        p.db.exec(QStringLiteral("update ep_engineeringdetail set newprice = ?, amount = ?, taxamount = ?, "
                                 "goodsamount = ?, subsidy = ? where engineeringdetailid = ?"),
                  {price.toVariant(), amount.toVariant(), tax.toVariant(), goods.toVariant(), subsidy.toVariant(),
                   r.value(0)});
        sums.goods += goods;
        // Rows within their columns may add up to a total none holds: the amount due and the
        // receivable would be unlike the rows. Checked at each row, so that the sum never
        // wraps in 64 bits.
        if (!Decimal::storable(sums.goods))
            throw bills::BillRefused(bills::kTotalTooLarge);
        sums.discount += discount;
        sums.subsidy += subsidy;
    }
    return sums;
}

// A row's ticks (需送货, 需安装, 赠品) are 1 or 0: a client that sends a ticked flag as -1
// (or any other number) ticks it. The roads of the goods read the tick exactly: a row
// with delivery is one the delivery orders quote (1), the others leave by the stock-out
// bill of the construction (0); a row holding another value left by neither.
void keepTicks(ProcCall &p, qint64 id)
{
    p.db.exec(QStringLiteral("update ep_engineeringdetail set deliver = case when deliver <> 0 then 1 else 0 end, "
                             "install = case when install <> 0 then 1 else 0 end, "
                             "qift = case when qift <> 0 then 1 else 0 end where engineeringid = ? and "
                             "(deliver not in (0, 1) or install not in (0, 1) or qift not in (0, 1))"),
              {id});
}

// Under saleoutvalidstock: the order's rows of each goods and store ask no more than is
// available there (an entered order reserves nothing of its own yet).
void checkAvailableStock(ProcCall &p, qint64 id)
{
    if (accountSetting(p.db, QStringLiteral("saleoutvalidstock")).toInt() == 0)
        return;
    QList<availablestock::Need> needs;
    for (const auto &r : p.db.query(QStringLiteral("select goodsid, storeid, qty from ep_engineeringdetail where "
                                                   "engineeringid = ? order by engineeringdetailid"),
                                    {id})
                             .rows)
        needs.append({r.value(0).toLongLong(), r.value(1).toLongLong(), Decimal::fromVariant(r.value(2))});
    if (const QString why = availablestock::firstShortage(p.db, needs, std::nullopt, kStockShort); !why.isEmpty())
        throw bills::BillRefused(why);
}

// A contract date as the entry keeps it: its day, none for no date and for the empty
// date text, which is stored as the empty date (1900-01-01).
QDate contractDay(const QVariant &stored) { return bills::noBillDate(stored) ? QDate() : vendrel::dayOf(stored); }

// The contract's sign and end dates and the prepayment's settlement date are days, as
// the entry's date boxes give them and the lists compare them with day texts: a time of
// day sent with one is dropped.
void keepDays(ProcCall &p, qint64 id, const RowPacket &h)
{
    for (const char *column : {"startdate", "enddate", "chargedate"})
        bills::keepDay(p, QStringLiteral("ep_engineering"), QStringLiteral("engineeringid"), id,
                       h.rows.first().value(h.fieldIndex(QString::fromLatin1(column))), QLatin1String(column));
}

// The header's own checks, in the order the entry form makes them.
void checkHeader(ProcCall &p, qint64 id, const RowPacket &h)
{
    const auto &r = h.rows.first();
    auto text = [&](const char *column) { return r.value(h.fieldIndex(QString::fromLatin1(column))).toString(); };
    auto value = [&](const char *column) { return r.value(h.fieldIndex(QString::fromLatin1(column))); };
    // A customer named (the box's text when none), on file and, where the save put him
    // there, a customer in use other than company 1, as the box lists them: one who
    // lost the flag since keeps his open orders editable.
    if (value("customerid").toLongLong() <= 0)
        throw bills::BillRefused(kNoCustomer);
    bills::checkHeaderLookups(p, engineeringTables(), id, {kOrderCustomer}, nullptr);
    const QDate start = contractDay(value("startdate")), end = contractDay(value("enddate"));
    if (!start.isValid())
        throw bills::BillRefused(kNoStartDate);
    if (!end.isValid())
        throw bills::BillRefused(kNoEndDate);
    if (textWidth(text("invoiceno")) > 50)
        throw bills::BillRefused(kInvoiceTooLong);
    if (textWidth(text("linkman")) > 50)
        throw bills::BillRefused(kLinkmanTooLong);
    if (textWidth(text("phone")) > 50)
        throw bills::BillRefused(kPhoneTooLong);
    if (textWidth(text("adr")) > 100)
        throw bills::BillRefused(kAddressTooLong);
    if (start >= end)
        throw bills::BillRefused(kDatesWrong);
    if (textWidth(text("remark")) > 500)
        throw bills::BillRefused(kRemarkTooLong);
    if (textWidth(text("contract")) > 50)
        throw bills::BillRefused(kContractTooLong);
}

} // namespace

// ep_createbill: a new engineering order of kind @iFlag (0) from the header lists
// @strFldName/@strFldContent: the next code of series 37, state entered, the acting
// operator. Answers @strBillid and @iTbid.
VENDREL_PROCEDURE(ep_createbill)
{
    return bills::guarded(p, [&] {
        requireKind(p, "@iFlag");
        const QString code = bills::drawBillCode(p, kCodeSeries);
        const qint64 id = bills::insertHeader(
            p, engineeringTables(), {QStringLiteral("billcode"), QStringLiteral("billstate")}, {code, kEntered});
        bills::callMemo().insert(memoKey(id), kEntered);
        p.out(QStringLiteral("@strBillid"), code);
        p.out(QStringLiteral("@iTbid"), id);
        return 0;
    });
}

// ep_editbill: changes entered order @iTbid of kind @iFlag1 (0): @iFlag2 0 the
// header's SET list, 1 a new row, 2 a changed row, 3 a deleted row (rows named by
// "engineeringdetailid=<id>").
VENDREL_PROCEDURE(ep_editbill)
{
    return bills::guarded(p, [&] {
        requireKind(p, "@iFlag1");
        requireEntered(p, p.integer(QStringLiteral("@iTbid")));
        switch (p.integer(QStringLiteral("@iFlag2"))) {
        case 0:
            bills::updateHeader(p, engineeringTables());
            break;
        case 1:
            bills::insertDetail(p, engineeringTables());
            break;
        case 2:
            bills::updateDetail(p, engineeringTables());
            break;
        case 3:
            bills::deleteDetail(p, engineeringTables());
            break;
        default:
            throw bills::BillRefused(kWrongKind);
        }
        return 0;
    });
}

// ep_checkbill: the check of order @iTbid after its save: rows recomputed and checked,
// the header checked and its sums written (see the file's head).
VENDREL_PROCEDURE(ep_checkbill)
{
    return bills::guarded(p, [&] {
        requireKind(p, "@iFlag");
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        const RowPacket h = p.db.query(
            QStringLiteral(
                "select customerid, startdate, enddate, invoiceno, linkman, phone, adr, remark, contract, "
                "discamount, payamount, chargetypeid, chargedate from ep_engineering where engineeringid = ?"),
            {id});
        if (h.rows.isEmpty())
            throw bills::BillRefused(kNoOrder);
        checkHeader(p, id, h);
        keepDays(p, id, h);
        {
            // The entry's boxes on file or none, in its order, and the bill date.
            namespace l = bills::lookups;
            bills::checkHeaderLookups(p, engineeringTables(), id,
                                      {l::kInvoice, l::kChargeType, l::kDepartment, l::kSalesman});
            bills::checkRowLookups(p, engineeringTables(), id, kRowMachine);
        }
        const auto &r = h.rows.first();
        keepTicks(p, id);
        const RowSums sums = recomputeRows(p, id, r.value(0).toLongLong());
        if (sums.rows == 0)
            throw bills::BillRefused(kNoRows);
        checkAvailableStock(p, id);
        const std::optional<Decimal> discount = Decimal::fromStored(r.value(9));
        if (!discount || *discount != sums.discount)
            throw bills::BillRefused(kDiscountMismatch);
        const Decimal due = sums.goods - sums.discount;
        const std::optional<Decimal> typedPrepayment = Decimal::fromStored(r.value(10));
        if (!typedPrepayment)
            throw bills::BillRefused(kPrepaymentTooHigh);
        const Decimal prepaid = *typedPrepayment;
        if (prepaid.isNegative())
            throw bills::BillRefused(kNegativePrepayment);
        if (prepaid.isPositive()) {
            if (r.value(11).toLongLong() <= 0 ||
                p.db.scalar(QStringLiteral("select count(*) from aa_chargetype where chargetypeid = ?"), {r.value(11)})
                        .toLongLong() == 0)
                throw bills::BillRefused(kNoChargeType);
            // An empty date text is stored as the empty date (1900-01-01): no date either.
            if (bills::noBillDate(r.value(12)))
                throw bills::BillRefused(kNoChargeDate);
            if (prepaid > due)
                throw bills::BillRefused(kPrepaymentTooHigh);
        }
        p.db.exec(QStringLiteral("update ep_engineering set discamount = ?, factamount = ?, totalamount = ?, "
                                 "subsidyamount = ? where engineeringid = ?"),
                  {sums.discount.toVariant(), due.toVariant(), due.toVariant(), sums.subsidy.toVariant(), id});
        // What the order comes to moves with its amount due.
        keepSettlementTotals(p, engineering(), id);
        // A change may not move the order out of the operator's sight.
        if (!inScope(p, engineering(), id))
            throw bills::BillRefused(kOutOfScope);
        return 0;
    });
}

// ep_passbill: confirms entered order @iTbid (kind @iFlag 0): state 1 with who and
// when; its receivable and prepayment go to the ledger.
VENDREL_PROCEDURE(ep_passbill)
{
    return bills::guarded(p, [&] {
        requireKind(p, "@iFlag");
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        const Order o = scopedOrder(p, id);
        if (o.state != kEntered)
            throw bills::BillRefused(kConfirmed.arg(o.value("billcode").toString()));
        checkAvailableStock(p, id);
        p.db.exec(
            QStringLiteral("update ep_engineering set billstate = ?, empid = ?, empdate = ? where engineeringid = ?"),
            {kConfirmedState, p.actingOp(), p.now(), id});
        bills::callMemo().remove(memoKey(id));
        if (const QString why = syncLedger(p, engineering(), id); !why.isEmpty())
            throw bills::BillRefused(why);
        logStep(p, engineering(), id, QStringLiteral("工程确定"));
        return 0;
    });
}

// ep_nopassbill: takes the confirm of order @iTbid back (state 1 to 0); its receivable
// and prepayment leave the ledger (refused once a cash bill settled the item).
VENDREL_PROCEDURE(ep_nopassbill)
{
    return bills::guarded(p, [&] {
        requireKind(p, "@iFlag");
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        const Order o = scopedOrder(p, id);
        if (o.state != kConfirmedState)
            throw bills::BillRefused(
                (o.state == kEntered ? kNotConfirmed : kMovedOn).arg(o.value("billcode").toString()));
        p.db.exec(QStringLiteral("update ep_engineering set billstate = ?, empid = null, empdate = null where "
                                 "engineeringid = ?"),
                  {kEntered, id});
        if (const QString why = syncLedger(p, engineering(), id); !why.isEmpty())
            throw bills::BillRefused(why);
        logStep(p, engineering(), id, QStringLiteral("工程反确定"));
        return 0;
    });
}

// ep_deletebill: deletes entered order @iTbid with its rows and progress log.
VENDREL_PROCEDURE(ep_deletebill)
{
    return bills::guarded(p, [&] {
        requireKind(p, "@iFlag");
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        const Order o = scopedOrder(p, id);
        if (o.state != kEntered)
            throw bills::BillRefused(kNotEntered.arg(o.value("billcode").toString()));
        p.db.exec(QStringLiteral("delete from ep_engineeringdetail where engineeringid = ?"), {id});
        p.db.exec(QStringLiteral("delete from ep_engineeringruler where billid = ?"), {id});
        p.db.exec(QStringLiteral("delete from ep_engineering where engineeringid = ?"), {id});
        logStep(p, engineering(), id, QStringLiteral("删除单据【%1】").arg(o.value("billcode").toString()));
        return 0;
    });
}

namespace {

const bool checkRegistered = [] {
    bills::registerKind(bills::Engineering, 0, bills::Step::Check, QStringLiteral("ep_checkbill"));
    return true;
}();

} // namespace

namespace vendrel::server::orders {

namespace {

const stockbills::SourceRegistrar constructionOut({.source = stockbills::Source::Engineering,
                                                   .header = QStringLiteral("ep_engineering"),
                                                   .key = QStringLiteral("engineeringid"),
                                                   .code = QStringLiteral("billcode"),
                                                   .detail = QStringLiteral("ep_engineeringdetail"),
                                                   .detailKey = QStringLiteral("engineeringdetailid"),
                                                   .counter = QStringLiteral("outinqty"),
                                                   .department = QStringLiteral("departmentid"),
                                                   .salesman = QStringLiteral("salesmanid")});

} // namespace

QString engineeringStockOut(ProcCall &p, qint64 orderId)
{
    const RowPacket r =
        p.db.query(QStringLiteral("select d.engineeringdetailid, d.goodsid, d.storeid, d.qty, g.name from "
                                  "ep_engineeringdetail d left join aa_goods g on g.goodsid = d.goodsid "
                                  "where d.engineeringid = ? and coalesce(d.deliver, 0) = 0 and d.qty > 0 "
                                  "order by d.engineeringdetailid"),
                   {orderId});
    QList<stockbills::GeneratedRow> rows;
    for (const auto &row : r.rows) {
        if (row.value(2).toLongLong() <= 0)
            return kNoStore.arg(row.value(4).toString());
        rows.append({row.value(0).toLongLong(), row.value(1).toLongLong(), row.value(2).toLongLong(),
                     Decimal::fromVariant(row.value(3)), Decimal()});
    }
    if (rows.isEmpty())
        return {};
    try {
        stockbills::generate(p, stockbills::Source::Engineering, orderId, rows);
    } catch (const bills::BillRefused &e) {
        return e.text();
    }
    return {};
}

QString engineeringStockRemoved(ProcCall &p, qint64 orderId)
{
    return stockbills::removeOpen(p, stockbills::Source::Engineering, orderId);
}

void engineeringStockFollows(ProcCall &p, qint64 orderId)
{
    stockbills::followSource(p, stockbills::Source::Engineering, orderId);
}

namespace {

// The order's code and the first delivery order quoting its rows (of those not
// cancelled when liveOnly); nothing when none does.
std::optional<std::pair<QString, QString>> quotingDelivery(ProcCall &p, qint64 orderId, bool liveOnly)
{
    const RowPacket quoting = p.db.query(
        QStringLiteral("select e.billcode, x.billcode from ex_expressdetail d join ex_express x on x.expressid = "
                       "d.expressid join ep_engineeringdetail r on r.engineeringdetailid = d.referbillid join "
                       "ep_engineering e on e.engineeringid = r.engineeringid where d.referbilltype = %1 and "
                       "r.engineeringid = ?%2 order by x.expressid limit 1")
            .arg(kEngineeringDeliveryRow)
            .arg(liveOnly ? QStringLiteral(" and coalesce(x.cancelid, 0) <= 0") : QString()),
        {orderId});
    if (quoting.rows.isEmpty())
        return std::nullopt;
    return std::pair{quoting.rows.first().value(0).toString(), quoting.rows.first().value(1).toString()};
}

} // namespace

// A delivery order not cancelled that quotes the order's rows holds its cancel: it still
// takes their goods to the customer, who would owe nothing for them once the order is
// cancelled.
QString engineeringDeliveryStands(ProcCall &p, qint64 orderId)
{
    const auto quoting = quotingDelivery(p, orderId, true);
    return quoting ? kDeliveryStands.arg(quoting->first, quoting->second) : QString();
}

// Any delivery row counts, of a cancelled delivery order too: its own delete still
// counts the row it quotes.
QString engineeringDeliveries(ProcCall &p, qint64 orderId)
{
    const auto quoting = quotingDelivery(p, orderId, false);
    return quoting ? kDelivered.arg(quoting->first) : QString();
}

QString engineeringUndelivered(ProcCall &p, qint64 orderId, EngineeringStep step)
{
    const RowPacket r = p.db.query(
        QStringLiteral("select e.billcode, g.name from ep_engineeringdetail d join ep_engineering e on "
                       "e.engineeringid = d.engineeringid left join aa_goods g on g.goodsid = d.goodsid where "
                       "d.engineeringid = ? and coalesce(d.deliver, 0) = 1 and round(d.qty - coalesce(d.expressqty, "
                       "0), 4) > 0 order by d.engineeringdetailid"),
        {orderId}, 1);
    if (r.rows.isEmpty())
        return {};
    return (step == EngineeringStep::ToAudit ? kUndeliveredToAudit : kUndeliveredPass)
        .arg(r.rows.first().value(0).toString(), r.rows.first().value(1).toString());
}

} // namespace vendrel::server::orders
