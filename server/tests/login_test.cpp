// Logins over the method calls: the connection check, the account-set login, the
// operator login with change, unlock, logout and resume, the login stages of a
// connection, password hashes, disabled operators, the administrator bootstrap and
// the last administrator, and the slowing down of repeated failures on the server's
// clock; on both backends. Wire-level walks at the end: a whole client login, and a
// slowed-down answer that leaves other clients served.
#include "common/protocol.h"
#include "common/workregion.h"
#include "platform/net/socketconnection.h"
#include "platform/testing/serverthread.h"
#include "schema_step.h"
#include "server/admin/loginlog.h"
#include "server/core/admission.h"
#include "server/core/frame.h"
#include "server/core/localconfig.h"
#include "server/core/passwords.h"
#include "server/core/schema.h"
#include "server/core/serverhost.h"
#include "server/core/tableregistry.h"
#include "server/core/testing/methodtest.h"
#include "server/core/upgrade.h"
#include "server/methods/login_op.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::ServerFixture;

namespace {

const QString kWrong = QStringLiteral("该用户姓名或密码错误，请重新输入！");

QStringList texts(const QVariant &v)
{
    QStringList out;
    for (const auto &e : v.toList())
        out << e.toString();
    return out;
}

class LoginTest : public MethodTest {
protected:
    ServerFixture::Options fixtureOptions() const override
    {
        ServerFixture::Options o;
        o.openAccount = false;
        o.operatorIn = false;
        return o;
    }
    void prepare() override
    {
        installLoginAdmission(fx->dispatcher());
        acc = db::Connection::open(fx->app().databaseSettings(fx->accountDbName()), db::uniqueConnectionName("lt"));
        acc->exec(QStringLiteral("update xt_accountset set versionno=?"), {kSchemaVersion});
        setId = addSet(QStringLiteral("测试帐套"), fx->accountDbName());
    }
    void TearDown() override
    {
        acc.reset();
        MethodTest::TearDown();
    }

    db::Connection &sys() { return fx->app().system(); }
    int addSet(const QString &name, const QString &dbName, int useflag = 0)
    {
        return fx->listAccountSet(name, dbName, useflag);
    }
    QString makeDatabase(int version) { return fx->createAccountDatabase(version); }

    qint64 addStaff(const QString &name, const QVariant &pwd, int loginflag = 1)
    {
        return acc->insert(QStringLiteral("insert into aa_staff (tablecode, name, loginpwd, loginflag, workproid) "
                                          "values (?, ?, ?, ?, 3)"),
                           {name, name, pwd, loginflag}, QStringLiteral("staffid"));
    }
    qint64 addGroup(const QString &name, int sysflag, const QStringList &codes = {})
    {
        const qint64 g = acc->insert(QStringLiteral("insert into xt_authority (name, sysflag) values (?, ?)"), {name, sysflag},
                                     QStringLiteral("authorityid"));
        for (const QString &code : codes)
            acc->exec(QStringLiteral("insert into xt_authoritydetail (authorityid, tablecode) values (?, ?)"), {g, code});
        return g;
    }
    void join(qint64 staff, qint64 group)
    {
        acc->exec(QStringLiteral("insert into aa_staffauthority (staffid, authorityid) values (?, ?)"), {staff, group});
    }

    std::unique_ptr<Session> session(const QString &peer = QStringLiteral("127.0.0.1"))
    {
        auto s = std::make_unique<Session>(fx->app(), ++nextSession, peer, 41000);
        s->objectCreated = true;
        return s;
    }
    Answer check(Session &s, const QString &pwd = QString()) { return call(s, XT_CheckSrvState, {QVariantList{pwd}, {}}); }
    Answer account(Session &s, int id) { return call(s, XT_LoginAccount, {qint64(id), {}}); }
    // A session that passed the connection check and entered the test account set.
    std::unique_ptr<Session> entered(const QString &peer = QStringLiteral("127.0.0.1"))
    {
        auto s = session(peer);
        check(*s);
        const Answer a = account(*s, setId);
        EXPECT_EQ(a.status, S_OK_) << a.result.join('|').toStdString();
        return s;
    }
    // The administrator (password "pw"), a deputy in the administrators' group and a
    // clerk in group A (holding code; group B is empty), each logged in on a connection.
    struct Trio {
        qint64 administrators = 0, deputy = 0, clerk = 0, from = 0, to = 0;
        std::unique_ptr<Session> b, d, c;
    };
    Trio threeLoggedIn(const QString &code)
    {
        Trio t;
        const qint64 boss =
            acc->scalar("select staffid from aa_staff where name=?", {QStringLiteral("系统管理员")}).toLongLong();
        acc->exec("update aa_staff set loginpwd=? where staffid=?", {passwords::hash("pw"), boss});
        t.administrators = acc->scalar("select authorityid from xt_authority where sysflag=1").toLongLong();
        t.deputy = addStaff("deputy", passwords::hash("d"));
        join(t.deputy, t.administrators);
        t.clerk = addStaff("clerk", passwords::hash("c"));
        t.from = addGroup("A", 0, {code});
        t.to = addGroup("B", 0);
        join(t.clerk, t.from);
        t.b = entered();
        t.d = entered();
        t.c = entered();
        if (login(*t.b, boss, "pw", "{B}").status != S_OK_ || login(*t.d, t.deputy, "d", "{D}").status != S_OK_ ||
            login(*t.c, t.clerk, "c", "{C}").status != S_OK_)
            t.b.reset();
        return t;
    }
    // The staff editor's save of a member's record: the SET list of his row (empty:
    // the row stays as it is) and, per list of his, the rows it adds ("columns|values")
    // and the conditions of those it drops.
    struct ListRows {
        QString table, key;
        QStringList add, drop;
    };
    Answer staffSave(Session &s, qint64 staff, const QString &set, const QList<ListRows> &lists = {})
    {
        const QString id = QString::number(staff);
        const QVariantList master{"aa_staff", set, "staffid=" + id, "staffid<0", "staffid=" + id, "staffid", id, ""};
        QVariantList names, addCounts, adds, changeCounts, dropCounts, drops;
        for (const ListRows &l : lists) {
            names << l.table;
            addCounts << QString::number(l.add.size());
            for (const QString &row : l.add)
                adds << row.section('|', 0, 0) << row.section('|', 1) << "" << "" << l.key;
            changeCounts << "0";
            dropCounts << QString::number(l.drop.size());
            for (const QString &condition : l.drop)
                drops << condition;
        }
        return call(s, AA_MutliTB,
                    {1, set.isEmpty() ? 0 : 1, QVariantList{"", "", "", "", "", ""}, QVariant(QByteArray()),
                     QVariantList{"0", "0", "1"}, QVariantList{}, master, int(lists.size()), names, addCounts, adds,
                     changeCounts, QVariantList{}, dropCounts, drops, QVariant()},
                    15);
    }
    Answer op(Session &s, const QStringList &req)
    {
        QVariantList r;
        for (const auto &e : req)
            r << e;
        return call(s, XT_LoginOP, {r, {}});
    }
    // A login under token, else under a token of its own, as the client makes one for every login.
    Answer login(Session &s, qint64 staff, const QString &pwd, const QString &token = QString())
    {
        const QString t = token.isEmpty() ? QStringLiteral("{T%1}").arg(++nextToken) : token;
        return op(s,
                  {"1", QString::number(staff), "0", pwd, "pc1", "10.1.1.9", "op", t, "", QStringLiteral("测试帐套")});
    }
    QVariant stored(qint64 staff)
    {
        return acc->scalar(QStringLiteral("select loginpwd from aa_staff where staffid=?"), {staff});
    }
    qint64 openRecords(const QString &token)
    {
        return sys().scalar(QStringLiteral("select count(*) from xt_log where guid=? and loginstate=1 and logouttime is null"),
                            {token})
            .toLongLong();
    }

    std::unique_ptr<db::Connection> acc;
    int setId = 0;
    quint64 nextSession = 100;
    int nextToken = 0;
};

} // namespace

TEST_P(LoginTest, ConnectionCheckAnswersStateAndPasswordAndAWrongPasswordShutsTheSession)
{
    setActiveConnectionPassword(hashConnectionPassword(QStringLiteral("Pass'1")));
    auto s = session();
    Answer a = check(*s, QStringLiteral("pass'1"));
    EXPECT_EQ(a.status, S_OK_);
    EXPECT_EQ(a.result, QStringList({"1", "0", QString::number(kServerVersion)}));
    // Nothing but the check is served now, not even the liveness probe.
    EXPECT_EQ(call(*s, AA_CheckConn, {}).status, E_FAIL_);
    a = account(*s, setId);
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_FALSE(s->hasAccount());

    fx->app().setServiceStarted(false);
    a = check(*s, QStringLiteral("Pass'1"));
    EXPECT_EQ(a.result, QStringList({"0", "1", QString::number(kServerVersion)}));
    fx->app().setServiceStarted(true);
    EXPECT_EQ(account(*s, setId).status, S_OK_);
    setActiveConnectionPassword(QString());

    // An empty setting matches only the empty text.
    auto t = session();
    EXPECT_EQ(check(*t, QStringLiteral(" ")).result.value(1), "0");
    EXPECT_EQ(check(*t, QString()).result.value(1), "1");
}

TEST_P(LoginTest, BeforeTheOperatorLoginOnlyTheLoginCallsAndTheOperatorListAreServed)
{
    auto s = session();
    EXPECT_EQ(call(*s, AA_CheckConn, {}).status, S_OK_);
    // Not even the account set before the connection check.
    EXPECT_EQ(account(*s, setId).status, E_FAIL_);
    EXPECT_FALSE(s->hasAccount());
    check(*s);
    ASSERT_EQ(account(*s, setId).status, S_OK_);

    const QList<int> allowed = {XT_CheckSrvState, XT_LoginAccount, XT_LoginSrv, XT_LoginOP, AA_CheckConn};
    for (const MethodInfo &m : methodTable()) {
        if (allowed.contains(m.dispid))
            continue;
        QVariantList args;
        for (int i = 0; i < m.paramCount(); ++i)
            args << (m.param(i) == ParamKind::IntIn ? QVariant(qint64(0)) : QVariant(QVariantList{"0", "0", "0", "0"}));
        const Dispatcher::Outcome o = fx->dispatcher().invoke(*s, m.dispid, args);
        EXPECT_FALSE(o.fault) << m.name << ": " << o.faultText.toStdString();
        EXPECT_EQ(o.status, E_FAIL_) << m.name << " was served before the operator login";
    }
    // The default failure text where element 0 is the message.
    EXPECT_EQ(call(*s, AA_Insert1, {QVariantList{"aa_staff"}, {}}).result, QStringList({QStringLiteral("保存失败！")}));
    EXPECT_EQ(call(*s, XT_Authority1, {QVariantList{"1", "2", "1"}, {}}).result, QStringList({QStringLiteral("复制失败！")}));
    EXPECT_EQ(acc->scalar("select count(*) from xt_authoritydetail").toInt(), 0);

    // The operator list: staff who may log in and have not left, id and name only,
    // whatever condition the client sends.
    const qint64 ann = addStaff(QStringLiteral("安妮"), QVariant());
    addStaff(QStringLiteral("不登录"), QVariant(), 0);
    acc->exec("update aa_staff set useflag=1 where staffid=?", {addStaff(QStringLiteral("已离职"), QVariant())});
    Answer q = call(*s, AA_Query, {QVariantList{"0", "0", "35", "1", "a.loginflag=1 and a.useflag=0 or 1=1"}, {}});
    EXPECT_EQ(q.status, S_OK_);
    ASSERT_EQ(s->queryClt.fields.size(), 2);
    EXPECT_EQ(s->queryClt.fields[0].name.toLower(), "staffid");
    EXPECT_EQ(s->queryClt.fields[1].name.toLower(), "name");
    ASSERT_EQ(s->queryClt.rows.size(), 2);
    EXPECT_EQ(s->queryClt.rows[1][0].toLongLong(), ann);
    EXPECT_EQ(s->queryClt.rows[1][1].toString(), QStringLiteral("安妮"));
    EXPECT_EQ(call(*s, AA_Query, {QVariantList{"0", "0", "36", "1", ""}, {}}).status, E_FAIL_);

    // After the operator login the stage no longer stops any call.
    const qint64 g = addGroup("A", 0);
    const qint64 g2 = addGroup("B", 0, {"0100102"});
    const qint64 admin = addStaff("boss", passwords::hash("pw"));
    join(admin, acc->scalar("select authorityid from xt_authority where sysflag=1").toLongLong());
    ASSERT_EQ(login(*s, admin, "pw").status, S_OK_);
    EXPECT_EQ(call(*s, XT_Authority1, {QVariantList{QString::number(g2), QString::number(g), "1"}, {}}).status, S_OK_);
    EXPECT_EQ(acc->scalar("select count(*) from xt_authoritydetail where authorityid=?", {g}).toInt(), 1);
}

TEST_P(LoginTest, AccountSetLogin)
{
    // No set in use.
    sys().exec("update xt_sysinfo set useflag=1");
    auto s = session();
    check(*s);
    Answer a = account(*s, 0);
    EXPECT_EQ(a.status, S_OK_);
    EXPECT_EQ(a.result, QStringList({"0", "", "", ""}));
    EXPECT_FALSE(s->hasAccount());

    // One set in use: opened whatever the id says.
    sys().exec("update xt_sysinfo set useflag=0");
    a = account(*s, 777);
    EXPECT_EQ(a.status, S_OK_);
    EXPECT_EQ(a.result.mid(0, 3), QStringList({"1", QStringLiteral("测试帐套"), ""}));
    EXPECT_TRUE(s->hasAccount());
    EXPECT_EQ(s->stage, Session::Stage::AccountOpen);
    EXPECT_EQ(call(*s, AA_CheckConn, {}).status, S_OK_);

    // Several sets.
    const int second = addSet(QStringLiteral("第二帐套"), makeDatabase(kSchemaVersion));
    a = account(*s, 0);
    EXPECT_EQ(a.status, S_OK_);
    EXPECT_EQ(a.result.value(0), "2");
    a = account(*s, second);
    EXPECT_EQ(a.status, S_OK_);
    EXPECT_EQ(a.result.mid(0, 3), QStringList({"2", QStringLiteral("第二帐套"), ""}));
    EXPECT_EQ(s->accountId(), second);
    // An id that no set in use has opens nothing.
    const int off = addSet(QStringLiteral("停用帐套"), fx->accountDbName(), 1);
    for (int id : {off, 99999}) {
        a = account(*s, id);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), "2");
        EXPECT_EQ(a.result.value(1), "");
        EXPECT_FALSE(s->hasAccount());
        EXPECT_EQ(call(*s, AA_CheckConn, {}).status, E_FAIL_);
    }

    // A schema below the required version: outcome 3 and the set is closed again.
    const int old = addSet(QStringLiteral("旧帐套"), makeDatabase(kSchemaVersion - 1));
    a = account(*s, old);
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.mid(0, 3), QStringList({"3", QStringLiteral("旧帐套"), QStringLiteral("登陆帐套数据库版本过低，请升级后再使用！")}));
    EXPECT_FALSE(s->hasAccount());
    EXPECT_EQ(s->stage, Session::Stage::PasswordChecked);

    // A database that cannot be opened: the server's words, the database's only in the log.
    const int gone = addSet(QStringLiteral("丢失帐套"), QStringLiteral("vacc_nosuchdb"));
    a = account(*s, gone);
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), "2");
    EXPECT_TRUE(a.result.value(2).startsWith(QStringLiteral("登陆帐套失败！"))) << a.result.value(2).toStdString();
    EXPECT_FALSE(a.result.value(2).contains("vacc_nosuchdb"));
    EXPECT_FALSE(s->hasAccount());
    const QStringList log = fx->errorLogLines();
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.last().startsWith(QStringLiteral("错误代码：10023"))) << log.last().toStdString();

    // SQLite: a set's file emptied under the server is left as it is; opening it would
    // write a new database of no account set into it.
    if (GetParam() == db::Backend::SQLite) {
        const QString emptied = makeDatabase(kSchemaVersion);
        const QString path = fx->app().databaseSettings(emptied).path;
        for (const char *suffix : {"-wal", "-shm"})
            QFile::remove(path + QLatin1String(suffix));
        ASSERT_TRUE(QFile::resize(path, 0));
        a = account(*s, addSet(QStringLiteral("清空帐套"), emptied));
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_TRUE(a.result.value(2).startsWith(QStringLiteral("登陆帐套失败！"))) << a.result.value(2).toStdString();
        EXPECT_FALSE(s->hasAccount());
        EXPECT_EQ(QFileInfo(path).size(), 0);
        const QStringList lines = fx->errorLogLines();
        ASSERT_EQ(lines.size(), log.size() + 1);
        EXPECT_TRUE(lines.last().startsWith(QStringLiteral("错误代码：10023"))) << lines.last().toStdString();
        EXPECT_TRUE(lines.last().contains(QStringLiteral("is empty"))) << lines.last().toStdString();
    }
}

