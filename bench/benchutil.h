// Shared by the benchmarks: time a piece of work many times and take percentiles.
#pragma once

#include <QDir>
#include <QString>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace vendrel::bench {

// SQLite commits here do not wait for the disk, as in the tests: the data are thrown away,
// and a flush that the end-to-end call and its bare statements would both pay would hide
// what our layers add (a durable commit took about 0.2 ms more on the development
// machine). Set before main, so before any connection opens.
inline const bool kCommitsNotFlushed = [] {
    if (qEnvironmentVariableIsEmpty("VENDREL_SQLITE_SYNC"))
        qputenv("VENDREL_SQLITE_SYNC", "normal");
    return true;
}();

// The folder a benchmark keeps its data in between runs (build/bench-cache/<name>): found
// from the running program (build/bin/..), not from a path compiled in, so that a compiler
// cache shared between build trees never points one tree's benchmark at another's data.
inline QString benchCache(const QString &name)
{
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    const QString root = error ? QStringLiteral("bench-cache")
                               : QString::fromStdString((exe.parent_path().parent_path() / "bench-cache").string());
    const QString dir = root + QLatin1Char('/') + name;
    QDir().mkpath(dir);
    return dir;
}

// Warm-up runs of a call to a benchmark's server: at least one for each worker it may
// have (see measure).
constexpr int kServerWarmup = 16;

struct Figures {
    double perSecond = 0; // runs per second over the whole measurement
    double p50us = 0, p99us = 0;
    double p50ms() const { return p50us / 1000; }
    double p99ms() const { return p99us / 1000; }
};

// Runs fn n/10 times to warm up (or `warmup` times when given), then n times, timing
// each run. Calls to a server warm each of its workers' connections: a server runs long,
// and a worker's first read of a table's pages is not what its lists cost afterwards.
inline Figures measure(int n, const std::function<void()> &fn, int warmup = -1)
{
    using Clock = std::chrono::steady_clock;
    n = std::max(1, n);
    for (int i = 0; i < (warmup >= 0 ? warmup : std::max(1, n / 10)); ++i)
        fn();
    std::vector<double> us;
    us.reserve(size_t(n));
    const auto start = Clock::now();
    for (int i = 0; i < n; ++i) {
        const auto t = Clock::now();
        fn();
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t).count());
    }
    const double total = std::chrono::duration<double>(Clock::now() - start).count();
    std::sort(us.begin(), us.end());
    return {total > 0 ? n / total : 0, us[us.size() / 2], us[std::min(us.size() - 1, size_t(us.size() * 0.99))]};
}

// Times each of fns in turn, n runs each after n/10 of each to warm up, so that all see
// the same load of a shared machine and the same growth of the data they write: the
// ratios of their medians hold where their absolute times drift.
inline std::vector<Figures> measureInTurn(int n, const std::vector<std::function<void()>> &fns)
{
    using Clock = std::chrono::steady_clock;
    n = std::max(1, n);
    std::vector<std::vector<double>> times(fns.size());
    for (auto &t : times)
        t.reserve(size_t(n));
    for (int i = 0; i < std::max(1, n / 10); ++i)
        for (const auto &fn : fns)
            fn();
    for (int i = 0; i < n; ++i)
        for (size_t k = 0; k < fns.size(); ++k) {
            const auto t = Clock::now();
            fns[k]();
            times[k].push_back(std::chrono::duration<double, std::micro>(Clock::now() - t).count());
        }
    std::vector<Figures> out;
    for (auto &us : times) {
        std::sort(us.begin(), us.end());
        Figures f;
        f.p50us = us[us.size() / 2];
        f.p99us = us[std::min(us.size() - 1, size_t(us.size() * 0.99))];
        out.push_back(f);
    }
    return out;
}

// Times a and b alternately (measureInTurn of the two).
inline std::pair<Figures, Figures> measureAlternately(int n, const std::function<void()> &a,
                                                      const std::function<void()> &b)
{
    const std::vector<Figures> f = measureInTurn(n, {a, b});
    return {f[0], f[1]};
}

// Ends the benchmark with the reason: a figure that timed failed work would be
// worthless (a refused save is faster than a saved one).
[[noreturn]] inline void fail(const QString &why)
{
    std::fflush(stdout);
    std::fprintf(stderr, "benchmark stopped: %s\n", qPrintable(why));
    std::exit(2);
}

// Stops the benchmark (fail) unless what it timed succeeded.
inline void check(bool ok, const QString &what)
{
    if (!ok)
        fail(what);
}

// The cases whose name holds the text (every case when it is empty): a bench's --only.
template <class Case> std::vector<Case> casesNamed(const std::vector<Case> &all, const QString &only)
{
    std::vector<Case> out;
    for (const Case &c : all)
        if (QString::fromLatin1(c.name).contains(only))
            out.push_back(c);
    return out;
}

// Prints one target and whether the figure meets it ("met"/"MISSED"): the figure must
// be at most `limit`. Answers whether it was met.
inline bool target(const QString &what, double figure, double limit, const char *unit)
{
    const bool met = figure <= limit;
    std::printf("target %-58s %10.2f %-3s (at most %g %s): %s\n", qPrintable(what), figure, unit, limit, unit,
                met ? "met" : "MISSED");
    return met;
}

// A target noted while the cases run, printed with the others at the end.
struct Target {
    QString what;
    double figure = 0, limit = 0;
    const char *unit = "";
};

inline void printTargets(const std::vector<Target> &targets)
{
    for (const Target &t : targets)
        target(t.what, t.figure, t.limit, t.unit);
}

// The machine's load average over the last minute, printed beside the figures:
// timings of a shared machine mean little without it.
inline double loadAverage()
{
    double l[1] = {0};
    return getloadavg(l, 1) == 1 ? l[0] : -1;
}

// How late a sleeping thread wakes when another, busy for workUs, hands it something:
// the cost that every hand-over between the client, the network thread and a worker
// pays once the waiting thread has gone to sleep. Where idle processors are halted (a
// virtual machine's are), it is many times what it is on a machine whose processors
// only doze, and the figures of short calls follow it.
struct WakeUps {
    double p50us = 0, p90us = 0;
};
inline WakeUps wakeUps(int samples = 200, int workUs = 1000)
{
    using Clock = std::chrono::steady_clock;
    std::mutex m;
    std::condition_variable cv;
    bool handed = false, done = false;
    Clock::time_point sent;
    std::vector<double> late;
    late.reserve(size_t(samples));
    std::thread waiter([&] {
        std::unique_lock lock(m);
        for (;;) {
            cv.wait(lock, [&] { return handed || done; });
            if (!handed)
                return;
            late.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
            handed = false;
            cv.notify_all();
        }
    });
    for (int i = 0; i < samples; ++i) {
        const auto until = Clock::now() + std::chrono::microseconds(workUs);
        while (Clock::now() < until) {
        }
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return !handed; });
        sent = Clock::now();
        handed = true;
        cv.notify_all();
    }
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return !handed; });
        done = true;
    }
    cv.notify_all();
    waiter.join();
    std::sort(late.begin(), late.end());
    if (late.empty())
        return {};
    return {late[late.size() / 2], late[std::min(late.size() - 1, late.size() * 9 / 10)]};
}

inline void printLoad()
{
    const WakeUps w = wakeUps();
    std::printf("load average %.1f, %d processors; a sleeping thread wakes %.0f us late (p50), %.0f us (p90)\n",
                loadAverage(), QThread::idealThreadCount(), w.p50us, w.p90us);
}

} // namespace vendrel::bench
