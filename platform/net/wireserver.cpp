#include "wireserver.h"

#include "inbox.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace vendrel::net {

namespace {

const QString kTooManyConnections = QStringLiteral("The server is serving too many connections; try again later");
const QString kTooManyFromAddress = QStringLiteral("Too many connections from this address; try again later");
const QString kTooSlow = QStringLiteral("The data block arrived too slowly");
const QString kAnswerTooLarge = QStringLiteral("服务器的应答有 %1 字节，超过了一次最多能传送的 %2 字节，没有传送");

// What the socket itself may buffer before TCP holds the client back.
constexpr qint64 kSocketBuffer = 64 * 1024;

qint64 monotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The key of a peer for the per-address limit: the IPv4 address, or the /64 network
// of an IPv6 one (one machine may hold a whole /64).
QString addressKey(const QHostAddress &peer)
{
    bool isV4 = false;
    const quint32 v4 = peer.toIPv4Address(&isV4);
    if (isV4)
        return QHostAddress(v4).toString();
    Q_IPV6ADDR a = peer.toIPv6Address();
    for (int i = 8; i < 16; ++i)
        a[i] = 0;
    return QHostAddress(a).toString() + QStringLiteral("/64");
}

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// What the kernel takes of bytes at once from the descriptor fd, without waiting.
qint64 sendNow(int fd, const char *bytes, qint64 size)
{
    qint64 sent = 0;
    while (sent < size) {
        const ssize_t n = ::send(fd, bytes + sent, size_t(size - sent), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0)
            sent += n;
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break; // full (the rest waits in the socket's buffer) or broken (the socket finds out)
    }
    return sent;
}

// The answer's frames as they go to a client that reads frames of at most maxFrame
// bytes and ends the connection on a larger one: the first frame over it goes as a
// fault that says so, and the connection stays. Nothing follows the fault, as nothing
// follows a call's fault (the rows a call brings come only behind its status). The
// frames are our own, whole, one after the other.
QByteArray withinLimit(QByteArray frames, qint64 maxFrame)
{
    for (qsizetype at = 0; frames.size() - at >= kFrameHead;) {
        const qint64 length = qFromBigEndian<quint32>(frames.constData() + at);
        if (length > maxFrame) {
            frames.truncate(at);
            return frames + wire::encodeFrame(wire::faultMessage(kAnswerTooLarge.arg(length).arg(maxFrame)));
        }
        at += kFrameHead + qsizetype(length);
    }
    return frames;
}

} // namespace

Answer Answer::written(QByteArray bytes)
{
    Answer a;
    qToBigEndian<quint32>(quint32(bytes.size() - kFrameHead), bytes.data());
    a.frame = std::move(bytes);
    return a;
}

Answer Answer::frames(QByteArray bytes)
{
    Answer a;
    a.frame = std::move(bytes);
    return a;
}

QByteArray encodeAnswer(const Answer &answer)
{
    return answer.frame.isEmpty() ? wire::encodeFrame(answer.message) : answer.frame;
}

void WireHandler::frame(quint64 id, const QByteArray &cbor, const wire::Limits &limits, Reply reply)
{
    QCborValue msg, fault;
    if (!decodeFrame(cbor, limits, msg, fault)) {
        reply(fault, true);
        return;
    }
    message(id, msg, std::move(reply));
}

bool decodeFrame(const QByteArray &cbor, const wire::Limits &limits, QCborValue &msg, QCborValue &fault)
{
    if (auto err = wire::decodeMessage(cbor, limits, msg)) {
        fault = wire::faultMessage(QStringLiteral("Malformed data block: ") + *err);
        return false;
    }
    return true;
}

// The socket of a connection as the thread that answers its call writes to it: a
// duplicate of the socket's descriptor taken for that one call, so that the number
// names this socket for as long as the call holds it, whatever Qt does with its own
// (a descriptor Qt closed may be given to the next connection accepted). The answer
// is written straight from the answering thread as far as the kernel takes it at once;
// the network thread writes the rest in order, then reads the next frame. It is used
// only when nothing of an earlier answer waited to be sent, and the network thread
// writes nothing to a connection while its call runs, so answers keep their order.
// The duplicate is taken only once the call has left the network thread (a call
// answered there needs none); an answer that comes before it takes the network
// thread's road.
struct WireServer::DirectWrite {
    std::atomic<int> fd{-1};
    std::atomic<bool> open{true}; // false once the connection is closed or closing
    DirectWrite() = default;
    ~DirectWrite()
    {
        if (const int d = fd.load(); d >= 0)
            ::close(d);
    }
    DirectWrite(const DirectWrite &) = delete;
    DirectWrite &operator=(const DirectWrite &) = delete;

