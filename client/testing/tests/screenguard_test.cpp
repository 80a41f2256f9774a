// SPDX-License-Identifier: GPL-3.0-or-later
// The screen guard finds what it is for and keeps quiet where a layout is sound.
#include "client/common/datagrid.h"
#include "client/testing/screenguard.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeWidget>
#include <algorithm>
#include <gtest/gtest.h>

using namespace vendrel::client;
using namespace vendrel::client::testing;

namespace {

// A small window of absolutely placed widgets, as a hand-made dialog places them.
template <typename W> W *placed(QWidget *parent, const QRect &at, const QString &name)
{
    auto *w = new W(parent);
    w->setObjectName(name);
    w->setGeometry(at);
    return w;
}

bool mentions(const QStringList &faults, const QString &what)
{
    return std::any_of(faults.cbegin(), faults.cend(), [&](const QString &f) { return f.contains(what); });
}

} // namespace

// The guard finds each kind of fault in a window made to hold it, and none in the same
// window laid out soundly; what lays its own parts out or shows one page at a time (a
// splitter, a stacked widget, a scroll area's content, a hidden widget, a control on the
// panel under it) is no fault.
TEST(ScreenGuard, FindsEachKindOfFaultAndNoneWhereTheLayoutIsSound)
{
    QWidget window;
    window.resize(400, 300);
    auto *label = placed<QLabel>(&window, {10, 10, 30, 20}, QStringLiteral("Label1"));
    label->setText(QStringLiteral("客户全称："));
    auto *button = placed<QPushButton>(&window, {10, 40, 30, 24}, QStringLiteral("BitBtn1"));
    button->setText(QStringLiteral("保存退出(&A)"));
    auto *outside = placed<QLineEdit>(&window, {350, 80, 100, 22}, QStringLiteral("Edit1"));
    auto *first = placed<QLineEdit>(&window, {10, 120, 100, 22}, QStringLiteral("Edit2"));
    auto *second = placed<QLineEdit>(&window, {60, 130, 100, 22}, QStringLiteral("Edit3"));
    auto *date = placed<QDateEdit>(&window, {10, 160, 30, 22}, QStringLiteral("DateTimePicker1"));
    auto *stamp = placed<QLineEdit>(&window, {10, 70, 60, 22}, QStringLiteral("billdate"));
    stamp->setText(QStringLiteral("2027-01-01 22:29:42"));
    auto *choice = placed<QComboBox>(&window, {120, 40, 50, 22}, QStringLiteral("ComboBox1"));
    choice->addItem(QStringLiteral("按客户编号查询"));
    // What is no fault.
    auto *panel = placed<QFrame>(&window, {200, 150, 190, 140}, QStringLiteral("Bevel1"));
    placed<QLineEdit>(&window, {210, 160, 100, 22}, QStringLiteral("Edit4"))->raise();
    auto *stack = placed<QStackedWidget>(&window, {10, 200, 150, 90}, QStringLiteral("pages"));
    stack->addWidget(new QLabel(QStringLiteral("一页"), stack));
    stack->addWidget(new QLabel(QStringLiteral("另一页"), stack));
    auto *splitter = placed<QSplitter>(panel, {5, 50, 180, 80}, QStringLiteral("Splitter1"));
    splitter->addWidget(new QLineEdit(splitter));
    splitter->addWidget(new QLineEdit(splitter));
    auto *area = placed<QScrollArea>(panel, {5, 5, 180, 40}, QStringLiteral("ScrollBox1"));
    auto *content = new QWidget;
    content->resize(600, 300);
    placed<QLineEdit>(content, {400, 200, 150, 22}, QStringLiteral("Edit5"));
    area->setWidget(content);
    placed<QLabel>(&window, {0, 0, 5, 5}, QStringLiteral("Hidden1"))->hide();
    window.show();
    QApplication::processEvents();

    const QStringList faults = faultsOf(window, kLaptop);
    EXPECT_TRUE(mentions(faults, QStringLiteral("Label1 \"客户全称：\" is cut")));
    EXPECT_TRUE(mentions(faults, QStringLiteral("BitBtn1 \"保存退出(&A)\" is cut")));
    EXPECT_TRUE(mentions(faults, QStringLiteral("Edit1 at 350,80 100x22 stands out of")));
    EXPECT_TRUE(mentions(faults, QStringLiteral("Edit2 at 10,120 100x22 and QLineEdit Edit3")));
    EXPECT_TRUE(mentions(faults, QStringLiteral("DateTimePicker1 is 30 wide")));
    EXPECT_TRUE(mentions(faults, QStringLiteral("billdate shows \"2027-01-01 22:29:42\" cut")));
    EXPECT_TRUE(mentions(faults, QStringLiteral("ComboBox1 shows \"按客户编号查询\" cut")));
    EXPECT_EQ(faults.size(), 7) << faults.join(QLatin1Char('\n')).toStdString();

    label->adjustSize();
    button->resize(button->sizeHint());
    outside->move(250, 80);
    second->move(120, 120);
    date->resize(date->sizeHint());
    stamp->resize(stamp->sizeHint().width() + 60, 22);
    choice->resize(choice->sizeHint());
    EXPECT_EQ(faultsOf(window, kLaptop).join(QLatin1Char('\n')).toStdString(), "");

    window.resize(1400, 700);
    EXPECT_EQ(faultsOf(window, kLaptop).join(QLatin1Char('\n')).toStdString(),
              "the window is 1400x700, the screen 1366x768");
    QWidget empty;
    empty.show();
    EXPECT_EQ(faultsOf(empty, kLaptop).join(QLatin1Char('\n')).toStdString(), "the window is empty");
}

