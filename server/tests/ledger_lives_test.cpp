// SPDX-License-Identifier: GPL-3.0-or-later
// Whole bill lives against both ledgers, on both backends: from a fixed seed, a few
// hundred steps over a small account set (two stores, three goods of which one may go
// below zero, two customers, two providers, two accounts) save, audit, un-audit and
// delete purchase receipts and returns, sale-outs and returns with their generated stock
// bills, stock in/out bills and transfers, and cash receipts, payments and offsettings
// settling open items, through the real methods, as the administrator and as an operator
// held to one store. After every step the stock ledger's and the open-item ledger's
// checks find nothing, and neither do the rules the bills keep with them (audited stock
// bills have their journal lines, the sources' counters their audited generated rows),
// and the stock summary reads the same from the journal's totals as from its movements;
// at the end, un-auditing and deleting every bill brings stock, costs, balances and
// account amounts back to where they began.
//
// A failure names the seed and the step; VENDREL_LEDGER_SEED and VENDREL_LEDGER_STEPS
// replay another seed or a longer life.
#include "lives_fixture.h"
#include "server/core/openitems.h"
#include "server/core/stockledger.h"

#include <gtest/gtest.h>

#include <QSet>

#include <cstdio>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::texts;

namespace {

using livestest::Dice;
using livestest::envNumber;
using livestest::Figures;
using livestest::header;
using livestest::KindInfo;
using livestest::row;

enum class Kind {
    Receipt,
    PurchaseReturn,
    Sale,
    SaleReturn,
    InOut,
    Transfer,
    Adjustment,
    CashIn,
    CashOut,
    // The second life's: requisitions, waste write-offs, shortage applications and the
    // purchase orders quoting them, stocktaking, scrap/refurbish, dismantle/assemble, and
    // asset receipts and borrows.
    Draw,
    WriteOff,
    Shortage,
    Order,
    Count,
    Recondition,
    Combine,
    AssetIn,
    AssetBorrow
};

// How the bill save and the lists' 反审核/删除 name each kind, and its tables.
const KindInfo &infoOf(Kind k)
{
    static const KindInfo infos[] = {
        {"purchase receipt", 0, 1, 1, "pp_purchase", "purchaseid", "pp_purchasedetail", "purchasedetailid"},
        {"purchase return", 0, 1, 1, "pp_purchase", "purchaseid", "pp_purchasedetail", "purchasedetailid"},
        {"sale-out", 1, 1, 1, "ss_sale", "saleid", "ss_saledetail", "saledetailid"},
        {"sale return", 1, 1, 1, "ss_sale", "saleid", "ss_saledetail", "saledetailid"},
        {"in/out bill", 2, 0, 0, "st_inout", "inoutid", "st_inoutdetail", "inoutdetailid"},
        {"transfer", 2, 1, 1, "st_allot", "allotid", "st_allotdetail", "allotdetailid"},
        {"cost adjustment", 2, 5, 5, "st_adjust", "adjustid", "st_adjustdetail", "adjustdetailid"},
        {"cash receipt", 3, 0, 0, "ac_cash", "cashid", "ac_cashdetail", "cashdetailid"},
        {"cash payment", 3, 1, 1, "ac_cash", "cashid", "ac_cashdetail", "cashdetailid"},
        {"requisition", 2, 8, 8, "st_draw", "drawid", "st_drawdetail", "drawdetailid"},
        {"waste write-off", 2, 6, 6, "st_wastemanage", "wastemanageid", "st_wastemanagedetail", "wastemanagedetailid"},
        {"shortage application", 2, 7, 7, "st_shortstock", "shortstockid", "st_shortstockdetail", "shortstockdetailid"},
        {"purchase order", 0, 0, 0, "pp_order", "orderid", "pp_orderdetail", "orderdetailid"},
        {"stocktaking", 2, 2, 2, "st_bal", "balid", "st_baldetail", "baldetailid"},
        {"scrap/refurbish", 2, 4, 4, "st_disrecondition", "disreconditionid", "st_disreconditiondetail",
         "disreconditiondetailid"},
        {"dismantle/assemble", 2, 3, 3, "st_discombin", "discombinid", "st_discombindetail", "discombindetailid"},
        {"asset receipt", 2, 10, 10, "st_assetsin", "assetsinid", "st_assetsindetail", "assetsindetailid"},
        {"asset borrow", 2, 11, 11, "st_assetsborrow", "assetsborrowid", "st_assetsborrowdetail",
         "assetsborrowdetailid"},
    };
    return infos[int(k)];
}

using Bill = livestest::Bill<Kind>;

class LedgerLives : public livestest::LivesTest {
protected:
    void prepare() override
    {
        admin = fx->session().operatorId;
        addStores();
        addGoods(true);
        addPartners();
        for (const char *name : {"现金", "银行"}) {
            const qint64 a = acc().insert("insert into aa_chargeaccount (name) values (?)", {QString::fromUtf8(name)},
                                          "chargeaccountid");
            accounts << a;
            methods << acc().insert("insert into aa_chargetype (name, chargeaccountid) values (?, ?)",
                                    {QString::fromUtf8(name), a}, "chargetypeid");
        }
        // A receipt's audit moves its stock at once; a sale's stock bill waits for the
        // stock keeper.
        acc().exec("update xt_accountset set purchaseinout = 1, saleinout = 0");
        // Every right of these bills but deleting a sale and taking a bad debt back, held to 甲仓.
        clerk = operatorWith({"0300303", "0300304", "0300405", "0300307", "0300407", "0300408", "0400303", "0400304",
                              "0400307", "0400403", "0400404", "0400407", "0400507", "0400508", "2200503", "2200504",
                              "2200605", "2200507", "2200607", "2200608", "2200703", "2200704", "2200805", "2200707",
                              "2200807", "2200808", "2300103", "2300104", "2300107", "2300203", "2300204", "2300207",
                              "2300305", "2300307", "2300308", "2300503", "2300507", "2300611", "2201503",
                              "2201504", "2201605", "2201507", "2201607", "2201608"});
        acc().exec("insert into aa_staffstore (staffid, storeid) values (?, ?)", {clerk, storeA});
        // Opening stock that stays: 40 at 10 of each goods in each store.
        for (qint64 g : goods)
            for (qint64 s : {storeA, storeB}) {
                const Answer a = saveInOut(0, {{g, s, "40", "10"}}, 1);
                ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log();
            }
        opening = acc().scalar("select max(inoutid) from st_inout").toLongLong();
    }

