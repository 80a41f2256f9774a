// SPDX-License-Identifier: GPL-3.0-or-later
// The stream reader of rows packets against the packet's own reader: the same cells
// (values and types) for every field type and odd cell, the same refusals.
#include "common/packetreader.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborStreamWriter>
#include <QCborValue>
#include <QDateTime>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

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
    QString errColumns;
    const auto columns = ReadRowColumns(bytes, &errColumns);
    ASSERT_EQ(tree.has_value(), stream.has_value()) << errTree.toStdString() << " / " << errStream.toStdString();
    ASSERT_EQ(tree.has_value(), columns.has_value()) << errTree.toStdString() << " / " << errColumns.toStdString();
    if (!tree) {
        EXPECT_FALSE(errStream.isEmpty());
        EXPECT_EQ(errColumns, errStream);
        return;
    }
    EXPECT_EQ(tree->fields, stream->fields);
    EXPECT_EQ(tree->fields, columns->fields);
    ASSERT_EQ(tree->rows.size(), stream->rows.size());
    ASSERT_EQ(tree->rows.size(), columns->rowCount);
    for (int r = 0; r < tree->rows.size(); ++r)
        for (int f = 0; f < tree->fields.size(); ++f) {
            const QVariant &a = tree->rows[r][f];
            for (const QVariant &b : {stream->rows[r][f], columns->value(r, f)}) {
                EXPECT_EQ(a.typeId(), b.typeId()) << "row " << r << " field " << f;
                EXPECT_EQ(a.isNull(), b.isNull()) << "row " << r << " field " << f;
                EXPECT_EQ(a, b) << "row " << r << " field " << f << ": " << a.toString().toStdString() << " / "
                                << b.toString().toStdString();
            }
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

// A provider's answer as the connection reads it (ReadRowsAnswer) against the way it
// was read before: the frame reader's message, then the packet's own reader. Same
// rows, same refusals; broken exactly when the frame reader refuses the bytes.
namespace {

RowsAnswer viaMessage(const QByteArray &cbor, const wire::Limits &limits)
{
    RowsAnswer out;
    QCborValue msg;
    if (auto err = wire::decodeMessage(cbor, limits, msg)) {
        out.error = *err;
        out.broken = true;
        return out;
    }
    const QCborArray a = msg.toArray();
    if (wire::toInt64(a.at(0), -1) != int(wire::MsgType::GetRecords)) {
        out.error = a.at(1).toString(); // empty for anything but a fault
        return out;
    }
    out.rows = RowPacket::fromCbor(a.at(1), &out.error);
    return out;
}

void expectSameAnswer(const QByteArray &cbor, const wire::Limits &limits, const std::string &what)
{
    SCOPED_TRACE(what);
    const RowsAnswer before = viaMessage(cbor, limits);
    const RowsAnswer now = ReadRowsAnswer(cbor, limits);
    const RowColumnsAnswer byColumn = ReadRowColumnsAnswer(cbor, limits);
    EXPECT_EQ(byColumn.rows.has_value(), now.rows.has_value());
    EXPECT_EQ(byColumn.broken, now.broken);
    EXPECT_EQ(byColumn.error, now.error);
    ASSERT_EQ(before.rows.has_value(), now.rows.has_value())
        << before.error.toStdString() << " / " << now.error.toStdString();
    EXPECT_EQ(before.broken, now.broken) << before.error.toStdString() << " / " << now.error.toStdString();
    if (!before.rows) {
        EXPECT_FALSE(now.error.isEmpty());
        return;
    }
    EXPECT_EQ(before.rows->fields, now.rows->fields);
    EXPECT_EQ(before.rows->rows, now.rows->rows);
    const RowColumnsAnswer columns = ReadRowColumnsAnswer(cbor, limits);
    ASSERT_TRUE(columns.rows) << columns.error.toStdString();
    EXPECT_EQ(columns.rows->toPacket().rows, before.rows->rows);
}

QByteArray answerOf(const QCborValue &packet) { return QCborValue(QCborArray{4, packet}).toCbor(); }

} // namespace

TEST(ReadRowsAnswer, ReadsWhatTheMessageGaveAndIsBrokenWhenTheFrameReaderRefuses)
{
    const QCborArray f = fieldsOf({{"a", FieldType::Integer}, {"b", FieldType::String}});
    const QCborArray rows{QCborArray{1, "x"}, QCborArray{2, QCborValue()}};
    QByteArray indefinite;
    {
        QCborStreamWriter w(&indefinite);
        w.startArray();
        w.append(4);
        w.endArray();
    }
    indefinite.insert(indefinite.size() - 1, QCborValue(QCborArray{f, rows}).toCbor());
    QByteArray badUtf8 = answerOf(QCborArray{f, QCborArray{QCborArray{1, "xy"}}});
    badUtf8[badUtf8.size() - 2] = char(0xff);
    QByteArray tagged = answerOf(QCborArray{f, QCborArray{QCborArray{1, QCborValue(QCborTag(32), "u")}}});
    const QByteArray shapeThenTag =
        answerOf(QCborArray{f, QCborArray{QCborArray{1}, QCborArray{1, QCborValue(QCborTag(32), "u")}}});
    QCborValue deep = QCborArray{};
    for (int i = 0; i < 20; ++i)
        deep = QCborArray{deep};

    struct Case {
        const char *what;
        QByteArray cbor;
    } const cases[] = {
        {"the server's own encoding", answerOf(QCborArray{f, rows})},
        {"an outer array of indefinite length", indefinite},
        {"a fault", QCborValue(QCborArray{0, "no result set is open"}).toCbor()},
        {"another message", QCborValue(QCborArray{2, 0, QCborArray{}}).toCbor()},
        {"a packet of the wrong shape", answerOf(QCborArray{f, QCborArray{QCborArray{1}}})},
        {"an unknown field type", answerOf(QCborArray{QCborArray{QCborArray{"a", 9, 0}}, QCborArray{}})},
        {"a tag in a cell", tagged},
        {"a wrong shape before a tag", shapeThenTag},
        {"nesting too deep in a cell", answerOf(QCborArray{f, QCborArray{QCborArray{1, deep}}})},
        {"a map in a cell", answerOf(QCborArray{f, QCborArray{QCborArray{1, QCborMap{{1, 2}}}}})},
        {"text that is not UTF-8", badUtf8},
        {"cut short", answerOf(QCborArray{f, rows}).chopped(3)},
        {"a text longer than the bytes there are", QByteArray::fromHex("8204828283636969640200837a825bf6f6")},
        {"trailing bytes", answerOf(QCborArray{f, rows}) + QCborValue(1).toCbor()},
        {"empty", QByteArray()},
    };
    for (const Case &c : cases)
        expectSameAnswer(c.cbor, wire::Limits{}, c.what);

    // The limits hold at the same item and the same depth as the frame reader's.
    const QByteArray nested = answerOf(QCborArray{f, QCborArray{QCborArray{1, QCborArray{QCborArray{1, 2}, 3}}}});
    for (int depth = 1; depth <= 8; ++depth)
        for (int items = 1; items <= 30; ++items)
            expectSameAnswer(nested, wire::Limits{1 << 20, depth, items},
                             "depth " + std::to_string(depth) + ", items " + std::to_string(items));
}

// The rows the connection reads straight from a frame's bytes, as rows of QVariant cells
// and held by column, against the tree reader's, cell for cell (type, null, value, text,
// bytes), for the answer as the server writes it: one column per cell kind with its
// nulls, empties and edges, alone and side by side.
TEST(ReadRowsAnswer, GivesTheTreeReadersCellsForEveryCellKind)
{
    const QString longText = QString(300, QChar(u'长'));
    // 90,000 bytes of UTF-8: a text whose length takes four bytes of its head.
    const QString veryLongText = QString(30000, QChar(u'长'));
    struct Column {
        const char *what;
        FieldType type;
        QVariantList cells;
    } const columns[] = {
        {"integer", FieldType::Integer,
         {qint64(0), QVariant(), qint64(23), qint64(24), qint64(-25), qint64(65536), qint64(1) << 40,
          std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()}},
        {"text", FieldType::String,
         {QStringLiteral(""), QVariant(), QString(), QStringLiteral("冰箱 BCD-215"), QString(23, QChar(u'x')),
          QString(24, QChar(u'y')), longText, QStringLiteral("a\u0000b"), QStringLiteral("𠀋😀"), veryLongText}},
        {"decimal", FieldType::Decimal, {12.5, QVariant(), 0.0, -0.01, 1e15, 123456789.12, qint64(7)}},
        {"float", FieldType::Float,
         {0.25, QVariant(), -1.5, 5e-324, std::numeric_limits<double>::infinity(), -1e300}},
        {"date-time", FieldType::DateTime,
         {QDateTime(QDate(2013, 11, 13), QTime(9, 30, 5)), QVariant(), QDateTime(QDate(2000, 2, 29), QTime(0, 0)),
          QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999)), QDateTime(QDate(999, 1, 1), QTime(1, 2, 3)),
          QStringLiteral(""), QStringLiteral("not a date")}},
        {"date", FieldType::Date,
         {QDate(2013, 11, 13), QVariant(), QDate(2024, 2, 29), QDate(999, 12, 31), QStringLiteral(""),
          QStringLiteral("2013-02-30")}},
        {"boolean", FieldType::Boolean, {true, QVariant(), false}},
        {"bytes", FieldType::Bytes,
         {QByteArray("\x00\x01\xff", 3), QVariant(), QByteArray(), QByteArray(1000, '\x5a')}},
    };

    const auto frameOf = [](const RowPacket &p) {
        // As the server answers a fetch and the connection takes the frame's bytes.
        wire::FrameReader fr;
        fr.append(wire::encodeFrame(QCborArray{int(wire::MsgType::GetRecords), p.toCbor()}));
        QByteArray cbor;
        QString err;
        EXPECT_EQ(fr.nextFrame(cbor, err), wire::FrameReader::Status::Message) << err.toStdString();
        return cbor;
    };
    const auto expectSameCells = [&](const RowPacket &sent, const std::string &what) {
        SCOPED_TRACE(what);
        const QByteArray cbor = frameOf(sent);
        const RowsAnswer tree = viaMessage(cbor, wire::Limits{});
        const RowsAnswer stream = ReadRowsAnswer(cbor, wire::Limits{});
        const RowColumnsAnswer columns = ReadRowColumnsAnswer(cbor, wire::Limits{});
        ASSERT_TRUE(tree.rows) << tree.error.toStdString();
        ASSERT_TRUE(stream.rows) << stream.error.toStdString();
        ASSERT_TRUE(columns.rows) << columns.error.toStdString();
        EXPECT_FALSE(stream.broken);
        EXPECT_EQ(columns.rows->fields, sent.fields);
        ASSERT_EQ(columns.rows->rowCount, sent.rows.size());
        ASSERT_EQ(columns.rows->columns.size(), size_t(sent.fields.size()));
        EXPECT_EQ(stream.rows->fields, sent.fields);
        EXPECT_EQ(tree.rows->fields, sent.fields);
        ASSERT_EQ(stream.rows->rows.size(), sent.rows.size());
        ASSERT_EQ(tree.rows->rows.size(), sent.rows.size());
        for (int r = 0; r < sent.rows.size(); ++r) {
            ASSERT_EQ(stream.rows->rows[r].size(), sent.fields.size());
            for (int f = 0; f < sent.fields.size(); ++f) {
                const QVariant &a = tree.rows->rows[r][f];
                const std::string at = "row " + std::to_string(r) + " field " + sent.fields[f].name.toStdString();
                const QVariant byColumn = columns.rows->value(r, f);
                for (const auto &[how, b] : {std::pair{"rows", stream.rows->rows[r][f]}, std::pair{"columns", byColumn}}) {
                    SCOPED_TRACE(how);
                    EXPECT_EQ(a.typeId(), b.typeId()) << at;
                    EXPECT_EQ(a.isValid(), b.isValid()) << at; // an invalid variant is SQL NULL
                    EXPECT_EQ(a, b) << at << ": " << a.toString().toStdString() << " / " << b.toString().toStdString();
                    if (a.typeId() == QMetaType::Double) {
                        const double x = a.toDouble(), y = b.toDouble();
                        EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0) << at; // the same bits, not only close
                    }
                    if (a.typeId() == QMetaType::QDateTime)
                        EXPECT_EQ(a.toDateTime().timeSpec(), b.toDateTime().timeSpec()) << at;
                    // What was sent arrives: nulls as nulls, empties as empties.
                    EXPECT_EQ(b.isValid(), sent.rows[r][f].isValid()) << at;
                }
            }
        }
    };

    RowPacket all;
    int height = 0;
    for (const Column &c : columns) {
        RowPacket one;
        one.fields = {{QString::fromLatin1(c.what), c.type, 40}};
        for (const QVariant &v : c.cells)
            one.rows.append({v});
        expectSameCells(one, c.what);
        all.fields.append(one.fields[0]);
        height = std::max(height, int(c.cells.size()));
    }
    // Side by side: row r takes each column's cell r (round the column's list), so
    // every kind meets every other kind's nulls and empties in the same row.
    for (int r = 0; r < height; ++r) {
        QVector<QVariant> row;
        for (const Column &c : columns)
            row.append(c.cells[r % c.cells.size()]);
        all.rows.append(row);
    }
    expectSameCells(all, "every kind side by side");
    RowPacket none = all;
    none.rows.clear();
    expectSameCells(none, "no rows");

    // A few cells against what was sent, so that the two readers cannot agree on a wrong value.
    const RowsAnswer read = ReadRowsAnswer(frameOf(all), wire::Limits{});
    ASSERT_TRUE(read.rows);
    EXPECT_EQ(read.rows->rows[1][0], QVariant());
    EXPECT_EQ(read.rows->rows[0][1].typeId(), QMetaType::QString);
    EXPECT_TRUE(read.rows->rows[0][1].toString().isEmpty());
    EXPECT_EQ(read.rows->rows[3][1].toString(), QStringLiteral("冰箱 BCD-215"));
    EXPECT_EQ(read.rows->rows[0][4].toDateTime(), QDateTime(QDate(2013, 11, 13), QTime(9, 30, 5)));
    EXPECT_EQ(read.rows->rows[6][5].toDate(), QDate(2013, 11, 13)); // round the shorter column
    EXPECT_EQ(read.rows->rows[0][7].toByteArray(), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(read.rows->rows[2][7].typeId(), QMetaType::QByteArray);
}

