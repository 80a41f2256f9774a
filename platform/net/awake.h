// A waiting thread's short look for what it waits for before it sleeps. Where idle
// processors are halted (a virtual machine's are), a thread put to sleep is woken late:
// on such a machine one wake-up alone took longer than a loopback round trip. A call's
// answer, or a connection's next call, mostly comes within a round trip or two, so the
// threads of the wire look for it that long first. Only with processors to spare: on a
// small machine the looking would take the processor from the thread that answers.
//
//   if (net::lookFor(net::lookUsIfSpare(500), [&] { return answerCame(); })) ...
#pragma once

#include <QtGlobal>
#include <chrono>
#include <thread>

namespace vendrel::net {

// The processors this process may run on: those of its affinity mask, no more than its
// control group's processor quota allows (rounded up), at least 1. Counted on every call.
int usableProcessors();
// The processors a quota of `quota` microseconds in every `period` gives, rounded up; 0
// for no quota (a quota or period of 0 or less).
int quotaProcessors(qint64 quota, qint64 period);

// Four usable processors or more: a process held to fewer (by taskset, or a container's
// processor quota) does not look, even on a large machine.
inline bool processorsToSpare()
{
    static const bool spare = usableProcessors() >= 4;
    return spare;
}

// A default time to look: us with processors to spare, otherwise 0. The environment
// variable VENDREL_LOOK_US, when set, stands for every default ("0": never look).
inline int lookUsIfSpare(int us)
{
    static const int set = [] {
        bool ok = false;
        const int v = qEnvironmentVariableIntValue("VENDREL_LOOK_US", &ok);
        return ok && v >= 0 ? v : -1;
    }();
    if (set >= 0)
        return set;
    return processorsToSpare() ? us : 0;
}

// A yield that kept the thread away longer than this gave the processor to another
// thread that wanted it (a yield that finds none returns in a microsecond or two).
inline constexpr std::chrono::microseconds kYieldTaken{20};
// A thread whose yield was taken does not look for this long: it sleeps and is woken, as
// on a machine without processors to spare.
inline constexpr std::chrono::milliseconds kBusyPause{100};

namespace detail {
// lookFor with its clock and its yield given, and the time before which its thread does
// not look; what the tests drive.
template <typename Came, typename Now, typename Yield>
bool lookFor(int us, Came &&came, Now &&now, Yield &&yield, std::chrono::steady_clock::time_point &quietUntil)
{
    if (us <= 0)
        return false;
    auto t = now();
    if (t < quietUntil)
        return false;
    const auto until = t + std::chrono::microseconds(us);
    for (;;) {
        if (came())
            return true;
        if (t >= until)
            return false;
        // Between two looks the processor goes to any other thread that is ready to run
        // (a machine busy with more threads than processors loses nothing to looking).
        // Such a thread keeps it for its time slice, milliseconds: far longer than being
        // woken from sleep takes. So the first yield that is taken ends the look, and the
        // thread's next looks for a while.
        yield();
        const auto after = now();
        if (after - t > kYieldTaken) {
            quietUntil = after + kBusyPause;
            return came();
        }
        t = after;
    }
}
} // namespace detail

// Asks came() until it says yes or us microseconds have passed; true when it said yes.
// Never looks (false at once) when us is 0, nor for kBusyPause after a look of this
// thread found its processor wanted by another thread.
template <typename Came> bool lookFor(int us, Came came)
{
    thread_local std::chrono::steady_clock::time_point quietUntil{};
    return detail::lookFor(
        us, came, [] { return std::chrono::steady_clock::now(); }, [] { std::this_thread::yield(); }, quietUntil);
}

} // namespace vendrel::net
