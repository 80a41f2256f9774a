/*
 * Carries a client's calls to the server over one TCP socket, in frames of a four-byte head
 * followed by CBOR. A request goes through exchangeLocked(), which sends it and has readUntil()
 * feed the received bytes to m_reader until a whole answer is there; list calls are written
 * several at a time and their answers read in the same order. Methods ending in Locked expect
 * m_mutex to be held. Each invoked call's frame ends in a key: CallKeys and NewRecordKey hold the
 * key of a call whose answer was lost, so that the same call made again goes out with the same
 * key. open() must succeed before anything can be sent.
 */
#include "socketconnection.h"

#include "common/packetreader.h"
#include "common/protocol.h"

#include <QCborArray>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <utility>

namespace vendrel::net {

using wire::MsgType;

// Hashes the frame without its key, so two encodings of the same call compare equal whatever key
// each one carries. The frame must be at least kRequestKeyBytes long. fromRawData() copies
// nothing, which is fine here because the hash is finished before the frame can go away.
QByteArray CallKeys::digest(const QByteArray &frame)
{
    // The key is the frame's last bytes.
    return QCryptographicHash::hash(QByteArray::fromRawData(frame.constData(), frame.size() - wire::kRequestKeyBytes),
                                    QCryptographicHash::Sha256);
}

// Gives the remembered key when this call equals the lost one in both method and bytes, otherwise
// a new random key. A changed argument changes the digest: a call lost with quantity 5 and made
// again with quantity 6 gets a key of its own.
QByteArray CallKeys::keyFor(int dispid, const QByteArray &frame)
{
    {
        std::lock_guard lock(m_mutex);
        if (dispid == m_dispid && digest(frame) == m_digest)
            return m_key;
    }
    QByteArray key(wire::kRequestKeyBytes, Qt::Uninitialized);
    // Filled as 32-bit words, so the key's length has to be a multiple of four (16 bytes would be
    // four words); the buffer starts uninitialized, and a remainder would stay so.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(key.data()),
                                          wire::kRequestKeyBytes / qsizetype(sizeof(quint32)));
    return key;
}

// Remembers one lost call at a time: a later loss replaces an earlier one. The digest is worked
// out before the lock is taken, so hashing a large frame does not hold up other threads.
void CallKeys::lost(int dispid, const QByteArray &frame, const QByteArray &key)
{
    QByteArray d = digest(frame);
    std::lock_guard lock(m_mutex);
    m_dispid = dispid;
    m_digest = std::move(d);
    m_key = key;
}

// Whether dispid is registered as the counterpart of the lost call, in either order of the pair.
// Takes no lock itself: the caller holds m_mutex, as answered() does.
bool CallKeys::undoes(int dispid) const
{
    for (const auto &[first, second] : m_undoing)
        if ((dispid == first && m_dispid == second) || (dispid == second && m_dispid == first))
            return true;
    return false;
}

void CallKeys::undoEachOther(int first, int second)
{
    std::lock_guard lock(m_mutex);
    m_undoing.emplace_back(first, second);
}

// An answer to the lost method, whatever its arguments, or to its counterpart ends the memory of
// the lost call. With 5 and 6 registered as undoing each other: 5 is lost, 6 is answered, and a
// further 5 gets a new key even if its bytes are those of the lost one.
void CallKeys::answered(int dispid)
{
    std::lock_guard lock(m_mutex);
    if (dispid == m_dispid || undoes(dispid)) {
        m_dispid = -1;
        m_digest.clear();
        m_key.clear();
    }
}

namespace {
// What a request frame asks for: a call's method, or the negative of its message type.
int requestOf(const QByteArray &frame)
{
    // Reads the bytes directly instead of decoding the whole frame. After the four-byte head comes
    // the CBOR array's head, 0x81 to 0x97 for 1 to 23 items, and then the message type, which fits
    // in one byte when below 24. Anything else gives 0.
    const auto *b = reinterpret_cast<const quint8 *>(frame.constData());
    const qsizetype n = frame.size();
    if (n < 6 || b[4] < 0x81 || b[4] > 0x97)
        return 0;
    if (b[5] != quint8(MsgType::Invoke))
        return b[5] < 24 ? -int(b[5]) : 0;
    // CBOR holds a number below 24 in its first byte; 24 there means one more byte follows, 25
    // means two, high byte first. So the bytes 25, 1, 44 give 1 << 8 | 44 = 300. Longer numbers
    // are not read and give 0.
    if (n > 6 && b[6] < 24)
        return b[6];
    if (n > 7 && b[6] == 24)
        return b[7];
    if (n > 8 && b[6] == 25)
        return b[7] << 8 | b[8];
    return 0;
}

// The new record's key whose Use lives on this thread and whose save has not gone yet.
thread_local NewRecordKey *t_saveKey = nullptr;
} // namespace

