/*
 * Drives the navigation page of the main window: its eight sections, the reminder counts and news
 * that load with the first, the links and reminder lists, and the workflow diagrams. Most tests
 * prepare a MainFixture, open the window and act through showSection() or activateCode(), then
 * read page texts, child windows, messages or the last TestDialog. Rights, data and the news
 * address used by the first load have to be in place before open(), because opening already makes
 * the first visit. The tests of news decoding, arrows and diagram scaling work without a main
 * window.
 */
#include "client/main/navigationpage.h"
#include "client/main/workflowdiagram.h"
#include "mainfixture.h"

#include "client/common/textutil.h"

#include "server/core/frame.h"
#include "server/core/refusals.h"

#include <QLabel>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::client;
using namespace vendrel::client::testing;

namespace {

class NavigationTest : public MainTest {
protected:
    // Parts of `n` goods below their minimum stock, which the reminder row counts.
    void partsBelowMinimum(int n)
    {
        // Counted across calls so that each call makes a store with a name of its own. The parts
        // of several calls therefore add up: 3 and then 1 are counted as 4.
        static int stores = 0;
        const qint64 store = server->insert(QStringLiteral("insert into aa_store (name) values (?)"),
                                            {QStringLiteral("仓库%1").arg(++stores)}, QStringLiteral("storeid"));
        for (int i = 0; i < n; ++i) {
            const qint64 goods = server->insert(QStringLiteral("insert into aa_goods (name) values (?)"),
                                                {QStringLiteral("配件%1").arg(i)}, QStringLiteral("goodsid"));
            // A stock of 1 against a minimum of 5 puts the part clearly below its limit.
            server->exec(QStringLiteral("insert into aa_partstore (storeid, goodsid, stock, minstock) "
                                        "values (?, ?, 1, 5)"),
                         {store, goods});
        }
    }
};

TEST_P(NavigationTest, SectionsHiddenByAreaRights)
{
    // The codes of areas take sections away: the first two together hide 5 and 8, and 2600702
    // hides 2, as it hides the repair menu N41 in the menu tests. The second row gives the same
    // codes to an administrator, for whom nothing may be hidden.
    struct Case {
        QStringList codes;
        bool admin;
        QVector<int> hidden;
    } cases[] = {
        {{QStringLiteral("2600302"), QStringLiteral("2600902")}, false, {5, 8}},
        {{QStringLiteral("2600302"), QStringLiteral("2600902")}, true, {}},
        {{QStringLiteral("2600702")}, false, {2}},
    };
    for (const Case &c : cases) {
        MainFixture f(*server);
        f.rights(c.codes, c.admin);
        TForm_main &w = f.open();
        TForm_Welcome *page = w.navigationPage();
        ASSERT_NE(page, nullptr);
        // Sections are numbered from 1. All eight are asked, so a row also proves that its codes
        // hide no section beyond those listed.
        for (int s = 1; s <= 8; ++s)
            EXPECT_EQ(page->sectionShown(s), !c.hidden.contains(s)) << "section " << s;
    }
}

TEST_P(NavigationTest, RemindersAreFetchedAtEveryVisit)
{
    MainFixture f(*server);
    partsBelowMinimum(3);
    TForm_main &w = f.open();
    TForm_Welcome *page = w.navigationPage();
    // Opening the window counts as the first visit, which is why the three parts were inserted
    // before it.
    EXPECT_EQ(page->reminderCalls(), 1);
    EXPECT_EQ(f.calls.lastRequest(RE_AllReport),
              (QStringList{QStringLiteral("100"), QStringLiteral("0"), QString(), QString(), QString(), QString(),
                           QString()}));
    EXPECT_EQ(page->reminderText(QStringLiteral("#dyzxkc")), QStringLiteral("低于最小库存(3)"));
    // A count of nothing is shown as (0). The dash is kept for counts that did not arrive, as
    // further down.
    EXPECT_EQ(page->reminderText(QStringLiteral("#cxbf")), QStringLiteral("到/超期促销拜访(0)"));
    page->showSection(2);
    partsBelowMinimum(1);
    page->showSection(1);
    page->showSection(1);
    // Opening made one call, showSection(2) none, and the two calls of showSection(1) one each,
    // although the second found the section already shown. A fetch is tied to the call, not to a
    // change of section.
    EXPECT_EQ(page->reminderCalls(), 3);
    EXPECT_EQ(page->reminderText(QStringLiteral("#dyzxkc")), QStringLiteral("低于最小库存(4)"));
    // Without a row no stale counts stay.
    f.calls.refuse(RE_AllReport, QString());
    page->showSection(1);
    EXPECT_EQ(page->reminderText(QStringLiteral("#dyzxkc")), QStringLiteral("低于最小库存(-)"));
    EXPECT_EQ(page->newsText(), QStringLiteral("无法获取最新信息..."));
}

// Counts the server refuses leave their reason in their place, once, and no box: the
// page loads them by itself at every visit. The next counts it answers take it away.
TEST_P(NavigationTest, RefusedRemindersShowTheServersReasonInPlace)
{
    MainFixture f(*server);
    partsBelowMinimum(2);
    TForm_main &w = f.open();
    TForm_Welcome *page = w.navigationPage();
    auto *note = page->findChild<QLabel *>(QStringLiteral("reminderNote"));
    ASSERT_NE(note, nullptr);
    // isHidden() asks about the label itself. isVisible() would also be false while a parent is
    // not shown, and could not tell a hidden note from a hidden page.
    EXPECT_TRUE(note->isHidden());
    // The server refuses the counts as it refuses a report closed to the operator.
    const vendrel::server::MethodFn before =
        vendrel::server::MethodRegistry::instance().replace(RE_AllReport, [](vendrel::server::CallContext &c) {
            // The refusal has two parts: the reason written into the answered request and the
            // failing result. The page needs the first to have something to show in the note.
            c.answerInRequest(0, 6, vendrel::server::kNoRight);
            return E_FAIL_;
        });
    f.msgs.shown.clear();
    // Leaving for section 2 loads nothing; coming back to 1 is the visit that meets the refusal.
    page->showSection(2);
    page->showSection(1);
    // Restored before the first check, with no ASSERT in between that could leave the test early
    // and pass the refusing method on to later tests.
    vendrel::server::MethodRegistry::instance().replace(RE_AllReport, before);
    EXPECT_FALSE(note->isHidden());
    EXPECT_EQ(note->text(), QStringLiteral("您没有此项权限，请联系管理员！"));
    EXPECT_EQ(page->reminderText(QStringLiteral("#dyzxkc")), QStringLiteral("低于最小库存(-)"));
    EXPECT_TRUE(f.msgs.shown.isEmpty()) << "no box for a page that loads by itself";
    page->showSection(1);
    EXPECT_TRUE(note->isHidden());
    EXPECT_EQ(page->reminderText(QStringLiteral("#dyzxkc")), QStringLiteral("低于最小库存(2)"));
}

// Each visit of the reminders asks for the news anew. A news host that is slow to
// answer must not collect one open request per visit, and the answer to an older
// visit must not replace the newer one's.
TEST_P(NavigationTest, NewsOfAnEarlierVisitIsDroppedForTheLatest)
{
    // The host runs in the test's own thread, so connections and data move just while events are
    // processed, mainly inside qWaitFor(). It is declared before the fixture and therefore
    // outlives the window that talks to it.
    QTcpServer host;
    ASSERT_TRUE(host.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> requests;
    QObject::connect(&host, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *s = host.nextPendingConnection())
            requests << s;
    });
    // True once the blank line after the headers and the start of the body, "n=", have come in.
    // The size is tested first, since connection i may not exist yet, and peek() leaves the bytes
    // in place for later calls.
    const auto received = [&](int i) {
        return requests.size() > i && requests[i]->bytesAvailable() > 0 &&
               requests[i]->peek(4096).contains("\r\n\r\nn=");
    };
    // The provider's news comes in GBK.
    const auto answer = [](QTcpSocket *s, const QString &html) {
        const QByteArray body = toGbk(html);
        s->readAll();
        // Content-Length counts bytes of the encoded body, not characters: the second answer below
        // has 21 characters but 24 bytes, as its three Chinese characters take two bytes each in
        // GBK. With the length given, the page knows the end of the news although the connection
        // stays open.
        s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=gb2312\r\nContent-Length: " +
                 QByteArray::number(body.size()) + "\r\n\r\n" + body);
        s->flush();
    };
    MainFixture f(*server);
    // Written before open(), which already sends the first request. The port is the free one the
    // system gave to listen().
    f.files->ini().setValue(QStringLiteral("Service/NewsUrl"), QStringLiteral("127.0.0.1:%1").arg(host.serverPort()));
    TForm_main &w = f.open();
    TForm_Welcome *page = w.navigationPage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return received(0); }, 20000));
    EXPECT_EQ(page->newsText(), QStringLiteral("正在获取最新信息..."));
    // The first answer is late; the operator visits the reminders again meanwhile.
    page->showSection(2);
    page->showSection(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return received(1); }, 20000));
    // The later request is answered first, while the first is still without a reply.
    answer(requests[1], QStringLiteral("<ul><li>第二次</li></ul>"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->newsText() == QStringLiteral("第二次"); }, 20000))
        << page->newsText().toStdString();
    // Whatever still comes for the first visit changes nothing.
    if (requests[0]->state() == QAbstractSocket::ConnectedState) {
        answer(requests[0], QStringLiteral("<p>第一次</p>"));
        // Given the time to do harm: a change within it is the fault looked for.
        static_cast<void>(QTest::qWaitFor([&] { return page->newsText() != QStringLiteral("第二次"); }, 3000));
    }
    EXPECT_EQ(page->newsText(), QStringLiteral("第二次"));
    // The first request was given up, not left open beside the second.
    EXPECT_TRUE(QTest::qWaitFor([&] { return requests[0]->state() == QAbstractSocket::UnconnectedState; }, 20000));
    // One request from opening and one from the return to section 1; the visit to section 2 asked
    // for no news.
    EXPECT_EQ(requests.size(), 2);
}

