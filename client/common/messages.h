// Message boxes of the shared helpers, with the client's captions, through one
// replaceable handler so that every flow can be answered headless in tests. The
// client session may install its own message service as the handler.
#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

namespace vendrel::client {

inline const QString kCaptionInfo = QStringLiteral("提示");
inline const QString kCaptionAsk = QStringLiteral("询问");
inline const QString kNoRightText = QStringLiteral("您没有此项权限，请联系管理员！");

// Answers the button pressed (QMessageBox::Ok, Yes, No ...).
using MessageHandler = std::function<QMessageBox::StandardButton(
    QWidget *parent, QMessageBox::Icon icon, const QString &caption, const QString &text,
    QMessageBox::StandardButtons buttons)>;

// Installs a handler (an empty one restores the real message boxes); answers the old one.
MessageHandler setMessageHandler(MessageHandler handler);

// Information or error: caption "提示", information icon.
void ShowMessage(QWidget *parent, const QString &text, const QString &caption = kCaptionInfo);
// Yes/no question: caption "询问", question icon; true for yes.
bool AskYesNo(QWidget *parent, const QString &text, const QString &caption = kCaptionAsk);

// The system's own button texts: 是(&Y), 否(&N), 确定, 取消 (whatever translation is loaded).
void ApplyButtonTexts(QMessageBox &box);

} // namespace vendrel::client