// Uses nest on a thread: each puts its key in place and its end restores what was there before, so
// they have to be destroyed in the reverse order of their creation, on the thread that made them.
NewRecordKey::Use::Use(NewRecordKey &key) : m_previous(t_saveKey) { t_saveKey = &key; }
NewRecordKey::Use::~Use() { t_saveKey = m_previous; }

QByteArray SocketConnection::keyedCall(int dispid, const QVariantList &args, qint64 flags, QByteArray *key,
                                       NewRecordKey **held)
{
    // Encoded with a key of zeros first, because the choice of the key depends on the frame's
    // other bytes; the real key is then copied over the last bytes. Needs m_opt.keys, which open()
    // sets, so callers check m_fd before they come here.
    QByteArray frame = wire::encodeInvokeFrame(dispid, args, flags, QByteArray(wire::kRequestKeyBytes, '\0'));
    // The Use's first call is the save: the calls after it (a reconnect's) are not.
    *held = std::exchange(t_saveKey, nullptr);
    *key = *held && (*held)->unknown() ? (*held)->m_key : m_opt.keys->keyFor(dispid, frame);
    std::memcpy(frame.data() + frame.size() - wire::kRequestKeyBytes, key->constData(), size_t(wire::kRequestKeyBytes));
    return frame;
}

// Settles the keys once a call's outcome is known. Each call that went through keyedCall() and
// exchangeLocked() should end here: without it a lost call's key would not be there for the
// repeat, or an answered call's key would be used again.
void SocketConnection::callEnded(int dispid, CallResult r, qint32 status, const QByteArray &frame,
                                 const QByteArray &key, NewRecordKey *held)
{
    switch (r) {
    case CallResult::Ok:
    case CallResult::Fault: {
        const bool done = r == CallResult::Ok && status == 0;
        m_opt.keys->answered(dispid);
        // With m_keepAfterAnswers the key stays after any answer. Otherwise it is forgotten,
        // unless m_keepAfterRefusals is set, the call did not succeed and the key held is the one
        // just sent. So with that flag a status of 1 leaves the held key in place and a status of
        // 0 drops it.
        if (held && held->m_keepAfterAnswers)
            held->m_key = key;
        else if (held && !(held->m_keepAfterRefusals && !done && held->m_key == key))
            held->forget();
        break;
    }
    case CallResult::TransportError:
        // Its key as it went: the frame's last bytes hold it.
        m_opt.keys->lost(dispid, frame, key);
        if (held)
            held->m_key = key;
        break;
    case CallResult::Unsent: // the server never had it: what was lost before stays lost
        break;
    }
}

namespace {
const QString kRequestTooLarge =
    QStringLiteral("要发送给服务器的数据有 %1 字节，超过了一次最多能发送的 %2 字节，没有发送");
} // namespace

// Answers in the server's place for a request too large to send. If the method has a VariantOut
// parameter, the last one receives the reason as a one-item list and the call counts as Ok with a
// failure status, so the caller meets it like a refusal by the server; otherwise it is a Fault
// with the reason in error.
SocketConnection::CallResult SocketConnection::refuseUnsendable(int dispid, QVariantList &args, qint32 *status,
                                                                const QString &why, QString *error)
{
    int result = -1;
    if (const MethodInfo *m = methodInfo(dispid))
        for (int i = m->paramCount() - 1; i >= 0 && result < 0; --i)
            if (m->param(i) == ParamKind::VariantOut)
                result = i;
    if (result < 0 || result >= args.size()) {
        if (error)
            *error = why;
        return CallResult::Fault;
    }
    args[result] = QVariantList{why};
    if (status)
        *status = E_FAIL_;
    return CallResult::Ok;
}

// The limit applies to the CBOR alone, without the four bytes before it: with a limit of 1000, a
// frame of 1004 bytes goes and one of 1005 does not. Here error must not be null, unlike in the
// public calls.
bool SocketConnection::fits(const QByteArray &frame, QString *error) const
{
    const qint64 cbor = frame.size() - 4;
    if (cbor <= m_opt.limits.maxFrame)
        return true;
    *error = kRequestTooLarge.arg(cbor).arg(m_opt.limits.maxFrame);
    return false;
}

SocketConnection::~SocketConnection() { close(); }

// Tells only whether a socket is held. One the server has ended still counts as connected until a
// call or closedByServer() looks at it, and only the call closes it.
bool SocketConnection::connected() const
{
    std::lock_guard lock(m_mutex);
    return m_fd >= 0;
}