    // Takes the duplicate of the socket's descriptor (on the network thread); out of
    // descriptors, the answer takes the network thread's road.
    void attach(qintptr socketFd)
    {
        if (socketFd >= 0)
            fd.store(::fcntl(int(socketFd), F_DUPFD_CLOEXEC, 0));
    }
    qint64 send(const QByteArray &bytes)
    {
        const int d = fd.load();
        return d >= 0 && open.load() ? sendNow(d, bytes.constData(), bytes.size()) : 0;
    }
    // The connection closes: the socket itself ends now, not when the call lets go of
    // its descriptor.
    void close()
    {
        if (open.exchange(false))
            if (const int d = fd.load(); d >= 0)
                ::shutdown(d, SHUT_RDWR);
    }
};

struct WireServer::Conn {
    quint64 id = 0;
    QTcpSocket *socket = nullptr;
    QString address;     // as shown
    QString addressKey;  // for the per-address limit
    quint16 port = 0;
    QDateTime lastActivity; // UTC, for the list of connections
    qint64 openedAt = 0;
    qint64 lastActiveAt = 0;
    bool busy = false;    // a frame was handed over and is not answered yet
    bool closing = false;
    bool trusted = false; // as the handler last said
    // The frame being read: its length prefix, then its body.
    char head[4] = {};
    int headBytes = 0;
    qint64 bodyLength = -1; // -1: the prefix is not complete
    QByteArray body;
    qint64 frameStartedAt = -1; // when its first byte was read; -1: no frame under way
    qint64 charged = 0;         // the room it holds in the request budget
    qint64 waitingSince = -1;   // waiting for the budget since
    qint64 stalledSince = -1;   // unsent answers have not moved since; -1: none unsent
    std::shared_ptr<DirectWrite> direct; // of the call under way, when its answer may be written directly
};

// Answers come from the handler's threads; they reach the server through this, which
// forgets the server when it is destroyed.
struct WireServer::Replies {
    std::mutex mutex;
    WireServer *server = nullptr;
    Inbox *inbox = nullptr; // the server's child: what other threads hand it goes through it
};

WireServer::WireServer(WireHandler *handler, wire::Limits limits, QObject *parent)
    : QObject(parent), m_handler(handler), m_limits(limits), m_server(new QTcpServer(this)),
      m_sweepTimer(new QTimer(this)), m_clock(monotonicMs), m_replies(std::make_shared<Replies>())
{
    m_replies->server = this;
    m_replies->inbox = new Inbox(this);
    connect(m_server, &QTcpServer::newConnection, this, &WireServer::onNewConnection);
    connect(m_server, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError e) {
        if (e == QAbstractSocket::TemporaryError)
            return;
        // Out of descriptors (or memory): wait a moment rather than spin on accept.
        m_server->pauseAccepting();
        emit acceptingPaused(m_server->errorString());
        QTimer::singleShot(std::max(1, m_serving.acceptPauseMs), this, [this] { m_server->resumeAccepting(); });
    });
    connect(m_sweepTimer, &QTimer::timeout, this, &WireServer::sweep);
    m_sweepTimer->start(1000);
    m_awake = new QTimer(this);
    m_awake->setInterval(0);
    connect(m_awake, &QTimer::timeout, this, [this] {
        if (steadyNs() >= m_awakeUntilNs)
            m_awake->stop();
    });
}

void WireServer::stayAwake()
{
    if (m_serving.lookAfterAnswerUs <= 0)
        return;
    m_awakeUntilNs = steadyNs() + qint64(m_serving.lookAfterAnswerUs) * 1000;
    if (!m_awake->isActive())
        m_awake->start();
}

WireServer::~WireServer()
{
    {
        std::lock_guard lock(m_replies->mutex);
        m_replies->server = nullptr;
    }
    close();
    for (Conn *c : std::as_const(m_conns)) {
        endDirect(*c);
        c->socket->deleteLater();
        delete c;
    }
    m_conns.clear();
    forgetGone();
}

