// SPDX-License-Identifier: GPL-3.0-or-later
#include "agent/agent.h"

#include "modemcore/pdu.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>

#include <utility>

namespace modem {
namespace {

constexpr int kFirstBackoffMs = 1000;
constexpr int kStoredUnits = 500; // the width of the server's queue text (oa_sms.content)

Report outcome(Report::Kind kind, qint64 smsId, int channel, const QString &text)
{
    Report r;
    r.kind = kind;
    r.smsId = smsId;
    r.channel = channel;
    r.text = text;
    return r;
}

} // namespace

Agent::Agent(AgentSettings settings, PortOpener openPort, EventSink event)
    : m_s(std::move(settings)), m_openPort(std::move(openPort)), m_event(std::move(event)), m_link(m_s.link),
      m_journal(m_s.journalPath, m_s.link.accountSet)
{
    m_s.modem.stopping = [this] { return m_stop.load(); };
    // A run of its own does not begin its references where the run before began them: a recipient may still hold a
    // part of a message that run cut off.
    m_s.modem.reference = quint8(QRandomGenerator::global()->bounded(256));
    if (m_s.channel == AgentSettings::Channel::Gateway)
        m_gateway = std::make_unique<Gateway>(m_s.gateway);
}

Agent::~Agent() = default;

qint64 Agent::nowMs() const
{
    if (m_s.steadyMs)
        return m_s.steadyMs();
    static QElapsedTimer t;
    if (!t.isValid())
        t.start();
    return t.elapsed();
}

void Agent::wait(int ms)
{
    if (ms > 0 && !m_stop)
        QThread::msleep(ulong(std::min(ms, m_s.sliceMs)));
}

void Agent::status(Panel panel, const QString &text)
{
    QString &shown = m_shown[panel == Panel::Channel ? 0 : 1];
    if (!m_status || shown == text)
        return;
    shown = text;
    m_status(panel, text);
}

bool Agent::backingOff(qint64 &until, int &) { return nowMs() < until; }

void Agent::failedAttempt(qint64 &until, int &backoff)
{
    backoff = backoff == 0 ? kFirstBackoffMs : std::min(backoff * 2, m_s.maxBackoffMs);
    until = nowMs() + backoff;
}

bool Agent::ensureServer()
{
    if (m_link.connected())
        return true;
    if (backingOff(m_serverRetryAt, m_serverBackoff))
        return false;
    QString why;
    if (!m_link.connect(&why)) {
        if (why != m_lastServerError)
            m_event(QStringLiteral("连接服务器失败：") + why);
        status(Panel::AccountSet, kSetNotConnected + m_s.link.accountSet);
        m_lastServerError = why;
        failedAttempt(m_serverRetryAt, m_serverBackoff);
        // Every refused key counts against the workstation's address: tried each minute, it kept the address blocked,
        // and the clients there could not resume their sessions.
        if (why == kWrongAgentKey)
            m_serverRetryAt = nowMs() + m_s.wrongKeyRetryMs;
        return false;
    }
    m_lastServerError.clear();
    m_serverBackoff = 0;
    m_event(QStringLiteral("已连接服务器"));
    status(Panel::AccountSet, kSetConnected + m_s.link.accountSet);
    return true;
}

bool Agent::ensureChannel()
{
    if (m_gateway) {
        const bool up = m_gateway->ready();
        const QString why = up ? QString() : m_gateway->suspendedWhy();
        if (why != m_lastChannelError)
            m_event(why.isEmpty() ? QStringLiteral("短信网关：正常") : QStringLiteral("短信网关暂停：") + why);
        m_lastChannelError = why;
        status(Panel::Channel, up ? kGatewayUp : why == kGatewayAccountEmpty ? kGatewayNoAccount : kGatewayDown);
        return up;
    }
    if (m_modem && !m_modem->lost() && !m_modemSilent)
        return true;
    if (m_modem) {
        m_event(m_modem->lost() ? QStringLiteral("串口已断开") : QStringLiteral("短信猫无应答，重新启动"));
        status(Panel::Channel,
               kModemAnswerFailed.arg(m_modem->lost() ? QStringLiteral("串口已断开") : QStringLiteral("短信猫无应答")));
        m_s.modem.reference = m_modem->reference();
        m_modem.reset();
        m_port.reset();
        m_modemSilent = false;
    }
    if (backingOff(m_channelRetryAt, m_channelBackoff))
        return false;
    QString why;
    m_port = m_openPort(m_s.portName, &why);
    if (m_port) {
        m_modem = std::make_unique<GsmModem>(*m_port, m_s.modem);
        why = m_modem->start();
    }
    if (!m_port || !why.isEmpty()) {
        // Each start would spend one of the SIM's three tries on the same wrong PIN: it is not sent again
        // in this run (new settings start the agent afresh).
        if (why == kPinRefused)
            m_s.modem.pin.clear();
        if (why != m_lastChannelError)
            m_event(QStringLiteral("短信猫启动失败：") + why);
        m_lastChannelError = why;
        status(Panel::Channel, m_port ? kModemAnswerFailed.arg(why) : kModemPortFailed);
        m_modem.reset();
        m_port.reset();
        failedAttempt(m_channelRetryAt, m_channelBackoff);
        return false;
    }
    m_lastChannelError.clear();
    m_channelBackoff = 0;
    m_nextListing = 0;
    status(Panel::Channel, kModemConnected);
    m_event(m_modem->textMode() ? QStringLiteral("短信猫已就绪（文本模式）") : QStringLiteral("短信猫已就绪"));
    return true;
}

bool Agent::flushJournal()
{
    if (backingOff(m_reportRetryAt, m_reportBackoff))
        return false;
    bool told = true;
    for (const Journal::Entry &e : m_journal.entries()) {
        if (m_stop)
            return false;
        QString why;
        switch (m_link.report(e.report, &why)) {
        case ServerLink::Answer::Done:
            m_journal.remove(e.seq);
            // The SIM's copy goes once the server keeps the message, every row of a long one.
            if (e.report.kind == Report::Kind::Received && m_modem && !m_modem->lost())
                for (int index : e.report.indexes)
                    if (!m_journal.holdsIndex(index))
                        m_modem->remove(index);
            break;
        case ServerLink::Answer::Refused:
            // A newer agent took over: the server still takes the reports on what this agent took itself, so
            // the rest are told, and what is refused stays for the next start.
            if (why == kAgentElsewhere) {
                m_replaced = true;
                told = false;
                break;
            }
            // The server is there but could not keep the report (its database away or busy): as with a lost
            // server the report stays, nothing is taken, and the agent tries again after a pause. A message
            // taken while a report on an earlier one waits could be that very message, fallen back.
            if (m_journal.refused(e.seq))
                m_event(QStringLiteral("服务器多次拒绝报告，已放弃：") + why);
            else if (why != m_lastReportError)
                m_event(QStringLiteral("服务器拒绝报告：") + why);
            m_lastReportError = why;
            failedAttempt(m_reportRetryAt, m_reportBackoff);
            return false;
        case ServerLink::Answer::Lost:
            return false;
        }
    }
    m_lastReportError.clear();
    m_reportBackoff = 0;
    return told;
}

void Agent::report(const Report &r)
{
    m_journal.add(r);
    flushJournal();
}

bool Agent::journalSound()
{
    if (m_journal.sound() || m_journal.recover()) {
        if (std::exchange(m_journalTold, false))
            m_event(QStringLiteral("日志文件已恢复"));
        return true;
    }
    if (!std::exchange(m_journalTold, true))
        m_event(kJournalUnusable + m_s.journalPath);
    return false;
}

bool Agent::sendOne()
{
    if (!journalSound())
        return false;
    Job job;
    QString why;
    const ServerLink::Answer a = m_link.take(&job, &why);
    if (a == ServerLink::Answer::Refused && why == kAgentElsewhere)
        m_replaced = true;
    if (a != ServerLink::Answer::Done || job.smsId == 0)
        return false;
    const int channel = m_gateway ? 1 : 0;
    // The modem takes the number in international digits, the gateway a national mobile.
    std::optional<QString> number = pdu::normalizeNumber(job.mobile, m_s.countryCode);
    QString badNumber = kBadNumber;
    if (number && m_gateway) {
        number = pdu::nationalMobile(*number, m_s.countryCode);
        badNumber = kGatewayMobilesOnly;
    }
    if (!number) {
        m_event(QStringLiteral("短信 %1：%2").arg(job.smsId).arg(badNumber));
        report(outcome(Report::Kind::Refused, job.smsId, channel, badNumber));
        return true;
    }
    // While the modem or the gateway sends, the journal holds the message as given up: an agent that dies
    // before the answer tells the server so at its next start, and the message's claim does not run out
    // into a second sending. The answer takes that entry's place. Until its text goes to the modem or its request to
    // the gateway the message is held as failed for now: one that died before had sent nothing.
    const qint64 pending = m_journal.add(outcome(Report::Kind::Failed, job.smsId, channel, kSendInterruptedUnsent));
    if (!m_journal.sound()) {
        m_event(QStringLiteral("短信 %1 未发送：%2").arg(job.smsId).arg(kJournalUnwritable));
        m_journal.replace(pending, outcome(Report::Kind::Failed, job.smsId, channel, kJournalUnwritable));
        flushJournal();
        return true;
    }
    bool mayGoOut = false;
    // Before the text goes to the modem (the request to the gateway) the journal must hold the message as maybe sent,
    // or it is not written.
    const auto beforeText = [&] {
        if (!mayGoOut) {
            m_journal.replace(pending, outcome(Report::Kind::Refused, job.smsId, channel, kSendInterrupted));
            mayGoOut = m_journal.sound();
        }
        return mayGoOut;
    };
    const SendOutcome o =
        m_gateway ? m_gateway->send(*number, job.content, beforeText) : m_modem->send(*number, job.content, beforeText);
    Report r;
    switch (o.kind) {
    case SendOutcome::Kind::Sent:
        m_event(QStringLiteral("短信 %1 已发送到 %2").arg(job.smsId).arg(job.mobile) +
                (o.reason.isEmpty() ? QString() : QStringLiteral("，") + o.reason));
        r = outcome(Report::Kind::Sent, job.smsId, channel, o.references);
        r.note = o.reason;
        break;
    case SendOutcome::Kind::Retry:
        m_event(QStringLiteral("短信 %1 发送失败：%2").arg(job.smsId).arg(o.reason));
        r = outcome(Report::Kind::Failed, job.smsId, channel, o.reason);
        break;
    case SendOutcome::Kind::Refused:
        m_event(QStringLiteral("短信 %1 被拒绝：%2").arg(job.smsId).arg(o.reason));
        r = outcome(Report::Kind::Refused, job.smsId, channel, o.reason);
        break;
    }
    m_journal.replace(pending, r);
    if (o.channelDown && m_modem)
        m_modemSilent = true;
    flushJournal();
    return true;
}

void Agent::receive()
{
    m_nextListing = nowMs() + m_s.listEveryMs;
    // The parts of a long message wait on the steady clock: a wall clock set a day forward gave them up at once. The
    // wall clock only shortens the wait of parts the network stamped long ago, whose wait began again with this start.
    const QList<StoredMessage> messages =
        m_modem->receive(QDateTime::fromMSecsSinceEpoch(nowMs(), Qt::UTC), QDateTime::currentDateTimeUtc());
    for (const StoredMessage &m : messages) {
        const QString from = pdu::nationalNumber(m.originator, m_s.countryCode);
        m_event(QStringLiteral("收到 %1 的短信").arg(from));
        // The server keeps a text in rows as wide as the queue's column, and cut what was longer: a long reply goes as
        // rows of its own, in order, each with a key of its own and the SIM indexes of the whole reply, whose copies
        // go once no row of it waits (see flushJournal).
        QStringList rows = pdu::splitUnits(m.text, kStoredUnits);
        if (rows.isEmpty())
            rows << QString();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            Report r = outcome(Report::Kind::Received, 0, 0, rows.at(i));
            r.from = from;
            r.key = i == 0 || m.key.isEmpty() ? m.key : m.key + QStringLiteral("|%1").arg(i + 1);
            r.indexes = m.indexes;
            m_journal.add(r);
        }
        flushJournal();
    }
}

