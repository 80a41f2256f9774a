/*
 * Takes the client from start-up to the main window and through the later commands that leave,
 * lock or renew a login. RunStartup reads the settings, connects, compares versions, enters the
 * account set, logs the operator in and then creates the window; each step needs the one before
 * it. All steps share the session's state: the dialogs leave their result there, and the flags
 * serverConnected, accountSetLoggedIn and operatorLoggedIn decide how the flow goes on. The
 * commands stop the main window's timers through the hooks and start them again only when work
 * continues. A result of Ended or a false from a login command leaves them stopped.
 */
#include "shell.h"

#include "client/common/clientcontext.h"
#include "client/common/messages.h"
#include "common/protocol.h"
#include "dialogs.h"
#include "platform/widgets/busycursor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QThread>

namespace vendrel::client {

// ---------------------------------------------------------------- hooks

ShellHooks &shellHooks()
{
    static ShellHooks h;
    return h;
}

void stopMainTimers(bool withShow)
{
    if (shellHooks().stopTimers)
        shellHooks().stopTimers(withShow);
}

void startMainTimers(bool withShow)
{
    if (shellHooks().startTimers)
        shellHooks().startTimers(withShow);
}

void endApplication()
{
    // Without a hook the event loop is told to end with code 0.
    if (shellHooks().endApplication)
        shellHooks().endApplication();
    else
        QCoreApplication::exit(0);
}

namespace {
MainWindowFactory &factory()
{
    static MainWindowFactory f;
    return f;
}
QPointer<QWidget> &mainWindowPtr()
{
    // A QPointer turns null when the window is deleted, so dialogOwner then yields no parent
    // instead of a dangling one.
    static QPointer<QWidget> w;
    return w;
}

// The frame shown when no main window is registered: the title, the three status
// panels, and the exit question with the logout on close.
class PlainMainWindow : public QMainWindow {
public:
    PlainMainWindow(ClientSession &s, LocalFiles &files) : m_s(s), m_files(files)
    {
        setWindowTitle(QString::fromUtf8(kAppTitle));
        auto &st = s.state();
        statusBar()->addWidget(new QLabel(QStringLiteral("帐套：") + st.accountSetName, this));
        statusBar()->addWidget(new QLabel(QStringLiteral("操作员：") + st.op.name, this));
        statusBar()->addWidget(new QLabel(QStringLiteral("权限：") + st.op.roleText, this));
        auto *welcome = new QLabel(QStringLiteral("欢迎使用"), this);
        welcome->setAlignment(Qt::AlignCenter);
        setCentralWidget(welcome);
        resize(1024, 700);
    }

protected:
    void closeEvent(QCloseEvent *e) override
    {
        // The window stays open when the question is answered with no.
        if (ConfirmAndLogout(m_s, m_files, true, this))
            e->accept();
        else
            e->ignore();
    }

private:
    ClientSession &m_s;
    LocalFiles &m_files;
};

// The splash: 350 x 150, no border, on top, centred.
class Splash : public QWidget {
public:
    explicit Splash(const QString &folder)
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::SplashScreen)
    {
        setWindowTitle(QStringLiteral("提示"));
        setFixedSize(350, 150);
        // A picture that can't be loaded leaves the pixmap null, and paintEvent draws the text on
        // a blue ground instead.
        m_picture.load(folder + QStringLiteral("/sysimages/link.jpg"));
        if (QScreen *sc = QGuiApplication::primaryScreen())
            move(sc->geometry().center() - rect().center());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        if (!m_picture.isNull()) {
            p.drawPixmap(rect(), m_picture);
            return;
        }
        p.fillRect(rect(), QColor(49, 106, 197));
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, QString::fromUtf8(kAppTitle) + QStringLiteral("\n正在连接服务器......"));
    }

private:
    QPixmap m_picture;
};

void renewDateFormats()
{
    // Dates and times in requests are written "yyyy-MM-dd" and "hh:mm:ss" by the code
    // that builds them; nothing in the process-wide locale changes them.
}
} // namespace

