// SPDX-License-Identifier: GPL-3.0-or-later
// A day of the agent in-process, on both backends: a real server on loopback, the modem played by script (a new
// script each time the agent opens the port). What the modem receives reaches the server whole: a long reply is
// kept in rows of at most the queue's width, in their order, and its copies leave the SIM once all of it is kept (a
// row the server would not keep leaves the whole reply on the SIM); a reply whose rest never came is given up also
// when no start of the modem lasts a whole day, a part whose delete the modem refused is not read again as a
// reply of its own, and a copy of a part the network delivered twice leaves with its reply. A message read damaged
// stays on the SIM until a listing reads it whole. A modem started again does not reuse the references of long
// messages.
#include "agent/agent.h"
#include "agentloop.h"
#include "modemcore/gsmmodem.h"
#include "modemcore/joiner.h"
#include "modemcore/pdu.h"
#include "scripteddevice.h"

#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

using namespace vendrel;
using modem::testing::ScriptedDevice;
namespace pdu = modem::pdu;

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

// The parts of text as +8613912345678 sends it, each as the SIM lists it (header and PDU lines joined by "|"), at
// the SIM indexes from `firstIndex` on. The encoder's SUBMIT parts give the user data of the DELIVER ones.
QStringList listedParts(const QString &text, int reference, int firstIndex)
{
    pdu::SubmitOptions options;
    options.reference = reference;
    QStringList out;
    int index = firstIndex;
    for (const pdu::SubmitPdu &submit : pdu::encodeSubmit(QStringLiteral("8613900000000"), text, options)) {
        const QByteArray tpdu = submit.hex.right(submit.length * 2);
        const int digits = tpdu.mid(4, 2).toInt(nullptr, 16);
        const QByteArray userData = tpdu.mid(2 * (4 + (digits + 1) / 2 + 3));
        const QByteArray first = (tpdu.mid(0, 2).toInt(nullptr, 16) & 0x40) ? "44" : "04";
        const QByteArray deliver = "00" + first + "0D91683119325476F8" + "0008" + "62302001000023" + userData;
        out << QStringLiteral("+CMGL: %1,1,,%2|%3")
                   .arg(index++)
                   .arg(deliver.size() / 2 - 1)
                   .arg(QString::fromLatin1(deliver));
    }
    return out;
}

// A scripted modem that leaves what it was told in `sink` when the agent lets it go (a modem started again, the agent
// ended), so that the commands of every start can be read once the agent stopped.
class RecordedDevice : public ScriptedDevice {
public:
    RecordedDevice(std::mutex &m, QStringList &sink) : m_mutex(m), m_sink(sink) {}
    ~RecordedDevice() override
    {
        std::lock_guard lock(m_mutex);
        m_sink += commands;
    }

private:
    std::mutex &m_mutex;
    QStringList &m_sink;
};