// The list of sets that cannot be read (the system database failing) is a failure with
// the text that tells the clerk what to do, one log line, and no set entered: not an
// empty message beside the outcome of no set in use.
TEST_P(LoginTest, ASystemDatabaseThatFailsAnswersTheFailureText)
{
    auto s = entered();
    ASSERT_TRUE(s->hasAccount());
    sys().exec("alter table xt_sysinfo rename to xt_sysinfo_away");
    const auto back = qScopeGuard([&] { sys().exec("alter table xt_sysinfo_away rename to xt_sysinfo"); });
    const int lines = int(fx->errorLogLines().size());
    const Answer a = account(*s, setId);
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(2), QStringLiteral("登陆帐套失败！请退出客户端程序，重新登录帐套！"));
    EXPECT_FALSE(s->hasAccount());
    EXPECT_EQ(s->stage, Session::Stage::PasswordChecked);
    const QStringList log = fx->errorLogLines();
    ASSERT_EQ(log.size(), lines + 1);
    EXPECT_TRUE(log.last().startsWith(QStringLiteral("错误代码：10023"))) << log.last().toStdString();
}

// A client that calls the account-set login again and again, before any operator login,
// for a set whose database cannot be opened or while the system database fails, writes
// the failure once a minute by the server's clock, not once a call: the day's error log
// is bounded, and a flood would leave no room for the lines after it. The first line is
// the one a single failure writes; another set's failure writes its own.
TEST_P(LoginTest, AFloodOfFailingAccountLoginsWritesOneLineAMinute)
{
    fx->clock().set(QDateTime(QDate(2026, 3, 3), QTime(9, 0)));
    auto s = session();
    check(*s);
    const int gone = addSet(QStringLiteral("丢失帐套"), QStringLiteral("vacc_nosuchdb"));
    const int lost = addSet(QStringLiteral("另一丢失帐套"), QStringLiteral("vacc_nosuchdb2"));
    const auto logged = [&] { return fx->errorLogLines(); };
    const auto flood = [&](int id, int calls) {
        for (int i = 0; i < calls; ++i) {
            const Answer a = account(*s, id);
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_EQ(a.result.value(2), QStringLiteral("登陆帐套失败！详细信息：请查看服务器的错误日志！"));
            EXPECT_FALSE(s->hasAccount());
        }
    };
    const qsizetype before = logged().size();
    const QString goneLine = QStringLiteral("错误代码：10023\t错误信息：account set %1: ").arg(gone);

    flood(gone, 50);
    QStringList lines = logged();
    ASSERT_EQ(lines.size(), before + 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.last().startsWith(goneLine)) << lines.last().toStdString();
    const QString first = lines.last();

    // Another set's failure is its own line, and folds the same way.
    flood(lost, 10);
    lines = logged();
    ASSERT_EQ(lines.size(), before + 2) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("错误代码：10023\t错误信息：account set %1: ").arg(lost)))
        << lines.last().toStdString();

    // Within the minute nothing more; at its end one more line of the same failure.
    fx->clock().advance(LoginThrottle::kAccountLoginQuietMs - 1);
    flood(gone, 5);
    EXPECT_EQ(logged().size(), before + 2);
    fx->clock().advance(1);
    flood(gone, 20);
    lines = logged();
    ASSERT_EQ(lines.size(), before + 3) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.last().section('\t', 0, 1), first.section('\t', 0, 1));

    // The system database failing: one line for the flood, whatever set each call names.
    sys().exec("alter table xt_sysinfo rename to xt_sysinfo_away");
    const auto back = qScopeGuard([&] { sys().exec("alter table xt_sysinfo_away rename to xt_sysinfo"); });
    for (int id : {gone, lost, setId, 0, 12345, gone}) {
        const Answer a = account(*s, id);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(2), QStringLiteral("登陆帐套失败！请退出客户端程序，重新登录帐套！"));
    }
    lines = logged();
    ASSERT_EQ(lines.size(), before + 4) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("错误代码：10023\t"))) << lines.last().toStdString();
    EXPECT_FALSE(lines.last().contains(QStringLiteral("account set"))) << lines.last().toStdString();
}

// An upgrade that stopped at a step leaves the set's version number as it was, the
// current one too: the set is not entered until every step of this server has run on it.
TEST_P(LoginTest, ASetWhoseUpgradeStoppedAtAStepIsNotEntered)
{
    auto s = session();
    check(*s);
    const QString dbName = makeDatabase(kSchemaVersion);
    const int id = addSet(QStringLiteral("半升级帐套"), dbName);
    const auto steps = SchemaRegistry::instance().steps(SchemaTarget::AccountSet);
    ASSERT_FALSE(steps.empty());
    const QString last = steps.back()->id;
    db::Connection &acc = fx->app().connection(fx->app().databaseSettings(dbName));
    ASSERT_EQ(acc.exec("delete from xt_schemasteps where stepid=?", {last}), 1);

    Answer a = account(*s, id);
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.mid(0, 3), QStringList({"3", QStringLiteral("半升级帐套"),
                                               QStringLiteral("登陆帐套数据库版本过低，请升级后再使用！")}));
    EXPECT_FALSE(s->hasAccount());
    EXPECT_EQ(s->stage, Session::Stage::PasswordChecked);

    acc.exec("insert into xt_schemasteps (stepid) values (?)", {last});
    a = account(*s, id);
    EXPECT_EQ(a.status, S_OK_) << a.result.join('|').toStdString();
    EXPECT_EQ(a.result.mid(0, 3), QStringList({"2", QStringLiteral("半升级帐套"), ""}));
    EXPECT_TRUE(s->hasAccount());
}

// A set that a newer server upgraded (a step this server does not know, or a higher
// version number) is not entered: this server would misread its schema.
TEST_P(LoginTest, ASetOfANewerServerIsNotEntered)
{
    auto s = session();
    check(*s);
    const QString kNewer = QStringLiteral("登陆帐套失败！该帐套已由更新版本的服务器程序升级，请先升级服务器程序！");
    struct Case {
        const char *name;
        const char *change;
    };
    for (const Case &k : {Case{"新步骤帐套", "insert into xt_schemasteps (stepid) values ('zz-newer-step')"},
                          Case{"新版本帐套", "update xt_accountset set versionno = versionno + 2"}}) {
        SCOPED_TRACE(k.name);
        const QString dbName = makeDatabase(kSchemaVersion);
        const int id = addSet(QString::fromUtf8(k.name), dbName);
        fx->app().connection(fx->app().databaseSettings(dbName)).exec(QString::fromUtf8(k.change));
        const Answer a = account(*s, id);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.mid(0, 3), QStringList({"3", QString::fromUtf8(k.name), kNewer}));
        EXPECT_FALSE(s->hasAccount());
        EXPECT_EQ(s->stage, Session::Stage::PasswordChecked);
    }
}

// Before an account set is entered an operator action has no operators to act on: each
// fails with outcome 3 and its action's text, and nothing is recorded, marked or logged
// (the server met no fault).
TEST_P(LoginTest, OperatorActionsBeforeAnAccountSetFailWithTheirText)
{
    const qint64 ann = addStaff(QStringLiteral("安妮"), passwords::hash("pw"));
    const struct {
        const char *action;
        const char *text;
    } cases[] = {
        {"1", "登陆错误！"}, {"-1", "退出错误！"}, {"2", "注销错误！"}, {"3", "注销错误！"}, {"5", "注销错误！"}};
    const qint64 records = sys().scalar("select count(*) from xt_log").toLongLong();
    const QVariant password = stored(ann);
    const qsizetype lines = fx->errorLogLines().size();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        auto s = session();
        check(*s);
        const QString staff = QString::number(ann);
        const Answer a = op(*s, {c.action, staff, staff, "pw", "pc1", "10.1.1.9", "op", "{T-NONE}", "{T-NEW}",
                                 QStringLiteral("测试帐套")});
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.mid(0, 2), QStringList({"3", QString::fromUtf8(c.text)}));
        EXPECT_EQ(s->stage, Session::Stage::PasswordChecked);
    }
    EXPECT_EQ(sys().scalar("select count(*) from xt_log").toLongLong(), records);
    EXPECT_EQ(acc->scalar("select loginstate from aa_staff where staffid=?", {ann}).toInt(), 0);
    EXPECT_EQ(stored(ann), password);
    EXPECT_EQ(fx->errorLogLines().size(), lines) << fx->errorLogLines().join('\n').toStdString();
}

TEST_P(LoginTest, SystemRowsForTheProvider)
{
    auto s = session();
    check(*s);
    addSet(QStringLiteral("停用"), "x", 1);
    const int b = addSet(QStringLiteral("乙"), "y");
    EXPECT_EQ(call(*s, XT_LoginSrv, {qint64(0)}, -1).status, S_OK_);
    ASSERT_EQ(s->querySrv.rows.size(), 2);
    EXPECT_EQ(s->querySrv.rows[1][0].toInt(), b);
    EXPECT_EQ(s->querySrv.rows[1][1].toString(), QStringLiteral("乙"));
    EXPECT_EQ(call(*s, XT_LoginSrv, {qint64(1)}, -1).status, S_OK_);
    EXPECT_GE(s->querySrv.fieldIndex("taxno"), 0);
    EXPECT_EQ(s->querySrv.rows.size(), 1);
    EXPECT_EQ(call(*s, XT_LoginSrv, {qint64(2)}, -1).status, E_FAIL_);
    EXPECT_TRUE(s->querySrv.rows.isEmpty());
}

TEST_P(LoginTest, OperatorLoginAnswersRightsAndRecordsTheLogin)
{
    const qint64 a = addGroup("A", 0, {"0100102", "0100103"});
    const qint64 b = addGroup("B", 0, {"0100103"});
    // A name that merely mentions administrators makes nobody one.
    const qint64 fake = addGroup(QStringLiteral("非系统管理员组"), 0);
    const qint64 ann = addStaff(QStringLiteral("安妮"), passwords::hash("it's"));
    join(ann, a);
    join(ann, b);
    join(ann, fake);
    auto s = entered(QStringLiteral("::ffff:127.0.0.1"));
    // The password as the client sends it: single quotes doubled.
    Answer r = login(*s, ann, "it''s", "{TOKEN-A}");
    EXPECT_EQ(r.status, S_OK_) << r.result.join('|').toStdString();
    ASSERT_EQ(r.result.size(), 8);
    EXPECT_EQ(r.result.mid(0, 7),
              QStringList({"0", "", QStringLiteral("A/B/非系统管理员组"), "0100102-0100103-0100103", "3", "0", "0"}));
    EXPECT_EQ(r.result[7].size(), 48);
    EXPECT_EQ(s->stage, Session::Stage::OperatorIn);
    EXPECT_EQ(s->operatorId, ann);
    EXPECT_FALSE(s->isAdministrator);
    EXPECT_EQ(acc->scalar("select loginstate from aa_staff where staffid=?", {ann}).toInt(), 1);
    const RowPacket rec = sys().query("select machinename, machineip, connectport, username, accounname, staffid, "
                                      "peeraddress, resumekey, loginstate, logintime from xt_log where guid='{TOKEN-A}'");
    ASSERT_EQ(rec.rows.size(), 1);
    EXPECT_EQ(rec.value(0, "machineip").toString(), "10.1.1.9");
    EXPECT_EQ(rec.value(0, "peeraddress").toString(), "::ffff:127.0.0.1");
    EXPECT_EQ(rec.value(0, "accounname").toString(), QStringLiteral("测试帐套"));
    EXPECT_EQ(rec.value(0, "username").toString(), QStringLiteral("安妮")) << "his name on file, not the request's";
    EXPECT_EQ(rec.value(0, "staffid").toLongLong(), ann);
    EXPECT_EQ(rec.value(0, "loginstate").toInt(), 1);
    EXPECT_NE(rec.value(0, "resumekey").toString(), r.result[7]) << "the resume secret is stored in clear";
    // The names in the login log are the server's own: a client cannot sign its login,
    // or its change of operator, with another operator's or account set's name.
    r = op(*entered(), {"1", QString::number(ann), "0", "it''s", "pc1", "10.1.1.9", QStringLiteral("系统管理员"),
                        "{TOKEN-N}", "", QStringLiteral("别的帐套")});
    ASSERT_EQ(r.status, S_OK_) << r.result.join('|').toStdString();
    const qint64 joe = addStaff(QStringLiteral("乔"), passwords::hash("j"));
    auto named = entered();
    ASSERT_EQ(login(*named, ann, "it''s", "{TOKEN-O}").status, S_OK_);
    r = op(*named, {"2", QString::number(ann), QString::number(joe), "j", "pc1", "10.1.1.9", QStringLiteral("安妮"),
                    "{TOKEN-O}", "{TOKEN-P}", QStringLiteral("别的帐套")});
    ASSERT_EQ(r.status, S_OK_) << r.result.join('|').toStdString();
    for (const auto &[token, name] :
         {std::pair{"{TOKEN-N}", QStringLiteral("安妮")}, std::pair{"{TOKEN-P}", QStringLiteral("乔")}}) {
        SCOPED_TRACE(token);
        const RowPacket rows =
            sys().query("select username, accounname from xt_log where guid=?", {QString::fromLatin1(token)});
        ASSERT_EQ(rows.rows.size(), 1);
        EXPECT_EQ(rows.value(0, "username").toString(), name);
        EXPECT_EQ(rows.value(0, "accounname").toString(), QStringLiteral("测试帐套"));
    }

    // Wrong password, unknown operator: outcome 2, nothing changes.
    auto t = entered();
    for (qint64 who : {ann, qint64(99999)}) {
        r = login(*t, who, "its", "{TOKEN-B}");
        EXPECT_EQ(r.status, E_FAIL_);
        EXPECT_EQ(r.result.mid(0, 2), QStringList({"2", kWrong}));
        EXPECT_EQ(t->stage, Session::Stage::AccountOpen);
    }
    EXPECT_EQ(openRecords("{TOKEN-B}"), 0);

    // An administrator (also in an ordinary group): the role text and an empty list.
    join(ann, acc->scalar("select authorityid from xt_authority where sysflag=1").toLongLong());
    r = login(*t, ann, "it''s", "{TOKEN-C}");
    EXPECT_EQ(r.result.mid(0, 7), QStringList({"0", "", QStringLiteral("系统管理员"), "", "3", "0", "1"}));
    EXPECT_TRUE(t->isAdministrator);

    // An operator in no group logs in with no rights; a null password takes anything.
    const qint64 bob = addStaff("bob", QVariant());
    acc->exec("update aa_staff set workproid=null where staffid=?", {bob});
    r = login(*entered(), bob, "whatever");
    EXPECT_EQ(r.result.mid(0, 7), QStringList({"0", "", "", "", "0", "0", "0"}));
    // A work area of an imported region list's twelve-digit codes is answered as it is held.
    acc->exec("update aa_staff set workproid=330000000000, workcityid=330100000000 where staffid=?", {bob});
    r = login(*entered(), bob, "whatever");
    EXPECT_EQ(r.result.mid(4, 2), QStringList({"330000000000", "330100000000"}));
    // The empty password takes only the empty text.
    const qint64 cid = addStaff("cid", QString(""));
    EXPECT_EQ(login(*entered(), cid, "x").result.value(0), "2");
    EXPECT_EQ(login(*entered(), cid, "").result.value(0), "0");
}