void PublishSession(ClientSession &s)
{
    ClientContext &ctx = clientContext();
    // Only the address is kept, so the session has to outlive every use of the context.
    ctx.server = &s;
    ctx.setOperator(publishedOperator(s.state().op));
}

OperatorInfo publishedOperator(const OperatorState &op)
{
    OperatorInfo info;
    info.staffId = op.staffId;
    info.name = op.name;
    info.roleText = op.roleText;
    info.rightCodes = op.rightCodes;
    info.administrator = op.administrator;
    info.storeRestricted = op.storeScoped;
    // The store is handed on only for an operator bound to one; for others the two default-store
    // fields keep their initial values.
    if (op.storeScoped) {
        info.defaultStoreId = op.storeId;
        info.defaultStoreName = op.storeName;
    }
    return info;
}

void setMainWindowFactory(MainWindowFactory f) { factory() = std::move(f); }

QWidget *createMainWindow(ClientSession &s, LocalFiles &files)
{
    // Published before the factory runs, so that the window's constructor already finds the
    // session and the operator in the context.
    PublishSession(s);
    // A factory that returns null is treated like none at all: the plain frame is used.
    QWidget *w = factory() ? factory()(s, files) : nullptr;
    if (!w)
        w = new PlainMainWindow(s, files);
    // The window outlives its closing, so the pointer returned here stays usable; deleting it is
    // up to the holder.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    setMainWindow(w);
    s.state().mainWindowUp = true;
    return w;
}

void setMainWindow(QWidget *w) { mainWindowPtr() = w; }

// Until createMainWindow has set mainWindowUp, dialogs get no parent from here.
QWidget *dialogOwner(ClientSession &s) { return s.state().mainWindowUp ? mainWindowPtr().data() : nullptr; }

// ---------------------------------------------------------------- connection

QString VersionMismatchMessage(qint64 serverVersion)
{
    // With a client at version 12, a server at 11 gives the first text, one at 13 the second, and
    // one at 12 an empty string, which callers read as a match.
    if (serverVersion < kClientVersion)
        return QStringLiteral("您当前使用的客户端版本高于服务器版本，请使用在线升级或下载安装最新的服务器版本！");
    if (serverVersion > kClientVersion)
        // A newer server: the user is told; nothing is downloaded or run.
        return QStringLiteral("您当前使用的客户端版本过低，请下载安装最新版本的客户端！");
    return {};
}

namespace {
// The directory's address of the server when it is another than the one in use.
bool locateServerAgain(ClientSession &s)
{
    auto &st = s.state();
    if (!st.ipServiceOn || st.directoryUrl.isEmpty() || !shellHooks().directoryPost)
        return false;
    const DirectoryAnswer a =
        RequestServerAddress(shellHooks().directoryPost, st.directoryUrl, st.ipServiceUserId, st.ipServiceAuthCode);
    if (a.kind != DirectoryAnswer::Address || a.address == st.serverAddress)
        return false;
    st.serverAddress = a.address;
    return true;
}
} // namespace

bool ConnectAndCheckServer(ClientSession &s, QWidget *parent)
{
    const widgets::BusyCursor busy;
    auto o = s.connectAndCheck();
    // Only an unreachable server leads to a new lookup, and it is followed by one further attempt.
    // Any other failure came from a different cause and is reported as it is.
    if (o == ClientSession::ConnectOutcome::Unreachable && locateServerAgain(s))
        o = s.connectAndCheck();
    if (o != ClientSession::ConnectOutcome::Ok) {
        ShowMessage(parent, ClientSession::connectMessage(o));
        return false;
    }
    if (const QString other = VersionMismatchMessage(s.state().serverVersion); !other.isEmpty()) {
        // Dropped before the message, so that no connection to a server of another version stays
        // open while the message waits for the user.
        s.disconnect();
        ShowMessage(parent, other);
        return false;
    }
    return true;
}

