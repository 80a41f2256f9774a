// Reads sent ahead together for the helpers that make them one after another. A form
// that knows, as it opens, the independent reads its helpers will make (its grid
// layout, its tree, its first page, its search mode) sends them at once
// (ServerCalls::readAll: one round trip over a slow link where each waited for the one
// before) and keeps the answers while it opens; a helper's call of the same method with
// the same arguments then takes its answer from here, once, without going to the
// server. A call that differs in anything goes to the server as before, so a read
// foreseen wrongly costs a request, never a wrong answer.
//
// Only answers the server gave (status 0 or a refusal) are kept: a read whose answer
// was lost or faulted is made again by its helper. The answers are forgotten when the
// ReadAhead goes, and all at once as soon as the session has sent a call that may write
// (any method but AA_Query, RE_AllReport and a bill code's preview: callsThatMayWrite()), whichever way it went
// out, also while the reads were under way (none is kept then): a write may change what
// they answer. The main thread's.
//
// A read ahead may bring the rows its call leaves on another provider (XT_LoginSrv's of
// "DSPSrv"), asked right behind it in the same write: the helper's fetch that follows
// the call it took from here takes them.
#pragma once

#include "servercalls.h"

#include <QList>

namespace vendrel::client {

class ReadAhead {
public:
    // Sends the reads on the client context's server (nothing without one, or with
    // fewer than two reads: one read gains nothing by going ahead), but for those that
    // another live ReadAhead still holds.
    explicit ReadAhead(QList<ListRead> reads);
    ~ReadAhead();
    ReadAhead(const ReadAhead &) = delete;
    ReadAhead &operator=(const ReadAhead &) = delete;
    // How many answers wait for their helpers.
    int waiting() const;

    // For the helpers: the answer of the call (dispid, args as sent), taken once: args
    // get the answered arguments, *rows (when not null) the rows, *rowsRead whether
    // they came. False: no answer waits for that call.
    static bool take(int dispid, QVariantList &args, CallStatus *status, RowColumns *rows = nullptr,
                     bool *rowsRead = nullptr);
    // For the fetch right behind a call taken from here that was read ahead with the
    // rows of its provider (ListRead::thenFetch): what that fetch got, once (*read: the
    // rows came, into *rows; else it failed). False for any other fetch (a call in
    // between, through the helpers, forgets it).
    static bool takeFetch(const QString &provider, RowColumns *rows, bool *read);

    // The helpers' call and fetch: from here when read ahead, else from the server.
    static CallStatus call(int dispid, QVariantList &args, QString *error = nullptr);
    static bool fetchColumns(const QString &provider, RowColumns *rows, QString *error = nullptr);

private:
    struct Kept {
        int dispid;
        QVariantList sent;
        ListRead answer;
    };
    QList<Kept> m_kept;
    quint64 m_epoch = 0; // callsThatMayWrite() when the answers came
};

} // namespace vendrel::client
