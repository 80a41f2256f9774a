// SPDX-License-Identifier: GPL-3.0-or-later
// The stock ledger on an account set of 100,000 goods in 20 stores with 1,000,000
// journal lines: a bill of 500 lines (500 goods into random stores) posted and taken
// back through the ledger, each in its own transaction, beside the same updates done
// directly (per line: the store row, the goods row, one journal line; then the same
// back and the journal lines deleted), timed alternately in one run.
//
//   bench_stock [goods] [journal lines]    defaults 100000 and 1000000; the account
//                                          set is built once under <build>/bench-cache.
// Reversal time must not grow with the journal: compare a run with a small journal.
#include "bench/benchkept.h"
#include "bench/benchutil.h"
#include "common/decimal.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "server/core/schema.h"
#include "server/core/stockledger.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace vendrel;
using namespace vendrel::server;

namespace {

// The kept database's name holds only the goods and journal counts, not this figure, so a changed
// count of stores does not change the name. The 18 in build and the 19 in main are written out by
// hand and have to follow it.
constexpr int kStores = 20;
// A bill takes this many different goods, so it must stay at or below the smallest goods count
// main accepts, 1000; with more lines than goods the drawing loop would never end.
constexpr int kLines = 500;

// Fills an empty account set in two stages, each under its own transaction: first the stores,
// goods and their store rows, then the earlier journal, whose lines need those rows. A failure
// throws before the marker row is written.
void build(db::Connection &db, qint64 goods, qint64 journal)
{
    std::printf("building %lld goods, %d stores, %lld journal lines (once)...\n", static_cast<long long>(goods), kStores,
                static_cast<long long>(journal));
    // Flushed by hand, since stdout is fully buffered when it goes to a pipe or file and progress
    // would otherwise show late.
    std::fflush(stdout);
    const SchemaReport rep = applySchema(db, SchemaTarget::AccountSet);
    if (!rep.ok())
        throw std::runtime_error(rep.error.toStdString());
    db::Transaction stores(db);
    // No storeid is given: the rows below count on a new table numbering the stores 1 to 20 in
    // this order. Stores 19 and 20 get typeflag 1.
    for (int s = 1; s <= kStores; ++s)
        db.exec(QStringLiteral("insert into aa_store (name, typeflag) values (?, ?)"),
                {QStringLiteral("仓库%1").arg(s), s > 18 ? 1 : 0});
    for (qint64 g = 1; g <= goods; ++g) {
        // Stock and cost start at zero, so whatever figures the goods have later come from the
        // ledger's posts.
        db.exec(QStringLiteral("insert into aa_goods (goodsid, tablecode, name, goodstock, costprice) values (?, ?, ?, 0, 0)"),
                {g, QStringLiteral("G%1").arg(g), QStringLiteral("产品%1").arg(g)});
        // Each goods gets a row in each store, 2,000,000 rows for 100,000 goods. The direct
        // updates in main need this, as an update of a missing row would change nothing and cost
        // less.
        for (int s = 1; s <= kStores; ++s)
            db.exec(QStringLiteral("insert into aa_partstore (goodsid, storeid) values (?, ?)"), {g, s});
        // Committing in parts keeps one transaction from growing with the whole set: 20,000 goods
        // are already 400,000 store rows.
        if (g % 20000 == 0) {
            stores.commitAndContinue();
            std::printf("  goods %lld\n", static_cast<long long>(g));
            std::fflush(stdout);
        }
    }
    stores.commit();
    // The journal of earlier bills, posted through the ledger so that every figure
    // stays explained.
    stock::Ledger ledger(db, {-1, true, QDateTime(QDate(2024, 1, 1), QTime(8, 0))});
    auto *rng = QRandomGenerator::global();
    db::Transaction bills(db);
    // Integer division groups the lines into bills: i = 1 to 9 go to bill 1000000, 10 to 19 to
    // 1000001, and so on. The upper bound of bounded() is exclusive, hence the + 1 for goods and
    // stores; quantities run from 1 to 19.
    for (qint64 i = 1; i <= journal; ++i) {
        const QString why = ledger.post({.family = 20, .kind = 1, .billId = 1000000 + i / 10, .rowId = i,
                                         .goodsId = qint64(rng->bounded(1, int(goods) + 1)),
                                         .storeId = qint64(rng->bounded(1, kStores + 1)),
                                         .qty = Decimal::fromInt(rng->bounded(1, 20)),
                                         .price = Decimal::fromInt(rng->bounded(10, 2000))});
        // The ledger answers with a text, and an empty one is taken as success.
        if (!why.isEmpty())
            throw std::runtime_error(why.toStdString());
        if (i % 100000 == 0) {
            bills.commitAndContinue();
            std::printf("  journal %lld\n", static_cast<long long>(i));
            std::fflush(stdout);
        }
    }
    // Written last, in the same transaction as the final journal lines, so a build that stops
    // early leaves no marker. The journal column bears the name, and its row the value, that main
    // hands to keptDatabase.
    db.exec(QStringLiteral("create table bench_marker (goodscount integer, journal integer)"));
    db.exec(QStringLiteral("insert into bench_marker values (?, ?)"), {goods, journal});
    bills.commit();
    // Gathers table statistics for the query planner, once all rows are in place.
    db.exec(QStringLiteral("analyze"));
}

// One line of the timed bill, drawn beforehand so that the ledger and the direct statements work
// on the same figures.
struct Line {
    qint64 goods, store;
    Decimal qty, price;
};

double ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Takes its own copy to sort and picks the value at index size * p, rounded down, without
// interpolating. With 30 values, 0.5 gives index 15 and 0.99 gives index 29, the largest. The list
// must not be empty, or size() - 1 wraps round.
double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(double(v.size()) * p))];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // atoll gives 0 for text that is no number, which the lower bound then turns into 1000.
    const qint64 goods = argc > 1 ? std::max<qint64>(1000, atoll(argv[1])) : 100000;
    const qint64 journal = argc > 2 ? std::max<qint64>(1000, atoll(argv[2])) : 1000000;
    auto db = vendrel::bench::keptDatabase(QStringLiteral("stock-%1-%2").arg(goods).arg(journal),
                                           QStringLiteral("BenchStock.db"), QStringLiteral("bench-stock"), "journal",
                                           journal, [&](db::Connection &db) { build(db, goods, journal); })
                  .db;

    auto *rng = QRandomGenerator::global();
    const int runs = 30;
    std::vector<double> post, reverse, directPost, directReverse;
    // Runs 0 to 2 do the full work but are not recorded, which leaves 30 figures in each list.
    for (int run = 0; run < runs + 3; ++run) {
        std::vector<Line> bill;
        std::vector<qint64> picked;
        while (bill.size() < size_t(kLines)) {
            const qint64 g = rng->bounded(1, int(goods) + 1);
            // A goods drawn twice is skipped, so the bill touches 500 separate goods rows.
            if (std::find(picked.begin(), picked.end(), g) != picked.end())
                continue;
            picked.push_back(g);
            // Stores 1 to 18 only, which leaves out the two with typeflag 1.
            bill.push_back({g, qint64(rng->bounded(1, 19)), Decimal::fromInt(rng->bounded(1, 10)),
                            Decimal::fromInt(rng->bounded(10, 2000))});
        }
        const qint64 billId = 5000000 + run;
        // Through the ledger.
        stock::Ledger ledger(*db, {-1, true, QDateTime(QDate(2024, 6, 1), QTime(9, 0))});
        // The clock starts after the bill is drawn and the ledger made. Each of the four spans
        // includes its own commit.
        auto t0 = std::chrono::steady_clock::now();
        {
            db::Transaction tx(*db);
            for (size_t i = 0; i < bill.size(); ++i)
                if (const QString why = ledger.post({.family = 7,
                                                     .kind = 0,
                                                     .billId = billId,
                                                     .rowId = qint64(i) + 1,
                                                     .goodsId = bill[i].goods,
                                                     .storeId = bill[i].store,
                                                     .qty = bill[i].qty,
                                                     .price = bill[i].price});
                    !why.isEmpty())
                    throw std::runtime_error(why.toStdString());
            tx.commit();
        }
        auto t1 = std::chrono::steady_clock::now();
        {
            db::Transaction tx(*db);
            // Finds the bill by the family, kind and bill id it was posted with above.
            if (const QString why = ledger.reverse(7, 0, billId); !why.isEmpty())
                throw std::runtime_error(why.toStdString());
            tx.commit();
        }
        auto t2 = std::chrono::steady_clock::now();
        // The same updates sent directly: new figures given, nothing read or computed.
        db::Transaction direct(*db);
        for (size_t i = 0; i < bill.size(); ++i) {
            const QVariant q = bill[i].qty.toVariant(), p = bill[i].price.toVariant();
            db->exec(QStringLiteral("update aa_partstore set stock = stock + ?, costprice = ? where goodsid = ? and storeid = ?"),
                     {q, p, bill[i].goods, bill[i].store});
            db->exec(QStringLiteral("update aa_goods set goodstock = goodstock + ?, costprice = ? where goodsid = ?"),
                     {q, p, bill[i].goods});
            // Family 8 keeps these lines apart from the ledger's family 7 under the same bill id.
            // The price is bound a second time as the amount, so no product is worked out.
            db->exec(QStringLiteral("insert into st_stockjournal (family, kind, billid, detailid, goodsid, storeid, typeflag, "
                                    "qty, price, amount, costbefore, stockafter, opid, optime) "
                                    "values (8, 0, ?, ?, ?, ?, 0, ?, ?, ?, 0, 0, 1, '2024-06-01 09:00:00')"),
                     {billId, qint64(i) + 1, bill[i].goods, bill[i].store, q, p, p});
        }
        direct.commit();
        auto t3 = std::chrono::steady_clock::now();
        db::Transaction undo(*db);
        for (size_t i = 0; i < bill.size(); ++i) {
            const QVariant q = bill[i].qty.toVariant(), p = bill[i].price.toVariant();
            // Subtracting what was added brings the stock back without reading it first.
            db->exec(QStringLiteral("update aa_partstore set stock = stock - ?, costprice = ? where goodsid = ? and storeid = ?"),
                     {q, p, bill[i].goods, bill[i].store});
            db->exec(QStringLiteral("update aa_goods set goodstock = goodstock - ?, costprice = ? where goodsid = ?"),
                     {q, p, bill[i].goods});
        }
        // One statement removes all 500 journal lines, unlike the inserts, which went line by
        // line.
        db->exec(QStringLiteral("delete from st_stockjournal where family = 8 and kind = 0 and billid = ?"), {billId});
        undo.commit();
        auto t4 = std::chrono::steady_clock::now();
        if (run < 3)
            continue; // warming up
        post.push_back(ms(t1 - t0));
        reverse.push_back(ms(t2 - t1));
        directPost.push_back(ms(t3 - t2));
        directReverse.push_back(ms(t4 - t3));
    }
    std::printf("bench_stock: %lld goods, %d stores, %lld journal lines, a bill of %d lines, SQLite, %d runs\n",
                static_cast<long long>(goods), kStores, static_cast<long long>(journal), kLines, runs);
    vendrel::bench::printLoad();
    std::printf("%-10s %10s %10s | %10s %10s | %6s\n", "", "ledger p50", "ledger p99", "direct p50", "direct p99", "ratio");
    // The ratio divides the two medians, ledger by direct: 12 ms against 8 ms prints 1.50x.
    std::printf("%-10s %8.2fms %8.2fms | %8.2fms %8.2fms | %5.2fx\n", "post", percentile(post, 0.5), percentile(post, 0.99),
                percentile(directPost, 0.5), percentile(directPost, 0.99), percentile(post, 0.5) / percentile(directPost, 0.5));
    std::printf("%-10s %8.2fms %8.2fms | %8.2fms %8.2fms | %5.2fx\n", "reverse", percentile(reverse, 0.5),
                percentile(reverse, 0.99), percentile(directReverse, 0.5), percentile(directReverse, 0.99),
                percentile(reverse, 0.5) / percentile(directReverse, 0.5));
    return 0;
}
