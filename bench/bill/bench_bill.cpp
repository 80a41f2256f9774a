// The bill save end to end over loopback: a cash receipt (AA_EditBill, family 3)
// with 1, 50 and 500 settlement rows, created and audited in one call, beside the
// same header and row inserts, settlements and booking done directly on the database
// in one transaction, the two timed in turn with the same call made in this process without the wire
// (what the save itself costs, apart from the hand-over to a worker and the round
// trip). Prints p50/p99 of each and the ratios to the direct writes against the target
// (at most 2x, end to end). Every save must succeed; the benchmark stops with the server's
// reason otherwise. A fresh account set per run, on SQLite, or on PostgreSQL with
// --postgres (or VENDREL_TEST_PG set: the tests' server, else a cluster started for the run).
//
//   bench_bill [repetitions [rows ...]] [--postgres]   repetitions defaults to 30, rows to 1 50 500
#include "bench/benchserver.h"
#include "bench/benchutil.h"
#include "common/process.h"
#include "common/protocol.h"
#include "platform/db/transaction.h"
#include "platform/net/socketconnection.h"
#include "platform/testing/serverthread.h"
#include "server/core/dispatcher.h"
#include "server/core/frame.h"
#include "server/core/schema.h"
#include "server/core/serverhost.h"
#include "server/core/session.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using namespace vendrel;
using namespace vendrel::server;

namespace {

using vendrel::bench::Figures;

const QString kDb = QStringLiteral("BenchBill");

} // namespace

