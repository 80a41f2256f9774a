// SPDX-License-Identifier: GPL-3.0-or-later
// Base of the tests that run the agent's loop on a thread of its own against a real
// server over scripted modems: the server's SMS set at a stood clock, the agent's
// settings for a scripted port, and waits on the agent's passes (never on time).
#pragma once

#include "agent/agent.h"
#include "agent/settings.h"
#include "agentserver.h"

#include <QMap>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace modem::testing {

class AgentLoopTest : public AgentServerTest {
protected:
    void prepare() override
    {
        prepareAgentSet();
        fx->clock().set(QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
        host = fx->startHost();
    }
    void TearDown() override
    {
        stopAgent();
        host.reset();
        AgentServerTest::TearDown();
    }
    modem::AgentSettings settings()
    {
        modem::AgentSettings s = linkedSettings();
        s.portName = QStringLiteral("scripted");
        s.modem.registrationWaitMs = 0;
        s.journalPath = home.filePath(QStringLiteral("journal"));
        s.sliceMs = 20;
        s.listEveryMs = 3600 * 1000;
        return s;
    }
    // Runs the agent on a thread of its own over the ports the opener gives it.
    void startAgentOn(const modem::AgentSettings &s, modem::Agent::PortOpener opener)
    {
        agent = std::make_unique<modem::Agent>(s, opener, [this](const QString &e) {
            std::lock_guard lock(eventsMutex);
            events << e;
        });
        agent->onStatus([this](modem::Agent::Panel panel, const QString &text) {
            {
                std::lock_guard lock(eventsMutex);
                panels[panel] = text;
            }
            // Also told after the last pass (an agent that a newer one replaced): a waiter hears it.
            std::unique_lock lock(passMutex);
            lock.unlock();
            passed.notify_all();
        });
        agent->onPass([this] {
            ++passes;
            // Taken and left, so that a waiter between its check and its wait misses no pass.
            std::unique_lock lock(passMutex);
            lock.unlock();
            passed.notify_all();
        });
        thread = std::thread([this] { agent->run(); });
    }
    void stopAgent()
    {
        if (!agent)
            return;
        agent->stop();
        thread.join();
        agent.reset();
    }
    // Whether the condition holds after one of the agent's passes, within a generous bound.
    template <typename F> bool eventually(F condition)
    {
        std::unique_lock lock(passMutex);
        return passed.wait_for(lock, std::chrono::seconds(60), condition);
    }
    // The status bar's text of a panel, as the agent last told it.
    QString panel(modem::Agent::Panel p)
    {
        std::lock_guard lock(eventsMutex);
        return panels.value(p);
    }
    QString allEvents()
    {
        std::lock_guard lock(eventsMutex);
        return events.join(QLatin1Char('\n'));
    }
    QTemporaryDir home;
    std::atomic_int opens{0};
    std::atomic_int passes{0};
    std::unique_ptr<modem::Agent> agent;
    std::thread thread;
    std::mutex eventsMutex;
    QStringList events;
    QMap<modem::Agent::Panel, QString> panels;
    std::mutex passMutex;
    std::condition_variable passed;
};

} // namespace modem::testing
