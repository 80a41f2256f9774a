// SPDX-License-Identifier: GPL-3.0-or-later
// The paged list's lower tabs through a real server: the active tab follows the current
// row and keeps its own current row, a tab is loaded when it is chosen, a refresh or a
// dialog removing rows loads it once, an empty list closes it; and the list's popup
// under the name the main window's auto-refresh looks for.
#include "client/common/datagrid.h"
#include "client/common/rowset.h"
#include "client/frames/pagedlist.h"
#include "frametest.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTabWidget>

using namespace vendrel;
using namespace frametest;

namespace {

class LowerTabs : public LiveServerTest {
protected:
    qint64 customer(const QString &code)
    {
        return server->insert("insert into aa_company (tablecode, name, customer) values (?, ?, 1)", {code, code},
                              "companyid");
    }
    void bill(qint64 company, const QString &code, double amount)
    {
        server->exec("insert into ac_cash (billcode, companyid, aramount) values (?, ?, ?)", {code, company, amount});
    }
    static QStringList bills(PagedList &l) { return column(*l.tabRows(0), "billcode"); }
    Headless h;
};

} // namespace

TEST_P(LowerTabs, TheActiveTabFollowsTheCurrentRowWithItsFooters)
{
    const qint64 a = customer("A"), b = customer("B");
    customer("C");
    bill(a, "XA1", 10.5);
    bill(a, "XA2", 20);
    bill(b, "XB1", 7);
    server->exec("insert into aa_devicedetail (customerid, sn1) values (?, 'SN-C')",
                 {server->scalar("select companyid from aa_company where tablecode='C'")});
    auto list = open<PagedList>("TSample_CustomerBills");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->lowerTabCount(), 2);
    EXPECT_EQ(list->tabRows(0)->objectName(), "ClientDataSet2");
    EXPECT_EQ(bills(*list), (QStringList{"XA1", "XA2"}));
    DataGrid *grid = list->tabGrid(0);
    EXPECT_EQ(grid->footerText(0), "合计");
    EXPECT_EQ(grid->footerText(1), "30.50");

    QSignalSpy loads(list.get(), &PagedList::lowerTabLoaded);
    list->rows().setCurrentRow(1);
    EXPECT_EQ(bills(*list), QStringList{"XB1"});
    list->rows().setCurrentRow(2);
    EXPECT_TRUE(bills(*list).isEmpty());
    EXPECT_EQ(loads.count(), 2) << "one load per move, of the active tab only";
    EXPECT_FALSE(list->tabRows(1)->isActive()) << "a tab not shown is not loaded";

    list->findChild<QTabWidget *>("PageControl2")->setCurrentIndex(1);
    EXPECT_EQ(column(*list->tabRows(1), "sn1"), QStringList{"SN-C"});
    list->rows().setCurrentRow(0);
    EXPECT_TRUE(column(*list->tabRows(1), "sn1").isEmpty());
}

TEST_P(LowerTabs, ARefreshLoadsTheTabOnceAndKeepsItsRow)
{
    const qint64 a = customer("A");
    customer("B");
    bill(a, "XA1", 1);
    bill(a, "XA2", 2);
    auto list = open<PagedList>("TSample_CustomerBills");
    ASSERT_TRUE(list);
    list->tabRows(0)->setCurrentRow(1);
    bill(a, "XA0", 3);
    QSignalSpy loads(list.get(), &PagedList::lowerTabLoaded);
    trigger(list.get(), cmd::refresh);
    EXPECT_EQ(loads.count(), 1);
    EXPECT_EQ(bills(*list), (QStringList{"XA1", "XA2", "XA0"}));
    EXPECT_EQ(list->tabRows(0)->fieldValue(u"billcode").toString(), "XA2");

    // A dialog that removes rows: no load per removed row, one at the end, for the row
    // finally current.
    loads.clear();
    list->whileRefreshing([&] {
        EXPECT_TRUE(list->refreshing());
        list->rows().deleteRow(0);
        list->rows().acceptChanges();
    });
    EXPECT_FALSE(list->refreshing());
    EXPECT_EQ(loads.count(), 1);
    EXPECT_EQ(list->rows().fieldValue(u"tablecode").toString(), "B");
    EXPECT_TRUE(bills(*list).isEmpty());
}

TEST_P(LowerTabs, AnEmptyListClosesTheTabAndThePopupRefreshes)
{
    const qint64 a = customer("A");
    bill(a, "XA1", 1);
    auto list = open<PagedList>("TSample_CustomerBills");
    ASSERT_TRUE(list);
    EXPECT_EQ(bills(*list), QStringList{"XA1"});
    server->exec("delete from ac_cash");
    server->exec("delete from aa_company where companyid>1");

    // The main window's auto-refresh clicks 刷新 of the popup by this name.
    auto *popup = list->findChild<QMenu *>("AutoResfreshPop1");
    ASSERT_NE(popup, nullptr);
    QAction *refresh = nullptr;
    for (QAction *x : popup->actions())
        if (x->text() == "刷新")
            refresh = x;
    ASSERT_NE(refresh, nullptr);
    refresh->trigger();
    EXPECT_TRUE(list->rows().isEmpty());
    EXPECT_FALSE(list->tabRows(0)->isActive());

    customer("D");
    refresh->trigger();
    EXPECT_EQ(column(list->rows(), "tablecode"), QStringList{"D"});
    EXPECT_TRUE(list->tabRows(0)->isActive());
}

VENDREL_LIVE_BACKENDS(LowerTabs);
