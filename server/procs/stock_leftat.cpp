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
// x the bill's row (its referbillid the source row), h its bill, j its line; behind a
// delivery row e leading (deliveredBy), whose rows x names. The tables are read in that
// order (cross joins: SQLite without statistics would read every journal line of the
// stock bills first and find each one's row by its key), each by an index of what the
// one before it gives: x by its source (referbilltype, referbillid), j by its row
// (family, detailid), its kind and bill tested on the line found (+: by the index of the
// bill, each row would read every line of its bill).
QString outLines(stockbills::Source a, stockbills::Source b, bool deliveredBy = false)
{
    return QStringLiteral(
               "%4st_inoutdetail x cross join st_inout h cross join st_stockjournal j where "
               "x.referbilltype in (%2, %3) and h.inoutid = x.inoutid and h.referbilltype = x.referbilltype "
               "and j.family = %1 and j.detailid = x.inoutdetailid and +j.kind = 0 and +j.billid = x.inoutid%5")
        .arg(int(bills::Stock))
        .arg(int(a))
        .arg(int(b))
        .arg(deliveredBy ? QStringLiteral("ex_expressdetail e cross join ") : QString(),
             deliveredBy ? QStringLiteral(" and e.expressdetailid = x.referbillid") : QString());
}

// Reads (row, Σ amount, Σ qty) and answers each row's unit value.
QHash<qint64, Decimal> unitValues(db::Connection &db, const QString &sql, const QVariantList &params)
{
    QHash<qint64, Decimal> out;
    for (const auto &r : db.query(sql, params).rows)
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

// The rows asked for: those of a list, or every row whose key lies from `from` to `to`.
struct Pick {
    const QList<qint64> *rows = nullptr;
    qint64 from = 0, to = 0;

    // The condition on a column naming the rows: " and column in (?, ...)" or a range.
    QString on(const QString &column) const
    {
        return rows ? QStringLiteral(" and %1 in (%2)").arg(column, db::boundMarks(rows->size()))
                    : QStringLiteral(" and %1 between ? and ?").arg(column);
    }
    QVariantList params() const { return rows ? idsOf(*rows) : QVariantList{from, to}; }
};

// The lines that moved the goods of sale rows by their own generated bills (sources a
// and b) or by the delivery orders of source via whose rows quote them by quoteType.
QHash<qint64, Decimal> movedBy(db::Connection &db, stockbills::Source a, stockbills::Source b, stockbills::Source via,
                               int quoteType, const Pick &pick)
{
    const QString sql =
        QStringLiteral("select t.src, sum(t.amount), sum(t.qty) from (select x.referbillid as src, j.amount, j.qty "
                       "from %1%2 union all select e.referbillid, j.amount, j.qty from %3 and e.referbilltype = %5%4) "
                       "t group by t.src")
            .arg(outLines(a, b), pick.on(QStringLiteral("x.referbillid")), outLines(via, via, true),
                 pick.on(QStringLiteral("e.referbillid")))
            .arg(quoteType);
    const QVariantList ids = pick.params();
    return unitValues(db, sql, ids + ids);
}

// A delivery row names a sale-out row with referbilltype 1, a sale return's row with 3.
constexpr int kDeliversSaleRow = 1, kHaulsReturnRow = 3;

} // namespace

QHash<qint64, Decimal> saleRows(db::Connection &db, const QList<qint64> &rows)
{
    if (rows.isEmpty())
        return {};
    using S = stockbills::Source;
    return movedBy(db, S::RetailSale, S::WholesaleSale, S::DeliveryOut, kDeliversSaleRow, {.rows = &rows});
}

QHash<qint64, Decimal> saleRows(ProcCall &p, const QList<qint64> &rows) { return saleRows(p.db, rows); }