// The news page is read by its beginning: a host that sends on and on (a wrong address,
// a stream) neither keeps the page waiting for its end nor fills the program's memory
// while it sends; the request is given up once the beginning is in.
TEST_P(NavigationTest, NewsThatNeverEndsIsShownByItsBeginningAndGivenUp)
{
    QTcpServer host;
    ASSERT_TRUE(host.listen(QHostAddress::LocalHost));
    // Becomes null if the socket is deleted, which the conditions below rely on.
    QPointer<QTcpSocket> request;
    // Also serves as the sign that the reply has begun: it is set to 1 after the headers, and from
    // then on further incoming data starts nothing.
    qint64 sent = 0;
    // Far more than a page, yet bounded, so that a client reading it all stays whole.
    constexpr qint64 kMost = 32 * 1024 * 1024;
    const QByteArray filler(64 * 1024, ' ');
    // Queues blocks of 64 KiB while less than 1 MiB is waiting, and is called again whenever some
    // of it has been written. The amount sent thus follows what the other side takes: if the page
    // stops reading or closes the connection, sending stops far below kMost.
    const auto sendMore = [&] {
        while (request && request->state() == QAbstractSocket::ConnectedState && request->bytesToWrite() < 1 << 20 &&
               sent < kMost) {
            request->write(filler);
            sent += filler.size();
        }
    };
    QObject::connect(&host, &QTcpServer::newConnection, [&] {
        QTcpSocket *s = host.nextPendingConnection();
        // Just the first connection is served, as the state in request and sent is that of a
        // single reply.
        if (!s || request)
            return;
        request = s;
        QObject::connect(s, &QTcpSocket::readyRead, s, [&, s] {
            // The request can arrive in several pieces. Until the start of its body is there
            // nothing is consumed, so the next piece is looked at together with the earlier ones.
            if (!s->peek(4096).contains("\r\n\r\nn=") || sent > 0)
                return;
            s->readAll();
            // Sent without a Content-Length, so that only closing the connection would end the
            // body, and the host does not close it. A page waiting for the end would wait until
            // the test gives up.
            s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n\r\n" +
                     QStringLiteral("<p>今日新品</p>").toUtf8());
            sent = 1;
            sendMore();
        });
        QObject::connect(s, &QTcpSocket::bytesWritten, s, [&] { sendMore(); });
    });
    MainFixture f(*server);
    f.files->ini().setValue(QStringLiteral("Service/NewsUrl"), QStringLiteral("127.0.0.1:%1").arg(host.serverPort()));
    TForm_main &w = f.open();
    TForm_Welcome *page = w.navigationPage();
    // Waits for any change from the loading text, so that a wrong result is reported by the
    // comparison below at once and not by a timeout.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->newsText() != QStringLiteral("正在获取最新信息..."); }, 20000))
        << "the page waited for the end of the news";
    // The filler is nothing but blanks, so the news has to read exactly as its first paragraph.
    EXPECT_EQ(page->newsText(), QStringLiteral("今日新品"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !request || request->state() == QAbstractSocket::UnconnectedState; }, 20000))
        << "the request was kept open";
    EXPECT_LT(sent, kMost) << "the program read all that was sent";
}

