// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up upgrade of an account set that has lived for years: the oldest set the
// upgrade takes (made before the goods range, as the upgrade tests make it), with
// `rows` customers, sales and sale lines, repair orders with their work, goods and
// service lines, open items (two per sale and repair), commission lines, a quarter as
// many installation orders, cash bills and text messages and a tenth as many
// engineering orders, brought to the current schema by the server's own upgrade
// (upgradeAccountSets), on SQLite and PostgreSQL. Each upgrade runs in a process of its
// own, as a server's start does: its whole time (with the file check, the stamps and
// the shrink), each step's time, and its peak memory (getrusage) are measured there;
// after it, the bare statement of each data step's table (every row rewritten as it
// is, nothing looked up) is timed in the same process, in a transaction rolled back.
// The same set at a quarter of the rows is upgraded first. Then a set made just before
// the newest data steps (1522 on), holding `rows` sales a row each (every 20th a return
// quoting the row before) with the stock bills and journal lines that moved nine in ten
// of them (every 50th row twice), 送货 orders of a tenth of the rows (a third of them
// with units sent back), purchase and engineering rows, and `rows` repair orders, a
// quarter as many installations and a tenth as many engineering orders with their
// settlement days and open items, is brought through those steps the same way.
//
//   bench_upgrade [rows] [sqlite|postgresql|both] [newest]
//                                   rows: default 200000; both backends unless one is
//                                   named; newest: only the set of the newest steps
//
// Targets: every data step whose table holds 1,000 rows or more takes at most 6x its
// bare statement (and 200 ms more), and the biggest of them at most 6x; the upgrade of
// the full set, less the password hashes, takes at most 6x that of the quarter set (the
// rows grow 4x); its peak memory is at most 32 MiB above the quarter set's. The staff's
// password hashes are shown apart: a hash for each stored password, whatever the rows.
#include "bench/benchutil.h"
#include "common/protocol.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "platform/testing/pgcluster.h"
#include "server/core/appserver.h"
#include "server/core/schema.h"
#include "server/core/upgrade.h"

#include <QCoreApplication>
#include <QDir>
#include <QUuid>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace vendrel;
using namespace vendrel::server;
using Steady = std::chrono::steady_clock;

namespace {

// The point the set is made at.
const QLatin1String kMadeBefore("0800");

// The steps that rewrite rows of a set in use, each with the table it reads most and
// the bare statement of that table: each of its rows written again as it is.
struct DataStep {
    const char *id;
    const char *table;
    const char *bare;
    bool hashes = false; // its time goes to password hashes (one per stored password), not to rows
};
const std::vector<DataStep> kDataSteps = {
    {"1090-office-sms-agent", "oa_sms", "update oa_sms set createdate = createdate"},
    {"1370-service-order-margins", "rp_repair", "update rp_repair set goodscostamount = goodscostamount"},
    {"1380-cash-figures-to-the-cent", "aa_company", "update aa_company set ar = ar"},
    {"1469-cash-item-makers", "ac_counteract", "update ac_counteract set opid = opid"},
    {"1482-dispatch-line-days", "aa_dispatchdetail", "update aa_dispatchdetail set billdate = billdate"},
    {"1484-engineering-customer-totals", "ep_engineering",
     "update ep_engineering set customertotalamount = customertotalamount"},
    {"1499-repair-qc-opinion-length", "rp_repair", "update rp_repair set qcadvice = qcadvice"},
    {"1501-cash-bill-totals", "ac_cash", "update ac_cash set factaramount = factaramount"},
    {"1504-staff-password-hashes", "aa_staff", "update aa_staff set loginpwd = loginpwd", true},
    {"1523-sale-costs-from-the-ledger", "ss_saledetail", "update ss_saledetail set costprice = costprice"},
};
// The newest data steps, on a set made just before them, with the bare statements of
// their tables (for the index, another index of the same columns).
const QLatin1String kNewestFrom("1522");
const std::vector<DataStep> kNewestSteps = {
    {"1522-stock-inout-rows-by-source", "st_inoutdetail",
     "create index bare_inoutdetail_refer on st_inoutdetail (referbilltype, referbillid)"},
    {"1523-sale-costs-from-the-ledger", "ss_saledetail", "update ss_saledetail set costprice = costprice"},
    {"1530-sent-back-units-off-moved", "ss_saledetail", "update ss_saledetail set outinqty = outinqty"},
    {"1534-service-items-settlement-day", "ac_counteract", "update ac_counteract set billdate = billdate"},
};
constexpr qint64 kTargetRows = 1000;
constexpr double kStepRatio = 6, kStepSlackMs = 200, kGrowthRatio = 6, kMemorySlackMb = 32;

// This process's peak resident memory so far.
double peakMb()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024;
}

