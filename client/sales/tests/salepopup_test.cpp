// SPDX-License-Identifier: GPL-3.0-or-later
// 销售查询's popup through a real server on both backends: its entries in their groups,
// 打印 on the top bar only, 退出 closing the window, and an audited bill's entries off
// as its buttons are.
#include "client/frames/pagedlist.h"
#include "client/frames/tests/frametest.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>

using namespace vendrel;
using namespace vendrel::client;
using namespace frametest;

namespace {

class SalePopup : public AreaFormTest {
protected:
    Headless h;
};

} // namespace

TEST_P(SalePopup, TheListsPopupHoldsItsEntriesInTheirGroups)
{
    const qint64 customer = add("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
    add("insert into ss_sale (billcode, billdate, billtype, saletype, typeflag, billstate, customerid) "
        "values ('XS-1', '2024-06-01 00:00:00', 0, 0, 0, 1, ?)",
        {customer}, "saleid");
    auto l = open<frames::PagedList>("TForm_SS_Sale_Query1");
    ASSERT_TRUE(l);
    auto *range = l->findChild<QComboBox *>("ComboBox2");
    ASSERT_TRUE(range);
    range->setCurrentIndex(range->count() - 1); // 全部业务
    emit range->activated(range->count() - 1);
    ASSERT_EQ(l->rows().rowCount(), 1);
    QMenu *menu = l->popup();
    EXPECT_EQ(menu->objectName(), QStringLiteral("AutoResfreshPop1"));
    EXPECT_EQ(popupEntries(menu), (QStringList{"审核", "反审核", "-", "删除", "-", "修改提成奖惩", "修改优惠卷明细",
                                               "-", "修改单据\tCtrl+E", "操作日志\tCtrl+L", "发送短信", "在线帮助",
                                               "刷新\tF5", "导出Excel\tCtrl+O", "我的配置列", "-", "退出\tEsc"}));
    ASSERT_TRUE(l->command("print")) << "打印 stays on the top bar";
    // The audited bill: 审核, 删除, 修改单据 and 修改优惠卷明细 off in the popup as well.
    const QStringList off{"审核", "删除", "修改单据", "修改优惠卷明细"};
    for (QAction *a : menu->actions())
        if (!a->isSeparator())
            EXPECT_EQ(a->isEnabled(), !off.contains(a->text())) << a->text().toStdString();
    menu->actions().last()->trigger();
    EXPECT_FALSE(l->isVisible()) << "退出 closed the list";
}

// The order, reconciliation and promotion plan lists: their entries in their groups,
// 在线帮助 also as the link under the side buttons where the list has it.
TEST_P(SalePopup, TheOtherBillListsPopupsHoldTheirEntriesInTheirGroups)
{
    const QStringList plain{"审核",     "反审核",   "-", "删除",     "-", "修改单据\tCtrl+E", "操作日志\tCtrl+L",
                            "在线帮助", "刷新\tF5", "-", "退出\tEsc"};
    const struct {
        const char *form;
        QStringList popup;
        bool helpLink;
    } cases[] = {
        {"TForm_SS_Order_Query1", plain, true},
        {"TForm_SS_Checkaccount_Query1", plain, true},
        {"TForm_SP_PromotionPlan_Query",
         {"审核", "反审核", "-", "停用", "删除", "-", "导出Excel\tCtrl+O", "-", "修改单据\tCtrl+E", "操作日志\tCtrl+L",
          "刷新\tF5", "-", "退出\tEsc"},
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.form);
        auto l = open<frames::PagedList>(c.form);
        ASSERT_TRUE(l);
        EXPECT_EQ(popupEntries(l->popup()).join(' ').toStdString(), c.popup.join(' ').toStdString());
        EXPECT_EQ(l->findChild<QWidget *>("Label3") != nullptr, c.helpLink) << "the link 在线帮助？";
        l->popup()->actions().last()->trigger();
        EXPECT_FALSE(l->isVisible()) << "退出 closed the list";
    }
}

VENDREL_LIVE_BACKENDS(SalePopup);
