// SPDX-License-Identifier: GPL-3.0-or-later
#include "modemcore/pdu.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace modem::pdu {
namespace {

constexpr quint8 kTypeInternational = 0x91;
constexpr quint8 kSubmitSingle = 0x11;  // SMS-SUBMIT, relative validity period
constexpr quint8 kSubmitJoined = 0x51;  // the same with a user-data header
constexpr quint8 kDcsUcs2 = 0x08;
constexpr int kMaxNumberDigits = 20;

// The GSM default alphabet, septet by septet.
const char16_t kGsmBasic[128] = {
    u'@', u'£', u'$', u'¥', u'è', u'é', u'ù', u'ì', u'ò', u'Ç', u'\n', u'Ø', u'ø', u'\r', u'Å', u'å',
    u'Δ', u'_', u'Φ', u'Γ', u'Λ', u'Ω', u'Π', u'Ψ', u'Σ', u'Θ', u'Ξ', u' ', u'Æ', u'æ', u'ß', u'É',
    u' ', u'!', u'"', u'#', u'¤', u'%', u'&', u'\'', u'(', u')', u'*', u'+', u',', u'-', u'.', u'/',
    u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7', u'8', u'9', u':', u';', u'<', u'=', u'>', u'?',
    u'¡', u'A', u'B', u'C', u'D', u'E', u'F', u'G', u'H', u'I', u'J', u'K', u'L', u'M', u'N', u'O',
    u'P', u'Q', u'R', u'S', u'T', u'U', u'V', u'W', u'X', u'Y', u'Z', u'Ä', u'Ö', u'Ñ', u'Ü', u'§',
    u'¿', u'a', u'b', u'c', u'd', u'e', u'f', u'g', u'h', u'i', u'j', u'k', u'l', u'm', u'n', u'o',
    u'p', u'q', u'r', u's', u't', u'u', u'v', u'w', u'x', u'y', u'z', u'ä', u'ö', u'ñ', u'ü', u'à'};

constexpr quint8 kGsmEscape = 0x1B;

struct Extension {
    quint8 septet;
    char16_t ch;
};
constexpr Extension kGsmExtension[] = {{0x0A, u'\f'}, {0x14, u'^'}, {0x28, u'{'}, {0x29, u'}'}, {0x2F, u'\\'},
                                       {0x3C, u'['},  {0x3D, u'~'}, {0x3E, u']'}, {0x40, u'|'}, {0x65, u'€'}};

// Reads octets from a PDU; every read past the end turns the reader bad and yields zeros.
class Reader {
public:
    explicit Reader(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    bool ok() const { return m_ok; }
    int remaining() const { return int(m_bytes.size()) - m_pos; }
    quint8 octet()
    {
        if (remaining() < 1) {
            m_ok = false;
            return 0;
        }
        return quint8(m_bytes.at(m_pos++));
    }
    QByteArray take(int n)
    {
        if (n < 0 || remaining() < n) {
            m_ok = false;
            m_pos = int(m_bytes.size());
            return {};
        }
        QByteArray out = m_bytes.mid(m_pos, n);
        m_pos += n;
        return out;
    }

private:
    QByteArray m_bytes;
    int m_pos = 0;
    bool m_ok = true;
};

QByteArray hexOctet(int value)
{
    return QByteArray::number(value & 0xFF, 16).rightJustified(2, '0').toUpper();
}

// Semi-octets, low nibble first, padded with F.
QByteArray swappedDigits(const QString &digits)
{
    QByteArray out;
    for (int i = 0; i < digits.size(); i += 2) {
        const QChar hi = i + 1 < digits.size() ? digits.at(i + 1) : QLatin1Char('F');
        out.append(char(hi.toLatin1()));
        out.append(char(digits.at(i).toLatin1()));
    }
    return out;
}

QString digitsFromSemiOctets(const QByteArray &bytes, int count)
{
    static const char kDigits[] = "0123456789*#abc";
    QString out;
    for (int i = 0; i < count; ++i) {
        const quint8 b = quint8(bytes.at(i / 2));
        const int nibble = (i % 2 == 0) ? (b & 0x0F) : (b >> 4);
        if (nibble == 0x0F)
            break;
        out.append(QLatin1Char(kDigits[nibble]));
    }
    return out;
}

QList<quint8> unpackSeptets(const QByteArray &bytes, int count)
{
    QList<quint8> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int bit = i * 7;
        const int byte = bit / 8;
        const int shift = bit % 8;
        int value = quint8(bytes.at(byte)) >> shift;
        if (shift > 1 && byte + 1 < bytes.size())
            value |= quint8(bytes.at(byte + 1)) << (8 - shift);
        out.append(quint8(value & 0x7F));
    }
    return out;
}

enum class Alphabet { Gsm7, Octets, Ucs2 };

// The alphabet by the data coding scheme's groups; compressed text cannot be shown and counts as failure.
std::optional<Alphabet> alphabetOf(quint8 dcs)
{
    const quint8 group = dcs >> 4;
    if (group <= 0x7) {  // general data coding, with or without automatic deletion
        if (dcs & 0x20)
            return std::nullopt;
        switch ((dcs >> 2) & 0x03) {
        case 1: return Alphabet::Octets;
        case 2: return Alphabet::Ucs2;
        default: return Alphabet::Gsm7;
        }
    }
    if (group == 0xE)
        return Alphabet::Ucs2;
    if (group == 0xF)
        return (dcs & 0x04) ? Alphabet::Octets : Alphabet::Gsm7;
    return Alphabet::Gsm7;  // message waiting groups and reserved ones
}

int semiOctetValue(quint8 b) { return (b & 0x0F) * 10 + (b >> 4); }

std::optional<QDateTime> readStamp(Reader &r)
{
    const QByteArray s = r.take(7);
    if (!r.ok())
        return std::nullopt;
    int v[6];
    for (int i = 0; i < 6; ++i) {
        const quint8 b = quint8(s.at(i));
        if ((b & 0x0F) > 9 || (b >> 4) > 9)
            return std::nullopt;
        v[i] = semiOctetValue(b);
    }
    const quint8 z = quint8(s.at(6));
    const int quarters = (z & 0x07) * 10 + (z >> 4);
    const int offset = ((z & 0x08) ? -quarters : quarters) * 15 * 60;
    // Two-digit years: from 70 on the last century, as the time stamps of old messages still say.
    const QDate date(v[0] >= 70 ? 1900 + v[0] : 2000 + v[0], v[1], v[2]);
    const QTime time(v[3], v[4], v[5]);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::OffsetFromUTC, offset);
}