bool WireServer::listen(const QHostAddress &address, quint16 port, QString *error)
{
    // Clients that arrive together wait in the kernel rather than retry a second later.
    m_server->setListenBacklogSize(1024);
    if (!m_server->listen(address, port)) {
        if (error)
            *error = m_server->errorString();
        return false;
    }
    return true;
}

quint16 WireServer::port() const { return m_server->serverPort(); }

void WireServer::close()
{
    m_server->close();
    const QList<quint64> ids = m_conns.keys();
    for (quint64 id : ids)
        if (Conn *c = m_conns.value(id))
            c->socket->abort(); // onDisconnected forgets it
}

void WireServer::setIdleTimeout(int ms)
{
    m_idleMs = ms;
    m_sweepTimer->start(qBound(10, ms / 5, 1000));
}

void WireServer::setServingLimits(const ServingLimits &limits) { m_serving = limits; }

void WireServer::setClock(std::function<qint64()> nowMs) { m_clock = std::move(nowMs); }

QList<WireServer::ConnectionInfo> WireServer::connections() const
{
    QList<ConnectionInfo> out;
    for (const Conn *c : m_conns)
        out.append({c->id, c->address, c->port, c->lastActivity.toLocalTime(), c->socket->bytesToWrite()});
    std::sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.id < b.id; });
    return out;
}

// ---------------------------------------------------------------- accepting

void WireServer::onNewConnection()
{
    while (QTcpSocket *s = m_server->nextPendingConnection()) {
        const QString key = addressKey(s->peerAddress());
        if (m_serving.maxConnections > 0 && m_conns.size() >= m_serving.maxConnections) {
            refuse(s, kTooManyConnections);
            continue;
        }
        if (m_serving.maxPerAddress > 0 && m_perAddress.value(key) >= m_serving.maxPerAddress) {
            refuse(s, kTooManyFromAddress);
            continue;
        }
        auto *c = new Conn;
        c->id = m_nextId++;
        c->socket = s;
        c->address = s->peerAddress().toString();
        c->addressKey = key;
        c->port = s->peerPort();
        c->lastActivity = QDateTime::currentDateTimeUtc();
        c->openedAt = c->lastActiveAt = now();
        // Bytes beyond this stay in the kernel, where TCP holds the client back.
        s->setReadBufferSize(kSocketBuffer);
        s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_conns.insert(c->id, c);
        ++m_perAddress[key];
        const quint64 id = c->id;
        connect(s, &QTcpSocket::readyRead, this, [this, id] { pull(id); });
        connect(s, &QTcpSocket::bytesWritten, this, [this, id] { onBytesWritten(id); });
        connect(s, &QTcpSocket::disconnected, this, [this, id] { onDisconnected(id); });
        m_handler->connectionOpened(id, s->peerAddress(), s->peerPort());
        emit connectionsChanged(int(m_conns.size()));
        pull(id);
    }
}

void WireServer::refuse(QTcpSocket *s, const QString &why)
{
    s->write(wire::encodeFrame(wire::faultMessage(why)));
    s->flush();
    s->disconnectFromHost();
    if (s->state() == QAbstractSocket::UnconnectedState) {
        s->deleteLater();
        return;
    }
    connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    // A client that does not take even the fault is cut off.
    QTimer::singleShot(std::max(1000, m_serving.sendTimeoutMs), s, [s] { s->abort(); });
}

// ---------------------------------------------------------------- reading

bool WireServer::isTrusted(Conn &c)
{
    // Asked every time: an operator who logs out leaves the connection untrusted again,
    // and it has the opening's time from then on to log in once more.
    const bool trustedNow = m_handler->trusted(c.id);
    if (c.trusted && !trustedNow)
        c.openedAt = now();
    c.trusted = trustedNow;
    return c.trusted;
}

bool WireServer::answersDrained(const Conn &c) const
{
    return m_serving.maxUnsent <= 0 || c.socket->bytesToWrite() <= m_serving.maxUnsent;
}

qint64 WireServer::frameLimit(Conn &c)
{
    if (m_serving.openingFrame > 0 && !isTrusted(c))
        return std::min(m_serving.openingFrame, m_limits.maxFrame);
    return m_limits.maxFrame;
}

void WireServer::pull(quint64 id)
{
    Conn *c = m_conns.value(id);
    if (!c)
        return;
    while (!c->closing && !c->busy && answersDrained(*c)) {
        const bool more = c->bodyLength < 0 ? readHeader(*c) : readBody(*c);
        if (!more)
            return;
        if (c->bodyLength >= 0 && c->body.size() == c->bodyLength)
            dispatch(*c);
    }
}

