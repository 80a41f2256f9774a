// The listening side of the wire: accepts TCP connections, cuts the byte stream into
// frames and hands each frame to a handler, one at a time per connection: the next
// frame of a connection is read only after the previous one was answered.
// Lives on the thread of the event loop that created it; its handler is called there.
//
// What one client may hold is bounded (ServingLimits): a frame is read only as far as
// its declared length and the limit allow, and only while the connection's unsent
// answers are few; a frame must keep arriving at a minimum rate; a connection must be
// trusted (its operator logged in) within a time and sends only small frames before;
// request bytes of all connections share a budget, of which one address holds only a
// share, from a frame's length until its call is done; connections are limited in all
// and per address, and accepting pauses for a moment when descriptors run out.
#pragma once

#include "awake.h"
#include "common/wire.h"

#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QSet>
#include <functional>
#include <memory>
#include <vector>

class QTcpServer;
class QTcpSocket;
class QTimer;

namespace vendrel::net {

// An answer on its way to the network: a message, or one already written as its
// frame's bytes (a rows packet goes straight from the cells to bytes).
struct Answer {
    Answer() = default;
    Answer(const QCborValue &m) : message(m) {}
    Answer(const QCborArray &m) : message(m) {}
    // bytes: kFrameHead bytes of room for the length, then the message's CBOR bytes.
    static Answer written(QByteArray bytes);
    // Whole frames, each with its length, written one after the other as they stand.
    static Answer frames(QByteArray bytes);
    QCborValue message;
    QByteArray frame; // when not empty, the whole frame (message unused)
};
constexpr qsizetype kFrameHead = 4;
// The answer's frame: length prefix and CBOR bytes.
QByteArray encodeAnswer(const Answer &answer);

class WireHandler {
public:
    virtual ~WireHandler() = default;
    // reply may be called from any thread, exactly once per frame. A frame of the
    // answer over the wire's limit goes as a fault that says so (the connection stays).
    using Reply = std::function<void(const Answer &answer, bool closeAfter)>;
    virtual void connectionOpened(quint64 id, const QHostAddress &peer, quint16 peerPort) = 0;
    virtual void message(quint64 id, const QCborValue &msg, Reply reply) = 0;
    // One frame's CBOR bytes. The default decodes them here (decodeFrame) and hands the
    // message to message(); a handler that decodes on another thread overrides it.
    virtual void frame(quint64 id, const QByteArray &cbor, const wire::Limits &limits, Reply reply);
    virtual void connectionClosed(quint64 id) = 0;
    // Whether the connection is past its opening (an operator logged in on it): from
    // then on the opening's frame size and time limits no longer apply.
    virtual bool trusted(quint64 id)
    {
        Q_UNUSED(id);
        return true;
    }
};

// The message in one frame's CBOR bytes; false with the fault that answers bytes that
// are none (the connection then closes).
bool decodeFrame(const QByteArray &cbor, const wire::Limits &limits, QCborValue &msg, QCborValue &fault);

// What one connection, and all together, may hold. Zero turns a limit off.
struct ServingLimits {
    qint64 openingFrame = 0;      // largest frame before the connection is trusted (0: the wire limit)
    int openingMs = 0;            // time from connecting until trusted; then the connection closes
    qint64 maxUnsent = 256 * 1024; // no further request is read while more answer bytes wait to be sent
    int sendTimeoutMs = 60 * 1000; // a connection whose unsent answers do not move for this long is closed
    qint64 requestBudget = 0;      // frame bytes beyond kFreeFrameBytes each, reserved over all connections
                                   // from the frame's length until its call is done
    qint64 budgetPerAddress = 0;  // of it, what the connections of one address may hold (beyond one frame)
    int frameBytesPerSecond = 0;  // an unfinished frame must average this rate after frameGraceMs
    int frameGraceMs = 10 * 1000;
    int maxConnections = 0;       // in all
    int maxPerAddress = 0;        // from one IPv4 address or IPv6 /64 network
    int acceptPauseMs = 200;      // after accept failed for want of descriptors
    // After an answer, how long the network thread looks for the next frame before it
    // sleeps, in microseconds (0: it sleeps at once; see awake.h).
    int lookAfterAnswerUs = lookUsIfSpare(300);
};

// Bytes of each frame that need no room in the request budget, so that small requests
// are always read.
inline constexpr qint64 kFreeFrameBytes = 64 * 1024;

class WireServer : public QObject {
    Q_OBJECT
public:
    struct ConnectionInfo {
        quint64 id;
        QString address;
        quint16 port;
        QDateTime lastActivity;
        qint64 unsent = 0; // answer bytes the socket has not taken yet
    };

