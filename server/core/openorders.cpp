// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/core/openorders.h"

#include "platform/db/database.h"
#include "server/core/schema.h"

namespace vendrel::server::openorders {

namespace {

// Builds a scalar expression for use inside a larger statement and runs nothing itself. The
// subquery is tied to the header row through orderid, so header must be the name or alias by which
// the surrounding statement knows that row. It counts lines, not quantities: with the open test, a
// line of qty 10, referqty 4 and escqty 0 adds 1.
QString countOf(const Family &f, const QString &header, const char *open)
{
    return QStringLiteral("case when %1.billstate = 1 then (select count(*) from %2 l where l.orderid = %1.orderid "
                          "and %3) else 0 end")
        .arg(header, QLatin1String(f.lines), QLatin1String(open));
}

// The header's two counts set from its lines, for the rows the condition (over the
// header's own name) selects, writing only those that differ.
QString recountSql(const Family &f, const QString &where)
{
    const QString h = QLatin1String(f.header);
    const QString open = openLinesOf(f, h), due = dueLinesOf(f, h);
    // The condition is pasted in once, so a "?" in it needs just one bound value, while both count
    // expressions appear twice.
    return QStringLiteral("update %1 set openlines = %2, duelines = %3 where (%4) and (openlines <> %2 or "
                          "duelines <> %3)")
        .arg(h, open, due, where);
}

} // namespace

QString openLinesOf(const Family &f, const QString &header)
{
    return countOf(f, header, "l.qty > l.referqty and l.escqty = 0");
}

QString dueLinesOf(const Family &f, const QString &header)
{
    return countOf(f, header, "l.notqty > 0 and l.escqty = 0");
}

void recount(db::Connection &db, const Family &f, qint64 orderId)
{
    db.exec(recountSql(f, QStringLiteral("orderid = ?")), {orderId});
}

void recountOfLines(db::Connection &db, const Family &f, const QVariantList &lineIds)
{
    // An empty list runs nothing. Two lines of one order recount it twice, but the second update
    // finds equal counts and writes no row.
    for (const QVariant &line : lineIds)
        db.exec(recountSql(f, QStringLiteral("orderid = (select orderid from %1 where orderdetailid = ?)")
                                  .arg(QLatin1String(f.lines))),
                {line});
}

void recountAll(db::Connection &db)
{
    for (const Family &f : {kSales, kPurchase})
        execByKeyRanges(db, recountSql(f, QStringLiteral("{keys}")), QLatin1String(f.header),
                        QStringLiteral("orderid"));
}

} // namespace vendrel::server::openorders
