// SPDX-License-Identifier: GPL-3.0-or-later
// The sale bill save end to end over loopback: a retail bill of 200 rows created and
// audited in one AA_EditBill call, with the promotion plans and the minimum price
// switched on (every row asks for the plan in force and is held to its goods'
// minimum), beside the same writes done directly in one transaction: the bill and its
// rows (with their cost prices), the audit's generated stock bill with its rows, the
// open item and the customer's figures. The rows carry their amounts, as the sale forms
// send them (the forms run the same line rules); the server checks them and writes only
// what differs. The two are timed alternately; the bill's header and rows inserted alone
// are timed beside them for comparison with earlier figures.
// Prints p50/p99 of both and the targets: p50 under 50 ms, at most 3x the direct writes.
// Every save must succeed; the benchmark stops with the server's reason otherwise.
// SQLite, a fresh account set per run.
//
//   bench_sales [repetitions [rows]]   repetitions defaults to 20, rows to 200
#include "bench/benchserver.h"
#include "bench/benchutil.h"
#include "common/process.h"
#include "common/protocol.h"
#include "platform/db/transaction.h"
#include "platform/net/socketconnection.h"
#include "platform/testing/serverthread.h"
#include "server/core/schema.h"
#include "server/core/serverhost.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>

using namespace vendrel;
using namespace vendrel::server;

namespace {
const QString kDb = QStringLiteral("BenchSales");
} // namespace

