// SPDX-License-Identifier: GPL-3.0-or-later
#include "modemcore/joiner.h"

#include <QCryptographicHash>

namespace modem {

QString ReceivedMessage::key() const
{
    const QString key =
        originator + QLatin1Char('|') + stamp.toString(Qt::ISODate) + QLatin1Char('|') + QString::number(reference);
    if (reference >= 0)
        return key;
    // A time stamp counts whole seconds, and a sender (a phone splitting a long text without a header, an
    // automatic sender) may send two messages within one: the text tells them apart, or the server would keep
    // the first and drop the second, whose copy on the SIM then goes too.
    return key + QLatin1Char('|') +
           QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}

QList<ReceivedMessage> PartJoiner::add(const pdu::Deliver &message, int index, const QDateTime &now)
{
    if (!message.isPart())
        return {ReceivedMessage{message.originator, message.stamp, -1, message.text, {index}}};
    // The part count belongs to the key: a sender reusing a reference for a message of another length
    // does not mix the two.
    const QString key = message.originator + QLatin1Char('|') + QString::number(message.reference) +
                        QLatin1Char('|') + QString::number(message.partCount);
    Pending &p = m_pending[key];
    if (p.parts.isEmpty()) {
        p.firstSeen = now;
        p.count = message.partCount;
    }
    if (p.parts.contains(message.partNumber))
        return {};
    p.parts.insert(message.partNumber, message);
    p.indexes.insert(message.partNumber, index);
    if (p.parts.size() < p.count)
        return {};
    ReceivedMessage out = joined(p, true);
    m_pending.remove(key);
    return {out};
}

QList<ReceivedMessage> PartJoiner::expire(const QDateTime &now, const QDateTime &wallNow)
{
    const auto stampedLongAgo = [&wallNow](const Pending &p) {
        if (!wallNow.isValid())
            return false;
        for (const pdu::Deliver &part : p.parts)
            if (part.stamp.isValid() && part.stamp.secsTo(wallNow) > kPartWaitSeconds)
                return true;
        return false;
    };
    QList<ReceivedMessage> out;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        const qint64 waited = it->firstSeen.secsTo(now);
        if (waited > kPartWaitSeconds || (waited > kPartWaitAgainSeconds && stampedLongAgo(*it))) {
            out.append(joined(*it, false));
            it = m_pending.erase(it);
        } else {
            ++it;
        }
    }
    return out;
}

ReceivedMessage PartJoiner::joined(const Pending &p, bool complete)
{
    const pdu::Deliver &first = p.parts.first();
    ReceivedMessage out{first.originator, first.stamp, first.reference, complete ? QString() : kIncompleteMark, {}};
    for (const pdu::Deliver &part : p.parts)
        out.text += part.text;
    out.indexes = p.indexes.values();
    return out;
}

} // namespace modem
