// SPDX-License-Identifier: GPL-3.0-or-later
// The open-item ledger on an account set of 2,000,000 items over 200,000 partners, one
// of them holding 200,000: batches of posts, offsets and withdrawals for that partner
// and for a small one, each in its own transaction, beside the bare writes of the same
// rows (the item inserted, updated or deleted and the partner's figures changed by the
// given amounts, nothing read), timed alternately in one run.
//
//   bench_ledger [partners] [items]    defaults 200000 and 2000000; the big partner holds
//                                      a tenth of the items; the account set is built
//                                      once under <build>/bench-cache.
// Targets: a post costs the big partner at most 1.5x what it costs the small one, and
// at most 3x the bare writes. Then the pages of the partner list (query 57: page 1 and
// a page by key in the middle) and of the open items of a partner (query 58, the small
// and the big one) through the query catalogue and the gate, beside the same
// statements written by hand: at most 2x, under 30 ms p50.
#include "bench/benchkept.h"
#include "bench/benchutil.h"
#include "common/decimal.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "server/core/gatecache.h"
#include "server/core/openitems.h"
#include "server/core/schema.h"
#include "server/queries/catalogue.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using namespace vendrel;
using namespace vendrel::server;
using openitems::Side;

namespace {

// Rows one timed batch handles in a single transaction. It is also the stride of the source
// numbers in main, so two batches never share one.
constexpr int kBatch = 200;
// The charge type of the receivables, both in the built set and in the timed batches. The payables
// of the built set use 28 instead.
constexpr int kKind = 11;
// A fixed time for every posted item, so a run doesn't depend on the day it is started.
const QDateTime kNow(QDate(2024, 6, 1), QTime(9, 0));

// The first partner of the benchmark (the account set brings partners of its own).
qint64 firstPartner(db::Connection &db)
{
    // build numbers its partners upwards from code C0, so the lowest id among the C codes is the
    // partner given the tenth of the items. With no such partner the result is 0.
    return db.scalar(QStringLiteral("select coalesce(min(companyid), 0) from aa_company where tablecode like 'C%'")).toLongLong();
}

// Fills an empty database: schema, partners, items, then the marker table and the statistics.
// Needs at least two partners, because the items are spread by a remainder of partners - 1. Any
// failure is thrown as a runtime_error, and batches already committed stay in the database.
void build(db::Connection &db, qint64 partners, qint64 items)
{
    std::printf("building %lld partners, %lld items (once)...\n", static_cast<long long>(partners),
                static_cast<long long>(items));
    std::fflush(stdout);
    const SchemaReport rep = applySchema(db, SchemaTarget::AccountSet);
    if (!rep.ok())
        throw std::runtime_error(rep.error.toStdString());
    db::Transaction tx(db);
    // Ids continue after the partners the schema brought, and the new ones are consecutive. main
    // relies on that when it takes big + 1 as the small partner.
    const qint64 first = db.scalar(QStringLiteral("select coalesce(max(companyid), 0) + 1 from aa_company")).toLongLong();
    for (qint64 c = 0; c < partners; ++c)
        db.exec(QStringLiteral("insert into aa_company (companyid, tablecode, name, customer) values (?, ?, ?, 1)"),
                {first + c, QStringLiteral("C%1").arg(c), QStringLiteral("单位%1").arg(c)});
    tx.commitAndContinue();
    // The first partner holds a tenth of the items, the others share the rest; every item is
    // posted through the ledger so that the balances stay explained.
    openitems::Ledger ledger(db, {-1, kNow});
    for (qint64 i = 1; i <= items; ++i) {
        // Every tenth item goes to offset 0, the others to offsets 1 to partners - 1. With the
        // default sizes, offset 1 is reached when i is a multiple of 199999. Of the ten such
        // numbers up to 2000000 the last, 1999990, is also a multiple of ten and goes to the big
        // partner, so the small one holds 9 items.
        const qint64 partner = first + (i % 10 == 0 ? 0 : 1 + (i % (partners - 1)));
        // Every third item is a payable. The total is at least 100 and the paid part at most 49,
        // so each item starts with something open. Item 30, for instance, is a payable of the
        // first partner with total 130 and paid 30, leaving 100.
        const QString why = ledger.post({.side = i % 3 == 0 ? Side::Payable : Side::Receivable,
                                         .chargeType = i % 3 == 0 ? 28 : kKind, .sourceId = i, .partnerId = partner,
                                         .code = QStringLiteral("B%1").arg(i), .date = kNow,
                                         .total = Decimal::fromInt(100 + i % 900), .paid = Decimal::fromInt(i % 50)});
        if (!why.isEmpty())
            throw std::runtime_error(why.toStdString());
        // Committing every 200000 items keeps a single transaction from growing over the whole
        // build.
        if (i % 200000 == 0) {
            tx.commitAndContinue();
            std::printf("  items %lld\n", static_cast<long long>(i));
            std::fflush(stdout);
        }
    }
    // The marker is written in the last transaction, together with the final items, so a build
    // that stops earlier leaves no marker row behind.
    db.exec(QStringLiteral("create table bench_marker (partners integer, items integer)"));
    db.exec(QStringLiteral("insert into bench_marker values (?, ?)"), {partners, items});
    tx.commit();
    // Run after the commit, when all rows are in, so that the planner's statistics describe the
    // full tables.
    db.exec(QStringLiteral("analyze"));
}

double ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Takes its own copy, so sorting leaves the caller's figures in order. For an even count it
// returns the upper of the two middle values: of 20 figures the eleventh. The list must not be
// empty.
double p50(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Times the work with the opening and the commit of its transaction included, so ledger and bare
// batches both carry the cost of making their writes durable. The work must not open a transaction
// of its own accord around this one.
template <typename F> double timed(db::Connection &db, F &&work)
{
    const auto t0 = std::chrono::steady_clock::now();
    db::Transaction tx(db);
    work();
    tx.commit();
    return ms(std::chrono::steady_clock::now() - t0);
}

// The ledger's methods report a refusal as text and success as an empty string. This turns a
// refusal into a failed benchmark, so that no batch is timed with work left undone.
void orFail(const QString &why)
{
    if (!why.isEmpty())
        vendrel::bench::fail(why);
}

// The pages of queries 57 and 58 as the account forms ask for them, beside the same
// statements written by hand, timed alternately.
void pages(db::Connection &db, qint64 big, qint64 small)
{
    auto gate = gatecache::forConnection(db);
    const queries::Entry partners = queries::forOperator(*queries::Catalogue::instance().find(57), 1);
    const queries::Entry items = queries::forOperator(*queries::Catalogue::instance().find(58), 1);
    const int pageSize = queries::pageSize(db);
    // The id halfway through all partners by key, including those the schema brought. It serves as
    // the anchor of the second page case and as the bound of its bare statement, so both read the
    // same rows.
    const qint64 middle =
        db.scalar(QStringLiteral("select companyid from aa_company order by companyid limit 1 offset ?"),
                  {db.scalar(QStringLiteral("select count(*) from aa_company")).toLongLong() / 2})
            .toLongLong();
    const QString partnerColumns = QStringLiteral(
        "select a.companyid, a.tablecode, a.name, a.namecode, a.linkman, a.phone, a.mobile, a.fax, a.ar, a.ap, "
        "a.balance, a.customer, a.provider, a.express from aa_company a ");
    // Left joins keep an item in the result even when its partner or operator has no row. The
    // caption expression comes from the ledger's own code, so the bare statement does the same
    // work per row as the list.
    const QString itemColumns = QStringLiteral("select a.*, ") + openitems::captionSql(QStringLiteral("a.chargetype")) +
                                QStringLiteral(" as by_billtype, b.name as by_company, o.name as by_op, "
                                               "a.totalamount - a.referamount as by_shouldamount, 0 as by_selectflag "
                                               "from ac_counteract a left join aa_company b on b.companyid = a.companyid "
                                               "left join aa_staff o on o.staffid = a.opid ");
    // Shared by both sides: the list gets it as part of its condition text, the bare statement as
    // part of its where clause.
    const QString open = QStringLiteral(" and a.billtype = 0 and a.billstate = 0 and a.baddebt = 0");
    struct Case {
        const char *name;
        std::function<qint64()> list, bare;
        // The p50 target in milliseconds. 0 means the case has no time target and is run 5 times
        // instead of 30; its ratio to the bare statement is still checked.
        double limitMs;
    };
    // Returns the row count of one page by key. An empty anchor leaves the request's default step
    // and gives page 1. Otherwise the anchor is the key in brackets, such as [1200], and the page
    // starts after it, as companyid > 1200 does in the bare statement.
    const auto keyPage = [&](const QString &anchor) {
        queries::PageRequest r;
        r.count = queries::PageRequest::Count::Later;
        if (!anchor.isEmpty()) {
            r.step = queries::PageRequest::Step::After;
            r.anchor = anchor;
        }
        return qint64(queries::run(db, *gate, partners, 0, QString(), pageSize, r).rows.rows.size());
    };
    // Unpaged, with page size 0, so every open item of the partner is read. The cost therefore
    // grows with the partner's items, which is why the big partner has no fixed time limit.
    const auto itemsOf = [&](qint64 partner) {
        return qint64(queries::run(db, *gate, items, false, 0, 1,
                                   QStringLiteral(" a.companyid = %1").arg(partner) + open, 0)
                          .rows.rows.size());
    };
    const auto bareItemsOf = [&](qint64 partner) {
        return qint64(db.query(itemColumns + QStringLiteral("where a.companyid = ?") + open +
                                   QStringLiteral(" order by a.billdate, a.counteractid"),
                               {partner})
                          .rows.size());
    };
    const Case cases[] = {
        {"57: page 1", [&] { return keyPage(QString()); },
         [&] {
             return qint64(db.query(partnerColumns + QStringLiteral("order by a.companyid limit ?"), {pageSize}).rows.size());
         },
         30},
        {"57: page after the middle", [&] { return keyPage(QStringLiteral("[%1]").arg(middle)); },
         [&] {
             return qint64(db.query(partnerColumns + QStringLiteral("where a.companyid > ? order by a.companyid limit ?"),
                                    {middle, pageSize})
                               .rows.size());
         },
         30},
        {"58: small partner's items", [&] { return itemsOf(small); }, [&] { return bareItemsOf(small); }, 30},
        {"58: big partner's items", [&] { return itemsOf(big); }, [&] { return bareItemsOf(big); }, 0},
    };
    std::printf("%-28s %12s %12s %8s %8s\n", "page", "list p50", "bare p50", "ratio", "rows");
    for (const Case &c : cases) {
        const qint64 rows = c.list();
        // Compares only the number of rows, not their contents. An empty page would make the
        // timing meaningless, so it fails too. These calls also warm both statements up before the
        // timed loop.
        vendrel::bench::check(rows > 0 && rows == c.bare(),
                              QStringLiteral("%1: %2 rows, the bare statement %3").arg(QString::fromUtf8(c.name)).arg(rows).arg(c.bare()));
        std::vector<double> list, bare;
        const int n = c.limitMs > 0 ? 30 : 5;
        // Taking turns lets a change in the machine's load fall on both sides instead of shifting
        // the ratio.
        for (int i = 0; i < n; ++i) {
            auto t0 = std::chrono::steady_clock::now();
            (void)c.list();
            list.push_back(ms(std::chrono::steady_clock::now() - t0));
            t0 = std::chrono::steady_clock::now();
            (void)c.bare();
            bare.push_back(ms(std::chrono::steady_clock::now() - t0));
        }
        std::printf("%-28s %10.2fms %10.2fms %7.2fx %8lld\n", c.name, p50(list), p50(bare), p50(list) / p50(bare),
                    static_cast<long long>(rows));
        vendrel::bench::target(QString::fromUtf8(c.name) + QStringLiteral(": list / bare"), p50(list) / p50(bare), 2, "x");
        if (c.limitMs > 0)
            vendrel::bench::target(QString::fromUtf8(c.name) + QStringLiteral(": p50"), p50(list), c.limitMs, "ms");
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The lower bounds also catch an argument that isn't a number, which atoll turns into 0. At
    // least 100 partners keeps the divisor partners - 1 in build above zero.
    const qint64 partners = argc > 1 ? std::max<qint64>(100, atoll(argv[1])) : 200000;
    const qint64 items = argc > 2 ? std::max<qint64>(1000, atoll(argv[2])) : 2000000;
    // Both counts are part of the name, so each size has a set of its own, for example
    // ledger-200000-2000000.
    auto db = vendrel::bench::keptDatabase(QStringLiteral("ledger-%1-%2").arg(partners).arg(items),
                                           QStringLiteral("BenchLedger.db"), QStringLiteral("bench-ledger"), "items",
                                           items, [&](db::Connection &db) { build(db, partners, items); })
                  .db;

    const qint64 big = firstPartner(*db), small = big + 1;
    const int runs = 20;
    // Per partner: ledger post, counteract, withdraw; bare post, counteract, withdraw.
    std::vector<double> figures[2][6];
    openitems::Ledger ledger(*db, {-1, kNow});
    // Each pass posts, offsets and withdraws its own items, so the account set is back at its
    // built size before the next one. Two passes are added for warming up and dropped below.
    for (int run = 0; run < runs + 2; ++run) {
        for (int which = 0; which < 2; ++which) {
            const qint64 partner = which == 0 ? big : small;
            // Source numbers start far above those of the built items and differ for every pass
            // and partner. Run 3 for the small partner gives (3 * 2 + 1) * 200 = 1400, so it uses
            // 100001400 to 100001599.
            const qint64 base = 100000000LL + (qint64(run) * 2 + which) * kBatch;
            std::vector<qint64> ids;
            double t[6];
            t[0] = timed(*db, [&] {
                for (int i = 0; i < kBatch; ++i)
                    orFail(ledger.post({.side = Side::Receivable, .chargeType = kKind, .sourceId = base + i,
                                        .partnerId = partner, .code = QStringLiteral("N%1").arg(base + i), .date = kNow,
                                        .total = Decimal::fromInt(500), .paid = Decimal::fromInt(100)}));
            });
            // counteract needs the item's own id, while post returns only a reason. The ids are
            // looked up by source number between the timed steps, so this query is in none of the
            // figures.
            for (const auto &r : db->query(QStringLiteral("select counteractid from ac_counteract where chargetype = ? "
                                                          "and referbillid >= ? and referbillid < ? and billtype = 0"),
                                           {kKind, base, base + kBatch})
                                     .rows)
                ids.push_back(r.value(0).toLongLong());
            vendrel::bench::check(ids.size() == size_t(kBatch), QStringLiteral("posted items missing"));
            // Each item is offset by 50 and then back, so its open amount goes from 400 to 350 and
            // returns to 400. The step therefore times 400 calls, twice as many as the post, and
            // leaves the items as withdraw will find them.
            t[1] = timed(*db, [&] {
                for (qint64 id : ids)
                    orFail(ledger.counteract(id, Decimal::fromInt(50)));
                for (qint64 id : ids)
                    orFail(ledger.counteract(id, Decimal::fromInt(-50)));
            });
            t[2] = timed(*db, [&] {
                for (int i = 0; i < kBatch; ++i)
                    orFail(ledger.withdraw(Side::Receivable, kKind, base + i));
            });
            // The bare writes of the same rows.
            const qint64 bare = base + 50000000LL;
            t[3] = timed(*db, [&] {
                for (int i = 0; i < kBatch; ++i) {
                    db->exec(QStringLiteral("insert into ac_counteract (billtype, chargetype, referbillid, companyid, "
                                            "billcode, billdate, totalamount, referamount, payamount, billstate, opid) "
                                            "values (0, ?, ?, ?, ?, '2024-06-01 09:00:00', 500, 100, 100, 0, null)"),
                             {kKind, bare + i, partner, QStringLiteral("N%1").arg(bare + i)});
                    // 500 in total less 100 paid leaves 400 open, the amount each insert adds to
                    // the partner. A batch raises his figures by 200 * 400 = 80000.
                    db->exec(QStringLiteral("update aa_company set ar = ar + 400, balance = balance + 400 where companyid = ?"),
                             {partner});
                }
            });
            t[4] = timed(*db, [&] {
                // Same order as the ledger's step: all items forward, then all back. With sign -1
                // the item's referamount falls by 50 and subtracting -50 raises the partner's
                // figures by 50.
                for (int sign : {1, -1})
                    for (int i = 0; i < kBatch; ++i) {
                        db->exec(QStringLiteral("update ac_counteract set referamount = referamount + ?, billstate = 0 "
                                                "where billtype = 0 and chargetype = ? and referbillid = ?"),
                                 {50 * sign, kKind, bare + i});
                        db->exec(QStringLiteral("update aa_company set ar = ar - ?, balance = balance - ? where companyid = ?"),
                                 {50 * sign, 50 * sign, partner});
                    }
            });
            t[5] = timed(*db, [&] {
                for (int i = 0; i < kBatch; ++i) {
                    db->exec(QStringLiteral("delete from ac_counteract where billtype = 0 and chargetype = ? and referbillid = ?"),
                             {kKind, bare + i});
                    // After the offsets cancelled out each item is open with 400 again, so taking
                    // off 400 per deleted row brings the partner back to where he was before the
                    // batch.
                    db->exec(QStringLiteral("update aa_company set ar = ar - 400, balance = balance - 400 where companyid = ?"),
                             {partner});
                }
            });
            if (run < 2)
                continue; // warming up
            for (int k = 0; k < 6; ++k)
                figures[which][k].push_back(t[k]);
        }
    }
    std::printf("bench_ledger: %lld partners, %lld items (partner %lld holds a tenth), batches of %d, SQLite, %d runs\n",
                static_cast<long long>(partners), static_cast<long long>(items), static_cast<long long>(big), kBatch, runs);
    vendrel::bench::printLoad();
    const char *names[3] = {"post", "counteract", "withdraw"};
    std::printf("%-12s %12s %12s | %12s %12s\n", "", "big ledger", "big bare", "small ledger", "small bare");
    // Each figure is the median time of a whole batch, not of one item. The counteract row covers
    // 400 calls and so can't be compared directly with the other two.
    for (int k = 0; k < 3; ++k)
        std::printf("%-12s %10.2fms %10.2fms | %10.2fms %10.2fms\n", names[k], p50(figures[0][k]), p50(figures[0][k + 3]),
                    p50(figures[1][k]), p50(figures[1][k + 3]));
    // Only the post has targets; counteract and withdraw are just printed. Comparing the two
    // partners shows whether the cost of a post grows with the number of items a partner already
    // holds.
    vendrel::bench::target(QStringLiteral("post: big partner / small partner"), p50(figures[0][0]) / p50(figures[1][0]),
                           1.5, "x");
    vendrel::bench::target(QStringLiteral("post: ledger / bare writes (big partner)"),
                           p50(figures[0][0]) / p50(figures[0][3]), 3, "x");
    vendrel::bench::target(QStringLiteral("post: ledger / bare writes (small partner)"),
                           p50(figures[1][0]) / p50(figures[1][3]), 3, "x");
    // Runs last, when the timed batches have removed their items again, so the lists read just the
    // items of the built set.
    pages(*db, big, small);
    return 0;
}