// The news is read in the character set its reply names (the provider's pages are GBK),
// and shown as text without its scripts.
TEST(Navigation, NewsIsReadInTheCharacterSetOfItsReply)
{
    const QString text = QStringLiteral("新品上市：空调");
    const QByteArray gbk = toGbk(QStringLiteral("<ul><li>") + text + QStringLiteral("</li></ul>"));
    const QByteArray utf8 = (QStringLiteral("<ul><li>") + text + QStringLiteral("</li></ul>")).toUtf8();
    // Carries its character set in a meta tag, for the rows whose content type names none, and a
    // script whose text must not show up in the news.
    const QByteArray metaGbk =
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\"></head><body>" + gbk +
        "<script>alert(1)</script></body></html>";
    // The name of the character set may follow without a blank, in capitals or in quotes. Without
    // one in the content type the meta tag in the page decides, even when the content type is
    // empty. The last row has neither and must be read as UTF-8.
    struct Case {
        const char *contentType;
        QByteArray body;
    } cases[] = {
        {"text/html; charset=gb2312", gbk},
        {"text/html;charset=GBK", gbk},
        {"text/html; charset=\"gb18030\"", gbk},
        {"text/html", metaGbk},
        {"", metaGbk},
        {"text/html; charset=utf-8", utf8},
        {"text/html", utf8},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TForm_Welcome::NewsText(c.contentType, c.body), text) << c.contentType;
}

