// SPDX-License-Identifier: GPL-3.0-or-later
// Several desks on one SQLite account set: each desk a thread with its own connection,
// as the server's workers have, saving small bills (a header and five rows in one write
// transaction) and paging a list of 1,000,000 rows (the next page by key at a random
// depth, and a page by offset), with the connections' memory map on and off, the two
// runs alternating. A desk's write makes every other connection drop its map at its next
// transaction (SQLite maps anew after another connection wrote), which is what costs the
// writes; the map is what makes the deep pages cheap. Prints p50/p99 of each kind of
// work and the work done per second, each beside the other mode in the same run.
//
//   bench_desks [desks [rounds [seconds]]]   defaults 4 desks, 3 rounds of 4 s per mode
#include "bench/benchutil.h"
#include "common/process.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <atomic>
#include <cstdio>
#include <thread>

using namespace vendrel;

namespace {

constexpr qint64 kRows = 1'000'000;
constexpr int kPage = 100;
constexpr qint64 kMapped = qint64(2) << 30;

struct Work {
    std::vector<double> saves, keyPages, offsetPages; // µs
};

double percentile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(double(v.size()) * q))];
}

void build(const db::ConnectionSettings &s)
{
    auto c = db::Connection::open(s, QStringLiteral("desks-build"));
    if (c->tableExists(QStringLiteral("orders")) &&
        c->scalar(QStringLiteral("select count(*) from orders")).toLongLong() >= kRows)
        return;
    std::printf("building %lld orders (once, kept under build/bench-cache)\n", static_cast<long long>(kRows));
    c->execScript(QStringLiteral(
        "drop table if exists orders;\n"
        "drop table if exists orderlines;\n"
        "create table orders (id integer primary key autoincrement, code varchar(20), customer integer, "
        "billdate varchar(19), state integer, amount numeric(18,2), remark varchar(200));\n"
        "create index orders_customer on orders (customer, id);\n"
        "create table orderlines (id integer primary key autoincrement, orderid integer, goods integer, qty numeric(18,4), "
        "price numeric(18,4));\n"
        "create index orderlines_order on orderlines (orderid)"));
    QRandomGenerator rng(7);
    db::Transaction tx(*c);
    for (qint64 i = 0; i < kRows; ++i)
        c->exec(QStringLiteral("insert into orders (code, customer, billdate, state, amount, remark) values (?, ?, ?, ?, ?, ?)"),
                {QStringLiteral("WX%1").arg(i, 10, 10, QLatin1Char('0')), qint64(rng.bounded(100000)),
                 QStringLiteral("2026-06-01 10:00:00"), int(rng.bounded(5)), double(rng.bounded(100000)) / 100,
                 QStringLiteral("维修备注%1").arg(i)});
    tx.commit();
}

// One desk: alternately a save and a page, until `until`.
void desk(const db::ConnectionSettings &s, bool mapped, int n, std::chrono::steady_clock::time_point until, Work &w,
          std::atomic<int> &failures)
{
    using Clock = std::chrono::steady_clock;
    try {
        auto c = db::Connection::open(s, QStringLiteral("desk-%1").arg(n));
        c->exec(QStringLiteral("pragma mmap_size=%1").arg(mapped ? kMapped : 0));
        QRandomGenerator rng(quint32(n + 1));
        for (int i = 0; Clock::now() < until; ++i) {
            auto t = Clock::now();
            {
                db::Transaction tx(*c);
                const qint64 id = c->insert(QStringLiteral("insert into orders (code, customer, billdate, state, amount, remark) "
                                                           "values ('XS', ?, '2026-06-02 10:00:00', 0, 100, '')"),
                                            {qint64(rng.bounded(100000))}, QStringLiteral("id"));
                for (int r = 0; r < 5; ++r)
                    c->exec(QStringLiteral("insert into orderlines (orderid, goods, qty, price) values (?, ?, 1, 20)"),
                            {id, r});
                c->exec(QStringLiteral("update orders set amount = 100 where id = ?"), {id});
                tx.commit();
            }
            w.saves.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t).count());
            t = Clock::now();
            {
                db::Transaction tx(*c, db::Transaction::Mode::ReadOnly);
                const RowPacket r = c->query(QStringLiteral("select id, code, customer, billdate, state, amount, remark "
                                                            "from orders where id > ? order by id limit %1")
                                                 .arg(kPage),
                                             {qint64(rng.bounded(quint32(kRows)))});
                if (r.rows.size() != kPage)
                    throw std::runtime_error("a page by key came short");
                tx.commit();
            }
            w.keyPages.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t).count());
            if (i % 8 != 0)
                continue;
            t = Clock::now();
            {
                db::Transaction tx(*c, db::Transaction::Mode::ReadOnly);
                const RowPacket r = c->query(QStringLiteral("select id, code, customer, billdate, state, amount, remark "
                                                            "from orders order by customer, id limit %1 offset %2")
                                                 .arg(kPage)
                                                 .arg(rng.bounded(quint32(kRows / 2))));
                if (r.rows.size() != kPage)
                    throw std::runtime_error("a page by offset came short");
                tx.commit();
            }
            w.offsetPages.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t).count());
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "desk %d: %s\n", n, e.what());
        ++failures;
    }
}