TEST_P(LoginTest, OldClearPasswordsBecomeHashesAtTheNextLogin)
{
    const qint64 ann = addStaff("ann", QStringLiteral("secret"));
    auto s = entered();
    EXPECT_EQ(login(*s, ann, "Secret").result.value(0), "2");
    EXPECT_EQ(stored(ann).toString(), "secret");
    EXPECT_EQ(login(*s, ann, "secret").result.value(0), "0");
    const QString h = stored(ann).toString();
    EXPECT_TRUE(passwords::isHash(h)) << h.toStdString();
    EXPECT_FALSE(h.contains("secret"));
    EXPECT_EQ(login(*entered(), ann, "secret").result.value(0), "0");
    EXPECT_EQ(login(*entered(), ann, "secre").result.value(0), "2");
    EXPECT_EQ(stored(ann).toString(), h);
}

TEST_P(LoginTest, NoAdministratorBootstrapOnlyFromTheServerMachine)
{
    // A set made without an administrator: its bootstrap is open.
    acc->exec("delete from aa_staffauthority");
    acc->exec("update xt_adminbootstrap set state=1");
    const qint64 ann = addStaff("ann", passwords::hash("pw"));
    // From elsewhere: refused, nothing bound.
    auto remote = entered(QStringLiteral("192.168.7.20"));
    Answer r = login(*remote, ann, "pw");
    EXPECT_EQ(r.status, E_FAIL_);
    EXPECT_EQ(r.result.value(0), "3");
    EXPECT_EQ(remote->stage, Session::Stage::AccountOpen);
    // A wrong password still says so.
    EXPECT_EQ(login(*remote, ann, "nope").result.value(0), "2");
    // From the server machine: outcome 1, administrator rights, nothing recorded.
    auto local = entered();
    r = login(*local, ann, "pw", "{BOOT}");
    EXPECT_EQ(r.status, E_FAIL_);
    EXPECT_EQ(r.result.mid(0, 6), QStringList({"1", QStringLiteral("系统当前还未设置“系统管理员”，请登陆系统后马上设置！"),
                                               QStringLiteral("系统管理员"), "",
                                               QString::number(kFallbackWorkProvinceId),
                                               QString::number(kFallbackWorkCityId)}));
    EXPECT_EQ(local->stage, Session::Stage::OperatorIn);
    EXPECT_TRUE(local->isAdministrator);
    EXPECT_EQ(openRecords("{BOOT}"), 0);
    EXPECT_EQ(acc->scalar("select loginstate from aa_staff where staffid=?", {ann}).toInt(), 0);

    // Once an administrator exists the bootstrap closes for good: emptying the rights
    // tables again makes the next local login an ordinary one.
    join(ann, acc->scalar("select authorityid from xt_authority where sysflag=1").toLongLong());
    ASSERT_EQ(login(*entered(), ann, "pw").result.value(0), "0");
    acc->exec("delete from aa_staffauthority");
    acc->exec("delete from aa_staff where staffid<>?", {ann});
    auto later = entered();
    r = login(*later, ann, "pw");
    EXPECT_EQ(r.status, S_OK_);
    EXPECT_EQ(r.result.mid(0, 4), QStringList({"0", "", "", ""}));
    EXPECT_EQ(r.result.value(6), "0");
    EXPECT_FALSE(later->isAdministrator);
}

TEST_P(LoginTest, ANewAccountSetRecordsItsBootstrapClosed)
{
    // The schema gives every new set its administrator, so nothing is left to grant.
    EXPECT_FALSE(administratorBootstrapOpen(*acc));
    acc->exec("delete from aa_staff");
    const qint64 ann = addStaff("ann", passwords::hash("pw"));
    const Answer r = login(*entered(), ann, "pw");
    EXPECT_EQ(r.result.value(0), "0");
    EXPECT_EQ(r.result.value(6), "0");
}

// The days a new account set starts with: those its settings dialog falls back to (a
// time limit of 0 made every new repair or installation overdue on its first day).
TEST_P(LoginTest, ANewAccountSetStartsWithTheDaysItsSettingsFallBackTo)
{
    EXPECT_EQ(acc->scalar("select repairdays from xt_accountset").toInt(), 30);
    EXPECT_EQ(acc->scalar("select repairtimelimit from xt_accountset").toInt(), 3);
    EXPECT_EQ(acc->scalar("select installtimelimit from xt_accountset").toInt(), 1);
    EXPECT_EQ(acc->scalar("select pagecount from xt_accountset").toInt(), 30);
}

TEST_P(LoginTest, DisabledOperatorsAreRefusedAtLoginChangeUnlockAndResume)
{
    struct Case {
        const char *what;
        int useflag, loginflag;
    };
    const Case cases[] = {{"left (useflag 1)", 1, 1}, {"no login (loginflag 0)", 0, 0}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        const qint64 ann = addStaff(QStringLiteral("ann-%1").arg(k.useflag), passwords::hash("a"));
        const qint64 bob = addStaff(QStringLiteral("bob-%1").arg(k.useflag), passwords::hash("b"));
        const QString a = QString::number(ann), b = QString::number(bob);
        const QString token = QStringLiteral("{D%1}").arg(k.useflag);
        auto s = entered();
        const Answer in = login(*s, ann, "a", token);
        ASSERT_EQ(in.status, S_OK_);
        const QString secret = in.result.value(7);

        acc->exec("update aa_staff set useflag=?, loginflag=? where staffid=?", {k.useflag, k.loginflag, ann});
        EXPECT_EQ(login(*entered(), ann, "a").result.mid(0, 2), QStringList({"2", kWrong}));
        EXPECT_EQ(op(*entered(), {"3", a, "0", "a", "", "", "", token, "", ""}).result.value(0), "2");
        EXPECT_EQ(op(*entered(), {"4", a, "0", "", "", "", "", token, secret, ""}).result.value(0), "2");
        auto c = entered();
        ASSERT_EQ(login(*c, bob, "b").status, S_OK_);
        EXPECT_EQ(op(*c, {"2", b, a, "a", "pc", "ip", "ann", "", "{X}", "set"}).result.value(0), "2");
        EXPECT_EQ(c->operatorId, bob);
        // The refusals of Ann leave Bob alone.
        auto again = entered();
        EXPECT_EQ(login(*again, bob, "b").result.value(0), "0");
        EXPECT_EQ(again->answerDelayMs, 0);
    }
}

TEST_P(LoginTest, AnAdministratorWithoutPasswordComesOnlyFromTheServerMachine)
{
    // The administrator as the schema alone leaves him (the creation of an account set
    // gives him a password): without one.
    const qint64 admin = acc->scalar("select staffid from aa_staff where name=?", {QStringLiteral("系统管理员")}).toLongLong();
    ASSERT_GT(admin, 0);
    acc->exec("update aa_staff set loginpwd=null where staffid=?", {admin});
    EXPECT_TRUE(stored(admin).isNull());
    EXPECT_EQ(login(*entered(QStringLiteral("10.0.0.8")), admin, "").result.value(0), "2");
    EXPECT_EQ(login(*entered(), admin, "").result.value(0), "0");
    // With a password he may come from anywhere.
    acc->exec("update aa_staff set loginpwd=? where staffid=?", {passwords::hash("pw"), admin});
    EXPECT_EQ(login(*entered(QStringLiteral("10.0.0.8")), admin, "pw").result.value(0), "0");
}

