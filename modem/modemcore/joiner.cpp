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
    // A part of a message joined already, listed again or a copy of it at any index (also one its message's delete
    // freed): that message again, under its key, with this index alone. Waiting for a rest that had come and gone,
    // it was stored a day later as a message of its own, marked incomplete.
    const auto done = m_joined.constFind(key);
    if (done != m_joined.cend() && !m_pending.contains(key) && done->texts.contains(message.partNumber) &&
        done->texts.value(message.partNumber) == message.text) {
        ReceivedMessage again = done->message;
        again.indexes = {index};
        return {again};
    }
    Pending &p = m_pending[key];
    if (p.parts.isEmpty()) {
        p.firstSeen = now;
        p.count = message.partCount;
    }
    if (p.parts.contains(message.partNumber)) {
        // The same part at another index with the same text is a copy; another text under the same reference is
        // another message's, and stays on the SIM for a listing after this message left.
        const int first = p.indexes.value(message.partNumber);
        if (index != first && !p.copies.contains(index) && p.parts.value(message.partNumber).text == message.text)
            p.copies.append(index);
        return {};
    }
    p.parts.insert(message.partNumber, message);
    p.indexes.insert(message.partNumber, index);
    if (p.parts.size() < p.count)
        return {};
    ReceivedMessage out = joined(p, true);
    Joined &kept = m_joined[key];
    kept.at = now;
    kept.message = out;
    kept.texts.clear();
    for (auto it = p.parts.cbegin(); it != p.parts.cend(); ++it)
        kept.texts.insert(it.key(), it->text);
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
    m_joined.removeIf([&now](const auto &it) { return it->at.secsTo(now) > kPartWaitSeconds; });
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
    out.indexes = p.indexes.values() + p.copies;
    return out;
}

} // namespace modem
