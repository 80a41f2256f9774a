// SPDX-License-Identifier: GPL-3.0-or-later
// The SMS agent's queue actions of OA_Mysms (1 sent, 2 failed for now, 4 received,
// 5 take the next message, 6 refused for good, 7 still the set's agent), for a connection in stage AgentIn.
#pragma once

#include "server/core/frame.h"

namespace vendrel::server::service {

bool isSmsAgentAction(qint32 flag);
// Runs one agent action of the request m and answers the call (result [0] message; for
// 5 [1] smsid, "0" for none, [2] mobile, [3] content, [4] attempts so far).
qint32 runSmsAgentAction(CallContext &c, const Request &m, qint32 flag);

} // namespace vendrel::server::service
