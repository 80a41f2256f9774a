// The client side of the wire: one TCP connection to VendrelSrv with the server
// object created on it. Calls are blocking with a timeout; one call at a time (a
// mutex guards the socket), so the connection may be shared with a worker thread.
#pragma once

#include "awake.h"
#include "callrecorder.h"
#include "common/rowcolumns.h"
#include "common/rowpacket.h"
#include "common/wire.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace vendrel::net {

// The request keys of one client's calls (wire::CarriesKey), kept across its
// connections (a session's connection is replaced when it reconnects): every call
// carries a new key, but the last call whose answer was lost (the request went out and
// no answer came) is remembered, and a later call of the same method with the same
// arguments carries that call's key again, so that the server answers what it
// answered then instead of carrying it out twice. A definite answer (a status or a
// fault) to a call of that method forgets it, and so does one to a call of a method
// declared to undo it (a bill's audit and its un-audit): the same call after that is the
// clerk's next step, which the server would otherwise answer as the lost one without
// carrying it out. Other methods' calls in between (the reconnect's own, a list read)
// do not.
class CallKeys {
public:
    // The key of the call whose frame is frame (encoded with a key of zeros, which it
    // leaves as it is).
    QByteArray keyFor(int dispid, const QByteArray &frame);
    // The call went out and its answer was lost / it was answered.
    void lost(int dispid, const QByteArray &frame, const QByteArray &key);
    void answered(int dispid);
    // Calls of the two methods undo what the other's did: an answer to either forgets a
    // lost call of the other.
    void undoEachOther(int first, int second);

private:
    static QByteArray digest(const QByteArray &frame);
    bool undoes(int dispid) const;
    std::mutex m_mutex;
    int m_dispid = -1; // the lost call's method (-1: none)
    QByteArray m_digest;
    QByteArray m_key;
    std::vector<std::pair<int, int>> m_undoing;
};

// The key of one form's save of a new record (a bill, a record of a list). A save
// whose answer was lost may have been carried out; the clerk, told so, may change a
// figure or add a row before he saves again, and the call is then another call to
// CallKeys, with a key of its own, which the server would carry out as a second record.
// The form keeps this for its new record: while a Use of it lives, the next call its
// thread makes on a connection is the save. That call carries the key of the save
// whose answer was lost, whatever its arguments are now (the server, which carried that
// key out with other arguments, runs nothing and says the first save went through), or
// else a key of its own. Its answer lost, the key is kept; answered (a status or a
// fault), it is forgotten, unless kept after refusals (below); not sent at all, it stays
// as it was.
class NewRecordKey {
public:
    class Use {
    public:
        explicit Use(NewRecordKey &key);
        ~Use();
        Use(const Use &) = delete;
        Use &operator=(const Use &) = delete;

    private:
        NewRecordKey *m_previous;
    };
    // Whether a save went out whose answer never came (a key kept after its answers:
    // whether a save went out at all).
    bool unknown() const { return !m_key.isEmpty(); }
    // The form holds another record now (a new one begun, a saved one shown).
    void forget() { m_key.clear(); }
    // The key stays once its save is answered too: every later save carries it. For a
    // record that is sent again as the same record whatever came of its first save (a
    // row of a file an import sends again): the server, which keeps what it carried out,
    // writes it at most once, and a save it refused runs again.
    void keepAfterAnswers() { m_keepAfterAnswers = true; }
    // A refusal or fault of a save that carried the kept key leaves it kept; only a save
    // carried out (status 0) spends it. For a form that turns to another record only by
    // the clerk's word (新单): a refusal says nothing of whether the first save went
    // through (the server's "done before", a stopped service's refusal), and a clerk who
    // saves once more would otherwise send a key of his own and write the record twice.
    // The server keeps no key of a write it refused: the key sent once more runs what
    // never ran and is refused again where it did.
    void keepAfterRefusals() { m_keepAfterRefusals = true; }

private:
    friend class SocketConnection;
    QByteArray m_key; // the key of the save whose answer was lost
    bool m_keepAfterAnswers = false;
    bool m_keepAfterRefusals = false;
};

