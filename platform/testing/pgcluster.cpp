#include "pgcluster.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace vendrel::testing {

namespace {
QString g_error;
std::unique_ptr<PgCluster> g_shared;
std::once_flag g_once;

QString pgBin(const QString &tool)
{
    const QString onPath = QStandardPaths::findExecutable(tool);
    if (!onPath.isEmpty())
        return onPath;
    QDir lib(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    std::sort(versions.begin(), versions.end(), [](const QString &a, const QString &b) { return a.toInt() > b.toInt(); });
    for (const auto &v : versions) {
        const QString p = lib.filePath(v + QStringLiteral("/bin/") + tool);
        if (QFile::exists(p))
            return p;
    }
    return {};
}

int freePort()
{
    QTcpServer s;
    if (!s.listen(QHostAddress::LocalHost, 0))
        return 0;
    return s.serverPort();
}

bool run(const QStringList &argv, bool asPostgres, QString *err, int timeoutMs = 60000)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QStringList args = argv;
    QString program;
    if (asPostgres) {
        program = QStringLiteral("runuser");
        args.prepend(QStringLiteral("--"));
        args.prepend(QStringLiteral("postgres"));
        args.prepend(QStringLiteral("-u"));
    } else {
        program = args.takeFirst();
    }
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (err)
            *err = QStringLiteral("%1 failed: %2").arg(argv.first(), QString::fromLocal8Bit(p.readAll()).right(600));
        return false;
    }
    return true;
}

// The watchdog of a cluster, run by /bin/sh outside the owner's process tree (the shell
// that starts it ends at once, so a kill of the owner's tree misses it) and in a session
// of its own (Ctrl-C on the terminal misses it). It waits for the owner's end: the pipe's
// end (stdin) when no pid is given, else the pid's. Then, unless the folder's owner file
// names another start (the cluster was stopped and the folder taken again), it stops the
// cluster (a fast shutdown, an immediate one if that fails) and removes the folder.
// Arguments: pg_ctl, folder, "1" to run pg_ctl as postgres, owner pid or "", owner record.
const char kWatchdog[] = R"sh(exec 3<&0 </dev/null
(
  trap '' INT HUP
  if [ -n "$4" ]; then
    while kill -0 "$4" 2>/dev/null; do sleep 1; done
  else
    cat <&3 >/dev/null
  fi
  exec 3<&-
  [ -n "$2" ] && [ "$(cat "$2/owner" 2>/dev/null)" = "$5" ] || exit 0
  as=
  [ "$3" = 1 ] && as="runuser -u postgres --"
  if [ -f "$2/data/postmaster.pid" ]; then
    $as "$1" -D "$2/data" -m fast -w -t 60 stop || $as "$1" -D "$2/data" -m immediate -w stop
  fi
  rm -rf "$2"
) &
)sh";

// The state and start time (clock ticks since boot) of a process from /proc; false when
// they cannot be read.
bool processStat(qint64 pid, char *state, QByteArray *startTime)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray stat = f.readAll();
    // The name (field 2) is in parentheses and may hold blanks: count from the last ')'.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return false;
    const QList<QByteArray> fields = stat.mid(close + 1).simplified().split(' ');
    if (fields.size() < 20)
        return false;
    *state = fields[0].isEmpty() ? '?' : fields[0][0]; // field 3
    *startTime = fields[19];                           // field 22
    return true;
}

// Whether the process runs: neither gone nor a zombie, and started at startTime when it
// is given (a pid taken again by a later process is not the one recorded). A process that
// cannot be looked at counts as running.
bool processRuns(qint64 pid, const QByteArray &startTime)
{
    if (pid <= 0 || pid > INT_MAX)
        return false;
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return false;
    char state = '?';
    QByteArray now;
    if (!processStat(pid, &state, &now))
        return true;
    return state != 'Z' && (startTime.isEmpty() || now == startTime);
}

// The owner record of a cluster: pid, start time, and a mark of this start.
QByteArray ownerRecord(qint64 pid)
{
    char state = '?';
    QByteArray start;
    processStat(pid, &state, &start);
    return QByteArray::number(pid) + ' ' + (start.isEmpty() ? QByteArray("-") : start) + ' ' +
           QUuid::createUuid().toByteArray(QUuid::Id128);
}

