/*
 * Reads the provider's settings and hands web addresses, folders and programs to the desktop. A
 * web address passes through WebAddress, which completes and filters it, before it reaches
 * OpenDesktopUrl, with an invalid QUrl as the sign of refusal. Program starts go through one
 * process-wide starter that can be swapped, and fall back to QProcess while it is empty.
 */
#include "weblinks.h"

#include "client/common/messages.h"

#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

namespace vendrel::client {

ProviderSettings ReadProviderSettings(QSettings &ini)
{
    ProviderSettings p;
    ini.beginGroup(QStringLiteral("Service"));
    p.webHost = ini.value(QStringLiteral("WebHost")).toString().trimmed();
    p.portalUrl = ini.value(QStringLiteral("PortalUrl")).toString().trimmed();
    p.officeUrl = ini.value(QStringLiteral("OfficeUrl")).toString().trimmed();
    p.officeName = ini.value(QStringLiteral("OfficeName"), QStringLiteral("在线办公")).toString();
    p.newsUrl = ini.value(QStringLiteral("NewsUrl")).toString().trimmed();
    p.calculator = ini.value(QStringLiteral("Calculator")).toString().trimmed();
    p.searchPage = ini.value(QStringLiteral("SearchPage")).toString().trimmed();
    p.supportSite = ini.value(QStringLiteral("SupportSite")).toString().trimmed();
    ini.endGroup();
    // The default given to value() applies only when the key is absent; a key present with no text
    // yields an empty string, which would leave the menu and tab without a caption.
    if (p.officeName.isEmpty())
        p.officeName = QStringLiteral("在线办公");
    return p;
}

QUrl WebAddress(const QString &address)
{
    QString a = address.trimmed();
    if (a.isEmpty())
        return {};
    if (!a.contains(QLatin1String("://")))
        a.prepend(QStringLiteral("http://"));
    // Strict mode rejects malformed text that the tolerant mode would try to repair.
    QUrl u(a, QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    if (!u.isValid() || u.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return u;
}

namespace {
ProgramStarter &programStarter()
{
    static ProgramStarter s;
    return s;
}
} // namespace

QString ServiceSettingPlace(const QString &settings)
{
    return QStringLiteral("请在本程序目录下 config.ini 的 [Service] 一节中设置 %1。").arg(settings);
}

bool OpenWebAddress(const QString &address, QWidget *parent, const QString &setting)
{
    // Tested before WebAddress, which answers an invalid QUrl for empty and refused input alike,
    // while the user gets different messages for the two.
    if (address.trimmed().isEmpty()) {
        ShowMessage(parent, QStringLiteral("未设置服务商网址！") + ServiceSettingPlace(setting));
        return false;
    }
    const QUrl u = WebAddress(address);
    if (!u.isValid()) {
        ShowMessage(parent, QStringLiteral("网址无效！"));
        return false;
    }
    return OpenDesktopUrl(u);
}

bool OpenLocalFolder(const QString &folder) { return OpenDesktopUrl(QUrl::fromLocalFile(folder)); }

ProgramStarter setProgramStarter(ProgramStarter starter)
{
    // The previous starter is handed back so that the caller can restore it later.
    ProgramStarter old = std::move(programStarter());
    programStarter() = std::move(starter);
    return old;
}

bool StartProgram(const QString &program, const QStringList &args)
{
    if (program.isEmpty())
        return false;
    if (programStarter())
        return programStarter()(program, args);
    return QProcess::startDetached(program, args);
}

QString FindCalculator(const QString &setting)
{
    if (!setting.isEmpty())
        return setting;
    // The order is the order of preference, and the first program found on the search path wins.
    // If none is found the empty result makes StartProgram answer false.
    for (const char *name : {"gnome-calculator", "kcalc", "galculator", "mate-calc", "qalculate-gtk", "xcalc"}) {
        const QString p = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!p.isEmpty())
            return p;
    }
    return {};
}

} // namespace vendrel::client
