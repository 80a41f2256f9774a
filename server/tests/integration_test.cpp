// Where the pieces of the server meet, on both backends: writes of rights rows and of
// the member-portal login that only an administrator's editors make, the portal
// password answered as a mask, saved user statements written by administrators only,
// the office lists' numbered queries, the per-set database login of srvlocal.db, and
// the storage settings of the server.
#include "common/protocol.h"
#include "server/core/localconfig.h"
#include "server/core/membersecret.h"
#include "server/core/session.h"
#include "server/core/storage.h"
#include "server/core/testing/methodtest.h"
#include "server/core/testing/serverfixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>
#include <latch>
#include <thread>
#include <vector>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::ServerFixture;
using vendrel::server::testing::texts;

namespace {

// Sends the server's generic insert, update, delete and query calls to an account database and
// checks the Answer returned, the rows left behind and the lines added to the error log. The
// fixture holds one session: a test changes who is asking by setting its operatorId and
// isAdministrator, and a query leaves its rows in session().queryClt, where the next query
// replaces them. The tests built on this class run once per backend. The member key and storage
// settings tests further down need no account database and are plain TESTs.
class IntegrationTest : public MethodTest {
protected:
    // The row's values are used far from here: name code ZS is what the shared document search
    // looks for, and the mobile number is how the SMS list finds the name 张三. Changing either
    // breaks OfficeListsAnswerTheirRows.
    void prepare() override
    {
        // Staff 2 is an ordinary operator with a mobile number.
        clerk = fx->account().insert(QStringLiteral("insert into aa_staff (tablecode, name, namecode, mobile, loginflag) "
                                                    "values ('0002', '张三', 'ZS', '13800000002', 1)"),
                                     {}, QStringLiteral("staffid"));
    }

    // The Answer carries only the status and, for a paged query, the row count in result[1]; the
    // rows themselves are read from fx->session().queryClt. The condition is the text a client
    // would send, with the aliases (a., b.) of the numbered query.
    Answer query(int paged, int number, const QString &condition)
    {
        return call(AA_Query, {texts({QString::number(paged), "0", QString::number(number), "1", condition}), QVariant()},
                    1);
    }
    // A staff save of the staff editor: the master row and its group memberships.
    Answer staffSave(const QString &code, const QString &group)
    {
        // Both %1 marks take the same code, so staffSave("0101", g) sends the values
        // '0101','员工0101' and the condition tablecode='0101'. One call carries the master row in
        // aa_staff and one detail row in aa_staffauthority, which lets a test see whether a
        // refused detail also holds back the master. On success result[1] is the new staffid.
        return call(AA_MutliTB,
                    {0, 0, texts({"", "", "", "", "", ""}), QVariant(), texts({"0", "0", "1"}),
                     texts({"aa_staff", "tablecode,name", QStringLiteral("'%1','员工%1'").arg(code),
                            QStringLiteral("tablecode='%1'").arg(code), "编号", "staffid"}),
                     texts({}), 1, texts({"aa_staffauthority"}), texts({"1"}),
                     texts({"authorityid", group, "", "", "staffauthorityid"}), texts({"0"}), texts({}), texts({"0"}),
                     texts({}), QVariant()},
                    15);
    }
    // Both fields have to change together: the id decides whose rows a query answers, the flag
    // whether administrator writes are let through. Nothing puts them back by itself, so a test
    // that goes on as administrator resets what it needs.
    void actAsClerk()
    {
        fx->session().operatorId = clerk;
        fx->session().isAdministrator = false;
    }

    // The staffid the database gave the row in prepare(); tests use this and not a fixed number.
    qint64 clerk = 0;
};

TEST_P(IntegrationTest, RightsGroupsMembershipsAndMemberLoginAreWrittenByAdministratorsOnly)
{
    // The key of the built-in administrators' group is looked up, not assumed, and serves below as
    // the target of a delete that must fail. The count helper simply returns the number in the
    // first column.
    const qint64 adminGroup = count("select authorityid from xt_authority where sysflag = 1");

    // As administrator: the rights-group editor's insert, rename and delete.
    Answer a = simple(AA_Insert1, {"xt_authority", "name,namecode", "'维修组','WXZ'", "name='维修组'", "名称", "authorityid"});
    // The error log is printed on failure because the Answer alone does not say why the server
    // turned a call down.
    ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    // After an insert result[1] holds the new row's key as text, ready to be joined into the
    // conditions that follow.
    const QString group = a.result[1];
    // The same request a second time: the condition name='维修组' now finds the row just made, so the
    // insert is refused, and the caption 名称 sent along comes back inside the message as 【名称】.
    a = simple(AA_Insert1, {"xt_authority", "name,namecode", "'维修组','WXZ'", "name='维修组'", "名称", "authorityid"});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result[0], QStringLiteral("【名称】已存在，请重新输入！"));
    a = simple(AA_Update1, {"xt_authority", "name='维修一组',namecode='WXYZ'", "authorityid=" + group, "name='维修一组'",
                            "authorityid=" + group, "0"});
    ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(fx->account().scalar("select name from xt_authority where authorityid=" + group).toString(),
              QStringLiteral("维修一组"));
    // The staff editor's memberships.
    a = staffSave("0101", group);
    ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    // Ties the two halves of the save together: the detail row must carry the staffid made for the
    // master row in the same call, since the request itself could not know it.
    EXPECT_EQ(count("select count(*) from aa_staffauthority where staffid=? and authorityid=" + group, {a.result[1]}), 1);
    // The membership dialog's portal login: the name as given, the password protected.
    a = simple(AA_Update1, {"xt_accountset", "memberuser='会员A',memberpwd='p''w 1'", "accountsetid>0", "accountsetid<0",
                            "accountsetid>0", "0"});
    ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    // Read straight from the table, because a query through the server answers a mask. The request
    // held p''w 1, the SQL spelling of p'w 1, so the check on the revealed text also proves that
    // the doubled quote is undone before the password is sealed and not after.
    const QString storedPwd = fx->account().scalar("select memberpwd from xt_accountset").toString();
    EXPECT_TRUE(membersecret::isProtected(storedPwd)) << storedPwd.toStdString();
    QString revealed;
    EXPECT_TRUE(membersecret::reveal(storedPwd, membersecret::keyOf(fx->home()), &revealed));
    EXPECT_EQ(revealed, QStringLiteral("p'w 1"));
    EXPECT_EQ(fx->account().scalar("select memberuser from xt_accountset").toString(), QStringLiteral("会员A"));

