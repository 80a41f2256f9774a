// SPDX-License-Identifier: GPL-3.0-or-later
// What sending one message came to, whatever the channel: sent (with the network's references), failed
// for now (tried again later) or refused for good (a bad number, a refusal of the network or gateway).
// A long message that failed after some of its pieces went out counts as sent, the failure noted: sent
// again, the recipient would get those pieces twice.
#pragma once

#include <QString>

namespace modem {

struct SendOutcome {
    enum class Kind { Sent, Retry, Refused };
    Kind kind = Kind::Retry;
    QString reason;      // for Retry and Refused: what the agent stores as the message's result; for Sent:
                         // empty, or why the rest of a message cut off part-way did not go out
    QString references;  // for Sent: the message references, comma-separated
    // The channel cannot send at all for now (an account without money, a lost port): the agent waits.
    bool channelDown = false;
};

// A message the channel took but never answered (the modem's silence or a lost port, a gateway silent after the
// request): it may have gone out, so it is given up rather than sent again; the text follows the reason
// ("调制解调器无应答", "串口已断开", "网关无应答").
inline const QString kMaybeSent = QStringLiteral("，未知是否已发出，请核实后再重发");

inline const QString kPartlySent = QStringLiteral("仅发出%1/%2条：%3");

// What a failure after `sent` of `total` pieces comes to: the failure itself when nothing went out, else
// sent with the references of what went out and the failure noted (the channel may still be down).
inline SendOutcome cutOff(SendOutcome failure, int sent, int total, const QString &references)
{
    if (sent == 0)
        return failure;
    failure.kind = SendOutcome::Kind::Sent;
    failure.references = references;
    failure.reason = kPartlySent.arg(sent).arg(total).arg(failure.reason);
    return failure;
}

} // namespace modem
