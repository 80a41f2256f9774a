// SPDX-License-Identifier: GPL-3.0-or-later
// Whole lives of serial-numbered goods on both backends: from a fixed seed, a few
// hundred steps over two serialised goods and a plain one in two stores, through the
// real methods. Goods come in on purchase receipts, in/out bills, sale returns and counts
// that find a unit, go out on sale-outs, returns to the provider, in/out bills and counts
// that miss one, and move between the stores on transfers; every move of serialised goods
// gets its serial bill at once (some with second numbers, a returned unit with the
// numbers it left with). Now and then a serial bill is sent wrong on purpose (a number in
// stock, a number twice, a record already gone out, a record twice) and must be refused
// without trace, and now and then an audited bill is deleted or un-audited and deleted,
// which the serial records it carries must forbid. The test keeps its own book of the
// numbers in stock and of the customer each sold number went to. After every step the
// numbers and second numbers in stock are the book's, no number stands twice in stock,
// the stock ledger's checks find nothing and each serialised goods has as many units in
// stock as numbers (over all stores: a serial record keeps no store, moves inside the
// company change none); at the end, un-auditing every bill newest first leaves every
// serial record as it was, is refused for every numbered bill and is never refused for
// serial records to a bill that has none (stock it would take back may still hold it).
//
// A failure names the seed and the step; VENDREL_SERIAL_SEED and VENDREL_SERIAL_STEPS
// replay another seed or a longer life, VENDREL_SERIAL_VERBOSE prints what the steps did.
#include "common/protocol.h"
#include "lives.h"
#include "server/core/stockledger.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QSet>

#include <cstdio>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

using livestest::Dice;
using livestest::envNumber;
using livestest::header;
using livestest::row;

const QString kSerialised = QStringLiteral("该单据已录入序列号，不能反审核！");

enum class Kind { Sale, InOut, Transfer, Purchase, Count };

struct Bill {
    Kind kind;
    qint64 id;
    bool serialised; // a serial record names one of its movements
};

// A movement row a serial bill quotes: its code, bill and row.
struct Movement {
    int code = 0;
    qint64 bill = 0, line = 0;
};

class SerialLives : public MethodTest {
protected:
    void prepare() override
    {
        storeA = acc().insert("insert into aa_store (name, typeflag) values ('甲仓', 0)", {}, "storeid");
        storeB = acc().insert("insert into aa_store (name, typeflag) values ('乙仓', 0)", {}, "storeid");
        serialGoods = {
            acc().insert("insert into aa_goods (tablecode, name, checksn) values ('K1', '空调', 1)", {}, "goodsid"),
            acc().insert("insert into aa_goods (tablecode, name, checksn) values ('B1', '冰箱', 1)", {}, "goodsid")};
        plain = acc().insert("insert into aa_goods (tablecode, name) values ('Y1', '遥控器')", {}, "goodsid");
        customers = {acc().insert("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid"),
                     acc().insert("insert into aa_company (name, customer) values ('赵六', 1)", {}, "companyid")};
        provider = acc().insert("insert into aa_company (name, provider) values ('海风电器', 1)", {}, "companyid");
        // The stock of sales and purchases moves at their audit, so that the serial bill can
        // follow at once.
        acc().exec("update xt_accountset set purchaseinout = 1, saleinout = 1, fixedusedstock = 0");
    }

    Answer save(const QStringList &head, QStringList ins = {}, QStringList upd = {})
    {
        return call(AA_EditBill,
                    {texts(head), texts(ins << QString()), texts(upd << QString()), texts({QString()}), QVariant()}, 4);
    }
    static qint64 idOf(const Answer &a) { return a.status == S_OK_ ? a.result.value(2).toLongLong() : 0; }

