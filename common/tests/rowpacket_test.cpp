/*
 * Checks that a packet of typed rows survives its CBOR form and that bad input is either clamped
 * or refused with a reason. In that form a packet is an array of two: the fields, each as name,
 * type number and size, and the rows, each an array of cells. Packets go out through toCbor as a
 * tree or through appendRowPacketCbor straight into a byte buffer, and come back through fromCbor.
 * The tree is the reference: the direct writer has to match it byte for byte, so a change to one
 * encoding must be made in the other as well.
 */
#include "common/rowpacket.h"
#include "common/rowbytes.h"

#include <QCborArray>
#include <QDateTime>
#include <QtNumeric>
#include <gtest/gtest.h>
#include <limits>

using namespace vendrel;

TEST(RowPacket, RoundTripKeepsTypesNullsAndNames)
{
    RowPacket p;
    p.fields = {{"iid", FieldType::Integer, 0}, {"strName", FieldType::String, 40},
                {"mPrice", FieldType::Decimal, 0}, {"dtDate", FieldType::DateTime, 0},
                {"dDay", FieldType::Date, 0}, {"bFlag", FieldType::Boolean, 0}, {"pic", FieldType::Bytes, 0}};
    // The second row has only its key filled, so a null is tried in each of the other column
    // types.
    p.rows = {{qint64(1), QString::fromUtf8("海尔冰箱"), 1999.5, QDateTime(QDate(2026, 12, 1), QTime(8, 30)),
               QDate(2026, 12, 2), true, QByteArray("\x89PNG", 4)},
              {qint64(2), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()}};
    QString err;
    // The inner toCbor builds the tree and the outer one turns it into bytes, so the packet passes
    // through real encoded data and not just a tree in memory.
    auto back = RowPacket::fromCbor(QCborValue::fromCbor(p.toCbor().toCbor()), &err);
    ASSERT_TRUE(back) << err.toStdString();
    EXPECT_EQ(back->fields, p.fields);
    ASSERT_EQ(back->rows.size(), 2);
    // The field is declared as "strName": lookup by name ignores case.
    EXPECT_EQ(back->value(0, "STRNAME").toString(), QString::fromUtf8("海尔冰箱"));
    EXPECT_DOUBLE_EQ(back->value(0, "mPrice").toDouble(), 1999.5);
    EXPECT_EQ(back->value(0, "dtDate").toDateTime(), QDateTime(QDate(2026, 12, 1), QTime(8, 30)));
    EXPECT_EQ(back->value(0, "dDay").toDate(), QDate(2026, 12, 2));
    EXPECT_TRUE(back->value(0, "bFlag").toBool());
    EXPECT_EQ(back->value(0, "pic").toByteArray(), QByteArray("\x89PNG", 4));
    // Starts at 1 because column 0 of this row holds the value 2.
    for (int f = 1; f < p.fields.size(); ++f)
        EXPECT_TRUE(back->rows[1][f].isNull()) << f;
    EXPECT_EQ(back->fieldIndex("missing"), -1);
}

TEST(RowPacket, OutOfRangeNumbersAreClampedNotUndefined)
{
    // -9.46753e18 lies below the least 64-bit integer, about -9.22e18, and converting such a
    // double or a NaN to an integer is undefined in C++. The reader has to test the range first:
    // the low value becomes the minimum, NaN becomes 0, and the size 1e300 stops at 1 << 30.
    const QCborValue v = QCborArray{QCborArray{QCborArray{"n", 2, 1e300}}, QCborArray{QCborArray{-9.46753e18}, QCborArray{qQNaN()}}};
    auto p = RowPacket::fromCbor(v);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->rows[0][0].toLongLong(), std::numeric_limits<qint64>::min());
    EXPECT_EQ(p->rows[1][0].toLongLong(), 0);
    EXPECT_EQ(p->fields[0].size, 1 << 30);
}

TEST(RowPacket, MalformedPacketsAreRejected)
{
    // Each packet breaks one rule: not an array, no fields or rows, a type number that is not
    // known, two cells under a single field, and a number where a row belongs.
    const QCborValue cases[] = {
        QCborValue(3),
        QCborArray{},
        QCborArray{QCborArray{QCborArray{"a", 99, 0}}, QCborArray{}},               // unknown type
        QCborArray{QCborArray{QCborArray{"a", 2, 0}}, QCborArray{QCborArray{1, 2}}}, // row too wide
        QCborArray{QCborArray{QCborArray{"a", 2, 0}}, QCborArray{5}},                // row not an array
    };
    for (const auto &c : cases) {
        QString err;
        EXPECT_FALSE(RowPacket::fromCbor(c, &err)) << c.toDiagnosticNotation().toStdString();
        // A refusal must also give its reason, since the caller has only this text to show.
        EXPECT_FALSE(err.isEmpty());
    }
}

