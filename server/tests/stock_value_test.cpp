// SPDX-License-Identifier: GPL-3.0-or-later
// A store's value over long runs of moves on both backends: the value its journal lines
// leave there (the totals the stock summary reads) against its stock and cost. A table
// of awkward runs (thirds of a yuan, an un-audited receipt whose goods had left, a
// transfer of everything, stock that was owed), then a seeded walk of thousands of moves
// at awkward prices and quantities: a store emptied by a move out holds no value, no cost
// is below 0, a transfer brings in the value it took out, and the ledger's check finds
// nothing.
//
// VENDREL_STOCK_VALUE_SEED replays another walk.
#include "lives.h"
#include "platform/db/transaction.h"
#include "server/core/stockledger.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;

namespace {

const QDateTime kNow(QDate(2024, 6, 1), QTime(10, 0));

class StockValueTest : public MethodTest {
protected:
    void prepare() override
    {
        store1 = acc().insert("insert into aa_store (name, typeflag) values ('一仓', 0)", {}, "storeid");
        store2 = acc().insert("insert into aa_store (name, typeflag) values ('二仓', 0)", {}, "storeid");
        goods = acc().insert("insert into aa_goods (name, fullname, tablecode) values ('空调', '格力空调', 'K1')", {},
                             "goodsid");
    }
    stock::Ledger ledger() { return stock::Ledger(acc(), {-1, true, kNow}); }

    // A store's stock, cost and the value of its journal lines.
    struct Held {
        Decimal stock, cost, value;
    };
    Held held(qint64 store)
    {
        const RowPacket r = acc().query("select p.stock, p.costprice, coalesce(t.amount, 0) from aa_partstore p "
                                        "left join st_stocktotal t on t.goodsid = p.goodsid and t.storeid = p.storeid "
                                        "where p.goodsid = ? and p.storeid = ?",
                                        {goods, store});
        if (r.rows.isEmpty())
            return {};
        return {Decimal::fromVariant(r.rows.first().value(0)), Decimal::fromVariant(r.rows.first().value(1)),
                Decimal::fromVariant(r.rows.first().value(2))};
    }
    // The value (unsigned) the journal answered for the move out of a bill.
    Decimal movedOut(int bill)
    {
        return -Decimal::fromVariant(
            acc().scalar("select amount from st_stockjournal where billid = ? and qty < 0", {bill}));
    }
    QString post(int bill, qint64 store, const Decimal &qty, const Decimal &price,
                 std::optional<Decimal> value = std::nullopt)
    {
        return ledger().post({.family = 9,
                              .kind = 1,
                              .billId = bill,
                              .rowId = 1,
                              .goodsId = goods,
                              .storeId = store,
                              .qty = qty,
                              .price = price,
                              .value = value});
    }
    // A transfer as the transfer bills post it: out of one store, into the other at the
    // value the move out answered.
    QString transfer(int bill, qint64 from, qint64 to, const Decimal &qty)
    {
        if (const QString why = post(bill, from, -qty, Decimal()); !why.isEmpty())
            return why;
        return post(bill, to, qty, Decimal(), movedOut(bill));
    }

