// SPDX-License-Identifier: GPL-3.0-or-later
// The service-order rules through the real methods on both backends: the states of
// repair, installation and engineering orders, what a change text may set, rights and
// data scope, settlements recomputed from the work-order lines, settlement batches
// that roll back as a whole, and the creation of orders.
#include "common/billversion.h"
#include "common/datetext.h"
#include "common/protocol.h"
#include "ledger_figures.h"
#include "platform/db/transaction.h"
#include "schema_step.h"
#include "server/core/admission.h"
#include "server/core/gatecache.h"
#include "server/core/openitems.h"
#include "server/core/refusals.h"
#include "server/core/testing/methodtest.h"
#include "server/core/testing/plans.h"
#include "server/queries/catalogue.h"
#include "step_count.h"

#include <QDateTime>
#include <QMap>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <vector>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::planLines;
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
        customer = acc().insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
        qcPerson = acc().insert("insert into aa_staff (tablecode, name, qc) values ('Q1', '质检甲', 1)", {}, "staffid");
        // The cancel reasons 1 to 3 that the cases name.
        for (int i = 1; i <= 3; ++i)
            ASSERT_EQ(acc().insert("insert into aa_cancel (name) values (?)", {QStringLiteral("原因%1").arg(i)}, "cancelid"), i);
        // Settlement method 1 (the cases' chargetypeid=1) books on the cash account, 2 on the bank.
        cash = acc().insert("insert into aa_chargeaccount (name) values ('现金')", {}, "chargeaccountid");
        bank = acc().insert("insert into aa_chargeaccount (name) values ('银行')", {}, "chargeaccountid");
        ASSERT_EQ(acc().insert("insert into aa_chargetype (name, chargeaccountid) values ('现金', ?)", {cash}, "chargetypeid"), 1);
        ASSERT_EQ(acc().insert("insert into aa_chargetype (name, chargeaccountid) values ('转账', ?)", {bank}, "chargetypeid"), 2);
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

    qint64 plainMode = 0, qcMode = 0, provider = 0, customer = 0, cash = 0, bank = 0, qcPerson = 0;
    QString qcSet(const QString &rest) const { return QStringLiteral("qcid=%1,").arg(qcPerson) + rest; }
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
    const Case cases[] = {
        // repair
        {1, 8, 0, QStringLiteral("repairmodeid = %1").arg(plainMode), {}, 2, ""},
        {1, 8, 0, QStringLiteral("repairmodeid = %1").arg(qcMode), {}, 1, "转入质检"},
        {1, 8, 1, {}, {}, -1, "状态已改变"},
        {1, 9, 1, {}, qcSet("qcdate='2026-01-02'"), 2, ""},
        {1, 10, 1, {}, qcSet("qcadvice='外壳有划痕'"), 0, ""},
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
}

// 审核通过 names the auditor and the time; 反审核 takes both back with the order, so that
// an order waiting in audit again shows no auditor. An engineering order's confirm
// (empid, empdate) is not its audit and stays.
TEST_P(ServiceOrdersTest, UnauditTakesTheAuditorBack)
{
    const struct {
        int kind, auditState, pass, ended, unaudit;
        QStringList auditor; // the columns the pass writes and the un-audit clears
    } kinds[] = {
        {1, 3, 26, 4, 27, {"auditid", "auditdate", "empid", "empdate"}},
        {0, 2, 21, 3, 22, {"auditid", "auditdate", "empid", "empdate"}},
        {2, 3, 11, 4, 12, {"auditid", "auditdate"}},
    };
    for (const auto &k : kinds) {
        SCOPED_TRACE(QStringLiteral("kind %1").arg(k.kind).toStdString());
        const qint64 id = order(k.kind, k.auditState, k.kind == 2 ? "empid = 7, empdate = '2026-01-02 08:00:00'" : "");
        ASSERT_EQ(step(k.kind, id, k.pass).status, S_OK_);
        ASSERT_EQ(state(k.kind, id), k.ended);
        for (const QString &c : k.auditor)
            EXPECT_FALSE(column(k.kind, id, c).isNull()) << c.toStdString();
        const Answer a = step(k.kind, id, k.unaudit);
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        EXPECT_EQ(state(k.kind, id), k.auditState);
        for (const QString &c : k.auditor)
            EXPECT_TRUE(column(k.kind, id, c).isNull()) << c.toStdString();
        if (k.kind == 2) {
            EXPECT_EQ(column(k.kind, id, "empid").toLongLong(), 7);
            EXPECT_FALSE(column(k.kind, id, "empdate").isNull());
        }
        // Passed again, it names the auditor again.
        ASSERT_EQ(step(k.kind, id, k.pass).status, S_OK_);
        for (const QString &c : k.auditor)
            EXPECT_FALSE(column(k.kind, id, c).isNull()) << c.toStdString();
    }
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
    EXPECT_EQ(step(1, id, 7).status, S_OK_);
    EXPECT_EQ(column(1, id, "backstate").toInt(), 0);
    // The factory fee is settled only once the machine came back (backstate 3), once.
    for (int back : {0, 1, 2}) {
        acc().exec("update rp_repair set backstate = ? where repairid = ?", {back, id});
        EXPECT_EQ(step(1, id, 6, "backamount=80").status, E_FAIL_) << "backstate " << back;
        EXPECT_EQ(column(1, id, "backchargeflag").toInt(), 0);
    }
    acc().exec("update rp_repair set backstate = 3 where repairid = ?", {id});
    EXPECT_EQ(step(1, id, 6, "backamount=-1").status, E_FAIL_);
    EXPECT_EQ(step(1, id, 6, "backamount=80").status, S_OK_);
    EXPECT_EQ(column(1, id, "backchargeflag").toInt(), 1);
    EXPECT_EQ(column(1, id, "backstate").toInt(), 3) << "the order stays on the desk until dispatch completes";
    EXPECT_EQ(step(1, id, 6, "backamount=90").status, E_FAIL_) << "settled once";
    EXPECT_EQ(step(1, id, 7).status, E_FAIL_) << "a machine back from the factory is not sent any more";

    // A rejection adds its opinion to the one before.
    id = order(1, 1, "qcadvice = '(第一次)'");
    ASSERT_EQ(step(1, id, 10, qcSet("qcadvice='((质检驳回)第二次)'")).status, S_OK_);
    EXPECT_EQ(column(1, id, "qcadvice").toString(), QStringLiteral("(第一次)((质检驳回)第二次)"));

    // Road subsidy from the manufacturer's band, 0 without one and for no trip (0); the
    // end of the last band is still in it.
    acc().exec("insert into aa_roadsubsidy (providerid, startroad, endroad, subsidyamount) values (?, 0, 10, 5)",
               {provider});
    acc().exec("insert into aa_roadsubsidy (providerid, startroad, endroad, subsidyamount) values (?, 10, 30, 12)",
               {provider});
    id = order(0, 0, QStringLiteral("providerid = %1").arg(provider));
    struct Road {
        const char *road;
        double subsidy;
    } roads[] = {{"0", 0}, {"0.5", 5}, {"9.5", 5}, {"10", 12}, {"29", 12}, {"30", 12}, {"30.5", 0}};
    for (const Road &r : roads) {
        ASSERT_EQ(step(0, id, 2, QStringLiteral("road=") + r.road).status, S_OK_) << r.road;
        EXPECT_DOUBLE_EQ(column(0, id, "providerroadsubsidyamount").toDouble(), r.subsidy) << r.road;
    }
}

// Bands entered in whole kilometres (0-10, 11-20) end where their end says: a mileage on
// a band's end takes that band's subsidy, and the commission of the move to audit
// (里程补贴) comes from the same band; a mileage between two bands, or beyond the last,
// has neither, nor has no trip (0) in the band from 0. Of two touching bands (11-20,
// 20-30) the one that starts there counts.
TEST_P(ServiceOrdersTest, AMileageOnABandsEdgeTakesThatBandsSubsidyAndCommission)
{
    acc().exec("insert into aa_roadsubsidy (providerid, startroad, endroad, subsidyamount, dispatchamount) values "
               "(?, 0, 10, 5, 1), (?, 11, 20, 8, 4), (?, 20, 30, 12, 3)",
               {provider, provider, provider});
    const qint64 maker =
        acc().insert("insert into aa_staff (tablecode, name, rpformula, isformula) values ('M1', '制单甲', "
                     "'<制单人>*<里程补贴>', '<制单人>*<里程补贴>')",
                     {}, "staffid");
    const struct {
        const char *road;
        double subsidy, commission;
    } roads[] = {{"0", 0, 0},    {"10", 5, 1},  {"10.5", 0, 0}, {"11", 8, 4},
                 {"19.9", 8, 4}, {"20", 12, 3}, {"30", 12, 3},  {"30.1", 0, 0}};
    // Installation orders go to audit from settlement (1) with 18, repair orders (2) with 23.
    const struct {
        int kind, settleState, toAudit, referKind;
    } kinds[] = {{0, 1, 18, 1}, {1, 2, 23, 2}};
    for (const auto &k : kinds)
        for (const auto &r : roads) {
            SCOPED_TRACE(QStringLiteral("kind %1, road %2").arg(k.kind).arg(QString::fromLatin1(r.road)).toStdString());
            const qint64 id = order(k.kind, 0, QStringLiteral("providerid = %1, opid = %2").arg(provider).arg(maker));
            const Answer a = step(k.kind, id, 2, QStringLiteral("road=") + r.road);
            ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
            EXPECT_DOUBLE_EQ(column(k.kind, id, "providerroadsubsidyamount").toDouble(), r.subsidy);
            EXPECT_DOUBLE_EQ(column(k.kind, id, "providertotalamount").toDouble(), r.subsidy);
            acc().exec(QStringLiteral("update %1 set billstate = ? where %2 = ?")
                           .arg(QString::fromLatin1(kTables[k.kind].table), QString::fromLatin1(kTables[k.kind].key)),
                       {k.settleState, id});
            const Answer audit = step(k.kind, id, k.toAudit);
            ASSERT_EQ(audit.status, S_OK_) << audit.result.value(0).toStdString();
            EXPECT_DOUBLE_EQ(acc()
                                 .scalar("select coalesce(sum(amount), 0) from aa_dispatchdetail where referbilltype "
                                         "= ? and referbillid = ? and staffid = ? and autoflag = 1",
                                         {k.referKind, id, maker})
                                 .toDouble(),
                             r.commission);
        }

    // An order with no trip owes the manufacturer it is moved to no band of the one before.
    const qint64 bandless =
        acc().insert("insert into aa_company (name, provider, specialrepair) values ('厂商乙', 1, 1)", {}, "companyid");
    const qint64 id = order(1, 0, QStringLiteral("providerid = %1").arg(provider));
    ASSERT_EQ(step(1, id, 2, "road=0").status, S_OK_);
    ASSERT_EQ(step(1, id, 0, QStringLiteral("providerid=%1").arg(bandless)).status, S_OK_);
    EXPECT_DOUBLE_EQ(column(1, id, "providerroadsubsidyamount").toDouble(), 0);
    EXPECT_DOUBLE_EQ(column(1, id, "providertotalamount").toDouble(), 0);
}

// While its machine waits for the shipment to the manufacturer or is there, a repair
// order stays in dispatch: neither 调度完成 nor 取消维修 takes it off the factory road.
TEST_P(ServiceOrdersTest, AnOrderOnTheFactoryRoadStaysInDispatch)
{
    struct Case {
        int backstate, backchargeflag;
        bool leaves;
    } cases[] = {{0, 0, true}, {1, 0, false}, {2, 0, false}, {3, 0, true}, {3, 1, true}};
    for (const Case &c : cases) {
        // 调度完成, 取消维修 and 删除单据: a machine waiting for its shipment or at the
        // manufacturer keeps its order.
        for (const int action : {8, 100, 28}) {
            SCOPED_TRACE(QStringLiteral("backstate %1/%2, action %3")
                             .arg(c.backstate)
                             .arg(c.backchargeflag)
                             .arg(action)
                             .toStdString());
            const qint64 id = order(1, 0,
                                    QStringLiteral("repairmodeid = %1, providerid = %2, backstate = %3, "
                                                   "backchargeflag = %4")
                                        .arg(plainMode)
                                        .arg(provider)
                                        .arg(c.backstate)
                                        .arg(c.backchargeflag));
            const Answer a = step(1, id, action, action == 100 ? QStringLiteral("cancelid=2") : QString());
            EXPECT_EQ(a.status, c.leaves ? S_OK_ : E_FAIL_) << a.result.value(0).toStdString();
            if (!c.leaves) {
                EXPECT_TRUE(a.result.value(0).contains(QStringLiteral("正在返厂送修中")))
                    << a.result.value(0).toStdString();
                EXPECT_EQ(count("select count(*) from rp_repair where repairid = ?", {id}), 1);
                EXPECT_EQ(state(1, id), 0);
                EXPECT_EQ(column(1, id, "cancelid").toInt(), 0);
            }
        }
    }
}

// What a change text may not set, per action: nothing of it is written.
// The quality check's opinions, passed or rejected, are appended to the order's; an
// entry longer than the dialogs send, opinions that would not fit and an inspector who
// is no QC staff member are refused with nothing written.
TEST_P(ServiceOrdersTest, QualityCheckOpinionsAppendAndAreChecked)
{
    const qint64 passed = order(1, 1, "qcadvice = '((质检驳回)门封破损)'");
    ASSERT_EQ(step(1, passed, 9, qcSet("qcadvice='(已更换门封)',qcdate='2026-03-04'")).status, S_OK_);
    EXPECT_EQ(column(1, passed, "qcadvice").toString(), QStringLiteral("((质检驳回)门封破损)(已更换门封)"));
    EXPECT_EQ(state(1, passed), 2);
    EXPECT_EQ(column(1, passed, "qcid").toLongLong(), qcPerson);

    const qint64 first = order(1, 1);
    ASSERT_EQ(step(1, first, 9, qcSet("qcadvice='(O''Neil 检过)'")).status, S_OK_);
    EXPECT_EQ(column(1, first, "qcadvice").toString(), QStringLiteral("(O'Neil 检过)")) << "no stray apostrophe";

    const qint64 clerk = acc().insert("insert into aa_staff (tablecode, name, qc) values ('C1', '文员', 0)", {}, "staffid");
    const qint64 left =
        acc().insert("insert into aa_staff (tablecode, name, qc, useflag) values ('C2', '离职', 1, 1)", {}, "staffid");
    const QString chinese250(250, QChar(0x4e2d)); // 500 bytes
    // The longest entry the reject dialog sends (512 bytes), and opinions that leave no
    // room for it (3600 bytes).
    const QString fullReject = QStringLiteral("((质检驳回)") + chinese250 + QLatin1Char(')');
    const QString nearlyFull = QString(1800, QChar(0x4e2d));
    const struct {
        const char *what;
        QString stored, set, refusal;
    } refused[] = {
        {"an entry longer than the dialogs send", {}, qcSet("qcadvice='" + fullReject + "x'"), "质检意见太长"},
        {"over 4000 bytes with the stored ones", nearlyFull, qcSet("qcadvice='" + fullReject + "'"), "质检意见太长"},
        {"no QC staff member", {}, QStringLiteral("qcid=%1,qcadvice='(好)'").arg(clerk), "请选择质检员"},
        {"no staff member at all", {}, QStringLiteral("qcid=99999,qcadvice='(好)'"), "请选择质检员"},
        {"a QC inspector who left", {}, QStringLiteral("qcid=%1,qcadvice='(好)'").arg(left), "请选择质检员"},
        {"no QC person in the change", {}, QStringLiteral("qcadvice='(好)',qcdate='2026-03-04'"), "请选择质检员"},
        {"the QC person emptied", {}, QStringLiteral("qcid=null,qcadvice='(好)'"), "请选择质检员"},
        {"the step without its change", {}, {}, "请选择质检员"},
    };
    for (const auto &c : refused) {
        for (const int action : {9, 10}) {
            SCOPED_TRACE(QStringLiteral("%1, action %2").arg(QString::fromUtf8(c.what)).arg(action).toStdString());
            const qint64 id = order(1, 1, c.stored.isEmpty() ? QString() : "qcadvice = '" + c.stored + "'");
            const Answer a = step(1, id, action, c.set);
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_TRUE(a.result.value(0).contains(c.refusal)) << a.result.value(0).toStdString();
            EXPECT_EQ(state(1, id), 1);
            EXPECT_EQ(column(1, id, "qcadvice").toString(), c.stored);
            EXPECT_TRUE(column(1, id, "qcid").isNull());
        }
    }
    // A rejection says why.
    const qint64 rejected = order(1, 1);
    const Answer noOpinion = step(1, rejected, 10, qcSet("qcdate='2026-03-04'"));
    EXPECT_EQ(noOpinion.status, E_FAIL_);
    EXPECT_EQ(noOpinion.result.value(0), QStringLiteral("质检意见不能为空！"));
    EXPECT_EQ(state(1, rejected), 1);
    EXPECT_TRUE(column(1, rejected, "qcid").isNull());

    // Exactly 500 bytes fit.
    const qint64 full = order(1, 1);
    ASSERT_EQ(step(1, full, 9, qcSet("qcadvice='" + chinese250 + "'")).status, S_OK_);
    EXPECT_EQ(column(1, full, "qcadvice").toString(), chinese250);

    // The dialogs' longest opinion (500 bytes typed), bracketed, is taken by an order that
    // carries earlier ones, and an order checked round after round can still be rejected.
    const QString fullPass = QLatin1Char('(') + chinese250 + QLatin1Char(')');
    for (const int action : {9, 10}) {
        SCOPED_TRACE(action);
        const qint64 id = order(1, 1, QStringLiteral("qcadvice = '(初检)'"));
        const QString entry = action == 9 ? fullPass : fullReject;
        const Answer a = step(1, id, action, qcSet("qcadvice='" + entry + "'"));
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        EXPECT_EQ(column(1, id, "qcadvice").toString(), QStringLiteral("(初检)") + entry);
    }
    const qint64 again = order(1, 1, QStringLiteral("repairmodeid = %1").arg(qcMode));
    for (int round = 1; round <= 6; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(state(1, again), 1);
        const Answer a = step(1, again, 10, qcSet("qcadvice='" + fullReject + "'"));
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        ASSERT_EQ(step(1, again, 8).status, S_OK_);
    }
    EXPECT_EQ(column(1, again, "qcadvice").toString(), fullReject.repeated(6));
}

// A quality check takes the QC person its own change names: an order that an earlier
// check left with an inspector is not passed or rejected by a step without its change.
TEST_P(ServiceOrdersTest, AQualityCheckNamesItsQcPersonEachTime)
{
    for (const int action : {9, 10}) {
        SCOPED_TRACE(action);
        // Rejected once, repaired again, back at the quality check.
        const qint64 id = order(1, 1, QStringLiteral("repairmodeid = %1").arg(qcMode));
        ASSERT_EQ(step(1, id, 10, qcSet("qcadvice='((质检驳回)门封破损)'")).status, S_OK_);
        ASSERT_EQ(step(1, id, 8).status, S_OK_);
        ASSERT_EQ(state(1, id), 1);
        ASSERT_EQ(column(1, id, "qcid").toLongLong(), qcPerson) << "the earlier inspector stays on the order";
        const int lines = logLines();
        const Answer bare = step(1, id, action);
        EXPECT_EQ(bare.status, E_FAIL_);
        EXPECT_EQ(bare.result.value(0), QStringLiteral("请选择质检员！"));
        EXPECT_EQ(state(1, id), 1);
        EXPECT_EQ(column(1, id, "qcadvice").toString(), QStringLiteral("((质检驳回)门封破损)"));
        EXPECT_EQ(logLines(), lines) << "a refusal writes no error-log line";
        // Named by the request, the check goes through.
        ASSERT_EQ(step(1, id, action, qcSet("qcadvice='(已更换门封)'")).status, S_OK_);
        EXPECT_EQ(state(1, id), action == 9 ? 2 : 0);
    }
}

// The order editors (actions 0 and 200) of repair and installation orders hold each
// value to its kind's column rules and set only the columns of their forms; a refused
// change writes nothing.
TEST_P(ServiceOrdersTest, TheOrderEditorsHoldTheValuesToTheirKindsRules)
{
    const qint64 brand = acc().insert("insert into aa_brand (name) values ('品牌甲')", {}, "brandid");
    auto company = [this](const char *columns) {
        return acc().insert(QStringLiteral("insert into aa_company (name, provider, %1) values ('单位', 1, 1)")
                                .arg(QString::fromLatin1(columns)),
                            {}, "companyid");
    };
    const qint64 repairMaker = company("specialrepair"), repairInfo = company("rchargeflag2");
    const qint64 installMaker = company("ichargeflag1"), installInfo = company("ichargeflag2");
    const QString chinese25(25, QChar(0x5F20)), chinese250(250, QChar(0x5F20));
    const QString refused = QStringLiteral("该操作不能修改【%1】！");
    const QString installSaved =
        QStringLiteral("installcontent='挂墙安装',needvisit=1,billtype=2,providerid=%1,providerinfoid=%2")
            .arg(installMaker)
            .arg(installInfo);
    const struct {
        int kind, action, state;
        QString set;
        QString refusal; // empty: saved
    } cases[] = {
        // repair
        {1, 0, 0, "billtype=4", "维修类别不正确！"},
        {1, 200, 2, "billtype=-1", "维修类别不正确！"},
        {1, 0, 0, "billtype=null", "维修类别不正确！"},
        {1, 0, 0, "customerid=null", "客户名称不能为空，请重新选择！"},
        {1, 0, 0, "customerid=999999", "【客户名称】所选的记录不存在，请刷新后重试！"},
        {1, 0, 0, "brandid=null", "机器品牌不能为空，请重新选择！"},
        {1, 200, 3, "repairmodalid=999999", "【机器型号】所选的记录不存在，请刷新后重试！"},
        {1, 0, 0, "repairmodeid=999999", "【维修方式】所选的记录不存在，请刷新后重试！"},
        {1, 0, 0, "shopid=999999", "【购买商场】所选的记录不存在，请刷新后重试！"},
        {1, 0, 0, QStringLiteral("providerid=%1").arg(provider), "该保内厂商不存在，请重新选择！"},
        {1, 0, 0, QStringLiteral("providerid=%1").arg(installMaker), "该保内厂商不存在，请重新选择！"},
        {1, 0, 0, QStringLiteral("providerinfoid=%1").arg(repairMaker), "该信息费结算对象不存在，请重新选择！"},
        {1, 200, 1, "billdate=null", "登记时间不能为空！"},
        // An empty date text stands for 1900-01-01: no registration time either.
        {1, 0, 0, "billdate=''", "登记时间不能为空！"},
        {1, 0, 0, "linkman='" + chinese25 + "x'", "联系人太长！"},
        {1, 200, 1, "trouble='" + chinese250 + "x'", "报称故障太长！"},
        {1, 0, 0, "repairendremark='" + QString(101, QLatin1Char('a')) + "'", "维保范围太长！"},
        {1, 0, 0, "shopno='" + chinese25 + "x'", "商场单号太长！"},
        {1, 0, 0, "timelimit=-1", "【时限】不能小于0！"},
        {1, 0, 0, "visited=1", refused.arg("visited")},
        {1,
         0,
         0,
         QStringLiteral("billtype=3,brandid=%1,providerid=%2,providerinfoid=%3,linkman='%4',repairendremark='%5'")
             .arg(brand)
             .arg(repairMaker)
             .arg(repairInfo)
             .arg(chinese25, QString(100, QLatin1Char('a'))),
         {}},
        {1, 200, 2, "trouble='" + chinese250 + "',billtype=2,needdelivery=1,repairenddate='2027-01-02'", {}},
        // installation: the repair order's own columns are not the editor's
        {0, 0, 0, "trouble='漏水'", refused.arg("trouble")},
        {0, 200, 1, "repairendremark='一年'", refused.arg("repairendremark")},
        {0, 0, 0, "repairenddate='2027-01-02'", refused.arg("repairenddate")},
        {0, 0, 0, "needdelivery=1", refused.arg("needdelivery")},
        {0, 200, 2, "repeatrepair=1", refused.arg("repeatrepair")},
        {0, 0, 0, "billtype=3", "安装类别不正确！"},
        {0, 0, 0, "brandid=null", "机器品牌不能为空，请重新选择！"},
        {0, 0, 0, "billdate=null", "登记时间不能为空！"},
        {0, 200, 1, "billdate=''", "登记时间不能为空！"},
        {0, 0, 0, QStringLiteral("providerid=%1").arg(repairMaker), "该保内厂商不存在，请重新选择！"},
        {0, 0, 0, installSaved, {}},
        // A serial number is one line: a pasted tab or line break is refused, as on a repair order.
        {0, 0, 0, "sn1='A0\t1'", "输入内容含有非法字符，请重新输入！"},
        {0, 200, 1, "sn2='B0\n2'", "输入内容含有非法字符，请重新输入！"},
    };
    const int lines = logLines();
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("kind %1, %2: %3").arg(c.kind).arg(c.action).arg(c.set.left(60)).toStdString());
        const qint64 id = order(c.kind, c.state, QStringLiteral("billtype = 1, brandid = %1").arg(brand));
        const QString first = c.set.section(QLatin1Char('='), 0, 0);
        const QVariant before = column(c.kind, id, first);
        const Answer a = step(c.kind, id, c.action, QStringLiteral("myno='mine',") + c.set);
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
            EXPECT_EQ(column(c.kind, id, "myno").toString(), QStringLiteral("mine"));
        } else {
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_TRUE(a.result.value(0).contains(c.refusal)) << a.result.value(0).toStdString();
            EXPECT_TRUE(column(c.kind, id, "myno").isNull()) << "nothing of the change is written";
            EXPECT_EQ(column(c.kind, id, first).toString(), before.toString());
        }
        EXPECT_EQ(state(c.kind, id), c.state);
    }
    EXPECT_EQ(logLines(), lines) << "a refusal writes no error-log line";
}

TEST_P(ServiceOrdersTest, ChangeTextsSetOnlyTheActionsColumns)
{
    // The progress 1 that a case names beside a column of no action.
    ASSERT_EQ(acc().insert("insert into aa_serviceplan (name) values ('已联系')", {}, "serviceplanid"), 1);
    struct Case {
        int kind, action, state;
        QString set, message;
    } cases[] = {
        {1, 0, 0, "billstate=4", "billstate"},
        {1, 0, 0, "remark='x',customertotalamount=1", "customertotalamount"},
        {1, 2, 0, "road=3,cancelid=1", "cancelid"},
        {1, 2, 0, "road=-1", "【上门里程】不能小于0！"},
        {1, 2, 0, "road=road+1", "不正确"},
        {1, 3, 0, "providerinfoamount=-0.01", "【信息费】不能小于0！"},
        {1, 200, 2, "providerid=9", "providerid"},
        {1, 200, 3, "customerid=9", "customerid"},
        {1, 1, 0, "serviceplanid=1,billstate=2", "billstate"},
        {1, 9, 1, qcSet("providerchargeflag=1"), "providerchargeflag"},
        {1, 12, 2, "providerserviceamount=100", "providerserviceamount"},
        {1, 11, 2, "customerpayamount=1", "批量结算"},
        {0, 4, 0, "othercostamount=1;delete from is_install", "不正确"},
        {2, 0, 2, "pastsettlementamount=1", "pastsettlementamount"},
        {2, 2, 3, "guarantee=-5", "【质保金】不能小于0！"},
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

// A text longer than its column is refused as too long, with a step's own text where it
// has one: 服务进度 of each desk with a remark of 201 characters, a cancel with one of its
// remark. Nothing of the change is written and the error log stays quiet; 200
// characters are within the progress remark's column.
TEST_P(ServiceOrdersTest, ATextBeyondItsColumnIsRefusedAsTooLong)
{
    const qint64 plan = acc().insert("insert into aa_serviceplan (name) values ('待料')", {}, "serviceplanid");
    const QString long201(201, QChar(0x5728)), fits200(200, QChar(0x5728));
    const QString progress = QStringLiteral("serviceplanid=%1,serviceplanremark='%2'").arg(plan);
    const QString tooLong = QStringLiteral("输入内容太长，请重新输入！");
    const struct {
        int kind, action, state;
        QString set, message;
    } cases[] = {
        {1, 1, 0, progress.arg(long201), tooLong},
        {1, 29, 1, progress.arg(long201), tooLong},
        {1, 22, 2, progress.arg(long201), tooLong},
        {1, 24, 3, progress.arg(long201), tooLong},
        {0, 1, 0, progress.arg(long201), tooLong},
        {2, 1, 2, progress.arg(long201), tooLong},
        {1, 100, 0, QStringLiteral("cancelid=1,uncomment='%1'").arg(long201), QStringLiteral("备注内容太长！")},
        {0, 100, 0, QStringLiteral("cancelid=1,uncomment='%1'").arg(long201), QStringLiteral("备注内容太长！")},
    };
    const int lines = logLines();
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("kind %1, action %2").arg(c.kind).arg(c.action).toStdString());
        const qint64 id = order(c.kind, c.state, "serviceplanremark = 'before'");
        const Answer a = step(c.kind, id, c.action, c.set);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), c.message);
        EXPECT_EQ(state(c.kind, id), c.state);
        EXPECT_EQ(column(c.kind, id, "serviceplanremark").toString(), QStringLiteral("before"));
        EXPECT_TRUE(column(c.kind, id, "serviceplanid").isNull());
        EXPECT_EQ(column(c.kind, id, "cancelid").toInt(), 0);
    }
    EXPECT_EQ(logLines(), lines) << "a refusal writes no error-log line";

    const qint64 id = order(1, 1);
    const Answer a = step(1, id, 29, progress.arg(fits200));
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
    EXPECT_EQ(column(1, id, "serviceplanremark").toString(), fits200);
}

// 服务进度 of every desk names a progress of the list: none, or one that is not on
// file, is refused with the picker's text and writes nothing of the change.
TEST_P(ServiceOrdersTest, AProgressNamesAProgressOfTheList)
{
    const qint64 plan = acc().insert("insert into aa_serviceplan (name) values ('已联系')", {}, "serviceplanid");
    struct Case {
        int kind, action, state;
        QString set, message; // empty: saved
    } cases[] = {
        {0, 1, 0, QStringLiteral("serviceplanid=%1,serviceplanremark='明天'").arg(plan), {}},
        {1, 22, 2, QStringLiteral("serviceplanid=%1").arg(plan), {}},
        {2, 1, 2, QStringLiteral("serviceplanid=%1").arg(plan), {}},
        {1, 1, 0, QStringLiteral("serviceplanid=%1,serviceplanremark='明天'").arg(plan + 100), "该服务进度不存在，请重新选择！"},
        {0, 17, 1, QStringLiteral("serviceplanid=%1").arg(plan + 100), "该服务进度不存在，请重新选择！"},
        {2, 19, 3, QStringLiteral("serviceplanid=%1").arg(plan + 100), "该服务进度不存在，请重新选择！"},
        {1, 24, 3, "serviceplanid=null", "服务进度不能为空，请重新选择！"},
        {0, 1, 0, "serviceplanid=0", "服务进度不能为空，请重新选择！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("kind %1: %2").arg(c.kind).arg(c.set).toStdString());
        const qint64 id = order(c.kind, c.state, "serviceplanremark = 'before'");
        const Answer a = step(c.kind, id, c.action, c.set);
        if (c.message.isEmpty()) {
            EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
            EXPECT_EQ(column(c.kind, id, "serviceplanid").toLongLong(), plan);
        } else {
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_TRUE(a.result.value(0).contains(c.message)) << a.result.value(0).toStdString();
            EXPECT_TRUE(column(c.kind, id, "serviceplanid").isNull());
            EXPECT_EQ(column(c.kind, id, "serviceplanremark").toString(), QStringLiteral("before"));
        }
    }
}

// A repair or installation order's flags hold 0 or 1 whatever number the editor's
// change sends: the pickup list, the visit lists and the advanced query find the
// ticked orders by 1.
TEST_P(ServiceOrdersTest, TheOrderEditorsFlagsAreStoredAsZeroOrOne)
{
    const struct {
        int kind;
        const char *set;
        int stored;
    } cases[] = {{1, "needvisit=5", 1},    {1, "needvisit=-1", 1}, {1, "needdelivery=2", 1}, {1, "repeatrepair=0", 0},
                 {1, "repeatrepair=1", 1}, {0, "needvisit=7", 1},  {0, "needvisit=0", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 of kind %2").arg(QString::fromLatin1(c.set)).arg(c.kind).toStdString());
        const qint64 id = order(c.kind, 0, "needvisit = 0, needdelivery = 0, repeatrepair = 1");
        const Answer a = step(c.kind, id, 0, QString::fromLatin1(c.set));
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        const QString column = QString::fromLatin1(c.set).section(QLatin1Char('='), 0, 0);
        EXPECT_EQ(this->column(c.kind, id, column).toInt(), c.stored);
    }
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

    // The own-work desk (我的工单), which tests no right: a technician of the order's work
    // orders sets the road of an installation or repair order in dispatch (its road
    // subsidy with it) and of an engineering order in construction without a desk right;
    // anybody else, and a technician of a cancelled work order only, is refused.
    acc().exec("insert into aa_roadsubsidy (providerid, startroad, endroad, subsidyamount) values (?, 0, 20, 6)",
               {provider});
    for (const auto &[kind, state] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{2, 2}}) {
        SCOPED_TRACE(kind);
        const qint64 technician = operatorWith({});
        const qint64 id = order(kind, state, kind == 2 ? QString() : QStringLiteral("providerid = %1").arg(provider));
        const qint64 w = acc().insert("insert into aa_workdetail (billtype, billstate, referbillid) values (?, 20, ?)",
                                      {kTables[kind].workBilltype, id}, "workdetailid");
        acc().exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)", {w, technician});
        for (const qint64 who : {dispatcher, technician}) {
            actAs(who);
            const Answer refused = step(kind, id, 2, "road=12");
            actAs(1, true);
            EXPECT_EQ(refused.status, E_FAIL_);
            EXPECT_EQ(refused.result.value(0), kNoRight);
        }
        acc().exec("update aa_workdetail set billstate = 0 where workdetailid = ?", {w});
        actAs(technician);
        const Answer a = step(kind, id, 2, "road=12");
        actAs(1, true);
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        EXPECT_DOUBLE_EQ(column(kind, id, "road").toDouble(), 12);
        if (kind != 2)
            EXPECT_DOUBLE_EQ(column(kind, id, "providerroadsubsidyamount").toDouble(), 6);
    }
}

// The editor of the desks after dispatch (action 200) keeps the machine's serial number 1
// as it locks the parties: the settlement and audit desks' editor of an installation or
// repair order changes no sn1, whatever its text names; the number the order holds, sent
// again (in the form it is kept in), stays, and the dispatch desk's editor still changes it.
TEST_P(ServiceOrdersTest, TheEditorAfterDispatchKeepsTheSerialNumber)
{
    struct Case {
        int kind, action, state;
        QString set;
        bool ok;
        const char *sn1;
    } cases[] = {
        {0, 200, 1, "sn1='B002'", false, "A001"},
        {0, 200, 2, "remark='x',sn1='B002'", false, "A001"},
        {1, 200, 2, "sn1='B002'", false, "A001"},
        {1, 200, 3, "sn1=''", false, "A001"},
        {0, 200, 1, "sn1='A001  ',remark='x'", true, "A001"},
        {1, 200, 2, "sn1='Ａ００１'", true, "A001"},
        {0, 0, 0, "sn1='B002'", true, "B002"},
        {1, 0, 0, "sn1='B002'", true, "B002"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("kind %1 state %2 %3").arg(c.kind).arg(c.state).arg(c.set).toStdString());
        const qint64 id = order(c.kind, c.state, "sn1 = 'A001', remark = 'before'");
        const Answer a = step(c.kind, id, c.action, c.set);
        EXPECT_EQ(a.status, c.ok ? S_OK_ : E_FAIL_) << a.result.value(0).toStdString();
        if (!c.ok) {
            EXPECT_TRUE(a.result.value(0).contains(QStringLiteral("序列号1"))) << a.result.value(0).toStdString();
            EXPECT_EQ(column(c.kind, id, "remark").toString(), QStringLiteral("before"));
        }
        EXPECT_EQ(column(c.kind, id, "sn1").toString(), QString::fromUtf8(c.sn1));
    }
}

// Action 2 of an engineering order: 质保金 (guarantee, guaranteedate) only from the audit
// desk, with 3100106, on an order in audit that is not cancelled; the mileage (road) in
// construction, by a technician of a live work order of the order or with 3100106.
TEST_P(ServiceOrdersTest, EngineeringGuaranteeMoneyIsTheAuditDesksAndTheMileageTheTechnicians)
{
    const qint64 technician = operatorWith({});
    const qint64 formerTechnician = operatorWith({});
    const qint64 auditor = operatorWith({"3100106"});
    struct Actor {
        const char *name;
        qint64 id;
        bool right;
    } actors[] = {{"technician", technician, false},
                  {"technician of a cancelled work order", formerTechnician, false},
                  {"3100106", auditor, true}};
    const char *sets[] = {"guarantee=10", "guaranteedate='2026-05-01'", "road=12"};
    for (const Actor &who : actors) {
        for (const char *set : sets) {
            for (const int state : {2, 3}) {
                for (const bool cancelled : {false, true}) {
                    SCOPED_TRACE(QStringLiteral("%1: %2 in %3%4")
                                     .arg(QLatin1String(who.name), QLatin1String(set))
                                     .arg(state)
                                     .arg(cancelled ? QStringLiteral(", cancelled") : QString())
                                     .toStdString());
                    const qint64 id = order(2, state, cancelled ? QStringLiteral("cancelid = 1") : QString());
                    auto work = [&](int workState, qint64 staff) {
                        const qint64 w = acc().insert(
                            "insert into aa_workdetail (billtype, billstate, referbillid) values (2, ?, ?)",
                            {workState, id}, "workdetailid");
                        acc().exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)",
                                   {w, staff});
                    };
                    work(0, technician);
                    work(20, formerTechnician);
                    const bool road = QLatin1String(set).startsWith(QLatin1String("road"));
                    const bool ok =
                        road ? state == 2 && who.id != formerTechnician : who.right && state == 3 && !cancelled;
                    actAs(who.id);
                    const Answer a = step(2, id, 2, QString::fromLatin1(set));
                    actAs(1, true);
                    EXPECT_EQ(a.status, ok ? S_OK_ : E_FAIL_) << a.result.value(0).toStdString();
                    if (!ok) {
                        EXPECT_DOUBLE_EQ(column(2, id, "guarantee").toDouble(), 0);
                        EXPECT_TRUE(column(2, id, "guaranteedate").isNull());
                        EXPECT_DOUBLE_EQ(column(2, id, "road").toDouble(), 0);
                    }
                }
            }
        }
    }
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

    // A discount above the lines and the other amount is refused as such, whatever is paid.
    a = charge(1, 11, {QStringLiteral("invoiceid=null,invoiceno='F1',chargetypeid=1,chargedate='2026-01-02',"
                                      "customerotheramount=10,customerpayamount=0,customerdiscamount=31"),
                       QString::number(a2)});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_TRUE(a.result.value(0).contains(QStringLiteral("的优惠金额不能大于结算金额"))) << a.result.value(0).toStdString();
    EXPECT_EQ(column(1, a2, "customerchargeflag").toInt(), 0);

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

