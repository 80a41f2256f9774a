// SPDX-License-Identifier: GPL-3.0-or-later
// The connection's own cost on SQLite: the statements a bill save runs (a row insert
// of ten values, a read of one row by key, a read of 200 rows) through
// db::Connection, whose statements kept prepared are bound, stepped and read through
// SQLite's own calls, beside the same statements prepared once and run through Qt's SQL
// layer (QSqlQuery: bindValue, exec, next, value), alternately in one run. Each run
// checks what it wrote and read.
//
//   bench_db [repetitions]   default 2000
#include "bench/benchutil.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

using namespace vendrel;

namespace {

const QString kInsert = QStringLiteral("insert into rows_ (billid, goodsid, qty, price, amount, disc, remark, store, "
                                       "flag, made) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
const QString kOne = QStringLiteral("select rowid_, billid, goodsid, qty, price, amount, disc, remark, store, flag, made "
                                    "from rows_ where rowid_ = ?");
const QString kMany = QStringLiteral("select rowid_, billid, goodsid, qty, price, amount, disc, remark, store, flag, made "
                                     "from rows_ where billid = ? order by rowid_");

QVariantList rowValues(int bill, int i)
{
    return {bill, 1000 + i, 2.0, 199.5, 399.0, 0.95, QString::fromUtf8("备注%1").arg(i), 3, 0,
            QStringLiteral("2026-12-18 10:00:00")};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int reps = argc > 1 ? std::max(10, atoi(argv[1])) : 2000;
    QTemporaryDir dir;
    db::ConnectionSettings s;
    s.backend = db::Backend::SQLite;
    s.path = dir.path() + QStringLiteral("/bench_db.db");
    auto conn = db::Connection::open(s, QStringLiteral("bench-db"));
    conn->exec(QStringLiteral("create table rows_ (rowid_ integer primary key, billid integer, goodsid integer, qty "
                              "numeric(18,4), price numeric(18,4), amount numeric(18,2), disc numeric(18,4), remark "
                              "varchar(100), store integer, flag integer, made timestamp)"));
    conn->exec(QStringLiteral("create index rows_bill on rows_ (billid)"));
    for (int i = 0; i < 200; ++i)
        conn->exec(kInsert, rowValues(1, i));

    QSqlQuery insert(conn->raw()), one(conn->raw()), many(conn->raw());
    for (QSqlQuery *q : {&insert, &one, &many})
        q->setForwardOnly(true);
    vendrel::bench::check(insert.prepare(kInsert) && one.prepare(kOne) && many.prepare(kMany),
                          QStringLiteral("prepare failed"));
    int bill = 1;
    const auto viaConnection = [&] {
        db::Transaction tx(*conn);
        ++bill;
        for (int i = 0; i < 10; ++i)
            conn->exec(kInsert, rowValues(bill, i));
        vendrel::bench::check(conn->query(kOne, {5}).rows.size() == 1, QStringLiteral("one row"));
        vendrel::bench::check(conn->query(kMany, {1}).rows.size() == 200, QStringLiteral("200 rows"));
        tx.commit();
    };
    const auto viaQt = [&] {
        db::Transaction tx(*conn);
        ++bill;
        for (int i = 0; i < 10; ++i) {
            const QVariantList v = rowValues(bill, i);
            for (int k = 0; k < v.size(); ++k)
                insert.bindValue(k, v[k]);
            vendrel::bench::check(insert.exec(), insert.lastError().text());
        }
        // Runs a prepared read of one key and copies its rows as the connection does.
        const auto read = [](QSqlQuery &q, int key, int expected, const char *what) {
            q.bindValue(0, key);
            vendrel::bench::check(q.exec(), q.lastError().text());
            RowPacket p;
            while (q.next()) {
                QVector<QVariant> row(11);
                for (int k = 0; k < 11; ++k)
                    row[k] = q.value(k);
                p.rows.append(row);
            }
            q.finish();
            vendrel::bench::check(p.rows.size() == expected, QString::fromLatin1(what));
        };
        read(one, 5, 1, "one row");
        read(many, 1, 200, "200 rows");
        tx.commit();
    };
    std::printf("bench_db: 10 row inserts, a row by key and 200 rows by bill in one transaction, SQLite\n");
    vendrel::bench::printLoad();
    std::vector<double> ratios;
    vendrel::bench::Figures a, b;
    for (int round = 0; round < 5; ++round) {
        a = vendrel::bench::measure(reps / 5, viaConnection);
        b = vendrel::bench::measure(reps / 5, viaQt);
        ratios.push_back(a.p50us / b.p50us);
        std::printf("round %d: connection %8.1fus p50 | Qt's layer %8.1fus p50 | %.2fx\n", round + 1, a.p50us, b.p50us,
                    a.p50us / b.p50us);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("median: the connection takes %.2fx the time of Qt's layer\n", ratios[ratios.size() / 2]);
    vendrel::bench::target(QStringLiteral("connection / Qt's layer"), ratios[ratios.size() / 2], 1.0, "x");
    return 0;
}
