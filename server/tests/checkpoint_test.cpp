// SPDX-License-Identifier: GPL-3.0-or-later
// The server's SQLite commits leave their write-ahead log to the server's checkpointer,
// which copies it into the file on a thread of its own and cuts it once the file is idle
// and no reader holds it; a backup taken meanwhile, the files after the server closed and
// a server started again over them hold every commit (both backends for the latter).
#include "platform/db/checkpointer.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "platform/testing/backends.h"
#include "platform/testing/pgcluster.h"
#include "server/admin/backup.h"
#include "server/core/appserver.h"
#include "server/core/testing/serverfixture.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>
#include <QtEndian>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace vendrel;
using namespace vendrel::server;

namespace {

constexpr int kBusy = 5;      // SQLITE_BUSY
constexpr int kCantOpen = 14; // SQLITE_CANTOPEN

// While it lives, this process can open no more files, as a server that has run out of
// file handles: an open fails (EMFILE), the files open already work on.
class NoFileHandleLeft {
public:
    NoFileHandleLeft()
    {
        getrlimit(RLIMIT_NOFILE, &m_old);
        // The lowest handle free now is the one the next open would take.
        const int next = ::open("/dev/null", O_RDONLY);
        ::close(next);
        rlimit l = m_old;
        l.rlim_cur = rlim_t(next);
        EXPECT_EQ(setrlimit(RLIMIT_NOFILE, &l), 0);
    }
    ~NoFileHandleLeft() { setrlimit(RLIMIT_NOFILE, &m_old); }
    NoFileHandleLeft(const NoFileHandleLeft &) = delete;
    NoFileHandleLeft &operator=(const NoFileHandleLeft &) = delete;

private:
    rlimit m_old{};
};

// The checkpoints a server reports, for a test to wait for.
class Checkpoints {
public:
    db::CheckpointOptions options(int logPages, int idleMs)
    {
        db::CheckpointOptions o;
        o.logPages = logPages;
        o.idleMs = idleMs;
        o.observer = [this](const db::CheckpointOptions::Done &d) {
            {
                std::lock_guard lock(m_mutex);
                m_done.push_back(d);
                m_threads.push_back(std::this_thread::get_id());
            }
            m_changed.notify_all();
        };
        return o;
    }

    // Waits (a minute at most) for a checkpoint after the first `after` that matches.
    bool waitFor(size_t after, const std::function<bool(const db::CheckpointOptions::Done &)> &matches)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::minutes(1), [&] {
            for (size_t i = after; i < m_done.size(); ++i)
                if (matches(m_done[i]))
                    return true;
            return false;
        });
    }
    std::vector<db::CheckpointOptions::Done> done()
    {
        std::lock_guard lock(m_mutex);
        return m_done;
    }
    size_t count()
    {
        std::lock_guard lock(m_mutex);
        return m_done.size();
    }
    std::vector<std::thread::id> threads()
    {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<db::CheckpointOptions::Done> m_done;
    std::vector<std::thread::id> m_threads;
};

using Kind = db::CheckpointOptions::Kind;

class ServerCheckpointTest : public ::testing::TestWithParam<db::Backend> {
protected:
    void SetUp() override
    {
        QString why;
        if (!vendrel::testing::freshServer(GetParam(), &m_server, &why))
            VENDREL_SKIP_OR_FAIL(GetParam(), why);
        const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(10);
        m_systemDb = QStringLiteral("ckps_") + tag;
        m_accountDb = QStringLiteral("ckpa_") + tag;
        db::createDatabase(m_server, m_accountDb);
    }

    void TearDown() override
    {
        if (GetParam() == db::Backend::PostgreSQL && !m_accountDb.isEmpty())
            db::dropDatabase(m_server, m_accountDb);
    }

    std::unique_ptr<AppServer> startServer(const db::CheckpointOptions &checkpoints)
    {
        ServerOptions opt;
        opt.home = m_home.path();
        opt.dbServer = m_server;
        opt.systemDbName = m_systemDb;
        opt.checkpoints = checkpoints;
        return std::make_unique<AppServer>(opt);
    }

    // Commits rows first..last, one commit each, on the calling thread's connection of
    // the server; each row fills about a page.
    static void commitRows(AppServer &app, const db::ConnectionSettings &account, int first, int last)
    {
        db::Connection &c = app.connection(account);
        for (int k = first; k <= last; ++k) {
            db::Transaction tx(c);
            c.exec(QStringLiteral("insert into t_kept (k, v) values (?, ?)"),
                   {k, QString(3000, QLatin1Char('a' + k % 26))});
            tx.commit();
        }
    }