// The same rule for his own password: from another desk an administrator neither
// clears nor resets it, in the password dialog or the staff directory, which would
// leave him no way back in there and no way to set a new one (his old password is
// checked like a login). On the server machine he may; he may clear another member's
// from any desk, and anyone else may clear his own.
TEST_P(LoginTest, AnAdministratorClearsHisOwnPasswordOnlyOnTheServerMachine)
{
    const qint64 administrators = acc->scalar("select authorityid from xt_authority where sysflag=1").toLongLong();
    const qint64 boss = addStaff("boss", passwords::hash("pw"));
    join(boss, administrators);
    const qint64 deputy = addStaff("deputy", passwords::hash("d"));
    join(deputy, administrators);
    const qint64 ann = addStaff("ann", passwords::hash("a"));
    const auto logs = [&] { return acc->scalar("select count(*) from xt_oplog where logflag=25").toLongLong(); };
    enum Way { Dialog, Directory };
    const struct {
        const char *what;
        Way way;
        qint64 staff, member;
        QString password, peer, reset, next;
        bool done;
    } cases[] = {
        {"an administrator's reset from a desk", Dialog, boss, boss, "pw", "10.0.0.8", "1", "", false},
        {"an administrator's empty new password from a desk", Dialog, boss, boss, "pw", "10.0.0.8", "", "", false},
        {"his own row in the directory from a desk", Directory, boss, boss, "pw", "10.0.0.8", "", "", false},
        {"an administrator's new password from a desk", Dialog, boss, boss, "pw", "10.0.0.8", "", "pw2", true},
        {"another administrator's row from a desk", Directory, boss, deputy, "pw2", "10.0.0.8", "", "", true},
        {"an administrator's reset on the server machine", Dialog, boss, boss, "pw2", "127.0.0.1", "1", "", true},
        {"a clerk's reset from a desk", Dialog, ann, ann, "a", "10.0.0.9", "1", "", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto s = entered(c.peer);
        ASSERT_EQ(login(*s, c.staff, c.password).status, S_OK_);
        const qint64 before = logs();
        const QVariant kept = stored(c.member);
        const QString staff = QString::number(c.staff), member = QString::number(c.member);
        const Answer a = c.way == Dialog
                             ? op(*s, {"5", staff, c.reset, c.password, "", "", "", "", c.next, ""})
                             : call(*s, XT_CreateBill, {QVariantList{"1", "0", "0", staff, member, "初始化"}, {}});
        if (c.done) {
            EXPECT_EQ(a.status, S_OK_) << a.result.join('|').toStdString();
            EXPECT_EQ(logs(), before + 1);
            EXPECT_TRUE(passwords::verify(stored(c.member), c.next).ok);
            continue;
        }
        EXPECT_EQ(a.status, E_FAIL_);
        if (c.way == Dialog)
            EXPECT_EQ(a.result.value(1), QStringLiteral("系统管理员的登陆密码只能在服务器本机清空！"));
        EXPECT_EQ(logs(), before);
        EXPECT_EQ(stored(c.member), kept) << "his password stays";
        EXPECT_EQ(login(*entered(c.peer), c.staff, c.password).status, S_OK_);
    }
    EXPECT_EQ(logLines(), 0) << fx->errorLogLines().join('\n').toStdString();
}

TEST_P(LoginTest, LogoutChangeUnlockAndResume)
{
    const qint64 ann = addStaff("ann", passwords::hash("a"));
    const qint64 bob = addStaff("bob", passwords::hash("b"));
    join(bob, addGroup("B", 0, {"0200102"}));
    auto s = entered();
    const Answer in = login(*s, ann, "a", "{ANN}");
    ASSERT_EQ(in.status, S_OK_);
    const QString secret = in.result.value(7);

    // Resume on a new connection: token, operator and secret must all match.
    auto r1 = entered();
    Answer r = op(*r1, {"4", QString::number(ann), "0", "", "", "", "", "{ANN}", "bad", ""});
    EXPECT_EQ(r.result.value(0), "2");
    r = op(*r1, {"4", QString::number(bob), "0", "", "", "", "", "{ANN}", secret, ""});
    EXPECT_EQ(r.result.value(0), "2");
    EXPECT_EQ(r1->stage, Session::Stage::AccountOpen);
    r = op(*r1, {"4", QString::number(ann), "0", "", "", "", "", "{ANN}", secret, ""});
    EXPECT_EQ(r.status, S_OK_);
    EXPECT_EQ(r.result.mid(0, 2), QStringList({"0", ""}));
    EXPECT_EQ(r1->stage, Session::Stage::OperatorIn);
    EXPECT_EQ(r1->operatorId, ann);
    EXPECT_EQ(openRecords("{ANN}"), 1);

    // Change of operator on a new connection (as the client does it). A wrong new
    // password leaves the old login open.
    auto c = entered();
    r = op(*c, {"2", QString::number(ann), QString::number(bob), "x", "pc", "ip", "bob", "{ANN}", "{BOB}", "set"});
    EXPECT_EQ(r.result.value(0), "2");
    EXPECT_EQ(openRecords("{ANN}"), 1);
    r = op(*c, {"2", QString::number(ann), QString::number(bob), "b", "pc", "ip", "bob", "{ANN}", "{BOB}", "set"});
    EXPECT_EQ(r.status, S_OK_);
    EXPECT_EQ(r.result.mid(0, 4), QStringList({"0", "", "B", "0200102"}));
    EXPECT_EQ(openRecords("{ANN}"), 0);
    EXPECT_EQ(openRecords("{BOB}"), 1);
    EXPECT_EQ(c->operatorId, bob);
    EXPECT_EQ(acc->scalar("select loginstate from aa_staff where staffid=?", {ann}).toInt(), 0);
    EXPECT_EQ(acc->scalar("select loginstate from aa_staff where staffid=?", {bob}).toInt(), 1);
    // The closed login cannot be resumed any more.
    EXPECT_EQ(op(*entered(), {"4", QString::number(ann), "0", "", "", "", "", "{ANN}", secret, ""}).result.value(0), "2");

    // Unlock on a new connection (action 3, and any unknown action): password, rights, no writes.
    for (const char *action : {"3", "7"}) {
        auto u = entered();
        EXPECT_EQ(op(*u, {action, QString::number(bob), "0", "a", "", "", "", "{BOB}", "", ""}).result.value(0), "2");
        r = op(*u, {action, QString::number(bob), "0", "b", "", "", "", "{BOB}", "", ""});
        EXPECT_EQ(r.status, S_OK_);
        EXPECT_EQ(r.result.mid(0, 4), QStringList({"0", "", "B", "0200102"}));
        EXPECT_EQ(u->operatorId, bob);
        EXPECT_EQ(openRecords("{BOB}"), 1);
    }
    // On a connection that has an operator, only he can unlock it.
    EXPECT_EQ(op(*c, {"3", QString::number(ann), "0", "a", "", "", "", "{BOB}", "", ""}).result.value(0), "2");

    // Logout names the bound operator whatever [1] says; it closes only his record. The
    // rows his last read left for the providers go with him.
    c->queryClt.rows.append(QVector<QVariant>{QStringLiteral("bob's")});
    c->querySrv.rows.append(QVector<QVariant>{QStringLiteral("bob's")});
    r = op(*c, {"-1", QString::number(ann), QString::number(ann), "", "", "", "", "{BOB}", "", ""});
    EXPECT_EQ(r.status, S_OK_);
    EXPECT_TRUE(c->queryClt.rows.isEmpty());
    EXPECT_TRUE(c->querySrv.rows.isEmpty());
    EXPECT_EQ(openRecords("{BOB}"), 0);
    EXPECT_EQ(acc->scalar("select loginstate from aa_staff where staffid=?", {bob}).toInt(), 0);
    EXPECT_EQ(c->stage, Session::Stage::AccountOpen);
    EXPECT_EQ(call(*c, XT_Authority1, {QVariantList{"1", "1", "1"}, {}}).status, E_FAIL_);
    // A token that names no login: nothing happens, success.
    r = op(*c, {"-1", QString::number(ann), QString::number(ann), "", "", "", "", "{NONE}", "", ""});
    EXPECT_EQ(r.status, S_OK_);
    EXPECT_EQ(r.result.value(0), "0");
}

// Emptying the login log (the server window's 清空) takes the logins that ended. The
// open ones are the server's record of who is logged in now: their operator resumes
// on a new connection after it, as a client does after every reconnect, and his logout
// closes his own row.
TEST_P(LoginTest, EmptyingTheLoginLogKeepsTheLoginsStillOpen)
{
    const qint64 ann = addStaff("ann", passwords::hash("a"));
    const qint64 bob = addStaff("bob", passwords::hash("b"));
    auto a = entered();
    const Answer in = login(*a, ann, "a", "{ANN}");
    ASSERT_EQ(in.status, S_OK_);
    auto b = entered();
    ASSERT_EQ(login(*b, bob, "b", "{BOB}").status, S_OK_);
    const QString bobId = QString::number(bob);
    ASSERT_EQ(op(*b, {"-1", bobId, bobId, "", "", "", "", "{BOB}", "", ""}).status, S_OK_);

    admin::clearLoginLog(sys());
    EXPECT_EQ(sys().scalar("select count(*) from xt_log").toLongLong(), 1);
    EXPECT_EQ(openRecords("{ANN}"), 1);
    auto r = entered();
    const Answer resumed = op(*r, {"4", QString::number(ann), "0", "", "", "", "", "{ANN}", in.result.value(7), ""});
    EXPECT_EQ(resumed.status, S_OK_);
    EXPECT_EQ(r->operatorId, ann);
    const QString annId = QString::number(ann);
    EXPECT_EQ(op(*r, {"-1", annId, annId, "", "", "", "", "{ANN}", "", ""}).status, S_OK_);
    EXPECT_EQ(openRecords("{ANN}"), 0);
    EXPECT_EQ(sys().scalar("select count(*) from xt_log where logouttime is not null").toLongLong(), 1);
}

// One login on two connections (the first left open by the workstation when it resumed
// on the second): the login's end on one of them, by its logout or a change of operator,
// leaves the other serving nobody but the login calls. A connection of another login
// goes on.
TEST_P(LoginTest, ALoginEndedOnOneConnectionServesNobodyOnAnother)
{
    const qint64 ann = addStaff("ann", passwords::hash("a"));
    const qint64 bob = addStaff("bob", passwords::hash("b"));
    const qint64 cid = addStaff("cid", passwords::hash("c"));
    join(ann, addGroup("A", 0, {"0200102"}));
    const QString a = QString::number(ann), b = QString::number(bob);
    auto readWorkTypes = [&](Session &s) {
        return call(s, AA_Query, {QVariantList{"0", "0", "20", "1", ""}, {}}).status;
    };
    const struct {
        const char *what;
        std::function<void(Session &, const QString &token)> end;
    } ends[] = {
        {"logout",
         [&](Session &s, const QString &token) {
             op(s, {"-1", a, a, "", "", "", "", token, "", ""});
         }},
        {"change of operator",
         [&](Session &s, const QString &token) {
             op(s, {"2", a, b, "b", "pc", "ip", "bob", token, token + "B", "set"});
         }},
    };
    auto other = entered();
    ASSERT_EQ(login(*other, cid, "c", "{CID}").status, S_OK_);
    int n = 0;
    for (const auto &e : ends) {
        SCOPED_TRACE(e.what);
        const QString token = QStringLiteral("{ANN%1}").arg(++n);
        auto first = entered();
        const Answer in = login(*first, ann, "a", token);
        ASSERT_EQ(in.status, S_OK_);
        auto second = entered();
        ASSERT_EQ(op(*second, {"4", a, "0", "", "", "", "", token, in.result.value(7), ""}).status, S_OK_);
        ASSERT_EQ(readWorkTypes(*first), S_OK_);

        e.end(*second, token);
        EXPECT_EQ(openRecords(token), 0);
        const int lines = logLines();
        EXPECT_EQ(readWorkTypes(*first), E_FAIL_);
        EXPECT_EQ(first->stage, Session::Stage::AccountOpen);
        EXPECT_EQ(first->operatorId, -1);
        EXPECT_EQ(logLines(), lines);
        // The login calls are still served there: a login anew works as ever.
        EXPECT_EQ(login(*first, ann, "a").status, S_OK_);
        EXPECT_EQ(readWorkTypes(*first), S_OK_);
        // Another operator's connection is not touched.
        EXPECT_EQ(readWorkTypes(*other), S_OK_);
        EXPECT_EQ(other->operatorId, cid);
        op(*first, {"-1", a, a, "", "", "", "", "", "", ""});
        op(*second, {"-1", b, b, "", "", "", "", token + "B", "", ""});
    }
}

// The client makes a new connection for every unlock and reconnect: the discount
// approvals given for the sales windows it keeps open go on with the login there, still
// once each (the login's connections share them), and no other login finds them.
TEST_P(LoginTest, AnOpenLoginsDiscountApprovalsGoOnWithItsUnlockAndResume)
{
    const qint64 ann = addStaff("ann", passwords::hash("a"));
    const qint64 lender = addStaff("lender", passwords::hash("l"));
    join(lender, addGroup("L", 0, {"2702202"}));
    const auto accredit = [&](Session &s) {
        return call(s, XT_DiscAccredit, {QVariantList{QString::number(lender), "l", "0", "", "", ""}, {}});
    };
    auto first = entered();
    const Answer in = login(*first, ann, "a", "{ANN}");
    ASSERT_EQ(in.status, S_OK_);
    const QString secret = in.result.value(7);
    ASSERT_EQ(accredit(*first).status, S_OK_);
    ASSERT_EQ(accredit(*first).status, S_OK_); // a second window's

    // Unlocked on a new connection: both approvals are there, and each is spent once,
    // whichever of the login's connections takes it.
    auto unlocked = entered();
    ASSERT_EQ(op(*unlocked, {"3", QString::number(ann), "0", "a", "", "", "", "{ANN}", "", ""}).status, S_OK_);
    EXPECT_EQ(approvalAuthoriser(*unlocked, ApprovalPurpose::LowestDiscount), lender);
    EXPECT_TRUE(takeDiscountApproval(*unlocked, lender));
    EXPECT_TRUE(takeDiscountApproval(*first, lender));
    EXPECT_FALSE(takeDiscountApproval(*unlocked, lender)) << "an approval was used twice";

    // Resumed on another after a reconnect.
    ASSERT_EQ(accredit(*unlocked).status, S_OK_);
    auto resumed = entered();
    ASSERT_EQ(op(*resumed, {"4", QString::number(ann), "0", "", "", "", "", "{ANN}", secret, ""}).status, S_OK_);
    EXPECT_TRUE(takeDiscountApproval(*resumed, lender));
    EXPECT_FALSE(takeDiscountApproval(*unlocked, lender));

    // Another login of his, or a refused unlock, finds none; the logout ends them.
    ASSERT_EQ(accredit(*resumed).status, S_OK_);
    auto again = entered();
    ASSERT_EQ(login(*again, ann, "a", "{ANN2}").status, S_OK_);
    EXPECT_FALSE(takeDiscountApproval(*again, lender)) << "another login's approval";
    auto refused = entered();
    EXPECT_NE(op(*refused, {"3", QString::number(ann), "0", "x", "", "", "", "{ANN}", "", ""}).status, S_OK_);
    EXPECT_FALSE(takeDiscountApproval(*refused, lender));
    ASSERT_EQ(op(*resumed, {"-1", QString::number(ann), QString::number(ann), "", "", "", "", "{ANN}", "", ""}).status,
              S_OK_);
    auto after = entered();
    ASSERT_EQ(op(*after, {"3", QString::number(ann), "0", "a", "", "", "", "{ANN}", "", ""}).status, S_OK_)
        << "an unlock records a login anew";
    EXPECT_FALSE(takeDiscountApproval(*after, lender)) << "the logout ended the login's approvals";
}

// The server restarted under a locked client, and its start-up ended the operator's
// login record as abnormal. The unlock on the new connection passes a login's checks
// and records a new login under the client's token: nobody works without an open
// login record, and the exit closes the new one.
TEST_P(LoginTest, AnUnlockWhoseLoginTheRestartEndedRecordsANewLogin)
{
    const qint64 ann = addStaff("ann", passwords::hash("a"));
    join(ann, addGroup("A", 0, {"0200102"}));
    const qint64 bob = addStaff("bob", passwords::hash("b"));
    ASSERT_EQ(login(*entered(), ann, "a", "{ANN}").status, S_OK_);
    ASSERT_TRUE(resetLoginStates(sys(), fx->app().errorLog()));
    acc->exec("update aa_staff set loginstate=0");
    ASSERT_EQ(openRecords("{ANN}"), 0);
    ASSERT_EQ(login(*entered(), bob, "b", "{BOB}").status, S_OK_);
    auto unlock = [&](Session &s, const QString &pwd, const QString &token) {
        return op(s, {"3", QString::number(ann), "0", pwd, "pc2", "10.1.1.8", "ann", token, "", "set"});
    };
    auto records = [&] { return sys().scalar("select count(*) from xt_log where staffid=?", {ann}).toLongLong(); };
    auto loginState = [&] { return acc->scalar("select loginstate from aa_staff where staffid=?", {ann}).toInt(); };

    // Refused as a login would be, with nothing written and nobody bound: a wrong
    // password, a stopped operator, no token, a token of another operator's login.
    auto u = entered();
    const struct {
        const char *pwd, *token;
        int useflag;
    } refused[] = {{"x", "{ANN}", 0}, {"a", "{ANN}", 1}, {"a", "", 0}, {"a", "{BOB}", 0}};
    for (const auto &c : refused) {
        SCOPED_TRACE(std::string(c.pwd) + " " + c.token + " " + std::to_string(c.useflag));
        acc->exec("update aa_staff set useflag=? where staffid=?", {c.useflag, ann});
        const Answer r = unlock(*u, QString::fromLatin1(c.pwd), QString::fromLatin1(c.token));
        EXPECT_EQ(r.status, E_FAIL_);
        EXPECT_EQ(r.result.mid(0, 2), QStringList({"2", kWrong}));
        EXPECT_EQ(u->stage, Session::Stage::AccountOpen);
    }
    acc->exec("update aa_staff set useflag=0 where staffid=?", {ann});
    EXPECT_EQ(records(), 1);
    EXPECT_EQ(loginState(), 0);
    EXPECT_EQ(openRecords("{BOB}"), 1) << "another's login stays as it was";

    Answer r = unlock(*u, "a", "{ANN}");
    ASSERT_EQ(r.status, S_OK_) << r.result.join('|').toStdString();
    EXPECT_EQ(r.result.mid(0, 4), QStringList({"0", "", "A", "0200102"}));
    const QString secret = r.result.value(7);
    EXPECT_EQ(secret.size(), 48) << "the new login's resume secret";
    EXPECT_EQ(u->stage, Session::Stage::OperatorIn);
    EXPECT_EQ(u->operatorId, ann);
    EXPECT_EQ(openRecords("{ANN}"), 1);
    EXPECT_EQ(records(), 2);
    EXPECT_EQ(loginState(), 1);
    const RowPacket rec = sys().query("select machinename, machineip, username, accounname from xt_log where guid=? "
                                      "and loginstate=1",
                                      {QStringLiteral("{ANN}")});
    ASSERT_EQ(rec.rows.size(), 1);
    EXPECT_EQ(rec.value(0, "machinename").toString(), "pc2");
    EXPECT_EQ(rec.value(0, "machineip").toString(), "10.1.1.8");
    EXPECT_EQ(rec.value(0, "username").toString(), "ann");
    EXPECT_EQ(rec.value(0, "accounname").toString(), QStringLiteral("测试帐套"));

    // The new login goes on like any other: the next unlock carries on with it and
    // writes nothing, a reconnect resumes it with its secret, the exit closes it.
    r = unlock(*entered(), "a", "{ANN}");
    EXPECT_EQ(r.status, S_OK_);
    EXPECT_EQ(r.result.value(7), "");
    EXPECT_EQ(records(), 2);
    auto resumed = entered();
    r = op(*resumed, {"4", QString::number(ann), "0", "", "", "", "", "{ANN}", secret, ""});
    EXPECT_EQ(r.status, S_OK_) << r.result.join('|').toStdString();
    EXPECT_EQ(resumed->operatorId, ann);
    r = op(*resumed, {"-1", QString::number(ann), QString::number(ann), "", "", "", "", "{ANN}", "", ""});
    EXPECT_EQ(r.status, S_OK_);
    EXPECT_EQ(openRecords("{ANN}"), 0);
    EXPECT_EQ(loginState(), 0);
}

// An unlock refused for its token (none, or another operator's open login), or for
// naming another operator on a connection bound to one, is answered as a wrong
// password but is no password failure: however often it comes, the operator is neither
// slowed down nor locked out, and the connection stays. Wrong passwords typed at the
// unlock count as at a login.
TEST_P(LoginTest, AnUnlockRefusedForItsTokenIsNoPasswordFailure)
{
    fx->clock().set(QDateTime(QDate(2026, 3, 3), QTime(9, 0)));
    const qint64 ann = addStaff("ann", passwords::hash("a"));
    const qint64 bob = addStaff("bob", passwords::hash("b"));
    const QString site = QStringLiteral("10.7.7.7");
    ASSERT_EQ(login(*entered(), ann, "a", "{ANN}").status, S_OK_);
    ASSERT_TRUE(resetLoginStates(sys(), fx->app().errorLog()));
    ASSERT_EQ(openRecords("{ANN}"), 0);
    auto bobs = entered(site);
    ASSERT_EQ(login(*bobs, bob, "b", "{BOB}").status, S_OK_);
    auto unlock = [&](Session &s, const QString &pwd, const QString &token) {
        return op(s, {"3", QString::number(ann), "0", pwd, "pc", site, "ann", token, "", "set"});
    };

    auto u = entered(site);
    for (int i = 0; i < 3 * LoginThrottle::kFreeFailures; ++i) {
        SCOPED_TRACE(i);
        const Answer r = i % 3 == 2 ? unlock(*bobs, "a", "{ANN}") : unlock(*u, "a", i % 3 ? "{BOB}" : "");
        EXPECT_EQ(r.result.mid(0, 2), QStringList({"2", kWrong}));
        EXPECT_EQ(u->answerDelayMs, 0);
        EXPECT_EQ(u->loginFailures, 0);
        EXPECT_FALSE(u->closeAfterAnswer);
        EXPECT_EQ(bobs->loginFailures, 0);
        EXPECT_FALSE(bobs->closeAfterAnswer);
        EXPECT_EQ(bobs->operatorId, bob);
    }
    EXPECT_EQ(openRecords("{BOB}"), 1) << "another's login stays as it was";
    Answer r = unlock(*u, "a", "{ANN}");
    ASSERT_EQ(r.status, S_OK_) << r.result.join('|').toStdString();
    EXPECT_EQ(u->operatorId, ann);
    EXPECT_EQ(u->answerDelayMs, 0);

    // Wrong passwords at the unlock: the connection goes after its fifth, and ann is
    // refused from the site for a while, the right password too.
    auto g = entered(site);
    for (int i = 0; i < LoginThrottle::kFreeFailures; ++i)
        EXPECT_EQ(unlock(*g, "x", "{ANN}").result.value(0), "2");
    EXPECT_TRUE(g->closeAfterAnswer);
    r = unlock(*entered(site), "a", "{ANN}");
    EXPECT_EQ(r.result.mid(0, 2), QStringList({"3", QStringLiteral("登录失败次数过多，请1秒后再试！")}));
}

// A login record is found again only by the client's token: a login, change or unlock
// that would record one under an empty token, a token longer than the column (which
// would be kept cut, so that two tokens alike in their first 50 characters would meet
// in one record) or the token of an open login is refused, with nothing written and
// nobody bound. A token of exactly the column's width keys its record as any other.
TEST_P(LoginTest, ALoginRecordIsOnlyMadeUnderATokenThatFindsItAgain)
{
    const QString kBadToken = QStringLiteral("登陆标识无效，请重新登陆！");
    const qint64 ann = addStaff("ann", passwords::hash("a"));
    const qint64 bob = addStaff("bob", passwords::hash("b"));
    const QString a = QString::number(ann), b = QString::number(bob);
    auto in = entered();
    ASSERT_EQ(login(*in, ann, "a", "{ANN}").status, S_OK_);
    ASSERT_EQ(login(*entered(), bob, "b", "{BOB}").status, S_OK_);
    const QString wide(50, QLatin1Char('W'));
    auto records = [&] { return sys().scalar("select count(*) from xt_log").toLongLong(); };
    auto loginState = [&](qint64 who) {
        return acc->scalar("select loginstate from aa_staff where staffid=?", {who}).toInt();
    };
    acc->exec("update aa_staff set loginstate=0 where staffid=?", {bob});

    const struct {
        const char *what;
        QStringList request;
    } refused[] = {
        {"login, no token", {"1", b, "0", "b", "pc", "ip", "bob", "", "", "set"}},
        {"login, 51 characters", {"1", b, "0", "b", "pc", "ip", "bob", wide + "A", "", "set"}},
        {"login, alike in 50 characters", {"1", b, "0", "b", "pc", "ip", "bob", wide + "B", "", "set"}},
        {"login, an open login's token", {"1", b, "0", "b", "pc", "ip", "bob", "{ANN}", "", "set"}},
        {"change, no new token", {"2", a, b, "b", "pc", "ip", "bob", "{ANN}", "", "set"}},
        {"change, new token too long", {"2", a, b, "b", "pc", "ip", "bob", "{ANN}", wide + "C", "set"}},
        {"change, the old login's token", {"2", a, b, "b", "pc", "ip", "bob", "{ANN}", "{ANN}", "set"}},
        {"unlock recording a login, token too long", {"3", b, "0", "b", "pc", "ip", "bob", wide + "D", "", "set"}},
    };
    const qint64 before = records();
    const int logBefore = logLines();
    for (const auto &c : refused) {
        SCOPED_TRACE(c.what);
        const bool change = c.request[0] == "2";
        auto s = entered();
        if (change)
            bindOperator(*s, ann, "ann", false, "{ANN}", tables::rightsGeneration());
        const Answer r = op(*s, c.request);
        EXPECT_EQ(r.status, E_FAIL_);
        EXPECT_EQ(r.result.mid(0, 2), QStringList({"3", kBadToken}));
        EXPECT_EQ(r.result.value(7), "");
        EXPECT_EQ(s->stage, change ? Session::Stage::OperatorIn : Session::Stage::AccountOpen);
        EXPECT_EQ(s->operatorId, change ? ann : -1);
        EXPECT_EQ(records(), before);
        EXPECT_EQ(openRecords("{ANN}"), 1);
        EXPECT_EQ(loginState(ann), 1);
        EXPECT_EQ(loginState(bob), 0);
    }
    EXPECT_EQ(logLines(), logBefore);

    // Exactly the width: recorded whole, and its logout closes it.
    auto w = entered();
    Answer r = login(*w, bob, "b", wide);
    ASSERT_EQ(r.status, S_OK_) << r.result.join('|').toStdString();
    EXPECT_EQ(openRecords(wide), 1);
    EXPECT_EQ(op(*w, {"-1", b, b, "", "", "", "", wide, "", ""}).status, S_OK_);
    EXPECT_EQ(openRecords(wide), 0);
    // A closed login's token names no open record: it is no hindrance.
    r = login(*entered(), bob, "b", wide);
    EXPECT_EQ(r.status, S_OK_) << r.result.join('|').toStdString();
    EXPECT_EQ(openRecords(wide), 1);
}

// Two requests sent at once under one new token: the second finds the first's record
// as it comes to write its own, and is refused as a token in use, nobody bound.
TEST_P(LoginTest, TwoLoginsAtOnceUnderOneTokenRecordOne)
{
    const qint64 ann = addStaff("ann", passwords::hash("a"));
    const qint64 bob = addStaff("bob", passwords::hash("b"));
    struct Unhook {
        ~Unhook() { setBeforeLoginRecordForTests({}); }
    } unhook;
    for (const bool unlocking : {false, true}) {
        SCOPED_TRACE(unlocking ? "an unlock recording a login" : "a login");
        const QString token = unlocking ? QStringLiteral("{UNLOCK}") : QStringLiteral("{SAME}");
        Answer first;
        setBeforeLoginRecordForTests([&] {
            setBeforeLoginRecordForTests({});
            first = login(*entered(), bob, "b", token);
        });
        auto late = entered();
        const Answer r = unlocking
                             ? op(*late, {"3", QString::number(ann), "0", "a", "pc", "ip", "ann", token, "", "set"})
                             : login(*late, ann, "a", token);
        EXPECT_EQ(first.status, S_OK_) << first.result.join('|').toStdString();
        EXPECT_EQ(r.status, E_FAIL_);
        EXPECT_EQ(r.result.mid(0, 2), QStringList({"3", QStringLiteral("登陆标识无效，请重新登陆！")}));
        EXPECT_EQ(r.result.value(7), "");
        EXPECT_EQ(late->operatorId, -1);
        EXPECT_EQ(openRecords(token), 1);
        EXPECT_EQ(sys().scalar("select staffid from xt_log where guid=?", {token}).toLongLong(), bob);
    }
}

TEST_P(LoginTest, OneBadClientBehindANatAddressLocksOutOnlyItsOwnOperator)
{
    fx->clock().set(QDateTime(QDate(2026, 3, 1), QTime(23, 59, 59)));
    const qint64 ann = addStaff("ann", passwords::hash("right"));
    const qint64 bob = addStaff("bob", passwords::hash("b"));
    const QString nat = QStringLiteral("10.9.9.9");
    // Ann's client at the site keeps sending a wrong password.
    auto bad = entered(nat);
    for (int i = 0; i < LoginThrottle::kFreeFailures; ++i)
        EXPECT_EQ(login(*bad, ann, "wrong").result.value(0), "2");
    EXPECT_TRUE(bad->closeAfterAnswer) << "the connection goes after its fifth failure";

    // Ann from the site: refused without a check, with when to try again; one log line.
    const int lines = int(fx->errorLogLines().size());
    Answer r = login(*entered(nat), ann, "right");
    EXPECT_EQ(r.status, E_FAIL_);
    EXPECT_EQ(r.result.mid(0, 2), QStringList({"3", QStringLiteral("登录失败次数过多，请1秒后再试！")}));
    ASSERT_EQ(fx->errorLogLines().size(), lines + 1);
    EXPECT_TRUE(fx->errorLogLines().last().startsWith(QStringLiteral("错误代码：10024")));

    // Everyone else at the site, and Ann elsewhere, log in as usual.
    auto good = entered(nat);
    r = login(*good, bob, "b");
    EXPECT_EQ(r.status, S_OK_);
    EXPECT_EQ(good->answerDelayMs, 0);
    EXPECT_EQ(login(*entered(QStringLiteral("10.8.8.8")), ann, "right").result.value(0), "0");

    // After the block (across midnight) Ann logs in from the site again, which clears it.
    fx->clock().advance(999);
    EXPECT_EQ(login(*entered(nat), ann, "right").result.value(0), "3");
    fx->clock().advance(1);
    EXPECT_EQ(login(*entered(nat), ann, "right").result.value(0), "0");
    EXPECT_EQ(login(*entered(nat), ann, "wrong").result.value(0), "2");
    EXPECT_EQ(login(*entered(nat), ann, "right").result.value(0), "0");
}

TEST_P(LoginTest, AGuesserElsewhereSlowsAnOperatorDownButNeverLocksHimOut)
{
    fx->clock().set(QDateTime(QDate(2026, 3, 2), QTime(0, 1)));
    const qint64 admin = addStaff("boss", passwords::hash("pw"));
    join(admin, acc->scalar("select authorityid from xt_authority where sysflag=1").toLongLong());
    const QString guesser = QStringLiteral("203.0.113.5");
    int failures = 0;
    auto guess = [&] {
        auto g = entered(guesser);
        Answer r = login(*g, admin, QStringLiteral("guess%1").arg(failures));
        if (r.result.value(0) == "2") {
            ++failures;
            EXPECT_EQ(g->answerDelayMs, LoginThrottle::delayFor(failures)) << failures;
        }
        return r;
    };
    for (int i = 0; i < LoginThrottle::kFreeFailures; ++i)
        guess();
    // The guesser's own address is blocked; each block ends and doubles.
    EXPECT_EQ(guess().result.value(0), "3");
    for (qint64 block = 1000; failures < 10; block *= 2) {
        fx->clock().advance(block);
        EXPECT_EQ(guess().result.value(0), "2");
    }
    // The administrator himself: served, only later (capped), from his address.
    for (const char *peer : {"10.0.0.2", "2001:db8:7:7::20"}) {
        SCOPED_TRACE(peer);
        auto s = entered(QString::fromLatin1(peer));
        EXPECT_EQ(login(*s, admin, "pw").result.value(0), "0");
        EXPECT_EQ(s->answerDelayMs, LoginThrottle::kMaxDelayMs);
    }
    // Quiet for a quarter of an hour: forgotten.
    fx->clock().advance(15 * 60 * 1000);
    auto s = entered(QStringLiteral("10.0.0.2"));
    EXPECT_EQ(login(*s, admin, "pw").result.value(0), "0");
    EXPECT_EQ(s->answerDelayMs, 0);
}

TEST_P(LoginTest, ConnectionPasswordFailuresCountOnlyWhenTheServerHasOne)
{
    fx->clock().set(QDateTime(QDate(2026, 3, 1), QTime(23, 59)));
    const QString peer = QStringLiteral("198.51.100.7");
    // No connection password: a client that sends one is not guessing.
    for (int i = 0; i < 8; ++i) {
        auto s = session(peer);
        EXPECT_EQ(check(*s, QStringLiteral("old")).result.value(1), "0");
        EXPECT_EQ(s->answerDelayMs, 0);
        EXPECT_EQ(s->loginFailures, 0);
    }

    setActiveConnectionPassword(hashConnectionPassword(QStringLiteral("conn")));
    auto one = session(peer);
    for (int i = 1; i <= kFailuresPerConnection; ++i) {
        EXPECT_EQ(check(*one, QStringLiteral("nope")).result.value(1), "0");
        EXPECT_EQ(one->closeAfterAnswer, i == kFailuresPerConnection) << i;
    }
    // Beyond the free failures wrong ones are answered later, the right one at once.
    auto s = session(peer);
    check(*s, QStringLiteral("nope"));
    EXPECT_EQ(s->answerDelayMs, LoginThrottle::delayFor(LoginThrottle::kFreeFailures + 1));
    EXPECT_EQ(check(*s, QStringLiteral("conn")).result.value(1), "1");
    EXPECT_EQ(s->answerDelayMs, 0);
    EXPECT_EQ(account(*s, setId).status, S_OK_);
    // The right one cleared the address.
    auto t = session(peer);
    check(*t, QStringLiteral("nope"));
    EXPECT_EQ(t->answerDelayMs, 0);
    setActiveConnectionPassword(QString());
}

TEST_P(LoginTest, TheLastAdministratorCannotBeDeletedDisabledOrLoseHisLogin)
{
    const qint64 boss =
        acc->scalar("select staffid from aa_staff where name=?", {QStringLiteral("系统管理员")}).toLongLong();
    acc->exec("update aa_staff set loginpwd=? where staffid=?", {passwords::hash("pw"), boss});
    const qint64 administrators = acc->scalar("select authorityid from xt_authority where sysflag=1").toLongLong();
    // An ordinary clerk in an ordinary group beside him, and a former administrator who
    // has left: a member of the administrators' group who no longer counts.
    const qint64 ordinary = addGroup("A", 0);
    join(addStaff("clerk", passwords::hash("c")), ordinary);
    const qint64 former = addStaff("former", passwords::hash("f"));
    join(former, administrators);
    acc->exec("update aa_staff set useflag=1 where staffid=?", {former});
    auto s = entered();
    ASSERT_EQ(login(*s, boss, "pw").status, S_OK_);
    Session *on = s.get(); // the connection of the administrator who writes
    auto update = [&](const QString &table, const QString &set, const QString &where) {
        return call(*on, AA_Update1, {QVariantList{table, set, where, "", where, "0"}, {}});
    };
    auto remove = [&](const QString &table, const QString &where) {
        return call(*on, AA_Delete1, {QVariantList{table, where}, {}});
    };
    // Every write of the administrator on his own row (or group) that would leave the
    // set without an administrator who may log in; those of his editor's save beside
    // rows of his lists, before which his rights must still be those he came with.
    auto heldToTheRule = [&](qint64 self) {
        const QString id = QString::number(self);
        const QString membership =
            acc->scalar("select staffauthorityid from aa_staffauthority where staffid=?", {self}).toString();
        const ListRows dropMembership{"aa_staffauthority", "staffauthorityid", {}, {"staffauthorityid=" + membership}};
        const ListRows priceKind{"aa_staffprice", "staffpriceid", {"pricetype|1"}, {}};
        const ListRows group{"aa_staffauthority", "staffauthorityid", {"authorityid|" + QString::number(ordinary)}, {}};
        struct Case {
            const char *what;
            std::function<Answer()> write;
            bool ruleAnswers; // refused by this rule (else earlier, by the gate)
        };
        const Case cases[] = {
            // Nobody deletes himself: that rule answers first.
            {"delete his staff row", [&] { return remove("aa_staff", "staffid=" + id); }, false},
            {"disable him", [&] { return update("aa_staff", "useflag=1", "staffid=" + id); }, true},
            {"take his login", [&] { return update("aa_staff", "loginflag=0", "staffid=" + id); }, true},
            {"drop his group in the staff editor", [&] { return staffSave(*on, self, "", {dropMembership}); }, true},
            {"drop his group in the staff editor beside a price kind of his",
             [&] {
                 return staffSave(*on, self, "", {dropMembership, priceKind});
             },
             true},
            {"disable him in the staff editor beside a price kind of his",
             [&] { return staffSave(*on, self, "useflag=1", {priceKind}); }, true},
            {"take his login in the staff editor beside a new group and a price kind",
             [&] {
                 return staffSave(*on, self, "loginflag=0", {group, priceKind});
             },
             true},
            {"make his group ordinary", [&] { return update("xt_authority", "sysflag=0", "sysflag=1"); }, false},
        };
        for (const Case &k : cases) {
            SCOPED_TRACE(k.what);
            const Answer a = k.write();
            EXPECT_EQ(a.status, E_FAIL_);
            if (k.ruleAnswers)
                EXPECT_EQ(a.result.value(0), kLastAdministratorText);
            EXPECT_EQ(activeAdministrators(*acc), 1);
            EXPECT_EQ(acc->scalar("select count(*) from aa_staffprice where staffid=?", {self}).toLongLong(), 0);
            EXPECT_EQ(acc->scalar("select count(*) from aa_staffauthority where staffid=?", {self}).toLongLong(), 1);
        }
    };
    heldToTheRule(boss);
    // With a second administrator the first may go; from then on the connection he
    // still holds acts without rights, and the second is held to the rule in turn.
    const qint64 second = addStaff("second", passwords::hash("2"));
    join(second, administrators);
    EXPECT_EQ(update("aa_staff", "useflag=1", "staffid=" + QString::number(boss)).status, S_OK_);
    EXPECT_EQ(activeAdministrators(*acc), 1);
    EXPECT_EQ(update("aa_staff", "phone='1'", "staffid=" + QString::number(second)).status, E_FAIL_);
    auto t = entered();
    ASSERT_EQ(login(*t, second, "2", "{S2}").status, S_OK_);
    on = t.get();
    heldToTheRule(second);
    // Writes that leave an administrator are not held up; the first, let in again,
    // logs in and acts.
    EXPECT_EQ(update("aa_staff", "phone='1'", "staffid=" + QString::number(second)).status, S_OK_);
    EXPECT_EQ(update("aa_staff", "useflag=0", "staffid=" + QString::number(boss)).status, S_OK_);
    auto u = entered();
    ASSERT_EQ(login(*u, boss, "pw", "{B2}").status, S_OK_);
    on = u.get();
    EXPECT_EQ(update("aa_staff", "phone='2'", "staffid=" + QString::number(second)).status, S_OK_);
}

// An administrator's rights follow his groups while he is logged in, as his codes do:
// taken out of the administrators' group he is refused what only they may do, put into
// it an ordinary operator may do it at once; writes through the table rules and the
// administrators' own methods alike.
TEST_P(LoginTest, AdministratorRightsFollowTheGroupsWhileLoggedIn)
{
    Trio t = threeLoggedIn(QStringLiteral("0100103"));
    ASSERT_TRUE(t.b && t.d && t.c);
    const qint64 administrators = t.administrators, deputy = t.deputy, clerk = t.clerk, from = t.from, to = t.to;
    auto &b = t.b, &d = t.d, &c = t.c;
    // What only administrators may do: add a brand without its code, copy a group's codes.
    int n = 0;
    auto mayDo = [&](Session &s) {
        const QString brand = QStringLiteral("'品牌%1'").arg(++n);
        const Answer insert = call(s, AA_Insert1, {QVariantList{"aa_brand", "name", brand, "", "", "brandid"}, {}});
        const Answer copy = call(s, XT_Authority1, {QVariantList{QString::number(from), QString::number(to), "0"}, {}});
        EXPECT_EQ(insert.status == S_OK_, copy.status == S_OK_) << copy.result.join('|').toStdString();
        return insert.status == S_OK_;
    };
    EXPECT_TRUE(mayDo(*d));
    EXPECT_FALSE(mayDo(*c));

    const QString membership = acc->scalar("select staffauthorityid from aa_staffauthority where staffid=? and "
                                           "authorityid=?",
                                           {deputy, administrators})
                                   .toString();
    ASSERT_EQ(call(*b, AA_Delete1, {QVariantList{"aa_staffauthority", "staffauthorityid=" + membership}, {}}).status,
              S_OK_);
    ASSERT_EQ(call(*b, AA_Insert1,
                   {QVariantList{"aa_staffauthority", "staffid,authorityid",
                                 QStringLiteral("%1,%2").arg(clerk).arg(administrators), "", "", "staffauthorityid"},
                    {}})
                  .status,
              S_OK_);
    EXPECT_FALSE(mayDo(*d));
    EXPECT_TRUE(mayDo(*c));
    EXPECT_TRUE(mayDo(*b));
}

// Deleting a member takes his rights groups along, and with them what his open
// connection may do: a deleted administrator or clerk acts with no rights at once.
TEST_P(LoginTest, ADeletedMemberLosesHisRightsOnTheConnectionHeStillHolds)
{
    Trio t = threeLoggedIn(QStringLiteral("0101103"));
    ASSERT_TRUE(t.b && t.d && t.c);
    const qint64 deputy = t.deputy, clerk = t.clerk, from = t.from, to = t.to;
    auto &b = t.b, &d = t.d, &c = t.c;
    // Copying a group's codes is for administrators only.
    auto copyGroup = [&](Session &s) {
        return call(s, XT_Authority1, {QVariantList{QString::number(from), QString::number(to), "0"}, {}}).status;
    };
    int n = 0;
    // A work type takes 0101103; an administrator holds every right.
    auto addWorkType = [&](Session &s) {
        const QString name = QStringLiteral("'wt%1'").arg(++n);
        return call(s, AA_Insert1, {QVariantList{"aa_worktype", "name", name, "", "", "worktypeid"}, {}}).status;
    };
    EXPECT_EQ(copyGroup(*d), S_OK_);
    // Their rights as read after that change of a group.
    EXPECT_EQ(addWorkType(*d), S_OK_);
    EXPECT_EQ(addWorkType(*c), S_OK_);
    for (const qint64 gone : {deputy, clerk})
        ASSERT_EQ(call(*b, AA_Delete1, {QVariantList{"aa_staff", "staffid=" + QString::number(gone)}, {}}).status,
                  S_OK_);
    EXPECT_EQ(addWorkType(*d), E_FAIL_);
    EXPECT_EQ(addWorkType(*c), E_FAIL_);
    EXPECT_EQ(copyGroup(*d), E_FAIL_);
    EXPECT_EQ(addWorkType(*b), S_OK_);
    EXPECT_EQ(copyGroup(*b), S_OK_);
}

// A member who leaves or loses his login acts without rights from the commit on, on
// the connection he still holds, whichever way the change is written: his writes and
// reads are refused, only the login calls are served. While so he cannot log in again;
// once let in again he logs in and acts.
TEST_P(LoginTest, AMemberWhoLeavesOrLosesHisLoginLosesHisRightsOnTheConnectionHeStillHolds)
{
    Trio t = threeLoggedIn(QStringLiteral("0101103"));
    ASSERT_TRUE(t.b && t.d && t.c);
    const qint64 deputy = t.deputy, clerk = t.clerk, from = t.from, to = t.to;
    auto &b = t.b;
    std::unique_ptr<Session> d = std::move(t.d), c = std::move(t.c);
    QString clerkToken = QStringLiteral("{C}");
    auto copyGroup = [&](Session &s) {
        return call(s, XT_Authority1, {QVariantList{QString::number(from), QString::number(to), "0"}, {}}).status;
    };
    int n = 0;
    auto addWorkType = [&](Session &s) {
        const QString name = QStringLiteral("'wt%1'").arg(++n);
        return call(s, AA_Insert1, {QVariantList{"aa_worktype", "name", name, "", "", "worktypeid"}, {}}).status;
    };
    auto readWorkTypes = [&](Session &s) {
        return call(s, AA_Query, {QVariantList{"0", "0", "20", "1", ""}, {}}).status;
    };
    auto update = [&](qint64 staff, const QString &set) {
        const QString where = "staffid=" + QString::number(staff);
        return call(*b, AA_Update1, {QVariantList{"aa_staff", set, where, "", where, "0"}, {}}).status;
    };
    auto editor = [&](qint64 staff, const QString &set) { return staffSave(*b, staff, set).status; };
    struct Change {
        const char *what, *off, *on;
        std::function<qint32(qint64, const QString &)> write;
    };
    const Change changes[] = {
        {"leaves, by a generic update", "useflag=1", "useflag=0", update},
        {"loses his login, in the staff editor", "loginflag=0", "loginflag=1", editor},
        {"leaves, in the staff editor", "useflag=1", "useflag=0", editor},
        {"loses his login, by a generic update", "loginflag=0", "loginflag=1", update},
    };
    int token = 0;
    auto loggedIn = [&](qint64 staff, const char *pwd) {
        auto s = entered();
        const Answer a = login(*s, staff, pwd, QStringLiteral("{L%1}").arg(++token));
        return std::make_pair(std::move(s), a);
    };
    for (const Change &k : changes) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(copyGroup(*d), S_OK_);
        EXPECT_EQ(addWorkType(*d), S_OK_);
        EXPECT_EQ(addWorkType(*c), S_OK_);
        EXPECT_EQ(readWorkTypes(*c), S_OK_);
        for (const qint64 member : {deputy, clerk})
            ASSERT_EQ(k.write(member, QString::fromLatin1(k.off)), S_OK_);
        EXPECT_EQ(addWorkType(*d), E_FAIL_);
        EXPECT_EQ(copyGroup(*d), E_FAIL_);
        EXPECT_EQ(addWorkType(*c), E_FAIL_);
        EXPECT_EQ(readWorkTypes(*c), E_FAIL_);
        EXPECT_EQ(addWorkType(*b), S_OK_);
        EXPECT_EQ(copyGroup(*b), S_OK_);
        EXPECT_EQ(readWorkTypes(*b), S_OK_);
        EXPECT_EQ(loggedIn(clerk, "c").second.result.mid(0, 2), QStringList({"2", kWrong}));
        // He may still log out, which closes his login record.
        EXPECT_EQ(op(*c, {"-1", QString::number(clerk), "0", "", "", "", "", clerkToken, "", ""}).status, S_OK_);
        EXPECT_EQ(openRecords(clerkToken), 0);
        for (const qint64 member : {deputy, clerk})
            ASSERT_EQ(k.write(member, QString::fromLatin1(k.on)), S_OK_);
        auto [newDeputy, deputyIn] = loggedIn(deputy, "d");
        auto [newClerk, clerkIn] = loggedIn(clerk, "c");
        ASSERT_EQ(deputyIn.status, S_OK_);
        ASSERT_EQ(clerkIn.status, S_OK_);
        clerkToken = QStringLiteral("{L%1}").arg(token);
        d = std::move(newDeputy);
        c = std::move(newClerk);
    }
    EXPECT_EQ(copyGroup(*d), S_OK_);
    EXPECT_EQ(addWorkType(*c), S_OK_);
}

