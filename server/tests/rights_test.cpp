// Rights on both backends: the discount authorisation and its single-use approval,
// the rights-group writes (administrators only, one transaction each), and the
// password reset and log entries of XT_CreateBill.
#include "common/protocol.h"
#include "platform/db/transaction.h"
#include "server/core/admission.h"
#include "server/core/frame.h"
#include "server/core/passwords.h"
#include "server/core/procedures.h"
#include "server/core/session.h"
#include "server/core/tableregistry.h"
#include "server/core/testing/methodtest.h"

#include <future>
#include <gtest/gtest.h>
#include <thread>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

class RightsTest : public MethodTest {
protected:
    void prepare() override
    {
        installLoginAdmission(fx->dispatcher());
        adminGroup = acc().scalar("select authorityid from xt_authority where sysflag=1").toLongLong();
    }
    qint64 addStaff(const QString &name, const QVariant &pwd)
    {
        return acc().insert("insert into aa_staff (tablecode, name, loginpwd, loginflag) values (?, ?, ?, 1)",
                            {name, name, pwd}, "staffid");
    }
    qint64 addGroup(const QString &name, const QStringList &codes = {})
    {
        const qint64 g = acc().insert("insert into xt_authority (name, sysflag) values (?, 0)", {name}, "authorityid");
        for (const QString &c : codes)
            acc().exec("insert into xt_authoritydetail (authorityid, tablecode) values (?, ?)", {g, c});
        return g;
    }
    void join(qint64 staff, qint64 group)
    {
        acc().exec("insert into aa_staffauthority (staffid, authorityid) values (?, ?)", {staff, group});
    }
    QStringList codes(qint64 group)
    {
        QStringList out;
        for (const auto &r : acc().query("select tablecode from xt_authoritydetail where authorityid=? order by tablecode",
                                         {group})
                                 .rows)
            out << r[0].toString();
        return out;
    }
    RowPacket oplog() { return acc().query("select logflag, billid, opid, opcontent from xt_oplog order by oplogid"); }
    Answer accredit(qint64 staff, const QString &pwd, const QString &mode = {})
    {
        return call(XT_DiscAccredit, {texts({QString::number(staff), pwd, mode, "", "", ""}), {}});
    }
    Answer edit(qint64 group, const QStringList &ins, const QStringList &del, int nIns = -1, int nDel = -1)
    {
        return call(XT_Authority2, {texts({QString::number(group), QString::number(nIns < 0 ? ins.size() : nIns),
                                           QString::number(nDel < 0 ? del.size() : nDel), "777"}),
                                    texts(ins), texts(del), QVariant()});
    }
    Answer createBill(const QStringList &req) { return call(XT_CreateBill, {texts(req), {}}); }
    void becomeOrdinary(qint64 staff)
    {
        fx->session().operatorId = staff;
        fx->session().isAdministrator = false;
    }

    qint64 adminGroup = 0;
};

} // namespace

TEST_P(RightsTest, DiscountAuthorisationAnswersRightsAndLeavesOneApproval)
{
    const qint64 ann = addStaff("ann", passwords::hash("it's"));
    join(ann, addGroup("A", {"2702502", "0100102"}));
    Answer a = accredit(ann, "it''s");
    EXPECT_EQ(a.status, S_OK_);
    EXPECT_EQ(a.result, QStringList({"A", "2702502-0100102", "", "0"}));
    // The approval is for this authoriser, once; a save naming another leaves it to his.
    EXPECT_FALSE(takeDiscountApproval(fx->session(), ann + 1)) << "another authoriser's id was honoured";
    auto approval = takeDiscountApproval(fx->session(), ann);
    ASSERT_TRUE(approval);
    EXPECT_TRUE(approval->holds("2702502"));
    EXPECT_FALSE(approval->holds("2700202"));
    EXPECT_FALSE(takeDiscountApproval(fx->session(), ann)) << "the approval was used twice";

    // Wrong password: the message, empty texts, no approval.
    a = accredit(ann, "its");
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result, QStringList({"", "", QStringLiteral("该用户姓名或密码错误，请重新输入！"), ""}));
    EXPECT_FALSE(takeDiscountApproval(fx->session(), ann));

    // No password: any text; no group: both texts empty.
    const qint64 bob = addStaff("bob", QVariant());
    a = accredit(bob, "anything");
    EXPECT_EQ(a.status, S_OK_);
    EXPECT_EQ(a.result, QStringList({"", "", "", "0"}));
    // Without any administrator the authoriser still has only his own rights.
    acc().exec("delete from aa_staffauthority where authorityid=?", {adminGroup});
    EXPECT_EQ(accredit(ann, "it''s").result, QStringList({"A", "2702502-0100102", "", "0"}));
    EXPECT_TRUE(takeDiscountApproval(fx->session(), ann));
    // An administrator authoriser.
    join(bob, adminGroup);
    EXPECT_EQ(accredit(bob, "x").result, QStringList({QStringLiteral("系统管理员"), "", "", "1"}));
    EXPECT_TRUE(takeDiscountApproval(fx->session(), bob)->holds("2702502"));

    // The dialog's mode names the approval's purpose: a waiver of the minimum price
    // (mode 4) lends no discount, and the reverse.
    EXPECT_EQ(accredit(ann, "it''s", "4").status, S_OK_);
    EXPECT_FALSE(takeDiscountApproval(fx->session(), ann, ApprovalPurpose::LowestDiscount));
    EXPECT_TRUE(takeDiscountApproval(fx->session(), ann, ApprovalPurpose::BelowMinimumPrice));
    EXPECT_EQ(accredit(ann, "it''s", "1").status, S_OK_);
    EXPECT_FALSE(takeDiscountApproval(fx->session(), ann, ApprovalPurpose::BelowMinimumPrice));
    EXPECT_TRUE(takeDiscountApproval(fx->session(), ann, ApprovalPurpose::LowestDiscount));
}