// Reads what is there of the length prefix; false when nothing more can be done now.
bool WireServer::readHeader(Conn &c)
{
    const qint64 got = c.socket->read(c.head + c.headBytes, 4 - c.headBytes);
    if (got <= 0)
        return false;
    c.lastActiveAt = now();
    if (c.frameStartedAt < 0)
        c.frameStartedAt = c.lastActiveAt;
    c.headBytes += int(got);
    if (c.headBytes < 4)
        return true;
    const quint32 len = qFromBigEndian<quint32>(c.head);
    if (qint64(len) > frameLimit(c)) {
        fail(c, QStringLiteral("Malformed data block: frame too large: %1 bytes").arg(len));
        return false;
    }
    c.bodyLength = len;
    // The free part only; the rest once the frame has its room (readBody).
    c.body.reserve(qsizetype(std::min<qint64>(len, kFreeFrameBytes)));
    return true;
}

// Reads what is there of the body; false when nothing more can be done now. Beyond
// its first kFreeFrameBytes a frame reads only once the rest of its length is
// reserved in the request budget (a frame alone may take more than the budget), and
// within its address's share of it; while it waits it holds nothing and its time does
// not count against its rate.
bool WireServer::readBody(Conn &c)
{
    if (c.body.size() == c.bodyLength)
        return true;
    qint64 take = std::min<qint64>(c.bodyLength - c.body.size(), c.socket->bytesAvailable());
    if (take <= 0)
        return false;
    const qint64 need = std::max<qint64>(0, c.bodyLength - kFreeFrameBytes);
    if (m_serving.requestBudget > 0 && c.charged < need && c.body.size() + take > kFreeFrameBytes) {
        // One address (however many connections it opens, however slowly they send)
        // holds no more than its share, so that the rest stays for everyone else.
        const qint64 ours = m_chargedByAddress.value(c.addressKey);
        const bool addressFull = m_serving.budgetPerAddress > 0 && ours > 0 && ours + need > m_serving.budgetPerAddress;
        if ((m_charged > 0 && m_charged + need > m_serving.requestBudget) || addressFull) {
            take = kFreeFrameBytes - c.body.size();
            if (take <= 0) {
                if (c.waitingSince < 0)
                    c.waitingSince = now();
                m_budgetWaiters.insert(c.id);
                return false;
            }
        } else {
            c.charged = need;
            m_charged += need;
            m_chargedByAddress[c.addressKey] += need;
            if (c.waitingSince >= 0) {
                // Time spent waiting for the budget is ours, not the client's (nor
                // does the idle close count it: sweep).
                if (c.frameStartedAt >= 0)
                    c.frameStartedAt += now() - c.waitingSince;
                c.waitingSince = -1;
                m_budgetWaiters.remove(c.id);
            }
        }
    }
    const qsizetype old = c.body.size();
    if (old + take > c.body.capacity())
        c.body.reserve(qsizetype(c.bodyLength)); // address space: pages are taken as bytes arrive
    c.body.resize(old + qsizetype(take));
    const qint64 got = c.socket->read(c.body.data() + old, take);
    c.body.resize(old + qsizetype(std::max<qint64>(0, got)));
    c.lastActiveAt = now();
    return got > 0;
}

void WireServer::releaseCharge(Conn &c)
{
    m_budgetWaiters.remove(c.id);
    c.waitingSince = -1;
    giveBack(c.addressKey, std::exchange(c.charged, 0));
}

std::shared_ptr<void> WireServer::holdCharge(Conn &c)
{
    m_budgetWaiters.remove(c.id);
    c.waitingSince = -1;
    const qint64 amount = std::exchange(c.charged, 0);
    if (amount == 0)
        return nullptr;
    // Given back on this thread once the last copy of the call's reply is gone: the
    // handler and its workers hold the request (and what it decoded into) until then.
    std::weak_ptr<Replies> replies = m_replies;
    return std::shared_ptr<void>(nullptr, [replies, key = c.addressKey, amount](void *) {
        const auto r = replies.lock();
        if (!r)
            return;
        std::lock_guard lock(r->mutex);
        if (WireServer *self = r->server)
            r->inbox->post([self, key, amount] { self->giveBack(key, amount); });
    });
}

