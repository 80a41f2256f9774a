// Headless driving of the login flows: every message box is recorded (with whether a
// cursor of the program's own, the wait cursor, was up over it) and answered
// (questions from a list of answers, Yes when the list is empty), and each modal
// dialog that opens is handed to the next of a queue of handlers.
#pragma once

#include "client/common/messages.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>

namespace vendrel::testing {

class MessageRecorder {
public:
    struct Shown {
        QMessageBox::Icon icon;
        QString caption;
        QString text;
        bool overCursor = false; // an override cursor was up
    };
    QVector<Shown> shown;
    std::deque<bool> answers; // for yes/no questions

    MessageRecorder()
    {
        m_old = client::setMessageHandler([this](QWidget *, QMessageBox::Icon icon, const QString &caption,
                                                 const QString &text, QMessageBox::StandardButtons buttons) {
            shown.append({icon, caption, text, QGuiApplication::overrideCursor() != nullptr});
            if (buttons & QMessageBox::Yes) {
                bool yes = true;
                if (!answers.empty()) {
                    yes = answers.front();
                    answers.pop_front();
                }
                return yes ? QMessageBox::Yes : QMessageBox::No;
            }
            return QMessageBox::Ok;
        });
    }
    ~MessageRecorder() { client::setMessageHandler(m_old); }
    QStringList texts() const
    {
        QStringList l;
        for (const auto &s : shown)
            l << s.text;
        return l;
    }
    QString last() const { return shown.isEmpty() ? QString() : shown.last().text; }

private:
    client::MessageHandler m_old;
};

// Hands each new modal dialog to the next handler. A handler that leaves the dialog
// open gets it again on the next turn only when it asks for that (return false).
class ModalDriver {
public:
    using Handler = std::function<bool(QWidget *)>; // true: done with this dialog
    ModalDriver()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }
    void then(Handler h) { m_queue.push_back(std::move(h)); }
    bool idle() const { return m_queue.empty(); }
    int handled = 0;

private:
    void poll()
    {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || m_queue.empty() || m_busy || !w->isVisible())
            return;
        m_busy = true;
        if (m_queue.front()(w)) {
            m_queue.pop_front();
            ++handled;
        }
        m_busy = false;
    }
    QTimer m_timer;
    std::deque<Handler> m_queue;
    bool m_busy = false;
};

template <typename T>
T *as(QWidget *w)
{
    return qobject_cast<T *>(w);
}

} // namespace vendrel::testing
