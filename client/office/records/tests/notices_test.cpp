// SPDX-License-Identifier: GPL-3.0-or-later
// Internal messages over a real server: the folders by the server's date, the read
// click, deleting a folder, and the send dialog's reply and checks.
#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/rowset.h"
#include "client/frames/pagedlist.h"
#include "client/frames/tests/answerlosingrelay.h"
#include "client/frames/tests/frametest.h"
#include "client/office/records/notices.h"
#include "client/testing/headless.h"
#include "client/testing/liveserver.h"
#include "client/testing/scriptedcalls.h"
#include "server/core/clock.h"

#include <QAction>
#include <QPointer>
#include <QTest>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::client;
using namespace vendrel::client::office;

namespace {

// Each test calls prepare() before anything else: until then the three staff ids are 0, nobody is
// logged in through it and the server's clock is not set to the day the expected folders assume.
class Notices : public frametest::AreaFormTest {
protected:
    // me is the operator logged in, other a colleague with loginflag 1 who is the far end of the
    // messages, third one with loginflag 0, who must not be offered as a recipient.
    qint64 me = 0, other = 0, third = 0;

    // The login comes before me is read, because the id is taken from the client context that the
    // login fills.
    void prepare()
    {
        loginOperator({"2402202"}, QStringLiteral("收信人"));
        me = clientContext().currentStaffId();
        other = add("insert into aa_staff (tablecode, name, loginpwd, loginflag) values ('B', '别人', 'x', 1)", {},
                    "staffid");
        third = add("insert into aa_staff (tablecode, name, loginpwd, loginflag) values ('C', '停用', 'x', 0)", {},
                    "staffid");
        // One who left: stopped, his login kept.
        add("insert into aa_staff (tablecode, name, loginpwd, loginflag, useflag) values ('D', '离职', 'x', 1, 1)", {},
            "staffid");
        // The rows made with at() carry 09:00, so a message of 15 January is an hour old at this
        // time and not in the future.
        server->clock().set(QDateTime(QDate(2027, 1, 15), QTime(10, 0)));
    }
    // Stores one message directly, past the send dialog, and returns its noticeid. Flag 1 is the
    // copy in the receiver's inbox, flag 0 the copy in the sender's outbox; state 0 is unread and
    // 1 read. The content is 正文 throughout, which the memo check relies on.
    qint64 notice(const char *title, int flag, qint64 sender, qint64 recer, const QDateTime &sent, int state = 0)
    {
        return add("insert into oa_notice (flag, senderid, recerid, title, content, senddate, state) "
                   "values (?, ?, ?, ?, '正文', ?, ?)",
                   {flag, sender, recer, QString::fromUtf8(title), sent, state}, "noticeid");
    }
    // Sorted, so that the comparison does not depend on the order the list shows its rows in.
    // Expected lists have to be written in the same order, by character code: 今 before 去 before 昨,
    // and 去年一月收 before 去年底收.
    static QStringList titles(frames::PagedList &list)
    {
        QStringList out = frametest::column(list.rows(), QStringLiteral("title"));
        std::sort(out.begin(), out.end());
        return out;
    }
    // Finds the item by its node id, not by its text, and acts as a click on it would.
    static void clickFolder(frames::PagedList &list, qint64 node)
    {
        for (QTreeWidgetItemIterator it(list.tree()); *it; ++it)
            if (frames::listTreeNodeId(*it) == node) {
                // Making an item current does not emit itemClicked, so the signal is sent by hand.
                // The item becomes current first, so that a handler sees the same item whether it
                // reads the argument or the tree's current one.
                list.tree()->setCurrentItem(*it);
                emit list.tree()->itemClicked(*it, 0);
                return;
            }
        // This failure does not end the test: the caller goes on and compares against the folder
        // that was shown before.
        ADD_FAILURE() << "no node " << node;
    }
};

QDateTime at(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(9, 0)); }

} // namespace