// An approval lends its rights for half an hour after the authoriser proved himself by
// the server's clock: a save later than that finds none, and the stale approval is gone.
TEST_P(RightsTest, AnApprovalHoldsForHalfAnHourAfterTheAuthorisation)
{
    const qint64 ann = addStaff("ann", passwords::hash("pw"));
    join(ann, addGroup("A", {"2702502"}));
    const QDateTime proven(QDate(2026, 12, 1), QTime(23, 50));
    const struct {
        const char *when;
        qint64 laterSecs;
        bool holds;
    } cases[] = {
        {"at once", 0, true},
        {"half an hour later, past midnight", kApprovalValiditySecs, true},
        {"a second more", kApprovalValiditySecs + 1, false},
        {"a day later", 24 * 60 * 60, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.when);
        fx->clock().set(proven);
        ASSERT_EQ(accredit(ann, "pw").status, S_OK_);
        fx->clock().set(proven.addSecs(c.laterSecs));
        const std::optional<DiscountApproval> a = takeDiscountApproval(fx->session(), ann);
        EXPECT_EQ(a.has_value(), c.holds);
        if (a)
            EXPECT_TRUE(a->holds("2702502"));
        EXPECT_EQ(approvalAuthoriser(fx->session(), ApprovalPurpose::LowestDiscount), -1);
    }
}

// An approval lends what its authoriser may do when it is taken: one who left, lost his
// login or was deleted since he proved himself lends nothing (a deleted lender's
// lowest discount would be no limit at all), and a right taken from him since is not lent.
TEST_P(RightsTest, AnApprovalLendsWhatItsAuthoriserMayDoWhenItIsTaken)
{
    const struct {
        const char *change;
        const char *sql; // over the authoriser {s} and his group {g}
        bool approves;
        bool waives; // holds 2702502
    } cases[] = {
        {"nothing", "select 1", true, true},
        {"he left", "update aa_staff set useflag = 1 where staffid = {s}", false, false},
        {"he lost his login", "update aa_staff set loginflag = 0 where staffid = {s}", false, false},
        {"he was deleted", "delete from aa_staff where staffid = {s}", false, false},
        {"his group lost the waiver",
         "delete from xt_authoritydetail where authorityid = {g} and tablecode = '2702502'", true, false},
        {"he was put among the administrators", "update xt_authority set sysflag = 1 where authorityid = {g}", true,
         true},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.change);
        const QString name = QStringLiteral("lender%1").arg(++n);
        const qint64 lender = addStaff(name, passwords::hash("pw"));
        const qint64 group = addGroup(name, {"2702502", "0100102"});
        join(lender, group);
        ASSERT_EQ(accredit(lender, "pw", "4").status, S_OK_);
        acc().exec(QString::fromLatin1(c.sql)
                       .replace(QLatin1String("{s}"), QString::number(lender))
                       .replace(QLatin1String("{g}"), QString::number(group)));
        const std::optional<DiscountApproval> a =
            takeDiscountApproval(fx->session(), lender, ApprovalPurpose::BelowMinimumPrice);
        EXPECT_EQ(a.has_value(), c.approves);
        if (a)
            EXPECT_EQ(a->holds("2702502"), c.waives);
        EXPECT_EQ(approvalAuthoriser(fx->session(), ApprovalPurpose::BelowMinimumPrice), -1);
    }
}