    // What stays refused for an administrator too: the administrators' flag and group,
    // passwords, the portal password in a condition, the groups' right codes (only the
    // rights procedures write them).
    struct Refused {
        int dispid;
        QStringList request;
        // A piece of the expected log line. It pins the rule that stopped the request, so a
        // request refused for some other cause does not pass.
        const char *reason;
    } adminRefused[] = {
        {AA_Update1, {"xt_authority", "sysflag=1", "authorityid=" + group, "authorityid<0", "authorityid=" + group, "0"},
         "column 'sysflag' is kept by the server"},
        {AA_Delete1, {"xt_authority", QStringLiteral("authorityid=%1").arg(adminGroup)}, "system row of xt_authority"},
        {AA_Update1, {"aa_staff", "loginpwd=''", "staffid=1", "staffid<0", "staffid=1", "0"}, "denied column 'loginpwd'"},
        {AA_Update1, {"aa_staff", "checkinginpwd='1'", "staffid=1", "staffid<0", "staffid=1", "0"},
         "denied column 'checkinginpwd'"},
        {AA_Update1, {"xt_accountset", "memberuser='x'", "accountsetid>0", "accountsetid<0", "memberpwd='p''w 1'", "0"},
         "denied column 'memberpwd'"},
        {AA_Insert1, {"xt_authoritydetail", "authorityid,tablecode", group + ",'0101001'", "", "", "authoritydetailid"},
         "table 'xt_authoritydetail' is not written by generic methods"},
    };
    // Every refusal must add exactly one log line. Counting before and after keeps lines.last()
    // from being a leftover of the request before.
    for (const Refused &r : adminRefused) {
        const int before = int(fx->errorLogLines().size());
        EXPECT_EQ(simple(r.dispid, r.request).status, E_FAIL_) << r.request.join('|').toStdString();
        const QStringList lines = fx->errorLogLines();
        ASSERT_EQ(lines.size(), before + 1) << r.request.join('|').toStdString();
        EXPECT_TRUE(lines.last().contains(QString::fromLatin1(r.reason))) << lines.last().toStdString();
    }
    // The refusals are also checked by their effect: still one system group, so neither the
    // sysflag update nor the delete got through, and no right codes were added.
    EXPECT_EQ(count("select count(*) from xt_authority where sysflag = 1"), 1);
    EXPECT_EQ(count("select count(*) from xt_authoritydetail"), 0);

    // An ordinary operator is refused every one of the editors' writes; nothing changes.
    actAsClerk();
    // No reason is kept per request here, as all of these must be stopped by the same kind of
    // rule, recognised by "may not" in the log line.
    struct Clerk {
        int dispid;
        QStringList request;
    } clerkRefused[] = {
        {AA_Insert1, {"xt_authority", "name,namecode", "'销售组','XSZ'", "name='销售组'", "名称", "authorityid"}},
        {AA_Update1, {"xt_authority", "name='改名'", "authorityid=" + group, "authorityid<0", "authorityid=" + group, "0"}},
        {AA_Delete1, {"xt_authority", "authorityid=" + group}},
        {AA_Update1, {"xt_accountset", "memberuser='x',memberpwd='y'", "accountsetid>0", "accountsetid<0", "accountsetid>0", "0"}},
        {AA_Update1, {"xt_accountset", "memberuser='x'", "accountsetid>0", "accountsetid<0", "accountsetid>0", "0"}},
    };
    for (const Clerk &r : clerkRefused) {
        const int before = int(fx->errorLogLines().size());
        EXPECT_EQ(simple(r.dispid, r.request).status, E_FAIL_) << r.request.join('|').toStdString();
        const QStringList lines = fx->errorLogLines();
        ASSERT_EQ(lines.size(), before + 1) << r.request.join('|').toStdString();
        EXPECT_TRUE(lines.last().contains(QStringLiteral("may not"))) << lines.last().toStdString();
    }
    // The clerk's staff save fails because of its membership row, and the check after it shows
    // that the master row 0102 is not left behind either: the call is written as a whole or not at
    // all.
    a = staffSave("0102", group);
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(count("select count(*) from aa_staff where tablecode='0102'"), 0);
    // Two groups remain, the built-in one and the renamed 维修一组. The clerk's insert would have made
    // it three, his delete one.
    EXPECT_EQ(count("select count(*) from xt_authority"), 2);
    EXPECT_EQ(fx->account().scalar("select name from xt_authority where authorityid=" + group).toString(),
              QStringLiteral("维修一组"));
    EXPECT_EQ(fx->account().scalar("select memberuser from xt_accountset").toString(), QStringLiteral("会员A"));
    // The other settings are the administrators' too.
    EXPECT_EQ(simple(AA_Update1, {"xt_accountset", "hidezerostock=1", "accountsetid>0", "accountsetid<0", "accountsetid>0", "0"})
                  .status,
              E_FAIL_);

    // Back as administrator, the group goes.
    fx->session().isAdministrator = true;
    // Only the flag was put back; operatorId is still the clerk's. The delete succeeding shows
    // that this write is decided by the flag and not by the id.
    EXPECT_EQ(simple(AA_Delete1, {"xt_authority", "authorityid=" + group}).status, S_OK_);
    EXPECT_EQ(count("select count(*) from xt_authority"), 1);
}

