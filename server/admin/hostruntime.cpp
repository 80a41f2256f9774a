#include "hostruntime.h"

#include "accountsets.h"
#include "backup.h"
#include "common/protocol.h"
#include "platform/db/changes.h"
#include "server/core/gatecache.h"
#include "server/core/localconfig.h"
#include "server/core/storage.h"
#include "server/core/tableregistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>
#include <mutex>
#include <sodium.h>

namespace vendrel::server::admin {

namespace {

// The lock files the SingleInstances of this process hold: a lock naming this process
// that is none of them was left by an earlier process of the same number.
std::mutex g_heldLocksMutex;
QSet<QString> g_heldLocks;

// Removes the lock file at path when it names this process on this machine and no
// SingleInstance of this process holds it. Under g_heldLocksMutex.
void dropLockOfAnEarlierProcess(const QString &path)
{
    if (g_heldLocks.contains(path))
        return;
    qint64 pid = 0;
    QString host, app;
    const QLockFile lock(path);
    if (lock.getLockInfo(&pid, &host, &app) && pid == QCoreApplication::applicationPid() &&
        (host.isEmpty() || host == QSysInfo::machineHostName()))
        QFile::remove(path);
}

} // namespace

SingleInstance::SingleInstance(const QString &home) : m_lock(QDir(home).filePath(QStringLiteral("VendrelSrv.lock")))
{
    QDir().mkpath(home);
    m_lock.setStaleLockTime(0); // a lock of a crashed server (dead pid) is taken over
    const std::lock_guard guard(g_heldLocksMutex);
    dropLockOfAnEarlierProcess(m_lock.fileName());
    m_ok = m_lock.tryLock(0);
    if (m_ok)
        g_heldLocks.insert(m_lock.fileName());
}

SingleInstance::~SingleInstance()
{
    if (!m_ok)
        return;
    // The file goes before another SingleInstance of this process may take it for an
    // earlier process's.
    const std::lock_guard guard(g_heldLocksMutex);
    m_lock.unlock();
    g_heldLocks.remove(m_lock.fileName());
}

Dispatcher::Admission serviceGate(AppServer &app, Dispatcher::Admission inner)
{
    return [&app, inner = std::move(inner)](Session &s, int dispid) -> std::optional<QString> {
        if (!app.serviceStarted() && dispid != XT_CheckSrvState && dispid != AA_CheckConn)
            return kServiceStoppedText;
        if (inner)
            return inner(s, dispid);
        return std::nullopt;
    };
}

QString generatePassword()
{
    // 12 characters of an alphabet without look-alikes (0/O, 1/l/I).
    static const char alphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    if (sodium_init() < 0)
        return {};
    QString out;
    for (int i = 0; i < 12; ++i)
        out += QLatin1Char(alphabet[randombytes_uniform(sizeof alphabet - 1)]);
    return out;
}

namespace {

// Owner-only modes for the server's data: the embedded databases, pictures and
// documents, the error log and the account sets' backups. New files get them from the
// program's umask; this also closes what an older version or a restore left open.
void restrictServerFiles(AppServer &app, const AdminEnv &env)
{
    const ServerOptions &o = app.options();
    if (o.dbServer.backend == db::Backend::SQLite)
        restrictTree(o.dbServer.path);
    restrictTree(storage::root(app));
    restrictTree(QDir(o.home).filePath(QStringLiteral("ErrorLog")));
    try {
        for (const AccountSetRow &r : AccountSetAdmin(env).list())
            restrictBackupFolder(r.backupPath);
    } catch (const std::exception &e) {
        // The list was read a moment ago; the backups are restricted at the next start.
        app.errorLog().write(20004, errorText(e));
    }
}

// What a backup or restore of ours left when the server was killed in its middle: the
// copies in the folder of the embedded databases, in the clearing backups' folder and in
// the daily backups' folders under the daily backups' names, and on PostgreSQL a set's
// database a restore had set aside. Only the server that holds the claim on the data
// writes them, and none is being written while it starts.
void removeUnfinishedBackups(AppServer &app, const AdminEnv &env)
{
    const ServerOptions &o = app.options();
    const auto endsWith = [](const char *suffix) {
        return [suffix](const QString &target) { return target.endsWith(QLatin1String(suffix)); };
    };
    if (o.dbServer.backend == db::Backend::SQLite)
        removeUnfinishedCopies(o.dbServer.path, endsWith(".db"));
    removeUnfinishedCopies(QDir(o.home).filePath(QStringLiteral("backup")), endsWith(".bak"));
    try {
        for (const AccountSetRow &r : AccountSetAdmin(env).list()) {
            if (const QString why = recoverCutOffRestore(env.server, r.dbName); !why.isEmpty())
                app.errorLog().write(20004, why, QStringLiteral("\t") + r.dbName);
            if (r.backupPath.isEmpty())
                continue;
            const QRegularExpression daily(
                QStringLiteral("^%1_\\d{4}-\\d{2}-\\d{2}\\.bak$").arg(QRegularExpression::escape(r.dbName)));
            removeUnfinishedCopies(r.backupPath, [&](const QString &target) { return daily.match(target).hasMatch(); });
        }
    } catch (const std::exception &e) {
        app.errorLog().write(20004, errorText(e));
    }
}

} // namespace

FirstSet ensureFirstAccountSet(const AdminEnv &env, const QString &adminPassword, const QString &dbName)
{
    FirstSet f;
    try {
        auto sys = env.openSystem();
        if (sys->scalar(QStringLiteral("select count(1) as iCount from xt_sysinfo")).toInt() != 0)
            return f;
    } catch (const std::exception &e) {
        f.error = errorText(e);
        if (env.log)
            env.log->write(20002, f.error);
        return f;
    }
    f.accountName = QStringLiteral("试用帐套");
    f.adminLogin = QStringLiteral("系统管理员");
    f.passwordGenerated = adminPassword.isEmpty();
    f.adminPassword = f.passwordGenerated ? generatePassword() : adminPassword;
    AccountSetAdmin admin(env);
    const auto o = admin.create({f.accountName, dbName, f.adminLogin, f.adminPassword, f.adminPassword});
    f.created = o.result.ok;
    if (!f.created) {
        f.error = o.result.message;
        f.adminPassword.clear();
    }
    return f;
}

void finishUnfinishedFiles(AppServer &app, const AdminEnv &env)
{
    const QString root = storage::root(app);
    QStringList keep;
    try {
        for (const AccountSetRow &r : AccountSetAdmin(env).list()) {
            const QString context = QStringLiteral("\t") + r.dbName;
            try {
                if (!env.databaseExists(r.dbName))
                    continue; // no row of it names a file any more
                const auto acc = env.openAccount(r.dbName);
                const storage::FinishedMoves done = storage::finishCommittedMoves(root, r.dbName, *acc);
                for (const QString &file : done.lost)
                    app.errorLog().write(
                        20004, QStringLiteral("stored file not replaced, its new content gone: ") + file, context);
                for (const QString &file : done.failed)
                    app.errorLog().write(
                        20004, QStringLiteral("stored file not replaced, kept for the next start: ") + file, context);
                keep << done.kept;
            } catch (const std::exception &e) {
                // Its saves may have committed replacements: their files wait for a start
                // that can read the set.
                keep << QDir::cleanPath(root + QLatin1Char('/') + r.dbName);
                app.errorLog().write(20004, errorText(e), context);
            }
        }
    } catch (const std::exception &e) {
        app.errorLog().write(20004, errorText(e));
        return; // no set known: every temporary file waits
    }
    storage::removeUnfinishedFiles(root, keep);
}

int resetStaffLoginStates(const AdminEnv &env)
{
    QList<AccountSetRow> sets;
    int failed = 0;
    auto reset = [&](const QString &where, const std::function<void()> &step) {
        if (!guarded(env, 20003, where, step).ok)
            ++failed;
    };
    reset(QStringLiteral("aa_staff.loginstate"), [&] { sets = AccountSetAdmin(env).list(true); });
    for (const AccountSetRow &row : std::as_const(sets))
        reset(QStringLiteral("aa_staff.loginstate\t帐套名称：") + row.name, [&] {
            auto acc = env.openAccount(row.dbName);
            acc->exec(QStringLiteral("update aa_staff set loginstate=0 where loginstate<>0"));
        });
    return failed;
}

HostRuntime::HostRuntime(Options o, QObject *parent)
    : QObject(parent), m_options(std::move(o)), m_http(std::make_unique<QtHttpSender>()), m_inbox(new net::Inbox(this))
{
    m_daily.setInterval(86400000);
    m_daily.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_daily, &QTimer::timeout, this, [this] { refreshAddress(); });
    m_claimCheck.setInterval(30000);
    m_claimCheck.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_claimCheck, &QTimer::timeout, this, [this] { keepClaim(); });
}

