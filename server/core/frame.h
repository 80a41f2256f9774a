// The method frame: how a server method reads its request, runs its procedures in
// one transaction, and answers a status and a result array.
//
// Write pattern (runWrite): message cleared; request read before anything is
// written (a malformed request fails the call itself, nothing written or logged);
// then, inside one transaction, the method's procedures run in order, each one's
// "@strMsg" starting from the message the previous one left. The first refusal
// (non-zero "@Return") or error ends the work and rolls everything back. A refusal
// is not logged; any other failure writes one error-log line with the method's code
// and context. A right the operator lacks (tables::RightRefused) answers its own text,
// "您没有此项权限，请联系管理员！", with at most that one line. On failure an empty
// message becomes the method's default text and the status is E_FAIL. The database's
// own error text reaches only the log.
//
// Query pattern (runQuery): the rows of one read replace the connection's previous
// rows for the provider "DSPClt"; a failure clears them, is logged and answers E_FAIL.
//
// In both, getdate() of a client's fragment is the time of the call by the server's
// clock (gate::ScopedNow), on every method, never the database's own time.
#pragma once

#include "appserver.h"
#include "common/protocol.h"
#include "procedures.h"
#include "session.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <stdexcept>

namespace vendrel::server {

// The request itself cannot be read: fails the call as a whole (a fault on the wire).
class MalformedRequest : public std::runtime_error {
public:
    explicit MalformedRequest(const QString &text) : std::runtime_error(text.toStdString()) {}
};

// A keyed call's write found its key written: the call was carried out before, and the
// dispatcher answers what it answered then (requestkeys.h). Not a std::exception, so
// that no method's handler takes it for a failure of its own.
struct AnsweredBefore {};

// A procedure refused; recognised by its text.
inline const QString kRefusalText = QStringLiteral("自定义异常处理");
class Refusal : public std::runtime_error {
public:
    Refusal() : std::runtime_error(kRefusalText.toStdString()) {}
};

// A refusal the error log keeps too: work the server itself does for a call (a figure it
// computes) cannot be done with what is on file. The write fails as a whole, nothing
// written; the clerk reads message(), and the log gets one line with what() (never the
// client's text).
class LoggedRefusal : public std::runtime_error {
public:
    LoggedRefusal(const QString &reason, QString message)
        : std::runtime_error(reason.toStdString()), m_message(std::move(message))
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

// One request array: strings with bounds 0..N, numbers as decimal text.
class Request {
public:
    Request() = default;
    explicit Request(QStringList elements) : m_e(std::move(elements)) {}
    int size() const { return int(m_e.size()); }
    bool has(int i) const { return i >= 0 && i < m_e.size(); }
    QString text(int i) const;
    qint32 integer(int i) const; // decimal text, surrounding blanks allowed
    double real(int i) const;
    const QStringList &elements() const { return m_e; }

private:
    QStringList m_e;
};

// A result array with bounds 0..bound; elements never written are empty strings.
class Result {
public:
    explicit Result(int bound) : m_e(bound + 1) {}
    void set(int i, const QString &v);
    void set(int i, qint64 v) { set(i, QString::number(v)); }
    void set(int i, int v) { set(i, QString::number(v)); }
    QString at(int i) const { return m_e.value(i); }
    int bound() const { return int(m_e.size()) - 1; }
    QVariant toVariant() const;

private:
    QStringList m_e;
};

class CallContext {
public:
    CallContext(AppServer &app, Session &session, const MethodInfo &info, QVariantList &args);

    AppServer &app;
    Session &session;
    const MethodInfo &info;
    QVariantList &args;
    QString message; // the call's message ("SrvMessage")
    // The call's request key (empty: none, or not one the server keeps; see
    // requestkeys.h), and whether a write of this call has committed it.
    QByteArray requestKey;
    qint64 requestKeyOperator = -1; // whose key it is
    bool requestKeyWritten = false;

    // Parameter arg (0-based) read as a request array. Throws MalformedRequest.
    Request request(int arg) const;
    qint32 intArg(int arg) const;      // a plain INT parameter
    QByteArray bytesArg(int arg) const; // a byte-array parameter (pictures, documents)
    // Replaces an out parameter.
    void answer(int arg, const QVariant &v) { args[arg] = v; }
    void answer(int arg, const Result &r) { args[arg] = r.toVariant(); }
    // Gives the request array back with one element answered, for a method with no
    // result array (elements it lacks up to that one are added as empty texts).
    void answerInRequest(int arg, int element, const QVariant &v)
    {
        QVariantList request = args[arg].toList();
        while (request.size() <= element)
            request << QString();
        request[element] = v;
        args[arg] = QVariant(request);
    }

    db::Connection &account() { return session.account(); }
    db::Connection &system() { return app.system(); }
    // The time by the server's clock.
    QDateTime now() const { return app.clock().now(); }

    // Error-log context "\t标准信息：" + the given request elements as integers joined
    // by sep (an element that is no number as contextText writes it).
    static QString context(const Request &r, std::initializer_list<int> elements, const QString &sep);
};

// Runs procedures inside a write method's transaction.
class WriteTx {
public:
    WriteTx(CallContext &c, db::Connection &db) : m_c(c), m_db(db) {}
    db::Connection &db() { return m_db; }
    CallContext &call() { return m_c; }

