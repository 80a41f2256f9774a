// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/testing/headless.h"

#include "client/common/gridexport.h"

#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>

namespace vendrel::client::testing {

// Replaces the client's message boxes, dialogs, file choosers, link opening and progress displays
// for as long as a Headless object lives, so that tests run without a user. The constructor
// installs handlers that record what was asked and take replies from queues the test fills
// beforehand; the destructor puts the former handlers and export folder back. The handlers hold a
// pointer to the object, so it must stay in place while they are installed.
bool focusIn(const QWidget *window, const QWidget *box)
{
    const QWidget *focus = window ? window->focusWidget() : nullptr;
    return focus && box && (focus == box || box->isAncestorOf(focus));
}

bool loadingWindowUp()
{
    // Widgets can be listed only under a QApplication; with none, or with a plain
    // QCoreApplication, the answer is false.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](const QWidget *w) {
        return w->isVisible() && w->objectName() == QLatin1String("Form_ShowLoadData");
    });
}

namespace {
// Holds an index, not a reference to its entry, because appending a later progress may move the
// list's storage. The entry must still exist when the sink is destroyed, so clear() belongs after
// the progress has ended.
class RecordedProgress : public ProgressSink {
public:
    RecordedProgress(Headless &h, int index) : m_h(h), m_index(index) {}
    ~RecordedProgress() override { m_h.progress[m_index].finished = true; }
    void step(int by) override { m_h.progress[m_index].steps += by; }
    void setCaption(const QString &caption) override { m_h.progress[m_index].caption = caption; }

private:
    Headless &m_h;
    int m_index;
};
} // namespace

Headless::Headless() : m_exports(std::make_unique<QTemporaryDir>()), m_oldExportFolder(exportFolder())
{
    // If the temporary folder could not be made, the export folder stays as it was.
    if (m_exports->isValid())
        exportFolder() = m_exports->path();
    m_oldMessages = setMessageHandler([this](QWidget *, QMessageBox::Icon icon, const QString &caption,
                                             const QString &text, QMessageBox::StandardButtons buttons) {
        shown.append({icon, caption, text, buttons, loadingWindowUp()});
        // A box offering neither Yes nor No gets Ok and uses up no answer, so queue answers for
        // questions only.
        if (!(buttons & (QMessageBox::Yes | QMessageBox::No)))
            return QMessageBox::Ok;
        if (answers.empty())
            return unanswered;
        const QMessageBox::StandardButton a = answers.front();
        answers.pop_front();
        return a;
    });
    m_oldRunner = setDialogRunner([this](QDialog *d) {
        dialogsRun << d->objectName();
        d->show();
        int result = QDialog::Rejected;
        if (!drivers.empty()) {
            // Taken off the queue before it runs, so a dialog opened by this driver gets the next
            // one.
            Driver drive = std::move(drivers.front());
            drivers.pop_front();
            result = drive(d);
        } else {
            d->close();
            result = d->result();
        }
        // No event loop runs the dialog: whatever the driver left open ends here.
        if (d->isVisible())
            d->hide();
        return result;
    });
    m_oldFiles =
        setFileDialogHandler([this](QWidget *, FileDialogKind, const QString &, const QString &dir, const QString &) {
            offered << dir;
            // With no file queued the reply is an empty name; the folder offered is recorded
            // either way.
            if (files.empty())
                return QString();
            QString f = files.front();
            files.pop_front();
            return f;
        });
    m_oldUrls = setDesktopUrlOpener([this](const QUrl &u) {
        opened << u;
        return true;
    });
    m_oldProgress = setProgressFactory([this](QWidget *, int maximum, const QString &caption) {
        progress.append({maximum, caption, 0, false});
        return std::unique_ptr<ProgressSink>(new RecordedProgress(*this, int(progress.size()) - 1));
    });
}

Headless::~Headless()
{
    setMessageHandler(m_oldMessages);
    setDialogRunner(m_oldRunner);
    setFileDialogHandler(m_oldFiles);
    setDesktopUrlOpener(m_oldUrls);
    setProgressFactory(m_oldProgress);
    exportFolder() = m_oldExportFolder;
}

QStringList Headless::texts() const
{
    QStringList l;
    for (const Shown &s : shown)
        l << s.text;
    return l;
}

void Headless::clear()
{
    // Empties records and queues only; the handlers stay installed and unanswered keeps its value.
    shown.clear();
    answers.clear();
    drivers.clear();
    dialogsRun.clear();
    files.clear();
    offered.clear();
    opened.clear();
    progress.clear();
}

} // namespace vendrel::client::testing
