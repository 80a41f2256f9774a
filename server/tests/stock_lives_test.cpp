// SPDX-License-Identifier: GPL-3.0-or-later
// Whole lives of the stock bills that meet in a store, on both backends: from a fixed
// seed, a few hundred steps over two company stores, a staff store, three goods (one may
// go below zero) and a set that comes apart into the first two save, change, audit,
// un-audit and delete purchase receipts and returns, sale-outs and returns with their
// generated stock bills, transfers (some quoting transfer applications), transfer
// applications, stocktaking bills, dismantle/assemble bills, requisitions and cost price
// adjustments, through the real methods, as the administrator and as an operator held to
// one company store and the staff store, with reserved stock locked now and then and
// the stock of sales and purchases moved at their audit or left to the stock keeper. After
// every step the stock ledger's and the open-item ledger's checks find nothing, nor do
// the rules the bills keep with them (audited bills have their journal lines, the
// sources' counters and the applications' quoted quantities are what their quoting rows
// say, a locked reservation is never taken by another bill); at the end, un-auditing and
// deleting every bill brings stock, costs and balances back to where they began.
//
// A failure names the seed and the step; VENDREL_STOCK_SEED and VENDREL_STOCK_STEPS
// replay another seed or a longer life, VENDREL_STOCK_VERBOSE prints what the steps did.
#include "lives_fixture.h"
#include "server/core/openitems.h"
#include "server/core/openlines.h"
#include "server/core/stockledger.h"

#include <gtest/gtest.h>

#include <QSet>

#include <cstdio>

using namespace vendrel;
using namespace vendrel::server;

namespace {

using livestest::Dice;
using livestest::envNumber;
using livestest::Figures;
using livestest::header;
using livestest::KindInfo;
using livestest::row;

enum class Kind { Receipt, Sale, InOut, Transfer, Application, Count, Combine, Draw, Adjustment };

const KindInfo &infoOf(Kind k)
{
    static const KindInfo infos[] = {
        {"purchase bill", 0, 1, 1, "pp_purchase", "purchaseid", "pp_purchasedetail", "purchasedetailid"},
        {"sale bill", 1, 1, 1, "ss_sale", "saleid", "ss_saledetail", "saledetailid"},
        {"in/out bill", 2, 0, 0, "st_inout", "inoutid", "st_inoutdetail", "inoutdetailid"},
        {"transfer", 2, 1, 1, "st_allot", "allotid", "st_allotdetail", "allotdetailid"},
        {"transfer application", 2, 12, 14, "st_applyallot", "applyallotid", "st_applyallotdetail",
         "applyallotdetailid"},
        {"stocktaking", 2, 2, 2, "st_bal", "balid", "st_baldetail", "baldetailid"},
        {"dismantle/assemble", 2, 3, 3, "st_discombin", "discombinid", "st_discombindetail", "discombindetailid"},
        {"requisition", 2, 8, 8, "st_draw", "drawid", "st_drawdetail", "drawdetailid"},
        {"cost adjustment", 2, 5, 5, "st_adjust", "adjustid", "st_adjustdetail", "adjustdetailid"},
    };
    return infos[int(k)];
}

using Bill = livestest::Bill<Kind>;

class StockLives : public livestest::LivesTest {
protected:
    void prepare() override
    {
        admin = fx->session().operatorId;
        addStores();
        staffStore =
            acc().insert("insert into aa_store (name, typeflag, companyflag) values ('员工仓', 0, 1)", {}, "storeid");
        addGoods(true);
        set =
            acc().insert("insert into aa_goods (tablecode, name, dismounting) values ('T1', '套机', 1)", {}, "goodsid");
        addPartners();
        technician =
            acc().insert("insert into aa_staff (tablecode, name, salesman) values ('S1', '张工', 1)", {}, "staffid");
        // A receipt's audit moves its stock at once; a sale's stock bill waits for the
        // stock keeper.
        acc().exec("update xt_accountset set purchaseinout = 1, saleinout = 0, fixedusedstock = 0");
        // Every right of these bills, held to 甲仓 and the staff store: purchases, sales,
        // in/out bills, transfers and their applications, stocktaking, cost adjustments,
        // dismantle/assemble and requisitions.
        clerk = operatorWith({"0300303", "0300304", "0300405", "0300307", "0300407", "0300408", "0400303", "0400304",
                              "0400405", "0400307", "0400403", "0400404", "0400407", "0400507", "0400508", "2200503",
                              "2200504", "2200605", "2200507", "2200607", "2200608", "2200703", "2200704", "2200805",
                              "2200707", "2200807", "2200808", "2203103", "2203104", "2203205", "2203107", "2203207",
                              "2203208", "2200903", "2200904", "2201005", "2200907", "2201007", "2201008", "2201503",
                              "2201504", "2201605", "2201507", "2201607", "2201608", "2201103", "2201104", "2201205",
                              "2201107", "2201207", "2201208", "2201303", "2201304", "2201405", "2201307", "2201407",
                              "2201408", "2202103", "2202104", "2202205", "2202107", "2202207", "2202208"});
        for (qint64 s : {storeA, staffStore})
            acc().exec("insert into aa_staffstore (staffid, storeid) values (?, ?)", {clerk, s});
        // Opening stock that stays: 40 at 10 of each goods in each company store, 20 in
        // the staff store, 20 sets at 100 in each company store.
        QList<StoreLine> opening;
        for (qint64 g : goods)
            opening << StoreLine{g, storeA, "40", "10"} << StoreLine{g, storeB, "40", "10"}
                    << StoreLine{g, staffStore, "20", "12"};
        opening << StoreLine{set, storeA, "20", "100"} << StoreLine{set, storeB, "20", "100"};
        for (const StoreLine &l : opening) {
            const Answer a = saveInOut(0, {l}, 1);
            ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log();
        }
        openingBill = acc().scalar("select max(inoutid) from st_inout").toLongLong();
    }

