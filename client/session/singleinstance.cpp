#include "singleinstance.h"

#include <QDir>
#include <QStandardPaths>

namespace vendrel::client {

SingleInstance::SingleInstance(const QString &path) : m_path(path.isEmpty() ? defaultPath() : path) {}

QString SingleInstance::defaultPath()
{
    // Qt makes the runtime folder (mode 0700) when the environment names none.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
        .filePath(QStringLiteral("VendrelClt.lock"));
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
