// SPDX-License-Identifier: GPL-3.0-or-later
// Base of the walker's tests that run forms as the shipped program does: a live server,
// the program's local files in a folder of the test's own with the shipped regions file,
// the print host's data folder there (given back afterwards), and the client program's
// forms registered; and on it the program's main window, made when a test first asks.
#pragma once

#include "client/login/shell.h"
#include "client/main/mainwindow.h"
#include "client/main/program.h"
#include "client/print/printreport.h"
#include "client/session/localfiles.h"
#include "client/testing/liveserver.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace vendrel::client::testing {

class ProgramFolderTest : public LiveServerTest {
protected:
    void SetUp() override
    {
        LiveServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        files = std::make_unique<LocalFiles>(dir.path(), dir.filePath(QStringLiteral("secrets")));
        files->open();
        // The forms find the shipped regions file where the program keeps it.
        QFile::copy(QStringLiteral(VENDREL_CITY_DB), QDir(dir.path()).filePath(QStringLiteral("city.db")));
        savedData = printHost().dataFolder;
        printHost().dataFolder = dir.path();
        RegisterClientProgram();
    }
    void TearDown() override
    {
        printHost().dataFolder = savedData;
        LiveServerTest::TearDown();
    }

    QTemporaryDir dir;
    std::unique_ptr<LocalFiles> files;
    QString savedData;
};

// The program's main window over the program's folder: made, shown and active when a
// test first asks for it, closed before the server goes.
class ProgramWindowTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        session->state().programFolder = dir.path();
        session->state().serverConnected = true;
    }
    void TearDown() override
    {
        window.reset();
        QApplication::processEvents();
        ProgramFolderTest::TearDown();
    }

    TForm_main *mainWindow()
    {
        if (!window) {
            window.reset(createMainWindow(*session, *files));
            window->show();
            QApplication::setActiveWindow(window.get());
            QApplication::processEvents();
        }
        return qobject_cast<TForm_main *>(window.get());
    }

    std::unique_ptr<QWidget> window;
};

} // namespace vendrel::client::testing