// A SIM behind the scripted modem: its listing shows what `sim` holds (the listed lines by index), a delete takes the
// message out (and is kept in `commands`); every other command goes to the script.
class SimDevice : public RecordedDevice {
public:
    SimDevice(std::mutex &m, QStringList &sink, QMap<int, QString> &sim)
        : RecordedDevice(m, sink), m_lock(m), m_sim(sim)
    {
    }
    QSet<int> refusedOnce; // the indexes whose first delete the modem refuses
    // What the modem holds at an index after it refused its delete (it deleted all the same, and a new message came).
    QMap<int, QString> replacedAfterRefusal;
    // What the serial link makes of the message at an index at its first listings: each one read thus once.
    QMap<int, QStringList> readsFirst;

protected:
    qint64 writeData(const char *data, qint64 len) override
    {
        for (qint64 i = 0; i < len; ++i) {
            m_command.append(data[i]);
            if (data[i] != '\r' && data[i] != '\x1a' && data[i] != '\x1b')
                continue;
            const QByteArray command = std::exchange(m_command, QByteArray());
            if (command == "AT+CMGL=4\r") {
                std::lock_guard lock(m_lock);
                for (auto it = m_sim.cbegin(); it != m_sim.cend(); ++it) {
                    QStringList &reads = readsFirst[it.key()];
                    const QString listed = reads.isEmpty() ? it.value() : reads.takeFirst();
                    inject("\r\n" + listed.toLatin1().replace('|', "\r\n") + "\r\n");
                }
                inject("\r\nOK\r\n");
            } else if (command.startsWith("AT+CMGD=")) {
                commands << QString::fromLatin1(command.chopped(1));
                std::lock_guard lock(m_lock);
                const int index = command.mid(8).trimmed().toInt();
                if (refusedOnce.remove(index)) {
                    if (replacedAfterRefusal.contains(index))
                        m_sim.insert(index, replacedAfterRefusal.take(index));
                    inject("\r\n+CMS ERROR: 500\r\n");
                    continue;
                }
                m_sim.remove(index);
                inject("\r\nOK\r\n");
            } else {
                ScriptedDevice::writeData(command.constData(), command.size());
            }
        }
        return len;
    }

private:
    std::mutex &m_lock;
    QMap<int, QString> &m_sim;
    QByteArray m_command;
};

// The concatenation reference of a SUBMIT PDU as the modem was given it (its header 05 00 03 rr nn ii).
int referenceOf(const QString &pduCommand)
{
    const qsizetype at = pduCommand.indexOf(QLatin1String("050003"));
    return at < 0 ? -1 : pduCommand.mid(at + 6, 2).toInt(nullptr, 16);
}

class AgentDay : public modem::testing::AgentLoopTest {
protected:
    // Runs the agent on a thread of its own; the n-th port it opens plays scripts[n] (the last one repeats) and is
    // kept in `devices` for reading once the agent stopped.
    void startAgent(const modem::AgentSettings &s, QList<Script> scripts)
    {
        startAgentOn(s, [this, scripts](const QString &, QString *) -> std::unique_ptr<QIODevice> {
            auto d = std::make_unique<RecordedDevice>(commandsMutex, commands);
            scripts.value(std::min<qsizetype>(opens++, scripts.size() - 1))(*d);
            return d;
        });
    }
    // Runs the agent on a modem whose SIM holds `sim`; the deletes of refusedOnce are refused the first time.
    void startAgentOnSim(const modem::AgentSettings &s, QMap<int, QString> &sim, const QSet<int> &refusedOnce = {},
                         const QMap<int, QString> &replacedAfterRefusal = {},
                         const QMap<int, QStringList> &readsFirst = {})
    {
        startAgentOn(s,
                     [this, &sim, refusedOnce, replacedAfterRefusal,
                      readsFirst](const QString &, QString *) -> std::unique_ptr<QIODevice> {
                         auto d = std::make_unique<SimDevice>(commandsMutex, commands, sim);
                         d->refusedOnce = refusedOnce;
                         d->replacedAfterRefusal = replacedAfterRefusal;
                         d->readsFirst = readsFirst;
                         ready(*d);
                         return d;
                     });
    }
    // Lets the agent finish what it was doing when the condition came true.
    void twoPassesMore()
    {
        const int from = passes.load();
        ASSERT_TRUE(eventually([&] { return passes.load() >= from + 2; }));
    }
    QStringList receivedRows()
    {
        QStringList out;
        for (const auto &r :
             acc().query(QStringLiteral("select content from oa_sms where billstate = 3 order by smsid")).rows)
            out << r.value(0).toString();
        return out;
    }
    std::mutex commandsMutex;
    QStringList commands; // of every modem the agent let go
};

