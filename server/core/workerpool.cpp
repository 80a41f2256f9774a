// SPDX-License-Identifier: GPL-3.0-or-later
#include "workerpool.h"

#include "appserver.h"
#include "platform/net/awake.h"

#include <QThread>
#include <algorithm>
#include <chrono>

namespace vendrel::server {

namespace {
// The pool and owner of the job that runs on this thread (none outside a pool's job).
thread_local WorkerPool *tlPool = nullptr;
thread_local const QString *tlOwner = nullptr;
} // namespace

WorkerPool::WorkerPool(int threads, const QString &name, std::function<void()> threadEnds, int lookUs, int perOwner)
    : m_capacity(std::max(1, threads)), m_threadEnds(std::move(threadEnds)), m_lookUs(lookUs), m_perOwner(perOwner)
{
    // As many threads again in reserve, for the jobs that start while others wait.
    const int all = 2 * m_capacity;
    for (int i = 0; i < all; ++i)
        m_slots.push_back(std::make_unique<Slot>());
    for (int i = 0; i < all; ++i) {
        std::unique_ptr<QThread> t(QThread::create([this, slot = m_slots[size_t(i)].get()] { run(*slot); }));
        t->setObjectName(QStringLiteral("%1-%2").arg(name).arg(i + 1));
        {
            std::lock_guard lock(m_mutex);
            ++m_alive;
        }
        t->start();
        m_threads.push_back(std::move(t));
    }
    // Each thread names itself before it takes its first job.
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_ids.size() == m_threads.size(); });
}

WorkerPool::~WorkerPool()
{
    if (!stop(-1)) {
        // Threads that never ended cannot be destroyed; the process is ending anyway.
        for (auto &t : m_threads)
            (void)t.release();
    }
}

std::vector<quint64> WorkerPool::threadIds() const
{
    std::lock_guard lock(m_mutex);
    return m_ids;
}

int WorkerPool::pending() const
{
    std::lock_guard lock(m_mutex);
    return m_running + int(m_queue.size());
}

quint64 WorkerPool::post(std::function<void()> job, const QString &owner)
{
    std::lock_guard lock(m_mutex);
    if (m_stopping)
        return 0;
    const quint64 ticket = ++m_lastTicket;
    m_queue.push_back({std::move(job), owner, ticket});
    dispatchLocked();
    return ticket;
}

bool WorkerPool::withdraw(quint64 ticket)
{
    Job gone; // destroyed once the lock is let go
    std::lock_guard lock(m_mutex);
    const auto it = std::find_if(m_queue.begin(), m_queue.end(), [ticket](const Job &j) { return j.ticket == ticket; });
    if (ticket == 0 || it == m_queue.end())
        return false;
    gone = std::move(*it);
    m_queue.erase(it);
    return true;
}

bool WorkerPool::takeLocked(Job &job)
{
    // The server queues one call per connection at most: a walk over the queue costs
    // less than the call it starts.
    if (m_running - m_waiting >= m_capacity)
        return false;
    auto best = m_queue.end();
    int fewest = 0;
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
        // An owner's waiting jobs spare its share once at most: one machine's flood of
        // saves behind a long write holds no more threads than twice its share.
        const int waiting = m_waitingOf.value(it->owner);
        const int running = m_runningOf.value(it->owner) - (m_perOwner > 0 ? std::min(waiting, m_perOwner) : waiting);
        if (m_perOwner > 0 && running >= m_perOwner)
            continue;
        if (best == m_queue.end() || running < fewest) {
            best = it;
            fewest = running;
            if (running == 0)
                break;
        }
    }
    if (best == m_queue.end())
        return false;
    job = std::move(*best);
    m_queue.erase(best);
    ++m_runningOf[job.owner];
    ++m_running;
    return true;
}

void WorkerPool::jobEndedLocked(const QString &owner)
{
    if (auto it = m_runningOf.find(owner); it != m_runningOf.end() && --*it <= 0)
        m_runningOf.erase(it);
    --m_running;
}