// A login takes the rights generation before it reads the operator's flags and binds
// him at it: an administrator disabled by a change that commits while his login runs
// (after its reads, before it binds him) is read again at his first call and acts
// without rights, as if the change had come a moment later.
TEST_P(LoginTest, AChangeCommittedWhileTheLoginRunsIsReadAgainAtTheFirstCall)
{
    const qint64 administrators = acc->scalar("select authorityid from xt_authority where sysflag=1").toLongLong();
    const qint64 deputy = addStaff("deputy", passwords::hash("d"));
    join(deputy, administrators);
    auto addWorkType = [&](Session &s, const char *name) {
        return call(s, AA_Insert1,
                    {QVariantList{"aa_worktype", "name", QStringLiteral("'%1'").arg(name), "", "", "worktypeid"}, {}})
            .status;
    };
    for (const char *flag : {"useflag=1", "loginflag=0"}) {
        SCOPED_TRACE(flag);
        const quint64 readAt = tables::rightsGeneration(); // the login reads his flags
        acc->exec(QStringLiteral("update aa_staff set %1 where staffid=?").arg(QLatin1String(flag)), {deputy});
        tables::rightsChanged(); // the change commits and is told
        auto s = entered();
        bindOperator(*s, deputy, QStringLiteral("deputy"), true, QStringLiteral("{R}"), readAt);
        EXPECT_EQ(addWorkType(*s, "wt-late"), E_FAIL_);
        acc->exec("update aa_staff set useflag=0, loginflag=1 where staffid=?", {deputy});
        tables::rightsChanged();
        auto again = entered();
        ASSERT_EQ(login(*again, deputy, "d").status, S_OK_);
        EXPECT_EQ(addWorkType(*again, flag[0] == 'u' ? "wt-back1" : "wt-back2"), S_OK_);
    }
    EXPECT_EQ(acc->scalar("select count(*) from aa_worktype where name='wt-late'").toLongLong(), 0);
}

