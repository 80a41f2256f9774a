// SPDX-License-Identifier: GPL-3.0-or-later
// The company record and the rights groups headless over a real server on both
// backends, where a read or a save goes wrong: what the client keeps and what it sends.
#include "admintest.h"

#include "client/main/sessionsettings.h"
#include "common/protocol.h"
#include "server/core/testing/serverfixture.h"

using namespace admintest;

namespace {

class AdminRightsTest : public LiveServerTest {
protected:
    Headless h;
};

} // namespace

// A company record that could not be read leaves the boxes empty, not the record: a
// save sends the typed boxes only, and the client's copies that print on every bill
// keep the name, telephone and address read at login rather than the empty boxes.
TEST_P(AdminRightsTest, ACompanySaveAfterAFailedReadKeepsTheCopiesOfTheBoxesNotSent)
{
    server->fixture().app().system().exec("update xt_userinfo set username='甲公司', phone='0755-1', adr='深圳'");
    CompanyRecord &copies = companyRecord();
    copies.username = QStringLiteral("甲公司");
    copies.phone = QStringLiteral("0755-1");
    copies.adr = QStringLiteral("深圳");
    copies.linkman = QStringLiteral("李四");
    copies.zip = QStringLiteral("518000");
    copies.fax = QStringLiteral("0755-2");

    ScriptedCalls calls(*session);
    calls.refuse(XT_LoginSrv, QString());
    auto w = open("TForm_XT_CompanyInfo");
    ASSERT_TRUE(w);
    type(w.get(), "Edit4", "0755-9");
    press(w.get(), "BitBtn1");
    ASSERT_EQ(calls.count(Srv_update1), 1);
    EXPECT_EQ(calls.lastRequest(Srv_update1).value(0), "fax='0755-9'");
    EXPECT_EQ(server->fixture().app().system().scalar("select username from xt_userinfo").toString(), "甲公司");
    EXPECT_EQ(copies.fax, "0755-9");
    EXPECT_EQ(copies.username, "甲公司");
    EXPECT_EQ(copies.phone, "0755-1");
    EXPECT_EQ(copies.adr, "深圳");
    EXPECT_EQ(copies.linkman, "李四");
    EXPECT_EQ(copies.zip, "518000");

    // Read as it should be, the boxes are the record: the copies follow every box.
    copies.username = QStringLiteral("旧名");
    w = open("TForm_XT_CompanyInfo");
    type(w.get(), "Edit2", "0755-3");
    press(w.get(), "BitBtn1");
    ASSERT_EQ(calls.count(Srv_update1), 2);
    EXPECT_EQ(calls.lastRequest(Srv_update1).value(0), "phone='0755-3'");
    EXPECT_EQ(copies.username, "甲公司");
    EXPECT_EQ(copies.phone, "0755-3");
}

VENDREL_LIVE_BACKENDS(AdminRightsTest);
