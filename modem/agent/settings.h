// SPDX-License-Identifier: GPL-3.0-or-later
// The agent's settings file "modem.ini" in its home (owner only: it holds the connection password, the
// agent key, the PIN and the gateway's password): the server and account set, the channel and the modem's
// or gateway's own values.
#pragma once

#include "agent/agent.h"

#include <QString>

namespace modem {

inline const QString kSettingsFile = QStringLiteral("modem.ini");
inline const QString kSettingsUnreadable = QStringLiteral("配置文件无法读取：");

QString settingsPath(const QString &home);
bool settingsExist(const QString &home);
// False when the file is there but cannot be read (another user's, after a run as an administrator): its values
// would silently be the defaults.
bool settingsReadable(const QString &home);
AgentSettings loadSettings(const QString &home);
// Writes the file (0600); false when it cannot be written.
bool saveSettings(const QString &home, const AgentSettings &s);

} // namespace modem
