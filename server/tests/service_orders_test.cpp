// SPDX-License-Identifier: GPL-3.0-or-later
// The service-order rules through the real methods on both backends: the states of
// repair, installation and engineering orders, what a change text may set, rights and
// data scope, settlements recomputed from the work-order lines, settlement batches
// that roll back as a whole, and the creation of orders.
#include "common/protocol.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

struct KindTable {
    const char *table, *key;
    int workBilltype;
};
const KindTable kTables[] = {{"is_install", "installid", 0}, {"rp_repair", "repairid", 1},
                             {"ep_engineering", "engineeringid", 2}};

class ServiceOrdersTest : public MethodTest {
protected:
    void prepare() override
    {
        plainMode = acc().insert("insert into aa_repairmode (name, qc) values ('上门', 0)", {}, "repairmodeid");
        qcMode = acc().insert("insert into aa_repairmode (name, qc) values ('送修', 1)", {}, "repairmodeid");
        provider = acc().insert("insert into aa_company (name, provider) values ('厂商甲', 1)", {}, "companyid");
        customer = acc().insert("insert into aa_company (name) values ('客户甲')", {}, "companyid");
    }

    // An order of a kind in a state; `set` names further columns ("providerid = 3").
    qint64 order(int kind, int state, const QString &set = QString())
    {
        const KindTable &t = kTables[kind];
        static int n = 0;
        const qint64 id = acc().insert(QStringLiteral("insert into %1 (billcode, billstate, customerid) values (?, ?, ?)")
                                           .arg(QString::fromLatin1(t.table)),
                                       {QStringLiteral("D%1").arg(++n), state, customer}, QString::fromLatin1(t.key));
        if (!set.isEmpty())
            acc().exec(QStringLiteral("update %1 set %2 where %3 = ?")
                           .arg(QString::fromLatin1(t.table), set, QString::fromLatin1(t.key)),
                       {id});
        return id;
    }
    QVariant column(int kind, qint64 id, const QString &col)
    {
        const KindTable &t = kTables[kind];
        return acc().scalar(QStringLiteral("select %1 from %2 where %3 = ?")
                                .arg(col, QString::fromLatin1(t.table), QString::fromLatin1(t.key)),
                            {id});
    }
    int state(int kind, qint64 id) { return column(kind, id, QStringLiteral("billstate")).toInt(); }

    Answer step(int kind, qint64 id, int action, const QString &set = QString())
    {
        return call(ISRP_EditBill, {texts({QString::number(kind), set.isEmpty() ? "0" : "2", QString::number(id), set,
                                           "1", QString::number(action)}),
                                    QVariant()});
    }
    Answer charge(int kind, int action, const QStringList &rows)
    {
        const int per = kind == 2 ? 3 : 2;
        return call(ISRP_Charge, {texts({QString::number(kind), QString::number(rows.size() / per), "1",
                                         QString::number(action)}),
                                  texts(rows), QVariant()});
    }

    // A work order of an order with one customer service line, one goods line and
    // one provider service line.
    qint64 workOrder(int kind, qint64 orderId, int state, const char *service, const char *goods,
                     const char *providerService = "0")
    {
        const qint64 w = acc().insert("insert into aa_workdetail (billtype, billstate, referbillid) values (?, ?, ?)",
                                      {kTables[kind].workBilltype, state, orderId}, "workdetailid");
        acc().exec("insert into aa_servicedetail (workdetailid, newamount, chargeflag) values (?, ?, 0)",
                   {w, QString::fromLatin1(service)});
        acc().exec("insert into aa_goodsdetail (workdetailid, goodsamount, chargeflag) values (?, ?, 0)",
                   {w, QString::fromLatin1(goods)});
        acc().exec("insert into aa_servicedetail (workdetailid, newamount, chargeflag) values (?, ?, 1)",
                   {w, QString::fromLatin1(providerService)});
        return w;
    }

    qint64 plainMode = 0, qcMode = 0, provider = 0, customer = 0;
};