// Whether a cluster folder in the temporary folder is this user's and its owner is gone.
// The owner file (written by this user) names the owner; a folder made before there were
// owner files names its owner's pid (vendrel-pg-<pid>-<ms>) and belongs to this user, or
// to postgres when this user is root (its runs give their folders to postgres). A folder
// of neither kind is never taken.
bool abandoned(const QFileInfo &dir)
{
    const QFileInfo ownerFile(dir.filePath() + QStringLiteral("/owner"));
    if (ownerFile.exists()) {
        QFile f(ownerFile.filePath());
        if (ownerFile.ownerId() != geteuid() || !f.open(QIODevice::ReadOnly))
            return false;
        const QList<QByteArray> parts = f.readAll().trimmed().split(' ');
        const QByteArray start = parts.value(1) == "-" ? QByteArray() : parts.value(1);
        return parts.size() == 3 && !processRuns(parts[0].toLongLong(), start);
    }
    static const QRegularExpression named(QStringLiteral("^vendrel-pg-(\\d+)-\\d+$"));
    const QRegularExpressionMatch m = named.match(dir.fileName());
    const bool ours = dir.ownerId() == geteuid() || (geteuid() == 0 && dir.owner() == QLatin1String("postgres"));
    return m.hasMatch() && ours && !processRuns(m.captured(1).toLongLong(), {});
}

// Runs /bin/sh with argv in a session of its own, stdin from stdinFd (or /dev/null when
// -1), no output, default signal handling; waits for the shell, which is to leave its
// work behind in the background and end at once. Answers 0 or the error number.
int runShellDetached(const char *const argv[], int stdinFd)
{
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    if (stdinFd >= 0)
        posix_spawn_file_actions_adddup2(&files, stdinFd, 0);
    else
        posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    // Nothing of the owner's output: a test runner reads a test's output to its end.
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD})
        sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t shell = 0;
    const int rc = posix_spawn(&shell, "/bin/sh", &files, &attr, const_cast<char **>(argv), environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
    if (rc != 0)
        return rc;
    int status = 0;
    while (::waitpid(shell, &status, 0) < 0 && errno == EINTR) {
    }
    return 0;
}

void atExitStop()
{
    if (g_shared)
        g_shared->stop();
}

// The start time of this process for names, "0" when it cannot be read.
QByteArray ownStartTime()
{
    char state = '?';
    QByteArray start;
    return processStat(getpid(), &state, &start) && !start.isEmpty() ? start : QByteArray("0");
}

// The folder of a test process's SQLite databases, removed with everything in it when
// the process ends normally. Its name holds the process's pid and start time
// (vendrel-sqlite-<pid>-<start>-XXXXXX), so that the first test process after a killed
// one removes what that one left.
QTemporaryDir *sqliteDir()
{
    static QTemporaryDir dir([] {
        sweepAbandonedSqliteFolders(QDir::tempPath());
        return QDir::tempPath() +
               QStringLiteral("/vendrel-sqlite-%1-%2-XXXXXX").arg(getpid()).arg(QString::fromLatin1(ownStartTime()));
    }());
    return &dir;
}

} // namespace

QString PgCluster::lastError() { return g_error; }

PgCluster *PgCluster::shared()
{
    std::call_once(g_once, [] {
        const QByteArray env = qgetenv("VENDREL_TEST_PG");
        if (!env.isEmpty()) {
            const QList<QByteArray> parts = env.split(':');
            g_shared.reset(new PgCluster);
            g_shared->m_host = QString::fromLatin1(parts.value(0));
            g_shared->m_port = parts.value(1).toInt();
            if (parts.size() > 2)
                g_shared->m_user = QString::fromLatin1(parts.value(2));
            return;
        }
        if (qEnvironmentVariableIsSet("VENDREL_NO_PG")) {
            g_error = QStringLiteral("PostgreSQL tests are switched off (VENDREL_NO_PG)");
            return;
        }
        sweepAbandoned(QDir::tempPath());
        const QString dir = QDir::tempPath() + QStringLiteral("/vendrel-pg-%1-%2").arg(getpid()).arg(QDateTime::currentMSecsSinceEpoch());
        g_shared = start(dir, &g_error);
        if (g_shared)
            std::atexit(atExitStop);
    });
    return g_shared.get();
}

