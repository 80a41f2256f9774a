// One client per computer: a lock file held for the life of the process. A lock
// left by a client that died is taken over.
#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

namespace vendrel::client {

class SingleInstance {
public:
    // path: the lock file; empty = "VendrelClt.lock" in the system's temporary folder.
    explicit SingleInstance(const QString &path = {});
    ~SingleInstance();
    // False when another client holds the lock.
    bool acquire();
    QString path() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace vendrel::client
