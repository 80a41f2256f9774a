// SPDX-License-Identifier: GPL-3.0-or-later
// A user's file that goes to the server whole in one call (a shared document, a
// contract's document, a picture): its size is looked at before it is read, so that a
// file larger than one message carries (wire::largestFile) is refused with a text that
// names the limit and is never read into memory.
#pragma once

#include "common/wire.h"

#include <QString>
#include <optional>

namespace vendrel::client {

// The limit as a refusal names it: in whole megabytes or kilobytes where it is one
// ("63M", "512K"), else in bytes.
QString fileLimitText(qint64 bytes);

// The text that refuses the file at path as too large to send (what: "文档", "图片"),
// or nothing when it fits or is no file to look at (reading it then fails as ever).
std::optional<QString> tooLargeToSend(const QString &path, const QString &what, qint64 limit = wire::largestFile());

} // namespace vendrel::client
