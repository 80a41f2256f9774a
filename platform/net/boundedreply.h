// SPDX-License-Identifier: GPL-3.0-or-later
// A web answer read whole into memory, bounded: a reply keeps all it receives until it is
// read, so an answer past its limit (received, or announced by its length) is cut off as
// it arrives and counts as no answer.
#pragma once

#include <QNetworkReply>
#include <QObject>

namespace vendrel::net {

// Aborts reply as soon as what it received or announced passes most bytes.
inline void boundReply(QNetworkReply *reply, qint64 most)
{
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, most](qint64 received, qint64 total) {
        if (received > most || total > most)
            reply->abort();
    });
}

// Whether reply ended well within most bytes (an aborted one did not).
inline bool withinBound(const QNetworkReply *reply, qint64 most)
{
    return reply->isFinished() && reply->error() == QNetworkReply::NoError && reply->bytesAvailable() <= most;
}

} // namespace vendrel::net