void WireServer::giveBack(const QString &addressKey, qint64 amount)
{
    if (amount == 0)
        return;
    m_charged -= amount;
    if (auto it = m_chargedByAddress.find(addressKey); it != m_chargedByAddress.end() && (*it -= amount) <= 0)
        m_chargedByAddress.erase(it);
    // Connections that waited for room read on.
    const QList<quint64> waiters(m_budgetWaiters.begin(), m_budgetWaiters.end());
    for (quint64 id : waiters)
        QMetaObject::invokeMethod(this, [this, id] { pull(id); }, Qt::QueuedConnection);
}

void WireServer::dispatch(Conn &c)
{
    QByteArray cbor = std::move(c.body);
    c.body = QByteArray();
    c.bodyLength = -1;
    c.headBytes = 0;
    c.frameStartedAt = -1;
    // The frame's room stays taken until the handler is done with the call, not only
    // until its bytes are read: what one address holds of the budget bounds its calls
    // under way too, not just its frames under way.
    std::shared_ptr<void> held = holdCharge(c);
    c.busy = true;
    m_awake->stop(); // the call's own thread answers it: nothing to look for meanwhile
    c.lastActiveAt = now();
    c.lastActivity = QDateTime::currentDateTimeUtc();
    wire::Limits limits = m_limits;
    if (m_serving.openingFrame > 0 && !isTrusted(c)) {
        limits.maxFrame = std::min(limits.maxFrame, m_serving.openingFrame);
        limits.maxItems = std::min(limits.maxItems, m_serving.openingFrame);
    }
    std::weak_ptr<Replies> replies = m_replies;
    const quint64 id = c.id;
    c.direct = directWrite(c);
    m_inline = {id, false, {}, false};
    m_handler->frame(id, cbor, limits,
                     [this, replies, id, direct = c.direct, network = std::this_thread::get_id(),
                      maxFrame = m_limits.maxFrame, held = std::move(held)](const Answer &answer, bool closeAfter) {
                         const auto r = replies.lock();
                         if (!r)
                             return;
                         const bool here = std::this_thread::get_id() == network;
                         if (here && m_inline.id == id && !m_inline.answered) {
                             // Answered within the handler's call: written once it returns,
                             // and the connection's next frame read in the same loop.
                             m_inline.answered = true;
                             m_inline.answer = answer;
                             m_inline.closeAfter = closeAfter;
                             return;
                         }
                         QByteArray bytes = withinLimit(encodeAnswer(answer), maxFrame);
                         // From another thread the answer goes out at once; the network
                         // thread is woken only to read on. Its own later answers are
                         // queued: they must not run inside whatever it is doing.
                         const qint64 sent = direct && !here ? direct->send(bytes) : 0;
                         std::lock_guard lock(r->mutex);
                         if (WireServer *self = r->server)
                             r->inbox->post([self, id, bytes = std::move(bytes), sent, closeAfter] {
                                 self->deliver(id, bytes, sent, closeAfter);
                             });
                     });
    Inline done = std::exchange(m_inline, Inline{});
    if (done.answered) {
        deliver(id, withinLimit(encodeAnswer(done.answer), m_limits.maxFrame), 0, done.closeAfter, false);
        return;
    }
    if (Conn *still = m_conns.value(id); still && still->direct)
        still->direct->attach(still->socket->socketDescriptor());
}

std::shared_ptr<WireServer::DirectWrite> WireServer::directWrite(Conn &c)
{
    if (c.closing || c.socket->bytesToWrite() > 0 || c.socket->socketDescriptor() < 0)
        return nullptr;
    return std::make_shared<DirectWrite>();
}

// ---------------------------------------------------------------- answering

void WireServer::deliver(quint64 id, const QByteArray &frame, qint64 sent, bool closeAfter, bool readOn)
{
    Conn *c = m_conns.value(id);
    if (!c)
        return;
    c->busy = false;
    c->direct.reset();
    stayAwake();
    c->lastActiveAt = now();
    c->lastActivity = QDateTime::currentDateTimeUtc();
    // With nothing of an earlier answer waiting, the answer goes to the socket's own
    // descriptor: through the QTcpSocket, its write notifier would be switched on and
    // off, waking this thread's event loop twice for nothing.
    if (sent < frame.size() && c->socket->bytesToWrite() == 0 && !c->closing)
        if (const qintptr fd = c->socket->socketDescriptor(); fd >= 0)
            sent += sendNow(int(fd), frame.constData() + sent, frame.size() - sent);
    if (sent < frame.size()) {
        c->socket->write(frame.constData() + sent, frame.size() - sent);
        c->socket->flush();
    }
    if (c->closing)
        return; // the client went away as we wrote
    if (c->socket->bytesToWrite() > 0 && c->stalledSince < 0)
        c->stalledSince = now();
    if (closeAfter) {
        c->closing = true;
        c->socket->disconnectFromHost();
        return;
    }
    if (readOn)
        pull(id);
}

