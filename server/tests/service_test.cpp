// The service-order, work-order and factory-return methods on both backends, with
// small rules of the tests in place of the business areas' state machines: the order
// of the calls, what travels between them, change-log texts, rollback of a whole
// request, default texts and error-log lines.
#include "common/protocol.h"
#include "server/core/gatecache.h"
#include "server/core/servicerules.h"
#include "server/core/tableregistry.h"
#include "server/core/testing/methodtest.h"
#include "server/core/testing/serverfixture.h"

#include <QDate>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::ServerFixture;
using vendrel::server::testing::texts;

namespace {

class ServiceTest : public MethodTest {
protected:
    void prepare() override
    {
        fx->account().exec(QStringLiteral("create table t_calls (id %1, what varchar(500))")
                               .arg(fx->account().dialect().idColumn()));
    }
    void TearDown() override { rules.clear(); }

    // A rule that writes one line of what it got into t_calls (so a rollback shows)
    // and keeps it in `calls`; answers what `answer` decides.
    void rule(const QString &name, std::function<int(ProcCall &)> answer = {})
    {
        rules.push_back(std::make_unique<servicerules::ScopedRule>(name, [this, name, answer](ProcCall &p) {
            QStringList parts{name};
            for (const char *k : {"@iFlag", "@iFlag1", "@iFlag2", "@iFlag3", "@iTbid", "@iTbid1", "@iTbid2",
                                  "@iOperatorid", "@strFldName", "@strFldContent", "@strCondition", "@strBillid"})
                if (p.has(QString::fromLatin1(k)))
                    parts << QString::fromLatin1(k) + QLatin1Char('=') + p.text(QString::fromLatin1(k));
            parts << QStringLiteral("msg=") + p.message;
            const QString line = parts.join(QLatin1Char('|'));
            calls << line;
            p.db.exec(QStringLiteral("insert into t_calls (what) values (?)"), {line.left(500)});
            return answer ? answer(p) : 0;
        }));
    }
    qint64 stored() { return fx->account().scalar(QStringLiteral("select count(*) from t_calls")).toLongLong(); }
    QStringList logLines() { return fx->errorLogLines(); }
    QString lastOplog()
    {
        const RowPacket r = fx->account().query(
            QStringLiteral("select opcontent from xt_oplog order by oplogid desc"), {}, 1);
        return r.rows.isEmpty() ? QString() : r.rows.first().value(0).toString();
    }

    std::vector<std::unique_ptr<servicerules::ScopedRule>> rules;
    QStringList calls;
};

TEST_P(ServiceTest, CreateBillChainsCodesAndRollsBackTheWholeBatch)
{
    int n = 0;
    rule(QStringLiteral("rp_createbill"), [&n](ProcCall &p) {
        ++n;
        if (p.text(QStringLiteral("@strFldContent")) == QLatin1String("'refuse'"))
            return 1;
        p.out(QStringLiteral("@strBillid"), QStringLiteral("WX%1").arg(n));
        p.out(QStringLiteral("@iTbid"), 100 + n);
        return 0;
    });
    Answer a = call(ISRP_CreateBill, {texts({"1", "3", "77"}), texts({"sn1", "sn1", "sn1"}), texts({"'a'", "'b'", "'c'"}),
                                      QVariant()});
    ASSERT_EQ(a.status, S_OK_);
    EXPECT_EQ(a.result, (QStringList{"", "WX3", "103", ""}));
    ASSERT_EQ(calls.size(), 3);
    // Row 0 starts from an empty code and id 1; each row gets the previous row's outputs;
    // the session's operator acts, not the one the header names.
    EXPECT_TRUE(calls[0].contains("@iTbid=1|@iOperatorid=1|")) << calls[0].toStdString();
    EXPECT_TRUE(calls[0].contains("@strBillid=|"));
    EXPECT_TRUE(calls[1].contains("@iTbid=101|") && calls[1].contains("@strBillid=WX1|"));
    EXPECT_TRUE(calls[2].contains("@iTbid=102|") && calls[2].contains("@strBillid=WX2|"));

    // The second of three refuses: nothing of the batch stays, the third never runs.
    calls.clear();
    const qint64 before = stored();
    a = call(ISRP_CreateBill, {texts({"1", "3", "1"}), texts({"x", "x", "x"}), texts({"'a'", "'refuse'", "'c'"}), QVariant()});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result, (QStringList{"保存失败！", "", "0", ""}));
    EXPECT_EQ(calls.size(), 2);
    EXPECT_EQ(stored(), before);

