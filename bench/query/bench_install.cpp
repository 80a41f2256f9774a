// SPDX-License-Identifier: GPL-3.0-or-later
// AA_Query over loopback on an account set of installation orders (query 75: the order
// with every joined name of the installation desks), the first page of 100 rows, as the
// installation query desk asks for it: the whole list, 今日业务 and 本月业务 (the
// database's date, as the desk's state box sends them), and a quick search by code under
// 处理中业务; each for the bench's operator seeing every order and again kept to his own
// orders (2700202). Each case is measured end to end (the call with its rows in the answer,
// read by column, as the desk's list reads them, over TCP)
// beside the bare statement on billdate ranges (the same rows by a half-open range on
// the column) and prints p50/p99, the ratio and the targets: p50 under 50 ms end to end
// and at most 2x the bare statement.
//
//   bench_install [rows] [--plans]  rows defaults to 1000000; the account set is built
//                                   once and kept under <build>/bench-cache; the orders
//                                   of today and this month are dated again at every
//                                   run. --plans prints the statements' query plans.
#include "bench/benchplan.h"
#include "bench/benchserver.h"
#include "bench/benchutil.h"
#include "bench/query/orderseed.h"
#include "common/protocol.h"
#include "platform/db/transaction.h"
#include "platform/net/socketconnection.h"
#include "server/core/gatecache.h"
#include "server/core/schema.h"
#include "server/core/tableregistry.h"
#include "server/queries/catalogue.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRandomGenerator>
#include <cstdio>
#include <vector>

using namespace vendrel;
using namespace vendrel::server;

namespace {

using vendrel::bench::Figures;
using vendrel::bench::markOrdersBuilt;
using vendrel::bench::measure;
using vendrel::bench::seedOrderAccountSet;

const QString kDb = QStringLiteral("BenchInstall");
constexpr int kQuery = 75;
// The newest orders, dated into this month (a tenth of them today) at every run.
constexpr qint64 kRecent = 20000;

void build(db::Connection &db, qint64 rows)
{
    seedOrderAccountSet(db, rows, "installation orders");
    auto *rng = QRandomGenerator::global();
    db::Transaction tx(db);
    const QDateTime start(QDate(2020, 1, 1), QTime(8, 0));
    for (qint64 i = 1; i <= rows; ++i) {
        // Staff 1 sells every 50th order.
        const int salesman = i % 50 == 0 ? 1 : int(rng->bounded(2, 52));
        db.exec(QStringLiteral("insert into is_install (billcode, billdate, billstate, customerid, linkman, phone, adr, "
                               "repairmodalid, sn1, opid, remark, salesmanid, profitamount) "
                               "values (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?)"),
                {QStringLiteral("AZ%1").arg(i, 8, 10, QLatin1Char('0')), start.addSecs(i * 120),
                 int(rng->bounded(5)), int(rng->bounded(1, 2001)), QStringLiteral("联系人%1").arg(i % 997),
                 QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')), QStringLiteral("地址%1").arg(i % 5000),
                 int(rng->bounded(1, 201)), QStringLiteral("SN%1").arg(i), QStringLiteral("挂机安装"), salesman,
                 double(rng->bounded(10000)) / 100.0});
        if (i % 100000 == 0) {
            tx.commitAndContinue();
            std::printf("  %lld\n", static_cast<long long>(i));
            std::fflush(stdout);
        }
    }
    tx.commit();
    markOrdersBuilt(db, rows);
}

// The newest orders spread over this month up to now, a tenth of them today, so that
// 今日业务 and 本月业务 find rows whenever the bench runs.
void dateRecent(db::Connection &db, qint64 rows)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate first(now.date().year(), now.date().month(), 1);
    const qint64 days = first.daysTo(now.date());
    db::Transaction tx(db);
    for (qint64 i = 0; i < kRecent && i < rows; ++i) {
        const qint64 id = rows - i;
        const QDateTime at = i % 10 == 0 || days == 0
                                 ? QDateTime(now.date(), QTime(0, 0)).addSecs(i % 36000)
                                 : QDateTime(first.addDays(i % days), QTime(9, 0)).addSecs(i % 3600);
        db.exec(QStringLiteral("update is_install set billdate = ? where installid = ?"), {at, id});
    }
    tx.commit();
}

struct Case {
    const char *name;
    QString condition; // as the desk sends it
    QString bare;      // the same rows as a half-open range on billdate
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const auto [rows, plans] = vendrel::bench::listBenchArgs(argc, argv);
    vendrel::bench::ServedAccountSet served(QStringLiteral("install-orders-%1").arg(rows), kDb, rows,
                                            [&](db::Connection &db) { build(db, rows); });
    net::SocketConnection &conn = served.conn;
    auto bare = db::Connection::open(served.account, QStringLiteral("bench-bare"));
    dateRecent(*bare, rows);
    auto gate = gatecache::forConnection(*bare);
    const queries::Entry *entry = queries::Catalogue::instance().find(kQuery);

