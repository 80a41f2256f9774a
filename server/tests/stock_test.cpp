// SPDX-License-Identifier: GPL-3.0-or-later
// The stock ledger on both backends: a table of movements and reversals with the
// stock and cost they leave, refusals (short stock, reversal below zero, guards,
// foreign stores, stopped stores, zero quantities), a caller's rollback, the
// procedures, and client fragments that name stock or cost.
#include "common/protocol.h"
#include "platform/db/transaction.h"
#include "server/core/frame.h"
#include "server/core/procedures.h"
#include "server/core/stockledger.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

// A fixed time that ledger() hands to each ledger it builds, so that no run of these tests depends
// on the clock.
const QDateTime kNow(QDate(2024, 6, 1), QTime(10, 0));

// Fixture for one goods item, two good stores, a waste store and a stopped one. Movements go in
// through the ledger, but the figures are read back by plain SQL from aa_partstore, aa_goods and
// st_stockjournal, so a test sees what was stored and not what the ledger reports of itself.
class StockTest : public MethodTest {
protected:
    // The ids come back from the inserts because the database assigns them. Two names here turn up
    // again in expected refusals: the goods' fullname, 格力空调, in the short stock text and 停用仓 in
    // the stopped store text. Changing either means changing the tables below. With a single goods
    // item, several later queries can filter by store alone.
    void prepare() override
    {
        store1 = acc().insert("insert into aa_store (name, typeflag) values ('一仓', 0)", {}, "storeid");
        store2 = acc().insert("insert into aa_store (name, typeflag) values ('二仓', 0)", {}, "storeid");
        waste = acc().insert("insert into aa_store (name, typeflag) values ('废品仓', 1)", {}, "storeid");
        stopped = acc().insert("insert into aa_store (name, typeflag, useflag) values ('停用仓', 0, 1)", {}, "storeid");
        goods = acc().insert("insert into aa_goods (name, fullname, tablecode) values ('空调', '格力空调', 'K1')", {}, "goodsid");
    }
    QVariant value(const QString &sql, const QVariantList &params = {}) { return acc().scalar(sql, params); }
    // The column name is pasted into the SQL because a placeholder can bind a value but not an
    // identifier; callers pass literals only. A store without a row yet reads as 0, and the tables
    // rely on that: the second store is expected at 0 before its first movement. A 0 therefore
    // does not tell a missing row from an empty one.
    double storeFigure(const char *column, qint64 store)
    {
        return value(QStringLiteral("select %1 from aa_partstore where goodsid=? and storeid=?").arg(QString::fromLatin1(column)),
                     {goods, store})
            .toDouble();
    }
    // Same as storeFigure, for the figures kept on the goods row itself: goodstock, wastestock and
    // costprice.
    double goodsFigure(const char *column)
    {
        return value(QStringLiteral("select %1 from aa_goods where goodsid=?").arg(QString::fromLatin1(column)), {goods}).toDouble();
    }
    // Defaults to an administrator without a staff row, so store permissions stay out of the way.
    // Tests of those permissions pass a staff id and admin = false.
    stock::Ledger ledger(qint64 op = -1, bool admin = true) { return stock::Ledger(acc(), {op, admin, kNow}); }