HostRuntime::~HostRuntime() { stop(); }

quint16 HostRuntime::port() const { return m_host ? m_host->port() : 0; }

bool HostRuntime::openCore()
{
    ServerOptions opt;
    opt.home = m_options.home;
    opt.systemDbName = m_options.systemDbName;
    opt.clock = m_options.clock;
    try {
        LocalConfig local(m_options.home);
        std::optional<DbConfig> dbc = local.dbConfig();
        if (!dbc) {
            // First start: the embedded database in <home>/data.
            dbc = DbConfig{};
            local.saveDbConfig(*dbc);
        }
        opt.dbServer = local.serverLogin(*dbc);
        const SrvConfig srv = local.srvConfig();
        // The connection password is in force from here on: the address refresh loads
        // it again, but one that cannot read the settings must not leave the port open
        // without it.
        setActiveConnectionPassword(srv.connectionPasswordHash);
        m_storedPort = srv.port;
        opt.port = srv.port >= 1 && srv.port <= 65535 ? quint16(srv.port) : 0;
        opt.storageRoot = srv.storageRoot;
        opt.storageMaxBytes = srv.storageMaxBytes;
        opt.statementTimeoutMs = std::min(srv.statementSeconds, 24 * 3600) * 1000;
    } catch (const db::DbError &e) {
        m_failure = Failure::Settings;
        m_error = QStringLiteral("连接数据库失败！详细信息：%1/srvlocal.db：%2").arg(m_options.home, e.text());
        return false;
    }
    if (m_options.port)
        opt.port = *m_options.port;
    m_app = std::make_unique<AppServer>(opt);
    m_app->setServiceStarted(false);
    installClearingBackup(*m_app);
    if (!claimData(opt))
        return false;
    try {
        m_app->prepareSystemDatabase();
    } catch (const db::DbError &e) {
        m_app->errorLog().write(20002, e.text());
        m_failure = Failure::SystemDatabase;
        m_error = e.text();
        return false;
    }
    return true;
}

