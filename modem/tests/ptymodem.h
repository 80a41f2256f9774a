// SPDX-License-Identifier: GPL-3.0-or-later
// A scripted modem behind a pseudo-terminal: the agent opens slavePath() as a serial port; a thread of the
// test plays the master side, answering each command (up to "\r", or a message up to Ctrl-Z) by the first
// rule whose pattern matches it. A rule's answer may depend on the command (a function). The test can
// inject unsolicited lines and close the line.
#pragma once

#include <QByteArray>
#include <QRegularExpression>
#include <QStringList>

#include <atomic>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace modem::testing {

// A thread of its own reads the master side, gathers bytes into a command, records it and writes
// back what the matching rule's function returns. Rules and recorded commands are shared with the
// test's thread under one mutex, so rules can be added and commands read while the loop runs.
// Nothing is answered before start(). A command that no rule matches is still recorded, but gets
// no answer.
class PtyModem {
public:
    using Answer = std::function<QByteArray(const QString &command)>;

    PtyModem()
    {
        char name[256] = {};
        if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) == 0) {
            m_path = QString::fromLocal8Bit(name);
            // Raw mode turns off the terminal's echo and its translation of "\r" and control
            // bytes, which would otherwise change what the two sides exchange.
            termios t{};
            ::tcgetattr(m_slave, &t);
            ::cfmakeraw(&t);
            ::tcsetattr(m_slave, TCSANOW, &t);
        }
    }
    ~PtyModem()
    {
        // The loop looks at the flag at least after each 50 ms poll timeout; joining before the
        // closes keeps it from using a closed descriptor.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_master >= 0)
            ::close(m_master);
        if (m_slave >= 0)
            ::close(m_slave);
    }
    bool ok() const { return m_master >= 0; }
    QString slavePath() const { return m_path; }

    // Answer lines are written as "\r\nLINE\r\n"; "> " as it is.
    void on(const QString &pattern, Answer answer)
    {
        std::lock_guard lock(m_mutex);
        // The group makes the anchors hold for the whole pattern: "A|B" becomes "^(?:A|B)$". Rules
        // are tried in the order added, so a narrow one must come before a wide one.
        m_rules.append({QRegularExpression(QStringLiteral("^(?:") + pattern + QStringLiteral(")$")), std::move(answer)});
    }
    void on(const QString &pattern, const QStringList &lines)
    {
        on(pattern, [lines](const QString &) { return format(lines); });
    }
    static QByteArray format(const QStringList &lines)
    {
        // {"OK"} gives "\r\nOK\r\n"; an empty list gives no bytes, so the command goes unanswered.
        QByteArray out;
        for (const QString &l : lines)
            out += l == QLatin1String("> ") ? QByteArray("> ") : "\r\n" + l.toUtf8() + "\r\n";
        return out;
    }
    void inject(const QByteArray &bytes) { writeAll(bytes); }
    QStringList commands() const
    {
        std::lock_guard lock(m_mutex);
        return m_commands;
    }
    bool saw(const QString &command) const { return commands().contains(command); }

    void start()
    {
        m_thread = std::thread([this] { loop(); });
    }

private:
    struct Rule {
        QRegularExpression pattern;
        Answer answer;
    };
    void writeAll(const QByteArray &b)
    {
        qsizetype done = 0;
        while (done < b.size()) {
            const ssize_t n = ::write(m_master, b.constData() + done, size_t(b.size() - done));
            if (n <= 0)
                return;
            done += n;
        }
    }
    void loop()
    {
        // Kept across reads, so a command arriving in several pieces is still matched whole.
        QByteArray in;
        while (!m_stop) {
            pollfd p{m_master, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0 || !(p.revents & POLLIN))
                continue;
            char buf[512];
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n <= 0)
                continue;
            for (ssize_t i = 0; i < n; ++i) {
                const char ch = buf[i];
                if (ch == '\r' || ch == '\x1a') {
                    // A message "0011" ended by Ctrl-Z is matched and recorded as "<pdu>0011",
                    // which tells it from a command ended by "\r".
                    const QString command = (ch == '\x1a' ? QStringLiteral("<pdu>") : QString()) + QString::fromLatin1(in.trimmed());
                    in.clear();
                    answer(command);
                } else if (ch == '\x1b') {
                    // Escape drops what was gathered, unrecorded.
                    in.clear();
                } else if (ch != '\n') {
                    in.append(ch);
                }
            }
        }
    }
    void answer(const QString &command)
    {
        Answer a;
        {
            std::lock_guard lock(m_mutex);
            m_commands << command;
            for (const Rule &r : m_rules)
                if (r.pattern.match(command).hasMatch()) {
                    a = r.answer;
                    break;
                }
        }
        // Called on a copy after the lock is released, so the function may itself call on() or
        // saw(), which take the same non-recursive mutex.
        if (a)
            writeAll(a(command));
    }

    int m_master = -1, m_slave = -1;
    QString m_path;
    std::thread m_thread;
    std::atomic_bool m_stop{false};
    mutable std::mutex m_mutex;
    QList<Rule> m_rules;
    QStringList m_commands;
};

} // namespace modem::testing
