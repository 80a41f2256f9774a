// The office methods on both backends: internal notices end to end (send, fetch,
// mark read, a refused receiver, a lost connection), the SMS queue's pieces and rows,
// shared documents with their files, attendance and salary through rules of the
// tests, and saved user statements (what runs, what is refused, the row cap).
#include "common/protocol.h"
#include "common/wire.h"
#include "server/core/dispatcher.h"
#include "server/core/servicerules.h"
#include "server/core/testing/methodtest.h"
#include "server/core/testing/serverfixture.h"

#include <QDir>
#include <QSqlDatabase>
#include <QFile>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::ServerFixture;
using vendrel::server::testing::texts;

namespace {

class OfficeTest : public MethodTest {
protected:
    void prepare() override
    {
        keepFilesInHome();
        // Two operators, 2 and 3.
        for (const char *name : {"张三", "李四"})
            fx->account().exec(
                QStringLiteral(
                    "insert into aa_staff (tablecode, name, loginpwd, loginflag) values (?, ?, 'secret', 1)"),
                {QString::fromUtf8(name), QString::fromUtf8(name)});
    }
    void TearDown() override
    {
        qunsetenv("VENDREL_MYQUERY_MAX_ROWS");
        qunsetenv("VENDREL_MYQUERY_TIMEOUT_MS");
        qunsetenv("VENDREL_MYQUERY_MAX_BYTES");
        MethodTest::TearDown();
    }
    Answer notice(int action, const QString &title, const QString &content, const QStringList &receivers, int id = 0)
    {
        return call(OA_OPnotice, {texts({QString::number(action), "1", title, content,
                                         QString::number(receivers.size()), QString::number(id), ""}),
                                  texts(receivers), QVariant()});
    }

};

TEST_P(OfficeTest, NoticesAreSentFetchedAndMarkedRead)
{
    // The client doubles quotes for SQL literals; the notice keeps the text as typed.
    Answer a = notice(0, "it''s", "周会''改到三点", {"2", "1", "3"});
    ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(a.result.size(), 8);
    EXPECT_EQ(a.result[6], QString());
    EXPECT_EQ(count("select count(*) from oa_notice where flag = 1"), 3);
    EXPECT_EQ(count("select count(*) from oa_notice where flag = 0 and senderid = 1"), 3);

    // The session's operator (1) fetches his notice, whatever id the request names.
    a = call(OA_OPnotice, {texts({"2", "2", "", "", "1", "0", ""}), texts({"2"}), QVariant()});
    ASSERT_EQ(a.status, S_OK_);
    EXPECT_EQ(a.result[0], QStringLiteral("it's"));
    EXPECT_EQ(a.result[1], QStringLiteral("周会'改到三点"));
    EXPECT_EQ(a.result[2], QStringLiteral("1"));
    EXPECT_EQ(a.result[3], QStringLiteral("系统管理员"));
    EXPECT_EQ(a.result[4].size(), 19) << a.result[4].toStdString();
    EXPECT_EQ(a.result[6], QString());
    const QString id = a.result[5];

    a = notice(1, "", "", {"1"}, id.toInt());
    EXPECT_EQ(a.status, S_OK_);
    EXPECT_EQ(count("select count(*) from oa_notice where flag = 1 and state = 1 and recdate is not null"), 1);

    // Nothing waiting: failure with an empty message and no log line.
    const int lines = logLines();
    a = notice(2, "", "", {"1"});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result[6], QString());
    EXPECT_EQ(logLines(), lines);
    // Another operator's notice cannot be marked read by this one.
    const QString other = QString::number(count("select noticeid from oa_notice where recerid = 2 and flag = 1"));
    a = notice(1, "", "", {"1"}, other.toInt());
    EXPECT_EQ(a.status, E_FAIL_);

    // n = 0 runs nothing and succeeds.
    a = notice(0, "t", "c", {});
    EXPECT_EQ(a.status, S_OK_);
}

// The send dialog lists the operators: a receiver not on file, a member who does not
// log in, or one who was stopped, is refused with a message of its own, and the notice
// goes to nobody.
TEST_P(OfficeTest, ARefusedReceiverSendsToNobody)
{
    // A member who does not log in, 4.
    ASSERT_EQ(fx->account().insert(QStringLiteral("insert into aa_staff (tablecode, name) values ('W', '王五')"), {},
                                   QStringLiteral("staffid")),
              4);
    const qint64 before = count("select count(*) from oa_notice");
    for (const QStringList &receivers :
         {QStringList{"2", "999", "3"}, QStringList{"2", "3", "999"}, QStringList{"2", "4", "3"}, QStringList{"4"}}) {
        SCOPED_TRACE(receivers.join(',').toStdString());
        const Answer a = notice(0, "t", "c", receivers);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result[6], QStringLiteral("收件人不存在，请重新选择！"));
        EXPECT_EQ(count("select count(*) from oa_notice"), before);
    }
    // He is made an operator: the same notice goes.
    fx->account().exec(QStringLiteral("update aa_staff set loginflag = 1 where staffid = 4"));
    EXPECT_EQ(notice(0, "t", "c", {"2", "4", "3"}).status, S_OK_);
    EXPECT_EQ(count("select count(*) from oa_notice where flag = 1"), 3);
    // He leaves and is stopped, his login kept: he logs in no more to read what is sent
    // him, so a notice to him is refused by name, and the others' go only without him.
    fx->account().exec(QStringLiteral("update aa_staff set useflag = 1 where staffid = 4"));
    const qint64 sent = count("select count(*) from oa_notice");
    for (const QStringList &receivers : {QStringList{"4"}, QStringList{"2", "4", "3"}}) {
        SCOPED_TRACE(receivers.join(',').toStdString());
        const Answer a = notice(0, "t", "c", receivers);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result[6], QStringLiteral("收件人已停用，请重新选择！"));
        EXPECT_EQ(count("select count(*) from oa_notice"), sent);
    }
    EXPECT_EQ(notice(0, "t", "c", {"2", "3"}).status, S_OK_);
    EXPECT_EQ(count("select count(*) from oa_notice where recerid = 4"), 2);
    // A title longer than its column is a failure, logged.
    const int lines = logLines();
    const Answer a = notice(0, QString(40, QChar(0x4E00)), "c", {"2"});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(logLines(), lines + 1);
    EXPECT_TRUE(fx->errorLogLines().last().contains(QStringLiteral("错误代码：10022")));
}

// A receiver named more than once in one send (a list ticked twice, a request made by
// hand) gets the message once, and the sender keeps one copy of it per receiver: two
// unread copies would pop up twice and stay twice in his inbox.
TEST_P(OfficeTest, AReceiverNamedTwiceGetsTheMessageOnce)
{
    const Answer a = notice(0, "t", "c", {"2", "3", "2", "2", "3"});
    ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    for (const int receiver : {2, 3}) {
        SCOPED_TRACE(receiver);
        EXPECT_EQ(count("select count(*) from oa_notice where flag = 1 and recerid = ?", {receiver}), 1);
        EXPECT_EQ(count("select count(*) from oa_notice where flag = 0 and senderid = 1 and recerid = ?", {receiver}),
                  1);
    }
}