TEST_P(IntegrationTest, MemberPasswordIsAnsweredAsAMask)
{
    // The values are put in by direct SQL, so the password stands unsealed in the table. The mask
    // must cover that form too, and an empty password must stay visibly empty so that a client can
    // tell "none" from "set".
    for (const char *stored : {"", "p'w 1"}) {
        fx->account().exec("update xt_accountset set memberuser = '会员A', memberpwd = ?", {QString::fromUtf8(stored)});
        // Two numbered queries answer this column, and both have to mask it.
        for (int number : {107, 133}) {
            ASSERT_EQ(query(0, number, QString()).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
            const RowPacket &rows = fx->session().queryClt;
            ASSERT_EQ(rows.rows.size(), 1);
            EXPECT_EQ(rows.value(0, QStringLiteral("memberuser")).toString(), QStringLiteral("会员A"));
            // *stored is the first character, zero for the empty string. The mask has six stars
            // while the password p'w 1 has five characters, so its length gives nothing away.
            EXPECT_EQ(rows.value(0, QStringLiteral("memberpwd")).toString(),
                      *stored ? QStringLiteral("******") : QString())
                << number;
        }
    }
    // A null column must come out like an empty one and not as a mask. QString's == treats null
    // and empty strings as equal, so the comparison covers both forms.
    fx->account().exec("update xt_accountset set memberpwd = null");
    ASSERT_EQ(query(0, 133, QString()).status, S_OK_);
    EXPECT_EQ(fx->session().queryClt.value(0, QStringLiteral("memberpwd")).toString(), QString());
}

// The membership dialog's name and password are kept within the dialog's 50 and 20
// bytes (a Chinese character two), the password only protected; nothing of it reaches
// the error log.
TEST_P(IntegrationTest, MemberPasswordIsStoredProtectedAndWithinItsLimit)
{
    // The key belongs to the server's home folder. Reading it here by the same function lets the
    // test open what the server sealed.
    const QByteArray key = membersecret::keyOf(fx->home());
    // The byte limits count a Chinese character as two, whatever its UTF-8 length: ten of them
    // fill the password's 20 bytes, which in UTF-8 would be 30.
    const QString twenty = QString(10, QChar(0x5BC6)); // 密 ten times: 20 bytes
    const QString fifty = QString(25, QChar(0x4F1A));  // 会 25 times: 50 bytes
    const QString kNameTooLong = QStringLiteral("会员名太长，请重新输入！");
    const QString kPasswordTooLong = QStringLiteral("密码太长，请重新输入！");
    struct Case {
        // The accepted cases sit exactly on the limits, the refused ones one byte above: 50 and 51
        // for the name, 20 and 21 for the password. Where both are too long the name is the one
        // reported, which fixes the order of the two checks.
        QString name, password;
        QString refusal; // empty: saved
    } cases[] = {
        {QStringLiteral("会员A"), QStringLiteral("p w&%#'"), {}},
        {fifty, twenty, {}},
        {QString(50, QLatin1Char('m')), QStringLiteral("12345678901234567890"), {}},
        {QStringLiteral("会员A"), twenty + QStringLiteral("a"), kPasswordTooLong},
        {QStringLiteral("会员A"), QStringLiteral("123456789012345678901"), kPasswordTooLong},
        {fifty + QStringLiteral("m"), QStringLiteral("pw"), kNameTooLong},
        {fifty + QStringLiteral("m"), twenty + QStringLiteral("a"), kNameTooLong},
    };
    for (const Case &c : cases) {
        // Known values are set before every case. A refused save must leave both of them, so a
        // name written before the password was checked would show up as something other than old.
        fx->account().exec("update xt_accountset set memberuser = 'old', memberpwd = 'before'");
        // The password travels inside an SQL literal, so its quotes are doubled for the request: p
        // w&%#' is sent as p w&%#''. The comparisons below use the undoubled text.
        QString quoted = c.password;
        quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
        const Answer a = simple(AA_Update1, {"xt_accountset", "memberuser='" + c.name + "',memberpwd='" + quoted + "'",
                                             "accountsetid>0", "accountsetid<0", "accountsetid>0", "0"});
        const QString stored = fx->account().scalar("select memberpwd from xt_accountset").toString();
        const QString storedName = fx->account().scalar("select memberuser from xt_accountset").toString();
        if (!c.refusal.isEmpty()) {
            EXPECT_EQ(a.status, E_FAIL_) << c.name.toStdString() << " " << c.password.toStdString();
            EXPECT_EQ(a.result[0], c.refusal);
            EXPECT_EQ(stored, QStringLiteral("before"));
            EXPECT_EQ(storedName, QStringLiteral("old"));
            continue;
        }
        EXPECT_EQ(storedName, c.name);
        ASSERT_EQ(a.status, S_OK_) << c.password.toStdString() << fx->errorLogLines().join('\n').toStdString();
        EXPECT_TRUE(membersecret::isProtected(stored)) << stored.toStdString();
        // Catches a form that only puts a mark in front of the clear text: isProtected alone would
        // accept that.
        EXPECT_FALSE(stored.contains(c.password));
        QString plain;
        EXPECT_TRUE(membersecret::reveal(stored, key, &plain));
        EXPECT_EQ(plain, c.password);
        // Sealed afresh each time, and with another key it does not open.
        EXPECT_NE(membersecret::protect(c.password, key), stored);
        EXPECT_FALSE(membersecret::reveal(stored, QByteArray(key.size(), '\0'), &plain));
    }
    // An empty password is none; a value of older data reads as it is.
    ASSERT_EQ(
        simple(AA_Update1, {"xt_accountset", "memberpwd=''", "accountsetid>0", "accountsetid<0", "accountsetid>0", "0"})
            .status,
        S_OK_);
    // Clearing the password must store nothing at all. A sealed empty text would look like a set
    // password and be answered with the mask.
    EXPECT_EQ(fx->account().scalar("select memberpwd from xt_accountset").toString(), QString());
    // A password older data kept in clear reads as it is, and is sealed at the next save
    // of the name; a sealed one stays as it was.
    QString plain;
    // Text without the protection mark is handed back unchanged and counts as success, so callers
    // of reveal need not know which form a row holds.
    EXPECT_TRUE(membersecret::reveal(QStringLiteral("old one"), key, &plain));
    EXPECT_EQ(plain, QStringLiteral("old one"));
    fx->account().exec("update xt_accountset set memberpwd = 'old one'");
    // Two saves of the name alone. The first finds old one in clear and must seal it; the second
    // finds it sealed and must leave it.
    for (const char *name : {"会员B", "会员C"}) {
        const QString before = fx->account().scalar("select memberpwd from xt_accountset").toString();
        ASSERT_EQ(simple(AA_Update1, {"xt_accountset", QStringLiteral("memberuser='%1'").arg(QString::fromUtf8(name)),
                                      "accountsetid>0", "accountsetid<0", "accountsetid>0", "0"})
                      .status,
                  S_OK_);
        const QString sealed = fx->account().scalar("select memberpwd from xt_accountset").toString();
        EXPECT_TRUE(membersecret::isProtected(sealed));
        // Skipped in the first round, where the text before was in clear. In the second the stored
        // text must match character for character: sealing again would give a different text, and
        // sealing the sealed text would no longer open to old one in one step.
        if (membersecret::isProtected(before))
            EXPECT_EQ(sealed, before);
        EXPECT_TRUE(membersecret::reveal(sealed, key, &plain));
        EXPECT_EQ(plain, QStringLiteral("old one"));
    }
    // Looks through the whole log for parts of the passwords used above. The refused saves matter
    // most here, since a refusal that quoted its request would write the password out.
    for (const QString &line : fx->errorLogLines())
        EXPECT_FALSE(line.contains(QStringLiteral("p w&")) || line.contains(twenty)) << line.toStdString();
}

// The member key is made on first use, and two settings saves of two account sets may
// come to that at once on two workers. Each seals a password with the key it got: a key
// made twice, the second file in the place of the first, leaves the password sealed with
// the first unreadable for ever. Every caller gets the one key that stays in the file.
TEST(MemberKey, CallersMakingTheKeyAtOnceAllGetTheOneKeptInTheFile)
{
    constexpr int kCallers = 8;
    // The race exists only while the folder has no key file, so every round starts with a new
    // empty home. Twenty rounds give the threads more chances to overlap.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        // Sized before the threads start and never resized, so each thread can write its own slot
        // without a lock.
        std::vector<QByteArray> keys(kCallers);
        std::latch go(kCallers);
        std::vector<std::thread> callers;
        for (int i = 0; i < kCallers; ++i)
            callers.emplace_back([&, i] {
                // Holds every thread until the eighth has arrived, then lets all go together.
                // Without it the first thread could have made the file before the last one was
                // even started.
                go.arrive_and_wait();
                keys[size_t(i)] = membersecret::keyOf(home.path());
            });
        // The keys may be read only after all threads have ended; join also makes their writes
        // visible to this thread.
        for (std::thread &t : callers)
            t.join();
        // The file is the measure, not the first caller's answer: all callers could agree on a key
        // and still be wrong if another one was left on disk for the next start.
        QFile f(QDir(home.path()).filePath(QStringLiteral("member.key")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray kept = f.readAll();
        // Compared as hex so that a failure prints something readable and not raw bytes.
        for (const QByteArray &k : keys)
            EXPECT_EQ(k.toHex(), kept.toHex());
        // Nothing else of the making stays in the folder.
        EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("member.key")});
    }
}