    // A new bill of a kind: its header columns and values, one row a value list.
    Answer newBill(Kind k, const QString &cols, const QString &vals, const QString &rowCols, const QStringList &rows,
                   int audit)
    {
        const KindInfo &i = infoOf(k);
        QStringList ins;
        for (const QString &r : rows)
            ins << row(i.rowKey, rowCols, r);
        return save(header(i.family, i.kind, 1, 0, i.key, cols, vals, int(rows.size()), audit), ins);
    }

    // A header change of an open bill that moves it to another store: none for the
    // kinds whose rows name their stores.
    QString storeChange(const Bill &b, qint64 store)
    {
        const char *column = nullptr;
        switch (b.kind) {
        case Kind::Transfer:
            column = store % 2 ? "outstoreid" : "instoreid";
            break;
        case Kind::Application:
            column = "inoutstoreid";
            break;
        case Kind::Count:
        case Kind::Combine:
            column = "storeid";
            break;
        case Kind::Draw:
            if (store == staffStore)
                return {};
            column = acc().scalar("select billtype from st_draw where drawid = ?", {b.id}).toInt() ? "instoreid"
                                                                                                   : "outstoreid";
            break;
        default:
            return {};
        }
        return QStringLiteral("%1=%2").arg(QString::fromLatin1(column)).arg(store);
    }
    // Stock of every store row, "goods store" → stock.
    QHash<QString, Decimal> stockNow()
    {
        QHash<QString, Decimal> out;
        for (const auto &r : acc().query("select goodsid, storeid, stock from aa_partstore").rows)
            out.insert(r.value(0).toString() + ' ' + r.value(1).toString(), Decimal::fromVariant(r.value(2)));
        return out;
    }

