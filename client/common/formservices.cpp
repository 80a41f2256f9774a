// SPDX-License-Identifier: GPL-3.0-or-later
// The replaceable services of the forms beside the message boxes: modal dialog runs,
// file and folder choosers, the URL opener and the progress window.
#include "client/common/messages.h"
#include "client/common/uihelpers.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QUrl>

namespace vendrel::client {

namespace {
DialogRunner &dialogRunner()
{
    static DialogRunner r;
    return r;
}
FileDialogHandler &fileHandler()
{
    static FileDialogHandler h;
    return h;
}
UrlOpener &urlOpener()
{
    static UrlOpener o;
    return o;
}
ProgressFactory &progressFactory()
{
    static ProgressFactory f;
    return f;
}

template <typename T> T swapIn(T &slot, T value)
{
    T old = std::move(slot);
    slot = std::move(value);
    return old;
}

QString chooseFile(QWidget *parent, FileDialogKind kind, const QString &caption, const QString &dir,
                   const QString &filter)
{
    if (fileHandler())
        return fileHandler()(parent, kind, caption, dir, filter);
    switch (kind) {
    case FileDialogKind::Open:
        return QFileDialog::getOpenFileName(parent, caption, dir, filter);
    case FileDialogKind::Save:
        return QFileDialog::getSaveFileName(parent, caption, dir, filter);
    case FileDialogKind::Folder:
        return QFileDialog::getExistingDirectory(parent, caption, dir);
    }
    return {};
}

// The shared progress window (TForm_Importprocess) behind the sink.
class WindowProgress : public ProgressSink {
public:
    WindowProgress(QWidget *owner, int maximum, const QString &caption) : m_run(owner, maximum, caption) {}
    void step(int by) override { m_run.step(by); }
    void setCaption(const QString &caption) override { m_run.setCaption(caption); }

private:
    ProgressRun m_run;
};
} // namespace

DialogRunner setDialogRunner(DialogRunner runner) { return swapIn(dialogRunner(), std::move(runner)); }

int RunDialog(QDialog *dialog)
{
    if (dialogRunner())
        return dialogRunner()(dialog);
    return dialog->exec();
}

FileDialogHandler setFileDialogHandler(FileDialogHandler handler) { return swapIn(fileHandler(), std::move(handler)); }

QString GetOpenFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    return chooseFile(parent, FileDialogKind::Open, caption, dir, filter);
}

QString GetSaveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    return chooseFile(parent, FileDialogKind::Save, caption, dir, filter);
}

QString GetExistingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    return chooseFile(parent, FileDialogKind::Folder, caption, dir, {});
}

UrlOpener setDesktopUrlOpener(UrlOpener opener) { return swapIn(urlOpener(), std::move(opener)); }

bool OpenDesktopUrl(const QUrl &url)
{
    if (urlOpener())
        return urlOpener()(url);
    return QDesktopServices::openUrl(url);
}

ProgressFactory setProgressFactory(ProgressFactory factory) { return swapIn(progressFactory(), std::move(factory)); }

std::unique_ptr<ProgressSink> StartProgress(QWidget *owner, int maximum, const QString &caption)
{
    if (progressFactory())
        return progressFactory()(owner, maximum, caption);
    return std::make_unique<WindowProgress>(owner, maximum, caption);
}

} // namespace vendrel::client