    // An audited in/out bill by hand of one row: billtype 0 in, 1 out.
    Answer inOut(int billtype, qint64 goods, qint64 store, int qty)
    {
        return save(header(2, 0, 1, 0, "inoutid", "billdate,opid,billtype",
                           QStringLiteral("'2026-06-01',57,%1").arg(billtype), 1, 1),
                    row("inoutdetailid", "goodsid,storeid,qty,price,goodsamount,referbilltype",
                        QStringLiteral("%1,%2,%3,10,0,0").arg(goods).arg(store).arg(qty)));
    }
    // An audited sale-out (billtype 0) or return (1) of one row, its stock moved at once.
    Answer sale(int billtype, qint64 customer, qint64 goods, qint64 store, int qty)
    {
        return save(header(1, 1, 1, 0, "saleid", "billtype,saletype,billdate,typeflag,opid,customerid",
                           QStringLiteral("%1,0,'2026-06-01',1,57,%2").arg(billtype).arg(customer), 1, 1),
                    row("saledetailid",
                        "goodsid,storeid,qty,oldprice,disc,newprice,taxrate,amount,goodsamount,discamount,qift,deliver,"
                        "typeflag",
                        QStringLiteral("%1,%2,%3,20,1,20,0,0,0,0,0,0,0").arg(goods).arg(store).arg(qty)));
    }
    // An audited purchase receipt (billtype 0) or return (1) of one row.
    Answer purchase(int billtype, qint64 goods, qint64 store, int qty)
    {
        return save(header(0, 1, 1, 0, "purchaseid", "billdate,opid,billtype,providerid,totalamount",
                           QStringLiteral("'2026-06-01',57,%1,%2,0").arg(billtype).arg(provider), 1, 1),
                    row("purchasedetailid",
                        "storeid,goodsid,qty,oldprice,disc,newprice,taxrate,amount,taxamount,goodsamount,rebatesamount,"
                        "pull,referqty,referbilltype,referbillid",
                        QStringLiteral("%1,%2,%3,12,1,12,0,0,0,0,0,0,0,0,0").arg(store).arg(goods).arg(qty)));
    }
    // An audited count of one goods in a store.
    Answer count(qint64 goods, qint64 store, int counted)
    {
        return save(header(2, 2, 1, 0, "balid", "billdate,opid,billtype,storeid",
                           QStringLiteral("'2026-06-01',57,0,%1").arg(store), 1, 1),
                    row("baldetailid", "goodsid,qty,accqty,price,plqty,plamount",
                        QStringLiteral("%1,%2,0,1,0,0").arg(goods).arg(counted)));
    }
    Answer transfer(qint64 goods, qint64 from, qint64 to, int qty)
    {
        return save(header(2, 1, 1, 0, "allotid", "billdate,opid,billtype,outstoreid,instoreid",
                           QStringLiteral("'2026-06-01',57,0,%1,%2").arg(from).arg(to), 1, 1),
                    row("allotdetailid", "goodsid,qty,price,goodsamount,referbilltype,referbillid",
                        QStringLiteral("%1,%2,0,0,0,0").arg(goods).arg(qty)));
    }
    // The movement of a bill's one row: an in/out bill's own, a sale's through its
    // generated in/out bill.
    Movement movementOf(const Bill &b)
    {
        if (b.kind == Kind::InOut)
            return {10, b.id,
                    acc().scalar("select inoutdetailid from st_inoutdetail where inoutid = ?", {b.id}).toLongLong()};
        if (b.kind == Kind::Count)
            return {
                5, b.id,
                acc()
                    .scalar("select detailid from st_stockjournal where family = 2 and kind = 2 and billid = ?", {b.id})
                    .toLongLong()};
        if (b.kind == Kind::Purchase) {
            const RowPacket r =
                acc().query("select h.inoutid, d.inoutdetailid from st_inout h join st_inoutdetail d on "
                            "d.inoutid = h.inoutid where h.referbilltype in (1, 21) and h.referbillid = ?",
                            {b.id});
            if (r.rows.size() != 1)
                return {};
            return {1, r.rows.first().value(0).toLongLong(), r.rows.first().value(1).toLongLong()};
        }
        // A retail sale's stock bill is kept under 2 (its return's 22), a wholesale one's under 3 (23).
        const RowPacket r = acc().query("select h.referbilltype % 20, h.inoutid, d.inoutdetailid from st_inout h join "
                                        "st_inoutdetail d on d.inoutid = h.inoutid where h.referbilltype in (2, 3, 22, "
                                        "23) and h.referbillid = ?",
                                        {b.id});
        if (r.rows.size() != 1)
            return {};
        return {r.rows.first().value(0).toInt(), r.rows.first().value(1).toLongLong(),
                r.rows.first().value(2).toLongLong()};
    }

