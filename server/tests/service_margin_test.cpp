// SPDX-License-Identifier: GPL-3.0-or-later
// The material cost and margin of repair and installation orders on both backends:
// an order registered and taken through its steps by the real methods (goods out of
// the store and back, goods bought outside, a cancelled work order, the extra cost,
// the information fee, the settlements) carries the cost and margin the server worked
// out, its report and its list show them, and no client write sets them; the orders an
// account set held before get theirs once.
#include "common/protocol.h"
#include "platform/testing/backends.h"
#include "platform/testing/pgcluster.h"
#include "server/core/openlines.h"
#include "server/core/schema.h"
#include "server/core/testing/methodtest.h"

#include <functional>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

// What the two kinds differ in: method kind, table, registration mode column, list
// query, report family, work-order kind and their steps' action codes.
struct Kind {
    const char *name;
    int kind;
    const char *table, *key, *modeColumn;
    int list, family;
    int infoFee, otherCost, dispatched, back, settle, provider, toAudit, pass, ended;
};
const Kind kKinds[] = {
    {"repair", 1, "rp_repair", "repairid", "repairmodeid", 89, 5, 3, 4, 8, 21, 11, 12, 23, 26, 4},
    {"installation", 0, "is_install", "installid", "installmodeid", 75, 6, 3, 4, 5, 16, 6, 7, 18, 21, 3},
};

class ServiceMarginTest : public MethodTest {
protected:
    void prepare() override
    {
        repairMode = acc().insert("insert into aa_repairmode (name, qc) values ('上门', 0)", {}, "repairmodeid");
        installMode = acc().insert("insert into aa_installmode (name) values ('上门')", {}, "installmodeid");
        customer = acc().insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
        provider = acc().insert(
            "insert into aa_company (name, provider, ichargeflag1, specialrepair) values ('厂商甲', 1, 1, 1)", {},
            "companyid");
        for (int i = 1; i <= 2; ++i)
            acc().insert("insert into aa_cancel (name) values (?)", {QStringLiteral("原因%1").arg(i)}, "cancelid");
        const qint64 account =
            acc().insert("insert into aa_chargeaccount (name) values ('现金')", {}, "chargeaccountid");
        chargeType = acc().insert("insert into aa_chargetype (name, chargeaccountid) values ('现金', ?)", {account},
                                  "chargetypeid");
        store = acc().insert("insert into aa_store (name) values ('总仓')", {}, "storeid");
        goods = acc().insert("insert into aa_goods (tablecode, name, sprice) values ('G1', '皮带', 30)", {}, "goodsid");
        service = acc().insert(
            "insert into aa_service (tablecode, name, customeramount, typeflag) values ('S1', '清洗', 40, 2)", {},
            "serviceid");
        technician = acc().insert("insert into aa_staff (tablecode, name, technician) values ('T1', '技术员甲', 1)", {},
                                  "staffid");
        // Ten on hand at 12.5 each.
        acc().exec("insert into aa_partstore (goodsid, storeid, stock, costprice) values (?, ?, 10, 12.5)",
                   {goods, store});
    }

    qint64 registered(const Kind &k)
    {
        const QStringList columns = {"billdate", "customerid", "billtype", k.modeColumn};
        const QStringList values = {"'2026-06-05 09:00:00'", QString::number(customer), "0",
                                    QString::number(k.kind == 1 ? repairMode : installMode)};
        const Answer a = call(ISRP_CreateBill, {texts({QString::number(k.kind), "1", "1"}), texts({columns.join(',')}),
                                                texts({values.join(',')}), QVariant()});
        EXPECT_EQ(a.status, S_OK_) << a.result.join('|').toStdString();
        const qint64 id = a.result.value(2).toLongLong();
        // The manufacturer comes with the order editor.
        const Answer e = step(k, id, 0, QStringLiteral("providerid=%1").arg(provider));
        EXPECT_EQ(e.status, S_OK_) << e.result.value(0).toStdString();
        return id;
    }

