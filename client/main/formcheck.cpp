// SPDX-License-Identifier: GPL-3.0-or-later
#include "formcheck.h"

#include "client/common/messages.h"
#include "client/main/formregistry.h"
#include "client/main/mainwindow.h"
#include "client/main/menutable.h"

#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSet>
#include <QTimer>

namespace vendrel::client {

namespace {

// The names a window can show its form class by: its object name and its class.
QStringList formNamesOf(const QWidget *w)
{
    if (!w)
        return {};
    return {w->objectName(), QString::fromLatin1(w->metaObject()->className()).section(QStringLiteral("::"), -1)};
}

// Answers every message as the cautious user does: "no" to a question, "cancel" where
// there is no "no", else the only button; records the text.
class CautiousAnswers {
public:
    QStringList texts;
    QStringList dialogForms; // names of the dialogs run through RunDialog (answered "cancel")
    CautiousAnswers()
    {
        m_oldMessages = setMessageHandler([this](QWidget *, QMessageBox::Icon, const QString &, const QString &text,
                                                 QMessageBox::StandardButtons buttons) {
            texts << text;
            for (QMessageBox::StandardButton b : {QMessageBox::No, QMessageBox::Cancel, QMessageBox::Ok})
                if (buttons & b)
                    return b;
            return QMessageBox::NoButton;
        });
        m_oldRunner = setDialogRunner([this](QDialog *d) {
            dialogForms << formNamesOf(d);
            return int(QDialog::Rejected);
        });
        m_oldFiles = setFileDialogHandler([](QWidget *, FileDialogKind, const QString &, const QString &,
                                             const QString &) { return QString(); });
        m_oldUrls = setDesktopUrlOpener([](const QUrl &) { return true; });
    }
    ~CautiousAnswers()
    {
        setMessageHandler(m_oldMessages);
        setDialogRunner(m_oldRunner);
        setFileDialogHandler(m_oldFiles);
        setDesktopUrlOpener(m_oldUrls);
    }
    CautiousAnswers(const CautiousAnswers &) = delete;
    CautiousAnswers &operator=(const CautiousAnswers &) = delete;

private:
    MessageHandler m_oldMessages;
    DialogRunner m_oldRunner;
    FileDialogHandler m_oldFiles;
    UrlOpener m_oldUrls;
};

QMdiArea *mdiOf(TForm_main &w) { return w.findChild<QMdiArea *>(QStringLiteral("MDIClient")); }

QSet<QWidget *> visibleTopLevels()
{
    QSet<QWidget *> out;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible())
            out.insert(top);
    return out;
}

// What one command opened: any window (a modal dialog, a child window or a window of
// its own), and whether one of them was the command's form.
struct Opened {
    bool any = false;
    bool ownForm = false;
};

// Runs one command and closes what it opened again.
Opened runAndClose(TForm_main &w, const MenuEntry &e)
{
    Opened seen;
    runClosingWhatOpens(
        mdiOf(w), [&] { w.runCommand(e.name); },
        [&](const QWidget *window) {
            seen.any = true;
            seen.ownForm = seen.ownForm || formNamesOf(window).contains(e.form);
        });
    return seen;
}

} // namespace

void runClosingWhatOpens(QMdiArea *mdi, const std::function<void()> &run,
                         const std::function<void(const QWidget *)> &opened)
{
    const QList<QMdiSubWindow *> childrenBefore = mdi ? mdi->subWindowList() : QList<QMdiSubWindow *>();
    const QSet<QWidget *> topsBefore = visibleTopLevels();
    // A modal dialog runs its own loop inside the command: it is closed from there.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!d || !d->isVisible())
            return;
        opened(d);
        d->done(QDialog::Rejected);
    });
    poll.start();
    run();
    poll.stop();
    if (mdi)
        for (QMdiSubWindow *sub : mdi->subWindowList())
            if (!childrenBefore.contains(sub)) {
                opened(sub->widget());
                delete sub;
            }
    for (QWidget *top : visibleTopLevels())
        if (!topsBefore.contains(top)) {
            opened(top);
            QPointer<QWidget> guard(top);
            top->close();
            if (guard && !guard->testAttribute(Qt::WA_DeleteOnClose))
                guard->deleteLater();
        }
    QApplication::processEvents();
}

FormCheck checkMenuForms(TForm_main &w, const QStringList &expectedForms)
{
    FormCheck out;
    for (const QString &form : expectedForms)
        if (!FormRegistry::has(QString(), form))
            out.failures << form + QStringLiteral(": registered in the sources, missing from the program");

    CautiousAnswers answers;
    for (const MenuEntry &e : menuTable()) {
        if (e.kind != MenuKind::Command || e.form.isEmpty() || !FormRegistry::has(e.name, e.form))
            continue;
        const QString what = e.name + QLatin1Char(' ') + e.caption + QLatin1Char(' ') + e.form;
        answers.texts.clear();
        answers.dialogForms.clear();
        const Opened opened = runAndClose(w, e);
        const bool any = opened.any || !answers.dialogForms.isEmpty();
        const bool ownForm = opened.ownForm || answers.dialogForms.contains(e.form);
        for (const QString &t : answers.texts)
            out.messages << what + QStringLiteral(": ") + t;
        bool refused = false;
        for (const QString &t : answers.texts)
            refused = refused || t == NotAvailableText(e.caption) || t == kNoRightText;
        if (refused)
            out.failures << what + QStringLiteral(": refused (") + answers.texts.join(QLatin1Char('|')) + QLatin1Char(')');
        else if (!any)
            out.failures << what + QStringLiteral(": opened nothing");
        else if (!ownForm)
            out.failures << what + QStringLiteral(": opened another window than its form");
        else
            out.opened << what;
    }
    return out;
}

} // namespace vendrel::client