    // No row: nothing runs and no id is claimed.
    calls.clear();
    a = call(ISRP_CreateBill, {texts({"0", "0", "1"}), texts({}), texts({}), QVariant()});
    EXPECT_EQ(a.status, S_OK_) << "an installation batch of no rows needs no rule";
    EXPECT_EQ(a.result, (QStringList{"", "", "0", ""}));

    // Fewer row elements than rows: failure with a log line naming the kind.
    const int lines = int(logLines().size());
    a = call(ISRP_CreateBill, {texts({"1", "2", "1"}), texts({"x"}), texts({"'a'"}), QVariant()});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result[0], QStringLiteral("保存失败！"));
    ASSERT_EQ(logLines().size(), lines + 1);
    EXPECT_TRUE(logLines().last().contains(QStringLiteral("错误代码：10016")));
    EXPECT_TRUE(logLines().last().contains(QStringLiteral("\t标准信息：1\t")));

    // Installation orders without a registered rule fail cleanly.
    const servicerules::ScopedRule unregistered(QStringLiteral("is_createbill"), {});
    a = call(ISRP_CreateBill, {texts({"0", "1", "1"}), texts({"x"}), texts({"'a'"}), QVariant()});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result[0], QStringLiteral("保存失败！"));
    EXPECT_TRUE(logLines().last().contains(QStringLiteral("is_createbill")));
}

TEST_P(ServiceTest, ToolBarIsReplacedAndBelongsToTheSessionOperator)
{
    auto &db = fx->account();
    db.exec(QStringLiteral("insert into xt_toolsbar (opid, btnno, menuitem) values (1, 1, 'old'), (2, 1, 'other')"));
    Answer a = call(ISRP_CreateBill, {texts({"2", "2", "1"}),
                                      texts({"opid,menuitem,btnno,imageno,btnflag", "opid,menuitem,btnno,imageno,btnflag"}),
                                      texts({"1,'销售单',1,3,0", "9,'',2,0,1"}), QVariant()});
    ASSERT_EQ(a.status, S_OK_) << logLines().join('\n').toStdString();
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from xt_toolsbar where opid = 1")).toInt(), 2);
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from xt_toolsbar where menuitem = 'old'")).toInt(), 0);
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from xt_toolsbar where opid = 2")).toInt(), 1)
        << "another operator's tool bar is left alone";
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from xt_toolsbar where opid = 9")).toInt(), 0);

    // A button the gate refuses keeps the old tool bar.
    a = call(ISRP_CreateBill, {texts({"2", "1", "1"}), texts({"opid,loginpwd"}), texts({"1,'x'"}), QVariant()});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from xt_toolsbar where opid = 1")).toInt(), 2);
    // Nor does a button without its column list (the reset's), which cleared the buttons
    // before it and answered success with a tool bar of the one after it.
    const int lines = int(logLines().size());
    a = call(ISRP_CreateBill,
             {texts({"2", "3", "1"}),
              texts({"opid,menuitem,btnno,imageno,btnflag", "", "opid,menuitem,btnno,imageno,btnflag"}),
              texts({"1,'采购单',1,3,0", "", "1,'库存',3,2,0"}), QVariant()});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("保存失败！"));
    EXPECT_EQ(int(logLines().size()), lines + 1);
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from xt_toolsbar where opid = 1")).toInt(), 2);
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from xt_toolsbar where menuitem = '销售单'")).toInt(), 1);
    // No rows: the operator ends with no buttons.
    a = call(ISRP_CreateBill, {texts({"2", "0", "1"}), texts({}), texts({}), QVariant()});
    EXPECT_EQ(a.status, S_OK_);
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from xt_toolsbar where opid = 1")).toInt(), 0);
}

