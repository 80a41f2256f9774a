// SPDX-License-Identifier: GPL-3.0-or-later
// What sending one message came to, whatever the channel: sent (with the network's references), failed
// for now (tried again later) or refused for good (a bad number, a refusal of the network or gateway).
#pragma once

#include <QString>

namespace modem {

struct SendOutcome {
    enum class Kind { Sent, Retry, Refused };
    Kind kind = Kind::Retry;
    QString reason;      // for Retry and Refused: what the agent stores as the message's result
    QString references;  // for Sent: the message references, comma-separated
    // The channel cannot send at all for now (an account without money, a lost port): the agent waits.
    bool channelDown = false;
};

} // namespace modem
