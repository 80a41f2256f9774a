// SPDX-License-Identifier: GPL-3.0-or-later
// Headless answers for a test's scope: every message box is recorded and answered
// from a queue (Ok, or `unanswered` (Yes) when the queue is empty), every modal dialog a form runs is
// handed to the next scripted driver (without one it is shown and closed), file
// choosers answer queued paths, opened URLs and progress windows are recorded.
// Grid exports go to a folder of the scope's own, thrown away with it, not to the
// test program's folder. Installed by the constructor, the previous handlers come back
// in the destructor.
#pragma once

#include "client/common/messages.h"

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVector>
#include <deque>
#include <functional>
#include <memory>

class QDialog;
class QTemporaryDir;
class QWidget;

namespace vendrel::client::testing {

// Whether window's focus (the child of it that last took the focus) lies in box: box
// itself or a control inside it (a picker's line edit, a grid's view). False when box
// is null.
bool focusIn(const QWidget *window, const QWidget *box);

// Whether the loading window ("Form_ShowLoadData") is up: a visible top-level window of
// that name.
bool loadingWindowUp();

class Headless {
public:
    struct Shown {
        QMessageBox::Icon icon;
        QString caption;
        QString text;
        QMessageBox::StandardButtons buttons;
        bool overLoadingWindow = false; // shown while the loading window was up
    };
    struct Progress {
        int maximum = 0;
        QString caption;
        int steps = 0;
        bool finished = false;
    };
    using Driver = std::function<int(QDialog *dialog)>;

    Headless();
    ~Headless();
    Headless(const Headless &) = delete;
    Headless &operator=(const Headless &) = delete;

    QVector<Shown> shown;
    std::deque<QMessageBox::StandardButton> answers; // to questions, in order
    QMessageBox::StandardButton unanswered = QMessageBox::Yes; // to questions once answers is empty
    std::deque<Driver> drivers;                      // to modal dialogs, in order
    QStringList dialogsRun;                          // object names of the dialogs run
    std::deque<QString> files;                       // answers of file and folder choosers
    QStringList offered;                             // the name or folder each chooser was opened on
    QVector<QUrl> opened;
    QVector<Progress> progress;

    QStringList texts() const;
    QString last() const { return shown.isEmpty() ? QString() : shown.last().text; }
    void clear();

private:
    MessageHandler m_oldMessages;
    DialogRunner m_oldRunner;
    FileDialogHandler m_oldFiles;
    UrlOpener m_oldUrls;
    ProgressFactory m_oldProgress;
    std::unique_ptr<QTemporaryDir> m_exports;
    QString m_oldExportFolder;
};

} // namespace vendrel::client::testing