// Texts as their UTF-8 bytes arrive, read as Qt's decoder reads them: the plain ones
// and every form a decoder may settle its own way (byte order marks, noncharacters,
// characters beyond U+FFFF, overlong and cut sequences, surrogates), first in a row and
// after rows of plain texts, alone and with ASCII runs around them.
TEST(ReadRowsAnswer, TextsReadAsQtDecodesTheirBytes)
{
    const char *const texts[] = {
        "",
        "BCD-215 plain ASCII of more than eight bytes",
        "\xe5\x86\xb0\xe7\xae\xb1",                     // 冰箱
        "KFR-35GW/\xe6\xb5\xb7\xe5\xb0\x94 12345678",   // ASCII runs around Chinese
        "\xc3\xa9t\xc3\xa9 \xc2\xa0",                    // two-byte characters
        "\xef\xbb\xbf\xe5\x86\xb0",                     // a byte order mark first
        "\xe5\x86\xb0\xef\xbb\xbf",                     // and later
        "\xef\xb7\x90 \xef\xbf\xbe \xef\xbf\xbf",       // noncharacters U+FDD0, U+FFFE, U+FFFF
        "\xf0\x9f\x98\x80\xf0\xa0\x80\x8b",             // beyond U+FFFF
        "\xc0\x80",                                     // overlong
        "\xe0\x80\x80",                                 // overlong, three bytes
        "\xed\xa0\x80",                                 // a surrogate
        "\xe5\x86",                                     // cut short
        "abc\x80",                                      // a lone continuation byte
        "\xf5\x80\x80\x80",                             // beyond U+10FFFF
        "\xff",
    };
    const QCborArray fields = fieldsOf({{"id", FieldType::Integer}, {"name", FieldType::String}});
    for (const char *text : texts) {
        const QByteArray raw(text);
        const QString placeholder(raw.size(), QLatin1Char('#'));
        for (const int before : {0, 40}) {
            QCborArray rows;
            for (int i = 0; i < before; ++i)
                rows.append(QCborArray{i, QStringLiteral("海尔 %1").arg(i)});
            rows.append(QCborArray{before, placeholder});
            QByteArray cbor = answerOf(QCborArray{fields, rows});
            if (!raw.isEmpty()) {
                const qsizetype at = cbor.lastIndexOf(placeholder.toLatin1());
                ASSERT_GE(at, 0);
                cbor.replace(at, raw.size(), raw);
            }
            expectSameAnswer(cbor, wire::Limits{}, "text " + raw.toHex().toStdString() + " after " +
                                                       std::to_string(before) + " rows");
        }
    }
}

