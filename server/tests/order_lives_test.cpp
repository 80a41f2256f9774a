// SPDX-License-Identifier: GPL-3.0-or-later
// Whole lives of orders and the bills drawn from them, on both backends: from a fixed
// seed, a few hundred steps over a small account set (two stores, two goods, two
// customers, two providers) make, change, audit, un-audit and delete sales orders and
// the sale-outs drawing their rows (in part or whole) with the returns of those
// sale-outs, purchase orders (some buying for sales-order rows or shortage
// applications) and the receipts drawing their rows with the returns of those
// receipts, transfer applications with the transfers drawing their rows, and delivery
// orders carrying the sale-outs' rows to be delivered through dispatch, cancel, pass,
// back and un-audit; 终止 closes order and application rows; the stock keeper audits and un-audits the stock bills of
// sales, purchases and deliveries, and the administrator turns moving stock at a sale's or purchase's audit on and off.
// A clerk holding the rights of these bills takes turns with the administrator, un-audits and deletes come in any
// order. After every step:
// - each drawn row's counters (referqty, notqty) are what the rows drawing it hold, and
//   no drawing row stands on a row that is gone; what is drawn and closed of a row stays
//   within its quantity, a row closed by 终止 that no row draws is closed whole, and an
//   order that is not audited has nothing drawn;
// - the rows of audited bills have moved (outinqty) what their audited stock bills moved,
//   open ones nothing, and a sale row to be delivered what its deliveries moved; a sale
//   row's expressqty is what the live delivery rows carry of it;
// - reserved stock and goods on order per goods and store are what the open orders and
//   bills hold; each order's open and due lines kept on its header are what its lines
//   hold, and the pickers' and due counts' clauses by them keep what the clauses by the
//   lines kept;
// - the stock ledger's and the open-item ledger's checks find nothing, and no step failed
//   (the error log has no new line).
// At the end, undoing the drawn bills gives every order row back all it held, and
// undoing the orders brings stock, partners' balances and reservations back to where
// they began.
//
// A failure names the seed and the step; VENDREL_ORDER_SEED and VENDREL_ORDER_STEPS
// replay another seed or a longer life.
#include "lives_fixture.h"
#include "server/core/openitems.h"
#include "server/core/openlines.h"
#include "server/core/stockledger.h"

#include <gtest/gtest.h>

#include <QMap>

#include <string_view>

using namespace vendrel;
using namespace vendrel::server;

namespace {

using livestest::Dice;
using livestest::envNumber;
using livestest::Figures;
using livestest::KindInfo;
using livestest::row;

enum class Kind {
    SalesOrder,
    Sale,
    SaleReturn,
    PurchaseOrder,
    Receipt,
    PurchaseReturn,
    Application,
    Transfer,
    Shortage
};

const KindInfo &infoOf(Kind k)
{
    static const QMap<Kind, KindInfo> infos{
        {Kind::SalesOrder, {"sales order", 1, 0, 0, "ss_order", "orderid", "ss_orderdetail", "orderdetailid"}},
        {Kind::Sale, {"sale-out", 1, 1, 1, "ss_sale", "saleid", "ss_saledetail", "saledetailid"}},
        {Kind::SaleReturn, {"sale return", 1, 1, 1, "ss_sale", "saleid", "ss_saledetail", "saledetailid"}},
        {Kind::PurchaseOrder, {"purchase order", 0, 0, 0, "pp_order", "orderid", "pp_orderdetail", "orderdetailid"}},
        {Kind::Receipt, {"receipt", 0, 1, 1, "pp_purchase", "purchaseid", "pp_purchasedetail", "purchasedetailid"}},
        {Kind::PurchaseReturn,
         {"purchase return", 0, 1, 1, "pp_purchase", "purchaseid", "pp_purchasedetail", "purchasedetailid"}},
        {Kind::Application,
         {"transfer application", 2, 12, 14, "st_applyallot", "applyallotid", "st_applyallotdetail",
          "applyallotdetailid"}},
        {Kind::Transfer, {"transfer", 2, 1, 1, "st_allot", "allotid", "st_allotdetail", "allotdetailid"}},
        {Kind::Shortage,
         {"shortage application", 2, 7, 7, "st_shortstock", "shortstockid", "st_shortstockdetail",
          "shortstockdetailid"}},
    };
    return *infos.find(k);
}

using Bill = livestest::Bill<Kind>;

// A row that may be drawn (or quoted) by a new bill, as its picker offers it.
struct Source {
    qint64 row, goods, store, partner;
    Decimal open;
};

Decimal dec(const QVariant &v) { return Decimal::fromVariant(v); }

class OrderLives : public livestest::LivesTest {
protected:
    void prepare() override
    {
        admin = fx->session().operatorId;
        addStores();
        addGoods(false);
        addPartners();
        reason = acc().insert("insert into aa_cancel (name) values ('客户取消')", {}, "cancelid");
        // Sales and purchases move their stock at their audit (until the life turns it off).
        acc().exec("update xt_accountset set purchaseinout = 1, saleinout = 1");
        // Every right of these orders and bills.
        clerk = operatorWith({"0400103", "0400104", "0400205", "0400107", "0400207", "0400208", "0400403",
                              "0400404", "0400407", "0400507", "0400508", "0400505", "0300103", "0300104",
                              "0300205", "0300107", "0300207", "0300208", "0300303", "0300304", "0300405",
                              "0300307", "0300407", "0300408", "2200703", "2200704", "2200805", "2200707",
                              "2200807", "2200808", "2203103", "2203104", "2203107", "2203207", "2203208",
                              "2203205", "2201903", "2201904", "2201907", "2202005", "2202007", "2202008"});
        // Opening stock that stays: 60 at 10 of each goods in each store.
        for (qint64 g : goods)
            for (qint64 s : {storeA, storeB}) {
                const Answer a = saveInOut(0, {{g, s, "60", "10"}}, 1);
                ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log();
            }
    }
    // The header of a save of kind k as its forms send it.
    static QStringList header(Kind k, int mode, qint64 id, const QString &cols, const QString &vals, int ins, int audit,
                              int upd = 0, int del = 0)
    {
        const KindInfo &i = infoOf(k);
        if (k == Kind::SalesOrder) // no authoriser lent
            return {"1",
                    "0",
                    QString::number(mode),
                    QString::number(id),
                    "orderid",
                    cols,
                    vals,
                    QString::number(ins),
                    QString::number(upd),
                    QString::number(del),
                    "57",
                    QString::number(audit),
                    "0",
                    QString()};
        return livestest::header(i.family, i.kind, mode, id, i.key, cols, vals, ins, audit, upd, del);
    }

    struct Line {
        qint64 goods, store;
        QString qty;
        qint64 refer = 0; // the drawn row, 0 for none
        int deliver = 0;  // a sale row: delivered by a delivery order
        int referType = 0; // a purchase order's row: 3 the drawn row is a shortage row (else a sales-order row)
    };