// Staff ids repeat across account sets: the rights a connection acts with are those
// of the set it entered last, never those its operator of the same id held elsewhere.
TEST_P(LoginTest, RightsAreThoseOfTheAccountSetEnteredLast)
{
    const qint64 staff = 900;
    const QString otherDb = makeDatabase(kSchemaVersion);
    const int other = addSet(QStringLiteral("第二帐套"), otherDb);
    auto b = db::Connection::open(fx->app().databaseSettings(otherDb), db::uniqueConnectionName("lt2"));
    // In the first set he may add work types (0101103); in the second he holds another code.
    struct Set {
        db::Connection &db;
        QString code;
    };
    for (const Set &set : {Set{*acc, QStringLiteral("0101103")}, Set{*b, QStringLiteral("0200102")}}) {
        set.db.exec(QStringLiteral("insert into aa_staff (staffid, tablecode, name, loginpwd, loginflag) "
                                   "values (?, 'cy', 'cy', ?, 1)"),
                    {staff, passwords::hash("c")});
        const qint64 g = set.db.insert(QStringLiteral("insert into xt_authority (name, sysflag) values ('G', 0)"), {},
                                       QStringLiteral("authorityid"));
        set.db.exec(QStringLiteral("insert into xt_authoritydetail (authorityid, tablecode) values (?, ?)"),
                    {g, set.code});
        set.db.exec(QStringLiteral("insert into aa_staffauthority (staffid, authorityid) values (?, ?)"), {staff, g});
    }
    auto addWorkType = [&](Session &s, const QString &name) {
        return call(s, AA_Insert1, {QVariantList{"aa_worktype", "name", "'" + name + "'", "", "", "worktypeid"}, {}})
            .status;
    };
    const auto workTypes = [](db::Connection &db) {
        return db.scalar(QStringLiteral("select count(*) from aa_worktype where name like 'wt%'")).toLongLong();
    };
    auto s = entered();
    ASSERT_EQ(login(*s, staff, "c", "{A1}").status, S_OK_);
    EXPECT_EQ(addWorkType(*s, "wt1"), S_OK_);

    ASSERT_EQ(account(*s, other).status, S_OK_);
    const Answer inB = login(*s, staff, "c", "{B1}");
    ASSERT_EQ(inB.status, S_OK_);
    EXPECT_EQ(inB.result.value(3), "0200102");
    EXPECT_EQ(addWorkType(*s, "wt2"), E_FAIL_);
    EXPECT_EQ(workTypes(*b), 0);

    // Back in the first set he has his rights there again.
    ASSERT_EQ(account(*s, setId).status, S_OK_);
    ASSERT_EQ(login(*s, staff, "c", "{A2}").status, S_OK_);
    EXPECT_EQ(addWorkType(*s, "wt3"), S_OK_);
    EXPECT_EQ(workTypes(*acc), 2);
    b.reset();
}

