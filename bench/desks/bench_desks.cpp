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
//
// With --runs (PostgreSQL: --postgres or VENDREL_TEST_PG set) it runs the service desks'
// lists instead: over a set of one year and one of `years` of repair (40 a day),
// installation (15), delivery (30) and engineering orders (4), ended but for the last
// fortnight's (a fiftieth of the ended ones cancelled), each desk's list of its state
// (维修调度 to 维修审核, 返厂送修处理, 安装调度 to 安装审核, 配送调度, 配送审核, 工程确定,
// 工程施工, 工程审核) and each query desk's state box (今日业务 to 全部业务), a first page
// of 100 with its counts as a clerk opens it, ten times on one connection, printing the
// rows each run read and marking the runs on a generic plan (bench/benchplan.h).
//
//   bench_desks --runs --postgres [years]    default 10
#include "bench/benchplan.h"
#include "bench/benchutil.h"
#include "bench/query/orderseed.h"
#include "common/process.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "server/core/gatecache.h"
#include "server/gate/gate.h"
#include "server/queries/catalogue.h"

#include <QCoreApplication>
#include <QDateTime>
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

// The service orders of `years` to the last day, written by the database (PostgreSQL): a
// kind's n-th order of its day at a time of that day, open in a state of the desks for
// the last fortnight, else in its final state (or cancelled, one in fifty).
void seedServiceOrders(db::Connection &db, int years)
{
    bench::seedOrderAccountSet(db, years, "years of repair, installation, delivery and engineering orders");
    const QString last = QStringLiteral("date '2026-12-31'");
    const int days = years * 365;
    struct Kind {
        const char *table, *key, *code, *extraColumns, *extraValues;
        int perDay, openStates, finalState;
    };
    const Kind kinds[] = {
        {"rp_repair", "repairid", "WX", ", sn1, backstate",
         ", 'SN' || lpad(g::text, 9, '0'), case when {live} and g % 5 = 0 then 1 + g % 3 else 0 end", 40, 4, 4},
        {"is_install", "installid", "AZ", ", sn1", ", 'IS' || lpad(g::text, 9, '0')", 15, 3, 3},
        {"ex_express", "expressid", "PS", "", "", 30, 2, 2},
        {"ep_engineering", "engineeringid", "GC", "", "", 4, 4, 4},
    };
    db::Transaction tx(db);
    for (const Kind &k : kinds) {
        const QString day = QStringLiteral("(%1 - ((g - 1) / %2)::int)").arg(last).arg(k.perDay);
        const QString live = QStringLiteral("(%1 > %2 - 14)").arg(day, last);
        QString sql = QStringLiteral(
            "insert into %1 (%2, billcode, billdate, billstate, customerid, departmentid, salesmanid, opid%3) "
            "select g, '%4' || g, %5 + time '08:00' + ((g - 1) % %6) * interval '10 minutes', "
            "case when %7 then (g * 7) % %8 when g % 50 = 0 then 20 else %9 end, "
            "case when g % 10 = 0 then 7 else 2 + (g * 37) % 1899 end, 1 + g % 5, 1 + g % 50, 1%10 "
            "from generate_series(1, %11) g");
        sql = sql.arg(QLatin1String(k.table), QLatin1String(k.key), QLatin1String(k.extraColumns),
                      QLatin1String(k.code), day)
                  .arg(k.perDay)
                  .arg(live)
                  .arg(k.openStates)
                  .arg(k.finalState)
                  .arg(QString::fromLatin1(k.extraValues).replace(QStringLiteral("{live}"), live))
                  .arg(qint64(days) * k.perDay);
        db.exec(sql);
        db.exec(QStringLiteral("select setval(pg_get_serial_sequence('%1', '%2'), (select max(%2) from %1))")
                    .arg(QLatin1String(k.table), QLatin1String(k.key)));
    }
    tx.commit();
    bench::markOrdersBuilt(db, years);
}