// Settlement amounts beyond what a stored figure holds (10^14), alone or in their total,
// are refused with their own message on both backends; nothing of the settlement is
// kept and no error is logged.
TEST_P(ServiceOrdersTest, ASettlementBeyondWhatAFigureHoldsIsRefused)
{
    const QString provider4 = QStringLiteral("providerotheramount=%1,providerroadsubsidyamount=0,"
                                             "providercarfareamount=%2,providerdiscamount=0,"
                                             "providerchargedate='2026-01-05'");
    const QString customer = QStringLiteral("invoiceid=null,invoiceno='F1',chargetypeid=1,chargedate='2026-01-02',"
                                            "customerotheramount=%1,customerpayamount=0,customerdiscamount=0");
    struct Case {
        const char *name;
        int kind, state, action; // action 0: the customer's settlement batch (11)
        QString set;
        const char *flag, *message;
    };
    const Case cases[] = {
        {"repair amount", 1, 2, 12, provider4.arg("9999999999999999", "0") + ",strongcharge=1", "providerchargeflag",
         "【其它费用】太大！"},
        {"repair total", 1, 2, 12, provider4.arg("60000000000000", "60000000000000") + ",strongcharge=1",
         "providerchargeflag", "结算金额太大"},
        {"installation amount", 0, 1, 7, provider4.arg("0", "100000000000000"), "providerchargeflag",
         "【交通费】太大！"},
        {"installation total", 0, 1, 7, provider4.arg("99999999999999.99", "0"), "providerchargeflag", "结算金额太大"},
        {"customer amount", 1, 2, 0, customer.arg("9999999999999999"), "customerchargeflag",
         "【其它费用】太大！"},
        {"customer total", 1, 2, 0, customer.arg("99999999999999"), "customerchargeflag", "结算金额太大"},
        {"engineering period amount", 2, 2, 0, "9999999999999999", "customerchargeflag", "【其它费用】太大！"},
        {"engineering period total", 2, 2, 0, "99999999999999", "customerchargeflag", "结算金额太大"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 id =
            order(c.kind, c.state, c.kind == 2 ? QString() : QStringLiteral("providerid = %1").arg(provider));
        workOrder(c.kind, id, 1, "30", "0", c.kind == 2 ? "0" : "30");
        const qint64 logged = fx->errorLogLines().size();
        Answer a;
        if (c.kind == 2) // a period of an engineering order: its record names the extra charge
            a = charge(2, 5,
                       {QStringLiteral("customerotheramount=customerotheramount+0"), QString::number(id),
                        QStringLiteral("null,'F',1,'2026-01-02',%1,0,0,%2,1").arg(c.set).arg(id)});
        else
            a = c.action == 0 ? charge(c.kind, 11, {c.set, QString::number(id)}) : step(c.kind, id, c.action, c.set);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_TRUE(a.result.value(0).contains(QString::fromUtf8(c.message))) << a.result.value(0).toStdString();
        EXPECT_EQ(fx->errorLogLines().size(), logged) << fx->errorLogLines().join('\n').toStdString();
        EXPECT_EQ(column(c.kind, id, c.flag).toInt(), 0);
        EXPECT_EQ(column(c.kind, id, "customerotheramount").toDouble(), 0);
        if (c.kind == 2) {
            EXPECT_EQ(count("select count(*) from ep_engineeringsettlement where engineeringid = ?", {id}), 0);
        } else {
            EXPECT_EQ(column(c.kind, id, "providerotheramount").toDouble() +
                          column(c.kind, id, "providercarfareamount").toDouble(),
                      0);
            EXPECT_EQ(count("select count(*) from ac_counteract where referbillid = ?", {id}), 0);
        }
    }
}

// A period of 工期结算 refused for one of its figures names the figure as the dialog's
// grid captions it, writes nothing and no log line.
TEST_P(ServiceOrdersTest, AnEngineeringPeriodsFigureIsRefusedByItsCaption)
{
    struct Case {
        const char *other, *pay, *discount, *message;
    };
    const Case cases[] = {
        {"-1", "0", "0", "【其它费用】不能小于0！"},
        {"0", "-1", "0", "【本次现结】不能小于0！"},
        {"0", "0", "-0.01", "【优惠金额】不能小于0！"},
        {"9999999999999999", "0", "0", "【其它费用】太大！"},
        {"0", "9999999999999999", "0", "【本次现结】太大！"},
        {"0", "0", "9999999999999999", "【优惠金额】太大！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        const qint64 id = order(2, 2);
        workOrder(2, id, 1, "30", "0", "0");
        const qint64 logged = fx->errorLogLines().size();
        const Answer a = charge(2, 5,
                                {QStringLiteral("customerotheramount=customerotheramount+0"), QString::number(id),
                                 QStringLiteral("null,'F',1,'2026-01-02',%1,%2,%3,%4,1")
                                     .arg(QString::fromLatin1(c.other), QString::fromLatin1(c.pay),
                                          QString::fromLatin1(c.discount))
                                     .arg(id)});
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
        EXPECT_EQ(fx->errorLogLines().size(), logged) << fx->errorLogLines().join('\n').toStdString();
        EXPECT_EQ(count("select count(*) from ep_engineeringsettlement where engineeringid = ?", {id}), 0);
        EXPECT_EQ(column(2, id, "customerpayamount").toDouble(), 0);
    }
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

// Each settlement with the manufacturer or the information-fee party, and each undo, is
// its desk command's on the server: an operator holding every other of these rights is
// refused with nothing written, one holding only its right settles, and under 2700202 only
// the orders of his own.
TEST_P(ServiceOrdersTest, EachSettlementAndUndoTakesItsOwnRightAndScope)
{
    const qint64 info =
        acc().insert("insert into aa_company (name, provider) values ('信息费单位', 1)", {}, "companyid");
    const QString parties = QStringLiteral("providerid = %1, providerinfoid = %2").arg(provider).arg(info);
    const QString providerSet = QStringLiteral("providerotheramount=1,providerroadsubsidyamount=0,"
                                               "providercarfareamount=0,providerdiscamount=0,"
                                               "providerchargedate='2026-01-05'");
    const QString infoSet = QStringLiteral("providerinfoamount=8,providerinfochargedate='2026-01-05'");
    struct Case {
        int kind, state, action;
        const char *right, *flag;
        bool undo;
        QString set;
    };
    const Case cases[] = {
        {1, 2, 12, "1700107", "providerchargeflag", false, providerSet + ",strongcharge=0"},
        {1, 2, 17, "1700108", "providerchargeflag", true, {}},
        {1, 2, 14, "1700109", "providerinfoamountchargeflag", false, infoSet},
        {1, 2, 19, "1700110", "providerinfoamountchargeflag", true, {}},
        {0, 1, 7, "1100106", "providerchargeflag", false, providerSet},
        {0, 1, 12, "1100107", "providerchargeflag", true, {}},
        {0, 1, 9, "1100108", "providerinfoamountchargeflag", false, infoSet},
        {0, 1, 14, "1100109", "providerinfoamountchargeflag", true, {}},
        {2, 2, 7, "3000115", "providerinfoamountchargeflag", false, infoSet},
        {2, 2, 9, "3000116", "providerinfoamountchargeflag", true, {}},
    };
    QStringList all;
    for (const Case &c : cases)
        all << QString::fromLatin1(c.right);
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("kind %1, action %2").arg(c.kind).arg(c.action).toStdString());
        QStringList others = all;
        others.removeAll(QString::fromLatin1(c.right));
        const qint64 without = operatorWith(others), with = operatorWith({QString::fromLatin1(c.right)});
        const qint64 own = operatorWith({QString::fromLatin1(c.right), "2700202"});
        const auto fresh = [&](qint64 salesman) {
            const qint64 id = order(c.kind, c.state,
                                    (c.kind == 2 ? QStringLiteral("providerinfoid = %1").arg(info) : parties) +
                                        QStringLiteral(", salesmanid = %1").arg(salesman) +
                                        (c.undo ? QStringLiteral(", %1 = 1").arg(QLatin1String(c.flag)) : QString()));
            workOrder(c.kind, id, 1, "0", "0", "30");
            return id;
        };
        const auto settledBy = [&](qint64 who, qint64 id) {
            actAs(who);
            const Answer a = step(c.kind, id, c.action, c.set);
            actAs(1, true);
            return a;
        };
        const int lines = logLines();
        qint64 id = fresh(with);
        const Answer refused = settledBy(without, id);
        EXPECT_EQ(refused.status, E_FAIL_);
        EXPECT_EQ(refused.result.value(0), kNoRight);
        EXPECT_EQ(column(c.kind, id, QString::fromLatin1(c.flag)).toInt(), c.undo ? 1 : 0);
        const Answer allowed = settledBy(with, id);
        EXPECT_EQ(allowed.status, S_OK_) << allowed.result.value(0).toStdString();
        EXPECT_EQ(column(c.kind, id, QString::fromLatin1(c.flag)).toInt(), c.undo ? 0 : 1);
        // Under 2700202: another salesman's order is out of reach, his own is not.
        id = fresh(with);
        const Answer outside = settledBy(own, id);
        EXPECT_EQ(outside.status, E_FAIL_);
        EXPECT_EQ(outside.result.value(0), QStringLiteral("您无权操作该服务单！"));
        EXPECT_EQ(column(c.kind, id, QString::fromLatin1(c.flag)).toInt(), c.undo ? 1 : 0);
        id = fresh(own);
        EXPECT_EQ(settledBy(own, id).status, S_OK_);
        EXPECT_EQ(logLines(), lines) << "a refusal writes no error-log line";
    }
}

// The customer's settlement batch and its undo take their own rights, and every order of
// the batch lies inside the operator's scope: a batch of four whose last order is another
// salesman's is refused as a whole under 2700202, nothing of it written (no batch, no
// settled flag, no settlement record, no item, no money on an account), and no log line.
TEST_P(ServiceOrdersTest, ACustomerSettlementBatchTakesItsRightsAndEveryOrdersScope)
{
    struct Case {
        int kind, state, settle, undo;
        const char *settleRight, *undoRight;
        int chargeType; // the customer's item
    };
    const Case cases[] = {
        {0, 1, 6, 11, "1100104", "1100105", 9},
        {1, 2, 11, 16, "1700105", "1700106", 11},
        {2, 2, 5, 8, "3000104", "3000105", 13},
    };
    const QString customerSet = QStringLiteral("invoiceid=null,invoiceno='F1',chargetypeid=1,chargedate='2026-01-02',"
                                               "customerotheramount=0,customerpayamount=10,customerdiscamount=0");
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("kind %1").arg(c.kind).toStdString());
        const QString settleRight = QString::fromLatin1(c.settleRight), undoRight = QString::fromLatin1(c.undoRight);
        const qint64 without = operatorWith({undoRight});
        const qint64 own = operatorWith({settleRight, undoRight, "2700202"});
        const qint64 settlesOnly = operatorWith({settleRight, "2700202"});
        const qint64 other = operatorWith({settleRight});
        const auto fresh = [&](qint64 salesman) {
            const qint64 id = order(c.kind, c.state,
                                    QStringLiteral("salesmanid = %1").arg(salesman) +
                                        (c.kind == 2 ? QStringLiteral(", factamount = 100") : QString()));
            workOrder(c.kind, id, 1, "100", "0", "0");
            return id;
        };
        const auto rowsOf = [&](const QList<qint64> &ids) {
            QStringList rows;
            for (qint64 id : ids) {
                if (c.kind == 2)
                    rows << QStringLiteral("customerpayamount=customerpayamount+10") << QString::number(id)
                         << QStringLiteral("null,'F',1,'2026-01-02',0,10,0,%1,1").arg(id);
                else
                    rows << customerSet << QString::number(id);
            }
            return rows;
        };
        const auto settledBy = [&](qint64 who, const QList<qint64> &ids) {
            actAs(who);
            const Answer a = charge(c.kind, c.settle, rowsOf(ids));
            actAs(1, true);
            return a;
        };
        const auto untouched = [&](const QList<qint64> &ids, const char *what) {
            for (qint64 id : ids) {
                EXPECT_EQ(column(c.kind, id, "customerchargeflag").toInt(), 0) << what;
                EXPECT_DOUBLE_EQ(column(c.kind, id, "customerpayamount").toDouble(), 0) << what;
                EXPECT_TRUE(column(c.kind, id, "batchchargeid").isNull()) << what;
                EXPECT_EQ(count("select count(*) from ac_counteract where chargetype = ? and referbillid = ?",
                                {c.chargeType, id}),
                          0)
                    << what;
            }
            EXPECT_EQ(count("select count(*) from ep_engineeringsettlement where engineeringid in (" +
                            [&] {
                                QStringList l;
                                for (qint64 id : ids)
                                    l << QString::number(id);
                                return l.join(',');
                            }() +
                            ")"),
                      0)
                << what;
        };
        int lines = logLines();
        const auto cashTaken = [&, before = ledgertest::accountAmount(acc(), cash)] {
            return ledgertest::accountAmount(acc(), cash) - before;
        };
        const qint64 batches = count("select count(*) from aa_batchcharge");

        QList<qint64> mine{fresh(own), fresh(own), fresh(own)};
        Answer a = settledBy(without, mine);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), kNoRight);
        EXPECT_EQ(a.result.value(1), QStringLiteral("0"));
        untouched(mine, "without the right");
        // An engineering period's record is a row of a table he may not add to: one line.
        EXPECT_EQ(logLines(), lines + (c.kind == 2 ? 1 : 0));
        lines = logLines();

        const QList<qint64> withAnothers = mine + QList<qint64>{fresh(other)};
        a = settledBy(own, withAnothers);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QStringLiteral("您无权操作该服务单！"));
        untouched(withAnothers, "another salesman's order fourth");
        EXPECT_EQ(count("select count(*) from aa_batchcharge"), batches);
        EXPECT_DOUBLE_EQ(cashTaken(), 0);

        a = settledBy(own, mine);
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        const qint64 batch = a.result.value(1).toLongLong();
        for (qint64 id : mine) {
            EXPECT_EQ(column(c.kind, id, "customerchargeflag").toInt(), 1);
            EXPECT_EQ(column(c.kind, id, "batchchargeid").toLongLong(), batch);
        }
        EXPECT_DOUBLE_EQ(cashTaken(), 30);

        // The undo: his own right, his own orders, once.
        const qint64 first = mine.first();
        const qint64 undone = c.kind == 2 ? acc()
                                                .scalar("select engineeringsettlementid from ep_engineeringsettlement "
                                                        "where engineeringid = ?",
                                                        {first})
                                                .toLongLong()
                                          : first;
        const auto undoBy = [&](qint64 who) {
            actAs(who);
            const Answer u = step(c.kind, undone, c.undo);
            actAs(1, true);
            return u;
        };
        EXPECT_EQ(undoBy(settlesOnly).result.value(0), kNoRight);
        EXPECT_EQ(column(c.kind, first, "customerchargeflag").toInt(), 1);
        ASSERT_EQ(undoBy(own).status, S_OK_);
        EXPECT_EQ(column(c.kind, first, "customerchargeflag").toInt(), 0);
        EXPECT_DOUBLE_EQ(cashTaken(), 20);
        EXPECT_EQ(undoBy(own).status, E_FAIL_);
        EXPECT_DOUBLE_EQ(cashTaken(), 20);
        for (qint64 id : mine.mid(1))
            EXPECT_EQ(column(c.kind, id, "customerchargeflag").toInt(), 1);
        EXPECT_EQ(logLines(), lines) << fx->errorLogLines().join('\n').toStdString();
    }
}

// A settlement sent with an empty date text is dated at the server's now, as one sent
// without a date is, and not on 1900-01-01; a day sent is kept. The in-warranty
// settlement of a repair order then holds that day to the first day its manufacturer
// allows.
TEST_P(ServiceOrdersTest, ASettlementSentWithoutADayIsDatedNow)
{
    fx->clock().set(QDateTime(QDate(2026, 3, 9), QTime(10, 20)));
    const qint64 info =
        acc().insert("insert into aa_company (name, provider) values ('信息费单位', 1)", {}, "companyid");
    const QString parties = QStringLiteral("providerid = %1, providerinfoid = %2").arg(provider).arg(info);
    const QString providerSet = QStringLiteral("providerotheramount=1,providerroadsubsidyamount=0,"
                                               "providercarfareamount=0,providerdiscamount=0,providerchargedate=%1");
    const QString customerSet = QStringLiteral("invoiceid=null,invoiceno='',chargetypeid=1,chargedate=%1,"
                                               "customerotheramount=0,customerpayamount=0,customerdiscamount=0");
    struct Case {
        const char *what;
        int kind, state;
        const char *column;
        std::function<Answer(qint64 id, const QString &day)> settle;
    };
    const Case cases[] = {
        {"repair in-warranty", 1, 2, "providerchargedate",
         [&](qint64 id, const QString &day) { return step(1, id, 12, providerSet.arg(day) + ",strongcharge=0"); }},
        {"installation in-warranty", 0, 1, "providerchargedate",
         [&](qint64 id, const QString &day) { return step(0, id, 7, providerSet.arg(day)); }},
        {"repair information fee", 1, 2, "providerinfochargedate",
         [&](qint64 id, const QString &day) {
             return step(1, id, 14, QStringLiteral("providerinfoamount=8,providerinfochargedate=%1").arg(day));
         }},
        {"engineering information fee", 2, 2, "providerinfochargedate",
         [&](qint64 id, const QString &day) {
             return step(2, id, 7, QStringLiteral("providerinfoamount=8,providerinfochargedate=%1").arg(day));
         }},
        {"repair customer", 1, 2, "chargedate",
         [&](qint64 id, const QString &day) {
             return charge(1, 11, {customerSet.arg(day), QString::number(id)});
         }},
        {"installation customer", 0, 1, "chargedate",
         [&](qint64 id, const QString &day) {
             return charge(0, 6, {customerSet.arg(day), QString::number(id)});
         }},
    };
    const struct {
        const char *sent;
        QDate dated;
    } days[] = {{"''", QDate(2026, 3, 9)}, {"null", QDate(2026, 3, 9)}, {"'2026-03-02'", QDate(2026, 3, 2)}};
    for (const Case &c : cases)
        for (const auto &d : days) {
            SCOPED_TRACE(std::string(c.what) + ", " + d.sent);
            const qint64 id =
                order(c.kind, c.state, c.kind == 2 ? QStringLiteral("providerinfoid = %1").arg(info) : parties);
            workOrder(c.kind, id, 1, "100", "0", "30");
            const Answer a = c.settle(id, QString::fromLatin1(d.sent));
            ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
            EXPECT_EQ(vendrel::dayOf(column(c.kind, id, QString::fromLatin1(c.column))), d.dated);
        }

    // An order of a brand whose manufacturer allows settlement 30 days after dispatch:
    // undated, it is settled today, before that day.
    const qint64 brand = acc().insert("insert into aa_brand (name, chargetimes) values ('格力', 30)", {}, "brandid");
    const qint64 id =
        order(1, 2, parties + QStringLiteral(", brandid = %1, enddate = '2026-03-01 09:00:00'").arg(brand));
    workOrder(1, id, 1, "100", "0", "30");
    const Answer early = step(1, id, 12, providerSet.arg("''") + ",strongcharge=0");
    EXPECT_EQ(early.status, E_FAIL_);
    EXPECT_TRUE(early.result.value(0).contains(QStringLiteral("2026-03-31"))) << early.result.value(0).toStdString();
    EXPECT_EQ(column(1, id, "providerchargeflag").toInt(), 0);
    ASSERT_EQ(step(1, id, 12, providerSet.arg("''") + ",strongcharge=1").status, S_OK_);
    EXPECT_EQ(vendrel::dayOf(column(1, id, "providerchargedate")), QDate(2026, 3, 9));
}

// A settlement's item is dated by the settlement, the day the party came to owe or be
// owed it, not by the order's registration: an order registered in January and settled
// on 2 March is on the reconciliation statement of March and not of January, and the
// ageing report of the end of February leaves it out. A settlement sent without a day
// is dated the server's day, and so is its item.
TEST_P(ServiceOrdersTest, ASettlementsItemIsDatedByTheSettlement)
{
    fx->clock().set(QDateTime(QDate(2026, 3, 9), QTime(10, 20)));
    const qint64 info =
        acc().insert("insert into aa_company (name, provider) values ('信息费单位', 1)", {}, "companyid");
    const QString registered = QStringLiteral("billdate = '2026-01-05 09:00:00', providerid = %1, providerinfoid = %2")
                                   .arg(provider)
                                   .arg(info);
    const QString engineering = QStringLiteral("billdate = '2026-01-05 09:00:00', providerinfoid = %1").arg(info);
    const QString providerSet = QStringLiteral("providerotheramount=1,providerroadsubsidyamount=0,"
                                               "providercarfareamount=0,providerdiscamount=0,providerchargedate=%1");
    const QString customerSet = QStringLiteral("invoiceid=null,invoiceno='',chargetypeid=1,chargedate=%1,"
                                               "customerotheramount=0,customerpayamount=0,customerdiscamount=0");
    struct Case {
        const char *what;
        int kind, state, side, chargeType;
        qint64 party;
        std::function<Answer(qint64 id, const QString &day)> settle;
    };
    const Case cases[] = {
        {"repair customer", 1, 2, 0, 11, customer,
         [&](qint64 id, const QString &day) {
             return charge(1, 11, {customerSet.arg(day), QString::number(id)});
         }},
        {"repair in-warranty", 1, 2, 0, 12, provider,
         [&](qint64 id, const QString &day) { return step(1, id, 12, providerSet.arg(day) + ",strongcharge=0"); }},
        {"repair information fee", 1, 2, 1, 28, info,
         [&](qint64 id, const QString &day) {
             return step(1, id, 14, QStringLiteral("providerinfoamount=8,providerinfochargedate=%1").arg(day));
         }},
        {"installation customer", 0, 1, 0, 9, customer,
         [&](qint64 id, const QString &day) {
             return charge(0, 6, {customerSet.arg(day), QString::number(id)});
         }},
        {"installation in-warranty", 0, 1, 0, 10, provider,
         [&](qint64 id, const QString &day) { return step(0, id, 7, providerSet.arg(day)); }},
        {"installation information fee", 0, 1, 1, 27, info,
         [&](qint64 id, const QString &day) {
             return step(0, id, 9, QStringLiteral("providerinfoamount=8,providerinfochargedate=%1").arg(day));
         }},
        {"engineering information fee", 2, 2, 1, 37, info,
         [&](qint64 id, const QString &day) {
             return step(2, id, 7, QStringLiteral("providerinfoamount=8,providerinfochargedate=%1").arg(day));
         }},
    };
    const struct {
        const char *sent;
        QDate dated;
    } days[] = {{"'2026-03-02'", QDate(2026, 3, 2)}, {"''", QDate(2026, 3, 9)}};
    const auto statement = [&](qint64 party, int side, const char *from, const char *to) {
        return columnTexts(reportRows({"3", "9", from, to, QString::number(party), QString::number(side)}),
                           QStringLiteral("by_billcode"));
    };
    for (const Case &c : cases)
        for (const auto &d : days) {
            SCOPED_TRACE(std::string(c.what) + ", " + d.sent);
            const qint64 id = order(c.kind, c.state, c.kind == 2 ? engineering : registered);
            workOrder(c.kind, id, 1, "100", "0", "30");
            const Answer a = c.settle(id, QString::fromLatin1(d.sent));
            ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
            const RowPacket item =
                acc().query("select billcode, billdate, companyid from ac_counteract where billtype = ? and "
                            "chargetype = ? and referbillid = ?",
                            {c.side, c.chargeType, id});
            ASSERT_EQ(item.rows.size(), 1);
            const QString code = item.rows[0][0].toString();
            EXPECT_EQ(vendrel::dayOf(item.rows[0][1]), d.dated);
            EXPECT_EQ(item.rows[0][2].toLongLong(), c.party);
            EXPECT_TRUE(statement(c.party, c.side, "2026-03-01", "2026-03-31").contains(code));
            EXPECT_FALSE(statement(c.party, c.side, "2026-01-01", "2026-02-28").contains(code));
            // The ageing report's detail of the party on the last day of February, as its
            // drill-down asks it.
            const QString ageing = QStringLiteral(" and a.billdate<='2026-02-28' and a.companyid=%1").arg(c.party);
            EXPECT_FALSE(
                columnTexts(reportRows({"3", "8", "", "", ageing}), QStringLiteral("billcode")).contains(code));
            EXPECT_TRUE(columnTexts(reportRows({"3", "8", "", "", QStringLiteral(" and a.companyid=%1").arg(c.party)}),
                                    QStringLiteral("billcode"))
                            .contains(code));
        }
}

// Account sets whose service items were posted dated by the order's registration: the
// upgrade dates each by its settlement, where the settlement holds a day; an item whose
// settlement has none, the factory fee and another area's item of the same source id
// keep theirs.
TEST_P(ServiceOrdersTest, AnUpgradeDatesTheServiceItemsPostedBeforeByTheirSettlement)
{
    const QString registered = QStringLiteral("billdate = '2026-01-05 09:00:00'");
    const qint64 dated = order(1, 3,
                               registered + QStringLiteral(", chargedate = '2026-03-02 00:00:00', "
                                                           "providerinfochargedate = '2026-03-04 00:00:00'"));
    const qint64 undated = order(1, 3, registered);
    const qint64 install = order(0, 2, registered + QStringLiteral(", providerchargedate = '2026-02-10 00:00:00'"));
    const struct {
        openitems::Side side;
        int kind;
        qint64 source;
        QDate after;
    } items[] = {
        {openitems::Side::Receivable, 11, dated, QDate(2026, 3, 2)},
        {openitems::Side::Payable, 28, dated, QDate(2026, 3, 4)},
        {openitems::Side::Payable, 29, dated, QDate(2026, 1, 5)},
        {openitems::Side::Receivable, 3, dated, QDate(2026, 1, 5)},
        {openitems::Side::Receivable, 11, undated, QDate(2026, 1, 5)},
        {openitems::Side::Receivable, 10, install, QDate(2026, 2, 10)},
    };
    {
        db::Transaction tx(acc());
        openitems::Ledger l(acc(), {-1, QDateTime(QDate(2026, 3, 9), QTime(10, 0))});
        for (const auto &i : items)
            ASSERT_EQ(l.post({.side = i.side,
                              .chargeType = i.kind,
                              .sourceId = i.source,
                              .partnerId = customer,
                              .code = QStringLiteral("D%1").arg(i.source),
                              .date = QDateTime(QDate(2026, 1, 5), QTime(9, 0)),
                              .total = Decimal::parse(QStringLiteral("10"))}),
                      QString());
        tx.commit();
    }
    for (int run = 0; run < 2; ++run) {
        applyAccountSetStep(acc(), "1534-service-items-settlement-day");
        for (const auto &i : items)
            EXPECT_EQ(vendrel::dayOf(acc().scalar("select billdate from ac_counteract where billtype = ? and "
                                                  "chargetype = ? and referbillid = ?",
                                                  {int(i.side), i.kind, i.source})),
                      i.after)
                << "kind " << i.kind << ", source " << i.source << ", run " << run;
    }
}

// Each settlement's item is the order's maker's (who registered it), whoever settles:
// under 2700202 the registering clerk finds the customer's, the manufacturer's and the
// information fee's items of his orders in the item lists (the picker and the due list),
// and the clerk who settled them does not.
TEST_P(ServiceOrdersTest, ASettlementsItemIsTheRegisteringClerksWhoeverSettles)
{
    const qint64 clerk = operatorWith({"2700202"}, QStringLiteral("登记甲"));
    const qint64 settler = operatorWith({}, QStringLiteral("结算乙"));
    const QString by = QStringLiteral("opid = %1").arg(clerk);
    const QString customerSet = QStringLiteral("invoiceid=null,invoiceno='F1',chargetypeid=1,chargedate='2026-01-02',"
                                               "customerotheramount=0,customerpayamount=20,customerdiscamount=0");
    const struct {
        const char *what;
        int kind;
        int side, chargeType;
        QString set;
        std::function<Answer(qint64 id)> settle;
    } cases[] = {
        {"repair customer", 1, 0, 11, by,
         [&](qint64 id) {
             return charge(1, 11, {customerSet, QString::number(id)});
         }},
        {"repair manufacturer", 1, 0, 12, by + QStringLiteral(", providerid = %1").arg(provider),
         [&](qint64 id) {
             return step(1, id, 12,
                         QStringLiteral("providerotheramount=0,providerroadsubsidyamount=0,providercarfareamount=0,"
                                        "providerdiscamount=0,providerchargedate='2026-01-05',strongcharge=0"));
         }},
        {"installation information fee", 0, 1, 27, by + QStringLiteral(", providerinfoid = %1").arg(provider),
         [&](qint64 id) { return step(0, id, 9, "providerinfoamount=8,providerinfochargedate='2026-01-05'"); }},
        {"engineering customer", 2, 0, 13, by + QStringLiteral(", factamount = 1000"),
         [&](qint64 id) {
             return charge(2, 5,
                           {QStringLiteral("customerpayamount=customerpayamount+600"), QString::number(id),
                            QStringLiteral("null,'F',1,'2026-01-02',0,600,0,%1,1").arg(id)});
         }},
    };
    QStringList items;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 id = order(c.kind, c.kind == 0 ? 1 : 2, c.set);
        workOrder(c.kind, id, 1, "100", "50", "30");
        actAs(settler, true);
        const Answer a = c.settle(id);
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << fx->errorLogLines().join('\n').toStdString();
        const RowPacket item = acc().query("select counteractid, opid from ac_counteract where billtype = ? and "
                                           "chargetype = ? and referbillid = ?",
                                           {c.side, c.chargeType, id});
        ASSERT_EQ(item.rows.size(), 1);
        EXPECT_EQ(item.rows[0][1].toLongLong(), clerk);
        items << item.rows[0][0].toString();
    }

    const QVariant group = acc().scalar("select authorityid from aa_staffauthority where staffid = ?", {settler});
    acc().exec("insert into xt_authoritydetail (authorityid, tablecode) values (?, '2700202')", {group});
    auto makers = [&](qint64 who, int query) {
        actAs(who);
        const Answer a = call(AA_Query, {texts({"0", "0", QString::number(query), "1",
                                                QStringLiteral(" a.counteractid in (%1)").arg(items.join(','))}),
                                         QVariant()});
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        QStringList out;
        const RowPacket &rows = fx->session().queryClt;
        for (int i = 0; i < rows.rows.size(); ++i)
            out << rows.value(i, QStringLiteral("by_op")).toString();
        return out;
    };
    for (int query : {58, 151}) {
        SCOPED_TRACE(query);
        EXPECT_EQ(makers(clerk, query), QStringList(int(std::size(cases)), QStringLiteral("登记甲")));
        EXPECT_EQ(makers(settler, query), QStringList());
    }
}

TEST_P(ServiceOrdersTest, EngineeringOrderIsSettledInPeriodsThatKeepTheRunningTotals)
{
    const qint64 id = order(2, 2, "factamount = 1000");
    workOrder(2, id, 1, "100", "0");
    auto settle = [&](const char *pay) {
        return charge(2, 5,
                      {QStringLiteral("customerpayamount=customerpayamount+%1").arg(QString::fromLatin1(pay)),
                       QString::number(id),
                       QStringLiteral("null,'F',1,'2026-01-02',0,%1,0,%2,1").arg(QString::fromLatin1(pay)).arg(id)});
    };
    auto paidBefore = [&] { return column(2, id, "pastsettlementamount").toDouble(); };
    const Answer first = settle("600");
    ASSERT_EQ(first.status, S_OK_) << first.result.value(0).toStdString() << fx->errorLogLines().join('\n').toStdString();
    EXPECT_DOUBLE_EQ(column(2, id, "customertotalamount").toDouble(), 1100);
    EXPECT_DOUBLE_EQ(paidBefore(), 600);
    EXPECT_EQ(column(2, id, "customerchargeflag").toInt(), 1);

    // Further periods while the flag is 1, each within what is left of 1100.
    struct Period {
        const char *pay;
        bool taken;
        double paidAfter;
    };
    const Period periods[] = {{"501", false, 600}, {"300", true, 900}, {"200.01", false, 900},
                              {"200", true, 1100}, {"0.01", false, 1100}};
    for (const Period &period : periods) {
        SCOPED_TRACE(period.pay);
        const Answer a = settle(period.pay);
        EXPECT_EQ(a.status, period.taken ? S_OK_ : E_FAIL_) << a.result.value(0).toStdString();
        if (!period.taken)
            EXPECT_TRUE(a.result.value(0).contains(QStringLiteral("不能大于"))) << a.result.value(0).toStdString();
        EXPECT_DOUBLE_EQ(paidBefore(), period.paidAfter);
        EXPECT_EQ(column(2, id, "customerchargeflag").toInt(), 1);
    }
    EXPECT_EQ(count("select count(*) from ep_engineeringsettlement where engineeringid = ?", {id}), 3);
    EXPECT_EQ(count("select count(*) from aa_batchcharge where closeflag = 1"), 3);
    EXPECT_DOUBLE_EQ(column(2, id, "customerpayamount").toDouble(), 1100);

    // Undo 8 takes back one record at a time; the flag goes with the last one.
    const RowPacket records =
        acc().query("select engineeringsettlementid from ep_engineeringsettlement order by engineeringsettlementid");
    ASSERT_EQ(records.rows.size(), 3);
    ASSERT_EQ(step(2, records.rows[1][0].toLongLong(), 8).status, S_OK_);
    EXPECT_DOUBLE_EQ(paidBefore(), 800);
    EXPECT_EQ(column(2, id, "customerchargeflag").toInt(), 1);
    EXPECT_EQ(step(2, records.rows[1][0].toLongLong(), 8).status, E_FAIL_) << "already taken back";
    ASSERT_EQ(step(2, records.rows[0][0].toLongLong(), 8).status, S_OK_);
    EXPECT_EQ(column(2, id, "customerchargeflag").toInt(), 1);
    ASSERT_EQ(step(2, records.rows[2][0].toLongLong(), 8).status, S_OK_);
    EXPECT_EQ(column(2, id, "customerchargeflag").toInt(), 0);
    EXPECT_DOUBLE_EQ(column(2, id, "customerpayamount").toDouble(), 0);
    EXPECT_DOUBLE_EQ(paidBefore(), 0);
}

// Taking a settlement record back leaves the order as the earlier periods left it: it
// names the batch of its last record left (none when none is left), not the batch of
// the record taken back, whose settlement no longer stands.
TEST_P(ServiceOrdersTest, AnEngineeringRecordTakenBackTakesItsBatchAlong)
{
    const qint64 id = order(2, 2, "factamount = 1000");
    auto settle = [&] {
        const Answer a = charge(2, 5,
                                {QStringLiteral("customerpayamount=customerpayamount+100"), QString::number(id),
                                 QStringLiteral("null,'F',1,'2026-01-02',0,100,0,%1,1").arg(id)});
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        return a.result.value(1).toLongLong();
    };
    const qint64 first = settle(), second = settle();
    ASSERT_GT(second, first);
    const auto record = [&](qint64 batch) {
        return count("select engineeringsettlementid from ep_engineeringsettlement where batchchargeid = ?", {batch});
    };
    const auto batchOf = [&] { return column(2, id, "batchchargeid"); };
    EXPECT_EQ(batchOf().toLongLong(), second);
    // The earlier period taken back: the last one's batch stays.
    const qint64 firstRecord = record(first), secondRecord = record(second);
    ASSERT_EQ(step(2, firstRecord, 8).status, S_OK_);
    EXPECT_EQ(batchOf().toLongLong(), second);
    const qint64 third = settle();
    ASSERT_EQ(step(2, record(third), 8).status, S_OK_);
    EXPECT_EQ(batchOf().toLongLong(), second);
    ASSERT_EQ(step(2, secondRecord, 8).status, S_OK_);
    EXPECT_TRUE(batchOf().isNull()) << batchOf().toString().toStdString();
    EXPECT_EQ(column(2, id, "customerchargeflag").toInt(), 0);
}

// A period's extra charge and discount belong to what is left to pay: the paid amount of
// a period lies within the order's amount plus every period's extra charge less every
// period's discount, less what was paid before, as the order's receivable counts it. A
// period that pays nothing is refused for its discount, not for a payment it does not make.
TEST_P(ServiceOrdersTest, EngineeringPeriodsPayWithinTheirExtraChargesAndDiscounts)
{
    struct Period {
        const char *other, *pay, *discount;
        bool taken;
    };
    struct Case {
        const char *name;
        QList<Period> periods;
        double paid; // what the records paid in the end
    };
    // The order comes to 1000 + 100 of its work order's lines.
    const Case cases[] = {
        {"extra charge paid at once", {{"200", "1300", "0", true}}, 1300},
        {"extra charge beyond what is paid", {{"200", "1300.01", "0", false}}, 0},
        {"discount leaves less to pay", {{"0", "1000.01", "100.01", false}, {"0", "1000", "100", true}}, 1000},
        {"an earlier period's discount",
         {{"0", "500", "100", true}, {"0", "500.01", "0", false}, {"0", "500", "0", true}},
         1000},
        {"an earlier period's extra charge", {{"50", "600", "0", true}, {"0", "550", "0", true}}, 1150},
        {"discount above the order", {{"0", "0", "1100.01", false}, {"0", "0", "1100", true}}, 0},
        // Refused for the discount, which the period alone gives: it pays nothing.
        {"a discount beyond what is left to pay", {{"0", "1050", "0", true}, {"0", "0", "50.01", false}}, 1050},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 id = order(2, 2, "factamount = 1000");
        workOrder(2, id, 1, "100", "0");
        for (const Period &period : c.periods) {
            SCOPED_TRACE(period.pay);
            const Answer a = charge(
                2, 5,
                {QStringLiteral("customerotheramount=customerotheramount+%1,customerpayamount=customerpayamount+%2,"
                                "customerdiscamount=customerdiscamount+%3")
                     .arg(QString::fromLatin1(period.other), QString::fromLatin1(period.pay),
                          QString::fromLatin1(period.discount)),
                 QString::number(id),
                 QStringLiteral("null,'F',1,'2026-01-02',%1,%2,%3,%4,1")
                     .arg(QString::fromLatin1(period.other), QString::fromLatin1(period.pay),
                          QString::fromLatin1(period.discount))
                     .arg(id)});
            EXPECT_EQ(a.status, period.taken ? S_OK_ : E_FAIL_) << a.result.value(0).toStdString();
            if (!period.taken)
                EXPECT_EQ(a.result.value(0),
                          QString::fromUtf8(QByteArrayView(period.pay) == "0" ? "服务单【%1】的优惠金额不能大于结算金额！"
                                                                               : "服务单【%1】的本次现结不能大于应收金额！")
                              .arg(column(2, id, "billcode").toString()));
        }
        EXPECT_DOUBLE_EQ(column(2, id, "customerpayamount").toDouble(), c.paid);
        EXPECT_DOUBLE_EQ(
            acc().scalar("select payamount from ac_counteract where chargetype = 13 and referbillid = ?", {id}).toDouble(),
            c.paid);
    }
}

