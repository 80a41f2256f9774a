// SPDX-License-Identifier: GPL-3.0-or-later
// The stock rows offered for serial entry (query 137, inbound) on an account set of
// 1,000,000 journal lines of audited in/out bills (half of them of goods with serial
// numbers) and 300,000 serial records: the first and a middle page and one search by
// goods code, each through the query catalogue (gate, condition, page) beside its bare
// statement (the same select with the page's limit run on the database), in one run.
//
//   bench_serials [journal lines] [serial records] [--plans]   defaults 1000000 and
//       300000; the account set is built once under <build>/bench-cache; --plans prints
//       the statements of the first page and of its count with their query plans.
#include "bench/benchkept.h"
#include "bench/benchplan.h"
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
    const bool plans = argc > 1 && qstrcmp(argv[argc - 1], "--plans") == 0;
    if (plans)
        --argc;
    const qint64 journal = argc > 1 ? std::max<qint64>(1000, atoll(argv[1])) : 1000000;
    const qint64 serials = argc > 2 ? std::min(journal, std::max<qint64>(0, atoll(argv[2]))) : 300000;
    auto db = vendrel::bench::keptDatabase(QStringLiteral("serials-%1-%2").arg(journal).arg(serials),
                                           QStringLiteral("BenchSerials.db"), QStringLiteral("bench-serials"),
                                           "journal", journal, [&](db::Connection &db) { build(db, journal, serials); })
                  .db;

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
    std::printf("%-28s %10s %10s | %10s %10s | %6s\n", "case", "p50", "p99", "bare p50", "bare p99", "ratio");
    const QString search = QStringLiteral(" b.tablecode like '%G77%' and") + kInbound;
    const qint64 rows = journal / 2 - serials / 2;
    const int middle = int(std::max<qint64>(1, rows / pageSize / 2));
    const auto line = [&](const char *name, const vendrel::bench::Figures &paged, const vendrel::bench::Figures &bareOne) {
        std::printf("%-28s %8.2fms %8.2fms | %8.2fms %8.2fms | %5.2fx\n", name, paged.p50ms(), paged.p99ms(),
                    bareOne.p50ms(), bareOne.p99ms(), bareOne.p50ms() > 0 ? paged.p50ms() / bareOne.p50ms() : 0.0);
        std::fflush(stdout);
    };
    // A page as the lists ask for it: the rows first, the count in a call of its own.
    const auto page = [&](const QString &condition, int number, queries::PageRequest::Count count) {
        queries::PageRequest r;
        r.page = number;
        r.count = count;
        const queries::Page p = queries::run(*db, *gate, e, 0, condition, pageSize, r);
        vendrel::bench::check(count == queries::PageRequest::Count::Only ? p.recordCount > 0
                                                                         : p.rows.rows.size() == pageSize,
                              QStringLiteral("query 137 answered no rows"));
    };
    // A count not kept: a write to the journal's table makes the next count read again.
    const auto touch = [&] {
        db->exec(QStringLiteral("update st_stockjournal set qty = qty where stockjournalid = 1"));
    };
    const struct {
        const char *name;
        const QString &condition;
    } firsts[] = {{"first page", kInbound}, {"search by goods code", search}};
    if (plans) {
        for (const auto &c : firsts) {
            vendrel::bench::printPlans(*db, c.name, [&] { page(c.condition, 1, queries::PageRequest::Count::Later); });
            vendrel::bench::printPlans(*db, "the count", [&] { page(c.condition, 1, queries::PageRequest::Count::Only); });
        }
        return 0;
    }
    for (const auto &c : firsts) {
        const auto rowsAlone = vendrel::bench::measure(n, [&] {
            touch();
            page(c.condition, 1, queries::PageRequest::Count::Later);
        });
        line((QByteArray(c.name) + ": rows").constData(), rowsAlone, bare(c.condition, 1));
        vendrel::bench::target(QStringLiteral("%1, rows before the count, p50").arg(QString::fromUtf8(c.name)),
                               rowsAlone.p50ms(), 50, "ms");
        const QString countSql = QStringLiteral("select count(*) from %1 where %2 and %3")
                                     .arg(e.countFrom.isEmpty() ? e.from : e.countFrom, e.where, c.condition);
        const auto bareCount = vendrel::bench::measure(5, [&] { (void)db->scalar(countSql); });
        line((QByteArray(c.name) + ": the count").constData(), vendrel::bench::measure(5, [&] {
                 touch();
                 page(c.condition, 1, queries::PageRequest::Count::Only);
             }),
             bareCount);
        line((QByteArray(c.name) + ": the count, kept").constData(),
             vendrel::bench::measure(n, [&] { page(c.condition, 1, queries::PageRequest::Count::Only); }), bareCount);
        line((QByteArray(c.name) + ": page with count").constData(), vendrel::bench::measure(5, [&] {
                 touch();
                 (void)queries::run(*db, *gate, e, true, 0, 1, c.condition, pageSize);
             }),
             bare(c.condition, 1));
    }
    // A middle page (the page box): by offset, after the count that the first page kept.
    line("middle page, count kept",
         vendrel::bench::measure(n, [&] { page(kInbound, middle, queries::PageRequest::Count::WithPage); }),
         bare(kInbound, middle));
    return 0;
}
