// SPDX-License-Identifier: GPL-3.0-or-later
// Reserved stock through the real bill methods, on both backends: what every kind of
// open bill reserves and what releases it (audit, delete, the stock bill of a sale or
// purchase return), the reserved-stock list (query 155) and the stock views agreeing
// with the open-line registry per goods and store, and the lock of reserved stock
// (the setting fixedusedstock).
#include "common/protocol.h"
#include "lives.h"
#include "server/core/openlines.h"
#include "server/core/stockledger.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

using livestest::header;
using livestest::row;

// A bill as the save and the list's 反审核/删除 name it.
struct BillRef {
    // Family and kind are the two numbers that pick the bill type: audit() puts them first in the
    // save header, while unaudit() and remove() send them as the first and third texts.
    int family = 0, kind = 0;
    // The id column of the bill's head table. Only audit() reads it, because the save names the
    // row by column, whereas AA_NoPassDelBill gets along with the numbers alone.
    const char *key = "";
    qint64 id = 0;
};

// Fixture for both tests, run once per backend. The bill helpers hand back the raw Answer instead
// of asserting success, because the lock test needs refusals as well as successes from the same
// helpers.
class ReservedStockTest : public MethodTest {
protected:
    // Only stores, partners and settings are shared here. Goods are made per case by goodsWith(),
    // so the reservations of one case never count in another's.
    void prepare() override
    {
        storeA = store("甲仓", 0);
        storeB = store("乙仓", 0);
        // Inserted directly because store() has no parameter for companyflag, which is 1 for this
        // store alone.
        staffStore =
            acc().insert("insert into aa_store (name, typeflag, companyflag) values ('员工仓', 0, 1)", {}, "storeid");
        wasteStore = store("废品仓", 1);
        customer = acc().insert("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
        provider = acc().insert("insert into aa_company (name, provider) values ('海风电器', 1)", {}, "companyid");
        technician =
            acc().insert("insert into aa_staff (tablecode, name, salesman) values ('S1', '张工', 1)", {}, "staffid");
        // With both settings at 0 an audited sale or purchase return moves nothing itself but
        // leaves a stock bill to audit. generatedOf() depends on that bill; the lock test switches
        // saleinout to 1 for a single call and back again.
        setting("saleinout", 0);
        setting("purchaseinout", 0);
    }

    qint64 store(const char *name, int typeflag)
    {
        return acc().insert("insert into aa_store (name, typeflag) values (?, ?)", {QString::fromUtf8(name), typeflag},
                            "storeid");
    }
    // The column name is spliced into the statement because a name cannot be bound, so callers
    // pass literals; the value is bound. There is no where clause, so each row of the table gets
    // it.
    void setting(const char *name, int v)
    {
        acc().exec(QStringLiteral("update xt_accountset set %1 = ?").arg(name), {v});
    }
    // A goods with 40 at 10 in each of the given stores.
    qint64 goodsWith(const QString &name, const QList<qint64> &stores, int losestock = 0, int dismounting = 0)
    {
        // The name also serves as tablecode, so callers keep it distinct with a running number or
        // the id of another goods.
        const qint64 g =
            acc().insert("insert into aa_goods (tablecode, name, losestock, dismounting) values (?, ?, ?, ?)",
                         {name, name, losestock, dismounting}, "goodsid");
        // The opening stock comes in by an audited receipt, so it passes through the same bill
        // methods as the moves under test. An empty store list gives goods without stock. The
        // check is an EXPECT because googletest's ASSERT macros only work in functions returning
        // void.
        for (qint64 s : stores)
            EXPECT_EQ(inOut(0, g, s, "40", 1).status, S_OK_) << log();
        return g;
    }

    Answer save(const QStringList &head, QStringList ins = {}) { return saveBill(head, ins); }
    // A successful save carries the bill's id as the third result value; a refused one gives 0
    // here.
    static qint64 idOf(const Answer &a) { return a.status == S_OK_ ? a.result.value(2).toLongLong() : 0; }

    // Billtype 0 receives and 1 issues. With audit 1 the same save also moves the stock; with
    // audit 0 the bill stays open, and an open issue reserves its quantity. The quantity is text
    // because it goes into the value list as written.
    Answer inOut(int billtype, qint64 g, qint64 s, const QString &qty, int audit)
    {
        return save(header(2, 0, 1, 0, "inoutid", "billdate,opid,billtype",
                           QStringLiteral("'2026-06-01',57,%1").arg(billtype), 1, audit),
                    {row("inoutdetailid", "goodsid,storeid,qty,price,goodsamount,referbilltype",
                         QStringLiteral("%1,%2,%3,10,0,0").arg(g).arg(s).arg(qty))});
    }
    // Both stores stand in the head and the row names none, so the reservation has to come from
    // outstoreid: 4 from 甲仓 to 乙仓 is expected as 4 reserved in 甲仓 and nothing in 乙仓.
    Answer transfer(qint64 g, qint64 out, qint64 in, const QString &qty, int audit)
    {
        return save(header(2, 1, 1, 0, "allotid", "billdate,opid,billtype,outstoreid,instoreid",
                           QStringLiteral("'2026-06-01',57,0,%1,%2").arg(out).arg(in), 1, audit),
                    {row("allotdetailid", "goodsid,qty,price,goodsamount,referbilltype,referbillid",
                         QStringLiteral("%1,%2,0,0,0,0").arg(g).arg(qty))});
    }
    // A requisition is built like a transfer, from 甲仓 to the staff store, with the technician as
    // salesmanid. What it reserves is expected in 甲仓.
    Answer draw(qint64 g, const QString &qty, int audit)
    {
        return save(header(2, 8, 1, 0, "drawid", "billdate,opid,billtype,salesmanid,outstoreid,instoreid",
                           QStringLiteral("'2026-06-01',57,0,%1,%2,%3").arg(technician).arg(storeA).arg(staffStore), 1,
                           audit),
                    {row("drawdetailid", "goodsid,qty,price,goodsamount,referbilltype,referbillid",
                         QStringLiteral("%1,%2,0,0,0,0").arg(g).arg(qty))});
    }
    Answer writeOff(qint64 g, const QString &qty, int audit)
    {
        // The goods leave the waste store, so a case using this needs stock there first, and its
        // reservation is expected there and not in 甲仓.
        return save(
            header(2, 6, 1, 0, "wastemanageid", "billdate,opid,providerid,storeid",
                   QStringLiteral("'2026-06-01',57,%1,%2").arg(provider).arg(wasteStore), 1, audit),
            {row("wastemanagedetailid", "goodsid,qty,price,goodsamount", QStringLiteral("%1,%2,5,0").arg(g).arg(qty))});
    }
    // type 0 scrap (out of 甲仓 into the waste store), 1 refurbish (the other way).
    Answer recondition(int type, qint64 g, const QString &qty, int audit)
    {
        // The two store columns are filled alike for both types, so only billtype turns the
        // direction round. For a refurbish the goods therefore leave the store written in
        // instoreid, which is why that case expects its 7 in the waste store.
        return save(header(2, 4, 1, 0, "disreconditionid", "billdate,opid,billtype,outstoreid,instoreid",
                           QStringLiteral("'2026-06-01',57,%1,%2,%3").arg(type).arg(storeA).arg(wasteStore), 1, audit),
                    {row("disreconditiondetailid", "goodsid,qty,price,goodsamount",
                         QStringLiteral("%1,%2,0,0").arg(g).arg(qty))});
    }
    // type 0 dismantles the set in 甲仓 into the part in 乙仓, 1 assembles it from the part.
    Answer combine(int type, qint64 set, qint64 part, const QString &qty, int audit)
    {
        // The head carries the set and the row carries the part, both with the same quantity, so
        // one set equals one part. Dismantling 2 reserves 2 sets in 甲仓; assembling 3 reserves 3
        // parts in 乙仓.
        return save(header(2, 3, 1, 0, "discombinid", "billdate,opid,billtype,storeid,goodsid,qty",
                           QStringLiteral("'2026-06-01',57,%1,%2,%3,%4").arg(type).arg(storeA).arg(set).arg(qty), 1,
                           audit),
                    {row("discombindetailid", "goodsid,storeid,qty,price,goodsamount",
                         QStringLiteral("%1,%2,%3,0,0").arg(part).arg(storeB).arg(qty))});
    }
    // A count of 甲仓 whose row found `counted` where the book said 40.
    Answer stocktaking(qint64 g, const QString &counted, int audit)
    {
        // The book quantity is fixed at 40 to match what goodsWith() puts in, and plqty is sent as
        // 0. Counting 31 is expected to reserve 40 - 31 = 9, counting 45 nothing.
        return save(header(2, 2, 1, 0, "balid", "billdate,opid,billtype,storeid",
                           QStringLiteral("'2026-06-01',57,0,%1").arg(storeA), 1, audit),
                    {row("baldetailid", "goodsid,qty,accqty,price,plqty,plamount",
                         QStringLiteral("%1,%2,40,10,0,0").arg(g).arg(counted))});
    }
    Answer sale(qint64 g, const QString &qty, int audit)
    {
        // The store is a column of the row here, not of the head. Amounts are sent as 0, since
        // these tests look at quantities alone.
        return save(
            header(1, 1, 1, 0, "saleid", "billtype,saletype,billdate,typeflag,opid,customerid",
                   QStringLiteral("0,0,'2026-06-01',1,57,%1").arg(customer), 1, audit),
            {row("saledetailid",
                 "goodsid,storeid,qty,oldprice,disc,newprice,taxrate,amount,goodsamount,discamount,qift,deliver,"
                 "typeflag",
                 QStringLiteral("%1,%2,%3,20,1,20,0,0,0,0,0,0,0").arg(g).arg(storeA).arg(qty))});
    }
    Answer purchaseReturn(qint64 g, const QString &qty, int audit)
    {
        // Billtype 1 makes the purchase bill a return. The row lists storeid before goodsid, the
        // reverse of the sale, so the arguments follow in that order too.
        return save(
            header(0, 1, 1, 0, "purchaseid", "billdate,opid,billtype,providerid,totalamount",
                   QStringLiteral("'2026-06-01',57,1,%1,0").arg(provider), 1, audit),
            {row("purchasedetailid",
                 "storeid,goodsid,qty,oldprice,disc,newprice,taxrate,amount,taxamount,goodsamount,rebatesamount,"
                 "pull,referqty,referbilltype,referbillid",
                 QStringLiteral("%1,%2,%3,10,1,10,0,0,0,0,0,0,0,0,0").arg(storeA).arg(g).arg(qty))});
    }

    // A save in mode 0 with no columns, values or rows: it names an existing bill by key and id
    // and sets nothing but the audit flag.
    Answer audit(const BillRef &b) { return save(header(b.family, b.kind, 0, b.id, b.key, {}, {}, 0, 1)); }
    Answer unaudit(const BillRef &b)
    {
        // The second text selects the action, 0 to take back the audit and 1, as in remove(), to
        // delete. The last one, 57, is the same number the bills are saved with as opid.
        return simple(AA_NoPassDelBill,
                      {QString::number(b.family), "0", QString::number(b.kind), QString::number(b.id), "57"});
    }
    Answer remove(const BillRef &b)
    {
        return simple(AA_NoPassDelBill,
                      {QString::number(b.family), "1", QString::number(b.kind), QString::number(b.id), "57"});
    }
    // The stock bill generated for a sale or purchase return.
    BillRef generatedOf(qint64 source, const char *types)
    {
        // The stock bill is found by its reference back to the source. The source types are needed
        // beside the id because bills of different tables can share an id; they are spliced in as
        // a list since each source has two. count() serves here to read a single number, the
        // bill's id.
        return {2, 0, "inoutid",
                count(QStringLiteral("select inoutid from st_inout where referbillid = ? and referbilltype in (%1)")
                          .arg(QString::fromLatin1(types)),
                      {source})};
    }

    // The reserved-stock list of a goods (query 155): "store:qty" per line of the given
    // bill kind, in list order.
    QString listed(qint64 g, int referBillType)
    {
        QVariantList args{texts({"0", "0", "155", "1", QStringLiteral(" a.goodsid=%1").arg(g)}), QVariant()};
        const Answer a = call(AA_Query, args);
        EXPECT_EQ(a.status, S_OK_) << log();
        // The rows arrive in the session's queryClt and not in the answer. expectListAgrees() runs
        // two queries through the same field, so a result has to be read before the next call.
        const RowPacket &rows = fx->session().queryClt;
        QStringList out;
        // Lines of other bill kinds are passed over. One open transfer of 4 out of store 1 gives
        // "1:4", several lines are joined by blanks, and no line gives an empty string, which is
        // what the tests compare with once a bill has ended.
        for (int i = 0; i < rows.rows.size(); ++i)
            if (rows.value(i, "by_referbilltype").toInt() == referBillType)
                out << QStringLiteral("%1:%2").arg(rows.value(i, "storeid").toString(),
                                                   Decimal::fromVariant(rows.value(i, "by_qty")).toString());
        return out.join(' ');
    }
    // The list, the registry's sums and the per-store view (query 37) agree per store.
    void expectListAgrees(qint64 g)
    {
        // Unlike listed(), this adds up every bill kind per store, because the registry's sums do
        // not tell kinds apart. An ASSERT that fails in here leaves this helper only; the calling
        // test goes on.
        QVariantList args{texts({"0", "0", "155", "1", QStringLiteral(" a.goodsid=%1").arg(g)}), QVariant()};
        ASSERT_EQ(call(AA_Query, args).status, S_OK_) << log();
        QHash<QPair<qint64, qint64>, Decimal> fromList;
        const RowPacket rows = fx->session().queryClt;
        for (int i = 0; i < rows.rows.size(); ++i)
            fromList[{g, rows.value(i, "storeid").toLongLong()}] += Decimal::fromVariant(rows.value(i, "by_qty"));
        // The two maps are compared from both sides. A store found in only one of them reads as a
        // default Decimal from the other, so a line missing on either side shows up as a
        // difference.
        const auto registry = openlines::perGoodsAndStore(acc(), openlines::Kind::Reserved, {g});
        for (auto it = registry.begin(); it != registry.end(); ++it)
            EXPECT_EQ(fromList.value(it.key()).toString(), it.value().toString()) << "store " << it.key().second;
        for (auto it = fromList.begin(); it != fromList.end(); ++it)
            EXPECT_EQ(registry.value(it.key()).toString(), it.value().toString()) << "store " << it.key().second;
        QVariantList perStore{texts({"0", "0", "37", "1", QStringLiteral(" a.goodsid=%1").arg(g)}), QVariant()};
        ASSERT_EQ(call(AA_Query, perStore).status, S_OK_) << log();
        const RowPacket view = fx->session().queryClt;
        // Both sides are rounded to two places before comparing, so a difference in scale between
        // the view and the registry does not count. A store the registry has no entry for is
        // compared with a default Decimal, so the view must show nothing reserved there.
        for (int i = 0; i < view.rows.size(); ++i)
            EXPECT_EQ(Decimal::fromVariant(view.value(i, "by_usedstock")).rounded(2).toString(),
                      registry.value({g, view.value(i, "storeid").toLongLong()}).rounded(2).toString())
                << "store " << view.value(i, "storeid").toString().toStdString();
    }

    // Appended to failed expectations, so that the server's own error text appears beside the
    // status that was not expected.
    std::string log() const { return fx->errorLogLines().join('\n').toStdString(); }

    qint64 storeA = 0, storeB = 0, staffStore = 0, wasteStore = 0, customer = 0, provider = 0, technician = 0;
};

// Every kind of open bill that reserves stock shows its lines in the reserved-stock
// list, in the store the goods leave, and gives them up when it is audited (or its
// generated stock bill is), when it is deleted, and when it is deleted after an
// un-audit brought them back; a stocktaking that found more than the book reserves
// nothing.
TEST_P(ReservedStockTest, EveryKindReservesUntilItsBillEndsByAnyWay)
{
    // One way to reserve stock: how to make the bill, how to name it afterwards for audit and
    // deletion, and what the list must show while it is open.
    struct Kind {
        const char *name;
        // The number the list gives in by_referbilltype. Scrap and refurbish share 9, and both
        // stocktakings share 6, which does no harm because each run has goods of its own.
        int referBillType;
        // Called with audit 0 for a bill that reserves while open, and with 1 for a sale or
        // purchase return, whose generated stock bill is then the open one.
        std::function<Answer(qint64 g, int audit)> make;
        int family, kind;
        const char *key;
        const char *reserved; // "store:qty" with A, B or W for the stores
        // Sale-outs and purchase returns: audited, they hold their rows until their
        // generated stock bill (of these source types) is audited.
        const char *generatedTypes = nullptr;
    };
    const QList<Kind> kinds{
        {"stock-out", 4, [&](qint64 g, int a) { return inOut(1, g, storeA, "3", a); }, 2, 0, "inoutid", "A:3"},
        {"transfer", 5, [&](qint64 g, int a) { return transfer(g, storeA, storeB, "4", a); }, 2, 1, "allotid", "A:4"},
        {"requisition", 11, [&](qint64 g, int a) { return draw(g, "2", a); }, 2, 8, "drawid", "A:2"},
        {"waste write-off", 10, [&](qint64 g, int a) { return writeOff(g, "5", a); }, 2, 6, "wastemanageid", "W:5"},
        {"scrap", 9, [&](qint64 g, int a) { return recondition(0, g, "6", a); }, 2, 4, "disreconditionid", "A:6"},
        {"refurbish", 9, [&](qint64 g, int a) { return recondition(1, g, "7", a); }, 2, 4, "disreconditionid", "W:7"},
        {"stocktaking loss", 6, [&](qint64 g, int a) { return stocktaking(g, "31", a); }, 2, 2, "balid", "A:9"},
        {"stocktaking gain", 6, [&](qint64 g, int a) { return stocktaking(g, "45", a); }, 2, 2, "balid", ""},
        {"dismantle", 7,
         [&](qint64 g, int a) {
             // goodsWith() made these goods plain, so the flag is set before they can be
             // dismantled as a set. The part starts without stock because the bill brings it in.
             // Assembling is the mirror case: there the given goods are the part and the newly
             // made goods, created with the flag, are the set.
             acc().exec("update aa_goods set dismounting = 1 where goodsid = ?", {g});
             return combine(0, g, goodsWith(QStringLiteral("件%1").arg(g), {}), "2", a);
         },
         2, 3, "discombinid", "A:2"},
        {"assemble", 8,
         [&](qint64 g, int a) { return combine(1, goodsWith(QStringLiteral("套%1").arg(g), {}, 0, 1), g, "3", a); }, 2,
         3, "discombinid", "B:3"},
        {"sale-out", 3, [&](qint64 g, int a) { return sale(g, "2", a); }, 1, 1, "saleid", "A:2", "2, 3"},
        {"purchase return", 1, [&](qint64 g, int a) { return purchaseReturn(g, "3", a); }, 0, 1, "purchaseid", "A:3",
         "1, 21"},
    };
    enum class End { Audit, Delete, UnauditDelete };
    // Twelve kinds with three ends each make 36 runs, and the counter gives every run a goods name
    // of its own.
    int n = 0;
    for (const Kind &k : kinds)
        for (End end : {End::Audit, End::Delete, End::UnauditDelete}) {
            const QString goodsName = QStringLiteral("货%1").arg(++n);
            SCOPED_TRACE(QStringLiteral("%1, end %2").arg(QString::fromLatin1(k.name)).arg(int(end)).toStdString());
            // Stock in all three stores lets any kind run on the same start: the write-off and the
            // refurbish take from the waste store, assembling takes from 乙仓.
            const qint64 g = goodsWith(goodsName, {storeA, storeB, wasteStore});
            QString expected = QString::fromLatin1(k.reserved);
            // Store ids are known only at run time, so the table uses letters. The replacements
            // can follow one another because an inserted id has digits only: with 甲仓 as store 1,
            // "A:3" becomes "1:3".
            expected.replace('A', QString::number(storeA))
                .replace('B', QString::number(storeB))
                .replace('W', QString::number(wasteStore));
            // Open (a sale-out or purchase return: audited, its stock bill open).
            const bool generated = k.generatedTypes != nullptr;
            const Answer made = k.make(g, generated ? 1 : 0);
            ASSERT_EQ(made.status, S_OK_) << made.result.value(0).toStdString() << log();
            const BillRef bill{k.family, k.kind, k.key, idOf(made)};
            EXPECT_EQ(listed(g, k.referBillType), expected);
            expectListAgrees(g);

            // For a sale or purchase return the bill itself is already audited, so what ends the
            // reservation is the audit of its stock bill, looked up at the time of the call.
            const auto auditNow = [&] {
                const BillRef b = generated ? generatedOf(bill.id, k.generatedTypes) : bill;
                const Answer a = audit(b);
                EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log();
            };
            // Takes back the audit of the bill itself, never of a generated stock bill; the third
            // end does that separately.
            const auto undo = [&] {
                const Answer a = unaudit(bill);
                EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log();
            };
            const auto deleteNow = [&] {
                if (generated)
                    undo(); // an audited source is taken back before it goes
                const Answer a = remove(bill);
                EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log();
            };
            switch (end) {
            case End::Audit:
                auditNow();
                break;
            case End::Delete:
                deleteNow();
                break;
            case End::UnauditDelete:
                auditNow();
                // Only the stock bill is reopened for a sale or purchase return, and its source
                // stays audited. That is the state the reservation started from, so deleteNow()
                // can then take back the source and delete it as in the plain deletion.
                if (generated) {
                    EXPECT_EQ(unaudit(generatedOf(bill.id, k.generatedTypes)).status, S_OK_) << log();
                } else {
                    undo();
                }
                EXPECT_EQ(listed(g, k.referBillType), expected) << "back after the un-audit";
                expectListAgrees(g);
                deleteNow();
                break;
            }
            EXPECT_EQ(listed(g, k.referBillType), QString());
            // Stricter than a sum of zero: the registry must have no entry left for these goods.
            // The comparison that follows then has two empty maps, and what it still checks is
            // that the per-store view shows nothing reserved.
            EXPECT_TRUE(openlines::perGoodsAndStore(acc(), openlines::Kind::Reserved, {g}).isEmpty());
            expectListAgrees(g);
        }
}

// With 锁定占用库存 a call takes from a store none of what open bills reserve there,
// whichever bill or reversal would take it; without it the stock alone limits a move.
// 甲仓 holds 40 of each case's goods, an open transfer reserves 30 of it.
TEST_P(ReservedStockTest, LockedReservationsHoldBackEveryOtherMoveOutOfTheStore)
{
    // One attempt to take stock, run once with the lock and once without. Only a case with
    // heldBack set may be refused, and only in the locked run.
    struct Case {
        const char *name;
        std::function<Answer(qint64 g)> act; // what the call under test does
        bool heldBack;                       // refused with the lock on
        // Passed on to the goods. With 1 the goods may go below zero, and then the lock does not
        // hold them back either: 11 go out although 10 are free.
        int losestock = 0;
        // Compared as text with the number in the refusal. It is the stock less the reservation,
        // 40 - 30 = 10, unless the case's earlier bills change the stock.
        const char *free = "10";                   // what 甲仓 had free before the call
        std::function<void(qint64 g)> before = {}; // what the bills did before the call
    };
    // The first two cases mark the limit: with 10 free, 11 is refused and exactly 10 passes. 乙仓
    // can give all its 40 because the open transfer reserves only in the store it leaves. The
    // stocktaking that counts 5 removes 35, more than is free, and still has to pass.
    const QList<Case> cases{
        {"a stock-out into the reservation", [&](qint64 g) { return inOut(1, g, storeA, "11", 1); }, true},
        {"a stock-out of the free stock", [&](qint64 g) { return inOut(1, g, storeA, "10", 1); }, false},
        {"a stock-out of another store", [&](qint64 g) { return inOut(1, g, storeB, "40", 1); }, false},
        {"a requisition into the reservation", [&](qint64 g) { return draw(g, "12", 1); }, true},
        {"a scrap into the reservation", [&](qint64 g) { return recondition(0, g, "15", 1); }, true},
        {"a sale-out moved at its audit",
         [&](qint64 g) {
             // With saleinout at 1 the sale's own audit takes the 11 out of 甲仓. The setting goes
             // back before the answer is returned, so later cases run with 0 again whatever this
             // one gave.
             setting("saleinout", 1);
             const Answer a = sale(g, "11", 1);
             setting("saleinout", 0);
             return a;
         },
         true},
        {"goods that may go below zero", [&](qint64 g) { return inOut(1, g, storeA, "11", 1); }, false, 1},
        {"the reserving transfer itself",
         [&](qint64 g) {
             // The bill's own 30 must not count against it, or no reserving bill could be audited
             // with only 10 free beside it. The id is looked up by goods, which works because each
             // run has exactly one transfer.
             return audit(
                 {2, 1, "allotid",
                  count("select h.allotid from st_allot h join st_allotdetail d on d.allotid = h.allotid where "
                        "d.goodsid = ?",
                        {g})});
         },
         false},
        {"a stocktaking that found less", [&](qint64 g) { return stocktaking(g, "5", 1); }, false},
        {"the un-audit of a receipt the stock went out of",
         [&](qint64 g) {
             // The quantity singles out the receipt: the opening receipts have 40 and the issue
             // has 25. Taking the 20 back would leave 35 - 20 = 15 under a reservation of 30,
             // hence the refusal; without the lock the 35 in stock are enough.
             return unaudit({2, 0, "inoutid",
                             count("select min(h.inoutid) from st_inout h join st_inoutdetail d on d.inoutid = "
                                   "h.inoutid where d.goodsid = ? and d.qty = 20",
                                   {g})});
         },
         true, 0, "5",
         [&](qint64 g) {
             // The receipt has to come first. It raises the stock to 60 and the free part to 30,
             // so the issue of 25 passes even with the lock on; before the receipt only 10 would
             // be free.
             EXPECT_EQ(inOut(0, g, storeA, "20", 1).status, S_OK_) << log();
             EXPECT_EQ(inOut(1, g, storeA, "25", 1).status, S_OK_) << log(); // 35 left, 30 reserved
         }},
    };
    int n = 0;
    for (const Case &c : cases)
        for (int locked : {1, 0}) {
            SCOPED_TRACE(QStringLiteral("%1, locked %2").arg(QString::fromLatin1(c.name)).arg(locked).toStdString());
            // Set before the goods and the transfer are made, so the preparing bills run under the
            // lock too. They pass because receipts add stock and the transfer of 30 finds 40 free.
            setting("fixedusedstock", locked);
            const QString name = QStringLiteral("锁%1").arg(++n);
            const qint64 g = goodsWith(name, {storeA, storeB}, c.losestock);
            ASSERT_EQ(transfer(g, storeA, storeB, "30", 0).status, S_OK_) << log();
            if (c.before)
                c.before(g);
            // Both counts are taken after all preparation, so whatever changes from here on comes
            // from the call under test.
            const qint64 journal = count("select count(*) from st_stockjournal");
            const qint64 errors = logLines();
            const Answer a = c.act(g);
            const bool refused = locked && c.heldBack;
            EXPECT_EQ(a.status, refused ? E_FAIL_ : S_OK_) << a.result.value(0).toStdString() << log();
            // A refusal by the lock is an ordinary answer to the user, so it must leave the error
            // log as it was, just like a success.
            EXPECT_EQ(logLines(), errors);
            if (refused) {
                // Nothing of the call stays; the message names the goods, the store and
                // what was free before the call.
                EXPECT_EQ(count("select count(*) from st_stockjournal"), journal);
                // Every refused case takes from 甲仓, so the store name is fixed in the text. Goods
                // name and free quantity are filled in by one arg() call, which does not search
                // the inserted name for further placeholders.
                EXPECT_EQ(a.result.value(0),
                          QStringLiteral("产品【%1】在仓库【甲仓】的可用库存(%2)不足，占用库存已锁定！")
                              .arg(name, QString::fromLatin1(c.free)));
            }
        }
}

// Creates each test once per backend and puts the backend's name into the test name, so a failure
// shows which database it belongs to.
INSTANTIATE_TEST_SUITE_P(Backends, ReservedStockTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