double msSince(Steady::time_point t) { return std::chrono::duration<double, std::milli>(Steady::now() - t).count(); }

// The numbers 1 to n as rows of i.
QString numbers(qint64 n)
{
    return QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) ").arg(n);
}

// A time of day within ten years, from the integer expression e.
QString stamp(const db::Connection &db, const QString &e)
{
    if (db.dialect().isPostgres())
        return QStringLiteral("(timestamp '2015-01-01 08:00:00' + ((%1) % 3650) * interval '1 day' + ((%1) % 599) "
                              "* interval '1 minute')")
            .arg(e);
    return QStringLiteral("datetime('2015-01-01 08:00:00', '+' || ((%1) % 3650) || ' days', '+' || ((%1) % 599) "
                          "|| ' minutes')")
        .arg(e);
}

// The set's rows, each table filled by one statement.
void fill(db::Connection &db, qint64 rows)
{
    const qint64 quarter = std::max<qint64>(1, rows / 4), tenth = std::max<qint64>(1, rows / 10);
    db::Transaction tx(db);
    for (int d = 1; d <= 5; ++d)
        db.exec(QStringLiteral("insert into aa_department (name) values (?)"), {QStringLiteral("部门%1").arg(d)});
    // Staff with their passwords as older versions kept them, in plain text.
    db.exec(numbers(60) + QStringLiteral("insert into aa_staff (tablecode, name, departmentid, loginpwd) select "
                                         "'S' || i, '员工' || i, 1 + i % 5, 'pw' || i from n"));
    const QString statements[] = {
        // Customers whose figures SQLite kept with more than cents.
        QStringLiteral("%1insert into aa_company (name, ar, ap, balance) select '客户' || i, 1 + (i % 1000) / "
                       "1000.0, 0, 1 + (i % 1000) / 1000.0 from n"),
        QStringLiteral("%1insert into ss_sale (billcode, billdate, billstate, customerid, departmentid, salesmanid, "
                       "opid, totalamount) select 'XS' || i, %2, 1, i, 1 + i % 5, 1 + i % 60, 1 + i % 60, "
                       "100 + i % 900 from n"),
        QStringLiteral("%1insert into ss_saledetail (saleid, storeid, goodsid, qty, newprice, amount) select i, "
                       "1, 1 + i % 5000, 1, 100 + i % 900, 100 + i % 900 from n"),
        QStringLiteral("%1insert into rp_repair (billcode, billdate, billstate, customerid, departmentid, opid, "
                       "customertotalamount, providertotalamount, othercostamount, providerinfoamount) select "
                       "'WX' || i, %2, 4, i, 1 + i % 5, 1 + i % 60, 150, 20, 5, 7 from n"),
    };
    for (const QString &s : statements)
        db.exec(s.contains(QLatin1String("%2")) ? s.arg(numbers(rows), stamp(db, QStringLiteral("i")))
                                                : s.arg(numbers(rows)));
    const QString someStatements[] = {
        QStringLiteral("%1insert into is_install (billcode, billdate, billstate, customerid, departmentid, opid, "
                       "customertotalamount, providertotalamount) select 'AZ' || i, %2, 4, i, 1 + i % 5, "
                       "1 + i % 60, 80, 10 from n"),
        QStringLiteral("%1insert into ac_cash (billcode, billdate, billtype, chargeaccountid, billstate, empdate, "
                       "factaramount, factapamount) select 'SK' || i, %2, i % 2, 1 + i % 3, 1, %2, "
                       "case when i % 2 = 0 then 50.5 else 0 end, case when i % 2 = 1 then 20.25 else 0 end "
                       "from n"),
        QStringLiteral("%1insert into oa_sms (mobile, content, billstate, createdate) select '1390000' || i, "
                       "'您的维修单已完成', 1, %2 from n"),
    };
    for (const QString &s : someStatements)
        db.exec(s.arg(numbers(quarter), stamp(db, QStringLiteral("i"))));
    db.exec(QStringLiteral("%1insert into ep_engineering (billcode, billdate, billstate, customerid, departmentid, "
                           "opid, factamount) select 'GC' || i, %2, 1, i, 1 + i % 5, 1 + i % 60, 1000 from n")
                .arg(numbers(tenth), stamp(db, QStringLiteral("i"))));
    // Each order's work, and the goods and service lines of each work.
    db.exec(QStringLiteral("insert into aa_workdetail (billtype, billstate, referbillid) select 1, 1, repairid "
                           "from rp_repair"));
    db.exec(QStringLiteral("insert into aa_workdetail (billtype, billstate, referbillid) select 0, 1, installid "
                           "from is_install"));
    db.exec(QStringLiteral("insert into aa_workdetail (billtype, billstate, referbillid) select 2, 1, engineeringid "
                           "from ep_engineering"));
    db.exec(QStringLiteral("insert into aa_goodsdetail (workdetailid, storeid, goodsid, qty, newprice, amount, "
                           "goodsamount, costprice, outbuy) select workdetailid, 1, 1 + workdetailid % 5000, 1, 60, "
                           "60, 60, 35.5, workdetailid % 2 from aa_workdetail"));
    db.exec(QStringLiteral("insert into aa_servicedetail (workdetailid, oldamount, newamount) select workdetailid, "
                           "40, 40 from aa_workdetail"));
    // Commission lines written with their time of day.
    db.exec(QStringLiteral("%1insert into aa_dispatchdetail (billtype, referbilltype, referbillid, staffid, billdate, "
                           "amount) select 0, 1, i, 1 + i % 60, %2, 12.5 from n")
                .arg(numbers(rows), stamp(db, QStringLiteral("i"))));
    // Open items of the sales and repairs, naming who audited them, not their maker.
    db.exec(QStringLiteral("insert into ac_counteract (billtype, chargetype, billcode, billdate, companyid, "
                           "referbillid, totalamount, opid) select 0, 3, billcode, billdate, customerid, saleid, "
                           "totalamount, 1 + (opid + 7) % 60 from ss_sale"));
    db.exec(QStringLiteral("insert into ac_counteract (billtype, chargetype, billcode, billdate, companyid, "
                           "referbillid, totalamount, opid) select 0, 11, billcode, billdate, customerid, repairid, "
                           "customertotalamount, 1 + (opid + 7) % 60 from rp_repair"));
    tx.commit();
}

