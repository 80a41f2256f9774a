// SPDX-License-Identifier: GPL-3.0-or-later
// The server side of the agent's tests: the test account set listed under kSetName with the agent
// key kKey, an empty SMS queue, a real server on loopback, and the queue as the agent's tests read it.
#pragma once

#include "agent/settings.h"
#include "common/protocol.h"
#include "platform/testing/serverthread.h"
#include "server/core/localconfig.h"
#include "server/core/passwords.h"
#include "server/core/schema.h"
#include "server/core/testing/methodtest.h"

#include <memory>

namespace modem::testing {

class AgentServerTest : public vendrel::server::testing::MethodTest {
protected:
    static inline const QString kSetName = QStringLiteral("短信帐套");
    static inline const QString kKey = QStringLiteral("agent-key-of-the-test");

    // The set listed with its agent key and nothing queued; the server is started by the caller.
    void prepareAgentSet()
    {
        acc().exec(QStringLiteral("update xt_accountset set versionno=?"), {vendrel::kSchemaVersion});
        fx->listAccountSet(kSetName, fx->accountDbName());
        vendrel::server::LocalConfig(fx->home()).saveSmsAgentKeyHash(kSetName, vendrel::server::passwords::hash(kKey));
        acc().exec(QStringLiteral("delete from oa_sms"));
    }
    // Settings that reach the test set on the running server.
    modem::AgentSettings linkedSettings()
    {
        modem::AgentSettings s;
        s.link.port = host->port();
        s.link.accountSet = kSetName;
        s.link.agentKey = kKey;
        return s;
    }
    qint64 queue(const QString &number, const QString &text)
    {
        const Answer a = call(vendrel::OA_Mysms, {vendrel::server::testing::texts({"0", "0", "1", text, "1", "0"}),
                                                  vendrel::server::testing::texts({number}), QVariant()});
        EXPECT_EQ(a.status, vendrel::S_OK_);
        return acc().scalar(QStringLiteral("select max(smsid) from oa_sms")).toLongLong();
    }
    int state(qint64 id)
    {
        return acc().scalar(QStringLiteral("select billstate from oa_sms where smsid = ?"), {id}).toInt();
    }

    std::unique_ptr<vendrel::testing::ServerThread> host;
};

} // namespace modem::testing
