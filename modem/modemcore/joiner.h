// SPDX-License-Identifier: GPL-3.0-or-later
// Joins the parts of received messages by sender and reference. A message leaves when its last part
// came, or after kPartWait as it is, marked incomplete, so that its parts do not fill the SIM. Every
// message carries the SIM indexes of its parts, to be deleted once the server has stored it. A part the network
// delivered twice (the same part, the same text, at another SIM index) is a copy: it leaves with its message, and a
// part of a message that left already (a copy, or the part listed again) leaves as that message again under the
// same key, which the server keeps once. The clocks
// are passed in: the steady one the wait is counted by, and the wall clock the network's stamps are read by.
#pragma once

#include "modemcore/pdu.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

namespace modem {

inline constexpr qint64 kPartWaitSeconds = 24 * 60 * 60;
// A joiner lives as long as the modem's start: one that begins afresh (the modem or the agent started again, each
// day at the latest where the shop's computer is off at night) waits this long for the rest of a message whose first
// part the network stamped more than kPartWaitSeconds ago, not a day again.
inline constexpr qint64 kPartWaitAgainSeconds = 60 * 60;
inline const QString kIncompleteMark = QStringLiteral("[不完整]");

struct ReceivedMessage {
    QString originator;
    QDateTime stamp;  // of the first part
    int reference = -1;
    QString text;
    QList<int> indexes;
    // What the server deduplicates by: the same message listed again is not stored twice, while two messages
    // of one sender within the same second are two (a message alone carries a digest of its text).
    QString key() const;
};

class PartJoiner {
public:
    // Adds the message found at SIM `index`; answers the messages complete with it (none, or one). A
    // part listed again while its message waits (same index, or same part number) changes nothing, but a copy of a
    // part at another index goes with its message (see above).
    QList<ReceivedMessage> add(const pdu::Deliver &message, int index, const QDateTime &now);
    // The messages whose first part came more than kPartWaitSeconds before `now`, or more than
    // kPartWaitAgainSeconds before it when the network stamped its parts more than kPartWaitSeconds before
    // `wallNow`, marked incomplete. A wall clock set wrong (no `wallNow`) costs at most the shorter wait.
    QList<ReceivedMessage> expire(const QDateTime &now, const QDateTime &wallNow = QDateTime());
    int pending() const { return int(m_pending.size()); }

private:
    struct Pending {
        QDateTime firstSeen;
        int count = 0;
        QMap<int, pdu::Deliver> parts;  // by part number
        QMap<int, int> indexes;         // by part number
        QList<int> copies;              // the SIM indexes of the copies of its parts
    };
    // A message joined whole, kept for kPartWaitSeconds so that a copy of one of its parts coming later is known.
    struct Joined {
        QDateTime at;
        ReceivedMessage message;
        QMap<int, QString> texts; // of its parts, by part number
    };
    static ReceivedMessage joined(const Pending &p, bool complete);
    QMap<QString, Pending> m_pending;
    QMap<QString, Joined> m_joined;
};

} // namespace modem
