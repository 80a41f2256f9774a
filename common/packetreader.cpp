// SPDX-License-Identifier: GPL-3.0-or-later
#include "packetreader.h"

#include "common/cborbytes.h"
#include "common/wire.h"

#include <QCborArray>
#include <QCborStreamReader>
#include <QCborValue>
#include <QDateTime>
#include <QStringDecoder>
#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

namespace vendrel {

namespace {

struct Failure {
    const char *why;
    bool broken; // the bytes break the wire's rules, not only the packet's shape
};

[[noreturn]] void fail(const char *why) { throw Failure{why, false}; }
[[noreturn]] void broken(const char *why) { throw Failure{why, true}; }

constexpr wire::Limits kNoLimits{std::numeric_limits<qint64>::max(), std::numeric_limits<int>::max(),
                                 std::numeric_limits<qint64>::max()};

// Reads one packet. With the wire's limits it also keeps them as the frame reader
// does (items counted, nesting depth, no tags), since it takes the frame reader's
// place: depth is the packet's own depth in its message.
class Reader {
public:
    Reader(QByteArrayView bytes, const wire::Limits &limits, int depth, qint64 items)
        : r(reinterpret_cast<const quint8 *>(bytes.data()), bytes.size()), m_data(bytes.data()), m_size(bytes.size()),
          m_lim(limits),
          m_depth(depth), m_items(items)
    {
    }

    RowPacket read()
    {
        RowPacket p;
        enterArray("rows packet is not an array", "rows packet has the wrong shape");
        readFields(&p.fields);
        const int width = int(p.fields.size());
        QVector<QVariant> row(width);
        readRows(
            width, [&](qsizetype n) { p.rows.reserve(n); },
            [&](int i) { row[i] = cell(p.fields[i].type); },
            [&] {
                p.rows.append(std::move(row));
                row = QVector<QVariant>(width);
            });
        end();
        return p;
    }
    RowColumns readColumns();
    qint64 offset() const { return m_end >= 0 ? m_end : r.currentOffset(); }

private:
    class FastRows;

    void end()
    {
        leave("rows packet has the wrong shape");
        if (r.lastError() != QCborError::NoError)
            broken("rows packet is not well-formed CBOR");
    }
    void count(qint64 n = 1)
    {
        m_items += n;
        if (m_items > m_lim.maxItems)
            broken("too many items");
    }
    // Arrays of a definite or indefinite length; the length when definite, else -1.
    qsizetype enterArray(const char *notArray, const char *)
    {
        if (r.isTag())
            broken("tags are not accepted");
        if (!r.isArray())
            fail(notArray);
        count();
        if (m_depth >= m_lim.maxDepth)
            broken("nesting too deep");
        const qsizetype n = r.isLengthKnown() ? qsizetype(r.length()) : -1;
        if (n > m_lim.maxItems)
            broken("container too long");
        if (!r.enterContainer())
            broken("rows packet is not well-formed CBOR");
        ++m_depth;
        return n;
    }
    void leave(const char *wrongShape)
    {
        if (r.lastError() != QCborError::NoError)
            broken("rows packet is not well-formed CBOR");
        if (r.hasNext())
            fail(wrongShape);
        if (!r.leaveContainer())
            broken("rows packet is not well-formed CBOR");
        --m_depth;
    }