bool CheckServerConnection(ClientSession &s, bool showDialog, QWidget *parent)
{
    bool answered = false;
    {
        // The inner block ends the busy cursor before the reconnect dialog can open.
        const widgets::BusyCursor busy;
        answered = s.checkConnection();
    }
    if (answered)
        return true;
    if (!showDialog)
        return false;
    // A registered reconnectUi takes the place of the dialog, and its answer is returned
    // unchanged.
    if (s.reconnectUi)
        return s.reconnectUi(s);
    ReconnectDialog d(s, parent ? parent : dialogOwner(s));
    d.exec();
    // The dialog's return code is not used; the state tells whether the connection is back.
    return !s.state().connectionLost;
}

ClientSession::AccountAnswer ReenterAccountSet(ClientSession &s)
{
    // Logs in to the set in use again and makes sure by its name that it is the same set, because
    // the id in the state may not be the one the server has for it.
    auto &st = s.state();
    const ClientSession::AccountAnswer first = s.loginAccount(st.currentAccountSetId);
    // Returned at once are a success under the expected name and a failure of any kind but 2. A
    // success under another name, or a failure of kind 2, goes on to the search by name.
    if (first.status == S_OK_ ? first.name == st.accountSetName : first.kind != 2)
        return first;
    // Another set or none entered, or (among several) the id named none in use: the id
    // was not this set's (the only set at the start was entered whatever config.ini said).
    RowPacket sets;
    if (s.accountSets(&sets)) {
        const int id = sets.fieldIndex(QStringLiteral("sysinfoid"));
        const int name = sets.fieldIndex(QStringLiteral("accountname"));
        // A column that is missing (negative index) skips the loop, and the function ends with the
        // failure below.
        for (int r = 0; id >= 0 && name >= 0 && r < sets.rows.size(); ++r) {
            if (sets.rows[r][name].toString() != st.accountSetName)
                continue;
            const int ours = sets.rows[r][id].toInt();
            // The set's own id refused: the set's own failure, in the server's words.
            if (ours == st.currentAccountSetId && first.status != S_OK_)
                return first;
            // Example: the state holds id 3 for set A, but the login with 3 entered set B. The
            // list has A under 7, so 7 is tried; if the answer names A, 7 becomes the current id.
            // If it names yet another set, the search stops and the failure below is returned.
            ClientSession::AccountAnswer a = s.loginAccount(ours);
            if (a.status == S_OK_ && a.name == st.accountSetName)
                st.currentAccountSetId = ours;
            else if (a.status == S_OK_)
                break;
            return a;
        }
    }
    ClientSession::AccountAnswer a = first;
    // The session may be logged in to a different set by now, so the connection is dropped rather
    // than used. The answer keeps the other values of the first login but is made a failure with
    // its own text.
    s.disconnect();
    s.lastSrvResult = E_FAIL_;
    a.status = E_FAIL_;
    a.message = kAccountSetGoneText.arg(st.accountSetName);
    return a;
}

bool LoginAccountAtStartup(ClientSession &s, LocalFiles &files)
{
    // Returns false when the caller should offer the choice of account set, true when there is
    // nothing to choose. True is not success: accountSetLoggedIn tells that, and this function
    // only ever clears it.
    auto &st = s.state();
    const widgets::BusyCursor busy;
    const int dbid = files.dbid();
    ClientSession::AccountAnswer a;
    try {
        a = s.loginAccount(dbid);
    } catch (const ServerCallError &) {
        st.accountSetLoggedIn = false;
        return false;
    }
    st.accountSetName = a.name;
    // The id from the local settings is kept even when the server entered another set;
    // ReenterAccountSet corrects it later by name.
    st.currentAccountSetId = dbid;
    switch (a.kind) {
    case 0:
        // A failure that came before any set was read tells what it was, not "no set yet".
        ShowMessage(nullptr, a.status != S_OK_ && !a.message.isEmpty()
                                 ? a.message
                                 : QStringLiteral("当前系统还未建立帐套，请到服务器上新增！"));
        st.accountSetLoggedIn = false;
        return true;
    // A refused login here leads to the choice dialog, unlike the kinds under default, where a
    // failure returns true and start-up ends.
    case 1:
        if (a.status == S_OK_)
            return true;
        ShowMessage(nullptr, a.message);
        st.accountSetLoggedIn = false;
        return false;
    case 2:
        // No set is stored as default: the choice dialog follows without any message first.
        if (dbid == 0) {
            st.accountSetLoggedIn = false;
            return false;
        }
        if (a.status == S_OK_)
            return true;
        ShowMessage(nullptr, a.message);
        st.accountSetLoggedIn = false;
        return false;
    default:
        if (a.status != S_OK_) {
            ShowMessage(nullptr, a.message);
            st.accountSetLoggedIn = false;
        }
        return true;
    }
}