// A read or a fetch is the session's operator's own, once, whatever count of receivers
// the request gives: with none it marked nothing (or fetched nothing) and answered
// success, and with more than it sends it failed as a broken request.
TEST_P(OfficeTest, AReadOrAFetchActsOnceWhateverTheCount)
{
    for (const QString &n : {QStringLiteral("0"), QStringLiteral("3")}) {
        SCOPED_TRACE(n.toStdString());
        fx->account().exec(QStringLiteral("delete from oa_notice"));
        ASSERT_EQ(notice(0, "t", "c", {"1"}).status, S_OK_);
        Answer a = call(OA_OPnotice, {texts({"2", "1", "", "", n, "0", ""}), texts({"1"}), QVariant()});
        ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        const QString id = a.result[5];
        EXPECT_EQ(id, QString::number(count("select noticeid from oa_notice where flag = 1")));
        EXPECT_EQ(a.result[0], QStringLiteral("t"));
        a = call(OA_OPnotice, {texts({"1", "1", "", "", n, id, ""}), texts({"1"}), QVariant()});
        EXPECT_EQ(a.status, S_OK_);
        EXPECT_EQ(count("select count(*) from oa_notice where flag = 1 and state = 1"), 1);
        // Nothing waiting any more: the fetch says so.
        a = call(OA_OPnotice, {texts({"2", "1", "", "", n, "0", ""}), texts({"1"}), QVariant()});
        EXPECT_EQ(a.status, E_FAIL_);
    }
}

// The program fetches the next unread notice every 30 seconds, the same one again while
// its pop-up stays open: a fetch keeps no request key of its own, however often it
// comes, and the send and the read, which write, keep theirs.
TEST_P(OfficeTest, AFetchOfANoticeKeepsNoRequestKey)
{
    const auto keyed = [&](char key, int action, const QString &id, QStringList *result = nullptr) {
        QVariantList args{texts({QString::number(action), "1", "t", "c", "1", id, ""}), texts({"1"}), QVariant()};
        const Dispatcher::Outcome o =
            fx->dispatcher().invoke(fx->session(), OA_OPnotice, args, QByteArray(wire::kRequestKeyBytes, key));
        if (result) {
            result->clear();
            for (const QVariant &e : args.value(2).toList())
                *result << e.toString();
        }
        return o.status;
    };
    ASSERT_EQ(keyed('s', 0, "0"), S_OK_);
    const qint64 keys = count("select count(*) from aa_requestkey");
    EXPECT_EQ(keys, 1);
    QStringList fetched;
    for (char key : {'a', 'b', 'c'}) {
        SCOPED_TRACE(key);
        ASSERT_EQ(keyed(key, 2, "0", &fetched), S_OK_);
        EXPECT_EQ(fetched.value(0), QStringLiteral("t"));
    }
    EXPECT_EQ(count("select count(*) from aa_requestkey"), keys) << "each fetch kept its key";
    ASSERT_EQ(keyed('r', 1, fetched.value(5)), S_OK_);
    EXPECT_EQ(count("select count(*) from oa_notice where flag = 1 and state = 1"), 1);
    EXPECT_EQ(count("select count(*) from aa_requestkey"), keys + 1);
    // Nothing waiting any more: the fetch says so, keyed or not.
    EXPECT_EQ(keyed('d', 2, "0"), E_FAIL_);
}

TEST_P(OfficeTest, ALostAccountConnectionIsOpenedAgain)
{
    notice(0, "t", "c", {"1"});
    // The next call meets a connection that went away underneath.
    auto &reg = ProcedureRegistry::instance();
    const ProcFn original = *reg.find(QStringLiteral("oa_opnotice"));
    reg.add(QStringLiteral("oa_opnotice"), [](ProcCall &p) -> int {
        p.db.raw().close();
        throw db::DbError(db::DbError::Kind::Connection, QStringLiteral("连接失败"));
    });
    const int lines = logLines();
    Answer a = notice(2, "", "", {"1"});
    reg.add(QStringLiteral("oa_opnotice"), original);
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(logLines(), lines + 1);
    EXPECT_TRUE(fx->errorLogLines().last().contains(QStringLiteral("错误代码：10022")));
    ASSERT_TRUE(fx->session().hasAccount());
    EXPECT_TRUE(fx->account().ping());
    a = notice(2, "", "", {"1"});
    EXPECT_EQ(a.status, S_OK_);
    EXPECT_EQ(a.result[0], QStringLiteral("t"));
}

TEST_P(OfficeTest, SmsTextsAreQueuedWholeOncePerNumber)
{
    // The agent sends a long text as joined parts: the queue keeps it whole, one row per number.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two UTF-16 units
    struct Case {
        QString text;
        QStringList numbers;
    };
    const QList<Case> cases = {
        {QString(70, QLatin1Char('a')), {"13800000001", "13800000002"}},
        {QString(150, QChar(0x77ED)), {"13800000003"}},
        {QString(498, QLatin1Char('d')) + emoji, {"13800000005", "13800000006"}},
        {QString(), {"13800000006"}},
    };
    for (const Case &cs : cases) {
        fx->account().exec(QStringLiteral("delete from oa_sms"));
        const Answer a = call(OA_Mysms, {texts({"0", "0", QString::number(cs.numbers.size()), cs.text, "99", "0"}),
                                         texts(cs.numbers), QVariant()});
        ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        const RowPacket rows = fx->account().query(
            QStringLiteral("select mobile, content, billstate, sendtimes, opid, createdate, queuedate from oa_sms "
                           "order by smsid"));
        ASSERT_EQ(rows.rows.size(), cs.text.isEmpty() ? 0 : cs.numbers.size()) << cs.text.size();
        for (int i = 0; i < rows.rows.size(); ++i) {
            const auto &r = rows.rows[i];
            EXPECT_EQ(r[0].toString(), cs.numbers[i]);
            EXPECT_EQ(r[1].toString(), cs.text);
            EXPECT_EQ(r[2].toInt(), 0);
            EXPECT_EQ(r[3].toInt(), 0);
            EXPECT_EQ(r[4].toInt(), 1) << "the session's operator queues";
            EXPECT_FALSE(r[5].isNull());
            EXPECT_EQ(r[6], r[5]) << "queued now, sent in the order of queuing";
        }
    }
}

// The channel a message went through (billtype) is the SMS agent's to write: a queued
// message has none yet, whatever kind the client names.
TEST_P(OfficeTest, AQueuedMessageHasNoChannelYet)
{
    fx->account().exec(QStringLiteral("delete from oa_sms"));
    const Answer a = call(OA_Mysms, {texts({"0", "0", "1", "hello", "1", "1"}), texts({"13800000001"}), QVariant()});
    ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(count("select count(*) from oa_sms where billtype = 0 and billstate = 0"), 1);
}