    Answer step(const Kind &k, qint64 id, int action, const QString &set = QString())
    {
        return call(ISRP_EditBill, {texts({QString::number(k.kind), set.isEmpty() ? "0" : "2", QString::number(id), set,
                                           "1", QString::number(action)}),
                                    QVariant()});
    }

    // DP_EditBill1: a new work order of the order with a 40 service line for the
    // customer and one goods line (qty, price 20, no tax, outbuy, cost price).
    qint64 workOrder(const Kind &k, qint64 id, const char *qty, int outbuy, const char *costPrice)
    {
        const QString line = QStringLiteral("%1,%2,0,%3,20,0,%4,%5")
                                 .arg(store)
                                 .arg(goods)
                                 .arg(QString::fromLatin1(qty))
                                 .arg(outbuy)
                                 .arg(QString::fromLatin1(costPrice));
        const Answer a =
            dispatch({QString::number(k.kind), "1", "0", "billdate,opid,worktypeid,billtype,referbillid",
                      QStringLiteral("'2026-06-05 10:00:00',1,null,%1,%2").arg(k.kind).arg(id), "3", "1", "0"},
                     {"1", "1", "1"},
                     {"technicianid", QString::number(technician), "", "", "",
                      "serviceid,chargeflag,oldamount,disc,newamount", QString::number(service) + ",0,40,1,40", "", "",
                      "", "storeid,goodsid,chargeflag,qty,newprice,taxrate,outbuy,costprice", line, "", "", ""},
                     {}, {});
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << fx->errorLogLines().join('\n').toStdString();
        return count("select max(workdetailid) from aa_workdetail");
    }
    Answer dispatch(const QStringList &header, const QStringList &insCount, const QStringList &ins,
                    const QStringList &updCount, const QStringList &upd)
    {
        const QStringList none{"0", "0", "0"};
        return call(DP_EditBill1, {texts(header), texts(insCount.isEmpty() ? none : insCount), texts(ins),
                                   texts(updCount.isEmpty() ? none : updCount), texts(upd), texts(none),
                                   texts(QStringList()), QVariant()});
    }
    Answer changeQty(const Kind &k, qint64 work, const char *qty)
    {
        const qint64 line = count("select goodsdetailid from aa_goodsdetail where workdetailid = ?", {work});
        return dispatch({QString::number(k.kind), "0", QString::number(work), "", "", "3", "1", "1"}, {}, {},
                        {"0", "0", "1"},
                        {QStringLiteral("qty=%1").arg(QString::fromLatin1(qty)), "", "",
                         QStringLiteral("goodsdetailid=%1").arg(line)});
    }
    Answer cancelWork(const Kind &k, qint64 work)
    {
        return dispatch(
            {QString::number(k.kind), "2", QString::number(work), "", "cancelid=2,uncomment='重派'", "0", "1", "3"}, {},
            {}, {}, {});
    }

    // The order's material cost and margin.
    std::pair<double, double> margin(const Kind &k, qint64 id)
    {
        const RowPacket r = acc().query(QStringLiteral("select goodscostamount, profitamount from %1 where %2 = ?")
                                            .arg(QString::fromLatin1(k.table), QString::fromLatin1(k.key)),
                                        {id});
        return {r.rows.value(0).value(0).toDouble(), r.rows.value(0).value(1).toDouble()};
    }

    qint64 repairMode = 0, installMode = 0, customer = 0, provider = 0, chargeType = 0, store = 0, goods = 0,
           service = 0, technician = 0;
};

