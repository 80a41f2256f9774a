#include "common/rowpacket.h"

#include <QCborArray>
#include <gtest/gtest.h>

using namespace vendrel;

TEST(RowPacket, RoundTripKeepsTypesNullsAndNames)
{
    RowPacket p;
    p.fields = {{"iid", FieldType::Integer, 0}, {"strName", FieldType::String, 40},
                {"mPrice", FieldType::Decimal, 0}, {"dtDate", FieldType::DateTime, 0},
                {"dDay", FieldType::Date, 0}, {"bFlag", FieldType::Boolean, 0}, {"pic", FieldType::Bytes, 0}};
    p.rows = {{qint64(1), QString::fromUtf8("海尔冰箱"), 1999.5, QDateTime(QDate(2026, 12, 1), QTime(8, 30)),
               QDate(2026, 12, 2), true, QByteArray("\x89PNG", 4)},
              {qint64(2), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()}};
    QString err;
    auto back = RowPacket::fromCbor(QCborValue::fromCbor(p.toCbor().toCbor()), &err);
    ASSERT_TRUE(back) << err.toStdString();
    EXPECT_EQ(back->fields, p.fields);
    ASSERT_EQ(back->rows.size(), 2);
    EXPECT_EQ(back->value(0, "STRNAME").toString(), QString::fromUtf8("海尔冰箱"));
    EXPECT_DOUBLE_EQ(back->value(0, "mPrice").toDouble(), 1999.5);
    EXPECT_EQ(back->value(0, "dtDate").toDateTime(), QDateTime(QDate(2026, 12, 1), QTime(8, 30)));
    EXPECT_EQ(back->value(0, "dDay").toDate(), QDate(2026, 12, 2));
    EXPECT_TRUE(back->value(0, "bFlag").toBool());
    EXPECT_EQ(back->value(0, "pic").toByteArray(), QByteArray("\x89PNG", 4));
    for (int f = 1; f < p.fields.size(); ++f)
        EXPECT_TRUE(back->rows[1][f].isNull()) << f;
    EXPECT_EQ(back->fieldIndex("missing"), -1);
}

TEST(RowPacket, OutOfRangeNumbersAreClampedNotUndefined)
{
    const QCborValue v = QCborArray{QCborArray{QCborArray{"n", 2, 1e300}}, QCborArray{QCborArray{-9.46753e18}, QCborArray{qQNaN()}}};
    auto p = RowPacket::fromCbor(v);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->rows[0][0].toLongLong(), std::numeric_limits<qint64>::min());
    EXPECT_EQ(p->rows[1][0].toLongLong(), 0);
    EXPECT_EQ(p->fields[0].size, 1 << 30);
}

TEST(RowPacket, MalformedPacketsAreRejected)
{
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
        EXPECT_FALSE(err.isEmpty());
    }
}
