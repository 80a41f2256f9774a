// SPDX-License-Identifier: GPL-3.0-or-later
// Two account sets on one server, on both backends: a dealer's two companies whose
// tables hold equal keys with other contents (the same customer id under another name,
// the same staff id for another person, the same list and condition with other counts,
// the same bill kind on the same day). Whatever the server keeps outside a set's
// database (kept counts and page boundaries, kept settings, numbering rules, gates,
// request keys and their answers, the operator's rights on the session, an SMS agent's
// connection, login failures) is read or written in one set and then in the other, and
// the other shows its own: for one session that switches sets, and for two sessions at
// once. So do the administration's commands on one set while both are in use (a backup,
// a restore, a copy of basic data, a deletion, an attached file).
#include "common/protocol.h"
#include "common/wire.h"
#include "server/admin/accountsets.h"
#include "server/core/accountsettings.h"
#include "server/core/admission.h"
#include "server/core/gatecache.h"
#include "server/core/localconfig.h"
#include "server/core/passwords.h"
#include "server/core/schema.h"
#include "server/core/tableregistry.h"
#include "server/core/testing/methodtest.h"
#include "server/queries/countcache.h"

#include <QFile>
#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::ServerFixture;
using vendrel::server::testing::texts;

namespace {

const QString kNameA = QStringLiteral("甲公司");
const QString kNameB = QStringLiteral("乙公司");
const QString kPassword = QStringLiteral("pw");
const QString kAgentKey = QStringLiteral("agent-key");
const QString kElsewhere = QStringLiteral("短信代理已在别处登录");
// The staff id that both sets use, for another person in each.
constexpr qint64 kStaff = 900;
// The customer id that both sets use, under another name in each.
constexpr qint64 kCustomer = 900;

class TwoSets : public MethodTest {
protected:
    enum Set { A, B };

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
        fx->clock().set(QDateTime(QDate(2026, 5, 6), QTime(9, 0)));
        fx->prepareForLogin(kPassword, kNameA);
        m_db[A] = fx->accountDbName();
        m_id[A] = fx->app()
                      .system()
                      .scalar(QStringLiteral("select sysinfoid from xt_sysinfo where databasename=?"), {m_db[A]})
                      .toInt();
        m_db[B] = fx->createAccountDatabase(kSchemaVersion);
        m_id[B] = fx->listAccountSet(kNameB, m_db[B]);
        db(B).exec(QStringLiteral("update aa_staff set loginpwd=? where staffid=1"), {passwords::hash(kPassword)});
        for (const QString &name : {kNameA, kNameB})
            LocalConfig(fx->home()).saveSmsAgentKeyHash(name, passwords::hash(kAgentKey));
    }
    void TearDown() override
    {
        m_sessions.clear();
        MethodTest::TearDown();
    }

    // The server's connection of this thread to a set.
    db::Connection &db(Set s) { return fx->app().connection(fx->app().databaseSettings(m_db[s])); }

    // A staff member with a password who may log in, under the given id; in the
    // administrators' group, or in a group of his own holding codes.
    void person(Set s, qint64 id, const QString &name, bool administrator, const QStringList &codes = {})
    {
        db::Connection &c = db(s);
        c.exec(QStringLiteral("insert into aa_staff (staffid, tablecode, name, loginpwd, loginflag, workproid) "
                              "values (?, ?, ?, ?, 1, 3)"),
               {id, name, name, passwords::hash(kPassword)});
        qint64 group = 0;
        if (administrator) {
            group = c.scalar(QStringLiteral("select min(authorityid) from xt_authority where sysflag=1")).toLongLong();
        } else {
            group = c.insert(QStringLiteral("insert into xt_authority (name, sysflag) values (?, 0)"), {name},
                             QStringLiteral("authorityid"));
            for (const QString &code : codes)
                c.exec(QStringLiteral("insert into xt_authoritydetail (authorityid, tablecode) values (?, ?)"),
                       {group, code});
        }
        c.exec(QStringLiteral("insert into aa_staffauthority (staffid, authorityid) values (?, ?)"), {id, group});
    }