    Answer newBill(Kind k, qint64 partner, const QList<Line> &lines, int audit, qint64 store2 = 0)
    {
        QStringList ins;
        QString cols, vals;
        for (const Line &l : lines) {
            const QString q = l.qty;
            switch (k) {
            case Kind::SalesOrder:
                ins << row("orderdetailid",
                           "goodsid,storeid,qty,oldprice,disc,newprice,taxrate,amount,taxamount,goodsamount",
                           QStringLiteral("%1,%2,%3,30,1,30,0,0,0,0").arg(l.goods).arg(l.store).arg(q));
                break;
            case Kind::Sale:
            case Kind::SaleReturn:
                ins << row("saledetailid",
                           "goodsid,storeid,qty,oldprice,disc,newprice,taxrate,discamount,qift,deliver,typeflag,"
                           "referbilltype,referbillid",
                           QStringLiteral("%1,%2,%3,30,1,30,0,0,0,%4,0,%5,%6")
                               .arg(l.goods)
                               .arg(l.store)
                               .arg(q)
                               .arg(l.deliver)
                               .arg(l.refer ? (k == Kind::Sale ? 1 : 2) : 0)
                               .arg(l.refer));
                break;
            case Kind::PurchaseOrder:
                ins << row("orderdetailid",
                           "goodsid,storeid,qty,oldprice,disc,newprice,taxrate,amount,taxamount,goodsamount,referqty,"
                           "notqty,referbilltype,referbillid",
                           QStringLiteral("%1,%2,%3,10,1,10,0,0,0,0,0,0,%4,%5")
                               .arg(l.goods)
                               .arg(l.store)
                               .arg(q)
                               .arg(l.refer ? (l.referType ? l.referType : 2) : 0)
                               .arg(l.refer));
                break;
            case Kind::Receipt:
            case Kind::PurchaseReturn:
                ins << row("purchasedetailid",
                           "storeid,goodsid,qty,oldprice,disc,newprice,taxrate,amount,taxamount,goodsamount,"
                           "rebatesamount,pull,referqty,referbilltype,referbillid",
                           QStringLiteral("%1,%2,%3,10,1,10,0,0,0,0,0,0,0,%4,%5")
                               .arg(l.store)
                               .arg(l.goods)
                               .arg(q)
                               .arg(l.refer ? (k == Kind::Receipt ? 1 : 2) : 0)
                               .arg(l.refer));
                break;
            case Kind::Application:
                ins << row("applyallotdetailid", "goodsid,qty,price,goodsamount",
                           QStringLiteral("%1,%2,10,0").arg(l.goods).arg(q));
                break;
            case Kind::Shortage:
                ins << row("shortstockdetailid", "goodsid,qty", QStringLiteral("%1,%2").arg(l.goods).arg(q));
                break;
            case Kind::Transfer:
                ins << row("allotdetailid", "goodsid,qty,price,goodsamount,referbilltype,referbillid",
                           QStringLiteral("%1,%2,0,0,%3,%4").arg(l.goods).arg(q).arg(l.refer ? 1 : 0).arg(l.refer));
                break;
            }
        }
        switch (k) {
        case Kind::SalesOrder:
            cols = "billdate,opid,customerid", vals = QStringLiteral("'2026-06-01',57,%1").arg(partner);
            break;
        case Kind::Sale:
        case Kind::SaleReturn:
            cols = "billtype,saletype,billdate,typeflag,opid,customerid";
            vals = QStringLiteral("%1,0,'2026-06-01',1,57,%2").arg(k == Kind::Sale ? 0 : 1).arg(partner);
            break;
        case Kind::PurchaseOrder:
            cols = "billdate,opid,providerid", vals = QStringLiteral("'2026-06-01',57,%1").arg(partner);
            break;
        case Kind::Receipt:
        case Kind::PurchaseReturn:
            cols = "billdate,opid,billtype,providerid,totalamount";
            vals = QStringLiteral("'2026-06-01',57,%1,%2,0").arg(k == Kind::Receipt ? 0 : 1).arg(partner);
            break;
        case Kind::Application:
            // partner: the application type (0 the store applies to receive, 1 to send).
            cols = "billdate,opid,billtype,filedtype,inoutstoreid";
            vals = QStringLiteral("'2026-06-01',57,0,%1,%2").arg(partner).arg(store2);
            break;
        case Kind::Shortage:
            cols = "billdate,opid,billtype", vals = QStringLiteral("'2026-06-01',57,0");
            break;
        case Kind::Transfer:
            // partner: the out store, store2 the in store.
            cols = "billdate,opid,billtype,outstoreid,instoreid";
            vals = QStringLiteral("'2026-06-01',57,0,%1,%2").arg(partner).arg(store2);
            break;
        }
        return save(header(k, 1, 0, cols, vals, int(lines.size()), audit), ins);
    }

    // A change of an open bill in one save: a row's quantity set, or the row deleted.
    Answer change(const Bill &b, qint64 rowId, const QString &set, bool deleteRow, int audit)
    {
        const QString key = QString::fromLatin1(infoOf(b.kind).rowKey);
        const QString cond = key + QStringLiteral("=%1").arg(rowId);
        const QStringList head = header(b.kind, 2, b.id, {}, {}, 0, audit, deleteRow ? 0 : 1, deleteRow ? 1 : 0);
        if (deleteRow)
            return save(head, {}, {}, {cond});
        return save(head, {}, {set, cond, key + QStringLiteral("=0"), cond});
    }
    Answer audit(const Bill &b) { return save(header(b.kind, 0, b.id, {}, {}, 0, 1)); }
    // 终止 of an order or application row, as the pickers send it.
    Answer close(const char *table, const char *key, qint64 rowId)
    {
        return simple(AA_Update1, {QString::fromLatin1(table), "escqty=notqty", "", "",
                                   QStringLiteral("%1=%2").arg(QString::fromLatin1(key)).arg(rowId), "0", ""});
    }

    // A delivery order (送货) of the sale rows to be delivered, as the registration sends it.
    Answer newDelivery(qint64 customer, const QList<Line> &lines)
    {
        QStringList ins;
        for (const Line &l : lines)
            ins << row("expressdetailid", "goodsid,storeid,qty,outinflag,referbilltype,referbillid,remark",
                       QStringLiteral("%1,%2,%3,1,1,%4,''").arg(l.goods).arg(l.store).arg(l.qty).arg(l.refer));
        return save({"4", "0", "1", "0", "expressid", "billtype,customerid,linkman",
                     QStringLiteral("0,%1,'张三'").arg(customer), QString::number(lines.size()), "0", "0", "57", "0",
                     ""},
                    ins);
    }
    // A step of the delivery desks (kind: 1 dispatch done, 2 cancel, 9 pass, 10 delete,
    // 12 back, 13 un-audit) with its SET text.
    Answer deliveryStep(qint64 id, int kind, const QString &set = {})
    {
        return save({"4", QString::number(kind), set.isEmpty() ? "0" : "2", QString::number(id), "expressid", "", set,
                     "0", "0", "0", "57", "1", ""});
    }
    // The stock bill a delivery order's dispatch made (0: none).
    qint64 deliveryStockBill(qint64 id)
    {
        return acc()
            .scalar("select inoutid from st_inout where referbilltype = 4 and referbillid = ?", {id})
            .toLongLong();
    }
    Answer auditStock(qint64 inout)
    {
        return save({"2", "0", "0", QString::number(inout), "inoutid", "", "", "0", "0", "0", "57", "1", ""});
    }
    Answer unauditStock(qint64 inout)
    {
        return simple(AA_NoPassDelBill, {"2", "0", "0", QString::number(inout), "57"});
    }