    // Runs a procedure with "@strMsg" = the call's current message; keeps its message;
    // a non-zero "@Return" throws Refusal.
    ProcResult run(const QString &proc, const ProcArgs &args);
    // A follow-up procedure whose return value is not tested (operation log).
    ProcResult runUnchecked(const QString &proc, const ProcArgs &args);

    // The body found nothing to change (its statements matched no row): the transaction
    // is rolled back instead of committed, so that the call writes nothing at all, and a
    // keyed call keeps no key (sent again, it looks again). Only for a body that knows
    // it changed nothing, as a poll that finds nothing waiting.
    void changedNothing() { m_nothing = true; }
    bool nothingChanged() const { return m_nothing; }

private:
    CallContext &m_c;
    db::Connection &m_db;
    bool m_nothing = false;
};

struct WriteSpec {
    int errorCode = 0;      // error-log code
    QString defaultText;    // message when the call fails without one
    QString context;        // error-log context (see CallContext::context)
    bool systemDb = false;  // the work runs on the system database
    bool keepMessage = false; // no default text on failure
};

// The write pattern: body runs in one transaction on the account set (or the system
// database), committed when it returns (rolled back when it changed nothing, see
// WriteTx::changedNothing); a keyed call's first write that commits writes
// its key first, and one that finds it written throws AnsweredBefore (requestkeys.h); one whose commit lost its
// connection counts as committed when its key is found on a new connection; a rule's refusal or any error
// rolls it all back, an error with one error-log line. Answers the status and leaves the message in c.message (the
// default text when a failure left none). Exceptions of the body are caught here (MalformedRequest too: a request
// element read inside the protected part fails like any other error).
qint32 runWrite(CallContext &c, const WriteSpec &spec, const std::function<void(WriteTx &)> &body);

struct QuerySpec {
    int errorCode = 0;
    QString context;
    bool systemDb = false;
    bool log = true; // some system reads write no log line
};

// The query pattern: body answers the rows, which replace the connection's "DSPClt" rows.
qint32 runQuery(CallContext &c, const QuerySpec &spec, const std::function<RowPacket(db::Connection &)> &body);

// Runs a query procedure and answers its rows (with outputs in *result when given).
RowPacket queryProcedure(CallContext &c, db::Connection &db, const QString &proc, const ProcArgs &args,
                         ProcResult *result = nullptr);

// Writes one error-log line for a failure of this call.
void logFailure(CallContext &c, int code, const std::exception &e, const QString &context);

// A request the method refuses itself (an unknown kind, a right the operator lacks, a
// file it could not change): one error-log line with the method's code, its name and
// the reason.
void logRefusal(CallContext &c, int code, const QString &reason, const QString &context = QString());
// The same before any work, as the method's answer: res goes back as argument
// resultArg, with message in its element 0 when one is given; answers the failure
// status.
//   if (!rules)
//       return refuse(c, res, 1, 10018, QStringLiteral("unknown order kind %1 refused").arg(kind), kSaveFailed);
qint32 refuse(CallContext &c, Result &res, int resultArg, int code, const QString &reason,
              const QString &message = QString(), const QString &context = QString());

// Client text in a fault or an error-log line: a short prefix ("..." after 40
// characters), so that no request is echoed or logged whole.
QString clipped(const QString &text);
// Client text in the context of an error-log line: clipped, and its tabs, which
// separate the line's fields, as spaces, so that it never reads as a field of its own
// (a time of the client's choosing).
QString contextText(const QString &text);

// ----------------------------------------------------------------- method registry

using MethodFn = std::function<qint32(CallContext &)>;

// Where a method may run. InMemory: it answers from the session alone, touching no
// database and waiting for nothing, so that the server may run it on its network
// thread instead of handing it to a worker and back (which costs more than the call).
enum class MethodRuns { OnWorker, InMemory };

class MethodRegistry {
public:
    static MethodRegistry &instance();
    void add(int dispid, MethodFn fn, MethodRuns runs = MethodRuns::OnWorker);
    const MethodFn *find(int dispid) const;
    // The DISPIDs of every registered method, in ascending order.
    QList<int> dispids() const;
    bool runsInMemory(int dispid) const { return m_inMemory.contains(dispid); }
    // Puts fn in place of the method and answers the one it replaced (for tests). The
    // replacement runs on a worker.
    MethodFn replace(int dispid, MethodFn fn);

private:
    QHash<int, MethodFn> m_methods;
    QSet<int> m_inMemory;
};

struct MethodRegistrar {
    MethodRegistrar(int dispid, MethodFn fn, MethodRuns runs = MethodRuns::OnWorker)
    {
        MethodRegistry::instance().add(dispid, std::move(fn), runs);
    }
};

// VENDREL_METHOD(AA_Insert1) { ... return status; }  -- the body sees `CallContext &c`.
#define VENDREL_METHOD(name)                                                                         \
    static qint32 vendrel_method_##name(::vendrel::server::CallContext &c);                            \
    static const ::vendrel::server::MethodRegistrar vendrel_method_reg_##name(::vendrel::name,         \
                                                                             vendrel_method_##name);    \
    static qint32 vendrel_method_##name(::vendrel::server::CallContext &c)

} // namespace vendrel::server