// One order of each kind through its steps: after each, the cost of the goods its live
// work orders used and what is left of its charges after the three costs.
TEST_P(ServiceMarginTest, CostAndMarginFollowTheGoodsSettlementsAndCosts)
{
    for (const Kind &k : kKinds) {
        SCOPED_TRACE(k.name);
        const qint64 id = registered(k);
        ASSERT_GT(id, 0);
        EXPECT_EQ(margin(k, id), std::make_pair(0.0, 0.0));

        // Three from the store (nothing left it yet), two bought outside at 8. What the
        // customer owes follows the lines before the settlement: 40 + 60, then 40 + 40.
        const qint64 fromStore = workOrder(k, id, "3", 0, "0");
        EXPECT_EQ(margin(k, id), std::make_pair(0.0, 100.0));
        workOrder(k, id, "2", 1, "8");
        EXPECT_EQ(margin(k, id), std::make_pair(16.0, 180.0 - 16));
        {
            // The settlement dialog reads these before anything is settled.
            const RowPacket owed = acc().query(QStringLiteral("select customerserviceamount, customergoodsamount, "
                                                              "customertotalamount from %1 where %2 = ?")
                                                   .arg(QString::fromLatin1(k.table), QString::fromLatin1(k.key)),
                                               {id});
            EXPECT_DOUBLE_EQ(owed.rows.value(0).value(0).toDouble(), 80);
            EXPECT_DOUBLE_EQ(owed.rows.value(0).value(1).toDouble(), 100);
            EXPECT_DOUBLE_EQ(owed.rows.value(0).value(2).toDouble(), 180);
        }
        // A work order cancelled takes its goods out of the cost and its lines out of what
        // the customer owes.
        const qint64 dropped = workOrder(k, id, "1", 1, "100");
        EXPECT_EQ(margin(k, id), std::make_pair(116.0, 240.0 - 116));
        {
            const Answer a = cancelWork(k, dropped);
            ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        }
        EXPECT_EQ(margin(k, id), std::make_pair(16.0, 180.0 - 16));

        ASSERT_EQ(step(k, id, k.otherCost, "othercostamount=5").status, S_OK_);
        EXPECT_EQ(margin(k, id), std::make_pair(16.0, 180.0 - 21));
        ASSERT_EQ(step(k, id, k.infoFee, "providerinfoamount=7").status, S_OK_);
        EXPECT_EQ(margin(k, id), std::make_pair(16.0, 180.0 - 28));

        // Dispatch done: three leave at the store's 12.5.
        ASSERT_EQ(step(k, id, k.dispatched).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        EXPECT_EQ(margin(k, id), std::make_pair(53.5, 180.0 - 65.5));

        // Back to dispatch the goods come back; one of the three is used in the end.
        ASSERT_EQ(step(k, id, k.back).status, S_OK_);
        EXPECT_EQ(margin(k, id), std::make_pair(16.0, 180.0 - 28));
        {
            const Answer a = changeQty(k, fromStore, "1");
            ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        }
        ASSERT_EQ(step(k, id, k.dispatched).status, S_OK_);
        EXPECT_EQ(margin(k, id), std::make_pair(28.5, 140.0 - 40.5));
        EXPECT_DOUBLE_EQ(
            acc().scalar("select stock from aa_partstore where goodsid = ? and storeid = ?", {goods, store}).toDouble(),
            9 - (k.kind == 1 ? 0 : 1));

        // The customer pays 40 + 20 and 40 + 40 of the live work orders and 10 other: 150;
        // the manufacturer its other 20.
        const QString set = QStringLiteral("invoiceid=null,invoiceno='',chargetypeid=%1,chargedate='2026-06-05',"
                                           "customerotheramount=10,customerpayamount=0,customerdiscamount=0")
                                .arg(chargeType);
        const Answer c = call(ISRP_Charge, {texts({QString::number(k.kind), "1", "1", QString::number(k.settle)}),
                                            texts({set, QString::number(id)}), QVariant()});
        ASSERT_EQ(c.status, S_OK_) << c.result.join('|').toStdString();
        EXPECT_EQ(margin(k, id), std::make_pair(28.5, 150 - 28.5 - 12));
        const Answer p = step(k, id, k.provider,
                              "providerotheramount=20,providerroadsubsidyamount=0,providercarfareamount=0,"
                              "providerdiscamount=0,providerchargedate='2026-06-20',strongcharge=1");
        ASSERT_EQ(p.status, S_OK_) << p.result.value(0).toStdString();
        EXPECT_EQ(margin(k, id), std::make_pair(28.5, 170 - 28.5 - 12));

        // The audit's commission counts the goods at the margin's cost, never at the cost
        // price typed on the line (0 for the goods from the store): 配件成本 28.5 and
        // 业务毛利 170 - 28.5 - 5.
        acc().exec(QStringLiteral("update aa_staff set %1 = '<配件成本>*1000+<业务毛利>' where staffid = ?")
                       .arg(k.kind == 1 ? "rpformula" : "isformula"),
                   {technician});
        ASSERT_EQ(step(k, id, k.toAudit).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        EXPECT_DOUBLE_EQ(acc()
                             .scalar("select amount from aa_dispatchdetail where referbilltype = ? and referbillid = ? "
                                     "and staffid = ? and autoflag = 1",
                                     {k.kind == 1 ? 2 : 1, id, technician})
                             .toDouble(),
                         28500 + 136.5);
        ASSERT_EQ(step(k, id, k.pass).status, S_OK_);
        EXPECT_EQ(count(QStringLiteral("select billstate from %1 where %2 = ?")
                            .arg(QString::fromLatin1(k.table), QString::fromLatin1(k.key)),
                        {id}),
                  k.ended);
        EXPECT_EQ(margin(k, id), std::make_pair(28.5, 129.5));

        // The order list and the report per customer show them.
        ASSERT_EQ(call(AA_Query, {texts({"0", "0", QString::number(k.list), "1",
                                         QStringLiteral(" a.%1=%2").arg(QString::fromLatin1(k.key)).arg(id)}),
                                  QVariant()})
                      .status,
                  S_OK_);
        const RowPacket &listed = fx->session().queryClt;
        ASSERT_EQ(listed.rows.size(), 1);
        EXPECT_DOUBLE_EQ(listed.value(0, QStringLiteral("goodscostamount")).toDouble(), 28.5);
        EXPECT_DOUBLE_EQ(listed.value(0, QStringLiteral("profitamount")).toDouble(), 129.5);
        fx->session().queryClt = RowPacket();
        ASSERT_EQ(call(RE_AllReport,
                       {texts({QString::number(k.family), "2", "", "",
                               QStringLiteral(" and a.%1=%2").arg(QString::fromLatin1(k.key)).arg(id), "", ""})},
                       kNoResult)
                      .status,
                  S_OK_)
            << fx->errorLogLines().join('\n').toStdString();
        const RowPacket &report = fx->session().queryClt;
        ASSERT_EQ(report.rows.size(), 1);
        EXPECT_DOUBLE_EQ(report.value(0, QStringLiteral("by_profit")).toDouble(), 129.5);
        EXPECT_DOUBLE_EQ(report.value(0, QStringLiteral("by_cost_goodsamt")).toDouble(), 28.5);
    }
}

// No client write names the two columns: the generic writes, a change text, a
// registration; the stored figures stay the server's.
// The manufacturer's fee for a repair sent back to him is a cost of the repair: its
// settlement takes it off the margin.
// A goods line's 外购 is stored as 1 or 0: a ticked box sent as -1 (or any number but 0)
// is bought outside, on a new line and on a change of one. A line holding -1 was taken
// out of its store by no dispatch done (the lines without 外购) and counted in no
// material cost (the lines with it): its goods were given away at no cost.
TEST_P(ServiceMarginTest, AGoodsLineTickedAsBoughtOutsideIsBoughtOutside)
{
    for (const Kind &k : kKinds) {
        SCOPED_TRACE(k.name);
        const qint64 id = registered(k);
        ASSERT_GT(id, 0);
        const qint64 ticked = workOrder(k, id, "2", -1, "8");
        const auto outbuy = [&](qint64 work) {
            return acc().scalar("select outbuy from aa_goodsdetail where workdetailid = ?", {work}).toInt();
        };
        EXPECT_EQ(outbuy(ticked), 1);
        EXPECT_EQ(margin(k, id).first, 16.0);

        const qint64 fromStore = workOrder(k, id, "1", 0, "5");
        const qint64 line = count("select goodsdetailid from aa_goodsdetail where workdetailid = ?", {fromStore});
        const Answer changed =
            dispatch({QString::number(k.kind), "0", QString::number(fromStore), "", "", "3", "1", "1"}, {}, {},
                     {"0", "0", "1"}, {"outbuy=2", "", "", QStringLiteral("goodsdetailid=%1").arg(line)});
        ASSERT_EQ(changed.status, S_OK_) << changed.result.value(0).toStdString();
        EXPECT_EQ(outbuy(fromStore), 1);
        EXPECT_EQ(margin(k, id).first, 21.0);

        // Dispatch done takes nothing out of the store: both lines were bought outside.
        ASSERT_EQ(step(k, id, k.dispatched).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        EXPECT_DOUBLE_EQ(
            acc().scalar("select stock from aa_partstore where goodsid = ? and storeid = ?", {goods, store}).toDouble(),
            10);
        EXPECT_EQ(margin(k, id).first, 21.0);
    }
}

TEST_P(ServiceMarginTest, TheFactoryFeeIsACostOfTheRepair)
{
    const Kind &k = kKinds[0];
    const qint64 id = registered(k);
    ASSERT_GT(id, 0);
    acc().exec("update rp_repair set backstate = 3 where repairid = ?", {id}); // the machine came back
    const Answer fee = step(k, id, 6, "backamount=10");
    ASSERT_EQ(fee.status, S_OK_) << fee.result.value(0).toStdString();
    EXPECT_EQ(margin(k, id), std::make_pair(0.0, -10.0));
}

// 上门里程 gives the manufacturer's road subsidy of the band the road falls in: it is part
// of what the manufacturer owes and of the margin at once, before anything is settled.
TEST_P(ServiceMarginTest, TheRoadSubsidyOfTheMileageIsOwedByTheManufacturer)
{
    acc().exec("insert into aa_roadsubsidy (providerid, startroad, endroad, subsidyamount) values (?, 0, 10, 5)",
               {provider});
    acc().exec("insert into aa_roadsubsidy (providerid, startroad, endroad, subsidyamount) values (?, 10, 30, 12)",
               {provider});
    for (const Kind &k : kKinds) {
        SCOPED_TRACE(k.name);
        const qint64 id = registered(k);
        ASSERT_GT(id, 0);
        workOrder(k, id, "1", 1, "5"); // the customer owes 40 + 20, the goods cost 5
        const struct {
            const char *road;
            double subsidy;
        } roads[] = {{"15", 12}, {"3", 5}, {"50", 0}};
        for (const auto &r : roads) {
            SCOPED_TRACE(r.road);
            const Answer a = step(k, id, 2, QStringLiteral("road=%1").arg(QString::fromLatin1(r.road)));
            ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
            EXPECT_DOUBLE_EQ(count(QStringLiteral("select providertotalamount * 100 from %1 where %2 = ?")
                                       .arg(QString::fromLatin1(k.table), QString::fromLatin1(k.key)),
                                   {id}) /
                                 100.0,
                             r.subsidy);
            EXPECT_EQ(margin(k, id), std::make_pair(5.0, 60.0 + r.subsidy - 5));
        }
    }
}

// The road subsidy belongs to the order's manufacturer: the order editor naming another
// manufacturer after 上门里程 gives the subsidy of that one's band (none without a band,
// none without a manufacturer), in what the manufacturer owes and in the margin. Before
// any mileage there is none, whatever the bands from 0.
TEST_P(ServiceMarginTest, AnotherManufacturerTakesItsOwnRoadSubsidy)
{
    const qint64 second =
        acc().insert("insert into aa_company (name, provider, ichargeflag1, specialrepair) values ('厂商乙', 1, 1, 1)",
                     {}, "companyid");
    const qint64 bandless =
        acc().insert("insert into aa_company (name, provider, ichargeflag1, specialrepair) values ('厂商丙', 1, 1, 1)",
                     {}, "companyid");
    acc().exec("insert into aa_roadsubsidy (providerid, startroad, endroad, subsidyamount) values (?, 0, 30, 12)",
               {provider});
    acc().exec("insert into aa_roadsubsidy (providerid, startroad, endroad, subsidyamount) values (?, 0, 10, 3), "
               "(?, 10, 20, 7)",
               {second, second});
    for (const Kind &k : kKinds) {
        SCOPED_TRACE(k.name);
        const qint64 id = registered(k);
        ASSERT_GT(id, 0);
        workOrder(k, id, "1", 1, "5"); // the customer owes 40 + 20, the goods cost 5
        // No mileage entered yet: the manufacturer named at registration gives nothing.
        ASSERT_EQ(step(k, id, 0, QStringLiteral("providerid=%1").arg(second)).status, S_OK_);
        ASSERT_EQ(step(k, id, 0, QStringLiteral("providerid=%1").arg(provider)).status, S_OK_);
        EXPECT_EQ(margin(k, id), std::make_pair(5.0, 60.0 - 5));
        ASSERT_EQ(step(k, id, 2, "road=15").status, S_OK_);
        const struct {
            QString set;
            double subsidy;
        } changes[] = {{QStringLiteral("providerid=%1").arg(second), 7},
                       {QStringLiteral("providerid=%1").arg(bandless), 0},
                       {QStringLiteral("providerid=%1").arg(provider), 12},
                       {QStringLiteral("remark='换人'"), 12},
                       {QStringLiteral("providerid=null"), 0}};
        for (const auto &c : changes) {
            SCOPED_TRACE(c.set.toStdString());
            const Answer a = step(k, id, 0, c.set);
            ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
            const QString of =
                QStringLiteral(" from %1 where %2 = ?").arg(QString::fromLatin1(k.table), QString::fromLatin1(k.key));
            EXPECT_EQ(count("select providerroadsubsidyamount * 100" + of, {id}), qint64(c.subsidy * 100));
            EXPECT_EQ(count("select providertotalamount * 100" + of, {id}), qint64(c.subsidy * 100));
            EXPECT_EQ(margin(k, id), std::make_pair(5.0, 60.0 + c.subsidy - 5));
        }
    }
}

// Cancelling an order cancels its open work orders: their lines are owed no more and
// their goods cost nothing, as when each is cancelled alone; a completed work order
// stays with its lines.
TEST_P(ServiceMarginTest, CancellingTheOrderTakesItsOpenWorkOrdersOutOfWhatIsOwed)
{
    for (const Kind &k : kKinds) {
        SCOPED_TRACE(k.name);
        const qint64 id = registered(k);
        ASSERT_GT(id, 0);
        workOrder(k, id, "2", 1, "8");                  // open: 40 + 40 owed, 16 cost
        const qint64 done = workOrder(k, id, "1", 1, "5"); // completed: 40 + 20 owed, 5 cost
        const Answer completed =
            dispatch({QString::number(k.kind), "2", QString::number(done), "", "enddate='2026-06-05 12:00:00'", "0",
                      "1", "2"},
                     {}, {}, {}, {});
        ASSERT_EQ(completed.status, S_OK_) << completed.result.value(0).toStdString();
        EXPECT_EQ(margin(k, id), std::make_pair(21.0, 140.0 - 21));

        const Answer cancelled = step(k, id, 100, "cancelid=1,uncomment='不要了'");
        ASSERT_EQ(cancelled.status, S_OK_) << cancelled.result.value(0).toStdString();
        const RowPacket owed = acc().query(QStringLiteral("select customerserviceamount, customergoodsamount, "
                                                          "customertotalamount from %1 where %2 = ?")
                                               .arg(QString::fromLatin1(k.table), QString::fromLatin1(k.key)),
                                           {id});
        EXPECT_DOUBLE_EQ(owed.rows.value(0).value(0).toDouble(), 40);
        EXPECT_DOUBLE_EQ(owed.rows.value(0).value(1).toDouble(), 20);
        EXPECT_DOUBLE_EQ(owed.rows.value(0).value(2).toDouble(), 60);
        EXPECT_EQ(margin(k, id), std::make_pair(5.0, 60.0 - 5));
    }
}

// The goods of an order's work orders hold stock of their store until dispatch done
// takes them out; an order cancelled in dispatch never takes out those of its completed
// work orders, and holds nothing from the cancel on (also while it waits for the audit).
TEST_P(ServiceMarginTest, CancellingTheOrderReleasesTheStockItsWorkOrdersHeld)
{
    auto held = [&] {
        return openlines::perGoodsAndStore(acc(), openlines::Kind::Reserved, {goods})
            .value({goods, store})
            .toString();
    };
    for (const Kind &k : kKinds) {
        SCOPED_TRACE(k.name);
        const qint64 id = registered(k);
        ASSERT_GT(id, 0);
        const qint64 done = workOrder(k, id, "2", 0, "0");
        workOrder(k, id, "1", 0, "0");
        const Answer completed =
            dispatch({QString::number(k.kind), "2", QString::number(done), "", "enddate='2026-06-05 12:00:00'", "0",
                      "1", "2"},
                     {}, {}, {}, {});
        ASSERT_EQ(completed.status, S_OK_) << completed.result.value(0).toStdString();
        EXPECT_EQ(held(), QStringLiteral("3"));

        const Answer cancelled = step(k, id, 100, "cancelid=1,uncomment='不要了'");
        ASSERT_EQ(cancelled.status, S_OK_) << cancelled.result.value(0).toStdString();
        EXPECT_EQ(held(), QStringLiteral("0")) << "the order waits for its audit, its goods never leave";
        ASSERT_EQ(step(k, id, k.pass).status, S_OK_);
        EXPECT_EQ(held(), QStringLiteral("0"));
    }
}

TEST_P(ServiceMarginTest, ClientsNeverWriteCostOrMargin)
{
    for (const Kind &k : kKinds) {
        SCOPED_TRACE(k.name);
        const qint64 id = registered(k);
        ASSERT_GT(id, 0);
        ASSERT_EQ(step(k, id, k.otherCost, "othercostamount=5").status, S_OK_);
        const QString key = QStringLiteral("%1=%2").arg(QString::fromLatin1(k.key)).arg(id);
        const QString table = QString::fromLatin1(k.table);
        struct Case {
            const char *what;
            std::function<Answer()> write;
        };
        const Case cases[] = {
            {"generic update",
             [&] {
                 return call(AA_Update1, {texts({table, "profitamount=999", "", "", key, "0"}), QVariant()});
             }},
            {"generic update beside the cancel reason",
             [&] {
                 return call(AA_Update1,
                             {texts({table, "uncomment='x',goodscostamount=1", "", "", key, "0"}), QVariant()});
             }},
            {"change text", [&] { return step(k, id, k.otherCost, "othercostamount=6,profitamount=999"); }},
            {"change text of the cost", [&] { return step(k, id, k.otherCost, "goodscostamount=1"); }},
            {"registration",
             [&] {
                 return call(ISRP_CreateBill, {texts({QString::number(k.kind), "1", "1"}),
                                               texts({QStringLiteral("billdate,customerid,billtype,%1,profitamount")
                                                          .arg(QString::fromLatin1(k.modeColumn))}),
                                               texts({QStringLiteral("'2026-06-05 09:00:00',%1,0,%2,999")
                                                          .arg(customer)
                                                          .arg(k.kind == 1 ? repairMode : installMode)}),
                                               QVariant()});
             }},
        };
        const qint64 orders = count(QStringLiteral("select count(*) from %1").arg(table));
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(c.write().status, E_FAIL_);
            EXPECT_EQ(margin(k, id), std::make_pair(0.0, -5.0));
        }
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(table)), orders);
        EXPECT_EQ(count(QStringLiteral("select othercostamount from %1 where %2").arg(table, key)), 5);
    }
}