    // The bytes of a text of known length: viewed where they lie in the packet, or read
    // into one reused buffer.
    QByteArrayView utf8()
    {
        const qsizetype n = r.currentStringChunkSize();
        // A length beyond the bytes there are is a lie: no buffer for it.
        if (n < 0 || n > m_size - r.currentOffset())
            broken("rows packet is not well-formed CBOR");
        if (const qsizetype at = textStart(n); at >= 0) {
            if (!r.next())
                broken("rows packet is not well-formed CBOR");
            return QByteArrayView(m_data + at, n);
        }
        if (qsizetype(m_buf.size()) < n + 1)
            m_buf.resize(size_t(n) + 1);
        auto res = r.readStringChunk(m_buf.data(), n + 1);
        qsizetype got = 0;
        while (res.status == QCborStreamReader::Ok) {
            got += res.data;
            res = r.readStringChunk(m_buf.data() + got, qsizetype(m_buf.size()) - got);
        }
        if (res.status == QCborStreamReader::Error || got != n)
            broken("rows packet is not well-formed CBOR");
        return QByteArrayView(m_buf.data(), n);
    }
    // Where the bytes of the text of n bytes at the reader's place begin: after its head
    // (its major type 3 and its length, in 1, 2, 3, 5 or 9 bytes); -1 when the head is
    // not that of one definite text of n bytes.
    qsizetype textStart(qsizetype n) const
    {
        const qsizetype at = qsizetype(r.currentOffset());
        if (at >= m_size)
            return -1;
        const quint8 head = quint8(m_data[at]);
        if ((head >> 5) != 3)
            return -1;
        const quint8 info = head & 0x1f;
        const qsizetype headBytes = info < 24 ? 1 : info == 24 ? 2 : info == 25 ? 3 : info == 26 ? 5 : info == 27 ? 9 : -1;
        if (headBytes < 0 || at + headBytes + n > m_size)
            return -1;
        quint64 length = info;
        if (info >= 24) {
            length = 0;
            for (qsizetype i = 1; i < headBytes; ++i)
                length = (length << 8) | quint8(m_data[at + i]);
        }
        return length == quint64(n) ? at + headBytes : -1;
    }

    QString decoded(QByteArrayView bytes)
    {
        QString s = m_utf8.decode(bytes);
        if (m_utf8.hasError())
            broken("rows packet is not well-formed CBOR");
        return s;
    }

    QString text()
    {
        if (r.isLengthKnown())
            return decoded(utf8());
        auto chunk = r.readString();
        QString s;
        if (chunk.status == QCborStreamReader::Ok) {
            s = std::move(chunk.data);
            chunk = r.readString();
        }
        while (chunk.status == QCborStreamReader::Ok) {
            s += chunk.data;
            chunk = r.readString();
        }
        if (chunk.status == QCborStreamReader::Error)
            broken("rows packet is not well-formed CBOR");
        return s;
    }
    // A text cell decoded straight into the column's text buffer.
    void textInto(CellColumn &col)
    {
        if (!r.isLengthKnown()) {
            col.appendText(text());
            return;
        }
        const QByteArrayView bytes = utf8();
        char16_t *out = col.textSpace(m_utf8.requiredSpace(bytes.size()));
        const QChar *end = m_utf8.appendToBuffer(reinterpret_cast<QChar *>(out), bytes);
        if (m_utf8.hasError())
            broken("rows packet is not well-formed CBOR");
        col.commitText(end - reinterpret_cast<const QChar *>(out));
    }
    QByteArray bytes()
    {
        QByteArray b;
        auto chunk = r.readByteArray();
        while (chunk.status == QCborStreamReader::Ok) {
            b += chunk.data;
            chunk = r.readByteArray();
        }
        if (chunk.status == QCborStreamReader::Error)
            broken("rows packet is not well-formed CBOR");
        return b;
    }
    qint64 integer()
    {
        const qint64 v = r.toInteger();
        r.next();
        return v;
    }
    // As wire::toInt64: integers as they are, doubles cut, anything else the default.
    qint64 toInt64(qint64 def)
    {
        if (isInteger())
            return integer();
        if (isReal())
            return wire::toInt64(QCborValue(floating()), def);
        skip();
        return def;
    }
    // An integer within qint64. Beyond it the tree reader's QCborValue holds a double,
    // so it is read as one (isReal, floating) to give the same cell.
    bool isInteger() const
    {
        if (r.isUnsignedInteger())
            return r.toUnsignedInteger() <= quint64(std::numeric_limits<qint64>::max());
        if (r.isNegativeInteger()) // its absolute value
            return quint64(r.toNegativeInteger()) <= quint64(std::numeric_limits<qint64>::max()) + 1;
        return false;
    }
    bool isReal() const
    {
        return r.isFloat16() || r.isFloat() || r.isDouble() ||
               ((r.isUnsignedInteger() || r.isNegativeInteger()) && !isInteger());
    }
    double floating()
    {
        double d = 0;
        if (r.isUnsignedInteger() || r.isNegativeInteger()) {
            // As QCborValue takes it: the item decoded alone (its head of nine bytes).
            const qsizetype at = qsizetype(r.currentOffset());
            d = QCborValue::fromCbor(QByteArray::fromRawData(m_data + at, std::min<qsizetype>(9, m_size - at)))
                    .toDouble();
        } else if (r.isFloat16())
            d = double(float(r.toFloat16()));
        else if (r.isFloat())
            d = double(r.toFloat());
        else
            d = r.toDouble();
        r.next();
        return d;
    }
    // Passes over an item the packet does not use, counting what is inside it.
    void skip()
    {
        if (r.isTag())
            broken("tags are not accepted");
        if (r.isArray() || r.isMap()) {
            const bool isMap = r.isMap();
            enterArrayOrMap();
            while (r.lastError() == QCborError::NoError && r.hasNext()) {
                count();
                skip();
                if (isMap) {
                    count();
                    skip();
                }
            }
            leave("rows packet is not well-formed CBOR");
            return;
        }
        if (r.type() == QCborStreamReader::Invalid || !r.next())
            broken("rows packet is not well-formed CBOR");
    }
    void enterArrayOrMap()
    {
        if (m_depth >= m_lim.maxDepth)
            broken("nesting too deep");
        if (r.isLengthKnown() && r.length() > quint64(m_lim.maxItems))
            broken("container too long");
        if (!r.enterContainer())
            broken("rows packet is not well-formed CBOR");
        ++m_depth;
    }
    bool nullCell()
    {
        if (r.isNull() || r.isUndefined()) {
            r.next();
            return true;
        }
        return false;
    }