    // One movement or reversal (of family 9, kind 1) and the figures it leaves.
    struct Step {
        const char *what;
        char op;        // p post, r reverse
        // Several steps may share a bill: both halves of a transfer are posted under bill 5, and
        // one reversal takes back the two lines. A bill number whose post was refused can be used
        // again.
        int bill;
        // Null in reversal rows, which name a bill and no store. walk() dereferences it only when
        // posting.
        qint64 *store;
        // Kept as text so that Decimal parses exactly what is written; "1.005" as a double would
        // already be slightly off before any rounding. Reversal rows leave both empty, and they
        // are then not parsed.
        const char *qty, *price;
        const char *refusal; // "" done
        // The figures expected after the step. A refused step must change nothing, so its row
        // repeats the figures of the row before it.
        double stock1, cost1, stock2, cost2, goodStock, goodsCost, wasteStock;
    };
    // Steps build on each other: each starts from what the ones before it left in the database, so
    // inserting or changing a row shifts the figures of the rows after it. For the same reason one
    // wrong step usually makes later ones fail too; look at the first failure. The array is taken
    // by reference to keep its length for the loop.
    template <std::size_t N> void walk(const Step (&steps)[N])
    {
        for (const Step &s : steps) {
            SCOPED_TRACE(s.what);
            // A new ledger for each step, so whatever a reversal needs to know about an earlier
            // post has to come from the database.
            stock::Ledger l = ledger();
            // Only the chosen branch is evaluated, which is what lets reversal rows carry a null
            // store and empty numbers. Both calls answer with the reason for a refusal, or an
            // empty string when done.
            const QString why = s.op == 'p' ? l.post({.family = 9, .kind = 1, .billId = s.bill, .rowId = 1, .goodsId = goods,
                                                      .storeId = *s.store, .qty = Decimal::parse(QString::fromLatin1(s.qty)),
                                                      .price = Decimal::parse(QString::fromLatin1(s.price))})
                                            : l.reverse(9, 1, s.bill);
            EXPECT_EQ(why, QString::fromUtf8(s.refusal));
            // The near-exact comparison works because the expected costs are written as the ledger
            // rounds them, to 4 places: 50/7 is expected as 7.1429.
            EXPECT_DOUBLE_EQ(storeFigure("stock", store1), s.stock1);
            EXPECT_DOUBLE_EQ(storeFigure("costprice", store1), s.cost1);
            EXPECT_DOUBLE_EQ(storeFigure("stock", store2), s.stock2);
            EXPECT_DOUBLE_EQ(storeFigure("costprice", store2), s.cost2);
            EXPECT_DOUBLE_EQ(goodsFigure("goodstock"), s.goodStock);
            EXPECT_DOUBLE_EQ(goodsFigure("costprice"), s.goodsCost);
            EXPECT_DOUBLE_EQ(goodsFigure("wastestock"), s.wasteStock);
        }
    }

    // Zero until prepare() has filled them in; the tables point at these members.
    qint64 store1 = 0, store2 = 0, waste = 0, stopped = 0, goods = 0;
};