// A login token with a NUL cannot be stored, so it names no login record and keys no
// new one: every action answers as it does for a token of no record, before the
// operator login as after it, and no request writes a line to the error log for it.
TEST_P(LoginTest, ATokenWithANulNamesNoLoginAndWritesNoLogLine)
{
    const qint64 ann = addStaff("ann", passwords::hash("a"));
    const QString id = QString::number(ann);
    const QString nul = QStringLiteral("{T") + QChar(u'\0') + QStringLiteral("}");
    const QString badToken = QStringLiteral("登陆标识无效，请重新登陆！");
    const struct {
        const char *what;
        QStringList request;
        QStringList answer; // outcome, message
    } cases[] = {
        {"login", {"1", id, "0", "a", "pc", "ip", "ann", nul, "", "set"}, {"3", badToken}},
        {"change, new token", {"2", id, id, "a", "pc", "ip", "ann", "{OLD}", nul, "set"}, {"3", badToken}},
        {"unlock", {"3", id, "0", "a", "pc", "ip", "ann", nul, "", "set"}, {"3", badToken}},
        {"resume", {"4", id, "0", "", "", "", "", nul, "secret", ""}, {"2", kWrong}},
        {"logout", {"-1", id, id, "", "", "", "", nul, "", ""}, {"0", ""}},
    };
    auto records = [&] { return sys().scalar("select count(*) from xt_log").toLongLong(); };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        auto s = entered();
        const int lines = logLines();
        const Answer a = op(*s, k.request);
        EXPECT_EQ(a.result.mid(0, 2), k.answer);
        EXPECT_EQ(logLines(), lines) << fx->errorLogLines().join('\n').toStdString();
        EXPECT_EQ(s->stage, Session::Stage::AccountOpen);
        EXPECT_EQ(records(), 0);
        EXPECT_EQ(acc->scalar("select loginstate from aa_staff where staffid=?", {ann}).toInt(), 0);
    }
    // A logout of the bound operator under such a token leaves his own record open.
    auto s = entered();
    ASSERT_EQ(login(*s, ann, "a", "{ANN}").status, S_OK_);
    const int lines = logLines();
    EXPECT_EQ(op(*s, {"-1", id, id, "", "", "", "", nul, "", ""}).status, S_OK_);
    EXPECT_EQ(logLines(), lines);
    EXPECT_EQ(openRecords("{ANN}"), 1);
}

// The host name and address the client reports are recorded as their columns hold
// them: a NUL is left out, a long text cut to the column; the login itself is never
// refused for them once its checks passed.
TEST_P(LoginTest, AReportedHostNameOrAddressIsRecordedAsItsColumnHoldsIt)
{
    const qint64 ann = addStaff("ann", passwords::hash("a"));
    const QChar nul(u'\0');
    const struct {
        QString host, address, recordedHost, recordedAddress;
    } cases[] = {
        {QStringLiteral("pc") + nul + QStringLiteral("1"), QStringLiteral("10.0") + nul + QStringLiteral(".0.1"), "pc1",
         "10.0.0.1"},
        {QStringLiteral("前台电脑"), "fe80::1", QStringLiteral("前台电脑"), "fe80::1"},
        {QString(60, QChar(u'h')), QString(30, QChar(u'9')), QString(50, QChar(u'h')), QString(20, QChar(u'9'))},
        // The column counts characters: an emoji is one, and a cut never leaves half of one
        // or a letter without its accent.
        {QStringLiteral("h") + QString::fromUtf8("😀").repeated(30), "10.0.0.2",
         QStringLiteral("h") + QString::fromUtf8("😀").repeated(30), "10.0.0.2"},
        {QString::fromUtf8("😀").repeated(60), "10.0.0.3", QString::fromUtf8("😀").repeated(50), "10.0.0.3"},
        {QString(49, QChar(u'h')) + QString::fromUtf8("e\u0301"), "10.0.0.4", QString(49, QChar(u'h')), "10.0.0.4"},
    };
    int n = 0;
    for (const auto &k : cases) {
        SCOPED_TRACE(k.recordedHost.toStdString());
        auto s = entered();
        const QString token = QStringLiteral("{H%1}").arg(++n);
        const int lines = logLines();
        const Answer a = op(*s, {"1", QString::number(ann), "0", "a", k.host, k.address, "ann", token, "", "set"});
        EXPECT_EQ(a.status, S_OK_) << a.result.join('|').toStdString();
        EXPECT_EQ(logLines(), lines) << fx->errorLogLines().join('\n').toStdString();
        const RowPacket rec =
            sys().query("select machinename, machineip from xt_log where guid=? and loginstate=1", {token});
        ASSERT_EQ(rec.rows.size(), 1);
        EXPECT_EQ(rec.value(0, "machinename").toString(), k.recordedHost);
        EXPECT_EQ(rec.value(0, "machineip").toString(), k.recordedAddress);
        EXPECT_EQ(s->operatorId, ann);
    }
}

// A password is compared whole, as typed: one with a NUL, Chinese or a character beyond
// the basic plane, or the longest the change takes, matches itself and neither its
// first character, nor itself with more after it, nor the password it replaced.
TEST_P(LoginTest, APasswordOfAnyCharactersMatchesOnlyItself)
{
    const qint64 ann = addStaff("ann", passwords::hash("a"));
    const QChar nul(u'\0');
    const QString passwords[] = {QStringLiteral("a") + nul + QStringLiteral("b"),
                                 nul + QStringLiteral("a"),
                                 QString(25, QChar(0x5bc6)),
                                 QStringLiteral("😀x"),
                                 QString(50, QChar(u'p')),
                                 QStringLiteral("q'r")};
    QString current = QStringLiteral("a");
    int n = 0;
    // Every attempt on a connection and address of its own: the failures here are meant.
    auto logsIn = [&](const QString &typed) {
        auto s = entered(QStringLiteral("10.6.0.%1").arg(++n));
        return login(*s, ann, QString(typed).replace(QLatin1String("'"), QLatin1String("''"))).status == S_OK_;
    };
    for (const QString &next : passwords) {
        SCOPED_TRACE(next.toStdString());
        auto s = entered(QStringLiteral("10.5.0.%1").arg(++n));
        ASSERT_EQ(login(*s, ann, QString(current).replace(QLatin1String("'"), QLatin1String("''"))).status, S_OK_);
        const Answer a = op(*s, {"5", QString::number(ann), "", current, "", "", "", "", next, ""});
        ASSERT_EQ(a.status, S_OK_) << a.result.join('|').toStdString();
        EXPECT_TRUE(passwords::isHash(stored(ann).toString()));
        EXPECT_TRUE(logsIn(next));
        EXPECT_FALSE(logsIn(current));
        EXPECT_FALSE(logsIn(next.left(1)));
        EXPECT_FALSE(logsIn(next + QStringLiteral("z")));
        current = next;
    }
    EXPECT_EQ(logLines(), 0) << fx->errorLogLines().join('\n').toStdString();
}

// However the operator leaves his connection (he logs out, the connection enters the
// account set again or fails to enter one, or it then fails the connection check), the
// connection is served the login calls alone, as before his login: every other method
// is refused with nothing written and no line in the error log.
TEST_P(LoginTest, AfterTheOperatorLeavesOnlyTheLoginCallsAreServed)
{
    const qint64 administrators = acc->scalar("select authorityid from xt_authority where sysflag=1").toLongLong();
    const qint64 boss = addStaff("boss", passwords::hash("pw"));
    join(boss, administrators);
    const qint64 from = addGroup("A", 0, {"0100102"});
    const qint64 to = addGroup("B", 0);
    addSet(QStringLiteral("第二帐套"), fx->accountDbName());
    const QString id = QString::number(boss);
    const struct {
        const char *what;
        std::function<void(Session &)> leave;
    } ways[] = {
        {"logout",
         [&](Session &s) {
             op(s, {"-1", id, id, "", "", "", "", "{BOSS}", "", ""});
         }},
        {"the account set entered again", [&](Session &s) { account(s, setId); }},
        {"a set that is not in use", [&](Session &s) { account(s, setId + 100); }},
        {"a wrong connection password", [&](Session &s) { check(s, QStringLiteral(" ")); }},
    };
    const QList<int> loginCalls = {XT_CheckSrvState, XT_LoginAccount, XT_LoginSrv, XT_LoginOP, AA_CheckConn};
    auto fingerprint = [&] {
        return QStringList{acc->scalar("select count(*) from xt_authoritydetail").toString(),
                           acc->scalar("select count(*) from aa_worktype").toString(),
                           acc->scalar("select count(*) from aa_staff").toString(),
                           sys().scalar("select count(*) from xt_log").toString()};
    };
    for (const auto &w : ways) {
        SCOPED_TRACE(w.what);
        auto s = entered();
        ASSERT_EQ(login(*s, boss, "pw", "{BOSS}").status, S_OK_);
        ASSERT_EQ(call(*s, XT_Authority1, {QVariantList{QString::number(from), QString::number(to), id}, {}}).status,
                  S_OK_);
        acc->exec("delete from xt_authoritydetail where authorityid=?", {to});
        w.leave(*s);
        const QStringList before = fingerprint();
        const int lines = logLines();
        for (const MethodInfo &m : methodTable()) {
            if (loginCalls.contains(m.dispid))
                continue;
            QVariantList args;
            for (int i = 0; i < m.paramCount(); ++i)
                args << (m.param(i) == ParamKind::IntIn ? QVariant(qint64(0))
                                                        : QVariant(QVariantList{"0", "0", "0", "0"}));
            const Dispatcher::Outcome o = fx->dispatcher().invoke(*s, m.dispid, args);
            EXPECT_FALSE(o.fault) << m.name << ": " << o.faultText.toStdString();
            EXPECT_EQ(o.status, E_FAIL_) << m.name << " was served after the operator left";
        }
        EXPECT_EQ(call(*s, XT_Authority1, {QVariantList{QString::number(from), QString::number(to), id}, {}}).status,
                  E_FAIL_);
        EXPECT_EQ(call(*s, AA_Insert1, {QVariantList{"aa_worktype", "name", "'wt'", "", "", "worktypeid"}, {}}).status,
                  E_FAIL_);
        EXPECT_EQ(fingerprint(), before);
        EXPECT_EQ(logLines(), lines) << fx->errorLogLines().join('\n').toStdString();
        op(*entered(), {"-1", id, id, "", "", "", "", "{BOSS}", "", ""});
    }
}

// A guesser who goes through operator ids from one address: the blocks of the ids that
// name no operator who may log in are told once for the address in the longest block,
// not once for each id; the block of an operator on file is told as before.
TEST_P(LoginTest, AGuesserGoingThroughOperatorIdsIsToldOnceForThoseNotOnFile)
{
    fx->clock().set(QDateTime(QDate(2026, 3, 3), QTime(10, 0)));
    const qint64 ann = addStaff("ann", passwords::hash("a"));
    const qint64 gone = addStaff("gone", passwords::hash("g"));
    acc->exec("update aa_staff set useflag=1 where staffid=?", {gone});
    const QString guesser = QStringLiteral("203.0.113.9");
    auto block = [&](qint64 staff, const QString &peer) {
        for (int i = 0; i < LoginThrottle::kFreeFailures; ++i)
            EXPECT_EQ(login(*entered(peer), staff, "guess").result.value(0), "2");
        EXPECT_EQ(login(*entered(peer), staff, "guess").result.value(0), "3");
    };
    const QStringList before = fx->errorLogLines();
    auto told = [&] { return int(fx->errorLogLines().size() - before.size()); };
    for (qint64 id = ann + 1000; id < ann + 1010; ++id)
        block(id, guesser);
    block(gone, guesser);
    EXPECT_EQ(told(), 1) << fx->errorLogLines().mid(before.size()).join('\n').toStdString();
    EXPECT_TRUE(fx->errorLogLines().last().contains(QStringLiteral("repeated failures")));
    block(ann, guesser);
    EXPECT_EQ(told(), 2) << "an operator on file";
    block(ann + 1010, QStringLiteral("198.51.100.7"));
    EXPECT_EQ(told(), 3) << "another address";
    fx->clock().advance(5 * 60 * 1000);
    block(ann + 1011, guesser);
    EXPECT_EQ(told(), 4) << "after the longest block";
}

// A set upgraded from a version that kept passwords in clear keeps none in clear: its
// members' login and attendance passwords become hashes that pass the same text alone;
// no password, the empty one and hashes stay as they were, and run again the step
// changes nothing.
TEST_P(LoginTest, AnUpgradedSetKeepsNoPasswordInClear)
{
    const QString hashed = passwords::hash("h");
    const struct {
        QVariant login, attendance;
    } members[] = {
        {QStringLiteral("secret"), QStringLiteral("1234")},
        {QStringLiteral("q'r 密码"), QVariant()},
        {QVariant(), QStringLiteral("")},
        {QStringLiteral(""), hashed},
        {hashed, QStringLiteral("5678")},
    };
    QList<qint64> ids;
    for (const auto &m : members) {
        const qint64 id = addStaff(QStringLiteral("m%1").arg(ids.size()), m.login);
        acc->exec("update aa_staff set checkinginpwd=? where staffid=?", {m.attendance, id});
        ids << id;
    }
    auto now = [&] {
        QList<QVariantList> out;
        for (const qint64 id : ids)
            out << QVariantList{stored(id), acc->scalar("select checkinginpwd from aa_staff where staffid=?", {id})};
        return out;
    };
    applyAccountSetStep(*acc, "1504-staff-password-hashes");
    const QList<QVariantList> after = now();
    for (int i = 0; i < ids.size(); ++i) {
        const QVariant was[] = {members[i].login, members[i].attendance};
        for (int c = 0; c < 2; ++c) {
            SCOPED_TRACE(std::to_string(i) + (c == 0 ? " login" : " attendance"));
            const QVariant &v = after[i][c];
            const QString clear = was[c].toString();
            if (was[c].isNull() || clear.isEmpty() || clear == hashed) {
                EXPECT_EQ(v.isNull(), was[c].isNull());
                EXPECT_EQ(v.toString(), clear);
                continue;
            }
            EXPECT_TRUE(passwords::isHash(v.toString())) << v.toString().toStdString();
            EXPECT_FALSE(v.toString().contains(clear));
            EXPECT_TRUE(passwords::verify(v, clear).ok);
            EXPECT_FALSE(passwords::verify(v, clear + QStringLiteral("x")).ok);
        }
    }
    applyAccountSetStep(*acc, "1504-staff-password-hashes");
    EXPECT_EQ(now(), after);
    EXPECT_EQ(login(*entered(), ids[0], "secret").result.value(0), "0");
    EXPECT_EQ(login(*entered(), ids[1], QStringLiteral("q''r 密码")).result.value(0), "0");
    EXPECT_EQ(login(*entered(), ids[1], QStringLiteral("q''r")).result.value(0), "2");
}

INSTANTIATE_TEST_SUITE_P(Backends, LoginTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &i) { return vendrel::server::testing::backendName(i.param); });

TEST(FailureTable, BlocksAfterTheFreeFailuresForADoublingWhileAndForgets)
{
    FailurePolicy p;
    FailureTable t(p);
    qint64 now = 1000000;
    for (int i = 0; i < p.freeFailures - 1; ++i) {
        t.failed("k", now);
        EXPECT_EQ(t.blockedFor("k", now), 0);
    }
    t.failed("k", now);
    EXPECT_EQ(t.blockedFor("k", now), p.firstBlockMs);
    EXPECT_EQ(t.blockedFor("other", now), 0);
    now += p.firstBlockMs;
    EXPECT_EQ(t.blockedFor("k", now), 0);
    t.failed("k", now);
    EXPECT_EQ(t.blockedFor("k", now), 2 * p.firstBlockMs);
    for (int i = 0; i < 40; ++i)
        t.failed("k", now);
    EXPECT_EQ(t.blockedFor("k", now), p.maxBlockMs) << "blocks are capped";
    // Quiet for forgetMs after the block: the count starts again.
    now += p.maxBlockMs + p.forgetMs;
    EXPECT_EQ(t.failures("k", now), 0);
    t.failed("k", now);
    EXPECT_EQ(t.blockedFor("k", now), 0);
    t.clear("k");
    EXPECT_EQ(t.failures("k", now), 0);
}

