// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/procs/available_stock.h"

#include "server/core/openlines.h"

#include <QHash>
#include <QPair>
#include <QSet>
#include <QStringList>

namespace vendrel::server::availablestock {

// Adds up what the rows ask per goods and store, then loads the goods' flags, stock and
// reservations with one query each, however many rows there are. The comparison runs in memory and
// stops at the first pair that falls short. It only reads, so nothing here holds the stock for the
// caller afterwards.
QString firstShortage(db::Connection &db, const QList<Need> &rows, const std::optional<OwnLines> &own,
                      const QString &shortText)
{
    using Key = QPair<qint64, qint64>;
    // A QHash has no fixed order, so this list keeps the pairs as first met and decides which
    // shortage is reported.
    QList<Key> order;
    QHash<Key, Decimal> asked;
    QList<qint64> goods;
    QSet<qint64> goodsSeen;
    for (const Need &n : rows) {
        if (n.store <= 0 || n.goods <= 0 || !n.qty.isPositive())
            continue;
        const Key k{n.goods, n.store};
        if (!asked.contains(k))
            order << k;
        asked[k] += n.qty;
        if (!goodsSeen.contains(n.goods)) {
            goodsSeen.insert(n.goods);
            goods << n.goods;
        }
    }
    // Also keeps an empty list out of the "in (...)" conditions below.
    if (order.isEmpty())
        return {};
    QVariantList ids;
    for (qint64 g : goods)
        ids << g;
    const QString in = db::boundMarks(ids.size());

    // Goods that may go below zero are sold whatever their stock.
    QHash<qint64, QString> names;
    QSet<qint64> unbound;
    for (const auto &r : db.query(QStringLiteral("select goodsid, name, losestock from aa_goods where goodsid in (%1)").arg(in), ids)
                             .rows) {
        names.insert(r.value(0).toLongLong(), r.value(1).toString());
        if (r.value(2).toInt() != 0)
            unbound.insert(r.value(0).toLongLong());
    }
    QHash<Key, Decimal> stock;
    // Filtered by goods alone, so other stores' rows are loaded too but never looked up.
    for (const auto &r :
         db.query(QStringLiteral("select goodsid, storeid, stock from aa_partstore where goodsid in (%1)").arg(in), ids).rows)
        stock[{r.value(0).toLongLong(), r.value(1).toLongLong()}] += Decimal::fromVariant(r.value(2));
    QString sql = QStringLiteral("select a.goodsid, a.storeid, sum(a.qty) from (%1) a where a.goodsid in (%2)")
                      .arg(openlines::lines(openlines::Kind::Reserved), in);
    // Values bind by position: the goods ids come first, then the two of the bill's own lines.
    QVariantList params = ids;
    if (own) {
        sql += QStringLiteral(" and not (a.referbilltype = ? and a.referbillid = ?)");
        params << own->referBillType << own->billId;
    }
    sql += QStringLiteral(" group by a.goodsid, a.storeid");
    QHash<Key, Decimal> reserved;
    for (const auto &r : db.query(sql, params).rows)
        reserved[{r.value(0).toLongLong(), r.value(1).toLongLong()}] += Decimal::fromVariant(r.value(2));

    for (const Key &k : order) {
        if (unbound.contains(k.first))
            continue;
        // A pair without rows counts as 0. With stock 10 and 4 reserved, 6 are available: rows of
        // 3 and 3 pass, 3 and 4 are refused.
        const Decimal available = stock.value(k) - reserved.value(k);
        if (asked.value(k) > available) {
            const QString store =
                db.scalar(QStringLiteral("select name from aa_store where storeid = ?"), {k.second}).toString();
            return shortText.arg(names.value(k.first), store, available.toString());
        }
    }
    return {};
}

} // namespace vendrel::server::availablestock
