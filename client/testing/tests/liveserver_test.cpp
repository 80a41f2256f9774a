// SPDX-License-Identifier: GPL-3.0-or-later
// The test support itself: a login over the wire as the administrator and as an
// operator with right codes, a query through the published session, the scripted
// double's refusal and lost connection, and the headless answers.
#include "client/common/clientcontext.h"
#include "client/common/queryhelpers.h"
#include "client/common/textutil.h"
#include "client/testing/headless.h"
#include "client/testing/liveserver.h"
#include "client/testing/scriptedcalls.h"
#include "common/protocol.h"

#include <QDialog>

using namespace vendrel;
using namespace vendrel::client;
using namespace vendrel::client::testing;

// Exercises the test support through the same helpers the client code calls. The parameterised
// tests use the fixture's server and session for a query, a login with rights and a scripted
// double laid over the session. The last test needs no server: it queues replies in Headless and
// then checks what the helpers returned and what was recorded.
class LiveServerSupport : public LiveServerTest {};

TEST_P(LiveServerSupport, AdministratorQueriesThroughThePublishedSession)
{
    // Inserted by SQL, past the session, so the query has a known row to bring back.
    server->exec(QStringLiteral("insert into aa_worktype (name, namecode) values ('上门', 'SM')"));
    EXPECT_TRUE(clientContext().op().administrator);
    RowSet rows;
    ASSERT_TRUE(OpenQuery(rows, queryRequest(0, 0, 20, 1, QString())));
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.value(0, u"name").toString(), QStringLiteral("上门"));
}

TEST_P(LiveServerSupport, OperatorHoldsExactlyHisRightCodes)
{
    loginOperator({QStringLiteral("0101102"), QStringLiteral("0101103")});
    EXPECT_FALSE(clientContext().op().administrator);
    EXPECT_TRUE(HasRight(QStringLiteral("0101103")));
    // A code next to the granted ones; without this check, a HasRight that grants everything would
    // pass.
    EXPECT_FALSE(HasRight(QStringLiteral("0101104")));
}

TEST_P(LiveServerSupport, ScriptedRefusalAndLostConnection)
{
    ScriptedCalls calls(*session);
    // Good for one call, so the second query below reaches the server.
    calls.refuse(AA_Query, QStringLiteral("不行"));
    EXPECT_EQ(RunQuery(queryRequest(0, 0, 20, 1, QString())), -1);
    EXPECT_EQ(RunQuery(queryRequest(0, 0, 20, 1, QString())), 0);
    calls.breakConnection();
    EXPECT_EQ(RunQuery(queryRequest(0, 0, 20, 1, QString())), -1);
    // Calls that never reached the server count too: 0 is refused, 1 passed on, 2 broken.
    EXPECT_EQ(calls.count(AA_Query), 3);
    EXPECT_EQ(calls.calls[0].status, CallStatus::Refused);
    EXPECT_EQ(calls.calls[2].status, CallStatus::Broken);
}

VENDREL_LIVE_BACKENDS(LiveServerSupport);

TEST(Headless, AnswersQuestionsAndDrivesDialogs)
{
    Headless h;
    // One reply for three questions: the first takes No, the other two fall back to Yes.
    h.answers.push_back(QMessageBox::No);
    EXPECT_FALSE(AskYesNo(nullptr, QStringLiteral("a")));
    EXPECT_TRUE(AskYesNo(nullptr, QStringLiteral("b")));
    EXPECT_EQ(AskYesNoCancel(nullptr, QStringLiteral("c")), QMessageBox::Yes);
    EXPECT_EQ(h.texts(), (QStringList{"a", "b", "c"}));

    QDialog d;
    d.setObjectName(QStringLiteral("probe"));
    // A single driver for two runs; the second run finds none left and ends as Rejected.
    h.drivers.push_back([](QDialog *dlg) {
        dlg->accept();
        return dlg->result();
    });
    EXPECT_EQ(RunDialog(&d), QDialog::Accepted);
    EXPECT_EQ(RunDialog(&d), QDialog::Rejected);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(h.dialogsRun, (QStringList{"probe", "probe"}));

    h.files.push_back(QStringLiteral("/tmp/x.xlsx"));
    EXPECT_EQ(GetSaveFileName(nullptr, QStringLiteral("保存")), QStringLiteral("/tmp/x.xlsx"));
    // The only queued path went to the save dialog, so this one returns an empty string, like a
    // cancelled choice.
    EXPECT_EQ(GetOpenFileName(nullptr, QStringLiteral("打开")), QString());
    {
        // Two steps of three: the record must show finished once p leaves the scope, even though
        // the total was not reached.
        auto p = StartProgress(nullptr, 3, QStringLiteral("正在处理数据，请稍候"));
        p->step();
        p->step();
    }
    ASSERT_EQ(h.progress.size(), 1);
    EXPECT_EQ(h.progress[0].steps, 2);
    EXPECT_TRUE(h.progress[0].finished);
}
