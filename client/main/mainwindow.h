// TForm_main: the client's main window. A multi-document frame with the menu bar, the
// operator's tool bar, a tab strip (PageControlEx) with one tab per open child window,
// the status bar with the clock and the welcome button, and the four timers: idle
// lock (LockTM), clock (ShowTM), notice poll (MailTM) and caller-ID poll (TelTM).
// Child windows are one per caption: asking for an open caption again brings that
// window and its tab to the front.
#pragma once

#include "callerid.h"
#include "menutable.h"
#include "weblinks.h"

#include <QDateTime>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTabBar;
class QToolBar;
class QToolButton;

namespace vendrel::client {

class ClientSession;
struct OperatorState;
class IdleWatcher;
class LocalFiles;
class MessagesWithheld;
class NoticeCenter;
class ServerCalls;
class TForm_Welcome;

class TForm_main : public QMainWindow {
    Q_OBJECT
public:
    struct Options {
        // The server the window's calls go to (default: the session).
        ServerCalls *server = nullptr;
        // The caller-ID box of a login (default: MakeCallerIdDevice).
        std::function<std::unique_ptr<CallerIdDevice>(const DeviceSettings &)> makeDevice;
        // The connection check before a call is stored (default: CheckServerConnection
        // with the reconnect dialog).
        std::function<bool()> checkConnection;
        bool showLoadingWindow = true;
    };

    TForm_main(ClientSession &session, LocalFiles &files, Options options);
    TForm_main(ClientSession &session, LocalFiles &files);
    ~TForm_main() override;

    // ---- child windows and tabs
    // Brings the tab and the child window with this caption to the front; true when a
    // tab or a child with the caption exists.
    bool FindOrActivateChild(const QString &caption);
    // Adds and selects a tab for the child window that is active now.
    void AddTabForActiveChild();
    // Flag 1 selects the tab of the caption, 0 removes it.
    void ActivateOrCloseTab(int flag, const QString &caption);
    // Runs the "刷新" item of the active child's "AutoResfreshPop1" menu when the account
    // set refreshes on tab changes.
    void RefreshActiveChild(const QString &caption = {});
    // Closes the active child unless it is the navigation page.
    void CloseActiveChild();
    // Shows a form as a new child window with this caption and gives it its tab.
    QMdiSubWindow *ShowChild(QWidget *form, const QString &caption, bool maximised = true);
    // The navigation page (opened when missing) and the timers, the device and the
    // menu rights of the login.
    void OpenNavigationPage();
    TForm_Welcome *navigationPage() const;

    // Deletes everything inside a folder; the folder itself stays.
    static void DeleteFolderTree(const QString &folder);

    // ---- menus, tool bar, commands
    QAction *menuItem(const QString &name) const { return m_items.value(name); }
    bool itemVisible(const QString &name) const;
    void ApplyMenuRights();
    void BuildToolbar();
    QFrame *topLine() const { return m_bevel1; }
    // Runs a command of the menu bar by its item name (menu, tool bar and navigation
    // page all come here).
    void runCommand(const QString &item);
    // The incoming-call desk's hand-over: opens the target child and imports the call.
    void OpenRegistrationFormForCall(int kind);

    // ---- settings
    void LoadSettings(); // LoadSessionSettings and the window's own copies
    const DeviceSettings &deviceSettings() const { return m_device; }
    // The running poll takes the new type, folder and cut digits at once; the box is
    // opened with its line count only at the next start.
    void setDeviceSettings(const DeviceSettings &s);
    const ProviderSettings &providerSettings() const { return m_provider; }
    // The operator's work province and city after he saved them (the address lists and
    // the waybills start there), with the welcome texts renewed.
    void setWorkRegion(qint64 provinceId, qint64 cityId);
    QString programFolder() const;
    // The client's Tmp folder (LocalFiles::tmpFolder), emptied at logout and at exit.
    QString temporaryFolder() const;

    // ---- timers
    void startTimers(bool withShow);
    void stopTimers(bool withShow);
    QTimer *showTimer() { return &m_showTM; }
    QTimer *mailTimer() { return &m_mailTM; }
    QTimer *telTimer() { return &m_telTM; }
    QTimer *lockTimer();
    void ShowTMTimer();
    void MailTMTimer();
    void TelTMTimer();
    NoticeCenter *notices() const { return m_notices; }
    CallerIdPoller *callerPoller() const { return m_poller.get(); }

    // ---- widgets
    QString statusText(int panel) const;

    static QString TabCaption(const QString &caption);
    static const QString kNavigationCaption;