TEST_P(NavigationTest, SectionLinksRunVisibleCommandsOnly)
{
    MainFixture f(*server);
    // Both forms are registered and both rights given, so a link that fails to open its window can
    // be blamed on the link itself.
    f.child(QStringLiteral("TForm_RP_Reg"));
    f.child(QStringLiteral("TForm_EX_Reg"));
    f.rights({QStringLiteral("1400102"), QStringLiteral("0500102")});
    TForm_main &w = f.open();
    TForm_Welcome *page = w.navigationPage();
    page->activateCode(QStringLiteral("#WXDJ"));
    EXPECT_TRUE(f.children().contains(QStringLiteral("维修登记")));
    page->activateCode(QStringLiteral("#PSGL"));
    EXPECT_TRUE(f.children().contains(QStringLiteral("配送登记")));
    page->activateCode(QStringLiteral("#NOPE"));
    // The navigation page and the two registrations; the unknown code has added no window.
    EXPECT_EQ(f.children().size(), 3);

    MainFixture g(*server);
    g.child(QStringLiteral("TForm_RP_Reg"));
    // 1400102 still gives the right to the command, but 1400105 hides its menu item. The link goes
    // by the visibility and does nothing, without the message a missing right would bring.
    g.rights({QStringLiteral("1400102"), QStringLiteral("1400105")}); // 维修登记 hidden
    TForm_main &w2 = g.open();
    w2.navigationPage()->activateCode(QStringLiteral("#WXDJ"));
    EXPECT_EQ(g.children(), QStringList{QStringLiteral("业务导航")});
    EXPECT_TRUE(g.msgs.shown.isEmpty());
}