// A reply longer than the queue's text column (eight parts and more) was cut to its first 500 units by the server,
// and its copies left the SIM: the rest was gone without a word. It is kept in rows of at most 500 units, in order,
// never cut inside a surrogate pair, and the SIM's copies go once every row is kept.
TEST_P(AgentDay, ALongReplyIsKeptWholeInRowsOfTheColumnsWidth)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString text =
        QString(499, QChar(0x5B57)) + emoji + QString::fromUtf8("好的，明天上午在家，谢谢！").repeated(3);
    QStringList parts = listedParts(text, 0x42, 1);
    ASSERT_EQ(parts.size(), 9);
    std::swap(parts[0], parts[5]); // the SIM holds them as the network delivered them, not in order
    ScriptedDevice *modem = nullptr;
    startAgent(settings(), {[&](ScriptedDevice &d) {
                   modem = &d;
                   d.on("AT\\+CMGL=4", {parts.join(QLatin1Char('|')) + QStringLiteral("|OK"), "OK"});
                   ready(d);
               }});
    ASSERT_TRUE(eventually([&] { return !receivedRows().isEmpty(); })) << allEvents().toStdString();
    twoPassesMore();
    agent->stop();
    thread.join();
    for (int index = 1; index <= 9; ++index)
        EXPECT_TRUE(modem->commands.contains(QStringLiteral("AT+CMGD=%1").arg(index))) << index;
    agent.reset();
    const QStringList rows = receivedRows();
    EXPECT_EQ(rows.join(QString()).size(), text.size()) << rows.size() << " rows";
    EXPECT_TRUE(rows.join(QString()) == text) << "in order";
    for (const QString &r : rows) {
        EXPECT_LE(r.size(), 500);
        EXPECT_FALSE(r.back().isHighSurrogate());
    }
    EXPECT_EQ(acc().scalar(QStringLiteral("select count(distinct mobile) from oa_sms where billstate = 3")).toInt(), 1);
    EXPECT_EQ(acc().scalar(QStringLiteral("select min(mobile) from oa_sms where billstate = 3")).toString(),
              QStringLiteral("13912345678"));
}

// A phone that got a part of a message cut off keeps it, waiting for the rest, and joins the parts of the next message
// that carries the same reference and part count. A modem started again began its references afresh: the message cut
// off by the loss of the network and the next one, to the same recipient, both went out as reference 1. The references
// go on from those of the modem before.
TEST_P(AgentDay, TheNextMessageAfterAModemStartedAgainCarriesAReferenceOfItsOwn)
{
    const QString text = QString::fromUtf8("您的空调维修单已受理").repeated(15); // three parts
    const qint64 cut = queue(QStringLiteral("13912345678"), text);
    const qint64 next = queue(QStringLiteral("13912345678"), text);
    startAgent(settings(), {[](ScriptedDevice &d) {
                                d.on("<pdu>.*", {"+CMGS: 5|OK", "+CMS ERROR: 331"});
                                ready(d);
                            },
                            [](ScriptedDevice &d) {
                                d.on("<pdu>.*", {"+CMGS: 6|OK"});
                                ready(d);
                            }});
    ASSERT_TRUE(eventually([&] { return state(next) == 1 || state(next) == 2; })) << allEvents().toStdString();
    stopAgent();
    EXPECT_EQ(state(next), 1);
    EXPECT_EQ(state(cut), 1) << "its first part went out";
    QList<int> references;
    for (const QString &c : commands)
        if (c.startsWith(QLatin1String("<pdu>")))
            references << referenceOf(c);
    ASSERT_EQ(references.size(), 5) << commands.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(references.at(0), references.at(1)) << "the parts of the message cut off";
    EXPECT_EQ(references.at(2), references.at(3));
    EXPECT_EQ(references.at(2), references.at(4));
    EXPECT_NE(references.at(0), references.at(2)) << "the next message is a message of its own";
}