// A settlement record is booked on the order it is sent for: a value list that names
// another order (one in construction, a cancelled or a finished one) is refused, and
// nothing is booked on either order.
TEST_P(ServiceOrdersTest, EngineeringSettlementRecordsBelongToTheOrderTheyAreSentFor)
{
    const char *others[] = {"billstate = 2", "billstate = 2, cancelid = 1", "billstate = 4"};
    for (const char *other : others) {
        for (const bool secondRow : {false, true}) {
            SCOPED_TRACE(
                QStringLiteral("%1, second row %2").arg(QString::fromLatin1(other)).arg(secondRow).toStdString());
            const qint64 id = order(2, 2, "factamount = 1000");
            const qint64 x = order(2, 0, QString::fromLatin1(other));
            auto row = [&](qint64 named) {
                return QStringList{QStringLiteral("customerpayamount=customerpayamount+100"), QString::number(id),
                                   QStringLiteral("null,'F',1,'2026-01-02',0,100,0,%1,1").arg(named)};
            };
            const QStringList rows = secondRow ? row(id) + row(x) : row(x);
            const Answer a = charge(2, 5, rows);
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_EQ(a.result.value(0), QStringLiteral("结算记录的工程单与结算的工程单不一致！"));
            EXPECT_EQ(count("select count(*) from ep_engineeringsettlement where engineeringid in (?, ?)", {id, x}), 0);
            EXPECT_DOUBLE_EQ(column(2, id, "customerpayamount").toDouble(), 0);
            EXPECT_DOUBLE_EQ(column(2, x, "customerpayamount").toDouble(), 0);
        }
    }
}

// A settlement batch settles orders of one customer, each once: a batch that mixes the
// orders of two customers, or names one order twice, is refused with its message and
// leaves nothing behind (no batch, no settled flag, no settlement record, no open item).
TEST_P(ServiceOrdersTest, ASettlementBatchIsOneCustomersOrdersEachOnce)
{
    const qint64 other = acc().insert("insert into aa_company (name) values ('客户乙')", {}, "companyid");
    struct Kind {
        int kind, action;
        int chargeType; // the open item of the customer's settlement
    };
    const Kind kinds[] = {{0, 6, 9}, {1, 11, 11}, {2, 5, 13}};
    for (const Kind &k : kinds) {
        const KindTable &t = kTables[k.kind];
        const int state = k.kind == 0 ? 1 : 2;
        auto rowsOf = [&](qint64 id) -> QStringList {
            if (k.kind == 2)
                return {QStringLiteral("customerpayamount=customerpayamount+10"), QString::number(id),
                        QStringLiteral("null,'F',1,'2026-01-02',0,10,0,%1,1").arg(id)};
            return {QStringLiteral("invoiceid=null,invoiceno='F1',chargetypeid=1,chargedate='2026-01-02',"
                                   "customerotheramount=20,customerpayamount=10,customerdiscamount=0"),
                    QString::number(id)};
        };
        struct Case {
            const char *name;
            bool twice, otherCustomer;
            QString message; // empty: settled
        };
        const Case cases[] = {
            {"two customers", false, true, QStringLiteral("一次只能结算同一客户的服务单！")},
            {"one order twice", true, false, QStringLiteral("服务单【%1】在本次结算中重复！")},
            {"one customer", false, false, QString()},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(QStringLiteral("kind %1, %2").arg(k.kind).arg(QString::fromLatin1(c.name)).toStdString());
            const QString fact = k.kind == 2 ? QStringLiteral("factamount = 100") : QString();
            const qint64 first = order(k.kind, state, fact);
            const qint64 second = c.twice ? first : order(k.kind, state, fact);
            if (c.otherCustomer)
                acc().exec(QStringLiteral("update %1 set customerid = ? where %2 = ?")
                               .arg(QString::fromLatin1(t.table), QString::fromLatin1(t.key)),
                           {other, second});
            const qint64 batches = count("select count(*) from aa_batchcharge");
            const Answer a = charge(k.kind, k.action, rowsOf(first) + rowsOf(second));
            if (!c.message.isEmpty()) {
                EXPECT_EQ(a.status, E_FAIL_);
                EXPECT_EQ(a.result.value(0), c.message.arg(column(k.kind, first, "billcode").toString()));
                EXPECT_EQ(count("select count(*) from aa_batchcharge"), batches);
                for (qint64 id : {first, second}) {
                    EXPECT_EQ(column(k.kind, id, "customerchargeflag").toInt(), 0);
                    EXPECT_DOUBLE_EQ(column(k.kind, id, "customerpayamount").toDouble(), 0);
                    EXPECT_EQ(count("select count(*) from ac_counteract where chargetype = ? and referbillid = ?",
                                    {k.chargeType, id}),
                              0);
                }
                EXPECT_EQ(count("select count(*) from ep_engineeringsettlement where engineeringid in (?, ?)",
                                {first, second}),
                          0);
            } else {
                ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
                for (qint64 id : {first, second}) {
                    EXPECT_EQ(column(k.kind, id, "customerchargeflag").toInt(), 1);
                    EXPECT_DOUBLE_EQ(column(k.kind, id, "customerpayamount").toDouble(), 10);
                }
            }
        }
    }
}

// A customer settlement names its settlement method and an invoice number of at most 50
// bytes (the form's limit; 26 Chinese characters fit the column but not the form): the
// settlement of a repair or installation order in its change, an engineering period in
// its record. Its method and invoice kind are ones the settlement dialogs' boxes list (no
// invoice kind is none): with nothing paid, a method not on file was written too. A
// refused settlement leaves no batch, record, settled flag nor open item, and no log line.
TEST_P(ServiceOrdersTest, ASettlementNamesItsMethodAndAnInvoiceNumberTheFormHolds)
{
    const QString wide = QString(26, QChar(0x7968));
    const QString noMethod = QStringLiteral("该结算方式不存在，请重新选择！");
    const QString noInvoiceKind = QStringLiteral("该发票类别不存在，请重新选择！");
    struct Case {
        const char *name;
        int kind, action, state, chargeType;
        QString invoice, method;
        QString refusal;
        QString invoiceKind = QStringLiteral("null"), paid = QStringLiteral("10");
    };
    const Case cases[] = {
        {"repair, a long invoice number", 1, 11, 2, 11, wide, "1", QStringLiteral("发票号不能超过50个字符！")},
        {"installation, a long invoice number", 0, 6, 1, 9, wide, "1", QStringLiteral("发票号不能超过50个字符！")},
        {"engineering, a long invoice number", 2, 5, 2, 13, wide, "1", QStringLiteral("发票号不能超过50个字符！")},
        {"engineering, no method", 2, 5, 2, 13, "F1", "0", QStringLiteral("结算方式不能为空！")},
        {"repair, a method not on file, nothing paid", 1, 11, 2, 11, "F1", "999999", noMethod, "null", "0"},
        {"installation, a method not on file", 0, 6, 1, 9, "F1", "999999", noMethod},
        {"installation, an invoice kind not on file", 0, 6, 1, 9, "F1", "1", noInvoiceKind, "999999", "0"},
        {"engineering, a method not on file, nothing paid", 2, 5, 2, 13, "F1", "999999", noMethod, "null", "0"},
        {"engineering, an invoice kind not on file", 2, 5, 2, 13, "F1", "1", noInvoiceKind, "999999", "0"},
    };
    auto rowsOf = [](int kind, qint64 id, const QString &invoiceKind, const QString &invoice, const QString &method,
                     const QString &paid) {
        return kind == 2
                   ? QStringList{QStringLiteral("customerpayamount=customerpayamount+%1").arg(paid),
                                 QString::number(id),
                                 QStringLiteral("%1,'%2',%3,'2026-01-02',0,%4,0,%5,1")
                                     .arg(invoiceKind, invoice, method, paid)
                                     .arg(id)}
                   : QStringList{QStringLiteral("invoiceid=%1,invoiceno='%2',chargetypeid=%3,chargedate='2026-01-02',"
                                                "customerotheramount=20,customerpayamount=%4,customerdiscamount=0")
                                     .arg(invoiceKind, invoice, method, paid),
                                 QString::number(id)};
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 id = order(c.kind, c.state, c.kind == 2 ? QStringLiteral("factamount = 100") : QString());
        const qint64 batches = count("select count(*) from aa_batchcharge");
        const int lines = logLines();
        const Answer a = charge(c.kind, c.action, rowsOf(c.kind, id, c.invoiceKind, c.invoice, c.method, c.paid));
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), c.refusal);
        EXPECT_EQ(logLines(), lines);
        EXPECT_EQ(count("select count(*) from aa_batchcharge"), batches);
        EXPECT_EQ(column(c.kind, id, "customerchargeflag").toInt(), 0);
        EXPECT_DOUBLE_EQ(column(c.kind, id, "customerpayamount").toDouble(), 0);
        EXPECT_TRUE(column(c.kind, id, "invoiceno").toString().isEmpty());
        EXPECT_EQ(
            count("select count(*) from ac_counteract where chargetype = ? and referbillid = ?", {c.chargeType, id}),
            0);
        EXPECT_EQ(count("select count(*) from ep_engineeringsettlement where engineeringid = ?", {id}), 0);
    }
    // An invoice kind on file is taken, by either kind of settlement.
    const qint64 invoiceKind = acc().insert("insert into aa_invoice (name) values ('普通发票')", {}, "invoiceid");
    for (const int kind : {1, 2}) {
        SCOPED_TRACE(kind);
        const qint64 id = order(kind, 2, kind == 2 ? QStringLiteral("factamount = 100") : QString());
        const Answer a = charge(kind, kind == 2 ? 5 : 11,
                                rowsOf(kind, id, QString::number(invoiceKind), QStringLiteral("F9"),
                                       QStringLiteral("1"), QStringLiteral("10")));
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        EXPECT_EQ(column(kind, id, "customerchargeflag").toInt(), 1);
    }
}

// An engineering settlement record names what the dialog's boxes offer: a settlement
// method on file, an invoice kind on file or none, and the day it was settled on, a
// time of day sent with it dropped. A record naming a method or an invoice kind not on
// file, or no day, was kept (one that paid nothing booked on no account at all).
TEST_P(ServiceOrdersTest, AnEngineeringSettlementRecordNamesItsMethodInvoiceKindAndDay)
{
    const qint64 invoice = acc().insert("insert into aa_invoice (name) values ('增值税发票')", {}, "invoiceid");
    struct Case {
        const char *name;
        QString invoice, method, date, pay;
        QString refusal; // empty: taken
    };
    const Case cases[] = {
        {"a method not on file, nothing paid", "null", "99", "'2026-01-02'", "0",
         QStringLiteral("该结算方式不存在，请重新选择！")},
        {"a method not on file", "null", "99", "'2026-01-02'", "10", QStringLiteral("该结算方式不存在，请重新选择！")},
        {"an invoice kind not on file", "99", "1", "'2026-01-02'", "10",
         QStringLiteral("该发票类别不存在，请重新选择！")},
        {"no settlement date", "null", "1", "null", "10", QStringLiteral("结算日期不能为空！")},
        {"the empty date text", "null", "1", "''", "10", QStringLiteral("结算日期不能为空！")},
        {"an invoice kind on file, a day with its time", QString::number(invoice), "1", "'2026-01-02 13:45:00'", "10",
         QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 id = order(2, 2, QStringLiteral("factamount = 100"));
        const qint64 batches = count("select count(*) from aa_batchcharge");
        const Answer a =
            charge(2, 5,
                   {QStringLiteral("customerpayamount=customerpayamount+%1").arg(c.pay), QString::number(id),
                    QStringLiteral("%1,'F',%2,%3,0,%4,0,%5,1").arg(c.invoice, c.method, c.date, c.pay).arg(id)});
        if (!c.refusal.isEmpty()) {
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_EQ(a.result.value(0), c.refusal);
            EXPECT_EQ(count("select count(*) from aa_batchcharge"), batches);
            EXPECT_EQ(count("select count(*) from ep_engineeringsettlement where engineeringid = ?", {id}), 0);
            EXPECT_EQ(column(2, id, "customerchargeflag").toInt(), 0);
            EXPECT_EQ(count("select count(*) from ac_counteract where chargetype = 13 and referbillid = ?", {id}), 0);
            continue;
        }
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        EXPECT_EQ(vendrel::timeOf(
                      acc().scalar("select chargedate from ep_engineeringsettlement where engineeringid = ?", {id})),
                  QDateTime(QDate(2026, 1, 2), QTime(0, 0)));
        EXPECT_DOUBLE_EQ(column(2, id, "customerpayamount").toDouble(), 10);
    }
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

// An installation or repair order whose customer's cash stands booked on an account (the
// journal line of its settlement, kind 9 or 11) is not deleted, entered or cancelled: the
// money would leave the account with no bill for it. Without the line it goes.
TEST_P(ServiceOrdersTest, AnOrderWhoseCustomersCashIsBookedIsNotDeleted)
{
    const struct {
        int kind, state, remove, journalKind;
    } cases[] = {{0, 0, 23, 9}, {0, 20, 23, 9}, {1, 0, 28, 11}, {1, 20, 28, 11}};
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " state " << c.state);
        const qint64 id = order(c.kind, c.state, c.state == 20 ? QStringLiteral("cancelid = 1") : QString());
        acc().exec("update aa_chargeaccount set amount = 80 where chargeaccountid = ?", {cash});
        acc().exec(
            "insert into ac_accountjournal (chargeaccountid, amount, family, kind, billid) values (?, 80, 50, ?, ?)",
            {cash, c.journalKind, id});
        const Answer refused = step(c.kind, id, c.remove);
        EXPECT_EQ(refused.status, E_FAIL_);
        EXPECT_EQ(refused.result.value(0),
                  QStringLiteral("服务单【%1】已收款，不能删除！").arg(column(c.kind, id, "billcode").toString()));
        EXPECT_EQ(state(c.kind, id), c.state);
        EXPECT_EQ(count("select count(*) from ac_accountjournal where billid = ?", {id}), 1);
        EXPECT_DOUBLE_EQ(ledgertest::accountAmount(acc(), cash), 80);

        acc().exec("delete from ac_accountjournal where billid = ?", {id});
        acc().exec("update aa_chargeaccount set amount = 0 where chargeaccountid = ?", {cash});
        const Answer deleted = step(c.kind, id, c.remove);
        EXPECT_EQ(deleted.status, S_OK_) << deleted.result.value(0).toStdString();
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where %2 = ?")
                            .arg(QString::fromLatin1(kTables[c.kind].table), QString::fromLatin1(kTables[c.kind].key)),
                        {id}),
                  0);
    }
}

// A cancelled engineering order, once passed and deleted, takes its goods lines' serial
// numbers and its progress log along: the numbers are free for another order.
TEST_P(ServiceOrdersTest, DeletingAnEngineeringOrderFreesItsSerialNumbers)
{
    const qint64 id = order(2, 2);
    const qint64 line = acc().insert("insert into ep_engineeringdetail (engineeringid, qty) values (?, 1)", {id},
                                     "engineeringdetailid");
    acc().exec("insert into ep_engineeringsn (engineeringid, engineeringdetailid, sn1) values (?, ?, 'SN-001')",
               {id, line});
    acc().exec("insert into ep_engineeringruler (billid, opcontent) values (?, '开工')", {id});
    ASSERT_EQ(step(2, id, 100, "cancelid=1,uncomment='客户取消'").status, S_OK_);
    ASSERT_EQ(step(2, id, 11).status, S_OK_);
    ASSERT_EQ(state(2, id), 20);
    const Answer deleted = step(2, id, 13);
    ASSERT_EQ(deleted.status, S_OK_) << deleted.result.value(0).toStdString();
    EXPECT_EQ(count("select count(*) from ep_engineering where engineeringid = ?", {id}), 0);
    EXPECT_EQ(count("select count(*) from ep_engineeringsn where engineeringid = ?", {id}), 0);
    EXPECT_EQ(count("select count(*) from ep_engineeringruler where billid = ?", {id}), 0);

    const qint64 next = order(2, 2);
    const qint64 nextLine = acc().insert("insert into ep_engineeringdetail (engineeringid, qty) values (?, 1)", {next},
                                         "engineeringdetailid");
    acc().exec("insert into ep_engineeringsn (engineeringid, engineeringdetailid, sn1) values (?, ?, 'SN-001')",
               {next, nextLine});
    EXPECT_EQ(count("select count(*) from ep_engineeringsn where sn1 = 'SN-001'"), 1);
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

// A registration of a clerk kept to his departments makes no order that his desks would
// never list him: one without a department, or of a department not his, is refused by its
// cause and nothing of the call is kept (the orders before it in the batch included); one
// of his department is made, for another salesman as well. A clerk kept to his own orders
// registers them for another salesman, as a new bill may be entered.
TEST_P(ServiceOrdersTest, ARegistrationStaysInTheDepartmentsItsClerkIsKeptTo)
{
    const qint64 his = acc().insert("insert into aa_department (name) values ('一部')", {}, "departmentid");
    const qint64 away = acc().insert("insert into aa_department (name) values ('二部')", {}, "departmentid");
    const qint64 clerk = operatorWith({"0900103", "1400103"});
    acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {clerk, his});
    const qint64 own = operatorWith({"0900103", "1400103", "2700202"});
    const qint64 other = salesmanWith({});
    const struct {
        const char *name;
        qint64 who;
        QString department; // the second order's; the first is of his department
        qint64 salesman;
        QString refusal; // empty: made
    } cases[] = {
        {"no department", clerk, QStringLiteral("null"), other, QStringLiteral("业务部门不能为空，请重新选择！")},
        {"another department", clerk, QString::number(away), other, QStringLiteral("您没有该业务部门的操作权限！")},
        {"his department", clerk, QString::number(his), other, {}},
        {"own orders, another salesman", own, QString::number(away), other, {}},
    };
    for (const int kind : {0, 1}) {
        const QString table = QString::fromLatin1(kTables[kind].table);
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (kind == 0 ? " installation" : " repair"));
            const qint64 before = count(QStringLiteral("select count(*) from %1").arg(table));
            const QString columns = QStringLiteral("customerid,departmentid,salesmanid");
            actAs(c.who);
            const Answer a = call(ISRP_CreateBill,
                                  {texts({QString::number(kind), "2", "1"}), texts({columns, columns}),
                                   texts({QStringLiteral("%1,%2,%3").arg(customer).arg(his).arg(other),
                                          QStringLiteral("%1,%2,%3").arg(customer).arg(c.department).arg(c.salesman)}),
                                   QVariant()});
            actAs(1, true);
            if (c.refusal.isEmpty()) {
                EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
                EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(table)), before + 2);
                continue;
            }
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_EQ(a.result.value(0), c.refusal);
            EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(table)), before);
        }
    }
}

// The order editor of an installation or repair order keeps to the operator's scope: a
// clerk kept to his own orders, or to his departments, changes no order outside it (an id
// typed or crafted), nor gives one of his to another salesman or department; what he
// changes inside it is saved. A refused save writes nothing.
TEST_P(ServiceOrdersTest, TheOrderEditorsKeepTheOrderInTheOperatorsScope)
{
    const qint64 his = acc().insert("insert into aa_department (name) values ('一部')", {}, "departmentid");
    const qint64 away = acc().insert("insert into aa_department (name) values ('二部')", {}, "departmentid");
    const qint64 own = salesmanWith({"1000103", "1500103", "2700202"});
    const qint64 bound = salesmanWith({"1000103", "1500103"});
    acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {bound, his});
    const qint64 other = salesmanWith({});
    const struct {
        const char *name;
        qint64 who;
        QString fixture, set;
        bool saved;
    } cases[] = {
        {"own: his order", own, QStringLiteral("salesmanid = %1").arg(own), "remark='改'", true},
        {"own: another's order", own, QStringLiteral("salesmanid = %1").arg(other), "remark='改'", false},
        {"own: his order given away", own, QStringLiteral("salesmanid = %1").arg(own),
         QStringLiteral("remark='改',salesmanid=%1").arg(other), false},
        {"own: his order left without a salesman", own, QStringLiteral("salesmanid = %1").arg(own),
         "remark='改',salesmanid=null", false},
        {"department: his", bound, QStringLiteral("departmentid = %1").arg(his),
         QStringLiteral("remark='改',salesmanid=%1").arg(other), true},
        {"department: another's", bound, QStringLiteral("departmentid = %1").arg(away), "remark='改'", false},
        {"department: his given away", bound, QStringLiteral("departmentid = %1").arg(his),
         QStringLiteral("remark='改',departmentid=%1").arg(away), false},
    };
    for (const int kind : {0, 1}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (kind == 0 ? ", installation" : ", repair"));
            const qint64 id = order(kind, 0, c.fixture);
            const QVariant salesman = column(kind, id, "salesmanid"), department = column(kind, id, "departmentid");
            actAs(c.who);
            const Answer a = step(kind, id, 0, c.set);
            actAs(1, true);
            if (c.saved) {
                EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
                EXPECT_EQ(column(kind, id, "remark").toString(), QStringLiteral("改"));
                continue;
            }
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_EQ(a.result.value(0), QStringLiteral("您无权操作该服务单！"));
            EXPECT_NE(column(kind, id, "remark").toString(), QStringLiteral("改"));
            EXPECT_EQ(column(kind, id, "salesmanid"), salesman);
            EXPECT_EQ(column(kind, id, "departmentid"), department);
        }
    }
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

// The return visits of the settlement desks' visit tab (query 65) come inside the scope
// of the orders they visited, whatever the condition names: an operator kept to his own
// orders, or to his departments', reads his orders' visits of each kind and no other's;
// a holder of the audit right, the visits of every repair order in audit as well. They
// read every visit of another's order before, with its contact and the customer's opinion.
TEST_P(ServiceOrdersTest, ReturnVisitsComeInsideTheScopeOfTheirOrders)
{
    const qint64 department = acc().insert("insert into aa_department (name) values ('一部')", {}, "departmentid");
    const qint64 own = operatorWith({"2700202"});
    const qint64 member = operatorWith({});
    acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {member, department});
    const qint64 auditor = operatorWith({"2700202", "1800103"});
    struct Visited {
        int billtype;
        qint64 order;
        const char *code;
    };
    const QString mine = QStringLiteral("salesmanid = %1").arg(own);
    const QString ours = QStringLiteral("departmentid = %1").arg(department);
    const qint64 delivery = acc().insert(
        "insert into ex_express (billcode, billstate, salesmanid) values ('PS1', 1, ?)", {own}, "expressid");
    const qint64 othersDelivery =
        acc().insert("insert into ex_express (billcode, billstate) values ('PS2', 1)", {}, "expressid");
    const Visited visits[] = {
        {2, order(1, 2, mine), "HF-R-MINE"}, {2, order(1, 2), "HF-R-OTHER"},      {2, order(1, 2, ours), "HF-R-DEPT"},
        {2, order(1, 3), "HF-R-AUDIT"},      {1, order(0, 1, mine), "HF-I-MINE"}, {1, order(0, 1), "HF-I-OTHER"},
        {0, delivery, "HF-D-MINE"},          {0, othersDelivery, "HF-D-OTHER"},
    };
    for (const Visited &v : visits)
        acc().exec(
            "insert into aa_visit (billcode, billtype, referbillid, linkman, advice) values (?, ?, ?, '王', '满意')",
            {QString::fromLatin1(v.code), v.billtype, v.order});
    auto listed = [&](const QString &condition) {
        const Answer a = call(AA_Query, {texts({"0", "0", "65", "1", condition}), QVariant()});
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        QStringList codes;
        const RowPacket &rows = fx->session().queryClt;
        const int f = rows.fieldIndex(QStringLiteral("billcode"));
        for (const auto &r : rows.rows)
            codes << r.value(f).toString();
        codes.sort();
        return codes;
    };
    const struct {
        const char *what;
        qint64 who; // 0: the administrator
        QStringList sees;
    } cases[] = {
        {"the administrator",
         0,
         {"HF-D-MINE", "HF-D-OTHER", "HF-I-MINE", "HF-I-OTHER", "HF-R-AUDIT", "HF-R-DEPT", "HF-R-MINE", "HF-R-OTHER"}},
        {"his own orders", own, {"HF-D-MINE", "HF-I-MINE", "HF-R-MINE"}},
        {"his department's repair orders", member, {"HF-R-DEPT"}},
        {"every repair order in audit, none of his own", auditor, {"HF-R-AUDIT"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        actAs(c.who ? c.who : 1, c.who == 0);
        EXPECT_EQ(listed(QStringLiteral(" 1=1")).join(' ').toStdString(), c.sees.join(' ').toStdString());
        // The desk's condition for another's order lists nothing outside the scope.
        const QStringList ofOther = listed(QStringLiteral(" a.billtype=2 and a.referbillid=%1").arg(visits[1].order));
        EXPECT_EQ(ofOther.join(' ').toStdString(), c.who == 0 ? "HF-R-OTHER" : "");
        actAs(1, true);
    }
}

// The work orders of each kind (78, 91, 195) come inside the scope of their orders, as
// the order lists give it, whatever the condition says; a technician under 2700302 keeps
// to his own work, on the audit desk too.
TEST_P(ServiceOrdersTest, WorkOrderListsKeepTheirOrdersScope)
{
    const qint64 department = acc().insert("insert into aa_department (name) values ('一部')", {}, "departmentid");
    const qint64 other = operatorWith({});
    const qint64 own = operatorWith({"2700202"});
    const qint64 bound = operatorWith({});
    const qint64 boundAuditor = operatorWith({"1200103", "1800103"});
    const qint64 technician = operatorWith({"2700302"});
    const qint64 technicianAuditor = operatorWith({"2700302", "2700202", "1200103", "1800103"});
    const qint64 unbound = operatorWith({});
    for (const qint64 s : {bound, boundAuditor})
        acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {s, department});
    const int queries[] = {78, 91, 195};
    const int auditState[] = {2, 3, -1};
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(queries[kind]);
        const qint64 mine = order(kind, 0, QStringLiteral("salesmanid = %1, departmentid = %2").arg(own).arg(department));
        const qint64 theirs = order(kind, 0, QStringLiteral("salesmanid = %1").arg(other));
        const qint64 inAudit = order(kind, auditState[kind] < 0 ? 2 : auditState[kind],
                                     QStringLiteral("salesmanid = %1").arg(other));
        const qint64 wMine = workOrder(kind, mine, 0, "0", "0");
        const qint64 wTheirs = workOrder(kind, theirs, 0, "0", "0");
        const qint64 wAudit = workOrder(kind, inAudit, 0, "0", "0");
        for (const qint64 t : {technician, technicianAuditor})
            acc().exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)", {wTheirs, t});
        const QString ofThese = QStringLiteral(" a.workdetailid in (%1,%2,%3)").arg(wMine).arg(wTheirs).arg(wAudit);
        struct Case {
            const char *who;
            qint64 staff;
            QList<qint64> rows;
        };
        const QList<qint64> auditorSees = auditState[kind] < 0 ? QList<qint64>{wMine} : QList<qint64>{wMine, wAudit};
        const Case cases[] = {
            {"own orders", own, {wMine}},
            {"departments", bound, {wMine}},
            {"departments, audit right", boundAuditor, auditorSees},
            {"own work", technician, {wTheirs}},
            {"own work and own orders, audit right", technicianAuditor, {wTheirs}},
            {"no scope", unbound, {wMine, wTheirs, wAudit}},
            {"administrator", 1, {wMine, wTheirs, wAudit}},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.who);
            for (const QString &condition : {ofThese, ofThese + QStringLiteral(" or 1=1")}) {
                actAs(c.staff, c.staff == 1);
                const Answer a =
                    call(AA_Query, {texts({"0", "0", QString::number(queries[kind]), "1", condition}), QVariant()});
                actAs(1, true);
                ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
                const RowPacket &rows = fx->session().queryClt;
                const int key = rows.fieldIndex(QStringLiteral("workdetailid"));
                QList<qint64> got;
                for (const auto &r : rows.rows)
                    if (r[key].toLongLong() == wMine || r[key].toLongLong() == wTheirs || r[key].toLongLong() == wAudit)
                        got << r[key].toLongLong();
                std::sort(got.begin(), got.end());
                EXPECT_EQ(got, c.rows) << condition.toStdString();
            }
        }
    }
}

// 确认完工 and 批量打印派工单 read the open work orders of a kind (78, 91, 195 under
// " a.billstate=0") by the work orders' state index: years of ended work orders add
// nothing to what SQLite runs, the rows stay the open ones, and PostgreSQL, told to avoid
// full scans, walks that index.
TEST_P(ServiceOrdersTest, TheBatchDialogsReadTheOpenWorkOrdersOfAKindOnly)
{
    const int queries[] = {78, 91, 195};
    const QString open = QStringLiteral(" a.billstate=0");
    const auto read = [&](int kind) {
        const Answer a = call(AA_Query, {texts({"0", "0", QString::number(queries[kind]), "1", open}), QVariant()});
        EXPECT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        return fx->session().queryClt;
    };
    QList<qint64> stepsBefore;
    QList<RowPacket> before;
    for (int kind = 0; kind < 3; ++kind) {
        workOrder(kind, order(kind, 1), 0, "0", "0");
        const StepCount count(acc());
        before << read(kind);
        stepsBefore << count.steps();
        EXPECT_EQ(before.last().rows.size(), 1) << queries[kind];
    }
    // 3,000 ended work orders of each kind.
    for (int kind = 0; kind < 3; ++kind)
        acc().exec("insert into aa_workdetail (billcode, billtype, billstate, referbillid) "
                   "with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000) "
                   "select 'OLD', ?, 1, i from n",
                   {kTables[kind].workBilltype});
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(queries[kind]);
        const StepCount count(acc());
        const RowPacket after = read(kind);
        const qint64 steps = count.steps();
        EXPECT_EQ(after.rows, before[kind].rows);
        EXPECT_LE(steps, 2 * stepsBefore[kind] + 2000) << "before the ended work orders " << stepsBefore[kind];
    }

    db::Connection &db = acc();
    if (!db.dialect().isPostgres())
        return;
    db.exec("set enable_seqscan = off");
    auto g = gatecache::forConnection(db);
    for (const int number : queries) {
        SCOPED_TRACE(number);
        const queries::Statement s =
            queries::build(queries::forOperator(*queries::Catalogue::instance().find(number), 1), *g, 0, open);
        const QStringList plan = planLines(db, s.select, s.params);
        EXPECT_TRUE(plan.join('\n').contains(QLatin1String("aa_workdetail_state"))) << plan.join('\n').toStdString();
    }
    db.exec("reset enable_seqscan");
}

// A work order's technicians (79), service lines (81) and parts (82) come as far as a
// work-order list shows the work order: the lists of its order's kind (78, 91, 195)
// with their audit lifts, and the technicians' own list (136) for the work he does
// himself, whatever work order the condition names. An installation work order never
// takes the scope of a repair order that has its order's number.
TEST_P(ServiceOrdersTest, WorkOrderLinesKeepTheScopeOfTheirWorkOrders)
{
    const qint64 department = acc().insert("insert into aa_department (name) values ('一部')", {}, "departmentid");
    const qint64 other = operatorWith({});
    const qint64 own = operatorWith({"2700202"});
    const qint64 bound = operatorWith({});
    const qint64 boundAuditor = operatorWith({"1200103", "1800103"});
    const qint64 boundTechnician = operatorWith({});
    const qint64 technician = operatorWith({"2700302"});
    const qint64 everyonesToday = operatorWith({"2700202", "2402402"});
    const qint64 unbound = operatorWith({});
    for (const qint64 s : {bound, boundAuditor, boundTechnician})
        acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {s, department});
    const int auditState[] = {2, 3, -1};
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kTables[kind].table);
        const qint64 mine =
            order(kind, 0, QStringLiteral("salesmanid = %1, departmentid = %2").arg(own).arg(department));
        const qint64 theirs = order(kind, 0, QStringLiteral("salesmanid = %1").arg(other));
        const qint64 inAudit =
            order(kind, auditState[kind] < 0 ? 2 : auditState[kind], QStringLiteral("salesmanid = %1").arg(other));
        const qint64 wMine = workOrder(kind, mine, 0, "10", "20");
        const qint64 wTheirs = workOrder(kind, theirs, 0, "10", "20");
        const qint64 wAudit = workOrder(kind, inAudit, 0, "10", "20");
        for (const qint64 w : {wMine, wTheirs, wAudit})
            acc().exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)", {w, other});
        for (const qint64 t : {technician, boundTechnician})
            acc().exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)", {wTheirs, t});
        const QString ofThese = QStringLiteral(" a.workdetailid in (%1,%2,%3)").arg(wMine).arg(wTheirs).arg(wAudit);
        struct Case {
            const char *who;
            qint64 staff;
            QList<qint64> workOrders;
        };
        const QList<qint64> auditorSees = auditState[kind] < 0 ? QList<qint64>{wMine} : QList<qint64>{wMine, wAudit};
        const Case cases[] = {
            {"own orders", own, {wMine}},
            {"departments", bound, {wMine}},
            {"departments, audit right", boundAuditor, auditorSees},
            {"departments, technician of another's work order", boundTechnician, {wMine, wTheirs}},
            {"own work", technician, {wTheirs}},
            {"everyone's work orders of the day", everyonesToday, {wMine, wTheirs, wAudit}},
            {"no scope", unbound, {wMine, wTheirs, wAudit}},
            {"administrator", 1, {wMine, wTheirs, wAudit}},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.who);
            for (const int query : {79, 81, 82}) {
                for (const QString &condition : {ofThese, ofThese + QStringLiteral(" or 1=1")}) {
                    SCOPED_TRACE(query);
                    actAs(c.staff, c.staff == 1);
                    const Answer a =
                        call(AA_Query, {texts({"0", "0", QString::number(query), "1", condition}), QVariant()});
                    actAs(1, true);
                    ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
                    const RowPacket &rows = fx->session().queryClt;
                    const int key = rows.fieldIndex(QStringLiteral("workdetailid"));
                    QSet<qint64> got;
                    for (const auto &r : rows.rows)
                        if (const qint64 w = r[key].toLongLong(); w == wMine || w == wTheirs || w == wAudit)
                            got.insert(w);
                    QList<qint64> sorted(got.begin(), got.end());
                    std::sort(sorted.begin(), sorted.end());
                    EXPECT_EQ(sorted, c.workOrders) << condition.toStdString();
                }
            }
            // The dispatch SMS's technicians (163) name no work order: each is asked
            // alone, as the SMS dialog asks, and then all three together.
            actAs(c.staff, c.staff == 1);
            const auto technicians = [&](const QString &condition) {
                const Answer a = call(AA_Query, {texts({"0", "0", "163", "1", condition}), QVariant()});
                EXPECT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
                return fx->session().queryClt.rows.size();
            };
            QList<qint64> reached;
            qsizetype technicianRows = 0;
            for (const qint64 w : {wMine, wTheirs, wAudit})
                if (const qsizetype n = technicians(QStringLiteral("workdetailid=%1").arg(w)); n > 0) {
                    reached << w;
                    technicianRows += n;
                }
            EXPECT_EQ(reached, c.workOrders) << "163";
            EXPECT_EQ(technicians(ofThese), technicianRows) << "163";
            actAs(1, true);
        }
    }
    // A repair order of his and an installation order of another's under one number.
    const qint64 number = 900001;
    acc().exec(
        "insert into rp_repair (repairid, billcode, billstate, customerid, salesmanid) values (?, 'WXX', 0, ?, ?)",
        {number, customer, own});
    acc().exec("insert into is_install (installid, billcode, billstate, customerid, salesmanid) "
               "values (?, 'AZX', 0, ?, ?)",
               {number, customer, other});
    const qint64 wInstall = workOrder(0, number, 0, "10", "20");
    const qint64 wRepair = workOrder(1, number, 0, "10", "20");
    for (const qint64 w : {wInstall, wRepair})
        acc().exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)", {w, other});
    const int lines[] = {1, 2, 1}; // technicians, service lines, parts of each work order
    actAs(own);
    for (const int query : {79, 81, 82}) {
        SCOPED_TRACE(query);
        for (const auto &[w, rows] :
             {std::pair{wInstall, 0}, std::pair{wRepair, lines[query == 79 ? 0 : query - 80]}}) {
            ASSERT_EQ(call(AA_Query,
                           {texts({"0", "0", QString::number(query), "1", QStringLiteral(" a.workdetailid=%1").arg(w)}),
                            QVariant()})
                          .status,
                      S_OK_);
            EXPECT_EQ(fx->session().queryClt.rows.size(), rows) << w;
        }
    }
    actAs(1, true);
}