TEST_P(NavigationTest, ReminderListsCheckTheirRestrictions)
{
    // These codes restrict: the holder is refused, and an operator without them gets the list.
    // 2700902 closes #jryywx but neither #jryyaz nor, together with 2701002, #yjfwpj; 2701202
    // closes #xsdhdd and 2701302 does not. The second row shows that an administrator is not bound
    // by them.
    struct Case {
        QStringList codes;
        bool admin;
        const char *code;
        bool opens;
    } cases[] = {
        {{QStringLiteral("2700902")}, false, "#jryywx", false},
        {{QStringLiteral("2700902")}, true, "#jryywx", true},
        {{QStringLiteral("2700902")}, false, "#jryyaz", true},
        {{QStringLiteral("2701202")}, false, "#xsdhdd", false},
        {{QStringLiteral("2701302")}, false, "#xsdhdd", true},
        {{QStringLiteral("2700902"), QStringLiteral("2701002")}, false, "#yjfwpj", true},
        {{}, false, "#ygsr", true},
    };
    for (const Case &c : cases) {
        MainFixture f(*server);
        // The days ahead are supplied, because a list that needs them does not open without the
        // settings row; a closed list would then look like a refusal.
        f.settingsRow({{QStringLiteral("repairorderahead"), 3},
                       {QStringLiteral("installorderahead"), 2},
                       {QStringLiteral("ppahead"), 1},
                       {QStringLiteral("ssahead"), 4}});
        for (const char *form : {"TForm_RE_RP_Detail2", "TForm_RE_IS_Detail2", "TForm_RE_SS_Order_Detail2",
                                 "TForm_RE_SE_Detail2", "TForm_AA_Staff2"})
            f.dialog(QString::fromLatin1(form));
        f.rights(c.codes, c.admin);
        TForm_main &w = f.open();
        // The counter is static and belongs to no single fixture, so the change is measured and
        // not the total.
        const int before = TestDialog::runs;
        w.navigationPage()->activateCode(QString::fromLatin1(c.code));
        EXPECT_EQ(TestDialog::runs > before, c.opens) << c.code;
        // The dialog and the message must agree: a refused list says so, and a list that opens
        // leaves no refusal among the messages.
        EXPECT_EQ(f.msgs.texts().contains(kNoRightText), !c.opens) << c.code;
    }
}