TEST_P(RightsTest, GroupEditGrantsAndRevokesInOneTransactionWithOneLogEntry)
{
    const qint64 g = addGroup("G", {"0100102", "0100103"});
    Answer a = edit(g, {}, {});
    EXPECT_EQ(a.status, S_OK_);
    EXPECT_EQ(a.result, QStringList({"", ""}));
    EXPECT_TRUE(oplog().rows.isEmpty());

    a = edit(g, {"0200102", "0200103"}, {});
    EXPECT_EQ(a.status, S_OK_);
    EXPECT_EQ(codes(g), QStringList({"0100102", "0100103", "0200102", "0200103"}));
    a = edit(g, {"0300102"}, {"0100102"});
    EXPECT_EQ(a.status, S_OK_);
    EXPECT_EQ(codes(g), QStringList({"0100103", "0200102", "0200103", "0300102"}));
    const RowPacket log = oplog();
    ASSERT_EQ(log.rows.size(), 2);
    EXPECT_EQ(log.value(0, "opcontent").toString(), QStringLiteral("【新增】权限明细"));
    EXPECT_EQ(log.value(1, "opcontent").toString(), QStringLiteral("【新增】权限明细、【删除】权限明细"));
    EXPECT_EQ(log.value(1, "logflag").toInt(), 23);
    EXPECT_EQ(log.value(1, "billid").toLongLong(), g);
    // Logged for the operator of the connection, not the one the request names.
    EXPECT_EQ(log.value(1, "opid").toLongLong(), fx->session().operatorId);

    // A refused code undoes the whole call, without an error-log line.
    a = edit(g, {"0400102"}, {"0100103", "12"});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("保存失败！"));
    EXPECT_EQ(codes(g), QStringList({"0100103", "0200102", "0200103", "0300102"}));
    EXPECT_EQ(oplog().rows.size(), 2);
    EXPECT_TRUE(fx->errorLogLines().isEmpty());

    // A count beyond its array: failure, rollback, a line with code 10035.
    a = edit(g, {"0500102"}, {}, 2, 0);
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("保存失败！"));
    EXPECT_FALSE(codes(g).contains("0500102"));
    ASSERT_EQ(fx->errorLogLines().size(), 1);
    EXPECT_TRUE(fx->errorLogLines().first().startsWith(QStringLiteral("错误代码：10035")));
}

// Another connection that reads its operator's rights while a group edit is not yet
// committed reads the old ones; after the commit it reads the new ones.
TEST_P(RightsTest, AGroupEditReachesOtherConnectionsOnceCommitted)
{
    const qint64 g = addGroup("G", {"0100102"});
    const qint64 clerk = addStaff("clerk", passwords::hash("c"));
    join(clerk, g);
    auto other = fx->newSession();
    other->openAccount(fx->app().databaseSettings(fx->accountDbName()), 1, fx->accountDbName());
    bindOperator(*other, clerk, QStringLiteral("clerk"), false, QString());
    const auto rightsOfOther = [&] { return tables::operatorOf(other.get(), other->account()).codes; };
    EXPECT_TRUE(rightsOfOther().contains("0100102"));

    ProcedureRegistry &procs = ProcedureRegistry::instance();
    const ProcFn logEntry = *procs.find(QStringLiteral("xt_updatelog"));
    struct Restore {
        ProcedureRegistry &procs;
        ProcFn fn;
        ~Restore() { procs.add(QStringLiteral("xt_updatelog"), fn); }
    } restore{procs, logEntry};
    QSet<QString> between;
    // The other connection's call runs on a thread of its own, as on another worker.
    procs.add(QStringLiteral("xt_updatelog"), [&](ProcCall &p) {
        std::thread reader([&] { between = rightsOfOther(); });
        reader.join();
        return logEntry(p);
    });
    const Answer a = edit(g, {"0200102"}, {"0100102"});
    ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_TRUE(between.contains("0100102")) << "the edit was seen before its commit";
    const QSet<QString> after = rightsOfOther();
    EXPECT_TRUE(after.contains("0200102"));
    EXPECT_FALSE(after.contains("0100102")) << "a revoked right still held after the commit";
}

