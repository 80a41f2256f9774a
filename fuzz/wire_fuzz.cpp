// Everything a peer's bytes reach before a method runs: the frame reader, the CBOR
// checks, Variant conversion, rows packets and change lists; the client's reading of a
// rows answer straight from its bytes, which must agree with the frame reader on what
// breaks the limits and never take what the packet's own reader refuses (it may refuse
// more: rows that are not arrays under an empty field list); and the server's reading
// of a call straight from its bytes, which reads only calls the whole message's
// reading takes, and the same call.
#include "common/changelists.h"
#include "common/packetreader.h"
#include "common/rowpacket.h"
#include "common/wire.h"

#include <QCborArray>
#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vendrel;
    wire::FrameReader reader(wire::Limits{1 << 20, 16, 100000});
    reader.append(reinterpret_cast<const char *>(data), qsizetype(size));
    QCborValue msg;
    QString err;
    for (int i = 0; i < 64; ++i) {
        if (reader.next(msg, err) != wire::FrameReader::Status::Message)
            break;
        const QVariantList args = wire::cborToVariants(msg.toArray());
        (void)wire::variantsToCbor(args);
        (void)RowPacket::fromCbor(msg, &err);
        if (msg.isArray() && msg.toArray().size() >= 2) {
            QStringList strings;
            for (const auto &v : msg.toArray().at(1).toArray())
                strings << v.toString();
            const int n = int(std::clamp<qint64>(wire::toInt64(msg.toArray().at(0)), -1, 1 << 20));
            (void)parseInserted(strings, n);
            (void)parseUpdated(strings, n, 1);
            (void)parseDeleted(strings, n);
        }
    }
    // The same bytes as one bare CBOR message.
    const wire::Limits limits{1 << 20, 16, 100000};
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    const bool valid = !wire::validateCbor(body, limits);
    std::optional<RowPacket> viaTree;
    if (valid) {
        const QCborValue msg = QCborValue::fromCbor(body);
        (void)RowPacket::fromCbor(msg, &err);
        const QCborArray a = msg.toArray();
        if (wire::toInt64(a.at(0), -1) == int(wire::MsgType::GetRecords))
            viaTree = RowPacket::fromCbor(a.at(1), &err);
    }
    // ... and as a rows answer read straight from the bytes.
    const RowsAnswer answer = ReadRowsAnswer(body, limits);
    if (answer.broken == valid || (answer.rows && !viaTree))
        __builtin_trap();
    // ... and as a call read straight from the bytes.
    if (const std::optional<wire::InvokeCall> call = wire::readInvoke(body, limits)) {
        if (!valid)
            __builtin_trap();
        const QCborArray a = QCborValue::fromCbor(body).toArray();
        const std::optional<QByteArray> key = wire::callKey(a);
        if (a.size() < 3 || a.size() > 5 || a.at(0).toInteger(-1) != int(wire::MsgType::Invoke) ||
            !a.at(1).isInteger() || a.at(1).toInteger() != call->dispid ||
            (a.size() >= 4 && a.at(3).toInteger() != call->flags) || !key || *key != call->key ||
            (a.size() == 5) != !call->key.isEmpty() ||
            QCborValue(wire::variantsToCbor(call->args)).toCbor() !=
                QCborValue(wire::variantsToCbor(wire::cborToVariants(a.at(2).toArray()))).toCbor())
            __builtin_trap();
    }
    return 0;
}