void WorkerPool::dispatchLocked()
{
    if (m_exclusive || m_stopping)
        return;
    Job job;
    while (!m_idleSlots.empty() && takeLocked(job)) {
        Slot *s = m_idleSlots.back();
        m_idleSlots.pop_back();
        s->job = std::move(job.run);
        s->owner = std::move(job.owner);
        s->woken.store(true, std::memory_order_release);
        s->wake.notify_one();
    }
}

void WorkerPool::lookForAJob(std::unique_lock<std::mutex> &lock, Slot &me)
{
    // Looked for without the lock, so that posting is not held up (see awake.h).
    if (m_lookUs <= 0)
        return;
    lock.unlock();
    net::lookFor(m_lookUs, [&me] { return me.woken.load(std::memory_order_acquire); });
    lock.lock();
}

void WorkerPool::run(Slot &me)
{
    // Named and idle in one hold of the lock: once the constructor has seen every thread
    // named, none joins the idle threads later and lands above one that ran a job.
    std::unique_lock lock(m_mutex);
    m_ids.push_back(AppServer::currentThread());
    m_idle.notify_all();
    for (;;) {
        Job job;
        if (m_stopping)
            break;
        if (m_exclusive || !takeLocked(job)) {
            // Idle from here, in the same hold of the lock that counted the last job
            // ended: whoever sees no job pending finds this thread on top.
            m_idleSlots.push_back(&me);
            lookForAJob(lock, me);
            me.wake.wait(lock, [&] { return m_stopping || bool(me.job); });
            if (!me.job) {
                std::erase(m_idleSlots, &me);
                break;
            }
            job.run = std::move(me.job); // counted as running when handed over
            job.owner = std::move(me.owner);
            me.job = nullptr;
            me.woken.store(false, std::memory_order_relaxed);
        }
        lock.unlock();
        tlPool = this;
        tlOwner = &job.owner;
        job.run();
        job.run = nullptr; // what the job holds goes before the next one starts
        tlPool = nullptr;
        tlOwner = nullptr;
        lock.lock();
        // A job of the owner held back by perOwner may start now: this thread, free,
        // takes the next job itself (any other job that could start has started).
        jobEndedLocked(job.owner);
        m_idle.notify_all();
    }
    lock.unlock();
    if (m_threadEnds)
        m_threadEnds();
    {
        std::lock_guard guard(m_mutex);
        --m_alive;
    }
    m_idle.notify_all();
}

WorkerPool::WaitScope::WaitScope() : m_pool(tlPool)
{
    if (!m_pool)
        return;
    std::lock_guard lock(m_pool->m_mutex);
    ++m_pool->m_waiting;
    ++m_pool->m_waitingOf[*tlOwner];
    m_pool->dispatchLocked();
}

WorkerPool::WaitScope::~WaitScope()
{
    if (!m_pool)
        return;
    std::lock_guard lock(m_pool->m_mutex);
    --m_pool->m_waiting;
    if (auto it = m_pool->m_waitingOf.find(*tlOwner); it != m_pool->m_waitingOf.end() && --*it <= 0)
        m_pool->m_waitingOf.erase(it);
}

void WorkerPool::runExclusive(const std::function<void()> &fn)
{
    std::lock_guard one(m_exclusiveMutex);
    {
        std::unique_lock lock(m_mutex);
        m_exclusive = true;
        m_idle.wait(lock, [this] { return m_running == 0; });
    }
    struct Release {
        WorkerPool *p;
        ~Release()
        {
            std::lock_guard lock(p->m_mutex);
            p->m_exclusive = false;
            p->dispatchLocked();
        }
    } release{this};
    fn();
}

bool WorkerPool::stop(int waitMs)
{
    std::deque<Job> dropped;
    {
        std::unique_lock lock(m_mutex);
        m_stopping = true;
        dropped.swap(m_queue);
        for (Slot *s : m_idleSlots) {
            s->woken.store(true, std::memory_order_release);
            s->wake.notify_one();
        }
    }
    dropped.clear();
    {
        std::unique_lock lock(m_mutex);
        auto ended = [this] { return m_alive == 0; };
        if (waitMs < 0)
            m_idle.wait(lock, ended);
        else if (!m_idle.wait_for(lock, std::chrono::milliseconds(waitMs), ended))
            return false;
    }
    for (auto &t : m_threads)
        t->wait();
    return true;
}

} // namespace vendrel::server