    static QStringList serialHeader(int type, int inserted, int updated)
    {
        return {"2",
                "9",
                "1",
                "0",
                "goodssnid",
                "billdate,opid,billtype",
                QStringLiteral("'2026-06-02',57,%1").arg(type),
                QString::number(inserted),
                QString::number(updated),
                "0",
                "57",
                "1",
                ""};
    }
    // numbers: each a number 1 with its second number, when it has one, after a comma.
    Answer serialsIn(const Movement &m, qint64 goods, const QStringList &numbers)
    {
        QStringList ins;
        for (const QString &n : numbers)
            ins << "inreferbilltype,inreferbillid,inreferdetailid,goodsid,sn1,sn2"
                << QStringLiteral("%1,%2,%3,%4,'%5',''")
                       .arg(m.code)
                       .arg(m.bill)
                       .arg(m.line)
                       .arg(goods)
                       .arg(n.section(',', 0, 0))
                << "goodssn1detailid=0" << n.section(',', 1) << "goodssn1detailid";
        return save(serialHeader(0, int(numbers.size()), 0), ins);
    }
    Answer serialsOut(const Movement &m, const QList<qint64> &records)
    {
        QStringList upd;
        for (qint64 r : records)
            upd << QStringLiteral("outreferbilltype=%1,outreferbillid=%2,outreferdetailid=%3")
                       .arg(m.code)
                       .arg(m.bill)
                       .arg(m.line)
                << QString() << QString::number(r) << QStringLiteral("goodssn1detailid=%1").arg(r);
        return save(serialHeader(1, 0, int(records.size())), {}, upd);
    }
    // The second numbers in stock of a goods.
    QSet<QString> secondsInStock(qint64 goods)
    {
        QSet<QString> out;
        for (const auto &r : acc()
                                 .query("select s.sn2 from st_goodssn2detail s join st_goodssn1detail r on "
                                        "r.goodssn1detailid = s.ingoodssn1detailid where r.goodsid = ? and "
                                        "s.billstate = 0",
                                        {goods})
                                 .rows)
            out.insert(r.value(0).toString());
        return out;
    }
    // The record in stock of a number, 0 when none.
    qint64 inStock(qint64 goods, const QString &sn)
    {
        return acc()
            .scalar("select goodssn1detailid from st_goodssn1detail where goodsid = ? and sn1 = ? and billstate = 0",
                    {goods, sn})
            .toLongLong();
    }
    qint64 anyOut(qint64 goods)
    {
        return acc()
            .scalar("select min(goodssn1detailid) from st_goodssn1detail where goodsid = ? and billstate = 1", {goods})
            .toLongLong();
    }
    Decimal stockOf(qint64 goods, qint64 store)
    {
        return Decimal::fromVariant(acc().scalar(
            "select coalesce(sum(stock), 0) from aa_partstore where goodsid = ? and storeid = ?", {goods, store}));
    }
    int stateOf(const Bill &b)
    {
        static const char *const heads[][2] = {{"ss_sale", "saleid"},
                                               {"st_inout", "inoutid"},
                                               {"st_allot", "allotid"},
                                               {"pp_purchase", "purchaseid"},
                                               {"st_bal", "balid"}};
        const auto &h = heads[int(b.kind)];
        const RowPacket r = acc().query(QStringLiteral("select billstate from %1 where %2 = ?")
                                            .arg(QString::fromLatin1(h[0]), QString::fromLatin1(h[1])),
                                        {b.id});
        return r.rows.isEmpty() ? -1 : r.rows.first().value(0).toInt();
    }
    Answer undo(const Bill &b, int operation)
    {
        static const int families[] = {1, 2, 2, 0, 2}, kinds[] = {1, 0, 1, 1, 2};
        const int family = families[int(b.kind)], kind = kinds[int(b.kind)];
        return simple(AA_NoPassDelBill, {QString::number(family), QString::number(operation), QString::number(kind),
                                         QString::number(b.id), "57"});
    }

