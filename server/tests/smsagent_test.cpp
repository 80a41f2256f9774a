// SPDX-License-Identifier: GPL-3.0-or-later
// The SMS agent on the server, on both backends: its key (made by the program, kept as a
// hash), the login stage it opens, the newest agent of a set winning, and the queue
// actions of OA_Mysms on the server's clock: the order of taking, the sending window,
// the pause after failures, expired claims, giving up, replays and received messages.
#include "common/protocol.h"
#include "common/wire.h"
#include "server/core/admission.h"
#include "server/core/localconfig.h"
#include "server/core/passwords.h"
#include "server/core/requestkeys.h"
#include "server/core/schema.h"
#include "server/core/testing/methodtest.h"

#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

const QString kSetName = QStringLiteral("测试帐套");
const QString kElsewhere = QStringLiteral("短信代理已在别处登录");

class SmsAgentTest : public MethodTest {
protected:
    void prepare() override
    {
        installLoginAdmission(fx->dispatcher());
        acc().exec(QStringLiteral("update xt_accountset set versionno=?"), {kSchemaVersion});
        setId = fx->listAccountSet(kSetName, fx->accountDbName());
        acc().exec(QStringLiteral("delete from oa_sms"));
        fx->clock().set(QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
    }
    void TearDown() override
    {
        agents.clear();
        MethodTest::TearDown();
    }

    void setKey(const QString &key)
    {
        LocalConfig(fx->home()).saveSmsAgentKeyHash(kSetName, passwords::hash(key));
    }
    // A new connection that logs in with the key; null when the login fails.
    Session *agent(const QString &key, Answer *login = nullptr)
    {
        agents.push_back(fx->newSession());
        Session &s = *agents.back();
        EXPECT_EQ(call(s, XT_CheckSrvState, {QVariantList{QString()}, {}}).status, S_OK_);
        EXPECT_EQ(call(s, XT_LoginAccount, {qint64(setId), {}}).status, S_OK_);
        const Answer a = call(s, XT_LoginOP, {texts({"6", "0", "", "", "", "", "", key, "", ""}), QVariant()});
        if (login)
            *login = a;
        return a.status == S_OK_ ? &s : nullptr;
    }
    Answer act(Session &s, int flag, qint64 id = 0, const QString &text = {}, const QStringList &numbers = {},
               const QString &key = {}, int channel = 0)
    {
        return call(s, OA_Mysms,
                    {texts({QString::number(flag), QString::number(id), QString::number(numbers.size()), text, "0",
                            QString::number(channel), key}),
                     texts(numbers), QVariant()});
    }
    qint64 queue(const QString &number, const QString &text)
    {
        const Answer a = call(OA_Mysms, {texts({"0", "0", "1", text, "1", "0"}), texts({number}), QVariant()});
        EXPECT_EQ(a.status, S_OK_);
        return acc().scalar(QStringLiteral("select max(smsid) from oa_sms")).toLongLong();
    }
    struct Row {
        int state = -1;
        int times = -1;
        QString result;
    };
    Row row(qint64 id)
    {
        const RowPacket p =
            acc().query(QStringLiteral("select billstate, sendtimes, sendresult from oa_sms where smsid = ?"), {id});
        if (p.rows.isEmpty())
            return {};
        return {p.rows[0][0].toInt(), p.rows[0][1].toInt(), p.rows[0][2].toString()};
    }
    // act with a request key, as the agent sends a call again whose answer was lost.
    Answer keyedAct(Session &s, char key, int flag, qint64 id = 0, const QString &text = {},
                    const QStringList &numbers = {})
    {
        QVariantList args{texts({QString::number(flag), QString::number(id), QString::number(numbers.size()), text, "0",
                                 "0", QString()}),
                          texts(numbers), QVariant()};
        const Dispatcher::Outcome o =
            fx->dispatcher().invoke(s, OA_Mysms, args, QByteArray(wire::kRequestKeyBytes, key));
        Answer a;
        a.status = o.status;
        a.fault = o.fault;
        for (const QVariant &e : args.value(2).toList())
            a.result << e.toString();
        return a;
    }
    qint64 taken(Session &s)
    {
        const Answer a = act(s, 5);
        EXPECT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        return a.result.value(1).toLongLong();
    }
    void advanceMinutes(int m) { fx->clock().advance(qint64(m) * 60 * 1000); }

    int setId = 0;
    std::vector<std::unique_ptr<Session>> agents;
};

TEST_P(SmsAgentTest, TheProgramMakesAKeyThatOpensOnlyTheQueueActions)
{
    QProcess p;
    p.start(QStringLiteral(VENDREL_SERVER_PROGRAM),
            {QStringLiteral("--home"), fx->home(), QStringLiteral("--sms-agent-key"), kSetName});
    ASSERT_TRUE(p.waitForFinished(120000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral(": ([0-9a-f]{48})\\s*$")).match(QString::fromUtf8(p.readAllStandardOutput()));
    ASSERT_TRUE(m.hasMatch());
    const QString key = m.captured(1);
    EXPECT_NE(LocalConfig(fx->home()).smsAgentKeyHash(kSetName), key) << "only the hash is kept";

    Answer login;
    EXPECT_EQ(agent(key.toUpper(), &login), nullptr);
    EXPECT_EQ(login.result.value(0), QStringLiteral("2"));
    EXPECT_EQ(agent(QString(), &login), nullptr);
    Session *a = agent(key);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->stage, Session::Stage::AgentIn);
    EXPECT_EQ(actingOperator(*a), -1);

    // The agent reaches the queue actions, and nothing else.
    queue("13800000001", "hi");
    EXPECT_EQ(act(*a, 5).status, S_OK_);
    EXPECT_EQ(call(*a, AA_CheckConn, {}).status, S_OK_) << "the connection check answers the last call";
    EXPECT_NE(act(*a, 0, 0, "x", {"13800000002"}).status, S_OK_);
    EXPECT_NE(act(*a, 3, 1).status, S_OK_);
    EXPECT_NE(call(*a, AA_Query, {texts({"0", "", "161", ""}), QVariant()}).status, S_OK_);
    // An operator keeps queuing alone.
    for (int flag : {1, 2, 3, 4, 5, 6})
        EXPECT_NE(act(fx->session(), flag, 1, "x", {"13800000002"}, "k").status, S_OK_) << flag;
    EXPECT_EQ(count("select count(*) from oa_sms"), 1);

    // The newest agent of the set wins; a new key replaces the old.
    Session *b = agent(key);
    ASSERT_NE(b, nullptr);
    const Answer old = act(*a, 5);
    EXPECT_NE(old.status, S_OK_);
    EXPECT_EQ(old.result.value(0), kElsewhere);
    EXPECT_EQ(act(*b, 5).status, S_OK_);
    setKey(QStringLiteral("a-newer-key"));
    EXPECT_EQ(agent(key), nullptr);
    EXPECT_NE(agent(QStringLiteral("a-newer-key")), nullptr);
}

TEST_P(SmsAgentTest, AReplacedAgentStillReportsOnWhatItTookAndNothingElse)
{
    setKey(QStringLiteral("k"));
    Session *a = agent(QStringLiteral("k"));
    ASSERT_NE(a, nullptr);
    const qint64 first = queue("13800000001", "一");
    const qint64 second = queue("13800000002", "二");
    ASSERT_EQ(taken(*a), first);
    Session *b = agent(QStringLiteral("k"));
    ASSERT_NE(b, nullptr);

    // The older agent's report on its own message is taken, late as it is: the message must not fall back
    // and go out again through the newer one.
    advanceMinutes(20);
    EXPECT_EQ(act(*a, 1, first, "7").status, S_OK_);
    EXPECT_EQ(row(first).state, 1);
    ASSERT_EQ(taken(*b), second);

    // Anything else of the older agent is refused: the newer one's message, a replay, a take, a reception.
    const std::vector<std::pair<int, qint64>> others{{1, second}, {2, second}, {6, second}, {1, first}, {5, 0}, {4, 0}};
    for (const auto &[flag, id] : others) {
        const Answer refused = act(*a, flag, id, "x", flag == 4 ? QStringList{"13800000009"} : QStringList{}, "key");
        EXPECT_NE(refused.status, S_OK_) << flag << " " << id;
        EXPECT_EQ(refused.result.value(0), kElsewhere) << flag << " " << id;
    }
    EXPECT_EQ(row(second).state, 5);
    EXPECT_EQ(row(second).times, 0);
    EXPECT_EQ(count("select count(*) from oa_sms where billstate = 3"), 0);
}

// An agent without a channel (its modem or gateway down) takes nothing, and asks whether it is still the set's agent:
// the newest one is, and nothing is taken or written; one that a newer login replaced is told so, and ends. An
// operator's connection has no such action.
TEST_P(SmsAgentTest, AnAgentAsksWhetherItIsStillTheSetsAgent)
{
    setKey(QStringLiteral("k"));
    Session *a = agent(QStringLiteral("k"));
    ASSERT_NE(a, nullptr);
    const qint64 id = queue("13800000001", "一");
    const Answer still = act(*a, 7);
    EXPECT_EQ(still.status, S_OK_) << still.result.value(0).toStdString();
    EXPECT_EQ(row(id).state, 0) << "nothing taken";
    Session *b = agent(QStringLiteral("k"));
    ASSERT_NE(b, nullptr);
    const Answer replaced = act(*a, 7);
    EXPECT_NE(replaced.status, S_OK_);
    EXPECT_EQ(replaced.result.value(0), kElsewhere);
    EXPECT_EQ(act(*b, 7).status, S_OK_);
    EXPECT_NE(call(OA_Mysms, {texts({"7", "0", "0", "", "0", "0", ""}), texts({}), QVariant()}).status, S_OK_)
        << "an operator's connection";
    EXPECT_EQ(row(id).state, 0);
    EXPECT_EQ(count("select count(*) from oa_sms"), 1);
}

// An agent whose connection was lost logs in anew; replaced then by another agent of the set before it could report
// on what the lost connection took, it still reports on that message: refused, the report stayed in its journal
// while the claim ran out, and the other agent sent the message again. The newer agent's messages stay its own.
TEST_P(SmsAgentTest, AnAgentLoggedInAnewStillReportsOnWhatItsLostConnectionTook)
{
    setKey(QStringLiteral("k"));
    Session *lost = agent(QStringLiteral("k"));
    ASSERT_NE(lost, nullptr);
    const qint64 first = queue("13800000001", "一");
    const qint64 second = queue("13800000002", "二");
    ASSERT_EQ(taken(*lost), first);
    Session *again = agent(QStringLiteral("k"));
    ASSERT_NE(again, nullptr);
    Session *other = agent(QStringLiteral("k"));
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(taken(*other), second);

    const Answer told = act(*again, 1, first, "7");
    EXPECT_EQ(told.status, S_OK_) << told.result.join('/').toStdString();
    EXPECT_EQ(row(first).state, 1) << "sent, so that its claim cannot run out into a second sending";

    // Not the newer agent's message, nor a message no longer being sent, nor a take.
    for (const auto &[flag, id] : std::vector<std::pair<int, qint64>>{{1, second}, {2, second}, {1, first}, {5, 0}}) {
        const Answer refused = act(*again, flag, id, "x");
        EXPECT_NE(refused.status, S_OK_) << flag << " " << id;
        EXPECT_EQ(refused.result.value(0), kElsewhere) << flag << " " << id;
    }
    EXPECT_EQ(row(second).state, 5);
}

TEST_P(SmsAgentTest, WrongKeysAreThrottledByAddress)
{
    setKey(QStringLiteral("right"));
    QString last;
    for (int i = 0; i < 7; ++i) {
        Answer a;
        EXPECT_EQ(agent(QStringLiteral("wrong"), &a), nullptr);
        last = a.result.value(1);
    }
    EXPECT_TRUE(last.contains(QStringLiteral("秒后再试"))) << last.toStdString();
    EXPECT_EQ(agent(QStringLiteral("right")), nullptr) << "refused without a check while blocked";
}

TEST_P(SmsAgentTest, TakesWaitingBeforeFailedOldestFirstWithinTheWindow)
{
    setKey(QStringLiteral("k"));
    Session *a = agent(QStringLiteral("k"));
    ASSERT_NE(a, nullptr);
    acc().exec(QStringLiteral("update xt_accountset set smsextraction = 1"));
    const qint64 stale = queue("13800000001", "前天的");
    advanceMinutes(24 * 60);
    const qint64 yesterday = queue("13800000002", "昨天的");
    advanceMinutes(24 * 60);
    const qint64 first = queue("13800000003", "一");
    advanceMinutes(1);
    const qint64 second = queue("13800000004", "二");

    const Answer t = act(*a, 5);
    ASSERT_EQ(t.status, S_OK_);
    EXPECT_EQ(t.result.mid(1), (QStringList{QString::number(yesterday), "13800000002", "昨天的", "0"}));
    EXPECT_EQ(row(yesterday).state, 5);
    EXPECT_EQ(row(stale).state, 4);
    EXPECT_EQ(row(stale).result, QStringLiteral("超过发送期限"));

    // A failure waits 5 minutes per failure so far; waiting messages go first meanwhile.
    EXPECT_EQ(act(*a, 2, yesterday, "CMS ERROR 38").status, S_OK_);
    EXPECT_EQ(row(yesterday).state, 2);
    EXPECT_EQ(row(yesterday).result, QStringLiteral("CMS ERROR 38"));
    EXPECT_EQ(taken(*a), first);
    EXPECT_EQ(taken(*a), second);
    EXPECT_EQ(taken(*a), 0) << "the failed one pauses";
    advanceMinutes(5);
    EXPECT_EQ(taken(*a), yesterday);
    EXPECT_EQ(act(*a, 2, yesterday, "no prompt").status, S_OK_);
    advanceMinutes(9);
    EXPECT_EQ(taken(*a), 0) << "two failures: ten minutes";
    advanceMinutes(1);
    EXPECT_EQ(taken(*a), yesterday);

    // A claim nobody reported on falls back after 15 minutes, to what it was.
    advanceMinutes(15);
    EXPECT_EQ(row(first).state, 5) << "claimed 30 minutes ago, but nobody took anything since";
    advanceMinutes(1);
    EXPECT_EQ(taken(*a), first) << "an expired claim of a waiting message comes back first";
    EXPECT_EQ(row(yesterday).state, 2);
    EXPECT_EQ(row(second).state, 0);

    // The window is whole days of the server's day: late on the next day a message of the day before is
    // still sent; after midnight it is too old (a claimed one once its claim ran out).
    fx->clock().set(QDateTime(QDate(2026, 3, 5), QTime(23, 59)));
    EXPECT_EQ(taken(*a), first) << "queued the day before: still within one day";
    EXPECT_EQ(row(yesterday).state, 4);
    fx->clock().set(QDateTime(QDate(2026, 3, 6), QTime(0, 20)));
    EXPECT_EQ(taken(*a), 0);
    for (qint64 id : {yesterday, first, second})
        EXPECT_EQ(row(id).state, 4) << id;
}

// A window of more days than a date holds (a setting near the largest integer) reaches
// back a hundred years: every take failed on PostgreSQL, with an error-log line each.
TEST_P(SmsAgentTest, AWindowOfMoreDaysThanADateHoldsReachesBackAHundredYears)
{
    setKey(QStringLiteral("k"));
    Session *a = agent(QStringLiteral("k"));
    ASSERT_NE(a, nullptr);
    acc().exec(QStringLiteral("update xt_accountset set smsextraction = 2147483647"));
    const qint64 old = queue("13800000001", "去年的");
    advanceMinutes(366 * 24 * 60);
    const qint64 fresh = queue("13800000002", "今天的");
    const int lines = logLines();
    EXPECT_EQ(taken(*a), old);
    EXPECT_EQ(taken(*a), fresh);
    EXPECT_EQ(logLines(), lines) << fx->errorLogLines().join('\n').toStdString();
}

TEST_P(SmsAgentTest, ReportsApplyOnlyWhereTheyMayAndEveryMessageEnds)
{
    setKey(QStringLiteral("k"));
    Session *a = agent(QStringLiteral("k"));
    ASSERT_NE(a, nullptr);
    const qint64 id = queue("13800000001", "五次");

    // Five failures give a message up, with the reason of giving up.
    for (int i = 1; i <= 5; ++i) {
        ASSERT_EQ(taken(*a), id) << i;
        ASSERT_EQ(act(*a, 2, id, "ERROR").status, S_OK_);
        EXPECT_EQ(row(id).times, i);
        advanceMinutes(5 * i);
    }
    EXPECT_EQ(row(id).state, 4);
    EXPECT_EQ(row(id).result, QStringLiteral("多次发送失败"));
    EXPECT_EQ(taken(*a), 0);
    const qint64 bad = queue("010-1234567", "座机");
    const qint64 gw = queue("13800000003", "网关");

    // Refused for good at once; a failure report on a row that is not being sent changes nothing.
    ASSERT_EQ(taken(*a), bad);
    EXPECT_EQ(act(*a, 6, bad, "号码无效").status, S_OK_);
    EXPECT_EQ(row(bad).state, 4);
    EXPECT_EQ(row(bad).result, QStringLiteral("号码无效"));
    EXPECT_EQ(act(*a, 2, bad, "late").status, S_OK_);
    EXPECT_EQ(act(*a, 6, gw, "early").status, S_OK_);
    EXPECT_EQ(row(bad).times, 1);
    EXPECT_EQ(row(gw).state, 0);

    // Sent: with its channel and references; replayed, or on a final row, nothing moves.
    ASSERT_EQ(taken(*a), gw);
    EXPECT_EQ(act(*a, 1, gw, "12,13,14", {}, {}, 1).status, S_OK_);
    const RowPacket s = acc().query(QStringLiteral("select billstate, billtype, msgref, senddate from oa_sms where smsid = ?"), {gw});
    EXPECT_EQ(s.rows[0][0].toInt(), 1);
    EXPECT_EQ(s.rows[0][1].toInt(), 1);
    EXPECT_EQ(s.rows[0][2].toString(), QStringLiteral("12,13,14"));
    EXPECT_FALSE(s.rows[0][3].isNull());
    EXPECT_EQ(act(*a, 1, gw, "99").status, S_OK_);
    EXPECT_EQ(act(*a, 1, bad, "99").status, S_OK_);
    EXPECT_EQ(row(bad).state, 4);
    EXPECT_EQ(acc().scalar(QStringLiteral("select msgref from oa_sms where smsid = ?"), {gw}).toString(),
              QStringLiteral("12,13,14"));
    EXPECT_EQ(act(*a, 1, 987654).status, S_OK_) << "a row that is gone";
    EXPECT_EQ(row(gw).result, QString());

    // Cut off part-way: sent, with why the rest did not go out, and not handed out again.
    const qint64 part = queue("13800000004", "长");
    ASSERT_EQ(taken(*a), part);
    EXPECT_EQ(act(*a, 1, part, "1", {}, QStringLiteral("仅发出1/3条：网关拒绝"), 1).status, S_OK_);
    EXPECT_EQ(row(part).state, 1);
    EXPECT_EQ(row(part).result, QStringLiteral("仅发出1/3条：网关拒绝"));
    advanceMinutes(60);
    EXPECT_EQ(taken(*a), 0);
}

TEST_P(SmsAgentTest, ReceivedMessagesAreStoredOncePerKey)
{
    setKey(QStringLiteral("k"));
    Session *a = agent(QStringLiteral("k"));
    ASSERT_NE(a, nullptr);
    const QString longText = QString(499, QChar(0x5B57)) + QString::fromUtf8("\xF0\x9F\x98\x80");
    struct Case {
        QString from, text, key;
        int rowsAfter;
    };
    const QList<Case> cases = {
        {"+8613912345678", "收到，谢谢", "+8613912345678|260302100000|7", 1},
        {"+8613912345678", "收到，谢谢", "+8613912345678|260302100000|7", 1}, // a replay
        {"+8613912345678", "收到，谢谢", "+8613912345678|260302100500|7", 2}, // the same text later
        {"10086", longText, "", 3},                                           // no key: stored as it comes
    };
    for (const Case &c : cases) {
        EXPECT_EQ(act(*a, 4, 0, c.text, {c.from}, c.key).status, S_OK_);
        EXPECT_EQ(count("select count(*) from oa_sms where billstate = 3"), c.rowsAfter) << c.key.toStdString();
    }
    const QString stored =
        acc().scalar(QStringLiteral("select content from oa_sms where mobile = '10086'")).toString();
    EXPECT_EQ(stored.size(), 499) << "cut to the column, never inside a surrogate pair";
    // After 30 days the key may come again.
    advanceMinutes(31 * 24 * 60);
    EXPECT_EQ(act(*a, 4, 0, "收到，谢谢", {"+8613912345678"}, "+8613912345678|260302100000|7").status, S_OK_);
    EXPECT_EQ(count("select count(*) from oa_sms where billstate = 3"), 4);
    EXPECT_EQ(count("select count(*) from oa_sms where opid <> 0"), 0);
}

// What the agent reports comes from a modem or a gateway: a received message whose UCS-2
// or 8-bit data holds a NUL (a phone's padding), a gateway's answer with one. Neither
// backend keeps a NUL, and refused the report would come again and again until the agent
// gave the customer's message up: the NULs are dropped as the noise they are, the rest of
// the text stored as it came, nothing logged.
TEST_P(SmsAgentTest, TheNulsOfWhatTheAgentReportsAreDroppedAndTheRestIsStored)
{
    setKey(QStringLiteral("k"));
    Session *a = agent(QStringLiteral("k"));
    ASSERT_NE(a, nullptr);
    const QChar nul(0);
    const QString reply = QStringLiteral("收到") + nul + QStringLiteral("，谢谢\n好") + nul + nul;
    const int lines = logLines();
    ASSERT_EQ(act(*a, 4, 0, reply, {QStringLiteral("+86139") + nul + QStringLiteral("12345678")},
                  QStringLiteral("+8613912345678|260302100000|7") + nul)
                  .status,
              S_OK_)
        << fx->errorLogLines().join('\n').toStdString();
    const RowPacket r = acc().query(QStringLiteral("select content, mobile, msgkey from oa_sms where billstate = 3"));
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.rows[0][0].toString(), QStringLiteral("收到，谢谢\n好"));
    EXPECT_EQ(r.rows[0][1].toString(), QStringLiteral("+8613912345678"));
    EXPECT_EQ(r.rows[0][2].toString(), QStringLiteral("+8613912345678|260302100000|7"));
    EXPECT_EQ(act(*a, 4, 0, reply, {QStringLiteral("+8613912345678")}, QStringLiteral("+8613912345678|260302100000|7"))
                  .status,
              S_OK_);
    EXPECT_EQ(count("select count(*) from oa_sms where billstate = 3"), 1) << "the same key: a replay";

