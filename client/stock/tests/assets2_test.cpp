// SPDX-License-Identifier: GPL-3.0-or-later
// The asset bills' own choice of the rows' columns (我的配置列) through a real server:
// the receipt's entry and its editor share one layout under 资产入库, the borrow/return
// entry and its editor one under 借用、归还开单, each apart from the other bills' editors
// (all titled 修改单据).
#include "client/stock/tests/stockforms.h"

#include <QTreeWidget>

using namespace vendrel;
using namespace stockforms;

namespace {

class AssetColumns : public StockFormTest {
protected:
    // Whether the rows' column of that field is hidden.
    static bool hidden(BillForm &f, const char *field)
    {
        DataGrid *grid = f.detail().grid();
        return !grid->isColumnVisible(grid->findColumn(QString::fromLatin1(field)));
    }
    // 我的配置列 on the form's rows, unticking the column of that title.
    void hideColumn(BillForm &f, const QString &title)
    {
        h.drivers.push_back([title](QDialog *d) {
            auto *list = d->findChild<QTreeWidget *>();
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                if (list->topLevelItem(i)->text(1) == title)
                    list->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
            press(d, "BitBtn1");
            return d->result();
        });
        trigger(&f, "ownColumns");
    }
    std::unique_ptr<BillForm> openBill(const QString &formClass)
    {
        const auto bill = [&](const char *sql, const char *key) {
            return QVariantMap{{"billId", server->insert(sql, {}, key)}, {"viewOnly", 0}};
        };
        QVariantMap args;
        if (formClass == "TForm_ST_AssetsIn_Edit1")
            args = bill("insert into st_assetsin (billcode, billdate) values ('ZR1', '2024-06-01')", "assetsinid");
        else if (formClass == "TForm_ST_Assets_Inout_Edit1")
            args = bill("insert into st_assetsborrow (billcode, billdate, billtype) values ('JY1', '2024-06-01', 0)",
                        "assetsborrowid");
        else if (formClass == "TForm_ST_Inout_Edit1")
            args =
                bill("insert into st_inout (billcode, billdate, billtype) values ('CR1', '2024-06-01', 0)", "inoutid");
        return open<BillForm>(formClass, args);
    }
};

} // namespace

// A column hidden on an asset bill's entry or editor stays hidden on both, and on no
// other bill's editor; one hidden on another bill's editor leaves the asset bills be.
TEST_P(AssetColumns, TheEntryAndItsEditorShareTheirOwnColumns)
{
    const char *remark = "remark";
    const struct {
        const char *hiddenOn;
        QStringList alsoHidden, notHidden;
    } cases[] = {
        {"TForm_ST_AssetsIn_Edit1",
         {"TForm_ST_AssetsIn", "TForm_ST_AssetsIn_Edit1"},
         {"TForm_ST_Assets_Inout_Edit1", "TForm_ST_Inout_Edit1"}},
        {"TForm_ST_AssetsIn", {"TForm_ST_AssetsIn_Edit1"}, {"TForm_ST_Assets_Inout", "TForm_ST_Assets_Inout_Edit1"}},
        {"TForm_ST_Assets_Inout_Edit1",
         {"TForm_ST_Assets_Inout", "TForm_ST_Assets_Inout_Edit1"},
         {"TForm_ST_AssetsIn_Edit1", "TForm_ST_Inout_Edit1"}},
        {"TForm_ST_Inout_Edit1", {}, {"TForm_ST_AssetsIn_Edit1", "TForm_ST_Assets_Inout_Edit1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hiddenOn);
        server->exec("delete from aa_colconfig");
        auto f = openBill(QString::fromLatin1(c.hiddenOn));
        ASSERT_TRUE(f);
        ASSERT_FALSE(hidden(*f, remark));
        hideColumn(*f, QStringLiteral("备注"));
        EXPECT_TRUE(hidden(*f, remark)) << h.texts().join('|').toStdString();
        for (const QString &other : c.alsoHidden) {
            auto o = openBill(other);
            ASSERT_TRUE(o) << other.toStdString();
            EXPECT_TRUE(hidden(*o, remark)) << other.toStdString();
        }
        for (const QString &other : c.notHidden) {
            auto o = openBill(other);
            ASSERT_TRUE(o) << other.toStdString();
            EXPECT_FALSE(hidden(*o, remark)) << other.toStdString();
        }
    }
}

VENDREL_LIVE_BACKENDS(AssetColumns);
