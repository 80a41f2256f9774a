// SPDX-License-Identifier: GPL-3.0-or-later
#include "modemcore/gsmmodem.h"

#include "modemcore/pdu.h"

#include <QCryptographicHash>
#include <QIODevice>
#include <QRegularExpression>

namespace modem {
namespace {

// +CMS ERROR numbers by which the network refuses the message itself: sending it again cannot help.
constexpr int kRefusingCms[] = {1, 21, 30};
// The modem cannot send at all for now: its SIM (310-318) or its network (330 no service centre, 331 no
// network service, 332 network time-out) is gone. Each message would fail alike, and soon be given up.
constexpr int kChannelDownCms[] = {310, 311, 312, 313, 314, 315, 316, 317, 318, 330, 331, 332};

QByteArray ucs2Hex(const QString &text)
{
    QByteArray out;
    for (const QChar ch : text)
        out += QByteArray::number(ch.unicode(), 16).rightJustified(4, '0').toUpper();
    return out;
}

// UCS-2 hex as the modem writes it in text mode; anything that is not such hex stays as it came.
QString fromUcs2Hex(const QByteArray &raw)
{
    const QByteArray hex = raw.trimmed();
    if (hex.isEmpty() || hex.size() % 4 != 0)
        return QString::fromLatin1(hex);
    QString out;
    for (qsizetype i = 0; i < hex.size(); i += 4) {
        bool ok = false;
        const uint unit = hex.mid(i, 4).toUInt(&ok, 16);
        if (!ok)
            return QString::fromLatin1(hex);
        out.append(QChar(char16_t(unit)));
    }
    return out;
}

// The fields of an answer line after its colon, split at commas outside quotes, quotes removed.
QList<QByteArray> fields(const QByteArray &line)
{
    QList<QByteArray> out;
    const qsizetype colon = line.indexOf(':');
    QByteArray cur;
    bool quoted = false;
    for (qsizetype i = colon + 1; i < line.size(); ++i) {
        const char ch = line.at(i);
        if (ch == '"')
            quoted = !quoted;
        else if (ch == ',' && !quoted) {
            out.append(cur.trimmed());
            cur.clear();
        } else
            cur.append(ch);
    }
    out.append(cur.trimmed());
    return out;
}

QByteArray answerLine(const at::Reply &r, const QByteArray &prefix)
{
    for (const QByteArray &l : r.lines)
        if (l.startsWith(prefix))
            return l;
    return QByteArray();
}

// The line holding the message of the listing header at `header`: the next one that is no report. A modem may
// write a report ("^RSSI:17", "+CREG: 1,...") between a header and its message; a PDU or UCS-2 body never
// starts with "+" or "^". -1 when another header or the end comes first.
qsizetype bodyOf(const QList<QByteArray> &lines, qsizetype header)
{
    for (qsizetype i = header + 1; i < lines.size(); ++i) {
        const QByteArray l = lines.at(i).trimmed();
        if (l.startsWith("+CMGL:"))
            return -1;
        if (!l.startsWith('+') && !l.startsWith('^'))
            return i;
    }
    return -1;
}

// Whether a listing header names an outgoing message the SIM holds (a phone's sent or unsent one, stat 2 or 3;
// "STO UNSENT" or "STO SENT" in text mode, in UCS-2 on some modems): no message received, and no copy of one to
// delete once stored.
bool storedOutgoing(const QList<QByteArray> &header)
{
    const QByteArray stat = header.value(1);
    return stat == "2" || stat == "3" || fromUcs2Hex(stat).startsWith(QLatin1String("STO"));
}

// Whether a PDU line is whole as its listing header announces it: an even number of hex digits, whose octets after
// the centre's part (its first octet gives that part's length) are as many as the header's length field. A header
// without a length, or a line whose first octet is no hex, tells nothing: such a line is taken as it is.
bool pduMatchesHeader(const QList<QByteArray> &header, const QByteArray &hex)
{
    if (hex.size() % 2 != 0)
        return false;
    if (header.size() < 3)
        return true;
    bool ok = false;
    const int length = header.last().toInt(&ok);
    if (!ok || length < 0)
        return true;
    const int centre = hex.left(2).toInt(&ok, 16);
    if (!ok)
        return true;
    return hex.size() / 2 - 1 - centre == length;
}

// "(1/3)" pieces of a long text in text mode, each with its counter within 70 units.
QStringList numberedPieces(const QString &text)
{
    if (text.size() <= pdu::kSingleUnits)
        return {text};
    qsizetype n = 1;
    QStringList pieces;
    for (;;) {
        const int marker = 3 + 2 * int(QString::number(n).size());
        pieces = pdu::splitUnits(text, pdu::kSingleUnits - marker);
        if (pieces.size() <= n)
            break;
        n = pieces.size();
    }
    for (int i = 0; i < pieces.size(); ++i)
        pieces[i] = QStringLiteral("(%1/%2)").arg(i + 1).arg(pieces.size()) + pieces[i];
    return pieces;
}

} // namespace

GsmModem::GsmModem(QIODevice &device, ModemOptions options)
    : m_o(std::move(options)), m_at(device, m_o.steadyMs), m_reference(m_o.reference)
{
}

QString GsmModem::registration()
{
    for (int i = 0; i < m_o.registrationChecks; ++i) {
        if (stopping())
            return kStartStopped;
        const at::Reply r = m_at.run("AT+CREG?", m_o.commandTimeoutMs);
        if (r.end == at::Reply::End::PortLost)
            return r.describe();
        const QList<QByteArray> f = fields(answerLine(r, "+CREG:"));
        const QByteArray state = f.size() >= 2 ? f.at(1) : QByteArray();
        if (state == "1" || state == "5")
            return QString();
        // The whole wait, whatever the modem reports meanwhile (a report kept from the
        // start on would end every wait at once).
        m_at.pause(m_o.registrationWaitMs);
    }
    return kNotRegistered;
}

QString GsmModem::start()
{
    at::Reply r;
    for (int i = 0; i < 3 && !r.ok(); ++i) {
        if (stopping())
            return kStartStopped;
        // A modem that does not answer may still wait for the text of a message an earlier run began (it takes
        // every command as that text): Esc ends that without sending it.
        if (r.end == at::Reply::End::TimedOut && i > 0)
            m_at.cancelInput();
        r = m_at.run("AT", m_o.commandTimeoutMs);
        if (r.end == at::Reply::End::PortLost)
            return r.describe();
    }
    if (!r.ok())
        return r.describe();
    m_at.run("ATE0", m_o.commandTimeoutMs);
    m_at.run("AT+CMEE=1", m_o.commandTimeoutMs);
    QByteArray pin = answerLine(m_at.run("AT+CPIN?", m_o.commandTimeoutMs), "+CPIN:");
    if (pin.contains("SIM PIN") && !m_o.pin.isEmpty()) {
        // A PIN is 4 to 8 digits. Anything else is no PIN, and written into the command it would end it: what
        // followed a quote and a line end went to the modem as commands of their own.
        static const QRegularExpression pinForm(QStringLiteral("^[0-9]{4,8}$"));
        if (!pinForm.match(m_o.pin).hasMatch())
            return kPinRefused;
        m_at.run("AT+CPIN=\"" + m_o.pin.toLatin1() + '"', m_o.commandTimeoutMs);
        pin = answerLine(m_at.run("AT+CPIN?", m_o.commandTimeoutMs), "+CPIN:");
        if (!pin.contains("READY"))
            return kPinRefused;
    }
    if (!pin.contains("READY"))
        return kSimNotReady;
    if (const QString why = registration(); !why.isEmpty())
        return why;
    m_text = false;
    if (m_o.format != ModemOptions::Format::Text) {
        r = m_at.run("AT+CMGF=0", m_o.commandTimeoutMs);
        if (!r.ok() && m_o.format == ModemOptions::Format::Pdu)
            return r.describe();
        m_text = !r.ok();
    } else {
        m_text = true;
    }
    if (m_text) {
        for (const QByteArray &cmd : {QByteArray("AT+CMGF=1"), QByteArray("AT+CSCS=\"UCS2\""),
                                      "AT+CSMP=17," + QByteArray::number(m_o.validity) + ",0,8"}) {
            r = m_at.run(cmd, m_o.commandTimeoutMs);
            if (!r.ok())
                return r.describe();
        }
    }
    // New messages reported as they are stored; without the reports the agent still lists every 30 s.
    m_at.run("AT+CNMI=2,1,0,0,0", m_o.commandTimeoutMs);
    return m_at.lost() ? at::Reply::ended(at::Reply::End::PortLost).describe() : QString();
}

SendOutcome GsmModem::outcomeOf(const at::Reply &r) const
{
    SendOutcome o;
    o.kind = SendOutcome::Kind::Retry;
    o.reason = r.describe();
    switch (r.end) {
    case at::Reply::End::CmsError:
        if (std::find(std::begin(kRefusingCms), std::end(kRefusingCms), r.code) != std::end(kRefusingCms)) {
            o.kind = SendOutcome::Kind::Refused;
            o.reason = QStringLiteral("网络拒绝：") + r.describe();
        }
        // Started again before the next message: the start waits for the SIM and the network.
        if (std::find(std::begin(kChannelDownCms), std::end(kChannelDownCms), r.code) != std::end(kChannelDownCms))
            o.channelDown = true;
        break;
    // A modem that does not answer at all is hung, or its line is gone: it is started again before the next
    // message, which would otherwise wait out the same silence. Past the prompt nobody knows whether the message
    // went out.
    case at::Reply::End::TimedOut:
    case at::Reply::End::PortLost:
        o.channelDown = true;
        if (r.payloadWritten) {
            o.kind = SendOutcome::Kind::Refused;
            o.reason += kMaybeSent;
        }
        break;
    default: break;
    }
    return o;
}

at::Reply GsmModem::sendPart(const QByteArray &command, const QByteArray &payload,
                             const std::function<bool()> &beforeText)
{
    at::Reply r = m_at.runWithPrompt(command, payload, m_o.sendTimeoutMs, beforeText);
    // Given up, the message would stay 'maybe sent' however the modem answers later (the answer is dropped as no
    // answer of the next command): a slow network's confirmation is waited for a while longer.
    if (r.payloadWritten && r.end == at::Reply::End::TimedOut && answerLine(r, "+CMGS:").isEmpty())
        r = m_at.waitLonger(std::move(r), m_o.lateAnswerMs, m_o.stopping);
    return r;
}

std::optional<SendOutcome> GsmModem::afterPart(const at::Reply &r, QStringList &refs, int total) const
{
    const QByteArray confirmation = answerLine(r, "+CMGS:");
    // The network's reference says the part went out, whatever final line follows it: an error in the place of its
    // OK (a modem's quirk) taken as a failure had the message sent again.
    const bool confirmed = r.payloadWritten && !confirmation.isEmpty();
    const bool silentAfterIt = confirmed && (r.end == at::Reply::End::TimedOut || r.end == at::Reply::End::PortLost);
    if (!r.ok() && !confirmed)
        return cutOff(outcomeOf(r), int(refs.size()), total, refs.join(QLatin1Char(',')));
    refs << QString::fromLatin1(fields(confirmation).value(0));
    if (!silentAfterIt)
        return std::nullopt;
    // The modem confirmed the part and then fell silent or was lost before its OK: the part went out, the rest
    // is not tried on that modem.
    SendOutcome down{SendOutcome::Kind::Retry, r.describe(), QString(), true};
    if (refs.size() == total)
        return SendOutcome{SendOutcome::Kind::Sent, QString(), refs.join(QLatin1Char(',')), true};
    return cutOff(down, int(refs.size()), total, refs.join(QLatin1Char(',')));
}

SendOutcome GsmModem::send(const QString &number, const QString &text, const std::function<bool()> &beforeText)
{
    // A modem in text mode reads AT+CMGS=<length> as a message to the number <length>, sends the PDU as its text and
    // confirms it: the message was reported sent and the customer got nothing. A modem that answers otherwise, or not
    // at all (an old one without the query), is given the message as before.
    const QByteArray format = fields(answerLine(m_at.run("AT+CMGF?", m_o.commandTimeoutMs), "+CMGF:")).value(0);
    if (format == (m_text ? "0" : "1"))
        return SendOutcome{SendOutcome::Kind::Retry, kFormatLost, QString(), true};
    return m_text ? sendText(number, text, beforeText) : sendPdu(number, text, beforeText);
}

SendOutcome GsmModem::sendPdu(const QString &number, const QString &text, const std::function<bool()> &beforeText)
{
    pdu::SubmitOptions so;
    so.centre = m_o.centre;
    so.validity = m_o.validity;
    so.reference = ++m_reference;
    QStringList refs;
    const QList<pdu::SubmitPdu> parts = pdu::encodeSubmit(number, text, so);
    for (const pdu::SubmitPdu &p : parts)
        if (const std::optional<SendOutcome> o = afterPart(
                sendPart("AT+CMGS=" + QByteArray::number(p.length), p.hex, beforeText), refs, int(parts.size())))
            return *o;
    return SendOutcome{SendOutcome::Kind::Sent, QString(), refs.join(QLatin1Char(','))};
}

SendOutcome GsmModem::sendText(const QString &number, const QString &text, const std::function<bool()> &beforeText)
{
    const QByteArray to = '"' + ucs2Hex(QLatin1Char('+') + number) + '"';
    QStringList refs;
    const QStringList pieces = numberedPieces(text);
    for (const QString &piece : pieces)
        if (const std::optional<SendOutcome> o =
                afterPart(sendPart("AT+CMGS=" + to, ucs2Hex(piece), beforeText), refs, int(pieces.size())))
            return *o;
    return SendOutcome{SendOutcome::Kind::Sent, QString(), refs.join(QLatin1Char(','))};
}

QList<StoredMessage> GsmModem::receive(const QDateTime &now, const QDateTime &wallNow)
{
    QList<StoredMessage> out = m_text ? receiveText() : receivePdu(now);
    for (const ReceivedMessage &m : m_joiner.expire(now, wallNow))
        out.append(StoredMessage{m.originator, m.text, m.key(), m.indexes});
    return out;
}

QList<StoredMessage> GsmModem::receivePdu(const QDateTime &now)
{
    QList<StoredMessage> out;
    const at::Reply r = m_at.run("AT+CMGL=4", m_o.listingTimeoutMs, m_o.commandTimeoutMs);
    if (!r.ok())
        return out;
    m_listed.clear();
    const QMap<int, QByteArray> undeleted = std::exchange(m_undeleted, {});
    const QMap<int, int> damaged = std::exchange(m_damaged, {});
    for (qsizetype i = 0; i < r.lines.size(); ++i) {
        if (!r.lines.at(i).startsWith("+CMGL:"))
            continue;
        const std::optional<int> index = at::listingIndex(r.lines.at(i));
        const QList<QByteArray> header = fields(r.lines.at(i));
        const bool outgoing = storedOutgoing(header);
        const qsizetype body = bodyOf(r.lines, i);
        if (body < 0)
            continue;
        i = body;
        const QByteArray hex = r.lines.at(body).trimmed();
        if (!index || outgoing)
            continue;
        if (!pduMatchesHeader(header, hex)) {
            // Read again at the next listing; the SIM's copy is whole. A refused delete waits for that reading too.
            const int times = damaged.value(*index) + 1;
            if (times < kDamagedListings) {
                m_damaged.insert(*index, times);
                if (undeleted.contains(*index))
                    m_undeleted.insert(*index, undeleted.value(*index));
                continue;
            }
        }
        m_listed.insert(*index, hex);
        // Kept by the server already; another message at the index is a new one.
        if (undeleted.value(*index) == hex) {
            remove(*index);
            continue;
        }
        QString why;
        const std::optional<pdu::Deliver> d = pdu::decodeDeliver(hex, &why);
        if (!d) {
            // Kept as it came, so that nothing is lost and the SIM does not fill with it.
            const QString digest =
                QString::fromLatin1(QCryptographicHash::hash(hex, QCryptographicHash::Sha1).toHex());
            out.append(StoredMessage{QString(), kUndecodable + QString::fromLatin1(hex.left(400)),
                                     QStringLiteral("x|") + digest, {*index}});
            continue;
        }
        for (const ReceivedMessage &m : m_joiner.add(*d, *index, now))
            out.append(StoredMessage{m.originator, m.text, m.key(), m.indexes});
    }
    return out;
}

QList<StoredMessage> GsmModem::receiveText()
{
    QList<StoredMessage> out;
    const at::Reply r =
        m_at.run("AT+CMGL=\"" + ucs2Hex(QStringLiteral("ALL")) + '"', m_o.listingTimeoutMs, m_o.commandTimeoutMs);
    if (!r.ok())
        return out;
    for (qsizetype i = 0; i < r.lines.size(); ++i) {
        if (!r.lines.at(i).startsWith("+CMGL:"))
            continue;
        const QList<QByteArray> f = fields(r.lines.at(i));
        const std::optional<int> index = at::listingIndex(r.lines.at(i));
        // The modem writes an empty message as an empty line, which is no line: another header or the listing's end
        // comes first. It is received as any other, else it stayed on the SIM for ever and a SIM full of them
        // took no new message.
        const qsizetype bodyLine = bodyOf(r.lines, i);
        if (bodyLine >= 0)
            i = bodyLine;
        const QByteArray body = bodyLine < 0 ? QByteArray() : r.lines.at(bodyLine);
        if (!index || storedOutgoing(f))
            continue;
        const QString from = fromUcs2Hex(f.value(2));
        const QString stamp = QString::fromLatin1(f.value(4) + ',' + f.value(5));
        const QString text = fromUcs2Hex(body);
        const QString digest = QString::fromLatin1(
            QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
        out.append(StoredMessage{from, text, from + QLatin1Char('|') + stamp + QLatin1Char('|') + digest, {*index}});
    }
    return out;
}

bool GsmModem::remove(int index)
{
    const bool removed = m_at.run("AT+CMGD=" + QByteArray::number(index), m_o.commandTimeoutMs).ok();
    if (removed)
        m_undeleted.remove(index);
    else if (m_listed.contains(index))
        m_undeleted.insert(index, m_listed.value(index));
    return removed;
}

bool GsmModem::waitForNews(int ms)
{
    m_at.poll(ms);
    bool news = false;
    for (const at::Line &l : m_at.takeUnsolicited())
        news = news || l.kind == at::LineKind::NewMessage;
    return news;
}

bool GsmModem::check(QStringList *report)
{
    const QByteArray pin = answerLine(m_at.run("AT+CPIN?", m_o.commandTimeoutMs), "+CPIN:");
    const bool simOk = pin.contains("READY");
    report->append(QStringLiteral("SIM卡：") + (simOk ? QStringLiteral("就绪") : kSimNotReady));
    const QList<QByteArray> reg = fields(answerLine(m_at.run("AT+CREG?", m_o.commandTimeoutMs), "+CREG:"));
    const bool netOk = reg.value(1) == "1" || reg.value(1) == "5";
    report->append(QStringLiteral("网络：") + (netOk ? QStringLiteral("已注册") : kNotRegistered));
    const QList<QByteArray> csca = fields(answerLine(m_at.run("AT+CSCA?", m_o.commandTimeoutMs), "+CSCA:"));
    const QString centre = m_o.centre.isEmpty() ? QString::fromLatin1(csca.value(0)) : m_o.centre;
    report->append(QStringLiteral("短信中心：") + (centre.isEmpty() ? QStringLiteral("未设置") : centre));
    return simOk && netOk && !centre.isEmpty();
}

} // namespace modem
