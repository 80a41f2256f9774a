// SPDX-License-Identifier: GPL-3.0-or-later
// Ship, receive and pick-up bills of repair orders through the real methods on both
// backends: which orders a bill may carry (kind, states, rights, scope), the header a
// client may send, the whole batch failing with its last order, and the generic
// writes of the bill editor.
#include "common/protocol.h"
#include "server/core/frame.h"
#include "server/core/openitems.h"
#include "server/core/servicerules.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

const QString kHeaderColumns = QStringLiteral("billtype,billdate,billcode");

class ServiceBackTest : public MethodTest {
protected:
    void prepare() override
    {
        provider = acc().insert("insert into aa_company (name, provider) values ('厂商甲', 1)", {}, "companyid");
        customer = acc().insert("insert into aa_company (name) values ('客户甲')", {}, "companyid");
        traffic = acc().insert("insert into aa_traffic (name) values ('快递')", {}, "trafficid");
    }

    // A repair order in a state; `set` names further columns.
    qint64 order(int billstate, const QString &set = QString())
    {
        static int n = 0;
        const qint64 id = acc().insert("insert into rp_repair (billcode, billstate, customerid, providerid) values (?, ?, ?, ?)",
                                       {QStringLiteral("W%1").arg(++n), billstate, customer, provider}, "repairid");
        if (!set.isEmpty())
            acc().exec(QStringLiteral("update rp_repair set %1 where repairid = ?").arg(set), {id});
        return id;
    }
    QVariant column(qint64 id, const char *col)
    {
        return acc().scalar(QStringLiteral("select %1 from rp_repair where repairid = ?").arg(QLatin1String(col)), {id});
    }

    Answer bill(int kind, const QString &columns, const QString &values, const QList<qint64> &orders)
    {
        QStringList ids;
        for (qint64 id : orders)
            ids << QString::number(id);
        ids << QString();
        return call(RP_BackEditBill, {texts({QString::number(kind), columns, values, QString::number(orders.size()), "1"}),
                                      texts(ids), QVariant()});
    }
    Answer bill(int kind, const QList<qint64> &orders)
    {
        static int n = 0;
        return bill(kind, kHeaderColumns, QStringLiteral("%1,'2013-11-20','B%2'").arg(kind).arg(++n), orders);
    }
    // A step of the repair order (ISRP_EditBill), with its change text.
    Answer step(qint64 id, int action, const QString &set = QString())
    {
        return call(ISRP_EditBill,
                    {texts({"1", set.isEmpty() ? "0" : "2", QString::number(id), set, "1", QString::number(action)}),
                     QVariant()});
    }
    qint64 made(const Answer &a)
    {
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        return a.result.value(1).toLongLong();
    }
    // The order sent to the factory and shipped, then received back: the ship bill.
    qint64 shipped(qint64 id)
    {
        EXPECT_EQ(step(id, 5).status, S_OK_);
        return made(bill(0, {id}));
    }
    qint64 received(qint64 id)
    {
        const qint64 ship = shipped(id);
        made(bill(1, {id}));
        return ship;
    }
    // The factory fee's payable of the order: its manufacturer and total (0, 0: none).
    std::pair<qint64, double> factoryFee(qint64 id)
    {
        const RowPacket r = acc().query("select companyid, totalamount from ac_counteract where billtype = 1 and "
                                        "chargetype = 29 and referbillid = ?",
                                        {id});
        if (r.rows.isEmpty())
            return {0, 0};
        return {r.rows[0].value(0).toLongLong(), r.rows[0].value(1).toDouble()};
    }
    qint64 bills() { return count("select count(*) from rp_back"); }
    qint64 details() { return count("select count(*) from rp_backdetail"); }
    qint64 logs(qint64 id) { return count("select count(*) from xt_oplog where billid = ?", {id}); }

    qint64 provider = 0, customer = 0, traffic = 0;
};