    // The open rows of audited sources, as the pickers list them.
    QList<Source> sources(const QString &sql)
    {
        QList<Source> out;
        for (const auto &r : acc().query(sql).rows)
            out.append({r.value(0).toLongLong(), r.value(1).toLongLong(), r.value(2).toLongLong(),
                        r.value(3).toLongLong(), dec(r.value(4))});
        return out;
    }
    QList<Source> openSalesOrderRows()
    {
        return sources("select d.orderdetailid, d.goodsid, d.storeid, h.customerid, d.qty - d.referqty from "
                       "ss_orderdetail d join ss_order h on h.orderid = d.orderid where h.billstate = 1 and d.qty > "
                       "d.referqty and d.escqty = 0 order by d.orderdetailid");
    }
    QList<Source> saleRowsToDeliver()
    {
        return sources("select d.saledetailid, d.goodsid, d.storeid, h.customerid, d.qty - d.expressqty from "
                       "ss_saledetail d join ss_sale h on h.saleid = d.saleid where h.billstate = 1 and h.billtype = 0 "
                       "and d.deliver = 1 and d.qty > d.expressqty order by d.saledetailid");
    }
    QList<Source> auditedSaleRows()
    {
        return sources("select d.saledetailid, d.goodsid, d.storeid, h.customerid, d.qty - d.referqty from "
                       "ss_saledetail d join ss_sale h on h.saleid = d.saleid where h.billstate = 1 and h.billtype = 0 "
                       "and h.typeflag = 1 and d.qty > d.referqty order by d.saledetailid");
    }
    QList<Source> openPurchaseOrderRows()
    {
        return sources("select d.orderdetailid, d.goodsid, d.storeid, h.providerid, d.qty - d.referqty from "
                       "pp_orderdetail d join pp_order h on h.orderid = d.orderid where h.billstate = 1 and d.qty > "
                       "d.referqty and d.escqty = 0 order by d.orderdetailid");
    }
    QList<Source> auditedReceiptRows()
    {
        return sources("select d.purchasedetailid, d.goodsid, d.storeid, h.providerid, d.qty - d.referqty from "
                       "pp_purchasedetail d join pp_purchase h on h.purchaseid = d.purchaseid where h.billstate = 1 "
                       "and h.billtype = 0 and d.qty > d.referqty order by d.purchasedetailid");
    }
    // partner: the application's type; store: its store.
    QList<Source> openApplicationRows()
    {
        return sources("select d.applyallotdetailid, d.goodsid, h.inoutstoreid, h.filedtype, d.qty - d.referqty from "
                       "st_applyallotdetail d join st_applyallot h on h.applyallotid = d.applyallotid where "
                       "h.billstate = 1 and d.qty > d.referqty and d.escqty = 0 order by d.applyallotdetailid");
    }

    // ---------------------------------------------------------------- the rules

    // The counters of drawn rows (table, key) against the rows drawing them (drawing,
    // with the quote kind): referqty their sum, notqty what is left (never below 0, for
    // order and application rows), drawn and closed within the row's quantity, nothing
    // drawn of a bill that is not audited; no drawing row on a row that is gone.
    void drawnRows(QStringList &out, const char *what, const QString &table, const QString &key, const QString &header,
                   const QString &headerKey, const QString &drawing, int referType, bool open, bool limited = true)
    {
        QHash<qint64, Decimal> drawn;
        for (const auto &r :
             acc()
                 .query(QStringLiteral("select referbillid, qty from %1 where referbilltype = ?").arg(drawing),
                        {referType})
                 .rows)
            drawn[r.value(0).toLongLong()] += dec(r.value(1));
        const QString cols = open ? QStringLiteral("d.notqty, d.escqty") : QStringLiteral("0, 0");
        QSet<qint64> seen;
        for (const auto &r : acc()
                                 .query(QStringLiteral("select d.%1, d.qty, d.referqty, %2, h.billstate from %3 d "
                                                       "join %4 h on h.%5 = d.%5")
                                            .arg(key, cols, table, header, headerKey))
                                 .rows) {
            const qint64 id = r.value(0).toLongLong();
            seen.insert(id);
            const Decimal qty = dec(r.value(1)), referqty = dec(r.value(2)), notqty = dec(r.value(3)),
                          escqty = dec(r.value(4));
            const Decimal sum = drawn.value(id);
            const Decimal left = qty - sum;
            auto fault = [&](const QString &why) {
                out << QStringLiteral("%1 row %2 (qty %3, referqty %4, notqty %5, escqty %6, state %7, drawn %8): %9")
                           .arg(QString::fromLatin1(what))
                           .arg(id)
                           .arg(qty.toString(), referqty.toString(), notqty.toString(), escqty.toString(),
                                r.value(5).toString(), sum.toString(), why);
            };
            if (referqty != sum)
                fault(QStringLiteral("referqty is not what its drawing rows hold"));
            if (limited && sum > qty)
                fault(QStringLiteral("drawn beyond its quantity"));
            if (r.value(5).toInt() != 1 && !sum.isZero())
                fault(QStringLiteral("drawn while its bill is not audited"));
            if (open) {
                if (notqty != (left.isNegative() ? Decimal() : left))
                    fault(QStringLiteral("notqty is not what is left"));
                if (escqty.isNegative() || escqty + sum > qty)
                    fault(QStringLiteral("closed beyond what is left"));
                // Closed and drawn by nobody, nobody may draw it again: it is closed whole.
                if (escqty.isPositive() && sum.isZero() && escqty != qty)
                    fault(QStringLiteral("closed in part, drawn by nobody"));
            }
        }
        for (auto it = drawn.cbegin(); it != drawn.cend(); ++it)
            if (!seen.contains(it.key()))
                out << QStringLiteral("%1 row %2 is gone, rows drawing %3 of it stay")
                           .arg(QString::fromLatin1(what))
                           .arg(it.key())
                           .arg(it.value().toString());
    }

