// The server's transport side: listens on the port on a network thread of its own,
// keeps one Session per connection, and runs the calls on a pool of workers. A
// connection's next request is read only after its previous call answered, so the
// calls of one connection run one at a time and in order, while calls of different
// connections run side by side. Large frames are decoded on the worker that runs the
// call, so that no large request holds up the network thread; a small frame is decoded
// on the network thread, and what answers from memory alone (creating the object, the
// provider names, a small rows packet, a method registered MethodRuns::InMemory) is
// answered there, since handing it to a worker and back costs more than the call.
// The connections of one address run at most half of the workers' calls at once, and
// a free worker starts the call of the address that runs the fewest (WorkerPool).
#pragma once

#include "appserver.h"
#include "dispatcher.h"
#include "platform/net/wireserver.h"
#include "workerpool.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

class QThread;

namespace vendrel::net {
class Inbox;
}

namespace vendrel::server {

class Session;

class ServerHost : public QObject, public net::WireHandler {
    Q_OBJECT
public:
    explicit ServerHost(AppServer &app, QObject *parent = nullptr);
    ~ServerHost() override;

    // Serves the port from a network thread of its own with servingLimits().
    bool listen(const QHostAddress &address, quint16 port, QString *error);
    quint16 port() const { return m_port; }
    // Stops serving: the port and every connection close, running statements are
    // interrupted, and running calls are waited for up to waitMs (-1: for ever). True
    // when every call has ended.
    bool stop(int waitMs = -1);
    Dispatcher &dispatcher() { return m_dispatcher; }

    // Runs fn on the calling thread while no call runs (administration tasks that
    // must not run beside a call).
    void runExclusive(const std::function<void()> &fn);

    // What one client may hold, from the options and the process's descriptor limit.
    net::ServingLimits servingLimits() const;
    int workerCount() const { return m_pool.threadCount(); }
    // Calls running or waiting for a worker now.
    int callsInHand() const { return m_pool.pending(); }
    // Waits until at least count slowed-down answers are held back for their time;
    // false when timeoutMs passed first.
    bool waitForHeldAnswers(int count, int timeoutMs);

    // net::WireHandler (called on the network thread)
    void connectionOpened(quint64 id, const QHostAddress &peer, quint16 peerPort) override;
    void message(quint64 id, const QCborValue &msg, Reply reply) override;
    void frame(quint64 id, const QByteArray &cbor, const wire::Limits &limits, Reply reply) override;
    void connectionClosed(quint64 id) override;
    bool trusted(quint64 id) override;

private:
    struct Link {
        std::shared_ptr<Session> session;
        QString address;                  // the peer's, as the calls are shared out by (throttleAddress)
        quint64 call = 0;                 // the pool's ticket of its last call (on the network thread)
        std::atomic<bool> trusted{false}; // an operator (or the SMS agent) is logged in on it
    };
    std::shared_ptr<Link> link(quint64 id);
    void run(Link &l, const QCborValue &msg, const Reply &reply);
    // Answers the request dispatch answers (a failure of the server's own, the fault),
    // after the call's holding time, if any.
    void answer(Link &l, const Reply &reply, const std::function<net::Answer(bool *closeAfter)> &dispatch);
    // The refusal of a request that holds more items than a call may.
    net::Answer tooManyItems(const Session &s, qsizetype frameBytes);
    static bool answersInMemory(const Session &s, const QCborValue &msg);
    // Sends the answer once the server's clock reaches due (steady milliseconds): a
    // slowed-down login answers later without holding a worker, and its connection
    // takes no further message until then.
    void answerAt(qint64 due, Reply reply, const net::Answer &answer, bool closeAfter);
    void stopTimers();

    AppServer &m_app;
    Dispatcher m_dispatcher;
    WorkerPool m_pool;
    std::unique_ptr<QThread> m_network;
    net::WireServer *m_wire = nullptr; // lives on m_network
    quint16 m_port = 0;
    QElapsedTimer m_pauseLogged; // on the network thread
    std::unique_ptr<QThread> m_timerThread; // the delayed answers' timers
    std::mutex m_timersMutex;
    net::Inbox *m_timers = nullptr; // lives on m_timerThread; null once stopping
    int m_held = 0;              // answers held back for their time (under m_timersMutex)
    std::condition_variable m_heldChanged;
    std::mutex m_linksMutex;
    QHash<quint64, std::shared_ptr<Link>> m_links;
};

} // namespace vendrel::server