// The settlement records (198) and the progress log (203) of engineering orders come
// inside the scope of their orders, whatever order the condition names.
TEST_P(ServiceOrdersTest, EngineeringRecordsAndProgressKeepTheirOrdersScope)
{
    const qint64 department = acc().insert("insert into aa_department (name) values ('一部')", {}, "departmentid");
    const qint64 own = operatorWith({"2700202"});
    const qint64 bound = operatorWith({});
    acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {bound, department});
    const qint64 mine = order(2, 2, QStringLiteral("salesmanid = %1, departmentid = %2").arg(own).arg(department));
    const qint64 theirs = order(2, 2);
    for (const qint64 id : {mine, theirs}) {
        acc().exec("insert into ep_engineeringsettlement (engineeringid, customerpayamount) values (?, 100)", {id});
        acc().exec("insert into ep_engineeringruler (billid, opcontent) values (?, '开工')", {id});
    }
    struct Case {
        qint64 who;
        int query;
        const char *column;
        qint64 order;
        int rows;
    } cases[] = {
        {own, 198, "a.engineeringid", mine, 1},   {own, 198, "a.engineeringid", theirs, 0},
        {bound, 198, "a.engineeringid", mine, 1}, {bound, 198, "a.engineeringid", theirs, 0},
        {1, 198, "a.engineeringid", theirs, 1},   {own, 203, "a.billid", mine, 1},
        {own, 203, "a.billid", theirs, 0},        {bound, 203, "a.billid", mine, 1},
        {bound, 203, "a.billid", theirs, 0},      {1, 203, "a.billid", theirs, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("query %1 of order %2 as %3").arg(c.query).arg(c.order).arg(c.who).toStdString());
        actAs(c.who, c.who == 1);
        const Answer a = call(AA_Query, {texts({"0", "0", QString::number(c.query), "1",
                                                QStringLiteral(" %1=%2").arg(QLatin1String(c.column)).arg(c.order)}),
                                         QVariant()});
        actAs(1, true);
        EXPECT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        EXPECT_EQ(fx->session().queryClt.rows.size(), c.rows);
    }
}

// The audit desk's holders see and pass every order in audit, whatever their own-orders
// or department scope; their other steps and the other states keep the scope.
TEST_P(ServiceOrdersTest, TheAuditDeskIsNotNarrowedByTheOperatorsScope)
{
    const qint64 other = operatorWith({});
    const qint64 department = acc().insert("insert into aa_department (name) values ('一部')", {}, "departmentid");
    const qint64 ownAuditor = operatorWith({"1800102", "1800103", "1700111", "2700202"});
    const qint64 boundAuditor = operatorWith({"1200102", "1200103"});
    acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {boundAuditor, department});
    const qint64 ownClerk = operatorWith({"1800102", "2700202"});
    const QString theirs = QStringLiteral("salesmanid = %1").arg(other);
    const qint64 auditTheirs = order(1, 3, theirs);
    order(1, 3, QStringLiteral("salesmanid = %1").arg(ownAuditor));
    const qint64 settleTheirs = order(1, 2, theirs);
    order(0, 2, theirs);
    order(0, 1, theirs);
    auto rows = [&](int number, const char *condition) {
        const Answer a = call(AA_Query, {texts({"0", "0", QString::number(number), "1", condition}), QVariant()});
        EXPECT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        return int(fx->session().queryClt.rows.size());
    };
    struct Case {
        qint64 who;
        int query;
        const char *condition;
        int rows;
    } cases[] = {
        {ownAuditor, 89, " a.billstate=3", 2},
        {ownAuditor, 89, " a.billstate=2", 0},
        {ownAuditor, 89, "", 2},
        {ownClerk, 89, " a.billstate=3", 0},
        {boundAuditor, 75, " a.billstate=2", 1},
        {boundAuditor, 75, " a.billstate=1", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("query %1%2 as %3").arg(c.query).arg(QString::fromLatin1(c.condition)).arg(c.who).toStdString());
        actAs(c.who);
        EXPECT_EQ(rows(c.query, c.condition), c.rows);
    }
    actAs(ownAuditor);
    EXPECT_EQ(step(1, auditTheirs, 26).status, S_OK_) << "审核通过 of an order outside his own";
    EXPECT_TRUE(step(1, settleTheirs, 23).result.value(0).contains(QStringLiteral("无权操作")))
        << "转入审核 of another's order keeps the scope";
    actAs(ownClerk);
    const qint64 auditAgain = order(1, 3, theirs);
    EXPECT_EQ(step(1, auditAgain, 26).status, E_FAIL_) << "no audit right";
    actAs(1, true);
    EXPECT_EQ(state(1, auditTheirs), 4);
    EXPECT_EQ(state(1, settleTheirs), 2);
    EXPECT_EQ(state(1, auditAgain), 3);
}

// Query 1089 answers the code of a serial's open repair order (neither ended nor
// cancelled) to a clerk bound to his own orders, and nothing else of the order.
TEST_P(ServiceOrdersTest, TheOpenOrderQuestionSeesPastTheClerksScope)
{
    const qint64 clerk = operatorWith({"1400103", "2700202"});
    const qint64 other = operatorWith({});
    const QString theirs = QStringLiteral("salesmanid = %1, sn1 = 'SN-7'").arg(other);
    const qint64 open = order(1, 2, theirs);
    order(1, 4, theirs);
    order(1, 20, theirs);
    order(1, 0, QStringLiteral("salesmanid = %1, sn1 = 'SN-77'").arg(other));
    auto ask = [&](const QString &condition, const QStringList &search) {
        return call(AA_Query, {texts(QStringList{"0", "0", "1089", "1", condition} + search), QVariant()});
    };
    actAs(clerk);
    ASSERT_EQ(ask(QString(), {"sn1", "SN-7"}).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    const RowPacket rows = fx->session().queryClt;
    ASSERT_EQ(rows.rows.size(), 1);
    EXPECT_EQ(rows.value(0, QStringLiteral("billcode")), column(1, open, "billcode"));
    EXPECT_EQ(rows.fields.size(), 1) << "the code alone";
    // The scoped list would not have told him.
    call(AA_Query, {texts({"0", "0", "89", "1", " a.sn1='SN-7'"}), QVariant()});
    EXPECT_EQ(fx->session().queryClt.rows.size(), 0);
    // The whole serial, not a part of it; neither a condition of his own nor no serial.
    EXPECT_EQ(ask(QString(), {"sn1", "SN-"}).status, S_OK_);
    EXPECT_EQ(fx->session().queryClt.rows.size(), 0);
    EXPECT_EQ(ask(QString(), {"sn1", "SN-7'"}).status, S_OK_);
    EXPECT_EQ(fx->session().queryClt.rows.size(), 0);
    EXPECT_EQ(ask(" a.customerid>0", {"sn1", "SN-7"}).status, E_FAIL_);
    EXPECT_EQ(ask(QString(), {}).status, E_FAIL_);
    actAs(1, true);
}

// Refusals of the steps: a cancel reason that is no row of aa_cancel, a manufacturer's
// discount above his other amounts, and the order editor's save from each desk.
TEST_P(ServiceOrdersTest, CancelReasonsDiscountsAndTheEditorsDesks)
{
    const struct {
        int kind, state;
    } cancels[] = {{1, 0}, {0, 0}, {2, 2}};
    for (const auto &c : cancels) {
        SCOPED_TRACE(c.kind);
        const qint64 id = order(c.kind, c.state);
        const Answer a = step(c.kind, id, 100, "cancelid=99999,uncomment='x'");
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_TRUE(a.result.value(0).contains(QStringLiteral("取消原因"))) << a.result.value(0).toStdString();
        EXPECT_EQ(state(c.kind, id), c.state);
        EXPECT_EQ(column(c.kind, id, "cancelid").toLongLong(), 0);
    }

    // Manufacturer's settlement: 30 + 1 + 2 + 3 = 36 before the discount.
    const struct {
        int kind, state, action;
    } settles[] = {{1, 2, 12}, {0, 1, 7}};
    for (const auto &c : settles) {
        SCOPED_TRACE(c.kind);
        const qint64 id = order(c.kind, c.state, QStringLiteral("providerid = %1").arg(provider));
        workOrder(c.kind, id, 1, "0", "0", "30");
        const QString set = QStringLiteral("providerotheramount=1,providerroadsubsidyamount=2,providercarfareamount=3,"
                                           "providerdiscamount=%1,providerchargedate='2026-01-05',strongcharge=0");
        const Answer a = step(c.kind, id, c.action, set.arg(QStringLiteral("36.01")));
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_TRUE(a.result.value(0).contains(QStringLiteral("优惠"))) << a.result.value(0).toStdString();
        EXPECT_EQ(column(c.kind, id, "providerchargeflag").toInt(), 0);
        EXPECT_DOUBLE_EQ(column(c.kind, id, "providerdiscamount").toDouble(), 0) << "the change went back with the step";
        ASSERT_EQ(step(c.kind, id, c.action, set.arg(QStringLiteral("36"))).status, S_OK_);
        EXPECT_DOUBLE_EQ(column(c.kind, id, "providertotalamount").toDouble(), 0);
    }

    // The order editor's save (200) of a repair order: the quality-check desk in state
    // 1 with its right, the settlement desk in 2 and the audit desk in 3, each with its
    // own; of an installation order the settlement desk in 1 and the audit desk in 2.
    const qint64 qc = operatorWith({"1600102"});
    const qint64 settlement = operatorWith({"1700102"});
    const qint64 audit = operatorWith({"1800102"});
    const qint64 qcLocked = operatorWith({"1600102", "2701802"});
    const qint64 installSettlement = operatorWith({"1100102"});
    const qint64 installAudit = operatorWith({"1200102"});
    const struct {
        int kind;
        qint64 who;
        int state;
        const char *refusal; // null: saved
    } saves[] = {
        {1, qc, 1, nullptr},
        {1, qc, 2, "没有此项权限"},
        {1, qc, 0, "没有此项权限"},
        {1, settlement, 1, "没有此项权限"},
        {1, settlement, 2, nullptr},
        {1, settlement, 3, "没有此项权限"},
        {1, audit, 3, nullptr},
        {1, audit, 2, "没有此项权限"},
        {1, qcLocked, 1, "调度完成后修改"},
        {0, installSettlement, 1, nullptr},
        {0, installSettlement, 2, "没有此项权限"},
        {0, installAudit, 2, nullptr},
        {0, installAudit, 1, "没有此项权限"},
    };
    for (const auto &c : saves) {
        SCOPED_TRACE(QStringLiteral("kind %1 operator %2 state %3").arg(c.kind).arg(c.who).arg(c.state).toStdString());
        const qint64 id = order(c.kind, c.state);
        actAs(c.who);
        const Answer a = step(c.kind, id, 200, "remark='改过'");
        actAs(1, true);
        EXPECT_EQ(a.status, c.refusal ? E_FAIL_ : S_OK_) << a.result.value(0).toStdString();
        if (c.refusal)
            EXPECT_TRUE(a.result.value(0).contains(QString::fromUtf8(c.refusal))) << a.result.value(0).toStdString();
        EXPECT_EQ(column(c.kind, id, "remark").toString(), c.refusal ? QString() : QStringLiteral("改过"));
        EXPECT_EQ(state(c.kind, id), c.state);
    }
}

// A work order through DP_EditBill1: header [0] kind, [1] mode, [2] work order,
// [3] columns, [4] values or SET text, [5] lists, [6] operator, [7] action.
// The order editor's save carries the version of the order it read: the repair,
// installation and engineering orders refuse it once the order was written since, by any writer, with
// nothing written, and take it with the version read again (the answer's [1]); a save
// without a version acts on the order as stored. The version is the server's alone.
TEST_P(ServiceOrdersTest, AnOrderEditorsSaveOfAnOrderWrittenSinceIsRefused)
{
    const qint64 brand = acc().insert("insert into aa_brand (name) values ('品牌甲')", {}, "brandid");
    const auto edit = [this](int kind, qint64 id, const QString &set, const QString &read) {
        return call(ISRP_EditBill,
                    {texts({QString::number(kind), "2", QString::number(id), set, "1", "0", read}), QVariant()});
    };
    // Writers of an order beside its editor, each raising its version.
    const struct {
        const char *writer;
        std::function<void(int, qint64)> write;
    } writers[] = {
        {"a step (额外成本)",
         [&](int kind, qint64 id) { ASSERT_EQ(step(kind, id, 4, "othercostamount=5").status, S_OK_); }},
        {"an editor's save without a version",
         [&](int kind, qint64 id) { ASSERT_EQ(edit(kind, id, "remark='other'", QString()).status, S_OK_); }},
        {"any update of the row",
         [&](int kind, qint64 id) {
             acc().exec(QStringLiteral("update %1 set phone = '110' where %2 = ?")
                            .arg(QString::fromLatin1(kTables[kind].table), QString::fromLatin1(kTables[kind].key)),
                        {id});
         }},
    };
    const int lines = logLines();
    for (int kind : {0, 1, 2}) {
        for (const auto &w : writers) {
            SCOPED_TRACE(QStringLiteral("kind %1, %2").arg(kind).arg(QString::fromUtf8(w.writer)).toStdString());
            // An engineering order is edited in construction.
            const qint64 id =
                kind == 2 ? order(2, 2, QStringLiteral("linkman = '甲'"))
                          : order(kind, 0, QStringLiteral("billtype = 1, brandid = %1, linkman = '甲'").arg(brand));
            const auto version = [&] { return column(kind, id, "billversion").toLongLong(); };
            const qint64 read = version();
            w.write(kind, id);
            const qint64 written = version();
            EXPECT_GT(written, read);

            Answer a = edit(kind, id, "linkman='乙'", QString::number(read));
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_EQ(a.result.value(0), billversion::kBillChangedMeanwhile);
            EXPECT_EQ(column(kind, id, "linkman").toString(), QStringLiteral("甲")) << "nothing written";
            EXPECT_EQ(version(), written);

            a = edit(kind, id, "linkman='乙'", QString::number(written));
            ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
            EXPECT_EQ(column(kind, id, "linkman").toString(), QStringLiteral("乙"));
            EXPECT_GT(version(), written);
            EXPECT_EQ(a.result.value(1).toLongLong(), version()) << "the answer holds the version as saved";
            // Saved again from what the answer said, the editor's next save is its own.
            a = edit(kind, id, "linkman='丙'", a.result.value(1));
            EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
            EXPECT_EQ(column(kind, id, "linkman").toString(), QStringLiteral("丙"));
        }
    }
    EXPECT_EQ(logLines(), lines) << "a stale save writes no error-log line";
    const qint64 id = order(1, 0, QStringLiteral("billtype = 1, brandid = %1").arg(brand));
    const qint64 read = column(1, id, "billversion").toLongLong();
    // The version is no column a change or a registration names.
    for (const char *set : {"billversion=0", "linkman='丁',billversion=99"}) {
        SCOPED_TRACE(set);
        const Answer a = edit(1, id, QString::fromLatin1(set), QString());
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_TRUE(a.result.value(0).contains(QStringLiteral("billversion"))) << a.result.value(0).toStdString();
    }
    EXPECT_EQ(column(1, id, "billversion").toLongLong(), read);
    EXPECT_EQ(call(ISRP_CreateBill, {texts({"1", "1", "1"}), texts({"customerid,billversion"}),
                                     texts({QString::number(customer) + ",77"}), QVariant()})
                  .status,
              E_FAIL_);
    EXPECT_EQ(count("select count(*) from rp_repair where billversion = 77"), 0);
    // A version that is no whole number is refused before anything is written.
    for (const char *bad : {"x", "-1", "1.5"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(edit(1, id, "linkman='丁'", QString::fromLatin1(bad)).status, E_FAIL_);
    }
    EXPECT_TRUE(column(1, id, "linkman").toString().isEmpty());
    EXPECT_EQ(column(1, id, "billversion").toLongLong(), read);
    // An order gone meanwhile is refused as gone.
    acc().exec("delete from rp_repair where repairid = ?", {id});
    const Answer gone = edit(1, id, "linkman='丁'", QString::number(read));
    EXPECT_EQ(gone.status, E_FAIL_);
    EXPECT_EQ(gone.result.value(0), QStringLiteral("单据不存在，请刷新后重试！"));
}

struct Dispatch {
    QStringList header;
    QStringList insCount{"0", "0", "0"}, ins{}, updCount{"0", "0", "0"}, upd{}, delCount{"0", "0", "0"}, del{};
};

class WorkOrdersTest : public ServiceOrdersTest {
protected:
    Answer dispatch(const Dispatch &d)
    {
        return call(DP_EditBill1, {texts(d.header), texts(d.insCount), texts(d.ins), texts(d.updCount), texts(d.upd),
                                   texts(d.delCount), texts(d.del), QVariant()});
    }
    // Creates a repair work order with one technician, one service line and one goods line.
    Answer create(qint64 repairId, qint64 technician, const QString &goodsValues,
                  const QString &dispatched = QStringLiteral("'2026-01-02 08:00:00'"))
    {
        return dispatch(
            {.header = {"1", "1", "0", "billdate,opid,worktypeid,billtype,referbillid",
                        dispatched + ",1,null,1," + QString::number(repairId), "3", "1", "0"},
             .insCount = {"1", "1", "1"},
             .ins = {"technicianid", QString::number(technician), "", "", "",
                     "serviceid,chargeflag,oldamount,disc,newamount", QString::number(service) + ",0,50,0.8,40", "", "",
                     "", "storeid,goodsid,chargeflag,qty,newprice,taxrate,amount,goodsamount", goodsValues, "", "",
                     ""}});
    }
    Answer act(qint64 work, int action, const QString &set = QString())
    {
        return dispatch({.header = {"1", set.isEmpty() ? "0" : "2", QString::number(work), "", set, "0", "1",
                                    QString::number(action)}});
    }
    // A dispatch action on a work order of either kind, with the header SET text it brings.
    Answer actOn(int kind, qint64 work, int action, const QString &set = QString())
    {
        return dispatch({.header = {QString::number(kind), set.isEmpty() ? "0" : "2", QString::number(work), "", set,
                                    "0", "1", QString::number(action)}});
    }
    // A work order of order id (kind 0 installation, 1 repair) with a technician and one
    // goods line of qty in store; answers the work order, the line in *line.
    qint64 workWithLine(int kind, qint64 id, qint64 store, int qty, qint64 *line)
    {
        const Answer made = dispatch(
            {.header = {QString::number(kind), "1", "0", "billdate,opid,worktypeid,billtype,referbillid",
                        QStringLiteral("'2026-01-02 08:00:00',1,null,%1,%2").arg(kind).arg(id), "3", "1", "0"},
             .insCount = {"1", "0", "1"},
             .ins = {"technicianid", QString::number(technician), "", "", "",
                     "storeid,goodsid,chargeflag,qty,newprice,taxrate,amount,goodsamount",
                     QStringLiteral("%1,%2,0,%3,15,null,0,0").arg(store).arg(goods).arg(qty), "", "", ""}});
        EXPECT_EQ(made.status, S_OK_) << made.result.value(0).toStdString();
        *line = count("select max(goodsdetailid) from aa_goodsdetail");
        return count("select max(workdetailid) from aa_workdetail where billtype = ? and referbillid = ?", {kind, id});
    }
    // A new 领良品 draw from store into staffStore of one row quoting part line line of an
    // order of kind (0 installation, 1 repair); answers the save.
    Answer quotingDraw(int kind, qint64 line, int qty, qint64 store, qint64 staffStore)
    {
        return call(AA_EditBill,
                    {texts({"2", "8", "1", "0", "drawid", "billdate,opid,billtype,salesmanid,outstoreid,instoreid",
                            QStringLiteral("'2026-01-02',57,0,%1,%2,%3").arg(technician).arg(store).arg(staffStore),
                            "1", "0", "0", "57", "0", ""}),
                     texts({"goodsid,qty,price,goodsamount,referbilltype,referbillid",
                            QStringLiteral("%1,%2,0,0,%3,%4").arg(goods).arg(qty).arg(kind == 1 ? 2 : 1).arg(line),
                            "drawdetailid=0", QString(), "drawdetailid", QString()}),
                     texts({QString()}), texts({QString()}), QVariant()},
                    4);
    }
    qint64 work(qint64 repairId)
    {
        return count("select max(workdetailid) from aa_workdetail where billtype = 1 and referbillid = ?", {repairId});
    }
    QVariant workColumn(qint64 w, const char *col)
    {
        return acc().scalar(QStringLiteral("select %1 from aa_workdetail where workdetailid = ?").arg(QString::fromLatin1(col)),
                            {w});
    }
    void prepare() override
    {
        ServiceOrdersTest::prepare();
        service = acc().insert("insert into aa_service (tablecode, name, customeramount, provideramount, typeflag) "
                               "values ('S1', '清洗', 60, 45, 2)",
                               {}, "serviceid");
        goods = acc().insert("insert into aa_goods (tablecode, name, sprice, providerprice) values ('G1', '皮带', 30, 20)",
                             {}, "goodsid");
        technician =
            acc().insert("insert into aa_staff (tablecode, name, technician, salesman) values ('T1', '技术员甲', 1, 1)",
                         {}, "staffid");
        acc().exec("update xt_accountset set salerate = 0.13");
        // Store 1, which the cases' goods lines name.
        if (count("select count(*) from aa_store where storeid = 1") == 0)
            ASSERT_EQ(acc().insert("insert into aa_store (name) values ('一号仓')", {}, "storeid"), 1);
    }
    qint64 service = 0, goods = 0, technician = 0;
};

TEST_P(WorkOrdersTest, DispatchCompleteCancelAndUndo)
{
    const qint64 id = order(1, 0);
    const Answer a = create(id, technician, QStringLiteral("1,%1,0,2,15,null,999,999").arg(goods));
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << fx->errorLogLines().join('\n').toStdString();
    const qint64 w = work(id);
    EXPECT_EQ(workColumn(w, "billcode").toString(), column(1, id, "billcode").toString() + QStringLiteral("-01"));
    EXPECT_EQ(workColumn(w, "billstate").toInt(), 0);
    // Goods amounts come from price, quantity and the account set's rate, not the client.
    const RowPacket g = acc().query("select amount, taxrate, taxamount, goodsamount from aa_goodsdetail where workdetailid = ?",
                                    {w});
    ASSERT_EQ(g.rows.size(), 1);
    EXPECT_DOUBLE_EQ(g.rows[0][0].toDouble(), 30);
    EXPECT_DOUBLE_EQ(g.rows[0][1].toDouble(), 0.13);
    EXPECT_DOUBLE_EQ(g.rows[0][2].toDouble(), 3.9);
    EXPECT_DOUBLE_EQ(g.rows[0][3].toDouble(), 33.9);
    EXPECT_EQ(count("select count(*) from aa_worktechnician where workdetailid = ?", {w}), 1);

    struct Step {
        int action;
        QString set;
        bool ok;
        int state;
        QString message;
    } steps[] = {
        {2, {}, false, 0, "完工时间"},
        {4, {}, false, 0, "状态已改变"},
        {1, "remark='换皮带',billstate=1", false, 0, "billstate"},
        {1, "remark='换皮带'", true, 0, ""},
        {2, "enddate='2026-01-02 17:00:00'", true, 1, ""},
        {1, "remark='x'", false, 1, "状态已改变"},
        {4, {}, true, 0, ""},
        {3, {}, false, 0, "取消原因"},
        {3, "cancelid=2,uncomment='重派'", true, 20, ""},
        {4, {}, false, 20, "状态已改变"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(QStringLiteral("action %1 %2").arg(s.action).arg(s.set).toStdString());
        const Answer r = act(w, s.action, s.set);
        EXPECT_EQ(r.status, s.ok ? S_OK_ : E_FAIL_);
        EXPECT_EQ(workColumn(w, "billstate").toInt(), s.state);
        EXPECT_TRUE(s.message.isEmpty() || r.result.value(0).contains(s.message)) << r.result.value(0).toStdString();
    }
    EXPECT_EQ(workColumn(w, "remark").toString(), QStringLiteral("换皮带"));

    // A second work order of the same order counts on; an order past dispatch gets none.
    ASSERT_EQ(create(id, technician, QStringLiteral("1,%1,0,1,15,null,0,0").arg(goods)).status, S_OK_);
    EXPECT_TRUE(workColumn(work(id), "billcode").toString().endsWith(QStringLiteral("-02")));
    const qint64 settled = order(1, 2);
    const Answer late = create(settled, technician, QStringLiteral("1,%1,0,1,15,null,0,0").arg(goods));
    EXPECT_EQ(late.status, E_FAIL_);
    EXPECT_TRUE(late.result.value(0).contains(QStringLiteral("不在调度中"))) << late.result.value(0).toStdString();
    EXPECT_EQ(count("select count(*) from aa_workdetail where referbillid = ?", {settled}), 0);
}

// A work order's editor sends the version it read (DP_EditBill1 [8]): every call on the
// work order raises it, its lines' changes and a completion too, and a save sent with a
// version the work order no longer holds is refused with nothing written; sent with the
// version as it is, it is taken; sent with none, as before. No SET text names it.
TEST_P(WorkOrdersTest, AWorkOrderEditorsSaveOfAWorkOrderWrittenSinceIsRefused)
{
    const qint64 id = order(1, 0);
    ASSERT_EQ(create(id, technician, QStringLiteral("1,%1,0,2,15,null,0,0").arg(goods)).status, S_OK_);
    const qint64 w = work(id);
    const auto version = [&] { return workColumn(w, "billversion").toLongLong(); };
    const auto edit = [&](const QString &set, const QString &read) {
        return dispatch({.header = {"1", "2", QString::number(w), "", set, "0", "1", "1", read}});
    };
    const qint64 line = count("select max(goodsdetailid) from aa_goodsdetail where workdetailid = ?", {w});
    const struct {
        const char *writer;
        std::function<Answer()> write;
    } writers[] = {
        {"a header change", [&] { return edit("remark='甲'", QString()); }},
        {"a line's change only",
         [&] {
             return dispatch({.header = {"1", "0", QString::number(w), "", "", "3", "1", "1"},
                              .updCount = {"0", "0", "1"},
                              .upd = {"qty=3", "", "", QStringLiteral("goodsdetailid=%1").arg(line)}});
         }},
        {"its completion and its undoing",
         [&] {
             EXPECT_EQ(act(w, 2, "enddate='2026-01-02 17:00:00'").status, S_OK_);
             return act(w, 4);
         }},
    };
    const int lines = logLines();
    for (const auto &c : writers) {
        SCOPED_TRACE(c.writer);
        const qint64 read = version();
        const Answer a = c.write();
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        const qint64 written = version();
        EXPECT_GT(written, read);
        const QString remark = workColumn(w, "remark").toString();
        const Answer stale = edit("remark='乙'", QString::number(read));
        EXPECT_EQ(stale.status, E_FAIL_);
        EXPECT_EQ(stale.result.value(0), billversion::kBillChangedMeanwhile);
        EXPECT_EQ(workColumn(w, "remark").toString(), remark) << "nothing written";
        EXPECT_EQ(version(), written);
        const Answer fresh = edit("remark='乙'", QString::number(written));
        EXPECT_EQ(fresh.status, S_OK_) << fresh.result.value(0).toStdString();
        EXPECT_EQ(workColumn(w, "remark").toString(), QStringLiteral("乙"));
    }
    EXPECT_EQ(logLines(), lines) << "a stale save writes no error-log line";
    const qint64 v = version();
    EXPECT_EQ(edit("billversion=0", QString()).status, E_FAIL_);
    EXPECT_EQ(edit("remark='丙'", "x").status, E_FAIL_);
    EXPECT_EQ(version(), v);
    EXPECT_EQ(workColumn(w, "remark").toString(), QStringLiteral("乙"));
}

// A work order goes to technicians the technician picker offers the operator: in
// service, and for an operator bound to departments one of those departments'. A
// dispatch or a change that names a member who left, or one of another department,
// is refused by his name, nothing written; the administrator sends any member in
// service.
TEST_P(WorkOrdersTest, TechniciansAreInServiceAndInsideTheOperatorsDepartments)
{
    const qint64 ours = acc().insert("insert into aa_department (name) values ('一部')", {}, "departmentid");
    const qint64 theirs = acc().insert("insert into aa_department (name) values ('二部')", {}, "departmentid");
    const qint64 dispatcher = operatorWith({"1500104", "1500113"});
    acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {dispatcher, ours});
    auto member = [&](const char *name, qint64 department, int useflag) {
        return acc().insert("insert into aa_staff (tablecode, name, departmentid, useflag, technician) "
                            "values (?, ?, ?, ?, 1)",
                            {QString::fromUtf8(name), QString::fromUtf8(name), department, useflag}, "staffid");
    };
    const qint64 mate = member("同部", ours, 0), left = member("离职", ours, 1), other = member("外部", theirs, 0);
    auto send = [&](qint64 id, qint64 t) {
        return dispatch({.header = {"1", "1", "0", "billdate,opid,worktypeid,billtype,referbillid",
                                    "'2026-01-02 08:00:00',1,null,1," + QString::number(id), "3", "1", "0"},
                         .insCount = {"1", "0", "0"},
                         .ins = {"technicianid", QString::number(t), "", "", ""}});
    };
    struct Case {
        qint64 op;
        bool administrator;
        qint64 technician;
        const char *refusal; // nullptr: dispatched
    };
    const Case cases[] = {
        {dispatcher, false, mate, nullptr}, {dispatcher, false, left, "离职"}, {dispatcher, false, other, "外部"},
        {1, true, other, nullptr},          {1, true, left, "离职"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.technician);
        const qint64 id = order(1, 0, QStringLiteral("departmentid = %1").arg(ours));
        actAs(c.op, c.administrator);
        const Answer a = send(id, c.technician);
        actAs(1, true);
        EXPECT_EQ(a.status, c.refusal ? E_FAIL_ : S_OK_) << a.result.value(0).toStdString();
        if (c.refusal)
            EXPECT_TRUE(a.result.value(0).contains(QString::fromUtf8(c.refusal))) << a.result.value(0).toStdString();
        EXPECT_EQ(count("select count(*) from aa_workdetail where billtype = 1 and referbillid = ?", {id}),
                  c.refusal ? 0 : 1);
    }

    // The work-order editor adds technicians by the same rule.
    const qint64 id = order(1, 0, QStringLiteral("departmentid = %1").arg(ours));
    actAs(dispatcher);
    ASSERT_EQ(send(id, mate).status, S_OK_);
    const qint64 w = work(id);
    for (const qint64 t : {left, other}) {
        const Answer a = dispatch({.header = {"1", "0", QString::number(w), "", "", "3", "1", "1"},
                                   .insCount = {"1", "0", "0"},
                                   .ins = {"technicianid", QString::number(t), "", "", ""}});
        EXPECT_EQ(a.status, E_FAIL_) << a.result.value(0).toStdString();
    }
    const Answer added = dispatch({.header = {"1", "0", QString::number(w), "", "", "3", "1", "1"},
                                   .insCount = {"1", "0", "0"},
                                   .ins = {"technicianid", QString::number(dispatcher), "", "", ""}});
    actAs(1, true);
    EXPECT_EQ(added.status, E_FAIL_) << "a member of no department of his";
    EXPECT_EQ(count("select count(*) from aa_worktechnician where workdetailid = ?", {w}), 1);
}

// A technician is on a work order once: a dispatch naming him twice, and the editor
// adding him again or changing another line to him, are refused, nothing written
// (the technicians' work-order counts and figures count his lines).
TEST_P(WorkOrdersTest, ATechnicianIsOnAWorkOrderOnce)
{
    const qint64 second =
        acc().insert("insert into aa_staff (tablecode, name, technician) values ('T2', '技术员乙', 1)", {}, "staffid");
    const qint64 id = order(1, 0);
    const Answer twice = dispatch({.header = {"1", "1", "0", "billdate,opid,worktypeid,billtype,referbillid",
                                              "'2026-01-02 08:00:00',1,null,1," + QString::number(id), "3", "1", "0"},
                                   .insCount = {"2", "0", "0"},
                                   .ins = {"technicianid", QString::number(technician), "", "", "", "technicianid",
                                           QString::number(technician), "", "", ""}});
    EXPECT_EQ(twice.status, E_FAIL_);
    EXPECT_TRUE(twice.result.value(0).contains(QStringLiteral("技术员甲"))) << twice.result.value(0).toStdString();
    EXPECT_EQ(count("select count(*) from aa_workdetail where referbillid = ?", {id}), 0);

    const Answer made = dispatch({.header = {"1", "1", "0", "billdate,opid,worktypeid,billtype,referbillid",
                                             "'2026-01-02 08:00:00',1,null,1," + QString::number(id), "3", "1", "0"},
                                  .insCount = {"2", "0", "0"},
                                  .ins = {"technicianid", QString::number(technician), "", "", "", "technicianid",
                                          QString::number(second), "", "", ""}});
    ASSERT_EQ(made.status, S_OK_) << made.result.value(0).toStdString();
    const qint64 w = work(id);
    const qint64 secondLine = count(
        "select worktechnicianid from aa_worktechnician where workdetailid = ? and technicianid = ?", {w, second});
    const Dispatch edits[] = {
        {.header = {"1", "0", QString::number(w), "", "", "3", "1", "1"},
         .insCount = {"1", "0", "0"},
         .ins = {"technicianid", QString::number(technician), "", "", ""}},
        {.header = {"1", "0", QString::number(w), "", "", "3", "1", "1"},
         .updCount = {"1", "0", "0"},
         .upd = {"technicianid=" + QString::number(technician), "", "",
                 QStringLiteral("worktechnicianid=%1").arg(secondLine)}},
    };
    for (const Dispatch &d : edits) {
        const Answer a = dispatch(d);
        EXPECT_EQ(a.status, E_FAIL_) << a.result.value(0).toStdString();
        EXPECT_TRUE(a.result.value(0).contains(QStringLiteral("技术员甲"))) << a.result.value(0).toStdString();
    }
    EXPECT_EQ(
        count("select count(*) from aa_worktechnician where workdetailid = ? and technicianid = ?", {w, technician}),
        1);
    EXPECT_EQ(count("select count(*) from aa_worktechnician where workdetailid = ? and technicianid = ?", {w, second}),
              1);
}

// A work order goes only to members with the technician flag, the ones the technician
// picker lists: every call that puts a member on one (the dispatch of each kind, which
// the batch dispatch sends per order, the editor adding a line or changing one to him,
// with or without a header change, and a completion bringing a line) refuses one
// without the flag by his name, the administrator too, nothing written. A member
// already on a stored work order keeps it when his flag is taken later: its other
// columns and lines still change and it is still completed.
TEST_P(WorkOrdersTest, OnlyAMemberWithTheTechnicianFlagIsPutOnAWorkOrder)
{
    const qint64 clerk = acc().insert("insert into aa_staff (tablecode, name) values ('C1', '文员丙')", {}, "staffid");
    const QString refusal = QStringLiteral("技术员【文员丙】不是技术员，请重新选择！");
    const QStringList clerkLine = {"technicianid", QString::number(clerk), "", "", ""};
    const qint64 repair = order(1, 0);
    ASSERT_EQ(create(repair, technician, QStringLiteral("1,%1,0,1,15,null,0,0").arg(goods)).status, S_OK_);
    const qint64 w = work(repair);
    const QString wid = QString::number(w);
    const qint64 line = count("select worktechnicianid from aa_worktechnician where workdetailid = ?", {w});
    auto newWork = [&](int kind, int state, QStringList technicians) {
        const qint64 id = order(kind, state);
        return Dispatch{.header = {QString::number(kind), "1", "0", "billdate,opid,worktypeid,billtype,referbillid",
                                   QStringLiteral("'2026-01-02 08:00:00',1,null,%1,%2").arg(kind).arg(id), "3", "1",
                                   "0"},
                        .insCount = {QString::number(technicians.size() / 5), "0", "0"},
                        .ins = technicians};
    };
    const QStringList both = QStringList{"technicianid", QString::number(technician), "", "", ""} + clerkLine;
    const struct {
        const char *road;
        Dispatch call;
    } roads[] = {
        {"installation dispatch", newWork(0, 0, clerkLine)},
        {"repair dispatch", newWork(1, 0, clerkLine)},
        {"engineering dispatch", newWork(2, 2, clerkLine)},
        {"dispatch with a technician beside him", newWork(1, 0, both)},
        {"editor adds him",
         {.header = {"1", "0", wid, "", "", "3", "1", "1"}, .insCount = {"1", "0", "0"}, .ins = clerkLine}},
        {"editor changes the header and adds him",
         {.header = {"1", "2", wid, "", "remark='改派'", "3", "1", "1"},
          .insCount = {"1", "0", "0"},
          .ins = clerkLine}},
        {"editor changes a line to him",
         {.header = {"1", "0", wid, "", "", "3", "1", "1"},
          .updCount = {"1", "0", "0"},
          .upd = {"technicianid=" + QString::number(clerk), "", "", QStringLiteral("worktechnicianid=%1").arg(line)}}},
        {"completion brings him",
         {.header = {"1", "2", wid, "", "enddate='2026-01-02 17:00:00'", "3", "1", "2"},
          .insCount = {"1", "0", "0"},
          .ins = clerkLine}},
    };
    auto written = [&] {
        return QStringList{QString::number(count("select count(*) from aa_workdetail")),
                           QString::number(count("select count(*) from aa_worktechnician")),
                           QString::number(count("select sum(technicianid) from aa_worktechnician")),
                           workColumn(w, "billstate").toString(), workColumn(w, "remark").toString()};
    };
    for (const auto &r : roads) {
        SCOPED_TRACE(r.road);
        const QStringList before = written();
        const Answer a = dispatch(r.call);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), refusal);
        EXPECT_EQ(written(), before);
    }
    EXPECT_EQ(count("select count(*) from aa_worktechnician where technicianid = ?", {clerk}), 0);

    acc().exec("update aa_staff set technician = 0 where staffid = ?", {technician});
    EXPECT_EQ(act(w, 1, "remark='换皮带'").status, S_OK_);
    const Answer serviceAdded = dispatch({.header = {"1", "0", wid, "", "", "3", "1", "1"},
                                          .insCount = {"0", "1", "0"},
                                          .ins = {"serviceid,chargeflag,oldamount,disc,newamount",
                                                  QString::number(service) + ",0,50,1,50", "", "", ""}});
    EXPECT_EQ(serviceAdded.status, S_OK_) << serviceAdded.result.value(0).toStdString();
    const Answer completed = act(w, 2, "enddate='2026-01-02 17:00:00'");
    EXPECT_EQ(completed.status, S_OK_) << completed.result.value(0).toStdString();
    EXPECT_EQ(workColumn(w, "billstate").toInt(), 1);
    EXPECT_EQ(workColumn(w, "remark").toString(), QStringLiteral("换皮带"));
}

