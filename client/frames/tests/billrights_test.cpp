// SPDX-License-Identifier: GPL-3.0-or-later
// The save and audit buttons of the bills, across the areas as the program links them and
// against a real server, for a clerk who holds neither of their rights: a bill whose buttons
// test their rights when clicked keeps them enabled and answers the refusal; a bill whose new
// bill enables them by the rights shows them disabled.
#include "client/common/messages.h"
#include "client/frames/billform.h"
#include "client/testing/headless.h"
#include "client/testing/liveserver.h"
#include "frametest.h"
#include <QAction>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::client;
using vendrel::client::testing::Headless;
using vendrel::client::testing::LiveServerTest;

namespace {

class BillButtons : public LiveServerTest {
protected:
    Headless h;
};

} // namespace

TEST_P(BillButtons, WithoutTheirRightsSaveAndAuditAreRefusedWhenClickedOrDisabledAsTheBillSays)
{
    struct Case {
        const char *formClass;
        bool onClick; // false: disabled without the right
    };
    const Case cases[] = {
        {"TForm_PP_Purchase", false},      {"TForm_PP_Order", false},    {"TForm_ST_AssetsIn", false},
        {"TForm_ST_Assets_Inout", false},  {"TForm_SS_Order", true},     {"TForm_SS_Checkaccount", true},
        {"TForm_PP_PromotionPlan", true},  {"TForm_ST_Allot", true},     {"TForm_ST_ApplyAllot", true},
        {"TForm_ST_Inout", true},          {"TForm_ST_Draw", true},      {"TForm_ST_Shortstock", true},
        {"TForm_ST_Wastemanage", true},    {"TForm_ST_Adjust", true},    {"TForm_ST_Bal", true},
        {"TForm_ST_Disrecondition", true}, {"TForm_ST_Discombin", true}, {"TForm_AC_Cash", true},
        {"TForm_AC_Rebate", true},         {"TForm_EX_Reg", true},       {"TForm_EP_Engineering", true},
        {"TForm_OA_DraftContract", true},
    };
    loginOperator({QStringLiteral("0100102")}, QStringLiteral("开单员"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.formClass);
        auto f = frametest::open<frames::BillForm>(QString::fromLatin1(c.formClass));
        ASSERT_TRUE(f);
        for (const char *command : {"save", "audit"}) {
            QAction *a = f->command(QString::fromLatin1(command));
            ASSERT_TRUE(a) << command;
            EXPECT_EQ(frametest::enabled(f.get(), QString::fromLatin1(command)), c.onClick) << command;
            if (!c.onClick)
                continue;
            h.clear();
            a->trigger();
            EXPECT_EQ(h.texts(), QStringList{kNoRightText}) << command;
        }
    }
}

VENDREL_LIVE_BACKENDS(BillButtons);