    // A new connection that passed the connection check; kept until the test ends.
    Session &connection()
    {
        m_sessions.push_back(fx->newSession());
        Session &s = *m_sessions.back();
        EXPECT_EQ(call(s, XT_CheckSrvState, {QVariantList{QString()}, {}}).status, S_OK_);
        return s;
    }
    Answer enter(Session &s, Set set) { return call(s, XT_LoginAccount, {qint64(m_id[set]), {}}); }
    // The set entered and the operator logged in, as the client does after a switch.
    void switchTo(Session &s, Set set, qint64 staff = 1)
    {
        const Answer entered = enter(s, set);
        ASSERT_EQ(entered.status, S_OK_) << entered.result.join('|').toStdString();
        const QString token = QStringLiteral("{T%1}").arg(++m_tokens);
        const Answer in = call(s, XT_LoginOP,
                               {texts({"1", QString::number(staff), "0", kPassword, "pc1", "10.1.1.9", "op", token, "",
                                       set == A ? kNameA : kNameB}),
                                QVariant()});
        ASSERT_EQ(in.status, S_OK_) << in.result.join('|').toStdString();
        ASSERT_EQ(s.accountDbName(), m_db[set]);
    }
    Session &operatorIn(Set set, qint64 staff = 1)
    {
        Session &s = connection();
        switchTo(s, set, staff);
        return s;
    }

    // AA_Query of a numbered list's first page (count 1) or its counts (2).
    Answer list(Session &s, int number, const QString &condition, int count)
    {
        return call(
            s, AA_Query,
            {texts({"1", "0", QString::number(number), "1", condition, "", "", QString::number(count), "0", ""}),
             QVariant()});
    }
    qint64 shownCount(Session &s, int number, const QString &condition)
    {
        const Answer a = list(s, number, condition, 2);
        EXPECT_EQ(a.status, S_OK_) << log();
        return a.result.value(1).toLongLong();
    }
    // The first page's rows of a list, as the session's provider holds them.
    RowPacket firstPage(Session &s, int number, const QString &condition)
    {
        s.queryClt = {};
        const Answer a = list(s, number, condition, 1);
        EXPECT_EQ(a.status, S_OK_) << log();
        return s.queryClt;
    }
    QString code(Session &s, int kind)
    {
        const Answer a = call(s, XT_CreateBill, {texts({"0", QString::number(kind), "0", "1", "0", ""}), QVariant()});
        EXPECT_EQ(a.status, S_OK_) << log();
        return a.result.value(0);
    }
    // OA_Mysms as the SMS agent sends it: flag 5 takes, 1 reports one sent.
    Answer agentAct(Session &s, int flag, qint64 id = 0, const QString &text = {})
    {
        return call(
            s, OA_Mysms,
            {texts({QString::number(flag), QString::number(id), "0", text, "0", "0", ""}), texts({}), QVariant()});
    }
    Answer agentLogin(Session &s)
    {
        return call(s, XT_LoginOP, {texts({"6", "0", "", "", "", "", "", kAgentKey, "", ""}), QVariant()});
    }
    // A message queued by an operator of the set; its id.
    qint64 queue(Session &op, Set set, const QString &text)
    {
        const Answer a =
            call(op, OA_Mysms, {texts({"0", "0", "1", text, "1", "0"}), texts({"13800000001"}), QVariant()});
        EXPECT_EQ(a.status, S_OK_) << log();
        return db(set).scalar(QStringLiteral("select max(smsid) from oa_sms")).toLongLong();
    }
    int smsState(Set set, qint64 id)
    {
        return db(set).scalar(QStringLiteral("select billstate from oa_sms where smsid=?"), {id}).toInt();
    }

    std::string log() const { return fx->errorLogLines().join('\n').toStdString(); }

    QString m_db[2];
    int m_id[2] = {0, 0};
    int m_tokens = 0;
    std::vector<std::unique_ptr<Session>> m_sessions;
};

