// VendrelClt: one client per user of a computer, the start-up from the local settings to the
// main window, and the message loop until the main window closes.
#include "common/process.h"
#include "client/common/gridexport.h"
#include "client/common/messages.h"
#include "client/common/uihelpers.h"
#include "client/customers/regions.h"
#include "client/login/shell.h"
#include "client/main/program.h"
#include "client/office/desk/desk.h"
#include "client/session/clientsession.h"
#include "client/session/localfiles.h"
#include "client/session/singleinstance.h"
#include "formcheckrun.h"

#include <QApplication>
#include <QDir>
#include <algorithm>
#include <cstring>

using namespace vendrel::client;

int main(int argc, char **argv)
{
    vendrel::prepareProcess();
    // Local times (every date-time of a rows packet) are converted without glibc
    // looking at /etc/localtime again for each one.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    // The check of the program's forms shows nothing on any screen.
    const bool checkForms = std::any_of(argv + 1, argv + argc, [](const char *a) { return !std::strcmp(a, "--check-forms"); });
    if (checkForms)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VendrelClt"));
    QApplication::setApplicationDisplayName(QString::fromUtf8(kAppTitle));
    QApplication::setApplicationVersion(QStringLiteral(VENDREL_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt's own buttons and dialogs (also those of the print library) speak Chinese.
    InstallChineseTranslations();
    // A cell copied from a spreadsheet comes with a line end: one-line boxes paste one line.
    installSingleLinePaste(&app);

    // VendrelClt --import-regions file.csv: a newer division list into city.db beside
    // the program (or in VENDREL_CLIENT_HOME), then no client.
    if (const int at = QApplication::arguments().indexOf(QStringLiteral("--import-regions")); at >= 0) {
        QString home = qEnvironmentVariable("VENDREL_CLIENT_HOME");
        if (home.isEmpty())
            home = QApplication::applicationDirPath();
        return customers::runRegionImport(QApplication::arguments().value(at + 1),
                                          QDir(home).filePath(QStringLiteral("city.db")));
    }

    // VendrelClt --import-phonecodes file.csv: the area codes and mobile prefixes into
    // phone.db beside the program (or in VENDREL_CLIENT_HOME), then no client.
    if (const int at = QApplication::arguments().indexOf(QStringLiteral("--import-phonecodes")); at >= 0) {
        QString home = qEnvironmentVariable("VENDREL_CLIENT_HOME");
        if (home.isEmpty())
            home = QApplication::applicationDirPath();
        return office::runPhoneCodeImport(QApplication::arguments().value(at + 1),
                                          QDir(home).filePath(QStringLiteral("phone.db")));
    }

    // VendrelClt --check-forms forms.txt --server host:port: opens every menu command's
    // form against that server, then no client (formcheckrun.h).
    if (checkForms)
        return runFormCheck(QApplication::arguments());

    SingleInstance instance(qEnvironmentVariable("VENDREL_CLIENT_LOCK"));
    if (!instance.acquire()) {
        ShowMessage(nullptr, QStringLiteral("客户端程序已运行！"));
        return 0;
    }

    // The local files live beside the program unless VENDREL_CLIENT_HOME names
    // another folder (one program, several configurations).
    RegisterClientProgram();
    QString folder = qEnvironmentVariable("VENDREL_CLIENT_HOME");
    if (folder.isEmpty())
        folder = QApplication::applicationDirPath();
    LocalFiles files(folder);
    exportFolder() = folder;
    ClientSession session;

    QWidget *main = nullptr;
    if (RunStartup(session, files, StartupOptions{}, &main) != StartupEnd::MainWindow || !main)
        return 0;
    // The message loop runs until the main window has closed (its close runs the
    // exit question and the logout).
    QApplication::setQuitOnLastWindowClosed(true);
    const int rc = app.exec();
    session.disconnect();
    return rc;
}
