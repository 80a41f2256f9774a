#include "process.h"

#include <cstdlib>
#include <malloc.h>
#include <ctime>
#include <unistd.h>

namespace vendrel {

void prepareProcess()
{
    if (!std::getenv("TZ") && ::access("/etc/localtime", R_OK) == 0) {
        ::setenv("TZ", ":/etc/localtime", 0);
        ::tzset();
    }
    // A call's frames and row packets (up to a few MiB) are freed at its end. Handing
    // that memory back to the system after every call and mapping it again for the
    // next one costs more than the work of a small call on a multi-core machine.
    ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
}

} // namespace vendrel
