// SPDX-License-Identifier: GPL-3.0-or-later
// The agent on a thread of its own (its waits on the port and the gateway block that thread only). The
// agent is made on the thread, so that what it makes (the gateway's network access) belongs there.
// Events and the status bar's texts come out through callbacks from that thread.
#pragma once

#include "agent/agent.h"

#include <QSerialPort>
#include <QThread>

#include <atomic>
#include <functional>
#include <mutex>

namespace modem::app {

// Opens a serial port (9600 baud, 8N1) by name or by path (a pseudo-terminal in tests).
inline std::unique_ptr<QIODevice> openSerialPort(const QString &name, QString *why)
{
    auto port = std::make_unique<QSerialPort>();
    port->setPortName(name);
    port->setBaudRate(QSerialPort::Baud9600);
    port->setDataBits(QSerialPort::Data8);
    port->setParity(QSerialPort::NoParity);
    port->setStopBits(QSerialPort::OneStop);
    port->setFlowControl(QSerialPort::NoFlowControl);
    if (name.isEmpty() || !port->open(QIODevice::ReadWrite)) {
        *why = name.isEmpty() ? QStringLiteral("未设置串口") : QStringLiteral("串口打不开：") + name;
        return nullptr;
    }
    return port;
}

class AgentThread : public QThread {
public:
    AgentThread(AgentSettings settings, Agent::EventSink events, Agent::StatusSink status = {})
        : m_settings(std::move(settings)), m_events(std::move(events)), m_status(std::move(status))
    {
    }
    ~AgentThread() override
    {
        stopAgent();
        wait();
    }
    // Any thread. The agent is told under the lock its thread takes to let go of it, so that an
    // agent whose run ended meanwhile (a newer agent took over) is never told after it is gone.
    void stopAgent()
    {
        std::lock_guard lock(m_agentMutex);
        m_stopping = true;
        if (m_agent)
            m_agent->stop();
    }
    int exitCode() const { return m_exitCode.load(); }

protected:
    void run() override
    {
        Agent agent(m_settings, openSerialPort, m_events);
        agent.onStatus(m_status);
        {
            std::lock_guard lock(m_agentMutex);
            if (m_stopping)
                return;
            m_agent = &agent;
        }
        m_exitCode = agent.run();
        std::lock_guard lock(m_agentMutex);
        m_agent = nullptr;
    }

private:
    AgentSettings m_settings;
    Agent::EventSink m_events;
    Agent::StatusSink m_status;
    std::mutex m_agentMutex;
    Agent *m_agent = nullptr; // while its run() runs; under m_agentMutex
    bool m_stopping = false;  // under m_agentMutex
    std::atomic<int> m_exitCode{0};
};

} // namespace modem::app
