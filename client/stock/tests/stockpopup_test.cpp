// SPDX-License-Identifier: GPL-3.0-or-later
// The stock bill lists' popups through a real server on both backends: their entries in
// their groups (折废 beside 删除 on 领料查询, no 在线帮助 on 申请查询), 打印 and 导出Excel
// off the popup, 退出 last, closing the window.
#include "client/frames/pagedlist.h"
#include "client/frames/tests/frametest.h"

#include <QAction>
#include <QMenu>

using namespace vendrel;
using namespace vendrel::client;
using namespace frametest;

namespace {

class StockPopup : public AreaFormTest {
protected:
    Headless h;
};

} // namespace

TEST_P(StockPopup, TheBillListsPopupsHoldTheirEntriesInTheirGroups)
{
    const QStringList head{"审核", "反审核", "-", "删除"};
    const QStringList tail{"-", "修改单据\tCtrl+E", "操作日志\tCtrl+L", "在线帮助", "刷新\tF5", "-", "退出\tEsc"};
    const QStringList plain = head + tail;
    const struct {
        const char *form;
        QStringList popup;
    } cases[] = {
        {"TForm_ST_Inout_Query1", plain},
        {"TForm_ST_Bal_Query1", plain},
        {"TForm_ST_Adjust_Query1", plain},
        {"TForm_ST_Discombin_Query1", plain},
        {"TForm_ST_Disrecondition_Query1", plain},
        {"TForm_ST_Draw_Query1", head + QStringList{"折废"} + tail},
        {"TForm_ST_Allot_Query1", plain},
        {"TForm_ST_ApplyAllot_Query1",
         head + QStringList{"-", "修改单据\tCtrl+E", "操作日志\tCtrl+L", "刷新\tF5", "-", "退出\tEsc"}},
        {"TForm_ST_Shortstock_Query1", plain},
        {"TForm_ST_Wastemanage_Query1", plain},
        {"TForm_ST_AssetsIn_Query", plain},
        {"TForm_ST_Assets_Inout_Query", plain},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.form);
        auto l = open<frames::PagedList>(c.form);
        ASSERT_TRUE(l);
        QMenu *menu = l->popup();
        EXPECT_EQ(menu->objectName(), QStringLiteral("AutoResfreshPop1"));
        EXPECT_EQ(popupEntries(menu).join(' ').toStdString(), c.popup.join(' ').toStdString());
        menu->actions().last()->trigger();
        EXPECT_FALSE(l->isVisible()) << "退出 closed the list";
    }
}

VENDREL_LIVE_BACKENDS(StockPopup);