// A row the server refused three times is left for the SIM's copy, read again at the next listing. When that row was
// one of a long reply's, the rows after it were kept and the SIM's copies deleted: the row left was gone for good, or
// the reply came back in another order. The rest of the reply is left with it, the copies stay, and the reply is kept
// whole and in order once the server takes it again.
TEST_P(AgentDay, ARowOfALongReplyLeftAfterRefusalsLeavesTheWholeReplyOnTheSim)
{
    const QString text = QString(480, QChar(0x5B57)) + QString::fromUtf8("好的，明天上午在家，谢谢！").repeated(5);
    const QStringList rows = pdu::splitUnits(text, 500);
    ASSERT_EQ(rows.size(), 2);
    QMap<int, QString> sim;
    {
        int index = 1;
        for (const QString &listed : listedParts(text, 0x42, 1))
            sim.insert(index++, listed);
    }
    // The server cannot keep the first row for now: a row of the same text stands in the way of a unique index.
    acc().exec(QStringLiteral("insert into oa_sms (mobile, content, billstate, sendtimes, billtype, opid) "
                              "values ('blocker', ?, 1, 0, 0, 0)"),
               {rows.at(0)});
    acc().exec(QStringLiteral("create unique index oa_sms_blocker on oa_sms (content)"));
    modem::AgentSettings s = settings();
    s.listEveryMs = 0;     // every pass lists the SIM
    s.maxBackoffMs = 1000; // a refused report is tried again after a second
    const QString left = QStringLiteral("服务器多次拒绝报告，已放弃");
    startAgentOnSim(s, sim);
    // The row after it is kept, or the reply is read again and its first row refused again.
    ASSERT_TRUE(eventually([&] { return receivedRows().contains(rows.at(1)) || allEvents().count(left) >= 2; }))
        << allEvents().toStdString();
    {
        std::lock_guard lock(commandsMutex);
        EXPECT_EQ(sim.size(), 9) << "the copies stay while a row of the reply is not kept";
    }
    EXPECT_EQ(receivedRows(), QStringList()) << "no row kept out of its order";
    acc().exec(QStringLiteral("delete from oa_sms where mobile = 'blocker'"));
    acc().exec(QStringLiteral("drop index oa_sms_blocker"));
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(commandsMutex);
        return sim.isEmpty();
    })) << allEvents().toStdString();
    stopAgent();
    const QStringList kept = receivedRows();
    EXPECT_EQ(kept.size(), 2);
    EXPECT_TRUE(kept == rows) << "whole and in order";
}