// The rows stand on the edges of the periods. 去年一月收 has this month's number but last year's date,
// 去年底收 is only 15 days old but in another month, and 别人的 was received by the other operator and
// may appear in no folder here.
TEST_P(Notices, FoldersFollowTheServersDate)
{
    vendrel::client::testing::Headless h;
    prepare();
    notice("今天收", 1, other, me, at(2027, 1, 15));
    notice("昨天收", 1, other, me, at(2027, 1, 14));
    notice("去年一月收", 1, other, me, at(2026, 1, 15));
    notice("去年底收", 1, other, me, at(2026, 12, 31));
    notice("今天发", 0, me, other, at(2027, 1, 15));
    notice("别人的", 1, me, other, at(2027, 1, 15));

    auto list = frametest::open<frames::PagedList>("TForm_OA_Notice");
    ASSERT_TRUE(list);
    // The list opens on today's inbox.
    EXPECT_EQ(titles(*list), (QStringList{"今天收"}));
    // Nodes 1, 3 and 4 show received messages, 5 to 7 sent ones. The only sent message is today's,
    // so 5 and 6 both show it and 7 is empty.
    const struct {
        int node;
        QStringList want;
    } cases[] = {
        {1, {"今天收", "去年一月收", "去年底收", "昨天收"}},
        {3, {"昨天收"}},
        {4, {"今天收", "昨天收"}}, // January of this year only
        {5, {"今天发"}},
        {6, {"今天发"}},
        {7, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.node);
        clickFolder(*list, c.node);
        EXPECT_EQ(titles(*list), c.want);
    }
    // The folders stand as two trees of three periods.
    ASSERT_EQ(list->tree()->topLevelItemCount(), 2);
    // The item at index 1 exists because the assertion above ends the test unless there are two;
    // topLevelItem() answers null for an index out of range.
    EXPECT_EQ(list->tree()->topLevelItem(1)->text(0), QStringLiteral("发件箱"));
    EXPECT_EQ(list->tree()->topLevelItem(1)->childCount(), 3);
}

TEST_P(Notices, ReadClickMarksOnlyFromTheReadColumn)
{
    vendrel::client::testing::Headless h;
    prepare();
    const qint64 id = notice("未读", 1, other, me, at(2027, 1, 15));
    auto list = frametest::open<frames::PagedList>("TForm_OA_Notice");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->rows().rowCount(), 1);
    QTableView *view = list->grid()->view();
    const int titleColumn = 3;
    // The title is clicked first, while the state is still 0. After the click on column 0 the row
    // is read already, and a click elsewhere could no longer be seen to leave it alone.
    emit view->clicked(view->model()->index(0, titleColumn));
    EXPECT_EQ(count("select state from oa_notice where noticeid = ?", {id}), 0);
    emit view->clicked(view->model()->index(0, 0));
    EXPECT_EQ(count("select state from oa_notice where noticeid = ?", {id}), 1);
    // The row the list holds must change along with the stored one, since the list is not opened
    // again here.
    EXPECT_EQ(list->rows().value(0, u"state").toInt(), 1);
    auto *memo = list->findChild<QPlainTextEdit *>(QStringLiteral("contentMemo"));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("正文"));
}