bool SocketConnection::closedByServer() const
{
    std::lock_guard lock(m_mutex);
    return m_fd >= 0 && closedByPeerLocked();
}

void SocketConnection::close()
{
    std::lock_guard lock(m_mutex);
    closeLocked();
}

void SocketConnection::closeLocked()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    // A new reader drops the bytes of a half-received answer; otherwise the next connection's
    // first answer would be read as their continuation.
    m_reader = wire::FrameReader(m_opt.limits);
}

namespace {
// Tries the host's addresses in turn and returns the first socket that connects, or -1 with the
// last address's error. The time-out holds for each address: with 5000 ms and two silent addresses
// it can take 10 seconds, besides the time for resolving the name.
int connectWithTimeout(const QString &host, quint16 port, int timeoutMs, QString *error)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *res = nullptr;
    const QByteArray h = host.toUtf8();
    const QByteArray p = QByteArray::number(port);
    const int rc = getaddrinfo(h.constData(), p.constData(), &hints, &res);
    if (rc != 0) {
        *error = QStringLiteral("cannot resolve %1: %2").arg(host, QString::fromLocal8Bit(gai_strerror(rc)));
        return -1;
    }
    int fd = -1;
    QString lastErr = QStringLiteral("no address");
    for (addrinfo *ai = res; ai; ai = ai->ai_next) {
        fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
        if (fd < 0)
            continue;
        int r = ::connect(fd, ai->ai_addr, ai->ai_addrlen);
        if (r < 0 && errno == EINPROGRESS) {
            pollfd pfd{fd, POLLOUT, 0};
            r = ::poll(&pfd, 1, timeoutMs);
            if (r == 1) {
                // A socket that became writable has finished connecting, but perhaps with a
                // failure: SO_ERROR tells which, and its value goes into errno for the message
                // below.
                int soErr = 0;
                socklen_t len = sizeof soErr;
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &soErr, &len);
                r = soErr == 0 ? 0 : -1;
                errno = soErr;
            } else {
                if (r == 0 || errno == 0)
                    errno = ETIMEDOUT;
                r = -1;
            }
        }
        if (r == 0) {
            // Non-blocking mode served only the bounded connect. readUntil() counts on a receive
            // that sleeps until bytes come, so the socket is made blocking again; sends ask for
            // MSG_DONTWAIT one by one.
            const int flags = fcntl(fd, F_GETFL);
            fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
            int one = 1;
            // Without this the system may hold back a small request until earlier data is
            // acknowledged, which would add a wait to short calls.
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            freeaddrinfo(res);
            return fd;
        }
        // Taken before the socket is closed, since close() may change errno.
        lastErr = QString::fromLocal8Bit(strerror(errno));
        ::close(fd);
        fd = -1;
    }
    freeaddrinfo(res);
    *error = QStringLiteral("cannot connect to %1:%2: %3").arg(host).arg(port).arg(lastErr);
    return -1;
}
} // namespace

// Replaces any connection held before, then asks the server for the named object; only a matching
// answer makes the connection usable. On failure the socket is closed again, while the new options
// stay in m_opt.
bool SocketConnection::open(const Options &o, QString *error)
{
    std::lock_guard lock(m_mutex);
    closeLocked();
    m_opt = o;
    // To have a lost call's key survive a reconnect, the caller passes the same CallKeys in the
    // options again. With none given, a new one is made and the earlier losses are forgotten.
    if (!m_opt.keys)
        m_opt.keys = std::make_shared<CallKeys>();
    m_reader = wire::FrameReader(o.limits);
    QString err;
    m_fd = connectWithTimeout(o.host, o.port, o.connectTimeoutMs, &err);
    if (m_fd < 0) {
        if (error)
            *error = err;
        return false;
    }
    // Split into seconds and microseconds: 2500 ms becomes 2 s and 500000 us. A time of zero would
    // tell the socket to wait without end, so m_receiveTimesOut is true only for a positive time
    // that the system accepted; otherwise readUntil() polls before its first receive too.
    const timeval wait{time_t(o.callTimeoutMs / 1000), suseconds_t(o.callTimeoutMs % 1000) * 1000};
    m_receiveTimesOut =
        o.callTimeoutMs > 0 && ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait) == 0;
    QCborArray req{int(MsgType::CreateObject), o.serverName};
    QCborValue ans;
    if (!roundTripLocked(req, &ans, &err)) {
        closeLocked();
        if (error)
            *error = err;
        return false;
    }
    const QCborArray a = ans.toArray();
    // An answer that is no array, or an empty one, gives -1 here and is refused like any other
    // unexpected type.
    if (wire::toInt64(a.at(0), -1) != int(MsgType::CreateObject)) {
        closeLocked();
        if (error)
            *error = wire::toInt64(a.at(0), -1) == int(MsgType::Fault) ? a.at(1).toString() : QStringLiteral("unexpected answer");
        return false;
    }
    return true;
}