// A call reading its operator's rights inside a snapshot taken before a group edit
// committed reads the old ones; they never pass for the new ones at his later calls.
TEST_P(RightsTest, RightsReadInsideAnOlderSnapshotServeOnlyThatCall)
{
    const qint64 g = addGroup("G", {"0100102"});
    const qint64 clerk = addStaff("clerk", passwords::hash("c"));
    join(clerk, g);
    auto other = fx->newSession();
    other->openAccount(fx->app().databaseSettings(fx->accountDbName()), 1, fx->accountDbName());
    bindOperator(*other, clerk, QStringLiteral("clerk"), false, QString());
    const auto rightsOfOther = [&] { return tables::operatorOf(other.get(), other->account()).codes; };
    ASSERT_TRUE(rightsOfOther().contains("0100102"));

    // The other connection's call runs on a thread of its own, as on another worker, and
    // reads its operator's rights after the edit, in the snapshot of its first read.
    std::promise<void> snapshotTaken, edited;
    std::thread call([&] {
        db::Connection &db = other->account();
        db::Transaction moment(db, db::Transaction::Mode::ReadOnly);
        db.scalar(QStringLiteral("select count(*) from aa_staff"));
        snapshotTaken.set_value();
        edited.get_future().wait();
        rightsOfOther();
    });
    snapshotTaken.get_future().wait();
    const Answer a = edit(g, {"0200102"}, {"0100102"});
    edited.set_value();
    call.join();
    ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    const QSet<QString> after = rightsOfOther();
    EXPECT_TRUE(after.contains("0200102"));
    EXPECT_FALSE(after.contains("0100102")) << "a revoked right still held after the snapshot ended";
}

TEST_P(RightsTest, GroupCopy)
{
    const qint64 src = addGroup("S", {"0100102", "0100104"});
    const qint64 dst = addGroup("D", {"0900102"});
    Answer a = call(XT_Authority1, {texts({QString::number(src), QString::number(dst), "1"}), {}});
    EXPECT_EQ(a.status, S_OK_);
    EXPECT_EQ(codes(dst), QStringList({"0100102", "0100104"}));
    EXPECT_EQ(codes(src), QStringList({"0100102", "0100104"}));
    // Onto itself: nothing changes.
    a = call(XT_Authority1, {texts({QString::number(src), QString::number(src), "1"}), {}});
    EXPECT_EQ(a.status, S_OK_);
    EXPECT_EQ(codes(src), QStringList({"0100102", "0100104"}));
    // A group that does not exist: refused with the default text, not logged.
    a = call(XT_Authority1, {texts({"99999", QString::number(dst), "1"}), {}});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result, QStringList({QStringLiteral("复制失败！"), ""}));
    EXPECT_EQ(codes(dst), QStringList({"0100102", "0100104"}));
    EXPECT_TRUE(fx->errorLogLines().isEmpty());
}

TEST_P(RightsTest, RightsAndPasswordWritesNeedAnAdministrator)
{
    const qint64 g = addGroup("G", {"0100102"});
    const qint64 clerk = addStaff("clerk", passwords::hash("c"));
    const qint64 other = addStaff("other", passwords::hash("o"));
    becomeOrdinary(clerk);
    const QString noRight = QStringLiteral("您没有此项权限，请联系管理员！");
    EXPECT_EQ(edit(g, {"0200102"}, {}).result.value(0), noRight);
    EXPECT_EQ(call(XT_Authority1, {texts({QString::number(g), QString::number(adminGroup), "1"}), {}}).result.value(0),
              noRight);
    EXPECT_EQ(codes(g), QStringList({"0100102"}));
    // Clearing a password is refused, another operator's and his own alike (he changes
    // his own with the old one): nothing written, no entry.
    const qsizetype entries = oplog().rows.size();
    for (const qint64 whose : {other, clerk}) {
        Answer a = createBill({"1", "0", "0", QString::number(clerk), QString::number(whose), "x"});
        EXPECT_EQ(a.status, E_FAIL_) << whose;
        EXPECT_TRUE(
            passwords::isHash(acc().scalar("select loginpwd from aa_staff where staffid=?", {whose}).toString()))
            << whose;
    }
    // Nor does a line of his own text reach the log, such as one telling that someone
    // reset a password.
    EXPECT_EQ(createBill({"2", "0", "0", QString::number(clerk), QString::number(clerk),
                          QStringLiteral("【admin】重置了登陆密码")})
                  .status,
              E_FAIL_);
    EXPECT_EQ(oplog().rows.size(), entries);
}