// A packet whose last rows hold what the server's own encoding never writes (a row of
// indefinite length, a half float, a cell of another kind, a tag) after many plain
// rows: read as a whole with the same cells, refused alike.
TEST(ReadRowsAnswer, OddRowsAfterPlainOnesGiveTheSameCells)
{
    const auto answerWith = [](const std::function<void(QCborStreamWriter &)> &last) {
        QByteArray bytes;
        QCborStreamWriter w(&bytes);
        w.startArray(2);
        w.append(4);
        w.startArray(2);
        w.startArray(3);
        for (const auto &[name, type] : {std::pair{"id", FieldType::Integer}, std::pair{"price", FieldType::Decimal},
                                         std::pair{"name", FieldType::String}}) {
            w.startArray(3);
            w.append(QString::fromLatin1(name));
            w.append(int(type));
            w.append(20);
            w.endArray();
        }
        w.endArray();
        w.startArray(51);
        for (int i = 0; i < 50; ++i) {
            w.startArray(3);
            w.append(i);
            w.append(double(i) / 4);
            w.append(QStringLiteral("冰箱 %1").arg(i));
            w.endArray();
        }
        last(w);
        w.endArray();
        w.endArray();
        w.endArray();
        return bytes;
    };
    struct Case {
        const char *what;
        std::function<void(QCborStreamWriter &)> last;
    } const cases[] = {
        {"a row of indefinite length",
         [](QCborStreamWriter &w) {
             w.startArray();
             w.append(7);
             w.append(1.5);
             w.append(QStringLiteral("乙"));
             w.endArray();
         }},
        {"a half float",
         [](QCborStreamWriter &w) {
             w.startArray(3);
             w.append(7);
             w.append(qfloat16(2.5f));
             w.append(QStringLiteral("丙"));
             w.endArray();
         }},
        {"cells of other kinds",
         [](QCborStreamWriter &w) {
             w.startArray(3);
             w.append(QStringLiteral("7"));
             w.append(true);
             w.append(2.5);
             w.endArray();
         }},
        {"a tag",
         [](QCborStreamWriter &w) {
             w.startArray(3);
             w.append(QCborTag(1));
             w.append(7);
             w.append(1.0);
             w.append(QStringLiteral("丁"));
             w.endArray();
         }},
        {"a short row",
         [](QCborStreamWriter &w) {
             w.startArray(2);
             w.append(7);
             w.append(1.0);
             w.endArray();
         }},
    };
    for (const Case &c : cases)
        expectSameAnswer(answerWith(c.last), wire::Limits{}, c.what);
    // The limits: the plain rows alone already take this many items.
    const QByteArray odd = answerWith(cases[0].last);
    for (qint64 items = 150; items <= 260; ++items)
        expectSameAnswer(odd, wire::Limits{1 << 20, 16, items}, "items " + std::to_string(items));
    for (const int depth : {2, 3, 4})
        expectSameAnswer(odd, wire::Limits{1 << 20, depth, 1 << 20}, "depth " + std::to_string(depth));
}

