// SPDX-License-Identifier: GPL-3.0-or-later
// A modem played by script, as a QIODevice: every command the engine writes (up to "\r", or a message up
// to Ctrl-Z) is matched against the rules in order; the first rule that matches answers with its next
// reply (the last one repeats). A reply may close the device. Answers are there at once, so silence is
// simply no reply: the engine's wait ends without any real waiting.
#pragma once

#include <QIODevice>
#include <QList>
#include <QRegularExpression>
#include <QStringList>

namespace modem::testing {

class ScriptedDevice : public QIODevice {
public:
    static constexpr const char *kClose = "<close>";

    struct Rule {
        QRegularExpression pattern;
        QList<QByteArray> replies; // each "\r\n"-separated as the modem writes them; kClose closes the port
        int used = 0;
    };

    ScriptedDevice() { open(QIODevice::ReadWrite); }

    // pattern: a regular expression over the whole command (without "\r"); reply lines joined by "|".
    ScriptedDevice &on(const QString &pattern, const QStringList &replies)
    {
        Rule r{QRegularExpression(QStringLiteral("^(?:") + pattern + QStringLiteral(")$")), {}};
        for (const QString &reply : replies)
            r.replies << reply.toUtf8();
        m_rules.append(r);
        return *this;
    }
    // What the modem writes unasked (an unsolicited report, garbage).
    void inject(const QByteArray &bytes) { m_out += bytes; }

    QStringList commands; // every command the engine wrote, in order
    QStringList unmatched;

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_out.size() + QIODevice::bytesAvailable(); }
    bool waitForReadyRead(int) override { return !m_out.isEmpty(); }
    bool waitForBytesWritten(int) override { return true; }

protected:
    qint64 readData(char *data, qint64 max) override
    {
        const qint64 n = std::min<qint64>(max, m_out.size());
        std::copy_n(m_out.constData(), n, data);
        m_out.remove(0, n);
        return n;
    }
    qint64 writeData(const char *data, qint64 len) override
    {
        for (qint64 i = 0; i < len; ++i) {
            const char ch = data[i];
            if (ch == '\r' || ch == '\x1a' || ch == '\x1b') {
                if (ch == '\x1a')
                    m_in.prepend("<pdu>");
                if (ch != '\x1b')
                    answer(QString::fromLatin1(m_in));
                m_in.clear();
            } else {
                m_in.append(ch);
            }
        }
        return len;
    }

private:
    void answer(const QString &command)
    {
        commands << command;
        for (Rule &r : m_rules) {
            if (!r.pattern.match(command).hasMatch())
                continue;
            const QByteArray reply = r.replies.value(std::min<qsizetype>(r.used, r.replies.size() - 1));
            ++r.used;
            if (reply == kClose) {
                close();
                return;
            }
            if (reply.isEmpty())
                return; // silence
            for (const QByteArray &line : reply.split('|'))
                m_out += line == "> " ? line : "\r\n" + line + "\r\n";
            return;
        }
        unmatched << command;
    }

    QList<Rule> m_rules;
    QByteArray m_in, m_out;
};

} // namespace modem::testing