    // Everything the bills and the ledgers must agree on now.
    QStringList unexplained()
    {
        QStringList out = stock::check(acc()) + openitems::check(acc());
        for (const auto &r :
             acc()
                 .query("select goodsid, storeid, stock from aa_partstore where stock < 0 and goodsid <> ?",
                        {negativeGoods})
                 .rows)
            out << QStringLiteral("goods %1 below 0 in store %2: %3")
                       .arg(r.value(0).toString(), r.value(1).toString(), r.value(2).toString());
        // Audited stock bills have their journal lines, open ones none (a count that found
        // what the book said may have none).
        for (const Kind k : {Kind::InOut, Kind::Transfer, Kind::Count, Kind::Combine, Kind::Draw}) {
            const KindInfo &i = infoOf(k);
            for (const auto &r : acc()
                                     .query(QStringLiteral("select h.%1, h.billstate from %2 h where case when exists "
                                                           "(select 1 from st_stockjournal j where j.family = 2 and "
                                                           "j.kind = %3 and j.billid = h.%1) then 1 else 0 end <> case "
                                                           "when h.billstate = 1 then 1 else 0 end")
                                                .arg(QString::fromLatin1(i.key), QString::fromLatin1(i.table))
                                                .arg(i.kind))
                                     .rows)
                if (k != Kind::Count || r.value(1).toInt() != 1)
                    out << QStringLiteral("%1 %2: state %3 and its journal lines disagree")
                               .arg(QString::fromLatin1(i.table), r.value(0).toString(), r.value(1).toString());
        }
        // The sources' counters: what their audited generated rows moved.
        for (const auto &[table, key, types] : {std::tuple{"pp_purchasedetail", "purchasedetailid", "1, 21"},
                                                std::tuple{"ss_saledetail", "saledetailid", "2, 3, 22, 23"}})
            for (const auto &r :
                 acc()
                     .query(QStringLiteral("select d.%1, d.outinqty, coalesce((select sum(x.qty) from "
                                           "st_inoutdetail x join st_inout h on h.inoutid = x.inoutid "
                                           "where h.billstate = 1 and h.referbilltype in (%3) and "
                                           "x.referbillid = d.%1), 0) from %2 d")
                                .arg(QString::fromLatin1(key), QString::fromLatin1(table), QString::fromLatin1(types)))
                     .rows)
                if (Decimal::fromVariant(r.value(1)) != Decimal::fromVariant(r.value(2)))
                    out << QStringLiteral("%1 %2: outinqty %3, audited generated rows %4")
                               .arg(QString::fromLatin1(table), r.value(0).toString(), r.value(1).toString(),
                                    r.value(2).toString());
        // An application row's quoted quantity is what the transfer rows quoting it ask
        // for, open or audited, and what is left open the rest; a quoted application stays
        // audited.
        for (const auto &r :
             acc()
                 .query("select d.applyallotdetailid, d.qty, d.referqty, d.notqty, coalesce((select "
                        "sum(t.qty) from st_allotdetail t where t.referbilltype = 1 and t.referbillid = "
                        "d.applyallotdetailid), 0), h.billstate from st_applyallotdetail d join "
                        "st_applyallot h on h.applyallotid = d.applyallotid")
                 .rows) {
            const Decimal qty = Decimal::fromVariant(r.value(1)), refer = Decimal::fromVariant(r.value(2)),
                          open = Decimal::fromVariant(r.value(3)), quoted = Decimal::fromVariant(r.value(4));
            const Decimal left = qty > quoted ? qty - quoted : Decimal();
            if (refer != quoted || open != left || (!quoted.isZero() && r.value(5).toInt() != 1))
                out << QStringLiteral("application row %1 of %2 (state %3): referqty %4, notqty %5, quoting rows %6")
                           .arg(r.value(0).toString(), qty.toString(), r.value(5).toString(), refer.toString(),
                                open.toString(), quoted.toString());
        }
        // A receipt row's quoted quantity is what the return rows quoting it return, and
        // a quoted receipt stays audited.
        for (const auto &r :
             acc()
                 .query("select d.purchasedetailid, d.referqty, coalesce((select sum(q.qty) from "
                        "pp_purchasedetail q where q.referbilltype = 2 and q.referbillid = "
                        "d.purchasedetailid), 0), h.billstate from pp_purchasedetail d join pp_purchase "
                        "h on h.purchaseid = d.purchaseid where h.billtype = 0")
                 .rows)
            if (Decimal::fromVariant(r.value(1)) != Decimal::fromVariant(r.value(2)) ||
                (!Decimal::fromVariant(r.value(2)).isZero() && r.value(3).toInt() != 1))
                out << QStringLiteral("receipt row %1 (state %2): referqty %3, quoting return rows %4")
                           .arg(r.value(0).toString(), r.value(3).toString(), r.value(1).toString(),
                                r.value(2).toString());
        // A transfer row quotes a row of its goods, of an application into its in store or
        // out of its out store.
        for (const auto &r :
             acc()
                 .query("select t.allotdetailid, t.referbillid from st_allotdetail t join st_allot x on "
                        "x.allotid = t.allotid where t.referbilltype = 1 and not exists (select 1 from "
                        "st_applyallotdetail d join st_applyallot h on h.applyallotid = d.applyallotid "
                        "where d.applyallotdetailid = t.referbillid and d.goodsid = t.goodsid and "
                        "h.billtype = x.billtype and h.inoutstoreid = case when h.filedtype = 0 then "
                        "x.instoreid else x.outstoreid end)")
                 .rows)
            out << QStringLiteral("transfer row %1 quotes application row %2, which is gone or not its own")
                       .arg(r.value(0).toString(), r.value(1).toString());
        return out;
    }