// One operator switches between the sets on one connection: each time he sees the
// customers, the counts and the rights of the set he is in, though his staff id, the
// list and the condition are the same: in A he sees the repair orders of his own
// business, in B (where the id is an administrator's) all of them.
TEST_P(TwoSets, ASessionThatSwitchesSetsSeesTheSetItIsIn)
{
    person(A, kStaff, QStringLiteral("张三"), false, {"2700202"});
    person(B, kStaff, QStringLiteral("李四"), true);
    const struct {
        Set set;
        const char *customer;
        int customers;  // customers named 客户…
        int salesmanOf; // repair orders of kStaff, of three
    } sets[] = {{A, "甲的客户", 2, 2}, {B, "乙的客户", 1, 1}};
    for (const auto &s : sets) {
        db::Connection &c = db(s.set);
        c.exec(QStringLiteral("insert into aa_company (companyid, tablecode, name, customer) values (?, ?, ?, 1)"),
               {kCustomer, QStringLiteral("C900"), QString::fromUtf8(s.customer)});
        for (int i = 1; i < s.customers; ++i)
            c.exec(QStringLiteral("insert into aa_company (tablecode, name, customer) values (?, ?, 1)"),
                   {QStringLiteral("C%1").arg(i), QStringLiteral("客户%1").arg(i)});
        for (int i = 0; i < 3; ++i)
            c.exec(QStringLiteral("insert into rp_repair (billcode, billstate, customerid, salesmanid) "
                                  "values (?, 0, ?, ?)"),
                   {QStringLiteral("WX%1").arg(i), kCustomer, i < s.salesmanOf ? kStaff : qint64(1)});
    }
    const QString byName = QStringLiteral("a.companyid=%1 or a.name like '客户%'").arg(kCustomer);
    const QString byId = QStringLiteral("a.companyid=%1").arg(kCustomer);

    Session &s = connection();
    const struct {
        const char *what;
        Set set;
        qint64 customers, repairs;
        const char *name;
        bool administrator;
    } steps[] = {{"in A", A, 2, 2, "甲的客户", false},
                 {"switched to B", B, 1, 3, "乙的客户", true},
                 {"back in A", A, 2, 2, "甲的客户", false},
                 {"in B again", B, 1, 3, "乙的客户", true}};
    for (const auto &st : steps) {
        SCOPED_TRACE(st.what);
        switchTo(s, st.set, kStaff);
        EXPECT_EQ(tables::operatorOf(&s, db(st.set)).administrator, st.administrator);
        EXPECT_EQ(shownCount(s, 31, byName), st.customers);
        EXPECT_EQ(shownCount(s, 89, QString()), st.repairs);
        EXPECT_EQ(firstPage(s, 89, QString()).rows.size(), st.repairs) << "no kept count of the other set cuts it";
        const RowPacket customer = firstPage(s, 31, byId);
        ASSERT_EQ(customer.rows.size(), 1);
        EXPECT_EQ(customer.value(0, QStringLiteral("name")).toString(), QString::fromUtf8(st.name));
    }
}

// Wrong passwords for a staff id in one set refuse that id there for a while; in the
// other set the id is another person, who logs in from the same address.
TEST_P(TwoSets, LoginFailuresInOneSetDoNotRefuseTheSameIdInTheOther)
{
    person(A, kStaff, QStringLiteral("张三"), false);
    person(B, kStaff, QStringLiteral("李四"), false);
    const auto login = [&](Set set, const QString &password) {
        Session &s = connection();
        EXPECT_EQ(enter(s, set).status, S_OK_);
        const QString token = QStringLiteral("{T%1}").arg(++m_tokens);
        return call(s, XT_LoginOP,
                    {texts({"1", QString::number(kStaff), "0", password, "pc1", "10.1.1.9", "op", token, "",
                            set == A ? kNameA : kNameB}),
                     QVariant()});
    };
    for (int i = 0; i <= LoginThrottle::kFreeFailures; ++i)
        EXPECT_NE(login(A, QStringLiteral("wrong")).status, S_OK_) << i;
    const Answer inA = login(A, kPassword);
    EXPECT_NE(inA.status, S_OK_);
    EXPECT_EQ(inA.result.value(0), QStringLiteral("3")) << "refused for a while in A, without a check";
    const Answer inB = login(B, kPassword);
    EXPECT_EQ(inB.status, S_OK_) << inB.result.join('|').toStdString();
}

