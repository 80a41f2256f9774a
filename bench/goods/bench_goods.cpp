// SPDX-License-Identifier: GPL-3.0-or-later
// The goods lists over loopback on an account set of 100,000 goods in 20 stores
// (2,000,000 stock rows) with 1,000,000 open reserving bill lines: query 43 (the
// goods list and pickers) first, middle and last page without a condition, with a
// fuzzy text and with a class subtree hiding zero stock; the total stock (1043) of an
// operator bound to two stores, whose figures and hiding are his stores'; the pickers' store panel
// (query 37); stock by store paged with a store (query 116); the short-stock report.
// Each case is measured end to end (call + rows over TCP, read by column as the client's
// lists and the report's window read them, the server adding its stock
// figures for the page) beside the page's bare statement run on the database (its
// select with the page's limit, no stock figures, no frame, no wire).
//
//   bench_goods [goods] [--runs --postgres]
//       goods defaults to 100000 (20 stores, 10 open lines a goods); the account set is
//       built once under <build>/bench-cache. --runs (PostgreSQL: --postgres or
//       VENDREL_TEST_PG set) builds the set in a fresh database and runs the first page of
//       each list and the store panel ten times on one connection, printing the rows each
//       run read and marking the runs on a generic plan.
#include "bench/benchplan.h"
#include "bench/benchserver.h"
#include "bench/benchutil.h"
#include "common/protocol.h"
#include "platform/db/transaction.h"
#include "platform/net/socketconnection.h"
#include "server/core/gatecache.h"
#include "server/core/openlines.h"
#include "server/core/schema.h"
#include "server/core/tableregistry.h"
#include "server/queries/catalogue.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QRandomGenerator>
#include <cstdio>

using namespace vendrel;
using namespace vendrel::server;