QString readAddress(Reader &r)
{
    const int digits = r.octet();
    const quint8 type = r.octet();
    const QByteArray raw = r.take((digits + 1) / 2);
    if (!r.ok())
        return {};
    if ((type & 0x70) == 0x50) {  // alphanumeric, in septets
        const QList<quint8> septets = unpackSeptets(raw, digits * 4 / 7);
        return decodeSeptets(septets);
    }
    const QString number = digitsFromSemiOctets(raw, digits);
    return (type & 0x70) == 0x10 ? QLatin1Char('+') + number : number;
}

struct Header {
    int reference = -1;
    int count = 1;
    int number = 1;
};

// Reads the joined-message elements of a user-data header; other elements are skipped.
bool readHeader(const QByteArray &udh, Header &out)
{
    Reader r(udh);
    while (r.remaining() > 0) {
        const quint8 id = r.octet();
        const int len = r.octet();
        const QByteArray data = r.take(len);
        if (!r.ok())
            return false;
        if ((id == 0x00 && len == 3) || (id == 0x08 && len == 4)) {
            const int ref = id == 0x00 ? quint8(data.at(0)) : (quint8(data.at(0)) << 8) | quint8(data.at(1));
            const int count = quint8(data.at(len - 2));
            const int number = quint8(data.at(len - 1));
            if (count == 0 || number == 0 || number > count)
                return false;
            out = {ref, count, number};
        }
    }
    return true;
}

// The centre as it is written down ("+86 138 0010 0500", "008613800100500"): its international digits, the
// form the address takes; a "+" or a blank in the PDU would make every message refused.
QString centreDigits(const QString &centre)
{
    QString s = centre.trimmed();
    const bool plus = s.startsWith(QLatin1Char('+'));
    s.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    if (!plus && s.startsWith(QLatin1String("00")))
        s.remove(0, 2);
    return s;
}

std::optional<Deliver> fail(QString *error, const char *why)
{
    if (error)
        *error = QString::fromLatin1(why);
    return std::nullopt;
}

} // namespace

