// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/db/filereplace.h"

#include "platform/db/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace vendrel::db {

ReplaceResult replaceSqliteFile(const QString &target, const QString &connectionPrefix,
                                const std::function<void(Connection &)> &fill, QString *detail)
{
    const QFileInfo info(target);
    const QString temp = info.absoluteDir().filePath(info.fileName() + QStringLiteral(".import"));
    QFile::remove(temp);
    try {
        ConnectionSettings s;
        s.path = temp;
        auto c = Connection::open(s, uniqueConnectionName(connectionPrefix));
        fill(*c);
        // The new file goes in as one plain file (no write-ahead log beside it), which
        // its readers open read-only.
        c->exec(QStringLiteral("pragma journal_mode=delete"));
    } catch (const DbError &e) {
        QFile::remove(temp);
        if (detail)
            *detail = QString::fromUtf8(e.what());
        return ReplaceResult::WriteFailed;
    }
    // rename(2) replaces the old file in one step (QFile::rename refuses an existing target).
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(info.absoluteFilePath()).constData()) != 0) {
        QFile::remove(temp);
        return ReplaceResult::RenameFailed;
    }
    return ReplaceResult::Done;
}

} // namespace vendrel::db
