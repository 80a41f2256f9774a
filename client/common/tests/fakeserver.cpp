/*
 * Answers a call in a fixed order: a broken connection first, then a handler set for the method,
 * then the numbered queries, and a fault for what is left. A query that succeeds leaves its packet
 * in lastRead, which fetch later hands out, so the two work as a pair. ScopedServer puts a server
 * into the client context and, when it ends, also closes the data sets held there.
 */
#include "fakeserver.h"

#include "client/common/clientcontext.h"

namespace vendrel::client::testing {

CallStatus FakeServer::call(int dispid, QVariantList &args, QString *error)
{
    // Recorded before anything can fail and before the answer overwrites args[1], so lastRequest
    // also finds refused and broken calls.
    calls.append({dispid, args});
    if (broken) {
        if (error)
            *error = QStringLiteral("connection lost");
        return CallStatus::Broken;
    }
    // A handler for AA_Query replaces the built-in answer, and lastRead then keeps its old packet
    // unless the handler sets it.
    if (auto it = handlers.find(dispid); it != handlers.end())
        return (*it)(args);
    if (dispid == AA_Query) {
        const QVariantList req = args.value(0).toList();
        const int paging = req.value(0).toString().toInt();
        const int queryNo = req.value(2).toString().toInt();
        if (failing.contains(queryNo) || !queries.contains(queryNo)) {
            args[1] = QVariantList{QStringLiteral("查询失败！")};
            return CallStatus::Refused;
        }
        lastRead = queries.value(queryNo);
        const int records = int(lastRead.rows.size());
        // Rounds up: 41 records at 20 a page give 60 / 20 = 3 pages, no records give 0.
        const int pages = (records + pageSize - 1) / pageSize;
        args[1] = paging ? QVariantList{QString::number(pages), QString::number(records)} : QVariantList{QString()};
        return CallStatus::Ok;
    }
    if (error)
        *error = QStringLiteral("Method not built");
    return CallStatus::Fault;
}

bool FakeServer::fetch(const QString &provider, RowPacket *out, QString *error)
{
    ++fetchCount;
    if (fetchFails || broken || provider != QLatin1String(kProviderClt)) {
        if (error)
            *error = QStringLiteral("no rows");
        return false;
    }
    *out = lastRead;
    return true;
}

QStringList FakeServer::lastRequest(int dispid, int arg) const
{
    for (auto it = calls.crbegin(); it != calls.crend(); ++it)
        if (it->dispid == dispid) {
            QStringList out;
            for (const QVariant &v : it->args.value(arg).toList())
                out << v.toString();
            return out;
        }
    return {};
}

RowPacket packet(const QVector<FieldDesc> &fields, const QVector<QVector<QVariant>> &rows)
{
    RowPacket p;
    p.fields = fields;
    p.rows = rows;
    return p;
}

ScopedServer::ScopedServer(FakeServer *s)
{
    clientContext().server = s;
}

ScopedServer::~ScopedServer()
{
    clientContext().server = nullptr;
    clientContext().cltCDS1.close();
    clientContext().cltCDS2.close();
    clientContext().cltCDS3.close();
    clientContext().cltCDS4.close();
    clientContext().cltCDSTree.close();
}

} // namespace vendrel::client::testing
