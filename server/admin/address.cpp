#include "address.h"

#include "platform/net/boundedreply.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QTimer>

namespace vendrel::server::admin {

namespace {
QString send(const QUrl &url, const QByteArray *body, int connectMs, int readMs)
{
    QNetworkAccessManager nam;
    QNetworkRequest req(url);
    req.setTransferTimeout(connectMs + readMs);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = nullptr;
    if (body) {
        req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
        reply = nam.post(req, *body);
    } else {
        reply = nam.get(req);
    }
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    // An answer beyond any address or version file is no answer.
    net::boundReply(reply, kMaxAnswerBytes);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    guard.start(connectMs + readMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    QString out;
    if (net::withinBound(reply, kMaxAnswerBytes))
        out = QString::fromUtf8(reply->readAll());
    reply->deleteLater();
    return out;
}

QString directoryPath(const QString &directory, const QString &path)
{
    QString d = directory;
    while (d.endsWith(QLatin1Char('/')))
        d.chop(1);
    return d + path;
}
} // namespace

QString QtHttpSender::post(const QUrl &url, const QByteArray &formBody, int connectMs, int readMs)
{
    return send(url, &formBody, connectMs, readMs);
}

QString QtHttpSender::get(const QUrl &url, int connectMs, int readMs) { return send(url, nullptr, connectMs, readMs); }

QUrl reportUrl(const QString &directory, const QString &userId, const QString &authCode)
{
    QUrl u(directoryPath(directory, QStringLiteral("/ip/ReportIP.asp")));
    // Every reserved character is encoded, '+' and '&' included.
    const QByteArray query = "UserID=" + QUrl::toPercentEncoding(userId) + "&AuthCode=" + QUrl::toPercentEncoding(authCode);
    u.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return u;
}

QString localHostAddress()
{
    for (const QHostAddress &a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            return a.toString();
    return {};
}

AddressStatus refreshServerAddress(LocalConfig &local, const HostPrefs &prefs, HttpSender &http)
{
    const SrvConfig c = local.ensureSrvConfig();
    setActiveConnectionPassword(c.connectionPasswordHash);
    AddressStatus st;
    st.port = c.port;
    const QUrl dir(prefs.directoryUrl);
    if (!c.userId.isEmpty() && acceptableServiceUrl(dir)) {
        http.post(reportUrl(prefs.directoryUrl, c.userId, c.authCode), QByteArrayLiteral("user=test"), 1000, 1000);
        // Only an address is shown: an error page or other text the directory sends
        // in its place tells no address, as when it cannot be reached.
        const QString answer = http.post(QUrl(directoryPath(prefs.directoryUrl, QStringLiteral("/GetIP.asp"))),
                                         QByteArrayLiteral("user=test"), 1000, 1000)
                                   .trimmed();
        if (QHostAddress(answer).protocol() != QAbstractSocket::UnknownNetworkLayerProtocol)
            st.address = answer;
        st.serviceOn = true;
    } else {
        st.address = localHostAddress();
    }
    return st;
}

int parseUpdateVersion(const QString &info)
{
    const int at = info.indexOf(QLatin1String("#version="));
    if (at < 0)
        return -1;
    QString digits;
    for (QChar ch : info.mid(at + 9, 4))
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))
            digits += ch;
    return digits.isEmpty() ? -1 : digits.toInt();
}

UpdateCheck checkForUpdate(const HostPrefs &prefs, HttpSender &http)
{
    UpdateCheck u;
    const QUrl url(prefs.updateInfoUrl);
    if (!acceptableServiceUrl(url))
        return u;
    const QString info = http.get(url, 1000, 1000);
    if (info.isEmpty())
        return u;
    u.checked = true;
    u.version = parseUpdateVersion(info);
    u.newer = u.version > kUpdaterVersion;
    return u;
}

} // namespace vendrel::server::admin