    void readFields(QVector<FieldDesc> *fields)
    {
        if (!r.isArray())
            fail("rows packet has the wrong shape");
        if (const qsizetype n = enterArray("rows packet has the wrong shape", nullptr); n > 0)
            fields->reserve(std::min<qsizetype>(n, 4096));
        while (r.hasNext()) {
            if (!r.isArray())
                fail("bad field description");
            const qsizetype n = enterArray("bad field description", nullptr);
            if (n >= 0 && n < 3)
                fail("bad field description");
            if (!r.isString())
                fail("bad field description");
            FieldDesc f;
            count();
            f.name = text();
            if (!isInteger())
                fail("bad field description");
            count();
            const qint64 t = toInt64(-1);
            if (t < 1 || t > 8)
                fail("unknown field type");
            f.type = FieldType(t);
            if (!r.hasNext())
                fail("bad field description");
            count();
            f.size = int(std::clamp<qint64>(toInt64(0), 0, qint64(1) << 30));
            while (r.hasNext()) {
                count();
                skip();
            }
            leave("bad field description");
            fields->append(f);
        }
        leave("rows packet has the wrong shape");
    }

    // The rows array: reserve(n) when its length is known, cell(i) for each cell of a
    // row, endRow() after each row.
    template <typename Reserve, typename Cell, typename EndRow>
    void readRows(int width, Reserve reserve, Cell cell, EndRow endRow)
    {
        if (!r.isArray())
            fail("rows packet has the wrong shape");
        const qsizetype n = enterArray("rows packet has the wrong shape", nullptr);
        if (n > 0)
            reserve(n);
        while (r.hasNext()) {
            if (!r.isArray())
                fail("row width does not match the fields");
            const qsizetype w = enterArray("row width does not match the fields", nullptr);
            if (w >= 0 && w != width)
                fail("row width does not match the fields");
            count(width);
            for (int i = 0; i < width; ++i) {
                if (!r.hasNext())
                    fail("row width does not match the fields");
                cell(i);
            }
            leave("row width does not match the fields");
            endRow();
        }
        leave("rows packet has the wrong shape");
    }

