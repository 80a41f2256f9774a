#include "wire.h"

#include "common/datetext.h"

#include <QBuffer>
#include <QCborStreamReader>
#include <QCborStreamWriter>
#include <QtEndian>
#include <cmath>
#include <limits>

namespace vendrel::wire {

QCborValue variantToCbor(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QCborValue(QCborValue::Null);
    switch (v.typeId()) {
    case QMetaType::QString: return QCborValue(v.toString());
    case QMetaType::Bool: return QCborValue(v.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
        return QCborValue(v.toLongLong());
    case QMetaType::ULongLong: {
        const qulonglong u = v.toULongLong();
        if (u > qulonglong(std::numeric_limits<qint64>::max()))
            return QCborValue(double(u));
        return QCborValue(qint64(u));
    }
    case QMetaType::Double:
    case QMetaType::Float: return QCborValue(v.toDouble());
    case QMetaType::QByteArray: return QCborValue(v.toByteArray());
    case QMetaType::QVariantList: return variantsToCbor(v.toList());
    case QMetaType::QStringList: {
        QCborArray a;
        for (const auto &s : v.toStringList())
            a.append(s);
        return a;
    }
    case QMetaType::QDateTime: return QCborValue(dateTimeText(v.toDateTime()));
    case QMetaType::QDate: return QCborValue(dateText(v.toDate()));
    default: return QCborValue(v.toString());
    }
}

QVariant cborToVariant(const QCborValue &v)
{
    switch (v.type()) {
    case QCborValue::Integer: return QVariant(v.toInteger());
    case QCborValue::Double: return QVariant(v.toDouble());
    case QCborValue::String: return QVariant(v.toString());
    case QCborValue::ByteArray: return QVariant(v.toByteArray());
    case QCborValue::True: return QVariant(true);
    case QCborValue::False: return QVariant(false);
    case QCborValue::Array: return QVariant(cborToVariants(v.toArray()));
    default: return QVariant();
    }
}

QCborArray variantsToCbor(const QVariantList &list)
{
    QCborArray a;
    for (const auto &v : list)
        a.append(variantToCbor(v));
    return a;
}

QVariantList cborToVariants(const QCborArray &a)
{
    QVariantList out;
    out.reserve(a.size());
    for (const auto &v : a)
        out.append(cborToVariant(v));
    return out;
}

namespace {

// Whether two values of an implicitly shared type share their data.
template <typename T>
bool sameData(const QVariant &now, const QVariant &sent)
{
    const T &a = *static_cast<const T *>(now.constData());
    const T &b = *static_cast<const T *>(sent.constData());
    return a.size() == b.size() && a.constData() == b.constData();
}

} // namespace

bool unchangedSince(const QVariant &now, const QVariant &sent)
{
    if (now.metaType() != sent.metaType())
        return false;
    switch (now.typeId()) {
    case QMetaType::UnknownType:
        return true;
    case QMetaType::QString:
        return sameData<QString>(now, sent);
    case QMetaType::QByteArray:
        return sameData<QByteArray>(now, sent);
    case QMetaType::QVariantList:
        return sameData<QVariantList>(now, sent);
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return now == sent && now.isNull() == sent.isNull();
    default:
        return false;
    }
}

QCborArray answerArguments(const QVariantList &now, const QVariantList &sent)
{
    QCborArray a;
    for (qsizetype i = 0; i < now.size(); ++i)
        a.append(i < sent.size() && unchangedSince(now[i], sent[i]) ? QCborValue(QCborSimpleType::Undefined)
                                                                    : variantToCbor(now[i]));
    return a;
}

qint64 toInt64(const QCborValue &v, qint64 def)
{
    if (v.isInteger())
        return v.toInteger();
    if (!v.isDouble())
        return def;
    const double d = v.toDouble();
    if (std::isnan(d))
        return def;
    if (d >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (d <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return qint64(d);
}

namespace {

// variantToCbor written straight to a stream: the same items as that value's toCbor().
void writeVariant(QCborStreamWriter &w, const QVariant &v)
{
    if (!v.isValid() || v.isNull()) {
        w.append(nullptr);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::QString:
        w.append(*static_cast<const QString *>(v.constData()));
        return;
    case QMetaType::Bool:
        w.append(v.toBool());
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
        w.append(qint64(v.toLongLong()));
        return;
    case QMetaType::ULongLong: {
        const qulonglong u = v.toULongLong();
        if (u > qulonglong(std::numeric_limits<qint64>::max()))
            w.append(double(u));
        else
            w.append(qint64(u));
        return;
    }
    case QMetaType::Double:
    case QMetaType::Float:
        w.append(v.toDouble());
        return;
    case QMetaType::QByteArray:
        w.append(*static_cast<const QByteArray *>(v.constData()));
        return;
    case QMetaType::QVariantList: {
        const QVariantList &list = *static_cast<const QVariantList *>(v.constData());
        w.startArray(quint64(list.size()));
        for (const QVariant &item : list)
            writeVariant(w, item);
        w.endArray();
        return;
    }
    case QMetaType::QStringList: {
        const QStringList &list = *static_cast<const QStringList *>(v.constData());
        w.startArray(quint64(list.size()));
        for (const QString &item : list)
            w.append(item);
        w.endArray();
        return;
    }
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        w.append(variantToCbor(v).toString());
        return;
    default:
        w.append(v.toString());
        return;
    }
}

} // namespace

QByteArray encodeInvokeFrame(qint64 dispid, const QVariantList &args, qint64 flags)
{
    QByteArray frame(4, Qt::Uninitialized);
    {
        // After the length prefix (a writer on the array itself would write from its start).
        QBuffer out(&frame);
        out.open(QIODevice::WriteOnly | QIODevice::Append);
        QCborStreamWriter w(&out);
        w.startArray(4);
        w.append(qint64(MsgType::Invoke));
        w.append(dispid);
        w.startArray(quint64(args.size()));
        for (const QVariant &v : args)
            writeVariant(w, v);
        w.endArray();
        w.append(flags);
        w.endArray();
    }
    qToBigEndian<quint32>(quint32(frame.size() - 4), frame.data());
    return frame;
}

QByteArray encodeFrame(const QCborValue &msg)
{
    QByteArray body = msg.toCbor();
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(body.size()), frame.data());
    frame.append(body);
    return frame;
}

namespace {
// Walks one item; returns false with err set when it breaks a limit or is malformed.
bool walk(QCborStreamReader &r, int depth, qint64 &items, const Limits &lim, QString &err)
{
    if (++items > lim.maxItems) {
        err = QStringLiteral("too many items");
        return false;
    }
    if (r.isTag()) {
        // Tags are not part of our messages.
        err = QStringLiteral("tags are not accepted");
        return false;
    }
    if (r.isArray() || r.isMap()) {
        if (depth >= lim.maxDepth) {
            err = QStringLiteral("nesting too deep");
            return false;
        }
        const bool isMap = r.isMap();
        if (r.isLengthKnown()) {
            const quint64 len = r.length();
            if (len > quint64(lim.maxItems)) {
                err = QStringLiteral("container too long");
                return false;
            }
        }
        if (!r.enterContainer()) {
            err = QStringLiteral("malformed container");
            return false;
        }
        while (r.lastError() == QCborError::NoError && r.hasNext()) {
            if (!walk(r, depth + 1, items, lim, err))
                return false;
            if (isMap && !walk(r, depth + 1, items, lim, err))
                return false;
        }
        if (r.lastError() != QCborError::NoError) {
            err = r.lastError().toString();
            return false;
        }
        if (!r.leaveContainer()) {
            err = QStringLiteral("malformed container");
            return false;
        }
        return true;
    }
    if (r.type() == QCborStreamReader::Invalid) {
        err = r.lastError() != QCborError::NoError ? r.lastError().toString() : QStringLiteral("invalid item");
        return false;
    }
    if (!r.next()) {
        err = r.lastError().toString();
        return false;
    }
    return true;
}
} // namespace

namespace {

// readInvoke's reader: every item counted and every container's depth and length held
// to the limits as walk() holds them; false leaves the frame to the tree.
class InvokeReader {
public:
    InvokeReader(const QByteArray &cbor, const Limits &limits) : m_r(cbor), m_lim(limits) {}

    std::optional<InvokeCall> read(qsizetype size)
    {
        InvokeCall call;
        if (!counted() || !m_r.isArray() || !m_r.isLengthKnown() || (m_r.length() != 3 && m_r.length() != 4))
            return std::nullopt;
        const bool flags = m_r.length() == 4;
        if (!m_r.enterContainer())
            return std::nullopt;
        qint64 type = 0;
        if (!integer(type) || type != qint64(MsgType::Invoke) || !integer(call.dispid))
            return std::nullopt;
        if (!counted() || !m_r.isArray() || !list(1, call.args))
            return std::nullopt;
        if (flags && !integer(call.flags))
            return std::nullopt;
        if (m_r.hasNext() || !m_r.leaveContainer() || m_r.lastError() != QCborError::NoError ||
            m_r.currentOffset() != size)
            return std::nullopt;
        return call;
    }

private:
    bool counted() { return ++m_items <= m_lim.maxItems && m_r.lastError() == QCborError::NoError && m_r.hasNext(); }

    // The next item of the message's array, counted, as a whole number.
    bool integer(qint64 &out) { return counted() && readInteger(out); }

    // The item under the reader as a whole number of 64 bits.
    bool readInteger(qint64 &out)
    {
        if (m_r.isUnsignedInteger()) {
            const quint64 u = m_r.toUnsignedInteger();
            if (u > quint64(std::numeric_limits<qint64>::max()))
                return false;
            out = qint64(u);
        } else if (m_r.isNegativeInteger()) {
            // The value is -n; n is 0 for -2^64, which no 64-bit integer holds.
            const quint64 n = quint64(m_r.toNegativeInteger());
            if (n == 0 || n > quint64(std::numeric_limits<qint64>::max()) + 1)
                return false;
            out = qint64(0 - n);
        } else {
            return false;
        }
        return m_r.next();
    }

    // An array (the reader on it, counted) into a list, its items as cborToVariant
    // gives them.
    bool list(int depth, QVariantList &out)
    {
        if (depth >= m_lim.maxDepth || (m_r.isLengthKnown() && m_r.length() > quint64(m_lim.maxItems)))
            return false;
        if (m_r.isLengthKnown())
            out.reserve(qsizetype(m_r.length()));
        if (!m_r.enterContainer())
            return false;
        while (m_r.lastError() == QCborError::NoError && m_r.hasNext()) {
            if (++m_items > m_lim.maxItems)
                return false;
            QVariant v;
            if (!value(depth + 1, v))
                return false;
            out.append(std::move(v));
        }
        return m_r.lastError() == QCborError::NoError && m_r.leaveContainer();
    }

    // A text or byte string read whole, chunk by chunk (read gives the next chunk).
    template <typename Read, typename Whole> static bool chunks(const Read &read, Whole &out)
    {
        for (auto chunk = read(); chunk.status != QCborStreamReader::EndOfString; chunk = read()) {
            if (chunk.status != QCborStreamReader::Ok)
                return false;
            out += chunk.data;
        }
        return true;
    }
    // A text or byte string read whole into out.
    template <typename Whole, typename Read> static bool chunked(const Read &read, QVariant &out)
    {
        Whole whole;
        if (!chunks(read, whole))
            return false;
        out = QVariant(std::move(whole));
        return true;
    }

    bool value(int depth, QVariant &out)
    {
        switch (m_r.type()) {
        case QCborStreamReader::UnsignedInteger:
        case QCborStreamReader::NegativeInteger: {
            qint64 n = 0;
            if (!readInteger(n))
                return false;
            out = QVariant(n);
            return true;
        }
        case QCborStreamReader::String:
            return chunked<QString>([this] { return m_r.readString(); }, out);
        case QCborStreamReader::ByteArray:
            return chunked<QByteArray>([this] { return m_r.readByteArray(); }, out);
        case QCborStreamReader::Array: {
            QVariantList items;
            if (!list(depth, items))
                return false;
            out = QVariant(std::move(items));
            return true;
        }
        case QCborStreamReader::SimpleType:
            if (m_r.isTrue() || m_r.isFalse())
                out = QVariant(m_r.isTrue());
            else
                out = QVariant();
            return m_r.next();
        case QCborStreamReader::Float16:
            out = QVariant(double(m_r.toFloat16()));
            return m_r.next();
        case QCborStreamReader::Float:
            out = QVariant(double(m_r.toFloat()));
            return m_r.next();
        case QCborStreamReader::Double:
            out = QVariant(m_r.toDouble());
            return m_r.next();
        default:
            return false; // maps, tags, anything malformed
        }
    }

    QCborStreamReader m_r;
    const Limits &m_lim;
    qint64 m_items = 0;
};

} // namespace

std::optional<InvokeCall> readInvoke(const QByteArray &cbor, const Limits &limits)
{
    if (cbor.isEmpty())
        return std::nullopt;
    return InvokeReader(cbor, limits).read(cbor.size());
}

std::optional<QString> validateCbor(const QByteArray &cbor, const Limits &limits)
{
    if (cbor.isEmpty())
        return QStringLiteral("empty message");
    QCborStreamReader r(cbor);
    qint64 items = 0;
    QString err;
    if (!walk(r, 0, items, limits, err))
        return err.isEmpty() ? QStringLiteral("malformed message") : err;
    if (r.lastError() != QCborError::NoError)
        return r.lastError().toString();
    if (r.currentOffset() != cbor.size())
        return QStringLiteral("trailing bytes after the message");
    return std::nullopt;
}

qint64 FrameReader::wholeFrame(Status &st, QString &error) const
{
    st = Status::NeedMore;
    const qsizetype avail = m_buf.size() - m_pos;
    if (avail < 4)
        return -1;
    const quint32 len = qFromBigEndian<quint32>(m_buf.constData() + m_pos);
    if (qint64(len) > m_limits.maxFrame) {
        error = QStringLiteral("frame too large: %1 bytes").arg(len);
        st = Status::Error;
        return -1;
    }
    if (avail - 4 < qsizetype(len))
        return -1;
    st = Status::Message;
    return len;
}

void FrameReader::consume(qsizetype frameLength)
{
    m_pos += 4 + frameLength;
    if (m_pos == m_buf.size()) {
        m_buf.clear();
        m_pos = 0;
    } else if (m_pos > 1024 * 1024 && m_pos > m_buf.size() / 2) {
        m_buf.remove(0, m_pos);
        m_pos = 0;
    }
}

FrameReader::Status FrameReader::next(QCborValue &msg, QString &error)
{
    Status st;
    const qint64 len = wholeFrame(st, error);
    if (st != Status::Message)
        return st;
    const QByteArray body = QByteArray::fromRawData(m_buf.constData() + m_pos + 4, qsizetype(len));
    if (auto err = decodeMessage(body, m_limits, msg)) {
        error = *err;
        return Status::Error;
    }
    consume(qsizetype(len));
    return Status::Message;
}

FrameReader::Status FrameReader::nextFrame(QByteArray &cbor, QString &error)
{
    Status st;
    const qint64 len = wholeFrame(st, error);
    if (st != Status::Message)
        return st;
    cbor = QByteArray(m_buf.constData() + m_pos + 4, qsizetype(len));
    consume(qsizetype(len));
    return Status::Message;
}

std::optional<QString> decodeMessage(const QByteArray &cbor, const Limits &limits, QCborValue &msg)
{
    if (auto err = validateCbor(cbor, limits))
        return err;
    QCborParserError perr;
    msg = QCborValue::fromCbor(cbor, &perr);
    if (perr.error != QCborError::NoError)
        return perr.errorString();
    return std::nullopt;
}

QCborValue faultMessage(const QString &text)
{
    return QCborArray{int(MsgType::Fault), text};
}

} // namespace vendrel::wire
