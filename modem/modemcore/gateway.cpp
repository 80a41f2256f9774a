// SPDX-License-Identifier: GPL-3.0-or-later
#include "modemcore/gateway.h"

#include "modemcore/pdu.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QRegularExpression>
#include <QSslSocket>
#include <QStringEncoder>
#include <QTcpSocket>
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

// The first character of the text that GBK has not (an emoji, a rare character of a name), or empty: the encoder
// puts "?" in its place, so the text read back differs there. Without the codec nothing is said.
QString firstOutsideGbk(const QString &text)
{
    QStringEncoder gbk("GBK");
    QStringDecoder back("GBK");
    if (!gbk.isValid() || !back.isValid())
        return {};
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString c = text.mid(i, n);
        if (QString(back.decode(gbk.encode(c))) != c)
            return c;
        i += n;
    }
    return {};
}

// The longest answer read: the gateway's are a line, and a host that streams more is no gateway.
constexpr qint64 kMaxAnswerBytes = 64 * 1024;
constexpr int kMaxRedirects = 3;

// What one GET came to.
struct HttpAnswer {
    enum class End {
        Answered,   // a whole answer: status, body (and where a redirect points)
        NotReached, // no connection (or no encryption) within the time-out: the request was never written
        Withheld,   // connected, but the caller did not let the request go
        NoAnswer,   // the request was written, and no whole answer came (silence, a connection closed or reset)
        TooLong,    // an answer past kMaxAnswerBytes
    };
    End end = End::NotReached;
    int status = 0;
    QByteArray body;
    QByteArray location;
};

// The answer in `in` once it is whole (the connection closed when `closed`): its status line, its headers and a body
// by Content-Length, in chunks, or to the close. False while more is to come, or when it never will be whole.
bool wholeAnswer(const QByteArray &in, bool closed, HttpAnswer *a)
{
    const qsizetype headEnd = in.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return false;
    const QList<QByteArray> lines = in.left(headEnd).split('\n');
    const QList<QByteArray> status = lines.value(0).trimmed().split(' ');
    if (!status.value(0).startsWith("HTTP/"))
        return false;
    bool ok = false;
    a->status = status.value(1).toInt(&ok);
    if (!ok)
        return false;
    qint64 length = -1;
    bool chunked = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length")
            length = value.toLongLong(&ok);
        else if (name == "transfer-encoding")
            chunked = value.toLower().contains("chunked");
        else if (name == "location")
            a->location = value;
    }
    const QByteArray rest = in.mid(headEnd + 4);
    if (chunked) {
        QByteArray body;
        for (qsizetype pos = 0;;) {
            const qsizetype eol = rest.indexOf("\r\n", pos);
            if (eol < 0)
                return false;
            const qint64 size = rest.mid(pos, eol - pos).split(';').value(0).trimmed().toLongLong(&ok, 16);
            // A chunk past the longest answer kept is none the gateway writes (and its size no sum to trust).
            if (!ok || size < 0 || size > kMaxAnswerBytes)
                return false;
            if (size == 0) {
                a->body = body;
                return true;
            }
            if (rest.size() < eol + 2 + size)
                return false;
            body += rest.mid(eol + 2, size);
            pos = eol + 2 + size + 2;
        }
    }
    if (length >= 0) {
        if (rest.size() < length)
            return false;
        a->body = rest.left(length);
        return true;
    }
    if (a->status == 204 || a->status == 304 || (a->status >= 100 && a->status < 200)) {
        a->body.clear();
        return true;
    }
    a->body = rest;
    return closed;
}

