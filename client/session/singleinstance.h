// One client per user of a computer: a lock file held for the life of the process, in
// a folder of the user's own (two clerks on one terminal server each run theirs, and
// no user's lock can stand in another's way). A lock left by a client that died is
// taken over.
#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

namespace vendrel::client {

class SingleInstance {
public:
    // path: the lock file; empty = defaultPath().
    explicit SingleInstance(const QString &path = {});
    ~SingleInstance();
    // False when another client holds the lock.
    bool acquire();
    QString path() const { return m_path; }
    // "VendrelClt.lock" in the user's runtime folder (XDG_RUNTIME_DIR, or a folder
    // only the user may enter).
    static QString defaultPath();

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace vendrel::client
