// SPDX-License-Identifier: GPL-3.0-or-later
// The modem behind the AT engine against a scripted modem: start-up (PIN, late registration, text mode),
// sending (one and three parts, refusals and failures, silence, a report in the middle, a closed port), a line
// begun before a command, and receiving (whole messages, joined parts, what does not decode, a phone's outgoing
// messages on the SIM, garbage on the line, a listing longer than a command's time-out on a slow line, a line that
// never ends).
#include "modemcore/gsmmodem.h"
#include "modemcore/pdu.h"
#include "scripteddevice.h"

#include <gtest/gtest.h>

using modem::GsmModem;
using modem::ModemOptions;
using modem::SendOutcome;
using modem::testing::ScriptedDevice;

namespace {

// A modem that starts in PDU mode.
void readyModem(ScriptedDevice &d)
{
    d.on("AT|ATE0|AT\\+CMEE=1|AT\\+CNMI=.*|AT\\+CMGF=0|AT\\+CMGD=\\d+", {"OK"})
        .on("AT\\+CPIN\\?", {"+CPIN: READY|OK"})
        .on("AT\\+CREG\\?", {"+CREG: 0,1|OK"});
}

ModemOptions quick()
{
    ModemOptions o;
    o.registrationWaitMs = 0;
    o.registrationChecks = 3;
    return o;
}

TEST(GsmModem, StartsUpOrSaysWhy)
{
    struct Case {
        const char *name;
        QList<QPair<QString, QStringList>> rules; // before those of a ready modem
        ModemOptions::Format format;
        QString pin;
        QString error;
        bool textMode;
    };
    const QList<Case> cases = {
        {"ready", {}, ModemOptions::Format::Auto, "", "", false},
        {"pin",
         {{"AT\\+CPIN\\?", {"+CPIN: SIM PIN|OK", "+CPIN: READY|OK"}}, {"AT\\+CPIN=\"1234\"", {"OK"}}},
         ModemOptions::Format::Auto,
         "1234",
         "",
         false},
        {"pin missing",
         {{"AT\\+CPIN\\?", {"+CPIN: SIM PIN|OK"}}},
         ModemOptions::Format::Auto,
         "",
         "SIM卡未就绪",
         false},
        {"pin wrong",
         {{"AT\\+CPIN\\?", {"+CPIN: SIM PIN|OK"}}, {"AT\\+CPIN=\"1234\"", {"+CME ERROR: 16"}}},
         ModemOptions::Format::Auto,
         "1234",
         "PIN码错误，请改正设置",
         false},
        {"no sim", {{"AT\\+CPIN\\?", {"+CME ERROR: 10"}}}, ModemOptions::Format::Auto, "", "SIM卡未就绪", false},
        // A PIN that is no PIN is not sent: its quote and line end would make the rest a command of its own.
        {"no pin",
         {{"AT\\+CPIN\\?", {"+CPIN: SIM PIN|OK"}}},
         ModemOptions::Format::Auto,
         "12\"\rAT+CMGD=1,4\r",
         "PIN码错误，请改正设置",
         false},
        {"late registration",
         {{"AT\\+CREG\\?", {"+CREG: 0,2|OK", "+CREG: 0,2|OK", "+CREG: 0,5|OK"}}},
         ModemOptions::Format::Auto,
         "",
         "",
         false},
        {"no network", {{"AT\\+CREG\\?", {"+CREG: 0,0|OK"}}}, ModemOptions::Format::Auto, "", "网络未注册", false},
        {"text fallback",
         {{"AT\\+CMGF=0", {"ERROR"}}, {"AT\\+CMGF=1|AT\\+CSCS=\"UCS2\"|AT\\+CSMP=17,167,0,8", {"OK"}}},
         ModemOptions::Format::Auto,
         "",
         "",
         true},
        {"pdu only", {{"AT\\+CMGF=0", {"ERROR"}}}, ModemOptions::Format::Pdu, "", "ERROR", false},
        {"silent", {{"AT", {""}}}, ModemOptions::Format::Auto, "", "调制解调器无应答", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDevice d;
        for (const auto &[pattern, replies] : c.rules)
            d.on(pattern, replies);
        readyModem(d);
        ModemOptions o = quick();
        o.format = c.format;
        o.pin = c.pin;
        GsmModem m(d, o);
        EXPECT_EQ(m.start(), c.error);
        for (const QString &command : d.commands)
            EXPECT_FALSE(command.contains(QLatin1String("CMGD"))) << command.toStdString();
        if (c.error.isEmpty()) {
            EXPECT_EQ(m.textMode(), c.textMode);
            EXPECT_TRUE(d.commands.contains(QStringLiteral("AT+CNMI=2,1,0,0,0")));
        }
    }
}

namespace {

// A modem left waiting for a message's text (an agent stopped between the prompt and the message): it takes
// whatever comes as that text, answering nothing, until Esc cancels it or Ctrl-Z sends it.
class WaitingForText : public ScriptedDevice {
public:
    bool waiting = true;
    QByteArray swallowed;

protected:
    qint64 writeData(const char *data, qint64 len) override
    {
        qint64 i = 0;
        for (; waiting && i < len; ++i) {
            if (data[i] == '\x1b' || data[i] == '\x1a')
                waiting = false;
            else
                swallowed.append(data[i]);
        }
        if (i < len)
            ScriptedDevice::writeData(data + i, len - i);
        return len;
    }
};

} // namespace

TEST(GsmModem, AModemLeftWaitingForAMessagesTextIsCancelledNotSentGarbage)
{
    WaitingForText d;
    readyModem(d);
    GsmModem m(d, quick());
    EXPECT_EQ(m.start(), QString());
    EXPECT_FALSE(d.waiting);
    EXPECT_EQ(d.swallowed, QByteArray("AT\r")) << "the first AT goes into the text, the next find the modem";
}

// A modem waiting for a network may take a minute to start: an agent told to stop (退出) does not wait it out.
TEST(GsmModem, AStartWaitingForTheNetworkEndsWhenTheAgentStops)
{
    ScriptedDevice d;
    d.on("AT\\+CREG\\?", {"+CREG: 0,2|OK"});
    readyModem(d);
    ModemOptions o = quick();
    o.registrationChecks = 30;
    o.stopping = [&d] { return d.commands.count(QStringLiteral("AT+CREG?")) >= 2; };
    GsmModem m(d, o);
    EXPECT_FALSE(m.start().isEmpty());
    EXPECT_EQ(d.commands.count(QStringLiteral("AT+CREG?")), 2);
    EXPECT_FALSE(d.commands.contains(QStringLiteral("AT+CMGF=0")));
}

// The waits between registration checks last their whole time whatever the modem reports meanwhile: a RING
// read at the start and kept ended every wait at once, so a modem still searching for its network was given
// up within a moment.
TEST(GsmModem, RegistrationWaitsLastWhateverTheModemReports)
{
    // Its silence takes time on a clock of its own.
    struct Waiting : ScriptedDevice {
        qint64 clock = 0;
        bool waitForReadyRead(int ms) override
        {
            if (bytesAvailable() > 0)
                return true;
            clock += ms;
            return false;
        }
    } d;
    d.on("AT\\+CREG\\?", {"+CREG: 0,2|OK", "+CREG: 0,2|OK", "+CREG: 0,1|OK"});
    readyModem(d);
    d.inject("\r\nRING\r\n");
    ModemOptions o = quick();
    o.registrationWaitMs = 1000;
    o.steadyMs = [&d] { return d.clock; };
    GsmModem m(d, o);
    EXPECT_EQ(m.start(), QString());
    EXPECT_GE(d.clock, 2000) << "two waits before the third check found the network";
}

// A modem that restarted by itself is back at its default message format: one started in PDU mode and now in text
// mode would take AT+CMGS=<length> as a message to that number and send the PDU as its text, one started in text
// mode would refuse. The format is asked before each message; found changed, the modem gets nothing and is to be
// started again. Still in its format, or not answering the query, it sends.
TEST(GsmModem, AModemBackAtAnotherMessageFormatGetsNothing)
{
    const struct {
        const char *name;
        bool text;
        const char *answer; // to AT+CMGF?
        bool sends;
    } cases[] = {
        {"pdu, still", false, "+CMGF: 0|OK", true}, {"pdu, now text", false, "+CMGF: 1|OK", false},
        {"text, still", true, "+CMGF: 1|OK", true}, {"text, now pdu", true, "+CMGF: 0|OK", false},
        {"no such query", false, "ERROR", true},    {"no answer", false, "", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDevice d;
        if (c.text)
            d.on("AT\\+CMGF=0", {"ERROR"}).on("AT\\+CMGF=1|AT\\+CSCS=.*|AT\\+CSMP=.*", {"OK"});
        d.on("AT\\+CMGF\\?", {QString::fromLatin1(c.answer)}).on("AT\\+CMGS=.*", {"> "}).on("<pdu>.*", {"+CMGS: 7|OK"});
        readyModem(d);
        GsmModem m(d, quick());
        ASSERT_EQ(m.start(), QString());
        ASSERT_EQ(m.textMode(), c.text);
        const SendOutcome o = m.send(QStringLiteral("8613912345678"), QStringLiteral("你好"));
        const bool cmgs = !d.commands.filter(QRegularExpression(QStringLiteral("^AT\\+CMGS="))).isEmpty();
        EXPECT_EQ(cmgs, c.sends);
        if (c.sends) {
            EXPECT_EQ(o.kind, SendOutcome::Kind::Sent);
            continue;
        }
        EXPECT_EQ(o.kind, SendOutcome::Kind::Retry);
        EXPECT_EQ(o.reason, modem::kFormatLost);
        EXPECT_TRUE(o.channelDown);
        EXPECT_TRUE(d.commands.filter(QRegularExpression(QStringLiteral("^<pdu>"))).isEmpty());
    }
}

TEST(GsmModem, SendsEveryPartOrReportsWhatTheFailureMeans)
{
    using K = SendOutcome::Kind;
    struct Case {
        const char *name;
        QString text;
        QStringList cmgs, pdu; // the answers to AT+CMGS=n and to the message
        K kind;
        QString reasonOrRefs;
        bool channelDown = false;
        QString note; // sent: why the rest of a message cut off part-way did not go out
    };
    const QString longText(150, QChar(0x77ED));
    const QList<Case> cases = {
        {"one", "你好", {"> "}, {"+CMGS: 7|OK"}, K::Sent, "7"},
        {"three", longText, {"> "}, {"+CMGS: 1|OK", "+CMGS: 2|OK", "+CMGS: 3|OK"}, K::Sent, "1,2,3"},
        {"network busy", "你好", {"> "}, {"+CMS ERROR: 38"}, K::Retry, "+CMS ERROR: 38"},
        // No network or no SIM: every message would fail alike; the modem is started again first.
        {"no network service", "你好", {"> "}, {"+CMS ERROR: 331"}, K::Retry, "+CMS ERROR: 331", true},
        {"no SIM", "你好", {"> "}, {"+CMS ERROR: 310"}, K::Retry, "+CMS ERROR: 310", true},
        {"number refused", "你好", {"> "}, {"+CMS ERROR: 1"}, K::Refused, "网络拒绝：+CMS ERROR: 1"},
        {"barred", "你好", {"> "}, {"+CMS ERROR: 21"}, K::Refused, "网络拒绝：+CMS ERROR: 21"},
        {"plain error", "你好", {"> "}, {"ERROR"}, K::Retry, "ERROR"},
        // Confirmed by the network, then an error in the place of the OK: the part went out, and the rest goes on.
        {"confirmed, then an error", "你好", {"> "}, {"+CMGS: 7|ERROR"}, K::Sent, "7"},
        {"a part confirmed, then an error",
         longText,
         {"> "},
         {"+CMGS: 1|+CMS ERROR: 500", "+CMGS: 2|OK", "+CMGS: 3|OK"},
         K::Sent,
         "1,2,3"},
        {"no prompt", "你好", {"OK"}, {}, K::Retry, "无发送提示符"},
        // The modem took the message and never answered: it may have gone out, so it is given up, not sent again.
        {"silence", "你好", {"> "}, {""}, K::Refused, "调制解调器无应答，未知是否已发出，请核实后再重发", true},
        {"no prompt ever", "你好", {""}, {}, K::Retry, "调制解调器无应答", true},
        {"silence after a part",
         longText,
         {"> "},
         {"+CMGS: 1|OK", ""},
         K::Sent,
         "1",
         true,
         "仅发出1/3条：调制解调器无应答，未知是否已发出，请核实后再重发"},
        // Cut off after a part went out: sent, so that no part reaches the recipient twice.
        {"second part fails", longText, {"> "}, {"+CMGS: 1|OK", "ERROR"}, K::Sent, "1", false, "仅发出1/3条：ERROR"},
        {"third part refused",
         longText,
         {"> "},
         {"+CMGS: 1|OK", "+CMGS: 2|OK", "+CMS ERROR: 21"},
         K::Sent,
         "1,2",
         false,
         "仅发出2/3条：网络拒绝：+CMS ERROR: 21"},
        {"port closed after a part",
         longText,
         {"> "},
         {"+CMGS: 1|OK", ScriptedDevice::kClose},
         K::Sent,
         "1",
         true,
         "仅发出1/3条：串口已断开，未知是否已发出，请核实后再重发"},
        {"port closed",
         "你好",
         {"> "},
         {ScriptedDevice::kClose},
         K::Refused,
         "串口已断开，未知是否已发出，请核实后再重发",
         true},
        {"port closed before the prompt", "你好", {ScriptedDevice::kClose}, {}, K::Retry, "串口已断开", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDevice d;
        d.on("AT\\+CMGS=\\d+", c.cmgs);
        if (!c.pdu.isEmpty())
            d.on("<pdu>.*", c.pdu);
        readyModem(d);
        GsmModem m(d, quick());
        ASSERT_EQ(m.start(), QString());
        const SendOutcome o = m.send(QStringLiteral("8613912345678"), c.text);
        EXPECT_EQ(o.kind, c.kind);
        EXPECT_EQ(o.kind == K::Sent ? o.references : o.reason, c.reasonOrRefs);
        EXPECT_EQ(o.channelDown, c.channelDown);
        if (o.kind == K::Sent)
            EXPECT_EQ(o.reason, c.note);
    }
}

// The caller is asked before each part's text goes to the modem (it notes the message as maybe sent): told no, the
// part is not written, the modem leaves its input mode, and the message fails for now.
TEST(GsmModem, APartsTextGoesToTheModemOnlyOnceTheCallerAgrees)
{
    ScriptedDevice d;
    d.on("AT\\+CMGS=\\d+", {"> "}).on("<pdu>.*", {"+CMGS: 1|OK", "+CMGS: 2|OK", "+CMGS: 3|OK"});
    readyModem(d);
    GsmModem m(d, quick());
    ASSERT_EQ(m.start(), QString());
    const SendOutcome withheld = m.send(QStringLiteral("8613912345678"), QStringLiteral("你好"), [] { return false; });
    EXPECT_EQ(withheld.kind, SendOutcome::Kind::Retry);
    EXPECT_EQ(withheld.reason, QStringLiteral("未发送"));
    EXPECT_FALSE(withheld.channelDown);
    for (const QString &command : d.commands)
        EXPECT_FALSE(command.startsWith(QLatin1String("<pdu>"))) << command.toStdString();

    int asked = 0;
    const SendOutcome sent = m.send(QStringLiteral("8613912345678"), QString(150, QChar(0x77ED)), [&] {
        ++asked;
        return true;
    });
    EXPECT_EQ(sent.kind, SendOutcome::Kind::Sent);
    EXPECT_EQ(sent.references, QStringLiteral("1,2,3"));
    EXPECT_EQ(asked, 3);
}

TEST(GsmModem, ThePduGoesOutWithItsLengthAndAReportMidSendIsKept)
{
    ScriptedDevice d;
    d.on("AT\\+CMGS=19", {"> "}).on("<pdu>.*", {"+CMTI: \"SM\",3|+CMGS: 9|OK"});
    readyModem(d);
    GsmModem m(d, quick());
    ASSERT_EQ(m.start(), QString());
    EXPECT_EQ(m.send(QStringLiteral("8613912345678"), QStringLiteral("你好")).kind, SendOutcome::Kind::Sent);
    EXPECT_TRUE(d.commands.contains(QStringLiteral("<pdu>0011000D91683119325476F80008A7044F60597D")));
    EXPECT_TRUE(m.waitForNews(0));
    EXPECT_FALSE(m.waitForNews(0));
}

// What a modem writes after its command timed out (a slow network's late +CMGS) is no answer of the next
// command: the next message waits for its own prompt and its own result, and a report among the late lines
// is kept.
TEST(GsmModem, ALateAnswerIsNoAnswerOfTheNextCommand)
{
    ScriptedDevice d;
    d.on("AT\\+CMGS=\\d+", {"> "}).on("<pdu>.*", {"", "+CMGS: 10|OK"});
    readyModem(d);
    GsmModem m(d, quick());
    ASSERT_EQ(m.start(), QString());
    ASSERT_EQ(m.send(QStringLiteral("8613912345678"), QStringLiteral("你好")).kind, SendOutcome::Kind::Refused);
    d.inject("\r\n+CMGS: 9\r\n\r\nOK\r\n\r\n+CMTI: \"SM\",4\r\n");
    const SendOutcome o = m.send(QStringLiteral("8613912345678"), QStringLiteral("再见"));
    EXPECT_EQ(o.kind, SendOutcome::Kind::Sent) << o.reason.toStdString();
    EXPECT_EQ(o.references, QStringLiteral("10"));
    EXPECT_EQ(d.commands.filter(QRegularExpression(QStringLiteral("^<pdu>"))).size(), 2);
    EXPECT_TRUE(m.waitForNews(0));
}

namespace {

// A modem that had begun a line when the next command came: its rest follows the command.
class RestAfterTheCommand : public ScriptedDevice {
public:
    QByteArray rest;

protected:
    qint64 writeData(const char *data, qint64 len) override
    {
        inject(std::exchange(rest, {}));
        return ScriptedDevice::writeData(data, len);
    }
};

} // namespace

// A line half read when a command starts is no answer of that command; but a new-message report among them is
// whole once its rest comes, and is acted on as any other (it was dropped, and the message waited for the
// listing every 30 s).
TEST(GsmModem, ALineBegunBeforeACommandIsNoAnswerOfItButAReportIsKept)
{
    const struct {
        const char *name;
        QByteArray begun, rest;
        QStringList answer; // of AT+CMGD=1
        bool ok, news;
    } cases[] = {
        {"report", "\r\n+CMTI: \"SM\",", "3\r\n", {"OK"}, true, true},
        {"report without its line end", "\r\n+CMTI: \"SM\",3", "\r\n", {"OK"}, true, true},
        {"late OK", "\r\nO", "K\r\n", {""}, false, false},
        {"late prompt", "\r\n>", " ", {"OK"}, true, false},
        {"late result", "\r\n+CMS ERR", "OR: 38\r\n", {"OK"}, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RestAfterTheCommand d;
        d.on("AT\\+CMGD=1", c.answer);
        readyModem(d);
        GsmModem m(d, quick());
        ASSERT_EQ(m.start(), QString());
        d.inject(c.begun);
        d.rest = c.rest;
        EXPECT_EQ(m.remove(1), c.ok);
        EXPECT_EQ(m.waitForNews(0), c.news);
    }
}

namespace {

// A modem on a clock of its own that answers a message's text `delayMs` after it took it; meanwhile it is silent,
// and every wait for it takes its whole time.
class SlowToAnswer : public ScriptedDevice {
public:
    qint64 clock = 0;
    qint64 delayMs = 0;
    QByteArray answer;
    bool waitForReadyRead(int ms) override
    {
        if (bytesAvailable() > 0)
            return true;
        if (m_due >= 0 && clock + ms >= m_due) {
            clock = std::max(clock, m_due);
            m_due = -1;
            inject(answer);
            return true;
        }
        clock += std::max(ms, 0);
        return false;
    }

protected:
    qint64 writeData(const char *data, qint64 len) override
    {
        if (QByteArray(data, int(len)).contains('\x1a'))
            m_due = clock + delayMs;
        return ScriptedDevice::writeData(data, len);
    }

private:
    qint64 m_due = -1;
};

} // namespace

// A modem that confirms a message after the time-out of its answer is waited for a while longer, so that a message
// that went out is not given up as maybe sent; its confirmation counts also when its OK never comes, and a late
// refusal is what it says. Past the longer wait, or once the agent stops, the message is given up.
TEST(GsmModem, ALateConfirmationMakesTheMessageSent)
{
    using K = SendOutcome::Kind;
    const QString maybeSent = QStringLiteral("调制解调器无应答") + modem::kMaybeSent;
    const QString longText(150, QChar(0x77ED));
    const struct {
        const char *name;
        QString text;
        qint64 delayMs;
        QByteArray answer;
        K kind;
        QString refsOrReason;
        bool channelDown;
        QString note;
        qint64 stopAtMs = -1;
        qint64 tookAtMostMs = 60000 + 60000;
    } cases[] = {
        {"in time", "你好", 30000, "\r\n+CMGS: 9\r\n\r\nOK\r\n", K::Sent, "9", false, ""},
        {"late", "你好", 90000, "\r\n+CMGS: 9\r\n\r\nOK\r\n", K::Sent, "9", false, ""},
        {"no OK after it", "你好", 30000, "\r\n+CMGS: 9\r\n", K::Sent, "9", true, ""},
        {"late, no OK after it", "你好", 90000, "\r\n+CMGS: 9\r\n", K::Sent, "9", true, ""},
        {"the first of three, no OK after it", longText, 30000, "\r\n+CMGS: 9\r\n", K::Sent, "9", true,
         "仅发出1/3条：调制解调器无应答"},
        {"late refusal", "你好", 90000, "\r\n+CMS ERROR: 38\r\n", K::Retry, "+CMS ERROR: 38", false, ""},
        {"too late", "你好", 130000, "\r\n+CMGS: 9\r\n\r\nOK\r\n", K::Refused, maybeSent, true, ""},
        {"stopped meanwhile", "你好", 90000, "\r\n+CMGS: 9\r\n\r\nOK\r\n", K::Refused, maybeSent, true, "", 65000,
         67000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SlowToAnswer d;
        d.delayMs = c.delayMs;
        d.answer = c.answer;
        d.on("AT\\+CMGF\\?", {"+CMGF: 0|OK"}).on("AT\\+CMGS=\\d+", {"> "}).on("<pdu>.*", {""});
        readyModem(d);
        ModemOptions o = quick();
        o.steadyMs = [&d] { return d.clock; };
        o.stopping = [&d, &c] { return c.stopAtMs >= 0 && d.clock >= c.stopAtMs; };
        GsmModem m(d, o);
        ASSERT_EQ(m.start(), QString());
        const qint64 before = d.clock;
        const SendOutcome out = m.send(QStringLiteral("8613912345678"), c.text);
        EXPECT_EQ(out.kind, c.kind);
        EXPECT_EQ(out.kind == K::Sent ? out.references : out.reason, c.refsOrReason);
        EXPECT_EQ(out.channelDown, c.channelDown);
        if (out.kind == K::Sent)
            EXPECT_EQ(out.reason, c.note);
        EXPECT_LE(d.clock - before, c.tookAtMostMs);
        EXPECT_EQ(d.commands.filter(QRegularExpression(QStringLiteral("^<pdu>"))).size(), 1);
    }
}

namespace {

// A modem that shows its prompt for every AT+CMGS and then takes what comes as the message, each line of it
// prompted again, until Ctrl-Z sends it (what it sent is kept) or Esc cancels it.
class TakesTheMessageAfterItsPrompt : public ScriptedDevice {
public:
    QList<QByteArray> sent;

protected:
    qint64 writeData(const char *data, qint64 len) override
    {
        for (qint64 i = 0; i < len; ++i) {
            const char ch = data[i];
            if (!m_input) {
                m_line.append(ch);
                ScriptedDevice::writeData(&ch, 1);
                if (ch == '\r') {
                    m_input = m_line.startsWith("AT+CMGS=");
                    m_line.clear();
                }
                continue;
            }
            if (ch == '\x1b') {
                m_input = false;
                m_text.clear();
            } else if (ch == '\x1a') {
                m_input = false;
                sent << std::exchange(m_text, {});
                inject("\r\n+CMGS: " + QByteArray::number(sent.size()) + "\r\n\r\nOK\r\n");
            } else {
                m_text.append(ch);
                if (ch == '\r')
                    inject("\r\n> ");
            }
        }
        return len;
    }

private:
    bool m_input = false;
    QByteArray m_line, m_text;
};

} // namespace

// The end of an earlier command that comes late, after AT+CMGS and before its prompt, ends the wait for the prompt;
// the modem shows its prompt all the same and takes the next commands as the message. It is told to leave that
// mode: the next message went out as the commands and text of the one before, to that one's recipient, and was
// reported sent.
TEST(GsmModem, AModemThatPromptsAfterAnotherAnswerIsToldToLeaveTheMessage)
{
    for (const char *late : {"OK", "ERROR", "+CMS ERROR: 38"}) {
        SCOPED_TRACE(late);
        TakesTheMessageAfterItsPrompt d;
        d.on("AT\\+CMGS=\\d+", {QString::fromLatin1(late) + QStringLiteral("|> "), QStringLiteral("> ")});
        readyModem(d);
        GsmModem m(d, quick());
        ASSERT_EQ(m.start(), QString());
        EXPECT_EQ(m.send(QStringLiteral("8613912345678"), QStringLiteral("你好")).kind, SendOutcome::Kind::Retry);
        const SendOutcome o = m.send(QStringLiteral("8613912345679"), QStringLiteral("再见"));
        EXPECT_EQ(o.kind, SendOutcome::Kind::Sent);
        ASSERT_EQ(d.sent.size(), 1);
        EXPECT_EQ(QString::fromLatin1(d.sent[0]),
                  QString::fromLatin1(
                      modem::pdu::encodeSubmit(QStringLiteral("8613912345679"), QStringLiteral("再见")).value(0).hex));
    }
}

TEST(GsmModem, TextModeSendsCountedPiecesInUcs2)
{
    ScriptedDevice d;
    d.on("AT\\+CMGF=0", {"ERROR"})
        .on("AT\\+CMGF=1|AT\\+CSCS=.*|AT\\+CSMP=.*", {"OK"})
        .on("AT\\+CMGS=\".*\"", {"> "})
        .on("<pdu>.*", {"+CMGS: 4|OK"});
    readyModem(d);
    GsmModem m(d, quick());
    ASSERT_EQ(m.start(), QString());
    ASSERT_TRUE(m.textMode());
    const SendOutcome o = m.send(QStringLiteral("8613912345678"), QString(150, QChar(0x77ED)));
    EXPECT_EQ(o.kind, SendOutcome::Kind::Sent);
    EXPECT_EQ(o.references, QStringLiteral("4,4,4"));
    QStringList bodies;
    for (const QString &c : d.commands)
        if (c.startsWith(QLatin1String("<pdu>")))
            bodies << c.mid(5);
    ASSERT_EQ(bodies.size(), 3);
    // "(1/3)" in UCS-2, and no piece past 70 units.
    EXPECT_TRUE(bodies[0].startsWith(QStringLiteral("00280031002F00330029")));
    for (const QString &b : bodies)
        EXPECT_LE(b.size(), 70 * 4);
    EXPECT_TRUE(d.commands.contains(QStringLiteral("AT+CMGS=\"002B0038003600310033003900310032003300340035003600370038\"")));
}

TEST(GsmModem, TextModeCutOffAfterAPieceIsSentWithTheFailureNoted)
{
    ScriptedDevice d;
    d.on("AT\\+CMGF=0", {"ERROR"})
        .on("AT\\+CMGF=1|AT\\+CSCS=.*|AT\\+CSMP=.*", {"OK"})
        .on("AT\\+CMGS=\".*\"", {"> "})
        .on("<pdu>.*", {"+CMGS: 4|OK", "+CMS ERROR: 38"});
    readyModem(d);
    GsmModem m(d, quick());
    ASSERT_EQ(m.start(), QString());
    ASSERT_TRUE(m.textMode());
    const SendOutcome o = m.send(QStringLiteral("8613912345678"), QString(150, QChar(0x77ED)));
    EXPECT_EQ(o.kind, SendOutcome::Kind::Sent);
    EXPECT_EQ(o.references, QStringLiteral("4"));
    EXPECT_EQ(o.reason, QStringLiteral("仅发出1/3条：+CMS ERROR: 38"));
    EXPECT_EQ(d.commands.filter(QRegularExpression(QStringLiteral("^<pdu>"))).size(), 2) << "the third never tried";
}

TEST(GsmModem, ListingsYieldWholeAndJoinedMessagesAndKeepWhatDoesNotDecode)
{
    ScriptedDevice d;
    const QString listing =
        QStringLiteral("+CMGL: 1,1,,28|07917283010010F5040BC87238880900F10000993092516195800AE8329BFD4697D9EC37|"
                       "+CMGL: 2,1,,31|00440D91683119325476F80000622112500035230C0500032A0201D06536FB0D|"
                       "garbage that is no listing|"
                       "+CMGL: x,1,,31|00440D91683119325476F80000622112500035230C0500032A0201D06536FB0D|"
                       "+CMGL: 3,1,,31|00440D91683119325476F80000622112500035230C0500032A0202D06536FB0D|"
                       "+CMGL: 4,1,,2|0004GG|OK");
    d.on("AT\\+CMGL=4", {listing});
    readyModem(d);
    GsmModem m(d, quick());
    ASSERT_EQ(m.start(), QString());
    const QList<modem::StoredMessage> got = m.receive(QDateTime(QDate(2026, 12, 21), QTime(6, 0)));
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(got[0].text, QStringLiteral("hellohello"));
    EXPECT_EQ(got[0].originator, QStringLiteral("27838890001"));
    EXPECT_EQ(got[0].indexes, QList<int>{1});
    EXPECT_EQ(got[1].text, QStringLiteral("hellohello"));
    EXPECT_EQ(got[1].originator, QStringLiteral("+8613912345678"));
    EXPECT_EQ(got[1].indexes, (QList<int>{2, 3}));
    EXPECT_EQ(got[2].text, QStringLiteral("[无法解码]0004GG"));
    EXPECT_EQ(got[2].indexes, QList<int>{4});
    EXPECT_NE(got[0].key, got[1].key);
    EXPECT_TRUE(m.remove(4));
}

// A PDU line damaged on the serial link (its octets after the centre's part are not the header's length, or it is no
// whole number of octets) is no message: it is not received, so not deleted, and the next listing reads it again. A
// part of a long message read damaged waits with the rest for it. Damaged at three listings in a row, it is taken as it
// came (decoded if it decodes, as from a modem that counts the length otherwise), to be deleted; a listing that does
// not show it damaged starts the count again.
TEST(GsmModem, APduLineDamagedInTheReadingIsReadAgainAtTheNextListing)
{
    const QString hello =
        QStringLiteral("+CMGL: 1,1,,28|07917283010010F5040BC87238880900F10000993092516195800AE8329BFD4697D9EC37");
    const QString helloOctetLost = QString(hello).remove(hello.size() - 10, 2);
    const QString helloDigitLost = QString(hello).remove(hello.size() - 10, 1);
    const QString lengthOff = QString(hello).replace(QStringLiteral(",,28|"), QStringLiteral(",,36|"));
    const QString part1 =
        QStringLiteral("+CMGL: 2,1,,31|00440D91683119325476F80000622112500035230C0500032A0201D06536FB0D");
    const QString part2 =
        QStringLiteral("+CMGL: 3,1,,31|00440D91683119325476F80000622112500035230C0500032A0202D06536FB0D");
    const QString part2OctetLost = QString(part2).remove(part2.size() - 4, 2);
    const QString undecodable = modem::kUndecodable + helloOctetLost.section(QLatin1Char('|'), 1);
    const struct Case {
        const char *what;
        QStringList listings; // each as the modem writes it, before its OK
        QStringList received; // the texts of each listing, joined by ";"
    } cases[] = {
        {"an octet lost, then whole", {helloOctetLost, hello}, {"", "hellohello"}},
        {"a digit lost, then whole", {helloDigitLost, hello}, {"", "hellohello"}},
        {"a part damaged, then whole", {part1 + "|" + part2OctetLost, part1 + "|" + part2}, {"", "hellohello"}},
        {"whole next to a damaged one", {hello + "|" + part2OctetLost}, {"hellohello"}},
        {"damaged three times",
         {helloDigitLost, helloDigitLost, helloOctetLost, hello},
         {"", "", undecodable, "hellohello"}},
        {"a length counted otherwise", {lengthOff, lengthOff, lengthOff}, {"", "", "hellohello"}},
        {"not listed between",
         {helloDigitLost, helloDigitLost, "", helloOctetLost, helloOctetLost},
         {"", "", "", "", ""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QStringList replies;
        for (const QString &l : c.listings)
            replies << (l.isEmpty() ? QStringLiteral("OK") : l + QStringLiteral("|OK"));
        ScriptedDevice d;
        d.on("AT\\+CMGL=4", replies);
        readyModem(d);
        GsmModem m(d, quick());
        ASSERT_EQ(m.start(), QString());
        for (qsizetype i = 0; i < c.listings.size(); ++i) {
            QStringList texts;
            QList<int> indexes;
            for (const modem::StoredMessage &got : m.receive(QDateTime(QDate(2026, 12, 21), QTime(6, 0))))
                texts << got.text, indexes << got.indexes;
            EXPECT_EQ(texts.join(QLatin1Char(';')), c.received.at(i)) << "listing " << i + 1;
            if (c.received.at(i) == undecodable)
                EXPECT_EQ(indexes, QList<int>{1});
        }
        EXPECT_TRUE(d.commands.filter(QStringLiteral("AT+CMGD")).isEmpty()) << "nothing deleted by the listing";
    }
}

// A message whose delete the modem refused is deleted at the next listing that shows it, and not received again; a
// listing that reads it damaged in between leaves that delete waiting for the next whole reading.
TEST(GsmModem, ARefusedDeleteWaitsOverADamagedReading)
{
    const QString hello =
        QStringLiteral("+CMGL: 1,1,,28|07917283010010F5040BC87238880900F10000993092516195800AE8329BFD4697D9EC37");
    const QString damaged = QString(hello).remove(hello.size() - 10, 2);
    ScriptedDevice d;
    d.on("AT\\+CMGL=4", {hello + "|OK", damaged + "|OK", hello + "|OK"}).on("AT\\+CMGD=1", {"ERROR", "OK"});
    readyModem(d);
    GsmModem m(d, quick());
    ASSERT_EQ(m.start(), QString());
    const QDateTime now(QDate(2026, 12, 21), QTime(6, 0));
    ASSERT_EQ(m.receive(now).size(), 1);
    EXPECT_FALSE(m.remove(1));
    EXPECT_TRUE(m.receive(now).isEmpty());
    EXPECT_TRUE(m.receive(now).isEmpty()) << "kept already";
    EXPECT_EQ(d.commands.filter(QStringLiteral("AT+CMGD=1")).size(), 2);
}

// A SIM out of a phone may hold the phone's own outgoing messages (stored sent or unsent): they are no message
// received, and are neither stored as one (an undecodable row) nor deleted from the SIM, in either mode.
TEST(GsmModem, OutgoingMessagesStoredOnTheSimAreNeitherReceivedNorDeleted)
{
    const QString hello = QStringLiteral("07917283010010F5040BC87238880900F10000993092516195800AE8329BFD4697D9EC37");
    const modem::pdu::SubmitPdu submit =
        modem::pdu::encodeSubmit(QStringLiteral("8613912345678"), QStringLiteral("hi")).value(0);
    const QString own = QString::fromLatin1(submit.hex);
    {
        ScriptedDevice d;
        d.on("AT\\+CMGL=4", {QStringLiteral("+CMGL: 1,2,,%3|%1|+CMGL: 2,3,,%3|%1|+CMGL: 3,1,,28|%2|OK")
                                 .arg(own, hello)
                                 .arg(submit.length)});
        readyModem(d);
        GsmModem m(d, quick());
        ASSERT_EQ(m.start(), QString());
        const QList<modem::StoredMessage> got = m.receive(QDateTime(QDate(2026, 12, 21), QTime(6, 0)));
        ASSERT_EQ(got.size(), 1);
        EXPECT_EQ(got[0].indexes, QList<int>{3});
        EXPECT_FALSE(got[0].text.startsWith(modem::kUndecodable));
    }
    {
        ScriptedDevice d;
        // "STO SENT" as it stands, and "STO UNSENT" in UCS-2 as some modems write every string then.
        const QString from = QStringLiteral("\"002B0038003600310033003900310032003300340035003600370038\"");
        d.on("AT\\+CMGF=0", {"ERROR"})
            .on("AT\\+CMGF=1|AT\\+CSCS=.*|AT\\+CSMP=.*", {"OK"})
            .on("AT\\+CMGL=.*", {QStringLiteral("+CMGL: 1,\"STO SENT\",%1,,|00680069|"
                                                "+CMGL: 2,\"00530054004F00200055004E00530045004E0054\",%1,,|00680069|"
                                                "+CMGL: 3,\"REC READ\",%1,,\"26/12/21,06:00:00+32\"|00680069|OK")
                                     .arg(from)});
        readyModem(d);
        GsmModem m(d, quick());
        ASSERT_EQ(m.start(), QString());
        ASSERT_TRUE(m.textMode());
        const QList<modem::StoredMessage> got = m.receive(QDateTime(QDate(2026, 12, 21), QTime(6, 0)));
        ASSERT_EQ(got.size(), 1);
        EXPECT_EQ(got[0].indexes, QList<int>{3});
        EXPECT_EQ(got[0].text, QStringLiteral("hi"));
    }
}

// Huawei-based modems write "^RSSI:", "^BOOT:" and the like whenever they please, also between a listing's
// header and its message, and a modem may tell that a caller hung up ("NO CARRIER") there: that line is no part of
// the message, and the message after it is read, not stored as undecodable (or as the text "NO CARRIER") and
// deleted.
TEST(GsmModem, AReportWrittenInsideAListingIsNoPartOfTheMessages)
{
    const QString hello = QStringLiteral("00440D91683119325476F80000622112500035230C0500032A0201D06536FB0D");
    const QString world = QStringLiteral("00440D91683119325476F80000622112500035230C0500032A0202D06536FB0D");
    const struct {
        const char *name;
        bool text;
        QString listing;
    } cases[] = {
        {"pdu", false,
         QStringLiteral("+CMGL: 2,1,,31|^RSSI:17|") + hello + QStringLiteral("|+CMGL: 3,1,,31|^BOOT:1,0,0,0|") + world +
             QStringLiteral("|OK")},
        {"text", true,
         QStringLiteral("+CMGL: 2,\"REC READ\",\"002B0038003600310033003900310032003300340035003600370038\",,"
                        "\"26/12/21,06:00:00+32\"|^RSSI:17|4F60597D|"
                        "+CMGL: 3,\"REC READ\",\"002B0038003600310033003900310032003300340035003600370038\",,"
                        "\"26/12/21,06:00:01+32\"|^DSFLOWRPT:1,2|4E16754C|OK")},
        {"pdu, a call ended", false,
         QStringLiteral("+CMGL: 2,1,,31|NO CARRIER|") + hello + QStringLiteral("|+CMGL: 3,1,,31|BUSY|") + world +
             QStringLiteral("|OK")},
        {"text, a call ended", true,
         QStringLiteral("+CMGL: 2,\"REC READ\",\"002B0038003600310033003900310032003300340035003600370038\",,"
                        "\"26/12/21,06:00:00+32\"|NO CARRIER|4F60597D|"
                        "+CMGL: 3,\"REC READ\",\"002B0038003600310033003900310032003300340035003600370038\",,"
                        "\"26/12/21,06:00:01+32\"|NO ANSWER|4E16754C|OK")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDevice d;
        if (c.text)
            d.on("AT\\+CMGF=0", {"ERROR"}).on("AT\\+CMGF=1|AT\\+CSCS=.*|AT\\+CSMP=.*", {"OK"});
        d.on("AT\\+CMGL=.*", {c.listing});
        readyModem(d);
        GsmModem m(d, quick());
        ASSERT_EQ(m.start(), QString());
        ASSERT_EQ(m.textMode(), c.text);
        const QList<modem::StoredMessage> got = m.receive(QDateTime(QDate(2026, 12, 21), QTime(6, 0)));
        ASSERT_EQ(got.size(), c.text ? 2 : 1);
        for (const modem::StoredMessage &s : got)
            EXPECT_FALSE(s.text.startsWith(modem::kUndecodable)) << s.text.toStdString();
        if (c.text) {
            EXPECT_EQ(got[0].text, QStringLiteral("你好"));
            EXPECT_EQ(got[0].indexes, QList<int>{2});
            EXPECT_EQ(got[1].text, QStringLiteral("世界"));
            EXPECT_EQ(got[1].indexes, QList<int>{3});
        } else {
            EXPECT_EQ(got[0].text, QStringLiteral("hellohello"));
            EXPECT_EQ(got[0].indexes, (QList<int>{2, 3}));
        }
    }
}

// In text mode an empty message is an empty line, which the modem's listing shows as no line at all: it is received
// (and so deleted from the SIM) as any other, before another message, after a report, or last.
TEST(GsmModem, AnEmptyMessageInTextModeIsReceivedAsAnyOther)
{
    const QString header = QStringLiteral(
        "+CMGL: %1,\"REC "
        "READ\",\"002B0038003600310033003900310032003300340035003600370038\",,\"26/12/21,06:00:0%1+32\"");
    ScriptedDevice d;
    d.on("AT\\+CMGF=0", {"ERROR"})
        .on("AT\\+CMGF=1|AT\\+CSCS=.*|AT\\+CSMP=.*", {"OK"})
        .on("AT\\+CMGL=.*", {QStringList{header.arg(1), header.arg(2), QStringLiteral("4F60597D"), header.arg(3),
                                         QStringLiteral("^RSSI:17"), header.arg(4), QStringLiteral("OK")}
                                 .join(QLatin1Char('|'))});
    readyModem(d);
    GsmModem m(d, quick());
    ASSERT_EQ(m.start(), QString());
    ASSERT_TRUE(m.textMode());
    const QList<modem::StoredMessage> got = m.receive(QDateTime(QDate(2026, 12, 21), QTime(6, 0)));
    ASSERT_EQ(got.size(), 4);
    const QString texts[] = {QString(), QStringLiteral("你好"), QString(), QString()};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(got[i].indexes, QList<int>{i + 1});
        EXPECT_EQ(got[i].text, texts[i]);
        EXPECT_EQ(got[i].originator, QStringLiteral("+8613912345678"));
    }
    EXPECT_NE(got[0].key, got[2].key) << "each its own message";
}

TEST(GsmModem, GarbageAndOverlongLinesNeverStopTheEngine)
{
    ScriptedDevice d;
    readyModem(d);
    GsmModem m(d, quick());
    d.inject(QByteArray(5000, 'Z'));
    d.inject("\r\n\xff\xfe junk\r\n+CMTI: \"SM\",abc\r\nRING\r\n");
    ASSERT_EQ(m.start(), QString());
    EXPECT_EQ(m.engine().droppedLines(), 1);
    EXPECT_FALSE(m.waitForNews(0)) << "a report whose index is no number is no news";
}

} // namespace

namespace {

// The modem on a 9600-baud line: what it writes comes 64 bytes at a time, each 67 ms of the test's clock
// after the one before; a wait that ends before the next bytes come lets the clock run the whole wait.
class SlowLine : public ScriptedDevice {
public:
    static constexpr qint64 kChunkMs = 67;
    qint64 clock = 0;
    qint64 delivered = 0;
    qint64 bytesAvailable() const override { return m_line.size() + QIODevice::bytesAvailable(); }
    bool waitForReadyRead(int ms) override
    {
        if (!m_line.isEmpty())
            return true;
        const qint64 wait = std::max(ms, 0);
        if (ScriptedDevice::bytesAvailable() == 0 || clock + wait < m_nextAt) {
            clock += wait;
            return false;
        }
        clock = std::max(clock, m_nextAt);
        char chunk[64];
        const qint64 n = ScriptedDevice::readData(chunk, sizeof chunk);
        m_line.append(chunk, n);
        delivered += n;
        m_nextAt = clock + kChunkMs;
        return true;
    }

protected:
    qint64 readData(char *data, qint64 max) override
    {
        const qint64 n = std::min<qint64>(max, m_line.size());
        std::copy_n(m_line.constData(), n, data);
        m_line.remove(0, n);
        return n;
    }

private:
    QByteArray m_line;
    qint64 m_nextAt = 0;
};

ModemOptions on(SlowLine &line)
{
    ModemOptions o = quick();
    o.commandTimeoutMs = 2000;
    o.steadyMs = [&line] { return line.clock; };
    return o;
}

} // namespace

TEST(GsmModem, AListingLongerThanACommandsTimeOutIsReadWhileItKeepsComing)
{
    SlowLine d;
    QStringList listing;
    for (int i = 1; i <= 40; ++i)
        listing << QStringLiteral("+CMGL: %1,1,,28|").arg(i) +
                       QStringLiteral("07917283010010F5040BC87238880900F10000993092516195800AE8329BFD4697D9EC37");
    d.on("AT\\+CMGL=4", {listing.join(QLatin1Char('|')) + QStringLiteral("|OK"), ""});
    readyModem(d);
    GsmModem m(d, on(d));
    ASSERT_EQ(m.start(), QString());
    const qint64 before = d.clock;
    EXPECT_EQ(m.receive(QDateTime(QDate(2026, 12, 21), QTime(6, 0))).size(), 40);
    EXPECT_GT(d.clock - before, 2000) << "the listing took longer than one command may";
    // A modem that falls silent ends the listing after the command's time-out, not the listing's.
    const qint64 silent = d.clock;
    EXPECT_TRUE(m.receive(QDateTime(QDate(2026, 12, 21), QTime(6, 1))).isEmpty());
    EXPECT_EQ(d.clock - silent, 2000);
}

namespace {

// A line that streams bytes as fast as they are read, a millisecond of the test's clock a read, and writes its
// answer only after 64 MiB of a line that never ends.
class Flood : public QIODevice {
public:
    static constexpr qint64 kFlood = 64 * 1024 * 1024;
    qint64 clock = 0;
    qint64 delivered = 0;
    Flood() { open(QIODevice::ReadWrite | QIODevice::Unbuffered); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return kFlood + m_tail.size() - delivered; }
    bool waitForReadyRead(int ms) override
    {
        clock += std::max(ms, 0);
        return bytesAvailable() > 0;
    }
    bool waitForBytesWritten(int) override { return true; }

protected:
    qint64 readData(char *data, qint64 max) override
    {
        ++clock;
        const qint64 flood = std::clamp<qint64>(kFlood - delivered, 0, max);
        std::fill_n(data, flood, 'Z');
        const qint64 from = std::max<qint64>(0, delivered - kFlood);
        const qint64 tail = std::min<qint64>(max - flood, m_tail.size() - from);
        std::copy_n(m_tail.constData() + from, std::max<qint64>(tail, 0), data + flood);
        delivered += flood + std::max<qint64>(tail, 0);
        return flood + std::max<qint64>(tail, 0);
    }
    qint64 writeData(const char *, qint64 len) override { return len; }

private:
    const QByteArray m_tail = "\r\nOK\r\n";
};

} // namespace

TEST(GsmModem, ALineThatNeverEndsEndsTheCommandAtItsTimeOut)
{
    Flood line;
    modem::at::Engine engine(line, [&line] { return line.clock; });
    const modem::at::Reply r = engine.run("AT+CMGD=3", 2000);
    EXPECT_EQ(r.end, modem::at::Reply::End::TimedOut) << "its OK lies behind the line";
    EXPECT_LT(line.delivered, Flood::kFlood / 4) << "read for the command's 2 s, not to the end of the stream";
    EXPECT_GE(line.clock, 2000);
}