    // With reserved stock locked, a step that lowered a store's stock leaves it no lower
    // than what open bills still reserve there (goods that may go below zero aside).
    QStringList lockBroken(const QHash<QString, Decimal> &before)
    {
        QStringList out;
        const QHash<QString, Decimal> after = stockNow();
        const auto reserved = openlines::perGoodsAndStore(acc(), openlines::Kind::Reserved, goods + QList<qint64>{set});
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            const qint64 g = it.key().section(' ', 0, 0).toLongLong(), s = it.key().section(' ', 1, 1).toLongLong();
            const Decimal held = reserved.value({g, s});
            if (g != negativeGoods && it.value() < before.value(it.key()) && it.value() < held)
                out << QStringLiteral("goods %1 in store %2 went from %3 to %4 below the %5 open bills reserve")
                           .arg(g)
                           .arg(s)
                           .arg(before.value(it.key()).toString(), it.value().toString(), held.toString());
        }
        return out;
    }

    qint64 staffStore = 0, set = 0, technician = 0, openingBill = 0;
};

TEST_P(StockLives, EveryStepKeepsTheLedgersWhereStockBillsMeetAndUndoingEverythingBringsThemBack)
{
    const quint64 seed = envNumber("VENDREL_STOCK_SEED", 20260615);
    const int steps = int(envNumber("VENDREL_STOCK_STEPS", 300));
    const bool verbose = qEnvironmentVariableIsSet("VENDREL_STOCK_VERBOSE");
    Dice dice(seed);
    QList<Bill> bills;
    ASSERT_EQ(unexplained().join('\n').toStdString(), "");
    const Figures before = figures();
    livestest::Tally tally;
    QSet<QString> dropped; // "goods store" of the rows that dropped value
    const QList<qint64> companyStores{storeA, storeB}, stores{storeA, storeB, staffStore};
    // The company store of the clerk's: the only one his sale entry offers him.
    const QList<qint64> clerksCompanyStores{storeA};
    // What transfers and requisitions move: the goods and the set, which a draw may take
    // to the staff store for a dismantle there.
    const QList<qint64> moving = goods + QList<qint64>{set};

    auto qtyOf = [&](int most) { return QString::number(1 + dice.below(most)); };
    auto priceOf = [&]() {
        return QString::number(5 + dice.below(30)) + (dice.chance(30) ? QStringLiteral(".37") : QString());
    };
    auto idOf = [](const Answer &a) { return a.status == S_OK_ ? a.result.value(2).toLongLong() : 0; };

    for (int step = 1; step <= steps; ++step) {
        const bool asClerk = dice.chance(40);
        actAs(asClerk ? clerk : admin, !asClerk);
        QString what, label; // label: the step without its bill
        Answer a;
        std::optional<Kind> made;
        bool countAudit = false; // a count's variance is the stock as counted, never held back
        const int auditNow = dice.below(2);
        const QHash<QString, Decimal> stockBefore = stockNow();
        const int action = dice.below(100);
        if (action < 9) {
            const bool back = dice.chance(35);
            what = back ? "new purchase return" : "new purchase receipt";
            made = Kind::Receipt;
            QStringList rows;
            for (int i = 0, n = 1 + dice.below(2); i < n; ++i)
                rows << QStringLiteral("%1,%2,%3,%4,1,%4,0,0,0,0,0,0,0,0,0")
                            .arg(dice.pick(companyStores))
                            .arg(dice.pick(goods))
                            .arg(qtyOf(back ? 8 : 12), priceOf());
            qint64 provider = dice.pick(providers);
            // Half the returns quote a row of an audited receipt of their provider.
            const RowPacket received = acc().query(
                "select d.purchasedetailid, h.providerid, d.storeid, d.goodsid from pp_purchasedetail d join "
                "pp_purchase h on h.purchaseid = d.purchaseid where h.billtype = 0 and h.billstate = 1 order by 1");
            if (back && !received.rows.isEmpty() && dice.chance(50)) {
                const auto &r = received.rows[dice.below(int(received.rows.size()))];
                provider = r.value(1).toLongLong();
                rows = {
                    QStringLiteral("%1,%2,%3,%4,1,%4,0,0,0,0,0,0,0,2,%5")
                        .arg(r.value(2).toString(), r.value(3).toString(), qtyOf(3), priceOf(), r.value(0).toString())};
                what = "new purchase return quoting a receipt";
            }
            a = newBill(*made, "billdate,opid,billtype,providerid,totalamount",
                        QStringLiteral("'2026-06-01',57,%1,%2,0").arg(back ? 1 : 0).arg(provider),
                        "storeid,goodsid,qty,oldprice,disc,newprice,taxrate,amount,taxamount,goodsamount,rebatesamount,"
                        "pull,referqty,referbilltype,referbillid",
                        rows, auditNow);
        } else if (action < 18) {
            const bool back = dice.chance(30);
            what = back ? "new sale return" : "new sale-out";
            made = Kind::Sale;
            QStringList rows;
            for (int i = 0, n = 1 + dice.below(2); i < n; ++i)
                rows << QStringLiteral("%1,%2,%3,%4,1,%4,0,0,0,0,0,0,0")
                            .arg(dice.pick(goods))
                            .arg(dice.pick(asClerk ? clerksCompanyStores : companyStores))
                            .arg(qtyOf(back ? 6 : 15), priceOf());
            a = newBill(*made, "billtype,saletype,billdate,typeflag,opid,customerid",
                        QStringLiteral("%1,0,'2026-06-01',1,57,%2").arg(back ? 1 : 0).arg(dice.pick(customers)),
                        "goodsid,storeid,qty,oldprice,disc,newprice,taxrate,amount,goodsamount,discamount,qift,deliver,"
                        "typeflag",
                        rows, auditNow);
        } else if (action < 23) {
            // The stock keeper's step on a sale's generated bill.
            const RowPacket open =
                acc().query("select inoutid, billstate from st_inout where referbilltype > 0 order by inoutid");
            what = "generated stock bill";
            if (open.rows.isEmpty()) {
                tally.refused[what + " (none)"]++;
                continue;
            }
            const auto &r = open.rows[dice.below(int(open.rows.size()))];
            const Bill b{Kind::InOut, r.value(0).toLongLong()};
            const int op = dice.below(3);
            label = QStringLiteral("%1 generated in/out bill")
                        .arg(QString::fromLatin1(op == 2              ? "delete"
                                                 : r.value(1).toInt() ? "un-audit"
                                                                      : "audit"));
            what = label + QStringLiteral(" %1").arg(b.id);
            a = op == 2 ? remove(b) : r.value(1).toInt() ? unaudit(b) : audit(b);
        } else if (action < 31) {
            // A transfer between two stores, a third of them quoting a row of an audited
            // application that asks for goods into the in store or out of the out store.
            QList<qint64> two = stores;
            const qint64 out = two.takeAt(dice.below(3)), in = dice.pick(two);
            what = "new transfer";
            made = Kind::Transfer;
            QString row = QStringLiteral("%1,%2,0,0,0,0").arg(dice.pick(moving)).arg(qtyOf(15));
            if (dice.chance(35)) {
                const RowPacket quotable = acc().query(
                    "select d.applyallotdetailid, d.goodsid from st_applyallotdetail d join st_applyallot h on "
                    "h.applyallotid = d.applyallotid where h.billstate = 1 and h.billtype = 0 and d.notqty > 0 and "
                    "((h.filedtype = 0 and h.inoutstoreid = ?) or (h.filedtype = 1 and h.inoutstoreid = ?)) order by 1",
                    {in, out});
                if (!quotable.rows.isEmpty()) {
                    const auto &r = quotable.rows[dice.below(int(quotable.rows.size()))];
                    row = QStringLiteral("%1,%2,0,0,1,%3")
                              .arg(r.value(1).toString())
                              .arg(qtyOf(4))
                              .arg(r.value(0).toString());
                    what = "new transfer quoting an application";
                }
            }
            a = newBill(*made, "billdate,opid,billtype,outstoreid,instoreid",
                        QStringLiteral("'2026-06-01',57,0,%1,%2").arg(out).arg(in),
                        "goodsid,qty,price,goodsamount,referbilltype,referbillid", {row}, auditNow);
        } else if (action < 36) {
            const int filed = dice.below(2);
            what = filed ? "new application out of a store" : "new application into a store";
            made = Kind::Application;
            a = newBill(*made, "billdate,opid,billtype,filedtype,inoutstoreid",
                        QStringLiteral("'2026-06-01',57,0,%1,%2").arg(filed).arg(dice.pick(stores)),
                        "goodsid,qty,price,goodsamount",
                        {QStringLiteral("%1,%2,3,0").arg(dice.pick(goods)).arg(qtyOf(10))}, auditNow);
        } else if (action < 43) {
            // A count of a store: the book figures the client sends are stale on
            // purpose (the server takes its own at the audit).
            what = "new stocktaking";
            made = Kind::Count;
            countAudit = auditNow;
            QStringList rows;
            QList<qint64> left = goods + QList<qint64>{set};
            for (int i = 0, n = 1 + dice.below(2); i < n; ++i)
                rows << QStringLiteral("%1,%2,99,1,0,0")
                            .arg(left.takeAt(dice.below(int(left.size()))))
                            .arg(25 + dice.below(30));
            a = newBill(*made, "billdate,opid,billtype,storeid",
                        QStringLiteral("'2026-06-01',57,0,%1").arg(dice.pick(stores)),
                        "goodsid,qty,accqty,price,plqty,plamount", rows, auditNow);
        } else if (action < 50) {
            // A set taken apart into the first two goods, or put together from them; the
            // amounts are weights (all 0: by quantity).
            const int type = dice.below(2);
            what = type ? "new assemble" : "new dismantle";
            made = Kind::Combine;
            QStringList rows;
            for (qint64 g : {goods[0], goods[1]})
                rows << QStringLiteral("%1,%2,%3,0,%4")
                            .arg(g)
                            .arg(dice.pick(stores))
                            .arg(qtyOf(3))
                            .arg(dice.chance(50) ? 0 : 10 + dice.below(90));
            a = newBill(
                *made, "billdate,opid,billtype,storeid,goodsid,qty",
                QStringLiteral("'2026-06-01',57,%1,%2,%3,%4").arg(type).arg(dice.pick(stores)).arg(set).arg(qtyOf(3)),
                "goodsid,storeid,qty,price,goodsamount", rows, auditNow);
        } else if (action < 56) {
            // A requisition: drawn from a company store into the staff store, or given back.
            const int type = dice.below(2);
            const qint64 company = dice.pick(companyStores);
            what = type ? "new requisition given back" : "new requisition drawn";
            made = Kind::Draw;
            a = newBill(*made, "billdate,opid,billtype,salesmanid,outstoreid,instoreid",
                        QStringLiteral("'2026-06-01',57,%1,%2,%3,%4")
                            .arg(type)
                            .arg(technician)
                            .arg(type ? staffStore : company)
                            .arg(type ? company : staffStore),
                        "goodsid,qty,price,goodsamount,referbilltype,referbillid",
                        {QStringLiteral("%1,%2,0,0,0,0").arg(dice.pick(moving)).arg(qtyOf(8))}, auditNow);
        } else if (action < 60) {
            // A new cost of one goods in every store.
            what = "new cost adjustment";
            made = Kind::Adjustment;
            a = newBill(*made, "billdate,opid,disc", "'2026-06-01',57,1",
                        "goodsid,accqty,oldprice,disc,newprice,plamount",
                        {QStringLiteral("%1,0,0,1,%2.25,0").arg(dice.pick(goods)).arg(6 + dice.below(20))}, auditNow);
        } else if (action < 62) {
            // The administrator locks reserved stock, or frees it.
            const int on = acc().scalar("select fixedusedstock from xt_accountset").toInt();
            acc().exec("update xt_accountset set fixedusedstock = ?", {on ? 0 : 1});
            what = label = on ? QStringLiteral("free reserved stock") : QStringLiteral("lock reserved stock");
            a.status = S_OK_;
        } else if (action < 64) {
            // The administrator turns moving stock at a sale's or a purchase's audit on or off.
            const char *setting = dice.chance(50) ? "saleinout" : "purchaseinout";
            const int on =
                acc().scalar(QStringLiteral("select %1 from xt_accountset").arg(QString::fromLatin1(setting))).toInt();
            acc().exec(QStringLiteral("update xt_accountset set %1 = ?").arg(QString::fromLatin1(setting)),
                       {on ? 0 : 1});
            what = label = QStringLiteral("turn %1 %2").arg(QString::fromLatin1(setting), on ? "off" : "on");
            a.status = S_OK_;
        } else {
            if (bills.isEmpty())
                continue;
            const Bill b = bills[dice.below(int(bills.size()))];
            const int state = stateOf(b);
            if (state < 0)
                continue;
            const char *name = infoOf(b.kind).name;
            const int op = dice.below(100);
            const QList<qint64> rows = b.kind != Kind::Adjustment ? rowsOf(b) : QList<qint64>();
            const QString moved = storeChange(b, dice.pick(stores));
            if (op < 8 && !moved.isEmpty()) {
                label = QStringLiteral("move %1").arg(QString::fromLatin1(name));
                what = label + QStringLiteral(" ") + moved;
                const KindInfo &i = infoOf(b.kind);
                const int auditToo = dice.chance(30) ? 1 : 0;
                countAudit = b.kind == Kind::Count && auditToo;
                a = save(header(i.family, i.kind, 2, b.id, i.key, {}, moved, 0, auditToo));
            } else if (op < 20 && !rows.isEmpty()) {
                const bool drop = rows.size() > 1 && dice.chance(30);
                const QString set2 = QStringLiteral("qty=%1").arg(1 + dice.below(12));
                const int auditToo = dice.chance(30) ? 1 : 0;
                countAudit = b.kind == Kind::Count && auditToo;
                label = QStringLiteral("change %1").arg(QString::fromLatin1(name));
                what = label + (drop ? QStringLiteral(" deleting a row") : QStringLiteral(" ") + set2);
                a = change(b, dice.pick(rows), set2, drop, auditToo);
            } else if (op < 50) {
                label = QStringLiteral("audit %1").arg(QString::fromLatin1(name));
                countAudit = b.kind == Kind::Count;
                a = audit(b);
            } else if (op < 80) {
                label = QStringLiteral("un-audit %1").arg(QString::fromLatin1(name));
                a = unaudit(b);
            } else {
                label = QStringLiteral("delete %1").arg(QString::fromLatin1(name));
                a = remove(b);
            }
            what = label + QStringLiteral(" %1 (state %2)").arg(b.id).arg(state);
        }
        if (const qint64 id = idOf(a); id && made)
            bills.append({*made, id});
        tally.add(label.isEmpty() ? what : label, a.status == S_OK_, a.result.value(0));
        markDropped(dropped);
        QStringList wrong = unexplained();
        if (a.status == S_OK_ && !countAudit && acc().scalar("select fixedusedstock from xt_accountset").toInt())
            wrong += lockBroken(stockBefore);
        ASSERT_TRUE(wrong.isEmpty()) << stepFailure(seed, step, what, asClerk, a, wrong);
    }
    // Enough of the steps did something for the life to mean something.
    EXPECT_GT(tally.moved(), steps / 3) << "seed " << seed;
    if (verbose)
        std::printf("%s\n", qPrintable(tally.summary().join('\n')));

    // The end, the administrator's way, reserved stock free: the stock moves newest
    // first, so that each comes back onto what it left and a cost adjustment finds its
    // stock as it left it; then the rest round by round (transfers before the
    // applications they quote, generated bills before their sources).
    actAs(admin, true);
    acc().exec("update xt_accountset set fixedusedstock = 0");
    bool broken = false;
    auto undoOne = [&](const Bill &b) {
        return undoChecked(
            b, [&] { return unexplained(); }, dropped, broken, seed);
    };
    const QMap<int, Kind> byJournalKind{{0, Kind::InOut},   {1, Kind::Transfer},   {2, Kind::Count},
                                        {3, Kind::Combine}, {5, Kind::Adjustment}, {8, Kind::Draw}};
    QString stuck;
    while (const auto last = newestMove(openingBill)) {
        const Bill b{byJournalKind.value(last->first, Kind::InOut), last->second};
        if (!undoOne(b)) {
            stuck = QStringLiteral("%1 %2: %3")
                        .arg(QString::fromLatin1(infoOf(b.kind).name))
                        .arg(b.id)
                        .arg(unaudit(b).result.value(0));
            break;
        }
    }
    if (!stuck.isEmpty() && verbose)
        std::printf("newest first stopped at %s\n", qPrintable(stuck));
    for (int round = 0; round < 8; ++round) {
        bool changed = false;
        for (const auto &r : acc().query("select inoutid from st_inout where billstate = 1 and referbilltype > 0").rows)
            changed |= undoOne({Kind::InOut, r.value(0).toLongLong()});
        for (qsizetype i = bills.size() - 1; i >= 0; --i) {
            if (stateOf(bills[i]) == 1)
                changed |= undoOne(bills[i]);
            if (stateOf(bills[i]) == 0)
                changed |= remove(bills[i]).status == S_OK_;
        }
        ASSERT_EQ(unexplained().join('\n').toStdString(), "") << "seed " << seed << ", undoing, round " << round;
        if (!changed)
            break;
    }
    QSet<QString> revalued; // goods whose adjustment stays
    const QStringList left = billsLeft(bills, Kind::Adjustment, revalued);
    EXPECT_EQ(left.join('\n').toStdString(), "") << "seed " << seed;
    EXPECT_EQ(count("select count(*) from st_inout where inoutid > ?", {openingBill}), 0) << "seed " << seed;
    EXPECT_EQ(count("select count(*) from ac_counteract"), 0) << "seed " << seed;
    EXPECT_EQ(count("select count(*) from st_stockjournal where not (family = 2 and kind = 0 and billid <= ?) and not "
                    "(family = 2 and kind = 5)",
                    {openingBill}),
              0)
        << "seed " << seed;
    Figures after = figures();
    dropNewStoreRows(after, before, seed);
    EXPECT_EQ(after.stock.join('\n').toStdString(), before.stock.join('\n').toStdString()) << "seed " << seed;
    EXPECT_EQ(after.partners.join('\n').toStdString(), before.partners.join('\n').toStdString()) << "seed " << seed;
    // Costs within rounding where the rows kept their value all along and no adjustment
    // stays (as in the ledger lives).
    expectCostsBack(before, after, dropped, revalued, seed);
}

INSTANTIATE_TEST_SUITE_P(Backends, StockLives, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