// A grid whose column is narrower than its title at the opening width.
TEST(ScreenGuard, FindsAGridTitleCutAtItsColumnsOpeningWidth)
{
    QWidget window;
    window.resize(400, 300);
    auto *grid = new DataGrid(&window);
    grid->setObjectName(QStringLiteral("DBGridEh1"));
    grid->setGeometry(0, 0, 400, 300);
    grid->setColumns({GridColumn::of(QStringLiteral("name"), QStringLiteral("客户名称"), 120),
                      GridColumn::of(QStringLiteral("remark"), QStringLiteral("联系人手机号码"), 30)});
    window.show();
    QApplication::processEvents();
    const QStringList faults = faultsOf(window, kLaptop);
    EXPECT_TRUE(mentions(faults, QStringLiteral("DBGridEh1: the title \"联系人手机号码\" needs")));
    EXPECT_EQ(faults.size(), 1) << faults.join(QLatin1Char('\n')).toStdString();
    grid->setColumnWidth(1, 140);
    EXPECT_EQ(faultsOf(window, kLaptop).join(QLatin1Char('\n')).toStdString(), "");
}

// A tree beside a grid that has to scroll takes no more than kSideWidth; a band's title
// shows over two lines, never with its separator.
TEST(ScreenGuard, FindsATreeTakingTheRoomOfTheGridBesideItAndABandSeparatorShown)
{
    QWidget window;
    window.resize(450, 300);
    auto *split = new QSplitter(&window);
    split->setGeometry(0, 0, 450, 300);
    auto *tree = new QTreeWidget(split);
    tree->setObjectName(QStringLiteral("TreeView1"));
    auto *grid = new DataGrid(split);
    grid->setObjectName(QStringLiteral("DBGridEh1"));
    grid->setColumns({GridColumn::of(QStringLiteral("tablecode"), QStringLiteral("工号"), 95),
                      GridColumn::of(QStringLiteral("name"), QStringLiteral("姓名"), 95),
                      GridColumn::of(QStringLiteral("remark"), QStringLiteral("自定义|备注"), 95)});
    split->setSizes({300, 150});
    window.show();
    QApplication::processEvents();
    QStringList faults = faultsOf(window, kLaptop);
    EXPECT_TRUE(mentions(faults, QStringLiteral("TreeView1 takes ")) &&
                mentions(faults, QStringLiteral("beside a grid that has to scroll, it needs 200")))
        << faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(mentions(faults, QStringLiteral("the title \"自定义|备注\" shows its band separator")));
    EXPECT_EQ(faults.size(), 2) << faults.join(QLatin1Char('\n')).toStdString();

    grid->setColumnTitle(2, QStringLiteral("自定义\n备注"));
    split->setSizes({120, 330});
    QApplication::processEvents();
    faults = faultsOf(window, kLaptop);
    EXPECT_EQ(faults.join(QLatin1Char('\n')).toStdString(), "");
}

// Tab from the first box along its line, on down, up to the next column at the right:
// no jump; a box below at the right that hands Tab back up to the left column is one.
TEST(ScreenGuard, FindsTabGoingBackUpToABoxAtTheLeft)
{
    QWidget window;
    window.resize(400, 200);
    QLineEdit *a = placed<QLineEdit>(&window, {10, 10, 100, 22}, QStringLiteral("Edit1"));
    QLineEdit *b = placed<QLineEdit>(&window, {10, 40, 100, 22}, QStringLiteral("Edit2"));
    QLineEdit *c = placed<QLineEdit>(&window, {200, 10, 100, 22}, QStringLiteral("Edit3"));
    QLineEdit *d = placed<QLineEdit>(&window, {200, 40, 100, 22}, QStringLiteral("Edit4"));
    QLineEdit *e = placed<QLineEdit>(&window, {200, 70, 100, 22}, QStringLiteral("Edit5"));
    const auto order = [](const QList<QWidget *> &boxes) {
        for (int i = 1; i < boxes.size(); ++i)
            QWidget::setTabOrder(boxes[i - 1], boxes[i]);
        boxes.first()->setFocus();
    };
    window.show();
    order({a, b, c, d, e});
    EXPECT_EQ(tabJumps(window).join(QLatin1Char('\n')).toStdString(), "");
    order({a, c, d, e, b});
    EXPECT_EQ(tabJumps(window).join(QLatin1Char('\n')).toStdString(),
              "Tab goes back up from QLineEdit Edit5 at 200,70 to QLineEdit Edit2 at 10,40");
}