// A work order is sent to technicians: a dispatch without one, and a change that
// takes away its last, are refused as the dialogs refuse them, nothing written.
TEST_P(WorkOrdersTest, AWorkOrderKeepsATechnician)
{
    for (const int kind : {0, 1}) {
        SCOPED_TRACE(kind);
        const qint64 id = order(kind, 0);
        const Answer none =
            dispatch({.header = {QString::number(kind), "1", "0", "billdate,opid,worktypeid,billtype,referbillid",
                                 QStringLiteral("'2026-01-02 08:00:00',1,null,%1,%2").arg(kind).arg(id), "3", "1", "0"},
                      .insCount = {"0", "1", "0"},
                      .ins = {"serviceid,chargeflag,oldamount,disc,newamount", QString::number(service) + ",0,50,1,50",
                              "", "", ""}});
        EXPECT_EQ(none.status, E_FAIL_);
        EXPECT_EQ(none.result.value(0), QStringLiteral("技术员不能为空，请新增！"));
        EXPECT_EQ(count("select count(*) from aa_workdetail where billtype = ? and referbillid = ?", {kind, id}), 0);
        EXPECT_EQ(count("select count(*) from aa_servicedetail"), 0);
    }
    const qint64 id = order(1, 0);
    ASSERT_EQ(create(id, technician, QStringLiteral("1,%1,0,1,15,null,0,0").arg(goods)).status, S_OK_);
    const qint64 w = work(id);
    const Answer gone = dispatch({.header = {"1", "0", QString::number(w), "", "", "3", "1", "1"},
                                  .delCount = {"1", "0", "0"},
                                  .del = {QStringLiteral("technicianid=%1").arg(technician)}});
    EXPECT_EQ(gone.status, E_FAIL_);
    EXPECT_EQ(gone.result.value(0), QStringLiteral("技术员不能为空，请新增！"));
    EXPECT_EQ(count("select count(*) from aa_worktechnician where workdetailid = ?", {w}), 1);
    // Another in his place is a change like any other.
    const qint64 second =
        acc().insert("insert into aa_staff (tablecode, name, technician) values ('T2', '技术员乙', 1)", {}, "staffid");
    const Answer swapped = dispatch({.header = {"1", "0", QString::number(w), "", "", "3", "1", "1"},
                                     .insCount = {"1", "0", "0"},
                                     .ins = {"technicianid", QString::number(second), "", "", ""},
                                     .delCount = {"1", "0", "0"},
                                     .del = {QStringLiteral("technicianid=%1").arg(technician)}});
    EXPECT_EQ(swapped.status, S_OK_) << swapped.result.value(0).toStdString();
    EXPECT_EQ(count("select technicianid from aa_worktechnician where workdetailid = ?", {w}), second);
    // Nor does a completion take away the last: the work order stays open with him.
    const Answer completedAlone =
        dispatch({.header = {"1", "2", QString::number(w), "", "enddate='2026-01-02 17:00:00'", "3", "1", "2"},
                  .delCount = {"1", "0", "0"},
                  .del = {QStringLiteral("technicianid=%1").arg(second)}});
    EXPECT_EQ(completedAlone.status, E_FAIL_);
    EXPECT_EQ(completedAlone.result.value(0), QStringLiteral("技术员不能为空，请新增！"));
    EXPECT_EQ(count("select technicianid from aa_worktechnician where workdetailid = ?", {w}), second);
    EXPECT_EQ(workColumn(w, "billstate").toInt(), 0);
}

// What a work order and its lines name is on file: a work type, a service item, goods
// or a store that is not (or no longer) there is refused by its caption, nothing
// written; an empty work type and a line's empty store stay as before.
TEST_P(WorkOrdersTest, AWorkOrderNamesWhatIsOnFile)
{
    const qint64 store = acc().insert("insert into aa_store (name) values ('总仓')", {}, "storeid");
    const qint64 worktype = acc().insert("insert into aa_worktype (name) values ('上门')", {}, "worktypeid");
    const qint64 stopped =
        acc().insert("insert into aa_worktype (name, useflag) values ('停用类别', 1)", {}, "worktypeid");
    const QString tech = QString::number(technician);
    struct Case {
        const char *name;
        QString worktype;
        QStringList lines; // column list, value list of one line after the technician
        int list;          // 2 service line, 3 goods line, 0 none
        const char *refusal;
    };
    const Case cases[] = {
        {"on file",
         QString::number(worktype),
         {"storeid,goodsid,chargeflag,qty,newprice", QStringLiteral("%1,%2,0,1,15").arg(store).arg(goods)},
         3,
         nullptr},
        {"no work type", "null", {}, 0, nullptr},
        {"work type gone", "99999", {}, 0, "工单类别"},
        {"work type no longer in use", QString::number(stopped), {}, 0, "工单类别"},
        {"service item gone",
         "null",
         {"serviceid,chargeflag,oldamount,disc,newamount", "99999,0,50,1,50"},
         2,
         "服务项目"},
        {"goods gone",
         "null",
         {"storeid,goodsid,chargeflag,qty,newprice,outbuy", QStringLiteral("%1,99999,0,1,15,1").arg(store)},
         3,
         "配件"},
        {"store gone",
         "null",
         {"storeid,goodsid,chargeflag,qty,newprice,outbuy", QStringLiteral("99999,%1,0,1,15,1").arg(goods)},
         3,
         "仓库"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 id = order(1, 0);
        Dispatch d{.header = {"1", "1", "0", "billdate,opid,worktypeid,billtype,referbillid",
                              QStringLiteral("'2026-01-02 08:00:00',1,%1,1,%2").arg(c.worktype).arg(id), "3", "1", "0"},
                   .insCount = {"1", c.list == 2 ? "1" : "0", c.list == 3 ? "1" : "0"},
                   .ins = {"technicianid", tech, "", "", ""}};
        if (c.list != 0)
            d.ins << c.lines << ""
                  << ""
                  << "";
        const Answer a = dispatch(d);
        EXPECT_EQ(a.status, c.refusal ? E_FAIL_ : S_OK_) << a.result.value(0).toStdString();
        if (c.refusal)
            EXPECT_TRUE(a.result.value(0).contains(QString::fromUtf8(c.refusal))) << a.result.value(0).toStdString();
        EXPECT_EQ(count("select count(*) from aa_workdetail where billtype = 1 and referbillid = ?", {id}),
                  c.refusal ? 0 : 1);
    }

    // The editor's changes are judged alike.
    const qint64 w = count("select min(workdetailid) from aa_workdetail");
    const qint64 line = count("select goodsdetailid from aa_goodsdetail where workdetailid = ?", {w});
    const Answer header = dispatch({.header = {"1", "2", QString::number(w), "", "worktypeid=99999", "3", "1", "1"}});
    EXPECT_EQ(header.result.value(0), QStringLiteral("该工单类别不存在，请重新选择！"));
    EXPECT_EQ(workColumn(w, "worktypeid").toLongLong(), worktype);
    const Answer goodsGone = dispatch({.header = {"1", "0", QString::number(w), "", "", "3", "1", "1"},
                                       .updCount = {"0", "0", "1"},
                                       .upd = {"goodsid=99999", "", "", QStringLiteral("goodsdetailid=%1").arg(line)}});
    EXPECT_EQ(goodsGone.result.value(0), QStringLiteral("该配件不存在，请重新选择！"));
    EXPECT_EQ(count("select goodsid from aa_goodsdetail where goodsdetailid = ?", {line}), goods);
    const Answer toStopped = dispatch(
        {.header = {"1", "2", QString::number(w), "", QStringLiteral("worktypeid=%1").arg(stopped), "3", "1", "1"}});
    EXPECT_EQ(toStopped.result.value(0), QStringLiteral("该工单类别不存在，请重新选择！"));
    EXPECT_EQ(workColumn(w, "worktypeid").toLongLong(), worktype);
    // A work type stopped since the dispatch stays through the work order's other changes.
    acc().exec("update aa_worktype set useflag = 1 where worktypeid = ?", {worktype});
    const Answer remark = dispatch({.header = {"1", "2", QString::number(w), "", "remark='改了'", "3", "1", "1"}});
    EXPECT_EQ(remark.status, S_OK_) << remark.result.value(0).toStdString();
    EXPECT_EQ(workColumn(w, "worktypeid").toLongLong(), worktype);
}

// A service line takes an item the chooser offers: in use and of the work order's
// business (items of both serve either; engineering work takes the installation
// items). An item stopped since a line took it stays on that line through later saves.
TEST_P(WorkOrdersTest, AServiceLineTakesAnItemInUseOfTheWorkOrdersBusiness)
{
    const auto item = [&](const char *code, const char *name, int typeflag, int useflag) {
        return acc().insert("insert into aa_service (tablecode, name, typeflag, useflag) values (?, ?, ?, ?)",
                            {QString::fromUtf8(code), QString::fromUtf8(name), typeflag, useflag}, "serviceid");
    };
    const qint64 install = item("A1", "安装费", 0, 0), repair = item("R1", "检修费", 1, 0),
                 stopped = item("R2", "旧检修", 1, 1), both = this->service;
    const QString tech = QString::number(technician);
    const auto dispatchWith = [&](int kind, qint64 orderId, qint64 serviceItem) {
        return dispatch(
            {.header = {QString::number(kind), "1", "0", "billdate,opid,worktypeid,billtype,referbillid",
                        QStringLiteral("'2026-01-02 08:00:00',1,null,%1,%2").arg(kind).arg(orderId), "3", "1", "0"},
             .insCount = {"1", "1", "0"},
             .ins = {"technicianid", tech, "", "", "", "serviceid,chargeflag,oldamount,disc,newamount",
                     QStringLiteral("%1,0,50,1,50").arg(serviceItem), "", "", ""}});
    };
    struct Case {
        const char *name;
        int kind; // 0 installation, 1 repair, 2 engineering
        qint64 item;
        const char *refusal;
    };
    const Case cases[] = {
        {"a repair item on a repair", 1, repair, nullptr},
        {"an item of both on a repair", 1, both, nullptr},
        {"an installation item on an installation", 0, install, nullptr},
        {"an item of both on an installation", 0, both, nullptr},
        {"an installation item on engineering work", 2, install, nullptr},
        {"a stopped item", 1, stopped, "服务项目【旧检修】已停用，请重新选择！"},
        {"an installation item on a repair", 1, install, "服务项目【安装费】不是维修项目，请重新选择！"},
        {"a repair item on an installation", 0, repair, "服务项目【检修费】不是安装项目，请重新选择！"},
        {"a repair item on engineering work", 2, repair, "服务项目【检修费】不是安装项目，请重新选择！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // In dispatch; an engineering order in construction.
        const qint64 id = order(c.kind, c.kind == 2 ? 1 : 0);
        if (c.kind == 2)
            ASSERT_EQ(step(2, id, 6).status, S_OK_);
        const qint64 logged = logLines();
        const Answer a = dispatchWith(c.kind, id, c.item);
        EXPECT_EQ(a.status, c.refusal ? E_FAIL_ : S_OK_) << a.result.value(0).toStdString();
        if (c.refusal)
            EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.refusal));
        EXPECT_EQ(count("select count(*) from aa_workdetail where billtype = ? and referbillid = ?", {c.kind, id}),
                  c.refusal ? 0 : 1);
        EXPECT_EQ(logLines(), logged);
    }

    // The editor's changes: a line changed to another item is judged alike; one that
    // keeps its item, stopped since, is saved.
    const qint64 repairOrder = order(1, 0);
    ASSERT_EQ(dispatchWith(1, repairOrder, repair).status, S_OK_);
    const qint64 w = work(repairOrder);
    const qint64 line = count("select servicedetailid from aa_servicedetail where workdetailid = ?", {w});
    const auto change = [&](const QString &set) {
        return dispatch({.header = {"1", "0", QString::number(w), "", "", "3", "1", "1"},
                         .updCount = {"0", "1", "0"},
                         .upd = {set, "", "", QStringLiteral("servicedetailid=%1").arg(line)}});
    };
    const qint64 logged = logLines();
    const Answer toStopped = change(QStringLiteral("serviceid=%1").arg(stopped));
    EXPECT_EQ(toStopped.result.value(0), QStringLiteral("服务项目【旧检修】已停用，请重新选择！"));
    const Answer toInstall = change(QStringLiteral("serviceid=%1").arg(install));
    EXPECT_EQ(toInstall.result.value(0), QStringLiteral("服务项目【安装费】不是维修项目，请重新选择！"));
    EXPECT_EQ(count("select serviceid from aa_servicedetail where servicedetailid = ?", {line}), repair);
    EXPECT_EQ(logLines(), logged);
    acc().exec("update aa_service set useflag = 1 where serviceid = ?", {repair});
    for (const QString &set :
         {QStringLiteral("newamount=45"), QStringLiteral("serviceid=%1,newamount=40").arg(repair)}) {
        SCOPED_TRACE(set.toStdString());
        const Answer kept = change(set);
        EXPECT_EQ(kept.status, S_OK_) << kept.result.value(0).toStdString();
    }
    EXPECT_EQ(count("select newamount from aa_servicedetail where servicedetailid = ?", {line}), 40);
    EXPECT_EQ(count("select serviceid from aa_servicedetail where servicedetailid = ?", {line}), repair);
    const Answer toBoth = change(QStringLiteral("serviceid=%1").arg(both));
    EXPECT_EQ(toBoth.status, S_OK_) << toBoth.result.value(0).toStdString();
    EXPECT_EQ(count("select serviceid from aa_servicedetail where servicedetailid = ?", {line}), both);
}

// The work-order editor keeps the dispatch time: a change that empties it is refused
// as the editor refuses it, the time kept.
TEST_P(WorkOrdersTest, TheEditorKeepsTheDispatchTime)
{
    const qint64 id = order(1, 0);
    ASSERT_EQ(create(id, technician, QStringLiteral("1,%1,0,1,15,null,0,0").arg(goods)).status, S_OK_);
    const qint64 w = work(id);
    // An empty date text stands for 1900-01-01, no dispatch time either.
    for (const char *set : {"billdate=null", "remark='x',billdate=NULL", "billdate=''"}) {
        SCOPED_TRACE(set);
        const Answer a =
            dispatch({.header = {"1", "2", QString::number(w), "", QString::fromLatin1(set), "3", "1", "1"}});
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QStringLiteral("派工时间不能为空，请填写！"));
        EXPECT_TRUE(workColumn(w, "billdate").toString().startsWith(QStringLiteral("2026-01-02")))
            << workColumn(w, "billdate").toString().toStdString();
    }
    const Answer moved =
        dispatch({.header = {"1", "2", QString::number(w), "", "billdate='2026-01-03 09:00:00'", "3", "1", "1"}});
    EXPECT_EQ(moved.status, S_OK_) << moved.result.value(0).toStdString();
    EXPECT_TRUE(workColumn(w, "billdate").toString().startsWith(QStringLiteral("2026-01-03")));
    // A dispatch that sends no time, or an empty date text, is dispatched at the server's now.
    fx->clock().set(QDateTime(QDate(2026, 1, 5), QTime(10, 20)));
    for (const char *dispatched : {"null", "''"}) {
        SCOPED_TRACE(dispatched);
        const qint64 other = order(1, 0);
        const Answer a = create(other, technician, QStringLiteral("1,%1,0,1,15,null,0,0").arg(goods),
                                QString::fromLatin1(dispatched));
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        EXPECT_EQ(workColumn(work(other), "billdate").toDateTime(), QDateTime(QDate(2026, 1, 5), QTime(10, 20)))
            << workColumn(work(other), "billdate").toString().toStdString();
    }
}

// An engineering order's receivable counts the customer's lines of its work orders
// (service_ledger.cpp): a work order dispatched, a line changed or a work order cancelled
// in construction moves the item at once, as the customer's balance shows it.
TEST_P(WorkOrdersTest, EngineeringReceivableFollowsItsWorkOrdersInConstruction)
{
    const qint64 id = order(2, 1, "factamount = 1000");
    ASSERT_EQ(step(2, id, 6).status, S_OK_);
    auto receivable = [&] {
        return acc()
            .scalar("select totalamount from ac_counteract where chargetype = 13 and referbillid = ?", {id})
            .toDouble();
    };
    ASSERT_DOUBLE_EQ(receivable(), 1000);
    const Answer created = dispatch(
        {.header = {"2", "1", "0", "billdate,opid,worktypeid,billtype,referbillid",
                    "'2026-01-02 08:00:00',1,null,2," + QString::number(id), "3", "1", "0"},
         .insCount = {"1", "1", "0"},
         .ins = {"technicianid", QString::number(technician), "", "", "", "serviceid,chargeflag,oldamount,disc,newamount",
                 QString::number(service) + ",0,50,0.8,40", "", "", ""}});
    ASSERT_EQ(created.status, S_OK_) << created.result.value(0).toStdString();
    const qint64 w = count("select max(workdetailid) from aa_workdetail where billtype = 2 and referbillid = ?", {id});
    EXPECT_DOUBLE_EQ(receivable(), 1040);
    EXPECT_DOUBLE_EQ(ledgertest::partnerFigure(acc(), "ar", customer), 1040);

    const qint64 line = count("select servicedetailid from aa_servicedetail where workdetailid = ?", {w});
    const Answer changed = dispatch({.header = {"2", "0", QString::number(w), "", "", "3", "1", "1"},
                                     .updCount = {"0", "1", "0"},
                                     .upd = {"newamount=60", "", "", QStringLiteral("servicedetailid=%1").arg(line)}});
    ASSERT_EQ(changed.status, S_OK_) << changed.result.value(0).toStdString();
    EXPECT_DOUBLE_EQ(receivable(), 1060);

    const Answer cancelled =
        dispatch({.header = {"2", "2", QString::number(w), "", "cancelid=2,uncomment='重派'", "0", "1", "3"}});
    ASSERT_EQ(cancelled.status, S_OK_) << cancelled.result.value(0).toStdString();
    EXPECT_DOUBLE_EQ(receivable(), 1000);
    EXPECT_DOUBLE_EQ(ledgertest::partnerFigure(acc(), "ar", customer), 1000);
    EXPECT_EQ(ledgertest::unexplained(acc()), QStringList());
}

// Completing a work order brings its time, cancelling it its reason: an operator with
// the completion or cancel right alone changes nothing else of it with them (its other
// header columns and its lines are the change right's, or its technician's).
TEST_P(WorkOrdersTest, CompletionAndCancelChangeNothingElseWithoutTheChangeRight)
{
    const QString end = QStringLiteral("enddate='2026-01-02 17:00:00'");
    const QString reason = QStringLiteral("cancelid=2,uncomment='重派'");
    const qint64 completer = operatorWith({"1500114", "1500116"});
    const qint64 changer = operatorWith({"1500113", "1500114", "1500116"});
    const QStringList serviceLine = {"serviceid,chargeflag,oldamount,disc,newamount",
                                     QString::number(service) + ",0,500,1,500", "", "", ""};
    struct Case {
        const char *name;
        qint64 who; // 0: the work order's technician
        int action;
        QString set;
        bool withLine;
        bool ok;
    } cases[] = {
        {"complete", completer, 2, end, false, true},
        {"complete with a remark", completer, 2, end + ",remark='改了'", false, false},
        {"complete with a line", completer, 2, end, true, false},
        {"cancel", completer, 3, reason, false, true},
        {"cancel with a work type", completer, 3, reason + ",worktypeid=null", false, false},
        {"cancel with a line", completer, 3, reason, true, false},
        {"complete with a remark, holding the change right", changer, 2, end + ",remark='改了'", true, true},
        {"complete with a line, working on it", 0, 2, end + ",remark='改了'", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        actAs(1, true);
        const qint64 id = order(1, 0);
        ASSERT_EQ(create(id, technician, QStringLiteral("1,%1,0,1,15,null,0,0").arg(goods)).status, S_OK_);
        const qint64 w = work(id);
        actAs(c.who > 0 ? c.who : technician);
        const Answer a = dispatch({.header = {"1", "2", QString::number(w), "", c.set, "3", "1", QString::number(c.action)},
                                   .insCount = {"0", c.withLine ? "1" : "0", "0"},
                                   .ins = c.withLine ? serviceLine : QStringList{}});
        EXPECT_EQ(a.status, c.ok ? S_OK_ : E_FAIL_) << a.result.value(0).toStdString();
        if (!c.ok)
            EXPECT_EQ(a.result.value(0), QStringLiteral("您没有此项权限，请联系管理员！"));
        EXPECT_EQ(workColumn(w, "billstate").toInt(), c.ok ? (c.action == 2 ? 1 : 20) : 0);
        EXPECT_EQ(count("select count(*) from aa_servicedetail where workdetailid = ?", {w}), c.ok && c.withLine ? 2 : 1);
        EXPECT_EQ(workColumn(w, "remark").toString(), c.ok && c.set.contains("remark") ? QStringLiteral("改了") : QString());
    }
}

// Each dispatch action needs the right of its desk command (a technician of the work
// order completes it without one, but neither cancels it nor takes its completion back)
// and an order inside the operator's scope; a refused action leaves the work order as it
// was.
TEST_P(WorkOrdersTest, EachActionNeedsItsRightAndAnOrderInScope)
{
    const QString ended = QStringLiteral("enddate = '2026-01-02 17:00:00'");
    struct Case {
        const char *name;
        QStringList codes; // empty: the work order's technician
        int action;
        QString fixture;     // the work order's columns before the action
        const char *refusal; // nullptr: done
        int state;           // the work order's state afterwards
    };
    const Case cases[] = {
        {"complete without its right",
         {"1500113", "1500115", "1500116"},
         2,
         ended,
         "您没有此项权限，请联系管理员！",
         0},
        {"complete by its technician", {}, 2, ended, nullptr, 1},
        {"complete outside the scope", {"1500114", "2700202"}, 2, ended, "您无权操作该服务单！", 0},
        {"cancel by its technician", {}, 3, "cancelid = 1", "您没有此项权限，请联系管理员！", 0},
        {"cancel with its right", {"1500116"}, 3, "cancelid = 1", nullptr, 20},
        {"take back without its right",
         {"1500113", "1500114", "1500116"},
         4,
         ended + ", billstate = 1",
         "您没有此项权限，请联系管理员！",
         1},
        {"take back by its technician", {}, 4, ended + ", billstate = 1", "您没有此项权限，请联系管理员！", 1},
        {"take back with its right", {"1500115"}, 4, ended + ", billstate = 1", nullptr, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        actAs(1, true);
        const qint64 id = order(1, 0);
        ASSERT_EQ(create(id, technician, QStringLiteral("1,%1,0,1,15,null,0,0").arg(goods)).status, S_OK_);
        const qint64 w = work(id);
        acc().exec(QStringLiteral("update aa_workdetail set %1 where workdetailid = ?").arg(c.fixture), {w});
        const QVariant end = workColumn(w, "enddate");
        actAs(c.codes.isEmpty() ? technician : operatorWith(c.codes));
        const Answer a = act(w, c.action);
        EXPECT_EQ(a.status, c.refusal ? E_FAIL_ : S_OK_) << a.result.value(0).toStdString();
        if (c.refusal) {
            EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.refusal));
            EXPECT_EQ(workColumn(w, "enddate"), end);
        }
        EXPECT_EQ(workColumn(w, "billstate").toInt(), c.state);
    }
    // A dispatch without its right makes no work order.
    actAs(1, true);
    const qint64 id = order(1, 0);
    actAs(operatorWith({"1500113", "1500114"}));
    const Answer a = create(id, technician, QStringLiteral("1,%1,0,1,15,null,0,0").arg(goods));
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("您没有此项权限，请联系管理员！"));
    EXPECT_EQ(count("select count(*) from aa_workdetail where billtype = 1 and referbillid = ?", {id}), 0);
}

// Under 2700302 a dispatcher's work-order lists show him only the work orders he works on:
// holding every right of the desk, he changes, completes, cancels, takes back, pauses or
// counts a print of no other technician's work order of an order he sees (an id typed or
// crafted), and the work order stays as it was; on his own he acts. A dispatch may still
// put another technician on the work order it makes.
TEST_P(WorkOrdersTest, UnderOwnWorkOnlyAnotherTechniciansWorkOrderIsNotTouched)
{
    const qint64 own = operatorWith({"1500104", "1500113", "1500114", "1500115", "1500116", "2700302"});
    acc().exec("update aa_staff set technician = 1 where staffid = ?", {own});
    const QString goodsValues = QStringLiteral("1,%1,0,1,15,null,0,0").arg(goods);
    const QString ended = QStringLiteral("enddate='2026-01-02 17:00:00'");
    const QString pause = QStringLiteral(
        "pausedate='2026-01-02 09:40:00',pauseqty=pauseqty+1,pauseflag=1,pause='等配件',restartdate=null");
    const struct {
        const char *name;
        std::function<Answer(qint64)> write;
        QString fixture;     // the work order's columns before the write
        const char *changed; // a column the write changes
    } cases[] = {
        {"header", [this](qint64 w) { return act(w, 1, QStringLiteral("remark='改'")); }, {}, "remark"},
        {"a service line",
         [this](qint64 w) {
             return dispatch({.header = {"1", "0", QString::number(w), "", "", "2", "1", "1"},
                              .insCount = {"0", "1"},
                              .ins = {"serviceid,chargeflag,oldamount,disc,newamount",
                                      QString::number(service) + ",0,50,1,50", "", "", ""}});
         },
         {},
         "billversion"},
        {"completion", [this, ended](qint64 w) { return act(w, 2, ended); }, {}, "billstate"},
        {"cancel", [this](qint64 w) { return act(w, 3, QStringLiteral("cancelid=1")); }, {}, "billstate"},
        {"take back", [this](qint64 w) { return act(w, 4); }, ended + ", billstate = 1", "billstate"},
        {"pause",
         [this, pause](qint64 w) {
             return call(AA_Update1, {texts({"aa_workdetail", pause, QStringLiteral("workdetailid=%1").arg(w),
                                             "workdetailid<0", QStringLiteral("workdetailid=%1").arg(w), "0"}),
                                      QVariant()});
         },
         {},
         "pauseflag"},
        {"print count",
         [this](qint64 w) {
             return call(AA_Update1,
                         {texts({"aa_workdetail", "printqty=printqty+1", QStringLiteral("workdetailid=%1").arg(w),
                                 "workdetailid<0", QStringLiteral("workdetailid=%1").arg(w), "0"}),
                          QVariant()});
         },
         {},
         "printqty"},
    };
    for (const auto &c : cases) {
        for (const bool his : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (his ? ", his own" : ", another's"));
            actAs(1, true);
            const qint64 id = order(1, 0);
            ASSERT_EQ(create(id, his ? own : technician, goodsValues).status, S_OK_);
            const qint64 w = work(id);
            if (!c.fixture.isEmpty())
                acc().exec(QStringLiteral("update aa_workdetail set %1 where workdetailid = ?").arg(c.fixture), {w});
            const QVariant before = workColumn(w, c.changed);
            const qint64 lines = count("select count(*) from aa_servicedetail where workdetailid = ?", {w});
            actAs(own);
            const Answer a = c.write(w);
            actAs(1, true);
            if (his) {
                EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
                EXPECT_NE(workColumn(w, c.changed), before);
                continue;
            }
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_EQ(a.result.value(0), QStringLiteral("您无权操作该服务单！"));
            EXPECT_EQ(workColumn(w, c.changed), before);
            EXPECT_EQ(count("select count(*) from aa_servicedetail where workdetailid = ?", {w}), lines);
        }
    }
    // His dispatch names another technician on the work order it makes.
    actAs(1, true);
    const qint64 id = order(1, 0);
    actAs(own);
    const Answer made = create(id, technician, goodsValues);
    actAs(1, true);
    EXPECT_EQ(made.status, S_OK_) << made.result.value(0).toStdString();
    EXPECT_EQ(count("select count(*) from aa_workdetail where billtype = 1 and referbillid = ?", {id}), 1);
}

// What the dispatch dialog never sends is refused by its message, and the work order
// keeps its lines: a line moved to another work order, a column outside a grid, a
// condition that reaches every line, a list the work order has not, an action naming
// another order kind, a new work order naming a column the dialog has not.
TEST_P(WorkOrdersTest, WritesTheDialogNeverSendsAreRefusedAndWriteNothing)
{
    const QString goodsValues = QStringLiteral("1,%1,0,1,15,null,0,0").arg(goods);
    const qint64 other = order(1, 0);
    ASSERT_EQ(create(other, technician, goodsValues).status, S_OK_);
    const qint64 otherWork = work(other);
    const qint64 id = order(1, 0);
    ASSERT_EQ(create(id, technician, goodsValues).status, S_OK_);
    const qint64 w = work(id);
    const QString line = QStringLiteral("goodsdetailid=%1")
                             .arg(count("select max(goodsdetailid) from aa_goodsdetail where workdetailid = ?", {w}));
    const QString self = QString::number(w);
    struct Case {
        const char *name;
        Dispatch d;
        QString refusal;
    };
    const Case cases[] = {
        {"a line moved to another work order",
         {.header = {"1", "0", self, "", "", "3", "1", "1"},
          .updCount = {"0", "0", "1"},
          .upd = {QStringLiteral("workdetailid=%1").arg(otherWork), "", "", line}},
         QStringLiteral("派工单不能修改【workdetailid】！")},
        {"a column outside the grid",
         {.header = {"1", "0", self, "", "", "3", "1", "1"},
          .insCount = {"0", "0", "1"},
          .ins = {"storeid,goodsid,qty,warningstate", QStringLiteral("1,%1,1,1").arg(goods), "", "", ""}},
         QStringLiteral("派工单不能修改【warningstate】！")},
        {"a condition that reaches every line",
         {.header = {"1", "0", self, "", "", "3", "1", "1"},
          .updCount = {"0", "0", "1"},
          .upd = {"qty=5", "", "", "1=1"}},
         QStringLiteral("明细内容不正确，请检查后重试！")},
        {"a list the work order has not",
         {.header = {"1", "0", self, "", "", "4", "1", "1"},
          .insCount = {"0", "0", "0", "1"},
          .ins = {"qty", "1", "", "", ""},
          .updCount = {"0", "0", "0", "0"},
          .delCount = {"0", "0", "0", "0"}},
         QStringLiteral("明细内容不正确，请检查后重试！")},
        {"an action naming another order kind",
         {.header = {"0", "0", self, "", "", "0", "1", "4"}},
         QStringLiteral("该派工单不存在，请刷新后重试！")},
        {"a new work order naming a column the dialog has not",
         {.header = {"1", "1", "0", "billdate,billtype,referbillid,billstate",
                     QStringLiteral("'2026-01-02 08:00:00',1,%1,1").arg(id), "1", "1", "0"},
          .insCount = {"1"},
          .ins = {"technicianid", QString::number(technician), "", "", ""}},
         QStringLiteral("派工单不能修改【billstate】！")},
    };
    auto lines = [&] {
        QStringList out;
        for (const char *table : {"aa_worktechnician", "aa_servicedetail", "aa_goodsdetail"})
            for (const auto &r : acc()
                                     .query(QStringLiteral("select * from %1 where workdetailid in (?, ?) order by 1")
                                                .arg(QLatin1String(table)),
                                            {w, otherWork})
                                     .rows)
                for (const QVariant &v : r)
                    out << v.toString();
        return out;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = lines();
        const Answer a = dispatch(c.d);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), c.refusal);
        EXPECT_EQ(lines(), before);
        EXPECT_EQ(workColumn(w, "billstate").toInt(), 0);
        EXPECT_EQ(count("select count(*) from aa_workdetail where billtype = 1 and referbillid = ?", {id}), 1);
    }
}

// A dispatch makes a new work order: the dispatch right alone changes no work order
// already made, neither its header nor its lines (those are the change right's).
TEST_P(WorkOrdersTest, ADispatchChangesNoWorkOrderAlreadyMade)
{
    const qint64 dispatcher = operatorWith({"1500104"});
    const QStringList serviceLine = {"serviceid,chargeflag,oldamount,disc,newamount",
                                     QString::number(service) + ",0,500,1,500", "", "", ""};
    const struct {
        const char *name;
        QString mode, set;
        bool withLine;
    } cases[] = {{"a remark", "2", "remark='改了'", false}, {"a line", "0", "", true}, {"both", "2", "remark='改了'", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        actAs(1, true);
        const qint64 id = order(1, 0);
        ASSERT_EQ(create(id, technician, QStringLiteral("1,%1,0,1,15,null,0,0").arg(goods)).status, S_OK_);
        const qint64 w = work(id);
        actAs(dispatcher);
        const Answer a = dispatch({.header = {"1", c.mode, QString::number(w), "", c.set, "3", "1", "0"},
                                   .insCount = {"0", c.withLine ? "1" : "0", "0"},
                                   .ins = c.withLine ? serviceLine : QStringList{}});
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QStringLiteral("派工失败！"));
        EXPECT_EQ(count("select count(*) from aa_servicedetail where workdetailid = ?", {w}), 1);
        EXPECT_EQ(workColumn(w, "remark").toString(), QString());
        EXPECT_EQ(count("select count(*) from aa_workdetail where referbillid = ? and billtype = 1", {id}), 1);
    }
    // Its own dispatch still makes one.
    const qint64 id = order(1, 0);
    actAs(dispatcher);
    EXPECT_EQ(create(id, technician, QStringLiteral("1,%1,0,1,15,null,0,0").arg(goods)).status, S_OK_);
}

