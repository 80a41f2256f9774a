// SPDX-License-Identifier: GPL-3.0-or-later
#include "workerpool.h"

#include "appserver.h"

#include <QThread>
#include <chrono>

namespace vendrel::server {

WorkerPool::WorkerPool(int threads, const QString &name, std::function<void()> threadEnds)
    : m_threadEnds(std::move(threadEnds))
{
    for (int i = 0; i < std::max(1, threads); ++i) {
        std::unique_ptr<QThread> t(QThread::create([this] { run(); }));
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

void WorkerPool::post(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_queue.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void WorkerPool::run()
{
    {
        std::lock_guard lock(m_mutex);
        m_ids.push_back(AppServer::currentThread());
    }
    m_idle.notify_all();
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || (!m_exclusive && !m_queue.empty()); });
            if (m_stopping)
                break;
            job = std::move(m_queue.front());
            m_queue.pop_front();
            ++m_running;
        }
        job();
        job = nullptr; // what the job holds goes before the next one starts
        {
            std::lock_guard lock(m_mutex);
            --m_running;
        }
        m_idle.notify_all();
    }
    if (m_threadEnds)
        m_threadEnds();
    {
        std::lock_guard lock(m_mutex);
        --m_alive;
    }
    m_idle.notify_all();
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
            {
                std::lock_guard lock(p->m_mutex);
                p->m_exclusive = false;
            }
            p->m_wake.notify_all();
        }
    } release{this};
    fn();
}

bool WorkerPool::stop(int waitMs)
{
    std::deque<std::function<void()>> dropped;
    {
        std::unique_lock lock(m_mutex);
        m_stopping = true;
        dropped.swap(m_queue);
    }
    m_wake.notify_all();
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
