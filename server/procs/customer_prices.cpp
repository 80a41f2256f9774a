// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/procs/customer_prices.h"

#include "server/core/session.h"
#include "server/procs/service_engine.h"

namespace vendrel::server::prices {

namespace {

// The customer's price kind "historyprice": his last price.
constexpr int kHistoryPriceKind = 11;

// The price lookups of the bill forms (aa_getprice1 the chooser's prices, aa_getprice2
// the customer's last price), as the operator's forms call them for one goods row.
ProcResult priceLookup(ProcCall &p, const QString &procedure, int billKind, qint64 goods, qint64 customer)
{
    // @i1 0 asks aa_getprice2 for goods rather than service items, and @i3 0 asks aa_getprice1 for
    // list prices. The session goes along because both procedures keep the history to bills its
    // operator's lists show.
    return callProcedure(procedure, p.db,
                         ProcArgs()
                             .integer(QStringLiteral("@i1"), 0)
                             .integer(QStringLiteral("@i2"), billKind)
                             .integer(QStringLiteral("@i3"), 0)
                             .integer(QStringLiteral("@i4"), goods)
                             .integer(QStringLiteral("@i5"), customer)
                             .integer(QStringLiteral("@iOperatorid"), orders::actor(p).id),
                         QString(), p.session, p.app);
}

} // namespace

int customerPriceKind(ProcCall &p, qint64 customer)
{
    // This sprice is a kind number, unlike aa_goods.sprice, which is an amount.
    return int(
        p.db.scalar(QStringLiteral("select sprice from aa_company where companyid = ?"), {customer}).toLongLong());
}

std::optional<Decimal> customerListPrice(ProcCall &p, int kind, int billKind, qint64 goods, qint64 customer)
{
    if (kind == kHistoryPriceKind) {
        const ProcResult last = priceLookup(p, QStringLiteral("aa_getprice2"), billKind, goods, customer);
        const int column = last.rows.fieldIndex(QStringLiteral("price"));
        // No row must stay distinct from a last price of 0, since formListPrice falls back only on
        // nullopt.
        if (last.rows.rows.isEmpty() || column < 0)
            return std::nullopt;
        return Decimal::fromVariant(last.rows.rows.first().value(column));
    }
    const QString column = orders::priceColumn(kind);
    // Zero counts as an answer here, so formListPrice returns it without falling back to sprice.
    if (column.isEmpty())
        return Decimal();
    // A column name cannot be a bound parameter, so it is put into the text; it comes from
    // priceColumn.
    return Decimal::fromVariant(
        p.db.scalar(QStringLiteral("select %1 from aa_goods where goodsid = ?").arg(column), {goods}));
}

Decimal formListPrice(ProcCall &p, int kind, int billKind, qint64 goods, qint64 customer)
{
    if (std::optional<Decimal> listed = customerListPrice(p, kind, billKind, goods, customer))
        return *listed;
    // Reached only for kind 11 without a last price.
    return Decimal::fromVariant(p.db.scalar(QStringLiteral("select sprice from aa_goods where goodsid = ?"), {goods}));
}

bool chooserOffers(ProcCall &p, int billKind, qint64 goods, qint64 customer, const Decimal &price)
{
    // For kinds 2 and 3 alike the history row comes from sale bills. With sprice 100, lprice1 90
    // and a last sale at 85, a price of 90 matches and 95 does not.
    const ProcResult offered = priceLookup(p, QStringLiteral("aa_getprice1"), billKind, goods, customer);
    const int column = offered.rows.fieldIndex(QStringLiteral("price"));
    if (column < 0)
        return false;
    for (const auto &r : offered.rows.rows)
        if (Decimal::fromVariant(r.value(column)) == price)
            return true;
    return false;
}

} // namespace vendrel::server::prices