TEST(RowPacket, BytesWrittenStraightFromTheCellsAreTheTreesBytes)
{
    RowPacket p;
    p.fields = {{"id", FieldType::Integer, 0},     {QString::fromUtf8("名称"), FieldType::String, 50},
                {"price", FieldType::Decimal, 0},  {"rate", FieldType::Float, 0},
                {"at", FieldType::DateTime, 0},    {"day", FieldType::Date, 0},
                {"done", FieldType::Boolean, 0},   {"photo", FieldType::Bytes, 0}};
    const QString longText = QString(300, QChar(u'机')); // a two-byte length head
    const QString veryLong = QString(70000, QLatin1Char('x')); // a four-byte one
    // Many cells deliberately hold another type than their column, such as a text in a Boolean
    // column or a date in a DateTime one, because both writers must convert them alike. Lengths
    // and numbers sit around the points where a CBOR head grows: up to 23 fits in the first byte,
    // 24 to 255 takes one more, up to 65535 two, and beyond that four.
    p.rows = {
        {qint64(1), QString::fromUtf8("冰箱"), 12.5, 0.25, QDateTime(QDate(2013, 11, 13), QTime(9, 30, 5, 250)),
         QDate(2013, 11, 13), true, QByteArray("\x01\x02", 2)},
        {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
        {qint64(0), QString(), 0.0, -1.5, QDateTime(QDate(2000, 2, 5), QTime(0, 0)), QDate(2099, 12, 31), false,
         QByteArray()},
        {qint64(-1), QString::fromLatin1(""), qQNaN(), qInf(), QDateTime(QDate(999, 1, 1), QTime(1, 2, 3)),
         QDate(10000, 1, 1), QVariant(2), QByteArray(300, 'b')},
        {std::numeric_limits<qint64>::min(), longText, -0.0, 1e300, QDate(2013, 1, 2), QDateTime(QDate(2013, 1, 2), QTime(23, 59)),
         QVariant(QStringLiteral("x")), QVariant(QStringLiteral("text as bytes"))},
        {std::numeric_limits<qint64>::max(), veryLong, QVariant(QStringLiteral("1.5")), QVariant(qint64(3)),
         QVariant(QStringLiteral("2013-11-13 08:00:00")), QVariant(QStringLiteral("not a date")), true, QVariant()},
        // Texts of other cell types, odd code points, unpaired surrogates.
        {QVariant(QStringLiteral("77")), QVariant(qint64(23)), 1.0, 2.0, QDateTime(), QDate(), false, QByteArray()},
        {qint64(24), QString::fromUtf16(u"\U0001F600a\u00e9\u07ff\u0800\uffff"), 3.0, 4.0, QVariant(), QVariant(),
         true, QByteArray(24, 'c')},
        {qint64(65536), QString(QChar(0xd800)) + QLatin1Char('a') + QChar(0xdc00), 5.0, 6.0, QVariant(), QVariant(),
         true, QByteArray(23, 'd')},
        // ASCII first, then a character beyond it: 23 characters but 25 bytes, whose
        // length heads differ in size.
        {qint64(7), QString(22, QLatin1Char('k')) + QChar(u'机'), 7.0, 8.0, QVariant(), QVariant(), false,
         QVariant(QStringLiteral("KH12345客户"))},
        {qint64(255)}, // a short row: the missing cells are nulls
    };
    // There are eleven rows, so resizing to 24 adds thirteen rows without cells. 24 is also the
    // first array length that no longer fits in the head's first byte.
    for (int rows : {0, 1, 24, int(p.rows.size())}) {
        RowPacket part = p;
        part.rows.resize(rows);
        // The writer appends, so whatever the buffer already holds must stay in front untouched.
        QByteArray bytes("prefix");
        appendRowPacketCbor(part, bytes);
        EXPECT_EQ(bytes, QByteArray("prefix") + part.toCbor().toCbor()) << rows << " rows";
    }
    RowPacket many;
    many.fields = {{"n", FieldType::Integer, 70000}};
    // 300 rows need a two-byte array length, and the products run from 0 to 299000897, so the
    // integers take heads of different sizes.
    for (int i = 0; i < 300; ++i)
        many.rows.append(QVector<QVariant>{qint64(i) * 1000003});
    QByteArray bytes;
    appendRowPacketCbor(many, bytes);
    EXPECT_EQ(bytes, many.toCbor().toCbor());
}
