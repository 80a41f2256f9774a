// SPDX-License-Identifier: GPL-3.0-or-later
// 修改单据 of a sales contract, headless through a real server on both backends: the
// goods added to a contract on file take its customer's price level, as on 合同拟订.
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/rowset.h"
#include "client/frames/billform.h"
#include "client/frames/detailgrid.h"
#include "client/frames/pagedlist.h"
#include "client/frames/tests/frametest.h"
#include "server/core/clock.h"

#include <QComboBox>
#include <QDialog>

using namespace vendrel;
using namespace vendrel::client;
using namespace frametest;

namespace {

class SalesContractEditor : public AreaFormTest {
protected:
    void SetUp() override
    {
        AreaFormTest::SetUp();
        if (!server)
            return;
        server->clock().set(QDateTime(kToday, QTime(9, 0)));
        customer = add("insert into aa_company (tablecode, name, customer, sprice) values ('C1', '王五', 1, 2)", {},
                       "companyid");
        salesman = add("insert into aa_staff (tablecode, name, salesman) values ('S1', '张三', 1)", {}, "staffid");
        fridge = add("insert into aa_goods (tablecode, name, sprice) values ('G1', '冰箱', 99)", {}, "goodsid");
    }
    // The goods chooser's driver: the goods of the given name ticked, then 确定.
    static std::function<int(QDialog *)> tick(const QString &name)
    {
        return [name](QDialog *d) {
            auto *rows = d->findChild<RowSet *>("ClientDataSet1");
            auto *grid = d->findChild<DataGrid *>("DBGridEh1");
            EXPECT_TRUE(rows && grid);
            if (rows && grid)
                for (int r = 0; r < rows->rowCount(); ++r)
                    if (rows->value(r, u"name").toString() == name)
                        emit grid->view()->pressed(grid->view()->model()->index(r, 0));
            trigger(d, "confirm");
            return int(QDialog::Accepted);
        };
    }

    qint64 customer = 0, salesman = 0, fridge = 0;
    static inline const QDate kToday{2026, 6, 10};
    ClockStandsStill m_clock{kToday};
};

// A sales contract of a customer at price level 2 (参考售价) gets a second goods item in
// the editor: the row comes at that level's price, as the first did on the drafting
// form, and is stored so (it came at 0 before a customer was chosen again).
TEST_P(SalesContractEditor, GoodsAddedInTheEditorTakeTheCustomersPriceLevel)
{
    {
        auto f = open<frames::BillForm>("TForm_OA_DraftContract");
        ASSERT_TRUE(f);
        f->setChosen("customerid", customer, "王五");
        f->setProperty("priceIndex", 2); // what the customer's pick gives
        h.drivers.push_back(tick("冰箱"));
        trigger(f.get(), "N1");
        ASSERT_EQ(f->detail().rows().rowCount(), 1) << h.texts().join('|').toStdString();
        f->setValue("contractno", "HT-S");
        f->setValue("startdate", "2026-06-01");
        f->setValue("enddate", "2026-12-31");
        f->setChosen("salesmanid", salesman, "张三");
        trigger(f.get(), "save");
        ASSERT_EQ(h.last(), "保存成功！") << h.texts().join('|').toStdString();
    }
    add("insert into aa_goods (tablecode, name, sprice) values ('G2', '彩电', 55)", {}, "goodsid");
    auto l = open<frames::PagedList>("TForm_OA_DraftContract_Query");
    ASSERT_TRUE(l);
    auto *range = l->findChild<QComboBox *>("ComboBox2");
    ASSERT_TRUE(range);
    range->setCurrentIndex(range->count() - 1);
    emit range->activated(range->count() - 1);
    ASSERT_EQ(l->rows().rowCount(), 1);
    QStringList prices;
    h.drivers.push_back([this, &prices](QDialog *d) {
        auto *e = static_cast<frames::BillForm *>(d);
        h.drivers.push_back(tick("彩电"));
        trigger(d, "N1");
        prices = column(e->detail().rows(), "newprice") + column(e->detail().rows(), "oldprice");
        trigger(d, "save");
        return d->result();
    });
    trigger(l.get(), "editBill");
    EXPECT_EQ(prices, (QStringList{"99", "55", "99", "55"})) << h.texts().join('|').toStdString();
    EXPECT_EQ(count("select count(*) from oa_draftcontractdetail where newprice = 55 and oldprice = 55"), 1)
        << h.texts().join('|').toStdString();
}

VENDREL_LIVE_BACKENDS(SalesContractEditor);

} // namespace
