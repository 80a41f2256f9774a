// The loading window over a load that blocks its window (a report over a long range, a
// report over every goods): "正在加载数据，请稍候......" drawn before the call and gone
// when the load ends, with the wait cursor up meanwhile. Nothing is drawn without a
// GUI application.
//
//   { const LoadingWindow loading; ctx.server->call(...); }
#pragma once

#include "platform/widgets/busycursor.h"

#include <QApplication>
#include <QLabel>
#include <memory>

namespace vendrel::client {

class LoadingWindow {
public:
    LoadingWindow()
    {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return;
        m_label = std::make_unique<QLabel>(QStringLiteral("正在加载数据，请稍候......"), nullptr,
                                           Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        m_label->setObjectName(QStringLiteral("Form_ShowLoadData"));
        m_label->setAlignment(Qt::AlignCenter);
        m_label->resize(300, 60);
        m_label->show();
        m_label->repaint();
    }
    LoadingWindow(const LoadingWindow &) = delete;
    LoadingWindow &operator=(const LoadingWindow &) = delete;

private:
    std::unique_ptr<QLabel> m_label;
    const vendrel::widgets::BusyCursor m_busy;
};

} // namespace vendrel::client
