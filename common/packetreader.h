// SPDX-License-Identifier: GPL-3.0-or-later
// A rows packet read straight from its CBOR bytes into the rows a RowSet takes over:
// no tree of CBOR values in between, the cells converted as they are read. Gives the
// cells RowPacket::fromCbor gives for the same bytes and refuses what it refuses, at a
// fraction of its time and memory. The client's row sets and the connection's fetch
// may both use it.
//
//   std::optional<RowPacket> p = ReadRowPacket(bytes, &why);
//   if (p) rowSet.load(std::move(*p));
#pragma once

#include "common/rowpacket.h"

#include <QByteArrayView>
#include <optional>

namespace vendrel {

std::optional<RowPacket> ReadRowPacket(QByteArrayView cbor, QString *err = nullptr);

} // namespace vendrel