    // The serial records as the database holds them: "id goods sn1 state out-bill".
    QStringList records()
    {
        QStringList out;
        for (const auto &r : acc()
                                 .query("select goodssn1detailid, goodsid, sn1, billstate, outgoodssnid from "
                                        "st_goodssn1detail order by goodssn1detailid")
                                 .rows)
            out << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(r[0].toString(), r[1].toString(), r[2].toString(), r[3].toString(), r[4].toString());
        return out;
    }

    // Where the database and the book of numbers in stock disagree.
    QStringList unexplained(const QMap<qint64, QSet<QString>> &book, const QMap<QString, QString> &secondOf)
    {
        QStringList out = stock::check(acc());
        for (qint64 g : serialGoods) {
            QSet<QString> held;
            for (const auto &r :
                 acc().query("select sn1 from st_goodssn1detail where goodsid = ? and billstate = 0", {g}).rows) {
                const QString sn = r.value(0).toString();
                if (held.contains(sn))
                    out << QStringLiteral("number %1 of goods %2 stands twice in stock").arg(sn).arg(g);
                held.insert(sn);
            }
            if (held != book.value(g)) {
                QStringList have(held.begin(), held.end()), want;
                for (const QString &s : book.value(g))
                    want << s;
                have.sort();
                want.sort();
                out << QStringLiteral("goods %1 holds the numbers [%2], the bills say [%3]")
                           .arg(g)
                           .arg(have.join(' '), want.join(' '));
            }
            QSet<QString> seconds;
            for (const QString &sn : held)
                if (const QString s2 = secondOf.value(QStringLiteral("%1 %2").arg(g).arg(sn)); !s2.isEmpty())
                    seconds.insert(s2);
            if (secondsInStock(g) != seconds)
                out << QStringLiteral("goods %1 holds %2 second numbers in stock, the bills say %3")
                           .arg(g)
                           .arg(secondsInStock(g).size())
                           .arg(seconds.size());
            const Decimal units = Decimal::fromVariant(
                acc().scalar("select coalesce(sum(stock), 0) from aa_partstore where goodsid = ?", {g}));
            if (units != Decimal::fromInt(int(held.size())))
                out << QStringLiteral("goods %1: %2 units in stock, %3 numbers")
                           .arg(g)
                           .arg(units.toString())
                           .arg(held.size());
        }
        return out;
    }
    QString log() const { return fx->errorLogLines().join('\n'); }

    qint64 storeA = 0, storeB = 0, plain = 0, provider = 0;
    QList<qint64> serialGoods, customers;
};