// One GET of `url` over a connection of its own, written once. Qt's own HTTP client writes a GET again when the
// connection closes before its answer, and a gateway that sent the message and then dropped the connection sent it
// twice. Runs a local event loop on the calling thread; timeoutMs bounds the connection and every silence after it,
// and the whole request takes at most twice that. beforeRequest, when given, is asked once the connection is made:
// answering false, nothing is written.
HttpAnswer getOnce(const QUrl &url, int timeoutMs, const std::function<bool()> &beforeRequest)
{
    HttpAnswer a;
    const bool tls = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    std::unique_ptr<QTcpSocket> socket;
    if (tls) {
        if (!QSslSocket::supportsSsl())
            return a;
        socket = std::make_unique<QSslSocket>();
    } else {
        socket = std::make_unique<QTcpSocket>();
    }
    QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (target.isEmpty())
        target = "/";
    const QByteArray head =
        "GET " + target + " HTTP/1.1\r\nHost: " + url.authority(QUrl::RemoveUserInfo | QUrl::FullyEncoded).toLatin1() +
        "\r\nAccept: */*\r\nConnection: close\r\nUser-Agent: Vendrel-modem\r\n\r\n";
    QEventLoop loop;
    QTimer silence;
    silence.setSingleShot(true);
    silence.setInterval(timeoutMs);
    QObject::connect(&silence, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer::singleShot(2 * qint64(timeoutMs), &loop, &QEventLoop::quit);
    bool written = false, whole = false, tooLong = false, withheld = false;
    QByteArray in;
    const auto send = [&] {
        if (beforeRequest && !beforeRequest()) {
            withheld = true;
            loop.quit();
            return;
        }
        written = true;
        socket->write(head);
        silence.start();
    };
    const auto read = [&] {
        in += socket->readAll();
        silence.start();
        if (in.size() > kMaxAnswerBytes) {
            tooLong = true;
            loop.quit();
        } else if (wholeAnswer(in, false, &a)) {
            whole = true;
            loop.quit();
        }
    };
    if (tls)
        QObject::connect(static_cast<QSslSocket *>(socket.get()), &QSslSocket::encrypted, &loop, send);
    else
        QObject::connect(socket.get(), &QAbstractSocket::connected, &loop, send);
    QObject::connect(socket.get(), &QIODevice::readyRead, &loop, read);
    QObject::connect(socket.get(), &QAbstractSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(socket.get(), &QAbstractSocket::errorOccurred, &loop, &QEventLoop::quit);
    const quint16 port = quint16(url.port(tls ? 443 : 80));
    if (tls)
        static_cast<QSslSocket *>(socket.get())->connectToHostEncrypted(url.host(), port);
    else
        socket->connectToHost(url.host(), port);
    silence.start();
    loop.exec();
    if (!whole && !tooLong && socket->bytesAvailable() > 0)
        in += socket->readAll();
    const bool closed = socket->state() != QAbstractSocket::ConnectedState;
    socket->abort();
    if (withheld)
        a.end = HttpAnswer::End::Withheld;
    else if (tooLong || in.size() > kMaxAnswerBytes)
        a.end = HttpAnswer::End::TooLong;
    else if (whole || (written && wholeAnswer(in, closed, &a)))
        a.end = HttpAnswer::End::Answered;
    else
        a.end = written ? HttpAnswer::End::NoAnswer : HttpAnswer::End::NotReached;
    return a;
}

} // namespace

Gateway::Gateway(GatewayOptions options) : m_o(std::move(options)) {}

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

int Gateway::request(const QUrl &url, QString *why, const std::function<bool()> &beforeRequest)
{
    HttpAnswer a;
    QUrl at = url;
    // A gateway that moved answers with a redirect, which sent nothing: followed a few times, never from an encrypted
    // address to a plain one (the address holds the password).
    for (int hops = 0;; ++hops) {
        a = getOnce(at, m_o.timeoutMs, beforeRequest);
        if (a.end != HttpAnswer::End::Answered || a.status < 300 || a.status >= 400 || a.location.isEmpty() ||
            hops >= kMaxRedirects)
            break;
        const QUrl next = at.resolved(QUrl::fromEncoded(a.location));
        const QString scheme = next.scheme().toLower();
        if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
            (at.scheme().toLower() == QLatin1String("https") && scheme == QLatin1String("http")))
            break;
        at = next;
    }
    switch (a.end) {
    case HttpAnswer::End::TooLong:
        *why = QStringLiteral("网关应答过长");
        return -1;
    case HttpAnswer::End::NotReached:
        *why = kGatewayUnreachable;
        return kNoConnection;
    case HttpAnswer::End::Withheld:
        *why = QStringLiteral("未发送");
        return -1;
    case HttpAnswer::End::NoAnswer:
        *why = kGatewaySilent;
        return kMaybeSentCode;
    case HttpAnswer::End::Answered:
        break;
    }
    if (a.status < 200 || a.status >= 300) {
        // An error page of the gateway's (or of a proxy before it): an answer, if none of its own.
        *why = QStringLiteral("网关请求失败（HTTP %1）").arg(a.status);
        return -1;
    }
    QByteArray raw = a.body.left(4096);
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
    int code = -1;
    if (const int n = m.hasMatch() ? m.captured(1).toInt(&ok) : -1; ok)
        code = n;
    *why = QStringLiteral("网关应答：") + body.trimmed().left(60);
    return code;
}

void Gateway::suspend(const QString &why, qint64 waitMs)
{
    m_suspendedWhy = why;
    m_recheckAt = now() + waitMs;
}

QString Gateway::unusable() const
{
    QString host = m_o.host.trimmed();
    host.remove(QRegularExpression(QStringLiteral("^https?://"), QRegularExpression::CaseInsensitiveOption));
    if (host.remove(QLatin1Char('/')).isEmpty())
        return kGatewayHostEmpty;
    return accountEmpty() ? kGatewayAccountEmpty : QString();
}

bool Gateway::ready()
{
    // Each request would go nowhere, or out with an empty account, its password too, and the first message fail on it.
    if (const QString why = unusable(); !why.isEmpty()) {
        m_suspendedWhy = why;
        return false;
    }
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

SendOutcome Gateway::send(const QString &number, const QString &text, const std::function<bool()> &beforeRequest)
{
    SendOutcome o;
    if (const QString why = unusable(); !why.isEmpty()) {
        m_suspendedWhy = why;
        o.reason = why;
        o.channelDown = true;
        return o;
    }
    if (const QString c = firstOutsideGbk(text); !c.isEmpty()) {
        o.kind = SendOutcome::Kind::Refused;
        o.reason = kGatewayUnencodable.arg(c);
        return o;
    }
    int pieces = 0;
    QStringList all = pdu::splitUnits(text, pdu::kSingleUnits);
    // An empty text is one message, as the modem sends it: without a request it was reported sent unsent.
    if (all.isEmpty())
        all << QString();
    for (const QString &piece : all) {
        QString why;
        const int code = request(address(number, piece), &why, beforeRequest);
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
