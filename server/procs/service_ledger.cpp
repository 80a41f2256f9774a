// SPDX-License-Identifier: GPL-3.0-or-later
// The settlements of service orders in the open-item ledger. Each settlement flag of
// an order stands for one open item of the order (kind per order kind, on the party
// the settlement is with); the ledger follows the order after every change and step:
//
//   repair / installation / engineering   item                     party            total
//   customer (customerchargeflag)         receivable 11 / 9 / 13   customerid       see below
//   in-warranty (providerchargeflag)      receivable 12 / 10       providerid       providertotalamount
//   information fee (…infoamountchargeflag) payable 28 / 27 / 37   providerinfoid   providerinfoamount
//   factory fee (backchargeflag)          payable 29 (repair)      providerid       backamount
//
// Each item is dated by its settlement, the day the party came to owe or be owed it:
// the customer's by chargedate, the in-warranty one by providerchargedate, the
// information fee by providerinfochargedate (each set at the settlement, the server's
// now when none is sent), so that the ageing report ages it from that day and the
// reconciliation statement of that day lists it. The factory fee keeps no day of its
// own and an engineering receivable exists from the order's confirmation on: both are
// dated by the order (billdate), as is an item whose settlement has no day.
// A repair or installation customer item has the total customertotalamount, paid
// customerpayamount (booked on the account of chargetypeid). An engineering order's
// receivable exists from its confirmation on (state 1 and later): its total is
// factamount + the customer's lines + Σ other − Σ discount of its settlement records,
// paid its prepayment payamount (booked on the account of its chargetypeid, source the
// order as bill family 7 kind 0) + Σ the records' customerpayamount (each record booked
// on its own method); an order ended by cancelling (20) keeps only what was paid, and
// nothing when nothing was. Taken back to entered (0), it has neither item nor booking.
// An order whose customer's money stands booked is not deleted (holdsReceipts): the
// money is in the till, and the books would lose its receipt.
// A settlement of nothing (a total of 0) leaves no item. Every item is the order's
// maker's (opid, who registered it), whoever settles, passes or changes the order.
#include "service_engine.h"

#include "server/core/billregistry.h"
#include "server/core/openitems.h"

using namespace vendrel;
using namespace vendrel::server;
using namespace vendrel::server::orders;
using openitems::Side;

