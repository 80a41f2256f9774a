// Shared by the benchmarks: time a piece of work many times and take percentiles.
#pragma once

#include <QDir>
#include <QString>
#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace vendrel::bench {

// The folder a benchmark keeps its data in between runs (build/bench-cache/<name>).
inline QString benchCache(const QString &name)
{
    const QString dir = QStringLiteral(VENDREL_BENCH_CACHE "/") + name;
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

} // namespace vendrel::bench
