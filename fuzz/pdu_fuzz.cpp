// SPDX-License-Identifier: GPL-3.0-or-later
// The SMS agent's input from the modem: received PDUs (as hex and as the raw bytes' hex) and the line
// reader fed in two uneven reads. Nothing may crash, read past its data or grow without bound.
#include "modemcore/atlines.h"
#include "modemcore/pdu.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    (void)modem::pdu::decodeDeliver(bytes, &error);
    (void)modem::pdu::decodeDeliver(bytes.toHex(), &error);

    modem::at::LineReader reader;
    const qsizetype cut = size > 0 ? data[0] % (bytes.size() + 1) : 0;
    for (const QByteArray &chunk : {bytes.left(cut), bytes.mid(cut)}) {
        for (const modem::at::Line &line : reader.feed(chunk))
            (void)modem::at::listingIndex(line.text);
        if (reader.buffered() > modem::at::kMaxLine)
            __builtin_trap();
    }
    return 0;
}
