// SPDX-License-Identifier: GPL-3.0-or-later
// The customer import end to end over loopback TCP on SQLite: rows of a customer sheet
// sent one call of AA_InputData each, as the import wizard sends them, into an account
// set that holds 100,000 customers, each row beside the bare insert of a like row (one
// statement in a transaction of its own, as each imported row commits on its own). The
// rows are sent in turn with the bare inserts, so that both see the same load and the
// same growth of the table; the rows of the first and of the last tenth are compared,
// so that a step whose cost grows with what was imported shows. The same sheet is then
// sent again: every row must be refused as a code on file, and nothing added.
// Targets: under 1 ms a row p50, under 6x the bare insert, and the last tenth under
// 1.5x the first.
//
//   bench_dataimport [rows]   defaults to 20000; the account set is built once under
//                             <build>/bench-cache and the imported rows are removed again.
#include "bench/benchserver.h"
#include "bench/benchutil.h"
#include "common/process.h"
#include "common/protocol.h"
#include "platform/db/transaction.h"
#include "server/core/schema.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>

using namespace vendrel;
using namespace vendrel::server;

namespace {

const QString kDb = QStringLiteral("BenchDataImport");
constexpr qint64 kCustomers = 100000;
constexpr int kCustomerKind = 1;
const QStringList kFields{QStringLiteral("编号"),     QStringLiteral("全称"), QStringLiteral("简称"),
                          QStringLiteral("常用电话"), QStringLiteral("地址"), QStringLiteral("客户区域")};

void build(db::Connection &db)
{
    std::printf("building %lld customers (once)...\n", static_cast<long long>(kCustomers));
    std::fflush(stdout);
    const SchemaReport rep = applySchema(db, SchemaTarget::AccountSet);
    if (!rep.ok())
        throw std::runtime_error(rep.error.toStdString());
    db::Transaction tx(db);
    for (int i = 1; i <= 20; ++i)
        db.exec(QStringLiteral("insert into aa_area (name, namecode) values (?, ?)"),
                {QStringLiteral("区域%1").arg(i), QStringLiteral("QY%1").arg(i)});
    for (qint64 i = 1; i <= kCustomers; ++i)
        db.exec(QStringLiteral("insert into aa_company (tablecode, name, namecode, fullname, customer, phone, adr) "
                               "values (?, ?, ?, ?, 1, ?, ?)"),
                {QStringLiteral("KH%1").arg(i, 8, 10, QLatin1Char('0')), QStringLiteral("客户%1").arg(i),
                 QStringLiteral("KH%1").arg(i), QStringLiteral("深圳市客户%1有限公司").arg(i),
                 QStringLiteral("0755-%1").arg(i, 8, 10, QLatin1Char('0')),
                 QStringLiteral("南山区%1号").arg(i % 5000)});
    db.exec(QStringLiteral("create table bench_marker (customers integer)"));
    db.exec(QStringLiteral("insert into bench_marker values (?)"), {kCustomers});
    tx.commit();
    db.exec(QStringLiteral("analyze"));
}

// The cells of sheet row i, in the order of kFields.
QStringList cells(int i)
{
    return {QStringLiteral("DR%1").arg(i, 8, 10, QLatin1Char('0')),
            QStringLiteral("导入客户%1有限公司").arg(i),
            QStringLiteral("导入客户%1").arg(i),
            QStringLiteral("0769-%1").arg(i, 8, 10, QLatin1Char('0')),
            QStringLiteral("东莞市%1号").arg(i % 3000),
            QStringLiteral("区域%1").arg(1 + i % 20)};
}

// One row's AA_InputData as the wizard sends it; answers its status and message.
std::pair<qint32, QString> importRow(net::SocketConnection &conn, int i)
{
    const qsizetype n = kFields.size();
    QVariantList header{QString::number(kCustomerKind), QString::number(n), QStringLiteral("1"), QStringLiteral("0"),
                        QString::number(i + 1),         QString()};
    QVariantList fields, values;
    for (const QString &f : kFields)
        fields << f;
    for (const QString &v : cells(i))
        values << v;
    fields << QString();
    values << QString();
    QVariantList args{header, fields, values, QVariant()};
    qint32 status = E_FAIL_;
    QString err;
    if (conn.invoke(AA_InputData, args, &status, &err) != net::SocketConnection::CallResult::Ok)
        vendrel::bench::fail(QStringLiteral("row %1: the call failed: %2").arg(i).arg(err));
    return {status, args.value(3).toList().value(0).toString()};
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    prepareProcess(); // as the server and the client programs run
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? int(std::clamp<qint64>(atoll(argv[1]), 100, 1000000)) : 20000;
    // An administrator: the import's rights are not what the benchmark measures.
    vendrel::bench::ServedAccountSet served(
        QStringLiteral("dataimport-%1").arg(kCustomers), kDb, kCustomers, [](db::Connection &db) { build(db); }, true);
    net::SocketConnection &conn = served.conn;
    auto bare = db::Connection::open(served.account, QStringLiteral("bench-bare"));
    const auto removeRows = [&] {
        bare->exec(QStringLiteral("delete from aa_company where tablecode like 'DR%' or tablecode like 'BR%'"));
    };
    removeRows(); // what an interrupted run left

    std::printf("bench_dataimport: %d customer rows into %lld customers, SQLite, loopback TCP\n", rows,
                static_cast<long long>(kCustomers));
    vendrel::bench::printLoad();
    using Clock = std::chrono::steady_clock;
    const auto us = [](Clock::time_point from) {
        return std::chrono::duration<double, std::micro>(Clock::now() - from).count();
    };
    std::vector<double> imported, inserted;
    imported.reserve(size_t(rows));
    inserted.reserve(size_t(rows));
    for (int i = 1; i <= rows; ++i) {
        auto t = Clock::now();
        const auto [status, message] = importRow(conn, i);
        imported.push_back(us(t));
        vendrel::bench::check(status == S_OK_, QStringLiteral("row %1 was refused: %2").arg(i).arg(message));
        const QStringList c = cells(i);
        t = Clock::now();
        {
            db::Transaction tx(*bare);
            bare->exec(QStringLiteral("insert into aa_company (tablecode, name, namecode, fullname, customer, phone, "
                                      "adr, areaid, startdate) values (?, ?, ?, ?, 1, ?, ?, ?, ?)"),
                       {QStringLiteral("BR%1").arg(i, 8, 10, QLatin1Char('0')), c[2], c[0], c[1], c[3], c[4],
                        1 + i % 20, QStringLiteral("2024-01-01")});
            tx.commit();
        }
        inserted.push_back(us(t));
    }
    const size_t tenth = std::max<size_t>(1, size_t(rows) / 10);
    const double first = median({imported.begin(), imported.begin() + qsizetype(tenth)});
    const double last = median({imported.end() - qsizetype(tenth), imported.end()});
    const double importP50 = median(imported) / 1000, bareP50 = median(inserted) / 1000;
    std::printf("%-28s %8.3fms p50 | bare insert %8.3fms p50 | %6.2fx\n", "imported row", importP50, bareP50,
                bareP50 > 0 ? importP50 / bareP50 : 0.0);
    std::printf("%-28s %8.3fms p50 | last tenth %8.3fms p50 | %6.2fx\n", "first tenth", first / 1000, last / 1000,
                first > 0 ? last / first : 0.0);

    // The same sheet once more: each row is refused as a code on file.
    std::vector<double> again;
    const int repeated = std::min(rows, 2000);
    for (int i = 1; i <= repeated; ++i) {
        const auto t = Clock::now();
        const auto [status, message] = importRow(conn, i);
        again.push_back(us(t));
        vendrel::bench::check(
            status != S_OK_ && message.contains(QStringLiteral("已存在")),
            QStringLiteral("row %1 of the second run was not refused as on file: %2").arg(i).arg(message));
    }
    const qint64 kept =
        bare->scalar(QStringLiteral("select count(*) from aa_company where tablecode like 'DR%'")).toLongLong();
    vendrel::bench::check(kept == rows, QStringLiteral("%1 imported customers on file, %2 sent").arg(kept).arg(rows));
    std::printf("%-28s %8.3fms p50 | %lld customers on file, none added\n", "row sent again (refused)",
                median(again) / 1000, static_cast<long long>(kept));
    removeRows();

    vendrel::bench::printTargets(
        {{QStringLiteral("imported row, end to end p50"), importP50, 1, "ms"},
         {QStringLiteral("imported row, end to end / bare insert"), bareP50 > 0 ? importP50 / bareP50 : 0.0, 6, "x"},
         {QStringLiteral("last tenth / first tenth"), first > 0 ? last / first : 0.0, 1.5, "x"}});
    return 0;
}