    qint64 store1 = 0, store2 = 0, goods = 0;
};

Decimal d(const char *text) { return Decimal::parse(QString::fromLatin1(text)); }

TEST_P(StockValueTest, AStoreEmptiedByAMoveOutKeepsNoValue)
{
    struct Step {
        char op; // i in, o out, t transfer from the first store to the second, r reverse
        int bill;
        int store; // 1 or 2
        const char *qty, *price;
    };
    const struct {
        const char *what;
        bool negativeAllowed;
        QList<Step> steps;
        const char *stock1, *cost1, *value1, *stock2, *cost2, *value2;
        const char *lastOutPrice; // the price of the last bill's move out
    } cases[] = {
        // 300 at 0.3333 and 100 at 1 are worth 199.99; their average 0.499975 is 0.5 to
        // four places, and 400 at 0.5 would take 200.00 out, a cent more than came in.
        {"thirds of a yuan sold out",
         false,
         {{'i', 1, 1, "300", "0.3333"}, {'i', 2, 1, "100", "1"}, {'o', 3, 1, "400", ""}},
         "0",
         "0.5",
         "0",
         "0",
         "0",
         "0",
         "0.5"},
        {"sold out in two moves",
         false,
         {{'i', 1, 1, "300", "0.3333"}, {'i', 2, 1, "100", "1"}, {'o', 3, 1, "150", ""}, {'o', 4, 1, "250", ""}},
         "0",
         "0.5",
         "0",
         "0",
         "0",
         "0",
         "0.5"},
        {"the sale out taken back puts the value back",
         false,
         {{'i', 1, 1, "300", "0.3333"}, {'i', 2, 1, "100", "1"}, {'o', 3, 1, "400", ""}, {'r', 3, 0, "", ""}},
         "400",
         "0.5",
         "199.99",
         "0",
         "0",
         "0",
         ""},
        // The receipt of 10 at 100 un-audited after the 10 sold left: the store keeps 150
        // and 500 of value with no stock; the receipt audited again at 110 and the 10 sold
        // take that 500 with them.
        {"an old receipt un-audited and audited again after its goods left",
         false,
         {{'i', 1, 1, "10", "100"},
          {'i', 2, 1, "10", "200"},
          {'o', 3, 1, "10", ""},
          {'r', 1, 0, "", ""},
          {'i', 4, 1, "10", "110"},
          {'o', 5, 1, "10", ""}},
         "0",
         "110",
         "0",
         "0",
         "0",
         "0",
         "160"},
        {"everything transferred and sold out of the second store",
         false,
         {{'i', 1, 1, "300", "0.3333"}, {'i', 2, 1, "100", "1"}, {'t', 3, 0, "400", ""}, {'o', 4, 2, "400", ""}},
         "0",
         "0.5",
         "0",
         "0",
         "0.5",
         "0",
         "0.5"},
        {"a quarter transferred, both stores sold out",
         false,
         {{'i', 1, 1, "3000", "0.3333"},
          {'i', 2, 1, "1000", "1"},
          {'t', 3, 0, "1000", ""},
          {'o', 4, 1, "3000", ""},
          {'o', 5, 2, "1000", ""}},
         "0",
         "0.5",
         "0",
         "0",
         "0.5",
         "0",
         "0.5"},
        // Stock owed has no value to take out: the move out of the last unit is at the
        // store's cost and no price falls below 0.
        {"stock that was owed",
         true,
         {{'i', 1, 1, "1", "10"}, {'o', 2, 1, "10", ""}, {'i', 3, 1, "10", "5"}, {'o', 4, 1, "1", ""}},
         "0",
         "5",
         "-45",
         "0",
         "0",
         "0",
         "5"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        db::Transaction tx(acc());
        acc().exec("update aa_goods set losestock = ? where goodsid = ?", {c.negativeAllowed ? 1 : 0, goods});
        for (const Step &s : c.steps) {
            const qint64 store = s.store == 2 ? store2 : store1;
            const QString why = s.op == 'i'   ? post(s.bill, store, d(s.qty), d(s.price))
                                : s.op == 'o' ? post(s.bill, store, -d(s.qty), Decimal())
                                : s.op == 't' ? transfer(s.bill, store1, store2, d(s.qty))
                                              : ledger().reverse(9, 1, s.bill);
            ASSERT_EQ(why, QString()) << s.op << s.bill;
        }
        const Held h1 = held(store1), h2 = held(store2);
        EXPECT_EQ(h1.stock.toString().toStdString(), c.stock1);
        EXPECT_EQ(h1.cost.toString().toStdString(), c.cost1);
        EXPECT_EQ(h1.value.toString().toStdString(), c.value1);
        EXPECT_EQ(h2.stock.toString().toStdString(), c.stock2);
        EXPECT_EQ(h2.cost.toString().toStdString(), c.cost2);
        EXPECT_EQ(h2.value.toString().toStdString(), c.value2);
        if (*c.lastOutPrice)
            EXPECT_EQ(
                Decimal::fromVariant(acc().scalar("select price from st_stockjournal where billid = ? and qty < 0 "
                                                  "order by stockjournalid desc",
                                                  {c.steps.last().bill}))
                    .toString()
                    .toStdString(),
                c.lastOutPrice);
        EXPECT_EQ(stock::check(acc()), QStringList());
        tx.rollback();
    }
}

// Thousands of moves at awkward prices and quantities between two stores: receipts, moves
// out of part or all of a store, transfers, and the un-audit of the newest bill.
TEST_P(StockValueTest, ALongWalkKeepsValueWithStock)
{
    const quint64 seed = livestest::envNumber("VENDREL_STOCK_VALUE_SEED", 20240601);
    livestest::Dice dice(seed);
    const QList<QString> prices = {"0.3333", "0.6667", "0.005",   "1.005",     "0.0001",
                                   "7",      "3.3333", "1999.99", "1234.5678", "99999.9999"};
    const QList<QString> quantities = {"0.01", "0.07", "0.33", "1", "3", "7", "1000", "12345.67"};
    const qint64 stores[] = {store1, store2};
    QList<int> posted; // bills in the order they were posted, newest last
    int bill = 0;
    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE(QStringLiteral("seed %1, step %2").arg(seed).arg(step).toStdString());
        const int from = dice.below(2);
        const qint64 store = stores[from], other = stores[1 - from];
        const Decimal stockNow = held(store).stock;
        const int what = dice.below(10);
        QString why;
        bool emptied = false, moved = false;
        if (what < 4 || !stockNow.isPositive()) {
            why = post(++bill, store, Decimal::parse(dice.pick(quantities)), Decimal::parse(dice.pick(prices)));
        } else if (what < 6) {
            why = post(++bill, store, -stockNow, Decimal());
            emptied = true;
        } else if (what < 8) {
            const Decimal qty = std::min(Decimal::parse(dice.pick(quantities)), stockNow);
            emptied = qty == stockNow;
            moved = dice.chance(50);
            why = moved ? transfer(++bill, store, other, qty) : post(++bill, store, -qty, Decimal());
        } else {
            if (!posted.isEmpty())
                ASSERT_EQ(ledger().reverse(9, 1, posted.takeLast()), QString());
            continue;
        }
        ASSERT_EQ(why, QString());
        posted << bill;
        if (emptied)
            ASSERT_EQ(held(store).value.toString().toStdString(), "0") << "emptied by bill " << bill;
        if (moved)
            ASSERT_EQ(
                Decimal::fromVariant(acc().scalar("select sum(amount) from st_stockjournal where billid = ?", {bill}))
                    .toString()
                    .toStdString(),
                "0")
                << "transfer " << bill;
        for (const qint64 s : stores)
            ASSERT_FALSE(held(s).cost.isNegative());
        if (step % 100 == 0)
            ASSERT_EQ(stock::check(acc()), QStringList());
    }
    // Everything sold out: no value is left with no stock.
    for (const qint64 s : stores)
        if (const Decimal left = held(s).stock; left.isPositive())
            ASSERT_EQ(post(++bill, s, -left, Decimal()), QString());
    for (const qint64 s : stores) {
        const Held h = held(s);
        EXPECT_EQ(h.stock.toString().toStdString(), "0");
        EXPECT_EQ(h.value.toString().toStdString(), "0");
    }
    EXPECT_EQ(stock::check(acc()), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Backends, StockValueTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &i) { return vendrel::server::testing::backendName(i.param); });

} // namespace
