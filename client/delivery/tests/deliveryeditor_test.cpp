// SPDX-License-Identifier: GPL-3.0-or-later
// 修改单据 opened from the delivery dispatch desk, through a real server on both
// backends: a save whose answer never came, the editor then left, leaves the desk
// showing the order as the server holds it (changed when the save was taken).
#include "client/common/rowset.h"
#include "client/frames/billform.h"
#include "client/frames/pagedlist.h"
#include "client/frames/tests/frametest.h"
#include "client/testing/scriptedcalls.h"

#include <QApplication>

using namespace vendrel;
using namespace vendrel::client;
using namespace frametest;
using vendrel::client::testing::ScriptedCalls;

namespace {

class DeliveryEditor : public AreaFormTest {
protected:
    void SetUp() override
    {
        AreaFormTest::SetUp();
        customer = add("insert into aa_company (tablecode, name, customer) values ('C1', '王五', 1)", {}, "companyid");
        mainStore = store("主仓");
        goods = add("insert into aa_goods (tablecode, name, costprice) values ('G1', '空调', 100)", {}, "goodsid");
    }
    // An order in dispatch of one goods row, with contact 甲.
    qint64 order(const QString &code)
    {
        const qint64 id = add("insert into ex_express (billcode, billstate, billtype, billdate, customerid, linkman, "
                              "opid) values (?, 0, 0, '2026-03-01 10:00:00', ?, '甲', 1)",
                              {code, customer}, "expressid");
        add("insert into ex_expressdetail (expressid, goodsid, storeid, qty, outinflag) values (?, ?, ?, 1, 1)",
            {id, goods, mainStore}, "expressdetailid");
        return id;
    }
    qint64 customer = 0, mainStore = 0, goods = 0;
};

TEST_P(DeliveryEditor, ASaveWhoseAnswerNeverCameLeavesTheDeskShowingWhatTheServerHolds)
{
    int n = 0;
    for (const auto &l : ScriptedCalls::kLosses) {
        SCOPED_TRACE(l.what);
        const bool written = l.loss == ScriptedCalls::Loss::AfterRun;
        const qint64 id = order(QStringLiteral("PS-E%1").arg(++n));
        auto desk = open<frames::PagedList>("TForm_EX_Control");
        ASSERT_TRUE(desk);
        QApplication::processEvents();
        ASSERT_TRUE(desk->rows().locate(u"expressid", id));
        ScriptedCalls calls(*session);
        calls.breakOn(AA_EditBill, 1, l.loss);
        h.clear();
        bool shown = false;
        h.drivers.push_back([&](QDialog *dialog) {
            auto *editor = qobject_cast<frames::BillForm *>(dialog);
            if (!editor) {
                ADD_FAILURE() << "the editor is no bill form";
                return int(QDialog::Rejected);
            }
            shown = true;
            editor->setValue("linkman", "乙");
            trigger(editor, "save");
            EXPECT_EQ(editor->property("Saved").toInt(), 0);
            return int(QDialog::Rejected); // the clerk leaves it
        });
        trigger(desk.get(), "N1");
        ASSERT_TRUE(shown);
        EXPECT_EQ(server->scalar("select linkman from ex_express where expressid = ?", {id}).toString(),
                  written ? "乙" : "甲");
        ASSERT_TRUE(desk->rows().locate(u"expressid", id));
        EXPECT_EQ(desk->rows().fieldValue(u"linkman").toString(), written ? "乙" : "甲")
            << "the contact as the server holds it";
    }
}

VENDREL_LIVE_BACKENDS(DeliveryEditor);

} // namespace
