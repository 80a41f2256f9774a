/*
 * Runs the loading of the session settings, the work date refresh, the web address check, the
 * about box and the membership dialog against expected values. The parameterised cases build a
 * MainFixture on the test's server, prepare the account set's row or script a refusal, a broken
 * call or a ready-made answer through f.calls, and then act. Results are read from state shared
 * beyond the fixture, sessionSettings() and companyRecord(), and from the calls and messages the
 * fixture recorded. Because of that shared state, a row or a scripted failure has to be in place
 * before the load, window or dialog that is meant to see it.
 */
#include "client/main/aboutbox.h"
#include "client/main/membership.h"
#include "client/main/sessionsettings.h"
#include "client/main/weblinks.h"
#include "mainfixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <limits>

using namespace vendrel;
using namespace vendrel::client;
using namespace vendrel::client::testing;

namespace {

// Adds nothing to MainTest but gives the parameterised cases a suite name of their own, to which
// the backends are bound at the end of the file.
class SettingsTest : public MainTest {};

TEST_P(SettingsTest, ColumnsAreReadAndNullsReadAsDefaults)
{
    MainFixture f(*server);
    // hidezerostock and repairtimelimit are set to non-zero values so that the second load below,
    // where both come back null, has something to overwrite.
    f.settingsRow({{QStringLiteral("printview"), 1},
                   {QStringLiteral("salerate"), 0.17},
                   {QStringLiteral("sysidlemin"), 5},
                   {QStringLiteral("saleremark"), QStringLiteral("保修一年")},
                   {QStringLiteral("hidezerostock"), 1},
                   {QStringLiteral("repairtimelimit"), 4},
                   {QStringLiteral("memberuser"), QStringLiteral("member1")},
                   {QStringLiteral("memberpwd"), QStringLiteral("secret")}});
    const LoadOutcome o = LoadSessionSettings(f.clock.date());
    EXPECT_TRUE(o.settingsRead);
    EXPECT_TRUE(o.companyRead);
    EXPECT_FALSE(o.workDateRefreshed);
    const SessionSettings &s = sessionSettings();
    EXPECT_TRUE(s.printview);
    EXPECT_DOUBLE_EQ(s.salerate, 0.17);
    EXPECT_EQ(s.sysidlemin, 5);
    EXPECT_EQ(s.saleremark, QStringLiteral("保修一年"));
    EXPECT_TRUE(s.hidezerostock);
    EXPECT_EQ(s.repairtimelimit, 4);
    EXPECT_EQ(s.memberuser, QStringLiteral("member1"));
    // Only whether a member password is stored; the password itself is not kept, and
    // the shared row set that held it is closed.
    EXPECT_TRUE(s.memberPasswordStored);
    EXPECT_FALSE(clientContext().cltCDS2.isActive());
    EXPECT_EQ(companyRecord().adr, QStringLiteral("杭州"));
    EXPECT_EQ(companyRecord().linkman, QStringLiteral("李四"));

    // An account set of an older layout leaves these columns empty.
    RowPacket older;
    older.fields = {{"hidezerostock", FieldType::Integer, 0}, {"repairtimelimit", FieldType::Integer, 0}};
    older.rows = {{QVariant(), QVariant()}};
    // This scripted answer carries just the two null columns, so the second load has to turn the 1
    // and 4 read above into false and 0; a load that skipped nulls would keep the old values and
    // fail here.
    f.calls.answer(AA_Query, {QString()}, older);
    LoadSessionSettings(f.clock.date());
    EXPECT_FALSE(sessionSettings().hidezerostock);
    EXPECT_EQ(sessionSettings().repairtimelimit, 0);
}

// Numbers the settings row holds beyond what the client keeps, or texts that are no
// number: the nearest value it can keep, or 0, never a wrapped one.
TEST_P(SettingsTest, NumbersOutOfRangeOrMalformedReadAsSoundValues)
{
    MainFixture f(*server);
    // Both large integers are one past a multiple of 2^32: 4294967297 is 2^32 + 1 and -4294967295
    // is -2^32 + 1, so plain truncation to 32 bits would give a harmless-looking 1 for either. The
    // text "1e12" has to be read as a number before it is limited, and " 5 " shows that
    // surrounding blanks do not spoil one. For the rate, "nan" and both infinities parse as
    // doubles but have to end up as 0.
    const struct {
        QVariant sysidlemin, salerate;
        int idle;
        double rate;
    } cases[] = {
        {qlonglong(4294967297LL), 0.17, std::numeric_limits<int>::max(), 0.17},
        {qlonglong(-4294967295LL), QStringLiteral("nan"), std::numeric_limits<int>::min(), 0},
        {QStringLiteral("1e12"), QStringLiteral("inf"), std::numeric_limits<int>::max(), 0},
        {QStringLiteral("五分钟"), QStringLiteral("-inf"), 0, 0},
        {QStringLiteral(" 5 "), QStringLiteral("0.13"), 5, 0.13},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sysidlemin.toString().toStdString());
        RowPacket row;
        // The column type follows the type of the test value, so a text case reaches the loader as
        // a string column and a number as a numeric one.
        row.fields = {
            {"sysidlemin", c.sysidlemin.typeId() == QMetaType::QString ? FieldType::String : FieldType::Integer, 0},
            {"salerate", c.salerate.typeId() == QMetaType::QString ? FieldType::String : FieldType::Float, 0},
            {"initializationdate", FieldType::String, 0}};
        // The work date is given as today's, which leaves the load no reason to refresh it while
        // numbers are being tested.
        row.rows = {{c.sysidlemin, c.salerate, f.clock.date().toString(QStringLiteral("yyyy-MM-dd"))}};
        f.calls.answer(AA_Query, {QString()}, row);
        LoadSessionSettings(f.clock.date());
        EXPECT_EQ(sessionSettings().sysidlemin, c.idle);
        EXPECT_DOUBLE_EQ(sessionSettings().salerate, c.rate);
    }
}

