// SPDX-License-Identifier: GPL-3.0-or-later
// The in/out bill forms through a real server: the entry saves and audits bills (the
// server moves the stock) and starts a new bill after each; its print box follows the
// print right; the editor opened view-only, as the stock views open it, or on an audited
// bill writes nothing.
#include "client/common/rowset.h"
#include "client/frames/billform.h"
#include "client/frames/detailgrid.h"
#include "client/frames/tests/frametest.h"

#include <QCheckBox>
#include <QComboBox>

using namespace vendrel;
using namespace frametest;

namespace {

class InoutForms : public LiveServerTest {
protected:
    void seed()
    {
        store = server->insert("insert into aa_store (name, typeflag) values ('一仓', 0)", {}, "storeid");
        goods = server->insert("insert into aa_goods (name, tablecode) values ('空调', 'K1')", {}, "goodsid");
    }
    static void addRow(BillForm &bill, qint64 goods, qint64 store, int qty, double price)
    {
        RowSet &rows = bill.detail().rows();
        const int r = rows.appendRow();
        rows.setValue(r, u"goodsid", goods);
        rows.setValue(r, u"storeid", store);
        rows.setValue(r, u"qty", qty);
        rows.setValue(r, u"price", price);
        rows.setValue(r, u"referbilltype", 0);
    }
    qint64 bill(int state)
    {
        const qint64 id = server->insert("insert into st_inout (billcode, billdate, billtype, billstate) "
                                         "values ('CR1', '2024-06-01 00:00:00', 0, ?)",
                                         {state}, "inoutid");
        server->exec("insert into st_inoutdetail (inoutid, goodsid, storeid, qty, price, goodsamount) "
                     "values (?, ?, ?, 1, 2, 2)",
                     {id, goods, store});
        return id;
    }
    Headless h;
    qint64 store = 0, goods = 0;
};

} // namespace

TEST_P(InoutForms, EntrySavesAndAuditsAndStartsANewBillAfterEach)
{
    seed();
    auto entry = open<BillForm>("TForm_ST_Inout");
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->printBox() && entry->printBox()->isEnabled());
    EXPECT_FALSE(enabled(entry.get(), cmd::remove)) << "the entry deletes nothing";

    addRow(*entry, goods, store, 5, 2);
    trigger(entry.get(), "save");
    EXPECT_EQ(h.last(), "保存成功！") << h.texts().join('|').toStdString();
    EXPECT_EQ(server->scalar("select count(*) from st_inout where billstate=0").toInt(), 1);
    EXPECT_DOUBLE_EQ(server->scalar("select goodsamount from st_inoutdetail").toDouble(), 10);
    EXPECT_EQ(entry->billId(), 0) << "a new bill follows";
    EXPECT_EQ(entry->detail().rows().rowCount(), 0);

    addRow(*entry, goods, store, 3, 4);
    trigger(entry.get(), "audit");
    EXPECT_EQ(h.last(), "审核成功！") << h.texts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(server->scalar("select stock from aa_partstore where goodsid=? and storeid=?", {goods, store}).toDouble(),
                     3);
}

TEST_P(InoutForms, PrintBoxFollowsThePrintRight)
{
    for (const bool may : {false, true}) {
        SCOPED_TRACE(may);
        loginOperator(may ? QStringList{"2200502", "2200503", "2200506"} : QStringList{"2200502", "2200503"},
                      may ? QStringLiteral("打印员") : QStringLiteral("开单员"));
        auto entry = open<BillForm>("TForm_ST_Inout");
        ASSERT_TRUE(entry);
        ASSERT_TRUE(entry->printBox());
        EXPECT_EQ(entry->printBox()->isEnabled(), may);
        if (!may)
            EXPECT_FALSE(entry->printBox()->isChecked());
    }
}

TEST_P(InoutForms, EditorViewOnlyOrOnAnAuditedBillWritesNothing)
{
    seed();
    struct Case {
        const char *what;
        int state;
        bool viewOnly;
        const char *caption;
        bool writes;
    } cases[] = {
        {"an open bill", 0, false, "修改单据", true},
        {"an open bill from a stock view", 0, true, "单据明细", false},
        {"an audited bill", 1, false, "单据明细", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 id = bill(c.state);
        // The stock views' arguments: the bill's id and viewOnly.
        auto editor = open<BillForm>("TForm_ST_Inout_Edit1", {{"billId", id}, {"viewOnly", c.viewOnly ? 1 : 0}});
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->billId(), id);
        EXPECT_EQ(editor->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(enabled(editor.get(), "save"), c.writes);
        EXPECT_EQ(enabled(editor.get(), "audit"), c.writes);
        EXPECT_EQ(editor->detail().rows().rowCount(), 1);
        editor->close();
    }
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
}

VENDREL_LIVE_BACKENDS(InoutForms);
