// SPDX-License-Identifier: GPL-3.0-or-later
#include "checkpointer.h"

#include "database.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <thread>
#include <vector>

namespace vendrel::db {

QString CheckpointOptions::resultText(int result) { return QString::fromUtf8(sqlite3_errstr(result)); }

namespace {

using SteadyClock = std::chrono::steady_clock;
using Kind = CheckpointOptions::Kind;
using Done = CheckpointOptions::Done;

// What the committing threads tell the checkpointer of one file. The plain fields are
// the checkpointer thread's own.
struct FileState {
    explicit FileState(const QString &p) : path(p) {}
    const QString path;
    std::atomic<bool> gone{false};
    // The log has grown by the bound since the last checkpoint looked at it.
    std::atomic<bool> wanted{false};
    // Committed to since the log was last cut.
    std::atomic<bool> dirty{false};
    // The log is long and was not started over yet: a commit asks again once the log
    // has grown by a sixteenth of the bound since the last try (restartTriedAt).
    std::atomic<bool> restartWanted{false};
    std::atomic<bool> restartDue{false};
    std::atomic<int> restartTriedAt{0};
    std::atomic<quint64> commits{0};
    // The log's length when the last checkpoint looked at it.
    std::atomic<int> lookedAt{0};
    quint64 commitsSeen = 0;
    SteadyClock::time_point seenAt;
};

// Runs the checkpoints of kinds, in order, on a connection of its own to path, which
// never waits for a lock: a reader or writer in the way makes the checkpoint busy, and
// it is tried again later. Stops at the first that fails otherwise. The connection's
// synchronous setting is SQLite's default: the log is flushed before it is copied and
// the database after, as the server's connections do whether or not their commits wait
// for the disk (normal and full differ only at commits).
std::vector<Done> checkpoint(const QString &path, std::initializer_list<Kind> kinds)
{
    std::vector<Done> out;
    sqlite3 *h = nullptr;
    const QByteArray file = QFile::encodeName(path);
    const int opened = sqlite3_open_v2(file.constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
    if (opened == SQLITE_OK) {
        sqlite3_busy_timeout(h, 0);
        // A new connection finds the file's log only with its first read, and a
        // checkpoint before it copies nothing. The header's schema number is read
        // without taking in the schema, which a statement on the tables would.
        sqlite3_exec(h, "pragma schema_version", nullptr, nullptr, nullptr);
    }
    for (Kind kind : kinds) {
        Done d;
        d.path = path;
        d.kind = kind;
        d.result = opened != SQLITE_OK ? opened
                                       : sqlite3_wal_checkpoint_v2(h, "main",
                                                                   kind == Kind::Passive   ? SQLITE_CHECKPOINT_PASSIVE
                                                                   : kind == Kind::Restart ? SQLITE_CHECKPOINT_RESTART
                                                                                           : SQLITE_CHECKPOINT_TRUNCATE,
                                                                   &d.logPages, &d.copiedPages);
        out.push_back(d);
        if (d.result != SQLITE_OK && d.result != SQLITE_BUSY)
            break;
    }
    // The last connection to the file copies the log once more and removes it as it
    // closes, as SQLite always does.
    sqlite3_close_v2(h);
    return out;
}

} // namespace

struct Checkpointer::Core {
    explicit Core(CheckpointOptions o) : options(std::move(o)) {}
    const CheckpointOptions options;
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    bool pending = false;
    QHash<QString, std::shared_ptr<FileState>> files;
    std::thread thread;

    void notify()
    {
        {
            std::lock_guard lock(mutex);
            pending = true;
        }
        wake.notify_one();
    }

    // On the committing thread, after each commit: pages is the log's length.
    void committed(FileState &f, int pages)
    {
        f.commits.fetch_add(1, std::memory_order_relaxed);
        int looked = f.lookedAt.load(std::memory_order_relaxed);
        if (pages < looked) { // the log was started again from its beginning
            looked = 0;
            f.lookedAt.store(0, std::memory_order_relaxed);
            f.restartWanted.store(false, std::memory_order_relaxed);
        }
        bool tell = pages - looked >= options.logPages && !f.wanted.exchange(true);
        tell = !f.dirty.exchange(true) || tell;
        if (f.restartWanted.load(std::memory_order_relaxed) &&
            pages - f.restartTriedAt.load(std::memory_order_relaxed) >= std::max(1, options.logPages / 16))
            tell = !f.restartDue.exchange(true) || tell;
        if (tell && !f.gone.load(std::memory_order_relaxed))
            notify();
    }

    void report(const std::vector<Done> &done)
    {
        if (options.observer)
            for (const Done &d : done)
                options.observer(d);
    }

    // A file that can no longer be opened because it is no longer there (deleted without
    // forget) is dropped. One that is there was kept from opening for a moment (no file
    // handle left, another program's lock): its commits leave their log to this
    // checkpointer, which would otherwise never copy it again.
    void dropIfGone(FileState &f, const std::vector<Done> &done)
    {
        if (done.empty() || done.front().result != SQLITE_CANTOPEN || QFileInfo::exists(f.path))
            return;
        f.gone = true;
        std::lock_guard lock(mutex);
        auto it = files.find(f.path);
        if (it != files.end() && it->get() == &f)
            files.erase(it);
    }