TEST_P(StockTest, MovementsAndReversalsKeepTheMovingAverage)
{
    // Incoming stock is averaged into its store: 10 at 5 and 10 at 7 give 120/20 = 6. Outgoing
    // stock leaves the store's cost alone. The goods' cost weighs the good stores by their stock:
    // 5 at 5 and 5 at 8 give 65/10 = 6.5, and after 2 leave the first, 55/8 = 6.875. The transfer
    // brings the second store to (40 + 10)/7 = 7.1429. The 1.005 is booked as 1.01, hence 4.01.
    // Waste touches neither goodstock nor the goods' cost.
    const Step steps[] = {
        {"in 10 at 5", 'p', 1, &store1, "10", "5", "", 10, 5, 0, 0, 10, 5, 0},
        {"in 10 at 7", 'p', 2, &store1, "10", "7", "", 20, 6, 0, 0, 20, 6, 0},
        {"reverse the second", 'r', 2, nullptr, "", "", "", 10, 5, 0, 0, 10, 5, 0},
        {"out 5 at the store's cost, whatever price is sent", 'p', 3, &store1, "-5", "99", "", 5, 5, 0, 0, 5, 5, 0},
        {"into the second store at 8", 'p', 4, &store2, "5", "8", "", 5, 5, 5, 8, 10, 6.5, 0},
        {"transfer out of the first", 'p', 5, &store1, "-2", "0", "", 3, 5, 5, 8, 8, 6.875, 0},
        {"transfer into the second at 5", 'p', 5, &store2, "2", "5", "", 3, 5, 7, 7.1429, 10, 6.5, 0},
        {"out beyond stock", 'p', 6, &store1, "-4", "0", "【格力空调】库存不足！", 3, 5, 7, 7.1429, 10, 6.5, 0},
        {"waste stock is booked apart", 'p', 7, &waste, "1", "3", "", 3, 5, 7, 7.1429, 10, 6.5, 1},
        {"in 1.005 rounds to 2 places", 'p', 8, &store1, "1.005", "5", "", 4.01, 5, 7, 7.1429, 11.01, 6.3624, 1},
        // Newest line first: the second store gives back 2 at 5 and, moved by nothing
        // since, has its 8 back (not 8.0001, the rest of the value after the rounding
        // of 50/7), the first takes its 2 back at the 5 they left with.
        {"reverse the transfer", 'r', 5, nullptr, "", "", "", 6.01, 5, 5, 8, 11.01, 6.3624, 1},
        {"zero", 'p', 9, &store1, "0", "1", "出入库数量不能为零！", 6.01, 5, 5, 8, 11.01, 6.3624, 1},
        {"stopped store", 'p', 9, &stopped, "1", "1", "仓库【停用仓】已停用！", 6.01, 5, 5, 8, 11.01, 6.3624, 1},
        {"reverse what is not posted", 'r', 42, nullptr, "", "", "", 6.01, 5, 5, 8, 11.01, 6.3624, 1},
    };
    walk(steps);
    // The journal explains every figure that is left.
    const RowPacket j = acc().query("select qty, price, amount, costbefore, stockafter from st_stockjournal where billid=3");
    // Must stop the test here, since the checks below read row 0.
    ASSERT_EQ(j.rows.size(), 1);
    // Bill 3 was sent with a price of 99, but an outgoing line is booked at the store's cost of 5,
    // so its amount is -5 * 5 = -25.
    EXPECT_DOUBLE_EQ(j.value(0, "price").toDouble(), 5);
    EXPECT_DOUBLE_EQ(j.value(0, "amount").toDouble(), -25);
    EXPECT_DOUBLE_EQ(j.value(0, "stockafter").toDouble(), 5);
    // A reversal removes the bill's lines; it does not add opposite ones.
    EXPECT_EQ(value("select count(*) from st_stockjournal where billid in (2, 5)").toInt(), 0);
    // What remains for the first store is 10 - 5 + 1.01 = 6.01. The transfer's -2 went with its
    // reversal and the refused -4 was never written. The tolerance allows for a sum made in
    // floating point.
    EXPECT_NEAR(value("select sum(qty) from st_stockjournal where storeid=?", {store1}).toDouble(), 6.01, 1e-9);
}

// Stock below zero carries no value: an incoming move onto it (even one that lifts it
// above zero) takes its own price, and a store below zero stays out of the goods' cost.
TEST_P(StockTest, IncomingMovesOntoNegativeStockTakeTheirPrice)
{
    // With losestock set on the goods, posts and reversals may take a store below zero; without it
    // they are refused as short stock.
    acc().exec("update aa_goods set losestock=1 where goodsid=?", {goods});
    // A plain average in the third step would give (-9 * 10 + 10 * 5) / 1 = -40, so the incoming
    // price replaces the cost instead. A negative store still counts in goodstock, but not in the
    // cost: -2 and 4 at 8 make 2 at 8. With both above zero the cost is weighed again: 1 at 5 and
    // 4 at 8 give 37/5 = 7.4. In the last step the 5 return at the 3 they left with, and -2 + 5
    // leaves 3 at 3, not at the 7 paid in between.
    const Step steps[] = {
        {"in 1 at 10", 'p', 1, &store1, "1", "10", "", 1, 10, 0, 0, 1, 10, 0},
        {"out 10: -9 owed at 10", 'p', 2, &store1, "-10", "0", "", -9, 10, 0, 0, -9, 10, 0},
        {"in 10 at 5 lifts it to 1 at 5, not at -40", 'p', 3, &store1, "10", "5", "", 1, 5, 0, 0, 1, 5, 0},
        {"the second store in 4 at 8", 'p', 4, &store2, "4", "8", "", 1, 5, 4, 8, 5, 7.4, 0},
        {"out 3 of the first: the goods' cost is the second's alone", 'p', 5, &store1, "-3", "0", "", -2, 5, 4, 8, 2, 8, 0},
        {"in 2 at 6 up to exactly zero", 'p', 6, &store1, "2", "6", "", 0, 6, 4, 8, 4, 8, 0},
        {"in 3 at 4 onto zero", 'p', 7, &store1, "3", "4", "", 3, 4, 4, 8, 7, 6.2857, 0},
        {"take back the 10 in: -7 keeps its cost", 'r', 3, nullptr, "", "", "", -7, 4, 4, 8, -3, 8, 0},
        {"in 7 at 9 back to zero", 'p', 8, &store1, "7", "9", "", 0, 9, 4, 8, 4, 8, 0},
        {"in 2 at 3 onto zero", 'p', 9, &store1, "2", "3", "", 2, 3, 4, 8, 6, 6.3333, 0},
        {"out 5: -3 owed at 3", 'p', 10, &store1, "-5", "0", "", -3, 3, 4, 8, 1, 8, 0},
        {"in 1 at 7 onto -3", 'p', 11, &store1, "1", "7", "", -2, 7, 4, 8, 2, 8, 0},
        {"take back the 5 out: 3 come back at their 3", 'r', 10, nullptr, "", "", "", 3, 3, 4, 8, 7, 5.8571, 0},
    };
    walk(steps);
    // The steps pass through negative stock many times; no store may end with a negative cost.
    EXPECT_GE(value("select min(costprice) from aa_partstore where goodsid=?", {goods}).toDouble(), 0);
}