namespace {

// "名称(数据库)" of each set the system database lists; none when it cannot be read.
QStringList listedSets(const db::ConnectionSettings &system)
{
    QStringList out;
    try {
        auto c = db::Connection::open(system, db::uniqueConnectionName(QStringLiteral("served")));
        for (const QVariantList &r :
             c->query(QStringLiteral("select accountname, databasename from xt_sysinfo order by sysinfoid")).rows)
            out << QStringLiteral("%1(%2)").arg(r.value(0).toString(), r.value(1).toString());
    } catch (const db::DbError &) {
        // A system database not made yet, or not readable: the text names it alone.
    }
    return out;
}

// What this process worked out from the databases (counts and page boundaries, kept
// settings, gates, operators' rights) is not taken under a new claim: another server
// may have written the data while none was held.
void forgetWorkedOut()
{
    db::ChangeCounters::instance().bumpEveryDatabase();
    gatecache::invalidateAll();
    tables::rightsChanged();
}

} // namespace

std::unique_ptr<ServingClaim> HostRuntime::takeClaim(QString *refusal)
{
    const ServerOptions &opt = m_app->options();
    const db::ConnectionSettings system = m_app->databaseSettings(opt.systemDbName);
    QString holder, error;
    auto claim = ServingClaim::take(system, &holder, &error);
    if (!claim && refusal)
        *refusal = holder.isEmpty() ? error : servedElsewhereText(opt.systemDbName, listedSets(system), holder);
    return claim;
}

