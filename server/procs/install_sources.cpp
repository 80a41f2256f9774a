// SPDX-License-Identifier: GPL-3.0-or-later
// The quantities of the rows an installation order quotes (install_sources.h).
#include "server/procs/install_sources.h"

#include "common/decimal.h"
#include "platform/db/database.h"

#include <QHash>

namespace vendrel::server::install {

namespace {

// A sale row's quantity field for installations (alias given).
QString saleQuantity(const QString &row)
{
    // The setting is read by the statement itself, each time it runs. With no row in
    // xt_accountset, or only null settings, max() is null, the comparison is not true and outinqty
    // counts.
    return QStringLiteral("case when (select max(installrefersale) from xt_accountset) <> 0 then %1.qty else "
                          "%1.outinqty end")
        .arg(row);
}

// The live orders made from the delivery rows that delivered the sale row `saleRowId`,
// but the delivery row `except` (empty: none).
QString deliveredOrders(const QString &saleRowId, const QString &except = QString())
{
    // Both ids are spliced in as SQL expressions, so a caller can pass a column of its outer
    // query; it must not be qualified with o or d, which this subquery uses itself.
    return QStringLiteral("(select count(*) from is_install o join ex_expressdetail d on d.expressdetailid = "
                          "o.referbillid where o.referbilltype = 4 and d.referbilltype = 1 and d.referbillid = %1%2 "
                          "and %3)")
        .arg(saleRowId, except.isEmpty() ? QString() : QStringLiteral(" and d.expressdetailid <> ") + except,
             liveOrderSql());
}

// What the sale row the delivery row s delivered has left for the orders of s.
QString saleRowLeft()
{
    // The orders of s itself stay out of the subtraction, since the result is the limit they are
    // held against. The text is a bare difference, so whoever embeds it must bracket it.
    return QStringLiteral("(select %1 - sd.referqty from ss_saledetail sd where sd.saledetailid = s.referbillid) - "
                          "%2 - %3")
        .arg(saleQuantity(QStringLiteral("sd")), rowOrdersSql(1, QStringLiteral("s.referbillid")),
             deliveredOrders(QStringLiteral("s.referbillid"), QStringLiteral("s.expressdetailid")));
}

// Names here go into the SQL text unbound, so they must stay constants; type is the value stored
// in is_install.referbilltype.
struct RowTable {
    int type;
    const char *table, *key, *billKey;
};
const RowTable kTables[] = {{1, "ss_saledetail", "saledetailid", "saleid"},
                            {4, "ex_expressdetail", "expressdetailid", "expressid"}};

// The table of a source kind; the delivery rows for any kind but a sale row.
const RowTable &tableOf(int referBillType)
{
    for (const RowTable &t : kTables)
        if (t.type == referBillType)
            return t;
    // Relies on the delivery entry staying second in kTables.
    return kTables[1];
}

} // namespace

// A null cancelid counts as not cancelled, but an order with a null billstate is not counted, as
// null <> 20 is not true.
QString liveOrderSql() { return QStringLiteral("coalesce(o.cancelid, 0) = 0 and o.billstate <> 20"); }

QString rowOrdersSql(int referBillType, const QString &rowId)
{
    return QStringLiteral("(select count(*) from is_install o where o.referbilltype = %1 and o.referbillid = %2 and "
                          "%3)")
        .arg(QString::number(referBillType), rowId, liveOrderSql());
}

bool registeredFrom(db::Connection &db, int referBillType, qint64 id, qint64 rowId)
{
    const RowTable &t = tableOf(referBillType);
    const QString key = QString::fromLatin1(t.key);
    // An order holds only its row's id, so the join reaches the bill through the row. The type
    // comes from the table entry, which keeps type and table matched even for a kind that fell
    // back to delivery. The bound values follow the placeholders: bill, then row.
    return db.scalar(QStringLiteral("select count(*) from is_install o join %1 d on d.%2 = o.referbillid where "
                                    "o.referbilltype = %3 and d.%4 = ? and %5%6")
                         .arg(QString::fromLatin1(t.table), key, QString::number(t.type),
                              QString::fromLatin1(t.billKey), liveOrderSql(),
                              rowId > 0 ? QStringLiteral(" and d.%1 = ?").arg(key) : QString()),
                     rowId > 0 ? QVariantList{id, rowId} : QVariantList{id})
               .toLongLong() > 0;
}

QString rowQuantitySql(int referBillType)
{
    if (referBillType == 1)
        return saleQuantity(QStringLiteral("s")) + QStringLiteral(" - s.referqty - ") +
               deliveredOrders(QStringLiteral("s.saledetailid"));
    // The machines sent back at the sign-in are not at the customer's.
    const QString left = saleRowLeft(), kept = QStringLiteral("(s.qty - coalesce(s.factqty, 0))");
    // With qty 5 and factqty 1, kept is 4; if the sale row has 10 machines, 2 returned, 3 own
    // orders and 2 from other deliveries, left is 3 and the row allows 3. When the sale row is
    // gone, left is null and kept stands.
    return QStringLiteral("case when s.referbilltype = 1 and %2 > (%1) then (%1) else %2 end").arg(left, kept);
}

QString rowTakenSql(int referBillType)
{
    const RowTable &t = tableOf(referBillType);
    const QString table = QString::fromLatin1(t.table), key = QString::fromLatin1(t.key);
    const QString field = referBillType == 1 ? saleQuantity(QStringLiteral("s")) : QStringLiteral("s.qty");
    // For a sale row of 10 with 2 returned, 3 delivery orders and 1 own order, the row allows 5,
    // so 10 - 5 + 1 = 6 are taken. The brackets around %2 keep its inner minus signs from
    // flipping.
    return QStringLiteral("(select %1 - (%2) + %3 from %4 s where s.%5 = b.%5)")
        .arg(field, rowQuantitySql(referBillType), rowOrdersSql(referBillType, QStringLiteral("s.") + key), table, key);
}

SaleRowInstalled saleRowInstalled(db::Connection &db, qint64 saleRowId)
{
    const RowPacket r =
        db.query(QStringLiteral("select %1 + %2, %3 - s.referqty from ss_saledetail s where s.saledetailid = ?")
                     .arg(rowOrdersSql(1, QStringLiteral("s.saledetailid")),
                          deliveredOrders(QStringLiteral("s.saledetailid")), saleQuantity(QStringLiteral("s"))),
                 {saleRowId}, 1);
    // An unknown sale row gives the default result, with no orders.
    if (r.rows.isEmpty())
        return {};
    return {r.rows.first().value(0).toLongLong(), Decimal::fromVariant(r.rows.first().value(1))};
}

bool takesBackInstalled(db::Connection &db, const RowPacket &backRows)
{
    QHash<qint64, Decimal> backBySaleRow;
    // Quantities are summed per sale row first: 1 and 2 taken from 5 machines out could each pass
    // against 3 orders, but together they leave 2.
    for (const auto &row : backRows.rows)
        backBySaleRow[row.value(0).toLongLong()] += Decimal::fromVariant(row.value(1));
    // With installrefersale on, the row's quantity is qty, which a change of outinqty does not
    // touch.
    if (backBySaleRow.isEmpty() ||
        db.scalar(QStringLiteral("select coalesce(max(installrefersale), 0) from xt_accountset")).toInt() != 0)
        return false;
    for (auto it = backBySaleRow.cbegin(); it != backBySaleRow.cend(); ++it) {
        // The taken count includes the returned units, so subtracting referqty leaves the live
        // orders, own and delivered.
        const RowPacket r =
            db.query(QStringLiteral("select coalesce(b.outinqty, 0), %1 - b.referqty from ss_saledetail b where "
                                    "b.saledetailid = ?")
                         .arg(rowTakenSql(1)),
                     {it.key()}, 1);
        if (r.rows.isEmpty())
            continue;
        const Decimal left = Decimal::fromVariant(r.rows.first().value(0)) - it.value();
        // Equality passes: 2 machines left still cover 2 orders.
        if (left < Decimal::fromVariant(r.rows.first().value(1)))
            return true;
    }
    return false;
}

} // namespace vendrel::server::install