// ---------------------------------------------------------------- commands

bool ConfirmAndLogout(ClientSession &s, LocalFiles &files, bool confirm, QWidget *parent,
                      const std::function<bool()> &closeChildren)
{
    // True means that the window may close. The timers are stopped before the question, so they do
    // not run while it is open, and are started again on both ways that return false.
    auto &st = s.state();
    stopMainTimers();
    if (confirm && !AskYesNo(parent, QStringLiteral("是否确定退出【%1】？").arg(QString::fromUtf8(kAppTitle)))) {
        startMainTimers();
        return false;
    }
    // Asked without the reconnect dialog. When the connection is lost there is no server to log
    // out from, so closing is allowed at once and the steps below are passed over.
    CheckServerConnection(s, false, parent);
    if (st.connectionLost)
        return true;
    // The children close while the login still holds, and one that refuses leaves the session as
    // it was.
    if (closeChildren && !closeChildren()) {
        startMainTimers();
        return false;
    }
    const widgets::BusyCursor busy;
    // The logout must come before the disconnect, as it needs the connection; it is sent only when
    // both the set and the operator are logged in.
    if (st.accountSetLoggedIn && st.operatorLoggedIn)
        s.logout();
    s.disconnect();
    files.cleanTmp();
    return true;
}

bool ChangeOperator(ClientSession &s, LocalFiles &files, QWidget *mainWindow)
{
    stopMainTimers();
    UserLoginDialog d(s, files, UserLoginDialog::ChangeOperator, mainWindow);
    d.exec();
    // False means that work does not go on: the timers stay stopped and the caller has to end the
    // program or leave the window.
    const bool go = d.continueSession();
    if (go) {
        startMainTimers();
        s.state().setWelcomeTexts();
    }
    return go;
}

bool LockClient(ClientSession &s, LocalFiles &files, QWidget *mainWindow)
{
    // Stopped for as long as the lock is shown, and started again only after the dialog lets the
    // session continue.
    stopMainTimers();
    UserLoginDialog d(s, files, UserLoginDialog::Unlock, mainWindow);
    d.exec();
    const bool go = d.continueSession();
    if (go)
        startMainTimers();
    return go;
}

void EndModalDialogs()
{
    // Held for the whole function, as rejecting a dialog may bring up messages that would
    // themselves be modal and stop the loop.
    const MessagesWithheld quiet;
    QList<QWidget *> tried;
    // Dialogs can be nested, so the active one is ended each time until none is left. The list of
    // those tried keeps one that refuses from being asked forever.
    while (QWidget *w = QApplication::activeModalWidget()) {
        if (tried.contains(w)) {
            // It would not end (a window of its own that refuses to close): it goes
            // out of sight, so that nothing is left on the screen logged out.
            w->hide();
            // Still the active one after hiding: nothing more can be done, and going on would loop
            // without end.
            if (QApplication::activeModalWidget() == w)
                return;
            continue;
        }
        tried.append(w);
        // A QPointer, because the dialog may be deleted in the course of its own reject().
        if (QPointer<QDialog> d = qobject_cast<QDialog *>(w)) {
            d->reject();
            // A ButtonOnlyDialog may ignore reject(). The qualified call goes to the base class
            // directly and so gets past any override of done().
            if (d && d->isVisible())
                d->QDialog::done(QDialog::Rejected);
        } else {
            w->close();
        }
    }
}