    // Sale and purchase rows moved what the audited stock bills their audit made moved, open
    // ones nothing; a
    // sale row to be delivered moved what its deliveries moved (less what came back in
    // of what their sign-ins sent back), and carries (expressqty)
    // what the live delivery rows (of orders neither cancelled nor passed cancelled) hold,
    // less what a 送货 order's sign-in sent back.
    void movedRows(QStringList &out)
    {
        for (const auto &r :
             acc()
                 .query("select d.saledetailid, d.outinqty, d.expressqty, coalesce((select sum(x.outqty - x.inqty) "
                        "from ex_expressdetail x where x.referbilltype = 1 and x.referbillid = "
                        "d.saledetailid), 0), coalesce((select sum(x.qty - case when h.billtype = 0 then "
                        "coalesce(x.factqty, 0) else 0 end) from ex_expressdetail x join "
                        "ex_express h on h.expressid = x.expressid where x.referbilltype = 1 and "
                        "x.referbillid = d.saledetailid and h.billstate <> 20 and coalesce(h.cancelid, "
                        "0) = 0), 0) from ss_saledetail d where d.deliver = 1")
                 .rows)
            if (dec(r.value(1)) != dec(r.value(3)) || dec(r.value(2)) != dec(r.value(4)))
                out << QStringLiteral("sale row %1 to be delivered: outinqty %2, expressqty %3; its deliveries moved "
                                      "%4 and carry %5")
                           .arg(r.value(0).toString(), r.value(1).toString(), r.value(2).toString(),
                                r.value(3).toString(), r.value(4).toString());
        // Each delivery row moved what the audited stock bills of its order moved of it.
        for (const auto &r :
             acc()
                 .query("select d.expressdetailid, d.outqty, coalesce((select sum(x.qty) from "
                        "st_inoutdetail x join st_inout g on g.inoutid = x.inoutid where g.billstate = 1 "
                        "and g.referbilltype = 4 and x.referbillid = d.expressdetailid), 0) from "
                        "ex_expressdetail d")
                 .rows)
            if (dec(r.value(1)) != dec(r.value(2)))
                out << QStringLiteral("delivery row %1: outqty %2, its audited stock bill moved %3")
                           .arg(r.value(0).toString(), r.value(1).toString(), r.value(2).toString());
        for (const auto &[table, header, key, types] :
             {std::tuple{"ss_saledetail", "ss_sale", "saleid", "2, 3, 22, 23"},
              std::tuple{"pp_purchasedetail", "pp_purchase", "purchaseid", "1, 21"}})
            for (const auto &r :
                 acc()
                     .query(
                         QStringLiteral("select d.%1, d.qty, d.outinqty, h.billstate, coalesce((select sum(x.qty) "
                                        "from st_inoutdetail x join st_inout g on g.inoutid = x.inoutid where "
                                        "g.billstate = 1 and g.referbilltype in (%2) and x.referbillid = d.%1), 0) "
                                        "from %3 d join %4 h on h.%5 = d.%5 where coalesce(d.%6, 0) = 0")
                             .arg(QStringLiteral("%1detailid").arg(QString::fromLatin1(key).chopped(2)),
                                  QString::fromLatin1(types), QString::fromLatin1(table), QString::fromLatin1(header),
                                  QString::fromLatin1(key),
                                  QString::fromLatin1(std::string_view(table) == "ss_saledetail" ? "deliver" : "pull")))
                     .rows) {
                if (dec(r.value(2)) != dec(r.value(4)) || (r.value(3).toInt() != 1 && !dec(r.value(2)).isZero()))
                    out << QStringLiteral("%1 %2 (state %3, qty %4): outinqty %5, audited generated rows %6")
                               .arg(QString::fromLatin1(table), r.value(0).toString(), r.value(3).toString(),
                                    r.value(1).toString(), r.value(2).toString(), r.value(4).toString());
            }
    }

    using Held = QMap<QPair<qint64, qint64>, Decimal>;
    static void add(Held &h, const RowPacket &rows)
    {
        for (const auto &r : rows.rows)
            if (dec(r.value(2)).isPositive())
                h[{r.value(0).toLongLong(), r.value(1).toLongLong()}] += dec(r.value(2));
    }
    // What the open orders and bills hold of each goods in each store: reserved (audited
    // sales orders' open rows, sale-outs not yet out, open transfers, audited purchase
    // returns not yet out) or on order (audited purchase orders' open rows, receipts not
    // yet in that are audited or draw an order row). ordersOnly: the orders' part alone.
    Held expectedHeld(openlines::Kind k, bool ordersOnly = false)
    {
        Held h;
        if (k == openlines::Kind::Reserved) {
            add(h, acc().query("select d.goodsid, d.storeid, d.qty - d.referqty from ss_orderdetail d join ss_order h "
                               "on h.orderid = d.orderid where h.billstate = 1 and d.escqty = 0"));
            if (ordersOnly)
                return h;
            add(h, acc().query("select d.goodsid, d.storeid, d.qty - d.outinqty from ss_saledetail d join ss_sale h on "
                               "h.saleid = d.saleid where h.billtype = 0"));
            add(h, acc().query("select d.goodsid, h.outstoreid, d.qty from st_allotdetail d join st_allot h on "
                               "h.allotid = d.allotid where h.billstate = 0"));
            add(h,
                acc().query("select d.goodsid, d.storeid, d.qty - d.outinqty from pp_purchasedetail d join "
                            "pp_purchase h on h.purchaseid = d.purchaseid where h.billtype = 1 and h.billstate = 1"));
        } else {
            add(h, acc().query("select d.goodsid, d.storeid, d.qty - d.referqty from pp_orderdetail d join pp_order h "
                               "on h.orderid = d.orderid where h.billstate = 1 and d.escqty = 0"));
            if (ordersOnly)
                return h;
            add(h, acc().query("select d.goodsid, d.storeid, d.qty - d.outinqty from pp_purchasedetail d join "
                               "pp_purchase h on h.purchaseid = d.purchaseid where h.billtype = 0 and (h.billstate = 1 "
                               "or (d.referbilltype = 1 and d.referbillid > 0))"));
        }
        return h;
    }
    QStringList heldApart(openlines::Kind k, const Held &expected)
    {
        const auto registry = openlines::perGoodsAndStore(acc(), k, goods);
        Held got;
        for (auto it = registry.begin(); it != registry.end(); ++it)
            if (!it.value().isZero())
                got[it.key()] = it.value();
        if (got == expected)
            return {};
        auto text = [](const Held &h) {
            QStringList l;
            for (auto it = h.cbegin(); it != h.cend(); ++it)
                l << QStringLiteral("%1@%2:%3").arg(it.key().first).arg(it.key().second).arg(it.value().toString());
            return l.join(' ');
        };
        return {QStringLiteral("%1 stock is %2, the open bills hold %3")
                    .arg(k == openlines::Kind::Reserved ? "reserved" : "on-order", text(got), text(expected))};
    }

