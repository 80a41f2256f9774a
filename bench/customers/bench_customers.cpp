// SPDX-License-Identifier: GPL-3.0-or-later
// Customers and devices over loopback on an account set of 1,000,000 customers and
// 2,000,000 devices: the customer directory's page 1 (query 31), its searches by
// name, common phone and first serial number, one keystroke of the company picker
// (query 44, when it is there), the birthday window, and the warranty refresh of
// 100,000 expired devices. Each case is measured end to end (call and rows over TCP,
// the rows read by column as the client's lists read them) beside the same statement
// run bare on the database; prints p50/p99 and the ratio, and the bare statement's p50
// on a connection without the memory map.
//
//   bench_customers [customers] [--plans] [--runs --postgres]
//       customers defaults to 1000000 (twice as many devices); the account set is
//       built once and kept under <build>/bench-cache. --plans prints each case's
//       statements with their query plans instead of timing them. --runs (PostgreSQL:
//       --postgres or VENDREL_TEST_PG set) builds the set in a fresh database and runs
//       each list case ten times on one connection, printing the rows each run read and
//       marking the runs on a generic plan.
#include "bench/benchplan.h"
#include "bench/benchserver.h"
#include "bench/benchutil.h"
#include "common/process.h"
#include "common/protocol.h"
#include "platform/db/transaction.h"
#include "server/core/gatecache.h"
#include "server/core/schema.h"
#include "server/queries/catalogue.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <chrono>
#include <cstdio>

using namespace vendrel;
using namespace vendrel::server;

