// What one client sends over its connections, counted as the wire sees it: each
// request and each round trip, that is each time the client waits for the server
// before it sends on. Over a slow link an action costs its round trips, whatever the
// server's speed, so tests pin the round trips of the clerks' everyday actions with it.
#pragma once

#include <QList>
#include <QString>
#include <mutex>

namespace vendrel::net {

class CallRecorder {
public:
    // One request: a call's method (its DISPID), or for the other messages the
    // negative of the message type (-4 a rows request, -1 creating the object).
    struct Request {
        int method = 0;
        int round = 0;  // the round trip it went in (1, 2, ...)
        QString detail; // the first argument's opening, when details are kept
    };
    // Keeps each call's first argument too (a query's number and condition).
    bool keepDetail = false;

    // A round trip begins: the requests recorded until the next one travel together.
    void beginRound()
    {
        std::lock_guard lock(m_mutex);
        ++m_rounds;
    }
    void request(int method, const QString &detail = QString())
    {
        std::lock_guard lock(m_mutex);
        m_requests.append({method, m_rounds, detail});
    }
    // Forgets what was recorded (the start of an action).
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_rounds = 0;
        m_requests.clear();
    }
    int rounds() const
    {
        std::lock_guard lock(m_mutex);
        return m_rounds;
    }
    int requests() const
    {
        std::lock_guard lock(m_mutex);
        return int(m_requests.size());
    }
    // The requests of a method.
    int requestsOf(int method) const
    {
        std::lock_guard lock(m_mutex);
        int n = 0;
        for (const Request &r : m_requests)
            n += r.method == method;
        return n;
    }
    QList<Request> recorded() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    // "round: method method | round: ..." for a test's message.
    QString text() const
    {
        std::lock_guard lock(m_mutex);
        QString s;
        int round = 0;
        for (const Request &r : m_requests) {
            if (r.round != round) {
                if (!s.isEmpty())
                    s += QStringLiteral(" | ");
                s += QString::number(r.round) + QLatin1Char(':');
                round = r.round;
            }
            s += QLatin1Char(' ') + QString::number(r.method);
            if (!r.detail.isEmpty())
                s += QLatin1Char('(') + r.detail + QLatin1Char(')');
        }
        return s;
    }

private:
    mutable std::mutex m_mutex;
    int m_rounds = 0;
    QList<Request> m_requests;
};

} // namespace vendrel::net
