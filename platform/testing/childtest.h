// SPDX-License-Identifier: GPL-3.0-or-later
// One test of this test program run in a child process, for tests that kill it midway
// (a save, a backup, a restore, a cluster's owner) and look at what it left.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <utility>
#include <vector>

namespace vendrel::testing {

// Starts the test `test` (its gtest name) of this program in child, with the variables
// env added to this process's environment; a sharded run's shard variables are left
// out, which would filter the child's one test away. False when it did not start.
inline bool startChildTest(QProcess &child, const QString &test, const std::vector<std::pair<QString, QString>> &env)
{
    QProcessEnvironment pe = QProcessEnvironment::systemEnvironment();
    for (const auto &[name, value] : env)
        pe.insert(name, value);
    pe.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    pe.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    child.setProcessEnvironment(pe);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + test});
    return child.waitForStarted(10000);
}

// The child's standard output read until it holds marker, the child ends or timeoutMs
// pass (a generous bound: the wait ends with the marker).
inline QByteArray readUntil(QProcess &child, const QByteArray &marker, int timeoutMs)
{
    QByteArray out;
    const QDeadlineTimer deadline(timeoutMs);
    while (!out.contains(marker) && !deadline.hasExpired() && child.state() == QProcess::Running) {
        child.waitForReadyRead(200);
        out += child.readAllStandardOutput();
    }
    return out;
}

} // namespace vendrel::testing
