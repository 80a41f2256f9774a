// SPDX-License-Identifier: GPL-3.0-or-later
// 维修登记 over a real server: a number the order cannot hold, typed into 时限(天) or
// 业绩点, is refused by the save with what is wrong; nothing is written and the form
// keeps what was typed, so that the clerk can correct it and save again.
#include "client/frames/pickers.h"
#include "client/frames/tests/frametest.h"
#include "client/testing/headless.h"
#include "client/testing/liveserver.h"

#include <QLineEdit>
#include <QPushButton>

using namespace vendrel;
using namespace vendrel::client;
using vendrel::client::frames::PickerCombo;
using vendrel::client::testing::Headless;
using vendrel::client::testing::LiveServerTest;

namespace {

class RegistrationValues : public LiveServerTest {
protected:
    void SetUp() override
    {
        LiveServerTest::SetUp();
        if (!server)
            return;
        customer = server->insert("insert into aa_company (tablecode, name, namecode, customer) values ('C1', "
                                  "'王五家电', 'WWJD', 1)",
                                  {}, "companyid");
        brand = server->insert("insert into aa_brand (name, namecode) values ('海尔', 'HE')", {}, "brandid");
        form = frametest::make(QStringLiteral("TForm_RP_Reg"));
        ASSERT_TRUE(form) << "a registered form";
        form->show();
        h.clear();
    }
    void TearDown() override
    {
        form.reset();
        LiveServerTest::TearDown();
    }
    template <typename T> T *child(const char *name) { return form->findChild<T *>(QString::fromLatin1(name)); }

    Headless h;
    std::unique_ptr<QWidget> form;
    qint64 customer = 0, brand = 0;
};

TEST_P(RegistrationValues, ANumberBeyondTheOrderIsRefusedWithWhatIsWrong)
{
    for (const char *box : {"Edit12", "Edit14"}) {
        SCOPED_TRACE(box);
        child<PickerCombo>("BoxCustomer")->setChosen(customer, QStringLiteral("王五家电"));
        child<PickerCombo>("BoxBrand")->setChosen(brand, QStringLiteral("海尔"));
        child<QLineEdit>("Edit4")->setText(QStringLiteral("SN-9"));
        child<QLineEdit>(box)->setText(QStringLiteral("1000000000000000"));
        h.clear();
        child<QPushButton>("BitBtn1")->click();
        EXPECT_EQ(h.last(), QStringLiteral("输入的数值太大，请重新输入！"));
        EXPECT_EQ(server->scalar("select count(*) from rp_repair").toLongLong(), 0);
        EXPECT_EQ(child<QLineEdit>("Edit4")->text(), QStringLiteral("SN-9")) << "the form keeps what was typed";
        // Corrected, the same registration goes through.
        child<QLineEdit>(box)->setText(QStringLiteral("3"));
        child<QPushButton>("BitBtn1")->click();
        EXPECT_EQ(h.last(), QStringLiteral("保存成功！"));
        EXPECT_EQ(server->scalar("select count(*) from rp_repair").toLongLong(), 1);
        server->exec("delete from rp_repair");
    }
}

} // namespace

VENDREL_LIVE_BACKENDS(RegistrationValues);