namespace {
// Second half of both change commands. The operator is asked only after a set was entered, and
// Renewed needs both flags, which leaveLogin cleared beforehand.
CommandResult loginAgain(ClientSession &s, LocalFiles &files, QWidget *mainWindow)
{
    auto &st = s.state();
    if (st.accountSetLoggedIn) {
        UserLoginDialog u(s, files, UserLoginDialog::Login, mainWindow);
        u.exec();
    }
    if (!(st.accountSetLoggedIn && st.operatorLoggedIn))
        return CommandResult::Ended;
    st.setWelcomeTexts();
    startMainTimers(true);
    return CommandResult::Renewed;
}

void leaveLogin(ClientSession &s)
{
    auto &st = s.state();
    {
        const widgets::BusyCursor busy;
        s.logout(true);
    }
    // Cleared whatever the logout gave: a dialog that is cancelled afterwards would otherwise
    // leave the old flags standing, and loginAgain would take them for a new login.
    st.accountSetLoggedIn = false;
    st.operatorLoggedIn = false;
    stopMainTimers();
}
} // namespace

CommandResult ChangeAccountSet(ClientSession &s, LocalFiles &files, QWidget *mainWindow,
                               const std::function<void()> &tearDown)
{
    if (!AskYesNo(mainWindow, QStringLiteral("是否确定更换帐套？更换前将自动关闭当前帐套！")))
        return CommandResult::Unchanged;
    // The old set's windows are taken down before the logout, while the session is still logged
    // in.
    if (tearDown)
        tearDown();
    leaveLogin(s);
    AccountLoginDialog a(s, files, mainWindow);
    a.exec();
    return loginAgain(s, files, mainWindow);
}

CommandResult ChangeServerSettings(ClientSession &s, LocalFiles &files, QWidget *mainWindow,
                                   const std::function<void()> &tearDown, const HttpPoster &post)
{
    if (!AskYesNo(mainWindow, QStringLiteral("是否确定更改服务器配置？更换前将自动关闭当前帐套！")))
        return CommandResult::Unchanged;
    if (tearDown)
        tearDown();
    leaveLogin(s);
    // Cleared first, so that a true value after the dialog can only come from a new connection.
    s.state().serverConnected = false;
    {
        SrvConfigDialog d(s, files, post, mainWindow);
        d.exec();
    }
    if (!s.state().serverConnected)
        return CommandResult::Ended;
    // As at the start: this client works only with a server of its own version.
    if (const QString other = VersionMismatchMessage(s.state().serverVersion); !other.isEmpty()) {
        ShowMessage(mainWindow, other);
        s.disconnect();
        s.state().serverConnected = false;
        return CommandResult::Ended;
    }
    AccountLoginDialog a(s, files, mainWindow);
    a.exec();
    return loginAgain(s, files, mainWindow);
}

// ---------------------------------------------------------------- start-up

void ReadSettingsAndLocateServer(ClientSession &s, LocalFiles &files, const HttpPoster &post)
{
    auto &st = s.state();
    // Port and directory address are set even when no settings row exists; the rest of the
    // connection data comes from that row.
    st.serverPort = quint16(files.ensurePort());
    st.directoryUrl = files.directoryUrl();
    if (const auto row = files.readSrvConfig()) {
        st.ipServiceUserId = row->userId;
        st.ipServiceAuthCode = row->authCode;
        st.ipServiceOn = row->ipService;
        st.connectionPassword = row->connPwd;
        if (st.ipServiceOn) {
            const auto a = RequestServerAddress(post, files.directoryUrl(), st.ipServiceUserId, st.ipServiceAuthCode);
            if (a.kind == DirectoryAnswer::Address) {
                // Stored as well as used, so the local files hold the address last given by the
                // directory.
                files.storeServerAddress(a.address);
                st.serverAddress = a.address;
            } else {
                // Without an answer from the directory no earlier address is kept.
                st.serverAddress.clear();
            }
            const QString mine = RequestPublicAddress(post, files.directoryUrl());
            if (!mine.isEmpty())
                st.clientAddress = mine;
        } else {
            // No address stored: the server on this computer.
            st.serverAddress = row->srvAdr.trimmed().isEmpty() ? QStringLiteral("127.0.0.1") : ResolveHostToIp(row->srvAdr);
        }
    }
    const LocalHost h = LocalHostInfo();
    st.localHostName = h.hostName;
    // The computer's own address counts only with the directory service off. With it on,
    // clientAddress is the public address, or stays as it was when that lookup gave nothing.
    if (!st.ipServiceOn && !h.firstAddress.isEmpty())
        st.clientAddress = h.firstAddress;
}