    static qint64 rowsOf(db::Connection &c)
    {
        return c.scalar(QStringLiteral("select count(*) from t_kept")).toLongLong();
    }

    QTemporaryDir m_home;
    db::ConnectionSettings m_server;
    QString m_systemDb, m_accountDb;
};

// The checkpoints of SQLite files: SQLite only.
class SqliteServerCheckpointTest : public ServerCheckpointTest {};

// The server's commits never copy the log themselves: the checkpointer does, on its own
// thread, once the log has grown by its bound; once the file is idle it cuts the log to
// nothing, after the reader that kept it has gone.
TEST_P(SqliteServerCheckpointTest, TheLogIsCopiedAndCutInTheBackgroundNotInACommit)
{
    Checkpoints seen;
    auto app = startServer(seen.options(32, 20));
    const db::ConnectionSettings account = app->databaseSettings(m_accountDb);
    db::Connection &c = app->connection(account);
    EXPECT_EQ(c.scalar(QStringLiteral("pragma wal_autocheckpoint")).toInt(), 0);
    c.exec(QStringLiteral("create table t_kept (k integer primary key, v text)"));

    // A reader in the middle keeps its snapshot: the log cannot be cut while it reads.
    auto reader = db::Connection::open(account, db::uniqueConnectionName(QStringLiteral("ckreader")));
    reader->beginReadOnly();
    EXPECT_EQ(rowsOf(*reader), 0);
    commitRows(*app, account, 1, 200);
    ASSERT_TRUE(seen.waitFor(0, [](const auto &d) {
        return d.kind == Kind::Passive && d.result == 0 && d.logPages >= 32;
    })) << "no checkpoint after 200 pages of commits";
    ASSERT_TRUE(seen.waitFor(0, [](const auto &d) { return d.kind == Kind::Truncate && d.result == kBusy; }))
        << "the log was cut under a reader";
    EXPECT_GT(QFileInfo(account.path + QStringLiteral("-wal")).size(), 0);

    const size_t before = seen.count();
    reader->rollback();
    ASSERT_TRUE(seen.waitFor(before, [](const auto &d) { return d.kind == Kind::Truncate && d.result == 0; }))
        << "the log was not cut once the reader had gone";
    EXPECT_EQ(QFileInfo(account.path + QStringLiteral("-wal")).size(), 0);
    for (std::thread::id t : seen.threads())
        EXPECT_NE(t, std::this_thread::get_id()) << "a checkpoint ran on the committing thread";
    EXPECT_EQ(rowsOf(c), 200);
}

