// SPDX-License-Identifier: GPL-3.0-or-later
// A fixed set of threads that run posted jobs. The server runs its calls here; a
// connection posts its next call only when the previous one has answered, so the calls
// of one connection keep their order. A job belongs to an owner (the address of the
// client it serves): a free thread starts the queued job of the owner with the fewest
// jobs running, the first posted among them, and an owner runs at most perOwner jobs at
// once; so one client's many connections (a flood of logins, reports on every one of
// them) neither hold every thread nor make the other clients wait behind all of their
// calls. The jobs of one owner start in the order posted. A job goes to the thread
// that became idle last: its caches are warm and its database connections open, and
// the threads a quiet server never needs open none. A thread whose job ended may look
// for the next one a moment before it sleeps (lookUs; see platform/net/awake.h).
// A job that waits for what another job holds (a call waiting for the database's write
// lock, WaitScope) counts neither against the threads nor against its owner's share
// while it waits (an owner's waiting jobs spare at most its share: an owner never holds
// more than twice perOwner): the pool keeps as many threads again in reserve, so that
// calls waiting on another clerk's write never keep the calls behind them (reads above
// all) from starting.
//
//   WorkerPool pool(8, QStringLiteral("call"), [&app] { app.releaseThreadConnections(); });
//   const quint64 t = pool.post([&] { answer(handle(msg)); }, peerAddress);
//   pool.withdraw(t);                         // its client left before it started
//   pool.runExclusive([&] { restore(); });   // while no job runs
//   { WorkerPool::WaitScope waiting; db.begin(); } // in a job: lets another job start
//   pool.stop(5000);                          // waits for the running jobs
#pragma once

#include <QHash>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QThread;

namespace vendrel::server {

class WorkerPool {
public:
    // threadEnds runs on each thread as it ends. A thread whose job ended looks for its
    // next one for lookUs microseconds before it sleeps (see platform/net/awake.h). An
    // owner runs at most perOwner jobs at once (0: as many as there are threads).
    WorkerPool(int threads, const QString &name, std::function<void()> threadEnds = {}, int lookUs = 0,
               int perOwner = 0);
    ~WorkerPool();
    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    // Queues a job of owner and answers its ticket; dropped when the pool has stopped
    // (ticket 0).
    quint64 post(std::function<void()> job, const QString &owner = {});
    // Takes the job of ticket out of the queue unless it has started: true when it was
    // taken out, and so never runs (what it holds goes now).
    bool withdraw(quint64 ticket);
    // Runs fn on the calling thread while no job runs: waits for the running ones and
    // starts no other until fn returns. Never call it from a job.
    void runExclusive(const std::function<void()> &fn);
    // Takes no more jobs (queued ones are dropped) and waits up to waitMs (-1: for
    // ever) for the running ones. True when every thread has ended; otherwise the
    // threads are left to end by themselves.
    bool stop(int waitMs = -1);

    // The jobs that run at once, apart from those that wait (WaitScope); the pool holds
    // as many threads again for those.
    int threadCount() const { return m_capacity; }
    // While one lives on a thread of a pool, the job there waits for what another job
    // holds and does not count as running (nothing elsewhere).
    class WaitScope {
    public:
        WaitScope();
        ~WaitScope();
        WaitScope(const WaitScope &) = delete;
        WaitScope &operator=(const WaitScope &) = delete;

    private:
        WorkerPool *m_pool;
    };
    // The AppServer::currentThread() numbers of the pool's threads, those in reserve too.
    std::vector<quint64> threadIds() const;
    // Jobs running or queued now.
    int pending() const;

private:
    // One thread's place: it sleeps on its own condition until handed a job or stopped.
    struct Job {
        std::function<void()> run;
        QString owner;
        quint64 ticket = 0;
    };
    struct Slot {
        std::condition_variable wake;
        std::function<void()> job;
        QString owner;                  // of the job handed over
        std::atomic<bool> woken{false}; // handed a job, or the pool stops: seen without the lock
    };
    void run(Slot &me);
    // A thread's look for its next job before it sleeps, under m_mutex (let go meanwhile).
    void lookForAJob(std::unique_lock<std::mutex> &lock, Slot &me);
    // Hands queued jobs to idle threads, the most recently idle first. Under m_mutex.
    void dispatchLocked();
    // Takes the queued job to start next (see above) and counts it running; false when
    // none may start now. Under m_mutex.
    bool takeLocked(Job &job);
    void jobEndedLocked(const QString &owner);

    mutable std::mutex m_mutex;
    std::condition_variable m_idle; // a job ended
    std::deque<Job> m_queue;
    QHash<QString, int> m_runningOf; // by owner; owners with none running are left out
    std::vector<std::unique_ptr<Slot>> m_slots;
    std::vector<Slot *> m_idleSlots; // the most recently idle last
    int m_running = 0;
    int m_capacity = 1;
    int m_waiting = 0;               // of m_running, the jobs in a WaitScope
    QHash<QString, int> m_waitingOf; // the same by owner
    quint64 m_lastTicket = 0;
    int m_alive = 0;
    bool m_exclusive = false;
    bool m_stopping = false;
    std::mutex m_exclusiveMutex; // one exclusive task at a time
    std::function<void()> m_threadEnds;
    int m_lookUs;
    int m_perOwner;
    std::vector<quint64> m_ids;
    std::vector<std::unique_ptr<QThread>> m_threads;
};

} // namespace vendrel::server
