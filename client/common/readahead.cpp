#include "readahead.h"

#include "clientcontext.h"

#include <algorithm>
#include <optional>

namespace vendrel::client {

namespace {
QList<ReadAhead *> &live()
{
    static QList<ReadAhead *> l;
    return l;
}
// The rows of the provider a call just taken brought behind it.
struct PendingFetch {
    QString provider;
    bool read = false; // the rows came (else the fetch failed)
    RowColumns rows;
};
std::optional<PendingFetch> &pendingFetch()
{
    static std::optional<PendingFetch> p;
    return p;
}
} // namespace

ReadAhead::ReadAhead(QList<ListRead> reads)
{
    ServerCalls *server = clientContext().server;
    // What another read ahead still holds is not asked again (a helper that reads ahead
    // inside a form that read ahead for it).
    const quint64 epoch = callsThatMayWrite().load();
    reads.removeIf([epoch](const ListRead &r) {
        return std::any_of(live().cbegin(), live().cend(), [&](const ReadAhead *a) {
            return a->m_epoch == epoch && std::any_of(a->m_kept.cbegin(), a->m_kept.cend(), [&](const Kept &k) {
                       return k.dispid == r.dispid && k.sent == r.args;
                   });
        });
    });
    if (!server || reads.size() < 2)
        return;
    QList<QVariantList> sent;
    sent.reserve(reads.size());
    quint64 ownCalls = 0; // the reads' own calls counted as ones that may write (a search mode's)
    for (const ListRead &r : reads) {
        sent.append(r.args);
        ownCalls += mayWrite(r.dispid, r.args) ? 1 : 0;
    }
    server->readAll(reads);
    m_epoch = callsThatMayWrite().load();
    // A call that may write went out while the reads were under way (the login again of a
    // connection that broke under them): what they answered before it may be stale.
    if (m_epoch > epoch + ownCalls)
        return;
    for (qsizetype i = 0; i < reads.size(); ++i) {
        ListRead &r = reads[i];
        if (r.status != CallStatus::Ok && r.status != CallStatus::Refused)
            continue;
        m_kept.append({r.dispid, std::move(sent[i]), std::move(r)});
    }
    live().append(this);
}

ReadAhead::~ReadAhead()
{
    live().removeAll(this);
    if (live().isEmpty())
        pendingFetch().reset();
}

int ReadAhead::waiting() const { return int(m_kept.size()); }

bool ReadAhead::take(int dispid, QVariantList &args, CallStatus *status, RowColumns *rows, bool *rowsRead)
{
    QList<ReadAhead *> &all = live();
    pendingFetch().reset();
    // A call that may have written went out since the reads: their answers may be stale.
    const quint64 epoch = callsThatMayWrite().load();
    for (ReadAhead *a : all)
        if (a->m_epoch != epoch)
            a->m_kept.clear();
    for (ReadAhead *a : all) {
        for (qsizetype i = 0; i < a->m_kept.size(); ++i) {
            Kept &k = a->m_kept[i];
            if (k.dispid != dispid || k.sent != args)
                continue;
            ListRead answer = std::move(k.answer);
            a->m_kept.removeAt(i);
            args = std::move(answer.args);
            *status = answer.status;
            if (rowsRead)
                *rowsRead = answer.rowsRead;
            if (!answer.bringsRows && !answer.thenFetch.isEmpty()) {
                pendingFetch() = PendingFetch{answer.thenFetch, answer.rowsRead, std::move(answer.rows)};
            } else if (rows && answer.rowsRead) {
                *rows = std::move(answer.rows);
            }
            return true;
        }
    }
    return false;
}

bool ReadAhead::takeFetch(const QString &provider, RowColumns *rows, bool *read)
{
    std::optional<PendingFetch> &p = pendingFetch();
    if (!p || p->provider != provider) {
        p.reset();
        return false;
    }
    *read = p->read;
    if (p->read)
        *rows = std::move(p->rows);
    p.reset();
    return true;
}

CallStatus ReadAhead::call(int dispid, QVariantList &args, QString *error)
{
    if (CallStatus s; take(dispid, args, &s))
        return s;
    ServerCalls *server = clientContext().server;
    return server ? server->call(dispid, args, error) : CallStatus::Unsent;
}

bool ReadAhead::fetchColumns(const QString &provider, RowColumns *rows, QString *error)
{
    if (bool read = false; takeFetch(provider, rows, &read))
        return read;
    ServerCalls *server = clientContext().server;
    return server && server->fetchColumns(provider, rows, error);
}

} // namespace vendrel::client