std::optional<QString> normalizeNumber(const QString &raw, const QString &countryCode)
{
    // Full-width digits, "＋", "－" and the ideographic blank (a Chinese input method's full-width mode) are
    // the ASCII ones.
    QString s = raw.normalized(QString::NormalizationForm_KC);
    // A number pasted from a contact card, a chat or a word processor carries invisible format characters
    // (direction marks and isolates around it, zero-width spaces, a byte-order mark) and dashes of other widths
    // ("139–1234"): the former are nothing, the latter the "-" typed elsewhere.
    s.removeIf([](QChar c) { return c.category() == QChar::Other_Format; });
    for (QChar &c : s)
        if (c.category() == QChar::Punctuation_Dash || c.unicode() == 0x2212)
            c = QLatin1Char('-');
    s.remove(QRegularExpression(QStringLiteral("\\s")));
    // "+44 (0)20 …": the trunk prefix in brackets is dialled at home only; kept, the number is another.
    if (s.startsWith(QLatin1Char('+')) || s.startsWith(QLatin1String("00")))
        s.remove(QRegularExpression(QStringLiteral("\\(0\\)")));
    s.remove(QRegularExpression(QStringLiteral("[\\-()（）]")));
    static const QRegularExpression digitsOnly(QStringLiteral("^[0-9]+$"));
    static const QRegularExpression nationalMobile(QStringLiteral("^1[3-9][0-9]{9}$"));
    QString out;
    if (s.startsWith(QLatin1Char('+')) || s.startsWith(QLatin1String("00"))) {
        out = s.mid(s.startsWith(QLatin1Char('+')) ? 1 : 2);
        // A mobile of the own country with the trunk prefix after the code ("+86 0139…"): sent so, it is no number.
        if (!countryCode.isEmpty() && out.startsWith(countryCode + QLatin1Char('0')) &&
            nationalMobile.match(out.mid(countryCode.size() + 1)).hasMatch())
            out.remove(countryCode.size(), 1);
    } else if (countryCode.isEmpty()) {
        // Without the own country's code a national number has no international form; its digits alone would be
        // another country's number ("13912345678" is +1 391…), and the message would go to a stranger.
        return std::nullopt;
    } else if (nationalMobile.match(s).hasMatch())
        out = countryCode + s;
    else if (s.startsWith(QLatin1Char('0')) && nationalMobile.match(s.mid(1)).hasMatch())
        out = countryCode + s.mid(1); // the trunk prefix a landline dials a mobile of another city with
    else if (!countryCode.isEmpty() && s.startsWith(countryCode)
             && nationalMobile.match(s.mid(countryCode.size())).hasMatch())
        out = s; // a national mobile with the country code but no "+", as a received sender may be written
    else
        return std::nullopt;
    if (!digitsOnly.match(out).hasMatch() || out.startsWith(QLatin1Char('0')) || out.size() < 7 ||
        out.size() > kMaxNumberDigits)
        return std::nullopt;
    return out;
}

QString nationalNumber(const QString &originator, const QString &countryCode)
{
    if (countryCode.isEmpty())
        return originator;
    static const QRegularExpression nationalMobile(QStringLiteral("^1[3-9][0-9]{9}$"));
    for (const QString &prefix : {QLatin1Char('+') + countryCode, QStringLiteral("00") + countryCode})
        if (originator.startsWith(prefix) && originator.size() > prefix.size())
            return originator.mid(prefix.size());
    if (originator.startsWith(countryCode) && nationalMobile.match(originator.mid(countryCode.size())).hasMatch())
        return originator.mid(countryCode.size());
    return originator;
}

std::optional<QString> nationalMobile(const QString &international, const QString &countryCode)
{
    static const QRegularExpression mobile(QStringLiteral("^1[3-9][0-9]{9}$"));
    if (!international.startsWith(countryCode))
        return std::nullopt;
    const QString national = international.mid(countryCode.size());
    if (!mobile.match(national).hasMatch())
        return std::nullopt;
    return national;
}

QStringList splitUnits(const QString &text, int units)
{
    QStringList out;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int pos = 0;
    while (pos < text.size()) {
        int n = std::min(units, int(text.size()) - pos);
        if (pos + n < text.size()) {
            // The last boundary between characters as the reader sees them within the room; a character longer
            // than the room alone (a letter under dozens of marks) is cut between its code points.
            graphemes.setPosition(pos + n);
            if (!graphemes.isAtBoundary() && graphemes.toPreviousBoundary() > pos)
                n = int(graphemes.position()) - pos;
            else if (n > 1 && text.at(pos + n - 1).isHighSurrogate())
                --n;
        }
        out.append(text.mid(pos, n));
        pos += n;
    }
    return out;
}

QStringList messagePieces(const QString &text)
{
    if (text.size() <= kSingleUnits)
        return {text};
    return splitUnits(text, kPartUnits);
}