    // A cell into its column, as cell() reads it but with no QVariant for the cells of
    // the column's own type.
    void cellInto(CellColumn &col, FieldType t)
    {
        if (nullCell()) {
            col.appendNull();
            return;
        }
        switch (t) {
        case FieldType::Integer:
            col.appendInteger(toInt64(0));
            return;
        case FieldType::Float:
        case FieldType::Decimal:
            if (isInteger())
                col.appendReal(double(integer()));
            else if (isReal())
                col.appendReal(floating());
            else {
                skip();
                col.appendReal(0.0);
            }
            return;
        case FieldType::Boolean:
            if (r.isBool()) {
                const bool b = r.toBool();
                r.next();
                col.appendInteger(b ? 1 : 0);
            } else {
                col.appendInteger(toInt64(0) != 0 ? 1 : 0);
            }
            return;
        case FieldType::DateTime:
        case FieldType::Date:
            dateInto(col, t);
            return;
        case FieldType::String:
            if (r.isString())
                textInto(col);
            else if (isInteger())
                col.appendText(QString::number(integer()));
            else
                col.appendText(otherAsText().toString());
            return;
        case FieldType::Bytes:
            break;
        }
        col.append(cell(t));
    }

    // A date or date-time cell: a plain "yyyy-mm-dd[ hh:mm:ss[.zzz]]" of ASCII is taken
    // from its bytes; anything else goes the way of dateCell.
    void dateInto(CellColumn &col, FieldType t)
    {
        if (r.isString() && r.isLengthKnown() && r.currentStringChunkSize() <= 64) {
            const QByteArrayView bytes = utf8();
            const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char ch) { return quint8(ch) < 0x80; });
            if (ascii) {
                const Parsed p = parseDate(bytes.data(), bytes.size());
                if (t == FieldType::Date && p.date.isValid()) {
                    col.appendInteger(p.date.toJulianDay());
                    return;
                }
                if (t == FieldType::DateTime && p.time.isValid()) {
                    col.appendInteger(CellColumn::wallMs(p.date, p.time));
                    return;
                }
            }
            col.append(dateValue(decoded(bytes), t));
            return;
        }
        col.append(dateCell(t));
    }

    QVariant cell(FieldType t)
    {
        if (nullCell())
            return {};
        switch (t) {
        case FieldType::Integer:
            return QVariant(toInt64(0));
        case FieldType::Float:
        case FieldType::Decimal:
            if (isInteger())
                return QVariant(double(integer()));
            if (isReal())
                return QVariant(floating());
            skip();
            return QVariant(0.0);
        case FieldType::Boolean:
            if (r.isBool()) {
                const bool b = r.toBool();
                r.next();
                return QVariant(b);
            }
            return QVariant(toInt64(0) != 0);
        case FieldType::Bytes:
            if (r.isByteArray())
                return QVariant(bytes());
            skip();
            return QVariant(QByteArray());
        case FieldType::DateTime:
        case FieldType::Date:
            return dateCell(t);
        case FieldType::String:
            if (r.isString())
                return QVariant(text());
            if (isInteger())
                return QVariant(QString::number(integer()));
            return otherAsText();
        }
        skip();
        return {};
    }

    // What QCborValue::toVariant().toString() makes of a cell that is neither text nor
    // an integer.
    QVariant otherAsText()
    {
        if (isReal())
            return QVariant(QVariant(floating()).toString());
        if (r.isBool()) {
            const bool b = r.toBool();
            r.next();
            return QVariant(QVariant(b).toString());
        }
        if (r.isByteArray())
            return QVariant(QVariant(bytes()).toString());
        skip();
        return QVariant(QString());
    }

    template <typename Char>
    static int digits(const Char *s, int n)
    {
        int v = 0;
        for (int i = 0; i < n; ++i) {
            if (s[i] < '0' || s[i] > '9')
                return -1;
            v = v * 10 + (s[i] - '0');
        }
        return v;
    }

