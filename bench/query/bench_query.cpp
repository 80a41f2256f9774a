// AA_Query over loopback on an account set of repair orders (query 89: the order
// with every joined name of the repair order list), page 1, a middle page and the
// last page, with and without a condition, 100 rows a page: for an operator who sees
// every order, for one kept to his own orders (the server's scope under 2700202),
// and the search by technician of the repair order query. Each case is measured end
// to end (call + rows packet over TCP, read by column as the client's lists read a
// page) and beside the same statement run bare on the
// database; prints p50/p99 and the ratio, and the bare statement's p50 on a connection
// without the memory map (through its own page cache). The middle page is a jump by
// offset, read with the list's page boundaries kept (from the list's second deep jump);
// the first and second jumps and a count after a write are printed beside it.
//
//   bench_query [rows] [--plans]  rows defaults to 1000000; the account set is built
//                                 once and kept under <build>/bench-cache. --plans
//                                 prints each page's statements with their query
//                                 plans instead of timing them.
#include "bench/benchplan.h"
#include "bench/benchserver.h"
#include "bench/benchutil.h"
#include "bench/query/orderseed.h"
#include "common/protocol.h"
#include "platform/db/transaction.h"
#include "platform/net/socketconnection.h"
#include "platform/testing/serverthread.h"
#include "server/core/frame.h"
#include "server/core/gatecache.h"
#include "server/core/schema.h"
#include "server/core/serverhost.h"
#include "server/core/session.h"
#include "server/core/tableregistry.h"
#include "server/queries/catalogue.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QRandomGenerator>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using namespace vendrel;
using namespace vendrel::server;

namespace {

using vendrel::bench::Figures;
using vendrel::bench::markOrdersBuilt;
using vendrel::bench::measure;
using vendrel::bench::seedOrderAccountSet;

const QString kDb = QStringLiteral("BenchQuery");

void build(db::Connection &db, qint64 rows)
{
    seedOrderAccountSet(db, rows, "repair orders");
    auto *rng = QRandomGenerator::global();
    db::Transaction tx(db);
    const QDateTime start(QDate(2020, 1, 1), QTime(8, 0));
    for (qint64 i = 1; i <= rows; ++i) {
        // Staff 1 sells every 50th order.
        const int salesman = i % 50 == 0 ? 1 : int(rng->bounded(2, 52));
        db.exec(QStringLiteral("insert into rp_repair (billcode, billdate, billstate, customerid, linkman, phone, adr, "
                               "repairmodalid, sn1, staffid, opid, totalamount, remark, salesmanid) "
                               "values (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 1, ?, ?, ?)"),
                {QStringLiteral("WX%1").arg(i, 8, 10, QLatin1Char('0')), start.addSecs(i * 120), int(rng->bounded(5)),
                 int(rng->bounded(1, 2001)), QStringLiteral("联系人%1").arg(i % 997),
                 QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')), QStringLiteral("地址%1").arg(i % 5000),
                 int(rng->bounded(1, 201)), QStringLiteral("SN%1").arg(i), double(rng->bounded(100000)) / 100.0,
                 QStringLiteral("不制冷，上门检修"), salesman});
        // Every fifth order has a work order with one technician.
        if (i % 5 == 0) {
            db.exec(QStringLiteral("insert into aa_workdetail (billtype, billstate, billcode, referbillid) "
                                   "values (1, 0, ?, ?)"),
                    {QStringLiteral("PG%1").arg(i, 8, 10, QLatin1Char('0')), i});
            db.exec(QStringLiteral("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)"),
                    {i / 5, int(rng->bounded(52, 102))});
        }
        if (i % 100000 == 0) {
            tx.commitAndContinue();
            std::printf("  %lld\n", static_cast<long long>(i));
            std::fflush(stdout);
        }
    }
    tx.commit();
    markOrdersBuilt(db, rows);
}

} // namespace

