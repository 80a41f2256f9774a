// SPDX-License-Identifier: GPL-3.0-or-later
// The reports (RE_AllReport's report functions, in the process, as an administrator)
// over an account set of several years of business: every day sale bills of three
// lines (half of them to one walk-in customer), purchase receipts of four, the stock
// bills they generate with their journal lines, the open items of both and the cash
// bills that settle them. Each report runs for the last month (or day) of the set, timed
// in turn with its bare statement: the same period's rows read and summed by their
// date index, with no report around them.
//
//   bench_reports [years] [--plans] [--runs] [--postgres] [--only TEXT]
//       a set of one year and one of `years` (default 6: about 130,000 sale bills,
//       400,000 sale lines, 480,000 journal lines, 150,000 open items), on SQLite each
//       built once under <build>/bench-cache. --plans prints each case's statements with
//       their plans instead of timing them (on PostgreSQL to the standard error, as
//       auto_explain logs them). --postgres, or VENDREL_TEST_PG set, runs on PostgreSQL:
//       the sets are built each run in fresh databases of that server (or of a cluster
//       started for the run). --only TEXT runs the cases whose name holds TEXT alone.
//       --runs (PostgreSQL) runs each case ten times on one connection on the large set
//       alone and prints the rows each run read, marking the runs on a generic plan; and
//       so twelve lists of the same bills (sale bills, receipts, in/out and cash bills).
//
// Targets: what a report reads must be the period's rows, not the years before them, so
// its ratio to the bare statement on the large set stays within 2x its ratio on the
// one-year set (the ratio, not the time: both run in turn, so that the machine's load
// and the size of the set's pages in the cache fall on both alike); and under 100 ms on
// the large set, a wait a clerk hardly notices (400 ms for the reports of a year). The
// ratio itself is no target: the bare statement returns one row of sums, where a report
// joins its names, groups and sorts, and a report of lines hands over thousands of rows.
// On PostgreSQL the bare statements' own plans change with the set's size (some hash
// every line of the years), so that there the times say more than the ratios.
#include "bench/benchkept.h"
#include "bench/benchplan.h"
#include "bench/benchutil.h"
#include "bench/benchyears.h"
#include "bench/query/orderseed.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "platform/testing/pgcluster.h"
#include "server/core/gatecache.h"
#include "server/core/openitems.h"
#include "server/core/schema.h"
#include "server/core/servicerules.h"
#include "server/queries/catalogue.h"

#include <QCoreApplication>
#include <QDate>
#include <QRandomGenerator>
#include <cstdio>
#include <functional>
#include <vector>

using namespace vendrel;
using namespace vendrel::server;