// The dispatch desk cancels any work order that is not cancelled yet: a completed one
// too, its reason coming in the header. A completed work order takes no other header,
// and a reason comes only with the cancel.
TEST_P(WorkOrdersTest, ACompletedWorkOrderIsCancelledWithItsReason)
{
    const QString end = QStringLiteral("enddate='2026-01-02 17:00:00'");
    const QString reason = QStringLiteral("cancelid=2,uncomment='客户不修了'");
    struct Case {
        const char *name;
        int action;
        QString set;
        bool ok;
        int after;
        const char *message;
    } cases[] = {
        {"cancel it with its reason", 3, reason, true, 20, ""},
        {"cancel it without a reason", 3, {}, false, 1, "取消原因"},
        {"its remark with the cancel", 3, reason + ",remark='x'", false, 1, "状态已改变"},
        {"a reason with the undo of its completion", 4, reason, false, 1, "cancelid"},
        {"a reason with a change", 1, reason, false, 1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 id = order(1, 0);
        ASSERT_EQ(create(id, technician, QStringLiteral("1,%1,0,1,15,null,0,0").arg(goods)).status, S_OK_);
        const qint64 w = work(id);
        ASSERT_EQ(act(w, 2, end).status, S_OK_);
        const Answer a = act(w, c.action, c.set);
        EXPECT_EQ(a.status, c.ok ? S_OK_ : E_FAIL_);
        EXPECT_TRUE(QString::fromLatin1(c.message).isEmpty() || a.result.value(0).contains(QString::fromUtf8(c.message)))
            << a.result.value(0).toStdString();
        EXPECT_EQ(workColumn(w, "billstate").toInt(), c.after);
        EXPECT_EQ(workColumn(w, "cancelid").toInt(), c.ok ? 2 : 0);
    }
}

// Once dispatch is done the goods of the order's work orders have left the stores and
// its settlements charge their lines: a work order is then neither cancelled nor
// reopened. Completing it is still taken (it changes no amount).
TEST_P(WorkOrdersTest, AfterDispatchDoneAWorkOrderIsOnlyCompleted)
{
    const qint64 store = acc().insert("insert into aa_store (name) values ('总仓')", {}, "storeid");
    acc().exec("insert into aa_partstore (goodsid, storeid, stock, costprice) values (?, ?, 50, 10)", {goods, store});
    const QString end = QStringLiteral("enddate='2026-01-02 17:00:00'");
    struct Case {
        const char *name;
        bool completed;
        int action;
        QString set;
        bool ok;
        int after;
    } cases[] = {
        {"cancel an open work order", false, 3, "cancelid=2,uncomment='晚了'", false, 0},
        {"cancel a completed work order", true, 3, {}, false, 1},
        {"reopen a completed work order", true, 4, {}, false, 1},
        {"complete an open work order", false, 2, end, true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 id = order(1, 0, QStringLiteral("repairmodeid = %1").arg(qcMode));
        ASSERT_EQ(create(id, technician, QStringLiteral("%1,%2,0,2,15,null,0,0").arg(store).arg(goods)).status, S_OK_);
        const qint64 w = work(id);
        if (c.completed)
            ASSERT_EQ(act(w, 2, end).status, S_OK_);
        ASSERT_EQ(step(1, id, 8).status, S_OK_);
        ASSERT_EQ(state(1, id), 1) << "in quality check";
        const Answer a = act(w, c.action, c.set);
        EXPECT_EQ(a.status, c.ok ? S_OK_ : E_FAIL_);
        if (!c.ok)
            EXPECT_TRUE(a.result.value(0).contains(QStringLiteral("不在调度中"))) << a.result.value(0).toStdString();
        EXPECT_EQ(workColumn(w, "billstate").toInt(), c.after);
        EXPECT_EQ(workColumn(w, "cancelid").toInt(), 0);
    }
}

// Once the order went to audit (its commissions are computed from its work orders),
// the work-order editor's save of an open work order (its work type, which the
// commissions count, its dispatch time, which the time in hand starts from, its texts)
// is refused, also for its technician, and a completion brings its time alone; nothing
// is written. Before audit the header still changes.
TEST_P(WorkOrdersTest, InAuditAnOpenWorkOrderIsNotEdited)
{
    const qint64 type =
        acc().insert("insert into aa_worktype (name, dispatchamount) values ('上门', 8)", {}, "worktypeid");
    const QString end = QStringLiteral("enddate='2026-01-02 17:00:00'");
    const qint64 store = acc().insert("insert into aa_store (name) values ('总仓')", {}, "storeid");
    acc().exec("insert into aa_partstore (goodsid, storeid, stock, costprice) values (?, ?, 50, 10)", {goods, store});
    const qint64 id = order(1, 0, QStringLiteral("repairmodeid = %1").arg(qcMode));
    ASSERT_EQ(create(id, technician, QStringLiteral("%1,%2,0,1,15,null,0,0").arg(store).arg(goods)).status, S_OK_);
    const qint64 w = work(id);
    // In dispatch the editor changes it.
    ASSERT_EQ(act(w, 1, QStringLiteral("remark='派工时',worktypeid=%1").arg(type)).status, S_OK_);
    ASSERT_EQ(step(1, id, 8).status, S_OK_);
    ASSERT_EQ(state(1, id), 1) << "in quality check";
    ASSERT_EQ(act(w, 1, QStringLiteral("remark='改前'")).status, S_OK_);       // the header still changes
    acc().exec("update rp_repair set billstate = 3 where repairid = ?", {id}); // in audit
    struct Case {
        const char *name;
        bool technicianActs;
        int action;
        QString set;
    } cases[] = {
        {"remark", false, 1, "remark='改后'"},
        {"work type", false, 1, "worktypeid=null"},
        {"dispatch time", false, 1, "billdate='2026-01-02 06:00:00'"},
        {"fault text", true, 1, "checktrouble='漏水'"},
        {"completion with a remark", false, 2, end + ",remark='改后'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.technicianActs)
            actAs(technician, false);
        const Answer a = act(w, c.action, c.set);
        actAs(1, true);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0),
                  QStringLiteral("服务单【%1】已转入审核，不能修改派工单！").arg(column(1, id, "billcode").toString()));
        EXPECT_EQ(workColumn(w, "remark").toString(), QStringLiteral("改前"));
        EXPECT_EQ(workColumn(w, "worktypeid").toLongLong(), type);
        EXPECT_EQ(workColumn(w, "checktrouble").toString(), QString());
        EXPECT_EQ(workColumn(w, "billstate").toInt(), 0);
    }
    EXPECT_TRUE(workColumn(w, "billdate").toString().contains(QStringLiteral("08:00:00")));
    const Answer done = act(w, 2, end);
    EXPECT_EQ(done.status, S_OK_) << done.result.value(0).toStdString();
    EXPECT_EQ(workColumn(w, "billstate").toInt(), 1);
}

// The texts of a work order are held to the bytes its dialogs count (a Chinese
// character two): the remark 100, the fault and the measure or construction log 500,
// the cancel remark and the pause reason 100; one beyond them, or beyond its column,
// is refused by its own message at the dispatch, the change, the cancel and the pause,
// and nothing is written.
TEST_P(WorkOrdersTest, WorkOrderTextsAreHeldToTheBytesTheDialogsCount)
{
    const QString cn50(50, QChar(0x4E2D)), cn51(51, QChar(0x4E2D)), cn250(250, QChar(0x4E2D)),
        cn251(251, QChar(0x4E2D));
    const QString tooLongRemark = QStringLiteral("备注太长，请重新输入！");
    // The dispatch.
    for (const auto &[remark, message] : {std::pair{cn50, QString()}, std::pair{cn51, tooLongRemark},
                                          std::pair{QString(501, QLatin1Char('x')), tooLongRemark}}) {
        SCOPED_TRACE(remark.size());
        const qint64 id = order(1, 0);
        const Answer a = dispatch(
            {.header = {"1", "1", "0", "billdate,opid,worktypeid,remark,billtype,referbillid",
                        QStringLiteral("'2026-01-02 08:00:00',1,null,'%1',1,%2").arg(remark).arg(id), "3", "1", "0"},
             .insCount = {"1", "0", "0"},
             .ins = {"technicianid", QString::number(technician), "", "", ""}});
        EXPECT_EQ(a.status, message.isEmpty() ? S_OK_ : E_FAIL_);
        EXPECT_EQ(a.result.value(0), message);
        EXPECT_EQ(count("select count(*) from aa_workdetail where referbillid = ?", {id}), message.isEmpty() ? 1 : 0);
    }

    // The editor's change and the cancel, on a repair and an installation work order.
    struct Case {
        int kind;
        int action;
        const char *column;
        QString text;
        QString message; // empty: written
    } cases[] = {
        {1, 1, "remark", cn50, {}},
        {1, 1, "remark", QString(101, QLatin1Char('x')), tooLongRemark},
        {1, 1, "checktrouble", cn250, {}},
        {1, 1, "checktrouble", cn251, QStringLiteral("检测故障太长，请重新输入！")},
        {1, 1, "repairmeasure", cn251, QStringLiteral("维修措施太长，请重新输入！")},
        {0, 1, "repairmeasure", cn251, QStringLiteral("施工日志太长，请重新输入！")},
        {0, 1, "repairmeasure", QString(501, QLatin1Char('x')), QStringLiteral("施工日志太长，请重新输入！")},
        {1, 3, "uncomment", cn51, QStringLiteral("备注内容太长！")},
        {1, 3, "uncomment", QString(201, QLatin1Char('x')), QStringLiteral("备注内容太长！")},
        {1, 3, "uncomment", cn50, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1 of kind %2, %3 characters").arg(c.column).arg(c.kind).arg(c.text.size()).toStdString());
        qint64 line = 0;
        const qint64 w = workWithLine(c.kind, order(c.kind, 0), 1, 1, &line);
        const QString set = (c.action == 3 ? QStringLiteral("cancelid=2,") : QString()) +
                            QStringLiteral("%1='%2'").arg(QString::fromLatin1(c.column), c.text);
        const Answer a = actOn(c.kind, w, c.action, set);
        EXPECT_EQ(a.status, c.message.isEmpty() ? S_OK_ : E_FAIL_);
        EXPECT_EQ(a.result.value(0), c.message);
        EXPECT_EQ(workColumn(w, c.column).toString(), c.message.isEmpty() ? c.text : QString());
        EXPECT_EQ(workColumn(w, "billstate").toInt(), c.action == 3 && c.message.isEmpty() ? 20 : 0);
    }

    // The pause reason.
    qint64 line = 0;
    const qint64 w = workWithLine(1, order(1, 0), 1, 1, &line);
    const QString self = QStringLiteral("workdetailid=%1").arg(w);
    for (const auto &[reason, paused] : {std::pair{cn51, 0}, std::pair{cn50, 1}}) {
        const Answer a = call(AA_Update1, {texts({"aa_workdetail",
                                                  "pausedate='2026-01-02 09:00:00',pauseqty=pauseqty+1,pauseflag=1,"
                                                  "pause='" +
                                                      reason + "'",
                                                  self, "workdetailid<0", self, "0"}),
                                           QVariant()});
        EXPECT_EQ(a.status, paused ? S_OK_ : E_FAIL_);
        EXPECT_EQ(a.result.value(0), paused ? QString() : QStringLiteral("备注内容太长，请重新输入！"));
        EXPECT_EQ(workColumn(w, "pauseflag").toInt(), paused);
    }
    EXPECT_EQ(workColumn(w, "pauseqty").toInt(), 1);
    EXPECT_TRUE(fx->errorLogLines().isEmpty()) << fx->errorLogLines().join('\n').toStdString();
}

// Figures of a line no stored column holds (10^14 and more) are refused by name with
// nothing saved: a goods line's amount, tax or sum that price × quantity makes (it was
// multiplied wrapped in 64 bits and stored), a service line's amounts (read wrapped).
// The name is the grids' caption, for a figure below 0 as well.
TEST_P(WorkOrdersTest, LineFiguresNoColumnHoldsAreRefused)
{
    const qint64 id = order(1, 0);
    const QString goodsLine = QStringLiteral("1,%1,0,%2,%3,%4,0,0");
    struct Case {
        const char *what;
        QString service, goods; // the lines' values
        const char *message;
    };
    const QString service = QString::number(this->service);
    const Case cases[] = {
        {"an amount of 10^14", service + ",0,50,0.8,40", goodsLine.arg(goods).arg("10000000", "10000000", "0"),
         "明细的【金额】太大！"},
        {"an amount beyond 64 bits", service + ",0,50,0.8,40", goodsLine.arg(goods).arg("99999999", "99999999999", "0"),
         "明细的【金额】太大！"},
        {"a tax of 10^14", service + ",0,50,0.8,40", goodsLine.arg(goods).arg("1", "90000000000000", "2"),
         "明细的【税额】太大！"},
        {"a sum of 10^14", service + ",0,50,0.8,40", goodsLine.arg(goods).arg("1", "90000000000000", "0.2"),
         "明细的【价税合计】太大！"},
        {"a service amount of 9999999999999999", service + ",0,50,0.8,9999999999999999",
         goodsLine.arg(goods).arg("1", "1", "0"), "明细的【现服务费】太大！"},
        {"a service amount of 10^14", service + ",0,100000000000000,0.8,40", goodsLine.arg(goods).arg("1", "1", "0"),
         "明细的【原服务费】太大！"},
        {"a service amount wrapping below 0", service + ",0,50,0.8,1844674407370955.1618",
         goodsLine.arg(goods).arg("1", "1", "0"), "明细的【现服务费】太大！"},
        // A figure below 0 is named as the grids caption it too.
        {"a negative tax rate", service + ",0,50,0.8,40", goodsLine.arg(goods).arg("1", "1", "-0.1"),
         "明细的【税率】不能小于0！"},
        {"a negative service amount", service + ",0,50,0.8,-40", goodsLine.arg(goods).arg("1", "1", "0"),
         "明细的【现服务费】不能小于0！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int lines = logLines();
        const Answer a = dispatch(
            {.header = {"1", "1", "0", "billdate,opid,worktypeid,billtype,referbillid",
                        "'2026-01-02 08:00:00',1,null,1," + QString::number(id), "3", "1", "0"},
             .insCount = {"1", "1", "1"},
             .ins = {"technicianid", QString::number(technician), "", "", "",
                     "serviceid,chargeflag,oldamount,disc,newamount", c.service, "", "", "",
                     "storeid,goodsid,chargeflag,qty,newprice,taxrate,amount,goodsamount", c.goods, "", "", ""}});
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
        EXPECT_EQ(logLines(), lines);
        EXPECT_EQ(work(id), 0);
        EXPECT_EQ(count("select count(*) from aa_goodsdetail"), 0);
    }
}

// Goods bought outside move no stock and cost their quantity at the cost price typed on
// the line. A negative cost price would make the order's material cost negative and lift
// its margin; one whose cost no stored figure holds would reach the margin wrapped: both
// are refused by the grid's caption with nothing saved, typed in a new line or a change.
// The flag is stored as 0 or 1: a ticked box sent as -1 (or any other number) is bought
// outside, costed and moves nothing; before, such a line neither left its store nor cost.
TEST_P(WorkOrdersTest, GoodsBoughtOutsideCostTheirQuantityAtANonNegativeCostPrice)
{
    const QString columns = QStringLiteral("storeid,goodsid,chargeflag,qty,newprice,taxrate,amount,goodsamount,"
                                           "outbuy,costprice");
    auto dispatchWith = [&](qint64 id, const QString &outbuy, const QString &qty, const QString &cost) {
        return dispatch(
            {.header = {"1", "1", "0", "billdate,opid,worktypeid,billtype,referbillid",
                        "'2026-01-02 08:00:00',1,null,1," + QString::number(id), "3", "1", "0"},
             .insCount = {"1", "0", "1"},
             .ins = {"technicianid", QString::number(technician), "", "", "", columns,
                     QStringLiteral("1,%1,0,%2,15,null,0,0,%3,%4").arg(goods).arg(qty, outbuy, cost), "", "", ""}});
    };
    const struct {
        const char *what, *qty, *cost, *message;
    } refused[] = {
        {"a negative cost price", "2", "-50", "明细的【外购成本单价】不能小于0！"},
        {"a cost beyond what a figure holds", "10000", "99999999999", "明细的【外购成本单价】太大！"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.what);
        const qint64 id = order(1, 0);
        const int lines = logLines();
        const Answer a = dispatchWith(id, "1", QString::fromLatin1(c.qty), QString::fromLatin1(c.cost));
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
        EXPECT_EQ(logLines(), lines);
        EXPECT_EQ(work(id), 0);
    }
    EXPECT_EQ(count("select count(*) from aa_goodsdetail"), 0);

    // Changed to a negative cost price, the line keeps its own.
    const qint64 changed = order(1, 0);
    ASSERT_EQ(dispatchWith(changed, "1", "2", "7").status, S_OK_);
    const qint64 line = count("select max(goodsdetailid) from aa_goodsdetail");
    const Answer a = dispatch({.header = {"1", "0", QString::number(work(changed)), "", "", "3", "1", "1"},
                               .updCount = {"0", "0", "1"},
                               .upd = {"costprice=-7", "", "", QStringLiteral("goodsdetailid=%1").arg(line)}});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("明细的【外购成本单价】不能小于0！"));
    EXPECT_DOUBLE_EQ(acc().scalar("select costprice from aa_goodsdetail where goodsdetailid = ?", {line}).toDouble(),
                     7);

    // However the box comes ticked, the goods are bought outside: 2 × 7 of material cost
    // at dispatch done, and nothing out of the store.
    for (const char *outbuy : {"1", "-1", "2"}) {
        SCOPED_TRACE(outbuy);
        const qint64 id = order(1, 0);
        const Answer made = dispatchWith(id, QString::fromLatin1(outbuy), "2", "7");
        ASSERT_EQ(made.status, S_OK_) << made.result.value(0).toStdString();
        EXPECT_EQ(count("select outbuy from aa_goodsdetail where goodsdetailid = (select max(goodsdetailid) from "
                        "aa_goodsdetail)"),
                  1);
        const Answer done = step(1, id, 8);
        ASSERT_EQ(done.status, S_OK_) << done.result.value(0).toStdString();
        EXPECT_DOUBLE_EQ(column(1, id, "goodscostamount").toDouble(), 14);
        // Charged 2 × 15 with the 13 % tax: 33.90, less the cost.
        EXPECT_DOUBLE_EQ(column(1, id, "profitamount").toDouble(), 19.9);
        EXPECT_EQ(count("select count(*) from st_stockjournal where family = 50 and billid = ?", {id}), 0);
    }
    EXPECT_EQ(logLines(), 0) << fx->errorLogLines().join('\n').toStdString();
}

// A registration and a work order whose texts lie at the byte limits of their forms are
// saved whatever the texts are made of. A quote takes one byte of the form's text and two
// of the list sent, where it is doubled: texts of quotes once made the list longer than
// the size the calls gave it, and the save failed with an error logged.
TEST_P(WorkOrdersTest, TextsAtTheirFormsLimitsAreSavedWhateverTheyAreMadeOf)
{
    // A literal of `bytes` bytes of the character: Chinese counts two, a quote one.
    auto literal = [](int bytes, QChar c) {
        return QStringLiteral("'") +
               QString(c.unicode() > 0x7f ? bytes / 2 : bytes, c).replace(QStringLiteral("'"), QStringLiteral("''")) +
               QStringLiteral("'");
    };
    const QChar han(0x6d4b), quote(u'\''), s1(u'S'), s2(u'T');
    const QString columns =
        QStringLiteral("repairmodeid,billdate,customerid,linkman,phone,adr,billtype,myno,remark,face,"
                       "sn1,sn2,trouble,affix,shopno,buyinvoiceno");
    const QStringList values = {QString::number(plainMode), QStringLiteral("'2026-01-02 08:00:00'"),
                                QString::number(customer),  literal(50, han),
                                literal(50, han),           literal(100, han),
                                QStringLiteral("0"),        literal(50, han),
                                literal(500, quote),        literal(50, han),
                                literal(100, s1),           literal(100, s2),
                                literal(500, quote),        literal(100, han),
                                literal(50, han),           literal(50, han)};
    const Answer created =
        call(ISRP_CreateBill, {texts({"1", "1", "1"}), texts({columns}), texts({values.join(u',')}), QVariant()});
    ASSERT_EQ(created.status, S_OK_) << created.result.value(0).toStdString();
    const qint64 id = created.result.value(2).toLongLong();
    EXPECT_EQ(column(1, id, "remark").toString(), QString(500, quote));
    EXPECT_EQ(column(1, id, "trouble").toString(), QString(500, quote));

    const QString workTexts =
        QStringLiteral("%1,%2,%3").arg(literal(100, quote), literal(500, quote), literal(500, quote));
    const Answer made = dispatch(
        {.header = {"1", "1", "0", "billdate,opid,worktypeid,billtype,referbillid,remark,checktrouble,repairmeasure",
                    QStringLiteral("'2026-01-02 08:00:00',1,null,1,%1,").arg(id) + workTexts, "3", "1", "0"},
         .insCount = {"1", "0", "0"},
         .ins = {"technicianid", QString::number(technician), "", "", ""}});
    ASSERT_EQ(made.status, S_OK_) << made.result.value(0).toStdString();
    const qint64 w = work(id);
    EXPECT_EQ(workColumn(w, "checktrouble").toString(), QString(500, quote));
    // The editor's change of all three, as long.
    const Answer edited =
        act(w, 1,
            QStringLiteral("remark=%1,checktrouble=%2,repairmeasure=%3")
                .arg(literal(100, quote), literal(500, quote), QStringLiteral("'") + QString(500, QChar(u'M')) + "'"));
    ASSERT_EQ(edited.status, S_OK_) << edited.result.value(0).toStdString();
    EXPECT_EQ(workColumn(w, "repairmeasure").toString(), QString(500, QChar(u'M')));
    EXPECT_EQ(logLines(), 0) << fx->errorLogLines().join('\n').toStdString();
}

TEST_P(WorkOrdersTest, PricesComeFromTheCatalogueUnderThePriceLock)
{
    const qint64 id = order(1, 0);
    actAs(operatorWith({"1500104", "2702102"}));
    ASSERT_EQ(create(id, technician, QStringLiteral("1,%1,0,2,1,null,0,0").arg(goods)).status, S_OK_);
    actAs(1, true);
    const qint64 w = work(id);
    const RowPacket s = acc().query("select oldamount, disc, newamount from aa_servicedetail where workdetailid = ?", {w});
    EXPECT_DOUBLE_EQ(s.rows[0][0].toDouble(), 60);
    EXPECT_DOUBLE_EQ(s.rows[0][2].toDouble(), 60);
    const RowPacket g = acc().query("select newprice, amount from aa_goodsdetail where workdetailid = ?", {w});
    EXPECT_DOUBLE_EQ(g.rows[0][0].toDouble(), 30);
    EXPECT_DOUBLE_EQ(g.rows[0][1].toDouble(), 60);
    // Without the restriction the dispatcher's prices stand.
    ASSERT_EQ(create(id, technician, QStringLiteral("1,%1,0,2,1,null,0,0").arg(goods)).status, S_OK_);
    EXPECT_DOUBLE_EQ(acc().scalar("select newamount from aa_servicedetail where workdetailid = ?", {work(id)}).toDouble(), 40);
}

TEST_P(WorkOrdersTest, PauseRestartAndPrintCountThroughTheGenericUpdate)
{
    const qint64 id = order(1, 0);
    ASSERT_EQ(create(id, technician, QStringLiteral("1,%1,0,1,1,null,0,0").arg(goods)).status, S_OK_);
    const qint64 w = work(id);
    auto update = [&](const QString &set, const QString &condition) {
        return call(AA_Update1, {texts({"aa_workdetail", set, condition, "workdetailid<0", condition, "0"}), QVariant()});
    };
    const QString self = QStringLiteral("workdetailid=%1").arg(w);
    const QString pause = QStringLiteral("pausedate='2026-01-02 09:40:00',pauseqty=pauseqty+1,pauseflag=1,pause='等配件',"
                                         "restartdate=null");
    const QString restart = QStringLiteral("restartdate='%1',pauseflag=0,pausehours=pausehours+datediff(hh,pausedate,'%1')");
    struct Case {
        QString set;
        bool ok;
        int paused;
        double hours;
    } cases[] = {
        {restart.arg("2026-01-02 12:00:00"), false, 0, 0},                      // not paused
        {QString(pause).replace("'2026-01-02 09:40:00'", "null"), false, 0, 0}, // a pause without its time
        {pause, true, 1, 0},
        {restart.arg("2026-01-02 12:00:00").replace("restartdate='2026-01-02 12:00:00'", "restartdate=null"), false, 1,
         0},                                                // a restart without its time
        {pause, false, 1, 0},                               // already paused
        {restart.arg("2026-01-02 09:00:00"), false, 1, 0},  // before the pause
        {restart.arg("2026-01-02 12:10:00"), true, 0, 2.5}, // 09:40 -> 12:10: two and a half hours
        {"pauseflag=1", false, 0, 2.5},
        {"billstate=1", false, 0, 2.5},
        {pause, false, 0, 2.5}, // 09:40 again, before the restart at 12:10: its hours counted twice
        {QString(pause).replace("09:40", "12:40"), true, 1, 2.5},
        {restart.arg("2026-01-02 16:05:00"), true, 0, 5.9167}, // 12:40 -> 16:05: 3.4167 more
        {QString(pause).replace("09:40", "16:59"), true, 1, 5.9167},
        {restart.arg("2026-01-02 17:01:00"), true, 0, 5.95}, // two minutes across an hour: 0.0333
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.set.toStdString());
        EXPECT_EQ(update(c.set, self).status, c.ok ? S_OK_ : E_FAIL_);
        EXPECT_EQ(workColumn(w, "pauseflag").toInt(), c.paused);
        EXPECT_NEAR(workColumn(w, "pausehours").toDouble(), c.hours, 1e-6);
    }
    EXPECT_EQ(workColumn(w, "pauseqty").toInt(), 3);

    // A paused work order is not completed.
    ASSERT_EQ(update(QString(pause).replace("2026-01-02 09:40", "2026-01-03 08:40"), self).status, S_OK_);
    EXPECT_TRUE(act(w, 2, "enddate='2026-01-03 10:00:00'").result.value(0).contains(QStringLiteral("停滞")));
    EXPECT_EQ(workColumn(w, "billstate").toInt(), 0);

    EXPECT_EQ(update("printqty=printqty+1", QStringLiteral("workdetailid in (%1)").arg(w)).status, S_OK_);
    EXPECT_EQ(workColumn(w, "printqty").toInt(), 1);
    EXPECT_EQ(update("printqty=5", self).status, E_FAIL_);
    EXPECT_EQ(workColumn(w, "printqty").toInt(), 1);

    // An operator held to his own business counts no print of another's work order, nor
    // restarts it.
    actAs(operatorWith({"2700202"}));
    EXPECT_EQ(update("printqty=printqty+1", self).status, E_FAIL_);
    EXPECT_EQ(workColumn(w, "printqty").toInt(), 1);
    const Answer outside = update(restart.arg("2026-01-03 09:00:00"), self);
    EXPECT_EQ(outside.status, E_FAIL_);
    EXPECT_EQ(outside.result.value(0), QStringLiteral("您无权操作该服务单！"));
    EXPECT_EQ(workColumn(w, "pauseflag").toInt(), 1);

    // A pause names one work order.
    actAs(1, true);
    const qint64 second = order(1, 0);
    ASSERT_EQ(create(second, technician, QStringLiteral("1,%1,0,1,1,null,0,0").arg(goods)).status, S_OK_);
    const qint64 w2 = work(second);
    ASSERT_EQ(update(restart.arg("2026-01-03 09:00:00"), self).status, S_OK_);
    const Answer both = update(pause, QStringLiteral("workdetailid in (%1, %2)").arg(w).arg(w2));
    EXPECT_EQ(both.status, E_FAIL_);
    EXPECT_EQ(both.result.value(0), QStringLiteral("派工单内容不正确，请检查后重试！"));
    EXPECT_EQ(workColumn(w, "pauseflag").toInt(), 0);
    EXPECT_EQ(workColumn(w2, "pauseflag").toInt(), 0);
}

TEST_P(WorkOrdersTest, ManualCommissionLinesBelongToTheOrderInAudit)
{
    const qint64 id = order(1, 3);
    auto lines = [&](const QStringList &ins, const QStringList &upd = {}, const QStringList &del = {}) {
        return call(DP_EditBill2, {texts({"2", QString::number(id), "1"}),
                                   texts({QString::number(ins.size() / 5), "0"}), texts(ins),
                                   texts({QString::number(upd.size() / 4), "0"}), texts(upd),
                                   texts({QString::number(del.size()), "0"}), texts(del), QVariant()});
    };
    ASSERT_EQ(lines({"staffid,amount,referbilltype", QStringLiteral("%1,12.5,9").arg(technician), "", "", ""}).status,
              E_FAIL_)
        << "the reference kind is the server's";
    ASSERT_EQ(lines({"staffid,amount", QStringLiteral("%1,12.5").arg(technician), "", "", ""}).status, S_OK_);
    const RowPacket r = acc().query("select referbilltype, referbillid, autoflag, amount, dispatchdetailid from aa_dispatchdetail");
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.rows[0][0].toInt(), 2);
    EXPECT_EQ(r.rows[0][1].toLongLong(), id);
    EXPECT_EQ(r.rows[0][2].toInt(), 0);
    const QString key = QStringLiteral("dispatchdetailid=%1").arg(r.rows[0][4].toLongLong());
    EXPECT_EQ(lines({"staffid,amount", "999999,1", "", "", ""}).status, E_FAIL_) << "no such member";
    EXPECT_EQ(lines({}, {"autoflag=1", "", "", key}).status, E_FAIL_);
    EXPECT_EQ(lines({}, {"amount=20", "", "", key}).status, S_OK_);
    EXPECT_DOUBLE_EQ(acc().scalar("select amount from aa_dispatchdetail").toDouble(), 20);

    // Not in audit, or without the audit desk's right: refused.
    acc().exec("update rp_repair set billstate = 4 where repairid = ?", {id});
    EXPECT_EQ(lines({}, {}, {key}).status, E_FAIL_);
    acc().exec("update rp_repair set billstate = 3 where repairid = ?", {id});
    actAs(operatorWith({"1800103"}));
    EXPECT_EQ(lines({}, {}, {key}).status, E_FAIL_);
    actAs(1, true);
    EXPECT_EQ(lines({}, {}, {key}).status, S_OK_);
    EXPECT_EQ(count("select count(*) from aa_dispatchdetail"), 0);
}

// A change of commission or reward lines holds the lines its condition found, though the
// change takes them out of its reach: a line found by its list or its member and given
// another list or member is still kept to the rules (a reward line of no bill stays one,
// a member who left is not put on a line) and names the operator who changed it.
TEST_P(WorkOrdersTest, ALineChangedOutOfItsConditionsReachIsHeldToTheRulesAsWell)
{
    auto edit = [&](const QString &kind, qint64 ref, const QStringList &ins, const QStringList &upd) {
        return call(DP_EditBill2,
                    {texts({kind, QString::number(ref), "1"}), texts({QString::number(ins.size() / 5), "0"}),
                     texts(ins), texts({QString::number(upd.size() / 4), "0"}), texts(upd), texts({"0", "0"}),
                     texts({}), QVariant()});
    };
    const qint64 left =
        acc().insert("insert into aa_staff (tablecode, name, useflag) values ('L1', '离职甲', 2)", {}, "staffid");
    const qint64 clerk = operatorWith({"2401603", "2401604", "1800105"});
    const qint64 audited = order(1, 3);
    actAs(clerk);
    ASSERT_EQ(edit("20", 0, {"staffid,amount,billtype", QString::number(technician) + ",5,1", "", "", ""}, {}).status,
              S_OK_);
    ASSERT_EQ(edit("2", audited, {"staffid,amount", QString::number(technician) + ",8", "", "", ""}, {}).status, S_OK_);
    actAs(1, true);
    const qint64 reward = count("select dispatchdetailid from aa_dispatchdetail where referbilltype = 20");
    const qint64 commission = count("select dispatchdetailid from aa_dispatchdetail where referbilltype = 2");
    auto line = [&](qint64 key) {
        const RowPacket r =
            acc().query("select billtype, staffid, opid from aa_dispatchdetail where dispatchdetailid = ?", {key});
        return QStringLiteral("billtype %1 staff %2 by %3")
            .arg(r.rows[0][0].toInt())
            .arg(r.rows[0][1].toLongLong() == technician ? QStringLiteral("technician") : r.rows[0][1].toString())
            .arg(r.rows[0][2].toLongLong() == clerk ? QStringLiteral("clerk") : r.rows[0][2].toString())
            .toStdString();
    };
    const struct {
        const char *what, *kind, *set, *condition;
        qint64 key;
        const char *message;
        std::string after;
    } cases[] = {
        {"a reward line of no bill made a commission line", "20", "billtype=0", "billtype=1", reward, "",
         "billtype 1 staff technician by 1"},
        {"an order's line given a list it has not", "2", "billtype=5", "billtype=0", commission, "",
         "billtype 0 staff technician by 1"},
        {"an order's line given a member who left", "2", "staffid=%1", "staffid=%2", commission,
         "员工不存在，请重新选择！", "billtype 0 staff technician by 1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString set = QString::fromLatin1(c.set).replace(QStringLiteral("%1"), QString::number(left));
        const QString condition =
            QString::fromLatin1(c.condition).replace(QStringLiteral("%2"), QString::number(technician));
        const qint64 ref = QString::fromLatin1(c.kind) == QLatin1String("2") ? audited : 0;
        const Answer a = edit(QString::fromLatin1(c.kind), ref, {}, {set, "", "", condition});
        EXPECT_EQ(a.status, *c.message ? E_FAIL_ : S_OK_) << a.result.value(0).toStdString();
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
        EXPECT_EQ(line(c.key), c.after);
    }
    EXPECT_EQ(logLines(), 0) << fx->errorLogLines().join('\n').toStdString();
}

// Commission and reward lines are edited by hand only at each kind's audit desk:
// installation orders in 2, repair and engineering orders in 3.
TEST_P(WorkOrdersTest, ManualCommissionLinesFollowEachKindsAuditState)
{
    const struct {
        int kind, referKind, auditState;
    } kinds[] = {{0, 1, 2}, {1, 2, 3}, {2, 3, 3}};
    for (const auto &k : kinds) {
        for (int state : {0, 1, 2, 3, 4}) {
            SCOPED_TRACE(QStringLiteral("kind %1 state %2").arg(k.kind).arg(state).toStdString());
            const qint64 id = order(k.kind, state);
            const Answer a = call(DP_EditBill2, {texts({QString::number(k.referKind), QString::number(id), "1"}),
                                                 texts({"1", "0"}),
                                                 texts({"staffid,amount", QStringLiteral("%1,5").arg(technician), "", "", ""}),
                                                 texts({"0", "0"}), texts({}), texts({"0", "0"}), texts({}), QVariant()});
            const bool inAudit = state == k.auditState;
            EXPECT_EQ(a.status, inAudit ? S_OK_ : E_FAIL_) << a.result.value(0).toStdString();
            if (!inAudit)
                EXPECT_TRUE(a.result.value(0).contains(QStringLiteral("审核中"))) << a.result.value(0).toStdString();
            EXPECT_EQ(count("select count(*) from aa_dispatchdetail where referbilltype = ? and referbillid = ?",
                            {k.referKind, id}),
                      inAudit ? 1 : 0);
        }
        // A cancelled order in audit only passes: its lines are not edited.
        SCOPED_TRACE(QStringLiteral("kind %1 cancelled").arg(k.kind).toStdString());
        const qint64 id = order(k.kind, k.auditState, "cancelid = 1");
        const Answer a =
            call(DP_EditBill2, {texts({QString::number(k.referKind), QString::number(id), "1"}), texts({"1", "0"}),
                                texts({"staffid,amount", QStringLiteral("%1,5").arg(technician), "", "", ""}),
                                texts({"0", "0"}), texts({}), texts({"0", "0"}), texts({}), QVariant()});
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_TRUE(a.result.value(0).contains(QStringLiteral("已取消"))) << a.result.value(0).toStdString();
        EXPECT_EQ(count("select count(*) from aa_dispatchdetail where referbilltype = ? and referbillid = ?",
                        {k.referKind, id}),
                  0);
    }
}

// The commission and reward lines entered by hand at the audit desk belong to their
// order: an order sent back from audit and then deleted takes them along, so that no
// salary counts the lines of an order that no longer exists.
TEST_P(WorkOrdersTest, ADeletedOrderTakesItsManualCommissionAndRewardLinesAlong)
{
    const struct {
        int kind, referKind, auditState;
        QList<std::pair<int, QString>> toDeletable; // the steps from audit to a state that is deleted
        int deleteAction;
    } kinds[] = {
        {0, 1, 2, {{20, {}}, {16, {}}}, 23},
        {1, 2, 3, {{25, {}}, {21, {}}}, 28},
        {2, 3, 3, {{10, {}}, {100, "cancelid=1,uncomment='不做了'"}, {11, {}}}, 13},
    };
    for (const auto &k : kinds) {
        SCOPED_TRACE(QStringLiteral("kind %1").arg(k.kind).toStdString());
        const qint64 id = order(k.kind, k.auditState);
        const Answer entered =
            call(DP_EditBill2, {texts({QString::number(k.referKind), QString::number(id), "1"}), texts({"1", "1"}),
                                texts({"staffid,amount", QStringLiteral("%1,5").arg(technician), "", "", "",
                                       "staffid,amount", QStringLiteral("%1,-2").arg(technician), "", "", ""}),
                                texts({"0", "0"}), texts({}), texts({"0", "0"}), texts({}), QVariant()});
        ASSERT_EQ(entered.status, S_OK_) << entered.result.value(0).toStdString();
        // A line of another order of the same kind stays.
        const qint64 other = order(k.kind, k.auditState);
        ASSERT_EQ(call(DP_EditBill2, {texts({QString::number(k.referKind), QString::number(other), "1"}),
                                      texts({"1", "0"}),
                                      texts({"staffid,amount", QStringLiteral("%1,7").arg(technician), "", "", ""}),
                                      texts({"0", "0"}), texts({}), texts({"0", "0"}), texts({}), QVariant()})
                      .status,
                  S_OK_);
        ASSERT_EQ(count("select count(*) from aa_dispatchdetail where referbilltype = ? and referbillid = ?",
                        {k.referKind, id}),
                  2);
        for (const auto &[action, set] : k.toDeletable) {
            const Answer a = step(k.kind, id, action, set);
            ASSERT_EQ(a.status, S_OK_) << action << " " << a.result.value(0).toStdString();
        }
        const Answer deleted = step(k.kind, id, k.deleteAction);
        ASSERT_EQ(deleted.status, S_OK_) << deleted.result.value(0).toStdString();
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where %2 = ?")
                            .arg(QString::fromLatin1(kTables[k.kind].table), QString::fromLatin1(kTables[k.kind].key)),
                        {id}),
                  0);
        EXPECT_EQ(count("select count(*) from aa_dispatchdetail where referbilltype = ? and referbillid = ?",
                        {k.referKind, id}),
                  0);
        EXPECT_EQ(count("select count(*) from aa_dispatchdetail where referbilltype = ? and referbillid = ?",
                        {k.referKind, other}),
                  1);
    }
}

TEST_P(WorkOrdersTest, CommissionsAtTheMoveToAuditFollowTheMembersFormulas)
{
    auto staff = [&](const char *code, const QString &formula) {
        return acc().insert("insert into aa_staff (tablecode, name, rpformula) values (?, ?, ?)",
                            {QString::fromLatin1(code), QString::fromLatin1(code), formula}, "staffid");
    };
    const qint64 maker = staff("A", "<制单人>*<业务总额>/100");
    const qint64 tech = staff("B", "<技术员>*(<工单类别>+<服务项目>+<产品明细>)");
    const qint64 salesman = staff("C", "<业务员>*0");
    const qint64 gone = staff("D", "<技术员>*100");
    const qint64 helper = staff("E", "<技术员>*(<工单类别>+<派工单数量>)");
    const qint64 type = acc().insert("insert into aa_worktype (name, dispatchamount) values ('上门', 15)", {}, "worktypeid");
    acc().exec("update aa_service set dispatchamount = 4 where serviceid = ?", {service});
    const qint64 byQty = acc().insert("insert into aa_goods (tablecode, name, dispatchflag, dispatchamount) "
                                      "values ('G2', '螺丝', 1, 2)",
                                      {}, "goodsid");
    const qint64 byRate = acc().insert("insert into aa_goods (tablecode, name, dispatchflag, dispatchrate) "
                                       "values ('G3', '电机', 2, 0.1)",
                                       {}, "goodsid");
    const qint64 id = order(1, 2, QStringLiteral("opid = %1, salesmanid = %2, customertotalamount = 1234.5")
                                      .arg(maker)
                                      .arg(salesman));
    auto workOf = [&](qint64 technician, int state) {
        const qint64 w = acc().insert("insert into aa_workdetail (billtype, billstate, referbillid, worktypeid) "
                                      "values (1, ?, ?, ?)",
                                      {state, id, type}, "workdetailid");
        acc().exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)", {w, technician});
        return w;
    };
    const qint64 w = workOf(tech, 1);
    workOf(gone, 20);
    // A second technician of the same work order who also has a work order of his own.
    acc().exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)", {w, helper});
    workOf(helper, 0);
    acc().exec("insert into aa_servicedetail (workdetailid, serviceid, newamount) values (?, ?, 0)", {w, service});
    acc().exec("insert into aa_goodsdetail (workdetailid, goodsid, qty, amount) values (?, ?, 3, 9)", {w, byQty});
    acc().exec("insert into aa_goodsdetail (workdetailid, goodsid, qty, amount) values (?, ?, 1, 50)", {w, byRate});
    acc().exec("insert into aa_dispatchdetail (billtype, referbilltype, referbillid, staffid, amount, autoflag) "
               "values (0, 2, ?, ?, 7, 0)",
               {id, salesman});
    acc().exec("insert into aa_dispatchdetail (billtype, referbilltype, referbillid, staffid, amount, autoflag) "
               "values (0, 2, ?, ?, 99, 1)",
               {id, gone});

    auto lines = [&]() {
        QMap<qint64, double> out;
        const RowPacket r = acc().query("select staffid, amount, autoflag from aa_dispatchdetail where referbilltype = 2 "
                                        "and referbillid = ? order by staffid",
                                        {id});
        for (const auto &row : r.rows)
            out[row[0].toLongLong() * 10 + row[2].toInt()] = row[1].toDouble();
        return out;
    };
    // 1234.5 / 100 rounds half up to 12.35; the technician: 15 + 4 + 2 × 3 + 0.1 × 50;
    // the helper: two work orders of type 15, counted twice.
    const QMap<qint64, double> expected = {
        {maker * 10 + 1, 12.35}, {tech * 10 + 1, 30}, {salesman * 10, 7}, {helper * 10 + 1, 32}};
    ASSERT_EQ(step(1, id, 23).status, S_OK_);
    EXPECT_EQ(lines(), expected);
    // Back to settlement and to audit again: the automatic lines are replaced, not added.
    ASSERT_EQ(step(1, id, 25).status, S_OK_);
    ASSERT_EQ(step(1, id, 23).status, S_OK_);
    EXPECT_EQ(lines(), expected);
}

