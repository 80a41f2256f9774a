#include "clientsession.h"

#include "common/protocol.h"
#include "platform/net/socketconnection.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QThread>

namespace vendrel::client {

namespace {
// Where the server answers the explicit administrator flag ("1"/"0").
constexpr int kLoginAdminFlag = 6;    // LoginResult
constexpr int kLoginResumeSecret = 7; // LoginResult (login, change, and an unlock that recorded a login)
constexpr int kAccreditAdminFlag = 3; // AccreditResult

QString quoteSql(const QString &s)
{
    QString q = s;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return q;
}
} // namespace

bool resultFlag(const QVariant &result, int i) { return resultText(result, i).trimmed() == QLatin1String("1"); }

void RequestSlots::clearBatch()
{
    for (QVariant *v : {&ReqPicData, &ReqMasterInsert, &ReqMaster, &ReqDetailTables, &ReqDetailInsertCounts,
                        &ReqDetailInserts, &ReqDetailUpdateCounts, &ReqDetailUpdates, &ReqDetailDeleteCounts,
                        &ReqDetailDeletes})
        *v = QVariant();
}

ClientSession::ClientSession()
    : m_callKeys(std::make_shared<net::CallKeys>()), m_recorder(std::make_shared<net::CallRecorder>())
{
    // A bill's audit (a save of AA_EditBill) and its un-audit or delete (AA_NoPassDelBill):
    // a lost un-audit sent again after the clerk audited the bill once more would be
    // answered as done and leave the bill audited.
    m_callKeys->undoEachOther(AA_EditBill, AA_NoPassDelBill);
}
ClientSession::~ClientSession() { disconnect(); }

// ---------------------------------------------------------------- calls

std::shared_ptr<net::SocketConnection> ClientSession::liveConnection(QString *error) const
{
    std::shared_ptr<net::SocketConnection> c;
    {
        std::lock_guard lock(m_connMutex);
        c = m_conn;
    }
    if (!c && error)
        *error = QStringLiteral("not connected to the server");
    return c;
}

namespace {
CallStatus statusOf(net::SocketConnection::CallResult r, qint32 status)
{
    switch (r) {
    case net::SocketConnection::CallResult::Ok: return status == S_OK_ ? CallStatus::Ok : CallStatus::Refused;
    case net::SocketConnection::CallResult::Fault: return CallStatus::Fault;
    case net::SocketConnection::CallResult::Unsent:
        return CallStatus::Unsent;
    case net::SocketConnection::CallResult::TransportError: break;
    }
    return CallStatus::Broken;
}
} // namespace

CallStatus ClientSession::call(int dispid, QVariantList &args, QString *error)
{
    const auto c = liveConnection(error);
    if (!c)
        return CallStatus::Unsent;
    countCallOut(dispid, args);
    qint32 status = 0;
    QString err;
    const auto result = c->invoke(dispid, args, &status, &err);
    const CallStatus s = statusOf(result, status);
    if ((s == CallStatus::Fault || noAnswer(s)) && error)
        *error = err;
    if (noAnswer(s))
        reportBroken();
    return s;
}

CallStatus ClientSession::callThenFetchColumns(int dispid, QVariantList &args, const QString &provider,
                                               const std::function<bool()> &wanted, RowColumns *rows, bool *rowsRead,
                                               QString *error, QString *rowsError)
{
    *rowsRead = false;
    if (provider != QLatin1String(kProviderClt))
        return ServerCalls::callThenFetchColumns(dispid, args, provider, wanted, rows, rowsRead, error, rowsError);
    const auto c = liveConnection(error);
    if (!c)
        return CallStatus::Unsent;
    countCallOut(dispid, args);
    qint32 status = 0;
    QString err;
    const auto result = c->invokeThenRecordColumns(
        dispid, args, &status, [&](qint32 st) { return st == S_OK_ && wanted(); }, rows, rowsRead, &err, rowsError);
    const CallStatus s = statusOf(result, status);
    if ((s == CallStatus::Fault || noAnswer(s)) && error)
        *error = err;
    // A transport failure, of the call or of the rows behind it, leaves the connection
    // closed; a refused read keeps it.
    if (!c->connected())
        reportBroken();
    return s;
}

void ClientSession::readAll(QList<ListRead> &reads)
{
    QString err;
    const auto c = liveConnection(&err);
    if (!c) {
        for (ListRead &r : reads) {
            r.status = CallStatus::Unsent;
            r.error = err;
        }
        return;
    }
    QList<net::SocketConnection::ListCall> calls;
    calls.reserve(reads.size());
    for (ListRead &r : reads) {
        net::SocketConnection::ListCall call;
        call.dispid = r.dispid;
        call.args = std::move(r.args);
        call.bringsRows = r.bringsRows;
        call.thenFetch = r.thenFetch;
        countCallOut(r.dispid, call.args);
        calls.append(std::move(call));
    }
    c->invokeAllThenRecordColumns(calls);
    bool lost = false;
    for (qsizetype i = 0; i < reads.size(); ++i) {
        ListRead &r = reads[i];
        net::SocketConnection::ListCall &call = calls[i];
        r.args = std::move(call.args);
        r.status = statusOf(call.result, call.status);
        r.rowsRead = call.rowsRead;
        if (call.rowsRead)
            r.rows = std::move(call.rows);
        r.rowsError = call.rowsError;
        if (r.status == CallStatus::Fault || noAnswer(r.status))
            r.error = call.error;
        lost = lost || noAnswer(r.status);
    }
    if (lost || !c->connected())
        reportBroken();
}

void ClientSession::reportBroken()
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (!connectionBroken || m_reportingBroken || !app || QThread::currentThread() != app->thread())
        return;
    m_state.connectionLost = true;
    m_reportingBroken = true;
    connectionBroken(*this);
    m_reportingBroken = false;
}

