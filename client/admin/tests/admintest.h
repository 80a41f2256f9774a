// SPDX-License-Identifier: GPL-3.0-or-later
// Shared steps of the administration forms' tests over a real server: open a
// registered form offscreen, reach its commands, buttons and boxes by object name.
#pragma once

#include "client/frames/framecore.h"
#include "client/main/formregistry.h"
#include "client/testing/headless.h"
#include "client/testing/liveserver.h"
#include "client/testing/scriptedcalls.h"
#include "common/protocol.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

namespace admintest {

using namespace vendrel;
using namespace vendrel::client;
using vendrel::client::testing::Headless;
using vendrel::client::testing::LiveServer;
using vendrel::client::testing::LiveServerTest;
using vendrel::client::testing::ScriptedCalls;

// The registered form, made and shown (it loads in its constructor or show event).
inline std::unique_ptr<QWidget> open(const QString &formClass, const QVariantMap &args = {})
{
    FormFactory f = FormRegistry::find(QString(), formClass);
    if (!f)
        return nullptr;
    FormRequest r;
    r.formClass = formClass;
    r.args = args;
    std::unique_ptr<QWidget> w(f(r, nullptr));
    if (w)
        w->show();
    return w;
}

template <typename T> T *child(QWidget *w, const QString &name)
{
    T *c = w->findChild<T *>(name);
    EXPECT_NE(c, nullptr) << name.toStdString();
    return c;
}

inline void trigger(QWidget *w, const QString &command)
{
    auto *a = w->findChild<QAction *>(command);
    ASSERT_NE(a, nullptr) << command.toStdString();
    a->trigger();
}

inline bool enabled(QWidget *w, const QString &command)
{
    auto *a = w->findChild<QAction *>(command);
    return a && a->isEnabled();
}

inline void type(QWidget *w, const QString &box, const QString &text)
{
    auto *e = w->findChild<QLineEdit *>(box);
    ASSERT_NE(e, nullptr) << box.toStdString();
    e->setText(text);
}

inline void press(QWidget *w, const QString &button)
{
    auto *b = w->findChild<QPushButton *>(button);
    ASSERT_NE(b, nullptr) << button.toStdString();
    ASSERT_TRUE(b->isEnabled()) << button.toStdString();
    b->click();
}

// Selects the combo box's item that shows the text.
inline void choose(QWidget *w, const QString &box, const QString &text)
{
    auto *c = w->findChild<QComboBox *>(box);
    ASSERT_NE(c, nullptr) << box.toStdString();
    const int i = c->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    c->setCurrentIndex(i);
}

} // namespace admintest
