// SPDX-License-Identifier: GPL-3.0-or-later
// A rows packet read straight from its CBOR bytes into the rows a RowSet takes over:
// no tree of CBOR values in between, the cells converted as they are read. Gives the
// cells RowPacket::fromCbor gives for the same bytes and refuses what it refuses, at a
// fraction of its time and memory. The connection's fetch reads its answers with it.
//
//   std::optional<RowPacket> p = ReadRowPacket(bytes, &why);
//   if (p) rowSet.load(std::move(*p));
#pragma once

#include "common/rowcolumns.h"
#include "common/rowpacket.h"
#include "common/wire.h"

#include <QByteArrayView>
#include <optional>

namespace vendrel {

std::optional<RowPacket> ReadRowPacket(QByteArrayView cbor, QString *err = nullptr);
// The same cells held by column (what the client's row set keeps).
std::optional<RowColumns> ReadRowColumns(QByteArrayView cbor, QString *err = nullptr);

// The rows of a provider's answer ([4, rows packet]) from the bytes of one whole frame
// (wire::FrameReader::nextFrame): read straight from the bytes, the wire's limits kept
// as they are read, when the answer is in the server's own encoding; else decoded as
// any other message. A fault gives its text as the error. broken: the bytes are not
// one well-formed message within the limits (the frame reader would refuse them; the
// connection is not to be used further).
template <typename Rows>
struct AnswerOf {
    std::optional<Rows> rows;
    QString error;
    bool broken = false;
};
using RowsAnswer = AnswerOf<RowPacket>;
using RowColumnsAnswer = AnswerOf<RowColumns>;
RowsAnswer ReadRowsAnswer(const QByteArray &cbor, const wire::Limits &limits);
// The same, the rows held by column.
RowColumnsAnswer ReadRowColumnsAnswer(const QByteArray &cbor, const wire::Limits &limits);

} // namespace vendrel
