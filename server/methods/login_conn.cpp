// The calls of a fresh connection: the connection check (service state, connection
// password, server version), the system rows for the provider "DSPSrv" (account-set
// list, company record) and the account-set login.
#include "server/core/admission.h"
#include "server/core/frame.h"
#include "server/core/localconfig.h"
#include "server/core/schema.h"

#include <QSet>

using namespace vendrel;
using namespace vendrel::server;

// XT_CheckSrvState: [0] the connection password the client holds. Answers [0] 1 while
// the service is started, [1] 1 when the password is the server's, [2] the server
// version; status 0. The session remembers the outcome: a wrong password leaves it
// nothing but this call. The right password always passes. While the server has a
// connection password, wrong ones count against the peer's address (answered later
// and later beyond the free failures) and against the connection (closed after the
// fifth); a server without one counts nothing.
VENDREL_METHOD(XT_CheckSrvState)
{
    const Request r = c.request(0);
    const QString typed = r.text(0);
    Result res(2);
    res.set(0, c.app.serviceStarted() ? 1 : 0);
    LoginThrottle &throttle = loginThrottle(c.app);
    const bool ok = activeConnectionPasswordMatches(typed);
    if (ok) {
        throttle.connectionPasswordPassed(c.session.peerAddress);
    } else if (activeConnectionPasswordSet()) {
        c.session.answerDelayMs = throttle.connectionPasswordFailed(c.session.peerAddress, c.app.clock().steadyMs());
        countFailedCheck(c.session);
    }
    res.set(1, ok ? 1 : 0);
    res.set(2, kServerVersion);
    c.session.badConnectionPassword = !ok;
    if (ok && c.session.stage == Session::Stage::Connected)
        c.session.stage = Session::Stage::PasswordChecked;
    c.answer(1, res);
    return S_OK_;
}

// XT_LoginSrv: iFlag 0 puts the account sets in use (sysinfoid, accountname) into
// the connection's system rows, 1 the company record; any other flag fails. Failures
// answer E_FAIL without a message or log line.
VENDREL_METHOD(XT_LoginSrv)
{
    const qint32 flag = c.intArg(0);
    c.session.querySrv = {};
    try {
        if (flag == 0) {
            c.session.querySrv = c.system().query(
                QStringLiteral("select sysinfoid, accountname from xt_sysinfo where useflag=0 order by sysinfoid"));
            return S_OK_;
        }
        if (flag == 1) {
            c.session.querySrv = c.system().query(
                QStringLiteral("select userinfoid, username, linkman, phone, fax, zip, adr, bank, bankno, taxno "
                               "from xt_userinfo order by userinfoid"));
            return S_OK_;
        }
    } catch (const db::DbError &e) {
        if (e.connectionLost())
            c.app.resetSystemConnection();
    }
    return E_FAIL_;
}