// Two operators at once, one in each set: the settings, the numbering rules and the
// running numbers of a bill kind, and a request key, each set's own.
TEST_P(TwoSets, TwoSessionsAtOnceKeepToTheirOwnSets)
{
    db(A).exec(QStringLiteral("update xt_accountset set pagecount=3"));
    db(B).exec(QStringLiteral("update xt_accountset set pagecount=5"));
    db(B).exec(QStringLiteral("update xt_billconfig set billmark='BX' where billconfigid=22"));
    for (Set set : {A, B})
        for (int i = 0; i < 7; ++i)
            db(set).exec(QStringLiteral("insert into aa_worktype (name) values (?)"),
                         {QStringLiteral("工种%1").arg(i)});
    Session &a = operatorIn(A);
    Session &b = operatorIn(B);

    // The page size: each set's setting, read and kept in turn.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(firstPage(a, 20, QString()).rows.size(), 3) << round;
        EXPECT_EQ(firstPage(b, 20, QString()).rows.size(), 5) << round;
    }
    EXPECT_EQ(accountSetting(db(A), QStringLiteral("pagecount")).toInt(), 3);
    EXPECT_EQ(accountSetting(db(B), QStringLiteral("pagecount")).toInt(), 5);

    // The same bill kind on the same day: each set its own mark and its own running number.
    EXPECT_EQ(code(a, 22), QStringLiteral("WX202605060001"));
    EXPECT_EQ(code(a, 22), QStringLiteral("WX202605060002"));
    EXPECT_EQ(code(b, 22), QStringLiteral("BX202605060001"));
    EXPECT_EQ(code(a, 22), QStringLiteral("WX202605060003"));
    EXPECT_EQ(code(b, 22), QStringLiteral("BX202605060002"));

    // Both at once, on threads of their own: every number of each set drawn once.
    constexpr int kEach = 10;
    QStringList drawn[2];
    {
        std::thread ta([&] {
            for (int i = 0; i < kEach; ++i)
                drawn[A] << code(a, 22);
        });
        std::thread tb([&] {
            for (int i = 0; i < kEach; ++i)
                drawn[B] << code(b, 22);
        });
        ta.join();
        tb.join();
    }
    for (int i = 0; i < kEach; ++i) {
        EXPECT_EQ(drawn[A].value(i), QStringLiteral("WX2026050600%1").arg(i + 4, 2, 10, QLatin1Char('0')));
        EXPECT_EQ(drawn[B].value(i), QStringLiteral("BX2026050600%1").arg(i + 3, 2, 10, QLatin1Char('0')));
    }

    // The same request key of the same operator id is each set's own: the write runs in
    // both, and sent again in A it is answered without running.
    const auto keyedInsert = [&](Session &s, const char *name) {
        const QString quoted = QStringLiteral("'%1'").arg(QString::fromUtf8(name));
        QVariantList args{texts({"aa_worktype", "name", quoted, "name=" + quoted, "名称", "worktypeid"}), QVariant()};
        return fx->dispatcher().invoke(s, AA_Insert1, args, QByteArray(wire::kRequestKeyBytes, 'k')).status;
    };
    const QString counted = QStringLiteral("select count(*) from aa_worktype where name=?");
    EXPECT_EQ(keyedInsert(a, "上门"), S_OK_) << log();
    EXPECT_EQ(keyedInsert(b, "上门"), S_OK_) << log();
    EXPECT_EQ(keyedInsert(a, "上门"), S_OK_) << log();
    EXPECT_EQ(db(A).scalar(counted, {QStringLiteral("上门")}).toInt(), 1);
    EXPECT_EQ(db(B).scalar(counted, {QStringLiteral("上门")}).toInt(), 1);
}

