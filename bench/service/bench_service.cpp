// SPDX-License-Identifier: GPL-3.0-or-later
// Service orders end to end over loopback: the customer settlement of 1,000 repair
// orders in one ISRP_Charge call, and 10,000 "to audit" steps (ISRP_EditBill action
// 23, each computing the members' commissions from their formulas), each beside the
// same rows written directly on the database, timed alternately in one run. Prints
// p50/p99 of both and their ratio (target: at most 3x). A fresh account set per run,
// on SQLite, or on PostgreSQL with --postgres (or VENDREL_TEST_PG set: the tests'
// server, else a cluster started for the run).
//
//   bench_service [orders per settlement] [steps] [settlement repetitions] [--postgres]
//   defaults 1000, 10000 and 10
#include "bench/benchserver.h"
#include "bench/benchutil.h"
#include "common/process.h"
#include "common/protocol.h"
#include "platform/db/transaction.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using namespace vendrel;
using namespace vendrel::server;

namespace {

using vendrel::bench::Figures;

const QString kDb = QStringLiteral("BenchService");

struct Fixture {
    qint64 maker = 0, technician = 0, salesman = 0, chargeType = 0, account = 0, customer = 0;
    QList<qint64> orders;
};

// Repair orders in settlement, each with one completed work order (one technician,
// one service line, one goods line) and three members whose formulas give a line.
Fixture build(db::Connection &db, int orders)
{
    Fixture f;
    db::Transaction tx(db);
    auto staff = [&](const char *code, const char *formula) {
        return db.insert(QStringLiteral("insert into aa_staff (tablecode, name, rpformula) values (?, ?, ?)"),
                         {QString::fromLatin1(code), QString::fromLatin1(code), QString::fromUtf8(formula)},
                         QStringLiteral("staffid"));
    };
    f.maker = staff("A", "<制单人>*<业务总额>/100");
    f.technician = staff("B", "<技术员>*(<工单类别>+<服务项目>+<产品明细>)*<技术等级>");
    f.salesman = staff("C", "<业务员>*<保外金额>*0.02");
    // The desk's takings are booked on the method's account.
    const qint64 account = db.insert(QStringLiteral("insert into aa_chargeaccount (name) values ('现金')"), {},
                                     QStringLiteral("chargeaccountid"));
    f.account = account;
    f.chargeType = db.insert(QStringLiteral("insert into aa_chargetype (name, chargeaccountid) values ('现金', ?)"),
                             {account}, QStringLiteral("chargetypeid"));
    const qint64 customer = db.insert(QStringLiteral("insert into aa_company (name, customer) values ('客户', 1)"), {},
                                      QStringLiteral("companyid"));
    f.customer = customer;
    const qint64 mode = db.insert(QStringLiteral("insert into aa_repairmode (name, qc) values ('上门', 0)"), {},
                                  QStringLiteral("repairmodeid"));
    const qint64 type = db.insert(QStringLiteral("insert into aa_worktype (name, dispatchamount) values ('上门', 15)"),
                                  {}, QStringLiteral("worktypeid"));
    const qint64 service = db.insert(QStringLiteral("insert into aa_service (tablecode, name, customeramount, "
                                                    "dispatchamount) values ('S1', '清洗', 40, 4)"),
                                     {}, QStringLiteral("serviceid"));
    const qint64 goods = db.insert(QStringLiteral("insert into aa_goods (tablecode, name, sprice, dispatchflag, "
                                                  "dispatchamount) values ('G1', '皮带', 30, 1, 2)"),
                                   {}, QStringLiteral("goodsid"));
    for (int i = 0; i < orders; ++i) {
        const qint64 id = db.insert(
            QStringLiteral("insert into rp_repair (billcode, billstate, billdate, customerid, repairmodeid, opid, "
                           "salesmanid, customertotalamount) values (?, 2, '2026-01-02 08:00:00', ?, ?, ?, ?, 73.9)"),
            {QStringLiteral("WX%1").arg(i, 6, 10, QLatin1Char('0')), customer, mode, f.maker, f.salesman},
            QStringLiteral("repairid"));
        const qint64 w =
            db.insert(QStringLiteral("insert into aa_workdetail (billcode, billtype, billstate, referbillid, "
                                     "worktypeid, billdate, enddate, opid) values (?, 1, 1, ?, ?, "
                                     "'2026-01-02 09:00:00', '2026-01-02 11:00:00', ?)"),
                      {QStringLiteral("WX%1-01").arg(i, 6, 10, QLatin1Char('0')), id, type, f.maker},
                      QStringLiteral("workdetailid"));
        db.exec(QStringLiteral("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)"),
                {w, f.technician});
        db.exec(
            QStringLiteral("insert into aa_servicedetail (workdetailid, serviceid, oldamount, newamount, chargeflag) "
                           "values (?, ?, 40, 40, 0)"),
            {w, service});
        db.exec(QStringLiteral("insert into aa_goodsdetail (workdetailid, goodsid, qty, oldprice, newprice, amount, "
                               "taxrate, taxamount, goodsamount, chargeflag, outflag) "
                               "values (?, ?, 1, 30, 30, 30, 0.13, 3.9, 33.9, 0, 1)"),
                {w, goods});
        f.orders << id;
    }
    tx.commit();
    db.exec(QStringLiteral("analyze"));
    return f;
}

Figures figuresOf(std::vector<double> us)
{
    std::sort(us.begin(), us.end());
    Figures f;
    f.p50us = us[us.size() / 2];
    f.p99us = us[std::min(us.size() - 1, size_t(double(us.size()) * 0.99))];
    return f;
}

double timed(const std::function<void()> &fn)
{
    const auto t = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t).count();
}

