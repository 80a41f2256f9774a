// XT_LoginOP: the operator login of a connection that has entered an account set.
//
// Request (text array, 0..9 at least):
//   [0] action: 1 login, -1 logout, 2 change of operator, 4 resume, 5 password change,
//       anything else unlock
//   [1] operator id (the one who logs in, logs out, unlocks, resumes or is replaced)
//   [2] the operator who takes over (change)
//   [3] password as typed, single quotes doubled
//   [4] host name, [5] the address the client reports, [6] operator name (the login
//       record takes his name on file)
//   [7] login token: of the new login record (login), of the record to close (logout,
//       change) or to continue (unlock, resume)
//   [8] change: token of the new login record; resume: the resume secret;
//       password change: the new password as typed
//   [9] account-set name (the login record takes the entered set's name on file)
// A login record is keyed by the client's token alone, so a login, change or unlock that
// records a login refuses (outcome 3) a token that is empty, longer than xt_log.guid (50),
// holds a NUL or is that of an open login record of the set: no later call could close
// that record.
// Action 5, the password change of the connection's operator: [1] that operator,
// [2] "1" for the reset to the empty password, [3] his old password and [8] the new
// one, both as typed (no quote doubling; they never become SQL text). The old one is checked like a login's (same
// slow-down after failures; no stored password passes anything); the new one is stored as its hash (the empty text as
// the empty password) together with the operation-log line of kind 25, "【name】修改了登陆密码" (the reset:
// "重置了登陆密码"; a change to the empty password is a change), in one transaction. Action 6, the SMS agent's login:
// [7] the agent key of the account set entered (made by "VendrelSrv --sms-agent-key", kept in srvlocal.db as its hash).
// The connection then serves the agent's queue actions of OA_Mysms alone; the newest agent of a set wins. Wrong keys
// count and are refused like resume secrets. Result (0..7): [0] outcome (0 done, 1 no administrator yet, 2 wrong
// operator or password, 3 other error), [1] message, [2] role text, [3] right codes, [4] work province, [5] work city,
// [6] "1" for an administrator, [7] the resume secret of the login record (login and change, and an unlock that
// recorded a new login).
//
// The operator who passes is bound to the connection; everything after the login is
// done in his name, and only while a login record of his is open: an unlock whose
// login record was ended (by the server's restart) records a new one under its token.
// Operators who may not log in (useflag set, loginflag 0) are refused at login,
// change, unlock and resume as if unknown. Passwords are compared
// against their stored hashes (old clear values are replaced by a hash at the first
// successful login). Repeated failures refuse that operator from that address for a
// while, with a text that says when to try again, and slow down his other addresses
// (see LoginThrottle). The "no administrator yet" login is served only while the
// account set's bootstrap is open, and only from the server machine itself.
#include "login_op.h"

#include "common/text.h"
#include "common/workregion.h"
#include "platform/db/transaction.h"
#include "server/core/admission.h"
#include "server/core/frame.h"
#include "server/core/localconfig.h"
#include "server/core/passwords.h"
#include "server/core/tableregistry.h"

#include <QDateTime>
#include <QScopeGuard>

using namespace vendrel;
using namespace vendrel::server;

namespace {

std::function<void()> &beforeLoginRecord()
{
    static std::function<void()> hook;
    return hook;
}

const QString kWrongPassword = QStringLiteral("该用户姓名或密码错误，请重新输入！");
const QString kNoAdministrator = QStringLiteral("系统当前还未设置“系统管理员”，请登陆系统后马上设置！");
const QString kNoAdministratorRemote =
    QStringLiteral("系统当前还未设置“系统管理员”，请在服务器本机登陆系统后马上设置！");
const QString kWrongOldPassword = QStringLiteral("修改失败！旧密码错误！");
const QString kNewPasswordTooLong = QStringLiteral("新密码内容太长，请重新输入！");
const QString kPasswordNotChanged = QStringLiteral("修改失败！");
const QString kAdministratorPasswordKept = QStringLiteral("系统管理员的登陆密码只能在服务器本机清空！");
const QString kWrongAgentKey = QStringLiteral("短信代理密钥错误！");
const QString kBadLoginToken = QStringLiteral("登陆标识无效，请重新登陆！");
// The password change's operation-log kind.
constexpr int kPasswordLogKind = 25;
// The longest password, in bytes of the client's code page.
constexpr int kPasswordBytes = 50;
// The longest login token: the width of xt_log.guid (the client's tokens are braced GUIDs of 38).
constexpr int kTokenChars = 50;

int codePageBytes(const QString &text)
{
    int n = 0;
    for (const uint cp : text.toUcs4())
        n += cp < 0x80 ? 1 : 2;
    return n;
}

enum Outcome { Done = 0, NoAdministrator = 1, WrongPassword = 2, OtherError = 3 };

// A check that ends the call: outcome and message, no log line.
struct Stop {
    int outcome;
    QString message;
};

QString defaultText(int action)
{
    if (action == 1)
        return QStringLiteral("登陆错误！");
    if (action == -1)
        return QStringLiteral("退出错误！");
    return QStringLiteral("注销错误！");
}

class LoginOp {
public:
    LoginOp(CallContext &c, const Request &r) : c(c), s(c.session), r(r) {}

