// SPDX-License-Identifier: GPL-3.0-or-later
// The service report windows' popup menu beyond the grid, headless through a real
// server on both backends: 回访明细表 offers it on a right click anywhere in the window
// (a filter's caption, the filter panel, the window itself), the other visit windows
// in their grid only. 维修明细表, 安装明细表 and their 明细表2 refuse a ticked category
// with none chosen, and the 明细表2 a ticked 制单人 with nobody chosen.
#include "client/common/datagrid.h"
#include "client/reports/reportframe.h"
#include "client/reports/tests/reportformtest.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>

using namespace vendrel;
using namespace vendrel::client;
using namespace frametest;
using vendrel::client::reports::ReportWindow;

namespace {

class ServiceReportPopups : public reporttest::ReportFormTest {
protected:
    // A right click on the widget; whether the window's popup menu came up (it is
    // closed again).
    static bool popupOn(ReportWindow &w, QWidget *where)
    {
        w.popup()->hide();
        QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(2, 2), where->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(where, &e);
        const bool shown = w.popup()->isVisible();
        w.popup()->hide();
        return shown;
    }
};

TEST_P(ServiceReportPopups, TheVisitListOffersItsPopupAllOverTheWindow)
{
    struct Case {
        const char *form;
        bool overTheWindow;
    };
    for (const Case &c : {Case{"TForm_RE_VI_Detail1", true}, Case{"TForm_RE_VI_Total", false}}) {
        SCOPED_TRACE(c.form);
        auto w = open<ReportWindow>(c.form);
        ASSERT_TRUE(w);
        w->show();
        auto *dated = w->findChild<QCheckBox *>(QStringLiteral("CheckBox1"));
        ASSERT_TRUE(dated);
        EXPECT_EQ(popupOn(*w, dated), c.overTheWindow) << "on the caption of a filter";
        ASSERT_TRUE(dated->parentWidget());
        EXPECT_EQ(popupOn(*w, dated->parentWidget()), c.overTheWindow) << "on the filter panel";
        EXPECT_EQ(popupOn(*w, w.get()), c.overTheWindow) << "on the window";
        // The menu is the window's own: its commands, 导出 and 退出 among them.
        QStringList items;
        for (const QAction *a : w->popup()->actions())
            if (!a->isSeparator())
                items << a->text();
        EXPECT_TRUE(items.contains(QStringLiteral("导出")) && items.contains(QStringLiteral("退出")))
            << items.join(',').toStdString();
    }
}

// 维修类别 or 安装类别 (and 制单人 of the work-order lists) ticked with nothing chosen
// stops 查询 with its message and the focus on the box, the rows as they were; a
// category chosen narrows the list to it.
TEST_P(ServiceReportPopups, ATickedCategoryWithNoneChosenIsRefused)
{
    add("insert into rp_repair (billcode, billstate, billtype, billdate) values ('WX1', 4, 1, '2026-06-10 09:00:00')",
        {}, "repairid");
    add("insert into is_install (billcode, billstate, billtype, billdate) values ('AZ1', 3, 1, '2026-06-10 09:00:00')",
        {}, "installid");
    struct Case {
        const char *form, *check, *box, *message;
        bool category = true;
    };
    const Case cases[] = {
        {"TForm_RE_RP_Detail1", "CheckBox6", "BoxBillType", "请选择维修类别！"},
        {"TForm_RE_IS_Detail1", "CheckBox6", "BoxBillType", "请选择安装类别！"},
        {"TForm_RE_RP_Detail3", "CheckBox2", "ComboBoxBoxBillType", "请选择维修类别！"},
        {"TForm_RE_IS_Detail3", "CheckBox2", "BoxBillType", "请选择安装类别！"},
        {"TForm_RE_RP_Detail3", "CheckBox4", "ComboBox2", "请选择制单人！", false},
        {"TForm_RE_IS_Detail3", "CheckBox4", "ComboBox2", "请选择制单人！", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.form);
        h.clear();
        auto w = open<ReportWindow>(c.form);
        ASSERT_TRUE(w);
        w->show();
        const QString before = w->property("ReportCondition").toString();
        const int rows = w->rows().rowCount();
        auto *box = w->findChild<QComboBox *>(QString::fromLatin1(c.box));
        ASSERT_TRUE(box);
        tick(w.get(), c.check, true);
        box->setCurrentIndex(0);
        press(w.get(), "SpeedButton3");
        EXPECT_EQ(h.last(), QString::fromUtf8(c.message));
        EXPECT_EQ(w->property("ReportCondition").toString(), before) << "nothing loaded";
        EXPECT_EQ(w->rows().rowCount(), rows);
        EXPECT_EQ(w->focusWidget(), box) << "the focus on the box";

        if (!c.category)
            continue;
        // 保内 (number 1): the list of that category.
        box->setCurrentIndex(box->findText(QStringLiteral("保内")));
        press(w.get(), "SpeedButton3");
        EXPECT_TRUE(w->property("ReportCondition").toString().endsWith(" and (a.billtype=1)"))
            << w->property("ReportCondition").toString().toStdString();
    }
}

VENDREL_LIVE_BACKENDS(ServiceReportPopups);

} // namespace
