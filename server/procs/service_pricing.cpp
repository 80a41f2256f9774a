// SPDX-License-Identifier: GPL-3.0-or-later
// The prices of work-order lines for an operator under the price restriction 2702102
// (安装维修派工单中修改价格): what the dispatch dialogs would give a line, taken from
// the catalogue, the order's customer and its service contract, never from the
// client.
//
// Business rules:
// - Contract: an order that comes from a service contract (referbilltype 5) takes the
//   service type of the audited contract covering its machine (sn1): 0 all free, 1
//   materials free, 2 service free; any other order, or a machine no contract covers,
//   has none (5). Service lines are free (charge flag 2) unless the type is 5 or 1,
//   goods lines unless it is 5 or 2.
// - Free lines (flag 2, and any flag but 0 and 1, stored as 2): base price 0, discount 0.
// - Manufacturer lines (flag 1): service items the item's manufacturer amount, goods
//   the manufacturer price for installation orders and 0 for the others; the
//   customer's service (srate1) or sales (srate2) discount.
// - Customer lines (flag 0): the customer's price kind (aa_company.sprice) names the
//   goods price column; service items take their customer amount. Price kind 11
//   ("historyprice") takes the base price and discount of the customer's last line of
//   the same item in a work order that is not cancelled, and the catalogue price when
//   he has none. A customer without a price kind (0) gets the reference sale price.
//   The discount is the customer's srate1 / srate2.
// - Engineering orders are priced as their dispatch form prices a line, whatever the
//   customer: manufacturer lines (flag 1) the item's manufacturer amount or the goods'
//   manufacturer price, customer lines (flag 0) the item's customer amount and goods at
//   0, each at discount 1; free lines 0 at discount 0. No contract or price kind applies.
// - The discounted price is base × discount; the line's amounts follow from it. A
//   product no stored figure holds (10^14 or more) refuses the line.
#include "service_engine.h"

#include <QHash>