    Answer saveTransfer(qint64 out, qint64 in, const QList<StoreLine> &lines, int audit)
    {
        QStringList ins;
        for (const StoreLine &l : lines)
            ins << row("allotdetailid", "goodsid,qty,price,goodsamount,referbilltype,referbillid",
                       QStringLiteral("%1,%2,0,0,0,0").arg(l.goods).arg(l.qty));
        return save(header(2, 1, 1, 0, "allotid", "billdate,opid,billtype,outstoreid,instoreid",
                           QStringLiteral("'2026-06-01',57,0,%1,%2").arg(out).arg(in), int(lines.size()), audit),
                    ins);
    }
    // paid: settled at the desk on a settlement method (empty: nothing).
    Answer savePurchase(int billtype, qint64 provider, const QList<StoreLine> &lines, const QString &paid,
                        qint64 method, int audit)
    {
        QStringList ins;
        for (const StoreLine &l : lines)
            ins << row("purchasedetailid",
                       "storeid,goodsid,qty,oldprice,disc,newprice,taxrate,amount,taxamount,goodsamount,rebatesamount,"
                       "pull,referqty,referbilltype,referbillid",
                       QStringLiteral("%1,%2,%3,%4,1,%4,0,0,0,0,0,0,0,0,0").arg(l.store).arg(l.goods).arg(l.qty, l.price));
        QString cols = QStringLiteral("billdate,opid,billtype,providerid,totalamount");
        QString vals = QStringLiteral("'2026-06-01',57,%1,%2,0").arg(billtype).arg(provider);
        if (!paid.isEmpty())
            cols += ",payamount,chargetypeid,chargedate", vals += QStringLiteral(",%1,%2,'2026-06-01'").arg(paid).arg(method);
        return save(header(0, 1, 1, 0, "purchaseid", cols, vals, int(lines.size()), audit), ins);
    }
    Answer saveSale(int billtype, qint64 customer, const QList<StoreLine> &lines, const QString &paid, qint64 method,
                    int audit)
    {
        QStringList ins;
        for (const StoreLine &l : lines)
            ins << row("saledetailid",
                       "goodsid,storeid,qty,oldprice,disc,newprice,taxrate,amount,goodsamount,discamount,qift,deliver,"
                       "typeflag",
                       QStringLiteral("%1,%2,%3,%4,1,%4,0,0,0,0,0,0,0").arg(l.goods).arg(l.store).arg(l.qty, l.price));
        QString cols = QStringLiteral("billtype,saletype,billdate,typeflag,opid,customerid");
        QString vals = QStringLiteral("%1,0,'2026-06-01',1,57,%2").arg(billtype).arg(customer);
        if (!paid.isEmpty())
            cols += ",payamount,chargetypeid,chargedate", vals += QStringLiteral(",%1,%2,'2026-06-01'").arg(paid).arg(method);
        return save(header(1, 1, 1, 0, "saleid", cols, vals, int(lines.size()), audit), ins);
    }
    static QStringList cashRow(qint64 item, const QString &amount)
    {
        return row("cashdetailid", "counteractid,amount", QStringLiteral("%1,%2").arg(item).arg(amount));
    }
    // type: the cash bill's chargetype (0 应收款, 1 预收款, 2 其它收款; 3, 4, 5 for a
    // payment); the server keeps the paid amount, amount less discount.
    Answer saveCash(int kind, int type, qint64 partner, qint64 account, const QList<std::pair<qint64, QString>> &items,
                    const QString &amount, const QString &discount, int audit)
    {
        QStringList ins;
        for (const auto &[item, a] : items)
            ins << cashRow(item, a);
        const QString side = kind == 0 ? QStringLiteral("aramount") : QStringLiteral("apamount");
        QString cols = QStringLiteral("billtype,chargetype,billdate,") + side + ",discamount,opid,chargeaccountid";
        QString vals = QStringLiteral("%1,%2,'2026-06-01',%3,%4,57,%5").arg(kind).arg(type).arg(amount, discount).arg(account);
        if (partner > 0)
            cols += ",companyid", vals += QStringLiteral(",%1").arg(partner);
        return save(header(3, kind, 1, 0, "cashid", cols, vals, int(items.size()), audit), ins);
    }
    Answer saveOffsetting(qint64 partner, qint64 account, const QString &amount, const QStringList &receiptRows,
                          const QStringList &paymentRows, int audit)
    {
        const QString rc = QStringLiteral(
            "billtype,chargetype,billdate,aramount,factaramount,opid,companyid,chargeaccountid,hedgingflag");
        const QString pc = QStringLiteral(
            "billtype,chargetype,billdate,apamount,factapamount,opid,companyid,chargeaccountid,hedgingflag");
        const QString rv = QStringLiteral("0,0,'2026-06-01',%1,%1,57,%2,%3,1").arg(amount).arg(partner).arg(account);
        const QString pv = QStringLiteral("1,3,'2026-06-01',%1,%1,57,%2,%3,1").arg(amount).arg(partner).arg(account);
        return call(AC_EditBill,
                    {texts({"0", "cashid", rc, rv, pc, pv, QString::number(receiptRows.size() / 5),
                            QString::number(paymentRows.size() / 5), "57", QString::number(audit), ""}),
                     texts(QStringList(receiptRows + paymentRows) << QString()), QVariant()},
                    2);
    }

    // The stock summary (RE_AllReport 2/0) as the session asks for it, each row cell for
    // cell, figures to every digit of their binary value.
    QStringList summary(const char *from, const char *to, const QString &moves)
    {
        fx->session().queryClt = RowPacket();
        call(RE_AllReport, {texts({"2", "0", from, to, "", moves, "", "", ""})}, kNoResult);
        QStringList out;
        for (const auto &r : fx->session().queryClt.rows) {
            QStringList line;
            for (const QVariant &v : r)
                line << (v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17) : v.toString());
            out << line.join('|');
        }
        return out;
    }

    // The summaries that read the journal's totals less the period's movements and differ
    // from the same summary summing the movements (a condition every movement meets): over
    // a period that the bills' day opens and one after it, to the last day, of every store
    // and of 甲仓.
    QStringList roadsApart()
    {
        QStringList out;
        const std::pair<const char *, const char *> periods[] = {{"2026-06-01", "2026-06-30"},
                                                                 {"2026-06-02", "9999-12-31"}};
        for (const auto &[from, to] : periods)
            for (const QString &moves : {QString(), " and a.storeid=" + QString::number(storeA)}) {
                const QStringList totals = summary(from, to, moves);
                const QStringList summed = summary(from, to, moves + " and a.stockjournalid>0");
                if (totals != summed)
                    out << QStringLiteral("summary %1 to %2%3: %4; summing the movements: %5")
                               .arg(QString::fromLatin1(from), QString::fromLatin1(to), moves,
                                    totals.join(QStringLiteral("; ")), summed.join(QStringLiteral("; ")));
            }
        return out;
    }

