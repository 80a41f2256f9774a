// SPDX-License-Identifier: GPL-3.0-or-later
// The stock reports of service work (RE_AllReport family 2, numbers 10, 11, 14 and 15)
// on both backends: the outside purchases of installation and repair orders per goods
// and per line with their orders, and one staff member's draws, returns, use by charge
// and waste still owed from his staff store, with the lines behind them; the conditions
// of every element, a refused fragment, and the amounts withheld under 2702602.
#include "common/protocol.h"
#include "server/core/testing/methodtest.h"
#include "step_count.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

// The browse codes of the windows that send these reports: 领用汇总表, 外购汇总表 and 外购明细表.
const QStringList kReportWindows = {"2506202", "2506402", "2506502"};

class ServiceStockReports : public MethodTest {
protected:
    void prepare() override
    {
        fx->clock().set(QDateTime(QDate(2026, 6, 20), QTime(10, 0)));
        company = acc().insert("insert into aa_store (name, typeflag) values ('总仓', 0)", {}, "storeid");
        van =
            acc().insert("insert into aa_store (name, typeflag, companyflag) values ('张师傅车', 0, 1)", {}, "storeid");
        zhang = operatorWith(kReportWindows, "张师傅");
        li = operatorWith(kReportWindows, "李师傅");
        part = acc().insert("insert into aa_goods (tablecode, name) values ('P1', '电容')", {}, "goodsid");
        pipe = acc().insert("insert into aa_goods (tablecode, name) values ('P2', '铜管')", {}, "goodsid");
        // 张 drew 10 电容 into his van and gave 2 back; a draw not audited counts nothing.
        draw(0, company, van, zhang, part, 10, 1);
        draw(1, van, company, zhang, part, 2, 1);
        draw(0, company, van, zhang, part, 50, 0);
        // A repair: 3 电容 used out of warranty, 4 under warranty, 1 free, from the van;
        // 2 m of 铜管 bought outside. An installation: 1 铜管 bought outside.
        repair = order("rp_repair", "WX1");
        const qint64 work = workOrder(1, repair, "PG1", "2026-06-10 00:00:00");
        use(work, part, 3, 0, 0);
        warranty = use(work, part, 4, 1, 0);
        use(work, part, 1, 2, 0);
        use(work, pipe, 2, 0, 1, 15);
        install = order("is_install", "AZ1");
        use(workOrder(0, install, "PG2", "2026-06-12 00:00:00"), pipe, 1, 0, 1, 20);
        // 3 of the 4 in-warranty 电容 came back as waste.
        const qint64 waste = acc().insert("insert into st_draw (billcode, billdate, billtype, salesmanid, billstate) "
                                          "values ('TF1', '2026-06-15 00:00:00', 2, ?, 1)",
                                          {zhang}, "drawid");
        acc().exec(
            "insert into st_drawdetail (drawid, goodsid, qty, referbilltype, referbillid) values (?, ?, 3, 2, ?)",
            {waste, part, warranty});
    }
    void draw(int type, qint64 out, qint64 in, qint64 staff, qint64 goods, int qty, int state)
    {
        const qint64 id = acc().insert("insert into st_draw (billcode, billdate, billtype, outstoreid, instoreid, "
                                       "salesmanid, billstate) values ('LY', '2026-06-05 00:00:00', ?, ?, ?, ?, ?)",
                                       {type, out, in, staff, state}, "drawid");
        acc().exec("insert into st_drawdetail (drawid, goodsid, qty, goodsamount) values (?, ?, ?, ?)",
                   {id, goods, qty, qty * 10});
    }
    qint64 order(const char *table, const char *code)
    {
        return acc().insert(QStringLiteral("insert into %1 (billcode, billdate, billstate) values (?, "
                                           "'2026-06-09 00:00:00', 1)")
                                .arg(QString::fromLatin1(table)),
                            {code}, QString::fromLatin1(table) == "rp_repair" ? "repairid" : "installid");
    }
    qint64 workOrder(int kind, qint64 orderId, const char *code, const char *date)
    {
        const qint64 id = acc().insert("insert into aa_workdetail (billtype, referbillid, billcode, billdate, "
                                       "billstate) values (?, ?, ?, ?, 3)",
                                       {kind, orderId, code, date}, "workdetailid");
        acc().exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)", {id, zhang});
        return id;
    }
    qint64 use(qint64 work, qint64 goods, int qty, int charge, int outbuy, int cost = 10)
    {
        return acc().insert("insert into aa_goodsdetail (workdetailid, storeid, goodsid, qty, costprice, chargeflag, "
                            "outbuy, outflag) values (?, ?, ?, ?, ?, ?, ?, ?)",
                            {work, outbuy ? QVariant() : QVariant(van), goods, qty, cost, charge, outbuy, 1 - outbuy},
                            "goodsdetailid");
    }
    RowPacket report(int number, const QStringList &conditions, qint32 *status = nullptr)
    {
        return reportRows({"2", QString::number(number), conditions.value(0), conditions.value(1), conditions.value(2),
                           conditions.value(3), "", "", ""},
                          status);
    }
    static QStringList rows(const RowPacket &p, const QStringList &fields)
    {
        QStringList out;
        for (int r = 0; r < p.rows.size(); ++r) {
            QStringList one;
            for (const QString &f : fields) {
                const QVariant v = p.value(r, f);
                one << (v.typeId() == QMetaType::QString ? v.toString() : QString::number(v.toDouble()));
            }
            out << one.join('|');
        }
        return out;
    }

    qint64 company = 0, van = 0, zhang = 0, li = 0, part = 0, pipe = 0, repair = 0, install = 0, warranty = 0;
};