// Every move of the three state tables, from each state it starts from and from one
// it does not.
TEST_P(ServiceOrdersTest, StepsMoveOrdersAlongTheirStateTables)
{
    struct Case {
        int kind, action, from;
        QString fixture, set;
        int to; // -1: refused, the state stays
        QString message;
    };
    const QString prov = QStringLiteral("providerid = %1").arg(provider);
    const Case cases[] = {
        // repair
        {1, 8, 0, QStringLiteral("repairmodeid = %1").arg(plainMode), {}, 2, ""},
        {1, 8, 0, QStringLiteral("repairmodeid = %1").arg(qcMode), {}, 1, "转入质检"},
        {1, 8, 1, {}, {}, -1, "状态已改变"},
        {1, 9, 1, {}, "qcid=1,qcdate='2026-01-02'", 2, ""},
        {1, 10, 1, {}, "qcid=1,qcadvice='外壳有划痕'", 0, ""},
        {1, 23, 2, {}, {}, 3, ""},
        {1, 23, 0, {}, {}, -1, "状态已改变"},
        {1, 21, 2, {}, {}, 0, ""},
        {1, 21, 2, "providerinfoamountchargeflag = 1", {}, -1, "已结算"},
        {1, 25, 3, {}, {}, 2, ""},
        {1, 25, 3, "cancelid = 1", {}, -1, "已取消"},
        {1, 26, 3, {}, {}, 4, ""},
        {1, 26, 3, "cancelid = 1", {}, 20, ""},
        {1, 27, 4, {}, {}, 3, ""},
        {1, 27, 20, {}, {}, -1, "状态已改变"},
        {1, 100, 0, {}, "cancelid=2,uncomment='客户不修了'", 3, ""},
        {1, 100, 0, {}, {}, -1, "取消原因"},
        {1, 100, 2, {}, "cancelid=2", -1, "状态已改变"},
        {1, 28, 3, {}, {}, -1, "状态已改变"},
        {1, 99, 0, {}, {}, -1, "不支持"},
        // installation
        {0, 5, 0, {}, {}, 1, ""},
        {0, 18, 1, {}, {}, 2, ""},
        {0, 16, 1, {}, {}, 0, ""},
        {0, 16, 1, "customerchargeflag = 1", {}, -1, "已结算"},
        {0, 20, 2, {}, {}, 1, ""},
        {0, 20, 2, "cancelid = 1", {}, -1, "已取消"},
        {0, 100, 0, {}, "cancelid=1,uncomment=''", 2, ""},
        {0, 21, 2, {}, {}, 3, ""},
        {0, 21, 2, "cancelid = 1", {}, 20, ""},
        {0, 22, 3, {}, {}, 2, ""},
        {0, 22, 20, {}, {}, -1, "状态已改变"},
        // engineering
        {2, 6, 1, {}, {}, 2, ""},
        {2, 3, 2, {}, {}, 3, ""},
        {2, 10, 3, {}, {}, 2, ""},
        {2, 10, 3, "cancelid = 1", {}, -1, "已取消"},
        {2, 100, 2, {}, "cancelid=1", 3, ""},
        {2, 100, 0, {}, "cancelid=1", -1, "状态已改变"},
        {2, 11, 3, {}, {}, 4, ""},
        {2, 11, 3, "cancelid = 1", {}, 20, ""},
        {2, 12, 4, {}, {}, 3, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("kind %1 action %2 from %3 %4").arg(c.kind).arg(c.action).arg(c.from).arg(c.fixture)
                         .toStdString());
        const qint64 id = order(c.kind, c.from, c.fixture);
        const qint64 logs = count("select count(*) from xt_oplog where billid = ?", {id});
        const Answer a = step(c.kind, id, c.action, c.set);
        EXPECT_EQ(a.status, c.to < 0 ? E_FAIL_ : S_OK_);
        EXPECT_EQ(state(c.kind, id), c.to < 0 ? c.from : c.to);
        EXPECT_TRUE(c.message.isEmpty() ? a.result.value(0).isEmpty() : a.result.value(0).contains(c.message))
            << a.result.value(0).toStdString();
        EXPECT_EQ(count("select count(*) from xt_oplog where billid = ?", {id}), logs + (c.to < 0 ? 0 : 1));
    }
    (void)prov;
}