// Needs an open socket and m_mutex held. The byte is only peeked at, so a waiting answer stays
// whole. While unread bytes are there, an end of the stream behind them is not noticed yet.
bool SocketConnection::closedByPeerLocked() const
{
    // A silent connection has nothing to read: the receive finds no byte and would
    // wait. The end of the stream or a reset means the server is gone from it.
    char c = 0;
    for (;;) {
        const ssize_t n = ::recv(m_fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n == 0)
            return true;
        if (n > 0)
            return false; // bytes nobody asked for: left to the call that reads them
        if (errno == EINTR)
            continue;
        return errno != EAGAIN && errno != EWOULDBLOCK;
    }
}

// Sends the whole of data, waiting for room where needed. none stays true until the system has
// taken a first byte; the callers tell by it a call that surely did not run (Unsent) from one that
// may have run (TransportError). The time-out bounds each wait for room and starts anew after
// progress, so a long send may take longer in all.
bool SocketConnection::sendAll(const QByteArray &data, QString *error, bool *none)
{
    *none = true;
    const char *p = data.constData();
    qsizetype left = data.size();
    // A request mostly fits the socket's buffer at once: the wait for room comes only
    // when it does not (one system call less on every call).
    bool wait = false;
    while (left > 0) {
        if (wait) {
            pollfd pfd{m_fd, POLLOUT, 0};
            const int r = ::poll(&pfd, 1, m_opt.callTimeoutMs);
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0) {
                *error = r == 0 ? QStringLiteral("send timed out") : QString::fromLocal8Bit(strerror(errno));
                return false;
            }
        }
        // MSG_NOSIGNAL turns a send to a closed connection into an ordinary error; without it the
        // process would get SIGPIPE, which ends it by default.
        const ssize_t n = ::send(m_fd, p, size_t(left), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                wait = true;
                continue;
            }
            *error = QString::fromLocal8Bit(strerror(errno));
            return false;
        }
        wait = false;
        if (n > 0)
            *none = false;
        p += n;
        left -= n;
    }
    return true;
}

bool SocketConnection::readUntil(const FrameTaker &take, QString *error)
{
    QElapsedTimer t;
    t.start();
    char buf[64 * 1024];
    bool firstWait = true;
    bool looked = false;
    for (;;) {
        // Asked before any receive, because one receive can bring several answers: after a batch
        // of calls the next answer may already lie complete in m_reader, and waiting on the socket
        // for it could last until the time-out.
        switch (take(*error)) {
        case wire::FrameReader::Status::Message: return true;
        case wire::FrameReader::Status::Error: return false;
        case wire::FrameReader::Status::NeedMore: break;
        }
        // The answer's first bytes are looked for a moment before sleeping; what that
        // receive found (bytes, the end, an error) is taken as a waiting one's would be.
        ssize_t n = -1;
        // Looks once per answer, not again after each piece of it. When the look finds something,
        // n and errno are those of its own receive, and the waiting receive below is skipped.
        const bool came = !std::exchange(looked, true) && net::lookFor(m_opt.answerLookUs, [&] {
            n = ::recv(m_fd, buf, sizeof buf, MSG_DONTWAIT);
            return n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
        });
        if (!came) {
            // Counted from the start of this read, the look included. With a time-out of 30000 ms
            // and a first piece after 10 seconds, the next poll waits at most 20000 ms, so an
            // answer that trickles in cannot stretch the call for ever.
            const qint64 left = m_opt.callTimeoutMs - t.elapsed();
            if (left <= 0) {
                *error = QStringLiteral("the server did not answer in time");
                return false;
            }
            // The first wait of a call is the receive itself, bounded by the socket's
            // receive time-out (the call's time-out, set when connecting): one system
            // call less on every call. Later waits poll for what is left of the call's
            // time.
            if (!std::exchange(firstWait, false) || !m_receiveTimesOut) {
                pollfd pfd{m_fd, POLLIN, 0};
                const int r = ::poll(&pfd, 1, int(left));
                if (r < 0 && errno == EINTR)
                    continue;
                if (r <= 0) {
                    *error = r == 0 ? QStringLiteral("the server did not answer in time")
                                    : QString::fromLocal8Bit(strerror(errno));
                    return false;
                }
            }
            n = ::recv(m_fd, buf, sizeof buf, 0);
        }
        if (n == 0) {
            *error = QStringLiteral("the server closed the connection");
            return false;
        }
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue; // a receive that timed out finds no time left
            *error = QString::fromLocal8Bit(strerror(errno));
            return false;
        }
        m_reader.append(buf, n);
    }
}