// The audit desk's editor corrects an order whose move to audit gave its members their
// commission lines: another salesman, other performance points or another order type
// earn the lines the next move to audit would give (lines entered by hand stay), for
// repair and installation orders alike. A change of other columns, or the same values
// again, computes nothing, and neither does a change before audit or of a cancelled
// order, which earn no automatic line.
TEST_P(WorkOrdersTest, AnOrderCorrectedInAuditEarnsTheCommissionOfWhatItNowIs)
{
    struct KindCase {
        int kind, settleState, toAudit, auditState, referKind;
        const char *formula;
    };
    const KindCase kinds[] = {{1, 2, 23, 3, 2, "rpformula"}, {0, 1, 18, 2, 1, "isformula"}};
    for (const KindCase &k : kinds) {
        SCOPED_TRACE(k.formula);
        auto staff = [&](const char *code, const char *formula) {
            return acc().insert(
                QStringLiteral("insert into aa_staff (tablecode, name, salesman, %1) values (?, ?, 1, ?)")
                    .arg(QString::fromLatin1(k.formula)),
                {QString::fromLatin1(code) + QString::number(k.kind), QString::fromLatin1(code),
                 QString::fromUtf8(formula)},
                "staffid");
        };
        const qint64 first = staff("S1", "<业务员>*10");
        const qint64 second = staff("S2", "<业务员>*(20+<保内单>*5)");
        const qint64 tech = staff("T1", "<技术员>*<业绩点>");
        auto lines = [&](qint64 id) {
            QStringList out;
            for (const auto &r : acc()
                                     .query("select staffid, amount, autoflag from aa_dispatchdetail where "
                                            "referbilltype = ? and referbillid = ? order by autoflag, staffid",
                                            {k.referKind, id})
                                     .rows)
                out << QStringLiteral("%1:%2%3")
                           .arg(r[0].toLongLong() == first    ? QStringLiteral("first")
                                : r[0].toLongLong() == second ? QStringLiteral("second")
                                : r[0].toLongLong() == tech   ? QStringLiteral("tech")
                                                              : r[0].toString())
                           .arg(r[1].toDouble())
                           .arg(r[2].toInt() == 1 ? QString() : QStringLiteral(" by hand"));
            return out.join(QLatin1Char(' ')).toStdString();
        };
        // An order of the first salesman with 2 performance points whose technician did
        // its work order, in settlement.
        auto inSettlement = [&] {
            const qint64 id = order(k.kind, k.settleState,
                                    QStringLiteral("salesmanid = %1, performancepoint = 2, billtype = 0").arg(first));
            const qint64 w =
                acc().insert("insert into aa_workdetail (billtype, billstate, referbillid) values (?, 1, ?)",
                             {kTables[k.kind].workBilltype, id}, "workdetailid");
            acc().exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)", {w, tech});
            return id;
        };

        const qint64 id = inSettlement();
        // Before audit the editor's change gives no line.
        ASSERT_EQ(step(k.kind, id, 200, QStringLiteral("salesmanid=%1").arg(second)).status, S_OK_);
        EXPECT_EQ(lines(id), "");
        ASSERT_EQ(step(k.kind, id, 200, QStringLiteral("salesmanid=%1").arg(first)).status, S_OK_);
        const Answer audited = step(k.kind, id, k.toAudit);
        ASSERT_EQ(audited.status, S_OK_) << audited.result.value(0).toStdString();
        ASSERT_EQ(state(k.kind, id), k.auditState);
        acc().exec("insert into aa_dispatchdetail (billtype, referbilltype, referbillid, staffid, amount, autoflag) "
                   "values (0, ?, ?, ?, 3, 0)",
                   {k.referKind, id, first});
        ASSERT_EQ(lines(id), "first:3 by hand first:10 tech:2");
        // A change of the formulas alone is no reason to compute the lines again.
        acc().exec(QStringLiteral("update aa_staff set %1 = '<技术员>*<业绩点>+1' where staffid = ?")
                       .arg(QString::fromLatin1(k.formula)),
                   {tech});
        const struct {
            const char *set;
            std::string lines;
        } edits[] = {
            {"remark='改备注'", "first:3 by hand first:10 tech:2"},
            {"salesmanid=%1,performancepoint=2,billtype=0", "first:3 by hand first:10 tech:2"},
            {"performancepoint=4", "first:3 by hand first:10 tech:5"},
            {"salesmanid=%2", "first:3 by hand second:20 tech:5"},
            {"billtype=1", "first:3 by hand second:25 tech:5"},
            {"salesmanid=null", "first:3 by hand tech:5"},
        };
        for (const auto &e : edits) {
            const QString set = QString::fromUtf8(e.set)
                                    .replace(QStringLiteral("%1"), QString::number(first))
                                    .replace(QStringLiteral("%2"), QString::number(second));
            SCOPED_TRACE(set.toStdString());
            const Answer a = step(k.kind, id, 200, set);
            ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
            EXPECT_EQ(lines(id), e.lines);
        }
        EXPECT_EQ(state(k.kind, id), k.auditState);

        // A cancelled order in audit earns nothing, corrected or not.
        if (k.kind == 1) {
            const qint64 cancelled = order(k.kind, 0, QStringLiteral("salesmanid = %1").arg(first));
            const Answer c = step(k.kind, cancelled, 100, "cancelid=1,uncomment=''");
            ASSERT_EQ(c.status, S_OK_) << c.result.value(0).toStdString();
            ASSERT_EQ(state(k.kind, cancelled), k.auditState);
            ASSERT_EQ(step(k.kind, cancelled, 200, QStringLiteral("salesmanid=%1").arg(second)).status, S_OK_);
            EXPECT_EQ(lines(cancelled), "");
        }
    }
    EXPECT_EQ(logLines(), 0) << fx->errorLogLines().join('\n').toStdString();
}

// The order's return visits reach the formulas: 回访单数量 counts them, 回访奖惩 sums the
// reward and penalty amounts the results catalogue holds for the results they recorded,
// and whoever made one is a member as 回访员; the visits of another kind of order under
// the same number count for nothing.
TEST_P(WorkOrdersTest, CommissionsCountTheOrdersVisitsAndTheirRewardsAndPenalties)
{
    const qint64 tech = acc().insert("insert into aa_staff (tablecode, name, rpformula) values ('T', 'T', "
                                     "'<技术员>*(<回访单数量>*100+<回访奖惩>)')",
                                     {}, "staffid");
    const qint64 visitor = acc().insert("insert into aa_staff (tablecode, name, rpformula) values ('V', 'V', "
                                        "'<回访员>*<回访单数量>*2')",
                                        {}, "staffid");
    const qint64 stranger = acc().insert("insert into aa_staff (tablecode, name, rpformula) values ('X', 'X', "
                                         "'<回访员>*1000')",
                                         {}, "staffid");
    const qint64 id = order(1, 2);
    const qint64 w = acc().insert("insert into aa_workdetail (billtype, billstate, referbillid) values (1, 1, ?)", {id},
                                  "workdetailid");
    acc().exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)", {w, tech});
    auto content = [&](const char *amount) {
        const qint64 t = acc().insert("insert into aa_visittitle (name) values (?)",
                                      {QStringLiteral("题%1").arg(QString::fromLatin1(amount))}, "visittitleid");
        return acc().insert("insert into aa_visitcontent (name, amount, visittitleid) values ('答', ?, ?)",
                            {QString::fromLatin1(amount), t}, "visitcontentid");
    };
    const qint64 good = content("5.5"), bad = content("-20"), fine = content("3");
    auto visit = [&](int billtype, const QList<qint64> &results, qint64 by = 0) {
        const qint64 v =
            acc().insert("insert into aa_visit (billcode, billtype, referbillid, linkman, visitmanid) "
                         "values ('HF', ?, ?, '王', ?)",
                         {billtype, id, by ? QVariant(by) : QVariant(QMetaType(QMetaType::LongLong))}, "visitid");
        for (qint64 c : results)
            acc().exec("insert into aa_visitdetail (visitid, visitcontentid) values (?, ?)", {v, c});
    };
    visit(2, {good, bad}, visitor);
    visit(2, {fine}, visitor);
    visit(2, {});
    visit(1, {good}, stranger); // an installation order's visit
    ASSERT_EQ(step(1, id, 23).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    // Three visits and 5.5 - 20 + 3 of results.
    EXPECT_DOUBLE_EQ(acc()
                         .scalar("select amount from aa_dispatchdetail where referbilltype = 2 and referbillid = ? "
                                 "and staffid = ?",
                                 {id, tech})
                         .toDouble(),
                     288.5);
    const RowPacket v = acc().query("select d.amount, r.name from aa_dispatchdetail d join aa_roletype r on "
                                    "r.roletypeid = d.roletypeid where d.referbilltype = 2 and d.referbillid = ? and "
                                    "d.staffid = ?",
                                    {id, visitor});
    ASSERT_EQ(v.rows.size(), 1);
    EXPECT_DOUBLE_EQ(v.rows[0].value(0).toDouble(), 6);
    EXPECT_EQ(v.rows[0].value(1).toString(), QStringLiteral("回访员"));
    EXPECT_EQ(count("select count(*) from aa_dispatchdetail where staffid = ?", {stranger}), 0);
}

TEST_P(WorkOrdersTest, GoodsLeaveAtDispatchDoneAndComeBackWithTheBackMoves)
{
    const qint64 store = acc().insert("insert into aa_store (name) values ('总仓')", {}, "storeid");
    acc().exec("insert into aa_partstore (goodsid, storeid, stock, costprice) values (?, ?, 5, 10)", {goods, store});
    auto stockNow = [&]() {
        return acc().scalar("select stock from aa_partstore where goodsid = ? and storeid = ?", {goods, store}).toDouble();
    };
    const qint64 id = order(1, 0, QStringLiteral("repairmodeid = %1").arg(plainMode));
    ASSERT_EQ(create(id, technician, QStringLiteral("%1,%2,0,2,15,null,0,0").arg(store).arg(goods)).status, S_OK_);
    const qint64 live = work(id);
    // A cancelled work order's goods never leave.
    const qint64 cancelled = acc().insert("insert into aa_workdetail (billtype, billstate, referbillid) values (1, 20, ?)",
                                          {id}, "workdetailid");
    acc().exec("insert into aa_goodsdetail (workdetailid, storeid, goodsid, qty) values (?, ?, ?, 4)",
               {cancelled, store, goods});

    ASSERT_EQ(step(1, id, 8).status, S_OK_);
    EXPECT_DOUBLE_EQ(stockNow(), 3);
    EXPECT_EQ(count("select count(*) from st_stockjournal where family = 50 and kind = 1 and billid = ?", {id}), 1);
    // Once the goods left, the work order's lines stay; its header may still change.
    EXPECT_EQ(dispatch({.header = {"1", "0", QString::number(live), "", "", "3", "1", "1"},
                        .delCount = {"0", "0", "1"},
                        .del = {"goodsdetailid>0"}})
                  .status,
              E_FAIL_);
    {
        const Answer r = act(live, 1, "remark='x'");
        EXPECT_EQ(r.status, S_OK_) << r.result.value(0).toStdString();
    }
    ASSERT_EQ(step(1, id, 21).status, S_OK_);
    EXPECT_DOUBLE_EQ(stockNow(), 5);
    EXPECT_EQ(count("select count(*) from st_stockjournal where billid = ? and family = 50", {id}), 0);

    // Not enough stock: the step is refused and nothing moves.
    acc().exec("update aa_goodsdetail set qty = 6 where workdetailid = ?", {live});
    const Answer a = step(1, id, 8);
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_TRUE(a.result.value(0).contains(QStringLiteral("库存不足"))) << a.result.value(0).toStdString();
    EXPECT_EQ(state(1, id), 0);
    EXPECT_DOUBLE_EQ(stockNow(), 5);
    // With negative stock allowed it leaves; deleting the cancelled order brings it back.
    acc().exec("update aa_goods set losestock = 1 where goodsid = ?", {goods});
    ASSERT_EQ(step(1, id, 8).status, S_OK_);
    EXPECT_DOUBLE_EQ(stockNow(), -1);
    ASSERT_EQ(step(1, id, 21).status, S_OK_);
    ASSERT_EQ(step(1, id, 28).status, S_OK_);
    EXPECT_DOUBLE_EQ(stockNow(), 5);
}