bool ClientSession::fetch(const QString &provider, RowPacket *out, QString *error)
{
    return fetchWith(provider, out, error, &net::SocketConnection::getRecords);
}

bool ClientSession::fetchColumns(const QString &provider, RowColumns *out, QString *error)
{
    return fetchWith(provider, out, error, &net::SocketConnection::getRecordColumns);
}

template <typename Rows>
bool ClientSession::fetchWith(const QString &provider, Rows *out, QString *error,
                              bool (net::SocketConnection::*get)(const QString &, Rows *, QString *))
{
    const auto c = liveConnection(error);
    if (!c)
        return false;
    Rows p;
    QString err;
    if (!((*c).*get)(provider, &p, &err)) {
        if (error)
            *error = err;
        // A transport failure leaves the connection closed; a refused read keeps it.
        if (!c->connected())
            reportBroken();
        return false;
    }
    *out = std::move(p);
    return true;
}

// ---------------------------------------------------------------- connection

void ClientSession::setTimeouts(int connectMs, int callMs)
{
    m_connectMs = connectMs;
    m_callMs = callMs;
}

bool ClientSession::connected() const
{
    std::lock_guard lock(m_connMutex);
    return m_conn && m_conn->connected();
}

void ClientSession::disconnect()
{
    m_disp.release();
    std::shared_ptr<net::SocketConnection> old;
    {
        std::lock_guard lock(m_connMutex);
        old = std::move(m_conn);
        m_conn.reset();
    }
    if (old)
        old->close();
}

bool ClientSession::open(QString *error)
{
    disconnect();
    // No address (the directory service gave none) and the "0.0.0.0" of a name that
    // cannot be resolved reach no server: a connect to them would land on a server of
    // this computer instead.
    const QHostAddress given(m_state.serverAddress.trimmed());
    if (m_state.serverAddress.trimmed().isEmpty() ||
        given.isEqual(QHostAddress(QHostAddress::AnyIPv4)) || given.isEqual(QHostAddress(QHostAddress::AnyIPv6))) {
        if (error)
            *error = QStringLiteral("no server address");
        return false;
    }
    auto c = std::make_shared<net::SocketConnection>();
    net::SocketConnection::Options o;
    o.host = m_state.serverAddress.trimmed();
    o.port = m_state.serverPort;
    o.connectTimeoutMs = m_connectMs;
    o.callTimeoutMs = m_callMs;
    o.keys = m_callKeys;
    o.recorder = m_recorder;
    if (!c->open(o, error))
        return false;
    {
        std::lock_guard lock(m_connMutex);
        m_conn = std::move(c);
    }
    m_disp.bind(this);
    return true;
}