namespace {

struct ItemRule {
    Kind kind;
    Settlement settlement;
    Side side;
    int chargeType;
    const char *party, *flag, *total;
    const char *date;           // the settlement's day; null: the order's billdate
    const char *paid = nullptr; // settled at the desk, booked on chargetypeid's account
};

const ItemRule kRules[] = {
    {Kind::Repair, Settlement::Customer, Side::Receivable, 11, "customerid", "customerchargeflag",
     "customertotalamount", "chargedate", "customerpayamount"},
    {Kind::Repair, Settlement::Provider, Side::Receivable, 12, "providerid", "providerchargeflag",
     "providertotalamount", "providerchargedate"},
    {Kind::Repair, Settlement::Info, Side::Payable, 28, "providerinfoid", "providerinfoamountchargeflag",
     "providerinfoamount", "providerinfochargedate"},
    {Kind::Repair, Settlement::FactoryFee, Side::Payable, 29, "providerid", "backchargeflag", "backamount", nullptr},
    {Kind::Installation, Settlement::Customer, Side::Receivable, 9, "customerid", "customerchargeflag",
     "customertotalamount", "chargedate", "customerpayamount"},
    {Kind::Installation, Settlement::Provider, Side::Receivable, 10, "providerid", "providerchargeflag",
     "providertotalamount", "providerchargedate"},
    {Kind::Installation, Settlement::Info, Side::Payable, 27, "providerinfoid", "providerinfoamountchargeflag",
     "providerinfoamount", "providerinfochargedate"},
    {Kind::Engineering, Settlement::Info, Side::Payable, 37, "providerinfoid", "providerinfoamountchargeflag",
     "providerinfoamount", "providerinfochargedate"},
};

constexpr int kEngineeringKind = 13;
constexpr int kEntered = 0;
constexpr int kEndedCancelled = 20;

// Books paid on the account of method chargeType for the source, after taking back
// what the source had booked.
QString rebook(openitems::Ledger &l, int kind, qint64 source, qint64 chargeType, Decimal paid)
{
    if (const QString why = l.unbook(kOrderMoneyFamily, kind, source); !why.isEmpty())
        return why;
    if (!paid.isPositive())
        return QString();
    return l.bookOnMethod(chargeType, paid, kOrderMoneyFamily, kind, source);
}

QString syncRule(ProcCall &p, openitems::Ledger &l, const OrderKind &k, const ItemRule &r, qint64 id, bool gone)
{
    const QString paidColumn = r.paid ? QString::fromLatin1(r.paid) + QStringLiteral(", chargetypeid") : QStringLiteral("0, 0");
    const QString dateColumn = r.date ? QString::fromLatin1(r.date) : QStringLiteral("billdate");
    const RowPacket rows = p.db.query(QStringLiteral("select %1, %2, %3, billcode, billdate, %4, coalesce(opid, 0), %5 "
                                                     "from %6 where %7 = ?")
                                          .arg(QString::fromLatin1(r.flag), QString::fromLatin1(r.party),
                                               QString::fromLatin1(r.total), paidColumn, dateColumn, k.table, k.key),
                                      {id});
    const bool settled = !gone && !rows.rows.isEmpty() && rows.rows.first().value(0).toInt() != 0 &&
                         !Decimal::fromVariant(rows.rows.first().value(2)).isZero();
    if (!settled) {
        if (const QString why = l.withdraw(r.side, r.chargeType, id); !why.isEmpty())
            return why;
        return r.paid ? l.unbook(kOrderMoneyFamily, r.chargeType, id) : QString();
    }
    const auto &row = rows.rows.first();
    const Decimal paid = Decimal::fromVariant(row.value(5));
    const QVariant settledOn = bills::noBillDate(row.value(8)) ? row.value(4) : row.value(8);
    if (const QString why = l.post({.side = r.side,
                                    .chargeType = r.chargeType,
                                    .sourceId = id,
                                    .partnerId = row.value(1).toLongLong(),
                                    .code = row.value(3).toString(),
                                    .date = settledOn.toDateTime(),
                                    .total = Decimal::fromVariant(row.value(2)),
                                    .paid = paid,
                                    .maker = row.value(7).toLongLong()});
        !why.isEmpty())
        return why;
    return r.paid ? rebook(l, r.chargeType, id, row.value(6).toLongLong(), paid) : QString();
}

QString syncEngineering(ProcCall &p, openitems::Ledger &l, const OrderKind &k, qint64 id, bool gone)
{
    const RowPacket rows =
        p.db.query(QStringLiteral("select customerchargeflag, billstate, customerid, factamount, "
                                  "billcode, billdate, payamount, chargetypeid, coalesce(opid, 0) from ep_engineering "
                                  "where engineeringid = ?"),
                   {id});
    const RowPacket records = p.db.query(QStringLiteral("select engineeringsettlementid, chargetypeid, customerpayamount, "
                                                        "customerotheramount, customerdiscamount from "
                                                        "ep_engineeringsettlement where engineeringid = ?"),
                                         {id});
    Decimal paid, other, discount;
    for (const auto &rec : records.rows) {
        const Decimal recordPaid = Decimal::fromVariant(rec.value(2));
        paid += recordPaid;
        other += Decimal::fromVariant(rec.value(3));
        discount += Decimal::fromVariant(rec.value(4));
        const QString why = gone ? l.unbook(kOrderMoneyFamily, kEngineeringKind, rec.value(0).toLongLong())
                                 : rebook(l, kEngineeringKind, rec.value(0).toLongLong(), rec.value(1).toLongLong(),
                                          recordPaid);
        if (!why.isEmpty())
            return why;
    }
    const int state = rows.rows.isEmpty() ? kEntered : rows.rows.first().value(1).toInt();
    // The prepayment taken with the order is paid once the order is confirmed, on the
    // account of its settlement method.
    if (const QString why = l.unbook(kEngineeringPrepayment.family, kEngineeringPrepayment.kind, id); !why.isEmpty())
        return why;
    if (gone || state == kEntered)
        return l.withdraw(Side::Receivable, kEngineeringKind, id);
    const auto &row = rows.rows.first();
    const Decimal prepaid = Decimal::fromVariant(row.value(6));
    if (prepaid.isPositive()) {
        if (const QString why = l.bookOnMethod(row.value(7).toLongLong(), prepaid, kEngineeringPrepayment.family,
                                               kEngineeringPrepayment.kind, id);
            !why.isEmpty())
            return why;
        paid += prepaid;
    }
    Decimal total;
    bool exists = false;
    if (state == kEndedCancelled) {
        total = paid;
        exists = paid.isPositive();
    } else {
        const LineTotals t = lineTotals(p, k, id, 0);
        total = Decimal::fromVariant(row.value(3)) + t.service + t.goods + other - discount;
        exists = true; // confirmed
    }
    if (!exists || (total.isZero() && paid.isZero()))
        return l.withdraw(Side::Receivable, kEngineeringKind, id);
    return l.post({.side = Side::Receivable,
                   .chargeType = kEngineeringKind,
                   .sourceId = id,
                   .partnerId = row.value(2).toLongLong(),
                   .code = row.value(4).toString(),
                   .date = row.value(5).toDateTime(),
                   .total = total,
                   .paid = paid,
                   .maker = row.value(8).toLongLong()});
}

} // namespace