class ServiceMarginMigrationTest : public ::testing::TestWithParam<db::Backend> {};

// An account set's orders from before the margins were kept get theirs from the goods
// their live work orders used and their totals.
TEST_P(ServiceMarginMigrationTest, StoredOrdersGetTheirCostAndMarginOnce)
{
    QString why;
    db::ConnectionSettings s;
    if (!vendrel::testing::freshDatabase(GetParam(), "servicemargins", &s, &why))
        VENDREL_SKIP_OR_FAIL(GetParam(), why);
    auto db = db::Connection::open(s, db::uniqueConnectionName("servicemargins"));
    SchemaRegistry before;
    for (const SchemaStep *step : SchemaRegistry::instance().steps(SchemaTarget::AccountSet))
        if (step->id < QLatin1String("1370-service-order-margins"))
            before.add(*step);
    ASSERT_TRUE(applySchema(*db, SchemaTarget::AccountSet, before).ok());
    struct Order {
        const char *table, *key;
        int kind;
    } const orders[] = {{"rp_repair", "repairid", 1}, {"is_install", "installid", 0}};
    for (const Order &o : orders) {
        const qint64 id =
            db->insert(QStringLiteral("insert into %1 (billcode, billstate, customertotalamount, providertotalamount, "
                                      "othercostamount, providerinfoamount) values ('D1', 4, 150, 20, 5, 7)")
                           .arg(QString::fromLatin1(o.table)),
                       {}, QString::fromLatin1(o.key));
        if (o.kind == 1) // a repair's factory fee
            db->exec("update rp_repair set backamount = 4 where repairid = ?", {id});
        const auto work = [&](int state) {
            return db->insert("insert into aa_workdetail (billtype, billstate, referbillid) values (?, ?, ?)",
                              {o.kind, state, id}, "workdetailid");
        };
        const auto line = [&](qint64 w, const char *qty, int outbuy, const char *cost) {
            return db->insert(
                "insert into aa_goodsdetail (workdetailid, goodsid, qty, outbuy, costprice) values (?, 1, "
                "?, ?, ?)",
                {w, QString::fromLatin1(qty), outbuy, QString::fromLatin1(cost)}, "goodsdetailid");
        };
        const qint64 live = work(1), cancelled = work(20);
        // Two out at 12.5 each, one of them back; two bought outside at 8; the cancelled
        // work order's goods count for nothing.
        const qint64 out = line(live, "2", 0, "0");
        for (const char *qty : {"-2", "1"})
            db->exec(
                "insert into st_stockjournal (family, kind, billid, detailid, goodsid, storeid, qty, price, amount) "
                "values (50, ?, ?, ?, 1, 1, ?, 12.5, ? * 12.5)",
                {o.kind, id, out, QString::fromLatin1(qty), QString::fromLatin1(qty)});
        line(live, "2", 1, "8");
        line(cancelled, "1", 1, "100");
        const qint64 gone = line(cancelled, "3", 0, "0");
        db->exec("insert into st_stockjournal (family, kind, billid, detailid, goodsid, storeid, qty, price, amount) "
                 "values (50, ?, ?, ?, 1, 1, -3, 12.5, -37.5)",
                 {o.kind, id, gone});
    }
    const SchemaReport rep = applySchema(*db, SchemaTarget::AccountSet);
    ASSERT_TRUE(rep.ok()) << rep.failedStep.toStdString() << ": " << rep.error.toStdString();
    for (const Order &o : orders) {
        SCOPED_TRACE(o.table);
        const RowPacket r =
            db->query(QStringLiteral("select goodscostamount, profitamount from %1").arg(QString::fromLatin1(o.table)));
        ASSERT_EQ(r.rows.size(), 1);
        EXPECT_DOUBLE_EQ(r.rows[0].value(0).toDouble(), 28.5);
        EXPECT_DOUBLE_EQ(r.rows[0].value(1).toDouble(), 170 - 28.5 - 12 - (o.kind == 1 ? 4 : 0));
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, ServiceMarginMigrationTest,
                         ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

INSTANTIATE_TEST_SUITE_P(Backends, ServiceMarginTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
