// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/common/fetchedfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vendrel::client {

namespace {

// The last part of a stored name, or empty when that names no file of the folder.
QString fileNameOf(const QString &storedName)
{
    const QString base = QFileInfo(storedName).fileName();
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String("..") || base.contains(QChar(0)))
        return QString();
    return base;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype off = 0;
    while (off < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + off, size_t(bytes.size() - off));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        off += n;
    }
    return true;
}

} // namespace

QString writeFetchedDocument(const QString &folder, const QString &storedName, const QByteArray &bytes)
{
    const QString base = fileNameOf(storedName);
    if (base.isEmpty() || !QDir().mkpath(folder))
        return QString();
    const QString target = QDir(folder).filePath(base);
    return writeOwnFile(target, bytes) ? target : QString();
}

bool writeOwnFile(const QString &target, const QByteArray &bytes)
{
    const QByteArray path = QFile::encodeName(target);
    // The older file goes first, so that the new one is made afresh: O_EXCL with
    // O_NOFOLLOW refuses a name that someone placed again in between.
    ::unlink(path.constData());
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, bytes);
    if (::close(fd) != 0 || !written) {
        ::unlink(path.constData());
        return false;
    }
    return true;
}

} // namespace vendrel::client
