// SPDX-License-Identifier: GPL-3.0-or-later
// The frame of a read-only order viewer: a bar with 刷新 (ToolButton2) and 退出
// (ToolButton4) above its pages. 刷新 runs `refresh`, 退出 closes the window.
#pragma once

#include <QBoxLayout>
#include <QToolButton>
#include <QWidget>

#include <functional>

namespace vendrel::client::frames {

inline void placeViewerPages(QWidget *window, QWidget *pages, std::function<void()> refresh)
{
    auto *bar = new QHBoxLayout;
    auto *refreshButton = new QToolButton(window);
    refreshButton->setObjectName(QStringLiteral("ToolButton2"));
    refreshButton->setText(QStringLiteral("刷新"));
    auto *quit = new QToolButton(window);
    quit->setObjectName(QStringLiteral("ToolButton4"));
    quit->setText(QStringLiteral("    退出    "));
    bar->addWidget(refreshButton);
    bar->addWidget(quit);
    bar->addStretch();
    auto *lay = new QVBoxLayout(window);
    lay->addLayout(bar);
    lay->addWidget(pages, 1);
    QObject::connect(refreshButton, &QToolButton::clicked, window, std::move(refresh));
    QObject::connect(quit, &QToolButton::clicked, window, [window] { window->close(); });
}

} // namespace vendrel::client::frames
