// SPDX-License-Identifier: GPL-3.0-or-later
// The attendance lists' commands through a real server: what their popups offer and in
// which words, the least size of each window, the today list's 导出 beside its 退出,
// and the link 在线帮助？ of 缺勤审核, which searches the knowledge base for its caption.
#include "client/common/clock.h"
#include "client/common/queryhelpers.h"
#include "client/frames/pagedlist.h"
#include "client/frames/tests/frametest.h"
#include "server/core/clock.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

#include <tuple>

using namespace vendrel;
using namespace frametest;

namespace {

const QDate kToday(2026, 3, 11);

class AttendanceLists : public LiveServerTest {
protected:
    void SetUp() override
    {
        LiveServerTest::SetUp();
        server->clock().set(QDateTime(kToday, QTime(9, 0)));
    }
    vendrel::client::ClockStandsStill m_clock{kToday};
    Headless h;
};

QStringList popupItems(QWidget *w)
{
    QStringList items;
    if (auto *menu = w->findChild<QMenu *>(QStringLiteral("PopupMenu1")))
        for (QAction *a : menu->actions())
            if (!a->isSeparator())
                items << a->text() + QLatin1Char('/') + a->shortcut().toString();
    return items;
}

// The texts of the top bar's buttons, left to right, from the one of `first` on.
QStringList buttonsFrom(QWidget *w, const char *first)
{
    auto *start = w->findChild<QToolButton *>(QString::fromLatin1(first));
    if (!start)
        return {};
    QList<QToolButton *> row;
    for (QToolButton *b : start->parentWidget()->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly))
        if (b->isVisibleTo(w) && b->mapTo(w, QPoint()).x() >= start->mapTo(w, QPoint()).x())
            row << b;
    std::sort(row.begin(), row.end(),
              [w](QToolButton *a, QToolButton *b) { return a->mapTo(w, QPoint()).x() < b->mapTo(w, QPoint()).x(); });
    QStringList texts;
    for (QToolButton *b : row)
        texts << b->text();
    return texts;
}

