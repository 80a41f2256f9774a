#include "process.h"

#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace vendrel {

void prepareProcess()
{
    if (!std::getenv("TZ") && ::access("/etc/localtime", R_OK) == 0) {
        ::setenv("TZ", ":/etc/localtime", 0);
        ::tzset();
    }
}

} // namespace vendrel