bool HostRuntime::claimData(const ServerOptions &opt)
{
    try {
        // The lock of a PostgreSQL claim lives in the system database.
        if (opt.dbServer.backend == db::Backend::PostgreSQL)
            db::createDatabase(opt.dbServer, opt.systemDbName);
    } catch (const db::DbError &e) {
        m_app->errorLog().write(20002, e.text());
        m_failure = Failure::SystemDatabase;
        m_error = e.text();
        return false;
    }
    m_claim.reset(); // a start again after a failed one: its own claim refuses nobody
    QString refusal;
    if (auto claim = takeClaim(&refusal)) {
        adoptClaim(std::move(claim));
        return true;
    }
    m_claimLost = refusal;
    m_app->errorLog().write(kServingErrorCode, refusal);
    m_failure = Failure::Served;
    m_error = refusal;
    return false;
}

bool HostRuntime::holdClaim(QString *holder, QString *error)
{
    if (!m_app || !m_claim)
        return false;
    if (m_claim->isHeld())
        return true;
    QString who, why;
    auto again = ServingClaim::take(m_app->databaseSettings(m_app->options().systemDbName), &who, &why);
    if (holder)
        *holder = who;
    if (error)
        *error = why;
    if (!again)
        return false;
    adoptClaim(std::move(again));
    return true;
}

void HostRuntime::adoptClaim(std::unique_ptr<ServingClaim> claim)
{
    m_claim = std::move(claim);
    m_claimLost.clear();
    m_claimTrouble = false;
    forgetWorkedOut();
}

bool HostRuntime::keepClaim()
{
    // No claim: lost to another server, until the service is started again.
    if (!m_app || !m_claim)
        return false;
    QString holder, error;
    if (holdClaim(&holder, &error))
        return true;
    if (holder.isEmpty()) {
        // Nobody else can take it while the database cannot be reached either; logged
        // once until the claim stands again.
        if (!m_claimTrouble)
            m_app->errorLog().write(kServingErrorCode, error);
        m_claimTrouble = true;
        return false;
    }
    m_claim.reset();
    const QString text = claimLostText(m_app->options().systemDbName, holder);
    m_claimLost = text;
    m_app->errorLog().write(kServingErrorCode, text);
    m_scheduler.reset();
    m_app->setServiceStarted(false);
    emit progress(text);
    emit serviceChanged(false);
    return false;
}

AdminEnv HostRuntime::adminEnv()
{
    AdminEnv env = AdminEnv::fromApp(*m_app);
    // A window opened under the claim may outlive it: the claim is checked when a command
    // would replace or remove a set's data, not only by the next timed check.
    env.mayReplace = [this]() -> QString {
        if (!m_claim)
            return m_claimLost;
        if (keepClaim())
            return {};
        return m_claimLost.isEmpty()
                   ? QStringLiteral("服务器对数据的服务权不能确认（系统数据库连接不上），请稍后再试！")
                   : m_claimLost;
    };
    return env;
}

QString HostRuntime::administrationRefusal() const
{
    if (const QString r = startedRefusal(serviceStarted()); !r.isEmpty())
        return r;
    if (m_app && !m_claim && !m_claimLost.isEmpty())
        return m_claimLost;
    // Without the core the windows would work on no database, or on one that no
    // schedule backs up.
    return m_coreUp ? QString() : downRefusal();
}

