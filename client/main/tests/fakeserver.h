// A scripted server for the main window's tests: numbered queries answer prepared rows
// (or fail), other methods answer through handlers, every call is recorded.
#pragma once

#include "client/common/clientcontext.h"
#include "client/common/servercalls.h"
#include "common/protocol.h"

#include <QHash>
#include <QSet>
#include <functional>

namespace vendrel::client::testing {

class FakeServer : public ServerCalls {
public:
    struct Call {
        int dispid;
        QVariantList args;
    };
    using Handler = std::function<CallStatus(QVariantList &args)>;

    CallStatus call(int dispid, QVariantList &args, QString *error = nullptr) override;
    bool fetch(const QString &provider, RowPacket *out, QString *error = nullptr) override;

    void setQuery(int queryNo, RowPacket rows) { queries[queryNo] = std::move(rows); }

    QHash<int, RowPacket> queries;
    QSet<int> failing;
    QHash<int, Handler> handlers;
    QVector<Call> calls;
    RowPacket lastClt; // rows of the last read for "DSPClt"
    RowPacket company; // rows of "DSPSrv" after XT_LoginSrv 1
    bool companyFails = false;

    int count(int dispid) const;
    // The request array of the last call of a method.
    QStringList lastRequest(int dispid, int arg = 0) const;
    QVector<int> queryNumbers() const; // of every AA_Query, in order
};

RowPacket packet(const QVector<FieldDesc> &fields, const QVector<QVector<QVariant>> &rows);
// Text fields of these names, and the rows.
RowPacket textPacket(const QStringList &names, const QVector<QVector<QVariant>> &rows);

class ScopedServer {
public:
    explicit ScopedServer(FakeServer *s);
    ~ScopedServer();
};

} // namespace vendrel::client::testing
