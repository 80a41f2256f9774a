// SPDX-License-Identifier: GPL-3.0-or-later
// The value at which a sale's goods left the stock, as the audit and un-audit of its
// generated stock bill read it to give the sale rows their cost price: on an account set
// of 200,000 audited sales of 5 rows each, with their generated stock bills and journal
// lines (1,000,000 of each, as years of a dealer's desk leave them, and no statistics, as
// the server keeps none), the value of the 200 rows of one more sale read through the
// stock ledger's lines (stock_leftat.h), beside the bare statement that reads that sale's
// bill rows and lines by the bill's own key, timed alternately in one run.
//
//   bench_salecost [sales]    default 200000; the account set is built once under
//                             <build>/bench-cache.
//
// Target: the read takes at most 8x the bare statement, whatever the years behind it
// (run it with a small set to compare). It finds the lines one row at a time by the
// source they name (each through its bill row, its bill and its journal line, and asked
// once more behind the delivery rows that may have moved it), where the bare statement
// reads one bill's rows in a run; a read of the journal lines by their bill, not by their
// row, took 80x, and one of every journal line of the stock bills grows with the years.
#include "bench/benchkept.h"
#include "bench/benchutil.h"
#include "common/decimal.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "server/core/schema.h"
#include "server/procs/stock_leftat.h"

#include <QCoreApplication>
#include <cstdio>

using namespace vendrel;
using namespace vendrel::server;

namespace {

constexpr int kRows = 5;       // rows of each sale of the years
constexpr int kBillRows = 200; // rows of the sale read
constexpr int kSaleSource = 3; // a wholesale sale-out's generated bill

// One audited sale of rows rows, its generated out bill and the journal's lines.
// Answers the bill's id.
qint64 addSale(db::Connection &db, qint64 goods, qint64 store, int rows, QList<qint64> *rowIds = nullptr)
{
    const qint64 sale = db.insert(QStringLiteral("insert into ss_sale (billcode, billtype, typeflag, billstate, "
                                                 "customerid) values ('XS', 0, 1, 1, 1)"),
                                  {}, QStringLiteral("saleid"));
    const qint64 bill =
        db.insert(QStringLiteral("insert into st_inout (billcode, billtype, referbilltype, referbillid, "
                                 "billstate) values ('CK', 1, ?, ?, 1)"),
                  {kSaleSource, sale}, QStringLiteral("inoutid"));
    for (int r = 0; r < rows; ++r) {
        const qint64 row =
            db.insert(QStringLiteral("insert into ss_saledetail (saleid, goodsid, storeid, qty, newprice, "
                                     "amount, costprice) values (?, ?, ?, 2, 100, 200, 60)"),
                      {sale, goods, store}, QStringLiteral("saledetailid"));
        if (rowIds)
            *rowIds << row;
        const qint64 line =
            db.insert(QStringLiteral("insert into st_inoutdetail (inoutid, goodsid, storeid, qty, price, "
                                     "goodsamount, referbilltype, referbillid) values (?, ?, ?, 2, 61, "
                                     "122, ?, ?)"),
                      {bill, goods, store, kSaleSource, row}, QStringLiteral("inoutdetailid"));
        db.exec(QStringLiteral("insert into st_stockjournal (family, kind, billid, detailid, goodsid, storeid, qty, "
                               "price, amount) values (2, 0, ?, ?, ?, ?, -2, 61, -122)"),
                {bill, line, goods, store});
    }
    return bill;
}

void build(db::Connection &db, qint64 sales)
{
    std::printf("building %lld sales of %d rows with their stock bills (once)...\n", static_cast<long long>(sales),
                kRows);
    std::fflush(stdout);
    const SchemaReport rep = applySchema(db, SchemaTarget::AccountSet);
    if (!rep.ok())
        throw std::runtime_error(rep.error.toStdString());
    db::Transaction tx(db);
    const qint64 store = db.insert(QStringLiteral("insert into aa_store (name, typeflag) values ('仓库', 0)"), {},
                                   QStringLiteral("storeid"));
    const qint64 goods = db.insert(QStringLiteral("insert into aa_goods (tablecode, name) values ('G1', '产品')"), {},
                                   QStringLiteral("goodsid"));
    for (qint64 i = 1; i <= sales; ++i) {
        addSale(db, goods, store, kRows);
        if (i % 20000 == 0) {
            tx.commitAndContinue();
            std::printf("  sales %lld\n", static_cast<long long>(i));
            std::fflush(stdout);
        }
    }
    db.exec(QStringLiteral("create table bench_marker (sales integer)"));
    db.exec(QStringLiteral("insert into bench_marker values (?)"), {sales});
    tx.commit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 sales = argc > 1 ? std::max<qint64>(1000, atoll(argv[1])) : 200000;
    auto db = bench::keptDatabase(QStringLiteral("salecost-%1").arg(sales), QStringLiteral("BenchSaleCost.db"),
                                  QStringLiteral("bench-salecost"), "sales", sales,
                                  [&](db::Connection &db) { build(db, sales); })
                  .db;

    // The sale read, added to the kept set in a transaction rolled back at the end.
    db::Transaction tx(*db);
    const qint64 goods = db->scalar(QStringLiteral("select min(goodsid) from aa_goods")).toLongLong();
    const qint64 store = db->scalar(QStringLiteral("select min(storeid) from aa_store")).toLongLong();
    QList<qint64> rows;
    const qint64 bill = addSale(*db, goods, store, kBillRows, &rows);

    const QString bare =
        QStringLiteral("select x.referbillid, j.amount, j.qty from st_inoutdetail x join st_stockjournal j "
                       "on j.family = 2 and j.kind = 0 and j.billid = x.inoutid and j.detailid = "
                       "x.inoutdetailid where x.inoutid = ?");
    const auto [read, direct] = bench::measureAlternately(
        60,
        [&] {
            const QHash<qint64, Decimal> left = leftat::saleRows(*db, rows);
            bench::check(left.size() == kBillRows && left.value(rows.first()) == Decimal::fromInt(61),
                         QStringLiteral("the rows' value read back is not 61"));
        },
        [&] { bench::check(db->query(bare, {bill}).rows.size() == kBillRows, QStringLiteral("the bare read")); });
    tx.rollback();

    std::printf(
        "bench_salecost: %lld sales of %d rows with their stock bills, the value of a sale of %d rows, SQLite\n",
        static_cast<long long>(sales), kRows, kBillRows);
    bench::printLoad();
    std::printf("%-22s %10s %10s\n", "", "p50", "p99");
    std::printf("%-22s %8.2fms %8.2fms\n", "value left at", read.p50ms(), read.p99ms());
    std::printf("%-22s %8.2fms %8.2fms\n", "bare, by the bill", direct.p50ms(), direct.p99ms());
    const double ratio = direct.p50us > 0 ? read.p50us / direct.p50us : 0;
    bench::target(QStringLiteral("value left at / bare read of the bill"), ratio, 8, "x");
    return 0;
}
