// The server program's main window: service state, port and address, the client
// count, the address service, the menus of the administration windows, and the tray
// icon. Closing or minimising hides it; "退出系统" ends the program.
#pragma once

#include "server/admin/hostruntime.h"
#include "server/core/localconfig.h"

#include <QMainWindow>
#include <QSystemTrayIcon>
#include <optional>

class QLabel;
class QPushButton;
class QAction;

namespace vendrel::server::admin::ui {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(HostRuntime::Options options, QWidget *parent = nullptr);
    ~MainWindow() override;

    // The start-up; false when the program is to end (exitCode()).
    bool startServer();
    int exitCode() const { return m_exitCode; }
    HostRuntime &runtime() { return m_runtime; }

    // Commands of the menus, buttons and tray.
    void toggleService();
    void openAccountSets();
    void openPortSettings();
    void openQueryDebugger();
    void openDbConfig();
    void openAddressService();
    void openUpdateSettings();
    void openLoginLog();
    void synchroniseLogins();
    void toggleStartMinimised();
    void refreshAddress();
    void toggleVisible();
    void confirmExit();

    QLabel *srvStatus, *srvPort, *srvIp, *cltCount, *ipStatus;
    QPushButton *serviceButton;
    QAction *serviceAction, *minimisedAction, *showAction;

protected:
    void closeEvent(QCloseEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    bool refusedWhileStarted();
    // The settings file, or false after the failure was logged and shown.
    bool openSettings(std::optional<LocalConfig> &local);
    void showService(bool started);
    void showAddress(const AddressStatus &s);
    void balloon(const QString &text, int ms);
    // The first account set this start made (with its generated password), or why it
    // could not be made.
    void tellFirstSet();

    HostRuntime m_runtime;
    QSystemTrayIcon *m_tray = nullptr;
    bool m_exitRequested = false;
    int m_exitCode = 0;
};

} // namespace vendrel::server::admin::ui