    const QDate today = QDate::currentDate();
    const QDate month(today.year(), today.month(), 1);
    auto range = [](const QDate &from, const QDate &to) {
        return QStringLiteral(" a.billdate>='%1' and a.billdate<'%2'")
            .arg(from.toString(QStringLiteral("yyyy-MM-dd")), to.toString(QStringLiteral("yyyy-MM-dd")));
    };
    const Case cases[] = {
        {"全部业务", QStringLiteral(" a.installid>0"), QStringLiteral(" a.installid>0")},
        {"今日业务", QStringLiteral(" convert(varchar,a.billdate,23)=convert(varchar,getdate(),23)"),
         range(today, today.addDays(1))},
        {"本月业务", QStringLiteral(" convert(varchar(7),a.billdate,120)=convert(varchar(7),getdate(),120)"),
         range(month, month.addMonths(1))},
        {"处理中业务, code search", QStringLiteral(" a.billcode like '%0099%' and a.billstate<3"),
         QStringLiteral(" a.billcode like '%0099%' and a.billstate<3")},
    };
    std::printf("bench_install: query %d on %lld installation orders, first page of 100, SQLite, loopback TCP\n", kQuery,
                static_cast<long long>(rows));
    std::printf("%-28s %-6s %10s %10s | %10s %10s | %6s\n", "case", "scope", "e2e p50", "e2e p99", "bare p50",
                "bare p99", "ratio");
    vendrel::bench::printLoad();
    std::vector<vendrel::bench::Target> targets;
    bare->exec(QStringLiteral("delete from aa_staffauthority where staffid = 1")); // left by an interrupted run
    tables::rightsChanged();
    for (const bool own : {false, true}) {
        if (own) {
            // From here on the bench's operator holds 2700202 (his own orders only).
            bare->exec(QStringLiteral("insert into xt_authority (name, sysflag) values ('bench-own', 0)"));
            const qint64 group = bare->scalar(QStringLiteral("select max(authorityid) from xt_authority")).toLongLong();
            bare->exec(QStringLiteral("insert into xt_authoritydetail (authorityid, tablecode) values (?, '2700202')"),
                       {group});
            bare->exec(QStringLiteral("insert into aa_staffauthority (staffid, authorityid) values (1, ?)"), {group});
            tables::rightsChanged();
        }
        queries::Viewer viewer;
        viewer.operatorId = 1;
        viewer.ownBusiness = own;
        const queries::Entry scoped = queries::forOperator(*entry, viewer);
        const char *scope = own ? "own" : "all";
        for (const Case &c : cases) {
            const QString title = QStringLiteral("%1 (%2)").arg(QString::fromUtf8(c.name), QLatin1String(scope));
            if (plans) {
                // As the server runs it: getdate() is the server's clock.
                const gate::ScopedNow now(QDateTime::currentDateTime());
                vendrel::bench::printPlans(*bare, qPrintable(title), [&] {
                    (void)queries::run(*bare, *gate, scoped, true, 0, 1, c.condition, 100);
                });
                vendrel::bench::printPlans(*bare, qPrintable(title + QStringLiteral(", bare")), [&] {
                    (void)queries::run(*bare, *gate, scoped, true, 0, 1, c.bare, 100);
                });
                continue;
            }
            int got = -1;
            const Figures e2e = measure(30, [&] {
                QVariantList args{QVariantList{QStringLiteral("1"), QStringLiteral("0"), QString::number(kQuery),
                                               QStringLiteral("1"), c.condition},
                                  QVariant()};
                got = int(vendrel::bench::callThenColumns(conn, AA_Query, args, title).rowCount);
            }, vendrel::bench::kServerWarmup);
            const Figures b = measure(30, [&] { (void)queries::run(*bare, *gate, scoped, true, 0, 1, c.bare, 100); });
            const double ratio = b.p50ms() > 0 ? e2e.p50ms() / b.p50ms() : 0.0;
            std::printf("%-28s %-6s %8.2fms %8.2fms | %8.2fms %8.2fms | %5.2fx  (%d rows)\n", c.name, scope,
                        e2e.p50ms(), e2e.p99ms(), b.p50ms(), b.p99ms(), ratio, got);
            std::fflush(stdout);
            vendrel::bench::check(got > 0, title + QStringLiteral(": no rows"));
            targets.push_back({title + QStringLiteral(", end to end p50"), e2e.p50ms(), 50, "ms"});
            targets.push_back({title + QStringLiteral(", end to end / bare"), ratio, 2, "x"});
        }
    }
    vendrel::bench::printTargets(targets);
    bare->exec(QStringLiteral("delete from aa_staffauthority where staffid = 1"));
    tables::rightsChanged();
    return 0;
}