TEST_P(ServiceOrdersTest, FactoryRoadQcOpinionAndRoadSubsidy)
{
    // Sending to the factory needs the manufacturer; cancelling the sending goes back.
    qint64 id = order(1, 0);
    EXPECT_EQ(step(1, id, 5).status, E_FAIL_);
    acc().exec("update rp_repair set providerid = ? where repairid = ?", {provider, id});
    EXPECT_EQ(step(1, id, 5).status, S_OK_);
    EXPECT_EQ(column(1, id, "backstate").toInt(), 1);
    EXPECT_EQ(step(1, id, 5).status, E_FAIL_) << "already on the road";
    EXPECT_EQ(step(1, id, 6, "backamount=80").status, S_OK_);
    EXPECT_EQ(column(1, id, "backchargeflag").toInt(), 1);
    EXPECT_EQ(step(1, id, 7).status, S_OK_);
    EXPECT_EQ(column(1, id, "backstate").toInt(), 0);
    EXPECT_EQ(step(1, id, 6, "backamount=-1").status, E_FAIL_);

    // A rejection adds its opinion to the one before.
    id = order(1, 1, "qcadvice = '第一次'");
    ASSERT_EQ(step(1, id, 10, "qcid=1,qcadvice='第二次'").status, S_OK_);
    EXPECT_EQ(column(1, id, "qcadvice").toString(), QStringLiteral("第一次 第二次"));

    // Road subsidy from the manufacturer's band, 0 without one.
    acc().exec("insert into aa_roadsubsidy (providerid, startroad, endroad, subsidyamount) values (?, 0, 10, 5)",
               {provider});
    acc().exec("insert into aa_roadsubsidy (providerid, startroad, endroad, subsidyamount) values (?, 10, 30, 12)",
               {provider});
    id = order(0, 0, QStringLiteral("providerid = %1").arg(provider));
    struct Road {
        const char *road;
        double subsidy;
    } roads[] = {{"0", 5}, {"9.5", 5}, {"10", 12}, {"29", 12}, {"30", 0}};
    for (const Road &r : roads) {
        ASSERT_EQ(step(0, id, 2, QStringLiteral("road=") + r.road).status, S_OK_) << r.road;
        EXPECT_DOUBLE_EQ(column(0, id, "providerroadsubsidyamount").toDouble(), r.subsidy) << r.road;
    }
}