void SocketConnection::recordSent(const QByteArray &frame, bool round)
{
    if (!m_opt.recorder)
        return;
    // Only a request the client waits behind begins a round; one written together with others is
    // passed round = false and counts in theirs.
    if (round)
        m_opt.recorder->beginRound();
    QString detail;
    if (m_opt.recorder->keepDetail) {
        // Decodes the frame again, behind its four-byte head, and does so only when details are
        // kept. Item 2 holds the call's arguments; if the first of them is a list, up to five of
        // its items are kept, each cut to 60 characters.
        const QCborArray a = QCborValue::fromCbor(frame.mid(4)).toArray();
        const QCborValue first = a.at(2).toArray().at(0);
        if (first.isArray()) {
            QStringList parts;
            for (const QCborValue &v : first.toArray())
                if (parts.size() < 5)
                    parts << v.toVariant().toString().left(60);
            detail = parts.join(QLatin1Char(','));
        }
    }
    m_opt.recorder->request(requestOf(frame), detail);
}

bool SocketConnection::exchangeLocked(const QCborValue &request, const FrameTaker &take, QString *error, bool *unsent)
{
    return exchangeLocked(wire::encodeFrame(request), take, error, unsent);
}

bool SocketConnection::exchangeLocked(const QByteArray &frame, const FrameTaker &take, QString *error, bool *unsent)
{
    // Counts as unsent through the early returns below, and is replaced by what sendAll() reports
    // once it has tried.
    if (unsent)
        *unsent = true;
    if (m_fd < 0) {
        *error = QStringLiteral("not connected");
        return false;
    }
    if (!fits(frame, error))
        return false;
    // A connection the server ended while it was silent (its idle time, a stop) takes
    // no request: the call fails before anything is written, and so surely did not run.
    if (closedByPeerLocked()) {
        *error = QStringLiteral("the server had closed the connection");
        closeLocked();
        return false;
    }
    bool none = true;
    const bool sent = sendAll(frame, error, &none);
    if (unsent)
        *unsent = none;
    if (!none)
        recordSent(frame, true);
    // After a failure the stream's position is unknown: an answer that came late would be read as
    // the next call's. So the connection is closed instead of being used further. A request
    // refused by fits() wrote nothing and leaves it open.
    if (!sent || !readUntil(take, error)) {
        closeLocked();
        return false;
    }
    return true;
}

bool SocketConnection::roundTripLocked(const QCborValue &request, QCborValue *answer, QString *error)
{
    return exchangeLocked(request, [&](QString &err) { return m_reader.next(*answer, err); }, error);
}

// Hands out the answer's frame undecoded, for the rows readers that work on its bytes. Here error
// must not be null, as exchangeLocked() writes to it unchecked; roundTrip() puts a string of its
// own between for that reason.
bool SocketConnection::rawRoundTrip(const QCborValue &request, QByteArray *answer, QString *error)
{
    std::lock_guard lock(m_mutex);
    return exchangeLocked(request, [&](QString &err) { return m_reader.nextFrame(*answer, err); }, error);
}

bool SocketConnection::roundTrip(const QCborValue &request, QCborValue *answer, QString *error)
{
    std::lock_guard lock(m_mutex);
    QString err;
    const bool ok = roundTripLocked(request, answer, &err);
    if (!ok && error)
        *error = err;
    return ok;
}

// The lock covers choosing the key, sending and receiving, so no other thread's request comes
// between a request and its answer. Decoding the answer and settling the keys follow outside it.
// status is set only when the result is Ok.
SocketConnection::CallResult SocketConnection::invoke(int dispid, QVariantList &args, qint32 *status, QString *error)
{
    QCborValue ans;
    QString err;
    bool sent = false, unsent = false;
    QByteArray key, frame;
    NewRecordKey *held = nullptr;
    {
        std::lock_guard lock(m_mutex);
        // Returns before keyedCall(), so a NewRecordKey waiting on this thread is not used up by a
        // call that cannot go.
        if (m_fd < 0) {
            if (error)
                *error = QStringLiteral("not connected");
            return CallResult::Unsent;
        }
        frame = keyedCall(dispid, args, wire::KeepsUnchangedArguments, &key, &held);
        if (!fits(frame, &err))
            return refuseUnsendable(dispid, args, status, err, error); // the keys stay as they were
        sent = exchangeLocked(
            frame, [&](QString &e) { return m_reader.next(ans, e); }, &err, &unsent);
    }
    qint32 st = 0;
    const CallResult r =
        !sent ? (unsent ? CallResult::Unsent : CallResult::TransportError) : takeCallAnswer(ans, args, &st, error);
    if (sent && r == CallResult::Ok && status)
        *status = st;
    callEnded(dispid, r, st, frame, key, held);
    if (!sent && error)
        *error = err;
    return r;
}