QHash<qint64, Decimal> returnRows(db::Connection &db, const QList<qint64> &rows)
{
    if (rows.isEmpty())
        return {};
    using S = stockbills::Source;
    return movedBy(db, S::RetailReturn, S::WholesaleReturn, S::DeliveryPull, kHaulsReturnRow, {.rows = &rows});
}

QHash<qint64, Decimal> returnRows(ProcCall &p, const QList<qint64> &rows) { return returnRows(p.db, rows); }

QHash<qint64, Decimal> saleRowsBetween(db::Connection &db, qint64 from, qint64 to)
{
    using S = stockbills::Source;
    const Pick range{.from = from, .to = to};
    QHash<qint64, Decimal> out = movedBy(db, S::RetailSale, S::WholesaleSale, S::DeliveryOut, kDeliversSaleRow, range);
    out.insert(movedBy(db, S::RetailReturn, S::WholesaleReturn, S::DeliveryPull, kHaulsReturnRow, range));
    return out;
}

namespace {

// The rows of table (its key) that quote another row by referbilltype type: row → quoted row.
QHash<qint64, qint64> quoting(ProcCall &p, const QString &table, const QString &key, int type,
                              const QList<qint64> &rows)
{
    QHash<qint64, qint64> out;
    if (rows.isEmpty())
        return out;
    QVariantList params = idsOf(rows);
    params.prepend(type);
    for (const auto &r :
         p.db.query(QStringLiteral("select %1, referbillid from %2 where referbilltype = ? and %1 in (%3)")
                        .arg(key, table, db::boundMarks(rows.size())),
                    params)
             .rows)
        out.insert(r.value(0).toLongLong(), r.value(1).toLongLong());
    return out;
}

QHash<qint64, Decimal> leftAtOfQuoted(ProcCall &p, const QHash<qint64, qint64> &quotes)
{
    const QHash<qint64, Decimal> left = saleRows(p, quotes.values());
    QHash<qint64, Decimal> out;
    for (auto it = quotes.constBegin(); it != quotes.constEnd(); ++it)
        if (auto v = left.constFind(it.value()); v != left.constEnd())
            out.insert(it.key(), *v);
    return out;
}

// A sale return's row names the sale-out row it takes back with referbilltype 2.
constexpr int kReturnQuotesSale = 2;

} // namespace

QHash<qint64, Decimal> quotedSaleRows(ProcCall &p, const QList<qint64> &returnRows)
{
    return leftAtOfQuoted(
        p, quoting(p, QStringLiteral("ss_saledetail"), QStringLiteral("saledetailid"), kReturnQuotesSale, returnRows));
}

QHash<qint64, Decimal> hauledReturns(ProcCall &p, const QList<qint64> &deliveryRows)
{
    const QHash<qint64, qint64> hauled = quoting(p, QStringLiteral("ex_expressdetail"),
                                                 QStringLiteral("expressdetailid"), kHaulsReturnRow, deliveryRows);
    const QHash<qint64, qint64> returns =
        quoting(p, QStringLiteral("ss_saledetail"), QStringLiteral("saledetailid"), kReturnQuotesSale, hauled.values());
    QHash<qint64, qint64> quotes;
    for (auto it = hauled.constBegin(); it != hauled.constEnd(); ++it)
        if (auto r = returns.constFind(it.value()); r != returns.constEnd())
            quotes.insert(it.key(), *r);
    return leftAtOfQuoted(p, quotes);
}

QHash<qint64, Decimal> deliveryRows(ProcCall &p, const QList<qint64> &rows)
{
    if (rows.isEmpty())
        return {};
    using S = stockbills::Source;
    const QString sql = QStringLiteral("select x.referbillid, sum(j.amount), sum(j.qty) from %1 and x.referbillid in "
                                       "(%2) group by x.referbillid")
                            .arg(outLines(S::DeliveryOut, S::DeliveryOut), db::boundMarks(rows.size()));
    return unitValues(p.db, sql, idsOf(rows));
}

} // namespace vendrel::server::leftat
