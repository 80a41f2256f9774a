// SPDX-License-Identifier: GPL-3.0-or-later
// The stock rows offered for serial entry (query 137, inbound) on an account set of
// 1,000,000 journal lines of audited in/out bills (half of them of goods with serial
// numbers) and 300,000 serial records: the first and a middle page and one search by
// goods code, each through the query catalogue (gate, condition, page) beside its bare
// statement (the same select with the page's limit run on the database), in one run.
//
//   bench_serials [journal lines] [serial records]   defaults 1000000 and 300000; the
//                                                    account set is built once under
//                                                    <build>/bench-cache.
#include "bench/benchutil.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "server/core/gatecache.h"
#include "server/core/schema.h"
#include "server/procs/stock_serial.h"
#include "server/queries/catalogue.h"

#include <QCoreApplication>
#include <cstdio>

using namespace vendrel;
using namespace vendrel::server;

namespace {

constexpr int kGoods = 10000;
constexpr int kLinesPerBill = 10;

// The direction clause the entry's picker sends with the whole period.
const QString kInbound = QStringLiteral(
    " a.by_referbillid>0 and b.checksn=1 and not exists (select 1 from st_goodssn1detail aa where "
    "a.by_referbilltype=aa.inreferbilltype and a.by_referbillid=aa.inreferbillid and "
    "a.by_referdetailid=aa.inreferdetailid)");

void build(db::Connection &db, qint64 journal, qint64 serials)
{
    std::printf("building %lld journal lines, %lld serial records (once)...\n", static_cast<long long>(journal),
                static_cast<long long>(serials));
    std::fflush(stdout);
    const SchemaReport rep = applySchema(db, SchemaTarget::AccountSet);
    if (!rep.ok())
        throw std::runtime_error(rep.error.toStdString());
    db::Transaction tx(db);
    db.exec(QStringLiteral("insert into aa_store (storeid, name, typeflag) values (1, '仓库', 0)"));
    for (int g = 1; g <= kGoods; ++g)
        db.exec(QStringLiteral("insert into aa_goods (goodsid, tablecode, name, checksn) values (?, ?, ?, ?)"),
                {g, QStringLiteral("G%1").arg(g), QStringLiteral("产品%1").arg(g), g % 2});
    for (qint64 i = 1; i <= journal; ++i) {
        const qint64 bill = (i - 1) / kLinesPerBill + 1;
        if ((i - 1) % kLinesPerBill == 0)
            db.exec(QStringLiteral("insert into st_inout (inoutid, billcode, billdate, billtype, billstate) values (?, ?, ?, "
                                   "0, 1)"),
                    {bill, QStringLiteral("CR%1").arg(bill, 8, 10, QLatin1Char('0')),
                     QStringLiteral("2024-%1-%2").arg(1 + bill % 12, 2, 10, QLatin1Char('0')).arg(1 + bill % 28, 2, 10,
                                                                                                      QLatin1Char('0'))});
        db.exec(QStringLiteral("insert into st_stockjournal (family, kind, billid, detailid, goodsid, storeid, qty) values "
                               "(2, 0, ?, ?, ?, 1, 1)"),
                {bill, i, 1 + i % kGoods});
        if (i <= serials)
            db.exec(QStringLiteral("insert into st_goodssn1detail (goodssnid, goodsid, sn1, inreferbilltype, inreferbillid, "
                                   "inreferdetailid) values (1, ?, ?, 10, ?, ?)"),
                    {1 + i % kGoods, QStringLiteral("SN%1").arg(i), bill, i});
        if (i % 200000 == 0) {
            tx.commitAndContinue();
            std::printf("  journal %lld\n", static_cast<long long>(i));
            std::fflush(stdout);
        }
    }
    db.exec(QStringLiteral("create table bench_marker (journal integer, serials integer)"));
    db.exec(QStringLiteral("insert into bench_marker values (?, ?)"), {journal, serials});
    tx.commit();
    db.exec(QStringLiteral("analyze"));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 journal = argc > 1 ? std::max<qint64>(1000, atoll(argv[1])) : 1000000;
    const qint64 serials = argc > 2 ? std::min(journal, std::max<qint64>(0, atoll(argv[2]))) : 300000;
    const QString cache = vendrel::bench::benchCache(QStringLiteral("serials-%1-%2").arg(journal).arg(serials));
    db::ConnectionSettings s;
    s.backend = db::Backend::SQLite;
    s.path = cache + QStringLiteral("/BenchSerials.db");
    auto db = db::Connection::open(s, QStringLiteral("bench-serials"));
    bool ready = false;
    try {
        ready = db->scalar(QStringLiteral("select journal from bench_marker")).toLongLong() == journal;
    } catch (const db::DbError &) {
    }
    if (!ready)
        build(*db, journal, serials);

    auto gate = gatecache::forConnection(*db);
    const queries::Entry &e = *queries::Catalogue::instance().find(137);
    const int pageSize = 30, n = 20;
    // The bare statement: the entry's select over the same rows, ordered and limited.
    const auto bare = [&](const QString &condition, int page) {
        const QString sql = QStringLiteral("select %1 from %2 where %3 and %4 order by %5 limit %6 offset %7")
                                .arg(e.select, e.from, e.where, condition, e.orderBy)
                                .arg(pageSize)
                                .arg((page - 1) * pageSize);
        return vendrel::bench::measure(n, [&] { (void)db->query(sql); });
    };
    std::printf("bench_serials: query 137 over %lld journal lines, %lld serial records, %d rows a page, SQLite\n",
                static_cast<long long>(journal), static_cast<long long>(serials), pageSize);
    vendrel::bench::printLoad();
    std::printf("%-28s %10s %10s | %10s %10s | %6s\n", "case", "page p50", "page p99", "bare p50", "bare p99", "ratio");
    struct Case {
        const char *name;
        QString condition;
        int page;
    };
    const QString search = QStringLiteral(" b.tablecode like '%G77%' and") + kInbound;
    const qint64 rows = journal / 2 - serials / 2;
    const Case cases[] = {{"first page", kInbound, 1},
                          {"middle page", kInbound, int(std::max<qint64>(1, rows / pageSize / 2))},
                          {"search by goods code", search, 1}};
    for (const Case &c : cases) {
        const auto paged = vendrel::bench::measure(
            n, [&] { (void)queries::run(*db, *gate, e, true, 0, c.page, c.condition, pageSize); });
        const auto statement = bare(c.condition, c.page);
        std::printf("%-28s %8.2fms %8.2fms | %8.2fms %8.2fms | %5.2fx\n", c.name, paged.p50ms(), paged.p99ms(),
                    statement.p50ms(), statement.p99ms(), statement.p50ms() > 0 ? paged.p50ms() / statement.p50ms() : 0.0);
        if (c.page == 1)
            vendrel::bench::target(QStringLiteral("%1 p50").arg(QString::fromUtf8(c.name)), paged.p50ms(), 50, "ms");
    }
    return 0;
}