namespace vendrel::server::orders {

QString priceColumn(int kind)
{
    static const char *const columns[] = {
        "",        "pprice",  "sprice",  "highprice",     "lowprice", "lprice1",       "lprice2",
        "lprice3", "lprice4", "lprice5", "providerprice", "",         "expressprice1", "expressprice2"};
    return kind >= 0 && kind < 14 ? QString::fromLatin1(columns[kind]) : QString();
}

namespace {

constexpr int kNoContract = 5;
constexpr int kFromContract = 5; // an order's referbilltype when a service contract made it
constexpr int kHistoryPrice = 11;

int contractType(ProcCall &p, const OrderKind &k, const Order &o)
{
    if (k.kind == Kind::Engineering || o.integer("referbilltype") != kFromContract)
        return kNoContract;
    const ProcResult r = callProcedure(QStringLiteral("aa_contracttype"), p.db,
                                       ProcArgs()
                                           .integer(QStringLiteral("@iFlag"), int(k.kind))
                                           .text(QStringLiteral("@SN1"), o.value("sn1").toString(), 50)
                                           .integer(QStringLiteral("@iReferbilltype"), 0),
                                       QString(), p.session, p.app);
    return r.ret == 0 ? int(r.output(QStringLiteral("@iReferbilltype")).toLongLong()) : kNoContract;
}

struct Customer {
    int priceKind = 0;
    Decimal serviceDisc = Decimal::fromInt(1), goodsDisc = Decimal::fromInt(1);
};

Customer customerOf(ProcCall &p, qint64 companyId)
{
    Customer c;
    const RowPacket r =
        p.db.query(QStringLiteral("select sprice, srate1, srate2 from aa_company where companyid = ?"), {companyId}, 1);
    if (r.rows.isEmpty())
        return c;
    c.priceKind = r.rows.first().value(0).toInt();
    if (!r.rows.first().value(1).isNull())
        c.serviceDisc = Decimal::fromVariant(r.rows.first().value(1));
    if (!r.rows.first().value(2).isNull())
        c.goodsDisc = Decimal::fromVariant(r.rows.first().value(2));
    return c;
}

// The customer's last line of an item: base price and discount, or nothing. shown, when
// not empty, keeps the lines to the work orders it selects (a condition over alias w).
std::optional<std::pair<Decimal, Decimal>> lastLine(ProcCall &p, bool service, qint64 itemId, qint64 customerId,
                                                    qint64 exceptLine, const QString &shown = QString())
{
    const QString line = service ? QStringLiteral("select d.oldamount, d.disc from aa_servicedetail d")
                                 : QStringLiteral("select d.oldprice, d.disc from aa_goodsdetail d");
    const QString item = service ? QStringLiteral("d.serviceid") : QStringLiteral("d.goodsid");
    const QString key = service ? QStringLiteral("d.servicedetailid") : QStringLiteral("d.goodsdetailid");
    const RowPacket r = p.db.query(
        line +
            QStringLiteral(" join aa_workdetail w on w.workdetailid = d.workdetailid where %1 = ? and "
                           "d.chargeflag = 0 and %2 <> ? and w.billstate <> 20 and ("
                           "(w.billtype = 0 and exists (select 1 from is_install h where h.installid = w.referbillid "
                           "and h.customerid = ?)) or "
                           "(w.billtype = 1 and exists (select 1 from rp_repair h where h.repairid = w.referbillid "
                           "and h.customerid = ?)) or "
                           "(w.billtype = 2 and exists (select 1 from ep_engineering h where h.engineeringid = "
                           "w.referbillid and h.customerid = ?)))%3 order by w.billdate desc, %2 desc")
                .arg(item, key, shown.isEmpty() ? QString() : QStringLiteral(" and (%1)").arg(shown)),
        {itemId, exceptLine, customerId, customerId, customerId}, 1);
    if (r.rows.isEmpty())
        return std::nullopt;
    return std::make_pair(Decimal::fromVariant(r.rows.first().value(0)), Decimal::fromVariant(r.rows.first().value(1)));
}

struct Price {
    int chargeflag = 0;
    Decimal base, disc;
};

Price servicePrice(ProcCall &p, const Order &o, int contract, int chargeflag, qint64 serviceId, qint64 lineId)
{
    Price out{chargeflag, Decimal(), Decimal()};
    if (out.chargeflag != 0 && out.chargeflag != 1)
        out.chargeflag = 2; // any other flag is free
    if (contract != kNoContract && contract != 1)
        out.chargeflag = 2;
    if (out.chargeflag == 2)
        return out;
    const Customer c = customerOf(p, o.integer("customerid"));
    out.disc = c.serviceDisc;
    const RowPacket item = p.db.query(
        QStringLiteral("select customeramount, provideramount from aa_service where serviceid = ?"), {serviceId}, 1);
    if (!item.rows.isEmpty())
        out.base = Decimal::fromVariant(item.rows.first().value(out.chargeflag == 1 ? 1 : 0));
    if (out.chargeflag == 1)
        return out;
    if (c.priceKind == kHistoryPrice)
        if (const auto last = lastLine(p, true, serviceId, o.integer("customerid"), lineId)) {
            out.base = last->first;
            out.disc = last->second;
        }
    return out;
}

Decimal goodsColumn(ProcCall &p, const QString &name, qint64 goodsId)
{
    return Decimal::fromVariant(p.db.scalar(QStringLiteral("select %1 from aa_goods where goodsid = ?").arg(name), {goodsId}));
}

Price goodsPrice(ProcCall &p, const OrderKind &k, const Order &o, int contract, int chargeflag, qint64 goodsId,
                 qint64 lineId)
{
    Price out{chargeflag, Decimal(), Decimal()};
    if (out.chargeflag != 0 && out.chargeflag != 1)
        out.chargeflag = 2; // any other flag is free
    if (contract != kNoContract && contract != 2)
        out.chargeflag = 2;
    if (out.chargeflag == 2)
        return out;
    const Customer c = customerOf(p, o.integer("customerid"));
    out.disc = c.goodsDisc;
    auto column = [&](const QString &name) { return goodsColumn(p, name, goodsId); };
    if (out.chargeflag == 1) {
        out.base = k.kind == Kind::Installation ? column(QStringLiteral("providerprice")) : Decimal();
        return out;
    }
    QString name = priceColumn(c.priceKind);
    if (name.isEmpty())
        name = QStringLiteral("sprice");
    out.base = column(name);
    if (c.priceKind == kHistoryPrice)
        if (const auto last = lastLine(p, false, goodsId, o.integer("customerid"), lineId)) {
            out.base = last->first;
            out.disc = last->second;
        }
    return out;
}

// An engineering order's line as its dispatch form prices it.
Price engineeringPrice(ProcCall &p, bool service, int chargeflag, qint64 itemId)
{
    if (chargeflag != 0 && chargeflag != 1)
        return {2, Decimal(), Decimal()};
    Price out{chargeflag, Decimal(), Decimal::fromInt(1)};
    if (service)
        out.base = Decimal::fromVariant(
            p.db.scalar(QStringLiteral("select %1 from aa_service where serviceid = ?")
                            .arg(chargeflag == 1 ? QStringLiteral("provideramount") : QStringLiteral("customeramount")),
                        {itemId}));
    else if (chargeflag == 1)
        out.base = goodsColumn(p, QStringLiteral("providerprice"), itemId);
    return out;
}

} // namespace

std::optional<LastPrice> lastWorkPrice(ProcCall &p, bool service, qint64 itemId, qint64 customerId,
                                       const QString &shown)
{
    if (!(service ? p.onFile("aa_service", "serviceid", itemId) : p.onFile("aa_goods", "goodsid", itemId)))
        return std::nullopt;
    const Customer c = customerOf(p, customerId);
    if (const auto last = lastLine(p, service, itemId, customerId, 0, shown))
        return LastPrice{last->first, last->second};
    if (service)
        return LastPrice{Decimal::fromVariant(p.db.scalar(
                             QStringLiteral("select customeramount from aa_service where serviceid = ?"), {itemId})),
                         c.serviceDisc};
    return LastPrice{goodsColumn(p, QStringLiteral("sprice"), itemId), c.goodsDisc};
}

bool priceLine(ProcCall &p, const OrderKind &k, qint64 orderId, bool service, qint64 lineId)
{
    const std::optional<Order> o = loadOrder(p, k, orderId, {"customerid", "referbilltype", "sn1"});
    if (!o)
        return true;
    const int contract = contractType(p, k, *o);
    if (service) {
        const RowPacket r =
            p.db.query(QStringLiteral("select chargeflag, serviceid from aa_servicedetail where servicedetailid = ?"),
                       {lineId}, 1);
        if (r.rows.isEmpty())
            return true;
        const int flag = r.rows.first().value(0).toInt();
        const qint64 item = r.rows.first().value(1).toLongLong();
        const Price price = k.kind == Kind::Engineering ? engineeringPrice(p, true, flag, item)
                                                        : servicePrice(p, *o, contract, flag, item, lineId);
        const std::optional<Decimal> amount = price.base.storedTimes(price.disc, 2);
        if (!amount)
            return false;
        p.db.exec(QStringLiteral("update aa_servicedetail set chargeflag = ?, oldamount = ?, disc = ?, newamount = ? "
                                 "where servicedetailid = ?"),
                  {price.chargeflag, price.base.rounded(2).toVariant(), price.disc.toVariant(), amount->toVariant(),
                   lineId});
        return true;
    }
    const RowPacket r = p.db.query(
        QStringLiteral("select chargeflag, goodsid from aa_goodsdetail where goodsdetailid = ?"), {lineId}, 1);
    if (r.rows.isEmpty())
        return true;
    const int flag = r.rows.first().value(0).toInt();
    const qint64 item = r.rows.first().value(1).toLongLong();
    const Price price = k.kind == Kind::Engineering ? engineeringPrice(p, false, flag, item)
                                                    : goodsPrice(p, k, *o, contract, flag, item, lineId);
    // The product of two stored figures may lie far beyond what one holds (a catalogue
    // price of 10^13 at a discount of 100): it is refused, never written wrapped.
    const std::optional<Decimal> discounted = price.base.storedTimes(price.disc);
    if (!discounted)
        return false;
    p.db.exec(QStringLiteral("update aa_goodsdetail set chargeflag = ?, oldprice = ?, disc = ?, newprice = ? "
                             "where goodsdetailid = ?"),
              {price.chargeflag, price.base.toVariant(), price.disc.toVariant(), discounted->toVariant(), lineId});
    return true;
}

} // namespace vendrel::server::orders