int main(int argc, char **argv)
{
    vendrel::prepareProcess();
    QCoreApplication app(argc, argv);
    const int reps = argc > 1 ? std::max(5, atoi(argv[1])) : 20;
    const int n = argc > 2 ? std::max(1, atoi(argv[2])) : 200;
    QTemporaryDir home;
    ServerOptions opt;
    opt.home = home.path();
    opt.dbServer.backend = db::Backend::SQLite;
    opt.dbServer.path = home.path() + QStringLiteral("/data");
    QDir().mkpath(opt.dbServer.path);
    AppServer server(opt);
    server.prepareSystemDatabase();
    db::createDatabase(opt.dbServer, kDb);
    const db::ConnectionSettings acc = server.databaseSettings(kDb);
    auto bare = db::Connection::open(acc, QStringLiteral("bench-bare"));
    const SchemaReport rep = applySchema(*bare, SchemaTarget::AccountSet);
    if (!rep.ok()) {
        std::fprintf(stderr, "schema: %s\n", qPrintable(rep.error));
        return 1;
    }
    bare->exec(QStringLiteral("update xt_accountset set promotionplan = 1, saleoutpricelimit = 1"));
    const qint64 customer = bare->insert(QStringLiteral("insert into aa_company (name, customer) values ('客户', 1)"), {},
                                         QStringLiteral("companyid"));
    const qint64 store = bare->insert(QStringLiteral("insert into aa_store (name, typeflag) values ('一仓', 0)"), {},
                                      QStringLiteral("storeid"));
    const qint64 goods = bare->insert(QStringLiteral("insert into aa_goods (tablecode, name, costprice, lowprice) "
                                                     "values ('K1', '空调', 60, 100)"),
                                      {}, QStringLiteral("goodsid"));

    net::SocketConnection conn;
    QString err;
    const auto srv = vendrel::bench::serveLoggedIn(server, acc, kDb, conn, &err, true);
    if (!srv) {
        std::fprintf(stderr, "connect failed: %s\n", qPrintable(err));
        return 1;
    }
    QVariantList rows;
    for (int i = 0; i < n; ++i)
        rows << QStringLiteral("goodsid,storeid,qty,oldprice,disc,newprice,taxrate,amount,taxamount,goodsamount")
             << QStringLiteral("%1,%2,1,200,0.9,180,0.17,180,30.6,210.6").arg(goods).arg(store)
             << QStringLiteral("saledetailid=0")
             << QString() << QStringLiteral("saledetailid");
    rows << QString();
    const QVariantList head{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0"),
                            QStringLiteral("saleid"), QStringLiteral("billtype,saletype,billdate,typeflag,opid,customerid"),
                            QStringLiteral("0,0,'2026-06-01',0,1,%1").arg(customer), QString::number(n),
                            QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("1"),
                            QStringLiteral("0"), QStringLiteral("0"), QString()};
    const auto save = [&] {
        QVariantList args{head, rows, QVariantList{QString()}, QVariantList{QString()}, QVariant()};
        vendrel::bench::call(conn, AA_EditBill, args, QStringLiteral("the save of a sale bill of %1 rows").arg(n));
    };
    // The bill and its rows as the audited save leaves them.
    const auto billAndRows = [&] {
        const qint64 id = bare->insert(
            QStringLiteral("insert into ss_sale (billcode, billtype, saletype, billdate, typeflag, opid, customerid, "
                           "billstate, empid, empdate, factamount, totalamount) "
                           "values ('XS', 0, 0, '2026-06-01 00:00:00', 0, 1, ?, 1, 1, '2026-06-01 10:00:00', ?, ?)"),
            {customer, n * 210.6, n * 210.6}, QStringLiteral("saleid"));
        for (int i = 0; i < n; ++i)
            bare->insert(QStringLiteral("insert into ss_saledetail (saleid, goodsid, storeid, qty, oldprice, disc, newprice, "
                                        "amount, taxrate, taxamount, goodsamount, costprice) "
                                        "values (?, ?, ?, 1, 200, 0.9, 180, 180, 0.17, 30.6, 210.6, 60)"),
                         {id, goods, store}, QStringLiteral("saledetailid"));
        return id;
    };
    // The same writes as the save and its audit: the bill, its rows, the generated stock
    // bill of its rows (out of store: no price), the open receivable and the customer's
    // figures.
    const auto direct = [&] {
        db::Transaction tx(*bare);
        const qint64 id = billAndRows();
        const qint64 inout = bare->insert(
            QStringLiteral(
                "insert into st_inout (billcode, billdate, billtype, referbilltype, referbillid, referbillcode, "
                "billstate, opid, printqty) values ('CK', '2026-06-01 10:00:00', 1, 2, ?, 'XS', 0, 1, 0)"),
            {id}, QStringLiteral("inoutid"));
        for (int i = 0; i < n; ++i)
            bare->exec(QStringLiteral("insert into st_inoutdetail (inoutid, goodsid, storeid, qty, price, goodsamount, "
                                      "referbilltype, referbillid) values (?, ?, ?, 1, 0, 0, 2, ?)"),
                       {inout, goods, store, id});
        bare->insert(
            QStringLiteral("insert into ac_counteract (billtype, chargetype, referbillid, companyid, billcode, "
                           "billdate, totalamount, referamount, payamount, billstate, opid) "
                           "values (0, 3, ?, ?, 'XS', '2026-06-01 00:00:00', ?, 0, 0, 0, 1)"),
            {id, customer, n * 210.6}, QStringLiteral("counteractid"));
        bare->exec(QStringLiteral("update aa_company set ar = ar + ?, balance = balance + ? where companyid = ?"),
                   {n * 210.6, n * 210.6, customer});
        tx.commit();
    };
    const auto rowsAlone = [&] {
        db::Transaction tx(*bare);
        billAndRows();
        tx.commit();
    };
    std::printf("bench_sales: retail sale bill of %d rows saved and audited, AA_EditBill over loopback TCP, SQLite\n", n);
    vendrel::bench::printLoad();
    const auto [e2e, b] = vendrel::bench::measureAlternately(reps, save, direct);
    const vendrel::bench::Figures alone = vendrel::bench::measure(reps, rowsAlone);
    std::printf("%-8s %10s %10s | %10s %10s | %6s | %14s %6s\n", "rows", "e2e p50", "e2e p99", "direct p50",
                "direct p99", "ratio", "bill rows p50", "ratio");
    const double ratio = b.p50ms() > 0 ? e2e.p50ms() / b.p50ms() : 0.0;
    const double ratioAlone = alone.p50ms() > 0 ? e2e.p50ms() / alone.p50ms() : 0.0;
    std::printf("%-8d %8.2fms %8.2fms | %8.2fms %8.2fms | %5.2fx | %12.2fms %5.2fx\n", n, e2e.p50ms(), e2e.p99ms(),
                b.p50ms(), b.p99ms(), ratio, alone.p50ms(), ratioAlone);
    vendrel::bench::target(QStringLiteral("sale bill of %1 rows, p50").arg(n), e2e.p50ms(), 50, "ms");
    vendrel::bench::target(QStringLiteral("sale bill of %1 rows, end to end / direct").arg(n), ratio, 3, "x");
    return 0;
}
