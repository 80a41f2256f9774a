// Shared pieces of the data methods.
#pragma once

#include "server/core/frame.h"
#include "server/core/gatecache.h"

#include <functional>

namespace vendrel::server::data {

// The body of a write method whose refused client fragments name the method in the
// error-log line.
inline std::function<void(WriteTx &)> naming(CallContext &c, std::function<void(WriteTx &)> body)
{
    return [&c, body = std::move(body)](WriteTx &tx) {
        try {
            body(tx);
        } catch (const FragmentRefused &e) {
            throw FragmentRefused(QString::fromLatin1(c.info.name) + QStringLiteral(": ") + e.text());
        }
    };
}

} // namespace vendrel::server::data
