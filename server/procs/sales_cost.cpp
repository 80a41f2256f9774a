// SPDX-License-Identifier: GPL-3.0-or-later
// The cost price of sale rows from the stock ledger's lines that moved their goods.
#include "server/procs/sales_cost.h"

#include "common/decimal.h"
#include "server/core/procedures.h"
#include "server/procs/stock_leftat.h"

#include <QHash>
#include <QStringList>

namespace vendrel::server::salecost {

namespace {

// A sale return's row names the sale-out row it takes back with referbilltype 2.
constexpr int kQuotesSale = 2;

// The rows as the values of an "in (...)" list.
QVariantList valuesOf(const QList<qint64> &rows)
{
    QVariantList ids;
    for (qint64 id : rows)
        ids << id;
    return ids;
}

void write(db::Connection &db, qint64 row, const Decimal &cost)
{
    db.exec(QStringLiteral("update ss_saledetail set costprice = ? where saledetailid = ? and costprice <> ?"),
            {cost.toVariant(), row, cost.toVariant()});
}

} // namespace

void settle(ProcCall &p, const QList<qint64> &rows)
{
    if (rows.isEmpty())
        return;
    const QVariantList ids = valuesOf(rows);
    QList<qint64> out, back;
    for (const auto &r :
         p.db.query(QStringLiteral("select d.saledetailid, s.billtype from ss_saledetail d join ss_sale "
                                   "s on s.saleid = d.saleid where d.saledetailid in (%1)")
                        .arg(db::boundMarks(rows.size())),
                    ids)
             .rows)
        (r.value(1).toInt() == 0 ? out : back) << r.value(0).toLongLong();
    // A return's row quoting a sale-out row whose goods have not come back carries that
    // row's cost: it follows it.
    if (!out.isEmpty()) {
        QVariantList outIds = valuesOf(out);
        outIds.prepend(kQuotesSale);
        for (const auto &r : p.db.query(QStringLiteral("select saledetailid from ss_saledetail where referbilltype = ? "
                                                       "and referbillid in (%1)")
                                            .arg(db::boundMarks(out.size())),
                                        outIds)
                                 .rows)
            if (const qint64 id = r.value(0).toLongLong(); !back.contains(id))
                back << id;
    }
    QHash<qint64, Decimal> moved = leftat::saleRows(p, out);
    moved.insert(leftat::returnRows(p, back));
    QList<qint64> estimated;
    for (qint64 id : out + back) {
        if (auto it = moved.constFind(id); it != moved.constEnd())
            write(p.db, id, *it);
        else
            estimated << id;
    }
    // The estimate, as the save of an open bill takes it: the quoted sale-out row's cost
    // on a return's row quoting one, else the goods' cost (0 when it has none).
    static const QString estimate =
        QStringLiteral("coalesce((select q.costprice from ss_saledetail q where ss_saledetail.referbilltype = %1 and "
                       "q.saledetailid = ss_saledetail.referbillid), (select g.costprice from aa_goods g where "
                       "g.goodsid = ss_saledetail.goodsid), 0)")
            .arg(kQuotesSale);
    static const QString sql =
        QStringLiteral("update ss_saledetail set costprice = %1 where saledetailid = ? and costprice <> %1")
            .arg(estimate);
    for (qint64 id : estimated)
        p.db.exec(sql, {id});
}

namespace {

// The rows of a range of settleAll: SQLite keeps in memory every page a statement that
// may fail half-way changes until it ends, PostgreSQL keeps no such journal, and each
// statement it runs may cross a link to a branch office.
qint64 defaultRangeRows(const db::Connection &db) { return db.dialect().isPostgres() ? 50000 : 5000; }

// Writes the costs in one statement, each row whose cost differs; answers the rows written.
// The values are keys and Decimal figures (digits, a sign and a point), written as literals.
int writeAll(db::Connection &db, const QHash<qint64, Decimal> &costs)
{
    if (costs.isEmpty())
        return 0;
    QStringList values;
    values.reserve(costs.size());
    for (auto it = costs.constBegin(); it != costs.constEnd(); ++it)
        values << QStringLiteral("(%1, %2)").arg(it.key()).arg(it.value().toString());
    return db.exec(QStringLiteral("with v(id, cost) as (values %1) update ss_saledetail set costprice = v.cost from v "
                                  "where ss_saledetail.saledetailid = v.id and ss_saledetail.costprice <> v.cost")
                       .arg(values.join(QLatin1Char(','))));
}

// The return rows quoting a sale-out row whose own goods have not come back take that
// row's cost, as settle gives them; answers the rows written.
int follow(db::Connection &db, const QList<qint64> &rows)
{
    constexpr qsizetype kBatch = 1000;
    int written = 0;
    for (qsizetype at = 0; at < rows.size(); at += kBatch) {
        const QList<qint64> batch = rows.mid(at, kBatch);
        QVariantList params = valuesOf(batch);
        params.prepend(kQuotesSale);
        written += db.exec(
            QStringLiteral("update ss_saledetail set costprice = (select q.costprice from ss_saledetail q where "
                           "q.saledetailid = ss_saledetail.referbillid) where referbilltype = ? and saledetailid in "
                           "(%1) and exists (select 1 from ss_saledetail q where q.saledetailid = "
                           "ss_saledetail.referbillid and q.costprice <> ss_saledetail.costprice)")
                .arg(db::boundMarks(batch.size())),
            params);
    }
    return written;
}

} // namespace

int settleAll(db::Connection &db, qint64 rangeRows)
{
    if (rangeRows <= 0)
        rangeRows = defaultRangeRows(db);
    const QVariant last = db.scalar(QStringLiteral("select max(saledetailid) from ss_saledetail"));
    QVariant from = db.scalar(QStringLiteral("select min(saledetailid) from ss_saledetail"));
    int written = 0;
    QList<qint64> following;
    while (!from.isNull()) {
        // The first key of the next range, read from the key's index.
        const QVariant next = db.scalar(QStringLiteral("select saledetailid from ss_saledetail where saledetailid >= ? "
                                                       "order by saledetailid limit 1 offset %1")
                                            .arg(rangeRows),
                                        {from});
        const qint64 a = from.toLongLong(), b = next.isNull() ? last.toLongLong() : next.toLongLong() - 1;
        const QHash<qint64, Decimal> moved = leftat::saleRowsBetween(db, a, b);
        written += writeAll(db, moved);
        for (const auto &r : db.query(QStringLiteral("select saledetailid from ss_saledetail where referbilltype = ? "
                                                     "and saledetailid between ? and ?"),
                                      {kQuotesSale, a, b})
                                 .rows)
            if (const qint64 id = r.value(0).toLongLong(); !moved.contains(id))
                following << id;
        from = next;
    }
    // After every range: a quoted row may lie in a later range than its return's.
    return written + follow(db, following);
}

} // namespace vendrel::server::salecost