QString HostRuntime::downRefusal() const
{
    return m_failure == Failure::Port ? portDownRefusal(m_error) : coreDownRefusal(m_error);
}

void HostRuntime::startScheduler()
{
    m_scheduler = std::make_unique<BackupScheduler>(adminEnv());
    connect(m_scheduler.get(), &BackupScheduler::backupFinished, this, &HostRuntime::backupFinished);
    // A claim lost a moment ago (noticed by the next check) runs no backup meanwhile:
    // the server that holds the data runs it. The loss is dealt with once the
    // scheduler's run has ended.
    m_scheduler->setMayRun([this] {
        if (holdClaim())
            return true;
        QMetaObject::invokeMethod(this, [this] { keepClaim(); }, Qt::QueuedConnection);
        return false;
    });
    m_scheduler->reloadAtStart();
}

bool HostRuntime::openHost(quint16 port)
{
    // Calls open their own system connection on the executor thread.
    m_app->resetSystemConnection();
    m_host = std::make_unique<ServerHost>(*m_app);
    if (m_options.installLoginGate)
        m_options.installLoginGate(m_host->dispatcher());
    m_host->dispatcher().setAdmission(serviceGate(*m_app, m_options.loginAdmission));
    m_app->setClientCountObserver([this](int n) { m_inbox->post([this, n] { emit clientCountChanged(n); }); });
    QString err;
    if (!m_host->listen(m_options.listen, port, &err)) {
        m_failure = Failure::Port;
        m_error = err;
        return false;
    }
    return true;
}

bool HostRuntime::listenOn(quint16 keep)
{
    if (!keep && !m_options.port && (m_storedPort < 1 || m_storedPort > 65535)) {
        m_failure = Failure::Port;
        m_error = QStringLiteral("srvlocal.db 中的端口 %1 不在 1 到 65535 之间").arg(m_storedPort);
        return false;
    }
    return openHost(keep ? keep : m_app->options().port);
}

bool HostRuntime::start()
{
    m_coreUp = false;
    m_steps.clear();
    m_failure = Failure::None;
    emit progress(QStringLiteral("服务器正在启动..."));
    step(QStringLiteral("settings"));
    if (!openCore())
        return false;
    step(QStringLiteral("system-database"));
    prepareData();

    if (m_options.checkUpdates && prefs().autoUpdate != 0) {
        step(QStringLiteral("update-check"));
        m_update = checkForUpdate(prefs(), *m_http);
    }

    step(QStringLiteral("address"));
    refreshAddress();

    step(QStringLiteral("listen"));
    if (!listenOn(0))
        return false;

    step(QStringLiteral("service"));
    startScheduler();
    m_daily.start();
    m_claimCheck.start();
    m_coreUp = true;
    m_app->setServiceStarted(true);
    emit serviceChanged(true);
    return true;
}

void HostRuntime::prepareData()
{
    const AdminEnv env = adminEnv();
    restrictServerFiles(*m_app, env);
    removeUnfinishedBackups(*m_app, env);
    finishUnfinishedFiles(*m_app, env);

    step(QStringLiteral("first-account-set"));
    m_firstSet = ensureFirstAccountSet(env, m_options.adminPassword, m_options.firstSetDbName);

    step(QStringLiteral("upgrade"));
    std::unique_ptr<db::Connection> sys;
    try {
        sys = env.openSystem();
        UpgradeEnv u;
        u.system = sys.get();
        u.settingsFor = [env](const QString &dbName) { return env.accountSettings(dbName); };
        u.log = &m_app->errorLog();
        u.targetVersion = kSchemaVersion;
        u.progress = [this](const QString &id) { emit progress(QStringLiteral("正在升级数据(%1)...").arg(id)); };
        m_upgrade = upgradeAccountSets(u);
    } catch (const std::exception &e) {
        m_app->errorLog().write(30001, errorText(e));
    }
    step(QStringLiteral("reset-login-states"));
    if (sys)
        resetLoginStates(*sys, m_app->errorLog());
    sys.reset();
    resetStaffLoginStates(env);
}