// Dates alone in a date-time field are the start of their day in local time, taken
// once for each day of a packet: the same cells as the tree reader's for days that
// repeat, in a zone whose clocks skipped a midnight (the day then starts at 01:00).
TEST(ReadRowsAnswer, DatesAloneInDateTimeFieldsStartTheirDayInLocalTime)
{
    const QByteArray savedTz = qgetenv("TZ");
    const bool hadTz = qEnvironmentVariableIsSet("TZ");
    const QCborArray fields = fieldsOf({{"id", FieldType::Integer}, {"birthday", FieldType::DateTime}});
    QCborArray rows;
    int id = 0;
    for (const char *day : {"2018-11-04", "2018-11-03", "2018-11-04", "1957-12-18", "2018-11-03", "2018-11-04",
                            "1957-12-18", "2013-02-30", "2018-11-05 00:00:00"})
        rows.append(QCborArray{id++, QString::fromLatin1(day)});
    const QByteArray cbor = answerOf(QCborArray{fields, rows});
    for (const char *zone : {"UTC", "Asia/Shanghai", "America/Sao_Paulo"}) {
        qputenv("TZ", zone);
        expectSameAnswer(cbor, wire::Limits{}, zone);
        const RowColumnsAnswer read = ReadRowColumnsAnswer(cbor, wire::Limits{});
        ASSERT_TRUE(read.rows);
        EXPECT_EQ(read.rows->value(0, 1).toDateTime(), QDate(2018, 11, 4).startOfDay()) << zone;
        EXPECT_EQ(read.rows->value(5, 1).toDateTime(), QDate(2018, 11, 4).startOfDay()) << zone;
    }
    EXPECT_EQ(QDate(2018, 11, 4).startOfDay().time(), QTime(1, 0)); // the skipped midnight
    if (hadTz)
        qputenv("TZ", savedTz);
    else
        qunsetenv("TZ");
}