TEST_P(ServiceStockReports, OutsidePurchasesArePerGoodsAndPerLineWithTheirOrders)
{
    const QString june = " and a.billdate>='2026-06-01' and a.billdate<='2026-06-30'";
    EXPECT_EQ(rows(report(14, {"", "", "", june}), {"by_name", "by_inout_qty", "by_inout_amt"}),
              (QStringList{"P2|3|50"}));
    const RowPacket lines = report(15, {"", "", june, ""});
    EXPECT_EQ(rows(lines, {"by_billtype", "by_billcode", "by_inout_qty", "by_inout_amt", "by_referbilltype"}),
              (QStringList{"维修使用外购|PG1|2|30|13", "安装使用外购|PG2|1|20|12"}));
    EXPECT_EQ(lines.value(0, "by_referbillid").toLongLong(), repair);
    EXPECT_EQ(lines.value(1, "by_referbillid").toLongLong(), install);
    EXPECT_EQ(rows(report(15, {"", "", june + " and a.billtype='维修使用外购'", ""}), {"by_billcode"}),
              QStringList{"PG1"});
    // The summary's drill-down: its bill fragments, the goods, its goods fragments.
    EXPECT_EQ(
        rows(report(15, {"", "", june + " and a.goodsid=" + QString::number(pipe) + " and b.tablecode like '%P%'", ""}),
             {"by_billcode"}),
        (QStringList{"PG1", "PG2"}));
    EXPECT_TRUE(report(15, {"", "", " and a.billdate>='2026-07-01'", ""}).rows.isEmpty());
}

// A work order dispatched at a time of its day belongs to that day.
TEST_P(ServiceStockReports, ARangeOfDaysTakesInTheWorkOrdersOfItsLastDay)
{
    use(workOrder(1, repair, "PG3", "2026-06-20 15:30:00"), pipe, 1, 0, 1, 15);
    const QString today = " and a.billdate>='2026-06-20' and a.billdate<='2026-06-20'";
    EXPECT_EQ(rows(report(15, {"", "", today, ""}), {"by_billcode"}), QStringList{"PG3"});
    EXPECT_EQ(rows(report(14, {"", "", "", " and a.billdate>='2026-06-01' and a.billdate<='2026-06-20'"}),
                   {"by_name", "by_inout_qty"}),
              QStringList{"P2|4"});
}

