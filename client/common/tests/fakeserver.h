// A scripted ServerCalls for the helper tests: numbered queries answer prepared rows
// (or fail), other methods answer through handlers, every call is recorded. Like the
// real server, a failed query leaves the provider's last rows in place, so a client
// that fetched after a failure would show stale rows.
#pragma once

#include "client/common/servercalls.h"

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

    // Query number -> rows (paged answers [pages, records] from pageSize).
    void setQuery(int queryNo, RowPacket rows) { queries[queryNo] = std::move(rows); }
    void failQuery(int queryNo) { failing.insert(queryNo); }

    QHash<int, RowPacket> queries;
    QSet<int> failing;
    int pageSize = 20;
    QHash<int, Handler> handlers;
    QVector<Call> calls;
    RowPacket lastRead;
    bool fetchFails = false;
    bool broken = false;
    int fetchCount = 0;

    // The request array of the last call of a method.
    QStringList lastRequest(int dispid, int arg = 0) const;
};

// A packet from field names/types and rows.
RowPacket packet(const QVector<FieldDesc> &fields, const QVector<QVector<QVariant>> &rows);

// Installs the fake as clientContext().server for the scope.
class ScopedServer {
public:
    explicit ScopedServer(FakeServer *s);
    ~ScopedServer();
};

} // namespace vendrel::client::testing