// A reversal that leaves no good store holding stock gives the goods the cost they had
// before the line. The goods' cost is the cost of the store just moved when none holds
// stock, and a store row the line made had none to go back to: the goods were left at 0.
TEST_P(StockTest, AReversalLeavingNoStockGivesTheGoodsTheirCostBack)
{
    // Taking back bill 3 leaves the second store's row in place at 0 and 0, and bill 4 then moves
    // onto that row, so both a new and an existing row are covered. With 3 at 2 and 1 at 6 the
    // goods cost 12/4 = 3. Reversing bill 5 returns the first store to its earlier cost of 4, but
    // the goods take 6, because the second store still holds stock. Only when that is taken back
    // as well do the goods return to 4.
    const Step steps[] = {
        {"in 5 at 4", 'p', 1, &store1, "5", "4", "", 5, 4, 0, 0, 5, 4, 0},
        {"all out again: the goods keep 4", 'p', 2, &store1, "-5", "0", "", 0, 4, 0, 0, 0, 4, 0},
        {"in 2 at 9 into the second store, no row of it yet", 'p', 3, &store2, "2", "9", "", 0, 4, 2, 9, 2, 9, 0},
        {"taken back: the goods' 4 again", 'r', 3, nullptr, "", "", "", 0, 4, 0, 0, 0, 4, 0},
        {"in 1 at 6 onto that row at nothing", 'p', 4, &store2, "1", "6", "", 0, 4, 1, 6, 1, 6, 0},
        {"in 3 at 2 into the first", 'p', 5, &store1, "3", "2", "", 3, 2, 1, 6, 4, 3, 0},
        {"the first taken back, the second holding stock: its cost", 'r', 5, nullptr, "", "", "", 0, 4, 1, 6, 1, 6, 0},
        {"the second taken back: 4 once more", 'r', 4, nullptr, "", "", "", 0, 4, 0, 0, 0, 4, 0},
    };
    walk(steps);
}

