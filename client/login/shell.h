// What the login dialogs need of the main window, and the routines of the start-up,
// the connection and the logins that the main window's commands call. The main
// window registers its factory and its timer hooks; without them the client shows a
// plain frame and has no timers to stop.
#pragma once

#include "client/common/clientcontext.h"
#include "client/session/clientsession.h"
#include "client/session/localfiles.h"
#include "client/session/netutil.h"

#include <QWidget>
#include <functional>

namespace vendrel::client {

struct ShellHooks {
    // Stop LockTM, MailTM and TelTM (withShow: also ShowTM).
    std::function<void(bool withShow)> stopTimers;
    // Start LockTM and MailTM (withShow: also ShowTM), and TelTM when the caller-ID
    // device is switched on.
    std::function<void(bool withShow)> startTimers;
    // Ends the program (the reconnect dialog's exits). Default: leave the event loops.
    std::function<void()> endApplication;
    // After a reconnect whose login could not be continued: the operator logs in
    // again (the unlock dialog); true when he did, false when he took the exit
    // instead (the program then ends). Unset: the reconnect fails.
    std::function<bool()> loginAgain;
    // How the address directory is asked when a server found through it does not
    // answer at its address (it may have moved, as when its line came up again).
    HttpPoster directoryPost = HttpPostForm;
};
ShellHooks &shellHooks();
void stopMainTimers(bool withShow = false);
void startMainTimers(bool withShow = false);
void endApplication();

// The main window: created after a successful start-up login; the factory is
// registered by the main window's code. Without one a plain frame is shown.
using MainWindowFactory = std::function<QWidget *(ClientSession &, LocalFiles &)>;
void setMainWindowFactory(MainWindowFactory f);
QWidget *createMainWindow(ClientSession &s, LocalFiles &files);

// The window that owns the login dialogs: the main window once it is up.
QWidget *dialogOwner(ClientSession &s);
void setMainWindow(QWidget *w);

// Hands the session and the logged-in operator to the shared client helpers
// (ClientContext): done after every login, change of operator and unlock.
void PublishSession(ClientSession &s);
// The operator as the shared helpers know him.
OperatorInfo publishedOperator(const OperatorState &op);

// What the user is told when the server's version number is not this client's (empty
// when they are equal): a client and a server of other versions do not work together.
QString VersionMismatchMessage(qint64 serverVersion);
// Connects from scratch and checks the server; shows the reason on failure. A server
// of another version than this client fails the check too (it may have been replaced
// since the client started). A server found through the address directory that does
// not answer at its address is looked up there again and tried at its new address.
bool ConnectAndCheckServer(ClientSession &s, QWidget *parent = nullptr);
// AA_CheckConn; when the server is gone, sets connectionLost and, if asked, runs the
// reconnect dialog; answers whether the connection works (again).
bool CheckServerConnection(ClientSession &s, bool showDialog, QWidget *parent = nullptr);
// Enters again, on a new connection, the account set this client works in: by its id,
// else (the server enters its only set in use whatever the id, and none for the id 0
// among several) by its name in the list of sets in use. A set no longer in use is
// refused with kAccountSetGoneText and the connection closed: the open forms hold that
// set's data, and the operator's login is that set's. Throws ServerCallError as
// loginAccount does.
ClientSession::AccountAnswer ReenterAccountSet(ClientSession &s);
// Enters the account set remembered in config.ini when the server can tell which one
// is meant; false when the account-set dialog must be shown.
bool LoginAccountAtStartup(ClientSession &s, LocalFiles &files);
// Main window closing: asks (when confirm), closes the child windows through
// closeChildren while the operator is still logged in and connected (so that a form
// saving on close still reaches the server), logs out, cleans Tmp. False: stay, also
// when closeChildren answers false (a child stayed open, as a bill whose save question
// was cancelled: the operator stays logged in and the timers run again). With the
// connection lost nothing is closed one by one and no call is made.
bool ConfirmAndLogout(ClientSession &s, LocalFiles &files, bool confirm, QWidget *parent,
                      const std::function<bool()> &closeChildren = {});
// Commands of the main window: change of operator and lock. Answer ContinueSession.
bool ChangeOperator(ClientSession &s, LocalFiles &files, QWidget *mainWindow);
bool LockClient(ClientSession &s, LocalFiles &files, QWidget *mainWindow);
// After the lock's exit was confirmed, before the main window closes: ends every modal
// dialog still open under the lock (an editor, a picker opened from it), innermost
// first, each as if cancelled: a form's pending change is given up without a question
// (questions answer no meanwhile) and what it keeps on closing (its search mode) is
// kept. A dialog that ends only through its buttons is ended all the same.
void EndModalDialogs();
// Change of account set and of server settings from the main menu (after the main
// window has made sure only its navigation page is open): ask; on yes let the main
// window tear its frame down (navigation page, tabs, tool bar, notice pop-up), log
// out, run the dialogs again. Unchanged: the user said no (nothing was torn down).
// Renewed: an operator is in again (the caller rebuilds its frame). Ended: a dialog
// was cancelled; the caller closes without asking.
enum class CommandResult { Unchanged, Renewed, Ended };
CommandResult ChangeAccountSet(ClientSession &s, LocalFiles &files, QWidget *mainWindow,
                               const std::function<void()> &tearDown = {});
CommandResult ChangeServerSettings(ClientSession &s, LocalFiles &files, QWidget *mainWindow,
                                   const std::function<void()> &tearDown = {}, const HttpPoster &post = HttpPostForm);

// Start-up from the settings file to the main window.
struct StartupOptions {
    HttpPoster post = HttpPostForm; // the directory service
    bool showSplash = true;
    // A server that is still starting (the two programs started together) is given
    // this long to answer before the first connection counts as failed.
    int firstConnectGraceMs = 4000;
    // The pause between two attempts of that first connection (empty: 200 ms). A test
    // starts its server here, once the client has found it not yet listening.
    std::function<void()> pauseBeforeRetry;
};
enum class StartupEnd { MainWindow, Ended };
StartupEnd RunStartup(ClientSession &s, LocalFiles &files, const StartupOptions &o, QWidget **mainWindow);
// At start-up, before the first connection: the stored port and connection settings,
// the server's address (from the address service when it is on, else the stored one or
// this computer) and the client's own address.
void ReadSettingsAndLocateServer(ClientSession &s, LocalFiles &files, const HttpPoster &post);

inline const QString kReportedFailure = QStringLiteral("自定义异常处理");
inline const QString kAccountSetGoneText = QStringLiteral("帐套【%1】已停用或已删除，无法继续使用，请重新登陆！");

} // namespace vendrel::client