    // Everything the orders, their drawn bills and the ledgers must agree on now.
    // The open and due lines each order keeps on its header are what its lines hold (0
    // for an order not audited), and the pickers' and due counts' clauses by them keep
    // what the clauses by each order's lines kept.
    void openOrderCounts(QStringList &out)
    {
        for (const auto &[header, lines] : {std::pair{"ss_order", "ss_orderdetail"}, {"pp_order", "pp_orderdetail"}}) {
            const QString h = QLatin1String(header), l = QLatin1String(lines);
            for (const auto &r :
                 acc()
                     .query(QStringLiteral("select a.orderid, a.billstate, a.openlines, a.duelines, (select count(*) "
                                           "from %2 x where x.orderid = a.orderid and x.qty > x.referqty and "
                                           "x.escqty = 0), (select count(*) from %2 x where x.orderid = a.orderid "
                                           "and x.notqty > 0 and x.escqty = 0) from %1 a order by a.orderid")
                                .arg(h, l))
                     .rows) {
                const bool audited = r.value(1).toInt() == 1;
                const qint64 open = audited ? r.value(4).toLongLong() : 0, due = audited ? r.value(5).toLongLong() : 0;
                if (r.value(2).toLongLong() != open || r.value(3).toLongLong() != due)
                    out << QStringLiteral("%1 %2 (state %3) keeps %4 open and %5 due lines, its lines say %6 and %7")
                               .arg(h, r.value(0).toString(), r.value(1).toString(), r.value(2).toString(),
                                    r.value(3).toString())
                               .arg(open)
                               .arg(due);
            }
            const auto ids = [&](const QString &where) {
                QStringList got;
                for (const auto &r :
                     acc()
                         .query(QStringLiteral("select a.orderid from %1 a where %2 order by a.orderid").arg(h, where))
                         .rows)
                    got << r.value(0).toString();
                return got.join(QLatin1Char(','));
            };
            const QString byLines = ids(QStringLiteral("a.billstate=1 and exists(select 1 from %1 aa where "
                                                       "aa.orderid=a.orderid and aa.qty>aa.referqty and aa.escqty=0)")
                                            .arg(l));
            if (const QString byHeader = ids(QStringLiteral("1=1 and a.openlines>0 and a.openlines<1000000"));
                byHeader != byLines)
                out << QStringLiteral("%1: the picker offers %2 by the orders' counts, %3 by their lines")
                           .arg(h, byHeader, byLines);
            const qint64 dueByLines =
                acc()
                    .scalar(QStringLiteral("select count(*) from %2 b join %1 a on a.orderid = b.orderid where "
                                           "a.billstate = 1 and b.notqty > 0 and b.escqty = 0")
                                .arg(h, l))
                    .toLongLong();
            const qint64 dueByHeader =
                acc()
                    .scalar(QStringLiteral("select count(*) from %1 a cross join %2 b where a.duelines > 0 and "
                                           "b.orderid = a.orderid and b.notqty > 0 and b.escqty = 0")
                                .arg(h, l))
                    .toLongLong();
            if (dueByHeader != dueByLines)
                out << QStringLiteral("%1: %2 due lines by the orders' counts, %3 by their lines")
                           .arg(h)
                           .arg(dueByHeader)
                           .arg(dueByLines);
        }
    }

    QStringList unexplained()
    {
        QStringList out = stock::check(acc()) + openitems::check(acc()) + livestest::storeProblems(acc());
        drawnRows(out, "sales order", "ss_orderdetail", "orderdetailid", "ss_order", "orderid", "ss_saledetail", 1,
                  true);
        drawnRows(out, "sale-out", "ss_saledetail", "saledetailid", "ss_sale", "saleid", "ss_saledetail", 2, false);
        drawnRows(out, "purchase order", "pp_orderdetail", "orderdetailid", "pp_order", "orderid", "pp_purchasedetail",
                  1, true);
        drawnRows(out, "receipt", "pp_purchasedetail", "purchasedetailid", "pp_purchase", "purchaseid",
                  "pp_purchasedetail", 2, false);
        drawnRows(out, "transfer application", "st_applyallotdetail", "applyallotdetailid", "st_applyallot",
                  "applyallotid", "st_allotdetail", 1, true);
        // A shortage row counts what the purchase orders bought for it, more than it asked too.
        drawnRows(out, "shortage application", "st_shortstockdetail", "shortstockdetailid", "st_shortstock",
                  "shortstockid", "pp_orderdetail", 3, false, false);
        // A purchase order's quote of a sales-order row takes nothing off it, but stands
        // on a row that is there.
        for (const auto &r : acc()
                                 .query("select q.orderdetailid, q.referbillid from pp_orderdetail q where "
                                        "q.referbilltype = 2 and not exists (select 1 from ss_orderdetail d where "
                                        "d.orderdetailid = q.referbillid)")
                                 .rows)
            out << QStringLiteral("purchase order row %1 quotes sales-order row %2, which is gone")
                       .arg(r.value(0).toString(), r.value(1).toString());
        movedRows(out);
        openOrderCounts(out);
        out += heldApart(openlines::Kind::Reserved, expectedHeld(openlines::Kind::Reserved));
        out += heldApart(openlines::Kind::OnOrder, expectedHeld(openlines::Kind::OnOrder));
        return out;
    }

