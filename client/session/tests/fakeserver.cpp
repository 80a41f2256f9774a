/*
 * Answers the client's wire messages from settings held in memory and keeps a log of the calls.
 * start() puts a WireServer on its own thread; message() then finds the connection's state and
 * hands method calls to invoke(), which leaves operator logins to loginOp(). The steps on a
 * connection build on each other: object created, password checked, account set opened, operator
 * in. Queries leave their rows in the connection, and a later GetRecords fetches them. Settings,
 * call log and login records are shared with the test's thread under m_mutex; the records outlive
 * a connection and a restart, which lets a client resume its login.
 */
#include "fakeserver.h"

#include "common/protocol.h"
#include "common/wire.h"

#include <QCborArray>
#include <QMetaObject>

namespace vendrel::testing {

namespace {
// An index past the end reads as an empty text, so a shorter request array counts as one with
// empty elements.
QString el(const QVariantList &a, int i) { return i < a.size() ? a.at(i).toString() : QString(); }
// A missing element or one that is no number gives 0; " 35 " gives 35.
qint64 num(const QVariantList &a, int i) { return el(a, i).trimmed().toLongLong(); }
// Every slot exists from the start, so the result elements can be set by index in any order.
QVariantList texts(int n)
{
    QVariantList l;
    for (int i = 0; i < n; ++i)
        l.append(QString());
    return l;
}
RowPacket packet(QVector<FieldDesc> f, QVector<QVector<QVariant>> rows)
{
    RowPacket p;
    p.fields = std::move(f);
    p.rows = std::move(rows);
    return p;
}
} // namespace

FakeServer::FakeServer() = default;
// The thread has to end before the members go: destroying a running QThread aborts the program.
FakeServer::~FakeServer() { stop(); }

QVector<FakeServer::Call> FakeServer::calls() const
{
    // Returns a copy, so the test can look through it without the lock while the server goes on
    // adding calls.
    std::lock_guard l(m_mutex);
    return m_calls;
}

QVector<FakeServer::Call> FakeServer::callsOf(int dispid) const
{
    std::lock_guard l(m_mutex);
    QVector<Call> out;
    for (const Call &c : m_calls)
        if (c.dispid == dispid)
            out.append(c);
    return out;
}

QVector<FakeLoginRecord> FakeServer::loginRecords() const
{
    std::lock_guard l(m_mutex);
    return m_records;
}

void FakeServer::clearCalls()
{
    std::lock_guard l(m_mutex);
    m_calls.clear();
}

bool FakeServer::start(quint16 port)
{
    // A running server is ended first, so calling start() again is a restart.
    stop();
    // On the first start m_port is still 0 and the system picks a free port. After that 0 means
    // the port used before, so that clients can reconnect to the same address.
    if (port == 0)
        port = m_port;
    m_thread = std::make_unique<QThread>();
    m_thread->start();
    QObject ctx;
    // The call below runs on the thread ctx belongs to, so the WireServer is created on the new
    // thread and its events are handled there. The blocking connection keeps the captured locals
    // alive until the lambda is done.
    ctx.moveToThread(m_thread.get());
    bool ok = false;
    QMetaObject::invokeMethod(&ctx, [&] {
        m_server = new net::WireServer(this);
        QString err;
        // The port is remembered only when listening worked. After a failure the thread and the
        // server object stay until the next stop().
        ok = m_server->listen(QHostAddress::LocalHost, port, &err);
        if (ok)
            m_port = m_server->port();
    }, Qt::BlockingQueuedConnection);
    return ok;
}

void FakeServer::stop()
{
    if (!m_thread)
        return;
    // Deleted on its own thread, as Qt's network objects require. This has to come before quit(),
    // because a blocking call needs the thread's event loop to be still running.
    if (m_server)
        QMetaObject::invokeMethod(m_server, [this] {
            delete m_server;
            m_server = nullptr;
        }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    m_thread.reset();
    // Locked only once the thread has ended: a handler still waiting for this mutex would
    // otherwise keep the thread, and so wait(), from finishing. Only the connections are
    // forgotten; the call log and login records stay for after a restart.
    std::lock_guard l(m_mutex);
    m_conns.clear();
}

void FakeServer::connectionOpened(quint64 id, const QHostAddress &, quint16)
{
    std::lock_guard l(m_mutex);
    // A new connection starts with nothing: object, password, account set and operator all have to
    // be gained again, also after a resume on another connection.
    m_conns.insert(id, Conn{});
}

void FakeServer::connectionClosed(quint64 id)
{
    std::lock_guard l(m_mutex);
    m_conns.remove(id);
}

void FakeServer::message(quint64 id, const QCborValue &msg, Reply reply)
{
    // Held for the whole message, replies included. A test that holds lock() to change settings
    // therefore stops the answers meanwhile, and must not call calls() or loginRecords() then, as
    // the mutex is not recursive.
    std::lock_guard l(m_mutex);
    Conn &c = m_conns[id];
    const QCborArray m = msg.toArray();
    // A message that is no array, or an empty one, gives -1 here and ends in the default branch.
    switch (m.at(0).toInteger(-1)) {
    case int(wire::MsgType::CreateObject):
        if (m.at(1).toString() != QLatin1String(kProgId))
            return reply(wire::faultMessage(QStringLiteral("Object not available: ") + m.at(1).toString()), false);
        c.object = true;
        return reply(QCborArray{1}, false);
    case int(wire::MsgType::Invoke): {
        if (!c.object)
            return reply(wire::faultMessage(QStringLiteral("no object")), false);
        QVariantList args = wire::cborToVariants(m.at(2).toArray());
        // Logged before the call runs, so the log holds the arguments as sent and also has calls
        // that are refused or end in a fault.
        m_calls.append({int(m.at(1).toInteger()), args});
        qint32 status = 0;
        const QCborValue fault = invoke(c, int(m.at(1).toInteger()), args, &status);
        // An undefined value means there was no fault. A method that ran and failed is not a
        // fault: it goes back with its status and its out parameters.
        if (!fault.isUndefined())
            return reply(fault, false);
        return reply(QCborArray{2, status, wire::variantsToCbor(args)}, false);
    }
    case int(wire::MsgType::GetRecords): {
        const QString p = m.at(1).toString();
        // The rows stay after being fetched, so asking twice gives the same ones until another
        // query replaces them.
        if (p == QLatin1String(kProviderClt))
            return reply(QCborArray{4, c.clt.toCbor()}, false);
        if (p == QLatin1String(kProviderSrv))
            return reply(QCborArray{4, c.srv.toCbor()}, false);
        return reply(wire::faultMessage(QStringLiteral("Provider not found: ") + p), false);
    }
    default:
        return reply(wire::faultMessage(QStringLiteral("malformed request")), true);
    }
}

const FakeStaff *FakeServer::findStaff(qint64 id) const
{
    for (const FakeStaff &s : staff)
        if (s.id == id)
            return &s;
    return nullptr;
}

bool FakeServer::passwordMatches(const FakeStaff &s, const QString &typed) const
{
    // The typed text arrives with its quotes doubled, as for an SQL text: "o''k" is compared as
    // "o'k". A staff member without a password matches whatever was typed, while one with an empty
    // password matches only an empty text.
    QString pwd = typed;
    pwd.replace(QStringLiteral("''"), QStringLiteral("'"));
    return !s.password || *s.password == pwd;
}

QCborValue FakeServer::invoke(Conn &c, int dispid, QVariantList &args, qint32 *status)
{
    const MethodInfo *mi = methodInfo(dispid);
    if (!mi)
        return wire::faultMessage(QStringLiteral("unknown method"));
    // The branches below index args without checks and rely on this count.
    if (args.size() != mi->paramCount())
        return wire::faultMessage(QStringLiteral("wrong parameter count"));
    const bool operatorIn = c.operatorId >= 0;
    // Puts the "log in first" text into element 0 of the out parameter at resultIndex and sets a
    // failed status. It returns the undefined value, so the client gets a refused call and not a
    // fault.
    auto refuse = [&](int resultIndex, int size) {
        QVariantList r = texts(size);
        r[0] = QStringLiteral("请先登录！");
        args[resultIndex] = r;
        *status = E_FAIL_;
        return QCborValue();
    };

    // These two methods are served before the password check, since one of them makes that check
    // and the other only probes the connection.
    switch (dispid) {
    case XT_CheckSrvState: {
        QVariantList r = texts(3);
        r[0] = started ? QStringLiteral("1") : QStringLiteral("0");
        // Set anew by each check, so a later check with a wrong password closes the connection's
        // access again.
        c.passwordOk = el(args[0].toList(), 0) == password;
        r[1] = c.passwordOk ? QStringLiteral("1") : QStringLiteral("0");
        r[2] = QString::number(version);
        args[1] = r;
        return {};
    }
    case AA_CheckConn:
        return {};
    default:
        break;
    }
    // No out parameter is filled here; the client sees only the failed status.
    if (!c.passwordOk) {
        *status = E_FAIL_;
        return {};
    }
    switch (dispid) {
    case XT_LoginAccount: {
        QVariantList r = texts(4);
        // r[0] tells the outcome: 0 no account set, 1 the only one opened, 2 several exist, 3
        // version too low. With sets 3 and 8, asking for 8 opens 8, asking for the unknown 5 opens
        // the first, and 0 opens none, so the client can let the user choose and ask again. With a
        // single set the number asked for is ignored.
        const qint64 want = args[0].toLongLong();
        r[0] = QStringLiteral("0");
        if (!accountSets.isEmpty()) {
            const FakeAccountSet *chosen = nullptr;
            if (accountSets.size() == 1) {
                chosen = &accountSets[0];
                r[0] = QStringLiteral("1");
            } else {
                r[0] = QStringLiteral("2");
                if (want != 0) {
                    chosen = &accountSets[0];
                    for (const auto &a : accountSets)
                        if (a.id == want)
                            chosen = &a;
                }
            }
            if (chosen) {
                c.account = chosen->id;
                c.accountName = chosen->name;
                r[1] = chosen->name;
                if (chosen->version < 93) {
                    r[0] = QStringLiteral("3");
                    r[2] = QStringLiteral("登陆帐套数据库版本过低，请升级后再使用！");
                    *status = E_FAIL_;
                }
            }
        }
        args[1] = r;
        return {};
    }
    case XT_LoginSrv: {
        // Only 0 is served. The list of account sets is not in the reply: it waits in c.srv for a
        // GetRecords.
        if (args[0].toLongLong() != 0) {
            *status = E_FAIL_;
            return {};
        }
        QVector<QVector<QVariant>> rows;
        for (const auto &a : accountSets)
            rows.append({qint64(a.id), a.name});
        c.srv = packet({{QStringLiteral("sysinfoid"), FieldType::Integer, 0},
                        {QStringLiteral("accountname"), FieldType::String, 50}},
                       rows);
        return {};
    }
    case XT_LoginOP: {
        // Eight elements because loginOp() fills up to r[7]. The result goes back on failure too,
        // as it carries the outcome and message.
        QVariantList r = texts(8);
        *status = loginOp(c, args[0].toList(), r);
        args[1] = r;
        return {};
    }
    case XT_DiscAccredit: {
        if (!operatorIn)
            return refuse(1, 3);
        QVariantList r = texts(4);
        const QVariantList in = args[0].toList();
        // Checks another staff member's password and reports their role and rights. The
        // connection's own operator stays as it is.
        const FakeStaff *s = findStaff(num(in, 0));
        if (!s || !passwordMatches(*s, el(in, 1))) {
            r[2] = QStringLiteral("该用户姓名或密码错误，请重新输入！");
            *status = E_FAIL_;
        } else {
            r[0] = s->admin ? QStringLiteral("系统管理员") : s->roleText;
            r[1] = s->admin ? QString() : s->rightCodes;
            r[3] = s->admin ? QStringLiteral("1") : QStringLiteral("0");
        }
        args[1] = r;
        return {};
    }
    case AA_Query: {
        const QVariantList in = args[0].toList();
        const int q = int(num(in, 2));
        const QString cond = el(in, 4).trimmed();
        // The condition is compared as a whole text, so one worded differently does not count as
        // the login dialog's list and is refused before an operator is in.
        const bool staffListQuery = q == 35 && cond == QLatin1String("a.loginflag=1 and a.useflag=0");
        if (!operatorIn && !staffListQuery)
            return refuse(1, 3);
        QVector<QVector<QVariant>> rows;
        if (staffListQuery) {
            for (const auto &s : staff)
                if (s.mayLogin)
                    rows.append({s.id, s.name});
            c.clt = packet({{QStringLiteral("staffid"), FieldType::Integer, 0},
                            {QStringLiteral("name"), FieldType::String, 50}},
                           rows);
        } else if (q == 35 && cond.startsWith(QLatin1String("a.staffid="))) {
            // The prefix "a.staffid=" is ten characters long, so "a.staffid=12" looks up 12. An
            // unknown id gives no rows, but the columns are still described.
            if (const FakeStaff *s = findStaff(cond.mid(10).toLongLong()))
                rows.append({s->id, s->name, s->departmentId, s->department, s->lowdisc1, s->lowdisc2});
            c.clt = packet({{QStringLiteral("staffid"), FieldType::Integer, 0},
                            {QStringLiteral("name"), FieldType::String, 50},
                            {QStringLiteral("departmentid"), FieldType::Integer, 0},
                            {QStringLiteral("by_department"), FieldType::String, 50},
                            {QStringLiteral("lowdisc1"), FieldType::Float, 0},
                            {QStringLiteral("lowdisc2"), FieldType::Float, 0}},
                           rows);
        } else {
            // Any other query succeeds with an empty row set, so client code that only needs an
            // answer can go on.
            c.clt = packet({{QStringLiteral("id"), FieldType::Integer, 0}}, {});
        }
        QVariantList r = texts(3);
        r[1] = QStringLiteral("1");
        // packet() took its own copy of the rows, so the count is still right here.
        r[2] = QString::number(rows.size());
        args[1] = r;
        return {};
    }
    default:
        if (!operatorIn) {
            // Searched from the back, so the refusal text goes into the last out parameter. A
            // method without one gets only the failed status.
            for (int i = mi->paramCount() - 1; i >= 0; --i)
                if (mi->param(i) == ParamKind::VariantOut)
                    return refuse(i, 2);
            *status = E_FAIL_;
            return {};
        }
        // A fault instead of a failed status, so a test that calls a method not served here can
        // tell it from a refused login.
        return wire::faultMessage(QStringLiteral("%1 is not available on this server").arg(QLatin1String(mi->name)));
    }
}

qint32 FakeServer::loginOp(Conn &c, const QVariantList &in, QVariantList &r)
{
    const int action = int(num(in, 0));
    const QString badPwd = QStringLiteral("该用户姓名或密码错误，请重新输入！");
    // The record is marked and not removed, so tests can still see it and the numbering of the
    // secrets goes on.
    auto closeRecord = [&](const QString &token) {
        for (auto &rec : m_records)
            if (rec.token == token)
                rec.open = false;
    };
    // Fills r[2] to r[6]. An administrator gets no right codes; the "1" in r[6] stands for all
    // rights.
    auto rights = [&](const FakeStaff &s) {
        r[2] = s.admin ? QStringLiteral("系统管理员") : s.roleText;
        r[3] = s.admin ? QString() : s.rightCodes;
        r[4] = QString::number(11);
        r[5] = QString::number(175);
        r[6] = s.admin ? QStringLiteral("1") : QStringLiteral("0");
    };
    auto fail = [&](int outcome, const QString &msg) {
        r[0] = QString::number(outcome);
        r[1] = msg;
        return E_FAIL_;
    };
    r[0] = QStringLiteral("0");
    // An account set has to be open first, whatever the action, so a client that reconnects must
    // repeat XT_LoginAccount before it resumes.
    if (c.account == 0)
        return fail(3, QStringLiteral("登陆错误！"));
    // Logging out succeeds also when no record has the token.
    if (action == -1) {
        closeRecord(el(in, 7));
        c.operatorId = -1;
        return S_OK_;
    }
    if (action == 4) {
        // A resume asks for no password. It needs an open record with the same token, staff member
        // and secret, and the account name given at login has to equal the name of the set open on
        // this connection. A record without a secret cannot be resumed.
        for (const auto &rec : m_records)
            if (rec.token == el(in, 7) && rec.open && rec.staffId == num(in, 1) && rec.account == c.accountName &&
                !rec.resumeSecret.isEmpty() && rec.resumeSecret == el(in, 8)) {
                if (const FakeStaff *s = findStaff(rec.staffId)) {
                    rights(*s);
                    c.operatorId = s->id;
                    return S_OK_;
                }
            }
        return fail(2, QStringLiteral("登录已失效，请重新登录！"));
    }
    // A change checks the new operator's password before the old login is closed.
    const FakeStaff *s = findStaff(action == 2 ? num(in, 2) : num(in, 1));
    // An unknown staff member and a wrong password get the same answer. Returning here during a
    // change leaves the old operator logged in.
    if (!s || !passwordMatches(*s, el(in, 3)))
        return fail(2, badPwd);
    if (action == 2) {
        closeRecord(el(in, 7));
        c.operatorId = -1;
    }
    // Without any administrator the operator is let in although the status is a failure, so
    // outcome 1 has to be read from r[0]. No record is made on this path, so there is no secret to
    // resume with.
    bool anyAdmin = false;
    for (const auto &x : staff)
        anyAdmin = anyAdmin || x.admin;
    if (!anyAdmin) {
        r[2] = QStringLiteral("系统管理员");
        r[4] = QStringLiteral("11");
        r[5] = QStringLiteral("175");
        r[6] = QStringLiteral("1");
        c.operatorId = s->id;
        return fail(1, QStringLiteral("系统当前还未设置“系统管理员”，请登陆系统后马上设置！"));
    }
    rights(*s);
    // Only actions 1 and 2 leave a login record; other actions reaching this point let the
    // operator in without one.
    if (action == 1 || action == 2) {
        // Records are never removed, so the number does not repeat: with two records the next
        // secret is "resume-3".
        const QString secret = QStringLiteral("resume-%1").arg(m_records.size() + 1);
        // A plain login sends its token in element 7. In a change that element names the old
        // login, and the new token is in element 8.
        m_records.append({action == 1 ? el(in, 7) : el(in, 8), s->id, el(in, 9), true, secret});
        r[7] = secret;
    }
    c.operatorId = s->id;
    return S_OK_;
}

} // namespace vendrel::testing
