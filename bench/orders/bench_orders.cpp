// SPDX-License-Identifier: GPL-3.0-or-later
// The lists and pickers of the order families (AA_Query's numbered queries, in the
// process, as an administrator) over an account set of years of orders: every day sales
// orders of two rows (a fifth of them to one wholesale customer), purchase orders of
// three (a quarter to one maker), rebate bills, repair and installation orders with
// their machines' serial numbers and engineering orders (a tenth of the repair and
// installation orders to the wholesale customer, a twelfth of the engineering), and
// beside them the cash bills, return visits and text messages of the desk. The orders of the last 45 days are
// open; those before were quoted whole or closed, and the service orders before the last fortnight ended. Each list
// runs as a clerk opens it (a first page of 100 with the counts, in a transaction so that no kept count answers it),
// and beside the lists the navigation page's due order-line counts and the line reports they open (RE_AllReport 0/3,
// 1/3 under the page's condition), each timed in turn with its bare statement: the rows of the days it shows read by
// their date index, with no list around them. A SQLite set is read on a connection without statistics, as the server
// leaves an account set.
//
//   bench_orders [years] [--plans] [--runs] [--postgres] [--only TEXT]
//       a set of one year and one of `years` (default 10: about 110,000 sales orders,
//       29,000 purchase orders, 15,000 rebate bills, 150,000 repair, 55,000
//       installation and 15,000 engineering orders), on SQLite each built once under <build>/bench-cache.
//       --plans prints each case's statements with their plans instead of timing them
//       (on PostgreSQL to the standard error, as auto_explain logs them with their
//       times and buffers). --postgres, or VENDREL_TEST_PG set, runs on PostgreSQL:
//       the sets are built each run in fresh databases of that server (or of a cluster
//       started for the run). --only TEXT runs the cases whose name holds TEXT alone.
//       --runs (PostgreSQL) runs each case ten times on one connection on the large set
//       alone and prints the rows each run read, marking the runs on a generic plan.
//
// Targets: what a list reads must be the rows of its days or its open rows, not the
// years before them, so its ratio to the bare statement on the large set stays within
// 2x its ratio on the one-year set (both run in turn, so that the machine's load and
// the set's pages in the cache fall on both alike); and under 100 ms on the large set.
#include "bench/benchkept.h"
#include "bench/benchplan.h"
#include "bench/benchutil.h"
#include "bench/benchyears.h"
#include "bench/query/orderseed.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "platform/testing/pgcluster.h"
#include "server/core/gatecache.h"
#include "server/core/openorders.h"
#include "server/core/reminders.h"
#include "server/core/schema.h"
#include "server/core/servicerules.h"
#include "server/core/tableregistry.h"
#include "server/queries/catalogue.h"

#include <QCoreApplication>
#include <QDate>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace vendrel;
using namespace vendrel::server;

