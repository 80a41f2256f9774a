// SPDX-License-Identifier: GPL-3.0-or-later
// The AT command engine over a QIODevice (a QSerialPort in the program): one command at a time, each with
// its time-out, answered by its final result (OK, ERROR, +CME/+CMS ERROR) or the send prompt "> ".
// Unsolicited reports (+CMTI, +CREG, RING) that arrive meanwhile are kept apart for the caller. The engine
// is synchronous: it waits on the device (waitForReadyRead), so it runs on the agent's own thread and a
// scripted device answers at once without any real waiting.
#pragma once

#include "modemcore/atlines.h"

#include <QByteArray>
#include <QList>

#include <functional>

class QIODevice;

namespace modem::at {

struct Reply {
    enum class End { Ok, Error, CmeError, CmsError, Prompt, NoPrompt, Withheld, TimedOut, PortLost };
    End end = End::TimedOut;
    int code = -1;             // the error number of +CME/+CMS ERROR
    QList<QByteArray> lines;   // the data lines of the answer, in order
    QByteArray finalLine;      // the final line as the modem wrote it
    // The text of a message went to the modem (runWithPrompt past its prompt): silence or a lost port after it
    // leave open whether the message went out.
    bool payloadWritten = false;
    bool ok() const { return end == End::Ok; }
    static Reply ended(End e)
    {
        Reply r;
        r.end = e;
        return r;
    }
    // A short description for the event list and the message's result (never the data lines).
    QString describe() const;
};

class Engine {
public:
    // steadyMs: the clock of the time-outs, in milliseconds (the machine's steady clock when empty).
    explicit Engine(QIODevice &device, std::function<qint64()> steadyMs = {});

    // Sends `command` (without its "\r") and waits for its final result, at most timeoutMs. With quietMs, an
    // answer that keeps coming (a listing of many messages at 9600 baud) may take up to timeoutMs as long as
    // no quietMs pass without a line; without a line for quietMs it has timed out.
    Reply run(const QByteArray &command, int timeoutMs, int quietMs = 0);
    // A command that asks for more (AT+CMGS): waits for the prompt, then writes `payload` and Ctrl-Z and
    // waits for the final result (the reply then marked payloadWritten). Without a prompt the answer ends as
    // it came (End::TimedOut, an error), or End::NoPrompt when the modem said OK instead; the modem then gets Esc,
    // should it show its prompt after all.
    // With beforePayload, the payload goes only once it answered true (End::Withheld otherwise, the modem told to
    // leave its input mode).
    Reply runWithPrompt(const QByteArray &command, const QByteArray &payload, int timeoutMs,
                        const std::function<bool()> &beforePayload = {});
    // A reply that timed out (r.end End::TimedOut): waits up to ms more for the rest of its answer, looking at
    // `stopping` about every second; the lines that come are added to r.
    Reply waitLonger(Reply r, int ms, const std::function<bool()> &stopping = {});
    // Esc: a modem waiting for a message's text leaves that mode without sending it; any other ignores it.
    void cancelInput() { write(QByteArray(1, '\x1b')); }
    // Reads what the modem writes without a command, waiting at most ms (0: only what is there) or until
    // an unsolicited report came.
    void poll(int ms);
    // Reads what the modem writes without a command for ms, reports kept, until then or until the device
    // is gone.
    void pause(int ms);
    // The unsolicited reports read so far, oldest first; taking them empties the list.
    QList<Line> takeUnsolicited();
    // The device is gone (closed, unplugged): every command ends with End::PortLost.
    bool lost() const { return m_lost; }
    int droppedLines() const { return m_reader.droppedLines(); }

private:
    // Deadlines are times of the clock, in milliseconds.
    qint64 now() const;
    // The next line that is no unsolicited report; nothing at the deadline or when the port is lost.
    std::optional<Line> nextLine(qint64 deadline);
    bool readMore(qint64 deadline);
    bool write(const QByteArray &bytes);
    // Before a command: what the modem wrote since the last one ended (the late answer of a command that
    // timed out, the start of a line) is no answer of the next and is dropped; its unsolicited reports are kept,
    // also one begun before the command and ending after it.
    void dropStale();
    void keep(const QList<Line> &lines);
    Reply waitFinal(Reply r, qint64 deadline, bool promptEnds, int quietMs = 0);

    QIODevice &m_dev;
    std::function<qint64()> m_steadyMs;
    LineReader m_reader;
    QList<Line> m_lines;        // read, not yet taken
    QList<Line> m_unsolicited;
    bool m_lost = false;
};

} // namespace modem::at