// Commits that never pause leave the log's last pages to copy at every passive
// checkpoint, and SQLite starts a log over only at a commit that finds it copied whole:
// the log grew by every commit (to 800 MB over 10,000 saves) until the file was idle.
// Once it is four times the bound, the checkpointer copies the rest under the write lock
// and a later commit starts the log over, which the log's header counts (its
// checkpoint sequence number, bytes 12-15).
TEST_P(SqliteServerCheckpointTest, UnderCommitsWithoutAPauseTheLogStartsOver)
{
    Checkpoints seen;
    // A bound of 16 pages, no cut while the test runs.
    auto app = startServer(seen.options(16, 3600 * 1000));
    const db::ConnectionSettings account = app->databaseSettings(m_accountDb);
    db::Connection &c = app->connection(account);
    c.exec(QStringLiteral("create table t_kept (k integer primary key, v text)"));
    const auto startsOfTheLog = [&account] {
        QFile log(account.path + QStringLiteral("-wal"));
        if (!log.open(QIODevice::ReadOnly))
            return qint64(-1);
        const QByteArray head = log.read(16);
        return head.size() < 16 ? qint64(-1) : qint64(qFromBigEndian<quint32>(head.constData() + 12));
    };
    const qint64 first = startsOfTheLog();
    ASSERT_GE(first, 0);
    // The last checkpoint of the account's file reported so far.
    const auto last = [&seen, &account] {
        std::optional<db::CheckpointOptions::Done> found;
        for (const auto &d : seen.done())
            if (d.path == account.path)
                found = d;
        return found;
    };
    // Each row fills about three pages: without the restart, 3,000 of them leave a log of
    // some 9,000 pages started once. A restart that the commits kept busy is tried again
    // after a later commit: the test then waits for that try, a pause in its commits,
    // unless that commit has started the log over already (the passive checkpoint that
    // goes before each try may have copied the log whole just before it).
    // The commits do not outrun the checkpointer either: on a loaded machine its copies
    // (each one ends with a flush to the disk) fall behind a loop of commits by thousands
    // of pages, and the loop would end before any restart was tried. Once the log is as
    // long as a restart wants and has grown by twice the bound past the last passive
    // checkpoint (the checkpointer has been asked for the next one), the test waits for
    // that one. Short logs are not waited for: a wait there would let a passive
    // checkpoint copy the log whole, and the log start over, before a restart is due.
    const int pageSize = c.scalar(QStringLiteral("pragma page_size")).toInt();
    const auto logPages = [&account, pageSize] {
        const qint64 size = QFileInfo(account.path + QStringLiteral("-wal")).size();
        return size <= 32 ? 0 : int((size - 32) / (24 + pageSize));
    };
    const auto lastPassive = [&seen, &account] {
        int pages = 0;
        for (const auto &d : seen.done())
            if (d.path == account.path && d.kind == Kind::Passive && d.logPages >= 0)
                pages = d.logPages;
        return pages;
    };
    int rows = 0;
    while (rows < 3000 && startsOfTheLog() == first) {
        const size_t before = seen.count();
        ++rows;
        commitRows(*app, account, rows, rows);
        if (startsOfTheLog() != first)
            break;
        if (const auto d = last(); d && d->kind == Kind::Restart && d->result == kBusy)
            ASSERT_TRUE(seen.waitFor(before, [&account](const auto &next) {
                return next.kind == Kind::Restart && next.path == account.path;
            }));
        else if (const int now = logPages(); now >= 4 * 16 && now - lastPassive() >= 2 * 16)
            ASSERT_TRUE(seen.waitFor(
                before,
                [&account](const auto &next) { return next.kind == Kind::Passive && next.path == account.path; }))
                << "no passive checkpoint of a log " << logPages() << " pages long";
    }
    EXPECT_GT(startsOfTheLog(), first) << "the log was never started over in " << rows << " commits";
    // The checkpointer copied the long log to its end: a restart, or the passive
    // checkpoint before it while the commits paused.
    EXPECT_TRUE(seen.waitFor(0, [&account](const auto &d) {
        return d.path == account.path && d.result == 0 && d.logPages >= 4 * 16 && d.copiedPages == d.logPages;
    }));
    EXPECT_EQ(rowsOf(c), rows);
}