namespace {

constexpr int kGoods = 2000, kSalesOrdersADay = 30, kPurchaseOrdersADay = 8, kRebatesADay = 4, kRepairsADay = 40,
              kInstallsADay = 15, kEngineeringADay = 4, kCashBillsADay = 20, kMessagesADay = 60;
constexpr int kWholesale = 7, kMaker = 1950; // the customer of a fifth of the sales orders, the maker of a quarter
constexpr int kOpenDays = 45, kLiveServiceDays = 14;
const QDate kLastDay(2026, 12, 31);

QString dayText(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }
QString timeText(const QDate &d, int minutes)
{
    return QDateTime(d, QTime(8, 0).addSecs(minutes * 60)).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// The serial number of the n-th repair (or installation) order.
QString serialOf(bool install, qint64 n)
{
    return QStringLiteral("%1%2")
        .arg(QLatin1String(install ? "IS" : "SN"))
        .arg(n * 7919 % 100000007, 9, 10, QLatin1Char('0'));
}

// The server never analyzes a SQLite account set: its planner works without statistics,
// and so does the bench's (markOrdersBuilt's analyze, which PostgreSQL's autovacuum
// does there, is taken back).
void forgetStatistics(db::Connection &db)
{
    if (!db.dialect().isPostgres())
        db.exec(QStringLiteral("drop table if exists sqlite_stat1"));
}

struct Seeder {
    db::Connection &db;
    QRandomGenerator rng{20270101};
    qint64 salesOrder = 0, salesLine = 0, purchaseOrder = 0, purchaseLine = 0, rebate = 0, repair = 0, install = 0,
           engineering = 0, cash = 0, visit = 0, message = 0;

    void catalogues()
    {
        for (int s = 1; s <= 4; ++s)
            db.exec(QStringLiteral("insert into aa_store (name) values (?)"), {QStringLiteral("仓库%1").arg(s)});
        for (int d = 1; d <= 5; ++d)
            db.exec(QStringLiteral("insert into aa_department (name) values (?)"), {QStringLiteral("门店%1").arg(d)});
        for (int g = 1; g <= kGoods; ++g)
            db.exec(QStringLiteral("insert into aa_goods (tablecode, name, goodsmodal) values (?, ?, ?)"),
                    {QStringLiteral("G%1").arg(g, 5, 10, QLatin1Char('0')), QStringLiteral("商品%1").arg(g),
                     QStringLiteral("M-%1").arg(g)});
        // Customers 1 to 1,900, makers 1,901 to 2,000.
        db.exec(QStringLiteral("update aa_company set customer = 0, provider = 1 where companyid > 1900"));
    }

    // An order's state and its rows' quoted and closed quantities: open in its last
    // days (audited but in the last three), else quoted whole or, one in four, closed.
    struct Rows {
        int state;
        bool open;
    };
    Rows rowsOf(const QDate &day) const
    {
        const qint64 age = day.daysTo(kLastDay);
        return {age < 3 ? 0 : 1, age < kOpenDays};
    }

    void salesOrders(const QDate &day)
    {
        const Rows r = rowsOf(day);
        for (int i = 0; i < kSalesOrdersADay; ++i) {
            ++salesOrder;
            const int customer = i % 5 == 0 ? kWholesale : int(rng.bounded(2, 1901));
            const bool closed = !r.open && salesOrder % 4 == 0;
            db.exec(
                QStringLiteral(
                    "insert into ss_order (orderid, billcode, billdate, customerid, departmentid, "
                    "salesmanid, billstate, opid, empid, empdate, revdate) values (?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?)"),
                {salesOrder, QStringLiteral("XD%1").arg(salesOrder), timeText(day, i * 9), customer, 1 + i % 5,
                 1 + int(rng.bounded(50)), r.state, r.state ? QVariant(1) : QVariant(),
                 r.state ? QVariant(timeText(day, i * 9 + 5)) : QVariant(), dayText(day.addDays(7))});
            for (int l = 0; l < 2; ++l) {
                ++salesLine;
                const int qty = 1 + int(rng.bounded(5));
                const int referred = r.open ? 0 : closed ? qty - 1 : qty;
                db.exec(QStringLiteral("insert into ss_orderdetail (orderdetailid, orderid, storeid, goodsid, qty, "
                                       "oldprice, newprice, amount, goodsamount, referqty, notqty, escqty) "
                                       "values (?, ?, ?, ?, ?, 150, 150, ?, ?, ?, ?, ?)"),
                        {salesLine, salesOrder, 1 + l, 1 + int(rng.bounded(kGoods)), qty, qty * 150, qty * 150,
                         referred, qty - referred, closed ? 1 : 0});
            }
        }
    }

    void purchaseOrders(const QDate &day)
    {
        const Rows r = rowsOf(day);
        for (int i = 0; i < kPurchaseOrdersADay; ++i) {
            ++purchaseOrder;
            const int maker = i % 4 == 0 ? kMaker : int(rng.bounded(1901, 2001));
            const bool closed = !r.open && purchaseOrder % 4 == 0;
            db.exec(
                QStringLiteral(
                    "insert into pp_order (orderid, billcode, billdate, providerid, departmentid, "
                    "salesmanid, billstate, opid, empid, empdate, revdate) values (?, ?, ?, ?, 1, 1, ?, 1, ?, ?, ?)"),
                {purchaseOrder, QStringLiteral("CD%1").arg(purchaseOrder), timeText(day, i * 30), maker, r.state,
                 r.state ? QVariant(1) : QVariant(), r.state ? QVariant(timeText(day, i * 30 + 5)) : QVariant(),
                 dayText(day.addDays(10))});
            for (int l = 0; l < 3; ++l) {
                ++purchaseLine;
                const int qty = 10 + int(rng.bounded(20));
                const int referred = r.open ? 0 : closed ? qty - 5 : qty;
                db.exec(QStringLiteral("insert into pp_orderdetail (orderdetailid, orderid, storeid, goodsid, qty, "
                                       "oldprice, newprice, amount, goodsamount, referqty, notqty, escqty) "
                                       "values (?, ?, ?, ?, ?, 100, 100, ?, ?, ?, ?, ?)"),
                        {purchaseLine, purchaseOrder, 1 + l, 1 + int(rng.bounded(kGoods)), qty, qty * 100, qty * 100,
                         referred, qty - referred, closed ? 5 : 0});
            }
        }
    }

    void rebates(const QDate &day)
    {
        for (int i = 0; i < kRebatesADay; ++i) {
            ++rebate;
            const int company = i == 0 ? kWholesale : int(rng.bounded(2, 2001));
            db.exec(QStringLiteral("insert into ac_rebate (rebateid, billcode, billdate, billtype, companyid, "
                                   "totalamount, billstate, opid, createdate, empid, empdate) "
                                   "values (?, ?, ?, ?, ?, ?, 1, 1, ?, 1, ?)"),
                    {rebate, QStringLiteral("FL%1").arg(rebate), dayText(day), i % 4, company,
                     100 + int(rng.bounded(900)), timeText(day, i * 60), timeText(day, i * 60 + 5)});
        }
    }

    // Repair, installation and engineering orders, a tenth of them of the wholesale
    // customer (a dealer's shop that brings its customers' machines).
    void serviceOrders(const QDate &day)
    {
        const bool live = day.daysTo(kLastDay) < kLiveServiceDays;
        const auto customerOf = [this](int i) { return i % 10 == 0 ? kWholesale : int(rng.bounded(2, 1901)); };
        for (int i = 0; i < kRepairsADay; ++i) {
            ++repair;
            db.exec(QStringLiteral("insert into rp_repair (repairid, billcode, billdate, billstate, customerid, "
                                   "sn1, departmentid, salesmanid, opid) values (?, ?, ?, ?, ?, ?, ?, ?, 1)"),
                    {repair, QStringLiteral("WX%1").arg(repair), timeText(day, i * 10), live ? int(rng.bounded(4)) : 4,
                     customerOf(i), serialOf(false, repair), 1 + i % 5, 1 + int(rng.bounded(50))});
        }
        for (int i = 0; i < kInstallsADay; ++i) {
            ++install;
            db.exec(QStringLiteral("insert into is_install (installid, billcode, billdate, billstate, customerid, "
                                   "sn1, departmentid, salesmanid, opid) values (?, ?, ?, ?, ?, ?, ?, ?, 1)"),
                    {install, QStringLiteral("AZ%1").arg(install), timeText(day, i * 20),
                     live ? int(rng.bounded(3)) : 3, customerOf(i), serialOf(true, install), 1 + i % 5,
                     1 + int(rng.bounded(50))});
        }
        for (int i = 0; i < kEngineeringADay; ++i) {
            ++engineering;
            db.exec(QStringLiteral("insert into ep_engineering (engineeringid, billcode, billdate, billstate, "
                                   "customerid, departmentid, salesmanid, opid) values (?, ?, ?, ?, ?, ?, ?, 1)"),
                    {engineering, QStringLiteral("GC%1").arg(engineering), timeText(day, i * 90),
                     live ? int(rng.bounded(4)) : 4, i == 0 && day.day() % 3 == 0 ? kWholesale : customerOf(1),
                     1 + i % 5, 1 + int(rng.bounded(50))});
        }
    }

    // The desk's day beside the orders: audited cash bills (a fifth of the wholesale
    // customer), a return visit of every third repair order, text messages (half of them
    // received, half sent by five operators).
    void desk(const QDate &day)
    {
        for (int i = 0; i < kCashBillsADay; ++i) {
            ++cash;
            const QString at = timeText(day, i * 25);
            db.exec(QStringLiteral("insert into ac_cash (cashid, billcode, billdate, billtype, companyid, billstate, "
                                   "hedgingflag, aramount, factaramount, opid, empid, empdate, createdate) "
                                   "values (?, ?, ?, ?, ?, 1, 0, 100, 100, 1, 1, ?, ?)"),
                    {cash, QStringLiteral("SK%1").arg(cash), dayText(day), i % 4 == 3 ? 1 : 0,
                     i % 5 == 0 ? kWholesale : int(rng.bounded(2, 2001)), at, at});
        }
        for (qint64 r = repair - kRepairsADay + 1; r <= repair; r += 3) {
            ++visit;
            db.exec(
                QStringLiteral("insert into aa_visit (visitid, billcode, billtype, billstate, billdate, referbillid, "
                               "departmentid, visitmanid, opid, opdate) values (?, ?, 1, 1, ?, ?, 1, 1, 1, ?)"),
                {visit, QStringLiteral("HF%1").arg(visit), timeText(day, int(r % 600)), r,
                 timeText(day, int(r % 600))});
        }
        for (int i = 0; i < kMessagesADay; ++i) {
            ++message;
            const bool received = i % 2 == 0;
            const QString at = timeText(day, i * 10);
            db.exec(QStringLiteral("insert into oa_sms (smsid, mobile, content, billstate, billtype, opid, createdate, "
                                   "senddate, recdate) values (?, ?, '您的机器已修好', ?, 0, ?, ?, ?, ?)"),
                    {message, QStringLiteral("139%1").arg(message % 100000000, 8, 10, QLatin1Char('0')),
                     received ? 3 : 1, received ? QVariant() : QVariant(1 + i % 5), at,
                     received ? QVariant() : QVariant(at), received ? QVariant(at) : QVariant()});
        }
    }

    void build(int years)
    {
        bench::seedOrderAccountSet(db, years, "years of sales and purchase orders, rebates and service orders");
        db::Transaction tx(db);
        catalogues();
        for (QDate day = kLastDay.addYears(-years).addDays(1); day <= kLastDay; day = day.addDays(1)) {
            salesOrders(day);
            purchaseOrders(day);
            rebates(day);
            serviceOrders(day);
            desk(day);
            if (day.day() == 1 && day.month() == 1) {
                tx.commitAndContinue();
                std::printf("  %d\n", day.year());
                std::fflush(stdout);
            }
        }
        // The orders were written here, not through their writers: they count their open
        // and due lines as a set upgraded to those counts does.
        openorders::recountAll(db);
        tx.commit();
        bench::markOrdersBuilt(db, years);
    }
};

// One list as a clerk opens it and its bare statement.
struct Case {
    const char *name;
    int query;
    QString condition;
    QString bare;
    // The serial search of a service order list: the serial of the table's newest order.
    const char *serialTable = nullptr, *serialKey = nullptr;
    // A count of the navigation page's reminder row instead of a list.
    const char *reminder = nullptr;
    // A report of RE_AllReport (family, number) with the condition instead of a list.
    int reportFamily = -1, reportNumber = 0;
};

// The quoting pickers' parts: a range (本月业务, 全部业务), the audited orders with open
// rows (the count of them each order keeps).
const QString kOpenOrders = QStringLiteral(" and a.openlines>0 and a.openlines<1000000");
// The navigation page's condition of 到/过期采购订单明细 and 到/过期销售订单明细, three days ahead.
const QString kDueLines =
    QStringLiteral(" and a.billstate=1 and ((datediff(day,convert(varchar,getdate(),23),a.revdate) between 0 and 3) or "
                   "(datediff(day,convert(varchar,getdate(),23),a.revdate)<0)) and b.notqty>0 and b.escqty=0");
const QString kMonth = QStringLiteral(" a.billdate>='2026-12-01' and a.billdate<'2027-01-01'");
const QString kYear = QStringLiteral(" a.billdate>='2026-01-01' and a.billdate<'2027-01-01'");

QString daysOf(const char *table, const char *from)
{
    return QStringLiteral("select count(*) from %1 where billdate >= '%2' and billdate < '2027-01-01'")
        .arg(QLatin1String(table), QLatin1String(from));
}

std::vector<Case> allCases()
{
    const QString &salesOpen = kOpenOrders, &purchaseOpen = kOpenOrders;
    const QString maker = QStringLiteral(" and a.providerid=%1").arg(kMaker);
    const QString wholesale = QStringLiteral(" and a.customerid=%1").arg(kWholesale);
    return {
        {"sales orders of the month (50)", 50, kMonth, daysOf("ss_order", "2026-12-01")},
        {"sales orders still to audit (50)", 50, QStringLiteral(" a.billstate=0"), daysOf("ss_order", "2026-12-29")},
        {"a customer's sales orders of the year (50)", 50, kYear + wholesale, daysOf("ss_order", "2026-01-01")},
        {"sales order picker, this month (50)", 50, " 1=1 and" + kMonth + salesOpen, daysOf("ss_order", "2026-12-01")},
        {"sales order picker, every order (50)", 50, " 1=1 and a.orderid>0" + salesOpen,
         daysOf("ss_order", "2026-11-16")},
        {"purchase orders of the month (39)", 39, kMonth, daysOf("pp_order", "2026-12-01")},
        {"a maker's purchase orders of the year (39)", 39, kYear + maker, daysOf("pp_order", "2026-01-01")},
        {"a maker's purchase order picker, this month (39)", 39, " 1=1 and" + kMonth + purchaseOpen + maker,
         daysOf("pp_order", "2026-12-01")},
        {"a maker's purchase order picker, every order (39)", 39, " 1=1 and a.orderid>0" + purchaseOpen + maker,
         daysOf("pp_order", "2026-11-16")},
        {"purchase order picker, every order (39)", 39, " 1=1 and a.orderid>0" + purchaseOpen,
         daysOf("pp_order", "2026-11-16")},
        {"rebate bills of the month (156)", 156, kMonth, daysOf("ac_rebate", "2026-12-01")},
        {"a partner's rebate bills of the year (156)", 156,
         kYear + QStringLiteral(" and a.companyid=%1").arg(kWholesale), daysOf("ac_rebate", "2026-01-01")},
        {"due purchase order lines (PurOrdersDue)",
         0,
         {},
         daysOf("pp_order", "2026-11-16"),
         nullptr,
         nullptr,
         "PurOrdersDue"},
        {"due sales order lines (SalesOrdersDue)",
         0,
         {},
         daysOf("ss_order", "2026-11-16"),
         nullptr,
         nullptr,
         "SalesOrdersDue"},
        {"due purchase order lines' report (0/3)", 0, kDueLines, daysOf("pp_order", "2026-11-16"), nullptr, nullptr,
         nullptr, 0, 3},
        {"due sales order lines' report (1/3)", 0, kDueLines, daysOf("ss_order", "2026-11-16"), nullptr, nullptr,
         nullptr, 1, 3},
        {"repair orders of the month (89)", 89, kMonth, daysOf("rp_repair", "2026-12-01")},
        {"a customer's repair orders of the year (89)", 89, kYear + wholesale, daysOf("rp_repair", "2026-01-01")},
        {"a customer's repair orders to settle (89)", 89, " a.billstate=1 and a.customerchargeflag=0" + wholesale,
         daysOf("rp_repair", "2026-12-18")},
        {"a customer's installation orders of the year (75)", 75, kYear + wholesale,
         daysOf("is_install", "2026-01-01")},
        {"a customer's engineering orders of the year (193)", 193, kYear + wholesale,
         daysOf("ep_engineering", "2026-01-01")},
        {"cash bills of the month (46)", 46, kMonth + " and a.hedgingflag=0", daysOf("ac_cash", "2026-12-01")},
        {"a partner's cash bills of the year (46)", 46,
         kYear + QStringLiteral(" and a.companyid=%1 and a.hedgingflag=0").arg(kWholesale),
         daysOf("ac_cash", "2026-01-01")},
        {"return visits of the month (65)", 65, kMonth, daysOf("aa_visit", "2026-12-01")},
        {"a repair order's return visits (65)", 65, QStringLiteral(" a.billtype=1 and a.referbillid=1000"),
         daysOf("aa_visit", "2026-12-31")},
        {"messages received today (161)", 161,
         QStringLiteral(" (a.billstate=3 and convert(varchar(20),a.recdate,23)=convert(varchar(20),getdate(),23))"),
         QStringLiteral("select count(*) from oa_sms where recdate >= '2026-12-31'")},
        {"an operator's messages of the month (161)", 161,
         QStringLiteral(" (a.opid=1 and convert(varchar(7),a.createdate,120)=convert(varchar(7),getdate(),120))"),
         QStringLiteral("select count(*) from oa_sms where createdate >= '2026-12-01'")},
        {"open repair orders of a serial (1089)", 1089, {}, daysOf("rp_repair", "2026-12-31"), "rp_repair", "repairid"},
        {"open installation orders of a serial (1075)",
         1075,
         {},
         daysOf("is_install", "2026-12-31"),
         "is_install",
         "installid"},
    };
}

// The cases whose name holds the text of --only (every case without it).
QString g_only;
// --runs: each case run ten times on the large set, with what each run read (PostgreSQL).
bool g_runs = false;
std::vector<Case> cases() { return bench::casesNamed(allCases(), g_only); }

struct Timed {
    double listMs = 0, bareMs = 0;
    qint64 rows = 0, records = 0;
    double ratio() const { return listMs / std::max(0.001, bareMs); }
};

std::unique_ptr<db::Connection> accountSet(int years, bool postgres)
{
    if (postgres) {
        vendrel::testing::PgCluster *cluster = vendrel::testing::PgCluster::shared();
        if (!cluster)
            bench::fail(QStringLiteral("no PostgreSQL: ") + vendrel::testing::PgCluster::lastError());
        auto db = db::Connection::open(cluster->freshDatabase(QStringLiteral("bench_orders_%1").arg(years)),
                                       QStringLiteral("bench-orders-%1").arg(years));
        Seeder seed{*db};
        seed.build(years);
        return db;
    }
    bench::KeptDatabase kept =
        bench::keptDatabase(QStringLiteral("orders-%1").arg(years), QStringLiteral("BenchOrders.db"),
                            QStringLiteral("bench-orders-%1").arg(years), "rowcount", years,
                            [&](db::Connection &db) { Seeder{db}.build(years); });
    auto db = std::move(kept.db);
    if (kept.built) {
        // A connection keeps the statistics it read: a new one plans without them.
        db.reset();
        db = db::Connection::open(kept.settings, QStringLiteral("bench-orders-%1").arg(years));
    }
    const SchemaReport rep = applySchema(*db, SchemaTarget::AccountSet);
    if (!rep.ok())
        bench::fail(rep.failedStep + QStringLiteral(": ") + rep.error);
    if (!rep.applied.isEmpty())
        std::printf("applied %lld new schema steps to the kept account set of %d years\n",
                    static_cast<long long>(rep.applied.size()), years);
    forgetStatistics(*db);
    return db;
}

std::vector<Timed> runCases(int years, bool plans, bool postgres)
{
    auto db = accountSet(years, postgres);
    const auto base = gatecache::forConnection(*db);
    std::printf("%d years to %s: %lld sales orders, %lld purchase orders, %lld rebate bills, %lld repair orders\n",
                years, qPrintable(dayText(kLastDay)),
                static_cast<long long>(db->scalar(QStringLiteral("select count(*) from ss_order")).toLongLong()),
                static_cast<long long>(db->scalar(QStringLiteral("select count(*) from pp_order")).toLongLong()),
                static_cast<long long>(db->scalar(QStringLiteral("select count(*) from ac_rebate")).toLongLong()),
                static_cast<long long>(db->scalar(QStringLiteral("select count(*) from rp_repair")).toLongLong()));
    std::vector<Timed> out;
    db->exec(QStringLiteral("update xt_accountset set ppahead = 3, ssahead = 3"));
    const QVector<reminders::CountStatement> counts =
        reminders::countStatements(*db, kLastDay, tables::Operator{-1, true, {}});
    const bench::CaseMode mode{g_runs, plans, postgres, true};
    for (const Case &c : cases()) {
        Timed t;
        const auto runBare = [&] { bench::check(!db->query(c.bare).rows.empty(), c.bare); };
        // The case beside its bare statement; its medians kept when it was timed.
        const auto besideBare = [&](const std::function<void()> &run, bool barePlans, const char *whenNone) {
            if (const auto m = bench::runBesideBare(*db, mode, c.name, run, runBare, barePlans, t.rows, whenNone)) {
                t.listMs = m->caseMs;
                t.bareMs = m->bareMs;
                out.push_back(t);
            }
        };
        if (c.reportFamily >= 0) {
            const servicerules::ReportFn *fn = servicerules::report(c.reportFamily, c.reportNumber);
            bench::check(fn != nullptr, QStringLiteral("no report %1/%2").arg(c.reportFamily).arg(c.reportNumber));
            servicerules::ReportRequest q;
            q.family = c.reportFamily;
            q.number = c.reportNumber;
            q.condition1 = c.condition;
            q.operatorId = 1;
            q.administrator = true;
            q.today = kLastDay;
            const auto runReport = [&] {
                const gate::ScopedNow now(QDateTime(kLastDay, QTime(10, 0)));
                t.rows = t.records = (*fn)(*db, *base, q).rows.size();
            };
            besideBare(runReport, false, "answered no rows");
            continue;
        }
        if (c.reminder) {
            const auto s = std::find_if(counts.begin(), counts.end(),
                                        [&](const reminders::CountStatement &r) { return r.column == c.reminder; });
            bench::check(s != counts.end(), QStringLiteral("no count %1").arg(QLatin1String(c.reminder)));
            const auto runCount = [&] { t.rows = t.records = db->scalar(s->sql, s->params).toLongLong(); };
            besideBare(runCount, false, "counted none");
            continue;
        }
        const queries::Entry *found = queries::Catalogue::instance().find(c.query);
        bench::check(found != nullptr, QStringLiteral("no query %1").arg(c.query));
        const queries::Viewer viewer = queries::viewerOf(*db, *found, 1, true, {});
        const queries::Entry e = queries::forOperator(*found, viewer);
        const auto g = queries::gateFor(base, *found, viewer);
        const bool paged = c.serialTable == nullptr;
        queries::SearchArgument search;
        if (!paged)
            search = {QStringLiteral("sn1"),
                      db->scalar(QStringLiteral("select sn1 from %1 where %2 = (select max(%2) from %1)")
                                     .arg(QLatin1String(c.serialTable), QLatin1String(c.serialKey)))
                          .toString()};
        const auto runList = [&] {
            const gate::ScopedNow now(QDateTime(kLastDay, QTime(18, 0)));
            try {
                // In a transaction no count is kept or answered: the list counts as after a change.
                db::Transaction tx(*db);
                const queries::Page p = paged ? queries::run(*db, *g, e, 0, c.condition, 100, {}, search)
                                              : queries::run(*db, *g, e, false, 0, 1, c.condition, 0, search);
                t.rows = p.rows.rows.size();
                t.records = paged ? p.recordCount : t.rows;
            } catch (const std::exception &ex) {
                bench::fail(QStringLiteral("%1: %2").arg(QString::fromLatin1(c.name), QString::fromUtf8(ex.what())));
            }
        };
        besideBare(runList, true, "answered no rows");
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const auto [years, plans, runs, postgres, only] = bench::yearsBenchArgs(argc, argv, 10);
    g_runs = runs;
    g_only = only;
    std::printf("bench_orders: each order list and picker beside its bare statement, on a set of one year and of %d, "
                "%s\n",
                years, postgres ? "PostgreSQL" : "SQLite");
    bench::printLoad();
    if (g_runs) {
        if (!postgres)
            bench::fail(QStringLiteral("--runs counts PostgreSQL's rows read: add --postgres"));
        runCases(years, false, postgres);
        return 0;
    }
    const std::vector<Timed> small = runCases(1, plans, postgres), large = runCases(years, plans, postgres);
    if (plans)
        return 0;
    std::printf("%-50s %7s | %9s %9s %7s | %9s %9s %7s\n", "list", "records", "1y list", "bare", "ratio", "list",
                "bare", "ratio");
    const std::vector<Case> all = cases();
    std::vector<bench::Target> targets;
    for (size_t i = 0; i < all.size(); ++i) {
        const Timed &s = small[i], &l = large[i];
        std::printf("%-50s %7lld | %7.2fms %7.2fms %6.2fx | %7.2fms %7.2fms %6.2fx\n", all[i].name,
                    static_cast<long long>(l.records), s.listMs, s.bareMs, s.ratio(), l.listMs, l.bareMs, l.ratio());
        targets.push_back({QString::fromLatin1(all[i].name) + QStringLiteral(": growth of the ratio"),
                           l.ratio() / s.ratio(), 2, "x"});
        targets.push_back({QString::fromLatin1(all[i].name) + QStringLiteral(": time"), l.listMs, 100, "ms"});
    }
    bench::printTargets(targets);
    return 0;
}