TEST_P(OfficeTest, SmsQueueFailuresQueueNothing)
{
    fx->account().exec(QStringLiteral("delete from oa_sms"));
    const int lines = logLines();
    Answer a = call(OA_Mysms, {texts({"0", "0", "3", "hello", "1", "0"}), texts({"1", "2"}), QVariant()});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result[0], QStringLiteral("发送短信失败！"));
    EXPECT_EQ(count("select count(*) from oa_sms"), 0);
    ASSERT_EQ(logLines(), lines + 1);
    EXPECT_TRUE(fx->errorLogLines().last().contains(QStringLiteral("错误代码：10037")));
    // The agent's result flags do not come from clients.
    a = call(OA_Mysms, {texts({"1", "5", "1", "x", "1", "0"}), texts({"1"}), QVariant()});
    EXPECT_EQ(a.status, E_FAIL_);
    // A number longer than its column (20 bytes, a Chinese character two) refuses the
    // whole call with what is wrong, in one log line.
    for (const QString &number : {QString(21, QLatin1Char('9')), QStringLiteral("13912345678张先生的手机")}) {
        const int at = logLines();
        a = call(OA_Mysms, {texts({"0", "0", "2", "hi", "1", "0"}), texts({"1", number}), QVariant()});
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result[0], QStringLiteral("目标号码太长，请重新输入！"));
        EXPECT_EQ(logLines(), at + 1);
        EXPECT_EQ(count("select count(*) from oa_sms"), 0);
    }
    a = call(OA_Mysms, {texts({"0", "0", "1", "hi", "1", "0"}), texts({QString(20, QLatin1Char('9'))}), QVariant()});
    EXPECT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(count("select count(*) from oa_sms"), 1);
    fx->account().exec(QStringLiteral("delete from oa_sms"));
    // A text longer than the queue's column is refused whole, with one log line.
    const int before = logLines();
    a = call(OA_Mysms, {texts({"0", "0", "1", QString(501, QChar(0x77ED)), "1", "0"}), texts({"13800000001"}), QVariant()});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result[0], QStringLiteral("发送短信失败！"));
    EXPECT_EQ(logLines(), before + 1);
    EXPECT_EQ(count("select count(*) from oa_sms"), 0);
}

// A number is queued without the blanks around it; a blank one among the numbers (an
// empty list cell, a box of blanks) refuses the whole call by name, queueing nothing.
TEST_P(OfficeTest, SmsNumbersAreQueuedTrimmedAndABlankOneRefusesTheCall)
{
    const struct {
        QStringList numbers;
        QStringList queued; // empty: refused
    } cases[] = {
        {{" 13800000001", "13800000002\t "}, {"13800000001", "13800000002"}},
        {{"13800000001", ""}, {}},
        {{"   ", "13800000001"}, {}},
        {{"13800000001", "\t"}, {}},
    };
    for (const auto &cs : cases) {
        SCOPED_TRACE(cs.numbers.join('|').toStdString());
        fx->account().exec(QStringLiteral("delete from oa_sms"));
        const int lines = logLines();
        const Answer a = call(OA_Mysms, {texts({"0", "0", QString::number(cs.numbers.size()), "机器已修好", "1", "0"}),
                                         texts(cs.numbers), QVariant()});
        const RowPacket rows = fx->account().query(QStringLiteral("select mobile from oa_sms order by smsid"));
        QStringList mobiles;
        for (const auto &r : rows.rows)
            mobiles << r[0].toString();
        EXPECT_EQ(mobiles, cs.queued);
        if (cs.queued.isEmpty()) {
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_EQ(a.result[0], QStringLiteral("目标号码不能为空，请重新输入！"));
            EXPECT_LE(logLines(), lines + 1);
        } else {
            EXPECT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        }
    }
}

// A number the list holds twice gets the message once, as first written: two contacts of
// one household, a number typed once with its hyphens and once without, in full-width
// digits. Numbers that dial otherwise each get theirs.
TEST_P(OfficeTest, ANumberListedTwiceIsQueuedOnce)
{
    const struct {
        QStringList numbers;
        QStringList queued;
    } cases[] = {
        {{"13800000001", "13800000001"}, {"13800000001"}},
        {{"13800000001", " 13800000001 ", "13800000002", "13800000001"}, {"13800000001", "13800000002"}},
        {{"138-0000-0001", "13800000001", "(138) 0000 0001"}, {"138-0000-0001"}},
        {{"１３８００００００01", "13800000001"}, {"１３８００００００01"}},
        {{"13800000001", "13800000002", "13800000003"}, {"13800000001", "13800000002", "13800000003"}},
        {{"+8613800000001", "13800000001"}, {"+8613800000001", "13800000001"}},
    };
    for (const auto &cs : cases) {
        SCOPED_TRACE(cs.numbers.join('|').toStdString());
        fx->account().exec(QStringLiteral("delete from oa_sms"));
        const Answer a = call(OA_Mysms, {texts({"0", "0", QString::number(cs.numbers.size()), "机器已修好", "1", "0"}),
                                         texts(cs.numbers), QVariant()});
        ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        QStringList mobiles;
        for (const auto &r : fx->account().query(QStringLiteral("select mobile from oa_sms order by smsid")).rows)
            mobiles << r[0].toString();
        EXPECT_EQ(mobiles, cs.queued);
    }
}

// A text of blanks and line breaks alone is refused as no text, queueing nothing, with one
// log line; blanks around a text go as sent.
TEST_P(OfficeTest, ABlankSmsTextIsRefused)
{
    const struct {
        QString text;
        bool queued;
    } cases[] = {{QStringLiteral(" "), false},
                 {QStringLiteral("\r\n\t"), false},
                 {QStringLiteral("\u3000"), false},
                 {QStringLiteral(" 明天上门 "), true}};
    for (const auto &cs : cases) {
        SCOPED_TRACE(cs.text.toStdString());
        fx->account().exec(QStringLiteral("delete from oa_sms"));
        const int lines = logLines();
        const Answer a =
            call(OA_Mysms, {texts({"0", "0", "1", cs.text, "1", "0"}), texts({"13800000001"}), QVariant()});
        if (cs.queued) {
            EXPECT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
            EXPECT_EQ(fx->account().scalar(QStringLiteral("select content from oa_sms")).toString(), cs.text);
            continue;
        }
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result[0], QStringLiteral("发送内容不能为空，请重新输入！"));
        EXPECT_EQ(count("select count(*) from oa_sms"), 0);
        EXPECT_LE(logLines(), lines + 1);
    }
}

// A number that no modem or gateway would send (a letter O typed for a 0, a name, a
// plus inside it) is refused by name at once, queueing nothing, rather than answered
// "queued" and given up by the SMS agent later. Blanks, hyphens and brackets between the
// digits, a leading plus and full-width forms are how numbers are written: they go as
// typed.
TEST_P(OfficeTest, ANumberThatIsNoNumberIsRefusedWhenQueued)
{
    const struct {
        const char *number;
        bool queued;
    } cases[] = {
        {"13800000001", true},
        {"138-0000-0001", true},
        {"+86 138 0000 0001", true},
        {"(0755) 1234567", true},
        {"１３８００００００01", true},
        {"＋8613800000001", true},
        {"1380000000O", false},
        {"张先生", false},
        {"abc", false},
        {"138+00000001", false},
        {"++8613800000001", false},
        {"13800000001#", false},
        {"-()", false},
    };
    for (const auto &cs : cases) {
        SCOPED_TRACE(cs.number);
        fx->account().exec(QStringLiteral("delete from oa_sms"));
        const int lines = logLines();
        // The number second, behind a good one: a refusal queues neither.
        const Answer a = call(OA_Mysms, {texts({"0", "0", "2", "机器已修好", "1", "0"}),
                                         texts({"13900000009", QString::fromUtf8(cs.number)}), QVariant()});
        if (cs.queued) {
            EXPECT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
            EXPECT_EQ(count("select count(*) from oa_sms where mobile = ?", {QString::fromUtf8(cs.number)}), 1);
            EXPECT_EQ(count("select count(*) from oa_sms"), 2);
        } else {
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_EQ(a.result[0], QStringLiteral("目标号码不正确，请重新输入！"));
            EXPECT_EQ(count("select count(*) from oa_sms"), 0);
            EXPECT_LE(logLines(), lines + 1);
        }
    }
}

