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
    App app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