// Each movement from the states it starts from and from those it does not, with and
// without its right and inside or outside the operator's scope.
TEST_P(ServiceBackTest, EachMovementTakesOrdersInItsStateWithItsRightAndScope)
{
    const qint64 shipper = operatorWith({"2000103"});
    const qint64 receiver = operatorWith({"2000104"});
    const qint64 deliverer = operatorWith({"1700103"});
    const qint64 own = operatorWith({"2000103", "2700202"});
    struct Case {
        const char *what;
        qint64 who;
        int kind, billstate;
        QString fixture;
        const char *moved;
        int after; // the moved column afterwards; -1 refused
        QString message;
    } cases[] = {
        {"ship", shipper, 0, 0, "backstate = 1", "backstate", 2, ""},
        {"ship not yet sent", shipper, 0, 0, "backstate = 0", "backstate", -1, "返厂状态已改变"},
        {"ship twice", shipper, 0, 0, "backstate = 2", "backstate", -1, "返厂状态已改变"},
        {"ship out of dispatch", shipper, 0, 2, "backstate = 1", "backstate", -1, "状态已改变"},
        {"ship without its right", receiver, 0, 0, "backstate = 1", "backstate", -1, "没有此项权限"},
        {"ship another's order", own, 0, 0, QStringLiteral("backstate = 1, salesmanid = %1").arg(shipper), "backstate",
         -1, "无权操作"},
        {"ship own order", own, 0, 0, QStringLiteral("backstate = 1, salesmanid = %1").arg(own), "backstate", 2, ""},
        {"receive", receiver, 1, 0, "backstate = 2", "backstate", 3, ""},
        {"receive before shipping", receiver, 1, 0, "backstate = 1", "backstate", -1, "返厂状态已改变"},
        {"receive without its right", shipper, 1, 0, "backstate = 2", "backstate", -1, "没有此项权限"},
        {"pick-up", deliverer, 2, 2, "needdelivery = 1", "deliveryed", 1, ""},
        {"pick-up not wanted", deliverer, 2, 2, "needdelivery = 0", "deliveryed", -1, "取机发货"},
        {"pick-up twice", deliverer, 2, 2, "needdelivery = 1, deliveryed = 1", "deliveryed", -1, "取机发货"},
        {"pick-up before settlement", deliverer, 2, 0, "needdelivery = 1", "deliveryed", -1, "状态已改变"},
        {"pick-up without its right", shipper, 2, 2, "needdelivery = 1", "deliveryed", -1, "没有此项权限"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 id = order(c.billstate, c.fixture);
        const QVariant before = column(id, c.moved);
        const qint64 b = bills(), d = details(), l = logs(id);
        actAs(c.who);
        const Answer a = bill(c.kind, {id});
        actAs(1, true);
        const bool ok = c.after >= 0;
        EXPECT_EQ(a.status, ok ? S_OK_ : E_FAIL_) << a.result.value(0).toStdString();
        EXPECT_TRUE(a.result.value(0).contains(c.message)) << a.result.value(0).toStdString();
        EXPECT_EQ(column(id, c.moved), ok ? QVariant(c.after) : before);
        EXPECT_EQ(bills(), b + (ok ? 1 : 0));
        EXPECT_EQ(details(), d + (ok ? 1 : 0));
        EXPECT_EQ(logs(id), l + (ok ? 1 : 0));
        if (ok) {
            const qint64 backId = a.result.value(1).toLongLong();
            EXPECT_EQ(count("select count(*) from rp_backdetail where backid = ? and repairid = ?", {backId, id}), 1);
            EXPECT_EQ(count("select billtype from rp_back where backid = ?", {backId}), c.kind);
            EXPECT_EQ(count("select opid from rp_back where backid = ?", {backId}), c.who);
        } else {
            EXPECT_EQ(a.result.value(1), QStringLiteral("0"));
        }
    }
}

// A batch is one bill or nothing: an order refused anywhere in it, or carried twice,
// leaves no bill, no detail row and no order moved.
TEST_P(ServiceBackTest, ABatchFailsAsAWhole)
{
    const qint64 a = order(0, "backstate = 1"), b = order(0, "backstate = 1"), c = order(0, "backstate = 1");
    const qint64 wrong = order(0, "backstate = 2");
    const struct {
        const char *what;
        QList<qint64> orders;
        QString message;
    } cases[] = {
        {"last order in the wrong state", {a, b, wrong}, "返厂状态已改变"},
        {"an order twice", {a, b, a}, "重复"},
        {"no order", {}, "您还未选择服务单！"},
        {"an order that does not exist", {a, 999999}, "不存在"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        const Answer r = bill(0, k.orders);
        EXPECT_EQ(r.status, E_FAIL_);
        EXPECT_TRUE(r.result.value(0).contains(k.message)) << r.result.value(0).toStdString();
        EXPECT_EQ(bills(), 0);
        EXPECT_EQ(details(), 0);
        for (qint64 id : {a, b, c})
            EXPECT_EQ(column(id, "backstate").toInt(), 1);
    }
    {
        // A count telling fewer orders than the request carries ships none of them: the
        // orders after the count are not left behind under a bill reported as made.
        SCOPED_TRACE("a count below the orders sent");
        const Answer r = call(RP_BackEditBill,
                              {texts({"0", kHeaderColumns, "0,'2013-11-20','BX'", "2", "1"}),
                               texts({QString::number(a), QString::number(b), QString::number(c), {}}), QVariant()});
        EXPECT_EQ(r.status, E_FAIL_);
        EXPECT_EQ(r.result.value(0).toStdString(), "发货失败！");
        EXPECT_EQ(bills(), 0);
        EXPECT_EQ(details(), 0);
        for (qint64 id : {a, b, c})
            EXPECT_EQ(column(id, "backstate").toInt(), 1);
    }
    const Answer ok = bill(0, {a, b, c});
    ASSERT_EQ(ok.status, S_OK_) << ok.result.value(0).toStdString();
    EXPECT_EQ(count("select count(*) from rp_backdetail where backid = ?", {ok.result.value(1).toLongLong()}), 3);
    for (qint64 id : {a, b, c}) {
        EXPECT_EQ(column(id, "backstate").toInt(), 2);
        EXPECT_EQ(logs(id), 1);
    }
}

// A bill names no manufacturer or customer of its own: it is one shipment, and each
// order it carries keeps its own. A shipment and a receipt carrying the machines of two
// manufacturers owe each manufacturer the fee of his own order, and a pick-up bill
// delivers to two customers; every manufacturer's payable is his orders' alone.
TEST_P(ServiceBackTest, OneBillCarriesOrdersOfSeveralPartiesEachBookedOnItsOwn)
{
    const qint64 second = acc().insert("insert into aa_company (name, provider) values ('厂商乙', 1)", {}, "companyid");
    const qint64 otherCustomer = acc().insert("insert into aa_company (name) values ('客户乙')", {}, "companyid");
    const qint64 mode = acc().insert("insert into aa_repairmode (name, qc) values ('送修', 0)", {}, "repairmodeid");
    const QString road = QStringLiteral("repairmodeid = %1, needdelivery = 1").arg(mode);
    const qint64 a = order(0, road);
    const qint64 b = order(0, road + QStringLiteral(", providerid = %1, customerid = %2").arg(second).arg(otherCustomer));
    for (qint64 id : {a, b})
        ASSERT_EQ(step(id, 5).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    made(bill(0, {a, b}));
    made(bill(1, {a, b}));
    ASSERT_EQ(step(a, 6, "backamount=80").status, S_OK_);
    ASSERT_EQ(step(b, 6, "backamount=30.5").status, S_OK_);
    EXPECT_EQ(factoryFee(a), std::make_pair(provider, 80.0));
    EXPECT_EQ(factoryFee(b), std::make_pair(second, 30.5));
    const auto payable = [&](qint64 company) {
        return acc().scalar("select ap from aa_company where companyid = ?", {company}).toDouble();
    };
    EXPECT_DOUBLE_EQ(payable(provider), 80);
    EXPECT_DOUBLE_EQ(payable(second), 30.5);

    for (qint64 id : {a, b})
        ASSERT_EQ(step(id, 8).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    const qint64 delivery = made(bill(2, {a, b}));
    EXPECT_EQ(count("select count(*) from rp_backdetail where backid = ?", {delivery}), 2);
    for (qint64 id : {a, b})
        EXPECT_EQ(column(id, "deliveryed").toInt(), 1);
    EXPECT_EQ(openitems::check(acc()), QStringList()) << openitems::check(acc()).join('\n').toStdString();
}

// What the bill's header may hold: the columns of the dialogs' header as literals;
// the kind, state and maker are the server's.
TEST_P(ServiceBackTest, TheHeaderHoldsOnlyTheDialogsColumns)
{
    const qint64 seller =
        acc().insert("insert into aa_staff (tablecode, name, salesman) values ('Y1', '业务员', 1)", {}, "staffid");
    const qint64 plainClerk =
        acc().insert("insert into aa_staff (tablecode, name) values ('Y2', '文员')", {}, "staffid");
    const struct {
        const char *what;
        int kind;
        QString columns, values;
        QString message; // empty: made
    } cases[] = {
        {"ship bill of the example", 0, "billtype,billdate,billcode,amount,trafficid",
         QStringLiteral("0,'2013-11-20','FH001',35.5,%1").arg(traffic), ""},
        {"every header column", 2, "billtype,billdate,billcode,amount,trafficid,departmentid,salesmanid,remark",
         QStringLiteral("2,'2013-11-20','WB-7',15,%1,0,0,'它''s'").arg(traffic), ""},
        {"without billtype", 1, "billdate,billcode", "'2013-11-20','SH1'", ""},
        {"fifty bytes", 0, "billdate,billcode", QStringLiteral("'2013-11-20','%1'").arg(QString(25, QChar(0x53D1))),
         ""},
        {"duplicate number", 0, "billdate,billcode", "'2013-11-20','FH001'", "【收发货单号】已存在，请重新输入！"},
        {"fifty-one bytes", 0, "billdate,billcode",
         QStringLiteral("'2013-11-20','%1x'").arg(QString(25, QChar(0x53D1))), "发货单号太长！"},
        {"a remark of fifty-one bytes", 0, "billdate,billcode,remark",
         QStringLiteral("'2013-11-20','R51','%1x'").arg(QString(25, QChar(0x53D1))), "备注太长！"},
        {"negative fee", 0, "billdate,billcode,amount", "'2013-11-20','N1',-1", "不能小于0"},
        {"empty number", 0, "billdate,billcode", "'2013-11-20',''", "发货单号不能为空！"},
        // A bill without its day is in no day's or month's list of bills.
        {"without a date", 0, "billcode", "'D1'", "发货日期不能为空！"},
        {"a receipt dated null", 1, "billdate,billcode", "null,'D2'", "收货日期不能为空！"},
        // An empty date text stands for 1900-01-01: no day either.
        {"a shipment dated by an empty text", 0, "billdate,billcode", "'','D4'", "发货日期不能为空！"},
        {"a receipt dated 1900-01-01", 1, "billdate,billcode", "'1900-01-01','D5'", "收货日期不能为空！"},
        {"a pick-up without a date", 2, "billtype,billcode", "2,'D3'", "发货日期不能为空！"},
        {"another kind", 0, "billtype,billdate,billcode", "1,'2013-11-20','K1'", "类型不符"},
        {"its state", 0, "billstate,billdate,billcode", "1,'2013-11-20','S1'", "billstate"},
        {"its maker", 0, "opid,billdate,billcode", "5,'2013-11-20','O1'", "opid"},
        {"its key", 0, "backid,billdate,billcode", "5,'2013-11-20','K2'", "backid"},
        {"a formula", 0, "billdate,billcode,amount", "'2013-11-20','F1',1+1", "不正确"},
        {"a carrier not on file", 0, "billdate,billcode,trafficid", "'2013-11-20','T1',99999",
         "该货运方式不存在，请重新选择！"},
        {"a department not on file", 1, "billdate,billcode,departmentid", "'2013-11-20','T2',99999",
         "该业务部门不存在，请重新选择！"},
        {"a salesman not on file", 2, "billdate,billcode,salesmanid", "'2013-11-20','T3',99999",
         "该业务员不存在，请重新选择！"},
        // 业务员 is one the salesman box lists: a member in use with the salesman flag.
        {"a clerk without the salesman flag", 2, "billdate,billcode,salesmanid",
         QStringLiteral("'2013-11-20','T4',%1").arg(plainClerk), "该业务员不存在，请重新选择！"},
        {"a salesman", 2, "billdate,billcode,salesmanid", QStringLiteral("'2013-11-20','T5',%1").arg(seller), ""},
    };
    const qint64 shipper = operatorWith({"2000103", "2000104", "1700103"});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 id = c.kind == 2 ? order(2, "needdelivery = 1") : order(0, c.kind == 1 ? "backstate = 2" : "backstate = 1");
        const qint64 before = bills();
        actAs(shipper);
        const Answer a = bill(c.kind, c.columns, c.values, {id});
        actAs(1, true);
        if (c.message.isEmpty()) {
            ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
            const RowPacket r = acc().query("select billtype, billstate, opid from rp_back where backid = ?",
                                            {a.result.value(1).toLongLong()}, 1);
            EXPECT_EQ(r.rows.value(0), (QVariantList{c.kind, 0, shipper}));
        } else {
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_TRUE(a.result.value(0).contains(c.message)) << a.result.value(0).toStdString();
            EXPECT_EQ(bills(), before);
        }
    }
    EXPECT_EQ(acc().scalar("select amount from rp_back where billcode = 'FH001'").toDouble(), 35.5);
    EXPECT_EQ(acc().scalar("select remark from rp_back where billcode = 'WB-7'").toString(), QStringLiteral("它's"));
}

// The bill editor's generic writes: a free-standing record is added with the server's
// maker; the seven header columns change; kind and state stay; no bill is deleted.
// A shipment bill's date is its day, as its list's 今日业务 and its ranges read it: one
// sent with a time of day, by the ship dialog, the editor's new record or its change, is
// kept at the midnight of its day.
TEST_P(ServiceBackTest, ABillDateSentWithATimeOfDayKeepsItsDay)
{
    const auto onDay = [&](const QVariant &id, const QDate &day) {
        return count("select count(*) from rp_back where backid = ? and billdate = ?",
                     {id, QDateTime(day, QTime(0, 0))});
    };
    actAs(operatorWith({"2000103"}));
    const Answer shipped = bill(0, kHeaderColumns, "0,'2013-11-20 18:30:00','SD1'", {order(0, "backstate = 1")});
    ASSERT_EQ(shipped.status, S_OK_) << shipped.result.value(0).toStdString();
    EXPECT_EQ(count("select count(*) from rp_back where billcode = 'SD1' and billdate = ?",
                    {QDateTime(QDate(2013, 11, 20), QTime(0, 0))}),
              1);

    actAs(operatorWith({"2100102"}));
    const Answer added = simple(AA_Insert1, {"rp_back", "billtype,billstate,billdate,billcode",
                                             "3,0,'2013-11-21 09:15','RD1'", "billcode='RD1'", "收发货单号", "backid"});
    ASSERT_EQ(added.status, S_OK_) << added.result.value(0).toStdString();
    const QString id = added.result.value(1);
    EXPECT_EQ(onDay(id, QDate(2013, 11, 21)), 1);
    const Answer changed = simple(
        AA_Update1, {"rp_back", "billdate='2013-11-22 20:00:00'", "backid=" + id, "backid<0", "backid=" + id, "0"});
    ASSERT_EQ(changed.status, S_OK_) << changed.result.value(0).toStdString();
    EXPECT_EQ(onDay(id, QDate(2013, 11, 22)), 1);
}

TEST_P(ServiceBackTest, TheEditorAddsRecordsAndChangesHeadersOnly)
{
    const qint64 seller =
        acc().insert("insert into aa_staff (tablecode, name, salesman) values ('Y1', '业务员', 1)", {}, "staffid");
    const qint64 plainClerk =
        acc().insert("insert into aa_staff (tablecode, name) values ('Y2', '文员')", {}, "staffid");
    const qint64 clerk = operatorWith({"2100102"});
    const qint64 stranger = operatorWith({"2000103"});
    actAs(clerk);
    const QString dup = QStringLiteral("收发货单号");
    Answer a = simple(AA_Insert1, {"rp_back", "billtype,billstate,opid,billdate,billcode", "3,0,77,'2013-11-20','R1'",
                                   "billcode='R1'", dup, "backid"});
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
    const QString r1 = a.result.value(1);
    EXPECT_EQ(count("select opid from rp_back where backid = ?", {r1}), clerk);
    a = simple(AA_Insert1, {"rp_back", "billtype,billstate,billdate,billcode", "3,0,'2013-11-20','R2'", "billcode='R2'",
                            dup, "backid"});
    ASSERT_EQ(a.status, S_OK_);
    const QString r2 = a.result.value(1);

    const struct {
        const char *what;
        qint64 who;
        int method;
        QStringList request;
        bool ok;
        QString message;
    } cases[] = {
        {"a ship bill by hand",
         clerk,
         AA_Insert1,
         {"rp_back", "billtype,billstate,billdate,billcode", "0,0,'2013-11-20','X1'", "billcode='X1'", dup, "backid"},
         false,
         ""},
        {"a record in another state",
         clerk,
         AA_Insert1,
         {"rp_back", "billtype,billstate,billdate,billcode", "3,1,'2013-11-20','X2'", "billcode='X2'", dup, "backid"},
         false,
         ""},
        {"a duplicate number",
         clerk,
         AA_Insert1,
         {"rp_back", "billtype,billstate,billdate,billcode", "3,0,'2013-11-20','R1'", "billcode='R1'", dup, "backid"},
         false,
         "【收发货单号】已存在，请重新输入！"},
        {"without the right",
         stranger,
         AA_Insert1,
         {"rp_back", "billtype,billstate,billdate,billcode", "3,0,'2013-11-20','X3'", "billcode='X3'", dup, "backid"},
         false,
         ""},
        {"the header",
         clerk,
         AA_Update1,
         {"rp_back", QStringLiteral("amount=12.5,trafficid=%1,remark='改'").arg(traffic), "backid=" + r1, "backid<0",
          "backid=" + r1, "0"},
         true,
         ""},
        {"an emptied department",
         clerk,
         AA_Update1,
         {"rp_back", "departmentid=0", "backid=" + r1, "backid<0", "backid=" + r1, "0"},
         true,
         ""},
        {"another's number",
         clerk,
         AA_Update1,
         {"rp_back", "billcode='R1'", "backid=" + r2, "billcode='R1'", "backid=" + r2, "0"},
         false,
         ""},
        {"the kind",
         clerk,
         AA_Update1,
         {"rp_back", "billtype=0", "backid=" + r1, "backid<0", "backid=" + r1, "0"},
         false,
         ""},
        {"the state",
         clerk,
         AA_Update1,
         {"rp_back", "billstate=1", "backid=" + r1, "backid<0", "backid=" + r1, "0"},
         false,
         ""},
        {"a negative fee",
         clerk,
         AA_Update1,
         {"rp_back", "amount=-3", "backid=" + r1, "backid<0", "backid=" + r1, "0"},
         false,
         ""},
        {"a number of fifty-one bytes",
         clerk,
         AA_Update1,
         {"rp_back", QStringLiteral("billcode='%1x'").arg(QString(25, QChar(0x53D1))), "backid=" + r1, "backid<0",
          "backid=" + r1, "0"},
         false,
         "收发货单号太长！"},
        {"a delete", clerk, AA_Delete1, {"rp_back", "backid=" + r1}, false, ""},
        {"a record without a date",
         clerk,
         AA_Insert1,
         {"rp_back", "billtype,billstate,billcode", "3,0,'X6'", "billcode='X6'", dup, "backid"},
         false,
         "收发货日期不能为空！"},
        {"a record dated null",
         clerk,
         AA_Insert1,
         {"rp_back", "billtype,billstate,billdate,billcode", "3,0,null,'X7'", "billcode='X7'", dup, "backid"},
         false,
         "收发货日期不能为空！"},
        {"an emptied date",
         clerk,
         AA_Update1,
         {"rp_back", "billdate=null", "backid=" + r1, "backid<0", "backid=" + r1, "0"},
         false,
         "收发货日期不能为空！"},
        {"a record dated by an empty text",
         clerk,
         AA_Insert1,
         {"rp_back", "billtype,billstate,billdate,billcode", "3,0,'','X8'", "billcode='X8'", dup, "backid"},
         false,
         "收发货日期不能为空！"},
        {"a date emptied by an empty text",
         clerk,
         AA_Update1,
         {"rp_back", "billdate=''", "backid=" + r1, "backid<0", "backid=" + r1, "0"},
         false,
         "收发货日期不能为空！"},
        {"a record with a carrier not on file",
         clerk,
         AA_Insert1,
         {"rp_back", "billtype,billstate,billdate,billcode,trafficid", "3,0,'2013-11-20','X4',99999", "billcode='X4'",
          dup, "backid"},
         false,
         "该货运方式不存在，请重新选择！"},
        {"a salesman not on file",
         clerk,
         AA_Update1,
         {"rp_back", "salesmanid=99999", "backid=" + r1, "backid<0", "backid=" + r1, "0"},
         false,
         "该业务员不存在，请重新选择！"},
        {"a department not on file",
         clerk,
         AA_Update1,
         {"rp_back", "departmentid=99999", "backid=" + r1, "backid<0", "backid=" + r1, "0"},
         false,
         "该业务部门不存在，请重新选择！"},
        {"a clerk without the salesman flag",
         clerk,
         AA_Update1,
         {"rp_back", QStringLiteral("salesmanid=%1").arg(plainClerk), "backid=" + r1, "backid<0", "backid=" + r1, "0"},
         false,
         "该业务员不存在，请重新选择！"},
        {"a record with a clerk as its salesman",
         clerk,
         AA_Insert1,
         {"rp_back", "billtype,billstate,billdate,billcode,salesmanid",
          QStringLiteral("3,0,'2013-11-20','X5',%1").arg(plainClerk), "billcode='X5'", dup, "backid"},
         false,
         "该业务员不存在，请重新选择！"},
        {"a salesman",
         clerk,
         AA_Update1,
         {"rp_back", QStringLiteral("salesmanid=%1").arg(seller), "backid=" + r2, "backid<0", "backid=" + r2, "0"},
         true,
         ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const RowPacket before = acc().query("select * from rp_back order by backid");
        actAs(c.who);
        const Answer r = simple(c.method, c.request);
        actAs(1, true);
        EXPECT_EQ(r.status, c.ok ? S_OK_ : E_FAIL_) << r.result.value(0).toStdString();
        EXPECT_TRUE(c.message.isEmpty() || r.result.value(0) == c.message) << r.result.value(0).toStdString();
        if (!c.ok)
            EXPECT_EQ(acc().query("select * from rp_back order by backid").rows, before.rows);
    }
    const RowPacket r = acc().query("select billtype, billstate, amount, trafficid, departmentid, remark from rp_back "
                                    "where backid = ?",
                                    {r1}, 1);
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.rows[0].value(0).toInt(), 3);
    EXPECT_EQ(r.rows[0].value(1).toInt(), 0);
    EXPECT_DOUBLE_EQ(r.rows[0].value(2).toDouble(), 12.5);
    EXPECT_EQ(r.rows[0].value(3).toLongLong(), traffic);
    EXPECT_EQ(r.rows[0].value(4).toInt(), 0);
    EXPECT_EQ(r.rows[0].value(5).toString(), QStringLiteral("改"));
    // The record's salesman loses the flag, then leaves: the editor, sending him again as
    // he is, still changes the record.
    for (const char *lost :
         {"update aa_staff set salesman = 0 where staffid = ?", "update aa_staff set useflag = 1 where staffid = ?"}) {
        SCOPED_TRACE(lost);
        acc().exec(QString::fromLatin1(lost), {seller});
        actAs(clerk);
        const Answer kept = simple(AA_Update1, {"rp_back", QStringLiteral("remark='留',salesmanid=%1").arg(seller),
                                                "backid=" + r2, "backid<0", "backid=" + r2, "0"});
        actAs(1, true);
        EXPECT_EQ(kept.status, S_OK_) << kept.result.value(0).toStdString();
        EXPECT_EQ(acc().scalar("select remark from rp_back where backid = ?", {r2}).toString(), QStringLiteral("留"));
        acc().exec("update rp_back set remark = null where backid = ?", {r2});
    }
}

// A bill's number is one whatever blanks follow it, on both roads that number bills:
// a ship, receive or pick-up bill (RP_BackEditBill) and the editor's record or change
// (AA_Insert1, AA_Update1). A number typed with blanks after it is filed without them,
// and refused while a bill on file holds it with or without them. "FH1 " was a second
// bill beside "FH1", and both were listed and searched as the same number.
TEST_P(ServiceBackTest, ABillNumberIsOneWhateverBlanksFollowIt)
{
    const qint64 clerk = operatorWith({"2100102"});
    const QString ideographic(QChar(0x3000));
    ASSERT_EQ(bill(0, "billdate,billcode", "'2013-11-20','FH1'", {order(0, "backstate = 1")}).status, S_OK_);
    ASSERT_EQ(bill(0, "billdate,billcode", "'2013-11-20','123'", {order(0, "backstate = 1")}).status, S_OK_);
    actAs(clerk);
    const Answer record = simple(AA_Insert1, {"rp_back", "billtype,billstate,billdate,billcode",
                                              "3,0,'2013-11-20','R1'", "billcode='R1'", "收发货单号", "backid"});
    actAs(1, true);
    ASSERT_EQ(record.status, S_OK_) << record.result.value(0).toStdString();
    const QString own = "backid=" + record.result.value(1);
    const QString taken = QStringLiteral("【收发货单号】已存在，请重新输入！");
    const struct {
        const char *what;
        std::function<Answer()> write;
        QString message; // empty: written
        QString filed;   // the number on file afterwards
    } cases[] = {
        {"a ship bill, a blank after the number",
         [&] { return bill(0, "billdate,billcode", "'2013-11-20','FH1 '", {order(0, "backstate = 1")}); }, taken, ""},
        {"a receive bill, an ideographic blank after it",
         [&] {
             return bill(1, "billdate,billcode", QStringLiteral("'2013-11-20','FH1%1'").arg(ideographic),
                         {order(0, "backstate = 2")});
         },
         taken, ""},
        {"a pick-up bill with a record's number",
         [&] { return bill(2, "billdate,billcode", "'2013-11-20','R1  '", {order(2, "needdelivery = 1")}); }, taken,
         ""},
        {"a record with a ship bill's number",
         [&] {
             actAs(clerk);
             const Answer a =
                 simple(AA_Insert1, {"rp_back", "billtype,billstate,billdate,billcode", "3,0,'2013-11-20','FH1 '",
                                     "billcode='FH1 '", "收发货单号", "backid"});
             actAs(1, true);
             return a;
         },
         taken, ""},
        {"a record changed to a ship bill's number",
         [&] {
             actAs(clerk);
             const Answer a = simple(AA_Update1, {"rp_back", "billcode='FH1 '", own, "billcode='FH1 '", own, "0"});
             actAs(1, true);
             return a;
         },
         QStringLiteral("记录重复，请重新输入！"), ""},
        {"a new number with blanks after it",
         [&] { return bill(0, "billdate,billcode", "'2013-11-20','FH2 '", {order(0, "backstate = 1")}); }, "", "FH2"},
        {"a record's own number with a blank after it",
         [&] {
             actAs(clerk);
             const Answer a = simple(AA_Update1, {"rp_back", "billcode='R1 '", own, "billcode='R1 '", own, "0"});
             actAs(1, true);
             return a;
         },
         "", "R1"},
        {"a number sent as a figure, on file",
         [&] { return bill(0, "billdate,billcode", "'2013-11-20',123", {order(0, "backstate = 1")}); }, taken, ""},
        // A number is one line that users type and search.
        {"a line break in the number",
         [&] { return bill(0, "billdate,billcode", "'2013-11-20','FH3\nFH4'", {order(0, "backstate = 1")}); },
         QStringLiteral("输入内容含有非法字符，请重新输入！"), ""},
        // Blanks before a number make another one, as the database compares texts.
        {"blanks before the number",
         [&] { return bill(0, "billdate,billcode", "'2013-11-20',' FH1'", {order(0, "backstate = 1")}); }, "", " FH1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const RowPacket before = acc().query("select * from rp_back order by backid");
        const qint64 rows = details();
        const int errors = logLines();
        const Answer a = c.write();
        EXPECT_EQ(logLines(), errors) << fx->errorLogLines().join('\n').toStdString();
        if (!c.message.isEmpty()) {
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_EQ(a.result.value(0), c.message);
            EXPECT_EQ(acc().query("select * from rp_back order by backid").rows, before.rows);
            EXPECT_EQ(details(), rows);
            continue;
        }
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        EXPECT_EQ(count("select count(*) from rp_back where billcode = ?", {c.filed}), 1);
    }
    EXPECT_EQ(count("select count(*) from rp_back where billcode like 'FH1%' or billcode like 'R1%'"), 2);
}

// The lists of the road: the bills with their names and the orders one bill carries;
// the manufacturers of the matching orders within the operator's scope.
TEST_P(ServiceBackTest, ListsOfBillsTheirOrdersAndManufacturers)
{
    const qint64 a = order(0, "backstate = 1, linkman = '张三', phone = '123', adr = '北京'");
    const qint64 b = order(0, "backstate = 1");
    const Answer made = bill(0, "billtype,billdate,billcode,trafficid",
                             QStringLiteral("0,'2013-11-20','L1',%1").arg(traffic), {a, b});
    ASSERT_EQ(made.status, S_OK_) << made.result.value(0).toStdString();
    const QString backId = made.result.value(1);

    ASSERT_EQ(simple(AA_Query, {"0", "0", "93", "1", " a.billcode like '%L1%' and a.backid>0"}).status, S_OK_);
    RowPacket rows = fx->session().queryClt;
    ASSERT_EQ(rows.rows.size(), 1);
    EXPECT_EQ(rows.rows[0].value(rows.fieldIndex("by_traffic")).toString(), QStringLiteral("快递"));
    EXPECT_EQ(rows.rows[0].value(rows.fieldIndex("by_billtype")).toString(), QStringLiteral("送修发货"));
    ASSERT_EQ(simple(AA_Query, {"0", "0", "93", "1", " (c.name like '%快%' or c.namecode like '%快%') and a.backid>0"})
                  .status,
              S_OK_);
    EXPECT_EQ(fx->session().queryClt.rows.size(), 1);

    ASSERT_EQ(simple(AA_Query, {"0", "0", "94", "1", " a.backid=" + backId}).status, S_OK_);
    rows = fx->session().queryClt;
    ASSERT_EQ(rows.rows.size(), 2);
    EXPECT_EQ(rows.rows[0].value(rows.fieldIndex("repairid")).toLongLong(), a);
    EXPECT_EQ(rows.rows[0].value(rows.fieldIndex("linkman")).toString(), QStringLiteral("张三"));
    EXPECT_EQ(rows.rows[0].value(rows.fieldIndex("by_provider")).toString(), QStringLiteral("厂商甲"));

    const qint64 own = operatorWith({"2000102", "2100102", "2700202"});
    order(0, QStringLiteral("backstate = 2, salesmanid = %1").arg(own));
    const QString received = QStringLiteral(" a.billstate=0 and a.backstate=2");
    ASSERT_EQ(simple(AA_Query, {"0", "0", "92", "1", received}).status, S_OK_);
    EXPECT_EQ(fx->session().queryClt.rows.size(), 1);
    actAs(operatorWith({"2000102", "2700202"}));
    ASSERT_EQ(simple(AA_Query, {"0", "0", "92", "1", received}).status, S_OK_);
    EXPECT_EQ(fx->session().queryClt.rows.size(), 0) << "another clerk's orders are not his";
    actAs(own);
    ASSERT_EQ(simple(AA_Query, {"0", "0", "92", "1", received}).status, S_OK_);
    EXPECT_EQ(fx->session().queryClt.rows.size(), 1);
    // A bill carrying his order and another's shows him his own only, as the order
    // list does; a clerk of a department sees that department's.
    actAs(1, true);
    const qint64 department = acc().insert("insert into aa_department (name) values ('维修部')", {}, "departmentid");
    const qint64 mine = order(0, QStringLiteral("backstate = 1, salesmanid = %1").arg(own));
    const qint64 theirs =
        order(0, QStringLiteral("backstate = 1, salesmanid = 99, departmentid = %1, linkman = '李四'").arg(department));
    const Answer both = bill(0, {mine, theirs});
    ASSERT_EQ(both.status, S_OK_) << both.result.value(0).toStdString();
    const qint64 clerk = operatorWith({"2100102"});
    acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {clerk, department});
    const struct {
        const char *who;
        qint64 staff;
        QList<qint64> sees;
    } viewers[] = {{"his own", own, {mine}}, {"the department's", clerk, {theirs}}, {"everything", 1, {mine, theirs}}};
    for (const auto &v : viewers) {
        SCOPED_TRACE(v.who);
        actAs(v.staff, v.staff == 1);
        ASSERT_EQ(simple(AA_Query, {"0", "0", "94", "1", " a.backid=" + both.result.value(1)}).status, S_OK_);
        rows = fx->session().queryClt;
        QList<qint64> seen;
        for (const auto &r : rows.rows)
            seen << r.value(rows.fieldIndex("repairid")).toLongLong();
        EXPECT_EQ(seen, v.sees);
    }
    actAs(1, true);
}

// One machine down the whole road and back, step by step, with each step's undo
// and each step taken twice or out of turn: after every call the order's state and
// flags, the bills and their rows, the manufacturer's payable and the operation log
// are what the steps that succeeded say, and nothing of a refused one is left.
TEST_P(ServiceBackTest, AMachineGoesToTheFactoryAndBackOnce)
{
    const qint64 mode = acc().insert("insert into aa_repairmode (name, qc) values ('送修', 0)", {}, "repairmodeid");
    const qint64 id = order(0, QStringLiteral("repairmodeid = %1, needdelivery = 1").arg(mode));
    auto step = [&](int action, const QString &set = QString()) {
        return call(ISRP_EditBill, {texts({"1", set.isEmpty() ? "0" : "2", QString::number(id), set, "1",
                                           QString::number(action)}),
                                    QVariant()});
    };
    auto payable = [&] {
        return acc().scalar("select totalamount from ac_counteract where billtype = 1 and chargetype = 29 and "
                            "referbillid = ?",
                            {id});
    };
    struct Expected {
        int billstate, backstate, backchargeflag, deliveryed;
        qint64 bills;
        double payable; // 0: no item
    };
    const struct {
        const char *what;
        std::function<Answer()> run;
        bool ok;
        Expected after;
    } steps[] = {
        {"send to the factory", [&] { return step(5); }, true, {0, 1, 0, 0, 0, 0}},
        {"sent twice", [&] { return step(5); }, false, {0, 1, 0, 0, 0, 0}},
        {"received before it left", [&] { return bill(1, {id}); }, false, {0, 1, 0, 0, 0, 0}},
        {"settled before it left", [&] { return step(6, "backamount=80"); }, false, {0, 1, 0, 0, 0, 0}},
        {"cancel the sending", [&] { return step(7); }, true, {0, 0, 0, 0, 0, 0}},
        {"cancelled twice", [&] { return step(7); }, false, {0, 0, 0, 0, 0, 0}},
        {"shipped without being sent", [&] { return bill(0, {id}); }, false, {0, 0, 0, 0, 0, 0}},
        {"send again", [&] { return step(5); }, true, {0, 1, 0, 0, 0, 0}},
        {"ship", [&] { return bill(0, {id}); }, true, {0, 2, 0, 0, 1, 0}},
        {"shipped twice", [&] { return bill(0, {id}); }, false, {0, 2, 0, 0, 1, 0}},
        {"cancelled once shipped", [&] { return step(7); }, false, {0, 2, 0, 0, 1, 0}},
        {"dispatch done at the factory", [&] { return step(8); }, false, {0, 2, 0, 0, 1, 0}},
        {"settled at the factory", [&] { return step(6, "backamount=80"); }, false, {0, 2, 0, 0, 1, 0}},
        {"receive", [&] { return bill(1, {id}); }, true, {0, 3, 0, 0, 2, 0}},
        {"received twice", [&] { return bill(1, {id}); }, false, {0, 3, 0, 0, 2, 0}},
        {"sent once back", [&] { return step(5); }, false, {0, 3, 0, 0, 2, 0}},
        {"settle the factory fee", [&] { return step(6, "backamount=80.5"); }, true, {0, 3, 1, 0, 2, 80.5}},
        {"settled twice", [&] { return step(6, "backamount=90"); }, false, {0, 3, 1, 0, 2, 80.5}},
        {"settled again without a fee", [&] { return step(6); }, false, {0, 3, 1, 0, 2, 80.5}},
        {"delivered in dispatch", [&] { return bill(2, {id}); }, false, {0, 3, 1, 0, 2, 80.5}},
        {"dispatch done", [&] { return step(8); }, true, {2, 3, 1, 0, 2, 80.5}},
        {"deliver", [&] { return bill(2, {id}); }, true, {2, 3, 1, 1, 3, 80.5}},
        {"delivered twice", [&] { return bill(2, {id}); }, false, {2, 3, 1, 1, 3, 80.5}},
        {"back to dispatch", [&] { return step(21); }, true, {0, 3, 1, 1, 3, 80.5}},
        {"settled again back in dispatch", [&] { return step(6, "backamount=80.5"); }, false, {0, 3, 1, 1, 3, 80.5}},
    };
    qint64 lines = logs(id), rows = details();
    for (const auto &s : steps) {
        SCOPED_TRACE(s.what);
        const int errors = logLines();
        const qint64 billsBefore = bills();
        const Answer a = s.run();
        EXPECT_EQ(a.status, s.ok ? S_OK_ : E_FAIL_) << a.result.value(0).toStdString();
        EXPECT_FALSE(a.result.value(0).isEmpty() && !s.ok) << "a refusal says why";
        EXPECT_EQ(logLines(), errors) << fx->errorLogLines().join('\n').toStdString();
        const Expected &e = s.after;
        EXPECT_EQ(column(id, "billstate").toInt(), e.billstate);
        EXPECT_EQ(column(id, "backstate").toInt(), e.backstate);
        EXPECT_EQ(column(id, "backchargeflag").toInt(), e.backchargeflag);
        EXPECT_EQ(column(id, "deliveryed").toInt(), e.deliveryed);
        EXPECT_EQ(bills(), e.bills);
        // A bill made carries the one order.
        EXPECT_EQ(details(), rows + (bills() - billsBefore));
        rows = details();
        EXPECT_EQ(payable().isNull() ? 0.0 : payable().toDouble(), e.payable);
        EXPECT_EQ(logs(id), lines + (s.ok ? 1 : 0));
        lines = logs(id);
    }
    EXPECT_DOUBLE_EQ(acc().scalar("select ap from aa_company where companyid = ?", {provider}).toDouble(), 80.5);
    EXPECT_EQ(openitems::check(acc()), QStringList());
}

// A bill keeps the orders it carries: an order shipped and received back (its factory
// fee settled or not), or delivered to its customer, is not deleted, whether back in
// dispatch or cancelled. The refusal names the first bill; the order, the bills' rows and
// the manufacturer's payable stay. The delete went through and left the bills listing an
// order that was gone.
TEST_P(ServiceBackTest, AnOrderABillCarriesIsNotDeleted)
{
    const qint64 reason = acc().insert("insert into aa_cancel (name) values ('客户取消')", {}, "cancelid");
    const QString cancel = QStringLiteral("cancelid=%1,uncomment='不修了'").arg(reason);
    const struct {
        const char *what;
        std::function<qint64(qint64)> road;  // the first bill that carries the order
        QList<std::pair<int, QString>> then; // the steps before the delete
        double payable;
    } cases[] = {
        {"received back", [&](qint64 id) { return received(id); }, {}, 0},
        {"received back, its fee settled", [&](qint64 id) { return received(id); }, {{6, "backamount=80"}}, 80},
        {"received back and cancelled",
         [&](qint64 id) { return received(id); },
         {{6, "backamount=40"}, {100, cancel}, {26, QString()}},
         40},
        {"delivered, then back in dispatch",
         [&](qint64 id) {
             acc().exec("update rp_repair set billstate = 2, needdelivery = 1 where repairid = ?", {id});
             return made(bill(2, {id}));
         },
         {{21, QString()}},
         0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 id = order(0);
        const qint64 first = c.road(id);
        for (const auto &[action, set] : c.then) {
            const Answer a = step(id, action, set);
            ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        }
        const qint64 rows = details();
        const int errors = logLines();
        const Answer a = step(id, 28);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0),
                  QStringLiteral("服务单【%1】已被收发货单【%2】引用，不能删除！")
                      .arg(column(id, "billcode").toString(),
                           acc().scalar("select billcode from rp_back where backid = ?", {first}).toString()));
        EXPECT_EQ(logLines(), errors);
        EXPECT_EQ(count("select count(*) from rp_repair where repairid = ?", {id}), 1);
        EXPECT_EQ(details(), rows);
        EXPECT_DOUBLE_EQ(factoryFee(id).second, c.payable);
        EXPECT_EQ(openitems::check(acc()), QStringList()) << openitems::check(acc()).join('\n').toStdString();
    }
    // Taken off the road before it was shipped, no bill carries it: it goes.
    const qint64 free = order(0);
    ASSERT_EQ(step(free, 5).status, S_OK_);
    ASSERT_EQ(step(free, 7).status, S_OK_);
    const Answer gone = step(free, 28);
    EXPECT_EQ(gone.status, S_OK_) << gone.result.value(0).toStdString();
    EXPECT_EQ(count("select count(*) from rp_repair where repairid = ?", {free}), 0);
}

// The manufacturer a machine was shipped to stays the order's: shipped, received back or
// with its fee settled, the dispatch desk's order editor names no other (his bills list
// the order, the fee is his payable); waiting for its shipment the order may still go
// to another, and its other columns change on the road too. The change went through
// and moved the bills and the fee to a manufacturer who never had the machine.
TEST_P(ServiceBackTest, TheManufacturerAMachineWasShippedToStays)
{
    const qint64 first =
        acc().insert("insert into aa_company (name, provider, specialrepair) values ('厂商乙', 1, 1)", {}, "companyid");
    const qint64 second =
        acc().insert("insert into aa_company (name, provider, specialrepair) values ('厂商丙', 1, 1)", {}, "companyid");
    const struct {
        const char *what;
        std::function<void(qint64)> road;
        bool changes;
        double payable;
    } cases[] = {
        {"waiting for its shipment", [&](qint64 id) { EXPECT_EQ(step(id, 5).status, S_OK_); }, true, 0},
        {"shipped", [&](qint64 id) { shipped(id); }, false, 0},
        {"received back", [&](qint64 id) { received(id); }, false, 0},
        {"received back, its fee settled",
         [&](qint64 id) {
             received(id);
             EXPECT_EQ(step(id, 6, "backamount=80").status, S_OK_);
         },
         false, 80},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 id = order(0, QStringLiteral("providerid = %1").arg(first));
        c.road(id);
        const int errors = logLines();
        const Answer a = step(id, 0, QStringLiteral("providerid=%1").arg(second));
        EXPECT_EQ(a.status, c.changes ? S_OK_ : E_FAIL_) << a.result.value(0).toStdString();
        if (!c.changes)
            EXPECT_EQ(
                a.result.value(0),
                QStringLiteral("服务单【%1】已返厂送修，不能修改保内厂商！").arg(column(id, "billcode").toString()));
        EXPECT_EQ(logLines(), errors);
        EXPECT_EQ(column(id, "providerid").toLongLong(), c.changes ? second : first);
        if (c.payable > 0)
            EXPECT_EQ(factoryFee(id), std::make_pair(first, c.payable));
        // The order's other columns, and its manufacturer named as he is.
        const Answer other =
            step(id, 0, QStringLiteral("remark='换压缩机',providerid=%1").arg(column(id, "providerid").toLongLong()));
        EXPECT_EQ(other.status, S_OK_) << other.result.value(0).toStdString();
        EXPECT_EQ(column(id, "remark").toString(), QStringLiteral("换压缩机"));
        EXPECT_EQ(openitems::check(acc()), QStringList()) << openitems::check(acc()).join('\n').toStdString();
    }
    // Waiting for its shipment the order may lose its manufacturer, but the machine is
    // not shipped to nobody: it went, and its fee could be owed to no one.
    const qint64 emptied = order(0, QStringLiteral("providerid = %1").arg(first));
    ASSERT_EQ(step(emptied, 5).status, S_OK_);
    ASSERT_EQ(step(emptied, 0, "providerid=null").status, S_OK_);
    const qint64 before = bills();
    const Answer none = bill(0, {emptied});
    EXPECT_EQ(none.status, E_FAIL_);
    EXPECT_EQ(none.result.value(0),
              QStringLiteral("服务单【%1】没有保内厂商，不能送修发货！").arg(column(emptied, "billcode").toString()));
    EXPECT_EQ(bills(), before);
    EXPECT_EQ(column(emptied, "backstate").toInt(), 1);
    ASSERT_EQ(step(emptied, 0, QStringLiteral("providerid=%1").arg(second)).status, S_OK_);
    made(bill(0, {emptied}));
    EXPECT_EQ(column(emptied, "backstate").toInt(), 2);
}

// The factory fee of a settlement and the fee of a bill are money figures: kept to
// the cent and refused beyond what a stored figure holds (below 10^14). SQLite took a
// fee of 9999999999999999 and booked the manufacturer a wrapped payable of
// 776627963145224.2, PostgreSQL stored it and booked nothing; 10^15 was refused as
// "below 0"; a bill of 10^15 was stored on SQLite only.
TEST_P(ServiceBackTest, FeesAreFiguresAStoredAmountHolds)
{
    const qint64 clerk = operatorWith({"2100102"});
    const struct {
        const char *typed;
        double stored; // -1: refused
    } cases[] = {
        {"12.345", 12.35},
        {"9999999999999.99", 9999999999999.99}, // the largest payable the ledger keeps to the cent
        {"100000000000000", -1},
        {"1000000000000000", -1},
        {"9999999999999999", -1},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const bool ok = c.stored >= 0;
        const QString typed = QString::fromLatin1(c.typed);
        const int lines = logLines();
        // A manufacturer of the case's own: his payable is the case's fee alone.
        const qint64 maker = acc().insert("insert into aa_company (name, provider) values (?, 1)",
                                          {QStringLiteral("厂商%1").arg(n)}, "companyid");
        const qint64 back = order(0, QStringLiteral("backstate = 3, providerid = %1").arg(maker));
        Answer a = call(ISRP_EditBill,
                        {texts({"1", "2", QString::number(back), "backamount=" + typed, "1", "6"}), QVariant()});
        EXPECT_EQ(a.status, ok ? S_OK_ : E_FAIL_);
        EXPECT_EQ(a.result.value(0), ok ? QString() : QStringLiteral("【送修费用】太大！"));
        EXPECT_EQ(column(back, "backchargeflag").toInt(), ok ? 1 : 0);
        EXPECT_DOUBLE_EQ(column(back, "backamount").toDouble(), ok ? c.stored : 0);
        EXPECT_DOUBLE_EQ(acc().scalar("select ap from aa_company where companyid = ?", {maker}).toDouble(),
                         ok ? c.stored : 0);

        const QString code = QStringLiteral("F%1").arg(++n);
        a = bill(0, "billdate,billcode,amount", QStringLiteral("'2013-11-20','%1',%2").arg(code, typed),
                 {order(0, "backstate = 1")});
        EXPECT_EQ(a.status, ok ? S_OK_ : E_FAIL_);
        EXPECT_EQ(a.result.value(0), ok ? QString() : QStringLiteral("收发货费用太大！"));
        EXPECT_DOUBLE_EQ(acc().scalar("select amount from rp_back where billcode = ?", {code}).toDouble(),
                         ok ? c.stored : 0);

        const QString record = QStringLiteral("R%1").arg(n);
        actAs(clerk);
        a = simple(AA_Insert1, {"rp_back", "billtype,billstate,billdate,billcode,amount",
                                QStringLiteral("3,0,'2013-11-20','%1',%2").arg(record, typed),
                                QStringLiteral("billcode='%1'").arg(record), "收发货单号", "backid"});
        actAs(1, true);
        EXPECT_EQ(a.status, ok ? S_OK_ : E_FAIL_);
        if (!ok)
            EXPECT_EQ(a.result.value(0), QStringLiteral("收发货费用太大！"));
        EXPECT_EQ(count("select count(*) from rp_back where billcode = ?", {record}), ok ? 1 : 0);
        EXPECT_EQ(logLines(), lines) << fx->errorLogLines().join('\n').toStdString();
    }
    EXPECT_EQ(openitems::check(acc()), QStringList()) << openitems::check(acc()).join('\n').toStdString();
}

// A detail row of a bill names the bill and the order, each by its column: not the
// row's own key (one the key counter hands out later, to another bill's row), and not
// the two by their place (the order twice on one bill would pass its test). The rule is
// run with the lists as a caller sends them, through a stand-in for the method.
TEST_P(ServiceBackTest, ADetailRowNamesItsBillAndOrderByTheirColumns)
{
    const qint64 first = order(0), second = order(0);
    const qint64 backId = shipped(first);
    const MethodFn detail = [](CallContext &c) {
        const Request h = c.request(0);
        Result res(1);
        const qint32 st = runWrite(c, WriteSpec{10021, QStringLiteral("发货失败！"), QString()}, [&](WriteTx &tx) {
            servicerules::run(tx, QStringLiteral("rp_bk_createbill"),
                              ProcArgs()
                                  .integer(QStringLiteral("@iFlag"), 1)
                                  .integer(QStringLiteral("@iKind"), 0)
                                  .integer(QStringLiteral("@iOperatorid"), 1)
                                  .text(QStringLiteral("@strFldName"), h.text(0), 500)
                                  .text(QStringLiteral("@strFldContent"), h.text(1), 2000)
                                  .text(QStringLiteral("@strBillid"), QString(), 50)
                                  .integer(QStringLiteral("@iTbid"), 0));
        });
        res.set(0, c.message);
        c.answer(2, res);
        return st;
    };
    const MethodFn saved = MethodRegistry::instance().replace(RP_BackEditBill, detail);
    const auto add = [&](const QString &columns, const QString &values) {
        return call(RP_BackEditBill, {texts({columns, values}), QVariant(), QVariant()});
    };
    const qint64 nextKey = count("select max(backdetailid) from rp_backdetail") + 1;
    const struct {
        const char *what;
        QString columns, values;
        QString message; // empty: added
    } cases[] = {
        {"the row's key for the bill", "backdetailid,repairid", QStringLiteral("%1,%2").arg(nextKey).arg(second),
         "单据内容不正确！"},
        {"the row's key besides", "backid,repairid,backdetailid",
         QStringLiteral("%1,%2,%3").arg(backId).arg(second).arg(nextKey), "单据内容不正确！"},
        {"the order twice, its columns swapped", "repairid,backid", QStringLiteral("%1,%2").arg(first).arg(backId),
         QStringLiteral("服务单【W")},
        {"no order", "backid,repairid", QStringLiteral("%1,null").arg(backId), "单据内容不正确！"},
        {"the other order, its columns swapped", "repairid,backid", QStringLiteral("%1,%2").arg(second).arg(backId),
         ""},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        const qint64 before = details();
        const Answer a = add(k.columns, k.values);
        if (k.message.isEmpty()) {
            EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
            EXPECT_EQ(details(), before + 1);
        } else {
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_TRUE(a.result.value(0).startsWith(k.message)) << a.result.value(0).toStdString();
            EXPECT_EQ(details(), before);
        }
    }
    MethodRegistry::instance().replace(RP_BackEditBill, saved);
    EXPECT_EQ(count("select count(*) from rp_backdetail where backid = ? and repairid = ?", {backId, first}), 1);
    EXPECT_EQ(count("select count(*) from rp_backdetail where backid = ? and repairid = ?", {backId, second}), 1);
    // The next bill's rows draw their keys as before.
    const qint64 third = order(0);
    EXPECT_NE(shipped(third), 0);
    EXPECT_EQ(count("select count(*) from rp_backdetail where repairid = ?", {third}), 1);
}

// A carrier, department or salesman of a bill is one on file, named by its whole key:
// a key with a fraction names none. SQLite kept 1.4 as it came, a carrier that no list
// joins; PostgreSQL rounded it to another row's key; the check read the key rounded and
// let both stand.
TEST_P(ServiceBackTest, ABillsCarrierDepartmentAndSalesmanAreNamedByWholeKeys)
{
    const qint64 seller =
        acc().insert("insert into aa_staff (tablecode, name, salesman) values ('Y1', '业务员', 1)", {}, "staffid");
    const qint64 department = acc().insert("insert into aa_department (name) values ('维修部')", {}, "departmentid");
    const qint64 clerk = operatorWith({"2100102"});
    actAs(clerk);
    const Answer record = simple(AA_Insert1, {"rp_back", "billtype,billstate,billdate,billcode",
                                              "3,0,'2013-11-20','R1'", "billcode='R1'", "收发货单号", "backid"});
    ASSERT_EQ(record.status, S_OK_) << record.result.value(0).toStdString();
    const QString own = "backid=" + record.result.value(1);
    actAs(1, true);
    const QString carrierGone = QStringLiteral("该货运方式不存在，请重新选择！");
    const QString departmentGone = QStringLiteral("该业务部门不存在，请重新选择！");
    const QString salesmanGone = QStringLiteral("该业务员不存在，请重新选择！");
    const struct {
        const char *what;
        const char *column;
        QString value; // the key as typed
        QString message;
    } cases[] = {
        {"a carrier of a fraction above", "trafficid", QStringLiteral("%1.4").arg(traffic), carrierGone},
        {"a carrier of a fraction below", "trafficid", QStringLiteral("%1.6").arg(traffic - 1), carrierGone},
        {"a department of a fraction", "departmentid", QStringLiteral("%1.4").arg(department), departmentGone},
        {"a salesman of a fraction", "salesmanid", QStringLiteral("%1.4").arg(seller), salesmanGone},
        {"a carrier as a whole figure", "trafficid", QStringLiteral("%1.0").arg(traffic), QString()},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString column = QString::fromLatin1(c.column);
        const bool ok = c.message.isEmpty();
        const int lines = logLines();
        // The ship dialog's bill.
        const qint64 id = order(0, "backstate = 1");
        const QString code = QStringLiteral("F%1").arg(++n);
        const qint64 before = bills();
        Answer a =
            bill(0, "billdate,billcode," + column, QStringLiteral("'2013-11-20','%1',%2").arg(code, c.value), {id});
        EXPECT_EQ(a.status, ok ? S_OK_ : E_FAIL_) << a.result.value(0).toStdString();
        EXPECT_EQ(a.result.value(0), c.message);
        EXPECT_EQ(bills(), before + (ok ? 1 : 0));
        EXPECT_EQ(this->column(id, "backstate").toInt(), ok ? 2 : 1);
        // The editor's new record and its change.
        actAs(clerk);
        const QString recordCode = QStringLiteral("N%1").arg(n);
        a = simple(AA_Insert1, {"rp_back", "billtype,billstate,billdate,billcode," + column,
                                QStringLiteral("3,0,'2013-11-20','%1',%2").arg(recordCode, c.value),
                                QStringLiteral("billcode='%1'").arg(recordCode), "收发货单号", "backid"});
        EXPECT_EQ(a.status, ok ? S_OK_ : E_FAIL_) << a.result.value(0).toStdString();
        EXPECT_EQ(a.result.value(0).isEmpty() || a.result.value(0) == c.message, true)
            << a.result.value(0).toStdString();
        EXPECT_EQ(count("select count(*) from rp_back where billcode = ?", {recordCode}), ok ? 1 : 0);
        a = simple(AA_Update1, {"rp_back", column + "=" + c.value, own, "backid<0", own, "0"});
        EXPECT_EQ(a.status, ok ? S_OK_ : E_FAIL_) << a.result.value(0).toStdString();
        if (!ok)
            EXPECT_EQ(a.result.value(0), c.message);
        actAs(1, true);
        const QVariant stored = acc().scalar(QStringLiteral("select %1 from rp_back where %2").arg(column, own));
        if (ok)
            EXPECT_EQ(stored.toString(), QString::number(traffic));
        else
            EXPECT_TRUE(stored.isNull()) << stored.toString().toStdString();
        acc().exec(QStringLiteral("update rp_back set %1 = null where %2").arg(column, own));
        EXPECT_EQ(logLines(), lines) << fx->errorLogLines().join('\n').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, ServiceBackTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