TEST_P(OfficeTest, SharedDocumentsKeepTheirFiles)
{
    const QByteArray bytes(10240, 'x');
    const QString columns = QStringLiteral("opid,opdate,filename,filetype,filesize,sharename,shareuser,remark");
    const QString values = QStringLiteral("1,'2013-11-13 09:30:00','REPORT.DOC','.DOC','10K','周报','',''");
    Answer a = call(OA_ShareDoc, {texts({"0", columns, values, "C:\\docs\\REPORT.DOC", "0"}), QVariant(bytes), QVariant()});
    ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    const QString id = a.result[1];
    EXPECT_GT(id.toInt(), 0);
    EXPECT_EQ(fx->account().scalar(QStringLiteral("select filename from oa_sharedoc where sharedocid = ?"), {id}).toString(),
              QStringLiteral("REPORT.DOC"));
    // Read back as a document of kind 4.
    Answer v = call(AA_ViewPic, {texts({"4", id}), QVariant(), QVariant()});
    ASSERT_EQ(v.status, S_OK_);
    EXPECT_EQ(v.result[0], QStringLiteral("1"));
    EXPECT_EQ(v.args[1].toByteArray(), bytes);

    // A second document of the same name keeps its own file.
    a = call(OA_ShareDoc, {texts({"0", columns, values, "REPORT.DOC", "0"}), QVariant(QByteArray("other")), QVariant()});
    ASSERT_EQ(a.status, S_OK_);
    v = call(AA_ViewPic, {texts({"4", id}), QVariant(), QVariant()});
    EXPECT_EQ(v.args[1].toByteArray(), bytes);

    // Change touches the row only.
    a = call(OA_ShareDoc, {texts({"1", "", "remark='新版'", "", id}), QVariant(QByteArray()), QVariant()});
    EXPECT_EQ(a.status, S_OK_);
    EXPECT_EQ(fx->account().scalar(QStringLiteral("select remark from oa_sharedoc where sharedocid = ?"), {id}).toString(),
              QStringLiteral("新版"));

    // Delete removes row and file.
    a = call(OA_ShareDoc, {texts({"2", "", "", "REPORT.DOC", id}), QVariant(), QVariant()});
    EXPECT_EQ(a.status, S_OK_);
    v = call(AA_ViewPic, {texts({"4", id}), QVariant(), QVariant()});
    EXPECT_EQ(v.result[0], QStringLiteral("0"));

    // Refused: a bad name, a SET list the gate refuses; answers carry id 0.
    a = call(OA_ShareDoc, {texts({"0", columns, values, "..", "0"}), QVariant(bytes), QVariant()});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result[0], QStringLiteral("保存失败！"));
    a = call(OA_ShareDoc, {texts({"1", "", "remark=(select loginpwd from aa_staff)", "", "1"}), QVariant(), QVariant()});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result, (QStringList{"保存失败！", "0", ""}));
    a = call(OA_ShareDoc, {texts({"3", "", "", "", "1"}), QVariant(), QVariant()});
    EXPECT_EQ(a.result[0], QStringLiteral("删除失败！"));
}

TEST_P(OfficeTest, AttendanceAndSalaryGoThroughTheirRules)
{
    QStringList seen;
    int answer = 0;
    QString message;
    auto record = [&](ProcCall &p) {
        QStringList parts;
        for (const char *k : {"@iFlag", "@staffid", "@strPWD", "@iTbid", "@absenceid", "@dAmount", "@strBZ", "@iOperatorid",
                              "@iYear", "@iMonth"})
            if (p.has(QString::fromLatin1(k)))
                parts << p.text(QString::fromLatin1(k));
        seen << parts.join(QLatin1Char(','));
        p.db.exec(QStringLiteral("insert into oa_notice (title) values ('mark')"));
        p.message = message;
        return answer;
    };
    servicerules::ScopedRule sign(QStringLiteral("oa_checkingin_sign"), record),
        pass(QStringLiteral("oa_checkingin_pass"), record), del(QStringLiteral("oa_checkingin_delete"), record),
        today(QStringLiteral("oa_checkingin_today"), record), salary(QStringLiteral("oa_calcsalary"), record);

    Answer a = call(OA_Checkingin, {texts({"1", "0", "12", "pa''ss"}), QVariant()});
    EXPECT_EQ(a.status, S_OK_);
    EXPECT_EQ(seen.last(), QStringLiteral("0,12,pa''ss")) << "passwords travel as typed";
    a = call(OA_Checkingin, {texts({"2", "301", "4", "50.5", "病假", "7"}), QVariant()});
    EXPECT_EQ(seen.last(), QStringLiteral("301,4,50.5,病假,1"));

    answer = 1;
    const qint64 marks = count("select count(*) from oa_notice where title = 'mark'");
    const struct {
        QStringList request;
        QString text;
    } refused[] = {{{"1", "0", "12", "x"}, "考勤签到失败！"},
                   {{"2", "301", "4", "1", "", "7"}, "缺勤审核失败！"},
                   {{"3", "301", "7"}, "缺勤删除失败！"},
                   {{"0", "0", "0", ""}, ""}};
    const int lines = logLines();
    for (const auto &r : refused) {
        a = call(OA_Checkingin, {texts(r.request), QVariant()});
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result[0], r.text);
    }
    message = QStringLiteral("密码错误！");
    a = call(OA_Checkingin, {texts({"1", "0", "12", "x"}), QVariant()});
    EXPECT_EQ(a.result[0], QStringLiteral("密码错误！"));
    EXPECT_EQ(count("select count(*) from oa_notice where title = 'mark'"), marks) << "refusals are rolled back";
    EXPECT_EQ(logLines(), lines) << "refusals are not logged";

    // An unknown action runs nothing.
    seen.clear();
    a = call(OA_Checkingin, {texts({"6"}), QVariant()});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_TRUE(seen.isEmpty());

    answer = 0;
    QVariantList args{2013, 11};
    EXPECT_EQ(fx->call(OA_CreateSalary, args).status, S_OK_);
    EXPECT_EQ(seen.last(), QStringLiteral("2013,11"));
    answer = 1;
    EXPECT_EQ(fx->call(OA_CreateSalary, args).status, E_FAIL_);
}

// A saved statement is free SQL that no data scope can narrow: an operator who is not an
// administrator runs it only with 2403002 and nothing restricting his rows or columns;
// a restriction of what he may do keeps him in.
TEST_P(OfficeTest, SavedStatementsRunOnlyForOperatorsWithoutAScope)
{
    const QString id = QString::number(fx->account().insert(
        QStringLiteral("insert into oa_myquery (name, mysql) values ('q', 'select name from aa_staff')"), {},
        QStringLiteral("myqueryid")));
    const qint64 department =
        fx->account().insert(QStringLiteral("insert into aa_department (name) values ('售后部')"), {}, "departmentid");
    const qint64 store =
        fx->account().insert(QStringLiteral("insert into aa_store (name) values ('一仓')"), {}, "storeid");
    const qint64 bound = operatorWith({"2403002"});
    acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {bound, department});
    const qint64 inStore = operatorWith({"2403002"});
    acc().exec("insert into aa_staffstore (staffid, storeid) values (?, ?)", {inStore, store});
    struct Case {
        const char *who;
        qint64 staff;
        bool runs;
    };
    const Case cases[] = {
        {"free with the right", operatorWith({"2403002"}), true},
        {"granting 2702502 limits nothing", operatorWith({"2403002", "2702502"}), true},
        {"restricted in what he does, not in what he sees",
         operatorWith({"2403002", "2700402", "2700602", "2702102", "2702202", "2702402"}), true},
        {"own service work only", operatorWith({"2403002", "2700302"}), false},
        {"payables hidden", operatorWith({"2403002", "2701602"}), false},
        {"installation margins hidden", operatorWith({"2403002", "2701902"}), false},
        {"repair margins hidden", operatorWith({"2403002", "2702002"}), false},
        {"without the right", operatorWith({}), false},
        {"own business only", operatorWith({"2403002", "2700202"}), false},
        {"cost prices hidden", operatorWith({"2403002", "2702602"}), false},
        {"promotional-visit reminders hidden", operatorWith({"2403002", "2702302"}), false},
        {"bound to a department", bound, false},
        {"bound to a store", inStore, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.who);
        actAs(c.staff);
        fx->session().queryClt = RowPacket();
        const int lines = logLines();
        const Answer a = call(OA_MyQuery, {texts({id, "0", "211", "1", ""}), QVariant()});
        EXPECT_EQ(a.status, c.runs ? S_OK_ : E_FAIL_);
        EXPECT_EQ(fx->session().queryClt.rows.isEmpty(), !c.runs);
        EXPECT_EQ(logLines(), lines + (c.runs ? 0 : 1));
    }
    actAs(1, true);
}

