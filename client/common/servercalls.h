// The one face of the server that the shared client helpers use: call a method by
// its DISPID and fetch the rows of a provider. The client session implements it over
// net::SocketConnection; tests implement it with a fake.
#pragma once

#include "common/protocol.h"
#include "common/rowcolumns.h"
#include "common/rowpacket.h"

#include <QString>
#include <QVariantList>
#include <atomic>
#include <functional>

namespace vendrel::client {

enum class CallStatus {
    Ok,      // the method ran and answered status 0
    Refused, // the method ran and answered a failure status; its message is in its result
    Fault,   // the server refused the call itself (malformed request, unknown method)
    Broken,  // no answer: connection lost or time-out after the request went out (it may have run)
    Unsent,  // no answer, and the request never reached the server: not connected, or the
             // server had closed the connection (its idle time, a stop); the call did not run
};

// No answer came (Broken or Unsent).
inline bool noAnswer(CallStatus s) { return s == CallStatus::Broken || s == CallStatus::Unsent; }

// What the operator is told of a call whose request went out and whose answer never
// came (the connection broke, the server did not answer): it may have run.
QString lostAnswerText();
// The text of a write that got no answer (noAnswer(s)): lostAnswerText() when its request
// went out, since it may have been written; `failed` when it never reached the server.
QString unansweredWriteText(CallStatus s, const QString &failed);

// The status as LastSrvResult holds it: 0 success, E_FAIL otherwise.
inline qint32 statusCode(CallStatus s) { return s == CallStatus::Ok ? S_OK_ : E_FAIL_; }

// One of several independent list reads sent together (ServerCalls::readAll): a call
// of shape (request, result) whose rows of "DSPClt" come with it, or a read that leaves
// no rows there (bringsRows false: a kept setting), whose answer alone comes, or with the
// rows of another provider asked right behind it (thenFetch: XT_LoginSrv's of "DSPSrv").
struct ListRead {
    int dispid = 0;
    QVariantList args; // the method's parameters; they come back as the server left them
    bool bringsRows = true;
    QString thenFetch; // with bringsRows false: the provider whose rows come into rows, whatever the call answered
    CallStatus status = CallStatus::Unsent;
    QString error;   // the fault or transport text
    RowColumns rows; // when rowsRead
    bool rowsRead = false;
    QString rowsError;
};

// How many calls this process has sent that may write (every method but the reads
// AA_Query and RE_AllReport, a bill code's preview and the notice poll): what was read
// before such a call may be stale after it (ReadAhead). Counted by the session as the
// calls go out.
inline std::atomic<quint64> &callsThatMayWrite()
{
    static std::atomic<quint64> n{0};
    return n;
}
// args: the call's parameters as sent. XT_CreateBill in mode 0 with post 2 previews the
// next code and moves no counter; any other mode or post takes a number or writes the
// log, and a request in any other shape counts as one that may write. OA_OPnotice in
// mode 2 fetches the operator's next unread notice and changes nothing (the poll, sent
// from a thread of its own at any moment, leaves the reads ahead of a form kept).
inline bool mayWrite(int dispid, const QVariantList &args)
{
    if (dispid == AA_Query || dispid == RE_AllReport)
        return false;
    if (dispid == OA_OPnotice && !args.isEmpty() && args[0].typeId() == QMetaType::QVariantList) {
        const QVariantList request = args[0].toList();
        return !(!request.isEmpty() && request[0].typeId() == QMetaType::QString &&
                 request[0].toString() == QLatin1String("2"));
    }
    if (dispid == XT_CreateBill && !args.isEmpty() && args[0].typeId() == QMetaType::QVariantList) {
        const QVariantList request = args[0].toList();
        const auto is = [&](int i, QLatin1String text) {
            return request.size() > i && request[i].typeId() == QMetaType::QString && request[i].toString() == text;
        };
        return !(is(0, QLatin1String("0")) && is(2, QLatin1String("2")));
    }
    return true;
}
inline void countCallOut(int dispid, const QVariantList &args)
{
    if (mayWrite(dispid, args))
        ++callsThatMayWrite();
}

class ServerCalls {
public:
    virtual ~ServerCalls() = default;
    // args: the method's parameters in order (request arrays as QVariantList of
    // QString, integers as qint64); they come back as the server left them, so an
    // out parameter (SrvResult) is read from args afterwards. error: the fault or
    // transport text when the status is Fault, Broken or Unsent.
    virtual CallStatus call(int dispid, QVariantList &args, QString *error = nullptr) = 0;
    // The rows of the session's last read through "DSPClt" or "DSPSrv".
    virtual bool fetch(const QString &provider, RowPacket *out, QString *error = nullptr) = 0;
    // The same rows held by column, for a row set. A connection that reads them that
    // way straight from the answer's bytes overrides it; by default the fetched packet.
    virtual bool fetchColumns(const QString &provider, RowColumns *out, QString *error = nullptr)
    {
        RowPacket p;
        if (!fetch(provider, &p, error))
            return false;
        *out = RowColumns::fromPacket(std::move(p));
        return true;
    }
    // A call and then the rows of provider by column, as call() and, when the call
    // answered Ok and wanted() (asked once args hold the answer) says so, fetchColumns();
    // a connection may bring the rows in the call's own answer. *rowsRead: the rows came.
    // error: the call's fault or transport text; rowsError: why the rows were not read.
    virtual CallStatus callThenFetchColumns(int dispid, QVariantList &args, const QString &provider,
                                            const std::function<bool()> &wanted, RowColumns *rows, bool *rowsRead,
                                            QString *error = nullptr, QString *rowsError = nullptr)
    {
        *rowsRead = false;
        const CallStatus s = call(dispid, args, error);
        if (s == CallStatus::Ok && wanted())
            *rowsRead = fetchColumns(provider, rows, rowsError);
        return s;
    }
    // Independent reads, each as callThenFetchColumns with its rows kept, answered in
    // their order. A connection may send them together, so that they cost one round trip
    // and not one each; by default one after another.
    virtual void readAll(QList<ListRead> &reads)
    {
        for (ListRead &r : reads) {
            r.status = r.bringsRows ? callThenFetchColumns(
                                          r.dispid, r.args, QLatin1String(kProviderClt), [] { return true; }, &r.rows,
                                          &r.rowsRead, &r.error, &r.rowsError)
                                    : call(r.dispid, r.args, &r.error);
            if (!r.bringsRows && !r.thenFetch.isEmpty() && !noAnswer(r.status))
                r.rowsRead = fetchColumns(r.thenFetch, &r.rows, &r.rowsError);
        }
    }
};

} // namespace vendrel::client