bool HostRuntime::setServiceStarted(bool on, QString *refusal)
{
    if (on && !m_coreUp) {
        if (refusal)
            *refusal = downRefusal();
        return false;
    }
    if (!m_app)
        return false;
    if (!on && m_app->clientCount() != 0) {
        if (refusal)
            *refusal = QStringLiteral("当前还有（%1）个客户端连接服务器，请先将所有客户端退出后再停止服务！").arg(m_app->clientCount());
        return false;
    }
    if (on && !m_claim) {
        // The claim was lost to another server while this one served.
        QString why;
        auto claim = takeClaim(&why);
        if (!claim) {
            if (refusal)
                *refusal = why;
            return false;
        }
        adoptClaim(std::move(claim));
        startScheduler();
    }
    m_app->setServiceStarted(on);
    emit serviceChanged(on);
    return true;
}

AddressStatus HostRuntime::refreshAddress()
{
    try {
        LocalConfig local(m_options.home);
        m_address = refreshServerAddress(local, prefs(), *m_http);
    } catch (const std::exception &e) {
        if (m_app)
            m_app->errorLog().write(20005, errorText(e));
    }
    emit addressChanged(m_address);
    return m_address;
}

bool HostRuntime::restartCore()
{
    if (serviceStarted())
        return false;
    const quint16 keepPort = port();
    m_coreUp = false;
    m_failure = Failure::None;
    m_steps.clear();
    m_firstSet = {};
    m_upgrade = {};
    m_daily.stop();
    m_claimCheck.stop();
    m_scheduler.reset();
    if (m_host)
        m_host->stop();
    m_host.reset();
    m_app.reset();
    m_claim.reset(); // the new login may reach other data
    step(QStringLiteral("settings"));
    if (!openCore())
        return false;
    step(QStringLiteral("system-database"));
    // The data reached now is served by no other server (the claim) and, its connections
    // all closed, by this one neither: it is made ready as at the start.
    prepareData();
    step(QStringLiteral("listen"));
    if (!listenOn(keepPort))
        return false;
    startScheduler();
    m_daily.start();
    m_claimCheck.start();
    m_coreUp = true;
    return true;
}

bool HostRuntime::stop(int waitMs)
{
    m_coreUp = false;
    m_daily.stop();
    m_claimCheck.stop();
    m_scheduler.reset();
    bool ended = true;
    if (m_host && !m_host->stop(waitMs)) {
        // A call that ignores the interrupt still uses the core: it stays in place
        // for the process's end.
        ended = false;
        (void)m_host.release();
        (void)m_app.release();
    }
    m_host.reset();
    if (m_app)
        m_app->setClientCountObserver({});
    // A call that did not end may still write: the claim then stays until the process ends.
    if (ended)
        m_claim.reset();
    return ended;
}

} // namespace vendrel::server::admin

namespace vendrel::server::admin {

QString startedRefusal(bool serviceStarted)
{
    return serviceStarted ? QStringLiteral("当前服务已开启，请先停止服务！") : QString();
}

QString coreDownRefusal(const QString &why) { return QStringLiteral("连接数据库失败！详细信息：") + why; }

QString portDownRefusal(const QString &why)
{
    return QStringLiteral("通讯端口错误，请先关闭其他使用该端口的程序！（%1）").arg(why);
}

QString exitRefusal(int clients)
{
    return clients != 0 ? QStringLiteral("当前还有（%1）个客户端连接服务器，请先将所有客户端退出！").arg(clients) : QString();
}

QString exitQuestion() { return QStringLiteral("是否确定退出【Norvale服务器v3.3】？"); }

QString versionText(const QString &fileVersion)
{
    return QStringLiteral("%1(%2-%3)").arg(fileVersion.isEmpty() ? QStringLiteral("3.2.0.1") : fileVersion).arg(kServerVersion).arg(kSchemaVersion);
}

} // namespace vendrel::server::admin