QList<SubmitPdu> encodeSubmit(const QString &number, const QString &text, const SubmitOptions &options)
{
    QByteArray centre = "00";
    if (const QString own = centreDigits(options.centre); !own.isEmpty()) {
        const QByteArray digits = swappedDigits(own);
        centre = hexOctet(1 + digits.size() / 2) + hexOctet(kTypeInternational) + digits;
    }
    const QStringList pieces = messagePieces(text);
    const bool joined = pieces.size() > 1;
    QList<SubmitPdu> out;
    for (int i = 0; i < pieces.size(); ++i) {
        QByteArray ud;
        if (joined)
            ud = "050003" + hexOctet(options.reference) + hexOctet(int(pieces.size())) + hexOctet(i + 1);
        for (const QChar c : pieces.at(i))
            ud += hexOctet(c.unicode() >> 8) + hexOctet(c.unicode());
        QByteArray tpdu = hexOctet(joined ? kSubmitJoined : kSubmitSingle) + "00" + hexOctet(int(number.size())) +
                          hexOctet(kTypeInternational) + swappedDigits(number) + "00" + hexOctet(kDcsUcs2) +
                          hexOctet(options.validity) + hexOctet(int(ud.size() / 2)) + ud;
        out.append({centre + tpdu, int(tpdu.size() / 2)});
    }
    return out;
}

QString decodeSeptets(const QList<quint8> &septets)
{
    QString out;
    for (int i = 0; i < septets.size(); ++i) {
        const quint8 s = septets.at(i) & 0x7F;
        if (s != kGsmEscape) {
            out.append(QChar(kGsmBasic[s]));
            continue;
        }
        if (i + 1 >= septets.size())
            break;  // a trailing escape stands for nothing
        const quint8 next = septets.at(++i) & 0x7F;
        char16_t ch = kGsmBasic[next];
        for (const Extension &e : kGsmExtension)
            if (e.septet == next)
                ch = e.ch;
        out.append(QChar(ch));
    }
    return out;
}

std::optional<Deliver> decodeDeliver(const QByteArray &hex, QString *error)
{
    const QByteArray trimmed = hex.trimmed();
    static const QRegularExpression hexOnly(QStringLiteral("^([0-9A-Fa-f]{2})+$"));
    if (!hexOnly.match(QString::fromLatin1(trimmed)).hasMatch())
        return fail(error, "bad hex");
    Reader r(QByteArray::fromHex(trimmed));
    Deliver d;
    const int centreLength = r.octet();
    if (centreLength > 0) {
        const quint8 type = r.octet();
        const QByteArray digits = r.take(centreLength - 1);
        if (!r.ok())
            return fail(error, "centre past the data");
        const QString number = digitsFromSemiOctets(digits, int(digits.size()) * 2);
        d.centre = (type & 0x70) == 0x10 ? QLatin1Char('+') + number : number;
    }
    const quint8 first = r.octet();
    if ((first & 0x03) != 0x00)
        return fail(error, "not a delivered message");
    const bool hasHeader = first & 0x40;
    d.originator = readAddress(r);
    r.octet();  // protocol identifier
    const quint8 dcs = r.octet();
    const std::optional<QDateTime> stamp = readStamp(r);
    if (!r.ok())
        return fail(error, "header past the data");
    if (!stamp)
        return fail(error, "bad time stamp");
    d.stamp = *stamp;
    const std::optional<Alphabet> alphabet = alphabetOf(dcs);
    if (!alphabet)
        return fail(error, "compressed text");
    const int udl = r.octet();
    const int octets = *alphabet == Alphabet::Gsm7 ? (udl * 7 + 7) / 8 : udl;
    const QByteArray ud = r.take(octets);
    if (!r.ok())
        return fail(error, "user data past the data");

    int headerOctets = 0;
    if (hasHeader) {
        if (ud.isEmpty())
            return fail(error, "missing header");
        headerOctets = 1 + quint8(ud.at(0));
        Header h;
        if (headerOctets > ud.size() || !readHeader(ud.mid(1, headerOctets - 1), h))
            return fail(error, "bad header");
        d.reference = h.reference;
        d.partCount = h.count;
        d.partNumber = h.number;
    }
    switch (*alphabet) {
    case Alphabet::Gsm7: {
        // The header fills whole septets: the fill bits after it are skipped with them.
        const int skip = (headerOctets * 8 + 6) / 7;
        if (skip > udl)
            return fail(error, "bad header");
        d.text = decodeSeptets(unpackSeptets(ud, udl).mid(skip));
        break;
    }
    case Alphabet::Octets:
        d.text = QString::fromLatin1(ud.mid(headerOctets));
        break;
    case Alphabet::Ucs2: {
        const QByteArray body = ud.mid(headerOctets);
        if (body.size() % 2 != 0)
            return fail(error, "odd UCS-2 length");
        for (int i = 0; i < body.size(); i += 2)
            d.text.append(QChar(char16_t((quint8(body.at(i)) << 8) | quint8(body.at(i + 1)))));
        break;
    }
    }
    return d;
}

} // namespace modem::pdu
