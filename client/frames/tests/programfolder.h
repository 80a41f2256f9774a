// SPDX-License-Identifier: GPL-3.0-or-later
// Base of the walker's tests that run forms as the shipped program does: a live server,
// the program's local files in a folder of the test's own with the shipped regions file,
// the print host's data folder there (given back afterwards), and the client program's
// forms registered.
#pragma once

#include "client/main/program.h"
#include "client/print/printreport.h"
#include "client/session/localfiles.h"
#include "client/testing/liveserver.h"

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

} // namespace vendrel::client::testing