void printRow(const char *what, const Figures &e2e, const Figures &bare)
{
    std::printf("%-28s %10.2fms %10.2fms | %10.2fms %10.2fms | %5.2fx\n", what, e2e.p50ms(), e2e.p99ms(), bare.p50ms(),
                bare.p99ms(), bare.p50us > 0 ? e2e.p50us / bare.p50us : 0.0);
    std::fflush(stdout);
}

const char *const kChargeSet = "invoiceid=null,invoiceno='F001',chargetypeid=%1,chargedate='2026-01-03',"
                               "customerotheramount=0,customerpayamount=10,customerdiscamount=0";

// The settlement's rows written directly: the batch, each order's settlement columns,
// its totals from its lines, its material cost and margin, its open item with the
// customer's figures and the money paid booked on the method's account, its flag and
// log line, the batch closed; one commit. The items and journal lines name the order negated, so that they never
// meet the server's own.
void chargeDirectly(db::Connection &db, const Fixture &f, const QList<qint64> &orders)
{
    db::Transaction tx(db);
    const qint64 batch = db.insert(QStringLiteral("insert into aa_batchcharge (billdate, opid, closeflag) values "
                                                  "('2026-01-03 10:00:00', 1, 0)"),
                                   {}, QStringLiteral("batchchargeid"));
    const QString works =
        QStringLiteral("select workdetailid from aa_workdetail where billtype = 1 and referbillid = ? "
                       "and billstate <> 20");
    for (qint64 id : orders) {
        db.exec(QStringLiteral("update rp_repair set invoiceid = null, invoiceno = 'F001', chargetypeid = ?, "
                               "chargedate = '2026-01-03 00:00:00', customerotheramount = 0, customerpayamount = 10, "
                               "customerdiscamount = 0, batchchargeid = ? where repairid = ?"),
                {f.chargeType, batch, id});
        const double service =
            db.scalar(QStringLiteral("select coalesce(sum(newamount), 0) from aa_servicedetail where "
                                     "chargeflag = 0 and workdetailid in (") +
                          works + QLatin1Char(')'),
                      {id})
                .toDouble();
        const double goods = db.scalar(QStringLiteral("select coalesce(sum(goodsamount), 0) from aa_goodsdetail where "
                                                      "chargeflag = 0 and workdetailid in (") +
                                           works + QLatin1Char(')'),
                                       {id})
                                 .toDouble();
        db.exec(QStringLiteral("update rp_repair set customerserviceamount = ?, customergoodsamount = ?, "
                               "customertotalamount = ? where repairid = ?"),
                {service, goods, service + goods, id});
        // The material cost from the order's journal lines, and the margin.
        const QVariant cost = db.scalar(
            QStringLiteral("select coalesce(-sum(j.amount), 0) from st_stockjournal j join aa_goodsdetail g on "
                           "g.goodsdetailid = j.detailid join aa_workdetail w on w.workdetailid = "
                           "g.workdetailid where j.family = 50 and j.kind = 1 and j.billid = ? and "
                           "w.billstate <> 20"),
            {id});
        db.exec(QStringLiteral("update rp_repair set goodscostamount = ?, profitamount = customertotalamount + "
                               "providertotalamount - ? - othercostamount - providerinfoamount where repairid = ?"),
                {cost, cost, id});
        db.exec(QStringLiteral("insert into ac_counteract (billtype, chargetype, referbillid, companyid, billcode, "
                               "billdate, totalamount, referamount, payamount, billstate, opid) "
                               "values (0, 11, ?, ?, 'WX', '2026-01-02 08:00:00', ?, 10, 10, 0, 1)"),
                {-id, f.customer, service + goods});
        db.exec(QStringLiteral("update aa_company set ar = ar + ?, balance = balance + ? where companyid = ?"),
                {service + goods - 10, service + goods - 10, f.customer});
        db.exec(QStringLiteral("insert into ac_accountjournal (chargeaccountid, amount, family, kind, billid, opid, "
                               "opdate) values (?, 10, 7, 0, ?, 1, '2026-01-03 10:00:00')"),
                {f.account, -id});
        db.exec(QStringLiteral("update aa_chargeaccount set amount = amount + 10 where chargeaccountid = ?"),
                {f.account});
    }
    for (qint64 id : orders) {
        db.exec(QStringLiteral("update rp_repair set customerchargeflag = 1 where repairid = ?"), {id});
        db.exec(QStringLiteral("insert into xt_oplog (billid, logflag, opid, opdate, opcontent) values "
                               "(?, 11, 1, '2026-01-03 10:00:00', '保外结算')"),
                {id});
    }
    db.exec(QStringLiteral("update aa_batchcharge set billtype = 1, closeflag = 1 where batchchargeid = ?"), {batch});
    tx.commit();
}