    qint64 reason = 0;
};

TEST_P(OrderLives, EveryStepKeepsTheOrdersCountersAndUndoingEverythingGivesThemBack)
{
    const quint64 seed = envNumber("VENDREL_ORDER_SEED", 20260701);
    const int steps = int(envNumber("VENDREL_ORDER_STEPS", 500));
    Dice dice(seed);
    QList<Bill> bills;
    QList<qint64> deliveries;
    ASSERT_EQ(unexplained().join('\n').toStdString(), "");
    const Figures before = figures(false);
    livestest::Tally tally;
    int logged = logLines();

    auto idOf = [](const Answer &a) { return a.status == S_OK_ ? a.result.value(2).toLongLong() : 0; };
    auto store = [&] { return dice.chance(50) ? storeA : storeB; };
    // 1 to 6, now and then with tenths: what the rows drawing them add up must come out
    // exact on both backends.
    auto quantity = [&] {
        const int tenths = 10 * (1 + dice.below(6)) + (dice.chance(30) ? 1 + dice.below(9) : 0);
        return QString::number(tenths / 10.0, 'f', tenths % 10 ? 1 : 0);
    };
    // Of an open quantity: now all of it, now more, now a part (in tenths).
    auto partOf = [&](const Decimal &open) {
        if (dice.chance(40))
            return open.toString();
        if (dice.chance(10))
            return (open + Decimal::parse(u"1")).toString();
        const int tenths = std::max(int(open.toDouble() * 10 + 0.5), 1);
        const int part = tenths >= 10 && dice.chance(60) ? 10 * (1 + dice.below(tenths / 10)) : 1 + dice.below(tenths);
        return QString::number(part / 10.0, 'f', part % 10 ? 1 : 0);
    };
    auto plainLines = [&] {
        QList<Line> out;
        for (int i = 0, n = 1 + dice.below(2); i < n; ++i)
            out.append({dice.pick(goods), store(), quantity()});
        return out;
    };
    // Rows drawing one or two of the sources of one partner: now all that is open, now a
    // part, now and then more than is open.
    auto drawingLines = [&](const QList<Source> &open, qint64 *partner) {
        QList<Line> out;
        if (open.isEmpty())
            return out;
        const Source first = dice.pick(open);
        *partner = first.partner;
        for (const Source &s : open)
            if (s.partner == first.partner && (s.row == first.row || (out.size() < 2 && dice.chance(30)))) {
                out.append({s.goods, s.store, partOf(s.open), s.row});
            }
        return out;
    };

    for (int step = 1; step <= steps; ++step) {
        bool asClerk = dice.chance(40);
        actAs(asClerk ? clerk : admin, !asClerk);
        QString what, label;
        Answer a;
        auto made = [&](Kind k) {
            if (const qint64 id = idOf(a))
                bills.append({k, id});
        };
        const int action = dice.below(100);
        if (action < 7) {
            what = "new sales order";
            a = newBill(Kind::SalesOrder, dice.pick(customers), plainLines(), dice.chance(70) ? 1 : 0);
            made(Kind::SalesOrder);
        } else if (action < 15) {
            qint64 customer = 0;
            const QList<Line> l = drawingLines(openSalesOrderRows(), &customer);
            what = "new sale-out drawing a sales order";
            if (l.isEmpty()) {
                tally.refused[what + " (nothing open)"]++;
                continue;
            }
            QList<Line> withDelivery = l;
            for (Line &x : withDelivery)
                x.deliver = dice.chance(35) ? 1 : 0;
            a = newBill(Kind::Sale, customer, withDelivery, dice.below(2));
            made(Kind::Sale);
        } else if (action < 18) {
            qint64 customer = 0;
            const QList<Line> l = drawingLines(auditedSaleRows(), &customer);
            what = "new sale return";
            if (l.isEmpty()) {
                tally.refused[what + " (nothing sold)"]++;
                continue;
            }
            a = newBill(Kind::SaleReturn, customer, l, dice.below(2));
            made(Kind::SaleReturn);
        } else if (action < 23) {
            // A purchase order of plain rows, or one buying for an open sales-order row.
            QList<Line> l = plainLines();
            what = "new purchase order";
            const QList<Source> sold = openSalesOrderRows();
            const QList<Source> shortages =
                sources("select d.shortstockdetailid, d.goodsid, 0, 0, d.qty from "
                        "st_shortstockdetail d join st_shortstock h on h.shortstockid = "
                        "d.shortstockid where h.billstate = 1 order by d.shortstockdetailid");
            if (!sold.isEmpty() && dice.chance(35)) {
                const Source s = dice.pick(sold);
                l = {{s.goods, s.store, s.open.toString(), s.row}};
                what = "new purchase order for a sales order";
            } else if (!shortages.isEmpty() && dice.chance(35)) {
                const Source s = dice.pick(shortages);
                l = {{s.goods, store(), quantity(), s.row, 0, 3}};
                what = "new purchase order for a shortage";
            }
            a = newBill(Kind::PurchaseOrder, dice.pick(providers), l, dice.chance(70) ? 1 : 0);
            made(Kind::PurchaseOrder);
        } else if (action < 29) {
            qint64 provider = 0;
            const QList<Line> l = drawingLines(openPurchaseOrderRows(), &provider);
            what = "new receipt drawing a purchase order";
            if (l.isEmpty()) {
                tally.refused[what + " (nothing open)"]++;
                continue;
            }
            a = newBill(Kind::Receipt, provider, l, dice.below(2));
            made(Kind::Receipt);
        } else if (action < 31) {
            qint64 provider = 0;
            const QList<Line> l = drawingLines(auditedReceiptRows(), &provider);
            what = "new purchase return";
            if (l.isEmpty()) {
                tally.refused[what + " (nothing received)"]++;
                continue;
            }
            a = newBill(Kind::PurchaseReturn, provider, l, dice.below(2));
            made(Kind::PurchaseReturn);
        } else if (action < 34) {
            const int type = dice.below(2);
            if (dice.chance(30)) {
                what = "new shortage application";
                a = newBill(Kind::Shortage, 0, plainLines(), dice.chance(70) ? 1 : 0);
                made(Kind::Shortage);
            } else {
                what = type ? "new application to send" : "new application to receive";
                a = newBill(Kind::Application, type, plainLines(), dice.chance(70) ? 1 : 0, store());
                made(Kind::Application);
            }
        } else if (action < 39) {
            // A transfer between the stores drawing rows of one application.
            const QList<Source> open = openApplicationRows();
            what = "new transfer drawing an application";
            if (open.isEmpty()) {
                tally.refused[what + " (nothing open)"]++;
                continue;
            }
            const Source first = dice.pick(open);
            const qint64 other = first.store == storeA ? storeB : storeA;
            const qint64 out = first.partner == 0 ? other : first.store;
            QList<Line> l;
            for (const Source &s : open)
                if (s.store == first.store && s.partner == first.partner &&
                    (s.row == first.row || (l.size() < 2 && dice.chance(30)))) {
                    l.append({s.goods, 0, partOf(s.open), s.row});
                }
            a = newBill(Kind::Transfer, out, l, dice.below(2), out == storeA ? storeB : storeA);
            made(Kind::Transfer);
        } else if (action < 43) {
            // 终止 of an open row of an order or application.
            const int which = dice.below(3);
            const QList<Source> open = which == 0   ? openSalesOrderRows()
                                       : which == 1 ? openPurchaseOrderRows()
                                                    : openApplicationRows();
            label = which == 0   ? "close a sales-order row"
                    : which == 1 ? "close a purchase-order row"
                                 : "close an application row";
            if (open.isEmpty()) {
                tally.refused[label + " (nothing open)"]++;
                continue;
            }
            const qint64 r = dice.pick(open).row;
            what = label + QStringLiteral(" %1").arg(r);
            a = which == 0   ? close("ss_orderdetail", "orderdetailid", r)
                : which == 1 ? close("pp_orderdetail", "orderdetailid", r)
                             : close("st_applyallotdetail", "applyallotdetailid", r);
        } else if (action < 46) {
            // The administrator's delivery desk.
            qint64 customer = 0;
            const QList<Line> l = drawingLines(saleRowsToDeliver(), &customer);
            what = "new delivery order";
            if (l.isEmpty()) {
                tally.refused[what + " (nothing to deliver)"]++;
                continue;
            }
            actAs(admin, true);
            asClerk = false;
            a = newDelivery(customer, l);
            if (const qint64 id = idOf(a))
                deliveries << id;
        } else if (action < 56) {
            // The administrator turns moving stock at a sale's or a purchase's audit on or
            // off, or the stock keeper takes a step on the stock bill of a sale or purchase.
            actAs(admin, true);
            asClerk = false;
            if (dice.chance(25)) {
                const char *setting = dice.chance(50) ? "saleinout" : "purchaseinout";
                const int on =
                    acc()
                        .scalar(QStringLiteral("select %1 from xt_accountset").arg(QString::fromLatin1(setting)))
                        .toInt();
                acc().exec(QStringLiteral("update xt_accountset set %1 = ?").arg(QString::fromLatin1(setting)),
                           {on ? 0 : 1});
                what = QStringLiteral("turn %1 %2").arg(QString::fromLatin1(setting), on ? "off" : "on");
                a.status = S_OK_;
            } else {
                const RowPacket made = acc().query("select inoutid, billstate from st_inout where referbilltype in (1, "
                                                   "2, 3, 21, 22, 23) order by inoutid");
                what = "stock bill of a sale or purchase";
                if (made.rows.isEmpty()) {
                    tally.refused[what + " (none)"]++;
                    continue;
                }
                const auto &r = made.rows[dice.below(int(made.rows.size()))];
                const bool audited = r.value(1).toInt() == 1;
                label = audited ? QStringLiteral("un-audit a sale's or purchase's stock bill")
                                : QStringLiteral("audit a sale's or purchase's stock bill");
                what = label + QStringLiteral(" %1").arg(r.value(0).toString());
                a = audited ? unauditStock(r.value(0).toLongLong()) : auditStock(r.value(0).toLongLong());
            }
        } else if (action < 62) {
            QList<qint64> standing;
            for (const auto &r : acc().query("select expressid from ex_express order by expressid").rows)
                standing << r.value(0).toLongLong();
            if (standing.isEmpty())
                continue;
            actAs(admin, true);
            asClerk = false;
            const qint64 id = dice.pick(standing);
            const qint64 stockBill = deliveryStockBill(id);
            const struct {
                const char *name;
                int kind;
            } steps[] = {{"dispatch done", 1}, {"cancel", 2},    {"pass", 9},        {"delete", 10},
                         {"back", 12},         {"un-audit", 13}, {"stock keeper", 0}};
            const auto &st = steps[dice.below(int(std::size(steps)))];
            label = QStringLiteral("delivery order %1").arg(QString::fromLatin1(st.name));
            what = label + QStringLiteral(" %1 (state %2)")
                               .arg(id)
                               .arg(count("select billstate from ex_express where expressid = ?", {id}));
            if (st.kind == 0) {
                if (stockBill == 0) {
                    tally.refused[label + " (no stock bill)"]++;
                    continue;
                }
                const bool audited = count("select billstate from st_inout where inoutid = ?", {stockBill}) == 1;
                label += audited ? QStringLiteral(" un-audits") : QStringLiteral(" audits");
                a = audited ? unauditStock(stockBill) : auditStock(stockBill);
            } else {
                a = deliveryStep(id, st.kind, st.kind == 2 ? QStringLiteral("cancelid=%1").arg(reason) : QString());
            }
        } else {
            if (bills.isEmpty())
                continue;
            const qsizetype at = dice.below(int(bills.size()));
            const Bill b = bills[at];
            const int state = stateOf(b);
            if (state < 0) {
                bills.removeAt(at); // deleted: the end has nothing to undo of it
                continue;
            }
            // Mostly what the bill's state allows (an open bill changed, audited or deleted,
            // an audited one un-audited), now and then what it does not.
            const int op = dice.chance(85) ? (state == 0 ? (dice.chance(15) ? 80 + dice.below(20) : dice.below(50))
                                                         : 50 + dice.below(30))
                                           : dice.below(100);
            const QList<qint64> rows = rowsOf(b);
            const char *name = infoOf(b.kind).name;
            if (op < 25 && !rows.isEmpty()) {
                const bool drop = rows.size() > 1 && dice.chance(30);
                const qint64 changed = dice.pick(rows);
                // A drawing row now and then draws nothing any more, or another open row of
                // its goods (as the clerk's picker offers them).
                const bool drawing = b.kind == Kind::Sale || b.kind == Kind::SaleReturn || b.kind == Kind::Receipt ||
                                     b.kind == Kind::PurchaseReturn || b.kind == Kind::Transfer;
                QString set = QStringLiteral("qty=%1").arg(quantity());
                if (drawing && dice.chance(20))
                    set = QStringLiteral("referbilltype=0,referbillid=0");
                else if (drawing && dice.chance(30)) {
                    const KindInfo &i = infoOf(b.kind);
                    const qint64 rowGoods =
                        count(QStringLiteral("select goodsid from %1 where %2 = ?")
                                  .arg(QString::fromLatin1(i.rowTable), QString::fromLatin1(i.rowKey)),
                              {changed});
                    const QList<Source> open = b.kind == Kind::Sale             ? openSalesOrderRows()
                                               : b.kind == Kind::SaleReturn     ? auditedSaleRows()
                                               : b.kind == Kind::Receipt        ? openPurchaseOrderRows()
                                               : b.kind == Kind::PurchaseReturn ? auditedReceiptRows()
                                                                                : openApplicationRows();
                    QList<qint64> others;
                    for (const Source &x : open)
                        if (x.goods == rowGoods)
                            others << x.row;
                    if (!others.isEmpty())
                        set = QStringLiteral("referbilltype=%1,referbillid=%2")
                                  .arg(b.kind == Kind::SaleReturn || b.kind == Kind::PurchaseReturn ? 2 : 1)
                                  .arg(dice.pick(others));
                }
                what = QStringLiteral("change %1").arg(QString::fromLatin1(name));
                a = change(b, changed, set, drop, dice.chance(30) ? 1 : 0);
                label = what + (drop                                   ? QStringLiteral(" deleting a row")
                                : set.startsWith(QLatin1String("qty")) ? QStringLiteral(" setting qty")
                                : set.contains(QLatin1String("=0,"))   ? QStringLiteral(" dropping a quote")
                                                                       : QStringLiteral(" drawing another row"));
                what += drop ? QStringLiteral(" deleting a row") : QStringLiteral(" ") + set;
            } else if (op < 50) {
                what = label = QStringLiteral("audit %1").arg(QString::fromLatin1(name));
                a = audit(b);
            } else if (op < 80) {
                what = label = QStringLiteral("un-audit %1").arg(QString::fromLatin1(name));
                a = unaudit(b);
            } else {
                what = label = QStringLiteral("delete %1").arg(QString::fromLatin1(name));
                a = remove(b);
            }
            what += QStringLiteral(" %1 (state %2)").arg(b.id).arg(state);
        }
        if (label.isEmpty())
            label = what;
        tally.add(label, a.status == S_OK_, a.result.value(0));
        QStringList wrong = unexplained();
        // A step is done or refused for a reason; none fails.
        if (logLines() != logged)
            wrong << QStringLiteral("the step failed: ") + fx->errorLogLines().mid(logged).join('\n');
        logged = logLines();
        ASSERT_TRUE(wrong.isEmpty()) << stepFailure(seed, step, what, asClerk, a, wrong);
    }
    EXPECT_GT(tally.moved(), steps / 3) << "seed " << seed;
    if (qEnvironmentVariableIsSet("VENDREL_ORDER_VERBOSE"))
        for (const QString &l : tally.summary())
            std::printf("%s\n", qPrintable(l));

    // The end, the administrator's way: first the drawn bills, returns before what they
    // return, each un-audited and deleted; then every order and application row holds
    // all it was made with open (or closed), and the orders alone hold stock.
    actAs(admin, true);
    auto undoAll = [&](const QList<Kind> &kinds) {
        QStringList left;
        for (Kind k : kinds)
            for (qsizetype i = bills.size() - 1; i >= 0; --i) {
                if (bills[i].kind != k || stateOf(bills[i]) < 0)
                    continue;
                Answer u;
                u.status = S_OK_;
                if (stateOf(bills[i]) == 1)
                    u = unaudit(bills[i]);
                const Answer r = u.status == S_OK_ ? remove(bills[i]) : u;
                if (r.status != S_OK_)
                    left << QStringLiteral("%1 %2: %3")
                                .arg(QString::fromLatin1(infoOf(k).name))
                                .arg(bills[i].id)
                                .arg(r.result.value(0));
                if (const QStringList wrong = unexplained(); !wrong.isEmpty())
                    return (left << QStringLiteral("undoing %1 %2:\n%3")
                                        .arg(QString::fromLatin1(infoOf(k).name))
                                        .arg(bills[i].id)
                                        .arg(wrong.join('\n')))
                        .join('\n')
                        .toStdString();
            }
        return left.join('\n').toStdString();
    };
    // Sales and purchases take their stock bills back with their un-audit, whatever the
    // stock keeper did with them.
    acc().exec("update xt_accountset set purchaseinout = 1, saleinout = 1");
    // Delivery orders first: their stock bills taken back, then each order brought back to
    // where it may be deleted (a cancelled one passed cancelled).
    // A 送货 order's stock-out stays while sale returns quoting the sale rows it delivered
    // have brought goods back in: the stock bills that brought them back go first.
    auto takeBackReturnsOf = [&](qint64 id) {
        for (const auto &r :
             acc()
                 .query("select i.inoutid from st_inout i join st_inoutdetail x on x.inoutid = i.inoutid join "
                        "ss_saledetail b on b.saledetailid = x.referbillid join ex_expressdetail e on "
                        "e.referbilltype = 1 and e.referbillid = b.referbillid where i.referbilltype in (22, 23) and "
                        "i.billstate = 1 and b.referbilltype = 2 and e.expressid = ? union select i.inoutid from "
                        "st_inout i join st_inoutdetail x on x.inoutid = i.inoutid join ex_expressdetail h on "
                        "h.expressdetailid = x.referbillid join ss_saledetail b on h.referbilltype = 3 and "
                        "b.saledetailid = h.referbillid join ex_expressdetail e on e.referbilltype = 1 and "
                        "e.referbillid = b.referbillid where i.referbilltype = 5 and i.billstate = 1 and "
                        "b.referbilltype = 2 and e.expressid = ?",
                        {id, id})
                 .rows)
            EXPECT_EQ(unauditStock(r.value(0).toLongLong()).status, S_OK_) << "seed " << seed << log();
    };
    // A 送货 order's stock-out also stays while audited sale returns take back the units it
    // delivered: the 拉货 orders hauling returns go first, then the returns, then the
    // 送货 orders.
    QList<qint64> ordered;
    for (qint64 id : deliveries)
        if (count("select billtype from ex_express where expressid = ?", {id}) == 1)
            ordered << id;
    const qsizetype pulls = ordered.size();
    for (qint64 id : deliveries)
        if (count("select billtype from ex_express where expressid = ?", {id}) != 1)
            ordered << id;
    for (qsizetype n = 0; n < ordered.size(); ++n) {
        const qint64 id = ordered[n];
        if (n == pulls)
            ASSERT_EQ(undoAll({Kind::SaleReturn}), "") << "seed " << seed;
        if (const qint64 stockBill = deliveryStockBill(id);
            stockBill && count("select billstate from st_inout where inoutid = ?", {stockBill}) == 1) {
            takeBackReturnsOf(id);
            EXPECT_EQ(unauditStock(stockBill).status, S_OK_) << "seed " << seed << log();
        }
        for (int round = 0; round < 3 && count("select count(*) from ex_express where expressid = ?", {id}); ++round) {
            const int state = int(count("select billstate from ex_express where expressid = ?", {id}));
            const bool cancelled = count("select coalesce(cancelid, 0) from ex_express where expressid = ?", {id}) != 0;
            const int kind = state == 2 ? 13 : state == 1 ? (cancelled ? 9 : 12) : 10;
            const Answer a = deliveryStep(id, kind);
            EXPECT_EQ(a.status, S_OK_) << "seed " << seed << ", delivery order " << id << " in state " << state
                                       << ", step " << kind << ": " << a.result.value(0).toStdString();
        }
        EXPECT_EQ(count("select count(*) from ex_express where expressid = ?", {id}), 0) << "seed " << seed;
        ASSERT_EQ(unexplained().join('\n').toStdString(), "") << "seed " << seed << ", undoing delivery order " << id;
    }
    ASSERT_EQ(undoAll({Kind::SaleReturn, Kind::PurchaseReturn, Kind::Sale, Kind::Receipt, Kind::Transfer}), "")
        << "seed " << seed;
    for (const auto &[table, what] :
         {std::pair{"ss_orderdetail", "sales order"}, std::pair{"pp_orderdetail", "purchase order"},
          std::pair{"st_applyallotdetail", "application"}})
        for (const auto &r :
             acc()
                 .query(QStringLiteral("select qty, referqty, notqty, escqty from %1").arg(QString::fromLatin1(table)))
                 .rows)
            EXPECT_TRUE(dec(r.value(1)).isZero() && dec(r.value(2)) == dec(r.value(0)) &&
                        (dec(r.value(3)).isZero() || dec(r.value(3)) == dec(r.value(0))))
                << "seed " << seed << ": a " << what << " row holds qty " << r.value(0).toString().toStdString()
                << ", referqty " << r.value(1).toString().toStdString() << ", notqty "
                << r.value(2).toString().toStdString() << ", escqty " << r.value(3).toString().toStdString();
    EXPECT_EQ(
        heldApart(openlines::Kind::Reserved, expectedHeld(openlines::Kind::Reserved, true)).join('\n').toStdString(),
        "");
    EXPECT_EQ(
        heldApart(openlines::Kind::OnOrder, expectedHeld(openlines::Kind::OnOrder, true)).join('\n').toStdString(), "");
    ASSERT_EQ(undoAll({Kind::PurchaseOrder, Kind::SalesOrder, Kind::Application, Kind::Shortage}), "")
        << "seed " << seed;
    EXPECT_TRUE(openlines::perGoodsAndStore(acc(), openlines::Kind::Reserved, goods).isEmpty()) << "seed " << seed;
    EXPECT_TRUE(openlines::perGoodsAndStore(acc(), openlines::Kind::OnOrder, goods).isEmpty()) << "seed " << seed;
    EXPECT_EQ(count("select count(*) from ac_counteract"), 0) << "seed " << seed;
    const Figures after = figures(false);
    EXPECT_EQ(after.stock.join('\n').toStdString(), before.stock.join('\n').toStdString()) << "seed " << seed;
    EXPECT_EQ(after.partners.join('\n').toStdString(), before.partners.join('\n').toStdString()) << "seed " << seed;
}

INSTANTIATE_TEST_SUITE_P(Backends, OrderLives, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