TEST_P(RightsTest, PasswordResetAndLogEntries)
{
    const qint64 ann = addStaff("ann", passwords::hash("a"));
    // An administrator clears ann's password. The entry is the server's: the bound
    // operator and the names on file, whatever operator and text the request carries.
    Answer a =
        createBill({"1", "0", "0", "4242", QString::number(ann), QStringLiteral("【boss】初始化了【bob】的登录密码")});
    EXPECT_EQ(a.status, S_OK_);
    EXPECT_EQ(a.result, QStringList({"", ""}));
    const QVariant pwd = acc().scalar("select loginpwd from aa_staff where staffid=?", {ann});
    EXPECT_FALSE(pwd.isNull());
    EXPECT_EQ(pwd.toString(), "");
    RowPacket log = oplog();
    ASSERT_EQ(log.rows.size(), 1);
    EXPECT_EQ(log.value(0, "logflag").toInt(), 25);
    EXPECT_EQ(log.value(0, "billid").toInt(), 0);
    EXPECT_EQ(log.value(0, "opid").toLongLong(), fx->session().operatorId);
    const QString admin =
        acc().scalar("select name from aa_staff where staffid=?", {fx->session().operatorId}).toString();
    EXPECT_EQ(log.value(0, "opcontent").toString(), QStringLiteral("【%1】初始化了【ann】的登录密码").arg(admin));

    // Modes 2, 3 and any other write nothing: a password's lines are the server's own,
    // and a client's text would put words in the log ("someone reset a password").
    acc().exec("update aa_staff set loginpwd=? where staffid=?", {passwords::hash("a"), ann});
    for (const char *mode : {"2", "3", "7", "-1"}) {
        a = createBill({mode, "0", "0", "1", QString::number(ann), QStringLiteral("【ann】修改了登陆密码")});
        EXPECT_EQ(a.status, E_FAIL_) << mode;
    }
    EXPECT_EQ(oplog().rows.size(), 1);
    EXPECT_TRUE(passwords::isHash(acc().scalar("select loginpwd from aa_staff where staffid=?", {ann}).toString()));

    // His own row (the fixture is on the server machine): the entry names him once.
    const QString me = QString::number(fx->session().operatorId);
    EXPECT_EQ(createBill({"1", "0", "0", me, me, QStringLiteral("【ann】初始化了登录密码")}).status, S_OK_);
    log = oplog();
    ASSERT_EQ(log.rows.size(), 2);
    EXPECT_EQ(log.value(1, "opcontent").toString(), QStringLiteral("【%1】初始化了登录密码").arg(admin));
    acc().exec("delete from xt_oplog where oplogid = (select max(oplogid) from xt_oplog)");

    // A member deleted since the directory listed him: nothing to clear, refused, no entry.
    const qint64 gone = addStaff("gone", passwords::hash("g"));
    acc().exec("delete from aa_staff where staffid=?", {gone});
    a = createBill({"1", "0", "0", "1", QString::number(gone), QStringLiteral("【admin】初始化了【gone】的登录密码")});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(oplog().rows.size(), 1);
    EXPECT_TRUE(fx->errorLogLines().isEmpty());

    // The log entry fails: the cleared password goes back too; code 10009, no message.
    acc().exec("drop table xt_oplog");
    a = createBill({"1", "0", "0", "1", QString::number(ann), "x"});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result, QStringList({"", ""}));
    EXPECT_TRUE(passwords::isHash(acc().scalar("select loginpwd from aa_staff where staffid=?", {ann}).toString()));
    ASSERT_EQ(fx->errorLogLines().size(), 1);
    EXPECT_TRUE(fx->errorLogLines().first().startsWith(QStringLiteral("错误代码：10009")));
}

// The lines of the clearing (kind 0), the rights groups (23) and the passwords (25) are
// written by the calls that do what they tell; a generic change with a line of its
// own under those kinds is refused whole, while its other kinds log as ever.
TEST_P(RightsTest, AGenericChangeWritesNoLineOfTheKindsTheServerKeeps)
{
    const qint64 g = addGroup("G");
    const QString id = QString::number(g);
    const auto rename = [&](const QString &name, int kind) {
        return call(AA_Update1, {texts({"xt_authority", "name='" + name + "'", "authorityid=" + id,
                                        "name='" + name + "'", "authorityid=" + id, "1", QString::number(kind), "1", id,
                                        QStringLiteral("【ann】修改了登陆密码")}),
                                 {}});
    };
    for (const int kind : {0, 23, 25}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(rename("H", kind).status, E_FAIL_);
        EXPECT_EQ(acc().scalar("select name from xt_authority where authorityid=?", {g}).toString(), "G");
        EXPECT_TRUE(oplog().rows.isEmpty());
    }
    EXPECT_EQ(rename("H", 4).status, S_OK_);
    EXPECT_EQ(acc().scalar("select name from xt_authority where authorityid=?", {g}).toString(), "H");
    const RowPacket log = oplog();
    ASSERT_EQ(log.rows.size(), 1);
    EXPECT_EQ(log.value(0, "logflag").toInt(), 4);
}

INSTANTIATE_TEST_SUITE_P(Backends, RightsTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &i) { return vendrel::server::testing::backendName(i.param); });