    // A date and, where the text has one, a time of day: "yyyy-mm-dd" and "yyyy-mm-dd
    // hh:mm:ss[.zzz]" (a "T" allowed for the blank). time is valid only for the second.
    struct Parsed {
        QDate date;
        QTime time;
        bool dateOnly = false;
    };
    template <typename Char>
    static Parsed parseDate(const Char *c, qsizetype n)
    {
        Parsed p;
        if (n >= 10 && c[4] == '-' && c[7] == '-') {
            const int y = digits(c, 4), m = digits(c + 5, 2), d = digits(c + 8, 2);
            if (y >= 0 && m >= 0 && d >= 0)
                p.date = QDate(y, m, d);
        }
        if (!p.date.isValid())
            return p;
        p.dateOnly = n == 10;
        if (n >= 19 && (c[10] == ' ' || c[10] == 'T') && c[13] == ':' && c[16] == ':') {
            const int h = digits(c + 11, 2), mi = digits(c + 14, 2), se = digits(c + 17, 2);
            const int ms = n >= 23 && c[19] == '.' ? std::max(0, digits(c + 20, 3)) : 0;
            if (h >= 0 && mi >= 0 && se >= 0)
                p.time = QTime(h, mi, se, ms);
        }
        return p;
    }

    // "yyyy-mm-dd" and "yyyy-mm-dd hh:mm:ss[.zzz]" (a "T" allowed for the blank), as
    // the packet's own reader takes them; anything else is tried as an ISO date-time
    // and otherwise kept as its text.
    QVariant dateCell(FieldType t)
    {
        if (!r.isString()) {
            skip(); // not text: QCborValue::toString() makes an empty text of it
            return QVariant(QString());
        }
        return dateValue(text(), t);
    }
    static QVariant dateValue(const QString &s, FieldType t)
    {
        const Parsed p = parseDate(reinterpret_cast<const char16_t *>(s.constData()), s.size());
        if (t == FieldType::Date)
            return p.date.isValid() ? QVariant(p.date) : QVariant(s);
        QDateTime dt;
        if (p.dateOnly)
            dt = p.date.startOfDay();
        else if (p.time.isValid())
            dt = QDateTime(p.date, p.time);
        if (!dt.isValid())
            dt = QDateTime::fromString(s, Qt::ISODate);
        return dt.isValid() ? QVariant(dt) : QVariant(s);
    }

    QCborStreamReader r;
    const char *const m_data;
    const qsizetype m_size;
    std::vector<char> m_buf;
    QStringDecoder m_utf8{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
    const wire::Limits m_lim;
    int m_depth;
    qint64 m_items;
    qint64 m_end = -1; // where the packet ended when its rows were read by FastRows
};

// Well-formed UTF-8 of characters below U+10000 decoded to UTF-16 at out (room for n
// units); the number of units, or -1 for anything else: bytes that are not UTF-8, a
// character beyond U+FFFF, a noncharacter, a byte order mark. Those the caller leaves to
// Qt's decoder, which settles them its own way.
qsizetype utf8ToUtf16(const quint8 *s, qsizetype n, char16_t *out)
{
    const quint8 *const end = s + n;
    char16_t *o = out;
    while (s < end) {
        if (end - s >= 8) {
            quint64 word;
            std::memcpy(&word, s, sizeof word);
            if ((word & 0x8080808080808080ull) == 0) {
                for (int k = 0; k < 8; ++k)
                    o[k] = s[k];
                s += 8;
                o += 8;
                continue;
            }
        }
        const quint8 b = *s;
        if (b < 0x80) {
            *o++ = b;
            ++s;
        } else if ((b & 0xf0) == 0xe0) {
            if (end - s < 3 || (s[1] & 0xc0) != 0x80 || (s[2] & 0xc0) != 0x80)
                return -1;
            const char16_t c = char16_t((b & 0x0f) << 12 | (s[1] & 0x3f) << 6 | (s[2] & 0x3f));
            if (c < 0x800 || (c >= 0xd800 && c <= 0xdfff) || (c >= 0xfdd0 && c <= 0xfdef) || c == 0xfeff || c >= 0xfffe)
                return -1;
            *o++ = c;
            s += 3;
        } else if (b >= 0xc2 && b < 0xe0) {
            if (end - s < 2 || (s[1] & 0xc0) != 0x80)
                return -1;
            *o++ = char16_t((b & 0x1f) << 6 | (s[1] & 0x3f));
            s += 2;
        } else {
            return -1;
        }
    }
    return o - out;
}

// The rows of a packet in the server's own encoding (definite lengths, each cell null
// or of its field's kind, as appendRowPacketCbor writes them) read straight from the
// bytes into the columns: the cells Reader::cellInto gives, the limits Reader keeps.
// read() gives the offset where the rows end, or -1 for anything else (indefinite
// lengths, tags, a cell of another kind, a text left to Qt's decoder, a limit reached,
// bytes cut short), which the Reader then reads itself from the rows' start.
class Reader::FastRows {
public:
    FastRows(Reader &reader, RowColumns &c)
        : m_r(reader), m_c(c), m_begin(reinterpret_cast<const quint8 *>(reader.m_data)),
          m_p(m_begin + reader.r.currentOffset()), m_end(m_begin + reader.m_size)
    {
    }

