// SPDX-License-Identifier: GPL-3.0-or-later
#include "modemcore/gateway.h"

#include "modemcore/pdu.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTimer>

namespace modem {
namespace {

QString percentGbk(const QString &text)
{
    QStringEncoder gbk("GBK");
    const QByteArray bytes = gbk.isValid() ? QByteArray(gbk.encode(text)) : text.toUtf8();
    return QString::fromLatin1(bytes.toPercentEncoding());
}

QString percent(const QString &text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

// The longest answer read: the gateway's are a line, and a host that streams more is no gateway.
constexpr qint64 kMaxAnswerBytes = 64 * 1024;

// Errors by which a request never reached the gateway: no message can have gone out.
bool neverReached(QNetworkReply::NetworkError e)
{
    switch (e) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::UnknownNetworkError: return true;
    default: return false;
    }
}

} // namespace

Gateway::Gateway(GatewayOptions options) : m_o(std::move(options)), m_net(std::make_unique<QNetworkAccessManager>()) {}

Gateway::~Gateway() = default;

qint64 Gateway::now() const
{
    if (m_o.steadyMs)
        return m_o.steadyMs();
    static QElapsedTimer t;
    if (!t.isValid())
        t.start();
    return t.elapsed();
}

QUrl Gateway::address(const QString &number, const QString &text) const
{
    QString host = m_o.host.trimmed();
    if (!host.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        && !host.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        host.prepend(QLatin1String("http://"));
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    QString q = host + QStringLiteral("/API/smsAPI.aspx?User=") + percent(m_o.user) + QStringLiteral("&PWD=") +
                percent(m_o.password);
    if (number.isEmpty())
        q += QStringLiteral("&Msg=smsAU&enc=1&longrev=0&gb=1");
    else
        q += QStringLiteral("&Tel=") + percent(number) + QStringLiteral("&Body=") + percentGbk(text) +
             QStringLiteral("&Msg=smsSnd&enc=1&longrev=0&gb=1");
    return QUrl(q, QUrl::StrictMode);
}

int Gateway::request(const QUrl &url, QString *why)
{
    QNetworkRequest req(url);
    req.setTransferTimeout(m_o.timeoutMs);
    QNetworkReply *reply = m_net->get(req);
    QEventLoop loop;
    // Once the request went out the gateway may send the message before it answers: silence after it is no failure
    // that may be tried again.
    bool requestSent = false;
    QObject::connect(reply, &QNetworkReply::requestSent, &loop, [&requestSent] { requestSent = true; });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The reply keeps what arrives until it is read: an answer past the limit ends the request, so that an
    // endless or huge body cannot fill the agent's memory.
    bool tooLong = false;
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [reply, &tooLong](qint64 received, qint64) {
        if (received > kMaxAnswerBytes && !tooLong) {
            tooLong = true;
            reply->abort();
        }
    });
    QTimer::singleShot(m_o.timeoutMs + 1000, &loop, &QEventLoop::quit); // should the transfer time-out not fire
    if (!reply->isFinished())
        loop.exec();
    int code = -1;
    // No HTTP answer at all: the gateway said nothing (a time-out, a connection it closed or reset), as opposed to
    // an error page it answered with.
    const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    if (tooLong) {
        *why = QStringLiteral("网关应答过长");
    } else if (!reply->isFinished() || (reply->error() != QNetworkReply::NoError && !answered)) {
        if (!reply->isFinished())
            reply->abort();
        const QNetworkReply::NetworkError e = reply->error();
        *why = e == QNetworkReply::OperationCanceledError || e == QNetworkReply::TimeoutError
                   ? kGatewaySilent
                   : QStringLiteral("网关请求失败（%1）").arg(int(e));
        // The error text names the address, which holds the password: only its kind is kept.
        if (requestSent)
            code = kMaybeSentCode;
        else if (neverReached(e) || e == QNetworkReply::OperationCanceledError || e == QNetworkReply::TimeoutError)
            code = kNoConnection; // the connection (or its encryption) was never made: nothing went to the gateway
    } else if (reply->error() != QNetworkReply::NoError) {
        // An error page of the gateway's (or of a proxy before it): an answer, if none of its own.
        *why = QStringLiteral("网关请求失败（%1）").arg(int(reply->error()));
    } else {
        QByteArray raw = reply->read(4096);
        // A page saved or written as UTF-8 with its byte-order mark: "return value is:1" all the same, and misread it
        // was failed and sent again.
        if (raw.startsWith("\xEF\xBB\xBF"))
            raw.remove(0, 3);
        const QString body = QString::fromLatin1(raw);
        // The gateway's own answer line alone: another text that happens to end in ":1" is no sending.
        static const QRegularExpression answer(QStringLiteral("^return value is:\\s*(-?\\d+)$"));
        const QRegularExpressionMatch m = answer.match(body.trimmed());
        // A number past any answer is none of them: read as 0 it would suspend the channel.
        bool ok = false;
        if (const int n = m.hasMatch() ? m.captured(1).toInt(&ok) : -1; ok)
            code = n;
        *why = QStringLiteral("网关应答：") + body.trimmed().left(60);
    }
    reply->deleteLater();
    return code;
}

void Gateway::suspend(const QString &why, qint64 waitMs)
{
    m_suspendedWhy = why;
    m_recheckAt = now() + waitMs;
}

bool Gateway::ready()
{
    if (m_suspendedWhy.isEmpty())
        return true;
    if (now() < m_recheckAt)
        return false;
    QString why;
    // A gateway still out of reach, or still silent, is asked again after the shorter wait. Only an account the
    // gateway calls invalid or without balance stays suspended; any other answer, an error page included, lets the
    // channel send again, as at the start.
    const int code = request(address(QString(), QString()), &why);
    // A gateway that is silent still would leave the next message unanswered, and so given up.
    if (code == kNoConnection || code == kMaybeSentCode) {
        suspend(code == kNoConnection ? kGatewayUnreachable : kGatewaySilent, m_o.reconnectMs);
        return false;
    }
    if (code != 0 && code != 2) {
        m_suspendedWhy.clear();
        return true;
    }
    suspend(code == 0 ? kGatewayAccountInvalid : kGatewayNoBalance, m_o.recheckMs);
    return false;
}

SendOutcome Gateway::send(const QString &number, const QString &text)
{
    SendOutcome o;
    int pieces = 0;
    QStringList all = pdu::splitUnits(text, pdu::kSingleUnits);
    // An empty text is one message, as the modem sends it: without a request it was reported sent unsent.
    if (all.isEmpty())
        all << QString();
    for (const QString &piece : all) {
        QString why;
        const int code = request(address(number, piece), &why);
        if (code == 1) {
            ++pieces;
            continue;
        }
        o.reason = why;
        switch (code) {
        case 0:
        case 2:
            suspend(code == 0 ? kGatewayAccountInvalid : kGatewayNoBalance, m_o.recheckMs);
            o.reason = m_suspendedWhy;
            o.channelDown = true;
            break;
        case kNoConnection:
            suspend(kGatewayUnreachable, m_o.reconnectMs);
            o.channelDown = true;
            break;
        case kMaybeSentCode:
            o.kind = SendOutcome::Kind::Refused;
            o.reason = why + kMaybeSent;
            suspend(kGatewaySilent, m_o.reconnectMs);
            o.channelDown = true;
            break;
        case 3:
            o.kind = SendOutcome::Kind::Refused;
            o.reason = kGatewayRefused;
            break;
        default: break;
        }
        return cutOff(o, pieces, int(all.size()), QString::number(pieces));
    }
    o.kind = SendOutcome::Kind::Sent;
    o.references = QString::number(pieces);
    return o;
}

} // namespace modem
