#include "pgcluster.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <mutex>
#include <unistd.h>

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

void atExitStop()
{
    if (g_shared)
        g_shared->stop();
}

// The folder of a test process's SQLite databases, removed with everything in it when
// the process ends.
QTemporaryDir *sqliteDir()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/vendrel-sqlite-XXXXXX"));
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
        const QString dir = QDir::tempPath() + QStringLiteral("/vendrel-pg-%1-%2").arg(getpid()).arg(QDateTime::currentMSecsSinceEpoch());
        g_shared = start(dir, &g_error);
        if (g_shared)
            std::atexit(atExitStop);
    });
    return g_shared.get();
}

std::unique_ptr<PgCluster> PgCluster::start(const QString &dir, QString *err)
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
        // run's hundreds of short-lived databases (a visit is a backend of its own).
        const QString opts = QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200 -c autovacuum=off")
                                 .arg(c->m_port)
                                 .arg(dir);
        if (run({pgctl, QStringLiteral("-D"), data, QStringLiteral("-o"), opts, QStringLiteral("-l"), dir + QStringLiteral("/log"),
                 QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("start")},
                c->m_asPostgres, err))
            return c;
    }
    return nullptr;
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

bool backendMayBeMissing(db::Backend b)
{
    return b == db::Backend::PostgreSQL && qEnvironmentVariableIsEmpty("VENDREL_TEST_PG") && !PgCluster::shared();
}

} // namespace vendrel::testing