namespace {

const QString kOpenRefused = QStringLiteral("登陆帐套失败！请在服务器【系统】菜单下的【数据库配置】中修改【数据库登陆密码】！");
const QString kOpenFailed = QStringLiteral("登陆帐套失败！详细信息：请查看服务器的错误日志！");
const QString kNoSuchSet = QStringLiteral("所选帐套不存在或已停用，请重新选择帐套！");
const QString kTooOld = QStringLiteral("登陆帐套数据库版本过低，请升级后再使用！");
const QString kCheckConnFailed = QStringLiteral("登陆帐套失败！请在服务器【系统】菜单下的【数据库配置】中重新【确定】连接数据库！");
const QString kCheckFailed = QStringLiteral("登陆帐套失败！请退出客户端程序，重新登录帐套！");

const QString kTooNew = QStringLiteral("登陆帐套失败！该帐套已由更新版本的服务器程序升级，请先升级服务器程序！");

// Whether the set's database was upgraded by a newer server: it holds a schema step
// this server does not know, or a version number above this server's. This server
// would misread such a schema.
bool ofANewerServer(db::Connection &acc, qint64 version)
{
    if (version > kSchemaVersion)
        return true;
    if (!acc.tableExists(QStringLiteral("xt_schemasteps")))
        return false;
    QSet<QString> known;
    for (const SchemaTarget t : {SchemaTarget::AccountSet, SchemaTarget::System})
        for (const SchemaStep *step : SchemaRegistry::instance().steps(t))
            known.insert(step->id);
    // Another build's step of a family, or a step under the id an earlier build gave it,
    // names no schema this server would misread.
    for (const auto &r : acc.query(QStringLiteral("select stepid from xt_schemasteps")).rows)
        if (!known.contains(r.value(0).toString()) && !SchemaRegistry::instance().knows(r.value(0).toString()))
            return true;
    return false;
}

// Whether the set's database holds every account-set schema step of this server. Its
// version number alone does not say so: a set whose upgrade stopped at a step keeps
// the number it had, which may be the current one, and lacks the tables and columns
// of that step and of the steps after it.
bool upgradeComplete(db::Connection &acc)
{
    if (!acc.tableExists(QStringLiteral("xt_schemasteps")))
        return false;
    QSet<QString> done;
    for (const auto &r : acc.query(QStringLiteral("select stepid from xt_schemasteps")).rows)
        done.insert(r.value(0).toString());
    for (const SchemaStep *step : SchemaRegistry::instance().steps(SchemaTarget::AccountSet))
        if (!done.contains(step->id))
            return false;
    return true;
}

bool refusedLogin(const QString &dbText)
{
    return dbText.contains(QStringLiteral("登录失败")) || dbText.contains(QLatin1String("password authentication failed"))
        || dbText.contains(QLatin1String("authentication failed"));
}

// The text of a failure other than the set's database refusing to open: the database
// configuration when the failure speaks of a lost or failed connection, else a new login.
QString otherFailureText(const db::DbError *e)
{
    return e && (e->text().contains(QStringLiteral("连接失败")) || e->connectionLost()) ? kCheckConnFailed
                                                                                        : kCheckFailed;
}

// Writes a failure of the account-set login (code 10023) unless the same failure was
// written less than a minute ago: the first line of a failure stays as it was, and a
// client that calls again and again, before any operator login, writes one a minute.
// A failure is the same when it is of the same stage, account set and kind; a failure
// of the system database is of no account set, whatever set the client asked for.
void logAccountLoginFailure(CallContext &c, const QString &stage, int accountSet, const std::exception &e,
                            const QString &message)
{
    const auto *dbe = dynamic_cast<const db::DbError *>(&e);
    const QString key = QStringLiteral("%1|%2|%3").arg(stage).arg(accountSet).arg(dbe ? int(dbe->kind()) : -1);
    if (!loginThrottle(c.app).tellAccountLoginFailure(key, c.app.clock().steadyMs()))
        return;
    if (message.isNull())
        logFailure(c, 10023, e, QString());
    else
        c.app.errorLog().write(10023, message);
}

} // namespace

