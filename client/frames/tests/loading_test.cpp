// SPDX-License-Identifier: GPL-3.0-or-later
// The loading window over the long reads of the lists that ask for it, by each road to
// it: a paged list's loadingWindow, the windows written by hand around their read, the
// report frame. Every read of the form's rows is made while "Form_ShowLoadData" is up,
// and after it the window and the wait cursor are gone, also when the read fails, and
// no message is ever shown over the window. Lists that do not ask for it read without it.
#include "client/common/clientcontext.h"
#include "client/frames/framecore.h"
#include "client/print/printreport.h"
#include "client/testing/headless.h"
#include "client/testing/liveserver.h"
#include "client/testing/scriptedcalls.h"
#include "common/protocol.h"
#include "shippeddata.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace vendrel;
using namespace vendrel::client;
using vendrel::client::testing::Headless;
using vendrel::client::testing::LiveServerTest;
using vendrel::client::testing::ScriptedCalls;

using vendrel::client::testing::ShippedDataFolder;

namespace {

// One form and the read of its rows: a numbered query, or RE_AllReport when query is 0.
struct Load {
    const char *formClass;
    QVariantMap args;
    int query;
    bool loadingWindow = true; // false: a list that reads without it
};

class LoadingWindowForms : public LiveServerTest {
protected:
    // Each form opened twice: its read answered, then refused.
    void check(const QVector<Load> &loads)
    {
        for (const Load &l : loads)
            for (const bool refused : {false, true}) {
                SCOPED_TRACE(std::string(l.formClass) + (refused ? " (read refused)" : ""));
                checkOne(l, refused);
            }
    }

private:
    void checkOne(const Load &l, bool refused)
    {
        const frames::FormInfo *info = frames::FormCatalogue::find(QString::fromLatin1(l.formClass));
        ASSERT_NE(info, nullptr);
        h.clear();
        ScriptedCalls calls(*clientContext().server);
        const int dispid = l.query > 0 ? AA_Query : RE_AllReport;
        if (refused && l.query > 0)
            calls.refuseQuery(l.query, QStringLiteral("读取失败"), 100);
        else if (refused)
            calls.refuse(RE_AllReport, QStringLiteral("读取失败"), 100);
        FormRequest r;
        r.formClass = info->formClass;
        r.caption = info->caption;
        r.args = info->args;
        for (auto it = l.args.begin(); it != l.args.end(); ++it)
            r.args.insert(it.key(), it.value());
        std::unique_ptr<QWidget> w(info->factory(r, nullptr));
        ASSERT_TRUE(w);
        w->show();
        int reads = 0;
        for (const ScriptedCalls::Call &c : calls.callsOf(dispid)) {
            if (l.query > 0 && c.args.value(0).toList().value(2).toInt() != l.query)
                continue;
            ++reads;
            EXPECT_EQ(c.loading, l.loadingWindow) << "read " << reads;
            if (l.loadingWindow)
                EXPECT_TRUE(c.busy) << "read " << reads << " without the wait cursor";
            EXPECT_EQ(c.status == CallStatus::Ok, !refused) << "read " << reads;
        }
        EXPECT_GE(reads, 1) << "the rows are read at the opening";
        EXPECT_FALSE(vendrel::client::testing::loadingWindowUp()) << "the loading window stays up";
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the wait cursor stays up";
        for (const Headless::Shown &s : h.shown)
            EXPECT_FALSE(s.overLoadingWindow) << s.text.toStdString();
        w->close();
    }

    // The forms find the shipped regions file where the program keeps it.
    ShippedDataFolder m_data;
    Headless h;
};

} // namespace

// A paged list asks for the loading window by its declaration; the others keep without.
TEST_P(LoadingWindowForms, PagedListsThatAskForItReadUnderTheLoadingWindow)
{
    check({{"TForm_AC_Counteract_Query2", {{"kind", 0}}, 151},
           {"TForm_AC_Counteract_Query2", {{"kind", 1}}, 151},
           {"TForm_AA_Staff", {}, 1035, false}});
}

// The windows written by hand hold the loading window over their own read.
TEST_P(LoadingWindowForms, HandWrittenListsReadUnderTheLoadingWindow)
{
    check({{"TForm_AA_CustomerItem2", {}, 31},
           {"TForm_AA_Devicedetail2", {{"kind", 0}}, 74},
           {"TForm_AA_Devicedetail2", {{"kind", 1}}, 74},
           {"TForm_AA_Staff2", {}, 35},
           {"TForm_AA_GoodsItem_UsestockDetail", {}, 155},
           {"TForm_AA_GoodsItem_OrderqtyDetail", {}, 154},
           {"TForm_AA_GoodsItem_PartStock3", {}, 116},
           {"TForm_AA_GoodsItem_Shortstock", {}, 0},
           {"TForm_OA_ServiceMap", {}, 138}});
}

// The report frame: the reports (RE_AllReport) and the lists and drill-downs of
// numbered queries.
TEST_P(LoadingWindowForms, ReportWindowsReadUnderTheLoadingWindow)
{
    check({{"TForm_RE_AC_Cash_Day", {}, 0}, {"TForm_RE_RP_Detail1", {}, 89}, {"TForm_RE_RP_Detail2", {}, 89}});
}

VENDREL_LIVE_BACKENDS(LoadingWindowForms);
