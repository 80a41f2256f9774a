// Process set-up shared by the programs and the tests.
#pragma once

namespace vendrel {

// Points TZ at the system's zone file when it is unset: without it the C library
// looks at the zone file again on every local-time conversion, which makes reading
// thousands of date cells several times slower. Keeps freed memory of up to 64 MiB
// in the process rather than returning it after every call. Call first thing in main().
void prepareProcess();

} // namespace vendrel