ClientSession::ConnectOutcome ClientSession::connectAndCheck(QString *detail)
{
    QString err;
    if (!open(&err)) {
        if (detail)
            *detail = err;
        return ConnectOutcome::Unreachable;
    }
    try {
        QVariant request = requestArray(1);
        QVariantList l = request.toList();
        l[0] = m_state.connectionPassword;
        request = l;
        m_disp.XT_CheckSrvState(request, srvResult);
        m_state.serverStarted = int(resultInt(srvResult, 0));
        m_state.serverPasswordOk = int(resultInt(srvResult, 1));
        m_state.serverVersion = resultInt(srvResult, 2);
    } catch (const ServerCallError &e) {
        disconnect();
        if (detail)
            *detail = e.text();
        return ConnectOutcome::Unreachable;
    }
    if (m_state.serverStarted == 0) {
        disconnect();
        m_state.serverConnected = false;
        return ConnectOutcome::ServiceStopped;
    }
    if (m_state.serverPasswordOk == 0) {
        disconnect();
        return ConnectOutcome::BadPassword;
    }
    return ConnectOutcome::Ok;
}

QString ClientSession::connectMessage(ConnectOutcome o)
{
    switch (o) {
    case ConnectOutcome::Ok: return {};
    case ConnectOutcome::ServiceStopped: return QStringLiteral("服务器还未开启服务，请先开启！");
    case ConnectOutcome::BadPassword: return QStringLiteral("您填写的服务器密码不正确，请重新输入！");
    case ConnectOutcome::Unreachable: break;
    }
    return QStringLiteral("连接服务器失败！\t\t\t\r\n\r\n可能出现的原因：\t\t\t\r\n\r\n1：服务器程序未运行\t\t\t\r\n\r\n"
                          "2：服务器地址不正确\t\t\t\r\n\r\n3：服务器端口号不正确\t\t\t\r\n");
}

bool ClientSession::checkConnection()
{
    try {
        lastSrvResult = m_disp.AA_CheckConn();
        return true;
    } catch (const ServerCallError &e) {
        if (!e.broken())
            return true; // the server answered, if only with a fault
        // The report of the broken call may have reconnected already (the main
        // window's reconnect dialog): the new connection is the answer.
        if (connected() && !m_state.connectionLost)
            return true;
        m_state.connectionLost = true;
        return false;
    }
}

// ---------------------------------------------------------------- logins

ClientSession::AccountAnswer ClientSession::loginAccount(int accountSetId)
{
    AccountAnswer a;
    lastSrvResult = m_disp.XT_LoginAccount(accountSetId, srvResult);
    a.status = lastSrvResult;
    a.kind = int(resultInt(srvResult, 0));
    a.name = resultText(srvResult, 1);
    a.message = resultText(srvResult, 2);
    return a;
}

bool ClientSession::accountSets(RowPacket *out)
{
    *out = RowPacket();
    try {
        lastSrvResult = m_disp.XT_LoginSrv(0);
    } catch (const ServerCallError &) {
        return false;
    }
    if (lastSrvResult != S_OK_)
        return false;
    RowPacket p;
    if (!fetch(QString::fromLatin1(kProviderSrv), &p))
        return false;
    *out = std::move(p);
    return true;
}

QVariantList ClientSession::loginRequest(LoginAction action, qint64 chosenId, const QString &password,
                                         const QString &chosenName, const QString &newToken, bool wide) const
{
    QVariantList r = requestArray(wide ? 10 : 9);
    const auto &op = m_state.op;
    r[0] = QString::number(int(action));
    switch (action) {
    case LoginAction::Login:
        r[1] = QString::number(chosenId);
        r[2] = QStringLiteral("0");
        break;
    case LoginAction::Change:
        r[1] = QString::number(op.staffId);
        r[2] = QString::number(chosenId);
        r[8] = newToken;
        break;
    case LoginAction::Unlock:
    case LoginAction::Resume:
        r[1] = QString::number(op.staffId);
        r[2] = QStringLiteral("0");
        break;
    case LoginAction::Logout:
        r[1] = QString::number(op.staffId);
        r[2] = QString::number(op.staffId);
        r[7] = op.sessionToken;
        return r;
    }
    r[3] = action == LoginAction::Resume ? QString() : quoteSql(password);
    r[4] = m_state.localHostName;
    r[5] = m_state.clientAddress;
    r[6] = action == LoginAction::Resume ? op.name : chosenName;
    r[7] = op.sessionToken;
    if (action == LoginAction::Resume)
        r[8] = op.resumeSecret;
    r[9] = m_state.accountSetName;
    return r;
}