// Expects an array of type, status and arguments. Only what the server changed is written back:
// for three arguments and an answer of undefined, 7, undefined, only args[1] changes. Surplus
// arguments on either side are ignored. A Fault answer and one of unknown form both give Fault,
// with differing texts.
SocketConnection::CallResult SocketConnection::takeCallAnswer(const QCborValue &ans, QVariantList &args, qint32 *status,
                                                              QString *error)
{
    const QCborArray a = ans.toArray();
    const qint64 type = wire::toInt64(a.at(0), -1);
    if (type == int(MsgType::Invoke) && a.size() >= 3 && a[2].isArray()) {
        // An argument answered as undefined is one the call left as it was sent.
        const QCborArray back = a[2].toArray();
        for (int i = 0; i < args.size() && i < back.size(); ++i)
            if (!back[i].isUndefined())
                args[i] = wire::cborToVariant(back[i]);
        if (status)
            *status = qint32(wire::toInt64(a[1]));
        return CallResult::Ok;
    }
    if (error)
        *error = type == int(MsgType::Fault) ? a.at(1).toString() : QStringLiteral("unexpected answer");
    return CallResult::Fault;
}

SocketConnection::CallResult SocketConnection::invokeThenRecordColumns(int dispid, QVariantList &args, qint32 *status,
                                                                       const std::function<bool(qint32)> &wanted,
                                                                       RowColumns *rows, bool *rowsRead, QString *error,
                                                                       QString *rowsError)
{
    *rowsRead = false;
    std::unique_lock lock(m_mutex);
    QCborValue ans;
    QString err;
    bool unsent = false;
    if (m_fd < 0) {
        if (error)
            *error = QStringLiteral("not connected");
        return CallResult::Unsent;
    }
    QByteArray key;
    NewRecordKey *held = nullptr;
    const QByteArray frame = keyedCall(dispid, args, wire::KeepsUnchangedArguments | wire::BringsItsRows, &key, &held);
    if (QString tooLarge; !fits(frame, &tooLarge))
        return refuseUnsendable(dispid, args, status, tooLarge, error); // no rows follow; the keys stay as they were
    if (!exchangeLocked(
            frame, [&](QString &e) { return m_reader.next(ans, e); }, &err, &unsent)) {
        if (error)
            *error = err;
        const CallResult lost = unsent ? CallResult::Unsent : CallResult::TransportError;
        callEnded(dispid, lost, 0, frame, key, held);
        return lost;
    }
    qint32 st = 0;
    const CallResult r = takeCallAnswer(ans, args, &st, error);
    // The answer alone decides what becomes of the key, so it is settled before the rows are read;
    // losing the rows does not make the call a lost one.
    callEnded(dispid, r, st, frame, key, held);
    if (status)
        *status = st;
    if (r != CallResult::Ok || st != 0)
        return r; // nothing follows a failure or a fault
    // The rows follow the answer; they are read whether wanted or not, so that the next
    // answer read is the next call's.
    QByteArray rowsAnswer;
    // The call itself has succeeded, so its result is still returned when the rows are lost;
    // rowsRead stays false and rowsError tells why.
    if (!readUntil([&](QString &e) { return m_reader.nextFrame(rowsAnswer, e); }, &err)) {
        closeLocked();
        if (rowsError)
            *rowsError = err;
        return r;
    }
    // Released before wanted(), which is the caller's code, and before takeRows(), which may call
    // close() and so take m_mutex itself.
    lock.unlock();
    if (wanted(st))
        *rowsRead = takeRows(rowsAnswer, rows, rowsError, ReadRowColumnsAnswer);
    return r;
}

