// SPDX-License-Identifier: GPL-3.0-or-later
// Joins the parts of received messages by sender and reference. A message leaves when its last part
// came, or after kPartWait as it is, marked incomplete, so that its parts do not fill the SIM. Every
// message carries the SIM indexes of its parts, to be deleted once the server has stored it. The clock
// is passed in.
#pragma once

#include "modemcore/pdu.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

namespace modem {

inline constexpr qint64 kPartWaitSeconds = 24 * 60 * 60;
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
    // part listed again (same index, or same part number) changes nothing.
    QList<ReceivedMessage> add(const pdu::Deliver &message, int index, const QDateTime &now);
    // The messages whose first part came more than kPartWaitSeconds before `now`, marked incomplete.
    QList<ReceivedMessage> expire(const QDateTime &now);
    int pending() const { return int(m_pending.size()); }

private:
    struct Pending {
        QDateTime firstSeen;
        int count = 0;
        QMap<int, pdu::Deliver> parts;  // by part number
        QMap<int, int> indexes;         // by part number
    };
    static ReceivedMessage joined(const Pending &p, bool complete);
    QMap<QString, Pending> m_pending;
};

} // namespace modem