TEST_P(IntegrationTest, SavedStatementsAreWrittenOnlyWithTheirRights)
{
    Answer a = simple(AA_Insert1, {"oa_myquery", "name,namecode,mysql", "'月销售','YXS','select name from aa_goods'",
                                   "name='月销售'", "名称", "myqueryid"});
    ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    // The statement's key goes into the conditions of the updates and deletes below, including
    // those that must be refused.
    const QString id = a.result[1];
    EXPECT_EQ(simple(AA_Update1, {"oa_myquery", "mysql='select name from aa_store'", "myqueryid=" + id, "myqueryid<0",
                                  "myqueryid=" + id, "0"})
                  .status,
              S_OK_);

    actAsClerk();
    // The requests stand in the order of methods: writes[0] is an insert, [1] an update, [2] a
    // delete. The loops below pair the two lists by index, so they must be reordered together.
    const QList<QStringList> writes = {
        {"oa_myquery", "name,mysql", "'改','select 1'", "", "", "myqueryid"},
        {"oa_myquery", "mysql='select loginpwd from aa_staff'", "myqueryid=" + id, "myqueryid<0", "myqueryid=" + id, "0"},
        {"oa_myquery", "myqueryid=" + id},
    };
    const int methods[] = {AA_Insert1, AA_Update1, AA_Delete1};
    const QString noRight = QStringLiteral("您没有此项权限，请联系管理员！");
    const QString texts[] = {noRight, noRight, noRight};
    // A missing right is answered with a message for the user and also leaves one line in the
    // error log. A statement refused for its length or content, as in the tests further down,
    // leaves none.
    for (int i = 0; i < 3; ++i) {
        const int before = int(fx->errorLogLines().size());
        a = simple(methods[i], writes[i]);
        EXPECT_EQ(a.status, E_FAIL_) << i;
        EXPECT_EQ(a.result[0], texts[i]) << i;
        EXPECT_EQ(fx->errorLogLines().size(), before + 1) << i;
    }
    // The count shows that neither the insert nor the delete happened, the text that the update
    // did not: it is still the administrator's own change to aa_store.
    EXPECT_EQ(count("select count(*) from oa_myquery"), 1);
    EXPECT_EQ(fx->account().scalar("select mysql from oa_myquery").toString(), QStringLiteral("select name from aa_store"));
    // Reading the list stays open to everyone.
    ASSERT_EQ(query(0, 211, " a.myqueryid=" + id).status, S_OK_);
    ASSERT_EQ(fx->session().queryClt.rows.size(), 1);
    EXPECT_EQ(fx->session().queryClt.value(0, QStringLiteral("name")).toString(), QStringLiteral("月销售"));

    // Each of 新增, 修改 and 删除 with its own right, and that right alone.
    const char *codes[] = {"2403003", "2403004", "2403005"};
    // These requests are acceptable in content as well, unlike writes, whose select 1 and loginpwd
    // statements would be refused even with the right. A failure in the loop below therefore
    // points at the right and not at the statement.
    const QList<QStringList> own = {
        {"oa_myquery", "name,namecode,mysql", "'周销售','ZXS','select name from aa_store'", "name='周销售'", "方案名称",
         "myqueryid"},
        {"oa_myquery", "mysql='select name from aa_goods'", "myqueryid=" + id, "myqueryid<0", "myqueryid=" + id, "0"},
        {"oa_myquery", "myqueryid=" + id},
    };
    // Nine calls, three of which may succeed: in round i the operator holds right i and only
    // method i goes through. The order matters: round 0 adds 周销售, round 1 changes the first
    // statement and round 2 deletes it, so the row must still be there until the last round.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(codes[i]);
        actAs(operatorWith({QString::fromLatin1(codes[i])}));
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(simple(methods[j], j == i ? own[j] : writes[j]).status, j == i ? S_OK_ : E_FAIL_) << j;
    }
    // One row with this name and one row in all: 周销售 was added once and 月销售 is gone.
    EXPECT_EQ(count("select count(*) from oa_myquery where name = '周销售'"), 1);
    EXPECT_EQ(count("select count(*) from oa_myquery"), 1);

    // The operator stays the last one made, who holds only the right to delete. The flag is set on
    // top of it to clean up as administrator.
    fx->session().isAdministrator = true;
    EXPECT_EQ(simple(AA_Delete1, {"oa_myquery", "name='周销售'"}).status, S_OK_);
    EXPECT_EQ(count("select count(*) from oa_myquery"), 0);
}

