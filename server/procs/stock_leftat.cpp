// SPDX-License-Identifier: GPL-3.0-or-later
// The value at which goods left the stock, read from the stock ledger's lines of the
// generated stock bills that moved them out.
#include "server/procs/stock_leftat.h"

#include "server/core/billregistry.h"
#include "server/core/procedures.h"
#include "server/procs/stock_bills.h"

#include <QStringList>

namespace vendrel::server::leftat {

namespace {

// The journal lines of the rows of generated stock bills of two sources (or one twice):
// x the bill's row (its referbillid the source row), j its line; then the further join.
QString outLines(stockbills::Source a, stockbills::Source b, const QString &join = {})
{
    return QStringLiteral("st_inoutdetail x join st_inout h on h.inoutid = x.inoutid and h.referbilltype = "
                          "x.referbilltype join st_stockjournal j on j.family = %1 and j.kind = 0 and "
                          "j.billid = x.inoutid and j.detailid = x.inoutdetailid %4 where x.referbilltype in (%2, %3)")
        .arg(int(bills::Stock))
        .arg(int(a))
        .arg(int(b))
        .arg(join);
}

QString placeholders(qsizetype n)
{
    QStringList marks;
    for (qsizetype i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

// Reads (row, Σ amount, Σ qty) and answers each row's unit value.
QHash<qint64, Decimal> unitValues(ProcCall &p, const QString &sql, const QVariantList &params)
{
    QHash<qint64, Decimal> out;
    for (const auto &r : p.db.query(sql, params).rows)
        if (const std::optional<Decimal> unit =
                Decimal::fromVariant(r.value(1)).divided(Decimal::fromVariant(r.value(2)), Decimal::kPricePlaces))
            out.insert(r.value(0).toLongLong(), *unit);
    return out;
}

QVariantList idsOf(const QList<qint64> &rows)
{
    QVariantList ids;
    for (qint64 id : rows)
        ids << id;
    return ids;
}

} // namespace

QHash<qint64, Decimal> saleRows(ProcCall &p, const QList<qint64> &rows)
{
    if (rows.isEmpty())
        return {};
    using S = stockbills::Source;
    // A delivery row quoting a sale-out row names it with referbilltype 1.
    const QString in = placeholders(rows.size());
    const QString sql =
        QStringLiteral("select t.src, sum(t.amount), sum(t.qty) from (select x.referbillid as src, j.amount, j.qty "
                       "from %1 and x.referbillid in (%2) union all select e.referbillid, j.amount, j.qty from %3 and "
                       "e.referbilltype = 1 and e.referbillid in (%2)) t group by t.src")
            .arg(outLines(S::RetailSale, S::WholesaleSale), in,
                 outLines(S::DeliveryOut, S::DeliveryOut,
                          QStringLiteral("join ex_expressdetail e on e.expressdetailid = x.referbillid")));
    const QVariantList ids = idsOf(rows);
    return unitValues(p, sql, ids + ids);
}

QHash<qint64, Decimal> deliveryRows(ProcCall &p, const QList<qint64> &rows)
{
    if (rows.isEmpty())
        return {};
    using S = stockbills::Source;
    const QString sql = QStringLiteral("select x.referbillid, sum(j.amount), sum(j.qty) from %1 and x.referbillid in "
                                       "(%2) group by x.referbillid")
                            .arg(outLines(S::DeliveryOut, S::DeliveryOut), placeholders(rows.size()));
    return unitValues(p, sql, idsOf(rows));
}

} // namespace vendrel::server::leftat