TEST_P(ServiceStockReports, TheDrawsOfOneStaffMemberAndStoreAddUpByKind)
{
    const QString mine = " and a.storeid=" + QString::number(van), him = " and a.salesmanid=" + QString::number(zhang);
    const QStringList figures = {"by_name", "by_d1", "by_d2", "by_d6", "by_d5", "by_d7", "by_d3", "by_d4"};
    EXPECT_EQ(rows(report(10, {mine, him, "", ""}), figures), (QStringList{"P1|10|2|3|4|1|3|1"}));
    EXPECT_TRUE(report(10, {mine, " and a.salesmanid=" + QString::number(li), "", ""}).rows.isEmpty());
    EXPECT_TRUE(report(10, {mine, him, " and b.tablecode like '%P2%'", ""}).rows.isEmpty());
    EXPECT_TRUE(report(10, {mine, him, "", " and a.billdate>='2026-06-11'"}).value(0, "by_d1").toDouble() == 0);

    // The lines behind a goods, as the summary's drill-down asks (ReportNo 11).
    const RowPacket lines =
        report(11, {mine, him, "", " and a.goodsid=" + QString::number(part) + " and a.billdate<='2026-06-30'"});
    EXPECT_EQ(rows(lines, {"by_inoutflag", "by_billtype", "by_inout_qty", "by_referbilltype"}),
              (QStringList{"入库|领良品|10|9", "出库|退良品|2|9", "出库|维修使用|3|13", "出库|维修使用|4|13",
                           "出库|维修使用|1|13", "出库|退废品|3|9"}));

    qint32 st = 0;
    EXPECT_TRUE(report(10, {" and 1=1; delete from st_draw", him, "", ""}, &st).rows.isEmpty());
    EXPECT_EQ(st, E_FAIL_);
    EXPECT_EQ(count("select count(*) from st_draw"), 4);
}

TEST_P(ServiceStockReports, AUseOfTwoTechniciansCountsOnceForTheOneWhoseStoreItLeft)
{
    // 李 works on the repair beside 张: the goods left one store once.
    acc().exec("insert into aa_worktechnician (workdetailid, technicianid) select workdetailid, ? from aa_workdetail "
               "where billcode = 'PG1'",
               {li});
    const QString mine = " and a.storeid=" + QString::number(van), him = " and a.salesmanid=" + QString::number(zhang),
                  other = " and a.salesmanid=" + QString::number(li);
    const QStringList figures = {"by_name", "by_d1", "by_d2", "by_d6", "by_d5", "by_d7", "by_d3", "by_d4"};
    // No store of theirs is bound to either: the first technician of the work order.
    EXPECT_EQ(rows(report(10, {mine, him, "", ""}), figures), (QStringList{"P1|10|2|3|4|1|3|1"}));
    EXPECT_TRUE(report(10, {mine, other, "", ""}).rows.isEmpty());
    EXPECT_EQ(rows(report(10, {mine, "", "", ""}), figures), (QStringList{"P1|10|2|3|4|1|3|1"}));
    EXPECT_EQ(report(11, {mine, "", "", " and a.goodsid=" + QString::number(part)}).rows.size(), 6);

    // The van is 李's: its goods used on the repair are his, and so is the waste handed
    // in of them, though the waste return names 张.
    acc().exec("insert into aa_staffstore (staffid, storeid) values (?, ?)", {li, van});
    EXPECT_EQ(rows(report(10, {mine, other, "", ""}), figures), (QStringList{"P1|0|0|3|4|1|3|1"}));
    EXPECT_EQ(rows(report(10, {mine, him, "", ""}), figures), (QStringList{"P1|10|2|0|0|0|0|0"}));
}

