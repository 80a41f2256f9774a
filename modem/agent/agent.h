// SPDX-License-Identifier: GPL-3.0-or-later
// The SMS agent's loop, on a thread of its own: log into the server as the agent, tell it what the
// journal still holds, take one message at a time and send it through the channel (the GSM modem or the
// web gateway), and with the modem read what arrived (on a new-message report and every 30 s idle).
// Nothing is lost and nothing sent twice: every report goes to the journal first and leaves it once the
// server took it, and no message is taken while the journal still holds a report; a lost server, a
// refused report or a lost port is tried again with a back-off of up to 60 s, and a modem that did not answer a
// message is started again before the next one is taken (the message given up: it may have gone out). The web
// gateway gets national mobiles alone. Events for the window name numbers
// and states, never a message's text.
#pragma once

#include "modemcore/gateway.h"
#include "modemcore/gsmmodem.h"
#include "agent/journal.h"
#include "agent/serverlink.h"

#include <QDateTime>
#include <QIODevice>

#include <atomic>
#include <functional>
#include <memory>

namespace modem {

inline const QString kBadNumber = QStringLiteral("号码无效");
// The web gateway takes a mobile number of the agent's country without its country code, and nothing else.
inline const QString kGatewayMobilesOnly = QStringLiteral("号码无效：短信网关只能发往国内手机号码");
// What the server is told of a message whose sending the agent did not see end (it stopped
// or died meanwhile): it may or may not have gone out, so it is not sent again by itself.
inline const QString kSendInterrupted = QStringLiteral("发送中断，未知是否已发出，请核实后再重发");
// The same of a message the modem or the gateway had not been given yet (the agent stopped or died waiting for the
// modem's prompt, or for the gateway's connection): it did not go out, and fails for now, to be sent again.
inline const QString kSendInterruptedUnsent = QStringLiteral("发送中断，未发出");
// What the server is told of a message taken while the journal could not keep the report on it: it did not go out,
// since the agent, should it stop while sending, could not tell the server so and the message would go out twice.
inline const QString kJournalUnwritable = QStringLiteral("日志文件无法写入，未发送");
inline const QString kJournalUnusable = QStringLiteral("日志文件无法读写，暂停发送：");

// What the window's status bar shows of the channel and of the account set.
inline const QString kModemConnected = QStringLiteral("短信设备：已连接");
inline const QString kModemPortFailed = QStringLiteral("短信设备：初始化失败");
inline const QString kModemAnswerFailed = QStringLiteral("短信收发设备返回失败(%1)");
inline const QString kGatewayUp = QStringLiteral("短信网关：正常");
inline const QString kGatewayDown = QStringLiteral("短信网关：异常");
inline const QString kGatewayNoAccount = QStringLiteral("账户或密码为空：错误");
inline const QString kSetConnected = QStringLiteral("Pellock：已连接到帐套");
inline const QString kSetNotConnected = QStringLiteral("Pellock：未连接到帐套");

struct AgentSettings {
    enum class Channel { Modem, Gateway };
    LinkSettings link;
    Channel channel = Channel::Modem;
    QString portName;
    ModemOptions modem;
    QString countryCode = QStringLiteral("86");
    GatewayOptions gateway;
    QString journalPath;
    int listEveryMs = 30000;
    int sliceMs = 1000;      // the longest wait before the agent looks at its stop flag again
    int maxBackoffMs = 60000;
    // A key the server refused is tried again after this: past the 15 minutes after which the server forgets a failed
    // check of the address, so that the agent never keeps the workstation's address blocked.
    int wrongKeyRetryMs = 16 * 60 * 1000;
    std::function<qint64()> steadyMs; // the clock of the back-offs and the listings; the machine's by default
};

class Agent {
public:
    using PortOpener = std::function<std::unique_ptr<QIODevice>(const QString &name, QString *why)>;
    using EventSink = std::function<void(const QString &event)>;
    // The status bar's two panels: the channel's state, and the account set the agent is logged into.
    enum class Panel { Channel, AccountSet };
    using StatusSink = std::function<void(Panel panel, const QString &text)>;

    Agent(AgentSettings settings, PortOpener openPort, EventSink event);
    ~Agent();

    // Runs until stop(): 0 when stopped, 3 when a newer agent of the account set took over.
    int run();
    // From any thread: the command in progress ends, then run() returns.
    void stop() { m_stop = true; }
    // Called on run()'s thread each time a pass of its loop ends (what it sent and told the server is done), so
    // that a watcher waits for the agent's work instead of polling.
    void onPass(std::function<void()> passed) { m_passed = std::move(passed); }
    // Called on run()'s thread when a panel's text changes (before run(), or not at all).
    void onStatus(StatusSink status) { m_status = std::move(status); }

private:
    bool ensureServer();
    bool ensureChannel();
    // Tells the server what the journal holds; false when the server is gone, refuses the agent or could not
    // keep a report (the journal then still holds it, and no message may be taken).
    bool flushJournal();
    // Whether a message may be taken: the journal must keep what becomes of it.
    bool journalSound();
    bool sendOne();
    void receive();
    void report(const Report &r);
    void wait(int ms);
    bool backingOff(qint64 &until, int &backoff);
    void failedAttempt(qint64 &until, int &backoff);
    qint64 nowMs() const;
    void status(Panel panel, const QString &text);

    AgentSettings m_s;
    PortOpener m_openPort;
    EventSink m_event;
    std::function<void()> m_passed;
    StatusSink m_status;
    QString m_shown[2]; // the panels' texts last told
    ServerLink m_link;
    Journal m_journal;
    std::unique_ptr<QIODevice> m_port;
    std::unique_ptr<GsmModem> m_modem;
    std::unique_ptr<Gateway> m_gateway;
    std::atomic_bool m_stop{false};
    bool m_replaced = false;
    bool m_modemSilent = false; // the modem did not answer a message: it is started again before the next
    qint64 m_serverRetryAt = 0, m_channelRetryAt = 0, m_reportRetryAt = 0, m_nextListing = 0;
    int m_serverBackoff = 0, m_channelBackoff = 0, m_reportBackoff = 0;
    QString m_lastServerError, m_lastChannelError, m_lastReportError;
    bool m_journalTold = false; // the journal's trouble is in the events
};

} // namespace modem
