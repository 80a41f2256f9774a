// SPDX-License-Identifier: GPL-3.0-or-later
#include "modemcore/atengine.h"

#include <QElapsedTimer>
#include <QIODevice>
#include <QSerialPort>

namespace modem::at {

QString Reply::describe() const
{
    switch (end) {
    case End::Ok: return QStringLiteral("OK");
    case End::Prompt: return QStringLiteral(">");
    case End::NoPrompt: return QStringLiteral("无发送提示符");
    case End::Withheld:
        return QStringLiteral("未发送");
    case End::TimedOut: return QStringLiteral("调制解调器无应答");
    case End::PortLost: return QStringLiteral("串口已断开");
    default: return QString::fromLatin1(finalLine.left(80));
    }
}

Engine::Engine(QIODevice &device, std::function<qint64()> steadyMs)
    : m_dev(device), m_steadyMs(std::move(steadyMs))
{
}

qint64 Engine::now() const
{
    if (m_steadyMs)
        return m_steadyMs();
    static const QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}

bool Engine::write(const QByteArray &bytes)
{
    if (m_lost || !m_dev.isOpen() || m_dev.write(bytes) != bytes.size()) {
        m_lost = true;
        return false;
    }
    // A serial port writes from its event loop unless asked to; a device that is written at once says so at once.
    m_dev.waitForBytesWritten(1000);
    return true;
}

void Engine::keep(const QList<Line> &lines)
{
    for (const Line &l : lines) {
        if (l.isUnsolicited())
            m_unsolicited.append(l);
        else
            m_lines.append(l);
    }
}

bool Engine::readMore(qint64 deadline)
{
    if (m_lost)
        return false;
    if (!m_dev.isOpen()) {
        m_lost = true;
        return false;
    }
    if (m_dev.bytesAvailable() <= 0 && !m_dev.waitForReadyRead(int(std::max<qint64>(0, deadline - now())))) {
        const auto *port = qobject_cast<const QSerialPort *>(&m_dev);
        // Silence is a time-out; any other error of the port means the line is gone.
        if (!m_dev.isOpen()
            || (port && port->error() != QSerialPort::NoError && port->error() != QSerialPort::TimeoutError))
            m_lost = true;
        return false;
    }
    // At most what a line may hold at a time: the reader never buffers more than one line.
    const QByteArray bytes = m_dev.read(kMaxLine);
    if (bytes.isEmpty())
        return false;
    keep(m_reader.feed(bytes));
    return true;
}

std::optional<Line> Engine::nextLine(qint64 deadline)
{
    while (m_lines.isEmpty()) {
        if (now() >= deadline)
            return std::nullopt;
        if (!readMore(deadline))
            return std::nullopt;
    }
    return m_lines.takeFirst();
}

Reply Engine::waitFinal(Reply r, qint64 deadline, bool promptEnds, int quietMs)
{
    const auto limit = [&] { return quietMs > 0 ? std::min(deadline, now() + quietMs) : deadline; };
    qint64 until = limit();
    for (;;) {
        const std::optional<Line> l = nextLine(until);
        if (!l) {
            r.end = m_lost ? Reply::End::PortLost : Reply::End::TimedOut;
            return r;
        }
        until = limit();
        switch (l->kind) {
        case LineKind::Ok: r.end = Reply::End::Ok; break;
        case LineKind::Error: r.end = Reply::End::Error; break;
        case LineKind::CmeError: r.end = Reply::End::CmeError; break;
        case LineKind::CmsError: r.end = Reply::End::CmsError; break;
        case LineKind::Prompt:
            if (!promptEnds)
                continue;
            r.end = Reply::End::Prompt;
            break;
        default: r.lines.append(l->text); continue;
        }
        r.code = l->code;
        r.finalLine = l->text;
        return r;
    }
}

void Engine::dropStale()
{
    // Bounded, so that a line that never stops writing cannot hold the command back.
    for (qsizetype read = 0; read < 16 * kMaxLine && !m_lost && m_dev.isOpen();) {
        if (m_dev.bytesAvailable() <= 0 && !m_dev.waitForReadyRead(0))
            break;
        const QByteArray bytes = m_dev.read(kMaxLine);
        if (bytes.isEmpty())
            break;
        read += bytes.size();
        keep(m_reader.feed(bytes));
    }
    m_reader.dropPartial();
    m_lines.clear();
}

Reply Engine::run(const QByteArray &command, int timeoutMs, int quietMs)
{
    dropStale();
    if (!write(command + '\r'))
        return Reply::ended(Reply::End::PortLost);
    return waitFinal(Reply{}, now() + timeoutMs, false, quietMs);
}

Reply Engine::runWithPrompt(const QByteArray &command, const QByteArray &payload, int timeoutMs,
                            const std::function<bool()> &beforePayload)
{
    dropStale();
    if (!write(command + '\r'))
        return Reply::ended(Reply::End::PortLost);
    const qint64 deadline = now() + timeoutMs;
    Reply r = waitFinal(Reply{}, deadline, true);
    if (r.end != Reply::End::Prompt) {
        // Leave the modem's input mode, should it be in it after all: a late prompt, or an answer that ended the
        // wait but was the late one of an earlier command. Left there, it took the next commands as the message.
        if (r.end != Reply::End::PortLost)
            cancelInput();
        if (r.end == Reply::End::Ok)
            r.end = Reply::End::NoPrompt;
        return r;
    }
    if (beforePayload && !beforePayload()) {
        cancelInput();
        return Reply::ended(Reply::End::Withheld);
    }
    // From here the modem may send the message, even when the write seems to fail part-way.
    Reply written;
    written.payloadWritten = true;
    if (!write(payload + '\x1a')) {
        written.end = Reply::End::PortLost;
        return written;
    }
    return waitFinal(written, deadline, false);
}

Reply Engine::waitLonger(Reply r, int ms, const std::function<bool()> &stopping)
{
    constexpr qint64 kSliceMs = 1000;
    const qint64 deadline = now() + ms;
    while (r.end == Reply::End::TimedOut && !(stopping && stopping())) {
        const qint64 from = now();
        if (from >= deadline)
            break;
        const qint64 until = std::min(deadline, from + kSliceMs);
        r = waitFinal(std::move(r), until, false);
        // A device that tells its silence without waiting for it (as waitFinal takes it) has nothing more to give.
        if (r.end == Reply::End::TimedOut && now() < until)
            break;
    }
    return r;
}

void Engine::poll(int ms)
{
    const qint64 deadline = now() + ms;
    // Back as soon as a report came, so that a new message is read at once.
    while (m_unsolicited.isEmpty() && now() < deadline && readMore(deadline)) {
    }
}

void Engine::pause(int ms)
{
    const qint64 deadline = now() + ms;
    while (now() < deadline && readMore(deadline)) {
    }
}

QList<Line> Engine::takeUnsolicited() { return std::exchange(m_unsolicited, {}); }

} // namespace modem::at
