// SPDX-License-Identifier: GPL-3.0-or-later
// The service report windows' popup menu beyond the grid, headless through a real
// server on both backends: 回访明细表 offers it on a right click anywhere in the window
// (a filter's caption, the filter panel, the window itself), the other visit windows
// in their grid only.
#include "client/common/datagrid.h"
#include "client/reports/reportframe.h"
#include "client/reports/tests/reportformtest.h"

#include <QApplication>
#include <QCheckBox>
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

VENDREL_LIVE_BACKENDS(ServiceReportPopups);

} // namespace
