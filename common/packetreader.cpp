// SPDX-License-Identifier: GPL-3.0-or-later
#include "packetreader.h"

#include "common/wire.h"

#include <QCborArray>
#include <QCborStreamReader>
#include <QCborValue>
#include <QDateTime>
#include <QStringDecoder>
#include <algorithm>
#include <limits>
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
        : r(reinterpret_cast<const quint8 *>(bytes.data()), bytes.size()), m_size(bytes.size()), m_lim(limits),
          m_depth(depth), m_items(items)
    {
    }

    RowPacket read()
    {
        RowPacket p;
        enterArray("rows packet is not an array", "rows packet has the wrong shape");
        readFields(&p);
        readRows(&p);
        leave("rows packet has the wrong shape");
        if (r.lastError() != QCborError::NoError)
            broken("rows packet is not well-formed CBOR");
        return p;
    }
    qint64 offset() const { return r.currentOffset(); }

private:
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

    QString text()
    {
        // A text of known length is read into one reused buffer and decoded once.
        if (r.isLengthKnown()) {
            const qsizetype n = r.currentStringChunkSize();
            // A length beyond the bytes there are is a lie: no buffer for it.
            if (n < 0 || n > m_size - r.currentOffset())
                broken("rows packet is not well-formed CBOR");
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
            QString s = m_utf8.decode(QByteArrayView(m_buf.data(), n));
            if (m_utf8.hasError())
                broken("rows packet is not well-formed CBOR");
            return s;
        }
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
        if (r.isUnsignedInteger() || r.isNegativeInteger())
            return integer();
        if (r.isFloat16() || r.isFloat() || r.isDouble())
            return wire::toInt64(QCborValue(floating()), def);
        skip();
        return def;
    }
    double floating()
    {
        double d = 0;
        if (r.isFloat16())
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

    void readFields(RowPacket *p)
    {
        if (!r.isArray())
            fail("rows packet has the wrong shape");
        enterArray("rows packet has the wrong shape", nullptr);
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
            if (!r.isInteger())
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
            p->fields.append(f);
        }
        leave("rows packet has the wrong shape");
    }

    void readRows(RowPacket *p)
    {
        if (!r.isArray())
            fail("rows packet has the wrong shape");
        const qsizetype n = enterArray("rows packet has the wrong shape", nullptr);
        const int width = int(p->fields.size());
        if (n > 0)
            p->rows.reserve(n);
        while (r.hasNext()) {
            if (!r.isArray())
                fail("row width does not match the fields");
            const qsizetype w = enterArray("row width does not match the fields", nullptr);
            if (w >= 0 && w != width)
                fail("row width does not match the fields");
            QVector<QVariant> row(width);
            count(width);
            for (int i = 0; i < width; ++i) {
                if (!r.hasNext())
                    fail("row width does not match the fields");
                row[i] = cell(p->fields[i].type);
            }
            leave("row width does not match the fields");
            p->rows.append(std::move(row));
        }
        leave("rows packet has the wrong shape");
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
            if (r.isUnsignedInteger() || r.isNegativeInteger())
                return QVariant(double(integer()));
            if (r.isFloat16() || r.isFloat() || r.isDouble())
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
            if (r.isUnsignedInteger() || r.isNegativeInteger())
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
        if (r.isFloat16() || r.isFloat() || r.isDouble())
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

    static int digits(const char *s, int n)
    {
        int v = 0;
        for (int i = 0; i < n; ++i) {
            if (s[i] < '0' || s[i] > '9')
                return -1;
            v = v * 10 + (s[i] - '0');
        }
        return v;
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
        const QString s = text();
        const qsizetype n = s.size();
        const char16_t *c = reinterpret_cast<const char16_t *>(s.constData());
        QDate date;
        if (n >= 10 && c[4] == u'-' && c[7] == u'-') {
            const int y = digits(c, 4), m = digits(c + 5, 2), d = digits(c + 8, 2);
            if (y >= 0 && m >= 0 && d >= 0)
                date = QDate(y, m, d);
        }
        if (t == FieldType::Date)
            return date.isValid() ? QVariant(date) : QVariant(s);
        QDateTime dt;
        if (date.isValid() && n == 10) {
            dt = date.startOfDay();
        } else if (date.isValid() && n >= 19 && (c[10] == u' ' || c[10] == u'T') && c[13] == u':' && c[16] == u':') {
            const int h = digits(c + 11, 2), mi = digits(c + 14, 2), se = digits(c + 17, 2);
            const int ms = n >= 23 && c[19] == u'.' ? std::max(0, digits(c + 20, 3)) : 0;
            if (h >= 0 && mi >= 0 && se >= 0) {
                const QTime time(h, mi, se, ms);
                if (time.isValid())
                    dt = QDateTime(date, time);
            }
        }
        if (!dt.isValid())
            dt = QDateTime::fromString(s, Qt::ISODate);
        return dt.isValid() ? QVariant(dt) : QVariant(s);
    }

    static int digits(const char16_t *s, int n)
    {
        int v = 0;
        for (int i = 0; i < n; ++i) {
            if (s[i] < u'0' || s[i] > u'9')
                return -1;
            v = v * 10 + (s[i] - u'0');
        }
        return v;
    }

    QCborStreamReader r;
    const qsizetype m_size;
    std::vector<char> m_buf;
    QStringDecoder m_utf8{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
    const wire::Limits m_lim;
    int m_depth;
    qint64 m_items;
};

} // namespace

std::optional<RowPacket> ReadRowPacket(QByteArrayView cbor, QString *err)
{
    try {
        Reader reader(cbor, kNoLimits, 0, 0);
        return reader.read();
    } catch (const Failure &f) {
        if (err)
            *err = QString::fromLatin1(f.why);
        return std::nullopt;
    }
}

RowsAnswer ReadRowsAnswer(const QByteArray &cbor, const wire::Limits &limits)
{
    RowsAnswer out;
    // The server writes an array of two (0x82), the message type, then the packet up
    // to the end of the frame. The reader keeps the limits as it reads: the array and
    // the type are two items, the packet is at depth 1.
    if (cbor.size() > 2 && quint8(cbor[0]) == 0x82 && quint8(cbor[1]) == quint8(wire::MsgType::GetRecords)) {
        try {
            const QByteArrayView packet = QByteArrayView(cbor).sliced(2);
            Reader reader(packet, limits, 1, 2);
            RowPacket p = reader.read();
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
    out.rows = RowPacket::fromCbor(a.at(1), &out.error);
    return out;
}

} // namespace vendrel
