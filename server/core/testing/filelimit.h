// SPDX-License-Identifier: GPL-3.0-or-later
// The largest file the server keeps, made small for a test through the environment
// (VENDREL_STORAGE_MAX_BYTES) and set back as it was at the end of the scope.
//
//     const server::testing::FileLimit limit(4096);
#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace vendrel::server::testing {

class FileLimit {
public:
    explicit FileLimit(qint64 bytes) : m_was(qgetenv(kName)) { qputenv(kName, QByteArray::number(bytes)); }
    ~FileLimit()
    {
        if (m_was.isEmpty())
            qunsetenv(kName);
        else
            qputenv(kName, m_was);
    }
    FileLimit(const FileLimit &) = delete;
    FileLimit &operator=(const FileLimit &) = delete;

private:
    static constexpr const char *kName = "VENDREL_STORAGE_MAX_BYTES";
    QByteArray m_was;
};

} // namespace vendrel::server::testing