namespace {

using vendrel::bench::Figures;
using vendrel::bench::measure;

const QString kDb = QStringLiteral("BenchGoods");
constexpr int kStores = 20;
constexpr int kLinesPerGoods = 10;

// The open sales lines of the benchmark, registered as a stock-holding area would.
const openlines::Registrar kSales({{.name = "bench_sale",
                                    .kind = openlines::Kind::Reserved,
                                    .referBillType = 3,
                                    .from = "bench_saleline d",
                                    .where = "d.billstate = 0",
                                    .goods = "d.goodsid",
                                    .store = "d.storeid",
                                    .qty = "d.qty",
                                    .billId = "d.saleid",
                                    .billCode = "d.billcode",
                                    .billDate = "d.billdate",
                                    .billType = "'零售出库'"}});

void build(db::Connection &db, qint64 goods)
{
    std::printf("building %lld goods, %d stores, %lld stock rows, %lld open lines (once)...\n",
                static_cast<long long>(goods), kStores, static_cast<long long>(goods * kStores),
                static_cast<long long>(goods * kLinesPerGoods));
    std::fflush(stdout);
    const SchemaReport rep = applySchema(db, SchemaTarget::AccountSet);
    if (!rep.ok())
        throw std::runtime_error(rep.error.toStdString());
    auto *rng = QRandomGenerator::global();
    db::Transaction tx(db);
    db.exec(QStringLiteral("update xt_accountset set pagecount = 30"));
    for (int t = 1; t <= 50; ++t)
        db.exec(QStringLiteral("insert into aa_goodstype (name, tablecode, parentid, levelcode) values (?, ?, ?, ?)"),
                {QStringLiteral("类别%1").arg(t), QStringLiteral("T%1").arg(t), t <= 5 ? -1 : (t % 5) + 1,
                 t <= 5 ? QStringLiteral("%1").arg(t, 3, 10, QLatin1Char('0'))
                        : QStringLiteral("%1%2").arg((t % 5) + 1, 3, 10, QLatin1Char('0')).arg(t, 3, 10, QLatin1Char('0'))});
    for (int u = 1; u <= 10; ++u)
        db.exec(QStringLiteral("insert into aa_unit (name) values (?)"), {QStringLiteral("单位%1").arg(u)});
    for (int b = 1; b <= 50; ++b)
        db.exec(QStringLiteral("insert into aa_brand (name, namecode) values (?, ?)"),
                {QStringLiteral("品牌%1").arg(b), QStringLiteral("PP%1").arg(b)});
    for (int s = 1; s <= kStores; ++s)
        db.exec(QStringLiteral("insert into aa_store (name, typeflag) values (?, ?)"),
                {QStringLiteral("仓库%1").arg(s), s > 18 ? 1 : 0});
    for (qint64 g = 1; g <= goods; ++g) {
        const bool stocked = g % 3 != 0;
        db.exec(QStringLiteral("insert into aa_goods (goodsid, tablecode, name, fullname, namecode, goodstypeid, unitid, "
                               "brandid, storeid, goodsmodal, barcode, sprice, goodstock, costprice) "
                               "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {g, QStringLiteral("G%1").arg(g, 6, 10, QLatin1Char('0')), QStringLiteral("空调%1").arg(g),
                 QStringLiteral("格力空调%1匹").arg(g), QStringLiteral("KT%1").arg(g), int(rng->bounded(1, 51)),
                 int(rng->bounded(1, 11)), int(rng->bounded(1, 51)), int(rng->bounded(1, kStores + 1)),
                 QStringLiteral("KFR-%1GW").arg(g % 997), QStringLiteral("69%1").arg(g, 11, 10, QLatin1Char('0')),
                 1000 + double(g % 500), stocked ? 40 : 0, 800 + double(g % 300)});
        for (int s = 1; s <= kStores; ++s)
            db.exec(QStringLiteral("insert into aa_partstore (goodsid, storeid, stock, minstock, costprice) values (?, ?, ?, ?, ?)"),
                    {g, s, stocked && s <= 2 ? 20 : 0, s == 1 && g % 50 == 0 ? 5 : 0, 800 + double(g % 300)});
        if (g % 10000 == 0) {
            tx.commitAndContinue();
            std::printf("  goods %lld\n", static_cast<long long>(g));
            std::fflush(stdout);
        }
    }
    // Bill dates as bills keep them, so that these lines join the other areas' open lines.
    db.exec(QStringLiteral("create table bench_saleline (salelineid integer primary key, saleid integer, goodsid integer, "
                           "storeid integer, qty numeric(18,2), billcode varchar(20), billdate %1, "
                           "billstate integer)")
                .arg(db.dialect().dateTime()));
    const qint64 lines = goods * kLinesPerGoods;
    for (qint64 i = 1; i <= lines; ++i) {
        db.exec(QStringLiteral("insert into bench_saleline (salelineid, saleid, goodsid, storeid, qty, billcode, "
                               "billdate, billstate) values (?, ?, ?, ?, ?, ?, ?, ?)"),
                {i, i / 5 + 1, int(rng->bounded(1, int(goods) + 1)), int(rng->bounded(1, kStores + 1)),
                 int(rng->bounded(1, 5)), QStringLiteral("XS%1").arg(i / 5 + 1, 8, 10, QLatin1Char('0')),
                 QDateTime(QDate(2024, 5, 1), QTime(0, 0)), i % 4 == 0 ? 1 : 0});
        if (i % 200000 == 0) {
            tx.commitAndContinue();
            std::printf("  open lines %lld\n", static_cast<long long>(i));
            std::fflush(stdout);
        }
    }
    db.exec(QStringLiteral("create index bench_saleline_goods on bench_saleline (goodsid, billstate, storeid, qty)"));
    db.exec(QStringLiteral("create table bench_marker (goodscount integer)"));
    db.exec(QStringLiteral("insert into bench_marker values (?)"), {goods});
    tx.commit();
    db.exec(QStringLiteral("analyze"));
}

struct Client {
    net::SocketConnection &conn;
    QString err;
    int rows = 0;
    void query(int number, int paged, int page, const QString &condition)
    {
        QVariantList args{QVariantList{QString::number(paged), QStringLiteral("0"), QString::number(number),
                                       QString::number(page), condition},
                          QVariant()};
        // As the lists call: the rows come in the call's answer, read by column.
        rows = vendrel::bench::callThenColumns(conn, AA_Query, args, QStringLiteral("query %1").arg(number)).rowCount;
    }
    void report(const QString &x, const QString &condition)
    {
        QVariantList args{QVariantList{QStringLiteral("9"), QStringLiteral("0"), QString(), QString(), x, condition, QString()}};
        vendrel::bench::call(conn, RE_AllReport, args, QStringLiteral("the short-stock report"));
        // As the report's window reads them: fetched after the call, by column.
        rows = vendrel::bench::fetchColumns(conn, QStringLiteral("the short-stock report")).rowCount;
    }
};

void print(const char *name, const char *page, const Figures &e2e, const Figures &bare, int rows)
{
    std::printf("%-40s %-7s %8.2fms %8.2fms | %8.2fms %8.2fms | %5.2fx  (%d rows)\n", name, page, e2e.p50ms(),
                e2e.p99ms(), bare.p50ms(), bare.p99ms(), bare.p50ms() > 0 ? e2e.p50ms() / bare.p50ms() : 0.0, rows);
    std::fflush(stdout);
}

// The goods list's cases (query 43), the total stock of an operator bound to two stores
// (1043: the figures of his stores, in his condition too) and stock by store (116).
struct Case {
    const char *name;
    int number;
    QString condition;
    QString countSql;
    bool bound = false; // the operator is bound to kBoundStores while the case runs
};
const QString kBoundStores = QStringLiteral("2, 19");

// Binds the benchmark's operator (1) to kBoundStores, or frees him again.
void bindOperator(db::Connection &db, bool bound)
{
    db.exec(QStringLiteral("delete from aa_staffstore where staffid = 1"));
    if (bound)
        for (const QString &s : kBoundStores.split(QStringLiteral(", ")))
            db.exec(QStringLiteral("insert into aa_staffstore (staffid, storeid) values (1, ?)"), {s.toInt()});
}
std::vector<Case> goodsCases()
{
    // The fuzzy chain of the goods list (search mode 模糊查询) for the text "KFR-1".
    QString fuzzy = QStringLiteral(
        " (a.tablecode like '%{T}%' or  (a.name like '%{T}%' or a.fullname like '%{T}%' or a.namecode like '%{T}%') or"
        " a.producingarea like '%{T}%' or a.goodsmodal like '%{T}%'  or (e.name like '%{T}%' or e.namecode like "
        "'%{T}%') or"
        " (d.name like '%{T}%' or d.namecode like '%{T}%') or (h.name like '%{T}%' or h.namecode like '%{T}%') or"
        " (g.name like '%{T}%' or g.namecode like '%{T}%') or a.barcode like '%{T}%' or a.remark like '%{T}%')");
    fuzzy.replace(QStringLiteral("{T}"), QStringLiteral("KFR-1"));
    return std::vector<Case>{
        {"43 no condition", 43, QStringLiteral(" a.goodsid>0"), {}},
        {"43 fuzzy text", 43, fuzzy + QStringLiteral(" and a.useflag=0"), {}},
        {"43 class subtree, hidezerostock",
         43,
         QStringLiteral(" (b.levelcode like '002%') and a.useflag=0 and (a.goodstock<>0 or wastestock<>0)"),
         {}},
        {"1043 bound, no condition", 1043, QStringLiteral(" a.goodsid>0"), {}, true},
        {"1043 bound, class subtree, hidezerostock",
         1043,
         QStringLiteral(" (b.levelcode like '002%') and a.useflag=0 and (a.goodstock<>0 or wastestock<>0)"),
         {},
         true},
        {"116 one store", 116, QStringLiteral(" b.useflag=0 and a.storeid=1 and d.useflag=0"), {}},
    };
}

// The pickers' store panel: one goods in every store.
QString storePanel(qint64 goods)
{
    return QStringLiteral(" a.goodsid>0 and b.useflag=0 and a.goodsid=%1").arg(goods / 2);
}

// PostgreSQL: the first page of each list case and the store panel ten times each on one
// connection over the same set, with the rows each run read (bench/benchplan.h).
void runGoodsCases(qint64 goods)
{
    auto db = vendrel::bench::freshPostgres(QStringLiteral("bench_goods"));
    build(*db, goods);
    auto gate = gatecache::forConnection(*db);
    std::vector<Case> cases = goodsCases();
    cases.push_back({"37 store panel of one goods", 37, storePanel(goods), {}});
    for (const Case &c : cases) {
        const queries::Entry *entry = queries::Catalogue::instance().find(c.number);
        vendrel::bench::check(entry != nullptr, QStringLiteral("no query %1").arg(c.number));
        bindOperator(*db, c.bound);
        queries::Viewer viewer;
        viewer.operatorId = 1;
        viewer.administrator = !c.bound;
        viewer.stores = c.bound;
        const queries::Entry e = queries::forOperator(*entry, viewer);
        const bool paged = c.number != 37;
        const QByteArray title = QStringLiteral("%1, %2 goods").arg(QString::fromUtf8(c.name)).arg(goods).toUtf8();
        vendrel::bench::printRunsPastTheGenericPlan(*db, title.constData(), [&] {
            const gate::ScopedNow now(QDateTime(QDate(2026, 12, 31), QTime(10, 0)));
            // In a transaction no count is kept or answered: the list counts as after a change.
            db::Transaction tx(*db);
            (void)queries::run(*db, *gate, e, paged, 0, 1, c.condition, paged ? 30 : 0);
        });
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qint64 goods = 100000;
    for (int i = 1; i < argc; ++i)
        if (qstrncmp(argv[i], "--", 2) != 0)
            goods = std::max<qint64>(1000, atoll(argv[i]));
    if (vendrel::bench::runsAsked(argc, argv)) {
        std::printf("bench_goods --runs: the goods lists, ten runs each on one connection, PostgreSQL\n");
        vendrel::bench::printLoad();
        runGoodsCases(goods);
        return 0;
    }
    vendrel::bench::ServedAccountSet served(QStringLiteral("goods-%1").arg(goods), kDb, goods,
                                            [&](db::Connection &db) { build(db, goods); });

    const db::ConnectionSettings &accSettings = served.account;
    net::SocketConnection &conn = served.conn;
    QString err;
    Client client{conn, {}, 0};
    auto bare = db::Connection::open(accSettings, QStringLiteral("bench-bare"));
    auto gate = gatecache::forConnection(*bare);
    const int n = 30;

    // The page statement itself: what the catalogue would run for the page, without
    // the stock figures of its rows.
    const auto barePage = [&](int number, int page, const QString &condition, int pageSize) {
        queries::Entry e = *queries::Catalogue::instance().find(number);
        e.completeRows = nullptr;
        e.completeStoreRows = nullptr;
        e.scopes.clear();
        return measure(n, [&] { (void)queries::run(*bare, *gate, e, pageSize > 0, 0, page, condition, pageSize); });
    };

    std::printf("bench_goods: %lld goods, %d stores, %lld open lines, 30 rows a page, SQLite, loopback TCP\n",
                static_cast<long long>(goods), kStores, static_cast<long long>(goods * kLinesPerGoods));
    vendrel::bench::printLoad();
    std::printf("%-40s %-7s %10s %10s | %10s %10s | %6s\n", "case", "page", "e2e p50", "e2e p99", "bare p50", "bare p99",
                "ratio");
    const std::vector<Case> cases = goodsCases();
    for (const Case &c : cases) {
        bindOperator(*bare, c.bound);
        client.query(c.number, 1, 1, c.condition);
        QVariantList args{QVariantList{QStringLiteral("1"), QStringLiteral("0"), QString::number(c.number), QStringLiteral("1"),
                                       c.condition},
                          QVariant()};
        vendrel::bench::call(conn, AA_Query, args, QString::fromUtf8(c.name));
        const int pages = std::max(1, args.value(1).toList().value(0).toInt());
        for (int page : {1, std::max(1, pages / 2), pages}) {
            const char *label = page == 1 ? "first" : page == pages ? "last" : "middle";
            const Figures e2e = measure(n, [&] { client.query(c.number, 1, page, c.condition); });
            print(c.name, label, e2e, barePage(c.number, page, c.condition, 30), client.rows);
        }
    }
    bindOperator(*bare, false);
    // The pickers' store panel: one goods in every store.
    const QString panel = storePanel(goods);
    const Figures e2e37 = measure(n, [&] { client.query(37, 0, 1, panel); });
    print("37 store panel of one goods", "all", e2e37, barePage(37, 1, panel, 0), client.rows);
    // The short-stock report (no bare statement of its own: its figures are its work). It
    // asks its operator for the short-stock picker's right (0300102), which the bench's
    // operator is given now, in a rights group of his own; the lists above ran without it.
    const QString group = QStringLiteral("(select authorityid from xt_authority where name = 'bench-short-stock')");
    bare->exec(QStringLiteral("delete from xt_authoritydetail where authorityid in %1").arg(group));
    bare->exec(QStringLiteral("delete from aa_staffauthority where authorityid in %1").arg(group));
    bare->exec(QStringLiteral("delete from xt_authority where name = 'bench-short-stock'"));
    bare->exec(QStringLiteral("insert into xt_authority (name, sysflag) values ('bench-short-stock', 0)"));
    bare->exec(QStringLiteral("insert into xt_authoritydetail (authorityid, tablecode) select authorityid, '0300102' "
                              "from xt_authority where name = 'bench-short-stock'"));
    bare->exec(QStringLiteral("insert into aa_staffauthority (staffid, authorityid) select 1, authorityid "
                              "from xt_authority where name = 'bench-short-stock'"));
    tables::rightsChanged();
    const Figures shortStock = measure(10, [&] {
        client.report(QStringLiteral(" (a.by_usedstock+a.by_minstock)-(a.goodstock+a.by_orderstock)"),
                      QStringLiteral(" (a.goodstock+a.by_orderstock<a.by_usedstock+a.by_minstock)"));
    });
    std::printf("%-40s %-7s %8.2fms %8.2fms |  (%d rows)\n", "short-stock report", "all", shortStock.p50ms(),
                shortStock.p99ms(), client.rows);
    vendrel::bench::target(QStringLiteral("short-stock report p50"), shortStock.p50ms(), 500, "ms");
    return 0;
}
