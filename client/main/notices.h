// Internal messages for the operator: the main window asks the server every 30 s
// (OA_OPnotice, mode 2) for the next message and pops it up in the lower right corner
// of the screen without taking the keyboard focus. The question goes out on a thread of
// its own, so that a slow server never holds the window up; while it is out no further
// poll goes, and an answer that comes after the login it was asked for has gone is
// dropped. One pop-up is open at a time;
// messages that arrive meanwhile wait in a queue and show one after the other. The
// office area's prompt (TForm_OA_Notice_Prompt) marks a message read by its buttons
// only; the stand-in used without it marks it read (mode 1) when it opens. A message
// that is open or waiting is never queued again (the server answers it until it is
// marked read).
#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QQueue>
#include <QSet>
#include <QWidget>
#include <functional>
#include <thread>

class QLabel;
class QPlainTextEdit;

namespace vendrel::client {

struct Notice {
    QString title;
    QString content;
    qint64 senderId = 0;
    QString senderName;
    QString sendTime;
    qint64 id = 0;
};

// The pop-up: a small frameless window on top, 302 x 201, showing the message as
// plain text (nothing in it is interpreted as mark-up).
class NoticePrompt : public QWidget {
    Q_OBJECT
public:
    explicit NoticePrompt(const Notice &n, QWidget *parent = nullptr);
    const Notice &notice() const { return m_notice; }
    QLabel *titleLabel() const { return m_title; }
    QPlainTextEdit *contentView() const { return m_content; }

private:
    Notice m_notice;
    QLabel *m_title;
    QPlainTextEdit *m_content;
};

class NoticeCenter : public QObject {
    Q_OBJECT
public:
    explicit NoticeCenter(QObject *parent = nullptr);
    ~NoticeCenter() override;

    // MailTMTimer: asks for the next message, without waiting for the answer (a
    // failure or an empty mailbox is silent; a message is delivered when it comes).
    // Answers whether a question went out: none while one is still out.
    bool poll();
    // A question of poll() is out.
    bool polling() const { return m_polling; }
    // A message from the server: shown now when no pop-up is open, else queued;
    // dropped when the same message is open or waiting already.
    void deliver(const Notice &n);
    // Re-login tear-down: closes the open pop-up and drops the waiting messages; with
    // closeReplies, also the replies opened from pop-ups (windows without owner that
    // quote a message of this login and send as whoever is logged in).
    void reset(bool closeReplies = true);
    // The lock: the replies opened from pop-ups go out of sight; answers them, to be
    // shown again after the unlock.
    QList<QPointer<QWidget>> hideReplies();

    QWidget *openPrompt() const { return m_open.data(); } // OpenNoticePrompt
    int queued() const { return int(m_queue.size()); }

    // Where the pop-up places itself (NoticePromptLeft, NoticePromptTop).
    QPoint position;
    // The window whose task-bar button flashes when nothing in the program has focus.
    QPointer<QWidget> mainWindow;
    // Makes the pop-up (default: NoticePrompt, or the registered
    // TForm_OA_Notice_Prompt).
    std::function<QWidget *(const Notice &)> makePrompt;

signals:
    void shown(QWidget *prompt);

private:
    void showNext();
    void answered(quint64 generation, int status, const QVariantList &result);
    void joinPoll();
    bool pending(qint64 noticeId) const;
    // OA_OPnotice mode 1 for the operator's own received message.
    void markRead(qint64 noticeId);
    QQueue<Notice> m_queue;
    QPointer<QWidget> m_open;
    qint64 m_openId = 0;
    std::thread m_poll;
    bool m_polling = false;
    QSet<qint64> m_closedDuringPoll; // the messages whose pop-ups closed while the poll was out
    quint64 m_generation = 0; // moves on at every reset: older answers are dropped
};

// The screen position of the pop-up: 302 pixels from the right edge, 201 above the
// top of the available area's bottom (above the task bar).
QPoint NoticePromptPosition();

} // namespace vendrel::client