// What a change text may not set, per action: nothing of it is written.
TEST_P(ServiceOrdersTest, ChangeTextsSetOnlyTheActionsColumns)
{
    struct Case {
        int kind, action, state;
        QString set, message;
    } cases[] = {
        {1, 0, 0, "billstate=4", "billstate"},
        {1, 0, 0, "remark='x',customertotalamount=1", "customertotalamount"},
        {1, 2, 0, "road=3,cancelid=1", "cancelid"},
        {1, 2, 0, "road=-1", "不能小于0"},
        {1, 2, 0, "road=road+1", "不正确"},
        {1, 3, 0, "providerinfoamount=-0.01", "不能小于0"},
        {1, 200, 2, "providerid=9", "providerid"},
        {1, 200, 3, "customerid=9", "customerid"},
        {1, 1, 0, "serviceplanid=1,billstate=2", "billstate"},
        {1, 9, 1, "qcid=1,providerchargeflag=1", "providerchargeflag"},
        {1, 12, 2, "providerserviceamount=100", "providerserviceamount"},
        {1, 11, 2, "customerpayamount=1", "批量结算"},
        {0, 4, 0, "othercostamount=1;delete from is_install", "不正确"},
        {2, 0, 2, "pastsettlementamount=1", "pastsettlementamount"},
        {2, 2, 2, "guarantee=-5", "不能小于0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.set.toStdString());
        const qint64 id = order(c.kind, c.state, "remark = 'before'");
        const Answer a = step(c.kind, id, c.action, c.set);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_TRUE(a.result.value(0).contains(c.message)) << a.result.value(0).toStdString();
        EXPECT_EQ(state(c.kind, id), c.state);
        EXPECT_EQ(column(c.kind, id, "remark").toString(), QStringLiteral("before"));
    }

    // What the editor may set is written as typed literals.
    const qint64 id = order(1, 0);
    ASSERT_EQ(step(1, id, 0, "remark='O''Brien',timelimit=3,needvisit=1,buydate='2025-12-01'").status, S_OK_);
    EXPECT_EQ(column(1, id, "remark").toString(), QStringLiteral("O'Brien"));
    EXPECT_EQ(column(1, id, "timelimit").toInt(), 3);
    EXPECT_EQ(column(1, id, "needvisit").toInt(), 1);
}

TEST_P(ServiceOrdersTest, RightsScopeAndTheLockAfterDispatch)
{
    const qint64 dispatcher = operatorWith({"1500106"});
    const qint64 own = operatorWith({"1500106", "2700202"});
    const qint64 locked = operatorWith({"1700102", "2701802"});
    const qint64 bound = operatorWith({"1500106"});
    const qint64 department = acc().insert("insert into aa_department (name) values ('一部')", {}, "departmentid");
    acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {bound, department});

    struct Case {
        qint64 who;
        QString fixture;
        int action, state;
        QString set;
        bool ok;
        QString message;
    } cases[] = {
        {dispatcher, {}, 8, 0, {}, true, ""},
        {dispatcher, {}, 23, 2, {}, false, "没有此项权限"},
        {own, QStringLiteral("salesmanid = %1").arg(own), 8, 0, {}, true, ""},
        {own, QStringLiteral("salesmanid = %1").arg(dispatcher), 8, 0, {}, false, "无权操作"},
        {own, {}, 8, 0, {}, false, "无权操作"},
        {bound, QStringLiteral("departmentid = %1").arg(department), 8, 0, {}, true, ""},
        {bound, {}, 8, 0, {}, false, "无权操作"},
        {locked, {}, 200, 2, "remark='x'", false, "调度完成后修改"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("action %1 %2").arg(c.action).arg(c.fixture).toStdString());
        const qint64 id = order(1, c.state, c.fixture);
        actAs(c.who);
        const Answer a = step(1, id, c.action, c.set);
        actAs(1, true);
        EXPECT_EQ(a.status, c.ok ? S_OK_ : E_FAIL_);
        EXPECT_TRUE(c.message.isEmpty() || a.result.value(0).contains(c.message)) << a.result.value(0).toStdString();
        if (!c.ok)
            EXPECT_EQ(state(1, id), c.state);
    }

    // The own-work desk: a technician of the order's work orders sets the road of an
    // engineering order without a desk right; anybody else is refused.
    const qint64 technician = operatorWith({});
    const qint64 id = order(2, 2);
    const qint64 w = acc().insert("insert into aa_workdetail (billtype, billstate, referbillid) values (2, 0, ?)", {id},
                                  "workdetailid");
    actAs(dispatcher);
    EXPECT_EQ(step(2, id, 2, "road=12").status, E_FAIL_);
    acc().exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)", {w, technician});
    actAs(technician);
    EXPECT_EQ(step(2, id, 2, "road=12").status, S_OK_);
    actAs(1, true);
    EXPECT_DOUBLE_EQ(column(2, id, "road").toDouble(), 12);
}