std::unique_ptr<PgCluster> PgCluster::start(const QString &dir, QString *err, EndsWith ends, qint64 ownerPid)
{
    const QString initdb = pgBin(QStringLiteral("initdb"));
    const QString pgctl = pgBin(QStringLiteral("pg_ctl"));
    if (initdb.isEmpty() || pgctl.isEmpty()) {
        *err = QStringLiteral("initdb or pg_ctl not found");
        return nullptr;
    }
    // A folder that holds anything (another cluster, running or not) is never taken:
    // a failed start stops and removes what it owns, and it owns only what it made.
    if (QDir(dir).exists() && !QDir(dir).isEmpty()) {
        *err = QStringLiteral("the folder %1 is not empty (a cluster may be running there)").arg(dir);
        return nullptr;
    }
    std::unique_ptr<PgCluster> c(new PgCluster);
    c->m_dir = dir;
    c->m_owned = true;
    c->m_asPostgres = geteuid() == 0;
    QDir().mkpath(dir);
    // The watchdog comes before anything that may leave a server behind.
    if (ends != EndsWith::Nothing && !c->watchOwner(pgctl, ends == EndsWith::OwnerPid ? ownerPid : 0, err))
        return nullptr;
    if (c->m_asPostgres && !run({QStringLiteral("chown"), QStringLiteral("postgres:postgres"), dir}, false, err))
        return nullptr;
    const QString data = dir + QStringLiteral("/data");
    if (!run({initdb, QStringLiteral("-D"), data, QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-U"), c->m_user,
              QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C"), QStringLiteral("--no-sync")},
             c->m_asPostgres, err))
        return nullptr;
    for (int attempt = 0; attempt < 5; ++attempt) {
        c->m_port = freePort();
        // Throwaway: nothing is kept safe on disk, and no autovacuum worker visits the
        // run's hundreds of short-lived databases (a visit is a backend of its own). The
        // tests run one per processor; on 15 processors they held up to 112 connections at
        // once (a test's server keeps one per worker that ran a call): room for three times
        // that many a processor.
        const int connections = std::max(200, 24 * QThread::idealThreadCount());
        const QString opts =
            QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c "
                           "full_page_writes=off -c max_connections=%3 -c autovacuum=off")
                .arg(c->m_port)
                .arg(dir)
                .arg(connections);
        c->m_options = opts;
        if (c->startServer(err))
            return c;
    }
    return nullptr;
}

bool PgCluster::startServer(QString *err)
{
    return run({pgBin(QStringLiteral("pg_ctl")), QStringLiteral("-D"), m_dir + QStringLiteral("/data"),
                QStringLiteral("-o"), m_options, QStringLiteral("-l"), m_dir + QStringLiteral("/log"),
                QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("start")},
               m_asPostgres, err);
}

bool PgCluster::stopServer(QString *err)
{
    return run({pgBin(QStringLiteral("pg_ctl")), QStringLiteral("-D"), m_dir + QStringLiteral("/data"),
                QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("-t"),
                QStringLiteral("60"), QStringLiteral("stop")},
               m_asPostgres, err);
}

void PgCluster::stop()
{
    if (!m_owned)
        return;
    m_owned = false;
    const QString pgctl = pgBin(QStringLiteral("pg_ctl"));
    run({pgctl, QStringLiteral("-D"), m_dir + QStringLiteral("/data"), QStringLiteral("-m"), QStringLiteral("immediate"),
         QStringLiteral("-w"), QStringLiteral("stop")},
        m_asPostgres, nullptr);
    QDir(m_dir).removeRecursively();
    // Last: the watchdog wakes to a folder that is gone and does nothing.
    if (m_watchFd >= 0) {
        ::close(m_watchFd);
        m_watchFd = -1;
    }
}

PgCluster::~PgCluster() { stop(); }

void PgCluster::stopAt(const QString &dir)
{
    PgCluster c;
    c.m_dir = dir;
    c.m_owned = true;
    c.m_asPostgres = geteuid() == 0;
    c.stop();
}

QStringList PgCluster::sweepAbandoned(const QString &parent)
{
    QStringList taken;
    const QFileInfoList dirs = QDir(parent).entryInfoList({QStringLiteral("vendrel-pg-*")},
                                                          QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo &d : dirs)
        if (abandoned(d)) {
            stopAt(d.absoluteFilePath());
            taken << d.absoluteFilePath();
        }
    return taken;
}