// The rows the newest data steps read and write, each table filled by one statement.
void fillNewest(db::Connection &db, qint64 rows)
{
    const qint64 quarter = std::max<qint64>(1, rows / 4), tenth = std::max<qint64>(1, rows / 10);
    // Each statement's {n} stands for the numbers to its count, {at} for a time of the
    // years and {at3}, {at5}, {at7} for later ones, {quarter} for the quarter count.
    const auto run = [&](QString st, qint64 count) {
        st.replace(QStringLiteral("{n}"), numbers(count));
        st.replace(QStringLiteral("{at}"), stamp(db, QStringLiteral("i")));
        for (const char *d : {"3", "5", "7"})
            st.replace(QStringLiteral("{at%1}").arg(QLatin1String(d)),
                       stamp(db, QStringLiteral("i + ") + QLatin1String(d)));
        st.replace(QStringLiteral("{quarter}"), QString::number(quarter));
        db.exec(st);
    };
    db::Transaction tx(db);
    const QString all[] = {
        QStringLiteral("{n}insert into ss_sale (billcode, billdate, billtype, billstate, customerid, departmentid, "
                       "salesmanid, opid, totalamount) select 'XS' || i, {at}, case when i % 20 = 0 then 1 else 0 end, "
                       "1, i, 1 + i % 5, 1 + i % 60, 1 + i % 60, 100 from n"),
        QStringLiteral("{n}insert into ss_saledetail (saleid, storeid, goodsid, qty, newprice, amount, costprice, "
                       "referbilltype, referbillid, outinqty) select i, 1, 1 + i % 5000, 1, 100, 100, 70, case when "
                       "i % 20 = 0 then 2 else 0 end, case when i % 20 = 0 then i - 1 else 0 end, case when i % 10 = 7 "
                       "then 0 else 1 end from n"),
        // The audited stock bills generated for nine sales in ten (a return's brings its goods in).
        QStringLiteral("{n}insert into st_inout (billcode, billdate, billtype, referbilltype, referbillid, billstate) "
                       "select 'CK' || i, {at}, case when i % 20 = 0 then 0 else 1 end, case when i % 20 = 0 then 23 "
                       "else 3 end, i, 1 from n where i % 10 <> 7"),
        QStringLiteral(
            "{n}insert into rp_repair (billcode, billdate, billstate, customerid, departmentid, opid, "
            "customertotalamount, providertotalamount, chargedate, providerchargedate, "
            "providerinfochargedate) select 'WX' || i, {at}, 4, i, 1 + i % 5, 1 + i % 60, 150, 20, {at3}, {at5}, {at7} "
            "from n"),
    };
    for (const QString &st : all)
        run(st, rows);
    db.exec(QStringLiteral("insert into st_inoutdetail (inoutid, goodsid, storeid, qty, price, goodsamount, "
                           "referbilltype, referbillid) select h.inoutid, d.goodsid, 1, 1, 0, 0, h.referbilltype, "
                           "d.saledetailid from st_inout h join ss_saledetail d on d.saleid = h.referbillid"));
    db.exec(QStringLiteral("insert into st_stockjournal (family, kind, billid, detailid, goodsid, storeid, qty, price, "
                           "amount) select 2, 0, x.inoutid, x.inoutdetailid, x.goodsid, 1, %1, p, %1 * p from (select "
                           "x.*, 60 + x.inoutdetailid % 40 + 0.1234 as p from st_inoutdetail x) x join st_inout h on "
                           "h.inoutid = x.inoutid")
                .arg(QStringLiteral("case when h.billtype = 1 then -1 else 1 end")));
    // Every 50th row moved again, by a line of another value.
    db.exec(QStringLiteral("insert into st_stockjournal (family, kind, billid, detailid, goodsid, storeid, qty, price, "
                           "amount) select family, kind, billid, detailid, goodsid, storeid, 2 * qty, 71.3333, "
                           "2 * qty * 71.3333 from st_stockjournal where detailid % 50 = 0"));
    const QString some[] = {
        QStringLiteral("{n}insert into pp_purchase (billcode, billdate, billtype, billstate, providerid, opid) select "
                       "'CG' || i, {at}, 0, 1, 1, 1 from n"),
        QStringLiteral("{n}insert into pp_purchasedetail (purchaseid, storeid, goodsid, qty, outinqty) select i, 1, "
                       "1 + i % 5000, 1, 1 from n"),
        QStringLiteral(
            "{n}insert into is_install (billcode, billdate, billstate, customerid, departmentid, opid, "
            "customertotalamount, providertotalamount, chargedate, providerchargedate, "
            "providerinfochargedate) select 'AZ' || i, {at}, 4, i, 1 + i % 5, 1 + i % 60, 80, 10, {at3}, {at5}, {at7} "
            "from n"),
    };
    for (const QString &st : some)
        run(st, quarter);
    const QString tenths[] = {
        QStringLiteral("{n}insert into ep_engineering (billcode, billdate, billstate, customerid, departmentid, opid, "
                       "factamount, providerinfochargedate) select 'GC' || i, {at}, 1, i, 1 + i % 5, 1 + i % 60, 1000, "
                       "{at7} from n"),
        QStringLiteral("{n}insert into ep_engineeringdetail (engineeringid, qty, outinqty) select i, 1, 1 from n"),
        // 送货 orders, each of one row: of a sale row, every fourth of a purchase row, every
        // fifth of an engineering row; a third of them with a unit sent back.
        QStringLiteral(
            "{n}insert into ex_express (billcode, billdate, billtype, billstate) select 'SH' || i, {at}, 0, 1 "
            "from n"),
        QStringLiteral("{n}insert into ex_expressdetail (expressid, storeid, goodsid, qty, referbilltype, referbillid, "
                       "outqty, inqty) select i, 1, 1, 1, case when i % 4 = 1 then 4 when i % 5 = 2 then 5 else 1 end, "
                       "case when i % 4 = 1 then 1 + i % {quarter} when i % 5 = 2 then i else 10 * i end, 1, case when "
                       "i % 3 = 0 then 1 else 0 end from n"),
    };
    for (const QString &st : tenths)
        run(st, tenth);
    // Open items: the sales', and the service orders' dated by their registration.
    const QString items[] = {
        QStringLiteral("insert into ac_counteract (billtype, chargetype, billcode, billdate, companyid, referbillid, "
                       "totalamount) select 0, 3, billcode, billdate, customerid, saleid, totalamount from ss_sale"),
        QStringLiteral("insert into ac_counteract (billtype, chargetype, billcode, billdate, companyid, referbillid, "
                       "totalamount) select %1, %2, billcode, billdate, customerid, %3, 10 from %4"),
    };
    db.exec(items[0]);
    const struct {
        int side, kind;
        const char *table, *key;
    } service[] = {{0, 11, "rp_repair", "repairid"},          {0, 12, "rp_repair", "repairid"},
                   {1, 28, "rp_repair", "repairid"},          {0, 9, "is_install", "installid"},
                   {0, 10, "is_install", "installid"},        {1, 27, "is_install", "installid"},
                   {1, 37, "ep_engineering", "engineeringid"}};
    for (const auto &i : service)
        db.exec(items[1].arg(i.side).arg(i.kind).arg(QLatin1String(i.key), QLatin1String(i.table)));
    tx.commit();
}