TEST_P(StockTest, NegativeStockReversalsGuardsAndStores)
{
    // One ledger serves the whole first half, including the calls made after losestock is switched
    // on, so the setting must take effect on a ledger that already exists.
    stock::Ledger l = ledger();
    ASSERT_EQ(l.post({.family = 9, .billId = 1, .goodsId = goods, .storeId = store1, .qty = Decimal::parse(QStringLiteral("10")),
                      .price = Decimal::parse(QStringLiteral("5"))}),
              QString());
    // No price is given, since an outgoing line takes the store's cost. The store is left with 2.
    // Kind is not set either, and the reversals below find these bills under kind 0.
    ASSERT_EQ(l.post({.family = 9, .billId = 2, .goodsId = goods, .storeId = store1, .qty = Decimal::parse(QStringLiteral("-8"))}),
              QString());
    // Taking back the incoming bill would leave -8.
    EXPECT_EQ(l.reverse(9, 0, 1), QStringLiteral("库存不足，不能反审核！"));
    // Allowed with negative stock; out beyond stock as well.
    acc().exec("update aa_goods set losestock=1 where goodsid=?", {goods});
    EXPECT_EQ(l.post({.family = 9, .billId = 3, .goodsId = goods, .storeId = store1, .qty = Decimal::parse(QStringLiteral("-5"))}),
              QString());
    EXPECT_DOUBLE_EQ(storeFigure("stock", store1), -3);
    // The same reversal that was refused above now goes through: -3 less the 10 that came in is
    // -13.
    EXPECT_EQ(l.reverse(9, 0, 1), QString());
    EXPECT_DOUBLE_EQ(storeFigure("stock", store1), -13);
    EXPECT_DOUBLE_EQ(storeFigure("costprice", store1), 5) << "the cost is kept when no positive stock is left";
    // An incoming move onto negative stock that stays at or below zero takes its price.
    EXPECT_EQ(l.post({.family = 9, .billId = 4, .goodsId = goods, .storeId = store1, .qty = Decimal::parse(QStringLiteral("3")),
                      .price = Decimal::parse(QStringLiteral("9"))}),
              QString());
    // -13 + 3 is still -10, yet the cost becomes the 9 of the incoming line.
    EXPECT_DOUBLE_EQ(storeFigure("costprice", store1), 9);

    // A guard of an area refuses a reversal.
    stock::addReversalGuard(QStringLiteral("test"), [](db::Connection &, int family, int, qint64 bill) {
        return family == 9 && bill == 4 ? QStringLiteral("序列号已出库，不能反审核！") : QString();
    });
    EXPECT_EQ(l.reverse(9, 0, 4), QStringLiteral("序列号已出库，不能反审核！"));
    // Removed before the next reversal of bill 4, which has to fail for the operator's store and
    // not for the guard. Left registered, it would also refuse bill 4 of family 9 in other tests
    // of this program.
    stock::removeReversalGuard(QStringLiteral("test"));

    // An operator bound to stores moves stock only there; one without store rows anywhere.
    const qint64 clerk = acc().insert("insert into aa_staff (tablecode, name) values ('C1', '库管')", {}, "staffid");
    // This row is what binds the clerk: with at least one store listed, other stores are closed to
    // them.
    acc().exec("insert into aa_staffstore (staffid, storeid) values (?, ?)", {clerk, store2});
    stock::Ledger bound = ledger(clerk, false);
    EXPECT_EQ(bound.post({.family = 9, .billId = 5, .goodsId = goods, .storeId = store1, .qty = Decimal::parse(QStringLiteral("1"))}),
              QStringLiteral("您没有该仓库的操作权限！"));
    EXPECT_EQ(bound.post({.family = 9, .billId = 5, .goodsId = goods, .storeId = store2, .qty = Decimal::parse(QStringLiteral("1"))}),
              QString());
    // Bill 4 was posted into the first store, so a reversal is held to the same store permission
    // as a post.
    EXPECT_EQ(bound.reverse(9, 0, 4), QStringLiteral("您没有该仓库的操作权限！"));
    // Has no aa_staffstore row and is not an administrator, yet may post to the first store: an
    // operator with no stores listed is not restricted.
    const qint64 free = acc().insert("insert into aa_staff (tablecode, name) values ('C2', '仓管')", {}, "staffid");
    EXPECT_EQ(ledger(free, false).post({.family = 9, .billId = 6, .goodsId = goods, .storeId = store1,
                                        .qty = Decimal::parse(QStringLiteral("1"))}),
              QString());
    // Unknown ids are refused with their own texts even for the administrator. Bill 7 can serve
    // twice because neither post is written.
    EXPECT_EQ(ledger().post({.family = 9, .billId = 7, .goodsId = 999, .storeId = store1, .qty = Decimal::parse(QStringLiteral("1"))}),
              QStringLiteral("产品不存在！"));
    EXPECT_EQ(ledger().post({.family = 9, .billId = 7, .goodsId = goods, .storeId = 999, .qty = Decimal::parse(QStringLiteral("1"))}),
              QStringLiteral("仓库不存在！"));
}