TEST_P(ServiceOrdersTest, CustomerSettlementIsRecomputedFromTheLinesAndRollsBackAsAWhole)
{
    const qint64 a1 = order(1, 2, "customerotheramount = 999");
    workOrder(1, a1, 1, "100", "50");
    workOrder(1, a1, 20, "1000", "1000"); // cancelled: not charged
    const qint64 a2 = order(1, 2);
    workOrder(1, a2, 1, "20", "0");
    const QString set = QStringLiteral("invoiceid=null,invoiceno='F1',chargetypeid=1,chargedate='2026-01-02',"
                                       "customerotheramount=10,customerpayamount=%1,customerdiscamount=5");

    // The second order pays more than its total: nothing of the batch stays.
    Answer a = charge(1, 11, {set.arg(150), QString::number(a1), set.arg(26), QString::number(a2)});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_TRUE(a.result.value(0).contains(QStringLiteral("不能大于"))) << a.result.value(0).toStdString();
    EXPECT_EQ(column(1, a1, "customerchargeflag").toInt(), 0);
    EXPECT_DOUBLE_EQ(column(1, a1, "customerotheramount").toDouble(), 999);
    EXPECT_EQ(count("select count(*) from aa_batchcharge"), 0);

    // No settlement method: refused.
    a = charge(1, 11, {QStringLiteral("customerpayamount=1,chargetypeid=null"), QString::number(a1)});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_TRUE(a.result.value(0).contains(QStringLiteral("结算方式"))) << a.result.value(0).toStdString();

    a = charge(1, 11, {set.arg(150), QString::number(a1), set.arg(25), QString::number(a2)});
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
    const qint64 batch = a.result.value(1).toLongLong();
    EXPECT_GT(batch, 0);
    // 100 + 50 + 10 - 5 and 20 + 0 + 10 - 5.
    EXPECT_DOUBLE_EQ(column(1, a1, "customertotalamount").toDouble(), 155);
    EXPECT_DOUBLE_EQ(column(1, a1, "customerserviceamount").toDouble(), 100);
    EXPECT_DOUBLE_EQ(column(1, a1, "customergoodsamount").toDouble(), 50);
    EXPECT_DOUBLE_EQ(column(1, a2, "customertotalamount").toDouble(), 25);
    for (qint64 id : {a1, a2}) {
        EXPECT_EQ(column(1, id, "customerchargeflag").toInt(), 1);
        EXPECT_EQ(column(1, id, "batchchargeid").toLongLong(), batch);
    }
    EXPECT_EQ(count("select closeflag from aa_batchcharge where batchchargeid = ?", {batch}), 1);

    // Settled once: a second batch is refused; the undo clears the flag; a cancelled
    // order is never settled.
    EXPECT_EQ(charge(1, 11, {set.arg(1), QString::number(a1)}).status, E_FAIL_);
    EXPECT_EQ(step(1, a1, 16).status, S_OK_);
    EXPECT_EQ(column(1, a1, "customerchargeflag").toInt(), 0);
    EXPECT_EQ(step(1, a1, 16).status, E_FAIL_);
    const qint64 cancelled = order(1, 2, "cancelid = 1");
    EXPECT_EQ(charge(1, 11, {set.arg(0), QString::number(cancelled)}).status, E_FAIL_);

    // A settlement record cannot be added outside a settlement call.
    const Answer direct = call(AA_Insert1, {texts({"ep_engineeringsettlement", "engineeringid,batchchargeid",
                                                   "1," + QString::number(batch), "1=2", "", "engineeringsettlementid"}),
                                            QVariant()});
    EXPECT_EQ(direct.status, E_FAIL_);
    EXPECT_EQ(count("select count(*) from ep_engineeringsettlement"), 0);
}

TEST_P(ServiceOrdersTest, ProviderAndInformationFeeSettlements)
{
    const QString set = QStringLiteral("providerotheramount=1,providerroadsubsidyamount=2,providercarfareamount=3,"
                                       "providerdiscamount=4,providerchargedate='2026-01-05',strongcharge=0");
    qint64 id = order(1, 2);
    workOrder(1, id, 1, "0", "0", "30");
    EXPECT_TRUE(step(1, id, 12, set).result.value(0).contains(QStringLiteral("没有保内厂商")));
    acc().exec("update rp_repair set providerid = ? where repairid = ?", {provider, id});

    // With irneedvisit an order not yet visited waits.
    acc().exec("update xt_accountset set irneedvisit = 1");
    EXPECT_TRUE(step(1, id, 12, set).result.value(0).contains(QStringLiteral("回访")));
    acc().exec("update rp_repair set visited = 1 where repairid = ?", {id});
    ASSERT_EQ(step(1, id, 12, set).status, S_OK_);
    // 30 + 0 + 1 + 2 + 3 - 4
    EXPECT_DOUBLE_EQ(column(1, id, "providertotalamount").toDouble(), 32);
    EXPECT_EQ(column(1, id, "providerchargeflag").toInt(), 1);
    EXPECT_EQ(step(1, id, 12, set).status, E_FAIL_) << "settled once";

    // The undo code must match who was charged.
    acc().exec("update rp_repair set chargeobject1 = 1 where repairid = ?", {id});
    EXPECT_TRUE(step(1, id, 17).result.value(0).contains(QStringLiteral("结算对象")));
    EXPECT_EQ(step(1, id, 18).status, S_OK_);
    EXPECT_EQ(column(1, id, "providerchargeflag").toInt(), 0);

    // Information fee: needs the party; undo 14 / 15 by chargeobject2 (installation).
    id = order(0, 1);
    EXPECT_EQ(step(0, id, 9, "providerinfoamount=8,providerinfochargedate='2026-01-05'").status, E_FAIL_);
    acc().exec("update is_install set providerinfoid = ? where installid = ?", {provider, id});
    ASSERT_EQ(step(0, id, 9, "providerinfoamount=8,providerinfochargedate='2026-01-05'").status, S_OK_);
    EXPECT_EQ(column(0, id, "providerinfoamountchargeflag").toInt(), 1);
    EXPECT_DOUBLE_EQ(column(0, id, "providerinfoamount").toDouble(), 8);
    EXPECT_EQ(step(0, id, 15).status, E_FAIL_);
    EXPECT_EQ(step(0, id, 14).status, S_OK_);
    EXPECT_EQ(column(0, id, "providerinfoamountchargeflag").toInt(), 0);
}