// Makes a list of calls in few round trips: encodes them all, then writes and answers them part by
// part. Each call gets its own result, so one that is refused or faulted does not stop those after
// it; a lost connection does.
void SocketConnection::invokeAllThenRecordColumns(QList<ListCall> &calls)
{
    QList<std::pair<qsizetype, QByteArray>> rowsAnswers; // the call's index and its rows' frame
    {
        std::lock_guard lock(m_mutex);
        if (m_fd < 0) {
            for (ListCall &c : calls) {
                c.result = CallResult::Unsent;
                c.error = QStringLiteral("not connected");
            }
            return;
        }
        QList<SentCall> sent;
        for (qsizetype i = 0; i < calls.size(); ++i) {
            ListCall &c = calls[i];
            SentCall s{i, {}, {}, nullptr};
            s.frame =
                keyedCall(c.dispid, c.args,
                          qint64(wire::KeepsUnchangedArguments) | (c.bringsRows ? qint64(wire::BringsItsRows) : 0),
                          &s.key, &s.held);
            // A call too large to send is answered here and left out of sent, which is why each
            // SentCall carries its index in calls.
            if (QString tooLarge; !fits(s.frame, &tooLarge)) {
                c.result = refuseUnsendable(c.dispid, c.args, &c.status, tooLarge, &c.error);
                continue;
            }
            if (!c.bringsRows && !c.thenFetch.isEmpty())
                s.fetchFrame = wire::encodeFrame(QCborArray{int(MsgType::GetRecords), c.thenFetch});
            sent.append(std::move(s));
        }
        // Parts of at most kListBatchBytes of requests (at least one request each).
        for (qsizetype from = 0; from < sent.size();) {
            // With a limit of 100 and requests of 60, 30 and 20 bytes, the first part takes 60 +
            // 30 and the second starts with the 20, since 110 would pass the limit. A request of
            // 150 goes alone: the first of a part is taken whatever its size, or the loop would
            // not move on.
            qsizetype to = from, bytes = 0;
            const auto size = [&](qsizetype k) { return sent[k].frame.size() + sent[k].fetchFrame.size(); };
            while (to < sent.size() && (to == from || bytes + size(to) <= kListBatchBytes))
                bytes += size(to++);
            if (!invokePartLocked(calls, sent, from, to, rowsAnswers)) {
                // invokePartLocked() has given results to the calls of its own part; the later
                // ones were not written. They need no callEnded(), which leaves the keys alone for
                // Unsent.
                for (qsizetype k = to; k < sent.size(); ++k) {
                    calls[sent[k].index].result = CallResult::Unsent;
                    calls[sent[k].index].error = QStringLiteral("not connected");
                }
                break;
            }
            from = to;
        }
    }
    // The rows are read from their frames outside the lock (a broken packet closes).
    for (auto &[i, answer] : rowsAnswers)
        calls[i].rowsRead = takeRows(answer, &calls[i].rows, &calls[i].rowsError, ReadRowColumnsAnswer);
}

// Writes the calls from..to in one go, then reads their answers in the order sent; the server's
// answers carry nothing here to match them by, so each expected frame has to be read. False means
// the connection is closed and the calls without an answer have been marked.
bool SocketConnection::invokePartLocked(QList<ListCall> &calls, const QList<SentCall> &sent, qsizetype from,
                                        qsizetype to, QList<std::pair<qsizetype, QByteArray>> &rowsAnswers)
{
    QString err;
    bool none = true;
    // Fails the calls from k on: their answers never came (or their requests never went).
    auto lose = [&](qsizetype k, const QString &why) {
        closeLocked();
        for (; k < to; ++k) {
            ListCall &c = calls[sent[k].index];
            // One flag serves the whole part: if even one byte went out, all its unanswered calls
            // become TransportError, as it is not known here how many of them the server received
            // whole.
            c.result = none ? CallResult::Unsent : CallResult::TransportError;
            c.error = why;
            callEnded(c.dispid, c.result, 0, sent[k].frame, sent[k].key, sent[k].held);
        }
        return false;
    };
    if (m_fd < 0)
        return lose(from, QStringLiteral("not connected"));
    // A connection the server ended while it was silent takes no request.
    if (closedByPeerLocked())
        return lose(from, QStringLiteral("the server had closed the connection"));
    QByteArray all;
    for (qsizetype k = from; k < to; ++k)
        all += sent[k].frame + sent[k].fetchFrame;
    const bool written = sendAll(all, &err, &none);
    if (!none)
        for (qsizetype k = from; k < to; ++k) {
            // Only the part's first request begins a round, since all of them travel together
            // before the client waits.
            recordSent(sent[k].frame, k == from);
            if (!sent[k].fetchFrame.isEmpty())
                recordSent(sent[k].fetchFrame, false);
        }
    if (!written)
        return lose(from, err);
    none = false;
    for (qsizetype k = from; k < to; ++k) {
        ListCall &c = calls[sent[k].index];
        QCborValue ans;
        if (!readUntil([&](QString &e) { return m_reader.next(ans, e); }, &err))
            return lose(k, err);
        c.result = takeCallAnswer(ans, c.args, &c.status, &c.error);
        callEnded(c.dispid, c.result, c.status, sent[k].frame, sent[k].key, sent[k].held);
        if (!sent[k].fetchFrame.isEmpty()) {
            // The rows request behind the call is answered whatever the call answered, as
            // a fetch of its own after the call would be.
            QByteArray rowsAnswer;
            if (!readUntil([&](QString &e) { return m_reader.nextFrame(rowsAnswer, e); }, &err)) {
                c.rowsError = err;
                // Starts at k + 1 because call k has its answer and keeps its result; only its
                // rows are lost. For the part's last call no call is left to mark, but the
                // connection is still closed.
                return lose(k + 1, err);
            }
            rowsAnswers.append({sent[k].index, std::move(rowsAnswer)});
            continue;
        }
        if (c.result != CallResult::Ok || c.status != 0 || !c.bringsRows)
            continue; // nothing follows a failure, a fault or a call without rows
        QByteArray rowsAnswer;
        if (!readUntil([&](QString &e) { return m_reader.nextFrame(rowsAnswer, e); }, &err)) {
            c.rowsError = err;
            return lose(k + 1, err);
        }
        rowsAnswers.append({sent[k].index, std::move(rowsAnswer)});
    }
    return true;
}

