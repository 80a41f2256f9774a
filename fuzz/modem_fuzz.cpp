// SPDX-License-Identifier: GPL-3.0-or-later
// The SMS agent over the lines its serial port gives: a modem that answers each command with
// the next piece of the input (pieces split at \0, the first byte choosing the message format),
// through the start-up, listings in both formats (+CMGL), sending (+CMGS), the check, deletion
// and unsolicited reports (+CMTI, +CREG, RING), with error codes and lines cut anywhere. The
// clock runs a second per look, so that silence costs no real time. Nothing may crash, hang
// or grow without bound.
#include "modemcore/gsmmodem.h"

#include <QDateTime>
#include <QIODevice>
#include <QList>
#include <QTimeZone>
#include <cstddef>
#include <cstdint>

namespace {

class FuzzModem : public QIODevice {
public:
    explicit FuzzModem(QList<QByteArray> replies) : m_replies(std::move(replies)) { open(QIODevice::ReadWrite); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_out.size() + QIODevice::bytesAvailable(); }
    bool waitForReadyRead(int) override { return !m_out.isEmpty(); }
    bool waitForBytesWritten(int) override { return true; }
    int commands = 0;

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
        for (qint64 i = 0; i < len; ++i)
            if (data[i] == '\r' || data[i] == '\x1a') {
                ++commands;
                if (!m_replies.isEmpty())
                    m_out += m_replies.takeFirst();
            }
        return len;
    }

private:
    QList<QByteArray> m_replies;
    QByteArray m_out;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    FuzzModem device(bytes.split('\0'));
    qint64 clock = 0;
    modem::ModemOptions o;
    o.format = data[0] % 3 == 0   ? modem::ModemOptions::Format::Auto
               : data[0] % 3 == 1 ? modem::ModemOptions::Format::Pdu
                                  : modem::ModemOptions::Format::Text;
    o.steadyMs = [&clock] { return clock += 1000; };
    o.registrationChecks = 3;
    o.registrationWaitMs = 0;
    modem::GsmModem gsm(device, o);
    (void)gsm.start();
    const QDateTime now(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
    for (const modem::StoredMessage &m : gsm.receive(now))
        for (const int index : m.indexes)
            (void)gsm.remove(index);
    (void)gsm.waitForNews(0);
    (void)gsm.send(QStringLiteral("8613800000000"), QStringLiteral("您的工单已派出，请保持电话畅通。"));
    (void)gsm.receive(now.addDays(3));
    QStringList report;
    (void)gsm.check(&report);
    (void)gsm.waitForNews(2000);
    if (device.commands > 10000)
        __builtin_trap(); // a modem's answers keep the agent asking without end
    return 0;
}