TEST_P(ServiceTest, EditBillChangesThenStepsInOneTransaction)
{
    int stepAnswer = 0;
    QString changeMsg;
    rule(QStringLiteral("rp_editbill"), [&](ProcCall &p) {
        if (!changeMsg.isNull())
            p.message = changeMsg;
        return changeMsg == QLatin1String("refuse") ? 1 : 0;
    });
    rule(QStringLiteral("rp_processbill"), [&](ProcCall &p) {
        p.message = stepAnswer ? QString() : QStringLiteral("已转入审核");
        return stepAnswer;
    });
    // Mode 2: change (with the operator id as incoming message), then step.
    changeMsg = QStringLiteral("改好了");
    Answer a = call(ISRP_EditBill, {texts({"1", "2", "15", "qcadvice='ok'", "88", "9"}), QVariant()});
    ASSERT_EQ(a.status, S_OK_);
    EXPECT_EQ(a.result, (QStringList{"已转入审核", ""})) << "the change's message is dropped";
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0], QStringLiteral("rp_editbill|@iFlag=9|@iTbid=15|@strFldContent=qcadvice='ok'|msg=1"));
    EXPECT_EQ(calls[1], QStringLiteral("rp_processbill|@iFlag=9|@iTbid=15|@iOperatorid=1|msg="));

    // Modes 0 and 1 only step.
    for (const char *mode : {"0", "1"}) {
        calls.clear();
        a = call(ISRP_EditBill, {texts({"1", mode, "15", "ignored", "1", "23"}), QVariant()});
        EXPECT_EQ(a.status, S_OK_);
        ASSERT_EQ(calls.size(), 1);
        EXPECT_TRUE(calls[0].startsWith("rp_processbill"));
    }

    // A failing step rolls the change back; an empty message becomes the default text.
    calls.clear();
    const qint64 before = stored();
    stepAnswer = 1;
    a = call(ISRP_EditBill, {texts({"1", "2", "15", "", "1", "0"}), QVariant()});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result[0], QStringLiteral("保存失败！"));
    EXPECT_EQ(stored(), before);
    EXPECT_TRUE(calls[0].contains("@strFldContent=|")) << "an empty change text still runs the change";

    // A change that refuses without a text of its own is given the operator id as its
    // message: the answer is the default text, never that id.
    changeMsg = QString();
    rules.push_back(std::make_unique<servicerules::ScopedRule>(QStringLiteral("rp_editbill"), [](ProcCall &) { return 1; }));
    a = call(ISRP_EditBill, {texts({"1", "2", "15", "x=1", "1", "12"}), QVariant()});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result[0], QStringLiteral("保存失败！"));

    // No rule for engineering orders here: default text and one log line with the context.
    const servicerules::ScopedRule unregistered(QStringLiteral("ep_processbill2"), {});
    const int lines = int(logLines().size());
    a = call(ISRP_EditBill, {texts({"2", "0", "15", "", "1", "3"}), QVariant()});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result[0], QStringLiteral("保存失败！"));
    ASSERT_EQ(logLines().size(), lines + 1);
    EXPECT_TRUE(logLines().last().contains(QStringLiteral("错误代码：10018")));
    EXPECT_TRUE(logLines().last().contains(QStringLiteral("\t标准信息：2---0---3\t")));

    // A malformed request is a fault of the call, nothing logged.
    a = call(ISRP_EditBill, {texts({"1", "2", "x"}), QVariant()});
    EXPECT_TRUE(a.fault);
    EXPECT_EQ(logLines().size(), lines + 1);
}

