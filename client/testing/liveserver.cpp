// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/testing/liveserver.h"

#include "client/common/clientcontext.h"
#include "client/login/shell.h"
#include "client/session/directlogin.h"
#include "platform/testing/backends.h"
#include "platform/testing/serverthread.h"
#include "server/core/localconfig.h"
#include "server/core/openorders.h"
#include "server/core/passwords.h"
#include "server/core/testing/serverfixture.h"

#include <QRegularExpression>

namespace vendrel::client::testing {

// On failure the result is null and why holds the reason, so why must not be null. A server that
// could not listen is dropped here as well, its destructor undoing what was already set up, so a
// caller never gets one whose port is 0.
std::unique_ptr<LiveServer> LiveServer::start(db::Backend backend, QString *why)
{
    server::testing::ServerFixture::Options o;
    o.openAccount = false;
    o.operatorIn = false;
    auto fx = server::testing::ServerFixture::create(backend, o, why);
    if (!fx)
        return nullptr;
    std::unique_ptr<LiveServer> s(new LiveServer);
    s->m_backend = backend;
    s->m_fx = std::move(fx);
    s->m_fx->prepareForLogin(kAdminPassword);
    s->m_host = s->m_fx->startHost();
    // Kept apart from port(), which falls to 0 while the host is stopped: restart() asks for this
    // number again.
    s->m_port = s->port();
    if (s->port() == 0) {
        *why = QStringLiteral("the server could not listen on loopback");
        return nullptr;
    }
    return s;
}

LiveServer::~LiveServer()
{
    // The host goes first, so that it no longer serves clients while the test's own connections
    // close. The fixture, a member, is destroyed after this body and so outlives all three.
    m_host.reset();
    m_account.reset();
    m_system.reset();
    // The password is not held by this object and would outlast it; it is taken back only if the
    // last call here set one.
    if (m_connectionPassword)
        server::setActiveConnectionPassword({});
}

quint16 LiveServer::port() const { return m_host ? m_host->port() : 0; }

server::ManualClock &LiveServer::clock() { return m_fx->clock(); }

// m_port and the database connections stay, so a test can go on seeding through account() while
// nothing listens.
void LiveServer::stop() { m_host.reset(); }

void LiveServer::restart()
{
    // The old host has to let go of the port before the new one can ask for it. After stop() this
    // does nothing.
    m_host.reset();
    m_host = m_fx->startHost(m_port);
    // Port 0 means the old number could not be had; the second try names no port, and m_port then
    // follows the new one.
    if (m_host->port() == 0)
        m_host = m_fx->startHost();
    m_port = m_host->port();
}

db::Connection &LiveServer::system()
{
    if (!m_system)
        m_system = db::Connection::open(m_fx->app().databaseSettings(m_fx->app().options().systemDbName),
                                        db::uniqueConnectionName("livesys"));
    return *m_system;
}

int LiveServer::addAccountSet(const QString &name, int version)
{
    // Any negative version stands for kSchemaVersion, not just the default -1.
    const QString db = m_fx->createAccountDatabase(version < 0 ? kSchemaVersion : version);
    return m_fx->listAccountSet(name, db, 0, &system());
}

void LiveServer::setConnectionPassword(const QString &password)
{
    server::setActiveConnectionPassword(password.isEmpty() ? QString() : server::hashConnectionPassword(password));
    m_connectionPassword = !password.isEmpty();
}

db::Connection &LiveServer::account()
{
    // Opened at the first call and kept until the destructor.
    if (!m_account)
        m_account = db::Connection::open(m_fx->app().databaseSettings(m_fx->accountDbName()),
                                         db::uniqueConnectionName("livetest"));
    return *m_account;
}

namespace {
// Orders or order lines seeded or changed here count their open and due lines on their
// headers as the server's writers would have (server/core/openorders.h), so that the
// pickers and due counts find them.
void keepOpenOrders(db::Connection &db, const QString &sql)
{
    // The word boundaries let "update ss_order set" and "PP_ORDERDETAIL" match, but not a longer
    // name such as ss_order_x, since an underscore counts as a letter of the word.
    static const QRegularExpression orders(QStringLiteral("\\b(ss|pp)_order(detail)?\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    // Only the statement's start tells a read from a write. The recount covers all orders, not
    // just the rows touched.
    if (!sql.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive) && orders.match(sql).hasMatch())
        server::openorders::recountAll(db);
}
} // namespace

void LiveServer::exec(const QString &sql, const QVariantList &params)
{
    // SQL run straight on account(), or through scalar(), skips the recount that follows here.
    account().exec(sql, params);
    keepOpenOrders(account(), sql);
}

QVariant LiveServer::scalar(const QString &sql, const QVariantList &params) { return account().scalar(sql, params); }

qint64 LiveServer::insert(const QString &sql, const QVariantList &params, const QString &keyColumn)
{
    const qint64 id = account().insert(sql, params, keyColumn);
    keepOpenOrders(account(), sql);
    return id;
}

qint64 LiveServer::addOperator(const QString &name, const QString &password, const QStringList &rightCodes,
                               const QString &groupName)
{
    // The group comes first because its id goes into the right codes, the staff code and the link
    // row. With no group name, operator "A" gets the group "A组".
    const qint64 group = insert(QStringLiteral("insert into xt_authority (name, sysflag) values (?, 0)"),
                                {groupName.isEmpty() ? name + QStringLiteral("组") : groupName},
                                QStringLiteral("authorityid"));
    for (const QString &code : rightCodes)
        exec(QStringLiteral("insert into xt_authoritydetail (authorityid, tablecode) values (?, ?)"), {group, code});
    const qint64 staff =
        insert(QStringLiteral("insert into aa_staff (tablecode, name, namecode, loginflag, useflag, "
                              "loginpwd) values (?, ?, ?, 1, 0, ?)"),
               {QStringLiteral("T%1").arg(group), name, QStringLiteral("CZY"), server::passwords::hash(password)},
               QStringLiteral("staffid"));
    exec(QStringLiteral("insert into aa_staffauthority (staffid, authorityid) values (?, ?)"), {staff, group});
    return staff;
}

void LiveServer::pointAt(ClientSession &s) const
{
    ClientState &st = s.state();
    st.serverAddress = QStringLiteral("127.0.0.1");
    // The port is read at the time of the call: a session pointed before restart() moved to
    // another port has to be pointed again.
    st.serverPort = m_clientPort != 0 ? m_clientPort : port();
    s.setTimeouts(5000, 60000);
}

std::unique_ptr<ClientSession> LiveServer::login(qint64 staffId, const QString &password, QString *why, bool publish)
{
    auto s = std::make_unique<ClientSession>();
    pointAt(*s);
    // A failed login destroys the session on return; only why tells what happened.
    if (!login(*s, staffId, password, why, publish))
        return nullptr;
    return s;
}

bool LiveServer::login(ClientSession &s, qint64 staffId, const QString &password, QString *why, bool publish)
{
    // This overload does not point the session anywhere: the caller does so with pointAt() first.
    // The account set has to be open before an operator can log in to it.
    if (!openFirstAccountSet(s, why))
        return false;
    const QString name =
        account().scalar(QStringLiteral("select name from aa_staff where staffid=?"), {staffId}).toString();
    if (!logInOperator(s, staffId, name, password, why))
        return false;
    // Published last, so a failed login leaves clientContext() as it was.
    if (publish)
        PublishSession(s);
    return true;
}

void LiveServerTest::SetUp()
{
    QString why;
    server = LiveServer::start(GetParam(), &why);
    if (!server)
        VENDREL_SKIP_OR_FAIL(GetParam(), why);
    session = server->loginAdministrator(&why);
    ASSERT_TRUE(session) << why.toStdString();
}

void endClientSession(std::unique_ptr<ClientSession> &session)
{
    // A null session is fine: the context is cleared all the same, which TearDown relies on after
    // a skipped or failed SetUp.
    if (session)
        session->logout();
    session.reset();
    ClientContext &ctx = clientContext();
    ctx.server = nullptr;
    ctx.clearOperator();
    // These row sets belong to the context, not the session, so rows left open would still be
    // there for the next test.
    for (RowSet *shared : {&ctx.cltCDS1, &ctx.cltCDS2, &ctx.cltCDS3, &ctx.cltCDS4, &ctx.cltCDSTree})
        shared->close();
}

void LiveServerTest::TearDown()
{
    // The session goes before the server, so that its logout still finds a host to talk to.
    endClientSession(session);
    server.reset();
}

void LiveServerTest::loginOperator(const QStringList &rightCodes, const QString &name, const QString &group)
{
    const QString pw = QStringLiteral("op-pw");
    const qint64 id = server->addOperator(name, pw, rightCodes, group);
    if (session)
        session->logout();
    QString why;
    session = server->login(id, pw, &why);
    // A failed assertion returns from this helper only; the calling test runs on, with a null
    // session.
    ASSERT_TRUE(session) << why.toStdString();
}

std::string backendTestName(const ::testing::TestParamInfo<db::Backend> &info)
{
    // GoogleTest accepts only letters, digits and underscores in these names, and they must differ
    // within a suite.
    return info.param == db::Backend::SQLite ? "SQLite" : "PostgreSQL";
}

} // namespace vendrel::client::testing
