// Test main: a Qt application object exists for the whole run, so that tests may use
// event loops, sockets and (with the GUI main) widgets.
#include "common/process.h"

#include <gtest/gtest.h>

#ifdef VENDREL_TEST_GUI
#include <QApplication>
using App = QApplication;
#else
#include <QCoreApplication>
using App = QCoreApplication;
#endif

int main(int argc, char **argv)
{
    vendrel::prepareProcess();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Test data are thrown away: commits need not wait for the disk (the test cluster
    // of PostgreSQL runs without fsync alike).
    if (qEnvironmentVariableIsEmpty("VENDREL_SQLITE_SYNC"))
        qputenv("VENDREL_SQLITE_SYNC", "normal");
    App app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