// A saved statement as the editor checks it, checked again by the server for whoever
// writes it: a name and a statement, the name within 50 bytes and the SQL within 2000
// (a Chinese character counts two); nothing written, no log line.
TEST_P(IntegrationTest, SavedStatementsKeepTheirNameAndSqlWithinTheirLimits)
{
    // The operator holds the rights to add and change, so every refusal below comes from the text
    // and not from a missing right.
    actAs(operatorWith({"2403003", "2403004"}));
    // At two bytes a character the first name is exactly 50 bytes, the second 52.
    const QString name25 = QString(25, QChar(0x65B9)), name26 = QString(26, QChar(0x65B9));
    // A statement of 2000 bytes: 41 of ASCII around 979 Chinese characters and one letter.
    const QString sql1000 = QStringLiteral("select name from aa_staff where name = '") + QString(979, QChar(0x8868)) +
                            QStringLiteral("x'"),
                  sql1001 = sql1000 + QStringLiteral(" ");
    // Doubles the quotes for the SQL literal. The parameter is a copy, so the caller's string
    // stays as it was. The limit counts the statement and not its literal: sql1000 holds two
    // quotes, so 2000 bytes travel as 2002 and must still be accepted.
    const auto quoted = [](QString sql) { return sql.replace(QLatin1Char('\''), QStringLiteral("''")); };
    const auto insert = [&](const QString &name, const QString &sql) {
        return simple(AA_Insert1, {"oa_myquery", "name,namecode,mysql", "'" + name + "','','" + quoted(sql) + "'",
                                   "name='" + name + "'", "方案名称", "myqueryid"});
    };
    // Each row breaks one rule only, so the message tells which check answered. The captions
    // matter: 方案名称 in the name's messages is the caption sent with the insert.
    const struct {
        QString name, sql, refusal;
    } refused[] = {
        {name26, "select 1", "方案名称太长，请重新输入！"},
        {"长", sql1001, "SQL语句太长，请重新输入！"},
        {"", "select 1", "方案名称不能为空！"},
        {"空", "", "SQL语句不能为空！"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.refusal.toStdString());
        // Counted anew for every case. These are ordinary typing mistakes, answered to the user
        // without a log line.
        const int lines = int(fx->errorLogLines().size());
        const Answer a = insert(c.name, c.sql);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result[0], c.refusal);
        EXPECT_EQ(fx->errorLogLines().size(), lines);
    }
    EXPECT_EQ(count("select count(*) from oa_myquery"), 0);

    // Both values exactly at their limits, 50 and 2000 bytes, must be saved. This is the
    // counterpart of the refusals above, which would also pass if everything were refused.
    const Answer a = insert(name25, sql1000);
    ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    // The same limit on the way of a change: one blank more makes 2001 bytes. The refused update
    // must leave the 2000 byte statement whole, neither cut nor replaced.
    const Answer longer =
        simple(AA_Update1, {"oa_myquery", "mysql='" + quoted(sql1001) + "'", "myqueryid=" + a.result[1], "myqueryid<0",
                            "myqueryid=" + a.result[1], "0"});
    EXPECT_EQ(longer.status, E_FAIL_);
    EXPECT_EQ(longer.result[0], "SQL语句太长，请重新输入！");
    EXPECT_EQ(fx->account().scalar("select mysql from oa_myquery").toString(), sql1000);
}

// A statement that could never run is refused as it is saved, added or changed, with the
// editor's message and no log line, nothing written: a write, a second statement, what
// the deny list hides, the database's own catalogue, files and other databases. A
// change of the name alone keeps a statement saved before as it stands.
TEST_P(IntegrationTest, SavedStatementsThatCouldNeverRunAreRefusedAsTheyAreSaved)
{
    actAs(operatorWith({"2403003", "2403004"}));
    const QString refusal = QStringLiteral("SQL语句有误，只能保存查询业务数据的SELECT语句，请重新输入！");
    const auto quoted = [](QString sql) { return sql.replace(QLatin1Char('\''), QStringLiteral("''")); };
    // One good statement is saved first, to have a row on which the updates below can be tried and
    // whose text must survive them.
    Answer a = simple(AA_Insert1, {"oa_myquery", "name,namecode,mysql", "'可用','KY','select name from aa_store'",
                                   "name='可用'", "方案名称", "myqueryid"});
    ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    const QString id = a.result[1];
    // Grouped by what must be caught: writes, a second statement after a semicolon, hidden columns
    // and tables, the catalogues of both databases, a schema prefix, commands that are no query,
    // and functions reaching files or other databases. The last, select 1, is harmless but reads
    // no table and so queries no business data. The list is the same on both backends, so a
    // PostgreSQL form is refused on SQLite too.
    const char *refused[] = {
        "delete from aa_staff",
        "update aa_staff set name = 'x'",
        "select name from aa_staff; delete from aa_staff",
        "select loginpwd from aa_staff",
        "select name from xt_authority",
        "select name from sqlite_master",
        "select relname from pg_catalog.pg_class",
        "select name from main.aa_staff",
        "attach database 'x.db' as y",
        "pragma table_info(aa_staff)",
        "select name from aa_staff where load_extension('x') is null",
        "select pg_read_file('/etc/passwd') from aa_staff",
        "select name from aa_staff where exists (select 1 from dblink('dbname=x', 'select 1'))",
        "copy aa_staff to '/tmp/x'",
        "set role postgres",
        "select 1",
    };
    // Each statement is tried both as a new row and as a change of the good one, because the two
    // methods take the text from different places of the request. Both must give the same message.
    for (const char *sql : refused) {
        SCOPED_TRACE(sql);
        const int lines = int(fx->errorLogLines().size());
        a = simple(AA_Insert1,
                   {"oa_myquery", "name,namecode,mysql", "'坏','H','" + quoted(QString::fromUtf8(sql)) + "'",
                    "name='坏'", "方案名称", "myqueryid"});
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result[0], refusal);
        a = simple(AA_Update1, {"oa_myquery", "mysql='" + quoted(QString::fromUtf8(sql)) + "'", "myqueryid=" + id,
                                "myqueryid<0", "myqueryid=" + id, "0"});
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result[0], refusal);
        // Checked once after both attempts: neither the insert nor the update may have added a
        // line.
        EXPECT_EQ(fx->errorLogLines().size(), lines);
    }
    EXPECT_EQ(count("select count(*) from oa_myquery"), 1);
    EXPECT_EQ(fx->account().scalar("select mysql from oa_myquery").toString(),
              QStringLiteral("select name from aa_store"));

    // A statement kept from before that no longer runs is renamed as it stands.
    fx->account().exec("update oa_myquery set mysql = 'select nosuchcolumn from aa_store'");
    // The request names no mysql column, so the stored statement is not checked. If a rename
    // checked it, a row like this one, whose column does not exist, could no longer be renamed.
    a = simple(AA_Update1,
               {"oa_myquery", "name='改名',namecode='GM'", "myqueryid=" + id, "name='改名'", "myqueryid=" + id, "0"});
    EXPECT_EQ(a.status, S_OK_) << a.result[0].toStdString();
    EXPECT_EQ(fx->account().scalar("select name from oa_myquery").toString(), QStringLiteral("改名"));
}

