// SPDX-License-Identifier: GPL-3.0-or-later
// The stream reader of rows packets against the packet's own reader: the same cells
// (values and types) for every field type and odd cell, the same refusals.
#include "common/packetreader.h"

#include <QCborArray>
#include <QCborStreamWriter>
#include <QCborValue>
#include <QDateTime>
#include <gtest/gtest.h>

using namespace vendrel;

namespace {

std::optional<RowPacket> viaTree(const QByteArray &bytes, QString *err)
{
    return RowPacket::fromCbor(QCborValue::fromCbor(bytes), err);
}

void expectSame(const QByteArray &bytes, const char *what)
{
    SCOPED_TRACE(what);
    QString errTree, errStream;
    const auto tree = viaTree(bytes, &errTree);
    const auto stream = ReadRowPacket(bytes, &errStream);
    ASSERT_EQ(tree.has_value(), stream.has_value()) << errTree.toStdString() << " / " << errStream.toStdString();
    if (!tree) {
        EXPECT_FALSE(errStream.isEmpty());
        return;
    }
    EXPECT_EQ(tree->fields, stream->fields);
    ASSERT_EQ(tree->rows.size(), stream->rows.size());
    for (int r = 0; r < tree->rows.size(); ++r)
        for (int f = 0; f < tree->fields.size(); ++f) {
            const QVariant &a = tree->rows[r][f], &b = stream->rows[r][f];
            EXPECT_EQ(a.typeId(), b.typeId()) << "row " << r << " field " << f;
            EXPECT_EQ(a.isNull(), b.isNull()) << "row " << r << " field " << f;
            EXPECT_EQ(a, b) << "row " << r << " field " << f << ": " << a.toString().toStdString() << " / "
                            << b.toString().toStdString();
        }
}

QCborArray fieldsOf(std::initializer_list<std::pair<const char *, FieldType>> fields)
{
    QCborArray a;
    for (const auto &[name, type] : fields)
        a.append(QCborArray{QString::fromLatin1(name), int(type), 20});
    return a;
}

} // namespace

TEST(ReadRowPacket, GivesTheCellsOfThePacketsOwnReader)
{
    RowPacket p;
    p.fields = {{"id", FieldType::Integer, 0},   {"name", FieldType::String, 50},      {"price", FieldType::Decimal, 0},
                {"rate", FieldType::Float, 0},   {"billdate", FieldType::DateTime, 0}, {"day", FieldType::Date, 0},
                {"done", FieldType::Boolean, 0}, {"photo", FieldType::Bytes, 0}};
    p.rows.append({qint64(1), QStringLiteral("冰箱"), 12.5, 0.25, QDateTime(QDate(2013, 11, 13), QTime(9, 30, 5)),
                   QDate(2013, 11, 13), true, QByteArray("\x01\x02", 2)});
    p.rows.append({QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
    p.rows.append({qint64(-7), QString(), 0.0, -1.5, QDateTime(QDate(2000, 2, 5), QTime(0, 0)), QDate(2099, 12, 31),
                   false, QByteArray()});
    expectSame(p.toCbor().toCbor(), "every field type, nulls and empties");

    // Cells of another type than their field, as a server or an older packet may send.
    const QCborArray odd{
        fieldsOf({{"i", FieldType::Integer},
                  {"s", FieldType::String},
                  {"f", FieldType::Float},
                  {"b", FieldType::Boolean},
                  {"dt", FieldType::DateTime},
                  {"d", FieldType::Date}}),
        QCborArray{
            QCborArray{2.9, 42, 3, 1, "2013-11-13", "2013-11-13 08:00:00"},
            QCborArray{"7", 1.5, "x", 0, "2013-11-13T08:00:00", "not a date"},
            QCborArray{true, true, false, "yes", "2013-11-13 08:00:00.250", 20131113},
            QCborArray{-1e30, QByteArray("ab"), QCborValue(), 2.0, "2013-02-30 08:00:00", "2013-02-30"},
            QCborArray{QCborValue(QCborValue::Undefined), QCborArray{1}, 1e300, -3, "2013-11-13 25:61:00",
                       "2013-11-13x"},
        }};
    expectSame(QCborValue(odd).toCbor(), "cells of other types");
}

TEST(ReadRowPacket, ReadsIndefiniteLengthsAsWell)
{
    QByteArray bytes;
    QCborStreamWriter w(&bytes);
    w.startArray();
    w.startArray();
    w.startArray(3);
    w.append(QStringLiteral("name"));
    w.append(int(FieldType::String));
    w.append(10);
    w.endArray();
    w.endArray();
    w.startArray();
    for (const char *name : {"甲", "乙"}) {
        w.startArray(1);
        w.append(QString::fromUtf8(name));
        w.endArray();
    }
    w.endArray();
    w.endArray();
    expectSame(bytes, "indefinite arrays");
    const auto p = ReadRowPacket(bytes);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->rows.value(1).value(0).toString(), QStringLiteral("乙"));
}

TEST(ReadRowPacket, RefusesWhatThePacketsOwnReaderRefuses)
{
    const QCborArray f = fieldsOf({{"a", FieldType::Integer}, {"b", FieldType::String}});
    struct Case {
        const char *what;
        QByteArray bytes;
    } const cases[] = {
        {"not an array", QCborValue(5).toCbor()},
        {"one part only", QCborValue(QCborArray{f}).toCbor()},
        {"three parts", QCborValue(QCborArray{f, QCborArray{}, QCborArray{}}).toCbor()},
        {"fields not an array", QCborValue(QCborArray{1, QCborArray{}}).toCbor()},
        {"field without size", QCborValue(QCborArray{QCborArray{QCborArray{"a", 2}}, QCborArray{}}).toCbor()},
        {"field name not text", QCborValue(QCborArray{QCborArray{QCborArray{1, 2, 0}}, QCborArray{}}).toCbor()},
        {"unknown field type", QCborValue(QCborArray{QCborArray{QCborArray{"a", 9, 0}}, QCborArray{}}).toCbor()},
        {"short row", QCborValue(QCborArray{f, QCborArray{QCborArray{1}}}).toCbor()},
        {"long row", QCborValue(QCborArray{f, QCborArray{QCborArray{1, "x", 2}}}).toCbor()},
        {"cut short", QCborValue(QCborArray{f, QCborArray{QCborArray{1, "x"}}}).toCbor().chopped(2)},
    };
    for (const Case &c : cases)
        expectSame(c.bytes, c.what);
}