// A saved statement reads no more than the operator's lists show him: not the notices
// sent between others, nor another's private notes, nor the tables of lists closed to
// him (the salary sheet, the commission lines), nor the staff's pay without the staff
// directory's right. What his lists show him whole runs as before.
TEST_P(OfficeTest, SavedStatementsReadOnlyWhatTheOperatorsListsShowHim)
{
    auto &db = fx->account();
    const qint64 writer = operatorWith({}), reader = operatorWith({});
    db.exec(QStringLiteral("insert into oa_notice (flag, senderid, recerid, title, content, state) "
                           "values (1, ?, ?, '私信', '只给他看', 0), (0, ?, ?, '私信', '只给他看', 0)"),
            {writer, reader, writer, reader});
    db.exec(QStringLiteral("insert into oa_note (opid, title, content, flag) values (?, '私记', '不公开', 0)"),
            {writer});
    db.exec(QStringLiteral("insert into oa_salary (staffid, iyear, imonth, absepay) values (?, 2026, 11, 3000)"),
            {writer});
    db.exec(QStringLiteral("update aa_staff set absepay = 3000 where staffid = ?"), {writer});
    db.exec(QStringLiteral("insert into aa_dispatchdetail (billtype, referbilltype, staffid, amount) "
                           "values (1, 20, ?, 100)"),
            {writer});
    auto run = [&](const QString &sql) {
        const QString id =
            QString::number(db.insert(QStringLiteral("insert into oa_myquery (name, mysql) values ('q', ?)"), {sql},
                                      QStringLiteral("myqueryid")));
        fx->session().queryClt = RowPacket();
        return call(OA_MyQuery, {texts({id, "0", "211", "1", ""}), QVariant()});
    };
    const struct {
        const char *sql;
        QStringList codes;
        bool runs;
    } cases[] = {
        {"select title, content from oa_notice", {"2403002"}, false},
        {"select a.name, b.content from aa_staff a join oa_notice b on b.recerid = a.staffid", {"2403002"}, false},
        {"select name from aa_staff where staffid in (select recerid from oa_notice)", {"2403002"}, false},
        {"select title, content from oa_note", {"2403002"}, false},
        {"select staffid, absepay from oa_salary", {"2403002"}, false},
        {"select staffid, absepay from oa_salary", {"2403002", "2401802"}, true},
        {"select staffid, amount from aa_dispatchdetail", {"2403002"}, false},
        {"select staffid, amount from aa_dispatchdetail", {"2403002", "2401602"}, true},
        {"select name, absepay from aa_staff", {"2403002"}, false},
        {"select name, absepay from aa_staff", {"2403002", "0101702"}, true},
        {"select name from aa_staff", {"2403002"}, true},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1: %2").arg(++n).arg(QString::fromUtf8(c.sql)).toStdString());
        actAs(operatorWith(c.codes));
        const Answer a = run(QString::fromUtf8(c.sql));
        EXPECT_EQ(a.status, c.runs ? S_OK_ : E_FAIL_) << fx->errorLogLines().join('\n').toStdString();
        if (!c.runs)
            EXPECT_TRUE(fx->session().queryClt.rows.isEmpty());
    }
    // Stars leave out the pay the operator may not read.
    actAs(operatorWith({"2403002"}));
    ASSERT_EQ(run(QStringLiteral("select * from aa_staff")).status, S_OK_)
        << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(fx->session().queryClt.fieldIndex(QStringLiteral("absepay")), -1);
    EXPECT_GE(fx->session().queryClt.fieldIndex(QStringLiteral("name")), 0);
    // An administrator reads them all.
    actAs(1, true);
    EXPECT_EQ(run(QStringLiteral("select title, content from oa_notice")).status, S_OK_);
    EXPECT_EQ(fx->session().queryClt.rows.size(), 2);
}