namespace vendrel::server::orders {

QString syncLedger(ProcCall &p, const OrderKind &k, qint64 orderId, Settlement which, bool gone)
{
    openitems::Ledger l = openitems::ledgerOf(p);
    const bool all = which == Settlement::All;
    for (const ItemRule &r : kRules)
        if (r.kind == k.kind && (all || r.settlement == which))
            if (const QString why = syncRule(p, l, k, r, orderId, gone); !why.isEmpty())
                return why;
    const bool customer = all || which == Settlement::Customer;
    return k.kind == Kind::Engineering && customer ? syncEngineering(p, l, k, orderId, gone) : QString();
}

QString unbookRecord(ProcCall &p, qint64 recordId)
{
    return openitems::ledgerOf(p).unbook(kOrderMoneyFamily, kEngineeringKind, recordId);
}

bool holdsReceipts(ProcCall &p, const OrderKind &k, qint64 orderId)
{
    const auto booked = [&](int family, int kind, const QString &source, const QVariantList &params) {
        return p.db.scalar(QStringLiteral("select count(*) from ac_accountjournal where family = %1 and kind = %2 and "
                                          "amount <> 0 and billid %3")
                               .arg(family)
                               .arg(kind)
                               .arg(source),
                           params)
                   .toLongLong() > 0;
    };
    for (const ItemRule &r : kRules)
        if (r.kind == k.kind && r.paid && booked(kOrderMoneyFamily, r.chargeType, QStringLiteral("= ?"), {orderId}))
            return true;
    if (k.kind != Kind::Engineering)
        return false;
    return booked(kEngineeringPrepayment.family, kEngineeringPrepayment.kind, QStringLiteral("= ?"), {orderId}) ||
           booked(kOrderMoneyFamily, kEngineeringKind,
                  QStringLiteral("in (select engineeringsettlementid from ep_engineeringsettlement where "
                                 "engineeringid = ?)"),
                  {orderId});
}

} // namespace vendrel::server::orders
