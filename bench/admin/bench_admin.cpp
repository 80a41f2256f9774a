// SPDX-License-Identifier: GPL-3.0-or-later
// The system log over loopback: AA_Query of query 47 (the operation log with its
// operator) on an account set of 1,000,000 log lines, page 1, the last page and the
// five-way search of the system log (bill code, time, text, operator's name and
// initials), as an administrator. Each case is measured end to end (call + rows
// packet over TCP) and beside the same statements run bare on the database; prints
// p50/p99 and the ratio. Targets: page 1 p50 under 10 ms, the search under 2x bare.
//
//   bench_admin [rows]          rows defaults to 1000000; the account set is built
//                               once and kept under <build>/bench-cache.
#include "bench/benchserver.h"
#include "bench/benchutil.h"
#include "common/protocol.h"
#include "platform/db/transaction.h"
#include "platform/net/socketconnection.h"
#include "platform/testing/serverthread.h"
#include "server/core/frame.h"
#include "server/core/gatecache.h"
#include "server/core/schema.h"
#include "server/core/serverhost.h"
#include "server/core/session.h"
#include "server/queries/catalogue.h"

#include <QCoreApplication>
#include <QDateTime>
#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

using namespace vendrel;
using namespace vendrel::server;

namespace {

using vendrel::bench::Figures;
using vendrel::bench::measure;

const QString kDb = QStringLiteral("BenchAdmin");

void fill(db::Connection &db, qint64 rows)
{
    std::printf("building %lld operation-log lines (once)...\n", static_cast<long long>(rows));
    std::fflush(stdout);
    const SchemaReport rep = applySchema(db, SchemaTarget::AccountSet);
    if (!rep.ok())
        throw std::runtime_error(rep.error.toStdString());
    db.exec(QStringLiteral("update xt_accountset set pagecount = 30"));
    auto tx = std::make_unique<db::Transaction>(db);
    for (int i = 1; i <= 200; ++i)
        db.exec(QStringLiteral("insert into aa_staff (tablecode, name, namecode, loginflag) values (?, ?, ?, 1)"),
                {QStringLiteral("S%1").arg(i), QStringLiteral("操作员%1").arg(i), QStringLiteral("CZY%1").arg(i)});
    const QDateTime start(QDate(2020, 1, 1), QTime(8, 0));
    const QString texts[] = {QStringLiteral("【新增】单据"), QStringLiteral("【修改】主信息、【新增】明细、"),
                             QStringLiteral("【审核】"), QStringLiteral("【修改】基本设置、")};
    for (qint64 i = 1; i <= rows; ++i) {
        db.exec(QStringLiteral("insert into xt_oplog (billid, logflag, billcode, opid, opdate, opcontent) "
                               "values (?, ?, ?, ?, ?, ?)"),
                {i % 50000, int(i % 32), QStringLiteral("XS%1").arg(i, 8, 10, QLatin1Char('0')), int(i % 200) + 2,
                 start.addSecs(i * 60), texts[i % 4]});
        if (i % 100000 == 0) {
            tx->commit();
            tx = std::make_unique<db::Transaction>(db);
            std::printf("  %lld\n", static_cast<long long>(i));
            std::fflush(stdout);
        }
    }
    db.exec(QStringLiteral("create table bench_marker (rowcount integer)"));
    db.exec(QStringLiteral("insert into bench_marker values (?)"), {rows});
    tx->commit();
    db.exec(QStringLiteral("analyze"));
}

// The system log's search for a typed text (quotes doubled, LIKE characters escaped).
QString search(const QString &t)
{
    QString c = QStringLiteral("(a.billcode like '%%1%' escape '\\' or a.opdate like '%%1%' escape '\\' or "
                               "a.opcontent like '%%1%' escape '\\' or b.namecode like '%%1%' escape '\\' or "
                               "b.name like '%%1%' escape '\\')");
    return c.replace(QStringLiteral("%1"), t);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 rows = argc > 1 ? std::max<qint64>(1000, atoll(argv[1])) : 1000000;
    AppServer server(vendrel::bench::embeddedServer(vendrel::bench::benchCache(QStringLiteral("admin-%1").arg(rows))));
    const db::ConnectionSettings accSettings =
        vendrel::bench::cachedAccountSet(server, kDb, rows, [&](db::Connection &db) { fill(db, rows); });

    // The bench's connection opens the account set as the administrator with its first check.
    net::SocketConnection conn;
    QString err;
    const auto srv = vendrel::bench::serveLoggedIn(server, accSettings, kDb, conn, &err, true);
    if (!srv) {
        std::fprintf(stderr, "connect failed: %s\n", qPrintable(err));
        return 1;
    }

    auto bare = db::Connection::open(accSettings, QStringLiteral("bench-bare"));
    auto gate = gatecache::forConnection(*bare);
    const queries::Entry *entry = queries::Catalogue::instance().find(47);
    const qint64 pages = (rows + 29) / 30;
    struct Case {
        const char *name;
        qint64 page;
        QString condition;
        int runs;
    };
    const Case cases[] = {
        {"page 1", 1, QString(), 100},
        {"last page", pages, QString(), 100},
        {"search \"操作员17\", page 1", 1, search(QStringLiteral("操作员17")), 30},
        {"search \"XS0099\", page 1", 1, search(QStringLiteral("XS0099")), 10},
    };
    std::printf("bench_admin: query 47 on %lld operation-log lines, 30 rows a page, SQLite, loopback TCP\n",
                static_cast<long long>(rows));
    std::printf("%-30s %10s %10s | %10s %10s | %6s\n", "case", "e2e p50", "e2e p99", "bare p50", "bare p99", "ratio");
    vendrel::bench::printLoad();
    std::vector<std::pair<QString, std::pair<double, double>>> figures; // case: e2e p50 ms, ratio
    for (const Case &c : cases) {
        int got = -1;
        const Figures e2e = measure(c.runs, [&] {
            QVariantList args{QVariantList{QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("47"),
                                           QString::number(c.page), c.condition},
                              QVariant()};
            // The call and its rows in one send, by column, as the system log's list reads
            // its page.
            const RowColumns p = vendrel::bench::callThenColumns(conn, AA_Query, args, QString::fromUtf8(c.name));
            vendrel::bench::check(p.rowCount > 0, QStringLiteral("%1: no rows").arg(QString::fromUtf8(c.name)));
            got = p.rowCount;
        }, c.runs >= 30 ? vendrel::bench::kServerWarmup : -1); // each worker's connection warmed, but for the slow search
        // The same statements on the database itself: count and page as the catalogue
        // runs them, without frame, session or wire.
        const Figures b =
            measure(c.runs, [&] { (void)queries::run(*bare, *gate, *entry, true, 0, int(c.page), c.condition, 30); });
        std::printf("%-30s %8.2fms %8.2fms | %8.2fms %8.2fms | %5.2fx  (%d rows)\n", c.name, e2e.p50ms(), e2e.p99ms(),
                    b.p50ms(), b.p99ms(), b.p50ms() > 0 ? e2e.p50ms() / b.p50ms() : 0.0, got);
        std::fflush(stdout);
        figures.push_back({QString::fromUtf8(c.name), {e2e.p50ms(), b.p50ms() > 0 ? e2e.p50ms() / b.p50ms() : 0.0}});
    }
    for (const auto &[name, f] : figures) {
        if (name == QLatin1String("page 1"))
            vendrel::bench::target(QStringLiteral("page 1, end to end p50"), f.first, 10, "ms");
        else if (name.startsWith(QLatin1String("search")))
            vendrel::bench::target(name + QStringLiteral(", end to end / bare"), f.second, 2, "x");
    }
    return 0;
}