TEST_P(ServiceTest, ChargeTagsEveryOrderWithTheBatchAndStepsTheBatch)
{
    int batchAnswer = 0;
    rule(QStringLiteral("aa_createbatchcharge"), [&](ProcCall &p) {
        p.out(QStringLiteral("@iTbid"), 41);
        return batchAnswer;
    });
    rule(QStringLiteral("rp_editbill"));
    rule(QStringLiteral("rp_processbill"));
    Answer a = call(ISRP_Charge, {texts({"1", "3", "1", "11"}),
                                  texts({"customerpayamount=10", "5", "customerpayamount=20", "6", "customerpayamount=30", "7"}),
                                  QVariant()});
    ASSERT_EQ(a.status, S_OK_) << logLines().join('\n').toStdString();
    EXPECT_EQ(a.result, (QStringList{"", "41", ""}));
    ASSERT_EQ(calls.size(), 5);
    EXPECT_TRUE(calls[1].contains("@iFlag=11|@iTbid=5|@strFldContent=customerpayamount=10,batchchargeid=41|"));
    EXPECT_TRUE(calls[3].contains("@iTbid=7|@strFldContent=customerpayamount=30,batchchargeid=41|"));
    EXPECT_EQ(calls[4], QStringLiteral("rp_processbill|@iFlag=11|@iTbid=41|@iOperatorid=1|msg="));

    // n = 0: the batch is still opened and stepped.
    calls.clear();
    a = call(ISRP_Charge, {texts({"1", "0", "1", "11"}), texts({}), QVariant()});
    EXPECT_EQ(a.status, S_OK_);
    EXPECT_EQ(calls.size(), 2);

    // A refused batch stops the settlement.
    calls.clear();
    batchAnswer = 1;
    a = call(ISRP_Charge, {texts({"1", "1", "1", "11"}), texts({"x=1", "5"}), QVariant()});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result, (QStringList{"结算失败！", "0", ""}));
    EXPECT_EQ(calls.size(), 1);

    // An order id that is no number: rolled back and logged with kind and action.
    batchAnswer = 0;
    const qint64 before = stored();
    a = call(ISRP_Charge, {texts({"1", "2", "1", "11"}), texts({"x=1", "5", "x=2", "five"}), QVariant()});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(stored(), before);
    EXPECT_TRUE(logLines().last().contains(QStringLiteral("错误代码：10019")));
    EXPECT_TRUE(logLines().last().contains(QStringLiteral("\t标准信息：1---11\t")));
}

TEST_P(ServiceTest, EngineeringChargeInsertsSettlementRecordsDatedByTheServer)
{
    fx->clock().set(QDateTime(QDate(2026, 2, 28), QTime(23, 59, 59)));
    auto &db = fx->account();
    // The test's batch rule opens no batch row: the table's own rule stands aside.
    const tables::Rule own = *tables::Registry::instance().find(QStringLiteral("ep_engineeringsettlement"));
    tables::Registry::instance().add(tables::Rule{.table = "ep_engineeringsettlement", .add = {tables::kAnyOperator}});
    const std::shared_ptr<void> restore(nullptr, [own](void *) { tables::Registry::instance().add(own); });
    rule(QStringLiteral("aa_createbatchcharge"), [](ProcCall &p) {
        p.out(QStringLiteral("@iTbid"), 7);
        return 0;
    });
    bool refuse = false;
    rule(QStringLiteral("ep_editbill2"), [&](ProcCall &) { return refuse ? 1 : 0; });
    rule(QStringLiteral("ep_processbill2"));
    const QStringList row = {"pastsettlementamount=pastsettlementamount+100", "12",
                             "1,'F001',2,'2013-11-01 00:00:00',0,100,0,12,1"};
    Answer a = call(ISRP_Charge, {texts({"2", "1", "1", "5"}), texts(row), QVariant()});
    ASSERT_EQ(a.status, S_OK_) << logLines().join('\n').toStdString();
    const RowPacket r = db.query(QStringLiteral("select batchchargeid, billdate, engineeringid from ep_engineeringsettlement"));
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.rows[0][0].toInt(), 7);
    EXPECT_TRUE(r.rows[0][1].toString().startsWith(QStringLiteral("2026-02-28")))
        << r.rows[0][1].toString().toStdString();
    EXPECT_EQ(r.rows[0][2].toInt(), 12);

    // A refused change after its record was inserted takes the record with it.
    refuse = true;
    a = call(ISRP_Charge, {texts({"2", "1", "1", "5"}), texts(row), QVariant()});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result[0], QStringLiteral("结算失败！"));
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from ep_engineeringsettlement")).toInt(), 1);
}

