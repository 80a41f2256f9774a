// SPDX-License-Identifier: GPL-3.0-or-later
// For the tests of files that must be the user's alone: a file's permission bits, and
// the usual umask held for a scope, so that a file made without its own mode shows it.
//
//   const UmaskHeld usual(022);
//   open();
//   EXPECT_EQ(fileMode(path), 0600);
#pragma once

#include <QFile>
#include <QString>
#include <sys/stat.h>

namespace vendrel::client::testing {

// The permission bits of the file at path (links followed); -1 when there is none.
inline int fileMode(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// Sets the process's umask for its lifetime and puts the one before back.
class UmaskHeld {
public:
    explicit UmaskHeld(mode_t mask) : m_saved(::umask(mask)) {}
    ~UmaskHeld() { ::umask(m_saved); }
    UmaskHeld(const UmaskHeld &) = delete;
    UmaskHeld &operator=(const UmaskHeld &) = delete;

private:
    mode_t m_saved;
};

} // namespace vendrel::client::testing