// What the lists keep beside their counts, the page boundaries of a long list, is kept
// for its set alone; and a set whose tables differ (a column of its own) is read
// through a gate of its own.
TEST_P(TwoSets, BoundariesAndGatesAreEachSetsOwn)
{
    gate::Catalogue catalogue;
    catalogue.addTable(QStringLiteral("aa_worktype"), {});
    const QString sql = QStringLiteral("select worktypeid from aa_worktype order by worktypeid");
    int walks = 0;
    const auto walk = [&](QVariant key) {
        return [&walks, key] {
            ++walks;
            return queries::countcache::Boundaries{{{key}}};
        };
    };
    // A deep jump is noted first, walked at the second.
    EXPECT_EQ(queries::countcache::boundariesForJump(db(A), catalogue, sql, {}, -1, walk(1)), nullptr);
    const auto inA = queries::countcache::boundariesForJump(db(A), catalogue, sql, {}, -1, walk(1));
    ASSERT_NE(inA, nullptr);
    EXPECT_EQ(walks, 1);
    EXPECT_EQ(queries::countcache::keptBoundaries(db(B), catalogue, sql, {}, -1), nullptr);
    EXPECT_EQ(queries::countcache::boundariesForJump(db(B), catalogue, sql, {}, -1, walk(2)), nullptr);
    const auto inB = queries::countcache::boundariesForJump(db(B), catalogue, sql, {}, -1, walk(2));
    ASSERT_NE(inB, nullptr);
    EXPECT_EQ(inB->keys.value(0).value(0).toInt(), 2);
    EXPECT_EQ(queries::countcache::keptBoundaries(db(A), catalogue, sql, {}, -1)->keys.value(0).value(0).toInt(), 1);

    // B gains a column, A does not (a column added by hand, the gates told).
    db(B).exec(QStringLiteral("alter table aa_worktype add column onlyinb integer"));
    gatecache::invalidateAll();
    Session &a = operatorIn(A);
    Session &b = operatorIn(B);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(list(b, 20, QStringLiteral("a.onlyinb is null"), 1).status, S_OK_) << round << log();
        EXPECT_EQ(list(a, 20, QStringLiteral("a.onlyinb is null"), 1).status, E_FAIL_) << round;
    }
}

// A set whose upgrade has not run yet is not entered; the other set goes on meanwhile,
// and a session that tried it enters the other.
TEST_P(TwoSets, ASetNotYetUpgradedLeavesTheOtherInUse)
{
    Session &a = operatorIn(A);
    db(B).exec(QStringLiteral("update xt_accountset set versionno=?"), {kSchemaVersion - 1});
    Session &s = connection();
    const Answer refused = enter(s, B);
    EXPECT_EQ(refused.status, E_FAIL_);
    EXPECT_EQ(refused.result.value(0), QStringLiteral("3"));
    EXPECT_FALSE(s.hasAccount());
    EXPECT_EQ(code(a, 22), QStringLiteral("WX202605060001"));
    switchTo(s, A);
    EXPECT_EQ(code(s, 22), QStringLiteral("WX202605060002"));
}

// An SMS agent's connection stays in the set it logged into: it cannot enter the other
// set, so what it took (its claims, kept on the connection) is reported in its own set
// alone, and the other set's message of the same id is left to the other set's agent.
TEST_P(TwoSets, AnAgentsConnectionStaysInItsSet)
{
    for (Set set : {A, B})
        db(set).exec(QStringLiteral("delete from oa_sms"));
    Session &opA = operatorIn(A);
    Session &opB = operatorIn(B);
    const qint64 inA = queue(opA, A, QStringLiteral("甲的短信"));
    const qint64 inB = queue(opB, B, QStringLiteral("乙的短信"));
    ASSERT_EQ(inB, inA) << "the two messages share their id";
    Session &agent = connection();
    ASSERT_EQ(enter(agent, A).status, S_OK_);
    ASSERT_EQ(agentLogin(agent).status, S_OK_);
    ASSERT_EQ(agentAct(agent, 5).result.value(1).toLongLong(), inA);

    EXPECT_NE(enter(agent, B).status, S_OK_);
    EXPECT_EQ(agent.accountDbName(), m_db[A]);
    EXPECT_EQ(agent.stage, Session::Stage::AgentIn);
    EXPECT_EQ(agentAct(agent, 1, inA, QStringLiteral("7")).status, S_OK_) << log();
    EXPECT_EQ(smsState(A, inA), 1);
    const int waiting = smsState(B, inB);
    EXPECT_NE(waiting, 1);

    Session &agentB = connection();
    ASSERT_EQ(enter(agentB, B).status, S_OK_);
    ASSERT_EQ(agentLogin(agentB).status, S_OK_);
    EXPECT_EQ(agentAct(agent, 5).status, S_OK_) << "the agent of B replaces none of A";
    ASSERT_EQ(agentAct(agentB, 5).result.value(1).toLongLong(), inB);
    EXPECT_EQ(agentAct(agentB, 1, inB, QStringLiteral("7")).status, S_OK_) << log();
    EXPECT_EQ(smsState(B, inB), 1);
}

