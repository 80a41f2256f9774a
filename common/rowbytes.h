// SPDX-License-Identifier: GPL-3.0-or-later
// A rows packet written straight from its cells to CBOR bytes, with no tree of CBOR
// values between: what the server sends for a page. The bytes are those of
// RowPacket::toCbor() encoded, so that every reader takes them alike.
#pragma once

#include "common/rowpacket.h"

#include <QByteArray>

namespace vendrel {

// Appends p.toCbor().toCbor() to out; with maxRows 0 or more, that of the packet of p's
// fields and its first maxRows rows (what a rows request with a bound answers).
void appendRowPacketCbor(const RowPacket &p, QByteArray &out, qsizetype maxRows = -1);

} // namespace vendrel