    const qint64 failed = queue("13800000001", "一");
    const qint64 sent = queue("13800000002", "二");
    ASSERT_EQ(taken(*a), failed);
    EXPECT_EQ(act(*a, 2, failed, QStringLiteral("网关") + nul + QStringLiteral("拒绝")).status, S_OK_);
    EXPECT_EQ(row(failed).state, 2);
    EXPECT_EQ(row(failed).result, QStringLiteral("网关拒绝"));
    ASSERT_EQ(taken(*a), sent);
    EXPECT_EQ(act(*a, 1, sent, QStringLiteral("12") + nul, {}, QStringLiteral("仅发出1/2条") + nul).status, S_OK_);
    EXPECT_EQ(row(sent).state, 1);
    EXPECT_EQ(row(sent).result, QStringLiteral("仅发出1/2条"));
    EXPECT_EQ(acc().scalar(QStringLiteral("select msgref from oa_sms where smsid = ?"), {sent}).toString(),
              QStringLiteral("12"));
    EXPECT_EQ(logLines(), lines) << fx->errorLogLines().join('\n').toStdString();
}

// The agent's calls carry request keys too, counted under the agent (operator -1): each
// of its writes sent again with its key is carried out once and answers as the first,
// and an operator's identical key is another call.
TEST_P(SmsAgentTest, AnAgentsWriteSentAgainWithItsKeyIsCarriedOutOnce)
{
    setKey(QStringLiteral("k"));
    Session *a = agent(QStringLiteral("k"));
    ASSERT_NE(a, nullptr);
    const qint64 first = queue("13800000001", "一");
    const qint64 second = queue("13800000002", "二");
    const struct Case {
        const char *what;
        char key;
        int flag;
        qint64 id;
        QString text;
        QStringList numbers;
        std::function<void()> check;
    } cases[] = {
        {"a take answers the message it took, and takes no other",
         't',
         5,
         0,
         {},
         {},
         [&] {
             EXPECT_EQ(row(first).state, 5);
             EXPECT_EQ(row(second).state, 0);
         }},
        {"a failure counts once", 'f', 2, first, "ERROR", {}, [&] { EXPECT_EQ(row(first).times, 1); }},
        {"a received message of no key is stored once",
         'r',
         4,
         0,
         "收到",
         {"+8613912345678"},
         [&] { EXPECT_EQ(count("select count(*) from oa_sms where billstate = 3"), 1); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Answer once = keyedAct(*a, c.key, c.flag, c.id, c.text, c.numbers);
        ASSERT_EQ(once.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        const Answer again = keyedAct(*a, c.key, c.flag, c.id, c.text, c.numbers);
        EXPECT_EQ(again.status, S_OK_);
        EXPECT_FALSE(again.fault);
        EXPECT_EQ(again.result, once.result);
        c.check();
    }
    EXPECT_EQ(keyedAct(*a, 't', 5).result.value(1).toLongLong(), first);
    EXPECT_EQ(count("select count(*) from aa_requestkey where rk_operator = -1"), 3);
    // An operator's call with a key the agent used is his own, and runs.
    QVariantList args{texts({"0", "0", "1", "三", "1", "0"}), texts({"13800000003"}), QVariant()};
    const Dispatcher::Outcome o =
        fx->dispatcher().invoke(fx->session(), OA_Mysms, args, QByteArray(wire::kRequestKeyBytes, 't'));
    EXPECT_EQ(o.status, S_OK_);
    EXPECT_EQ(count("select count(*) from oa_sms where mobile = '13800000003'"), 1);
}

// The agent asks for the next message every second all day. A take that finds the queue
// as it was writes nothing: no key of its own is kept, however many come, and a clerk's
// write whose answer was lost an hour before still answers as it did the first time.
TEST_P(SmsAgentTest, AnIdleQueueTakenAllDayKeepsNoKeysAndCrowdsOutNoAnswer)
{
    setKey(QStringLiteral("k"));
    Session *a = agent(QStringLiteral("k"));
    ASSERT_NE(a, nullptr);
    const auto keyed = [&](Session &s, const QByteArray &key, QVariantList args, QStringList *result = nullptr) {
        const Dispatcher::Outcome o = fx->dispatcher().invoke(s, OA_Mysms, args, key);
        if (result) {
            result->clear();
            for (const QVariant &e : args.value(2).toList())
                *result << e.toString();
        }
        return o.status;
    };
    const QVariantList queued{texts({"0", "0", "1", "明天上门", "1", "0"}), texts({"13800000001"}), QVariant()};
    const QByteArray clerksKey(wire::kRequestKeyBytes, 'c');
    QStringList first;
    ASSERT_EQ(keyed(fx->session(), clerksKey, queued, &first), S_OK_);
    const qint64 id = taken(*a);
    ASSERT_GT(id, 0);
    ASSERT_EQ(act(*a, 1, id, "1").status, S_OK_);
    const qint64 keysBefore = count("select count(*) from aa_requestkey");

    // More empty takes than the answers the server keeps, a second apart.
    const int polls = RequestAnswers::kKeptAnswers + 1;
    for (int i = 0; i < polls; ++i) {
        fx->clock().advance(1000);
        QByteArray key(wire::kRequestKeyBytes, 't');
        key.replace(0, 4, QByteArray::number(i, 36).rightJustified(4, '0'));
        QStringList r;
        ASSERT_EQ(keyed(*a, key, {texts({"5", "0", "0", "", "0", "0", ""}), texts({}), QVariant()}, &r), S_OK_) << i;
        ASSERT_EQ(r.value(1), QStringLiteral("0")) << i;
    }
    EXPECT_EQ(count("select count(*) from aa_requestkey"), keysBefore) << "the empty takes kept their keys";
    EXPECT_EQ(row(id).state, 1);

    QStringList again;
    EXPECT_EQ(keyed(fx->session(), clerksKey, queued, &again), S_OK_);
    EXPECT_EQ(again, first) << "the clerk's answer was pushed out by the agent's polls";
    EXPECT_EQ(count("select count(*) from oa_sms where mobile = '13800000001'"), 1);

    // A take that finds a message still keeps its key, and so does one that only frees an
    // expired claim.
    const qint64 next = queue("13800000002", "二");
    EXPECT_EQ(keyed(*a, QByteArray(wire::kRequestKeyBytes, 'n'),
                    {texts({"5", "0", "0", "", "0", "0", ""}), texts({}), QVariant()}),
              S_OK_);
    EXPECT_EQ(row(next).state, 5);
    advanceMinutes(16);
    acc().exec(QStringLiteral("update oa_sms set queuedate = ? where smsid = ?"),
               {fx->clock().now().addDays(-100), next});
    EXPECT_EQ(keyed(*a, QByteArray(wire::kRequestKeyBytes, 'e'),
                    {texts({"5", "0", "0", "", "0", "0", ""}), texts({}), QVariant()}),
              S_OK_);
    EXPECT_EQ(row(next).state, 4) << "freed, then given up past the window";
    EXPECT_EQ(count("select count(*) from aa_requestkey"), keysBefore + 2);
}

TEST_P(SmsAgentTest, AResendQueuesAfreshWithoutTheOldResult)
{
    setKey(QStringLiteral("k"));
    Session *a = agent(QStringLiteral("k"));
    ASSERT_NE(a, nullptr);
    const qint64 id = queue("13800000001", "重发");
    ASSERT_EQ(taken(*a), id);
    ASSERT_EQ(act(*a, 6, id, "网关拒绝").status, S_OK_);
    advanceMinutes(60);
    const QString where = QStringLiteral("smsid=%1").arg(id);
    ASSERT_EQ(simple(AA_Update1, {"oa_sms", "billstate=0,sendtimes=0", where, "smsid<0", where, "0", ""}).status, S_OK_)
        << fx->errorLogLines().join('\n').toStdString();
    const RowPacket r =
        acc().query(QStringLiteral("select billstate, sendtimes, sendresult, claimdate, queuedate, createdate from oa_sms "
                                   "where smsid = ?"),
                    {id});
    EXPECT_EQ(r.rows[0][0].toInt(), 0);
    EXPECT_EQ(r.rows[0][1].toInt(), 0);
    EXPECT_TRUE(r.rows[0][2].isNull());
    EXPECT_TRUE(r.rows[0][3].isNull());
    EXPECT_EQ(r.rows[0][4].toDateTime().time(), QTime(11, 0)) << "queued again now";
    EXPECT_EQ(r.rows[0][5].toDateTime().time(), QTime(10, 0));
    EXPECT_EQ(taken(*a), id);
}

INSTANTIATE_TEST_SUITE_P(Backends, SmsAgentTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
