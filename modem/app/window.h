// SPDX-License-Identifier: GPL-3.0-or-later
// The agent's window "Pellockv3.2": its events newest first (numbers and states, never a message's text),
// "选择帐套" (the account set from the server's list, kept in the settings),
// a status bar with the channel's state and the account set, never smaller than 725 by 500, a tray icon where the
// desktop has one, the settings ("系统设置", applied at once by restarting the agent), starting at log-in ("随机启动",
// an autostart .desktop file), 退出 after a question, and 帮助 (the web gateway's page) and 关于.
#pragma once

#include "agentthread.h"

#include <QMainWindow>
#include <QUrl>

class QLabel;
class QListWidget;
class QSystemTrayIcon;

namespace modem::app {

class MainWindow : public QMainWindow {
public:
    explicit MainWindow(QString home);
    ~MainWindow() override;

    // Starts the agent, or asks for the settings when there are none.
    void start();
    // Stops the agent (the command in progress ends) and ends the program.
    void quitNow();
    int exitCode() const { return m_exitCode; }

protected:
    void changeEvent(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void addEvent(const QString &text);
    void startAgent();
    void openSettings();
    void chooseSet();
    void askQuit();
    void showAbout();

    QString m_home;
    QListWidget *m_events = nullptr;
    QLabel *m_channelPanel = nullptr;    // the channel's state
    QLabel *m_accountSetPanel = nullptr; // the account set the agent is logged into
    QSystemTrayIcon *m_tray = nullptr;
    std::unique_ptr<AgentThread> m_agent;
    int m_exitCode = 0;
};

// The autostart entry of the current user; whether it is there after the call.
// The web gateway's page (its host, http:// when the setting names no scheme), for 帮助 and the About box;
// invalid when the settings set no gateway.
QUrl gatewayPage(const QString &home);
bool setAutostart(bool on, const QString &home);
bool autostartOn();

} // namespace modem::app