TEST_P(IntegrationTest, OfficeListsAnswerTheirRows)
{
    auto &db = fx->account();
    // The lists' "today" and "this month" read the server's clock, set here.
    const QDateTime at(QDate(2025, 6, 15), QTime(9, 15, 7));
    // Set before any row is dated or any list is read. With the machine's own clock, a run over
    // midnight or over a month's end would lose the rows of "today".
    fx->clock().set(at);
    // Every row below is dated with this one moment, so it falls both in today and in this month.
    const QString now = at.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // A third person is needed so that one notice, from the clerk to 王五, does not concern the
    // administrator at all and must never appear in his list.
    const QString other = QString::number(
        db.insert("insert into aa_staff (tablecode, name) values ('0003', '王五')", {}, QStringLiteral("staffid")));
    const QString me = QString::number(1), clerkId = QString::number(clerk);
    // Notices: each send leaves the receiver's copy (flag 1) and the sender's (flag 0).
    auto notice = [&](const QString &from, const QString &to, const QString &title) {
        // One notice makes two rows, so the three sends below give six. The administrator owns two
        // of them: the receiver's copy of 给管理员 and the sender's copy of 给张三.
        for (int flag : {0, 1})
            db.exec("insert into oa_notice (flag, senderid, recerid, title, content, senddate) values (?, ?, ?, ?, '', ?)",
                    {flag, from, to, title, now});
    };
    notice(clerkId, me, QStringLiteral("给管理员"));
    notice(me, clerkId, QStringLiteral("给张三"));
    notice(clerkId, other, QStringLiteral("给王五"));

    // The case asking for the receiver 王五 expects nothing although such a row exists: the
    // condition sent by the client can narrow the operator's own rows but not widen them.
    struct Case {
        int number;
        QString condition;
        QStringList titles; // values of the column below, in order
        const char *column;
    } cases[] = {
        // The operator's own copies only, whatever the condition.
        {117, QString(), {"给张三", "给管理员"}, "title"},
        {117, " (a.flag=1 and a.recerid=" + me + " and convert(varchar(20),a.senddate,23)=convert(varchar(20),getdate(),23))",
         {"给管理员"}, "title"},
        {117, " (a.flag=0 and a.senderid=" + me + " and Month(a.senddate)=Month(getdate()))", {"给张三"}, "title"},
        {117, " (a.flag=1 and a.recerid=" + other + ")", {}, "title"},
        {117, " (a.flag=1 and a.recerid=" + me + ")", {"张三"}, "by_sender"},
    };
    for (const Case &c : cases) {
        // Asked as a paged query, because only then is the row count in result[1] checked below.
        const Answer a = query(1, c.number, c.condition);
        ASSERT_EQ(a.status, S_OK_) << c.condition.toStdString() << fx->errorLogLines().join('\n').toStdString();
        const RowPacket &rows = fx->session().queryClt;
        QStringList got;
        for (int i = 0; i < rows.rows.size(); ++i)
            got << rows.value(i, QString::fromLatin1(c.column)).toString();
        // All notices carry the same date, so their order is not fixed by it. Titles are therefore
        // sorted on both sides; the sender column is compared in the order it came.
        if (QString::fromLatin1(c.column) == QLatin1String("title"))
            got.sort();
        QStringList want = c.titles;
        want.sort();
        EXPECT_EQ(got, QString::fromLatin1(c.column) == QLatin1String("title") ? want : c.titles)
            << c.condition.toStdString();
        // The count must follow the same restriction as the rows, otherwise it would tell how many
        // notices of other people match.
        EXPECT_EQ(a.result[1], QString::number(c.titles.size())) << c.condition.toStdString();
    }
    // The clerk sees his own two copies, not the administrator's.
    actAsClerk();
    ASSERT_EQ(query(1, 117, QString()).status, S_OK_);
    // The clerk owns three copies: the sender's of 给管理员 and 给王五 and the receiver's of 给张三.
    EXPECT_EQ(fx->session().queryClt.rows.size(), 3);
    // The receiver's copy of 给管理员 exists and matches this condition, yet it belongs to the
    // administrator. The clerk wrote the notice but owns only the copy with flag 0.
    ASSERT_EQ(query(1, 117, " (a.flag=1 and a.recerid=" + me + ")").status, S_OK_);
    EXPECT_TRUE(fx->session().queryClt.rows.isEmpty());
    // Both fields are put back, as the SMS list below is asked for opid=1 and the rest of the test
    // is to run as administrator.
    fx->session().operatorId = 1;
    fx->session().isAdministrator = true;

    // Shared documents with the uploader's name, searched as the list searches.
    db.exec("insert into oa_sharedoc (opid, opdate, filename, filetype, filesize, sharename, shareuser, remark) "
            "values (?, ?, 'A.DOC', '.DOC', '1K', '制度', '', '')",
            {clerk, now});
    // Uploaded by staff 1 and without ZS in any searched field, so the search below must leave it
    // out. Its remark and shareuser are null, which like simply does not match.
    db.exec("insert into oa_sharedoc (opid, opdate, filename, sharename) values (1, ?, 'B.XLS', '报表')", {now});
    // ZS stands in none of the document's own fields. Only the uploader's name code holds it, so
    // finding A.DOC proves that the staff row is joined and searched.
    const QString t = QStringLiteral("ZS");
    ASSERT_EQ(query(1, 128,
                    " (a.filename like '%" + t + "%' or a.shareuser like '%" + t + "%' or a.sharename like '%" + t +
                        "%' or a.remark like '%" + t + "%' or b.name like '%" + t + "%' or b.namecode like '%" + t + "%')")
                  .status,
              S_OK_)
        << fx->errorLogLines().join('\n').toStdString();
    ASSERT_EQ(fx->session().queryClt.rows.size(), 1);
    EXPECT_EQ(fx->session().queryClt.value(0, QStringLiteral("by_op")).toString(), QStringLiteral("张三"));
    EXPECT_EQ(fx->session().queryClt.value(0, QStringLiteral("filename")).toString(), QStringLiteral("A.DOC"));

    // The SMS queue: outbox of today (as the window opens), inbox, names behind numbers.
    db.exec("insert into aa_company (name, mobile) values ('李四', '13900000009')");
    // The three messages differ in state, type and number: one waiting, to a number of a company;
    // one received, from the clerk's mobile and with no operator; one failed, to a number nobody
    // has. Every check below is meant to pick exactly one of them.
    db.exec("insert into oa_sms (mobile, content, billstate, billtype, opid, createdate) values ('13900000009', '你好', 0, 0, 1, ?)",
            {now});
    db.exec("insert into oa_sms (mobile, content, billstate, billtype, opid, createdate, recdate) "
            "values ('13800000002', '收到', 3, 1, null, ?, ?)",
            {now, now});
    db.exec("insert into oa_sms (mobile, content, billstate, billtype, opid, createdate) values ('100', '失败', 2, 0, ?, ?)",
            {clerk, now});
    // Here opid stands without the alias, as the client sends it, and must still be accepted. The
    // failed message belongs to the clerk and the received one has no operator, so only the
    // waiting one is left.
    ASSERT_EQ(query(1, 161, " (opid=1  and convert(varchar(20),a.createdate,23)=convert(varchar(20),getdate(),23))").status,
              S_OK_)
        << fx->errorLogLines().join('\n').toStdString();
    {
        const RowPacket &rows = fx->session().queryClt;
        ASSERT_EQ(rows.rows.size(), 1);
        EXPECT_EQ(rows.value(0, QStringLiteral("by_mobilename")).toString(), QStringLiteral("李四"));
        EXPECT_EQ(rows.value(0, QStringLiteral("by_billstate")).toString(), QStringLiteral("待发送"));
        EXPECT_EQ(rows.value(0, QStringLiteral("by_op")).toString(), QStringLiteral("系统管理员"));
    }
    // Only the received message has a recdate; the date test must work on that column as it does
    // on createdate.
    ASSERT_EQ(query(1, 161, " (a.billstate=3 and Month(a.recdate)=Month(getdate()))").status, S_OK_);
    {
        const RowPacket &rows = fx->session().queryClt;
        ASSERT_EQ(rows.rows.size(), 1);
        EXPECT_EQ(rows.value(0, QStringLiteral("by_mobilename")).toString(), QStringLiteral("张三"));
        EXPECT_EQ(rows.value(0, QStringLiteral("by_billstate")).toString(), QStringLiteral("已接收"));
        EXPECT_EQ(rows.value(0, QStringLiteral("by_billtype")).toString(), QStringLiteral("短信网关"));
    }
    // Neither of the two long numbers contains 100, so only the failed message matches.
    ASSERT_EQ(query(0, 161, " (a.mobile like '%100%' or a.content like '%100%') ").status, S_OK_);
    ASSERT_EQ(fx->session().queryClt.rows.size(), 1);
    // A number that belongs to neither a company nor a staff member must keep its message in the
    // list with an empty name, and not drop the row.
    EXPECT_EQ(fx->session().queryClt.value(0, QStringLiteral("by_mobilename")).toString(), QString());
    EXPECT_EQ(fx->session().queryClt.value(0, QStringLiteral("by_billstate")).toString(), QStringLiteral("发送失败"));
}

