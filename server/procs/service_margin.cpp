// SPDX-License-Identifier: GPL-3.0-or-later
// The margin of repair and installation orders: 材料成本 (goodscostamount) and 毛利
// (profitamount), kept by the server alone (no registration, change text or generic
// write names them).
//
// Business rules:
// - goodscostamount = the cost of the goods used by the order's work orders that are
//   not cancelled: the goods lines that left their stores, at the cost the stock ledger
//   took them out at (their journal lines under the work orders' movement family, the
//   order's kind and the order; a line that came back counts against it, and the goods
//   a move back to dispatch returned have no line left), and the goods bought outside
//   (outbuy, which move no stock) at quantity × their cost price.
// - profitamount = customertotalamount + providertotalamount - goodscostamount -
//   othercostamount - providerinfoamount, and for a repair order - backamount: what the
//   customer and the manufacturer are charged less the goods' cost, the extra costs, the
//   information fee and the factory's fee for a machine sent back (the costs the repair
//   report shows beside 毛利), as the engineering orders' 毛利 is their total less the
//   same first three costs.
// - Both are recomputed, in the transaction of the change, whenever one of their inputs
//   moves: the goods leaving or coming back (dispatch done, the moves back to
//   dispatch), a goods line or work order of the order changed or cancelled, a
//   settlement that recomputes a total, the extra cost, the information fee and the
//   factory's fee.
// - The stock is only read here, never moved.
#include "service_engine.h"

#include <array>

namespace vendrel::server::orders {

namespace {

enum class Part { Order = 0, Issued = 1, BoughtOutside = 2 };

// One statement per kind: the order's totals, the journal lines of its goods lines and
// its goods bought outside, the work orders' lines of cancelled work orders left out.
QString readOf(const OrderKind &k)
{
    return QStringLiteral(
               "select 0, customertotalamount, providertotalamount, othercostamount%6, providerinfoamount from %1 "
               "where %2 = ? "
               "union all select 1, j.amount, 0, 0, 0 from st_stockjournal j join aa_goodsdetail g on "
               "g.goodsdetailid = j.detailid join aa_workdetail w on w.workdetailid = g.workdetailid where "
               "j.family = %3 and j.kind = %4 and j.billid = ? and w.billstate <> 20 "
               "union all select 2, g.qty, g.costprice, 0, 0 from aa_goodsdetail g join aa_workdetail w on "
               "w.workdetailid = g.workdetailid where w.billtype = %5 and w.referbillid = ? and w.billstate <> 20 "
               "and g.outbuy = 1")
        .arg(k.table, k.key)
        .arg(kWorkOrderStockFamily)
        .arg(int(k.kind))
        .arg(k.workBilltype)
        .arg(k.kind == Kind::Repair ? QStringLiteral(" + backamount") : QString());
}

struct Texts {
    QString read, write;
};

const Texts &textsOf(const OrderKind &k)
{
    static const auto texts = [] {
        std::array<Texts, 2> out;
        for (const Kind kind : {Kind::Installation, Kind::Repair}) {
            const OrderKind &of = kindOf(kind);
            out[int(kind)] = {readOf(of), QStringLiteral("update %1 set goodscostamount = ?, profitamount = ? "
                                                         "where %2 = ?")
                                              .arg(of.table, of.key)};
        }
        return out;
    }();
    return texts[int(k.kind)];
}

} // namespace

void keepMargin(ProcCall &p, const OrderKind &k, qint64 orderId)
{
    if (k.kind == Kind::Engineering)
        return;
    const Texts &t = textsOf(k);
    const RowPacket rows = p.db.query(t.read, {orderId, orderId, orderId});
    Decimal charged, costs, goods;
    bool found = false;
    for (const auto &row : rows.rows) {
        const auto amount = [&](int i) { return Decimal::fromVariant(row.value(i)); };
        switch (Part(row.value(0).toInt())) {
        case Part::Order:
            found = true;
            charged = amount(1) + amount(2);
            costs = amount(3) + amount(4);
            break;
        case Part::Issued:
            goods = goods - amount(1); // a line out of the store has a negative amount
            break;
        case Part::BoughtOutside:
            goods += amount(1).times(amount(2));
            break;
        }
    }
    if (!found)
        return;
    goods = goods.rounded(2);
    p.db.exec(t.write, {goods.toVariant(), (charged - goods - costs).rounded(2).toVariant(), orderId});
}

} // namespace vendrel::server::orders
