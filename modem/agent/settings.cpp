// SPDX-License-Identifier: GPL-3.0-or-later
#include "agent/settings.h"

#include "common/inifile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>

namespace modem {
namespace {

// The reverse of formatOf(). A format added to one of the two only would come back as Auto after a
// save and a load.
const char *formatName(ModemOptions::Format f)
{
    switch (f) {
    case ModemOptions::Format::Pdu: return "pdu";
    case ModemOptions::Format::Text: return "text";
    default: return "auto";
    }
}

// The comparison is exact: "PDU" in capitals, like any unknown word, gives Auto.
ModemOptions::Format formatOf(const QString &name)
{
    if (name == QLatin1String("pdu"))
        return ModemOptions::Format::Pdu;
    if (name == QLatin1String("text"))
        return ModemOptions::Format::Text;
    return ModemOptions::Format::Auto;
}

// A country code as people write it ("+86", "0086", full-width digits): its digits, the form numbers take it in.
QString countryDigits(const QString &typed)
{
    // The normalization must come before the filter: it turns full-width digits into ASCII ones,
    // which the filter would otherwise delete. "+86" and "0086" both end as "86".
    QString digits = typed.normalized(QString::NormalizationForm_KC);
    digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    // Input of zeros only, such as "00", ends empty, which loadSettings() takes as no code given.
    while (digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    return digits;
}

// A port as the file holds it; what is no port (a word, 0, beyond 65535) gives the default rather than a port
// cut down to 16 bits or 0.
quint16 portOf(const QVariant &stored, quint16 fallback)
{
    // The range is checked on the wide value, before the cast: 70000 cut down to 16 bits would
    // pass as port 4464. A missing key, a word or a negative number leaves ok false.
    bool ok = false;
    const uint port = stored.toUInt(&ok);
    return ok && port >= 1 && port <= 65535 ? quint16(port) : fallback;
}

} // namespace

QString settingsPath(const QString &home) { return QDir(home).filePath(kSettingsFile); }

bool settingsExist(const QString &home) { return QFile::exists(settingsPath(home)); }

// A missing file counts as readable, so callers need settingsExist() to tell the two apart.
// Opening the file is the test itself; it closes when f goes out of scope.
bool settingsReadable(const QString &home)
{
    QFile f(settingsPath(home));
    return !f.exists() || f.open(QIODevice::ReadOnly);
}

// Does not report failure: a missing or unreadable file gives the defaults, hence the checks with
// settingsExist() and settingsReadable() beforehand. The fallbacks are mostly the initial values
// of the structs, so a default is changed there.
AgentSettings loadSettings(const QString &home)
{
    QSettings ini(settingsPath(home), QSettings::IniFormat);
    AgentSettings s;
    s.link.host = ini.value("server/host", s.link.host).toString();
    s.link.port = portOf(ini.value("server/port"), s.link.port);
    s.link.accountSet = ini.value("server/accountSet").toString();
    s.link.connectionPassword = ini.value("server/connectionPassword").toString();
    s.link.agentKey = ini.value("server/agentKey").toString();
    // Only 1 selects the gateway; a missing key, a word or another number means the modem.
    s.channel = ini.value("channel/mode", 0).toInt() == 1 ? AgentSettings::Channel::Gateway : AgentSettings::Channel::Modem;
    s.portName = ini.value("modem/port").toString();
    s.modem.format = formatOf(ini.value("modem/format", "auto").toString());
    s.modem.pin = ini.value("modem/pin").toString();
    s.modem.centre = ini.value("modem/centre").toString();
    // Kept within 0 to 255: 300 becomes 255 and -5 becomes 0. A word reads as 0, not as the
    // default, which applies only when the key is missing.
    s.modem.validity = std::clamp(ini.value("modem/validity", s.modem.validity).toInt(), 0, 255);
    // A field left without digits is the default: without a code a national mobile cannot be made international.
    if (const QString code = countryDigits(ini.value("modem/countryCode").toString()); !code.isEmpty())
        s.countryCode = code;
    s.gateway.host = ini.value("gateway/host").toString();
    s.gateway.user = ini.value("gateway/user").toString();
    s.gateway.password = ini.value("gateway/password").toString();
    // Derived from the home folder rather than stored, so saveSettings() has no key for it.
    s.journalPath = QDir(home).filePath(QStringLiteral("journal"));
    return s;
}

// The result of mkpath is not looked at: if the folder could not be made, opening the file below
// fails and gives false.
bool saveSettings(const QString &home, const AgentSettings &s)
{
    QDir().mkpath(home);
    const QString path = settingsPath(home);
    // Made owner-only before the secrets go in.
    QFile f(path);
    // Append creates a missing file but leaves the contents of an existing one alone; WriteOnly
    // would empty it before the new values are written.
    if (!f.open(QIODevice::Append))
        return false;
    f.close();
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The keys must match those in loadSettings(), or a value would be saved and never read back.
    // The country code goes in as it stands and is reduced to its digits on loading.
    return vendrel::saveIniValues(
        path, {
                  {QStringLiteral("server/host"), s.link.host},
                  {QStringLiteral("server/port"), s.link.port},
                  {QStringLiteral("server/accountSet"), s.link.accountSet},
                  {QStringLiteral("server/connectionPassword"), s.link.connectionPassword},
                  {QStringLiteral("server/agentKey"), s.link.agentKey},
                  {QStringLiteral("channel/mode"), s.channel == AgentSettings::Channel::Gateway ? 1 : 0},
                  {QStringLiteral("modem/port"), s.portName},
                  {QStringLiteral("modem/format"), QString::fromLatin1(formatName(s.modem.format))},
                  {QStringLiteral("modem/pin"), s.modem.pin},
                  {QStringLiteral("modem/centre"), s.modem.centre},
                  {QStringLiteral("modem/validity"), s.modem.validity},
                  {QStringLiteral("modem/countryCode"), s.countryCode},
                  {QStringLiteral("gateway/host"), s.gateway.host},
                  {QStringLiteral("gateway/user"), s.gateway.user},
                  {QStringLiteral("gateway/password"), s.gateway.password},
              });
}

} // namespace modem