    qsizetype read()
    {
        const quint64 width = quint64(m_c.fields.size());
        quint64 n = 0;
        if (m_p > m_end || !arrayHead(&n))
            return -1;
        // Reader counts the rows' array, each row and its cells, and enters two levels.
        // A row takes at least one byte and one per cell.
        const quint64 left = quint64(m_end - m_p);
        if (m_r.m_depth + 1 >= m_r.m_lim.maxDepth || (n > 0 && n > left / (1 + width)))
            return -1;
        const qint64 items = m_r.m_items + 1 + qint64(n * (1 + width));
        if (items > m_r.m_lim.maxItems)
            return -1;
        for (CellColumn &col : m_c.columns)
            col.reserve(int(n));
        for (quint64 row = 0; row < n; ++row) {
            quint64 w = 0;
            if (!arrayHead(&w) || w != width)
                return -1;
            for (CellColumn &col : m_c.columns)
                if (!cell(col))
                    return -1;
            ++m_c.rowCount;
        }
        m_r.m_items = items;
        return m_p - m_begin;
    }

private:
    // The head of the item at m_p: its major type and argument, and where its content
    // starts; false for an indefinite length, a reserved value or a head cut short.
    bool head(int *major, quint64 *arg, const quint8 **content) const
    {
        CborHead h;
        if (!readCborHead(m_p, m_end, h) || h.indefinite)
            return false;
        *major = h.major;
        *arg = h.arg;
        *content = h.content;
        return true;
    }
    bool arrayHead(quint64 *n)
    {
        int major = 0;
        const quint8 *next = nullptr;
        if (!head(&major, n, &next) || major != 4)
            return false;
        m_p = next;
        return true;
    }
    // A definite text or byte string: its bytes, within the packet.
    bool string(int wanted, const quint8 **bytes, qsizetype *n)
    {
        int major = 0;
        quint64 len = 0;
        const quint8 *next = nullptr;
        if (!head(&major, &len, &next) || major != wanted || len > quint64(m_end - next))
            return false;
        *bytes = next;
        *n = qsizetype(len);
        m_p = next + len;
        return true;
    }
    bool integer(qint64 *v)
    {
        CborHead h;
        if (!readCborHead(m_p, m_end, h) || !cborInteger(h, *v))
            return false;
        m_p = h.content;
        return true;
    }
    // A double or a single-precision float (half floats are left to the Reader).
    bool real(double *d)
    {
        if (m_p >= m_end || (*m_p != 0xfb && *m_p != 0xfa))
            return false;
        int major = 0;
        quint64 bits = 0;
        const quint8 *next = nullptr;
        if (!head(&major, &bits, &next))
            return false;
        if (*m_p == 0xfb) {
            std::memcpy(d, &bits, sizeof *d);
        } else {
            const quint32 b32 = quint32(bits);
            float f;
            std::memcpy(&f, &b32, sizeof f);
            *d = double(f);
        }
        m_p = next;
        return true;
    }

