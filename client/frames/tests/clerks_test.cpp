// SPDX-License-Identifier: GPL-3.0-or-later
// Clerks with few rights in the program's own main window, against a real server: the
// forms as the program links them, the main window as main() registers it, an operator
// of a rights group holding only a few codes.
#include "client/common/messages.h"
#include "client/login/shell.h"
#include "client/main/formcheck.h"
#include "client/main/formregistry.h"
#include "client/main/mainwindow.h"
#include "client/main/menutable.h"
#include "client/main/program.h"
#include "client/print/printreport.h"
#include "client/session/localfiles.h"
#include "client/testing/headless.h"
#include "client/testing/liveserver.h"
#include "programfolder.h"
#include "server/core/testing/serverfixture.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace vendrel;
using namespace vendrel::client;
using vendrel::client::testing::Headless;
using vendrel::client::testing::LiveServerTest;

namespace {

class Clerks : public vendrel::client::testing::ProgramFolderTest {
protected:
    // Logs in as one of server->addOperator's operators, as the program would.
    void loginAs(qint64 staffId, const QString &password)
    {
        session->logout();
        QString why;
        session = server->login(staffId, password, &why);
        ASSERT_TRUE(session) << why.toStdString();
        ClientState &st = session->state();
        st.programFolder = dir.path();
        st.serverConnected = true;
    }
};

// Whether the operator holding these codes passes a command's own check.
bool passes(const MenuEntry &e, const QStringList &codes)
{
    switch (e.check) {
    case CheckKind::None:
        return true;
    case CheckKind::Right:
        return codes.contains(e.code);
    case CheckKind::Admin:
        return false;
    case CheckKind::Restriction:
        return !codes.contains(e.code);
    }
    return true;
}

// Runs the action and closes whatever it opened (modal dialogs from inside their own
// loop); answers whether anything opened.
bool runAndClose(QMdiArea *mdi, QAction *action)
{
    bool opened = false;
    runClosingWhatOpens(
        mdi, [action] { action->trigger(); }, [&opened](const QWidget *) { opened = true; });
    return opened;
}

} // namespace

// Clerks of a dealer hold only a few rights. Through the program's own main window,
// every menu command with a form is run as each of them would reach it: from a tool-bar
// button made for it where its entry is visible, else by its menu action (its key, a
// link of the navigation page). What he may not use shows the one refusal text and
// opens nothing; what he may use opens without a refusal or a database's text; the
// server logs no error for any of it.
TEST_P(Clerks, AClerkWithFewRightsIsRefusedExactlyWhatHeLacks)
{
    struct Profile {
        const char *name;
        QStringList codes;
    } profiles[] = {
        {"零售员", {QStringLiteral("0400302"), QStringLiteral("0400303"), QStringLiteral("0200202")}},
        {"客户专员",
         {QStringLiteral("0200202"), QStringLiteral("0200203"), QStringLiteral("0200204"), QStringLiteral("0200302"),
          QStringLiteral("2600802"), QStringLiteral("2600702")}},
        {"库管员",
         {QStringLiteral("2200202"), QStringLiteral("2200302"), QStringLiteral("2200402"), QStringLiteral("2200702"),
          QStringLiteral("2700602")}},
    };
    static const QRegularExpression raw(
        QStringLiteral("error|sql|syntax|constraint|violat|exception|no such|relation|column|duplicate key|"
                       "driver|unique|null value|permission denied"),
        QRegularExpression::CaseInsensitiveOption);
    int n = 0;
    for (const Profile &p : profiles) {
        SCOPED_TRACE(p.name);
        const QString pw = QStringLiteral("pw");
        const qint64 op = server->addOperator(QString::fromUtf8(p.name), pw, p.codes);
        // A tool-bar button for every command.
        int slot = 0;
        for (const MenuEntry &e : menuTable())
            if (e.kind == MenuKind::Command)
                server->exec(QStringLiteral("insert into xt_toolsbar (opid, btnno, imageno, menuitem, btnflag) "
                                            "values (?, ?, 0, ?, 0)"),
                             {op, slot++, e.name});
        loginAs(op, pw);
        if (HasFatalFailure())
            return;
        std::unique_ptr<QWidget> main(createMainWindow(*session, *files));
        auto *w = qobject_cast<TForm_main *>(main.get());
        ASSERT_NE(w, nullptr);
        w->show();
        QMdiArea *mdi = w->findChild<QMdiArea *>(QStringLiteral("MDIClient"));
        ASSERT_NE(mdi, nullptr);
        Headless clerk;
        clerk.unanswered = QMessageBox::No;
        for (const MenuEntry &e : menuTable()) {
            if (e.kind != MenuKind::Command || e.form.isEmpty() || !FormRegistry::has(e.name, e.form))
                continue;
            const std::string what = (e.name + QLatin1Char(' ') + e.caption).toStdString();
            auto *button = w->findChild<QAction *>(QStringLiteral("ToolButton_") + e.name);
            EXPECT_EQ(button != nullptr, w->itemVisible(e.name)) << what << ": a button only for a visible entry";
            QAction *action = button ? button : w->findChild<QAction *>(e.name);
            ASSERT_NE(action, nullptr) << what;
            clerk.clear();
            // A window, a dialog run through RunDialog or a web page.
            const bool opened = runAndClose(mdi, action);
            const bool reached = opened || !clerk.dialogsRun.isEmpty() || !clerk.opened.isEmpty();
            ++n;
            if (!passes(e, p.codes)) {
                EXPECT_EQ(clerk.texts(), QStringList{kNoRightText}) << what;
                EXPECT_FALSE(reached) << what << ": opened a window though refused";
                continue;
            }
            EXPECT_TRUE(reached) << what << ": " << clerk.texts().join(QLatin1Char('|')).toStdString();
            for (const QString &t : clerk.texts()) {
                EXPECT_NE(t, kNoRightText) << what << ": refused though he holds its right";
                EXPECT_FALSE(t.trimmed().isEmpty() || raw.match(t).hasMatch()) << what << ": " << t.toStdString();
            }
        }
        main.reset();
        QApplication::processEvents();
    }
    EXPECT_GT(n, 100);
    const QStringList errors = server->fixture().errorLogLines();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

VENDREL_LIVE_BACKENDS(Clerks);