    // Everything the bills and the ledgers must agree on now.
    QStringList unexplained()
    {
        QStringList out = stock::check(acc()) + openitems::check(acc()) + roadsApart();
        for (const auto &r : acc().query("select goodsid, storeid, stock from aa_partstore where stock < 0 and goodsid <> ?",
                                         {negativeGoods})
                                 .rows)
            out << QStringLiteral("goods %1 below 0 in store %2: %3")
                       .arg(r.value(0).toString(), r.value(1).toString(), r.value(2).toString());
        // Audited stock bills have their journal lines, open ones none.
        for (const auto &[kind, table, key] : {std::tuple{0, "st_inout", "inoutid"}, std::tuple{1, "st_allot", "allotid"}})
            for (const auto &r : acc().query(QStringLiteral("select h.%1, h.billstate from %2 h where h.billstate <> case when "
                                                            "exists (select 1 from st_stockjournal j where j.family = 2 and "
                                                            "j.kind = %3 and j.billid = h.%1) then 1 else 0 end")
                                                 .arg(QString::fromLatin1(key), QString::fromLatin1(table))
                                                 .arg(kind))
                                     .rows)
                out << QStringLiteral("%1 %2: state %3 and its journal lines disagree")
                           .arg(QString::fromLatin1(table), r.value(0).toString(), r.value(1).toString());
        // Cash bills: audited ones have their account lines, open ones none; a bill that
        // pays nothing (its discount takes the whole amount) moves no account.
        for (const auto &r : acc().query("select h.cashid, h.billstate from ac_cash h where case when h.billstate = 1 and "
                                         "h.factaramount + h.factapamount <> 0 then 1 else 0 end <> case when exists "
                                         "(select 1 from ac_accountjournal j where j.family = 3 and j.kind = case when "
                                         "h.billtype = 0 then 0 else 1 end and j.billid = h.cashid) then 1 else 0 end")
                                 .rows)
            out << QStringLiteral("cash bill %1: state %2 and its account lines disagree")
                       .arg(r.value(0).toString(), r.value(1).toString());
        // The sources' counters: what their audited generated rows moved.
        for (const auto &[table, key, types] :
             {std::tuple{"pp_purchasedetail", "purchasedetailid", "1, 21"}, std::tuple{"ss_saledetail", "saledetailid", "2, 3, 22, 23"}})
            for (const auto &r : acc().query(QStringLiteral("select d.%1, d.outinqty, coalesce((select sum(x.qty) from "
                                                            "st_inoutdetail x join st_inout h on h.inoutid = x.inoutid "
                                                            "where h.billstate = 1 and h.referbilltype in (%3) and "
                                                            "x.referbillid = d.%1), 0) from %2 d")
                                                 .arg(QString::fromLatin1(key), QString::fromLatin1(table),
                                                      QString::fromLatin1(types)))
                                     .rows)
                if (Decimal::fromVariant(r.value(1)) != Decimal::fromVariant(r.value(2)))
                    out << QStringLiteral("%1 %2: outinqty %3, audited generated rows %4")
                               .arg(QString::fromLatin1(table), r.value(0).toString(), r.value(1).toString(),
                                    r.value(2).toString());
        return out;
    }

    // Open items of a partner on a side, open part above 0: (item, open part).
    QList<std::pair<qint64, Decimal>> openItems(qint64 partner, int side)
    {
        QList<std::pair<qint64, Decimal>> out;
        for (const auto &r : acc().query("select counteractid, totalamount - referamount from ac_counteract where companyid = ? "
                                         "and billtype = ? and baddebt = 0 and totalamount - referamount > 0 "
                                         "order by counteractid",
                                         {partner, side})
                                 .rows)
            out.append({r.value(0).toLongLong(), Decimal::fromVariant(r.value(1))});
        return out;
    }

    // Up to a random part of the open amount, in cents, at least 0.01.
    static Decimal partOf(Dice &dice, Decimal open)
    {
        if (dice.chance(40))
            return open;
        const qint64 cents = qint64(open.toDouble() * 100 + 0.5);
        return Decimal::parse(QString::number(double(1 + dice.below(int(std::max<qint64>(cents, 1)))) / 100.0, 'f', 2));
    }

    qint64 opening = 0;
    QList<qint64> accounts, methods;
};