int main(int argc, char **argv)
{
    vendrel::prepareProcess(); // as the server program does
    QCoreApplication app(argc, argv);
    const bool postgres = vendrel::bench::postgresAsked(argc, argv);
    const int reps = argc > 1 ? std::max(5, atoi(argv[1])) : 30;
    QTemporaryDir home;
    vendrel::bench::FreshAccountSet set(home.path(), kDb, postgres);
    AppServer &server = set.server;
    const db::ConnectionSettings acc = set.account;
    auto bare = db::Connection::open(acc, QStringLiteral("bench-bare"));
    const SchemaReport rep = applySchema(*bare, SchemaTarget::AccountSet);
    if (!rep.ok()) {
        std::fprintf(stderr, "schema: %s\n", qPrintable(rep.error));
        return 1;
    }
    // Large open receivables, one per row of the largest receipt (an item is settled once
    // per bill), each settled a little by every receipt.
    const qint64 company = bare->insert(QStringLiteral("insert into aa_company (name, customer) values ('客户', 1)"), {},
                                        QStringLiteral("companyid"));
    const qint64 account = bare->insert(QStringLiteral("insert into aa_chargeaccount (name) values ('现金')"), {},
                                        QStringLiteral("chargeaccountid"));
    net::SocketConnection conn;
    QString err;
    // An administrator: the bills' right codes are the rights' own concern, and an
    // operator's codes are read once per session in any case.
    const auto srv = vendrel::bench::serveLoggedIn(server, acc, set.dbName, conn, &err, true);
    if (!srv) {
        std::fprintf(stderr, "connect failed: %s\n", qPrintable(err));
        return 1;
    }

    const QString cols = QStringLiteral("billtype,chargetype,billdate,aramount,factaramount,opid,companyid,chargeaccountid");
    std::printf("bench_bill: cash receipt created and audited with its rows, AA_EditBill over loopback TCP, %s\n",
                set.backendName());
    vendrel::bench::printLoad();
    std::printf("%-8s %10s %10s | %10s %10s | %6s\n", "rows", "e2e p50", "e2e p99", "bare p50", "bare p99", "ratio");
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i)
        sizes.push_back(std::max(1, atoi(argv[i])));
    if (sizes.empty())
        sizes = {1, 50, 500};
    QList<qint64> items;
    {
        db::Transaction tx(*bare);
        for (int i = 0; i < *std::max_element(sizes.begin(), sizes.end()); ++i)
            items << bare->insert(QStringLiteral("insert into ac_counteract (billtype, billcode, companyid, totalamount) "
                                                 "values (0, ?, ?, 1000000000)"),
                                  {QStringLiteral("YS%1").arg(i), company}, QStringLiteral("counteractid"));
        tx.commit();
    }
    for (int n : sizes) {
        QVariantList rows;
        for (int i = 0; i < n; ++i)
            rows << QStringLiteral("counteractid,amount") << QStringLiteral("%1,1").arg(items[i])
                 << QStringLiteral("cashdetailid=0") << QString() << QStringLiteral("cashdetailid");
        rows << QString();
        const QVariantList head{QStringLiteral("3"), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("0"),
                                QStringLiteral("cashid"), cols,
                                QStringLiteral("0,0,'2013-11-20',%1,%1,1,%2,%3").arg(n).arg(company).arg(account), QString::number(n),
                                QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("1"),
                                QString()};
        const auto save = [&] {
            QVariantList args{head, rows, QVariantList{QString()}, QVariantList{QString()}, QVariant()};
            vendrel::bench::call(conn, AA_EditBill, args, QStringLiteral("the save of a receipt with %1 rows").arg(n));
        };
        // The same rows written directly: header, rows, settlement with the partner's
        // figures, the money booked on the account, audit, one commit.
        const auto direct = [&] {
            db::Transaction tx(*bare);
            const qint64 id = bare->insert(
                QStringLiteral("insert into ac_cash (billcode, billtype, chargetype, billdate, aramount, factaramount, "
                               "opid, companyid, chargeaccountid) values ('SK', 0, 0, '2013-11-20 00:00:00', ?, ?, 1, ?, ?)"),
                {n, n, company, account}, QStringLiteral("cashid"));
            for (int i = 0; i < n; ++i) {
                bare->insert(QStringLiteral("insert into ac_cashdetail (counteractid, amount, cashid) values (?, 1, ?)"),
                             {items[i], id}, QStringLiteral("cashdetailid"));
                bare->exec(QStringLiteral("update ac_counteract set referamount = referamount + 1 where counteractid = ?"),
                           {items[i]});
            }
            bare->exec(QStringLiteral("update aa_company set ar = ar - ?, balance = balance - ? where companyid = ?"),
                       {n, n, company});
            bare->exec(QStringLiteral("insert into ac_accountjournal (chargeaccountid, amount, family, kind, billid, "
                                      "opid, opdate) values (?, ?, 3, 0, ?, 1, '2013-11-20 00:00:00')"),
                       {account, n, id});
            bare->exec(QStringLiteral("update aa_chargeaccount set amount = amount + ? where chargeaccountid = ?"),
                       {n, account});
            bare->exec(QStringLiteral("update ac_cash set billstate = 1 where cashid = ?"), {id});
            tx.commit();
        };
        // The same call made in this process on a session of its own, on this thread: the
        // save's own work without the wire and the hand-over to a worker.
        Session local(server, 0, QStringLiteral("127.0.0.1"), 0);
        local.openAccount(acc, 1, set.dbName);
        local.stage = Session::Stage::OperatorIn;
        local.operatorId = 1;
        local.isAdministrator = true;
        Dispatcher dispatcher(server);
        const auto inProcess = [&] {
            QVariantList args{head, rows, QVariantList{QString()}, QVariantList{QString()}, QVariant()};
            const Dispatcher::Outcome o = dispatcher.invoke(local, AA_EditBill, args);
            vendrel::bench::check(!o.fault && o.status == S_OK_,
                                  QStringLiteral("the in-process save of a receipt with %1 rows").arg(n));
        };
        const std::vector<Figures> f = vendrel::bench::measureInTurn(reps, {save, direct, inProcess});
        const Figures &e2e = f[0], &b = f[1], &own = f[2];
        std::printf("%-8d %8.2fms %8.2fms | %8.2fms %8.2fms | %5.2fx\n", n, e2e.p50ms(), e2e.p99ms(), b.p50ms(), b.p99ms(),
                    b.p50ms() > 0 ? e2e.p50ms() / b.p50ms() : 0.0);
        std::printf("%-8s %8.2fms %8.2fms | %21s | %5.2fx  the same call in this process, without the wire\n", "",
                    own.p50ms(), own.p99ms(), "", b.p50ms() > 0 ? own.p50ms() / b.p50ms() : 0.0);
        vendrel::bench::target(QStringLiteral("receipt of %1 rows, end to end / direct").arg(n),
                               b.p50ms() > 0 ? e2e.p50ms() / b.p50ms() : 0.0, 2, "x");
        std::fflush(stdout);
    }
    return 0;
}
