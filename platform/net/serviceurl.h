// SPDX-License-Identifier: GPL-3.0-or-later
// Where a web service may be sent an identity and its verification code: an https
// address, or plain http on this computer only (a local relay or a test service).
#pragma once

#include <QHostAddress>
#include <QUrl>

namespace vendrel::net {

inline bool isPrivateServiceUrl(const QUrl &u)
{
    if (!u.isValid() || u.host().isEmpty())
        return false;
    if (u.scheme() == QLatin1String("https"))
        return true;
    return u.scheme() == QLatin1String("http") && QHostAddress(u.host()).isLoopback();
}

} // namespace vendrel::net