TEST_P(ServiceOrdersTest, EngineeringSettlementRecordsKeepTheRunningTotals)
{
    const qint64 id = order(2, 2, "factamount = 1000");
    workOrder(2, id, 1, "100", "0");
    auto settle = [&](const char *pay) {
        return charge(2, 5,
                      {QStringLiteral("customerpayamount=customerpayamount+%1").arg(QString::fromLatin1(pay)),
                       QString::number(id),
                       QStringLiteral("null,'F',1,'2026-01-02',0,%1,0,%2,1").arg(QString::fromLatin1(pay)).arg(id)});
    };
    const Answer first = settle("600");
    ASSERT_EQ(first.status, S_OK_) << first.result.value(0).toStdString() << fx->errorLogLines().join('\n').toStdString();
    EXPECT_DOUBLE_EQ(column(2, id, "customertotalamount").toDouble(), 1100);
    EXPECT_DOUBLE_EQ(column(2, id, "pastsettlementamount").toDouble(), 600);
    EXPECT_EQ(column(2, id, "customerchargeflag").toInt(), 1);
    acc().exec("update ep_engineering set customerchargeflag = 0 where engineeringid = ?", {id});
    // 600 paid of 1100: 501 is too much, 500 is what is left.
    EXPECT_EQ(settle("501").status, E_FAIL_);
    EXPECT_EQ(count("select count(*) from ep_engineeringsettlement where engineeringid = ?", {id}), 1);
    ASSERT_EQ(settle("500").status, S_OK_);
    EXPECT_DOUBLE_EQ(column(2, id, "customerpayamount").toDouble(), 1100);

    // Undo 8 takes back one record; the flag goes with the last one.
    const RowPacket records =
        acc().query("select engineeringsettlementid from ep_engineeringsettlement order by engineeringsettlementid");
    ASSERT_EQ(records.rows.size(), 2);
    ASSERT_EQ(step(2, records.rows[0][0].toLongLong(), 8).status, S_OK_);
    EXPECT_DOUBLE_EQ(column(2, id, "pastsettlementamount").toDouble(), 500);
    EXPECT_EQ(column(2, id, "customerchargeflag").toInt(), 1);
    ASSERT_EQ(step(2, records.rows[1][0].toLongLong(), 8).status, S_OK_);
    EXPECT_EQ(column(2, id, "customerchargeflag").toInt(), 0);
    EXPECT_DOUBLE_EQ(column(2, id, "customerpayamount").toDouble(), 0);
}

