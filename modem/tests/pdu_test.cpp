// SPDX-License-Identifier: GPL-3.0-or-later
// The codec against known PDUs (pdu-cases.tsv), numbers, the cutting of long texts and a round trip of
// the parts through the decoder.
#include "modemcore/pdu.h"

#include <QFile>

#include <gtest/gtest.h>

namespace pdu = modem::pdu;

namespace {

QList<QStringList> casesOf(const QString &kind)
{
    QFile file(QStringLiteral(MODEM_TEST_DATA "/pdu-cases.tsv"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "pdu-cases.tsv not found";
    QList<QStringList> out;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QStringList fields = QString::fromUtf8(line).split(QLatin1Char('\t'));
        if (fields.first() == kind)
            out.append(fields.mid(1));
    }
    return out;
}

// A delivered message carrying the user data (length and data) of a SUBMIT PDU built by the encoder,
// so that the encoder's parts can be read back through the decoder.
QByteArray deliverFromSubmit(const pdu::SubmitPdu &submit)
{
    const QByteArray tpdu = submit.hex.right(submit.length * 2);
    const int digits = tpdu.mid(4, 2).toInt(nullptr, 16);
    const int userDataAt = 2 * (4 + (digits + 1) / 2 + 3);
    const QByteArray first = (tpdu.mid(0, 2).toInt(nullptr, 16) & 0x40) ? "44" : "04";
    return "00" + first + "0D91683119325476F8" + "0008" + "62211250003523" + tpdu.mid(userDataAt);
}

} // namespace

TEST(Pdu, KnownDeliveredMessagesDecode)
{
    const QList<QStringList> cases = casesOf(QStringLiteral("deliver"));
    ASSERT_FALSE(cases.isEmpty());
    for (const QStringList &c : cases) {
        SCOPED_TRACE(c.at(0).toStdString());
        ASSERT_EQ(c.size(), 5);
        QString error;
        const std::optional<pdu::Deliver> d = pdu::decodeDeliver(c.at(0).toLatin1(), &error);
        ASSERT_TRUE(d) << error.toStdString();
        EXPECT_EQ(d->originator.toStdString(), c.at(1).toStdString());
        EXPECT_EQ(d->stamp.toString(Qt::ISODate).toStdString(), c.at(2).toStdString());
        EXPECT_EQ(d->text.toStdString(), c.at(3).toStdString());
        const QString joined = d->isPart() ? QStringLiteral("%1/%2/%3").arg(d->reference).arg(d->partCount).arg(d->partNumber)
                                           : QStringLiteral("-");
        EXPECT_EQ(joined, c.at(4));
    }
}

TEST(Pdu, MalformedMessagesAreRefusedWithAReason)
{
    const QList<QStringList> cases = casesOf(QStringLiteral("bad"));
    ASSERT_FALSE(cases.isEmpty());
    for (const QStringList &c : cases) {
        SCOPED_TRACE(c.at(0).toStdString());
        QString error;
        EXPECT_FALSE(pdu::decodeDeliver(c.at(0).toLatin1(), &error));
        EXPECT_EQ(error, c.at(1));
    }
}

TEST(Pdu, EveryTruncationOfAValidMessageFailsCleanly)
{
    // Each cut of a known message must either decode or fail with a reason, never read past its data.
    for (const QStringList &c : casesOf(QStringLiteral("deliver"))) {
        const QByteArray hex = c.at(0).toLatin1();
        for (int n = 0; n < hex.size(); n += 2) {
            QString error;
            const auto d = pdu::decodeDeliver(hex.left(n), &error);
            EXPECT_TRUE(d || !error.isEmpty()) << hex.left(n).constData();
        }
    }
}

TEST(Pdu, SubmitMatchesKnownPdus)
{
    const QList<QStringList> cases = casesOf(QStringLiteral("submit"));
    ASSERT_FALSE(cases.isEmpty());
    for (const QStringList &c : cases) {
        SCOPED_TRACE(c.at(0).toStdString() + " " + c.at(2).toStdString());
        pdu::SubmitOptions options;
        if (c.at(1) != QLatin1String("-"))
            options.centre = c.at(1);
        const QList<pdu::SubmitPdu> out = pdu::encodeSubmit(c.at(0), c.at(2), options);
        ASSERT_EQ(out.size(), 1);
        EXPECT_EQ(QString::fromLatin1(out.at(0).hex), c.at(3));
        EXPECT_EQ(out.at(0).length, c.at(4).toInt());
    }
}

TEST(Pdu, NumbersAreNormalisedOrRefused)
{
    const struct {
        const char *raw;
        const char *expected;  // nullptr: refused
    } cases[] = {
        {"13912345678", "8613912345678"},
        {"139 1234-5678", "8613912345678"},
        {"(139)12345678", "8613912345678"},
        {"+8613912345678", "8613912345678"},
        {"008613912345678", "8613912345678"},
        {"+85261234567", "85261234567"},
        {"12912345678", nullptr},
        {"1391234567", nullptr},
        {"139123456789", nullptr},
        {"02087654321", nullptr},
        {"87654321", nullptr},
        {"", nullptr},
        {"+86139abc5678", nullptr},
        {"+", nullptr},
        {"00", nullptr},
        {"+123456789012345678901", nullptr},
        // The country code in front of a national mobile, without "+".
        {"8613912345678", "8613912345678"},
        {"86 139 1234 5678", "8613912345678"},
        {"8612912345678", nullptr},
        {"861391234567", nullptr},
        // A national mobile written with the trunk prefix 0, as a landline dials a mobile of another city.
        {"013912345678", "8613912345678"},
        {"0 139-1234-5678", "8613912345678"},
        {"012912345678", nullptr},
        {"01391234567", nullptr},
        // Typed with a Chinese input method in its full-width mode, or pasted from such a text.
        {"１３９１２３４５６７８", "8613912345678"},
        {"＋８６ １３９－１２３４－５６７８", "8613912345678"},
        {"139　1234　5678", "8613912345678"},
        {"（１３９）１２３４５６７８", "8613912345678"},
        {"１３９一二三四五六七八", nullptr},
        // The trunk prefix after the country code, as "(0)" or as a mobile's 0, is dialled at home only.
        {"+86 (0)139 1234 5678", "8613912345678"},
        {"0086(0)13912345678", "8613912345678"},
        {"+86 0139 1234 5678", "8613912345678"},
        {"＋８６（０）１３９１２３４５６７８", "8613912345678"},
        {"+44 (0)20 7946 0958", "442079460958"},
        {"+39 06 1234 5678", "390612345678"},
        {"+86 (0)10 1234 5678", "861012345678"},
        // Pasted from a contact card, a chat or a word processor: direction marks and isolates around the number,
        // zero-width spaces, a byte-order mark, thin and no-break blanks, dashes other than "-".
        {"\u202A+86 139 1234 5678\u202C", "8613912345678"},
        {"\u2068139 1234 5678\u2069", "8613912345678"},
        {"\u200E13912345678", "8613912345678"},
        {"139\u200B1234\u200B5678", "8613912345678"},
        {"\uFEFF13912345678", "8613912345678"},
        {"139\u20091234\u00A05678", "8613912345678"},
        {"139\u20111234\u20135678", "8613912345678"},
        {"139\u20141234\u22125678", "8613912345678"},
        {"\u202E87654321\u202C", nullptr},
    };
    for (const auto &c : cases) {
        const std::optional<QString> got = pdu::normalizeNumber(QString::fromUtf8(c.raw), QStringLiteral("86"));
        if (c.expected)
            EXPECT_EQ(got.value_or(QStringLiteral("(refused)")), QString::fromLatin1(c.expected)) << c.raw;
        else
            EXPECT_FALSE(got) << c.raw << " became " << got->toStdString();
    }
    // Without a country code only a number written internationally is one: the national digits alone are another
    // country's number (+1 391…).
    for (const char *national : {"13912345678", "013912345678", "8613912345678"})
        EXPECT_FALSE(pdu::normalizeNumber(QString::fromUtf8(national), QString())) << national;
    EXPECT_EQ(pdu::normalizeNumber(QStringLiteral("+86 139 1234 5678"), QString()), QStringLiteral("8613912345678"));
}

// A received sender is kept as customers' and staff's numbers are: a number of the agent's country without
// its country code, anything else untouched.
TEST(Pdu, ASenderOfTheOwnCountryIsKeptInNationalForm)
{
    const struct {
        const char *originator, *countryCode, *kept;
    } cases[] = {
        {"+8613912345678", "86", "13912345678"},  {"008613912345678", "86", "13912345678"},
        {"8613912345678", "86", "13912345678"},   {"13912345678", "86", "13912345678"},
        {"+861069012345", "86", "1069012345"},    {"+85261234567", "86", "+85261234567"},
        {"8610086", "86", "8610086"},             {"10086", "86", "10086"},
        {"+86", "86", "+86"},                     {"中国移动", "86", "中国移动"},
        {"+8613912345678", "", "+8613912345678"}, {"+85261234567", "852", "61234567"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pdu::nationalNumber(QString::fromUtf8(c.originator), QString::fromLatin1(c.countryCode)),
                  QString::fromUtf8(c.kept))
            << c.originator << " " << c.countryCode;
}

TEST(Pdu, LongTextsAreCutIntoPartsOfAtMost67Units)
{
    const QString seventy(70, QChar(0x4E2D));
    EXPECT_EQ(pdu::messagePieces(seventy).size(), 1);
    EXPECT_EQ(pdu::messagePieces(seventy + QLatin1Char('a')).size(), 2);
    EXPECT_EQ(pdu::messagePieces(QString()), QStringList{QString()});

    QList<int> sizes;
    for (const QString &piece : pdu::messagePieces(QString(150, QChar(0x4E2D))))
        sizes.append(int(piece.size()));
    EXPECT_EQ(sizes, (QList<int>{67, 67, 16}));
}

TEST(Pdu, ASurrogatePairIsNeverCut)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // two UTF-16 units
    const QString text = QString(66, QChar(0x4E2D)) + emoji + QString(10, QChar(0x4E2D));
    const QStringList pieces = pdu::messagePieces(text);
    ASSERT_EQ(pieces.size(), 2);
    EXPECT_EQ(pieces.at(0).size(), 66);
    EXPECT_TRUE(pieces.at(1).startsWith(emoji));
    EXPECT_EQ(pieces.join(QString()), text);
    // A pair exactly at the end of the room stays whole in that piece.
    EXPECT_EQ(pdu::splitUnits(QString(65, QChar(0x4E2D)) + emoji + QLatin1Char('x'), 67).at(0).size(), 67);
}

// Nor is a character as the reader sees it: a letter and its accent, an emoji and its skin tone or selector, a
// family of joined emoji go into one piece, as long as the piece has room for them.
TEST(Pdu, ACharacterAsTheReaderSeesItIsNeverCut)
{
    const QString han(1, QChar(0x4E2D));
    const struct {
        const char *what;
        QString text;
        int units;
        QList<int> sizes;
    } cases[] = {
        {"a letter and its accent", han.repeated(66) + QString::fromUtf8("e\u0301x"), 67, {66, 3}},
        {"a thumb and its skin tone", han.repeated(65) + QString::fromUtf8("👍🏽x"), 67, {65, 5}},
        {"a heart and its selector", han.repeated(66) + QString::fromUtf8("\u2764\uFE0Fx"), 67, {66, 3}},
        {"a family", han.repeated(60) + QString::fromUtf8("👨\u200D👩\u200D👧x"), 67, {60, 9}},
        {"a letter under more marks than a piece holds", QStringLiteral("a") + QString(9, QChar(0x0301)), 4, {4, 4, 2}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList pieces = pdu::splitUnits(c.text, c.units);
        QList<int> sizes;
        for (const QString &p : pieces)
            sizes.append(int(p.size()));
        EXPECT_EQ(sizes, c.sizes);
        EXPECT_EQ(pieces.join(QString()), c.text);
    }
}

TEST(Pdu, JoinedPartsReadBackThroughTheDecoder)
{
    const QString text = QString::fromUtf8("您的空调维修单已受理").repeated(15);  // 150 units
    pdu::SubmitOptions options;
    options.reference = 0x7B;
    const QList<pdu::SubmitPdu> parts = pdu::encodeSubmit(QStringLiteral("8613912345678"), text, options);
    ASSERT_EQ(parts.size(), 3);
    QString joined;
    for (int i = 0; i < parts.size(); ++i) {
        EXPECT_EQ(parts.at(i).hex.left(4), "0051") << "SIM's centre, header flag set";
        EXPECT_EQ(parts.at(i).hex.size() / 2 - 1, parts.at(i).length);
        QString error;
        const auto d = pdu::decodeDeliver(deliverFromSubmit(parts.at(i)), &error);
        ASSERT_TRUE(d) << error.toStdString();
        EXPECT_EQ(d->reference, 0x7B);
        EXPECT_EQ(d->partCount, 3);
        EXPECT_EQ(d->partNumber, i + 1);
        joined += d->text;
    }
    EXPECT_EQ(joined, text);
    // A full part fills the 140 octets of user data after the 15 octets of its header fields.
    EXPECT_EQ(parts.at(0).length, 15 + 140);
}