TEST_P(ServiceTest, DispatchWalksTheListsInOrderAndLogsWhatChanged)
{
    bool refuseCreate = false;
    rule(QStringLiteral("dp_createbill"), [&](ProcCall &p) {
        p.out(QStringLiteral("@iTbid"), 500);
        return refuseCreate ? 1 : 0;
    });
    rule(QStringLiteral("dp_editbill1"));
    rule(QStringLiteral("dp_processbill"), [](ProcCall &p) {
        p.message = QStringLiteral("派工成功");
        return 0;
    });
    // Dispatch: create with three technicians, no change log.
    const QStringList tech = {"technicianid", "3", "x", "", "k", "technicianid", "4", "x", "", "k",
                              "technicianid", "5", "x", "", "k"};
    Answer a = call(DP_EditBill1, {texts({"1", "1", "0", "repairid", "15", "3", "1", "0"}), texts({"3", "0", "0"}),
                                   texts(tech), texts({"0", "0", "0"}), texts({}), texts({"0", "0", "0"}), texts({}),
                                   QVariant()});
    ASSERT_EQ(a.status, S_OK_) << logLines().join('\n').toStdString();
    EXPECT_EQ(a.result[0], QStringLiteral("派工成功"));
    ASSERT_EQ(calls.size(), 5);
    EXPECT_TRUE(calls[1].contains("@iFlag1=1|@iFlag2=1|@iFlag3=0|@iTbid=500|@strFldName=technicianid,workdetailid|"
                                  "@strFldContent=3,500|"))
        << calls[1].toStdString();
    EXPECT_TRUE(calls[4].startsWith("dp_processbill|@iFlag1=1|@iFlag2=0|@iTbid=500|"));
    const QString oplogBefore = lastOplog();

    // Change: header, two technicians added, one part removed; two deleted rows of
    // list 1 come before list 3's in the one delete array.
    calls.clear();
    a = call(DP_EditBill1,
             {texts({"0", "2", "500", "", "remark='x'", "3", "1", "1"}), texts({"2", "0", "0"}),
              texts({"technicianid", "6", "", "", "", "technicianid", "7", "", "", ""}), texts({"0", "0", "0"}), texts({}),
              texts({"0", "0", "1"}), texts({"worktechnicianid=9"}), QVariant()});
    ASSERT_EQ(a.status, S_OK_);
    EXPECT_EQ(lastOplog(), QStringLiteral("【修改】派工单、【新增】技术员、【删除】使用配件"));
    EXPECT_NE(lastOplog(), oplogBefore);
    EXPECT_TRUE(calls[0].contains("@iFlag1=0|@iFlag2=0|@iFlag3=0|@iTbid=500|@strFldName=|@strFldContent=remark='x'|"));
    EXPECT_TRUE(calls[3].contains("@iFlag1=1|@iFlag2=3|@iFlag3=2|") && calls[3].contains("@strCondition=worktechnicianid=9|"));

    // Confirm completion: only the dispatch step runs.
    calls.clear();
    a = call(DP_EditBill1, {texts({"0", "0", "500", "", "", "0", "1", "4"}), texts({}), texts({}), texts({}), texts({}),
                            texts({}), texts({}), QVariant()});
    EXPECT_EQ(a.status, S_OK_);
    ASSERT_EQ(calls.size(), 1);

    // A refused create answers the action's text; a short count array fails and logs.
    refuseCreate = true;
    a = call(DP_EditBill1, {texts({"1", "1", "0", "repairid", "15", "0", "1", "0"}), texts({}), texts({}), texts({}),
                            texts({}), texts({}), texts({}), QVariant()});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result[0], QStringLiteral("派工失败！"));
    const int lines = int(logLines().size());
    const qint64 before = stored();
    a = call(DP_EditBill1, {texts({"0", "2", "500", "", "remark='y'", "3", "1", "3"}), texts({"0"}), texts({}),
                            texts({"0"}), texts({}), texts({"0"}), texts({}), QVariant()});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result[0], QStringLiteral("保存失败！")) << "an error answers the general text, not the action's";
    EXPECT_EQ(stored(), before);
    ASSERT_EQ(logLines().size(), lines + 1);
    EXPECT_TRUE(logLines().last().contains(QStringLiteral("\t标准信息：0---2---3\t")));
}