// The "to audit" step's rows written directly: the order's automatic commission lines
// replaced by the three members' lines, its state and its log line; one commit.
void toAuditDirectly(db::Connection &db, const Fixture &f, qint64 id)
{
    db::Transaction tx(db);
    db.exec(
        QStringLiteral("delete from aa_dispatchdetail where billtype = 0 and autoflag = 1 and referbilltype = 2 and "
                       "referbillid = ?"),
        {id});
    const std::pair<qint64, double> lines[] = {{f.maker, 0.74}, {f.technician, 21}, {f.salesman, 1.48}};
    for (const auto &[staff, amount] : lines)
        db.exec(
            QStringLiteral("insert into aa_dispatchdetail (billtype, referbilltype, referbillid, staffid, billdate, "
                           "amount, opid, autoflag) values (0, 2, ?, ?, '2026-01-03 10:00:00', ?, 1, 1)"),
            {id, staff, amount});
    db.exec(QStringLiteral("update rp_repair set billstate = 3 where repairid = ?"), {id});
    db.exec(QStringLiteral("insert into xt_oplog (billid, logflag, opid, opdate, opcontent) values "
                           "(?, 11, 1, '2026-01-03 10:00:00', '转入审核')"),
            {id});
    tx.commit();
}

} // namespace

int main(int argc, char **argv)
{
    vendrel::prepareProcess(); // as the server program does
    QCoreApplication app(argc, argv);
    const bool postgres = vendrel::bench::postgresAsked(argc, argv);
    const int perCharge = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    const int steps = argc > 2 ? std::max(1, atoi(argv[2])) : 10000;
    const int chargeRuns = argc > 3 ? std::max(1, atoi(argv[3])) : 10;
    QTemporaryDir home;
    vendrel::bench::FreshAccountSet set(home.path(), kDb, postgres);
    AppServer &server = set.server;
    const db::ConnectionSettings acc = set.account;
    auto bare = db::Connection::open(acc, QStringLiteral("bench-bare"));
    const SchemaReport rep = applySchema(*bare, SchemaTarget::AccountSet);
    if (!rep.ok()) {
        std::fprintf(stderr, "schema: %s\n", qPrintable(rep.error));
        return 1;
    }
    const Fixture f = build(*bare, std::max(perCharge, steps));

    net::SocketConnection conn;
    QString err;
    const auto srv = vendrel::bench::serveLoggedIn(server, acc, set.dbName, conn, &err, true);
    if (!srv) {
        std::fprintf(stderr, "connect failed: %s\n", qPrintable(err));
        return 1;
    }
    // Every timed call must succeed: a refused step is faster than a done one.
    auto invoke = [&](int dispid, QVariantList args) { vendrel::bench::call(conn, dispid, args, QString()); };
    auto texts = [](const QStringList &l) {
        QVariantList out;
        for (const QString &s : l)
            out << s;
        return out;
    };

    std::printf("bench_service: repair orders over loopback TCP, %s; %d orders per settlement, %d steps\n",
                set.backendName(), perCharge, steps);
    vendrel::bench::printLoad();
    std::printf("%-28s %12s %12s | %12s %12s | %6s\n", "", "e2e p50", "e2e p99", "bare p50", "bare p99", "ratio");

    // Settlement: the same orders each run, set back to unsettled between runs (untimed).
    const QList<qint64> charged = f.orders.mid(0, perCharge);
    QStringList rows;
    for (qint64 id : charged)
        rows << QString::fromLatin1(kChargeSet).arg(f.chargeType) << QString::number(id);
    const QVariantList chargeArgs{texts({"1", QString::number(perCharge), "1", "11"}), texts(rows), QVariant()};
    // The orders' open items and journal lines go with it, the server's as the direct
    // writes' own, so that both post them anew: a settlement that found the server's
    // items of the run before would re-post them (the item rewritten, the money paid
    // taken off its account and booked again) where the direct writes insert theirs.
    // PostgreSQL's test server runs no autovacuum: what the runs left is vacuumed, as a
    // server's autovacuum would, or every run would walk more dead rows than the one before.
    auto unsettle = [&] {
        bare->exec(QStringLiteral("update rp_repair set customerchargeflag = 0, batchchargeid = null"));
        bare->exec(QStringLiteral("delete from ac_counteract"));
        bare->exec(QStringLiteral("delete from ac_accountjournal"));
        if (set.postgres())
            bare->exec(QStringLiteral("vacuum analyze"));
    };
    std::vector<double> chargeE2e, chargeBare;
    for (int run = -1; run < chargeRuns; ++run) { // run -1 warms up
        unsettle();
        const double e = timed([&] { invoke(ISRP_Charge, chargeArgs); });
        unsettle();
        const double b = timed([&] { chargeDirectly(*bare, f, charged); });
        if (run >= 0) {
            chargeE2e.push_back(e);
            chargeBare.push_back(b);
        }
    }
    char caption[64];
    std::snprintf(caption, sizeof caption, "ISRP_Charge, %d orders", perCharge);
    const Figures chargeE = figuresOf(chargeE2e), chargeB = figuresOf(chargeBare);
    printRow(caption, chargeE, chargeB);

    // "To audit": every order once through the method, then once directly.
    bare->exec(QStringLiteral("update rp_repair set billstate = 2"));
    if (set.postgres())
        bare->exec(QStringLiteral("vacuum analyze"));
    std::vector<double> stepE2e, stepBare;
    double stepTotal = 0, bareTotal = 0;
    for (int i = 0; i < steps; ++i) {
        const qint64 id = f.orders[i];
        const QVariantList args{texts({"1", "0", QString::number(id), "", "1", "23"}), QVariant()};
        stepE2e.push_back(timed([&] { invoke(ISRP_EditBill, args); }));
        stepBare.push_back(timed([&] { toAuditDirectly(*bare, f, id); }));
        stepTotal += stepE2e.back();
        bareTotal += stepBare.back();
    }
    std::snprintf(caption, sizeof caption, "to audit (23), one step");
    const Figures stepE = figuresOf(stepE2e), stepB = figuresOf(stepBare);
    printRow(caption, stepE, stepB);
    std::printf("%-28s %10.2fs %12s | %10.2fs %12s | %5.2fx\n", "to audit, all steps", stepTotal / 1e6, "",
                bareTotal / 1e6, "", bareTotal > 0 ? stepTotal / bareTotal : 0.0);
    const qint64 lines =
        bare->scalar(QStringLiteral("select count(*) from aa_dispatchdetail where autoflag = 1")).toLongLong();
    std::printf("commission lines: %lld (expected %d)\n", static_cast<long long>(lines), 3 * steps);
    vendrel::bench::check(lines == 3 * steps, QStringLiteral("the steps wrote %1 commission lines, not %2")
                                                  .arg(lines)
                                                  .arg(3 * steps));
    const auto ratio = [](const Figures &e, const Figures &b) { return b.p50us > 0 ? e.p50us / b.p50us : 0.0; };
    vendrel::bench::target(QStringLiteral("settlement of %1 orders, end to end / direct").arg(perCharge),
                           ratio(chargeE, chargeB), 3, "x");
    vendrel::bench::target(QStringLiteral("one \"to audit\" step, end to end / direct"), ratio(stepE, stepB), 3, "x");
    return 0;
}
