// SPDX-License-Identifier: GPL-3.0-or-later
// One operator bound to a store, across the areas as the program links them and against
// a real server: the store catalogue (仓库目录) lists every store, the store chooser of
// the bills and the store box of 分仓库存 only his own.
#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/common/rowset.h"
#include "client/login/shell.h"
#include "client/testing/headless.h"
#include "client/testing/liveserver.h"
#include "frametest.h"

#include <QComboBox>
#include <QWidget>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::client;
using vendrel::client::testing::Headless;
using vendrel::client::testing::LiveServerTest;

namespace {

// Fixture for a test on a live server. LiveServerTest gives the server, the session and
// loginOperator, and h keeps what the program would have shown on screen, so a test can end by
// checking that nothing was shown.
class StoreBoundOperator : public LiveServerTest {
protected:
    Headless h;
};

} // namespace

TEST_P(StoreBoundOperator, SeesEveryStoreInTheCatalogueAndOnlyHisOwnInBillsAndStockViews)
{
    // Returns the new row's storeid, which the binding to the operator needs; for the other two
    // stores it is dropped.
    const auto store = [&](const char *name) {
        return server->insert(QStringLiteral("insert into aa_store (name, typeflag, companyflag, useflag) "
                                             "values (?, 0, 0, 0)"),
                              {QString::fromUtf8(name)}, QStringLiteral("storeid"));
    };
    const qint64 mine = store("一号库");
    store("二号库");
    store("三号库");
    // The expected names are read back in key order instead of being written out, so stores the
    // database held before are counted too. Hence at least three, not exactly three.
    QStringList every;
    for (const auto &r : server->account().query(QStringLiteral("select name from aa_store order by storeid")).rows)
        every << r.value(0).toString();
    ASSERT_GE(every.size(), 3);

    loginOperator({QStringLiteral("0100502"), QStringLiteral("2200402")});
    // The binding needs the staff id, known only after the login. That login came before this row,
    // so the operator's record is read again and published before any form opens.
    server->exec(QStringLiteral("insert into aa_staffstore (staffid, storeid) values (?, ?)"),
                 {clientContext().currentStaffId(), mine});
    session->readOperatorRecord();
    PublishSession(*session);
    // Without the restriction in force the chooser and the box below would have no reason to leave
    // out 二号库 and 三号库.
    ASSERT_TRUE(clientContext().op().storeRestricted);

    auto catalogue = frametest::open<QWidget>(QStringLiteral("TForm_AA_Store"));
    ASSERT_TRUE(catalogue);
    auto *grid = catalogue->findChild<DataGrid *>(QStringLiteral("DBGridEh1"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(frametest::column(*grid->rowSet(), QStringLiteral("name")), every) << "仓库目录 lists every store";

    auto chooser = frametest::open<QWidget>(QStringLiteral("TForm_AA_Store_Select1"));
    ASSERT_TRUE(chooser);
    grid = chooser->findChild<DataGrid *>(QStringLiteral("DBGridEh1"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(frametest::column(*grid->rowSet(), QStringLiteral("name")), QStringList{QStringLiteral("一号库")})
        << "a bill's store chooser";

    auto stock = frametest::open<QWidget>(QStringLiteral("TForm_AA_GoodsItem_PartStock"));
    ASSERT_TRUE(stock);
    auto *box = stock->findChild<QComboBox *>(QStringLiteral("ComboBox2"));
    ASSERT_NE(box, nullptr);
    // Blank entries of the box are skipped, so only store names are compared.
    QStringList boxStores;
    for (int i = 0; i < box->count(); ++i)
        if (!box->itemText(i).isEmpty())
            boxStores << box->itemText(i);
    EXPECT_EQ(boxStores, QStringList{QStringLiteral("一号库")}) << "分仓库存's store box";
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join(QLatin1Char('|')).toStdString();
}

VENDREL_LIVE_BACKENDS(StoreBoundOperator);