// The waste handed in of a used part counts for the technician the use counts for, as
// what he still owes does, whoever the waste return names: here 李, first on the work
// order, where the van the part left is 张's. His row then shows what he used, handed in
// and owes alike, and the lines behind it the waste return's line.
TEST_P(ServiceStockReports, TheWasteHandedInCountsForTheTechnicianWhoUsedThePart)
{
    acc().exec("insert into aa_worktechnician (workdetailid, technicianid) select workdetailid, ? from aa_workdetail "
               "where billcode = 'PG1'",
               {li});
    acc().exec("insert into aa_staffstore (staffid, storeid) values (?, ?)", {zhang, van});
    acc().exec("update st_draw set salesmanid = ? where billcode = 'TF1'", {li});
    const QString mine = " and a.storeid=" + QString::number(van), him = " and a.salesmanid=" + QString::number(zhang),
                  other = " and a.salesmanid=" + QString::number(li);
    const QStringList figures = {"by_name", "by_d1", "by_d2", "by_d6", "by_d5", "by_d7", "by_d3", "by_d4"};
    EXPECT_EQ(rows(report(10, {mine, him, "", ""}), figures), (QStringList{"P1|10|2|3|4|1|3|1"}));
    EXPECT_TRUE(report(10, {mine, other, "", ""}).rows.isEmpty());
    const RowPacket lines = report(11, {mine, him, "", " and a.goodsid=" + QString::number(part)});
    EXPECT_EQ(rows(lines, {"by_billtype", "by_inout_qty", "by_salesman"}).filter("退废品"),
              QStringList{"退废品|3|张师傅"});
    // A line of a work order without technicians counts for the waste return's staff member.
    acc().exec("delete from aa_worktechnician");
    EXPECT_EQ(rows(report(10, {mine, other, "", ""}), figures), (QStringList{"P1|0|0|0|0|0|3|0"}));
}

// The waste of an in-warranty use is owed back whether the work order is an
// installation's or a repair's, as 退废品 takes back either.
TEST_P(ServiceStockReports, TheWasteOfAnInstallationsInWarrantyUseIsOwedToo)
{
    const qint64 fitted = use(workOrder(0, install, "PG4", "2026-06-13 00:00:00"), part, 2, 1, 0);
    const QString mine = " and a.storeid=" + QString::number(van), him = " and a.salesmanid=" + QString::number(zhang);
    const QStringList figures = {"by_name", "by_d5", "by_d3", "by_d4"};
    EXPECT_EQ(rows(report(10, {mine, him, "", ""}), figures), (QStringList{"P1|6|3|3"}));
    const qint64 waste = acc().insert("insert into st_draw (billcode, billdate, billtype, salesmanid, billstate) "
                                      "values ('TF2', '2026-06-16 00:00:00', 2, ?, 1)",
                                      {zhang}, "drawid");
    acc().exec("insert into st_drawdetail (drawid, goodsid, qty, referbilltype, referbillid) values (?, ?, 1, 1, ?)",
               {waste, part, fitted});
    EXPECT_EQ(rows(report(10, {mine, him, "", ""}), figures), (QStringList{"P1|6|4|2"}));
}

TEST_P(ServiceStockReports, AmountsAreWithheldUnder2702602)
{
    actAs(operatorWith(QStringList{"2702602"} + kReportWindows));
    const RowPacket summary = report(14, {"", "", "", ""});
    ASSERT_EQ(summary.rows.size(), 1);
    EXPECT_TRUE(summary.value(0, "by_inout_amt").isNull());
    EXPECT_DOUBLE_EQ(summary.value(0, "by_inout_qty").toDouble(), 3);
    qint32 st = 0;
    report(15, {"", "", " and a.amount>0", ""}, &st);
    EXPECT_EQ(st, E_FAIL_);
}