// A message read by its click shows the time of reading the server stored, when the
// workstation's clock is a day behind or ahead of the server's.
TEST_P(Notices, AReadMessageShowsTheServersTimeOfReading)
{
    vendrel::client::testing::Headless h;
    prepare();
    const QDateTime serverTime(QDate(2027, 1, 15), QTime(10, 0));
    for (const int off : {-1, 1}) {
        // The workstation stands at 10:00 on 14 January in the first turn and on 16 January in the
        // second, while the server stays on the 15th. The list must still open on the server's
        // day, or it would show no row to click.
        const ClockStandsStill clock(serverTime.addDays(off));
        // Removes the message of the turn before, so that the list holds one row and row 0 is this
        // turn's message.
        server->exec("delete from oa_notice");
        const qint64 id = notice("未读", 1, other, me, at(2027, 1, 15));
        auto list = frametest::open<frames::PagedList>("TForm_OA_Notice");
        ASSERT_TRUE(list);
        ASSERT_EQ(list->rows().rowCount(), 1) << off;
        QTableView *view = list->grid()->view();
        emit view->clicked(view->model()->index(0, 0));
        ASSERT_EQ(count("select state from oa_notice where noticeid = ?", {id}), 1) << off;
        // The stored time is checked before the shown one, to tell a wrong time on the server from
        // a wrong one in the list. ISODate text compares to the second, without milliseconds.
        EXPECT_EQ(server->scalar("select recdate from oa_notice where noticeid = ?", {id})
                      .toDateTime()
                      .toString(Qt::ISODate)
                      .toStdString(),
                  serverTime.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(list->rows().value(0, u"recdate").toDateTime().toString(Qt::ISODate).toStdString(),
                  serverTime.toString(Qt::ISODate).toStdString())
            << off;
    }
}

TEST_P(Notices, DeletingAFolderKeepsOtherOperatorsRows)
{
    vendrel::client::testing::Headless h;
    prepare();
    notice("我的", 1, other, me, at(2027, 1, 15));
    notice("我的旧", 1, other, me, at(2026, 5, 1));
    notice("我发的", 0, me, other, at(2027, 1, 15));
    notice("他的", 1, me, other, at(2027, 1, 15));
    auto list = frametest::open<frames::PagedList>("TForm_OA_Notice");
    ASSERT_TRUE(list);
    // Folder 1 holds the whole inbox, so 我的旧 of last May goes as well as today's message; the
    // folder the list opens on would hold only 我的.
    clickFolder(*list, 1);
    auto *removeAll = list->findChild<QAction *>(QStringLiteral("N4"));
    ASSERT_NE(removeAll, nullptr);
    removeAll->trigger();
    EXPECT_EQ(list->rows().rowCount(), 0);
    EXPECT_EQ(count("select count(*) from oa_notice"), 2);
    // The total of 2 would also fit if the wrong two rows had gone, so the survivors are counted
    // by title too.
    EXPECT_EQ(count("select count(*) from oa_notice where title in ('我发的', '他的')"), 2);
}

TEST_P(Notices, ReplyQuotesTheMessageAndSendsOnce)
{
    vendrel::client::testing::Headless h;
    prepare();
    NoticeSendDialog reply({{"replyMode", 1},
                            {"senderId", other},
                            {"title", "开会"},
                            {"content", "下午三点"},
                            {"senderName", "别人"},
                            {"sendTime", "2027-01-15 09:00:00"}},
                           nullptr);
    // Offered: operators who may log in, not the operator himself nor one who was
    // stopped (全选 then sends to all that are offered); the sender ticked.
    QStringList offered;
    for (int i = 0; i < reply.recipientList()->topLevelItemCount(); ++i)
        offered << reply.recipientList()->topLevelItem(i)->text(0);
    EXPECT_TRUE(offered.contains(QStringLiteral("别人")));
    EXPECT_FALSE(offered.contains(QStringLiteral("收信人")));
    EXPECT_FALSE(offered.contains(QStringLiteral("停用")));
    EXPECT_FALSE(offered.contains(QStringLiteral("离职")));
    EXPECT_EQ(reply.recipients(), QStringList{QString::number(other)});
    EXPECT_EQ(reply.titleBox()->text(), QStringLiteral("回复---开会"));
    EXPECT_EQ(reply.contentBox()->toPlainText(),
              QStringLiteral("--------------------------回复-------------------------\n【别人】在【2027-01-15 "
                             "09:00:00】给您发来了新消息... ...\n下午三点\n") +
                  QString(55, QLatin1Char('-')) + QStringLiteral("\n"));
    // The apostrophe must reach the table as typed; in the query below it is doubled only because
    // it stands in an SQL literal.
    reply.titleBox()->setText(QStringLiteral("O'Neil"));
    reply.send();
    EXPECT_EQ(h.last(), QStringLiteral("消息发送成功！"));
    EXPECT_EQ(count("select count(*) from oa_notice where title = 'O''Neil' and flag = 1 and recerid = ?", {other}),
              1);

    NoticeSendDialog fresh({{"replyMode", -1}}, nullptr);
    EXPECT_TRUE(fresh.recipients().isEmpty());
    EXPECT_TRUE(fresh.titleBox()->text().isEmpty());
    // Each case passes the checks before its own, which fixes their order: recipient, title, title
    // length, content, content length. The lengths lie one past the limit: 26 Chinese characters
    // are refused here and 25 pass below, 501 letters are refused and 500 pass.
    const struct {
        bool tick;
        QString title, content, message;
    } checks[] = {
        {false, "t", "c", "请选择收件人！"},
        {true, "", "c", "标题不能为空！"},
        {true, QString(26, QChar(0x4E2D)), "c", "标题内容太长，请重新输入！"},
        {true, "t", "", "发送内容不能为空！"},
        {true, "t", QString(501, QLatin1Char('x')), "发送内容太长，请重新输入！"},
    };
    for (const auto &c : checks) {
        fresh.tickAll(c.tick);
        fresh.titleBox()->setText(c.title);
        fresh.contentBox()->setPlainText(c.content);
        fresh.send();
        EXPECT_EQ(h.last(), c.message);
    }
    EXPECT_FALSE(fresh.sent());
    // The recipients are still ticked from the last case, so only the two texts need setting for a
    // send that goes through.
    fresh.titleBox()->setText(QString(25, QChar(0x4E2D)));
    fresh.contentBox()->setPlainText(QString(500, QLatin1Char('x')));
    fresh.send();
    EXPECT_TRUE(fresh.sent());
}

// A message whose answer never came may have been sent: it is told as such, not as 发送失败！,
// and the dialog stays with what was typed; one that never reached the server failed.
TEST_P(Notices, AMessageWhoseAnswerNeverCameIsToldAsSuch)
{
    using vendrel::client::testing::ScriptedCalls;
    vendrel::client::testing::Headless h;
    prepare();
    NoticeSendDialog dialog({{"replyMode", -1}}, nullptr);
    dialog.tickAll(true);
    dialog.titleBox()->setText(QStringLiteral("开会"));
    dialog.contentBox()->setPlainText(QStringLiteral("下午三点"));
    const QString failed = QStringLiteral("发送失败！");
    // One dialog serves all the losses: each turn sends what the failed turn before left in it, so
    // a dialog that dropped its text or its recipients would answer with a check's message
    // instead.
    for (const auto &l : ScriptedCalls::kLosses) {
        const QString told = l.lost ? lostAnswerText() : failed;
        SCOPED_TRACE(l.what);
        // New in each turn, so that the count of calls starts again at 0 and the first call is the
        // one that breaks.
        ScriptedCalls calls(*clientContext().server);
        calls.breakOn(OA_OPnotice, 1, l.loss);
        h.clear();
        dialog.send();
        EXPECT_EQ(h.texts(), QStringList{told});
        EXPECT_FALSE(dialog.sent());
        EXPECT_EQ(dialog.titleBox()->text(), QStringLiteral("开会"));
        // One call only: the dialog does not repeat a failed send by itself.
        EXPECT_EQ(calls.count(OA_OPnotice), 1);
    }
}

// A message whose answer is lost after the server sent it, its title changed before it is
// sent again: the same send, refused with the server's text, and it is sent once.
TEST_P(Notices, AMessageChangedAfterItsAnswerWasLostIsNotSentTwice)
{
    vendrel::client::testing::Headless h;
    prepare();
    frametest::LostAnswerScene scene(*server, *session);
    ASSERT_TRUE(scene.ready());
    NoticeSendDialog dialog({{"replyMode", -1}}, nullptr);
    dialog.tickAll(true);
    dialog.titleBox()->setText(QStringLiteral("开会"));
    dialog.contentBox()->setPlainText(QStringLiteral("下午三点"));
    ASSERT_TRUE(scene.lose(OA_OPnotice, [&] { dialog.send(); }));
    EXPECT_EQ(h.last(), lostAnswerText());
    // Everyone offered is ticked, so the number of rows is taken as it comes; what matters is that
    // the second send leaves it unchanged.
    const qint64 sent = count("select count(*) from oa_notice");
    ASSERT_GT(sent, 0);
    dialog.titleBox()->setText(QStringLiteral("开会改期"));
    h.clear();
    dialog.send();
    EXPECT_EQ(h.texts(), QStringList{QStringLiteral("该操作在连接中断前已经完成，请刷新后查看！")});
    EXPECT_FALSE(dialog.sent());
    EXPECT_EQ(count("select count(*) from oa_notice"), sent);
    EXPECT_EQ(count("select count(*) from oa_notice where title = '开会改期'"), 0);
}

TEST_P(Notices, PromptActsOnceAndATimedOutMessageStaysUnread)
{
    vendrel::client::testing::Headless h;
    prepare();
    // Short timings let the prompt close by itself well within the 10 seconds waited for below.
    NoticePromptWindow::setTimings(50, 1);
    const qint64 id = notice("开会", 1, other, me, at(2027, 1, 15));
    const QVariantMap args{{"title", "开会"},      {"content", "下午三点"}, {"senderId", other},
                           {"senderName", "别人"}, {"sendTime", "2027-01-15 09:00:00"}, {"noticeId", id}};
    auto state = [&] { return count("select state from oa_notice where noticeid = ?", {id}); };

    // Left alone it closes by its timer and the message stays unread.
    QPointer<NoticePromptWindow> alone = new NoticePromptWindow(args, nullptr);
    alone->show();
    EXPECT_TRUE(alone->messageBox()->toPlainText().startsWith(QStringLiteral("Hi,收信人,【别人】在【2027-01-15 09:00:00】")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return alone.isNull(); }, 10000));
    EXPECT_EQ(state(), 0);

    // 我知道啦 twice: one read request (a second would mark the row again).
    QPointer<NoticePromptWindow> known = new NoticePromptWindow(args, nullptr);
    known->show();
    known->acknowledge(false);
    EXPECT_EQ(state(), 1);
    // Sets the row back to unread, so that a second request would show as 1. No events are
    // processed between the two clicks, since the closed prompt could then be deleted and the
    // pointer null.
    server->exec("update oa_notice set state = 0 where noticeid = ?", {id});
    known->acknowledge(false);
    EXPECT_EQ(state(), 0);
    EXPECT_EQ(NoticePromptWindow::lastReply(), nullptr);

    // 回复 without an answer from the server opens nothing.
    QPointer<NoticePromptWindow> cut = new NoticePromptWindow(args, nullptr);
    ServerCalls *calls = clientContext().server;
    // With no server in the context the read request cannot be made. The pointer is put back at
    // once, as the rest of the test needs it. lastReply() can be checked for null only up to here,
    // before a reply has been opened.
    clientContext().server = nullptr;
    cut->acknowledge(true);
    clientContext().server = calls;
    EXPECT_EQ(NoticePromptWindow::lastReply(), nullptr);
    EXPECT_EQ(state(), 0);

    // 回复: marked read, then the reply dialog, modeless and without owner, for the sender.
    QPointer<NoticePromptWindow> answer = new NoticePromptWindow(args, nullptr);
    answer->acknowledge(true);
    // The row was still unread after the cut attempt, so the 1 comes from this click.
    EXPECT_EQ(state(), 1);
    auto *dialog = qobject_cast<NoticeSendDialog *>(NoticePromptWindow::lastReply());
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(dialog->parentWidget(), nullptr);
    EXPECT_EQ(dialog->recipients(), QStringList{QString::number(other)});
    EXPECT_EQ(dialog->titleBox()->text(), QStringLiteral("回复---开会"));
    dialog->close();
    // The timings are set on the class, not on one prompt, so the short ones would otherwise stay
    // in force for later tests of the same process.
    NoticePromptWindow::setTimings(15000, 20);
}

VENDREL_LIVE_BACKENDS(Notices);
