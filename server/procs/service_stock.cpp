// SPDX-License-Identifier: GPL-3.0-or-later
// The goods of work orders in the stock ledger.
//
// Business rules:
// - The goods lines of work orders that are not cancelled hold stock of their store
//   (reserved stock of installation and repair orders) until they leave it; those of
//   an order cancelled in dispatch never leave (its completed work orders stay), and
//   hold nothing from the cancel on.
// - They leave their stores when dispatch is done (engineering orders: when
//   construction is done), one movement per line under the work orders' own movement
//   family, the order's kind and the order's id; lines bought outside (outbuy) and
//   lines of no quantity move nothing. Below zero only for goods that allow negative
//   stock; the operator's stores are checked by the ledger.
// - A move back to dispatch (construction) and the deletion of an order take its
//   movements back; the lines then hold stock again.
#include "service_engine.h"

#include "server/core/openlines.h"
#include "server/core/stockledger.h"
#include "server/procs/stock_draw.h"

namespace vendrel::server::orders {

namespace {

QString openLines(const char *order, const char *key, int billtype)
{
    return QStringLiteral("aa_goodsdetail d join aa_workdetail w on w.workdetailid = d.workdetailid and w.billtype = %1 "
                          "join %2 h on h.%3 = w.referbillid")
        .arg(billtype)
        .arg(QString::fromLatin1(order), QString::fromLatin1(key));
}

const openlines::Registrar reserved({
    {.name = "aa_workdetail_install", .kind = openlines::Kind::Reserved, .referBillType = 12,
     .from = openLines("is_install", "installid", 0),
     .where = "w.billstate <> 20 and h.billstate <> 20 and coalesce(h.cancelid, 0) = 0 and d.outflag = 0 and "
              "d.outbuy = 0",
     .goods = "d.goodsid", .store = "d.storeid", .qty = "d.qty", .billId = "h.installid", .billCode = "w.billcode",
     .billDate = "w.billdate", .billType = "'安装派工'"},
    {.name = "aa_workdetail_repair", .kind = openlines::Kind::Reserved, .referBillType = 13,
     .from = openLines("rp_repair", "repairid", 1),
     .where = "w.billstate <> 20 and h.billstate <> 20 and coalesce(h.cancelid, 0) = 0 and d.outflag = 0 and "
              "d.outbuy = 0",
     .goods = "d.goodsid", .store = "d.storeid", .qty = "d.qty", .billId = "h.repairid", .billCode = "w.billcode",
     .billDate = "w.billdate", .billType = "'维修派工'"},
});

QString linesOf(const OrderKind &k)
{
    return QStringLiteral("select d.goodsdetailid, d.goodsid, d.storeid, d.qty from aa_goodsdetail d join aa_workdetail w "
                          "on w.workdetailid = d.workdetailid where w.billtype = %1 and w.referbillid = ? and "
                          "w.billstate <> 20 and d.outflag = 0 and d.outbuy = 0")
        .arg(k.workBilltype);
}

} // namespace

QString stockOut(ProcCall &p, const OrderKind &k, qint64 orderId)
{
    const RowPacket lines = p.db.query(linesOf(k), {orderId});
    for (const auto &row : lines.rows) {
        const Decimal qty = Decimal::fromVariant(row.value(3));
        if (qty == Decimal())
            continue;
        stock::Movement m;
        m.family = kWorkOrderStockFamily;
        m.kind = int(k.kind);
        m.billId = orderId;
        m.rowId = row.value(0).toLongLong();
        m.goodsId = row.value(1).toLongLong();
        m.storeId = row.value(2).toLongLong();
        m.qty = -qty;
        if (const QString why = stock::post(p, m); !why.isEmpty())
            return why;
        p.db.exec(QStringLiteral("update aa_goodsdetail set outflag = 1 where goodsdetailid = ?"), {m.rowId});
    }
    return QString();
}

QString stockBack(ProcCall &p, const OrderKind &k, qint64 orderId)
{
    if (const QString why = stock::reverse(p, kWorkOrderStockFamily, int(k.kind), orderId); !why.isEmpty())
        return why;
    // The open waste-return bills of the goods go with them; an audited one stays.
    if (k.kind == Kind::Repair)
        if (const QString why = stockdraw::dropWasteReturns(p, orderId, false); !why.isEmpty())
            return why;
    p.db.exec(QStringLiteral("update aa_goodsdetail set outflag = 0 where workdetailid in (select workdetailid from "
                             "aa_workdetail where billtype = ? and referbillid = ?)"),
              {k.workBilltype, orderId});
    return QString();
}

} // namespace vendrel::server::orders
