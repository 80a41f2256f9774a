// Small network routines of the client: the form POST to the directory service, host
// look-ups, and the random login tokens.
#pragma once

#include <QString>
#include <functional>

namespace vendrel::client {

// The largest answer HttpPostForm takes.
inline constexpr qint64 kMaxHttpAnswerBytes = 64 * 1024;

// One HTTP POST of the form field "user=test" to url, 3000 ms to connect and to read;
// the reply body (its first 4096 characters), or an empty text on any failure, an
// answer larger than kMaxHttpAnswerBytes included. Blocks (runs a local event loop).
QString HttpPostForm(const QString &url);

// The poster the directory look-ups use (tests replace it).
using HttpPoster = std::function<QString(const QString &url)>;

// The first IPv4 address of name in dotted form, "0.0.0.0" when it cannot be
// resolved; an empty name is the local computer.
QString ResolveHostToIp(const QString &name);

struct LocalHost {
    QString hostName;
    QString firstAddress; // first non-loopback IPv4 address, empty when none
};
LocalHost LocalHostInfo();

// Ten characters from 0-9A-Z, from the system's cryptographic random source.
QString MakeRandomToken();
// A new login token: a random (version 4) GUID in its 38-character braced form.
QString NewLoginToken();

// True when text is an IPv4/IPv6 address or a plausible host name (letters, digits,
// '-' and '.', at most 253 characters) and nothing else.
bool IsAddressOrHostName(const QString &text);

// The dynamic-address directory, client side.
struct DirectoryAnswer {
    enum Kind { Address, Reject, NoIp, Failed } kind = Failed;
    QString address; // when kind == Address
};
// "/ip/RequestIP.asp?UserID=...&AuthCode=..." of the directory at baseUrl. The
// identity and code are percent-encoded, and sent only to an https directory (or plain
// http on this computer): any other is a failure, asked nothing. An empty or malformed
// reply is a failure.
DirectoryAnswer RequestServerAddress(const HttpPoster &post, const QString &baseUrl, const QString &userId,
                                     const QString &authCode);
// "/GetIP.asp": the caller's public address as the directory sees it; empty when the
// reply is not an address.
QString RequestPublicAddress(const HttpPoster &post, const QString &baseUrl);

} // namespace vendrel::client