// A period reads the draws and the work orders of its days by their date indexes: years
// of older draws and service lines add nothing to what SQLite runs for June, and the
// rows and sums stay those of June.
TEST_P(ServiceStockReports, APeriodReadsOnlyTheDrawsAndWorkOrdersOfItsDays)
{
    const QString june = " and a.billdate>='2026-06-01' and a.billdate<='2026-06-30'";
    const QString mine = " and a.storeid=" + QString::number(van), him = " and a.salesmanid=" + QString::number(zhang);
    const QList<QStringList> requests = {{mine, him, "", june},
                                         {mine, him, "", june + " and a.goodsid=" + QString::number(part)},
                                         {"", "", "", june},
                                         {"", "", june, ""}};
    const int numbers[] = {10, 11, 14, 15};
    QList<RowPacket> before;
    QList<qint64> stepsBefore;
    for (int i = 0; i < requests.size(); ++i) {
        const StepCount count(acc());
        before << report(numbers[i], requests[i]);
        stepsBefore << count.steps();
        EXPECT_FALSE(before.last().rows.isEmpty()) << numbers[i];
    }
    // 3,000 audited draws and 3,000 work orders with an outside purchase and a use from
    // the van each, 500 of each on a day of each year from 2020 to 2025.
    for (int year = 2020; year <= 2025; ++year) {
        const QDateTime day(QDate(year, 6, 3), QTime(9, 0));
        acc().exec("insert into st_draw (billcode, billdate, billtype, outstoreid, instoreid, salesmanid, billstate) "
                   "with recursive n(i) as (select 1 union all select i + 1 from n where i < 500) "
                   "select 'OLD', ?, 0, ?, ?, ?, 1 from n",
                   {day, company, van, zhang});
        acc().exec("insert into aa_workdetail (billtype, referbillid, billcode, billdate, billstate) "
                   "with recursive n(i) as (select 1 union all select i + 1 from n where i < 500) "
                   "select 1, ?, 'OLD', ?, 3 from n",
                   {repair, day});
    }
    acc().exec("insert into st_drawdetail (drawid, goodsid, qty, goodsamount) select drawid, ?, 1, 10 from st_draw "
               "where billcode = 'OLD'",
               {part});
    acc().exec(
        "insert into aa_goodsdetail (workdetailid, storeid, goodsid, qty, costprice, chargeflag, outbuy, outflag) "
        "select workdetailid, null, ?, 1, 10, 0, 1, 0 from aa_workdetail where billcode = 'OLD'",
        {pipe});
    acc().exec(
        "insert into aa_goodsdetail (workdetailid, storeid, goodsid, qty, costprice, chargeflag, outbuy, outflag) "
        "select workdetailid, ?, ?, 1, 10, 0, 0, 1 from aa_workdetail where billcode = 'OLD'",
        {van, part});
    for (int i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(numbers[i]);
        const StepCount count(acc());
        const RowPacket after = report(numbers[i], requests[i]);
        const qint64 steps = count.steps();
        EXPECT_EQ(after.rows, before[i].rows);
        EXPECT_LE(steps, 2 * stepsBefore[i] + 2000) << "before the old lines " << stepsBefore[i] << " steps";
    }
    // Without a period every year counts.
    EXPECT_EQ(rows(report(14, {"", "", "", ""}), {"by_name", "by_inout_qty"}), (QStringList{"P2|3003"}));
}

// The draw reports of a period of audit days (审核日期) read the requisitions audited on
// those days by their audit date's index: years of requisitions audited before add
// nothing to what SQLite runs, and the rows stay those of June 20; PostgreSQL, told to
// avoid full scans, walks that index.
TEST_P(ServiceStockReports, APeriodOfAuditDaysReadsOnlyTheRequisitionsOfItsDays)
{
    acc().exec("update st_draw set empdate = '2026-06-20 10:00:00' where billstate = 1");
    const QString audited =
        " and (convert(varchar,a.empdate,23)>='2026-06-20' and convert(varchar,a.empdate,23)<='2026-06-20')";
    const QString mine = " and a.storeid=" + QString::number(van), him = " and a.salesmanid=" + QString::number(zhang);
    const QList<QStringList> requests = {{mine, him, "", audited},
                                         {mine, him, "", audited + " and a.goodsid=" + QString::number(part)}};
    const int numbers[] = {10, 11};
    expectTheSameRowsInFewSteps(
        acc(), int(requests.size()), [&](int i) { return report(numbers[i], requests[i]); },
        [&] {
            // 6,000 audited requisitions of one line each, 1,000 billed and audited on a
            // day of each year from 2020 to 2025.
            for (int year = 2020; year <= 2025; ++year)
                acc().exec("insert into st_draw (billcode, billdate, empdate, billtype, outstoreid, instoreid, "
                           "salesmanid, billstate) "
                           "with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000) "
                           "select 'OLD', ?, ?, 0, ?, ?, ?, 1 from n",
                           {QDateTime(QDate(year, 6, 3), QTime(9, 0)), QDateTime(QDate(year, 6, 20), QTime(9, 0)),
                            company, van, zhang});
            acc().exec("insert into st_drawdetail (drawid, goodsid, qty, goodsamount) select drawid, ?, 1, 10 "
                       "from st_draw where billcode = 'OLD'",
                       {part});
        });
    expectThePlanUses(acc(), "st_draw",
                      "select count(*) from st_draw h where h.billstate = 1 and h.billtype = 0 and "
                      "h.empdate >= '2026-06-20' and h.empdate < '2026-06-21'",
                      "st_draw_auditdate");
}