Work run(const db::ConnectionSettings &s, bool mapped, int desks, double seconds)
{
    std::vector<Work> each(static_cast<size_t>(desks));
    std::atomic<int> failures{0};
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(qint64(seconds * 1000));
    std::vector<std::thread> threads;
    for (int i = 0; i < desks; ++i)
        threads.emplace_back(desk, std::cref(s), mapped, i, until, std::ref(each[size_t(i)]), std::ref(failures));
    for (auto &t : threads)
        t.join();
    if (failures > 0)
        bench::fail(QStringLiteral("%1 desks stopped with an error").arg(failures.load()));
    Work all;
    for (const Work &w : each) {
        all.saves.insert(all.saves.end(), w.saves.begin(), w.saves.end());
        all.keyPages.insert(all.keyPages.end(), w.keyPages.begin(), w.keyPages.end());
        all.offsetPages.insert(all.offsetPages.end(), w.offsetPages.begin(), w.offsetPages.end());
    }
    return all;
}

void print(const char *mode, const Work &w, double seconds)
{
    std::printf("%-9s saves %6.0f/s p50 %7.2f ms p99 %7.2f | page by key p50 %6.2f ms p99 %7.2f | "
                "page by offset p50 %7.2f ms p99 %7.2f\n",
                mode, double(w.saves.size()) / seconds, percentile(w.saves, 0.5) / 1000,
                percentile(w.saves, 0.99) / 1000, percentile(w.keyPages, 0.5) / 1000,
                percentile(w.keyPages, 0.99) / 1000, percentile(w.offsetPages, 0.5) / 1000,
                percentile(w.offsetPages, 0.99) / 1000);
}

} // namespace

int main(int argc, char **argv)
{
    vendrel::prepareProcess();
    QCoreApplication app(argc, argv);
    const int desks = argc > 1 ? std::max(1, atoi(argv[1])) : 4;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    const double seconds = argc > 3 ? std::max(1.0, atof(argv[3])) : 4.0;
    db::ConnectionSettings s;
    s.backend = db::Backend::SQLite;
    s.path = bench::benchCache(QStringLiteral("desks")) + QStringLiteral("/desks.db");
    s.exclusiveWrites = true; // as the server's connections
    build(s);
    std::printf("bench_desks: %d desks, each its own connection, saving a bill (header and five rows) and paging "
                "%lld orders, SQLite\n",
                desks, static_cast<long long>(kRows));
    bench::printLoad();
    for (int r = 0; r < rounds; ++r) {
        const Work mapped = run(s, true, desks, seconds);
        const Work unmapped = run(s, false, desks, seconds);
        std::printf("round %d\n", r + 1);
        print("mapped", mapped, seconds);
        print("unmapped", unmapped, seconds);
        std::printf("unmapped / mapped: saves p50 %.2fx, page by key p50 %.2fx, page by offset p50 %.2fx, "
                    "saves per second %.2fx\n",
                    percentile(unmapped.saves, 0.5) / std::max(1.0, percentile(mapped.saves, 0.5)),
                    percentile(unmapped.keyPages, 0.5) / std::max(1.0, percentile(mapped.keyPages, 0.5)),
                    percentile(unmapped.offsetPages, 0.5) / std::max(1.0, percentile(mapped.offsetPages, 0.5)),
                    double(unmapped.saves.size()) / std::max<double>(1, double(mapped.saves.size())));
        bench::printLoad();
    }
    return 0;
}