class SocketConnection {
public:
    struct Options {
        QString host = QStringLiteral("127.0.0.1");
        quint16 port = 3002;
        int connectTimeoutMs = 5000;
        int callTimeoutMs = 120000;
        // How long a call looks for its answer before its thread sleeps, in
        // microseconds (0: it sleeps at once; see awake.h). The calling thread waits
        // for the answer in any case.
        int answerLookUs = lookUsIfSpare(200);
        QString serverName = QStringLiteral("VendrelSrv.VendrelAppSrv");
        wire::Limits limits;
        // The keys of the calls, shared by the connections of one session (null: this
        // connection's own).
        std::shared_ptr<CallKeys> keys;
        // Counts the requests and round trips (null: none counted).
        std::shared_ptr<CallRecorder> recorder;
    };

    SocketConnection() = default;
    ~SocketConnection();
    SocketConnection(const SocketConnection &) = delete;
    SocketConnection &operator=(const SocketConnection &) = delete;

    // Connects and creates the server object. False with the reason on failure.
    bool open(const Options &o, QString *error);
    void close();
    bool connected() const;
    // Whether the server has ended the connection (the end of its stream or a reset
    // has arrived); a call now would fail as Unsent.
    bool closedByServer() const;
    const Options &options() const { return m_opt; }

    // TransportError: the request went out (or may have) and no answer came: the
    // server may have run the call. Unsent: the request never reached the server (not
    // connected, or the server had closed the connection before it was written, as it
    // does with a connection silent for longer than its idle time or when it stops).
    enum class CallResult { Ok, Fault, TransportError, Unsent };
    // Calls a method by DISPID; args are the method's parameters in order and come
    // back as the server left them. Ok: *status holds the method's status.
    // Fault: the server refused the call itself (error holds its text).
    // A call too large to send (its frame over Options::limits) is not sent, and the
    // connection stays: it is answered here as the server answers a call it refuses,
    // Ok with status E_FAIL and the reason in element 0 of the method's result (its
    // last out parameter), or as a Fault with the reason for a method without one.
    CallResult invoke(int dispid, QVariantList &args, qint32 *status, QString *error);
    // The call with the rows it leaves on "DSPClt" (wire::BringsItsRows): the server
    // writes them right behind an answer of status 0, and nothing behind any other.
    // wanted(status), asked once args hold the answer, tells whether the rows are kept;
    // they are read in any case, so that the next call reads its own answer. *rowsRead:
    // the rows were wanted and read (a refused read leaves the connection open, with
    // *rowsError its reason).
    CallResult invokeThenRecordColumns(int dispid, QVariantList &args, qint32 *status,
                                       const std::function<bool(qint32 status)> &wanted, RowColumns *rows,
                                       bool *rowsRead, QString *error, QString *rowsError);
    // One read of several sent together: each a call that brings its rows (as
    // invokeThenRecordColumns, its rows always kept).
    struct ListCall {
        int dispid = 0;
        QVariantList args;
        bool bringsRows = true; // false: a call whose answer alone comes (nothing read behind it)
        // With bringsRows false: a provider whose rows are asked right behind the call, in
        // the same write, whatever it answers (as a fetch of its own after it would be):
        // they come into rows (rowsRead), or rowsError says why not.
        QString thenFetch;
        CallResult result = CallResult::Unsent;
        qint32 status = 0;
        QString error;   // the fault's or transport's text
        RowColumns rows; // when rowsRead
        bool rowsRead = false;
        QString rowsError; // why the rows of a call answered 0 were not read
    };
    // Independent reads whose requests go out together, in one write, and whose answers
    // are read in their order: one round trip for them all over a slow link, where each
    // on its own waits for the one before. The server runs them one after another, as
    // it would in turn. A batch whose requests are larger than kListBatchBytes goes in
    // parts of that size (a round trip each), so that the requests always fit the
    // sockets' buffers while the server writes its answers. A transport failure closes
    // the connection and fails the call it met and every later one (Unsent for those
    // whose request was not written).
    static constexpr qsizetype kListBatchBytes = 32 * 1024;
    void invokeAllThenRecordColumns(QList<ListCall> &calls);
    bool providerNames(QStringList *names, QString *error);
    bool getRecords(const QString &provider, RowPacket *rows, QString *error);
    // The provider's fields and at most maxRows of its rows (0 or more): the server sends
    // no more than that. Ask for one more row than can be used to learn whether there are
    // more. A server of before the bound sends every row; they are cut here.
    bool getRecords(const QString &provider, qint64 maxRows, RowPacket *rows, QString *error);
    bool getRecordColumns(const QString &provider, RowColumns *rows, QString *error);