    explicit WireServer(WireHandler *handler, wire::Limits limits = {}, QObject *parent = nullptr);
    ~WireServer() override;

    bool listen(const QHostAddress &address, quint16 port, QString *error);
    quint16 port() const;
    void close();
    // Connections silent for longer than this are closed (default five minutes); the
    // time a frame waits for room in the request budget is not silence.
    void setIdleTimeout(int ms);
    void setServingLimits(const ServingLimits &limits);
    // The clock of the deadlines in milliseconds (default: a monotonic clock).
    void setClock(std::function<qint64()> nowMs);
    // Applies the idle time, the opening time, the frame rate and the send time now; a
    // timer does so every second.
    void sweep();
    QList<ConnectionInfo> connections() const;
    int connectionCount() const { return int(m_conns.size()); }
    // Frame bytes reserved in the request budget now.
    qint64 budgetInUse() const { return m_charged; }
    // Connections whose frame waits for room in the budget now.
    int waitingForBudget() const { return int(m_budgetWaiters.size()); }

signals:
    void connectionsChanged(int count);
    // Accepting failed (why: the system's reason, as running out of descriptors) and
    // pauses for ServingLimits::acceptPauseMs.
    void acceptingPaused(const QString &why);

private:
    struct Conn;
    struct Replies;
    struct DirectWrite;
    void onNewConnection();
    void refuse(QTcpSocket *s, const QString &why);
    void pull(quint64 id);
    bool readHeader(Conn &c);
    bool readBody(Conn &c);
    void dispatch(Conn &c);
    void fail(Conn &c, const QString &why);
    void closeQuietly(Conn &c);
    std::shared_ptr<DirectWrite> directWrite(Conn &c);
    void endDirect(Conn &c);
    // The answer's frame, of which the answering thread already sent the first `sent`
    // bytes; then the connection's next frame is read unless the caller reads on.
    void deliver(quint64 id, const QByteArray &frame, qint64 sent, bool closeAfter, bool readOn = true);
    void onBytesWritten(quint64 id);
    void onDisconnected(quint64 id);
    void forgetGone();
    void releaseCharge(Conn &c);
    // The frame's room in the budget, handed over to the call: given back once the
    // token's last copy goes.
    std::shared_ptr<void> holdCharge(Conn &c);
    void giveBack(const QString &addressKey, qint64 amount);
    bool isTrusted(Conn &c);
    bool answersDrained(const Conn &c) const;
    qint64 frameLimit(Conn &c);
    qint64 now() const { return m_clock(); }
    // Keeps the event loop turning without sleeping for ServingLimits::lookAfterAnswerUs.
    void stayAwake();

    WireHandler *m_handler;
    wire::Limits m_limits;
    ServingLimits m_serving;
    QTcpServer *m_server;
    QTimer *m_sweepTimer;
    QTimer *m_awake;           // zero interval: each turn of the loop polls without sleeping
    qint64 m_awakeUntilNs = 0; // steady clock
    std::function<qint64()> m_clock;
    int m_idleMs = 5 * 60 * 1000;
    quint64 m_nextId = 1;
    QHash<quint64, Conn *> m_conns;
    std::vector<Conn *> m_gone; // closed, deleted once nobody is in the middle of them
    QHash<QString, int> m_perAddress;
    qint64 m_charged = 0;
    QHash<QString, qint64> m_chargedByAddress; // by addressKey
    QSet<quint64> m_budgetWaiters;
    std::shared_ptr<Replies> m_replies; // answers from other threads find us through it
    // The answer a handler gave within its frame() call (on our thread).
    struct Inline {
        quint64 id = 0;
        bool answered = false;
        Answer answer;
        bool closeAfter = false;
    };
    Inline m_inline;
};

} // namespace vendrel::net