TEST_P(SettingsTest, WorkDateIsRefreshedOnlyWhenNotToday)
{
    // The row dated 2013-11-13 expects no call, the day before expects one, and a missing date
    // counts as not today.
    struct Case {
        QVariant date;
        int calls;
    } cases[] = {
        {QStringLiteral("2013-11-13"), 0},
        {QStringLiteral("2013-11-12"), 1},
        {QVariant(), 1},
    };
    for (const Case &c : cases) {
        // A new fixture for each case starts the call count afresh; with a shared one the refresh
        // of the second case would still be counted in the third.
        MainFixture f(*server);
        f.settingsRow({{QStringLiteral("initializationdate"), c.date}});
        LoadSessionSettings(f.clock.date());
        EXPECT_EQ(f.calls.count(AA_UpdateDate), c.calls) << c.date.toString().toStdString();
        // The request is looked at only where a refresh was expected, since the first case sends
        // none.
        if (c.calls)
            EXPECT_EQ(f.calls.lastRequest(AA_UpdateDate).mid(0, 2),
                      (QStringList{QStringLiteral("0"), QString::number(f.operatorId())}));
    }
}

// The work date is a day of the server's: a workstation whose clock is a day behind
// the server's leaves no work date on yesterday's, one a day ahead refreshes nothing.
TEST_P(SettingsTest, TheWorkDateFollowsTheServersDayNotTheWorkstations)
{
    const QDate day(2013, 11, 13);
    struct Case {
        const char *what;
        QDate workstation, server, workDate;
        int calls;
    } cases[] = {
        {"the workstation a day behind", day, day.addDays(1), day, 1},
        {"the workstation a day ahead", day.addDays(1), day, day, 0},
        {"both on the day after the work date", day, day, day.addDays(-1), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MainFixture f(*server);
        // Both clocks are set before the load, because the workstation's date is passed to it as
        // an argument and the server's is what decides.
        f.clock = QDateTime(c.workstation, QTime(9, 0));
        server->clock().set(QDateTime(c.server, QTime(9, 0)));
        f.settingsRow({{QStringLiteral("initializationdate"), c.workDate.toString(QStringLiteral("yyyy-MM-dd"))}});
        const LoadOutcome o = LoadSessionSettings(f.clock.date());
        EXPECT_EQ(f.calls.count(AA_UpdateDate), c.calls);
        EXPECT_EQ(o.workDateRefreshed, c.calls > 0);
        // Reading the column back from the server shows which day was stored; the call count alone
        // would not tell the server's day from the workstation's.
        EXPECT_EQ(server->scalar(QStringLiteral("select initializationdate from xt_accountset")).toString(),
                  c.server.toString(QStringLiteral("yyyy-MM-dd")));
        EXPECT_TRUE(f.msgs.texts().isEmpty()) << f.msgs.texts().join(QLatin1Char('|')).toStdString();
    }
}

TEST_P(SettingsTest, FailedReadsLeaveDefaultsAndWarnOnce)
{
    MainFixture f(*server);
    f.settingsRow({{QStringLiteral("sysidlemin"), 5}});
    LoadSessionSettings(f.clock.date());
    // The value 5 has to be loaded first, otherwise the 0 expected after the failed reads would
    // prove nothing about resetting. ASSERT ends the test here if that start is missing.
    ASSERT_EQ(sessionSettings().sysidlemin, 5);
    // The failures are scripted before the window opens, since opening it does the load. Several
    // reads fail together, yet the user is to see a single message.
    f.calls.refuseQuery(107, QString());
    f.calls.refuse(XT_LoginSrv, QString());
    f.calls.failFetch(); // the company record's
    f.open();
    EXPECT_EQ(sessionSettings().sysidlemin, 0);
    EXPECT_TRUE(companyRecord().username.isEmpty());
    EXPECT_EQ(f.msgs.texts().size(), 1);
}

TEST_P(SettingsTest, RefusedWorkDateShowsTheServersMessage)
{
    MainFixture f(*server);
    f.calls.refuse(AA_UpdateDate, QStringLiteral("日结失败！"));
    EXPECT_FALSE(RefreshWorkDate());
    EXPECT_EQ(f.msgs.last(), QStringLiteral("日结失败！"));
    // A refusal brings a text from the server, which is shown as it is; a broken call brings none,
    // so the client's own message is expected instead.
    f.calls.breakOn(AA_UpdateDate);
    EXPECT_FALSE(RefreshWorkDate());
    EXPECT_EQ(f.msgs.last(), QStringLiteral("刷新失败！"));
}

TEST(WebAddress, OnlyHttpAndHttps)
{
    struct Case {
        const char *in;
        const char *out;
    } cases[] = {
        {"www.example.com", "http://www.example.com"},
        {"https://portal.example.com/x", "https://portal.example.com/x"},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"ftp://example.com", ""},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WebAddress(QString::fromLatin1(c.in)).toString(), QString::fromLatin1(c.out)) << c.in;
}