void WireServer::onBytesWritten(quint64 id)
{
    Conn *c = m_conns.value(id);
    if (!c)
        return;
    c->stalledSince = c->socket->bytesToWrite() > 0 ? now() : -1;
    // Reading resumes once the answers have drained below the bound.
    if (!c->busy && answersDrained(*c))
        pull(id);
}

void WireServer::fail(Conn &c, const QString &why)
{
    c.closing = true;
    endDirect(c);
    releaseCharge(c);
    c.body = QByteArray();
    c.socket->write(wire::encodeFrame(wire::faultMessage(why)));
    c.socket->disconnectFromHost();
}

void WireServer::closeQuietly(Conn &c)
{
    c.closing = true;
    endDirect(c);
    releaseCharge(c);
    c.body = QByteArray();
    c.socket->disconnectFromHost();
}

void WireServer::onDisconnected(quint64 id)
{
    Conn *c = m_conns.take(id);
    if (!c)
        return;
    c->closing = true;
    endDirect(*c);
    releaseCharge(*c);
    if (--m_perAddress[c->addressKey] <= 0)
        m_perAddress.remove(c->addressKey);
    c->socket->deleteLater();
    // A socket may say it is gone in the middle of our own write or read: whoever is
    // in the middle still holds c, so it goes only once they are done.
    m_gone.push_back(c);
    if (m_gone.size() == 1)
        QMetaObject::invokeMethod(this, [this] { forgetGone(); }, Qt::QueuedConnection);
    m_handler->connectionClosed(id);
    emit connectionsChanged(int(m_conns.size()));
}

void WireServer::endDirect(Conn &c)
{
    if (c.direct) {
        c.direct->close();
        c.direct.reset();
    }
}

void WireServer::forgetGone()
{
    for (Conn *c : m_gone)
        delete c;
    m_gone.clear();
}

// ---------------------------------------------------------------- deadlines

void WireServer::sweep()
{
    const qint64 t = now();
    QList<quint64> aborted, quiet, slow;
    for (Conn *c : std::as_const(m_conns)) {
        // Bytes the system took none of since they were written (a fault written while
        // the client's earlier answers fill the socket, which will not say it takes more
        // until the client reads) are stalled from now, as are answers that stopped.
        if (c->stalledSince < 0 && c->socket->bytesToWrite() > 0)
            c->stalledSince = t;
        if (c->stalledSince >= 0 && m_serving.sendTimeoutMs > 0 && t - c->stalledSince > m_serving.sendTimeoutMs) {
            aborted.append(c->id); // the client does not read: nothing more can reach it
            continue;
        }
        if (c->closing || c->busy)
            continue;
        // A frame waiting for room in the request budget is held back by us: its client
        // may be sending it as fast as we let it, and is not idle meanwhile.
        if (c->waitingSince < 0 && t - c->lastActiveAt > m_idleMs) {
            quiet.append(c->id);
            continue;
        }
        if (m_serving.openingMs > 0 && !isTrusted(*c) && t - c->openedAt > m_serving.openingMs) {
            quiet.append(c->id);
            continue;
        }
        if (m_serving.frameBytesPerSecond > 0 && c->frameStartedAt >= 0 && c->waitingSince < 0) {
            const qint64 late = t - c->frameStartedAt - m_serving.frameGraceMs;
            const qint64 arrived = c->headBytes + c->body.size();
            if (late > 0 && arrived * 1000 < qint64(m_serving.frameBytesPerSecond) * late)
                slow.append(c->id);
        }
    }
    for (quint64 id : std::as_const(aborted))
        if (Conn *c = m_conns.value(id))
            c->socket->abort();
    for (quint64 id : std::as_const(quiet))
        if (Conn *c = m_conns.value(id))
            closeQuietly(*c);
    for (quint64 id : std::as_const(slow))
        if (Conn *c = m_conns.value(id))
            fail(*c, kTooSlow);
}

} // namespace vendrel::net