// A reader that keeps its snapshot for long (a report, a backup) holds every passive
// checkpoint short of the log's end and keeps the restart busy, while clerks' commits
// lengthen the log behind it. Neither waits for the reader: each try is over while it
// still reads. Once it has gone, the restart that takes the write lock finds the log
// copied already, without the lock, up to the commit that asked for it: the saves after
// that commit never wait for the copy of everything committed during the report.
TEST_P(SqliteServerCheckpointTest, AfterALongReaderTheRestartCopiesNoBacklogUnderTheWriteLock)
{
    Checkpoints seen;
    // A bound of 16 pages (a restart from 64), no cut while the test runs.
    auto app = startServer(seen.options(16, 3600 * 1000));
    const db::ConnectionSettings account = app->databaseSettings(m_accountDb);
    app->connection(account).exec(QStringLiteral("create table t_kept (k integer primary key, v text)"));
    const auto ofAccount = [&seen, &account] {
        std::vector<db::CheckpointOptions::Done> mine;
        for (const auto &d : seen.done())
            if (d.path == account.path)
                mine.push_back(d);
        return mine;
    };
    const auto restartWith = [&account](int result) {
        return [&account, result](const db::CheckpointOptions::Done &d) {
            return d.kind == Kind::Restart && d.path == account.path && d.result == result;
        };
    };

    auto reader = db::Connection::open(account, db::uniqueConnectionName(QStringLiteral("ckreport")));
    reader->beginReadOnly();
    EXPECT_EQ(rowsOf(*reader), 0);
    int rows = 0;
    const auto reportedSince = [&seen](size_t after,
                                       const std::function<bool(const db::CheckpointOptions::Done &)> &m) {
        const auto done = seen.done();
        return std::any_of(done.begin() + std::min(after, done.size()), done.end(), m);
    };
    while (rows < 3000 && !reportedSince(0, restartWith(kBusy))) {
        ++rows;
        commitRows(*app, account, rows, rows);
    }
    ASSERT_TRUE(seen.waitFor(0, restartWith(kBusy))) << "no restart under the reader in " << rows << " commits";
    // Then one commit at a time, each asking for a restart that the reader keeps busy,
    // until the last passive checkpoint looked at the log a few pages from its end: the
    // commit after the reader then asks for the restart alone.
    const int pageSize = app->connection(account).scalar(QStringLiteral("pragma page_size")).toInt();
    const auto logLength = [&account, pageSize] {
        return int((QFileInfo(account.path + QStringLiteral("-wal")).size() - 32) / (pageSize + 24));
    };
    const auto lastLook = [&ofAccount] {
        int pages = 0;
        for (const auto &d : ofAccount())
            if (d.kind == Kind::Passive)
                pages = d.logPages;
        return pages;
    };
    for (int step = 0; step < 200; ++step) {
        const size_t before = seen.count();
        ++rows;
        commitRows(*app, account, rows, rows);
        const int pages = logLength();
        ASSERT_TRUE(seen.waitFor(before, [&](const auto &d) { return restartWith(kBusy)(d) && d.logPages == pages; }))
            << "a restart waited for the reader";
        // A step without a passive checkpoint of its own: the one before has seen
        // every commit, and this commit was measured against it.
        const bool looked = reportedSince(
            before, [&account](const auto &d) { return d.kind == Kind::Passive && d.path == account.path; });
        if (!looked && pages - lastLook() <= 8)
            break;
    }

    reader->rollback();
    const size_t before = seen.count();
    ++rows;
    commitRows(*app, account, rows, rows);
    ASSERT_TRUE(seen.waitFor(before, restartWith(0))) << "no restart once the reader had gone";
    // What each restart copied itself, under the write lock: what the log held beyond
    // the checkpoint reported before it.
    const auto mine = ofAccount();
    for (size_t i = 1; i < mine.size(); ++i)
        if (mine[i].kind == Kind::Restart)
            EXPECT_LT(mine[i].copiedPages - mine[i - 1].copiedPages, 16)
                << "a restart copied " << mine[i].copiedPages - mine[i - 1].copiedPages
                << " pages under the write lock, of a log of " << mine[i].logPages;
    EXPECT_EQ(rowsOf(app->connection(account)), rows);
}

// A checkpoint that cannot open the file for a moment (the server out of file handles)
// fails then, and the file's later commits are checkpointed as before once it opens
// again: its log is left to the checkpointer, and had it given the file up, the log would
// grow by every save until the server stopped.
TEST_P(SqliteServerCheckpointTest, AFileThatCouldNotBeOpenedForAMomentIsCheckpointedAgain)
{
    Checkpoints seen;
    auto app = startServer(seen.options(16, 3600 * 1000));
    const db::ConnectionSettings account = app->databaseSettings(m_accountDb);
    app->connection(account).exec(QStringLiteral("create table t_kept (k integer primary key, v text)"));
    const auto passiveWith = [&account](int result) {
        return [&account, result](const db::CheckpointOptions::Done &d) {
            return d.kind == Kind::Passive && d.path == account.path && d.result == result;
        };
    };
    int rows = 0;
    {
        NoFileHandleLeft noneLeft;
        const auto reported = [&seen, &account] {
            const auto done = seen.done();
            return std::any_of(done.begin(), done.end(), [&account](const auto &d) { return d.path == account.path; });
        };
        while (rows < 3000 && !reported()) {
            ++rows;
            commitRows(*app, account, rows, rows);
        }
        ASSERT_TRUE(seen.waitFor(0, passiveWith(kCantOpen))) << "no checkpoint without a file handle";
    }
    const size_t before = seen.count();
    commitRows(*app, account, rows + 1, rows + 20);
    EXPECT_TRUE(seen.waitFor(before, passiveWith(0))) << "the file was given up";
    EXPECT_TRUE(QFileInfo::exists(account.path));
    EXPECT_EQ(rowsOf(app->connection(account)), rows + 20);
}