TEST_P(LedgerLives, EveryStepKeepsBothLedgersAndUndoingEverythingBringsThemBack)
{
    const quint64 seed = envNumber("VENDREL_LEDGER_SEED", 20260601);
    const int steps = int(envNumber("VENDREL_LEDGER_STEPS", 300));
    Dice dice(seed);
    QList<Bill> bills;
    ASSERT_EQ(unexplained().join('\n').toStdString(), "");
    const Figures before = figures();
    livestest::Tally tally;
    QSet<QString> dropped; // "goods store" of the rows that dropped value

    auto lines = [&](bool incoming) {
        QList<StoreLine> out;
        const int n = 1 + dice.below(2);
        for (int i = 0; i < n; ++i) {
            const qint64 g = dice.pick(goods);
            out.append({g, dice.chance(60) ? storeA : storeB, QString::number(1 + dice.below(incoming ? 12 : 30)),
                        QString::number(5 + dice.below(30)) + (dice.chance(30) ? QStringLiteral(".37") : QString())});
        }
        return out;
    };
    auto paidOf = [&](const QList<StoreLine> &l) {
        if (!dice.chance(30))
            return QString();
        double total = 0;
        for (const StoreLine &x : l)
            total += x.qty.toDouble() * x.price.toDouble();
        return QString::number(double(dice.below(int(total) + 1)), 'f', 0);
    };
    auto idOf = [](const Answer &a) { return a.status == S_OK_ ? a.result.value(2).toLongLong() : 0; };

    for (int step = 1; step <= steps; ++step) {
        const bool asClerk = dice.chance(40);
        actAs(asClerk ? clerk : admin, !asClerk);
        QString what, label; // label: the step without its bill
        Answer a;
        const int action = dice.below(100);
        if (action < 10) {
            const bool back = dice.chance(35);
            const auto l = lines(!back);
            what = back ? "new purchase return" : "new purchase receipt";
            a = savePurchase(back ? 1 : 0, dice.pick(providers), l, paidOf(l), dice.pick(methods), dice.below(2));
            if (const qint64 id = idOf(a))
                bills.append({back ? Kind::PurchaseReturn : Kind::Receipt, id});
        } else if (action < 22) {
            const bool back = dice.chance(30);
            const auto l = lines(back);
            what = back ? "new sale return" : "new sale-out";
            a = saveSale(back ? 1 : 0, dice.pick(customers), l, paidOf(l), dice.pick(methods), dice.below(2));
            if (const qint64 id = idOf(a))
                bills.append({back ? Kind::SaleReturn : Kind::Sale, id});
        } else if (action < 30) {
            const bool out = dice.chance(50);
            what = out ? "new stock-out bill" : "new stock-in bill";
            a = saveInOut(out ? 1 : 0, lines(!out), dice.below(2));
            if (const qint64 id = idOf(a))
                bills.append({Kind::InOut, id});
        } else if (action < 37) {
            const bool ab = dice.chance(50);
            what = "new transfer";
            a = saveTransfer(ab ? storeA : storeB, ab ? storeB : storeA, lines(false), dice.below(2));
            if (const qint64 id = idOf(a))
                bills.append({Kind::Transfer, id});
        } else if (action < 48) {
            // A receipt settles receivables, a payment payables, of one partner.
            const bool in = dice.chance(55);
            const qint64 partner = dice.pick(dice.chance(50) ? customers : providers);
            auto items = openItems(partner, in ? 0 : 1);
            what = in ? "new cash receipt" : "new cash payment";
            if (items.isEmpty()) {
                tally.refused[what + " (nothing open)"]++;
                continue;
            }
            QList<std::pair<qint64, QString>> rows;
            Decimal total;
            for (int i = 0, n = 1 + dice.below(2); i < n && !items.isEmpty(); ++i) {
                const auto item = items.takeAt(dice.below(int(items.size())));
                const Decimal part = partOf(dice, item.second);
                rows.append({item.first, part.toString()});
                total += part;
            }
            const QString discount = dice.chance(20) ? QStringLiteral("0.5") : QStringLiteral("0");
            a = saveCash(in ? 0 : 1, in ? 0 : 3, partner, dice.pick(accounts), rows, total.toString(), discount,
                         dice.below(2));
            if (const qint64 id = idOf(a))
                bills.append({in ? Kind::CashIn : Kind::CashOut, id});
        } else if (action < 50) {
            // A new cost of one goods in every store.
            what = "new cost adjustment";
            const QString price = QString::number(6 + dice.below(20)) + QStringLiteral(".25");
            a = save(header(2, 5, 1, 0, "adjustid", "billdate,opid,disc", "'2026-06-01',57,1", 1, dice.below(2)),
                     row("adjustdetailid", "goodsid,accqty,oldprice,disc,newprice,plamount",
                         QStringLiteral("%1,0,0,1,%2,0").arg(dice.pick(goods)).arg(price)));
            if (const qint64 id = idOf(a))
                bills.append({Kind::Adjustment, id});
        } else if (action < 52) {
            // An advance or other money, received or paid: no rows; an advance is an item of
            // the partner.
            const bool in = dice.chance(50);
            const int type = (in ? 1 : 4) + (dice.chance(25) ? 1 : 0);
            const qint64 partner = dice.pick(dice.chance(50) ? customers : providers);
            what = QStringLiteral("new %1 of type %2").arg(in ? "receipt" : "payment").arg(type);
            label = in ? QStringLiteral("new advance or other receipt") : QStringLiteral("new advance or other payment");
            a = saveCash(in ? 0 : 1, type, partner, dice.pick(accounts), {}, QString::number(10 + dice.below(200)),
                         QStringLiteral("0"), dice.below(2));
            if (const qint64 id = idOf(a))
                bills.append({in ? Kind::CashIn : Kind::CashOut, id});
        } else if (action < 54) {
            // A bad debt written off or taken back.
            const RowPacket items = acc().query("select counteractid, billtype, baddebt from ac_counteract where "
                                                "baddebt = 1 or totalamount <> referamount order by counteractid");
            what = "bad debt";
            if (items.rows.isEmpty()) {
                tally.refused[what + " (no item)"]++;
                continue;
            }
            const auto &r = items.rows[dice.below(int(items.rows.size()))];
            const bool back = r.value(2).toInt() != 0;
            label = back ? QStringLiteral("take a bad debt back") : QStringLiteral("write a bad debt off");
            what = label + QStringLiteral(" %1").arg(r.value(0).toString());
            a = simple(AA_BaddebtAnnul, {back ? "1" : "0", r.value(1).toString(), r.value(0).toString()});
        } else if (action < 55) {
            // The administrator turns the setting of moving stock at a sale's or a
            // purchase's audit on or off.
            const char *setting = dice.chance(50) ? "saleinout" : "purchaseinout";
            const int on = acc().scalar(QStringLiteral("select %1 from xt_accountset").arg(QString::fromLatin1(setting))).toInt();
            acc().exec(QStringLiteral("update xt_accountset set %1 = ?").arg(QString::fromLatin1(setting)), {on ? 0 : 1});
            label = QStringLiteral("turn %1 %2").arg(QString::fromLatin1(setting), on ? "off" : "on");
            what = label;
            a.status = S_OK_;
        } else if (action < 58) {
            const qint64 partner = dice.pick(dice.chance(50) ? customers : providers);
            const auto receivable = openItems(partner, 0), payable = openItems(partner, 1);
            what = "new offsetting";
            if (receivable.isEmpty() || payable.isEmpty()) {
                tally.refused[what + " (nothing to offset)"]++;
                continue;
            }
            const auto r = dice.pick(receivable), p = dice.pick(payable);
            const Decimal amount = partOf(dice, std::min(r.second, p.second));
            const qint64 last = acc().scalar("select coalesce(max(cashid), 0) from ac_cash").toLongLong();
            a = saveOffsetting(partner, dice.pick(accounts), amount.toString(), cashRow(r.first, amount.toString()),
                               cashRow(p.first, amount.toString()), dice.below(2));
            if (a.status == S_OK_)
                bills.append({Kind::CashIn, acc().scalar("select cashid from ac_cash where cashid > ? and billtype = 0",
                                                         {last})
                                                .toLongLong()});
        } else if (action < 62) {
            // The stock keeper's step on a sale's generated bill.
            const RowPacket open = acc().query("select inoutid, billstate from st_inout where referbilltype > 0 "
                                               "order by inoutid");
            what = "generated stock bill";
            if (open.rows.isEmpty()) {
                tally.refused[what + " (none)"]++;
                continue;
            }
            const auto &r = open.rows[dice.below(int(open.rows.size()))];
            const Bill b{Kind::InOut, r.value(0).toLongLong()};
            const int step2 = dice.below(3);
            label = QStringLiteral("%1 generated in/out bill")
                        .arg(QString::fromLatin1(step2 == 2 ? "delete" : r.value(1).toInt() ? "un-audit" : "audit"));
            what = label + QStringLiteral(" %1").arg(b.id);
            a = step2 == 2 ? remove(b) : r.value(1).toInt() ? unaudit(b) : audit(b);
        } else {
            if (bills.isEmpty())
                continue;
            const Bill b = bills[dice.below(int(bills.size()))];
            const int state = stateOf(b);
            if (state < 0)
                continue;
            const int op = dice.below(100);
            const QList<qint64> rows = b.kind == Kind::CashIn || b.kind == Kind::CashOut || b.kind == Kind::Adjustment
                                           ? QList<qint64>()
                                           : rowsOf(b);
            if (op < 15 && !rows.isEmpty()) {
                const bool drop = rows.size() > 1 && dice.chance(30);
                QString set = QStringLiteral("qty=%1").arg(1 + dice.below(20));
                if (b.kind != Kind::Transfer && dice.chance(40))
                    set += QStringLiteral(",storeid=%1").arg(dice.chance(50) ? storeA : storeB);
                what = QStringLiteral("change %1").arg(QString::fromLatin1(infoOf(b.kind).name));
                a = change(b, dice.pick(rows), set, drop, dice.chance(30) ? 1 : 0);
                what += drop ? QStringLiteral(" deleting a row") : QStringLiteral(" ") + set;
            } else if (op < 50) {
                what = QStringLiteral("audit %1").arg(QString::fromLatin1(infoOf(b.kind).name));
                a = audit(b);
            } else if (op < 80) {
                what = QStringLiteral("un-audit %1").arg(QString::fromLatin1(infoOf(b.kind).name));
                a = unaudit(b);
            } else {
                what = QStringLiteral("delete %1").arg(QString::fromLatin1(infoOf(b.kind).name));
                a = remove(b);
            }
            label = what.section(' ', 0, 2);
            what += QStringLiteral(" %1 (state %2)").arg(b.id).arg(state);
        }
        tally.add(label.isEmpty() ? what : label, a.status == S_OK_, a.result.value(0));
        if (const qsizetype had = dropped.size(); (markDropped(dropped), dropped.size() != had) &&
                                                   qEnvironmentVariableIsSet("VENDREL_LEDGER_VERBOSE"))
            std::printf("step %d (%s): value dropped, now %s\n", step, qPrintable(what),
                        qPrintable(QStringList(dropped.begin(), dropped.end()).join(", ")));
        const QStringList wrong = unexplained();
        ASSERT_TRUE(wrong.isEmpty()) << stepFailure(seed, step, what, asClerk, a, wrong);
    }
    // Enough of each kind of step happened for the life to mean something.
    EXPECT_GT(tally.moved(), steps / 3) << "seed " << seed;

    // The end: every bill un-audited and deleted, the administrator's way; generated
    // stock bills go with their sources.
    actAs(admin, true);
    for (const auto &r : acc().query("select counteractid, billtype from ac_counteract where baddebt = 1").rows)
        EXPECT_EQ(simple(AA_BaddebtAnnul, {"1", r.value(1).toString(), r.value(0).toString()}).status, S_OK_);
    bool broken = false;
    auto undoOne = [&](const Bill &b) {
        return undoChecked(
            b, [&] { return unexplained(); }, dropped, broken, seed);
    };
    // Cash bills first (an advance goes once what settled it went), then the stock bills
    // newest move first, so that each move comes back onto what it left and a cost
    // adjustment finds its stock as it left it; then the rest, round by round.
    for (int round = 0; round < 6; ++round) {
        bool changed = false;
        for (qsizetype i = bills.size() - 1; i >= 0; --i)
            if ((bills[i].kind == Kind::CashIn || bills[i].kind == Kind::CashOut) && stateOf(bills[i]) == 1)
                changed |= undoOne(bills[i]);
        if (!changed)
            break;
    }
    while (const auto last = newestMove(opening)) {
        const Bill b{last->first == 0   ? Kind::InOut
                     : last->first == 1 ? Kind::Transfer
                                        : Kind::Adjustment,
                     last->second};
        if (!undoOne(b))
            break;
    }
    for (int round = 0; round < 6; ++round) {
        bool changed = false;
        for (const auto &r : acc().query("select inoutid from st_inout where billstate = 1 and referbilltype > 0").rows)
            changed |= undoOne({Kind::InOut, r.value(0).toLongLong()});
        for (qsizetype i = bills.size() - 1; i >= 0; --i) {
            const int state = stateOf(bills[i]);
            if (state == 1)
                changed |= undoOne(bills[i]);
            if (stateOf(bills[i]) == 0)
                changed |= remove(bills[i]).status == S_OK_;
        }
        markDropped(dropped);
        ASSERT_EQ(unexplained().join('\n').toStdString(), "") << "seed " << seed << ", undoing, round " << round;
        if (!changed)
            break;
    }
    QSet<QString> revalued; // goods whose adjustment stays
    const QStringList left = billsLeft(bills, Kind::Adjustment, revalued);
    EXPECT_EQ(left.join('\n').toStdString(), "") << "seed " << seed;
    EXPECT_EQ(count("select count(*) from st_inout where inoutid > ?", {opening}), 0) << "seed " << seed;
    EXPECT_EQ(count("select count(*) from ac_counteract"), 0) << "seed " << seed;
    EXPECT_EQ(count("select count(*) from ac_accountjournal"), 0) << "seed " << seed;
    const Figures after = figures();
    EXPECT_EQ(after.stock.join('\n').toStdString(), before.stock.join('\n').toStdString()) << "seed " << seed;
    EXPECT_EQ(after.partners.join('\n').toStdString(), before.partners.join('\n').toStdString()) << "seed " << seed;
    EXPECT_EQ(after.accounts.join('\n').toStdString(), before.accounts.join('\n').toStdString()) << "seed " << seed;
    expectCostsBack(before, after, dropped, revalued, seed);
    QStringList summary = tally.summary();
    summary << QStringLiteral("goods whose adjustment stays: %1").arg(QStringList(revalued.begin(), revalued.end()).join(", "));
    summary << QStringLiteral("rows that dropped value: %1").arg(QStringList(dropped.begin(), dropped.end()).join(", "));
    if (qEnvironmentVariableIsSet("VENDREL_LEDGER_VERBOSE"))
        std::printf("%s\n", qPrintable(summary.join('\n')));
}

