// Message boxes of the shared helpers, with the client's captions, through one
// replaceable handler so that every flow can be answered headless in tests. The
// client session may install its own message service as the handler. While a box is
// up (also one answered by the handler) the wait cursor of the step that shows it
// steps aside.
#pragma once

#include "platform/widgets/buttontexts.h"

#include <QMessageBox>
#include <QString>
#include <functional>
#include <memory>

class QDialog;
class QUrl;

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

// While one lives no box is shown, not even through the handler: a message goes
// unseen and a question answers No, as given up. Held while the end of the program
// after a confirmed exit ends the windows still open, so that they ask nothing more.
class MessagesWithheld {
public:
    MessagesWithheld();
    ~MessagesWithheld();
    MessagesWithheld(const MessagesWithheld &) = delete;
    MessagesWithheld &operator=(const MessagesWithheld &) = delete;
};

// Information or error: caption "提示", information icon.
void ShowMessage(QWidget *parent, const QString &text, const QString &caption = kCaptionInfo);
// Yes/no question: caption "询问", question icon; true for yes.
bool AskYesNo(QWidget *parent, const QString &text, const QString &caption = kCaptionAsk);

// The system's own button texts: 是(&Y), 否(&N), 确定, 取消 (whatever translation is loaded).
inline void ApplyButtonTexts(QMessageBox &box) { widgets::applyButtonTexts(box); }

// ---- The further services of the forms, each replaceable so that every flow runs
// headless in tests without a nested event loop (formservices.cpp).

// Yes/no/cancel question ("当前数据已更改，是否保存？"): caption "询问", question icon;
// answers QMessageBox::Yes, No or Cancel.
QMessageBox::StandardButton AskYesNoCancel(QWidget *parent, const QString &text,
                                           const QString &caption = kCaptionAsk);

// The modal run of a form's own dialog (an editor opened from its list, a chooser):
// exec() unless a runner is installed. A test's runner drives the dialog (fills its
// controls, presses its buttons) and answers its result code.
using DialogRunner = std::function<int(QDialog *dialog)>;
DialogRunner setDialogRunner(DialogRunner runner);
int RunDialog(QDialog *dialog);

// File and folder choosers; an empty answer means cancelled.
enum class FileDialogKind { Open, Save, Folder };
using FileDialogHandler = std::function<QString(QWidget *parent, FileDialogKind kind, const QString &caption,
                                                const QString &dir, const QString &filter)>;
FileDialogHandler setFileDialogHandler(FileDialogHandler handler);
QString GetOpenFileName(QWidget *parent, const QString &caption, const QString &dir = {}, const QString &filter = {});
QString GetSaveFileName(QWidget *parent, const QString &caption, const QString &dir = {}, const QString &filter = {});
QString GetExistingDirectory(QWidget *parent, const QString &caption, const QString &dir = {});

// Opens a web address or a file with the desktop's program for it; tests replace the
// opener to record the addresses instead.
using UrlOpener = std::function<bool(const QUrl &url)>;
UrlOpener setDesktopUrlOpener(UrlOpener opener);
bool OpenDesktopUrl(const QUrl &url);

// The modeless progress window of a batch: made when the batch starts, stepped once
// per row, gone when the object goes.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual void step(int by = 1) = 0;
    virtual void setCaption(const QString &caption) = 0;
};
using ProgressFactory =
    std::function<std::unique_ptr<ProgressSink>(QWidget *owner, int maximum, const QString &caption)>;
ProgressFactory setProgressFactory(ProgressFactory factory);
std::unique_ptr<ProgressSink> StartProgress(QWidget *owner, int maximum, const QString &caption);

} // namespace vendrel::client