TEST_P(ServiceOrdersTest, CancelAndDeleteTakeTheWorkOrdersAlong)
{
    const qint64 id = order(1, 0);
    const qint64 open = workOrder(1, id, 0, "1", "1");
    const qint64 done = workOrder(1, id, 1, "1", "1");
    ASSERT_EQ(step(1, id, 100, "cancelid=3,uncomment='不修了'").status, S_OK_);
    EXPECT_EQ(count("select billstate from aa_workdetail where workdetailid = ?", {open}), 20);
    EXPECT_EQ(count("select cancelid from aa_workdetail where workdetailid = ?", {open}), 3);
    EXPECT_EQ(count("select billstate from aa_workdetail where workdetailid = ?", {done}), 1);
    ASSERT_EQ(step(1, id, 26).status, S_OK_);
    EXPECT_EQ(state(1, id), 20);

    acc().exec("insert into aa_dispatchdetail (billtype, referbilltype, referbillid, amount, autoflag) "
               "values (0, 2, ?, 5, 1)",
               {id});
    acc().exec("insert into aa_pic (name, repairid) values ('a.jpg', ?)", {id});
    ASSERT_EQ(step(1, id, 28).status, S_OK_);
    EXPECT_EQ(count("select count(*) from rp_repair where repairid = ?", {id}), 0);
    EXPECT_EQ(count("select count(*) from aa_workdetail where referbillid = ? and billtype = 1", {id}), 0);
    EXPECT_EQ(count("select count(*) from aa_servicedetail where workdetailid in (?, ?)", {open, done}), 0);
    EXPECT_EQ(count("select count(*) from aa_goodsdetail where workdetailid in (?, ?)", {open, done}), 0);
    EXPECT_EQ(count("select count(*) from aa_dispatchdetail where referbillid = ?", {id}), 0);
    EXPECT_EQ(count("select count(*) from aa_pic where repairid = ?", {id}), 0);
}

TEST_P(ServiceOrdersTest, CreationSharesTheCodeAndDrawsSerialNumbersInside)
{
    acc().exec("update xt_accountset set notnullsn = 1");
    Answer a = call(ISRP_CreateBill, {texts({"1", "2", "1"}), texts({"customerid,sn1", "customerid,sn1"}),
                                      texts({QString::number(customer) + ",'SN-A'", QString::number(customer) + ",''"}),
                                      QVariant()});
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
    const RowPacket r = acc().query("select billcode, billstate, opid, sn1 from rp_repair order by repairid");
    ASSERT_EQ(r.rows.size(), 2);
    EXPECT_TRUE(r.rows[0][0].toString().startsWith(QStringLiteral("WX")));
    EXPECT_EQ(r.rows[0][0], r.rows[1][0]) << "one registration, one code";
    EXPECT_EQ(r.rows[1][2].toLongLong(), 1);
    EXPECT_EQ(r.rows[0][3].toString(), QStringLiteral("SN-A"));
    EXPECT_TRUE(r.rows[1][3].toString().startsWith(QStringLiteral("WS"))) << r.rows[1][3].toString().toStdString();
    EXPECT_EQ(a.result.value(1), r.rows[1][0].toString());

    // A row that names a server-kept column refuses the whole registration.
    const qint64 numbers = count("select count(*) from xt_billno");
    a = call(ISRP_CreateBill, {texts({"0", "2", "1"}), texts({"customerid", "customerid,billstate"}),
                               texts({QString::number(customer), QString::number(customer) + ",4"}), QVariant()});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(count("select count(*) from is_install"), 0);
    EXPECT_EQ(count("select count(*) from xt_billno"), numbers) << "the numbers drawn roll back too";

    // Without the registration right nothing is made.
    actAs(operatorWith({"1500102"}));
    a = call(ISRP_CreateBill, {texts({"1", "1", "1"}), texts({"customerid"}), texts({QString::number(customer)}),
                               QVariant()});
    actAs(1, true);
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(count("select count(*) from rp_repair"), 2);
}

TEST_P(ServiceOrdersTest, OrderListsAddTheOperatorsScope)
{
    const qint64 own = operatorWith({"2700202"});
    order(1, 0, QStringLiteral("salesmanid = %1").arg(own));
    order(1, 0);
    auto rows = [&](int number) {
        const Answer a = call(AA_Query, {texts({"0", "0", QString::number(number), "1", ""}), QVariant()});
        EXPECT_EQ(a.status, S_OK_);
        return fx->session().queryClt.rows.size();
    };
    EXPECT_EQ(rows(89), 2);
    EXPECT_EQ(rows(95), 1) << "one row per customer";
    actAs(own);
    EXPECT_EQ(rows(89), 1);
    actAs(1, true);
}

INSTANTIATE_TEST_SUITE_P(Backends, ServiceOrdersTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
