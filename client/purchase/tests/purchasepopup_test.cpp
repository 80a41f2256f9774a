// SPDX-License-Identifier: GPL-3.0-or-later
// 采购查询's and 采购订单查询's popups through a real server on both backends: their
// entries in their groups, 在线帮助 among them and as the link under the side buttons,
// 打印 and 新单 on the top bar only, 退出 closing the window.
#include "client/frames/pagedlist.h"
#include "client/frames/tests/frametest.h"

#include <QAction>
#include <QMenu>

using namespace vendrel;
using namespace vendrel::client;
using namespace frametest;

namespace {

class PurchasePopup : public AreaFormTest {
protected:
    Headless h;
};

} // namespace

TEST_P(PurchasePopup, TheBillListsPopupsHoldTheirEntriesInTheirGroups)
{
    const QStringList common{"审核",     "反审核",  "-", "删除", "-", "修改单据\tCtrl+E", "操作日志\tCtrl+L",
                             "在线帮助", "刷新\tF5"};
    const struct {
        const char *form;
        QStringList popup;
    } cases[] = {
        {"TForm_PP_Purchase_Query1", common + QStringList{"-", "退出\tEsc"}},
        {"TForm_PP_Order_Query1", common + QStringList{"导出Excel\tCtrl+O", "-", "退出\tEsc"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.form);
        auto l = open<frames::PagedList>(c.form);
        ASSERT_TRUE(l);
        QMenu *menu = l->popup();
        EXPECT_EQ(menu->objectName(), QStringLiteral("AutoResfreshPop1"));
        EXPECT_EQ(popupEntries(menu), c.popup);
        EXPECT_TRUE(l->command("print") && l->command("newBill")) << "打印 and 新单 stay on the top bar";
        EXPECT_TRUE(l->findChild<QWidget *>("Label3")) << "the link 在线帮助？ under the side buttons";
        menu->actions().last()->trigger();
        EXPECT_FALSE(l->isVisible()) << "退出 closed the list";
    }
}

VENDREL_LIVE_BACKENDS(PurchasePopup);