namespace {

constexpr int kGoods = 2000, kStores = 4, kSalesADay = 60, kPurchasesADay = 10;
constexpr int kWalkIn = 1; // the customer of half the sale bills
const QDate kLastDay(2026, 12, 31);
const QString kDay = QStringLiteral("yyyy-MM-dd");

QString dayText(const QDate &d) { return d.toString(kDay); }
QString timeText(const QDate &d, int minutes)
{
    return QDateTime(d, QTime(8, 0).addSecs(minutes * 60)).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

struct Seeder {
    db::Connection &db;
    QRandomGenerator rng{20261231};
    qint64 inoutId = 0, inoutLine = 0, journal = 0, item = 0, cash = 0;

    void catalogues()
    {
        for (int s = 1; s <= kStores + 1; ++s)
            db.exec(QStringLiteral("insert into aa_store (name, typeflag) values (?, ?)"),
                    {QStringLiteral("仓库%1").arg(s), s > kStores ? 1 : 0});
        for (int d = 1; d <= 5; ++d)
            db.exec(QStringLiteral("insert into aa_department (name) values (?)"), {QStringLiteral("门店%1").arg(d)});
        for (int b = 1; b <= 20; ++b)
            db.exec(QStringLiteral("insert into aa_brand (name) values (?)"), {QStringLiteral("品牌%1").arg(b)});
        for (int t = 1; t <= 10; ++t)
            db.exec(QStringLiteral("insert into aa_goodstype (name, levelcode) values (?, ?)"),
                    {QStringLiteral("类别%1").arg(t), QStringLiteral("%1").arg(t, 3, 10, QLatin1Char('0'))});
        for (int g = 1; g <= kGoods; ++g)
            db.exec(
                QStringLiteral("insert into aa_goods (tablecode, name, goodsmodal, goodstypeid, brandid, costprice) "
                               "values (?, ?, ?, ?, ?, 100)"),
                {QStringLiteral("G%1").arg(g, 5, 10, QLatin1Char('0')), QStringLiteral("商品%1").arg(g),
                 QStringLiteral("M-%1").arg(g), 1 + g % 10, 1 + g % 20});
        // Customers 1 to 1,900, providers 1,901 to 2,000.
        db.exec(QStringLiteral("update aa_company set customer = 0, provider = 1 where companyid > 1900"));
        db.exec(QStringLiteral("update aa_company set tablecode = 'C' || companyid"));
    }

    // A stock bill generated for a business bill, its lines and their journal lines:
    // into the stores for a receipt, out of them for a sale.
    void stockBill(const QDate &day, int minutes, int referType, qint64 referId, bool in,
                   const std::vector<std::pair<int, int>> &lines)
    {
        ++inoutId;
        const QString at = timeText(day, minutes);
        db.exec(
            QStringLiteral("insert into st_inout (inoutid, billcode, billdate, billtype, referbilltype, referbillid, "
                           "billstate, opid, empid, empdate, departmentid, salesmanid) "
                           "values (?, ?, ?, ?, ?, ?, 1, 1, 1, ?, 1, 1)"),
            {inoutId, QStringLiteral("CR%1").arg(inoutId), dayText(day), in ? 0 : 1, referType, referId, at});
        for (const auto &[goods, qty] : lines) {
            const int store = 1 + goods % kStores;
            ++inoutLine;
            db.exec(QStringLiteral("insert into st_inoutdetail (inoutdetailid, inoutid, goodsid, storeid, qty, price, "
                                   "goodsamount) values (?, ?, ?, ?, ?, 100, ?)"),
                    {inoutLine, inoutId, goods, store, qty, qty * 100});
            ++journal;
            const int sign = in ? 1 : -1;
            db.exec(
                QStringLiteral("insert into st_stockjournal (stockjournalid, family, kind, billid, detailid, goodsid, "
                               "storeid, typeflag, qty, price, amount, costbefore, stockafter, opid, optime) "
                               "values (?, 2, 0, ?, ?, ?, ?, 0, ?, 100, ?, 100, 0, 1, ?)"),
                {journal, inoutId, inoutLine, goods, store, sign * qty, sign * qty * 100, at});
        }
    }

    // An open item of a bill, settled by a cash bill 20 days later unless that is past
    // the set's last day.
    void openItem(const QDate &day, int side, int company, qint64 bill, int amount)
    {
        ++item;
        const QDate paid = day.addDays(20);
        const bool settled = paid <= kLastDay;
        db.exec(QStringLiteral("insert into ac_counteract (counteractid, billtype, chargetype, billcode, billdate, "
                               "billstate, companyid, referbillid, totalamount, referamount, opid) "
                               "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)"),
                {item, side, side == 0 ? 1 : 11, QStringLiteral("YS%1").arg(item), dayText(day), settled ? 1 : 0,
                 company, bill, amount, settled ? amount : 0});
        if (!settled)
            return;
        ++cash;
        const QString at = timeText(paid, int(cash % 600));
        db.exec(QStringLiteral("insert into ac_cash (cashid, billcode, billdate, billtype, companyid, chargeaccountid, "
                               "departmentid, salesmanid, aramount, factaramount, apamount, factapamount, billstate, "
                               "opid, empid, empdate, createdate) values (?, ?, ?, ?, ?, 1, 1, 1, ?, ?, ?, ?, 1, 1, 1, "
                               "?, ?)"),
                {cash, QStringLiteral("SK%1").arg(cash), dayText(paid), side, company, side == 0 ? amount : 0,
                 side == 0 ? amount : 0, side == 1 ? amount : 0, side == 1 ? amount : 0, at, at});
        db.exec(QStringLiteral("insert into ac_cashdetail (cashid, counteractid, amount) values (?, ?, ?)"),
                {cash, item, amount});
    }

    void sales(const QDate &day, qint64 &saleId, qint64 &saleLine)
    {
        for (int i = 0; i < kSalesADay; ++i) {
            ++saleId;
            const int customer = i % 2 == 0 ? kWalkIn : int(rng.bounded(2, 1901));
            const int salesman = 1 + int(rng.bounded(50));
            std::vector<std::pair<int, int>> lines;
            int total = 0;
            for (int l = 0; l < 3; ++l)
                lines.push_back({1 + int(rng.bounded(kGoods)), 1 + int(rng.bounded(3))});
            for (const auto &[goods, qty] : lines) {
                ++saleLine;
                total += qty * 150;
                db.exec(QStringLiteral("insert into ss_saledetail (saledetailid, saleid, storeid, goodsid, qty, "
                                       "oldprice, newprice, amount, goodsamount, costprice, salesmanid) "
                                       "values (?, ?, ?, ?, ?, 150, 150, ?, ?, 100, 0)"),
                        {saleLine, saleId, 1 + goods % kStores, goods, qty, qty * 150, qty * 150});
            }
            const QString at = timeText(day, i * 5);
            db.exec(QStringLiteral("insert into ss_sale (saleid, billcode, billdate, billtype, saletype, typeflag, "
                                   "billstate, customerid, departmentid, salesmanid, totalamount, factamount, opid, "
                                   "empid, empdate) values (?, ?, ?, 0, 0, ?, 1, ?, ?, ?, ?, ?, 1, 1, ?)"),
                    {saleId, QStringLiteral("XS%1").arg(saleId), dayText(day), customer == kWalkIn ? 0 : 1, customer,
                     1 + salesman % 5, salesman, total, total, at});
            stockBill(day, i * 5, 2, saleId, false, lines);
            openItem(day, 0, customer, saleId, total);
        }
    }

    void purchases(const QDate &day, qint64 &purchaseId, qint64 &purchaseLine)
    {
        for (int i = 0; i < kPurchasesADay; ++i) {
            ++purchaseId;
            const int provider = int(rng.bounded(1901, 2001));
            std::vector<std::pair<int, int>> lines;
            int total = 0;
            for (int l = 0; l < 4; ++l)
                lines.push_back({1 + int(rng.bounded(kGoods)), 10 + int(rng.bounded(20))});
            for (const auto &[goods, qty] : lines) {
                ++purchaseLine;
                total += qty * 100;
                db.exec(QStringLiteral("insert into pp_purchasedetail (purchasedetailid, purchaseid, storeid, goodsid, "
                                       "qty, oldprice, newprice, amount, goodsamount) values (?, ?, ?, ?, ?, 100, 100, "
                                       "?, ?)"),
                        {purchaseLine, purchaseId, 1 + goods % kStores, goods, qty, qty * 100, qty * 100});
            }
            const QString at = timeText(day, 30 + i * 7);
            db.exec(QStringLiteral("insert into pp_purchase (purchaseid, billcode, billdate, billtype, providerid, "
                                   "departmentid, salesmanid, totalamount, billstate, opid, empid, empdate) "
                                   "values (?, ?, ?, 0, ?, 1, 1, ?, 1, 1, 1, ?)"),
                    {purchaseId, QStringLiteral("CG%1").arg(purchaseId), dayText(day), provider, total, at});
            stockBill(day, 30 + i * 7, 1, purchaseId, true, lines);
            openItem(day, 1, provider, purchaseId, total);
        }
    }

    void build(int years)
    {
        bench::seedOrderAccountSet(db, years, "years of sales, purchases, stock and cash");
        db::Transaction tx(db);
        catalogues();
        qint64 saleId = 0, saleLine = 0, purchaseId = 0, purchaseLine = 0;
        const QDate first = kLastDay.addYears(-years).addDays(1);
        for (QDate day = first; day <= kLastDay; day = day.addDays(1)) {
            purchases(day, purchaseId, purchaseLine);
            sales(day, saleId, saleLine);
            if (day.day() == 1 && day.month() == 1) {
                tx.commitAndContinue();
                std::printf("  %d\n", day.year());
                std::fflush(stdout);
            }
        }
        // The totals the ledgers keep, from the lines written.
        db.exec(QStringLiteral("delete from st_stocktotal"));
        db.exec(QStringLiteral("insert into st_stocktotal (goodsid, storeid, qty, amount, lines) select goodsid, "
                               "storeid, sum(qty), sum(amount), count(*) from st_stockjournal group by goodsid, "
                               "storeid"));
        db.exec(QStringLiteral("delete from aa_partstore"));
        db.exec(QStringLiteral("insert into aa_partstore (goodsid, storeid, stock, costprice) select goodsid, storeid, "
                               "qty, 100 from st_stocktotal"));
        db.exec(QStringLiteral("delete from ac_cashtotal"));
        db.exec(QStringLiteral("insert into ac_cashtotal (chargeaccountid, hedgingflag, month, amount) ") +
                openitems::cashTotalsOfBills(db.dialect()));
        tx.commit();
        bench::markOrdersBuilt(db, years);
    }
};

// One report of the last month (or day) and its bare statement.
struct Case {
    const char *name;
    int family, number;
    QString from, to, condition1, condition2;
    QString bare;
    double limitMs = 100; // a year's report reads twelve times a month's
};

const QString kMonthFrom = QStringLiteral("2026-12-01"), kMonthTo = QStringLiteral("2026-12-31");
const QString kBillDays = QStringLiteral(" and a.billdate >= '2026-12-01' and a.billdate <= '2026-12-31'");
const QString kLineDays = QStringLiteral(" and a.by_billdate>='2026-12-01' and a.by_billdate<'2027-01-01'");
const QString kSaleLines =
    QStringLiteral("select count(*), sum(b.amount), sum(b.qty) from ss_sale a join ss_saledetail "
                   "b on b.saleid = a.saleid where a.billdate >= '2026-12-01' and a.billdate < "
                   "'2027-01-01' and a.billstate = 1");
const QString kPurchaseLines =
    QStringLiteral("select count(*), sum(b.amount) from pp_purchase a join pp_purchasedetail b on b.purchaseid = "
                   "a.purchaseid where a.billdate >= '2026-12-01' and a.billdate < '2027-01-01'");
const QString kJournalLines =
    QStringLiteral("select count(*), sum(j.qty), sum(j.amount) from st_inout h join st_stockjournal j on j.family = 2 "
                   "and j.kind = 0 and j.billid = h.inoutid where h.billdate >= '2026-12-01' and h.billdate < "
                   "'2027-01-01'");
const QString kCashBills =
    QStringLiteral("select count(*), sum(aramount), sum(apamount) from ac_cash where billdate >= "
                   "'2026-12-01' and billdate < '2027-01-01' and billstate = 1");

// The open items of both sides by the reminder counts' index of them.
const QString kOpenItems = QStringLiteral("select count(*), sum(totalamount - referamount) from ac_counteract where "
                                          "billtype in (0, 1) and billstate = 0");

std::vector<Case> allCases()
{
    return {
        {"sales per day (1/0)", 1, 0, kMonthFrom, kMonthTo, {}, {}, kSaleLines},
        {"sales per month (1/1)", 1, 1, QStringLiteral("202612"), QStringLiteral("20271"), {}, {}, kSaleLines},
        {"sales ranking per goods (1/4)", 1, 4, {}, {}, kBillDays, kBillDays, kSaleLines},
        {"sales ranking per customer (1/8)", 1, 8, {}, {}, kBillDays, kBillDays, kSaleLines},
        {"sales lines behind a ranking (1/17)", 1, 17, {}, {}, kBillDays, {}, kSaleLines},
        {"sales out per goods (1/11)", 1, 11, {}, {}, kBillDays, {}, kSaleLines},
        {"sales out per customer (1/12)", 1, 12, {}, {}, kBillDays, {}, kSaleLines},
        {"sales out lines (1/15)", 1, 15, {}, {}, kBillDays, {}, kSaleLines},
        {"walk-in customer's sales lines (1/15)",
         1,
         15,
         {},
         {},
         kBillDays + QStringLiteral(" and a.customerid = 1"),
         {},
         kSaleLines + QStringLiteral(" and a.customerid = 1")},
        {"sales ranking per salesman (1/10)", 1, 10, {}, {}, kBillDays, kBillDays, kSaleLines},
        {"lines of a day row (1/17)", 1, 17, {}, {}, QStringLiteral(" and a.by_billdate='2026-12-15'"), {}, kSaleLines},
        {"lines of a goods row (1/17)", 1, 17, {}, {}, kLineDays + QStringLiteral(" and a.goodsid=7"), {}, kSaleLines},
        {"lines of the walk-in customer's row (1/17)",
         1,
         17,
         {},
         {},
         kLineDays + QStringLiteral(" and a.customerid=1"),
         {},
         kSaleLines + QStringLiteral(" and a.customerid = 1")},
        {"lines of a salesman's row (1/17)",
         1,
         17,
         {},
         {},
         kLineDays + QStringLiteral(" and a.salesmanid=3"),
         {},
         kSaleLines},
        {"purchases per goods (0/4)", 0, 4, {}, {}, kBillDays, {}, kPurchaseLines},
        {"purchases per maker (0/5)", 0, 5, {}, {}, kBillDays, {}, kPurchaseLines},
        {"purchase lines (0/8)", 0, 8, {}, {}, kBillDays, {}, kPurchaseLines},
        {"purchase lines of a maker (0/8)",
         0,
         8,
         {},
         {},
         kBillDays + QStringLiteral(" and a.providerid=1950"),
         {},
         kPurchaseLines},
        {"purchase months of the year (0/0)",
         0,
         0,
         QStringLiteral("2026"),
         {},
         {},
         {},
         QStringLiteral("select count(*), sum(b.amount) from pp_purchase a join pp_purchasedetail b on b.purchaseid = "
                        "a.purchaseid where a.billdate >= '2026-01-01' and a.billdate < '2027-01-01'"),
         400},
        {"purchase prices of the month (0/1)", 0, 1, {}, {}, kBillDays, {}, kPurchaseLines},
        // Every receipt of the years: its lowest, highest and average prices read every line
        // (146,000 on ten years, so that its time is bounded by a second, not by a year's
        // 400 ms), its latest ten prices on PostgreSQL ten lines of each goods.
        {"purchase prices of every receipt (0/1)",
         0,
         1,
         {},
         {},
         {},
         {},
         QStringLiteral("select count(*), sum(b.amount), min(b.goodsamount), max(b.goodsamount) from pp_purchase a "
                        "join pp_purchasedetail b on b.purchaseid = a.purchaseid where a.billstate = 1 and "
                        "a.billtype = 0"),
         1000},
        {"one product's year (1/23)",
         1,
         23,
         QStringLiteral("2026"),
         QStringLiteral("7"),
         {},
         {},
         QStringLiteral("select count(*), sum(b.amount) from ss_sale a join ss_saledetail b on b.saleid = a.saleid "
                        "where a.billdate >= '2026-01-01' and a.billdate < '2027-01-01' and b.goodsid = 7"),
         400},
        {"stock summary (2/0)", 2, 0, kMonthFrom, kMonthTo, {}, {}, kJournalLines},
        {"stock summary of one store (2/0)",
         2,
         0,
         kMonthFrom,
         kMonthTo,
         {},
         QStringLiteral(" and a.storeid = 1"),
         kJournalLines},
        {"stock in per goods (2/5)", 2, 5, {}, {}, {}, kBillDays, kJournalLines},
        {"stock out lines (2/8)", 2, 8, {}, {}, {}, kBillDays, kJournalLines},
        {"stock out lines of a store (2/8)",
         2,
         8,
         {},
         {},
         {},
         kBillDays + QStringLiteral(" and a.storeid=1"),
         kJournalLines},
        {"one goods' movements (2/9)", 2, 9, {}, {}, QStringLiteral(" and b.goodsid = 7"), kBillDays, kJournalLines},
        {"cash per day (3/0)", 3, 0, kMonthFrom, kMonthTo, {}, {}, kCashBills},
        {"cash per month (3/1)", 3, 1, QStringLiteral("202612"), QStringLiteral("20271"), {}, {}, kCashBills},
        {"cash per partner (3/2)", 3, 2, {}, {}, kBillDays, {}, kCashBills},
        {"cash bills (3/6)", 3, 6, {}, {}, kBillDays, {}, kCashBills},
        {"cash bills of the walk-in customer (3/6)",
         3,
         6,
         {},
         {},
         kBillDays + QStringLiteral(" and a.companyid=1"),
         {},
         kCashBills},
        {"cash journal (3/11)",
         3,
         11,
         {},
         {},
         QStringLiteral(" and a.chargeaccountid = 1"),
         kBillDays + QStringLiteral(" and a.chargeaccountid = 1"),
         kCashBills},
        {"ageing on the last day (3/7)", 3, 7, kMonthTo, {}, {}, {}, kOpenItems},
        {"ageing a month back (3/7)", 3, 7, QStringLiteral("2026-11-30"), {}, {}, {}, kOpenItems},
        {"open items a month back (3/8)", 3, 8, QStringLiteral("2026-11-30"), {}, {}, {}, kOpenItems},
        {"walk-in customer's statement (3/9)", 3, 9, kMonthFrom, kMonthTo, QString::number(kWalkIn),
         QStringLiteral("0"),
         QStringLiteral("select count(*), sum(totalamount) from ss_sale where customerid = 1 and billdate >= "
                        "'2026-12-01' and billdate < '2027-01-01'")},
        {"turnover per day (4/0)", 4, 0, kMonthFrom, kMonthTo, {}, {}, kSaleLines},
        {"turnover per month (4/1)", 4, 1, QStringLiteral("202612"), QStringLiteral("20271"), {}, {}, kSaleLines},
    };
}

// The lists of the same bills (numbered queries, a first page of 100 with its count, as a
// clerk opens them), run with --runs beside the reports: over the day, the customer (the
// walk-in customer holds half of the sale bills), the kind and the salesman the forms
// send.
struct ListCase {
    const char *name;
    int query;
    QString condition;
};

std::vector<ListCase> allLists()
{
    const QString month = QStringLiteral(" a.billdate>='2026-12-01' and a.billdate<'2027-01-01'");
    const QString year = QStringLiteral(" a.billdate>='2026-01-01' and a.billdate<'2027-01-01'");
    return {
        {"sale bills of the month (59)", 59, month},
        {"walk-in customer's sale bills of the month (59)", 59, month + QStringLiteral(" and a.customerid=1")},
        {"a customer's sale bills of the year (59)", 59, year + QStringLiteral(" and a.customerid=7")},
        {"walk-in customer's sale bills (59)", 59, QStringLiteral(" a.customerid=1")},
        {"retail sale bills of the month (59)", 59, month + QStringLiteral(" and a.typeflag=0")},
        {"a salesman's sale bills of the month (59)", 59, month + QStringLiteral(" and a.salesmanid=3")},
        {"sale bills still to audit (59)", 59, QStringLiteral(" a.billstate=0")},
        {"purchase receipts of the month (41)", 41, month},
        {"a maker's purchase receipts of the year (41)", 41, year + QStringLiteral(" and a.providerid=1950")},
        {"in/out bills of the month (70)", 70, month},
        {"cash bills of the month (46)", 46, month + QStringLiteral(" and a.hedgingflag=0")},
        {"walk-in customer's cash bills of the year (46)", 46,
         year + QStringLiteral(" and a.companyid=1 and a.hedgingflag=0")},
    };
}

// The cases whose name holds the text of --only (every case without it).
QString g_only;
// --runs: each case run ten times on the large set, with what each run read (PostgreSQL).
bool g_runs = false;
std::vector<Case> cases() { return bench::casesNamed(allCases(), g_only); }

servicerules::ReportRequest requestOf(const Case &c)
{
    servicerules::ReportRequest q;
    q.family = c.family;
    q.number = c.number;
    q.dateFrom = c.from;
    q.dateTo = c.to;
    q.condition1 = c.condition1;
    q.condition2 = c.condition2;
    if (c.family == 1 && c.number == 23) {
        // As RE_AllReport reads it: [2] the year, [3] the goods, its class, every department.
        q.byProduct = true;
        q.year = c.from.toInt();
        q.goodsId = c.to.toInt();
        q.goodsTypeId = 1 + q.goodsId % 10;
        q.dateFrom.clear();
        q.dateTo.clear();
    }
    q.operatorId = 1;
    q.administrator = true;
    q.today = kLastDay;
    return q;
}

// The median times of a case on one set.
struct Timed {
    double reportMs = 0, bareMs = 0;
    qint64 rows = 0;
    double ratio() const { return reportMs / std::max(0.001, bareMs); }
};

// The account set of `years`: on SQLite built once and kept, with the schema steps
// added since; on PostgreSQL a fresh database of the cluster (VENDREL_TEST_PG's, or one
// started for the run), built each run.
std::unique_ptr<db::Connection> accountSet(int years, bool postgres)
{
    if (postgres) {
        vendrel::testing::PgCluster *cluster = vendrel::testing::PgCluster::shared();
        if (!cluster)
            bench::fail(QStringLiteral("no PostgreSQL: ") + vendrel::testing::PgCluster::lastError());
        auto db = db::Connection::open(cluster->freshDatabase(QStringLiteral("bench_reports_%1").arg(years)),
                                       QStringLiteral("bench-reports-%1").arg(years));
        Seeder seed{*db};
        seed.build(years);
        return db;
    }
    bench::KeptDatabase kept =
        bench::keptDatabase(QStringLiteral("reports-%1").arg(years), QStringLiteral("BenchReports.db"),
                            QStringLiteral("bench-reports-%1").arg(years), "rowcount", years,
                            [&](db::Connection &db) { Seeder{db}.build(years); });
    auto db = std::move(kept.db);
    if (kept.built)
        return db;
    const SchemaReport rep = applySchema(*db, SchemaTarget::AccountSet);
    if (!rep.ok())
        bench::fail(rep.failedStep + QStringLiteral(": ") + rep.error);
    if (!rep.applied.isEmpty()) {
        std::printf("applied %lld new schema steps to the kept account set of %d years\n",
                    static_cast<long long>(rep.applied.size()), years);
        db->exec(QStringLiteral("analyze"));
    }
    return db;
}

// Every case on the set of `years`: timed in turn with its bare statement, or (plans)
// its statements and their plans printed.
std::vector<Timed> runCases(int years, bool plans, bool postgres)
{
    auto db = accountSet(years, postgres);
    const auto g = gatecache::forConnection(*db);
    std::printf("%d years to %s: %lld sale lines, %lld journal lines, %lld open items\n", years,
                qPrintable(dayText(kLastDay)),
                static_cast<long long>(db->scalar(QStringLiteral("select count(*) from ss_saledetail")).toLongLong()),
                static_cast<long long>(db->scalar(QStringLiteral("select count(*) from st_stockjournal")).toLongLong()),
                static_cast<long long>(db->scalar(QStringLiteral("select count(*) from ac_counteract")).toLongLong()));
    std::vector<Timed> out;
    const bench::CaseMode mode{g_runs, plans, postgres, false};
    for (const Case &c : cases()) {
        const servicerules::ReportFn *fn = servicerules::report(c.family, c.number);
        bench::check(fn != nullptr, QStringLiteral("no report %1/%2").arg(c.family).arg(c.number));
        const servicerules::ReportRequest q = requestOf(c);
        Timed t;
        const auto runReport = [&] {
            try {
                t.rows = (*fn)(*db, *g, q).rows.size();
            } catch (const std::exception &e) {
                bench::fail(QStringLiteral("%1: %2").arg(QString::fromLatin1(c.name), QString::fromUtf8(e.what())));
            }
        };
        const auto runBare = [&] { bench::check(!db->query(c.bare).rows.empty(), c.bare); };
        if (const auto m =
                bench::runBesideBare(*db, mode, c.name, runReport, runBare, true, t.rows, "answered no rows")) {
            t.reportMs = m->caseMs;
            t.bareMs = m->bareMs;
            out.push_back(t);
        }
    }
    if (g_runs)
        for (const ListCase &c : bench::casesNamed(allLists(), g_only)) {
            const queries::Entry *found = queries::Catalogue::instance().find(c.query);
            bench::check(found != nullptr, QStringLiteral("no query %1").arg(c.query));
            const queries::Viewer viewer = queries::viewerOf(*db, *found, 1, true, {});
            const queries::Entry e = queries::forOperator(*found, viewer);
            const auto lg = queries::gateFor(g, *found, viewer);
            bench::printRunsPastTheGenericPlan(*db, c.name, [&] {
                const gate::ScopedNow now(QDateTime(kLastDay, QTime(18, 0)));
                try {
                    // In a transaction no count is kept or answered: the list counts as after a change.
                    db::Transaction tx(*db);
                    queries::run(*db, *lg, e, 0, c.condition, 100, {}, {});
                } catch (const std::exception &ex) {
                    bench::fail(
                        QStringLiteral("%1: %2").arg(QString::fromLatin1(c.name), QString::fromUtf8(ex.what())));
                }
            });
        }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const auto [years, plans, runs, postgres, only] = bench::yearsBenchArgs(argc, argv, 6);
    g_runs = runs;
    g_only = only;
    std::printf("bench_reports: each report of the last month beside its bare statement, on a set of one year and "
                "of %d, %s\n",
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
    std::printf("%-40s %7s | %9s %9s %7s | %9s %9s %7s\n", "report", "rows", "1y report", "bare", "ratio", "report",
                "bare", "ratio");
    const std::vector<Case> all = cases();
    std::vector<bench::Target> targets;
    for (size_t i = 0; i < all.size(); ++i) {
        const Timed &s = small[i], &l = large[i];
        std::printf("%-40s %7lld | %7.2fms %7.2fms %6.2fx | %7.2fms %7.2fms %6.2fx\n", all[i].name,
                    static_cast<long long>(l.rows), s.reportMs, s.bareMs, s.ratio(), l.reportMs, l.bareMs, l.ratio());
        targets.push_back({QString::fromLatin1(all[i].name) + QStringLiteral(": growth of the ratio"),
                           l.ratio() / s.ratio(), 2, "x"});
        targets.push_back(
            {QString::fromLatin1(all[i].name) + QStringLiteral(": time"), l.reportMs, all[i].limitMs, "ms"});
    }
    bench::printTargets(targets);
    return 0;
}