// A backup of one set is not restored into the other, which keeps its rows.
TEST_P(TwoSets, ABackupOfOneSetIsNotRestoredIntoTheOther)
{
    db(A).exec(QStringLiteral("insert into aa_worktype (name) values ('甲的工种')"));
    admin::AccountSetAdmin admin(fx->adminEnv());
    const QString file = fx->home() + QStringLiteral("/a.bak");
    const admin::AdminResult backedUp = admin.backup(m_id[A], file);
    ASSERT_TRUE(backedUp.ok) << backedUp.message.toStdString();
    const admin::AdminResult restored = admin.restore(m_id[B], file);
    EXPECT_FALSE(restored.ok);
    EXPECT_EQ(db(B).scalar(QStringLiteral("select count(*) from aa_worktype where name='甲的工种'")).toInt(), 0);
    Session &b = operatorIn(B);
    EXPECT_EQ(code(b, 22), QStringLiteral("WX202605060001"));
}

// The rows of a set's people replaced under a session that is in it: by a copy of the
// other set's basic data (where the same staff id is a clerk's), or by a restore of a
// backup from before the operator was made an administrator. His next call takes his
// rights from the rows now there, not from what his session read before.
TEST_P(TwoSets, RightsReplacedUnderASessionAreReadAgain)
{
    person(A, kStaff, QStringLiteral("张三"), false, {"2700202"});
    person(B, kStaff, QStringLiteral("李四"), false, {"2700202"});
    for (Set set : {A, B})
        db(set).exec(QStringLiteral("insert into rp_repair (billcode, billstate, customerid, salesmanid) "
                                    "values ('WX1', 0, 1, 1)"));
    admin::AccountSetAdmin admin(fx->adminEnv());
    const QString file = fx->home() + QStringLiteral("/b.bak");
    const admin::AdminResult backedUp = admin.backup(m_id[B], file);
    ASSERT_TRUE(backedUp.ok) << backedUp.message.toStdString();
    // 李四 becomes an administrator of B, as the rights editor's save makes him one.
    db(B).exec(QStringLiteral("insert into aa_staffauthority (staffid, authorityid) "
                              "select ?, min(authorityid) from xt_authority where sysflag=1"),
               {kStaff});
    tables::rightsChanged();

    const struct {
        const char *what;
        std::function<admin::AdminResult()> replace;
    } cases[] = {{"A's basic data copied into B", [&] { return admin.copyBasicData(m_id[A], m_id[B]); }},
                 {"B's backup restored", [&] { return admin.restore(m_id[B], file); }}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        db(B).exec(QStringLiteral("delete from aa_staffauthority where staffid=?"), {kStaff});
        db(B).exec(QStringLiteral("insert into aa_staffauthority (staffid, authorityid) "
                                  "select ?, min(authorityid) from xt_authority where sysflag=1"),
                   {kStaff});
        tables::rightsChanged();
        Session &s = operatorIn(B, kStaff);
        ASSERT_TRUE(tables::operatorOf(&s, db(B)).administrator);
        const admin::AdminResult replaced = c.replace();
        ASSERT_TRUE(replaced.ok) << replaced.message.toStdString() << log();
        db(B).exec(QStringLiteral("insert into rp_repair (billcode, billstate, customerid, salesmanid) "
                                  "values ('WX2', 0, 1, 1)"));
        EXPECT_FALSE(tables::operatorOf(&s, db(B)).administrator);
        EXPECT_EQ(shownCount(s, 89, QString()), 0) << "no repair order is of his business";
    }
}

