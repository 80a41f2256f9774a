#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/frames/tests/answerlosingrelay.h"
#include "client/main/callerid.h"
#include "client/main/scripteddevice.h"
#include "client/testing/liveserver.h"
#include "client/testing/scriptedcalls.h"
#include "common/protocol.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

using namespace vendrel;
using namespace vendrel::client;
using namespace vendrel::client::testing;

namespace {

// A poller over a scripted device whose calls are stored by the server through the
// scripted double.
struct Poll {
    QTemporaryDir dir;
    ScriptedCallerIdDevice dev;
    ScriptedCalls server{*clientContext().server};
    QVector<IncomingCall> desks;
    std::unique_ptr<CallerIdPoller> poller;
    bool connected = true;
    // The time stamp of the stored calls.
    ClockStandsStill clock{QDateTime(QDate(2013, 11, 13), QTime(9, 30, 5))};

    explicit Poll(int type, int line = 0, int head = 0)
    {
        DeviceSettings s;
        s.enabled = true;
        s.type = type;
        s.lineIndex = line;
        s.prefixDigits = head;
        poller = std::make_unique<CallerIdPoller>(&dev, s, dir.path());
        poller->checkConnection = [this] { return connected; };
        poller->openDesk = [this](const IncomingCall &c) { desks.append(c); };
    }
};

class CallerIdTest : public LiveServerTest {};

TEST(CallerId, SwitchedOffNeverOpensTheBox)
{
    ScriptedCallerIdDevice dev;
    DeviceSettings s; // Start false
    CallerIdPoller p(&dev, s, QString());
    EXPECT_FALSE(p.start());
    p.poll();
    EXPECT_TRUE(dev.log.isEmpty());
}

TEST_P(CallerIdTest, NoBoxLeavesThePollOff)
{
    Poll t(1);
    t.dev.openResult = 0;
    EXPECT_FALSE(t.poller->start());
    t.dev.line[0].numbers.enqueue("0123456");
    t.poller->poll();
    EXPECT_EQ(t.dev.log, QStringList{QStringLiteral("open")});
}

TEST_P(CallerIdTest, DisplayBoxStoresTheCallAndOpensTheDesk)
{
    Poll t(1, 1, 1);
    ASSERT_TRUE(t.poller->start());
    EXPECT_EQ(t.dev.lines, 2);
    t.dev.channels = 2;
    t.dev.line[1].numbers.enqueue("9012345678X");
    t.dev.log.clear();
    t.poller->poll();
    // A display box is only asked for its channels and their numbers.
    for (const QString &op : t.dev.log)
        EXPECT_TRUE(op == QLatin1String("count") || op.startsWith(QLatin1String("number"))) << op.toStdString();
    ASSERT_EQ(t.desks.size(), 1);
    EXPECT_EQ(t.desks[0].number, QStringLiteral("012345678"));
    EXPECT_EQ(t.desks[0].recordId,
              server->scalar(QStringLiteral("select teldetailid from oa_teldetail where telno='012345678'")).toLongLong());
    EXPECT_GT(t.desks[0].recordId, 0);
    EXPECT_TRUE(t.desks[0].incoming);
    EXPECT_EQ(t.server.lastRequest(AA_Insert1),
              (QStringList{QStringLiteral("oa_teldetail"), QStringLiteral("billdate,telno,tellineno,billtype,recordfile,opid"),
                           QStringLiteral("'2013-11-13 09:30:05','012345678',2,0,'',%1").arg(LiveServer::kAdministrator), QStringLiteral("teldetailid<0"),
                           QString(), QStringLiteral("teldetailid")}));
    EXPECT_TRUE(t.poller->channel(1).number.isEmpty());
}

// The call record's insert whose answer is lost after the server wrote it is sent once
// more over the connection made again: the desk gets the one record's id (and completes
// it), nothing is written twice; with no connection to be had it gets none.
TEST_P(CallerIdTest, ACallWhoseInsertAnswerWasLostIsStoredOnceAndHandedOverWithItsId)
{
    const struct {
        const char *what;
        const char *number;
        bool reconnects;
    } cases[] = {{"connected again", "02766661111", true}, {"no connection to be had", "02766662222", false}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        frametest::AnswerLosingRelay relay(server->port());
        ASSERT_NE(relay.port(), 0);
        server->pointClientsAt(relay.port());
        const auto login = [&] { return server->loginAdministrator(*session); };
        ASSERT_TRUE(login());
        {
            Poll t(1);
            int checks = 0;
            t.poller->checkConnection = [&] { return ++checks == 1 || (k.reconnects && login()); };
            ASSERT_TRUE(t.poller->start());
            t.dev.line[0].numbers.enqueue(k.number);
            relay.loseAnswerOf(AA_Insert1);
            t.poller->poll();
            EXPECT_EQ(relay.lost(), 1);
            EXPECT_EQ(checks, 2);
            ASSERT_EQ(t.desks.size(), 1);
            const QString rows = QStringLiteral("select %1 from oa_teldetail where telno = '%2'");
            EXPECT_EQ(server->scalar(rows.arg(QStringLiteral("count(*)"), QString::fromLatin1(k.number))).toLongLong(),
                      1);
            EXPECT_EQ(t.desks[0].recordId,
                      k.reconnects
                          ? server->scalar(rows.arg(QStringLiteral("teldetailid"), QString::fromLatin1(k.number)))
                                .toLongLong()
                          : 0);
        }
        server->pointClientsAt(0);
        ASSERT_TRUE(login());
    }
}

TEST(CallerId, CleanCallerNumberCases)
{
    struct Case {
        const char *raw;
        int head;
        const char *out;
    } cases[] = {
        {"9012345678X", 1, "012345678"}, {"X0123", 0, ""},          {"123", 5, ""},
        {"12345678901234567890", 0, "123456789012345"},          {"", 0, ""}, {"0571-8888", 0, "0571"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CleanCallerNumber(QByteArray(c.raw), c.head), QString::fromLatin1(c.out)) << c.raw;
}

TEST(CallerId, NationalNumberCases)
{
    const struct {
        const char *typed, *national;
    } cases[] = {
        {"13912345678", "13912345678"},
        {" 027-88886666 ", "027-88886666"},
        {"+8613912345678", "13912345678"},
        {"0086 13912345678", "13912345678"},
        {"+86-2788886666", "02788886666"},
        {"+86 027 8888", "027 8888"},
        {"+86", "+86"},
        {"+85212345678", "+85212345678"},
        {"008", "008"},
        {"", ""},
        {"   ", ""},
        {"+86abc", "+86abc"},
        {"+861088886666", "01088886666"},
        {"+8612345", "012345"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NationalNumber(QString::fromLatin1(c.typed)).toStdString(), std::string(c.national)) << c.typed;
}

TEST_P(CallerIdTest, NumberWithoutDigitsOpensNothing)
{
    Poll t(1);
    ASSERT_TRUE(t.poller->start());
    t.dev.line[0].numbers.enqueue("P");
    t.poller->poll();
    EXPECT_TRUE(t.desks.isEmpty());
    EXPECT_EQ(t.server.count(AA_Insert1), 0);
}

TEST_P(CallerIdTest, IncomingCallOnARecordingBox)
{
    Poll t(0);
    ASSERT_TRUE(t.poller->start());
    // The number rings in before the receiver is lifted: the desk opens at once.
    t.dev.line[0].numbers.enqueue("13800000000");
    t.poller->poll();
    ASSERT_EQ(t.desks.size(), 1);
    EXPECT_EQ(t.desks[0].number, QStringLiteral("13800000000"));
    EXPECT_TRUE(t.desks[0].recordingFile.isEmpty());
    // Off hook: the conversation is recorded into today's folder.
    t.dev.line[0].hook = 1;
    t.poller->poll();
    EXPECT_EQ(t.poller->channel(0).recording, 1);
    EXPECT_TRUE(t.dev.line[0].file.endsWith(QStringLiteral("2013年/11月/13日/0.wav")))
        << t.dev.line[0].file.toStdString();
    EXPECT_TRUE(t.dev.log.contains(QStringLiteral("record 0 16777215")));
    // On hook: the recording stops; the call was stored already, nothing more opens.
    t.dev.line[0].hook = 0;
    t.poller->poll();
    EXPECT_EQ(t.poller->channel(0).recording, 0);
    EXPECT_EQ(t.desks.size(), 1);
    EXPECT_EQ(t.server.count(AA_Insert1), 1);
}

TEST_P(CallerIdTest, OutgoingCallCollectsDigitsOverPolls)
{
    Poll t(0);
    ASSERT_TRUE(t.poller->start());
    t.dev.line[0].hook = 1;
    t.dev.line[0].digits.enqueue("12");
    t.poller->poll();
    t.dev.line[0].digits.enqueue("34");
    t.poller->poll();
    EXPECT_TRUE(t.desks.isEmpty());
    t.dev.line[0].hook = 0;
    t.poller->poll();
    ASSERT_EQ(t.desks.size(), 1);
    EXPECT_EQ(t.desks[0].number, QStringLiteral("1234"));
    EXPECT_FALSE(t.desks[0].incoming);
    const QStringList req = t.server.lastRequest(AA_Insert1);
    ASSERT_EQ(req.size(), 6);
    EXPECT_TRUE(req[2].contains(QStringLiteral("'1234',1,1,'"))) << req[2].toStdString();
    EXPECT_TRUE(req[2].contains(QStringLiteral("0.wav'"))) << req[2].toStdString();
}

// A recording belongs to the call of its conversation: an incoming call stored before
// its receiver was lifted gets the recording of its own conversation, and the next call
// on the line never takes the recording of the one before.
TEST_P(CallerIdTest, AnIncomingCallNeverTakesTheRecordingOfTheCallBefore)
{
    Poll t(0);
    ASSERT_TRUE(t.poller->start());
    for (const char *number : {"13800000001", "13800000002"}) {
        SCOPED_TRACE(number);
        t.dev.line[0].numbers.enqueue(number); // rings, on hook
        t.poller->poll();
        t.dev.line[0].hook = 1; // answered: recorded
        t.poller->poll();
        t.dev.line[0].hook = 0;
        t.poller->poll();
        QFile written(t.dev.line[0].file); // as the box writes it
        ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(t.desks.size(), 2);
    EXPECT_TRUE(t.desks[1].recordingFile.isEmpty()) << t.desks[1].recordingFile.toStdString();
    const auto fileOf = [&](const char *number) {
        return server
            ->scalar(QStringLiteral("select recordfile from oa_teldetail where telno = '%1'")
                         .arg(QString::fromLatin1(number)))
            .toString();
    };
    EXPECT_TRUE(fileOf("13800000001").endsWith(QStringLiteral("13日/0.wav"))) << fileOf("13800000001").toStdString();
    EXPECT_TRUE(fileOf("13800000002").endsWith(QStringLiteral("13日/1.wav"))) << fileOf("13800000002").toStdString();
    EXPECT_TRUE(t.poller->channel(0).recordingFile.isEmpty());
}

// The receiver lifted after the number rang in: the conversation's recording goes to
// the call stored as it rang, also when the desk finished that call during the
// conversation; a line lifted to dial out after a call that was not answered records
// an outgoing call of its own, and the call that rang keeps none.
TEST_P(CallerIdTest, TheConversationOfACallThatRangIsItsRecording)
{
    const struct {
        const char *what, *number;
        bool finishedMeanwhile;
        const char *dialled; // digits dialled while the receiver is up
        bool ownRecording;
    } cases[] = {
        {"answered", "13800000011", false, nullptr, true},
        {"finished at the desk before hanging up", "13800000012", true, nullptr, true},
        {"not answered, then a call out", "13800000013", false, "02788886666", false},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        Poll t(0);
        ASSERT_TRUE(t.poller->start());
        t.dev.line[0].numbers.enqueue(k.number);
        t.poller->poll();
        ASSERT_EQ(t.desks.size(), 1);
        const qint64 rang = t.desks[0].recordId;
        ASSERT_GT(rang, 0);
        if (k.finishedMeanwhile)
            server->exec(QStringLiteral("update oa_teldetail set customerid = 1, billstate = 1 where teldetailid = %1")
                             .arg(rang));
        t.dev.line[0].hook = 1;
        t.poller->poll();
        if (k.dialled) {
            t.dev.line[0].digits.enqueue(k.dialled);
            t.poller->poll();
        }
        t.dev.line[0].hook = 0;
        t.poller->poll();
        const QString file = t.dev.line[0].file;
        ASSERT_FALSE(file.isEmpty());
        EXPECT_EQ(server->scalar(QStringLiteral("select recordfile from oa_teldetail where teldetailid = %1").arg(rang))
                      .toString(),
                  k.ownRecording ? file : QString());
        EXPECT_EQ(server->scalar(QStringLiteral("select count(*) from oa_teldetail where recordfile = '%1'").arg(file))
                      .toLongLong(),
                  1);
        EXPECT_EQ(t.desks.size(), k.dialled ? 2 : 1);
        EXPECT_EQ(server->scalar(QStringLiteral("select billstate from oa_teldetail where teldetailid = %1").arg(rang))
                      .toInt(),
                  k.finishedMeanwhile ? 1 : 0);
    }
}

// The box may make a recording's file only when it writes to it: two lines lifted in one
// poll, or recording at once, record into files of their own.
TEST_P(CallerIdTest, TwoLinesRecordingAtOnceHaveFilesOfTheirOwn)
{
    Poll t(0, 1);
    ASSERT_TRUE(t.poller->start());
    t.dev.channels = 2;
    t.dev.line[0].hook = 1;
    t.dev.line[1].hook = 1;
    t.poller->poll();
    ASSERT_EQ(t.poller->channel(0).recording, 1);
    ASSERT_EQ(t.poller->channel(1).recording, 1);
    EXPECT_NE(t.dev.line[0].file.toStdString(), t.dev.line[1].file.toStdString());
    EXPECT_TRUE(t.dev.line[1].file.endsWith(QStringLiteral("13日/1.wav"))) << t.dev.line[1].file.toStdString();
    // The first line hangs up and is lifted again while the second still records.
    t.dev.line[0].hook = 0;
    t.poller->poll();
    t.dev.line[0].hook = 1;
    t.poller->poll();
    EXPECT_NE(t.dev.line[0].file.toStdString(), t.dev.line[1].file.toStdString());
}

// The box is outside input: what it reports as dialled is kept to the keys of a
// telephone, and a line that goes on reporting digits still has its call stored, with
// as many as the record holds.
TEST_P(CallerIdTest, DialledDigitsAreTelephoneKeysAndTheRecordHoldsThem)
{
    const struct {
        const char *what;
        QList<QByteArray> reports; // one per poll
        QString number;
    } cases[] = {
        {"keys of a telephone", {"0571*", "#12"}, QStringLiteral("0571*#12")},
        {"bytes no key gives",
         {QByteArray("1\x01\xff"
                     "2"),
          QByteArray("3\t'4\0"
                     "99",
                     7)},
         QStringLiteral("1234")},
        {"more digits than the record holds", QList<QByteArray>(5, "123456789012345"),
         QString(QStringLiteral("123456789012345")).repeated(4).left(50)},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        Poll t(0);
        ASSERT_TRUE(t.poller->start());
        t.dev.line[0].hook = 1;
        for (const QByteArray &r : k.reports) {
            t.dev.line[0].digits.enqueue(r);
            t.poller->poll();
        }
        t.dev.line[0].hook = 0;
        t.poller->poll();
        ASSERT_EQ(t.desks.size(), 1);
        EXPECT_EQ(t.desks[0].number.toStdString(), k.number.toStdString());
        EXPECT_GT(t.desks[0].recordId, 0);
        EXPECT_EQ(
            server
                ->scalar(QStringLiteral("select telno from oa_teldetail where teldetailid = ?"), {t.desks[0].recordId})
                .toString()
                .toStdString(),
            k.number.toStdString());
    }
}

// The box may end a recording by itself (a full disk, its longest recording) and then
// refuse to stop it again: the call is still stored when the receiver is put down, once,
// and the line takes new calls.
TEST_P(CallerIdTest, ARecordingTheBoxEndedItselfStillEndsItsCall)
{
    Poll t(0);
    ASSERT_TRUE(t.poller->start());
    t.dev.line[0].hook = 1;
    t.dev.line[0].digits.enqueue("12345");
    t.poller->poll();
    ASSERT_EQ(t.poller->channel(0).recording, 1);
    t.dev.line[0].recording = 0; // ended by the box
    t.dev.line[0].stopIdleFails = true;
    t.poller->poll();
    t.dev.line[0].hook = 0;
    t.poller->poll();
    t.poller->poll();
    ASSERT_EQ(t.desks.size(), 1);
    EXPECT_EQ(t.desks[0].number, QStringLiteral("12345"));
    EXPECT_EQ(t.poller->channel(0).recording, 0);
    EXPECT_EQ(t.server.count(AA_Insert1), 1);
    t.dev.line[0].numbers.enqueue("13800000009");
    t.poller->poll();
    ASSERT_EQ(t.desks.size(), 2);
    EXPECT_EQ(t.desks[1].number, QStringLiteral("13800000009"));
}

// The recordings go to the folder set, or the program folder; a folder set without its
// full path lies in the program folder, whatever folder the client was started from.
TEST_P(CallerIdTest, RecordingsGoToTheFolderSetOrTheProgramFolder)
{
    QTemporaryDir elsewhere;
    const struct {
        QString folder, under; // under: relative to the program folder, or absolute
    } cases[] = {
        {QString(), QString()},
        {QStringLiteral("录音"), QStringLiteral("录音")},
        {elsewhere.path() + QStringLiteral("/rec/"), elsewhere.path() + QStringLiteral("/rec")},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.folder.toStdString());
        Poll t(0);
        DeviceSettings s = t.poller->settings();
        s.recordingFolder = k.folder;
        t.poller->setSettings(s);
        ASSERT_TRUE(t.poller->start());
        t.dev.line[0].hook = 1;
        t.poller->poll();
        const QString root = k.under.startsWith(QLatin1Char('/')) ? k.under : QDir(t.dir.path()).filePath(k.under);
        EXPECT_EQ(QFileInfo(t.dev.line[0].file).absolutePath().toStdString(),
                  QDir::cleanPath(root + QStringLiteral("/2013年/11月/13日")).toStdString());
        EXPECT_TRUE(QFileInfo(QFileInfo(t.dev.line[0].file).absolutePath()).isDir());
    }
}

TEST(CallerId, ThreeRecordingsOfOneDayAreNumberedFromZero)
{
    QTemporaryDir dir;
    const QDate day(2013, 11, 13);
    QStringList names;
    for (int i = 0; i < 3; ++i) {
        const QString f = BuildRecordingFileName(dir.path(), day);
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        names << f.mid(dir.path().size());
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("/2013年/11月/13日/0.wav"), QStringLiteral("/2013年/11月/13日/1.wav"),
                                  QStringLiteral("/2013年/11月/13日/2.wav")}));
}

TEST_P(CallerIdTest, AnErrorEndsThePoll)
{
    Poll t(1);
    ASSERT_TRUE(t.poller->start());
    t.dev.channels = 2;
    t.dev.numberError = true;
    t.dev.line[1].numbers.enqueue("123");
    t.dev.log.clear();
    t.poller->poll();
    EXPECT_EQ(t.dev.log, (QStringList{QStringLiteral("count"), QStringLiteral("number 0")}));
}

TEST_P(CallerIdTest, FailedRecordingStartLeavesTheChannelIdle)
{
    Poll t(0);
    ASSERT_TRUE(t.poller->start());
    t.dev.line[0].hook = 1;
    t.dev.line[0].failStart = true;
    t.poller->poll();
    EXPECT_EQ(t.poller->channel(0).recording, 0);
    EXPECT_TRUE(t.poller->channel(0).recordingFile.isEmpty());
}

TEST_P(CallerIdTest, NoConnectionKeepsTheNumberForTheNextEvent)
{
    Poll t(1);
    ASSERT_TRUE(t.poller->start());
    t.connected = false;
    t.dev.line[0].numbers.enqueue("0123");
    t.poller->poll();
    EXPECT_TRUE(t.desks.isEmpty());
    EXPECT_EQ(t.server.count(AA_Insert1), 0);
    EXPECT_EQ(t.poller->channel(0).number, QStringLiteral("0123"));
}

// A call held for want of the server is stored when the next call on its line begins,
// before that one, or dropped when the server is still away; nothing of it (its number,
// its recording) mixes into the next call. A held call that rang in is answered by the
// receiver lifted, and keeps the recording of its conversation.
TEST_P(CallerIdTest, AHeldCallIsStoredBeforeTheNextOneAndNeverMixesIntoIt)
{
    struct Step {
        enum Kind { Ring, Lift, Hang, Dial, Server, NoServer } kind;
        const char *text = "";
    };
    using S = Step;
    const struct {
        const char *what;
        int type;
        QVector<Step> steps;
        QStringList calls; // number|direction|recording file's name, in the order stored
    } cases[] = {
        {"display box: a second call after one held",
         1,
         {{S::NoServer}, {S::Ring, "05718888"}, {S::Server}, {S::Ring, "13900001111"}},
         {"05718888|in|", "13900001111|in|"}},
        {"an outgoing call held, then a call rings in",
         0,
         {{S::NoServer}, {S::Lift}, {S::Dial, "1234"}, {S::Hang}, {S::Server}, {S::Ring, "13900001111"}},
         {"1234|out|0.wav", "13900001111|in|"}},
        {"an outgoing call held and dropped, then another",
         0,
         {{S::NoServer}, {S::Lift}, {S::Dial, "1234"}, {S::Hang}, {S::Lift}, {S::Server}, {S::Dial, "5678"}, {S::Hang}},
         {"5678|out|1.wav"}},
        {"a call held as it rings in is answered and recorded",
         0,
         {{S::NoServer}, {S::Ring, "13900001111"}, {S::Lift}, {S::Server}, {S::Hang}},
         {"13900001111|in|0.wav"}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        Poll t(k.type);
        ASSERT_TRUE(t.poller->start());
        for (const Step &step : k.steps) {
            switch (step.kind) {
            case S::Ring:
                t.dev.line[0].numbers.enqueue(step.text);
                break;
            case S::Lift:
                t.dev.line[0].hook = 1;
                break;
            case S::Hang:
                t.dev.line[0].hook = 0;
                break;
            case S::Dial:
                t.dev.line[0].digits.enqueue(step.text);
                break;
            case S::Server:
                t.connected = true;
                continue;
            case S::NoServer:
                t.connected = false;
                continue;
            }
            t.poller->poll();
            // The box makes the file of a recording as it records.
            if (!t.dev.line[0].file.isEmpty() && t.dev.line[0].hook == 1) {
                QFile f(t.dev.line[0].file);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            }
        }
        QStringList calls;
        for (const IncomingCall &c : t.desks)
            calls << c.number + (c.incoming ? QStringLiteral("|in|") : QStringLiteral("|out|")) +
                         (c.recordingFile.isEmpty() ? QString() : QFileInfo(c.recordingFile).fileName());
        EXPECT_EQ(calls.join(QLatin1Char(' ')).toStdString(), k.calls.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(t.server.count(AA_Insert1), k.calls.size());
    }
}

TEST_P(CallerIdTest, FailedInsertStillOpensTheDeskWithoutId)
{
    Poll t(1);
    ASSERT_TRUE(t.poller->start());
    t.server.refuse(AA_Insert1, QStringLiteral("保存失败！"));
    t.dev.line[0].numbers.enqueue("0123");
    t.poller->poll();
    ASSERT_EQ(t.desks.size(), 1);
    EXPECT_EQ(t.desks[0].recordId, 0);
}

TEST(CallerId, RecordingFileIsQuotedInTheRecord)
{
    IncomingCall c;
    c.number = QStringLiteral("1");
    c.recordingFile = QStringLiteral("/srv/o'neil/0.wav");
    const QStringList r = CallRecordRequest(c, QDateTime(QDate(2013, 1, 2), QTime(3, 4, 5)), 9);
    EXPECT_EQ(r[2], QStringLiteral("'2013-01-02 03:04:05','1',1,0,'/srv/o''neil/0.wav',9"));
}

TEST(CallerId, SerialModemReportsNumbers)
{
    SerialCallerIdDevice modem(QString(), 9600);
    EXPECT_EQ(modem.open(), 0); // no port: no box
    modem.feed("RING\r\n\r\nDATE = 1113\r\nTIME = 0930\r\nNMB");
    QByteArray n;
    EXPECT_EQ(modem.callerNumber(0, &n), 0);
    modem.feed("R = 05718888\r\n");
    EXPECT_EQ(modem.callerNumber(0, &n), 1);
    EXPECT_EQ(n, QByteArray("05718888"));
    EXPECT_EQ(modem.callerNumber(0, &n), 0);
}

// A line ends at a CR as at an LF, whichever comes first; a line longer than any report is
// dropped whole, so that its tail never reads as a number reported.
TEST(CallerId, SerialModemLinesEndAtEitherLineEndAndOverlongOnesAreDropped)
{
    const QByteArray noise(4000, 'x');
    const struct {
        const char *what;
        QList<QByteArray> reads; // as the port gives them
        QByteArray number;       // empty: none reported
    } cases[] = {
        {"lines ended by CR alone, an LF later", {"RING\rNMBR = 05718888\r\n"}, "05718888"},
        {"a number after a line ended by CR alone", {"DATE = 1113\rNMBR=13900001111\n"}, "13900001111"},
        {"the tail of an overlong line", {noise, "NMBR = 66666666" + QByteArray(1007, ' ') + "\r\n"}, ""},
        {"a report after an overlong line", {noise, noise, "\r\nNMBR = 05718888\r\n"}, "05718888"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SerialCallerIdDevice modem(QString(), 9600);
        for (const QByteArray &read : c.reads)
            modem.feed(read);
        QByteArray n;
        EXPECT_EQ(modem.callerNumber(0, &n), c.number.isEmpty() ? 0 : 1);
        EXPECT_EQ(n, c.number);
    }
}

// Two calls that ring in before the next poll (one held up by the reconnect dialog) are
// both reported, in their order; a modem that reports without end keeps its latest.
TEST(CallerId, SerialModemKeepsEveryNumberUntilItIsPolled)
{
    SerialCallerIdDevice modem(QString(), 9600);
    modem.feed("RING\r\nNMBR = 05718888\r\nRING\r\nNMBR = 13900001111\r\n");
    QList<QByteArray> polled;
    QByteArray n;
    while (modem.callerNumber(0, &n) == 1)
        polled << n;
    EXPECT_EQ(polled, (QList<QByteArray>{"05718888", "13900001111"}));
    // A number in the international form, or in groups, is reported as the national digits.
    modem.feed("NMBR = +8613900002222\r\nNMBR = +86 10 8888-6666\r\nNMBR = 0571 8888 6666\r\n");
    polled.clear();
    while (modem.callerNumber(0, &n) == 1)
        polled << n;
    EXPECT_EQ(polled, (QList<QByteArray>{"13900002222", "01088886666", "057188886666"}));
    EXPECT_EQ(modem.channelCount(), 0);

    for (int i = 0; i < 100; ++i)
        modem.feed("NMBR = " + QByteArray::number(i) + "\r\n");
    polled.clear();
    while (modem.callerNumber(0, &n) == 1)
        polled << n;
    ASSERT_FALSE(polled.isEmpty());
    EXPECT_LE(polled.size(), 16);
    EXPECT_EQ(polled.last(), QByteArray("99"));
}

// A modem's report is a call of the number it names or none: a line garbled on the wire,
// a withheld number or one longer than any number never announces its leading digits as
// a caller, and a report sent twice for one ring is one call; a new ring of the same
// number is a call again.
TEST(CallerId, SerialModemAnnouncesOnlyWholeNumbersAndEachRingOnce)
{
    const struct {
        const char *what;
        QList<QByteArray> reads; // as the port gives them
        QList<QByteArray> numbers;
    } cases[] = {
        {"a number cut in two reads", {"RING\r\nNMBR = 0571", "8888\r\n"}, {"05718888"}},
        {"letters inside the number", {"RING\r\nNMBR = 0571X8888\r\n"}, {}},
        {"a number garbled on the wire",
         {"RING\r\nNMBR = 139\x01\xff"
          "1234\r\n"},
         {}},
        {"a number withheld", {"RING\r\nNMBR = P\r\nRING\r\nNMBR = O\r\n"}, {}},
        {"no number after the sign", {"RING\r\nNMBR = \r\nNMBR\r\n"}, {}},
        {"more digits than any number", {"RING\r\nNMBR = 0571888866667777\r\n"}, {}},
        {"fifteen digits", {"RING\r\nNMBR = 057188886666777\r\n"}, {"057188886666777"}},
        {"the report sent twice for one ring",
         {"RING\r\nDATE = 1113\r\nTIME = 0930\r\nNMBR = 05718888\r\n", "NMBR = 05718888\r\nRING\r\n"},
         {"05718888"}},
        {"the same number ringing again",
         {"RING\r\nNMBR = 05718888\r\nRING\r\nNMBR = 05718888\r\n"},
         {"05718888", "05718888"}},
        {"a good report after a bad one", {"RING\r\nNMBR = 0571X\r\nNMBR = 05718888\r\n"}, {"05718888"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SerialCallerIdDevice modem(QString(), 9600);
        for (const QByteArray &read : c.reads)
            modem.feed(read);
        QList<QByteArray> polled;
        QByteArray n;
        while (modem.callerNumber(0, &n) == 1)
            polled << n;
        EXPECT_EQ(polled, c.numbers);
    }
}

// A caller-ID modem is a display box whichever type the settings name: left at the
// default type, a recording box, its calls are still stored and shown.
TEST_P(CallerIdTest, ASerialModemReportsItsCallsUnderTheRecordingBoxPoll)
{
    QTemporaryDir dir;
    SerialCallerIdDevice modem(QString(), 9600);
    DeviceSettings s;
    s.enabled = true;
    CallerIdPoller poller(&modem, s, dir.path());
    QVector<IncomingCall> desks;
    poller.checkConnection = [] { return true; };
    poller.openDesk = [&](const IncomingCall &c) { desks.append(c); };
    ASSERT_TRUE(s.recordingBox());
    // Without a port the modem is not opened: the poll of the timer is run by hand.
    modem.feed("RING\r\nNMBR = 05718888\r\n");
    poller.pollRecordingBox();
    ASSERT_EQ(desks.size(), 1);
    EXPECT_EQ(desks[0].number, QStringLiteral("05718888"));
    EXPECT_GT(desks[0].recordId, 0);
    EXPECT_TRUE(desks[0].recordingFile.isEmpty());
    poller.pollRecordingBox();
    EXPECT_EQ(desks.size(), 1);
}

// A pseudo-terminal stands for the modem's port, named by a link as a port is by its
// device name: unplugged, its master side is closed and the link goes; plugged in again,
// a new one stands behind the link.
class PlugPort {
public:
    explicit PlugPort(QString link) : m_link(std::move(link))
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
            return;
        QFile::remove(m_link);
        m_plugged = QFile::link(QString::fromLocal8Bit(ptsname(m_master)), m_link);
    }
    ~PlugPort() { unplug(); }
    bool plugged() const { return m_plugged; }
    void unplug()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
        QFile::remove(m_link);
        m_plugged = false;
    }
    bool send(const QByteArray &bytes) const
    {
        return ::write(m_master, bytes.data(), size_t(bytes.size())) == bytes.size();
    }

private:
    QString m_link;
    int m_master = -1;
    bool m_plugged = false;
};

// Waits for the modem's port to tell what came: events run until it does, or a generous
// while has passed.
bool eventually(const std::function<bool()> &done) { return QTest::qWaitFor(done, 20000); }

// A modem unplugged while the client runs: its line is gone and nothing is reported, no
// number begun before is finished by the bytes of the modem plugged in again, and that
// one's calls are reported as before.
TEST(CallerId, AModemUnpluggedHasNoLineUntilItIsBackAndFinishesNoNumberBegunBefore)
{
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("ttyCallerId"));
    auto port = std::make_unique<PlugPort>(link);
    ASSERT_TRUE(port->plugged());
    SerialCallerIdDevice modem(link, 9600);
    ASSERT_EQ(modem.open(), 1);
    QByteArray n;
    ASSERT_TRUE(port->send("RING\r\nNMBR = 05718888\r\n"));
    ASSERT_TRUE(eventually([&] { return modem.callerNumber(0, &n) == 1; }));
    EXPECT_EQ(n, QByteArray("05718888"));

    modem.feed("RING\r\nNMBR = 1390000"); // what came before the cable was pulled
    port->unplug();
    EXPECT_TRUE(eventually([&] { return modem.channelCount() == 0; })) << "the unplugged modem still has its line";
    n.clear();
    EXPECT_EQ(modem.callerNumber(0, &n), 0);

    port.reset();
    port = std::make_unique<PlugPort>(link);
    ASSERT_TRUE(port->plugged());
    ASSERT_TRUE(eventually([&] { return modem.channelCount() == 1; })) << "the modem plugged in again is not used";
    ASSERT_TRUE(port->send("2222\r\nRING\r\nNMBR = 02788886666\r\n"));
    QList<QByteArray> polled;
    ASSERT_TRUE(eventually([&] {
        while (modem.callerNumber(0, &n) == 1)
            polled << n;
        return !polled.isEmpty();
    }));
    EXPECT_EQ(polled, QList<QByteArray>{"02788886666"});
}

TEST(CallerId, DeviceSettingsDefaultsAndValues)
{
    QTemporaryDir dir;
    QSettings ini(dir.filePath(QStringLiteral("config.ini")), QSettings::IniFormat);
    DeviceSettings d = ReadDeviceSettings(ini);
    EXPECT_FALSE(d.enabled);
    EXPECT_EQ(d.type, 0);
    EXPECT_EQ(d.lineIndex, 0);
    ini.setValue(QStringLiteral("Device/Start"), true);
    ini.setValue(QStringLiteral("Device/Type"), 1);
    ini.setValue(QStringLiteral("Device/Line"), 1);
    ini.setValue(QStringLiteral("Device/Head"), 2);
    ini.setValue(QStringLiteral("Device/Path"), QStringLiteral("/rec"));
    d = ReadDeviceSettings(ini);
    EXPECT_TRUE(d.enabled);
    EXPECT_FALSE(d.recordingBox());
    EXPECT_EQ(d.lineIndex, 1);
    EXPECT_EQ(d.prefixDigits, 2);
    EXPECT_EQ(d.recordingFolder, QStringLiteral("/rec"));
}

VENDREL_LIVE_BACKENDS(CallerIdTest);

} // namespace
