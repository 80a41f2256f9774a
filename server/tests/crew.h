// SPDX-License-Identifier: GPL-3.0-or-later
// Clerks at work at the same time, for the tests that race the server's writes: threads
// with a session each (a connection belongs to the thread that opened it), logged in to
// the fixture's account set as the administrator, that run one job each per round, all
// released together by a barrier so that their calls start at once (one staff member for
// all, or one each). A round answers once every job has answered: no sleep stands in for
// a wait.
//
//   Crew<Answer> crew(*fx, 2);
//   const std::vector<Answer> a = crew.run({[&](Session &s) { return audit(s, bill); },
//                                           [&](Session &s) { return remove(s, bill); }});
#pragma once

#include "common/protocol.h"
#include "server/core/admission.h"
#include "server/core/testing/serverfixture.h"

#include <QStringList>

#include <barrier>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace crewtest {

// What a round's clerks were told, in their order ("done …" or "refused …" with the
// answer's first result), for a failure's message.
template <typename Answer> std::string told(const std::vector<Answer> &answers)
{
    QStringList out;
    for (const Answer &a : answers)
        out << QStringLiteral("%1 %2").arg(a.status == vendrel::S_OK_ ? "done" : "refused", a.result.value(0));
    return out.join(QStringLiteral("; ")).toStdString();
}

template <typename Answer> class Crew {
public:
    using Job = std::function<Answer(vendrel::server::Session &)>;

    Crew(vendrel::server::testing::ServerFixture &fx, int n, qint64 staff = 1)
        : Crew(fx, std::vector<qint64>(std::size_t(n), staff))
    {
    }
    // One clerk for each staff member, in their order, each logged in as an administrator.
    Crew(vendrel::server::testing::ServerFixture &fx, const std::vector<qint64> &staffs)
        : m_start(std::ptrdiff_t(staffs.size()) + 1), m_done(std::ptrdiff_t(staffs.size()) + 1), m_jobs(staffs.size()),
          m_answers(staffs.size())
    {
        for (std::size_t i = 0; i < staffs.size(); ++i)
            m_threads.emplace_back([this, &fx, staff = staffs[i], i] {
                std::unique_ptr<vendrel::server::Session> s = fx.newSession();
                s->openAccount(fx.app().databaseSettings(fx.accountDbName()), 1, fx.accountDbName());
                vendrel::server::bindOperator(*s, staff, QStringLiteral("管理员"), true, QString());
                for (;;) {
                    m_start.arrive_and_wait();
                    if (m_stop)
                        break;
                    m_answers[i] = m_jobs[i](*s);
                    m_done.arrive_and_wait();
                }
                s.reset();
            });
    }
    ~Crew()
    {
        m_stop = true;
        m_start.arrive_and_wait();
        for (auto &t : m_threads)
            t.join();
    }
    Crew(const Crew &) = delete;
    Crew &operator=(const Crew &) = delete;

    int size() const { return int(m_threads.size()); }

    // One job per clerk, in the order of the clerks; their answers in the same order.
    std::vector<Answer> run(std::vector<Job> jobs)
    {
        m_jobs = std::move(jobs);
        m_start.arrive_and_wait();
        m_done.arrive_and_wait();
        return m_answers;
    }

private:
    std::barrier<> m_start, m_done;
    std::vector<Job> m_jobs;
    std::vector<Answer> m_answers;
    std::vector<std::thread> m_threads;
    bool m_stop = false;
};

} // namespace crewtest
