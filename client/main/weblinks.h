// The provider's web addresses (settings in config.ini, section "Service") and how
// the client opens them: the desktop's URL opener, for http and https addresses only.
// Programs (the calculator, the program folder) are started with an argument list,
// never through a shell.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class QSettings;
class QWidget;

namespace vendrel::client {

struct ProviderSettings {
    QString webHost;     // WebHost: the provider's web site (host name, or a full http/https address)
    QString portalUrl;   // PortalUrl: the member portal's base address
    QString officeUrl;   // OfficeUrl: the online-office service's home address
    QString officeName;  // OfficeName: its name (menu caption and tab caption)
    QString newsUrl;     // NewsUrl: the host of the news column
    QString calculator;  // Calculator: the calculator program (empty: the first one found)
    QString searchPage;  // SearchPage: the web-search page of the online question search
    QString supportSite; // SupportSite: the support site's domain the question search is limited to
};
ProviderSettings ReadProviderSettings(QSettings &ini);

// An address as the opener takes it: a bare host gets "http://"; anything that is not
// http or https afterwards is refused (an invalid QUrl).
QUrl WebAddress(const QString &address);

// Opens the address with the desktop's URL opener (OpenDesktopUrl, which tests
// replace). An empty address shows "未设置服务商网址！" and where it is set (the key
// `setting` of section Service in the program folder's config.ini); one refused above
// "网址无效！"; both answer false.
bool OpenWebAddress(const QString &address, QWidget *parent = nullptr,
                    const QString &setting = QStringLiteral("WebHost"));
// Where a setting of section Service is made, for the messages about a missing one.
QString ServiceSettingPlace(const QString &settings);
// Opens a local folder with the desktop's file manager.
bool OpenLocalFolder(const QString &folder);

// Starts a program detached with an argument list (no shell). Replaceable for tests.
using ProgramStarter = std::function<bool(const QString &program, const QStringList &args)>;
ProgramStarter setProgramStarter(ProgramStarter starter);
bool StartProgram(const QString &program, const QStringList &args = {});
// The calculator: the setting, else the first of the usual desktop calculators found.
QString FindCalculator(const QString &setting);

} // namespace vendrel::client
