// The server program's start-up and running state, shared by the window and the
// headless mode. Start-up order:
//   1. settings (srvlocal.db; the embedded database on first start; the connection
//      password is in force from here), and the claim on
//      the data (servingclaim.h): a second server on the same system database ends
//      here, before it writes anything
//   2. the system database (created and brought up to date)
//   3. the first account set when the system lists none, with its administrator
//   4. the schema upgrade of every account set in use
//   5. the clean-up of the login log and of the operators' logged-on marks
//   6. the address refresh (loads the connection password into memory again; when it
//      cannot read srvlocal.db, the password of step 1 stays in force)
//   7. the socket port, with the stopped-service gate in front of every call
//   8. the backup schedule and the daily address refresh; the service starts
// A restart on new database settings (restartCore) runs steps 1 to 5 and 7 again.
// Single instance: a lock file in the server's folder.
#pragma once

#include "address.h"
#include "platform/net/inbox.h"
#include "schedule.h"
#include "server/core/appserver.h"
#include "server/core/dispatcher.h"
#include "server/core/serverhost.h"
#include "server/core/upgrade.h"
#include "servingclaim.h"

#include <QHostAddress>
#include <QLockFile>
#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>

namespace vendrel::server::admin {

// One running server per folder: holds <home>/VendrelSrv.lock while it lives. The lock
// of a server that was killed is taken over: it names a process that is gone, or one
// of the number this process has now (a server that is its container's first process
// gets the same number at every start), which no other process can have.
class SingleInstance {
public:
    explicit SingleInstance(const QString &home);
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;
    bool acquired() const { return m_ok; }
    // Not acquired because another server holds the lock; otherwise the lock file could
    // not be made (a folder the server's user cannot write).
    bool heldElsewhere() const { return !m_ok && m_lock.error() == QLockFile::LockFailedError; }
    QString lockPath() const { return m_lock.fileName(); }

private:
    QLockFile m_lock;
    bool m_ok = false;
};

// While the service is stopped only the connection check and the liveness probe are
// served; every other call is refused before it reaches the login gate or a method.
Dispatcher::Admission serviceGate(AppServer &app, Dispatcher::Admission inner = {});
inline const QString kServiceStoppedText = QStringLiteral("服务器已停止服务，请稍后再试！");

struct FirstSet {
    bool created = false;
    QString accountName;
    QString adminLogin;
    QString adminPassword; // shown once when it was generated
    bool passwordGenerated = false;
    QString error;
};
// Creates "试用帐套" (database "Sample") when xt_sysinfo has no row at all.
FirstSet ensureFirstAccountSet(const AdminEnv &env, const QString &adminPassword,
                               const QString &dbName = QStringLiteral("Sample"));
QString generatePassword();

// What saves cut off by the end of the server (killed, switched off) left of their
// files, finished before any save runs: for every account set the replacements that
// committed are moved into place (storage::finishCommittedMoves), then the temporary
// files of saves that never committed are removed (storage::removeUnfinishedFiles). A
// record whose temporary file is gone, a move that fails and a set whose database cannot
// be read write one error-log line each (20004); the temporary files of the last two
// stay for the next start.
void finishUnfinishedFiles(AppServer &app, const AdminEnv &env);

// Marks every operator of every account set in use as logged off (aa_staff.loginstate):
// nobody is logged on before the port opens. A set that cannot be reached is logged
// (20003) and the others go on; answers the number of sets that failed.
int resetStaffLoginStates(const AdminEnv &env);

class HostRuntime : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString home;
        std::optional<quint16> port;   // overrides srvlocal.db
        QHostAddress listen = QHostAddress::Any;
        QString adminPassword;         // for the first account set; generated when empty
        bool checkUpdates = false;
        QString systemDbName = QStringLiteral("Vendrel_System");
        QString firstSetDbName = QStringLiteral("Sample");     // the window checks; the headless server does not
        // The login stage's hooks on the dispatcher (installed first), and its
        // admission, which runs behind the stopped-service gate.
        std::function<void(Dispatcher &)> installLoginGate;
        Dispatcher::Admission loginAdmission;
        // The server's clock (null: the machine's).
        std::shared_ptr<const Clock> clock;
    };
    // Served: another server holds the claim on the same data (error(): who).
    enum class Failure { None, Settings, SystemDatabase, Served, Port };

    explicit HostRuntime(Options o, QObject *parent = nullptr);
    ~HostRuntime() override;

    // Runs the start-up; on failure answers false with failure() and error() set.
    bool start();
    Failure failure() const { return m_failure; }
    QString error() const { return m_error; }
    // The steps in the order they ran (for the window's balloon and the tests).
    QStringList steps() const { return m_steps; }
    const FirstSet &firstSet() const { return m_firstSet; }
    const UpdateCheck &updateCheck() const { return m_update; }
    const UpgradeReport &upgradeReport() const { return m_upgrade; }

    // The server core; none after a restart on new settings that could not read them
    // (hasCore()), until a restart works.
    bool hasCore() const { return m_app != nullptr; }
    AppServer &app() { return *m_app; }
    int clientCount() const { return m_app ? m_app->clientCount() : 0; }
    QString systemDbName() const { return m_options.systemDbName; }
    ServerHost &host() { return *m_host; }
    // The administration's environment; its replacing commands check the claim first
    // (AdminEnv::mayReplace).
    AdminEnv adminEnv();
    BackupScheduler &scheduler() { return *m_scheduler; }
    // Reads the daily backups' schedule again; nothing while no schedule runs (the claim
    // was lost, or the core did not start again).
    void reloadSchedule()
    {
        if (m_scheduler)
            m_scheduler->reload();
    }
    quint16 port() const;
    AddressStatus address() const { return m_address; }
    HostPrefs prefs() const { return HostPrefs::load(m_options.home); }
    QString home() const { return m_options.home; }

    bool serviceStarted() const { return m_app && m_app->serviceStarted(); }
    // "停止服务": refused (false, with the text) while clients are connected. "开启服务"
    // after the claim on the data was lost takes it again; refused (false, with the
    // text) while another server holds it.
    bool setServiceStarted(bool on, QString *refusal);
    // The work of the claim's timer: whether the claim on the data still stands, taken
    // again when its connection dropped. When another server holds it meanwhile, this
    // one stops serving and runs no scheduled job (logged, kServingErrorCode); when the
    // database cannot be reached, the next check tries again.
    bool keepClaim();
    // Why the administration's commands are refused now: the service runs
    // (startedRefusal), the claim on the data was lost to another server, whose
    // clients work on the databases, or the server core is not up (a restart on new
    // database settings failed: coreDownRefusal). Empty: they may run.
    QString administrationRefusal() const;
    // "刷新动态IP".
    AddressStatus refreshAddress();
    void setHttpSender(std::unique_ptr<HttpSender> s) { m_http = std::move(s); }
    // After the system-database settings changed: the server core again on the new
    // login (only while the service is stopped), its data made ready as at the start
    // (firstSet() and upgradeReport() tell of it), on the port it listened on, or on
    // the stored one when it listened on none. When it fails, the administration and
    // the start of the service are refused until a restart works.
    bool restartCore();
    // Why the server core is not up: the database (coreDownRefusal) or the port
    // (portDownRefusal).
    QString downRefusal() const;
    // Stops serving: waits up to waitMs (-1: for ever) for the running calls, whose
    // statements are interrupted. False when some call did not end in time.
    bool stop(int waitMs = -1);