TEST_P(IntegrationTest, AccountSetsUseTheirOwnLoginFromTheSettingsFile)
{
    const QString accountDb = fx->accountDbName();
    // Taken before the login is saved, as the measure for what may change and what has to stay.
    const db::ConnectionSettings before = fx->app().databaseSettings(accountDb);
    const db::ConnectionSettings system = fx->app().databaseSettings(fx->app().options().systemDbName);
    // Roles belong to the whole PostgreSQL server and not to one database, so a fixed name would
    // collide between runs. The name is a letter prefix with ten lower case hex digits, which
    // needs no quoting in the statements below.
    const QString role = QStringLiteral("vset_") + QUuid::createUuid().toString(QUuid::Id128).left(10);
    const bool pg = GetParam() == db::Backend::PostgreSQL;
    if (pg) {
        // Opened with the server's own login, since the set's login does not exist yet and could
        // not create itself.
        auto server = db::Connection::open(fx->app().options().dbServer, db::uniqueConnectionName(QStringLiteral("itrole")));
        server->exec(QStringLiteral("create role %1 login password 'set pw'").arg(role));
    }
    {
        LocalConfig local(fx->home());
        local.saveAccountLogin(accountDb, {role, QStringLiteral("set pw")});
        // A login is saved for the system database as well, on purpose: the check below shows that
        // this row is ignored.
        local.saveAccountLogin(fx->app().options().systemDbName, {role, QStringLiteral("set pw")});
    }
    const db::ConnectionSettings after = fx->app().databaseSettings(accountDb);
    // The system database keeps the server login; SQLite sets have no login at all.
    EXPECT_EQ(fx->app().databaseSettings(fx->app().options().systemDbName).user, system.user);
    // On SQLite the saved login must change nothing. The test ends here, before the part that
    // connects and drops the role, because no role was made.
    if (!pg) {
        EXPECT_EQ(after.path, before.path);
        EXPECT_EQ(after.user, before.user);
        return;
    }
    EXPECT_EQ(after.user, role);
    EXPECT_EQ(after.password, QStringLiteral("set pw"));
    // Only the login is replaced; the set still points at the same database.
    EXPECT_EQ(after.database, before.database);
    {
        // Opens a real connection with the settings and asks the server who is connected, which
        // also proves that a password with a blank in it arrives whole.
        auto c = db::Connection::open(after, db::uniqueConnectionName(QStringLiteral("itset")));
        EXPECT_EQ(c->scalar(QStringLiteral("select current_user")).toString(), role);
    }
    // Without the row the server login serves again.
    LocalConfig(fx->home()).removeAccountLogin(accountDb);
    // Asked of the same running server: removing the row takes effect at the next call without a
    // restart.
    EXPECT_EQ(fx->app().databaseSettings(accountDb).user, before.user);
    auto server = db::Connection::open(fx->app().options().dbServer, db::uniqueConnectionName(QStringLiteral("itrole2")));
    // The role lives in the server and would outlast the test's databases, so it is removed by
    // hand.
    server->exec(QStringLiteral("drop role %1").arg(role));
}

