// SPDX-License-Identifier: GPL-3.0-or-later
// The print host's data folder, for a test's lifetime, in a folder of the test's own
// holding the shipped regions file, so that forms find it where the program keeps it;
// the folder before is given back at the end.
#pragma once

#include "client/print/printreport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace vendrel::client::testing {

class ShippedDataFolder {
public:
    ShippedDataFolder() : m_saved(printHost().dataFolder)
    {
        QFile::copy(QStringLiteral(VENDREL_CITY_DB), QDir(m_dir.path()).filePath(QStringLiteral("city.db")));
        printHost().dataFolder = m_dir.path();
    }
    ~ShippedDataFolder() { printHost().dataFolder = m_saved; }
    ShippedDataFolder(const ShippedDataFolder &) = delete;
    ShippedDataFolder &operator=(const ShippedDataFolder &) = delete;

private:
    QTemporaryDir m_dir;
    QString m_saved;
};

} // namespace vendrel::client::testing
