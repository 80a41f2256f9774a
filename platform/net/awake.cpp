// SPDX-License-Identifier: GPL-3.0-or-later
#include "awake.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <algorithm>

#include <sched.h>

namespace vendrel::net {

namespace {

// A file that cannot be opened reads as empty, which the quota lookups below end up treating as no
// quota.
QByteArray readSmall(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(256).trimmed() : QByteArray();
}

// The processors of the control group's quota (0: none), version 2 ("cpu.max": "max
// 100000" or "150000 100000") or version 1 ("cpu.cfs_quota_us", -1 for none, beside
// "cpu.cfs_period_us"), for the group /proc/self/cgroup names.
int groupQuotaProcessors()
{
    QString v2, v1;
    for (const QByteArray &line : readSmall(QStringLiteral("/proc/self/cgroup")).split('\n')) {
        const QList<QByteArray> f = line.split(':');
        if (f.size() < 3)
            continue;
        // The path may itself contain colons, so everything after the second one is joined again.
        const QString path = QString::fromUtf8(f.mid(2).join(':'));
        // Version 2 has the line "0::<path>"; version 1 names its controllers, as in
        // "cpu,cpuacct", split so that "cpuset" does not match.
        if (f[0] == "0" && f[1].isEmpty())
            v2 = path;
        else if (f[1].split(',').contains("cpu"))
            v1 = path;
    }
    const auto ofV2 = [](const QString &dir) {
        const QList<QByteArray> f = readSmall(dir + QStringLiteral("/cpu.max")).split(' ');
        // "max" converts to 0, which quotaProcessors answers with 0, no quota.
        return f.size() == 2 ? quotaProcessors(f[0].toLongLong(), f[1].toLongLong()) : 0;
    };
    const auto ofV1 = [](const QString &dir) {
        return quotaProcessors(readSmall(dir + QStringLiteral("/cpu.cfs_quota_us")).toLongLong(),
                               readSmall(dir + QStringLiteral("/cpu.cfs_period_us")).toLongLong());
    };
    // 0 means no quota found yet, so it must not enter the minimum; with quotas of 4 and 2 the
    // result is 2.
    int n = 0;
    // A group's own quota, or (inside a container, whose group is its root) the root's.
    for (const QString &dir : {QStringLiteral("/sys/fs/cgroup") + v2, QStringLiteral("/sys/fs/cgroup")})
        if (const int q = ofV2(dir); q > 0)
            n = n > 0 ? std::min(n, q) : q;
    for (const QString &dir : {QStringLiteral("/sys/fs/cgroup/cpu") + v1, QStringLiteral("/sys/fs/cgroup/cpu")})
        if (const int q = ofV1(dir); q > 0)
            n = n > 0 ? std::min(n, q) : q;
    return n;
}

} // namespace

int quotaProcessors(qint64 quota, qint64 period)
{
    if (quota <= 0 || period <= 0)
        return 0;
    // Rounds up: 150000 over 100000 gives 2, and a fraction of one processor gives 1. The cap
    // keeps the result within int.
    return int(std::min<qint64>((quota + period - 1) / period, 1 << 20));
}

int usableProcessors()
{
    // hardware_concurrency() may answer 0 when the count is unknown.
    int n = int(std::max(1u, std::thread::hardware_concurrency()));
    cpu_set_t mask;
    CPU_ZERO(&mask);
    // If the affinity call fails, the hardware count stands.
    if (sched_getaffinity(0, sizeof(mask), &mask) == 0)
        n = std::max(1, CPU_COUNT(&mask));
    // A quota only lowers the count, and being above 0 it keeps the result at least 1.
    if (const int q = groupQuotaProcessors(); q > 0)
        n = std::min(n, q);
    return n;
}

} // namespace vendrel::net
