// Test main: a Qt application object exists for the whole run, so that tests may use
// event loops, sockets and (with the GUI main) widgets.
#include "common/process.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_THREAD__)
#include <cstdarg>
#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>
#endif

#ifdef VENDREL_TEST_GUI
#include <QApplication>
using App = QApplication;
#else
#include <QCoreApplication>
using App = QCoreApplication;
#endif

#if defined(__SANITIZE_THREAD__)
// QProcess starts its child with clone(CLONE_VM | CLONE_VFORK): the child borrows the
// parent's memory until it runs the program (a vfork). ThreadSanitizer's clone takes
// every clone for a fork and runs its after-fork bookkeeping in the child, which here is
// the parent's own: the state of the thread that started the child is changed twice
// (once by the child, once by the parent), and from then on that thread's locks and
// condition variables are unseen by the sanitizer and its own reports are dropped, while
// the other threads' accesses that its locks order are reported as races; with other
// threads running the whole process counts as forked with threads, and a thread started
// later ends it unless die_after_fork=0. The test programs start children (pg_dump, a
// test of their own killed midway, pdftotext), so a clone that shares the memory goes to
// the C library's clone directly: the child runs only Qt's code up to its exec, while
// the thread that started it waits. Any other clone (a fork) still goes through the
// sanitizer. Only in the sanitizer's builds of the tests.
extern "C" int clone(int (*fn)(void *), void *stack, int flags, void *arg, ...)
{
    using Clone = int (*)(int (*)(void *), void *, int, void *, ...);
    va_list more;
    va_start(more, arg);
    pid_t *parentTid = va_arg(more, pid_t *);
    void *tls = va_arg(more, void *);
    pid_t *childTid = va_arg(more, pid_t *);
    va_end(more);
    static const Clone libc = [] {
        void *c = dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD);
        return c ? reinterpret_cast<Clone>(dlsym(c, "clone")) : nullptr;
    }();
    static const Clone sanitizer = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
    const Clone real = (flags & CLONE_VM) && libc ? libc : sanitizer;
    return real(fn, stack, flags, arg, parentTid, tls, childTid);
}
#endif

int main(int argc, char **argv)
{
    vendrel::prepareProcess();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Test data are thrown away: commits need not wait for the disk (the test cluster
    // of PostgreSQL runs without fsync alike).
    if (qEnvironmentVariableIsEmpty("VENDREL_SQLITE_SYNC"))
        qputenv("VENDREL_SQLITE_SYNC", "normal");
    App app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