    bool cell(CellColumn &col)
    {
        if (m_p >= m_end)
            return false;
        if (*m_p == 0xf6 || *m_p == 0xf7) { // null, undefined
            ++m_p;
            col.appendNull();
            return true;
        }
        qint64 v = 0;
        double d = 0;
        switch (col.type()) {
        case FieldType::Integer:
            if (integer(&v))
                col.appendInteger(v);
            else if (real(&d))
                col.appendInteger(wire::toInt64(QCborValue(d), 0));
            else
                return false;
            return true;
        case FieldType::Float:
        case FieldType::Decimal:
            if (integer(&v))
                col.appendReal(double(v));
            else if (real(&d))
                col.appendReal(d);
            else
                return false;
            return true;
        case FieldType::Boolean:
            if (*m_p == 0xf4 || *m_p == 0xf5)
                col.appendInteger(*m_p++ == 0xf5 ? 1 : 0);
            else if (integer(&v))
                col.appendInteger(v != 0 ? 1 : 0);
            else if (real(&d))
                col.appendInteger(wire::toInt64(QCborValue(d), 0) != 0 ? 1 : 0);
            else
                return false;
            return true;
        case FieldType::Date:
        case FieldType::DateTime:
            return date(col);
        case FieldType::String:
            if (integer(&v)) {
                col.appendText(QString::number(v));
                return true;
            }
            return text(col);
        case FieldType::Bytes: {
            const quint8 *bytes = nullptr;
            qsizetype n = 0;
            if (!string(2, &bytes, &n))
                return false;
            col.append(QVariant(n > 0 ? QByteArray(reinterpret_cast<const char *>(bytes), n) : QByteArray()));
            return true;
        }
        }
        return false;
    }
    bool text(CellColumn &col)
    {
        const quint8 *at = m_p;
        const quint8 *bytes = nullptr;
        qsizetype n = 0;
        if (!string(3, &bytes, &n))
            return false;
        const qsizetype used = utf8ToUtf16(bytes, n, col.textSpace(n));
        if (used < 0) {
            m_p = at;
            return false;
        }
        col.commitText(used);
        return true;
    }
    // As Reader::dateInto, for a text of ASCII.
    bool date(CellColumn &col)
    {
        const quint8 *bytes = nullptr;
        qsizetype n = 0;
        if (!string(3, &bytes, &n))
            return false;
        const char *c = reinterpret_cast<const char *>(bytes);
        if (!std::all_of(c, c + n, [](char ch) { return quint8(ch) < 0x80; }))
            return false;
        const FieldType t = col.type();
        const Parsed p = parseDate(c, n);
        if (t == FieldType::Date && p.date.isValid()) {
            col.appendInteger(p.date.toJulianDay());
        } else if (t == FieldType::DateTime && p.time.isValid()) {
            col.appendInteger(CellColumn::wallMs(p.date, p.time));
        } else if (t == FieldType::DateTime && p.dateOnly) {
            // A date alone is the start of its day in local time, which takes a look at
            // the time zone: once for each day of the packet.
            const qint64 day = p.date.toJulianDay();
            if (const auto known = m_dayStarts.constFind(day); known != m_dayStarts.cend()) {
                col.appendInteger(*known);
            } else {
                col.append(dateValue(QString::fromLatin1(c, n), t));
                const int last = col.size() - 1;
                if (col.state(last) == CellColumn::State::Value)
                    m_dayStarts.insert(day, col.integerAt(last));
            }
        } else {
            col.append(dateValue(QString::fromLatin1(c, n), t));
        }
        return true;
    }