TEST_P(StockTest, ARefusedOrRolledBackCallerLeavesNoLine)
{
    // A method that posts two lines, the second refused: both are gone.
    const MethodFn previous = MethodRegistry::instance().replace(AA_InitData, [&](CallContext &c) {
        return runWrite(c, WriteSpec{10031, QStringLiteral("保存失败！"), QString()}, [&](WriteTx &tx) {
            // The first line is valid by itself. The second asks for 1 from a store that holds
            // nothing. Neither result is looked at here: the refusal has to end the write without
            // help from the handler.
            stock::post(tx, {.family = 9, .billId = 1, .goodsId = goods, .storeId = store1,
                             .qty = Decimal::parse(QStringLiteral("10")), .price = Decimal::parse(QStringLiteral("5"))});
            stock::post(tx, {.family = 9, .billId = 1, .rowId = 2, .goodsId = goods, .storeId = store2,
                             .qty = Decimal::parse(QStringLiteral("-1"))});
        });
    });
    QVariantList args{0, QVariant()};
    const auto o = fx->call(AA_InitData, args);
    // Put back straight after the call and before any check, so later calls meet the usual handler
    // whatever the checks find.
    MethodRegistry::instance().replace(AA_InitData, previous);
    EXPECT_EQ(o.status, E_FAIL_);
    // Nothing else was posted in this test, so whole tables can be counted. The aa_partstore row
    // that the first line needed must be gone too, not merely set to zero.
    EXPECT_EQ(value("select count(*) from st_stockjournal").toInt(), 0);
    EXPECT_EQ(value("select count(*) from aa_partstore").toInt(), 0);
    EXPECT_DOUBLE_EQ(goodsFigure("goodstock"), 0);

    // The procedures post and take back by name, inside the caller's transaction.
    db::Transaction tx(acc());
    // Only the store varies, to use the same arguments for a post that succeeds and one that is
    // refused.
    const auto post = [&](qint64 store) {
        return ProcArgs()
            .integer("@iFamily", 9)
            .integer("@iKind", 2)
            .integer("@iBillid", 3)
            .integer("@iGoodsid", goods)
            .integer("@iStoreid", store)
            .text("@strQty", "4", 20)
            .text("@strPrice", "2.5", 20);
    };
    EXPECT_EQ(callProcedure("st_poststock", acc(), post(store1), QString(), nullptr, nullptr).ret, 0);
    EXPECT_DOUBLE_EQ(storeFigure("stock", store1), 4);
    // A reversal needs only family, kind and bill, the same three values that Ledger::reverse
    // takes.
    ProcArgs back;
    back.integer("@iFamily", 9).integer("@iKind", 2).integer("@iBillid", 3);
    EXPECT_EQ(callProcedure("st_reversestock", acc(), back, QString(), nullptr, nullptr).ret, 0);
    EXPECT_DOUBLE_EQ(storeFigure("stock", store1), 0);
    // The stopped store makes the procedure fail. The result is kept so it can be checked after
    // the rollback.
    const ProcResult refused = callProcedure("st_poststock", acc(), post(stopped), QString(), nullptr, nullptr);
    tx.rollback();
    EXPECT_NE(refused.ret, 0);
    EXPECT_EQ(value("select count(*) from st_stockjournal").toInt(), 0);
}