// A set deleted while both are in use: the other set's operator goes on; the deleted
// set's operator is answered a failure, and his calls do not make the set's database
// again (an empty SQLite file under its name, which would keep a new set from taking
// the name). A new connection then finds one set in use and enters it.
TEST_P(TwoSets, DeletingASetLeavesTheOtherInUse)
{
    Session &a = operatorIn(A);
    Session &b = operatorIn(B);
    EXPECT_EQ(code(a, 22), QStringLiteral("WX202605060001"));
    EXPECT_EQ(code(b, 22), QStringLiteral("WX202605060001"));
    admin::AccountSetAdmin admin(fx->adminEnv());
    const admin::AdminResult removed = admin.remove(m_id[B]);
    ASSERT_TRUE(removed.ok) << removed.message.toStdString();
    EXPECT_EQ(code(a, 22), QStringLiteral("WX202605060002"));
    const Answer gone = call(b, XT_CreateBill, {texts({"0", "22", "0", "1", "0", ""}), QVariant()});
    EXPECT_NE(gone.status, S_OK_);
    EXPECT_FALSE(fx->adminEnv().databaseExists(m_db[B])) << "the deleted set's database is not made again";
    Session &s = connection();
    const Answer entered = enter(s, B);
    EXPECT_EQ(entered.status, S_OK_);
    EXPECT_EQ(entered.result.value(0), QStringLiteral("1"));
    EXPECT_EQ(s.accountDbName(), m_db[A]);
}

// Attaching a data file: SQLite sets only (PostgreSQL sets are restored from a backup).
class TwoSetsAttach : public TwoSets {};

// A set's lost file attached again from an older copy, while the other set and the
// set's own operator stay logged in: what the server kept from the lost file (its
// settings, a list's count) is not answered from the attached one.
TEST_P(TwoSetsAttach, AnAttachedFileIsReadAfresh)
{
    for (int i = 0; i < 8; ++i)
        db(B).exec(QStringLiteral("insert into aa_worktype (name) values (?)"), {QStringLiteral("工种%1").arg(i)});
    db(B).exec(QStringLiteral("update xt_accountset set pagecount=7"));
    admin::AccountSetAdmin admin(fx->adminEnv());
    const QString older = fx->home() + QStringLiteral("/older.db");
    ASSERT_TRUE(admin.backup(m_id[B], older).ok);
    db(B).exec(QStringLiteral("update xt_accountset set pagecount=5"));
    db(B).exec(QStringLiteral("insert into aa_worktype (name) values ('后来的')"));
    Session &a = operatorIn(A);
    Session &b = operatorIn(B);
    EXPECT_EQ(firstPage(b, 20, QString()).rows.size(), 5);
    EXPECT_EQ(shownCount(b, 20, QString()), 9);

    // The live file is lost; the list names the older copy.
    fx->adminEnv().replaced(m_db[B]);
    const QString live = fx->adminEnv().dataFile(m_db[B]);
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(live + QLatin1String(suffix));
    fx->app().system().exec(QStringLiteral("update xt_sysinfo set datafile=? where sysinfoid=?"), {older, m_id[B]});
    const admin::AdminResult attached = admin.attach(m_id[B]);
    ASSERT_TRUE(attached.ok) << attached.message.toStdString();

    EXPECT_EQ(accountSetting(db(B), QStringLiteral("pagecount")).toInt(), 7);
    EXPECT_EQ(firstPage(b, 20, QString()).rows.size(), 7);
    EXPECT_EQ(shownCount(b, 20, QString()), 8);
    EXPECT_EQ(code(a, 22), QStringLiteral("WX202605060001"));
}

INSTANTIATE_TEST_SUITE_P(Backends, TwoSets, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

INSTANTIATE_TEST_SUITE_P(Backends, TwoSetsAttach, ::testing::Values(db::Backend::SQLite),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