// A checkpoint that fails for another reason than a connection in its way (the disk
// full, the file kept from opening) is in the server's error log once for its file until
// one of that file's checkpoints succeeds: its log grows by every save meanwhile, which
// nothing else tells. Every checkpoint goes on to the observer the options name.
TEST(CheckpointTrouble, AFailedCheckpointIsLoggedOnceForItsFileUntilOneSucceeds)
{
    QTemporaryDir home;
    ErrorLog log(home.path(), std::make_shared<ManualClock>(QDateTime(QDate(2026, 3, 2), QTime(8, 0))));
    std::vector<int> passedOn;
    const auto observe =
        checkpointObserver(log, [&passedOn](const db::CheckpointOptions::Done &d) { passedOn.push_back(d.result); });
    const int kFull = 13, kIoErrWrite = 778;
    const struct {
        const char *path;
        int result;
        bool logged;
    } steps[] = {
        {"a.db", kBusy, false}, {"a.db", 6 /* locked */, false}, {"a.db", kCantOpen, true}, {"a.db", kCantOpen, false},
        {"a.db", kFull, false}, {"b.db", kFull, true},           {"a.db", 0, false},        {"a.db", kIoErrWrite, true},
        {"b.db", kBusy, false}, {"b.db", kFull, false},
    };
    int lines = 0;
    for (const auto &step : steps) {
        db::CheckpointOptions::Done d;
        d.path = QString::fromLatin1(step.path);
        d.result = step.result;
        observe(d);
        const QStringList now = server::testing::errorLogLines(log);
        ASSERT_EQ(now.size(), lines + (step.logged ? 1 : 0)) << step.path << " " << step.result;
        if (step.logged) {
            EXPECT_TRUE(now.back().startsWith(QStringLiteral("错误代码：20008\t错误信息：")))
                << now.back().toStdString();
            EXPECT_TRUE(now.back().contains(QStringLiteral("\t定位：") + d.path)) << now.back().toStdString();
            EXPECT_TRUE(now.back().contains(db::CheckpointOptions::resultText(step.result)))
                << now.back().toStdString();
        }
        lines = int(now.size());
    }
    EXPECT_EQ(passedOn.size(), std::size(steps));
}

// A backup taken while the log still holds the commits, the file alone once the server
// has closed, and a server started again over the files: each holds every commit.
TEST_P(ServerCheckpointTest, NothingCommittedIsLostAcrossABackupAndAReopen)
{
    const bool sqlite = GetParam() == db::Backend::SQLite;
    Checkpoints seen;
    // No checkpoint before the server closes: the commits stay in the log.
    auto app = startServer(seen.options(1 << 30, 3600 * 1000));
    const db::ConnectionSettings account = app->databaseSettings(m_accountDb);
    app->connection(account).exec(QStringLiteral("create table t_kept (k integer primary key, v text)"));
    commitRows(*app, account, 1, 150);
    if (sqlite)
        EXPECT_GT(QFileInfo(account.path + QStringLiteral("-wal")).size(), 150 * 3000);
    const QString backup = m_home.filePath(QStringLiteral("kept.bak"));
    const admin::BackupOutcome b = admin::backupDatabase(account, backup);
    if (b.unsupported)
        GTEST_SKIP() << b.error.toStdString();
    ASSERT_TRUE(b.ok) << b.detail.toStdString();
    commitRows(*app, account, 151, 200);
    app.reset();

    if (sqlite) {
        EXPECT_TRUE(seen.waitFor(0, [](const auto &d) { return d.kind == Kind::Truncate && d.result == 0; }))
            << "the log was not cut at the close";
        // The file copied alone, as a copy by hand would take it.
        const QString copy = m_home.filePath(QStringLiteral("copied.db"));
        ASSERT_TRUE(QFile::copy(account.path, copy));
        db::ConnectionSettings copied = account;
        copied.path = copy;
        copied.readOnly = true;
        EXPECT_EQ(rowsOf(*db::Connection::open(copied, db::uniqueConnectionName(QStringLiteral("ckcopy")))), 200);
    }
    app = startServer(seen.options(32, 20));
    EXPECT_EQ(rowsOf(app->connection(account)), 200);
    app->forgetConnections(account);
    app->finishThreadCall();

    const admin::BackupOutcome r = admin::restoreDatabase(m_server, m_accountDb, backup);
    if (r.unsupported)
        GTEST_SKIP() << r.error.toStdString();
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    db::Connection &restored = app->connection(account);
    EXPECT_EQ(rowsOf(restored), 150);
    EXPECT_EQ(restored.scalar(QStringLiteral("select max(k) from t_kept")).toInt(), 150);
}

INSTANTIATE_TEST_SUITE_P(Backends, ServerCheckpointTest,
                         ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

INSTANTIATE_TEST_SUITE_P(Backends, SqliteServerCheckpointTest, ::testing::Values(db::Backend::SQLite),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
