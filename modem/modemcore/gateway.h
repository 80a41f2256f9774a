// SPDX-License-Identifier: GPL-3.0-or-later
// The web SMS gateway: one HTTP GET per piece of at most 70 characters, the text URL-encoded in GBK, an
// answer "return value is:N" (1 sent; 0 invalid account and 2 no balance suspend the channel, which is
// checked again every 10 minutes and sends again on any answer but 0 or 2; 3 refused for good; anything
// else, an error page fail for now). A request that cannot reach the gateway at all (no network, a host not
// found or refusing, a connection never made within the time-out) fails for now and suspends the channel too,
// until the gateway answers the account check again (asked every minute), so that an outage does not fail every
// message of the queue in turn. A request the gateway got and never answered (15 s of silence, a connection it
// closed) may have sent the message: it is given up as maybe sent (kMaybeSent), never sent again, and the channel
// waits as for an outage. Each request is written once, over a connection of its own (an HTTP client that writes
// a GET again on a new connection when the first closed unanswered sends the message twice). A failure after a
// piece went out leaves the message sent, the failure noted. The request's address holds the account's password:
// it is never logged. Synchronous: it runs a local event loop on the calling thread.
#pragma once

#include "modemcore/sendoutcome.h"

#include <QString>
#include <QUrl>

#include <functional>

namespace modem {

inline const QString kGatewayAccountInvalid = QStringLiteral("账户无效");
inline const QString kGatewayNoBalance = QStringLiteral("余额不足");
inline const QString kGatewayRefused = QStringLiteral("网关拒绝");
inline const QString kGatewayUnreachable = QStringLiteral("网关无法连接");
inline const QString kGatewaySilent = QStringLiteral("网关无应答");
// The settings name no gateway account (user or password left empty): the gateway is not asked at all.
inline const QString kGatewayAccountEmpty = QStringLiteral("账户或密码为空");
// The settings name no gateway host: there is nowhere to send to, and the first message would fail on it.
inline const QString kGatewayHostEmpty = QStringLiteral("网关地址为空");
// A text holding a character that GBK, the gateway's encoding, has not: it would go out as "?" in its place.
inline const QString kGatewayUnencodable = QStringLiteral("内容无效：短信网关不能发送字符【%1】");

struct GatewayOptions {
    QString host;           // "host[:port]", or with "https://" (or "http://") in front
    QString user, password;
    int timeoutMs = 15000;
    qint64 recheckMs = 10 * 60 * 1000;
    qint64 reconnectMs = 60 * 1000; // the wait of a channel suspended for a gateway it could not reach
    std::function<qint64()> steadyMs; // the clock of the re-check; the machine's by default
};

class Gateway {
public:
    explicit Gateway(GatewayOptions options);
    ~Gateway();

    // Whether the channel may send: a suspended one asks the gateway again once its wait is over, and
    // sends again unless the account check answers 0 (invalid account) or 2 (no balance). Without a host or an
    // account (user or password empty) it never sends, suspended with kGatewayHostEmpty or kGatewayAccountEmpty.
    bool ready();
    QString suspendedWhy() const { return m_suspendedWhy; }
    // number: as the gateway takes it after "&Tel=", a national mobile without country code (13912345678).
    // beforeRequest, when given, is asked before each piece's request is written (from then on the piece may go out);
    // answering false, it is not written and the message fails for now. A text with a character GBK has not is
    // refused for good (kGatewayUnencodable, naming the first), no request written.
    SendOutcome send(const QString &number, const QString &text, const std::function<bool()> &beforeRequest = {});

    // The request's address for a message (or the account check when number is empty), for tests.
    QUrl address(const QString &number, const QString &text) const;

private:
    // The gateway's answer code, or -1 (an error page, an answer of another form), kNoConnection when the request
    // never reached the gateway, kMaybeSentCode when the gateway got it and said nothing.
    static constexpr int kNoConnection = -2;
    static constexpr int kMaybeSentCode = -3;
    int request(const QUrl &url, QString *why, const std::function<bool()> &beforeRequest = {});
    void suspend(const QString &why, qint64 waitMs);
    qint64 now() const;
    bool accountEmpty() const { return m_o.user.trimmed().isEmpty() || m_o.password.isEmpty(); }
    // What the settings lack for any request (the host, the account), or empty.
    QString unusable() const;

    GatewayOptions m_o;
    QString m_suspendedWhy;
    qint64 m_recheckAt = 0;
};

} // namespace modem
