// SPDX-License-Identifier: GPL-3.0-or-later
// The new-message prompt beside the program's modal dialogs: it pops up while the
// operator works in one (the notepad, an editor) and must still take his click.
#include "client/common/clientcontext.h"
#include "client/frames/tests/frametest.h"
#include "client/office/records/notices.h"
#include "client/testing/headless.h"
#include "client/testing/liveserver.h"

#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

using namespace vendrel;
using namespace vendrel::client;
using namespace vendrel::client::office;

namespace {

class NoticePrompts : public frametest::AreaFormTest {};

// A click as the window system delivers it, which a window under a modal one never gets.
void clickOn(QWidget *button)
{
    QWindow *window = button->window()->windowHandle();
    ASSERT_NE(window, nullptr);
    const QPoint at = button->mapTo(button->window(), button->rect().center());
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
}

} // namespace

// 我知道啦 of a prompt marks the message read and closes the prompt, also while a modal
// dialog of the program is open: one the prompt popped up over, one opened over the
// prompt, and a dialog opened from another dialog.
TEST_P(NoticePrompts, APromptTakesItsClickWhileAModalDialogIsOpen)
{
    vendrel::client::testing::Headless h;
    loginOperator({"2402202"}, QStringLiteral("收信人"));
    const qint64 me = clientContext().currentStaffId();
    const qint64 other =
        add("insert into aa_staff (tablecode, name, loginpwd, loginflag) values ('B', '别人', 'x', 1)", {}, "staffid");
    const struct {
        const char *what;
        int dialogs;      // modal dialogs open, each over the one before
        bool promptFirst; // the prompt is up before the dialogs open
    } cases[] = {{"no dialog", 0, false},
                 {"a prompt over a dialog", 1, false},
                 {"a dialog over the prompt", 1, true},
                 {"a dialog of a dialog", 2, false},
                 {"two dialogs over the prompt", 2, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 id = add("insert into oa_notice (flag, senderid, recerid, title, content, state) "
                              "values (1, ?, ?, '开会', '下午三点', 0)",
                              {other, me}, "noticeid");
        const QVariantMap args{{"title", "开会"},
                               {"content", "下午三点"},
                               {"senderId", other},
                               {"senderName", "别人"},
                               {"sendTime", "2027-01-15 09:00:00"},
                               {"noticeId", id}};
        QWidget main;
        main.show();
        QPointer<NoticePromptWindow> prompt;
        bool closed = false;
        auto popUp = [&] {
            prompt = new NoticePromptWindow(args, nullptr);
            prompt->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(prompt.data()));
        };
        // Clicks 我知道啦 and closes the dialogs that are open.
        std::vector<QDialog *> open;
        auto click = [&] {
            clickOn(prompt->findChild<QPushButton *>(QStringLiteral("SpeedButton2")));
            closed = QTest::qWaitFor([&] { return prompt.isNull(); }, 5000);
            if (prompt)
                prompt->close();
            for (auto it = open.rbegin(); it != open.rend(); ++it)
                (*it)->reject();
        };
        if (c.promptFirst)
            popUp();
        std::function<void(QWidget *, int)> openDialog = [&](QWidget *owner, int left) {
            if (left == 0) {
                if (!c.promptFirst)
                    popUp();
                click();
                return;
            }
            QDialog dialog(owner);
            dialog.setWindowTitle(QStringLiteral("记事本"));
            open.push_back(&dialog);
            QTimer::singleShot(0, &dialog, [&, left] { openDialog(&dialog, left - 1); });
            dialog.exec();
        };
        openDialog(&main, c.dialogs);
        EXPECT_TRUE(closed);
        EXPECT_EQ(count("select state from oa_notice where noticeid = ?", {id}), 1);
    }
}

// 回复 of a prompt over a modal dialog opens the reply, which takes its clicks while the
// dialog is still open: 确定(&O) sends the reply to the sender.
TEST_P(NoticePrompts, AReplyFromAPromptOverAModalDialogIsSent)
{
    vendrel::client::testing::Headless h;
    loginOperator({"2402202"}, QStringLiteral("收信人"));
    const qint64 me = clientContext().currentStaffId();
    const qint64 other =
        add("insert into aa_staff (tablecode, name, loginpwd, loginflag) values ('B', '别人', 'x', 1)", {}, "staffid");
    const qint64 id = add("insert into oa_notice (flag, senderid, recerid, title, content, state) "
                          "values (1, ?, ?, '开会', '下午三点', 0)",
                          {other, me}, "noticeid");
    const QVariantMap args{{"title", "开会"},
                           {"content", "下午三点"},
                           {"senderId", other},
                           {"senderName", "别人"},
                           {"sendTime", "2027-01-15 09:00:00"},
                           {"noticeId", id}};
    QWidget main;
    main.show();
    QDialog modal(&main);
    modal.setWindowTitle(QStringLiteral("记事本"));
    bool sent = false;
    QTimer::singleShot(0, &modal, [&] {
        auto *prompt = new NoticePromptWindow(args, nullptr);
        prompt->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(prompt));
        clickOn(prompt->findChild<QPushButton *>(QStringLiteral("SpeedButton1")));
        QPointer<QWidget> reply;
        if (QTest::qWaitFor([&] { return (reply = NoticePromptWindow::lastReply()) != nullptr; }, 5000)) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(reply.data()));
            clickOn(reply->findChild<QPushButton *>(QStringLiteral("BitBtn1")));
            sent = QTest::qWaitFor([&] { return reply.isNull() || !reply->isVisible(); }, 5000);
            if (reply)
                reply->close();
        }
        modal.reject();
    });
    modal.exec();
    EXPECT_TRUE(sent);
    EXPECT_EQ(count("select state from oa_notice where noticeid = ?", {id}), 1);
    EXPECT_EQ(count("select count(*) from oa_notice where flag = 1 and senderid = ? and recerid = ? and "
                    "title = '回复---开会'",
                    {me, other}),
              1);
}

VENDREL_LIVE_BACKENDS(NoticePrompts);