// The in-warranty parts of a repair come back as waste: dispatch done leaves one open
// 退废品 requisition of them for the storekeeper, a back move takes it away while open;
// once audited it stays, is not made again, and keeps the order from being deleted.
TEST_P(WorkOrdersTest, DispatchDoneLeavesTheWasteReturnOfInWarrantyParts)
{
    const qint64 store = acc().insert("insert into aa_store (name) values ('总仓')", {}, "storeid");
    const qint64 wasteStore =
        acc().insert("insert into aa_store (name, typeflag, companyflag) values ('废品仓', 1, 0)", {}, "storeid");
    acc().exec("insert into aa_partstore (goodsid, storeid, stock, costprice) values (?, ?, 9, 10)", {goods, store});
    const qint64 id = order(1, 0, QStringLiteral("repairmodeid = %1").arg(plainMode));
    ASSERT_EQ(create(id, technician, QStringLiteral("%1,%2,1,2,15,null,0,0").arg(store).arg(goods)).status, S_OK_);
    const qint64 inWarranty = count("select max(goodsdetailid) from aa_goodsdetail");
    acc().exec("insert into aa_goodsdetail (workdetailid, storeid, goodsid, qty, chargeflag) values (?, ?, ?, 3, 0)",
               {work(id), store, goods});
    auto bills = [&] { return count("select count(*) from st_draw where billtype = 2"); };

    fx->clock().set(QDateTime(QDate(2026, 6, 10), QTime(15, 30)));
    ASSERT_EQ(step(1, id, 8).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    ASSERT_EQ(bills(), 1);
    // Dated by the day it was made, as the list's 今日业务 finds a day's bills.
    EXPECT_EQ(count("select count(*) from st_draw where billdate = ?", {QDateTime(QDate(2026, 6, 10), QTime(0, 0))}),
              1);
    const RowPacket bill = acc().query("select h.drawid, h.billstate, h.instoreid, h.salesmanid, d.goodsid, d.qty, "
                                       "d.referbilltype, d.referbillid from st_draw h join st_drawdetail d on "
                                       "d.drawid = h.drawid");
    ASSERT_EQ(bill.rows.size(), 1);
    const QVariantList expected{0, wasteStore, technician, goods, 2, 2, inWarranty};
    for (int c = 1; c < 8; ++c)
        EXPECT_EQ(bill.rows[0].value(c).toLongLong(), expected[c - 1].toLongLong()) << "column " << c;

    ASSERT_EQ(step(1, id, 21).status, S_OK_);
    EXPECT_EQ(bills(), 0);
    EXPECT_EQ(count("select count(*) from st_drawdetail"), 0);

    ASSERT_EQ(step(1, id, 8).status, S_OK_);
    const qint64 drawId = count("select drawid from st_draw");
    const Answer audited = call(AA_EditBill, {texts({"2", "8", "0", QString::number(drawId), "drawid", "", "", "0", "0",
                                                     "0", "57", "1", ""}),
                                              texts({QString()}), texts({QString()}), texts({QString()}), QVariant()},
                                4);
    ASSERT_EQ(audited.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    ASSERT_EQ(step(1, id, 21).status, S_OK_);
    EXPECT_EQ(count("select billstate from st_draw where drawid = ?", {drawId}), 1);
    ASSERT_EQ(step(1, id, 8).status, S_OK_);
    EXPECT_EQ(bills(), 1);
    ASSERT_EQ(step(1, id, 21).status, S_OK_);
    const Answer del = step(1, id, 28);
    EXPECT_EQ(del.result.value(0),
              QStringLiteral("退废品单【%1】已审核，不能删除！")
                  .arg(acc().scalar("select billcode from st_draw where drawid = ?", {drawId}).toString()));
    EXPECT_EQ(count("select count(*) from rp_repair where repairid = ?", {id}), 1);
}

// The waste return dispatch done makes belongs to the repair's department, as the use of
// the parts it takes back does; to its technician's when the repair names none. A clerk
// kept to that department finds it and its rows in the requisition lists; one kept to
// another department does not; so it is with taking the bill out of use (折废).
TEST_P(WorkOrdersTest, TheWasteReturnIsListedToTheClerksOfItsDepartment)
{
    const qint64 store = acc().insert("insert into aa_store (name) values ('总仓')", {}, "storeid");
    const qint64 wasteStore =
        acc().insert("insert into aa_store (name, typeflag, companyflag) values ('废品仓', 1, 0)", {}, "storeid");
    acc().exec("insert into aa_partstore (goodsid, storeid, stock, costprice) values (?, ?, 99, 10)", {goods, store});
    const auto department = [&](const char *name) {
        return acc().insert("insert into aa_department (name) values (?)", {QString::fromUtf8(name)}, "departmentid");
    };
    const qint64 first = department("一部"), second = department("二部");
    // Clerks kept to one department and bound to one store.
    const auto clerkOf = [&](qint64 dept) {
        const qint64 c = operatorWith({"2202208"});
        acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {c, dept});
        acc().exec("insert into aa_staffstore (staffid, storeid) values (?, ?)", {c, wasteStore});
        return c;
    };
    const qint64 firstClerk = clerkOf(first), secondClerk = clerkOf(second);
    const auto listed = [&](int number, const QString &condition) {
        const Answer a = call(AA_Query, {texts({"0", "0", QString::number(number), "1", condition}), QVariant()});
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        return fx->session().queryClt.rows.size();
    };
    const struct {
        const char *what;
        qint64 technicianDepartment, repairDepartment, expected;
    } cases[] = {
        {"the repair's department, not the technician's", first, second, second},
        {"a technician of no department", 0, first, first},
        {"a repair of no department: the technician's", second, 0, second},
        {"neither", 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        acc().exec(
            "update aa_staff set departmentid = ? where staffid = ?",
            {c.technicianDepartment ? QVariant(c.technicianDepartment) : QVariant(QMetaType(QMetaType::LongLong)),
             technician});
        const qint64 id = order(
            1, 0,
            QStringLiteral("repairmodeid = %1%2")
                .arg(plainMode)
                .arg(c.repairDepartment ? QStringLiteral(", departmentid = %1").arg(c.repairDepartment) : QString()));
        ASSERT_EQ(create(id, technician, QStringLiteral("%1,%2,1,2,15,null,0,0").arg(store).arg(goods)).status, S_OK_);
        ASSERT_EQ(step(1, id, 8).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        const qint64 drawId = count("select max(drawid) from st_draw where billtype = 2");
        ASSERT_GT(drawId, 0);
        EXPECT_EQ(count("select coalesce(departmentid, 0) from st_draw where drawid = ?", {drawId}), c.expected);
        const QString bill = QStringLiteral(" a.drawid=%1").arg(drawId);
        for (const auto &[clerk, dept] : {std::pair{firstClerk, first}, std::pair{secondClerk, second}}) {
            actAs(clerk);
            const qsizetype sees = c.expected == dept ? 1 : 0;
            EXPECT_EQ(listed(134, bill), sees) << "clerk of department " << dept;
            EXPECT_EQ(listed(135, bill), sees) << "clerk of department " << dept;
            if (!sees) {
                const Answer refused = simple(AA_NoPassDelBill, {"2", "2", "12", QString::number(drawId), "57"});
                EXPECT_EQ(refused.result.value(0), QStringLiteral("您没有此项权限，请联系管理员！"));
                EXPECT_EQ(count("select billstate from st_draw where drawid = ?", {drawId}), 0);
            }
            actAs(1, true);
        }
        if (c.expected) {
            actAs(c.expected == first ? firstClerk : secondClerk);
            const Answer scrapped = simple(AA_NoPassDelBill, {"2", "2", "12", QString::number(drawId), "57"});
            EXPECT_EQ(scrapped.status, S_OK_) << scrapped.result.value(0).toStdString();
            EXPECT_EQ(count("select billstate from st_draw where drawid = ?", {drawId}), 2);
            actAs(1, true);
        }
    }
}

// A set upgraded past the step that gives the waste returns made before a department:
// each of no department quoting a repair's lines takes the repair's, else its technician's;
// one given a department by hand keeps it, and one quoting no repair is left alone.
TEST_P(WorkOrdersTest, TheUpgradeGivesOldWasteReturnsTheirRepairsDepartment)
{
    const qint64 store = acc().insert("insert into aa_store (name) values ('总仓')", {}, "storeid");
    acc().insert("insert into aa_store (name, typeflag, companyflag) values ('废品仓', 1, 0)", {}, "storeid");
    acc().exec("insert into aa_partstore (goodsid, storeid, stock, costprice) values (?, ?, 99, 10)", {goods, store});
    const qint64 first = acc().insert("insert into aa_department (name) values ('一部')", {}, "departmentid");
    const qint64 second = acc().insert("insert into aa_department (name) values ('二部')", {}, "departmentid");
    const auto wasteReturn = [&](qint64 repairDepartment) {
        const qint64 id =
            order(1, 0,
                  QStringLiteral("repairmodeid = %1, departmentid = %2")
                      .arg(plainMode)
                      .arg(repairDepartment ? QString::number(repairDepartment) : QStringLiteral("null")));
        EXPECT_EQ(create(id, technician, QStringLiteral("%1,%2,1,2,15,null,0,0").arg(store).arg(goods)).status, S_OK_);
        EXPECT_EQ(step(1, id, 8).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        return count("select max(drawid) from st_draw where billtype = 2");
    };
    const qint64 ofFirst = wasteReturn(first), ofNone = wasteReturn(0), byHand = wasteReturn(first);
    const qint64 unquoted =
        acc().insert("insert into st_draw (billcode, billdate, billtype, salesmanid, billstate, opid, printqty) "
                     "values ('LY-X', '2026-06-01', 2, ?, 0, 1, 0)",
                     {technician}, "drawid");
    acc().exec("insert into st_drawdetail (drawid, goodsid, qty, price, goodsamount, referbilltype, referbillid) "
               "values (?, ?, 1, 0, 0, 0, 0)",
               {unquoted, goods});
    // As the server made them before: no department; one given one by hand since.
    acc().exec("update st_draw set departmentid = null");
    acc().exec("update st_draw set departmentid = ? where drawid = ?", {second, byHand});
    acc().exec("update aa_staff set departmentid = ? where staffid = ?", {second, technician});

    applyAccountSetStep(acc(), "1485-stock-waste-return-department");
    const struct {
        const char *what;
        qint64 bill, department;
    } cases[] = {
        {"the repair's", ofFirst, first},
        {"a repair of none: the technician's", ofNone, second},
        {"given by hand", byHand, second},
        {"quoting no repair", unquoted, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(count("select coalesce(departmentid, 0) from st_draw where drawid = ?", {c.bill}), c.department)
            << c.what;
}

// The waste return of in-warranty parts taken from a company store stays the storekeeper's
// to work on: its row's quantity changes, and scrapped it comes back, like any waste return.
TEST_P(WorkOrdersTest, TheWasteReturnOfPartsFromACompanyStoreIsKeptByTheStorekeeper)
{
    const qint64 store = acc().insert("insert into aa_store (name) values ('总仓')", {}, "storeid");
    // The one company waste store, which the waste return takes as its in store.
    acc().insert("insert into aa_store (name, typeflag, companyflag) values ('废品仓', 1, 0)", {}, "storeid");
    acc().exec("insert into aa_partstore (goodsid, storeid, stock, costprice) values (?, ?, 9, 10)", {goods, store});
    acc().exec("update aa_goods set goodstock = 9, costprice = 10 where goodsid = ?", {goods});
    const qint64 id = order(1, 0, QStringLiteral("repairmodeid = %1").arg(plainMode));
    ASSERT_EQ(create(id, technician, QStringLiteral("%1,%2,1,2,15,null,0,0").arg(store).arg(goods)).status, S_OK_);
    ASSERT_EQ(step(1, id, 8).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    const qint64 drawId = count("select drawid from st_draw where billtype = 2");
    const qint64 row = count("select drawdetailid from st_drawdetail where drawid = ?", {drawId});
    ASSERT_GT(row, 0);
    auto save = [&](const QString &mode, const QStringList &upd, const QString &updCount) {
        return call(AA_EditBill, {texts({"2", "8", mode, QString::number(drawId), "drawid", "", "", "0", updCount, "0",
                                         "57", "0", ""}),
                                  texts({QString()}), texts(QStringList(upd) << QString()), texts({QString()}),
                                  QVariant()},
                    4);
    };
    const QString cond = QStringLiteral("drawdetailid=%1").arg(row);
    const Answer changed = save("2", {"qty=1", cond, "drawdetailid=0", cond}, "1");
    EXPECT_EQ(changed.status, S_OK_) << changed.result.value(0).toStdString();
    EXPECT_DOUBLE_EQ(acc().scalar("select qty from st_drawdetail where drawdetailid = ?", {row}).toDouble(), 1);

    ASSERT_EQ(simple(AA_NoPassDelBill, {"2", "2", "12", QString::number(drawId), "57"}).status, S_OK_);
    const Answer back = simple(AA_NoPassDelBill, {"2", "2", "13", QString::number(drawId), "57"});
    EXPECT_EQ(back.status, S_OK_) << back.result.value(0).toStdString();
    EXPECT_EQ(count("select billstate from st_draw where drawid = ?", {drawId}), 0);
    // A 领良品 draw still quotes only lines in staff stores.
    const qint64 staffStore =
        acc().insert("insert into aa_store (name, companyflag) values ('员工仓', 1)", {}, "storeid");
    const Answer draw = call(
        AA_EditBill,
        {texts({"2", "8", "1", "0", "drawid", "billdate,opid,billtype,salesmanid,outstoreid,instoreid",
                QStringLiteral("'2026-06-01',57,0,%1,%2,%3").arg(technician).arg(store).arg(staffStore), "1", "0", "0",
                "57", "0", ""}),
         texts({"goodsid,qty,price,goodsamount,referbilltype,referbillid",
                QStringLiteral("%1,1,0,0,2,%2")
                    .arg(goods)
                    .arg(count("select referbillid from st_drawdetail where drawdetailid = ?", {row})),
                "drawdetailid=0", QString(), "drawdetailid", QString()}),
         texts({QString()}), texts({QString()}), QVariant()},
        4);
    EXPECT_EQ(draw.result.value(0), QStringLiteral("引用的配件明细不存在或不符！"));
}

// A scrapped waste return does not come back once its repair went back to dispatch: the
// parts are in their stores again, and audited it would put waste of parts never used
// into the waste store. The next dispatch done makes the waste return anew.
TEST_P(WorkOrdersTest, AScrappedWasteReturnStaysScrappedOnceItsRepairWentBack)
{
    const qint64 store = acc().insert("insert into aa_store (name) values ('总仓')", {}, "storeid");
    const qint64 wasteStore =
        acc().insert("insert into aa_store (name, typeflag, companyflag) values ('废品仓', 1, 0)", {}, "storeid");
    acc().exec("insert into aa_partstore (goodsid, storeid, stock, costprice) values (?, ?, 9, 10)", {goods, store});
    acc().exec("update aa_goods set goodstock = 9, costprice = 10 where goodsid = ?", {goods});
    const qint64 id = order(1, 0, QStringLiteral("repairmodeid = %1").arg(plainMode));
    ASSERT_EQ(create(id, technician, QStringLiteral("%1,%2,1,2,15,null,0,0").arg(store).arg(goods)).status, S_OK_);
    ASSERT_EQ(step(1, id, 8).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    const qint64 scrapped = count("select drawid from st_draw where billtype = 2");
    ASSERT_GT(scrapped, 0);
    auto billState = [&](const QString &flag, qint64 bill) {
        return simple(AA_NoPassDelBill, {"2", "2", flag, QString::number(bill), "57"});
    };
    ASSERT_EQ(billState("12", scrapped).status, S_OK_);

    ASSERT_EQ(step(1, id, 21).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_DOUBLE_EQ(acc().scalar("select stock from aa_partstore where storeid = ?", {store}).toDouble(), 9);
    const int lines = int(fx->errorLogLines().size());
    const Answer back = billState("13", scrapped);
    EXPECT_EQ(back.status, E_FAIL_);
    EXPECT_EQ(back.result.value(0),
              QStringLiteral("服务单【%1】的配件已退回，退废品单不能反折废！")
                  .arg(acc().scalar("select billcode from rp_repair where repairid = ?", {id}).toString()));
    EXPECT_EQ(int(fx->errorLogLines().size()), lines);
    EXPECT_EQ(count("select billstate from st_draw where drawid = ?", {scrapped}), 2);

    // Dispatch done again: a new waste return of the parts, the scrapped one still out of use.
    ASSERT_EQ(step(1, id, 8).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(count("select count(*) from st_draw where billtype = 2 and billstate = 0 and drawid <> ?", {scrapped}),
              1);
    EXPECT_EQ(billState("13", scrapped).status, E_FAIL_);
    EXPECT_EQ(count("select billstate from st_draw where drawid = ?", {scrapped}), 2);
    EXPECT_EQ(count("select count(*) from st_stockjournal where storeid = ?", {wasteStore}), 0);
}

// Each technician hands in the waste of the in-warranty parts he used: dispatch done
// leaves one waste return for each, naming him, of the lines that left his staff store
// (the store bound to him), or of a company store on a work order he is first on;
// whichever work order was the last, and a cancelled one's lines owe nothing. Once one
// is audited, the back move and a second dispatch done make the others again alike.
TEST_P(WorkOrdersTest, EachTechnicianHandsInTheWasteOfThePartsHeUsed)
{
    const qint64 store = acc().insert("insert into aa_store (name) values ('总仓')", {}, "storeid");
    acc().insert("insert into aa_store (name, typeflag, companyflag) values ('废品仓', 1, 0)", {}, "storeid");
    const qint64 jiaVan = acc().insert("insert into aa_store (name, companyflag) values ('甲车', 1)", {}, "storeid");
    const qint64 yiVan = acc().insert("insert into aa_store (name, companyflag) values ('乙车', 1)", {}, "storeid");
    const auto staff = [&](const char *code, const char *name) {
        return acc().insert("insert into aa_staff (tablecode, name, technician, salesman) values (?, ?, 1, 1)",
                            {QString::fromLatin1(code), QString::fromUtf8(name)}, "staffid");
    };
    const qint64 jia = technician, yi = staff("T2", "技术员乙"), bing = staff("T3", "技术员丙");
    acc().exec("insert into aa_staffstore (staffid, storeid) values (?, ?), (?, ?)", {jia, jiaVan, yi, yiVan});
    for (qint64 s : {store, jiaVan, yiVan})
        acc().exec("insert into aa_partstore (goodsid, storeid, stock, costprice) values (?, ?, 9, 10)", {goods, s});
    const qint64 id = order(1, 0, QStringLiteral("repairmodeid = %1").arg(plainMode));
    // A work order of the technicians, in their order, with goods lines (store, charge,
    // quantity); answers its lines.
    struct Line {
        qint64 store;
        int charge, qty;
    };
    const auto workOrder = [&](const QList<qint64> &technicians, const QList<Line> &lines) {
        QStringList ins;
        for (qint64 t : technicians)
            ins << "technicianid" << QString::number(t) << ""
                << ""
                << "";
        for (const Line &l : lines)
            ins << "storeid,goodsid,chargeflag,qty,newprice,taxrate,amount,goodsamount"
                << QStringLiteral("%1,%2,%3,%4,15,null,0,0").arg(l.store).arg(goods).arg(l.charge).arg(l.qty) << ""
                << ""
                << "";
        const Answer a =
            dispatch({.header = {"1", "1", "0", "billdate,opid,worktypeid,billtype,referbillid",
                                 "'2026-01-02 08:00:00',1,null,1," + QString::number(id), "3", "1", "0"},
                      .insCount = {QString::number(technicians.size()), "0", QString::number(lines.size())},
                      .ins = ins});
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << fx->errorLogLines().join('\n').toStdString();
        QList<qint64> ids;
        for (const auto &r : acc()
                                 .query("select goodsdetailid from aa_goodsdetail where workdetailid = ? order by "
                                        "goodsdetailid",
                                        {work(id)})
                                 .rows)
            ids << r.value(0).toLongLong();
        return ids;
    };
    // 乙's first work order, redone: cancelled, its part stays in his van.
    const QList<qint64> cancelled = workOrder({yi}, {{yiVan, 1, 1}});
    ASSERT_EQ(act(work(id), 3, "cancelid=2,uncomment='重派'").status, S_OK_);
    // 乙 and 甲: a part from each one's van under warranty, one of 甲's out of warranty.
    const QList<qint64> second = workOrder({yi, jia}, {{jiaVan, 1, 1}, {yiVan, 1, 2}, {jiaVan, 0, 1}});
    // The last work order, 丙 first: a part from the company store, one from 甲's van.
    const QList<qint64> last = workOrder({bing, jia}, {{store, 1, 1}, {jiaVan, 1, 1}});
    ASSERT_EQ(cancelled.size() + second.size() + last.size(), 6);

    // Each open waste return's staff member with the lines it quotes.
    const auto wasteReturns = [&] {
        std::map<qint64, std::vector<qint64>> out;
        for (const auto &r : acc()
                                 .query("select h.salesmanid, d.referbillid from st_draw h join st_drawdetail d on "
                                        "d.drawid = h.drawid where h.billtype = 2 and h.billstate = 0 and "
                                        "d.referbilltype = 2 order by d.referbillid")
                                 .rows)
            out[r.value(0).toLongLong()].push_back(r.value(1).toLongLong());
        return out;
    };
    const auto bills = [&] { return count("select count(*) from st_draw where billtype = 2"); };
    ASSERT_EQ(step(1, id, 8).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    const std::map<qint64, std::vector<qint64>> expected = {
        {jia, {second[0], last[1]}}, {yi, {second[1]}}, {bing, {last[0]}}};
    EXPECT_EQ(wasteReturns(), expected);
    EXPECT_EQ(bills(), 3);

    const qint64 jiasReturn = count("select drawid from st_draw where billtype = 2 and salesmanid = ?", {jia});
    const Answer audited =
        call(AA_EditBill,
             {texts({"2", "8", "0", QString::number(jiasReturn), "drawid", "", "", "0", "0", "0", "57", "1", ""}),
              texts({QString()}), texts({QString()}), texts({QString()}), QVariant()},
             4);
    ASSERT_EQ(audited.status, S_OK_) << audited.result.value(0).toStdString();
    ASSERT_EQ(step(1, id, 21).status, S_OK_);
    EXPECT_EQ(bills(), 1);
    ASSERT_EQ(step(1, id, 8).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(wasteReturns(), (std::map<qint64, std::vector<qint64>>{{yi, {second[1]}}, {bing, {last[0]}}}));
    EXPECT_EQ(bills(), 3);
}

// A repair or installation order whose part lines a requisition quotes is not deleted,
// whatever the requisition's state: its rows would name lines that are gone. Once the
// requisition is deleted, the order may go.
TEST_P(WorkOrdersTest, AnOrderWhosePartsARequisitionQuotesIsNotDeleted)
{
    const qint64 store = acc().insert("insert into aa_store (name) values ('总仓')", {}, "storeid");
    const qint64 staffStore = acc().insert("insert into aa_store (name, companyflag) values ('员工仓', 1)", {}, "storeid");
    for (const int kind : {1, 0}) {
        SCOPED_TRACE(kind == 1 ? "repair" : "installation");
        const qint64 id = order(kind, 0);
        qint64 line = 0;
        const qint64 w = workWithLine(kind, id, staffStore, 2, &line);
        ASSERT_EQ(actOn(kind, w, 2, "enddate='2026-01-02 17:00:00'").status, S_OK_);
        const Answer draw = quotingDraw(kind, line, 2, store, staffStore);
        ASSERT_EQ(draw.status, S_OK_) << draw.result.value(0).toStdString();
        const qint64 drawId = draw.result.value(2).toLongLong();
        const int remove = kind == 1 ? 28 : 23;
        for (const bool scrapped : {false, true}) {
            if (scrapped)
                ASSERT_EQ(simple(AA_NoPassDelBill, {"2", "2", "12", QString::number(drawId), "57"}).status, S_OK_);
            const Answer refused = step(kind, id, remove);
            EXPECT_EQ(refused.result.value(0), QStringLiteral("服务单【%1】的配件已被领用单【%2】引用，不能删除！")
                                                   .arg(column(kind, id, "billcode").toString(), draw.result.value(1)));
            EXPECT_EQ(count("select count(*) from aa_goodsdetail where goodsdetailid = ?", {line}), 1);
        }
        ASSERT_EQ(simple(AA_NoPassDelBill, {"2", "1", "8", QString::number(drawId), "57"}).status, S_OK_);
        const Answer deleted = step(kind, id, remove);
        EXPECT_EQ(deleted.status, S_OK_) << deleted.result.value(0).toStdString();
    }
}

// A goods line a requisition quotes stays as the requisition's row names it: once its
// work order is reopened the line is neither deleted nor changed to other goods, below
// the row's quantity or out of the requisition's staff store, whatever its state, and
// nothing of the change is written. Other changes of it, and a larger quantity, are taken; once the requisition
// is deleted the line goes too.
TEST_P(WorkOrdersTest, APartLineARequisitionQuotesIsNeitherDeletedNorChangedAway)
{
    const qint64 store = acc().insert("insert into aa_store (name) values ('总仓')", {}, "storeid");
    const qint64 staffStore = acc().insert("insert into aa_store (name, companyflag) values ('员工仓', 1)", {}, "storeid");
    const qint64 otherStaff =
        acc().insert("insert into aa_store (name, companyflag) values ('员工仓乙', 1)", {}, "storeid");
    const qint64 other =
        acc().insert("insert into aa_goods (tablecode, name, sprice) values ('G2', '电机', 80)", {}, "goodsid");
    for (const int kind : {1, 0}) {
        SCOPED_TRACE(kind == 1 ? "repair" : "installation");
        const qint64 id = order(kind, 0);
        qint64 line = 0;
        const qint64 w = workWithLine(kind, id, staffStore, 2, &line);
        ASSERT_EQ(actOn(kind, w, 2, "enddate='2026-01-02 17:00:00'").status, S_OK_);
        const Answer draw = quotingDraw(kind, line, 2, store, staffStore);
        ASSERT_EQ(draw.status, S_OK_) << draw.result.value(0).toStdString();
        const qint64 drawId = draw.result.value(2).toLongLong();
        ASSERT_EQ(actOn(kind, w, 4).status, S_OK_) << "reopened";
        const QString cond = QStringLiteral("goodsdetailid=%1").arg(line);
        auto changeLine = [&](const QString &set) {
            return dispatch({.header = {QString::number(kind), "0", QString::number(w), "", "", "3", "1", "1"},
                             .updCount = {"0", "0", "1"},
                             .upd = {set, "", "", cond}});
        };
        auto deleteLine = [&] {
            return dispatch({.header = {QString::number(kind), "0", QString::number(w), "", "", "3", "1", "1"},
                             .delCount = {"0", "0", "1"},
                             .del = {cond}});
        };
        const QString refusal = QStringLiteral("配件【皮带】已被领用单【%1】引用，不能删除或修改！").arg(draw.result.value(1));
        for (const bool scrapped : {false, true}) {
            SCOPED_TRACE(scrapped ? "requisition scrapped" : "requisition open");
            if (scrapped)
                ASSERT_EQ(simple(AA_NoPassDelBill, {"2", "2", "12", QString::number(drawId), "57"}).status, S_OK_);
            const struct {
                const char *name;
                std::function<Answer()> write;
            } refused[] = {
                {"delete", deleteLine},
                {"other goods", [&] { return changeLine(QStringLiteral("goodsid=%1").arg(other)); }},
                {"less than the row's quantity", [&] { return changeLine("qty=1,remark='少一个'"); }},
                {"a company store", [&] { return changeLine(QStringLiteral("storeid=%1").arg(store)); }},
                {"another staff store", [&] { return changeLine(QStringLiteral("storeid=%1").arg(otherStaff)); }},
            };
            for (const auto &c : refused) {
                SCOPED_TRACE(c.name);
                const Answer a = c.write();
                EXPECT_EQ(a.status, E_FAIL_);
                EXPECT_EQ(a.result.value(0), refusal);
                const RowPacket now = acc().query(
                    "select goodsid, qty, remark, storeid from aa_goodsdetail where goodsdetailid = ?", {line});
                ASSERT_EQ(now.rows.size(), 1);
                EXPECT_EQ(now.rows[0][0].toLongLong(), goods);
                EXPECT_DOUBLE_EQ(now.rows[0][1].toDouble(), 2);
                EXPECT_TRUE(now.rows[0][2].toString().isEmpty());
                EXPECT_EQ(now.rows[0][3].toLongLong(), staffStore);
            }
        }
        const Answer more = changeLine("qty=3,remark='多一个'");
        EXPECT_EQ(more.status, S_OK_) << more.result.value(0).toStdString();
        EXPECT_DOUBLE_EQ(acc().scalar("select qty from aa_goodsdetail where goodsdetailid = ?", {line}).toDouble(), 3);
        ASSERT_EQ(simple(AA_NoPassDelBill, {"2", "1", "8", QString::number(drawId), "57"}).status, S_OK_);
        const Answer gone = deleteLine();
        EXPECT_EQ(gone.status, S_OK_) << gone.result.value(0).toStdString();
        EXPECT_EQ(count("select count(*) from aa_goodsdetail where goodsdetailid = ?", {line}), 0);
    }
}

// A draw quotes the part lines the dispatch desk offers: those of completed work orders.
// A line of a work order still open or cancelled is refused as a line that does not fit;
// a draw that quoted a completed one keeps its quote when the work order is reopened.
TEST_P(WorkOrdersTest, ADrawQuotesOnlyPartLinesOfCompletedWorkOrders)
{
    const qint64 store = acc().insert("insert into aa_store (name) values ('总仓')", {}, "storeid");
    const qint64 staffStore = acc().insert("insert into aa_store (name, companyflag) values ('员工仓', 1)", {}, "storeid");
    const QString end = QStringLiteral("enddate='2026-01-02 17:00:00'");
    const QString cancel = QStringLiteral("cancelid=2,uncomment='重派'");
    const struct {
        const char *name;
        QStringList actions; // action:set pairs taken before the draw
        bool taken;
    } cases[] = {
        {"open", {}, false},
        {"completed", {"2", end}, true},
        {"completed and reopened", {"2", end, "4", ""}, false},
        {"cancelled while open", {"3", cancel}, false},
        {"cancelled once completed", {"2", end, "3", cancel}, false},
    };
    for (const int kind : {1, 0})
        for (const auto &c : cases) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(kind == 1 ? "repair" : "installation", c.name).toStdString());
            const qint64 id = order(kind, 0);
            qint64 line = 0;
            const qint64 w = workWithLine(kind, id, staffStore, 2, &line);
            for (int i = 0; i + 1 < c.actions.size(); i += 2)
                ASSERT_EQ(actOn(kind, w, c.actions[i].toInt(), c.actions[i + 1]).status, S_OK_)
                    << c.actions[i].toStdString();
            const qint64 before = count("select count(*) from st_draw");
            const Answer draw = quotingDraw(kind, line, 2, store, staffStore);
            if (!c.taken) {
                EXPECT_EQ(draw.status, E_FAIL_);
                EXPECT_EQ(draw.result.value(0), QStringLiteral("引用的配件明细不存在或不符！"));
                EXPECT_EQ(count("select count(*) from st_draw"), before);
                continue;
            }
            ASSERT_EQ(draw.status, S_OK_) << draw.result.value(0).toStdString();
            // Reopened, the work order leaves the quote as it is: the row still changes.
            ASSERT_EQ(actOn(kind, w, 4).status, S_OK_);
            const QString drawId = draw.result.value(2);
            const QString row = QStringLiteral("drawdetailid=%1")
                                    .arg(count("select drawdetailid from st_drawdetail where drawid = ?", {drawId}));
            const Answer changed = call(AA_EditBill,
                                        {texts({"2", "8", "2", drawId, "drawid", "", "", "0", "1", "0", "57", "0", ""}),
                                         texts({QString()}), texts({"qty=1", row, "drawdetailid=0", row, QString()}),
                                         texts({QString()}), QVariant()},
                                        4);
            EXPECT_EQ(changed.status, S_OK_) << changed.result.value(0).toStdString();
            ASSERT_EQ(simple(AA_NoPassDelBill, {"2", "1", "8", drawId, "57"}).status, S_OK_);
        }
}

// An order cancelled in dispatch keeps its completed work orders, but their part lines
// never leave their stores: the desk offers none of them to a draw, and a draw quoting
// one is refused, nothing written. A draw made before the cancel keeps its quote.
TEST_P(WorkOrdersTest, ADrawQuotesNoPartLineOfACancelledOrder)
{
    const qint64 store = acc().insert("insert into aa_store (name) values ('总仓')", {}, "storeid");
    const qint64 staffStore =
        acc().insert("insert into aa_store (name, companyflag) values ('员工仓', 1)", {}, "storeid");
    const QString end = QStringLiteral("enddate='2026-01-02 17:00:00'");
    auto offered = [&](int kind, qint64 id) {
        const Answer a = call(AA_Query,
                              {texts({"0", "0", "208", "1",
                                      QStringLiteral(" b.companyflag=1 and exists(select 1 from aa_workdetail x where "
                                                     "a.workdetailid=x.workdetailid and x.billstate=1 and "
                                                     "x.billtype=%1 and x.referbillid=%2)")
                                          .arg(kind)
                                          .arg(id)}),
                               QVariant()},
                              1);
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        return fx->session().queryClt.rows.size();
    };
    for (const int kind : {1, 0}) {
        SCOPED_TRACE(kind == 1 ? "repair" : "installation");
        const qint64 id = order(kind, 0);
        qint64 drawnLine = 0, line = 0;
        ASSERT_EQ(actOn(kind, workWithLine(kind, id, staffStore, 2, &drawnLine), 2, end).status, S_OK_);
        ASSERT_EQ(actOn(kind, workWithLine(kind, id, staffStore, 2, &line), 2, end).status, S_OK_);
        const Answer before = quotingDraw(kind, drawnLine, 2, store, staffStore);
        ASSERT_EQ(before.status, S_OK_) << before.result.value(0).toStdString();
        EXPECT_EQ(offered(kind, id), 1);

        ASSERT_EQ(step(kind, id, 100, QStringLiteral("cancelid=2,uncomment='不修了'")).status, S_OK_)
            << fx->errorLogLines().join('\n').toStdString();
        EXPECT_EQ(offered(kind, id), 0);
        const qint64 bills = count("select count(*) from st_draw");
        const Answer draw = quotingDraw(kind, line, 2, store, staffStore);
        EXPECT_EQ(draw.status, E_FAIL_);
        EXPECT_EQ(draw.result.value(0), QStringLiteral("引用的配件明细不存在或不符！"));
        EXPECT_EQ(count("select count(*) from st_draw"), bills);

        const QString drawId = before.result.value(2);
        const QString row = QStringLiteral("drawdetailid=%1")
                                .arg(count("select drawdetailid from st_drawdetail where drawid = ?", {drawId}));
        const Answer changed =
            call(AA_EditBill,
                 {texts({"2", "8", "2", drawId, "drawid", "", "", "0", "1", "0", "57", "0", ""}), texts({QString()}),
                  texts({"qty=1", row, "drawdetailid=0", row, QString()}), texts({QString()}), QVariant()},
                 4);
        EXPECT_EQ(changed.status, S_OK_) << changed.result.value(0).toStdString();
        ASSERT_EQ(simple(AA_NoPassDelBill, {"2", "1", "8", drawId, "57"}).status, S_OK_);
    }
}

// A part line bought outside (outbuy) takes nothing from its store: the desk offers it
// to no draw, and a draw quoting it is refused, nothing written.
TEST_P(WorkOrdersTest, ADrawQuotesNoPartLineBoughtOutside)
{
    const qint64 store = acc().insert("insert into aa_store (name) values ('总仓')", {}, "storeid");
    const qint64 staffStore =
        acc().insert("insert into aa_store (name, companyflag) values ('员工仓', 1)", {}, "storeid");
    for (const int kind : {1, 0}) {
        SCOPED_TRACE(kind == 1 ? "repair" : "installation");
        const qint64 id = order(kind, 0);
        qint64 line = 0;
        const qint64 w = workWithLine(kind, id, staffStore, 2, &line);
        acc().exec("update aa_goodsdetail set outbuy = 1 where goodsdetailid = ?", {line});
        ASSERT_EQ(actOn(kind, w, 2, QStringLiteral("enddate='2026-01-02 17:00:00'")).status, S_OK_);
        const Answer list = call(AA_Query,
                                 {texts({"0", "0", "208", "1",
                                         QStringLiteral(" b.companyflag=1 and exists(select 1 from aa_workdetail x "
                                                        "where a.workdetailid=x.workdetailid and x.billstate=1 and "
                                                        "x.billtype=%1 and x.referbillid=%2)")
                                             .arg(kind)
                                             .arg(id)}),
                                  QVariant()},
                                 1);
        ASSERT_EQ(list.status, S_OK_) << list.result.value(0).toStdString();
        EXPECT_EQ(fx->session().queryClt.rows.size(), 0);
        const qint64 bills = count("select count(*) from st_draw");
        const Answer draw = quotingDraw(kind, line, 2, store, staffStore);
        EXPECT_EQ(draw.status, E_FAIL_);
        EXPECT_EQ(draw.result.value(0), QStringLiteral("引用的配件明细不存在或不符！"));
        EXPECT_EQ(count("select count(*) from st_draw"), bills);
    }
}

// A completion time and a pause or restart time emptied in their date edits arrive as
// the empty date text, which the database keeps as 1900-01-01: such a completion, or a
// completion on a day before the dispatch, is refused, and so is such a pause (its hours
// would count from 1900), a pause on a day before the dispatch, or such a restart;
// nothing is written.
TEST_P(WorkOrdersTest, CompletionPauseAndRestartNeedTheirTimes)
{
    struct Completion {
        QString set;
        QString message; // empty: completed
    } completions[] = {
        {"enddate=''", QStringLiteral("完工时间不能为空，请填写！")},
        {"enddate='2026-01-01 23:59:59'", QStringLiteral("完工时间不能早于派工时间！")},
        // The day counts: a workstation's clock a little behind the server's is no fault.
        {"enddate='2026-01-02 07:59:59'", {}},
        {"enddate='2026-01-02 08:00:00'", {}},
    };
    for (const Completion &c : completions) {
        SCOPED_TRACE(c.set.toStdString());
        const qint64 id = order(1, 0);
        ASSERT_EQ(create(id, technician, QStringLiteral("1,%1,0,1,1,null,0,0").arg(goods)).status, S_OK_);
        const qint64 w = work(id);
        const Answer r = act(w, 2, c.set);
        EXPECT_EQ(r.status, c.message.isEmpty() ? S_OK_ : E_FAIL_);
        EXPECT_EQ(r.result.value(0), c.message);
        EXPECT_EQ(workColumn(w, "billstate").toInt(), c.message.isEmpty() ? 1 : 0);
        EXPECT_EQ(workColumn(w, "enddate").isNull(), !c.message.isEmpty());
    }

    const qint64 id = order(1, 0);
    ASSERT_EQ(create(id, technician, QStringLiteral("1,%1,0,1,1,null,0,0").arg(goods)).status, S_OK_);
    const qint64 w = work(id);
    const QString self = QStringLiteral("workdetailid=%1").arg(w);
    const QString pause = QStringLiteral("pausedate='%1',pauseqty=pauseqty+1,pauseflag=1");
    const QString restart =
        QStringLiteral("restartdate='%1',pauseflag=0,pausehours=pausehours+datediff(hh,pausedate,'%1')");
    struct Step {
        QString set;
        QString message; // empty: written
        int paused;
        double hours;
    } steps[] = {
        {pause.arg(QString()), QStringLiteral("停滞时间不能为空！"), 0, 0},
        {pause.arg("2026-01-01 23:59:59"), QStringLiteral("停滞时间不能早于派工时间！"), 0, 0},
        {pause.arg("2026-01-02 09:00:00"), {}, 1, 0},
        {restart.arg(QString()), QStringLiteral("启用时间不能为空！"), 1, 0},
        {restart.arg("2026-01-02 10:30:00"), {}, 0, 1.5},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.set.toStdString());
        const Answer r =
            call(AA_Update1, {texts({"aa_workdetail", s.set, self, "workdetailid<0", self, "0"}), QVariant()});
        EXPECT_EQ(r.status, s.message.isEmpty() ? S_OK_ : E_FAIL_);
        EXPECT_EQ(r.result.value(0), s.message);
        EXPECT_EQ(workColumn(w, "pauseflag").toInt(), s.paused);
        EXPECT_NEAR(workColumn(w, "pausehours").toDouble(), s.hours, 1e-6);
    }
    EXPECT_EQ(workColumn(w, "pauseqty").toInt(), 1);
    // A pause stored with the empty date text before such pauses were refused is
    // restarted, counting no hours.
    acc().exec("update aa_workdetail set pauseflag = 1, pausedate = ? where workdetailid = ?",
               {QDateTime(QDate(1900, 1, 1), QTime(0, 0)), w});
    const Answer legacy = call(
        AA_Update1,
        {texts({"aa_workdetail", restart.arg("2026-01-02 12:00:00"), self, "workdetailid<0", self, "0"}), QVariant()});
    EXPECT_EQ(legacy.status, S_OK_) << legacy.result.value(0).toStdString();
    EXPECT_EQ(workColumn(w, "pauseflag").toInt(), 0);
    EXPECT_NEAR(workColumn(w, "pausehours").toDouble(), 1.5, 1e-6);
    EXPECT_TRUE(fx->errorLogLines().isEmpty()) << fx->errorLogLines().join('\n').toStdString();
}

// Two clerks on one work order or one order's commission lines: B deletes a line (or
// replaces a technician) while A's editor still shows it, then A saves a change of that
// line with his other edits, or deletes it. A is told the line is gone, and nothing of
// his save is written (neither the line's change nor his header change), with no
// error-log line: the change is never answered as saved while it stored nothing.
TEST_P(WorkOrdersTest, AChangeOfALineAnotherClerkDeletedIsRefusedNotSavedAsNothing)
{
    auto clerkB = fx->newSession();
    clerkB->openAccount(fx->app().databaseSettings(fx->accountDbName()), 1, fx->accountDbName());
    server::bindOperator(*clerkB, 1, QStringLiteral("管理员"), true, QString());
    const qint64 second =
        acc().insert("insert into aa_staff (tablecode, name, technician) values ('T2', '技术员乙', 1)", {}, "staffid");
    const qint64 third =
        acc().insert("insert into aa_staff (tablecode, name, technician) values ('T3', '技术员丙', 1)", {}, "staffid");
    const QString gone = QStringLiteral("明细记录不存在，请刷新后重试！");

    struct Case {
        const char *what;
        int list; // 1 technicians, 2 service items, 3 parts used
        const char *table, *key, *set;
    };
    const Case cases[] = {
        {"a technician B replaced", 1, "aa_worktechnician", "worktechnicianid", "technicianid=%1"},
        {"a service item B deleted", 2, "aa_servicedetail", "servicedetailid", "newamount=55"},
        {"a part B deleted", 3, "aa_goodsdetail", "goodsdetailid", "qty=5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 id = order(1, 0);
        ASSERT_EQ(create(id, technician, QStringLiteral("1,%1,0,2,15,null,0,0").arg(goods)).status, S_OK_);
        const qint64 w = work(id);
        const QString table = QString::fromLatin1(c.table), key = QString::fromLatin1(c.key);
        const qint64 line = count(QStringLiteral("select min(%1) from %2 where workdetailid = ?").arg(key, table), {w});
        const QString cond = QStringLiteral("%1=%2").arg(key).arg(line);
        // B's save: the line goes (a technician's in favour of another).
        Dispatch b{.header = {"1", "0", QString::number(w), "", "", "3", "1", "1"}};
        b.delCount[c.list - 1] = "1";
        b.del = {cond};
        if (c.list == 1) {
            b.insCount = {"1", "0", "0"};
            b.ins = {"technicianid", QString::number(second), "", "", ""};
        }
        const Answer byB = call(*clerkB, DP_EditBill1,
                                {texts(b.header), texts(b.insCount), texts(b.ins), texts(b.updCount), texts(b.upd),
                                 texts(b.delCount), texts(b.del), QVariant()});
        ASSERT_EQ(byB.status, S_OK_) << byB.result.value(0).toStdString();
        const int logBefore = logLines();
        const RowPacket linesBefore =
            acc().query(QStringLiteral("select * from %1 where workdetailid = ? order by %2").arg(table, key), {w});

        // A's save, from what his editor read: a remark and the line's change.
        Dispatch a{.header = {"1", "2", QString::number(w), "", "remark='甲改了'", "3", "1", "1"}};
        a.updCount[c.list - 1] = "1";
        a.upd = {QString::fromLatin1(c.set).arg(third), "", "", cond};
        const Answer byA = dispatch(a);
        EXPECT_EQ(byA.status, E_FAIL_);
        EXPECT_EQ(byA.result.value(0), gone);
        EXPECT_TRUE(workColumn(w, "remark").isNull() || workColumn(w, "remark").toString().isEmpty())
            << workColumn(w, "remark").toString().toStdString();
        EXPECT_EQ(acc()
                      .query(QStringLiteral("select * from %1 where workdetailid = ? order by %2").arg(table, key), {w})
                      .rows,
                  linesBefore.rows);
        EXPECT_EQ(
            count("select count(*) from aa_worktechnician where workdetailid = ? and technicianid = ?", {w, third}), 0);
        // Nor is his delete of that line answered as done with his remark.
        Dispatch d{.header = a.header};
        d.delCount[c.list - 1] = "1";
        d.del = {cond};
        const Answer deleted = dispatch(d);
        EXPECT_EQ(deleted.status, E_FAIL_);
        EXPECT_EQ(deleted.result.value(0), gone);
        EXPECT_TRUE(workColumn(w, "remark").isNull() || workColumn(w, "remark").toString().isEmpty());
        EXPECT_EQ(logLines(), logBefore) << fx->errorLogLines().join('\n').toStdString();
    }

    // A manual commission line of an order in audit that B deleted from his 修改提成奖惩.
    const qint64 id = order(1, 3);
    auto lines = [&](Session &s, const QStringList &ins, const QStringList &upd, const QStringList &del) {
        return call(s, DP_EditBill2,
                    {texts({"2", QString::number(id), "1"}), texts({QString::number(ins.size() / 5), "0"}), texts(ins),
                     texts({QString::number(upd.size() / 4), "0"}), texts(upd),
                     texts({QString::number(del.size()), "0"}), texts(del), QVariant()});
    };
    ASSERT_EQ(
        lines(fx->session(), {"staffid,amount", QStringLiteral("%1,12.5").arg(technician), "", "", ""}, {}, {}).status,
        S_OK_);
    const QString key =
        QStringLiteral("dispatchdetailid=%1").arg(count("select max(dispatchdetailid) from aa_dispatchdetail"));
    ASSERT_EQ(lines(*clerkB, {}, {}, {key}).status, S_OK_);
    const int logBefore = logLines();
    const Answer changed = lines(fx->session(), {"staffid,amount", QStringLiteral("%1,3").arg(second), "", "", ""},
                                 {"amount=20", "", "", key}, {});
    EXPECT_EQ(changed.status, E_FAIL_);
    EXPECT_EQ(changed.result.value(0), gone);
    EXPECT_EQ(count("select count(*) from aa_dispatchdetail where referbilltype = 2 and referbillid = ?", {id}), 0)
        << "the new line of the refused save is not kept either";
    EXPECT_EQ(logLines(), logBefore) << fx->errorLogLines().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, WorkOrdersTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

// ------------------------------------------------------------------ the ledger

class ServiceLedgerTest : public ServiceOrdersTest {
protected:
    // The item of (side, kind) for the order: partner, total, settled part; partner 0 when none.
    struct Item {
        qint64 partner = 0;
        double total = 0, settled = 0;
        bool operator==(const Item &) const = default;
    };
    Item item(int side, int kind, qint64 source)
    {
        const RowPacket r = acc().query("select companyid, totalamount, referamount from ac_counteract where billtype = ? "
                                        "and chargetype = ? and referbillid = ?",
                                        {side, kind, source});
        if (r.rows.isEmpty())
            return {};
        return {r.rows[0].value(0).toLongLong(), r.rows[0].value(1).toDouble(), r.rows[0].value(2).toDouble()};
    }
    double figure(const char *column, qint64 partner) { return ledgertest::partnerFigure(acc(), column, partner); }
    double amount(qint64 account) { return ledgertest::accountAmount(acc(), account); }
    QStringList unexplained() { return ledgertest::unexplained(acc()); }
};

// Every settlement of a repair or installation order is an item on its party, and its
// undo withdraws it; what the desk took is on the method's account.
TEST_P(ServiceLedgerTest, SettlementsOfRepairAndInstallationOrdersAreItems)
{
    const qint64 info = acc().insert("insert into aa_company (name, provider) values ('信息费单位', 1)", {}, "companyid");
    const QString parties = QStringLiteral("providerid = %1, providerinfoid = %2").arg(provider).arg(info);
    const QString customerSet = QStringLiteral("invoiceid=null,invoiceno='F1',chargetypeid=%1,chargedate='2026-01-02',"
                                               "customerotheramount=10,customerpayamount=%2,customerdiscamount=5");
    const QString providerSet = QStringLiteral("providerotheramount=1,providerroadsubsidyamount=2,providercarfareamount=3,"
                                               "providerdiscamount=4,providerchargedate='2026-01-05',strongcharge=0");
    const QString infoSet = QStringLiteral("providerinfoamount=8,providerinfochargedate='2026-01-05'");
    struct Kind {
        int kind, state, customerKind, providerKind, infoKind;
        int settle, undo, settleProvider, undoProvider, settleInfo, undoInfo;
    };
    const Kind kinds[] = {{1, 2, 11, 12, 28, 11, 16, 12, 17, 14, 19}, {0, 1, 9, 10, 27, 6, 11, 7, 12, 9, 14}};
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.kind);
        const qint64 id = order(k.kind, k.state, parties);
        workOrder(k.kind, id, 1, "100", "50", "30");
        struct Step {
            const char *what;
            std::function<Answer()> run;
            Item customerItem, providerItem, infoItem;
            double cashAmount, bankAmount;
        };
        const Step steps[] = {
            // 100 + 50 + 10 - 5 = 155, 60 paid at the desk by transfer.
            {"customer", [&] { return charge(k.kind, k.settle, {customerSet.arg(2).arg(60), QString::number(id)}); },
             {customer, 155, 60}, {}, {}, 0, 60},
            // 30 + 1 + 2 + 3 - 4 = 32.
            {"in-warranty", [&] { return step(k.kind, id, k.settleProvider, providerSet); }, {customer, 155, 60},
             {provider, 32, 0}, {}, 0, 60},
            {"information fee", [&] { return step(k.kind, id, k.settleInfo, infoSet); }, {customer, 155, 60},
             {provider, 32, 0}, {info, 8, 0}, 0, 60},
            {"undo customer", [&] { return step(k.kind, id, k.undo); }, {}, {provider, 32, 0}, {info, 8, 0}, 0, 0},
            {"undo in-warranty", [&] { return step(k.kind, id, k.undoProvider); }, {}, {}, {info, 8, 0}, 0, 0},
            {"undo information fee", [&] { return step(k.kind, id, k.undoInfo); }, {}, {}, {}, 0, 0},
            {"customer again, cash", [&] { return charge(k.kind, k.settle, {customerSet.arg(1).arg(155), QString::number(id)}); },
             {customer, 155, 155}, {}, {}, 155, 0},
        };
        for (const Step &s : steps) {
            SCOPED_TRACE(s.what);
            const Answer a = s.run();
            ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
            EXPECT_EQ(item(0, k.customerKind, id), s.customerItem);
            EXPECT_EQ(item(0, k.providerKind, id), s.providerItem);
            EXPECT_EQ(item(1, k.infoKind, id), s.infoItem);
            EXPECT_DOUBLE_EQ(figure("ar", customer), s.customerItem.total - s.customerItem.settled);
            EXPECT_DOUBLE_EQ(figure("ar", provider), s.providerItem.total);
            EXPECT_DOUBLE_EQ(figure("ap", info), s.infoItem.total);
            EXPECT_DOUBLE_EQ(figure("balance", info), -s.infoItem.total);
            EXPECT_DOUBLE_EQ(amount(cash), s.cashAmount);
            EXPECT_DOUBLE_EQ(amount(bank), s.bankAmount);
            EXPECT_EQ(unexplained(), QStringList());
        }
        ASSERT_EQ(step(k.kind, id, k.undo).status, S_OK_);
    }
}

// An item a cash receipt touched keeps what posted it: the undo and the deletion are
// refused, the order and its item stay; the factory fee is a payable of the repair.
TEST_P(ServiceLedgerTest, SettlementsTouchedByACashReceiptStay)
{
    const qint64 id = order(1, 2);
    workOrder(1, id, 1, "100", "0");
    const QString set = QStringLiteral("invoiceid=null,invoiceno='F1',chargetypeid=1,chargedate='2026-01-02',"
                                       "customerotheramount=0,customerpayamount=0,customerdiscamount=0");
    ASSERT_EQ(charge(1, 11, {set, QString::number(id)}).status, S_OK_);
    const qint64 itemId = count("select counteractid from ac_counteract where chargetype = 11 and referbillid = ?", {id});
    ASSERT_EQ(openitems::Ledger(acc(), {}).counteract(itemId, Decimal::fromInt(30)), QString());
    const Answer undo = step(1, id, 16);
    EXPECT_EQ(undo.status, E_FAIL_);
    EXPECT_EQ(undo.result.value(0), QStringLiteral("该单据已结算，不能反审核！"));
    EXPECT_EQ(column(1, id, "customerchargeflag").toInt(), 1);
    EXPECT_EQ(item(0, 11, id), (Item{customer, 100, 30}));

    // The factory fee of an order sent to the factory, withdrawn when the order goes.
    const qint64 sent = order(1, 0, QStringLiteral("providerid = %1, backstate = 3").arg(provider));
    ASSERT_EQ(step(1, sent, 6, "backamount=80").status, S_OK_);
    EXPECT_EQ(item(1, 29, sent), (Item{provider, 80, 0}));
    EXPECT_DOUBLE_EQ(figure("ap", provider), 80);
    ASSERT_EQ(step(1, sent, 28).status, S_OK_);
    EXPECT_EQ(item(1, 29, sent), Item{});
    EXPECT_DOUBLE_EQ(figure("ap", provider), 0);
    // Written off, the fee of another order keeps the order from going.
    const qint64 kept = order(1, 0, QStringLiteral("providerid = %1, backstate = 3").arg(provider));
    ASSERT_EQ(step(1, kept, 6, "backamount=20").status, S_OK_);
    ASSERT_EQ(openitems::Ledger(acc(), {}).writeOff(
                  count("select counteractid from ac_counteract where chargetype = 29 and referbillid = ?", {kept}), true),
              QString());
    EXPECT_EQ(step(1, kept, 28).result.value(0), QStringLiteral("该单据已注销！"));
    EXPECT_EQ(state(1, kept), 0);
    EXPECT_EQ(unexplained(), QStringList());
}

// An engineering order's receivable follows its periods: two periods, one undone, a
// change of customer, the pass; a cancelled order ends owing only what it paid, and is
// not deleted while that money stands booked.
TEST_P(ServiceLedgerTest, EngineeringPeriodsPassCancelAndCustomerChange)
{
    const qint64 info = acc().insert("insert into aa_company (name, provider) values ('介绍人', 1)", {}, "companyid");
    const qint64 id = order(2, 2, QStringLiteral("factamount = 1000, providerinfoid = %1").arg(info));
    workOrder(2, id, 1, "100", "0");
    auto settle = [&](qint64 order, const char *pay, int method, const char *other = "0", const char *discount = "0") {
        return charge(2, 5,
                      {QStringLiteral("customerpayamount=customerpayamount+%1").arg(QString::fromLatin1(pay)),
                       QString::number(order),
                       QStringLiteral("null,'F',%1,'2026-01-02',%2,%3,%4,%5,1")
                           .arg(method)
                           .arg(QString::fromLatin1(other), QString::fromLatin1(pay), QString::fromLatin1(discount))
                           .arg(order)});
    };
    ASSERT_EQ(settle(id, "600", 1).status, S_OK_);
    ASSERT_EQ(settle(id, "300", 2, "20", "10").status, S_OK_);
    // 1000 + 100 + 20 - 10 = 1110, 900 paid: 600 in cash, 300 by transfer.
    EXPECT_EQ(item(0, 13, id), (Item{customer, 1110, 900}));
    EXPECT_DOUBLE_EQ(figure("ar", customer), 210);
    EXPECT_DOUBLE_EQ(amount(cash), 600);
    EXPECT_DOUBLE_EQ(amount(bank), 300);
    EXPECT_EQ(unexplained(), QStringList());

    const qint64 second =
        count("select max(engineeringsettlementid) from ep_engineeringsettlement where engineeringid = ?", {id});
    ASSERT_EQ(step(2, second, 8).status, S_OK_);
    EXPECT_EQ(item(0, 13, id), (Item{customer, 1100, 600}));
    EXPECT_DOUBLE_EQ(amount(bank), 0);

    // The editor moves the order to another customer: the item follows.
    const qint64 other = acc().insert("insert into aa_company (name, customer) values ('客户乙', 1)", {}, "companyid");
    ASSERT_EQ(step(2, id, 0, QStringLiteral("customerid=%1").arg(other)).status, S_OK_);
    EXPECT_EQ(item(0, 13, id), (Item{other, 1100, 600}));
    EXPECT_DOUBLE_EQ(figure("ar", customer), 0);
    EXPECT_DOUBLE_EQ(figure("ar", other), 500);

    // The information fee, then the pass: the receivable stays as it was.
    ASSERT_EQ(step(2, id, 7, "providerinfoamount=50,providerinfochargedate='2026-01-05'").status, S_OK_);
    EXPECT_EQ(item(1, 37, id), (Item{info, 50, 0}));
    ASSERT_EQ(step(2, id, 3).status, S_OK_);
    ASSERT_EQ(step(2, id, 11).status, S_OK_);
    EXPECT_EQ(item(0, 13, id), (Item{other, 1100, 600}));

    // Cancelled after one period of 200: ended in 20 it owes nothing more.
    const qint64 cancelled = order(2, 2, "factamount = 1000");
    ASSERT_EQ(settle(cancelled, "200", 1).status, S_OK_);
    EXPECT_EQ(item(0, 13, cancelled), (Item{customer, 1000, 200}));
    ASSERT_EQ(step(2, cancelled, 100, "cancelid=1").status, S_OK_);
    ASSERT_EQ(step(2, cancelled, 11).status, S_OK_);
    EXPECT_EQ(state(2, cancelled), 20);
    EXPECT_EQ(item(0, 13, cancelled), (Item{customer, 200, 200}));
    EXPECT_DOUBLE_EQ(figure("ar", customer), 0);
    // The 200 it paid is in the till: deleting it is refused, and its item and booking stay.
    const Answer deleted = step(2, cancelled, 13);
    EXPECT_EQ(deleted.status, E_FAIL_);
    EXPECT_EQ(deleted.result.value(0),
              QStringLiteral("工程单【%1】已收款，不能删除！").arg(column(2, cancelled, "billcode").toString()));
    EXPECT_EQ(state(2, cancelled), 20);
    EXPECT_EQ(item(0, 13, cancelled), (Item{customer, 200, 200}));
    EXPECT_DOUBLE_EQ(amount(cash), 800);
    EXPECT_EQ(unexplained(), QStringList());
}

// An engineering order settled in periods moves to another customer with its receivable
// (above), as long as no cash bill has settled part of it: the receipt is the old
// customer's, so the change is refused and nothing moves, nor is anything logged.
TEST_P(ServiceLedgerTest, AnEngineeringOrderPartlySettledByACashBillKeepsItsCustomer)
{
    const qint64 id = order(2, 2, QStringLiteral("factamount = 1000"));
    ASSERT_EQ(charge(2, 5,
                     {QStringLiteral("customerpayamount=customerpayamount+300"), QString::number(id),
                      QStringLiteral("null,'F',1,'2026-01-02',0,300,0,%1,1").arg(id)})
                  .status,
              S_OK_);
    ASSERT_EQ(item(0, 13, id), (Item{customer, 1000, 300}));
    const qint64 itemId =
        count("select counteractid from ac_counteract where chargetype = 13 and referbillid = ?", {id});
    ASSERT_EQ(openitems::Ledger(acc(), {}).counteract(itemId, Decimal::fromInt(200)), QString());
    const qint64 other = acc().insert("insert into aa_company (name, customer) values ('客户乙', 1)", {}, "companyid");
    const int lines = int(fx->errorLogLines().size());
    const Answer a = step(2, id, 0, QStringLiteral("customerid=%1").arg(other));
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("该单据已结算，不能修改往来单位！"));
    EXPECT_EQ(count("select customerid from ep_engineering where engineeringid = ?", {id}), customer);
    EXPECT_EQ(item(0, 13, id), (Item{customer, 1000, 500}));
    EXPECT_DOUBLE_EQ(figure("ar", other), 0);
    EXPECT_EQ(int(fx->errorLogLines().size()), lines);
}

// A settled information fee keeps its party: the construction desk's editor names no
// other until the settlement is undone, and the payable stays his. The change went
// through and moved the settled fee to a party it was never settled with.
TEST_P(ServiceLedgerTest, ASettledInformationFeeKeepsItsParty)
{
    const qint64 first = acc().insert("insert into aa_company (name, provider, ichargeflag2) values ('介绍人甲', 1, 1)",
                                      {}, "companyid");
    const qint64 second = acc().insert(
        "insert into aa_company (name, provider, ichargeflag2) values ('介绍人乙', 1, 1)", {}, "companyid");
    const qint64 id = order(2, 2, QStringLiteral("factamount = 100, providerinfoid = %1").arg(second));
    const QString fee = QStringLiteral("providerinfoamount=50,providerinfochargedate='2026-01-05'");
    const QString refused = QStringLiteral("服务单【%1】的信息费已结算，不能修改信息费结算对象！")
                                .arg(column(2, id, "billcode").toString());
    const struct {
        const char *what;
        int action;
        QString set, message; // message empty: done
        qint64 party;         // the order's information-fee party afterwards
        Item payable;
    } steps[] = {
        {"another party before the settlement", 0, QStringLiteral("providerinfoid=%1").arg(first), "", first, {}},
        {"settle", 7, fee, "", first, {first, 50, 0}},
        {"another party", 0, QStringLiteral("providerinfoid=%1").arg(second), refused, first, {first, 50, 0}},
        {"no party", 0, QStringLiteral("remark='换介绍人',providerinfoid=null"), refused, first, {first, 50, 0}},
        {"the same party and another column",
         0,
         QStringLiteral("remark='同一介绍人',providerinfoid=%1").arg(first),
         "",
         first,
         {first, 50, 0}},
        {"undo", 9, "", "", first, {}},
        {"another party once undone", 0, QStringLiteral("providerinfoid=%1").arg(second), "", second, {}},
        {"settle with him", 7, fee, "", second, {second, 50, 0}},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.what);
        const int errors = logLines();
        const Answer a = step(2, id, s.action, s.set);
        EXPECT_EQ(a.status, s.message.isEmpty() ? S_OK_ : E_FAIL_) << a.result.value(0).toStdString();
        if (!s.message.isEmpty())
            EXPECT_EQ(a.result.value(0), s.message);
        EXPECT_EQ(logLines(), errors);
        EXPECT_EQ(column(2, id, "providerinfoid").toLongLong(), s.party);
        EXPECT_EQ(item(1, 37, id), s.payable);
        EXPECT_DOUBLE_EQ(figure("ap", first), s.payable.partner == first ? 50 : 0);
        EXPECT_DOUBLE_EQ(figure("ap", second), s.payable.partner == second ? 50 : 0);
        EXPECT_EQ(unexplained(), QStringList());
    }
    EXPECT_EQ(column(2, id, "remark").toString(), QStringLiteral("同一介绍人"));
}

INSTANTIATE_TEST_SUITE_P(Backends, ServiceLedgerTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

// A settlement batch takes its kind's settlement and nothing else: its id, sent as the
// step's order, named whatever order had that id (a progress note logged on it, a
// quality check passed without its change), and the batch stayed open for settlement
// records outside any settlement.
TEST_P(ServiceOrdersTest, ABatchTakesOnlyItsKindsSettlement)
{
    // Repair orders in inspection under the first ids a batch may take.
    QList<qint64> ids;
    for (int i = 1; i <= 4; ++i) {
        acc().exec("insert into rp_repair (repairid, billcode, billstate, customerid, qcid) values (?, ?, 1, ?, ?)",
                   {i, QStringLiteral("R-%1").arg(i), customer, qcPerson});
        ids << i;
    }
    const int logBefore = int(count("select count(*) from xt_oplog"));
    for (int action : {1, 9}) {
        SCOPED_TRACE(action);
        const Answer a = charge(1, action, {});
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(1), "0");
        EXPECT_EQ(count("select count(*) from aa_batchcharge where closeflag = 0"), 0);
        for (qint64 id : ids)
            EXPECT_EQ(state(1, id), 1);
        EXPECT_EQ(count("select count(*) from xt_oplog"), logBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, ServiceOrdersTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
