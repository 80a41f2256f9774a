/*
 * Answers the client's server calls from prepared data and logs them for tests to examine. A query
 * given to call() picks a row packet that a later fetch() hands out, so the two must come in that
 * order. ScopedServer puts such a server into the shared client context for its own lifetime.
 */
#include "fakeserver.h"

namespace vendrel::client::testing {

CallStatus FakeServer::call(int dispid, QVariantList &args, QString *error)
{
    // Logged before an answer is written into args, so lastRequest() sees what the caller sent,
    // not the reply.
    calls.append({dispid, args});
    // A handler goes first, so it replaces even the built-in answers below.
    if (auto it = handlers.find(dispid); it != handlers.end())
        return (*it)(args);
    if (dispid == AA_Query) {
        const QVariantList req = args.value(0).toList();
        // The number is the request's third element: {"a", "b", "17"} gives 17, a missing or
        // non-numeric one 0.
        const int queryNo = req.value(2).toString().toInt();
        if (failing.contains(queryNo) || !queries.contains(queryNo)) {
            args[1] = QVariantList{QStringLiteral("查询失败！")};
            return CallStatus::Refused;
        }
        // Held for the next fetch(); a refused query leaves the earlier rows here.
        lastClt = queries.value(queryNo);
        args[1] = QVariantList{QString()};
        return CallStatus::Ok;
    }
    if (dispid == XT_LoginSrv)
        return companyFails ? CallStatus::Refused : CallStatus::Ok;
    if (dispid == AA_UpdateDate) {
        args[1] = QVariantList{QString()};
        return CallStatus::Ok;
    }
    if (dispid == OA_OPnotice) {
        args[2] = QVariantList{QString()};
        return CallStatus::Refused;
    }
    if (error)
        *error = QStringLiteral("Method not built");
    return CallStatus::Fault;
}

bool FakeServer::fetch(const QString &provider, RowPacket *out, QString *)
{
    if (provider == QLatin1String(kProviderSrv)) {
        if (companyFails)
            return false;
        *out = company;
        return true;
    }
    *out = lastClt;
    return true;
}

int FakeServer::count(int dispid) const
{
    int n = 0;
    for (const Call &c : calls)
        n += c.dispid == dispid;
    return n;
}

QStringList FakeServer::lastRequest(int dispid, int arg) const
{
    // Runs from the newest call back, so the first match is the latest.
    for (auto it = calls.crbegin(); it != calls.crend(); ++it)
        if (it->dispid == dispid) {
            QStringList out;
            for (const QVariant &v : it->args.value(arg).toList())
                out << v.toString();
            return out;
        }
    return {};
}

QVector<int> FakeServer::queryNumbers() const
{
    QVector<int> out;
    for (const Call &c : calls)
        if (c.dispid == AA_Query)
            out << c.args.value(0).toList().value(2).toString().toInt();
    return out;
}

RowPacket packet(const QVector<FieldDesc> &fields, const QVector<QVector<QVariant>> &rows)
{
    RowPacket p;
    p.fields = fields;
    p.rows = rows;
    return p;
}

RowPacket textPacket(const QStringList &names, const QVector<QVector<QVariant>> &rows)
{
    QVector<FieldDesc> f;
    for (const QString &n : names)
        f.append(FieldDesc{n, FieldType::String, 0});
    return packet(f, rows);
}

ScopedServer::ScopedServer(FakeServer *s) { clientContext().server = s; }

ScopedServer::~ScopedServer()
{
    // Sets null instead of restoring an earlier server, so scopes must not be nested.
    clientContext().server = nullptr;
    clientContext().cltCDS2.close();
    clientContext().clearOperator();
}

} // namespace vendrel::client::testing