namespace {

using vendrel::bench::Figures;
using vendrel::bench::measure;

const QString kDb = QStringLiteral("BenchCustomers");
constexpr qint64 kExpired = 100000; // devices whose manufacturer warranty has ended

void build(db::Connection &db, qint64 customers)
{
    std::printf("building %lld customers and %lld devices (once)...\n", static_cast<long long>(customers),
                static_cast<long long>(2 * customers));
    std::fflush(stdout);
    const SchemaReport rep = applySchema(db, SchemaTarget::AccountSet);
    if (!rep.ok())
        throw std::runtime_error(rep.error.toStdString());
    auto *rng = QRandomGenerator::global();
    db::Transaction tx(db);
    db.exec(QStringLiteral("insert into aa_company (tablecode, name, customer) values ('LS', '散客', 1)"));
    for (int i = 1; i <= 50; ++i)
        db.exec(QStringLiteral("insert into aa_customertype (name, levelcode) values (?, ?)"),
                {QStringLiteral("类别%1").arg(i), QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'))});
    for (qint64 i = 1; i <= customers; ++i) {
        const QDate birthday = QDate(1950, 1, 1).addDays(rng->bounded(20000));
        db.exec(QStringLiteral("insert into aa_company (tablecode, name, namecode, fullname, customer, customertypeid, "
                               "linkman, phone, mobile, adr, birthday, visit) values (?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?, 1)"),
                {QStringLiteral("KH%1").arg(i, 8, 10, QLatin1Char('0')), QStringLiteral("客户%1").arg(i),
                 QStringLiteral("KH%1").arg(i), QStringLiteral("深圳市客户%1有限公司").arg(i), int(rng->bounded(1, 51)),
                 QStringLiteral("联系人%1").arg(i % 997), QStringLiteral("0755-%1").arg(i, 8, 10, QLatin1Char('0')),
                 QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')), QStringLiteral("南山区科技园%1号").arg(i % 5000),
                 birthday.toString(Qt::ISODate)});
        for (int d = 0; d < 2; ++d) {
            const qint64 n = 2 * (i - 1) + d + 1;
            const bool expired = n <= kExpired;
            db.exec(QStringLiteral("insert into aa_devicedetail (customerid, sn1, sn2, devicestate, providerenddate, "
                                   "repairenddate, linkman) values (?, ?, ?, ?, ?, ?, ?)"),
                    {i + 1, QStringLiteral("SN%1").arg(n, 9, 10, QLatin1Char('0')), QStringLiteral("B%1").arg(n),
                     expired ? 1 : int(rng->bounded(3)), expired ? QStringLiteral("2020-01-01") : QStringLiteral("2030-01-01"),
                     n % 2 ? QStringLiteral("2031-01-01") : QStringLiteral("2020-06-01"), QStringLiteral("联系人")});
        }
        if (i % 100000 == 0) {
            tx.commitAndContinue();
            std::printf("  %lld\n", static_cast<long long>(i));
            std::fflush(stdout);
        }
    }
    db.exec(QStringLiteral("create table bench_marker (rowcount integer)"));
    db.exec(QStringLiteral("insert into bench_marker values (?)"), {customers});
    tx.commit();
    db.exec(QStringLiteral("analyze"));
}

// The devices of the refresh back in their expired manufacturer warranty.
void resetWarranty(db::Connection &db)
{
    db.exec(QStringLiteral("update aa_devicedetail set devicestate = 1 where devicedetailid <= ?"), {kExpired});
}

// The directory's cases: its page 1, its searches, the picker's keystroke and the
// birthday window (not paged).
struct Case {
    const char *name;
    int query;
    bool paged;
    QString condition;
};
std::vector<Case> directoryCases()
{
    const QString customersOnly = QStringLiteral(" and a.customer=1 and a.companyid>1");
    const QString ahead = QStringLiteral("convert(varchar,getdate()+7,23)");
    return std::vector<Case>{
        {"directory page 1", 31, true, QStringLiteral(" (a.customer=1 and a.companyid>1)")},
        {"按名称查询", 31, true,
         QStringLiteral(" (a.name like '%客户4242%' or a.namecode like '%客户4242%' or a.fullname like '%客户4242%')") +
             customersOnly},
        {"按常用电话查询", 31, true, QStringLiteral(" a.phone like '%0755-0042%'") + customersOnly},
        {"按序列号1查询", 31, true,
         QStringLiteral(" exists (select 1 from aa_devicedetail aa where a.companyid=aa.customerid and aa.sn1 like "
                        "'%000424242%')") +
             customersOnly},
        {"picker keystroke (44)", 44, true,
         QStringLiteral(" a.customer=1 and a.useflag=0 and (a.name like '%4242%' or a.namecode like '%4242%')")},
        {"birthday window", 31, false,
         QStringLiteral(" a.birthday is not null and a.companyid>1 and a.useflag=0 and "
                        "(dateadd(year,datediff(year,a.birthday,convert(varchar,getdate(),23)),a.birthday) between "
                        "convert(varchar,getdate(),23) and %1 or dateadd(year,datediff(year,a.birthday,%1),a.birthday) "
                        "between convert(varchar,getdate(),23) and %1)")
             .arg(ahead)},
    };
}

// PostgreSQL: the directory's cases ten times each on one connection over the same set,
// with the rows each run read (bench/benchplan.h).
void runDirectoryCases(qint64 customers)
{
    auto db = vendrel::bench::freshPostgres(QStringLiteral("bench_customers"));
    build(*db, customers);
    auto gate = gatecache::forConnection(*db);
    const int pageSize = queries::pageSize(*db);
    for (const Case &c : directoryCases()) {
        const queries::Entry *entry = queries::Catalogue::instance().find(c.query);
        vendrel::bench::check(entry != nullptr, QStringLiteral("no query %1").arg(c.query));
        const queries::Entry run = queries::forOperator(*entry, 1);
        const QByteArray title =
            QStringLiteral("%1, %2 customers").arg(QString::fromUtf8(c.name)).arg(customers).toUtf8();
        vendrel::bench::printRunsPastTheGenericPlan(*db, title.constData(), [&] {
            const gate::ScopedNow now(QDateTime(QDate(2026, 12, 31), QTime(10, 0)));
            // In a transaction no count is kept or answered: the list counts as after a change.
            db::Transaction tx(*db);
            (void)queries::run(*db, *gate, run, c.paged, 0, 1, c.condition, pageSize);
        });
    }
}

} // namespace

int main(int argc, char **argv)
{
    prepareProcess(); // as the server and the client programs run
    QCoreApplication app(argc, argv);
    const auto [customers, plans] = vendrel::bench::listBenchArgs(argc, argv);
    if (vendrel::bench::runsAsked(argc, argv)) {
        std::printf("bench_customers --runs: the directory's lists, ten runs each on one connection, PostgreSQL\n");
        vendrel::bench::printLoad();
        runDirectoryCases(customers);
        return 0;
    }
    vendrel::bench::ServedAccountSet served(QStringLiteral("customers-%1").arg(customers), kDb, customers,
                                            [&](db::Connection &db) { build(db, customers); });

    const db::ConnectionSettings &accSettings = served.account;
    net::SocketConnection &conn = served.conn;
    QString err;
    auto bare = db::Connection::open(accSettings, QStringLiteral("bench-bare"));
    // The bare statements once more on a connection that reads through its own page
    // cache instead of the memory map, for comparison.
    auto unmapped = db::Connection::open(accSettings, QStringLiteral("bench-unmapped"));
    unmapped->exec(QStringLiteral("pragma mmap_size=0"));
    auto gate = gatecache::forConnection(*bare);
    const int pageSize = queries::pageSize(*bare);

    std::printf("bench_customers: %lld customers, %lld devices, %d rows a page, SQLite, loopback TCP\n",
                static_cast<long long>(customers), static_cast<long long>(2 * customers), pageSize);
    std::printf("%-24s %10s %10s | %10s %10s | %6s | %10s\n", "case", "e2e p50", "e2e p99", "bare p50", "bare p99", "ratio",
                "unmapped");
    vendrel::bench::printLoad();
    std::vector<vendrel::bench::Target> targets;
    const std::vector<Case> cases = directoryCases();
    for (const Case &c : cases) {
        const queries::Entry *entry = queries::Catalogue::instance().find(c.query);
        if (!entry) {
            std::printf("%-24s query %d is not in the catalogue yet\n", c.name, c.query);
            continue;
        }
        const queries::Entry run = queries::forOperator(*entry, 1);
        if (plans) {
            vendrel::bench::printPlans(*bare, c.name, [&] {
                const gate::ScopedNow now(QDateTime::currentDateTime());
                (void)queries::run(*bare, *gate, run, c.paged, 0, 1, c.condition, pageSize);
            });
            continue;
        }
        const int n = c.paged ? 30 : 5;
        int got = -1;
        const Figures e2e = measure(n, [&] {
            QVariantList args{QVariantList{c.paged ? QStringLiteral("1") : QStringLiteral("0"), QStringLiteral("0"),
                                           QString::number(c.query), QStringLiteral("1"), c.condition},
                              QVariant()};
            vendrel::bench::call(conn, AA_Query, args, QString::fromUtf8(c.name));
            got = vendrel::bench::fetchColumns(conn, QString::fromUtf8(c.name)).rowCount;
        }, c.paged ? vendrel::bench::kServerWarmup : -1);
        const Figures b = measure(n, [&] {
            const gate::ScopedNow now(QDateTime::currentDateTime());
            (void)queries::run(*bare, *gate, run, c.paged, 0, 1, c.condition, pageSize);
        });
        const Figures u = measure(n, [&] {
            const gate::ScopedNow now(QDateTime::currentDateTime());
            (void)queries::run(*unmapped, *gate, run, c.paged, 0, 1, c.condition, pageSize);
        });
        std::printf("%-24s %8.2fms %8.2fms | %8.2fms %8.2fms | %5.2fx | %8.2fms  (%d rows)\n", c.name, e2e.p50ms(),
                    e2e.p99ms(), b.p50ms(), b.p99ms(), b.p50ms() > 0 ? e2e.p50ms() / b.p50ms() : 0.0, u.p50ms(), got);
        std::fflush(stdout);
        if (!c.paged) {
            // The same statement without the month-day range that the gate puts before a
            // window of anniversaries: the window's date arithmetic over every customer,
            // as the statement ran before the month-day index.
            const gate::ScopedNow now(QDateTime::currentDateTime());
            const queries::Statement st = queries::build(run, *gate, 0, c.condition);
            static const QRegularExpression range(QStringLiteral(
                "\\(cast\\(strftime\\('%m%d', a\\.birthday\\) as integer\\) between \\d+ and \\d+ and "));
            QString before = st.select;
            const qsizetype ranges = before.count(range);
            before.replace(range, QStringLiteral("("));
            vendrel::bench::check(ranges > 0, QStringLiteral("the birthday window has no month-day range"));
            const Figures old = measure(n, [&] { (void)bare->query(before, st.params); });
            std::printf("%-24s %8.2fms %8.2fms | the statement without its month-day range: %8.2fms, %.2fx the "
                        "end to end\n",
                        "  before the index", e2e.p50ms(), e2e.p99ms(), old.p50ms(),
                        e2e.p50ms() > 0 ? old.p50ms() / e2e.p50ms() : 0.0);
            std::fflush(stdout);
        }
        if (c.query == 31 && c.paged && c.condition == cases[0].condition)
            targets.push_back({QStringLiteral("directory page 1, end to end p50"), e2e.p50ms(), 10, "ms"});
        else
            targets.push_back({QString::fromUtf8(c.name) + QStringLiteral(", end to end / bare"),
                               b.p50ms() > 0 ? e2e.p50ms() / b.p50ms() : 0.0, 2, "x"});
    }

    if (plans)
        return 0;
    // The warranty refresh of the manufacturer list: two set updates through
    // AA_Update1, as the reminder sends them, beside the same two updates run bare.
    const QString expired = QStringLiteral(
        "useflag=0 and devicestate=1 and datediff(d,convert(varchar,getdate(),23),providerenddate)<0");
    const QString repairOn = QStringLiteral(" and datediff(d,convert(varchar,getdate(),23),repairenddate)>0");
    const auto refresh = [&](int state, const QString &condition) {
        QVariantList args{QVariantList{QStringLiteral("aa_devicedetail"),
                                       QStringLiteral("devicestate=%1,updateopid=1,updatetime=getdate()").arg(state),
                                       QStringLiteral("devicedetailid<0"), QStringLiteral("devicedetailid<0"), condition,
                                       QStringLiteral("0")},
                          QVariant()};
        vendrel::bench::call(conn, AA_Update1, args, QStringLiteral("warranty refresh"));
    };
    using Clock = std::chrono::steady_clock;
    std::vector<double> refreshMs;
    for (int round = 0; round < 3; ++round) {
        resetWarranty(*bare);
        const auto t0 = Clock::now();
        refresh(2, expired + repairOn);
        refresh(0, expired);
        const double e2e = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        const qint64 moved = bare->scalar(QStringLiteral("select count(*) from aa_devicedetail where devicedetailid <= ? "
                                                         "and devicestate <> 1"),
                                          {kExpired})
                                 .toLongLong();
        resetWarranty(*bare);
        const auto t1 = Clock::now();
        db::Transaction tx(*bare);
        bare->exec(QStringLiteral("update aa_devicedetail set devicestate = 2, updateopid = 1, updatetime = ? where "
                                  "useflag = 0 and devicestate = 1 and providerenddate < ? and repairenddate >= ?"),
                   {QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                    QDate::currentDate().toString(Qt::ISODate), QDate::currentDate().addDays(1).toString(Qt::ISODate)});
        bare->exec(QStringLiteral("update aa_devicedetail set devicestate = 0, updateopid = 1, updatetime = ? where "
                                  "useflag = 0 and devicestate = 1 and providerenddate < ?"),
                   {QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                    QDate::currentDate().toString(Qt::ISODate)});
        tx.commit();
        const double plain = std::chrono::duration<double, std::milli>(Clock::now() - t1).count();
        std::printf("%-24s %8.0fms            | %8.0fms            | %5.2fx  (%lld devices moved)\n",
                    "warranty refresh", e2e, plain, plain > 0 ? e2e / plain : 0.0, static_cast<long long>(moved));
        std::fflush(stdout);
        vendrel::bench::check(moved > 0, QStringLiteral("the warranty refresh moved no device"));
        refreshMs.push_back(e2e);
    }
    resetWarranty(*bare);
    vendrel::bench::printTargets(targets);
    std::sort(refreshMs.begin(), refreshMs.end());
    vendrel::bench::target(QStringLiteral("warranty refresh of the expired devices, median"), refreshMs[1] / 1000, 5, "s");
    return 0;
}
