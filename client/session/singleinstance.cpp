#include "singleinstance.h"

#include <QDir>
#include <QStandardPaths>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace vendrel::client {

SingleInstance::SingleInstance(const QString &path) : m_path(path.isEmpty() ? defaultPath() : path) {}

namespace {
// A folder of the temporary folder only this user may enter, made when missing; empty
// when it is another user's or others may enter it.
QString ownTemporaryFolder()
{
    const QString dir = QDir::tempPath() + QStringLiteral("/vendrel-") + QString::number(::getuid());
    const QByteArray path = QFile::encodeName(dir);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 0077) != 0)
        return QString();
    return dir;
}
} // namespace

QString SingleInstance::defaultPath()
{
    // The session's runtime folder; without one (a start outside a desktop session),
    // a folder of the user's own, as Qt would make it, without Qt's warning about it.
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty())
        dir = ownTemporaryFolder();
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QDir(dir).filePath(QStringLiteral("VendrelClt.lock"));
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::acquire()
{
    m_lock = std::make_unique<QLockFile>(m_path);
    m_lock->setStaleLockTime(0); // only a dead holder makes the lock stale
    if (m_lock->tryLock(0))
        return true;
    m_lock.reset();
    return false;
}

} // namespace vendrel::client
