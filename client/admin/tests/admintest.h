// SPDX-License-Identifier: GPL-3.0-or-later
// Shared steps of the administration forms' tests over a real server: the frames'
// steps (commands, boxes, buttons by object name) and a hand-written form opened by
// its class.
#pragma once

#include "client/frames/tests/frametest.h"

#include <QComboBox>
#include <gtest/gtest.h>
#include <memory>

namespace admintest {

using namespace frametest;
using namespace vendrel;
using vendrel::client::testing::LiveServer;

// The registered form, made and shown (it loads in its constructor or show event).
inline std::unique_ptr<QWidget> open(const QString &formClass, const QVariantMap &args = {})
{
    return frametest::open<QWidget>(formClass, args);
}

template <typename T> T *child(QWidget *w, const QString &name)
{
    T *c = w->findChild<T *>(name);
    EXPECT_NE(c, nullptr) << name.toStdString();
    return c;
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
