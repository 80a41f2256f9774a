#include "netutil.h"

#include "platform/net/boundedreply.h"
#include "platform/net/serviceurl.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <QUuid>

namespace vendrel::client {

QString HttpPostForm(const QString &url)
{
    const QUrl u(url);
    if (!u.isValid() || (u.scheme() != QLatin1String("http") && u.scheme() != QLatin1String("https")))
        return {};
    QNetworkAccessManager nam;
    QNetworkRequest req(u);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    req.setTransferTimeout(3000);
    QNetworkReply *reply = nam.post(req, QByteArrayLiteral("user=test"));
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    // A larger answer than any the directory gives is a failure.
    net::boundReply(reply, kMaxHttpAnswerBytes);
    guard.start(6000); // connect + read
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    QString body;
    if (net::withinBound(reply, kMaxHttpAnswerBytes))
        body = QString::fromUtf8(reply->readAll().left(4096));
    reply->abort();
    reply->deleteLater();
    return body;
}

QString ResolveHostToIp(const QString &name)
{
    const QString host = name.trimmed().isEmpty() ? QHostInfo::localHostName() : name.trimmed();
    QHostAddress direct;
    if (direct.setAddress(host) && direct.protocol() == QAbstractSocket::IPv4Protocol)
        return direct.toString();
    const QHostInfo info = QHostInfo::fromName(host);
    for (const QHostAddress &a : info.addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            return a.toString();
    return QStringLiteral("0.0.0.0");
}

LocalHost LocalHostInfo()
{
    LocalHost h;
    h.hostName = QHostInfo::localHostName();
    for (const QHostAddress &a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) {
            h.firstAddress = a.toString();
            break;
        }
    return h;
}

QString MakeRandomToken()
{
    static const char alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QString t;
    for (int i = 0; i < 10; ++i)
        t.append(QLatin1Char(alphabet[QRandomGenerator::system()->bounded(36)]));
    return t;
}

QString NewLoginToken()
{
    quint8 b[16];
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(b), 4);
    b[6] = quint8((b[6] & 0x0f) | 0x40); // version 4
    b[8] = quint8((b[8] & 0x3f) | 0x80); // variant 1
    return QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char *>(b), 16)).toString(QUuid::WithBraces).toUpper();
}

bool IsAddressOrHostName(const QString &text)
{
    if (text.isEmpty() || text.size() > 253)
        return false;
    QHostAddress a;
    if (a.setAddress(text))
        return true;
    static const QRegularExpression host(QStringLiteral(
        "^(?=.*[A-Za-z])[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
    return host.match(text).hasMatch();
}

namespace {
QString join(const QString &base, const QString &path)
{
    QString b = base.trimmed();
    while (b.endsWith(QLatin1Char('/')))
        b.chop(1);
    return b + path;
}
} // namespace

DirectoryAnswer RequestServerAddress(const HttpPoster &post, const QString &baseUrl, const QString &userId,
                                     const QString &authCode)
{
    DirectoryAnswer a;
    if (baseUrl.trimmed().isEmpty() || !post)
        return a;
    // The verification code goes out in the address: never in the clear across the
    // network.
    if (!net::isPrivateServiceUrl(QUrl(join(baseUrl, QString()))))
        return a;
    const QString url = join(baseUrl, QStringLiteral("/ip/RequestIP.asp?UserID=")) +
                        QString::fromLatin1(QUrl::toPercentEncoding(userId)) + QStringLiteral("&AuthCode=") +
                        QString::fromLatin1(QUrl::toPercentEncoding(authCode));
    const QString reply = post(url).trimmed();
    if (reply == QLatin1String("Reject"))
        a.kind = DirectoryAnswer::Reject;
    else if (reply == QLatin1String("NOIP"))
        a.kind = DirectoryAnswer::NoIp;
    else if (IsAddressOrHostName(reply)) {
        a.kind = DirectoryAnswer::Address;
        a.address = reply;
    }
    return a;
}

QString RequestPublicAddress(const HttpPoster &post, const QString &baseUrl)
{
    if (baseUrl.trimmed().isEmpty() || !post)
        return {};
    const QString reply = post(join(baseUrl, QStringLiteral("/GetIP.asp"))).trimmed();
    QHostAddress a;
    return a.setAddress(reply) ? a.toString() : QString();
}

} // namespace vendrel::client
