/*
 * Values and messages are turned into CBOR and back, each message framed by a four-byte big-endian
 * length. There are two routes: through Qt's CBOR tree, and straight over the bytes for calls and
 * their answers; both must give the same result for the same value. FrameReader cuts whole frames
 * from its buffer, and decodeMessage holds a message to the limits before it builds the tree.
 * readInvoke tries the direct route first and leaves to the tree whatever it does not take. An
 * answer marks arguments that did not change as undefined instead of repeating them.
 */
#include "wire.h"

#include "common/cborbytes.h"
#include "common/datetext.h"

#include <QCborStreamReader>
#include <QStringDecoder>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <limits>

namespace vendrel::wire {

// writeVariant repeats these cases for the direct route; a type treated differently here must be
// changed there too, or the same value would travel in two forms.
QCborValue variantToCbor(const QVariant &v)
{
    // A variant that has a type but was given no value is null as well, and goes as Null rather
    // than as that type's zero or empty value.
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
        // A CBOR integer is held as a qint64 here, so a larger number goes as a double and loses
        // its low digits: 2^64 - 1 arrives as 2^64.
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
    // Dates travel as plain text and cborToVariant does not turn them back, so the receiver gets a
    // string.
    case QMetaType::QDateTime: return QCborValue(dateTimeText(v.toDateTime()));
    case QMetaType::QDate: return QCborValue(dateText(v.toDate()));
    default: return QCborValue(v.toString());
    }
}

QVariant cborToVariant(const QCborValue &v)
{
    switch (v.type()) {
    // The width of the integer is not kept: an Int or a UShort comes back as a qint64.
    case QCborValue::Integer: return QVariant(v.toInteger());
    case QCborValue::Double: return QVariant(v.toDouble());
    case QCborValue::String: return QVariant(v.toString());
    case QCborValue::ByteArray: return QVariant(v.toByteArray());
    case QCborValue::True: return QVariant(true);
    case QCborValue::False: return QVariant(false);
    case QCborValue::Array: return QVariant(cborToVariants(v.toArray()));
    // Null, Undefined and maps all become an invalid variant. Whoever must tell an unchanged
    // argument (Undefined) from a null one has to look at the CBOR value before this conversion.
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
    // The casts check nothing: both variants must already be known to hold a T, which
    // unchangedSince makes sure of by comparing the types first.
    const T &a = *static_cast<const T *>(now.constData());
    const T &b = *static_cast<const T *>(sent.constData());
    // A shared buffer is detached before it is written to, so the same address and size mean the
    // same content as long as sent still holds its share. An equal text built anew counts as
    // changed.
    return a.size() == b.size() && a.constData() == b.constData();
}

} // namespace

// A false answer costs only the bytes of sending the value again, while a wrong true would leave
// the other side with an old value. So doubt is settled as changed, and long contents are told by
// address rather than compared.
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
        // A null Int and a 0 travel differently, as Null and as 0, so being null is compared
        // beside the value.
        return now == sent && now.isNull() == sent.isNull();
    default:
        // Dates, string lists and other types are not compared and are sent in full.
        return false;
    }
}

QCborArray answerArguments(const QVariantList &now, const QVariantList &sent)
{
    QCborArray a;
    // An argument beyond the end of sent has nothing to be compared with and is written out: with
    // three now and two sent, the third goes in full.
    for (qsizetype i = 0; i < now.size(); ++i)
        a.append(i < sent.size() && unchangedSince(now[i], sent[i]) ? QCborValue(QCborSimpleType::Undefined)
                                                                    : variantToCbor(now[i]));
    return a;
}

qint64 rowsRequestBound(const QCborArray &request)
{
    // A request too short to have this item gives Undefined here, which ends as -1 just like a
    // negative or non-integer bound.
    const QCborValue v = request.at(2);
    return v.isInteger() && v.toInteger() >= 0 ? v.toInteger() : -1;
}

