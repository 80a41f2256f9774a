#include "admission.h"

#include "appserver.h"
#include "dispatcher.h"
#include "frame.h"
#include "passwords.h"
#include "tableregistry.h"

#include "common/text.h"

#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QScopeGuard>
#include <algorithm>
#include <atomic>
#include <map>
#include <vector>

namespace vendrel::server {

namespace {

// Default failure texts of the methods whose result element 0 is their message.
// Methods whose element 0 carries something else (a code, an outcome, a role text)
// are refused with the empty text.
QString defaultFailureText(int dispid)
{
    switch (dispid) {
    case AA_Insert1:
    case AA_Update1:
    case AA_Insert2:
    case AA_MutliTB:
    case AA_EditBill:
    case AA_EditBillDoc:
    case DP_EditBill2:
    case AA_ColConfig:
    case XT_Authority2: return QStringLiteral("保存失败！");
    case AA_Delete1:
    case AA_Tree1: return QStringLiteral("删除失败！");
    case XT_Authority1: return QStringLiteral("复制失败！");
    case OA_OPnotice: return QStringLiteral("发送消息失败！");
    case OA_Checkingin: return QStringLiteral("考勤签到失败！");
    case ISRP_Charge: return QStringLiteral("结算失败！");
    case AC_EditBill: return QStringLiteral("审核失败！");
    default: return QString();
    }
}

// Per-server state of the login stages.
struct LoginState {
    QString home;
    LoginThrottle throttle;
    std::mutex agentsMutex;
    QHash<QString, quint64> agents; // account-set database -> the session of its newest SMS agent
    QHash<QString, QHash<qint64, quint64>> claims; // account-set database -> smsid -> the session that took it
    // The discount approvals of the open logins (loginApprovalsKey -> approvalKey ->
    // list): the client makes a new connection for every unlock and reconnect, and the
    // approvals given for the windows it keeps open go on with the login.
    std::mutex approvalsMutex;
    QHash<QString, QVariantMap> approvals;
};

// Counts the login records closed (loginRecordClosed), by every server of the process:
// a connection bound under a token looks its record up again when the count moved
// since it last looked. One count for all keeps the check of a call free of locks; a
// record closed by another server costs a look-up, never a wrong answer.
std::atomic<quint64> g_loginsClosed{0};

std::mutex g_statesMutex;
std::map<const AppServer *, std::unique_ptr<LoginState>> g_states;

LoginState &stateOf(AppServer &app)
{
    std::lock_guard lock(g_statesMutex);
    auto &slot = g_states[&app];
    // A server made at the address of one that is gone starts afresh.
    if (!slot || slot->home != app.options().home) {
        slot = std::make_unique<LoginState>();
        slot->home = app.options().home;
    }
    return *slot;
}

// The login dialog's operator list before the operator login: staff who may log in,
// id and name only, whatever condition the client sent.
std::optional<qint32> preLoginQuery(Session &s, int dispid, QVariantList &args)
{
    if (dispid != AA_Query || s.stage != Session::Stage::AccountOpen || s.badConnectionPassword || !s.hasAccount())
        return std::nullopt;
    if (args.size() != 2 || args[0].typeId() != QMetaType::QVariantList)
        return std::nullopt;
    const QVariantList req = args[0].toList();
    bool ok = false;
    const qint64 paged = wholeNumber(req.value(0).toString().trimmed(), &ok);
    if (!ok || req.value(2).toString().trimmed().toInt() != kLoginStaffQuery)
        return std::nullopt;
    Result res(2);
    s.queryClt = {};
    qint32 status = S_OK_;
    try {
        s.queryClt = s.account().query(QStringLiteral("select staffid, name from aa_staff where coalesce(loginflag,0)<>0 "
                                                      "and coalesce(useflag,0)=0 order by staffid"));
        if (paged != 0) {
            res.set(0, 1);
            res.set(1, qint64(s.queryClt.rows.size()));
        }
    } catch (const std::exception &e) {
        const auto *dbe = dynamic_cast<const db::DbError *>(&e);
        s.app.errorLog().write(10002, dbe ? dbe->text() : QString::fromUtf8(e.what()),
                               QStringLiteral("\t标准信息：%1-%2").arg(0).arg(kLoginStaffQuery));
        status = E_FAIL_;
    }
    args[1] = res.toVariant();
    return status;
}

// Whether the operator bound to the session has left, may no longer log in or was
// deleted since he logged in (read again after each change of rights or logins).
bool operatorBarred(Session &s)
{
    try {
        return tables::operatorOf(&s, s.account()).barred;
    } catch (const std::exception &) {
        // His database cannot be read now: the call goes on to meet the same failure in
        // its own work, which answers and logs it; it grants nothing, since every right
        // it checks is read from that database too.
        return false;
    }
}

const QString kLoginsClosedSeenKey = QStringLiteral("login.closedSeen");
// The count no connection has seen: its login record is looked up at its next call.
constexpr quint64 kLoginNotLookedUp = ~quint64(0);

// Whether the login the session's operator works under was ended by his logout or a
// change of operator, sent on another connection: his token then names no login, and
// the connection holds none. Looked up in the system database at the operator's first
// call and then only when some login was ended so since the session last looked.
bool loginEnded(Session &s)
{
    const quint64 closed = g_loginsClosed.load();
    const auto seen = s.values.constFind(kLoginsClosedSeenKey);
    if (seen == s.values.constEnd() || seen->toULongLong() == closed)
        return false;
    const QString token = sessionLoginToken(s);
    if (token.isEmpty()) {
        s.values.insert(kLoginsClosedSeenKey, closed);
        return false;
    }
    try {
        // His newest record under the token: a logout time is his logout's or a change's.
        // (A record the server's start or the administration ended has none: it leaves
        // the connection as it was.)
        const RowPacket last =
            s.app.system().query(QStringLiteral("select logouttime from xt_log where guid=? and sysinfoid=? and "
                                                "staffid=? order by logid desc"),
                                 {token, s.accountId(), s.operatorId}, 1);
        if (last.rows.isEmpty() || last.rows[0][0].isNull()) {
            s.values.insert(kLoginsClosedSeenKey, closed);
            return false;
        }
    } catch (const std::exception &) {
        // The system database cannot be read now: looked up again at the next call.
        return false;
    }
    dropOperator(s);
    return true;
}

// What the connection of a barred operator still serves: the liveness probe and the
// login calls, through which he logs out or another operator logs in.
bool servedWhileBarred(int dispid)
{
    return dispid == AA_CheckConn || dispid == XT_LoginSrv || dispid == XT_LoginAccount || dispid == XT_LoginOP;
}

} // namespace

// ---------------------------------------------------------------- admission

std::optional<QString> admitCall(Session &s, int dispid)
{
    if (dispid == XT_CheckSrvState)
        return std::nullopt;
    if (s.badConnectionPassword)
        return defaultFailureText(dispid);
    if (s.stage == Session::Stage::OperatorIn) {
        if (!servedWhileBarred(dispid) && (loginEnded(s) || operatorBarred(s)))
            return defaultFailureText(dispid);
        return std::nullopt;
    }
    if (s.stage == Session::Stage::AgentIn) {
        // The agent's key opens the queue actions only (OA_Mysms checks which).
        if (dispid == AA_CheckConn || dispid == OA_Mysms)
            return std::nullopt;
        return defaultFailureText(dispid);
    }
    switch (dispid) {
    case AA_CheckConn: return std::nullopt;
    case XT_LoginSrv:
    case XT_LoginAccount:
    case XT_LoginOP:
        if (s.stage != Session::Stage::Connected)
            return std::nullopt;
        break;
    default: break;
    }
    return defaultFailureText(dispid);
}

void installLoginAdmission(Dispatcher &d)
{
    d.setAdmission([](Session &s, int dispid) { return admitCall(s, dispid); });
    d.setInterception(preLoginQuery);
}

// ---------------------------------------------------------------- repeated failures

bool FailureTable::forgotten(const Entry &e, qint64 now) const
{
    return e.until <= now && now - e.lastFailure >= m_p.forgetMs;
}

qint64 FailureTable::blockedFor(const QString &key, qint64 now) const
{
    auto it = m_entries.constFind(key);
    return it == m_entries.constEnd() ? 0 : std::max<qint64>(0, it->until - now);
}

int FailureTable::failures(const QString &key, qint64 now) const
{
    auto it = m_entries.constFind(key);
    return it == m_entries.constEnd() || forgotten(*it, now) ? 0 : it->failures;
}

qint64 FailureTable::startCheck(const QString &key, qint64 now)
{
    // Past its block a key has one check, whose failure blocks it again.
    int &underWay = m_checks[key];
    if (underWay >= std::max(1, m_p.freeFailures - failures(key, now))) {
        if (underWay == 0)
            m_checks.remove(key);
        return std::max<qint64>(1, m_p.firstBlockMs);
    }
    ++underWay;
    return 0;
}

void FailureTable::endCheck(const QString &key)
{
    auto it = m_checks.find(key);
    if (it != m_checks.end() && --*it <= 0)
        m_checks.erase(it);
}

bool FailureTable::tellRefusal(const QString &key, qint64 now, qint64 refusedForMs)
{
    if (const auto it = m_told.constFind(key); it != m_told.constEnd() && *it > now)
        return false;
    if (m_told.size() >= m_p.capacity && !m_told.contains(key)) {
        m_told.removeIf([now](const auto &told) { return told.value() <= now; });
        if (m_told.size() >= m_p.capacity)
            m_told.clear(); // a flood of keys: at worst one more line for each
    }
    m_told.insert(key, now + std::max<qint64>(1, refusedForMs));
    return true;
}

int FailureTable::failed(const QString &key, qint64 now)
{
    auto it = m_entries.find(key);
    if (it == m_entries.end()) {
        if (m_entries.size() >= m_p.capacity)
            makeRoom(now);
        it = m_entries.insert(key, Entry{});
    } else if (forgotten(*it, now)) {
        *it = Entry{};
    }
    Entry &e = *it;
    ++e.failures;
    e.lastFailure = now;
    if (e.failures >= m_p.freeFailures) {
        const int doublings = std::min(e.failures - m_p.freeFailures, 30);
        e.until = now + std::min(m_p.firstBlockMs << doublings, m_p.maxBlockMs);
    }
    return e.failures;
}

void FailureTable::makeRoom(qint64 now)
{
    for (auto it = m_entries.begin(); it != m_entries.end();)
        it = forgotten(*it, now) ? m_entries.erase(it) : std::next(it);
    // Down to nine tenths, so that a flood of new keys sorts the table once per
    // tenth of its size; unblocked keys go first, oldest failure first.
    const qsizetype keep = std::max<qsizetype>(1, m_p.capacity * 9 / 10);
    if (m_entries.size() < m_p.capacity)
        return;
    struct Victim {
        bool blocked;
        qint64 lastFailure;
        QString key;
    };
    std::vector<Victim> all;
    all.reserve(size_t(m_entries.size()));
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        all.push_back({it->until > now, it->lastFailure, it.key()});
    std::sort(all.begin(), all.end(), [](const Victim &a, const Victim &b) {
        return a.blocked != b.blocked ? !a.blocked : a.lastFailure < b.lastFailure;
    });
    for (const Victim &v : all) {
        if (m_entries.size() <= keep)
            break;
        m_entries.remove(v.key);
    }
}

namespace {
QString operatorKey(const QString &accountSet, qint64 staffId)
{
    return accountSet + QLatin1Char('|') + QString::number(staffId);
}
QString pairKey(const QString &accountSet, qint64 staffId, const QString &peer)
{
    return operatorKey(accountSet, staffId) + QLatin1Char('|') + throttleAddress(peer);
}
} // namespace

LoginThrottle::LoginThrottle() : LoginThrottle(Limits{}) {}

LoginThrottle::LoginThrottle(const Limits &limits)
    : m_pairs(limits.pairs), m_operators(limits.operators), m_addresses(limits.addresses), m_resumes(limits.resumes),
      m_unknownTold(limits.pairs), m_accountLoginTold(FailurePolicy{}), m_unknownQuietMs(limits.pairs.maxBlockMs)
{
}

qint64 LoginThrottle::delayFor(int failures)
{
    if (failures <= kFreeFailures)
        return 0;
    return std::min(kFirstDelayMs << std::min(failures - kFreeFailures - 1, 20), kMaxDelayMs);
}

LoginThrottle::Verdict LoginThrottle::beforeOperatorCheck(const QString &accountSet, qint64 staffId,
                                                          const QString &peer, qint64 now)
{
    std::lock_guard lock(m_mutex);
    Verdict v;
    const QString key = pairKey(accountSet, staffId, peer);
    v.refusedForMs = m_pairs.blockedFor(key, now);
    if (!v.refused()) {
        v.refusedForMs = m_pairs.startCheck(key, now);
        v.busy = v.refused();
    }
    if (v.refused())
        v.tell = m_pairs.tellRefusal(key, now, v.refusedForMs);
    else
        v.delayMs = delayFor(m_operators.failures(operatorKey(accountSet, staffId), now));
    return v;
}

void LoginThrottle::operatorCheckEnded(const QString &accountSet, qint64 staffId, const QString &peer)
{
    std::lock_guard lock(m_mutex);
    m_pairs.endCheck(pairKey(accountSet, staffId, peer));
}

qint64 LoginThrottle::operatorFailed(const QString &accountSet, qint64 staffId, const QString &peer, qint64 now)
{
    std::lock_guard lock(m_mutex);
    m_pairs.failed(pairKey(accountSet, staffId, peer), now);
    return delayFor(m_operators.failed(operatorKey(accountSet, staffId), now));
}

void LoginThrottle::operatorPassed(const QString &accountSet, qint64 staffId, const QString &peer)
{
    // Only the pair: the failures from elsewhere keep slowing the guesser down.
    std::lock_guard lock(m_mutex);
    m_pairs.clear(pairKey(accountSet, staffId, peer));
}

LoginThrottle::Verdict LoginThrottle::beforeResume(const QString &peer, qint64 now)
{
    std::lock_guard lock(m_mutex);
    const QString key = throttleAddress(peer);
    Verdict v{m_resumes.blockedFor(key, now), 0};
    if (!v.refused()) {
        v.refusedForMs = m_resumes.startCheck(key, now);
        v.busy = v.refused();
    }
    if (v.refused())
        v.tell = m_resumes.tellRefusal(key, now, v.refusedForMs);
    return v;
}

void LoginThrottle::resumeCheckEnded(const QString &peer)
{
    std::lock_guard lock(m_mutex);
    m_resumes.endCheck(throttleAddress(peer));
}

void LoginThrottle::resumeFailed(const QString &peer, qint64 now)
{
    std::lock_guard lock(m_mutex);
    m_resumes.failed(throttleAddress(peer), now);
}

void LoginThrottle::resumePassed(const QString &peer)
{
    std::lock_guard lock(m_mutex);
    m_resumes.clear(throttleAddress(peer));
}

bool LoginThrottle::tellUnknownOperatorRefusal(const QString &peer, qint64 now)
{
    std::lock_guard lock(m_mutex);
    return m_unknownTold.tellRefusal(throttleAddress(peer), now, m_unknownQuietMs);
}

bool LoginThrottle::tellAccountLoginFailure(const QString &key, qint64 now)
{
    std::lock_guard lock(m_mutex);
    return m_accountLoginTold.tellRefusal(key, now, kAccountLoginQuietMs);
}

qint64 LoginThrottle::connectionPasswordFailed(const QString &peer, qint64 now)
{
    std::lock_guard lock(m_mutex);
    return delayFor(m_addresses.failed(throttleAddress(peer), now));
}

void LoginThrottle::connectionPasswordPassed(const QString &peer)
{
    std::lock_guard lock(m_mutex);
    m_addresses.clear(throttleAddress(peer));
}

QString throttleAddress(const QString &peer)
{
    const QHostAddress a(peer);
    if (a.isNull())
        return peer;
    bool v4 = false;
    const quint32 ip4 = a.toIPv4Address(&v4);
    if (v4)
        return QHostAddress(ip4).toString();
    Q_IPV6ADDR ip6 = a.toIPv6Address();
    for (int i = 8; i < 16; ++i)
        ip6[i] = 0;
    return QHostAddress(ip6).toString() + QStringLiteral("/64");
}

LoginThrottle &loginThrottle(AppServer &app) { return stateOf(app).throttle; }

void countFailedCheck(Session &s)
{
    if (++s.loginFailures >= kFailuresPerConnection)
        s.closeAfterAnswer = true;
}

QString tooManyFailuresText(qint64 retryAfterMs) { return refusedCheckText(retryAfterMs, false); }

QString refusedCheckText(qint64 retryAfterMs, bool busy)
{
    const qint64 secs = std::max<qint64>(1, (retryAfterMs + 999) / 1000);
    return (busy ? QStringLiteral("登录请求过多，请%1秒后再试！") : QStringLiteral("登录失败次数过多，请%1秒后再试！"))
        .arg(secs);
}

bool isLoopback(const Session &s)
{
    const QHostAddress a(s.peerAddress);
    if (a.isLoopback())
        return true;
    // An IPv4 loopback address seen through an IPv6 socket.
    bool ok = false;
    const QHostAddress v4(a.toIPv4Address(&ok));
    return ok && v4.isLoopback();
}

// ---------------------------------------------------------------- operators and rights

OperatorRights buildRightsTexts(db::Connection &acc, qint64 staffId)
{
    OperatorRights r;
    const RowPacket groups = acc.query(QStringLiteral("select b.authorityid, b.name, b.sysflag from aa_staffauthority a "
                                                      "join xt_authority b on b.authorityid=a.authorityid "
                                                      "where a.staffid=? order by a.staffauthorityid"),
                                       {staffId});
    QStringList names;
    for (int i = 0; i < groups.rows.size(); ++i) {
        if (groups.value(i, QStringLiteral("sysflag")).toInt() == 1)
            r.administrator = true;
        else
            names << groups.value(i, QStringLiteral("name")).toString();
    }
    if (r.administrator) {
        r.role = kAdministratorRole;
        return r;
    }
    r.role = names.join(QLatin1Char('/'));
    const RowPacket codes = acc.query(QStringLiteral("select c.tablecode from aa_staffauthority a "
                                                     "join xt_authority b on b.authorityid=a.authorityid "
                                                     "join xt_authoritydetail c on c.authorityid=a.authorityid "
                                                     "where a.staffid=? order by a.staffauthorityid, c.authoritydetailid"),
                                      {staffId});
    QStringList list;
    for (const auto &row : codes.rows)
        list << row.value(0).toString();
    r.codes = list.join(QLatin1Char('-'));
    return r;
}

void dropDeletedGroupRows(db::Connection &acc)
{
    for (const char *table : {"xt_authoritydetail", "aa_staffauthority"})
        acc.exec(QStringLiteral("delete from %1 where not exists (select 1 from xt_authority g "
                                "where g.authorityid = %1.authorityid)")
                     .arg(QLatin1String(table)));
}

bool anyAdministrator(db::Connection &acc)
{
    return acc.scalar(QStringLiteral("select count(*) from aa_staff a join aa_staffauthority b on b.staffid=a.staffid "
                                     "join xt_authority c on c.authorityid=b.authorityid where c.sysflag=1"))
               .toLongLong()
           > 0;
}

bool mayLogIn(db::Connection &acc, qint64 staffId)
{
    return acc.scalar(QStringLiteral("select count(*) from aa_staff where staffid=? and coalesce(useflag,0)=0 "
                                     "and coalesce(loginflag,0)<>0"),
                      {staffId})
               .toLongLong() > 0;
}

bool administratorBootstrapOpen(db::Connection &acc)
{
    return acc.scalar(QStringLiteral("select count(*) from xt_adminbootstrap where state=1")).toLongLong() > 0;
}

void closeAdministratorBootstrap(db::Connection &acc)
{
    acc.exec(QStringLiteral("update xt_adminbootstrap set state=0 where state<>0"));
}

PasswordCheck checkOperatorLogin(Session &s, qint64 staffId, const QString &typed, int logCode)
{
    LoginThrottle &throttle = loginThrottle(s.app);
    const QString set = s.accountDbName();
    const qint64 now = s.app.clock().steadyMs();
    PasswordCheck out;
    const LoginThrottle::Verdict v = throttle.beforeOperatorCheck(set, staffId, s.peerAddress, now);
    if (v.refused()) {
        out.outcome = PasswordCheck::Outcome::TooManyFailures;
        out.retryAfterMs = v.refusedForMs;
        out.busy = v.busy;
        countFailedCheck(s);
        if (v.tell && (mayLogIn(s.account(), staffId) || throttle.tellUnknownOperatorRefusal(s.peerAddress, now)))
            s.app.errorLog().write(logCode,
                                   QStringLiteral("login refused %1: operator %2 of account set %3 from %4, for %5 ms "
                                                  "more")
                                       .arg(v.busy ? QStringLiteral("while other checks are under way")
                                                   : QStringLiteral("after repeated failures"))
                                       .arg(staffId)
                                       .arg(set, s.peerAddress.left(64))
                                       .arg(v.refusedForMs));
        return out;
    }
    const auto underWay = qScopeGuard([&] { throttle.operatorCheckEnded(set, staffId, s.peerAddress); });
    db::Connection &acc = s.account();
    const RowPacket row =
        acc.query(QStringLiteral("select loginpwd, case when loginpwd is null then 1 else 0 end as nopwd "
                                 "from aa_staff where staffid=? and coalesce(useflag,0)=0 "
                                 "and coalesce(loginflag,0)<>0"),
                  {staffId});
    bool accepted = false;
    if (row.rows.isEmpty()) {
        // No such operator, or one who may not log in: the same time and answer as a
        // wrong password.
        passwords::verifyDummy(typed);
    } else {
        const QVariant stored = row.rows[0][1].toInt() == 1 ? QVariant() : QVariant(row.rows[0][0].toString());
        const passwords::Verdict pv = passwords::verify(stored, typed);
        accepted = pv.ok;
        if (accepted && pv.noPassword && !isLoopback(s) && buildRightsTexts(acc, staffId).administrator)
            accepted = false;
        if (accepted && pv.needsRehash)
            acc.exec(QStringLiteral("update aa_staff set loginpwd=? where staffid=? and loginpwd=?"),
                     {passwords::hash(typed), staffId, stored});
    }
    if (!accepted) {
        s.answerDelayMs = std::max(v.delayMs, throttle.operatorFailed(set, staffId, s.peerAddress, now));
        countFailedCheck(s);
        return out;
    }
    s.answerDelayMs = v.delayMs;
    throttle.operatorPassed(set, staffId, s.peerAddress);
    out.outcome = PasswordCheck::Outcome::Accepted;
    return out;
}

// ---------------------------------------------------------------- the last administrator

qint64 activeAdministrators(db::Connection &acc)
{
    return acc
        .scalar(QStringLiteral("select count(distinct a.staffid) from aa_staff a "
                               "join aa_staffauthority b on b.staffid=a.staffid "
                               "join xt_authority c on c.authorityid=b.authorityid "
                               "where c.sysflag=1 and coalesce(a.useflag,0)=0 and coalesce(a.loginflag,0)<>0"))
        .toLongLong();
}

namespace {
const QString kTokenKey = QStringLiteral("login.token");
const QString kApprovalKey = QStringLiteral("login.discountApproval");
constexpr ApprovalPurpose kPurposes[] = {ApprovalPurpose::LowestDiscount, ApprovalPurpose::BelowMinimumPrice,
                                         ApprovalPurpose::Reprint};
QString approvalKey(ApprovalPurpose p) { return kApprovalKey + QLatin1Char(':') + QString::number(int(p)); }
void dropApprovals(Session &s)
{
    for (ApprovalPurpose p : kPurposes)
        s.values.remove(approvalKey(p));
}
} // namespace

namespace {
// The rows a read left for the providers were read in the operator's scope: no other
// operator's to fetch.
void dropProvidedRows(Session &s)
{
    s.queryClt = RowPacket();
    s.querySrv = RowPacket();
}
} // namespace

void bindOperator(Session &s, qint64 staffId, const QString &name, bool administrator, const QString &loginToken,
                  quint64 readAt)
{
    if (s.operatorId != staffId)
        dropProvidedRows(s);
    s.stage = Session::Stage::OperatorIn;
    s.operatorId = staffId;
    s.operatorName = name;
    s.isAdministrator = administrator;
    s.rightsGeneration = readAt != 0 ? readAt : tables::rightsGeneration();
    s.values.insert(kTokenKey, loginToken);
    // Looked up at his first call: a record closed while the login ran is found too.
    s.values.insert(kLoginsClosedSeenKey, kLoginNotLookedUp);
    dropApprovals(s);
    s.app.setLoggedIn(&s, s.accountDbName(), name);
}

namespace {
void forgetLoginApprovals(Session &s);
} // namespace

void dropOperator(Session &s)
{
    forgetLoginApprovals(s);
    if (s.stage == Session::Stage::OperatorIn || s.stage == Session::Stage::AgentIn)
        s.stage = s.hasAccount() ? Session::Stage::AccountOpen : Session::Stage::PasswordChecked;
    s.operatorId = -1;
    s.operatorName.clear();
    s.isAdministrator = false;
    s.values.remove(kTokenKey);
    s.values.remove(kLoginsClosedSeenKey);
    dropApprovals(s);
    dropProvidedRows(s);
    s.app.clearLoggedIn(&s);
}

void bindSmsAgent(Session &s)
{
    dropOperator(s);
    s.stage = Session::Stage::AgentIn;
    LoginState &st = stateOf(s.app);
    std::lock_guard lock(st.agentsMutex);
    st.agents.insert(s.accountDbName(), s.id);
}

bool isNewestSmsAgent(const Session &s)
{
    if (s.stage != Session::Stage::AgentIn)
        return false;
    LoginState &st = stateOf(s.app);
    std::lock_guard lock(st.agentsMutex);
    const auto it = st.agents.constFind(s.accountDbName());
    return it != st.agents.constEnd() && *it == s.id;
}

void noteSmsClaim(const Session &s, qint64 smsId)
{
    LoginState &st = stateOf(s.app);
    std::lock_guard lock(st.agentsMutex);
    st.claims[s.accountDbName()].insert(smsId, s.id);
}

void forgetSmsClaim(const Session &s, qint64 smsId)
{
    LoginState &st = stateOf(s.app);
    std::lock_guard lock(st.agentsMutex);
    const auto set = st.claims.find(s.accountDbName());
    if (set != st.claims.end())
        set->remove(smsId);
}

bool claimedByNewestSmsAgent(const Session &s, qint64 smsId)
{
    LoginState &st = stateOf(s.app);
    std::lock_guard lock(st.agentsMutex);
    const auto newest = st.agents.constFind(s.accountDbName());
    const auto set = st.claims.constFind(s.accountDbName());
    return newest != st.agents.constEnd() && set != st.claims.constEnd() && set->value(smsId) == *newest;
}

QString sessionLoginToken(const Session &s) { return s.values.value(kTokenKey).toString(); }

void loginRecordClosed(AppServer &) { ++g_loginsClosed; }

qint64 actingOperator(const Session &s) { return s.stage == Session::Stage::OperatorIn ? s.operatorId : -1; }

// ---------------------------------------------------------------- discount approvals

ApprovalPurpose approvalPurposeOfMode(int dialogMode)
{
    switch (dialogMode) {
    case 3: return ApprovalPurpose::Reprint;
    case 4: return ApprovalPurpose::BelowMinimumPrice;
    default: return ApprovalPurpose::LowestDiscount;
    }
}

bool DiscountApproval::holds(const QString &rightCode) const
{
    return administrator || rightCodes.split(QLatin1Char('-')).contains(rightCode);
}

namespace {

// The session keeps at most this many approvals of one purpose, the oldest given up
// first: enough for every sales window an operator keeps open, few enough that a client
// proving an authoriser over and over holds no growing list.
constexpr qsizetype kMostApprovals = 8;

// Who proved himself and when: what he lends is read when the approval is taken.
QVariantMap approvalEntry(const DiscountApproval &a)
{
    return {{QStringLiteral("id"), a.authoriserId}, {QStringLiteral("at"), a.at}};
}

bool stillValid(const QVariantMap &entry, const QDateTime &now)
{
    const QDateTime at = entry.value(QStringLiteral("at")).toDateTime();
    return at.isValid() && at.secsTo(now) <= kApprovalValiditySecs;
}

// The approvals of a list that still hold, oldest proof first.
QVariantList validApprovals(const QVariantList &stored, const QDateTime &now)
{
    QVariantList out;
    for (const QVariant &v : stored)
        if (stillValid(v.toMap(), now))
            out << v;
    std::stable_sort(out.begin(), out.end(), [](const QVariant &a, const QVariant &b) {
        return a.toMap().value(QStringLiteral("at")).toDateTime() < b.toMap().value(QStringLiteral("at")).toDateTime();
    });
    return out;
}

// Where an operator's approvals are kept beyond his connection: his login (account set,
// login token, operator). Empty for a session without a login record, whose approvals
// stay in the session.
QString loginApprovalsKey(const Session &s)
{
    const QString token = sessionLoginToken(s);
    if (s.stage != Session::Stage::OperatorIn || s.operatorId < 0 || token.isEmpty())
        return {};
    return s.accountDbName() + QLatin1Char('\n') + token + QLatin1Char('\n') + QString::number(s.operatorId);
}

void forgetLoginApprovals(Session &s)
{
    const QString key = loginApprovalsKey(s);
    if (key.isEmpty())
        return;
    LoginState &st = stateOf(s.app);
    std::lock_guard lock(st.approvalsMutex);
    st.approvals.remove(key);
}

// The logins' lists that hold no approval still valid go (logins that ended without
// their logout).
void forgetStaleApprovals(LoginState &st, const QDateTime &now)
{
    for (auto it = st.approvals.begin(); it != st.approvals.end();) {
        bool live = false;
        for (const QVariant &list : std::as_const(*it))
            live = live || !validApprovals(list.toList(), now).isEmpty();
        it = live ? std::next(it) : st.approvals.erase(it);
    }
}

// The approvals of the purpose that still hold, oldest first, changed by change as one
// step where the session keeps them: with its login (whichever of its connections
// asks), else in the session.
template <typename Change> auto changeApprovals(Session &s, ApprovalPurpose purpose, Change change)
{
    const QString name = approvalKey(purpose);
    const QString key = loginApprovalsKey(s);
    const QDateTime now = s.app.clock().now();
    const auto keep = [](QVariantList &list) {
        while (list.size() > kMostApprovals)
            list.removeFirst();
    };
    if (key.isEmpty()) {
        QVariantList list = validApprovals(s.values.value(name).toList(), now);
        auto r = change(list);
        keep(list);
        if (list.isEmpty())
            s.values.remove(name);
        else
            s.values.insert(name, list);
        return r;
    }
    LoginState &st = stateOf(s.app);
    std::lock_guard lock(st.approvalsMutex);
    forgetStaleApprovals(st, now);
    QVariantMap &kept = st.approvals[key];
    QVariantList list = validApprovals(kept.value(name).toList(), now);
    auto r = change(list);
    keep(list);
    if (list.isEmpty())
        kept.remove(name);
    else
        kept.insert(name, list);
    if (kept.isEmpty())
        st.approvals.remove(key);
    return r;
}

} // namespace

void recordDiscountApproval(Session &s, const DiscountApproval &a)
{
    changeApprovals(s, a.purpose, [&](QVariantList &list) {
        list << approvalEntry(a);
        return true;
    });
}

std::optional<DiscountApproval> takeDiscountApproval(Session &s, qint64 authoriserId, ApprovalPurpose purpose)
{
    // Stale approvals go, whoever's they are; the authoriser's oldest proof serves this
    // save alone, and the proofs of other windows' authorisers stay for their saves.
    const std::optional<QVariantMap> taken = changeApprovals(s, purpose, [&](QVariantList &list) {
        const auto it = std::find_if(list.begin(), list.end(), [authoriserId](const QVariant &v) {
            return v.toMap().value(QStringLiteral("id")).toLongLong() == authoriserId;
        });
        if (it == list.end())
            return std::optional<QVariantMap>();
        const QVariantMap m = it->toMap();
        list.erase(it); // single use, whatever the outcome
        return std::optional<QVariantMap>(m);
    });
    if (!taken)
        return std::nullopt;
    const QVariantMap &m = *taken;
    DiscountApproval a;
    a.authoriserId = authoriserId;
    a.at = m.value(QStringLiteral("at")).toDateTime();
    a.purpose = purpose;
    // He lends what he may do now, not what he might when he proved himself: one who has
    // left, may no longer log in or was deleted since lends nothing (no discount of a
    // staff row that is gone), and a right taken from him since is not lent.
    db::Connection &acc = s.account();
    if (!mayLogIn(acc, a.authoriserId))
        return std::nullopt;
    const OperatorRights now = buildRightsTexts(acc, a.authoriserId);
    a.roleText = now.role;
    a.rightCodes = now.codes;
    a.administrator = now.administrator;
    return a;
}

qint64 approvalAuthoriser(const Session &s, ApprovalPurpose purpose)
{
    QVariant stored;
    if (const QString key = loginApprovalsKey(s); key.isEmpty()) {
        stored = s.values.value(approvalKey(purpose));
    } else {
        LoginState &st = stateOf(s.app);
        std::lock_guard lock(st.approvalsMutex);
        stored = st.approvals.value(key).value(approvalKey(purpose));
    }
    const QVariantList list = validApprovals(stored.toList(), s.app.clock().now());
    return list.isEmpty() ? -1 : list.last().toMap().value(QStringLiteral("id")).toLongLong();
}

} // namespace vendrel::server