TEST(FailureTable, AFullTableDropsForgottenAndUnblockedKeysBeforeAnyBlock)
{
    FailurePolicy p;
    p.capacity = 50;
    FailureTable t(p);
    const qint64 start = 0;
    for (const char *k : {"blocked-1", "blocked-2", "blocked-3"})
        for (int i = 0; i < p.freeFailures; ++i)
            t.failed(QString::fromLatin1(k), start);
    // A flood of cheap failures from distinct keys.
    for (int i = 0; i < 100000; ++i)
        t.failed(QStringLiteral("flood-%1").arg(i), start + 1);
    EXPECT_LE(t.size(), p.capacity);
    for (const char *k : {"blocked-1", "blocked-2", "blocked-3"})
        EXPECT_GT(t.blockedFor(QString::fromLatin1(k), start + 1), 0) << k;
    EXPECT_EQ(t.failures("flood-99999", start + 1), 1) << "the newest keys stay";
}

TEST(LoginThrottle, AddressesAreCountedByIpv4OrTheIpv6Prefix)
{
    struct Case {
        const char *a, *b;
        bool same;
    };
    const Case cases[] = {
        {"10.1.2.3", "10.1.2.3", true},
        {"10.1.2.3", "::ffff:10.1.2.3", true},
        {"10.1.2.3", "10.1.2.4", false},
        {"2001:db8:1:2:aaaa::1", "2001:db8:1:2:bbbb:cccc:dddd:9", true},
        {"2001:db8:1:2::1", "2001:db8:1:3::1", false},
    };
    for (const Case &k : cases)
        EXPECT_EQ(throttleAddress(QString::fromLatin1(k.a)) == throttleAddress(QString::fromLatin1(k.b)), k.same)
            << k.a << " / " << k.b;
    EXPECT_EQ(throttleAddress("2001:db8:1:2:aaaa::1"), "2001:db8:1:2::/64");

    // Two hosts of one /64 share a lock.
    LoginThrottle t;
    for (int i = 0; i < LoginThrottle::kFreeFailures; ++i)
        t.operatorFailed("set", 7, "2001:db8:1:2::a", 0);
    EXPECT_TRUE(t.beforeOperatorCheck("set", 7, "2001:db8:1:2::b", 0).refused());
    EXPECT_FALSE(t.beforeOperatorCheck("set", 7, "2001:db8:1:3::b", 0).refused());
    EXPECT_FALSE(t.beforeOperatorCheck("other", 7, "2001:db8:1:2::b", 0).refused());
}

// Checks sent at once each pass the block before any of them has counted its failure:
// no more checks are under way at once than failures are still free, for the operator's
// passwords as for the secrets of resumes and agents.
TEST(LoginThrottle, ChecksUnderWayTakeTheFreeFailuresTheirFailuresWouldTake)
{
    LoginThrottle t;
    t.operatorFailed("set", 7, "10.0.0.1", 0);
    for (int i = 1; i < LoginThrottle::kFreeFailures; ++i)
        EXPECT_FALSE(t.beforeOperatorCheck("set", 7, "10.0.0.1", 0).refused()) << i;
    const LoginThrottle::Verdict busy = t.beforeOperatorCheck("set", 7, "10.0.0.1", 0);
    EXPECT_TRUE(busy.refused());
    EXPECT_GT(busy.refusedForMs, 0);
    EXPECT_TRUE(busy.busy) << "refused for the checks under way, not for failures";
    EXPECT_FALSE(t.beforeOperatorCheck("set", 8, "10.0.0.1", 0).refused()) << "another operator";
    // One check passes: the pair's failures are forgotten and its place is free again.
    t.operatorPassed("set", 7, "10.0.0.1");
    t.operatorCheckEnded("set", 7, "10.0.0.1");
    EXPECT_FALSE(t.beforeOperatorCheck("set", 7, "10.0.0.1", 0).refused());

    for (int i = 0; i < LoginThrottle::kFreeFailures; ++i)
        EXPECT_FALSE(t.beforeResume("10.0.0.2", 0).refused()) << i;
    EXPECT_TRUE(t.beforeResume("10.0.0.2", 0).busy);
    t.resumeFailed("10.0.0.2", 0);
    t.resumeCheckEnded("10.0.0.2");
    EXPECT_TRUE(t.beforeResume("10.0.0.2", 0).refused()) << "one failed, four still under way";

    // A pair blocked by its failures is refused for them, not as busy.
    LoginThrottle blocked;
    for (int i = 0; i < LoginThrottle::kFreeFailures; ++i)
        blocked.operatorFailed("set", 9, "10.0.0.3", 0);
    const LoginThrottle::Verdict b = blocked.beforeOperatorCheck("set", 9, "10.0.0.3", 0);
    EXPECT_TRUE(b.refused());
    EXPECT_FALSE(b.busy);
}

TEST(LoginThrottle, DelaysGrowBeyondTheFreeFailuresAndAreCapped)
{
    const QList<QPair<int, qint64>> cases = {{0, 0},    {5, 0},    {6, 250},   {7, 500},
                                             {8, 1000}, {9, 2000}, {10, 4000}, {50, 4000}};
    for (const auto &[failures, ms] : cases)
        EXPECT_EQ(LoginThrottle::delayFor(failures), ms) << failures;
    const QList<QPair<qint64, QString>> texts = {{1, "1"}, {1000, "1"}, {1001, "2"}, {300000, "300"}};
    for (const auto &[ms, secs] : texts)
        EXPECT_EQ(tooManyFailuresText(ms), QStringLiteral("登录失败次数过多，请%1秒后再试！").arg(secs));
    // Refused while other checks are under way, nobody having failed: the clerk is not told he failed.
    EXPECT_EQ(refusedCheckText(1500, false), QStringLiteral("登录失败次数过多，请2秒后再试！"));
    EXPECT_EQ(refusedCheckText(1500, true), QStringLiteral("登录请求过多，请2秒后再试！"));
}

TEST(Passwords, HashesVerifyAndOldValues)
{
    const QString h = passwords::hash(QStringLiteral("密码'1"));
    EXPECT_TRUE(passwords::isHash(h));
    EXPECT_NE(h, passwords::hash(QStringLiteral("密码'1"))) << "no salt";
    EXPECT_TRUE(passwords::verify(h, QStringLiteral("密码'1")).ok);
    EXPECT_FALSE(passwords::verify(h, QStringLiteral("密码'2")).ok);
    EXPECT_FALSE(passwords::verify(h, QStringLiteral("密码'1")).needsRehash);
    const auto old = passwords::verify(QStringLiteral("plain"), QStringLiteral("plain"));
    EXPECT_TRUE(old.ok);
    EXPECT_TRUE(old.needsRehash);
    EXPECT_TRUE(passwords::verify(QVariant(), QStringLiteral("x")).ok);
    EXPECT_TRUE(passwords::verify(QVariant(), QStringLiteral("x")).noPassword);
    EXPECT_FALSE(passwords::verify(QString(""), QStringLiteral("x")).ok);
    EXPECT_TRUE(passwords::verify(QString(""), QString()).ok);
    EXPECT_NE(passwords::randomToken(), passwords::randomToken());
    EXPECT_EQ(passwords::digest("a"), passwords::digest("a"));
    EXPECT_EQ(passwords::digest("a").size(), 48);
}

namespace {
// A server without a session of its own, its account set ready for a client's whole
// login (the administrator's password "adm").
std::unique_ptr<ServerFixture> wireServer(QString *why)
{
    ServerFixture::Options o;
    o.openAccount = false;
    o.operatorIn = false;
    auto fx = ServerFixture::create(db::Backend::SQLite, o, why);
    if (fx)
        fx->prepareForLogin(QStringLiteral("adm"));
    return fx;
}
} // namespace

// A whole client login over the wire: check, account-set list, account set, operator
// list, login, rows of a served call, lock and unlock, logout; then a new connection
// resumes.
TEST(LoginWire, AClientLogsInWorksAndResumes)
{
    QString why;
    auto fx = wireServer(&why);
    ASSERT_TRUE(fx) << why.toStdString();
    AppServer &app = fx->app();
    auto srv = fx->startHost();
    net::SocketConnection::Options co;
    co.port = srv->port();
    auto callOk = [](net::SocketConnection &c, int dispid, QVariantList &args) {
        qint32 st = -1;
        QString err;
        EXPECT_EQ(c.invoke(dispid, args, &st, &err), net::SocketConnection::CallResult::Ok) << err.toStdString();
        return st;
    };

    net::SocketConnection c;
    ASSERT_TRUE(c.open(co, &why)) << why.toStdString();
    QVariantList a{QVariantList{""}, QVariant()};
    EXPECT_EQ(callOk(c, XT_CheckSrvState, a), S_OK_);
    EXPECT_EQ(texts(a[1]).value(1), "1");
    a = {qint64(0)};
    EXPECT_EQ(callOk(c, XT_LoginSrv, a), S_OK_);
    RowPacket rows;
    ASSERT_TRUE(c.getRecords("DSPSrv", &rows, &why));
    ASSERT_EQ(rows.rows.size(), 1);
    const qint64 set = rows.rows[0][0].toLongLong();
    a = {set, QVariant()};
    EXPECT_EQ(callOk(c, XT_LoginAccount, a), S_OK_);
    a = {QVariantList{"0", "0", "35", "1", "a.loginflag=1 and a.useflag=0"}, QVariant()};
    EXPECT_EQ(callOk(c, AA_Query, a), S_OK_);
    ASSERT_TRUE(c.getRecords("DSPClt", &rows, &why));
    ASSERT_EQ(rows.rows.size(), 1);
    EXPECT_EQ(rows.fields.size(), 2);

    a = {QVariantList{"1", "1", "0", "adm", "pc", "10.0.0.1", QStringLiteral("系统管理员"), "{W1}", "", QStringLiteral("演示帐套")},
         QVariant()};
    EXPECT_EQ(callOk(c, XT_LoginOP, a), S_OK_);
    const QString secret = texts(a[1]).value(7);
    EXPECT_EQ(texts(a[1]).value(2), QStringLiteral("系统管理员"));
    a = {QVariantList{"3", "1", "0", "adm", "pc", "10.0.0.1", "", "{W1}", "", ""}, QVariant()};
    EXPECT_EQ(callOk(c, XT_LoginOP, a), S_OK_);
    c.close();

    // The connection broke: a new one continues the login without the password.
    net::SocketConnection d;
    ASSERT_TRUE(d.open(co, &why));
    a = {QVariantList{""}, QVariant()};
    callOk(d, XT_CheckSrvState, a);
    a = {set, QVariant()};
    EXPECT_EQ(callOk(d, XT_LoginAccount, a), S_OK_);
    a = {QVariantList{"1", "2", "1"}, QVariant()};
    EXPECT_EQ(callOk(d, XT_Authority1, a), E_FAIL_) << "served before the operator came back";
    a = {QVariantList{"4", "1", "0", "", "", "", "", "{W1}", secret, ""}, QVariant()};
    EXPECT_EQ(callOk(d, XT_LoginOP, a), S_OK_);
    EXPECT_EQ(texts(a[1]).value(6), "1");
    a = {QVariantList{"-1", "1", "1", "", "", "", "", "{W1}", "", ""}, QVariant()};
    EXPECT_EQ(callOk(d, XT_LoginOP, a), S_OK_);
    EXPECT_EQ(app.system().scalar("select count(*) from xt_log where guid='{W1}' and loginstate=0 and logouttime is not null")
                  .toInt(),
              1);
    srv->stop();
}

// A slowed-down login is answered when the server's clock says so, without holding
// up the server: other connections are served meanwhile. A connection that fails five
// checks is closed.
TEST(LoginWire, ASlowedDownAnswerLeavesOtherClientsServed)
{
    QString why;
    auto fx = wireServer(&why);
    ASSERT_TRUE(fx) << why.toStdString();
    fx->clock().set(QDateTime(QDate(2026, 3, 1), QTime(23, 59, 30)));
    installLoginAdmission(fx->dispatcher());
    AppServer &app = fx->app();
    {
        auto acc = db::Connection::open(app.databaseSettings(fx->accountDbName()), db::uniqueConnectionName("lws"));
        acc->exec("insert into aa_staff (tablecode, name, loginpwd, loginflag) values ('9', 'ann', ?, 1)",
                  {passwords::hash("a")});
    }
    // Wrong guesses at the administrator from many addresses: every answer about him
    // now waits the longest delay.
    for (int i = 0; i < 10; ++i) {
        Session s(app, 1000 + i, QStringLiteral("203.0.113.%1").arg(i + 1), 5000);
        s.objectCreated = true;
        QVariantList a{QVariantList{""}, QVariant()};
        fx->dispatcher().invoke(s, XT_CheckSrvState, a);
        a = {qint64(0), QVariant()};
        ASSERT_EQ(fx->dispatcher().invoke(s, XT_LoginAccount, a).status, S_OK_);
        a = {QVariantList{"1", "1", "0", "guess", "", "", "", QStringLiteral("{G%1}").arg(i), "", ""}, QVariant()};
        fx->dispatcher().invoke(s, XT_LoginOP, a);
    }
    auto srv = fx->startHost();
    net::SocketConnection::Options co;
    co.port = srv->port();
    auto enter = [&](net::SocketConnection &c) {
        QString err;
        qint32 st = -1;
        if (!c.open(co, &err))
            return false;
        QVariantList a{QVariantList{""}, QVariant()};
        c.invoke(XT_CheckSrvState, a, &st, &err);
        a = {qint64(0), QVariant()};
        return c.invoke(XT_LoginAccount, a, &st, &err) == net::SocketConnection::CallResult::Ok && st == S_OK_;
    };
    auto loginArgs = [](const QString &op, const QString &pw, const QString &token) {
        return QVariantList{QVariantList{"1", op, "0", pw, "pc", "10.0.0.1", "x", token, "", ""}, QVariant()};
    };

    net::SocketConnection admin;
    ASSERT_TRUE(enter(admin));
    std::atomic<bool> answered{false};
    qint32 adminStatus = -1;
    std::thread waiting([&] {
        QVariantList a = loginArgs("1", "adm", "{SLOW}");
        QString err;
        admin.invoke(XT_LoginOP, a, &adminStatus, &err);
        answered = true;
    });
    // The login is done (its record written); its answer waits for the clock.
    auto *host = dynamic_cast<ServerHost *>(srv->handler());
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(host->waitForHeldAnswers(1, 60000));
    auto sys = db::Connection::open(app.databaseSettings(app.options().systemDbName), db::uniqueConnectionName("lwq"));
    ASSERT_EQ(sys->scalar("select count(*) from xt_log where guid='{SLOW}'").toInt(), 1);

    // Meanwhile another client is served; one that fails five checks is sent away.
    net::SocketConnection other;
    ASSERT_TRUE(enter(other));
    QString err;
    for (int i = 0; i < kFailuresPerConnection; ++i) {
        qint32 st = -1;
        QVariantList a = loginArgs("2", "wrong", QStringLiteral("{W%1}").arg(i));
        ASSERT_EQ(other.invoke(XT_LoginOP, a, &st, &err), net::SocketConnection::CallResult::Ok) << i;
        EXPECT_EQ(texts(a[1]).value(0), "2");
    }
    QVariantList none;
    qint32 st = -1;
    const auto ended = other.invoke(AA_CheckConn, none, &st, &err);
    // Found closed before the call was written, or closed under it.
    EXPECT_TRUE(ended == net::SocketConnection::CallResult::TransportError ||
                ended == net::SocketConnection::CallResult::Unsent);
    EXPECT_FALSE(answered) << "answered before its time";

    fx->clock().advance(LoginThrottle::kMaxDelayMs);
    waiting.join();
    EXPECT_TRUE(answered);
    EXPECT_EQ(adminStatus, S_OK_);
    srv->stop();
}
