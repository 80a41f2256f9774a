// SPDX-License-Identifier: GPL-3.0-or-later
// The agent on a thread of its own (its waits on the port and the gateway block that thread only). The
// agent is made on the thread, so that what it makes (the gateway's network access) belongs there.
// Events come out through a callback from that thread.
#pragma once

#include "agent/agent.h"

#include <QSerialPort>
#include <QThread>

#include <atomic>
#include <functional>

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
    AgentThread(AgentSettings settings, Agent::EventSink events) : m_settings(std::move(settings)), m_events(std::move(events))
    {
    }
    ~AgentThread() override
    {
        stopAgent();
        wait();
    }
    void stopAgent()
    {
        m_stopping = true;
        if (Agent *a = m_agent.load())
            a->stop();
    }
    int exitCode() const { return m_exitCode; }

protected:
    void run() override
    {
        Agent agent(m_settings, openSerialPort, m_events);
        m_agent = &agent;
        if (!m_stopping)
            m_exitCode = agent.run();
        m_agent = nullptr;
    }

private:
    AgentSettings m_settings;
    Agent::EventSink m_events;
    std::atomic<Agent *> m_agent{nullptr};
    std::atomic_bool m_stopping{false};
    int m_exitCode = 0;
};

} // namespace modem::app
