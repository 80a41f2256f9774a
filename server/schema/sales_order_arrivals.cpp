// SPDX-License-Identifier: GPL-3.0-or-later
// The arrival of goods bought for a sales order: a purchase receipt line that quotes a
// purchase order line (referbilltype 1) bought for a sales order line (the order line's
// referbilltype 2) waits in the navigation page's 销售订货到货明细 until a clerk confirms
// it (确认提醒, AA_Update1 "awoke=1"); pp_purchasedetail.awoke records that.
//
// Rules of the confirmation (the only generic write of pp_purchasedetail):
// - It assigns awoke and nothing else, and only 1: a confirmation is not taken back.
// - Every operator may confirm who is not kept from the reminder (2701202); the rows it
//   selects must all be receipt lines bought for a sales order, of a sales order in his
//   data scope (the sales order list's, query 50). Anything else is refused whole.
// - Only the lines of audited receipts are confirmed, as only they are listed: a line of
//   a receipt not audited yet that the confirmation of its order line selects too keeps
//   waiting, so that its arrival is listed once its receipt is audited.
#include "server/core/billregistry.h"
#include "server/core/schema.h"
#include "server/core/tableregistry.h"

VENDREL_SCHEMA_STEP(acc_1236_purchase_arrival_confirmed, AccountSet, "1236-purchase-arrival-confirmed")
{
    db.exec(QStringLiteral("alter table pp_purchasedetail add column awoke integer not null default 0"));
}

namespace {

namespace tables = vendrel::server::tables;
using vendrel::RowPacket;

constexpr int kSalesOrderHeaders = 50;

// The sales order a receipt line was bought for, or 0 when it was bought for none.
qint64 salesOrderOf(vendrel::db::Connection &db, const QVariant &line)
{
    const RowPacket r = db.query(QStringLiteral("select s.orderid from pp_purchasedetail t join pp_purchase h on "
                                                "h.purchaseid = t.purchaseid join pp_orderdetail p on "
                                                "t.referbilltype = 1 and p.orderdetailid = t.referbillid join "
                                                "ss_orderdetail s on p.referbilltype = 2 and s.orderdetailid = "
                                                "p.referbillid where t.purchasedetailid = ? and h.billtype = 0"),
                                 {line});
    return r.rows.isEmpty() ? 0 : r.rows.first().value(0).toLongLong();
}

QString beforeConfirm(const tables::RowWrite &w)
{
    for (const QVariant &key : w.keys) {
        const qint64 order = salesOrderOf(w.p.db, key);
        if (order <= 0)
            throw tables::WriteRefused(QStringLiteral("pp_purchasedetail: row %1 is no receipt line bought for a "
                                                      "sales order")
                                           .arg(key.toLongLong()));
        if (!vendrel::server::bills::listShows(w.p, kSalesOrderHeaders, QStringLiteral("orderid"), order))
            return vendrel::server::bills::kOutOfScope;
    }
    return QString();
}

QString confirmed(const tables::RowWrite &w)
{
    for (const QVariant &key : w.keys) {
        const RowPacket r = w.p.db.query(QStringLiteral("select t.awoke, h.billstate from pp_purchasedetail t join "
                                                        "pp_purchase h on h.purchaseid = t.purchaseid where "
                                                        "t.purchasedetailid = ?"),
                                         {key});
        if (r.rows.isEmpty() || r.rows.first().value(0).toInt() != 1)
            throw tables::WriteRefused(QStringLiteral("pp_purchasedetail: a confirmation sets awoke=1"));
        if (r.rows.first().value(1).toInt() != 1)
            w.p.db.exec(QStringLiteral("update pp_purchasedetail set awoke = 0 where purchasedetailid = ?"), {key});
    }
    return QString();
}

const tables::Registrar arrivals({
    {.table = "pp_purchasedetail",
     .flags = {"awoke"},
     .checkBefore = beforeConfirm,
     .checkAfter = confirmed,
     .stateColumns = {"awoke"},
     .stateChange = {"!2701202"}},
});

} // namespace
