// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/common/sentfiles.h"

#include <QFileInfo>

namespace vendrel::client {

namespace {
const QString kTooLarge = QStringLiteral("%1大小不能超过%2，请重新选择%1！");
} // namespace

QString fileLimitText(qint64 bytes)
{
    constexpr qint64 kKilo = 1024, kMega = 1024 * 1024;
    // Megabytes are tried first, since a whole number of them also divides by 1024: 1048576 gives
    // 1M, not 1024K, while 1536 is told in bytes.
    if (bytes % kMega == 0)
        return QString::number(bytes / kMega) + QLatin1Char('M');
    if (bytes % kKilo == 0)
        return QString::number(bytes / kKilo) + QLatin1Char('K');
    return QString::number(bytes) + QStringLiteral("字节");
}

std::optional<QString> tooLargeToSend(const QString &path, const QString &what, qint64 limit)
{
    const QFileInfo info(path);
    // A size equal to the limit passes; so does a directory or missing path, its size never
    // compared.
    if (!info.isFile() || info.size() <= limit)
        return std::nullopt;
    return kTooLarge.arg(what, fileLimitText(limit));
}

} // namespace vendrel::client
