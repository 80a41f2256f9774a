// SPDX-License-Identifier: GPL-3.0-or-later
// The replaceable services of the forms beside the message boxes: modal dialog runs,
// file and folder choosers, the URL opener, the font and colour choosers and the
// progress window.
#include "client/common/messages.h"
#include "client/common/stylechoosers.h"
#include "client/common/uihelpers.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QUrl>

namespace vendrel::client {

namespace {
// The installed service of each kind; an empty one stands for the standard service.
template <typename Service> Service &installed()
{
    // One slot for each distinct type: a further service whose type has the same signature as one
    // below would share that one's slot.
    static Service s;
    return s;
}
DialogRunner &dialogRunner() { return installed<DialogRunner>(); }
FileDialogHandler &fileHandler() { return installed<FileDialogHandler>(); }
UrlOpener &urlOpener() { return installed<UrlOpener>(); }
FontChooser &fontChooser() { return installed<FontChooser>(); }
ColourChooser &colourChooser() { return installed<ColourChooser>(); }
ProgressFactory &progressFactory() { return installed<ProgressFactory>(); }

// Answers the service that was there before, so that a caller can put it back later; passing an
// empty one brings the standard service back.
template <typename T> T swapIn(T &slot, T value)
{
    T old = std::move(slot);
    slot = std::move(value);
    return old;
}

// An installed handler takes all three kinds and learns from kind which one is wanted. Qt's own
// choosers return an empty text when cancelled, so an empty answer means that nothing was chosen.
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
    // Reached only by a kind outside the three.
    return {};
}

// The shared progress window (TForm_Importprocess) behind the sink.
class WindowProgress : public ProgressSink {
public:
    WindowProgress(QWidget *owner, int maximum, const QString &caption) : m_run(owner, maximum, caption) {}
    void step(int by) override { m_run.step(by); }
    void setCaption(const QString &caption) override { m_run.setCaption(caption); }

private:
    // Held by value, so the run ends when the sink is destroyed.
    ProgressRun m_run;
};
} // namespace

DialogRunner setDialogRunner(DialogRunner runner) { return swapIn(dialogRunner(), std::move(runner)); }

// Blocks in the dialog's own event loop until it closes, unless a runner is installed, whose
// answer then stands for the result code. The dialog is not deleted here.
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

// With the standard opener, true says that the request was handed to the desktop, not that the
// document was opened.
bool OpenDesktopUrl(const QUrl &url)
{
    if (urlOpener())
        return urlOpener()(url);
    return QDesktopServices::openUrl(url);
}

FontChooser setFontChooser(FontChooser chooser) { return swapIn(fontChooser(), std::move(chooser)); }

// The standard font dialog is given no colour, so the choice keeps the initial one. On cancel
// getFont still returns a font, the initial one, and only ok tells the two cases apart.
std::optional<FontChoice> ChooseFont(QWidget *parent, const FontChoice &initial)
{
    if (fontChooser())
        return fontChooser()(parent, initial);
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, initial.font, parent);
    return ok ? std::optional<FontChoice>(FontChoice{font, initial.colour}) : std::nullopt;
}

ColourChooser setColourChooser(ColourChooser chooser) { return swapIn(colourChooser(), std::move(chooser)); }

std::optional<QColor> ChooseColour(QWidget *parent, const QColor &initial)
{
    if (colourChooser())
        return colourChooser()(parent, initial);
    // A cancelled dialog returns an invalid colour, which becomes an empty answer.
    const QColor c = QColorDialog::getColor(initial, parent);
    return c.isValid() ? std::optional<QColor>(c) : std::nullopt;
}

ProgressFactory setProgressFactory(ProgressFactory factory) { return swapIn(progressFactory(), std::move(factory)); }

// The caller owns the sink and ends the progress by destroying it. A factory's answer is passed on
// as it is, so a null one reaches the caller.
std::unique_ptr<ProgressSink> StartProgress(QWidget *owner, int maximum, const QString &caption)
{
    if (progressFactory())
        return progressFactory()(owner, maximum, caption);
    return std::make_unique<WindowProgress>(owner, maximum, caption);
}

} // namespace vendrel::client