StartupEnd RunStartup(ClientSession &s, LocalFiles &files, const StartupOptions &o, QWidget **mainWindow)
{
    // Set first, so that each early return leaves the caller with null.
    if (mainWindow)
        *mainWindow = nullptr;
    renewDateFormats();
    auto &st = s.state();
    st.programFolder = files.programFolder();
    try {
        // Everything after this reads the local settings, so a failure here ends the start.
        files.open();
    } catch (const std::exception &) {
        ShowMessage(nullptr, QStringLiteral("客户端本地配置文件无法打开！"));
        return StartupEnd::Ended;
    }

    // The splash ("正在连接服务器......") stays up until the first connection has
    // answered or failed: a server that is looked up, waited for or does not answer
    // takes seconds.
    auto outcome = ClientSession::ConnectOutcome::Unreachable;
    {
        std::unique_ptr<Splash> splash;
        if (o.showSplash) {
            splash = std::make_unique<Splash>(files.programFolder());
            splash->show();
            // The calls that follow block this thread and no event loop runs yet, so the splash
            // has to be painted now.
            splash->repaint();
            QCoreApplication::processEvents();
        }
        const widgets::BusyCursor busy;
        // A failure while reading or looking up does not end the start: the connection is tried
        // with what the state holds by then, and the settings dialog follows if that fails.
        try {
            ReadSettingsAndLocateServer(s, files, o.post);
        } catch (const std::exception &) {
        }
        outcome = s.connectAndCheck();
        QElapsedTimer waited;
        waited.start();
        // Only an unreachable server is tried again. With a grace of 3000 ms, attempts go on with
        // 200 ms pauses until 3 s have passed since the first one ended; a grace of 0 means no
        // repeat. The time is tested between attempts, so the last one may run past it.
        while (outcome == ClientSession::ConnectOutcome::Unreachable && waited.elapsed() < o.firstConnectGraceMs) {
            if (o.pauseBeforeRetry)
                o.pauseBeforeRetry();
            else
                QThread::msleep(200);
            outcome = s.connectAndCheck();
        }
    }
    if (outcome == ClientSession::ConnectOutcome::Ok) {
        st.serverConnected = true;
    } else {
        // The splash is gone by now; being always on top, it could otherwise cover this message
        // and the dialog.
        ShowMessage(nullptr, ClientSession::connectMessage(outcome));
        SrvConfigDialog d(s, files, o.post);
        d.exec();
    }
    // The settings dialog reports a connection through this flag; closed without one, the start
    // ends.
    if (!st.serverConnected)
        return StartupEnd::Ended;

    if (const QString other = VersionMismatchMessage(st.serverVersion); !other.isEmpty()) {
        ShowMessage(nullptr, other);
        s.disconnect();
        return StartupEnd::Ended;
    }

    // The dialog opens only on false. After true with no set logged in, the test below leads
    // straight to the end.
    if (!LoginAccountAtStartup(s, files)) {
        AccountLoginDialog d(s, files);
        d.exec();
    }
    if (st.accountSetLoggedIn) {
        UserLoginDialog d(s, files, UserLoginDialog::Login);
        d.exec();
        if (st.operatorLoggedIn) {
            st.setWelcomeTexts();
            QWidget *w = createMainWindow(s, files);
            w->showMaximized(); // the main window starts maximised
            if (mainWindow)
                *mainWindow = w;
            return StartupEnd::MainWindow;
        }
    }
    // Reached when no set was entered or the operator did not log in: the open connection is given
    // up before the program ends.
    s.disconnect();
    return StartupEnd::Ended;
}

} // namespace vendrel::client