    qint32 run();

private:
    void login(qint64 op, const QString &token);
    void logout();
    void change();
    void unlock();
    void resume();
    void changePassword();
    void agentLogin();
    // Resume secrets and agent keys count per address: throws Stop while the address is refused.
    void refuseWhileSecretsBlocked(const QString &what, qint64 now);

    db::Connection &acc() { return s.account(); }
    db::Connection &sys() { return c.system(); }
    // Throws Stop when the password does not pass.
    void checkPassword(qint64 staffId);
    // Throws Stop while the account set's bootstrap is open and no administrator
    // exists; binds the bootstrap administrator when the call comes from the server
    // machine.
    void checkAdministrator(qint64 staffId);
    void answerRights(qint64 staffId);
    struct OpenRecord {
        qint64 logId = -1;
        qint64 staffId = -1;
        QString resumeKey;
    };
    std::optional<OpenRecord> openRecord(const QString &token);
    // Throws Stop unless token can key a new login record: its logout, change and resume find the record by it.
    void checkNewToken(const QString &token);
    void closeRecord(const OpenRecord &rec);
    QString insertRecord(qint64 staffId, const QString &token);
    void setLoginState(qint64 staffId, int state);
    QString staffName(qint64 staffId);

    CallContext &c;
    Session &s;
    const Request &r;
    // Taken before the call reads anything: a disabling change that commits while the
    // login runs is then read again at the operator's first call (bindOperator).
    const quint64 readAt = tables::rightsGeneration();
    Result res{7};
    OperatorRights rights;
};

void LoginOp::checkPassword(qint64 staffId)
{
    QString typed = r.text(3);
    typed.replace(QLatin1String("''"), QLatin1String("'"));
    const PasswordCheck check = checkOperatorLogin(s, staffId, typed, 10024);
    if (check.outcome == PasswordCheck::Outcome::TooManyFailures)
        throw Stop{OtherError, refusedCheckText(check.retryAfterMs, check.busy)};
    if (!check.accepted())
        throw Stop{WrongPassword, kWrongPassword};
}

void LoginOp::checkAdministrator(qint64 staffId)
{
    if (anyAdministrator(acc())) {
        closeAdministratorBootstrap(acc());
        return;
    }
    // A set that had its administrator grants nothing when its tables empty later.
    if (!administratorBootstrapOpen(acc()))
        return;
    if (!isLoopback(s))
        throw Stop{OtherError, kNoAdministratorRemote};
    res.set(2, kAdministratorRole);
    res.set(3, QString());
    res.set(4, kFallbackWorkProvinceId);
    res.set(5, kFallbackWorkCityId);
    res.set(6, 1);
    bindOperator(s, staffId, staffName(staffId), true, QString(), readAt);
    throw Stop{NoAdministrator, kNoAdministrator};
}

void LoginOp::answerRights(qint64 staffId)
{
    rights = buildRightsTexts(acc(), staffId);
    res.set(2, rights.role);
    res.set(3, rights.codes);
    const RowPacket area = acc().query(QStringLiteral("select coalesce(workproid,0), coalesce(workcityid,0) from aa_staff "
                                                      "where staffid=?"),
                                       {staffId});
    res.set(4, area.rows.isEmpty() ? kFallbackWorkProvinceId : area.rows[0][0].toLongLong());
    res.set(5, area.rows.isEmpty() ? kFallbackWorkCityId : area.rows[0][1].toLongLong());
    res.set(6, rights.administrator ? 1 : 0);
}

QString LoginOp::staffName(qint64 staffId)
{
    return acc().scalar(QStringLiteral("select name from aa_staff where staffid=?"), {staffId}).toString();
}

void LoginOp::setLoginState(qint64 staffId, int state)
{
    acc().exec(QStringLiteral("update aa_staff set loginstate=? where staffid=?"), {state, staffId});
}

// A text of the database holds no NUL, so a token with one names no record; it is not
// sent to the database, whose refusal of it would be an error-log line per request.
bool unstorable(const QString &text) { return text.contains(QChar(u'\0')); }

std::optional<LoginOp::OpenRecord> LoginOp::openRecord(const QString &token)
{
    if (token.isEmpty() || unstorable(token))
        return std::nullopt;
    const RowPacket row = sys().query(QStringLiteral("select logid, staffid, resumekey from xt_log where guid=? and "
                                                     "sysinfoid=? and loginstate=1 and logouttime is null "
                                                     "order by logid desc"),
                                      {token, s.accountId()}, 1);
    if (row.rows.isEmpty())
        return std::nullopt;
    OpenRecord rec;
    rec.logId = row.rows[0][0].toLongLong();
    rec.staffId = row.rows[0][1].isNull() ? -1 : row.rows[0][1].toLongLong();
    rec.resumeKey = row.rows[0][2].toString();
    return rec;
}

void LoginOp::checkNewToken(const QString &token)
{
    // An empty token names no record, a longer one would be stored cut and match no later call, one with a NUL cannot
    // be stored, and one that keys an open record would hide that record from its own logout: each would leave a login
    // open until the restart.
    if (token.isEmpty() || token.size() > kTokenChars || unstorable(token) || openRecord(token))
        throw Stop{OtherError, kBadLoginToken};
}

void LoginOp::closeRecord(const OpenRecord &rec)
{
    sys().exec(QStringLiteral("update xt_log set logouttime=?, loginstate=0 where logid=?"),
               {c.app.clock().nowSeconds(), rec.logId});
    loginRecordClosed(c.app);
}

// The host name or address the client reports as the login record can hold it: without NULs (a login is not
// refused after its checks passed for what the client calls its machine), cut to its column's characters.
QString recordedText(QString text, int width) { return leftCharacters(text.remove(QChar(u'\0')), width); }

// The operator's and the account set's names come from their records, not from the
// request: the login log shows who logged in where. The token is checked again under
// the write lock, in the record's own transaction: two requests sent at once with one
// token both pass the first check, and only one of them may record a login under it.
QString LoginOp::insertRecord(qint64 staffId, const QString &token)
{
    if (const std::function<void()> hook = beforeLoginRecord())
        hook();
    db::Transaction tx(sys());
    checkNewToken(token);
    const QString secret = passwords::randomToken();
    const QString accountName =
        sys()
            .scalar(QStringLiteral("select accountname from xt_sysinfo where sysinfoid=?"), {s.accountId()})
            .toString();
    sys().exec(
        QStringLiteral("insert into xt_log (machinename, machineip, connectport, username, logintime, accounname, "
                       "guid, staffid, sysinfoid, peeraddress, resumekey) values (?,?,?,?,?,?,?,?,?,?,?)"),
        {recordedText(r.text(4), 50), recordedText(r.text(5), 20), int(c.app.options().port),
         leftCharacters(staffName(staffId), 50), c.app.clock().nowSeconds(), leftCharacters(accountName, 50), token,
         staffId, s.accountId(), s.peerAddress.left(64), passwords::digest(secret)});
    tx.commit();
    return secret;
}

void LoginOp::login(qint64 op, const QString &token)
{
    checkNewToken(token);
    checkPassword(op);
    checkAdministrator(op);
    answerRights(op);
    setLoginState(op, 1);
    res.set(7, insertRecord(op, token));
    bindOperator(s, op, staffName(op), rights.administrator, token, readAt);
}

void LoginOp::logout()
{
    const QString token = r.text(7);
    const std::optional<OpenRecord> rec = openRecord(token);
    // The operator who leaves: the one bound to the connection, else the owner of the
    // login record the token names.
    qint64 op = actingOperator(s);
    if (op < 0 && rec)
        op = rec->staffId;
    if (op >= 0)
        setLoginState(op, 0);
    if (rec && rec->staffId == op)
        closeRecord(*rec);
    dropOperator(s);
}

void LoginOp::change()
{
    const qint64 newOp = r.integer(2);
    const QString oldToken = r.text(7);
    const QString newToken = r.text(8);
    qint64 oldOp = actingOperator(s);
    if (oldOp < 0)
        oldOp = r.integer(1);
    checkNewToken(newToken);
    // The new operator's password first: a refused change leaves the old login as it was.
    checkPassword(newOp);
    const std::optional<OpenRecord> rec = openRecord(oldToken);
    if (s.stage == Session::Stage::OperatorIn || (rec && rec->staffId == oldOp)) {
        setLoginState(oldOp, 0);
        if (rec && rec->staffId == oldOp)
            closeRecord(*rec);
    }
    dropOperator(s);
    checkAdministrator(newOp);
    answerRights(newOp);
    setLoginState(newOp, 1);
    res.set(7, insertRecord(newOp, newToken));
    bindOperator(s, newOp, staffName(newOp), rights.administrator, newToken, readAt);
}

void LoginOp::unlock()
{
    const qint64 op = r.integer(1);
    if (s.stage == Session::Stage::OperatorIn && op != s.operatorId)
        throw Stop{WrongPassword, kWrongPassword};
    checkPassword(op);
    checkAdministrator(op);
    answerRights(op);
    // The unlocked operator carries on with his login record while it is open.
    const QString token = r.text(7);
    const std::optional<OpenRecord> rec = openRecord(token);
    if (rec && rec->staffId == op) {
        bindOperator(s, op, staffName(op), rights.administrator, token, readAt);
        return;
    }
    // No open record of his (the server's restart ended it as abnormal): nobody works
    // without one, so the unlock, which has passed a login's checks, records a login
    // under the client's token. A token that is missing or names another operator's
    // open login is no token of this login.
    if (token.isEmpty() || rec)
        throw Stop{WrongPassword, kWrongPassword};
    checkNewToken(token);
    setLoginState(op, 1);
    res.set(7, insertRecord(op, token));
    bindOperator(s, op, staffName(op), rights.administrator, token, readAt);
}

void LoginOp::refuseWhileSecretsBlocked(const QString &what, qint64 now)
{
    if (const LoginThrottle::Verdict v = loginThrottle(c.app).beforeResume(s.peerAddress, now); v.refused()) {
        countFailedCheck(s);
        if (v.tell)
            c.app.errorLog().write(10024, QStringLiteral("%1 refused %2 from %3, for %4 ms more")
                                              .arg(what,
                                                   v.busy ? QStringLiteral("while other checks are under way")
                                                          : QStringLiteral("after repeated failures"),
                                                   s.peerAddress.left(64))
                                              .arg(v.refusedForMs));
        throw Stop{OtherError, refusedCheckText(v.refusedForMs, v.busy)};
    }
}

void LoginOp::resume()
{
    const qint64 op = r.integer(1);
    const QString token = r.text(7);
    const QString secret = r.text(8);
    LoginThrottle &throttle = loginThrottle(c.app);
    const qint64 now = c.app.clock().steadyMs();
    refuseWhileSecretsBlocked(QStringLiteral("resume"), now);
    const auto underWay = qScopeGuard([&] { throttle.resumeCheckEnded(s.peerAddress); });
    const std::optional<OpenRecord> rec = openRecord(token);
    if (!rec || rec->staffId != op || rec->resumeKey.isEmpty() || secret.isEmpty()
        || !passwords::equalConstantTime(rec->resumeKey, passwords::digest(secret))) {
        throttle.resumeFailed(s.peerAddress, now);
        countFailedCheck(s);
        throw Stop{WrongPassword, kWrongPassword};
    }
    throttle.resumePassed(s.peerAddress);
    // An operator disabled since his login does not come back.
    if (!mayLogIn(acc(), op))
        throw Stop{WrongPassword, kWrongPassword};
    answerRights(op);
    bindOperator(s, op, staffName(op), rights.administrator, token, readAt);
}

void LoginOp::changePassword()
{
    const qint64 op = r.integer(1);
    const bool reset = r.text(2) == QLatin1String("1");
    const QString oldPassword = r.text(3);
    const QString newPassword = reset ? QString() : r.text(8);
    if (s.stage != Session::Stage::OperatorIn || op != s.operatorId)
        throw Stop{OtherError, kPasswordNotChanged};
    if (codePageBytes(newPassword) > kPasswordBytes)
        throw Stop{OtherError, kNewPasswordTooLong};
    const PasswordCheck check = checkOperatorLogin(s, op, oldPassword, 10024);
    if (check.outcome == PasswordCheck::Outcome::TooManyFailures)
        throw Stop{OtherError, refusedCheckText(check.retryAfterMs, check.busy)};
    if (!check.accepted())
        throw Stop{WrongPassword, kWrongOldPassword};
    // An administrator without a password logs in only on the server machine, and his
    // old password is checked like a login: cleared from another desk, it would leave
    // him no way back in there, nor to set a new one.
    if (newPassword.isEmpty() && !isLoopback(s) && buildRightsTexts(acc(), op).administrator)
        throw Stop{OtherError, kAdministratorPasswordKept};
    const QString stored = newPassword.isEmpty() ? QString(QLatin1String("")) : passwords::hash(newPassword);
    const QString text = QStringLiteral("【") + staffName(op) +
                         (reset ? QStringLiteral("】重置了登陆密码") : QStringLiteral("】修改了登陆密码"));
    const qint32 st = runWrite(c, WriteSpec{10024, kPasswordNotChanged, QString()}, [&](WriteTx &tx) {
        if (tx.db().exec(QStringLiteral("update aa_staff set loginpwd=? where staffid=?"), {stored, op}) != 1)
            throw std::runtime_error("the operator's staff row is missing");
        tx.run(QStringLiteral("xt_insertlog"), ProcArgs()
                                                   .integer(QStringLiteral("@iFlag"), kPasswordLogKind)
                                                   .integer(QStringLiteral("@iOperatorid"), op)
                                                   .integer(QStringLiteral("@iTbid"), 0)
                                                   .text(QStringLiteral("@strContent"), text.left(200), 200));
    });
    if (st != S_OK_)
        throw Stop{OtherError, kPasswordNotChanged};
}

void LoginOp::agentLogin()
{
    const QString key = r.text(7);
    LoginThrottle &throttle = loginThrottle(c.app);
    const qint64 now = c.app.clock().steadyMs();
    refuseWhileSecretsBlocked(QStringLiteral("agent key"), now);
    const auto underWay = qScopeGuard([&] { throttle.resumeCheckEnded(s.peerAddress); });
    const QString accountName =
        c.system().scalar(QStringLiteral("select accountname from xt_sysinfo where sysinfoid=?"), {s.accountId()}).toString();
    const QString stored = accountName.isEmpty() ? QString() : LocalConfig(c.app.options().home).smsAgentKeyHash(accountName);
    const passwords::Verdict v = stored.isEmpty() ? passwords::Verdict{} : passwords::verify(stored, key);
    if (stored.isEmpty())
        passwords::verifyDummy(key);
    if (!v.ok || v.noPassword || key.isEmpty()) {
        throttle.resumeFailed(s.peerAddress, now);
        countFailedCheck(s);
        throw Stop{WrongPassword, kWrongAgentKey};
    }
    throttle.resumePassed(s.peerAddress);
    bindSmsAgent(s);
}

qint32 LoginOp::run()
{
    const int action = r.integer(0);
    // Elements every action reads, read before anything is done.
    (void)r.integer(1);
    if (action == 1 || action == 2 || action == 4)
        (void)r.text(9);
    if (action == 2)
        (void)r.integer(2);
    if (action == 6)
        (void)r.text(7);
    if (action == 5) {
        (void)r.text(3);
        (void)r.text(8);
    }
    int outcome = Done;
    c.message.clear();
    qint32 status = S_OK_;
    try {
        if (!s.hasAccount())
            throw Stop{OtherError, defaultText(action)};
        switch (action) {
        case 1: login(r.integer(1), r.text(7)); break;
        case -1: logout(); break;
        case 2: change(); break;
        case 4: resume(); break;
        case 5: changePassword(); break;
        case 6: agentLogin(); break;
        default: unlock(); break;
        }
    } catch (const Stop &stop) {
        outcome = stop.outcome;
        c.message = stop.message;
        status = E_FAIL_;
    } catch (const MalformedRequest &) {
        throw;
    } catch (const std::exception &e) {
        logFailure(c, 10024, e, QString());
        outcome = OtherError;
        if (c.message.isEmpty())
            c.message = defaultText(action);
        status = E_FAIL_;
        if (auto *dbe = dynamic_cast<const db::DbError *>(&e); dbe && dbe->connectionLost())
            c.app.resetSystemConnection();
    }
    res.set(0, outcome);
    res.set(1, c.message);
    c.answer(1, res);
    return status;
}

} // namespace

void vendrel::server::setBeforeLoginRecordForTests(std::function<void()> hook)
{
    beforeLoginRecord() = std::move(hook);
}

VENDREL_METHOD(XT_LoginOP)
{
    const Request r = c.request(0);
    LoginOp op(c, r);
    return op.run();
}
