// SPDX-License-Identifier: GPL-3.0-or-later
// The agent's loop in-process, on both backends: a real server on loopback, the modem played by script (a new
// script for each time the agent opens the port). A modem that stops answering is started again before the next
// message is taken, so that a hung modem costs one attempt of one message, not every message of the queue. Nothing
// is sent while the journal cannot keep what becomes of it; a message the modem took but never answered is not sent
// again. An empty message listed in text mode is stored and deleted from the SIM. The web gateway gets national
// mobiles alone, and a message it took but never answered is given up, not sent again. A country code is read as
// its digits.
#include "agent/agent.h"
#include "agent/settings.h"
#include "agentloop.h"
#include "common/protocol.h"
#include "modemcore/pdu.h"
#include "platform/testing/filelimit.h"
#include "scripteddevice.h"
#include "tinyhttp.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <mutex>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace vendrel;
using namespace vendrel::server;
using modem::testing::ScriptedDevice;

namespace {

using Script = std::function<void(ScriptedDevice &)>;

void ready(ScriptedDevice &d)
{
    d.on("AT|ATE0|AT\\+CMEE=1|AT\\+CNMI=.*|AT\\+CMGF=0|AT\\+CMGD=\\d+", {"OK"})
        .on("AT\\+CPIN\\?", {"+CPIN: READY|OK"})
        .on("AT\\+CREG\\?", {"+CREG: 0,1|OK"})
        .on("AT\\+CMGL=4", {"OK"})
        .on("AT\\+CMGS=\\d+", {"> "});
}

class AgentLoop : public modem::testing::AgentLoopTest {
protected:
    // Runs the agent on a thread of its own; the n-th port it opens plays scripts[n] (the last one repeats).
    void startAgent(const modem::AgentSettings &s, QList<Script> scripts)
    {
        startAgentOn(s, [this, scripts](const QString &, QString *) -> std::unique_ptr<QIODevice> {
            auto d = std::make_unique<ScriptedDevice>();
            scripts.value(std::min<qsizetype>(opens++, scripts.size() - 1))(*d);
            return d;
        });
    }
};

TEST_P(AgentLoop, AModemThatStopsAnsweringIsStartedAgainBeforeTheNextMessageIsTaken)
{
    const qint64 first = queue(QStringLiteral("13912345678"), QStringLiteral("你好"));
    const qint64 second = queue(QStringLiteral("13912345679"), QStringLiteral("再见"));
    const Script hangsOnTheMessage = [](ScriptedDevice &d) {
        d.on("<pdu>.*", {""});
        ready(d);
    };
    const Script hung = [](ScriptedDevice &d) { d.on(".*", {""}); };
    const Script answers = [](ScriptedDevice &d) {
        d.on("<pdu>.*", {"+CMGS: 5|OK"});
        ready(d);
    };
    startAgent(settings(), {hangsOnTheMessage, hung, answers});
    ASSERT_TRUE(eventually([&] { return state(second) != 0 && state(second) != 5; })) << allEvents().toStdString();
    EXPECT_EQ(state(second), 1) << "sent once the modem answered again, not failed on the hung one";
    EXPECT_EQ(state(first), 4) << "the modem took it: it may have gone out";
    EXPECT_EQ(acc().scalar(QStringLiteral("select sendtimes from oa_sms where smsid = ?"), {first}).toInt(), 1);
    EXPECT_EQ(opens.load(), 3) << allEvents().toStdString();
}

// A modem without its network or its SIM fails every message alike: it is started again (the start waits for
// the network) before the next message is taken, rather than failing each queued message in turn until the
// server gives them all up.
TEST_P(AgentLoop, AModemThatLostItsNetworkIsStartedAgainBeforeTheNextMessageIsTaken)
{
    const qint64 first = queue(QStringLiteral("13912345678"), QStringLiteral("你好"));
    const qint64 second = queue(QStringLiteral("13912345679"), QStringLiteral("再见"));
    const Script noNetwork = [](ScriptedDevice &d) {
        d.on("<pdu>.*", {"+CMS ERROR: 331"});
        ready(d);
    };
    const Script answers = [](ScriptedDevice &d) {
        d.on("<pdu>.*", {"+CMGS: 5|OK"});
        ready(d);
    };
    startAgent(settings(), {noNetwork, answers});
    ASSERT_TRUE(eventually([&] { return state(second) == 1; })) << allEvents().toStdString();
    EXPECT_EQ(opens.load(), 2) << allEvents().toStdString();
    EXPECT_EQ(state(first), 2) << "failed once, to be tried again";
    EXPECT_EQ(acc().scalar(QStringLiteral("select sendtimes from oa_sms where smsid = ?"), {first}).toInt(), 1);
}

// A message the modem took and never answered may have reached the recipient: it is given up with that said, and
// neither this agent nor the next one sends it again once its pause would be over. A modem that never showed its
// prompt had not taken the message, which is tried again.
TEST_P(AgentLoop, AMessageTheModemTookButNeverAnsweredIsNotSentAgainNotEvenAfterARestart)
{
    const qint64 unanswered = queue(QStringLiteral("13912345678"), QStringLiteral("你好"));
    startAgent(settings(), {[](ScriptedDevice &d) {
                   d.on("<pdu>.*", {""});
                   ready(d);
               }});
    ASSERT_TRUE(eventually([&] { return state(unanswered) == 4 || state(unanswered) == 2; }))
        << allEvents().toStdString();
    stopAgent();
    EXPECT_EQ(state(unanswered), 4);
    EXPECT_EQ(acc().scalar(QStringLiteral("select sendresult from oa_sms where smsid = ?"), {unanswered}).toString(),
              QStringLiteral("调制解调器无应答") + modem::kMaybeSent);

    const qint64 noPrompt = queue(QStringLiteral("13912345679"), QStringLiteral("再见"));
    // The next agent's modem is silent to its first AT+CMGS; started again, it sends.
    const Script silentToTheCommand = [](ScriptedDevice &d) {
        d.on("AT\\+CMGS=\\d+", {""});
        ready(d);
    };
    const Script sends = [](ScriptedDevice &d) {
        d.on("<pdu>.*", {"+CMGS: 5|OK"});
        ready(d);
    };
    opens = 0;
    startAgent(settings(), {silentToTheCommand, sends});
    ASSERT_TRUE(eventually([&] { return state(noPrompt) == 2; })) << allEvents().toStdString();
    // Past every pause and claim: what can be taken again is taken by the next passes.
    fx->clock().advance(60 * 60 * 1000);
    ASSERT_TRUE(eventually([&] { return state(noPrompt) == 1; })) << allEvents().toStdString();
    const int from = passes.load();
    ASSERT_TRUE(eventually([&] { return passes.load() >= from + 5; }));
    EXPECT_EQ(state(unanswered), 4) << "never taken again";
    EXPECT_EQ(acc().scalar(QStringLiteral("select sendtimes from oa_sms where smsid = ?"), {unanswered}).toInt(), 1);
}

// Without a journal that keeps the report on a message, an agent that stopped while sending could not tell the
// server, and the message would go out again once its claim ran out: the message taken is not sent but failed
// with the reason, nothing more is taken, and sending goes on once the journal can be written again.
TEST_P(AgentLoop, NothingIsSentWhileTheJournalCannotBeWritten)
{
    const qint64 first = queue(QStringLiteral("13912345678"), QStringLiteral("你好"));
    const qint64 second = queue(QStringLiteral("13912345679"), QStringLiteral("再见"));
    // The journal's folder is a file: no write can go through.
    const QString folder = home.filePath(QStringLiteral("state"));
    {
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    modem::AgentSettings s = settings();
    s.journalPath = QDir(folder).filePath(QStringLiteral("journal"));
    startAgent(s, {[](ScriptedDevice &d) {
                   d.on("<pdu>.*", {"+CMGS: 5|OK"});
                   ready(d);
               }});
    ASSERT_TRUE(eventually([&] {
        return state(second) != 0 || (state(first) == 2 && allEvents().contains(modem::kJournalUnusable));
    })) << allEvents().toStdString();
    EXPECT_EQ(state(first), 2) << "not sent without its journal";
    EXPECT_EQ(acc().scalar(QStringLiteral("select sendresult from oa_sms where smsid = ?"), {first}).toString(),
              modem::kJournalUnwritable);
    EXPECT_EQ(state(second), 0) << "nothing more taken";

    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(eventually([&] { return state(second) == 1; })) << allEvents().toStdString();
    EXPECT_EQ(state(first), 2);
    EXPECT_TRUE(allEvents().contains(QStringLiteral("日志文件已恢复")));
}

// An empty message, which a modem in text mode lists as a header without a line, is stored as any other and its
// copy deleted from the SIM, so that a SIM does not fill with such messages.
TEST_P(AgentLoop, AnEmptyMessageListedInTextModeIsStoredAndDeletedFromTheSim)
{
    ScriptedDevice *modem = nullptr;
    startAgent(settings(), {[&modem](ScriptedDevice &d) {
                   modem = &d;
                   d.on("AT\\+CMGF=0", {"ERROR"})
                       .on("AT\\+CMGF=1|AT\\+CSCS=.*|AT\\+CSMP=.*", {"OK"})
                       .on("AT\\+CMGL=.*",
                           {"+CMGL: 1,\"REC READ\",\"002B0038003600310033003900310032003300340035003600370038\",,"
                            "\"26/03/02,09:59:00+32\"|OK",
                            "OK"});
                   ready(d);
               }});
    const auto received = [&] {
        return acc().scalar(QStringLiteral("select count(*) from oa_sms where billstate = 3")).toInt();
    };
    ASSERT_TRUE(eventually([&] { return received() > 0; })) << allEvents().toStdString();
    agent->stop();
    thread.join();
    EXPECT_EQ(received(), 1);
    EXPECT_EQ(acc().scalar(QStringLiteral("select mobile from oa_sms where billstate = 3")).toString(),
              QStringLiteral("13912345678"));
    EXPECT_EQ(acc().scalar(QStringLiteral("select coalesce(content, '') from oa_sms where billstate = 3")).toString(),
              QString());
    EXPECT_TRUE(modem->commands.contains(QStringLiteral("AT+CMGD=1")))
        << modem->commands.join(QLatin1Char(' ')).toStdString();
    agent.reset();
}

// The web gateway takes a mobile of the agent's country without its country code, however the number was typed; a
// landline or a foreign number is given up with the reason, the gateway never asked.
TEST_P(AgentLoop, TheGatewayGetsNationalMobilesAndNothingElse)
{
    const struct {
        const char *queued, *tel, *result;
    } cases[] = {
        {"+86 139-1234-5678", "13912345678", ""},
        {"0086 13912345679", "13912345679", ""},
        {"8613912345670", "13912345670", ""},
        {"139（１２３４）5671", "13912345671", ""},
        {"010-12345678", nullptr, "号码无效"},
        {"+86 10 6901 2345", nullptr, "号码无效：短信网关只能发往国内手机号码"},
        {"+1 415 555 0100", nullptr, "号码无效：短信网关只能发往国内手机号码"},
    };
    QList<qint64> ids;
    QStringList tels;
    for (const auto &c : cases) {
        ids << queue(QString::fromUtf8(c.queued), QStringLiteral("你好"));
        if (c.tel)
            tels << QString::fromLatin1(c.tel);
    }
    modem::testing::TinyHttp http({"return value is:1"});
    modem::AgentSettings s = settings();
    s.channel = modem::AgentSettings::Channel::Gateway;
    s.gateway.host = http.host();
    s.gateway.user = QStringLiteral("shop");
    s.gateway.password = QStringLiteral("pw");
    // On this thread, so that the gateway's wait for its answer runs the local server's event loop.
    modem::Agent gatewayAgent(s, {}, [this](const QString &e) {
        std::lock_guard lock(eventsMutex);
        events << e;
    });
    const auto allTold = [&] {
        return std::all_of(ids.cbegin(), ids.cend(), [&](qint64 id) { return state(id) != 0 && state(id) != 5; });
    };
    QDeadlineTimer patience(60000);
    gatewayAgent.onPass([&] {
        if (allTold() || patience.hasExpired())
            gatewayAgent.stop();
    });
    gatewayAgent.run();
    QStringList sentTo;
    for (const QString &target : http.targets)
        sentTo << QUrlQuery(QUrl(target).query()).queryItemValue(QStringLiteral("Tel"));
    EXPECT_EQ(sentTo, tels) << allEvents().toStdString();
    for (qsizetype i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(cases[i].queued);
        EXPECT_EQ(state(ids[i]), cases[i].tel ? 1 : 4);
        if (!cases[i].tel)
            EXPECT_EQ(
                acc().scalar(QStringLiteral("select sendresult from oa_sms where smsid = ?"), {ids[i]}).toString(),
                QString::fromUtf8(cases[i].result));
    }
}

// A gateway that took a message's request and dropped the connection unanswered may have sent it: the message is given
// up with that said, its request is not written again, and the next message waits until the gateway answers its
// account check.
TEST_P(AgentLoop, AMessageTheGatewayTookButNeverAnsweredIsGivenUpAndTheNextWaitsForTheGateway)
{
    const qint64 unanswered = queue(QStringLiteral("13912345678"), QStringLiteral("你好"));
    const qint64 next = queue(QStringLiteral("13912345679"), QStringLiteral("再见"));
    modem::testing::TinyHttp http({modem::testing::TinyHttp::kClose, "return value is:1"});
    qint64 clock = 0;
    modem::AgentSettings s = settings();
    s.channel = modem::AgentSettings::Channel::Gateway;
    s.gateway.host = http.host();
    s.gateway.user = QStringLiteral("shop");
    s.gateway.password = QStringLiteral("pw");
    s.gateway.steadyMs = [&clock] { return clock; };
    // On this thread, so that the gateway's wait for its answer runs the local server's event loop.
    modem::Agent gatewayAgent(s, {}, [this](const QString &e) {
        std::lock_guard lock(eventsMutex);
        events << e;
    });
    int passesSuspended = 0;
    qsizetype requestsWhileSuspended = -1;
    QDeadlineTimer patience(60000);
    gatewayAgent.onPass([&] {
        if (state(unanswered) == 4 && clock == 0 && ++passesSuspended == 5) {
            requestsWhileSuspended = http.targets.size();
            clock += 60 * 1000;
        }
        if (state(next) == 1 || patience.hasExpired())
            gatewayAgent.stop();
    });
    gatewayAgent.run();
    EXPECT_EQ(state(unanswered), 4) << allEvents().toStdString();
    EXPECT_EQ(acc().scalar(QStringLiteral("select sendresult from oa_sms where smsid = ?"), {unanswered}).toString(),
              QStringLiteral("网关无应答") + modem::kMaybeSent);
    EXPECT_EQ(requestsWhileSuspended, 1)
        << "neither written again nor the next message sent while the gateway is silent";
    EXPECT_EQ(state(next), 1);
    ASSERT_EQ(http.targets.size(), 3);
    EXPECT_TRUE(http.targets[1].contains(QLatin1String("&Msg=smsAU&")));
    EXPECT_TRUE(http.targets[2].contains(QLatin1String("&Tel=13912345679&")));
}

// The status bar tells the channel's state and the account set: the modem connected, its port that would not open,
// a start the modem failed with its reason; the set the agent logged into, or one it could not reach (no channel
// started then).
TEST_P(AgentLoop, TheStatusBarTellsTheModemAndTheAccountSet)
{
    using Panel = modem::Agent::Panel;
    const Script simLocked = [](ScriptedDevice &d) {
        d.on("AT\\+CPIN\\?", {"+CPIN: SIM PIN|OK"});
        ready(d);
    };
    const struct {
        const char *name;
        Script script; // empty: the port does not open
        QString channel;
    } cases[] = {
        {"ready", ready, modem::kModemConnected},
        {"no port", {}, modem::kModemPortFailed},
        {"SIM locked", simLocked, QStringLiteral("短信收发设备返回失败(SIM卡未就绪)")},
    };
    const QString connected = QStringLiteral("Pellock：已连接到帐套") + kSetName;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        startAgentOn(settings(), [&c](const QString &, QString *why) -> std::unique_ptr<QIODevice> {
            if (!c.script) {
                *why = QStringLiteral("串口打不开：scripted");
                return nullptr;
            }
            auto d = std::make_unique<ScriptedDevice>();
            c.script(*d);
            return d;
        });
        EXPECT_TRUE(eventually([&] { return panel(Panel::Channel) == c.channel; }))
            << panel(Panel::Channel).toStdString() << "\n"
            << allEvents().toStdString();
        EXPECT_EQ(panel(Panel::AccountSet), connected);
        stopAgent();
        std::lock_guard lock(eventsMutex);
        panels.clear();
    }

    // A newer agent of the set logs in elsewhere: this one ends, and no longer says it is connected.
    startAgentOn(settings(), [](const QString &, QString *) {
        auto d = std::make_unique<ScriptedDevice>();
        ready(*d);
        return d;
    });
    ASSERT_TRUE(eventually([&] { return panel(Panel::Channel) == modem::kModemConnected; }))
        << allEvents().toStdString();
    modem::ServerLink newer(linkedSettings().link);
    QString why;
    ASSERT_TRUE(newer.connect(&why)) << why.toStdString();
    EXPECT_TRUE(eventually([&] {
        return panel(Panel::AccountSet) == QStringLiteral("Pellock：未连接到帐套") + kSetName;
    })) << allEvents().toStdString();
    stopAgent();
    newer.disconnect();
    {
        std::lock_guard lock(eventsMutex);
        panels.clear();
    }

    modem::AgentSettings away = settings();
    away.link.port = 1;
    startAgentOn(away, [](const QString &, QString *) { return std::make_unique<ScriptedDevice>(); });
    EXPECT_TRUE(eventually([&] {
        return panel(Panel::AccountSet) == QStringLiteral("Pellock：未连接到帐套") + kSetName;
    })) << allEvents().toStdString();
    EXPECT_EQ(panel(Panel::Channel), QString()) << "no channel is started without the server";
}

// An agent whose channel never came up takes nothing, yet ends when a newer agent of the set logs in, instead of
// staying logged in beside it and saying it is connected.
TEST_P(AgentLoop, AnAgentWithoutAChannelEndsWhenANewerOneLogsIn)
{
    using Panel = modem::Agent::Panel;
    startAgentOn(settings(), [](const QString &, QString *why) -> std::unique_ptr<QIODevice> {
        *why = QStringLiteral("串口打不开：scripted");
        return nullptr;
    });
    ASSERT_TRUE(eventually([&] { return panel(Panel::Channel) == modem::kModemPortFailed; }))
        << allEvents().toStdString();
    modem::ServerLink newer(linkedSettings().link);
    QString why;
    ASSERT_TRUE(newer.connect(&why)) << why.toStdString();
    EXPECT_TRUE(eventually([&] { return allEvents().contains(modem::kAgentElsewhere); })) << allEvents().toStdString();
    EXPECT_EQ(panel(Panel::AccountSet), QStringLiteral("Pellock：未连接到帐套") + kSetName);
    stopAgent();
    newer.disconnect();
}

// A key the server refuses is not tried again before the server has forgotten the failure: tried every minute, it kept
// the workstation's address blocked for the checks of every session there. Once the server takes the key, the agent
// logs in at its next try.
TEST_P(AgentLoop, ARefusedKeyIsTriedAgainOnlyOnceTheServerForgotTheFailure)
{
    std::atomic<qint64> clock{0};
    modem::AgentSettings s = settings();
    s.link.agentKey = QStringLiteral("not-yet-the-key");
    s.steadyMs = [&clock] { return clock.load(); };
    startAgentOn(s, [](const QString &, QString *) {
        auto d = std::make_unique<ScriptedDevice>();
        ready(*d);
        return d;
    });
    ASSERT_TRUE(eventually([&] { return allEvents().contains(modem::kWrongAgentKey); })) << allEvents().toStdString();
    const int refusedIn = passes.load();
    ASSERT_TRUE(eventually([&] { return passes.load() > refusedIn; })) << "the pass of the refusal is over";
    LocalConfig(fx->home()).saveSmsAgentKeyHash(kSetName, passwords::hash(QStringLiteral("not-yet-the-key")));
    clock += 10 * 60 * 1000; // past any back-off of a server out of reach
    const int from = passes.load();
    ASSERT_TRUE(eventually([&] { return passes.load() >= from + 20; }));
    EXPECT_FALSE(allEvents().contains(QStringLiteral("已连接服务器"))) << allEvents().toStdString();
    clock += 6 * 60 * 1000;
    EXPECT_TRUE(eventually([&] { return allEvents().contains(QStringLiteral("已连接服务器")); }))
        << allEvents().toStdString();
}

// The gateway's state in the status bar: normal, out of order once it refused the account, and an error without an
// account in the settings, whose message is not taken and no request written.
TEST_P(AgentLoop, TheStatusBarTellsTheGatewaysState)
{
    const struct {
        const char *user, *answer;
        int state;
        QString channel;
    } cases[] = {
        {"shop", "return value is:1", 1, QStringLiteral("短信网关：正常")},
        {"shop", "return value is:0", 2, QStringLiteral("短信网关：异常")},
        {"", "return value is:1", 0, QStringLiteral("账户或密码为空：错误")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer + std::string(" as ") + c.user);
        acc().exec(QStringLiteral("delete from oa_sms"));
        const qint64 id = queue(QStringLiteral("13912345678"), QStringLiteral("你好"));
        modem::testing::TinyHttp http({QString::fromLatin1(c.answer)});
        modem::AgentSettings s = settings();
        s.channel = modem::AgentSettings::Channel::Gateway;
        s.gateway.host = http.host();
        s.gateway.user = QString::fromUtf8(c.user);
        s.gateway.password = QStringLiteral("pw");
        // On this thread, so that the gateway's wait for its answer runs the local server's event loop.
        modem::Agent gatewayAgent(s, {}, [this](const QString &e) {
            std::lock_guard lock(eventsMutex);
            events << e;
        });
        QString channel;
        gatewayAgent.onStatus([&](modem::Agent::Panel p, const QString &text) {
            if (p == modem::Agent::Panel::Channel)
                channel = text;
        });
        int passesThere = 0;
        QDeadlineTimer patience(60000);
        gatewayAgent.onPass([&] {
            if ((state(id) == c.state && channel == c.channel && ++passesThere == 5) || patience.hasExpired())
                gatewayAgent.stop();
        });
        gatewayAgent.run();
        EXPECT_EQ(channel, c.channel) << allEvents().toStdString();
        EXPECT_EQ(state(id), c.state);
        EXPECT_EQ(http.targets.size(), c.state == 0 ? 0 : 1);
    }
}

// A country code as people write it ("+86", "0086", full-width) is its digits: with the "+" every national number
// would be given up as no number. A field left empty is the default: the national digits alone went out as another
// country's number.
TEST(AgentSettings, ACountryCodeIsKeptAsItsDigits)
{
    const struct {
        const char *typed, *kept;
    } cases[] = {{"86", "86"}, {"+86", "86"}, {" 0086 ", "86"}, {"＋８６", "86"}, {"", "86"}, {" + ", "86"}};
    for (const auto &c : cases) {
        QTemporaryDir home;
        modem::AgentSettings s;
        s.countryCode = QString::fromUtf8(c.typed);
        ASSERT_TRUE(modem::saveSettings(home.path(), s));
        const modem::AgentSettings loaded = modem::loadSettings(home.path());
        EXPECT_EQ(loaded.countryCode, QString::fromUtf8(c.kept)) << c.typed;
        if (*c.kept)
            EXPECT_EQ(modem::pdu::normalizeNumber(QStringLiteral("13912345678"), loaded.countryCode),
                      QStringLiteral("8613912345678"))
                << c.typed;
    }
}

// Settings the disk takes only in part are told as not saved, and the agent keeps
// starting with the settings it had.
TEST(AgentSettings, ASaveCutOffLeavesTheSettingsAsTheyWere)
{
    QTemporaryDir home;
    modem::AgentSettings s;
    s.link.host = QStringLiteral("10.0.0.7");
    ASSERT_TRUE(modem::saveSettings(home.path(), s));
    QFile f(modem::settingsPath(home.path()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    s.gateway.password = QString(4096, QLatin1Char('p'));
    EXPECT_EQ(vendrel::testing::savedUnderFileLimit(1024, [&] { return modem::saveSettings(home.path(), s); }), 0)
        << "the cut-off save was told as done";
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_EQ(modem::loadSettings(home.path()).link.host, QStringLiteral("10.0.0.7"));
}

// A settings file edited by hand or damaged: a port that is no port is the default one, not a port cut to 16 bits.
TEST(AgentSettings, APortThatIsNoPortIsTheDefault)
{
    const struct {
        const char *stored;
        quint16 read;
    } cases[] = {{"4000", 4000},  {"65535", 65535}, {"70000", 3002},
                 {"65536", 3002}, {"0", 3002},      {"-1", 3002},
                 {"abc", 3002},   {"", 3002},       {"@Variant(\\0\\0\\0\\t\\0\\0\\0\\0\\0)", 3002}};
    for (const auto &c : cases) {
        QTemporaryDir home;
        {
            QFile f(modem::settingsPath(home.path()));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("[server]\nhost=10.0.0.7\nport=") + c.stored + "\n[modem]\npin=1234\n");
        }
        const modem::AgentSettings s = modem::loadSettings(home.path());
        EXPECT_EQ(s.link.port, c.read) << c.stored;
        EXPECT_EQ(s.link.host, QStringLiteral("10.0.0.7")) << "the rest of the file is read: " << c.stored;
        EXPECT_EQ(s.modem.pin, QStringLiteral("1234")) << c.stored;
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, AgentLoop, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