// One set made at the oldest point with rows, listed in a system database of its own.
struct MadeSet {
    ServerOptions options;
    QString dbName;
    qint64 bytes = 0;
};

MadeSet makeSet(const db::ConnectionSettings &server, const QString &home, qint64 rows, bool newest = false)
{
    const QLatin1String madeBefore = newest ? kNewestFrom : kMadeBefore;
    MadeSet m;
    const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(8);
    m.options.home = home;
    m.options.dbServer = server;
    m.options.systemDbName = QStringLiteral("bupsys_") + tag;
    m.dbName = QStringLiteral("bupset_") + tag;
    AppServer app(m.options);
    app.prepareSystemDatabase();
    db::createDatabase(server, m.dbName);
    auto set = db::Connection::open(app.databaseSettings(m.dbName), db::uniqueConnectionName(QStringLiteral("bup")));
    SchemaRegistry before;
    for (const SchemaStep *step : SchemaRegistry::instance().steps(SchemaTarget::AccountSet))
        if (step->id < madeBefore)
            before.add(*step);
    const SchemaReport rep = applySchema(*set, SchemaTarget::AccountSet, before);
    bench::check(rep.ok(), QStringLiteral("the old set: %1: %2").arg(rep.failedStep, rep.error));
    set->exec(QStringLiteral("update xt_accountset set versionno = 60"));
    const auto t = Steady::now();
    if (newest)
        fillNewest(*set, rows);
    else
        fill(*set, rows);
    if (set->dialect().isPostgres()) {
        set->exec(QStringLiteral("analyze"));
        m.bytes = set->scalar(QStringLiteral("select pg_database_size(current_database())")).toLongLong();
    } else {
        set->exec(QStringLiteral("pragma wal_checkpoint(TRUNCATE)"));
        m.bytes = QFileInfo(app.databaseSettings(m.dbName).path).size();
    }
    std::printf("  made the set at %s with %lld rows in its biggest tables: %.0f MB, %.1f s\n", madeBefore.data(),
                static_cast<long long>(rows), double(m.bytes) / 1048576, msSince(t) / 1000);
    std::fflush(stdout);
    app.system().insert(QStringLiteral("insert into xt_sysinfo (accountname, databasename, versionno, useflag) "
                                       "values ('老帐套', ?, 60, 0)"),
                        {m.dbName}, QStringLiteral("sysinfoid"));
    return m;
}

