// SPDX-License-Identifier: GPL-3.0-or-later
#include "inbox.h"

#include <QCoreApplication>
#include <QEvent>
#include <condition_variable>
#include <mutex>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);
#endif

namespace vendrel::net {

namespace {

const QEvent::Type kJob = QEvent::Type(QEvent::registerEventType());

struct Job : QEvent {
    explicit Job(std::function<void()> f) : QEvent(kJob), fn(std::move(f)) {}
    std::function<void()> fn;
};

} // namespace

void Inbox::handedOver(const void *token)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(const_cast<void *>(token));
#else
    (void)token;
#endif
}

void Inbox::takenOver(const void *token)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(const_cast<void *>(token));
#else
    (void)token;
#endif
}

void Inbox::post(std::function<void()> fn)
{
    auto *job = new Job(std::move(fn));
    handedOver(job);
    QCoreApplication::postEvent(this, job);
}

void Inbox::call(const std::function<void()> &fn)
{
    struct Waiter {
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
    };
    // Told when the job goes, run or dropped with the inbox: the posted function, and so
    // this, is destroyed either way.
    struct Told {
        explicit Told(std::shared_ptr<Waiter> w) : waiter(std::move(w)) {}
        Told(const Told &) = delete;
        Told &operator=(const Told &) = delete;
        ~Told()
        {
            {
                std::lock_guard lock(waiter->mutex);
                waiter->done = true;
            }
            waiter->changed.notify_all();
        }
        std::shared_ptr<Waiter> waiter;
    };
    auto waiter = std::make_shared<Waiter>();
    post([&fn, told = std::make_shared<Told>(waiter)] { fn(); });
    std::unique_lock lock(waiter->mutex);
    waiter->changed.wait(lock, [&] { return waiter->done; });
}

bool Inbox::event(QEvent *e)
{
    // Marked before anything of the event is read: Qt hands over the event itself too.
    takenOver(e);
    if (e->type() != kJob)
        return QObject::event(e);
    auto *job = static_cast<Job *>(e);
    if (job->fn)
        std::exchange(job->fn, nullptr)();
    return true;
}

} // namespace vendrel::net