    // The commands the window runs itself (menu items marked special), by menu item.
    using SpecialCommand = void (*)(TForm_main &window, const MenuEntry &e);
    static const QHash<QString, SpecialCommand> &specialCommands();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void FormShow();
    void buildMenus();
    void buildWindowMenu(QMenu *menu);
    void fillWindowList(QMenu *menu);
    void buildStatusBar();
    void syncContext();
    void setStatusPanels();
    void setWelcomeButton();
    void tabChanged(int index);
    void subWindowActivated(QMdiSubWindow *sub);
    void placeCloseButton();
    void yieldMenuKeys(QMdiSubWindow *sub) const;
    void startCallerDevice();
    void tearDownLogin();
    void keepLoginWindow(QWidget *w);
    void connectionBroken();
    bool loginAgain();
    void followRights(const OperatorState &before);
    bool onlyNavigationOpen();
    bool checkCommand(const MenuEntry &e);
    void runPattern(const MenuEntry &e);
    QWidget *makeForm(const QString &item, const QString &formClass, const QString &caption, const QVariantMap &args,
                      QWidget *owner);
    bool runModal(const QString &item, const QString &formClass, const QString &caption, const QVariantMap &args,
                  bool *saved = nullptr);
    bool openChild(const QString &item, const QString &formClass, const QString &caption, const QVariantMap &args);
    void buildChildArea();
    void buildToolBar();
    void clearToolbar();
    void buildTimers();
    void readProvider();
    void joinShell();
    void runSpecial(const MenuEntry &e);
    void clearData(const MenuEntry &e);
    void editSettings(const MenuEntry &e);
    void editToolbar(const MenuEntry &e);
    void startCalculator();
    void arrangeMinimised();
    void closeAllChildren();
    void minimiseAllChildren();
    void showNavigationPage();
    void knowledgeRetrieval(const MenuEntry &e);
    void initData(int kind, const QString &question);
    void importWizard(const MenuEntry &e);
    void changeOperator();
    void changeAccountSet(bool serverSettings);
    void lockClient();
    void serviceRequest();
    void onlineUpdate();
    void openProviderPage(const QString &path);
    QMdiSubWindow *findChildWindow(const QString &caption) const;
    void bringForward(QMdiSubWindow *sub);

    ClientSession &m_s;
    LocalFiles &m_files;
    Options m_opt;

    QMdiArea *m_mdi;
    QTabBar *m_tabs;          // PageControlEx
    QToolButton *m_spdClose;  // SpdClose
    QFrame *m_bevel1;         // Bevel1
    QToolBar *m_toolBar;      // CoolBar1 / ToolBar1
    QVector<QAction *> m_toolbarSlots; // ToolbarButtonSlots
    QLabel *m_panels[4] = {};
    QToolButton *m_weather;   // SpdWeather
    QHash<QString, QAction *> m_items;
    QHash<QString, QMenu *> m_menus;

    QTimer m_showTM, m_mailTM, m_telTM;
    IdleWatcher *m_idle;
    NoticeCenter *m_notices;
    DeviceSettings m_device;
    ProviderSettings m_provider;
    std::unique_ptr<CallerIdDevice> m_deviceImpl;
    std::unique_ptr<CallerIdPoller> m_poller;
    bool m_telBusy = false;

    QPointer<TForm_Welcome> m_navigationPage;
    QPointer<QWidget> m_signWindow; // 考勤签到
    QList<QPointer<QWidget>> m_loginWindows; // the login's windows of their own (desks, sign-in)
    bool m_confirmOnClose = true;
    // Set while a login is being replaced or the window closes: a call that finds the
    // connection broken then offers no reconnect (those flows connect anew themselves).
    int m_replacingLogin = 0;
    int m_timersPaused = 0; // import wizards running
    // Held once the lock's exit has closed the window: what the dialogs it ended still
    // run on their way out asks and shows nothing.
    std::unique_ptr<MessagesWithheld> m_ending;
    bool m_shown = false;
    bool m_syncing = false;
    bool m_autoRefresh = false;
    QString m_dateLine;
    QDate m_dateLineDay;
};

// The main window that every child talks to (null before it exists).
TForm_main *MainWindow();
// Where the forms put the documents they fetch before the desktop opens them: the main
// window's temporaryFolder(), or the Tmp folder beside the program without one.
QString clientTmpFolder();
// A child's activate (flag 1) and close (flag 0) handlers keep their tab in step.
void ActivateOrCloseMainTab(int flag, const QString &caption);

// Registers TForm_main as the window the client opens after login.
void RegisterMainWindow();

} // namespace vendrel::client