// The ledger check that the lives and cycles tests rely on finds each figure that its
// journal does not explain: a store row's stock or cost, the goods' own figures, a
// journal line's store kind or amount, a line whose store is gone, the totals.
TEST_P(StockTest, CheckFindsFiguresNothingExplains)
{
    // The assertion sits in a lambda that returns nothing, as a fatal gtest check requires; on
    // failure it leaves the lambda, not the test.
    const auto in = [&](int bill, qint64 store, const char *qty, const char *price) {
        ASSERT_EQ(ledger().post({.family = 9,
                                 .kind = 1,
                                 .billId = bill,
                                 .rowId = 1,
                                 .goodsId = goods,
                                 .storeId = store,
                                 .qty = Decimal::parse(QString::fromLatin1(qty)),
                                 .price = Decimal::parse(QString::fromLatin1(price))}),
                  QString());
    };
    // One line per store, so each lookup by store below finds a single row. The goods end with 14
    // good at (50 + 32)/14 = 5.8571 and 1 waste.
    in(1, store1, "10", "5");
    in(2, store2, "4", "8");
    in(3, waste, "1", "3");
    // The starting point has to pass the check, or the reports below could not be put down to the
    // single change each case makes.
    ASSERT_EQ(stock::check(acc()), QStringList());
    const QString g = QString::number(goods), s1 = QString::number(store1), s2 = QString::number(store2);
    const QString row1 = value("select partstoreid from aa_partstore where storeid=?", {store1}).toString();
    const QString line1 = value("select stockjournalid from st_stockjournal where storeid=?", {store1}).toString();
    const QString line2 = value("select stockjournalid from st_stockjournal where storeid=?", {store2}).toString();
    const QString rowWaste = value("select partstoreid from aa_partstore where storeid=?", {waste}).toString();
    // These texts stop before the figures, so the cases pin which row is reported and not how its
    // numbers are printed.
    const QString storeRow1 = QStringLiteral("store row %1 (goods %2, store %3): stock ").arg(row1, g, s1);
    const QString goodsFigures = QStringLiteral("goods %1: goodstock ").arg(g);
    const QString goodsCost = QStringLiteral("goods %1: costprice ").arg(g);
    // Each case breaks one thing with direct SQL, past the ledger, and lists every report that
    // must follow. A single change can upset several figures: a stock of 11 no longer matches the
    // journal's 10, and it also moves the goods' stock to 15 and their cost to 87/15 = 5.8.
    // Deleting the waste line upsets the store row and the totals but not the goods, whose figures
    // are held against the store rows.
    const struct {
        const char *what;
        QString sql;
        QStringList found; // the start of each line reported
    } cases[] = {
        {"a store row's stock",
         QStringLiteral("update aa_partstore set stock = 11 where storeid = %1").arg(s1),
         {storeRow1, goodsFigures, goodsCost}},
        {"a store row's cost",
         QStringLiteral("update aa_partstore set costprice = 6 where storeid = %1").arg(s1),
         {goodsCost}},
        {"the goods' good stock", QStringLiteral("update aa_goods set goodstock = 13"), {goodsFigures}},
        {"the goods' waste stock", QStringLiteral("update aa_goods set wastestock = 0"), {goodsFigures}},
        {"a store row gone",
         QStringLiteral("delete from aa_partstore where storeid = %1").arg(s2),
         {QStringLiteral("goods %1, store %2: journal ").arg(g, s2), goodsFigures, goodsCost}},
        {"a journal line in a store that is gone",
         QStringLiteral("update st_stockjournal set storeid = 99999 where stockjournalid = %1").arg(line2),
         {QStringLiteral("store row "), QStringLiteral("goods %1, store 99999: journal ").arg(g),
          QStringLiteral("journal line %1: its goods or store is gone").arg(line2),
          QStringLiteral("goods %1, store 99999: totals ").arg(g),
          QStringLiteral("goods %1, store %2: totals ").arg(g, s2)}},
        {"a journal line of the wrong store kind",
         QStringLiteral("update st_stockjournal set typeflag = 1 where stockjournalid = %1").arg(line1),
         {QStringLiteral("journal line %1: typeflag 1, the store's 0").arg(line1)}},
        {"a journal line's amount",
         QStringLiteral("update st_stockjournal set amount = 49 where stockjournalid = %1").arg(line1),
         {QStringLiteral("journal line %1: amount ").arg(line1),
          QStringLiteral("goods %1, store %2: totals ").arg(g, s1)}},
        {"the totals of a store",
         QStringLiteral("update st_stocktotal set qty = qty + 1 where storeid = %1").arg(s2),
         {QStringLiteral("goods %1, store %2: totals ").arg(g, s2)}},
        {"totals left by journal lines that are gone",
         QStringLiteral("delete from st_stockjournal where storeid = %1").arg(waste),
         {QStringLiteral("store row %1 ").arg(rowWaste),
          QStringLiteral("goods %1, store %2: totals ").arg(g).arg(waste)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Never committed, so the change is undone at the end of each pass and the next case
        // starts from the consistent state.
        db::Transaction tx(acc());
        acc().exec(c.sql);
        const QStringList found = stock::check(acc());
        // The count catches reports nobody expected; the loop below then requires each expected
        // start to match exactly one line, so a missing or repeated report fails as well.
        EXPECT_EQ(found.size(), c.found.size()) << found.join('\n').toStdString();
        for (const QString &start : c.found)
            EXPECT_EQ(std::count_if(found.begin(), found.end(), [&](const QString &l) { return l.startsWith(start); }),
                      1)
                << start.toStdString() << "\n"
                << found.join('\n').toStdString();
    }
    // Passes only if every case was undone, which also shows that the reports came from the
    // changes and not from leftovers.
    EXPECT_EQ(stock::check(acc()), QStringList());
}

TEST_P(StockTest, NoClientFragmentNamesStockOrCost)
{
    // Gives the requests something to spoil: one store row and one journal line, 3 in stock at 4.
    stock::Ledger l = ledger();
    ASSERT_EQ(l.post({.family = 9, .billId = 1, .goodsId = goods, .storeId = store1, .qty = Decimal::parse(QStringLiteral("3")),
                      .price = Decimal::parse(QStringLiteral("4"))}),
              QString());
    const QString row = value("select partstoreid from aa_partstore").toString();
    const QString g = QString::number(goods);
    struct Case {
        int dispid;
        QStringList request;
    };
    // The requests try each way in: a stock or cost column set alone, one placed behind the
    // harmless sprice, the columns named in an insert, and the journal written or deleted
    // directly. The journal insert names no stock or cost column, so there the table itself has to
    // be refused.
    const Case cases[] = {
        {AA_Update1, {"aa_partstore", "stock=100", "partstoreid=" + row, "partstoreid<0", "partstoreid=" + row, "0"}},
        {AA_Update1, {"aa_partstore", "costprice=1", "partstoreid=" + row, "partstoreid<0", "partstoreid=" + row, "0"}},
        {AA_Update1, {"aa_goods", "goodstock=100", "goodsid=" + g, "goodsid<0", "goodsid=" + g, "0"}},
        {AA_Update1, {"aa_goods", "wastestock=1", "goodsid=" + g, "goodsid<0", "goodsid=" + g, "0"}},
        {AA_Update1, {"aa_goods", "costprice=1", "goodsid=" + g, "goodsid<0", "goodsid=" + g, "0"}},
        {AA_Update1, {"aa_goods", "sprice=1,costprice=1", "goodsid=" + g, "goodsid<0", "goodsid=" + g, "0"}},
        {AA_Insert1, {"aa_partstore", "goodsid,storeid,stock", g + QStringLiteral(",%1,5").arg(store2), "", "", "partstoreid"}},
        {AA_Insert1, {"aa_goods", "name,goodstock", "'新',5", "", "", "goodsid"}},
        {AA_Insert1, {"st_stockjournal", "family,kind,billid,goodsid,storeid,qty", "1,1,1,1,1,5", "", "", "stockjournalid"}},
        {AA_Delete1, {"st_stockjournal", "stockjournalid>0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.request.join('|').toStdString());
        QVariantList args{texts(c.request), QVariant()};
        EXPECT_EQ(fx->call(c.dispid, args).status, E_FAIL_);
    }
    // A failed status alone would not show that nothing was written, so the stored figures are
    // read again. The journal count of 1 covers both the insert and the delete, and the second
    // store must still have no row.
    EXPECT_DOUBLE_EQ(storeFigure("stock", store1), 3);
    EXPECT_DOUBLE_EQ(goodsFigure("costprice"), 4);
    EXPECT_EQ(value("select count(*) from st_stockjournal").toInt(), 1);
    EXPECT_EQ(value("select count(*) from aa_partstore where storeid=?", {store2}).toInt(), 0);
}

// Runs every test once on SQLite and once on PostgreSQL. The generator puts the backend's name
// into the test's name in place of an index, so a failure shows where it happened.
INSTANTIATE_TEST_SUITE_P(Backends, StockTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &i) { return vendrel::server::testing::backendName(i.param); });

} // namespace
