// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard in a frame's window, on a window of plain boxes: it opens at the first
// box that takes typing, Tab and Shift+Tab pass over read-only boxes, a multi-line box
// hands Tab on, and Esc in a list embedded in another window closes that window.
#include "client/frames/framecore.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using vendrel::client::frames::FrameWindow;

namespace {

void keyIn(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClick(QApplication::focusWidget(), k, mods);
    QApplication::processEvents();
}

std::string focusName()
{
    const QWidget *f = QApplication::focusWidget();
    return f ? f->objectName().toStdString() : std::string("<nothing>");
}

template <typename T> T *box(QWidget *window, const char *name, bool readOnly = false)
{
    auto *w = new T(window);
    w->setObjectName(QString::fromLatin1(name));
    w->setReadOnly(readOnly);
    window->layout()->addWidget(w);
    return w;
}

} // namespace

TEST(FrameKeys, TabGoesOverReadOnlyBoxesAndOnFromAMultiLineBox)
{
    FrameWindow w(nullptr);
    new QVBoxLayout(&w);
    QLineEdit *code = box<QLineEdit>(&w, "code", true);
    box<QLineEdit>(&w, "name");
    box<QDoubleSpinBox>(&w, "total", true);
    auto *memo = box<QPlainTextEdit>(&w, "memo");
    box<QLineEdit>(&w, "remark");
    auto *ok = new QPushButton(QStringLiteral("确定"), &w);
    ok->setObjectName(QStringLiteral("ok"));
    w.layout()->addWidget(ok);
    code->setFocus(); // a shown value has the focus as the window opens
    w.show();
    QApplication::setActiveWindow(&w);
    QApplication::processEvents();
    EXPECT_EQ(focusName(), "name") << "the window opens at the first box that takes typing";

    for (const char *expected : {"memo", "remark", "ok", "name"}) {
        keyIn(Qt::Key_Tab);
        EXPECT_EQ(focusName(), expected) << "Tab";
    }
    EXPECT_EQ(memo->toPlainText(), "") << "Tab in the multi-line box typed no tab";
    for (const char *expected : {"ok", "remark", "memo", "name"}) {
        keyIn(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(focusName(), expected) << "Shift+Tab";
    }
}

TEST(FrameKeys, EscInAListEmbeddedInAWindowClosesThatWindow)
{
    FrameWindow outer(nullptr);
    new QVBoxLayout(&outer);
    auto *list = new FrameWindow(&outer);
    list->setWindowFlags(Qt::Widget);
    new QVBoxLayout(list);
    auto *search = box<QLineEdit>(list, "search");
    outer.layout()->addWidget(list);
    outer.show();
    QApplication::setActiveWindow(&outer);
    search->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(focusName(), "search");
    keyIn(Qt::Key_Escape);
    EXPECT_FALSE(outer.isVisible());
}
