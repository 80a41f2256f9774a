// SPDX-License-Identifier: GPL-3.0-or-later
// The agent program end to end, on both backends: a real server on loopback, the program started headless
// on a settings file, a scripted modem behind a pseudo-terminal. A queued three-part Chinese message goes
// out joined and is marked sent; a landline is given up as no number; a reply listed on the SIM is
// stored and then deleted; SIGTERM ends the program with 0. A second agent of the same home is refused.
// A report the server missed while it was down is told after its restart, and nothing goes out twice; so is
// a report the server refused again and again while its database was away. A message whose sending an
// agent did not see end is given up, never sent twice. A wrong PIN is sent once, not until the SIM locks. A
// settings file that cannot be read ends the program.
#include "agent/agent.h"
#include "agent/settings.h"
#include "agentserver.h"
#include "common/protocol.h"
#include "ptymodem.h"
#include "server/core/admission.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <future>

using namespace vendrel;
using namespace vendrel::server;

namespace {

constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                             QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// A modem that starts in PDU mode and prompts for every message.
void readyForPdus(modem::testing::PtyModem &pty)
{
    pty.on("AT|ATE0|AT\\+CMEE=1|AT\\+CNMI=.*|AT\\+CMGF=0", QStringList{"OK"});
    pty.on("AT\\+CPIN\\?", QStringList{"+CPIN: READY", "OK"});
    pty.on("AT\\+CREG\\?", QStringList{"+CREG: 0,1", "OK"});
    pty.on("AT\\+CMGF\\?", QStringList{"+CMGF: 0", "OK"});
    pty.on("AT\\+CMGS=\\d+", QStringList{"> "});
}

class AgentEndToEnd : public modem::testing::AgentServerTest {
protected:
    void prepare() override
    {
        prepareAgentSet();
        host = fx->startHost();
    }
    void TearDown() override
    {
        if (agent.state() != QProcess::NotRunning) {
            agent.kill();
            agent.waitForFinished(30000);
        }
        host.reset();
        AgentServerTest::TearDown();
    }
    modem::AgentSettings settingsFor(const QString &port)
    {
        modem::AgentSettings s = linkedSettings();
        s.link.host = QStringLiteral("127.0.0.1");
        s.portName = port;
        return s;
    }
    // Waits (up to a generous limit) until the condition holds, answering whether it did.
    template <typename F>
    bool eventually(F condition)
    {
        QDeadlineTimer patience(120000);
        while (!condition()) {
            if (patience.hasExpired() || agent.state() == QProcess::NotRunning)
                return condition();
            agent.waitForReadyRead(100);
            output += agent.readAll();
        }
        return true;
    }
    // Starts the program headless on the settings of home.
    void startAgent()
    {
        agent.start(QStringLiteral(MODEM_PROGRAM),
                    {QStringLiteral("--headless"), QStringLiteral("--home"), home.path()});
        ASSERT_TRUE(agent.waitForStarted(60000));
    }
    // Kills the program once the condition holds (or it waited long enough), answering
    // whether it did.
    template <typename F> bool killWhen(F condition)
    {
        const bool reached = eventually(condition);
        agent.kill();
        agent.waitForFinished(60000);
        return reached;
    }
    // Starts the program again on a modem of its own that lists nothing received and
    // counts the messages it is given.
    void restartOn(modem::testing::PtyModem &pty, std::atomic_int &pdus)
    {
        ASSERT_TRUE(pty.ok());
        readyForPdus(pty);
        pty.on("AT\\+CMGL=4", QStringList{"OK"});
        pty.on("<pdu>.*", [&pdus](const QString &) {
            ++pdus;
            return modem::testing::PtyModem::format({"+CMGS: 8", "OK"});
        });
        pty.start();
        ASSERT_TRUE(modem::saveSettings(home.path(), settingsFor(pty.slavePath())));
        ASSERT_NO_FATAL_FAILURE(startAgent());
    }
    QTemporaryDir home;
    QProcess agent;
    QByteArray output;
};

TEST_P(AgentEndToEnd, SendsJoinedPartsGivesUpLandlinesStoresRepliesAndStopsOnSigterm)
{
    modem::testing::PtyModem pty;
    ASSERT_TRUE(pty.ok());
    readyForPdus(pty);
    std::atomic_int reference{40};
    pty.on("<pdu>.*", [&reference](const QString &) {
        return modem::testing::PtyModem::format({QStringLiteral("+CMGS: %1").arg(++reference), "OK"});
    });
    // One reply waits on the SIM until it is deleted.
    std::atomic_bool deleted{false};
    pty.on("AT\\+CMGD=5", [&deleted](const QString &) {
        deleted = true;
        return modem::testing::PtyModem::format({"OK"});
    });
    pty.on("AT\\+CMGL=4", [&deleted](const QString &) {
        QStringList lines;
        if (!deleted)
            lines << "+CMGL: 5,0,,30"
                  << "00040D91683119325476F80008622112500035230A65365230FF0C8C228C22";
        lines << "OK";
        return modem::testing::PtyModem::format(lines);
    });
    pty.start();

    const qint64 joined = queue(QStringLiteral("139 1234 5678"), QString(150, QChar(0x77ED)));
    const qint64 landline = queue(QStringLiteral("010-12345678"), QStringLiteral("座机"));
    ASSERT_TRUE(modem::saveSettings(home.path(), settingsFor(pty.slavePath())));
    EXPECT_EQ(QFile::permissions(modem::settingsPath(home.path())) & kOthers, QFileDevice::Permissions()) << "the owner's alone";

    ASSERT_NO_FATAL_FAILURE(startAgent());

    ASSERT_TRUE(eventually([&] { return state(joined) == 1 && state(landline) == 4; }))
        << output.toStdString() << pty.commands().join('\n').toStdString();
    int parts = 0;
    for (const QString &c : pty.commands())
        parts += c.startsWith(QLatin1String("<pdu>")) ? 1 : 0;
    EXPECT_EQ(parts, 3) << "one message, three joined parts, the landline never tried";
    EXPECT_EQ(acc().scalar(QStringLiteral("select msgref from oa_sms where smsid = ?"), {joined}).toString(),
              QStringLiteral("41,42,43"));
    EXPECT_EQ(acc().scalar(QStringLiteral("select sendresult from oa_sms where smsid = ?"), {landline}).toString(),
              QStringLiteral("号码无效"));

    ASSERT_TRUE(eventually([&] { return deleted.load(); })) << output.toStdString();
    const RowPacket got = acc().query(QStringLiteral("select mobile, content, opid from oa_sms where billstate = 3"));
    ASSERT_EQ(got.rows.size(), 1);
    EXPECT_EQ(got.rows[0][0].toString(), QStringLiteral("13912345678")) << "kept as customers' numbers are";
    EXPECT_EQ(got.rows[0][1].toString(), QStringLiteral("收到，谢谢"));
    EXPECT_FALSE(output.contains(QString(150, QChar(0x77ED)).toUtf8().left(30))) << "no message text in the events";

    // One agent per home.
    QProcess second;
    second.start(QStringLiteral(MODEM_PROGRAM), {QStringLiteral("--headless"), QStringLiteral("--home"), home.path()});
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitCode(), 3);
    EXPECT_TRUE(QString::fromUtf8(second.readAllStandardError()).contains(QStringLiteral("您已运行Pellock！")));