void dropSet(const MadeSet &m)
{
    if (m.options.dbServer.backend != db::Backend::PostgreSQL)
        return;
    db::dropDatabase(m.options.dbServer, m.dbName);
    db::dropDatabase(m.options.dbServer, m.options.systemDbName);
}

qint64 rowsOf(db::Connection &db, const char *table)
{
    return db.scalar(QStringLiteral("select count(*) from ") + QLatin1String(table)).toLongLong();
}

// The upgrade process: the start-up upgrade of the system database of `options`, timed
// whole and step by step, then the bare statements.
int upgradeProcess(const ServerOptions &options, const QString &label, const std::vector<DataStep> &dataSteps)
{
    AppServer app(options);
    std::map<QString, double> took;
    std::vector<std::pair<double, QString>> raised;     // the steps that raised the peak memory, by how much
    std::vector<std::pair<double, QString>> sqliteHeap; // SQLite's own peak in each step (SQLite only)
    SchemaRegistry timed;
    for (const SchemaStep *step : SchemaRegistry::instance().steps(SchemaTarget::AccountSet)) {
        SchemaStep s = *step;
        s.apply = [real = step->apply, id = step->id, &took, &raised, &sqliteHeap](db::Connection &db) {
            const double peak = peakMb();
            if (took.empty())
                raised.emplace_back(peak, QStringLiteral("before the steps"));
            const sqlite3_int64 used = sqlite3_memory_used();
            sqlite3_memory_highwater(1);
            const auto t = Steady::now();
            real(db);
            took[id] += msSince(t);
            sqliteHeap.emplace_back(double(sqlite3_memory_highwater(0) - used) / 1048576, id);
            if (peakMb() > peak + 1)
                raised.emplace_back(peakMb() - peak, id);
        };
        timed.add(std::move(s));
    }
    auto system = db::Connection::open(db::forDatabase(options.dbServer, options.systemDbName),
                                       db::uniqueConnectionName(QStringLiteral("bupsys")));
    UpgradeEnv env;
    env.system = system.get();
    env.settingsFor = [&app](const QString &n) { return app.databaseSettings(n); };
    env.log = &app.errorLog();
    env.targetVersion = kSchemaVersion;
    env.registry = &timed;
    const auto t = Steady::now();
    const UpgradeReport report = upgradeAccountSets(env);
    const double wholeMs = msSince(t);
    bench::check(report.sets.size() == 1 && report.ok() && report.sets[0].stamped,
                 QStringLiteral("the upgrade: %1").arg(report.sets.value(0).error));
    double stepsMs = 0;
    for (const auto &[id, ms] : took)
        stepsMs += ms;
    std::printf("  %s: the whole upgrade %.1f s (%zu steps %.1f s; the file check, stamps, commits and the shrink "
                "%.1f s)\n",
                qPrintable(label), wholeMs / 1000, took.size(), stepsMs / 1000, (wholeMs - stepsMs) / 1000);

    std::vector<std::pair<double, QString>> slowest;
    for (const auto &[id, ms] : took)
        slowest.emplace_back(ms, id);
    std::sort(slowest.rbegin(), slowest.rend());
    std::printf("    slowest steps:");
    for (size_t i = 0; i < std::min<size_t>(8, slowest.size()); ++i)
        std::printf("%s %s %.0f ms", i ? "," : "", qPrintable(slowest[i].second), slowest[i].first);
    std::printf("\n");

    std::printf("    peak memory %.1f MB:", peakMb());
    for (const auto &[mb, id] : raised)
        std::printf(" %s %+.1f MB,", qPrintable(id), mb);
    std::printf(" the rest after the steps\n");
    if (options.dbServer.backend == db::Backend::SQLite) {
        std::sort(sqliteHeap.rbegin(), sqliteHeap.rend());
        std::printf("    SQLite's own memory at its peak in a step:");
        for (size_t i = 0; i < std::min<size_t>(5, sqliteHeap.size()); ++i)
            std::printf("%s %s %.1f MB", i ? "," : "", qPrintable(sqliteHeap[i].second), sqliteHeap[i].first);
        std::printf("\n");
    }

    auto set = db::Connection::open(app.databaseSettings(report.sets[0].dbName),
                                    db::uniqueConnectionName(QStringLiteral("bupbare")));
    std::vector<bench::Target> targets;
    QString biggest;
    double biggestMs = -1, biggestBare = 0;
    for (const DataStep &d : dataSteps) {
        const auto it = took.find(QLatin1String(d.id));
        bench::check(it != took.end(), QStringLiteral("no step %1").arg(QLatin1String(d.id)));
        const qint64 rows = rowsOf(*set, d.table);
        double bareMs = 0;
        {
            db::Transaction tx(*set);
            const auto b = Steady::now();
            set->exec(QLatin1String(d.bare));
            bareMs = msSince(b);
        }
        std::printf("    %-36s %9.1f ms   bare rewrite of %-17s (%9lld rows) %9.1f ms   %5.2fx\n", d.id, it->second,
                    d.table, static_cast<long long>(rows), bareMs, bareMs > 0 ? it->second / bareMs : 0.0);
        if (d.hashes) {
            std::printf(
                "      (%.0f ms a member of staff: a hash at the interactive limits for each stored password, two at "
                "a time at most)\n",
                it->second / double(std::max<qint64>(1, rows)));
            continue;
        }
        if (rows < kTargetRows)
            continue;
        targets.push_back({QStringLiteral("%1 %2 less its bare statement's 6x").arg(label, QLatin1String(d.id)),
                           it->second - kStepRatio * bareMs, kStepSlackMs, "ms"});
        if (it->second > biggestMs) {
            biggestMs = it->second;
            biggest = QLatin1String(d.id);
            biggestBare = bareMs;
        }
    }
    if (&dataSteps == &kNewestSteps)
        std::printf(
            "    sale rows at another cost than their save's after the upgrade: %lld\n",
            static_cast<long long>(
                set->scalar(QStringLiteral("select count(*) from ss_saledetail where costprice <> 70")).toLongLong()));
    std::printf("    the biggest data step %s: %.1f ms beside its bare statement's %.1f ms (%.2fx)\n",
                qPrintable(biggest), biggestMs, biggestBare, biggestBare > 0 ? biggestMs / biggestBare : 0.0);
    targets.push_back({QStringLiteral("%1 the biggest data step / its bare statement").arg(label),
                       biggestMs / std::max(biggestBare, 1.0), kStepRatio, "x"});
    bench::printTargets(targets);
    // The parent reads the whole time less the password hashes (a cost of the staff, not
    // of the rows) from here.
    double hashesMs = 0;
    for (const DataStep &d : dataSteps)
        if (d.hashes)
            hashesMs += took[QLatin1String(d.id)];
    std::printf("rows-ms %.3f\n", wholeMs - hashesMs);
    std::fflush(stdout);
    return 0;
}

