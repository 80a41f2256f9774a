#include "session.h"

#include "appserver.h"

namespace vendrel::server {

Session::Session(AppServer &a, quint64 i, QString peer, quint16 port)
    : app(a), id(i), peerAddress(std::move(peer)), peerPort(port)
{
    app.addClient(+1);
    app.addSession(this);
}

Session::~Session()
{
    app.removeSession(this);
    closeAccount();
    app.addClient(-1);
}

db::Connection &Session::account()
{
    if (!m_account)
        throw db::DbError(db::DbError::Kind::Connection, QStringLiteral("no account set is open on this connection"));
    return *m_account;
}

void Session::openAccount(const db::ConnectionSettings &s, int accountId, const QString &dbName)
{
    closeAccount();
    m_account = db::Connection::open(s, db::uniqueConnectionName(QStringLiteral("acc%1").arg(id)));
    m_accountId = accountId;
    m_accountDb = dbName;
}

void Session::closeAccount()
{
    m_account.reset();
    m_accountId = -1;
    m_accountDb.clear();
    queryClt = {};
}

} // namespace vendrel::server