// The page after the row at depth total/2, read by its sort key (what 下一页 sends from
// there), end to end without the counts beside the same statement on the database.
static void keyedDepth(net::SocketConnection &conn, db::Connection &bare, const gate::Gate &gate, const queries::Entry &entry,
                qint64 total)
{
    const qint64 depth = total / 2;
    queries::PageRequest at;
    at.page = int(depth / 100);
    const QString anchor = queries::run(bare, gate, entry, 0, QString(), 100, at).lastKey;
    if (anchor.isEmpty()) {
        std::printf("page by key at depth %lld: the list answered no key\n", static_cast<long long>(depth));
        std::exit(1);
    }
    queries::PageRequest next;
    next.page = at.page + 1;
    next.step = queries::PageRequest::Step::After;
    next.anchor = anchor;
    next.count = queries::PageRequest::Count::Later;
    int got = -1;
    const Figures e2e = measure(5, [&] {
        QVariantList args{QVariantList{QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("89"),
                                       QString::number(next.page), QString(), QString(), QString(), QStringLiteral("1"),
                                       QStringLiteral("1"), anchor},
                          QVariant()};
        // The call and its rows in one send, by column, as the repair order list reads a page.
        got = vendrel::bench::callThenColumns(conn, AA_Query, args, QStringLiteral("page by key")).rowCount;
    }, vendrel::bench::kServerWarmup);
    const Figures b = measure(5, [&] { (void)queries::run(bare, gate, entry, 0, QString(), 100, next); });
    std::printf("%-36s %-8s %8.2fms %8.2fms | %8.2fms %8.2fms | %5.2fx |             (%d rows)\n",
                "all orders, next page by key", "depth/2", e2e.p50ms(), e2e.p99ms(), b.p50ms(), b.p99ms(),
                b.p50ms() > 0 ? e2e.p50ms() / b.p50ms() : 0.0, got);
    std::printf("target: a page by key at any depth under 10 ms end to end: %s\n",
                e2e.p50ms() < 10.0 && got == 100 ? "met" : "MISSED");
    std::fflush(stdout);
}