TEST_P(SerialLives, EveryStepKeepsEveryNumberWhereTheAuditedBillsPutItAndUndoingSparesTheNumbered)
{
    const quint64 seed = envNumber("VENDREL_SERIAL_SEED", 20261231);
    const int steps = int(envNumber("VENDREL_SERIAL_STEPS", 300));
    Dice dice(seed);
    QList<Bill> bills;
    QMap<qint64, QSet<QString>> book; // goods → numbers in stock
    QMap<QString, qint64> soldTo;     // "goods sn" → the customer of its last sale
    QMap<qint64, int> issued;         // goods → numbers made so far
    QMap<QString, QString> secondOf;  // "goods sn" → its second number, if it has one
    QMap<QString, int> done;          // what the steps did, for VENDREL_SERIAL_VERBOSE
    const QList<qint64> stores{storeA, storeB};
    auto fresh = [&](qint64 g) { return QStringLiteral("G%1-%2").arg(g).arg(++issued[g], 4, 10, QChar('0')); };
    const bool verbose = qEnvironmentVariableIsSet("VENDREL_SERIAL_VERBOSE");

    for (int step = 1; step <= steps; ++step) {
        QString what;
        QStringList wrong;
        auto expect = [&](bool ok, const QString &why) {
            if (!ok)
                wrong << why;
        };
        const qint64 g = dice.pick(serialGoods);
        const int action = dice.below(100);
        // Numbers for an inbound movement: fresh ones, or a sold number coming back.
        auto numbersIn = [&](const Movement &m, QStringList numbers) {
            if (dice.chance(15) && !book.value(g).isEmpty()) {
                // A number in stock again: refused, nothing written.
                QStringList bad = numbers;
                bad.last() = *book.value(g).begin();
                const QStringList was = records();
                const Answer a = serialsIn(m, g, bad);
                expect(a.status != S_OK_ && records() == was, "a number in stock was taken in again");
            } else if (dice.chance(10) && numbers.size() > 1) {
                QStringList bad = numbers;
                bad.last() = bad.first().toLower();
                const QStringList was = records();
                const Answer a = serialsIn(m, g, bad);
                expect(a.status != S_OK_ && records() == was, "one number twice on one bill was taken in");
            }
            QStringList withSeconds;
            for (const QString &n : numbers) {
                const QString s2 = secondOf.value(QStringLiteral("%1 %2").arg(g).arg(n));
                withSeconds << (s2.isEmpty() ? n : n + ',' + s2);
            }
            const Answer a = serialsIn(m, g, withSeconds);
            expect(a.status == S_OK_, "the serial bill was refused: " + a.result.value(0) + '\n' + log());
            if (a.status == S_OK_)
                for (const QString &n : numbers)
                    book[g].insert(n);
            return a.status == S_OK_;
        };
        // Records in stock for an outbound movement of qty units.
        auto numbersOut = [&](const Movement &m, int qty, qint64 customer) {
            QStringList chosen;
            QList<qint64> ids;
            QStringList all(book.value(g).begin(), book.value(g).end());
            all.sort();
            while (chosen.size() < qty) {
                const QString sn = all.takeAt(dice.below(int(all.size())));
                chosen << sn;
                ids << inStock(g, sn);
            }
            if (const qint64 gone = anyOut(g); gone > 0 && dice.chance(15)) {
                QList<qint64> bad = ids;
                bad.last() = gone;
                const QStringList was = records();
                const Answer a = serialsOut(m, bad);
                expect(a.status != S_OK_ && records() == was, "a number gone out went out again");
            }
            if (qty > 1 && dice.chance(10)) {
                QList<qint64> bad = ids;
                bad.last() = bad.first();
                const QStringList was = records();
                const Answer a = serialsOut(m, bad);
                expect(a.status != S_OK_ && records() == was, "one record went out twice on one bill");
            }
            const Answer a = serialsOut(m, ids);
            expect(a.status == S_OK_, "the serial bill was refused: " + a.result.value(0) + '\n' + log());
            if (a.status == S_OK_)
                for (const QString &n : chosen) {
                    book[g].remove(n);
                    if (customer)
                        soldTo.insert(QStringLiteral("%1 %2").arg(g).arg(n), customer);
                }
            return a.status == S_OK_;
        };
        // A store holding at least one unit of g, 0 when none.
        auto storeWith = [&]() {
            QList<qint64> with;
            for (qint64 s : stores)
                if (stockOf(g, s) >= Decimal::fromInt(1))
                    with << s;
            return with.isEmpty() ? qint64(0) : dice.pick(with);
        };
        auto unitsIn = [&](qint64 s) { return int(stockOf(g, s).rounded(0).toString().toInt()); };

        if (action < 26) {
            const bool bought = dice.chance(50);
            what = bought ? "goods bought on a purchase receipt" : "goods received on an in/out bill";
            const int qty = 1 + dice.below(3);
            const Answer a = bought ? purchase(0, g, dice.pick(stores), qty) : inOut(0, g, dice.pick(stores), qty);
            expect(a.status == S_OK_, "refused: " + a.result.value(0) + '\n' + log());
            if (a.status == S_OK_) {
                Bill b{bought ? Kind::Purchase : Kind::InOut, idOf(a), false};
                QStringList numbers;
                for (int i = 0; i < qty; ++i) {
                    numbers << fresh(g);
                    if (dice.chance(40))
                        secondOf.insert(QStringLiteral("%1 %2").arg(g).arg(numbers.last()), 'S' + numbers.last());
                }
                b.serialised = numbersIn(movementOf(b), numbers);
                bills << b;
            }
        } else if (action < 52) {
            what = "a sale-out";
            const qint64 s = storeWith();
            if (s == 0)
                continue;
            const int qty = 1 + dice.below(std::min(2, unitsIn(s)));
            const qint64 customer = dice.pick(customers);
            const Answer a = sale(0, customer, g, s, qty);
            expect(a.status == S_OK_, "refused: " + a.result.value(0) + '\n' + log());
            if (a.status == S_OK_) {
                Bill b{Kind::Sale, idOf(a), false};
                b.serialised = numbersOut(movementOf(b), qty, customer);
                bills << b;
            }
        } else if (action < 64) {
            what = "a sold unit returned by its customer";
            QStringList sold;
            for (auto it = soldTo.cbegin(); it != soldTo.cend(); ++it)
                if (it.key().startsWith(QString::number(g) + ' ') && !book.value(g).contains(it.key().section(' ', 1)))
                    sold << it.key();
            if (sold.isEmpty())
                continue;
            const QString key = dice.pick(sold);
            const Answer a = sale(1, soldTo.value(key), g, dice.pick(stores), 1);
            expect(a.status == S_OK_, "refused: " + a.result.value(0) + '\n' + log());
            if (a.status == S_OK_) {
                Bill b{Kind::Sale, idOf(a), false};
                b.serialised = numbersIn(movementOf(b), {key.section(' ', 1)});
                bills << b;
            }
        } else if (action < 70) {
            const bool back = dice.chance(50);
            what = back ? "goods returned to the provider" : "goods issued on an in/out bill";
            const qint64 s = storeWith();
            if (s == 0)
                continue;
            const int qty = 1 + dice.below(std::min(3, unitsIn(s)));
            const Answer a = back ? purchase(1, g, s, qty) : inOut(1, g, s, qty);
            expect(a.status == S_OK_, "refused: " + a.result.value(0) + '\n' + log());
            if (a.status == S_OK_) {
                Bill b{back ? Kind::Purchase : Kind::InOut, idOf(a), false};
                b.serialised = numbersOut(movementOf(b), qty, 0);
                bills << b;
            }
        } else if (action < 75) {
            // A count one unit over or under the book: a number found, or one missing.
            const qint64 s = dice.pick(stores);
            const int units = unitsIn(s);
            const bool found = units == 0 || dice.chance(50);
            what = found ? "a count that found a unit" : "a count that missed a unit";
            const Answer a = count(g, s, units + (found ? 1 : -1));
            expect(a.status == S_OK_, "refused: " + a.result.value(0) + '\n' + log());
            if (a.status == S_OK_) {
                Bill b{Kind::Count, idOf(a), false};
                b.serialised = found ? numbersIn(movementOf(b), {fresh(g)}) : numbersOut(movementOf(b), 1, 0);
                bills << b;
            }
        } else if (action < 83) {
            what = "a transfer";
            const qint64 s = storeWith();
            if (s == 0)
                continue;
            const Answer a = transfer(g, s, s == storeA ? storeB : storeA, 1 + dice.below(unitsIn(s)));
            expect(a.status == S_OK_, "refused: " + a.result.value(0));
            if (a.status == S_OK_)
                bills << Bill{Kind::Transfer, idOf(a), false};
        } else if (action < 88) {
            what = "plain goods received";
            const Answer a = inOut(0, plain, dice.pick(stores), 1 + dice.below(5));
            expect(a.status == S_OK_, "refused: " + a.result.value(0));
            if (a.status == S_OK_)
                bills << Bill{Kind::InOut, idOf(a), false};
        } else {
            // An audited bill un-audited and deleted: refused while a serial record names it.
            QList<int> audited;
            for (int i = 0; i < bills.size(); ++i)
                if (stateOf(bills[i]) == 1)
                    audited << i;
            if (audited.isEmpty())
                continue;
            const Bill b = bills[dice.pick(audited)];
            what = QStringLiteral("an un-audit of %1 %2").arg(int(b.kind)).arg(b.id);
            const QStringList was = records();
            if (dice.chance(30)) {
                // Deleted while audited: never past the serial records.
                const Answer gone = undo(b, 1);
                expect(!b.serialised || (gone.status != S_OK_ && stateOf(b) == 1),
                       "a bill that serial records name was deleted");
                expect(records() == was, "a delete changed the serial records");
                if (gone.status == S_OK_) {
                    done[QStringLiteral("an audited bill deleted")]++;
                    wrong << unexplained(book, secondOf);
                    ASSERT_TRUE(wrong.isEmpty())
                        << "seed " << seed << ", step " << step << " (" << what.toStdString() << "):\n"
                        << wrong.join('\n').toStdString();
                    continue;
                }
            }
            const Answer a = undo(b, 0);
            if (b.serialised) {
                expect(a.status != S_OK_ && stateOf(b) == 1, "a bill that serial records name was un-audited");
            } else if (a.status != S_OK_) {
                expect(a.result.value(0) != kSerialised, "a bill no serial record names was held by them");
            } else {
                expect(stateOf(b) == 0, "un-audited, yet not open");
                expect(undo(b, 1).status == S_OK_ && stateOf(b) == -1, "the open bill was not deleted");
            }
            expect(records() == was, "an un-audit changed the serial records");
        }
        done[what.startsWith(QLatin1String("an un-audit")) ? QStringLiteral("an un-audit") : what]++;
        wrong << unexplained(book, secondOf);
        ASSERT_TRUE(wrong.isEmpty()) << "seed " << seed << ", step " << step << " (" << what.toStdString() << "):\n"
                                     << wrong.join('\n').toStdString();
    }
    int moved = 0;
    for (auto it = done.cbegin(); it != done.cend(); ++it) {
        moved += it.value();
        if (verbose)
            std::printf("%s: %d\n", qPrintable(it.key()), it.value());
    }
    EXPECT_GT(moved, steps / 2) << "seed " << seed;

    // The end: every bill un-audited newest first. The numbered ones stay as they are,
    // the rest are taken back, and the serial records never change.
    const QStringList before = records();
    for (auto it = bills.crbegin(); it != bills.crend(); ++it) {
        if (stateOf(*it) != 1)
            continue;
        // A bill without numbers may still be held by the stock it would take back.
        const Answer a = undo(*it, 0);
        if (it->serialised)
            EXPECT_NE(a.status, S_OK_) << "seed " << seed << ", undoing bill " << int(it->kind) << " " << it->id;
        else
            EXPECT_TRUE(a.status == S_OK_ || a.result.value(0) != kSerialised)
                << "seed " << seed << ", undoing bill " << int(it->kind) << " " << it->id;
        EXPECT_EQ(records(), before) << "seed " << seed << ", undoing bill " << it->id;
    }
    EXPECT_EQ(stock::check(acc()).join('\n').toStdString(), "") << "seed " << seed;
}

INSTANTIATE_TEST_SUITE_P(Backends, SerialLives, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