// Each list's popup in its own words (导出, not the workbook's 导出Excel) and its least size;
// 退出 last in the popups of the approval and today lists; the today list's 导出 before 退出
// and the reward list's 新增, 修改 and 删除 on their top bars; 在线帮助 with its link where the
// list has one.
TEST_P(AttendanceLists, PopupsSizesAndHelpLinksOfTheAttendanceLists)
{
    QStringList searched;
    const auto saved = sharedWindows().knowledgeRetrieval;
    sharedWindows().knowledgeRetrieval = [&searched](const QString &text) { searched << text; };
    const auto restore = qScopeGuard([&saved] { sharedWindows().knowledgeRetrieval = saved; });
    const struct {
        const char *form;
        QSize least;
        QStringList popup;
        const char *link; // the 在线帮助？ link; nullptr: none
        const char *topFrom;
        QStringList top; // the top bar's buttons from topFrom on
    } cases[] = {
        {"TForm_OA_Checkingin_absencefinish1",
         QSize(820, 500),
         {"审核/Ctrl+A", "删除/Ctrl+D", "导出/Ctrl+O", "在线帮助/", "刷新/F5", "退出/"},
         "Label3",
         "SpeedButton3",
         {"查询", "退出"}},
        {"TForm_OA_Checkingindetail1",
         QSize(835, 500),
         {"导出/Ctrl+O", "刷新/F5"},
         nullptr,
         "SpeedButton3",
         {"查询", "退出"}},
        {"TForm_OA_Checkingindetail2",
         QSize(835, 500),
         {"导出/Ctrl+O", "刷新/F5"},
         nullptr,
         "SpeedButton3",
         {"查询", "退出"}},
        {"TForm_OA_Checkingin_today",
         QSize(680, 420),
         {"导出/Ctrl+O", "刷新/F5", "退出/"},
         nullptr,
         "SpeedButton7",
         {"导出", "退出"}},
        {"TForm_OA_Dispatchdetail1",
         QSize(835, 500),
         {"销售明细/", "安装明细/", "维修明细/", "导出/Ctrl+O", "刷新/F5"},
         nullptr,
         "SpeedButton3",
         {"查询", "退出"}},
        {"TForm_OA_Dispatchdetail2",
         QSize(835, 500),
         {"新增/Ctrl+N", "修改/Ctrl+E", "删除/Ctrl+D", "销售明细/", "安装明细/", "维修明细/", "导出/Ctrl+O", "刷新/F5"},
         nullptr,
         "SpeedButton3",
         {"查询", "新增", "修改", "删除", "退出"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.form);
        auto list = open<PagedList>(QString::fromLatin1(c.form));
        ASSERT_TRUE(list);
        EXPECT_EQ(list->minimumSize(), c.least);
        EXPECT_EQ(popupItems(list.get()).join(' ').toStdString(), c.popup.join(' ').toStdString());
        EXPECT_EQ(buttonsFrom(list.get(), c.topFrom).join(' ').toStdString(), c.top.join(' ').toStdString());
        // The days, the tree and 查询 narrow the rows: no text box that 查询 would not read.
        EXPECT_EQ(list->findChild<QLineEdit *>(QStringLiteral("Edit1")), nullptr);
        // The reward list's buttons are its commands, enabled as they are (修改 and 删除
        // not on an empty list).
        for (const auto &[button, command, on] :
             {std::tuple{"SpBtAdd", "N4", true}, std::tuple{"SpBtEdit", "N5", false},
              std::tuple{"SpBtDelete", "N6", false}}) {
            auto *b = list->findChild<QToolButton *>(QString::fromLatin1(button));
            if (!c.top.contains(QStringLiteral("新增"))) {
                EXPECT_EQ(b, nullptr) << button;
                continue;
            }
            ASSERT_NE(b, nullptr) << button;
            ASSERT_NE(b->defaultAction(), nullptr) << button;
            EXPECT_EQ(b->defaultAction()->objectName().toStdString(), command);
            EXPECT_EQ(b->isEnabled(), on) << button;
        }
        QStringList links;
        for (QLabel *l : list->findChildren<QLabel *>())
            if (l->text() == QStringLiteral("在线帮助？"))
                links << l->objectName();
        EXPECT_EQ(links.join(' ').toStdString(), c.link ? c.link : "");
        auto *help = c.link ? list->findChild<QLabel *>(QString::fromLatin1(c.link)) : nullptr;
        if (!help || links.size() != 1)
            continue;
        EXPECT_TRUE(help->isVisibleTo(list.get()));
        searched.clear();
        QTest::mouseClick(help, Qt::LeftButton);
        trigger(list.get(), "help");
        EXPECT_EQ(searched, (QStringList{list->windowTitle(), list->windowTitle()}));
    }
    EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
}

// 考勤设置 closes by 退出(&C) beside the link 在线帮助？ under its tabs, the toolbar over the
// list holding 新增, 修改 and 删除 only; the link searches the knowledge base for 考勤设置.
TEST_P(AttendanceLists, TheSettingsWindowHasTheHelpLinkAndItsExitUnderTheTabs)
{
    QStringList searched;
    const auto saved = sharedWindows().knowledgeRetrieval;
    sharedWindows().knowledgeRetrieval = [&searched](const QString &text) { searched << text; };
    const auto restore = qScopeGuard([&saved] { sharedWindows().knowledgeRetrieval = saved; });
    auto window = open<QDialog>(QStringLiteral("TForm_OA_Checkingin_config"));
    ASSERT_TRUE(window);
    EXPECT_EQ(buttonsFrom(window.get(), "SpBtAdd").join(' ').toStdString(), "新增 修改 删除");
    auto *help = window->findChild<QLabel *>(QStringLiteral("Label1"));
    auto *exit = window->findChild<QAbstractButton *>(QStringLiteral("BitBtn1"));
    auto *grid = window->findChild<QWidget *>(QStringLiteral("DBGridEh1"));
    ASSERT_TRUE(help && exit && grid);
    EXPECT_EQ(help->text(), QStringLiteral("在线帮助？"));
    EXPECT_EQ(exit->text(), QStringLiteral("退出(&C)"));
    for (QWidget *w : {static_cast<QWidget *>(help), static_cast<QWidget *>(exit)}) {
        EXPECT_TRUE(w->isVisibleTo(window.get())) << w->objectName().toStdString();
        EXPECT_GE(w->mapTo(window.get(), QPoint()).y(), grid->mapTo(window.get(), QPoint(0, grid->height())).y())
            << w->objectName().toStdString() << " stands under the list";
    }
    QTest::mouseClick(help, Qt::LeftButton);
    EXPECT_EQ(searched, QStringList{QStringLiteral("考勤设置")});
    exit->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
}

// 考勤签到 is a window of 550 by 350 without a border or title bar; the 48 pixels of its
// banner move it when dragged with the left button, and only then.
TEST_P(AttendanceLists, TheSignInWindowHasNoBorderAndItsBannerMovesIt)
{
    auto sign = open<QDialog>(QStringLiteral("TForm_OA_Checkingin_sign"));
    ASSERT_TRUE(sign);
    EXPECT_TRUE(sign->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(sign->size(), QSize(550, 350));
    EXPECT_EQ(sign->minimumSize(), QSize(550, 350));
    EXPECT_EQ(sign->maximumSize(), QSize(550, 350));
    auto *banner = sign->findChild<QLabel *>(QStringLiteral("Image1"));
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->height(), 48);
    EXPECT_EQ(banner->mapTo(sign.get(), QPoint()), QPoint(0, 0));
    EXPECT_EQ(banner->width(), sign->width());
    const auto mouse = [banner](QEvent::Type type, const QPoint &at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(banner->mapFromGlobal(at)), QPointF(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(banner, &e);
    };
    sign->move(100, 100);
    const QPoint from = sign->pos();
    const QPoint grab = banner->mapToGlobal(QPoint(20, 20));
    mouse(QEvent::MouseMove, grab + QPoint(5, 5), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(sign->pos(), from) << "a move without the button pressed";
    mouse(QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, grab + QPoint(30, 20), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(sign->pos(), from + QPoint(30, 20));
    mouse(QEvent::MouseMove, grab + QPoint(-10, 40), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(sign->pos(), from + QPoint(-10, 40));
    mouse(QEvent::MouseButtonRelease, grab + QPoint(-10, 40), Qt::LeftButton, Qt::NoButton);
    mouse(QEvent::MouseMove, grab + QPoint(60, 60), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(sign->pos(), from + QPoint(-10, 40)) << "after the release";
}

// 员工月度薪资 opens with the focus in its month box, and Esc closes it.
TEST_P(AttendanceLists, TheSalarySheetOpensInItsMonthBox)
{
    auto sheet = open<QDialog>(QStringLiteral("TForm_OA_Salary"));
    ASSERT_TRUE(sheet);
    QApplication::setActiveWindow(sheet.get());
    QApplication::processEvents();
    ASSERT_NE(sheet->focusWidget(), nullptr);
    EXPECT_EQ(sheet->focusWidget()->objectName().toStdString(), "ComboBox2");
    keyIn(Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
}

} // namespace

VENDREL_LIVE_BACKENDS(AttendanceLists);