ClientSession::OperatorAnswer ClientSession::loginOperator(const QVariantList &request)
{
    OperatorAnswer a;
    QVariant in = request;
    lastSrvResult = m_disp.XT_LoginOP(in, srvResult);
    a.status = lastSrvResult;
    a.outcome = int(resultInt(srvResult, 0));
    a.message = resultText(srvResult, 1);
    a.roleText = resultText(srvResult, 2);
    a.rightCodes = resultText(srvResult, 3);
    const QVariantList l = srvResult.toList();
    if (l.size() > 5) {
        a.provinceId = resultInt(srvResult, 4);
        a.cityId = resultInt(srvResult, 5);
    }
    a.administrator = resultFlag(srvResult, kLoginAdminFlag);
    a.resumeSecret = resultText(srvResult, kLoginResumeSecret);
    return a;
}

void ClientSession::logout(bool wide)
{
    if (!m_disp.bound())
        return;
    try {
        QVariant in = loginRequest(LoginAction::Logout, 0, {}, {}, {}, wide);
        QVariant result;
        m_disp.XT_LoginOP(in, result);
    } catch (const ServerCallError &) {
    }
}

ClientSession::OperatorAnswer ClientSession::resume()
{
    OperatorAnswer a = loginOperator(loginRequest(LoginAction::Resume, 0, {}, {}, {}));
    if (a.status == S_OK_) {
        auto &op = m_state.op;
        op.roleText = a.roleText;
        op.rightCodes = a.rightCodes;
        op.administrator = a.administrator;
    }
    return a;
}

bool ClientSession::runQuery(int queryNumber, const QString &condition, RowPacket *out)
{
    *out = RowPacket();
    try {
        QVariant in = requestArray({0, 0, queryNumber, 1, condition});
        lastSrvResult = m_disp.AA_Query(in, srvResult);
    } catch (const ServerCallError &) {
        return false;
    }
    if (lastSrvResult != S_OK_)
        return false;
    return fetch(QString::fromLatin1(kProviderClt), out);
}

bool ClientSession::staffList(QVector<Staff> *out)
{
    out->clear();
    RowPacket p;
    if (!runQuery(35, QStringLiteral("a.loginflag=1 and a.useflag=0"), &p))
        return false;
    const int id = p.fieldIndex(QStringLiteral("staffid"));
    const int name = p.fieldIndex(QStringLiteral("name"));
    if (id < 0 || name < 0)
        return false;
    for (const auto &r : p.rows)
        out->append({r[id].toLongLong(), r[name].toString()});
    return true;
}

void ClientSession::readOperatorRecord()
{
    auto &op = m_state.op;
    const QString cond = QStringLiteral(" a.staffid=") + QString::number(op.staffId);
    RowPacket p;
    if (runQuery(35, cond, &p) && !p.rows.isEmpty()) {
        op.departmentId = p.value(0, QStringLiteral("departmentid")).toLongLong();
        op.departmentName = p.value(0, QStringLiteral("by_department")).toString();
        op.lowDiscount1 = p.value(0, QStringLiteral("lowdisc1")).toDouble();
        op.lowDiscount2 = p.value(0, QStringLiteral("lowdisc2")).toDouble();
    }
    if (runQuery(153, cond, &p))
        op.departmentScoped = !p.rows.isEmpty() && !op.administrator;
    if (runQuery(146, cond, &p)) {
        op.storeScoped = !p.rows.isEmpty() && !op.administrator;
        if (op.storeScoped) {
            if (!runQuery(146, cond + QStringLiteral(" and b.typeflag=0"), &p) || p.rows.isEmpty())
                runQuery(146, cond + QStringLiteral(" and b.typeflag=1"), &p);
            if (!p.rows.isEmpty()) {
                op.storeId = p.value(0, QStringLiteral("storeid")).toLongLong();
                op.storeName = p.value(0, QStringLiteral("by_store")).toString();
            }
        }
    }
}

ClientSession::AccreditAnswer ClientSession::discAccredit(qint64 staffId, const QString &password, int mode)
{
    AccreditAnswer a;
    QVariant in = requestArray({staffId, quoteSql(password), QString::number(mode), QString(), QString(), QString()});
    a.status = m_disp.XT_DiscAccredit(in, srvResult);
    lastSrvResult = a.status;
    a.roleText = resultText(srvResult, 0);
    a.rightCodes = resultText(srvResult, 1);
    a.message = resultText(srvResult, 2);
    a.administrator = resultFlag(srvResult, kAccreditAdminFlag);
    return a;
}

} // namespace vendrel::client