TEST_P(NavigationTest, DaysAheadGoIntoTheListsCondition)
{
    MainFixture f(*server);
    f.settingsRow({{QStringLiteral("repairorderahead"), 3}});
    for (const char *form :
         {"TForm_RE_RP_Detail2", "TForm_RE_IS_Detail2", "TForm_RE_PP_Order_Detail2", "TForm_RE_SS_Order_Detail2"})
        f.dialog(QString::fromLatin1(form));
    TForm_main &w = f.open();
    w.navigationPage()->activateCode(QStringLiteral("#jryywx"));
    ASSERT_EQ(TestDialog::runs, 1);
    EXPECT_TRUE(TestDialog::last.args.value(QStringLiteral("condition")).toString().endsWith(QStringLiteral("between 0 and 3))")));
    EXPECT_EQ(TestDialog::last.caption, QStringLiteral("今日预约维修"));
    // A negative setting counts as 0 days ahead, as the server counts the reminder, so
    // that the list shows the orders the count in brackets counted.
    const struct {
        const char *setting, *code;
        int days;
        const char *ending;
    } cases[] = {
        {"repairorderahead", "#jryywx", -2, "between 0 and 0))"},
        {"installorderahead", "#jryyaz", -1, "between 0 and 0))"},
        {"ppahead", "#dqcgdd", -5, "between 0 and 0) or (datediff"},
        {"ssahead", "#dqxsdd", 4, "between 0 and 4) or (datediff"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        // The setting is changed while the window is open and must take effect with the next
        // click, so the list has to read it afresh each time.
        f.settingsRow({{QString::fromLatin1(c.setting), c.days}});
        const int before = TestDialog::runs;
        w.navigationPage()->activateCode(QString::fromLatin1(c.code));
        // An ASSERT, since without a new run TestDialog::last would still describe the previous
        // list and the checks below would judge the wrong one.
        ASSERT_EQ(TestDialog::runs, before + 1);
        // Searched for anywhere in the condition, as two of the lists go on with a further part
        // after the days.
        EXPECT_TRUE(
            TestDialog::last.args.value(QStringLiteral("condition")).toString().contains(QLatin1String(c.ending)))
            << TestDialog::last.args.value(QStringLiteral("condition")).toString().toStdString();
        // The dialog receives the limited number as well: -2 arrives as 0, while 4 stays 4.
        EXPECT_EQ(TestDialog::last.args.value(QStringLiteral("days")).toInt(), std::max(c.days, 0));
    }
    // Without the settings row the list that needs it does not open.
    f.calls.refuseQuery(133, QString());
    const int before = TestDialog::runs;
    w.navigationPage()->activateCode(QStringLiteral("#jryywx"));
    EXPECT_EQ(TestDialog::runs, before);
}

TEST_P(NavigationTest, ReminderListNotBuiltSaysSo)
{
    MainFixture f(*server);
    TForm_main &w = f.open();
    // No form is registered here, so the click has to end in a message that names the list by its
    // own caption.
    w.navigationPage()->activateCode(QStringLiteral("#khsr"));
    EXPECT_EQ(f.msgs.last(), NotAvailableText(QStringLiteral("客户生日提醒")));
}

} // namespace

// Checks how ShownArrows() closes the gap of a missing step: arrows into it are led on to the
// steps its own arrows reach. With #WXZJ and #WXJS gone, the way from #WXDD runs through both to
// #WXSH, and the one from #FCSXCL does the same.
TEST(Navigation, ArrowsThroughALeftOutStepJoinItsNeighbours)
{
    const Workflow &repair = SectionWorkflow(2);
    auto all = [&] {
        QSet<QString> s;
        for (const WorkflowStep &st : repair.steps)
            s.insert(st.code);
        return s;
    };
    struct Case {
        QStringList leftOut;
        QVector<WorkflowArrow> arrows;
    } const cases[] = {
        {{},
         {{"#WXDJ", "#WXDD"}, {"#WXDD", "#WXZJ"}, {"#WXDD", "#FCSXCL"}, {"#WXZJ", "#WXJS"}, {"#WXJS", "#WXSH"},
          {"#FCSXCL", "#WXZJ"}}},
        // Dispatch left out: registration leads on to the check and to the factory.
        {{"#WXDD"},
         {{"#WXDJ", "#WXZJ"}, {"#WXDJ", "#FCSXCL"}, {"#WXZJ", "#WXJS"}, {"#WXJS", "#WXSH"}, {"#FCSXCL", "#WXZJ"}}},
        // The factory left out: its way joins the direct one, once.
        {{"#FCSXCL"}, {{"#WXDJ", "#WXDD"}, {"#WXDD", "#WXZJ"}, {"#WXZJ", "#WXJS"}, {"#WXJS", "#WXSH"}}},
        // Two in a row left out.
        {{"#WXZJ", "#WXJS"}, {{"#WXDJ", "#WXDD"}, {"#WXDD", "#WXSH"}, {"#WXDD", "#FCSXCL"}, {"#FCSXCL", "#WXSH"}}},
    };
    for (const Case &c : cases) {
        QSet<QString> shown = all();
        for (const QString &code : c.leftOut)
            shown.remove(code);
        QVector<WorkflowArrow> got = ShownArrows(repair, shown);
        // The order of the result is not promised, so both lists are sorted by the joined codes
        // before they are compared. Duplicates are kept by this, so an arrow drawn twice fails:
        // without #FCSXCL its detour becomes #WXDD to #WXZJ, which exists already and may appear
        // just once.
        auto key = [](const WorkflowArrow &a) { return a.from + a.to; };
        std::sort(got.begin(), got.end(), [&](const auto &x, const auto &y) { return key(x) < key(y); });
        QVector<WorkflowArrow> want = c.arrows;
        std::sort(want.begin(), want.end(), [&](const auto &x, const auto &y) { return key(x) < key(y); });
        EXPECT_EQ(got, want) << c.leftOut.join(',').toStdString();
    }
}