// XT_LoginAccount: iTbid the wanted account set (0: none in mind). Answers [0] the
// outcome (0 none in use, 1 the only one opened, 2 several in use, 3 schema too
// old), [1] the opened set's name, [2] the message. Re-entering an account set ends
// the operator login of the connection. An id that names no set in use opens
// nothing; a schema below the required version, or one whose upgrade did not run all
// its steps, closes the set again, as does one that a newer server upgraded. Any other
// failure (the list of sets unreadable) answers the text that tells what to do. The
// database's own error texts go only to the error log (code 10023), the same failure
// once a minute at most.
VENDREL_METHOD(XT_LoginAccount)
{
    const qint32 tbid = c.intArg(0);
    Session &s = c.session;
    Result res(3);
    int outcome = 0;
    QString name;
    c.message.clear();
    qint32 status = S_OK_;
    dropOperator(s);
    s.querySrv = {};
    try {
        if (!c.system().ping())
            c.app.resetSystemConnection();
        db::Connection &sys = c.system();
        const qint64 inUse = sys.scalar(QStringLiteral("select count(*) from xt_sysinfo where useflag=0")).toLongLong();
        RowPacket row;
        if (inUse == 1) {
            outcome = 1;
            row = sys.query(QStringLiteral("select sysinfoid, accountname, databasename from xt_sysinfo where useflag=0"));
        } else if (inUse > 1) {
            outcome = 2;
            if (tbid != 0) {
                row = sys.query(QStringLiteral("select sysinfoid, accountname, databasename from xt_sysinfo "
                                               "where sysinfoid=? and useflag=0"),
                                {tbid});
                if (row.rows.isEmpty()) {
                    s.closeAccount();
                    c.message = kNoSuchSet;
                    status = E_FAIL_;
                }
            }
        }
        if (!row.rows.isEmpty()) {
            name = row.value(0, QStringLiteral("accountname")).toString();
            const int id = row.value(0, QStringLiteral("sysinfoid")).toInt();
            const QString dbName = row.value(0, QStringLiteral("databasename")).toString().trimmed();
            s.closeAccount();
            try {
                if (!db::isSafeDatabaseName(dbName))
                    throw db::DbError(db::DbError::Kind::Connection, QStringLiteral("the database name is not usable"));
                const db::ConnectionSettings settings = c.app.databaseSettings(dbName);
                if (const QString problem = db::existingFileProblem(settings); !problem.isEmpty())
                    throw db::DbError(db::DbError::Kind::Connection, problem);
                s.openAccount(settings, id, dbName);
            } catch (const db::DbError &e) {
                // The set named: the database's words (a file that is no database) do not.
                logAccountLoginFailure(c, QStringLiteral("open"), id, e,
                                       QStringLiteral("account set %1: %2").arg(id).arg(e.text()));
                c.message = refusedLogin(e.text()) ? kOpenRefused : kOpenFailed;
                status = E_FAIL_;
            }
        }
        if (s.hasAccount() && status == S_OK_) {
            try {
                const RowPacket v = s.account().query(QStringLiteral("select versionno from xt_accountset"), {}, 1);
                const qint64 version = v.rows.isEmpty() ? 0 : v.rows[0][0].toLongLong();
                if (ofANewerServer(s.account(), version)) {
                    outcome = 3;
                    c.message = kTooNew;
                    status = E_FAIL_;
                    s.closeAccount();
                } else if (version < kSchemaVersion || !upgradeComplete(s.account())) {
                    outcome = 3;
                    c.message = kTooOld;
                    status = E_FAIL_;
                    s.closeAccount();
                }
            } catch (const db::DbError &e) {
                logAccountLoginFailure(c, QStringLiteral("check"), s.accountId(), e,
                                       QStringLiteral("account set %1: %2").arg(s.accountId()).arg(e.text()));
                // A damaged file stays damaged at the next login: the log tells what is wrong.
                c.message = e.damaged() ? kOpenFailed : otherFailureText(&e);
                status = E_FAIL_;
                s.closeAccount();
            }
        }
    } catch (const std::exception &e) {
        logAccountLoginFailure(c, QStringLiteral("system"), 0, e, QString());
        status = E_FAIL_;
        const auto *dbe = dynamic_cast<const db::DbError *>(&e);
        c.message = otherFailureText(dbe);
        if (dbe && dbe->connectionLost())
            c.app.resetSystemConnection();
    }
    s.stage = s.hasAccount() && status == S_OK_ ? Session::Stage::AccountOpen : Session::Stage::PasswordChecked;
    if (s.stage != Session::Stage::AccountOpen && s.hasAccount())
        s.closeAccount();
    res.set(0, outcome);
    res.set(1, name);
    res.set(2, c.message);
    c.answer(1, res);
    return status;
}