// The server's own encoding of every cell kind, with one byte changed at every place to
// a few telling values (heads of other kinds, lengths, breaks, half floats, integers
// beyond 64 bits signed, which the tree reader holds as doubles) and cut short at every
// length: the readers take or refuse each alike, with the same cells.
TEST(ReadRowsAnswer, EveryChangedByteIsReadOrRefusedAlike)
{
    RowPacket p;
    p.fields = {{"id", FieldType::Integer, 0},   {"name", FieldType::String, 50},      {"price", FieldType::Decimal, 0},
                {"rate", FieldType::Float, 0},   {"billdate", FieldType::DateTime, 0}, {"day", FieldType::Date, 0},
                {"done", FieldType::Boolean, 0}, {"photo", FieldType::Bytes, 0}};
    p.rows.append({qint64(300), QStringLiteral("冰箱ab"), 12.5, 0.25, QDateTime(QDate(2013, 11, 13), QTime(9, 30, 5)),
                   QDate(2013, 11, 13), true, QByteArray("\x01\x02", 2)});
    p.rows.append({QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
    p.rows.append({qint64(-7), QStringLiteral("é"), 0.0, -1.5, QDateTime(QDate(2000, 2, 5), QTime(0, 0)),
                   QDate(2099, 12, 31), false, QByteArray()});
    const QByteArray answer = answerOf(p.toCbor());
    // The readers alike: taken or refused, broken or not, the same text, the same cells
    // (numbers by their bits, so that a changed byte that makes a NaN compares too).
    const auto same = [](const QVariant &a, const QVariant &b) {
        if (a.typeId() != b.typeId() || a.isValid() != b.isValid())
            return false;
        if (a.typeId() != QMetaType::Double)
            return a == b;
        const double x = a.toDouble(), y = b.toDouble();
        return std::memcmp(&x, &y, sizeof x) == 0;
    };
    const auto expectAlike = [&](const QByteArray &cbor, const std::string &what) {
        SCOPED_TRACE(what);
        const RowsAnswer tree = viaMessage(cbor, wire::Limits{});
        const RowsAnswer rows = ReadRowsAnswer(cbor, wire::Limits{});
        const RowColumnsAnswer columns = ReadRowColumnsAnswer(cbor, wire::Limits{});
        ASSERT_EQ(tree.rows.has_value(), rows.rows.has_value()) << tree.error.toStdString();
        ASSERT_EQ(tree.rows.has_value(), columns.rows.has_value()) << columns.error.toStdString();
        EXPECT_EQ(tree.broken, rows.broken);
        EXPECT_EQ(tree.broken, columns.broken);
        EXPECT_EQ(rows.error, columns.error);
        if (!tree.rows)
            return;
        EXPECT_EQ(tree.rows->fields, columns.rows->fields);
        ASSERT_EQ(tree.rows->rows.size(), rows.rows->rows.size());
        ASSERT_EQ(tree.rows->rows.size(), columns.rows->rowCount);
        for (int r = 0; r < tree.rows->rows.size(); ++r)
            for (int f = 0; f < tree.rows->fields.size(); ++f) {
                const QVariant &a = tree.rows->rows[r][f];
                const QVariant &b = rows.rows->rows[r][f];
                const QVariant c = columns.rows->value(r, f);
                EXPECT_TRUE(same(a, b) && same(a, c))
                    << "row " << r << " field " << f << ": " << a.toString().toStdString() << " / "
                    << b.toString().toStdString() << " / " << c.toString().toStdString();
            }
    };
    const char values[] = {'\x00', '\x01', '\x17', '\x18', '\x1b', '\x1f', '\x20', '\x3f', '\x40', '\x5f', '\x61',
                           '\x7b', '\x7f', '\x80', '\x83', '\x9f', '\xa1', '\xc1', '\xe5', '\xf4', '\xf6', '\xf9',
                           '\xfa', '\xfb', '\xff'};
    for (qsizetype at = 0; at < answer.size(); ++at)
        for (const char v : values) {
            QByteArray changed = answer;
            changed[at] = v;
            expectAlike(changed, "byte " + std::to_string(at) + " = " + std::to_string(quint8(v)));
        }
    for (qsizetype n = 0; n < answer.size(); ++n)
        expectAlike(answer.left(n), "cut to " + std::to_string(n));
}
