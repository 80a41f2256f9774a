// SPDX-License-Identifier: GPL-3.0-or-later
// Shared by the client benchmarks: the client's face of the server over the bench's
// logged-in connection (clientContext().server), with a hook that sees every call and
// its time.
#pragma once

#include "client/common/servercalls.h"
#include "common/protocol.h"
#include "platform/net/socketconnection.h"

#include <chrono>
#include <functional>

namespace vendrel::bench {

class WireCalls : public client::ServerCalls {
public:
    explicit WireCalls(net::SocketConnection &c) : m_c(c) {}
    client::CallStatus call(int dispid, QVariantList &args, QString *error) override
    {
        qint32 st = 0;
        QString err;
        const auto t = std::chrono::steady_clock::now();
        const auto r = m_c.invoke(dispid, args, &st, &err);
        if (timed)
            timed(dispid, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t).count());
        return answered(dispid, r, st, err, error);
    }
    client::CallStatus answered(int dispid, net::SocketConnection::CallResult r, qint32 st, const QString &err,
                                QString *error)
    {
        if (r != net::SocketConnection::CallResult::Ok || st != S_OK_) {
            ++failures;
            lastFailure = QStringLiteral("call %1: %2").arg(dispid).arg(err);
        }
        if (r != net::SocketConnection::CallResult::Ok) {
            if (error)
                *error = err;
            return r == net::SocketConnection::CallResult::Fault ? client::CallStatus::Fault
                                                                 : client::CallStatus::Broken;
        }
        return st == S_OK_ ? client::CallStatus::Ok : client::CallStatus::Refused;
    }
    bool fetch(const QString &provider, RowPacket *out, QString *error) override
    {
        QString err;
        const bool ok = m_c.getRecords(provider, out, &err);
        if (error)
            *error = err;
        return ok;
    }
    bool fetchColumns(const QString &provider, RowColumns *out, QString *error) override
    {
        QString err;
        const bool ok = m_c.getRecordColumns(provider, out, &err);
        if (error)
            *error = err;
        return ok;
    }
    // The call with its rows in its answer, as the client's session calls; with
    // VENDREL_BENCH_TWO_REQUESTS set, the rows by a second request, as before, so that
    // one build times both roads.
    client::CallStatus callThenFetchColumns(int dispid, QVariantList &args, const QString &provider,
                                            const std::function<bool()> &wanted, RowColumns *rows, bool *rowsRead,
                                            QString *error, QString *rowsError) override
    {
        if (qEnvironmentVariableIsSet("VENDREL_BENCH_TWO_REQUESTS") || provider != QLatin1String(kProviderClt))
            return client::ServerCalls::callThenFetchColumns(dispid, args, provider, wanted, rows, rowsRead, error, rowsError);
        qint32 st = 0;
        QString err;
        const auto t = std::chrono::steady_clock::now();
        const auto r = m_c.invokeThenRecordColumns(
            dispid, args, &st, [&](qint32 s) { return s == S_OK_ && wanted(); }, rows, rowsRead, &err, rowsError);
        if (timed)
            timed(dispid, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t).count());
        return answered(dispid, r, st, err, error);
    }
    // Sees every call: its DISPID and its time in microseconds.
    std::function<void(int dispid, double us)> timed;
    // Calls that failed or were refused, so that a benchmark can tell that what it
    // timed was done.
    int failures = 0;
    QString lastFailure;

private:
    net::SocketConnection &m_c;
};

} // namespace vendrel::bench
