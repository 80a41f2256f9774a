#include "serverhost.h"

#include "admission.h"
#include "common/protocol.h"
#include "frame.h"
#include "platform/net/inbox.h"
#include "session.h"

#include <QCborArray>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <sys/resource.h>
#include <utility>

namespace vendrel::server {

namespace {

const QString kNoObject = QStringLiteral("No server object on this connection");
const QString kServerFault = QStringLiteral("The server could not answer the request");

// Frames up to this size are decoded on the network thread (a call's frame without
// long texts); larger ones on the worker that runs them.
constexpr qsizetype kSmallFrame = 512;
// Rows packets up to this many cells are encoded on the network thread when fetched.
constexpr qint64 kSmallPacketCells = 2000;

// The method a call's frame names, read from its first bytes: [2, dispid, ...] with a
// definite array of three or four and a dispid of up to 32 bits; -1 for anything else.
qint64 calledMethod(const QByteArray &cbor)
{
    const auto *b = reinterpret_cast<const quint8 *>(cbor.constData());
    const qsizetype n = cbor.size();
    if (n < 3 || (b[0] != 0x83 && b[0] != 0x84 && b[0] != 0x85) || b[1] != quint8(wire::MsgType::Invoke))
        return -1;
    const quint8 head = b[2];
    if (head < 24)
        return head;
    const int bytes = head == 24 ? 1 : head == 25 ? 2 : head == 26 ? 4 : 0;
    if (bytes == 0 || n < 3 + bytes)
        return -1;
    qint64 v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | b[3 + i];
    return v;
}

int workersFor(const ServerOptions &o)
{
    return o.workers > 0 ? o.workers : qBound(4, QThread::idealThreadCount(), 16);
}

// The calls the connections of one address run at once: half of the workers, so that a
// machine that keeps every connection it may open busy (with logins that wait for
// their turn to hash, or long reports) leaves the other half to everyone else. A call
// waiting for the write lock does not count (WorkerPool::WaitScope).
int callsPerAddress(const ServerOptions &o) { return std::max(1, workersFor(o) / 2); }

// The descriptors the process may open.
qint64 descriptorLimit()
{
    rlimit r{};
    if (getrlimit(RLIMIT_NOFILE, &r) != 0 || r.rlim_cur == RLIM_INFINITY)
        return 1 << 20;
    return qint64(r.rlim_cur);
}

} // namespace

ServerHost::ServerHost(AppServer &app, QObject *parent)
    : QObject(parent), m_app(app), m_dispatcher(app),
      m_pool(
          workersFor(app.options()), QStringLiteral("call"), [&app] { app.releaseThreadConnections(); },
          app.options().lookAfterAnswerUs, callsPerAddress(app.options())),
      m_timerThread(std::make_unique<QThread>())
{
    m_timerThread->setObjectName(QStringLiteral("answer timers"));
    m_timers = new net::Inbox;
    m_timers->moveToThread(m_timerThread.get());
    m_timerThread->start();
}

ServerHost::~ServerHost() { stop(); }

net::ServingLimits ServerHost::servingLimits() const
{
    const ServerOptions &o = m_app.options();
    net::ServingLimits l;
    l.openingFrame = o.loginFrameBytes;
    l.openingMs = o.loginTimeoutMs;
    l.requestBudget = 128ll * 1024 * 1024; // two frames of the largest size
    // A client that sends its frames slowly on several connections still leaves a
    // frame of the largest size to everyone else.
    l.budgetPerAddress = l.requestBudget / 2;
    l.frameBytesPerSecond = 8 * 1024;
    l.frameGraceMs = 10 * 1000;
    // Room for the log, the settings and every worker's database connections (three
    // descriptors each on SQLite) to a handful of account sets, the workers in reserve
    // for calls that start while others wait too.
    const qint64 reserve = 64 + qint64(m_pool.threadIds().size()) * 3 * 8;
    const qint64 room = std::max<qint64>(16, descriptorLimit() - reserve);
    l.maxConnections = int(std::min<qint64>(o.maxConnections > 0 ? o.maxConnections : 1000, room));
    l.maxPerAddress = o.maxConnectionsPerAddress > 0 ? o.maxConnectionsPerAddress : 128;
    l.lookAfterAnswerUs = o.lookAfterAnswerUs;
    return l;
}

bool ServerHost::listen(const QHostAddress &address, quint16 port, QString *error)
{
    if (!m_network) {
        m_network = std::make_unique<QThread>();
        m_network->setObjectName(QStringLiteral("network"));
        m_network->start();
    }
    bool ok = false;
    net::Inbox ctx;
    ctx.moveToThread(m_network.get());
    ctx.call([&] {
        if (!m_wire) {
            m_wire = new net::WireServer(this);
            m_wire->setIdleTimeout(m_app.options().idleTimeoutMs);
            m_wire->setServingLimits(servingLimits());
            connect(m_wire, &net::WireServer::acceptingPaused, m_wire, [this](const QString &why) {
                // One line a minute at most: a server out of descriptors pauses often.
                if (m_pauseLogged.isValid() && m_pauseLogged.elapsed() < 60 * 1000)
                    return;
                m_pauseLogged.start();
                m_app.errorLog().write(20006, QStringLiteral("accepting connections paused: ") + why,
                                       QStringLiteral("\t定位：网络"));
            });
        }
        ok = m_wire->listen(address, port, error);
        if (ok)
            m_port = m_wire->port();
    });
    return ok;
}

bool ServerHost::stop(int waitMs)
{
    if (m_network) {
        net::Inbox ctx;
        ctx.moveToThread(m_network.get());
        ctx.call([this] {
            delete m_wire; // closes every connection and so ends their sessions
            m_wire = nullptr;
        });
        m_network->quit();
        m_network->wait();
        m_network.reset();
    }
    // Running calls end at their next statement; a statement that was about to start
    // when the first interrupt came is caught by a later one.
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::milliseconds(waitMs);
    const std::vector<quint64> threads = m_pool.threadIds();
    for (;;) {
        m_app.interruptThreads(threads);
        if (m_pool.stop(100))
            break;
        if (waitMs >= 0 && Clock::now() >= until)
            return false;
    }
    stopTimers();
    std::lock_guard lock(m_linksMutex);
    m_links.clear();
    return true;
}

void ServerHost::stopTimers()
{
    // Answers still waiting for their time are dropped with their connections.
    net::Inbox *timers = nullptr;
    {
        std::lock_guard lock(m_timersMutex);
        timers = std::exchange(m_timers, nullptr);
    }
    if (!m_timerThread)
        return;
    if (timers)
        timers->call([timers] { delete timers; });
    m_timerThread->quit();
    m_timerThread->wait();
    m_timerThread.reset();
}

void ServerHost::runExclusive(const std::function<void()> &fn) { m_pool.runExclusive(fn); }

void ServerHost::connectionOpened(quint64 id, const QHostAddress &peer, quint16 peerPort)
{
    auto l = std::make_shared<Link>();
    l->session = std::make_shared<Session>(m_app, id, peer.toString(), peerPort);
    l->address = throttleAddress(l->session->peerAddress);
    std::lock_guard lock(m_linksMutex);
    m_links.emplace(id, std::move(l));
}

void ServerHost::connectionClosed(quint64 id)
{
    // A call still running keeps its session until it ends. One still waiting for a
    // worker is not run: nobody waits for its answer, a client that sends it again on a
    // new connection finds it not done, and a client that sends a call and leaves, over
    // and over, does not pile up calls and sessions in the queue.
    std::shared_ptr<Link> gone;
    {
        std::lock_guard lock(m_linksMutex);
        gone = m_links.take(id);
    }
    if (gone)
        m_pool.withdraw(gone->call);
}

std::shared_ptr<ServerHost::Link> ServerHost::link(quint64 id)
{
    std::lock_guard lock(m_linksMutex);
    return m_links.value(id);
}

bool ServerHost::trusted(quint64 id)
{
    const auto l = link(id);
    return l && l->trusted.load();
}

void ServerHost::message(quint64 id, const QCborValue &msg, Reply reply)
{
    auto l = link(id);
    if (!l) {
        reply(wire::faultMessage(kNoObject), true);
        return;
    }
    l->call = m_pool.post([this, l, msg, reply] { run(*l, msg, reply); }, l->address);
}

void ServerHost::frame(quint64 id, const QByteArray &cbor, const wire::Limits &limits, Reply reply)
{
    auto l = link(id);
    if (!l) {
        reply(wire::faultMessage(kNoObject), true);
        return;
    }
    // A call that runs on a worker goes there as its bytes, whatever its size: the
    // worker reads them straight into the call's arguments.
    const qint64 method = calledMethod(cbor);
    const bool toWorker =
        cbor.size() > kSmallFrame || (method >= 0 && !MethodRegistry::instance().runsInMemory(int(method)));
    if (!toWorker) {
        // Decoding a small frame costs less than the hand-over would; a call that
        // answers from memory then runs here, anything else on a worker.
        QCborValue msg, fault;
        if (!net::decodeFrame(cbor, limits, msg, fault)) {
            reply(fault, true);
            return;
        }
        if (answersInMemory(*l->session, msg)) {
            run(*l, msg, reply);
            return;
        }
        l->call = m_pool.post([this, l, msg, reply] { run(*l, msg, reply); }, l->address);
        return;
    }
    auto job = [this, l, cbor, limits, reply] {
        // Decoded within the answer's guard: memory that runs out while a request is
        // turned into values ends that request, not the server.
        answer(*l, reply, [&](bool *closeAfter) -> net::Answer {
            // A request holds at most kMaxRequestItems items, however many its frame
            // could carry, so that what it is decoded into stays a bounded multiple of
            // the budget its bytes took.
            wire::Limits request = limits;
            request.maxItems = std::min(limits.maxItems, wire::kMaxRequestItems);
            // A call (a bill's save) goes from its bytes straight into its arguments;
            // anything else, or a call the reader leaves alone, is decoded as a whole.
            if (std::optional<wire::InvokeCall> call = wire::readInvoke(cbor, request)) {
                // Its bytes go along: a key's digest is theirs, a bill's rows are not
                // encoded again (and a call that writes nothing needs none).
                return m_dispatcher.answerCall(*l->session, call->dispid, std::move(call->args), call->flags, call->key,
                                               closeAfter, cbor);
            }
            QCborValue msg, fault;
            if (!net::decodeFrame(cbor, request, msg, fault)) {
                if (!wire::validateCbor(cbor, limits))
                    return tooManyItems(*l->session, cbor.size());
                *closeAfter = true;
                return fault;
            }
            return m_dispatcher.answer(*l->session, msg, closeAfter);
        });
    };
    l->call = m_pool.post(std::move(job), l->address);
}

net::Answer ServerHost::tooManyItems(const Session &s, qsizetype frameBytes)
{
    // Well-formed, within the wire's limits, only larger than a call may be: refused,
    // and the connection serves on (nothing of it was run).
    m_app.errorLog().write(0,
                           QStringLiteral("request of %1 bytes from %2 refused: more than %3 items")
                               .arg(frameBytes)
                               .arg(s.peerAddress)
                               .arg(wire::kMaxRequestItems),
                           QStringLiteral("\t定位：请求"));
    return wire::faultMessage(
        QStringLiteral("The request holds more than %1 items; it was not run").arg(wire::kMaxRequestItems));
}

bool ServerHost::answersInMemory(const Session &s, const QCborValue &msg)
{
    // A small packet is encoded here; a large one would hold up every connection.
    const auto small = [](const RowPacket &p, qint64 maxRows = -1) {
        const qint64 rows = maxRows < 0 ? qint64(p.rows.size()) : std::min(maxRows, qint64(p.rows.size()));
        return rows * std::max<qint64>(1, p.fields.size()) <= kSmallPacketCells;
    };
    const QCborArray a = msg.toArray();
    switch (wire::MsgType(a.at(0).toInteger(-1))) {
    case wire::MsgType::CreateObject:
    case wire::MsgType::ProviderNames:
        return true;
    case wire::MsgType::Invoke: {
        if (!a.at(1).isInteger() || !MethodRegistry::instance().runsInMemory(int(a.at(1).toInteger())))
            return false;
        // A call that brings its rows brings them as a rows request would.
        const qint64 flags = a.size() > 3 ? wire::toInt64(a.at(3)) : 0;
        return (flags & wire::BringsItsRows) == 0 || small(s.queryClt);
    }
    case wire::MsgType::GetRecords: {
        const QString provider = a.at(1).toString();
        const RowPacket *p = provider == QLatin1String(kProviderClt)   ? &s.queryClt
                             : provider == QLatin1String(kProviderSrv) ? &s.querySrv
                                                                       : nullptr;
        return p && small(*p, wire::rowsRequestBound(a));
    }
    default:
        return false;
    }
}

void ServerHost::run(Link &l, const QCborValue &msg, const Reply &reply)
{
    answer(l, reply, [&](bool *closeAfter) { return m_dispatcher.answer(*l.session, msg, closeAfter); });
}

void ServerHost::answer(Link &l, const Reply &reply, const std::function<net::Answer(bool *closeAfter)> &dispatch)
{
    bool closeAfter = false;
    net::Answer answer;
    try {
        answer = dispatch(&closeAfter);
    } catch (const std::exception &e) {
        // The dispatcher answers every failure of a method itself; what escapes it
        // (memory) ends only this request.
        m_app.errorLog().write(0, QString::fromUtf8(e.what()), QStringLiteral("\t定位：请求"));
        answer = wire::faultMessage(kServerFault);
    }
    m_app.finishThreadCall();
    // Trusted while an operator (or the SMS agent) is logged in on it, and no longer
    // once he logs out or the account set is entered again.
    l.trusted.store(l.session->stage == Session::Stage::OperatorIn || l.session->stage == Session::Stage::AgentIn);
    if (const qint64 delay = std::exchange(l.session->answerDelayMs, 0); delay > 0) {
        // Due from the moment the answer is held, read before anyone is told it is: a
        // clock moved on at once (a test's, once it learns of the answer) then lets it go.
        const qint64 due = m_app.clock().steadyMs() + delay;
        {
            std::lock_guard lock(m_timersMutex);
            ++m_held;
        }
        m_heldChanged.notify_all();
        answerAt(due, reply, answer, closeAfter);
        return;
    }
    reply(answer, closeAfter);
}

bool ServerHost::waitForHeldAnswers(int count, int timeoutMs)
{
    std::unique_lock lock(m_timersMutex);
    return m_heldChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_held >= count; });
}

void ServerHost::answerAt(qint64 due, Reply reply, const net::Answer &answer, bool closeAfter)
{
    // Due by the server's clock: a timer on the network thread wakes when it should be
    // due and looks again. A server that is stopping answers at once.
    const qint64 left = due - m_app.clock().steadyMs();
    std::unique_lock lock(m_timersMutex);
    if (left <= 0 || !m_timers) {
        --m_held;
        lock.unlock();
        m_heldChanged.notify_all();
        reply(answer, closeAfter);
        return;
    }
    net::Inbox *timers = m_timers;
    timers->post([this, timers, left, due, reply = std::move(reply), answer, closeAfter] {
        QTimer::singleShot(std::chrono::milliseconds(left), timers,
                           [this, due, reply, answer, closeAfter] { answerAt(due, reply, answer, closeAfter); });
    });
}

} // namespace vendrel::server