struct Child {
    double rowsMs = 0; // the whole upgrade less the password hashes
    double peakMb = 0;
};

// Runs the upgrade of m in a process of its own (this program again), answering its
// whole time and its peak memory.
Child runUpgradeProcess(const MadeSet &m, const QString &label, bool newest = false)
{
    const db::ConnectionSettings &s = m.options.dbServer;
    const QStringList args = {QStringLiteral("--upgrade"),
                              label,
                              s.backend == db::Backend::PostgreSQL ? QStringLiteral("pg") : QStringLiteral("sqlite"),
                              s.path,
                              s.host,
                              QString::number(s.port),
                              s.user,
                              s.password,
                              m.options.home,
                              m.options.systemDbName,
                              newest ? QStringLiteral("newest") : QStringLiteral("all")};
    int out[2];
    bench::check(::pipe(out) == 0, QStringLiteral("pipe"));
    std::fflush(stdout);
    const pid_t pid = ::fork();
    bench::check(pid >= 0, QStringLiteral("fork"));
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        std::vector<QByteArray> bytes;
        for (const QString &a : args)
            bytes.push_back(a.toUtf8());
        std::vector<char *> argv{const_cast<char *>("/proc/self/exe")};
        for (QByteArray &b : bytes)
            argv.push_back(b.data());
        argv.push_back(nullptr);
        ::execv("/proc/self/exe", argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    QByteArray text;
    char buf[4096];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) {
        std::fwrite(buf, 1, size_t(n), stdout);
        std::fflush(stdout);
        text.append(buf, n);
    }
    ::close(out[0]);
    int status = 0;
    rusage usage{};
    bench::check(::wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0,
                 QStringLiteral("the upgrade process of %1 failed").arg(label));
    Child c;
    c.peakMb = double(usage.ru_maxrss) / 1024;
    const qsizetype at = text.lastIndexOf("rows-ms ");
    c.rowsMs = at >= 0 ? text.mid(at + 8).trimmed().toDouble() : 0;
    std::printf("  %s: peak memory of the upgrade process %.1f MB\n", qPrintable(label), c.peakMb);
    return c;
}