TEST_P(ServiceTest, CommissionRowsAndCouponRows)
{
    rule(QStringLiteral("dp_editbill2"));
    // Repair order: two commissions added, one reward changed.
    Answer a = call(DP_EditBill2, {texts({"2", "15", "1"}), texts({"2", "0"}),
                                   texts({"staffid,amount", "3,10", "", "", "", "staffid,amount", "4,20", "", "", ""}),
                                   texts({"0", "1"}), texts({"amount=5", "", "", "staffpayid=8"}), texts({"0", "0"}),
                                   texts({}), QVariant()});
    ASSERT_EQ(a.status, S_OK_) << logLines().join('\n').toStdString();
    ASSERT_EQ(calls.size(), 3);
    EXPECT_TRUE(calls[0].contains("@iFlag1=2|@iFlag2=0|@iTbid=15|@strFldName=staffid,amount,referbillid|"
                                  "@strFldContent=3,10,15|"));
    EXPECT_TRUE(calls[2].contains("@iFlag2=1|") && calls[2].contains("@strCondition=staffpayid=8|"));
    EXPECT_EQ(lastOplog(), QStringLiteral("【新增】提成明细、【修改】奖惩明细"));
    const qint64 logs = fx->account().scalar(QStringLiteral("select count(*) from xt_oplog")).toLongLong();

    // Coupons: only list 0, keyed by saleid, no change log.
    calls.clear();
    a = call(DP_EditBill2, {texts({"21", "30", "1"}), texts({"1", "5"}), texts({"couponno", "'Q1'", "", "", ""}),
                            texts({"0", "5"}), texts({}), texts({"0", "5"}), texts({}), QVariant()});
    ASSERT_EQ(a.status, S_OK_);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_TRUE(calls[0].contains("@strFldName=couponno,saleid|@strFldContent='Q1',30|"));
    EXPECT_EQ(fx->account().scalar(QStringLiteral("select count(*) from xt_oplog")).toLongLong(), logs);

    // No row at all: nothing runs, success with an empty message.
    calls.clear();
    a = call(DP_EditBill2, {texts({"20", "3", "1"}), texts({"0", "0"}), texts({}), texts({"0", "0"}), texts({}),
                            texts({"0", "0"}), texts({}), QVariant()});
    EXPECT_EQ(a.status, S_OK_);
    EXPECT_EQ(a.result[0], QString());
    EXPECT_TRUE(calls.isEmpty());
}

TEST_P(ServiceTest, FactoryReturnRollsBackTheWholeShipment)
{
    int processed = 0;
    QString refusal = QStringLiteral("第三张单据状态不对");
    rule(QStringLiteral("rp_bk_createbill"), [](ProcCall &p) {
        if (p.integer(QStringLiteral("@iFlag")) == 0)
            p.out(QStringLiteral("@iTbid"), 60);
        return 0;
    });
    rule(QStringLiteral("rp_bk_processbill"), [&](ProcCall &p) {
        if (++processed == 3) {
            p.message = refusal;
            return 1;
        }
        return 0;
    });
    Answer a = call(RP_BackEditBill, {texts({"0", "billtype,billcode", "0,'FH1'", "2", "1"}), texts({"11", "12"}), QVariant()});
    ASSERT_EQ(a.status, S_OK_);
    EXPECT_EQ(a.result, (QStringList{"", "60"}));
    EXPECT_TRUE(calls[1].contains("@iFlag=1|") && calls[1].contains("@strFldName=backid,repairid|@strFldContent=60,11|"));
    EXPECT_TRUE(calls[2].contains("@iFlag=0|@iTbid1=60|@iTbid2=11|"));

    processed = 0;
    const qint64 before = stored();
    a = call(RP_BackEditBill, {texts({"0", "billtype", "0", "5", "1"}), texts({"1", "2", "3", "4", "5"}), QVariant()});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result, (QStringList{refusal, "0"}));
    EXPECT_EQ(stored(), before);

    for (const auto &[kind, text] : {std::pair{"1", "收货失败！"}, std::pair{"2", "发货失败！"}}) {
        processed = 2;
        refusal.clear();
        a = call(RP_BackEditBill, {texts({kind, "billtype", kind, "1", "1"}), texts({"1"}), QVariant()});
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result[0], QString::fromUtf8(text));
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, ServiceTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