    Reader &m_r;
    RowColumns &m_c;
    const quint8 *const m_begin;
    const quint8 *m_p;
    const quint8 *const m_end;
    QHash<qint64, qint64> m_dayStarts; // Julian day -> wall-clock milliseconds of its start
};

RowColumns Reader::readColumns()
{
    RowColumns c;
    const qsizetype parts = enterArray("rows packet is not an array", "rows packet has the wrong shape");
    readFields(&c.fields);
    const int width = int(c.fields.size());
    c.columns.reserve(size_t(width));
    for (const FieldDesc &f : std::as_const(c.fields))
        c.columns.emplace_back(f.type);
    // The rows are the packet's last part: read straight from the bytes when they
    // are in the server's own encoding, else (or if the bytes hold anything that
    // encoding never writes) by the reader below, from the start of the rows again.
    if (parts == 2) {
        const qsizetype endAt = FastRows(*this, c).read();
        if (endAt >= 0) {
            --m_depth;
            m_end = endAt;
            return c;
        }
        c.rowCount = 0;
        for (int f = 0; f < width; ++f)
            c.columns[size_t(f)] = CellColumn(c.fields[f].type);
    }
    readRows(
        width,
        [&](qsizetype n) {
            for (CellColumn &col : c.columns)
                col.reserve(int(std::min<qsizetype>(n, 1 << 24)));
        },
        [&](int i) { cellInto(c.columns[size_t(i)], c.fields[i].type); }, [&] { ++c.rowCount; });
    end();
    return c;
}

template <typename Rows>
Rows readWith(Reader &reader)
{
    if constexpr (std::is_same_v<Rows, RowColumns>)
        return reader.readColumns();
    else
        return reader.read();
}

template <typename Rows>
std::optional<Rows> readPacket(QByteArrayView cbor, QString *err)
{
    try {
        Reader reader(cbor, kNoLimits, 0, 0);
        return readWith<Rows>(reader);
    } catch (const Failure &f) {
        if (err)
            *err = QString::fromLatin1(f.why);
        return std::nullopt;
    }
}

template <typename Rows>
AnswerOf<Rows> readAnswer(const QByteArray &cbor, const wire::Limits &limits)
{
    AnswerOf<Rows> out;
    // The server writes an array of two (0x82), the message type, then the packet up
    // to the end of the frame. The reader keeps the limits as it reads: the array and
    // the type are two items, the packet is at depth 1.
    if (cbor.size() > 2 && quint8(cbor[0]) == 0x82 && quint8(cbor[1]) == quint8(wire::MsgType::GetRecords)) {
        try {
            const QByteArrayView packet = QByteArrayView(cbor).sliced(2);
            Reader reader(packet, limits, 1, 2);
            Rows p = readWith<Rows>(reader);
            if (reader.offset() != packet.size())
                broken("trailing bytes after the message");
            out.rows = std::move(p);
            return out;
        } catch (const Failure &f) {
            // Rare: whether the frame itself breaks the wire's rules is for the frame
            // reader's own check to say, which then closes the connection as for any
            // other message.
            if (auto err = wire::validateCbor(cbor, limits)) {
                out.error = *err;
                out.broken = true;
            } else {
                out.error = QString::fromLatin1(f.why);
            }
            return out;
        }
    }
    QCborValue msg;
    if (auto err = wire::decodeMessage(cbor, limits, msg)) {
        out.error = *err;
        out.broken = true;
        return out;
    }
    const QCborArray a = msg.toArray();
    const qint64 type = wire::toInt64(a.at(0), -1);
    if (type != int(wire::MsgType::GetRecords)) {
        out.error = type == int(wire::MsgType::Fault) ? a.at(1).toString() : QStringLiteral("unexpected answer");
        return out;
    }
    std::optional<RowPacket> p = RowPacket::fromCbor(a.at(1), &out.error);
    if constexpr (std::is_same_v<Rows, RowColumns>) {
        if (p)
            out.rows = RowColumns::fromPacket(std::move(*p));
    } else {
        out.rows = std::move(p);
    }
    return out;
}

} // namespace

std::optional<RowPacket> ReadRowPacket(QByteArrayView cbor, QString *err) { return readPacket<RowPacket>(cbor, err); }

std::optional<RowColumns> ReadRowColumns(QByteArrayView cbor, QString *err)
{
    return readPacket<RowColumns>(cbor, err);
}

RowsAnswer ReadRowsAnswer(const QByteArray &cbor, const wire::Limits &limits)
{
    return readAnswer<RowPacket>(cbor, limits);
}

RowColumnsAnswer ReadRowColumnsAnswer(const QByteArray &cbor, const wire::Limits &limits)
{
    return readAnswer<RowColumns>(cbor, limits);
}

} // namespace vendrel