TEST_P(OfficeTest, SavedStatementsRunReadOnlyThroughTheGate)
{
    auto &db = fx->account();
    auto save = [&](const QString &sql) {
        return QString::number(db.insert(QStringLiteral("insert into oa_myquery (name, mysql) values ('q', ?)"), {sql},
                                         QStringLiteral("myqueryid")));
    };
    auto run = [&](const QString &sql) { return call(OA_MyQuery, {texts({save(sql), "0", "211", "1", ""}), QVariant()}); };

    struct Accepted {
        const char *sql;
        int rows;
        int columns;
    };
    const Accepted accepted[] = {
        {"select a.name, a.staffid from aa_staff a where a.name like '%三%'", 1, 2},
        {"select count(*) as 人数, max(staffid) top_id from aa_staff", 1, 2},
        {"select a.name 姓名, count(b.noticeid) n from aa_staff a left join oa_notice b on b.recerid = a.staffid "
         "group by a.name order by 2 desc, 姓名",
         3, 2},
        {"select top 2 name from aa_staff order by staffid", 2, 1},
        {"select distinct useflag from aa_staff", 1, 1},
        {"select 名称 = a.name, convert(varchar(10), getdate(), 23) as 今天 from aa_staff a where a.staffid = 1", 1, 2},
    };
    for (const auto &c : accepted) {
        const Answer a = run(QString::fromUtf8(c.sql));
        ASSERT_EQ(a.status, S_OK_) << c.sql << "\n" << fx->errorLogLines().join('\n').toStdString();
        EXPECT_EQ(a.result.size(), 3);
        EXPECT_EQ(fx->session().queryClt.rows.size(), c.rows) << c.sql;
        EXPECT_EQ(fx->session().queryClt.fields.size(), c.columns) << c.sql;
    }
    // A sum of money as the cents it is on both backends (SQLite's binary fractions made
    // 0.30000000000000004 of 0.1 and 0.2), also when the first row's sum is whole.
    db.exec(QStringLiteral("insert into aa_company (name, startar) values ('甲', 100), ('乙', 0.1), ('乙', 0.2)"));
    {
        const Answer sums =
            run(QStringLiteral("select name, sum(startar) as ar, count(*) as n from aa_company where startar > 0 "
                               "group by name order by 2 desc"));
        ASSERT_EQ(sums.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        const std::optional<RowPacket> sent = RowPacket::fromCbor(fx->session().queryClt.toCbor());
        ASSERT_TRUE(sent.has_value());
        ASSERT_EQ(sent->rows.size(), 2);
        EXPECT_EQ(sent->value(0, QStringLiteral("ar")).toDouble(), 100.0);
        EXPECT_EQ(sent->value(1, QStringLiteral("ar")).toDouble(), 0.3);
    }
    // * and a table's star leave the hidden columns out.
    Answer a = run(QStringLiteral("select * from aa_staff"));
    ASSERT_EQ(a.status, S_OK_);
    EXPECT_EQ(fx->session().queryClt.fieldIndex(QStringLiteral("loginpwd")), -1);
    EXPECT_GE(fx->session().queryClt.fieldIndex(QStringLiteral("name")), 0);
    a = run(
        QStringLiteral("select a.*, b.title as [标题] from aa_staff a left join oa_notice b on b.recerid = a.staffid"));
    ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(fx->session().queryClt.fieldIndex(QStringLiteral("loginpwd")), -1);
    EXPECT_GE(fx->session().queryClt.fieldIndex(QStringLiteral("name")), 0);
    EXPECT_GE(fx->session().queryClt.fieldIndex(QStringLiteral("标题")), 0);

    const char *refused[] = {
        "select loginpwd from aa_staff",
        "select * from xt_authority",
        "select name from aa_staff; delete from aa_staff",
        "delete from aa_staff",
        "update aa_staff set name = 'x'",
        "select name from aa_staff -- note",
        "select name from aa_staff union select title from oa_notice",
        "select name from aa_staff a, oa_notice b",
        "select name from sqlite_master",
        "select name from nosuchtable",
        "select name from aa_staff group by name having count(*) > 1",
        "select (select loginpwd from aa_staff b) from aa_staff a",
        "select name into t2 from aa_staff",
        "pragma table_info(aa_staff)",
        "select top 1.5 name from aa_staff",
        "select top 99999999999999999999 name from aa_staff",
        // Names in brackets or double quotes are the same names; quotes and brackets that
        // never close, a join without its condition, a star of no table.
        "select [loginpwd] from aa_staff",
        "select \"loginpwd\" from aa_staff",
        "select a.[loginpwd] as [x] from aa_staff a",
        "select name from aa_staff where name = 'x",
        "select [name from aa_staff",
        "select name from aa_staff a join oa_notice b",
        "select x.* from aa_staff a",
        "select name from aa_staff where (staffid = 1",
        // Nothing reaches past the account set's business tables: other databases, the
        // database's own catalogue, files, extensions, roles.
        "attach database 'x.db' as y",
        "select name from main.aa_staff",
        "select relname from pg_catalog.pg_class",
        "select name from aa_staff where load_extension('x') is null",
        "select pg_read_file('/etc/passwd') from aa_staff",
        "select name from aa_staff where exists (select 1 from dblink('dbname=x', 'select 1'))",
        "copy aa_staff to '/tmp/x'",
        "set role postgres",
    };
    for (const char *sql : refused) {
        const int lines = logLines();
        const qint64 staff = count("select count(*) from aa_staff");
        a = run(QString::fromUtf8(sql));
        EXPECT_EQ(a.status, E_FAIL_) << sql;
        EXPECT_TRUE(fx->session().queryClt.rows.isEmpty());
        EXPECT_EQ(logLines(), lines + 1) << sql;
        EXPECT_TRUE(fx->errorLogLines().last().contains(QStringLiteral("错误代码：10044"))) << sql;
        EXPECT_FALSE(fx->errorLogLines().last().contains(QStringLiteral("secret")));
        EXPECT_EQ(count("select count(*) from aa_staff"), staff);
    }
    // An unknown id fails the same way.
    a = call(OA_MyQuery, {texts({"9999"}), QVariant()});
    EXPECT_EQ(a.status, E_FAIL_);

    // More rows than the cap: no cut-off result.
    qputenv("VENDREL_MYQUERY_MAX_ROWS", "2");
    a = run(QStringLiteral("select name from aa_staff"));
    EXPECT_EQ(a.status, E_FAIL_);
    a = run(QStringLiteral("select top 2 name from aa_staff"));
    EXPECT_EQ(a.status, S_OK_);
}

// A saved statement runs no longer than its time limit: one that would read millions of
// row pairs is stopped and fails with one log line, and the connection serves the next.
TEST_P(OfficeTest, ASavedStatementIsStoppedAtItsTimeLimit)
{
    auto &db = fx->account();
    db.exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 2000) "
                           "insert into oa_note (opid, title, content, flag) select 1, 't', 'c', 1 from n"));
    const auto run = [&](const char *sql) {
        const QString id =
            QString::number(db.insert(QStringLiteral("insert into oa_myquery (name, mysql) values ('q', ?)"),
                                      {QString::fromUtf8(sql)}, QStringLiteral("myqueryid")));
        fx->session().queryClt = RowPacket();
        return call(OA_MyQuery, {texts({id, "0", "211", "1", ""}), QVariant()});
    };
    qputenv("VENDREL_MYQUERY_TIMEOUT_MS", "1");
    const int lines = logLines();
    const Answer a = run("select count(*) as n from oa_note a join oa_note b on 1 = 1");
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_TRUE(fx->session().queryClt.rows.isEmpty());
    ASSERT_EQ(logLines(), lines + 1);
    EXPECT_TRUE(fx->errorLogLines().last().contains(QStringLiteral("错误代码：10044")));
    EXPECT_TRUE(fx->errorLogLines().last().contains(QStringLiteral("time limit")))
        << fx->errorLogLines().last().toStdString();
    qunsetenv("VENDREL_MYQUERY_TIMEOUT_MS");
    EXPECT_EQ(run("select count(*) as n from oa_note").status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(fx->session().queryClt.rows.size(), 1);
}

// A saved statement's rows hold no more than their byte cap: a few texts joined again and
// again over a join answer rows of hundreds of kilobytes, all held before the answer
// went (a few hundred took the server's memory by the gigabyte and made an answer the
// wire could not carry). Such a statement fails as it is read, with one log line; one
// of narrow rows runs under the same cap.
TEST_P(OfficeTest, ASavedStatementsRowsStayWithinTheirByteCap)
{
    auto &db = fx->account();
    db.exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 200) "
                           "insert into oa_note (opid, title, content, flag) select 1, 't', 'c', 1 from n"));
    const auto run = [&](const QString &sql) {
        const QString id =
            QString::number(db.insert(QStringLiteral("insert into oa_myquery (name, mysql) values ('q', ?)"), {sql},
                                      QStringLiteral("myqueryid")));
        fx->session().queryClt = RowPacket();
        return call(OA_MyQuery, {texts({id, "0", "211", "1", ""}), QVariant()}).status;
    };
    // Each row: the statement itself (some 1500 characters) 150 times over.
    QString item = QStringLiteral("a.mysql");
    for (int i = 0; i < 29; ++i)
        item += QStringLiteral("+a.mysql");
    QString wide = QStringLiteral("select ") + item;
    for (int k = 0; k < 4; ++k)
        wide += QStringLiteral(", %1 as c%2").arg(item).arg(k);
    wide += QStringLiteral(" from oa_myquery a join oa_note b on 1 = 1 where a.name = 'q'");
    qputenv("VENDREL_MYQUERY_MAX_BYTES", QByteArray::number(4 * 1024 * 1024));
    const int lines = logLines();
    EXPECT_EQ(run(wide), E_FAIL_);
    EXPECT_TRUE(fx->session().queryClt.rows.isEmpty());
    ASSERT_EQ(logLines(), lines + 1);
    EXPECT_TRUE(fx->errorLogLines().last().contains(QStringLiteral("错误代码：10044")));
    EXPECT_EQ(run(QStringLiteral("select a.title, b.content from oa_note a join oa_note b on 1 = 1 "
                                 "where a.noteid <= 50")),
              S_OK_)
        << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(fx->session().queryClt.rows.size(), 10000);
    EXPECT_EQ(logLines(), lines + 1);
}

