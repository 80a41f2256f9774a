#include "serverfixture.h"

#include "accounttemplate.h"

#include "common/protocol.h"
#include "platform/testing/pgcluster.h"
#include "platform/testing/serverthread.h"
#include "server/core/admission.h"
#include "server/core/passwords.h"
#include "server/core/serverhost.h"
#include "server/core/schema.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <QUuid>

namespace vendrel::server::testing {

namespace {
// Every process that runs test servers hashes passwords at the least cost, from its
// start, so that all its hashes and checks agree (passwords.h).
[[maybe_unused]] const bool kLeastCost = (passwords::useLeastCostForTests(), true);
} // namespace

std::string backendName(db::Backend b) { return b == db::Backend::SQLite ? "SQLite" : "PostgreSQL"; }

std::unique_ptr<ServerFixture> ServerFixture::create(db::Backend b, QString *why)
{
    return create(b, Options{}, why);
}

std::unique_ptr<ServerFixture> ServerFixture::create(db::Backend b, const Options &o, QString *why)
{
    std::unique_ptr<ServerFixture> f(new ServerFixture);
    if (!f->m_home.isValid()) {
        *why = QStringLiteral("no temporary folder");
        return nullptr;
    }
    ServerOptions opt;
    opt.home = f->m_home.path();
    opt.clock = f->m_clock;
    opt.statementTimeoutMs = o.statementTimeoutMs;
    // Unless the test names its own: the fewest call threads a server runs (a two-core
    // machine's): the calls of a test spread over every thread, and each thread opens
    // connections of its own.
    opt.workers = o.workers > 0 ? o.workers : 4;
    if (!vendrel::testing::freshServer(b, &opt.dbServer, why))
        return nullptr;
    const QString tag = randomTag(12);
    opt.systemDbName = QStringLiteral("vsys_") + tag;
    f->m_accountDb = QStringLiteral("vacc_") + tag;
    f->m_backend = b;
    try {
        // Both databases are copies of templates made once per run by the server's own
        // code. A PostgreSQL copy costs a database of its own on the cluster: the system
        // database is made only when the test reaches it (many never do). A SQLite copy is
        // a small file, made at once.
        f->m_maintenance = openMaintenance(opt.dbServer);
        if (b == db::Backend::PostgreSQL) {
            f->m_refill = std::make_shared<PoolRefill>(opt.dbServer);
            // Reached on any thread of the server: on this one through the fixture's
            // maintenance connection (it outlives the server), on another through one
            // of that thread's own.
            opt.beforeSystemConnection = [server = opt.dbServer, name = opt.systemDbName, made = f->m_systemMade,
                                          refill = f->m_refill, owner = QThread::currentThread(),
                                          maint = f->m_maintenance.get()] {
                copySystemTemplate(server, name, QThread::currentThread() == owner ? maint : nullptr, refill.get());
                made->store(true);
            };
        } else {
            copySystemTemplate(opt.dbServer, opt.systemDbName);
            f->m_systemMade->store(true);
        }
        copyAccountTemplate(opt.dbServer, f->m_accountDb, f->m_maintenance.get(), f->m_refill.get());
        f->m_app = std::make_unique<AppServer>(opt);
        // Through the server's own connection of this thread, which the test goes on using.
        nameAccountCopy(f->m_app->connection(f->m_app->databaseSettings(f->m_accountDb)), f->m_accountDb);
        f->m_dispatcher = std::make_unique<Dispatcher>(*f->m_app);
        f->m_session = std::make_unique<Session>(*f->m_app, f->m_nextSession++, QStringLiteral("127.0.0.1"), 40000);
        f->m_session->objectCreated = true;
        if (o.openAccount) {
            f->m_session->openAccount(f->m_app->databaseSettings(f->m_accountDb), 1, f->m_accountDb);
            f->m_session->stage = Session::Stage::AccountOpen;
        }
        if (o.openAccount && o.operatorIn) {
            f->m_session->stage = Session::Stage::OperatorIn;
            f->m_session->operatorId = 1;
            f->m_session->operatorName = QStringLiteral("admin");
            f->m_session->isAdministrator = true;
        }
    } catch (const db::DbError &e) {
        *why = e.text();
        return nullptr;
    }
    return f;
}

ServerFixture::~ServerFixture()
{
    m_session.reset();
    m_dispatcher.reset();
    if (m_app && m_backend == db::Backend::PostgreSQL) {
        const QString sys = m_app->options().systemDbName;
        // Every connection of the server closes first: a copy in use cannot be released.
        m_app.reset();
        QStringList made = m_extraDbs + QStringList{m_accountDb};
        if (m_systemMade->load())
            made << sys;
        for (const QString &name : std::as_const(made)) {
            try {
                releaseCopy(*m_maintenance, name);
            } catch (...) {
                // A copy neither released nor dropped stays on the throwaway cluster
                // until the cluster goes; no other test ever takes it.
            }
        }
    }
    m_app.reset();
    if (m_refill)
        m_refill->wait();
}

void ServerFixture::prepareForLogin(const QString &adminPassword, const QString &accountName)
{
    {
        // The server's own connection of this thread (a connection more is a PostgreSQL process more).
        db::Connection &acc = m_app->connection(m_app->databaseSettings(m_accountDb));
        acc.exec(QStringLiteral("update xt_accountset set versionno=?"), {kSchemaVersion});
        if (adminPassword != kTemplateAdminPassword) // the copy holds that one already
            acc.exec(QStringLiteral("update aa_staff set loginpwd=? where staffid=1"), {passwords::hash(adminPassword)});
    }
    m_app->system().exec(QStringLiteral("insert into xt_sysinfo (accountname, databasename) values (?, ?)"),
                         {accountName, m_accountDb});
}

std::unique_ptr<vendrel::testing::ServerThread> ServerFixture::startHost(quint16 port)
{
    AppServer &app = *m_app;
    return std::make_unique<vendrel::testing::ServerThread>(
        [&app] {
            auto h = std::make_unique<ServerHost>(app);
            installLoginAdmission(h->dispatcher());
            return h;
        },
        wire::Limits{}, 0, port);
}

admin::AdminEnv ServerFixture::adminEnv()
{
    m_app->system(); // the administration opens the system database by name
    return admin::AdminEnv::fromApp(*m_app);
}

std::unique_ptr<Session> ServerFixture::newSession()
{
    const quint64 id = m_nextSession.fetch_add(1);
    auto s = std::make_unique<Session>(*m_app, id, QStringLiteral("127.0.0.1"), 40000 + int(id) + 1);
    s->objectCreated = true;
    return s;
}

QString ServerFixture::createAccountDatabase(int version)
{
    const QString name = QStringLiteral("vacc2_") + randomTag(10);
    copyAccountTemplate(m_app->options().dbServer, name, m_maintenance.get(), m_refill.get());
    m_extraDbs << name;
    auto c = db::Connection::open(m_app->databaseSettings(name), db::uniqueConnectionName("fxa"));
    nameAccountCopy(*c, name);
    c->exec(QStringLiteral("update xt_accountset set versionno=?"), {version});
    return name;
}

int ServerFixture::listAccountSet(const QString &name, const QString &dbName, int useflag, db::Connection *system)
{
    db::Connection &sys = system ? *system : m_app->system();
    return int(sys.insert(QStringLiteral("insert into xt_sysinfo (accountname, databasename, useflag) values (?, ?, ?)"),
                          {name, dbName, useflag}, QStringLiteral("sysinfoid")));
}

QStringList ServerFixture::errorLogLines() const { return testing::errorLogLines(m_app->errorLog()); }

QStringList errorLogLines(const ErrorLog &log)
{
    QStringList lines;
    const QDir dir(log.folder());
    for (const QString &name : dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            lines << QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    return lines;
}

} // namespace vendrel::server::testing