// The second life: requisitions (by hand and quoting the part lines of service orders,
// scrapped and brought back), waste write-offs out of a waste store with the
// manufacturer's receivable and the receipts settling it, shortage applications and the
// purchase orders quoting their rows, stocktaking of good and waste stores,
// scrap/refurbish and dismantle/assemble bills, asset receipts and borrows, among plain
// stock bills; the same dice, checks and rules as the first, with the counters these
// bills keep besides (a part line drawn once, a shortage row's quoted quantity, the
// assets in store and on loan).
TEST_P(LedgerLives, StoreSideBillsKeepBothLedgersAndUndoingEverythingBringsThemBack)
{
    const quint64 seed = envNumber("VENDREL_LEDGER_SEED", 20260602);
    const int steps = int(envNumber("VENDREL_LEDGER_STEPS", 300));
    Dice dice(seed);
    QList<Bill> bills;

    // The second life's account set: a staff store and a waste store beside the two
    // company stores, a set that comes apart into the first two goods, a technician,
    // two assets, and part lines of repair and installation orders in the staff store.
    const qint64 staffStore =
        acc().insert("insert into aa_store (name, typeflag, companyflag) values ('员工仓', 0, 1)", {}, "storeid");
    const qint64 wasteStore =
        acc().insert("insert into aa_store (name, typeflag, companyflag) values ('废品仓', 1, 0)", {}, "storeid");
    const qint64 set =
        acc().insert("insert into aa_goods (tablecode, name, dismounting) values ('T1', '套机', 1)", {}, "goodsid");
    const qint64 technician =
        acc().insert("insert into aa_staff (tablecode, name, salesman) values ('S1', '张工', 1)", {}, "staffid");
    const qint64 assetType = acc().insert("insert into st_assetstype (name, tablecode, levelcode, parentid) values "
                                          "('办公设备', 'A', '0001', -1)",
                                          {}, "assetstypeid");
    QList<qint64> assets;
    for (const char *code : {"ZC-PC", "ZC-DESK"})
        assets << acc().insert("insert into st_assets (tablecode, name, fullname, assetstypeid) values (?, ?, ?, ?)",
                               {QString::fromLatin1(code), QString::fromLatin1(code), QString::fromLatin1(code), assetType},
                               "assetsid");
    QList<std::tuple<int, qint64, qint64>> partLines; // (quote type: 1 installation, 2 repair; line; goods)
    for (int orderKind : {0, 1, 1})
        for (qint64 g : {goods[0], goods[1]}) {
            const qint64 work = acc().insert("insert into aa_workdetail (billtype, billstate, referbillid) values (?, 1, ?)",
                                             {orderKind, 900 + orderKind}, "workdetailid");
            partLines.append({orderKind + 1, acc().insert("insert into aa_goodsdetail (workdetailid, storeid, goodsid, qty) "
                                                          "values (?, ?, ?, 2)",
                                                          {work, staffStore, g}, "goodsdetailid"),
                              g});
        }
    for (const StoreLine &l : QList<StoreLine>{{set, storeA, "20", "100"},
                                               {goods[0], staffStore, "20", "12"},
                                               {goods[1], staffStore, "20", "12"},
                                               {goods[0], wasteStore, "20", "4"},
                                               {goods[1], wasteStore, "20", "4"},
                                               {goods[2], wasteStore, "20", "4"}}) {
        const Answer a = saveInOut(0, {l}, 1);
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log();
    }
    opening = acc().scalar("select max(inoutid) from st_inout").toLongLong();
    const QList<qint64> goodStores{storeA, storeB}, parts{goods[0], goods[1]};
    // The clerk of this life holds every right of these bills (the stock bills' and the
    // cash receipts' too) and works in 甲仓 and the staff store.
    const qint64 keeper = operatorWith(
        {"2200503", "2200504", "2200605", "2200507", "2200607", "2200608", "0400303", "0400304", "0400307", "0400403",
         "0400404", "0400407", "2202103", "2202104", "2202205", "2202107", "2202207", "2202208", "2201703", "2201704",
         "2201805", "2201707", "2201807", "2201808", "2201903", "2201904", "2202005", "2201907", "2202007", "2202008",
         "2200903", "2200904", "2201005", "2200907", "2201007", "2201008", "2201103", "2201104", "2201205", "2201107",
         "2201207", "2201208", "2201303", "2201304", "2201405", "2201307", "2201407", "2201408", "2202703", "2202704",
         "2202805", "2202707", "2202807", "2202808", "2202903", "2202904", "2203005", "2202907", "2203007", "2203008",
         "0300103", "0300104", "0300205", "0300107", "0300207", "0300208"});
    for (qint64 s : {storeA, staffStore})
        acc().exec("insert into aa_staffstore (staffid, storeid) values (?, ?)", {keeper, s});

    // What these bills keep besides the ledgers.
    auto alsoWrong = [&]() {
        QStringList out = unexplained();
        // Every audited stock bill of these kinds has its journal lines (a count that found
        // what the book said may have none), open and scrapped ones none.
        for (const auto &[kind, table, key] :
             {std::tuple{2, "st_bal", "balid"}, std::tuple{3, "st_discombin", "discombinid"},
              std::tuple{4, "st_disrecondition", "disreconditionid"}, std::tuple{6, "st_wastemanage", "wastemanageid"},
              std::tuple{8, "st_draw", "drawid"}})
            for (const auto &r : acc().query(QStringLiteral("select h.%1, h.billstate from %2 h where case when exists "
                                                            "(select 1 from st_stockjournal j where j.family = 2 and "
                                                            "j.kind = %3 and j.billid = h.%1) then 1 else 0 end <> case "
                                                            "when h.billstate = 1 then 1 else 0 end")
                                                 .arg(QString::fromLatin1(key), QString::fromLatin1(table))
                                                 .arg(kind))
                                     .rows)
                if (kind != 2 || r.value(1).toInt() != 1)
                    out << QStringLiteral("%1 %2: state %3 and its journal lines disagree")
                               .arg(QString::fromLatin1(table), r.value(0).toString(), r.value(1).toString());
        // An audited write-off is owed by its manufacturer, in full while nothing settled it.
        for (const auto &r : acc().query("select h.wastemanageid, h.billstate, h.totalamount, (select count(*) from "
                                         "ac_counteract c where c.billtype = 0 and c.chargetype = 14 and c.referbillid = "
                                         "h.wastemanageid and c.companyid = h.providerid and c.totalamount = "
                                         "h.totalamount) from st_wastemanage h")
                                 .rows)
            if (r.value(3).toInt() != (r.value(1).toInt() == 1 ? 1 : 0))
                out << QStringLiteral("write-off %1 (state %2, total %3): %4 items of it")
                           .arg(r.value(0).toString(), r.value(1).toString(), r.value(2).toString(), r.value(3).toString());
        for (const auto &r : acc().query("select counteractid, referbillid from ac_counteract c where c.chargetype = 14 and "
                                         "not exists (select 1 from st_wastemanage h where h.wastemanageid = "
                                         "c.referbillid and h.billstate = 1)")
                                 .rows)
            out << QStringLiteral("item %1 of write-off %2 that is not audited").arg(r.value(0).toString(), r.value(1).toString());
        // A part line is drawn by at most one unscrapped requisition of each kind.
        for (const auto &r : acc().query("select d.referbilltype, d.referbillid, h.billtype, count(*) from st_drawdetail d "
                                         "join st_draw h on h.drawid = d.drawid where d.referbilltype > 0 and "
                                         "h.billstate <> 2 group by d.referbilltype, d.referbillid, h.billtype having "
                                         "count(*) > 1")
                                 .rows)
            out << QStringLiteral("part line %1 (type %2) quoted %3 times by requisitions of kind %4")
                       .arg(r.value(1).toString(), r.value(0).toString(), r.value(3).toString(), r.value(2).toString());
        // A shortage row's quoted quantity is what the order rows quoting it ask for.
        for (const auto &r : acc().query("select d.shortstockdetailid, d.referqty, coalesce((select sum(o.qty) from "
                                         "pp_orderdetail o where o.referbilltype = 3 and o.referbillid = "
                                         "d.shortstockdetailid), 0) from st_shortstockdetail d")
                                 .rows)
            if (Decimal::fromVariant(r.value(1)) != Decimal::fromVariant(r.value(2)))
                out << QStringLiteral("shortage row %1: referqty %2, quoting order rows %3")
                           .arg(r.value(0).toString(), r.value(1).toString(), r.value(2).toString());
        // Assets in store and on loan: what the audited receipts brought, less what is out.
        out << livestest::assetProblems(acc());
        return out;
    };
    ASSERT_EQ(alsoWrong().join('\n').toStdString(), "");
    const Figures before = figures();
    const QString assetsBefore = acc().query("select count(*) from st_assets where instock <> 0 or outstock <> 0")
                                     .rows.first()
                                     .value(0)
                                     .toString();
    livestest::Tally tally;
    QSet<QString> dropped;
    auto idOf = [](const Answer &a) { return a.status == S_OK_ ? a.result.value(2).toLongLong() : 0; };
    auto qtyOf = [&](int most) { return QString::number(1 + dice.below(most)); };
    auto saveBill = [&](Kind k, const QString &cols, const QString &vals, const QStringList &rowCols,
                        const QStringList &rowVals, int audit) {
        QStringList ins;
        for (qsizetype i = 0; i < rowVals.size(); ++i)
            ins << row(infoOf(k).rowKey, rowCols.value(i, rowCols.last()), rowVals[i]);
        return save(
            header(infoOf(k).family, infoOf(k).kind, 1, 0, infoOf(k).key, cols, vals, int(rowVals.size()), audit), ins);
    };

    for (int step = 1; step <= steps; ++step) {
        const bool asClerk = dice.chance(40);
        actAs(asClerk ? keeper : admin, !asClerk);
        QString what, label;
        Answer a;
        Kind made = Kind::InOut;
        const int action = dice.below(100);
        const int auditNow = dice.below(2);
        if (action < 12) {
            // A requisition: drawn from a company store into the staff store, given back,
            // or waste handed in; draws and waste may quote part lines.
            const int type = dice.below(3);
            const qint64 company = dice.pick(goodStores);
            QString cols = QStringLiteral("billdate,opid,billtype,salesmanid");
            QString vals = QStringLiteral("'2026-06-01',57,%1,%2").arg(type).arg(technician);
            const qint64 out = type == 0 ? company : type == 1 ? staffStore : 0;
            const qint64 in = type == 0 ? staffStore : type == 1 ? company : wasteStore;
            if (out)
                cols += ",outstoreid", vals += QStringLiteral(",%1").arg(out);
            cols += ",instoreid", vals += QStringLiteral(",%1").arg(in);
            QStringList rows;
            for (int i = 0, n = 1 + dice.below(2); i < n; ++i) {
                if (type != 1 && dice.chance(40)) {
                    const auto &[quote, line, g] = partLines[dice.below(int(partLines.size()))];
                    rows << QStringLiteral("%1,%2,0,0,%3,%4").arg(g).arg(qtyOf(3)).arg(quote).arg(line);
                } else
                    rows << QStringLiteral("%1,%2,0,0,0,0").arg(dice.pick(goods)).arg(qtyOf(15));
            }
            what = QStringLiteral("new requisition of kind %1").arg(type);
            made = Kind::Draw;
            a = saveBill(made, cols, vals, {"goodsid,qty,price,goodsamount,referbilltype,referbillid"}, rows, auditNow);
        } else if (action < 20) {
            what = "new waste write-off";
            made = Kind::WriteOff;
            QStringList rows;
            for (int i = 0, n = 1 + dice.below(2); i < n; ++i)
                rows << QStringLiteral("%1,%2,%3,0").arg(dice.pick(goods)).arg(qtyOf(8)).arg(2 + dice.below(9));
            a = saveBill(made, "billdate,opid,providerid,storeid",
                         QStringLiteral("'2026-06-01',57,%1,%2").arg(dice.pick(providers)).arg(wasteStore),
                         {"goodsid,qty,price,goodsamount"}, rows, auditNow);
        } else if (action < 26) {
            what = "new shortage application";
            made = Kind::Shortage;
            a = saveBill(made, "billdate,opid,billtype", QStringLiteral("'2026-06-01',57,%1").arg(dice.below(4)),
                         {"goodsid,qty"}, {QStringLiteral("%1,%2").arg(dice.pick(goods)).arg(qtyOf(10))}, auditNow);
        } else if (action < 31) {
            // A purchase order quoting a row of an audited shortage application.
            const RowPacket open = acc().query("select d.shortstockdetailid, d.goodsid from st_shortstockdetail d join "
                                               "st_shortstock h on h.shortstockid = d.shortstockid where h.billstate = 1 "
                                               "order by d.shortstockdetailid");
            what = "new purchase order";
            if (open.rows.isEmpty()) {
                tally.refused[what + " (no shortage)"]++;
                continue;
            }
            const auto &r = open.rows[dice.below(int(open.rows.size()))];
            made = Kind::Order;
            a = saveBill(made, "billdate,opid,providerid",
                         QStringLiteral("'2026-06-01',57,%1").arg(dice.pick(providers)),
                         {"goodsid,qty,oldprice,disc,newprice,taxrate,amount,taxamount,goodsamount,referqty,notqty,"
                          "referbilltype,referbillid"},
                         {QStringLiteral("%1,%2,10,1,10,0,0,0,0,0,0,3,%3")
                              .arg(r.value(1).toString())
                              .arg(qtyOf(6))
                              .arg(r.value(0).toString())},
                         auditNow);
        } else if (action < 37) {
            // A count of a good or the waste store: the book figures the client sends are
            // stale on purpose (the server takes its own at the audit).
            const bool waste = dice.chance(30);
            const qint64 s = waste ? wasteStore : dice.pick(goodStores);
            what = QStringLiteral("new stocktaking of %1").arg(waste ? "the waste store" : "a good store");
            made = Kind::Count;
            QStringList rows;
            QList<qint64> left = goods;
            for (int i = 0, n = 1 + dice.below(2); i < n; ++i)
                rows << QStringLiteral("%1,%2,99,1,0,0").arg(left.takeAt(dice.below(int(left.size())))).arg(dice.below(50));
            a = saveBill(made, "billdate,opid,billtype,storeid",
                         QStringLiteral("'2026-06-01',57,%1,%2").arg(waste ? 1 : 0).arg(s),
                         {"goodsid,qty,accqty,price,plqty,plamount"}, rows, auditNow);
        } else if (action < 44) {
            const int type = dice.below(2);
            what = type ? "new refurbish" : "new scrap";
            made = Kind::Recondition;
            a = saveBill(made, "billdate,opid,billtype,outstoreid,instoreid",
                         QStringLiteral("'2026-06-01',57,%1,%2,%3").arg(type).arg(dice.pick(goodStores)).arg(wasteStore),
                         {"goodsid,qty,price,goodsamount"},
                         {QStringLiteral("%1,%2,0,0").arg(dice.pick(goods)).arg(qtyOf(8))}, auditNow);
        } else if (action < 51) {
            // A set taken apart into the first two goods, or put together from them; the
            // amounts are weights (all 0: by quantity).
            const int type = dice.below(2);
            what = type ? "new assemble" : "new dismantle";
            made = Kind::Combine;
            QStringList rows;
            for (qint64 g : parts)
                rows << QStringLiteral("%1,%2,%3,0,%4")
                            .arg(g)
                            .arg(dice.pick(goodStores))
                            .arg(qtyOf(3))
                            .arg(dice.chance(50) ? 0 : 10 + dice.below(90));
            a = saveBill(made, "billdate,opid,billtype,storeid,goodsid,qty",
                         QStringLiteral("'2026-06-01',57,%1,%2,%3,%4").arg(type).arg(dice.pick(goodStores)).arg(set).arg(qtyOf(3)),
                         {"goodsid,storeid,qty,price,goodsamount"}, rows, auditNow);
        } else if (action < 55) {
            what = "new asset receipt";
            made = Kind::AssetIn;
            a = saveBill(made, "billdate,opid,providerid", QStringLiteral("'2026-06-01',57,%1").arg(dice.pick(providers)),
                         {"assetsid,qty,newprice,amount"},
                         {QStringLiteral("%1,%2,%3,0").arg(dice.pick(assets)).arg(qtyOf(4)).arg(100 + dice.below(900))},
                         auditNow);
        } else if (action < 60) {
            const int type = dice.below(2);
            what = type ? "new asset return" : "new asset borrow";
            made = Kind::AssetBorrow;
            a = saveBill(made, "billdate,opid,billtype,salesmanid",
                         QStringLiteral("'2026-06-01',57,%1,%2").arg(type).arg(technician), {"assetsid,qty"},
                         {QStringLiteral("%1,%2").arg(dice.pick(assets)).arg(qtyOf(3))}, auditNow);
        } else if (action < 65) {
            const bool out = dice.chance(50);
            what = out ? "new stock-out bill" : "new stock-in bill";
            const qint64 s = dice.chance(25) ? wasteStore : dice.chance(25) ? staffStore : dice.pick(goodStores);
            a = saveInOut(out ? 1 : 0,
                          {{dice.pick(goods), s, qtyOf(out ? 20 : 10), QString::number(3 + dice.below(20)) + ".5"}},
                          auditNow);
        } else if (action < 71) {
            // A receipt of what a manufacturer owes for its write-offs.
            const qint64 partner = dice.pick(providers);
            auto items = openItems(partner, 0);
            what = "new cash receipt";
            if (items.isEmpty()) {
                tally.refused[what + " (nothing open)"]++;
                continue;
            }
            const auto item = dice.pick(items);
            const Decimal part = partOf(dice, item.second);
            made = Kind::CashIn;
            a = saveCash(0, 0, partner, dice.pick(accounts), {{item.first, part.toString()}}, part.toString(),
                         QStringLiteral("0"), auditNow);
        } else if (action < 75) {
            // 折废 and 反折废 of a requisition.
            const RowPacket draws = acc().query("select drawid, billstate from st_draw where billstate in (0, 2) order by drawid");
            what = "scrap requisition";
            if (draws.rows.isEmpty()) {
                tally.refused[what + " (none)"]++;
                continue;
            }
            const auto &r = draws.rows[dice.below(int(draws.rows.size()))];
            const bool back = r.value(1).toInt() == 2;
            label = back ? QStringLiteral("unscrap requisition") : QStringLiteral("scrap requisition");
            what = label + QStringLiteral(" %1").arg(r.value(0).toString());
            a = simple(AA_NoPassDelBill, {"2", "2", back ? "13" : "12", r.value(0).toString(), "57"});
        } else {
            if (bills.isEmpty())
                continue;
            const Bill b = bills[dice.below(int(bills.size()))];
            const int state = stateOf(b);
            if (state < 0)
                continue;
            const int op = dice.below(100);
            const QList<qint64> rows =
                b.kind == Kind::CashIn || b.kind == Kind::Count || b.kind == Kind::Combine ? QList<qint64>() : rowsOf(b);
            if (op < 15 && !rows.isEmpty()) {
                const bool drop = rows.size() > 1 && dice.chance(30);
                const QString set2 = QStringLiteral("qty=%1").arg(1 + dice.below(12));
                what = QStringLiteral("change %1").arg(QString::fromLatin1(infoOf(b.kind).name));
                a = change(b, dice.pick(rows), set2, drop, dice.chance(30) ? 1 : 0);
                what += drop ? QStringLiteral(" deleting a row") : QStringLiteral(" ") + set2;
            } else if (op < 50) {
                what = QStringLiteral("audit %1").arg(QString::fromLatin1(infoOf(b.kind).name));
                a = audit(b);
            } else if (op < 80) {
                what = QStringLiteral("un-audit %1").arg(QString::fromLatin1(infoOf(b.kind).name));
                a = unaudit(b);
            } else {
                what = QStringLiteral("delete %1").arg(QString::fromLatin1(infoOf(b.kind).name));
                a = remove(b);
            }
            label = what.section(' ', 0, 1);
            if (label.startsWith(QLatin1String("change")))
                label = QStringLiteral("change ") + QString::fromLatin1(infoOf(b.kind).name);
            else
                label = what;
            what += QStringLiteral(" %1 (state %2)").arg(b.id).arg(state);
        }
        if (const qint64 id = idOf(a); id && label.isEmpty())
            bills.append({made, id});
        tally.add(label.isEmpty() ? what : label, a.status == S_OK_, a.result.value(0));
        markDropped(dropped);
        const QStringList wrong = alsoWrong();
        ASSERT_TRUE(wrong.isEmpty()) << stepFailure(seed, step, what, asClerk, a, wrong);
    }
    EXPECT_GT(tally.moved(), steps / 3) << "seed " << seed;
    if (qEnvironmentVariableIsSet("VENDREL_LEDGER_VERBOSE")) {
        QStringList summary = tally.summary();
        summary << QStringLiteral("rows that dropped value: %1").arg(QStringList(dropped.begin(), dropped.end()).join(", "));
        std::printf("%s\n", qPrintable(summary.join('\n')));
    }

    // The end, the administrator's way: the cash receipts first (a write-off goes back
    // once nothing settles it), then the stock moves newest first, then the rest round
    // by round (orders before the shortages they quote).
    actAs(admin, true);
    bool broken = false;
    auto undoOne = [&](const Bill &b) { return undoChecked(b, alsoWrong, dropped, broken, seed); };
    for (qsizetype i = bills.size() - 1; i >= 0; --i)
        if (bills[i].kind == Kind::CashIn && stateOf(bills[i]) == 1)
            undoOne(bills[i]);
    const QMap<int, Kind> byJournalKind{{0, Kind::InOut},       {2, Kind::Count},    {3, Kind::Combine},
                                        {4, Kind::Recondition}, {6, Kind::WriteOff}, {8, Kind::Draw}};
    QString stuck;
    while (const auto last = newestMove(opening)) {
        const Bill b{byJournalKind.value(last->first, Kind::InOut), last->second};
        if (!undoOne(b)) {
            stuck = QStringLiteral("%1 %2: %3")
                        .arg(QString::fromLatin1(infoOf(b.kind).name))
                        .arg(b.id)
                        .arg(unaudit(b).result.value(0));
            break;
        }
    }
    // A move may not go back newest first when an earlier incoming move was taken back in
    // the life (the stock before it is no longer there): the rounds below go on.
    if (!stuck.isEmpty() && qEnvironmentVariableIsSet("VENDREL_LEDGER_VERBOSE"))
        std::printf("newest first stopped at %s\n", qPrintable(stuck));
    // Asset receipts go once nothing is lent: a borrow and the return that brought it
    // back cannot go while what they moved was taken out of the store.
    for (int round = 0; round < 10; ++round) {
        bool changed = false;
        for (qsizetype i = bills.size() - 1; i >= 0; --i) {
            const bool lent = count("select count(*) from st_assetsborrow where billstate = 1") > 0;
            if (stateOf(bills[i]) == 1 && !(bills[i].kind == Kind::AssetIn && lent))
                changed |= undoOne(bills[i]);
            if (const int state = stateOf(bills[i]); state == 0 || state == 2)
                changed |= remove(bills[i]).status == S_OK_;
        }
        ASSERT_EQ(alsoWrong().join('\n').toStdString(), "") << "seed " << seed << ", undoing, round " << round;
        if (!changed)
            break;
    }
    QStringList left;
    for (const Bill &b : bills)
        if (const int state = stateOf(b); state >= 0)
            left << QStringLiteral("%1 %2 (state %3): %4")
                        .arg(QString::fromLatin1(infoOf(b.kind).name))
                        .arg(b.id)
                        .arg(state)
                        .arg(state == 1 ? unaudit(b).result.value(0) : remove(b).result.value(0));
    EXPECT_EQ(left.join('\n').toStdString(), "") << "seed " << seed;
    EXPECT_EQ(count("select count(*) from st_inout where inoutid > ?", {opening}), 0) << "seed " << seed;
    EXPECT_EQ(count("select count(*) from ac_counteract"), 0) << "seed " << seed;
    EXPECT_EQ(count("select count(*) from ac_accountjournal"), 0) << "seed " << seed;
    EXPECT_EQ(
        count("select count(*) from st_stockjournal where not (family = 2 and kind = 0 and billid <= ?)", {opening}), 0)
        << "seed " << seed;
    Figures after = figures();
    dropNewStoreRows(after, before, seed);
    EXPECT_EQ(after.stock.join('\n').toStdString(), before.stock.join('\n').toStdString()) << "seed " << seed;
    EXPECT_EQ(after.partners.join('\n').toStdString(), before.partners.join('\n').toStdString()) << "seed " << seed;
    EXPECT_EQ(after.accounts.join('\n').toStdString(), before.accounts.join('\n').toStdString()) << "seed " << seed;
    EXPECT_EQ(acc().query("select count(*) from st_assets where instock <> 0 or outstock <> 0").rows.first().value(0).toString(),
              assetsBefore);
    // Costs within rounding where the rows kept their value all along (as in the first life).
    expectCostsBack(before, after, dropped, {}, seed);
}

INSTANTIATE_TEST_SUITE_P(Backends, LedgerLives, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