// What a dealer writes as his statistics runs alike on both backends: a value with a
// literal grouped as it is shown, positions of the order counted over the columns a star
// stands for, nulls sorted first, an order by a sum the statement shows, a count of
// distinct values, a semicolon at the end; two columns of one name each show their own
// values.
TEST_P(OfficeTest, SavedStatementsRunAsWrittenAndShowEachColumnApart)
{
    auto &db = fx->account();
    const qint64 zhang = db.insert(QStringLiteral("insert into aa_company (tablecode, name, salesmanid) "
                                                  "values ('C1', '张一', 2)"),
                                   {}, QStringLiteral("companyid"));
    db.insert(QStringLiteral("insert into aa_company (tablecode, name) values ('C2', '李二')"), {},
              QStringLiteral("companyid"));
    db.insert(QStringLiteral("insert into aa_company (tablecode, name) values (null, '无号')"), {},
              QStringLiteral("companyid"));
    db.exec(QStringLiteral("insert into ss_sale (billcode, customerid, totalamount) values ('S1', ?, 100), "
                           "('S2', ?, 50), ('S3', null, 7)"),
            {zhang, zhang});
    const auto run = [&](const char *sql) {
        const QString id =
            QString::number(db.insert(QStringLiteral("insert into oa_myquery (name, mysql) values ('q', ?)"),
                                      {QString::fromUtf8(sql)}, QStringLiteral("myqueryid")));
        fx->session().queryClt = RowPacket();
        return call(OA_MyQuery, {texts({id, "0", "211", "1", ""}), QVariant()}).status;
    };
    // Every row as "cell|cell", in the order of the text (the order of Chinese names is
    // the database's collation's), and the column names.
    const auto cells = [&] {
        const RowPacket &r = fx->session().queryClt;
        QStringList out;
        for (const auto &row : r.rows) {
            QStringList line;
            for (const QVariant &v : row)
                line << (v.typeId() == QMetaType::Double ? QString::number(v.toDouble()) : v.toString());
            out << line.join(QLatin1Char('|'));
        }
        out.sort();
        return out;
    };
    const auto names = [&] {
        QStringList out;
        for (const FieldDesc &f : fx->session().queryClt.fields)
            out << f.name;
        return out;
    };
    const struct {
        const char *sql;
        QStringList rows;
    } cases[] = {
        {"select isnull(b.name, '') as 客户, sum(a.totalamount) as 金额 from ss_sale a left join aa_company b "
         "on b.companyid = a.customerid group by isnull(b.name, '')",
         {"|7", "张一|150"}},
        {"select substring(name, 1, 1) as 姓, count(*) as n from aa_company where tablecode like 'C_' "
         "group by substring(name, 1, 1)",
         {"张|1", "李|1"}},
        {"select count(*) as n from ss_sale group by isnull(customerid, 0)", {"1", "2"}},
        {"select count(distinct customerid) as n, count(customerid) as m, sum(distinct totalamount) as s "
         "from ss_sale",
         {"1|2|157"}},
        {"select a.billcode, isnull(a.customerid, 0) as c, count(*) as n from ss_sale a "
         "group by a.billcode, isnull(a.customerid, 0)",
         {"S1|" + QString::number(zhang) + "|1", "S2|" + QString::number(zhang) + "|1", "S3|0|1"}},
        {"select name from aa_company where tablecode like 'C_' order by name;", {"张一", "李二"}},
        {"select name from aa_company where name like '%一%' ;  \n", {"张一"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        ASSERT_EQ(run(c.sql), S_OK_) << fx->errorLogLines().join('\n').toStdString();
        if (!c.rows.isEmpty())
            EXPECT_EQ(cells(), c.rows);
    }
    // A partner without a code first, last when descending, also where top keeps one.
    const struct {
        const char *sql;
        QString first;
    } nullsFirst[] = {
        {"select top 1 name from aa_company where tablecode like 'C_' or tablecode is null order by tablecode",
         QStringLiteral("无号")},
        {"select top 1 name from aa_company where tablecode like 'C_' or tablecode is null order by tablecode desc",
         QStringLiteral("李二")},
        {"select tablecode as 编号, name from aa_company where tablecode like 'C_' or tablecode is null "
         "order by 编号 asc",
         QStringLiteral("无号")},
        {"select a.tablecode, a.name from aa_company a where a.tablecode like 'C_' or a.tablecode is null "
         "order by 1 desc, 2",
         QStringLiteral("李二")},
    };
    for (const auto &c : nullsFirst) {
        SCOPED_TRACE(c.sql);
        ASSERT_EQ(run(c.sql), S_OK_) << fx->errorLogLines().join('\n').toStdString();
        EXPECT_EQ(fx->session().queryClt.value(0, QStringLiteral("name")).toString(), c.first);
    }
    run("select tablecode, name from aa_company where tablecode like 'C_' or tablecode is null order by tablecode "
        "desc");
    EXPECT_EQ(fx->session().queryClt.value(2, QStringLiteral("name")).toString(), QStringLiteral("无号"));

    // Ordered by a sum or a value the select list shows.
    const struct {
        const char *sql;
        QString first;
    } byShown[] = {
        {"select isnull(b.name, '') as 客户, sum(a.totalamount) as 金额 from ss_sale a left join aa_company b "
         "on b.companyid = a.customerid group by isnull(b.name, '') order by sum(a.totalamount) desc",
         QStringLiteral("张一")},
        {"select isnull(b.name, '') as 客户, count(*) as n from ss_sale a left join aa_company b "
         "on b.companyid = a.customerid group by isnull(b.name, '') order by count(*), isnull(b.name, '') desc",
         QString()},
        {"select isnull(b.name, '') as 客户 from ss_sale a left join aa_company b on b.companyid = a.customerid "
         "order by isnull(b.name, '') desc",
         QStringLiteral("张一")},
    };
    for (const auto &c : byShown) {
        SCOPED_TRACE(c.sql);
        ASSERT_EQ(run(c.sql), S_OK_) << fx->errorLogLines().join('\n').toStdString();
        EXPECT_EQ(fx->session().queryClt.value(0, QStringLiteral("客户")).toString(), c.first);
    }

    // aa_company's second column is its code.
    ASSERT_EQ(run("select * from aa_company where tablecode like 'C_' order by 2 desc"), S_OK_)
        << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(fx->session().queryClt.value(0, QStringLiteral("name")).toString(), QStringLiteral("李二"));
    EXPECT_EQ(fx->session().queryClt.value(1, QStringLiteral("name")).toString(), QStringLiteral("张一"));
    ASSERT_EQ(run("select a.*, b.name as 业务员 from aa_company a join aa_staff b on b.staffid = a.salesmanid "
                  "order by 3"),
              S_OK_)
        << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(fx->session().queryClt.value(0, QStringLiteral("业务员")).toString(), QStringLiteral("张三"));
    // Past the last column, by a value the statement does not show, or a second statement
    // after the semicolon: refused.
    for (const char *sql : {"select name from aa_company order by 2", "select * from aa_company order by 500",
                            "select count(*) as n from aa_company order by sum(companyid)",
                            "select name from aa_company order by isnull(tablecode, '')",
                            "select name from aa_company;;", "select name from aa_company; select 1 from aa_company"}) {
        SCOPED_TRACE(sql);
        const int lines = logLines();
        EXPECT_EQ(run(sql), E_FAIL_);
        EXPECT_EQ(logLines(), lines + 1);
    }

    // The partner's name and his salesman's: each column its own values, the second
    // named apart, also beside a name of that form already taken.
    ASSERT_EQ(run("select a.name, b.name, a.tablecode as name_1 from aa_company a "
                  "join aa_staff b on b.staffid = a.salesmanid"),
              S_OK_)
        << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(names(), (QStringList{"name", "name_2", "name_1"}));
    EXPECT_EQ(cells(), QStringList{"张一|张三|C1"});
    ASSERT_EQ(run("select NAME, name from aa_company order by 1"), S_OK_);
    EXPECT_EQ(names().size(), 2);
    EXPECT_NE(names().at(0).toLower(), names().at(1).toLower());
    // Two stars over a join: every column found by its name is its own.
    ASSERT_EQ(run("select a.*, b.* from ss_sale a join aa_company b on b.companyid = a.customerid "
                  "where a.billcode = 'S1'"),
              S_OK_)
        << fx->errorLogLines().join('\n').toStdString();
    QSet<QString> seen;
    for (const QString &n : names())
        EXPECT_TRUE(!seen.contains(n.toLower()) && (seen.insert(n.toLower()), true)) << n.toStdString();
    const RowPacket &both = fx->session().queryClt;
    EXPECT_EQ(both.value(0, QStringLiteral("billcode")).toString(), QStringLiteral("S1"));
    EXPECT_EQ(both.value(0, QStringLiteral("tablecode")).toString(), QStringLiteral("C1"));
    EXPECT_EQ(both.value(0, QStringLiteral("name")).toString(), QStringLiteral("张一"));
}

// A value the statement gives no name is titled by its own text on both backends, as
// written: SQLite named it by the text rendered for it ("(coalesce(a.tablecode, :0))",
// today's date for getdate()) and PostgreSQL its own way ("coalesce", "?column?"). A
// column alone keeps its name; a long text is cut within 63 bytes.
TEST_P(OfficeTest, ValuesWithoutANameAreTitledByTheirTextOnBothBackends)
{
    auto &db = fx->account();
    const auto names = [&](const QString &sql) {
        const QString id =
            QString::number(db.insert(QStringLiteral("insert into oa_myquery (name, mysql) values ('q', ?)"), {sql},
                                      QStringLiteral("myqueryid")));
        fx->session().queryClt = RowPacket();
        EXPECT_EQ(call(OA_MyQuery, {texts({id, "0", "211", "1", ""}), QVariant()}).status, S_OK_)
            << fx->errorLogLines().join('\n').toStdString();
        QStringList out;
        for (const FieldDesc &f : fx->session().queryClt.fields)
            out << f.name;
        return out;
    };
    const QString longValue = QStringLiteral("isnull(a.tablecode, '这是一个很长很长的编号') + isnull(a.name, '')");
    const struct {
        QString sql;
        QStringList names;
    } cases[] = {
        {QStringLiteral("select count(*), sum(a.staffid), isnull(a.tablecode, ''), a.useflag, staffid + 1 "
                        "from aa_staff a group by a.tablecode, a.useflag, staffid"),
         {"count(*)", "sum(a.staffid)", "isnull(a.tablecode, '')", "useflag", "staffid + 1"}},
        {QStringLiteral("select convert(varchar(10),\n   getdate(), 23), (select count(*) from aa_staff b), "
                        "upper(name) as 大写 from aa_staff"),
         {"convert(varchar(10), getdate(), 23)", "(select count(*) from aa_staff b)", "大写"}},
        {QStringLiteral("select count(*), count(*) from aa_staff"), {"count(*)", "count(*)_1"}},
        {QStringLiteral("select ") + longValue + QStringLiteral(" from aa_staff a"),
         {QStringLiteral("isnull(a.tablecode, '这是一个很长很长的编号') + isnu")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        EXPECT_EQ(names(c.sql), c.names);
    }
    EXPECT_EQ(QStringLiteral("isnull(a.tablecode, '这是一个很长很长的编号') + isnu").toUtf8().size(), 63);
}

INSTANTIATE_TEST_SUITE_P(Backends, OfficeTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace

// A hidden column or a closed table is refused wherever a statement names it, not only in
// its select list: a condition, an order, a grouping or an aggregate over a password or
// the pay would answer it bit by bit (which rows sort first, which match 'a%'), and a
// subquery, a join, quoted or qualified names reach the same tables. Each refusal writes
// one log line and no row.
TEST_P(OfficeTest, SavedStatementsNameNoHiddenColumnOrClosedTableAnywhere)
{
    auto &db = fx->account();
    auto run = [&](const QString &sql) {
        const QString id =
            QString::number(db.insert(QStringLiteral("insert into oa_myquery (name, mysql) values ('q', ?)"), {sql},
                                      QStringLiteral("myqueryid")));
        fx->session().queryClt = RowPacket();
        return call(OA_MyQuery, {texts({id, "0", "211", "1", ""}), QVariant()});
    };
    actAs(operatorWith({"2403002"}));
    const char *refused[] = {
        "select name from aa_staff order by loginpwd",
        "select name from aa_staff where loginpwd like 'a%'",
        "select name from aa_staff a where a.loginpwd is not null",
        "select name, count(*) from aa_staff group by name, loginpwd",
        "select count(distinct loginpwd) from aa_staff",
        "select max(loginpwd) from aa_staff",
        "select len(loginpwd) n from aa_staff",
        "select name from aa_staff a where exists (select 1 from xt_authority)",
        "select name from aa_staff where staffid in (select staffid from aa_staffauthority)",
        "select a.name from aa_staff a join xt_authority b on 1 = 1",
        "select a.name from aa_staff a order by len(a.loginpwd)",
        "select a.name from aa_staff a order by (select b.loginpwd from aa_staff b where b.staffid = a.staffid)",
        "select name from aa_staff order by absepay",
        "select name from aa_staff where absepay > 1000",
        "select sum(absepay) s from aa_staff",
        "select name from aa_staff group by name order by max(absepay)",
        "select a.name from aa_staff a where a.staffid in (select b.staffid from oa_salary b)",
        "select a.name from aa_staff a where a.name = (select top 1 title from oa_notice)",
        "select [name] from [xt_authority]",
        "select name from \"XT_AUTHORITY\"",
        "select name from public.xt_authority",
        "select a.name from aa_staff a left join oa_note b on b.opid = a.staffid where b.content like 'x%'",
        "select a.name, b.x from aa_staff a join (select 1 x) b on 1=1",
        "select name from aa_staff where name = 'a' or 1 = (select count(*) from xt_userinfo)",
        "select name from aa_staff order by 1 desc, loginpwd",
        "select isnull(loginpwd, '') from aa_staff",
        "select name from aa_staff where charindex('a', loginpwd) > 0",
        "select convert(varchar(10), loginpwd) from aa_staff",
    };
    for (const char *sql : refused) {
        const int lines = logLines();
        const Answer a = run(QString::fromUtf8(sql));
        EXPECT_EQ(a.status, E_FAIL_) << sql;
        EXPECT_TRUE(fx->session().queryClt.rows.isEmpty()) << sql;
        EXPECT_EQ(logLines(), lines + 1) << sql;
    }
    // The same statements without the hidden names run.
    EXPECT_EQ(run(QStringLiteral("select name from aa_staff where name like 'a%' order by name")).status, S_OK_);
    actAs(1, true);
}