TEST(AboutBox, VersionLineAndPicture)
{
    EXPECT_EQ(TForm_About::VersionText(QStringLiteral("3.2.0.167")), QStringLiteral("3.2.0.167(2013111301-93)"));
    EXPECT_EQ(TForm_About::VersionText(QString()), QStringLiteral("3.2.0.1(2013111301-93)"));
    // The directory is empty, so no picture of the user's can be found in it. It is declared
    // before the dialog and is therefore removed after the dialog is gone.
    QTemporaryDir dir;
    TForm_About about(dir.path(), QStringLiteral("www.example.com"));
    about.show();
    EXPECT_FALSE(about.customPicture());
    EXPECT_TRUE(about.versionLabel()->text().endsWith(QStringLiteral("(2013111301-93)")));
    about.close();
    TForm_UpdateLog log;
    EXPECT_TRUE(log.memo()->toPlainText().startsWith(QStringLiteral("版本号：2013111301\n1、部分细节调整")));
    EXPECT_TRUE(log.memo()->isReadOnly());
}

TEST(Membership, SetListQuotesAndLeavesThePasswordAloneWhenEmpty)
{
    EXPECT_EQ(TForm_MembershipInformation::SetList(QStringLiteral("o'neil"), QString()),
              QStringLiteral("memberuser='o''neil'"));
    // The three quotes at the end are the password's own quote, doubled, followed by the closing
    // one. In the first check the empty password leaves its column out of the list, so the stored
    // one is not overwritten.
    EXPECT_EQ(TForm_MembershipInformation::SetList(QStringLiteral("a"), QStringLiteral("p w'")),
              QStringLiteral("memberuser='a',memberpwd='p w'''"));
}