TEST_P(NavigationTest, WorkflowStepsFollowTheMenusAndRunTheirCommands)
{
    // The steps are listed without the leading # because the buttons carry their codes that way as
    // object names. In the second row a hidden menu command leaves its step without a button, not
    // with a disabled one.
    struct Case {
        QStringList codes;
        bool admin;
        QStringList shown, leftOut;
    } const cases[] = {
        {{}, true, {"WXDJ", "WXDD", "WXZJ", "WXJS", "WXSH", "WXCX", "FCSXCL"}, {}},
        // 1400105 hides 维修登记; 1500102 lets the operator dispatch.
        {{QStringLiteral("1400105"), QStringLiteral("1500102")}, false, {"WXDD", "WXZJ"}, {"WXDJ"}},
    };
    for (const Case &c : cases) {
        MainFixture f(*server);
        // Gives the step clicked below a form to open; both rows keep that step.
        f.child(QStringLiteral("TForm_RP_Control"));
        f.rights(c.codes, c.admin);
        TForm_main &w = f.open();
        QWidget *repair = w.navigationPage()->findChild<QWidget *>(QStringLiteral("sub2"));
        ASSERT_NE(repair, nullptr);
        for (const QString &code : c.shown)
            EXPECT_NE(repair->findChild<WorkflowStepButton *>(code), nullptr) << code.toStdString();
        for (const QString &code : c.leftOut)
            EXPECT_EQ(repair->findChild<WorkflowStepButton *>(code), nullptr) << code.toStdString();
        repair->findChild<WorkflowStepButton *>(QStringLiteral("WXDD"))->click();
        EXPECT_TRUE(f.children().contains(QStringLiteral("维修调度")));
        EXPECT_EQ(repair->findChild<WorkflowStepButton *>(QStringLiteral("WXDD"))->text(), QStringLiteral("维修调度"));
    }
}

TEST(Navigation, TheDiagramScalesWithItsWindowAndKeepsEveryStepInside)
{
    // Stands alone, with callbacks in place of the window: the first makes a text of the code
    // without its #, the second lets every step in, which is why all 11 are expected, and the last
    // does nothing.
    WorkflowDiagram d(
        SectionWorkflow(7), [](const QString &code) { return code.mid(1); }, [](const QString &) { return true; },
        [](const QString &) {});
    int smallWidth = 0;
    // The smaller size has to come first, as the width of the same button must grow from one pass
    // to the next, starting from 0.
    for (const QSize size : {QSize(480, 260), QSize(1200, 700)}) {
        d.resize(size);
        // Qt delivers the resize of a hidden widget when it is shown, so in the first pass the
        // geometry is valid only after this call.
        d.show();
        const auto steps = d.findChildren<WorkflowStepButton *>();
        ASSERT_EQ(steps.size(), 11);
        // The geometry of a button is relative to its parent, which lets it be compared directly
        // with the diagram's own rectangle.
        for (const WorkflowStepButton *s : steps)
            EXPECT_TRUE(d.rect().contains(s->geometry())) << s->objectName().toStdString();
        const int width = d.findChild<WorkflowStepButton *>(QStringLiteral("DBGL"))->width();
        EXPECT_GT(width, smallWidth);
        smallWidth = width;
        // Rendering into a pixmap makes the painting code run at both sizes, which the checks of
        // the geometry do not do.
        EXPECT_FALSE(d.grab().isNull());
    }
}

// The fixture class is in the unnamed namespace but can be named down to the end of the file, so
// this one line serves the tests inside that namespace and those after it.
VENDREL_LIVE_BACKENDS(NavigationTest);
