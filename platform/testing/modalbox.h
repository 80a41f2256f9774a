// Reads a message box that a call shows modally, for widget tests.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <functional>

namespace vendrel::testing {

// Runs `open`, which shows a message box modally; answers the box's button texts,
// sorted, and presses `press` on it.
inline QStringList modalBoxButtons(const std::function<void()> &open, QMessageBox::StandardButton press)
{
    QStringList texts;
    QTimer poll; // the box appears inside open()'s own event loop
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll.stop();
        for (QAbstractButton *b : box->buttons())
            texts << b->text();
        box->button(press)->click();
    });
    poll.start();
    open();
    texts.sort();
    return texts;
}

} // namespace vendrel::testing
