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

void settleAll(db::Connection &db)
{
    const QHash<qint64, Decimal> moved = leftat::everySaleRow(db);
    for (auto it = moved.constBegin(); it != moved.constEnd(); ++it)
        write(db, it.key(), it.value());
}

} // namespace vendrel::server::salecost