int Agent::run()
{
    const auto passed = [this] {
        if (m_passed)
            m_passed();
    };
    for (;; passed()) {
        if (m_stop || m_replaced)
            break;
        if (!ensureServer() || !flushJournal()) {
            if (!m_replaced)
                wait(m_s.sliceMs);
            continue;
        }
        const bool channelUp = ensureChannel();
        const bool sent = channelUp && sendOne();
        // Without a channel nothing is taken, and a take is where a newer agent of the set would be heard of: the
        // server is asked instead, so that this one ends rather than stays logged in beside it.
        if (!channelUp) {
            QString why;
            if (m_link.stillAgent(&why) == ServerLink::Answer::Refused && why == kAgentElsewhere)
                m_replaced = true;
        }
        if (m_stop || m_replaced)
            break;
        if (channelUp && m_modem) {
            const bool news = !sent && m_modem->waitForNews(m_s.sliceMs);
            if (news || nowMs() >= m_nextListing)
                receive();
        } else if (!sent) {
            wait(m_s.sliceMs);
        }
    }
    if (m_replaced) {
        m_event(kAgentElsewhere);
        status(Panel::AccountSet, kSetNotConnected + m_s.link.accountSet);
    }
    m_link.disconnect();
    return m_replaced ? 3 : 0;
}

} // namespace modem
