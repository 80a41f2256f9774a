// The address refresh ("刷新动态IP"): reads SrvConfig, reports the server to the
// dynamic-address directory when an identity is set and a directory host is
// configured, and answers what the main window shows. The update check reads the
// version file and tells whether a newer server exists; nothing is ever downloaded
// or run. Web requests go through an HttpSender, so that tests use a local fake.
#pragma once

#include "settings.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace vendrel::server::admin {

// The largest answer a web request takes; a larger one is a failure.
inline constexpr qint64 kMaxAnswerBytes = 64 * 1024;

class HttpSender {
public:
    virtual ~HttpSender() = default;
    // The response body, or an empty text on any failure (no connection, time-out,
    // an error status, an answer larger than kMaxAnswerBytes). Never throws.
    virtual QString post(const QUrl &url, const QByteArray &formBody, int connectMs, int readMs) = 0;
    virtual QString get(const QUrl &url, int connectMs, int readMs) = 0;
};

// Qt Network, one request at a time with its own event loop.
class QtHttpSender : public HttpSender {
public:
    QString post(const QUrl &url, const QByteArray &formBody, int connectMs, int readMs) override;
    QString get(const QUrl &url, int connectMs, int readMs) override;
};

struct AddressStatus {
    int port = 3002;
    QString address;      // LBSrvIP
    bool serviceOn = false; // LBIPStatus: "已开启" / "未开启"
};

// The report's URL: <directory>/ip/ReportIP.asp?UserID=..&AuthCode=.. with both
// values URL-encoded.
QUrl reportUrl(const QString &directory, const QString &userId, const QString &authCode);

// Also loads the connection password into memory (setActiveConnectionPassword). The
// address shown is the directory's answer when that is an IP address, else empty.
AddressStatus refreshServerAddress(LocalConfig &local, const HostPrefs &prefs, HttpSender &http);

// The first IPv4 address of this computer that is not loopback (empty when none).
QString localHostAddress();

// The version number after "#version=" (4 characters, digits only), -1 when none.
int parseUpdateVersion(const QString &info);
inline constexpr int kUpdaterVersion = 98;
struct UpdateCheck {
    bool checked = false;    // a version file was read
    bool newer = false;
    int version = -1;
};
UpdateCheck checkForUpdate(const HostPrefs &prefs, HttpSender &http);

} // namespace vendrel::server::admin