// A jump to the middle page of the whole list when nothing is kept for it: right after
// a write to the orders, the first jump (its count and the walk from the nearer end),
// the second (the list's page boundaries walked and kept, then the page read from the
// nearest), and the list's count asked for alone as the paged list asks for it right
// after page 1. The target reads a jump with the boundaries kept (the "middle" line
// below, whose warm-up jumps keep them): a list browsed by the page box keeps them from
// its second jump until its next write; these lines are what the jumps after each
// write cost.
static void coldJump(net::SocketConnection &conn, db::Connection &bare, qint64 total)
{
    const qint64 page = std::max<qint64>(1, (total + 99) / 100 / 2);
    auto write = [&] { bare.exec(QStringLiteral("update rp_repair set remark = remark where repairid = 1")); };
    auto ask = [&](const QString &count, qint64 p, const char *what) {
        QVariantList args{QVariantList{QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("89"),
                                       QString::number(p), QString(), QString(), QString(), count, QStringLiteral("0"),
                                       QString()},
                          QVariant()};
        if (count != QLatin1String("2"))
            (void)vendrel::bench::callThenColumns(conn, AA_Query, args, QString::fromLatin1(what));
        else
            vendrel::bench::call(conn, AA_Query, args, QString::fromLatin1(what));
    };
    auto timed = [](std::vector<double> &into, const std::function<void()> &fn) {
        const auto t = std::chrono::steady_clock::now();
        fn();
        into.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count());
    };
    std::vector<double> first, second, counted;
    for (int i = 0; i < 5; ++i) {
        write();
        timed(first, [&] { ask(QStringLiteral("1"), page, "first jump"); });
        timed(second, [&] { ask(QStringLiteral("1"), page, "second jump"); });
        write();
        timed(counted, [&] { ask(QStringLiteral("2"), 1, "count alone"); });
    }
    for (auto *v : {&first, &second, &counted})
        std::sort(v->begin(), v->end());
    std::printf("%-36s %-8s %8.2fms %8.2fms |\n", "all orders, jump after a write", "middle", first[2], first[4]);
    std::printf("%-36s %-8s %8.2fms %8.2fms |\n", "all orders, 2nd jump after a write", "middle", second[2], second[4]);
    std::printf("%-36s %-8s %8.2fms %8.2fms |\n", "all orders, count alone after a write", "-", counted[2], counted[4]);
    std::fflush(stdout);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const auto [rows, plans] = vendrel::bench::listBenchArgs(argc, argv);
    vendrel::bench::ServedAccountSet served(QStringLiteral("query-orders-%1").arg(rows), kDb, rows,
                                            [&](db::Connection &db) { build(db, rows); });

    // The bench's connection opens the account set with its first check.
    const db::ConnectionSettings &accSettings = served.account;
    net::SocketConnection &conn = served.conn;
    QString err;

    auto bare = db::Connection::open(accSettings, QStringLiteral("bench-bare"));
    // The bare statements once more on a connection that reads through its own page
    // cache instead of the memory map, for comparison.
    auto unmapped = db::Connection::open(accSettings, QStringLiteral("bench-unmapped"));
    unmapped->exec(QStringLiteral("pragma mmap_size=0"));
    auto gate = gatecache::forConnection(*bare);
    const queries::Entry *entry = queries::Catalogue::instance().find(89);
    const qint64 total = rows;

    struct Case {
        const char *name;
        QString condition;
        qint64 records; // matching rows
        bool own;       // the operator is kept to his own orders
        int runs = 30;  // 0: page 1 only, 3 runs (a slow form shown for comparison)
    };
    // The search by technician as the repair order query sends it, and in the correlated
    // form that tests every order.
    const QString technicianSearch = QStringLiteral(
        " a.repairid in (select x.referbillid from aa_workdetail x left join aa_worktechnician y on "
        "x.workdetailid=y.workdetailid left join aa_staff z on y.technicianid=z.staffid where x.billtype=1 and "
        "(z.name like '%技术员77%' or z.namecode like '%技术员77%'))");
    const QString correlatedSearch = QStringLiteral(
        " exists (select 1 from aa_workdetail x left join aa_worktechnician y on x.workdetailid=y.workdetailid "
        "left join aa_staff z on y.technicianid=z.staffid where a.repairid=x.referbillid and x.billtype=1 and "
        "(z.name like '%技术员77%' or z.namecode like '%技术员77%'))");
    auto countOf = [&](const QString &condition, bool own) {
        queries::Viewer v;
        v.operatorId = 1;
        v.ownBusiness = own;
        const queries::Entry e = queries::forOperator(*entry, v);
        return queries::run(*bare, *gate, e, true, 0, 1, condition, 100).recordCount;
    };
    const QString stateCondition = QStringLiteral(" a.billstate=2 and a.billdate>='2021-01-01'");
    const Case cases[] = {
        {"all orders", QString(), total, false},
        {"a.billstate=2 and a.billdate>=...", stateCondition, countOf(stateCondition, false), false},
        {"by technician", technicianSearch, countOf(technicianSearch, false), false},
        {"by technician, correlated", correlatedSearch, 0, false, 0},
        {"own orders (scope)", QString(), countOf(QString(), true), true},
        {"own, a.billstate=2 and ...", stateCondition, countOf(stateCondition, true), true},
    };
    std::printf("bench_query: query 89 on %lld repair orders, 100 rows a page, SQLite, loopback TCP\n",
                static_cast<long long>(rows));
    std::printf("%-36s %-8s %10s %10s | %10s %10s | %6s | %10s\n", "case", "page", "e2e p50", "e2e p99", "bare p50",
                "bare p99", "ratio", "unmapped");
    vendrel::bench::printLoad();
    std::vector<vendrel::bench::Target> targets;
    bool restricted = false;
    bare->exec(QStringLiteral("delete from aa_staffauthority where staffid = 1")); // left by an interrupted run
    tables::rightsChanged();
    if (!plans) {
        keyedDepth(conn, *bare, *gate, *entry, total);
        coldJump(conn, *bare, total);
    }
    for (const Case &c : cases) {
        if (c.own && !restricted) {
            // From here on the bench's operator holds 2700202 (his own orders only).
            bare->exec(QStringLiteral("insert into xt_authority (name, sysflag) values ('bench-own', 0)"));
            const qint64 group = bare->scalar(QStringLiteral("select max(authorityid) from xt_authority")).toLongLong();
            bare->exec(QStringLiteral("insert into xt_authoritydetail (authorityid, tablecode) values (?, '2700202')"),
                       {group});
            bare->exec(QStringLiteral("insert into aa_staffauthority (staffid, authorityid) values (1, ?)"), {group});
            tables::rightsChanged();
            restricted = true;
        }
        queries::Viewer viewer;
        viewer.operatorId = 1;
        viewer.ownBusiness = c.own;
        const queries::Entry scoped = queries::forOperator(*entry, viewer);
        const qint64 pages = std::max<qint64>(1, (c.records + 99) / 100);
        // The counts alone, as the paged list asks for them after page 1, on the server
        // and for the bare statements.
        if (!plans) {
            QVariantList args{QVariantList{QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("89"),
                                           QStringLiteral("1"), c.condition, QString(), QString(), QStringLiteral("2"),
                                           QStringLiteral("0"), QString()},
                              QVariant()};
            vendrel::bench::call(conn, AA_Query, args, QStringLiteral("%1, the counts").arg(QString::fromUtf8(c.name)));
            queries::PageRequest counts;
            counts.count = queries::PageRequest::Count::Only;
            (void)queries::run(*bare, *gate, scoped, 0, c.condition, 100, counts);
            (void)queries::run(*unmapped, *gate, scoped, 0, c.condition, 100, counts);
        }
        const int n = c.runs > 0 ? c.runs : 3;
        const std::vector<qint64> pageList =
            c.runs == 0 ? std::vector<qint64>{1} : std::vector<qint64>{1, std::max<qint64>(1, pages / 2), pages};
        for (qint64 page : pageList) {
            const QString label = page == 1 ? QStringLiteral("first") : page == pages ? QStringLiteral("last") : QStringLiteral("middle");
            if (plans) {
                const QString title = QStringLiteral("%1, %2 page").arg(QString::fromUtf8(c.name), label);
                vendrel::bench::printPlans(*bare, qPrintable(title), [&] {
                    (void)queries::run(*bare, *gate, scoped, true, 0, int(page), c.condition, 100);
                });
                continue;
            }
            int got = -1;
            const Figures e2e = measure(n, [&] {
                QVariantList args{QVariantList{QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("89"),
                                               QString::number(page), c.condition},
                                  QVariant()};
                const QString what = QStringLiteral("%1, %2 page").arg(QString::fromUtf8(c.name), label);
                // The call and its rows in one send, by column, as the repair order list
                // reads its page.
                got = vendrel::bench::callThenColumns(conn, AA_Query, args, what).rowCount;
            }, vendrel::bench::kServerWarmup);
            // The same statements on the database itself: count and page as the
            // catalogue runs them, without frame, session or wire.
            const Figures b = measure(n, [&] {
                (void)queries::run(*bare, *gate, scoped, true, 0, int(page), c.condition, 100);
            });
            const Figures u = measure(n, [&] {
                (void)queries::run(*unmapped, *gate, scoped, true, 0, int(page), c.condition, 100);
            });
            std::printf("%-36s %-8s %8.2fms %8.2fms | %8.2fms %8.2fms | %5.2fx | %8.2fms  (%d rows)\n", c.name,
                        qPrintable(label), e2e.p50ms(), e2e.p99ms(), b.p50ms(), b.p99ms(),
                        b.p50ms() > 0 ? e2e.p50ms() / b.p50ms() : 0.0, u.p50ms(), got);
            std::fflush(stdout);
            if (c.records > 0)
                vendrel::bench::check(got > 0, QStringLiteral("%1, %2 page: no rows").arg(QString::fromUtf8(c.name), label));
            // A page of the whole list at any depth; a search against its bare statement.
            if (c.condition.isEmpty())
                targets.push_back({QStringLiteral("%1, %2 page, end to end p50").arg(QString::fromUtf8(c.name), label),
                                   e2e.p50ms(), 10, "ms"});
            else
                targets.push_back({QStringLiteral("%1, %2 page, end to end / bare").arg(QString::fromUtf8(c.name), label),
                                   b.p50ms() > 0 ? e2e.p50ms() / b.p50ms() : 0.0, 2, "x"});
        }
    }
    vendrel::bench::printTargets(targets);
    if (restricted) {
        bare->exec(QStringLiteral("delete from aa_staffauthority where staffid = 1"));
        tables::rightsChanged();
    }
    return 0;
}
