// SPDX-License-Identifier: GPL-3.0-or-later
#include "modemcore/atlines.h"

#include <utility>

namespace modem::at {
namespace {

// A non-negative number standing alone, at most six digits; -1 otherwise.
int smallNumber(QByteArray text)
{
    text = text.trimmed();
    if (text.isEmpty() || text.size() > 6)
        return -1;
    for (const char ch : text)
        if (ch < '0' || ch > '9')
            return -1;
    return text.toInt();
}

QByteArray afterColon(const QByteArray &line)
{
    const qsizetype colon = line.indexOf(':');
    return colon < 0 ? QByteArray() : line.mid(colon + 1);
}

} // namespace

Line classify(const QByteArray &raw)
{
    const QByteArray line = raw.trimmed();
    if (line == "OK")
        return {LineKind::Ok, line};
    if (line == "ERROR")
        return {LineKind::Error, line};
    if (line.startsWith("+CME ERROR:"))
        return {LineKind::CmeError, line, smallNumber(afterColon(line))};
    if (line.startsWith("+CMS ERROR:"))
        return {LineKind::CmsError, line, smallNumber(afterColon(line))};
    if (line == ">")
        return {LineKind::Prompt, line};
    if (line == "RING")
        return {LineKind::Ring, line};
    // A caller who hangs up (customers call back the number that texted them) is told whenever it happens, also
    // inside a listing, where it was read as the message after its header.
    if (line == "NO CARRIER" || line == "BUSY" || line == "NO ANSWER")
        return {LineKind::CallEnded, line};
    if (line.startsWith("+CMTI:")) {
        const QList<QByteArray> fields = afterColon(line).split(',');
        const int index = fields.size() == 2 ? smallNumber(fields.at(1)) : -1;
        // An index that is no number is no report we can act on.
        return index < 0 ? Line{LineKind::Data, line} : Line{LineKind::NewMessage, line, index};
    }
    if (line.startsWith("+CREG:")) {
        // One field is the unsolicited report; the answer to AT+CREG? has two.
        const int state = smallNumber(afterColon(line));
        if (state >= 0)
            return {LineKind::Registration, line, state};
    }
    return {LineKind::Data, line};
}

QList<Line> LineReader::feed(const QByteArray &bytes)
{
    QList<Line> out;
    for (const char ch : bytes) {
        if (ch == '\r' || ch == '\n') {
            if (!m_discarding && !m_buffer.trimmed().isEmpty()) {
                const Line l = classify(m_buffer);
                if (!m_stale || l.isUnsolicited())
                    out.append(l);
            }
            m_buffer.clear();
            m_discarding = false;
            m_stale = false;
            continue;
        }
        if (m_discarding)
            continue;
        if (m_buffer.size() >= kMaxLine) {
            m_buffer.clear();
            m_discarding = true;
            m_stale = false;
            ++m_dropped;
            continue;
        }
        m_buffer.append(ch);
        // The prompt comes without a line end.
        if (m_buffer == "> ") {
            if (!std::exchange(m_stale, false))
                out.append(Line{LineKind::Prompt, ">"});
            m_buffer.clear();
        }
    }
    return out;
}

std::optional<int> listingIndex(const QByteArray &line)
{
    if (!line.startsWith("+CMGL:"))
        return std::nullopt;
    const int index = smallNumber(afterColon(line).split(',').first());
    if (index < 0)
        return std::nullopt;
    return index;
}

} // namespace modem::at