// Must be called without m_mutex, since a broken answer leads to close(), which takes it. On
// failure *rows is left as it was.
template <typename Rows, typename Read>
bool SocketConnection::takeRows(const QByteArray &answer, Rows *rows, QString *error, Read read)
{
    // The rows are read from the answer's bytes, with no tree of CBOR values between.
    AnswerOf<Rows> a = read(answer, m_opt.limits);
    if (a.broken)
        close();
    if (!a.rows) {
        if (error)
            *error = a.error;
        return false;
    }
    *rows = std::move(*a.rows);
    return true;
}

// The list is replaced only after a fitting answer; on failure names keeps its contents.
bool SocketConnection::providerNames(QStringList *names, QString *error)
{
    QCborValue ans;
    QString err;
    if (!roundTrip(QCborArray{int(MsgType::ProviderNames)}, &ans, &err)) {
        if (error)
            *error = err;
        return false;
    }
    const QCborArray a = ans.toArray();
    if (wire::toInt64(a.at(0), -1) != int(MsgType::ProviderNames)) {
        if (error)
            *error = a.at(1).toString();
        return false;
    }
    names->clear();
    for (const auto &v : a.at(1).toArray())
        names->append(v.toString());
    return true;
}

template <typename Rows, typename Read>
bool SocketConnection::readRecords(const QString &provider, qint64 maxRows, Rows *rows, QString *error, Read read)
{
    QByteArray answer;
    QString err;
    QCborArray request{int(MsgType::GetRecords), provider};
    // A negative number means no limit and is left out of the request, while 0 is sent as a limit
    // of 0.
    if (maxRows >= 0)
        request.append(maxRows);
    if (!rawRoundTrip(request, &answer, &err)) {
        if (error)
            *error = err;
        return false;
    }
    return takeRows(answer, rows, error, read);
}

bool SocketConnection::getRecords(const QString &provider, RowPacket *rows, QString *error)
{
    return readRecords(provider, -1, rows, error, ReadRowsAnswer);
}

bool SocketConnection::getRecords(const QString &provider, qint64 maxRows, RowPacket *rows, QString *error)
{
    // A negative limit is raised to 0 first, since readRecords() would take -1 as no limit and
    // fetch everything. The result is then cut as well, so that the caller gets no more than
    // maxRows even if the server sends more.
    if (!readRecords(provider, std::max<qint64>(0, maxRows), rows, error, ReadRowsAnswer))
        return false;
    if (rows->rows.size() > maxRows)
        rows->rows.resize(qsizetype(std::max<qint64>(0, maxRows)));
    return true;
}

bool SocketConnection::getRecordColumns(const QString &provider, RowColumns *rows, QString *error)
{
    return readRecords(provider, -1, rows, error, ReadRowColumnsAnswer);
}

// The text shown for a failed call, empty for Ok. TransportError and Unsent share one text, so a
// caller that must know whether the call may have run has to look at the result itself.
QString callFailureText(SocketConnection::CallResult r)
{
    switch (r) {
    case SocketConnection::CallResult::Ok:
        return {};
    case SocketConnection::CallResult::Fault:
        return QStringLiteral("服务器不能处理此请求");
    case SocketConnection::CallResult::TransportError:
    case SocketConnection::CallResult::Unsent:
        break;
    }
    return QStringLiteral("与服务器的连接已中断或服务器没有应答");
}

} // namespace vendrel::net