    void passive(FileState &f)
    {
        const std::vector<Done> done = checkpoint(f.path, {Kind::Passive});
        f.lookedAt.store(std::max(0, done.front().logPages), std::memory_order_relaxed);
        report(done);
        dropIfGone(f, done);
        if (options.restartFactor > 0 && done.front().result == SQLITE_OK &&
            done.front().logPages >= qint64(options.restartFactor) * options.logPages)
            restart(f, true);
    }

    // The log's last pages copied under the write lock, if no writer holds it, so that
    // the next commit starts it over when no reader reads it any more; otherwise
    // asked again by the next commit. The write lock is never waited for: a writer
    // holding it makes the checkpoint busy. A passive checkpoint copies the log first,
    // unless one just has (copied): what a reader's old snapshot held back, all that
    // was committed during a long report or backup, would otherwise be copied under
    // the lock once the reader has gone, and the saves would wait for all of it.
    void restart(FileState &f, bool copied)
    {
        f.restartDue.store(false, std::memory_order_relaxed);
        const std::vector<Done> done =
            copied ? checkpoint(f.path, {Kind::Restart}) : checkpoint(f.path, {Kind::Passive, Kind::Restart});
        if (!copied)
            f.lookedAt.store(std::max(0, done.front().logPages), std::memory_order_relaxed);
        const Done &tried = done.back();
        f.restartTriedAt.store(std::max(0, tried.logPages), std::memory_order_relaxed);
        f.restartWanted.store(tried.kind == Kind::Restart && tried.result == SQLITE_BUSY, std::memory_order_relaxed);
        report(done);
        dropIfGone(f, done);
    }

    // The log copied whole first, without holding up a writer, so that the cut that
    // follows, which does, has nothing left to copy. Answers whether the log was cut.
    bool cut(FileState &f)
    {
        const std::vector<Done> done = checkpoint(f.path, {Kind::Passive, Kind::Truncate});
        f.lookedAt.store(0, std::memory_order_relaxed);
        report(done);
        dropIfGone(f, done);
        return done.back().kind == Kind::Truncate && done.back().result == SQLITE_OK;
    }

    // One look at every file: a passive checkpoint where the log has grown by the bound,
    // a cut where the file has been idle for idleMs. Answers when to look again for the
    // cuts still to make (none: when told).
    std::optional<SteadyClock::time_point> look(const std::vector<std::shared_ptr<FileState>> &all)
    {
        const auto idle = std::chrono::milliseconds(std::max(1, options.idleMs));
        std::optional<SteadyClock::time_point> next;
        for (const auto &f : all) {
            if (f->gone)
                continue;
            if (f->wanted.exchange(false)) // a commit after this asks again
                passive(*f);
            else if (f->restartDue.load(std::memory_order_relaxed))
                restart(*f, false);
            if (!f->dirty.load())
                continue;
            const auto now = SteadyClock::now();
            const quint64 commits = f->commits.load(std::memory_order_relaxed);
            if (commits != f->commitsSeen) {
                f->commitsSeen = commits;
                f->seenAt = now;
            } else if (now - f->seenAt >= idle) {
                f->dirty = false; // a commit after this makes it dirty again
                if (!cut(*f)) {
                    f->dirty = true; // a reader kept the log: again after another while
                    f->seenAt = now;
                }
            }
            if (f->dirty && !f->gone && (!next || f->seenAt + idle < *next))
                next = f->seenAt + idle;
        }
        return next;
    }

    std::vector<std::shared_ptr<FileState>> snapshot()
    {
        return std::vector<std::shared_ptr<FileState>>(files.cbegin(), files.cend());
    }

    void run()
    {
        std::unique_lock lock(mutex);
        while (!stop) {
            pending = false;
            const auto all = snapshot();
            lock.unlock();
            const auto next = look(all);
            lock.lock();
            const auto told = [this] { return pending || stop; };
            if (next)
                wake.wait_until(lock, *next, told);
            else
                wake.wait(lock, told);
        }
        const auto all = snapshot();
        lock.unlock();
        for (const auto &f : all)
            if (!f->gone && (f->dirty || f->wanted))
                cut(*f);
    }
};

Checkpointer::Checkpointer(CheckpointOptions options) : m_core(std::make_shared<Core>(std::move(options)))
{
    m_core->thread = std::thread([core = m_core.get()] { core->run(); });
}

Checkpointer::~Checkpointer()
{
    {
        std::lock_guard lock(m_core->mutex);
        m_core->stop = true;
    }
    m_core->wake.notify_one();
    m_core->thread.join();
}

void Checkpointer::adopt(Connection &c)
{
    const ConnectionSettings &s = c.settings();
    if (s.backend != Backend::SQLite || s.readOnly)
        return;
    std::shared_ptr<FileState> f;
    {
        std::lock_guard lock(m_core->mutex);
        auto &known = m_core->files[s.path];
        if (!known || known->gone)
            known = std::make_shared<FileState>(s.path);
        f = known;
    }
    c.watchLog([core = m_core, f](int pages) { core->committed(*f, pages); });
}

void Checkpointer::forget(const QString &path)
{
    std::lock_guard lock(m_core->mutex);
    if (auto f = m_core->files.take(path))
        f->gone = true;
}

} // namespace vendrel::db