    ::kill(pid_t(agent.processId()), SIGTERM);
    ASSERT_TRUE(agent.waitForFinished(60000));
    EXPECT_EQ(agent.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(agent.exitCode(), 0);
}

TEST_P(AgentEndToEnd, AReportTheServerMissedIsToldAfterItsRestartAndNothingIsSentTwice)
{
    modem::testing::PtyModem pty;
    ASSERT_TRUE(pty.ok());
    readyForPdus(pty);
    pty.on("AT\\+CMGL=4", QStringList{"OK"});
    // The server goes away while the modem sends: the agent learns it only when it reports.
    std::atomic_int pdus{0};
    std::atomic_bool sending{false};
    std::promise<void> serverDown;
    std::shared_future<void> down = serverDown.get_future().share();
    pty.on("<pdu>.*", [&](const QString &) {
        if (pdus++ == 0) {
            sending = true;
            down.wait();
        }
        return modem::testing::PtyModem::format({"+CMGS: 7", "OK"});
    });
    pty.start();
    const qint64 id = queue(QStringLiteral("13912345678"), QStringLiteral("你好"));
    ASSERT_TRUE(modem::saveSettings(home.path(), settingsFor(pty.slavePath())));
    ASSERT_NO_FATAL_FAILURE(startAgent());

    const bool reached = eventually([&] { return sending.load(); });
    const quint16 port = host->port();
    host.reset();
    serverDown.set_value();
    ASSERT_TRUE(reached) << output.toStdString();
    const QString journal = QDir(home.path()).filePath(QStringLiteral("journal"));
    ASSERT_TRUE(eventually([&] { return QFileInfo(journal).size() > 0; })) << "kept until the server answers";
    EXPECT_EQ(state(id), 5);

    host = fx->startHost(port);
    ASSERT_EQ(host->port(), port);
    ASSERT_TRUE(eventually([&] { return state(id) == 1; })) << output.toStdString();
    EXPECT_TRUE(eventually([&] { return QFileInfo(journal).size() == 0; }));
    EXPECT_EQ(pdus.load(), 1) << "reported after the restart, not sent again";
}

// An agent killed while the modem sends leaves the message given up in its journal: the next agent tells
// the server so, and the message is not sent a second time when its claim runs out.
TEST_P(AgentEndToEnd, AMessageWhoseSendingWasCutOffIsGivenUpNotSentAgain)
{
    fx->clock().set(QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
    modem::testing::PtyModem first;
    ASSERT_TRUE(first.ok());
    readyForPdus(first);
    first.on("AT\\+CMGL=4", QStringList{"OK"});
    std::atomic_bool sending{false};
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    first.on("<pdu>.*", [&](const QString &) {
        sending = true;
        released.wait();
        return modem::testing::PtyModem::format({"+CMGS: 7", "OK"});
    });
    first.start();
    const qint64 id = queue(QStringLiteral("13912345678"), QStringLiteral("你好"));
    ASSERT_TRUE(modem::saveSettings(home.path(), settingsFor(first.slavePath())));
    ASSERT_NO_FATAL_FAILURE(startAgent());
    const bool reached = killWhen([&] { return sending.load(); });
    release.set_value();
    ASSERT_TRUE(reached) << output.toStdString();
    EXPECT_EQ(state(id), 5);

    fx->clock().advance(16 * 60 * 1000); // the first agent's claim ran out
    modem::testing::PtyModem second;
    std::atomic_int pdus{0};
    ASSERT_NO_FATAL_FAILURE(restartOn(second, pdus));
    ASSERT_TRUE(eventually([&] { return state(id) == 4; })) << output.toStdString();
    EXPECT_EQ(acc().scalar(QStringLiteral("select sendresult from oa_sms where smsid = ?"), {id}).toString(),
              modem::kSendInterrupted);
    const QString journal = QDir(home.path()).filePath(QStringLiteral("journal"));
    EXPECT_TRUE(eventually([&] { return QFileInfo(journal).size() == 0; }));
    EXPECT_EQ(pdus.load(), 0) << "not sent a second time";
}

// An agent killed while it waits for the modem's prompt had not given the modem the message: the next agent tells the
// server it failed for now, and it is sent once its pause is over.
TEST_P(AgentEndToEnd, AMessageCutOffBeforeTheModemTookItIsSentAgain)
{
    fx->clock().set(QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
    modem::testing::PtyModem first;
    ASSERT_TRUE(first.ok());
    std::atomic_bool asked{false};
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    first.on("AT\\+CMGS=\\d+", [&](const QString &) {
        asked = true;
        released.wait();
        return QByteArray();
    });
    readyForPdus(first);
    first.on("AT\\+CMGL=4", QStringList{"OK"});
    first.start();
    const qint64 id = queue(QStringLiteral("13912345678"), QStringLiteral("你好"));
    ASSERT_TRUE(modem::saveSettings(home.path(), settingsFor(first.slavePath())));
    ASSERT_NO_FATAL_FAILURE(startAgent());
    const bool reached = killWhen([&] { return asked.load(); });
    release.set_value();
    ASSERT_TRUE(reached) << output.toStdString();
    EXPECT_EQ(state(id), 5);

    modem::testing::PtyModem second;
    std::atomic_int pdus{0};
    ASSERT_NO_FATAL_FAILURE(restartOn(second, pdus));
    ASSERT_TRUE(eventually([&] { return state(id) == 2; })) << output.toStdString();
    EXPECT_EQ(acc().scalar(QStringLiteral("select sendresult from oa_sms where smsid = ?"), {id}).toString(),
              modem::kSendInterruptedUnsent);
    fx->clock().advance(6 * 60 * 1000); // past the pause after one failure
    ASSERT_TRUE(eventually([&] { return state(id) == 1; })) << output.toStdString();
    EXPECT_EQ(pdus.load(), 1);
}

TEST_P(AgentEndToEnd, AReportTheServerKeepsRefusingStaysAndNothingIsTakenUntilItIsTold)
{
    // Every mark of a message as sent fails, as while the account database is away.
    const bool sqlite = GetParam() == db::Backend::SQLite;
    if (sqlite) {
        acc().exec(QStringLiteral("create trigger sent_refused before update of billstate on oa_sms "
                                  "when new.billstate = 1 begin select raise(abort, 'database away'); end"));
    } else {
        acc().exec(QStringLiteral("create function sent_refused() returns trigger language plpgsql as "
                                  "$$ begin raise exception 'database away'; end $$"));
        acc().exec(QStringLiteral("create trigger sent_refused before update on oa_sms for each row "
                                  "when (new.billstate = 1) execute procedure sent_refused()"));
    }
    fx->clock().set(QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
    modem::testing::PtyModem pty;
    ASSERT_TRUE(pty.ok());
    readyForPdus(pty);
    pty.on("AT\\+CMGL=4", QStringList{"OK"});
    std::atomic_int pdus{0};
    pty.on("<pdu>.*", [&pdus](const QString &) {
        ++pdus;
        return modem::testing::PtyModem::format({"+CMGS: 7", "OK"});
    });
    pty.start();
    const qint64 id = queue(QStringLiteral("13912345678"), QStringLiteral("你好"));
    const int logged = int(fx->errorLogLines().size());
    ASSERT_TRUE(modem::saveSettings(home.path(), settingsFor(pty.slavePath())));
    ASSERT_NO_FATAL_FAILURE(startAgent());

    // More refusals than a received message is kept for; meanwhile the claim runs out.
    ASSERT_TRUE(eventually([&] { return int(fx->errorLogLines().size()) - logged >= 4; })) << output.toStdString();
    EXPECT_EQ(pdus.load(), 1);
    EXPECT_EQ(state(id), 5);
    const QString journal = QDir(home.path()).filePath(QStringLiteral("journal"));
    EXPECT_GT(QFileInfo(journal).size(), 0) << "the report stays";
    fx->clock().advance(16 * 60 * 1000);

    acc().exec(sqlite ? QStringLiteral("drop trigger sent_refused")
                      : QStringLiteral("drop trigger sent_refused on oa_sms"));
    ASSERT_TRUE(eventually([&] { return state(id) == 1; })) << output.toStdString();
    EXPECT_TRUE(eventually([&] { return QFileInfo(journal).size() == 0; }));
    EXPECT_EQ(pdus.load(), 1) << "told late, never taken and sent again";
    EXPECT_TRUE(output.contains("服务器拒绝报告")) << output.toStdString();
    EXPECT_FALSE(output.contains("已放弃")) << output.toStdString();
}

TEST_P(AgentEndToEnd, ANewerAgentOfTheSetEndsTheOlderAndNewSettingsApplyWithoutARestart)
{
    // Through the gateway, which nothing here needs to answer: the queue is empty.
    modem::AgentSettings s = settingsFor(QString());
    s.channel = modem::AgentSettings::Channel::Gateway;
    s.gateway.host = QStringLiteral("127.0.0.1:1");
    s.link.agentKey = QStringLiteral("wrong");
    ASSERT_TRUE(modem::saveSettings(home.path(), s));
    ASSERT_NO_FATAL_FAILURE(startAgent());
    ASSERT_TRUE(eventually([&] { return output.contains("短信代理密钥错误"); })) << output.toStdString();
    s.link.agentKey = kKey;
    ASSERT_TRUE(modem::saveSettings(home.path(), s));
    ASSERT_TRUE(eventually([&] { return output.contains("已连接服务器"); })) << output.toStdString();

    // A touch of the file that changes nothing starts no agent again (each start is a new login, which would
    // take the set back from a newer agent); a save starts it once.
    const qsizetype touched = output.size();
    ASSERT_TRUE(
        QFile::setPermissions(modem::settingsPath(home.path()), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    s.link.agentKey = QStringLiteral("wrong");
    ASSERT_TRUE(modem::saveSettings(home.path(), s));
    ASSERT_TRUE(eventually([&] { return output.mid(touched).contains("短信代理密钥错误"); })) << output.toStdString();
    EXPECT_EQ(output.mid(touched).count("设置已更改"), 1) << output.mid(touched).toStdString();
    const qsizetype saved = output.size();
    s.link.agentKey = kKey;
    ASSERT_TRUE(modem::saveSettings(home.path(), s));
    ASSERT_TRUE(eventually([&] { return output.mid(saved).contains("已连接服务器"); })) << output.toStdString();

    QTemporaryDir otherHome;
    ASSERT_TRUE(modem::saveSettings(otherHome.path(), s));
    QProcess newer;
    newer.start(QStringLiteral(MODEM_PROGRAM), {QStringLiteral("--headless"), QStringLiteral("--home"), otherHome.path()});
    ASSERT_TRUE(newer.waitForStarted(60000));
    ASSERT_TRUE(agent.waitForFinished(120000)) << output.toStdString();
    output += agent.readAll();
    EXPECT_EQ(agent.exitStatus(), QProcess::NormalExit) << agent.readAllStandardError().toStdString();
    EXPECT_EQ(agent.exitCode(), 3) << output.toStdString();
    EXPECT_TRUE(output.contains("短信代理已在别处登录"));
    EXPECT_EQ(newer.state(), QProcess::Running);
    newer.terminate();
    ASSERT_TRUE(newer.waitForFinished(60000));
    EXPECT_EQ(newer.exitCode(), 0);
}

// A SIM locks itself after three wrong PINs: the agent, starting the modem again and again, sends the PIN of
// its settings once and says so, and asks no more.
TEST_P(AgentEndToEnd, AWrongPinIsSentOnceAndNotUntilTheSimLocks)
{
    modem::testing::PtyModem pty;
    ASSERT_TRUE(pty.ok());
    pty.on("AT\\+CPIN\\?", QStringList{"+CPIN: SIM PIN", "OK"});
    pty.on("AT\\+CPIN=.*", QStringList{"+CME ERROR: 16"});
    readyForPdus(pty);
    pty.start();
    modem::AgentSettings s = settingsFor(pty.slavePath());
    s.modem.pin = QStringLiteral("802640");
    ASSERT_TRUE(modem::saveSettings(home.path(), s));
    ASSERT_NO_FATAL_FAILURE(startAgent());
    // Four starts of the modem: the first with the PIN, three more after it.
    ASSERT_TRUE(eventually([&] { return pty.commands().count(QStringLiteral("AT+CPIN?")) >= 5; }))
        << output.toStdString() << pty.commands().join('\n').toStdString();
    EXPECT_EQ(pty.commands().count(QStringLiteral("AT+CPIN=\"802640\"")), 1);
    EXPECT_TRUE(output.contains(modem::kPinRefused.toUtf8())) << output.toStdString();
    EXPECT_FALSE(output.contains("802640")) << "a PIN is never shown";
}

TEST_P(AgentEndToEnd, WithoutSettingsTheHeadlessAgentEndsWithTwo)
{
    agent.start(QStringLiteral(MODEM_PROGRAM), {QStringLiteral("--headless"), QStringLiteral("--home"), home.path()});
    ASSERT_TRUE(agent.waitForFinished(60000));
    EXPECT_EQ(agent.exitCode(), 2);
    EXPECT_TRUE(QString::fromUtf8(agent.readAllStandardError()).contains(QStringLiteral("配置文件不存在！")));
}

// A settings file the agent cannot read would otherwise leave it running on empty settings, failing to connect
// for a reason nobody can see.
TEST(ModemProgram, ASettingsFileThatCannotBeReadEndsTheAgentWithOne)
{
    QTemporaryDir home;
    ASSERT_TRUE(QDir(home.path()).mkdir(modem::kSettingsFile)) << "a folder in the file's place: no one reads it";
    QProcess agent;
    agent.start(QStringLiteral(MODEM_PROGRAM), {QStringLiteral("--headless"), QStringLiteral("--home"), home.path()});
    const bool ended = agent.waitForFinished(60000);
    if (!ended) {
        agent.kill();
        agent.waitForFinished(30000);
    }
    ASSERT_TRUE(ended);
    EXPECT_EQ(agent.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(agent.readAllStandardError()).contains(modem::kSettingsUnreadable));
}

TEST(ModemProgram, TestModemChecksSimNetworkAndCentre)
{
    modem::testing::PtyModem pty;
    ASSERT_TRUE(pty.ok());
    readyForPdus(pty);
    pty.on("AT\\+CSCA\\?", QStringList{"+CSCA: \"+8613800100500\",145", "OK"});
    pty.start();
    QTemporaryDir home;
    modem::AgentSettings s;
    s.portName = pty.slavePath();
    ASSERT_TRUE(modem::saveSettings(home.path(), s));
    QProcess p;
    p.start(QStringLiteral(MODEM_PROGRAM), {QStringLiteral("--test-modem"), QStringLiteral("--home"), home.path()});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString() << p.readAllStandardError().toStdString();
    EXPECT_EQ(out.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              (QStringList{"SIM卡：就绪", "网络：已注册", "短信中心：+8613800100500"}));
    EXPECT_FALSE(pty.saw(QStringLiteral("<pdu>"))) << "a check sends nothing";
}

INSTANTIATE_TEST_SUITE_P(Backends, AgentEndToEnd, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
