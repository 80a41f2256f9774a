// SPDX-License-Identifier: GPL-3.0-or-later
// A test's PostgreSQL cluster ends with the process that started it, also when that
// process is killed (a ctest time-out, Ctrl-C, SIGKILL), and a harness starting takes
// away the clusters of earlier runs whose owner is gone. The killed owner is a child:
// this test executable started again with the child test below, which says when its
// cluster runs; the kill follows that word.
#include "platform/testing/backends.h"
#include "platform/testing/childtest.h"
#include "platform/testing/pgcluster.h"
#include "platform/testing/waitfor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using vendrel::testing::PgCluster;

namespace {

const char *const kChildEnv = "VENDREL_PGCLUSTER_CHILD";
constexpr int kGoneMs = 120000;

// The postmaster's pid from the cluster's lock file; 0 when there is none.
qint64 postmasterOf(const QString &dir)
{
    QFile f(dir + QStringLiteral("/data/postmaster.pid"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return f.readLine().trimmed().toLongLong();
}

// Gone or a zombie (the postmaster is no child of ours; whoever reaps it may be slow).
bool processGone(qint64 pid)
{
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return true;
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return true;
    const QByteArray stat = f.readAll();
    return stat.mid(stat.lastIndexOf(')') + 2, 1) == "Z";
}

bool clusterGone(const QString &dir, qint64 postmaster)
{
    return vendrel::testing::waitFor([&] { return processGone(postmaster) && !QFileInfo::exists(dir); }, kGoneMs);
}

QString clusterDir(const QString &parent, const char *kind)
{
    return parent + QStringLiteral("/vendrel-pg-%1-").arg(QLatin1String(kind)) +
           QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// The child: starts a cluster in the folder named in the environment, says so, and waits
// to be killed.
TEST(PgClusterChild, HoldsAClusterUntilKilled)
{
    const QString dir = qEnvironmentVariable(kChildEnv);
    if (dir.isEmpty())
        GTEST_SKIP() << "runs only as the child of the kill test";
    QString err;
    auto c = PgCluster::start(dir, &err);
    ASSERT_TRUE(c) << err.toStdString();
    std::printf("RUNNING\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}

TEST(PgClusterLife, EndsWithTheProcessThatStartedItWhenThatIsKilled)
{
    const QString dir = clusterDir(QDir::tempPath(), "killed");
    QProcess child;
    ASSERT_TRUE(vendrel::testing::startChildTest(child, QStringLiteral("PgClusterChild.HoldsAClusterUntilKilled"),
                                                 {{QString::fromLatin1(kChildEnv), dir}}));
    const QByteArray out = vendrel::testing::readUntil(child, "RUNNING", kGoneMs);
    if (!out.contains("RUNNING") && out.contains("initdb or pg_ctl not found") &&
        vendrel::testing::backendMayBeMissing(vendrel::db::Backend::PostgreSQL))
        GTEST_SKIP() << "no PostgreSQL here";
    ASSERT_TRUE(out.contains("RUNNING")) << out.toStdString() << child.readAllStandardError().toStdString();
    const qint64 postmaster = postmasterOf(dir);
    ASSERT_GT(postmaster, 0);
    ASSERT_FALSE(processGone(postmaster));

    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_TRUE(clusterGone(dir, postmaster))
        << "the postmaster " << postmaster << " or " << dir.toStdString() << " is left";
    if (QFileInfo::exists(dir)) // nothing left for the next run, whatever happened
        PgCluster::stopAt(dir);
}

// Owner records of processes that are gone: a pid no process has, and a running pid
// with another start time (the pid taken again by a later process).
QByteArray goneOwner(int kind)
{
    return kind == 0 ? QByteArray("2147483646 1 gone") : QByteArray::number(qint64(getpid())) + " 1 reused";
}

TEST(PgClusterLife, AHarnessTakesAwayTheClustersWhoseOwnerIsGone)
{
    QTemporaryDir parent;
    ASSERT_TRUE(parent.isValid());
    // The clusters run as postgres when the tests run as root.
    ASSERT_TRUE(QFile::setPermissions(parent.path(), QFile::permissions(parent.path()) | QFile::ReadOther |
                                                         QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup));
    // A cluster that nothing ends by itself, then given an owner that is gone, stands for
    // one whose owner was killed before clusters had watchdogs.
    QString err;
    std::vector<std::pair<QString, qint64>> abandoned;
    for (int kind : {0, 1}) {
        const QString dir = clusterDir(parent.path(), "abandoned");
        auto c = PgCluster::start(dir, &err, PgCluster::EndsWith::Nothing);
        if (!c && vendrel::testing::backendMayBeMissing(vendrel::db::Backend::PostgreSQL))
            GTEST_SKIP() << err.toStdString();
        ASSERT_TRUE(c) << err.toStdString();
        c->detach();
        QFile owner(dir + QStringLiteral("/owner"));
        ASSERT_TRUE(owner.open(QIODevice::WriteOnly) && owner.write(goneOwner(kind) + '\n') > 0);
        abandoned.emplace_back(dir, postmasterOf(dir));
    }
    // Kept: a folder whose owner runs (this process), one of another user, and folders
    // not of this harness's naming or with no owner to tell.
    struct Kept {
        QString name;
        QByteArray owner; // empty: no owner file
        bool otherUser;
    };
    const QByteArray running = QByteArray::number(qint64(getpid())) + " - mine";
    QVector<Kept> kept = {{QStringLiteral("vendrel-pg-running-1"), running, false},
                          {QStringLiteral("vendrel-pg-1-2"), {}, false}, // a legacy name: pid 1 runs
                          {QStringLiteral("vendrel-pg-anonymous"), {}, false},
                          {QStringLiteral("vendrel-other-2147483646-1"), goneOwner(0), false}};
    if (geteuid() == 0)
        kept.append({QStringLiteral("vendrel-pg-others-1"), goneOwner(0), true});
    for (const Kept &k : kept) {
        const QString dir = parent.filePath(k.name);
        ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/data")));
        if (!k.owner.isEmpty()) {
            QFile owner(dir + QStringLiteral("/owner"));
            ASSERT_TRUE(owner.open(QIODevice::WriteOnly) && owner.write(k.owner + '\n') > 0);
        }
        if (k.otherUser)
            ASSERT_EQ(::chown(QFile::encodeName(dir + QStringLiteral("/owner")).constData(), 65534, 65534), 0);
    }

    QStringList taken = PgCluster::sweepAbandoned(parent.path());
    taken.sort();
    QStringList expected;
    for (const auto &[dir, postmaster] : abandoned)
        expected << dir;
    expected.sort();
    EXPECT_EQ(taken, expected);
    for (const auto &[dir, postmaster] : abandoned) {
        EXPECT_TRUE(clusterGone(dir, postmaster)) << dir.toStdString();
        if (QFileInfo::exists(dir))
            PgCluster::stopAt(dir);
    }
    for (const Kept &k : kept)
        EXPECT_TRUE(QFileInfo::exists(parent.filePath(k.name))) << k.name.toStdString();
}

} // namespace

// The SQLite folders of test processes that are gone (killed before they removed their
// own) go when the next test process makes its first; others are kept.
TEST(PgClusterLife, SqliteFoldersOfGoneTestProcessesAreRemoved)
{
    QTemporaryDir parent;
    ASSERT_TRUE(parent.isValid());
    QFile stat(QStringLiteral("/proc/self/stat"));
    ASSERT_TRUE(stat.open(QIODevice::ReadOnly));
    const QByteArray fields = stat.readAll();
    const QString ownStart =
        QString::fromLatin1(fields.mid(fields.lastIndexOf(')') + 2).simplified().split(' ').value(19));
    const QString me = QString::number(getpid());
    struct Case {
        QString name;
        bool removed;
    };
    const Case cases[] = {
        {QStringLiteral("vendrel-sqlite-2147483646-5-aB3dE9"), true},             // no such process
        {QStringLiteral("vendrel-sqlite-%1-1-aB3dE9").arg(me), true},             // the pid taken again
        {QStringLiteral("vendrel-sqlite-%1-%2-aB3dE9").arg(me, ownStart), false}, // this process
        {QStringLiteral("vendrel-sqlite-%1-0-aB3dE9").arg(me), false},            // start unknown, pid runs
        {QStringLiteral("vendrel-sqlite-aB3dE9"), false},                         // no owner to tell
        {QStringLiteral("vendrel-sqlite-2147483646-5-aB3dE9.db"), false},         // a file
    };
    for (const Case &c : cases) {
        if (c.name.endsWith(QLatin1String(".db"))) {
            QFile f(parent.filePath(c.name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        } else {
            ASSERT_TRUE(QDir().mkpath(parent.filePath(c.name) + QStringLiteral("/server_1")));
        }
    }
    QStringList expected;
    for (const Case &c : cases)
        if (c.removed)
            expected << parent.filePath(c.name);
    QStringList taken = vendrel::testing::sweepAbandonedSqliteFolders(parent.path());
    taken.sort();
    expected.sort();
    EXPECT_EQ(taken, expected);
    for (const Case &c : cases)
        EXPECT_EQ(QFileInfo::exists(parent.filePath(c.name)), !c.removed) << c.name.toStdString();
}