// A copy whose delete the modem refused stayed on the SIM until the next listing read it again. A part of a long reply
// read again alone waited for a rest that had come and gone, and after a day was kept a second time as a reply of its
// own, marked incomplete. The next listing that shows the same part at its index deletes it; another message there
// (the modem deleted after all, and a new one came) is a new message, received as any other.
TEST_P(AgentDay, APartWhoseDeleteTheModemRefusedIsDeletedAtTheNextListing)
{
    const QString text = QString::fromUtf8("好的，明天上午在家，谢谢！").repeated(12); // three parts
    const QString later = QStringLiteral("另一条");
    const struct Case {
        const char *what;
        QMap<int, QString> replaced;
        QStringList kept;
    } cases[] = {{"the same part still there", {}, {text}},
                 {"a new message there", {{2, listedParts(later, 0, 2).at(0)}}, {text, later}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        acc().exec(QStringLiteral("delete from oa_sms"));
        QMap<int, QString> sim;
        {
            int index = 1;
            for (const QString &listed : listedParts(text, 0x42, 1))
                sim.insert(index++, listed);
        }
        ASSERT_EQ(sim.size(), 3);
        modem::AgentSettings s = settings();
        s.listEveryMs = 0; // every pass lists the SIM
        startAgentOnSim(s, sim, {2}, c.replaced);
        ASSERT_TRUE(eventually([&] {
            std::lock_guard lock(commandsMutex);
            return sim.isEmpty();
        })) << allEvents().toStdString();
        twoPassesMore();
        stopAgent();
        EXPECT_EQ(receivedRows(), c.kept);
    }
}

// A PDU line damaged on the serial link (an octet lost, a digit lost) was kept as undecodable and the SIM's whole copy
// deleted: the customer's message was lost. The message stays on the SIM and the next listing reads it whole; one read
// damaged at three listings in a row is kept as it came and deleted, so that it does not stay on the SIM for ever.
TEST_P(AgentDay, AMessageReadDamagedStaysOnTheSimUntilItIsReadWhole)
{
    const QString text = QString::fromUtf8("明天上午在家");
    const QString listed = listedParts(text, 0, 1).at(0);
    const QString header = listed.section(QLatin1Char('|'), 0, 0);
    const QString hex = listed.section(QLatin1Char('|'), 1);
    const QString octetLost = header + QLatin1Char('|') + QString(hex).remove(40, 2);
    const QString digitLost = header + QLatin1Char('|') + QString(hex).remove(41, 1);
    const struct Case {
        const char *what;
        QStringList reads;
        QString kept;
    } cases[] = {{"an octet lost once", {octetLost}, text},
                 {"a digit lost twice", {digitLost, digitLost}, text},
                 {"damaged three times",
                  {digitLost, octetLost, octetLost},
                  modem::kUndecodable + octetLost.section(QLatin1Char('|'), 1)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        acc().exec(QStringLiteral("delete from oa_sms"));
        {
            std::lock_guard lock(commandsMutex);
            commands.clear();
        }
        QMap<int, QString> sim{{1, listed}};
        modem::AgentSettings s = settings();
        s.listEveryMs = 0; // every pass lists the SIM
        startAgentOnSim(s, sim, {}, {}, {{1, c.reads}});
        ASSERT_TRUE(eventually([&] {
            std::lock_guard lock(commandsMutex);
            return sim.isEmpty();
        })) << allEvents().toStdString();
        twoPassesMore();
        stopAgent();
        EXPECT_EQ(receivedRows(), QStringList{c.kept});
        EXPECT_EQ(commands.count(QStringLiteral("AT+CMGD=1")), 1) << "deleted once";
    }
}

// The network may deliver a part twice, and the modem stores the copy at an index of its own. The copy stayed on the
// SIM once the reply was kept, and a day later was kept again as a reply of its own, marked incomplete. It leaves
// with its reply, and a copy stored after the reply left (at the index its delete freed) goes too, kept once.
TEST_P(AgentDay, ACopyOfAPartLeavesTheSimWithItsReplyAndIsKeptOnce)
{
    const QString text = QString::fromUtf8("好的，明天上午在家，谢谢！").repeated(12); // three parts
    const QStringList parts = listedParts(text, 0x42, 1);
    ASSERT_EQ(parts.size(), 3);
    const auto at = [](const QString &listed, int index) {
        return QStringLiteral("+CMGL: %1,").arg(index) + listed.section(QLatin1Char(','), 1);
    };
    QMap<int, QString> sim{{1, parts.at(0)}, {2, parts.at(1)}, {3, parts.at(2)}, {4, at(parts.at(1), 4)}};
    modem::AgentSettings s = settings();
    s.listEveryMs = 0; // every pass lists the SIM
    startAgentOnSim(s, sim);
    const auto simEmpty = [&] {
        std::lock_guard lock(commandsMutex);
        return sim.isEmpty();
    };
    ASSERT_TRUE(eventually(simEmpty)) << allEvents().toStdString();
    EXPECT_EQ(receivedRows(), QStringList{text});
    {
        std::lock_guard lock(commandsMutex);
        sim.insert(1, at(parts.at(2), 1)); // the network delivers the last part again
    }
    ASSERT_TRUE(eventually(simEmpty)) << allEvents().toStdString();
    twoPassesMore();
    stopAgent();
    EXPECT_EQ(receivedRows(), QStringList{text}) << "kept once";
}

// The parts of a reply wait for their rest a day, counted from when this modem's start first listed them. The modem
// starts again after each silence, and the agent each morning where the computer is off at night: the day began
// again, and a reply whose rest never came stayed on the SIM, never shown, for as long as neither ran a whole day.
// Parts the network stamped more than a day ago leave after an hour of the new start; a wall clock set a day forward
// does not give up fresh parts at once.
// The agent asks the server for the next message at every pass, all day. With nothing queued its asks leave the
// server nothing, no request key among them; what an ask changes (a message queued before the sending window, given
// up) keeps its key as ever.
TEST_P(AgentDay, AnIdleQueueAskedAllDayLeavesTheServerNoKeys)
{
    const auto keys = [&] { return acc().scalar(QStringLiteral("select count(*) from aa_requestkey")).toLongLong(); };
    startAgent(settings(), {[&](ScriptedDevice &d) { ready(d); }});
    ASSERT_TRUE(eventually([&] { return passes.load() >= 100; })) << allEvents().toStdString();
    EXPECT_EQ(keys(), 0);
    const qint64 old =
        acc().insert(QStringLiteral("insert into oa_sms (mobile, content, billstate, sendtimes, billtype, opid, "
                                    "createdate, queuedate) values ('13800000001', '旧', 0, 0, 0, 1, ?, ?)"),
                     {QDateTime(QDate(2026, 1, 2), QTime(9, 0)), QDateTime(QDate(2026, 1, 2), QTime(9, 0))},
                     QStringLiteral("smsid"));
    const auto state = [&] {
        return acc().scalar(QStringLiteral("select billstate from oa_sms where smsid = ?"), {old}).toInt();
    };
    ASSERT_TRUE(eventually([&] { return state() == 4; })) << allEvents().toStdString();
    twoPassesMore();
    EXPECT_EQ(keys(), 1);
}

TEST(ModemDay, APartWhoseRestNeverCameLeavesAlsoWhenEachDayStartsTheModemAgain)
{
    const QString part2 = listedParts(QString(100, QChar(0x5B57)), 0x17, 7).at(1); // stamped 2026-03-02 10:00 +08
    const QDateTime stamped(QDate(2026, 3, 2), QTime(2, 0), Qt::UTC);
    const QDateTime steadyStart = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    const struct Listing {
        qint64 steadySecs, wallSecs; // since the start of this modem, since the stamp
        bool leaves;
    } firstDay[] = {{0, 30, false}, {8 * 3600, 8 * 3600, false}},
      nextDay[] = {{0, 23 * 3600, false}, {1800, 23 * 3600 + 1800, false}, {2 * 3600, 25 * 3600, true}},
      clockADayAhead[] = {{0, 2 * 24 * 3600, false}, {1800, 2 * 24 * 3600 + 1800, false}};
    const struct Case {
        const char *name;
        QList<Listing> listings;
    } cases[] = {{"the first day", {std::begin(firstDay), std::end(firstDay)}},
                 {"the next day", {std::begin(nextDay), std::end(nextDay)}},
                 {"a clock a day ahead", {std::begin(clockADayAhead), std::end(clockADayAhead)}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDevice d;
        d.on("AT\\+CMGL=4", {part2 + QStringLiteral("|OK")});
        ready(d);
        modem::ModemOptions o;
        o.registrationWaitMs = 0;
        modem::GsmModem m(d, o);
        ASSERT_EQ(m.start(), QString());
        for (const Listing &l : c.listings) {
            const QList<modem::StoredMessage> got =
                m.receive(steadyStart.addSecs(l.steadySecs), stamped.addSecs(l.wallSecs));
            ASSERT_EQ(got.size(), l.leaves ? 1 : 0) << l.steadySecs;
            if (l.leaves) {
                EXPECT_TRUE(got.at(0).text.startsWith(modem::kIncompleteMark));
                EXPECT_EQ(got.at(0).indexes, QList<int>{8});
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, AgentDay, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