    // One raw request and its answer (for tests and tools).
    bool roundTrip(const QCborValue &request, QCborValue *answer, QString *error);

private:
    // Takes the next whole frame out of the reader (as a message or as its bytes).
    using FrameTaker = std::function<wire::FrameReader::Status(QString &error)>;
    // The answer of a call that was not sent for why (see invoke).
    static CallResult refuseUnsendable(int dispid, QVariantList &args, qint32 *status, const QString &why,
                                       QString *error);
    // Whether the frame is within the limit the server reads (it ends the connection on
    // a larger one); *error says why not. A frame over it is never sent.
    bool fits(const QByteArray &frame, QString *error) const;
    // *none: not a byte of the data was written.
    bool sendAll(const QByteArray &data, QString *error, bool *none);
    // The server closed this connection (or reset it) while it was silent; a
    // connection with nothing to read is not. Never waits.
    bool closedByPeerLocked() const;
    // Reads from the socket until take() gets a whole frame out of the reader.
    bool readUntil(const FrameTaker &take, QString *error);
    // Sends the request (a message, or its frame as bytes) and reads its answer; a
    // failure closes the connection. *unsent: the failure came before any of the
    // request reached the server.
    bool exchangeLocked(const QCborValue &request, const FrameTaker &take, QString *error, bool *unsent = nullptr);
    bool exchangeLocked(const QByteArray &frame, const FrameTaker &take, QString *error, bool *unsent = nullptr);
    bool roundTripLocked(const QCborValue &request, QCborValue *answer, QString *error);
    // The same with the answer's CBOR bytes as they came (checked, not decoded).
    bool rawRoundTrip(const QCborValue &request, QByteArray *answer, QString *error);
    // The frame of a call with its request key; *key gets the key, *held the new
    // record's key the call is the save of (NewRecordKey::Use; null: none).
    QByteArray keyedCall(int dispid, const QVariantList &args, qint64 flags, QByteArray *key, NewRecordKey **held);
    // What a call's ending tells the keys.
    void callEnded(int dispid, CallResult r, qint32 status, const QByteArray &frame, const QByteArray &key,
                   NewRecordKey *held);
    // A call's answer into args and *status (or the fault's text).
    static CallResult takeCallAnswer(const QCborValue &ans, QVariantList &args, qint32 *status, QString *error);
    // A provider's answer (its frame's bytes) read into rows; a broken one closes.
    template <typename Rows, typename Read>
    bool takeRows(const QByteArray &answer, Rows *rows, QString *error, Read read);
    template <typename Rows, typename Read>
    bool readRecords(const QString &provider, qint64 maxRows, Rows *rows, QString *error, Read read);
    void closeLocked();
    // Tells the recorder of a request written (a new round trip when round).
    void recordSent(const QByteArray &frame, bool round);
    // A request of invokeAllThenRecordColumns, encoded.
    struct SentCall {
        qsizetype index; // in the calls
        QByteArray frame, key;
        QByteArray fetchFrame; // the rows request behind it (ListCall::thenFetch), or none
        NewRecordKey *held = nullptr;
    };
    // The requests sent[from, to) written at once and their answers read; false when
    // the connection failed (those calls fail with it).
    bool invokePartLocked(QList<ListCall> &calls, const QList<SentCall> &sent, qsizetype from, qsizetype to,
                          QList<std::pair<qsizetype, QByteArray>> &rowsAnswers);

    mutable std::mutex m_mutex;
    Options m_opt;
    int m_fd = -1;
    bool m_receiveTimesOut = false; // the socket's receive waits at most the call's time-out
    wire::FrameReader m_reader;
};

// What an operator is told of a call that failed below the method (a fault, a lost or
// silent connection). The reason the call itself gives is English and is for logs and
// tests.
QString callFailureText(SocketConnection::CallResult r);

} // namespace vendrel::net