TEST_P(SettingsTest, MembershipLengthsCountGbkBytes)
{
    struct Case {
        QString name, pwd;
        const char *message; // null: saved
    } cases[] = {
        {QString(25, QChar(0x4E2D)), QString(20, QLatin1Char('x')), nullptr},
        {QString(25, QChar(0x4E2D)) + QLatin1Char('a'), QString(), "会员名太长，请重新输入！"},
        {QStringLiteral("m"), QString(10, QChar(0x4E2D)) + QLatin1Char('a'), "密码太长，请重新输入！"},
    };
    for (const Case &c : cases) {
        MainFixture f(*server);
        f.rights({}, true); // the account set's row is the administrator's to change
        f.settingsRow({{QStringLiteral("memberuser"), QStringLiteral("old")},
                       {QStringLiteral("memberpwd"), QStringLiteral("stored")}});
        auto updates = [&] { return f.calls.count(AA_Update1); };
        TForm_MembershipInformation d(QStringLiteral("portal.example.com"));
        d.show();
        // The stored password is never put back into the box.
        EXPECT_EQ(d.nameEdit()->text(), QStringLiteral("old"));
        EXPECT_TRUE(d.passwordEdit()->text().isEmpty());
        d.nameEdit()->setText(c.name);
        d.passwordEdit()->setText(c.pwd);
        d.saveButton()->click();
        if (c.message) {
            EXPECT_EQ(f.msgs.last(), QString::fromUtf8(c.message));
            EXPECT_EQ(updates(), 0);
            EXPECT_TRUE(d.isVisible());
        } else {
            EXPECT_EQ(updates(), 1);
            const QStringList req = f.calls.lastRequest(AA_Update1);
            // value() gives an empty string for a missing index, so a request that is too short
            // fails the comparison instead of reading past the list.
            EXPECT_EQ(req.value(0), QStringLiteral("xt_accountset"));
            EXPECT_EQ(req.value(2), QStringLiteral("accountsetid>0"));
            EXPECT_EQ(req.value(3), QStringLiteral("accountsetid<0"));
            EXPECT_EQ(req.value(5), QStringLiteral("0"));
            EXPECT_FALSE(d.isVisible());
            EXPECT_EQ(d.result, 0);
        }
        d.close();
    }
}

// A member name whose answer never came may have been saved: it is told as such, not as
// 保存失败！, and the dialog stays open; one that never reached the server failed.
TEST_P(SettingsTest, AMembershipSaveWhoseAnswerNeverCameIsToldAsSuch)
{
    const QString failed = QStringLiteral("保存失败！");
    for (const auto &l : ScriptedCalls::kLosses) {
        // The expected text depends on the kind of loss: a request that may have reached the
        // server must not be reported as a plain failure, as the user might then take the old name
        // to be still in force.
        const QString told = l.lost ? lostAnswerText() : failed;
        SCOPED_TRACE(l.what);
        MainFixture f(*server);
        f.rights({}, true);
        f.settingsRow({{QStringLiteral("memberuser"), QStringLiteral("old")}});
        TForm_MembershipInformation d(QStringLiteral("portal.example.com"));
        d.show();
        d.nameEdit()->setText(QStringLiteral("new"));
        f.calls.breakOn(AA_Update1, 1, l.loss);
        d.saveButton()->click();
        EXPECT_EQ(f.msgs.last(), told);
        // A count of one shows that the lost save was not sent again by itself; the open dialog
        // leaves that decision to the user.
        EXPECT_EQ(f.calls.count(AA_Update1), 1);
        EXPECT_TRUE(d.isVisible());
        d.close();
    }
}

TEST_P(SettingsTest, MembershipServiceRequestCancelledSendsNothing)
{
    MainFixture f(*server);
    QStringList opened;
    // The recorder replaces the desktop's opener, so no browser starts. It holds a reference to
    // the local list, which is why the old opener is put back before the test ends.
    UrlOpener old = setDesktopUrlOpener([&](const QUrl &u) {
        opened << u.toString();
        return true;
    });
    f.files->ini().setValue(QStringLiteral("Service/PortalUrl"), QStringLiteral("portal.example.com"));
    TForm_main &w = f.open();
    // The timer is queued before the command because the command blocks in the modal dialog's
    // event loop; the click is delivered from inside that loop. Without it the test would wait
    // there for a user.
    QTimer::singleShot(0, [] {
        if (auto *d = qobject_cast<TForm_MembershipInformation *>(QApplication::activeModalWidget()))
            d->cancelButton()->click();
    });
    w.runCommand(QStringLiteral("N362"));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(f.calls.count(AA_Update1), 0);
    // With a member name the portal opens, without the password in its address.
    sessionSettings().memberuser = QStringLiteral("member1");
    w.runCommand(QStringLiteral("N362"));
    setDesktopUrlOpener(old);
    EXPECT_EQ(opened, QStringList{QStringLiteral("http://portal.example.com")});
}

// The TEST_P cases run only once the suite is instantiated for its backends; the plain TEST cases
// above do not depend on it.
VENDREL_LIVE_BACKENDS(SettingsTest);

} // namespace
