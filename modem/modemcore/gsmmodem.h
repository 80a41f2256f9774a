// SPDX-License-Identifier: GPL-3.0-or-later
// A GSM modem behind the AT engine: the start-up (SIM, PIN, registration, message format, new-message
// reports), sending one message (PDU mode: UCS-2 parts joined by a header; text mode: UCS-2 texts, a long
// one as "(1/3)" messages), listing and deleting received messages, and the check of --test-modem.
// A PIN is sent to the modem, never logged.
#pragma once

#include "modemcore/atengine.h"
#include "modemcore/joiner.h"
#include "modemcore/sendoutcome.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QIODevice;

namespace modem {

inline const QString kSimNotReady = QStringLiteral("SIM卡未就绪");
// The SIM did not take the PIN of the settings: it is not sent again, since a SIM locks itself after three
// wrong ones.
inline const QString kPinRefused = QStringLiteral("PIN码错误，请改正设置");
inline const QString kNotRegistered = QStringLiteral("网络未注册");
inline const QString kUndecodable = QStringLiteral("[无法解码]");
// A PDU line that does not match its listing header (its octets after the centre's part are not the header's length,
// or it is no whole number of octets) was damaged on the serial link: the message stays on the SIM and is read again
// at the next listing. One read damaged at this many listings in a row is taken as it came, as any other line (one
// that does not decode as "[无法解码]" and its hex), and deleted once stored, so that a message the SIM holds spoilt,
// or the messages of a modem that counts the length otherwise, do not stay there for ever.
inline constexpr int kDamagedListings = 3;
inline const QString kStartStopped = QStringLiteral("已停止");
// The modem answered AT+CMGF? with the other message format than the one it was started in: it restarted by itself (a
// dip of its power) and is back at its default. The message is not given to it, and the modem is started again.
inline const QString kFormatLost = QStringLiteral("短信猫已自行重启，消息格式已复位，未发送");

struct ModemOptions {
    enum class Format { Auto, Pdu, Text };
    Format format = Format::Auto;
    QString pin;
    QString centre;             // international digits; empty: the SIM's own
    int validity = 0xA7;        // relative validity period octet (24 hours)
    int commandTimeoutMs = 10000;
    int sendTimeoutMs = 60000;
    // A modem that took a message's text and did not answer it within sendTimeoutMs is waited for this much longer
    // before the message is given up as maybe sent: its late confirmation makes it sent.
    int lateAnswerMs = 60000;
    // A listing ends at its OK, or when no line came for commandTimeoutMs; a full SIM listed at 9600 baud
    // takes longer than one command's time-out, so the whole may take up to this.
    int listingTimeoutMs = 180000;
    std::function<qint64()> steadyMs; // the clock of the time-outs; the machine's by default
    int registrationChecks = 30; // AT+CREG? this many times, waiting registrationWaitMs between
    int registrationWaitMs = 2000;
    // The start-up gives up between its commands once this answers true (the agent stops).
    std::function<bool()> stopping;
    // The concatenation reference of the last long message: the next one goes on from it. A phone keeps a part of a
    // message cut off and joins it with the parts of a later one of the same reference and part count, so a modem
    // started again goes on from the references of the one before.
    quint8 reference = 0;
};

// A message found on the SIM, whole or joined from its parts, with the indexes to delete once stored.
struct StoredMessage {
    QString originator;
    QString text;
    QString key;                // what the server deduplicates by
    QList<int> indexes;
};

class GsmModem {
public:
    GsmModem(QIODevice &device, ModemOptions options);

    // The start-up; empty when the modem is ready, else the reason (kPinRefused when the PIN was sent and
    // the SIM stayed locked).
    QString start();
    bool textMode() const { return m_text; }
    // Sends text to number (international digits): Sent once every part got +CMGS, also when the modem fell silent,
    // the port was lost or the modem wrote an error in the place of the OK after it. Silence or a lost port mark the
    // outcome channelDown: the modem must be started again. Once the modem took a part's text and did not confirm it
    // (after the longer wait of lateAnswerMs), they give the message up (Refused, kMaybeSent): sent again, the
    // recipient might get it twice.
    // The message format is asked first: a modem found in the other one (kFormatLost) gets nothing, channelDown.
    // beforeText, when given, is asked before each part's text goes to the modem (from then on the part may go out);
    // answering false, that part is not written and the message fails for now.
    SendOutcome send(const QString &number, const QString &text, const std::function<bool()> &beforeText = {});
    // Lists the messages the SIM received (outgoing ones it holds stay as they are): whole ones and those whose parts
    // are complete (or waited for too long, marked incomplete). A PDU that does not decode comes back as "[无法解码]"
    // and its hex, to be deleted; one damaged in the reading is left on the SIM (see kDamagedListings).
    // `now` is the steady clock the parts wait by, `wallNow` the wall clock their network stamps are read by.
    QList<StoredMessage> receive(const QDateTime &now, const QDateTime &wallNow = QDateTime());
    // Deletes the message at a SIM index. One the modem refused to delete is deleted at the next listing that shows the
    // same message there, and not listed again: a part of a long message read again alone waited for a rest that had
    // come and gone, and was given up as a message of its own.
    bool remove(int index);
    // Waits at most ms for unsolicited reports; true when a new message was reported.
    bool waitForNews(int ms);
    // SIM, network and centre, a line each, for --test-modem; false when one of them fails.
    bool check(QStringList *report);

    at::Engine &engine() { return m_at; }
    bool lost() const { return m_at.lost(); }
    // The concatenation reference of the last long message sent (ModemOptions::reference before the first).
    quint8 reference() const { return m_reference; }

private:
    bool stopping() const { return m_o.stopping && m_o.stopping(); }
    QString registration();
    SendOutcome sendPdu(const QString &number, const QString &text, const std::function<bool()> &beforeText);
    SendOutcome sendText(const QString &number, const QString &text, const std::function<bool()> &beforeText);
    SendOutcome outcomeOf(const at::Reply &r) const;
    // One message (part) past its prompt, with the longer wait for a late answer.
    at::Reply sendPart(const QByteArray &command, const QByteArray &payload, const std::function<bool()> &beforeText);
    // What sending the parts came to once `r` answered the part after the ones whose references are in refs.
    std::optional<SendOutcome> afterPart(const at::Reply &r, QStringList &refs, int total) const;
    QList<StoredMessage> receivePdu(const QDateTime &now);
    QList<StoredMessage> receiveText();

    ModemOptions m_o;
    at::Engine m_at;
    PartJoiner m_joiner;
    QMap<int, QByteArray> m_listed;    // the PDUs of the last listing, by SIM index
    QMap<int, QByteArray> m_undeleted; // the PDUs whose delete the modem refused, by SIM index
    QMap<int, int> m_damaged;          // the listings in a row that read the PDU at a SIM index damaged
    bool m_text = false;
    quint8 m_reference = 0;
};

} // namespace modem
