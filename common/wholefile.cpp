// SPDX-License-Identifier: GPL-3.0-or-later
#include "wholefile.h"

#include <QBuffer>
#include <QSaveFile>

namespace vendrel {

bool saveWholeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile f(path); // the new file beside the old one, put in its place by commit
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // A large write the system took only in part is told by its count alone, not as an
    // error; what waits in the buffer is told by the flush.
    if (f.write(bytes) != bytes.size() || !f.flush()) {
        f.cancelWriting();
        return false; // the new file goes with f
    }
    return f.commit();
}

bool saveWholeFile(const QString &path, const std::function<bool(QIODevice &)> &write)
{
    // Made in memory first: a writer that writes straight to the file does not see a
    // write of its own that the system took only in part.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!write(buffer))
        return false;
    buffer.close();
    return saveWholeFile(path, bytes);
}

} // namespace vendrel
