#include "admission.h"

#include "appserver.h"
#include "dispatcher.h"
#include "frame.h"
#include "passwords.h"

#include <QDateTime>
#include <QHostAddress>
#include <map>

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
    FailureThrottle throttle;
};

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
    const int paged = req.value(0).toString().trimmed().toInt(&ok);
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

} // namespace

// ---------------------------------------------------------------- admission

std::optional<QString> admitCall(const Session &s, int dispid)
{
    if (dispid == XT_CheckSrvState)
        return std::nullopt;
    if (s.badConnectionPassword)
        return defaultFailureText(dispid);
    if (s.stage == Session::Stage::OperatorIn)
        return std::nullopt;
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

qint64 FailureThrottle::now() const { return m_now ? m_now() : QDateTime::currentMSecsSinceEpoch(); }

bool FailureThrottle::blocked(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_entries.constFind(key);
    return it != m_entries.constEnd() && it->until > now();
}

void FailureThrottle::failed(const QString &key)
{
    std::lock_guard lock(m_mutex);
    if (m_entries.size() > 100000)
        m_entries.clear(); // bounded memory under a flood of distinct keys
    Entry &e = m_entries[key];
    ++e.failures;
    if (e.failures >= kFreeFailures) {
        const int extra = std::min(e.failures - kFreeFailures, 20);
        e.until = now() + std::min(kFirstBlockMs << extra, kMaxBlockMs);
    }
}

void FailureThrottle::succeeded(const QString &key)
{
    std::lock_guard lock(m_mutex);
    m_entries.remove(key);
}

FailureThrottle &loginThrottle(AppServer &app) { return stateOf(app).throttle; }

QString operatorKey(const Session &s, qint64 staffId)
{
    return QStringLiteral("op:%1:%2").arg(s.accountDbName()).arg(staffId);
}

QString peerKey(const Session &s) { return QStringLiteral("peer:") + s.peerAddress; }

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
                                                     "join xt_authoritydetail c on c.authorityid=a.authorityid "
                                                     "where a.staffid=? order by a.staffauthorityid, c.authoritydetailid"),
                                      {staffId});
    QStringList list;
    for (const auto &row : codes.rows)
        list << row.value(0).toString();
    r.codes = list.join(QLatin1Char('-'));
    return r;
}

bool anyAdministrator(db::Connection &acc)
{
    return acc.scalar(QStringLiteral("select count(*) from aa_staff a join aa_staffauthority b on b.staffid=a.staffid "
                                     "join xt_authority c on c.authorityid=b.authorityid where c.sysflag=1"))
               .toLongLong()
           > 0;
}

bool checkOperatorPassword(Session &s, qint64 staffId, const QString &typed)
{
    FailureThrottle &throttle = loginThrottle(s.app);
    const QString opKey = operatorKey(s, staffId);
    const QString pKey = peerKey(s);
    if (throttle.blocked(opKey) || throttle.blocked(pKey))
        return false;
    db::Connection &acc = s.account();
    const RowPacket row = acc.query(QStringLiteral("select loginpwd, case when loginpwd is null then 1 else 0 end "
                                                   "as nopwd from aa_staff where staffid=?"),
                                    {staffId});
    bool accepted = false;
    if (row.rows.isEmpty()) {
        passwords::verifyDummy(typed);
    } else {
        const QVariant stored = row.rows[0][1].toInt() == 1 ? QVariant() : QVariant(row.rows[0][0].toString());
        const passwords::Verdict v = passwords::verify(stored, typed);
        accepted = v.ok;
        if (accepted && v.noPassword && !isLoopback(s) && buildRightsTexts(acc, staffId).administrator)
            accepted = false;
        if (accepted && v.needsRehash)
            acc.exec(QStringLiteral("update aa_staff set loginpwd=? where staffid=? and loginpwd=?"),
                     {passwords::hash(typed), staffId, stored});
    }
    if (!accepted) {
        throttle.failed(opKey);
        throttle.failed(pKey);
        return false;
    }
    throttle.succeeded(opKey);
    throttle.succeeded(pKey);
    return true;
}

namespace {
const QString kTokenKey = QStringLiteral("login.token");
const QString kApprovalKey = QStringLiteral("login.discountApproval");
} // namespace

void bindOperator(Session &s, qint64 staffId, const QString &name, bool administrator, const QString &loginToken)
{
    s.stage = Session::Stage::OperatorIn;
    s.operatorId = staffId;
    s.operatorName = name;
    s.isAdministrator = administrator;
    s.values.insert(kTokenKey, loginToken);
    s.values.remove(kApprovalKey);
}

void dropOperator(Session &s)
{
    if (s.stage == Session::Stage::OperatorIn)
        s.stage = s.hasAccount() ? Session::Stage::AccountOpen : Session::Stage::PasswordChecked;
    s.operatorId = -1;
    s.operatorName.clear();
    s.isAdministrator = false;
    s.values.remove(kTokenKey);
    s.values.remove(kApprovalKey);
}

QString sessionLoginToken(const Session &s) { return s.values.value(kTokenKey).toString(); }

qint64 actingOperator(const Session &s) { return s.stage == Session::Stage::OperatorIn ? s.operatorId : -1; }

// ---------------------------------------------------------------- discount approvals

bool DiscountApproval::holds(const QString &rightCode) const
{
    return administrator || rightCodes.split(QLatin1Char('-')).contains(rightCode);
}

void recordDiscountApproval(Session &s, const DiscountApproval &a)
{
    QVariantMap m;
    m.insert(QStringLiteral("id"), a.authoriserId);
    m.insert(QStringLiteral("role"), a.roleText);
    m.insert(QStringLiteral("codes"), a.rightCodes);
    m.insert(QStringLiteral("admin"), a.administrator);
    m.insert(QStringLiteral("at"), a.at);
    s.values.insert(kApprovalKey, m);
}

std::optional<DiscountApproval> takeDiscountApproval(Session &s, qint64 authoriserId)
{
    auto it = s.values.find(kApprovalKey);
    if (it == s.values.end())
        return std::nullopt;
    const QVariantMap m = it->toMap();
    DiscountApproval a;
    a.authoriserId = m.value(QStringLiteral("id")).toLongLong();
    a.roleText = m.value(QStringLiteral("role")).toString();
    a.rightCodes = m.value(QStringLiteral("codes")).toString();
    a.administrator = m.value(QStringLiteral("admin")).toBool();
    a.at = m.value(QStringLiteral("at")).toDateTime();
    s.values.erase(it); // single use, whatever the outcome
    if (a.authoriserId != authoriserId)
        return std::nullopt;
    if (!a.at.isValid() || a.at.secsTo(QDateTime::currentDateTime()) > kApprovalValiditySecs)
        return std::nullopt;
    return a;
}

} // namespace vendrel::server