signals:
    void progress(const QString &text);
    // A step of start() begins (the names of steps()).
    void stepStarted(const QString &name);
    void addressChanged(const AddressStatus &s);
    void clientCountChanged(int n);
    void serviceChanged(bool started);
    void backupFinished(int id, bool ok, const QString &message);

private:
    bool openCore();
    // The start's work on the data, before any client is served: what cut-off saves
    // and backups left, the first account set, the upgrade of the sets in use, the end
    // of every login left open.
    void prepareData();
    bool claimData(const ServerOptions &opt);
    std::unique_ptr<ServingClaim> takeClaim(QString *refusal);
    // Whether the claim stands, taken again when its connection dropped (*holder: the
    // other server that holds it now; *error: why it could not be taken).
    bool holdClaim(QString *holder = nullptr, QString *error = nullptr);
    void adoptClaim(std::unique_ptr<ServingClaim> claim);
    void startScheduler();
    bool openHost(quint16 port);
    // The socket on keep, or (keep 0) on the port of the options or of srvlocal.db,
    // which must be one of 1 to 65535: 0 would listen on any free port, where no client
    // looks for the server.
    bool listenOn(quint16 keep);
    void step(const QString &name)
    {
        m_steps << name;
        emit stepStarted(name);
    }
    Options m_options;
    Failure m_failure = Failure::None;
    int m_storedPort = 3002; // SrvConfig.iPort as stored, before it is checked
    QString m_error;
    QStringList m_steps;
    FirstSet m_firstSet;
    UpdateCheck m_update;
    UpgradeReport m_upgrade;
    AddressStatus m_address;
    bool m_coreUp = false;                 // the core, its port and its schedule run
    std::unique_ptr<ServingClaim> m_claim; // held from the settings step until stop()
    QString m_claimLost;                   // the text of its loss to another server
    bool m_claimTrouble = false;           // its database unreachable, logged once
    std::unique_ptr<AppServer> m_app;
    std::unique_ptr<ServerHost> m_host;
    std::unique_ptr<BackupScheduler> m_scheduler;
    std::unique_ptr<HttpSender> m_http;
    QTimer m_daily;
    QTimer m_claimCheck;
    // What the network thread tells this object (the client count) comes through it.
    net::Inbox *m_inbox;
};

} // namespace vendrel::server::admin

namespace vendrel::server::admin {

// Texts and rules of the main window's commands.
inline const QString kWindowTitle = QStringLiteral("Norvale服务器v3.3");
// "当前服务已开启，请先停止服务！" for the commands that need the service stopped.
QString startedRefusal(bool serviceStarted);
// The refusal while the server core is not up, with why it is not.
QString coreDownRefusal(const QString &why);
// The refusal while the server core could not open its port, with why.
QString portDownRefusal(const QString &why);
// "退出系统": refused while clients are connected, else the question.
QString exitRefusal(int clients);
QString exitQuestion();
// "关于": "3.2.0.311(2013111301-93)".
QString versionText(const QString &fileVersion);

} // namespace vendrel::server::admin