void runWhole(const char *name, const db::ConnectionSettings &s, const QString &home, qint64 rows);

void runBackend(const char *name, const db::ConnectionSettings &server, qint64 rows, bool onlyNewest)
{
    std::printf("== %s\n", name);
    const QString home = bench::benchCache(QStringLiteral("upgrade/%1").arg(QLatin1String(name)));
    QDir(home).removeRecursively();
    QDir().mkpath(home);
    db::ConnectionSettings s = server;
    if (s.backend == db::Backend::SQLite)
        s.path = QDir(home).filePath(QStringLiteral("data"));
    QDir().mkpath(s.path.isEmpty() ? home : s.path);
    if (!onlyNewest)
        runWhole(name, s, home, rows);
    const MadeSet newest = makeSet(s, QDir(home).filePath(QStringLiteral("newest")), rows, true);
    runUpgradeProcess(newest, QStringLiteral("%1 %2 rows, the newest steps").arg(QLatin1String(name)).arg(rows), true);
    dropSet(newest);
    QDir(home).removeRecursively();
}

void runWhole(const char *name, const db::ConnectionSettings &s, const QString &home, qint64 rows)
{
    const qint64 quarter = std::max<qint64>(1000, rows / 4);
    const MadeSet small = makeSet(s, QDir(home).filePath(QStringLiteral("small")), quarter);
    const Child a = runUpgradeProcess(small, QStringLiteral("%1 %2 rows").arg(QLatin1String(name)).arg(quarter));
    dropSet(small);
    const MadeSet full = makeSet(s, QDir(home).filePath(QStringLiteral("full")), rows);
    const Child b = runUpgradeProcess(full, QStringLiteral("%1 %2 rows").arg(QLatin1String(name)).arg(rows));
    dropSet(full);
    bench::printTargets({{QStringLiteral("%1 the upgrade less the hashes, %2x the rows / the quarter set")
                              .arg(QLatin1String(name))
                              .arg(double(rows) / double(quarter)),
                          b.rowsMs / std::max(a.rowsMs, 1.0), kGrowthRatio, "x"},
                         {QStringLiteral("%1 peak memory above the quarter set's").arg(QLatin1String(name)),
                          b.peakMb - a.peakMb, kMemorySlackMb, "MB"}});
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc >= 12 && qstrcmp(argv[1], "--upgrade") == 0) {
        ServerOptions o;
        o.dbServer.backend = qstrcmp(argv[3], "pg") == 0 ? db::Backend::PostgreSQL : db::Backend::SQLite;
        o.dbServer.path = QString::fromUtf8(argv[4]);
        o.dbServer.host = QString::fromUtf8(argv[5]);
        o.dbServer.port = QByteArray(argv[6]).toInt();
        o.dbServer.user = QString::fromUtf8(argv[7]);
        o.dbServer.password = QString::fromUtf8(argv[8]);
        o.home = QString::fromUtf8(argv[9]);
        o.systemDbName = QString::fromUtf8(argv[10]);
        return upgradeProcess(o, QString::fromUtf8(argv[2]),
                              qstrcmp(argv[11], "newest") == 0 ? kNewestSteps : kDataSteps);
    }
    const qint64 rows = argc > 1 ? std::max<qint64>(4000, QByteArray(argv[1]).toLongLong()) : 200000;
    std::printf("bench_upgrade: the oldest set with %lld rows in its biggest tables, through every later step\n",
                static_cast<long long>(rows));
    bench::printLoad();
    const QByteArray only = argc > 2 ? QByteArray(argv[2]).toLower() : QByteArray();
    const bool onlyNewest = argc > 3 && qstrcmp(argv[3], "newest") == 0;
    db::ConnectionSettings sqlite;
    sqlite.backend = db::Backend::SQLite;
    if (only != "postgresql")
        runBackend("SQLite", sqlite, rows, onlyNewest);
    if (only == "sqlite")
        return 0;
    if (testing::PgCluster *pg = testing::PgCluster::shared())
        runBackend("PostgreSQL", pg->serverSettings(), rows, onlyNewest);
    else
        std::printf("== PostgreSQL: not run (%s)\n", qPrintable(testing::PgCluster::lastError()));
    return 0;
}
