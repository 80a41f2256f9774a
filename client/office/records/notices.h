// SPDX-License-Identifier: GPL-3.0-or-later
// Internal messages: the folder conditions of the message list, the send dialog and
// the read acknowledgement the list and the new-message prompt send.
#pragma once

#include "platform/net/socketconnection.h"

#include <QDialog>
#include <QPoint>
#include <QVariantMap>

class QLineEdit;
class QPlainTextEdit;
class QTreeWidget;

namespace vendrel::client::office {

// The condition of a folder node: 1 收件箱, 2 its 今天, 3 昨天, 4 本月; 5 to 8 the same
// of 发件箱. Empty for any other node.
QString noticeFolderCondition(int node, qint64 staffId);
// A condition without the list's alias "a.", for a delete that names the bare table.
QString withoutAlias(const QString &condition);
// The five lines a reply quotes of the message it answers.
QString quotedReply(const QString &sender, const QString &sendTime, const QString &content);
// OA_OPnotice mode 1 for the operator's received message; answers whether the server
// marked it read.
bool AcknowledgeNotice(qint64 noticeId);

// 发送消息: the recipients (operators who may log in, not stopped, not the operator himself) with
// their online state, a title and a text. Arguments: replyMode (-1 a new message, 0 a
// reply from the list, 1 a reply from the prompt) and, for a reply, senderId, title,
// content, senderName and sendTime of the message it answers.
class NoticeSendDialog : public QDialog {
    Q_OBJECT
public:
    NoticeSendDialog(const QVariantMap &args, QWidget *owner);
    QTreeWidget *recipientList() const { return m_list; }
    QLineEdit *titleBox() const { return m_title; }
    QPlainTextEdit *contentBox() const { return m_content; }
    QStringList recipients() const; // the staff ids of the ticked lines
    bool sent() const { return m_sent; }
    void send();
    void loadRecipients();
    void tickAll(bool on);

protected:
    bool event(QEvent *e) override;

private:
    QTreeWidget *m_list;
    QLineEdit *m_title;
    QPlainTextEdit *m_content;
    int m_mode = -1;
    qint64 m_replyTo = 0;
    bool m_sent = false;
    net::NewRecordKey m_newKey; // the message's key, kept while its answer is lost
};

} // namespace vendrel::client::office

namespace vendrel::client::office {

// 新消息: the prompt of a message that arrived, at the bottom right on top of every
// window, without a task-bar entry. It fades in, plays notice.wav beside the program
// (a new prompt stops the sound of the one before; silent without the file or the
// player), greets the operator and shows the message. 我知道啦 and 回复 act once: they
// close the prompt and mark the message read; 回复, once the server has marked it,
// opens the send dialog for a reply, modeless and without owner. Left alone it closes
// after closeDelayMs and the message stays unread. Its buttons take clicks also while a
// modal dialog of the program is open. Arguments: title, content,
// senderId, senderName, sendTime and noticeId.
class NoticePromptWindow : public QWidget {
    Q_OBJECT
public:
    NoticePromptWindow(const QVariantMap &args, QWidget *owner);
    ~NoticePromptWindow() override;
    QPlainTextEdit *messageBox() const { return m_text; }
    void acknowledge(bool reply);
    // The closing and fading timers (15000 and 20 ms), shorter in tests.
    static void setTimings(int closeDelayMs, int fadeStepMs);
    // The reply dialog the last 回复 opened, while it is open.
    static QWidget *lastReply();

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    QVariantMap m_args;
    QPlainTextEdit *m_text;
    bool m_handled = false;
    double m_fade = 0;
    QPoint m_dragFrom;
};

} // namespace vendrel::client::office