// The service desks' lists as they open (a first page of 100 with its counts), ten
// times each on one connection, with the rows each run read.
void runDeskLists(int years)
{
    auto db = bench::freshPostgres(QStringLiteral("bench_desks_%1").arg(years));
    seedServiceOrders(*db, years);
    std::printf("%d years to 2026-12-31: %lld repair, %lld installation, %lld delivery, %lld engineering orders\n",
                years,
                static_cast<long long>(db->scalar(QStringLiteral("select count(*) from rp_repair")).toLongLong()),
                static_cast<long long>(db->scalar(QStringLiteral("select count(*) from is_install")).toLongLong()),
                static_cast<long long>(db->scalar(QStringLiteral("select count(*) from ex_express")).toLongLong()),
                static_cast<long long>(db->scalar(QStringLiteral("select count(*) from ep_engineering")).toLongLong()));
    const auto base = server::gatecache::forConnection(*db);
    struct List {
        QString name;
        int query;
        QString condition;
    };
    std::vector<List> lists = {
        {QStringLiteral("维修调度 (89)"), 89, QStringLiteral(" a.billstate=0")},
        {QStringLiteral("维修质检 (89)"), 89, QStringLiteral(" a.billstate=1")},
        {QStringLiteral("维修结算 (89)"), 89, QStringLiteral(" a.billstate=2")},
        {QStringLiteral("维修审核 (89)"), 89, QStringLiteral(" a.billstate=3")},
        {QStringLiteral("返厂送修处理 (89)"), 89, QStringLiteral(" a.billstate=0 and a.backstate>0 and a.backstate<4")},
        {QStringLiteral("安装调度 (75)"), 75, QStringLiteral(" a.billstate=0")},
        {QStringLiteral("安装结算 (75)"), 75, QStringLiteral(" a.billstate=1")},
        {QStringLiteral("安装审核 (75)"), 75, QStringLiteral(" a.billstate=2")},
        {QStringLiteral("配送调度 (61)"), 61, QStringLiteral(" a.billstate=0")},
        {QStringLiteral("配送审核 (61)"), 61, QStringLiteral(" a.billstate=1")},
        {QStringLiteral("工程确定 (193)"), 193, QStringLiteral(" a.billstate<=1")},
        {QStringLiteral("工程施工 (193)"), 193, QStringLiteral(" a.billstate=2")},
        {QStringLiteral("工程审核 (193)"), 193, QStringLiteral(" a.billstate=3")},
    };
    // The query desks' state box (as the desk writes its items' conditions).
    struct QueryDesk {
        const char *name;
        int query;
        const char *key;
        int finalState;
    };
    const QueryDesk queryDesks[] = {
        {"安装查询", 75, "installid", 3}, {"配送查询", 61, "expressid", 2}, {"工程查询", 193, "engineeringid", 4}};
    for (const QueryDesk &q : queryDesks) {
        const QString finalState = QString::number(q.finalState), key = QLatin1String(q.key);
        const std::pair<const char *, QString> scopes[] = {
            {"今日业务", QStringLiteral(" convert(varchar,a.billdate,23)=convert(varchar,getdate(),23)")},
            {"本月业务", QStringLiteral(" convert(varchar(7),a.billdate,120)=convert(varchar(7),getdate(),120)")},
            {"处理中业务", QStringLiteral(" a.billstate<") + finalState},
            {"已结束业务", QStringLiteral(" a.billstate=") + finalState},
            {"已取消业务", QStringLiteral(" a.billstate=20")},
            {"全部业务", QStringLiteral(" a.") + key + QStringLiteral(">0")},
        };
        for (const auto &[item, condition] : scopes)
            lists.push_back(
                {QStringLiteral("%1 %2 (%3)").arg(QString::fromUtf8(q.name), QString::fromUtf8(item)).arg(q.query),
                 q.query, condition});
    }
    for (const List &l : lists) {
        const server::queries::Entry *found = server::queries::Catalogue::instance().find(l.query);
        bench::check(found != nullptr, QStringLiteral("no query %1").arg(l.query));
        const server::queries::Viewer viewer = server::queries::viewerOf(*db, *found, 1, true, {});
        const server::queries::Entry e = server::queries::forOperator(*found, viewer);
        const auto g = server::queries::gateFor(base, *found, viewer);
        qint64 rows = 0;
        const auto runList = [&] {
            const gate::ScopedNow now(QDateTime(QDate(2026, 12, 31), QTime(18, 0)));
            try {
                // In a transaction no count is kept or answered: the list counts as after a change.
                db::Transaction tx(*db);
                rows = server::queries::run(*db, *g, e, 0, l.condition, 100, {}).rows.rows.size();
            } catch (const std::exception &ex) {
                bench::fail(QStringLiteral("%1: %2").arg(l.name, QString::fromUtf8(ex.what())));
            }
        };
        const QByteArray title = (l.name + QStringLiteral(", %1 years").arg(years)).toUtf8();
        bench::printRunsPastTheGenericPlan(*db, title.constData(), runList);
    }
}

} // namespace

int main(int argc, char **argv)
{
    vendrel::prepareProcess();
    QCoreApplication app(argc, argv);
    if (bench::runsAsked(argc, argv)) {
        int years = 10;
        for (int i = 1; i < argc; ++i)
            if (qstrncmp(argv[i], "--", 2) != 0)
                years = std::max(2, atoi(argv[i]));
        std::printf("bench_desks --runs: the service desks' lists, ten runs each on one connection, PostgreSQL\n");
        bench::printLoad();
        runDeskLists(1);
        runDeskLists(years);
        return 0;
    }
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