// The outside purchases and the uses of a period of audit days (审核日期) read the goods
// lines of the orders audited on those days, whatever their state, by the orders' audit
// date indexes: years of installation and repair orders audited before add nothing to
// what SQLite runs, and the rows stay those of June 20; PostgreSQL, told to avoid full
// scans, walks those indexes.
TEST_P(ServiceStockReports, APeriodOfAuditDaysReadsOnlyTheWorkOrdersOfItsOrders)
{
    acc().exec("update rp_repair set empdate = '2026-06-20 10:00:00'");
    acc().exec("update is_install set empdate = '2026-06-20 11:00:00'");
    const QString audited =
        " and (convert(varchar,a.empdate,23)>='2026-06-20' and convert(varchar,a.empdate,23)<='2026-06-20')";
    const QString mine = " and a.storeid=" + QString::number(van), him = " and a.salesmanid=" + QString::number(zhang);
    const QList<QStringList> requests = {
        {"", "", "", audited}, {"", "", audited, ""}, {mine, him, "", audited}, {mine, him, "", audited}};
    const int numbers[] = {14, 15, 10, 11};
    expectTheSameRowsInFewSteps(
        acc(), int(requests.size()), [&](int i) { return report(numbers[i], requests[i]); },
        [&] {
            // 3,000 repair and 3,000 installation orders of one work order each, with an
            // outside purchase and a use from the van, 500 of each billed and audited on
            // a day of each year from 2020 to 2025, in states other than cancelled.
            for (const auto &[table, key, kind] :
                 {std::tuple{"rp_repair", "repairid", 1}, std::tuple{"is_install", "installid", 0}}) {
                for (int year = 2020; year <= 2025; ++year) {
                    const QDateTime day(QDate(year, 6, 20), QTime(9, 0));
                    acc().exec(QStringLiteral("insert into %1 (billcode, billdate, empdate, billstate) "
                                              "with recursive n(i) as (select 1 union all select i + 1 from n where "
                                              "i < 500) select 'OLD', ?, ?, i % 4 from n")
                                   .arg(QString::fromLatin1(table)),
                               {day, day});
                }
                acc().exec(QStringLiteral("insert into aa_workdetail (billtype, referbillid, billcode, billdate, "
                                          "billstate) select ?, %2, 'OLD', billdate, 3 from %1 where billcode = 'OLD'")
                               .arg(QString::fromLatin1(table), QString::fromLatin1(key)),
                           {kind});
            }
            acc().exec("insert into aa_goodsdetail (workdetailid, storeid, goodsid, qty, costprice, chargeflag, "
                       "outbuy, outflag) select workdetailid, null, ?, 1, 10, 0, 1, 0 from aa_workdetail "
                       "where billcode = 'OLD'",
                       {pipe});
            acc().exec("insert into aa_goodsdetail (workdetailid, storeid, goodsid, qty, costprice, chargeflag, "
                       "outbuy, outflag) select workdetailid, ?, ?, 1, 10, 0, 0, 1 from aa_workdetail "
                       "where billcode = 'OLD'",
                       {van, part});
        });
    for (const auto &[table, index] :
         {std::pair{"rp_repair", "rp_repair_anyauditdate"}, std::pair{"is_install", "is_install_anyauditdate"}})
        expectThePlanUses(acc(), table,
                          QStringLiteral("select count(*) from %1 h where h.billstate <> 20 and h.empdate >= "
                                         "'2026-06-20' and h.empdate < '2026-06-21'")
                              .arg(QString::fromLatin1(table)),
                          index);
}

INSTANTIATE_TEST_SUITE_P(Backends, ServiceStockReports, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
