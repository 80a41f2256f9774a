// The wire format between client and server: 4-byte big-endian length, then one CBOR
// message. See docs/wire.md for the messages.
#pragma once

#include <QByteArray>
#include <QCborArray>
#include <QCborValue>
#include <QString>
#include <QVariant>
#include <optional>

namespace vendrel::wire {

enum class MsgType : int {
    Fault = 0,           // [0, text]                       server -> client
    CreateObject = 1,    // [1, progId or clsid]  -> [1]
    Invoke = 2,          // [2, dispid, [args], flags?, key?] -> [2, status, [args]]
    ProviderNames = 3,   // [3]                   -> [3, [names]]
    GetRecords = 4,      // [4, provider, most rows?] -> [4, rowpacket]
    ProviderCommand = 5, // [5, provider, kind, payload] -> always a fault (refused)
};

struct Limits {
    qint64 maxFrame = 64ll * 1024 * 1024; // bytes of one CBOR message
    int maxDepth = 16;                    // nesting of arrays and maps
    qint64 maxItems = 16ll * 1024 * 1024; // items in one message, all containers together
};

// The items one request may hold, all containers together: far fewer than an answer
// may (a list's rows), since every item of a call becomes a value on the worker that
// runs it, a cost many times its bytes (an empty text is one byte on the wire and a
// value of 32 to 115 bytes in memory). The client's largest calls, a bill's save with
// its rows, hold a small part of it (docs/wire.md).
constexpr qint64 kMaxRequestItems = 1024 * 1024;

// Bytes of a message kept beyond a file's own for the rest of the call or answer that
// carries it (its other arguments, the message's envelope).
constexpr qint64 kRoomBesideFile = 1024 * 1024;
// The largest file one message carries: a stored file larger than this could neither
// be sent nor fetched again.
constexpr qint64 largestFile(const Limits &limits = {}) { return limits.maxFrame - kRoomBesideFile; }

// Variant <-> CBOR. Variants are: null, text, integer, real, bool, bytes, arrays of these.
QCborValue variantToCbor(const QVariant &v);
QVariant cborToVariant(const QCborValue &v);
QCborArray variantsToCbor(const QVariantList &list);
QVariantList cborToVariants(const QCborArray &a);

// Flags of a call ([2, dispid, [args], flags]; absent: none).
enum InvokeFlag : qint64 {
    // The caller keeps what it sent: an argument that the call leaves as it came may be
    // answered as undefined instead of sent back (a bill's rows are not echoed).
    KeepsUnchangedArguments = 1,
    // The caller reads the rows the call left on "DSPClt" right after its answer: a call
    // that answers status 0 is followed, in the same write, by the frame a rows request
    // [4, "DSPClt"] would answer; any other answer (a failure status, a fault) by
    // nothing. A list page costs one request and one hand-over instead of two.
    BringsItsRows = 2,
    // The call carries its request key as the message's fifth element, a byte string of
    // kRequestKeyBytes: a call sent again with the key of one that was carried out
    // answers what that one answered and is not carried out twice (docs/wire.md).
    CarriesKey = 4,
};

// The length of a call's request key: random bytes, new for every call the caller
// has not sent before.
constexpr qsizetype kRequestKeyBytes = 16;
// The key of a call message [2, dispid, [args], flags, key]: empty when its flags do
// not say it carries one (anything after the flags is then ignored, as ever); nothing
// when they do and the fifth element is not a byte string of kRequestKeyBytes.
std::optional<QByteArray> callKey(const QCborArray &call);

// Whether `now` is still the very value `sent` was (a copy of it, not detached since):
// texts, bytes and lists by their shared data, scalars by value. False when unsure.
bool unchangedSince(const QVariant &now, const QVariant &sent);
// The arguments of an answer: each as variantToCbor gives it, or undefined where the
// call left it as it was sent (unchangedSince) and the caller keeps its own.
QCborArray answerArguments(const QVariantList &now, const QVariantList &sent);

// The integer in v: integers as they are, reals truncated and clamped to the range
// (Qt's own conversion is undefined for reals out of range), anything else def.
qint64 toInt64(const QCborValue &v, qint64 def = 0);

// The most rows a rows request [4, provider, most rows] asks for: its third element, an
// integer of 0 or more; -1 (every row) when it is absent or anything else, as an older
// client sends it. A reader that asks for one row more than it can use learns whether
// the provider holds more without reading them.
qint64 rowsRequestBound(const QCborArray &request);

// One frame: length prefix + CBOR bytes of msg.
QByteArray encodeFrame(const QCborValue &msg);
// The frame of a call, [2, dispid, [args], flags], written straight from the arguments:
// the same bytes as encodeFrame of that message with variantsToCbor(args), without the
// tree between (a bill's rows are thousands of texts). With a key (kRequestKeyBytes)
// the message is [2, dispid, [args], flags | CarriesKey, key], the key its last bytes.
QByteArray encodeInvokeFrame(qint64 dispid, const QVariantList &args, qint64 flags, const QByteArray &key = {});
// The frame of a call's answer, [2, status, [args]], written straight from the
// arguments: the same bytes as encodeFrame of that message with answerArguments(now,
// *sent), or with variantsToCbor(now) when sent is null.
QByteArray encodeAnswerFrame(qint64 status, const QVariantList &now, const QVariantList *sent);

// A call read straight from its frame's bytes into its arguments: what decodeMessage
// and then cborToVariants would give for [2, dispid, [args], flags, key] (flags
// optional, dispid and flags integers; the key there exactly when the flags say
// CarriesKey, a byte string of kRequestKeyBytes). Nothing for any other message, for a
// frame decodeMessage would refuse, and for what this reader leaves to the tree (maps,
// tags, integers beyond 64 bits, a key of the wrong kind or length): decode those as a
// whole, which gives their answer or fault.
struct InvokeCall {
    qint64 dispid = 0;
    QVariantList args;
    qint64 flags = 0;
    QByteArray key; // empty: the call carries none
};
std::optional<InvokeCall> readInvoke(const QByteArray &cbor, const Limits &limits);

// Checks that a CBOR byte string is one well-formed item within the limits
// (depth, item count), with nothing after it. Returns an error text or nothing.
std::optional<QString> validateCbor(const QByteArray &cbor, const Limits &limits);
// The message in one frame's CBOR bytes (validated first); an error text instead when
// the bytes are not one well-formed message within the limits.
std::optional<QString> decodeMessage(const QByteArray &cbor, const Limits &limits, QCborValue &msg);

// Incremental frame reader for a byte stream: feed bytes as they arrive and take
// whole messages out. After an error the stream is unusable (close the connection).
class FrameReader {
public:
    explicit FrameReader(Limits limits = {}) : m_limits(limits) {}
    enum class Status { NeedMore, Message, Error };
    void append(const char *data, qsizetype size) { m_buf.append(data, size); }
    void append(const QByteArray &data) { m_buf.append(data); }
    // Takes the next complete message if one is buffered.
    Status next(QCborValue &msg, QString &error);
    // Takes the next complete frame's CBOR bytes as they are: only its length is
    // checked, so the reader that goes straight from the bytes (ReadRowsAnswer) keeps
    // the other limits as it reads.
    Status nextFrame(QByteArray &cbor, QString &error);
    qsizetype buffered() const { return m_buf.size() - m_pos; }

private:
    // The length of the buffered frame's CBOR bytes once it is whole (-1: not yet).
    qint64 wholeFrame(Status &st, QString &error) const;
    void consume(qsizetype frameLength);

    Limits m_limits;
    QByteArray m_buf;
    qsizetype m_pos = 0;
};

// Convenience builders.
QCborValue faultMessage(const QString &text);
inline QCborArray message(MsgType t) { return QCborArray{int(t)}; }

} // namespace vendrel::wire