qint64 toInt64(const QCborValue &v, qint64 def)
{
    if (v.isInteger())
        return v.toInteger();
    if (!v.isDouble())
        return def;
    const double d = v.toDouble();
    // NaN fails both comparisons below and would reach the cast, whose result is undefined for it.
    if (std::isnan(d))
        return def;
    // Casting a double outside the range of qint64 is undefined, so the ends are clamped a little
    // inside it (the maximum is about 9.223e18). Hence 9.21e18 gives the maximum although it would
    // fit; 1.9 is cut to 1.
    if (d >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (d <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return qint64(d);
}

namespace {

// variantToCbor written straight as bytes: the same items as that value's toCbor().
void writeVariant(CborBytes &w, const QVariant &v)
{
    if (!v.isValid() || v.isNull()) {
        w.null();
        return;
    }
    switch (v.typeId()) {
    case QMetaType::QString:
        // The text is read where the variant holds it, without a copy; the cast is right only
        // because this case has fixed the type.
        w.text(*static_cast<const QString *>(v.constData()));
        return;
    case QMetaType::Bool:
        w.boolean(v.toBool());
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
        w.integer(qint64(v.toLongLong()));
        return;
    case QMetaType::ULongLong: {
        const qulonglong u = v.toULongLong();
        if (u > qulonglong(std::numeric_limits<qint64>::max()))
            w.real(double(u));
        else
            w.integer(qint64(u));
        return;
    }
    case QMetaType::Double:
    case QMetaType::Float:
        w.real(v.toDouble());
        return;
    case QMetaType::QByteArray:
        w.bytes(*static_cast<const QByteArray *>(v.constData()));
        return;
    case QMetaType::QVariantList: {
        const QVariantList &list = *static_cast<const QVariantList *>(v.constData());
        // Major type 4 is an array. The head promises a count, so exactly that many items must
        // follow or the rest of the message is misread.
        w.head(4, quint64(list.size()));
        for (const QVariant &item : list)
            writeVariant(w, item);
        return;
    }
    case QMetaType::QStringList: {
        const QStringList &list = *static_cast<const QStringList *>(v.constData());
        w.head(4, quint64(list.size()));
        for (const QString &item : list)
            w.text(item);
        return;
    }
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        // The text is taken from variantToCbor so that the form of a date is settled in one place
        // for both routes.
        w.text(variantToCbor(v).toString());
        return;
    default:
        w.text(v.toString());
        return;
    }
}

// A frame whose message `write` writes after the length prefix; the prefix filled in.
template <typename Write> QByteArray writtenFrame(const Write &write)
{
    // Room for the prefix comes first, since the length is known only once the message is written:
    // ten bytes of message make a frame of 14 and a prefix of 00 00 00 0A. The inner block ends w
    // before the size is taken, so whatever it does on destruction is counted.
    QByteArray frame(4, Qt::Uninitialized);
    {
        CborBytes w(frame);
        write(w);
    }
    qToBigEndian<quint32>(quint32(frame.size() - 4), frame.data());
    return frame;
}

} // namespace

QByteArray encodeInvokeFrame(qint64 dispid, const QVariantList &args, qint64 flags, const QByteArray &key)
{
    const bool keyed = !key.isEmpty();
    return writtenFrame([&](CborBytes &w) {
        // The items are type, dispid, arguments, flags and, in a keyed call, the key; the count
        // must match what is written below.
        w.head(4, keyed ? 5 : 4);
        w.integer(qint64(MsgType::Invoke));
        w.integer(dispid);
        w.head(4, quint64(args.size()));
        for (const QVariant &v : args)
            writeVariant(w, v);
        // The bit is set or cleared by the presence of the key, whatever the caller passed in
        // flags, because readInvoke does not take a call whose flags and item count disagree.
        w.integer(keyed ? flags | CarriesKey : flags & ~qint64(CarriesKey));
        if (keyed)
            w.bytes(key);
    });
}

// An empty result means the call carries no key; nullopt means its flags announce one but the
// fifth item is not a byte string of the required length. The caller has to keep the two apart.
std::optional<QByteArray> callKey(const QCborArray &call)
{
    if ((toInt64(call.at(3)) & CarriesKey) == 0)
        return QByteArray();
    const QCborValue key = call.at(4);
    if (!key.isByteArray() || key.toByteArray().size() != kRequestKeyBytes)
        return std::nullopt;
    return key.toByteArray();
}

QByteArray encodeAnswerFrame(qint64 status, const QVariantList &now, const QVariantList *sent)
{
    return writtenFrame([&](CborBytes &w) {
        w.head(4, 3);
        w.integer(qint64(MsgType::Invoke));
        w.integer(status);
        w.head(4, quint64(now.size()));
        for (qsizetype i = 0; i < now.size(); ++i) {
            // The same choice as in answerArguments, written as bytes. With sent null every value
            // is written; a value that is itself null goes as Null and so is not mistaken for an
            // unchanged one.
            if (sent && i < sent->size() && unchangedSince(now[i], (*sent)[i]))
                w.undefined();
            else
                writeVariant(w, now[i]);
        }
    });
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
    // The count runs through the whole message, containers included: [1, [2, 3]] is five items. It
    // is passed by reference so that nested calls add to the same total.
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
        // The outermost item is at depth 0, so a limit of 1 allows a flat array and nothing nested
        // in it. The test comes before the recursion and thereby bounds the stack.
        if (depth >= lim.maxDepth) {
            err = QStringLiteral("nesting too deep");
            return false;
        }
        const bool isMap = r.isMap();
        if (r.isLengthKnown()) {
            const quint64 len = r.length();
            // A few bytes can announce an enormous length, so it is refused before the container
            // is entered. A container of unknown length is held by the item count alone.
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
            // In a map the first walk took the key and this one takes its value, so a pair counts
            // as two items.
            if (isMap && !walk(r, depth + 1, items, lim, err))
                return false;
        }
        // The loop ends on an error as well as at the container's end; only this test tells them
        // apart.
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

// readInvoke's reader, straight over the frame's bytes: every item counted and every
// container's depth and length held to the limits as walk() holds them; false leaves
// the frame to the tree. (Qt's stream reader reads a text twice, once to decode it and
// once to pass it; a bill's rows are thousands of texts.)
class InvokeReader {
public:
    // The reader keeps pointers into cbor and a reference to limits, so both must outlive it.
    InvokeReader(const QByteArray &cbor, const Limits &limits)
        : m_p(reinterpret_cast<const quint8 *>(cbor.constData())), m_end(m_p + cbor.size()), m_lim(limits)
    {
    }

    std::optional<InvokeCall> read()
    {
        InvokeCall call;
        Head h;
        // Three to five items are taken: type, dispid and arguments, then flags from four on and
        // the key as the fifth.
        if (!counted() || !head(h) || h.major != 4 || h.indefinite || h.arg < 3 || h.arg > 5)
            return std::nullopt;
        const bool flags = h.arg >= 4;
        const bool keyed = h.arg == 5;
        qint64 type = 0;
        if (!integer(type) || type != qint64(MsgType::Invoke) || !integer(call.dispid))
            return std::nullopt;
        // The message's own array is at depth 0 as in walk, so the argument list is at depth 1 and
        // a list among the arguments at depth 2.
        if (!counted() || !head(h) || h.major != 4 || !list(1, h, call.args))
            return std::nullopt;
        if (flags && !integer(call.flags))
            return std::nullopt;
        // The key is there exactly when the flags say so; the tree judges anything else.
        if (keyed != ((call.flags & CarriesKey) != 0))
            return std::nullopt;
        if (keyed && (!counted() || !head(h) || h.major != 2 || h.indefinite || h.arg != quint64(kRequestKeyBytes) ||
                      h.arg > quint64(m_end - m_p)))
            return std::nullopt;
        if (keyed) {
            // The key is copied, so the call does not depend on the frame's bytes afterwards.
            call.key = QByteArray(reinterpret_cast<const char *>(m_p), qsizetype(h.arg));
            m_p += h.arg;
        }
        // Bytes left over mean more than one item in the frame, which validateCbor refuses with a
        // reason.
        if (m_p != m_end)
            return std::nullopt;
        return call;
    }

private:
    using Head = CborHead;

    // Besides counting, this makes sure that at least one byte is left for the item's head.
    bool counted() { return ++m_items <= m_lim.maxItems && m_p < m_end; }

    // The head of the item at the reader's place, the place moved past it.
    bool head(Head &h)
    {
        if (!readCborHead(m_p, m_end, h))
            return false;
        m_p = h.content;
        return true;
    }

    // The next item of the message's array, counted, as a whole number.
    bool integer(qint64 &out)
    {
        Head h;
        return counted() && head(h) && cborInteger(h, out);
    }

    // Where an indefinite item stands: at its break (read), at the next of its parts,
    // or cut short.
    enum class Indefinite { Ended, More, CutShort };
    // Only the break is consumed; on More the place stays at the head of the next part, which the
    // caller then reads.
    Indefinite indefiniteGoesOn()
    {
        if (m_p >= m_end)
            return Indefinite::CutShort;
        if (*m_p != 0xff)
            return Indefinite::More;
        ++m_p;
        return Indefinite::Ended;
    }

    // The items of the array whose head is h into out, as cborToVariant gives them.
    bool list(int depth, const Head &h, QVariantList &out)
    {
        if (depth >= m_lim.maxDepth)
            return false;
        const auto item = [&] {
            QVariant v;
            if (++m_items > m_lim.maxItems || !value(depth + 1, v))
                return false;
            out.append(std::move(v));
            return true;
        };
        if (!h.indefinite) {
            // Every item takes a byte at least.
            if (h.arg > quint64(m_lim.maxItems) || h.arg > quint64(m_end - m_p))
                return false;
            // Both checks above come before this reservation: a head announcing a million items
            // with ten bytes left is turned away without taking memory for them.
            out.reserve(qsizetype(h.arg));
            for (quint64 i = 0; i < h.arg; ++i)
                if (!item())
                    return false;
            return true;
        }
        for (;;) {
            switch (indefiniteGoesOn()) {
            case Indefinite::Ended:
                return true;
            case Indefinite::CutShort:
                return false;
            case Indefinite::More:
                if (!item())
                    return false;
                break;
            }
        }
    }

    // The bytes of a string whose head is h (of major type 2 or 3), whole: in place
    // when it comes in one piece, otherwise joined in joined.
    bool stringBytes(const Head &h, QByteArrayView &bytes, QByteArray &joined)
    {
        if (!h.indefinite) {
            if (h.arg > quint64(m_end - m_p))
                return false;
            // The view points into the frame, or below into joined, so the caller must be done
            // with it before either goes or is moved from.
            bytes = QByteArrayView(reinterpret_cast<const char *>(m_p), qsizetype(h.arg));
            m_p += h.arg;
            return true;
        }
        for (;;) {
            switch (indefiniteGoesOn()) {
            case Indefinite::Ended:
                bytes = joined;
                return true;
            case Indefinite::CutShort:
                return false;
            case Indefinite::More:
                break;
            }
            Head chunk;
            if (!head(chunk) || chunk.major != h.major || chunk.indefinite || chunk.arg > quint64(m_end - m_p))
                return false;
            // A text's chunks are each whole characters.
            if (h.major == 3 && !validUtf8(QByteArrayView(reinterpret_cast<const char *>(m_p), qsizetype(chunk.arg))))
                return false;
            joined.append(reinterpret_cast<const char *>(m_p), qsizetype(chunk.arg));
            m_p += chunk.arg;
        }
    }
    bool validUtf8(QByteArrayView bytes)
    {
        (void)m_utf8.decode(bytes);
        return !m_utf8.hasError();
    }

    // The result must be what cborToVariant gives for the same item. A false gives up the whole
    // call, not just this value, and leaves it to the tree.
    bool value(int depth, QVariant &out)
    {
        Head h;
        if (!head(h))
            return false;
        switch (h.major) {
        case 0:
        case 1: {
            qint64 n = 0;
            if (!cborInteger(h, n))
                return false;
            out = QVariant(n);
            return true;
        }
        case 2:
        case 3: {
            QByteArrayView bytes;
            QByteArray joined;
            if (!stringBytes(h, bytes, joined))
                return false;
            // An empty one is null, as the tree gives it.
            if (h.major == 2) {
                // With content present, joined is empty only when the string came in one piece;
                // those bytes still lie in the frame and are copied out. Joined chunks are already
                // the reader's own and can be moved.
                out = QVariant(bytes.isEmpty()    ? QByteArray()
                               : joined.isEmpty() ? bytes.toByteArray()
                                                  : std::move(joined));
                return true;
            }
            if (bytes.isEmpty()) {
                out = QVariant(QString());
                return true;
            }
            QString s = m_utf8.decode(bytes);
            if (m_utf8.hasError())
                return false;
            out = QVariant(std::move(s));
            return true;
        }
        case 4: {
            QVariantList items;
            // The caller has raised depth already, so it is handed on unchanged.
            if (!list(depth, h, items))
                return false;
            out = QVariant(std::move(items));
            return true;
        }
        case 7:
            return simple(h, out);
        default:
            return false; // maps, tags
        }
    }

    bool simple(const Head &h, QVariant &out)
    {
        switch (h.info) {
        case 20:
            out = QVariant(false);
            return true;
        case 21:
            out = QVariant(true);
            return true;
        case 24: // a simple value in the next byte: below 32 is not well-formed
            if (h.arg < 32)
                return false;
            // A simple value without a meaning here becomes an invalid variant, as in the default
            // of cborToVariant.
            out = QVariant();
            return true;
        case 25: { // half precision: sign, 5 bits of exponent, 10 of fraction
            const int exponent = int(h.arg >> 10) & 0x1f;
            const int fraction = int(h.arg) & 0x3ff;
            // A normal number has an unwritten leading 1, which is the 1024: 0x3C00 has exponent
            // 15 and fraction 0, so 1024 * 2^-10 = 1. Exponent 0 has no such 1 (0x0001 is 2^-24),
            // and 31 stands for infinity or NaN. The sign is applied afterwards: 0xC000 gives -2.
            const double v = exponent == 0    ? std::ldexp(fraction, -24)
                             : exponent != 31 ? std::ldexp(fraction + 1024, exponent - 25)
                             : fraction == 0  ? std::numeric_limits<double>::infinity()
                                              : std::numeric_limits<double>::quiet_NaN();
            out = QVariant(h.arg & 0x8000 ? -v : v);
            return true;
        }
        case 26: {
            const quint32 bits = quint32(h.arg);
            float f;
            // The bits are copied, not converted: 0x3FC00000 becomes 1.5, where a numeric cast
            // would give 1069547520. Reading them through a float pointer would break the aliasing
            // rules.
            std::memcpy(&f, &bits, sizeof bits);
            out = QVariant(double(f));
            return true;
        }
        case 27: {
            double d;
            std::memcpy(&d, &h.arg, sizeof d);
            out = QVariant(d);
            return true;
        }
        default:
            out = QVariant(); // null, undefined, the other simple values
            return true;
        }
    }

    // A string's length is compared with m_end - m_p before m_p moves over it. Subtracting instead
    // of adding to m_p keeps a huge length from overflowing the pointer.
    const quint8 *m_p;
    const quint8 *m_end;
    const Limits &m_lim;
    // Counts as walk does, so that both routes draw the limit at the same place: a call with two
    // plain arguments and flags is seven items, the two arrays included.
    qint64 m_items = 0;
    // Stateless: an error in one text says nothing of the next. A leading byte-order
    // mark is a character of the text, as the tree keeps it.
    QStringDecoder m_utf8{QStringDecoder::Utf8,
                          QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};
};

} // namespace

// A nullopt does not say that the message is bad, only that this reader does not take it;
// decodeMessage then decides and gives the reason.
std::optional<InvokeCall> readInvoke(const QByteArray &cbor, const Limits &limits)
{
    if (cbor.isEmpty())
        return std::nullopt;
    return InvokeReader(cbor, limits).read();
}

// Here nullopt means that the message passed and a text is the reason it did not, the reverse of
// readInvoke, where nullopt is giving up.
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
    // walk reads a single item, so anything behind it would otherwise go unnoticed.
    if (r.currentOffset() != cbor.size())
        return QStringLiteral("trailing bytes after the message");
    return std::nullopt;
}

// Nothing is moved here: the same frame is found again until consume is called. The length
// excludes the prefix, and 0 is a whole frame with an empty message; -1 comes with NeedMore or
// Error.
qint64 FrameReader::wholeFrame(Status &st, QString &error) const
{
    st = Status::NeedMore;
    const qsizetype avail = m_buf.size() - m_pos;
    if (avail < 4)
        return -1;
    const quint32 len = qFromBigEndian<quint32>(m_buf.constData() + m_pos);
    // The length is judged as soon as the prefix is there, so that an oversized frame is refused
    // without waiting for its body to gather in the buffer.
    if (qint64(len) > m_limits.maxFrame) {
        error = QStringLiteral("frame too large: %1 bytes").arg(len);
        st = Status::Error;
        return -1;
    }
    // With a prefix of 10, 13 bytes at hand are too few and 14 are enough. The earlier test for
    // four bytes keeps the difference from going negative.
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
        // Removing the read part moves all that follows it. Waiting until it is over 1 MiB and
        // more than half of the buffer means that less is moved than is dropped, instead of
        // shifting the rest after every small frame.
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
    // This array borrows the buffer's memory without a copy, so decoding must be finished before
    // consume clears or shifts that buffer.
    const QByteArray body = QByteArray::fromRawData(m_buf.constData() + m_pos + 4, qsizetype(len));
    if (auto err = decodeMessage(body, m_limits, msg)) {
        error = *err;
        // The frame is not consumed, so another call would meet the same bad message again.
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
    // A real copy, because cbor is used after consume has changed the buffer. Only the frame's
    // length has been checked; the content is still to be judged by readInvoke or decodeMessage.
    cbor = QByteArray(m_buf.constData() + m_pos + 4, qsizetype(len));
    consume(qsizetype(len));
    return Status::Message;
}

std::optional<QString> decodeMessage(const QByteArray &cbor, const Limits &limits, QCborValue &msg)
{
    // The limits are applied before the tree is built, as fromCbor knows nothing of them. On a
    // refusal msg keeps its former value.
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
    // This is the bare message; it still needs encodeFrame to get its length prefix.
    return QCborArray{int(MsgType::Fault), text};
}

} // namespace vendrel::wire