// Writes the owner file and starts the watchdog. For this process, the watchdog waits on
// a pipe of which only this process holds the writing end (close-on-exec, so that no
// program started here, the postmaster included, keeps it open); the kernel closes it
// when this process ends, whatever ends it.
bool PgCluster::watchOwner(const QString &pgctl, qint64 ownerPid, QString *err)
{
    const QByteArray record = ownerRecord(ownerPid > 0 ? ownerPid : qint64(getpid()));
    QFile owner(m_dir + QStringLiteral("/owner"));
    if (!owner.open(QIODevice::WriteOnly | QIODevice::Truncate) || owner.write(record + '\n') < 0) {
        *err = QStringLiteral("cannot write %1").arg(owner.fileName());
        return false;
    }
    owner.close();
    int fds[2] = {-1, -1};
    if (ownerPid <= 0 && ::pipe2(fds, O_CLOEXEC) != 0) {
        *err = QStringLiteral("pipe: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    const QByteArray pgctlPath = QFile::encodeName(pgctl);
    const QByteArray dirPath = QFile::encodeName(m_dir);
    const QByteArray pid = ownerPid > 0 ? QByteArray::number(ownerPid) : QByteArray();
    const char *argv[] = {"sh",
                          "-c",
                          kWatchdog,
                          "vendrel-pg-watchdog", // the shell, its script and $0
                          pgctlPath.constData(),
                          dirPath.constData(),
                          m_asPostgres ? "1" : "0",
                          pid.constData(),
                          record.constData(),
                          nullptr};
    const int rc = runShellDetached(argv, fds[0]);
    if (fds[0] >= 0)
        ::close(fds[0]);
    if (rc != 0) {
        if (fds[1] >= 0)
            ::close(fds[1]);
        *err = QStringLiteral("the watchdog could not be started: %1").arg(QString::fromLocal8Bit(strerror(rc)));
        return false;
    }
    m_watchFd = fds[1];
    return true;
}

db::ConnectionSettings PgCluster::serverSettings() const
{
    db::ConnectionSettings s;
    s.backend = db::Backend::PostgreSQL;
    s.host = m_host;
    s.port = m_port;
    s.user = m_user;
    s.database = QStringLiteral("postgres");
    return s;
}

db::ConnectionSettings PgCluster::freshDatabase(const QString &prefix)
{
    static QAtomicInt n;
    const QString name = QStringLiteral("%1_%2_%3").arg(prefix.toLower()).arg(getpid()).arg(n.fetchAndAddRelaxed(1) + 1);
    db::createDatabase(serverSettings(), name);
    return db::forDatabase(serverSettings(), name);
}

bool freshDatabase(db::Backend b, const QString &prefix, db::ConnectionSettings *out, QString *why)
{
    if (b == db::Backend::PostgreSQL) {
        PgCluster *pg = PgCluster::shared();
        if (!pg) {
            *why = PgCluster::lastError();
            return false;
        }
        *out = pg->freshDatabase(prefix);
        return true;
    }
    QTemporaryDir *dir = sqliteDir();
    static QAtomicInt n;
    out->backend = db::Backend::SQLite;
    out->path = dir->filePath(QStringLiteral("%1_%2.db").arg(prefix).arg(n.fetchAndAddRelaxed(1) + 1));
    return true;
}

bool freshServer(db::Backend b, db::ConnectionSettings *out, QString *why)
{
    if (b == db::Backend::PostgreSQL) {
        PgCluster *pg = PgCluster::shared();
        if (!pg) {
            *why = PgCluster::lastError();
            return false;
        }
        *out = pg->serverSettings();
        return true;
    }
    QTemporaryDir *dir = sqliteDir();
    static QAtomicInt n;
    out->backend = db::Backend::SQLite;
    out->path = dir->filePath(QStringLiteral("server_%1").arg(n.fetchAndAddRelaxed(1) + 1));
    QDir().mkpath(out->path);
    return true;
}

QStringList sweepAbandonedSqliteFolders(const QString &parent)
{
    static const QRegularExpression named(QStringLiteral("^vendrel-sqlite-(\\d+)-(\\d+)-[^-]+$"));
    QStringList taken;
    const QFileInfoList dirs = QDir(parent).entryInfoList({QStringLiteral("vendrel-sqlite-*")},
                                                          QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo &d : dirs) {
        const QRegularExpressionMatch m = named.match(d.fileName());
        if (!m.hasMatch() || d.ownerId() != geteuid())
            continue;
        const QByteArray start = m.captured(2) == QLatin1String("0") ? QByteArray() : m.captured(2).toLatin1();
        if (!processRuns(m.captured(1).toLongLong(), start) && QDir(d.absoluteFilePath()).removeRecursively())
            taken << d.absoluteFilePath();
    }
    return taken;
}

bool backendMayBeMissing(db::Backend b)
{
    return b == db::Backend::PostgreSQL && qEnvironmentVariableIsEmpty("VENDREL_TEST_PG") && !PgCluster::shared();
}

} // namespace vendrel::testing
