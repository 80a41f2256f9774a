// SPDX-License-Identifier: GPL-3.0-or-later
// Splits what a modem writes into lines and tells final results, the send prompt and unsolicited
// reports from data. Input is never purged: bytes stay until a line ends. A line longer than kMaxLine
// is dropped whole (the buffer never grows past it), so a modem writing garbage cannot stop the agent.
#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

namespace modem::at {

inline constexpr int kMaxLine = 4096;

enum class LineKind {
    Data,         // an answer line of the command in progress, or a PDU
    Ok,           // final: OK
    Error,        // final: ERROR
    CmeError,     // final: +CME ERROR: n
    CmsError,     // final: +CMS ERROR: n
    Prompt,       // "> ": the modem waits for the message
    NewMessage,   // unsolicited +CMTI: a message arrived at `code`
    Registration, // unsolicited +CREG: n
    Ring,         // unsolicited RING
    CallEnded,    // unsolicited NO CARRIER, BUSY, NO ANSWER: an incoming call ended (the agent never dials)
};

struct Line {
    LineKind kind = LineKind::Data;
    QByteArray text;
    int code = -1;  // error number, stored-message index or registration state; -1 none
    bool isFinal() const
    {
        return kind == LineKind::Ok || kind == LineKind::Error || kind == LineKind::CmeError ||
               kind == LineKind::CmsError;
    }
    bool isUnsolicited() const
    {
        return kind == LineKind::NewMessage || kind == LineKind::Registration || kind == LineKind::Ring ||
               kind == LineKind::CallEnded;
    }
};

// One complete line, without its line end.
Line classify(const QByteArray &line);

class LineReader {
public:
    // Takes what was read and returns the lines it completed, in order. Empty lines are skipped.
    QList<Line> feed(const QByteArray &bytes);
    // Lines dropped for their length since the start.
    int droppedLines() const { return m_dropped; }
    qsizetype buffered() const { return m_buffer.size(); }
    // Disowns the line begun so far: it is dropped when it ends (an overlong one still to its end), unless it ends
    // as an unsolicited report, which is whole as soon as its rest comes.
    void dropPartial() { m_stale = !m_buffer.isEmpty(); }

private:
    QByteArray m_buffer;
    bool m_discarding = false;
    bool m_stale = false; // the line in the buffer began before dropPartial()
    int m_dropped = 0;
};

// The index of a +CMGL listing header ("+CMGL: 3,1,,24"); nullopt when it is no number.
std::optional<int> listingIndex(const QByteArray &line);

} // namespace modem::at