// Runs each TEST_P of the class once on SQLite and once on PostgreSQL, with the backend's name at
// the end of the test's name.
INSTANTIATE_TEST_SUITE_P(Backends, IntegrationTest,
                         ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

// ------------------------------------------------------------------ storage settings

class StorageEnv {
public:
    // A null pointer means "not set" and removes the variable, so a value from the shell that
    // started the tests cannot leak into a case that expects none.
    StorageEnv(const char *root, const char *max)
    {
        set("VENDREL_STORAGE_ROOT", root);
        set("VENDREL_STORAGE_MAX_BYTES", max);
    }
    // The environment belongs to the whole process. Clearing both variables here keeps one case
    // from deciding the next, also when a check ends the test early.
    ~StorageEnv()
    {
        qunsetenv("VENDREL_STORAGE_ROOT");
        qunsetenv("VENDREL_STORAGE_MAX_BYTES");
    }

private:
    static void set(const char *name, const char *value)
    {
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
};

TEST(ServerStorageSettings, RootAndCapComeFromTheServerOptionsUnlessTheEnvironmentSaysOtherwise)
{
    QTemporaryDir home, elsewhere, env;
    ASSERT_TRUE(home.isValid() && elsewhere.isValid() && env.isValid());
    // Kept in a variable of its own because the cases hold only a pointer into it; a temporary
    // would be gone before the loop reads it.
    const QByteArray envRoot = env.path().toUtf8();
    struct Case {
        QString optionRoot;
        qint64 optionMax;
        const char *envRoot;
        const char *envMax;
        QString root;
        // max is the largest file that may be written, fetched the largest that may be read back.
        // They part only at the top: with no setting 63 MiB against 64 MiB, while a cap of 1000
        // gives 1000 for both. The value junk is no number, so the setting of 1000 stands, and
        // 209715200 is 200 MiB, brought down to 63.
        qint64 max, fetched;
    } cases[] = {
        // 64 MiB, less the room beside a file in one message of the wire: a file kept
        // can be fetched again. A fetch reads what was kept before, up to one message.
        {QString(), 0, nullptr, nullptr, home.path() + "/files", 63 * 1024 * 1024, 64 * 1024 * 1024},
        {elsewhere.path(), 1000, nullptr, nullptr, elsewhere.path(), 1000, 1000},
        {"docs", 0, nullptr, nullptr, home.path() + "/docs", 63 * 1024 * 1024, 64 * 1024 * 1024},
        {elsewhere.path(), 1000, envRoot.constData(), "2000", env.path(), 2000, 2000},
        {QString(), 1000, nullptr, "junk", home.path() + "/files", 1000, 1000},
        // Raised above what one message carries, by the setting or the environment.
        {QString(), 200 * 1024 * 1024, nullptr, nullptr, home.path() + "/files", 63 * 1024 * 1024, 64 * 1024 * 1024},
        {QString(), 0, nullptr, "209715200", home.path() + "/files", 63 * 1024 * 1024, 64 * 1024 * 1024},
    };
    // Where a write records the replacement of a file.
    const auto moves =
        db::Connection::open(db::ConnectionSettings{.backend = db::Backend::SQLite, .path = home.filePath("moves.db")},
                             db::uniqueConnectionName(QStringLiteral("moves")));
    // write() is handed a connection as well as a path, and needs this table there.
    moves->exec("create table xt_filemove (filemoveid integer primary key autoincrement, filepath text not null, "
                "tempname varchar(60) not null)");
    for (const Case &c : cases) {
        // Declared before the server so that the variables are set when it is made and cleared
        // only after it is gone.
        StorageEnv e(c.envRoot, c.envMax);
        ServerOptions o;
        o.home = home.path();
        o.storageRoot = c.optionRoot;
        o.storageMaxBytes = c.optionMax;
        AppServer app(o);
        // Expected paths are joined with slashes by hand, so they are brought to the clean form
        // before comparing. The relative root docs must come out under the home folder and not
        // under the process's working folder.
        EXPECT_EQ(storage::root(app), QDir::cleanPath(c.root)) << c.optionRoot.toStdString();
        EXPECT_EQ(storage::maxFileBytes(app), c.max) << c.optionRoot.toStdString();
        EXPECT_EQ(storage::maxFetchedBytes(app), c.fetched) << c.optionRoot.toStdString();
        // The cap holds for the files of a call.
        storage::FileChanges files(app);
        const QString path = storage::root(app) + "/set/x.bin";
        // One byte above the cap must throw: 1001 bytes for a cap of 1000. The min keeps the
        // buffer at 100 MiB at most, so a cap that came out far too large fails the test without
        // first claiming that much memory.
        EXPECT_THROW(files.write(*moves, path, QByteArray(int(std::min<qint64>(c.max + 1, 100 * 1024 * 1024)), 'x')),
                     storage::StorageError);
        // Only the small caps of 1000 and 2000 are tried with a full file; the others would write
        // 63 MiB per case.
        if (c.max < 100000) {
            // Exactly the cap is still allowed, and the refused write before it must not have
            // spoiled the same FileChanges object.
            EXPECT_NO_THROW(files.write(*moves, path, QByteArray(int(c.max), 'x')));
            EXPECT_TRUE(files.commit());
            // The size is checked at the final path after commit, so it shows that the file really
            // arrived there in full.
            EXPECT_EQ(QFileInfo(path).size(), c.max);
        }
    }
    // A server that kept its files in the older folder keeps finding them.
    {
        StorageEnv e(nullptr, nullptr);
        QTemporaryDir old;
        // The home holds a folder named storage and none named files, and no root is set anywhere.
        // That alone must make the server choose storage in place of files.
        ASSERT_TRUE(QDir(old.path()).mkdir("storage"));
        ServerOptions o;
        o.home = old.path();
        AppServer app(o);
        EXPECT_EQ(storage::root(app), QDir::cleanPath(old.path() + "/storage"));
    }
}

TEST(ServerStorageSettings, SettingsFileKeepsTheStorageSettings)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // A settings file of an older server, without the storage columns.
    {
        // The file is built by hand with the four older columns only, in a block of its own so
        // that this connection is closed before LocalConfig opens the same file.
        db::ConnectionSettings s;
        s.path = home.path() + "/srvlocal.db";
        auto c = db::Connection::open(s, db::uniqueConnectionName(QStringLiteral("itold")));
        c->exec("create table SrvConfig (iPort integer, SrvPwd varchar(200), UserID varchar(100), AuthCode varchar(100))");
        c->exec("insert into SrvConfig (iPort, SrvPwd, UserID, AuthCode) values (4000, '', 'u', 'a')");
    }
    {
        LocalConfig local(home.path());
        // Reading must work although the two storage columns were not in the table. They come back
        // as an empty root and a cap of 0, the same values that mean "use the default" in the
        // cases above.
        SrvConfig c = local.srvConfig();
        EXPECT_EQ(c.port, 4000);
        EXPECT_EQ(c.storageRoot, QString());
        EXPECT_EQ(c.storageMaxBytes, 0);
        c.storageRoot = QStringLiteral("/srv/vendrel/files");
        c.storageMaxBytes = 5 * 1024 * 1024;
        // The first save of the new fields into a file that started without their columns.
        local.saveSrvConfig(c);
        // Saving the port keeps them.
        local.savePortAndPassword(4001, QString());
    }
    // A second LocalConfig reads the file again, so the values below come from disk and not from
    // the object that wrote them.
    LocalConfig local(home.path());
    const SrvConfig c = local.srvConfig();
    EXPECT_EQ(c.port, 4001);
    // UserID was in the row from the start and was never touched here: both saves must carry it
    // along.
    EXPECT_EQ(c.userId, QStringLiteral("u"));
    EXPECT_EQ(c.storageRoot, QStringLiteral("/srv/vendrel/files"));
    EXPECT_EQ(c.storageMaxBytes, 5 * 1024 * 1024);
}

} // namespace
