// SPDX-License-Identifier: GPL-3.0-or-later
// A save cut off in its middle, as on a full disk: run in a forked child whose files may
// not grow past a limit (SIGXFSZ ignored, so that a write past it fails instead of
// ending the child), or, for a save that needs the threads of the test's process (a
// form, its server on loopback), in the process itself while a FilesLimitedTo lives.
#pragma once

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vendrel::testing {

// Runs save in such a child with files limited to limitBytes. Answers 1 when save told
// success, 0 when it told failure, -1 when the child did not end by itself.
inline int savedUnderFileLimit(long long limitBytes, const std::function<bool()> &save)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit most{rlim_t(limitBytes), rlim_t(limitBytes)};
        ::setrlimit(RLIMIT_FSIZE, &most);
        ::_exit(save() ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status) == 0 ? 1 : 0;
}

// While it lives, no file of this process grows past limitBytes (a write past it fails);
// then the limit and the signal's handling it found are put back. Every thread's writes
// are cut meanwhile: keep it around one step that waits for no other thread's file.
class FilesLimitedTo {
public:
    explicit FilesLimitedTo(long long limitBytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_found);
        m_handler = ::signal(SIGXFSZ, SIG_IGN);
        rlimit most = m_found;
        most.rlim_cur = rlim_t(limitBytes);
        ::setrlimit(RLIMIT_FSIZE, &most);
    }
    ~FilesLimitedTo()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_found);
        ::signal(SIGXFSZ, m_handler);
    }
    FilesLimitedTo(const FilesLimitedTo &) = delete;
    FilesLimitedTo &operator=(const FilesLimitedTo &) = delete;

private:
    rlimit m_found{};
    void (*m_handler)(int) = SIG_DFL;
};

} // namespace vendrel::testing
