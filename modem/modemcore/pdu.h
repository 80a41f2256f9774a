// SPDX-License-Identifier: GPL-3.0-or-later
// The short-message codec of the agent: numbers, outgoing SUBMIT PDUs (always UCS-2, long texts as joined
// parts) and incoming DELIVER PDUs (every alphabet, joined-part headers, time stamps with zone).
// Pure functions over bytes: every read is bounds-checked, so a malformed PDU from the modem yields an
// error text, never a crash or a read past the data.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace modem::pdu {

// Units of UTF-16 in one message alone, and in one part of a joined message (the rest holds the header).
inline constexpr int kSingleUnits = 70;
inline constexpr int kPartUnits = 67;

// A number as typed, in international digits without "+" (full-width forms read as ASCII): blanks, dashes,
// brackets and invisible format characters (direction marks, zero-width spaces) are dropped; "+cc" and
// "00cc" are international already; a national mobile (1, then 3-9, then 9 digits) gets `countryCode`, and
// keeps it when it has it already without "+"; written with the trunk prefix "0" it loses that first.
// Anything else is no number a message can go to (nullopt), and so is a national number without a `countryCode`.
std::optional<QString> normalizeNumber(const QString &raw, const QString &countryCode);

// The sender of a received message as the queue keeps it: a number of the agent's own country without its
// "+cc" or "00cc" (and without a bare cc in front of a national mobile), so that it reads as the numbers
// customers and staff are kept under and a reply goes to it; any other sender as it came.
QString nationalNumber(const QString &originator, const QString &countryCode);

// An international number (as normalizeNumber gives it) as a web gateway of the agent's country takes it: a mobile
// of that country in its national digits, without the country code ("8613912345678" gives "13912345678"; with no
// country code, a national mobile as it is). Any other number, a landline or a foreign one, nullopt.
std::optional<QString> nationalMobile(const QString &international, const QString &countryCode);

// The text cut into pieces of at most `units` UTF-16 units, between characters as the reader sees them: never
// between the halves of a surrogate pair, nor between a letter and its accent or an emoji and its skin tone,
// selector or joined emoji (pieces sent in text mode are messages of their own).
QStringList splitUnits(const QString &text, int units);

// The pieces a text goes out as: one piece up to kSingleUnits, else pieces of at most kPartUnits.
QStringList messagePieces(const QString &text);

struct SubmitOptions {
    QString centre;          // service centre, international ("+86 138…" as written down too); empty: the SIM's own
    int validity = 0xA7;     // relative validity period octet (0xA7: 24 hours)
    quint8 reference = 0;    // reference shared by the parts of one joined message
};

struct SubmitPdu {
    QByteArray hex;  // upper-case hex of the whole PDU, centre included
    int length = 0;  // octets after the centre: the length `AT+CMGS=` takes
};

// One PDU per piece of `text` to `number` (international digits, see normalizeNumber).
QList<SubmitPdu> encodeSubmit(const QString &number, const QString &text, const SubmitOptions &options = {});

struct Deliver {
    QString centre;
    QString originator;     // international numbers with "+", alphanumeric senders as text
    QDateTime stamp;        // with the sender's zone offset
    QString text;
    int reference = -1;     // joined messages: reference, part count and 1-based part number
    int partCount = 1;
    int partNumber = 1;
    bool isPart() const { return reference >= 0 && partCount > 1; }
};

// Decodes one received PDU in hex (centre included, as AT+CMGL lists it). On failure returns nullopt and
// sets `error` to a short reason.
std::optional<Deliver> decodeDeliver(const QByteArray &hex, QString *error = nullptr);

// GSM 7-bit default alphabet with its extension table; unknown escapes fall back to the base character.
QString decodeSeptets(const QList<quint8> &septets);

} // namespace modem::pdu
